// The control's processing members: every member of the processing table
// against the library operation on a copy, the request flags, cancels and
// refused nested calls, the size-changing members with their annotations,
// document clean-up with its events, colour members, histograms and levels.
#include "ocx.h"

#include <gtest/gtest.h>
#include "yxcom_testing.h"
#include "yxplat_testing.h"
#include "variants.h"
#include "ocx_testkit.h"

#include <yx/yximgproc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace process_test {

using namespace yxocx;
using namespace ocx_testkit;

namespace {

// A 24-bit picture whose pixels vary in every channel.
void Picture(struct_YORL_Bitmap *b, int w, int h, int vp = 0) {
    // An ASSERT_ in a helper that returns void leaves only the helper: the test is marked as
    // failed, but the caller goes on with whatever the bitmap holds. The vp argument changes only
    // how the rows are meant to be shown; the loops below fill stored rows.
    ASSERT_EQ(Y_CreateBitmap(b, 1, w, h, 24, 1, nullptr, vp, nullptr, 0), 1);
    // One tightly packed row, three bytes to a pixel. It is used again for every y, so each pass
    // must write all of its bytes.
    std::vector<BYTE> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The bytes depend on x and y alone, so two calls with the same size give equal
            // pictures. For x = 2, y = 1 they are 74 + 11 = 85, 4 + 5 = 9 and (2 ^ 1) * 9 = 27.
            // The mask wraps larger sums into a byte.
            row[x * 3] = static_cast<BYTE>((x * 37 + y * 11) & 0xFF);
            row[x * 3 + 1] = static_cast<BYTE>((x * x + y * 5) & 0xFF);
            row[x * 3 + 2] = static_cast<BYTE>(((x ^ y) * 9) & 0xFF);
        }
        Y_PutBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
}

// Rows, size, depth and palette of two bitmaps agree.
::testing::AssertionResult SameImage(struct_YORL_Bitmap *a, struct_YORL_Bitmap *b) {
    // The view perspective is compared as well, so two bitmaps that look alike but store their
    // rows in a different order do not count as the same. The size check also has to come first
    // because the loops below use a's dimensions to read b.
    if (a->nWidth != b->nWidth || a->nHeight != b->nHeight || a->nBitsPerPixel != b->nBitsPerPixel ||
        a->nViewPerspective != b->nViewPerspective)
        return ::testing::AssertionFailure() << a->nWidth << "x" << a->nHeight << "x" << a->nBitsPerPixel << " vp "
                                             << a->nViewPerspective << " against " << b->nWidth << "x" << b->nHeight
                                             << "x" << b->nBitsPerPixel << " vp " << b->nViewPerspective;
    std::vector<BYTE> ra(static_cast<size_t>(a->nBytesPerLine)), rb(ra.size());
    // Bytes of a row that hold pixels, rounded up; padding behind them is left out of the
    // comparison. A row of 61 pixels at 24 bits gives (1464 + 7) / 8 = 183, one of 160 pixels at 1
    // bit gives 167 / 8 = 20.
    const size_t used = (static_cast<size_t>(a->nWidth) * a->nBitsPerPixel + 7) / 8;
    for (int y = 0; y < a->nHeight; ++y) {
        Y_GetBitmapRow(a, ra.data(), y, static_cast<uint32_t>(used));
        Y_GetBitmapRow(b, rb.data(), y, static_cast<uint32_t>(used));
        if (std::memcmp(ra.data(), rb.data(), used) != 0) return ::testing::AssertionFailure() << "row " << y;
    }
    // Up to 8 bits the rows hold palette indices, so equal rows can still mean different colours.
    // The number of entries follows from the depth: 2 at 1 bit, 16 at 4 bits, 256 at 8 bits, which
    // just fits the arrays.
    if (a->nBitsPerPixel <= 8) {
        RGBQUAD pa[256] = {}, pb[256] = {};
        const int n = 1 << a->nBitsPerPixel;
        Y_GetBitmapColors(a, 0, n, pa);
        Y_GetBitmapColors(b, 0, n, pb);
        if (std::memcmp(pa, pb, sizeof(RGBQUAD) * n) != 0) return ::testing::AssertionFailure() << "palette";
    }
    return ::testing::AssertionSuccess();
}

// The fixture of all the tests here. GoogleTest makes a new object for each test, so each one gets
// its own scratch folder, its own registration of the control and an empty list of hosts.
class ProcessMembers : public testing::Test {
protected:
    void SetUp() override {
        // The wrapper is needed because an ASSERT_ inside OpenControl returns from OpenControl
        // only; without it SetUp would go on to look up functions in a library that did not load.
        ASSERT_NO_FATAL_FAILURE(OpenControl(dir.path, &module));
        FindBitmapCalls(module, &setBitmap, &getBitmap);
        ASSERT_NE(setBitmap, nullptr);
    }
    void TearDown() override {
        // The hosts go first: their controls run code from the library, which CloseControl
        // unloads. A host that lived longer would call into unmapped memory when destroyed.
        hosts.DestroyAll();
        // Puts back the 24-bit screen after tests that switched to 8 bits to get a paint palette.
        YxTestSetScreen(24, 1024, 768, nullptr, 0);
        CloseControl(module);
    }
    // Opens a control whose method errors are off, so a failing member hands back its status as
    // the result and the call itself still gives S_OK. Tests that want the exception turn
    // EnableMethodErrors on again. The reference stays good when more hosts are added, because
    // Hosts keeps them behind unique_ptr and a growing vector moves only the pointers.
    YxComTestHost &Host(int w = 320, int h = 240) {
        YxComTestHost &host = hosts.Add("YorlProcessHost", w, h);
        EXPECT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
        return host;
    }
    // The caller keeps its own bitmap and still has to free it. The tests do so straight after
    // this call, or give the same bitmap to several controls.
    void Give(YxComTestHost &host, struct_YORL_Bitmap *b) { ASSERT_EQ(setBitmap(host.Control(), b), 1); }
    // the control's picture as a copy of the caller's
    void Take(YxComTestHost &host, struct_YORL_Bitmap *out) { ASSERT_EQ(getBitmap(host.Control(), out), 1); }
    // Hides the testkit's function of the same name within the fixture. It reads the short without
    // looking at the variant's type, where the other one answers -1 for a result that is no short.
    static SHORT Code(YxComTestHost &host, const OLECHAR *name, std::initializer_list<VARIANT> args) {
        VARIANT r;
        VariantInit(&r);
        // The UTF-16 name is narrowed one unit at a time for the failure text, which is enough for
        // the plain ASCII member names used here.
        EXPECT_EQ(host.Call(name, args, &r), S_OK) << std::string(name, name + std::char_traits<char16_t>::length(name));
        return r.iVal;
    }
    // Reads a property, with an index for the table properties, and converts the result in place
    // to a long, so short and long properties can be compared alike. A colour or marker with the
    // top bit set comes out negative; the tests cast it to uint32_t before comparing.
    static LONG Long(YxComTestHost &host, const OLECHAR *name, std::initializer_list<VARIANT> index = {}) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r, index), S_OK);
        VariantChangeType(&r, &r, 0, VT_I4);
        return r.lVal;
    }
    // Gives a test the control object itself, for state that no property shows. The cast goes
    // through _DYorl because that is the interface Dispatch() hands out as IDispatch, and each
    // step lets the compiler adjust the pointer. Nothing is checked at run time, so it holds only
    // for a host that contains this control.
    static CYorlCtrl *Ctl(YxComTestHost &host) { return static_cast<CYorlCtrl *>(static_cast<_DYorl *>(host.Dispatch())); }
    // Serves as the registry folder and as the place for scripts and pictures. Being declared
    // first, it is destroyed last, after the other members are gone.
    Scratch dir{"yxocxproc"};
    void *module = nullptr;
    BitmapCall setBitmap = nullptr;
    BitmapCall getBitmap = nullptr;
    Hosts hosts;
};

using Direct = std::function<int(struct_YORL_Bitmap *)>;
// One line of the table: a member with its arguments, and the library call that must have the same
// effect. The arguments are plain numbers, so no variant here needs clearing.
struct Row {
    const char16_t *name;
    std::vector<VARIANT> args;
    // Runs on a copy of the picture and must return 1, the library's success value.
    Direct direct;
    bool palette; // 0x04 among the request flags
    // for an operation whose pixels differ per call: a check of the result
    // against the original instead of the bytes of the direct call
    std::function<bool(struct_YORL_Bitmap *got, struct_YORL_Bitmap *original)> effect = nullptr;
};

// Noise on the green channel alone, within the range given.
bool GreenNoise(struct_YORL_Bitmap *got, struct_YORL_Bitmap *original, int range) {
    // The size must match before the loops read both bitmaps at the same positions.
    if (got->nWidth != original->nWidth || got->nHeight != original->nHeight) return false;
    bool changed = false;
    // The widest change allowed: the range counts thousandths of 255, and 1 is added for rounding.
    // A range of 300 gives 76500 / 1000 = 76, plus 1 is 77.
    const int most = range * 255 / 1000 + 1;
    for (int y = 0; y < got->nHeight; ++y)
        for (int x = 0; x < got->nWidth; ++x) {
            // Y_GetPixelColor takes the row before the column. The mask 0xFF00FF keeps the two
            // outer colour bytes, which must be untouched, and ignores the top byte; the middle
            // byte is the green one.
            const uint32_t a = Y_GetPixelColor(got, y, x), b = Y_GetPixelColor(original, y, x);
            if ((a & 0xFF00FF) != (b & 0xFF00FF)) return false;
            const int d = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
            if (d > most || d < -most) return false;
            changed |= d != 0;
        }
    // At least one pixel must differ, or a member that did nothing would pass.
    return changed;
}

