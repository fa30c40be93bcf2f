// Grayscale conversion: images made by netpbm and ImageMagick converted at
// every target depth against the gray formula computed by numpy, the gray
// windows and lookup tables of gray sources, what the result keeps from the
// source, progress, and refused arguments.
#include <yx/yxkernel.h>

#include "pnm_oracle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using pnm_oracle::Image;

// Expected gray of a P6 file at 8, 12 and 16 bits, by the kernel's formula
// (2R + 5G + B + 4) >> 3 on the file's own channel depth.
const char *kExpectScript = R"PY(
import sys, numpy as np
src, out = sys.argv[1], sys.argv[2]
data = open(src, 'rb').read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos+1].isspace(): pos += 1
    if data[pos:pos+1] == b'#':
        pos = data.index(b'\n', pos); continue
    end = pos
    while not data[end:end+1].isspace(): end += 1
    fields.append(data[pos:end]); pos = end
pos += 1
w, h, maxval = int(fields[1]), int(fields[2]), int(fields[3])
dt = np.dtype('>u2') if maxval > 255 else np.uint8
px = np.frombuffer(data, dt, w * h * 3, pos).astype(np.int64).reshape(h, w, 3)
g = (2 * px[..., 0] + 5 * px[..., 1] + px[..., 2] + 4) >> 3
if maxval > 255:
    levels = {8: g >> 8, 12: g >> 4, 16: g}
else:
    levels = {8: g, 12: g * 16 + g // 17, 16: g * 257}
for bits, v in levels.items():
    m = (1 << bits) - 1
    with open('%s.%d.pgm' % (out, bits), 'wb') as f:
        f.write(b'P5\n%d %d\n%d\n' % (w, h, m))
        f.write(v.astype('>u2' if m > 255 else np.uint8).tobytes())
)PY";

// Reads sample x of a packed gray row, low byte first. At 12 bits two pixels share three bytes:
// the even one takes the first byte and the low half of the second, the odd one the high half of
// the second and the whole third. Bytes BC 3A 12 give 0xABC for x = 0 and 0x123 for x = 1.
uint32_t GrayAt(const uint8_t *row, int x, int bits) {
    if (bits == 8)
        return row[x];
    if (bits == 16)
        return static_cast<uint32_t>(row[2 * x] | row[2 * x + 1] << 8);
    const uint8_t *q = row + (x / 2) * 3;
    // The mask drops the odd neighbour's nibble from an even pixel, and the shift drops the even
    // neighbour's nibble from an odd one.
    return (x & 1) ? static_cast<uint32_t>((q[1] | q[2] << 8) >> 4) : static_cast<uint32_t>((q[0] | q[1] << 8) & 0xFFF);
}

// Flattens the bitmap row by row into one list of raw samples, so it can be compared in one step
// with the samples of a PGM file or with a literal list. A result of the wrong width or height
// fails too, because the lists then differ in length. At 8 bits the values are palette indexes,
// which equal the gray level only while the palette is the ordered ramp.
std::vector<uint32_t> Grays(struct_YORL_Bitmap *b) {
    std::vector<uint32_t> v;
    Bytes row(b->nBytesPerLine);
    for (int y = 0; y < b->nHeight; ++y) {
        Y_GetBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
        for (int x = 0; x < b->nWidth; ++x)
            v.push_back(GrayAt(row.data(), x, b->nBitsPerPixel));
    }
    return v;
}

