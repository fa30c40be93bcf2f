// Association contents and the A-ASSOCIATE PDUs they write and read.
#include <gtest/gtest.h>

#include "dicom_classes.h"
#include "net_classes.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Binary(const YDicomAssociate &a) {
    uint32_t n = 0;
    EXPECT_EQ(a.GetBinary(nullptr, &n), 0);
    std::vector<uint8_t> v(n);
    EXPECT_EQ(a.GetBinary(v.data(), &n), 0);
    EXPECT_EQ(n, v.size());
    return v;
}

// A PDU built by hand: header, fixed part, then the given items.
struct Pdu {
    std::vector<uint8_t> b;
    explicit Pdu(uint8_t type = 1) {
        b.assign(74, 0);
        b[0] = type;
        b[7] = 1;
        memcpy(&b[10], "CALLED          ", 16);
        memcpy(&b[26], "  CALLING       ", 16);
    }
    Pdu &Item(uint8_t type, const std::vector<uint8_t> &body) {
        b.push_back(type);
        b.push_back(0);
        b.push_back(uint8_t(body.size() >> 8));
        b.push_back(uint8_t(body.size()));
        b.insert(b.end(), body.begin(), body.end());
        return *this;
    }
    std::vector<uint8_t> Done() {
        uint32_t n = static_cast<uint32_t>(b.size() - 6);
        b[2] = uint8_t(n >> 24);
        b[3] = uint8_t(n >> 16);
        b[4] = uint8_t(n >> 8);
        b[5] = uint8_t(n);
        return b;
    }
};

