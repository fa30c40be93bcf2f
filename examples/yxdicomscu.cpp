// yxdicomscu HOST PORT echo | store FILE... | find | move | get
//            [--aec TITLE] [--aet TITLE] [--max-pdu N] [--root patient|study|worklist]
//            [-k GGGG,EEEE=VALUE]... [--dest TITLE] [--out FOLDER]
//            [--acse-timeout S] [--dimse-timeout S]:
// a DICOM service user over the engine's C interface. It associates, sends a
// C-ECHO, a C-STORE for each file, or one C-FIND, C-MOVE (to --dest) or
// C-GET with the keys given by -k (study root unless --root patient or worklist), prints
// each response's status with its meaning, releases and exits 0 when every answer was a
// success. Each file is stored in its own transfer syntax, on a context
// proposed for that syntax; native files go on any native syntax the peer
// took. Find writes each identifier, get each object it receives, into
// --out (objects named by their instance UID when it is a valid one). An
// answer must match its request (command, message ID, presentation context)
// and carry a status. Connecting, associating and releasing wait at most the
// ACSE timeout, each answer at most the DIMSE timeout (30 s each by default);
// then, or on anything the peer sends that makes no sense, it aborts and
// exits 1 with a message.
#include <yx/yxdic.h>
#include <yx/yxplatform.h>

#include "dicom_net_texts.h"

#include <pthread.h>
#include <unistd.h>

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

const char kVerification[] = "1.2.840.10008.1.1";
const char kImplicit[] = "1.2.840.10008.1.2", kExplicit[] = "1.2.840.10008.1.2.1", kBig[] = "1.2.840.10008.1.2.2";

using Clock = std::chrono::steady_clock;

// A file to store: its class and syntax, read once before the association.
struct Source {
    std::string path, cls, syntax;
    bool readable = false;
};

struct Job {
    std::string command;
    std::vector<std::pair<std::string, std::string>> keys;
    std::string root = "study", destination, out;
    int matches = 0, received = 0;
    std::vector<Source> files;
    std::string called = "ANY-SCP", calling = "YXDICOMSCU";
    uint32_t maxPdu = 16384;
    long acseTimeout = 30, dimseTimeout = 30;
    // what the association proposes, in order: abstract syntax and transfer syntaxes
    struct Proposal {
        std::string abstract;
        std::vector<std::string> transfers;
    };
    std::vector<Proposal> proposals;
    size_t next = 0;
    int answers = 0, failures = 0;
    bool done = false;
    uint16_t message = 1;
    // the request that waits for its answer
    struct Pending {
        bool active = false;
        uint16_t field = 0, message = 0;
        uint8_t id = 0;
    } pending;
    bool badAnswer = false;                       // the message being dispatched is refused
    Clock::time_point deadline = Clock::time_point::max();
    std::string waitingFor;                       // what the deadline is for
    long waitSeconds = 0;
    Clock::time_point quitAt = Clock::time_point::max();
    int exitCode = 0;
} g;

void Wait(long seconds, const char *what) {
    g.deadline = Clock::now() + std::chrono::seconds(seconds);
    g.waitingFor = what;
    g.waitSeconds = seconds;
}

// While a request is still leaving, its answer cannot be late yet.
void OnSent(HDICOMNET, uint16_t status, uint8_t, uint32_t, void *) {
    if (!status && g.deadline != Clock::time_point::max())
        g.deadline = Clock::now() + std::chrono::seconds(g.waitSeconds);
}

// Ends the run with a message: the peer gets an A-ABORT, and the loop ends
// once that has had a moment to leave.
void Fail(HDICOMNET hNet, const std::string &why) {
    fprintf(stderr, "yxdicomscu: %s\n", why.c_str());
    g.failures++;
    g.done = true;
    g.deadline = Clock::time_point::max();
    if (hNet && Y_DicomIsConnected(hNet)) {
        Y_DicomSendAbort(hNet, PDU_ABORT_SOURCE_USER, PDU_ABORT_REASON_UNKNOWN);
        g.quitAt = Clock::now() + std::chrono::milliseconds(200);
    } else {
        PostQuitMessage(1);
    }
}

