// The DSC comment scanner on small fixtures, read through the redirected I/O.
#include "dsc_scan.h"

#include <flt_test_util.h>
#include <yx/yxkernel.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace yx::pdf;

namespace {

struct DocDeleter {
    // unique_ptr does not call this for a null pointer, so a refused scan needs no release.
    void operator()(DSCDOCUMENT *d) const { DscRelease(d); }
};
using Doc = std::unique_ptr<DSCDOCUMENT, DocDeleter>;

class DscTest : public ::testing::Test {
protected:
    // The folder is made once for the suite, but the fixture and its n_ are new for each test.
    // File names therefore repeat from f0.ps on, which works because every file is scanned right
    // after it is written.
    static void SetUpTestSuite() { dir_ = flttest::TempDir("dsc"); }

    Doc Scan(const std::string &bytes) {
        const std::string path = dir_ + "/f" + std::to_string(n_++) + ".ps";
        // Copied by iterators, so zero bytes inside the string reach the file as well.
        flttest::WriteFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return ScanFile(path);
    }
    static Doc ScanFile(const std::string &path) {
        const YFILE h = Y_RedirectedOpen(path.c_str(), Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
        // A fatal ASSERT needs a function returning void, so this helper can only use EXPECT and
        // carries on after a failed open.
        EXPECT_GE(h, 0);
        Doc d(DscScan(h));
        // Closed before the caller looks at the record, so the tests also rely on the record not
        // needing the handle.
        Y_RedirectedClose(h);
        return d;
    }
    static std::string dir_;
    int n_ = 0;
};
std::string DscTest::dir_;

const char kHead[] = "%!PS-Adobe-3.0\n%%Creator: test\n%%EndComments\n";

TEST_F(DscTest, PageOrdinalsDecideWhichPagesCount) {
    struct Case {
        const char *pages;
        size_t count;
    } cases[] = {
        {"%%Page: 1 1\nshowpage\n%%Page: 2 2\nshowpage\n", 2},
        // out of order: the second page's lines join the first
        {"%%Page: 1 1\nshowpage\n%%Page: 3 3\nshowpage\n", 1},
        // a first ordinal other than 1 turns ordinals off
        {"%%Page: a 5\nshowpage\n%%Page: b 9\nshowpage\n%%Page: c 2\nshowpage\n", 3},
        {"%%Page: x\nshowpage\n%%Page: y\nshowpage\n", 2},
        {"showpage\n", 0},
    };
    for (const Case &c : cases) {
        // The header ends with its EndComments line, so each case's text starts directly in the
        // body.
        Doc d = Scan(std::string(kHead) + c.pages + "%%Trailer\n%%EOF\n");
        ASSERT_TRUE(d) << c.pages;
        EXPECT_EQ(d->pages.size(), c.count) << c.pages;
    }
    // The file holds \( and \) inside the outer parentheses; the label loses the outer pair and
    // the backslashes. This document also ends without a trailer.
    Doc d = Scan(std::string(kHead) + "%%Page: (one \\(1\\)) 1\n%%Page: two 2\n");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->pages.size(), 2u);
    EXPECT_EQ(d->pages[0].label, "one (1)");
    EXPECT_EQ(d->pages[1].label, "two");
}

TEST_F(DscTest, NotDscPostScriptGivesNoRecord) {
    // The last sample is one letter short of the "%!PS-Adobe" prefix, and the third is an empty
    // file.
    for (const char *bytes : {"%!\n/a 1 def\n", "%PDF-1.4\n", "", "%!PS-Adob\n"}) EXPECT_FALSE(Scan(bytes)) << bytes;
    // Ctrl-D and a printer job language prefix come before the first line
    Doc d = Scan(std::string("\x04") + kHead + "%%Page: 1 1\n");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->pages.size(), 1u);
    // The hex escape ends at the percent sign, which is no hex digit, so it makes a single escape
    // byte.
    d = Scan(std::string("\x1b%-12345X@PJL JOB\n@PJL ENTER LANGUAGE=POSTSCRIPT\n") + kHead + "%%Page: 1 1\n");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->pages.size(), 1u);
}

