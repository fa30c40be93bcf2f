// Metafiles: what a recording DC writes plays back to the pixels the same
// calls draw directly; the record sequence, the handles' bytes, files, and
// hostile bytes.
#include <gtest/gtest.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace {

template <class T> HGDIOBJ Sel(HDC dc, T h) { return SelectObject(dc, reinterpret_cast<HGDIOBJ>(h)); }
template <class T> BOOL Del(T h) { return DeleteObject(reinterpret_cast<HGDIOBJ>(h)); }

// A 24-bit memory DC of w x h, white.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    int w, h;
    Surface(int width, int height) : w(width), h(height) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w, bi.bmiHeader.biHeight = -h, bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 24;
        void *bits = nullptr;
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = Sel(dc, bm);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~Surface() {
        Sel(dc, old);
        Del(bm);
        DeleteDC(dc);
    }
    std::vector<uint8_t> Rgb() const {
        std::vector<uint8_t> v(static_cast<size_t>(w) * h * 3);
        YxTestReadDc(dc, 0, 0, w, h, v.data());
        return v;
    }
};

size_t Differences(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    size_t n = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n + (a.size() != b.size());
}

// A scene over most of the calls a recording DC takes, in logical units of
// a 256 x 192 picture.
void Scene(HDC dc) {
    HPEN red = CreatePen(PS_SOLID, 3, RGB(200, 0, 0));
    HPEN dash = CreatePen(PS_DASH, 1, RGB(0, 0, 160));
    HBRUSH green = CreateSolidBrush(RGB(0, 150, 0));
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(120, 60, 0));
    HGDIOBJ oldPen = Sel(dc, red);
    HGDIOBJ oldBrush = Sel(dc, green);
    Rectangle(dc, 10, 10, 70, 50);
    Sel(dc, hatch);
    Ellipse(dc, 80, 10, 150, 60);
    Sel(dc, dash);
    MoveToEx(dc, 5, 70, nullptr);
    LineTo(dc, 120, 90);
    const POINT tri[3] = {{160, 10}, {240, 40}, {170, 70}};
    Sel(dc, green);
    Polygon(dc, tri, 3);
    const POINT zig[4] = {{10, 100}, {40, 130}, {70, 100}, {100, 130}};
    Polyline(dc, zig, 4);
    SetROP2(dc, R2_NOTXORPEN);
    RoundRect(dc, 110, 100, 180, 150, 20, 20);
    SetROP2(dc, R2_COPYPEN);
    Sel(dc, red);
    Del(dash); // deleted after use: its slot is freed
    Pie(dc, 190, 80, 250, 140, 250, 110, 190, 110);
    SaveDC(dc);
    IntersectClipRect(dc, 0, 150, 128, 192);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT r{0, 140, 256, 192};
    FillRect(dc, &r, blue);
    RestoreDC(dc, -1);
    // user32's edges: pens, lines and the middle filled, the rectangle adjusted
    RECT edge{100, 150, 136, 186};
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST);
    DrawEdge(dc, &edge, EDGE_RAISED, BF_TOPLEFT | BF_BOTTOM | BF_SOFT);
    HRGN rgn = CreateEllipticRgn(200, 150, 250, 190);
    FillRgn(dc, rgn, hatch);
    Del(rgn);
    SetPixel(dc, 3, 3, RGB(1, 2, 3));
    // a 4 x 2 DIB stretched to 16 x 8
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 4, bi.bmiHeader.biHeight = 2, bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 24;
    const uint8_t px[24] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 255, 255,
                            255, 0, 255, 128, 128, 128};
    StretchDIBits(dc, 140, 160, 16, 8, 0, 0, 4, 2, px, &bi, DIB_RGB_COLORS, SRCCOPY);
    PatBlt(dc, 160, 170, 20, 10, DSTINVERT);
    Sel(dc, oldPen);
    Sel(dc, oldBrush);
    Del(red);
    Del(green);
    Del(hatch);
    Del(blue);
}

std::vector<uint8_t> WmfBytes(HMETAFILE mf) {
    std::vector<uint8_t> b(GetMetaFileBitsEx(mf, 0, nullptr));
    EXPECT_EQ(GetMetaFileBitsEx(mf, static_cast<UINT>(b.size()), b.data()), b.size());
    return b;
}

std::vector<uint8_t> EmfBytes(HENHMETAFILE mf) {
    std::vector<uint8_t> b(GetEnhMetaFileBits(mf, 0, nullptr));
    EXPECT_EQ(GetEnhMetaFileBits(mf, static_cast<UINT>(b.size()), b.data()), b.size());
    return b;
}

// The functions of a WMF's records, the final EOF included.
std::vector<int> WmfFunctions(const std::vector<uint8_t> &b) {
    std::vector<int> f;
    for (size_t at = 18; at + 6 <= b.size();) {
        const uint32_t words = b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
        f.push_back(b[at + 4] | b[at + 5] << 8);
        if (words < 3) break;
        at += words * 2;
    }
    return f;
}

std::vector<int> EmfTypes(const std::vector<uint8_t> &b) {
    std::vector<int> t;
    for (size_t at = 0; at + 8 <= b.size();) {
        uint32_t type, size;
        std::memcpy(&type, &b[at], 4);
        std::memcpy(&size, &b[at + 4], 4);
        t.push_back(static_cast<int>(type));
        if (size < 8) break;
        at += size;
    }
    return t;
}

// An EMF frame whose fit to a 256 x 192 rectangle is exactly 1:1 on the
// reference screen (1024 x 768 pixels).
RECT ExactFrame() {
    HDC s = GetDC(nullptr);
    const int mx = GetDeviceCaps(s, HORZSIZE) * 100, my = GetDeviceCaps(s, VERTSIZE) * 100;
    const int px = GetDeviceCaps(s, HORZRES), py = GetDeviceCaps(s, VERTRES);
    ReleaseDC(nullptr, s);
    return RECT{0, 0, 256 * mx / px, 192 * my / py};
}

TEST(Metafile, WmfPlaysToTheDirectPixels) {
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    Surface direct(256, 192), played(256, 192);
    Scene(direct.dc);
    HDC rec = CreateMetaFileA(nullptr);
    ASSERT_NE(rec, nullptr);
    Scene(rec);
    HMETAFILE mf = CloseMetaFile(rec);
    ASSERT_NE(mf, nullptr);
    YxTestMetaSkippedRecords(TRUE);
    EXPECT_TRUE(PlayMetaFile(played.dc, mf));
    EXPECT_EQ(YxTestMetaSkippedRecords(TRUE), 0);
    EXPECT_EQ(Differences(direct.Rgb(), played.Rgb()), 0u);
    // the DC keeps its own objects: a rectangle afterwards uses the stock pen and brush
    EXPECT_TRUE(DeleteMetaFile(mf));
    EXPECT_FALSE(DeleteMetaFile(mf));
}

TEST(Metafile, EmfPlaysToTheDirectPixelsAndScales) {
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    Surface direct(256, 192), played(256, 192);
    Scene(direct.dc);
    const RECT frame = ExactFrame();
    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, "Yorvex\0Test\0");
    ASSERT_NE(rec, nullptr);
    Scene(rec);
    HENHMETAFILE mf = CloseEnhMetaFile(rec);
    ASSERT_NE(mf, nullptr);
    const RECT all{0, 0, 256, 192};
    YxTestMetaSkippedRecords(TRUE);
    EXPECT_TRUE(PlayEnhMetaFile(played.dc, mf, &all));
    EXPECT_EQ(YxTestMetaSkippedRecords(TRUE), 0);
    EXPECT_EQ(Differences(direct.Rgb(), played.Rgb()), 0u);

    ENHMETAHEADER h{};
    ASSERT_EQ(GetEnhMetaFileHeader(mf, sizeof h, &h), sizeof h);
    EXPECT_EQ(h.dSignature, ENHMETA_SIGNATURE);
    EXPECT_EQ(h.rclFrame.right, frame.right);
    EXPECT_EQ(h.rclFrame.bottom, frame.bottom);
    EXPECT_EQ(h.nBytes, GetEnhMetaFileBits(mf, 0, nullptr));
    EXPECT_EQ(h.nDescription, 13u); // "Yorvex\0Test\0\0"
    EXPECT_EQ(h.rclBounds.left, 0);
    EXPECT_EQ(h.rclBounds.top, 3); // the lone pixel at (3, 3)
    EXPECT_GE(h.nHandles, 4);

    // a filled half fills exactly twice its size in a rectangle twice as big
    HDC rec2 = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
    HBRUSH black = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT half{0, 0, 128, 96};
    FillRect(rec2, &half, black);
    HENHMETAFILE mf2 = CloseEnhMetaFile(rec2);
    Surface big(512, 384);
    const RECT twice{0, 0, 512, 384};
    EXPECT_TRUE(PlayEnhMetaFile(big.dc, mf2, &twice));
    const std::vector<uint8_t> px = big.Rgb();
    auto at = [&](int x, int y) { return px[(static_cast<size_t>(y) * 512 + x) * 3]; };
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(255, 191), 0);
    EXPECT_EQ(at(256, 100), 255);
    EXPECT_EQ(at(100, 192), 255);
    DeleteEnhMetaFile(mf);
    DeleteEnhMetaFile(mf2);
}

// Text plays through the recorded advances, alignment, opaque and clip
// rectangle as one ExtTextOutW call, so it draws as the direct call does:
// centred text keeps its advances, ETO_PDY steps down (EMF), characters
// beyond Latin-1 survive (EMF).
void TextScene(HDC dc, bool emf) {
    LOGFONTA lf{};
    lf.lfHeight = -14;
    std::strcpy(lf.lfFaceName, "Liberation Sans");
    HFONT f = CreateFontIndirectA(&lf);
    HGDIOBJ old = Sel(dc, f);
    SetTextColor(dc, RGB(0, 0, 160));
    SetBkColor(dc, RGB(255, 255, 0));
    SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    const RECT rc{20, 10, 90, 30};
    const INT dx[] = {12, 3, 15, 9, 11};
    const WCHAR text[] = {'Y', 'o', static_cast<WCHAR>(emf ? 0x03A9 : 'W'), 'x', '!'};
    ExtTextOutW(dc, 60, 26, ETO_OPAQUE | ETO_CLIPPED, &rc, text, 5, dx);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SetBkMode(dc, TRANSPARENT);
    if (emf) {
        const INT pdy[] = {11, 4, 11, 4, 11, 4};
        ExtTextOutW(dc, 8, 34, ETO_PDY, nullptr, text, 3, pdy);
    }
    TextOutA(dc, 50, 40, "Ab", 2);
    Sel(dc, old);
    Del(f);
}

TEST(Metafile, TextPlaysAsDrawn) {
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    for (const bool emf : {false, true}) {
        SCOPED_TRACE(emf ? "EMF" : "WMF");
        Surface direct(128, 64), played(128, 64);
        TextScene(direct.dc, emf);
        const RECT frame = ExactFrame(), all{0, 0, 256, 192};
        YxTestMetaSkippedRecords(TRUE);
        if (emf) {
            HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
            TextScene(rec, true);
            HENHMETAFILE mf = CloseEnhMetaFile(rec);
            EXPECT_TRUE(PlayEnhMetaFile(played.dc, mf, &all));
            DeleteEnhMetaFile(mf);
        } else {
            HDC rec = CreateMetaFileA(nullptr);
            TextScene(rec, false);
            HMETAFILE mf = CloseMetaFile(rec);
            EXPECT_TRUE(PlayMetaFile(played.dc, mf));
            DeleteMetaFile(mf);
        }
        EXPECT_EQ(YxTestMetaSkippedRecords(TRUE), 0);
        const std::vector<uint8_t> want = direct.Rgb();
        EXPECT_GT(Differences(want, Surface(128, 64).Rgb()), 300u); // something was drawn
        EXPECT_EQ(Differences(want, played.Rgb()), 0u);
    }
}