std::string Text(HDICOMDS ds, uint32_t tag) {
    DICOMELEMENT *e = Y_DicomFindFirstElement(ds, nullptr, tag, 1);
    if (!e || e->nLength > 1024) return std::string();
    std::vector<char> buf(4096);
    Y_DicomGetConvertValue(ds, e, buf.data());
    std::string s = buf.data();
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

const char kStudyRoot[] = "1.2.840.10008.5.1.4.1.2.2.", kPatientRoot[] = "1.2.840.10008.5.1.4.1.2.1.";

std::string Model(char op) {
    if (g.root == "worklist") return "1.2.840.10008.5.1.4.31";
    return std::string(g.root == "patient" ? kPatientRoot : kStudyRoot) + op;
}

// Storage classes a get takes back (we act as their provider).
const char *const kStorage[] = {
    "1.2.840.10008.5.1.4.1.1.1",   "1.2.840.10008.5.1.4.1.1.1.1", "1.2.840.10008.5.1.4.1.1.2",
    "1.2.840.10008.5.1.4.1.1.2.1", "1.2.840.10008.5.1.4.1.1.3.1", "1.2.840.10008.5.1.4.1.1.4",
    "1.2.840.10008.5.1.4.1.1.4.1", "1.2.840.10008.5.1.4.1.1.6.1", "1.2.840.10008.5.1.4.1.1.7",
    "1.2.840.10008.5.1.4.1.1.7.1", "1.2.840.10008.5.1.4.1.1.7.2", "1.2.840.10008.5.1.4.1.1.7.3",
    "1.2.840.10008.5.1.4.1.1.7.4", "1.2.840.10008.5.1.4.1.1.12.1", "1.2.840.10008.5.1.4.1.1.12.2",
    "1.2.840.10008.5.1.4.1.1.20",  "1.2.840.10008.5.1.4.1.1.128", "1.2.840.10008.5.1.4.1.1.481.1",
    "1.2.840.10008.5.1.4.1.1.88.11", "1.2.840.10008.5.1.4.1.1.104.1"};

bool ValidUid(const char *s) {
    size_t n = strlen(s);
    if (n == 0 || n > 64) return false;
    for (size_t i = 0; i < n; ++i)
        if (!((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) return false;
    return s[0] != '.' && s[n - 1] != '.' && !strstr(s, "..");
}

// The identifier of the keys: each tag with its dictionary VR, text values.
HDICOMDS Identifier() {
    HDICOMDS ds = Y_DicomCreateDS(nullptr);
    if (!ds) return nullptr;
    bool level = false;
    for (const auto &k : g.keys) {
        unsigned group = 0, element = 0;
        if (sscanf(k.first.c_str(), "%x,%x", &group, &element) != 2) continue;
        const uint32_t tag = (group & 0xFFFF) << 16 | (element & 0xFFFF);
        level = level || tag == 0x00080052;
        DICOMELEMENT *e = Y_DicomInsertElement(ds, nullptr, 0, tag, 0, 0, 0xFFFFFFFF);
        if (e && !k.second.empty())
            Y_DicomSetBinaryValue(ds, e, k.second.data(), static_cast<uint32_t>(k.second.size()));
    }
    if (!level && g.root != "worklist") {
        DICOMELEMENT *e = Y_DicomInsertElement(ds, nullptr, 0, 0x00080052, 0, 0, 0xFFFFFFFF);
        if (e) Y_DicomSetBinaryValue(ds, e, "STUDY ", 6);
    }
    return ds;
}

bool Native(const std::string &t) { return t == kImplicit || t == kExplicit || t == kBig; }

// Syntaxes whose frames the engine makes native without loss: run-length, lossless JPEG.
bool Decodable(const std::string &t) {
    return t == "1.2.840.10008.1.2.5" || t == "1.2.840.10008.1.2.4.57" || t == "1.2.840.10008.1.2.4.70";
}

// The presentation context that carries a file: one of its class whose
// accepted syntax is the file's own (any native one for a native file).
uint8_t ContextFor(HDICOMNET hNet, const Source &f) {
    HDICOMASSOCIATE ac = Y_DicomGetAssociate(hNet);
    if (!ac) return 0;
    for (size_t i = 0; i < g.proposals.size(); ++i) {
        const uint8_t id = static_cast<uint8_t>(1 + 2 * i);
        if (g.proposals[i].abstract != f.cls || Y_DicomGetResult(ac, id) != PDU_ACCEPT_RESULT_SUCCESS) continue;
        const char *t = Y_DicomGetTransfer(ac, id, 0);
        if (t && (Native(f.syntax) ? Native(t) : f.syntax == t)) return id;
    }
    return 0;
}

void Finish(HDICOMNET hNet) {
    g.done = true;
    g.pending.active = false;
    Wait(g.acseTimeout, "release answer");
    Y_DicomSendReleaseRequest(hNet);
}

// The request just sent waits for its answer.
void Expect(uint16_t field, uint16_t message, uint8_t id) {
    g.pending = Job::Pending{true, field, message, id};
    Wait(g.dimseTimeout, "answer");
}

// Sends the next file, or releases when none is left.
void SendNext(HDICOMNET hNet) {
    while (g.next < g.files.size()) {
        const Source &f = g.files[g.next++];
        if (!f.readable) {
            fprintf(stderr, "yxdicomscu: %s: not sent, it cannot be read as a DICOM file\n", f.path.c_str());
            ++g.failures;
            continue;
        }
        uint8_t id = ContextFor(hNet, f);
        // else frames decoded without loss go uncompressed
        Source plain = f;
        plain.syntax = kExplicit;
        const uint8_t nativeId = id || !Decodable(f.syntax) ? 0 : ContextFor(hNet, plain);
        if (!id && !nativeId) {
            fprintf(stderr, "yxdicomscu: %s: not sent, the peer accepted %s in no context of %s%s\n", f.path.c_str(),
                    f.cls.c_str(), Native(f.syntax) ? "an uncompressed transfer syntax" : ("its transfer syntax " + f.syntax).c_str(),
                    Native(f.syntax) || Decodable(f.syntax) ? "" : " (its frames cannot be made uncompressed without loss)");
            ++g.failures;
            continue;
        }
        HDICOMDS ds = Y_DicomCreateDS(nullptr);
        if (!ds || Y_DicomLoadDS(ds, f.path.c_str(), 0) != 0) {
            fprintf(stderr, "yxdicomscu: %s: not sent, it cannot be read\n", f.path.c_str());
            ++g.failures;
            Y_DicomFreeDS(ds);
            continue;
        }
        if (!id) {
            if (Y_DicomDecodeNative(ds) != 0) {
                fprintf(stderr, "yxdicomscu: %s: not sent, the peer accepted %s only uncompressed and its frames "
                        "cannot be decoded\n", f.path.c_str(), f.cls.c_str());
                ++g.failures;
                Y_DicomFreeDS(ds);
                continue;
            }
            id = nativeId;
        }
        const std::string inst = Text(ds, 0x00080018);
        const uint16_t message = g.message++;
        uint16_t rc = Y_DicomSendCStoreRequest(hNet, id, message, f.cls.c_str(), inst.c_str(),
                                               COMMAND_PRIORITY_MEDIUM, nullptr, 0, ds);
        Y_DicomFreeDS(ds);
        if (rc) {
            fprintf(stderr, "yxdicomscu: %s: not sent, %s\n", f.path.c_str(), nettext::Net(rc).c_str());
            ++g.failures;
            continue;
        }
        Expect(COMMAND_C_STORE | COMMAND_RESPONSE, message, id);
        return;
    }
    Finish(hNet);
}

void OnConnect(HDICOMNET hNet, uint16_t status, void *) {
    if (status) {
        g.done = true;
        Fail(nullptr, "cannot connect: " + nettext::Net(status));
        return;
    }
    HDICOMASSOCIATE rq = Y_DicomCreateAssociate(1);
    Y_DicomSetCalled(rq, g.called.c_str());
    Y_DicomSetCalling(rq, g.calling.c_str());
    Y_DicomSetMaxLength(rq, 1, g.maxPdu);
    Y_DicomSetImplementClass(rq, 1, "1.2.826.0.1.3680043.9.7777.3");
    Y_DicomSetImplementVersion(rq, 1, "YXDICOMSCU");
    for (size_t i = 0; i < g.proposals.size(); ++i) {
        const uint8_t id = static_cast<uint8_t>(1 + 2 * i);
        const Job::Proposal &p = g.proposals[i];
        Y_DicomAddPresentation(rq, id, 0, p.abstract.c_str());
        for (const auto &t : p.transfers) Y_DicomAddTransfer(rq, id, t.c_str());
        // a get takes its objects back as their provider
        if (g.command == "get" && p.abstract.rfind("1.2.840.10008.5.1.4.1.2.", 0) != 0)
            Y_DicomSetRoleSelect(rq, id, 1, 0, 1);
    }
    Wait(g.acseTimeout, "association answer");
    Y_DicomSendAssociateRequest(hNet, rq);
    Y_DicomFreeAssociate(rq);
}

uint8_t ContextOf(const std::string &abstract) {
    for (size_t i = 0; i < g.proposals.size(); ++i)
        if (g.proposals[i].abstract == abstract) return static_cast<uint8_t>(1 + 2 * i);
    return 0;
}

void OnAccepted(HDICOMNET hNet, HDICOMASSOCIATE ac, void *) {
    g.deadline = Clock::time_point::max();
    if (g.command == "echo") {
        const uint16_t message = g.message++;
        if (uint16_t rc = Y_DicomSendCEchoRequest(hNet, ContextOf(kVerification), message, kVerification)) {
            Fail(hNet, "echo not sent: " + (rc == DICOM_ERROR_PARAMETER ? std::string("the peer did not accept verification")
                                                                        : nettext::Net(rc)));
            return;
        }
        Expect(COMMAND_C_ECHO | COMMAND_RESPONSE, message, ContextOf(kVerification));
    } else if (g.command == "store") {
        SendNext(hNet);
    } else {
        const char op = g.command == "find" ? '1' : g.command == "move" ? '2' : '3';
        const std::string model = Model(op);
        const uint8_t id = ContextOf(model);
        const uint16_t message = g.message++;
        HDICOMDS q = Identifier();
        uint16_t rc = !q || Y_DicomGetResult(ac, id) != PDU_ACCEPT_RESULT_SUCCESS ? DICOM_ERROR_PARAMETER
                      : op == '1' ? Y_DicomSendCFindRequest(hNet, id, message, model.c_str(), COMMAND_PRIORITY_MEDIUM, q)
                      : op == '2' ? Y_DicomSendCMoveRequest(hNet, id, message, model.c_str(), COMMAND_PRIORITY_MEDIUM,
                                                            g.destination.c_str(), q)
                                  : Y_DicomSendCGetRequest(hNet, id, message, model.c_str(), COMMAND_PRIORITY_MEDIUM, q);
        Y_DicomFreeDS(q);
        if (rc) {
            fprintf(stderr, "yxdicomscu: %s not sent: %s\n", g.command.c_str(),
                    rc == DICOM_ERROR_PARAMETER ? "the peer did not accept its information model" : nettext::Net(rc).c_str());
            g.failures++;
            Finish(hNet);
            return;
        }
        Expect(static_cast<uint16_t>((op == '1' ? COMMAND_C_FIND : op == '2' ? COMMAND_C_MOVE : COMMAND_C_GET) |
                                     COMMAND_RESPONSE),
               message, id);
    }
}

bool Short(HDICOMDS cs, uint32_t tag, uint16_t *pValue) {
    DICOMELEMENT *e = Y_DicomFindFirstElement(cs, nullptr, tag, 1);
    const uint16_t *v = e && e->nLength == 2 ? Y_DicomGetShortValue(cs, e, 0, 1) : nullptr;
    if (v) *pValue = *v;
    return v != nullptr;
}

// Every message, before its handler: an answer must be the one awaited, on
// the request's context, and carry a status; requests of the peer are
// taken only as the storage sub-operations of a get.
void OnMessage(HDICOMNET hNet, uint8_t id, HDICOMDS cs, HDICOMDS, void *) {
    g.badAnswer = false;
    uint16_t field = 0, responded = 0, status = 0;
    char what[160];
    if (!cs || !Short(cs, 0x00000100, &field)) {
        snprintf(what, sizeof what, "a message without a command field");
    } else if (!(field & COMMAND_RESPONSE)) {
        if (g.command == "get" && field == COMMAND_C_STORE) return;
        snprintf(what, sizeof what, "an unexpected request (command field 0x%04x)", field);
    } else if (!g.pending.active || field != g.pending.field) {
        snprintf(what, sizeof what, "an answer of command field 0x%04x to a request of 0x%04x", field,
                 g.pending.field & ~COMMAND_RESPONSE);
    } else if (!Short(cs, 0x00000120, &responded) || responded != g.pending.message) {
        snprintf(what, sizeof what, "an answer to message %u, not to %u", responded, g.pending.message);
    } else if (id != g.pending.id) {
        snprintf(what, sizeof what, "an answer on presentation context %u, not on %u", id, g.pending.id);
    } else if (!Short(cs, 0x00000900, &status)) {
        snprintf(what, sizeof what, "an answer without a status");
    } else {
        // what the peer says about a failure
        DICOMELEMENT *e = Y_DicomFindFirstElement(cs, nullptr, 0x00000902, 1);
        if (e && e->nLength && e->nLength <= 1024) {
            std::string comment(e->nLength, '\0');
            if (Y_DicomGetBinaryValue(cs, e, &comment[0], e->nLength)) {
                while (!comment.empty() && (comment.back() == ' ' || comment.back() == '\0')) comment.pop_back();
                fprintf(stderr, "yxdicomscu: %s: the peer says: %s\n", g.command.c_str(), comment.c_str());
            }
        }
        // pending answers of find, move and get restart the wait
        Wait(g.dimseTimeout, "answer");
        return;
    }
    g.badAnswer = true;
    Fail(hNet, g.command + " failed: the peer sent " + what);
}

void OnFindResponse(HDICOMNET hNet, uint8_t, uint16_t, const char *, uint16_t status, HDICOMDS ds, void *) {
    if (g.badAnswer) return;
    if (status == COMMAND_STATUS_PENDING || status == COMMAND_STATUS_PENDING_WARNING) {
        ++g.matches;
        if (ds && !g.out.empty()) {
            char name[32];
            snprintf(name, sizeof name, "/rsp%04d.dcm", g.matches);
            if (Y_DicomSaveDS(ds, (g.out + name).c_str(), DS_METAHEADER_ABSENT) != 0) g.failures++;
        }
        return;
    }
    printf("find: status %s, %d matches\n", nettext::Status(status).c_str(), g.matches);
    g.answers++;
    if (status) g.failures++;
    Finish(hNet);
}

void OnRetrieveResponse(HDICOMNET hNet, uint8_t, uint16_t, const char *, uint16_t status, uint16_t remaining,
                        uint16_t completed, uint16_t failed, uint16_t warning, HDICOMDS, void *) {
    if (g.badAnswer) return;
    if (status == COMMAND_STATUS_PENDING || status == COMMAND_STATUS_PENDING_WARNING) return;
    printf("%s: status %s, remaining %u, completed %u, failed %u, warning %u\n", g.command.c_str(),
           nettext::Status(status).c_str(), remaining, completed, failed, warning);
    g.answers++;
    if (status) g.failures++;
    Finish(hNet);
}

// Objects a get brings back, on our own association.
void OnStoreRequest(HDICOMNET hNet, uint8_t id, uint16_t message, const char *cls, const char *instance, uint16_t,
                    const char *, uint16_t, HDICOMDS ds, void *) {
    if (g.badAnswer) return;
    uint16_t status = COMMAND_STATUS_OUT_OF_RESOURCES;
    if (ds && !g.out.empty()) {
        char name[96];
        if (ValidUid(instance)) snprintf(name, sizeof name, "/%s.dcm", instance);
        else snprintf(name, sizeof name, "/received-%d.dcm", g.received + 1);
        DICOMELEMENT *e = Y_DicomFindFirstElement(ds, nullptr, 0x00020003, 1);
        if (!e) e = Y_DicomInsertElement(ds, nullptr, 0, 0x00020003, 0, 0, 0xFFFFFFFF);
        if (e) Y_DicomSetBinaryValue(ds, e, instance, static_cast<uint32_t>(strlen(instance)));
        if (Y_DicomSaveDS(ds, (g.out + name).c_str(), DS_METAHEADER_PRESENT) == 0) {
            status = COMMAND_STATUS_SUCCESS;
            ++g.received;
        }
    }
    // the get's answer is still awaited, and this one was a sign of life
    Wait(g.dimseTimeout, "answer");
    Y_DicomSendCStoreResponse(hNet, id, message, cls, instance, status);
}

void OnRejected(HDICOMNET, uint8_t result, uint8_t source, uint8_t reason, void *) {
    Fail(nullptr, "association rejected: " + nettext::Rejection(result, source, reason));
}

void OnEchoResponse(HDICOMNET hNet, uint8_t, uint16_t, const char *, uint16_t status, void *) {
    if (g.badAnswer) return;
    printf("echo: status %s\n", nettext::Status(status).c_str());
    g.answers++;
    if (status) g.failures++;
    Finish(hNet);
}

void OnStoreResponse(HDICOMNET hNet, uint8_t, uint16_t, const char *, const char *instance, uint16_t status, void *) {
    if (g.badAnswer) return;
    printf("store %s: status %s\n", instance, nettext::Status(status).c_str());
    g.answers++;
    if (status) g.failures++;
    SendNext(hNet);
}

void OnReleased(HDICOMNET hNet, void *) {
    g.deadline = Clock::time_point::max();
    Y_DicomClose(hNet);
    PostQuitMessage(0);
}

void OnAbort(HDICOMNET hNet, uint8_t source, uint8_t reason, void *) {
    g.done = true;
    Y_DicomClose(hNet);
    Fail(nullptr, "association aborted " + nettext::Abort(source, reason));
}

// A PDU this side could not take: the engine has answered the peer and
// ends the connection; the run fails with the reason.
void OnPdu(HDICOMNET hNet, uint16_t status, uint8_t, const uint8_t *, uint32_t, void *) {
    if (status && !g.done) Fail(hNet, g.command + " failed: the peer sent " + nettext::Net(status));
}

void OnClose(HDICOMNET, uint16_t status, HDICOMNET, void *) {
    if (!g.done) {
        fprintf(stderr, "yxdicomscu: the peer closed the connection%s%s\n", status ? ": " : "",
                status ? nettext::Net(status).c_str() : "");
        g.failures++;
    }
    g.done = true;
    PostQuitMessage(g.failures ? 1 : 0);
}

DWORD g_mainThread = 0;
constexpr UINT kTick = 0x8000 + 1; // WM_APP + 1

// The timeouts are looked at on a tick of real time from a thread of its own.
void *Ticker(void *) {
    for (;;) {
        usleep(100 * 1000);
        if (!PostThreadMessageA(g_mainThread, kTick, 0, 0)) return nullptr;
    }
}

const char kUsage[] = "usage: yxdicomscu HOST PORT echo | store FILE... | find | move | get [--aec TITLE] [--aet TITLE]\n"
                      "       [--max-pdu N] [--root patient|study|worklist] [-k GGGG,EEEE=VALUE]... [--dest TITLE]\n"
                      "       [--out FOLDER] [--acse-timeout S] [--dimse-timeout S]\n";

int Usage(const std::string &why) {
    fprintf(stderr, "yxdicomscu: %s\n%s", why.c_str(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && !strcmp(argv[1], "--help")) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 4) return Usage("a host, a port and a command are needed");
    const char *host = argv[1];
    int port = 0;
    if (!nettext::Port(argv[2], &port)) return Usage(std::string("the port must be a number from 1 to 65535: ") + argv[2]);
    g.command = argv[3];
    if (g.command != "echo" && g.command != "store" && g.command != "find" && g.command != "move" && g.command != "get")
        return Usage("unknown command " + g.command);
    std::vector<std::string> files;
    for (int i = 4; i < argc; ++i) {
        const std::string o = argv[i];
        if (o.empty() || o[0] != '-') {
            if (g.command != "store") return Usage("unexpected argument " + o);
            files.push_back(o);
            continue;
        }
        static const char *const kOptions[] = {"--aec", "--aet", "--max-pdu", "--root", "--dest", "--out", "-k",
                                               "--acse-timeout", "--dimse-timeout"};
        if (std::find_if(std::begin(kOptions), std::end(kOptions), [&](const char *k) { return o == k; }) ==
            std::end(kOptions))
            return Usage("unknown option " + o);
        if (i + 1 >= argc) return Usage("a value is needed after " + o);
        const std::string v = argv[++i];
        long n = 0;
        if (o == "--aec" || o == "--aet") {
            if (v.empty() || v.size() > 16) return Usage("an AE title has 1 to 16 characters: " + v);
            (o == "--aec" ? g.called : g.calling) = v;
        } else if (o == "--max-pdu") {
            if (!nettext::Number(v.c_str(), 8, 0x7FFFFFFF, &n) || (n & 1))
                return Usage("--max-pdu wants an even number of 8 or more: " + v);
            g.maxPdu = static_cast<uint32_t>(n);
        } else if (o == "--acse-timeout" || o == "--dimse-timeout") {
            if (!nettext::Number(v.c_str(), 1, 86400, &n)) return Usage("a timeout is a number of seconds from 1 to 86400: " + v);
            (o == "--acse-timeout" ? g.acseTimeout : g.dimseTimeout) = n;
        } else if (o == "--root") {
            if (v != "patient" && v != "study" && v != "worklist") return Usage("--root is patient, study or worklist: " + v);
            g.root = v;
        } else if (o == "--dest") {
            g.destination = v;
        } else if (o == "--out") {
            if (!nettext::Folder(v)) return Usage("no such folder: " + v);
            g.out = v;
        } else {
            size_t eq = v.find('=');
            unsigned group = 0, element = 0;
            if (sscanf(v.c_str(), "%4x,%4x", &group, &element) != 2) return Usage("-k wants GGGG,EEEE[=VALUE]: " + v);
            g.keys.emplace_back(v.substr(0, eq), eq == std::string::npos ? std::string() : v.substr(eq + 1));
        }
    }
    if (g.command == "echo") {
        g.proposals.push_back({kVerification, {kImplicit}});
    } else if (g.command == "store") {
        if (files.empty()) return Usage("store needs files");
        // per class: one context for the uncompressed syntaxes, and one for
        // each compressed syntax that a file of the class is in
        std::vector<std::string> classes;
        std::map<std::string, std::vector<std::string>> compressed;
        std::set<std::string> big;
        for (const auto &path : files) {
            Source f;
            f.path = path;
            HDICOMDS ds = Y_DicomCreateDS(nullptr);
            if (ds && Y_DicomLoadDS(ds, path.c_str(), 0) == 0) {
                f.cls = Text(ds, 0x00080016);
                f.syntax = Text(ds, 0x00020010);
                if (f.syntax.empty()) f.syntax = kImplicit;
                f.readable = !f.cls.empty();
            }
            Y_DicomFreeDS(ds);
            if (f.readable) {
                if (std::find(classes.begin(), classes.end(), f.cls) == classes.end()) classes.push_back(f.cls);
                auto &list = compressed[f.cls];
                if (!Native(f.syntax) && std::find(list.begin(), list.end(), f.syntax) == list.end())
                    list.push_back(f.syntax);
                if (f.syntax == kBig) big.insert(f.cls);
            }
            g.files.push_back(f);
        }
        for (const std::string &c : classes) {
            g.proposals.push_back({c, {kExplicit, kImplicit}});
            if (big.count(c)) g.proposals.back().transfers.push_back(kBig);
            for (const std::string &t : compressed[c]) g.proposals.push_back({c, {t}});
        }
        if (g.proposals.size() > 128) return Usage("the files need more than 128 presentation contexts");
    } else {
        if (g.root == "worklist" && g.command != "find") return Usage("the worklist answers find only");
        if (g.command == "move" && g.destination.empty()) return Usage("move needs --dest TITLE");
        if (g.command == "get" && g.out.empty()) return Usage("get needs --out FOLDER for the objects it retrieves");
        const char op = g.command == "find" ? '1' : g.command == "move" ? '2' : '3';
        g.proposals.push_back({Model(op), {kExplicit, kImplicit}});
        if (op == '3')
            for (const char *c : kStorage) g.proposals.push_back({c, {kExplicit, kImplicit}});
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (uint16_t rc = Y_DicomStartUp()) {
        fprintf(stderr, "yxdicomscu: sockets cannot be started: %s\n", nettext::Net(rc).c_str());
        return 1;
    }
    g_mainThread = GetCurrentThreadId();
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue exists before any post
    pthread_t ticker;
    pthread_create(&ticker, nullptr, Ticker, nullptr);
    pthread_detach(ticker);
    DICOMNETCALLBACK cb{};
    cb.pfnConnect = OnConnect;
    cb.pfnReceive = OnPdu;
    cb.pfnSend = OnSent;
    cb.pfnReceiveData = OnMessage;
    cb.pfnReceiveAssociateAccept = OnAccepted;
    cb.pfnReceiveAssociateReject = OnRejected;
    cb.pfnReceiveCEchoResponse = OnEchoResponse;
    cb.pfnReceiveCStoreResponse = OnStoreResponse;
    cb.pfnReceiveCFindResponse = OnFindResponse;
    cb.pfnReceiveCMoveResponse = OnRetrieveResponse;
    cb.pfnReceiveCGetResponse = OnRetrieveResponse;
    cb.pfnReceiveCStoreRequest = OnStoreRequest;
    cb.pfnReceiveReleaseResponse = OnReleased;
    cb.pfnReceiveAbort = OnAbort;
    cb.pfnClose = OnClose;
    HDICOMNET net = Y_DicomCreateNet(nullptr);
    Y_DicomSetCallback(net, &cb);
    Wait(g.acseTimeout, "connection");
    uint16_t rc = Y_DicomConnect(net, nullptr, 0, host, static_cast<uint16_t>(port));
    if (rc != 0) {
        fprintf(stderr, "yxdicomscu: cannot connect to %s:%d: %s\n", host, port, nettext::Net(rc).c_str());
        Y_DicomFreeNet(net);
        Y_DicomShutDown();
        return 1;
    }
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message != kTick || msg.hwnd) {
            DispatchMessageA(&msg);
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (now >= g.quitAt) break;
        if (now >= g.deadline) {
            char why[128];
            snprintf(why, sizeof why, "no %s within %ld s", g.waitingFor.c_str(), g.waitSeconds);
            Fail(net, why);
        }
    }
    Y_DicomFreeNet(net);
    Y_DicomShutDown();
    return g.failures ? 1 : 0;
}
