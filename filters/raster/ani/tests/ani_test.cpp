// ANI plug-in: hand-made animated cursors laid out as the format's published
// layout describes load frame by frame; files we write round-trip pixel-exact
// with their masks; frames are appended, inserted, replaced and deleted in
// place; other files are never overwritten; broken files answer a status.
#include "flt_test_util.h"
#include "plugin_call.h"

#include <cstring>

using namespace flttest;

namespace {

// Builds animated cursors byte by byte, loads them back and compares pixels, delays, masks and
// status codes. The helpers nest: image bytes go into a cursor resource, resources become the
// frames of an AniFile, and its Bytes() wraps them in chunks. The fixture swaps the display
// dispatch table for fakes, so the mask of a saved bitmap is known beforehand and the mask of a
// loaded one stays in static members for the tests to read. SaveFrame drives the saving half on a
// small generated picture, and At32 reads sizes and counts back from the written bytes.
void Put32(std::vector<uint8_t> &o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Low byte first; bits above the low 16 are dropped, so 0x10004 is written as 04 00.
void Put16(std::vector<uint8_t> &o, uint32_t v) {
    o.push_back(static_cast<uint8_t>(v));
    o.push_back(static_cast<uint8_t>(v >> 8));
}
// Writes the four id characters, the length and the data, without a pad byte. RIFF chunks begin on
// even offsets, so the data must have an even length, like the 14 bytes of the INFO list.
void Chunk(std::vector<uint8_t> &o, const char *id, const std::vector<uint8_t> &data) {
    o.insert(o.end(), id, id + 4);
    Put32(o, static_cast<uint32_t>(data.size()));
    o.insert(o.end(), data.begin(), data.end());
}

// One image of a cursor resource: w x h at bits, pixel (x, y) = f(x, y)
// (y from the top), palette entry i = (i, 255 - i, i * 3).
std::vector<uint8_t> ImageBytes(int w, int h, int bits, int (*f)(int, int)) {
    std::vector<uint8_t> o;
    Put32(o, 40);
    Put32(o, static_cast<uint32_t>(w));
    // The height field covers the colour rows and the mask rows together: 6 rows are stated as 12.
    Put32(o, static_cast<uint32_t>(2 * h));
    Put16(o, 1);
    Put16(o, static_cast<uint32_t>(bits));
    // Sixteen bytes are written so far; the zeros complete the 40-byte header. Zero means no
    // compression and, for the colour count, a full palette of 1 << bits entries.
    o.resize(o.size() + 24, 0);
    // Stored blue, green, red, zero: entry 10 is written as 30, 245, 10, 0.
    for (int i = 0; i < (1 << bits); ++i) o.insert(o.end(), {static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i), 0});
    // Rows are padded to 4 bytes: 8 pixels take 4 bytes at 4 bits and 8 bytes at 8 bits, and the
    // 1-bit mask row takes 4.
    const int bpl = (w * bits + 31) / 32 * 4, mbpl = (w + 31) / 32 * 4;
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(static_cast<size_t>(bpl), 0);
        for (int x = 0; x < w; ++x) {
            const int bit = x * bits;
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bit 12, so byte
            // 1 with shift 0, the low half. f must stay below 1 << bits, or its value runs into
            // the neighbouring pixel.
            row[bit / 8] |= static_cast<uint8_t>(f(x, y) << (8 - bits - bit % 8));
        }
        o.insert(o.end(), row.begin(), row.end());
    }
    // An AND mask of zeros: every pixel of the image is opaque.
    o.insert(o.end(), static_cast<size_t>(mbpl) * h, 0);
    return o;
}

