// The dump plug-in through the file engine and the frame's rules through
// its entry points.
#include "flt_test_util.h"
#include "vec_testkit.h"
#include "vflt_test_util.h"

#include <yx/yxplatform.h>
#include <yx/yxplugin.h>


using namespace flttest;
using namespace vt;

namespace {

// Red band across the top fifth of a 100 x 50 drawing, a line below.
void RedTop(_VECTORHANDLE *h) {
    // Everything goes into the active layer. The colour 0x0000FF keeps red in its low byte, which
    // is why the row test reads 255 in the first channel and 0 in the second.
    _VECTORLAYER l = ActiveLayer(h);
    _VECTORRECTANGLE r = Rect(P(0, 40), P(100, 50), Pen(0x0000FF), Brush(0x0000FF));
    _VECTOROBJECT o{};
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_RECTANGLE, &r, &o), YX_OK);
    AddLine(h, P(0, 0), P(100, 10), &l);
    // Extent and origin are set last, once both objects are in. The information test counts on an
    // extent of 100 x 50.
    ASSERT_EQ(Y_VecSetParallelogram(h, nullptr, nullptr), YX_OK);
    ASSERT_EQ(Y_VecSetOrigin(h, nullptr), YX_OK);
}

// The structure is cleared on entry, so a value left from an earlier call cannot satisfy a later
// check.
int InfoOf(const std::string &path, struct_file_information &fi) {
    fi = struct_file_information{};
    return Y_FileInfo(path.c_str(), &fi, 0, nullptr);
}

// Turns a drawing into bytes, so that two drawings can be compared whole. Each call truncates and
// rewrites the same x.dump, and the file is closed before it is read back. A failed save is
// recorded, but the function still returns what the file holds.
std::vector<uint8_t> Dump(_VECTORHANDLE *h, const std::string &dir) {
    const std::string p = dir + "/x.dump";
    YFILE f = Y_RedirectedOpen(p.c_str(), Y_O_BINARY | Y_O_RDWR | Y_O_CREAT | Y_O_TRUNC, Y_S_IWRITE);
    EXPECT_EQ(Y_VecDumpSaveVector(f, h), YX_OK);
    Y_RedirectedClose(f);
    return ReadFile(p);
}

} // namespace

TEST(VectorDumpFilter, DrawingsGoOutAndComeBackThroughFileAndMemory) {
    const std::string dir = TempDir("vecflt");
    Drawing src;
    RedTop(&src);
    const std::string file = dir + "/a.vec";
    ASSERT_EQ(Y_VecSaveFile(file.c_str(), &src, FILE_VECTOR_DUMP, nullptr), YX_OK);
    const std::vector<uint8_t> bytes = ReadFile(file);
    // Must stay ahead of the next check, which reads the first 8 bytes without looking at the
    // size.
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "VECDUMP1");
    // a load replaces what the drawing held
    Drawing byFile;
    // The extra layer and line must be gone after the load. If they stayed, the type list would be
    // longer than the source's rectangle and line.
    _VECTORLAYER l = ActiveLayer(&byFile, "old");
    AddLine(&byFile, P(5, 5), P(6, 6), &l);
    ASSERT_EQ(Y_VecLoadFile(file.c_str(), &byFile, nullptr, nullptr), YX_OK);
    EXPECT_EQ(Types(&byFile), Types(&src));
    Drawing byMemory;
    ASSERT_EQ(Y_VecLoadMemory(bytes.data(), &byMemory, static_cast<uint32_t>(bytes.size()), nullptr, nullptr), YX_OK);
    // and fed in pieces of 1000 bytes, as bytes arrive
    Drawing byFeed;
    HFEEDLOAD feed = nullptr;
    ASSERT_EQ(Y_VecStartFeedLoad(&byFeed, &feed, nullptr, nullptr), YX_OK);
    int fed = YX_OK;
    // The loop ends at the first status that is not YX_OK, and the last piece is whatever remains:
    // 2300 bytes would go in as 1000, 1000 and 300.
    for (size_t at = 0; at < bytes.size() && fed == YX_OK; at += 1000)
        fed = Y_VecFeedLoad(feed, bytes.data() + at, static_cast<uint32_t>(std::min<size_t>(1000, bytes.size() - at)));
    EXPECT_EQ(fed, YX_OK);
    EXPECT_EQ(Y_VecStopFeedLoad(feed), YX_OK);
    // The type lists say nothing of coordinates, pens or layers. Comparing dumps covers all that
    // the format stores, and byFeed is dumped only after its feed was stopped.
    const std::vector<uint8_t> want = Dump(&src, dir);
    EXPECT_TRUE(Dump(&byFile, dir) == want);
    EXPECT_TRUE(Dump(&byMemory, dir) == want);
    EXPECT_TRUE(Dump(&byFeed, dir) == want);
}

