// Message services between our requester and acceptor on loopback: command
// sets on the wire, fragmentation by the peer's maximum, reassembly and
// dispatch, and the failures that stop a message.
#include <gtest/gtest.h>

#include "dicom_test_util.h"
#include "net_test_util.h"

using namespace nettest;

namespace {

const char kCT[] = "1.2.840.10008.5.1.4.1.1.2";
const char kEcho[] = "1.2.840.10008.1.1";

// A connection that also records messages.
struct Msg : Rec {
    std::vector<std::string> events;
    std::vector<std::vector<uint8_t>> dataPdus; // P-DATA-TF PDUs, whole
    uint32_t storedBytes = 0;
    std::string storedClass, storedTs;
    void OnReceive(uint16_t st, uint8_t type, const uint8_t *p, uint32_t n) override {
        Rec::OnReceive(st, type, p, n);
        if (!st && type == PDU_DATA_TRANSFER) dataPdus.emplace_back(p, p + n);
    }
    void OnReceiveData(uint8_t id, YDicomDS *cs, YDicomDS *ds) override {
        events.push_back("data " + std::to_string(id) + (ds ? " with set" : ""));
        if (ds) {
            char b[65] = {};
            ds->FindGetValue(nullptr, 0x00020002, b, 0, 64, VALUE_KIND_CHAR);
            storedClass = b;
            memset(b, 0, sizeof b);
            ds->FindGetValue(nullptr, 0x00020010, b, 0, 64, VALUE_KIND_CHAR);
            storedTs = b;
        }
    }
    void OnReceiveCEchoRequest(uint8_t id, uint16_t m, const char *cls) override {
        events.push_back("echo " + std::to_string(id) + " " + std::to_string(m) + " " + cls);
        SendCEchoResponse(id, m, cls, 0);
    }
    void OnReceiveCEchoResponse(uint8_t, uint16_t m, const char *cls, uint16_t st) override {
        events.push_back("echo response " + std::to_string(m) + " " + cls + " " + std::to_string(st));
    }
    void OnReceiveCStoreRequest(uint8_t id, uint16_t m, const char *cls, const char *inst, uint16_t prio,
                                const char *moveTitle, uint16_t moveMessage, YDicomDS *ds) override {
        events.push_back("store " + std::string(cls) + " " + inst + " " + std::to_string(prio) + " " + moveTitle + " " +
                         std::to_string(moveMessage) + (ds ? " set" : " none"));
        SendCStoreResponse(id, m, cls, inst, 0);
    }
    void OnReceiveCStoreResponse(uint8_t, uint16_t m, const char *, const char *inst, uint16_t st) override {
        events.push_back("store response " + std::to_string(m) + " " + inst + " " + std::to_string(st));
    }
    void OnReceiveCFindRequest(uint8_t, uint16_t m, const char *cls, uint16_t, YDicomDS *ds) override {
        events.push_back("find " + std::to_string(m) + " " + cls + (ds ? " set" : " none"));
    }
    void OnReceiveNGetRequest(uint8_t, uint16_t m, const char *cls, const char *inst, const uint32_t *list,
                              uint32_t n) override {
        std::string s = "nget " + std::to_string(m) + " " + cls + " " + inst;
        for (uint32_t i = 0; i < n; ++i) s += " " + std::to_string(list[i]);
        events.push_back(s);
    }
    void OnReceiveUnknown(uint8_t id, YDicomDS *, YDicomDS *ds) override {
        events.push_back("unknown " + std::to_string(id) + (ds ? " set" : " none"));
    }
};

// The command elements of a command PDU's value (implicit VR little endian).
std::vector<uint32_t> CommandTags(const std::vector<uint8_t> &pdu) {
    std::vector<uint32_t> tags;
    size_t at = 12;
    while (at + 8 <= pdu.size()) {
        uint32_t tag = uint32_t(pdu[at] | pdu[at + 1] << 8) << 16 | uint32_t(pdu[at + 2] | pdu[at + 3] << 8);
        uint32_t len = pdu[at + 4] | pdu[at + 5] << 8 | pdu[at + 6] << 16 | uint32_t(pdu[at + 7]) << 24;
        tags.push_back(tag);
        at += 8 + len;
    }
    return tags;
}

class NetMessage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(YDicomNet::StartUp(), 0);
        ASSERT_EQ(server.Listen("127.0.0.1", 0, 4), 0);
        server.acceptCalls = false;
    }
    // Associates client and acceptor: the client announces clientMax, the
    // acceptor acceptorMax; context 5 is refused.
    void Associate(uint32_t clientMax, uint32_t acceptorMax) {
        ASSERT_EQ(client.Connect(nullptr, 0, "127.0.0.1", PortOf(server)), 0);
        ASSERT_TRUE(PumpUntil([&] { return server.Has("accept 0"); }));
        ASSERT_EQ(server.Accept(&acc), 0);
        ASSERT_TRUE(PumpUntil([&] { return client.Has("connect 0"); }));
        acc.onRequest = [acceptorMax](Rec *r) {
            YDicomAssociate ac(0);
            ac.SetMaxLength(acceptorMax ? 1 : 0, acceptorMax ? acceptorMax : 16384);
            ac.AddPresentation(1, 0, "");
            ac.AddTransfer(1, "1.2.840.10008.1.2");
            ac.AddPresentation(3, 0, "");
            ac.AddTransfer(3, "1.2.840.10008.1.2.1");
            ac.AddPresentation(5, PDU_ACCEPT_RESULT_ABSTRACT_SYNTAX, "");
            r->SendAssociateAccept(&ac);
        };
        YDicomAssociate rq(1);
        rq.SetMaxLength(clientMax ? 1 : 0, clientMax ? clientMax : 16384);
        rq.AddPresentation(1, 0, kEcho);
        rq.AddTransfer(1, "1.2.840.10008.1.2");
        rq.AddPresentation(3, 0, kCT);
        rq.AddTransfer(3, "1.2.840.10008.1.2.1");
        rq.AddPresentation(5, 0, "1.2.3.4");
        rq.AddTransfer(5, "1.2.840.10008.1.2");
        ASSERT_EQ(client.SendAssociateRequest(&rq), 0);
        ASSERT_TRUE(PumpUntil([&] { return client.Has("accepted"); }));
    }
    // A data set whose explicit little-endian encoding is exactly n bytes.
    static void MakeSet(YDicomDS &ds, uint32_t n) {
        ds.InitDS(DICOM_CLASS_UNKNOWN, DS_METAHEADER_ABSENT | DS_LITTLE_ENDIAN | DS_EXPLICIT_VR);
        // (0009,0000) group length 12 + (0009,1010) OB 12 + value
        std::vector<uint8_t> v(n - 24, 0x5A);
        DICOMELEMENT *e = ds.InsertElement(nullptr, 0, 0x00091010, VR_OB, 0, ELEMENT_INDEX_MAX);
        ds.SetBinaryValue(e, v.data(), static_cast<uint32_t>(v.size()));
    }
    Rec server;
    Msg client, acc;
};

