// Automation runtime: BSTR, VARIANT coercions, SAFEARRAY, error information,
// GUID text, OLE colours.
#include <gtest/gtest.h>
#include <yx/yxcom.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Widens byte by byte, so it suits plain ASCII literals. The length comes from strlen, so a text
// with an embedded zero would be cut there.
std::u16string U(const char *s) { return std::u16string(s, s + std::strlen(s)); }

// Owns one VARIANT from VariantInit to VariantClear, so strings and arrays are released even when
// an ASSERT leaves a test early. Declaring the move constructor removes the implicit copy, so two
// Vars cannot end up freeing the same BSTR.
struct Var {
    VARIANT v;
    Var() { VariantInit(&v); }
    ~Var() { VariantClear(&v); }
    static Var I4(LONG x) {
        Var r;
        r.v.vt = VT_I4, r.v.lVal = x;
        return r;
    }
    static Var R8(double x) {
        Var r;
        r.v.vt = VT_R8, r.v.dblVal = x;
        return r;
    }
    static Var Str(const char *s) {
        Var r;
        r.v.vt = VT_BSTR;
        // SysAllocString makes its own copy, so the temporary from U may die at the end of this
        // statement.
        r.v.bstrVal = SysAllocString(U(s).c_str());
        return r;
    }
    // Takes the bits over and leaves the source VT_EMPTY. Without that reset the source's
    // destructor would free the string now held here.
    Var(Var &&o) noexcept : v(o.v) { VariantInit(&o.v); }
};

// A wrong type gives "?", which shows up as a mismatch instead of reading some other union member
// as a pointer. The length comes from the BSTR's own count, so embedded zeros are kept and a null
// BSTR gives an empty string.
std::string Text(const VARIANT &v) {
    if (v.vt != VT_BSTR) return "?";
    std::string s;
    for (UINT i = 0; i < SysStringLen(v.bstrVal); ++i) s.push_back(static_cast<char>(v.bstrVal[i]));
    return s;
}

TEST(ComLayout, BstrCarriesByteCountAndTwoZeros) {
    const char16_t text[] = u"ab\0c";
    // The length is passed because a scan for the terminator would stop after "ab".
    BSTR b = SysAllocStringLen(text, 4);
    ASSERT_NE(b, nullptr);
    uint32_t bytes;
    // The byte count sits in the four bytes before the address the pointer holds: 4 units of 2
    // bytes give 8, without the terminator.
    std::memcpy(&bytes, reinterpret_cast<char *>(b) - 4, 4);
    EXPECT_EQ(bytes, 8u);
    EXPECT_EQ(SysStringLen(b), 4u);
    EXPECT_EQ(b[4], 0);
    EXPECT_EQ(b[2], 0); // embedded zero kept
    // The string is replaced through the address of b, and the old pointer must not be used
    // afterwards. Three units make 6 bytes.
    EXPECT_TRUE(SysReAllocString(&b, u"xyz"));
    EXPECT_EQ(SysStringByteLen(b), 6u);
    SysFreeString(b);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    // 0x7FFFFFFF units take 4294967294 bytes, which leaves no room in 32 bits for the count before
    // them and the zeros after them.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFF), nullptr); // more than a BSTR can count
}

// One row of the coercion table. The maker is a plain function pointer, which a lambda without
// captures converts to, and expect stays null in rows that fail.
struct Case {
    Var (*make)();
    VARTYPE to;
    HRESULT hr;
    const char *expect; // the result as text (through VT_BSTR), for successes
};

Var S(const char *s) { return Var::Str(s); }

