// The plug-in table, its cache and settings, and the load and save engines,
// driven through a private copy of the engine whose folder holds only the
// test plug-ins (the test format "YXT" under six codes of the probing order).
#include "isolated_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// code, module, format number reported by the test plug-in
struct Code {
    // The three letters WriteYxt stores right after "YXT" in a file. The preload and ignore lists
    // name plug-ins by the same letters.
    const char *code;
    const char *module;
    int format;
};
// The order is part of the tests: the cache test walks its files and this table with one index, so
// files[i] must belong to kCodes[i].
constexpr Code kCodes[] = {{"CAL", "yxfcal.so", 50}, {"IMG", "yxfimg.so", 52},   {"ICA", "yxfica.so", 71},
                           {"XPM", "yxfxpm.so", 109}, {"CUT", "yxfcut.so", 108}, {"XBM", "yxfxbm.so", 110}};

// Built on the first call and shared by the whole program. The engine is left on the heap on
// purpose; its folder is removed through the exit handler that Open registers. If Open throws, the
// static stays unset and the next call tries again.
yxtest::Engine &Eng() {
    static yxtest::Engine *e = [] {
        auto *engine = new yxtest::Engine();
        std::vector<fs::path> plugins;
        for (const auto &c : kCodes) plugins.push_back(fs::path(YXT_PLUGIN_DIR) / "cache" / c.module);
        engine->Open(plugins);
        return engine;
    }();
    return *e;
}

// Rows are padded to whole 32-bit words. 37 pixels of 1 bit: (37 + 31) / 32 = 2 words, 8 bytes. 7
// pixels of 24 bits: (168 + 31) / 32 = 6 words, 24 bytes, of which 21 carry pixels.
uint32_t RowBytes(uint32_t w, uint32_t b) { return ((w * b + 31) / 32) * 4; }

// A test-format file; pixel(page, row, byte) gives each stored byte.
std::string WriteYxt(const std::string &name, const char *code, uint32_t w, uint32_t h, uint32_t bpp,
                     uint32_t pages = 1, uint32_t vp = TOP_LEFT,
                     std::function<uint8_t(uint32_t, uint32_t, uint32_t)> pixel = nullptr) {
    const std::string path = (Eng().folder / name).string();
    std::ofstream f(path, std::ios::binary);
    // Writes the low byte first whatever the host's byte order, so 5 becomes 05 00 00 00.
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.put(static_cast<char>(v >> (8 * i)));
    };
    // The header is six letters and five 32-bit numbers, so the pixels start at byte 26.
    f.write("YXT", 3);
    f.write(code, 3);
    put(w);
    put(h);
    put(bpp);
    put(pages);
    put(vp);
    // The expected values in many tests are worked out from this ramp. x counts bytes, not pixels,
    // and sums above 255 wrap: page 2, row 1, byte 4 gives 100 + 7 + 12 = 119.
    if (!pixel) pixel = [](uint32_t p, uint32_t r, uint32_t x) { return static_cast<uint8_t>(p * 50 + r * 7 + x * 3); };
    const uint32_t bpl = RowBytes(w, bpp);
    // Pages follow one another with no header between them, and the padding bytes at a row's end
    // come from pixel as well.
    for (uint32_t p = 0; p < pages; ++p)
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t x = 0; x < bpl; ++x) f.put(static_cast<char>(pixel(p, r, x)));
    // The stream is flushed and closed as the function returns, so the file is complete before the
    // caller hands the path to the engine.
    return path;
}

// Frees its pixels at the end of the scope. The struct starts zeroed because FreeBitmap also runs
// after a load that was refused and filled in nothing.
struct Bitmap {
    struct_YORL_Bitmap b{};
    ~Bitmap() { Eng().FreeBitmap(&b); }
    // Returns a copy of one row, nBytesPerLine long with its padding. r counts rows as stored: in
    // a BOTTOM_LEFT bitmap row 0 is the lowest displayed row.
    std::vector<uint8_t> Row(int r) {
        std::vector<uint8_t> v(static_cast<size_t>(b.nBytesPerLine));
        Eng().GetBitmapRow(&b, v.data(), r, static_cast<uint32_t>(v.size()));
        return v;
    }
};

// IsLoaded asks with RTLD_NOLOAD, so counting never loads a plug-in itself. The core libraries are
// not in the table and do not count.
int LoadedCount() {
    int n = 0;
    for (const auto &c : kCodes) n += Eng().IsLoaded(c.module) ? 1 : 0;
    return n;
}

class Plugins : public ::testing::Test {
protected:
    // The tests share one engine, and cache size, preloads and ignore list outlive a test. Without
    // this reset a result would depend on which test ran before.
    void SetUp() override {
        Eng();
        // no preloads, a cache of 10 and nothing ignored unless a test says so
        Eng().PreLoadFilters(0, 10, "");
        Eng().IgnoreFilters("");
    }
};

