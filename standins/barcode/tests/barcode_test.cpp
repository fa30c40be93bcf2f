// The barcode library against outside readers and writers: codes written
// here are read by zbarimg and by zxing-cpp's Python reader, codes written
// by zint are found here at zxing-cpp's positions; counts, duplicates,
// regions and the refusals.
#include <gtest/gtest.h>

#include <yx/yxbarcode.h>
#include <yx/yxdisplay.h>

#include "command_line_util.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cltest::Sh;

// Pictures are seen top row first; a bottom-up bitmap stores the last seen
// row first. The mapping is written out here rather than asked of the kernel.
int StoredRow(const struct_YORL_Bitmap *b, int seenRow) {
    // In a bottom-up bitmap 300 rows high, seen row 0 is stored row 299 and seen row 299 is stored
    // row 0. The mapping is its own inverse, so it serves reading and writing alike.
    return b->nViewPerspective == BOTTOM_LEFT ? b->nHeight - 1 - seenRow : seenRow;
}
// Pixel checks go through here, so one expected position holds for both row orders.
uint32_t Seen(struct_YORL_Bitmap *b, int row, int col) { return Y_GetPixelColor(b, StoredRow(b, row), col); }

// Owns one 24-bit bitmap for the length of a scope. The sized constructor makes it white; the
// default one leaves the struct zeroed for LoadPpm to create.
struct Bitmap {
    struct_YORL_Bitmap b{};
    Bitmap(int w, int h, int perspective = BOTTOM_LEFT) {
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function, which a
        // constructor cannot do.
        EXPECT_EQ(Y_CreateBitmap(&b, 1, w, h, 24, 0, nullptr, perspective, nullptr, 0), 1);
        EXPECT_EQ(Y_FillBitmap(&b, 0xFFFFFF), 1);
    }
    Bitmap() = default;
    ~Bitmap() {
        // A default-made Bitmap that was never loaded still has uFlags 0, so nothing is freed for
        // it.
        if (b.uFlags & 1) Y_FreeBitmap(&b);
    }
};