// A colour bitmap of the given depth and order from a P6 image (8 or 16 bit).
struct_YORL_Bitmap FromImage(const Image &im, int bits, int order) {
    struct_YORL_Bitmap b;
    // EXPECT rather than ASSERT, since a failing ASSERT returns without a value and this function
    // has to return the bitmap. The caller owns the result and releases it with Y_FreeBitmap.
    EXPECT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, im.width, im.height, bits, order, nullptr, TOP_LEFT, nullptr, 0),
              YX_OK);
    const int bytesPerChannel = bits >= 48 ? 2 : 1;
    const int step = bits / 8;
    Bytes row(b.nBytesPerLine);
    for (int y = 0; y < im.height; ++y) {
        std::fill(row.begin(), row.end(), 0xA5); // alpha and padding: not to be read
        for (int x = 0; x < im.width; ++x)
            for (int c = 0; c < 3; ++c) {
                // Samples are interleaved R, G, B. The index is widened to size_t before the
                // multiplication so that it is not computed in int.
                uint32_t v = im.samples[(static_cast<size_t>(y) * im.width + x) * 3 + c];
                // A 16-bit sample going into an 8-bit channel keeps its high byte. The reverse is
                // not scaled up, so the 48 and 64 bit forms belong with sources whose maxval is
                // above 255.
                if (bytesPerChannel == 1 && im.maxval > 255)
                    v >>= 8;
                // In BGR order red moves to slot 2 and blue to slot 0, while green stays in the
                // middle. Red of pixel 5 in a 24-bit BGR row lands in byte 5 * 3 + 2 = 17.
                const int slot = order == ORDER_BGR ? 2 - c : c;
                uint8_t *p = row.data() + x * step + slot * bytesPerChannel;
                p[0] = static_cast<uint8_t>(v);
                // Channels of 16 bits are stored low byte first, the opposite of the big-endian
                // samples in a PNM file.
                if (bytesPerChannel == 2)
                    p[1] = static_cast<uint8_t>(v >> 8);
            }
        Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    return b;
}

// Each source image is made by an outside tool, turned into three expected PGM files by the
// script, and then loaded in several channel layouts. All layouts of one image must give the same
// gray values, so the expected files are made once per image and reused for every form.
TEST(GrayScaleOracle, NetpbmAndImageMagickImagesAgainstNumpy) {
    pnm_oracle::ScratchDir dir;
    const std::string script = dir.File("expect.py");
    {
        FILE *f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(kExpectScript, f);
        std::fclose(f);
    }
    struct Src {
        const char *name, *command;
        // The first source has 8-bit channels and the second 16-bit ones, and each lists only
        // bitmap forms of its own channel depth.
        std::vector<std::pair<int, int>> forms; // depth, order
    };
    const Src srcs[] = {
        {"madras", "ppmpat -madras 61 17", {{24, ORDER_BGR}, {24, ORDER_RGB}, {32, ORDER_BGR}, {32, ORDER_RGB}}},
        {"deep", "convert -size 45x13 -depth 16 gradient:'rgb(65535,0,1000)'-'rgb(100,40000,65535)' ppm:-",
         {{48, ORDER_BGR}, {48, ORDER_RGB}, {64, ORDER_BGR}}},
    };
    for (const Src &s : srcs) {
        const std::string img = dir.File(std::string(s.name) + ".ppm");
        ASSERT_TRUE(pnm_oracle::Run(std::string(s.command) + " > " + img));
        // The last argument is a prefix: the script adds .8.pgm, .12.pgm and .16.pgm to it. The
        // names built further down for the expected images must follow the same pattern.
        ASSERT_TRUE(pnm_oracle::Run("/usr/bin/python3 " + script + " " + img + " " + dir.File(s.name)));
        const Image im = pnm_oracle::ReadPnm(img);
        for (const auto &[bits, order] : s.forms)
            for (int target : {8, 12, 16}) {
                // The conversion replaces the bitmap in place, so each target depth starts from a
                // newly built colour bitmap.
                struct_YORL_Bitmap b = FromImage(im, bits, order);
                ASSERT_EQ(Y_GrayScaleBitmap(&b, target), YX_OK);
                EXPECT_EQ(b.nBitsPerPixel, target);
                const Image expect = pnm_oracle::ReadPnm(dir.File(s.name) + "." + std::to_string(target) + ".pgm");
                EXPECT_EQ(Grays(&b), expect.samples) << s.name << " " << bits << "/" << order << " -> " << target;
                Y_FreeBitmap(&b);
            }
    }
}