TEST_F(DscTest, BoundingBoxesWidenRealsAndWaitForTheTrailer) {
    // The box may only grow: the lower corner rounds down, 0.5 to 0, and the upper corner rounds
    // up, 611.5 to 612 and 791.5 to 792.
    Doc d = Scan("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0.5 0.5 611.5 791.5\n%%EndComments\n");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->eps);
    ASSERT_TRUE(d->boundingBox);
    EXPECT_EQ(d->boundingBox->llx, 0);
    EXPECT_EQ(d->boundingBox->lly, 0);
    EXPECT_EQ(d->boundingBox->urx, 612);
    EXPECT_EQ(d->boundingBox->ury, 792);

    // The deferral counts with and without parentheses, and the trailer then supplies the values.
    // The second number of the Pages line, -1, gives the descending order.
    d = Scan("%!PS-Adobe-3.0\n%%BoundingBox: (atend)\n%%Orientation: atend\n%%Pages: (atend)\n%%EndComments\n"
             "%%Page: 1 1\n%%Trailer\n%%BoundingBox: -3 4 50 60\n%%Orientation: Landscape\n%%Pages: 1 -1\n%%EOF\n");
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->boundingBox);
    EXPECT_EQ(d->boundingBox->llx, -3);
    EXPECT_EQ(d->boundingBox->ury, 60);
    EXPECT_EQ(d->orientation, kDscLandscape);
    EXPECT_EQ(d->pageOrder, kDscDescend);

    // One word that is not a number voids the whole box, while the document itself is still
    // accepted.
    d = Scan("%!PS-Adobe-3.0\n%%BoundingBox: 1 2 three 4\n%%EndComments\n");
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->boundingBox);
}

TEST_F(DscTest, MediaFromTheHeader) {
    // Names match without regard to case and come back in the table's spelling. The unknown name
    // is dropped, and the "%%+" line continues the list, so Letter becomes entry 1.
    Doc d = Scan("%!PS-Adobe-3.0\n%%DocumentPaperSizes: a4 unknown\n%%+ letter\n%%EndComments\n");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->media.size(), 2u);
    EXPECT_EQ(d->media[0].name, "A4");
    EXPECT_EQ(d->media[0].width, 595);
    EXPECT_EQ(d->media[0].height, 842);
    EXPECT_EQ(d->media[1].name, "Letter");
    EXPECT_EQ(d->defaultMedia, 0);

    d = Scan("%!PS-Adobe-3.0\n%%DocumentMedia: Plain 612 792.5 0 () ()\n%%+ Zero 0 100 0 () ()\n%%+ (Big one) 1224.4 "
             "792 0 () ()\n%%DocumentPaperSizes: A3\n%%EndComments\n%%Page: 1 1\n%%PageMedia: Big one\n");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->media.size(), 2u); // the zero entry is dropped, the later paper sizes ignored
    // Media sizes round to the nearest point, unlike the boxes, which widen: 792.5 becomes 793,
    // but 1224.4 becomes 1224.
    EXPECT_EQ(d->media[0].height, 793);
    EXPECT_EQ(d->media[1].name, "Big one");
    EXPECT_EQ(d->media[1].width, 1224);
    ASSERT_EQ(d->pages.size(), 1u);
    EXPECT_EQ(d->pages[0].media, -1); // "Big" is one word outside parentheses
}

TEST_F(DscTest, OpaqueBlocksHideTheirPages) {
    // Most of the hidden page lines carry ordinal 2, which would be in order after page 1, so a
    // block that was not skipped would end the first page too early. The binary block's 12 bytes
    // are exactly one such line with its line feed.
    const std::string doc = std::string(kHead) +
                            "%%Page: 1 1\n%%BeginDocument: inner.ps\n%!PS-Adobe-3.0\n%%Page: 1 1\n%%Page: 2 2\n"
                            "%%BeginFont: F\n%%Page: 3 3\n%%EndFont\n%%EndDocument\n"
                            "%%BeginData: 2 ASCII Lines\n%%Page: 2 2\n%%Page: 2 2\n%%EndData\n"
                            "%%BeginBinary: 12\n%%Page: 2 2\n%%EndBinary\n"
                            "%%Page: 2 2\nshowpage\n%%EOF\n";
    Doc d = Scan(doc);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->pages.size(), 2u);
    EXPECT_EQ(d->pages[1].label, "2");
    // the first page runs over the blocks to the second "%%Page:"
    EXPECT_EQ(d->pages[0].end, static_cast<int64_t>(doc.find("%%Page: 2 2\nshowpage")));
    EXPECT_EQ(d->pages[0].length, d->pages[0].end - d->pages[0].begin);
}