// The C-ECHO request holds exactly its five elements, and the answer comes
// back through the response handler.
TEST_F(NetMessage, EchoOnTheWire) {
    Associate(16384, 16384);
    ASSERT_EQ(client.SendCEchoRequest(1, 7, kEcho), 0);
    ASSERT_TRUE(PumpUntil([&] { return !client.events.empty(); }));
    EXPECT_EQ(acc.events, (std::vector<std::string>{"data 1", "echo 1 7 1.2.840.10008.1.1"}));
    EXPECT_EQ(client.events, (std::vector<std::string>{"data 1", "echo response 7 1.2.840.10008.1.1 0"}));
    ASSERT_EQ(acc.dataPdus.size(), 1u);
    EXPECT_EQ(acc.dataPdus[0][10], 1);
    EXPECT_EQ(acc.dataPdus[0][11], 3); // command, last
    EXPECT_EQ(CommandTags(acc.dataPdus[0]),
              (std::vector<uint32_t>{0x00000000, 0x00000002, 0x00000100, 0x00000110, 0x00000800}));
    ASSERT_EQ(client.dataPdus.size(), 1u);
    EXPECT_EQ(CommandTags(client.dataPdus[0]),
              (std::vector<uint32_t>{0x00000000, 0x00000002, 0x00000100, 0x00000120, 0x00000800, 0x00000900}));
    // a context the accept refused, or one never proposed, is not used
    EXPECT_EQ(client.SendCEchoRequest(5, 8, kEcho), DICOM_ERROR_PARAMETER);
    EXPECT_EQ(client.SendCEchoRequest(9, 8, kEcho), DICOM_ERROR_PARAMETER);
}

