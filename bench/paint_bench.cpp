// Painting, next to its peers in the same run: a 1:1 paint of a 4000x3000
// 24-bit bitmap against memcpy of the same bytes; a nearest-pixel paint to
// 1920x1440 against pixman's nearest-filter composite of the same sizes;
// error diffusion to the fixed 256-colour palette against netpbm's
// `pnmremap -fs` with that palette; scale-to-gray of a 2480x3508 1-bit page
// to a quarter against ImageMagick's `-scale 25%`. The tools run as
// processes; their load-and-save baseline (the same tool copying the file) is
// measured too, so the operation's own time is the difference. Beside them:
// the 1:1 paint into a 32-bit DIB, the resampled paint to 1920x1440 against
// pixman's bilinear filter, and scale-to-gray of a Ghostscript text page
// against leptonica's pixScaleToGray4.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <pixman.h>
#include <yx/yxdisplay.h>
#include <yxplat_testing.h>

#include "bench_page.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A memory DC with its own DIB section selected, the target of the paints here. It owns three
// linked handles and has no copy control, so keep it a local: a copied Surface would release the
// same handles twice.
struct Surface {
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
    uint8_t *bits = nullptr;
    // When given, colors must point to 256 entries, because the whole table is copied whatever the
    // depth. Only the 8-bit surfaces below pass one.
    Surface(int w, int h, int bitsPerPixel = 24, const RGBQUAD *colors = nullptr) {
        dc = CreateCompatibleDC(nullptr);
        // Header and colour table lie back to back, the layout BITMAPINFO expects, with room for a
        // full 8-bit table. The empty braces zero the fields not set below, which leaves
        // biCompression at BI_RGB.
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD c[256];
        } bi{};
        bi.h.biSize = sizeof(BITMAPINFOHEADER);
        bi.h.biWidth = w;
        // A positive height makes the DIB bottom-up.
        bi.h.biHeight = h;
        bi.h.biPlanes = 1;
        bi.h.biBitCount = static_cast<WORD>(bitsPerPixel);
        if (colors) std::memcpy(bi.c, colors, sizeof bi.c), bi.h.biClrUsed = 256;
        void *p = nullptr;
        bm = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint8_t *>(p);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
    }
    ~Surface() {
        // GDI does not delete a bitmap that is still selected into a DC, so the old object goes
        // back first. The bits pointer dies with the bitmap.
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteDC(dc);
    }
};

// Owns one library bitmap for the length of a benchmark. Hand out p.b by reference; a copied
// Picture would free the same storage twice.
struct Picture {
    struct_YORL_Bitmap b;
    Picture(int w, int h, int bits) {
        Y_InitBitmap(&b, w, h, bits);
        // The order is set to blue-green-red because FillPhoto and WritePpm take byte 0 of a pixel
        // as blue.
        b.nOrder = ORDER_BGR;
        Y_AllocateBitmap(&b, ALLOC_MAPPED);
        if (bits == 1) Y_CreateBitmapFixedPalette(&b);
    }
    ~Picture() { Y_FreeBitmap(&b); }
};

