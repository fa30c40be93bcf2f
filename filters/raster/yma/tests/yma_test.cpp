// YMA: pages written by a test-only writer that mirrors the reader load back
// to the source pixels; header variants, repeats, pairs, bad streams.
#include "flt_test_util.h"
#include "yma_writer.h"

#include <yx/yxkernel.h>

#include <cstring>

using namespace flttest;
using ymatest::Row;

namespace {

// Common form for loaded and hand-built pages. Row order and colour sense are already normalised,
// so two pages can be compared whatever their files' orientation or palette.
struct Page {
    int w = 0, h = 0;
    std::vector<Row> rows; // top row first, 1 = black
};

// Loads a file at 1 bit per pixel and rewrites it in Page form. When the load fails, its status is
// returned and out keeps its old contents.
int LoadPage(const std::string &path, Page &out, int *pVp = nullptr) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    const int st = Y_LoadBitmap(path.c_str(), &bmp, 1, ORDER_BGR, nullptr, nullptr);
    if (st != YX_OK) return st;
    out.w = bmp.nWidth;
    out.h = bmp.nHeight;
    if (pVp) *pVp = bmp.nViewPerspective;
    RGBQUAD pal[2];
    Y_GetPaletteEntries(bmp.hPalette, 0, 2, pal);
    // A dark entry 0 means that 0 bits are black, so each bit is flipped while it is copied.
    const bool invert = pal[0].rgbRed == 0; // make 1 = black
    // Rows get one spare byte past the rounded-up width, as the writer's own reference row does: a
    // width of 9 gives 3 bytes.
    out.rows.assign(static_cast<size_t>(out.h), Row((static_cast<size_t>(out.w) + 7) / 8 + 1, 0));
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < out.h; ++y) {
        Y_GetBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
        // In a bottom-left bitmap row 0 is the lowest one: with 10 rows, y = 0 lands in rows[9].
        const int top = bmp.nViewPerspective == BOTTOM_LEFT ? out.h - 1 - y : y;
        Row &r = out.rows[static_cast<size_t>(top)];
        for (int x = 0; x < out.w; ++x) {
            const int bit = ((row[static_cast<size_t>(x) >> 3] >> (7 - (x & 7))) & 1) ^ (invert ? 1 : 0);
            if (bit) r[static_cast<size_t>(x) >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return YX_OK;
}

::testing::AssertionResult Same(const Page &a, const Page &b) {
    // Only pixels inside the width are compared below, so differing padding bits do not count as a
    // mismatch. The message gives the size of b, the page under test.
    if (a.w != b.w || a.h != b.h) return ::testing::AssertionFailure() << "size " << b.w << "x" << b.h;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            if (ymatest::Pixel(a.rows[static_cast<size_t>(y)], x) != ymatest::Pixel(b.rows[static_cast<size_t>(y)], x))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y;
    return ::testing::AssertionSuccess();
}

// The file's rows in storage order with bit 1 as the flags' second palette entry.
std::vector<uint8_t> Encode(const Page &pg, int pairMode, uint8_t flags) {
    // Bits 0x30 of the flags choose the row order: 0x2F and 0x30 store the top row first, 0x00 and
    // 0x4F the bottom row first.
    const bool bottomUp = (flags & 0x30) < 0x20;
    const bool oneIsBlack = (flags & 0x0F) != 0;
    std::vector<Row> rows;
    for (int i = 0; i < pg.h; ++i) {
        Row r = pg.rows[static_cast<size_t>(bottomUp ? pg.h - 1 - i : i)];
        // This flips the padding bits too, which does not matter because the writer looks only at
        // columns below the width.
        if (!oneIsBlack)
            for (auto &b : r) b = static_cast<uint8_t>(~b);
        rows.push_back(r);
    }
    // Each page needs a new Writer, since its models, items and bits carry over from one Write to
    // the next.
    return ymatest::Writer(pg.w, pairMode, flags).Write(rows);
}

// A 64-bit hash that depends on byte order. The multiplication wraps, which is well defined for
// unsigned values. The constants must stay as they are, or the pinned value in the test below no
// longer matches.
uint64_t Fnv(const std::vector<uint8_t> &b) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t c : b) h = (h ^ c) * 1099511628211ull;
    return h;
}