// 40,000 bytes at the acceptor's maximum of 16384 go as 16378, 16378 and
// 7244, only the last marked; the acceptor cuts by the requester's maximum.
TEST_F(NetMessage, FragmentsFollowThePeersMaximum) {
    Associate(8192, 16384);
    YDicomDS ds;
    MakeSet(ds, 40000);
    ASSERT_EQ(client.SendCStoreRequest(3, 1, kCT, "1.2.3.4.5", COMMAND_PRIORITY_HIGH, "MOVER", 9, &ds), 0);
    ASSERT_TRUE(PumpUntil([&] { return !client.events.empty(); }));
    ASSERT_EQ(acc.dataPdus.size(), 4u);
    std::vector<uint32_t> sizes;
    std::vector<int> controls;
    for (size_t i = 1; i < acc.dataPdus.size(); ++i) {
        sizes.push_back(static_cast<uint32_t>(acc.dataPdus[i].size() - 12));
        controls.push_back(acc.dataPdus[i][11]);
    }
    EXPECT_EQ(sizes, (std::vector<uint32_t>{16378, 16378, 7244}));
    EXPECT_EQ(controls, (std::vector<int>{0, 0, 2}));
    EXPECT_EQ(acc.events, (std::vector<std::string>{"data 3 with set", "store 1.2.840.10008.5.1.4.1.1.2 1.2.3.4.5 1 MOVER 9 set"}));
    EXPECT_EQ(acc.storedClass, kCT);
    EXPECT_EQ(acc.storedTs, "1.2.840.10008.1.2.1");
    // the answer the other way: cut by the requester's 8192
    acc.dataPdus.clear();
    client.dataPdus.clear();
    ASSERT_EQ(acc.SendCStoreRequest(3, 2, kCT, "1.2.3.4.6", 0, nullptr, 0, &ds), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.events.size() >= 4; }));
    ASSERT_GE(client.dataPdus.size(), 2u);
    for (size_t i = 1; i + 1 < client.dataPdus.size(); ++i) EXPECT_EQ(client.dataPdus[i].size() - 12, 8186u);
    EXPECT_EQ(client.dataPdus.size(), 1u + (40000 + 8185) / 8186);
}

// No maximum means one PDU; a tiny one still moves a byte per PDU.
TEST_F(NetMessage, NoMaximumAndTinyMaximum) {
    Associate(8, 0);
    YDicomDS ds;
    MakeSet(ds, 40);
    ASSERT_EQ(client.SendCStoreRequest(3, 1, kCT, "1.2.3", 0, nullptr, 0, &ds), 0);
    ASSERT_TRUE(PumpUntil([&] { return !client.events.empty(); }));
    ASSERT_EQ(acc.dataPdus.size(), 2u);
    EXPECT_EQ(acc.dataPdus[1].size(), 52u);
    // the acceptor answers the requester's 8: two bytes a PDU
    size_t before = client.dataPdus.size();
    ASSERT_EQ(acc.SendCEchoResponse(1, 1, kEcho, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.events.size() >= 4; }, 10000));
    size_t pdus = client.dataPdus.size() - before;
    EXPECT_GT(pdus, 30u);
    EXPECT_EQ(client.dataPdus.back().size(), 14u);
}