TEST_F(Plugins, EachCodeIsFoundByProbingAndReportsItsFormat) {
    for (const auto &c : kCodes) {
        const std::string path = WriteYxt(std::string("probe_") + c.code + ".yxt", c.code, 5, 4, 8);
        struct_file_information fi;
        ASSERT_EQ(Eng().FileInfo(path.c_str(), &fi, 0, nullptr), 1) << c.code;
        EXPECT_EQ(fi.Format, c.format);
        EXPECT_EQ(fi.Width, 5);
        EXPECT_EQ(fi.Height, 4);
        EXPECT_EQ(fi.XResolution, 150); // the plug-in states none
        EXPECT_STREQ(fi.Compression, "None");
        EXPECT_TRUE(fi.Flags & FILEINFO_COMPLETE);
    }
}

TEST_F(Plugins, CacheHoldsNoMoreThanItsSizeWhenMoreFormatsAreUsed) {
    // Two slots for six formats, so plug-ins have to be dropped and loaded again as the rounds go
    // on.
    Eng().PreLoadFilters(0, 2, "");
    std::vector<std::string> files;
    for (const auto &c : kCodes) files.push_back(WriteYxt(std::string("cache_") + c.code, c.code, 3, 3, 24));
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < files.size(); ++i) {
            struct_file_information fi;
            ASSERT_EQ(Eng().FileInfo(files[i].c_str(), &fi, 0, nullptr), 1);
            EXPECT_EQ(fi.Format, kCodes[i].format);
            // Checked after each call, so plug-ins that were loaded along the way and declined the
            // file must not pile up either.
            EXPECT_LE(LoadedCount(), 2);
            EXPECT_TRUE(Eng().IsLoaded(kCodes[i].module)) << "the plug-in just used stays cached";
        }
    }
}

TEST_F(Plugins, CacheSizeZeroLoadsNothingOnDemand) {
    const std::string path = WriteYxt("zero.yxt", "CAL", 2, 2, 8);
    // With no slots and no preload list there is no way left for a plug-in to get in, even though
    // its module lies in the folder.
    Eng().PreLoadFilters(0, 0, nullptr);
    struct_file_information fi;
    EXPECT_EQ(Eng().FileInfo(path.c_str(), &fi, 0, nullptr), -9);
    Bitmap bmp;
    Eng().InitBitmap(&bmp.b, 2, 2, 8);
    // Format 50 belongs to CAL, whose module exists, so -16 here comes from the cache size and not
    // from an unknown format number.
    EXPECT_EQ(Eng().SaveBitmap(path.c_str(), &bmp.b, 50, 8, 0, nullptr), -16);
    EXPECT_EQ(LoadedCount(), 0);
}

TEST_F(Plugins, PreloadedPluginsStayLoadedAndListsIgnoreCase) {
    // The first number says how many names from the front of the list are loaded for good, the
    // second is the cache size. CUT and XPM are therefore fixed, and IMG, the third name, only
    // gets the single cache slot.
    Eng().PreLoadFilters(2, 1, "cut,xpm,img");
    const std::string cal = WriteYxt("pre_cal", "CAL", 2, 2, 8);
    const std::string ica = WriteYxt("pre_ica", "ICA", 2, 2, 8);
    struct_file_information fi;
    // CAL and ICA take turns in the one free slot. A fixed plug-in that was wrongly counted as
    // cached would be pushed out within these rounds.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Eng().FileInfo(cal.c_str(), &fi, 0, nullptr), 1);
        ASSERT_EQ(Eng().FileInfo(ica.c_str(), &fi, 0, nullptr), 1);
        EXPECT_TRUE(Eng().IsLoaded("yxfcut.so"));
        EXPECT_TRUE(Eng().IsLoaded("yxfxpm.so"));
    }
    EXPECT_FALSE(Eng().IsLoaded("yxfimg.so")) << "the one cache slot went to later plug-ins";
}

TEST_F(Plugins, IgnoredCodeIsNeverLoadedUnlessAlsoPreloaded) {
    const std::string cal = WriteYxt("ign_cal", "CAL", 2, 2, 8);
    struct_file_information fi;
    ASSERT_EQ(Eng().IgnoreFilters("CAL,AX,"), 1); // "AX," is no code and is skipped
    EXPECT_EQ(Eng().FileInfo(cal.c_str(), &fi, 0, nullptr), -9);
    EXPECT_FALSE(Eng().IsLoaded("yxfcal.so"));

    // The ignore list set above is still in force here. Only the preload entry lets CAL back in.
    Eng().PreLoadFilters(1, 10, "cal");
    ASSERT_EQ(Eng().FileInfo(cal.c_str(), &fi, 0, nullptr), 1) << "a code in both lists is loaded";
    EXPECT_EQ(fi.Format, 50);
    // A null list is an error, while the empty string used in SetUp is the valid way to clear the
    // list.
    EXPECT_EQ(Eng().IgnoreFilters(nullptr), -13);
}