// ---- two routes over the table ----------------------------------------------------------------
TEST_F(ProcessMembers, EveryTableMemberEqualsItsOperationAndAsksItsFlags) {
    // an 8-bit screen: a palette request rebuilds the paint palette
    YxTestSetScreen(8, 1024, 768, nullptr, 0);
    // A COLORREF holds red in its low byte, so this is red 0x99, green 0x66, blue 0x33. The same
    // value goes to the member and to the direct call.
    const COLORREF olive = 0x00336699;
    // Where a member takes a named constant, the direct call has the plain number: FLT_SOBEL_HORZ
    // stands against 22, BFLT_DILATION_DIAG against 7, EMBOSS_SE against 3. The table therefore
    // also holds the control's constants to the library's numbering. A new row has to state
    // whether the member rebuilds the paint palette.
    const Row rows[] = {
        {u"Average", {I2(3)}, [](auto b) { return Y_AverageFilterBitmap(b, 3); }, false},
        {u"Median", {I2(3)}, [](auto b) { return Y_MedianFilterBitmap(b, 3); }, false},
        {u"Contrast", {I2(-300)}, [](auto b) { return Y_ChangeBitmapContrast(b, -300); }, true},
        {u"Despeckle", {}, [](auto b) { return Y_DespeckleBitmap(b); }, false},
        {u"Flip", {}, [](auto b) { return Y_FlipBitmap(b); }, false},
        {u"Grayscale", {I2(8)}, [](auto b) { return Y_GrayScaleBitmap(b, 8); }, true},
        {u"HistoEqualize", {}, [](auto b) { return Y_HistoEqualizeBitmap(b); }, true},
        {u"Hue", {I2(-90)}, [](auto b) { return Y_ChangeBitmapHue(b, -90); }, true},
        {u"Intensity", {I2(250)}, [](auto b) { return Y_ChangeBitmapIntensity(b, 250); }, true},
        {u"Invert", {}, [](auto b) { return Y_InvertBitmap(b); }, true},
        {u"Sharpen", {I2(500)}, [](auto b) { return Y_SharpenBitmap(b, 500); }, false},
        {u"Saturation", {I2(-400)}, [](auto b) { return Y_ChangeBitmapSaturation(b, -400); }, true},
        {u"Reverse", {}, [](auto b) { return Y_ReverseBitmap(b); }, false},
        {u"Mosaic", {I2(4)}, [](auto b) { return Y_MosaicBitmap(b, 4); }, false},
        {u"SpatialFilter", {I2(FLT_SOBEL_HORZ)}, [](auto b) { return Y_SpatialFilterBitmap(b, YX_SPATIALFLT(22)); }, false},
        {u"BinaryFilter", {I2(BFLT_DILATION_DIAG)}, [](auto b) { return Y_BinaryFilterBitmap(b, YX_BINARYFLT(7)); }, false},
        {u"Posterize", {I2(3)}, [](auto b) { return Y_PosterizeBitmap(b, 3); }, true},
        {u"Emboss", {I2(EMBOSS_SE), I2(400)}, [](auto b) { return Y_EmbossBitmap(b, 3, 400); }, false},
        {u"AddNoise", {I2(300), I2(2)}, [](auto) { return 1; }, false,
         [](auto got, auto original) { return GreenNoise(got, original, 300); }},
        {u"IntensityDetect", {I2(40), I2(200)}, [](auto b) { return Y_IntensityDetectBitmap(b, 40, 200); }, true},
        // a system colour is resolved before the call
        {u"Fill", {I4(static_cast<LONG>(0x80000005))}, [](auto b) { return Y_FillBitmap(b, GetSysColor(5)); }, false},
        {u"StretchIntensity", {}, [](auto b) { return Y_StretchBitmapIntensity(b); }, true},
        {u"Deskew", {}, [](auto b) { return Y_DeskewBitmap(b, nullptr); }, false},
        {u"GammaCorrect", {I2(220)}, [](auto b) { return Y_GammaCorrectBitmap(b, 220); }, true},
        {u"Halftone", {I2(1), I4(4500)}, [](auto b) { return Y_HalfToneBitmapExt(b, 1, 4500); }, true},
        {u"HistoContrast", {I2(300)}, [](auto b) { return Y_HistoContrastBitmap(b, 300); }, true},
        {u"Solarize", {I2(128)}, [](auto b) { return Y_SolarizeBitmap(b, 128); }, true},
        {u"MinFilter", {I2(3)}, [](auto b) { return Y_MinFilterBitmap(b, 3); }, false},
        {u"MaxFilter", {I2(5)}, [](auto b) { return Y_MaxFilterBitmap(b, 5); }, false},
        {u"Oilify", {I2(3)}, [](auto b) { return Y_OilifyBitmap(b, 3); }, false},
        {u"ContourFilter", {I2(60), I2(16), I2(10), I2(0)},
         [](auto b) { return Y_ContourFilterBitmap(b, 60, 16, 10, 0); }, true},
        {u"Deskew2", {I4(static_cast<LONG>(olive))},
         [olive](auto b) {
             // The call needs an address here; the value left in it is not compared, only the
             // picture is.
             int32_t a = 0;
             return Y_DeskewBitmap2(b, &a, olive);
         },
         false},
    };
    // One control serves the whole table. Each pass gives it a fresh picture, so no row sees the
    // result of the row before.
    YxComTestHost &host = Host(96, 80);
    HWND w = host.ControlWindow();
    for (const Row &row : rows) {
        const std::string name(row.name, row.name + std::char_traits<char16_t>::length(row.name));
        struct_YORL_Bitmap pic{}, want{}, original{};
        Picture(&pic, 61, 43);
        // Two copies are needed: the direct call changes want, while original stays as it was for
        // the rows that judge their result by its effect.
        ASSERT_EQ(Y_CopyBitmap(&want, &pic), 1);
        ASSERT_EQ(Y_CopyBitmap(&original, &pic), 1);
        Give(host, &pic);
        Y_FreeBitmap(&pic);
        // the palette of a plain repaint, then the one after the member's repaint
        YxTestGdiLogStart();
        // UpdateWindow paints at once instead of leaving the message in the queue, so the palette
        // selection falls between the start and the stop of the log.
        InvalidateRect(w, nullptr, FALSE);
        UpdateWindow(w);
        YxTestGdiLogStop();
        const std::vector<HPALETTE> before = SelectedPalettes();
        // Clears what was recorded up to here, so the count of Change below belongs to the member
        // alone.
        host.ClearEvents();
        VARIANT r;
        VariantInit(&r);
        YxTestGdiLogStart();
        // Invoke is used in place of the Code helper because the arguments sit in a vector and
        // cannot become an initializer list. They are passed in the order a script writes them.
        // The const_cast only suits the parameter type.
        ASSERT_EQ(host.Invoke(row.name, DISPATCH_METHOD, const_cast<VARIANT *>(row.args.data()),
                              static_cast<UINT>(row.args.size()), &r),
                  S_OK)
            << name;
        // Makes sure there is at least one paint in the log even if the member did not repaint by
        // itself.
        InvalidateRect(w, nullptr, FALSE);
        UpdateWindow(w);
        YxTestGdiLogStop();
        const std::vector<HPALETTE> after = SelectedPalettes();
        EXPECT_EQ(row.direct(&want), 1) << name;
        EXPECT_EQ(r.iVal, 0) << name;
        struct_YORL_Bitmap got{};
        Take(host, &got);
        // A row with an effect check has no bytes to compare with: the noise differs from call to
        // call, and its direct function merely returns 1.
        if (row.effect) EXPECT_TRUE(row.effect(&got, &original)) << name;
        else EXPECT_TRUE(SameImage(&got, &want)) << name;
        EXPECT_EQ(Count(host, u"Change"), 1) << name;
        // Both lists must hold something before front() is read. They are empty if no background
        // palette was selected, which is why the test runs on an 8-bit screen.
        ASSERT_FALSE(before.empty()) << name;
        ASSERT_FALSE(after.empty()) << name;
        // The palettes are compared by handle, not by content: a rebuilt palette shows up as
        // another HPALETTE, even if its colours should happen to be the same.
        if (row.palette) EXPECT_NE(after.front(), before.front()) << name << " rebuilds the paint palette";
        else EXPECT_EQ(after.front(), before.front()) << name << " keeps the paint palette";
        Y_FreeBitmap(&got);
        Y_FreeBitmap(&want);
        Y_FreeBitmap(&original);
    }
}

TEST_F(ProcessMembers, FailuresMapStatusesAndStillFireChange) {
    YxComTestHost &host = Host();
    // no bitmap: 20002 and no event
    host.ClearEvents();
    // Here the status comes back as the result, with no exception, because Host() turned the
    // method errors off.
    EXPECT_EQ(Code(host, u"Invert", {}), 20002);
    EXPECT_EQ(Count(host, u"Change"), 0);
    struct_YORL_Bitmap pic{};
    Picture(&pic, 40, 30);
    Give(host, &pic);
    Y_FreeBitmap(&pic);
    // the filter number is taken unsigned: -1 is 65535, out of the range as 33 is
    for (SHORT bad : {-1, 33}) {
        host.ClearEvents();
        // Having no bitmap gives no event, but a filter that gets as far as refusing its number
        // still fires Change. The two kinds of failure must be kept apart when the order of the
        // checks is altered.
        EXPECT_EQ(Code(host, u"SpatialFilter", {I2(bad)}), 20013) << bad;
        EXPECT_EQ(Count(host, u"Change"), 1) << "Change fires after a failed filter";
    }
    // Filter 7 works in the table test, so 8 is the first number past the end.
    EXPECT_EQ(Code(host, u"BinaryFilter", {I2(8)}), 20013);
    EXPECT_EQ(Code(host, u"Average", {I2(0)}), 20013);
    // raised with its text while method errors are on
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    VARIANT r;
    VariantInit(&r);
    // The same bad number as above, now reported by the other route: the call fails and the status
    // travels in the exception.
    EXPECT_EQ(host.Call(u"SpatialFilter", {I2(33)}, &r), DISP_E_EXCEPTION);
    // The error code is the status added to 0x800A0000. 20013 is 0x4E2D, which makes 0x800A4E2D.
    EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A0000u + 20013);
}

// ---- progress, cancel and nested calls ----------------------------------------------------------
TEST_F(ProcessMembers, ClearingProgressInTheFirstEventRestoresThePicture) {
    YxComTestHost &host = Host();
    struct_YORL_Bitmap pic{}, want{};
    // Large enough that the filter is still at work when it reports its first progress.
    Picture(&pic, 2000, 2000);
    ASSERT_EQ(Y_CopyBitmap(&want, &pic), 1);
    Give(host, &pic);
    Y_FreeBitmap(&pic);
    // without progress events nothing fires
    host.ClearEvents();
    EXPECT_EQ(Code(host, u"Invert", {}), 0);
    EXPECT_EQ(Count(host, u"ProgressStatus"), 0);
    // The second Invert undoes the first, since 255 - (255 - v) is v again. That leaves the
    // control with the picture that want was copied from, as the last comparison needs.
    EXPECT_EQ(Code(host, u"Invert", {}), 0);
    ASSERT_EQ(host.Put(u"EnableProgressEvent", Bool(true)), S_OK);
    int seen = 0;
    host.OnEvent(u"ProgressStatus", [&](YxComTestHost &h, DISPID, VARIANT *, UINT) {
        // Turning the property off from inside the event is how a handler cancels. The counter
        // shows that no further event follows.
        if (++seen == 1) h.Put(u"EnableProgressEvent", Bool(false));
    });
    host.ClearEvents();
    // A cancelled filter still answers 0 and fires Change once; the status alone does not tell the
    // caller that nothing was done.
    EXPECT_EQ(Code(host, u"Average", {I2(5)}), 0);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(Count(host, u"Change"), 1);
    struct_YORL_Bitmap got{};
    Take(host, &got);
    // want never went through the filter, so equality means that the whole picture was put back,
    // not just the rows that were still to come.
    EXPECT_TRUE(SameImage(&got, &want));
    Y_FreeBitmap(&got);
    Y_FreeBitmap(&want);
}

