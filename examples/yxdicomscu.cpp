// yxdicomscu HOST PORT echo | store FILE... [--aec TITLE] [--aet TITLE]
//            [--max-pdu N]: a DICOM service user over the engine's C
// interface. It associates, sends a C-ECHO or a C-STORE for each file,
// prints each response's status, releases and exits 0 when every answer
// was a success.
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
        g.contextOf[p.first] = id;
        id = static_cast<uint8_t>(id + 2);
    }
    Y_DicomSendAssociateRequest(hNet, rq);
    Y_DicomFreeAssociate(rq);
}

void OnAccepted(HDICOMNET hNet, HDICOMASSOCIATE, void *) {
    if (g.command == "echo")
        Y_DicomSendCEchoRequest(hNet, 1, g.message++, kVerification);
    else
        SendNext(hNet);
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
        fprintf(stderr, "usage: yxdicomscu HOST PORT echo | store FILE... [--aec TITLE] [--aet TITLE] [--max-pdu N]\n");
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
