// JBIG: the coder and the plug-in against jbigkit's pbmtojbg and jbgtopbm.
#include "jbg_internal.h"

#include "flt_test_util.h"
#include "plugin_call.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace flttest;

namespace {

// A bi-level picture: rows of ceil(w / 8) bytes, most significant bit first,
// 1 = black.
struct Bits {
    // Pixels outside w and h are not checked by Get and Set, so callers keep x and y in range. The
    // unused low bits of a row's last byte stay zero in pictures built here, which lets whole
    // vectors be compared byte for byte.
    int w = 0, h = 0;
    std::vector<uint8_t> v;
    // Rows end on a byte boundary with no further padding: w = 203 gives 210 / 8 = 26 bytes, with
    // five spare bits in the last one.
    int Bpl() const { return (w + 7) / 8; }
    // For x = 10 this reads byte 1 of the row and shifts it right by 7 - 2 = 5, since the leftmost
    // pixel is the top bit.
    int Get(int x, int y) const { return (v[static_cast<size_t>(y) * Bpl() + x / 8] >> (7 - x % 8)) & 1; }
    void Set(int x, int y, int b) {
        uint8_t &c = v[static_cast<size_t>(y) * Bpl() + x / 8];
        c = static_cast<uint8_t>(b ? c | (0x80 >> (x % 8)) : c & ~(0x80 >> (x % 8)));
    }
};

// Something like a page of text: glyph-sized blots on lines, a band of
// noise, rules and blank space (typical lines).
Bits TextPage(int w, int h, unsigned seed) {
    Bits b;
    b.w = w;
    b.h = h;
    b.v.assign(static_cast<size_t>(b.Bpl()) * h, 0);
    // The standard fixes the output of mt19937 for a given seed, so the same w, h and seed give
    // the same page on every run and platform.
    std::mt19937 rng(seed);
    // The margin of 12 rows keeps the 10 glyph rows inside the page. A page of 8 rows fails 4 + 12
    // < 8 at once, so it gets no glyphs, only the noise and the rule below.
    for (int y0 = 4; y0 + 12 < h; y0 += 16)
        for (int x0 = 3; x0 + 8 < w; x0 += 9 + static_cast<int>(rng() % 3)) {
            if (rng() % 7 == 0) continue;
            const uint32_t glyph = rng();
            // The glyph's 32 random bits are spread over 70 pixels, so rows share bits. The
            // remainder by 29 bounds the shift: the last pixel would need bit 9 * 3 + 6 = 33,
            // which is past the word, and takes bit 4 instead. The (dx + dy) % 5 test cuts white
            // diagonals through the blot.
            for (int dy = 0; dy < 10; ++dy)
                for (int dx = 0; dx < 7; ++dx)
                    if ((glyph >> ((dy * 3 + dx) % 29)) & 1 && (dx + dy) % 5 != 0) b.Set(x0 + dx, y0 + dy, 1);
        }
    // Noise sets and clears pixels, so it replaces whatever glyph parts lie in these six rows. The
    // second bound matters on low pages: with h = 8 the band is rows 4 to 7.
    for (int y = h / 2; y < h / 2 + 6 && y < h; ++y)
        for (int x = 0; x < w; ++x) b.Set(x, y, rng() & 1);
    // This runs last so that the rule is solid even where the noise band reaches it, as row 6 does
    // on a page of 8 rows. It needs h to be at least 2.
    for (int x = 0; x < w; ++x) b.Set(x, h - 2, 1);
    return b;
}

// A P4 body has the same layout as Bits (byte-aligned rows, top bit first, 1 = black), so the
// pixels are appended unconverted.
void WritePbm(const std::string &path, const Bits &b) {
    std::string head = "P4\n" + std::to_string(b.w) + " " + std::to_string(b.h) + "\n";
    std::vector<uint8_t> f(head.begin(), head.end());
    f.insert(f.end(), b.v.begin(), b.v.end());
    WriteFile(path, f);
}

// Binary PBM or PGM as netpbm writes them: header fields, one byte of space.
bool ReadNetpbm(const std::string &path, int &w, int &h, int &maxval, std::vector<uint8_t> &data) {
    // w, h and maxval are set only once the magic number has matched. The data is everything
    // behind the header, without a check against w and h, so a body of the wrong length shows up
    // when the caller compares it.
    std::vector<uint8_t> f = ReadFile(path);
    if (f.size() < 3 || f[0] != 'P' || (f[1] != '4' && f[1] != '5')) return false;
    size_t i = 2;
    // Skips white space and comment lines, then reads digits and stops on the byte after them. The
    // order of calls therefore has to follow the order of the header fields; a field without
    // digits gives 0.
    auto num = [&] {
        while (i < f.size() && (isspace(f[i]) || f[i] == '#')) {
            if (f[i] == '#')
                while (i < f.size() && f[i] != '\n') ++i;
            else
                ++i;
        }
        int v = 0;
        while (i < f.size() && isdigit(f[i])) v = v * 10 + (f[i++] - '0');
        return v;
    };
    w = num();
    h = num();
    // P4 has no maxval field. Calling num() for it would eat into the pixels, so 1 is filled in.
    maxval = f[1] == '4' ? 1 : num();
    // Exactly one byte separates header and pixels. Skipping all white space here would swallow
    // leading pixel bytes that happen to equal a space or a newline.
    ++i;
    data.assign(f.begin() + static_cast<long>(i), f.end());
    return true;
}

// EXPECT is used because the ASSERT macros need a function returning void. After a failed read the
// picture stays empty, so the caller's comparison fails as well.
Bits ReadPbmBits(const std::string &path) {
    Bits b;
    int mv = 0;
    EXPECT_TRUE(ReadNetpbm(path, b.w, b.h, mv, b.v)) << path;
    return b;
}

using LoadBufferFn = int (*)(const void *, uint32_t, void *, uint32_t, int32_t, int32_t, void *, void *, void *);
using SaveBufferFn = int (*)(const void *, BITMAPINFOHEADER *, void *, uint32_t *, void *, void *, void *, void *,
                             void *);

// The plug-in and the scratch directory are shared by all tests of the suite: created before the
// first one and removed after the last. Tests reuse file names within the directory, so each
// writes its files before reading them.
class JbigTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new std::string(TempDir("jbg"));
        plugin = new Plugin("jbg");
    }
    static void TearDownTestSuite() {
        // The quotes keep a directory name with spaces in one piece for the shell. The path has to
        // be used before dir is deleted below.
        std::system(("rm -rf '" + *dir + "'").c_str());
        delete plugin;
        delete dir;
    }
    static std::string *dir;
    static Plugin *plugin;
    std::string Path(const std::string &n) const { return *dir + "/" + n; }
    // The entry is looked up by name and called through the alias given here. The compiler cannot
    // compare the two, so LoadBufferFn has to change together with the exported function.
    LoadBufferFn LoadBuffer() const { return plugin->Entry<LoadBufferFn>("fltLoadBuffer"); }
    SaveBufferFn SaveBuffer() const { return plugin->Entry<SaveBufferFn>("fltSaveBuffer"); }
};
std::string *JbigTest::dir = nullptr;
Plugin *JbigTest::plugin = nullptr;