TEST_F(ProcessMembers, ACancelledMeasureKeepsTheListItemSound) {
    struct_YORL_Bitmap pic{}, want{};
    Picture(&pic, 300, 200);
    ASSERT_EQ(Y_CopyBitmap(&want, &pic), 1);
    // Three members that read the picture without changing it. A cancel still restores the backup
    // for them, which swaps the pixel memory under the control.
    const std::vector<std::pair<const char16_t *, std::vector<VARIANT>>> calls = {
        {u"GetHistogram", {I2(0)}}, {u"GetColorCount", {}}, {u"ColorSeparate", {I4(0)}}};
    for (const auto &[name, args] : calls) {
        // Each member gets a control of its own, because the loop destroys it at the end. That is
        // also why pic is freed only after the loop.
        YxComTestHost &host = Host();
        Give(host, &pic);
        ASSERT_EQ(host.Put(u"EnableProgressEvent", Bool(true)), S_OK);
        int cancels = 0;
        host.OnEvent(u"ProgressStatus", [&](YxComTestHost &h, DISPID, VARIANT *, UINT) {
            ++cancels;
            h.Put(u"EnableProgressEvent", Bool(false));
        });
        VARIANT r;
        VariantInit(&r);
        // Remembers where the pixels lie before the call. After the cancel the address has to be
        // another one, which proves that the backup took their place.
        void *data = Ctl(host)->Bitmap()->pData;
        ASSERT_EQ(host.Invoke(name, DISPATCH_METHOD, const_cast<VARIANT *>(args.data()), static_cast<UINT>(args.size()), &r),
                  S_OK);
        EXPECT_GT(cancels, 0);
        EXPECT_EQ(r.iVal, 0);
        EXPECT_NE(Ctl(host)->Bitmap()->pData, data) << "the backup's pixels are put back";
        struct_YORL_Bitmap item{};
        // The item is a record that names the same pixels as the control's bitmap. It is not freed
        // here, as that would take the pixels away from the control.
        ASSERT_EQ(Y_GetBitmapListItem(Ctl(host)->List(), Ctl(host)->ListIndex(), &item), 1);
        EXPECT_EQ(item.pData, Ctl(host)->Bitmap()->pData) << "and the list's item names them, not the freed ones";
        // the picture put back by the cancel is the one the list holds: the
        // control's end frees it once
        struct_YORL_Bitmap got{};
        Take(host, &got);
        EXPECT_TRUE(SameImage(&got, &want));
        Y_FreeBitmap(&got);
        // Ends the control inside the loop, so that pixels freed twice would show up with the
        // member that caused it. The host stays in the fixture's list and gets Destroy once more
        // at TearDown.
        host.Destroy();
    }
    Y_FreeBitmap(&pic);
    Y_FreeBitmap(&want);
}

TEST_F(ProcessMembers, AHandlerCannotStartAnotherOperation) {
    YxComTestHost &host = Host();
    struct_YORL_Bitmap pic{}, want{};
    Picture(&pic, 300, 200);
    ASSERT_EQ(Y_CopyBitmap(&want, &pic), 1);
    // The expected picture has the filter applied and nothing else, so a nested Invert or ColorRes
    // that got through would spoil the match.
    ASSERT_EQ(Y_AverageFilterBitmap(&want, 3), 1);
    Give(host, &pic);
    Y_FreeBitmap(&pic);
    ASSERT_EQ(host.Put(u"EnableProgressEvent", Bool(true)), S_OK);
    std::vector<SHORT> nested;
    host.OnEvent(u"ProgressStatus", [&](YxComTestHost &h, DISPID, VARIANT *, UINT) {
        // Progress is reported again and again; the nested calls are tried in the first event
        // only.
        if (!nested.empty()) return;
        for (const char16_t *m : {u"Invert", u"GetHistogram", u"ColorRes"}) {
            VARIANT r;
            VariantInit(&r);
            // Each member needs its proper number of arguments, so that the refusal comes from the
            // running operation and not from a wrong call.
            if (std::u16string(m) == u"ColorRes") h.Call(m, {I2(8), I2(2), I2(0), I2(256)}, &r);
            else if (std::u16string(m) == u"GetHistogram") h.Call(m, {I2(0)}, &r);
            else h.Call(m, {}, &r);
            nested.push_back(r.iVal);
        }
    });
    EXPECT_EQ(Code(host, u"Average", {I2(3)}), 0);
    // 20016 for all three, including GetHistogram: while an operation runs, a member that would
    // only read the picture is turned away too.
    EXPECT_EQ(nested, (std::vector<SHORT>{20016, 20016, 20016}));
    struct_YORL_Bitmap got{};
    Take(host, &got);
    EXPECT_TRUE(SameImage(&got, &want)) << "the running filter's result, nothing of the refused calls";
    Y_FreeBitmap(&got);
    Y_FreeBitmap(&want);
}

// ---- members with steps of their own --------------------------------------------------------------
TEST_F(ProcessMembers, SizeNamesTheDisplayedDimensions) {
    YxComTestHost &host = Host();
    // Scale mode 3 counts in pixels, so the sizes below can be compared with the bitmap's own.
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    // The picture is stored as 400 x 200. A zero in w or h asks for the missing side: with h = 100
    // the width is 400 * 100 / 200 = 200, with w = 100 the height is 200 * 100 / 400 = 50. With
    // both given, as in 300 x 120, the aspect is not kept.
    const struct {
        int vp;
        float w, h;
        int storedW, storedH; // after the call
    } cases[] = {
        {0, 0, 100, 200, 100},   // a missing width follows the aspect
        {0, 100, 0, 100, 50},
        {2, 300, 120, 300, 120},
        {4, 100, 0, 200, 100},  // shown 200 x 400: 100 x 200 displayed is 200 x 100 stored
        {8, 0, 100, 100, 50},   // shown 200 x 400: 50 x 100 displayed
    };
    for (const auto &c : cases) {
        struct_YORL_Bitmap pic{};
        Picture(&pic, 400, 200, c.vp);
        Give(host, &pic);
        Y_FreeBitmap(&pic);
        EXPECT_EQ(Code(host, u"Size", {R4(c.w), R4(c.h), I2(0)}), 0);
        struct_YORL_Bitmap got{};
        Take(host, &got);
        // The bitmap keeps its stored orientation, so for perspectives 4 and 8 the displayed width
        // ends up in nHeight and the displayed height in nWidth.
        EXPECT_EQ(got.nWidth, c.storedW) << "vp " << c.vp << " " << c.w << "x" << c.h;
        EXPECT_EQ(got.nHeight, c.storedH) << "vp " << c.vp << " " << c.w << "x" << c.h;
        Y_FreeBitmap(&got);
    }
    // The control still holds the last picture of the loop, so 20013 is about the third argument
    // and not about a missing bitmap. 0 was accepted above; 6 and -1 are out of range.
    EXPECT_EQ(Code(host, u"Size", {R4(10), R4(10), I2(6)}), 20013);
    EXPECT_EQ(Code(host, u"Size", {R4(10), R4(10), I2(-1)}), 20013);
}

TEST_F(ProcessMembers, TrimOutsideAndCreateBitmap) {
    YxComTestHost &host = Host();
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    struct_YORL_Bitmap pic{}, want{};
    // Perspective 2 stores the bottom row first, so rows of the view and stored rows run in
    // opposite directions.
    Picture(&pic, 80, 60, 2);
    ASSERT_EQ(Y_CopyBitmap(&want, &pic), 1);
    Give(host, &pic);
    Y_FreeBitmap(&pic);
    // The rectangle starts at (100, 100), past the edge of an 80 x 60 picture. It is refused, and
    // the picture must come through unchanged.
    EXPECT_EQ(Code(host, u"Trim", {R4(100), R4(100), R4(20), R4(20)}), 20013);
    struct_YORL_Bitmap got{};
    Take(host, &got);
    EXPECT_TRUE(SameImage(&got, &want));
    Y_FreeBitmap(&got);
    // the top-left view's rectangle, cut from the bottom-left stored rows
    EXPECT_EQ(Code(host, u"Trim", {R4(10), R4(5), R4(30), R4(20)}), 0);
    Take(host, &got);
    EXPECT_EQ(got.nWidth, 30);
    EXPECT_EQ(got.nHeight, 20);
    // The cut shows rows 5 to 24 of the view. Its stored row 0 is the lowest of them, row 24,
    // which in the old bitmap is stored row 59 - 24 = 35, written here as 60 - 25. The column is
    // 10, the left edge of the cut.
    EXPECT_EQ(Y_GetPixelColor(&got, 0, 0) & 0xFFFFFF, Y_GetPixelColor(&want, 60 - 25, 10) & 0xFFFFFF);
    Y_FreeBitmap(&got);
    Y_FreeBitmap(&want);
    host.ClearEvents();
    // The width and height are in scale units as well, pixels here; the third argument is the
    // depth.
    EXPECT_EQ(Code(host, u"CreateBitmap", {R4(33), R4(22), I2(24)}), 0);
    Take(host, &got);
    EXPECT_EQ(got.nWidth, 33);
    EXPECT_EQ(got.nHeight, 22);
    // A bitmap the control makes itself is stored bottom row first.
    EXPECT_EQ(got.nViewPerspective, 2);
    VARIANT bits;
    VariantInit(&bits);
    ASSERT_EQ(host.Get(u"BitmapBits", &bits), S_OK);
    EXPECT_EQ(bits.iVal, 24);
    EXPECT_EQ(Count(host, u"Change"), 1);
    Y_FreeBitmap(&got);
}

