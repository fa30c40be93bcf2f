// What Y_PaintDC leaves in a DIB section, pinned by hash: every source depth,
// 1:1, reduced, enlarged and from part of the bitmap, under the display
// modes that choose different engines, into 8-, 24- and 32-bit DIBs; so
// that faster paint loops are shown to give the bytes the plain ones gave.
#include "display_testkit.h"

#include "hash_table.h"

#include <cstring>
#include <map>
#include <random>
#include <string>

namespace {

// A memory DC with a bottom-up DIB section selected into it, whose raw bytes the tests can hash.
// It owns both handles, so each paint makes one as a local and the destructor releases it at the
// end of that pass.
struct Dib {
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
    uint8_t *bits = nullptr;
    size_t size = 0;
    Dib(int w, int h, int bitsPerPixel) {
        dc = CreateCompatibleDC(nullptr);
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD c[256];
        } bi{};
        bi.h.biSize = sizeof(BITMAPINFOHEADER);
        bi.h.biWidth = w;
        bi.h.biHeight = h;
        bi.h.biPlanes = 1;
        bi.h.biBitCount = static_cast<WORD>(bitsPerPixel);
        // An 8-bit section needs a colour table. The library's own fixed palette fills all 256
        // entries, so the pixel bytes are indices into known colours.
        if (bitsPerPixel == 8) {
            std::memcpy(bi.c, Y_IntGetFixedPalette(8), sizeof bi.c);
            bi.h.biClrUsed = 256;
        }
        void *p = nullptr;
        bm = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint8_t *>(p);
        // DIB rows are padded to whole 32-bit words. At 90 pixels and 24 bits, (2160 + 31) / 32 *
        // 4 gives 272 bytes for 270 bytes of pixels, and the padding is hashed too.
        size = static_cast<size_t>((w * bitsPerPixel + 31) / 32 * 4) * static_cast<size_t>(h);
        // A known fill makes bytes the paint leaves alone repeatable, and a stray write outside
        // the destination changes the hash.
        if (bits) std::memset(bits, 0x5A, size);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
    }
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a DC.
    ~Dib() {
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteDC(dc);
    }
};

// For 1-bit sources order is no ORDER_ constant: 0 picks the palette with white first, 1 the one
// with black first.
struct Source {
    const char *name;
    int bits, order;
};

// Random pixels with flat runs, a 1-bit page of black and white either way.
void Fill(struct_YORL_Bitmap &b, const Source &s) {
    // The seed depends on the source alone, and mt19937 gives the same sequence everywhere, so the
    // stored hashes can be compared from run to run.
    std::mt19937 rng(unsigned(s.bits * 7 + s.order));
    std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
    for (int y = 0; y < b.nHeight; ++y) {
        // One block in three, 9 rows by 11 bytes, is solid 0xFF: in row 0 bytes 0 to 10 and 33 to
        // 43, in row 9 bytes 22 to 32. The generator advances just for the other bytes, so
        // changing the pattern shifts the random values after it and with them the hashes.
        for (size_t i = 0; i < row.size(); ++i) row[i] = (y / 9 + int(i) / 11) % 3 == 0 ? 0xFF : static_cast<uint8_t>(rng());
        Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    if (s.bits == 1) {
        const RGBQUAD wb[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}}, bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        b.hPalette = Y_CreatePalette(s.order ? bw : wb, 2);
        b.nColors = 2;
    } else if (s.bits == 8 && s.order == ORDER_GRAY) {
        // Here gray comes from the palette. ORDER_GRAY in the source merely selects this branch,
        // and the bitmap itself is marked ORDER_BGR.
        b.nOrder = ORDER_BGR;
        b.hPalette = Y_CreateGrayPalette(8);
        b.nColors = 256;
    } else if (s.bits <= 8) {
        Y_CreateBitmapFixedPalette(&b);
    }
}

