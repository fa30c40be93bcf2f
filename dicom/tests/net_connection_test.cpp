// Connections on loopback: our requester against our acceptor, raw peers
// that cut, glue and lie about PDUs.
#include <gtest/gtest.h>

#include "net_test_util.h"

using namespace nettest;

namespace {

class NetConnection : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(YDicomNet::StartUp(), 0);
        sockets = YxTestSocketCount();
    }
    void TearDown() override {
        YxTestSetSocketChunks(0, 0);
        PumpFor(10);
        EXPECT_EQ(YxTestSocketCount(), sockets);
    }
    // A listener on an ephemeral loopback port.
    void Serve(Rec &server) {
        ASSERT_EQ(server.Listen("127.0.0.1", 0, 5), 0);
        port = PortOf(server);
        ASSERT_NE(port, 0);
    }
    static void Propose(YDicomAssociate &rq) {
        rq.SetCalled("ANY-SCP");
        rq.SetCalling("YORVEX");
        rq.AddPresentation(1, 0, "1.2.840.10008.1.1");
        rq.AddTransfer(1, "1.2.840.10008.1.2");
        rq.AddPresentation(3, 0, "1.2.840.10008.5.1.4.1.1.7");
        rq.AddTransfer(3, "1.2.840.10008.1.2.1");
        rq.SetImplementClass(1, "1.2.826.0.1.3680043.9.7777.1");
    }
    // The acceptor takes context 1 and refuses 3's abstract syntax.
    static void Answer(Rec *c) {
        YDicomAssociate ac(0);
        ac.SetMaxLength(1, 32768);
        ac.AddPresentation(1, 0, "");
        ac.AddTransfer(1, "1.2.840.10008.1.2");
        ac.AddPresentation(3, PDU_ACCEPT_RESULT_ABSTRACT_SYNTAX, "");
        EXPECT_EQ(c->SendAssociateAccept(&ac), 0);
    }
    int sockets = 0;
    uint16_t port = 0;
};

TEST(NetStartUp, EverythingWaitsForStartUp) {
    YDicomNet::ShutDown();
    YDicomNet n;
    YDicomNet other;
    char addr[16];
    uint16_t port;
    EXPECT_EQ(n.Connect(nullptr, 0, "127.0.0.1", 104), DICOM_ERROR_NET_NOT_INITIALISED);
    EXPECT_EQ(n.Listen(nullptr, 0, 1), DICOM_ERROR_NET_NOT_INITIALISED);
    EXPECT_EQ(n.Accept(&other), DICOM_ERROR_NET_NOT_INITIALISED);
    EXPECT_EQ(n.SendAbort(0, 0), DICOM_ERROR_NET_NOT_INITIALISED);
    EXPECT_EQ(n.GetHostInfo(addr, &port), DICOM_ERROR_NET_NOT_INITIALISED);
    EXPECT_EQ(YDicomNet::StartUp(), 0);
    EXPECT_EQ(YDicomNet::StartUp(), 0);
    // started: the same calls now meet the missing connection
    EXPECT_EQ(n.SendAbort(0, 0), DICOM_ERROR_NET_NOT_CONNECTED);
    EXPECT_EQ(n.GetPeerInfo(addr, &port), DICOM_ERROR_NET_NOT_CONNECTED);
    EXPECT_EQ(n.Accept(nullptr), DICOM_ERROR_PARAMETER);
    EXPECT_EQ(n.Accept(&other), DICOM_ERROR_NET_NOT_CONNECTED);
    EXPECT_EQ(n.GetAssociate(), nullptr);
    EXPECT_EQ(n.GetQueueSend(), 0u);
    EXPECT_EQ(YDicomNet::GetError(WSAECONNREFUSED), DICOM_ERROR_NET_CONNECTION_REFUSED);
    EXPECT_EQ(YDicomNet::GetError(WSAVERNOTSUPPORTED), DICOM_ERROR_NET_VERSION_NOT_SUPPORTED);
    EXPECT_EQ(YDicomNet::GetError(12345), DICOM_ERROR_NET_FAILURE);
}