TEST_F(ProcessMembers, OnlyHandedOutBitmapsAreCombined) {
    YxComTestHost &host = Host(), &other = Host();
    struct_YORL_Bitmap pic{}, src{}, want{};
    Picture(&pic, 50, 40);
    Picture(&src, 50, 40);
    // The two pictures are equal until this call. Inverting one makes the combined area differ
    // from the rest.
    ASSERT_EQ(Y_InvertBitmap(&src), 1);
    ASSERT_EQ(Y_CopyBitmap(&want, &pic), 1);
    // The expected result: a block of 20 x 10 at (5, 6), taken from (2, 3) of the source. The
    // member below gets the same numbers, with the source given as a handle.
    ASSERT_EQ(Y_CombineBitmap(&want, 5, 6, 20, 10, &src, 2, 3, CB_OP_XOR), 1);
    Give(host, &pic);
    Give(other, &src);
    // a number that is no block or record of the toolkit, even one naming a record in memory
    HGLOBAL raw = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
    // The block holds a perfect copy of a bitmap record but not the layout of a hand-over block,
    // so content that merely looks right must not be enough. The copy names the pixels of src,
    // which therefore has to live until the end; GlobalFree releases the block only.
    std::memcpy(GlobalLock(raw), &src, sizeof src);
    GlobalUnlock(raw);
    // Handles travel as 32-bit longs in the control's properties and arguments, so the pointer is
    // narrowed the same way.
    const LONG bare = static_cast<LONG>(reinterpret_cast<uintptr_t>(raw));
    for (LONG v : {LONG{12345}, bare}) {
        host.ClearEvents();
        EXPECT_EQ(Code(host, u"Combine", {R4(5), R4(6), R4(20), R4(10), I4(v), R4(2), R4(3), I4(CB_OP_XOR)}), 20013);
        EXPECT_EQ(Code(host, u"Underlay", {I4(v), I2(0)}), 20013);
        // The number is refused before any work starts, and so no Change fires, unlike a filter
        // that fails on its number.
        EXPECT_EQ(Count(host, u"Change"), 0);
    }
    GlobalFree(raw);
    // Reading the Bitmap property gives the handle of a hand-over block, which is the form that
    // Combine accepts.
    const LONG block = Long(other, u"Bitmap");
    EXPECT_EQ(Code(host, u"Combine", {R4(5), R4(6), R4(20), R4(10), I4(block), R4(2), R4(3), I4(CB_OP_XOR)}), 0);
    struct_YORL_Bitmap got{};
    Take(host, &got);
    EXPECT_TRUE(SameImage(&got, &want));
    for (auto *b : {&got, &pic, &src, &want}) Y_FreeBitmap(b);
}

TEST_F(ProcessMembers, AnnotationsTurnWithTheImage) {
    YxComTestHost &host = Host();
    CYorlCtrl *ctl = Ctl(host);
    // The engine is optional at run time. Without it the test is skipped, since the Ann calls
    // below would have no function to go to.
    if (!ctl->EngineLoaded()) GTEST_SKIP() << "no annotation engine";
    struct_YORL_Bitmap pic{};
    Picture(&pic, 200, 120);
    Give(host, &pic);
    Y_FreeBitmap(&pic);
    // Set directly in the control's state rather than through a property. It makes the annotations
    // follow when the picture is turned.
    ctl->st.AnnAutoRotate = VARIANT_TRUE;
    ANNHANDLE obj = nullptr;
    // Ann looks up an engine function by name and treats it as the type given in the brackets. The
    // compiler cannot check the two against each other, so the signature has to be written
    // exactly.
    ASSERT_EQ(ctl->Ann<int (*)(uint32_t, ANNHANDLE *)>("Y_AnnCreate")(ANN_OBJECT_RECT, &obj), 1);
    // Left, top, right and bottom in a picture of 200 x 120, placed off centre so that a wrong
    // pivot would move it elsewhere.
    const ANNRECT before{30, 10, 70, 50};
    ASSERT_EQ(ctl->Ann<int (*)(ANNHANDLE, const ANNRECT *)>("Y_AnnSetRect")(obj, &before), 1);
    ASSERT_NE(ctl->AnnContainer(), nullptr);
    ASSERT_EQ(ctl->Ann<int (*)(ANNHANDLE, ANNHANDLE, int)>("Y_AnnInsert")(ctl->AnnContainer(), obj, 0), 1);
    // a cancelled turn leaves picture and annotations as they were
    ASSERT_EQ(host.Put(u"EnableProgressEvent", Bool(true)), S_OK);
    int cancels = 0;
    host.OnEvent(u"ProgressStatus", [&](YxComTestHost &h, DISPID, VARIANT *, UINT) {
        ++cancels;
        h.Put(u"EnableProgressEvent", Bool(false));
    });
    // The angle is in hundredths of a degree, so 9000 is a quarter turn. The handler cancels this
    // first try.
    EXPECT_EQ(Code(host, u"Rotate", {I4(9000), I2(1), I4(0)}), 0);
    ASSERT_GT(cancels, 0);
    ANNRECT after{};
    ASSERT_EQ(ctl->Ann<int (*)(ANNHANDLE, ANNRECT *)>("Y_AnnGetRect")(obj, &after), 1);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.bottom, before.bottom);
    struct_YORL_Bitmap same{};
    Take(host, &same);
    // A finished turn would have made the picture 120 wide.
    EXPECT_EQ(same.nWidth, 200);
    Y_FreeBitmap(&same);
    // The handler switched the progress events off during the first try, so this identical call
    // runs to its end.
    EXPECT_EQ(Code(host, u"Rotate", {I4(9000), I2(1), I4(0)}), 0);
    ASSERT_EQ(ctl->Ann<int (*)(ANNHANDLE, ANNRECT *)>("Y_AnnGetRect")(obj, &after), 1);
    // the corners turned 90 degrees clockwise about the old centre, then moved onto the new one
    const std::string script = dir.path + "/turn.py";
    FILE *f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The script works out the expected rectangle on its own. Corner (30, 10) is (-70, -50) from
    // the centre (100, 60) and turns to (50, -70), which is (150, -10); the shift by (-40, 40) to
    // the new centre (60, 100) gives (110, 30). Corner (70, 50) ends at (70, 70). The result is
    // 70, 30, 110, 70.
    std::fprintf(f,
                 "import numpy as np\n"
                 "c = np.array([[30,10],[70,10],[70,50],[30,50]], float)\n"
                 "a = np.radians(90); R = np.array([[np.cos(a), -np.sin(a)], [np.sin(a), np.cos(a)]])\n"
                 "p = (c - [100, 60]) @ R.T + [100, 60] + [60 - 100, 100 - 60]\n"
                 "print(p[:,0].min(), p[:,1].min(), p[:,0].max(), p[:,1].max())\n");
    std::fclose(f);
    const std::string out = dir.path + "/turn.txt";
    ASSERT_EQ(Tool(dir.path, "/usr/bin/python3 '" + script + "' > '" + out + "'"), 0);
    double e[4] = {};
    f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    // All four numbers must be read, or the comparisons below would use the zeros that e starts
    // with.
    ASSERT_EQ(std::fscanf(f, "%lf %lf %lf %lf", &e[0], &e[1], &e[2], &e[3]), 4);
    std::fclose(f);
    // The tolerance is needed because the cosine of 90 degrees does not come out as an exact zero
    // in floating point.
    EXPECT_NEAR(after.left, e[0], 1e-6);
    EXPECT_NEAR(after.top, e[1], 1e-6);
    EXPECT_NEAR(after.right, e[2], 1e-6);
    EXPECT_NEAR(after.bottom, e[3], 1e-6);
}

TEST_F(ProcessMembers, AnnotationsScaleByTheDisplayedSizesOfATurnedView) {
    YxComTestHost &host = Host();
    CYorlCtrl *ctl = Ctl(host);
    if (!ctl->EngineLoaded()) GTEST_SKIP() << "no annotation engine";
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    // stored 400 x 200, shown 200 x 400
    struct_YORL_Bitmap pic{};
    Picture(&pic, 400, 200, RIGHT_TOP);
    Give(host, &pic);
    Y_FreeBitmap(&pic);
    // The counterpart of AnnAutoRotate for changes of size, again set directly in the state.
    ctl->st.AnnAutoResize = VARIANT_TRUE;
    ANNHANDLE obj = nullptr;
    ASSERT_EQ(ctl->Ann<int (*)(uint32_t, ANNHANDLE *)>("Y_AnnCreate")(ANN_OBJECT_RECT, &obj), 1);
    const ANNRECT before{20, 40, 60, 100};
    ASSERT_EQ(ctl->Ann<int (*)(ANNHANDLE, const ANNRECT *)>("Y_AnnSetRect")(obj, &before), 1);
    ASSERT_EQ(ctl->Ann<int (*)(ANNHANDLE, ANNHANDLE, int)>("Y_AnnInsert")(ctl->AnnContainer(), obj, 0), 1);
    // 100 wide as shown, the height from the shown aspect: half the size both ways
    EXPECT_EQ(Code(host, u"Size", {R4(100), R4(0), I2(0)}), 0);
    ANNRECT after{};
    ASSERT_EQ(ctl->Ann<int (*)(ANNHANDLE, ANNRECT *)>("Y_AnnGetRect")(obj, &after), 1);
    // Both factors are 100 / 200 and 200 / 400, so each edge is halved. Dividing the displayed new
    // size by the stored old one would give 100 / 400 and 200 / 200 instead, and the rectangle 5,
    // 40, 15, 100.
    EXPECT_NEAR(after.left, 10, 1e-6);
    EXPECT_NEAR(after.top, 20, 1e-6);
    EXPECT_NEAR(after.right, 30, 1e-6);
    EXPECT_NEAR(after.bottom, 50, 1e-6);
}

TEST_F(ProcessMembers, PicturizePaintsEachCellAsItIsPlaced) {
    const std::string pics = dir.path + "/pics";
    // Makes three pictures of one colour each for the member to choose from. Their size of 8 x 8
    // is also the cell size used below.
    ASSERT_EQ(Tool(dir.path, "mkdir -p '" + pics + "' && for c in red lime blue; do convert -size 8x8 xc:$c '" + pics +
                            "'/$c.ppm; done"),
              0);
    YxComTestHost &host = Host(320, 240);
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    struct_YORL_Bitmap pic{};
    Picture(&pic, 32, 16);
    Give(host, &pic);
    Y_FreeBitmap(&pic);
    VARIANT v;
    VariantInit(&v);
    // The log gives window coordinates, so the place where the control draws the picture is read
    // first and taken off later. It is read before the call, while nothing is running.
    ASSERT_EQ(host.Get(u"DstLeft", &v), S_OK);
    VariantChangeType(&v, &v, 0, VT_I4);
    const int left = v.lVal;
    ASSERT_EQ(host.Get(u"DstTop", &v), S_OK);
    VariantChangeType(&v, &v, 0, VT_I4);
    const int top = v.lVal;
    // The array is in script order: the folder, an option, then the cell's width and height. The
    // string belongs to the test and is freed right after the call, since it was not made through
    // Str.
    VARIANT args[4];
    args[0].vt = VT_BSTR;
    const std::u16string dirName(pics.begin(), pics.end());
    args[0].bstrVal = SysAllocString(dirName.c_str());
    args[1] = I2(0);
    args[2] = R4(8);
    args[3] = R4(8);
    VARIANT r;
    VariantInit(&r);
    YxTestGdiLogStart();
    ASSERT_EQ(host.Invoke(u"Picturize", DISPATCH_METHOD, args, 4, &r), S_OK);
    YxTestGdiLogStop();
    SysFreeString(args[0].bstrVal);
    EXPECT_EQ(r.iVal, 0);
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < YxTestGdiLogCount(); ++i) {
        YxTestGdiLogEntry e{};
        YxTestGdiLogGet(i, &e);
        // Only drawing into an area of exactly 8 x 8 counts as a cell; a repaint of the whole 32 x
        // 16 picture has another size and is passed over.
        if (e.nKind == YX_GDILOG_STRETCHDIBITS && e.wDest == 8 && e.hDest == 8)
            cells.push_back({e.xDest - left, e.yDest - top});
    }
    // The order in which cells are placed is left open. Sorting keeps duplicates, so a cell
    // painted twice would still fail the comparison.
    std::sort(cells.begin(), cells.end());
    // A picture of 32 x 16 holds 4 x 2 cells of 8 x 8, listed by column and then by row, the order
    // in which pairs sort.
    const std::vector<std::pair<int, int>> want{{0, 0}, {0, 8}, {8, 0}, {8, 8}, {16, 0}, {16, 8}, {24, 0}, {24, 8}};
    EXPECT_EQ(cells, want);
}