// Gives each test its own directory, an initialised library and the option structs that Write and
// Read pass on. A test changes behaviour by setting those members before a call; gtest builds a
// new fixture for each test, so the changes do not carry over.
class BarCode : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, since mkdtemp replaces the X's in place with the name it chose.
        char t[] = "/tmp/yxbar-XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        ASSERT_EQ(Y_BarCodeInit(31), 1);
    }
    // The results are freed while the library is still initialised, then the pictures go with
    // their directory.
    void TearDown() override {
        Y_BarCodeFree(&result);
        Y_BarCodeExit();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // the bitmap as seen, as a binary PPM
    std::string SavePpm(struct_YORL_Bitmap *b, const std::string &name) {
        const std::string path = dir + "/" + name;
        std::ofstream f(path, std::ios::binary);
        f << "P6\n" << b->nWidth << " " << b->nHeight << "\n255\n";
        for (int y = 0; y < b->nHeight; ++y)
            for (int x = 0; x < b->nWidth; ++x) {
                const uint32_t c = Seen(b, y, x);
                // The low byte of a colour is red, and PPM wants red first: 0x0000FF is written as
                // 255, 0, 0.
                const char px[3] = {char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF)};
                f.write(px, 3);
            }
        return path;
    }
    // a PPM made by an outside tool into a 24-bit bitmap that shows it
    bool LoadPpm(const std::string &path, Bitmap *out, int perspective = BOTTOM_LEFT) {
        std::ifstream f(path, std::ios::binary);
        // header tokens, with the comment lines Ghostscript writes
        auto token = [&f]() {
            // A word that starts with # takes the rest of its line with it and the next word is
            // tried. If the file ends early, atoi finds no number and gives 0, which the size
            // check below refuses.
            std::string t;
            while (f >> t && t[0] == '#') std::getline(f, t);
            return t;
        };
        const std::string magic = token();
        // The declarators are evaluated from left to right, which matches the header's order of
        // width, height and maximum.
        const int w = std::atoi(token().c_str()), h = std::atoi(token().c_str()), max = std::atoi(token().c_str());
        // Exactly one whitespace byte parts the header from the pixels. Skipping more could
        // swallow pixel bytes that happen to have a whitespace value.
        f.get();
        if (magic != "P6" || w <= 0 || h <= 0 || max != 255) return false;
        if (Y_CreateBitmap(&out->b, 1, w, h, 24, 0, nullptr, perspective, nullptr, 0) != 1) return false;
        std::vector<unsigned char> row(size_t(w) * 3);
        for (int y = 0; y < h; ++y) {
            // A short file fails here with the bitmap already created; it stays in out, whose
            // destructor frees it.
            if (!f.read(reinterpret_cast<char *>(row.data()), std::streamsize(row.size()))) return false;
            // The reverse of SavePpm: bytes 255, 0, 0 become 0x0000FF, and StoredRow places the
            // file's top row where it is seen at the top.
            for (int x = 0; x < w; ++x)
                Y_PutPixelColor(&out->b, StoredRow(&out->b, y), x, row[size_t(x) * 3] | row[size_t(x) * 3 + 1] << 8 | row[size_t(x) * 3 + 2] << 16);
        }
        return true;
    }
    // zxing-cpp's answers, one "FORMAT|text|left top right bottom" line a code
    std::string Zxing(const std::string &ppm) {
        // The box is the smallest upright rectangle over the four corners, so it stays ordered for
        // turned codes too. Standard error is joined to the output, which lets a Python failure
        // show up in the failed comparison.
        return Sh("/usr/bin/python3 -c \"import sys, zxingcpp\nfrom PIL import Image\n"
                  "for r in zxingcpp.read_barcodes(Image.open(sys.argv[1])):\n"
                  "  p = r.position; xs = [p.top_left.x, p.top_right.x, p.bottom_left.x, p.bottom_right.x]; "
                  "ys = [p.top_left.y, p.top_right.y, p.bottom_left.y, p.bottom_right.y]\n"
                  "  print(str(r.format).split('.')[-1], r.text, min(xs), min(ys), max(xs), max(ys), sep='|')\" '" +
                  ppm + "' 2>&1");
    }
    // Passes the fixture's colour and symbol options along with the data, so set those members
    // first. The status is returned unchecked for the caller to compare.
    int Write(struct_YORL_Bitmap *b, uint32_t type, const std::string &text, RECT r, uint32_t flags = 0) {
        BARCODEDATA d{};
        d.ulType = type;
        d.rcBarCodeRect = r;
        d.nSizeofBarCodeData = int32_t(text.size());
        // The data field takes a writable pointer, which a const string does not give; the copy
        // lives until the call returns.
        std::string copy = text;
        d.pszBarCodeData = copy.data();
        return Y_BarCodeWrite(b, &d, &color, flags, &linear, &codeOne, &pdfWrite);
    }
    // Frees the former result first, so a test may read again and again, but pointers into an
    // earlier result must not be kept across calls. With types left at 0 the tests find linear and
    // PDF417 codes alike.
    int Read(struct_YORL_Bitmap *b, const RECT *r, uint32_t types = 0, int max = 10) {
        Y_BarCodeFree(&result);
        return Y_BarCodeRead(b, r, types, 0, 0, max, &linear, &pdfRead, &color, &result);
    }
    // The total is taken from the first element; a null result counts as none.
    int Total() const { return result ? result[0].nTotalCount : 0; }

    std::string dir;
    BARCODE1D linear{};
    BARCODEWRITECODEONE codeOne{};
    BARCODEREADPDF pdfRead{};
    BARCODEWRITEPDF pdfWrite{};
    // Bars first, then spaces: black on white until a test sets other colours.
    BARCODECOLOR color{0, 0xFFFFFF};
    BARCODEDATA *result = nullptr;
};

TEST_F(BarCode, VersionNamesItsLibraries) {
    BARCODEVERSION v;
    ASSERT_EQ(Y_BarCodeVersionInfo(&v), 1);
    // Only the names are looked for, so another release of either library does not break the test.
    EXPECT_NE(std::string(v.szVersion).find("zint"), std::string::npos);
    EXPECT_NE(std::string(v.szVersion).find("zxing-cpp"), std::string::npos);
}

