// What the acceptor does with association requests it cannot take: each
// malformed kind is answered with the A-ASSOCIATE-RJ or A-ABORT the upper
// layer prescribes, the connection closes, and the application hears the
// close like any other.
#include <gtest/gtest.h>

#include "dicom_test_util.h"
#include "net_test_util.h"

#include <dirent.h>

// own namespace: the tests of a program are compiled as one unit
namespace net_refusal_test {

using namespace nettest;

namespace {

void Put16(std::vector<uint8_t> &v, uint32_t n) {
    v.push_back(uint8_t(n >> 8));
    v.push_back(uint8_t(n));
}

void Item(std::vector<uint8_t> &v, uint8_t type, const std::vector<uint8_t> &body, int lie = 0) {
    v.push_back(type);
    v.push_back(0);
    Put16(v, static_cast<uint32_t>(body.size() + lie));
    v.insert(v.end(), body.begin(), body.end());
}

std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// An A-ASSOCIATE-RQ built piece by piece, so each piece can be broken.
struct Request {
    uint16_t version = 1;
    std::string called = "ANY-SCP", calling = "RAWPEER";
    std::vector<std::string> applications = {"1.2.840.10008.3.1.1.1"};
    struct Ctx {
        uint8_t id;
        std::vector<std::string> abstracts, transfers;
    };
    std::vector<Ctx> contexts = {{1, {"1.2.840.10008.1.1"}, {"1.2.840.10008.1.2"}}};
    std::vector<uint8_t> maxLength = {0, 0, 0x40, 0};
    std::vector<std::vector<uint8_t>> extraItems; // raw items after the user information
    int applicationLie = 0;