std::vector<uint8_t> Sub(uint8_t type, const std::string &text) {
    std::vector<uint8_t> v{type, 0, uint8_t(text.size() >> 8), uint8_t(text.size())};
    v.insert(v.end(), text.begin(), text.end());
    return v;
}
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> v;
    for (const auto &p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

TEST(NetAssociate, ResetValuesAndSetters) {
    YDicomAssociate a(1);
    EXPECT_EQ(a.IsRequest(), 1);
    EXPECT_EQ(a.GetVersion(), 1);
    EXPECT_STREQ(a.GetApplication(), "1.2.840.10008.3.1.1.1");
    EXPECT_EQ(a.IsMaxLength(), 1);
    EXPECT_EQ(a.GetMaxLength(), 16384u);
    EXPECT_EQ(a.IsImplementClass() | a.IsAsyncOperations() | a.IsImplementVersion(), 0);
    EXPECT_EQ(a.GetPresentationCount(), 0u);

    std::string t64(64, 'A'), t65(65, 'A');
    EXPECT_EQ(a.SetCalled(t64.c_str()), 0);
    EXPECT_EQ(a.SetCalled(t65.c_str()), DICOM_ERROR_PARAMETER);
    EXPECT_EQ(a.SetCalling(nullptr), DICOM_ERROR_PARAMETER);
    EXPECT_EQ(std::string(a.GetCalled()), t64);

    EXPECT_EQ(a.SetMaxLength(1, 7), DICOM_ERROR_PARAMETER);
    EXPECT_EQ(a.SetMaxLength(0, 9), DICOM_ERROR_PARAMETER);
    EXPECT_EQ(a.SetMaxLength(0, 8), 0);
    EXPECT_EQ(a.IsMaxLength(), 0);
    EXPECT_EQ(a.GetMaxLength(), 8u);
    EXPECT_EQ(a.SetImplementVersion(0, "12345678901234567"), DICOM_ERROR_PARAMETER);
    EXPECT_EQ(a.SetImplementVersion(1, "1234567890123456"), 0);

    EXPECT_EQ(a.AddPresentation(1, 0, "1.2.3"), 0);
    EXPECT_EQ(a.AddPresentation(1, 0, "1.2.4"), DICOM_ERROR_PARAMETER);
    EXPECT_EQ(a.AddPresentation(3, 0, t65.c_str()), DICOM_ERROR_PARAMETER);
    EXPECT_EQ(a.AddPresentation(3, 0, "1.2.4"), 0);
    EXPECT_EQ(a.SetPresentation(1, 1), DICOM_ERROR_PARAMETER);
    EXPECT_EQ(a.SetPresentation(5, 7), DICOM_ERROR_PARAMETER);
    EXPECT_EQ(a.SetPresentation(1, 5), 0);
    EXPECT_EQ(a.FindAbstract("1.2.4"), 5);
    EXPECT_EQ(a.FindAbstract("1.2"), 0);
    EXPECT_EQ(a.AddTransfer(5, "1.2.840.10008.1.2"), 0);
    EXPECT_EQ(a.DelTransfer(5, 9), 0);
    EXPECT_EQ(a.GetTransferCount(5), 1u);
    EXPECT_EQ(a.SetExtended(5, nullptr, 3), DICOM_ERROR_PARAMETER);
    EXPECT_EQ(a.SetExtended(5, "abc", 3), 0);
    EXPECT_EQ(a.GetLengthExtended(5), 3u);
    EXPECT_EQ(a.GetPresentation(2), 0);
    EXPECT_EQ(a.GetAbstract(9), nullptr);

    // user items keep the low 16 bits of the length
    std::vector<uint8_t> data(70000, 7);
    EXPECT_EQ(a.AddUserInfo(0x58, data.data(), 0x10005), 0);
    EXPECT_EQ(a.GetLengthUserInfo(0), 5);
    EXPECT_EQ(a.SetUserInfo(1, 0x59, data.data(), 1), DICOM_ERROR_PARAMETER);
    EXPECT_EQ(a.SetUserInfo(0, 0x59, nullptr, 1), DICOM_ERROR_PARAMETER);

    a.Reset(0);
    EXPECT_EQ(a.IsRequest(), 0);
    EXPECT_EQ(a.GetPresentationCount(), 0u);
    EXPECT_EQ(a.GetUserInfoCount(), 0u);
    EXPECT_EQ(a.IsImplementVersion(), 0);
}

TEST(NetAssociate, DefaultProposesEveryClass) {
    YDicomAssociate a(1);
    ASSERT_EQ(a.Default(), 0);
    ASSERT_EQ(a.GetPresentationCount(), 96u);
    for (uint32_t i = 0; i < 96; ++i) {
        uint8_t id = a.GetPresentation(i);
        EXPECT_EQ(id, 2 * i + 1);
        EXPECT_EQ(a.GetTransferCount(id), 3u);
        EXPECT_EQ(a.IsRoleSelect(id), 1);
        EXPECT_EQ(a.GetUserRole(id), PDU_ROLE_SUPPORT);
        EXPECT_EQ(a.GetProviderRole(id), PDU_ROLE_SUPPORT);
    }
    EXPECT_STREQ(a.GetTransfer(1, 0), "1.2.840.10008.1.2");
    EXPECT_STREQ(a.GetAbstract(1), "1.2.840.10008.1.1");

    // with more classes than single-byte odd identifiers the list ends at 255
    std::vector<DICOMUID *> added;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("1.2.826.0.1.3680043.9.7777." + std::to_string(i));
    for (const auto &n : names) added.push_back(YDicomUID::Insert(n.c_str(), "test class", DICOM_UID_TYPE_CLASS));
    ASSERT_EQ(a.Default(), 0);
    EXPECT_EQ(a.GetPresentationCount(), 128u);
    EXPECT_EQ(a.GetPresentation(127), 255);
    for (DICOMUID *u : added) YDicomUID::Delete(u);
    ASSERT_EQ(a.Default(), 0);
    EXPECT_EQ(a.GetPresentationCount(), 96u);
}

// What GetBinary writes, SetBinary reads back, field for field; titles are
// padded to 16 and cut there; the unknown user item follows the version name.
TEST(NetAssociate, BinaryRoundTrip) {
    YDicomAssociate a(1);
    a.SetCalled("STORESCP");
    a.SetCalling("A_VERY_LONG_CALLING_TITLE");
    a.AddPresentation(1, 0, "1.2.840.10008.1.1");
    a.AddTransfer(1, "1.2.840.10008.1.2");
    a.AddPresentation(3, 0, "1.2.840.10008.5.1.4.1.1.7");
    a.AddTransfer(3, "1.2.840.10008.1.2.1");
    a.AddTransfer(3, "1.2.840.10008.1.2");
    a.SetRoleSelect(3, 1, 1, 0);
    a.SetExtended(3, "\x01\x00\x01", 3);
    a.SetImplementClass(1, "1.2.3.4.5");
    a.SetAsyncOperations(1, 2, 3);
    a.SetImplementVersion(1, "YORVEX_1");
    a.AddUserInfo(0x58, "\x01\x02", 2);
    std::vector<uint8_t> v = Binary(a);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(&v[10]), 16), "STORESCP        ");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(&v[26]), 16), "A_VERY_LONG_CALL");
    // sub-item order inside the user information: 51 52 53 54 56 55 58
    std::vector<uint8_t> order;
    size_t ui = v.size();
    for (size_t at = 74; at < v.size(); at += 4 + (v[at + 2] << 8 | v[at + 3]))
        if (v[at] == 0x50) ui = at;
    ASSERT_LT(ui, v.size());
    for (size_t at = ui + 4; at < v.size(); at += 4 + (v[at + 2] << 8 | v[at + 3])) order.push_back(v[at]);
    EXPECT_EQ(order, (std::vector<uint8_t>{0x51, 0x52, 0x53, 0x54, 0x56, 0x55, 0x58}));

    YDicomAssociate b(0);
    ASSERT_EQ(b.SetBinary(v.data(), static_cast<uint32_t>(v.size())), 0);
    EXPECT_EQ(b.IsRequest(), 1);
    EXPECT_STREQ(b.GetCalled(), "STORESCP");
    EXPECT_STREQ(b.GetCalling(), "A_VERY_LONG_CALL");
    EXPECT_EQ(b.GetPresentationCount(), 2u);
    EXPECT_STREQ(b.GetAbstract(3), "1.2.840.10008.5.1.4.1.1.7");
    EXPECT_EQ(b.GetTransferCount(3), 2u);
    EXPECT_EQ(b.IsRoleSelect(3), 1);
    EXPECT_EQ(b.GetUserRole(3), 1);
    EXPECT_EQ(b.GetProviderRole(3), 0);
    EXPECT_EQ(b.IsRoleSelect(1), 0);
    ASSERT_EQ(b.GetLengthExtended(3), 3u);
    EXPECT_EQ(memcmp(b.GetExtended(3), "\x01\x00\x01", 3), 0);
    EXPECT_STREQ(b.GetImplementClass(), "1.2.3.4.5");
    EXPECT_EQ(b.GetInvokedOperations(), 2);
    EXPECT_EQ(b.GetPerformedOperations(), 3);
    EXPECT_STREQ(b.GetImplementVersion(), "YORVEX_1");
    ASSERT_EQ(b.GetUserInfoCount(), 1u);
    EXPECT_EQ(b.GetTypeUserInfo(0), 0x58);
    // and written again, byte for byte (the calling title now cut)
    a.SetCalling("A_VERY_LONG_CALL");
    EXPECT_EQ(Binary(b), Binary(a));

    // a short buffer is refused, never overrun
    uint32_t n = static_cast<uint32_t>(v.size() - 1);
    std::vector<uint8_t> small(n);
    EXPECT_EQ(a.GetBinary(small.data(), &n), DICOM_ERROR_PARAMETER);
    EXPECT_EQ(a.GetBinary(nullptr, nullptr), DICOM_ERROR_PARAMETER);
}