// Every type we write decodes to the same text with zxing-cpp, the linear
// ones with zbarimg as well, and through our own reader.
TEST_F(BarCode, WrittenCodesReadByOutsideReaders) {
    // data is what is written and text what must come back. The EAN and UPC rows leave out the
    // check digit, so text is one digit longer: 400638133393 returns as 4006381333931.
    const struct {
        uint32_t type;
        // zbarimg has its own column because it reports UPC-A with a leading zero and UPC-E
        // expanded, so 01234565 is expected as 0012345000065.
        const char *data, *text, *zxing, *zbar; // zbar: null when it has no reader
        const char *zxingText = nullptr;       // null: text (Python's reader drops Codabar's start and stop)
    } cases[] = {
        {BARCODE_1D_EAN_13, "400638133393", "4006381333931", "EAN13", "4006381333931"},
        {BARCODE_1D_EAN_8, "9638507", "96385074", "EAN8", "96385074"},
        {BARCODE_1D_UPC_A, "03600029145", "036000291452", "UPCA", "0036000291452"},
        {BARCODE_1D_UPC_E, "0123456", "01234565", "UPCE", "0012345000065"},
        {BARCODE_1D_CODE_3_OF_9, "YORL-39", "YORL-39", "Code39", "YORL-39"},
        {BARCODE_1D_CODE_128, "Yorl 128/x", "Yorl 128/x", "Code128", "Yorl 128/x"},
        {BARCODE_1D_CODE_I2_OF_5, "12345678", "12345678", "ITF", "12345678"},
        {BARCODE_1D_CODA_BAR, "A40156B", "A40156B", "Codabar", "A40156B", "40156"},
        {BARCODE_PDF417, "Yorl PDF417 text, 1234567890", "Yorl PDF417 text, 1234567890", "PDF417", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zxing);
        // The rectangle used below leaves white on all sides, 40 pixels left and right, as the
        // quiet zone that readers look for.
        Bitmap b(720, 240);
        ASSERT_EQ(Write(&b.b, c.type, c.data, RECT{40, 30, 680, 210}), 1);
        const std::string ppm = SavePpm(&b.b, std::string(c.zxing) + ".ppm");
        const std::string z = Zxing(ppm);
        // The inner find gives the first bar and the outer one the second, so substr keeps the
        // format and text and drops the box. The whole answer is printed on a mismatch.
        EXPECT_EQ(z.substr(0, z.find('|', z.find('|') + 1)), std::string(c.zxing) + "|" + (c.zxingText ? c.zxingText : c.text)) << z;
        // zbarimg ends each code with a newline, so a second code found in the picture would also
        // fail the comparison.
        if (c.zbar) EXPECT_EQ(Sh("zbarimg -q --raw '" + ppm + "' 2>/dev/null"), std::string(c.zbar) + "\n");
        ASSERT_EQ(Read(&b.b, nullptr, c.type), 1);
        ASSERT_EQ(Total(), 1);
        EXPECT_EQ(result[0].ulType, c.type);
        // Built from the stored size rather than up to a terminator, so a wrong size is noticed as
        // well.
        EXPECT_EQ(std::string(result[0].pszBarCodeData, size_t(result[0].nSizeofBarCodeData)), c.text);
        // -1 marks a code with no equal in the result.
        EXPECT_EQ(result[0].nDuplicated, -1);
    }
}

// Pictures made by zint are found here where zxing-cpp finds them.
TEST_F(BarCode, ZintPicturesReadAtZxingPositions) {
    const struct {
        const char *zint;
        const char *data;
        uint32_t type;
    } cases[] = {{"20", "ZINT-128", BARCODE_1D_CODE_128}, {"8", "ZINT39", BARCODE_1D_CODE_3_OF_9},
                 {"13", "501234567890", BARCODE_1D_EAN_13}, {"55", "zint pdf417", BARCODE_PDF417}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zint);
        const std::string png = dir + "/z.png", ppm = dir + "/z" + c.zint + ".ppm";
        // The ok is echoed only when zint and convert both succeeded, so the comparison also
        // proves that the picture was made. Centring it on a 760 x 400 white page gives it room at
        // the edges.
        ASSERT_EQ(Sh("zint -b " + std::string(c.zint) + " --scale=2 --whitesp=10 --vwhitesp=10 -d '" + c.data + "' -o '" +
                     png + "' && convert '" + png + "' -background white -flatten -gravity center -extent 760x400 '" + ppm +
                     "' && echo ok"),
                  "ok\n");
        Bitmap b;
        ASSERT_TRUE(LoadPpm(ppm, &b));
        ASSERT_EQ(Read(&b.b, nullptr), 1);
        ASSERT_EQ(Total(), 1);
        EXPECT_EQ(result[0].ulType, c.type);
        std::istringstream z(Zxing(ppm));
        std::string format, text, box;
        std::getline(z, format, '|');
        std::getline(z, text, '|');
        // The first two fields are taken off, so the rest of the line holds the four numbers of
        // the box.
        std::getline(z, box);
        EXPECT_EQ(std::string(result[0].pszBarCodeData), text);
        int l, t, r, bo;
        // Four numbers are demanded, so an error message from Python stops the test here and is
        // shown.
        ASSERT_EQ(std::sscanf(box.c_str(), "%d|%d|%d|%d", &l, &t, &r, &bo), 4) << box;
        const RECT &got = result[0].rcBarCodeRect;
        EXPECT_LE(std::abs(got.left - l), 3);
        EXPECT_LE(std::abs(got.top - t), 3);
        // Right and bottom lie one past the last pixel here, while zxing-cpp's corners name
        // pixels, so one is taken off: a right edge of 300 is compared as 299. Three pixels of
        // difference are allowed on each side.
        EXPECT_LE(std::abs(got.right - 1 - r), 3);
        EXPECT_LE(std::abs(got.bottom - 1 - bo), 3);
    }
}