// A resource of one or more images.
std::vector<uint8_t> Resource(const std::vector<std::vector<uint8_t>> &images, int w, int h) {
    std::vector<uint8_t> o;
    Put16(o, 0);
    Put16(o, 2);
    Put16(o, static_cast<uint32_t>(images.size()));
    // Image data follows the 6-byte header and one 16-byte entry per image, so the first image
    // starts at 22 when alone and at 38 when there are two.
    uint32_t at = 6 + 16 * static_cast<uint32_t>(images.size());
    for (const auto &img : images) {
        // The entry takes w and h from the arguments, not from the image, so a test that alters an
        // image's own header leaves the entry at the old size.
        o.insert(o.end(), {static_cast<uint8_t>(w), static_cast<uint8_t>(h), 0, 0});
        Put32(o, 0);
        Put32(o, static_cast<uint32_t>(img.size()));
        Put32(o, at);
        at += static_cast<uint32_t>(img.size());
    }
    for (const auto &img : images) o.insert(o.end(), img.begin(), img.end());
    return o;
}

// Yields 0 to 3 and so needs 2 bits or more; Diag reaches 15 and needs 4, Byte reaches 255 and
// needs 8.
int Stripes(int x, int y) { return (x + y) % 4; }
int Diag(int x, int y) { return (x * 3 + y) % 16; }
int Byte(int x, int y) { return (x * 7 + y * 13) & 0xFF; }

// Bytes() builds the file anew from the fields, so a test can change a field and write a second
// variant. Nothing ties the number of rates to the number of frames.
struct AniFile {
    bool info = true, rate = true, seq = true;
    std::vector<uint32_t> rates;
    uint32_t displayRate = 5;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> body = {'A', 'C', 'O', 'N'};
        if (info) Chunk(body, "LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 2, 0, 0, 0, 'x', 0});
        std::vector<uint8_t> anih;
        // Nine values make up the 36 bytes that the first one states. Frames and steps are the
        // same count, as the "seq " chunk below plays each frame once in stored order.
        for (uint32_t v : {36u, static_cast<uint32_t>(frames.size()), static_cast<uint32_t>(frames.size()), 0u, 0u, 0u, 1u,
                           displayRate, 1u})
            Put32(anih, v);
        Chunk(body, "anih", anih);
        if (rate) {
            std::vector<uint8_t> r;
            for (uint32_t v : rates) Put32(r, v);
            Chunk(body, "rate", r);
        }
        if (seq) {
            std::vector<uint8_t> s;
            for (size_t i = 0; i < frames.size(); ++i) Put32(s, static_cast<uint32_t>(i));
            Chunk(body, "seq ", s);
        }
        std::vector<uint8_t> fram = {'f', 'r', 'a', 'm'};
        for (const auto &f : frames) Chunk(fram, "icon", f);
        Chunk(body, "LIST", fram);
        std::vector<uint8_t> out;
        Chunk(out, "RIFF", body);
        return out;
    }
};