TEST(GrayScale, PureGreenAtEveryTarget) {
    const struct {
        int target;
        // Pure green gives (5 * 255 + 4) >> 3 = 1279 >> 3 = 159. At 12 bits, g * 16 + g / 17
        // equals g * 4095 / 255 rounded down, here 2544 + 9 = 2553; at 16 bits, g * 257 repeats
        // the byte, here 40863. Level 255 reaches 4095 and 65535 exactly.
        uint32_t value;
    } cases[] = {{8, 159}, {12, 159 * 16 + 9}, {16, 159 * 257}};
    for (const auto &c : cases) {
        struct_YORL_Bitmap b;
        ASSERT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, 1, 1, 24, ORDER_BGR, nullptr, BOTTOM_LEFT, nullptr, 0), YX_OK);
        // One 24-bit pixel needs three bytes; the fourth pads the row to a multiple of four.
        const uint8_t px[4] = {0, 255, 0, 0};
        Y_PutBitmapRow(&b, px, 0, 4);
        ASSERT_EQ(Y_GrayScaleBitmap(&b, c.target), YX_OK);
        EXPECT_EQ(Grays(&b), std::vector<uint32_t>{c.value}) << c.target;
        // The two kinds of result are described differently. An 8-bit one is recognised by its
        // ordered gray palette, whereas 12 and 16 bit ones carry ORDER_GRAY, a window over all
        // their bits and no lookup table.
        if (c.target == 8) {
            EXPECT_EQ(Y_IsGrayScaleBitmap(&b), GRAY_ORDEREDNORMAL);
        } else {
            EXPECT_EQ(b.nOrder, ORDER_GRAY);
            EXPECT_EQ(b.nLowBit, 0);
            EXPECT_EQ(b.nHighBit, c.target - 1);
            EXPECT_EQ(b.pLUT, nullptr);
        }
        Y_FreeBitmap(&b);
    }
}

TEST(GrayScale, PaletteAndFiveFiveFiveSources) {
    // A 1-bit black and white bitmap: 0 and 255 with the gray ramp.
    struct_YORL_Bitmap b;
    ASSERT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, 3, 1, 1, 0, nullptr, BOTTOM_LEFT, nullptr, 0), YX_OK);
    // The leftmost pixel is the highest bit, so only the middle one of the three pixels is set.
    const uint8_t bits[4] = {0b01000000, 0, 0, 0};
    Y_PutBitmapRow(&b, bits, 0, 4);
    ASSERT_EQ(Y_GrayScaleBitmap(&b, 8), YX_OK);
    EXPECT_EQ(Grays(&b), (std::vector<uint32_t>{0, 255, 0}));
    EXPECT_EQ(b.nColors, 256);
    // The result has a full 256-entry ramp although the source had two colours. Entry 77 is a spot
    // check that index and level agree away from the ends.
    RGBQUAD q[256];
    ASSERT_EQ(Y_GetBitmapColors(&b, 0, 256, q), YX_OK);
    EXPECT_EQ(q[77].rgbRed, 77);
    EXPECT_EQ(q[77].rgbBlue, 77);
    Y_FreeBitmap(&b);

    // A 4-bit palette: each entry through the formula once.
    const RGBQUAD pal[16] = {{10, 200, 30, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}, {90, 90, 90, 0}};
    ASSERT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, 4, 1, 4, 0, pal, BOTTOM_LEFT, nullptr, 0), YX_OK);
    // The high nibble is the left pixel, so these bytes select entries 0, 1, 2 and 3 in that
    // order.
    const uint8_t idx[4] = {0x01, 0x23, 0, 0};
    Y_PutBitmapRow(&b, idx, 0, 4);
    ASSERT_EQ(Y_GrayScaleBitmap(&b, 16), YX_OK);
    auto g = [](int r, int gr, int bl) { return static_cast<uint32_t>((2 * r + 5 * gr + bl + 4) >> 3) * 257; };
    EXPECT_EQ(Grays(&b), (std::vector<uint32_t>{g(30, 200, 10), g(0, 0, 255), g(255, 0, 0), g(90, 90, 90)}));
    Y_FreeBitmap(&b);

    // 16-bit 5-5-5: BGR has red in bits 10-14, RGB has it in bits 0-4.
    for (int order : {ORDER_BGR, ORDER_RGB}) {
        ASSERT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, 2, 1, 16, order, nullptr, BOTTOM_LEFT, nullptr, 0), YX_OK);
        const uint16_t red = order == ORDER_BGR ? 31u << 10 : 31u;
        // Both branches describe the same colour, red 3, green 17, blue 30, so one expected value
        // serves both orders. Unequal red and blue make a swapped order visible, as their weights
        // differ.
        const uint16_t mix = static_cast<uint16_t>(order == ORDER_BGR ? (3u << 10 | 17u << 5 | 30u)
                                                                       : (30u << 10 | 17u << 5 | 3u));
        // The last byte also sets bit 15, which belongs to no channel in 5-5-5 and must not change
        // the gray value.
        const uint8_t px[4] = {static_cast<uint8_t>(red), static_cast<uint8_t>(red >> 8), static_cast<uint8_t>(mix),
                               static_cast<uint8_t>(mix >> 8 | 0x80)};
        Y_PutBitmapRow(&b, px, 0, 4);
        ASSERT_EQ(Y_GrayScaleBitmap(&b, 8), YX_OK);
        // Widens five bits to eight by repeating the top three bits at the bottom, so 31 becomes
        // 255 and not 248. Here 3, 17 and 30 become 24, 140 and 247, and the gray is (48 + 700 +
        // 247 + 4) >> 3 = 124.
        auto w = [](int v) { return v << 3 | v >> 2; };
        EXPECT_EQ(Grays(&b), (std::vector<uint32_t>{(2 * 255 + 4) >> 3,
                                                    static_cast<uint32_t>((2 * w(3) + 5 * w(17) + w(30) + 4) >> 3)}))
            << order;
        Y_FreeBitmap(&b);
    }
}