class Yma : public ::testing::Test {
protected:
    void SetUp() override { dir = TempDir("yma"); }
    std::string dir;
};

TEST_F(Yma, NetpbmPagesLoadToTheirPixels) {
    // Widths 1, 7 and 9 end inside a byte. Odd heights such as 33 and 23 leave a last row without
    // a partner, which takes a path of its own in the writer.
    const char *sources[] = {
        "pbmtext -builtin fixed 'YMA pages, second format' | pamenlarge -xscale 1 -yscale 2",
        "pgmramp -diagonal 301 211 | pamditherbw -floyd -randomseed=3",
        "pgmnoise -randomseed=1 1 40 | pamditherbw -threshold",
        "pgmnoise -randomseed=2 7 33 | pamditherbw -threshold",
        "pgmnoise -randomseed=3 9 34 | pamditherbw -threshold",
        "pgmnoise -randomseed=5 2479 23 | pamditherbw -threshold",
        "pgmnoise -randomseed=6 1000 200 | pamditherbw -threshold", // rescales every busy model
        "pbmtext -builtin fixed 'A page' | pnmpad -white -left 900 -right 1500 -top 300 -bottom 501",
    };
    struct Variant {
        int pairMode;
        // Together these cover pair modes 0, 1 and 2, both row orders and both colour senses. Only
        // 0x4F reaches 0x40, where the third run symbol escapes to 6 bits instead of 3.
        uint8_t flags;
    } variants[] = {{0, 0x2F}, {2, 0x2F}, {1, 0x00}, {2, 0x4F}, {2, 0x30}};
    int n = 0;
    for (const char *cmd : sources) {
        const std::string pbm = dir + "/src" + std::to_string(n++) + ".pbm";
        Sh(std::string(cmd) + " | pamtopnm > " + pbm);
        Page src;
        // The library's own reading of the PBM file is the reference that every variant is
        // compared with.
        ASSERT_EQ(LoadPage(pbm, src), YX_OK);
        for (const auto &v : variants) {
            SCOPED_TRACE(std::string(cmd) + " pair " + std::to_string(v.pairMode) + " flags " + std::to_string(v.flags));
            const std::string f = dir + "/page.yma";
            WriteFile(f, Encode(src, v.pairMode, v.flags));
            struct_file_information fi{};
            ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, 0, nullptr), YX_OK);
            EXPECT_EQ(fi.Format, FILE_YORL1BITA);
            EXPECT_EQ(fi.ViewPerspective, (v.flags & 0x30) >= 0x20 ? TOP_LEFT : BOTTOM_LEFT);
            Page back;
            ASSERT_EQ(LoadPage(f, back), YX_OK);
            EXPECT_TRUE(Same(src, back));
        }
    }
}