// Expects a 24-bit bitmap in blue-green-red order. It depends on nothing but the size, so each
// benchmark of one size paints the same photo.
void FillPhoto(struct_YORL_Bitmap &b) {
    std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
    for (int y = 0; y < b.nHeight; ++y) {
        for (int x = 0; x < b.nWidth; ++x) {
            // Repeatable noise from -4 to 4. The unsigned constants make the arithmetic wrap
            // instead of overflowing. At x = 7, y = 5 the hash shifted right by 13 is 171067,
            // which leaves 4 modulo 9, so n is 0; at x = 0, y = 0 n is -4.
            const int n = static_cast<int>(((x * 2654435761u + y * 40503u) >> 13) % 9) - 4;
            // The clamp is needed at both ends of the ramps: 0 - 4 would wrap to 252 in a byte,
            // and 254 + 4 would wrap to 2.
            auto c = [&](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
            row[3 * x] = c((x / 7 + y / 5) % 200 + n);
            row[3 * x + 1] = c(y * 255 / b.nHeight + n);
            row[3 * x + 2] = c(x * 255 / b.nWidth + n);
        }
        Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
}

// A page of "text": rows of small black blocks with gaps, as a letter page.
void FillPage(struct_YORL_Bitmap &b) {
    std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
    for (int y = 0; y < b.nHeight; ++y) {
        // Each row starts all white, as a set bit is white here; glyphs are drawn by clearing
        // bits.
        std::memset(row.data(), 0xFF, row.size());
        // Text lines repeat every 48 rows: 30 rows that may hold ink, then 18 blank ones.
        const int line = y % 48;
        if (y > 200 && y < b.nHeight - 200 && line < 30)
            for (int x = 150; x < b.nWidth - 150; ++x) {
                // Cells are 22 pixels wide. Every ninth cell along a line is blank, like a space
                // between words, and adding y / 48 moves the blanks from one line to the next.
                const int glyph = (x / 22) * 7 + y / 48;
                // Ink is the left three and right four columns of a cell, its first three rows and
                // a diagonal hatch. At x = 150, y = 240: line is 0 and glyph is 6 * 7 + 5 = 47,
                // which is not a multiple of 9, so the pixel is black and bit 0x02 of byte 18 is
                // cleared.
                if ((glyph % 9) != 0 && ((x % 22) < 3 || (x % 22) > 17 || line < 3 || ((x + line) % 11) < 2))
                    row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
            }
        Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
}

// The directory is made on the first call and shared by all the tool benchmarks. mkdtemp rewrites
// the X characters in place, so the template must be a writable array, and the name is copied out
// before that array goes away.
std::string Scratch() {
    static std::string dir = [] {
        char t[] = "/tmp/yxpaintbenchXXXXXX";
        const char *d = mkdtemp(t);
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}

// Needs a 24-bit blue-green-red bitmap. PPM has red first and no row padding, so each row is
// reordered into a buffer of exactly three bytes per pixel. The stream is flushed and closed on
// return, before a tool opens the file.
void WritePpm(const std::string &f, struct_YORL_Bitmap &b) {
    std::ofstream o(f, std::ios::binary);
    o << "P6\n" << b.nWidth << " " << b.nHeight << "\n255\n";
    std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine)), rgb(static_cast<size_t>(b.nWidth) * 3);
    for (int y = b.nHeight - 1; y >= 0; --y) { // stored bottom-up
        Y_GetBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
        for (int x = 0; x < b.nWidth; ++x) rgb[3 * x] = row[3 * x + 2], rgb[3 * x + 1] = row[3 * x + 1], rgb[3 * x + 2] = row[3 * x];
        o.write(reinterpret_cast<const char *>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    }
}

void WritePbm(const std::string &f, struct_YORL_Bitmap &b) {
    std::ofstream o(f, std::ios::binary);
    o << "P4\n" << b.nWidth << " " << b.nHeight << "\n";
    std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
    // PBM rows are padded to whole bytes only, so n may be shorter than the bitmap's own row. For
    // the 2480-pixel page n is 310, with no spare bits at the end.
    const size_t n = (static_cast<size_t>(b.nWidth) + 7) / 8;
    for (int y = b.nHeight - 1; y >= 0; --y) {
        Y_GetBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
        for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(~row[i]); // PBM: 1 is black
        o.write(reinterpret_cast<const char *>(row.data()), static_cast<std::streamsize>(n));
    }
}

// Each iteration times a shell, the tool's start, its work and its file output. A non-zero exit
// status marks the benchmark as failed, so a tool that is not installed does not show up as a fast
// one.
void Tool(benchmark::State &state, const std::string &cmd) {
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError(("failed: " + cmd).c_str());
}

// ---- 1:1 paint against memcpy ---------------------------------------------------
constexpr int kW = 4000, kH = 3000;

void BM_Paint1to1(benchmark::State &state) {
    Picture p(kW, kH, 24);
    FillPhoto(p.b);
    Surface s(kW, kH);
    // The mode is set in every paint benchmark, since they share one process and some of them
    // leave another mode behind.
    Y_SetDisplayMode(0xFFFFFFFFu, DISPLAYMODE_DEFAULT);
    const RECT dst{0, 0, kW, kH};
    for (auto _ : state) benchmark::DoNotOptimize(Y_PaintDC(s.dc, &p.b, nullptr, nullptr, &dst, nullptr, SRCCOPY));
    // Counts the bytes of the source rows, so the rate can be read against BM_Memcpy1to1.
    state.SetBytesProcessed(int64_t(state.iterations()) * p.b.nBytesPerLine * kH);
}
// The same rows in RGB order: red and blue trade places in each band.
void BM_Paint1to1Rgb(benchmark::State &state) {
    Picture p(kW, kH, 24);
    FillPhoto(p.b);
    // Changed after the fill, so only the label differs: the bytes stay as FillPhoto wrote them
    // and are now read as red first.
    p.b.nOrder = ORDER_RGB;
    Surface s(kW, kH);
    Y_SetDisplayMode(0xFFFFFFFFu, DISPLAYMODE_DEFAULT);
    const RECT dst{0, 0, kW, kH};
    for (auto _ : state) benchmark::DoNotOptimize(Y_PaintDC(s.dc, &p.b, nullptr, nullptr, &dst, nullptr, SRCCOPY));
    state.SetBytesProcessed(int64_t(state.iterations()) * p.b.nBytesPerLine * kH);
}
void BM_Memcpy1to1(benchmark::State &state) {
    // Row length rounded up to four bytes, as in a DIB: 4000 * 3 is already a multiple of four, so
    // n is 12000 * 3000 = 36,000,000 bytes.
    const size_t n = static_cast<size_t>((kW * 3 + 3) / 4 * 4) * kH;
    // Filling both buffers touches their memory before the clock starts, so first-use page faults
    // stay out of the copy's time.
    std::vector<uint8_t> a(n, 1), b(n, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * static_cast<int64_t>(n));
}

// ---- nearest-scaled paint against pixman ------------------------------------------------
constexpr int kSW = 1920, kSH = 1440;

void BM_PaintNearest(benchmark::State &state) {
    Picture p(kW, kH, 24);
    FillPhoto(p.b);
    Surface s(kSW, kSH);
    Y_SetDisplayMode(0xFFFFFFFFu, DISPLAYMODE_DEFAULT);
    const RECT dst{0, 0, kSW, kSH};
    for (auto _ : state) benchmark::DoNotOptimize(Y_PaintDC(s.dc, &p.b, nullptr, nullptr, &dst, nullptr, SRCCOPY));
    // Scaled paints count destination pixels, 1920 * 1440 = 2,764,800 per paint, the same measure
    // as PixmanScale.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSW * kSH);
}
// pixman scaling the photo's pixels (or a flat colour) with one filter
void PixmanScale(benchmark::State &state, pixman_format_code_t fmt, int bpp, pixman_filter_t filter, bool photo) {
    // Here bpp is bytes per pixel, not bits. pixman wants strides that are multiples of four; the
    // target's are 5760 bytes at 3 and 7680 at 4.
    const int sstride = (kW * bpp + 3) / 4 * 4, dstride = (kSW * bpp + 3) / 4 * 4;
    // Word vectors give pixman the alignment it needs. They own the pixels, so they must outlive
    // the two images made over them.
    std::vector<uint32_t> src(static_cast<size_t>(sstride) * kH / 4 + 1, 0x00336699u), dst(static_cast<size_t>(dstride) * kSH / 4 + 1);
    if (photo) {
        Picture p(kW, kH, 24);
        FillPhoto(p.b);
        std::vector<uint8_t> row(static_cast<size_t>(p.b.nBytesPerLine));
        auto *sb = reinterpret_cast<uint8_t *>(src.data());
        for (int y = 0; y < kH; ++y) {
            Y_GetBitmapRow(&p.b, row.data(), y, static_cast<uint32_t>(row.size()));
            // Three bytes are enough for both formats: on a little-endian machine each starts with
            // blue, green and red in memory, and the fourth byte of x8r8g8b8 is ignored.
            for (int x = 0; x < kW; ++x) std::memcpy(sb + size_t(y) * sstride + size_t(x) * bpp, &row[3 * size_t(x)], 3);
        }
    }
    pixman_image_t *si = pixman_image_create_bits(fmt, kW, kH, src.data(), sstride);
    pixman_image_t *di = pixman_image_create_bits(fmt, kSW, kSH, dst.data(), dstride);
    pixman_transform_t t;
    // pixman's transform maps destination to source, so the factor is source over destination:
    // 4000 / 1920 = 2.0833, or 136533 in 16.16 fixed point. The inverse would enlarge instead of
    // shrink.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kW) / kSW), pixman_double_to_fixed(double(kH) / kSH));
    pixman_image_set_transform(si, &t);
    pixman_image_set_filter(si, filter, nullptr, 0);
    // With this, samples beyond an edge repeat the edge pixel; by default they would read as
    // transparent.
    if (photo) pixman_image_set_repeat(si, PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        // The SRC operator overwrites the target, so no blending is timed and each round does the
        // same work.
        pixman_image_composite32(PIXMAN_OP_SRC, si, nullptr, di, 0, 0, 0, 0, 0, 0, kSW, kSH);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSW * kSH);
    pixman_image_unref(si);
    pixman_image_unref(di);
}
void PixmanNearest(benchmark::State &state, pixman_format_code_t fmt, int bpp) {
    PixmanScale(state, fmt, bpp, PIXMAN_FILTER_NEAREST, false);
}
void BM_PixmanNearest24(benchmark::State &state) { PixmanNearest(state, PIXMAN_r8g8b8, 3); }
void BM_PixmanNearest32(benchmark::State &state) { PixmanNearest(state, PIXMAN_x8r8g8b8, 4); }

// ---- error diffusion to the fixed palette against pnmremap -fs --------------------------
constexpr int kDW = 1600, kDH = 1200;

void BM_PaintDiffuse256(benchmark::State &state) {
    Picture p(kDW, kDH, 24);
    FillPhoto(p.b);
    YxTestSetScreen(8, 0, 0, nullptr, 0); // an 8-bit device: the library dithers
    // Built after the screen is switched, because its DC is made compatible with the current
    // screen. The palette is the one PnmremapFiles writes out for pnmremap.
    Surface s(kDW, kDH, 8, Y_IntGetFixedPalette(8));
    Y_SetDisplayMode(0xFFFFFFFFu, DISPLAYMODE_DEVICEDITHER);
    const RECT dst{0, 0, kDW, kDH};
    for (auto _ : state) benchmark::DoNotOptimize(Y_PaintDC(s.dc, &p.b, nullptr, nullptr, &dst, nullptr, SRCCOPY));
    state.SetItemsProcessed(int64_t(state.iterations()) * kDW * kDH);
    // Puts the 32-bit screen back for the benchmarks that run after this one.
    YxTestSetScreen(32, 0, 0, nullptr, 0);
}
void PnmremapFiles() {
    // Both pnmremap benchmarks call this, and either may run alone under a filter; the flag lets
    // the files be written once per process.
    static bool made = false;
    if (made) return;
    made = true;
    Picture p(kDW, kDH, 24);
    FillPhoto(p.b);
    WritePpm(Scratch() + "/photo.ppm", p.b);
    // the fixed 256-colour palette as a 256 x 1 map
    std::ofstream o(Scratch() + "/fixed.ppm", std::ios::binary);
    o << "P6\n256 1\n255\n";
    const RGBQUAD *f = Y_IntGetFixedPalette(8);
    // RGBQUAD stores blue first while PPM wants red first, so the fields are written by name: 768
    // bytes after the header.
    for (int i = 0; i < 256; ++i) o.put(static_cast<char>(f[i].rgbRed)).put(static_cast<char>(f[i].rgbGreen)).put(static_cast<char>(f[i].rgbBlue));
}
void BM_PnmremapFs(benchmark::State &state) {
    PnmremapFiles();
    Tool(state, "pnmremap -fs -mapfile=" + Scratch() + "/fixed.ppm " + Scratch() + "/photo.ppm > " + Scratch() + "/o.ppm 2>/dev/null");
}
// Subtract this time from BM_PnmremapFs to get the remapping alone; both read the same photo.ppm.
void BM_PnmremapBaseline(benchmark::State &state) { // load and save only
    PnmremapFiles();
    Tool(state, "pamtopnm " + Scratch() + "/photo.ppm > " + Scratch() + "/o.ppm");
}

// ---- scale-to-gray of a page against ImageMagick -scale 25% ------------------------------
constexpr int kPW = 2480, kPH = 3508;

void BM_PaintScaleToGray(benchmark::State &state) {
    Picture p(kPW, kPH, 1);
    FillPage(p.b);
    // Both sides divide by 4 exactly, giving 620 x 877, so a gray pixel stands for a 4 x 4 block
    // of the page.
    Surface s(kPW / 4, kPH / 4);
    Y_SetDisplayMode(0xFFFFFFFFu, DISPLAYMODE_SCALETOGRAY);
    const RECT dst{0, 0, kPW / 4, kPH / 4};
    for (auto _ : state) benchmark::DoNotOptimize(Y_PaintDC(s.dc, &p.b, nullptr, nullptr, &dst, nullptr, SRCCOPY));
    // Unlike the scaled photo paints, this counts source pixels: 2480 * 3508 = 8,699,840 per
    // paint.
    state.SetItemsProcessed(int64_t(state.iterations()) * kPW * kPH);
}
void PageFile() {
    static bool made = false;
    if (made) return;
    made = true;
    Picture p(kPW, kPH, 1);
    FillPage(p.b);
    WritePbm(Scratch() + "/page.pbm", p.b);
}
void BM_MagickScale25(benchmark::State &state) {
    PageFile();
    // The thread limit holds ImageMagick to one thread; the baseline below sets it too, so the two
    // times can be subtracted.
    Tool(state, "MAGICK_THREAD_LIMIT=1 convert " + Scratch() + "/page.pbm -scale 25% " + Scratch() + "/o.pgm");
}
void BM_MagickBaseline(benchmark::State &state) {
    PageFile();
    Tool(state, "MAGICK_THREAD_LIMIT=1 convert " + Scratch() + "/page.pbm " + Scratch() + "/o.pgm");
}

// ---- paint into a 32-bit DIB, resampled paint, text page to gray ----------------------

void BM_Paint1to1Dib32(benchmark::State &state) {
    Picture p(kW, kH, 24);
    FillPhoto(p.b);
    // The target has four bytes per pixel and the source three, so each row is widened on the way.
    // The byte count below still measures the source.
    Surface s(kW, kH, 32);
    Y_SetDisplayMode(0xFFFFFFFFu, DISPLAYMODE_DEFAULT);
    const RECT dst{0, 0, kW, kH};
    for (auto _ : state) benchmark::DoNotOptimize(Y_PaintDC(s.dc, &p.b, nullptr, nullptr, &dst, nullptr, SRCCOPY));
    state.SetBytesProcessed(int64_t(state.iterations()) * p.b.nBytesPerLine * kH);
}

// The photo resampled to 1920x1440 (the neighbour blend) against pixman's
// bilinear filter over the same sizes.
void PaintResample(benchmark::State &state, int dibBits) {
    Picture p(kW, kH, 24);
    FillPhoto(p.b);
    Surface s(kSW, kSH, dibBits);
    Y_SetDisplayMode(0xFFFFFFFFu, DISPLAYMODE_DEFAULT | DISPLAYMODE_RESAMPLE);
    const RECT dst{0, 0, kSW, kSH};
    for (auto _ : state) benchmark::DoNotOptimize(Y_PaintDC(s.dc, &p.b, nullptr, nullptr, &dst, nullptr, SRCCOPY));
    // Takes the resample flag off again, so that later paints do not inherit it.
    Y_SetDisplayMode(0xFFFFFFFFu, DISPLAYMODE_DEFAULT);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSW * kSH);
}
void BM_PaintResample24(benchmark::State &state) { PaintResample(state, 24); }
void BM_PaintResample32(benchmark::State &state) { PaintResample(state, 32); }
void PixmanBilinear(benchmark::State &state, pixman_format_code_t fmt, int bpp) {
    // Passing true loads the same photo that PaintResample paints, so both filters blend the same
    // varied pixels.
    PixmanScale(state, fmt, bpp, PIXMAN_FILTER_BILINEAR, true);
}
void BM_PixmanBilinear24(benchmark::State &state) { PixmanBilinear(state, PIXMAN_r8g8b8, 3); }
void BM_PixmanBilinear32(benchmark::State &state) { PixmanBilinear(state, PIXMAN_x8r8g8b8, 4); }

// Scale-to-gray of the Ghostscript text page to a quarter against
// leptonica's pixScaleToGray4.
void PaintScaleToGrayText(benchmark::State &state, int dibBits) {
    const BenchPage &page = BenchTextPage(0, true, true);
    // Index 0 is white and 1 is black, the reverse of the bits in FillPage, because a set bit is
    // ink in this page. Swapping the entries would paint it inverted.
    const RGBQUAD bw[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    struct_YORL_Bitmap b{};
    Y_CreateBitmap(&b, ALLOC_MAPPED, BenchPage::kW, BenchPage::kH, 1, 0, bw, TOP_LEFT, nullptr, 0);
    for (int y = 0; y < BenchPage::kH; ++y)
        Y_PutBitmapRow(&b, page.bits.data() + size_t(y) * BenchPage::kStride, y, BenchPage::kStride);
    RGBQUAD gray[256];
    // An identity ramp: index i is gray level i, so the 8-bit target can hold every gray exactly.
    // Only the 8-bit surface gets the table.
    for (int i = 0; i < 256; ++i) gray[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    Surface s(BenchPage::kW / 4, BenchPage::kH / 4, dibBits, dibBits == 8 ? gray : nullptr);
    Y_SetDisplayMode(0xFFFFFFFFu, DISPLAYMODE_SCALETOGRAY);
    const RECT dst{0, 0, BenchPage::kW / 4, BenchPage::kH / 4};
    for (auto _ : state) benchmark::DoNotOptimize(Y_PaintDC(s.dc, &b, nullptr, nullptr, &dst, nullptr, SRCCOPY));
    Y_SetDisplayMode(0xFFFFFFFFu, DISPLAYMODE_DEFAULT);
    // This bitmap is not held by a Picture, so it is freed by hand.
    Y_FreeBitmap(&b);
}
// into a 24-bit DIB, and into an 8-bit gray one (leptonica's result is 8-bit gray)
void BM_PaintScaleToGrayText(benchmark::State &state) { PaintScaleToGrayText(state, 24); }
void BM_PaintScaleToGrayText8(benchmark::State &state) { PaintScaleToGrayText(state, 8); }
void BM_LeptonicaScaleToGray4Text(benchmark::State &state) {
    // The same arguments as in PaintScaleToGrayText, so both sides reduce the same page.
    const BenchPage &page = BenchTextPage(0, true, true);
    PIX *pix = pixCreate(BenchPage::kW, BenchPage::kH, 1);
    for (int y = 0; y < BenchPage::kH; ++y) {
        l_uint32 *line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
        // leptonica keeps pixels in 32-bit words with the leftmost in the high bits. The macro
        // finds the right place for each byte: on a little-endian machine byte 0 lands at address
        // 3 and byte 5 at address 6, so a plain memcpy would scramble the page.
        for (int i = 0; i < BenchPage::kStride; ++i) SET_DATA_BYTE(line, i, page.bits[size_t(y) * BenchPage::kStride + size_t(i)]);
    }
    for (auto _ : state) {
        PIX *out = pixScaleToGray4(pix);
        benchmark::DoNotOptimize(out);
        // Every call returns a new image, so it is destroyed inside the loop; allocation and
        // release are thus part of the time.
        pixDestroy(&out);
    }
    pixDestroy(&pix);
}

} // namespace

BENCHMARK(BM_Paint1to1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint1to1Rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy1to1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintNearest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanNearest24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanNearest32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintDiffuse256)->Unit(benchmark::kMillisecond);
// The work happens in a child process, which this process's CPU clock does not see, so wall time
// is reported. The count is fixed at three because each run starts a whole tool.
BENCHMARK(BM_PnmremapFs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PnmremapBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PaintScaleToGray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagickScale25)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MagickBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Paint1to1Dib32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintResample24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintResample32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanBilinear24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanBilinear32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintScaleToGrayText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintScaleToGrayText8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeptonicaScaleToGray4Text)->Unit(benchmark::kMillisecond);
