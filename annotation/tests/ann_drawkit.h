// What the painting tests share: a white 24-bit memory DC to draw into and
// read back, and a root container to put objects in.
#pragma once

#include "ann_testkit.h"

#include <yxplat_testing.h>
#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>

#include <algorithm>
#include <vector>

namespace anntest {

struct Canvas {
    HDC dc;
    HBITMAP bm, old;
    int w, h;
    Canvas(int w_, int h_) : w(w_), h(h_) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w, bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 24;
        void *bits = nullptr;
        bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = reinterpret_cast<HBITMAP>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm)));
        Fill(RGB(255, 255, 255));
    }
    ~Canvas() {
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(old));
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteDC(dc);
    }
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;
    void Fill(COLORREF c) const {
        HBRUSH b = CreateSolidBrush(c);
        RECT rc{0, 0, w, h};
        FillRect(dc, &rc, b);
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    }
    // Red, green, blue per pixel, rows from the top.
    std::vector<uint8_t> Rgb() const {
        std::vector<uint8_t> v(static_cast<size_t>(w) * h * 3);
        EXPECT_TRUE(YxTestReadDc(dc, 0, 0, w, h, v.data()));
        return v;
    }
    static COLORREF At(const std::vector<uint8_t> &v, int w, int x, int y) {
        const uint8_t *p = &v[(static_cast<size_t>(y) * w + x) * 3];
        return RGB(p[0], p[1], p[2]);
    }
    COLORREF At(const std::vector<uint8_t> &v, int x, int y) const { return At(v, w, x, y); }
    // The box of every pixel that is not white (right and bottom exclusive;
    // right -1 when there is none).
    RECT Ink(const std::vector<uint8_t> &v) const {
        RECT r{w, h, -1, -1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(v, x, y) != RGB(255, 255, 255))
                    r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y),
                    r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
        return r;
    }
    RECT Ink() const { return Ink(Rgb()); }
    // The pixels of r, row after row.
    std::vector<uint8_t> Crop(const std::vector<uint8_t> &v, const RECT &r) const {
        std::vector<uint8_t> out;
        for (int y = r.top; y < r.bottom; ++y)
            out.insert(out.end(), v.begin() + (static_cast<size_t>(y) * w + r.left) * 3,
                       v.begin() + (static_cast<size_t>(y) * w + r.right) * 3);
        return out;
    }
};

// A root container of the given extent and scalars.
struct Tree {
    ANNHANDLE root = nullptr;
    explicit Tree(double sx = 1, double sy = 1, ANNRECT all = ANNRECT{0, 0, 1000, 1000}) {
        EXPECT_EQ(Y_AnnCreateContainer(nullptr, &all, 1, &root), 1);
        Y_AnnSetScalarX(root, sx, 0);
        Y_AnnSetScalarY(root, sy, 0);
    }
    ~Tree() { Y_AnnDestroy(root, 0); }
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;
    ANNHANDLE Rect(uint32_t kind, double l, double t, double r, double b) {
        ANNHANDLE h = Item(root, kind);
        const ANNRECT rc{l, t, r, b};
        EXPECT_EQ(Y_AnnSetRect(h, &rc), 1);
        return h;
    }
};

// Every row of a bitmap, top to bottom.
inline std::vector<uint8_t> Rows(struct_YORL_Bitmap *b) {
    std::vector<uint8_t> v(static_cast<size_t>(b->nBytesPerLine) * b->nHeight);
    for (int y = 0; y < b->nHeight; ++y)
        Y_GetBitmapRow(b, &v[static_cast<size_t>(y) * b->nBytesPerLine], y, static_cast<uint32_t>(b->nBytesPerLine));
    return v;
}

// Swaps the first and third byte of every pixel of a 24- or 32-bit bitmap:
// its pixels become those of its twin in the other colour order.
inline void SwapRedBlue(struct_YORL_Bitmap *b) {
    const int step = b->nBitsPerPixel / 8;
    std::vector<uint8_t> row(static_cast<size_t>(b->nBytesPerLine));
    for (int y = 0; y < b->nHeight; ++y) {
        Y_GetBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
        for (int x = 0; x < b->nWidth; ++x) std::swap(row[static_cast<size_t>(x * step)], row[static_cast<size_t>(x * step + 2)]);
        Y_PutBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
}

// Burns the tree into img over the tree's bounds and draws it into copy (the
// same pixels before) through a DC on it, which writes blue first (for an
// RGB-order copy: into its blue-first twin): both must come out the same.
inline void ExpectRealizeEqualsDraw(ANNHANDLE root, struct_YORL_Bitmap *img, struct_YORL_Bitmap *copy) {
    RECT b{};
    Y_AnnGetBoundingRect(root, &b);
    ASSERT_EQ(Y_AnnRealize(img, &b, root, 0), 1);
    const bool rgb = copy->nOrder == ORDER_RGB && (copy->nBitsPerPixel == 24 || copy->nBitsPerPixel == 32);
    if (rgb) SwapRedBlue(copy);
    HDC dc = Y_CreateYorlDC(copy);
    ASSERT_NE(dc, nullptr);
    ASSERT_EQ(Y_AnnDraw(dc, nullptr, root), 1);
    Y_DeleteYorlDC(dc);
    if (rgb) SwapRedBlue(copy);
    EXPECT_EQ(Rows(img), Rows(copy)) << img->nBitsPerPixel << " bits";
}

} // namespace anntest
