// The 1-bit operations that run a machine word at a time (median, dot
// removal, deskew and the kernel's turn beneath it) pinned by hash on a
// page of text-like strokes, specks, a rule and a scanner border: palettes
// of both polarities and of colours, stored orientations, odd widths,
// regions, compressed and tiled storage, callbacks and the regions handed
// back, so that the word loops are shown to give what the pixel loops gave.
#include "imgproc_testkit.h"

#include <yx/yxdisplay.h>

#include "hash_table.h"

#include <functional>
#include <map>
#include <string>

namespace {

using ipt::Bitmap;

// Pins the results of the 1-bit operations by comparing hashes with stored tables. Page draws a
// repeatable test page from a PageSpec, a test runs one operation on it, and Image and Mix fold
// the pixels, the status and further outputs into one number. The numbers are gathered in a map
// under a name built from the parameters, and ExpectTable checks the map against a file at the end
// of the test. The drawing order in Page, the mixing order and the spelling of the names are
// therefore all part of the stored results.
struct PageSpec {
    // 401 is 50 bytes and one bit, so the last byte of a row is partly used.
    int w = 401, h = 300;
    int rise = 0;  // lines rise one row every `rise` columns (0: straight, < 0: fall)
    int alloc = ALLOC_MAPPED;
    int vp = TOP_LEFT;
};

// Index 1 is ink. Strokes of "glyphs" along lines, specks of 1x1 to 4x4,
// a rule and a ragged border on the left.
void Page(Bitmap &bmp, const PageSpec &s, const RGBQUAD *pal) {
    // A failed ASSERT returns from Page alone; the calling test carries on.
    ASSERT_EQ(Y_CreateBitmap(bmp.get(), s.alloc, s.w, s.h, 1, 0, pal, s.vp, nullptr, 0), YX_OK);
    const int stride = (s.w + 7) / 8;
    std::vector<uint8_t> bits(size_t(stride) * size_t(s.h), 0);
    // Clips to the page, so that slanted lines, specks at the border and the tiny shapes need no
    // checks of their own.
    auto set = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < s.w && y < s.h) bits[size_t(y) * stride + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
    };
    // A fixed seed and unsigned wrap-around give the same page on each run. The shift drops the
    // low bits, which repeat soonest in such a generator; rnd(n) lies in 0 to n - 1.
    uint32_t r = 99991u;
    auto rnd = [&r](uint32_t n) {
        r = r * 1664525u + 1013904223u;
        return (r >> 8) % n;
    };
    for (int line = 12; line + 10 < s.h; line += 17)
        for (int x = 10; x < s.w - 8;) {
            const int gw = 3 + int(rnd(5)), gh = 6 + int(rnd(5));
            for (int k = 0; k < gw; ++k) {
                const int xx = x + k;
                // Centred on the page so that the slant moves both ends equally: with rise 19 and
                // width 401 the lift runs from -10 at the left to 10 at the right.
                const int lift = s.rise > 0 ? xx / s.rise - s.w / (2 * s.rise) : s.rise < 0 ? -(xx / -s.rise) + s.w / (2 * -s.rise) : 0;
                for (int dy = 0; dy < gh; ++dy)
                    if (k == 0 || dy == 0 || rnd(4) == 0) set(xx, line + 10 - dy - lift);
            }
            // The gap is 2 columns, or 6 about one time in six, like a space between words.
            x += gw + 1 + int(rnd(6) == 0 ? 5 : 1);
        }
    // The size cycles through 1 to 4, and where i is a multiple of 7 the speck is one column
    // narrower: i = 7 gives 3 x 4, while i = 0 gives width 0 and draws nothing.
    for (int i = 0; i < 160; ++i) {
        const int x = int(rnd(uint32_t(s.w))), y = int(rnd(uint32_t(s.h))), n = 1 + i % 4;
        for (int dy = 0; dy < n; ++dy)
            for (int dx = 0; dx < n - (i % 7 == 0); ++dx) set(x + dx, y + dy);
    }
    // Two rows thick over the middle three quarters: columns 50 to 350 at width 401.
    for (int x = s.w / 8; x < s.w - s.w / 8; ++x) set(x, s.h / 2), set(x, s.h / 2 + 1);
    // The random number is drawn anew for each comparison, so a row's border is 2 to 4 pixels wide
    // and the number of draws varies with it.
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < 2 + int(rnd(3)); ++x) set(x, y);
    // A bitmap row may be longer than the packed stride; the bytes beyond it stay zero.
    std::vector<uint8_t> row(size_t(bmp->nBytesPerLine), 0);
    for (int y = 0; y < s.h; ++y) {
        std::memcpy(row.data(), bits.data() + size_t(y) * stride, size_t(stride));
        Y_PutBitmapRow(bmp.get(), row.data(), y, uint32_t(row.size()));
    }
}