// Enumeration: every record reaches the callback; played one by one they
// draw what PlayEnhMetaFile draws, and the DC follows the metafile's state
// record by record; answering 0 stops.
struct EnumLog {
    std::vector<int> types;
    std::vector<std::pair<int, int>> where; // the current position before each LineTo
    int rop = 0, align = 0;
    bool penFromTable = false;
    int stopAt = -1;
};

int CALLBACK Enumerate(HDC dc, HANDLETABLE *table, const ENHMETARECORD *rec, int objects, LPARAM param) {
    auto &log = *reinterpret_cast<EnumLog *>(param);
    log.types.push_back(static_cast<int>(rec->iType));
    if (static_cast<int>(log.types.size()) == log.stopAt) return 0;
    if (!dc) return 1;
    if (rec->iType == 54) { // LineTo
        POINT p{};
        GetCurrentPositionEx(dc, &p);
        log.where.emplace_back(p.x, p.y);
    }
    EXPECT_TRUE(PlayEnhMetaFileRecord(dc, table, rec, static_cast<UINT>(objects)) || rec->iType == 1 || rec->iType == 14);
    if (rec->iType == 43) { // Rectangle: the state the records before it set
        log.rop = GetROP2(dc), log.align = static_cast<int>(SetTextAlign(dc, 0));
        SetTextAlign(dc, static_cast<UINT>(log.align));
        const HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
        log.penFromTable = pen && std::find(table->objectHandle, table->objectHandle + objects, pen) != table->objectHandle + objects;
    }
    return 1;
}

TEST(Metafile, EnumerationPlaysRecordByRecord) {
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    const RECT frame = ExactFrame(), all{0, 0, 256, 192};
    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
    Scene(rec);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 8, 7));
    Sel(rec, pen);
    SetROP2(rec, R2_MASKPEN);
    SetTextAlign(rec, TA_BASELINE);
    MoveToEx(rec, 30, 40, nullptr);
    LineTo(rec, 60, 45);
    Rectangle(rec, 5, 5, 9, 9);
    Sel(rec, GetStockObject(BLACK_PEN));
    Del(pen);
    HENHMETAFILE mf = CloseEnhMetaFile(rec);
    Surface played(256, 192), enumerated(256, 192);
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, mf, &all));
    EnumLog log;
    YxTestMetaSkippedRecords(TRUE);
    EXPECT_TRUE(EnumEnhMetaFile(enumerated.dc, mf, Enumerate, &log, &all));
    EXPECT_EQ(YxTestMetaSkippedRecords(TRUE), 0);
    EXPECT_EQ(Differences(played.Rgb(), enumerated.Rgb()), 0u);
    EXPECT_EQ(log.types, EmfTypes(EmfBytes(mf)));
    ASSERT_FALSE(log.where.empty());
    EXPECT_EQ(log.where.back(), std::make_pair(30, 40));
    EXPECT_EQ(log.rop, R2_MASKPEN);
    EXPECT_EQ(log.align, TA_BASELINE);
    EXPECT_TRUE(log.penFromTable);
    // afterwards the DC has its own objects and modes back
    EXPECT_EQ(GetROP2(enumerated.dc), R2_COPYPEN);
    EXPECT_EQ(GetCurrentObject(enumerated.dc, OBJ_PEN), GetStockObject(BLACK_PEN));

    // without a DC nothing plays; 0 from the callback stops the walk
    EnumLog bare;
    bare.stopAt = 3;
    EXPECT_FALSE(EnumEnhMetaFile(nullptr, mf, Enumerate, &bare, nullptr));
    EXPECT_EQ(bare.types.size(), 3u);
    EXPECT_FALSE(EnumEnhMetaFile(enumerated.dc, mf, Enumerate, &bare, nullptr)); // a DC needs its rectangle
    // a record outside an enumeration has no table to play with
    HANDLETABLE t{};
    const ENHMETARECORD r{17, 12, {MM_TEXT}};
    EXPECT_FALSE(PlayEnhMetaFileRecord(enumerated.dc, &t, &r, 1));
    DeleteEnhMetaFile(mf);
}

// The palette an EMF keeps: the colours realized while recording.
TEST(Metafile, EmfPaletteEntries) {
    std::vector<uint32_t> mem(1 + 3);
    auto *lp = reinterpret_cast<LOGPALETTE *>(mem.data());
    lp->palVersion = 0x300, lp->palNumEntries = 3;
    lp->palPalEntry[0] = {10, 20, 30, 0}, lp->palPalEntry[1] = {40, 50, 60, 0}, lp->palPalEntry[2] = {10, 20, 30, 0};
    HPALETTE pal = CreatePalette(lp);
    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    SelectPalette(rec, pal, FALSE);
    RealizePalette(rec);
    Rectangle(rec, 0, 0, 4, 4);
    HENHMETAFILE mf = CloseEnhMetaFile(rec);
    EXPECT_EQ(GetEnhMetaFilePaletteEntries(mf, 0, nullptr), 2u); // a colour twice is kept once
    PALETTEENTRY e[4]{};
    ASSERT_EQ(GetEnhMetaFilePaletteEntries(mf, 4, e), 2u);
    EXPECT_EQ(e[1].peRed, 40);
    EXPECT_EQ(e[1].peBlue, 60);
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(mf, sizeof h, &h);
    EXPECT_EQ(h.nPalEntries, 2u);
    // a header whose count differs from the end record's: the count is the
    // header's (as Wine answers), the entries never more than the end
    // record holds nor than the room given
    std::vector<BYTE> bytes(GetEnhMetaFileBits(mf, 0, nullptr));
    ASSERT_EQ(GetEnhMetaFileBits(mf, static_cast<UINT>(bytes.size()), bytes.data()), bytes.size());
    const struct {
        uint32_t header;
        UINT room, copied;
    } cases[] = {{1, 4, 2}, {5, 4, 2}, {5, 1, 1}, {100000, 4, 2}, {0, 4, 0}};
    for (const auto &c : cases) {
        std::memcpy(&bytes[68], &c.header, 4);
        HENHMETAFILE odd = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(odd, nullptr);
        PALETTEENTRY got[6];
        std::memset(got, 0xEE, sizeof got);
        EXPECT_EQ(GetEnhMetaFilePaletteEntries(odd, 0, nullptr), c.header) << c.header;
        EXPECT_EQ(GetEnhMetaFilePaletteEntries(odd, c.room, got), c.copied) << c.header;
        EXPECT_EQ(got[c.copied].peRed, 0xEE) << c.header;
        if (c.copied) EXPECT_EQ(got[0].peGreen, 20) << c.header;
        DeleteEnhMetaFile(odd);
    }
    HDC plain = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    HENHMETAFILE none = CloseEnhMetaFile(plain);
    EXPECT_EQ(GetEnhMetaFilePaletteEntries(none, 4, e), 0u);
    EXPECT_EQ(GetEnhMetaFilePaletteEntries(nullptr, 4, e), GDI_ERROR);
    DeleteEnhMetaFile(mf);
    DeleteEnhMetaFile(none);
    Del(pal);
}

// A WMF made an EMF plays as the WMF does on a surface of the picture's size.
TEST(Metafile, WmfBitsBecomeAnEmf) {
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    HDC rec = CreateMetaFileA(nullptr);
    SetMapMode(rec, MM_ANISOTROPIC);
    SetWindowExtEx(rec, 256, 192, nullptr);
    Scene(rec);
    HMETAFILE wmf = CloseMetaFile(rec);
    const std::vector<uint8_t> bits = WmfBytes(wmf);
    Surface w(256, 192), e(256, 192);
    SetMapMode(w.dc, MM_ANISOTROPIC);
    SetWindowExtEx(w.dc, 256, 192, nullptr);
    SetViewportExtEx(w.dc, 256, 192, nullptr);
    PlayMetaFile(w.dc, wmf);
    const RECT frame = ExactFrame();
    const METAFILEPICT pict{MM_ANISOTROPIC, frame.right, frame.bottom, nullptr};
    HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(bits.size()), bits.data(), nullptr, &pict);
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf, sizeof h, &h);
    EXPECT_EQ(h.rclFrame.right, frame.right);
    const RECT all{0, 0, 256, 192};
    YxTestMetaSkippedRecords(TRUE);
    EXPECT_TRUE(PlayEnhMetaFile(e.dc, emf, &all));
    EXPECT_EQ(YxTestMetaSkippedRecords(TRUE), 0);
    EXPECT_EQ(Differences(w.Rgb(), e.Rgb()), 0u);
    EXPECT_EQ(SetWinMetaFileBits(10, bits.data(), nullptr, nullptr), nullptr);
    DeleteEnhMetaFile(emf);
    DeleteMetaFile(wmf);
}

// Paths, Bezier continuations and PolyDraw are recorded in an EMF and play
// to the pixels the same calls draw directly.
void PathScene(HDC dc) {
    HBRUSH green = CreateSolidBrush(RGB(0, 150, 0));
    HPEN red = CreatePen(PS_SOLID, 2, RGB(200, 0, 0));
    HGDIOBJ ob = Sel(dc, green), op = Sel(dc, red);
    BeginPath(dc);
    MoveToEx(dc, 10, 10, nullptr);
    LineTo(dc, 60, 12);
    const POINT bez[3] = {{80, 30}, {40, 70}, {20, 40}};
    PolyBezierTo(dc, bez, 3);
    CloseFigure(dc);
    Ellipse(dc, 70, 10, 120, 50);
    EndPath(dc);
    StrokeAndFillPath(dc);
    const POINT pd[6] = {{130, 10}, {170, 20}, {180, 40}, {150, 60}, {140, 50}, {135, 30}};
    const BYTE types[6] = {PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_LINETO | PT_CLOSEFIGURE};
    PolyDraw(dc, pd, types, 6);
    MoveToEx(dc, 20, 80, nullptr);
    const POINT more[3] = {{60, 120}, {100, 60}, {140, 100}};
    PolyBezierTo(dc, more, 3);
    LineTo(dc, 150, 130); // from where the curve ended
    Sel(dc, ob), Sel(dc, op);
    Del(green), Del(red);
}

