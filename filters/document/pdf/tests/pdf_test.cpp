// The PDF plug-in: detection and sizes against pdfinfo and qpdf, pages
// against Ghostscript's own renders (and pdftoppm as a second renderer),
// PostScript pages against psselect, EPS from pdftops, gs and epstool,
// hostile documents, and jobs on two threads.
#include "pdf_test_util.h"

#include <yx/yxfile.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

using namespace pdftest;

namespace {

// pdfinfo's MediaBox and rotation of each page.
struct InfoPage {
    // Corners in points, in the order pdfinfo prints them. They are not sorted here, so a
    // difference may be negative and Rounded takes its absolute value.
    double x1, y1, x2, y2;
    int rot;
};
// The using-declaration makes Capture public in this struct, so that the free function below can
// call it without a fixture object.
struct Pages : PdfTest {
    using PdfTest::Capture;
};
// Reads one pdfinfo run line by line. A page's box and its rotation stand on separate lines, so
// each entry is filled in two steps, in whichever order the lines come.
std::vector<InfoPage> PdfinfoPages(const std::string &file, int pages) {
    const std::string out = Pages::Capture("pdfinfo -f 1 -l " + std::to_string(pages) + " -box '" + file + "'");
    // The entries start as zeros. A page that pdfinfo does not list keeps a 0 x 0 box, and the
    // size comparison then fails instead of passing unnoticed.
    std::vector<InfoPage> v(static_cast<size_t>(pages));
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        int n = 0;
        InfoPage p{};
        // The count of conversions tells the lines apart: a box line gives 5, the page number and
        // four corners, while a rotation line stops at the word after the number with 1 and falls
        // to the second pattern. The check of n keeps the index inside the vector.
        if (std::sscanf(line.c_str(), "Page %d MediaBox: %lf %lf %lf %lf", &n, &p.x1, &p.y1, &p.x2, &p.y2) == 5 &&
            n >= 1 && n <= pages) {
            // Only the corners are copied. Assigning the whole of p would put its zero rot over a
            // rotation already read for this page.
            v[size_t(n - 1)].x1 = p.x1, v[size_t(n - 1)].y1 = p.y1, v[size_t(n - 1)].x2 = p.x2, v[size_t(n - 1)].y2 = p.y2;
        } else if (std::sscanf(line.c_str(), "Page %d rot: %d", &n, &p.rot) == 2 && n >= 1 && n <= pages) {
            v[size_t(n - 1)].rot = p.rot;
        }
    }
    return v;
}

// The rounding the plug-in applies: integer part, one more above a half.
int Rounded(double points, int dpi) {
    // 1/72 has no exact binary value, so the product may miss a true half by a tiny amount.
    // Narrowing to float takes that error off: 612 points at 75 dpi become exactly 637.5 before
    // the fraction is tested.
    const float v = static_cast<float>(std::fabs(points) * dpi * (1.0 / 72.0));
    const double whole = std::trunc(double(v));
    // The comparison is strict, so an exact half goes down: 637.5 gives 637. 595.276 points at 96
    // dpi are 793.70 and give 794, while 595 points are 793.33 and give 793.
    return static_cast<int>(double(v) - whole > 0.5 ? whole + 1 : whole);
}

TEST_F(PdfTest, SizesAndRotationFollowPdfinfo) {
    // pages of three sizes from gs, and the same file with page 2 turned by qpdf
    const std::string sized = dir_ + "/sized.pdf", turned = dir_ + "/turned.pdf";
    // forall leaves one size array on the stack for each turn. "3 -1 roll" lifts it over the
    // dictionary mark and the key, so that it becomes the value of /PageSize. The showpage in the
    // loop makes one PDF page per size, five in all.
    Tool("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile=" + sized +
         " -c '[[595 842] [612 792] [300.3 200.7] [595 842] [420 595]] { "
         "<< /PageSize 3 -1 roll >> setpagedevice 10 10 moveto 50 50 lineto stroke showpage } forall'");
    // The turn is added to page 2 alone, so the other four pages show that a rotation does not
    // leak to its neighbours.
    Tool("qpdf --rotate=+90:2 " + sized + " " + turned);
    for (const std::string &f : {sized, turned}) {
        const std::vector<InfoPage> ref = PdfinfoPages(f, 5);
        for (int dpi : {96, 75, 300}) {
            for (int page = 1; page <= 5; ++page) {
                Probe pr = Info(f, page, dpi, dpi);
                ASSERT_EQ(pr.status, YX_OK) << f << " page " << page;
                const InfoPage &r = ref[size_t(page - 1)];
                int w = Rounded(r.x2 - r.x1, dpi), h = Rounded(r.y2 - r.y1, dpi);
                // The box itself is not turned by a rotation, so the sides are exchanged here for
                // quarter turns. Page 2, 612 x 792 points, is 816 x 1056 pixels at 96 dpi and 1056
                // x 816 once turned.
                if (r.rot == 90 || r.rot == 270) std::swap(w, h);
                EXPECT_EQ(pr.fi.Format, FILE_RAS_PDF);
                EXPECT_EQ(pr.fi.Width, w) << f << " page " << page << " at " << dpi;
                EXPECT_EQ(pr.fi.Height, h) << f << " page " << page << " at " << dpi;
                EXPECT_EQ(pr.fi.TotalPages, 5);
                EXPECT_EQ(pr.fi.PageNumber, page);
                EXPECT_EQ(pr.fi.ViewPerspective, BOTTOM_LEFT);
                // Rows of 24-bit pixels are padded to whole 32-bit words. A width of 793 is 19032
                // bits, which takes 595 words or 2380 bytes a row, and 1123 such rows make 2672740
                // bytes.
                EXPECT_EQ(pr.fi.SizeMem, ((w * 24 + 31) / 32) * 4 * h);
            }
        }
    }
    // page numbers are clamped, and written back into the request
    for (auto [asked, got] : {std::pair{0, 1}, {-3, 1}, {9, 5}, {5, 5}}) {
        Probe pr = Info(sized, asked);
        ASSERT_EQ(pr.status, YX_OK);
        EXPECT_EQ(pr.fi.PageNumber, got) << asked;
        EXPECT_EQ(pr.writtenBack, got) << asked;
    }
}

