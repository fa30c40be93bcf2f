// yxdicomscp PORT FOLDER [--aet TITLE]: a DICOM service provider over the
// engine's C interface. It answers verification and stores what it is sent
// into FOLDER, one file per data set, named by its SOP Instance UID when
// that is a valid UID (else by a counter), so no name from the wire leaves
// the folder. It runs until SIGTERM or SIGINT and then ends cleanly.
#include <yx/yxdic.h>
#include <yx/yxplatform.h>

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string g_folder;
std::string g_title;
unsigned g_counter = 0;
DICOMNETCALLBACK g_client{};

bool ValidUid(const char *s) {
    size_t n = strlen(s);
    if (n == 0 || n > 64) return false;
    for (size_t i = 0; i < n; ++i)
        if (!((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) return false;
    return s[0] != '.' && s[n - 1] != '.' && !strstr(s, "..");
}

bool Supported(const char *ts) {
    static const char *const kSyntaxes[] = {"1.2.840.10008.1.2", "1.2.840.10008.1.2.1", "1.2.840.10008.1.2.2"};
    for (const char *k : kSyntaxes)
        if (!strcmp(ts, k)) return true;
    return !strncmp(ts, "1.2.840.10008.1.2.4.", 20) || !strcmp(ts, "1.2.840.10008.1.2.5");
}

// Every context with a syntax we can hold: the first such one proposed.
void OnRequest(HDICOMNET hNet, HDICOMASSOCIATE hRequest, void *) {
    if (!g_title.empty() && g_title != Y_DicomGetCalled(hRequest)) {
        Y_DicomSendAssociateReject(hNet, PDU_REJECT_RESULT_PERMANENT, PDU_REJECT_SOURCE_USER,
                                   PDU_REJECT_REASON_CALLED);
        return;
    }
    HDICOMASSOCIATE ac = Y_DicomCreateAssociate(0);
    if (!ac) {
        Y_DicomSendAbort(hNet, PDU_ABORT_SOURCE_PROVIDER, PDU_ABORT_REASON_UNKNOWN);
        return;
    }
    Y_DicomSetMaxLength(ac, 1, 131072);
    Y_DicomSetImplementClass(ac, 1, "1.2.826.0.1.3680043.9.7777.2");
    Y_DicomSetImplementVersion(ac, 1, "YXDICOMSCP");
    for (uint32_t i = 0; i < Y_DicomGetPresentationCount(hRequest); ++i) {
        uint8_t id = Y_DicomGetPresentation(hRequest, i);
        const char *chosen = nullptr;
        for (uint32_t t = 0; t < Y_DicomGetTransferCount(hRequest, id) && !chosen; ++t)
            if (Supported(Y_DicomGetTransfer(hRequest, id, t))) chosen = Y_DicomGetTransfer(hRequest, id, t);
        Y_DicomAddPresentation(ac, id, chosen ? PDU_ACCEPT_RESULT_SUCCESS : PDU_ACCEPT_RESULT_TRANSFER_SYNTAX, "");
        if (chosen) Y_DicomAddTransfer(ac, id, chosen);
        if (Y_DicomIsRoleSelect(hRequest, id))
            Y_DicomSetRoleSelect(ac, id, 1, Y_DicomGetUserRole(hRequest, id), Y_DicomGetProviderRole(hRequest, id));
    }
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

void OnStore(HDICOMNET hNet, uint8_t id, uint16_t message, const char *cls, const char *instance, uint16_t,
             const char *, uint16_t, HDICOMDS ds, void *) {
    uint16_t status = 0xA700;
    if (ds) {
        char name[96];
        if (ValidUid(instance))
            snprintf(name, sizeof name, "%s.dcm", instance);
        else
            snprintf(name, sizeof name, "received-%u.dcm", ++g_counter);
        // a Part 10 file: the meta group names the object and the syntax it came in
        SetText(ds, 0x00020003, 0x5549 /* UI */, instance);
        SetText(ds, 0x00020012, 0x5549, "1.2.826.0.1.3680043.9.7777.2");
        std::string path = g_folder + "/" + name;
        if (Y_DicomSaveDS(ds, path.c_str(), DS_METAHEADER_PRESENT) == 0) status = COMMAND_STATUS_SUCCESS;
    }
    Y_DicomSendCStoreResponse(hNet, id, message, cls, instance, status);
}

void OnRelease(HDICOMNET hNet, void *) { Y_DicomSendReleaseResponse(hNet); }

void OnAccept(HDICOMNET hServer, uint16_t status, void *) {
    if (status) return;
    HDICOMNET client = Y_DicomCreateNet(g_folder.c_str());
    if (!client) return;
    Y_DicomSetCallback(client, &g_client);
    if (Y_DicomAccept(hServer, client) != 0) Y_DicomFreeNet(client);
}

// The server hears each accepted connection that ends, and frees it.
void OnClose(HDICOMNET hServer, uint16_t, HDICOMNET hClosed, void *) {
    if (hClosed && hClosed != hServer) Y_DicomFreeNet(hClosed);
}

DWORD g_mainThread = 0;
void *SignalWaiter(void *p) {
    sigset_t *set = static_cast<sigset_t *>(p);
    int sig = 0;
    sigwait(set, &sig);
    PostThreadMessageA(g_mainThread, WM_QUIT, 0, 0);
    return nullptr;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: yxdicomscp PORT FOLDER [--aet TITLE]\n");
        return 2;
    }
    int port = atoi(argv[1]);
    g_folder = argv[2];
    for (int i = 3; i + 1 < argc; ++i)
        if (!strcmp(argv[i], "--aet")) g_title = argv[++i];
    // SIGTERM and SIGINT end the message loop from a thread of their own
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    g_mainThread = GetCurrentThreadId();
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue exists before any post
    pthread_t waiter;
    pthread_create(&waiter, nullptr, SignalWaiter, &set);

    if (Y_DicomStartUp() != 0) {
        fprintf(stderr, "yxdicomscp: sockets cannot be started\n");
        return 1;
    }
    g_client.pfnReceiveAssociateRequest = OnRequest;
    g_client.pfnReceiveCEchoRequest = OnEcho;
    g_client.pfnReceiveCStoreRequest = OnStore;
    g_client.pfnReceiveReleaseRequest = OnRelease;
    DICOMNETCALLBACK server{};
    server.pfnAccept = OnAccept;
    server.pfnClose = OnClose;
    HDICOMNET listener = Y_DicomCreateNet(g_folder.c_str());
    Y_DicomSetCallback(listener, &server);
    uint16_t rc = Y_DicomListen(listener, "0.0.0.0", port, 16);
    if (rc != 0) {
        fprintf(stderr, "yxdicomscp: cannot listen on port %d (status %u)\n", port, rc);
        Y_DicomFreeNet(listener);
        Y_DicomShutDown();
        return 1;
    }
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    for (uint32_t n = Y_DicomGetClientCount(listener); n > 0; n = Y_DicomGetClientCount(listener)) {
        HDICOMNET c = Y_DicomGetClient(listener, 0);
        Y_DicomClose(c);
        Y_DicomFreeNet(c);
    }
    Y_DicomFreeNet(listener);
    Y_DicomShutDown();
    pthread_join(waiter, nullptr);
    return 0;
}
