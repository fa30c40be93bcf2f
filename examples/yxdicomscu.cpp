// yxdicomscu HOST PORT echo | store FILE... | find | move | get
//            [--aec TITLE] [--aet TITLE] [--max-pdu N] [--root patient|study|worklist]
//            [-k GGGG,EEEE=VALUE]... [--dest TITLE] [--out FOLDER]:
// a DICOM service user over the engine's C interface. It associates, sends a
// C-ECHO, a C-STORE for each file, or one C-FIND, C-MOVE (to --dest) or
// C-GET with the keys given by -k (study root unless --root patient or worklist), prints
// each response's status, releases and exits 0 when every answer was a
// success. Find writes each identifier, get each object it receives, into
// --out (objects named by their instance UID when it is a valid one).
#include <yx/yxdic.h>
#include <yx/yxplatform.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const char kVerification[] = "1.2.840.10008.1.1";

struct Job {
    std::string command;
    std::vector<std::pair<std::string, std::string>> keys;
    std::string root = "study", destination, out;
    int matches = 0, received = 0;
    std::vector<std::string> files;
    std::string called = "ANY-SCP", calling = "YXDICOMSCU";
    uint32_t maxPdu = 16384;
    // what the association proposes: abstract syntax -> transfer syntaxes
    std::map<std::string, std::vector<std::string>> proposals;
    std::map<std::string, uint8_t> contextOf;
    size_t next = 0;
    int answers = 0, failures = 0;
    bool done = false;
    uint16_t message = 1;
} g;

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

void Finish(HDICOMNET hNet) {
    g.done = true;
    Y_DicomSendReleaseRequest(hNet);
}

// Sends the next file, or releases when none is left.
void SendNext(HDICOMNET hNet) {
    while (g.next < g.files.size()) {
        const std::string &f = g.files[g.next++];
        HDICOMDS ds = Y_DicomCreateDS(nullptr);
        if (!ds || Y_DicomLoadDS(ds, f.c_str(), 0) != 0) {
            fprintf(stderr, "yxdicomscu: %s: cannot be read\n", f.c_str());
            ++g.failures;
            Y_DicomFreeDS(ds);
            continue;
        }
        std::string cls = Text(ds, 0x00080016), inst = Text(ds, 0x00080018);
        auto it = g.contextOf.find(cls);
        uint8_t id = it == g.contextOf.end() ? 0 : it->second;
        HDICOMASSOCIATE ac = Y_DicomGetAssociate(hNet);
        if (!id || !ac || Y_DicomGetResult(ac, id) != PDU_ACCEPT_RESULT_SUCCESS) {
            fprintf(stderr, "yxdicomscu: %s: its class was not accepted\n", f.c_str());
            ++g.failures;
            Y_DicomFreeDS(ds);
            continue;
        }
        uint16_t rc = Y_DicomSendCStoreRequest(hNet, id, g.message++, cls.c_str(), inst.c_str(),
                                               COMMAND_PRIORITY_MEDIUM, nullptr, 0, ds);
        Y_DicomFreeDS(ds);
        if (rc) {
            fprintf(stderr, "yxdicomscu: %s: not sent (status %u)\n", f.c_str(), rc);
            ++g.failures;
            continue;
        }
        return;
    }
    Finish(hNet);
}

void OnConnect(HDICOMNET hNet, uint16_t status, void *) {
    if (status) {
        fprintf(stderr, "yxdicomscu: cannot connect (status %u)\n", status);
        g.failures++;
        g.done = true;
        PostQuitMessage(1);
        return;
    }
    HDICOMASSOCIATE rq = Y_DicomCreateAssociate(1);
    Y_DicomSetCalled(rq, g.called.c_str());
    Y_DicomSetCalling(rq, g.calling.c_str());
    Y_DicomSetMaxLength(rq, 1, g.maxPdu);
    Y_DicomSetImplementClass(rq, 1, "1.2.826.0.1.3680043.9.7777.3");
    Y_DicomSetImplementVersion(rq, 1, "YXDICOMSCU");
    uint8_t id = 1;
    for (const auto &p : g.proposals) {
        Y_DicomAddPresentation(rq, id, 0, p.first.c_str());
        for (const auto &t : p.second) Y_DicomAddTransfer(rq, id, t.c_str());
        // a get takes its objects back as their provider
        if (g.command == "get" && p.first.rfind("1.2.840.10008.5.1.4.1.2.", 0) != 0) Y_DicomSetRoleSelect(rq, id, 1, 0, 1);
        g.contextOf[p.first] = id;
        id = static_cast<uint8_t>(id + 2);
    }
    Y_DicomSendAssociateRequest(hNet, rq);
    Y_DicomFreeAssociate(rq);
}

