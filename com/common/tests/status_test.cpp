// Method results: the number in pRet, the text, the error code and the rich
// error information, in the servers' form and both DICOM forms.
#include "status.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace yxcom;

// {5E0C6A51-3B7D-4F2A-9C61-0D1E2F3A4B5C}
const CLSID kClass = {0x5E0C6A51, 0x3B7D, 0x4F2A, {0x9C, 0x61, 0x0D, 0x1E, 0x2F, 0x3A, 0x4B, 0x5C}};
// Differs from kClass in one digit, so a mix-up would show: the class leads to the error's source,
// the interface to its GUID.
const IID kInterface = {0x5E0C6A52, 0x3B7D, 0x4F2A, {0x9C, 0x61, 0x0D, 0x1E, 0x2F, 0x3A, 0x4B, 0x5C}};

std::string Narrow(const BSTR s) { return s ? std::string(s, s + SysStringLen(s)) : std::string(); }

// The flag tells a missing error from one whose texts are empty.
struct ErrorSeen {
    bool set = false;
    std::string description, source;
    GUID guid{};
};

// Takes the error off the thread, so a second call finds none. Tests use it both to read an error
// and to drop one that the next check must not see.
ErrorSeen TakeError() {
    ErrorSeen e;
    IErrorInfo *info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return e;
    e.set = true;
    BSTR b = nullptr;
    info->GetDescription(&b);
    e.description = Narrow(b);
    SysFreeString(b);
    // Cleared so that a GetSource that sets nothing leaves a null string, not the one just freed.
    b = nullptr;
    info->GetSource(&b);
    e.source = Narrow(b);
    SysFreeString(b);
    info->GetGUID(&e.guid);
    info->Release();
    return e;
}

// A scratch registry in which kClass has the ProgID "Yx.StatusTest.1".
class MethodError : public testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/yxstatusXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        // Set before the key is created, so that the key goes into the scratch folder.
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        OLECHAR text[40];
        ASSERT_GT(StringFromGUID2(kClass, text, 40), 0);
        // A GUID's text is 38 characters with its braces; the terminating null that follows is
        // left out of the key.
        const std::string key = "CLSID\\" + std::string(text, text + 38) + "\\ProgID";
        HKEY k;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, 0, nullptr, &k, nullptr), 0);
        const char progId[] = "Yx.StatusTest.1";
        // sizeof counts the terminating null, which a REG_SZ value includes.
        ASSERT_EQ(RegSetValueExA(k, "", 0, REG_SZ, reinterpret_cast<const BYTE *>(progId), sizeof progId), 0);
        RegCloseKey(k);
        TakeError();
    }
    void TearDown() override {
        unsetenv("YX_REGISTRY_DIR");
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string dir;
    MethodErrorSource on{VARIANT_TRUE, &kClass, &kInterface};
    MethodErrorSource off{VARIANT_FALSE, &kClass, &kInterface};
};

// The number is 20000 minus the status, and the error code is 0x800A0000 with that number in its
// low half: -13 gives 20013 and 0x800A4E2D. Status 0 is a failure here, and a status without a
// text of its own gets the "Internal Error" form with its number.
TEST_F(MethodError, StatusBecomesNumberTextAndCode) {
    struct Case {
        int status;
        SHORT pRet;
        const char *text;
    } cases[] = {
        {0, 20000, "Yorl Error: General failure"},
        {-1, 20001, "Yorl Error: Not enough memory available"},
        {-3, 20003, "Yorl Error: Not enough memory available"}, // a slot of its own with the same text
        {-13, 20013, "Yorl Error: Invalid parmameter passed"},
        {-20, 20020, "Yorl Error: Internal Error 20020 - call Yorl"},
        {-518, 20518, "Yorl Error: Group is not found "},
        {-691, 20691, "Yorl Error: Automation - Invalid State"},
        {-692, 20692, "Yorl Error: Internal Error 20692 - call Yorl"},
        {2, 19998, "Yorl Error: Internal Error 19998 - call Yorl"},
    };
    for (const Case &c : cases) {
        // Starts at a value that no case expects, so a number left unwritten would be noticed.
        SHORT ret = 7;
        const HRESULT hr = ReturnMethodError(on, c.status, &ret, false);
        EXPECT_EQ(ret, c.pRet) << c.status;
        EXPECT_EQ(static_cast<uint32_t>(hr), 0x800A0000u | static_cast<uint16_t>(c.pRet)) << c.status;
        const ErrorSeen e = TakeError();
        ASSERT_TRUE(e.set) << c.status;
        EXPECT_EQ(e.description, c.text) << c.status;
        EXPECT_EQ(e.source, "Yx.StatusTest.1");
        EXPECT_TRUE(e.guid == kInterface);
        EXPECT_EQ(MethodErrorText(c.status), c.text);
    }
}

// Status 1 is the success. It writes 0 to pRet and leaves no error even when errors are forced,
// and a null pRet is accepted.
TEST_F(MethodError, SuccessSetsNothing) {
    SHORT ret = 7;
    EXPECT_EQ(ReturnMethodError(on, 1, &ret, true), S_OK);
    EXPECT_EQ(ret, 0);
    EXPECT_FALSE(TakeError().set);
    EXPECT_EQ(ReturnMethodError(on, 1, nullptr, false), S_OK);
}