TEST_F(Plugins, MissingEntryAnswersMinus16ForThatFeatureOnly) {
    const std::string xbm = WriteYxt("noload", "XBM", 4, 4, 8);
    struct_file_information fi;
    ASSERT_EQ(Eng().FileInfo(xbm.c_str(), &fi, 0, nullptr), 1);
    EXPECT_EQ(fi.Format, 110);
    Bitmap bmp;
    // The XBM test plug-in can describe a file but has no entry for loading one. The plug-in is
    // found, so the answer is -16 and not the -9 of an unrecognised file.
    EXPECT_EQ(Eng().LoadBitmap(xbm.c_str(), &bmp.b, 0, ORDER_BGR, nullptr, nullptr), -16);
    EXPECT_FALSE(bmp.b.uFlags & BITMAP_ALLOCATED) << "a failed load leaves no data behind";
}

TEST_F(Plugins, LoadKeepsPixelsAndDeliversRowsToTheCallback) {
    const std::string path = WriteYxt("pix24", "IMG", 7, 5, 24);
    Bitmap bmp;
    struct_file_information fi;
    ASSERT_EQ(Eng().LoadBitmap(path.c_str(), &bmp.b, 0, 5 /* the file's own order */, nullptr, &fi), 1);
    EXPECT_EQ(bmp.b.nWidth, 7);
    EXPECT_EQ(bmp.b.nHeight, 5);
    EXPECT_EQ(bmp.b.nBitsPerPixel, 24);
    EXPECT_EQ(bmp.b.nOrder, ORDER_BGR);
    for (uint32_t r = 0; r < 5; ++r) {
        auto row = bmp.Row(static_cast<int>(r));
        // x runs over the 7 * 3 = 21 pixel bytes and leaves out the padding. The largest value is
        // 4 * 7 + 20 * 3 = 88, so nothing wraps.
        for (uint32_t x = 0; x < 21; ++x) ASSERT_EQ(row[x], static_cast<uint8_t>(r * 7 + x * 3)) << r << "," << x;
    }
}

TEST_F(Plugins, EightBitFileLoadedAt24BitsGoesThroughItsPalette) {
    const std::string path = WriteYxt("pal8", "ICA", 4, 2, 8);
    Bitmap bmp;
    // Row 1 holds the indexes 7, 10, 13 and 16, so the 24-bit row must start 7, 7, 7, 10, 10, 10.
    // Indexes copied without the palette would already differ at the second byte.
    ASSERT_EQ(Eng().LoadBitmap(path.c_str(), &bmp.b, 24, ORDER_BGR, nullptr, nullptr), 1);
    ASSERT_EQ(bmp.b.nBitsPerPixel, 24);
    auto row = bmp.Row(1);
    for (uint32_t x = 0; x < 4; ++x) {
        const uint8_t v = static_cast<uint8_t>(7 + x * 3); // gray ramp palette: index v is (v, v, v)
        EXPECT_EQ(row[x * 3], v);
        EXPECT_EQ(row[x * 3 + 1], v);
        EXPECT_EQ(row[x * 3 + 2], v);
    }
}

TEST_F(Plugins, TwentyFourBitFileLoadedAt8BitsIsDitheredToTheFixedPalette) {
    const std::string path = WriteYxt("dither", "ICA", 16, 8, 24);
    Bitmap bmp;
    ASSERT_EQ(Eng().LoadBitmap(path.c_str(), &bmp.b, 8, ORDER_BGR, nullptr, nullptr), 1);
    // Only depth, colour count and the presence of a palette are checked; the dithered pixels
    // themselves are not compared.
    EXPECT_EQ(bmp.b.nBitsPerPixel, 8);
    EXPECT_EQ(bmp.b.nColors, 256);
    EXPECT_NE(bmp.b.hPalette, nullptr);
}

TEST_F(Plugins, CompressedOneBitRowsAreStoredOrExpanded) {
    // 1-bit rows arrive as run lists, two rows per call
    const std::string path = WriteYxt("bits", "CUT", 37, 5, 1, 1, TOP_LEFT,
                                      [](uint32_t, uint32_t r, uint32_t x) { return static_cast<uint8_t>(0x5A ^ (r * 17 + x * 29)); });
    // Repeats the file's pattern for a single pixel, leftmost pixel in the top bit. For r = 1, x =
    // 10 the byte is 0x5A ^ (17 + 29) = 0x74, and its bit 5 is 1.
    auto bit = [](uint32_t r, uint32_t x) {
        const uint8_t byte = static_cast<uint8_t>(0x5A ^ (r * 17 + (x / 8) * 29));
        return (byte >> (7 - x % 8)) & 1;
    };
    Bitmap packed; // Y_LoadBitmap keeps 1-bit data compressed when the plug-in delivers runs
    ASSERT_EQ(Eng().LoadBitmap(path.c_str(), &packed.b, 0, 5, nullptr, nullptr), 1);
    EXPECT_TRUE(packed.b.uFlags & BITMAP_COMPRESSED);
    Bitmap gray; // at 8 bits every run is expanded and goes through the palette
    ASSERT_EQ(Eng().LoadBitmap(path.c_str(), &gray.b, 8, 5, nullptr, nullptr), 1);
    for (uint32_t r = 0; r < 5; ++r) {
        // Though the bitmap keeps this row as runs, GetBitmapRow is expected to hand it out as
        // plain packed bits, which is why it can be tested bit by bit below.
        auto p = packed.Row(static_cast<int>(r));
        auto g = gray.Row(static_cast<int>(r));
        for (uint32_t x = 0; x < 37; ++x) {
            ASSERT_EQ((p[x / 8] >> (7 - x % 8)) & 1, bit(r, x)) << r << "," << x;
            // The 8-bit value is only an index, so the comparison is made on the colour it stands
            // for: a set bit must come out with red 255, a clear one with 0.
            RGBQUAD c{};
            Eng().GetPaletteEntries(gray.b.hPalette, g[x], 1, &c);
            ASSERT_EQ(c.rgbRed, bit(r, x) ? 255 : 0) << r << "," << x;
        }
    }
}