TEST(Metafile, PathsAndCurvesPlayAsDrawn) {
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    Surface direct(256, 192), played(256, 192);
    PathScene(direct.dc);
    const RECT frame = ExactFrame(), all{0, 0, 256, 192};
    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
    PathScene(rec);
    HENHMETAFILE mf = CloseEnhMetaFile(rec);
    const std::vector<int> types = EmfTypes(EmfBytes(mf));
    for (int t : {59, 61, 60, 63, 92, 88}) EXPECT_NE(std::find(types.begin(), types.end(), t), types.end()) << t;
    YxTestMetaSkippedRecords(TRUE);
    EXPECT_TRUE(PlayEnhMetaFile(played.dc, mf, &all));
    EXPECT_EQ(YxTestMetaSkippedRecords(TRUE), 0);
    EXPECT_GT(Differences(direct.Rgb(), Surface(256, 192).Rgb()), 1000u);
    EXPECT_EQ(Differences(direct.Rgb(), played.Rgb()), 0u);
    DeleteEnhMetaFile(mf);
    // a WMF has neither paths nor curves: the same scene goes as flattened
    // polygons and polylines, and plays to the same pixels
    HDC w = CreateMetaFileA(nullptr);
    PathScene(w);
    HMETAFILE wmf = CloseMetaFile(w);
    const std::vector<uint8_t> bits = WmfBytes(wmf);
    std::vector<int> fns;
    for (int fn : WmfFunctions(bits))
        if (fn == 0x0324 || fn == 0x0325 || fn == 0x0538) fns.push_back(fn);
    // the two figures filled and outlined at once, PolyDraw's outline under
    // a hollow brush, the continued curve
    EXPECT_EQ(fns, (std::vector<int>{0x0538, 0x0324, 0x0325}));
    Surface fromWmf(256, 192);
    EXPECT_TRUE(PlayMetaFile(fromWmf.dc, wmf));
    EXPECT_EQ(Differences(direct.Rgb(), fromWmf.Rgb()), 0u);
    DeleteMetaFile(wmf);

    // a path widened by a geometric pen, then filled
    auto widened = [](HDC dc) {
        const LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
        HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 9, &lb, 0, nullptr);
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
        HGDIOBJ op = Sel(dc, wide), ob = Sel(dc, blue);
        BeginPath(dc);
        MoveToEx(dc, 20, 150, nullptr);
        LineTo(dc, 120, 100);
        LineTo(dc, 140, 170);
        Ellipse(dc, 160, 90, 240, 170);
        EndPath(dc);
        EXPECT_TRUE(WidenPath(dc));
        EXPECT_TRUE(FillPath(dc));
        Sel(dc, op), Sel(dc, ob);
        Del(wide), Del(blue);
    };
    Surface wideDirect(256, 192), wideWmf(256, 192);
    widened(wideDirect.dc);
    HDC w2 = CreateMetaFileA(nullptr);
    widened(w2);
    HMETAFILE wmf2 = CloseMetaFile(w2);
    EXPECT_TRUE(PlayMetaFile(wideWmf.dc, wmf2));
    EXPECT_GT(Differences(wideDirect.Rgb(), Surface(256, 192).Rgb()), 1000u);
    EXPECT_EQ(Differences(wideDirect.Rgb(), wideWmf.Rgb()), 0u);
    DeleteMetaFile(wmf2);

    // text into a path goes as its glyph outlines
    auto lettering = [](HDC dc) {
        LOGFONTA lf{};
        lf.lfHeight = -48;
        std::strcpy(lf.lfFaceName, "Liberation Sans");
        HFONT font = CreateFontIndirectA(&lf);
        HBRUSH green = CreateSolidBrush(RGB(0, 150, 0));
        HGDIOBJ of = Sel(dc, font), ob = Sel(dc, green);
        SetTextAlign(dc, TA_UPDATECP);
        MoveToEx(dc, 10, 40, nullptr);
        BeginPath(dc);
        TextOutA(dc, 0, 0, "Yo", 2);
        TextOutA(dc, 0, 0, "rv", 2); // on from where the first ended
        EndPath(dc);
        EXPECT_TRUE(StrokeAndFillPath(dc));
        SetTextAlign(dc, TA_TOP | TA_LEFT);
        Sel(dc, of), Sel(dc, ob);
        Del(font), Del(green);
    };
    Surface textDirect(256, 192), textWmf(256, 192);
    lettering(textDirect.dc);
    HDC w3 = CreateMetaFileA(nullptr);
    lettering(w3);
    HMETAFILE wmf3 = CloseMetaFile(w3);
    const std::vector<int> textFns = WmfFunctions(WmfBytes(wmf3));
    EXPECT_EQ(std::count(textFns.begin(), textFns.end(), 0x0A32), 0); // no text record
    EXPECT_TRUE(PlayMetaFile(textWmf.dc, wmf3));
    EXPECT_GT(Differences(textDirect.Rgb(), Surface(256, 192).Rgb()), 1000u);
    EXPECT_EQ(Differences(textDirect.Rgb(), textWmf.Rgb()), 0u);
    DeleteMetaFile(wmf3);
}

// Records outside writers use that this recorder does not write.
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

HENHMETAFILE WithRecords(const std::vector<std::vector<uint32_t>> &records) {
    const RECT frame = ExactFrame();
    HENHMETAFILE base = CloseEnhMetaFile(CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr));
    const std::vector<uint8_t> b = EmfBytes(base);
    DeleteEnhMetaFile(base);
    uint32_t headSize, count;
    std::memcpy(&headSize, &b[4], 4);
    std::memcpy(&count, &b[52], 4);
    std::vector<uint8_t> out(b.begin(), b.begin() + headSize);
    for (const auto &r : records) {
        std::vector<uint32_t> words = {r[0], static_cast<uint32_t>(4 * (r.size() + 1))};
        words.insert(words.end(), r.begin() + 1, r.end());
        const auto *p = reinterpret_cast<const uint8_t *>(words.data());
        out.insert(out.end(), p, p + 4 * words.size());
    }
    out.insert(out.end(), b.begin() + headSize, b.end());
    const uint32_t bytes = static_cast<uint32_t>(out.size()), n = count + static_cast<uint32_t>(records.size());
    std::memcpy(&out[48], &bytes, 4);
    std::memcpy(&out[52], &n, 4);
    return SetEnhMetaFileBits(bytes, out.data());
}

TEST(Metafile, OutsideRecordsPlay) {
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    const RECT all{0, 0, 256, 192};
    auto play = [&](const std::vector<std::vector<uint32_t>> &records, int skipped = 0) {
        auto s = std::make_unique<Surface>(256, 192);
        HENHMETAFILE mf = WithRecords(records);
        EXPECT_NE(mf, nullptr);
        YxTestMetaSkippedRecords(TRUE);
        EXPECT_TRUE(PlayEnhMetaFile(s->dc, mf, &all));
        EXPECT_EQ(YxTestMetaSkippedRecords(TRUE), skipped);
        DeleteEnhMetaFile(mf);
        return s;
    };
    // ink within a pixel of (x, y)
    auto dark = [](const Surface &s, int x, int y) {
        const std::vector<uint8_t> px = s.Rgb();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (px[(static_cast<size_t>(y + dy) * 256 + x + dx) * 3] < 128) return true;
        return false;
    };
    // a clockwise arc is the other part of the ellipse: the lower half here
    {
        const auto cw = play({{57, 2}, {45, 20, 20, 120, 120, 120, 70, 20, 70}});
        Surface want(256, 192);
        Arc(want.dc, 20, 20, 121, 121, 20, 70, 120, 70);
        EXPECT_EQ(Differences(cw->Rgb(), want.Rgb()), 0u);
        EXPECT_TRUE(dark(*cw, 70, 120));
        EXPECT_FALSE(dark(*cw, 70, 20));
    }
    // AngleArc: a line to the arc's start, a quarter from 0 to 90 degrees
    {
        const auto s = play({{27, 20, 100}, {41, 100, 100, 50, FloatBits(0), FloatBits(90)}, {54, 100, 20}});
        EXPECT_TRUE(dark(*s, 60, 100));  // the line in
        EXPECT_TRUE(dark(*s, 135, 65));  // 45 degrees
        EXPECT_FALSE(dark(*s, 65, 135)); // 225 degrees: not swept
        EXPECT_TRUE(dark(*s, 100, 35));  // the LineTo after starts at the arc's end
    }
    // ArcTo draws counter-clockwise from the start's ray and moves to the end's
    {
        const auto s = play({{27, 10, 10}, {55, 50, 50, 150, 150, 200, 100, 100, 0}, {54, 100, 180}});
        EXPECT_TRUE(dark(*s, 135, 65));  // on the arc, 45 degrees
        EXPECT_FALSE(dark(*s, 65, 135)); // the other side
        EXPECT_TRUE(dark(*s, 100, 120)); // the LineTo from (100, 50) down
    }
    // a world transform's scale and offset: scale 2, then (5, 2) moved first
    {
        const auto s = play({{37, 0x80000008u} /* NULL_PEN */,
                             {35, FloatBits(2), 0, 0, FloatBits(2), 0, 0},
                             {36, FloatBits(1), 0, 0, FloatBits(1), FloatBits(5), FloatBits(2), 2},
                             {43, 0, 0, 20, 10}});
        Surface want(256, 192);
        Sel(want.dc, GetStockObject(NULL_PEN));
        Rectangle(want.dc, 10, 4, 51, 27);
        EXPECT_EQ(Differences(s->Rgb(), want.Rgb()), 0u);
    }
    // a quarter turn about the origin, then moved right: the box lies on its side
    {
        const auto s = play({{37, 0x80000008u} /* NULL_PEN */, {37, 0x80000004u} /* BLACK_BRUSH */,
                             {35, FloatBits(0), FloatBits(1), FloatBits(-1), FloatBits(0), FloatBits(100), 0},
                             {43, 0, 0, 40, 20}});
        Surface want(256, 192);
        Sel(want.dc, GetStockObject(NULL_PEN));
        Sel(want.dc, GetStockObject(BLACK_BRUSH));
        const POINT box[4] = {{100, 0}, {100, 40}, {80, 40}, {80, 0}}; // the box's corners, turned
        Polygon(want.dc, box, 4);
        EXPECT_EQ(Differences(s->Rgb(), want.Rgb()), 0u);
        EXPECT_GT(Differences(s->Rgb(), Surface(256, 192).Rgb()), 500u);
    }
}

// Objects are written on first selection into the lowest free slot, and
// deleting them frees the slot.
TEST(Metafile, RecordSequence) {
    auto calls = [](HDC dc) {
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 100, 50, nullptr);
        HPEN p1 = CreatePen(PS_SOLID, 1, 0);
        HBRUSH b1 = CreateSolidBrush(0xFF);
        Sel(dc, p1);
        Sel(dc, b1);
        Rectangle(dc, 0, 0, 10, 10);
        Sel(dc, GetStockObject(BLACK_PEN));
        Del(p1);
        HPEN p2 = CreatePen(PS_DOT, 1, 0xFF00);
        Sel(dc, p2);
        const POINT pts[2] = {{0, 0}, {5, 5}};
        Polyline(dc, pts, 2);
        TextOutA(dc, 1, 2, "ab", 2);
        Sel(dc, GetStockObject(WHITE_BRUSH));
        Del(p2);
        Del(b1);
    };
    HDC w = CreateMetaFileA(nullptr);
    calls(w);
    HMETAFILE wmf = CloseMetaFile(w);
    const std::vector<uint8_t> wb = WmfBytes(wmf);
    const std::vector<int> want = {0x0103, 0x020C, 0x02FA, 0x012D, 0x02FC, 0x012D, 0x041B,
                                   0x02FA, 0x012D, 0x01F0, 0x02FA, 0x012D, 0x0325, 0x0A32,
                                   0x02FC, 0x012D, 0x01F0, 0x0000}; // the selected pen is not deleted
    EXPECT_EQ(WmfFunctions(wb), want);
    // header: in memory, words, object slots (pen, brush, stock pen), largest record
    EXPECT_EQ(wb[0], 1);
    EXPECT_EQ(wb[6] | wb[7] << 8 | wb[8] << 16, static_cast<int>(wb.size() / 2));
    EXPECT_EQ(wb[10], 4);
    DeleteMetaFile(wmf);

    HDC e = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    calls(e);
    HENHMETAFILE emf = CloseEnhMetaFile(e);
    const std::vector<int> ewant = {1, 17, 9, 38, 37, 39, 37, 43, 37, 40, 38, 37, 87, 84, 37, 40, 40, 14};
    EXPECT_EQ(EmfTypes(EmfBytes(emf)), ewant);
    DeleteEnhMetaFile(emf);
}

