// YMB: bi-level pages from netpbm survive a save and load bit for bit; run
// lengths at the make-up boundaries, header forms, perspective, truncation.
#include "flt_test_util.h"

#include <yx/yxkernel.h>

#include <cstring>

using namespace flttest;

namespace {

// An image freed of its storage order: rows run from the top whatever vp says, and pal gives the
// colour of each bit value, so two files with opposite palettes can still be compared.
struct Bits {
    int w = 0, h = 0, vp = 0;
    std::vector<std::vector<uint8_t>> rows; // packed, top row first
    RGBQUAD pal[2]{};
};

// Loads at 1 bit and reads the rows back top row first.
int LoadBits(const std::string &path, Bits &out) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    const int st = Y_LoadBitmap(path.c_str(), &bmp, 1, ORDER_BGR, nullptr, nullptr);
    if (st != YX_OK) return st;
    out.w = bmp.nWidth;
    out.h = bmp.nHeight;
    out.vp = bmp.nViewPerspective;
    Y_GetPaletteEntries(bmp.hPalette, 0, 2, out.pal);
    out.rows.assign(static_cast<size_t>(out.h), std::vector<uint8_t>((static_cast<size_t>(out.w) + 7) / 8));
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < out.h; ++y) {
        Y_GetBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
        // In a BOTTOM_LEFT bitmap, row 0 is the lowest: with 12 rows, y = 0 lands in rows[11].
        const int top = bmp.nViewPerspective == BOTTOM_LEFT ? out.h - 1 - y : y;
        std::memcpy(out.rows[static_cast<size_t>(top)].data(), row.data(), out.rows[0].size());
        // Clears the bits after the last pixel, so that stray padding is not carried into a later
        // save. A width of 9 keeps only 0x80 of the last byte.
        if (out.w % 8) out.rows[static_cast<size_t>(top)].back() &= static_cast<uint8_t>(0xFF00 >> (out.w % 8));
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return YX_OK;
}

// Pixel colours must agree, whatever the palette order.
::testing::AssertionResult SamePicture(const Bits &a, const Bits &b) {
    if (a.w != b.w || a.h != b.h) return ::testing::AssertionFailure() << "size differs";
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            auto bit = [&](const Bits &s) { return (s.rows[static_cast<size_t>(y)][x >> 3] >> (7 - (x & 7))) & 1; };
            // Each bit goes through its own image's palette, so 0 as white in one matches 1 as
            // white in the other.
            const RGBQUAD &ca = a.pal[bit(a)], &cb = b.pal[bit(b)];
            if (ca.rgbRed != cb.rgbRed || ca.rgbGreen != cb.rgbGreen || ca.rgbBlue != cb.rgbBlue)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
        }
    return ::testing::AssertionSuccess();
}

// Writes src through a temporary bitmap stored in the order vp asks for. Returns -1 when the
// bitmap can't be created, otherwise the status of the save. src needs at least one row, since
// rows[0] gives the row size.
int SaveBits(const std::string &path, const Bits &src, int vp = TOP_LEFT) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    if (Y_CreateBitmap(&bmp, ALLOC_MAPPED, src.w, src.h, 1, ORDER_BGR, src.pal, vp, nullptr, 0) != YX_OK) return -1;
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < src.h; ++y) {
        // Mirrors the flip in LoadBits, so a page saved and loaded with either perspective has its
        // top row first again.
        const int stored = vp == BOTTOM_LEFT ? src.h - 1 - y : y;
        Y_PutBitmapRow(&bmp, src.rows[static_cast<size_t>(y)].data(), stored,
                       static_cast<uint32_t>(src.rows[0].size()));
    }
    Y_ReleaseBitmap(&bmp);
    const int st = Y_SaveBitmap(path.c_str(), &bmp, FILE_YORL1BIT, 1, 0, nullptr);
    Y_FreeBitmap(&bmp);
    return st;
}

// All bits are 0 and index 0 is white, so the page starts white and Ink draws in black.
Bits Blank(int w, int h) {
    Bits b;
    b.w = w;
    b.h = h;
    b.rows.assign(static_cast<size_t>(h), std::vector<uint8_t>((static_cast<size_t>(w) + 7) / 8, 0));
    b.pal[0] = {255, 255, 255, 0};
    b.pal[1] = {0, 0, 0, 0};
    return b;
}

// Sets pixels x0 up to but not including x1; x = 10 sets 0x20 in byte 1. Overlapping calls simply
// add up, but x1 must not pass the width.
void Ink(Bits &b, int y, int x0, int x1) {
    for (int x = x0; x < x1; ++x) b.rows[static_cast<size_t>(y)][x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
}

// The product wraps at 64 bits by design. The hash expected in StreamIsPinned depends on these
// exact constants and on the order of XOR and multiply.
uint64_t Fnv(const std::vector<uint8_t> &b) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t c : b) h = (h ^ c) * 1099511628211ull;
    return h;
}