// Builds a gray bitmap of one row from the given samples, packed the way GrayAt unpacks them. With
// 12 bits each value must be at most 4095, as higher bits would spill into the neighbouring pixel.
// The caller may then narrow the window or attach a table, and frees the bitmap.
struct_YORL_Bitmap Gray16(const std::vector<uint16_t> &v, int bits = 16) {
    struct_YORL_Bitmap b;
    EXPECT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, static_cast<int>(v.size()), 1, bits, ORDER_GRAY, nullptr, RIGHT_TOP,
                             nullptr, 0),
              YX_OK);
    Bytes row(b.nBytesPerLine, 0);
    for (size_t x = 0; x < v.size(); ++x) {
        if (bits == 16) {
            row[2 * x] = static_cast<uint8_t>(v[x]);
            row[2 * x + 1] = static_cast<uint8_t>(v[x] >> 8);
        } else {
            uint8_t *q = row.data() + (x / 2) * 3;
            // Pixels share the middle byte, so each write keeps the other half. The samples 0xABC
            // and 0x123 become BC 3A 12.
            if (x & 1) {
                q[1] = static_cast<uint8_t>((q[1] & 0x0F) | (v[x] & 0xF) << 4);
                q[2] = static_cast<uint8_t>(v[x] >> 4);
            } else {
                q[0] = static_cast<uint8_t>(v[x]);
                q[1] = static_cast<uint8_t>((q[1] & 0xF0) | v[x] >> 8);
            }
        }
    }
    Y_PutBitmapRow(&b, row.data(), 0, static_cast<uint32_t>(row.size()));
    return b;
}

// Shared by the tests that watch progress; each clears it before installing the callback.
std::vector<int> g_progress;
int RecordProgress(int nPercent, void *pUser) {
    g_progress.push_back(nPercent);
    // The user pointer doubles as the answer: null means 1, which lets the conversion go on, and
    // any other value is returned as a number. The cast through intptr_t keeps the sign of a
    // negative answer.
    return pUser ? static_cast<int>(reinterpret_cast<intptr_t>(pUser)) : 1;
}

