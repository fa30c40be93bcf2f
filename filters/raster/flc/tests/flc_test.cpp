// FLC and FLI plug-in: the chunk encoders write the documented bytes; our
// animations are decoded frame by frame by ffmpeg's flic decoder; frames are
// appended, inserted, replaced and deleted in place; hand-made FLI byte-delta
// and 64-level colour frames load; broken files answer a status.
#include "flc_internal.h"
#include "flt_test_util.h"
#include "plugin_call.h"

#include <cstring>

using namespace flttest;

namespace {

// Returns the encoder's whole output for one row: a packet count byte, then the packets. The
// encoder appends, so it starts from an empty vector.
std::vector<uint8_t> ByteRun(std::vector<uint8_t> row) {
    std::vector<uint8_t> out;
    yx::flc::EncodeByteRunRow(row.data(), static_cast<uint32_t>(row.size()), out);
    return out;
}

TEST(FlcEncoders, ByteRunRowsAndWordDeltasAsDocumented) {
    // One packet: a count byte with the top bit set is negative and announces literals, so 0xFC is
    // -4 and four bytes follow.
    EXPECT_EQ(ByteRun({1, 2, 3, 4}), (std::vector<uint8_t>{0x01, 0xFC, 1, 2, 3, 4}));
    // Three packets: one literal (0xFF is -1), a run of three sixes with a positive count, then
    // one more literal.
    EXPECT_EQ(ByteRun({5, 6, 6, 6, 7}), (std::vector<uint8_t>{0x03, 0xFF, 5, 0x03, 6, 0xFF, 7}));
    std::vector<uint8_t> sevens(130, 7);
    sevens.push_back(1);
    // 130 equal bytes exceed the largest count of 127, so they split into runs of 127 and 3 before
    // the single literal 1.
    EXPECT_EQ(ByteRun(sevens), (std::vector<uint8_t>{0x03, 0x7F, 7, 0x03, 7, 0xFF, 1}));
    std::vector<uint8_t> run128(128, 9);
    EXPECT_EQ(ByteRun(run128), (std::vector<uint8_t>{0x02, 0x7F, 9, 0x01, 9})) << "a single byte after 127 is a run of 1";
    std::vector<uint8_t> mixed(300);
    // Neighbouring values always differ, so the row offers no run and has to come out as literals.
    for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<uint8_t>(i * 7 % 251);
    const std::vector<uint8_t> lit = ByteRun(mixed);
    // 0x81 is -127 as a signed byte. Index 1 is the first packet's count, behind the packet count
    // at index 0.
    EXPECT_EQ(lit[1], 0x81) << "literals hold at most 127 bytes";

    // one row of 6 words: the second and fifth changed to non-zero values
    std::vector<uint8_t> old(12, 5), img = old;
    // Bytes 2 and 3 are word 1, bytes 8 and 9 are word 4; the words between them stay equal to the
    // old row.
    img[2] = img[3] = 9;
    img[8] = 1;
    img[9] = 2;
    std::vector<uint8_t> out;
    ASSERT_TRUE(yx::flc::EncodeWordDelta(img.data(), old.data(), 12, 1, false, out));
    // Chunk type 7, one line, two packets. The first skips 2 bytes and holds one literal word 9 9;
    // the second skips the 4 unchanged bytes 4 to 7 and holds the word 1 2.
    const std::vector<uint8_t> want = {7, 0, 1, 0, 2, 0, 2, 1, 9, 9, 4, 1, 1, 2};
    ASSERT_EQ(out.size(), 4 + want.size());
    // The leading size counts its own four bytes: 4 + 14 = 18 here.
    EXPECT_EQ(yx::flt::Le32(out.data()), out.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 4, out.end()), want);
    // three neighbouring words changed to one value: one run packet 0xFD
    img = old;
    // Bytes 2 to 7 are words 1 to 3. 0xFD is -3, and in a word delta a negative count repeats the
    // one word behind it, the reverse of the byte-run sign.
    for (int i = 2; i < 8; ++i) img[i] = 3;
    out.clear();
    ASSERT_TRUE(yx::flc::EncodeWordDelta(img.data(), old.data(), 12, 1, false, out));
    // Offset 8 passes over the size (4 bytes), the type (2) and the line count (2), leaving the
    // line's packet count and its packet.
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 8, out.end()), (std::vector<uint8_t>{1, 0, 2, 0xFD, 3, 3}));
    // unchanged rows before a changed one become a line skip
    std::vector<uint8_t> old3(36, 5), img3 = old3;
    // Byte 30 lies in row 2 of the 12-byte rows (30 / 12 = 2), so rows 0 and 1 are unchanged.
    img3[30] = 1;
    out.clear();
    ASSERT_TRUE(yx::flc::EncodeWordDelta(img3.data(), old3.data(), 12, 3, false, out));
    EXPECT_EQ(yx::flt::Le16(out.data() + 6), 1) << "one changed line";
    // The skip is a negative word with both top bits set: 0xFFFE is -2. Skipped lines are not part
    // of the line count checked above.
    EXPECT_EQ(yx::flt::Le16(out.data() + 8), 0xFFFE) << "two lines skipped";
}

