// YBarCode over the barcode library: zint's pictures loaded into a bitmap
// object read back with zbarimg's and zxing-cpp's data, codes it writes
// decoded by both readers, the read-kind check, the owned items and the
// duplicate walk.
#include "pictures.h"

#include <cstring>
#include <fstream>

namespace {

// The libraries are loaded once for the suite, while gtest builds a new fixture object for each
// test, so the option structs at the end start out zeroed in every test. A typical test fills a
// bitmap, runs Write or Read through YBarCode, and then compares the result with what the outside
// readers print for the same image.
class BarCodes : public Pictures {
protected:
    static void SetUpTestSuite() {
        const unsigned long want = YL_KERNEL | YL_DISPLAY | YL_FILE | YL_BARCODE;
        // LoadLibraries answers with the bits of the libraries loaded at that moment, which may go
        // beyond those asked for, so the answer is masked before the comparison.
        ASSERT_EQ(YBase::LoadLibraries(want) & want, want);
    }
    // Use counts are kept per library, so the release must name the same four bits as the load.
    static void TearDownTestSuite() { YBase::UnloadLibraries(YL_KERNEL | YL_DISPLAY | YL_FILE | YL_BARCODE); }
    // Gives a search over the whole bitmap for black bars on white. A test that wants just a part
    // clears bWholeBitmap and sets rcSearch on the returned copy. The limit of 20 is well above
    // the three codes of the fullest bitmap here.
    static tagBarCodeReadOpt Options(uint32_t types) {
        tagBarCodeReadOpt o{};
        o.ulSearchType = types;
        o.nMaxCount = 20;
        o.bWholeBitmap = 1;
        o.Color = BARCODECOLOR{0, 0xFFFFFF};
        return o;
    }
    // The object's image as a binary PPM.
    std::string SavePpm(YBitmapBase &b, const std::string &name) {
        const std::string path = m_dir + "/" + name;
        std::ofstream f(path, std::ios::binary);
        f << "P6\n" << b.GetWidth() << " " << b.GetHeight() << "\n255\n";
        for (int y = 0; y < b.GetHeight(); ++y)
            for (int x = 0; x < b.GetWidth(); ++x) {
                // GetPixelColor takes the row first, then the column. Red sits in the low byte,
                // which is the byte a PPM wants first: 0x0000FF goes out as FF 00 00.
                const unsigned long c = b.GetPixelColor(y, x);
                const char px[3] = {char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF)};
                f.write(px, 3);
            }
        return path;
    }
    // Prints one line per code found, so callers add "\n" to the text they expect. Error output is
    // merged in, so a Python failure shows up in the failed comparison instead of as an empty
    // string. The path stands in single quotes and must not contain one.
    static std::string Zxing(const std::string &file) {
        return Shell("/usr/bin/python3 -c \"import sys, zxingcpp\nfrom PIL import Image\n"
                     "for r in zxingcpp.read_barcodes(Image.open(sys.argv[1])): print(r.text)\" '" +
                     file + "' 2>&1");
    }
    // The white fill also supplies the quiet margin that barcode readers need: on a 720 wide
    // bitmap a code drawn from column 40 to 680 keeps 40 white columns on both sides.
    static void White(YBitmapBase &b, int w, int h) {
        ASSERT_EQ(b.Create(w, h, 24, ORDER_RGB, nullptr, TOP_LEFT, ALLOC_MAPPED, nullptr, 0), 1);
        ASSERT_EQ(_pY_FillBitmap(b.GetHandle(), 0xFFFFFF), 1);
    }
    int WriteCode(YBarCode &bc, uint32_t type, const char *text, RECT r) {
        BARCODEDATA d{};
        d.ulType = type;
        d.rcBarCodeRect = r;
        // The data pointer is not const, so a writable copy is handed over. It must outlive the
        // Write call, which it does as a local. The size leaves out the terminator: "Written 128"
        // gives 11.
        std::string copy = text;
        d.nSizeofBarCodeData = int32_t(copy.size());
        d.pszBarCodeData = copy.data();
        BARCODECOLOR colour{0, 0xFFFFFF};
        return bc.Write(&d, 0, &colour, &linear, &codeOne, &pdfWrite);
    }
    BARCODE1D linear{};
    BARCODEWRITECODEONE codeOne{};
    BARCODEWRITEPDF pdfWrite{};
    BARCODEREADPDF pdfRead{};
};