// A code turned a quarter at a time, in a top-down and a bottom-up bitmap:
// found where zxing-cpp finds it in the picture as seen (an upright code as
// wide as its bars are long), in the direction of its turn.
TEST_F(BarCode, TurnedCodesInBothRowOrdersAtZxingPositions) {
    const struct {
        int degrees;   // clockwise
        uint32_t dir;  // the way the code reads
    } turns[] = {{0, BARCODE_DIR_LEFT_TO_RIGHT},
                 {90, BARCODE_DIR_TOP_TO_BOTTOM},
                 {180, BARCODE_DIR_RIGHT_TO_LEFT},
                 {270, BARCODE_DIR_BOTTOM_TO_TOP}};
    for (const auto &t : turns) {
        const std::string png = dir + "/t.png", ppm = dir + "/t" + std::to_string(t.degrees) + ".ppm";
        // The splice adds 70 columns at the left and 40 rows at the top. The code is thus off
        // centre, and a mix-up of rows and columns or of the row order moves the box by more than
        // the tolerance.
        ASSERT_EQ(Sh("zint -b 20 --scale=2 --height=60 --whitesp=10 --vwhitesp=10 -d 'TURN-128' -o '" + png +
                     "' && convert '" + png + "' -background white -flatten -rotate " + std::to_string(t.degrees) +
                     " -gravity northwest -splice 70x40 -extent 700x700 '" + ppm + "' && echo ok"),
                  "ok\n");
        std::istringstream z(Zxing(ppm));
        std::string format, text, box;
        std::getline(z, format, '|');
        std::getline(z, text, '|');
        std::getline(z, box);
        ASSERT_EQ(format + "|" + text, "Code128|TURN-128");
        int l, tp, r, bo;
        ASSERT_EQ(std::sscanf(box.c_str(), "%d|%d|%d|%d", &l, &tp, &r, &bo), 4) << box;
        // Both bitmaps show the same picture, so both are held to the one outside answer taken
        // above.
        for (int perspective : {TOP_LEFT, BOTTOM_LEFT}) {
            SCOPED_TRACE(std::to_string(t.degrees) + " degrees, perspective " + std::to_string(perspective));
            Bitmap b;
            ASSERT_TRUE(LoadPpm(ppm, &b, perspective));
            ASSERT_EQ(Read(&b.b, nullptr), 1);
            ASSERT_EQ(Total(), 1);
            EXPECT_STREQ(result[0].pszBarCodeData, "TURN-128");
            const RECT &got = result[0].rcBarCodeRect;
            // zxing-cpp's box is the whole band of bars, upright ones too
            EXPECT_LE(std::abs(got.left - l), 3);
            EXPECT_LE(std::abs(got.top - tp), 3);
            EXPECT_LE(std::abs(got.right - 1 - r), 3);
            EXPECT_LE(std::abs(got.bottom - 1 - bo), 3);
            // read only in the direction it reads, it is found; in the others not
            linear.ulDirection = t.dir;
            EXPECT_EQ(Read(&b.b, nullptr), 1);
            // The low four bits without the code's own direction: the same picture must now give
            // nothing.
            linear.ulDirection = 15 & ~t.dir;
            EXPECT_EQ(Read(&b.b, nullptr), ERROR_BARCODE_NOTFOUND);
            // Back to 0, so that the next round's first read is not limited by this one's
            // direction.
            linear.ulDirection = 0;
        }
    }
}