// Request, accept, release and close between our two sides: the accept
// association gets the request's abstract syntaxes and titles, the queue
// count rises and falls, the server hears which connection closed.
TEST_F(NetConnection, AssociateAndRelease) {
    Rec server;
    Serve(server);
    EXPECT_EQ(server.Listen("127.0.0.1", 0, 5), DICOM_ERROR_NET_IS_CONNECTED);
    EXPECT_EQ(server.IsConnected(), 1);
    server.onAcceptedClient = [](Rec *c) { c->onRequest = Answer; c->onReleaseRequest = [](Rec *r) { r->SendReleaseResponse(); }; };

    Rec client;
    uint32_t queued = 0;
    client.onAccept = nullptr;
    ASSERT_EQ(client.Connect("127.0.0.1", 0, "127.0.0.1", port), 0);
    EXPECT_EQ(client.Connect("127.0.0.1", 0, "127.0.0.1", port), DICOM_ERROR_NET_IS_CONNECTED);
    ASSERT_TRUE(PumpUntil([&] { return client.Has("connect 0") && server.accepted.size() == 1; }));
    EXPECT_EQ(client.IsConnected(), 1);
    EXPECT_EQ(server.GetClientCount(), 1u);
    Rec *acc = server.accepted[0].get();
    EXPECT_EQ(server.GetClient(0), acc);
    EXPECT_EQ(server.GetClient(1), nullptr);
    EXPECT_EQ(acc->GetServer(), &server);
    EXPECT_EQ(client.GetServer(), nullptr);
    // an object that already has its window cannot take a connection
    EXPECT_EQ(server.Accept(&client), DICOM_ERROR_NET_NOT_CONNECTED);

    char host[16], peer[16];
    uint16_t hp = 0, pp = 0;
    ASSERT_EQ(client.GetHostInfo(host, &hp), 0);
    ASSERT_EQ(acc->GetPeerInfo(peer, &pp), 0);
    EXPECT_STREQ(host, "127.0.0.1");
    EXPECT_STREQ(peer, "127.0.0.1");
    EXPECT_EQ(hp, pp);

    YDicomAssociate rq(0);
    Propose(rq);
    ASSERT_EQ(client.SendAssociateRequest(&rq), 0);
    EXPECT_EQ(rq.IsRequest(), 1);
    uint32_t n = 0;
    rq.GetBinary(nullptr, &n);
    queued = client.GetQueueSend();
    EXPECT_EQ(queued, n);
    ASSERT_TRUE(PumpUntil([&] { return client.Has("accepted"); }));
    EXPECT_EQ(client.GetQueueSend(), 0u);
    EXPECT_EQ(client.IsAssociated(), 1);
    EXPECT_EQ(acc->IsAssociated(), 1);
    YDicomAssociate *got = client.GetAssociate();
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got->GetAbstract(1), "1.2.840.10008.1.1");
    EXPECT_STREQ(got->GetAbstract(3), "1.2.840.10008.5.1.4.1.1.7");
    EXPECT_EQ(got->GetResult(3), PDU_ACCEPT_RESULT_ABSTRACT_SYNTAX);
    EXPECT_STREQ(got->GetCalled(), "ANY-SCP");
    EXPECT_STREQ(got->GetCalling(), "YORVEX");
    EXPECT_EQ(got->GetMaxLength(), 32768u);
    // the acceptor's request association is what we proposed
    EXPECT_STREQ(acc->m_RequestAssociate.GetImplementClass(), "1.2.826.0.1.3680043.9.7777.1");
    EXPECT_EQ(acc->m_RequestAssociate.GetPresentationCount(), 2u);

    ASSERT_EQ(client.SendReleaseRequest(), 0);
    EXPECT_EQ(client.GetAssociate(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return client.Has("release response"); }));
    EXPECT_EQ(acc->IsAssociated(), 0);
    client.Close();
    EXPECT_EQ(client.IsActivated(), 0);
    ASSERT_TRUE(PumpUntil([&] { return server.closes == 1; }));
    EXPECT_EQ(server.lastClosed, acc);
    EXPECT_EQ(acc->IsActivated(), 0);
    EXPECT_EQ(server.GetClientCount(), 0u);
    EXPECT_EQ(server.IsConnected(), 1); // still listening
    // the client object may connect again
    ASSERT_EQ(client.Connect(nullptr, 0, "127.0.0.1", port), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.CountOf("connect 0") == 2 && server.accepted.size() == 2; }));
    server.Close();
    EXPECT_EQ(server.accepted[1]->IsActivated(), 0); // gone with the server's window
    ASSERT_TRUE(PumpUntil([&] { return client.closes == 1; }));
    EXPECT_EQ(client.IsActivated(), 0);
}