TEST(Metafile, BytesFilesAndCopies) {
    HDC w = CreateMetaFileA(nullptr);
    Rectangle(w, 1, 2, 3, 4);
    HMETAFILE mf = CloseMetaFile(w);
    const std::vector<uint8_t> b = WmfBytes(mf);
    EXPECT_EQ(GetMetaFileBitsEx(mf, static_cast<UINT>(b.size() - 1), std::vector<uint8_t>(b.size()).data()), 0u);
    HMETAFILE again = SetMetaFileBitsEx(static_cast<UINT>(b.size()), b.data());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(WmfBytes(again), b);
    HMETAFILE copy = CopyMetaFileA(mf, nullptr);
    EXPECT_EQ(WmfBytes(copy), b);

    char path[] = "/tmp/yxmetaXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    HDC f = CreateMetaFileA(path);
    Rectangle(f, 1, 2, 3, 4);
    HMETAFILE fromFile = CloseMetaFile(f);
    ASSERT_NE(fromFile, nullptr);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> disk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(disk[0], 2); // a disk metafile
    disk[0] = 1;
    EXPECT_EQ(disk, b);
    HMETAFILE loaded = GetMetaFileA(path);
    EXPECT_EQ(WmfBytes(loaded), b);
    std::remove(path);
    for (HMETAFILE h : {mf, again, copy, fromFile, loaded}) EXPECT_TRUE(DeleteMetaFile(h));

    HDC e = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    Ellipse(e, 0, 0, 10, 10);
    HENHMETAFILE emf = CloseEnhMetaFile(e);
    const std::vector<uint8_t> eb = EmfBytes(emf);
    HENHMETAFILE ecopy = CopyEnhMetaFileA(emf, nullptr);
    HENHMETAFILE eagain = SetEnhMetaFileBits(static_cast<UINT>(eb.size()), eb.data());
    EXPECT_EQ(EmfBytes(ecopy), eb);
    EXPECT_EQ(EmfBytes(eagain), eb);
    // kinds do not mix
    EXPECT_FALSE(DeleteMetaFile(reinterpret_cast<HMETAFILE>(emf)));
    EXPECT_EQ(GetMetaFileBitsEx(reinterpret_cast<HMETAFILE>(emf), 0, nullptr), 0u);
    EXPECT_EQ(CloseMetaFile(CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr)), nullptr);
    for (HENHMETAFILE h : {emf, ecopy, eagain}) EXPECT_TRUE(DeleteEnhMetaFile(h));
}

// Playing into a recording DC records the picture again.
TEST(Metafile, PlayingIntoARecordingRecordsAgain) {
    Surface a(256, 192), b(256, 192);
    HDC w = CreateMetaFileA(nullptr);
    Scene(w);
    HMETAFILE mf = CloseMetaFile(w);
    HDC w2 = CreateMetaFileA(nullptr);
    EXPECT_TRUE(PlayMetaFile(w2, mf));
    HMETAFILE mf2 = CloseMetaFile(w2);
    PlayMetaFile(a.dc, mf);
    PlayMetaFile(b.dc, mf2);
    EXPECT_EQ(Differences(a.Rgb(), b.Rgb()), 0u);
    DeleteMetaFile(mf);
    DeleteMetaFile(mf2);
    // an EMF played into an EMF recording plays as itself (its players set
    // no viewport: the copy carries the whole fit)
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    const RECT frame = ExactFrame(), all{0, 0, 256, 192};
    HDC e = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
    Scene(e);
    HENHMETAFILE emf = CloseEnhMetaFile(e);
    HDC e2 = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
    EXPECT_TRUE(PlayEnhMetaFile(e2, emf, &all));
    HENHMETAFILE emf2 = CloseEnhMetaFile(e2);
    Surface c(256, 192), d(256, 192);
    PlayEnhMetaFile(c.dc, emf, &all);
    PlayEnhMetaFile(d.dc, emf2, &all);
    EXPECT_GT(Differences(c.Rgb(), Surface(256, 192).Rgb()), 1000u);
    EXPECT_EQ(Differences(c.Rgb(), d.Rgb()), 0u);
    DeleteEnhMetaFile(emf);
    DeleteEnhMetaFile(emf2);
}

// Hostile bytes: lying sizes stop the player, unknown and short records are
// skipped and counted, bad headers are refused.
TEST(Metafile, HostileBytes) {
    const uint8_t junk[40] = {1, 2, 3};
    EXPECT_EQ(SetMetaFileBitsEx(sizeof junk, junk), nullptr);
    EXPECT_EQ(SetMetaFileBitsEx(10, nullptr), nullptr);
    EXPECT_EQ(SetEnhMetaFileBits(sizeof junk, junk), nullptr);

    HDC w = CreateMetaFileA(nullptr);
    Rectangle(w, 0, 0, 10, 10);
    Rectangle(w, 20, 20, 30, 30);
    HMETAFILE mf = CloseMetaFile(w);
    std::vector<uint8_t> b = WmfBytes(mf);
    DeleteMetaFile(mf);
    struct Case {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> edit;
        int skipped;
        bool secondDrawn;
    } cases[] = {
        {"unknown function", [](std::vector<uint8_t> &v) { v[18 + 4] = 0x77, v[18 + 5] = 0x07; }, 1, true},
        {"too short for its parameters", [](std::vector<uint8_t> &v) {
             // the first Rectangle says 4 words: its function and one parameter
             v.erase(v.begin() + 18 + 8, v.begin() + 18 + 14);
             v[18] = 4;
         }, 1, true},
        {"size past the end", [](std::vector<uint8_t> &v) { v[18 + 2] = 0x7F; }, 0, false},
        {"size zero", [](std::vector<uint8_t> &v) { v[18] = 0; }, 0, false},
        {"truncated", [](std::vector<uint8_t> &v) { v.resize(18 + 14 + 5); }, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> v = b;
        c.edit(v);
        HMETAFILE h = SetMetaFileBitsEx(static_cast<UINT>(v.size()), v.data());
        ASSERT_NE(h, nullptr);
        Surface s(40, 40);
        YxTestMetaSkippedRecords(TRUE);
        EXPECT_TRUE(PlayMetaFile(s.dc, h));
        EXPECT_EQ(YxTestMetaSkippedRecords(TRUE), c.skipped);
        EXPECT_EQ(s.Rgb()[(25 * 40 + 20) * 3] == 0, c.secondDrawn);
        DeleteMetaFile(h);
    }

    HDC e = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    Rectangle(e, 0, 0, 10, 10);
    HENHMETAFILE emf = CloseEnhMetaFile(e);
    std::vector<uint8_t> eb = EmfBytes(emf);
    DeleteEnhMetaFile(emf);
    uint32_t hdr;
    std::memcpy(&hdr, &eb[4], 4);
    // the rectangle record: a size past the end, a size too small, an unknown type
    for (int c = 0; c < 3; ++c) {
        std::vector<uint8_t> v = eb;
        const uint32_t value = c == 0 ? 0xFFFFFFF0u : c == 1 ? 6u : 0x7777u;
        std::memcpy(&v[hdr + (c == 2 ? 0 : 4)], &value, 4);
        HENHMETAFILE h = SetEnhMetaFileBits(static_cast<UINT>(v.size()), v.data());
        ASSERT_NE(h, nullptr);
        Surface s(20, 20);
        const RECT r{0, 0, 20, 20};
        YxTestMetaSkippedRecords(TRUE);
        EXPECT_TRUE(PlayEnhMetaFile(s.dc, h, &r));
        EXPECT_EQ(YxTestMetaSkippedRecords(TRUE), c == 2 ? 1 : 0);
        DeleteEnhMetaFile(h);
    }
}

// ---- outside renderers ----------------------------------------------------------

// A scene of what libwmf and emf2svg both draw: a white background, outlined
// and filled rectangles, ellipses and polygons, lines, text; solid brushes
// and pens.
void OracleScene(HDC dc, bool emf) {
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH green = CreateSolidBrush(RGB(0, 150, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HPEN red = CreatePen(PS_SOLID, 3, RGB(200, 0, 0));
    HPEN thin = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    Sel(dc, GetStockObject(NULL_PEN));
    Sel(dc, white);
    Rectangle(dc, 0, 0, 257, 193);
    Sel(dc, red);
    Sel(dc, green);
    Rectangle(dc, 10, 10, 70, 50);
    Sel(dc, blue);
    Ellipse(dc, 80, 10, 150, 60);
    const POINT tri[3] = {{160, 10}, {240, 40}, {170, 70}};
    Sel(dc, green);
    Polygon(dc, tri, 3);
    Sel(dc, thin);
    Sel(dc, blue);
    Rectangle(dc, 20, 140, 120, 180);
    Ellipse(dc, 150, 100, 240, 180);
    if (emf) { // libwmf fills polylines
        const POINT zig[4] = {{10, 100}, {40, 130}, {70, 100}, {100, 130}};
        Sel(dc, red);
        Polyline(dc, zig, 4);
    }
    LOGFONTA lf{};
    lf.lfHeight = -24;
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "Liberation Sans");
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ oldFont = Sel(dc, font);
    SetTextColor(dc, RGB(0, 0, 160));
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 150, 60, "Yorvex", 6);
    Sel(dc, oldFont);
    Del(font);
    Sel(dc, GetStockObject(BLACK_PEN));
    Sel(dc, GetStockObject(WHITE_BRUSH));
    for (HGDIOBJ o : {reinterpret_cast<HGDIOBJ>(white), reinterpret_cast<HGDIOBJ>(green), reinterpret_cast<HGDIOBJ>(blue),
                      reinterpret_cast<HGDIOBJ>(red), reinterpret_cast<HGDIOBJ>(thin)})
        DeleteObject(o);
}

struct Ppm {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
};

Ppm ReadPpm(const std::string &path) {
    Ppm p;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> p.w >> p.h >> maxval;
    in.get();
    EXPECT_EQ(magic, "P6") << path;
    p.rgb.resize(static_cast<size_t>(p.w) * p.h * 3);
    in.read(reinterpret_cast<char *>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
    EXPECT_TRUE(in.good()) << path;
    return p;
}

// Pixels of `theirs` that differ from ours away from our edges (2 pixels).
size_t OffEdgeDifferences(const std::vector<uint8_t> &ours, int w, int h, const Ppm &theirs) {
    const int cw = std::min(w, theirs.w), ch = std::min(h, theirs.h);
    auto at = [](const std::vector<uint8_t> &v, int stride, int x, int y) { return &v[(static_cast<size_t>(y) * stride + x) * 3]; };
    size_t bad = 0;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            const uint8_t *a = at(ours, w, x, y), *b = at(theirs.rgb, theirs.w, x, y);
            if (std::abs(a[0] - b[0]) <= 64 && std::abs(a[1] - b[1]) <= 64 && std::abs(a[2] - b[2]) <= 64) continue;
            bool edge = false;
            for (int dy = -2; dy <= 2 && !edge; ++dy)
                for (int dx = -2; dx <= 2 && !edge; ++dx) {
                    const int nx = std::clamp(x + dx, 0, w - 1), ny = std::clamp(y + dy, 0, h - 1);
                    edge = std::memcmp(at(ours, w, nx, ny), a, 3) != 0;
                }
            bad += !edge;
        }
    return bad;
}

// Pixels near the text colour (0, 0, 160) in x0..x1 x y0..y1.
size_t TextInk(const std::vector<uint8_t> &rgb, int stride, int x0, int y0, int x1, int y1) {
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t *p = &rgb[(static_cast<size_t>(y) * stride + x) * 3];
            n += p[0] < 80 && p[1] < 80 && p[2] > 110 && p[2] < 210;
        }
    return n;
}