TEST_F(Plugins, RequestsThatDoNotFitAreRefused) {
    const std::string path = WriteYxt("refuse", "ICA", 4, 4, 24);
    Bitmap bmp;
    EXPECT_EQ(Eng().LoadBitmap(path.c_str(), &bmp.b, 8, ORDER_GRAY, nullptr, nullptr), -13);
    EXPECT_EQ(Eng().LoadBitmap("/nonexistent/file.yxt", &bmp.b, 0, ORDER_BGR, nullptr, nullptr), -10);
    Bitmap tile;
    // The tile starts at column 1 and is 4 wide, so it would need column 4 of an image whose last
    // column is 3. Its rows 1 to 3 do fit, so the width alone causes the refusal.
    EXPECT_EQ(Eng().LoadFileTile(path.c_str(), &tile.b, 1, 1, 4, 3, 0, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE,
                                 nullptr, nullptr, nullptr, nullptr),
              -28);
}

struct StopAt {
    int row;
    // Adds up rows, not calls, since one call may deliver several rows.
    int calls = 0;
};

int StopCallback(struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t, int nRow, int nRows, void *ud) {
    auto *s = static_cast<StopAt *>(ud);
    s->calls += nRows;
    // nRow is the first row of a delivery, so the stop works only when a delivery begins exactly
    // at that row. 1 lets the load go on; 0 ends it and becomes the result of LoadFile.
    return nRow == s->row ? 0 : 1;
}

TEST_F(Plugins, CallbackStopEndsTheLoadWithItsValueAndKeepsEarlierRows) {
    const std::string path = WriteYxt("stop", "CUT", 3, 20, 8);
    Bitmap bmp;
    StopAt stop{10};
    EXPECT_EQ(Eng().LoadFile(path.c_str(), &bmp.b, 0, 5, LOAD_ALLOCATE | LOAD_STORE, StopCallback, &stop, nullptr,
                             nullptr),
              0);
    // Rows 0 to 10 make 11: the stopping row is counted before the callback gives its answer.
    EXPECT_EQ(stop.calls, 11);
}

TEST_F(Plugins, TileLoadsTheRectangleOnly) {
    // the same displayed rectangle of a top-down and a bottom-up file: its
    // first stored row is file row 5 or file row 0
    struct Case {
        uint32_t vp;
        int firstStoredRow;
    };
    // The tile covers displayed rows 5 to 7 of 8. In a bottom-up file these are stored rows 2, 1
    // and 0, so the tile's stored order begins with file row 0.
    for (const Case c : {Case{TOP_LEFT, 5}, Case{BOTTOM_LEFT, 0}}) {
        SCOPED_TRACE(c.vp);
        const std::string path = WriteYxt("tile" + std::to_string(c.vp), "IMG", 10, 8, 8, 1, c.vp);
        Bitmap bmp;
        ASSERT_EQ(Eng().LoadFileTile(path.c_str(), &bmp.b, 6, 5, 4, 3, 0, 5, LOAD_ALLOCATE | LOAD_STORE, nullptr,
                                     nullptr, nullptr, nullptr),
                  1);
        EXPECT_EQ(bmp.b.nWidth, 4);
        EXPECT_EQ(bmp.b.nHeight, 3);
        // The tile keeps the file's perspective and is not turned over, which lets one formula
        // serve both cases below.
        EXPECT_EQ(bmp.b.nViewPerspective, static_cast<int>(c.vp));
        for (int r = 0; r < 3; ++r) {
            auto row = bmp.Row(r);
            // The first pixel is 5 * 7 + 6 * 3 = 53 for the top-down file and 0 * 7 + 6 * 3 = 18
            // for the bottom-up one.
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(row[x], static_cast<uint8_t>((r + c.firstStoredRow) * 7 + (x + 6) * 3));
        }
    }
    // a tile ending at the last row and column loads
    const std::string path = WriteYxt("tile_edge", "IMG", 10, 8, 8);
    Bitmap edge;
    EXPECT_EQ(Eng().LoadFileTile(path.c_str(), &edge.b, 0, 0, 10, 8, 0, 5, LOAD_ALLOCATE | LOAD_STORE, nullptr,
                                 nullptr, nullptr, nullptr),
              1);
}