// Files that jbigkit writes with its options load to the picture it was given.
TEST_F(JbigTest, LoadsWhatPbmtojbgWrites) {
    const Bits src = TextPage(203, 157, 1);
    WritePbm(Path("src.pbm"), src);
    // The stripe heights cover both ends: -s 1 gives one row per stripe, and -s 200 is more than
    // the 157 rows, so the whole picture is one stripe.
    const char *kOptions[] = {"-q", "-q -s 1", "-q -s 7 -m 0", "-q -p 0", "-q -p 8", "-q -p 72", "-q -r",
                              "-q -C hello", "-q -Y 300", "-q -o 0", "-q -c", "-q -m 32", "-q -s 200"};
    for (const char *opt : kOptions) {
        SCOPED_TRACE(opt);
        const std::string jbg = Path("o.jbg");
        Sh(std::string("pbmtojbg ") + opt + " " + Path("src.pbm") + " " + jbg);
        const std::vector<uint8_t> f = ReadFile(jbg);
        // The call is told of src.v.size() bytes, so the 16 extra ones lie outside its room. That
        // room is the one for 157 rows in every case, also with -Y 300. The extra bytes are
        // dropped before the comparison, which needs equal lengths.
        std::vector<uint8_t> out(src.v.size() + 16, 0xAA);
        const int st = LoadBuffer()(f.data(), static_cast<uint32_t>(f.size()), out.data(),
                                    static_cast<uint32_t>(src.v.size()), 0, 0, nullptr, nullptr, nullptr);
        EXPECT_EQ(st, YX_OK);
        out.resize(src.v.size());
        EXPECT_TRUE(out == src.v);
    }
}

} // namespace

