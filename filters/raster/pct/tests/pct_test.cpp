// PICT: pictures from netpbm and ImageMagick load to their pixels; ours read
// back in ImageMagick (Debian's netpbm has no picttoppm); row-count sizes
// around 250 bytes.
#include "flt_test_util.h"

using namespace flttest;

namespace {

class Pct : public ::testing::Test {
protected:
    void SetUp() override { dir = TempDir("pct"); }
    std::string dir;
};

// A colourful source of at most 200 colours, w x 23.
std::string Source(const std::string &dir, int w) {
    const std::string f = dir + "/src" + std::to_string(w) + ".ppm";
    // The fixed seed is there to repeat the same picture in each run. At most 200 colours fit an
    // 8-bit palette, so an 8-bit save can be compared pixel for pixel with its source.
    Sh("convert -seed 5 -size " + std::to_string(w) + "x23 plasma:fractal -depth 8 ppm:- | pnmquant 200 2>/dev/null > " + f);
    return f;
}

TEST_F(Pct, OutsidePicturesLoadToTheirPixels) {
    // Indexed rows of 250 and 251 bytes need two-byte counts. For direct pictures, at four
    // declared bytes per pixel, 62 gives 248, just under the limit, and 73 gives 292, over it.
    for (int w : {1, 62, 73, 84, 250, 251}) {
        SCOPED_TRACE(w);
        const std::string src = Source(dir, w);
        Img want;
        ASSERT_TRUE(ReadPnm(src, want));
        struct Case {
            const char *name, *cmd;
            int bits;
        } cases[] = {
            {"ppmtopict", "ppmtopict %s > %s 2>/dev/null", 8},
            {"ImageMagick", "convert %s PICT:%s", 0},
        };
        // A case with bits 0 leaves the reported depth unchecked.
        for (const auto &c : cases) {
            if (w < 8 && c.bits == 8) continue; // ppmtopict wants 8 pixels or more
            SCOPED_TRACE(c.name);
            const std::string pct = dir + "/in.pct";
            char cmd[1024];
            // The case's command is itself the format string, so each must hold two %s, the source
            // first and the picture second.
            std::snprintf(cmd, sizeof cmd, c.cmd, src.c_str(), pct.c_str());
            Sh(cmd);
            struct_file_information fi{};
            ASSERT_EQ(Y_FileInfo(pct.c_str(), &fi, 0, nullptr), YX_OK);
            EXPECT_EQ(fi.Format, FILE_PCT);
            if (c.bits) {
                EXPECT_EQ(fi.BitsPerPixel, c.bits);
            }
            Img got, oracle;
            ASSERT_EQ(LoadImg(pct, got), YX_OK);
            if (w > 1) { // ImageMagick misreads its own 1-pixel-wide direct pictures
                Sh("convert " + pct + " -depth 8 ppm:" + dir + "/oracle.ppm");
                ASSERT_TRUE(ReadPnm(dir + "/oracle.ppm", oracle));
                EXPECT_TRUE(SameImage(oracle, got));
            }
            // Checked against the source at width 1 too, where the outside reading is left out.
            EXPECT_TRUE(SameImage(want, got));
        }
    }
}

TEST_F(Pct, OurPicturesReadBackOutside) {
    // At 8 bits, width 1 gives rows stored without coding, and 62 and 84 give one-byte counts. At
    // 24 bits, 62 declares 248 row bytes and 84 declares 336, so the count grows to two bytes
    // between them.
    for (int w : {1, 62, 84, 250, 251}) {
        for (int bits : {24, 8}) {
            SCOPED_TRACE(std::to_string(w) + " at " + std::to_string(bits));
            const std::string src = Source(dir, w), pct = dir + "/ours.pct";
            struct_YORL_Bitmap bmp;
            Y_InitBitmap(&bmp, 0, 0, 0);
            ASSERT_EQ(Y_LoadBitmap(src.c_str(), &bmp, 0, ORDER_BGR, nullptr, nullptr), YX_OK);
            ASSERT_EQ(Y_SaveBitmap(pct.c_str(), &bmp, FILE_PCT, bits, 0, nullptr), YX_OK);
            Y_FreeBitmap(&bmp);
            Img want, viaMagick, ours;
            ASSERT_TRUE(ReadPnm(src, want));
            ASSERT_EQ(LoadImg(pct, ours), YX_OK);
            // ImageMagick misreads 1-pixel-wide direct pictures, its own too
            if (w > 1 || bits == 8) {
                Sh("convert " + pct + " -depth 8 ppm:" + dir + "/m.ppm");
                ASSERT_TRUE(ReadPnm(dir + "/m.ppm", viaMagick));
                // Both readings are held against the source, not against each other, so a mistake
                // shared by writer and loader still shows here.
                EXPECT_TRUE(SameImage(want, viaMagick));
            }
            EXPECT_TRUE(SameImage(want, ours));
        }
    }
}

TEST_F(Pct, BrokenPicturesAnswerAStatus) {
    const std::string src = Source(dir, 90), pct = dir + "/t.pct";
    Sh("ppmtopict " + src + " > " + pct + " 2>/dev/null");
    const auto whole = ReadFile(pct);
    // 100 ends inside the 512 leading bytes, 520 inside the frame rectangle that starts at 514,
    // and 560 just past the 552 bytes of header. The last cut takes three bytes, so the two-byte
    // end opcode is gone with one byte before it.
    for (size_t cut : {size_t{100}, size_t{520}, size_t{560}, size_t{640}, whole.size() / 2, whole.size() - 3}) {
        SCOPED_TRACE(cut);
        WriteFile(dir + "/cut.pct", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
        Img got;
        EXPECT_NE(LoadImg(dir + "/cut.pct", got), YX_OK);
    }
    // only drawing opcodes: no image to describe
    std::vector<uint8_t> empty(whole.begin(), whole.begin() + 552);
    // The 552 bytes kept hold the leading block, size, frame, version and header. One opcode
    // without data and the end opcode follow.
    empty.insert(empty.end(), {0x00, 0x1E, 0x00, 0xFF});
    WriteFile(dir + "/empty.pct", empty);
    struct_file_information fi{};
    // The returned status is left open; what counts is that the format is not claimed.
    Y_FileInfo((dir + "/empty.pct").c_str(), &fi, 0, nullptr);
    EXPECT_NE(fi.Format, FILE_PCT);
}

} // namespace
