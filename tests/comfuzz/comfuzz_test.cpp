// Every registered class of every server and control, driven as a hostile
// page drives it: each member its type library lists called with the limits
// of every argument type, then seeded random mixtures of them, the
// controls' saved state mutated and loaded. Each server runs in a child
// process of its own (memory capped, time bounded) that logs every step
// before it runs it; a child that dies, hangs or leaks is reported with its
// seed and the steps that reproduce it, cut down where a shorter tail does.
// Cases found stay in replay.txt beside this file and run every time.
#include "comfuzz.h"

#include "yxplat_testing.h"

#include <gtest/gtest.h>
#include <yx/yxcom.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using comfuzz::ClassEntry;
using comfuzz::Member;
using comfuzz::Outcome;
using comfuzz::ReadLines;
using comfuzz::RunChild;

struct Server {
    std::string name, path;
};

std::vector<Server> Servers() {
    std::vector<Server> out;
    std::stringstream s(YX_COMFUZZ_SERVERS);
    for (std::string item; std::getline(s, item, '|');) {
        const size_t eq = item.find('=');
        if (eq != std::string::npos) out.push_back({item.substr(0, eq), item.substr(eq + 1)});
    }
    return out;
}

const Server *ServerNamed(const std::string &name) {
    static const std::vector<Server> all = Servers();
    for (const Server &s : all)
        if (s.name == name) return &s;
    return nullptr;
}

// Members not to call, from the data files beside this one (lines of
// server, ProgID or *, member name): those whose mends other branches
// bring, and those whose value is a wait the page asks for.
std::vector<comfuzz::Exclusion> Exclusions() {
    std::vector<comfuzz::Exclusion> out;
    for (const char *file : {YX_COMFUZZ_DIR "/awaiting_fix148.txt", YX_COMFUZZ_DIR "/awaiting_cont149.txt",
                             YX_COMFUZZ_DIR "/waits.txt"})
        for (const std::string &l : ReadLines(file)) {
            std::istringstream in(l);
            comfuzz::Exclusion e;
            if (l.empty() || l[0] == '#' || !(in >> e.server >> e.progId >> e.member)) continue;
            out.push_back(e);
        }
    return out;
}

bool Excluded(const std::vector<comfuzz::Exclusion> &list, const std::string &server, const std::string &progId,
              const std::string &member) {
    auto same = [](const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; };
    for (const comfuzz::Exclusion &e : list)
        if ((e.server == "*" || e.server == server) && (e.progId == "*" || same(e.progId, progId)) &&
            same(e.member, member))
            return true;
    return false;
}

// ---- in the child --------------------------------------------------------

// Nothing waits for a person: dialogs are cancelled (the platform's default
// without a script), common dialogs and menus dismissed.
BOOL NoCommonDialog(int, void *, char *, int, void *) { return FALSE; }
UINT NoMenu(HMENU, HWND, int, int, void *) { return 0; }

struct Budget {
    int calls;
    double seconds;
};