struct Scratch {
    std::string dir;
    Scratch() {
        char t[] = "/tmp/yxmetaoracleXXXXXX";
        if (mkdtemp(t)) dir = t;
    }
    ~Scratch() {
        if (!dir.empty()) (void)std::system(("rm -rf '" + dir + "'").c_str());
    }
};

TEST(MetafileOracle, LibwmfAndEmf2svgDrawOurFilesAsWePlayThem) {
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    Scratch tmp;
    ASSERT_FALSE(tmp.dir.empty());
    // WMF with a placeable header: libwmf scales the box to the picture
    const std::string wmf = tmp.dir + "/scene.wmf", emf = tmp.dir + "/scene.emf";
    HDC rec = CreateMetaFileA(nullptr);
    SetMapMode(rec, MM_ANISOTROPIC);
    SetWindowOrgEx(rec, 0, 0, nullptr);
    SetWindowExtEx(rec, 256, 192, nullptr);
    OracleScene(rec, false);
    HMETAFILE mf = CloseMetaFile(rec);
    {
        std::vector<uint8_t> head = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0, 1, 192, 0, 96, 0, 0, 0, 0, 0};
        uint16_t sum = 0;
        for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(head[i] | head[i + 1] << 8);
        head.push_back(static_cast<uint8_t>(sum)), head.push_back(static_cast<uint8_t>(sum >> 8));
        const std::vector<uint8_t> body = WmfBytes(mf);
        std::ofstream o(wmf, std::ios::binary);
        o.write(reinterpret_cast<const char *>(head.data()), static_cast<std::streamsize>(head.size()));
        o.write(reinterpret_cast<const char *>(body.data()), static_cast<std::streamsize>(body.size()));
    }
    HDC erec = CreateEnhMetaFileA(nullptr, emf.c_str(), nullptr, nullptr);
    OracleScene(erec, true);
    HENHMETAFILE em = CloseEnhMetaFile(erec);
    ASSERT_NE(em, nullptr);

    Surface w(256, 192), e(256, 192);
    SetMapMode(w.dc, MM_ANISOTROPIC);
    SetWindowExtEx(w.dc, 256, 192, nullptr);
    SetViewportExtEx(w.dc, 256, 192, nullptr);
    PlayMetaFile(w.dc, mf);
    ENHMETAHEADER hdr;
    ASSERT_EQ(GetEnhMetaFileHeader(em, sizeof hdr, &hdr), sizeof hdr);
    EXPECT_EQ(hdr.rclBounds.right, 256); // the background reaches one past the picture
    const RECT all{0, 0, hdr.rclBounds.right + 1, hdr.rclBounds.bottom + 1};
    Surface eb(all.right, all.bottom);
    PlayEnhMetaFile(eb.dc, em, &all);

    const std::string q = "'" + tmp.dir + "/";
    ASSERT_EQ(std::system(("wmf2svg -o " + q + "w.svg' " + q + "scene.wmf' && rsvg-convert -b white " + q + "w.svg' | pngtopnm > " +
                           q + "w.ppm'").c_str()),
              0);
    ASSERT_EQ(std::system(("emf2svg-conv -i " + q + "scene.emf' -o " + q + "e.svg' && rsvg-convert -b white " + q + "e.svg' | pngtopnm > " +
                           q + "e.ppm'").c_str()),
              0);
    const Ppm lw = ReadPpm(tmp.dir + "/w.ppm"), es = ReadPpm(tmp.dir + "/e.ppm");
    EXPECT_EQ(lw.w, 256);
    EXPECT_EQ(lw.h, 192);
    EXPECT_GE(es.w, 255);
    EXPECT_GE(es.h, 191);
    // libwmf sets the text in its own Helvetica (Nimbus Sans): the same
    // metrics, a few pixels of other glyph shapes
    EXPECT_LE(OffEdgeDifferences(w.Rgb(), 256, 192, lw), 6u);
    EXPECT_EQ(OffEdgeDifferences(eb.Rgb(), eb.w, eb.h, es), 0u);
    // the text is theirs too (edges aside, a missing word would pass above)
    const size_t ink = TextInk(w.Rgb(), 256, 146, 56, 256, 92);
    EXPECT_GT(ink, 150u);
    for (const auto &[theirs, stride] : {std::pair{&lw.rgb, lw.w}, std::pair{&es.rgb, es.w}}) {
        const size_t n = TextInk(*theirs, stride, 146, 56, 256, 92);
        EXPECT_GT(n, ink * 4 / 5);
        EXPECT_LT(n, ink * 6 / 5);
    }
    EXPECT_EQ(TextInk(eb.Rgb(), eb.w, 146, 56, 256, 92), ink);
    DeleteMetaFile(mf);
    DeleteEnhMetaFile(em);
}

// ---- the GDI oracle's metafiles ----------------------------------------------------

// The calls of gdi_oracle.c's meta_scene, scene by scene.
void OracleMetaScene(HDC dc, int scene) {
    HPEN red = CreatePen(PS_SOLID, 1, RGB(200, 0, 0)), wide = CreatePen(PS_SOLID, 3, RGB(0, 100, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255)), green = CreateSolidBrush(RGB(0, 160, 0));
    static const POINT star[] = {{20, 2}, {28, 27}, {6, 11}, {34, 11}, {12, 27}};
    static const POINT zig[] = {{2, 2}, {12, 25}, {20, 5}, {37, 28}};
    switch (scene) {
    case 0:
        Sel(dc, red), Sel(dc, blue);
        Rectangle(dc, 3, 3, 15, 12);
        Ellipse(dc, 18, 3, 35, 14);
        Sel(dc, green);
        SetPolyFillMode(dc, WINDING);
        Polygon(dc, star, 5);
        Sel(dc, wide);
        Polyline(dc, zig, 4);
        MoveToEx(dc, 1, 28, nullptr), LineTo(dc, 38, 20);
        break;
    case 1:
        Sel(dc, red), Sel(dc, blue);
        Rectangle(dc, 2, 2, 12, 10);
        Sel(dc, wide);
        Del(red);
        red = nullptr;
        Rectangle(dc, 14, 2, 24, 10);
        Sel(dc, GetStockObject(BLACK_PEN));
        Sel(dc, green);
        Rectangle(dc, 26, 2, 36, 10);
        Sel(dc, GetStockObject(NULL_PEN));
        Sel(dc, blue);
        Rectangle(dc, 2, 14, 20, 28);
        Sel(dc, GetStockObject(WHITE_BRUSH));
        break;
    case 2:
        Sel(dc, red), Sel(dc, blue);
        SaveDC(dc);
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 20, 15, nullptr);
        SetViewportExtEx(dc, 40, 30, nullptr);
        Rectangle(dc, 1, 1, 9, 7);
        RestoreDC(dc, -1);
        SetROP2(dc, R2_NOTXORPEN);
        Rectangle(dc, 5, 5, 30, 25);
        SetROP2(dc, R2_COPYPEN);
        SetWindowOrgEx(dc, -3, -2, nullptr);
        SetPixel(dc, 0, 0, RGB(1, 2, 3));
        SetPixel(dc, 30, 20, RGB(250, 128, 7));
        SetWindowOrgEx(dc, 0, 0, nullptr);
        Sel(dc, green);
        PatBlt(dc, 32, 2, 6, 8, PATCOPY);
        PatBlt(dc, 30, 4, 8, 3, DSTINVERT);
        break;
    case 3:
        Sel(dc, GetStockObject(NULL_PEN)), Sel(dc, green);
        IntersectClipRect(dc, 5, 4, 33, 26);
        ExcludeClipRect(dc, 12, 10, 20, 18);
        Rectangle(dc, 0, 0, 41, 31);
        Sel(dc, blue);
        SaveDC(dc);
        IntersectClipRect(dc, 0, 0, 20, 15);
        Ellipse(dc, 2, 2, 38, 28);
        RestoreDC(dc, -1);
        Sel(dc, GetStockObject(WHITE_BRUSH));
        break;
    case 4: {
        static const BYTE px[3][12] = {{0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0},
                                       {255, 255, 255, 0, 255, 255, 255, 0, 255, 128, 128, 128},
                                       {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}};
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = 4, bi.bmiHeader.biHeight = 3, bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 24;
        StretchDIBits(dc, 2, 2, 16, 12, 0, 0, 4, 3, px, &bi, DIB_RGB_COLORS, SRCCOPY);
        SetDIBitsToDevice(dc, 22, 3, 4, 3, 0, 0, 0, 3, px, &bi, DIB_RGB_COLORS);
        BITMAPINFO sbi{};
        sbi.bmiHeader = bi.bmiHeader;
        sbi.bmiHeader.biWidth = 6, sbi.bmiHeader.biHeight = -5;
        void *bits = nullptr;
        HDC src = CreateCompatibleDC(nullptr);
        HBITMAP sb = CreateDIBSection(src, &sbi, DIB_RGB_COLORS, &bits, nullptr, 0);
        for (int i = 0; i < 20 * 5; ++i) static_cast<BYTE *>(bits)[i] = static_cast<BYTE>(i * 29 + 7);
        HGDIOBJ old = Sel(src, sb);
        BitBlt(dc, 28, 20, 6, 5, src, 0, 0, SRCCOPY);
        StretchBlt(dc, 2, 18, 12, 10, src, 0, 0, 6, 5, SRCCOPY);
        Sel(src, old);
        Del(sb);
        DeleteDC(src);
        break;
    }
    case 5: {
        HRGN a = CreateRectRgn(3, 3, 20, 14), b = CreateEllipticRgn(12, 8, 36, 27);
        CombineRgn(a, a, b, RGN_OR);
        FillRgn(dc, a, green);
        Sel(dc, blue);
        PaintRgn(dc, b);
        FrameRgn(dc, a, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 1);
        InvertRgn(dc, b);
        SelectClipRgn(dc, b);
        PatBlt(dc, 0, 0, 40, 15, BLACKNESS);
        Sel(dc, GetStockObject(WHITE_BRUSH));
        Del(a), Del(b);
        break;
    }
    case 6: {
        LOGFONTA lf{};
        lf.lfHeight = -12;
        std::strcpy(lf.lfFaceName, "Liberation Sans");
        HFONT f = CreateFontIndirectA(&lf);
        HGDIOBJ old = Sel(dc, f);
        SetTextColor(dc, RGB(0, 0, 160));
        SetBkMode(dc, TRANSPARENT);
        SetTextAlign(dc, TA_LEFT | TA_TOP);
        TextOutA(dc, 2, 2, "Yx", 2);
        Sel(dc, old);
        Del(f);
        break;
    }
    }
    if (red) Del(red);
    Del(wide), Del(blue), Del(green);
}