// Written into a top-down and a bottom-up bitmap, a code shows the same,
// the right way up, where it was asked for.
TEST_F(BarCode, WrittenTheRightWayUpInBothRowOrders) {
    for (int perspective : {TOP_LEFT, BOTTOM_LEFT}) {
        SCOPED_TRACE(perspective);
        Bitmap b(500, 300, perspective);
        ASSERT_EQ(Write(&b.b, BARCODE_1D_CODE_128, "UPRIGHT", RECT{60, 20, 440, 120}), 1);
        const std::string ppm = SavePpm(&b.b, "w" + std::to_string(perspective) + ".ppm");
        // The orientation is 0 for an upright code and would be 180 for one upside down. The two
        // comparisons keep the bars within the rows asked for, 20 up to but not including 120.
        EXPECT_EQ(Sh("/usr/bin/python3 -c \"import sys, zxingcpp\nfrom PIL import Image\n"
                     "for r in zxingcpp.read_barcodes(Image.open(sys.argv[1])):\n"
                     "  p = r.position; print(r.text, r.orientation, min(p.top_left.y, p.top_right.y) >= 20, "
                     "max(p.bottom_left.y, p.bottom_right.y) < 120)\" '" + ppm + "' 2>&1"),
                  "UPRIGHT 0 True True\n");
        // With the row order mixed up, rows 20 to 119 of 300 would be seen at 180 to 279, and row
        // 200 would cross the bars.
        for (int x = 0; x < 500; ++x) ASSERT_EQ(Seen(&b.b, 200, x), 0xFFFFFFu) << x; // below it nothing
    }
}

// Pictures of GNU barcode's PostScript drawn by Ghostscript read back with
// their types and zbarimg's data (with the check characters GNU barcode
// adds; zxing-cpp's Python reader aborts on some of these pages).
TEST_F(BarCode, GnuBarcodePicturesRead) {
    const struct {
        const char *encoding, *data;
        uint32_t type;
    } cases[] = {{"128", "GNU-128", BARCODE_1D_CODE_128},
                 {"39", "GNU39", BARCODE_1D_CODE_3_OF_9},
                 {"ean", "400638133393", BARCODE_1D_EAN_13},
                 {"i25", "12345678", BARCODE_1D_CODE_I2_OF_5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.encoding);
        const std::string ps = dir + "/g.ps", ppm = dir + "/g.ppm";
        // Each case writes over the same two files. Requiring ok keeps a failed tool from leaving
        // the previous case's picture to be read in its place.
        ASSERT_EQ(Sh("barcode -b '" + std::string(c.data) + "' -e " + c.encoding + " -g 300x100+50+50 -o '" + ps +
                     "' && gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r150 -g1000x600 -sOutputFile='" + ppm +
                     "' '" + ps + "' && echo ok"),
                  "ok\n");
        Bitmap b;
        ASSERT_TRUE(LoadPpm(ppm, &b));
        ASSERT_EQ(Read(&b.b, nullptr), 1);
        ASSERT_EQ(Total(), 1);
        EXPECT_EQ(result[0].ulType, c.type);
        // The newline matches the one zbarimg prints after its code.
        EXPECT_EQ(std::string(result[0].pszBarCodeData) + "\n", Sh("zbarimg -q --raw '" + ppm + "' 2>/dev/null"));
    }
}