// Fixture whose six source images are made once by command line tools and then shared by the
// tests. Each test writes under file names of its own in the same directory.
class Flc : public ::testing::Test {
protected:
    // Each image gets a different swirl, so a frame in the wrong place shows up as a pixel
    // difference. Reducing to 32 colours before the GIF is made lets the 8-bit palette bitmap hold
    // exactly the pixels of the PPM, which serves as the expected picture.
    static void SetUpTestSuite() {
        dir = TempDir("flc");
        for (int i = 1; i <= 6; ++i) {
            const std::string n = dir + "/f" + std::to_string(i);
            Sh("convert -size 32x20 gradient:'#10e020-#4000ff' -swirl " + std::to_string(i * 40) +
               " -depth 8 ppm:- | pnmquant 32 > " + n + ".ppm 2>/dev/null");
            Sh("pamtogif " + n + ".ppm > " + n + ".gif 2>/dev/null");
        }
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    // Static because SetUpTestSuite fills it before any fixture object exists.
    static std::string dir;
    static std::string P(const std::string &n) { return dir + "/" + n; }
    // The expected picture of image i, numbered from 1. A failed read is reported by EXPECT and
    // gives an empty image, so the comparison in the caller runs anyway.
    static Img Frame(int i) {
        Img img;
        EXPECT_TRUE(ReadPnm(P("f" + std::to_string(i) + ".ppm"), img));
        return img;
    }
    // Saves frame i (an 8-bit palette bitmap) with the given page and flags.
    static int Save(const std::string &out, int i, int page, uint32_t flags, struct_YORL_Bitmap *pSource = nullptr) {
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        int status = Y_LoadBitmap(P("f" + std::to_string(i) + ".gif").c_str(), &bmp, 8, ORDER_RGB, nullptr, nullptr);
        if (status != YX_OK) return status;
        _SAVEFILEOPTION so;
        Y_GetDefaultSaveFileOption(&so);
        so.PageNumber = page;
        // Adds to the default flags instead of replacing them.
        so.Flags |= flags;
        // A given pSource is written in place of frame i. It stays the caller's to free; the
        // bitmap loaded here is freed below whatever the save answers.
        status = Y_SaveBitmap(out.c_str(), pSource ? pSource : &bmp, FILE_FLC, 8, 0, &so);
        Y_FreeBitmap(&bmp);
        return status;
    }
    // Every frame as our loader and ffmpeg see it; ffmpeg also plays the
    // ring frame, which shows the first image again.
    static void Expect(const std::string &file, const std::vector<int> &frames) {
        // The ASSERTs below leave only this function; the calling test goes on after a fatal
        // failure in here.
        struct_file_information fi{};
        ASSERT_EQ(Y_FileInfo(file.c_str(), &fi, FILEINFO_TOTALPAGES, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, FILE_FLC);
        // The page count leaves out the ring frame: three saved frames are three pages, although
        // ffmpeg shows four pictures.
        ASSERT_EQ(fi.TotalPages, static_cast<int>(frames.size()));
        // Pictures of an earlier call are removed first. Otherwise a file that has become shorter
        // could pass on leftovers of the longer one.
        Sh("rm -f " + P("ff*.ppm") + " && ffmpeg -v error -i " + file + " -f image2 " + P("ff%d.ppm"));
        // Runs one step past the last frame, on purpose: for {1, 2, 3} the fourth ffmpeg picture
        // has to be image 1 again.
        for (size_t k = 0; k <= frames.size(); ++k) {
            const int want = k < frames.size() ? frames[k] : frames[0];
            Img ff;
            ASSERT_TRUE(ReadPnm(P("ff" + std::to_string(k + 1) + ".ppm"), ff)) << "ffmpeg frame " << k + 1;
            EXPECT_TRUE(SameImage(ff, Frame(want))) << "ffmpeg frame " << k + 1 << " should be image " << want;
            // The ring frame is no page of our loader, so only ffmpeg's picture is compared in the
            // last step.
            if (k == frames.size()) break;
            Img ours;
            // Pages count from 1, k from 0.
            ASSERT_EQ(LoadImg(file, ours, 24, static_cast<int>(k) + 1), YX_OK);
            EXPECT_TRUE(SameImage(ours, Frame(want))) << "page " << k + 1 << " should be image " << want;
        }
    }
};
std::string Flc::dir;

// After each edit the whole animation is decoded again, not just the edited page: frames are
// stored as differences from the one before, so a wrong edit also spoils the frames that follow.
TEST_F(Flc, FramesAppendedInsertedReplacedAndDeletedInPlace) {
    const std::string f = P("edit.flc");
    // The file does not exist yet; saving page 1 creates it, and the next two saves append.
    ASSERT_EQ(Save(f, 1, 1, 0), YX_OK);
    ASSERT_EQ(Save(f, 2, 2, 0), YX_OK);
    ASSERT_EQ(Save(f, 3, 3, 0), YX_OK);
    Expect(f, {1, 2, 3});
    ASSERT_EQ(Save(f, 4, 2, SAVEFILEOPTION_REPLACEPAGE), YX_OK);
    Expect(f, {1, 4, 3});
    ASSERT_EQ(Save(f, 5, 5, SAVEFILEOPTION_INSERTPAGE), YX_OK); // beyond the end: appended
    Expect(f, {1, 4, 3, 5});
    // Inserting at the front changes the first image, which the ring frame at the end has to
    // follow.
    ASSERT_EQ(Save(f, 6, 1, SAVEFILEOPTION_INSERTPAGE), YX_OK);
    Expect(f, {6, 1, 4, 3, 5});
    // Replaces the last page, whose successor is the ring frame leading back to image 6.
    ASSERT_EQ(Save(f, 2, 5, SAVEFILEOPTION_REPLACEPAGE), YX_OK);
    Expect(f, {6, 1, 4, 3, 2});
    const std::vector<uint8_t> before = ReadFile(f);
    // The file has five pages here, so page 7 is missing.
    EXPECT_EQ(Y_DeletePage(f.c_str(), 7, 0, nullptr), YX_ERR_PAGE_NOT_FOUND);
    EXPECT_EQ(ReadFile(f), before) << "a missing page deletes nothing";
    // Deleting page 1 makes image 1 the first one, so both the opening frame and the ring frame
    // have to change.
    ASSERT_EQ(Y_DeletePage(f.c_str(), 1, 0, nullptr), YX_OK);
    Expect(f, {1, 4, 3, 2});
    ASSERT_EQ(Y_DeletePage(f.c_str(), 2, 0, nullptr), YX_OK);
    Expect(f, {1, 3, 2});
    // the last page: the file ends at its start, without a ring frame
    ASSERT_EQ(Y_DeletePage(f.c_str(), -1, 0, nullptr), YX_OK);
    // Expect cannot be used from here on: it asks ffmpeg for one picture more than there are
    // pages, and this file no longer has a ring frame.
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, FILEINFO_TOTALPAGES, nullptr), YX_OK);
    EXPECT_EQ(fi.TotalPages, 2);
    const std::vector<uint8_t> bytes = ReadFile(f);
    EXPECT_EQ(yx::flt::Le32(bytes.data()), bytes.size()) << "the header's size is the file's";
    for (int page = 1; page <= 2; ++page) {
        Img ours;
        ASSERT_EQ(LoadImg(f, ours, 24, page), YX_OK);
        // Images 1, 3 and 2 were left; without the last one, page 1 is image 1 and page 2 is image
        // 3.
        EXPECT_TRUE(SameImage(ours, Frame(page == 1 ? 1 : 3)));
    }
}