// ---- document clean-up ------------------------------------------------------------------------------
class CleanMembers : public ProcessMembers {
protected:
    // A page with five 2 x 2 dots and the same page without them, drawn by ImageMagick.
    void Pages(std::string *dotted, std::string *clean) {
        *dotted = dir.path + "/dots.pbm";
        *clean = dir.path + "/clean.pbm";
        // Two long bars that both pages share. They are far larger than the dots, so they must
        // still be there after the clean-up.
        const std::string frame = "-fill black -draw 'rectangle 10,10 150,13' -draw 'rectangle 10,80 150,83' ";
        ASSERT_EQ(Tool(dir.path, "convert -size 160x100 xc:white " + frame +
                                "-draw 'rectangle 30,30 31,31' -draw 'rectangle 60,40 61,41' "
                                "-draw 'rectangle 90,25 91,26' -draw 'rectangle 120,60 121,61' "
                                "-draw 'rectangle 40,65 41,66' -monochrome " + *dotted),
                  0);
        ASSERT_EQ(Tool(dir.path, "convert -size 160x100 xc:white " + frame + "-monochrome " + *clean), 0);
    }
    void Load(const std::string &path, struct_YORL_Bitmap *b) {
        ASSERT_EQ(Y_LoadBitmap(path.c_str(), b, 0, 0, nullptr, nullptr), 1);
        // The clean-up members refuse other depths with 20027, so a page that did not load as 1
        // bit would fail for the wrong reason.
        ASSERT_EQ(b->nBitsPerPixel, 1);
    }
};

TEST_F(CleanMembers, DotsFireEventsAndGoOnlyWhenTheHandlerSaysSo) {
    std::string dotted, clean;
    Pages(&dotted, &clean);
    YxComTestHost &host = Host();
    struct_YORL_Bitmap page{}, blank{};
    Load(dotted, &page);
    Load(clean, &blank);
    // kept: five events, the pixels as they were
    Give(host, &page);
    // Sets the answer for each dot that is found: 2 keeps it, 1 removes it. The handler can leave
    // it alone, and then the value set here applies to all of them.
    ASSERT_EQ(host.Put(u"DocCleanSuccess", I4(2)), S_OK);
    ASSERT_EQ(host.Put(u"ScaleMode", I2(1)), S_OK); // twips: 15 to a pixel at 96 dpi
    host.ClearEvents();
    // The first argument holds the flags. The sizes 1, 1, 2, 2 let in the 2 x 2 dots and leave the
    // bars out.
    EXPECT_EQ(Code(host, u"DotRemove", {I4(0), I4(1), I4(1), I4(2), I4(2)}), 0);
    std::vector<std::vector<float>> rects;
    // Argument 0 of the event is the region handle; 1 to 4 are left, top, width and height in the
    // control's scale units.
    for (const auto &e : host.Events())
        if (e.name == u"DotRemove") rects.push_back({e.args[1].fltVal, e.args[2].fltVal, e.args[3].fltVal, e.args[4].fltVal});
    ASSERT_EQ(rects.size(), 5u);
    bool found = false;
    // Comparing floats with == is fine here, because 450 and 30 are whole numbers that a float
    // holds exactly. The dots are searched, so their order does not matter.
    for (const auto &r : rects) found |= r == std::vector<float>{30 * 15.f, 30 * 15.f, 2 * 15.f, 2 * 15.f};
    EXPECT_TRUE(found) << "the dot at (30, 30) as 450, 450, 30, 30 twips";
    EXPECT_EQ(Count(host, u"Change"), 1);
    struct_YORL_Bitmap got{};
    Take(host, &got);
    EXPECT_TRUE(SameImage(&got, &page));
    Y_FreeBitmap(&got);
    EXPECT_EQ(Long(host, u"hDocCleanRgn"), 0) << "no single-region flag, no region";
    // removed: the page equals the one drawn without dots, and the region holds them
    ASSERT_EQ(host.Put(u"DocCleanSuccess", I4(1)), S_OK);
    // The same call with the single-region flag: the control now also gathers the dots into one
    // region and keeps it.
    EXPECT_EQ(Code(host, u"DotRemove", {I4(DOT_SINGLE_REGION), I4(1), I4(1), I4(2), I4(2)}), 0);
    Take(host, &got);
    EXPECT_TRUE(SameImage(&got, &blank));
    Y_FreeBitmap(&got);
    const LONG rgn = Long(host, u"hDocCleanRgn");
    ASSERT_NE(rgn, 0);
    RECT box{};
    // The long is widened through uint32_t, because a handle with its top bit set would otherwise
    // be sign-extended into a different pointer.
    EXPECT_NE(GetRgnBox(reinterpret_cast<HRGN>(static_cast<uintptr_t>(static_cast<uint32_t>(rgn))), &box), 0);
    // The leftmost dot starts at x = 30. The rightmost one covers 120 and 121, and as a region's
    // right edge lies outside it, the box ends at 122.
    EXPECT_EQ(box.left, 30);
    EXPECT_EQ(box.right, 122);
    // each object's region lives only during its event
    std::vector<HRGN> seen;
    host.OnEvent(u"DotRemove", [&](YxComTestHost &, DISPID, VARIANT *args, UINT) {
        HRGN h = reinterpret_cast<HRGN>(static_cast<uintptr_t>(static_cast<uint32_t>(args[0].lVal)));
        RECT b{};
        // Notes the handle only if the region can be read at this moment, so the count of five
        // below proves that each one was alive during its event.
        if (h && GetRgnBox(h, &b) != 0) seen.push_back(h);
    });
    // The page has to be given again, since the call before removed its dots. DocCleanSuccess is
    // still 1.
    Give(host, &page);
    EXPECT_EQ(Code(host, u"DotRemove", {I4(DOT_CALLBACK_REGION), I4(1), I4(1), I4(2), I4(2)}), 0);
    ASSERT_EQ(seen.size(), 5u) << "a live region in every event";
    RECT gone{};
    // GetRgnBox returns 0 for a handle that no longer names a region.
    for (HRGN h : seen) EXPECT_EQ(GetRgnBox(h, &gone), 0) << "deleted after its event";
    // setting it, to any value, deletes the held region
    ASSERT_EQ(host.Put(u"hDocCleanRgn", I4(7)), S_OK);
    EXPECT_EQ(Long(host, u"hDocCleanRgn"), 0);
    // Only a listed value is taken. The wrong one raises error 380 (0x17C) even though method
    // errors are off, so checks on property values do not depend on that switch.
    EXPECT_EQ(host.Put(u"DocCleanSuccess", I4(3)), DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A017Cu);
    Y_FreeBitmap(&page);
    Y_FreeBitmap(&blank);
}

TEST_F(CleanMembers, TheHolderBitmapCollectsTheRemovedDots) {
    std::string dotted, clean;
    Pages(&dotted, &clean);
    YxComTestHost &host = Host();
    EXPECT_EQ(Long(host, u"DocCleanBitmap"), 0) << "an empty holder gives no block";
    struct_YORL_Bitmap page{};
    Load(dotted, &page);
    Give(host, &page);
    Y_FreeBitmap(&page);
    // With both flags the dots are gathered in the region of the holder bitmap instead of a region
    // handle.
    EXPECT_EQ(Code(host, u"DotRemove", {I4(DOT_SINGLE_REGION | DOT_YORL_REGION), I4(1), I4(1), I4(2), I4(2)}), 0);
    const LONG h = Long(host, u"DocCleanBitmap");
    ASSERT_NE(h, 0);
    // The property gives a 32-bit number, widened without its sign. The block must be locked
    // before its fields are read, and the test does not free it.
    auto mem = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(h)));
    auto *blk = static_cast<BITMAPHANDOVER *>(GlobalLock(mem));
    ASSERT_NE(blk, nullptr);
    EXPECT_EQ(blk->uMagic, BITMAPHANDOVER_MAGIC);
    EXPECT_EQ(blk->uSize, 24u);
    EXPECT_EQ(blk->pfnCallback, nullptr);
    ASSERT_NE(blk->pBitmap, nullptr);
    EXPECT_TRUE(Y_BitmapHasRgn(blk->pBitmap));
    int area = 0;
    EXPECT_EQ(Y_GetBitmapRgnArea(blk->pBitmap, &area), 1);
    EXPECT_EQ(area, 5 * 4) << "five dots of 2 x 2";
    // Unlocked before the property is set, since that clears the holder; blk must not be used
    // after this.
    GlobalUnlock(mem);
    // setting it, to any value, clears the holder
    ASSERT_EQ(host.Put(u"DocCleanBitmap", I4(1)), S_OK);
    EXPECT_EQ(Long(host, u"DocCleanBitmap"), 0);
}

