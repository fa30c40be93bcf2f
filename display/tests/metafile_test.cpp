// Metafile bitmaps: parsing the extents of metafile bytes, loading, painting,
// copying; bitmaps to metafiles and back.
#include "display_testkit.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

// own namespace: the tests of a program are compiled as one unit
namespace metafile_test {

namespace {

using dtest::Bmp;

// Metafile bytes: an optional placeable header, the 18-byte header, records.
struct Wmf {
    // Bytes collected in file order; End() adds the closing record, so it goes last in a chain.
    std::vector<uint8_t> b;
    // Low byte first. A negative value keeps its two's complement bytes: -10 is stored as F6 FF.
    void W16(int v) { b.push_back(static_cast<uint8_t>(v)), b.push_back(static_cast<uint8_t>(v >> 8)); }
    void W32(uint32_t v) { W16(static_cast<int>(v & 0xFFFF)), W16(static_cast<int>(v >> 16)); }
    // The edges come in the order left, top, right, bottom, and inch is the units per inch that
    // the parser reports as the resolution. The placeable header takes 4 + 2 + 8 + 2 + 4 + 2 = 22
    // bytes, an offset the tests below rely on. Its last word, the checksum, stays 0.
    explicit Wmf(bool placeable, int l = 0, int t = 0, int r = 0, int bt = 0, int inch = 0) {
        if (placeable) {
            W32(0x9AC6CDD7u), W16(0), W16(l), W16(t), W16(r), W16(bt), W16(inch), W32(0), W16(0);
        }
        // Nine words make the 18 bytes. The file size and largest record fields stay 0, so these
        // headers don't describe what Rec() appends.
        W16(1), W16(9), W16(0x300), W32(0), W16(4), W32(0), W16(0); // 4 object slots
    }
    // A record's size counts 16-bit words and includes its own two size words and the function
    // word: a window extent with two parameters has 5 words, or 10 bytes. Returning the object
    // lets calls be chained.
    Wmf &Rec(int fn, std::vector<int> params) {
        W32(static_cast<uint32_t>(3 + params.size()));
        W16(fn);
        for (int p : params) W16(p);
        return *this;
    }
    Wmf &End() { return Rec(0, {}); }
};

// Metafile records store parameters in the reverse of the GDI call's order, so the extent record
// 0x020C with {30, 40} means 40 wide and 30 high.
TEST(MetaBitmap, ParsesExtents) {
    struct Case {
        const char *name;
        Wmf wmf;
        // Expected origin, window extent, viewport extent and the resolution, one number for both
        // axes.
        int x, y, ww, wh, vw, vh, res;
    } cases[] = {
        {"placeable box wins over the window extent", Wmf(true, 0, 0, 2000, 1000, 1000).Rec(0x020C, {50, 60}).End(),
         0, 0, 2000, 1000, 0, 0, 1000},
        {"placeable origin", Wmf(true, -10, 20, 90, 70, 600).End(), -10, 20, 100, 50, 0, 0, 600},
        {"no window extent: 640 x 480", Wmf(false).Rec(0x0201, {0, 0}).End(), 0, 0, 640, 480, 0, 0, 96},
        {"window extent, signs dropped", Wmf(false).Rec(0x020C, {-300, 400}).End(), 0, 0, 400, 300, 0, 0, 96},
        {"viewport extent", Wmf(false).Rec(0x020C, {30, 40}).Rec(0x020E, {-3, -4}).End(), 0, 0, 40, 30, 4, 3, 96},
        {"fixed mode takes the window as viewport", Wmf(false).Rec(0x0103, {4}).Rec(0x020C, {30, 40}).End(),
         0, 0, 40, 30, 40, 30, 96},
        {"only the first 10 records",
         Wmf(false).Rec(0x0201, {0, 0}).Rec(0x0201, {0, 0}).Rec(0x0201, {0, 0}).Rec(0x0201, {0, 0})
             .Rec(0x0201, {0, 0}).Rec(0x0201, {0, 0}).Rec(0x0201, {0, 0}).Rec(0x0201, {0, 0})
             .Rec(0x0201, {0, 0}).Rec(0x0201, {0, 0}).Rec(0x020C, {30, 40}).End(),
         0, 0, 640, 480, 0, 0, 96},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        YorlMetaBitmap m;
        // A nonzero pattern, so that a field the parser leaves unwritten fails its comparison,
        // even where 0 is expected.
        std::memset(&m, 0x55, sizeof m);
        ASSERT_EQ(Y_ParseMetaBits(c.wmf.b.data(), static_cast<uint32_t>(c.wmf.b.size()), &m, 0), 1);
        EXPECT_EQ(m.bEnhanced, 0);
        EXPECT_EQ(m.nXOrigin, c.x);
        EXPECT_EQ(m.nYOrigin, c.y);
        EXPECT_EQ(m.nWindowWidth, c.ww);
        EXPECT_EQ(m.nWindowHeight, c.wh);
        EXPECT_EQ(m.nViewportWidth, c.vw);
        EXPECT_EQ(m.nViewportHeight, c.vh);
        EXPECT_EQ(m.nXResolution, c.res);
        EXPECT_EQ(m.nYResolution, c.res);
        // with create, a handle whose bytes are the metafile after the placeable header
        ASSERT_EQ(Y_ParseMetaBits(c.wmf.b.data(), static_cast<uint32_t>(c.wmf.b.size()), &m, 1), 1);
        // 0xD7 is the low byte of the placeable key and so comes first in the file; a plain header
        // starts with 1.
        const size_t skip = c.wmf.b[0] == 0xD7 ? 22 : 0;
        EXPECT_EQ(GetMetaFileBitsEx(static_cast<HMETAFILE>(m.hMeta), 0, nullptr), c.wmf.b.size() - skip);
        Y_DeleteMetaBitmap(&m);
        EXPECT_EQ(m.hMeta, nullptr);
    }
}

TEST(MetaBitmap, TextModeIsRewrittenInTheCallersBytes) {
    Wmf w(false);
    w.Rec(0x0103, {MM_TEXT}).Rec(0x020C, {10, 20}).End();
    YorlMetaBitmap m{};
    ASSERT_EQ(Y_ParseMetaBits(w.b.data(), static_cast<uint32_t>(w.b.size()), &m, 0), 1);
    // The 18-byte header, then 4 bytes of record size and 2 of function, lead to the mode's low
    // byte. It changes even with create 0, so the caller must pass writable bytes.
    EXPECT_EQ(w.b[18 + 6], MM_ANISOTROPIC);
    EXPECT_EQ(m.nViewportWidth, 0); // anisotropic now: scales, no fixed viewport
}

// Parsing reports -9 for each malformed input here and leaves the handle null, with or without
// create.
TEST(MetaBitmap, RefusesWhatIsNoMetafile) {
    const Wmf good = Wmf(false).Rec(0x020C, {10, 20}).End();
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int create;
    } cases[] = {
        {"17 bytes", std::vector<uint8_t>(good.b.begin(), good.b.begin() + 17), 0},
        {"placeable then 17 bytes", [] {
             Wmf p(true, 0, 0, 10, 10, 96);
             // Leaves the placeable header whole but the plain header behind it one byte short.
             p.b.resize(22 + 17);
             return p.b;
         }(), 1},
        {"neither kind, without create", std::vector<uint8_t>(64, 0x11), 0},
        {"neither kind, with create", std::vector<uint8_t>(64, 0x11), 1},
        {"record past the bytes", [&] {
             std::vector<uint8_t> v = good.b;
             // The low byte of the record's size goes from 5 to 64 words, or 128 bytes, while only
             // 16 bytes follow the header.
             v[18] = 0x40; // the window extent says 64 words
             return v;
         }(), 0},
        {"record too short for its parameters", Wmf(false).Rec(0x020C, {10}).End().b, 0},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        YorlMetaBitmap m{};
        EXPECT_EQ(Y_ParseMetaBits(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &m, c.create), -9);
        EXPECT_EQ(m.hMeta, nullptr);
    }
    YorlMetaBitmap m{};
    EXPECT_EQ(Y_GetMetafileInfo(reinterpret_cast<HANDLE>(uintptr_t{0x1234}), &m), -13);
    EXPECT_EQ(Y_LoadMetaBitmap("/nonexistent/yx.wmf", &m), -14);
}

// A gradient whose pixels a conversion must keep.
void Gradient(struct_YORL_Bitmap &b) {
    // Red follows the column, green the row, and blue changes with each step in either direction,
    // so even a shift by one pixel alters the colours. The pixel calls take the row before the
    // column.
    for (int y = 0; y < b.nHeight; ++y)
        for (int x = 0; x < b.nWidth; ++x)
            Y_PutPixelColor(&b, y, x, RGB(x * 255 / b.nWidth, y * 255 / b.nHeight, (x + y) & 0xFF));
}

TEST(MetaBitmap, BitmapToMetafileAndBack) {
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    for (int enhanced = 0; enhanced < 2; ++enhanced) {
        SCOPED_TRACE(enhanced ? "EMF" : "WMF");
        Bmp src(300, 200);
        src.b.nViewPerspective = TOP_LEFT; // as the bitmaps made from metafiles
        Gradient(src.b);
        HANDLE mf = Y_ConvertToMetafile(&src.b, enhanced);
        ASSERT_NE(mf, nullptr);
        EXPECT_TRUE(src.b.uFlags & BITMAP_ALLOCATED); // Convert keeps the bitmap
        YorlMetaBitmap info{};
        ASSERT_EQ(Y_GetMetafileInfo(mf, &info), 1);
        EXPECT_EQ(info.bEnhanced, enhanced);
        if (enhanced) {
            ENHMETAHEADER h;
            ASSERT_EQ(GetEnhMetaFileHeader(static_cast<HENHMETAFILE>(mf), sizeof h, &h), sizeof h);
            std::vector<uint16_t> desc(h.nDescription);
            // A null buffer asks for the size; the next call fills the vector.
            std::vector<uint8_t> all(GetEnhMetaFileBits(static_cast<HENHMETAFILE>(mf), 0, nullptr));
            GetEnhMetaFileBits(static_cast<HENHMETAFILE>(mf), static_cast<UINT>(all.size()), all.data());
            std::string text;
            // The description is UTF-16 at a byte offset, so character i starts 2 * i bytes
            // further on; its low byte is enough for ASCII text.
            for (uint32_t i = 0; i < h.nDescription; ++i) text.push_back(static_cast<char>(all[h.offDescription + 2 * i]));
            EXPECT_EQ(text.substr(0, 20), "Yorvex Metafile v1.0");
        } else {
            EXPECT_EQ(info.nWindowWidth, 300);
            EXPECT_EQ(info.nWindowHeight, 200);
        }
        Bmp back(1, 1);
        // Zero for both sizes asks for the picture's own size, which may come back one pixel off.
        ASSERT_EQ(Y_ConvertFromMetafile(&back.b, mf, 0, 0), 1);
        EXPECT_NEAR(back.b.nWidth, 300, 1);
        EXPECT_NEAR(back.b.nHeight, 200, 1);
        EXPECT_EQ(back.b.nBitsPerPixel, 24);
        // Samples every seventh row and column; the loop limits also stop at the size of back,
        // which may be a pixel smaller than src.
        int diff = 0;
        for (int y = 0; y < 200 && y < back.b.nHeight; y += 7)
            for (int x = 0; x < 300 && x < back.b.nWidth; x += 7)
                diff += Y_GetPixelColor(&back.b, y, x) != Y_GetPixelColor(&src.b, y, x);
        EXPECT_EQ(diff, 0);
        // width only: the height follows
        ASSERT_EQ(Y_ConvertFromMetafile(&back.b, mf, 150, 0), 1);
        EXPECT_EQ(back.b.nWidth, 150);
        // 200 * 150 / 300 = 100. The next call gives the height instead: 300 * 50 / 200 = 75 wide.
        EXPECT_EQ(back.b.nHeight, 100);
        ASSERT_EQ(Y_ChangeFromMetafile(&back.b, mf, 0, 50), 1);
        EXPECT_EQ(back.b.nWidth, 75);
        // The handle is of one kind, so both queries are made to cover either pass of the loop.
        EXPECT_EQ(GetEnhMetaFileBits(static_cast<HENHMETAFILE>(mf), 0, nullptr), 0u); // deleted
        EXPECT_EQ(GetMetaFileBitsEx(static_cast<HMETAFILE>(mf), 0, nullptr), 0u);
        // Change frees the bitmap
        HANDLE mf2 = Y_ChangeToMetafile(&src.b, enhanced);
        ASSERT_NE(mf2, nullptr);
        EXPECT_FALSE(src.b.uFlags & BITMAP_ALLOCATED);
        EXPECT_EQ(Y_ConvertToMetafile(&src.b, enhanced), nullptr); // no image data, no metafile
        YorlMetaBitmap m{};
        Y_GetMetafileInfo(mf2, &m);
        Y_DeleteMetaBitmap(&m);
    }
}

// What a metafile leaves undrawn is white, whatever the memory held.
TEST(MetaBitmap, UndrawnPixelsAreWhite) {
    HDC rec = CreateMetaFileA(nullptr);
    SetMapMode(rec, MM_ANISOTROPIC);
    // The brush covers half of this 100-unit window, so at 40 x 40 pixels columns 0 to 19 are
    // black and the rest is never drawn.
    SetWindowExtEx(rec, 100, 100, nullptr);
    RECT r{0, 0, 50, 100};
    FillRect(rec, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HMETAFILE mf = CloseMetaFile(rec);
    for (int pass = 0; pass < 3; ++pass) { // reuse freed memory a few times
        struct_YORL_Bitmap b;
        std::memset(&b, 0, sizeof b);
        ASSERT_EQ(Y_ConvertFromWMF(&b, mf, 40, 40), 1);
        EXPECT_EQ(Y_GetPixelColor(&b, 5, 5), 0u);
        EXPECT_EQ(Y_GetPixelColor(&b, 5, 30), 0xFFFFFFu);
        EXPECT_EQ(Y_GetPixelColor(&b, 39, 39), 0xFFFFFFu);
        // Gives the pixel memory back, so a later pass may be handed a block that still holds old
        // pixels.
        Y_FreeBitmap(&b);
    }
    // Converting left the metafile alive through all passes, so it is deleted here.
    DeleteMetaFile(mf);
}

TEST(MetaBitmap, LoadCopyBytesAndPaint) {
    // a placeable file of a 100 x 50 picture whose left half is black
    Wmf w(true, 0, 0, 100, 50, 1440);
    // Height comes first: a window 100 wide and 50 high.
    w.Rec(0x0103, {MM_ANISOTROPIC}).Rec(0x020C, {50, 100});
    w.Rec(0x02FC, {0, 0, 0, 0});          // a black solid brush
    // Index 0 is the first object slot, which the brush just created has taken.
    w.Rec(0x012D, {0});                   // selected
    // The raster operation is split low word first, 0x00F00021, followed by height, width, y and
    // x.
    w.Rec(0x061D, {0x0021, 0x00F0, 50, 50, 0, 0}); // PatBlt PATCOPY (0, 0, 50, 50)
    w.End();
    // A writable array, because mkstemp replaces the X characters in place.
    char path[] = "/tmp/yxmetabmpXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, w.b.data(), w.b.size()), static_cast<ssize_t>(w.b.size()));
    close(fd);
    YorlMetaBitmap m{};
    // The status is kept so that the file is removed before an assertion can leave the test.
    const int st = Y_LoadMetaBitmap(path, &m);
    std::remove(path);
    ASSERT_EQ(st, 1);
    EXPECT_EQ(m.nWindowWidth, 100);
    EXPECT_EQ(m.nXResolution, 1440);

    YorlMetaBitmap copy{};
    ASSERT_EQ(Y_CopyMetaBitmap(&copy, &m), 1);
    EXPECT_NE(copy.hMeta, m.hMeta);
    EXPECT_EQ(copy.nWindowWidth, 100);
    EXPECT_EQ(Y_CopyMetaBitmap(nullptr, &m), -13);
    void *buf = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(Y_AllocateMetaBitmapBits(&copy, &buf, &size), 1);
    EXPECT_EQ(size, w.b.size() - 22);
    // The copy gives back exactly the bytes behind the placeable header; the buffer belongs to the
    // caller, who frees it.
    EXPECT_EQ(std::memcmp(buf, w.b.data() + 22, size), 0);
    Y_OsFree(buf);
    // The original goes before the copy is painted, which shows that the copy doesn't depend on
    // its handle.
    Y_DeleteMetaBitmap(&m);

    // painted into a 40 x 20 rectangle at (10, 10): the black half is 20 x 20
    Bmp dst(60, 40);
    Y_FillBitmap(&dst.b, 0xFFFFFF);
    HDC dc = Y_CreateYorlDC(&dst.b);
    // Right and bottom are exclusive, so black fills rows and columns 10 to 29. The checks below
    // probe two of its corners and the first pixels beyond it to the right and on both sides
    // vertically. In 40 rows, 10 to 29 is the same band counted from either end.
    const RECT r{10, 10, 50, 30};
    EXPECT_TRUE(Y_PaintMetaBitmap(dc, &copy, &r));
    Y_DeleteYorlDC(dc);
    EXPECT_EQ(Y_GetPixelColor(&dst.b, 10, 10), 0u);
    EXPECT_EQ(Y_GetPixelColor(&dst.b, 29, 29), 0u);
    EXPECT_EQ(Y_GetPixelColor(&dst.b, 10, 30), 0xFFFFFFu);
    EXPECT_EQ(Y_GetPixelColor(&dst.b, 9, 10), 0xFFFFFFu);
    EXPECT_EQ(Y_GetPixelColor(&dst.b, 30, 10), 0xFFFFFFu);
    Y_DeleteMetaBitmap(&copy);
}

} // namespace

} // namespace metafile_test