// Runs of pixels other than white: y:x0-x1=RRGGBB,...
std::string Runs(const std::vector<uint8_t> &rgb, int w, int h) {
    std::string out;
    char buf[48];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w;) {
            auto c = [&](int xx) {
                const uint8_t *p = &rgb[(static_cast<size_t>(y) * w + xx) * 3];
                return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
            };
            const uint32_t v = c(x);
            int e = x + 1;
            while (e < w && c(e) == v) ++e;
            if (v != 0xFFFFFF) {
                std::snprintf(buf, sizeof buf, "%s%d:%d-%d=%06X", out.empty() ? "" : (out.back() == ' ' ? "" : ","), y, x, e, v);
                out += buf;
            }
            x = e;
            if (x >= w && !out.empty() && out.back() != ' ') out += ' ';
        }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::map<std::string, std::string> OracleRows() {
    std::map<std::string, std::string> rows;
    std::ifstream in(std::string(YX_TEST_DATA_DIR) + "/gdi-oracle/metafiles.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find(" =");
        if (eq == std::string::npos) continue;
        std::string v = line.substr(eq + 2);
        if (!v.empty() && v[0] == ' ') v.erase(0, 1);
        rows[line.substr(0, eq)] = v;
    }
    return rows;
}

std::vector<uint8_t> Unhex(const std::string &s) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i + 1 < s.size(); i += 2) v.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return v;
}

std::string Join(const std::vector<int> &v, bool hex) {
    std::string s;
    char buf[16];
    for (int x : v) {
        std::snprintf(buf, sizeof buf, hex ? "%04X" : "%d", x);
        s += (s.empty() ? "" : ",") + std::string(buf);
    }
    return s;
}

const char *const kOracleScenes[] = {"shapes", "objects", "state", "clip", "dib", "regions", "text"};

// Our recorder writes the oracle's records for the same calls.
TEST(MetafileOracle, RecordSequences) {
    const auto rows = OracleRows();
    ASSERT_FALSE(rows.empty()) << "gdi-oracle/metafiles.txt";
    for (int s = 0; s < 7; ++s) {
        const std::string name = kOracleScenes[s];
        SCOPED_TRACE(name);
        HDC w = CreateMetaFileA(nullptr);
        OracleMetaScene(w, s);
        HMETAFILE mf = CloseMetaFile(w);
        EXPECT_EQ(Join(WmfFunctions(WmfBytes(mf)), true), rows.at("W " + name));
        DeleteMetaFile(mf);
        HDC e = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
        OracleMetaScene(e, s);
        HENHMETAFILE emf = CloseEnhMetaFile(e);
        EXPECT_EQ(Join(EmfTypes(EmfBytes(emf)), false), rows.at("E " + name));
        DeleteEnhMetaFile(emf);
    }
}

// The oracle's own metafiles play here as the same calls draw directly, and
// to the oracle's pixels wherever the direct drawing is the oracle's too
// (text aside: its glyphs are anti-aliased).
TEST(MetafileOracle, OracleMetafilesPlayToItsPixels) {
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    const auto rows = OracleRows();
    ASSERT_FALSE(rows.empty());
    int drawnAsOracle = 0;
    for (int s = 0; s < 6; ++s) {
        const std::string name = kOracleScenes[s];
        SCOPED_TRACE(name);
        const std::vector<uint8_t> wb = Unhex(rows.at("BW " + name)), eb = Unhex(rows.at("BE " + name));
        HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(wb.size()), wb.data());
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(eb.size()), eb.data());
        ASSERT_NE(mf, nullptr);
        ASSERT_NE(emf, nullptr);
        Surface direct(40, 30), w(40, 30), e(40, 30);
        SaveDC(direct.dc);
        OracleMetaScene(direct.dc, s);
        RestoreDC(direct.dc, -1);
        YxTestMetaSkippedRecords(TRUE);
        EXPECT_TRUE(PlayMetaFile(w.dc, mf));
        // Wine 8.0 writes META_STRETCHDIB and META_SETDIBTODEV without their bits
        EXPECT_EQ(YxTestMetaSkippedRecords(TRUE), name == "dib" ? 2 : 0);
        const RECT all{0, 0, 256, 192}; // the frame: 256 x 192 pixels of the screen
        EXPECT_TRUE(PlayEnhMetaFile(e.dc, emf, &all));
        EXPECT_EQ(YxTestMetaSkippedRecords(TRUE), 0);
        DeleteMetaFile(mf);
        DeleteEnhMetaFile(emf);
        const std::string ours = Runs(direct.Rgb(), 40, 30);
        if (name != "dib") EXPECT_EQ(Runs(w.Rgb(), 40, 30), ours) << "WMF";
        EXPECT_EQ(Runs(e.Rgb(), 40, 30), ours) << "EMF";
        if (ours != rows.at("D " + name)) continue; // a drawing difference, not the metafile's
        ++drawnAsOracle;
        if (name != "dib") EXPECT_EQ(Runs(w.Rgb(), 40, 30), rows.at("PW " + name)) << "WMF";
    }
    // Wine fits an EMF frame as inclusive (one pixel smaller), so its PE rows are not compared
    std::printf("oracle metafile scenes drawn as the oracle draws them: %d of 6\n", drawnAsOracle);
}


// ---- world transforms, user-styled pens and widened paths (the metaxform
// table: Wine drawing the scenes of gdi_oracle.c xform_scene directly) -------

std::map<std::string, std::string> XformRows() {
    std::map<std::string, std::string> rows;
    std::ifstream in(std::string(YX_TEST_DATA_DIR) + "/gdi-oracle/metaxform.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find(" =");
        if (eq == std::string::npos) continue;
        std::string v = line.substr(eq + 2);
        if (!v.empty() && v[0] == ' ') v.erase(0, 1);
        rows[line.substr(0, eq)] = v;
    }
    return rows;
}

// Pixels (RRGGBB, white left out) from the runs of a table row.
std::map<std::pair<int, int>, uint32_t> FromRuns(const std::string &runs) {
    std::map<std::pair<int, int>, uint32_t> px;
    std::istringstream in(runs);
    std::string band;
    while (in >> band) {
        std::istringstream parts(band);
        std::string run;
        while (std::getline(parts, run, ',')) {
            int y, x0, x1;
            unsigned c;
            if (std::sscanf(run.c_str(), "%d:%d-%d=%x", &y, &x0, &x1, &c) == 4)
                for (int x = x0; x < x1; ++x) px[{x, y}] = c;
        }
    }
    return px;
}

// How many pixels of `a` find no pixel of their colour in `b` within `reach`
// pixels; the names of some as "x,y".
int Unmatched(const std::map<std::pair<int, int>, uint32_t> &a, const std::map<std::pair<int, int>, uint32_t> &b,
              std::string *where, int reach = 1) {
    int n = 0;
    for (const auto &[p, c] : a) {
        bool found = false;
        for (int dy = -reach; dy <= reach && !found; ++dy)
            for (int dx = -reach; dx <= reach && !found; ++dx) {
                auto it = b.find({p.first + dx, p.second + dy});
                found = it != b.end() && it->second == c;
            }
        if (!found && ++n <= 6) *where += std::to_string(p.first) + "," + std::to_string(p.second) + " ";
    }
    return n;
}

// The bytes of an EMF with EMR_SETWORLDTRANSFORM put right after its header
// (the recorder here has no world transforms of its own).
std::vector<uint8_t> WithWorldTransform(std::vector<uint8_t> emf, const float (&x)[6]) {
    uint32_t header, bytes, records;
    std::memcpy(&header, emf.data() + 4, 4);
    std::vector<uint8_t> rec(32);
    const uint32_t type = 35, size = 32;
    std::memcpy(rec.data(), &type, 4), std::memcpy(rec.data() + 4, &size, 4), std::memcpy(rec.data() + 8, x, 24);
    emf.insert(emf.begin() + header, rec.begin(), rec.end());
    std::memcpy(&bytes, emf.data() + 48, 4), std::memcpy(&records, emf.data() + 52, 4);
    bytes += 32, records += 1;
    std::memcpy(emf.data() + 48, &bytes, 4), std::memcpy(emf.data() + 52, &records, 4);
    return emf;
}

// LOGBRUSH's style for a packed DIB given by pointer.
constexpr UINT kBsDibPatternPt = 6;

// Scenes 3 to 6, 13 and 17 of xform_scene as our own calls (no world
// transform here).
void XformSceneDirect(HDC dc, int s) {
    static const POINT zig[] = {{3, 3}, {14, 30}, {26, 8}, {44, 34}};
    HPEN red = CreatePen(PS_SOLID, 1, RGB(200, 0, 0)), pen = nullptr;
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    LOGBRUSH lb{BS_SOLID, RGB(0, 120, 0), 0};
    Sel(dc, red), Sel(dc, blue);
    if (s == 3) {
        static const DWORD style[] = {3, 2, 1, 2};
        pen = ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &lb, 4, style);
        Sel(dc, pen);
        Polyline(dc, zig, 4);
        MoveToEx(dc, 2, 38, nullptr);
        LineTo(dc, 46, 38);
    } else if (s == 4) {
        static const DWORD style[] = {6, 3};
        pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, 3, &lb, 2, style);
        Sel(dc, pen);
        MoveToEx(dc, 2, 5, nullptr), LineTo(dc, 46, 5);
        MoveToEx(dc, 4, 12, nullptr), LineTo(dc, 4, 38);
        MoveToEx(dc, 10, 14, nullptr), LineTo(dc, 44, 36);
    } else if (s == 17) { // a one-bit bitmap's pattern brush takes the text and background colours
        static const uint16_t checker[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
        HBITMAP mono = CreateBitmap(8, 8, 1, 1, checker);
        HBRUSH b = CreatePatternBrush(mono);
        SetTextColor(dc, RGB(0, 120, 0));
        SetBkColor(dc, RGB(255, 255, 0));
        const RECT r{2, 3, 30, 21};
        FillRect(dc, &r, b);
        Del(b), Del(mono);
    } else if (s == 13) { // pens of a DIB pattern and of a one-bit bitmap's
        static const POINT zig2[] = {{2, 2}, {10, 22}, {18, 6}, {30, 20}};
        static const uint16_t checker[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD c[2];
            uint32_t rows[4];
        } pk{};
        pk.h.biSize = sizeof pk.h, pk.h.biWidth = 4, pk.h.biHeight = 4, pk.h.biPlanes = 1, pk.h.biBitCount = 1;
        pk.c[0].rgbRed = 200, pk.c[1].rgbBlue = 200;
        pk.rows[0] = pk.rows[1] = 0x30, pk.rows[2] = pk.rows[3] = 0xC0;
        HBITMAP mono = CreateBitmap(8, 8, 1, 1, checker);
        const LOGBRUSH dibb{kBsDibPatternPt, DIB_RGB_COLORS, reinterpret_cast<uintptr_t>(&pk)};
        const LOGBRUSH patb{BS_PATTERN, 0, reinterpret_cast<uintptr_t>(mono)};
        HPEN p1 = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 6, &dibb, 0, nullptr);
        HPEN p2 = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 5, &patb, 0, nullptr);
        EXPECT_NE(p1, nullptr);
        EXPECT_NE(p2, nullptr);
        SetTextColor(dc, RGB(0, 120, 0));
        SetBkColor(dc, RGB(255, 255, 0));
        Sel(dc, p1);
        Polyline(dc, zig2, 4);
        Sel(dc, p2);
        MoveToEx(dc, 4, 32, nullptr);
        LineTo(dc, 40, 32);
        const LOGBRUSH hb{BS_HATCHED, RGB(0, 0, 255), HS_DIAGCROSS}; // its background transparent
        HPEN p3 = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 7, &hb, 0, nullptr);
        EXPECT_NE(p3, nullptr);
        SetBkMode(dc, TRANSPARENT);
        Sel(dc, p3);
        MoveToEx(dc, 34, 4, nullptr);
        LineTo(dc, 44, 24);
        Sel(dc, GetStockObject(BLACK_PEN));
        Del(p1), Del(p2), Del(p3), Del(mono);
    } else {
        pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | (s == 5 ? PS_ENDCAP_ROUND | PS_JOIN_ROUND : PS_ENDCAP_FLAT | PS_JOIN_MITER),
                           s == 5 ? 5 : 6, &lb, 0, nullptr);
        Sel(dc, pen);
        BeginPath(dc);
        Polyline(dc, zig, 4);
        EndPath(dc);
        EXPECT_TRUE(WidenPath(dc));
        if (s == 5) {
            FillPath(dc);
        } else {
            Sel(dc, red);
            StrokeAndFillPath(dc);
        }
    }
    Sel(dc, GetStockObject(BLACK_PEN));
    Sel(dc, GetStockObject(WHITE_BRUSH));
    if (pen) Del(pen);
    Del(red), Del(blue);
}

