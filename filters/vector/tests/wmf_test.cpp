// Windows and enhanced metafiles through the file engine: what the headers
// report, pictures played into bitmaps, the MM_TEXT rewrite, short files,
// and raster saves as one stretched DIB.
#include "flt_test_util.h"
#include "vflt_test_util.h"
#include "vobj_read.h"

#include <gtest/gtest.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

// own namespace: the tests of a program are compiled as one unit
namespace wmf_test {

using flttest::Img;
using flttest::LoadImg;
using flttest::TempDir;

namespace {

std::vector<uint8_t> Wmf(HMETAFILE mf) {
    std::vector<uint8_t> b(GetMetaFileBitsEx(mf, 0, nullptr));
    GetMetaFileBitsEx(mf, static_cast<UINT>(b.size()), b.data());
    DeleteMetaFile(mf);
    return b;
}

// A picture in MM_TEXT with a window of 800 x 600 (recorded, though an
// MM_TEXT DC ignores it): its top-left quarter black.
std::vector<uint8_t> TextModeWmf() {
    HDC dc = CreateMetaFileA(nullptr);
    SetMapMode(dc, MM_TEXT);
    SetWindowExtEx(dc, 800, 600, nullptr);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 0, 0, 401, 301);
    return Wmf(CloseMetaFile(dc));
}

std::vector<uint8_t> Placeable(const std::vector<uint8_t> &body, int16_t right, int16_t bottom, uint16_t upi) {
    std::vector<uint8_t> h = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0};
    for (uint16_t v : {static_cast<uint16_t>(right), static_cast<uint16_t>(bottom), upi}) h.push_back(v & 0xFF), h.push_back(v >> 8);
    h.insert(h.end(), {0, 0, 0, 0});
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(h[i] | h[i + 1] << 8);
    h.push_back(sum & 0xFF), h.push_back(sum >> 8);
    h.insert(h.end(), body.begin(), body.end());
    return h;
}

struct WmfResolution {
    explicit WmfResolution(int r) { Y_SetWMFResolution(r); }
    ~WmfResolution() { Y_SetWMFResolution(0); }
};

// Ink (anything darker than light grey) of two renders over their common
// width and the given rows: how much each has, and how many ink pixels of
// either have no ink within a pixel in the other.
struct Ink {
    int ours = 0, theirs = 0, lonely = 0;
};
Ink CompareInk(const Img &ours, const Img &theirs, int rows) {
    const int w = std::min(ours.w, theirs.w), h = std::min({ours.h, theirs.h, rows});
    auto ink = [w, h](const Img &m, int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        const uint32_t *p = &m.v[(static_cast<size_t>(y) * m.w + x) * 3];
        return p[0] + p[1] + p[2] < 3 * 200;
    };
    Ink r;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            r.ours += ink(ours, x, y), r.theirs += ink(theirs, x, y);
            for (int k = 0; k < 2; ++k) {
                const Img &a = k ? theirs : ours, &b = k ? ours : theirs;
                if (!ink(a, x, y)) continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) near = ink(b, x + dx, y + dy);
                r.lonely += !near;
            }
        }
    return r;
}

} // namespace