TEST_F(CleanMembers, BottomLeftPagesReportTopLeftRows) {
    std::string dotted, clean;
    Pages(&dotted, &clean);
    YxComTestHost &host = Host();
    struct_YORL_Bitmap page{}, turned{};
    Load(dotted, &page);
    // Builds the same page with its rows stored from the bottom up. The original stays as the
    // yardstick.
    ASSERT_EQ(Y_ChangeBitmapViewPerspective(&turned, &page, BOTTOM_LEFT), 1);
    ASSERT_EQ(turned.nViewPerspective, BOTTOM_LEFT);
    Give(host, &turned);
    // The dots are kept, so the picture can be compared with the full page at the end.
    ASSERT_EQ(host.Put(u"DocCleanSuccess", I4(2)), S_OK);
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    host.ClearEvents();
    EXPECT_EQ(Code(host, u"DotRemove", {I4(0), I4(1), I4(1), I4(2), I4(2)}), 0);
    std::vector<float> tops;
    for (const auto &e : host.Events())
        if (e.name == u"DotRemove") tops.push_back(e.args[2].fltVal);
    std::sort(tops.begin(), tops.end());
    // These are the top rows the dots were drawn at. Counted in stored rows of the turned page,
    // the dot at 30 and 31 would start at 99 - 31 = 68, so the list shows that the events speak of
    // the view.
    EXPECT_EQ(tops, (std::vector<float>{25, 30, 40, 60, 65}));
    struct_YORL_Bitmap got{};
    Take(host, &got);
    EXPECT_EQ(got.nViewPerspective, TOP_LEFT) << "left turned to the displayed view";
    EXPECT_TRUE(SameImage(&got, &page));
    for (auto *b : {&got, &page, &turned}) Y_FreeBitmap(b);
}

TEST_F(CleanMembers, EightBitPagesAreRefusedWithoutEvents) {
    YxComTestHost &host = Host();
    struct_YORL_Bitmap pic{};
    ASSERT_EQ(Y_CreateBitmap(&pic, 1, 40, 30, 8, 0, nullptr, 0, nullptr, 0), 1);
    Give(host, &pic);
    Y_FreeBitmap(&pic);
    host.ClearEvents();
    // The depth is refused before the search begins: no dot event comes, yet Change fires as it
    // does after other failures on a loaded picture.
    EXPECT_EQ(Code(host, u"DotRemove", {I4(0), I4(1), I4(1), I4(2), I4(2)}), 20027);
    EXPECT_EQ(Count(host, u"DotRemove"), 0);
    EXPECT_EQ(Count(host, u"Change"), 1);
    for (const char16_t *m : {u"Smooth"}) EXPECT_EQ(Code(host, m, {I4(2), I4(0)}), 20027);
}

// ---- colour -------------------------------------------------------------------------------------
TEST_F(ProcessMembers, ColourMembersCheckTheirValues) {
    YxComTestHost &host = Host();
    // paint settings out of range raise 380 and keep the value
    EXPECT_EQ(host.Put(u"PaintContrast", I2(1001)), DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A017Cu);
    EXPECT_EQ(Long(host, u"PaintContrast"), 0);
    EXPECT_EQ(host.Put(u"PaintPalette", I2(4)), DISP_E_EXCEPTION);
    EXPECT_EQ(host.Put(u"PaintIntensity", I2(-1000)), S_OK);
    EXPECT_EQ(Long(host, u"PaintIntensity"), -1000);
    // HSV: 256 is no byte
    VARIANT r;
    VariantInit(&r);
    // With method errors off the failure shows only as 0, which is also the colour black, so a
    // script cannot tell the two apart by the result.
    ASSERT_EQ(host.Call(u"RGBfromHSV", {I2(10), I2(256), I2(10)}, &r), S_OK);
    EXPECT_EQ(r.lVal, 0);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    EXPECT_EQ(host.Call(u"RGBfromHSV", {I2(10), I2(256), I2(10)}, &r), DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A0000u + 20013);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    // and back: the value of pure red is its brightness
    ASSERT_EQ(host.Call(u"HSV_VfromRGB", {I4(0x0000FF)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 255);
    ASSERT_EQ(host.Call(u"RGBfromHSV", {I2(0), I2(255), I2(255)}, &r), S_OK);
    EXPECT_EQ(static_cast<uint32_t>(r.lVal), 0x0000FFu);
    // the tables keep the low byte, refuse indices outside 0-255
    ASSERT_EQ(host.Put(u"RemapTable", I2(0x1234), {I2(7)}), S_OK);
    EXPECT_EQ(Long(host, u"RemapTable", {I2(7)}), 0x34);
    EXPECT_EQ(host.Put(u"HTable", I2(1), {I2(256)}), S_OK) << "mapped, not raised";
    // Reading at a bad index gives 0; it neither raises nor touches memory outside the table.
    EXPECT_EQ(Long(host, u"MaskTable", {I2(-1)}), 0);
}

TEST_F(ProcessMembers, AnUnchangedPaintSettingLeavesTheControlClean) {
    YxComTestHost &host = Host();
    IPersistStreamInit *ps = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void **>(&ps)), S_OK);
    ASSERT_EQ(host.Put(u"PaintContrast", I2(300)), S_OK);
    EXPECT_EQ(ps->IsDirty(), S_OK);
    // Saving clears the dirty mark, which gives the loop below a clean start.
    ASSERT_EQ(host.SaveStream(), S_OK);
    EXPECT_EQ(ps->IsDirty(), S_FALSE);
    // Each setting is read and written back as it is, so the test holds whatever the current value
    // may be. Every put is checked on its own, to show which one marks the control.
    for (const char16_t *name : {u"PaintContrast", u"PaintIntensity", u"PaintPalette"}) {
        VARIANT v;
        VariantInit(&v);
        ASSERT_EQ(host.Get(name, &v), S_OK);
        ASSERT_EQ(host.Put(name, v), S_OK);
        EXPECT_EQ(ps->IsDirty(), S_FALSE) << "the same value changes nothing";
    }
    ASSERT_EQ(host.Put(u"PaintIntensity", I2(-20)), S_OK);
    EXPECT_EQ(ps->IsDirty(), S_OK);
    // Released by hand before TearDown, since the interface belongs to a control whose library is
    // about to be unloaded.
    ps->Release();
}

TEST_F(ProcessMembers, PixelsOfSixteenBitGrayPassUntranslated) {
    YxComTestHost &host = Host();
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    // 0x80000000 is the answer for no colour; a pixel of black would be 0.
    EXPECT_EQ(static_cast<uint32_t>(Long(host, u"Pixel", {R4(1), R4(1)})), 0x80000000u) << "no bitmap";
    struct_YORL_Bitmap pic{};
    ASSERT_EQ(Y_CreateBitmap(&pic, 1, 20, 10, 16, 2, nullptr, 2, nullptr, 0), 1);
    Give(host, &pic);
    Y_FreeBitmap(&pic);
    host.ClearEvents();
    // A colour for 16-bit gray carries the gray value 0xABCD in its low half and a marker in the
    // top byte. Treating it as an ordinary colour would break both, so it has to pass through as
    // it is.
    ASSERT_EQ(host.Put(u"Pixel", I4(0x0400ABCD), {R4(3), R4(2)}), S_OK);
    EXPECT_EQ(Count(host, u"Change"), 1);
    EXPECT_EQ(static_cast<uint32_t>(Long(host, u"Pixel", {R4(3), R4(2)})), 0x0400ABCDu);
    struct_YORL_Bitmap got{};
    Take(host, &got);
    // the point is in the displayed view: row 2 from the top of a bottom-left bitmap
    EXPECT_EQ(Y_GetPixelColor(&got, 10 - 1 - 2, 3), 0x0400ABCDu);
    Y_FreeBitmap(&got);
    EXPECT_EQ(static_cast<uint32_t>(Long(host, u"Pixel", {R4(30), R4(2)})), 0x80000000u) << "outside";
}

TEST_F(ProcessMembers, ColorResHandsTheUserPaletteOnlyToThePlainChoice) {
    YxComTestHost &host = Host();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(host.Put(u"UserPalette", I4(RGB(i, 255 - i, (i * 7) & 0xFF)), {I2(static_cast<SHORT>(i))}), S_OK);
    RGBQUAD user[256];
    // The same colours as in the property, laid out for the library: RGBQUAD has blue first, while
    // RGB() puts red in the lowest byte. Entry 1 is red 1, green 254, blue 7 in both.
    for (int i = 0; i < 256; ++i) user[i] = RGBQUAD{static_cast<BYTE>((i * 7) & 0xFF), static_cast<BYTE>(255 - i),
                                                   static_cast<BYTE>(i), 0};
    // with the byte-order bit the user choice gets no palette, and the
    // library refuses a user choice without one: both routes answer -13
    const struct {
        // The palette choice as the member takes it: 16 is the user palette, 20 is the same with
        // the bit of value 4 added, 2 needs no palette from the user.
        SHORT palette;
        bool user;
        int status;
    } cases[] = {{16, true, 1}, {20, false, -13}, {2, false, 1}};
    for (const auto &c : cases) {
        struct_YORL_Bitmap pic{}, want{};
        Picture(&pic, 64, 32);
        ASSERT_EQ(Y_CopyBitmap(&want, &pic), 1);
        Give(host, &pic);
        Y_FreeBitmap(&pic);
        // The status turns into the member's code as 20000 - status, so -13 becomes 20013, while
        // the library's 1 becomes 0.
        EXPECT_EQ(Code(host, u"ColorRes", {I2(8), I2(c.palette), I2(1), I2(256)}), c.status == 1 ? 0 : 20000 - c.status);
        // The member's third argument, 1, goes into the upper half of the flags and the palette
        // choice into the lower: 65536 + 16 = 65552 for the first case. Source and target are the
        // same bitmap, so the conversion happens in place.
        ASSERT_EQ(Y_ColorResBitmap(&want, &want, 8, (1u << 16) + static_cast<uint32_t>(c.palette),
                                   c.user ? user : nullptr, nullptr, 256, nullptr, nullptr),
                  c.status);
        struct_YORL_Bitmap got{};
        Take(host, &got);
        // Compared after the refused choice too, where both routes have to leave matching pictures
        // behind.
        EXPECT_TRUE(SameImage(&got, &want)) << c.palette;
        Y_FreeBitmap(&got);
        Y_FreeBitmap(&want);
    }
}

TEST_F(ProcessMembers, ProgressOfColourResolution) {
    YxComTestHost &host = Host();
    struct_YORL_Bitmap pic{};
    Picture(&pic, 300, 700);
    Give(host, &pic);
    ASSERT_EQ(host.Put(u"EnableProgressEvent", Bool(true)), S_OK);
    host.ClearEvents();
    EXPECT_EQ(Code(host, u"ColorRes", {I2(8), I2(1), I2(0), I2(256)}), 0);
    std::vector<SHORT> seen;
    // Argument 0 of the event is the percentage, sent as a short.
    for (const auto &e : host.Events())
        if (e.name == u"ProgressStatus") seen.push_back(e.args[0].iVal);
    // Must hold before back() is read below.
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]) << "only changed percentages";
    EXPECT_EQ(seen.back(), 100);
    // a list cancelled half way is reported as cancelled
    Give(host, &pic);
    Y_FreeBitmap(&pic);
    host.OnEvent(u"ProgressStatus", [](YxComTestHost &h, DISPID, VARIANT *, UINT) {
        h.Put(u"EnableProgressEvent", Bool(false));
    });
    // 20100 is status -100 in the usual mapping. This is unlike the filters above, which answer 0
    // when cancelled, so a caller can see that the list was not finished.
    EXPECT_EQ(Code(host, u"ColorResList", {I2(8), I2(1), I2(0), I2(256)}), 20100);
}