// A tile's columns are the whole load's columns, for every depth the
// plug-in may deliver and every column offset, including pixels of 3, 5, 6
// or 7 bits that straddle a byte; each kept at its own depth.
TEST_F(Plugins, TileColumnsOfEveryDepthAreThoseOfTheWholeLoad) {
    const uint32_t w = 37, h = 4;
    for (uint32_t bpp : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 16u, 24u, 32u}) {
        const std::string path = WriteYxt("cut" + std::to_string(bpp), "IMG", w, h, bpp, 1, TOP_LEFT,
                                          [](uint32_t, uint32_t r, uint32_t x) {
                                              // The product wraps in 32 bits and the shift keeps
                                              // its top byte, so neighbouring bytes do not follow
                                              // a plain ramp and a tile cut at the wrong bit shows
                                              // up as different pixels.
                                              return static_cast<uint8_t>((r * 131 + x * 29 + 17) * 2654435761u >> 24);
                                          });
        Bitmap whole;
        // The whole load is the reference: the tiles are compared with it and not with the bytes
        // of the file.
        const int loaded = Eng().LoadBitmap(path.c_str(), &whole.b, 0, 5, nullptr, nullptr);
        if (loaded != 1) {
            // a depth the bitmaps do not keep is refused the same way both times
            Bitmap tile;
            // This tile lies well inside the 37 x 4 image, so an error can only come from the
            // depth and must be the one the whole load gave.
            EXPECT_EQ(Eng().LoadFileTile(path.c_str(), &tile.b, 3, 1, 5, 2, 0, 5, LOAD_ALLOCATE | LOAD_STORE, nullptr,
                                         nullptr, nullptr, nullptr),
                      loaded)
                << bpp;
            continue;
        }
        const uint32_t kept = static_cast<uint32_t>(whole.b.nBitsPerPixel);
        // Collects one pixel bit by bit, top bit first, so it may cross a byte. At 5 bits, pixel 1
        // is bits 5 to 9: the last three bits of byte 0 and the first two of byte 1.
        auto pixel = [&](const std::vector<uint8_t> &row, uint32_t x) {
            uint32_t v = 0;
            for (uint32_t b = 0; b < kept; ++b) {
                const size_t bit = size_t(x) * kept + b;
                v = v << 1 | ((row[bit / 8] >> (7 - bit % 8)) & 1);
            }
            return v;
        };
        for (uint32_t col : {0u, 1u, 2u, 3u, 5u, 7u, 8u, 11u, 13u, 21u}) {
            // The last width reaches the image's right edge: from column 21 it is 37 - 21 = 16.
            for (uint32_t tw : {1u, 3u, 8u, w - col}) {
                if (col + tw > w) continue;
                SCOPED_TRACE(std::to_string(bpp) + " bits, column " + std::to_string(col) + ", width " +
                             std::to_string(tw));
                Bitmap tile;
                ASSERT_EQ(Eng().LoadFileTile(path.c_str(), &tile.b, static_cast<int>(col), 1, static_cast<int>(tw), 2, 0,
                                             5, LOAD_ALLOCATE | LOAD_STORE, nullptr, nullptr, nullptr, nullptr),
                          1);
                ASSERT_EQ(tile.b.nBitsPerPixel, whole.b.nBitsPerPixel);
                for (int r = 0; r < 2; ++r) {
                    // The tiles start at image row 1, hence the shift by one row against the whole
                    // image.
                    const auto a = whole.Row(r + 1), t = tile.Row(r);
                    size_t bad = 0;
                    for (uint32_t x = 0; x < tw; ++x) bad += pixel(a, col + x) != pixel(t, x);
                    EXPECT_EQ(bad, 0u) << "row " << r;
                }
            }
        }
    }
}