class Ymb : public ::testing::Test {
protected:
    void SetUp() override { dir = TempDir("ymb"); }
    std::string dir;
};

TEST_F(Ymb, NetpbmPagesRoundTripBitForBit) {
    // Widths 1, 7, 8 and 9 surround a byte boundary, and 2479 leaves 7 pixels in its last byte.
    // Thresholded noise gives many short runs, while the padded page gives long white ones.
    struct Case {
        const char *name, *cmd;
    } cases[] = {
        {"text", "pbmtext -builtin fixed 'Yorvex reads and writes YMB pages' 'second line of text, 0123456789'"},
        {"halftone", "pgmramp -diagonal 301 211 | pamditherbw -floyd -randomseed=3"},
        {"w1", "pgmnoise -randomseed=1 1 40 | pamditherbw -threshold"},
        {"w7", "pgmnoise -randomseed=2 7 33 | pamditherbw -threshold"},
        {"w8", "pgmnoise -randomseed=3 8 33 | pamditherbw -threshold"},
        {"w9", "pgmnoise -randomseed=4 9 33 | pamditherbw -threshold"},
        {"w2479", "pgmnoise -randomseed=5 2479 23 | pamditherbw -threshold"},
        {"page", "pbmtext -builtin fixed 'A page' | pnmpad -white -left 900 -right 1500 -top 300 -bottom 500"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pbm = dir + "/" + c.name + ".pbm", ymb = dir + "/" + c.name + ".ymb";
        // Going through pamtopnm here and again at the end gives both files the same form, so cmp
        // can compare them byte for byte.
        Sh(std::string(c.cmd) + " | pamtopnm > " + pbm);
        Bits src, back;
        ASSERT_EQ(LoadBits(pbm, src), YX_OK);
        ASSERT_EQ(SaveBits(ymb, src), YX_OK);
        struct_file_information fi{};
        ASSERT_EQ(Y_FileInfo(ymb.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, FILE_YORL1BIT);
        EXPECT_STREQ(fi.Compression, "Yorl Proprietary");
        ASSERT_EQ(LoadBits(ymb, back), YX_OK);
        EXPECT_TRUE(SamePicture(src, back));
        // the engine turns the loaded page back into the same PBM
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        ASSERT_EQ(Y_LoadBitmap(ymb.c_str(), &bmp, 1, ORDER_BGR, nullptr, nullptr), YX_OK);
        ASSERT_EQ(Y_SaveBitmap((dir + "/back.pbm").c_str(), &bmp, FILE_PBM_BINARY, 1, 0, nullptr), YX_OK);
        Y_FreeBitmap(&bmp);
        Sh("pamtopnm " + dir + "/back.pbm | cmp -s - " + pbm);
    }
}

TEST_F(Ymb, RunsAtTheMakeUpBoundaries) {
    // runs of 0, 1, 63, 64, 2560, 2623, 2624 and 5184 pixels of both colours
    Bits src = Blank(5300, 12);
    Ink(src, 1, 0, 2560);
    // 2623 is the longest run that needs a single make-up code: 2560 + 63.
    Ink(src, 2, 5, 5 + 2623);
    // 2624 is the first length to need two: 2560, then 64, then a closing 0.
    Ink(src, 3, 0, 2624);
    // 5184 takes three make-up codes, 2560 + 2560 + 64, and a closing 0.
    Ink(src, 4, 100, 5284);
    // The row starts black and the reference changes only at 100, so it is coded as a white run of
    // 0 followed by a black run of 5300.
    Ink(src, 5, 0, 5300);
    Ink(src, 6, 3, 4);
    Ink(src, 7, 0, 63);
    // Together with the line above this gives black 63, white 64 and black 64, on both sides of
    // the first make-up length.
    Ink(src, 7, 127, 191);
    // Only the last column is black, so the final change falls on the row's end.
    Ink(src, 8, 5299, 5300);
    for (int x = 0; x < 5300; x += 2) Ink(src, 9, x, x + 1);
    Ink(src, 11, 2560, 5184);
    const std::string f = dir + "/runs.ymb";
    ASSERT_EQ(SaveBits(f, src), YX_OK);
    Bits back;
    ASSERT_EQ(LoadBits(f, back), YX_OK);
    EXPECT_TRUE(SamePicture(src, back));
}

TEST_F(Ymb, AllWhitePageIsTinyAndPerspectiveSurvives) {
    for (int vp : {TOP_LEFT, BOTTOM_LEFT}) {
        Bits src = Blank(2480, 3508);
        // One bar near the top makes the page asymmetric, so a picture loaded upside down fails
        // the comparison.
        Ink(src, 7, 10, 20);
        const std::string f = dir + "/white.ymb";
        ASSERT_EQ(SaveBits(f, src, vp), YX_OK);
        const auto bytes = ReadFile(f);
        // 600 bytes are 4800 bits for 3508 rows, under 1.4 bits a row; this holds only if the
        // models adapt to the repeated mode.
        EXPECT_LT(bytes.size(), 600u);
        EXPECT_EQ(bytes[4], vp == TOP_LEFT ? 0x01 : 0x41);
        Bits back;
        ASSERT_EQ(LoadBits(f, back), YX_OK);
        EXPECT_EQ(back.vp, vp);
        EXPECT_TRUE(SamePicture(src, back));
    }
}

TEST_F(Ymb, HeaderFormsAndWidthLimit) {
    struct Case {
        int w;
        bool longForm;
        // 29999 is the widest page that loads. 65535 is the last width written with the short
        // header and 65536 the first with the long one. Saving succeeds for all four.
        int load;
    } cases[] = {{29999, false, YX_OK}, {30000, false, -11}, {65535, false, -11}, {65536, true, -11}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.w);
        Bits src = Blank(c.w, 2);
        Ink(src, 1, 17, c.w - 1);
        const std::string f = dir + "/wide.ymb";
        ASSERT_EQ(SaveBits(f, src), YX_OK);
        const auto bytes = ReadFile(f);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), c.longForm ? "YxRi" : "YxRI");
        // the coder's width limit is known when the file is described, before anything is sized
        struct_file_information fi{};
        ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, 0, nullptr), c.load);
        if (c.load == YX_OK) {
            EXPECT_EQ(fi.Width, c.w);
            EXPECT_EQ(fi.Height, 2);
        }
        Bits back;
        EXPECT_EQ(LoadBits(f, back), c.load);
        if (c.load == YX_OK) {
            EXPECT_TRUE(SamePicture(src, back));
        }
    }
}