TEST(NetAssociate, ReadingEdgeCases) {
    YDicomAssociate a(1);
    // exactly the fixed part: no contexts, no optional items
    std::vector<uint8_t> bare = Pdu(2).Done();
    ASSERT_EQ(a.SetBinary(bare.data(), 74), 0);
    EXPECT_EQ(a.IsRequest(), 0);
    EXPECT_STREQ(a.GetCalled(), "CALLED");
    EXPECT_STREQ(a.GetCalling(), "CALLING");
    EXPECT_EQ(a.GetPresentationCount(), 0u);
    EXPECT_EQ(a.IsMaxLength(), 0);
    EXPECT_EQ(a.SetBinary(bare.data(), 73), DICOM_ERROR_PDU_LENGTH);
    EXPECT_EQ(a.SetBinary(nullptr, 80), DICOM_ERROR_PARAMETER);

    // an AC context rejected for its abstract syntax: result 3, no abstract
    std::vector<uint8_t> ac = Pdu(2).Item(0x21, {5, 0, 3, 0}).Done();
    ASSERT_EQ(a.SetBinary(ac.data(), static_cast<uint32_t>(ac.size())), 0);
    EXPECT_EQ(a.GetResult(5), 3);
    EXPECT_STREQ(a.GetAbstract(5), "");

    // a role selection for an abstract syntax not proposed is ignored
    std::string uid = "1.2.840.10008.1.1";
    auto role = [&](uint16_t uidLength) {
        std::vector<uint8_t> r{uint8_t(uidLength >> 8), uint8_t(uidLength)};
        r.insert(r.end(), uid.begin(), uid.end());
        r.push_back(1);
        r.push_back(1);
        return r;
    };
    std::vector<uint8_t> ui = Pdu(1).Item(0x20, Cat({{1, 0, 0, 0}, Sub(0x30, "1.2.3")})).Item(0x50, Cat({{0x54, 0, 0, 21}, role(17)})).Done();
    ASSERT_EQ(a.SetBinary(ui.data(), static_cast<uint32_t>(ui.size())), 0);
    EXPECT_EQ(a.IsRoleSelect(1), 0);
    ui = Pdu(1).Item(0x50, Cat({{0x54, 0, 0, 21}, role(16)})).Done();
    EXPECT_EQ(a.SetBinary(ui.data(), static_cast<uint32_t>(ui.size())), DICOM_ERROR_PDU_LENGTH);

    struct Case {
        const char *what;
        std::vector<uint8_t> pdu;
        int status;
    };
    std::vector<uint8_t> item20 = Cat({{1, 0, 0, 0}, Sub(0x30, "1.2.3"), Sub(0x40, "1.2.840.10008.1.2")});
    const Case cases[] = {
        {"unknown item type", Pdu().Item(0x11, {}).Done(), DICOM_ERROR_PDU_TYPE},
        {"item past the end", [] { auto v = Pdu().Item(0x10, Sub(0, "x")).Done(); v.pop_back(); return v; }(), DICOM_ERROR_PDU_LENGTH},
        {"item head cut", [] { auto v = Pdu().Done(); v.push_back(0x10); v.push_back(0); return v; }(), DICOM_ERROR_PDU_LENGTH},
        {"application name over 64", Pdu().Item(0x10, std::vector<uint8_t>(65, '1')).Done(), DICOM_ERROR_PDU_LENGTH},
        {"context sub-item past the item", Pdu().Item(0x20, Cat({{1, 0, 0, 0}, {0x30, 0, 0, 9, '1'}})).Done(), DICOM_ERROR_PDU_LENGTH},
        {"context too short", Pdu().Item(0x20, {1, 0}).Done(), DICOM_ERROR_PDU_LENGTH},
        {"context twice", Pdu().Item(0x20, item20).Item(0x20, item20).Done(), DICOM_ERROR_PARAMETER},
        {"implementation class over 64", Pdu().Item(0x50, Sub(0x52, std::string(65, '1'))).Done(), DICOM_ERROR_PDU_LENGTH},
        {"maximum length short", Pdu().Item(0x50, {0x51, 0, 0, 2, 0, 0}).Done(), DICOM_ERROR_PDU_LENGTH},
        {"user sub-item past the item", Pdu().Item(0x50, {0x58, 0, 0, 4, 0}).Done(), DICOM_ERROR_PDU_LENGTH},
        // zero-length items and unknown context sub-items are passed over
        {"empty items", Pdu().Item(0x10, {}).Item(0x50, {}).Item(0x50, {0x58, 0, 0, 0}).Done(), 0},
        {"unknown context sub-items", Pdu().Item(0x20, Cat({{1, 0, 0, 0}, {0x77, 0, 0, 0}, {0x77, 0, 0, 2, 1, 2}, Sub(0x30, "1.2.3")})).Done(), 0},
    };
    for (const Case &c : cases) {
        YDicomAssociate r(0);
        EXPECT_EQ(r.SetBinary(c.pdu.data(), static_cast<uint32_t>(c.pdu.size())), c.status) << c.what;
    }
    YDicomAssociate r(0);
    const Case &last = cases[sizeof cases / sizeof cases[0] - 1];
    ASSERT_EQ(r.SetBinary(last.pdu.data(), static_cast<uint32_t>(last.pdu.size())), 0);
    EXPECT_STREQ(r.GetAbstract(1), "1.2.3");
}

} // namespace