// Three codes, two of them with equal text, are read with rising limits, then through the
// duplicate functions, and last with the search narrowed to the one that differs.
TEST_F(BarCode, CountsDuplicatesAndRegion) {
    Bitmap b(900, 500);
    ASSERT_EQ(Write(&b.b, BARCODE_1D_CODE_128, "FIRST", RECT{30, 30, 430, 200}), 1);
    ASSERT_EQ(Write(&b.b, BARCODE_1D_CODE_128, "SECOND", RECT{470, 30, 870, 200}), 1);
    ASSERT_EQ(Write(&b.b, BARCODE_1D_CODE_128, "FIRST", RECT{30, 280, 430, 450}), 1);
    // The limit caps what is returned: 1 and 2 give that many of the three codes, and 10 gives
    // them all.
    ASSERT_EQ(Read(&b.b, nullptr, BARCODE_1D_CODE_128, 1), 1);
    EXPECT_EQ(Total(), 1);
    ASSERT_EQ(Read(&b.b, nullptr, BARCODE_1D_CODE_128, 2), 1);
    EXPECT_EQ(Total(), 2);
    ASSERT_EQ(Read(&b.b, nullptr, BARCODE_1D_CODE_128, 10), 1);
    ASSERT_EQ(Total(), 3);
    std::vector<int> firsts;
    int second = -1;
    // Sorts the indices by text, because the order of the results is not taken for granted. The
    // cast to void gives both branches the type that push_back returns.
    for (int i = 0; i < 3; ++i) (std::string(result[i].pszBarCodeData) == "FIRST" ? firsts.push_back(i) : void(second = i));
    ASSERT_EQ(firsts.size(), 2u);
    // Each of two equal codes counts the other one, hence 1, while the single code keeps -1.
    EXPECT_EQ(result[firsts[0]].nDuplicated, 1);
    EXPECT_EQ(result[second].nDuplicated, -1);
    EXPECT_EQ(Y_BarCodeIsDuplicated(&result[firsts[1]]), 1);
    EXPECT_EQ(Y_BarCodeIsDuplicated(&result[second]), 0);
    EXPECT_EQ(Y_BarCodeGetDuplicated(&result[firsts[0]]), 1);
    EXPECT_EQ(Y_BarCodeGetDuplicated(&result[second]), ERROR_BARCODE_NOTFOUND_DUPLICATED);
    // First and Next work on indices into the result: from the later FIRST back to the earlier,
    // and from the earlier on to the later. Past the last equal code, and for a code without an
    // equal, they return different errors.
    EXPECT_EQ(Y_BarCodeGetFirstDuplicated(result, firsts[1]), firsts[0]);
    EXPECT_EQ(Y_BarCodeGetNextDuplicated(result, firsts[0]), firsts[1]);
    EXPECT_EQ(Y_BarCodeGetNextDuplicated(result, firsts[1]), ERROR_BARCODE_LAST_DUPLICATED);
    EXPECT_EQ(Y_BarCodeGetFirstDuplicated(result, second), ERROR_BARCODE_NOTFOUND_DUPLICATED);
    // Three results have indices 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(Y_BarCodeGetNextDuplicated(result, 3), -13);
    // a rectangle, then the bitmap's region, around the second code alone
    const RECT right{450, 0, 900, 250};
    ASSERT_EQ(Read(&b.b, &right), 1);
    ASSERT_EQ(Total(), 1);
    EXPECT_STREQ(result[0].pszBarCodeData, "SECOND");
    // Positions stay those of the whole bitmap. The code was written from column 470 on; counted
    // from the search rectangle's left edge at 450 it would come out far below 460.
    EXPECT_GE(result[0].rcBarCodeRect.left, 460);
    // the region given as seen; it is kept on the stored rows
    RGNXFORM seen{TOP_LEFT, 1, 1, 1, 1, 0, 0};
    ASSERT_EQ(Y_SetBitmapRgnEllipse(&b.b, &seen, &right, Y_RGN_SET), 1);
    // No rectangle is passed this time, so the region alone keeps both FIRST codes out.
    ASSERT_EQ(Read(&b.b, nullptr), 1);
    ASSERT_EQ(Total(), 1);
    EXPECT_STREQ(result[0].pszBarCodeData, "SECOND");
}