// Identifier types, an application's own command, an unknown command field
// and the attribute list of an N-GET.
TEST_F(NetMessage, DataSetTypesAndDispatch) {
    Associate(16384, 16384);
    YDicomDS id;
    MakeSet(id, 100);
    ASSERT_EQ(client.SendCFindRequest(3, 4, kCT, 0, &id), 0);
    ASSERT_EQ(client.SendCFindRequest(3, 5, kCT, 0, nullptr), 0);
    uint32_t attrs[] = {0x00100010, 0x7FE00010};
    ASSERT_EQ(client.SendNGetRequest(1, 6, "1.2.9", "1.2.9.1", attrs, 2), 0);
    YDicomDS cs;
    cs.InitCS(0x0777, 1);
    ASSERT_EQ(client.SendData(1, &cs, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return acc.events.size() >= 8; }));
    EXPECT_EQ(acc.events, (std::vector<std::string>{"data 3 with set", "find 4 1.2.840.10008.5.1.4.1.1.2 set", "data 3",
                                                    "find 5 1.2.840.10008.5.1.4.1.1.2 none", "data 1",
                                                    "nget 6 1.2.9 1.2.9.1 1048592 2145386512", "data 1", "unknown 1 none"}));
    // the find with an identifier said 0x0102, the one without 0x0101
    auto typeOf = [](const std::vector<uint8_t> &pdu) {
        for (size_t at = 12; at + 8 <= pdu.size();) {
            uint32_t len = pdu[at + 4] | pdu[at + 5] << 8;
            if (pdu[at + 2] == 0x00 && pdu[at + 3] == 0x08) return pdu[at + 8] | pdu[at + 9] << 8;
            at += 8 + len;
        }
        return -1;
    };
    EXPECT_EQ(typeOf(acc.dataPdus[0]), 0x0102);
    EXPECT_EQ(typeOf(acc.dataPdus[2]), 0x0101);
}

// An oversized command, data for a context without a syntax and a command
// that does not parse: reported, never dispatched, and the association goes
// on (a value that claims more than its PDU holds is a broken PDU, which
// ends the association: see the refusal tests).
TEST_F(NetMessage, BrokenValuesAreReportedNotDispatched) {
    Associate(0, 16384);
    auto pdata = [](uint8_t id, uint8_t control, uint32_t itemLength, size_t bytes) {
        std::vector<uint8_t> p{4, 0, 0, 0, 0, 0, uint8_t(itemLength >> 24), uint8_t(itemLength >> 16),
                               uint8_t(itemLength >> 8), uint8_t(itemLength), id, control};
        p.resize(12 + bytes, 0);
        uint32_t n = static_cast<uint32_t>(p.size() - 6);
        p[2] = uint8_t(n >> 24), p[3] = uint8_t(n >> 16), p[4] = uint8_t(n >> 8), p[5] = uint8_t(n);
        return p;
    };
    struct Case {
        const char *what;
        std::vector<std::vector<uint8_t>> pdus;
        uint16_t status;
    };
    std::vector<Case> cases = {
        {"command over 64 KiB", {pdata(1, 1, 16002, 16000), pdata(1, 1, 16002, 16000), pdata(1, 1, 16002, 16000),
                                 pdata(1, 1, 16002, 16000), pdata(1, 3, 2002, 2000)}, DICOM_ERROR_PDU_LENGTH},
        {"data on a refused context", {pdata(5, 2, 12, 10)}, DICOM_ERROR_PDU_ID},
        {"command that does not parse", {pdata(1, 3, 8, 6)}, 0xFFFF},
    };
    for (const Case &c : cases) {
        acc.receiveErrors.clear();
        acc.events.clear();
        for (const auto &p : c.pdus) ASSERT_EQ(client.Send(p.data(), static_cast<uint32_t>(p.size())), 0);
        ASSERT_TRUE(PumpUntil([&] { return !acc.receiveErrors.empty(); })) << c.what;
        if (c.status != 0xFFFF) EXPECT_EQ(acc.receiveErrors[0], c.status) << c.what;
        EXPECT_TRUE(acc.events.empty()) << c.what;
    }
    // and the association still carries a good message afterwards
    ASSERT_EQ(client.SendCEchoRequest(1, 11, kEcho), 0);
    ASSERT_TRUE(PumpUntil([&] { return !client.events.empty(); }));
    EXPECT_EQ(acc.events.back(), "echo 1 11 1.2.840.10008.1.1");
}

} // namespace