TEST_F(Plugins, RotatedFileLoadsTopLeftUnlessAskedToKeepItsPerspective) {
    // stored 3 wide, 2 high, perspective LEFT_TOP: stored row r is displayed column r
    const std::string path = WriteYxt("vp5", "XPM", 3, 2, 8, 1, LEFT_TOP);
    struct_file_information fi;
    ASSERT_EQ(Eng().FileInfo(path.c_str(), &fi, 0, nullptr), 1);
    // FileInfo states the stored size. The displayed size, 2 x 3, appears only in the loaded
    // bitmap below.
    EXPECT_EQ(fi.Width, 3);
    EXPECT_EQ(fi.ViewPerspective, LEFT_TOP);
    EXPECT_TRUE(fi.Flags & FILEINFO_ROTATED);

    Bitmap turned;
    ASSERT_EQ(Eng().LoadBitmap(path.c_str(), &turned.b, 0, 5, nullptr, nullptr), 1);
    EXPECT_EQ(turned.b.nViewPerspective, TOP_LEFT);
    EXPECT_EQ(turned.b.nWidth, 2);
    EXPECT_EQ(turned.b.nHeight, 3);
    for (int y = 0; y < 3; ++y) {
        // Displayed x is the stored row and displayed y the stored column: x = 1, y = 2 must give
        // 1 * 7 + 2 * 3 = 13.
        auto row = turned.Row(y);
        for (int x = 0; x < 2; ++x) EXPECT_EQ(row[x], static_cast<uint8_t>(x * 7 + y * 3)) << x << "," << y;
    }

    // a tile of the turned image: displayed rows 1-2
    Bitmap tile;
    // Tile coordinates are those of the displayed image, 2 wide and 3 high. Taken as stored
    // coordinates, row 1 with height 2 would run past the file's two rows.
    ASSERT_EQ(Eng().LoadFileTile(path.c_str(), &tile.b, 0, 1, 2, 2, 0, 5, LOAD_ALLOCATE | LOAD_STORE, nullptr,
                                 nullptr, nullptr, nullptr),
              1);
    ASSERT_EQ(tile.b.nWidth, 2);
    ASSERT_EQ(tile.b.nHeight, 2);
    for (int y = 0; y < 2; ++y) {
        auto row = tile.Row(y);
        for (int x = 0; x < 2; ++x) EXPECT_EQ(row[x], static_cast<uint8_t>(x * 7 + (y + 1) * 3)) << x << "," << y;
    }

    _LOADFILEOPTION keep;
    Eng().GetDefaultLoadFileOption(&keep);
    // Added to the defaults with |= so that the other default flags stay as they are.
    keep.Flags |= LOADFILEOPTION_KEEP_PERSPECTIVE;
    Bitmap kept;
    ASSERT_EQ(Eng().LoadBitmap(path.c_str(), &kept.b, 0, 5, &keep, nullptr), 1);
    EXPECT_EQ(kept.b.nViewPerspective, LEFT_TOP);
    EXPECT_EQ(kept.b.nWidth, 3);
    EXPECT_EQ(kept.b.nHeight, 2);
}

// Gathers what PageCallback sees over a load of several pages: how many pages ended and the first
// byte of each page's row 0, which tells the pages apart.
struct PageCount {
    int lastRows = 0;
    std::vector<uint8_t> firstBytes;
    std::vector<std::string> others; // probed between pages to churn the cache
};

int PageCallback(struct_file_information *, struct_YORL_Bitmap *, void *rows, uint32_t flags, int nRow, int nRows,
                 void *ud) {
    auto *pc = static_cast<PageCount *>(ud);
    if (nRow == 0 && nRows > 0) pc->firstBytes.push_back(static_cast<uint8_t *>(rows)[0]);
    // The last row of a page is the moment between two pages. Calling the engine from here makes
    // it look for other plug-ins while the load is still under way.
    if (flags & READ_LAST_ROW) {
        ++pc->lastRows;
        for (const auto &o : pc->others) {
            struct_file_information fi;
            // A value other than 1 ends the load and becomes its result, so a failed probe shows
            // in the test as -100.
            if (Eng().FileInfo(o.c_str(), &fi, 0, nullptr) != 1) return -100;
        }
    }
    return 1;
}

TEST_F(Plugins, AllPagesLoadWhileTheCacheChurnsBetweenPages) {
    // a cache of one: probing other formats between pages would unload the
    // multi-page plug-in if its load context did not hold it
    Eng().PreLoadFilters(0, 1, "");
    const std::string path = WriteYxt("pages", "CAL", 4, 3, 8, 3);
    PageCount pc;
    pc.others = {WriteYxt("churn_xpm", "XPM", 2, 2, 8), WriteYxt("churn_cut", "CUT", 2, 2, 8)};
    Bitmap bmp;
    ASSERT_EQ(Eng().LoadFile(path.c_str(), &bmp.b, 0, 5, LOAD_ALLOCATE | LOAD_STORE | LOAD_ALL_PAGES, PageCallback,
                             &pc, nullptr, nullptr),
              1);
    EXPECT_EQ(pc.lastRows, 3);
    ASSERT_EQ(pc.firstBytes.size(), 3u);
    // The first byte of a page is its zero-based number times 50, so 0, 50, 100 proves that the
    // pages came in order, once each.
    EXPECT_EQ(pc.firstBytes[0], 0);
    EXPECT_EQ(pc.firstBytes[1], 50);
    EXPECT_EQ(pc.firstBytes[2], 100);
    EXPECT_LE(LoadedCount(), 2);
    // every page from the last page number a script can give: the plug-in
    // answers its last page, and no page number follows it
    for (int from : {0x7FFFFFFF, 0x7FFFFFFE}) {
        _LOADFILEOPTION options;
        Eng().GetDefaultLoadFileOption(&options);
        options.PageNumber = from;
        PageCount last;
        Bitmap one;
        ASSERT_EQ(Eng().LoadFile(path.c_str(), &one.b, 0, 5, LOAD_ALLOCATE | LOAD_STORE | LOAD_ALL_PAGES, PageCallback,
                                 &last, &options, nullptr),
                  1)
            << from;
        // Just one entry, 2 * 50 = 100, means that the third page was delivered a single time and
        // nothing was loaded after it.
        EXPECT_EQ(last.firstBytes, std::vector<uint8_t>{100}) << from;
    }
}