// Colours as given, transparency leaving the spaces, justification inside
// the rectangle; Code One writes and is never found.
TEST_F(BarCode, ColoursJustificationAndCodeOne) {
    Bitmap b(400, 300);
    // Green is neither the bar nor the space colour, so untouched pixels can be told from written
    // ones.
    ASSERT_EQ(Y_FillBitmap(&b.b, 0x00FF00), 1);
    color = {0x800000, 0x0000FF};
    ASSERT_EQ(Write(&b.b, BARCODE_1D_CODE_128, "C", RECT{0, 0, 400, 100}, BARCODE_USECOLORS), 1);
    bool bar = false, space = false;
    for (int x = 0; x < 400; ++x) {
        const uint32_t c = Seen(&b.b, 50, x);
        bar |= c == 0x800000;
        space |= c == 0x0000FF;
        // Each pixel has to be exactly one of the three colours, so a blended edge would fail as
        // well.
        ASSERT_TRUE(c == 0x800000 || c == 0x0000FF || c == 0x00FF00) << std::hex << c;
    }
    EXPECT_TRUE(bar && space);
    ASSERT_EQ(Write(&b.b, BARCODE_1D_CODE_128, "C", RECT{0, 100, 400, 200}, BARCODE_TRANSPARENT), 1);
    // A white pixel would mean that a space had been painted rather than left as the background.
    for (int x = 0; x < 400; ++x) ASSERT_NE(Seen(&b.b, 150, x), 0xFFFFFFu);
    pdfWrite.ulAlign = BARCODE_JUSTIFY_RIGHT | BARCODE_JUSTIFY_BOTTOM;
    // Wipes the two linear codes, so the corner pixels checked next depend on the PDF417 symbol
    // alone.
    ASSERT_EQ(Y_FillBitmap(&b.b, 0xFFFFFF), 1);
    ASSERT_EQ(Write(&b.b, BARCODE_PDF417, "justified", RECT{0, 0, 400, 300}), 1);
    // Pushed to the right and bottom, the symbol must leave the opposite corner white.
    EXPECT_EQ(Seen(&b.b, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Seen(&b.b, 299, 399), 0u); // the stop pattern's last bar, bottom right
    Bitmap c(300, 300);
    ASSERT_EQ(Write(&c.b, BARCODE_CODEONE_A << 1, "CODE ONE 1", RECT{10, 10, 290, 290}), 1);
    int dark = 0;
    // Counting dark pixels does not depend on the row order, so the stored rows are read directly.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) dark += Y_GetPixelColor(&c.b, y, x) == 0;
    EXPECT_GT(dark, 1000);
    EXPECT_EQ(Read(&c.b, nullptr, BARCODE_R_CODEONE_ANYTYPE), ERROR_BARCODE_NOTFOUND);
    // A read that finds nothing leaves no result array behind.
    EXPECT_EQ(result, nullptr);
}

TEST_F(BarCode, Refusals) {
    Bitmap b(200, 100);
    // One reason for refusal a row. The check digit case differs from the valid 4006381333931 in
    // its last digit only, the rectangle ending at 201 passes the 200-pixel bitmap by one, and the
    // last text has too many bars for 60 pixels.
    const struct {
        uint32_t type;
        const char *data;
        RECT r;
        int status;
    } cases[] = {
        {0x3, "1", {0, 0, 200, 100}, ERROR_BARCODE_INVALID_TYPE},
        {BARCODE_1D_EAN_13, "12345", {0, 0, 200, 100}, ERROR_BARCODE_STRING},
        {BARCODE_1D_EAN_13, "4006381333932", {0, 0, 200, 100}, ERROR_BARCODE_DIGIT_CHECK},
        {BARCODE_1D_CODE_128, "", {0, 0, 200, 100}, ERROR_BARCODE_TOSMALL},
        {BARCODE_1D_CODE_128, "X", {0, 0, 0, 100}, ERROR_BARCODE_WIDTH},
        {BARCODE_1D_CODE_128, "X", {0, 50, 200, 50}, ERROR_BARCODE_HEIGHT},
        {BARCODE_1D_CODE_128, "X", {0, 0, 201, 100}, ERROR_BARCODE_LOCATION},
        {BARCODE_1D_CODE_128, "A LONG CODE 128 TEXT", {0, 0, 60, 100}, ERROR_BARCODE_WIDTH},
    };
    for (const auto &c : cases) EXPECT_EQ(Write(&b.b, c.type, c.data, c.r), c.status) << c.data;
    // All refused writes went to this bitmap, so finding nothing shows that none of them left a
    // readable code.
    EXPECT_EQ(Read(&b.b, nullptr), ERROR_BARCODE_NOTFOUND);
    // Called directly, since it passes a limit of 0 and null for the options, which Read does not.
    EXPECT_EQ(Y_BarCodeRead(&b.b, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, &result), ERROR_BARCODE_MULTIPLEMAXCOUNT);
    // Starts inside the bitmap and ends 100 columns beyond it; it is refused, not clipped.
    const RECT outside{100, 0, 300, 100};
    EXPECT_EQ(Read(&b.b, &outside), ERROR_BARCODE_LOCATION);
    struct_YORL_Bitmap empty{};
    EXPECT_EQ(Read(&empty, nullptr), -2);
    EXPECT_EQ(Y_BarCodeWrite(&b.b, nullptr, nullptr, 0, nullptr, nullptr, nullptr), ERROR_BARCODE_NO_DATA);
}

} // namespace