// Size, depth and orientation go in before the pixels, so equal bytes in a different shape give a
// different hash.
uint64_t Image(struct_YORL_Bitmap *b, uint64_t h = 1469598103934665603ull) {
    const int32_t dims[4] = {b->nWidth, b->nHeight, b->nBitsPerPixel, b->nViewPerspective};
    h = hashtable::Fnv(dims, sizeof dims, h);
    const auto bytes = ipt::PixelBytes(b);
    return hashtable::Fnv(bytes.data(), bytes.size(), h);
}

// Takes 64 bits whatever the caller's type, so the number of bytes hashed does not depend on it.
uint64_t Mix(uint64_t h, int64_t v) { return hashtable::Fnv(&v, sizeof v, h); }

// Page draws ink as index 1, so this palette gives black ink on white and the next one white ink
// on black.
const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
const RGBQUAD kBlackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
// RGBQUAD stores blue first: entry 0 is blue 200, green 10, red 30.
const RGBQUAD kColours[2] = {{200, 10, 30, 0}, {20, 240, 90, 0}};
// Two equal entries, followed by pairs 1 and 8 levels apart, for operations that judge the colours
// of the palette.
const RGBQUAD kSame[2] = {{128, 128, 128, 0}, {128, 128, 128, 0}};
const RGBQUAD kNear[2] = {{0, 0, 0, 0}, {1, 1, 1, 0}};
const RGBQUAD kNear8[2] = {{0, 0, 0, 0}, {8, 8, 8, 0}};
const std::pair<const char *, const RGBQUAD *> kPalettes[] = {
    {"wb", kWhiteBlack}, {"bw", kBlackWhite}, {"col", kColours}, {"same", kSame}, {"near", kNear}, {"near8", kNear8}};

// Widths at and next to a multiple of 64, and shapes of one or two rows or columns, where pixels
// lack neighbours on some sides.
const PageSpec kShapes[] = {{401, 300}, {64, 64}, {1, 1}, {2, 3}, {63, 5}, {65, 2}, {130, 1}, {1, 40}, {200, 77}};

