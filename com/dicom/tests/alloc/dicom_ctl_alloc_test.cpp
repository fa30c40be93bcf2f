// The DICOM control's value arrays when their memory is not there: a count
// setter reports status -1 (20001) whatever EnableMethodErrors says and
// leaves the array empty; the next try works.
#include "yxcomdicom.h"

#include "fail_alloc.h"
#include "yxcom_testkit.h"

#include <yx/yxdic.h>

#include <algorithm>
#include <string>

namespace {

class DicomAlloc : public YxComKit {};

TEST_F(DicomAlloc, CountSettersForceTheMemoryFailure) {
    ASSERT_EQ(RegisterServer(YX_COMDICOM_SO), S_OK);
    IYorlDICOM *dc = nullptr;
    ASSERT_EQ(Create(u"YorlDICOM.YorlDICOMCtrl.121", IID_IYorlDICOM, reinterpret_cast<void **>(&dc)), S_OK);
    dc->put_EnableMethodErrors(VARIANT_FALSE);
    const struct {
        HRESULT (IYorlDICOM::*put)(LONG);
        HRESULT (IYorlDICOM::*get)(LONG *);
    } arrays[] = {
        {&IYorlDICOM::put_ShortValueCount, &IYorlDICOM::get_ShortValueCount},
        {&IYorlDICOM::put_DoubleValueCount, &IYorlDICOM::get_DoubleValueCount},
        {&IYorlDICOM::put_StringValueCount, &IYorlDICOM::get_StringValueCount},
        {&IYorlDICOM::put_AgeValueCount, &IYorlDICOM::get_AgeValueCount},
        {&IYorlDICOM::put_DateTimeValueCount, &IYorlDICOM::get_DateTimeValueCount},
    };
    for (const auto &a : arrays) {
        ASSERT_EQ((dc->*a.put)(2), S_OK);
        yx::test::FailAllocationAfter(0);
        const HRESULT hr = (dc->*a.put)(5);
        const bool failed = yx::test::AllocationFailed();
        yx::test::FailAllocationAfter(-1);
        ASSERT_TRUE(failed);
        EXPECT_EQ(hr, static_cast<HRESULT>(0x800A0000u + 20001));
        LONG n = -1;
        (dc->*a.get)(&n);
        EXPECT_EQ(n, 0);
        EXPECT_EQ((dc->*a.put)(5), S_OK);
        (dc->*a.get)(&n);
        EXPECT_EQ(n, 5);
    }
    dc->Release();
    SetErrorInfo(0, nullptr);
}

// A count a script chooses sizes no allocation past what one element's
// value may hold: INT_MAX (17 GB of doubles) and the first count past the
// limit answer -1 (20001) without asking for the memory (under a cap of
// 64 MB, which a request of that size would meet); the array is empty.
TEST_F(DicomAlloc, CountSettersRefuseCountsNoValueHoldsWithoutAllocating) {
    ASSERT_EQ(RegisterServer(YX_COMDICOM_SO), S_OK);
    IYorlDICOM *dc = nullptr;
    ASSERT_EQ(Create(u"YorlDICOM.YorlDICOMCtrl.121", IID_IYorlDICOM, reinterpret_cast<void **>(&dc)), S_OK);
    const struct {
        const char *name;
        HRESULT (IYorlDICOM::*put)(LONG);
        HRESULT (IYorlDICOM::*get)(LONG *);
        size_t slot; // bytes of one slot
    } arrays[] = {
        {"Binary", &IYorlDICOM::put_BinaryValueCount, &IYorlDICOM::get_BinaryValueCount, 1},
        {"Char", &IYorlDICOM::put_CharValueCount, &IYorlDICOM::get_CharValueCount, 1},
        {"Short", &IYorlDICOM::put_ShortValueCount, &IYorlDICOM::get_ShortValueCount, 2},
        {"Long", &IYorlDICOM::put_LongValueCount, &IYorlDICOM::get_LongValueCount, 4},
        {"Float", &IYorlDICOM::put_FloatValueCount, &IYorlDICOM::get_FloatValueCount, 4},
        {"Double", &IYorlDICOM::put_DoubleValueCount, &IYorlDICOM::get_DoubleValueCount, 8},
        {"String", &IYorlDICOM::put_StringValueCount, &IYorlDICOM::get_StringValueCount, sizeof(std::string)},
        {"Age", &IYorlDICOM::put_AgeValueCount, &IYorlDICOM::get_AgeValueCount, sizeof(VALUEAGE)},
        {"Date", &IYorlDICOM::put_DateValueCount, &IYorlDICOM::get_DateValueCount, sizeof(VALUEDATE)},
        {"Time", &IYorlDICOM::put_TimeValueCount, &IYorlDICOM::get_TimeValueCount, sizeof(VALUETIME)},
        {"DateTime", &IYorlDICOM::put_DateTimeValueCount, &IYorlDICOM::get_DateTimeValueCount, sizeof(VALUEDATETIME)},
    };
    for (const auto &a : arrays) {
        const LONG past = static_cast<LONG>(std::min<size_t>(0x7FFFFFFE / a.slot + 1, 0x7FFFFFFF));
        for (LONG n : {LONG(0x7FFFFFFF), past}) {
            if (a.slot == 1 && n == past) continue; // a byte array's limit is INT_MAX itself
            ASSERT_EQ((dc->*a.put)(2), S_OK);
            yx::test::CapAllocations(size_t(64) << 20);
            const HRESULT hr = (dc->*a.put)(n);
            const size_t asked = yx::test::LargestAllocationAsked();
            yx::test::CapAllocations(0);
            EXPECT_LT(asked, size_t(1) << 20) << a.name << " " << n << ": no allocation of its size asked for";
            EXPECT_EQ(hr, static_cast<HRESULT>(0x800A0000u + 20001)) << a.name << " " << n;
            LONG got = -1;
            (dc->*a.get)(&got);
            EXPECT_EQ(got, 0) << a.name;
        }
        // below 0 empties, as 0 does
        ASSERT_EQ((dc->*a.put)(2), S_OK);
        for (LONG n : {LONG(-1), LONG(-0x7FFFFFFF - 1)}) {
            EXPECT_EQ((dc->*a.put)(n), S_OK) << a.name;
            LONG got = -1;
            (dc->*a.get)(&got);
            EXPECT_EQ(got, 0) << a.name;
        }
    }
    dc->Release();
    SetErrorInfo(0, nullptr);
}

// Every put of the control's type library whose name says it sizes
// something (Count, Size, Length, Width, Height) and takes one number, driven
// with the limits through IDispatch as a script would, under a memory cap of
// 256 MB (a larger request fails as memory that is not there): each answers,
// and none asks for more than what one value may hold.
TEST_F(DicomAlloc, SizingPutsOfTheTypeLibraryStayUnderTheCap) {
    ASSERT_EQ(RegisterServer(YX_COMDICOM_SO), S_OK);
    IDispatch *dc = nullptr;
    ASSERT_EQ(Create(u"YorlDICOM.YorlDICOMCtrl.121", IID_IDispatch, reinterpret_cast<void **>(&dc)), S_OK);
    ITypeInfo *ti = nullptr;
    ASSERT_EQ(dc->GetTypeInfo(0, 0x409, &ti), S_OK);
    TYPEATTR *ta = nullptr;
    ASSERT_EQ(ti->GetTypeAttr(&ta), S_OK);
    int driven = 0;
    for (UINT f = 0; f < ta->cFuncs; ++f) {
        FUNCDESC *fd = nullptr;
        if (ti->GetFuncDesc(f, &fd) != S_OK) continue;
        BSTR name = nullptr;
        UINT got = 0;
        ti->GetNames(fd->memid, &name, 1, &got);
        std::string n;
        for (UINT i = 0; name && i < SysStringLen(name); ++i) n.push_back(static_cast<char>(name[i]));
        SysFreeString(name);
        const VARTYPE vt = fd->cParams == 1 ? fd->lprgelemdescParam[0].tdesc.vt : VARTYPE(VT_EMPTY);
        const bool sizing = n.find("Count") != std::string::npos || n.find("Size") != std::string::npos ||
                            n.find("Length") != std::string::npos || n.find("Width") != std::string::npos ||
                            n.find("Height") != std::string::npos;
        const DISPID id = fd->memid;
        const bool put = fd->invkind == INVOKE_PROPERTYPUT;
        ti->ReleaseFuncDesc(fd);
        if (!put || !sizing || (vt != VT_I4 && vt != VT_I2 && vt != VT_R4 && vt != VT_R8)) continue;
        ++driven;
        for (LONG v : {LONG(0x7FFFFFFF), LONG(-0x7FFFFFFF - 1), LONG(-1), LONG(0x40000000), LONG(0x10000000)}) {
            VARIANT arg;
            VariantInit(&arg);
            arg.vt = VT_I4;
            arg.lVal = v;
            DISPID named = DISPID_PROPERTYPUT;
            DISPPARAMS dp = {&arg, &named, 1, 1};
            EXCEPINFO ei{};
            yx::test::CapAllocations(size_t(256) << 20);
            const HRESULT hr = dc->Invoke(id, IID_NULL, 0x409, DISPATCH_PROPERTYPUT, &dp, nullptr, &ei, nullptr);
            const size_t asked = yx::test::LargestAllocationAsked();
            yx::test::CapAllocations(0);
            SysFreeString(ei.bstrSource);
            SysFreeString(ei.bstrDescription);
            SysFreeString(ei.bstrHelpFile);
            EXPECT_TRUE(hr == S_OK || hr == DISP_E_EXCEPTION || hr == DISP_E_OVERFLOW) << n << " = " << v;
            EXPECT_LE(asked, size_t(ELEMENT_VALUE_BYTES_MAX)) << n << " = " << v;
        }
    }
    EXPECT_GE(driven, 11) << "the eleven value counts at least";
    ti->ReleaseTypeAttr(ta);
    ti->Release();
    dc->Release();
    SetErrorInfo(0, nullptr);
}

} // namespace
