// The platform's drawing paths that dialogs and the annotation engine lean
// on, on a 1000 x 1000 32-bit DIB section: PatBlt and BitBlt through a clip
// of 400 rectangles (beside pixman filling and copying the same boxes),
// 1,000 inverted frames of four PatBlt calls each (the drag outlines'
// pattern; beside pixman filling the same thin boxes), 1,000 FillRect calls
// of control-sized boxes (beside pixman, one call per box) and their dotted
// focus frames, and 40 lines of antialiased text with and without that clip
// (beside cairo showing the same lines in Liberation Sans through FreeType,
// clipped to the same rectangles).
#include <yx/yxplatform.h>

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 1000, kLines = 40, kFrames = 1000;
const char kLine[] = "The quick brown fox jumps over the lazy dog; Pack my box with five dozen liquor jugs.";

// A 20 x 20 grid of 40 x 40 squares, 10 pixels apart.
std::vector<RECT> GridRects() {
    std::vector<RECT> v;
    // Squares start at 5, 55, ... 955 and end at 45, 95, ... 995. Right and bottom are exclusive,
    // so each covers 1,600 pixels, none overlap and all 400 lie inside the surface.
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) v.push_back(RECT{5 + 50 * i, 5 + 50 * j, 45 + 50 * i, 45 + 50 * j});
    return v;
}

// Thin frames of 1,000 scattered rectangles, as four one-pixel boxes each.
std::vector<RECT> FrameRects() {
    std::vector<RECT> v;
    unsigned seed = 7;
    // The fixed seed gives every run the same rectangles. Shifting the 32-bit value right by 8
    // leaves 24 bits, so the int is never negative and the remainder lies in 0 to n - 1. From seed
    // 7 the state becomes 3429651764, the shift gives 13397077, and the first x is 13397077 % 900
    // = 577.
    auto rnd = [&seed](int n) { return static_cast<int>((seed = seed * 1103515245 + 12345) >> 8) % n; };
    for (int k = 0; k < kFrames; ++k) {
        // x and y are at most 899 and the sides at most 89, so a frame ends at 988 or before and
        // stays on the surface.
        const int x = rnd(kSize - 100), y = rnd(kSize - 100), w = 10 + rnd(80), h = 10 + rnd(80);
        v.push_back(RECT{x, y, x + w, y + 1});
        v.push_back(RECT{x, y + h - 1, x + w, y + h});
        // The upright sides leave out the top and bottom rows. Were the corners shared, an
        // inverting fill would touch them twice and restore them.
        v.push_back(RECT{x, y + 1, x + 1, y + h - 1});
        v.push_back(RECT{x + w - 1, y + 1, x + w, y + h - 1});
    }
    return v;
}

// Owns a memory DC, the DIB section selected into it and the 400-square clip region. The region is
// only built here; a benchmark that wants clipping selects it into the DC itself.
struct Surface {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    void *bits = nullptr;
    Surface() {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = kSize;
        // A negative height makes the section top-down, so the first row in memory is the top one,
        // as in the pixman buffers.
        bi.bmiHeader.biHeight = -kSize;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The DC's first bitmap is remembered because the destructor has to put it back.
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
        // Rows of 32-bit pixels need no padding, so this covers all 4,000,000 bytes. Every pixel
        // becomes 0x80808080, the value the pixman buffers start with.
        std::memset(bits, 0x80, static_cast<size_t>(kSize) * kSize * 4);
        for (const RECT &r : GridRects()) {
            HRGN p = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            // The clip starts as an empty region and grows by one square per pass. It holds the
            // union itself, so the temporary region can be deleted at once.
            CombineRgn(clip, clip, p, RGN_OR);
            DeleteObject(reinterpret_cast<HGDIOBJ>(p));
        }
    }
    ~Surface() {
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteObject(reinterpret_cast<HGDIOBJ>(clip));
    }
};

void BM_PatBltClipped(benchmark::State &state) {
    Surface s;
    const DWORD rop = static_cast<DWORD>(state.range(0));
    HBRUSH brush = CreateSolidBrush(RGB(30, 160, 90));
    HGDIOBJ ob = SelectObject(s.dc, reinterpret_cast<HGDIOBJ>(brush));
    // The DC takes a copy of the region; s.clip still belongs to the Surface, which deletes it
    // later.
    SelectClipRgn(s.dc, s.clip);
    for (auto _ : state) benchmark::DoNotOptimize(PatBlt(s.dc, 0, 0, kSize, kSize, rop));
    SelectClipRgn(s.dc, nullptr);
    // The brush must be out of the DC before it is deleted.
    SelectObject(s.dc, ob);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    // Only pixels inside the clip count: 400 squares of 40 x 40 make 640,000 per call, although
    // the call asks for the whole 1,000,000.
    state.SetItemsProcessed(state.iterations() * 400 * 40 * 40);
}

