// The gray histogram's table when its memory is not there: the member reports
// -3 (20003) and keeps the table it had, size and counts; the next try grows it.
#include "yxcomraster.h"
#include "yxcomproc.h"

#include "fail_alloc.h"
#include "yxcom_testkit.h"

namespace {

class HistogramAlloc : public YxComKit {};

TEST_F(HistogramAlloc, GrayTableGrowthFails) {
    ASSERT_EQ(RegisterServer(YX_COMRASTER_SO), S_OK);
    ASSERT_EQ(RegisterServer(YX_COMPROC_SO), S_OK);
    IYorlRaster *raster = nullptr;
    IYorlRasterProcess *proc = nullptr;
    ASSERT_EQ(Create(u"YorlRaster.YorlRaster", IID_IYorlRaster, reinterpret_cast<void **>(&raster)), S_OK);
    ASSERT_EQ(Create(u"YorlRasterProcess.YorlRasterProcess", IID_IYorlRasterProcess,
                     reinterpret_cast<void **>(&proc)),
              S_OK);
    proc->put_EnableMethodErrors(VARIANT_FALSE);
    SHORT r = -1;
    ASSERT_EQ(raster->CreateBitmap(8, 8, 24, &r), S_OK);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(proc->Grayscale(raster, 12, &r), S_OK);
    ASSERT_EQ(r, 0);
    LONG before = 0;
    proc->get_HistogramGrayTableSize(&before);
    ASSERT_LT(before, 4096);
    ASSERT_GT(before, 0);
    proc->put_HistogramGrayTable(before - 1, 77);

    // each allocation of the call in turn: the growth failing is the one that shows
    bool sawGrowthFail = false;
    for (long n = 0;; ++n) {
        yx::test::FailAllocationAfter(n);
        r = -1;
        const HRESULT hr = proc->GetHistogramGray(raster, &r);
        const bool failed = yx::test::AllocationFailed();
        yx::test::FailAllocationAfter(-1);
        ASSERT_EQ(hr, S_OK);
        if (!failed) {
            EXPECT_EQ(r, 0);
            break;
        }
        if (r != 20003) continue;
        sawGrowthFail = true;
        LONG size = 0, last = 0;
        proc->get_HistogramGrayTableSize(&size);
        EXPECT_EQ(size, before);
        proc->get_HistogramGrayTable(before - 1, &last);
        EXPECT_EQ(last, 77);
        ASSERT_LT(n, 1000);
    }
    EXPECT_TRUE(sawGrowthFail);
    LONG size = 0;
    proc->get_HistogramGrayTableSize(&size);
    EXPECT_EQ(size, 4096);
    LONG total = 0;
    for (LONG i = 0; i < size; ++i) {
        LONG v = 0;
        proc->get_HistogramGrayTable(i, &v);
        total += v;
    }
    EXPECT_EQ(total, 64);
    proc->Release();
    raster->Release();
    SetErrorInfo(0, nullptr);
}

} // namespace