TEST(WmfFilter, HeadersSizesAndTheTextModeStretch) {
    const std::string dir = TempDir("wmfin");
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    // MM_TEXT with a window of 800 x 600: 800 x 600 at 96 dpi
    const std::string text = dir + "/text.wmf";
    flttest::WriteFile(text, TextModeWmf());
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(text.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_WMF);
    EXPECT_EQ(fi.Width, 800);
    EXPECT_EQ(fi.Height, 600);
    EXPECT_EQ(fi.XResolution, 96);
    {
        // at 48 dpi the picture is 400 x 300, stretched: MM_TEXT was rewritten
        WmfResolution half(48);
        Img img;
        ASSERT_EQ(LoadImg(text, img), YX_OK);
        ASSERT_EQ(img.w, 400);
        ASSERT_EQ(img.h, 300);
        auto at = [&](int x, int y) { return img.v[(static_cast<size_t>(y) * img.w + x) * 3]; };
        EXPECT_EQ(at(10, 10), 0);
        EXPECT_EQ(at(190, 140), 0);
        EXPECT_EQ(at(210, 140), 255);
        EXPECT_EQ(at(190, 160), 255);
    }
    // placeable, 1440 units per inch, box 2880 x 1440
    const std::string box = dir + "/box.wmf";
    HDC dc = CreateMetaFileA(nullptr);
    Rectangle(dc, 0, 0, 2880, 1440);
    flttest::WriteFile(box, Placeable(Wmf(CloseMetaFile(dc)), 2880, 1440, 1440));
    ASSERT_EQ(Y_FileInfo(box.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Width, 2880);
    EXPECT_EQ(fi.Height, 1440);
    {
        WmfResolution hundred(100);
        ASSERT_EQ(Y_FileInfo(box.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Width, 200);
        EXPECT_EQ(fi.Height, 100);
    }
    // an EMF whose reference device is 1024 pixels on 320 mm: 81 dpi
    HDC e = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    Rectangle(e, 0, 0, 50, 40);
    HENHMETAFILE emf = CloseEnhMetaFile(e);
    std::vector<uint8_t> eb(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, static_cast<UINT>(eb.size()), eb.data());
    DeleteEnhMetaFile(emf);
    const uint32_t px = 1024, mm = 320;
    std::memcpy(&eb[72], &px, 4);
    std::memcpy(&eb[80], &mm, 4);
    flttest::WriteFile(dir + "/dev.emf", eb);
    ASSERT_EQ(Y_FileInfo((dir + "/dev.emf").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_EMF);
    EXPECT_EQ(fi.XResolution, 81);
}

// Files that lie: a declared size twice the data still loads; a header of 10
// words is refused; a record shorter than its head ends the MM_TEXT walk.
TEST(WmfFilter, ShortAndHostileFiles) {
    const std::string dir = TempDir("wmfbad");
    std::vector<uint8_t> b = TextModeWmf();
    uint32_t words;
    std::memcpy(&words, &b[6], 4);
    const uint32_t twice = words * 2;
    std::vector<uint8_t> c = b;
    std::memcpy(&c[6], &twice, 4);
    flttest::WriteFile(dir + "/twice.wmf", c);
    Img img;
    EXPECT_EQ(LoadImg(dir + "/twice.wmf", img), YX_OK);
    EXPECT_EQ(img.w, 800);

    std::vector<uint8_t> ten = b;
    ten[2] = 10;
    flttest::WriteFile(dir + "/ten.wmf", ten);
    struct_file_information fi{};
    EXPECT_EQ(Y_FileInfo((dir + "/ten.wmf").c_str(), &fi, 0, nullptr), YX_ERR_FORMAT);

    // a record of 1 word right after SETMAPMODE MM_TEXT: the walk stops there
    std::vector<uint8_t> stuck = b;
    const size_t at = 18 + (stuck[18] | stuck[19] << 8) * 2u;
    const uint8_t one[6] = {1, 0, 0, 0, 0x0B, 0x02};
    std::memcpy(&stuck[at], one, 6);
    flttest::WriteFile(dir + "/stuck.wmf", stuck);
    Y_FileInfo((dir + "/stuck.wmf").c_str(), &fi, 0, nullptr);
    Img any;
    LoadImg(dir + "/stuck.wmf", any); // answers, whatever it answers
    SUCCEED();
}

// A raster save is one stretched DIB: the image in the file is the bitmap's,
// the EMF ends in a 20-byte EOF; the picture loads back.
TEST(WmfFilter, RasterSavesOneStretchedDib) {
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    const std::string dir = TempDir("wmfout");
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 30, 20, 24);
    bmp.nOrder = ORDER_BGR;
    ASSERT_EQ(Y_AllocateBitmap(&bmp, 1), YX_OK);
    std::vector<uint8_t> rows;
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < 20; ++y) {
        std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine), 0);
        for (int x = 0; x < 30; ++x) row[3 * x] = static_cast<uint8_t>(x * 8), row[3 * x + 1] = static_cast<uint8_t>(y * 12), row[3 * x + 2] = 99;
        Y_PutBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    Y_ReleaseBitmap(&bmp);
    for (const int format : {FILE_EMF, FILE_WMF}) {
        SCOPED_TRACE(format);
        const std::string path = dir + (format == FILE_EMF ? "/a.emf" : "/a.wmf");
        ASSERT_EQ(Y_SaveBitmap(path.c_str(), &bmp, format, 24, 0, nullptr), YX_OK);
        const std::vector<uint8_t> f = flttest::ReadFile(path);
        // the DIB: 40-byte header, then the rows bottom first, 92 bytes each
        const size_t dib = format == FILE_EMF ? 100 + 12 + 16 + 16 + 16 + 16 + 80 : 22 + 18 + 8 + 10 + 10 + 28;
        ASSERT_GT(f.size(), dib + 40 + 92 * 20);
        uint32_t hdr;
        std::memcpy(&hdr, &f[dib], 4);
        EXPECT_EQ(hdr, 40u);
        Y_AccessBitmap(&bmp);
        for (int r = 0; r < 20; ++r) {
            std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
            const int stored = bmp.nViewPerspective == BOTTOM_LEFT ? r : 19 - r; // the bottom row first
            Y_GetBitmapRow(&bmp, row.data(), stored, static_cast<uint32_t>(row.size()));
            EXPECT_EQ(0, std::memcmp(&f[dib + 40 + 92 * static_cast<size_t>(r)], row.data(), 90)) << r;
        }
        Y_ReleaseBitmap(&bmp);
        if (format == FILE_EMF) {
            uint32_t eof[2];
            std::memcpy(eof, &f[f.size() - 20], 8);
            EXPECT_EQ(eof[0], 14u);
            EXPECT_EQ(eof[1], 20u);
            // emf2svg embeds the STRETCHDIBITS image as a PNG: it is the bitmap, exactly
            const std::string q = "'" + dir + "/";
            ASSERT_EQ(std::system(("emf2svg-conv -i " + q + "a.emf' -o " + q + "a.svg' && grep -o 'base64,[^\"]*' " + q +
                                   "a.svg' | cut -c8- | base64 -d | pngtopnm > " + q + "a.ppm'")
                                      .c_str()),
                      0);
            const std::vector<uint8_t> ppm = flttest::ReadFile(dir + "/a.ppm");
            const std::string head = "P6\n30 20\n255\n";
            ASSERT_EQ(ppm.size(), head.size() + 30 * 20 * 3);
            EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<long>(head.size())), head);
            int differ = 0;
            for (int top = 0; top < 20; ++top)
                for (int x = 0; x < 30; ++x) {
                    const int stored = bmp.nViewPerspective == BOTTOM_LEFT ? 19 - top : top;
                    const uint8_t *px = &ppm[head.size() + (static_cast<size_t>(top) * 30 + x) * 3];
                    differ += px[0] != 99 || px[1] != stored * 12 || px[2] != x * 8;
                }
            EXPECT_EQ(differ, 0);
        }
        Img img;
        ASSERT_EQ(LoadImg(path, img), YX_OK);
        if (format == FILE_WMF) { // the placeable box at the bitmap's resolution: the same pixels
            ASSERT_EQ(img.w, 30);
            ASSERT_EQ(img.h, 20);
            for (const int top : {0, 7, 19}) {
                const int stored = bmp.nViewPerspective == BOTTOM_LEFT ? 19 - top : top;
                const uint32_t *px = &img.v[(static_cast<size_t>(top) * 30 + 5) * 3];
                EXPECT_EQ(std::vector<uint32_t>({px[0], px[1], px[2]}), std::vector<uint32_t>({99, static_cast<uint32_t>(stored * 12), 40})) << top;
            }
        } else { // the frame's millimetres are rounded down per pixel: within 3%
            EXPECT_NEAR(img.w, 30, 1);
            EXPECT_NEAR(img.h, 20, 1);
        }
    }
    // 4 bits: refused
    EXPECT_EQ(Y_SaveBitmap((dir + "/b.wmf").c_str(), &bmp, FILE_WMF, 4, 0, nullptr), YX_ERR_BPP);
    Y_FreeBitmap(&bmp);
}