class Ani : public ::testing::Test {
protected:
    // One 24 x 20 picture reduced to 16 colours, so that a 4-bit frame can hold it without loss
    // and round trips can be compared exactly.
    static void SetUpTestSuite() {
        dir = TempDir("ani");
        Sh("convert -size 24x20 gradient:'#ff2000-#0040ff' -depth 8 -swirl 90 ppm:" + dir + "/src.ppm");
        Sh("pnmquant 16 " + dir + "/src.ppm > " + dir + "/q16.ppm 2>/dev/null");
        Sh("pamtogif " + dir + "/q16.ppm > " + dir + "/q16.gif 2>/dev/null");
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    void SetUp() override {
        // Remembers whether there was a table to go back to. The fake replaces the whole table, so
        // entries not set below are null during a test.
        had = Y_GetDisDispatch(&saved) == YX_OK;
        YorlDispatchTable fake{};
        fake.pfnMirrorRgn = [](struct_YORL_Bitmap *) { return 1; };
        fake.pfnSetBitmapRgnFromMask = reinterpret_cast<YORLPROC>(reinterpret_cast<void *>(FakeSetRgn));
        fake.pfnCreateMaskFromBitmapRgn = reinterpret_cast<YORLPROC>(reinterpret_cast<void *>(FakeCreateMask));
        Y_SetDisDispatch(&fake);
        // FakeSetRgn frees this bitmap before it copies into it, so it must be initialised before
        // the first load.
        Y_InitBitmap(&maskSeen, 0, 0, 0);
    }
    void TearDown() override {
        const YorlDispatchTable none{};
        // Puts back the earlier table or an empty one, which also undoes the table that the
        // missing-mask test installs.
        Y_SetDisDispatch(had ? &saved : &none);
        Y_FreeBitmap(&maskSeen);
    }
    // The mask of every saved bitmap: all inside but its first column.
    static int FakeCreateMask(struct_YORL_Bitmap *src, struct_YORL_Bitmap *mask) {
        RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        int status = Y_CreateBitmap(mask, ALLOC_MAPPED, src->nWidth, src->nHeight, 1, ORDER_RGB, bw, TOP_LEFT, nullptr, 0);
        if (status != YX_OK) return status;
        std::vector<uint8_t> row(static_cast<size_t>(mask->nBytesPerLine), 0xFF);
        // Clears the bit of the leftmost pixel; a set bit means inside.
        row[0] = 0x7F;
        Y_AccessBitmap(mask);
        for (int y = 0; y < src->nHeight; ++y) Y_PutBitmapRow(mask, row.data(), y, static_cast<uint32_t>(row.size()));
        Y_ReleaseBitmap(mask);
        return YX_OK;
    }
    static int FakeSetRgn(struct_YORL_Bitmap *, RGNXFORM *, struct_YORL_Bitmap *mask, int mode) {
        // The table holds plain function pointers with no object, so the result goes to static
        // members. A later mask replaces the earlier one.
        maskMode = mode;
        Y_FreeBitmap(&maskSeen);
        return Y_CopyBitmap(&maskSeen, mask);
    }
public:
    // Public because SaveFrame, which is not a member, reads it.
    static std::string dir;

protected:
    static struct_YORL_Bitmap maskSeen;
    static int maskMode;
    YorlDispatchTable saved{};
    bool had = false;
    static std::string P(const std::string &n) { return dir + "/" + n; }
    static Img Src() {
        Img img;
        EXPECT_TRUE(ReadPnm(P("q16.ppm"), img));
        return img;
    }
};
std::string Ani::dir;
struct_YORL_Bitmap Ani::maskSeen;
// Starts at -1, so the check for 6 cannot pass before some load has reached FakeSetRgn. It is not
// reset between tests.
int Ani::maskMode = -1;

TEST_F(Ani, HandMadeFilesLoadFrameByFrame) {
    AniFile a;
    a.rates = {3, 7, 9, 11, 13};
    a.frames = {Resource({ImageBytes(8, 6, 2, Stripes)}, 8, 6),
                Resource({ImageBytes(8, 6, 4, Diag), ImageBytes(8, 6, 8, Byte)}, 8, 6),
                Resource({ImageBytes(8, 6, 4, Diag)}, 8, 6), Resource({ImageBytes(8, 6, 1, Stripes)}, 8, 6),
                Resource({ImageBytes(8, 6, 8, Byte)}, 8, 6)};
    // Replaces the 2-bit frame built above, which therefore never reaches the file; the fourth
    // frame is replaced too, by a pattern of 0 and 1 that fits 1 bit.
    a.frames[0] = Resource({ImageBytes(8, 6, 4, Stripes)}, 8, 6);
    a.frames[3] = Resource({ImageBytes(8, 6, 1, [](int x, int y) { return (x ^ y) & 1; })}, 8, 6);
    WriteFile(P("hand.ani"), a.Bytes());
    Plugin pl("ani");
    ASSERT_TRUE(pl.Ok());
    struct Want {
        int page, shown, bits;
        int (*f)(int, int);
        int delay;
    };
    // The expected delay is 16 times the frame's rate: 3 gives 48, 13 gives 208. Pages 0 and 9
    // both show the last of the five frames. Page 2 holds two images and is described by its 4-bit
    // one.
    const Want wants[] = {{1, 1, 4, Stripes, 48}, {2, 2, 4, Diag, 112}, {3, 3, 4, Diag, 144},
                          {0, 5, 8, Byte, 208},   {9, 5, 8, Byte, 208}};
    for (const Want &w : wants) {
        SCOPED_TRACE(w.page);
        Page pg;
        ASSERT_EQ(InfoLoad(pl, P("hand.ani"), w.page, nullptr, pg), 1);
        EXPECT_EQ(pg.fi.Format, FILE_ANI);
        EXPECT_EQ(pg.fi.PageNumber, w.shown);
        EXPECT_EQ(pg.fi.TotalPages, 5);
        EXPECT_EQ(pg.fi.BitsPerPixel, w.bits);
        EXPECT_EQ(pg.bm.nDelay, w.delay);
        const std::vector<uint8_t> idx = pg.Indices();
        // 8 x 6 pixels, one index a byte; the top row y = 0 is found at 40 to 47.
        ASSERT_EQ(idx.size(), 48u);
        // rows arrive bottom row first
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) ASSERT_EQ(idx[static_cast<size_t>(5 - y) * 8 + x], w.f(x, y)) << x << "," << y;
    }
    EXPECT_EQ(maskMode, 6) << "the AND mask went to the display library";
    // a frame holding a 4-bit and an 8-bit image: an 8-bit target gets the 8-bit one
    Page eight;
    // The depth is set by hand instead of by an info call, which would describe page 2 as 4 bits.
    Y_InitBitmap(&eight.bm, 8, 6, 8);
    FLTLOADPARAMS lp{};
    std::string name = P("hand.ani");
    lp.pszFile = name.c_str();
    lp.pBitmap = &eight.bm;
    lp.pfnReadCallback = CollectRow;
    lp.pUserData = &eight;
    lp.LoadOptions.PageNumber = 2;
    ASSERT_EQ(pl.load(&lp), 1);
    const std::vector<uint8_t> idx = eight.Indices();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(idx[static_cast<size_t>(5 - y) * 8 + x], Byte(x, y));
    // without "rate" and "seq " the display rate is every frame's delay
    a.rate = a.seq = a.info = false;
    // Same factor as above: 4 * 16 = 64.
    a.displayRate = 4;
    WriteFile(P("plain.ani"), a.Bytes());
    Page pg;
    ASSERT_EQ(InfoLoad(pl, P("plain.ani"), 2, nullptr, pg), 1);
    EXPECT_EQ(pg.bm.nDelay, 64);
}