// Wine's metafiles with rotated, sheared and multiplied world transforms,
// user-styled pens and widened paths play here as Wine draws the same calls,
// every pixel within one pixel of one of Wine's of its colour (both ways):
// lines and edges may round the other way, nothing more. The pens and paths
// drawn directly here do the same.
TEST(MetafileOracle, WorldTransformsUserStylesAndWidenedPaths) {
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    const auto rows = XformRows();
    ASSERT_FALSE(rows.empty()) << "gdi-oracle/metaxform.txt";
    const char *const names[] = {"rotate",         "shear",         "modify",      "userstyle",   "widestyle",
                                 "widen-round",    "widen-miter",   "widepen-rotate", "widepen-shear", "text-rotate",
                                 "text-shear",     "bitmap-rotate", "region-rotate", "patternpen", "patternpen-rotate",
                                 "clip-rotate",    "dibbrush",      "monobrush"};
    for (int s = 0; s < 18; ++s) {
        if (s == 11) continue; // Wine does not turn bitmaps: see TurnedBitmapsSampleNearest
        const std::string name = names[s];
        SCOPED_TRACE(name);
        const auto wine = FromRuns(rows.at("D " + name));
        ASSERT_GT(wine.size(), 40u);
        auto expectNear = [&](const std::vector<uint8_t> &rgb, const char *what) {
            if (std::getenv("YX_DUMP_RUNS")) std::printf("%s %s = %s\n", what, name.c_str(), Runs(rgb, 48, 40).c_str());
            const auto ours = FromRuns(Runs(rgb, 48, 40));
            // Wine strokes a turned wide pen in device space, as wide as
            // the x part of its transformed width (5 for 6 at 30 degrees;
            // WidePensWidenInWorldUnits checks the widths against cairo),
            // and draws turned glyphs with FreeType's hinted rasteriser
            // where they are filled outlines here: there edges may lie a
            // pixel further off, and a mitre's tip or a glyph's join or end
            // stray by a few pixels
            const bool pens = s == 7 || s == 8 || s == 14, glyphs = s == 9 || s == 10;
            const int reach = pens || glyphs ? 2 : 1, stray = glyphs ? 3 : pens ? 2 : 0;
            std::string where;
            EXPECT_LE(Unmatched(ours, wine, &where, reach), stray) << what << ", not Wine's: " << where;
            where.clear();
            EXPECT_LE(Unmatched(wine, ours, &where, reach), stray) << "Wine's, not " << what << ": " << where;
        };
        const RECT all{0, 0, 256, 192};
        auto play = [&](HENHMETAFILE emf, const char *what) {
            ASSERT_NE(emf, nullptr);
            Surface e(48, 40);
            YxTestMetaSkippedRecords(TRUE);
            EXPECT_TRUE(PlayEnhMetaFile(e.dc, emf, &all));
            EXPECT_EQ(YxTestMetaSkippedRecords(TRUE), 0);
            DeleteEnhMetaFile(emf);
            expectNear(e.Rgb(), what);
        };
        if (s == 11) continue;
        // Wine writes user-styled and patterned pens as plain ones, losing
        // their lengths and patterns: those scenes play from our own
        // recording only
        if (s != 3 && s != 4 && s != 13 && s != 14) {
            const std::vector<uint8_t> eb = Unhex(rows.at("BE " + name));
            play(SetEnhMetaFileBits(static_cast<UINT>(eb.size()), eb.data()), "played");
        }
        if (s == 14) { // our recording of scene 13 under Wine's rotation
            const RECT frame = ExactFrame();
            HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
            XformSceneDirect(rec, 13);
            HENHMETAFILE emf = CloseEnhMetaFile(rec);
            const std::vector<uint8_t> turned = WithWorldTransform(EmfBytes(emf), {0.8660254f, 0.5f, -0.5f, 0.8660254f, 14, 1});
            DeleteEnhMetaFile(emf);
            play(SetEnhMetaFileBits(static_cast<UINT>(turned.size()), turned.data()), "recorded here, turned and played");
            continue;
        }
        if (s < 3 || (s > 6 && s != 13 && s != 17)) continue;
        Surface d(48, 40);
        XformSceneDirect(d.dc, s);
        expectNear(d.Rgb(), "drawn");
        const RECT frame = ExactFrame();
        HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
        XformSceneDirect(rec, s);
        play(CloseEnhMetaFile(rec), "recorded here and played");
    }
}

// ---- wide pens under turning transforms, against cairo ---------------------

// Wide geometric pens as the recorder here writes them (no transform):
// lines and a polygon (0), an ellipse and an arc (1).
void WidePenScene(HDC dc, int scene) {
    if (scene == 1) {
        const LOGBRUSH lb{BS_SOLID, RGB(0, 120, 0), 0};
        HPEN round = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 3, &lb, 0, nullptr);
        HPEN flat = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 3, &lb, 0, nullptr);
        Sel(dc, GetStockObject(NULL_BRUSH));
        Sel(dc, round);
        Ellipse(dc, 4, 4, 30, 20);
        Sel(dc, flat);
        Arc(dc, 4, 24, 30, 44, 30, 34, 4, 34); // the upper half, counter-clockwise
        Sel(dc, GetStockObject(BLACK_PEN));
        Sel(dc, GetStockObject(WHITE_BRUSH));
        Del(round), Del(flat);
        return;
    }
    static const POINT zig[] = {{2, 2}, {10, 22}, {18, 6}, {30, 20}};
    static const POINT tri[] = {{4, 26}, {22, 24}, {12, 34}};
    const LOGBRUSH lb{BS_SOLID, RGB(0, 120, 0), 0};
    HPEN flat = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 4, &lb, 0, nullptr);
    HPEN round = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 3, &lb, 0, nullptr);
    HPEN square = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 3, &lb, 0, nullptr);
    Sel(dc, flat);
    Polyline(dc, zig, 4);
    Sel(dc, round);
    Sel(dc, GetStockObject(NULL_BRUSH)); // fills are Wine's scenes; here the strokes alone
    Polygon(dc, tri, 3);
    Sel(dc, square);
    MoveToEx(dc, 34, 4, nullptr);
    LineTo(dc, 30, 30);
    static const DWORD style[] = {6, 3};
    HPEN dashed = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, 3, &lb, 2, style);
    Sel(dc, dashed);
    MoveToEx(dc, 4, 36, nullptr);
    LineTo(dc, 24, 36);
    Sel(dc, GetStockObject(BLACK_PEN));
    Sel(dc, GetStockObject(WHITE_BRUSH));
    Del(flat), Del(round), Del(square), Del(dashed);
}

// The same figures stroked by cairo in user space under the transform
// (x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy), unsmoothed; GDI's
// integer coordinates are pixel centres.
std::vector<uint8_t> CairoWidePenScene(const float (&x)[6], int w, int h, int scene) {
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_matrix_t m;
    cairo_matrix_init(&m, x[0], x[1], x[2], x[3], x[4] + 0.5, x[5] + 0.5);
    cairo_set_matrix(cr, &m);
    cairo_set_miter_limit(cr, 10);
    auto stroke = [&](double width, cairo_line_cap_t cap, cairo_line_join_t join) {
        cairo_set_line_width(cr, width);
        cairo_set_line_cap(cr, cap);
        cairo_set_line_join(cr, join);
        cairo_set_source_rgb(cr, 0, 120 / 255.0, 0);
        cairo_stroke(cr);
    };
    // GDI's boxes span their pixels from the left and top edge to one
    // short of the right and bottom
    auto ellipse = [&](double l, double t, double r, double b, bool whole) {
        cairo_save(cr);
        cairo_translate(cr, (l + r - 1) / 2, (t + b - 1) / 2);
        cairo_scale(cr, (r - l - 1) / 2, (b - t - 1) / 2);
        if (whole) cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        else cairo_arc_negative(cr, 0, 0, 1, 0, -M_PI);
        cairo_restore(cr);
    };
    if (scene == 1) {
        ellipse(4, 4, 30, 20, true);
        cairo_close_path(cr);
        stroke(3, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND);
        ellipse(4, 24, 30, 44, false);
        stroke(3, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER);
    }
    if (scene == 0) {
    cairo_move_to(cr, 2, 2), cairo_line_to(cr, 10, 22), cairo_line_to(cr, 18, 6), cairo_line_to(cr, 30, 20);
    stroke(4, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER);
    cairo_move_to(cr, 4, 26), cairo_line_to(cr, 22, 24), cairo_line_to(cr, 12, 34), cairo_close_path(cr);
    stroke(3, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 34, 4), cairo_line_to(cr, 30, 30);
    stroke(3, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_JOIN_BEVEL);
    const double dashes[] = {6, 3};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_move_to(cr, 4, 36), cairo_line_to(cr, 24, 36);
    stroke(3, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER);
    }
    cairo_surface_flush(surface);
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    const unsigned char *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) {
            uint32_t v;
            std::memcpy(&v, data + static_cast<size_t>(yy) * stride + 4 * xx, 4);
            uint8_t *o = &rgb[(static_cast<size_t>(yy) * w + xx) * 3];
            o[0] = static_cast<uint8_t>(v >> 16), o[1] = static_cast<uint8_t>(v >> 8), o[2] = static_cast<uint8_t>(v);
        }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return rgb;
}