TEST_F(Plugins, BitmapListHoldsOneBitmapPerPage) {
    struct Case {
        uint32_t pages;
        int fromPage;
    };
    for (const Case c : {Case{3, 0}, Case{1, 0}, Case{3, 2}}) {
        SCOPED_TRACE(c.pages);
        const std::string path = WriteYxt("list" + std::to_string(c.pages), "CAL", 5, 4, 8, c.pages);
        _LOADFILEOPTION options;
        Eng().GetDefaultLoadFileOption(&options);
        options.PageNumber = c.fromPage;
        HBITMAPLIST list = nullptr;
        ASSERT_EQ(Eng().LoadBitmapList(path.c_str(), &list, 0, 5, &options, nullptr), 1);
        uint32_t count = 0;
        Eng().GetBitmapListCount(list, &count);
        // Page numbers count from 1, and 0 also means the first page. Starting at page 2 of 3
        // leaves 3 - 2 + 1 = 2 bitmaps, whose first bytes are 50 and 100.
        const uint32_t first = c.fromPage > 1 ? static_cast<uint32_t>(c.fromPage) : 1u;
        ASSERT_EQ(count, c.pages - first + 1);
        for (uint32_t i = 0; i < count; ++i) {
            Bitmap item;
            ASSERT_EQ(Eng().GetBitmapListItem(list, i, &item.b), 1);
            std::vector<uint8_t> row(static_cast<size_t>(item.b.nBytesPerLine));
            Eng().GetBitmapRow(&item.b, row.data(), 0, static_cast<uint32_t>(row.size()));
            EXPECT_EQ(row[0], static_cast<uint8_t>((first - 1 + i) * 50));
            // Cleared before the scope ends, or the destructor of Bitmap would free pixels that
            // still belong to the list.
            item.b = {}; // the list owns the data
        }
        Eng().DestroyBitmapList(list);
    }
    // No file "x" was written, yet the answer is -13 and not the -10 of a missing file: the null
    // list pointer is noticed first.
    EXPECT_EQ(Eng().LoadBitmapList("x", nullptr, 0, 5, nullptr, nullptr), -13);
    HBITMAPLIST empty = nullptr;
    ASSERT_EQ(Eng().CreateBitmapList(&empty), 1);
    EXPECT_EQ(Eng().SaveBitmapList((Eng().folder / "none.yxt").c_str(), empty, 108, 24, 0, nullptr), -2);
    Eng().DestroyBitmapList(empty);
}

TEST_F(Plugins, SavedFileLoadsBackPixelExact) {
    const std::string src = WriteYxt("save_src", "IMG", 9, 6, 24);
    Bitmap bmp;
    ASSERT_EQ(Eng().LoadBitmap(src.c_str(), &bmp.b, 0, ORDER_BGR, nullptr, nullptr), 1);
    const std::string dst = (Eng().folder / "saved.yxt").string();
    // The picture came in through the IMG plug-in and goes out through CUT, so reading it back
    // must report format 108.
    ASSERT_EQ(Eng().SaveBitmap(dst.c_str(), &bmp.b, 108 /* CUT */, 24, 0, nullptr), 1);
    Bitmap back;
    struct_file_information fi;
    ASSERT_EQ(Eng().LoadBitmap(dst.c_str(), &back.b, 0, ORDER_BGR, nullptr, &fi), 1);
    EXPECT_EQ(fi.Format, 108);
    ASSERT_EQ(back.b.nWidth, 9);
    // Whole rows are compared, any padding at their end included.
    for (int r = 0; r < 6; ++r) EXPECT_EQ(back.Row(r), bmp.Row(r)) << r;
}

// Supplies the rows of the save as 8-bit indexes, row * 40 + x. The highest is 3 * 40 + 5 = 125,
// within the palette, and no index occurs twice, so a misplaced row or pixel is noticed.
int IndexRows(struct_YORL_Bitmap *, void *buffer, uint32_t row, uint32_t, void *) {
    auto *p = static_cast<uint8_t *>(buffer);
    for (int x = 0; x < 6; ++x) p[x] = static_cast<uint8_t>(row * 40 + x);
    return 1;
}