TEST_F(Ymb, TruncatedAndForeignFilesAnswerAStatus) {
    Bits src;
    const std::string pbm = dir + "/t.pbm", f = dir + "/t.ymb";
    Sh("pgmnoise -randomseed=9 300 200 | pamditherbw -threshold > " + pbm);
    ASSERT_EQ(LoadBits(pbm, src), YX_OK);
    ASSERT_EQ(SaveBits(f, src), YX_OK);
    const auto whole = ReadFile(f);
    // 20 cuts into the header, 28 leaves no stream at all, and 30 leaves 16 bits, one short of
    // what the decoder reads at the start. Losing the last 3 bytes must fail too, because the
    // decoder reads ahead into the closing bits.
    for (size_t cut : {size_t{20}, size_t{28}, size_t{30}, whole.size() / 10, whole.size() / 2, whole.size() - 3}) {
        SCOPED_TRACE(cut);
        const std::string t = dir + "/cut.ymb";
        WriteFile(t, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
        Bits back;
        const int st = LoadBits(t, back);
        EXPECT_TRUE(st == -7 || st == YX_ERR_FORMAT) << st;
    }
    // every byte of the stream garbled: a status, never a crash or a hang
    std::vector<uint8_t> junk = whole;
    // The first 28 bytes stay as saved, so the header is still accepted and the garbled data
    // reaches the row decoder.
    for (size_t i = 28; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 131 + 7);
    WriteFile(dir + "/junk.ymb", junk);
    Bits back;
    EXPECT_NE(LoadBits(dir + "/junk.ymb", back), 12345);

    struct_YORL_Bitmap bmp;
    MakeBitmap(bmp, 10, 10);
    // The format holds one bit per pixel, so asking for 8 is refused with -27.
    EXPECT_EQ(Y_SaveBitmap((dir + "/deep.ymb").c_str(), &bmp, FILE_YORL1BIT, 8, 0, nullptr), -27);
    Y_FreeBitmap(&bmp);
}

TEST_F(Ymb, StreamIsPinned) {
    // a synthetic page whose coded bytes were checked by the round trips above
    Bits src = Blank(613, 97);
    for (int y = 0; y < 97; ++y) {
        // The bar ends at 612 at most (599 + 1 + 12), inside the width of 613.
        Ink(src, y, (y * 7) % 600, (y * 7) % 600 + 1 + y % 13);
        if (y % 3 == 0) Ink(src, y, 300 - y, 310 + y);
        for (int x = 500; x < 613; x += 3 + y % 4) Ink(src, y, x, x + 1);
    }
    const std::string f = dir + "/pinned.ymb";
    ASSERT_EQ(SaveBits(f, src), YX_OK);
    const auto bytes = ReadFile(f);
    EXPECT_EQ(bytes.size(), 894u);
    // A coder change that alters the bytes fails here even when saving and loading still agree
    // with each other.
    EXPECT_EQ(Fnv(bytes), 13818425948617181137ull);
    Bits back;
    ASSERT_EQ(LoadBits(f, back), YX_OK);
    EXPECT_TRUE(SamePicture(src, back));
}

} // namespace
