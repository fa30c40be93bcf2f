// Every filter's output on fixed pictures at every depth, pinned by hash, so
// that faster loops are shown to give the same bytes as the plain ones.
#include "imgproc_testkit.h"

#include "hash_table.h"

#include <functional>
#include <map>
#include <string>

namespace {

using ipt::Bitmap;

uint64_t Fnv(const std::vector<uint8_t> &v) { return hashtable::Fnv(v.data(), v.size()); }

// A picture with flat parts, edges, a gradient and grain.
void Picture(Bitmap &bmp, int bpp, int order) {
    ipt::Make(bmp, 141, 77, bpp, order, nullptr);
    if (bpp <= 8) Y_CreateBitmapFixedPalette(bmp.get());
    uint32_t seed = 7u + uint32_t(bpp);
    for (int y = 0; y < 77; ++y) {
        std::vector<uint8_t> r(size_t(bmp->nBytesPerLine));
        for (size_t i = 0; i < r.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            const int x = int(i);
            uint8_t v = uint8_t((x * 3 + y * 2) & 0xFF);
            if ((x / 9 + y / 7) % 3 == 0) v = uint8_t(seed >> 24);
            if (y > 40 && y < 50) v = 0xFF;
            r[i] = v;
        }
        ipt::PutRow(bmp.get(), y, r);
    }
}

TEST(OutputHash, EveryOperationAndDepthAsBefore) {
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
    struct Depth {
        int bpp, order;
    };
    const Depth depths[] = {{1, ORDER_BGR}, {4, ORDER_BGR}, {8, ORDER_BGR}, {8, ORDER_GRAY},
                            {16, ORDER_BGR}, {16, ORDER_GRAY}, {24, ORDER_BGR}, {24, ORDER_RGB}, {32, ORDER_BGR}};
    std::map<std::string, uint64_t> got;
    for (const auto &d : depths)
        for (const auto &[name, op] : all) {
            Bitmap b;
            Picture(b, d.bpp, d.order);
            const int status = op(b.get());
            const std::string key = name + "@" + std::to_string(d.bpp) + "/" + std::to_string(d.order);
            got[key] = Fnv(ipt::PixelBytes(b.get())) ^ uint64_t(uint32_t(status));
        }
    hashtable::ExpectTable(got, YX_SOURCE_DIR "/imgproc/tests/data/output_hashes.txt");
}

} // namespace