TEST_F(Yma, LongRunsRepeatsAndThePinnedStream) {
    Page pg;
    pg.w = 3000;
    pg.h = 61;
    // 3000 pixels take 375 bytes, plus the spare one.
    pg.rows.assign(61, Row(376, 0));
    // Blackens columns x0 up to but not including x1 in row y.
    auto ink = [&](int y, int x0, int x1) {
        for (int x = x0; x < x1; ++x) pg.rows[static_cast<size_t>(y)][static_cast<size_t>(x) >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    };
    ink(3, 0, 3000);
    ink(4, 1, 2999);
    // Coded as a white run of 600 and a black run of 2300. Both are 512 or more, so each needs all
    // three run symbols.
    ink(10, 600, 2900);
    // The left edge moves one pixel per row and the right edge two: row 20 covers 120 to 179, row
    // 21 covers 121 to 181.
    for (int y = 20; y < 40; ++y) ink(y, 100 + y, 140 + 2 * y); // many vertical 4s
    ink(50, 2990, 3000);
    // Both values mean top row first with 1 as black, so the same rows are coded. They differ in
    // the escape width of the third run symbol.
    for (uint8_t flags : {uint8_t{0x2F}, uint8_t{0x6F}}) {
        const auto bytes = Encode(pg, 2, flags);
        const std::string f = dir + "/runs.yma";
        WriteFile(f, bytes);
        Page back;
        ASSERT_EQ(LoadPage(f, back), YX_OK);
        EXPECT_TRUE(Same(pg, back));
        if (flags == 0x2F) {
            // The round trip cannot notice a change in the models, because writer and reader share
            // them. The pinned size and hash can: 24 header bytes and 45 bytes of stream.
            EXPECT_EQ(bytes.size(), 69u);
            EXPECT_EQ(Fnv(bytes), 7632929089170064058ull);
        }
    }
}

TEST_F(Yma, BadStreamsAnswerAStatus) {
    auto header = [](int w, int h, int pairMode) {
        std::vector<uint8_t> b(24, 0);
        std::memcpy(b.data(), "YORL", 4);
        b[16] = static_cast<uint8_t>(w);
        b[18] = static_cast<uint8_t>(h);
        b[20] = 1;
        b[21] = 0x2F;
        b[22] = static_cast<uint8_t>(pairMode);
        return b;
    };
    // the pair model escapes to two new nibbles 0 and 12: modes 0 and 12
    std::vector<int> bits;
    yx::yma::HuffModel pair(188), nibble(64);
    pair.Path(pair.Escape(), bits);
    // Each nibble is added and updated before the next path is taken, because the reader's tree
    // has changed by then too. The reader joins them to 16 * 0 + 12 = 12, splits that into modes 0
    // and 12, and TakeMode answers 0 for the second.
    for (int v : {0, 12}) {
        nibble.Path(nibble.Escape(), bits);
        for (int i = 3; i >= 0; --i) bits.push_back((v >> i) & 1);
        nibble.Add(v);
        nibble.Update(v);
    }
    std::vector<uint8_t> twelve((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) twelve[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    struct Case {
        const char *name;
        std::vector<uint8_t> stream;
        int status;
    } cases[] = {
        {"second mode 12", twelve, 0},
        // the pair model's end symbol: modes 11 and 12
        {"end symbol", {0x00}, 0},
        {"no stream", {}, -7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Pair mode 0 has no pair bits, so the stream starts directly with a mode symbol.
        auto b = header(16, 4, 0);
        b.insert(b.end(), c.stream.begin(), c.stream.end());
        WriteFile(dir + "/bad.yma", b);
        Page back;
        EXPECT_EQ(LoadPage(dir + "/bad.yma", back), c.status);
    }
    // a real page cut short
    Page pg;
    Sh("pgmnoise -randomseed=8 200 100 | pamditherbw -threshold > " + dir + "/n.pbm");
    ASSERT_EQ(LoadPage(dir + "/n.pbm", pg), YX_OK);
    const auto whole = Encode(pg, 2, 0x2F);
    // The cuts fall inside the 24-byte header, right after it, halfway through the file and two
    // bytes before its end. Which status comes back depends on where the data runs out, so several
    // are accepted.
    for (size_t cut : {size_t{10}, size_t{24}, whole.size() / 2, whole.size() - 2}) {
        WriteFile(dir + "/cut.yma", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
        Page back;
        const int st = LoadPage(dir + "/cut.yma", back);
        EXPECT_TRUE(st == -7 || st == YX_ERR_FORMAT || st == 0) << cut << ": " << st;
    }
    // garbage after a good header: a status, never a hang
    auto junk = header(500, 300, 2);
    // 151 is odd, so the low byte runs through all 256 values before repeating, and the junk is
    // the same on every run.
    for (int i = 0; i < 4000; ++i) junk.push_back(static_cast<uint8_t>(i * 151 + 11));
    WriteFile(dir + "/junk.yma", junk);
    Page back;
    EXPECT_NE(LoadPage(dir + "/junk.yma", back), 999);
}

} // namespace