TEST(VectorDumpFilter, InformationFitsTheViewportAndRowsComeTopLineFirst) {
    const std::string dir = TempDir("vecinfo");
    Drawing src;
    RedTop(&src);
    const std::string file = dir + "/a.vec";
    ASSERT_EQ(Y_VecSaveFile(file.c_str(), &src, FILE_VECTOR_DUMP, nullptr), YX_OK);
    // Viewport and view mode going in, expected picture size coming out. The smaller of the two
    // ratios decides a fit: 300 x 300 gives min(300/100, 300/50) = 3, so 300 x 150, and 100 x 300
    // gives 1, so 100 x 50.
    struct Case {
        int vw, vh, mode, w, h;
    };
    // a 100 x 50 extent: fitted into the viewport (400 x 400 for 0 x 0), or
    // the viewport itself in snap mode
    for (const Case c : {Case{0, 0, 0, 400, 200}, Case{300, 300, 0, 300, 150}, Case{300, 100, 1, 300, 100},
                         Case{100, 300, 0, 100, 50}}) {
        Y_2DSetViewport(c.vw, c.vh);
        Y_2DSetViewMode(c.mode);
        struct_file_information fi;
        ASSERT_EQ(InfoOf(file, fi), YX_OK);
        EXPECT_EQ(fi.Format, FILE_VECTOR_DUMP);
        EXPECT_EQ(fi.Width, c.w) << c.vw << "x" << c.vh << " mode " << c.mode;
        EXPECT_EQ(fi.Height, c.h);
        EXPECT_EQ(fi.BitsPerPixel, 24);
        // Rows are counted in whole 4-byte units: 300 pixels make 7200 bits, 225 units, 900 bytes,
        // and 150 such rows make 135000.
        EXPECT_EQ(fi.SizeMem, ((c.w * 24 + 31) / 32) * 4 * c.h);
    }
    // Viewport and mode belong to no drawing and carry over from the loop, so both are set again.
    // 200 x 200 scales the drawing by 2, to 200 x 100.
    Y_2DSetViewport(200, 200);
    Y_2DSetViewMode(0);
    Img img;
    ASSERT_EQ(LoadDeliveredRows(file, img), YX_OK);
    ASSERT_EQ(img.w, 200);
    ASSERT_EQ(img.h, 100);
    // Three bytes a pixel with no padding between rows: px(100, 60, 1) reads index (60 * 200 +
    // 100) * 3 + 1 = 36301.
    auto px = [&](int x, int y, int c) { return img.v[(static_cast<size_t>(y) * img.w + x) * 3 + c]; };
    // At this scale the band fills rows 0 to 19 and the line stays in about the last 20 rows, so
    // rows 5 and 60 are clear of every edge.
    EXPECT_EQ(px(100, 5, 0), 255); // the red band is on top
    EXPECT_EQ(px(100, 5, 1), 0);
    EXPECT_EQ(px(100, 60, 0), 255); // white below it
    EXPECT_EQ(px(100, 60, 1), 255);
    // The viewport outlives this test; later ones should not inherit 200 x 200.
    Y_2DSetViewport(640, 480);
}

TEST(VectorDumpFilter, BitmapsAreStoredAndDeliveredAsTheyWere) {
    const std::string dir = TempDir("vecras");
    struct_YORL_Bitmap bmp;
    // 37 pixels of 24 bits are 111 bytes, not a multiple of 4, so a mix-up of padded and unpadded
    // rows would show.
    MakeBitmap(bmp, 37, 11);
    // Two different values, so that swapped resolutions would be noticed.
    bmp.nXResolution = 123;
    bmp.nYResolution = 77;
    const std::string file = dir + "/a.ras";
    ASSERT_EQ(Y_SaveBitmap(file.c_str(), &bmp, FILE_RASTER_DUMP, 24, 0, nullptr), YX_OK);
    const std::vector<uint8_t> raw = ReadFile(file);
    EXPECT_EQ(std::string(raw.begin(), raw.begin() + 8), "RASDUMP1");
    Y_2DSetViewport(5, 5); // plays no part: the stored size is delivered
    struct_file_information fi;
    ASSERT_EQ(InfoOf(file, fi), YX_OK);
    EXPECT_EQ(fi.Format, FILE_RASTER_DUMP);
    EXPECT_EQ(fi.Width, 37);
    EXPECT_EQ(fi.Height, 11);
    EXPECT_EQ(fi.BitsPerPixel, 24);
    EXPECT_EQ(fi.XResolution, 123);
    EXPECT_EQ(fi.YResolution, 77);
    Img back, want;
    ASSERT_EQ(LoadImg(file, back), YX_OK);
    // The reference picture is the same bitmap saved in another format and read by the test's own
    // PNM reader.
    const std::string pnm = dir + "/a.ppm";
    ASSERT_EQ(Y_SaveBitmap(pnm.c_str(), &bmp, FILE_PPM_BINARY, 24, 0, nullptr), YX_OK);
    ASSERT_TRUE(ReadPnm(pnm, want));
    EXPECT_TRUE(SameImage(back, want));
    // a drawing cannot be made of a bitmap
    Drawing d;
    EXPECT_EQ(Y_VecLoadFile(file.c_str(), &d, nullptr, nullptr), YX_ERR_FORMAT);
    Y_FreeBitmap(&bmp);
    Y_2DSetViewport(640, 480);
}