TEST_F(Flc, SavingIntoAnAnimationOfAnotherSizeLeavesTheCallersBitmapAlone) {
    const std::string f = P("copy.flc");
    ASSERT_EQ(Save(f, 1, 1, 0), YX_OK);
    struct_YORL_Bitmap small;
    Y_InitBitmap(&small, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(P("f2.gif").c_str(), &small, 8, ORDER_RGB, nullptr, nullptr), YX_OK);
    // Half the animation's 32 x 20, so the save below has to scale.
    ASSERT_EQ(Y_SizeBitmap(&small, 16, 10, 2), YX_OK);
    ASSERT_EQ(Save(f, 2, 2, 0, &small), YX_OK);
    // The scaling has to happen on a copy: the caller's bitmap keeps its own size.
    EXPECT_EQ(small.nWidth, 16);
    EXPECT_EQ(small.nHeight, 10);
    Y_FreeBitmap(&small);
    Img page2;
    ASSERT_EQ(LoadImg(f, page2, 24, 2), YX_OK);
    // The stored page takes the size of the animation, not that of the bitmap saved.
    EXPECT_EQ(page2.w, 32);
    EXPECT_EQ(page2.h, 20);
    // an existing file of another format is refused and kept
    Sh("cp " + P("f1.ppm") + " " + P("other.flc"));
    const std::vector<uint8_t> before = ReadFile(P("other.flc"));
    // The file holds a PPM under an .flc name, so the refusal depends on its content. Page 2 asks
    // for an edit of the existing file.
    EXPECT_EQ(Save(P("other.flc"), 1, 2, 0), YX_ERR_FORMAT);
    EXPECT_EQ(ReadFile(P("other.flc")), before);
}