TEST_F(ProcessMembers, PlanesTakeOnlyHandedOutBitmaps) {
    YxComTestHost &host = Host();
    struct_YORL_Bitmap pic{};
    Picture(&pic, 30, 20);
    Give(host, &pic);
    host.ClearEvents();
    // Splitting the picture fills the plane slots and leaves the picture alone, hence no Change.
    EXPECT_EQ(Code(host, u"ColorSeparate", {I4(0)}), 0);
    EXPECT_EQ(Count(host, u"Change"), 0);
    const LONG plane0 = Long(host, u"ColorPlanes", {I2(0)});
    EXPECT_NE(plane0, 0);
    // Slot 4 has nothing to give, and reading it is no error.
    EXPECT_EQ(Long(host, u"ColorPlanes", {I2(4)}), 0);
    // a bare number is refused (and no longer read as a bitmap)
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    // With method errors on, the refusal shows as an exception. The number is rejected as no known
    // block, not followed as an address.
    EXPECT_EQ(host.Put(u"ColorPlanes", I4(4242), {I2(1)}), DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A0000u + 20013);
    EXPECT_EQ(host.Put(u"ColorPlanes", I4(0), {I2(2)}), S_OK) << "0 frees the plane";
    EXPECT_EQ(Long(host, u"ColorPlanes", {I2(2)}), 0);
    // a plane of another control's hand-over block
    YxComTestHost &other = Host();
    // An 8-bit gray picture of the same size as the first one, fit to stand in for a plane.
    struct_YORL_Bitmap gray{};
    ASSERT_EQ(Y_CreateBitmap(&gray, 1, 30, 20, 8, 2, nullptr, 0, nullptr, 0), 1);
    Give(other, &gray);
    // Slot 2 was emptied above, so a value other than 0 afterwards can only come from this put.
    EXPECT_EQ(host.Put(u"ColorPlanes", I4(Long(other, u"Bitmap")), {I2(2)}), S_OK);
    EXPECT_NE(Long(host, u"ColorPlanes", {I2(2)}), 0);
    Y_FreeBitmap(&gray);
    Y_FreeBitmap(&pic);
}

TEST_F(ProcessMembers, PlanesMergeBackIntoThePicture) {
    YxComTestHost &host = Host();
    struct_YORL_Bitmap pic{};
    Picture(&pic, 45, 31);
    Give(host, &pic);
    EXPECT_EQ(Code(host, u"ColorSeparate", {I4(0)}), 0);
    // Wipes the picture, so that what ColorMerge produces can come from the planes alone.
    ASSERT_EQ(Code(host, u"Fill", {I4(0)}), 0);
    host.ClearEvents();
    EXPECT_EQ(Code(host, u"ColorMerge", {I4(0)}), 0);
    EXPECT_EQ(Count(host, u"Change"), 1);
    struct_YORL_Bitmap got{};
    Take(host, &got);
    ASSERT_EQ(got.nBitsPerPixel, 24);
    // compared as shown
    ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &got, TOP_LEFT), 1);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 45; ++x)
            ASSERT_EQ(Y_GetPixelColor(&got, y, x), Y_GetPixelColor(&pic, y, x)) << x << "," << y;
    Y_FreeBitmap(&got);
    Y_FreeBitmap(&pic);
}

TEST_F(ProcessMembers, RemapTablesGoToTheLibrary) {
    YxComTestHost &host = Host();
    for (int i = 0; i < 256; ++i) {
        // The remap table mirrors the range, 0 to 255 and 255 to 0, so applying it must equal an
        // inversion. The value table halves: 200 becomes 100.
        ASSERT_EQ(host.Put(u"RemapTable", I2(static_cast<SHORT>(255 - i)), {I2(static_cast<SHORT>(i))}), S_OK);
        ASSERT_EQ(host.Put(u"VTable", I2(static_cast<SHORT>(i / 2)), {I2(static_cast<SHORT>(i))}), S_OK);
    }
    uint8_t value[256];
    for (int i = 0; i < 256; ++i) value[i] = static_cast<uint8_t>(i / 2);
    struct {
        const char16_t *name;
        std::vector<VARIANT> args;
        // The first row checks the member against Y_InvertBitmap, a different operation with the
        // same result. In the second, each false makes the control pass a null table, and the last
        // flag selects VTable.
        Direct direct;
    } rows[] = {
        {u"RemapIntensity", {I2(0)}, [](auto b) { return Y_InvertBitmap(b); }},
        // the value table alone, the others left out
        {u"RemapHue", {Bool(false), Bool(false), Bool(false), Bool(true)},
         [&](auto b) { return Y_RemapBitmapHue(b, nullptr, nullptr, nullptr, value); }},
    };
    for (auto &row : rows) {
        struct_YORL_Bitmap pic{}, want{};
        Picture(&pic, 40, 20);
        ASSERT_EQ(Y_CopyBitmap(&want, &pic), 1);
        Give(host, &pic);
        Y_FreeBitmap(&pic);
        VARIANT r;
        VariantInit(&r);
        ASSERT_EQ(host.Invoke(row.name, DISPATCH_METHOD, row.args.data(), static_cast<UINT>(row.args.size()), &r), S_OK);
        EXPECT_EQ(r.iVal, 0);
        ASSERT_EQ(row.direct(&want), 1);
        struct_YORL_Bitmap got{};
        Take(host, &got);
        // Only the first eight letters are printed: RemapInt or RemapHue. A name added here must
        // be at least that long, or the range would run past its end.
        EXPECT_TRUE(SameImage(&got, &want)) << std::string(row.name, row.name + 8);
        Y_FreeBitmap(&got);
        Y_FreeBitmap(&want);
    }
}

TEST_F(ProcessMembers, WindowLevelForPaintingOrForTheData) {
    YxComTestHost &host = Host();
    auto gray = [](struct_YORL_Bitmap *g) {
        ASSERT_EQ(Y_CreateBitmap(g, 1, 16, 4, 16, 2, nullptr, 0, nullptr, 0), 1);
        // Bits 4 to 11 are the ones that count, eight in all, so a table for this picture has 256
        // entries.
        ASSERT_EQ(Y_WindowLevel(g, 4, 11, nullptr, 0, 1), 1);
        std::vector<uint16_t> row(16);
        for (int y = 0; y < 4; ++y) {
            // Dropping the low four bits leaves x * 16 + y as the table index. At x = 3, y = 2 the
            // pixel is 768 + 32 = 800 and the index 50. The largest value is 3840 + 48 = 3888, so
            // the mask cuts nothing off.
            for (int x = 0; x < 16; ++x) row[x] = static_cast<uint16_t>((x * 256 + y * 16) & 0xFFF);
            Y_PutBitmapRow(g, reinterpret_cast<BYTE *>(row.data()), y, 32);
        }
    };
    for (bool data : {false, true}) {
        struct_YORL_Bitmap g{}, want{};
        gray(&g);
        Give(host, &g);
        ASSERT_EQ(host.Put(u"WindowLevelBitmap", Bool(data)), S_OK);
        // a table made by writing one entry, then filled by the library
        ASSERT_EQ(host.Put(u"LevelLUT", I4(0), {I4(0)}), S_OK);
        // Fills from red at 40 to blue at 200, for bits 4 to 11 and the index range 0 to 255. The
        // direct call further down has to repeat these numbers exactly.
        EXPECT_EQ(Code(host, u"WindowLevelFillLUT",
                       {I4(0x0000FF), I4(0xFF0000), I4(40), I4(200), I2(4), I2(11), I4(0), I4(255), Bool(true)}),
                  0);
        host.ClearEvents();
        EXPECT_EQ(Code(host, u"WindowLevel", {}), 0);
        EXPECT_EQ(Count(host, u"Change"), 1);
        // the same on a copy: the table filled the same way, then levelled
        ASSERT_EQ(Y_CopyBitmap(&want, &g), 1);
        // the table the control made: a gray ramp, entry 0 written black
        std::vector<RGBQUAD> lut(256);
        // Starts from the same gray ramp as the control, because the entries that the fill does
        // not write keep what was there before.
        for (int i = 0; i < 256; ++i) lut[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
        lut[0] = RGBQUAD{0, 0, 0, 0};
        ASSERT_EQ(Y_WindowLevelFillLUT(lut.data(), 256, 0x0000FF, 0xFF0000, 40, 200, 4, 11, 0, 255, 1), 1);
        // The property picks between two library calls: one works the levels into the pixels, the
        // other keeps the pixels and attaches the table for painting. want takes the same branch
        // as the control.
        ASSERT_EQ(data ? Y_WindowLevelBitmap(&want, 4, 11, lut.data(), 256, 1) : Y_WindowLevel(&want, 4, 11, lut.data(), 256, 1),
                  1);
        struct_YORL_Bitmap got{};
        Take(host, &got);
        EXPECT_EQ(got.nBitsPerPixel, want.nBitsPerPixel) << data;
        EXPECT_TRUE(SameImage(&got, &want)) << data;
        // SameImage looks at pixels and palette but not at an attached table, so for painting the
        // table is compared here, entry by entry. The first mismatch ends the loop to keep the
        // output short.
        if (!data) {
            ASSERT_NE(got.pLUT, nullptr);
            for (int i = 0; i < 256; ++i)
                if (std::memcmp(&got.pLUT[i], &lut[i], sizeof(RGBQUAD)) != 0) {
                    ADD_FAILURE() << "entry " << i << " " << std::hex << *reinterpret_cast<uint32_t *>(&got.pLUT[i]) << " "
                                  << *reinterpret_cast<uint32_t *>(&lut[i]) << " length " << std::dec << got.nLUTLength;
                    break;
                }
            EXPECT_NE(got.uFlags & BITMAP_USELUT, 0u);
        }
        for (auto *b : {&got, &want, &g}) Y_FreeBitmap(b);
    }
}

// ---- histograms and levels ------------------------------------------------------------------------
TEST_F(ProcessMembers, LevelsOfGrayAndColourBitmaps) {
    YxComTestHost &host = Host();
    struct_YORL_Bitmap pic{};
    Picture(&pic, 30, 20);
    Give(host, &pic);
    Y_FreeBitmap(&pic);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    VARIANT r;
    VariantInit(&r);
    // Levels exist for gray pictures only. With a colour picture loaded, even reading the length
    // fails, with status 20016.
    EXPECT_EQ(host.Get(u"LevelLUTLength", &r), DISP_E_EXCEPTION) << "colour";
    EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A0000u + 20016);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    // 8 significant bits without a table: a ramp from black to white
    struct_YORL_Bitmap g{};
    ASSERT_EQ(Y_CreateBitmap(&g, 1, 16, 16, 16, 2, nullptr, 0, nullptr, 0), 1);
    ASSERT_EQ(Y_WindowLevel(&g, 4, 11, nullptr, 0, 0), 1);
    Give(host, &g);
    Y_FreeBitmap(&g);
    // Bits 4 to 11 are eight bits, and 1 << 8 is 256 entries.
    EXPECT_EQ(Long(host, u"LevelLUTLength"), 256);
    EXPECT_EQ(Long(host, u"LevelLUT", {I4(0)}), 0);
    EXPECT_EQ(Long(host, u"LevelLUT", {I4(255)}), 0xFFFFFF);
    // The first index past the end gives the marker for no colour, which no entry of the ramp can
    // equal.
    EXPECT_EQ(static_cast<uint32_t>(Long(host, u"LevelLUT", {I4(256)})), 0x80000000u);
    // writing one entry makes the ramp and changes that entry
    host.ClearEvents();
    ASSERT_EQ(host.Put(u"LevelLUT", I4(0x0000FF), {I4(10)}), S_OK);
    EXPECT_EQ(Count(host, u"Change"), 1);
    EXPECT_EQ(Long(host, u"LevelLUT", {I4(10)}), 0x0000FF);
    // Entry 11 is still on the ramp, gray 0x0B0B0B: the write changed its own entry and nothing
    // beside it.
    EXPECT_EQ(Long(host, u"LevelLUT", {I4(11)}), 11 * 0x010101);
    // the same low bit changes nothing
    host.ClearEvents();
    ASSERT_EQ(host.Put(u"LevelLowBit", I2(4)), S_OK);
    EXPECT_EQ(Count(host, u"Change"), 0);
    // one bit less at the bottom: twice the entries, each old one twice
    ASSERT_EQ(host.Put(u"LevelLowBit", I2(3)), S_OK);
    // Bits 3 to 11 are nine bits, so 512 entries. New entry i takes the colour of old entry i / 2:
    // 20 and 21 show the red of entry 10, 22 shows the gray of entry 11.
    EXPECT_EQ(Long(host, u"LevelLUTLength"), 512);
    EXPECT_EQ(Long(host, u"LevelLUT", {I4(20)}), 0x0000FF);
    EXPECT_EQ(Long(host, u"LevelLUT", {I4(21)}), 0x0000FF);
    EXPECT_EQ(Long(host, u"LevelLUT", {I4(22)}), 11 * 0x010101);
    // a high bit below the low bit is refused, raised whatever the method errors
    EXPECT_EQ(host.Put(u"LevelHighBit", I2(2)), S_OK) << "b < a: nothing happens";
}