TEST(PaintHash, EveryDepthModeAndScaleAsBefore) {
    const uint32_t saved = Y_SetDisplayMode(0, 0);
    const Source sources[] = {{"1wb", 1, 0},       {"1bw", 1, 1},       {"4", 4, ORDER_BGR},   {"8gray", 8, ORDER_GRAY},
                              {"8pal", 8, ORDER_BGR}, {"16", 16, ORDER_BGR}, {"16gray", 16, ORDER_GRAY},
                              {"24bgr", 24, ORDER_BGR}, {"24rgb", 24, ORDER_RGB}, {"32", 32, ORDER_BGR}};
    const uint32_t modes[] = {0,
                              DISPLAYMODE_DEFAULT,
                              DISPLAYMODE_DEFAULT | DISPLAYMODE_SCALETOGRAY,
                              DISPLAYMODE_DEFAULT | DISPLAYMODE_RESAMPLE,
                              DISPLAYMODE_DEFAULT | DISPLAYMODE_BICUBIC,
                              DISPLAYMODE_DEFAULT | DISPLAYMODE_FAVORBLACK,
                              DISPLAYMODE_ORDEREDDITHER | DISPLAYMODE_DEVICEDITHER | DISPLAYMODE_FIXEDPALETTE,
                              DISPLAYMODE_SCALETOGRAY | DISPLAYMODE_RESAMPLE};
    // Neither side divides evenly: a 1-bit row ends 3 bits into its last byte, and a quarter of
    // 203 x 141 is cut down to 50 x 35.
    constexpr int kW = 203, kH = 141;
    struct Target {
        const char *name;
        RECT dst;
        bool part;  // from part of the bitmap
    };
    // The largest target, 350 x 250, still fits the 360 x 260 section. The part target is 120 x 90
    // like the source rectangle below, so it paints 1:1 from an offset.
    const Target targets[] = {{"same", {0, 0, kW, kH}, false},        {"quarter", {0, 0, kW / 4, kH / 4}, false},
                              {"reduce", {3, 2, 3 + 75, 2 + 52}, false}, {"enlarge", {0, 0, 350, 250}, false},
                              {"part", {5, 7, 5 + 120, 7 + 90}, true}};
    std::map<std::string, uint64_t> got;
    for (const Source &s : sources)
        for (int vp : {TOP_LEFT, BOTTOM_LEFT}) {
            dtest::Bmp b(kW, kH, s.bits, s.bits == 16 && s.order == ORDER_GRAY ? ORDER_GRAY : s.bits > 8 ? s.order : -1);
            b.b.nViewPerspective = vp;
            Fill(b.b, s);
            for (uint32_t mode : modes)
                for (const Target &t : targets)
                    for (int dibBits : {8, 24, 32}) {
                        Y_SetDisplayMode(0xFFFFFFFFu, mode);
                        // A new section for each paint keeps the pixels of the previous one out of
                        // the hash.
                        Dib dib(360, 260, dibBits);
                        ASSERT_NE(dib.bits, nullptr);
                        const RECT part{17, 9, 17 + 120, 9 + 90};
                        const int status = Y_PaintDC(dib.dc, &b.b, t.part ? &part : nullptr, nullptr, &t.dst, nullptr, SRCCOPY);
                        uint64_t h = hashtable::Fnv(dib.bits, dib.size);
                        // The status is widened to a fixed 64 bits and chained into the pixel
                        // hash, so a changed return code fails the test even when the pixels
                        // agree.
                        const int64_t st = status;
                        h = hashtable::Fnv(&st, sizeof st, h);
                        // The key holds the numeric values of the perspective and the mode, so
                        // renumbering those constants renames table entries. There are 10 * 2 * 8
                        // * 5 * 3 = 2400 of them.
                        got[std::string(s.name) + "/vp" + std::to_string(vp) + "/m" + std::to_string(mode) + "/" + t.name +
                            "/dib" + std::to_string(dibBits)] = h;
                    }
        }
    Y_SetDisplayMode(0xFFFFFFFFu, saved);
    hashtable::ExpectTable(got, YX_SOURCE_DIR "/display/tests/data/paint_hashes.txt");
}

// Scale-to-gray to a quarter each way, where the cells are 4 x 4: every view
// perspective, parts of the bitmap starting on any column, either polarity.
TEST(PaintHash, ScaleToGrayQuartersAsBefore) {
    const uint32_t saved = Y_SetDisplayMode(0xFFFFFFFFu, DISPLAYMODE_DEFAULT | DISPLAYMODE_SCALETOGRAY);
    std::map<std::string, uint64_t> got;
    for (int order : {0, 1})
        for (int vp : {TOP_LEFT, BOTTOM_LEFT, TOP_RIGHT, BOTTOM_RIGHT, RIGHT_TOP, LEFT_BOTTOM})
            for (int w : {200, 203, 64, 8}) {
                const int h = 140;
                dtest::Bmp b(w, h, 1);
                b.b.nViewPerspective = vp;
                Fill(b.b, Source{"1", 1, order});
                // The rectangles are in view coordinates, so a quarter turn swaps the sides: 200 x
                // 140 becomes 140 x 200. The test relies on RIGHT_TOP and LEFT_BOTTOM being
                // numbered above the unturned views.
                const int W = vp >= RIGHT_TOP ? h : w, H = vp >= RIGHT_TOP ? w : h;
                struct Case {
                    RECT src, dst;
                };
                // Sources start on columns 0, 1 and 5, and both sides stay in the ratio 4 to 1.
                // With W = 203 the fourth case reads columns 5 to 200 into 49 cells; with W = 8 it
                // has (8 - 5) / 4 = 0 columns, which pins the empty case. The last case hangs over
                // the top left corner.
                const Case cases[] = {{{0, 0, W, H}, {0, 0, W / 4, H / 4}},
                                      {{0, 0, W, H}, {3, 5, 3 + W / 4, 5 + H / 4}},
                                      {{1, 2, 1 + 4 * (W / 8), 2 + 4 * (H / 8)}, {0, 0, W / 8, H / 8}},
                                      {{5, 0, 5 + 4 * ((W - 5) / 4), 4 * (H / 4)}, {0, 0, (W - 5) / 4, H / 4}},
                                      {{0, 0, W, H}, {-7, -3, -7 + W / 4, -3 + H / 4}}};
                int n = 0;
                for (const Case &k : cases) {
                    Dib dib(90, 60, 24);
                    ASSERT_NE(dib.bits, nullptr);
                    const int status = Y_PaintDC(dib.dc, &b.b, &k.src, nullptr, &k.dst, nullptr, SRCCOPY);
                    uint64_t hh = hashtable::Fnv(dib.bits, dib.size);
                    const int64_t st = status;
                    hh = hashtable::Fnv(&st, sizeof st, hh);
                    // The running number is part of the key, so new cases belong at the end of the
                    // list; inserting one renames those after it.
                    got["quarter/o" + std::to_string(order) + "/vp" + std::to_string(vp) + "/w" + std::to_string(w) + "/" +
                        std::to_string(n++)] = hh;
                }
            }
    Y_SetDisplayMode(0xFFFFFFFFu, saved);
    hashtable::ExpectTable(got, YX_SOURCE_DIR "/display/tests/data/paint_quarter_hashes.txt");
}

} // namespace