TEST_F(Flc, PostageStampOfTheFirstFrame) {
    const std::string f = P("stamp.flc");
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(P("f1.gif").c_str(), &bmp, 8, ORDER_RGB, nullptr, nullptr), YX_OK);
    _SAVEFILEOPTION so;
    Y_GetDefaultSaveFileOption(&so);
    so.Flags |= SAVEFILEOPTION_STAMP;
    so.StampWidth = 50; // a tall stamp is shrunk to 63 rows
    so.StampHeight = 126;
    so.StampBits = 8;
    ASSERT_EQ(Y_SaveBitmap(f.c_str(), &bmp, FILE_FLC, 8, 0, &so), YX_OK);
    Y_FreeBitmap(&bmp);
    ASSERT_EQ(Save(f, 2, 2, 0), YX_OK);
    // The stamp must not disturb playing: both decoders still see just the two frames and the
    // ring.
    Expect(f, {1, 2});
    Plugin pl("flc");
    // Fetches the plug-in's own entry point, so the answer is that of the filter itself.
    auto getStamp = pl.Entry<int (*)(FLTGETSTAMPPARAMS *)>("fltGetStamp");
    ASSERT_NE(getStamp, nullptr);
    struct_YORL_Bitmap st;
    Y_InitBitmap(&st, 0, 0, 0);
    FLTGETSTAMPPARAMS gp{};
    gp.pszFile = f.c_str();
    gp.pBitmap = &st;
    ASSERT_EQ(getStamp(&gp), YX_OK);
    // 126 rows come down to 63, and the width is halved with them: 50 becomes 25.
    EXPECT_EQ(st.nWidth, 25);
    EXPECT_EQ(st.nHeight, 63);
    EXPECT_EQ(st.nBitsPerPixel, 8);
    // the stamp's colours sit on the cube
    RGBQUAD pal[256];
    Y_GetPaletteEntries(st.hPalette, 0, 256, pal);
    // Index 215 is the last of the 6 x 6 x 6 = 216 cube entries, with red, green and blue each at
    // their top step of 5.
    EXPECT_EQ(pal[36 * 5 + 6 * 5 + 5].rgbRed, 213);
    Y_FreeBitmap(&st);
    // a file without one
    ASSERT_EQ(Save(P("nostamp.flc"), 1, 1, 0), YX_OK);
    // Freed above and initialised again, because gp still points at st for the second call.
    Y_InitBitmap(&st, 0, 0, 0);
    const std::string ns = P("nostamp.flc");
    gp.pszFile = ns.c_str();
    // The missing stamp has a status of its own, different from a read or format error.
    EXPECT_EQ(getStamp(&gp), -65);
    Y_FreeBitmap(&st);
}