TEST_F(BarCodes, ZintPicturesReadWithTheirDataAndTypes) {
    // The data are what zint is given, not what a reader returns. For EAN and UPC zint appends the
    // check digit, so 501234567890 reads as 5012345678900. This is why the test compares with the
    // outside readers and not with this column. Symbology 13 appears twice because the number of
    // digits selects EAN-13 or EAN-8.
    const struct {
        const char *symbology, *data;
        uint32_t type;
    } cases[] = {
        {"13", "501234567890", BARCODE_1D_EAN_13}, {"13", "9638507", BARCODE_1D_EAN_8},
        {"34", "03600029145", BARCODE_1D_UPC_A},   {"8", "YORL39", BARCODE_1D_CODE_3_OF_9},
        {"20", "Class 128", BARCODE_1D_CODE_128},  {"3", "12345678", BARCODE_1D_CODE_I2_OF_5},
        {"55", "class library pdf417", BARCODE_PDF417},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.symbology) + " " + c.data);
        const std::string png = m_dir + "/z" + c.symbology + c.data + ".png";
        int rc = 0;
        Shell("zint -b " + std::string(c.symbology) + " --scale=2 --whitesp=10 --vwhitesp=10 -d '" + c.data + "' -o '" +
                  png + "' 2>&1",
              &rc);
        ASSERT_EQ(rc, 0);
        // Flattening on white removes transparency, the 800x400 extent pads the picture with
        // white, and TrueColor keeps the BMP from being stored with a palette.
        const std::string flat = Convert("'" + png + "' -background white -flatten -gravity center -extent 800x400 -type TrueColor",
                                         std::string("f") + c.symbology + c.data + ".bmp");
        YBitmapBase b;
        Load(flat, b);
        YBarCode *bc = static_cast<YBarCode *>(b.BarCode());
        ASSERT_NE(bc, nullptr);
        // Linear codes are searched with the any-type value, so the ulType checked below is what
        // the reader found and not an echo of the request.
        tagBarCodeReadOpt o = Options(c.type == BARCODE_PDF417 ? BARCODE_PDF417 : BARCODE_1D_READ_ANYTYPE);
        ASSERT_EQ(bc->SetReadOptions(&o), 1);
        const int kind = c.type == BARCODE_PDF417 ? YBARCODE_READ_PDF417 : YBARCODE_READ_LINEAR;
        ASSERT_EQ(bc->Read(kind, &linear, &pdfRead), 1);
        _tagBarCodeData *item = bc->GetBarCodeDataItem(0);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->ulType, c.type);
        // The text is built from pointer and size, which checks the reported length along with the
        // characters.
        const std::string text(item->pszBarCodeData, size_t(item->nSizeofBarCodeData));
        EXPECT_EQ(text + "\n", Zxing(flat));
        if (c.type != BARCODE_PDF417) {
            // zbar writes UPC-A as EAN-13 with its leading zero
            const std::string zbar = Shell("zbarimg -q --raw '" + flat + "' 2>/dev/null");
            // In the UPC-A case the item holds 036000291452 with its check digit, and zbarimg
            // prints 0036000291452.
            EXPECT_EQ(c.type == BARCODE_1D_UPC_A ? "0" + text + "\n" : text + "\n", zbar);
        }
    }
}