TEST(GrayScale, GraySourceWindowsAndTables) {
    // Full window, no table, same depth: nothing to do, progress 0 and 100.
    struct_YORL_Bitmap b = Gray16({0, 1234, 65535});
    // Comparing this address afterwards shows that the pixel buffer was not replaced.
    const void *data = b.pData;
    g_progress.clear();
    Y_SetStatusCallBack(RecordProgress, nullptr);
    ASSERT_EQ(Y_GrayScaleBitmap(&b, 16), YX_OK);
    // Taken out before the checks, so the conversions that follow do not add to g_progress.
    Y_SetStatusCallBack(nullptr, nullptr);
    EXPECT_EQ(g_progress, (std::vector<int>{0, 100}));
    EXPECT_EQ(b.pData, data);
    EXPECT_EQ(Grays(&b), (std::vector<uint32_t>{0, 1234, 65535}));
    Y_FreeBitmap(&b);

    // Window bits 4-11 to 8 bits: (x >> 4) & 255.
    b = Gray16({0xABCD, 0x0FF0, 0x1234});
    b.nLowBit = 4, b.nHighBit = 11;
    ASSERT_EQ(Y_GrayScaleBitmap(&b, 8), YX_OK);
    EXPECT_EQ(Grays(&b), (std::vector<uint32_t>{0xBC, 0xFF, 0x23}));
    Y_FreeBitmap(&b);

    // 12 bits, window bits 0-5, to 8 bits: v * 255 / 63.
    b = Gray16({63, 32, 0x7C1}, 12);
    b.nLowBit = 0, b.nHighBit = 5;
    ASSERT_EQ(Y_GrayScaleBitmap(&b, 8), YX_OK);
    // Bits above the window are cut off first: 0x7C1 leaves 1, which scales to 255 / 63 = 4 after
    // rounding down, and 32 scales to 129.
    EXPECT_EQ(Grays(&b), (std::vector<uint32_t>{255, 32 * 255 / 63, 1 * 255 / 63}));
    Y_FreeBitmap(&b);

    // 12 bits to 16 and 12 without a table: v * 65535 / 4095, v.
    b = Gray16({4095, 1, 2048}, 12);
    ASSERT_EQ(Y_GrayScaleBitmap(&b, 16), YX_OK);
    // The division rounds down: 1 gives 16 and 2048 gives 32775.
    EXPECT_EQ(Grays(&b), (std::vector<uint32_t>{65535, 16, 2048u * 65535 / 4095}));
    Y_FreeBitmap(&b);

    // 16 bits with a narrow window to 12: v * 4095 / mask.
    b = Gray16({0x00FF, 0x0080});
    b.nLowBit = 0, b.nHighBit = 7;
    ASSERT_EQ(Y_GrayScaleBitmap(&b, 12), YX_OK);
    EXPECT_EQ(Grays(&b), (std::vector<uint32_t>{4095, 0x80 * 4095 / 255}));
    Y_FreeBitmap(&b);

    // A table in use: the gray level of the entry at the windowed value.
    for (int target : {8, 12, 16}) {
        b = Gray16({2, 3}, 12);
        // The table is allocated with the kernel's own allocator because the bitmap takes it over:
        // the conversion leaves pLUT null, and the test never frees the table itself.
        b.pLUT = static_cast<RGBQUAD *>(Y_OsAllocInit(4096 * sizeof(RGBQUAD), 1));
        b.nLUTLength = 4096;
        b.uFlags |= BITMAP_USELUT;
        b.pLUT[2] = RGBQUAD{0, 255, 0, 0}; // green: 159
        b.pLUT[3] = RGBQUAD{255, 255, 255, 0};
        ASSERT_EQ(Y_GrayScaleBitmap(&b, target), YX_OK);
        const std::vector<uint32_t> expect = target == 8    ? std::vector<uint32_t>{159, 255}
                                             : target == 12 ? std::vector<uint32_t>{159 * 16 + 9, 4095}
                                                            : std::vector<uint32_t>{159 * 257, 65535};
        EXPECT_EQ(Grays(&b), expect) << target;
        // The table's effect is now in the pixels, so a flag left set would have it applied a
        // second time.
        EXPECT_FALSE(b.uFlags & BITMAP_USELUT);
        EXPECT_EQ(b.pLUT, nullptr);
        Y_FreeBitmap(&b);
    }
    // 16-bit source with a table to 12 bits: g(E) * 4095 / 255.
    b = Gray16({1});
    b.pLUT = static_cast<RGBQUAD *>(Y_OsAllocInit(65536 * sizeof(RGBQUAD), 1));
    b.nLUTLength = 65536;
    b.uFlags |= BITMAP_USELUT;
    b.pLUT[1] = RGBQUAD{0, 255, 0, 0};
    ASSERT_EQ(Y_GrayScaleBitmap(&b, 12), YX_OK);
    // 159 * 4095 / 255 rounds down to 2553, the same level that 159 * 16 + 9 gives for a 12-bit
    // source.
    EXPECT_EQ(Grays(&b), std::vector<uint32_t>{159 * 4095 / 255});
    Y_FreeBitmap(&b);
}