namespace {

// Our entities decode with jbgtopbm to the picture coded.
TEST_F(JbigTest, JbgtopbmDecodesWhatSaveBufferWrites) {
    struct Case {
        int w, h;
        unsigned seed;
    };
    // The widths exercise the difference between bitmap and JBIG rows: 203 pixels take 28 bytes
    // against 26, 8 take 4 against 1, 1001 take 128 against 126, and 64 take 8 in both.
    for (const Case c : {Case{203, 157, 2}, Case{8, 8, 3}, Case{64, 300, 4}, Case{1001, 40, 5}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Bits src = TextPage(c.w, c.h, c.seed);
        // Rows of a Windows bitmap are padded to a multiple of 4 bytes: (203 + 31) / 32 * 4 = 28.
        const int stride = (c.w + 31) / 32 * 4;
        std::vector<uint8_t> pixels(static_cast<size_t>(stride) * c.h, 0);
        // The rows are copied one at a time because the two strides differ; the padding keeps the
        // zeros from the allocation.
        for (int y = 0; y < c.h; ++y) std::memcpy(&pixels[static_cast<size_t>(y) * stride], &src.v[y * src.Bpl()], src.Bpl());
        BITMAPINFOHEADER bi{};
        bi.biSize = 40;
        bi.biWidth = c.w;
        // A negative height marks the rows as top-down, the order in which src holds them. The
        // call is expected to leave the header with a positive height, which is checked below.
        bi.biHeight = -c.h;
        bi.biBitCount = 1;
        std::vector<uint8_t> out(200000);
        // On entry this is the room in out, on return the number of bytes written. The save is
        // checked with ASSERT because the resize below relies on that number.
        uint32_t size = static_cast<uint32_t>(out.size());
        ASSERT_EQ(SaveBuffer()(pixels.data(), &bi, out.data(), &size, nullptr, nullptr, nullptr, nullptr, nullptr),
                  YX_OK);
        EXPECT_EQ(bi.biHeight, c.h);
        out.resize(size);
        WriteFile(Path("ours.jbg"), out);
        Sh("jbgtopbm " + Path("ours.jbg") + " " + Path("ours.pbm"));
        const Bits back = ReadPbmBits(Path("ours.pbm"));
        EXPECT_EQ(back.w, c.w);
        EXPECT_EQ(back.h, c.h);
        EXPECT_TRUE(back.v == src.v);
    }
}

} // namespace

namespace {

// Indices of a 1-bit bitmap loaded through the engine, top row first, as
// JBIG pixels (1 = black) by the bitmap's palette.
Bits LoadAsBits(const std::string &path, int *status = nullptr) {
    // After a failed load this stays empty and the status goes to the caller, if one was asked
    // for.
    Bits b;
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    _LOADFILEOPTION opt;
    Y_GetDefaultLoadFileOption(&opt);
    const int st = Y_LoadBitmap(path.c_str(), &bmp, 1, ORDER_BGR, &opt, nullptr);
    if (status) *status = st;
    if (st != YX_OK) return b;
    RGBQUAD pal[2] = {};
    Y_GetPaletteEntries(bmp.hPalette, 0, 2, pal);
    // Which index means black is up to the palette, not to the format. If entry 0 is the dark one,
    // each index is inverted below, so that index 0 becomes a JBIG 1.
    const bool zeroIsBlack = pal[0].rgbRed < 128;
    b.w = bmp.nWidth;
    b.h = bmp.nHeight;
    // Starting from zeros keeps the spare bits of each row clear. The engine's own row padding is
    // never copied, so the result can be compared with a TextPage directly.
    b.v.assign(static_cast<size_t>(b.Bpl()) * b.h, 0);
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    // The row reads stay between Y_AccessBitmap and Y_ReleaseBitmap.
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < b.h; ++y) {
        // A bottom-left bitmap stores its last row first: of 97 rows, the top one (y = 0) is
        // stored row 96.
        const int stored = bmp.nViewPerspective == BOTTOM_LEFT ? b.h - 1 - y : y;
        Y_GetBitmapRow(&bmp, row.data(), stored, static_cast<uint32_t>(row.size()));
        for (int x = 0; x < b.w; ++x) b.Set(x, y, ((row[x / 8] >> (7 - x % 8)) & 1) ^ (zeroIsBlack ? 1 : 0));
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return b;
}

// Gray samples of a file loaded at 8 bits, top row first.
std::vector<uint8_t> LoadGray(const std::string &path, int &w, int &h, int *status = nullptr) {
    // The file is requested at 24 bits and one sample of every three is kept, which is enough for
    // gray because the three are equal. Palette levels thus arrive as real gray values, not as
    // indices. On failure w and h keep the caller's values and the result is empty.
    Img img;
    const int st = LoadImg(path, img, 24);
    if (status) *status = st;
    std::vector<uint8_t> v;
    if (st != YX_OK) return v;
    w = img.w;
    h = img.h;
    for (size_t i = 0; i < img.v.size(); i += 3) v.push_back(static_cast<uint8_t>(img.v[i]));
    return v;
}

// Each sample is one byte, so maxval must not exceed 255, and no value in v may exceed maxval.
void WritePgm(const std::string &path, int w, int h, int maxval, const std::vector<uint8_t> &v) {
    std::string head = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n" + std::to_string(maxval) + "\n";
    std::vector<uint8_t> f(head.begin(), head.end());
    f.insert(f.end(), v.begin(), v.end());
    WriteFile(path, f);
}

std::vector<uint8_t> GrayPicture(int w, int h, int maxval) {
    // The left half is a ramp with a little noise, the right half a steep repeating pattern. With
    // w = 67 and maxval = 15, x = 32 gives 480 / 67 = 7, or 8 with noise; on the right, x = 40 and
    // y = 2 give (14 + 10) % 16 = 8. The outer remainder keeps the noisy ramp within maxval.
    std::vector<uint8_t> v(static_cast<size_t>(w) * h);
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v[static_cast<size_t>(y) * w + x] =
                static_cast<uint8_t>((x < w / 2 ? (x * maxval) / w + (rng() % 3 == 0) : (y * 7 + x / 4) % (maxval + 1)) %
                                     (maxval + 1));
    return v;
}

// The engine's route: 1-bit pages saved as FILE_JBIG decode with jbgtopbm;
// jbigkit's files load through Y_LoadBitmap.
TEST_F(JbigTest, EngineSavesAndLoadsBilevelPages) {
    const Bits src = TextPage(181, 97, 11);
    WritePbm(Path("page.pbm"), src);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    _LOADFILEOPTION opt;
    Y_GetDefaultLoadFileOption(&opt);
    // The bitmap comes from the engine's own PBM reader, so the save has to honour whatever
    // palette and row order that reader chose.
    ASSERT_EQ(Y_LoadBitmap(Path("page.pbm").c_str(), &bmp, 1, ORDER_BGR, &opt, nullptr), YX_OK);
    ASSERT_EQ(Y_SaveBitmap(Path("page.jbg").c_str(), &bmp, FILE_JBIG, 1, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    Sh("jbgtopbm " + Path("page.jbg") + " " + Path("page.back.pbm"));
    // The foreign decoder comes first: a mistake made alike in our writer and reader would cancel
    // out in the load that follows, but not here.
    EXPECT_TRUE(ReadPbmBits(Path("page.back.pbm")).v == src.v);
    EXPECT_TRUE(LoadAsBits(Path("page.jbg")).v == src.v);

    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(Path("page.jbg").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_JBIG);
    EXPECT_EQ(fi.Width, 181);
    EXPECT_EQ(fi.Height, 97);
    EXPECT_EQ(fi.BitsPerPixel, 1);
    EXPECT_STREQ(fi.Compression, "JBIG");

    // The same page coded by jbigkit tests the reader without our writer taking part.
    Sh("pbmtojbg -q " + Path("page.pbm") + " " + Path("kit.jbg"));
    EXPECT_TRUE(LoadAsBits(Path("kit.jbg")).v == src.v);
}

// Gray pages keep their levels through our own files (palette comment), and
// jbigkit's multi-plane files (Gray-coded or not) load as jbgtopbm decodes them.
TEST_F(JbigTest, MultiPlanePages) {
    const int w = 67, h = 45;
    // 255 needs 8 bit planes and 15 needs 4, so both a full and a partly used byte per pixel are
    // covered.
    for (int maxval : {255, 15}) {
        SCOPED_TRACE(maxval);
        const std::vector<uint8_t> pic = GrayPicture(w, h, maxval);
        WritePgm(Path("g.pgm"), w, h, maxval, pic);
        for (const char *opt : {"-q", "-q -b", "-q -o 2", "-q -o 0 -p 72", "-q -t 2"}) {
            SCOPED_TRACE(opt);
            Sh(std::string("pbmtojbg ") + opt + " " + Path("g.pgm") + " " + Path("g.jbg"));
            Sh("jbgtopbm " + Path("g.jbg") + " " + Path("g.kit.pgm"));
            int ow = 0, oh = 0, mv = 0, lw = 0, lh = 0, st = 0;
            std::vector<uint8_t> kit;
            ASSERT_TRUE(ReadNetpbm(Path("g.kit.pgm"), ow, oh, mv, kit));
            const std::vector<uint8_t> ours = LoadGray(Path("g.jbg"), lw, lh, &st);
            // The status and both sizes are asserted before the comparison because the loop
            // indexes ours by the length of kit.
            ASSERT_EQ(st, YX_OK);
            ASSERT_EQ(lw, ow);
            ASSERT_EQ(lh, oh);
            // our bitmap holds the levels as a gray palette of 2^P entries
            bool same = true;
            // The palette stretches the levels to 0 to 255, while the PGM holds them raw: with mv
            // = 15, level 7 is expected as 7 * 255 / 15 = 119.
            for (size_t i = 0; i < kit.size(); ++i) same = same && ours[i] == static_cast<uint8_t>(kit[i] * 255 / mv);
            EXPECT_TRUE(same);
        }
    }
    // 8-bit gray saved and loaded back keeps every level
    const std::vector<uint8_t> pic = GrayPicture(w, h, 255);
    WritePgm(Path("g8.pgm"), w, h, 255, pic);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    _LOADFILEOPTION opt;
    Y_GetDefaultLoadFileOption(&opt);
    ASSERT_EQ(Y_LoadBitmap(Path("g8.pgm").c_str(), &bmp, 8, ORDER_BGR, &opt, nullptr), YX_OK);
    ASSERT_EQ(Y_SaveBitmap(Path("g8.jbg").c_str(), &bmp, FILE_JBIG, 8, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    int lw = 0, lh = 0, st = 0;
    // With a maxval of 255 no scaling comes in, so the loaded samples must equal pic exactly. A
    // failed load returns an empty vector and fails here too.
    EXPECT_TRUE(LoadGray(Path("g8.jbg"), lw, lh, &st) == pic);
    EXPECT_EQ(st, YX_OK);
}

// Decoding pauses wherever a piece ends (inside a marker, between 0xFF and
// 0x00, inside a comment) and resumes to the same rows.
TEST_F(JbigTest, DecodingResumesAcrossPieces) {
    struct Collect : yx::jbg::RowSink {
        // Rows are collected in the order they are delivered and in the packing of Bits, so v can
        // be compared with src.v. A row missing, repeated or out of order breaks the match.
        std::vector<uint8_t> v;
        int Row(const uint8_t *row, uint32_t, uint32_t w, uint32_t, bool, bool) override {
            v.insert(v.end(), row, row + (w + 7) / 8);
            return 1;
        }
    };
    const Bits src = TextPage(150, 90, 21);
    WritePbm(Path("r.pbm"), src);
    for (const char *opt : {"-q -s 5 -C commentary", "-q -r -s 3", "-q -p 72 -s 10"}) {
        SCOPED_TRACE(opt);
        Sh(std::string("pbmtojbg ") + opt + " " + Path("r.pbm") + " " + Path("r.jbg"));
        const std::vector<uint8_t> f = ReadFile(Path("r.jbg"));
        // Pieces of one byte split every two-byte marker. Pieces of 2, 3 and 7 move the cuts to
        // other places in the data, and f.size() hands over all that follows the header in a
        // single call.
        for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, f.size()}) {
            // A new decoder for every piece size, so that no state of the last run can help this
            // one.
            yx::jbg::JbigDecoder dec;
            // Setup takes the 20-byte header; Feed is given only what follows it, hence the start
            // at 20 below.
            ASSERT_EQ(dec.Setup(f.data(), 0, 0, 0, false), YX_OK);
            dec.SetGray(true);
            Collect out;
            // Starting from kMoreData lets the loop begin. The loop moves on by a whole piece
            // whatever the decoder made of it, so the decoder itself has to keep an unfinished
            // marker or comment until the next call. After the last piece the status must have
            // changed to YX_OK.
            int st = yx::jbg::kMoreData;
            for (size_t at = 20; at < f.size() && st == yx::jbg::kMoreData; at += piece)
                st = dec.Feed(f.data() + at, std::min(piece, f.size() - at), out);
            EXPECT_EQ(st, YX_OK) << piece;
            EXPECT_TRUE(out.v == src.v) << piece;
        }
    }
}

// The lowest layer of a layered file is chosen by the wanted size, as
// jbgtopbm -x / -y choose it.
TEST_F(JbigTest, LowestLayerOfLayeredFiles) {
    const Bits src = TextPage(240, 200, 31);
    WritePbm(Path("l.pbm"), src);
    // Two reductions of 240 x 200 give layers of 60 x 50, 120 x 100 and 240 x 200.
    Sh("pbmtojbg -d 2 " + Path("l.pbm") + " " + Path("l.jbg"));
    Sh("jbgtopbm -x 60 -y 50 " + Path("l.jbg") + " " + Path("l.low.pbm"));
    const Bits low = ReadPbmBits(Path("l.low.pbm"));
    ASSERT_EQ(low.w, 60);
    ASSERT_EQ(low.h, 50);
    const std::vector<uint8_t> f = ReadFile(Path("l.jbg"));
    // The room is exactly that of the low layer, 8 * 50 = 400 bytes. A decoder that went on to a
    // higher layer would not fit.
    std::vector<uint8_t> out(low.v.size());
    EXPECT_EQ(LoadBuffer()(f.data(), static_cast<uint32_t>(f.size()), out.data(), static_cast<uint32_t>(out.size()),
                           60, 50, nullptr, nullptr, nullptr),
              YX_OK);
    EXPECT_TRUE(out == low.v);

    using EnumFn = int (*)(FLTENUMDIMENSIONSPARAMS *);
    const EnumFn enumDims = plugin->Entry<EnumFn>("fltEnumDimensions");
    const std::string name = Path("l.jbg");
    FLTENUMDIMENSIONSPARAMS req{};
    req.pszFile = name.c_str();
    uint32_t count = 0;
    // The count works both ways: it brings in the room in pDimensions and takes back the number of
    // layers, even when the room is too small. With no array given, the call only counts.
    req.pCount = &count;
    ASSERT_EQ(enumDims(&req), YX_OK);
    EXPECT_EQ(count, 3u);
    DIMENSION dims[4] = {};
    req.pDimensions = dims;
    count = 2; // room for two: refused, nothing written past them
    EXPECT_EQ(enumDims(&req), YX_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 3u);
    // The array was zeroed, so a zero here shows that the third entry was not touched by the
    // refused call.
    EXPECT_EQ(dims[2].nWidth, 0);
    // The refused call left 3 here, so the room is stated anew. The sizes then come lowest layer
    // first.
    count = 4;
    ASSERT_EQ(enumDims(&req), YX_OK);
    EXPECT_EQ(dims[0].nWidth, 60);
    EXPECT_EQ(dims[0].nHeight, 50);
    EXPECT_EQ(dims[1].nWidth, 120);
    EXPECT_EQ(dims[2].nWidth, 240);
    EXPECT_EQ(dims[2].nHeight, 200);
}

} // namespace

namespace {

std::vector<uint8_t> KitFile(const std::string &dir, const Bits &src, const std::string &opt) {
    // Every call overwrites the same two files. The bytes are returned by value, so an earlier
    // result stays valid.
    WritePbm(dir + "/k.pbm", src);
    flttest::Sh("pbmtojbg " + opt + " " + dir + "/k.pbm " + dir + "/k.jbg");
    return ReadFile(dir + "/k.jbg");
}

// Headers and sizes are not trusted: clear statuses, and nothing written
// past the caller's memory.
TEST_F(JbigTest, BuffersKeepToTheirRoom) {
    const Bits src = TextPage(120, 60, 41);
    const std::vector<uint8_t> f = KitFile(*dir, src, "-q");
    // 120 pixels make rows of 15 bytes, so the picture needs 15 * 60 = 900 bytes and need - 15 is
    // the room for 59 rows.
    const uint32_t need = static_cast<uint32_t>(src.v.size());
    std::vector<uint8_t> out(need + 64, 0xAA);
    // one row short of the picture
    EXPECT_EQ(LoadBuffer()(f.data(), static_cast<uint32_t>(f.size()), out.data(), need - 15, 0, 0, nullptr, nullptr,
                           nullptr),
              YX_ERR_BUFFER_TOO_SMALL);
    // This is the first byte behind the room that was stated, and it must still hold the filler.
    EXPECT_EQ(out[need - 15], 0xAA);
    // headers the check refuses: zero stripe height, zero width, order with SEQ
    struct Patch {
        int at;
        uint8_t v;
    };
    // The stripe height (bytes 12 to 15) and the width (4 to 7) are four-byte numbers, so their
    // first three bytes are cleared below and the patch clears the last. The other patches change
    // a single byte; at offset 2, for example, 9 asks for nine bit planes.
    for (const Patch pt : {Patch{15, 0}, Patch{7, 0}, Patch{18, 4}, Patch{3, 1}, Patch{2, 9}}) {
        std::vector<uint8_t> bad = f;
        if (pt.at == 15) bad[12] = bad[13] = bad[14] = 0;
        if (pt.at == 7) bad[4] = bad[5] = bad[6] = 0;
        bad[pt.at] = pt.v;
        EXPECT_EQ(LoadBuffer()(bad.data(), static_cast<uint32_t>(bad.size()), out.data(), need, 0, 0, nullptr, nullptr,
                               nullptr),
                  YX_ERR_FORMAT)
            << pt.at;
    }
    // 19 bytes cannot hold the 20-byte header. That counts as a wrong argument, not as a bad
    // format, so the status differs from the one above.
    EXPECT_EQ(LoadBuffer()(f.data(), 19, out.data(), need, 0, 0, nullptr, nullptr, nullptr), YX_ERR_PARAMETER);
    // data cut short: 105 with the rows so far
    EXPECT_EQ(LoadBuffer()(f.data(), static_cast<uint32_t>(f.size() / 2), out.data(), need, 0, 0, nullptr, nullptr,
                           nullptr),
              yx::jbg::kMoreData);
    // an unknown marker is invalid data
    std::vector<uint8_t> junk(f.begin(), f.begin() + 20);
    // The header is intact, so the error must come from the decoder meeting the marker and not
    // from the header check.
    junk.insert(junk.end(), {0xFF, 0x09, 0x00});
    EXPECT_EQ(LoadBuffer()(junk.data(), static_cast<uint32_t>(junk.size()), out.data(), need, 0, 0, nullptr, nullptr,
                           nullptr),
              yx::jbg::kErrData);

    // saving into too little room fails; the bytes after the room stay
    const int stride = (src.w + 31) / 32 * 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * src.h, 0);
    for (int y = 0; y < src.h; ++y) std::memcpy(&pixels[static_cast<size_t>(y) * stride], &src.v[y * src.Bpl()], src.Bpl());
    BITMAPINFOHEADER bi{};
    bi.biWidth = src.w;
    // Here the height is positive, so the rows are taken as bottom-up and the picture is coded
    // upside down. That does not matter, as only sizes and statuses are checked.
    bi.biHeight = src.h;
    bi.biBitCount = 1;
    std::vector<uint8_t> coded(4096, 0x5C);
    uint32_t size = 4096;
    ASSERT_EQ(SaveBuffer()(pixels.data(), &bi, coded.data(), &size, nullptr, nullptr, nullptr, nullptr, nullptr), YX_OK);
    ASSERT_GT(size, 40u);
    // The first save measures the coded size; the next one gets five bytes less. Since size is
    // overwritten by each call, it is set again before every save.
    const uint32_t full = size;
    std::vector<uint8_t> small(4096, 0x5C);
    size = full - 5;
    EXPECT_EQ(SaveBuffer()(pixels.data(), &bi, small.data(), &size, nullptr, nullptr, nullptr, nullptr, nullptr),
              YX_ERR_BUFFER_TOO_SMALL);
    EXPECT_TRUE(std::all_of(small.begin() + (full - 5), small.end(), [](uint8_t b) { return b == 0x5C; }));
    // Room for less than the header alone must be refused with the same status as room that runs
    // out later.
    size = 19;
    EXPECT_EQ(SaveBuffer()(pixels.data(), &bi, small.data(), &size, nullptr, nullptr, nullptr, nullptr, nullptr),
              YX_ERR_BUFFER_TOO_SMALL);
    // A width of 7 is refused, while the 8 x 8 picture in JbgtopbmDecodesWhatSaveBufferWrites is
    // saved.
    bi.biWidth = 7;
    size = 4096;
    EXPECT_EQ(SaveBuffer()(pixels.data(), &bi, small.data(), &size, nullptr, nullptr, nullptr, nullptr, nullptr),
              YX_ERR_PARAMETER);
}

// What the engine sees of broken files.
TEST_F(JbigTest, FilesTheProbeRefusesOrCutShort) {
    const Bits src = TextPage(100, 80, 51);
    std::vector<uint8_t> f = KitFile(*dir, src, "-q -s 4");
    // the end must be a stripe end
    std::vector<uint8_t> noEnd = f;
    // A single byte after the last stripe end is enough: the probe looks at how the file ends and
    // refuses it.
    noEnd.push_back(0);
    WriteFile(Path("noend.jbg"), noEnd);
    struct_file_information fi{};
    EXPECT_EQ(Y_FileInfo(Path("noend.jbg").c_str(), &fi, 0, nullptr), YX_ERR_FORMAT);
    // a file cut short hands out the stripes it holds, then says the data ended early
    std::vector<uint8_t> cut(f.begin(), f.begin() + static_cast<long>(f.size() / 2));
    // The two bytes form a stripe end marker, so the probe accepts the file although half of its
    // data is gone. The early end is then noticed only while loading.
    cut.push_back(0xFF);
    cut.push_back(0x02);
    WriteFile(Path("cut.jbg"), cut);
    WriteFile(Path("whole.jbg"), f);
    flttest::Img part, whole;
    ASSERT_EQ(flttest::LoadDeliveredRows(Path("whole.jbg"), whole), YX_OK);
    ASSERT_EQ(flttest::LoadDeliveredRows(Path("cut.jbg"), part), YX_ERR_READ);
    // The picture keeps the height from the header even though rows are missing.
    ASSERT_EQ(part.h, src.h);
    // Stripes are 4 rows high (-s 4) and pixels have 3 samples, so this is 4 * 100 * 3 = 1200
    // values. Only the first stripe is compared, because a later one is cut off in the middle.
    const size_t stripe = static_cast<size_t>(4) * whole.w * 3;
    EXPECT_TRUE(std::equal(whole.v.begin(), whole.v.begin() + static_cast<long>(stripe), part.v.begin()));
}

} // namespace

namespace {

// A little-endian TIFF of one page whose only strip (at offset 5000) holds data.
std::vector<uint8_t> TiffWithStrip(int w, int h, uint16_t compression, const std::vector<uint8_t> &strip,
                                   uint16_t fillOrder = 1) {
    struct E {
        uint16_t tag, type;
        uint32_t value;
    };
    // The header, the directory of ten entries and the closing offset end at byte 134. The gap up
    // to 5000 stays zero, so a reader that ignores the strip offset finds no JBIG data.
    const uint32_t at = 5000;
    // TIFF wants the entries in ascending order of their tags, so a new one has to go in at its
    // place. Type 3 is a 16-bit value and type 4 a 32-bit one.
    std::vector<E> e = {{256, 4, static_cast<uint32_t>(w)}, {257, 4, static_cast<uint32_t>(h)}, {258, 3, 1},
                        {259, 3, compression},              {262, 3, 0},                        {266, 3, fillOrder},
                        {273, 4, at},                       {277, 3, 1},                        {278, 4, static_cast<uint32_t>(h)},
                        {279, 4, static_cast<uint32_t>(strip.size())}};
    std::vector<uint8_t> f(at, 0);
    auto put16 = [&](size_t o, uint32_t v) {
        f[o] = static_cast<uint8_t>(v);
        f[o + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](size_t o, uint32_t v) {
        put16(o, v & 0xFFFF);
        put16(o + 2, v >> 16);
    };
    f[0] = 'I';
    f[1] = 'I';
    put16(2, 42);
    put32(4, 8);
    put16(8, static_cast<uint32_t>(e.size()));
    for (size_t i = 0; i < e.size(); ++i) {
        // The directory starts at 8 with a two-byte count, and each entry takes 12 bytes: the
        // seventh (i = 6, the strip offset) lies at 82, with its value at 90.
        const size_t o = 10 + 12 * i;
        put16(o, e[i].tag);
        put16(o + 2, e[i].type);
        put32(o + 4, 1);
        // A 16-bit value fills the first half of the four-byte field; the other half is already
        // zero.
        if (e[i].type == 3) put16(o + 8, e[i].value);
        else put32(o + 8, e[i].value);
    }
    // A next-directory offset of zero ends the chain after this one page.
    put32(10 + 12 * e.size(), 0);
    f.insert(f.end(), strip.begin(), strip.end());
    f.insert(f.end(), 300, 0x55); // what follows the strip is not the sibling's
    return f;
}

// Reads the callbacks in use without changing them: the first call, with null cells, hands them
// out, and the second puts them back. The write and close callbacks have to make the same round
// trip, although the caller does not get them.
void CurrentIo(REDIRECTOPEN &o, REDIRECTREAD &r, REDIRECTSEEK &s, void *&u) {
    REDIRECTWRITE w = nullptr;
    REDIRECTCLOSE c = nullptr;
    o = nullptr, r = nullptr, s = nullptr, u = nullptr;
    Y_FilterIO(&o, &r, &w, &s, &c, nullptr);
    Y_FilterIO(&o, &r, &w, &s, &c, nullptr); // installs them again: non-null cells
}

// JBIG pages inside TIFF files are read by this plug-in through the TIFF
// plug-in, which shows it the first strip as a whole file.
TEST_F(JbigTest, JbigPagesInsideTiff) {
    const Bits src = TextPage(130, 70, 61);
    const std::vector<uint8_t> jbg = KitFile(*dir, src, "-q -s 8");
    WriteFile(Path("j.tif"), TiffWithStrip(src.w, src.h, 34661, jbg));
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(Path("j.tif").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_TIF_JBIG);
    REDIRECTOPEN o1, o2;
    REDIRECTREAD r1, r2;
    REDIRECTSEEK s1, s2;
    void *u1, *u2;
    // The callbacks are read before and after the load. The TIFF plug-in shows another plug-in a
    // strip as if it were a file, and afterwards the engine's own I/O must be in place again.
    CurrentIo(o1, r1, s1, u1);
    int st = 0;
    EXPECT_TRUE(LoadAsBits(Path("j.tif"), &st).v == src.v);
    EXPECT_EQ(st, YX_OK);
    CurrentIo(o2, r2, s2, u2);
    EXPECT_EQ(o1, o2);
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(u1, u2);

    // fill order 2: every byte of the strip bit-reversed
    std::vector<uint8_t> rev = jbg;
    // Bit k moves to bit 7 - k, so 0xB0 becomes 0x0D. The whole strip is reversed, JBIG header
    // included, so the reader has to undo this before it can even parse the header.
    for (uint8_t &b : rev) {
        uint8_t r = 0;
        for (int k = 0; k < 8; ++k)
            if (b & (1 << k)) r = static_cast<uint8_t>(r | (0x80 >> k));
        b = r;
    }
    WriteFile(Path("j2.tif"), TiffWithStrip(src.w, src.h, 34661, rev, 2));
    EXPECT_TRUE(LoadAsBits(Path("j2.tif"), &st).v == src.v);
    EXPECT_EQ(st, YX_OK);

    // embedded drawings go to the DXF plug-in, which refuses a strip that is no DXF
    Plugin tif("tif");
    ASSERT_TRUE(tif.Ok());
    // Calls the TIFF plug-in's info entry directly, so the status is the plug-in's own and not one
    // the engine may have arrived at by trying others. The file is closed before the status is
    // returned.
    auto probe = [&](const std::string &name) {
        const YFILE h = Y_RedirectedOpen(name.c_str(), Y_O_BINARY, Y_S_IREAD);
        FLTINFOPARAMS req{};
        struct_file_information info{};
        req.pszFile = name.c_str();
        req.hFile = h;
        req.pFileInfo = &info;
        req.LoadOptions.uStructSize = sizeof req.LoadOptions;
        const int r = tif.info(&req);
        Y_RedirectedClose(h);
        return r;
    };
    WriteFile(Path("d.tif"), TiffWithStrip(src.w, src.h, 34710, std::vector<uint8_t>(100, '0')));
    EXPECT_EQ(probe(Path("d.tif")), YX_ERR_FORMAT);
    // The counterpart: an uncompressed page of 16 x 2 pixels, 4 bytes in all, passes the same
    // probe. The refusal above is therefore due to the strip and not to the way the TIFF is built.
    WriteFile(Path("u.tif"), TiffWithStrip(16, 2, 1, std::vector<uint8_t>(4, 0xF0)));
    EXPECT_EQ(probe(Path("u.tif")), YX_OK);
}

} // namespace

namespace {

// The coder alone: decisions of every skew come back from their coded bytes,
// fed whole or a byte at a time, and the bytes never hold 0xFF followed by
// anything but 0x00 (carries through held-back 0xFF bytes included).
TEST(JbigCoder, DecisionsSurviveCodingAndStuffing) {
    using namespace yx::jbg;
    for (const unsigned skew : {2u, 5u, 50u, 1000u}) {
        SCOPED_TRACE(skew);
        std::mt19937 rng(skew);
        std::vector<uint32_t> cx(20000);
        std::vector<int> bit(cx.size());
        for (size_t i = 0; i < cx.size(); ++i) {
            cx[i] = rng() % 7;
            // Odd contexts favour 1 and even ones 0, and one decision in skew on average goes the
            // other way. A skew of 2 is a coin toss that hardly compresses; 1000 makes surprises
            // rare and the output very short.
            bit[i] = rng() % skew == 0 ? 1 - static_cast<int>(cx[i] & 1) : static_cast<int>(cx[i] & 1);
        }
        std::vector<uint32_t> states(kContexts, kFreshWord);
        std::vector<uint8_t> out(1 << 16);
        JbigArithEncoder enc;
        // The states have to be in place before Start. They belong to the test, and the coder
        // adapts them as it goes.
        enc.pStates = states.data();
        enc.Start(false);
        JbigSink sink;
        ASSERT_EQ(sink.OpenMemory(out.data(), static_cast<uint32_t>(out.size())), YX_OK);
        for (size_t i = 0; i < cx.size(); ++i) enc.Encode(cx[i], bit[i], sink);
        // Flush writes out what the coder still holds, so it has to come before Close; uCopied is
        // read after both.
        enc.Flush(sink);
        ASSERT_EQ(sink.Close(), YX_OK);
        out.resize(sink.uCopied);
        for (size_t i = 0; i + 1 < out.size(); ++i) ASSERT_FALSE(out[i] == 0xFF && out[i + 1] != 0) << i;
        // A trailing 0xFF would run into the marker appended below and be read as part of it.
        if (!out.empty()) EXPECT_NE(out.back(), 0xFF);
        out.push_back(0xFF); // the SDE's end marker
        out.push_back(0x02);
        for (const size_t piece : {out.size(), size_t{1}}) {
            // The decoder must begin with the same fresh states as the encoder. Reusing the
            // encoder's adapted ones would make it lose step from the first decisions.
            std::vector<uint32_t> dstates(kContexts, kFreshWord);
            JbigArithDecoder dec;
            dec.pStates = dstates.data();
            dec.Start();
            size_t at = 0, next = std::min(piece, out.size());
            dec.pCur = out.data();
            dec.pEnd = out.data() + next;
            bool same = true;
            for (size_t i = 0; i < cx.size(); ++i) {
                int d;
                // A negative result means that the input ran out before the decision was settled.
                // The same context is then asked again with more bytes, so no decision is skipped.
                while ((d = dec.Decode(cx[i])) < 0) {
                    // more input: what was not taken, and the next piece
                    at = static_cast<size_t>(dec.pCur - out.data());
                    // The window grows by one piece but starts at the first byte not taken, so
                    // bytes the decoder left behind are offered again.
                    next = std::min(out.size(), next + piece);
                    // A decoder that has taken every byte and still asks for more fails here
                    // rather than looping without end.
                    ASSERT_LT(at, out.size());
                    dec.pCur = out.data() + at;
                    dec.pEnd = out.data() + next;
                }
                same = same && d == bit[i];
            }
            EXPECT_TRUE(same) << piece;
        }
    }
}

} // namespace

namespace {

// The engine's load resolution picks the layer: probing reports its size and
// the load delivers it as jbgtopbm -x / -y decodes it.
TEST_F(JbigTest, LoadResolutionPicksTheLayer) {
    const Bits src = TextPage(1000, 800, 71);
    WritePbm(Path("big.pbm"), src);
    Sh("pbmtojbg -d 2 " + Path("big.pbm") + " " + Path("big.jbg"));
    Sh("jbgtopbm -x 250 -y 200 " + Path("big.jbg") + " " + Path("big.low.pbm"));
    const std::string name = Path("big.jbg");
    struct Want {
        // w and h are the wanted size, where 0 leaves that direction open; rw and rh are the layer
        // expected for it.
        int w, h, rw, rh;
    };
    // The layers are 250, 500 and 1000 pixels wide. The choice is not simply the nearest one: 300
    // still takes the 250 layer, but 330 takes 500 although 250 is closer. A layer may thus fall a
    // little short of the wanted size. More than the top layer offers gives the top layer.
    for (const Want c : {Want{300, 0, 250, 200}, Want{0, 0, 1000, 800}, Want{2000, 0, 1000, 800},
                         Want{330, 0, 500, 400}, Want{0, 210, 250, 200}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The setting stays with the engine until it is changed, so it also governs the loads
        // below and has to be cleared at the end.
        ASSERT_EQ(Y_SetLoadResolution(FILE_JBIG, c.w, c.h), YX_OK);
        struct_file_information fi{};
        ASSERT_EQ(Y_FileInfo(name.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Width, c.rw);
        EXPECT_EQ(fi.Height, c.rh);
    }
    ASSERT_EQ(Y_SetLoadResolution(FILE_JBIG, 250, 0), YX_OK);
    int st = 0;
    const Bits low = LoadAsBits(name, &st);
    EXPECT_EQ(st, YX_OK);
    EXPECT_TRUE(low.v == ReadPbmBits(Path("big.low.pbm")).v);
    // no wanted size: the top layer, the picture coded
    ASSERT_EQ(Y_SetLoadResolution(FILE_JBIG, 0, 0), YX_OK);
    const Bits top = LoadAsBits(name, &st);
    EXPECT_EQ(st, YX_OK);
    EXPECT_TRUE(top.v == src.v);
    // every pass delivered, lowest layer first: the last one is the picture
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    _LOADFILEOPTION opt;
    Y_GetDefaultLoadFileOption(&opt);
    opt.Passes = -1;
    // The passes have different sizes, so the bitmap has to end up with the dimensions of the last
    // one.
    ASSERT_EQ(Y_LoadBitmap(name.c_str(), &bmp, 1, ORDER_BGR, &opt, nullptr), YX_OK);
    EXPECT_EQ(bmp.nWidth, 1000);
    EXPECT_EQ(bmp.nHeight, 800);
    Y_FreeBitmap(&bmp);
}

} // namespace

namespace {

// Every layer of jbigkit's layered files loads as jbgtopbm -x / -y decodes it:
// resolution reduction, typical and deterministic prediction of the
// differential layers, stripes, orders and resets.
TEST_F(JbigTest, EveryLayerOfLayeredFiles) {
    const char *kOptions[] = {"-d 1 -p 0 -m 0", "-d 1 -p 0", "-d 1 -p 16", "-d 1 -p 4", "-d 1",
                              "-d 2 -s 2",      "-d 3 -s 1", "-d 3 -h 2", "-d 2 -r",   "-d 2 -p 92",
                              "-d 2 -o 2",      "-d 2 -c",   "-d 2 -m 0 -p 20"};
    struct Size {
        int w, h;
        unsigned seed;
    };
    // The odd sizes test the rounding: 97 x 61 halves to 49 x 31, 25 x 16 and 13 x 8, which leaves
    // blocks at the right and bottom edges only partly covered by the picture.
    for (const Size sz : {Size{100, 70, 81}, Size{97, 61, 82}}) {
        const Bits src = TextPage(sz.w, sz.h, sz.seed);
        WritePbm(Path("m.pbm"), src);
        for (const char *opt : kOptions) {
            SCOPED_TRACE(std::string(opt) + " " + std::to_string(sz.w) + "x" + std::to_string(sz.h));
            Sh(std::string("pbmtojbg ") + opt + " " + Path("m.pbm") + " " + Path("m.jbg"));
            const std::vector<uint8_t> f = ReadFile(Path("m.jbg"));
            // ParseBih is handed only a pointer and no length, so the 20 header bytes must be
            // known to be there.
            ASSERT_GE(f.size(), 20u);
            yx::jbg::Bih bih;
            yx::jbg::ParseBih(f.data(), bih);
            // The number of layers is taken from the file's header, so the loop fits whatever each
            // option string produced.
            const int d = bih.d;
            for (int l = 0; l <= d; ++l) {
                SCOPED_TRACE("layer " + std::to_string(l));
                // Layer l lies d - l halvings below the top, each rounded up: with d = 2, layer 0
                // of a width of 97 is 25. These exact sizes make both decoders pick layer l.
                const int lw = static_cast<int>(yx::jbg::CeilHalf(bih.xd, d - l));
                const int lh = static_cast<int>(yx::jbg::CeilHalf(bih.yd, d - l));
                Sh("jbgtopbm -x " + std::to_string(lw) + " -y " + std::to_string(lh) + " " + Path("m.jbg") + " " +
                   Path("m.kit.pbm"));
                const Bits kit = ReadPbmBits(Path("m.kit.pbm"));
                ASSERT_EQ(kit.w, lw);
                ASSERT_EQ(kit.h, lh);
                std::vector<uint8_t> out(kit.v.size() + 8, 0xAA);
                EXPECT_EQ(LoadBuffer()(f.data(), static_cast<uint32_t>(f.size()), out.data(),
                                       static_cast<uint32_t>(kit.v.size()), lw, lh, nullptr, nullptr, nullptr),
                          YX_OK);
                // The first byte behind the stated room must be untouched: a layer one row or one
                // byte too large would overwrite it.
                EXPECT_EQ(out[kit.v.size()], 0xAA);
                out.resize(kit.v.size());
                EXPECT_TRUE(out == kit.v);
            }
        }
    }
}

} // namespace

namespace {

// Layered saves: jbgtopbm decodes every layer of ours as it decodes the same
// layer of pbmtojbg's file (the same reduction), and the top layer is the
// picture; a wanted size of half the bitmap writes one layer at half size.
TEST_F(JbigTest, LayeredSavesDecodeInJbgtopbm) {
    // count, ww and wh are the save request. d is the layer number expected in the header, and
    // dtot the halvings from the bitmap down to the lowest layer. They differ when the top layer
    // is itself reduced: 131 x 90 saved with two layers from 66 x 45 has d = 1, but its lowest
    // layer, 33 x 23, is two halvings down.
    struct Case {
        int w, h;
        uint32_t count;
        int ww, wh;
        int d, dtot;
    };
    for (const Case c : {Case{100, 70, 3, 100, 70, 2, 2}, Case{97, 61, 2, 0, 0, 1, 1}, Case{203, 157, 1, 102, 0, 0, 1},
                         Case{131, 90, 2, 66, 45, 1, 2}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " count " + std::to_string(c.count));
        const Bits src = TextPage(c.w, c.h, 90 + c.count);
        WritePbm(Path("s.pbm"), src);
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        _LOADFILEOPTION opt;
        Y_GetDefaultLoadFileOption(&opt);
        ASSERT_EQ(Y_LoadBitmap(Path("s.pbm").c_str(), &bmp, 1, ORDER_BGR, &opt, nullptr), YX_OK);
        std::vector<DIMENSION> dims(c.count, DIMENSION{c.ww, c.wh});
        ASSERT_EQ(Y_SetSaveResolution(c.count, dims.data()), YX_OK);
        const int st = Y_SaveBitmap(Path("s.jbg").c_str(), &bmp, FILE_JBIG, 1, 0, nullptr);
        // The request is cleared before the status is asserted, because a failing ASSERT leaves
        // the test and the setting would then affect later saves.
        Y_SetSaveResolution(0, nullptr);
        Y_FreeBitmap(&bmp);
        ASSERT_EQ(st, YX_OK);
        const std::vector<uint8_t> f = ReadFile(Path("s.jbg"));
        ASSERT_GE(f.size(), 20u);
        EXPECT_EQ(f[1], c.d);
        // The reference always starts from the full picture with dtot halvings, so its layer l has
        // the same size as layer l of our file, even if ours stops below full size.
        Sh("pbmtojbg -d " + std::to_string(c.dtot) + " " + Path("s.pbm") + " " + Path("k.jbg"));
        for (int l = 0; l <= c.d; ++l) {
            SCOPED_TRACE("layer " + std::to_string(l));
            const uint32_t lw = yx::jbg::CeilHalf(static_cast<uint32_t>(c.w), c.dtot - l);
            const uint32_t lh = yx::jbg::CeilHalf(static_cast<uint32_t>(c.h), c.dtot - l);
            const std::string xy = " -x " + std::to_string(lw) + " -y " + std::to_string(lh) + " ";
            Sh("jbgtopbm" + xy + Path("s.jbg") + " " + Path("s.ours.pbm"));
            Sh("jbgtopbm" + xy + Path("k.jbg") + " " + Path("s.kit.pbm"));
            const Bits ours = ReadPbmBits(Path("s.ours.pbm")), kit = ReadPbmBits(Path("s.kit.pbm"));
            EXPECT_EQ(ours.w, static_cast<int>(lw));
            EXPECT_EQ(ours.h, static_cast<int>(lh));
            EXPECT_TRUE(ours.v == kit.v);
            // This applies only where our file reaches the full size. With d = 0 and dtot = 1 the
            // loop ends at l = 0, half the size of src.
            if (l == c.dtot) EXPECT_TRUE(ours.v == src.v);
        }
    }
}

} // namespace

namespace {

// Multi-plane layered files: every layer loads as jbgtopbm decodes it, and a
// layered 8-bit save loads back to the picture.
TEST_F(JbigTest, MultiPlaneLayers) {
    const int w = 67, h = 45;
    const std::vector<uint8_t> pic = GrayPicture(w, h, 15);
    WritePgm(Path("ml.pgm"), w, h, 15, pic);
    for (const char *opt : {"-d 2", "-d 1 -b -o 2", "-d 1 -o 0 -s 3"}) {
        SCOPED_TRACE(opt);
        Sh(std::string("pbmtojbg ") + opt + " " + Path("ml.pgm") + " " + Path("ml.jbg"));
        const std::vector<uint8_t> f = ReadFile(Path("ml.jbg"));
        ASSERT_GE(f.size(), 20u);
        yx::jbg::Bih bih;
        yx::jbg::ParseBih(f.data(), bih);
        // jbgtopbm decodes a plane-first file only whole
        const int lowest = (bih.order & 7) == 0 ? bih.d : 0;
        // For a plane-first file this leaves only the top layer to compare.
        for (int l = lowest; l <= bih.d; ++l) {
            SCOPED_TRACE("layer " + std::to_string(l));
            const int lw = static_cast<int>(yx::jbg::CeilHalf(bih.xd, bih.d - l));
            const int lh = static_cast<int>(yx::jbg::CeilHalf(bih.yd, bih.d - l));
            Sh("jbgtopbm -x " + std::to_string(lw) + " -y " + std::to_string(lh) + " " + Path("ml.jbg") + " " +
               Path("ml.kit.pgm"));
            int ow = 0, oh = 0, mv = 0, gw = 0, gh = 0, st = 0;
            std::vector<uint8_t> kit;
            ASSERT_TRUE(ReadNetpbm(Path("ml.kit.pgm"), ow, oh, mv, kit));
            // The wanted size is set for just this load and cleared before any result is asserted,
            // so that a failure does not leave it behind for later tests.
            ASSERT_EQ(Y_SetLoadResolution(FILE_JBIG, lw, lh), YX_OK);
            const std::vector<uint8_t> ours = LoadGray(Path("ml.jbg"), gw, gh, &st);
            ASSERT_EQ(Y_SetLoadResolution(FILE_JBIG, 0, 0), YX_OK);
            ASSERT_EQ(st, YX_OK);
            ASSERT_EQ(gw, ow);
            ASSERT_EQ(gh, oh);
            bool same = true;
            for (size_t i = 0; i < kit.size(); ++i) same = same && ours[i] == static_cast<uint8_t>(kit[i] * 255 / mv);
            EXPECT_TRUE(same);
        }
    }
    const std::vector<uint8_t> pic8 = GrayPicture(w, h, 255);
    WritePgm(Path("ml8.pgm"), w, h, 255, pic8);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    _LOADFILEOPTION opt;
    Y_GetDefaultLoadFileOption(&opt);
    ASSERT_EQ(Y_LoadBitmap(Path("ml8.pgm").c_str(), &bmp, 8, ORDER_BGR, &opt, nullptr), YX_OK);
    // Two entries ask for two layers, and the full size makes the upper one the picture itself.
    // The second header byte is therefore expected to be 1, the number of the top layer.
    const DIMENSION dims[2] = {{w, h}, {w, h}};
    ASSERT_EQ(Y_SetSaveResolution(2, dims), YX_OK);
    const int saved = Y_SaveBitmap(Path("ml8.jbg").c_str(), &bmp, FILE_JBIG, 8, 0, nullptr);
    Y_SetSaveResolution(0, nullptr);
    Y_FreeBitmap(&bmp);
    ASSERT_EQ(saved, YX_OK);
    EXPECT_EQ(ReadFile(Path("ml8.jbg"))[1], 1);
    int lw = 0, lh = 0, st = 0;
    // No load size is set at this point, so the top layer is delivered, and all 256 levels have to
    // survive in it.
    EXPECT_TRUE(LoadGray(Path("ml8.jbg"), lw, lh, &st) == pic8);
    EXPECT_EQ(st, YX_OK);
}

} // namespace