// Vector saves and loads through the engine: the kernel's conversions
// bound by name; a save to memory gets the metafile's bytes (the same as a
// save to a file); what comes back is the drawing's objects.
TEST(WmfFilter, VectorSavesAndLoadsThroughTheKernel) {
    for (const int format : {FILE_EMF, FILE_WMF}) {
        _VECTORHANDLE d{};
        Y_VecInit(&d);
        _VECTORLAYERDESC ld{};
        ld.nSize = 57;
        std::strcpy(ld.szName, "L");
        ld.bVisible = 1;
        _VECTORLAYER l{};
        ASSERT_EQ(Y_VecAddLayer(&d, &ld, &l, 0), YX_OK);
        ASSERT_EQ(Y_VecSetActiveLayer(&d, &l), YX_OK);
        _VECTORRECTANGLE r{};
        Y_VecInitObject(&r.Object);
        r.Object.nType = VECTOR_RECTANGLE;
        r.Object.nSize = 124;
        r.Point[0] = _VECTORPOINT{0, 0, 0, 0};
        r.Point[1] = _VECTORPOINT{80, -40, 0, 0};
        r.Pen.nSize = 20;
        r.Pen.LogPen.lopnWidth.x = 1;
        r.Brush.nSize = 16;
        r.Brush.LogBrush.lbColor = RGB(0, 0, 255);
        ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &r, nullptr), YX_OK);
        const RECT vp{0, 0, 160, 80};
        Y_VecSetViewport(&d, &vp);

        const std::string dir = TempDir("wmfvec");
        HGLOBAL mem = nullptr;
        uint32_t size = 0;
        // a save to memory leaves no file behind (it once copied the
        // metafile to the engine's stand-in name)
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        const int saved = Y_VecSaveMemory(&mem, &d, format, &size, nullptr);
        const bool empty = std::filesystem::is_empty(dir);
        ASSERT_EQ(chdir(cwd), 0);
        ASSERT_EQ(saved, YX_OK) << format;
        EXPECT_TRUE(empty);
        ASSERT_NE(mem, nullptr);
        ASSERT_GT(size, 40u);
        const auto *bytes = static_cast<const uint8_t *>(GlobalLock(mem));
        if (format == FILE_EMF) EXPECT_EQ(std::memcmp(bytes + 40, " EMF", 4), 0);
        const std::vector<uint8_t> copy(bytes, bytes + size);
        GlobalUnlock(mem);
        GlobalFree(mem);

        const std::string file = dir + (format == FILE_EMF ? "/v.emf" : "/v.wmf");
        ASSERT_EQ(Y_VecSaveFile(file.c_str(), &d, format, nullptr), YX_OK);
        EXPECT_EQ(flttest::ReadFile(file), copy);

        _VECTORHANDLE back{};
        Y_VecInit(&back);
        ASSERT_EQ(Y_VecLoadFile(file.c_str(), &back, nullptr, nullptr), YX_OK) << format;
        int filled = 0;
        Y_VecEnumObjects(
            &back,
            [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
                *static_cast<int *>(u) += o->nType == VECTOR_RECTANGLE || o->nType == VECTOR_POLYGON;
                return 1;
            },
            &filled, 0);
        EXPECT_GE(filled, 1);
        _VECTORLAYER zero{};
        EXPECT_EQ(Y_VecGetLayerByName(&back, "0", &zero), YX_OK);
        Y_VecFree(&back);
        Y_VecFree(&d);
    }
}