void BM_PixmanFillClipped(benchmark::State &state) {
    std::vector<uint32_t> px(static_cast<size_t>(kSize) * kSize, 0x80808080u);
    // The image draws straight into px, which must outlive it. The stride is in bytes, 4,000 per
    // row.
    pixman_image_t *img = pixman_image_create_bits(PIXMAN_x8r8g8b8, kSize, kSize, px.data(), kSize * 4);
    std::vector<pixman_box32_t> boxes;
    for (const RECT &r : GridRects()) boxes.push_back(pixman_box32_t{r.left, r.top, r.right, r.bottom});
    // Pixman channels have 16 bits. Multiplying by 257 repeats the byte, so 30 becomes 7710
    // (0x1E1E) and 255 would become 65535.
    const pixman_color_t colour{30 * 257, 160 * 257, 90 * 257, 0xFFFF};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            pixman_image_fill_boxes(PIXMAN_OP_SRC, img, &colour, static_cast<int>(boxes.size()), boxes.data()));
    pixman_image_unref(img);
    state.SetItemsProcessed(state.iterations() * 400 * 40 * 40);
}

// A whole-surface copy from another DIB section through the clip of 400
// rectangles (a paint of several invalid areas).
void BM_BitBltClipped(benchmark::State &state) {
    // Both surfaces hold the same grey, so the copy leaves the pixels' values as they were; only
    // the destination is clipped.
    Surface s, from;
    SelectClipRgn(s.dc, s.clip);
    for (auto _ : state) benchmark::DoNotOptimize(BitBlt(s.dc, 0, 0, kSize, kSize, from.dc, 0, 0, SRCCOPY));
    SelectClipRgn(s.dc, nullptr);
    state.SetItemsProcessed(state.iterations() * 400 * 40 * 40);
}

void BM_PixmanCopyClipped(benchmark::State &state) {
    std::vector<uint32_t> dpx(static_cast<size_t>(kSize) * kSize, 0x80808080u), spx(dpx.size(), 0x20406080u);
    pixman_image_t *dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kSize, kSize, dpx.data(), kSize * 4);
    pixman_image_t *src = pixman_image_create_bits(PIXMAN_x8r8g8b8, kSize, kSize, spx.data(), kSize * 4);
    std::vector<pixman_box32_t> boxes;
    for (const RECT &r : GridRects()) boxes.push_back(pixman_box32_t{r.left, r.top, r.right, r.bottom});
    pixman_region32_t clip;
    pixman_region32_init_rects(&clip, boxes.data(), static_cast<int>(boxes.size()));
    // The image keeps its own copy of the region, so the local one is still ours to finish after
    // the loop.
    pixman_image_set_clip_region32(dst, &clip);
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSize, kSize);
    pixman_region32_fini(&clip);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * 400 * 40 * 40);
}