// Region pointer, view perspective, resolution and animation fields stay.
TEST(GrayScale, ResultKeepsTheSourceAttributes) {
    struct_YORL_Bitmap b;
    ASSERT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, 3, 2, 24, ORDER_BGR, nullptr, LEFT_BOTTOM, nullptr, 0), YX_OK);
    // The two resolutions differ so that swapping them would show.
    b.nXResolution = 600, b.nYResolution = 72, b.nDelay = 40, b.nLeft = 3;
    // A region record the kernel can delete.
    auto *rgn = static_cast<YorlRgn *>(Y_OsAllocInit(sizeof(YorlRgn), 1));
    b.pRgn = rgn;
    ASSERT_EQ(Y_GrayScaleBitmap(&b, 12), YX_OK);
    EXPECT_EQ(b.pRgn, rgn);
    EXPECT_EQ(b.nViewPerspective, LEFT_BOTTOM);
    EXPECT_EQ(b.nXResolution, 600);
    EXPECT_EQ(b.nYResolution, 72);
    EXPECT_EQ(b.nDelay, 40);
    EXPECT_EQ(b.nLeft, 3);
    Y_FreeBitmap(&b);
}

TEST(GrayScale, StoppedByProgressLeavesTheSource) {
    struct_YORL_Bitmap b;
    // Eight rows make each row worth 12.5 percent, so the rounding of the reported values can be
    // checked below.
    ASSERT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, 4, 8, 24, ORDER_BGR, nullptr, BOTTOM_LEFT, nullptr, 0), YX_OK);
    const void *data = b.pData;
    g_progress.clear();
    Y_SetStatusCallBack(RecordProgress, reinterpret_cast<void *>(static_cast<intptr_t>(-77)));
    EXPECT_EQ(Y_GrayScaleBitmap(&b, 8), -77);
    Y_SetStatusCallBack(nullptr, nullptr);
    // A single entry shows that the refusal at 0 percent ended the run with no further report. The
    // callback's answer, -77, comes back as the result, and the bitmap keeps its depth and buffer,
    // so it can be converted in the second half.
    EXPECT_EQ(g_progress, std::vector<int>{0});
    EXPECT_EQ(b.nBitsPerPixel, 24);
    EXPECT_EQ(b.pData, data);
    // Progress over 8 rows: 12, 25, 37, 50, ... 100, each step reported.
    g_progress.clear();
    Y_SetStatusCallBack(RecordProgress, nullptr);
    ASSERT_EQ(Y_GrayScaleBitmap(&b, 8), YX_OK);
    Y_SetStatusCallBack(nullptr, nullptr);
    // Percentages are rounded down: row 3 of 8 reports 300 / 8 = 37.
    EXPECT_EQ(g_progress, (std::vector<int>{0, 12, 25, 37, 50, 62, 75, 87, 100}));
    Y_FreeBitmap(&b);
}

TEST(GrayScale, RefusedArguments) {
    struct_YORL_Bitmap b;
    EXPECT_EQ(Y_GrayScaleBitmap(nullptr, 8), YX_ERR_BITMAP);
    // Y_InitBitmap describes a bitmap without giving it pixel memory, so the conversion refuses it
    // until Y_AllocateBitmap has run. The bad depths are tried only after that, so that the depth
    // is the one thing left to refuse.
    ASSERT_EQ(Y_InitBitmap(&b, 4, 4, 24), YX_OK);
    EXPECT_EQ(Y_GrayScaleBitmap(&b, 8), YX_ERR_BITMAP);
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
    EXPECT_EQ(Y_GrayScaleBitmap(&b, 24), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GrayScaleBitmap(&b, 0), YX_ERR_PARAMETER);
    Y_FreeBitmap(&b);
    // A palette bitmap without its palette handle.
    ASSERT_EQ(Y_InitBitmap(&b, 4, 4, 4), YX_OK);
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
    EXPECT_EQ(Y_GrayScaleBitmap(&b, 8), YX_ERR_BITMAP);
    EXPECT_EQ(b.nBitsPerPixel, 4);
    Y_FreeBitmap(&b);
}

} // namespace