TEST(ComVariant, CoercionTable) {
    // Rounding goes to the even neighbour before the range check: 32767.5 becomes 32768 and
    // overflows VT_I2, while -32768.5 becomes -32768 and fits. The same rule gives 2 for both 1.5
    // and 2.5 in the last of a DECIMAL's 28 places. Dates count days from 30 December 1899, and
    // the fraction is a time of day even below zero: -1.25 is the 29th at 6:00, a quarter into the
    // day.
    const Case cases[] = {
        // round half to even
        {[] { return Var::R8(0.5); }, VT_I4, S_OK, "0"},
        {[] { return Var::R8(1.5); }, VT_I4, S_OK, "2"},
        {[] { return Var::R8(2.5); }, VT_I4, S_OK, "2"},
        {[] { return Var::R8(-1.5); }, VT_I2, S_OK, "-2"},
        {[] { return Var::R8(-2.5); }, VT_I2, S_OK, "-2"},
        {[] { return Var::R8(32766.5); }, VT_I2, S_OK, "32766"},
        {[] { return Var::R8(32767.5); }, VT_I2, DISP_E_OVERFLOW, nullptr},
        {[] { return Var::R8(-32768.5); }, VT_I2, S_OK, "-32768"},
        {[] { return Var::R8(1e10); }, VT_I4, DISP_E_OVERFLOW, nullptr},
        {[] { return Var::R8(1e10); }, VT_I8, S_OK, "10000000000"},
        {[] { return Var::R8(1e10); }, VT_BSTR, S_OK, "10000000000"},
        {[] { return Var::R8(1e16); }, VT_BSTR, S_OK, "1E+16"},
        {[] { return Var::R8(0.1); }, VT_BSTR, S_OK, "0.1"},
        {[] { return Var::R8(1e300); }, VT_R4, DISP_E_OVERFLOW, nullptr},
        {[] { return Var::R8(NAN); }, VT_I4, DISP_E_OVERFLOW, nullptr},
        {[] { return Var::R8(2.5); }, VT_CY, S_OK, "2.5"},
        {[] { return Var::I4(-1); }, VT_UI1, DISP_E_OVERFLOW, nullptr},
        {[] { return Var::I4(-1); }, VT_UI4, S_OK, "4294967295"}, // keeps its bits, as Wine answers
        {[] { return Var::I4(-42); }, VT_BSTR, S_OK, "-42"},
        {[] { return Var::I4(255); }, VT_UI1, S_OK, "255"},
        {[] { return Var::I4(256); }, VT_UI1, DISP_E_OVERFLOW, nullptr},
        {[] { return Var::I4(7); }, VT_BOOL, S_OK, "-1"},
        {[] { return Var::I4(0); }, VT_BOOL, S_OK, "0"},
        // text in the 0x409 locale
        {[] { return S("12"); }, VT_I4, S_OK, "12"},
        {[] { return S(" 12 "); }, VT_I4, S_OK, "12"},
        {[] { return S("1,5"); }, VT_I4, S_OK, "15"},
        {[] { return S("1,234.5"); }, VT_R8, S_OK, "1234.5"},
        {[] { return S("&H10"); }, VT_I4, S_OK, "16"},
        {[] { return S("&HFFFF"); }, VT_I2, S_OK, "-1"},
        {[] { return S("&H10000"); }, VT_I2, DISP_E_OVERFLOW, nullptr},
        {[] { return S("&O17"); }, VT_I4, S_OK, "15"},
        {[] { return S(""); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {[] { return S("abc"); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {[] { return S("2.5"); }, VT_I4, S_OK, "2"},
        {[] { return S("3.5"); }, VT_I4, S_OK, "4"},
        {[] { return S("2.500001"); }, VT_I4, S_OK, "3"},
        {[] { return S("1e3"); }, VT_I4, S_OK, "1000"},
        {[] { return S("(5)"); }, VT_I4, S_OK, "-5"},
        {[] { return S("5-"); }, VT_I4, S_OK, "-5"},
        {[] { return S("$5"); }, VT_I4, S_OK, "5"},
        {[] { return S("1e400"); }, VT_R8, DISP_E_OVERFLOW, nullptr},
        {[] { return S("99999999999"); }, VT_I4, DISP_E_OVERFLOW, nullptr},
        {[] { return S("0.000125"); }, VT_CY, S_OK, "0.0001"},
        {[] { return S("1.23"); }, VT_DECIMAL, S_OK, "1.23"},
        {[] { return S("-79228162514264337593543950335"); }, VT_DECIMAL, S_OK, "-79228162514264337593543950335"},
        {[] { return S("79228162514264337593543950336"); }, VT_DECIMAL, DISP_E_OVERFLOW, nullptr},
        {[] { return S("12,234.5e-323"); }, VT_I1, S_OK, "0"},
        {[] { return S("0.00000000000000000000000000015"); }, VT_DECIMAL, S_OK, "0.0000000000000000000000000002"},
        {[] { return S("0.00000000000000000000000000025"); }, VT_DECIMAL, S_OK, "0.0000000000000000000000000002"},
        {[] { return S("True"); }, VT_BOOL, S_OK, "-1"},
        {[] { return S("false"); }, VT_BOOL, S_OK, "0"},
        {[] { return S("2"); }, VT_BOOL, S_OK, "-1"},
        // dates: 1/2/2000 is day 36527
        {[] { return S("1/2/2000"); }, VT_DATE, S_OK, "1/2/2000"},
        {[] { return S("2000-01-02 13:30:15"); }, VT_DATE, S_OK, "1/2/2000 1:30:15 PM"},
        {[] { return S("January 2, 2000 12:00 AM"); }, VT_DATE, S_OK, "1/2/2000"},
        {[] { return S("2/30/2000"); }, VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
        {[] { return Var::R8(36527.5); }, VT_DATE, S_OK, "1/2/2000 12:00:00 PM"},
        {[] { return Var::R8(0); }, VT_DATE, S_OK, "12:00:00 AM"},
        {[] { return Var::R8(-1.25); }, VT_DATE, S_OK, "12/29/1899 6:00:00 AM"},
        {[] { return Var::R8(3e6); }, VT_DATE, DISP_E_OVERFLOW, nullptr},
        // empty and null
        {[] { return Var(); }, VT_I4, S_OK, "0"},
        {[] { return Var(); }, VT_BSTR, S_OK, ""},
        {[] {
             // An explicit null has no value to convert and is refused, unlike the empty variants
             // above, which become 0 or an empty text.
             Var v;
             v.v.vt = VT_NULL;
             return v;
         },
         VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {[] {
             Var v;
             // VARIANT_TRUE has all 16 bits set, so as a VT_I2 it reads -1, not 1.
             v.v.vt = VT_BOOL, v.v.boolVal = VARIANT_TRUE;
             return v;
         },
         VT_I2, S_OK, "-1"},
    };
    for (const Case &c : cases) {
        Var src = c.make();
        Var out;
        const HRESULT hr = VariantChangeType(&out.v, &src.v, 0, c.to);
        // Set before the ASSERT, so a failing row names its types and expected text.
        SCOPED_TRACE(testing::Message() << "from vt " << src.v.vt << " to " << c.to << " expect "
                                        << (c.expect ? c.expect : "error"));
        // A wrong result code ends the test, since out would then hold nothing worth comparing.
        ASSERT_EQ(hr, c.hr);
        if (FAILED(hr)) continue;
        EXPECT_EQ(out.v.vt, c.to);
        // The result goes through a second conversion to text, so one string column can check
        // targets as different as VT_CY, VT_DATE and VT_DECIMAL.
        Var text;
        ASSERT_EQ(VariantChangeType(&text.v, &out.v, 0, VT_BSTR), S_OK);
        EXPECT_EQ(Text(text.v), c.expect);
    }
}

TEST(ComVariant, BoolTextAndBadTypes) {
    Var t;
    t.v.vt = VT_BOOL, t.v.boolVal = VARIANT_TRUE;
    Var out;
    // The same source is converted twice; the flag alone decides between the word and the number.
    ASSERT_EQ(VariantChangeType(&out.v, &t.v, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(Text(out.v), "True");
    ASSERT_EQ(VariantChangeType(&out.v, &t.v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Text(out.v), "-1");

    Var bad;
    bad.v.vt = 15; // no such type
    EXPECT_EQ(VariantChangeType(&out.v, &bad.v, 0, VT_I4), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(&bad.v), DISP_E_BADVARTYPE);
    // The refused VariantClear left the bad type in place. Setting VT_EMPTY gives the destructor a
    // type it accepts.
    bad.v.vt = VT_EMPTY;
    Var i = Var::I4(1);
    EXPECT_EQ(VariantChangeType(&out.v, &i.v, 0, 0x7F), DISP_E_BADVARTYPE);
    // A conversion produces a value, so a by-reference type is refused as a target although it is
    // accepted as a source below.
    EXPECT_EQ(VariantChangeType(&out.v, &i.v, 0, VT_I4 | VT_BYREF), DISP_E_BADVARTYPE);
}

TEST(ComVariant, ByrefSourcesAreReadThroughAndCopiesAreDeep) {
    SHORT s = 300;
    Var ref;
    ref.v.vt = VT_I2 | VT_BYREF;
    // ref borrows the address of s and owns nothing; it is set to VT_EMPTY again once the
    // conversion has been checked.
    ref.v.piVal = &s;
    Var out;
    ASSERT_EQ(VariantChangeType(&out.v, &ref.v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Text(out.v), "300");
    ref.v.vt = VT_EMPTY;

    Var a = Var::Str("hello");
    Var b;
    ASSERT_EQ(VariantCopy(&b.v, &a.v), S_OK);
    // Equal pointers would mean that both destructors free one string.
    EXPECT_NE(a.v.bstrVal, b.v.bstrVal);
    EXPECT_EQ(Text(b.v), "hello");

    Var inner = Var::Str("deep");
    Var byv;
    byv.v.vt = VT_VARIANT | VT_BYREF;
    byv.v.pvarVal = &inner.v;
    Var c;
    // VariantCopyInd follows the reference to inner and copies what it finds, so c becomes a plain
    // VT_BSTR with a string of its own.
    ASSERT_EQ(VariantCopyInd(&c.v, &byv.v), S_OK);
    EXPECT_EQ(c.v.vt, VT_BSTR);
    EXPECT_NE(c.v.bstrVal, inner.v.bstrVal);
    byv.v.vt = VT_EMPTY;
    // in place: the source is the destination
    Var d = Var::I4(5);
    // The number has to be read before the new string overwrites it, because both live in the same
    // VARIANT.
    ASSERT_EQ(VariantChangeType(&d.v, &d.v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Text(d.v), "5");
}

TEST(ComSafeArray, BoundsLocksElementsAndRedim) {
    // Each bound gives the element count first and then the lower bound.
    SAFEARRAYBOUND b[2] = {{3, 1}, {2, -1}}; // (1..3, -1..0)
    SAFEARRAY *sa = SafeArrayCreate(VT_I4, 2, b);
    ASSERT_NE(sa, nullptr);
    EXPECT_EQ(sa->cbElements, 4u);
    LONG lo, hi;
    EXPECT_EQ(SafeArrayGetLBound(sa, 1, &lo), S_OK);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(SafeArrayGetUBound(sa, 2, &hi), S_OK);
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(SafeArrayGetUBound(sa, 3, &hi), DISP_E_BADINDEX);
    VARTYPE vt;
    EXPECT_EQ(SafeArrayGetVartype(sa, &vt), S_OK);
    EXPECT_EQ(vt, VT_I4);
    // the first index varies fastest
    for (LONG j = -1; j <= 0; ++j)
        for (LONG i = 1; i <= 3; ++i) {
            // Each cell gets a number telling its place: (1,-1) holds 9, (2,-1) holds 19 and (1,0)
            // holds 10. The latter lies at data[3], after the three elements of the first column.
            LONG ix[2] = {i, j}, v = i * 10 + j;
            ASSERT_EQ(SafeArrayPutElement(sa, ix, &v), S_OK);
        }
    const LONG *data;
    // Access takes a lock. Until it is given back, destroying and resizing are refused and the
    // array stays usable.
    ASSERT_EQ(SafeArrayAccessData(sa, reinterpret_cast<void **>(const_cast<LONG **>(&data))), S_OK);
    EXPECT_EQ(data[0], 9);
    EXPECT_EQ(data[1], 19);
    EXPECT_EQ(data[3], 10);
    EXPECT_EQ(SafeArrayDestroy(sa), DISP_E_ARRAYISLOCKED);
    SAFEARRAYBOUND nb = {4, -1};
    EXPECT_EQ(SafeArrayRedim(sa, &nb), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(sa), S_OK);
    // SafeArrayUnaccessData already released the one lock, so a further unlock has nothing to
    // undo.
    EXPECT_EQ(SafeArrayUnlock(sa), E_UNEXPECTED);
    LONG out[2] = {4, 0}, v;
    EXPECT_EQ(SafeArrayGetElement(sa, out, &v), DISP_E_BADINDEX);
    // The last dimension becomes -1..2. Since the first dimension keeps its size, old elements
    // keep their offsets: (3,0) still reads 30, and the new cell (3,2) reads 0.
    ASSERT_EQ(SafeArrayRedim(sa, &nb), S_OK); // grows the last dimension
    out[0] = 3, out[1] = 2;
    EXPECT_EQ(SafeArrayGetElement(sa, out, &v), S_OK);
    EXPECT_EQ(v, 0);
    out[1] = 0;
    EXPECT_EQ(SafeArrayGetElement(sa, out, &v), S_OK);
    EXPECT_EQ(v, 30);
    SAFEARRAY *copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(sa, &copy), S_OK);
    EXPECT_EQ(SafeArrayGetElement(copy, out, &v), S_OK);
    EXPECT_EQ(v, 30);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(sa), S_OK);

    // element counts whose bytes overflow are refused before allocating
    SAFEARRAYBOUND huge[3] = {{0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}, {16, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 3, huge), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_RECORD, 1, huge), nullptr);
}

TEST(ComSafeArray, OwnedElementsAreCopiedAndFreed) {
    SAFEARRAY *sa = SafeArrayCreateVector(VT_BSTR, 0, 2);
    ASSERT_NE(sa, nullptr);
    EXPECT_TRUE(sa->fFeatures & FADF_BSTR);
    LONG i = 1;
    BSTR in = SysAllocString(u"two");
    // For VT_BSTR the string itself is passed, not its address. The array stores a copy, so in can
    // be freed at once.
    ASSERT_EQ(SafeArrayPutElement(sa, &i, in), S_OK);
    SysFreeString(in);
    BSTR out = nullptr;
    // The caller receives a string of its own and has to free it.
    ASSERT_EQ(SafeArrayGetElement(sa, &i, &out), S_OK);
    EXPECT_EQ(std::u16string(out), u"two");
    SysFreeString(out);
    SAFEARRAY *vs = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    Var s = Var::Str("inside");
    i = 0;
    ASSERT_EQ(SafeArrayPutElement(vs, &i, &s.v), S_OK);
    Var got;
    ASSERT_EQ(SafeArrayGetElement(vs, &i, &got.v), S_OK);
    EXPECT_EQ(Text(got.v), "inside");
    Var holder;
    holder.v.vt = VT_ARRAY | VT_VARIANT;
    // From here vs belongs to holder, so it must not be destroyed by hand as well.
    holder.v.parray = vs; // VariantClear destroys it with its elements
    EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
}

TEST(ComErrorInfo, PerThreadAndTakenOnce) {
    // Returns the code it was given while leaving the error object for this thread.
    EXPECT_EQ(YxComRaise(E_FAIL, u"Src", u"Broken"), E_FAIL);
    IErrorInfo *e = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &e), S_OK);
    BSTR d = nullptr;
    e->GetDescription(&d);
    EXPECT_EQ(std::u16string(d), u"Broken");
    SysFreeString(d);
    // Released before the next call, which writes null over e.
    e->Release();
    EXPECT_EQ(GetErrorInfo(0, &e), S_FALSE);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(YxComLiveObjects(), 0);
}

TEST(ComGuid, TextRoundTripAndRefusals) {
    const GUID g = {0x26859234, 0xD838, 0x4605, {0xB6, 0x49, 0x16, 0xED, 0x7E, 0x69, 0xAC, 0x5F}};
    OLECHAR buf[39];
    // The returned count includes the terminator: 38 characters and a zero make 39, so room for 38
    // is refused with 0.
    ASSERT_EQ(StringFromGUID2(g, buf, 39), 39);
    EXPECT_EQ(std::u16string(buf), u"{26859234-D838-4605-B649-16ED7E69AC5F}");
    EXPECT_EQ(StringFromGUID2(g, buf, 38), 0);
    GUID back;
    ASSERT_EQ(IIDFromString(u"{26859234-d838-4605-b649-16ed7e69ac5f}", &back), S_OK);
    EXPECT_TRUE(back == g);
    EXPECT_EQ(IIDFromString(u"{26859234-D838-4605-B649-16ED7E69AC5}", &back), CO_E_IIDSTRING);
    EXPECT_EQ(IIDFromString(u"{26859234-D838-4605-B649-16ED7E69AC5F}x", &back), CO_E_IIDSTRING);
}

TEST(ComColor, TranslateColor) {
    COLORREF c = 0;
    EXPECT_EQ(OleTranslateColor(0x00123456, nullptr, &c), S_OK);
    EXPECT_EQ(c, 0x00123456u);
    EXPECT_EQ(OleTranslateColor(0x80000005, nullptr, &c), S_OK); // COLOR_WINDOW
    EXPECT_EQ(c, GetSysColor(5));
    // A high byte of 0x80 selects a system colour by index, and 255 is no such index. The 0x05
    // below is no known kind of colour at all.
    EXPECT_EQ(OleTranslateColor(0x800000FF, nullptr, &c), E_INVALIDARG);
    EXPECT_EQ(OleTranslateColor(0x05000000, nullptr, &c), E_INVALIDARG);
}

} // namespace