TEST_F(NetConnection, RejectAbortAndRefusedConnect) {
    Rec server;
    Serve(server);
    server.onAcceptedClient = [](Rec *c) {
        c->onRequest = [](Rec *r) { r->SendAssociateReject(PDU_REJECT_RESULT_PERMANENT, PDU_REJECT_SOURCE_USER, PDU_REJECT_REASON_CALLED); };
    };
    Rec client;
    ASSERT_EQ(client.Connect(nullptr, 0, "127.0.0.1", port), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.Has("connect 0"); }));
    YDicomAssociate rq(1);
    Propose(rq);
    client.SendAssociateRequest(&rq);
    ASSERT_TRUE(PumpUntil([&] { return client.Has("rejected"); }));
    EXPECT_EQ(client.rejectResult, 1);
    EXPECT_EQ(client.rejectSource, 1);
    EXPECT_EQ(client.rejectReason, 7);
    ASSERT_EQ(client.SendAbort(PDU_ABORT_SOURCE_USER, PDU_ABORT_REASON_UNEXPECTED), 0);
    ASSERT_TRUE(PumpUntil([&] { return !server.accepted.empty() && server.accepted[0]->Has("abort"); }));
    EXPECT_EQ(server.accepted[0]->abortSource, 0);
    EXPECT_EQ(server.accepted[0]->abortReason, 2);
    client.Close();
    server.Close();

    // a port nobody listens on: the connect event reports it, the window goes
    Rec lone;
    ASSERT_EQ(lone.Connect(nullptr, 0, "127.0.0.1", FreePort()), 0);
    ASSERT_TRUE(PumpUntil([&] { return !lone.log.empty(); }));
    EXPECT_EQ(lone.log[0], "connect " + std::to_string(DICOM_ERROR_NET_CONNECTION_REFUSED));
    EXPECT_EQ(lone.IsActivated(), 0);
    EXPECT_EQ(lone.closes, 0);
    // and a name that does not resolve fails at once
    EXPECT_EQ(lone.Connect(nullptr, 0, "no-such-host.invalid", 104), DICOM_ERROR_NET_HOST_NOT_FOUND);
    EXPECT_EQ(lone.IsActivated(), 0);
}

// PDUs that arrive a byte at a time, leave in pieces, or share one read are
// each dispatched once and whole.
TEST_F(NetConnection, CutAndGluedPdus) {
    Rec server;
    Serve(server);
    server.onAcceptedClient = [](Rec *c) { c->onRequest = Answer; };
    Rec client;
    YxTestSetSocketChunks(3, 1);
    ASSERT_EQ(client.Connect(nullptr, 0, "127.0.0.1", port), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.Has("connect 0"); }));
    YDicomAssociate rq(1);
    Propose(rq);
    client.SendAssociateRequest(&rq);
    ASSERT_TRUE(PumpUntil([&] { return client.Has("accepted"); }, 10000));
    Rec *acc = server.accepted[0].get();
    EXPECT_EQ(acc->CountOf("request"), 1);
    EXPECT_EQ(acc->CountOf("receive 0 1"), 1);
    EXPECT_EQ(client.CountOf("receive 0 2"), 1);
    EXPECT_GT(client.sends, 0);
    YxTestSetSocketChunks(0, 0);
    client.Close();
    ASSERT_TRUE(PumpUntil([&] { return server.closes == 1; }));

    // two PDUs in one write: two dispatches, in order
    RawPeer raw(port);
    ASSERT_TRUE(PumpUntil([&] { return server.accepted.size() == 2; }));
    Rec *second = server.accepted[1].get();
    std::vector<uint8_t> two = Fixed(PDU_RELEASE_REQUEST, 0, 0, 0);
    std::vector<uint8_t> ab = Fixed(PDU_ABORT, 0, 2, 6);
    two.insert(two.end(), ab.begin(), ab.end());
    ASSERT_TRUE(raw.Write(two));
    ASSERT_TRUE(PumpUntil([&] { return second->Has("abort"); }));
    EXPECT_EQ(second->log, (std::vector<std::string>{"receive 0 5", "release request", "receive 0 7", "abort"}));
    ASSERT_EQ(second->pdus.size(), 2u);
    EXPECT_EQ(second->pdus[1], ab);
}