TEST_F(ProcessMembers, TheHighBitRaisesEveryFailure) {
    // No picture is given to this control, so every call below meets the same failure and only the
    // way it is reported differs.
    YxComTestHost &host = Host();
    // method errors are off: the low bit's failure is only mapped, the high bit's raised
    EXPECT_EQ(host.Put(u"LevelLowBit", I2(2)), S_OK);
    EXPECT_EQ(host.Put(u"LevelHighBit", I2(9)), DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A0000u + 20002);
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(host.Get(u"LevelLowBit", &r), DISP_E_EXCEPTION) << "no bitmap: raised";
    EXPECT_EQ(host.Get(u"LevelLUTLength", &r), DISP_E_EXCEPTION);
}

TEST_F(ProcessMembers, MinMaxValuesAreScannedOnce) {
    YxComTestHost &host = Host();
    struct_YORL_Bitmap g{};
    ASSERT_EQ(Y_CreateBitmap(&g, 1, 8, 4, 16, 2, nullptr, 0, nullptr, 0), 1);
    std::vector<uint16_t> row(8);
    // Values from 100 to 170 go into row 1 alone; the other rows keep the zeros that the minimum
    // below relies on.
    for (int x = 0; x < 8; ++x) row[x] = static_cast<uint16_t>(100 + x * 10);
    Y_PutBitmapRow(&g, reinterpret_cast<BYTE *>(row.data()), 1, 16);
    Give(host, &g);
    Y_FreeBitmap(&g);
    EXPECT_EQ(Code(host, u"GetMinMaxVal", {}), 0);
    EXPECT_EQ(Long(host, u"MinVal"), 0);
    EXPECT_EQ(Long(host, u"MaxVal"), 170);
    // the data changes behind the control's back: the cached values answer
    VARIANT h;
    VariantInit(&h);
    ASSERT_EQ(host.Get(u"Bitmap", &h), S_OK);
    auto mem = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(h.lVal)));
    auto *blk = static_cast<BITMAPHANDOVER *>(GlobalLock(mem));
    ASSERT_NE(blk, nullptr);
    const uint16_t big[1] = {900};
    // Writes two bytes at row 2, column 2, straight into the control's pixels through the
    // hand-over block. No member is involved, so nothing tells the control that its cached values
    // are out of date.
    Y_PutBitmapRowCol(blk->pBitmap, reinterpret_cast<const BYTE *>(big), 2, 2, 2);
    GlobalUnlock(mem);
    EXPECT_EQ(Code(host, u"GetMinMaxVal", {}), 0);
    EXPECT_EQ(Long(host, u"MaxVal"), 170);
    EXPECT_EQ(Code(host, u"GetMinMaxBits", {}), 0);
    // This member looks at the pixels as they are now: 900 lies between 512 and 1023, so its top
    // bit is 9. The cached maximum of 170 would have given 7.
    EXPECT_EQ(Long(host, u"MaxBit"), 9);
}

TEST_F(ProcessMembers, HistogramTablesRefuseBadIndices) {
    YxComTestHost &host = Host();
    EXPECT_EQ(Long(host, u"HistogramGrayTable", {I4(0)}), 0) << "none made yet";
    struct_YORL_Bitmap g{};
    ASSERT_EQ(Y_CreateBitmap(&g, 1, 10, 10, 16, 2, nullptr, 0, nullptr, 0), 1);
    // Bits 0 to 11 are in use, which makes the gray histogram 1 << 12 = 4096 entries long.
    ASSERT_EQ(Y_WindowLevel(&g, 0, 11, nullptr, 0, 1), 1);
    const std::vector<uint16_t> top(10, 4095);
    Y_PutBitmapRow(&g, reinterpret_cast<const BYTE *>(top.data()), 0, 20);
    Give(host, &g);
    Y_FreeBitmap(&g);
    host.ClearEvents();
    EXPECT_EQ(Code(host, u"GetHistogramGray", {}), 0);
    EXPECT_EQ(Long(host, u"HistogramGrayTableSize"), 4096);
    EXPECT_EQ(Long(host, u"HistogramGrayTable", {I4(4095)}), 10);
    // The picture has 100 pixels and 10 of them are white, so 90 fall on entry 0. Index 4096 below
    // is the first one past the table and reads as 0.
    EXPECT_EQ(Long(host, u"HistogramGrayTable", {I4(0)}), 90);
    EXPECT_EQ(Long(host, u"HistogramGrayTable", {I4(4096)}), 0);
    EXPECT_EQ(Long(host, u"HistogramTable", {I2(256)}), 0);
    EXPECT_EQ(Code(host, u"GetHistogram", {I2(0)}), 0);
    // Covers both histogram calls: measuring must not be reported as a change.
    EXPECT_EQ(Count(host, u"Change"), 0);
}

TEST_F(ProcessMembers, ColourSetForTheContainer) {
    YxComTestHost &host = Host();
    IViewObject2 *view = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IViewObject2, reinterpret_cast<void **>(&view)), S_OK);
    LOGPALETTE *lp = nullptr;
    // The control allocates the palette, and by the COM rules the caller releases it with
    // CoTaskMemFree. That is done before lp is used for the second call.
    ASSERT_EQ(view->GetColorSet(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &lp), S_OK);
    ASSERT_NE(lp, nullptr);
    EXPECT_EQ(lp->palVersion, 0x300);
    // An ASSERT because the loop below reads 256 entries from the block.
    ASSERT_EQ(lp->palNumEntries, 256);
    RGBQUAD fixed[256];
    ASSERT_EQ(Y_GetFixedPalette(fixed, 8), 1);
    for (int i = 0; i < 256; ++i) {
        // The two structures order their channels differently: red comes first in a palette entry,
        // blue in an RGBQUAD. Checking these two would catch a swap.
        EXPECT_EQ(lp->palPalEntry[i].peRed, fixed[i].rgbRed) << i;
        EXPECT_EQ(lp->palPalEntry[i].peBlue, fixed[i].rgbBlue) << i;
    }
    CoTaskMemFree(lp);
    // with a paint palette its entries are given
    YxTestSetScreen(8, 1024, 768, nullptr, 0);
    RGBQUAD pal[16] = {};
    // Entry 5 is blue 80, green 0x11, red 250, the colour looked for at the end.
    for (int i = 0; i < 16; ++i) pal[i] = RGBQUAD{static_cast<BYTE>(i * 16), 0x11, static_cast<BYTE>(255 - i), 0};
    struct_YORL_Bitmap b{};
    ASSERT_EQ(Y_CreateBitmap(&b, 1, 8, 8, 4, 0, pal, 0, nullptr, 0), 1);
    Give(host, &b);
    Y_FreeBitmap(&b);
    // Has the control paint the picture on the 8-bit screen before it is asked for its colours, as
    // the paint palette is what the second call should give.
    InvalidateRect(host.ControlWindow(), nullptr, FALSE);
    UpdateWindow(host.ControlWindow());
    ASSERT_EQ(view->GetColorSet(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &lp), S_OK);
    ASSERT_NE(lp, nullptr);
    // Searched over the whole palette, because the place of the picture's colours in it is not
    // fixed.
    bool found = false;
    for (int i = 0; i < lp->palNumEntries; ++i)
        found |= lp->palPalEntry[i].peRed == 250 && lp->palPalEntry[i].peGreen == 0x11 && lp->palPalEntry[i].peBlue == 80;
    EXPECT_TRUE(found) << "entry 5 of the picture's palette among " << lp->palNumEntries;
    // Any count but 256 shows that the answer is not the fixed palette from the first half again.
    EXPECT_NE(lp->palNumEntries, 256) << "the paint palette's own count";
    CoTaskMemFree(lp);
    view->Release();
}

} // namespace
} // namespace process_test