void BM_PatBltFrames(benchmark::State &state) {
    Surface s;
    const DWORD rop = static_cast<DWORD>(state.range(0));
    const std::vector<RECT> frames = FrameRects();
    // No clip is selected here, so each frame is drawn on all four sides. A fresh DC holds the
    // white brush, and PATINVERT with white inverts the colour bits just as DSTINVERT does.
    for (auto _ : state)
        for (const RECT &r : frames) PatBlt(s.dc, r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
    // Items are whole frames, each made of four PatBlt calls.
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_PixmanFillFrames(benchmark::State &state) {
    std::vector<uint32_t> px(static_cast<size_t>(kSize) * kSize, 0x80808080u);
    pixman_image_t *img = pixman_image_create_bits(PIXMAN_x8r8g8b8, kSize, kSize, px.data(), kSize * 4);
    const pixman_color_t colour{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    const std::vector<RECT> frames = FrameRects();
    // one call per frame side, as the PatBlt calls are
    for (auto _ : state)
        for (const RECT &r : frames) {
            const pixman_box32_t b{r.left, r.top, r.right, r.bottom};
            pixman_image_fill_boxes(PIXMAN_OP_SRC, img, &colour, 1, &b);
        }
    pixman_image_unref(img);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Control-sized boxes, as a dialog's paint fills them.
std::vector<RECT> Boxes() {
    std::vector<RECT> v;
    unsigned seed = 3;
    auto rnd = [&seed](int n) { return static_cast<int>((seed = seed * 1103515245 + 12345) >> 8) % n; };
    for (int k = 0; k < kFrames; ++k) {
        const int x = rnd(kSize - 120), y = rnd(kSize - 40);
        // Braces evaluate their items left to right, which fixes the order of the random draws.
        // The largest right edge is 879 + 20 + 99 = 998 and the largest bottom 959 + 10 + 29 =
        // 998, so nothing is cut off at the surface's edge.
        v.push_back(RECT{x, y, x + 20 + rnd(100), y + 10 + rnd(30)});
    }
    return v;
}

void BM_FillRect(benchmark::State &state) {
    Surface s;
    HBRUSH brush = CreateSolidBrush(RGB(212, 208, 200));
    const std::vector<RECT> boxes = Boxes();
    for (auto _ : state)
        for (const RECT &r : boxes) FillRect(s.dc, &r, brush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The dotted focus frames of 1,000 controls (no peer draws these).
void BM_DrawFocusRect(benchmark::State &state) {
    Surface s;
    const std::vector<RECT> boxes = Boxes();
    for (auto _ : state)
        for (const RECT &r : boxes) DrawFocusRect(s.dc, &r);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_PixmanFillBoxes(benchmark::State &state) {
    std::vector<uint32_t> px(static_cast<size_t>(kSize) * kSize, 0x80808080u);
    pixman_image_t *img = pixman_image_create_bits(PIXMAN_x8r8g8b8, kSize, kSize, px.data(), kSize * 4);
    const pixman_color_t colour{212 * 257, 208 * 257, 200 * 257, 0xFFFF};
    const std::vector<RECT> boxes = Boxes();
    for (auto _ : state)
        for (const RECT &r : boxes) {
            const pixman_box32_t b{r.left, r.top, r.right, r.bottom};
            pixman_image_fill_boxes(PIXMAN_OP_SRC, img, &colour, 1, &b);
        }
    pixman_image_unref(img);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_TextOut(benchmark::State &state) {
    Surface s;
    const bool clipped = state.range(0) != 0;
    // A negative height asks for a character height of 14 pixels without internal leading, which
    // matches cairo's font size of 14.
    HFONT f = CreateFontA(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                          "Liberation Sans");
    HGDIOBJ of = SelectObject(s.dc, reinterpret_cast<HGDIOBJ>(f));
    // Only the glyphs are drawn, with no background box behind them, as cairo does.
    SetBkMode(s.dc, TRANSPARENT);
    SetTextColor(s.dc, RGB(10, 20, 200));
    if (clipped) SelectClipRgn(s.dc, s.clip);
    const int n = static_cast<int>(std::strlen(kLine));
    for (auto _ : state)
        for (int i = 0; i < kLines; ++i) TextOutA(s.dc, 4 + (i % 7) * 3, 10 + 24 * i, kLine, n);
    SelectClipRgn(s.dc, nullptr);
    SelectObject(s.dc, of);
    DeleteObject(reinterpret_cast<HGDIOBJ>(f));
    state.SetItemsProcessed(state.iterations() * kLines * n);
}

void BM_CairoText(benchmark::State &state) {
    const bool clipped = state.range(0) != 0;
    cairo_surface_t *surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    cairo_t *cr = cairo_create(surf);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    // The background is painted before the clip is set; afterwards the paint would reach only the
    // squares.
    cairo_paint(cr);
    if (clipped) {
        for (const RECT &r : GridRects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        // The 400 rectangles gather in one path, which this call turns into the clip and then
        // clears, so the text starts from an empty path.
        cairo_clip(cr);
    }
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 14);
    cairo_font_options_t *fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, fo);
    cairo_set_source_rgb(cr, 200 / 255.0, 20 / 255.0, 10 / 255.0);
    const int n = static_cast<int>(std::strlen(kLine));
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) {
            // Cairo places text by its baseline, while TextOutA by default takes the top of the
            // cell; the 13 moves the point down from top to baseline.
            cairo_move_to(cr, 4 + (i % 7) * 3, 10 + 24 * i + 13);
            cairo_show_text(cr, kLine);
        }
        cairo_surface_flush(surf);
    }
    cairo_font_options_destroy(fo);
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
    state.SetItemsProcessed(state.iterations() * kLines * n);
}

// Each Arg is a separate run whose raster operation arrives as state.range(0).
BENCHMARK(BM_PatBltClipped)->Arg(PATCOPY)->Arg(PATINVERT)->Arg(DSTINVERT)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanFillClipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitBltClipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanCopyClipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PatBltFrames)->Arg(PATINVERT)->Arg(DSTINVERT)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanFillFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanFillBoxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawFocusRect)->Unit(benchmark::kMicrosecond);
// Arg 0 draws without the clip and 1 with it, here and in the cairo runs.
BENCHMARK(BM_TextOut)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