void FuzzClass(comfuzz::Session &session, const ClassEntry &cls, const std::string &server, uint64_t seed,
               const Budget &budget, const std::vector<comfuzz::Exclusion> &excluded) {
    const auto start = std::chrono::steady_clock::now();
    auto late = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > budget.seconds;
    };
    auto line = [](size_t obj, const Member &m, const std::vector<std::string> &toks) {
        static const char *kinds[] = {"", "call", "get", "", "put", "", "", "", "putref"};
        std::string l = "@" + std::to_string(obj) + " " + kinds[m.kind] + " " + m.name;
        for (const std::string &t : toks) l += " " + t;
        return l;
    };
    // every member, each parameter in turn through the whole table with the
    // others neutral
    const std::vector<Member> members = session.Members(0);
    // while the dispatcher's coercion of references is on another branch,
    // a by-reference parameter gets a reference of its own type only
    const bool exactRefs = Excluded(excluded, server, cls.progId, "@byref-of-another-type");
    auto fits = [&](const Member &m, size_t k, const std::string &t) {
        const VARTYPE vt = m.params[k];
        if (m.outOnly[k] && t != "out" && comfuzz::SameReference(t, vt)) return false;
        return !exactRefs || !(vt & VT_BYREF) || comfuzz::SameReference(t, vt);
    };
    int calls = 0;
    for (const Member &m : members) {
        if (Excluded(excluded, server, cls.progId, m.name)) continue;
        std::vector<std::string> neutral;
        for (VARTYPE vt : m.params) neutral.push_back(comfuzz::NeutralToken(vt));
        if (m.params.empty()) {
            session.Step(line(0, m, neutral));
            ++calls;
            continue;
        }
        for (size_t k = 0; k < m.params.size() && !late(); ++k) {
            std::vector<std::string> tokens = comfuzz::AllTokens();
            if (m.params[k] & VT_BYREF) tokens.push_back("out");
            for (const std::string &t : tokens) {
                if (!fits(m, k, t)) continue;
                std::vector<std::string> args = neutral;
                args[k] = t;
                session.Step(line(0, m, args));
                ++calls;
            }
        }
        if (cls.control && calls % 64 == 0) session.Step("!draw");
        if (late()) break;
    }
    if (cls.control) session.Step("!draw");
    // random mixtures, on the instance and the objects it answered
    std::mt19937_64 rng(seed ^ comfuzz::Fnv(cls.progId));
    const std::vector<std::string> &all = comfuzz::AllTokens();
    for (int i = 0; i < budget.calls && !late(); ++i) {
        if (cls.control && rng() % 24 == 0) {
            session.Step(rng() % 2 ? "!draw" : "!pump");
            continue;
        }
        const size_t obj = rng() % 3 == 0 ? rng() % session.Objects() : 0;
        const std::vector<Member> &ms = session.Members(obj);
        if (ms.empty()) continue;
        const Member &m = ms[rng() % ms.size()];
        if (Excluded(excluded, server, cls.progId, m.name)) continue;
        std::vector<std::string> args;
        for (size_t k = 0; k < m.params.size(); ++k) {
            const VARTYPE vt = m.params[k];
            const unsigned r = static_cast<unsigned>(rng() % 20);
            std::string t = comfuzz::NeutralToken(vt);
            if (r < 9) {
                const std::vector<std::string> fit = comfuzz::TokensFor(vt);
                if (!fit.empty()) t = fit[rng() % fit.size()];
            } else if (r < 16) {
                t = all[rng() % all.size()];
            }
            args.push_back(fits(m, k, t) ? t : comfuzz::NeutralToken(vt));
        }
        session.Step(line(obj, m, args));
    }
    // the saved state of a new instance, mutated and loaded in place
    if (cls.control)
        for (int i = 0; i < 12 && !late(); ++i)
            for (const char *what : {"!stream ", "!storage ", "!bag "}) session.Step(what + std::to_string(rng()));
    if (cls.control) session.Step("!draw");
}

int Write(int fd, const std::string &l) {
    const std::string s = l + "\n";
    return static_cast<int>(::write(fd, s.data(), s.size()));
}