// Lengths the receiving side never agreed to: OnReceive hears
// DICOM_ERROR_PDU_LENGTH, the peer gets an A-ABORT and the connection
// closes, before anything is sized by the peer's word.
TEST_F(NetConnection, LyingLengthsAreAborted) {
    struct Case {
        const char *what;
        std::vector<uint8_t> head;
    };
    const Case cases[] = {
        {"data PDU of 4 GiB", {4, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"data PDU one past the announced maximum", {4, 0, 0, 0, 0x40, 0x01}},
        {"release request of 5", {5, 0, 0, 0, 0, 5}},
        {"abort of 2", {7, 0, 0, 0, 0, 2}},
        {"reject of 0", {3, 0, 0, 0, 0, 0}},
        {"association request of 2 MiB", {1, 0, 0, 0x20, 0, 0}},
    };
    Rec server;
    Serve(server);
    for (const Case &c : cases) {
        RawPeer raw(port);
        ASSERT_TRUE(PumpUntil([&] { return !server.accepted.empty() && server.accepted.back()->IsActivated(); })) << c.what;
        Rec *acc = server.accepted.back().get();
        ASSERT_TRUE(raw.Write(c.head));
        std::vector<uint8_t> abort = raw.Read(10);
        EXPECT_EQ(abort, Fixed(PDU_ABORT, 0, 2, 6)) << c.what;
        EXPECT_TRUE(raw.SeesEnd()) << c.what;
        EXPECT_EQ(acc->receiveErrors, std::vector<uint16_t>{DICOM_ERROR_PDU_LENGTH}) << c.what;
        EXPECT_EQ(acc->IsActivated(), 0) << c.what;
        server.accepted.clear();
    }
    {
        // a type that names no PDU: unrecognised, whatever its length
        RawPeer raw(port);
        ASSERT_TRUE(PumpUntil([&] { return !server.accepted.empty() && server.accepted.back()->IsActivated(); }));
        Rec *acc = server.accepted.back().get();
        ASSERT_TRUE(raw.Write({9, 0, 0xFF, 0xFF, 0xFF, 0xFA}));
        EXPECT_EQ(raw.Read(10), Fixed(PDU_ABORT, 0, 2, PDU_ABORT_REASON_UNRECOGNIZED));
        EXPECT_TRUE(raw.SeesEnd());
        EXPECT_EQ(acc->receiveErrors, std::vector<uint16_t>{DICOM_ERROR_PDU_TYPE});
        server.accepted.clear();
    }
    // a data PDU of exactly the announced maximum (the reset accept's 16384) is taken
    RawPeer raw(port);
    ASSERT_TRUE(PumpUntil([&] { return !server.accepted.empty(); }));
    std::vector<uint8_t> pdu{4, 0, 0, 0, 0x40, 0x00};
    pdu.resize(6 + 16384);
    pdu[8] = 0x3F; // one data value of 16378 bytes, not the last
    pdu[9] = 0xFC;
    pdu[10] = 1;
    pdu[11] = 0;
    ASSERT_TRUE(raw.Write(pdu));
    Rec *acc = server.accepted.back().get();
    ASSERT_TRUE(PumpUntil([&] { return !acc->pdus.empty(); }));
    EXPECT_EQ(acc->pdus[0].size(), pdu.size());
    EXPECT_TRUE(acc->receiveErrors.empty());
}

// A send that fails with an error other than would-block reports it and
// leaves the bytes queued; a read failure reaches OnReceive.
TEST_F(NetConnection, SocketFailuresReachTheHandlers) {
    Rec server;
    Serve(server);
    Rec client;
    ASSERT_EQ(client.Connect(nullptr, 0, "127.0.0.1", port), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.Has("connect 0") && server.accepted.size() == 1; }));
    PumpFor(20);
    YxTestFailNextSocketCall(WSAENOBUFS);
    ASSERT_EQ(client.SendReleaseRequest(), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.Has("send 48 0"); }));
    EXPECT_EQ(client.GetQueueSend(), 10u);
    // the next write event sends it after all
    PostMessageA(client.m_hWnd, DICOM_NET_MESSAGE, static_cast<WPARAM>(GetWindowLongPtrA(client.m_hWnd, 0)), FD_WRITE);
    ASSERT_TRUE(PumpUntil([&] { return client.GetQueueSend() == 0; }));
    Rec *acc = server.accepted[0].get();
    ASSERT_TRUE(PumpUntil([&] { return acc->Has("release request"); }));
    client.SendAbort(0, 0);
    PumpUntil([&] { return client.GetQueueSend() == 0; });
    YxTestFailNextSocketCall(WSAENETDOWN);
    PumpUntil([&] { return !acc->receiveErrors.empty(); });
    EXPECT_EQ(acc->receiveErrors, std::vector<uint16_t>{DICOM_ERROR_NET_DOWN});
}

} // namespace