// Each code is drawn on a fresh bitmap, saved, decoded by the outside readers and then read back
// by the class from the same pixels. The file w.ppm is overwritten for each case, so it has to be
// decoded before the next one is written.
TEST_F(BarCodes, WrittenCodesDecodeWithZbarAndZxing) {
    const struct {
        uint32_t type;
        const char *data;
    } cases[] = {{BARCODE_1D_CODE_128, "Written 128"}, {BARCODE_1D_CODE_3_OF_9, "CLASS-39"},
                 {BARCODE_1D_EAN_13, "400638133393"}, {BARCODE_PDF417, "written by the class"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.data);
        YBitmapBase b;
        White(b, 720, 240);
        YBarCode bc(&b);
        ASSERT_EQ(WriteCode(bc, c.type, c.data, RECT{40, 30, 680, 210}), 1);
        const std::string ppm = SavePpm(b, "w.ppm");
        const std::string zxing = Zxing(ppm);
        // Linear codes must read alike in both outside readers; PDF417 is left to zxing-cpp.
        if (c.type != BARCODE_PDF417) EXPECT_EQ(Shell("zbarimg -q --raw '" + ppm + "' 2>/dev/null"), zxing);
        // EAN-13 gains its check digit
        EXPECT_EQ(zxing.substr(0, strlen(c.data)), c.data);
        tagBarCodeReadOpt o = Options(c.type);
        bc.SetReadOptions(&o);
        ASSERT_EQ(bc.Read(c.type == BARCODE_PDF417 ? 2 : 0, &linear, &pdfRead), 1);
        // Here the item is used as a C string, so its text must end with a terminator besides
        // having the right size.
        EXPECT_EQ(std::string(bc.GetBarCodeDataItem(0)->pszBarCodeData) + "\n", zxing);
    }
    // no bitmap: refused before the library
    YBarCode alone;
    EXPECT_EQ(WriteCode(alone, BARCODE_1D_CODE_128, "x", RECT{0, 0, 10, 10}), -1002);
    EXPECT_EQ(alone.Read(-1, nullptr, nullptr), -1002);
}

// CheckBarCodeType is tried with kinds -1 to 3 against each set of types, and just the kind in the
// table may answer 1. Kind -1 is a real kind, not a mark for "none": with types 0, the call with
// -1 must answer 1. An ANYTYPE value counts only when it stands alone, so adding PDF417 to it
// gives -1, while a single linear type plus PDF417 still gives 0.
TEST_F(BarCodes, ReadKindsTheOptionsAllow) {
    const struct {
        uint32_t types;
        int kind; // the one kind that passes
    } cases[] = {
        {0, -1},
        {BARCODE_1D_EAN_13, 0},
        {BARCODE_1D_CODA_BAR | BARCODE_1D_CODE_128, 0},
        {BARCODE_1D_READ_ANYTYPE, 0},
        {BARCODE_1D_READ_ANYTYPE | BARCODE_PDF417, -1},
        {BARCODE_1D_EAN_8 | BARCODE_PDF417, 0}, // linear is tested first
        {BARCODE_R_CODEONE_A_TO_H, 1},
        {BARCODE_R_CODEONE_S | BARCODE_R_CODEONE_T, 1},
        {BARCODE_R_CODEONE_ANYTYPE, 1},
        {BARCODE_R_CODEONE_ANYTYPE | BARCODE_PDF417, -1},
        {BARCODE_R_CODEONE_T | BARCODE_PDF417, 1},
        {BARCODE_PDF417, 2},
        {BARCODE_CODEONE_DEF, -1},
    };
    YBarCode bc;
    tagBarCodeReadOpt zero{}, got{};
    ASSERT_EQ(bc.GetReadOptions(&got), 1);
    EXPECT_EQ(memcmp(&got, &zero, sizeof got), 0) << "zeroed at first";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.types);
        tagBarCodeReadOpt o = Options(c.types);
        ASSERT_EQ(bc.SetReadOptions(&o), 1);
        for (int kind = -1; kind <= 3; ++kind) EXPECT_EQ(bc.CheckBarCodeType(kind), kind == c.kind ? 1 : 0) << kind;
    }
    EXPECT_EQ(bc.SetReadOptions(nullptr), -1002);
    EXPECT_EQ(bc.GetReadOptions(nullptr), -1002);
    // with PDF417 asked, a linear read is refused and the PDF417 read finds it
    YBitmapBase b;
    White(b, 720, 240);
    bc.SetBitmap(&b);
    // The read options still hold the table's last row, BARCODE_CODEONE_DEF. Writing PDF417
    // succeeds all the same, so Write does not depend on them.
    ASSERT_EQ(WriteCode(bc, BARCODE_PDF417, "kind two", RECT{40, 30, 680, 210}), 1);
    tagBarCodeReadOpt pdf = Options(BARCODE_PDF417);
    bc.SetReadOptions(&pdf);
    // The bitmap does hold a readable code, so this -1002 comes from a kind that does not fit the
    // options and not from an empty search.
    EXPECT_EQ(bc.Read(0, &linear, &pdfRead), -1002);
    EXPECT_EQ(bc.Read(2, &linear, &pdfRead), 1);
}