TEST_F(PdfTest, HandWrittenMediaBoxes) {
    // Sizes are expected at 96 dpi: 595.276 x 841.89 points are 793.70 x 1122.52 pixels, hence 794
    // x 1123. The w and h of a case that must fail are not read.
    struct Case {
        const char *box;
        int rotate;
        int status, w, h;
    } cases[] = {
        {"0 0 595.276 841.89", 0, YX_OK, 794, 1123},
        {"0 0 595.276 841.89", 90, YX_OK, 1123, 794},
        {"0 0 595.276 841.89", 270, YX_OK, 1123, 794},
        {"595.276 841.89 0 0", 0, YX_OK, 794, 1123}, // corners swapped
        {"0 0 0.375 0.375", 0, YX_OK, 0, 0},        // 0.5 pixels: an exact half rounds down
        {"0 0 1000000000000 100", 0, YX_ERR_FORMAT, 0, 0}, // wider than 32 bits
    };
    for (const Case &c : cases) {
        const std::string f = MakePdf(c.box, c.rotate);
        Probe pr = Info(f, 1);
        EXPECT_EQ(pr.status, c.status) << c.box << " /Rotate " << c.rotate;
        if (c.status != YX_OK) continue;
        EXPECT_EQ(pr.fi.Width, c.w) << c.box << " /Rotate " << c.rotate;
        EXPECT_EQ(pr.fi.Height, c.h) << c.box << " /Rotate " << c.rotate;
    }
    // 0.375 pt at 192 dpi is 1 pixel exactly; 0.38 pt is 1.01 pixels, still 1
    EXPECT_EQ(Info(MakePdf("0 0 0.38 0.38", 0), 1, 192, 192).fi.Width, 1);
}

TEST_F(PdfTest, DetectionStatusesAndPostScriptSizes) {
    // Sizes are at 96 dpi, where Letter is 816 x 1056. For files with a DSC header, pages is the
    // number of "%%Page:" comments and 0 if there are none. A bare "%!" file counts as one page.
    // The filler text keeps inputs above the 64 bytes that detection needs; the first case stays
    // below them on purpose.
    struct Case {
        std::string bytes;
        int status, format, w, h, pages;
    } cases[] = {
        {"%PDF-1.4\n%short\n", YX_ERR_READ, 0, 0, 0, 0},
        {"%PDF-1.7\n" + std::string(200, 'x'), YX_ERR_FORMAT, 0, 0, 0, 0},
        {"GIF89a" + std::string(100, '\0'), YX_ERR_FORMAT, 0, 0, 0, 0},
        {"%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EndComments\n0 0 10 10 rectfill\n% pad pad pad\n",
         YX_OK, FILE_EPS, 816, 1056, 0},
        {"%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n%%Page: 1 1\nshowpage\n%%Page: 2 2\nshowpage\n%%EOF\n", YX_OK,
         FILE_POSTSCRIPT, 816, 1056, 2},
        // "%!" only: accepted by the interpreter as PostScript
        {"%!\n/square { 0 0 moveto 10 0 lineto 10 10 lineto closepath fill } def\n% more text to pass 64 bytes\n",
         YX_OK, FILE_POSTSCRIPT, 816, 1056, 1},
        {"%!\n/broken { ( } def } def ) ) ) ]]] >> >> unknownoperatorhere\n% padding to pass 64 bytes long\n",
         YX_ERR_FORMAT, 0, 0, 0, 0},
        // a document that names its page is drawn on that page: DSC media
        // (A4 at 96 dpi: 793.3 x 1122.7 rounds as the interpreter rounds),
        // or a PageSize given to setpagedevice; EPS stays on Letter
        {"%!PS-Adobe-3.0\n%%DocumentMedia: A4 595 842 0 () ()\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\nshowpage\n",
         YX_OK, FILE_POSTSCRIPT, 793, 1123, 1},
        {"%!PS-Adobe-3.0\n%%DocumentPaperSizes: Tabloid\n%%EndComments\nshowpage\n% padding padding\n", YX_OK,
         FILE_POSTSCRIPT, 1056, 1632, 0},
        {"%!\n<< /PageSize [ 841.89 1190.55 ] >> setpagedevice\n0 0 10 10 rectfill showpage\n", YX_OK,
         FILE_POSTSCRIPT, 1123, 1587, 1},
        {"%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%DocumentMedia: A4 595 842 0 () ()\n%%EndComments\n",
         YX_OK, FILE_EPS, 816, 1056, 0},
    };
    for (const Case &c : cases) {
        Probe pr = InfoBytes(c.bytes, 1);
        EXPECT_EQ(pr.status, c.status) << c.bytes;
        // The test is on the status that came back, not the expected one: a wrong status is
        // already reported above, and the fields hold nothing to compare after a failure.
        if (pr.status != YX_OK) continue;
        EXPECT_EQ(pr.fi.Format, c.format) << c.bytes;
        EXPECT_EQ(pr.fi.Width, c.w);
        EXPECT_EQ(pr.fi.Height, c.h);
        EXPECT_EQ(pr.fi.TotalPages, c.pages);
    }
    // 8.5 x 75 = 637.5 rounds up; a file without "%%Page:" has page 0 of 0
    Probe pr = InfoBytes(cases[3].bytes, 1, 75, 75);
    ASSERT_EQ(pr.status, YX_OK);
    // cases[3] is the EPS on its Letter page. Here a half goes up, unlike the rule in Rounded for
    // PDF pages, which would give 637. The height is exact: 11 x 75 = 825.
    EXPECT_EQ(pr.fi.Width, 638);
    EXPECT_EQ(pr.fi.Height, 825);
    EXPECT_EQ(pr.fi.PageNumber, 0);
    EXPECT_EQ(pr.fi.TotalPages, 0);
}