// Loads and registers the server, then either fuzzes its class `only` or
// runs the given steps. The exit code: 0 clean; 3 the server did not
// register; 23 a leak (the sanitizer's check at exit); 24 objects left alive.
int ChildMain(const Server &s, const std::string &registry, int fd, size_t only,
              const std::vector<std::string> *steps, uint64_t seed) {
    YxTestSetCommonDialogHook(NoCommonDialog, nullptr);
    YxTestSetMenuScript(NoMenu, nullptr);
    setenv("YX_PROFILE_DIR", registry.c_str(), 1);
    YxTestSetScreen(24, 1024, 768, nullptr, 0);
    YxTestSetScreenDpi(96, 96);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
    // every server of the build, as an installation has them: controls
    // aggregate and make other servers' objects
    for (const Server &other : Servers()) {
        void *module = dlopen(other.path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto reg = module ? reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer")) : nullptr;
        if (!reg || FAILED(reg())) {
            std::fprintf(stderr, "comfuzz: %s does not register: %s\n", other.path.c_str(), module ? "" : dlerror());
            return 3;
        }
    }
    const std::vector<ClassEntry> classes = comfuzz::RegisteredClasses(registry, s.path);
    Write(fd, "# classes " + std::to_string(classes.size()));
    if (classes.empty()) std::printf("comfuzz: %s registers no class with a ProgID\n", s.name.c_str());
    if (steps) {
        std::unique_ptr<comfuzz::Session> session;
        for (const std::string &l : *steps) {
            if (l.rfind("class ", 0) == 0) {
                session.reset();
                for (const ClassEntry &c : classes)
                    if (c.progId == l.substr(6)) session = std::make_unique<comfuzz::Session>(c, fd);
                if (!session) std::fprintf(stderr, "comfuzz: %s registers no class %s\n", s.name.c_str(), l.c_str());
            } else if (session && !l.empty() && l[0] != '#') {
                session->Step(l);
            }
        }
    } else if (only < classes.size()) {
        // one class a process: the leak check at its exit is that class's
        const std::vector<comfuzz::Exclusion> excluded = Exclusions();
        Write(fd, "# class " + std::to_string(only));
        const auto start = std::chrono::steady_clock::now();
        comfuzz::Session session(classes[only], fd);
        if (!session.Created()) {
            std::printf("comfuzz: %s: %s is not made by its ProgID\n", s.name.c_str(), classes[only].progId.c_str());
        } else {
            const int n = static_cast<int>(session.Members(0).size());
            FuzzClass(session, classes[only], s.name, seed, {std::min(4000, 1500 + 4 * n), 25.0}, excluded);
            std::printf("comfuzz: %s: %s, %d members, %zu steps, %.1f s\n", s.name.c_str(),
                        classes[only].progId.c_str(), n, session.Steps(),
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    CoFreeUnusedLibraries();
    const LONG alive = YxComLiveObjects();
    if (alive != 0) {
        Write(fd, "# objects alive " + std::to_string(alive));
        return 24;
    }
    CoUninitialize();
    return 0;
}

// ---- in the test ---------------------------------------------------------

Outcome Replay(const Server &s, const std::vector<std::string> &steps, bool quiet) {
    return RunChild([&](const std::string &reg, int fd) { return ChildMain(s, reg, fd, 0, &steps, 0); }, 120, quiet);
}

// A shorter sequence that still fails: the failing step alone or a short
// tail when that is enough, else the steps before the last cut down chunk
// by chunk (at most 32 replays and 3 minutes, a hang given 5 s).
std::vector<std::string> Reduce(const Server &s, const std::string &classLine, const std::vector<std::string> &steps,
                                const std::string &fault) {
    setenv("YX_COMFUZZ_STEP_SECONDS", "5", 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    // the same fault, not another one the shorter sequence runs into
    auto fails = [&](const std::vector<std::string> &cand) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::vector<std::string> v{classLine};
        v.insert(v.end(), cand.begin(), cand.end());
        const Outcome o = Replay(s, v, true);
        return !o.clean && o.fault == fault;
    };
    std::vector<std::string> cur = steps;
    for (size_t keep : {size_t{1}, size_t{8}, size_t{64}})
        if (keep < steps.size() && fails(std::vector<std::string>(steps.end() - static_cast<long>(keep), steps.end()))) {
            cur.assign(steps.end() - static_cast<long>(keep), steps.end());
            break;
        }
    size_t chunks = 2;
    for (int tries = 0; cur.size() > 1 && tries < 32;) {
        const size_t n = cur.size() - 1, size = std::max<size_t>(1, n / chunks);
        bool removed = false;
        for (size_t at = 0; at < n && tries < 32; at += size, ++tries) {
            std::vector<std::string> cand(cur.begin(), cur.begin() + static_cast<long>(at));
            cand.insert(cand.end(), cur.begin() + static_cast<long>(std::min(n, at + size)), cur.end());
            if (fails(cand)) {
                cur = cand;
                removed = true;
                chunks = std::max<size_t>(2, chunks - 1);
                break;
            }
        }
        if (!removed) {
            if (size == 1) break;
            chunks = std::min(n, chunks * 2);
        }
    }
    unsetenv("YX_COMFUZZ_STEP_SECONDS");
    std::vector<std::string> out{classLine};
    out.insert(out.end(), cur.begin(), cur.end());
    return out;
}

class ComFuzz : public testing::TestWithParam<Server> {};

TEST_P(ComFuzz, HostileCallsLeaveNoFault) {
    const Server &s = GetParam();
    const uint64_t seed = comfuzz::Seed();
    size_t classes = 1;
    for (size_t i = 0; i < classes; ++i) {
        const Outcome o = RunChild(
            [&](const std::string &reg, int fd) { return ChildMain(s, reg, fd, i, nullptr, seed); }, 300, false);
        std::string classLine;
        std::vector<std::string> steps;
        for (const std::string &l : o.log) {
            if (l.rfind("# classes ", 0) == 0) classes = std::strtoul(l.c_str() + 10, nullptr, 10);
            else if (l.rfind("class ", 0) == 0) classLine = l;
            else if (!l.empty() && l[0] != '#') steps.push_back(l);
        }
        if (o.clean) continue;
        if (classLine.empty()) {
            ADD_FAILURE() << s.name << ": " << o.how << " before its class " << i << " (seed " << seed << ")";
            continue;
        }
        // the step it failed in, before the (slower) search for a short sequence
        std::printf("comfuzz: %s, %s: %s at \"%s\"; cutting the steps down\n", s.name.c_str(), classLine.c_str(),
                    o.how.c_str(), steps.empty() ? "" : steps.back().c_str());
        std::fflush(stdout);
        const std::vector<std::string> repro = Reduce(s, classLine, steps, o.fault);
        std::string text;
        for (const std::string &l : repro) text += l + "\n";
        ADD_FAILURE() << s.name << ", " << classLine << ": " << o.how << " (" << o.fault << ") after " << steps.size()
                      << " steps, seed " << seed << " (YX_COMFUZZ_SEED). Reproduction for replay.txt:\n"
                      << "case " << s.name << "-" << i << " fixed\nserver " << s.name << "\n"
                      << text << "end";
    }
}

std::string Printable(const testing::TestParamInfo<Server> &info) { return info.param.name; }
void PrintTo(const Server &s, std::ostream *os) { *os << s.name; }

INSTANTIATE_TEST_SUITE_P(Servers, ComFuzz, testing::ValuesIn(Servers()), Printable);

// The replay table: blocks of
//   case NAME fixed|awaiting-fix148|awaiting-cont149
//   server NAME
//   class PROGID
//   steps...
//   end
// A fixed case runs clean; one awaiting another branch's mends (fix148,
// cont149) is named and left for the merge, which makes it fixed.
TEST(ComFuzzReplay, FoundCasesStayMended) {
    // YX_COMFUZZ_REPLAY: another table (a case being reduced by hand)
    const char *other = std::getenv("YX_COMFUZZ_REPLAY");
    const std::vector<std::string> lines = ReadLines(other && *other ? other : YX_COMFUZZ_DIR "/replay.txt");
    ASSERT_FALSE(lines.empty());
    std::string name, status, server;
    std::vector<std::string> steps;
    int cases = 0;
    for (const std::string &l : lines) {
        if (l.empty() || l[0] == '#') continue;
        std::istringstream in(l);
        std::string head;
        in >> head;
        if (head == "case") {
            in >> name >> status;
            server.clear();
            steps.clear();
        } else if (head == "server") {
            in >> server;
        } else if (head == "end") {
            ++cases;
            const Server *s = ServerNamed(server);
            if (!s) {
                ADD_FAILURE() << name << ": no server " << server << " in this build";
                continue;
            }
            if (status == "awaiting-fix148" || status == "awaiting-cont149") {
                std::printf("comfuzz: %s waits for the merge of %s\n", name.c_str(), status.c_str() + 9);
                continue;
            }
            EXPECT_EQ(status, "fixed") << name;
            const Outcome o = Replay(*s, steps, false);
            EXPECT_TRUE(o.clean) << name << ": " << o.how;
        } else {
            steps.push_back(l);
        }
    }
    EXPECT_GT(cases, 0);
}

} // namespace