TEST_F(DscTest, SectionsAndThePageCountHint) {
    const std::string doc = "%!PS-Adobe-3.0\n%%Title: (A \\(b\\) \\101)\n%%CreationDate: today at noon\n"
                            "%%Pages: 2000000000 1\n%%EndComments\n"
                            "% loose comment\n%%BeginProlog\n/a 1 def\n%%EndProlog\n"
                            "%%BeginSetup\n%%PaperSize: a5\n%%EndSetup\n"
                            "%%Page: 1 1\n%%PageOrientation: Landscape\n%%PageBoundingBox: (atend)\nx\n"
                            "%%PageBoundingBox: 1 2 3 4\n%%Trailer\n%%Page: 2 2\ny\n%%Trailer\n%%EOF\n";
    Doc d = Scan(doc);
    ASSERT_TRUE(d);
    // The octal escape \101 is 65, the letter A, and the inner escaped parentheses stay in the
    // title.
    EXPECT_EQ(d->title.value_or(""), "A (b) A");
    EXPECT_EQ(d->creationDate.value_or(""), "today at noon");
    EXPECT_EQ(d->pageOrder, kDscAscend);
    EXPECT_EQ(d->header.begin, 0);
    // Each end is the offset just past the section, so the header ends exactly where the prolog
    // begins.
    EXPECT_EQ(d->header.end, static_cast<int64_t>(doc.find("% loose")));
    // the loose comment belongs to the prolog
    EXPECT_EQ(d->prolog.begin, static_cast<int64_t>(doc.find("% loose")));
    EXPECT_EQ(d->prolog.end, static_cast<int64_t>(doc.find("%%BeginSetup")));
    EXPECT_EQ(d->setup.end, static_cast<int64_t>(doc.find("%%Page: 1")));
    // Has to stop the test when it fails, since the value is used as an index next.
    ASSERT_GE(d->defaultMedia, 0);
    EXPECT_EQ(d->media[static_cast<size_t>(d->defaultMedia)].name, "A5");
    // a page in order after the trailer resumes the pages
    ASSERT_EQ(d->pages.size(), 2u);
    EXPECT_EQ(d->pages[0].orientation, kDscLandscape);
    ASSERT_TRUE(d->pages[0].box);
    EXPECT_EQ(d->pages[0].box->urx, 3);
    // The header announces 2000000000 pages; the number is only a hint and must not size the list.
    EXPECT_LT(d->pages.capacity(), 1000u);
    EXPECT_EQ(d->trailer.end, static_cast<int64_t>(doc.size()));
}

TEST_F(DscTest, BinaryHeaderBoundsThePostScript) {
    const std::string ps = std::string(kHead) + "%%Page: 1 1\nshowpage\n%%EOF\n";
    // a preview after the PostScript that reads like more pages
    const std::string tail = "%%Page: 2 2\n%%Page: 3 3\n";
    // Seven fields of 4 bytes fill offsets 0 to 27, lowest byte first, so the first field starts
    // with C5. The two FF bytes at 28 and 29 complete the 30.
    std::string b(30, '\0');
    const uint32_t fields[] = {0xC6D3D0C5u, 30, static_cast<uint32_t>(ps.size()), 0, 0,
                               static_cast<uint32_t>(30 + ps.size()), static_cast<uint32_t>(tail.size())};
    for (int i = 0; i < 7; ++i)
        for (int k = 0; k < 4; ++k) b[static_cast<size_t>(i * 4 + k)] = static_cast<char>(fields[i] >> (8 * k));
    b[28] = b[29] = '\xFF';
    Doc d = Scan(b + ps + tail);
    ASSERT_TRUE(d);
    // The tail's ordinals 2 and 3 would follow on from page 1, so reading past the PostScript's
    // stated length would give three pages.
    EXPECT_EQ(d->pages.size(), 1u);
    ASSERT_TRUE(d->binaryHeader);
    EXPECT_EQ(d->binaryHeader->size(), 30u);
    EXPECT_EQ((*d->binaryHeader)[29], 0xFF);
    // Offsets count from the start of the file, so the 30 header bytes are included.
    EXPECT_EQ(d->trailer.end, static_cast<int64_t>(30 + ps.size()));

    // epstool's TIFF preview behind an EPS of pdftops
    const std::string dir = dir_;
    // The shell's printf halves the percent signs, so four become the two that start a comment.
    // The command's result is not looked at; if epstool fails, t.eps is missing and the checks
    // below report it.
    flttest::Sh("cd " + dir + " && printf '%%!PS-Adobe-3.0 EPSF-3.0\\n%%%%BoundingBox: 0 0 40 30\\n%%%%Pages: 1\\n"
                "%%%%EndComments\\n%%%%Page: 1 1\\n0 0 40 30 rectfill\\nshowpage\\n%%%%EOF\\n' > e.eps && "
                "HOME=" + dir + " TMPDIR=" + dir + " epstool --quiet --add-tiff-preview --device tiffg3 e.eps t.eps "
                ">/dev/null 2>&1");
    d = ScanFile(dir + "/t.eps");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->binaryHeader);
    EXPECT_TRUE(d->eps);
    EXPECT_EQ(d->pages.size(), 1u);
}

} // namespace