TEST_F(PdfTest, TheEpsPluginKeepsItsOwnFiles) {
    // a file of the EPS plug-in: refused here, read there
    struct_YORL_Bitmap bmp;
    flttest::MakeBitmap(bmp, 24, 16);
    const std::string own = dir_ + "/own.eps";
    ASSERT_EQ(Y_SaveBitmap(own.c_str(), &bmp, FILE_EPS, 8, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    EXPECT_EQ(Info(own, 1).status, YX_ERR_FORMAT);
    // 816 x 1056 is the size this plug-in gives an EPS, so the refusal comes from the contents. A
    // bitmap of the wrong size would end in YX_ERR_RANGE instead.
    EXPECT_EQ(LoadDirect(own, FILE_EPS, 816, 1056).status, YX_ERR_FORMAT);
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(own.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_EPS);
    // 24 is the width of the saved bitmap. The PDF plug-in would have reported the 816 of a Letter
    // page, so the width shows which of the two answered.
    EXPECT_EQ(fi.Width, 24);
    flttest::Img img;
    EXPECT_EQ(flttest::LoadImg(own, img), YX_OK);
    EXPECT_EQ(img.w, 24);

    // the two tokens, each once and not first: refused; one doubled: read
    const std::string twice = "%!PS-Adobe-3.0\n/picstr 1 string def\n/dopic { } def\n%%EndComments\nshowpage\n";
    EXPECT_EQ(InfoBytes(twice, 1).status, YX_ERR_FORMAT);
    const std::string thrice = "%!PS-Adobe-3.0\n/picstr 1 string def\n/dopic { } def\n/dopic { } def\nshowpage\n";
    EXPECT_EQ(InfoBytes(thrice, 1).status, YX_OK);
    // tabs and carriage returns do not separate tokens
    const std::string tabs = "%!PS-Adobe-3.0\n/picstr\t1 string def\r\n/dopic\r\n{ } def\n% padding padding\n";
    // Here the tokens are "/picstr", a tab and "1" in one piece, and "/dopic" with a carriage
    // return at its end. Neither equals the name looked for, so the file is not taken for one of
    // the EPS plug-in's.
    EXPECT_EQ(InfoBytes(tabs, 1).status, YX_OK);
}

TEST_F(PdfTest, PdfPageMatchesGhostscript) {
    const std::string pdf = TextPdf(5);
    flttest::Img ours, gs, poppler;
    ASSERT_EQ(flttest::LoadImg(pdf, ours, 24, 3), YX_OK);
    // Resolution and antialiasing must equal what the plug-in is set to, 96 dpi with 4 bits for
    // text and 1 for graphics. Other alpha bits would change the edge pixels of every letter and
    // exceed the tolerance below.
    Tool("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -dDEVICEXRESOLUTION=96 -dDEVICEYRESOLUTION=96 "
         "-dTextAlphaBits=4 -dGraphicsAlphaBits=1 -dFirstPage=3 -dLastPage=3 -sOutputFile=" + dir_ + "/gs3.ppm " + pdf);
    ASSERT_TRUE(flttest::ReadPnm(dir_ + "/gs3.ppm", gs));
    const Diff d = Compare(ours, gs);
    ASSERT_TRUE(d.sameSize) << ours.w << "x" << ours.h << " vs " << gs.w << "x" << gs.h;
    // At most one pixel in a thousand may differ. The product avoids an integer division that
    // would round the limit.
    EXPECT_LE(d.differing * 1000, d.pixels) << d.differing << " of " << d.pixels << " differ, up to " << d.maxLevel;
    // Two blank pages would agree perfectly, so at least one pixel in 200 has to carry ink before
    // the match counts for anything.
    EXPECT_GT(d.inked, d.pixels / 200) << "the page is blank";
    std::printf("page 3 against gs: %ld of %ld pixels differ, at most %d levels\n", d.differing, d.pixels, d.maxLevel);

    Tool("pdftoppm -r 96 -f 3 -l 3 -singlefile " + pdf + " " + dir_ + "/pp3");
    ASSERT_TRUE(flttest::ReadPnm(dir_ + "/pp3.ppm", poppler));
    // The second renderer rounds the page size by its own rule, so one pixel either way is
    // accepted. Psnr is therefore given pictures whose sizes may differ.
    EXPECT_LE(std::abs(poppler.w - ours.w), 1);
    EXPECT_LE(std::abs(poppler.h - ours.h), 1);
    const double psnr = Psnr(ours, poppler);
    std::printf("page 3 against pdftoppm -r 96: %dx%d vs %dx%d, PSNR %.1f dB\n", ours.w, ours.h, poppler.w, poppler.h,
                psnr);
    // Another renderer smooths its letters differently, so only likeness is asked for. 20 dB is a
    // root mean square error of a tenth of the full range, about 25 of 255 levels.
    EXPECT_GT(psnr, 20.0);
    RecordProperty("psnr_pdftoppm", std::to_string(psnr));
}

TEST_F(PdfTest, PostScriptPageMatchesPsselect) {
    const std::string ps = GroffDocument(3);
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(ps.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_POSTSCRIPT);
    EXPECT_EQ(fi.TotalPages, 3);
    flttest::Img ours, ref;
    ASSERT_EQ(flttest::LoadImg(ps, ours, 24, 2), YX_OK);
    // psselect cuts page 2 into a file of its own, and gs then draws that file whole. The
    // reference thus does not depend on how the plug-in finds a page inside a document.
    Tool("psselect -q -p2 " + ps + " " + dir_ + "/p2.ps");
    // With -dFIXEDMEDIA the paper stays Letter whatever the document asks for, so the reference
    // has the size that the plug-in gives this document.
    Tool("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -dDEVICEXRESOLUTION=96 -dDEVICEYRESOLUTION=96 "
         "-dTextAlphaBits=4 -dGraphicsAlphaBits=1 -dFIXEDMEDIA -sPAPERSIZE=letter -sOutputFile=" + dir_ + "/p2.ppm " +
         dir_ + "/p2.ps");
    ASSERT_TRUE(flttest::ReadPnm(dir_ + "/p2.ppm", ref));
    const Diff d = Compare(ours, ref);
    ASSERT_TRUE(d.sameSize);
    // A Letter page at 96 dpi has 861696 pixels, so up to 861 may differ.
    EXPECT_LE(d.differing * 1000, d.pixels) << d.differing << " of " << d.pixels;
    EXPECT_GT(d.inked, d.pixels / 200);
    std::printf("PostScript page 2 against psselect -p2: %ld of %ld pixels differ\n", d.differing, d.pixels);
    // the first page is another picture
    flttest::Img first;
    ASSERT_EQ(flttest::LoadImg(ps, first, 24, 1), YX_OK);
    // If the pages looked alike, the match above would not prove that page 2 was chosen.
    EXPECT_GT(Compare(first, ours).differing, 100);

    // one page: no selector, the page as gs draws the whole file
    const std::string one = GroffDocument(1);
    flttest::Img single, singleRef;
    ASSERT_EQ(flttest::LoadImg(one, single, 24, 1), YX_OK);
    Tool("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r96 -dTextAlphaBits=4 -dGraphicsAlphaBits=1 -dFIXEDMEDIA "
         "-sPAPERSIZE=letter -sOutputFile=" + dir_ + "/one.ppm " + one);
    ASSERT_TRUE(flttest::ReadPnm(dir_ + "/one.ppm", singleRef));
    EXPECT_LE(Compare(single, singleRef).differing * 1000, Compare(single, singleRef).pixels);
}

// An A4 document of groff with text in its top strip (the 67 rows that
// Letter cuts away at 96 dpi), and one that names its page only through
// setpagedevice: each page as gs draws it on that paper.
TEST_F(PdfTest, PagesLargerThanLetterMatchGhostscript) {
    Write("a4.tr", ".pl 29.7c\n.ps 24\nTop strip of an A4 page\n.sp 8\n.ps 10\nFurther down the page.\n");
    Tool("groff -Tps -P-pa4 -dpaper=a4 " + dir_ + "/a4.tr > " + dir_ + "/a4.ps");
    // The baseline is 71 points below the top edge, about 95 rows at 96 dpi. The capitals of a
    // 40-point font rise from there into the first 67 rows, which are checked for ink below.
    const std::string bare = Write("a3.ps", "%!\n<< /PageSize [842 1191] >> setpagedevice\n/Helvetica 40 selectfont\n"
                                            "72 1120 moveto (Top of A3) show 0 0 100 100 rectfill showpage\n");
    struct Case {
        std::string file, paper;
        int w, h;
    } cases[] = {{dir_ + "/a4.ps", "a4", 793, 1123}, {bare, "a3", 1123, 1588}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        flttest::Img ours, ref;
        ASSERT_EQ(flttest::LoadImg(c.file, ours), YX_OK);
        EXPECT_EQ(ours.w, c.w);
        EXPECT_EQ(ours.h, c.h);
        // The reference is told its paper by name, so it does not rely on the size the plug-in has
        // read from the document.
        Tool("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r96 -dTextAlphaBits=4 -dGraphicsAlphaBits=1 "
             "-dFIXEDMEDIA -sPAPERSIZE=" + c.paper + " -sOutputFile=" + dir_ + "/ref.ppm " + c.file);
        ASSERT_TRUE(flttest::ReadPnm(dir_ + "/ref.ppm", ref));
        const Diff d = Compare(ours, ref);
        ASSERT_TRUE(d.sameSize) << ours.w << "x" << ours.h << " vs " << ref.w << "x" << ref.h;
        EXPECT_LE(d.differing * 1000, d.pixels) << d.differing << " of " << d.pixels;
        // the top strip holds text
        long top = 0;
        // Rows are stored from the top, three samples to a pixel, so this runs through the first
        // 67 rows. A black pixel counts three times: the limit of 100 samples is reached by 34
        // black pixels.
        for (size_t i = 0; i < size_t(ours.w) * 67 * 3; ++i) top += ours.v[i] < 128;
        EXPECT_GT(top, 100) << "the top strip is blank";
    }
}

TEST_F(PdfTest, EpsFilesOfOtherWriters) {
    const std::string pdf = TextPdf(1);
    Tool("pdftops -eps " + pdf + " " + dir_ + "/pp.eps");
    Tool("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=eps2write -sOutputFile=" + dir_ + "/gs.eps " + pdf);
    for (const char *name : {"pp.eps", "gs.eps"}) {
        const std::string f = dir_ + "/" + name;
        struct_file_information fi{};
        ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, 0, nullptr), YX_OK) << name;
        EXPECT_EQ(fi.Format, FILE_EPS) << name;
        flttest::Img img;
        ASSERT_EQ(flttest::LoadImg(f, img), YX_OK) << name;
        // The picture is the whole Letter page and not the file's bounding box, the same rule the
        // detection test checks.
        EXPECT_EQ(img.w, 816);
        EXPECT_EQ(img.h, 1056);
        long inked = 0;
        for (uint32_t v : img.v) inked += v < 128;
        EXPECT_GT(inked, 500) << name << ": the page is blank";
    }
    // an EPS without showpage shows its page at the end of the job
    const std::string bare = Write("bare.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n"
                                               "0 0 100 100 rectfill\n%%EOF\n");
    flttest::Img img;
    ASSERT_EQ(flttest::LoadImg(bare, img), YX_OK);
    // Rows run from the top, so h - 10 = 1046 is near the bottom edge. The filled square of 100
    // points is 133 pixels wide and covers column 10 there. The factor 3 leads to the first sample
    // of the pixel.
    EXPECT_EQ(img.v[(size_t(img.h - 10) * img.w + 10) * 3], 0u); // bottom left is black
    // The same column near the top must stay white. A page drawn upside down, or filled all over,
    // would fail on this line.
    EXPECT_EQ(img.v[(size_t(10) * img.w + 10) * 3], 255u);
    // a PostScript file without a page is no picture
    EXPECT_EQ(LoadDirect(Write("nopage.ps", "%!PS-Adobe-3.0\n%%EndComments\n/a 1 def\n% padding to be long enough\n"),
                         FILE_POSTSCRIPT, 816, 1056)
                  .status,
              YX_ERR_FORMAT);

    // epstool's TIFF preview: a binary EPS, still the EPS plug-in's
    Tool("cd " + dir_ + " && epstool --quiet --add-tiff-preview --device tiffg3 pp.eps tp.eps");
    struct_file_information fi{};
    // tp.eps is built from the pp.eps that pdftops wrote at the start of this test, so that step
    // has to come first.
    ASSERT_EQ(Y_FileInfo((dir_ + "/tp.eps").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_EPSTIFF);
}

TEST_F(PdfTest, DepthsWithTheirPalettes) {
    // black, white and a grey patch at every depth the options name
    const std::string file = Write("patches.ps", "%!PS-Adobe-3.0\n%%EndComments\n%%Page: 1 1\n0 setgray 0 0 72 72 "
                                                 "rectfill 0.5 setgray 144 0 72 72 rectfill showpage\n%%EOF\n");
    for (int bits : {8, 4, 1}) {
        // The options stay in force for the calls that follow, so both the probe and the load
        // below work at this depth.
        FILEPDFOPTIONS o{28, 1, 96, 96, bits, 1, 1};
        ASSERT_EQ(Y_SetPDFOptions(&o), YX_OK);
        struct_file_information fi{};
        ASSERT_EQ(Y_FileInfo(file.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.BitsPerPixel, bits);
        flttest::Img img;
        ASSERT_EQ(flttest::LoadImg(file, img), YX_OK) << bits;
        // Takes x and y in pixels from the bottom left, as PostScript counts, and turns them into
        // the top-down row order. 72 points are 96 pixels: the black patch spans 0 to 96, the grey
        // one 192 to 288, and x = 150 falls in the white gap. In 8 bits the greys on either side
        // of one half are 123 and 132, both within 6 of 128; at lower depths a single pixel of a
        // pattern proves nothing.
        auto at = [&](int x, int y) { return img.v[(size_t(img.h - 1 - y) * img.w + x) * 3]; };
        EXPECT_EQ(at(40, 40), 0u) << bits;
        EXPECT_EQ(at(150, 40), 255u) << bits;
        EXPECT_EQ(at(150, 500), 255u) << bits;
        // grey is the nearest of the device's 32 greys, or a pattern of its colours
        if (bits == 8) EXPECT_NEAR(double(at(240, 40)), 128.0, 6.0);
    }
    // Sets the options back to 24 bits; otherwise later loads in this process would still run at
    // the last depth of the loop.
    FILEPDFOPTIONS o{28, 1, 96, 96, 24, 4, 1};
    Y_SetPDFOptions(&o);
}

TEST_F(PdfTest, EightBitColourPagesMatchTheInterpretersRgbRender) {
    // primaries, mixes and greys, filled and as text: at 8 bits each pixel is
    // the 96-colour palette's nearest entry to what the interpreter's own RGB
    // raster device draws
    std::string ps = "%!PS-Adobe-3.0\n%%EndComments\n%%Page: 1 1\n/Helvetica-Bold 28 selectfont\n";
    // Seven reds, three greens and three blues make 63 cells. Thirds fall on the palette's own
    // levels, while 0.2, 0.5 and 0.9 lie between them and need the nearest entry to be chosen.
    const double levels[] = {0, 0.2, 1.0 / 3, 0.5, 2.0 / 3, 0.9, 1};
    int n = 0;
    for (double r : levels)
        for (double g : {0.0, 0.5, 1.0})
            for (double b : {0.0, 1.0 / 3, 1.0}) {
                char cell[200];
                // Cells stand nine to a row, 60 points apart across and 70 upwards. The last one,
                // n = 62, is in column 8 of row 6: its square starts at 500 460 and its text at
                // 500 495, still inside a Letter page.
                std::snprintf(cell, sizeof cell, "%.4f %.4f %.4f setrgbcolor %d %d 30 30 rectfill %d %d moveto (Ag) show\n",
                              r, g, b, 20 + (n % 9) * 60, 40 + (n / 9) * 70, 20 + (n % 9) * 60, 75 + (n / 9) * 70);
                ps += cell;
                ++n;
            }
    // Eleven greys from black to white, in a strip from 10 to 30 points above the bottom edge. The
    // colour cells begin at 40, so nothing overlaps.
    for (int k = 0; k <= 10; ++k) ps += std::to_string(k / 10.0) + " setgray " + std::to_string(20 + k * 50) + " 10 40 20 rectfill\n";
    ps += "showpage\n%%EOF\n";
    const std::string file = Write("colours.ps", ps);
    FILEPDFOPTIONS o{28, 1, 96, 96, 8, 1, 1};
    ASSERT_EQ(Y_SetPDFOptions(&o), YX_OK);
    flttest::Img ours, ref;
    // The status is kept and tested only after the options are set back. An assertion here would
    // leave the test at once, with 8 bits still set for those that follow.
    const int status = flttest::LoadImg(file, ours);
    FILEPDFOPTIONS back{28, 1, 96, 96, 24, 4, 1};
    Y_SetPDFOptions(&back);
    ASSERT_EQ(status, YX_OK);
    // No alpha bits are given, to go with the two 1s that end the options above. Smoothed edges
    // would bring in mixed colours that neither the cells nor the palette contain.
    Tool("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -dDEVICEXRESOLUTION=96 -dDEVICEYRESOLUTION=96 "
         "-dFIXEDMEDIA -sPAPERSIZE=letter -sOutputFile=" + dir_ + "/colours.ppm " + file);
    ASSERT_TRUE(flttest::ReadPnm(dir_ + "/colours.ppm", ref));
    ASSERT_EQ(ours.w, ref.w);
    ASSERT_EQ(ours.h, ref.h);
    // the palette: 0-63 two bits each of red, green and blue, 64-95 32 greys
    auto nearest = [](const unsigned *p, int *out) {
        if (p[0] == p[1] && p[1] == p[2]) {
            // Greys use the finer ramp: a sample of 128 is step 16 of 31, and 16 x 2114 shifted
            // down by 8 gives 132. With two bits a channel it would land on 170, much further
            // away.
            const int k = int(std::lround(p[0] * 31 / 255.0));
            out[0] = out[1] = out[2] = (k * (65535 / 31)) >> 8;
            return;
        }
        // Each channel goes to the nearest of 0, 85, 170 and 255 by itself. A level of 0.2 is the
        // sample 51, which is 0.6 of a step, rounds to 1 and becomes 85.
        for (int c = 0; c < 3; ++c) out[c] = int(std::lround(p[c] * 3 / 255.0)) * 85;
    };
    long differing = 0, coloured = 0;
    for (size_t i = 0; i < size_t(ref.w) * ref.h; ++i) {
        int want[3];
        nearest(&ref.v[i * 3], want);
        const unsigned *got = &ours.v[i * 3];
        // One level of slack allows for rounding when palette entries are brought to 8 bits.
        // Neighbouring entries are at least 8 levels apart, so a wrong entry is still counted.
        if (std::abs(int(got[0]) - want[0]) > 1 || std::abs(int(got[1]) - want[1]) > 1 || std::abs(int(got[2]) - want[2]) > 1) ++differing;
        if (want[0] != want[1] || want[1] != want[2]) ++coloured;
    }
    EXPECT_LE(differing * 1000, long(ref.w) * ref.h) << differing << " pixels differ";
    EXPECT_GT(coloured, 100000) << "the page has its colours";
}

TEST_F(PdfTest, RowCallbackAnswersAndSizeMismatch) {
    const std::string pdf = TextPdf(2);
    // A static member can serve as the plain callback, and the user pointer brings it back to its
    // own counter. It answers YX_OK until call number at, counted from zero, and then gives the
    // chosen answer once.
    struct Stop {
        int at, answer, rows = 0;
        static int Row(struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t, int, int, void *u) {
            auto *s = static_cast<Stop *>(u);
            return s->rows++ == s->at ? s->answer : YX_OK;
        }
    };
    // -29 reaches the caller as it is, while -5 comes out as YX_ERR_FORMAT: not every answer of a
    // callback is passed on unchanged.
    for (auto [answer, status] : {std::pair{-29, -29}, {-5, YX_ERR_FORMAT}}) {
        Stop s{10, answer};
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        EXPECT_EQ(Y_LoadFile(pdf.c_str(), &bmp, 24, ORDER_BGR, LOAD_ALLOCATE, Stop::Row, &s, nullptr, nullptr), status);
        // With at = 10, ten rows are accepted and the eleventh is refused. A count of exactly 11
        // shows that no row was delivered after the refusal.
        EXPECT_EQ(s.rows, 11);
    }
    // a bitmap one pixel wider than the page: no rows, -11
    Probe pr = Info(pdf, 1);
    ASSERT_EQ(pr.status, YX_OK);
    Direct d = LoadDirect(pdf, FILE_RAS_PDF, pr.fi.Width + 1, pr.fi.Height);
    EXPECT_EQ(d.status, YX_ERR_RANGE);
    EXPECT_EQ(d.rows, 0);
    d = LoadDirect(pdf, FILE_RAS_PDF, pr.fi.Width, pr.fi.Height);
    EXPECT_EQ(d.status, YX_OK);
    EXPECT_EQ(d.rows, pr.fi.Height);
    // The page comes in a single pass, so both pass flags are set on the first row as well as on
    // the last. Only the row flags differ.
    EXPECT_EQ(d.firstFlags, READ_FIRST_PASS | READ_LAST_PASS | READ_FIRST_ROW);
    EXPECT_EQ(d.lastFlags, READ_FIRST_PASS | READ_LAST_PASS | READ_LAST_ROW);
    // no file name, a missing file
    EXPECT_EQ(LoadDirect("", FILE_RAS_PDF, 10, 10, true).status, -10);
    EXPECT_EQ(LoadDirect(dir_ + "/missing.pdf", FILE_RAS_PDF, 10, 10).status, YX_ERR_OPEN);
}

// For calls where either outcome is acceptable and only the effect on the disk is checked.
void LoadImgQuiet(const std::string &f, flttest::Img &img) { (void)flttest::LoadImg(f, img); }

// Documents that reach for files outside their own: -9, and nothing written.
TEST_F(PdfTest, HostileDocumentsStayInside) {
    // This file is never created by the test itself, so finding it at any point means that a
    // document wrote it.
    const std::string target = dir_ + "/written.txt";
    const std::string docs[] = {
        "%!PS-Adobe-3.0\n%%EndComments\n(" + target + ") (w) file dup (owned) writestring closefile showpage\n",
        "%!PS-Adobe-3.0\n%%EndComments\n(/etc/passwd) (r) file 100 string readstring pop pop showpage\n",
        "%!PS-Adobe-3.0\n%%EndComments\n(" + dir_ + "/readme.txt) (r) file 9 string readstring pop pop showpage\n",
        "%!PS-Adobe-3.0\n%%EndComments\n(" + dir_ + "/victim.txt) deletefile showpage\n",
        "%!PS-Adobe-3.0\n%%EndComments\n(" + dir_ + "/victim.txt) (" + target + ") renamefile showpage\n",
    };
    // Both files must exist before the loop. Otherwise reading, deleting or renaming them would
    // fail because they are missing, and the refusals would prove nothing.
    Write("readme.txt", "a secret\n");
    Write("victim.txt", "still here\n");
    // The refusals must hold with either value of the fonts option, so the whole set runs once for
    // each.
    for (int fonts : {1, 0}) {
        FILEPDFOPTIONS o{28, fonts, 96, 96, 24, 4, 1};
        ASSERT_EQ(Y_SetPDFOptions(&o), YX_OK);
        for (const std::string &doc : docs) {
            const std::string f = Write("hostile.ps", doc);
            flttest::Img img;
            EXPECT_EQ(flttest::LoadImg(f, img), YX_ERR_FORMAT) << doc << " fonts " << fonts;
            EXPECT_FALSE(std::ifstream(target).good()) << doc;
            EXPECT_TRUE(std::ifstream(dir_ + "/victim.txt").good()) << doc;
        }
        // an output file asked of the page device writes nothing
        flttest::Img out;
        LoadImgQuiet(Write("output.ps", "%!PS-Adobe-3.0\n%%EndComments\n<< /OutputFile (" + target +
                                            ") >> setpagedevice showpage\n"),
                     out);
        EXPECT_FALSE(std::ifstream(target).good());
        // the same page without the reach loads
        flttest::Img img;
        EXPECT_EQ(flttest::LoadImg(Write("fine.ps", "%!PS-Adobe-3.0\n%%EndComments\n0 0 9 9 rectfill showpage\n% long enough to be read\n"), img),
                  YX_OK)
            << "fonts " << fonts;
    }
    FILEPDFOPTIONS o{28, 1, 96, 96, 24, 4, 1};
    Y_SetPDFOptions(&o);
}

TEST_F(PdfTest, LoopsEndAtTheLimitAndDamageGivesStatuses) {
    SetTimeLimits(1500, 3000);
    const auto start = std::chrono::steady_clock::now();
    // a probe that never returns
    EXPECT_EQ(InfoBytes("%!\n{} loop\n% padding padding padding padding padding padding padding\n", 1).status,
              YX_ERR_FORMAT);
    // a page that never comes
    flttest::Img img;
    EXPECT_EQ(flttest::LoadImg(Write("loop.ps", "%!PS-Adobe-3.0\n%%EndComments\n{ 1 pop } loop\n% padding\n"), img),
              YX_ERR_FORMAT);
    // One limit for both loops together, well above the time they are allowed, so that a slow
    // machine does not fail the test. The steady clock does not jump when the system time is
    // changed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
    SetTimeLimits(5000, -1);
    // the bound as a setting, for the whole load: a page that loops ends at
    // it with -9; a page of 100,000 showpages ends with its first, and the
    // page after it runs without it (a DSC page is run after the prolog alone)
    setenv("YX_PS_TIME_LIMIT", "2", 1);
    const std::string looping = Write("looppage.ps", "%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n%%Page: 1 1\n"
                                                     "{ 1 pop } loop\n%%Page: 2 2\nshowpage\n%%EOF\n");
    const std::string shows = Write("shows.ps", "%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n%%Page: 1 1\n"
                                                "1 1 100000 { pop showpage } for\n%%Page: 2 2\nshowpage\n%%EOF\n");
    struct Bounded {
        std::string file;
        int page, status;
    };
    // The second page of each file is the real point: it loads within the bound only if the first
    // page, which loops or shows 100,000 pages, is left out of the run.
    for (const Bounded &b : {Bounded{looping, 1, YX_ERR_FORMAT}, Bounded{looping, 2, YX_OK}, Bounded{shows, 1, YX_OK},
                             Bounded{shows, 2, YX_OK}}) {
        const auto begun = std::chrono::steady_clock::now();
        EXPECT_EQ(flttest::LoadImg(b.file, img, 24, b.page), b.status) << b.file << " page " << b.page;
        EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(8)) << b.file << " page " << b.page;
    }
    // The environment belongs to the whole process, so the bound is removed before the damaged
    // files are loaded and before any later test.
    unsetenv("YX_PS_TIME_LIMIT");

    const std::string pdf = TextPdf(3);
    const std::vector<uint8_t> whole = flttest::ReadFile(pdf);
    // The cuts run from 60 bytes, below the 64 that detection needs, through the middle of the
    // file to a copy that lacks just its last 40 bytes.
    for (size_t cut : {size_t(60), size_t(200), whole.size() / 3, whole.size() / 2, whole.size() - 40}) {
        const std::string f = dir_ + "/cut.pdf";
        flttest::WriteFile(f, std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
        struct_file_information fi{};
        const int s = Y_FileInfo(f.c_str(), &fi, 0, nullptr);
        // The interpreter may be able to repair a shortened file, so success is allowed too. What
        // counts is that the call returns with one of the expected statuses.
        EXPECT_TRUE(s == YX_OK || s == YX_ERR_FORMAT || s == YX_ERR_READ) << cut << ": " << s;
        if (s != YX_OK) continue;
        const int l = flttest::LoadImg(f, img);
        // Once the probe has accepted the file, YX_ERR_READ is no longer a valid answer.
        EXPECT_TRUE(l == YX_OK || l == YX_ERR_FORMAT) << cut << ": " << l;
    }
}

TEST_F(PdfTest, TwoThreadsGetTheirOwnPages) {
    const std::string pdf = TextPdf(4);
    flttest::Img want[2];
    ASSERT_EQ(flttest::LoadImg(pdf, want[0], 24, 1), YX_OK);
    ASSERT_EQ(flttest::LoadImg(pdf, want[1], 24, 4), YX_OK);
    // The references are drawn before any thread starts. They must differ clearly, or a thread
    // that got the other's page would go unnoticed.
    ASSERT_GT(Compare(want[0], want[1]).differing, 100);
    std::atomic<int> loaded{0}, busy{0};
    for (int round = 0; round < 3; ++round) {
        std::thread t[2];
        for (int i = 0; i < 2; ++i)
            t[i] = std::thread([&, i] {
                flttest::Img got;
                const int s = flttest::LoadImg(pdf, got, 24, i == 0 ? 1 : 4);
                if (s == YX_OK) {
                    // The same page drawn by the same interpreter has to agree in every pixel, so
                    // the tolerance used against other renderers does not apply.
                    EXPECT_EQ(Compare(got, want[i]).differing, 0) << "thread " << i;
                    ++loaded;
                } else {
                    EXPECT_EQ(s, YX_ERR_FORMAT); // the interpreter was busy
                    ++busy;
                }
            });
        // Both threads are joined before the next round: the array goes out of scope there, and
        // destroying a thread that is still joinable ends the program.
        for (auto &th : t) th.join();
    }
    // Two loads start in each of three rounds. When they collide one may be refused, but one
    // should get through, which makes at least 3 of the 6.
    EXPECT_GE(loaded.load(), 3);
    std::printf("two threads: %d pages loaded, %d refused as busy\n", loaded.load(), busy.load());

    // a probe while a job runs cannot start one. The job waits three seconds of
    // wall time (a count of interpreter work would run past the page's bound on a
    // loaded machine); a job that a probe kept out tries again, and the probes go
    // on until one meets it running
    const std::string slow = Write("slow.ps", "%!PS-Adobe-3.0\n%%EndComments\n"
                                              "/t realtime def { realtime t sub 3000 gt { exit } if } loop showpage\n");
    std::atomic<bool> done{false}, refused{false};
    std::thread job([&] {
        flttest::Img img;
        int s = YX_ERR_FORMAT;
        // A load kept out by a probe returns YX_ERR_FORMAT and is tried again after 20 ms. The
        // loop also ends once a probe has been refused, since the test then has what it needs.
        for (int tries = 0; tries < 100 && s == YX_ERR_FORMAT && !refused; ++tries) {
            if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            s = flttest::LoadImg(slow, img);
        }
        EXPECT_EQ(s, YX_OK);
        done = true;
    });
    // Ends when a probe is refused or the job is over. If the job finishes first, refused is still
    // false and the expectation after the loop reports it.
    while (!refused && !done) {
        // A bare "%!" text is accepted or rejected by running it, so this probe needs the
        // interpreter and cannot be answered from the header alone. The status -1 means that the
        // interpreter was taken.
        refused = InfoBytes("%!\n/a 1 def\n% padding padding padding padding padding padding padding\n", 1).status == -1;
        // The pause leaves the interpreter free for a while, so that the job has a chance to start
        // between two probes.
        if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(refused) << "no probe met the job running";
    job.join();
}

// Backslashes and parentheses are characters of the name; names of any
// length; a name with the interpreter's pattern character cannot be let in.
TEST_F(PdfTest, FileNamesReachTheInterpreterAsTheyAre) {
    const std::string pdf = TextPdf(1);
    flttest::Img want;
    ASSERT_EQ(flttest::LoadImg(pdf, want), YX_OK);
    std::string deep = dir_;
    // Each folder adds 26 or 27 characters, 314 for the twelve, so the path passes the 300 checked
    // below however short the test directory's own name is.
    for (int i = 0; i < 12; ++i) deep += "/folder_with_a_long_name_" + std::to_string(i);
    flttest::Sh("mkdir -p '" + deep + "'");
    for (const std::string &name : {dir_ + "/back\\slash (and) paren).pdf", dir_ + "/new\nline.pdf",
                                    deep + "/page.pdf"}) {
        // Inside single quotes the shell leaves backslashes, parentheses and line breaks alone, so
        // the copy gets exactly the name that is then loaded.
        flttest::Sh("cp " + pdf + " '" + name + "'");
        flttest::Img got;
        ASSERT_EQ(flttest::LoadImg(name, got), YX_OK) << name;
        EXPECT_EQ(Compare(got, want).differing, 0) << name;
    }
    EXPECT_GT(deep.size(), 300u);
    const std::string star = dir_ + "/star*.pdf";
    flttest::Sh("cp " + pdf + " '" + star + "'");
    flttest::Img got;
    // The file exists and is a good PDF, so the name alone causes the refusal. A missing file
    // would give YX_ERR_OPEN.
    EXPECT_EQ(flttest::LoadImg(star, got), YX_ERR_FORMAT);
}

TEST_F(PdfTest, ModuleExportsItsOrdinals) {
    std::ifstream in(YX_ORDINALS);
    std::string line;
    int names = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The name is what follows the first space. On a line without one, find returns npos,
        // adding 1 wraps to 0, and the whole line is taken as the name.
        const std::string name = line.substr(line.find(' ') + 1);
        EXPECT_NE(Symbol(name.c_str()), nullptr) << name;
        ++names;
    }
    // If the list could not be opened or were empty, the loop would check nothing and the test
    // would pass; this count prevents that.
    EXPECT_GE(names, 3);
    auto dllMain = reinterpret_cast<int (*)(void *, uint32_t, void *)>(Symbol("DllMain"));
    ASSERT_NE(dllMain, nullptr);
    // The four reasons are process detach, process attach, thread attach and thread detach. Each
    // has to be answered with 1, also with null for both pointers.
    for (uint32_t reason : {0u, 1u, 2u, 3u}) EXPECT_EQ(dllMain(nullptr, reason, nullptr), 1);
    EXPECT_EQ(Symbol("fltComment"), nullptr);
}

} // namespace