TEST_F(BarCodes, ItemsDuplicatesAndASecondRead) {
    YBitmapBase b;
    White(b, 900, 700);
    YBarCode bc(&b);
    // The three codes stand in bands of rows 20 to 160, 260 to 400 and 500 to 640. The search
    // rectangles further down depend on these gaps.
    ASSERT_EQ(WriteCode(bc, BARCODE_1D_CODE_128, "TWICE", RECT{40, 20, 860, 160}), 1);
    ASSERT_EQ(WriteCode(bc, BARCODE_1D_CODE_128, "ONCE", RECT{40, 260, 860, 400}), 1);
    ASSERT_EQ(WriteCode(bc, BARCODE_1D_CODE_128, "TWICE", RECT{40, 500, 860, 640}), 1);
    tagBarCodeReadOpt o = Options(BARCODE_1D_CODE_128);
    bc.SetReadOptions(&o);
    ASSERT_EQ(bc.Read(0, &linear, nullptr), 3);
    int twice = -1, once = -1;
    // The order in which the reader reports the codes is not assumed. The loop keeps the index of
    // ONCE and the lowest index of TWICE: for TWICE, ONCE, TWICE it ends with twice 0 and once 1,
    // and item 2 leaves twice unchanged.
    for (int i = 0; i < 3; ++i) {
        const std::string text = bc.GetBarCodeDataItem(i)->pszBarCodeData;
        (text == "ONCE" ? once : twice) = text == "ONCE" ? i : (twice < 0 ? i : twice);
    }
    ASSERT_GE(twice, 0);
    ASSERT_GE(once, 0);
    EXPECT_EQ(bc.IsDuplicated(twice), 1);
    EXPECT_EQ(bc.IsDuplicated(once), 0);
    // The count covers the other items with the same data, so two TWICE codes give 1. An item
    // without a duplicate gives -1, not 0.
    EXPECT_EQ(bc.GetDuplicatedCount(twice), 1);
    EXPECT_EQ(bc.GetDuplicatedCount(once), -1);
    const int next = bc.GetNextDuplicated(twice);
    ASSERT_GE(next, 0);
    EXPECT_STREQ(bc.GetBarCodeDataItem(next)->pszBarCodeData, "TWICE");
    EXPECT_EQ(bc.GetFirstDuplicated(next), twice);
    EXPECT_EQ(bc.GetDuplicatedCount(3), -1002);
    EXPECT_EQ(bc.GetBarCodeDataItem(3), nullptr);
    // Has to follow the out-of-range item call directly, because entry 0 is the newest record. The
    // null answer was recorded as 0, unlike the -1002 of the line before it.
    EXPECT_EQ(YBase::GetErrorFromList(0), 0);
    EXPECT_EQ(bc.GetBarCodeDataItem(-1), nullptr);
    // a second read gives its own items (the first's are freed: the
    // sanitizer sees no leak)
    RECT top{0, 0, 900, 200};
    // With the whole-bitmap switch off the search keeps to rcSearch. Rows 0 to 200 contain just
    // the first TWICE.
    o.bWholeBitmap = 0;
    o.rcSearch = top;
    bc.SetReadOptions(&o);
    ASSERT_EQ(bc.Read(0, &linear, nullptr), 1);
    EXPECT_STREQ(bc.GetBarCodeDataItem(0)->pszBarCodeData, "TWICE");
    EXPECT_EQ(bc.GetBarCodeDataItem(1), nullptr);
    // a failed read leaves no items
    RECT blank{0, 170, 900, 250};
    o.rcSearch = blank;
    bc.SetReadOptions(&o);
    EXPECT_EQ(bc.Read(0, &linear, nullptr), ERROR_BARCODE_NOTFOUND);
    EXPECT_EQ(bc.GetBarCodeDataItem(0), nullptr);
    EXPECT_EQ(bc.GetFirstDuplicated(0), -1002);
    // IsDuplicated answers a plain 0 for an index without an item, where GetFirstDuplicated gives
    // -1002.
    EXPECT_EQ(bc.IsDuplicated(0), 0);
    EXPECT_EQ(bc.Free(nullptr), -1002);
    BARCODEVERSION v{};
    EXPECT_EQ(bc.BarVersionInfo(&v), 1);
    EXPECT_NE(std::string(v.szVersion).find("zint"), std::string::npos);
    EXPECT_EQ(bc.BarVersionInfo(nullptr), -1002);
}

} // namespace
