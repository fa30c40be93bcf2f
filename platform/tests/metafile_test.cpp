// Metafiles: what a recording DC writes plays back to the pixels the same
// calls draw directly; the record sequence, the handles' bytes, files, and
// hostile bytes.
#include <gtest/gtest.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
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
                                   0x02FC, 0x012D, 0x01F0, 0x01F0, 0x0000};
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

} // namespace