// Saves the generated picture as one frame. A status other than YX_OK may also come from loading
// the GIF, before anything is saved.
int SaveFrame(const std::string &out, int page, uint32_t flags, int bits = 4) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    // Depths below 24 are loaded as 8 bits and left to the save call to reduce to the requested
    // depth.
    int status = Y_LoadBitmap((Ani::dir + "/q16.gif").c_str(), &bmp, bits == 24 ? 24 : 8, ORDER_RGB, nullptr, nullptr);
    if (status != YX_OK) return status;
    _SAVEFILEOPTION so;
    Y_GetDefaultSaveFileOption(&so);
    so.PageNumber = page;
    so.Flags |= flags;
    status = Y_SaveBitmap(out.c_str(), &bmp, FILE_ANI, bits, 0, &so);
    Y_FreeBitmap(&bmp);
    return status;
}

uint32_t At32(const std::vector<uint8_t> &b, size_t at) {
    // The top byte is widened first, since shifting a value of 128 or more by 24 would not fit an
    // int. The caller keeps at + 3 inside the buffer.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST_F(Ani, OurFilesRoundTripAndFramesAreEditedInPlace) {
    const std::string f = P("ours.ani");
    std::remove(f.c_str());
    ASSERT_EQ(SaveFrame(f, 1, 0), YX_OK);
    std::vector<uint8_t> b = ReadFile(f);
    EXPECT_EQ(At32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "anih");
    // 12 bytes of RIFF header and form type, then 8 + 36 bytes of "anih", put the next chunk at 56
    // and its data at 64.
    EXPECT_EQ(std::string(b.begin() + 56, b.begin() + 60), "rate");
    EXPECT_EQ(At32(b, 64), 0u) << "the first frame's rate";
    Img got;
    ASSERT_EQ(LoadImg(f, got), YX_OK);
    EXPECT_TRUE(SameImage(got, Src()));
    // the mask comes back as written: the first column outside
    ASSERT_EQ(maskSeen.nWidth, 24);
    uint8_t row[4];
    Y_AccessBitmap(&maskSeen);
    for (int y = 0; y < 20; ++y) {
        Y_GetBitmapRow(&maskSeen, row, y, 4);
        // FakeCreateMask wrote 0x7F with set bits inside; the file's AND mask has set bits
        // outside, so the first byte comes back inverted as 0x80.
        EXPECT_EQ(row[0], 0x80) << y;
    }
    Y_ReleaseBitmap(&maskSeen);

    ASSERT_EQ(SaveFrame(f, 2, 0, 24), YX_OK); // appended
    b = ReadFile(f);
    EXPECT_EQ(At32(b, 4), b.size() - 8);
    EXPECT_EQ(At32(b, 24), 2u) << "frames";
    EXPECT_EQ(At32(b, 28), 2u) << "steps";
    EXPECT_EQ(At32(b, 60), 8u) << "two rates";
    EXPECT_EQ(At32(b, 64), 0u);
    EXPECT_EQ(At32(b, 68), 6u);
    // Two rates fill 64 to 71, so the second one has moved the frame list from 68 to 72.
    EXPECT_EQ(std::string(b.begin() + 72, b.begin() + 76), "LIST");
    // The list must run to the end of the file: 72 plus its 8-byte header is 80.
    EXPECT_EQ(At32(b, 76), b.size() - 80);
    ASSERT_EQ(LoadImg(f, got, 24, 2), YX_OK);
    EXPECT_TRUE(SameImage(got, Src()));
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, 0, nullptr), YX_OK);
    ASSERT_EQ(fi.BitsPerPixel, 24) << "no page: the last frame";
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.PageNumber = 1;
    ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, 0, &lo), YX_OK);
    ASSERT_EQ(fi.BitsPerPixel, 4);
    lo.PageNumber = 2;
    ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, 0, &lo), YX_OK);
    EXPECT_EQ(fi.BitsPerPixel, 24);
    EXPECT_EQ(fi.TotalPages, 2);

    // insert a 1-bit frame at 1, replace frame 3 with an 8-bit one, delete 2
    ASSERT_EQ(SaveFrame(f, 1, SAVEFILEOPTION_INSERTPAGE, 1), YX_OK);
    ASSERT_EQ(SaveFrame(f, 3, SAVEFILEOPTION_REPLACEPAGE, 8), YX_OK);
    const int wantBits[] = {1, 4, 8};
    for (int page = 1; page <= 3; ++page) {
        lo.PageNumber = page;
        ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, 0, &lo), YX_OK);
        EXPECT_EQ(fi.BitsPerPixel, wantBits[page - 1]) << page;
        EXPECT_EQ(fi.TotalPages, 3);
    }
    ASSERT_EQ(LoadImg(f, got, 24, 3), YX_OK);
    EXPECT_TRUE(SameImage(got, Src()));
    EXPECT_EQ(Y_DeletePage(f.c_str(), 5, 0, nullptr), YX_ERR_PAGE_NOT_FOUND);
    ASSERT_EQ(Y_DeletePage(f.c_str(), 2, 0, nullptr), YX_OK);
    b = ReadFile(f);
    EXPECT_EQ(At32(b, 4), b.size() - 8);
    EXPECT_EQ(At32(b, 24), 2u);
    EXPECT_EQ(At32(b, 60), 8u);
    lo.PageNumber = 2;
    ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, 0, &lo), YX_OK);
    EXPECT_EQ(fi.BitsPerPixel, 8);
    ASSERT_EQ(Y_DeletePage(f.c_str(), 1, 0, nullptr), YX_OK);
    // the only frame stays
    b = ReadFile(f);
    // The refusal must also leave the bytes untouched, which the next comparison checks.
    EXPECT_EQ(Y_DeletePage(f.c_str(), 1, 0, nullptr), -311);
    EXPECT_EQ(ReadFile(f), b);
    ASSERT_EQ(LoadImg(f, got), YX_OK);
    EXPECT_TRUE(SameImage(got, Src()));
}

