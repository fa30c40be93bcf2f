// Every filter's output on fixed pictures at every depth, pinned by hash, so
// that faster loops are shown to give the same bytes as the plain ones.
#include "imgproc_testkit.h"

#include "hash_table.h"

#include <yx/yxdisplay.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

namespace {

using ipt::Bitmap;

uint64_t Fnv(const std::vector<uint8_t> &v) { return hashtable::Fnv(v.data(), v.size()); }

// A picture with flat parts, edges, a gradient and grain.
void Picture(Bitmap &bmp, int bpp, int order, int w = 141, int h = 77) {
    // depth 0: 8-bit gray with the gray palette
    ipt::Make(bmp, w, h, bpp, order, nullptr);
    // Depths 1, 4 and 8 need a palette of their own; depth 0 already has its gray one, and deeper
    // pictures hold their colours directly.
    if (bpp && bpp <= 8) Y_CreateBitmapFixedPalette(bmp.get());
    // A fixed start and unsigned arithmetic, which wraps modulo 2^32, give the same grain on each
    // run. A change to the start, the constants or the order of drawing changes the pictures and
    // with them the stored hashes.
    uint32_t seed = 7u + uint32_t(bpp);
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> r(size_t(bmp->nBytesPerLine));
        for (size_t i = 0; i < r.size(); ++i) {
            // Advanced for each byte even where the grain is not used, so the grain at one place
            // does not depend on the pattern before it.
            seed = seed * 1664525u + 1013904223u;
            // x counts bytes, not pixels: at 24 bits pixel 10 takes x from 30 to 32, so its
            // channels get different values.
            const int x = int(i);
            uint8_t v = uint8_t((x * 3 + y * 2) & 0xFF);
            // Cells are 9 bytes by 7 rows. Where the two cell numbers add up to a multiple of 3,
            // grain replaces the gradient, which gives diagonal patches with hard edges. The top
            // byte is taken because the low bits of such a generator repeat after few steps.
            if ((x / 9 + y / 7) % 3 == 0) v = uint8_t(seed >> 24);
            // Comes last so that rows 41 to 49 are flat across gradient and grain alike.
            if (y > 40 && y < 50) v = 0xFF;
            r[i] = v;
        }
        ipt::PutRow(bmp.get(), y, r);
    }
}

// Compares hashes with a table under tests/data; YX_PRINT_HASHES=1 prints
// the table anew instead.
void CheckTable(std::map<std::string, uint64_t> &got, const char *name) {
    hashtable::ExpectTable(got, std::string(YX_SOURCE_DIR "/imgproc/tests/data/") + name);
}

// Spatial matrices beyond the built-in ones: separable and not, negative
// sums divided (truncated towards zero), even sizes, wide sums.
int Matrix(struct_YORL_Bitmap *b, int n, int divisor, int bias, const std::vector<int32_t> &m) {
    // The filter is passed as a run of 32-bit values: divisor, bias, size n, then the coefficients
    // row by row. m must hold n * n of them, so n = 5 makes 3 + 25 values.
    std::vector<int32_t> r{divisor, bias, n};
    r.insert(r.end(), m.begin(), m.end());
    return Y_SpatialFilterBitmap(b, reinterpret_cast<const tagSPATIALFLT *>(r.data()));
}
std::vector<int32_t> Outer(const std::vector<int32_t> &u, const std::vector<int32_t> &v) {
    // u runs down the rows and v along the columns: {1, 2, 1} with {-1, 0, 1} gives -1 0 1, -2 0
    // 2, -1 0 1. A matrix built this way can be split into a row pass and a column pass.
    std::vector<int32_t> m;
    for (int a : u)
        for (int c : v) m.push_back(a * c);
    return m;
}