// A geometric pen's width and a user style's dashes are in world units:
// under a rotation, a shear and unequal scales the stroke is widened and cut
// there and mapped, as cairo strokes in user space (Wine strokes such pens in device space from the width's x part,
// so it is no oracle here). Every pixel within one pixel of cairo's of its
// colour, both ways.
TEST(MetafileOracle, WidePensWidenInWorldUnits) {
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    struct Case {
        int scene;
        float x[6];
    } cases[] = {{0, {0.8660254f, 0.5f, -0.5f, 0.8660254f, 20, 1}},         // 30 degrees
                 {0, {1.2990381f, 0.75f, -0.75f, 1.2990381f, 26, -2}},     // and 1.5 times
                 {0, {1.5f, 0, 0.5f, 1, 1, 1}},                            // sheared, unequal scales
                 {0, {0, 1, -1, 0, 46.25f, 2.25f}},                        // a quarter turn, off the half-pixel ties
                 {1, {1, 0, 0.6f, 1, 2, 2}},                               // curves sheared
                 {1, {0.8660254f, -0.5f, 0.5f, 0.8660254f, 4, 18}},        // turned the other way
                 {1, {1.2f, 0.4f, 0, 0.9f, 2, 0}}};                        // sheared down, unequal scales
    const RECT frame = ExactFrame(), all{0, 0, 256, 192};
    std::vector<uint8_t> bytes[2];
    for (int k = 0; k < 2; ++k) {
        HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
        WidePenScene(rec, k);
        HENHMETAFILE emf = CloseEnhMetaFile(rec);
        bytes[k] = EmfBytes(emf);
        DeleteEnhMetaFile(emf);
    }
    for (const Case &c : cases) {
        const auto &x = c.x;
        SCOPED_TRACE(std::to_string(c.scene) + ": " + std::to_string(x[0]) + " " + std::to_string(x[1]) + " " + std::to_string(x[2]));
        const std::vector<uint8_t> turned = WithWorldTransform(bytes[c.scene], x);
        HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(turned.size()), turned.data());
        ASSERT_NE(mf, nullptr);
        Surface e(64, 48);
        YxTestMetaSkippedRecords(TRUE);
        EXPECT_TRUE(PlayEnhMetaFile(e.dc, mf, &all));
        EXPECT_EQ(YxTestMetaSkippedRecords(TRUE), 0);
        DeleteEnhMetaFile(mf);
        const std::vector<uint8_t> want = CairoWidePenScene(x, 64, 48, c.scene);
        const auto ours = FromRuns(Runs(e.Rgb(), 64, 48)), cairo = FromRuns(Runs(want, 64, 48));
        if (std::getenv("YX_DUMP_RUNS"))
            std::printf("ours = %s\ncairo = %s\n", Runs(e.Rgb(), 64, 48).c_str(), Runs(want, 64, 48).c_str());
        ASSERT_GT(cairo.size(), 150u);
        std::string where;
        EXPECT_EQ(Unmatched(ours, cairo, &where), 0) << "played, not cairo's: " << where;
        where.clear();
        EXPECT_EQ(Unmatched(cairo, ours, &where), 0) << "cairo's, not played: " << where;
        // played into a recording DC the strokes become paths in its units,
        // which play to the same pixels
        HENHMETAFILE again = SetEnhMetaFileBits(static_cast<UINT>(turned.size()), turned.data());
        HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
        EXPECT_TRUE(PlayEnhMetaFile(rec, again, &all));
        DeleteEnhMetaFile(again);
        HENHMETAFILE copy = CloseEnhMetaFile(rec);
        Surface r(64, 48);
        EXPECT_TRUE(PlayEnhMetaFile(r.dc, copy, &all));
        DeleteEnhMetaFile(copy);
        const auto rerecorded = FromRuns(Runs(r.Rgb(), 64, 48));
        where.clear();
        EXPECT_EQ(Unmatched(rerecorded, cairo, &where), 0) << "recorded again, not cairo's: " << where;
        where.clear();
        EXPECT_EQ(Unmatched(cairo, rerecorded, &where), 0) << "cairo's, not recorded again: " << where;
    }
}

// ---- bitmaps under turning transforms, against pixman ----------------------

// The 6 x 4 source of the bitmap scenes (gdi_oracle.c xform_scene 11), as
// 0x00RRGGBB, top row first.
std::vector<uint32_t> BlitSource() {
    static const uint8_t px[4][6] = {{1, 1, 2, 2, 3, 3}, {1, 0, 0, 0, 0, 3}, {4, 0, 0, 0, 0, 2}, {4, 4, 5, 5, 2, 2}};
    static const uint32_t pal[6] = {0xFFFFFF, 0xC80000, 0x0000C8, 0x007800, 0x000000, 0xC800C8};
    std::vector<uint32_t> v;
    for (const auto &row : px)
        for (uint8_t k : row) v.push_back(pal[k]);
    return v;
}

// What pixman draws for blits of the source to world rectangles under the
// world transform x (nearest sampling at pixel centres): each blit is the
// source's top-left corner and the world size of one of its pixels.
std::vector<uint8_t> PixmanBlits(const float (&x)[6], const std::vector<std::array<double, 4>> &blits, int w, int h) {
    std::vector<uint32_t> dst(static_cast<size_t>(w) * h, 0xFFFFFFFF), src = BlitSource();
    for (uint32_t &v : src) v |= 0xFF000000u;
    pixman_image_t *d = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, dst.data(), w * 4);
    pixman_image_t *s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 6, 4, src.data(), 6 * 4);
    pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_set_repeat(s, PIXMAN_REPEAT_NONE);
    auto dev = [&](double wx, double wy, double &dx, double &dy) {
        dx = wx * x[0] + wy * x[2] + x[4], dy = wx * x[1] + wy * x[3] + x[5];
    };
    for (const auto &b : blits) {
        double px0, py0, pux, puy, pvx, pvy;
        dev(b[0], b[1], px0, py0);
        dev(b[0] + b[2], b[1], pux, puy);
        dev(b[0], b[1] + b[3], pvx, pvy);
        pux -= px0, puy -= py0, pvx -= px0, pvy -= py0;
        // source = inverse((Fu Fv)) (device - P0)
        const double det = pux * pvy - puy * pvx;
        const double a = pvy / det, bb = -pvx / det, c = -puy / det, dd = pux / det;
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        t.matrix[0][0] = pixman_double_to_fixed(a), t.matrix[0][1] = pixman_double_to_fixed(bb);
        t.matrix[0][2] = pixman_double_to_fixed(-(a * px0 + bb * py0));
        t.matrix[1][0] = pixman_double_to_fixed(c), t.matrix[1][1] = pixman_double_to_fixed(dd);
        t.matrix[1][2] = pixman_double_to_fixed(-(c * px0 + dd * py0));
        pixman_image_set_transform(s, &t);
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, w, h);
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    std::vector<uint8_t> rgb;
    for (uint32_t v : dst) rgb.push_back(static_cast<uint8_t>(v >> 16)), rgb.push_back(static_cast<uint8_t>(v >> 8)), rgb.push_back(static_cast<uint8_t>(v));
    return rgb;
}

// Blits under a rotation, a shear and a mirror are the parallelograms the
// transform makes of their rectangles, sampled nearest, as pixman samples
// them (Wine blits the box of the two mapped corners unturned, so it is no
// oracle here): Wine's own recording of StretchDIBits and SetDIBitsToDevice,
// and ours of StretchDIBits and BitBlt from a memory DC.
TEST(MetafileOracle, TurnedBitmapsSampleNearest) {
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    const auto rows = XformRows();
    ASSERT_FALSE(rows.empty());
    const std::vector<uint32_t> px = BlitSource();
    struct {
        BITMAPINFOHEADER h;
        uint32_t bits[24];
    } bi{};
    bi.h.biSize = sizeof bi.h, bi.h.biWidth = 6, bi.h.biHeight = -4, bi.h.biPlanes = 1, bi.h.biBitCount = 32;
    std::copy(px.begin(), px.end(), bi.bits);
    // ours: a StretchDIBits twice the size and a BitBlt of a memory DC's bitmap
    const RECT frame = ExactFrame(), all{0, 0, 256, 192};
    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
    StretchDIBits(rec, 2, 2, 12, 8, 0, 0, 6, 4, bi.bits, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, SRCCOPY);
    HDC mem = CreateCompatibleDC(nullptr);
    void *pv = nullptr;
    HBITMAP bm = CreateDIBSection(mem, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, &pv, nullptr, 0);
    ASSERT_NE(bm, nullptr);
    std::memcpy(pv, bi.bits, sizeof bi.bits);
    HGDIOBJ old = Sel(mem, bm);
    BitBlt(rec, 20, 14, 6, 4, mem, 0, 0, SRCCOPY);
    Sel(mem, old);
    Del(bm);
    DeleteDC(mem);
    HENHMETAFILE emf = CloseEnhMetaFile(rec);
    const std::vector<uint8_t> ours = EmfBytes(emf);
    DeleteEnhMetaFile(emf);
    const std::vector<uint8_t> wine = Unhex(rows.at("BE bitmap-rotate"));
    const float wineTurn[6] = {0.8660254f, 0.5f, -0.5f, 0.8660254f, 16, 0};
    struct Case {
        const char *name;
        const std::vector<uint8_t> *bytes;
        float x[6];
        std::vector<std::array<double, 4>> blits;
    } cases[] = {
        {"Wine's, turned 30 degrees", &wine, {}, {{2, 2, 3, 3}, {22, 20, 1, 1}}},
        {"ours, turned 30 degrees", &ours, {0.8660254f, 0.5f, -0.5f, 0.8660254f, 16, 0}, {{2, 2, 2, 2}, {20, 14, 1, 1}}},
        {"ours, sheared", &ours, {1, 0, 0.6f, 1, 1, 3}, {{2, 2, 2, 2}, {20, 14, 1, 1}}},
        {"ours, turned and mirrored", &ours, {-0.8660254f, 0.5f, 0.5f, 0.8660254f, 40, 4}, {{2, 2, 2, 2}, {20, 14, 1, 1}}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = *c.bytes;
        if (c.bytes == &wine) std::copy(wineTurn, wineTurn + 6, c.x); // Wine's file sets it itself
        else bytes = WithWorldTransform(bytes, c.x);
        HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(mf, nullptr);
        Surface e(48, 40);
        YxTestMetaSkippedRecords(TRUE);
        EXPECT_TRUE(PlayEnhMetaFile(e.dc, mf, &all));
        EXPECT_EQ(YxTestMetaSkippedRecords(TRUE), 0);
        DeleteEnhMetaFile(mf);
        const auto played = FromRuns(Runs(e.Rgb(), 48, 40)), pixman = FromRuns(Runs(PixmanBlits(c.x, c.blits, 48, 40), 48, 40));
        if (std::getenv("YX_DUMP_RUNS"))
            std::printf("ours = %s\npixman = %s\n", Runs(e.Rgb(), 48, 40).c_str(), Runs(PixmanBlits(c.x, c.blits, 48, 40), 48, 40).c_str());
        ASSERT_GT(pixman.size(), 60u);
        std::string where;
        EXPECT_EQ(Unmatched(played, pixman, &where), 0) << "played, not pixman's: " << where;
        where.clear();
        EXPECT_EQ(Unmatched(pixman, played, &where), 0) << "pixman's, not played: " << where;
    }
}

} // namespace

// A Windows metafile's DC tells its technology; an enhanced one answers for
// its reference device, as the screen.
TEST(Metafile, RecordingDcTechnology) {
    HDC wmf = CreateMetaFileA(nullptr);
    ASSERT_NE(wmf, nullptr);
    EXPECT_EQ(GetDeviceCaps(wmf, TECHNOLOGY), DT_METAFILE);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(wmf, BITSPIXEL), GetDeviceCaps(screen, BITSPIXEL));
    ReleaseDC(nullptr, screen);
    DeleteMetaFile(CloseMetaFile(wmf));
    HDC emf = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(emf, nullptr);
    EXPECT_EQ(GetDeviceCaps(emf, TECHNOLOGY), DT_RASDISPLAY);
    DeleteEnhMetaFile(CloseEnhMetaFile(emf));
}