TEST_F(Ani, OtherFilesAreKeptAndMissingMasksRefused) {
    Sh("cp " + P("q16.ppm") + " " + P("other.ani"));
    const std::vector<uint8_t> before = ReadFile(P("other.ani"));
    // The name ends in .ani but the content is a PPM picture; the content decides.
    EXPECT_EQ(SaveFrame(P("other.ani"), 2, 0), YX_ERR_FORMAT);
    EXPECT_EQ(ReadFile(P("other.ani")), before);
    WriteFile(P("empty.ani"), {});
    // An empty file counts as new, and page 2 is accepted although there is no page 1.
    EXPECT_EQ(SaveFrame(P("empty.ani"), 2, 0), YX_OK);
    Img got;
    ASSERT_EQ(LoadImg(P("empty.ani"), got), YX_OK);
    EXPECT_TRUE(SameImage(got, Src()));
    // without the display library no mask can be made
    const YorlDispatchTable none{};
    // TearDown restores the table, so the empty one does not reach the next test.
    Y_SetDisDispatch(&none);
    EXPECT_EQ(SaveFrame(P("nomask.ani"), 1, 0), YX_ERR_NO_MEMORY);
}

TEST_F(Ani, BrokenFilesAnswerAStatus) {
    AniFile a;
    a.rates = {3, 7};
    a.frames = {Resource({ImageBytes(8, 6, 4, Diag)}, 8, 6), Resource({ImageBytes(8, 6, 8, Byte)}, 8, 6)};
    const std::vector<uint8_t> whole = a.Bytes();
    // The whole file has 1470 bytes. The cuts at 147, 735, 12 and 1430 fall in the first frame's
    // directory, in the second frame's palette, after the form type and in the second frame's
    // pixels, of which 32 of 48 bytes remain.
    for (size_t cut : {whole.size() / 10, whole.size() / 2, size_t{12}, whole.size() - 40}) {
        WriteFile(P("cut.ani"), std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        Img img;
        EXPECT_LT(LoadImg(P("cut.ani"), img, 24, 2), 0) << "cut at " << cut;
    }
    // a frame header that claims a huge image; bit counts not read
    AniFile big = a;
    std::vector<uint8_t> huge = ImageBytes(8, 6, 4, Diag);
    // Bytes 4 to 7 are the width, low byte first: 0x0FFFFFFF, while the data stays that of an 8 x
    // 6 image.
    huge[4] = huge[5] = huge[6] = 0xFF;
    huge[7] = 0x0F;
    big.frames = {Resource({huge}, 8, 6)};
    WriteFile(P("huge.ani"), big.Bytes());
    Img img;
    EXPECT_LT(LoadImg(P("huge.ani"), img), 0);
    std::vector<uint8_t> odd = ImageBytes(8, 6, 4, Diag);
    // Byte 14 is the low byte of the bit count.
    odd[14] = 3;
    big.frames = {Resource({odd}, 8, 6)};
    WriteFile(P("bits3.ani"), big.Bytes());
    EXPECT_EQ(LoadImg(P("bits3.ani"), img), YX_ERR_FORMAT);
}

} // namespace