// The neighbourhood filters the faster loops serve, with sizes and
// matrices around their limits.
std::vector<std::pair<std::string, std::function<int(struct_YORL_Bitmap *)>>> Neighbourhoods() {
    // The coefficients of gauss5 sum to 16 * 16 = 256, its divisor, so flat parts keep their
    // level; gauss5div255 is just off that. wide3 goes past 32 bits on 16-bit samples, as 90000 *
    // 65535 = 5898150000. In zero3bias the picture drops out and the bias is left.
    std::vector<std::pair<std::string, std::function<int(struct_YORL_Bitmap *)>>> v = {
        {"median7", [](auto *b) { return Y_MedianFilterBitmap(b, 7); }},
        {"median4", [](auto *b) { return Y_MedianFilterBitmap(b, 4); }},
        {"average2", [](auto *b) { return Y_AverageFilterBitmap(b, 2); }},
        {"average5", [](auto *b) { return Y_AverageFilterBitmap(b, 5); }},
        {"average16", [](auto *b) { return Y_AverageFilterBitmap(b, 16); }},
        {"average17", [](auto *b) { return Y_AverageFilterBitmap(b, 17); }},
        {"max2", [](auto *b) { return Y_MaxFilterBitmap(b, 2); }},
        {"max5", [](auto *b) { return Y_MaxFilterBitmap(b, 5); }},
        {"min1", [](auto *b) { return Y_MinFilterBitmap(b, 1); }},
        {"sharpen1000", [](auto *b) { return Y_SharpenBitmap(b, 1000); }},
        {"sharpen-1000", [](auto *b) { return Y_SharpenBitmap(b, -1000); }},
        {"sharpen1", [](auto *b) { return Y_SharpenBitmap(b, 1); }},
        {"gauss5", [](auto *b) { return Matrix(b, 5, 256, 0, Outer({1, 4, 6, 4, 1}, {1, 4, 6, 4, 1})); }},
        {"gauss5div255", [](auto *b) { return Matrix(b, 5, 255, 0, Outer({1, 4, 6, 4, 1}, {1, 4, 6, 4, 1})); }},
        {"sobel3bias", [](auto *b) { return Matrix(b, 3, 3, 128, Outer({1, 2, 1}, {-1, 0, 1})); }},
        {"sepneg5", [](auto *b) { return Matrix(b, 5, -7, 20, Outer({-1, 2, 3, 2, -1}, {2, -1, 5, -1, 2})); }},
        {"box4", [](auto *b) { return Matrix(b, 4, 16, 0, std::vector<int32_t>(16, 1)); }},
        {"lap5", [](auto *b) {
             std::vector<int32_t> m(25, -1);
             // Entry 12 is the centre of the 5 by 5 matrix, and the 2 in row 0, column 3 takes
             // away its symmetry. The coefficients sum to -23 + 26 + 2 = 5.
             m[12] = 26;
             m[3] = 2;
             return Matrix(b, 5, 3, -5, m);
         }},
        {"wide3", [](auto *b) { return Matrix(b, 3, 977, 0, {40000, -30000, 5000, 1, 90000, 7, -60000, 3, 22222}); }},
        {"plain3div1", [](auto *b) { return Matrix(b, 3, 1, 0, {1, 2, -1, 0, 1, 0, -2, 1, 1}); }},
        {"oddsep7", [](auto *b) { return Matrix(b, 7, 1000, 0, Outer({1, 3, 7, 9, 7, 3, 1}, {2, 1, 0, 5, 0, 1, 2})); }},
        {"zero3bias", [](auto *b) { return Matrix(b, 3, 1, 77, std::vector<int32_t>(9, 0)); }},
        {"one1", [](auto *b) { return Matrix(b, 1, 3, 1, {7}); }},
        {"sparse9", [](auto *b) {
             std::vector<int32_t> m(81, 0);
             // Two opposite corners, the centre, and the right ends of rows 1 and 4: the window's
             // full reach counts although 76 of its 81 weights are 0.
             m[0] = 3, m[40] = 5, m[44] = -2, m[80] = 1, m[17] = 9;
             return Matrix(b, 9, 4, 0, m);
         }},
    };
    // k is captured by value, since the loop variable is gone by the time the operation runs.
    for (int k = 0; k <= 7; ++k)
        v.push_back({"binary" + std::to_string(k), [k](auto *b) { return Y_BinaryFilterBitmap(b, YX_BINARYFLT(k)); }});
    return v;
}

void CheckSmallAndRegionPictures() {
    // narrow and short pictures reach every loop's tail and edge rows, wide
    // ones rows taken in pieces; an elliptic region keeps the pixels outside it
    std::vector<std::pair<std::string, std::function<int(struct_YORL_Bitmap *)>>> ops = {
        {"median3", [](auto *b) { return Y_MedianFilterBitmap(b, 3); }},
        {"median5", [](auto *b) { return Y_MedianFilterBitmap(b, 5); }},
        {"average15", [](auto *b) { return Y_AverageFilterBitmap(b, 15); }},
        {"average3", [](auto *b) { return Y_AverageFilterBitmap(b, 3); }},
        {"min3", [](auto *b) { return Y_MinFilterBitmap(b, 3); }},
        {"max3", [](auto *b) { return Y_MaxFilterBitmap(b, 3); }},
        {"sharpen500", [](auto *b) { return Y_SharpenBitmap(b, 500); }},
        {"despeckle", [](auto *b) { return Y_DespeckleBitmap(b); }},
        {"spatial17", [](auto *b) { return Y_SpatialFilterBitmap(b, YX_SPATIALFLT(17)); }},
    };
    // Names must not repeat across the two lists. They become map keys, and a second use would
    // overwrite the earlier hash and drop that check unseen.
    for (const auto &[name, op] : Neighbourhoods()) ops.push_back({name, op});
    struct Size {
        int w, h;
        bool bRegion;
    };
    const Size sizes[] = {{1, 1, false}, {2, 3, false}, {5, 1, false}, {1, 6, false}, {37, 4, false},
                          {70, 19, false}, {131, 41, true}, {2200, 3, false}, {1100, 6, false}};
    struct Depth {
        int bpp, order;
    };
    const Depth depths[] = {{0, 0}, {16, ORDER_GRAY}, {24, ORDER_BGR}, {32, ORDER_BGR}};
    std::map<std::string, uint64_t> got;
    for (const auto &sz : sizes)
        for (const auto &d : depths)
            for (const auto &[name, op] : ops) {
                // Operations work in place, so each one gets a picture of its own.
                Bitmap b;
                Picture(b, d.bpp, d.order, sz.w, sz.h);
                if (sz.bRegion) {
                    // For 131 by 41 this is 9, 3, 111, 36. A region on a picture less than 29 wide
                    // would have its right edge left of its left one.
                    const RECT rc{9, 3, sz.w - 20, sz.h - 5};
                    Y_SetBitmapRgnEllipse(b.get(), nullptr, &rc, Y_RGN_SET);
                }
                // The status is not asserted but mixed into the hash, so a refusal is pinned just
                // like a result.
                const int status = op(b.get());
                const std::string key = name + "@" + std::to_string(d.bpp) + "/" + std::to_string(d.order) + "@" +
                                        std::to_string(sz.w) + "x" + std::to_string(sz.h) + (sz.bRegion ? "r" : "");
                // The cast through uint32_t keeps a negative status from being sign-extended: -1
                // flips the low 32 bits of the hash and leaves the high 32.
                got[key] = Fnv(ipt::PixelBytes(b.get())) ^ uint64_t(uint32_t(status));
            }
    CheckTable(got, "output_hashes_small.txt");
}

