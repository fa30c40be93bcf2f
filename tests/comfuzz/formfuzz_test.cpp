// Form files of every component a package registers, read as an
// application reads them and shown: each published property given the
// limits of its kind, seeded mixtures of them, and the form text of a new
// instance mutated byte by byte. A fault is an exception of the component
// layer; a crash, a hang or a leak is reported with its seed and the steps
// that reproduce it. Each package runs in a child of its own (comfuzz.h).
//
// Steps (one line each):
//   prop CLASS PROPERTY N     CLASS on a form, PROPERTY given literal N of its kind
//   mix CLASS SEED            several properties given seeded literals
//   bytes CLASS SEED          the form text of a new CLASS mutated by SEED
#include "comfuzz.h"

#include "yxplat_testing.h"

#include <gtest/gtest.h>
#include <yx/vcl/classes.h>
#include <yx/vcl/controls.h>
#include <yx/vcl/design.h>
#include <yx/vcl/formfile.h>
#include <yx/vcl/forms.h>
#include <yx/vcl/sysutils.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <strings.h>

namespace {

using vcl::TTypeKind;

struct Package {
    std::string name, path;
};

std::vector<Package> Packages() {
    std::vector<Package> out;
    std::stringstream s(YX_FORMFUZZ_PACKAGES);
    for (std::string item; std::getline(s, item, '|');) {
        const size_t eq = item.find('=');
        if (eq != std::string::npos) out.push_back({item.substr(0, eq), item.substr(eq + 1)});
    }
    return out;
}

// The literals a form text can give a property of each kind.
std::vector<std::string> Literals(const vcl::TPropInfo &p) {
    switch (p.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkCardinal:
    case TTypeKind::tkColor:
    case TTypeKind::tkCursor:
        return {"$7FFFFFFF", "-2147483648", "$80000000", "-1", "0", "99999999999999999999", "$FFFFFFFFFFFFFFFF",
                "32768", "-32769"};
    case TTypeKind::tkBoolean: return {"True", "Maybe", "-1"};
    case TTypeKind::tkEnumeration: {
        std::vector<std::string> v{"zzNone", "2147483647"};
        if (const vcl::TEnumInfo *e = p.EnumInfo(); e && !e->Names.empty()) v.emplace_back(e->Names.back());
        return v;
    }
    case TTypeKind::tkSet: {
        std::string all = "[";
        if (const vcl::TEnumInfo *e = p.EnumInfo())
            for (size_t i = 0; i < e->Names.size(); ++i) all += (i ? ", " : "") + std::string(e->Names[i]);
        return {"[]", "[zzNone]", all + "]"};
    }
    case TTypeKind::tkString: return {"''", "'" + std::string(65536, 'A') + "'", "'%s%n'", "#0#255"};
    case TTypeKind::tkFloat: return {"1E308", "-3.4E38", "1E400", "-0", "0.0000000001"};
    case TTypeKind::tkReference: return {"C1", "F", "Nowhere"};
    case TTypeKind::tkEvent: return {"Nowhere"};
    default: return {};
    }
}

// A form holding one component of the class, the properties given.
std::string FormText(const vcl::TClassInfo *cls, const std::vector<std::pair<std::string, std::string>> &props) {
    std::string t = "object F: TForm\n  Left = 0\n  Top = 0\n  Width = 320\n  Height = 240\n";
    const bool form = cls == vcl::TForm::StaticClass();
    std::string in = "  ";
    if (!form) {
        t += std::string("  object C1: ") + cls->Name + "\n";
        in = "    ";
        for (const char *g : {"Left", "Top", "Width", "Height"}) {
            bool given = false;
            for (auto &p : props) given |= p.first == g;
            if (!given && cls->FindProp(g)) t += in + g + " = " + (g[0] == 'W' ? "96" : g[0] == 'H' ? "64" : "8") + "\n";
        }
    }
    for (auto &p : props) t += in + p.first + " = " + p.second + "\n";
    if (!form) t += "  end\n";
    return t + "end\n";
}

// The form text of a new instance as the writer makes it.
std::string WrittenForm(const vcl::TClassInfo *cls) {
    try {
        std::unique_ptr<vcl::TComponent> back(vcl::TextToObject(FormText(cls, {}), nullptr, vcl::Application));
        return vcl::ObjectToText(back.get());
    } catch (const std::exception &) {
        return FormText(cls, {});
    }
}

// Reads the text and shows what it made; a refusal of the component layer
// is an answer, not a fault.
void Load(const std::string &text) {
    try {
        std::unique_ptr<vcl::TComponent> root(vcl::TextToObject(text, nullptr, vcl::Application));
        if (auto *w = dynamic_cast<vcl::TWinControl *>(root.get())) {
            w->Show();
            w->HandleNeeded();
            YxTestPump();
        }
    } catch (const std::exception &) {
    }
}

const vcl::TClassInfo *ClassNamed(const std::string &n) { return vcl::GetClass(n); }

std::vector<const vcl::TPropInfo *> Writable(const vcl::TClassInfo *cls) {
    std::vector<const vcl::TPropInfo *> out;
    for (const vcl::TPropInfo *p : cls->Props())
        if (!Literals(*p).empty() && p->Name != "Name") out.push_back(p);
    return out;
}

// The properties and literals a mixture of this seed gives.
std::vector<std::pair<std::string, std::string>> Mixture(const vcl::TClassInfo *cls, uint64_t seed) {
    std::mt19937_64 rng(seed);
    const std::vector<const vcl::TPropInfo *> props = Writable(cls);
    std::vector<std::pair<std::string, std::string>> given;
    if (props.empty()) return given;
    for (int k = 1 + static_cast<int>(rng() % 6); k > 0; --k) {
        const vcl::TPropInfo *p = props[rng() % props.size()];
        const std::vector<std::string> lits = Literals(*p);
        given.emplace_back(std::string(p->Name), lits[rng() % lits.size()]);
    }
    return given;
}

template <class Pred> bool MixNames(const vcl::TClassInfo *cls, const std::string &seed, Pred named) {
    for (auto &p : Mixture(cls, std::strtoull(seed.c_str(), nullptr, 10)))
        if (named(p.first)) return true;
    return false;
}

bool Step(const std::string &line, int fd) {
    const std::string l = line + "\n";
    if (fd >= 0 && ::write(fd, l.data(), l.size()) < 0) return false;
    std::istringstream in(line);
    std::string head, cname;
    in >> head >> cname;
    const vcl::TClassInfo *cls = ClassNamed(cname);
    if (!cls) return false;
    if (head == "prop") {
        std::string prop;
        size_t n = 0;
        in >> prop >> n;
        const vcl::TPropInfo *p = cls->FindProp(prop);
        if (!p) return false;
        const std::vector<std::string> lits = Literals(*p);
        if (n >= lits.size()) return false;
        Load(FormText(cls, {{std::string(p->Name), lits[n]}}));
    } else if (head == "mix") {
        uint64_t seed = 0;
        in >> seed;
        const std::vector<std::pair<std::string, std::string>> given = Mixture(cls, seed);
        if (given.empty()) return false;
        Load(FormText(cls, given));
    } else if (head == "bytes") {
        uint64_t seed = 0;
        in >> seed;
        std::string text = WrittenForm(cls);
        comfuzz::Mutate(text, seed);
        Load(text);
    } else {
        return false;
    }
    return true;
}

// Properties left alone until another branch's mends are merged (the
// fuzzer's list, server "forms").
std::vector<std::string> Awaiting() {
    std::vector<std::string> out;
    for (const std::string &l : comfuzz::ReadLines(YX_COMFUZZ_DIR "/awaiting_fix148.txt")) {
        std::istringstream in(l);
        std::string server, cls, member;
        if (!l.empty() && l[0] != '#' && (in >> server >> cls >> member) && server == "forms") out.push_back(member);
    }
    return out;
}

// The package installed, then the forms of its class `only` or the given
// steps. Exit 23 (the sanitizer's check at exit): a leak.
int ChildMain(const Package &pkg, int fd, size_t only, const std::vector<std::string> *steps, uint64_t seed) {
    try {
        vcl::InstallPackage(pkg.path);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "formfuzz: %s: %s\n", pkg.path.c_str(), e.what());
        return 3;
    }
    vcl::RegisterClass(vcl::TForm::StaticClass());
    std::vector<const vcl::TClassInfo *> classes{vcl::TForm::StaticClass()};
    for (const std::string &page : vcl::PalettePages())
        for (vcl::TClass c : vcl::PaletteComponents(page)) classes.push_back(c);
    const std::string count = "# classes " + std::to_string(classes.size()) + "\n";
    if (::write(fd, count.data(), count.size()) < 0) return 2;
    if (steps) {
        for (const std::string &l : *steps) Step(l, fd);
        return 0;
    }
    if (only >= classes.size()) return 0;
    const vcl::TClassInfo *cls = classes[only];
    const std::string mark = "# class " + std::to_string(only) + "\n";
    if (::write(fd, mark.data(), mark.size()) < 0) return 2;
    const auto start = std::chrono::steady_clock::now();
    auto late = [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(20); };
    const std::vector<std::string> awaiting = Awaiting();
    auto waits = [&](std::string_view prop) {
        for (const std::string &a : awaiting)
            if (a.size() == prop.size() && strncasecmp(a.data(), prop.data(), a.size()) == 0) return true;
        return false;
    };
    int steps_ = 0;
    for (const vcl::TPropInfo *p : Writable(cls)) {
        if (waits(p->Name)) continue;
        const size_t n = Literals(*p).size();
        for (size_t k = 0; k < n && !late(); ++k, ++steps_)
            Step("prop " + std::string(cls->Name) + " " + std::string(p->Name) + " " + std::to_string(k), fd);
    }
    std::mt19937_64 rng(seed ^ comfuzz::Fnv(cls->Name));
    for (int k = 0; k < 120 && !late(); ++k, ++steps_) {
        const std::string seedText = std::to_string(rng());
        // a mixture that names a property set aside is left out
        if (!awaiting.empty() && MixNames(cls, seedText, waits)) continue;
        Step("mix " + std::string(cls->Name) + " " + seedText, fd);
    }
    for (int k = 0; k < 120 && !late(); ++k, ++steps_) Step("bytes " + std::string(cls->Name) + " " + std::to_string(rng()), fd);
    std::printf("formfuzz: %s: %s, %d steps, %.1f s\n", pkg.name.c_str(), cls->Name, steps_,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}

comfuzz::Outcome Replay(const Package &p, const std::vector<std::string> &steps, bool quiet) {
    return comfuzz::RunChild([&](const std::string &, int fd) { return ChildMain(p, fd, 0, &steps, 0); }, 120, quiet);
}

class FormFuzz : public testing::TestWithParam<Package> {};

TEST_P(FormFuzz, HostileFormsLoadOrRefuse) {
    const Package &p = GetParam();
    const uint64_t seed = comfuzz::Seed();
    size_t classes = 1;
    for (size_t i = 0; i < classes; ++i) {
        const comfuzz::Outcome o = comfuzz::RunChild(
            [&](const std::string &, int fd) { return ChildMain(p, fd, i, nullptr, seed); }, 300, false);
        std::vector<std::string> steps;
        for (const std::string &l : o.log) {
            if (l.rfind("# classes ", 0) == 0) classes = std::strtoul(l.c_str() + 10, nullptr, 10);
            else if (!l.empty() && l[0] != '#') steps.push_back(l);
        }
        if (o.clean) continue;
        // the failing step alone when that is enough, else the whole run
        std::vector<std::string> repro = steps;
        if (!steps.empty()) {
            const comfuzz::Outcome last = Replay(p, {steps.back()}, true);
            if (!last.clean && last.fault == o.fault) repro = {steps.back()};
        }
        std::string text;
        for (const std::string &l : repro) text += l + "\n";
        ADD_FAILURE() << p.name << ": " << o.how << " (" << o.fault << ") after " << steps.size() << " steps, seed "
                      << seed << " (YX_COMFUZZ_SEED). Reproduction for form_replay.txt:\ncase " << p.name << "-" << i
                      << " fixed\npackage " << p.name << "\n"
                      << text << "end";
    }
}

std::string Printable(const testing::TestParamInfo<Package> &info) { return info.param.name; }
void PrintTo(const Package &p, std::ostream *os) { *os << p.name; }

INSTANTIATE_TEST_SUITE_P(Packages, FormFuzz, testing::ValuesIn(Packages()), Printable);

// Cases found, as blocks of "case NAME fixed|awaiting-fix148", "package
// NAME", steps, "end"; each runs clean.
TEST(FormFuzzReplay, FoundCasesStayMended) {
    const std::vector<std::string> lines = comfuzz::ReadLines(YX_COMFUZZ_DIR "/form_replay.txt");
    ASSERT_FALSE(lines.empty());
    std::string name, status, package;
    std::vector<std::string> steps;
    for (const std::string &l : lines) {
        if (l.empty() || l[0] == '#') continue;
        std::istringstream in(l);
        std::string head;
        in >> head;
        if (head == "case") {
            in >> name >> status;
            steps.clear();
        } else if (head == "package") {
            in >> package;
        } else if (head == "end") {
            const Package *found = nullptr;
            static const std::vector<Package> all = Packages();
            for (const Package &p : all)
                if (p.name == package) found = &p;
            if (!found) {
                ADD_FAILURE() << name << ": no package " << package;
                continue;
            }
            if (status == "awaiting-fix148") {
                std::printf("formfuzz: %s waits for the merge of fix148\n", name.c_str());
                continue;
            }
            EXPECT_TRUE(Replay(*found, steps, false).clean) << name;
        } else {
            steps.push_back(l);
        }
    }
}

} // namespace