// The frame's answers, straight through the plug-in's entry points.
TEST(VectorDumpFilter, RequestsTheFrameRefuses) {
    Plugin vec("yxfvec.so");
    // Plugin leaves its pointers null when the module or a symbol is not found, so this comes
    // before any call through them.
    ASSERT_TRUE(vec.info && vec.load && vec.save);
    const std::string dir = TempDir("vecreq");
    Drawing src;
    RedTop(&src);
    const std::string good = dir + "/a.vec";
    ASSERT_EQ(Y_VecSaveFile(good.c_str(), &src, FILE_VECTOR_DUMP, nullptr), YX_OK);
    // Five bytes end inside the 8-byte signature and give a read error; eight bytes with a wrong
    // last one are a complete but foreign signature and give a format error.
    WriteFile(dir + "/five", {'V', 'E', 'C', 'D', 'U'});
    WriteFile(dir + "/eight", {'V', 'E', 'C', 'D', 'U', 'M', 'P', '2'});
    std::vector<uint8_t> v2 = ReadFile(good);
    // The signature stays intact here, so the refusal has to come from a check further into the
    // file.
    v2[16] = 2;
    WriteFile(dir + "/v2", v2);
    struct Case {
        const char *file;
        int want;
    };
    for (const Case c : {Case{"five", YX_ERR_READ}, Case{"eight", YX_ERR_FORMAT}, Case{"v2", YX_ERR_FORMAT}}) {
        const std::string path = dir + "/" + c.file;
        // The test opens the handle and closes it itself after the call.
        YFILE f = Y_RedirectedOpen(path.c_str(), Y_O_BINARY, Y_S_IREAD);
        struct_file_information fi{};
        FLTINFOPARAMS ip{};
        ip.pszFile = path.c_str();
        ip.hFile = f;
        ip.pFileInfo = &fi;
        EXPECT_EQ(vec.info(&ip), c.want) << c.file;
        Y_RedirectedClose(f);
    }
    // load kinds: 2 is no kind, 1 needs a drawing; neither touches anything
    FLTLOADPARAMS lp{};
    lp.pszFile = good.c_str();
    lp.nSourceKind = 2;
    EXPECT_EQ(vec.load(&lp), YX_ERR_FORMAT);
    // pVector is still null from the initialisation, which is what this kind is refused for.
    lp.nSourceKind = 1;
    EXPECT_EQ(vec.load(&lp), YX_ERR_PARAMETER);
    const std::string missing = dir + "/missing";
    lp.pszFile = missing.c_str();
    EXPECT_EQ(vec.load(&lp), -14);
    // a row callback that answers 0 stops the rows at once
    struct Count {
        // The callback is a plain function pointer, so the counter travels through pUserData.
        int calls = 0;
        static int Row(struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t, int, int, void *u) {
            ++static_cast<Count *>(u)->calls;
            return 0;
        }
    } count;
    struct_YORL_Bitmap target{};
    Y_InitBitmap(&target, 50, 20, 24);
    struct_file_information fi{};
    // Starting afresh drops kind 1 left from above; this load is a picture load into a bitmap.
    lp = FLTLOADPARAMS{};
    lp.pszFile = good.c_str();
    lp.pBitmap = &target;
    lp.pfnReadCallback = Count::Row;
    lp.pUserData = &count;
    lp.pFileInfo = &fi;
    lp.nImageWidth = 50;
    lp.nImageHeight = 20;
    // The load hands back the callback's 0, and the count of 1 shows that no second row was
    // offered.
    EXPECT_EQ(vec.load(&lp), 0);
    EXPECT_EQ(count.calls, 1);
    Y_FreeBitmap(&target);
    // a save needs a drawing or a bitmap; with both the drawing is written
    FLTSAVEPARAMS sp{};
    const std::string out = dir + "/out";
    sp.pszFile = out.c_str();
    // Both pBitmap and pVector are null at this point.
    EXPECT_EQ(vec.save(&sp), YX_ERR_FORMAT);
    struct_YORL_Bitmap bmp;
    MakeBitmap(bmp, 4, 4);
    sp.pBitmap = &bmp;
    // The signature read back below tells which of the two sources was written.
    sp.pVector = &src;
    ASSERT_EQ(vec.save(&sp), YX_OK);
    const std::vector<uint8_t> written = ReadFile(out);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 8), "VECDUMP1");
    Y_FreeBitmap(&bmp);
}