void CheckEveryOperationAndDepth() {
    const std::vector<std::pair<std::string, std::function<int(struct_YORL_Bitmap *)>>> ops = {
        {"median3", [](auto *b) { return Y_MedianFilterBitmap(b, 3); }},
        {"median5", [](auto *b) { return Y_MedianFilterBitmap(b, 5); }},
        {"average3", [](auto *b) { return Y_AverageFilterBitmap(b, 3); }},
        {"average15", [](auto *b) { return Y_AverageFilterBitmap(b, 15); }},
        {"min3", [](auto *b) { return Y_MinFilterBitmap(b, 3); }},
        {"max3", [](auto *b) { return Y_MaxFilterBitmap(b, 3); }},
        {"min5", [](auto *b) { return Y_MinFilterBitmap(b, 5); }},
        {"sharpen500", [](auto *b) { return Y_SharpenBitmap(b, 500); }},
        {"sharpen-300", [](auto *b) { return Y_SharpenBitmap(b, -300); }},
        {"despeckle", [](auto *b) { return Y_DespeckleBitmap(b); }},
        {"deskew", [](auto *b) { return Y_DeskewBitmap(b, nullptr); }},
        {"dotremove", [](auto *b) { return Y_DotRemoveBitmap(b, nullptr, nullptr, nullptr); }},
    };
    std::vector<std::pair<std::string, std::function<int(struct_YORL_Bitmap *)>>> all = ops;
    for (int f = 0; f <= 32; ++f)
        all.push_back({"spatial" + std::to_string(f), [f](auto *b) { return Y_SpatialFilterBitmap(b, YX_SPATIALFLT(f)); }});
    for (const auto &[name, op] : Neighbourhoods()) all.push_back({name, op});
    struct Depth {
        int bpp, order;
    };
    const Depth depths[] = {{0, 0}, {1, ORDER_BGR}, {4, ORDER_BGR}, {8, ORDER_BGR}, {8, ORDER_GRAY},
                            {16, ORDER_BGR}, {16, ORDER_GRAY}, {24, ORDER_BGR}, {24, ORDER_RGB}, {32, ORDER_BGR}};
    std::map<std::string, uint64_t> got;
    for (const auto &d : depths)
        for (const auto &[name, op] : all) {
            Bitmap b;
            // The default size of 141 by 77 is used throughout, so the keys of this table leave
            // the size out.
            Picture(b, d.bpp, d.order);
            const int status = op(b.get());
            const std::string key = name + "@" + std::to_string(d.bpp) + "/" + std::to_string(d.order);
            got[key] = Fnv(ipt::PixelBytes(b.get())) ^ uint64_t(uint32_t(status));
        }
    CheckTable(got, "output_hashes.txt");
}

TEST(OutputHash, EveryOperationAndDepthAsBefore) { CheckEveryOperationAndDepth(); }
TEST(OutputHash, SmallAndRegionPicturesAsBefore) { CheckSmallAndRegionPictures(); }

// The loops built for any processor give the same bytes as the AVX2 ones
// that the run above chose where the processor has them.
TEST(OutputHash, PortableLoopsAsBefore) {
    // Set before the operations run; the last argument replaces a value that is already there. The
    // two calls compare with the same tables as the tests above, which is what shows the bytes to
    // be equal.
    ASSERT_EQ(setenv("YX_IMGPROC_PORTABLE", "1", 1), 0);
    CheckEveryOperationAndDepth();
    CheckSmallAndRegionPictures();
    // Removed so that later tests in this process choose their loops as usual. A fatal failure in
    // a helper returns from that helper and not from this test, so this line is still reached.
    unsetenv("YX_IMGPROC_PORTABLE");
}

} // namespace