// An EMF from pstoedit's driver loads with its shapes where the PostScript
// page has them, in their colours. (emf2svg-conv draws neither form of
// pstoedit's EMF: its default puts the drawing outside its frame, and -OO
// gives it NaN coordinates, so it is no oracle here.)
TEST(WmfFilter, PstoeditEmfLoadsAsItsPage) {
    const std::string dir = TempDir("wmfout");
    const std::string q = "'" + dir + "/";
    flttest::WriteFile(dir + "/a.ps", [] {
        const std::string s = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n"
                              "newpath 20 20 moveto 120 20 lineto 70 90 lineto closepath 0 0 1 setrgbcolor fill\n"
                              "newpath 130 10 moveto 190 90 lineto 6 setlinewidth 1 0 0 setrgbcolor stroke\n"
                              "newpath 140 60 moveto 190 60 lineto 180 20 lineto closepath 0 0.5 0 setrgbcolor fill\n"
                              "showpage\n";
        return std::vector<uint8_t>(s.begin(), s.end());
    }());
    // -OO: bounds and frame in the units drawn (the default writes them in
    // logical units under a 1440-to-96 mapping, outside its own frame)
    Output("pstoedit -q -f emf:-OO " + q + "a.ps' " + q + "a.emf' >/dev/null 2>&1");
    const auto bytes = flttest::ReadFile(dir + "/a.emf");
    ASSERT_GT(bytes.size(), 100u);
    auto at = [&](size_t i) { return static_cast<int32_t>(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | bytes[i + 3] << 24); };
    const int left = at(8), top = at(12);
    Img img;
    ASSERT_EQ(LoadImg(dir + "/a.emf", img), YX_OK);
    struct Sample {
        double x, y; // on the page, in points
        uint32_t r, g, b;
    };
    for (const Sample &p : {Sample{70, 43, 0, 0, 255}, Sample{170, 47, 0, 128, 0}, Sample{139, 22, 255, 0, 0},
                            Sample{30, 80, 255, 255, 255}, Sample{100, 30, 0, 0, 255}}) {
        const int x = static_cast<int>(p.x) - left, y = static_cast<int>(-p.y) - top;
        ASSERT_TRUE(x >= 0 && y >= 0 && x < img.w && y < img.h) << p.x << "," << p.y;
        const uint32_t *c = &img.v[(static_cast<size_t>(y) * img.w + x) * 3];
        EXPECT_NEAR(c[0], p.r, 40) << p.x << "," << p.y;
        EXPECT_NEAR(c[1], p.g, 40) << p.x << "," << p.y;
        EXPECT_NEAR(c[2], p.b, 40) << p.x << "," << p.y;
    }
}