// A little FLI or FLC written byte by byte.
struct Fli {
    std::vector<uint8_t> b;
    // Starts with a zeroed 128-byte header. The file size at offset 0 is left to Frame, while the
    // frame count is taken as given, so it can differ from the number of frames added.
    explicit Fli(uint16_t magic, int w, int h, int frames, uint32_t speed) : b(128, 0) {
        yx::flt::PutLe16(b.data() + 4, magic);
        yx::flt::PutLe16(b.data() + 6, static_cast<uint32_t>(frames));
        yx::flt::PutLe16(b.data() + 8, static_cast<uint32_t>(w));
        yx::flt::PutLe16(b.data() + 10, static_cast<uint32_t>(h));
        yx::flt::PutLe16(b.data() + 12, 8);
        yx::flt::PutLe32(b.data() + 16, speed);
    }
    // Appends one frame: a 16-byte header, then each sub-chunk as size, type and data. Sub-chunks
    // are not padded to an even length.
    void Frame(const std::vector<std::pair<int, std::vector<uint8_t>>> &subs) {
        // An offset, not a pointer, because growing b may move its bytes.
        const size_t at = b.size();
        b.resize(at + 16, 0);
        yx::flt::PutLe16(b.data() + at + 4, 0xF1FA);
        yx::flt::PutLe16(b.data() + at + 6, static_cast<uint32_t>(subs.size()));
        for (const auto &[type, data] : subs) {
            const size_t s = b.size();
            b.resize(s + 6);
            // The size includes the sub-chunk's own 6-byte header.
            yx::flt::PutLe32(b.data() + s, static_cast<uint32_t>(data.size() + 6));
            yx::flt::PutLe16(b.data() + s + 4, static_cast<uint32_t>(type));
            b.insert(b.end(), data.begin(), data.end());
        }
        // The frame's size is known only after its sub-chunks are in; the file size is brought up
        // to date with it, so the file is consistent after every call.
        yx::flt::PutLe32(b.data() + at, static_cast<uint32_t>(b.size() - at));
        yx::flt::PutLe32(b.data(), static_cast<uint32_t>(b.size()));
    }
};