void OnAccepted(HDICOMNET hNet, HDICOMASSOCIATE ac, void *) {
    if (g.command == "echo") {
        Y_DicomSendCEchoRequest(hNet, 1, g.message++, kVerification);
    } else if (g.command == "store") {
        SendNext(hNet);
    } else {
        const char op = g.command == "find" ? '1' : g.command == "move" ? '2' : '3';
        const std::string model = Model(op);
        uint8_t id = g.contextOf[model];
        HDICOMDS q = Identifier();
        uint16_t rc = !q || Y_DicomGetResult(ac, id) != PDU_ACCEPT_RESULT_SUCCESS ? DICOM_ERROR_PARAMETER
                      : op == '1' ? Y_DicomSendCFindRequest(hNet, id, g.message++, model.c_str(), COMMAND_PRIORITY_MEDIUM, q)
                      : op == '2' ? Y_DicomSendCMoveRequest(hNet, id, g.message++, model.c_str(), COMMAND_PRIORITY_MEDIUM,
                                                            g.destination.c_str(), q)
                                  : Y_DicomSendCGetRequest(hNet, id, g.message++, model.c_str(), COMMAND_PRIORITY_MEDIUM, q);
        Y_DicomFreeDS(q);
        if (rc) {
            fprintf(stderr, "yxdicomscu: %s not sent (status %u)\n", g.command.c_str(), rc);
            g.failures++;
            Finish(hNet);
        }
    }
}

void OnFindResponse(HDICOMNET hNet, uint8_t, uint16_t, const char *, uint16_t status, HDICOMDS ds, void *) {
    if (status == COMMAND_STATUS_PENDING || status == COMMAND_STATUS_PENDING_WARNING) {
        ++g.matches;
        if (ds && !g.out.empty()) {
            char name[32];
            snprintf(name, sizeof name, "/rsp%04d.dcm", g.matches);
            if (Y_DicomSaveDS(ds, (g.out + name).c_str(), DS_METAHEADER_ABSENT) != 0) g.failures++;
        }
        return;
    }
    printf("find: status 0x%04x, %d matches\n", status, g.matches);
    g.answers++;
    if (status) g.failures++;
    Finish(hNet);
}

void OnRetrieveResponse(HDICOMNET hNet, uint8_t, uint16_t, const char *, uint16_t status, uint16_t remaining,
                        uint16_t completed, uint16_t failed, uint16_t warning, HDICOMDS, void *) {
    if (status == COMMAND_STATUS_PENDING || status == COMMAND_STATUS_PENDING_WARNING) return;
    printf("%s: status 0x%04x, remaining %u, completed %u, failed %u, warning %u\n", g.command.c_str(), status,
           remaining, completed, failed, warning);
    g.answers++;
    if (status) g.failures++;
    Finish(hNet);
}

// Objects a get brings back, on our own association.
void OnStoreRequest(HDICOMNET hNet, uint8_t id, uint16_t message, const char *cls, const char *instance, uint16_t,
                    const char *, uint16_t, HDICOMDS ds, void *) {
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
    Y_DicomSendCStoreResponse(hNet, id, message, cls, instance, status);
}

void OnRejected(HDICOMNET, uint8_t result, uint8_t source, uint8_t reason, void *) {
    fprintf(stderr, "yxdicomscu: association rejected (result %u, source %u, reason %u)\n", result, source, reason);
    g.failures++;
    PostQuitMessage(1);
}

void OnEchoResponse(HDICOMNET hNet, uint8_t, uint16_t, const char *, uint16_t status, void *) {
    printf("echo: status 0x%04x\n", status);
    g.answers++;
    if (status) g.failures++;
    Finish(hNet);
}

void OnStoreResponse(HDICOMNET hNet, uint8_t, uint16_t, const char *, const char *instance, uint16_t status, void *) {
    printf("store %s: status 0x%04x\n", instance, status);
    g.answers++;
    if (status) g.failures++;
    SendNext(hNet);
}

void OnReleased(HDICOMNET hNet, void *) {
    Y_DicomClose(hNet);
    PostQuitMessage(0);
}