TEST(BilevelHash, MedianAsBefore) {
    std::map<std::string, uint64_t> got;
    for (const auto &[pname, pal] : kPalettes)
        for (const PageSpec &shape : kShapes)
            for (int vp : {TOP_LEFT, BOTTOM_LEFT})
                for (int alloc : {ALLOC_MAPPED, ALLOC_MAPPED | ALLOC_COMPRESSED}) {
                    PageSpec s = shape;
                    s.vp = vp, s.alloc = alloc;
                    Bitmap b;
                    Page(b, s, pal);
                    const int status = Y_MedianFilterBitmap(b.get(), 3);
                    // The status is hashed and not asserted, so a refusal is pinned just like a
                    // result.
                    got["median3/" + std::string(pname) + "/" + std::to_string(s.w) + "x" + std::to_string(s.h) +
                        "/vp" + std::to_string(vp) + (alloc & ALLOC_COMPRESSED ? "/comp" : "")] =
                        Mix(Image(b.get()), status);
                }
    // through a region: a rectangle, an ellipse
    for (int shape = 0; shape < 2; ++shape) {
        Bitmap b;
        Page(b, PageSpec{}, kWhiteBlack);
        // Neither 37 nor 333 is a multiple of 8, so the left and right limits fall inside a byte.
        const RECT rc{37, 21, 333, 250};
        if (shape == 0) Y_SetBitmapRgnRect(b.get(), nullptr, &rc, Y_RGN_SET);
        else Y_SetBitmapRgnEllipse(b.get(), nullptr, &rc, Y_RGN_SET);
        const int status = Y_MedianFilterBitmap(b.get(), 3);
        got["median3/region" + std::to_string(shape)] = Mix(Image(b.get()), status);
    }
    hashtable::ExpectTable(got, YX_SOURCE_DIR "/imgproc/tests/data/bilevel_median_hashes.txt");
}

// Every call of the callback (its rectangle and counts, in order) enters the
// hash, with the answer it gives.
struct DotLog {
    uint64_t h = 1469598103934665603ull;
    int n = 0, mode = 0;
    // Frees the region it is given once the box is hashed, so a run with many dots does not pile
    // up handles.
    static int Callback(HRGN hRgn, RECT *pRect, int nWhite, int nBlack, void *pUser) {
        auto *log = static_cast<DotLog *>(pUser);
        const int64_t v[6] = {pRect->left, pRect->top, pRect->right, pRect->bottom, nWhite, nBlack};
        log->h = hashtable::Fnv(v, sizeof v, log->h);
        if (hRgn) {
            RECT box{};
            GetRgnBox(hRgn, &box);
            log->h = hashtable::Fnv(&box, sizeof box, log->h);
            DeleteObject(reinterpret_cast<HGDIOBJ>(hRgn));
        }
        ++log->n;
        // n is already counted up here: in mode 1 the first two calls remove, the third keeps, and
        // so on.
        return log->mode == 0 ? SUCCESS_REMOVE : (log->n % 3 ? SUCCESS_REMOVE : SUCCESS_NOREMOVE);
    }
};

// Goes pixel by pixel, so the hash depends on the area covered and not on how the region is split
// into rectangles. A null handle mixes in -1 and so differs from an empty region, which mixes in
// nothing.
uint64_t RegionHash(HRGN hRgn, int w, int h) {
    uint64_t x = 1469598103934665603ull;
    if (!hRgn) return Mix(x, -1);
    for (int y = 0; y < h; ++y)
        for (int c = 0; c < w; ++c)
            if (PtInRegion(hRgn, c, y)) x = Mix(x, int64_t(y) * 65536 + c);
    return x;
}