TEST_F(Flc, StampGivenAsATranslationTable) {
    // a 4 x 2 animation whose stamp maps the first frame's indices 5 and 7
    Fli f(0xAF12, 4, 2, 1, 70);
    // Six bytes of stamp header, six of the inner chunk's header, then one table entry for each of
    // the 256 palette indices.
    std::vector<uint8_t> stamp(6 + 6 + 256, 0);
    yx::flt::PutLe16(stamp.data(), 1);     // height
    yx::flt::PutLe16(stamp.data() + 2, 2); // width
    yx::flt::PutLe32(stamp.data() + 6, 6 + 256);
    yx::flt::PutLe16(stamp.data() + 10, 18);
    stamp[12 + 5] = 100;
    stamp[12 + 7] = 150;
    // Row 0 is 5 5 7 7 and row 1 is 9 9 9 9. Both packet counts are 0, so the decoder has to stop
    // at the row's width and not at the count.
    const std::vector<uint8_t> runs = {0, 2, 5, 2, 7, 0, 4, 9};
    f.Frame({{18, stamp}, {15, runs}});
    const std::string file = P("xlate.flc");
    WriteFile(file, f.b);
    Plugin pl("flc");
    auto getStamp = pl.Entry<int (*)(FLTGETSTAMPPARAMS *)>("fltGetStamp");
    ASSERT_NE(getStamp, nullptr);
    struct_YORL_Bitmap st;
    Y_InitBitmap(&st, 0, 0, 0);
    FLTGETSTAMPPARAMS gp{};
    gp.pszFile = file.c_str();
    gp.pBitmap = &st;
    ASSERT_EQ(getStamp(&gp), YX_OK);
    ASSERT_EQ(st.nWidth, 2);
    ASSERT_EQ(st.nHeight, 1);
    uint8_t row[8] = {};
    Y_AccessBitmap(&st);
    Y_GetBitmapRow(&st, row, 0, 4);
    Y_ReleaseBitmap(&st);
    // The left half of row 0 has index 5, mapped to 100, the right half index 7, mapped to 150.
    // Index 9 maps to 0, so a pixel taken from row 1 would show.
    EXPECT_EQ(row[0], 100);
    EXPECT_EQ(row[1], 150);
    Y_FreeBitmap(&st);
}

TEST_F(Flc, HandMadeFliByteDeltaAndSixtyFourLevelColours) {
    Fli f(0xAF11, 8, 3, 3, 5);
    // 64-level colours 16..31 set, then byte-run rows
    std::vector<uint8_t> colors = {1, 0, 16, 16};
    for (int i = 0; i < 16; ++i) colors.insert(colors.end(), {static_cast<uint8_t>(i), 63, 0});
    std::vector<uint8_t> rows;
    // Each row is a single packet, a run of 8, so row y is filled with index 16 + y.
    for (int y = 0; y < 3; ++y) rows.insert(rows.end(), {1, 8, static_cast<uint8_t>(16 + y)});
    f.Frame({{11, colors}, {15, rows}});
    // byte delta: line 1, one line: skip 2, two literals; skip 1, a run of 3
    f.Frame({{12, {1, 0, 1, 0, 2, 2, 2, 30, 31, 1, 0xFD, 20}}});
    // word delta made only of line skips changes nothing
    f.Frame({{7, {0, 0, 0xFE, 0xFF}}});
    WriteFile(P("hand.fli"), f.b);
    Plugin pl("flc");
    ASSERT_TRUE(pl.Ok());
    // One context serves all the loads below, so each load can build on the frame kept by the one
    // before.
    FLTLOADCONTEXT ctx{};
    std::vector<std::vector<uint8_t>> seen(4);
    // Goes forward, back, to the same page again, and past the end, where page 9 shows the last
    // page, 3.
    for (int page : {1, 2, 3, 2, 2, 9}) {
        Page pg;
        ASSERT_EQ(InfoLoad(pl, P("hand.fli"), page, &ctx, pg), 1) << page;
        EXPECT_EQ(pg.fi.Format, FILE_FLI);
        EXPECT_EQ(pg.fi.TotalPages, 3);
        // 5 / 70 s is 71.4 ms, cut to 71.
        EXPECT_EQ(pg.bm.nDelay, 71) << "5 / 70 s";
        const int shown = std::min(page, 3);
        // The first load of a page is kept as the reference; a later load by another way has to
        // give the same indices.
        if (seen[static_cast<size_t>(shown)].empty()) seen[static_cast<size_t>(shown)] = pg.Indices();
        EXPECT_EQ(pg.Indices(), seen[static_cast<size_t>(shown)]) << "page " << page << " through the kept frame";
        RGBQUAD pal[256];
        Y_GetPaletteEntries(pg.bm.hPalette, 0, 256, pal);
        // Entry 20 is the packet's i = 4, with red 4 and green 63 of 64 levels; times four they
        // are 16 and 252.
        EXPECT_EQ(pal[20].rgbRed, 16);
        EXPECT_EQ(pal[20].rgbGreen, 252);
        EXPECT_EQ(pal[15].rgbGreen, 0) << "entries outside the packet keep their values";
    }
    {
        // The plug-in itself frees the state it has kept in the context.
        auto freeData = pl.Entry<FLTFREEDATAPROC>("fltFreeData");
        ASSERT_NE(freeData, nullptr);
        EXPECT_EQ(freeData(ctx.pFilterData, 0), 1);
    }
    const std::vector<uint8_t> want1 = {16, 16, 16, 16, 16, 16, 16, 16, 17, 17, 17, 17, 17, 17, 17, 17,
                                        18, 18, 18, 18, 18, 18, 18, 18};
    EXPECT_EQ(seen[1], want1);
    std::vector<uint8_t> want2 = want1;
    // Row 1 starts at index 8. The delta skips columns 0 and 1, writes 30 and 31, skips column 4
    // and fills columns 5 to 7 with 20.
    want2[8 + 2] = 30;
    want2[8 + 3] = 31;
    want2[8 + 5] = want2[8 + 6] = want2[8 + 7] = 20;
    EXPECT_EQ(seen[2], want2);
    EXPECT_EQ(seen[3], want2);
    // FLC speed is milliseconds; an FLI above 320 x 200 and a word-delta word
    // with top bits 01 are refused
    Fli flc(0xAF12, 4, 2, 1, 66);
    // One line whose only word is 0x4000, stored low byte first.
    flc.Frame({{7, {1, 0, 0x00, 0x40}}});
    WriteFile(P("bad01.flc"), flc.b);
    Page pg;
    EXPECT_EQ(InfoLoad(pl, P("bad01.flc"), 1, nullptr, pg), YX_ERR_FORMAT);
    // The delay is already filled in when the frame data is refused.
    EXPECT_EQ(pg.bm.nDelay, 66);
    // One pixel wider than allowed, with the height still at the limit.
    Fli big(0xAF11, 321, 200, 1, 5);
    big.Frame({{13, {}}});
    WriteFile(P("big.fli"), big.b);
    struct_file_information fi{};
    EXPECT_LT(Y_FileInfo(P("big.fli").c_str(), &fi, 0, nullptr), 0);
    Page bp;
    EXPECT_EQ(InfoLoad(pl, P("big.fli"), 1, nullptr, bp), YX_ERR_FORMAT);
}

