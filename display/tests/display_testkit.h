// Small helpers of the display tests: bitmaps that free themselves, regions
// as row maps and as sets of pixels.
#pragma once

#include <gtest/gtest.h>
#include <yx/yxdisplay.h>
#include <yxplat_testing.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace dtest {

// Owns one allocated bitmap for a scope. Copying is deleted because two owners would free the same
// image data.
struct Bmp {
    struct_YORL_Bitmap b;
    Bmp(int w, int h, int bits = 24, int order = -1) {
        Y_InitBitmap(&b, w, h, bits);
        // The order is set before the allocation; -1 keeps what Y_InitBitmap chose.
        if (order >= 0) b.nOrder = order;
        // EXPECT is used because ASSERT contains a return and cannot stand in a constructor.
        EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
    }
    ~Bmp() { Y_FreeBitmap(&b); }
    Bmp(const Bmp &) = delete;
    Bmp &operator=(const Bmp &) = delete;
};

using RowMap = std::map<int, std::vector<int>>;

// Maps bitmap row numbers to their runs. Rows without pixels are left out, so no region and an
// empty region both give an empty map.
inline RowMap Rows(const struct_YORL_Bitmap &b) {
    RowMap m;
    const YorlRgn *r = b.pRgn;
    if (!r) return m;
    // A row table entry takes 8 bytes. nOffset counts bytes from pSegments, while nCount counts
    // integers, two for each run.
    for (int i = 0; i < static_cast<int>(r->uRowTableSize / 8); ++i) {
        if (!r->pRows[i].nCount) continue;
        const int32_t *p = reinterpret_cast<const int32_t *>(reinterpret_cast<const char *>(r->pSegments) +
                                                             r->pRows[i].nOffset);
        m[r->rcBounds.top + i] = std::vector<int>(p, p + r->pRows[i].nCount);
    }
    return m;
}

// The record's invariants: sorted, non-empty, disjoint pairs; exact bounds.
inline void ExpectInvariants(const YorlRgn *r) {
    if (!r) return;
    if (r->uRowTableSize == 0) {
        // The OR of the four edges is 0 only when each of them is 0.
        EXPECT_EQ(r->rcBounds.left | r->rcBounds.top | r->rcBounds.right | r->rcBounds.bottom, 0);
        EXPECT_EQ(r->pRows, nullptr);
        return;
    }
    const int rows = static_cast<int>(r->uRowTableSize / 8);
    EXPECT_EQ(rows, r->rcBounds.bottom - r->rcBounds.top);
    int left = INT32_MAX, right = INT32_MIN;
    for (int i = 0; i < rows; ++i) {
        const int n = r->pRows[i].nCount;
        EXPECT_EQ(n % 2, 0);
        // Inner rows may be empty, but an empty first or last row would mean the bounds are too
        // tall.
        if (i == 0 || i == rows - 1) EXPECT_GT(n, 0) << "first and last rows hold pixels";
        const int32_t *p = reinterpret_cast<const int32_t *>(reinterpret_cast<const char *>(r->pSegments) +
                                                             r->pRows[i].nOffset);
        for (int k = 0; k < n; k += 2) {
            EXPECT_LT(p[k], p[k + 1]);
            // The comparison is strict, so runs must have a gap between them: 3..5 followed by
            // 5..8 has to be stored as the single pair 3, 8.
            if (k) EXPECT_LT(p[k - 1], p[k]) << "touching or overlapping pairs";
        }
        if (n) left = std::min(left, p[0]), right = std::max(right, p[n - 1]);
    }
    // The outermost run ends must equal the bounds, so bounds that are merely large enough fail.
    EXPECT_EQ(left, r->rcBounds.left);
    EXPECT_EQ(right, r->rcBounds.right);
}

// A plain set of points that serves as the reference model: region operations are checked against
// ordinary set arithmetic.
struct PixelSet {
    std::set<std::pair<int, int>> px; // (x, y)
    // Right and bottom are exclusive, so a rectangle with equal or reversed edges gives an empty
    // set.
    static PixelSet Rect(const RECT &r) {
        PixelSet s;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) s.px.emplace(x, y);
        return s;
    }
    static PixelSet Whole(int w, int h) { return Rect(RECT{0, 0, w, h}); }
    static PixelSet Of(struct_YORL_Bitmap &b) {
        PixelSet s;
        // Each pair is a half-open run: 4, 7 yields x = 4, 5 and 6.
        for (const auto &[y, v] : Rows(b))
            for (size_t i = 0; i + 1 < v.size(); i += 2)
                for (int x = v[i]; x < v[i + 1]; ++x) s.px.emplace(x, y);
        return s;
    }
    PixelSet Clip(int w, int h) const {
        PixelSet s;
        for (auto p : px)
            if (p.first >= 0 && p.second >= 0 && p.first < w && p.second < h) s.px.insert(p);
        return s;
    }
    bool Empty() const { return px.empty(); }
    PixelSet operator&(const PixelSet &o) const {
        PixelSet s;
        for (auto p : px)
            if (o.px.count(p)) s.px.insert(p);
        return s;
    }
    PixelSet operator|(const PixelSet &o) const {
        PixelSet s = *this;
        s.px.insert(o.px.begin(), o.px.end());
        return s;
    }
    PixelSet operator-(const PixelSet &o) const {
        PixelSet s;
        for (auto p : px)
            if (!o.px.count(p)) s.px.insert(p);
        return s;
    }
    bool operator==(const PixelSet &o) const { return px == o.px; }
};

// Lets a failed comparison print the pixel count instead of a long list of coordinates.
inline std::ostream &operator<<(std::ostream &os, const PixelSet &s) {
    os << s.px.size() << " pixels";
    return os;
}

inline YxLiveCounts Live() {
    YxLiveCounts c;
    YxTestLiveCounts(&c);
    return c;
}

// Pixels of palette index 1 of a 1-bit mask (stored rows).
inline PixelSet MaskSet(struct_YORL_Bitmap &m) {
    // Works on stored rows and ignores the view perspective. The leftmost pixel is the high bit of
    // its byte: x = 10 is in byte 1, shifted right by 5.
    PixelSet s;
    std::vector<uint8_t> row(static_cast<size_t>(m.nBytesPerLine));
    for (int y = 0; y < m.nHeight; ++y) {
        Y_GetBitmapRow(&m, row.data(), y, static_cast<uint32_t>(row.size()));
        for (int x = 0; x < m.nWidth; ++x)
            if ((row[x >> 3] >> (7 - (x & 7))) & 1) s.px.emplace(x, y);
    }
    return s;
}

} // namespace dtest