TEST(BilevelHash, DotRemovalAsBefore) {
    struct Sizes {
        const char *name;
        uint32_t flags;
        int minW, minH, maxW, maxH;
    };
    const Sizes sizes[] = {{"default", 0, 1, 1, 2, 2},     {"nosize33", 0, 1, 1, 3, 3},
                           {"size22", DOT_USE_SIZE, 1, 1, 2, 2}, {"size33", DOT_USE_SIZE, 1, 1, 3, 3},
                           {"size23", DOT_USE_SIZE, 2, 2, 3, 3}, {"size14", DOT_USE_SIZE, 1, 1, 4, 4},
                           {"size1x3", DOT_USE_SIZE, 1, 2, 1, 3}, {"dpi", DOT_USE_SIZE | DOT_USE_DPI, 3, 3, 10, 10}};
    const uint32_t extras[] = {0, DOT_USE_DIAGONALS, DOT_SINGLE_REGION, DOT_SINGLE_REGION | DOT_IMAGE_UNCHANGED,
                               DOT_CALLBACK_REGION};
    std::map<std::string, uint64_t> got;
    for (const auto &[pname, pal] : kPalettes) {
        // Compares addresses, not colours, to pick out the palettes by name.
        if (pal == kSame || pal == kNear || pal == kNear8) continue;  // not black and white: refused
        for (const Sizes &sz : sizes)
            for (uint32_t extra : extras)
                for (int cb = 0; cb < 3; ++cb) {
                    Bitmap b;
                    Page(b, PageSpec{}, pal);
                    // Set here so that the dpi case does not rest on the resolution a new bitmap
                    // happens to have.
                    b->nXResolution = b->nYResolution = 300;
                    tagDOTREMOVE r{32, sz.flags | extra, sz.minW, sz.minH, sz.maxW, sz.maxH, nullptr, nullptr};
                    DotLog log;
                    // cb 0 passes no callback, 1 removes throughout, 2 keeps every third dot.
                    log.mode = cb == 2;
                    const int status = Y_DotRemoveBitmap(b.get(), &r, cb ? DotLog::Callback : nullptr, &log);
                    uint64_t h = Mix(Mix(Image(b.get()), status), int64_t(log.h));
                    // Hashed before the handle is deleted on the next line. Hashing a null handle
                    // as well records that no region came back.
                    if (extra & DOT_SINGLE_REGION) h = Mix(h, int64_t(RegionHash(r.hRgn, 401, 300)));
                    if (r.hRgn) DeleteObject(reinterpret_cast<HGDIOBJ>(r.hRgn));
                    got["dots/" + std::string(pname) + "/" + sz.name + "/x" + std::to_string(extra) + "/cb" +
                        std::to_string(cb)] = h;
                }
    }
    for (const PageSpec &shape : kShapes) {
        Bitmap b;
        Page(b, shape, kWhiteBlack);
        tagDOTREMOVE r{32, DOT_USE_SIZE, 1, 1, 3, 3, nullptr, nullptr};
        const int status = Y_DotRemoveBitmap(b.get(), &r, nullptr, nullptr);
        got["dots/shape/" + std::to_string(shape.w) + "x" + std::to_string(shape.h)] = Mix(Image(b.get()), status);
    }
    for (int vp : {BOTTOM_LEFT, RIGHT_TOP}) {
        Bitmap b;
        PageSpec s;
        s.vp = vp;
        Page(b, s, kWhiteBlack);
        tagDOTREMOVE r{32, DOT_USE_SIZE, 1, 1, 3, 3, nullptr, nullptr};
        DotLog log;
        const int status = Y_DotRemoveBitmap(b.get(), &r, DotLog::Callback, &log);
        got["dots/vp" + std::to_string(vp)] = Mix(Mix(Image(b.get()), status), int64_t(log.h));
    }
    {
        Bitmap b;
        Page(b, PageSpec{}, kWhiteBlack);
        const RECT rc{37, 21, 333, 250};
        Y_SetBitmapRgnEllipse(b.get(), nullptr, &rc, Y_RGN_SET);
        tagDOTREMOVE r{32, DOT_USE_SIZE, 1, 1, 3, 3, nullptr, nullptr};
        const int status = Y_DotRemoveBitmap(b.get(), &r, nullptr, nullptr);
        got["dots/region"] = Mix(Image(b.get()), status);
    }
    hashtable::ExpectTable(got, YX_SOURCE_DIR "/imgproc/tests/data/bilevel_dots_hashes.txt");
}

