// yxdicomscp PORT FOLDER [--aet TITLE] [--max-pdu N] [--dest TITLE=HOST:PORT]...
//            [--acse-timeout S] [--idle-timeout S]: a DICOM
// service provider over the engine's C interface. It answers verification,
// stores what it is sent into FOLDER as it was received, one file per data
// set, named by its SOP Instance UID when that is a valid UID (else by a
// counter), so no name from the wire leaves the folder, and never over a
// file that is there already; it answers find, move and get over the files
// of FOLDER (study and patient root). A move opens its own association to a
// destination named with --dest. A connection that sends nothing for the
// ACSE timeout before its association, or for the idle timeout after it
// (30 s each by default), is aborted. It prints one line per association and
// per stored object, runs until SIGTERM or SIGINT and then ends cleanly.
#include <yx/yxdic.h>
#include <yx/yxplatform.h>

#include "dicom_net_texts.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::string g_folder;
std::string g_title;
uint32_t g_maxPdu = 131072;
unsigned g_counter = 0;
DICOMNETCALLBACK g_client{};
struct Destination {
    std::string host;
    int port;
};
std::map<std::string, Destination> g_destinations;

// What each connection's request proposed, by context: the abstract syntax
// (an accept does not repeat it) and the syntax we chose.
struct Context {
    std::string abstract, syntax;
};
std::map<HDICOMNET, std::map<uint8_t, Context>> g_contexts;
std::map<HDICOMNET, std::string> g_callers; // the calling title of each connection

// Each accepted connection's last sign of life, for the timeouts.
using Clock = std::chrono::steady_clock;
struct Liveness {
    Clock::time_point last = Clock::now();
    bool associated = false;
    bool aborting = false; // timed out: our A-ABORT is on its way
    Clock::time_point abortedAt;
    size_t instanceLength = 0; // of the command's Affected SOP Instance UID
};
std::map<HDICOMNET, Liveness> g_live;
long g_acseTimeout = 30, g_idleTimeout = 30;
unsigned g_associations = 0;

std::string Peer(HDICOMNET hNet) {
    char addr[16] = "?";
    uint16_t port = 0;
    Y_DicomGetPeerInfo(hNet, addr, &port);
    return std::string(addr) + ":" + std::to_string(port);
}