// Drawings saved as metafiles are drawn by libwmf and emf2svg as we load
// them: ink within a pixel of ours.
TEST(WmfFilter, VectorSavesDrawnByOutsidePlayers) {
    _VECTORHANDLE d{};
    Y_VecInit(&d);
    _VECTORLAYERDESC ld{};
    ld.nSize = 57;
    ld.szName[0] = 'L';
    ld.bVisible = 1;
    _VECTORLAYER l{};
    ASSERT_EQ(Y_VecAddLayer(&d, &ld, &l, 0), YX_OK);
    ASSERT_EQ(Y_VecSetActiveLayer(&d, &l), YX_OK);
    _VECTORRECTANGLE r{};
    Y_VecInitObject(&r.Object);
    r.Object.nType = VECTOR_RECTANGLE;
    r.Object.nSize = 124;
    r.Point[0] = _VECTORPOINT{0, 0, 0, 0};
    r.Point[1] = _VECTORPOINT{80, -60, 0, 0};
    r.Pen.nSize = 20;
    r.Pen.LogPen.lopnWidth.x = 1;
    r.Brush.nSize = 16;
    r.Brush.LogBrush.lbColor = RGB(0, 0, 255);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &r, nullptr), YX_OK);
    _VECTORLINE ln{};
    Y_VecInitObject(&ln.Object);
    ln.Object.nType = VECTOR_LINE;
    ln.Object.nSize = 108;
    ln.Point[0] = _VECTORPOINT{100, -10, 0, 0};
    ln.Point[1] = _VECTORPOINT{200, -100, 0, 0};
    ln.Pen.nSize = 20;
    ln.Pen.LogPen.lopnWidth.x = 1; // emf2svg draws extended pens one pixel wide
    ln.Pen.LogPen.lopnColor = RGB(255, 0, 0);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_LINE, &ln, nullptr), YX_OK);
    // an ellipse: a path of Béziers in the EMF, a flattened polygon in the WMF
    _VECTORBRUSH green{};
    green.nSize = 16;
    green.LogBrush.lbColor = RGB(0, 100, 0);
    ASSERT_EQ(AddRound(&d, VECTOR_ELLIPSE, _VECTORPOINT{140, -75, 0, 0}, 40, 20, r.Pen, green), YX_OK);
    const RECT vp{0, 0, 200, 100};
    Y_VecSetViewport(&d, &vp);
    Y_VecSetParallelogram(&d, nullptr, nullptr);
    Y_VecSetOrigin(&d, nullptr);
    Y_VecSetCamera(&d, nullptr);
    const std::string dir = TempDir("wmfsaved");
    const std::string q = "'" + dir + "/";
    ASSERT_EQ(Y_VecSaveFile((dir + "/v.emf").c_str(), &d, FILE_EMF, nullptr), YX_OK);
    ASSERT_EQ(Y_VecSaveFile((dir + "/v.wmf").c_str(), &d, FILE_WMF, nullptr), YX_OK);
    Y_VecFree(&d);
    int emfInk = 0;
    for (const bool emf : {true, false}) {
        SCOPED_TRACE(emf ? "emf" : "wmf");
        Img ours;
        ASSERT_EQ(LoadImg(dir + (emf ? "/v.emf" : "/v.wmf"), ours), YX_OK);
        const std::string size = std::to_string(ours.w) + (emf ? " -h " : " --maxheight=") + std::to_string(ours.h);
        if (emf)
            Output("emf2svg-conv -i " + q + "v.emf' -o " + q + "v.svg' && rsvg-convert -b white -w " + size + " " + q +
                   "v.svg' -o " + q + "v.png' && convert " + q + "v.png' -alpha off -depth 8 " + q + "t.ppm'");
        else
            Output("wmf2gd --maxwidth=" + size + " -o " + q + "v.png' " + q + "v.wmf' 2>/dev/null && convert " + q +
                   "v.png' -alpha off -depth 8 " + q + "t.ppm'");
        Img theirs;
        ASSERT_TRUE(flttest::ReadPnm(dir + "/t.ppm", theirs));
        // wmf2gd may round the picture a pixel smaller: the common part is compared
        ASSERT_LE(std::abs(theirs.w - ours.w), 1);
        ASSERT_LE(std::abs(theirs.h - ours.h), 1);
        const Ink ink = CompareInk(ours, theirs, std::min(ours.h, theirs.h));
        EXPECT_GT(ink.ours, 4000);
        EXPECT_NEAR(ink.ours, ink.theirs, ink.theirs / 10);
        EXPECT_LE(ink.lonely, (ink.ours + ink.theirs) / 100);
        // the two saves of one drawing keep the same shapes
        if (emf) emfInk = ink.ours;
        else EXPECT_NEAR(ink.ours, emfInk, emfInk / 20);
    }
}