TEST(BilevelHash, DeskewAndTurnAsBefore) {
    std::map<std::string, uint64_t> got;
    for (int rise : {0, 19, -19, 40, -40, 8, -8, 128})
        for (const auto &[pname, pal] : kPalettes) {
            PageSpec s;
            s.rise = rise;
            // Runs both deskew calls on the same page; the second also takes a fill colour. The
            // angle reported is hashed along with the image.
            for (int which = 0; which < 2; ++which) {
                Bitmap b;
                Page(b, s, pal);
                int32_t angle = 0;
                const int status =
                    which == 0 ? Y_DeskewBitmap(b.get(), &angle) : Y_DeskewBitmap2(b.get(), &angle, RGB(0, 0, 0));
                got["deskew" + std::to_string(which) + "/" + pname + "/rise" + std::to_string(rise)] =
                    Mix(Mix(Image(b.get()), status), angle);
            }
        }
    // Both signs, tiny and large turns, and neighbours such as 17999 and 18000, where a special
    // case may begin or end.
    const int angles[] = {1, -1, 45, 300, -300, 313, -313, 1019, -1019, 4500, 9000, -9000, 13500, 17999, 18000,
                          20000, 27000, 31000, 35999, 36000 + 250, -7, 8888};
    const PageSpec shapes[] = {{401, 300}, {64, 64}, {1, 1}, {3, 70}, {129, 2}, {70, 71}};
    // 6 shapes, 22 angles, 2 flag values, 4 orientations and 3 fills make 3168 turns, so the pages
    // are best kept small.
    for (const PageSpec &shape : shapes)
        for (int angle : angles)
            for (uint32_t flags : {0u, uint32_t(ROTATE_RESIZE)})
                for (int vp : {TOP_LEFT, BOTTOM_LEFT, TOP_RIGHT, RIGHT_TOP})
                    for (COLORREF fill : {RGB(255, 255, 255), RGB(0, 0, 0), RGB(200, 10, 30)}) {
                        PageSpec s = shape;
                        s.vp = vp;
                        Bitmap b;
                        // The coloured fill goes with the coloured palette, the white and black
                        // fills with the white and black one.
                        Page(b, s, fill == RGB(200, 10, 30) ? kColours : kWhiteBlack);
                        const int status = Y_IntRotateBitmap(b.get(), angle, flags, fill, 0, 100);
                        got["turn/" + std::to_string(s.w) + "x" + std::to_string(s.h) + "/a" + std::to_string(angle) +
                            "/f" + std::to_string(flags) + "/vp" + std::to_string(vp) + "/c" + std::to_string(fill)] =
                            Mix(Image(b.get()), status);
                    }
    // compressed and tiled storage of the page, and deeper pixels beside it
    for (int alloc : {ALLOC_MAPPED | ALLOC_COMPRESSED, ALLOC_TILESONLY})
        for (int angle : {300, -1019, 4500}) {
            PageSpec s;
            s.alloc = alloc;
            Bitmap b;
            Page(b, s, kWhiteBlack);
            const int status = Y_IntRotateBitmap(b.get(), angle, ROTATE_RESIZE, RGB(255, 255, 255), 0, 100);
            got["turn/alloc" + std::to_string(alloc) + "/a" + std::to_string(angle)] = Mix(Image(b.get()), status);
        }
    for (int bpp : {4, 8, 24})
        for (int angle : {300, -1019, 4500}) {
            Bitmap b;
            ipt::Make(b, 97, 61, bpp, ORDER_BGR, nullptr);
            if (bpp <= 8) Y_CreateBitmapFixedPalette(b.get());
            for (int y = 0; y < 61; ++y) {
                std::vector<uint8_t> row(size_t(b->nBytesPerLine));
                // A pattern that differs along and across the rows and wraps at 256: byte 40 of
                // row 0 is 280 - 256 = 24.
                for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 7 + size_t(y) * 13);
                ipt::PutRow(b.get(), y, row);
            }
            const int status = Y_IntRotateBitmap(b.get(), angle, ROTATE_RESIZE, RGB(10, 20, 30), 0, 100);
            got["turn/bpp" + std::to_string(bpp) + "/a" + std::to_string(angle)] = Mix(Image(b.get()), status);
        }
    hashtable::ExpectTable(got, YX_SOURCE_DIR "/imgproc/tests/data/bilevel_turn_hashes.txt");
}

} // namespace