// With method errors off a failure still returns S_OK, so the caller has just pRet to go by. The
// last argument overrides that: -2 then gives 0x4E22, which is 20002, along with the error text.
TEST_F(MethodError, WithoutMethodErrorsOnlyPRetTellsUnlessForced) {
    SHORT ret = 0;
    EXPECT_EQ(ReturnMethodError(off, -13, &ret, false), S_OK);
    EXPECT_EQ(ret, 20013);
    EXPECT_FALSE(TakeError().set);
    EXPECT_EQ(static_cast<uint32_t>(ReturnMethodError(off, -2, nullptr, true)), 0x800A4E22u);
    EXPECT_EQ(TakeError().description, "Yorl Error: Invalid bitmap handle");
}

TEST_F(MethodError, StatusesAtTheLimitsDoNotWrapIntoTheTable) {
    // 20000 - status lies far outside 16 bits: the text keeps the true number
    EXPECT_EQ(MethodErrorText(-2147483647 - 1), "Yorl Error: Internal Error 2147503648 - call Yorl");
    // The other end: 20000 - 2147483647 is -2147463647.
    EXPECT_EQ(MethodErrorText(2147483647), "Yorl Error: Internal Error -2147463647 - call Yorl");
    SHORT ret = 0;
    // The number does not fit pRet's 16 bits, so the test asks just for a failing result.
    EXPECT_LT(ReturnMethodError(on, -2147483647 - 1, &ret, false), 0);
    TakeError();
}

// This class has no ProgID in the scratch registry. The error is still reported, with no source
// text, and the null interface is accepted too.
TEST_F(MethodError, UnregisteredClassGivesAnEmptySource) {
    const CLSID other = {0x1, 0x2, 0x3, {0, 0, 0, 0, 0, 0, 0, 4}};
    ReturnMethodError({VARIANT_TRUE, &other, nullptr}, -2, nullptr, false);
    EXPECT_EQ(TakeError().source, "");
}

// DICOM codes count upward, so the number is 20000 plus the code, and 0 is the success where the
// servers' form has 1. The two forms look up different texts: 17 is unknown to DataSet but is
// "Invalid PDU Type" for Network.
TEST_F(MethodError, DicomFormsLeavePRetOnSuccess) {
    struct Case {
        DicomForm form;
        int code;
        SHORT pRet;
        const char *text;
    } cases[] = {
        {DicomForm::DataSet, 9, 20009, "Yorl Error: Invalid parmameter passed"},
        {DicomForm::DataSet, 2, 20002, "Yorl Error: Not enough memory available"},
        {DicomForm::DataSet, 16, 20016, "Yorl Error: Invalid QFactor"},
        {DicomForm::DataSet, 17, 20017, "Yorl Error: Internal Error 20017 - call Yorl"},
        {DicomForm::DataSet, 1, 20001, "Yorl Error: Internal Error 20001 - call Yorl"},
        {DicomForm::Network, 16, 20016, "Yorl Error: Invalid QFactor"},
        {DicomForm::Network, 17, 20017, "Yorl Error: Invalid PDU Type"},
        {DicomForm::Network, 20, 20020, "Yorl Error: Internal Error 20020 - call Yorl"},
        {DicomForm::Network, 64, 20064, "Yorl Error: The version requested is not provided by this implementation"},
        {DicomForm::Network, 65, 20065, "Yorl Error: Internal Error 20065 - call Yorl"},
        {DicomForm::Network, -1, 19999, "Yorl Error: Internal Error 19999 - call Yorl"},
    };
    for (const Case &c : cases) {
        SHORT ret = 0;
        EXPECT_EQ(static_cast<uint32_t>(ReturnDicomError(on, c.form, c.code, &ret, false)),
                  0x800A0000u | static_cast<uint16_t>(c.pRet))
            << c.code;
        EXPECT_EQ(ret, c.pRet) << c.code;
        EXPECT_EQ(TakeError().description, c.text) << c.code;
    }
    // Success must leave this value alone, unlike ReturnMethodError, which writes 0.
    SHORT ret = 1234;
    EXPECT_EQ(ReturnDicomError(on, DicomForm::Network, 0, &ret, true), S_OK);
    EXPECT_EQ(ret, 1234);
    EXPECT_FALSE(TakeError().set);
    // With method errors off, the DICOM form also reports through pRet alone.
    EXPECT_EQ(ReturnDicomError(off, DicomForm::DataSet, 3, &ret, false), S_OK);
    EXPECT_EQ(ret, 20003);
    EXPECT_FALSE(TakeError().set);
}

// The total catches a text lost or added, and the single slots catch a shift in the order. The
// index is the status without its sign: the empty slot 20 is why -20 gets the "Internal Error"
// text above.
TEST(StatusTable, HoldsTheTextsInTheirSlots) {
    int filled = 0;
    for (const char *t : kStatusTexts) filled += t != nullptr;
    EXPECT_EQ(filled, 317);
    EXPECT_EQ(kStatusTexts[20], nullptr);
    EXPECT_STREQ(kStatusTexts[75], kStatusTexts[74]);
    EXPECT_STREQ(kStatusTexts[149], "An unspecified exception occured - could be memory access violations");
}

} // namespace