bool ValidUid(const char *s) {
    size_t n = strlen(s);
    if (n == 0 || n > 64) return false;
    for (size_t i = 0; i < n; ++i)
        if (!((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) return false;
    return s[0] != '.' && s[n - 1] != '.' && !strstr(s, "..");
}

// Every syntax whose data sets the engine reads: all but the deflated ones.
bool Supported(const char *ts) {
    return ValidUid(ts) && strcmp(ts, "1.2.840.10008.1.2.1.99") && strcmp(ts, "1.2.840.10008.1.2.4.95");
}

// Every context with a syntax we can hold: the first such one proposed.
void OnRequest(HDICOMNET hNet, HDICOMASSOCIATE hRequest, void *) {
    const std::string calling = Y_DicomGetCalling(hRequest), called = Y_DicomGetCalled(hRequest);
    const std::string who = "association " + std::to_string(++g_associations) + " from " + calling + " at " +
                            Peer(hNet) + " to " + called;
    if (!g_title.empty() && g_title != called) {
        printf("%s: rejected, %s\n", who.c_str(),
               nettext::Rejection(PDU_REJECT_RESULT_PERMANENT, PDU_REJECT_SOURCE_USER, PDU_REJECT_REASON_CALLED).c_str());
        Y_DicomSendAssociateReject(hNet, PDU_REJECT_RESULT_PERMANENT, PDU_REJECT_SOURCE_USER,
                                   PDU_REJECT_REASON_CALLED);
        return;
    }
    g_callers[hNet] = calling;
    HDICOMASSOCIATE ac = Y_DicomCreateAssociate(0);
    if (!ac) {
        printf("%s: aborted, out of memory\n", who.c_str());
        Y_DicomSendAbort(hNet, PDU_ABORT_SOURCE_PROVIDER, PDU_ABORT_REASON_UNKNOWN);
        return;
    }
    Y_DicomSetMaxLength(ac, 1, g_maxPdu);
    Y_DicomSetImplementClass(ac, 1, "1.2.826.0.1.3680043.9.7777.2");
    Y_DicomSetImplementVersion(ac, 1, "YXDICOMSCP");
    const uint32_t count = Y_DicomGetPresentationCount(hRequest);
    uint32_t accepted = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t id = Y_DicomGetPresentation(hRequest, i);
        const char *chosen = nullptr;
        for (uint32_t t = 0; t < Y_DicomGetTransferCount(hRequest, id) && !chosen; ++t)
            if (Supported(Y_DicomGetTransfer(hRequest, id, t))) chosen = Y_DicomGetTransfer(hRequest, id, t);
        Y_DicomAddPresentation(ac, id, chosen ? PDU_ACCEPT_RESULT_SUCCESS : PDU_ACCEPT_RESULT_TRANSFER_SYNTAX, "");
        if (chosen) Y_DicomAddTransfer(ac, id, chosen);
        const char *abstract = Y_DicomGetAbstract(hRequest, id);
        if (chosen) g_contexts[hNet][id] = Context{abstract ? abstract : "", chosen};
        accepted += chosen != nullptr;
        if (Y_DicomIsRoleSelect(hRequest, id))
            Y_DicomSetRoleSelect(ac, id, 1, Y_DicomGetUserRole(hRequest, id), Y_DicomGetProviderRole(hRequest, id));
    }
    printf("%s: accepted, %u of %u presentation contexts\n", who.c_str(), accepted, count);
    g_live[hNet].associated = true;
    Y_DicomSendAssociateAccept(hNet, ac);
    Y_DicomFreeAssociate(ac);
}

void OnEcho(HDICOMNET hNet, uint8_t id, uint16_t message, const char *cls, void *) {
    Y_DicomSendCEchoResponse(hNet, id, message, cls, COMMAND_STATUS_SUCCESS);
}

void SetText(HDICOMDS ds, uint32_t tag, uint16_t vr, const char *text) {
    DICOMELEMENT *e = Y_DicomFindFirstElement(ds, nullptr, tag, 1);
    if (!e) e = Y_DicomInsertElement(ds, nullptr, 0, tag, vr, 0, 0xFFFFFFFF);
    if (e) Y_DicomSetConvertValue(ds, e, text, 1);
}

// The length of a UID value without its padding.
size_t UidLength(HDICOMDS ds, uint32_t tag) {
    DICOMELEMENT *e = Y_DicomFindFirstElement(ds, nullptr, tag, 1);
    if (!e || e->nLength == 0 || e->nLength > 1024) return 0;
    std::string v(e->nLength, '\0');
    if (!Y_DicomGetBinaryValue(ds, e, &v[0], e->nLength)) return 0;
    while (!v.empty() && (v.back() == '\0' || v.back() == ' ')) v.pop_back();
    return v.size();
}

// The command set of each message, before its handler: what the handler
// is not told (the length of the instance UID the command carried).
void OnMessage(HDICOMNET hNet, uint8_t, HDICOMDS cs, HDICOMDS, void *) {
    g_live[hNet].instanceLength = cs ? UidLength(cs, 0x00001000) : 0;
}

// Each object is written whole under this process's staging name, then takes
// its own name only where no file has it yet. A name is not reserved by an
// empty file that the finished one replaces: a rename over a file makes ext4
// write the new file's data out at once, which would cost every store.
std::string g_staging;

// Gives the finished file at from the name to unless a file has it: 0,
// EEXIST, or why not.
int Place(const std::string &from, const std::string &to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // a file system without that rename: a link cannot replace a file either
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    // nor links: the name is reserved by making it, then the file takes it
    const int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return errno;
    close(fd);
    if (rename(from.c_str(), to.c_str()) == 0) return 0;
    const int e = errno;
    unlink(to.c_str());
    return e;
}

// Names the staged file in the folder, never over a file that is there:
// the name taken, or empty when none can be.
std::string Name(const char *instance, std::string *pNote) {
    std::string base;
    if (ValidUid(instance)) {
        base = instance;
    } else {
        // a counter that goes on past what earlier runs left
        for (;;) {
            base = "received-" + std::to_string(++g_counter);
            struct stat st;
            if (stat((g_folder + "/" + base + ".dcm").c_str(), &st) != 0) break;
        }
    }
    for (unsigned n = 0;; ++n) {
        const std::string name = n ? base + "-" + std::to_string(n) + ".dcm" : base + ".dcm";
        const int e = Place(g_staging, g_folder + "/" + name);
        if (e == 0) {
            if (n) *pNote = ", its instance UID was stored before as " + base + ".dcm";
            return name;
        }
        if (e != EEXIST) return std::string();
    }
}

void OnStore(HDICOMNET hNet, uint8_t id, uint16_t message, const char *cls, const char *instance, uint16_t,
             const char *, uint16_t, HDICOMDS ds, void *) {
    uint16_t status = COMMAND_STATUS_OUT_OF_RESOURCES;
    std::string what = "not stored";
    if (!ds) {
        what += ", no data set";
        status = 0xA900;
    } else if (g_live[hNet].instanceLength > 64 || UidLength(ds, 0x00080018) > 64) {
        // a name cut to fit would not be this object's
        what += ", its SOP Instance UID is longer than 64 characters";
        status = 0xA900;
    } else {
        // a Part 10 file: the meta group names the object and the syntax it came in
        SetText(ds, 0x00020003, 0x5549 /* UI */, instance);
        SetText(ds, 0x00020012, 0x5549, "1.2.826.0.1.3680043.9.7777.2");
        std::string note, name;
        if (Y_DicomSaveDS(ds, g_staging.c_str(), DS_METAHEADER_PRESENT) != 0) {
            what += ", it cannot be written";
        } else if ((name = Name(instance, &note)).empty()) {
            what += ", no free name in the folder";
        } else {
            status = COMMAND_STATUS_SUCCESS;
            what = "stored as " + name + note;
        }
        if (status != COMMAND_STATUS_SUCCESS) unlink(g_staging.c_str());
    }
    printf("%s %s: %s\n", cls, instance, what.c_str());
    Y_DicomSendCStoreResponse(hNet, id, message, cls, instance, status);
}

// ---- find, move and get over the files of the folder ------------------------

const char kPatientRoot[] = "1.2.840.10008.5.1.4.1.2.1.", kStudyRoot[] = "1.2.840.10008.5.1.4.1.2.2.";
const uint32_t kLevel = 0x00080052, kCharset = 0x00080005;
const uint32_t kSopClass = 0x00080016, kSopInstance = 0x00080018;

std::string Raw(HDICOMDS ds, DICOMELEMENT *e) {
    if (!e || e->nLength == 0 || e->nLength > 65536) return std::string();
    std::string s(e->nLength, '\0');
    if (!Y_DicomGetBinaryValue(ds, e, &s[0], e->nLength)) return std::string();
    return s;
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
}

std::string Value(HDICOMDS ds, uint32_t tag) { return Trim(Raw(ds, Y_DicomFindFirstElement(ds, nullptr, tag, 1))); }

bool Wild(const char *p, const char *s) {
    const char *star = nullptr, *resume = nullptr;
    while (*s) {
        if (*p == '?' || *p == *s) {
            ++p, ++s;
        } else if (*p == '*') {
            star = p++;
            resume = s;
        } else if (star) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return !*p;
}

std::vector<std::string> Split(const std::string &s) {
    std::vector<std::string> v;
    size_t a = 0;
    for (size_t b; (b = s.find('\\', a)) != std::string::npos; a = b + 1) v.push_back(Trim(s.substr(a, b - a)));
    v.push_back(Trim(s.substr(a)));
    return v;
}

// The matching of a query key: universal, list of UIDs, range, wild card or single value.
bool Matches(uint16_t vr, const std::string &key, const std::string &value) {
    if (key.empty() || key == "*") return true;
    if (vr == VR_UI) {
        for (const std::string &k : Split(key))
            if (k == value) return true;
        return false;
    }
    const size_t dash = key.find('-');
    if ((vr == VR_DA || vr == 0x544D /* TM */ || vr == 0x4454 /* DT */) && dash != std::string::npos) {
        const std::string lo = key.substr(0, dash), hi = key.substr(dash + 1);
        return !value.empty() && (lo.empty() || value >= lo) && (hi.empty() || value.compare(0, hi.size(), hi) <= 0);
    }
    const bool wild = key.find_first_of("*?") != std::string::npos;
    for (const std::string &v : Split(value))
        if (wild ? Wild(key.c_str(), v.c_str()) : key == v) return true;
    return false;
}

struct Key {
    uint32_t tag;
    uint16_t vr;
    std::string value;
};

// The keys of an identifier, and its level.
std::vector<Key> KeysOf(HDICOMDS id, std::string &level) {
    std::vector<Key> keys;
    for (DICOMELEMENT *e = Y_DicomGetChildElement(id, nullptr, 1); e; e = Y_DicomGetNextElement(id, e, 1, 1)) {
        if ((e->nTag >> 16) == 0x0002 || (e->nTag & 0xFFFF) == 0) continue;
        if (e->nTag == kLevel) {
            level = Trim(Raw(id, e));
            continue;
        }
        keys.push_back(Key{e->nTag, e->nVR, e->nVR == VR_SQ ? std::string() : Trim(Raw(id, e))});
    }
    return keys;
}

uint32_t UniqueOf(const std::string &level) {
    if (level == "PATIENT") return 0x00100020;
    if (level == "STUDY") return 0x0020000D;
    if (level == "SERIES") return 0x0020000E;
    if (level == "IMAGE") return kSopInstance;
    return 0;
}

struct Stored {
    std::string path, cls, instance, syntax;
};

// Visits every readable file of the folder whose attributes match the keys.
template <class F> void EachMatch(const std::vector<Key> &keys, F visit) {
    std::vector<std::string> names;
    if (DIR *d = opendir(g_folder.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const std::string &n : names) {
        const std::string path = g_folder + "/" + n;
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        HDICOMDS ds = Y_DicomCreateDS(nullptr);
        if (!ds) return;
        bool ok = Y_DicomLoadDS(ds, path.c_str(), 0) == 0 && !Value(ds, kSopInstance).empty();
        for (size_t i = 0; ok && i < keys.size(); ++i)
            if (keys[i].tag != kCharset && keys[i].vr != VR_SQ)
                ok = Matches(keys[i].vr, keys[i].value, Value(ds, keys[i].tag));
        if (ok) visit(ds, path);
        Y_DicomFreeDS(ds);
    }
}

void OnFind(HDICOMNET hNet, uint8_t id, uint16_t message, const char *cls, uint16_t, HDICOMDS query, void *) {
    std::string level;
    std::vector<Key> keys = query ? KeysOf(query, level) : std::vector<Key>();
    const uint32_t unique = UniqueOf(level);
    if (!query || !unique || (strncmp(cls, kPatientRoot, 26) && strncmp(cls, kStudyRoot, 26)) ||
        (level == "PATIENT" && !strncmp(cls, kStudyRoot, 26))) {
        Y_DicomSendCFindResponse(hNet, id, message, cls, 0xA900 /* identifier does not match class */, nullptr);
        return;
    }
    std::set<std::string> seen;
    EachMatch(keys, [&](HDICOMDS ds, const std::string &) {
        if (!seen.insert(Value(ds, unique)).second) return;
        HDICOMDS answer = Y_DicomCreateDS(nullptr);
        if (!answer) return;
        DICOMELEMENT *l = Y_DicomInsertElement(answer, nullptr, 0, kLevel, 0x4353 /* CS */, 0, 0xFFFFFFFF);
        if (l) Y_DicomSetBinaryValue(answer, l, level.data(), static_cast<uint32_t>(level.size()));
        // where the objects can be retrieved from: here
        const std::string title = g_title.empty() ? "YXDICOMSCP" : g_title;
        if (DICOMELEMENT *t = Y_DicomInsertElement(answer, nullptr, 0, 0x00080054, 0x4145 /* AE */, 0, 0xFFFFFFFF))
            Y_DicomSetBinaryValue(answer, t, title.data(), static_cast<uint32_t>(title.size()));
        for (const Key &k : keys) {
            DICOMELEMENT *e = Y_DicomInsertElement(answer, nullptr, 0, k.tag, k.vr, k.vr == VR_SQ, 0xFFFFFFFF);
            if (!e || k.vr == VR_SQ) continue;
            std::string v = Raw(ds, Y_DicomFindFirstElement(ds, nullptr, k.tag, 1));
            if (k.tag == kCharset && v.empty()) v = k.value;
            if (!v.empty()) Y_DicomSetBinaryValue(answer, e, v.data(), static_cast<uint32_t>(v.size()));
        }
        Y_DicomSendCFindResponse(hNet, id, message, cls, COMMAND_STATUS_PENDING, answer);
        Y_DicomFreeDS(answer);
    });
    Y_DicomSendCFindResponse(hNet, id, message, cls, COMMAND_STATUS_SUCCESS, nullptr);
}

// A move or a get: the matching files go out one C-STORE at a time, on an
// association of their own (move) or on the asking one (get).
struct Retrieve {
    HDICOMNET origin = nullptr; // null once the asking connection went away
    uint8_t originId = 0;
    uint16_t originMessage = 0;
    std::string originClass, originTitle, destination;
    std::string comment; // the Error Comment of a failed final answer
    bool move = false;
    HDICOMNET sub = nullptr;
    std::vector<Stored> files;
    size_t next = 0;
    int completed = 0, failed = 0, warning = 0;
    uint16_t message = 1;
    bool waiting = false, finished = false;
};
std::vector<Retrieve *> g_retrieves;
std::vector<HDICOMNET> g_spent; // closed move associations, freed outside their handlers

void FreeSpent() {
    for (HDICOMNET n : g_spent) Y_DicomFreeNet(n);
    g_spent.clear();
}

// A command set of our own, for an answer that carries an Error Comment.
bool PutShort(HDICOMDS cs, uint32_t tag, uint16_t v) {
    DICOMELEMENT *e = Y_DicomInsertElement(cs, nullptr, 0, tag, VR_US, 0, 0xFFFFFFFF);
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    return e && Y_DicomSetBinaryValue(cs, e, b, 2);
}
bool PutText(HDICOMDS cs, uint32_t tag, uint16_t vr, std::string v) {
    if (v.size() % 2) v += vr == VR_UI ? '\0' : ' ';
    DICOMELEMENT *e = Y_DicomInsertElement(cs, nullptr, 0, tag, vr, 0, 0xFFFFFFFF);
    return e && Y_DicomSetBinaryValue(cs, e, v.data(), static_cast<uint32_t>(v.size()));
}

void Respond(Retrieve *r, uint16_t status) {
    if (!r->origin) return;
    const int remaining = status == COMMAND_STATUS_PENDING ? static_cast<int>(r->files.size() - r->next) : 0;
    const uint16_t field = (r->move ? COMMAND_C_MOVE : COMMAND_C_GET) | COMMAND_RESPONSE;
    if (!r->comment.empty() && status != COMMAND_STATUS_PENDING) {
        // the answer says why, in its Error Comment
        HDICOMDS cs = Y_DicomCreateDS(nullptr);
        if (cs && PutText(cs, 0x00000002, VR_UI, r->originClass) && PutShort(cs, 0x00000100, field) &&
            PutShort(cs, 0x00000120, r->originMessage) && PutShort(cs, 0x00000900, status) &&
            PutText(cs, 0x00000902, 0x4C4F /* LO */, r->comment.substr(0, 64)) && PutShort(cs, 0x00001020, 0) &&
            PutShort(cs, 0x00001021, r->completed) && PutShort(cs, 0x00001022, r->failed) &&
            PutShort(cs, 0x00001023, r->warning) && Y_DicomSendData(r->origin, r->originId, cs, nullptr) == 0) {
            Y_DicomFreeDS(cs);
            return;
        }
        Y_DicomFreeDS(cs);
    }
    if (r->move)
        Y_DicomSendCMoveResponse(r->origin, r->originId, r->originMessage, r->originClass.c_str(), status, remaining,
                                 r->completed, r->failed, r->warning, nullptr);
    else
        Y_DicomSendCGetResponse(r->origin, r->originId, r->originMessage, r->originClass.c_str(), status, remaining,
                                r->completed, r->failed, r->warning, nullptr);
}

void Finish(Retrieve *r, uint16_t status) {
    if (r->finished) return;
    r->finished = true;
    if (status == COMMAND_STATUS_SUCCESS && (r->failed || r->warning)) status = COMMAND_STATUS_WARNING;
    Respond(r, status);
    g_retrieves.erase(std::remove(g_retrieves.begin(), g_retrieves.end(), r), g_retrieves.end());
    delete r;
}

// The context of the sending association that carries a file: its class,
// and its own syntax when that is compressed, any native one otherwise.
uint8_t ContextFor(Retrieve *r, const Stored &f) {
    auto native = [](const std::string &t) {
        return t == "1.2.840.10008.1.2" || t == "1.2.840.10008.1.2.1" || t == "1.2.840.10008.1.2.2";
    };
    HDICOMASSOCIATE ac = Y_DicomGetAssociate(r->sub);
    if (!ac) return 0;
    if (r->move) {
        // we proposed: one context per class and syntax, in the order of the files
        for (uint32_t i = 0; i < Y_DicomGetPresentationCount(ac); ++i) {
            uint8_t id = Y_DicomGetPresentation(ac, i);
            if (Y_DicomGetResult(ac, id) != PDU_ACCEPT_RESULT_SUCCESS) continue;
            auto it = g_contexts[r->sub].find(id);
            const char *t = Y_DicomGetTransfer(ac, id, 0);
            if (it != g_contexts[r->sub].end() && it->second.abstract == f.cls && t &&
                (t == f.syntax || (native(t) && native(f.syntax))))
                return id;
        }
        return 0;
    }
    for (const auto &c : g_contexts[r->sub])
        if (c.second.abstract == f.cls && (c.second.syntax == f.syntax || (native(c.second.syntax) && native(f.syntax))))
            return c.first;
    return 0;
}

void SendNextStore(Retrieve *r) {
    while (r->next < r->files.size()) {
        const Stored &f = r->files[r->next++];
        uint8_t id = ContextFor(r, f);
        HDICOMDS ds = id ? Y_DicomCreateDS(nullptr) : nullptr;
        if (!ds || Y_DicomLoadDS(ds, f.path.c_str(), 0) != 0 ||
            Y_DicomSendCStoreRequest(r->sub, id, r->message++, f.cls.c_str(), f.instance.c_str(),
                                     COMMAND_PRIORITY_MEDIUM, r->move ? r->originTitle.c_str() : nullptr,
                                     r->originMessage, ds) != 0) {
            Y_DicomFreeDS(ds);
            ++r->failed;
            Respond(r, COMMAND_STATUS_PENDING);
            continue;
        }
        Y_DicomFreeDS(ds);
        r->waiting = true;
        return;
    }
    if (r->move) {
        // the final answer once the destination released
        Y_DicomSendReleaseRequest(r->sub);
    } else {
        Finish(r, COMMAND_STATUS_SUCCESS);
    }
}

Retrieve *RetrieveOf(HDICOMNET hNet) {
    for (Retrieve *r : g_retrieves)
        if (r->sub == hNet) return r;
    return nullptr;
}

void OnSubStoreResponse(HDICOMNET hNet, uint8_t, uint16_t, const char *, const char *, uint16_t status, void *) {
    Retrieve *r = RetrieveOf(hNet);
    if (!r || !r->waiting) return;
    r->waiting = false;
    if (status == COMMAND_STATUS_SUCCESS) ++r->completed;
    else if ((status & 0xF000) == 0xB000) ++r->warning;
    else ++r->failed;
    if (r->next < r->files.size()) Respond(r, COMMAND_STATUS_PENDING);
    SendNextStore(r);
}

// A destination we know that cannot be reached: no sub-operation can be
// performed (it is not an unknown destination).
void Unreachable(Retrieve *r, uint16_t status) {
    const auto &d = g_destinations[r->destination];
    printf("move to %s at %s:%d: cannot connect, %s\n", r->destination.c_str(), d.host.c_str(), d.port,
           nettext::Net(status).c_str());
    r->comment = "destination " + r->destination + " cannot be reached: " + nettext::Net(status);
    r->failed = static_cast<int>(r->files.size());
    r->next = r->files.size();
    r->sub = nullptr;
    Finish(r, 0xA702);
}

void OnMoveConnect(HDICOMNET hNet, uint16_t status, void *user) {
    auto *r = static_cast<Retrieve *>(user);
    if (status) {
        g_spent.push_back(hNet);
        Unreachable(r, status);
        return;
    }
    HDICOMASSOCIATE rq = Y_DicomCreateAssociate(1);
    Y_DicomSetCalled(rq, r->destination.c_str());
    Y_DicomSetCalling(rq, g_title.empty() ? "YXDICOMSCP" : g_title.c_str());
    Y_DicomSetMaxLength(rq, 1, 131072);
    Y_DicomSetImplementClass(rq, 1, "1.2.826.0.1.3680043.9.7777.2");
    Y_DicomSetImplementVersion(rq, 1, "YXDICOMSCP");
    std::set<std::pair<std::string, std::string>> proposed;
    uint8_t id = 1;
    for (const Stored &f : r->files) {
        if (!proposed.insert({f.cls, f.syntax}).second || id > 253) continue;
        Y_DicomAddPresentation(rq, id, 0, f.cls.c_str());
        Y_DicomAddTransfer(rq, id, f.syntax.c_str());
        for (const char *t : {"1.2.840.10008.1.2.1", "1.2.840.10008.1.2"})
            if (f.syntax != t && (f.syntax == "1.2.840.10008.1.2" || f.syntax == "1.2.840.10008.1.2.1" ||
                                  f.syntax == "1.2.840.10008.1.2.2"))
                Y_DicomAddTransfer(rq, id, t);
        g_contexts[hNet][id] = Context{f.cls, f.syntax};
        id = static_cast<uint8_t>(id + 2);
    }
    Y_DicomSendAssociateRequest(hNet, rq);
    Y_DicomFreeAssociate(rq);
}

void OnMoveAccepted(HDICOMNET, HDICOMASSOCIATE, void *user) { SendNextStore(static_cast<Retrieve *>(user)); }

void EndMove(HDICOMNET hNet, Retrieve *r, uint16_t status) {
    g_contexts.erase(hNet);
    if (std::find(g_spent.begin(), g_spent.end(), hNet) == g_spent.end()) g_spent.push_back(hNet);
    if (r) {
        r->sub = nullptr;
        r->failed += static_cast<int>(r->files.size() - r->next) + (r->waiting ? 1 : 0);
        r->next = r->files.size();
        Finish(r, status);
    }
}

Retrieve *LiveRetrieve(void *user) {
    for (Retrieve *r : g_retrieves)
        if (r == user) return r;
    return nullptr;
}

void OnMoveReleased(HDICOMNET hNet, void *user) {
    Y_DicomClose(hNet);
    EndMove(hNet, LiveRetrieve(user), COMMAND_STATUS_SUCCESS);
}

void OnMoveRejected(HDICOMNET hNet, uint8_t, uint8_t, uint8_t, void *user) {
    Y_DicomClose(hNet);
    EndMove(hNet, LiveRetrieve(user), 0xA801);
}

void OnMoveAbort(HDICOMNET hNet, uint8_t, uint8_t, void *user) {
    Y_DicomClose(hNet);
    EndMove(hNet, LiveRetrieve(user), 0xA702);
}

void OnMoveClose(HDICOMNET hNet, uint16_t, HDICOMNET, void *user) { EndMove(hNet, LiveRetrieve(user), 0xA702); }

void StartRetrieve(HDICOMNET hNet, uint8_t id, uint16_t message, const char *cls, const char *destination,
                   HDICOMDS query, bool move) {
    FreeSpent();
    auto *r = new Retrieve;
    r->origin = hNet;
    r->originId = id;
    r->originMessage = message;
    r->originClass = cls;
    r->move = move;
    g_retrieves.push_back(r);
    std::string level;
    std::vector<Key> keys = query ? KeysOf(query, level) : std::vector<Key>();
    if (!query || !UniqueOf(level) || (strncmp(cls, kPatientRoot, 26) && strncmp(cls, kStudyRoot, 26)))
        return Finish(r, 0xA900);
    std::set<std::string> seen;
    EachMatch(keys, [&](HDICOMDS ds, const std::string &path) {
        Stored f{path, Value(ds, kSopClass), Value(ds, kSopInstance), Value(ds, 0x00020010)};
        if (f.syntax.empty()) f.syntax = "1.2.840.10008.1.2";
        if (seen.insert(f.instance).second) r->files.push_back(f);
    });
    if (!move) {
        r->sub = hNet;
        if (r->files.empty()) return Finish(r, COMMAND_STATUS_SUCCESS);
        return SendNextStore(r);
    }
    auto dest = g_destinations.find(destination ? destination : "");
    if (dest == g_destinations.end()) {
        printf("move to %s: destination unknown\n", destination ? destination : "");
        return Finish(r, 0xA801);
    }
    if (r->files.empty()) return Finish(r, COMMAND_STATUS_SUCCESS);
    r->destination = destination;
    r->originTitle = g_callers[hNet];
    DICOMNETCALLBACK cb{};
    cb.pfnConnect = OnMoveConnect;
    cb.pfnReceiveAssociateAccept = OnMoveAccepted;
    cb.pfnReceiveAssociateReject = OnMoveRejected;
    cb.pfnReceiveCStoreResponse = OnSubStoreResponse;
    cb.pfnReceiveReleaseResponse = OnMoveReleased;
    cb.pfnReceiveAbort = OnMoveAbort;
    cb.pfnClose = OnMoveClose;
    cb.pUserData = r;
    r->sub = Y_DicomCreateNet(g_folder.c_str());
    if (!r->sub) return Finish(r, COMMAND_STATUS_OUT_OF_RESOURCES);
    Y_DicomSetCallback(r->sub, &cb);
    if (uint16_t rc = Y_DicomConnect(r->sub, nullptr, 0, dest->second.host.c_str(), dest->second.port)) {
        g_spent.push_back(r->sub);
        Unreachable(r, rc);
    }
}

void OnMove(HDICOMNET hNet, uint8_t id, uint16_t message, const char *cls, uint16_t, const char *destination,
            HDICOMDS query, void *) {
    StartRetrieve(hNet, id, message, cls, destination, query, true);
}

void OnGet(HDICOMNET hNet, uint8_t id, uint16_t message, const char *cls, uint16_t, HDICOMDS query, void *) {
    StartRetrieve(hNet, id, message, cls, nullptr, query, false);
}

void OnRelease(HDICOMNET hNet, void *) { Y_DicomSendReleaseResponse(hNet); }

// Every PDU is a sign of life, received or sent.
void OnPdu(HDICOMNET hNet, uint16_t, uint8_t, const uint8_t *, uint32_t, void *) { g_live[hNet].last = Clock::now(); }
void OnSent(HDICOMNET hNet, uint16_t status, uint8_t, uint32_t, void *) {
    auto l = g_live.find(hNet);
    if (!status && l != g_live.end()) l->second.last = Clock::now();
}

void OnAccept(HDICOMNET hServer, uint16_t status, void *) {
    if (status) return;
    HDICOMNET client = Y_DicomCreateNet(g_folder.c_str());
    if (!client) return;
    Y_DicomSetCallback(client, &g_client);
    if (Y_DicomAccept(hServer, client) != 0) {
        Y_DicomFreeNet(client);
        return;
    }
    g_live[client] = Liveness{};
}

// A connection that ended, however it ended: what it asked for goes on
// without anyone to answer, and it is freed.
void Drop(HDICOMNET hClosed) {
    for (Retrieve *r : std::vector<Retrieve *>(g_retrieves)) {
        if (r->origin != hClosed) continue;
        r->origin = nullptr;
        if (!r->move) {
            r->sub = nullptr;
            Finish(r, COMMAND_STATUS_SUCCESS);
        }
    }
    g_contexts.erase(hClosed);
    g_callers.erase(hClosed);
    g_live.erase(hClosed);
    Y_DicomFreeNet(hClosed);
}

// The server hears each accepted connection that ends: the peer's close, or
// the engine's own after it refused the peer.
void OnClose(HDICOMNET hServer, uint16_t status, HDICOMNET hClosed, void *) {
    if (!hClosed || hClosed == hServer) return;
    // a refusal of the engine's own, before any association, is this connection's one line
    auto live = g_live.find(hClosed);
    if (status && live != g_live.end() && !live->second.associated)
        printf("connection from %s: refused, %s\n", Peer(hClosed).c_str(), nettext::Net(status).c_str());
    Drop(hClosed);
}

// Connections silent for longer than their timeout are aborted, and freed on
// a later tick (the abort leaves first).
void Sweep() {
    const Clock::time_point now = Clock::now();
    std::vector<HDICOMNET> ended;
    for (auto &l : g_live) {
        Liveness &v = l.second;
        if (v.aborting) {
            if (now - v.abortedAt >= std::chrono::milliseconds(200)) ended.push_back(l.first);
            continue;
        }
        const long limit = v.associated ? g_idleTimeout : g_acseTimeout;
        if (now - v.last < std::chrono::seconds(limit)) continue;
        // a connection that waits for its move or get is not idle
        if (std::any_of(g_retrieves.begin(), g_retrieves.end(), [&](Retrieve *r) { return r->origin == l.first; }))
            continue;
        printf("connection from %s: aborted, nothing received for %ld s\n", Peer(l.first).c_str(), limit);
        v.aborting = true;
        v.abortedAt = now;
        Y_DicomSendAbort(l.first, PDU_ABORT_SOURCE_PROVIDER, PDU_ABORT_REASON_UNKNOWN);
    }
    for (HDICOMNET n : ended) {
        Y_DicomClose(n);
        Drop(n);
    }
}

DWORD g_mainThread = 0;
constexpr UINT kTick = 0x8000 + 1; // WM_APP + 1
void *SignalWaiter(void *p) {
    sigset_t *set = static_cast<sigset_t *>(p);
    int sig = 0;
    sigwait(set, &sig);
    PostThreadMessageA(g_mainThread, WM_QUIT, 0, 0);
    return nullptr;
}

// The timeouts are looked at on a tick of real time from a thread of its own.
void *Ticker(void *) {
    for (;;) {
        usleep(250 * 1000);
        if (!PostThreadMessageA(g_mainThread, kTick, 0, 0)) return nullptr;
    }
}

const char kUsage[] = "usage: yxdicomscp PORT FOLDER [--aet TITLE] [--max-pdu N] [--dest TITLE=HOST:PORT]...\n"
                      "                  [--acse-timeout S] [--idle-timeout S]\n";

int Usage(const char *why, const char *what = "") {
    fprintf(stderr, "yxdicomscp: %s%s\n%s", why, what, kUsage);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && !strcmp(argv[1], "--help")) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 3) return Usage("a port and a folder are needed");
    int port = 0;
    if (!nettext::Port(argv[1], &port)) return Usage("the port must be a number from 1 to 65535: ", argv[1]);
    g_folder = argv[2];
    if (!nettext::Folder(g_folder)) return Usage("no such folder: ", argv[2]);
    for (int i = 3; i < argc; ++i) {
        const char *o = argv[i];
        const bool known = !strcmp(o, "--aet") || !strcmp(o, "--max-pdu") || !strcmp(o, "--dest") ||
                           !strcmp(o, "--acse-timeout") || !strcmp(o, "--idle-timeout");
        if (!known) return Usage("unknown option ", o);
        if (i + 1 >= argc) return Usage("a value is needed after ", o);
        const char *v = argv[++i];
        long n = 0;
        if (!strcmp(o, "--aet")) {
            if (!*v || strlen(v) > 16) return Usage("an AE title has 1 to 16 characters: ", v);
            g_title = v;
        } else if (!strcmp(o, "--max-pdu")) {
            if (!nettext::Number(v, 8, 0x7FFFFFFF, &n) || (n & 1)) return Usage("--max-pdu wants an even number of 8 or more: ", v);
            g_maxPdu = static_cast<uint32_t>(n);
        } else if (!strcmp(o, "--acse-timeout") || !strcmp(o, "--idle-timeout")) {
            if (!nettext::Number(v, 1, 86400, &n)) return Usage("a timeout is a number of seconds from 1 to 86400: ", v);
            (o[2] == 'a' ? g_acseTimeout : g_idleTimeout) = n;
        } else {
            // TITLE=HOST:PORT
            std::string d = v;
            size_t eq = d.find('='), colon = d.rfind(':');
            int dport = 0;
            if (eq == std::string::npos || eq == 0 || colon == std::string::npos || colon < eq ||
                !nettext::Port(d.c_str() + colon + 1, &dport))
                return Usage("--dest wants TITLE=HOST:PORT: ", v);
            g_destinations[d.substr(0, eq)] = Destination{d.substr(eq + 1, colon - eq - 1), dport};
        }
    }
    g_staging = g_folder + "/.yxdicomscp-" + std::to_string(getpid()) + ".part";
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // SIGTERM and SIGINT end the message loop from a thread of their own
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    g_mainThread = GetCurrentThreadId();
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue exists before any post
    pthread_t waiter, ticker;
    pthread_create(&waiter, nullptr, SignalWaiter, &set);
    pthread_create(&ticker, nullptr, Ticker, nullptr);
    pthread_detach(ticker);

    if (uint16_t rc = Y_DicomStartUp()) {
        fprintf(stderr, "yxdicomscp: sockets cannot be started: %s\n", nettext::Net(rc).c_str());
        return 1;
    }
    g_client.pfnReceive = OnPdu;
    g_client.pfnSend = OnSent;
    g_client.pfnReceiveData = OnMessage;
    g_client.pfnReceiveAssociateRequest = OnRequest;
    g_client.pfnReceiveCEchoRequest = OnEcho;
    g_client.pfnReceiveCStoreRequest = OnStore;
    g_client.pfnReceiveReleaseRequest = OnRelease;
    g_client.pfnReceiveCFindRequest = OnFind;
    g_client.pfnReceiveCMoveRequest = OnMove;
    g_client.pfnReceiveCGetRequest = OnGet;
    g_client.pfnReceiveCStoreResponse = OnSubStoreResponse;
    DICOMNETCALLBACK server{};
    server.pfnAccept = OnAccept;
    server.pfnClose = OnClose;
    HDICOMNET listener = Y_DicomCreateNet(g_folder.c_str());
    Y_DicomSetCallback(listener, &server);
    // no address: every address of this machine
    uint16_t rc = Y_DicomListen(listener, nullptr, static_cast<uint16_t>(port), 16);
    if (rc != 0) {
        fprintf(stderr, "yxdicomscp: cannot listen on port %d: %s\n", port, nettext::Net(rc).c_str());
        Y_DicomFreeNet(listener);
        Y_DicomShutDown();
        return 1;
    }
    printf("listening on port %d, storing into %s\n", port, g_folder.c_str());
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == kTick && !msg.hwnd)
            Sweep();
        else
            DispatchMessageA(&msg);
    }
    for (uint32_t n = Y_DicomGetClientCount(listener); n > 0; n = Y_DicomGetClientCount(listener)) {
        HDICOMNET c = Y_DicomGetClient(listener, 0);
        Y_DicomClose(c);
        Y_DicomFreeNet(c);
    }
    Y_DicomFreeNet(listener);
    for (Retrieve *r : g_retrieves) {
        if (r->move && r->sub) g_spent.push_back(r->sub);
        delete r;
    }
    g_retrieves.clear();
    FreeSpent();
    Y_DicomShutDown();
    pthread_join(waiter, nullptr);
    return 0;
}