    std::vector<uint8_t> Pdu() const {
        std::vector<uint8_t> b;
        Put16(b, version);
        Put16(b, 0);
        auto title = [&](std::string t) {
            t.resize(16, ' ');
            b.insert(b.end(), t.begin(), t.end());
        };
        title(called);
        title(calling);
        b.resize(b.size() + 32, 0);
        for (const std::string &a : applications) Item(b, 0x10, Bytes(a), applicationLie);
        for (const Ctx &c : contexts) {
            std::vector<uint8_t> body = {c.id, 0, 0, 0};
            for (const auto &a : c.abstracts) Item(body, 0x30, Bytes(a));
            for (const auto &t : c.transfers) Item(body, 0x40, Bytes(t));
            Item(b, 0x20, body);
        }
        std::vector<uint8_t> user;
        Item(user, 0x51, maxLength);
        Item(b, 0x50, user);
        for (const auto &x : extraItems) b.insert(b.end(), x.begin(), x.end());
        std::vector<uint8_t> pdu = {PDU_ASSOCIATE_REQUEST, 0};
        const uint32_t n = static_cast<uint32_t>(b.size());
        pdu.insert(pdu.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        pdu.insert(pdu.end(), b.begin(), b.end());
        return pdu;
    }
};

// An acceptor whose server frees each connection when it hears it closed,
// as an application does; the accepted ones accept every context.
struct Frees : Rec {
    std::vector<uint16_t> closeStatuses;
    int requests = 0;
    void OnClose(uint16_t st, YDicomNet *who) override {
        Rec::OnClose(st, who);
        closeStatuses.push_back(st);
        for (auto it = accepted.begin(); it != accepted.end(); ++it)
            if (it->get() == who) {
                accepted.erase(it);
                break;
            }
    }
};

void AcceptAll(Rec *c) {
    YDicomAssociate ac(0);
    YDicomAssociate &rq = c->m_RequestAssociate;
    for (uint32_t i = 0; i < rq.GetPresentationCount(); ++i) {
        const uint8_t id = rq.GetPresentation(i);
        ac.AddPresentation(id, 0, "");
        ac.AddTransfer(id, rq.GetTransfer(id, 0));
    }
    c->SendAssociateAccept(&ac);
}

struct Case {
    const char *what;
    std::function<void(Request &)> breakIt;
    std::vector<uint8_t> answer; // the whole PDU the peer must get
    uint16_t status;             // what OnReceive and OnClose hear
};

std::vector<uint8_t> Abort(uint8_t reason) { return Fixed(PDU_ABORT, 0, PDU_ABORT_SOURCE_PROVIDER, reason); }
std::vector<uint8_t> Reject(uint8_t source, uint8_t reason) {
    return Fixed(PDU_ASSOCIATE_REJECT, PDU_REJECT_RESULT_PERMANENT, source, reason);
}

const Case kCases[] = {
    {"an item longer than the PDU", [](Request &r) { r.applicationLie = 300; }, Abort(6), DICOM_ERROR_PDU_LENGTH},
    {"an unknown item type", [](Request &r) { r.extraItems.push_back({0x33, 0, 0, 2, 1, 2}); }, Abort(4),
     DICOM_ERROR_PDU_TYPE},
    {"two contexts with one identifier",
     [](Request &r) { r.contexts.push_back({1, {"1.2.840.10008.5.1.4.1.1.7"}, {"1.2.840.10008.1.2"}}); }, Abort(6),
     DICOM_ERROR_PARAMETER},
    {"no application context", [](Request &r) { r.applications.clear(); }, Abort(6), DICOM_ERROR_FORMAT},
    {"two application contexts", [](Request &r) { r.applications.push_back("1.2.840.10008.3.1.1.1"); }, Abort(6),
     DICOM_ERROR_FORMAT},
    {"no presentation context", [](Request &r) { r.contexts.clear(); }, Abort(6), DICOM_ERROR_FORMAT},
    {"a context without abstract syntax", [](Request &r) { r.contexts[0].abstracts.clear(); }, Abort(6),
     DICOM_ERROR_FORMAT},
    {"a context with two abstract syntaxes", [](Request &r) { r.contexts[0].abstracts.push_back("1.2.3"); }, Abort(6),
     DICOM_ERROR_FORMAT},
    {"a context without transfer syntax", [](Request &r) { r.contexts[0].transfers.clear(); }, Abort(6),
     DICOM_ERROR_FORMAT},
    {"an even context identifier", [](Request &r) { r.contexts[0].id = 2; }, Abort(6), DICOM_ERROR_FORMAT},
    {"an abstract syntax of 65 characters", [](Request &r) { r.contexts[0].abstracts[0] = "1." + std::string(63, '2'); },
     Abort(6), DICOM_ERROR_FORMAT},
    {"a transfer syntax that is no UID", [](Request &r) { r.contexts[0].transfers[0] = "1.2..3"; }, Abort(6),
     DICOM_ERROR_FORMAT},
    {"an accept's context item", [](Request &r) { r.extraItems.push_back({0x21, 0, 0, 4, 3, 0, 0, 0}); }, Abort(6),
     DICOM_ERROR_FORMAT},
    {"a maximum length of two bytes", [](Request &r) { r.maxLength = {0x40, 0}; }, Abort(6), DICOM_ERROR_PDU_LENGTH},
    {"protocol version 2 only", [](Request &r) { r.version = 2; }, Reject(PDU_REJECT_SOURCE_PROVIDER1, 2),
     DICOM_ERROR_FORMAT},
    {"another application context", [](Request &r) { r.applications[0] = "1.2.3.4"; },
     Reject(PDU_REJECT_SOURCE_USER, PDU_REJECT_REASON_APPLICATION), DICOM_ERROR_FORMAT},
};

class NetRefusal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(YDicomNet::StartUp(), 0);
        sockets = YxTestSocketCount();
        ASSERT_EQ(server.Listen("127.0.0.1", 0, 8), 0);
        port = PortOf(server);
        server.onAcceptedClient = [this](Rec *c) {
            c->onRequest = [this](Rec *r) {
                ++server.requests;
                AcceptAll(r);
            };
        };
    }
    void TearDown() override {
        server.Close();
        PumpFor(10);
        EXPECT_EQ(YxTestSocketCount(), sockets);
    }
    // Sends the bytes on a fresh connection; the answer and whether it closed.
    std::vector<uint8_t> Exchange(const std::vector<uint8_t> &pdu, bool *pClosed, size_t answer = 10) {
        RawPeer raw(port);
        EXPECT_TRUE(PumpUntil([&] { return !server.accepted.empty(); }));
        EXPECT_TRUE(raw.Write(pdu));
        std::vector<uint8_t> got = raw.Read(answer);
        *pClosed = raw.SeesEnd();
        return got;
    }
    Frees server;
    uint16_t port = 0;
    int sockets = 0;
};

TEST_F(NetRefusal, MalformedRequestsAreAnsweredAndClosed) {
    {
        // the request unbroken is accepted (the answer is an A-ASSOCIATE-AC)
        Request ok;
        RawPeer raw(port);
        ASSERT_TRUE(raw.Write(ok.Pdu()));
        std::vector<uint8_t> head = raw.Read(6);
        ASSERT_EQ(head.size(), 6u);
        EXPECT_EQ(head[0], PDU_ASSOCIATE_ACCEPT);
        EXPECT_EQ(server.requests, 1);
    }
    ASSERT_TRUE(PumpUntil([&] { return server.accepted.empty(); }));
    for (const Case &c : kCases) {
        Request r;
        c.breakIt(r);
        const int closes = server.closes;
        bool closed = false;
        EXPECT_EQ(Exchange(r.Pdu(), &closed), c.answer) << c.what;
        EXPECT_TRUE(closed) << c.what;
        // the application heard the end, with the reason, and freed the connection
        ASSERT_TRUE(PumpUntil([&] { return server.closes == closes + 1; })) << c.what;
        EXPECT_EQ(server.closeStatuses.back(), c.status) << c.what;
        EXPECT_TRUE(server.accepted.empty()) << c.what;
    }
    EXPECT_EQ(server.requests, 1); // none of them reached the application as a request
}

// PDUs out of place or out of bounds end the connection the same way.
TEST_F(NetRefusal, UnexpectedAndUnknownPdus) {
    // a second request on an association
    {
        RawPeer raw(port);
        ASSERT_TRUE(raw.Write(Request().Pdu()));
        std::vector<uint8_t> head = raw.Read(6);
        ASSERT_EQ(head.size(), 6u);
        uint32_t rest = uint32_t(head[2]) << 24 | uint32_t(head[3]) << 16 | uint32_t(head[4]) << 8 | head[5];
        ASSERT_EQ(raw.Read(rest).size(), rest);
        ASSERT_TRUE(raw.Write(Request().Pdu()));
        EXPECT_EQ(raw.Read(10), Abort(PDU_ABORT_REASON_UNEXPECTED));
        EXPECT_TRUE(raw.SeesEnd());
        ASSERT_TRUE(PumpUntil([&] { return server.accepted.empty(); }));
        EXPECT_EQ(server.closeStatuses.back(), DICOM_ERROR_PDU_TYPE);
    }
    // garbage: an unknown PDU type is refused at its header
    bool closed = false;
    EXPECT_EQ(Exchange({0x42, 0, 0, 0, 0, 3, 'x', 'y', 'z'}, &closed), Abort(PDU_ABORT_REASON_UNRECOGNIZED));
    EXPECT_TRUE(closed);
    ASSERT_TRUE(PumpUntil([&] { return server.accepted.empty(); }));
    EXPECT_EQ(server.closeStatuses.back(), DICOM_ERROR_PDU_TYPE);
    // a P-DATA whose value runs past its PDU
    EXPECT_EQ(Exchange({4, 0, 0, 0, 0, 8, 0, 0, 0, 9, 1, 3, 0, 0}, &closed), Abort(PDU_ABORT_REASON_INVALID_PARAM));
    EXPECT_TRUE(closed);
    ASSERT_TRUE(PumpUntil([&] { return server.accepted.empty(); }));
    EXPECT_EQ(server.closeStatuses.back(), DICOM_ERROR_PDU_LENGTH);
}

// The files of a connection go with it, however it ends: a C-STORE cut by
// the engine's own abort in the middle of its data set leaves no
// descriptor and no temporary file once the application freed it.
TEST_F(NetRefusal, AnAbortMidStoreLeavesNothing) {
    dictest::TempDir dir;
    auto count = [](const std::string &path) {
        int n = 0;
        if (DIR *d = opendir(path.c_str())) {
            while (dirent *e = readdir(d)) n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    };
    const int fds = count("/proc/self/fd");
    server.onAcceptedClient = [&](Rec *) {};
    for (int round = 0; round < 20; ++round) {
        auto c = std::make_unique<Rec>(dir.path.c_str());
        // an accepted connection with the folder, like an application's
        server.acceptCalls = false;
        RawPeer raw(port);
        ASSERT_TRUE(PumpUntil([&] { return server.Has("accept 0"); }));
        server.log.clear();
        ASSERT_EQ(server.Accept(c.get()), 0);
        Rec *acc = c.get();
        acc->onRequest = AcceptAll;
        server.accepted.push_back(std::move(c));
        Request r;
        r.contexts[0] = {1, {"1.2.840.10008.5.1.4.1.1.7"}, {"1.2.840.10008.1.2.1"}};
        ASSERT_TRUE(raw.Write(r.Pdu()));
        std::vector<uint8_t> head = raw.Read(6);
        ASSERT_EQ(head.size(), 6u);
        ASSERT_EQ(head[0], PDU_ASSOCIATE_ACCEPT);
        ASSERT_EQ(raw.Read(head[5]).size(), head[5]);
        // a C-STORE command, then the first part of its data set, then a PDU over the maximum
        YDicomDS cs;
        cs.InitCS(COMMAND_C_STORE, 1);
        uint16_t v = 0;
        cs.FindSetValue(nullptr, 0x00000800, &v, 1, VALUE_KIND_SHORT);
        YDicomFile mem;
        ASSERT_TRUE(mem.Open(nullptr, DICOM_FILE_MEMORY | DICOM_FILE_READ | DICOM_FILE_WRITE | DICOM_FILE_OWNER));
        ASSERT_EQ(cs.SaveDS(&mem, DS_LITTLE_ENDIAN | DS_IMPLICIT_VR | DS_METAHEADER_ABSENT | DS_GROUP_LENGTHS, true), 0);
        std::vector<uint8_t> body(mem.Tell());
        mem.Seek(0, 0);
        mem.Read(body.data(), static_cast<uint32_t>(body.size()));
        auto pdv = [](uint8_t control, const std::vector<uint8_t> &b) {
            const uint32_t item = static_cast<uint32_t>(b.size() + 2), pdu = item + 4;
            std::vector<uint8_t> p = {4, 0, uint8_t(pdu >> 24), uint8_t(pdu >> 16), uint8_t(pdu >> 8), uint8_t(pdu),
                                      uint8_t(item >> 24), uint8_t(item >> 16), uint8_t(item >> 8), uint8_t(item), 1,
                                      control};
            p.insert(p.end(), b.begin(), b.end());
            return p;
        };
        ASSERT_TRUE(raw.Write(pdv(3, body)));
        ASSERT_TRUE(raw.Write(pdv(0, std::vector<uint8_t>(4000, 0x11))));
        ASSERT_TRUE(PumpUntil([&] { return acc->pdus.size() == 3; }));
        ASSERT_TRUE(raw.Write({4, 0, 0, 1, 0, 0}));
        EXPECT_EQ(raw.Read(10), Abort(PDU_ABORT_REASON_INVALID_PARAM));
        ASSERT_TRUE(PumpUntil([&] { return server.accepted.empty(); })) << round;
    }
    EXPECT_EQ(count("/proc/self/fd"), fds);
    EXPECT_EQ(count(dir.path), 0);
}

} // namespace

} // namespace net_refusal_test
