// The DICOM control's value arrays when their memory is not there: a count
// setter reports status -1 (20001) whatever EnableMethodErrors says and
// leaves the array empty; the next try works.
#include "yxcomdicom.h"

#include "fail_alloc.h"
#include "yxcom_testkit.h"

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

} // namespace