TEST_F(Flc, BrokenFilesAnswerAStatus) {
    const std::string f = P("whole.flc");
    ASSERT_EQ(Save(f, 1, 1, 0), YX_OK);
    ASSERT_EQ(Save(f, 2, 2, 0), YX_OK);
    const std::vector<uint8_t> whole = ReadFile(f);
    // A cut at 128 leaves the header without a frame, and one at 100 breaks the header itself.
    // Page 2 is asked for, so the larger pieces lack data too.
    for (size_t cut : {whole.size() / 10, whole.size() / 2, size_t{128}, size_t{100}}) {
        WriteFile(P("cut.flc"), std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        Img img;
        EXPECT_LT(LoadImg(P("cut.flc"), img, 24, 2), 0) << "cut at " << cut;
    }
    // lying chunk sizes: a frame and a sub-chunk larger than the file
    std::vector<uint8_t> lie = whole;
    // The first frame starts behind the 128-byte header and its first sub-chunk 16 bytes later;
    // this is that sub-chunk's size field.
    yx::flt::PutLe32(lie.data() + 128 + 16, 0x7FFFFFF0u);
    WriteFile(P("lie.flc"), lie);
    Img img;
    EXPECT_EQ(LoadImg(P("lie.flc"), img), YX_ERR_READ);
    lie = whole;
    // The frame's own size. Read as a signed 32-bit number it is -16, so it covers a negative size
    // as well as a huge one.
    yx::flt::PutLe32(lie.data() + 128, 0xFFFFFFF0u);
    WriteFile(P("lie2.flc"), lie);
    EXPECT_EQ(LoadImg(P("lie2.flc"), img), YX_ERR_READ);
}

} // namespace