void OnAbort(HDICOMNET hNet, uint8_t source, uint8_t reason, void *) {
    fprintf(stderr, "yxdicomscu: aborted by the peer (source %u, reason %u)\n", source, reason);
    g.failures++;
    Y_DicomClose(hNet);
    PostQuitMessage(1);
}

void OnClose(HDICOMNET, uint16_t, HDICOMNET, void *) {
    if (!g.done) g.failures++;
    PostQuitMessage(g.failures ? 1 : 0);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: yxdicomscu HOST PORT echo | store FILE... | find | move | get [--aec TITLE] [--aet TITLE]\n"
                        "       [--max-pdu N] [--root patient|study|worklist] [-k GGGG,EEEE=VALUE]... [--dest TITLE] [--out FOLDER]\n");
        return 2;
    }
    const char *host = argv[1];
    int port = atoi(argv[2]);
    g.command = argv[3];
    for (int i = 4; i < argc; ++i) {
        if (!strcmp(argv[i], "--aec") && i + 1 < argc)
            g.called = argv[++i];
        else if (!strcmp(argv[i], "--aet") && i + 1 < argc)
            g.calling = argv[++i];
        else if (!strcmp(argv[i], "--max-pdu") && i + 1 < argc)
            g.maxPdu = static_cast<uint32_t>(atoi(argv[++i]));
        else if (!strcmp(argv[i], "--root") && i + 1 < argc)
            g.root = argv[++i];
        else if (!strcmp(argv[i], "--dest") && i + 1 < argc)
            g.destination = argv[++i];
        else if (!strcmp(argv[i], "--out") && i + 1 < argc)
            g.out = argv[++i];
        else if (!strcmp(argv[i], "-k") && i + 1 < argc) {
            std::string k = argv[++i];
            size_t eq = k.find('=');
            g.keys.emplace_back(k.substr(0, eq), eq == std::string::npos ? std::string() : k.substr(eq + 1));
        }
        else
            g.files.push_back(argv[i]);
    }
    if (g.command == "echo") {
        g.proposals[kVerification] = {"1.2.840.10008.1.2"};
    } else if (g.command == "store") {
        if (g.files.empty()) {
            fprintf(stderr, "yxdicomscu: store needs files\n");
            return 2;
        }
        // one context per class, with each file's own syntax first
        for (const auto &f : g.files) {
            HDICOMDS ds = Y_DicomCreateDS(nullptr);
            if (ds && Y_DicomLoadDS(ds, f.c_str(), 0) == 0) {
                std::string cls = Text(ds, 0x00080016), ts = Text(ds, 0x00020010);
                auto &list = g.proposals[cls];
                for (const std::string &t : {ts, std::string("1.2.840.10008.1.2.1"), std::string("1.2.840.10008.1.2")})
                    if (!t.empty() && std::find(list.begin(), list.end(), t) == list.end()) list.push_back(t);
            }
            Y_DicomFreeDS(ds);
        }
    } else if (g.command == "find" || g.command == "move" || g.command == "get") {
        if (g.root == "worklist" && g.command != "find") {
            fprintf(stderr, "yxdicomscu: the worklist answers find only\n");
            return 2;
        }
        if (g.command == "move" && g.destination.empty()) {
            fprintf(stderr, "yxdicomscu: move needs --dest\n");
            return 2;
        }
        const char op = g.command == "find" ? '1' : g.command == "move" ? '2' : '3';
        g.proposals[Model(op)] = {"1.2.840.10008.1.2.1", "1.2.840.10008.1.2"};
        if (op == '3')
            for (const char *c : kStorage) g.proposals[c] = {"1.2.840.10008.1.2.1", "1.2.840.10008.1.2"};
    } else {
        fprintf(stderr, "yxdicomscu: unknown command %s\n", g.command.c_str());
        return 2;
    }
    if (Y_DicomStartUp() != 0) {
        fprintf(stderr, "yxdicomscu: sockets cannot be started\n");
        return 1;
    }
    DICOMNETCALLBACK cb{};
    cb.pfnConnect = OnConnect;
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
    uint16_t rc = Y_DicomConnect(net, nullptr, 0, host, port);
    if (rc != 0) {
        fprintf(stderr, "yxdicomscu: cannot connect to %s:%d (status %u)\n", host, port, rc);
        Y_DicomFreeNet(net);
        Y_DicomShutDown();
        return 1;
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    Y_DicomFreeNet(net);
    Y_DicomShutDown();
    return g.failures ? 1 : 0;
}