TEST_F(Plugins, SaveRowsAreConvertedToTheDepthThePluginAsksFor) {
    // an 8-bit palette source written at 24 bits: each index becomes its colour
    Bitmap src;
    // Only the size and depth are set up here; the pixels come from IndexRows during the save.
    Eng().InitBitmap(&src.b, 6, 4, 8);
    RGBQUAD pal[256];
    // RGBQUAD is ordered blue, green, red. Index 41 is blue 41, green 214, red 20, so swapped
    // channels do not go unnoticed.
    for (int i = 0; i < 256; ++i) pal[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
    src.b.hPalette = Eng().CreatePalette(pal, 256);
    const std::string dst = (Eng().folder / "deep.yxt").string();
    ASSERT_EQ(Eng().SaveFile(dst.c_str(), &src.b, 108, 24, 0, SAVE_OPTIMIZED_PALETTE, IndexRows, nullptr, nullptr), 1);
    Bitmap back;
    ASSERT_EQ(Eng().LoadBitmap(dst.c_str(), &back.b, 0, ORDER_BGR, nullptr, nullptr), 1);
    ASSERT_EQ(back.b.nBitsPerPixel, 24);
    for (int r = 0; r < 4; ++r) {
        auto row = back.Row(r);
        for (int x = 0; x < 6; ++x) {
            const RGBQUAD &c = pal[r * 40 + x];
            EXPECT_EQ(row[x * 3], c.rgbBlue);
            EXPECT_EQ(row[x * 3 + 1], c.rgbGreen);
            EXPECT_EQ(row[x * 3 + 2], c.rgbRed);
        }
    }
}

TEST_F(Plugins, BitmapSavedAtAFormatDefaultOfFewerBitsIsReducedFirst) {
    const std::string src = WriteYxt("reduce_src", "IMG", 12, 7, 24);
    Bitmap bmp;
    ASSERT_EQ(Eng().LoadBitmap(src.c_str(), &bmp.b, 0, ORDER_BGR, nullptr, nullptr), 1);
    const std::string dst = (Eng().folder / "reduced.yxt").string();
    // 0 bits: the CUT default of 8, reached through an optimised palette
    ASSERT_EQ(Eng().SaveBitmap(dst.c_str(), &bmp.b, 108, 0, 0, nullptr), 1);
    struct_file_information fi;
    ASSERT_EQ(Eng().FileInfo(dst.c_str(), &fi, 0, nullptr), 1);
    EXPECT_EQ(fi.BitsPerPixel, 8);
    EXPECT_EQ(fi.Width, 12);
    EXPECT_EQ(bmp.b.nBitsPerPixel, 24) << "the caller's bitmap is left as it was";
}

int StopSaveAt3(struct_YORL_Bitmap *, void *buffer, uint32_t row, uint32_t, void *) {
    // Neither the 1 that continues nor a negative error code, so 5 can reach the caller only if
    // the save passes the callback's answer on unchanged.
    if (row == 3) return 5;
    // 27 bytes are the 9 pixels of 3 bytes in one row; the count must follow the width and depth
    // given to InitBitmap below.
    std::memset(buffer, 0x42, 27);
    return 1;
}

TEST_F(Plugins, SaveCallbackStopEndsTheSaveWithItsValue) {
    Bitmap bmp;
    Eng().InitBitmap(&bmp.b, 9, 6, 24);
    const std::string dst = (Eng().folder / "stopped.yxt").string();
    EXPECT_EQ(Eng().SaveFile(dst.c_str(), &bmp.b, 108, 24, 0, 0, StopSaveAt3, nullptr, nullptr), 5);
    // No test plug-in reports format 999, so the save is refused before the callback matters.
    EXPECT_EQ(Eng().SaveFile(dst.c_str(), &bmp.b, 999, 24, 0, 0, StopSaveAt3, nullptr, nullptr), -16);
    // only multi-resolution images take tiles
    const std::string cut = WriteYxt("tiled", "CUT", 9, 6, 24);
    EXPECT_EQ(Eng().SaveFileTile(cut.c_str(), &bmp.b, 0, 0, StopSaveAt3, nullptr, nullptr), -16);
    EXPECT_EQ(Eng().SaveFileTile((Eng().folder / "absent").c_str(), &bmp.b, 0, 0, nullptr, nullptr, nullptr), -10);
}

TEST_F(Plugins, EightThreadsLoadDifferentFormatsAtOnce) {
    Eng().PreLoadFilters(0, 2, ""); // fewer slots than formats: eviction runs while others load
    // XBM is left out because its plug-in cannot load. With five codes for eight files, threads 5,
    // 6 and 7 use the same plug-ins as threads 0, 1 and 2.
    const char *codes[] = {"CAL", "IMG", "ICA", "XPM", "CUT"};
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i)
        files.push_back(WriteYxt("thread" + std::to_string(i), codes[i % 5], 33 + i, 17, i % 2 ? 8 : 24, 1, TOP_LEFT,
                                 [i](uint32_t, uint32_t r, uint32_t x) { return static_cast<uint8_t>(i + r + x); }));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // i is copied because the loop changes it while the threads run. Everything else is taken
        // by reference and stays alive until the joins below.
        threads.emplace_back([&, i] {
            for (int round = 0; round < 15; ++round) {
                Bitmap bmp;
                if (Eng().LoadBitmap(files[i].c_str(), &bmp.b, 0, 5, nullptr, nullptr) != 1) {
                    // After a failed load the bitmap may have no row data, so the round ends here
                    // and row[2] is not touched.
                    ++failures;
                    continue;
                }
                auto row = bmp.Row(4);
                // Byte 2 of row 4 is i + 4 + 2 at both depths, as the pattern counts bytes.
                // Pattern and width both depend on i, so a picture mixed up with another thread's
                // is caught.
                if (row[2] != static_cast<uint8_t>(i + 4 + 2) || bmp.b.nWidth != 33 + i) ++failures;
            }
        });
    }
    // All threads must have ended before the count is read and before the files list they refer to
    // goes away.
    for (auto &t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