// LibreOffice's EMF and WMF of one small drawing (tests/data/libreoffice:
// the drawing, the files and the script that made them). Each record the
// conversion reads makes the object the conversion table gives it, in
// the file's own units (0.01 mm here, y turned up): the rectangle's fill
// and outline, the ellipse (a path of Béziers in the EMF, a poly-polygon in
// the WMF), the wide line LibreOffice writes as a polygon, the triangle,
// the text. (The page has a frame: libwmf fits a picture's drawn extent to
// the image, not its placeable box.)
TEST(WmfFilter, LibreOfficeMetafilesLoadAsTheirObjects) {
    struct Want {
        int type;
        double x0, y0, x1, y1; // the points' box
        int brush;             // the fill's colour; -1: none looked at
        std::vector<uint8_t> kinds;
    };
    const int blue = RGB(0, 0, 255), red = RGB(255, 0, 0), green = RGB(0, 128, 0), yellow = RGB(255, 204, 0);
    const std::vector<uint8_t> rect = {6, 2, 2, 2, 2, 3}, tri = {6, 2, 2, 3};
    const struct {
        const char *file;
        std::vector<Want> objects;
    } cases[] = {
        {"drawing.emf",
         {{VECTOR_POLYLINE, 0, -5000, 8000, 0, -1, {}}, // the page's frame
          {VECTOR_POLYGON, 500, -2000, 3500, -500, blue, {}},
          {VECTOR_POLYLINE, 500, -2000, 3500, -500, -1, {}},
          {VECTOR_POLYBEZIER, 4500, -2500, 7500, -500, -1, {}}, // move-to and Béziers of a path
          {VECTOR_LINE, 6000, -2500, 6000, -2500, -1, {}},       // its closing line-to
          {VECTOR_POLYGON, 500, -3550, 7500, -2950, green, {}},
          {VECTOR_POLYGON, 1000, -3200, 3000, -2200, yellow, {}},
          {VECTOR_POLYLINE, 1000, -3200, 3000, -2200, -1, {}},
          {VECTOR_TEXT, 4850, -4101, 4850, -4101, -1, {}}}},
        {"drawing.wmf",
         {{VECTOR_POLYLINE, 0, -5000, 8000, 0, -1, {}},
          {VECTOR_POLYDRAW, 500, -2000, 3500, -500, blue, rect},
          {VECTOR_POLYLINE, 500, -2000, 3500, -500, -1, {}},
          {VECTOR_POLYDRAW, 4500, -2500, 7500, -500, red, {}},
          {VECTOR_POLYGON, 500, -3550, 7500, -2950, green, {}},
          {VECTOR_POLYDRAW, 1000, -3200, 3000, -2200, yellow, tri},
          {VECTOR_POLYLINE, 1000, -3200, 3000, -2200, -1, {}},
          {VECTOR_TEXT, 4850, -4101, 4850, -4101, -1, {}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(YX_TEST_DATA_DIR) + "/libreoffice/" + c.file;
        _VECTORHANDLE d{};
        Y_VecInit(&d);
        ASSERT_EQ(Y_VecLoadFile(path.c_str(), &d, nullptr, nullptr), YX_OK);
        _VECTORLAYER zero{};
        EXPECT_EQ(Y_VecGetLayerByName(&d, "0", &zero), YX_OK);
        const std::vector<vobj::Obj> got = vobj::ReadAll(&d);
        Y_VecFree(&d);
        ASSERT_EQ(got.size(), c.objects.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            const vobj::Obj &o = got[i];
            const Want &w = c.objects[i];
            ASSERT_EQ(o.type, w.type);
            ASSERT_FALSE(o.pts.empty());
            double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
            for (const _VECTORPOINT &p : o.pts) {
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
                EXPECT_EQ(p.z, 0);
            }
            // LibreOffice rounds its own geometry by a few hundredths of a mm
            EXPECT_NEAR(x0, w.x0, 5);
            EXPECT_NEAR(y0, w.y0, 5);
            EXPECT_NEAR(x1, w.x1, 5);
            EXPECT_NEAR(y1, w.y1, 5);
            if (w.brush >= 0) {
                EXPECT_EQ(o.brush.LogBrush.lbStyle, static_cast<UINT>(BS_SOLID));
                EXPECT_EQ(o.brush.LogBrush.lbColor, static_cast<COLORREF>(w.brush));
                EXPECT_EQ(o.pen.LogPen.lopnStyle, static_cast<UINT>(PS_NULL)); // fills without outline
            }
            if (!w.kinds.empty()) EXPECT_EQ(o.kinds, w.kinds);
            if (w.type == VECTOR_POLYDRAW) EXPECT_EQ(o.kinds.back(), VECTOR_PT_LINETO | VECTOR_PT_CLOSEFIGURE);
            if (w.type == VECTOR_POLYLINE) { // outlines: the hairline black pen, the figure closed by its points
                EXPECT_EQ(o.pen.LogPen.lopnStyle, static_cast<UINT>(PS_SOLID));
                EXPECT_EQ(o.pen.LogPen.lopnColor, 0u);
                EXPECT_EQ(o.pts.front().x, o.pts.back().x);
                EXPECT_EQ(o.pts.front().y, o.pts.back().y);
            }
            if (w.type == VECTOR_POLYBEZIER) {
                EXPECT_EQ(o.pts.size() % 3, 1u);
                EXPECT_EQ(o.pts.front().x, 6000); // from the path's move-to
                EXPECT_EQ(o.pts.front().y, -2500);
            }
            if (w.type == VECTOR_TEXT) {
                EXPECT_EQ(o.text, "Yorvex");
                EXPECT_EQ(o.flags, VECTOR_TEXT_VCENTER); // baseline alignment
                EXPECT_EQ(o.pen.LogPen.lopnColor, 0u);
                EXPECT_NEAR(o.charH, 635 * 1.15, 635 * 0.25); // the font's 635 units and its leading
            }
        }
    }
}

// The same files played into bitmaps, next to emf2svg-conv + rsvg-convert
// and libwmf's wmf2gd at the same size: ink within a pixel. The text's rows
// are left out (each player has its own fonts).
TEST(WmfFilter, LibreOfficeMetafilesPlayAsOutsidePlayersDrawThem) {
    const std::string dir = TempDir("wmflo");
    const std::string q = "'" + dir + "/";
    const std::string data = std::string(YX_TEST_DATA_DIR) + "/libreoffice/";
    for (const bool emf : {true, false}) {
        SCOPED_TRACE(emf ? "emf" : "wmf");
        Img ours;
        {
            // the WMF's own units are 0.01 mm; wmf2gd draws at 72 dpi
            WmfResolution screen(emf ? 0 : 72);
            ASSERT_EQ(LoadImg(data + (emf ? "drawing.emf" : "drawing.wmf"), ours), YX_OK);
        }
        EXPECT_NEAR(ours.w, emf ? 302 : 227, 2); // 8 x 5 cm at 96 and 72 dpi
        EXPECT_NEAR(ours.h, emf ? 189 : 142, 3);
        const std::string size = std::to_string(ours.w) + (emf ? " -h " : " --maxheight=") + std::to_string(ours.h);
        if (emf)
            Output("emf2svg-conv -i '" + data + "drawing.emf' -o " + q + "lo.svg' && rsvg-convert -b white -w " + size +
                   " " + q + "lo.svg' -o " + q + "lo.png' && convert " + q + "lo.png' -alpha off -depth 8 " + q +
                   "lo.ppm'");
        else
            Output("wmf2gd -o " + q + "lo.png' '" + data + "drawing.wmf' 2>/dev/null && convert " +
                   q + "lo.png' -alpha off -depth 8 " + q + "lo.ppm'");
        Img theirs;
        ASSERT_TRUE(flttest::ReadPnm(dir + "/lo.ppm", theirs));
        ASSERT_LE(std::abs(theirs.w - ours.w), 1);
        ASSERT_LE(std::abs(theirs.h - ours.h), 1);
        const Ink ink = CompareInk(ours, theirs, ours.h * 36 / 50); // above 3.6 cm: no text
        EXPECT_GT(ink.ours, 5000);
        EXPECT_NEAR(ink.ours, ink.theirs, ink.theirs / 20);
        EXPECT_LE(ink.lonely, (ink.ours + ink.theirs) / 100);
    }
}

} // namespace wmf_test
