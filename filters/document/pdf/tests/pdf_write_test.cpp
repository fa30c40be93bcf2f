// Raster PDF files written, appended to, edited and cut, checked with qpdf,
// pdfinfo, pikepdf, pdfimages, djpeg and Ghostscript.
#include "pdf_test_util.h"

#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxplugin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <unistd.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using flttest::Img;
using pdftest::PdfTest;

// Bits for the save option's Flags. Both lie inside the mask that Save clears, so the default
// options cannot add to them.
constexpr uint32_t kAscii85 = 0x100000, kHex = 0x200000;

// The top byte is cast before the shift because a value from 0x80 up would not fit a signed int.
// There is no bounds check: at + 3 must lie inside b.
uint32_t Le32(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A bitmap of the given depth with every palette index or colour in use;
// img gets its pixels as RGB, top row first.
void MakePicture(struct_YORL_Bitmap &bmp, Img &img, int w, int h, int bits, int vp, bool blackFirst = true,
                 int xdpi = 72, int ydpi = 72) {
    Y_InitBitmap(&bmp, 0, 0, 0);
    std::vector<RGBQUAD> pal;
    if (bits <= 8) {
        const int n = 1 << bits;
        for (int i = 0; i < n; ++i) {
            RGBQUAD q{};
            if (bits == 1) {
                // With blackFirst index 0 is black and index 1 white; without it the two swap. The
                // pixel indexes stay the same, so a file that ignores the palette comes out
                // inverted.
                const uint8_t v = (i == 0) == blackFirst ? 0 : 255;
                q.rgbRed = q.rgbGreen = q.rgbBlue = v;
            } else {
                // The casts wrap, for instance red of index 7 is 270 - 256 = 14. As 37 is odd, the
                // red values of all 256 indexes differ, so a wrong index shows up as a wrong
                // colour.
                q.rgbRed = static_cast<uint8_t>(i * 37 + 11);
                q.rgbGreen = static_cast<uint8_t>(255 - i * 13);
                q.rgbBlue = static_cast<uint8_t>(i * 91);
            }
            pal.push_back(q);
        }
    }
    // A failed assertion leaves this helper but not the test that called it. Above 8 bits there is
    // no palette.
    ASSERT_EQ(Y_CreateBitmap(&bmp, ALLOC_MAPPED, w, h, bits, ORDER_RGB, bits <= 8 ? pal.data() : nullptr, vp, nullptr, 0),
              YX_OK);
    bmp.nXResolution = xdpi;
    bmp.nYResolution = ydpi;
    img.w = w, img.h = h, img.channels = 3, img.maxval = 255;
    img.v.assign(static_cast<size_t>(w) * h * 3, 0);
    // Sized by the bitmap's own line length, so any padding at the end of a row is present and
    // zero.
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < h; ++y) {
        // Needed for each row because the packed pixels below are ORed in; old bits would
        // otherwise remain.
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < w; ++x) {
            uint32_t *px = &img.v[(static_cast<size_t>(y) * w + x) * 3];
            if (bits > 8) {
                const uint8_t rgb[3] = {static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 5),
                                        static_cast<uint8_t>((x ^ y) * 3)};
                std::memcpy(&row[3 * x], rgb, 3);
                px[0] = rgb[0], px[1] = rgb[1], px[2] = rgb[2];
            } else {
                // text-like strokes for the fax codes, every index elsewhere
                const int n = 1 << bits;
                const int v = bits == 1 ? ((x / 3 + y / 5) % 4 == 0 || (x * y) % 17 == 0) : (x + 3 * y) % n;
                // Packs from the high bits down. At 4 bits x = 2 goes to byte 1 with a shift of 4
                // and x = 3 to the same byte with a shift of 0; at 2 bits x = 5 goes to byte 1
                // with a shift of 4.
                row[x * bits / 8] |= static_cast<uint8_t>(v << (8 - bits - (x * bits) % 8));
                px[0] = pal[v].rgbRed, px[1] = pal[v].rgbGreen, px[2] = pal[v].rgbBlue;
            }
        }
        // img keeps the top row first while a bottom-up bitmap takes it last: of 23 rows, picture
        // row 0 is stored as row 22.
        const int stored = vp == TOP_LEFT ? y : h - 1 - y;
        Y_PutBitmapRow(&bmp, row.data(), stored, static_cast<uint32_t>(row.size()));
    }
    Y_ReleaseBitmap(&bmp);
}

// Reads P4, P5 or P6 as RGB.
bool ReadAnyPnm(const std::string &path, Img &img) {
    std::vector<uint8_t> b = flttest::ReadFile(path);
    if (b.size() > 2 && b[0] == 'P' && b[1] == '4') {
        size_t i = 2;
        // Skips blanks and comments up to the end of their line, then reads one decimal number;
        // with no digit left it gives 0.
        auto num = [&]() {
            while (i < b.size() && (isspace(b[i]) || b[i] == '#')) {
                if (b[i] == '#')
                    while (i < b.size() && b[i] != '\n') ++i;
                ++i;
            }
            long v = 0;
            while (i < b.size() && isdigit(b[i])) v = v * 10 + (b[i++] - '0');
            return v;
        };
        img.w = static_cast<int>(num());
        img.h = static_cast<int>(num());
        // Exactly one blank separates the height from the data. Skipping more could swallow pixel
        // bytes that happen to look like blanks.
        ++i;
        // Rows are padded to whole bytes: 37 pixels take 5 bytes.
        const size_t line = (static_cast<size_t>(img.w) + 7) / 8;
        if (b.size() < i + line * img.h) return false;
        img.channels = 3, img.maxval = 255;
        img.v.assign(static_cast<size_t>(img.w) * img.h * 3, 0);
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                // In P4 a set bit is black and the leftmost pixel is the high bit; pixel 10 is bit
                // 5 of byte 1.
                const bool black = b[i + y * line + x / 8] >> (7 - x % 8) & 1;
                for (int c = 0; c < 3; ++c) img.v[(static_cast<size_t>(y) * img.w + x) * 3 + c] = black ? 0 : 255;
            }
        return true;
    }
    if (!flttest::ReadPnm(path, img)) return false;
    // Gray is spread over three equal channels, so the result can be compared with the RGB
    // pictures of MakePicture.
    if (img.channels == 1) {
        std::vector<uint32_t> rgb;
        for (uint32_t v : img.v) rgb.insert(rgb.end(), {v, v, v});
        img.v = rgb;
        img.channels = 3;
    }
    return true;
}

// The fixture pairs calls into the library or the plug-in with readings by outside tools. Page
// numbers start at 1, and the default page of -1 in Save appends when the file exists, so a test
// that wants a new file removes the old one first.
class PdfWrite : public PdfTest {
protected:
    static std::string Path(const std::string &name) { return dir_ + "/" + name; }

    // Y_SaveFile with the encoding bits and page options.
    static int Save(const std::string &file, struct_YORL_Bitmap &bmp, int format, int bits, uint32_t encoding = 0,
                    int page = -1, uint32_t optionFlags = 0, int quality = 0,
                    uint32_t flags = SAVE_OPTIMIZED_PALETTE) {
        _SAVEFILEOPTION o;
        Y_GetDefaultSaveFileOption(&o);
        // The default flags lose both encoding bits and the bits 0xC00 before the test's own are
        // added, so the caller alone decides them.
        o.Flags = (o.Flags & ~0x300C00u) | encoding | optionFlags;
        o.PageNumber = page;
        return Y_SaveFile(file.c_str(), &bmp, format, bits, quality, flags, nullptr, nullptr, &o);
    }
    // Calls the plug-in's entry without Y_DeletePage in between, so page numbers arrive unaltered.
    // The two answer differently: for page 7 of three Y_DeletePage reports a missing page, while
    // the entry removes the last one.
    static int DeleteDirect(const std::string &file, int page) {
        auto del = reinterpret_cast<int (*)(FLTDELETEPAGEPARAMS *)>(pdftest::Symbol("fltDeletePage"));
        if (!del) return 0;
        FLTDELETEPAGEPARAMS p{};
        p.pszFile = file.c_str();
        p.nPage = page;
        Y_GetDefaultSaveFileOption(&p.SaveOptions);
        return del(&p);
    }
    static void Check(const std::string &file) {
        // Looks for qpdf's sentence of success. If qpdf is missing or finds an error the sentence
        // is absent, so both cases fail here.
        const std::string out = Capture("qpdf --check " + file);
        EXPECT_NE(out.find("No syntax or stream encoding errors found"), std::string::npos) << file << "\n" << out;
    }
    // pdfinfo's lines with single blanks
    static std::string PdfInfo(const std::string &file) {
        return std::regex_replace(Capture("pdfinfo " + file), std::regex(" +"), " ");
    }
    static std::string Py(const std::string &code) {
        // The code goes through a file and not the command line, so it can hold quotes freely. The
        // same script file is overwritten by each call.
        Write("probe.py", code);
        return Capture("/usr/bin/python3 " + Path("probe.py"));
    }
    // Page object numbers, /Size and the private block's M and S.
    static std::string PageObjects(const std::string &file) {
        // Prints the pages' object numbers in page order, then /Size: "4 11 18 25" is three pages,
        // with 25 the first unused number.
        return Py("import pikepdf\np = pikepdf.open('" + file +
                  "')\nprint(' '.join(str(pg.obj.objgen[0]) for pg in p.pages), p.trailer.Size)\n");
    }
    static void SaveOne(const std::string &file, int format = FILE_RAS_PDF, int bits = 24, int w = 20, int h = 10,
                        int page = -1, uint32_t opt = 0) {
        // Makes, saves and frees one picture. The size and depth can be chosen so that the page is
        // recognisable later.
        struct_YORL_Bitmap bmp;
        Img img;
        MakePicture(bmp, img, w, h, bits, TOP_LEFT);
        EXPECT_EQ(Save(file, bmp, format, bits, 0, page, opt), YX_OK);
        Y_FreeBitmap(&bmp);
    }
    static std::string ThreePages(const std::string &name) {
        const std::string f = Path(name);
        // The first save must create the file; the other two append to it. Each page takes seven
        // object numbers, so the pages are objects 4, 11 and 18 and the next free number is 25.
        std::remove(f.c_str());
        SaveOne(f, FILE_RAS_PDF, 24, 20, 10);
        SaveOne(f, FILE_RAS_PDF, 8, 30, 10);
        SaveOne(f, FILE_RAS_PDF_G4, 1, 40, 10);
        return f;
    }
};

// ---- new files ---------------------------------------------------------------------

TEST_F(PdfWrite, NewFileLayoutByteForByte) {
    struct_YORL_Bitmap bmp;
    Img img;
    MakePicture(bmp, img, 100, 50, 8, BOTTOM_LEFT);
    const std::string f = Path("layout.pdf");
    ASSERT_EQ(Save(f, bmp, FILE_RAS_PDF, 8), YX_OK);
    const std::vector<uint8_t> b = flttest::ReadFile(f);
    const std::string s(b.begin(), b.end());
    // Makes the fixed fields read below, up to byte 39, lie inside the file.
    ASSERT_GT(b.size(), 40u);
    EXPECT_EQ(s.substr(0, 23), "%PDF-1.2\n%YorvexRasPDF\n");
    EXPECT_EQ(s.substr(0, 23).size(), 23u);
    // The comment lines take 9 + 14 = 23 bytes. Four little-endian numbers follow: the offset of
    // object 3, a page object's number, the next free object number and the file length. The
    // newline at 39 closes them, and object 1 starts at 40.
    const uint32_t tree = Le32(b, 23);
    EXPECT_EQ(s.compare(tree, 8, "3 0 obj\n"), 0);
    EXPECT_EQ(s.compare(tree + 31, 2, "1\n"), 0);
    EXPECT_EQ(Le32(b, 27), 4u);
    EXPECT_EQ(Le32(b, 31), 11u);
    EXPECT_EQ(Le32(b, 35), b.size());
    EXPECT_EQ(b[39], '\n');
    EXPECT_EQ(s.compare(40, 35, "1 0 obj\n<<\n/Producer ( )\n>>\nendobj\n"), 0);
    // objects in file order 1 2 4 5 6 9 10 7 8 3
    size_t at = 0;
    for (int n : {1, 2, 4, 5, 6, 9, 10, 7, 8, 3}) {
        // Each search starts at the previous hit, so an object out of order is not found. The
        // newline in front keeps "0 0 obj" style tails of longer numbers, such as the 1 in 11,
        // from matching.
        const size_t next = s.find("\n" + std::to_string(n) + " 0 obj\n", at);
        ASSERT_NE(next, std::string::npos) << n;
        at = next;
    }
    EXPECT_NE(s.find("/MediaBox [ 0 0 100 50 ]"), std::string::npos);
    EXPECT_NE(s.find("stream\nq\n100 0 0 50 0 0 cm\n/Im1 Do\nQ\nendstream"), std::string::npos);
    EXPECT_NE(s.find("6 0 obj\n30\nendobj\n"), std::string::npos);
    EXPECT_NE(s.find("/ColorSpace [ /Indexed /DeviceRGB 255 9 0 R ]\n   >>\nstream\n"), std::string::npos);
    // The palette has 256 entries of 3 bytes, and it is written whole at 8 bits.
    EXPECT_NE(s.find("10 0 obj\n768\nendobj\n"), std::string::npos);
    // 100 x 50 pixels of one byte, with no padding between rows.
    EXPECT_NE(s.find("8 0 obj\n5000\nendobj\n"), std::string::npos);
    EXPECT_NE(s.find("/ProcSet [ /PDF /ImageI ]"), std::string::npos);
    // Eleven entries: the head of the free list, then objects 1 to 10.
    EXPECT_NE(s.find("xref\n0 11\n0000000000 65535 f \n"), std::string::npos);
    EXPECT_NE(s.find("trailer\n<<\n/Size 11\n/Root 2 0 R\n/Info 1 0 R\n>>\nstartxref\n"), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 6), "%%EOF\n");
    Check(f);
    EXPECT_NE(PdfInfo(f).find("Page size: 100 x 50 pts"), std::string::npos);

    // at 96 dpi: the box rounded up, the content truncated
    bmp.nXResolution = bmp.nYResolution = 96;
    const std::string g = Path("layout96.pdf");
    ASSERT_EQ(Save(g, bmp, FILE_RAS_PDF, 8), YX_OK);
    const std::vector<uint8_t> gb = flttest::ReadFile(g);
    const std::string gs(gb.begin(), gb.end());
    // 100 pixels are 100 * 72 / 96 = 75 points and 50 are 37.5, so the height shows the two
    // roundings apart: 38 in the box, 37 in the matrix.
    EXPECT_NE(gs.find("/MediaBox [ 0 0 75 38 ]"), std::string::npos);
    EXPECT_NE(gs.find("q\n75 0 0 37 0 0 cm\n"), std::string::npos);
    EXPECT_NE(PdfInfo(g).find("Page size: 75 x 38 pts"), std::string::npos);
    Y_FreeBitmap(&bmp);

    // 24 bits: the palette stream is "A", the page an ImageC one
    MakePicture(bmp, img, 100, 50, 24, TOP_LEFT);
    const std::string c = Path("layout24.pdf");
    ASSERT_EQ(Save(c, bmp, FILE_RAS_PDF, 24), YX_OK);
    const std::vector<uint8_t> cb = flttest::ReadFile(c);
    const std::string cs(cb.begin(), cb.end());
    EXPECT_NE(cs.find("stream\nA\nendstream"), std::string::npos);
    // Object 10 is the palette stream's length, here the single byte "A". Keeping objects 9 and 10
    // gives a 24-bit page the same numbering as an indexed one.
    EXPECT_NE(cs.find("10 0 obj\n1\nendobj\n"), std::string::npos);
    EXPECT_NE(cs.find("/ColorSpace /DeviceRGB\n"), std::string::npos);
    EXPECT_NE(cs.find("/ProcSet [ /PDF /ImageC ]"), std::string::npos);
    Check(c);
    Y_FreeBitmap(&bmp);
}

TEST_F(PdfWrite, UnknownFormatsAndDepthsAnswerMinus13BeforeAnyFileIsMade) {
    struct {
        int format, bits;
    } cases[] = {{FILE_RAS_PDF_G4, 4}, {FILE_RAS_PDF_JPEG, 1}, {FILE_RAS_PDF, 16}, {FILE_RAS_PDF_G3_1D, 8},
                 {FILE_RAS_PDF_JPEG_411, 4}};
    for (const auto &c : cases) {
        struct_YORL_Bitmap bmp;
        Img img;
        // MakePicture handles packed indexes up to 8 bits and three-byte pixels, so the 16-bit
        // request is made with a 24-bit bitmap.
        MakePicture(bmp, img, 16, 8, c.bits == 16 ? 24 : c.bits, TOP_LEFT);
        const std::string f = Path("refused.pdf");
        // A file left by an earlier case would hide whether this save made one.
        std::remove(f.c_str());
        EXPECT_EQ(Save(f, bmp, c.format, c.bits), YX_ERR_PARAMETER) << c.format << " " << c.bits;
        EXPECT_NE(access(f.c_str(), F_OK), 0);
        Y_FreeBitmap(&bmp);
    }
}

// ---- image streams -------------------------------------------------------------------

struct ImageCase {
    // Names the PDF and also the files that pdfimages writes, so it has to differ between cases.
    std::string name;
    int format, bits;
    uint32_t encoding;
    std::string listed; // pdfimages -list: colour, components, bits, encoding
    int vp;
    bool blackFirst;
};

// Eight kinds in three encodings and four extra cases, 28 in all, are saved and extracted again by
// pdfimages. These formats lose nothing, so the pixels must be equal and not merely close.
TEST_F(PdfWrite, ImagesComeBackExactlyInEveryEncoding) {
    std::vector<ImageCase> cases;
    struct Kind {
        const char *name;
        int format, bits;
        const char *listed;
    } kinds[] = {
        {"raw1", FILE_RAS_PDF, 1, "index 1 1 image"},  {"raw2", FILE_RAS_PDF, 2, "index 1 2 image"},
        {"raw4", FILE_RAS_PDF, 4, "index 1 4 image"},  {"raw8", FILE_RAS_PDF, 8, "index 1 8 image"},
        {"raw24", FILE_RAS_PDF, 24, "rgb 3 8 image"},  {"g3", FILE_RAS_PDF_G3_1D, 1, "index 1 1 ccitt"},
        {"g32d", FILE_RAS_PDF_G3_2D, 1, "index 1 1 ccitt"}, {"g4", FILE_RAS_PDF_G4, 1, "index 1 1 ccitt"},
    };
    const std::pair<const char *, uint32_t> encodings[] = {{"", 0u}, {"-a85", kAscii85}, {"-hex", kHex}};
    for (const Kind &k : kinds)
        for (const auto &e : encodings)
            cases.push_back({std::string(k.name) + e.first, k.format, k.bits, e.second, k.listed, TOP_LEFT, true});
    // The extra cases bring in bottom-up bitmaps and palettes whose index 0 is white, which the
    // loop above leaves out.
    cases.push_back({"raw1-whitefirst", FILE_RAS_PDF, 1, 0, "index 1 1 image", BOTTOM_LEFT, false});
    cases.push_back({"g4-whitefirst", FILE_RAS_PDF_G4, 1, kAscii85, "index 1 1 ccitt", BOTTOM_LEFT, false});
    cases.push_back({"g32d-bottom", FILE_RAS_PDF_G3_2D, 1, kHex, "index 1 1 ccitt", BOTTOM_LEFT, true});
    // 0x300000 sets the Ascii85 and the hex bit together.
    cases.push_back({"raw24-bottom", FILE_RAS_PDF, 24, 0x300000, "rgb 3 8 image", BOTTOM_LEFT, true});
    for (const ImageCase &c : cases) {
        SCOPED_TRACE(c.name);
        struct_YORL_Bitmap bmp;
        Img src;
        // 37 pixels do not fill whole bytes: a 1-bit row takes 5 bytes with 3 bits spare, a 4-bit
        // row 19 bytes with 4 spare. Errors in the row length would therefore shift the picture.
        MakePicture(bmp, src, 37, 23, c.bits, c.vp, c.blackFirst);
        const std::string f = Path(c.name + ".pdf");
        ASSERT_EQ(Save(f, bmp, c.format, c.bits, c.encoding), YX_OK);
        Y_FreeBitmap(&bmp);
        Check(f);
        const std::string list = std::regex_replace(Capture("pdfimages -list " + f), std::regex(" +"), " ");
        // The blanks around the size and the columns make them whole words, so a width of 137
        // cannot pass for 37.
        EXPECT_NE(list.find(" 37 23 " + c.listed + " "), std::string::npos) << list;
        Tool("cd " + dir_ + " && pdfimages " + f + " " + c.name);
        Img got;
        // pdfimages picks the extension by the kind of picture it writes, so both names are tried.
        ASSERT_TRUE(ReadAnyPnm(Path(c.name + "-000.ppm"), got) || ReadAnyPnm(Path(c.name + "-000.pbm"), got));
        EXPECT_TRUE(flttest::SameImage(got, src));
        // Ghostscript at 72 dpi draws each pixel once
        if (c.bits == 24 && c.vp == TOP_LEFT) {
            Tool("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -sOutputFile=" + Path("gs.ppm") + " " + f);
            Img shown;
            ASSERT_TRUE(ReadAnyPnm(Path("gs.ppm"), shown));
            EXPECT_TRUE(flttest::SameImage(shown, src));
        }
    }
}

// The text streams decode, as qpdf reads them, to the bytes of the raw file.
TEST_F(PdfWrite, TextEncodingsDecodeToTheRawBytes) {
    for (int format : {FILE_RAS_PDF, FILE_RAS_PDF_G4, FILE_RAS_PDF_JPEG}) {
        const int bits = format == FILE_RAS_PDF_G4 ? 1 : format == FILE_RAS_PDF ? 4 : 24;
        std::string raw;
        // The unencoded file has to come first: its bytes become raw, which the two text encodings
        // are compared with.
        for (uint32_t enc : {0u, kAscii85, kHex}) {
            SCOPED_TRACE(std::to_string(format) + " " + std::to_string(enc));
            struct_YORL_Bitmap bmp;
            Img src;
            // 4-bit rows of 67 pixels: 34 bytes, a group of two trailing bytes each row
            MakePicture(bmp, src, 67, 41, bits, TOP_LEFT);
            // The name holds the encoding but not the format, so later formats meet old files.
            // Removing them keeps the save from adding a second page.
            const std::string f = Path("enc" + std::to_string(enc) + ".pdf");
            const std::string q = Path("enc" + std::to_string(enc) + ".qdf.pdf");
            std::remove(f.c_str());
            ASSERT_EQ(Save(f, bmp, format, bits, enc), YX_OK);
            Y_FreeBitmap(&bmp);
            Tool("qpdf --qdf --object-streams=disable --decode-level=generalized " + f + " " + q);
            // qpdf decodes text in front of the uncompressed kind; before a
            // codec it leaves the stream whole, and Python's decoders take it
            const std::string out = Py("import pikepdf,sys,base64\np = pikepdf.open('" + q +
                                       "')\nim = p.pages[0].Resources.XObject.Im1\nb = im.read_raw_bytes()\n"
                                       "t = bytes(b).replace(b'\\n', b'')\n"
                                       "if " + std::to_string(format != FILE_RAS_PDF && enc == kAscii85) +
                                       ": b = base64.a85decode(t[:-2])\n"
                                       "if " + std::to_string(format != FILE_RAS_PDF && enc == kHex) +
                                       ": b = bytes.fromhex(t.decode())\n"
                                       "sys.stdout.write(bytes(b).hex())\n");
            const std::string bytes = out;
            if (enc == 0) raw = bytes;
            else EXPECT_EQ(bytes, raw);
            ASSERT_FALSE(bytes.empty());
            // the text itself: lines, end marks
            const std::vector<uint8_t> b = flttest::ReadFile(f);
            const std::string s(b.begin(), b.end());
            // The search starts at the image's name, so it finds the stream of that object and not
            // one before it; 7 is the length of "stream" and its newline.
            const size_t start = s.find("stream\n", s.find("/Name /Im1")) + 7;
            const size_t end = s.find("\rendstream", start);
            const std::string text = s.substr(start, end - start);
            if (enc == kAscii85) {
                EXPECT_EQ(text.substr(text.size() - 3), "~>\n");
                std::istringstream lines(text);
                std::string line;
                std::vector<size_t> lengths;
                while (std::getline(lines, line)) lengths.push_back(line.size());
                // Three lines are needed for the loop to check at least one. It leaves out the
                // last two, since the end of the data may be short and the end mark can fall on a
                // line of its own.
                ASSERT_GE(lengths.size(), 3u);
                // rows start their lines at 0, codec buffers at 2
                for (size_t i = 0; i + 2 < lengths.size(); ++i)
                    EXPECT_EQ(lengths[i], i == 0 && format != FILE_RAS_PDF ? 71u : 73u) << i;
                EXPECT_LE(lengths[lengths.size() - 2], 73u);
            } else if (enc == kHex) {
                EXPECT_EQ(text.find_first_not_of("0123456789abcdef\n"), std::string::npos);
                // A raw row is 34 bytes, so 68 hex digits, and the first line feed is at index 68.
                // The codecs' hex text has no line breaks.
                if (format == FILE_RAS_PDF) EXPECT_EQ(text.substr(0, 69).find('\n'), 68u);
                else EXPECT_EQ(text.find('\n'), std::string::npos);
            }
        }
    }
}

// Ascii85 writes a full group of four zero bytes as "z", but a shorter group at the end has to be
// spelled out, with one character more than it has bytes.
TEST_F(PdfWrite, Ascii85ZeroGroupsAndPartialTails) {
    struct {
        int w;
        // Width 4 leaves no bytes over, width 5 leaves one and so two characters, width 7 leaves
        // three and so four.
        size_t tail; // characters after the last full group
    } cases[] = {{4, 0}, {5, 2}, {7, 4}};
    for (const auto &c : cases) {
        // one row of index 0 at 8 bits: all zero bytes
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        // A black palette makes the palette stream a long run of zero groups too, which tests the
        // line breaks between "z" characters.
        RGBQUAD pal[256] = {};
        ASSERT_EQ(Y_CreateBitmap(&bmp, ALLOC_MAPPED, c.w, 1, 8, ORDER_RGB, pal, TOP_LEFT, nullptr, 0), YX_OK);
        std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine), 0);
        Y_AccessBitmap(&bmp);
        Y_PutBitmapRow(&bmp, row.data(), 0, static_cast<uint32_t>(row.size()));
        Y_ReleaseBitmap(&bmp);
        const std::string f = Path("zero.pdf");
        std::remove(f.c_str());
        ASSERT_EQ(Save(f, bmp, FILE_RAS_PDF, 8, kAscii85), YX_OK);
        Y_FreeBitmap(&bmp);
        const std::vector<uint8_t> b = flttest::ReadFile(f);
        const std::string s(b.begin(), b.end());
        const size_t start = s.find("stream\n", s.find("/Name /Im1")) + 7;
        const std::string text = s.substr(start, s.find("\rendstream", start) - start);
        // A zero digit is "!", so width 7 gives "z!!!!~>".
        EXPECT_EQ(text, "z" + std::string(c.tail, '!') + "~>\n") << c.w;
        // the palette of 768 zero bytes: 192 "z" in lines of 73
        EXPECT_NE(s.find("stream\n" + std::string(73, 'z') + "\n" + std::string(73, 'z') + "\n" +
                         std::string(46, 'z') + "~>\n\nendstream"),
                  std::string::npos);
        Check(f);
    }
}

TEST_F(PdfWrite, DctPagesDecodeWithTheirSampling) {
    struct {
        const char *name;
        int format, bits, quality;
        // Null for the 8-bit cases, whose gray pictures have one component and no chroma to
        // subsample.
        const char *sampling; // djpeg -verbose, first component
    } cases[] = {
        {"plain24", FILE_RAS_PDF_JPEG, 24, 75, "1hx1v"},  {"plain8", FILE_RAS_PDF_JPEG, 8, 75, nullptr},
        {"j422", FILE_RAS_PDF_JPEG_422, 24, 20, "2hx1v"}, {"j411", FILE_RAS_PDF_JPEG_411, 24, 20, "2hx2v"},
        {"j422q0", FILE_RAS_PDF_JPEG_422, 24, 0, "2hx1v"}, {"j411-8", FILE_RAS_PDF_JPEG_411, 8, 10, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        struct_YORL_Bitmap bmp;
        Img src;
        MakePicture(bmp, src, 120, 64, 24, BOTTOM_LEFT);
        // a smooth picture: what chroma subsampling keeps
        Y_AccessBitmap(&bmp);
        for (int y = 0; y < 64; ++y) {
            std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
            for (int x = 0; x < 120; ++x) {
                // The channels stay in range, at most 238 and 229 and at least 18 for blue, so
                // nothing wraps. A wrap would be a hard edge, which chroma subsampling blurs and
                // the limit on the error would not allow.
                const uint8_t rgb[3] = {uint8_t(x * 2), uint8_t(y * 3 + 40), uint8_t(200 - x - y)};
                // One assignment fills both the bitmap's row and the reference picture, so the two
                // cannot drift apart.
                for (int k = 0; k < 3; ++k) row[3 * x + k] = src.v[(size_t(y) * 120 + x) * 3 + k] = rgb[k];
            }
            // The bitmap is bottom-up: picture row 0 goes to stored row 63.
            Y_PutBitmapRow(&bmp, row.data(), 63 - y, static_cast<uint32_t>(row.size()));
        }
        Y_ReleaseBitmap(&bmp);
        if (c.bits == 8) {
            // gray pictures are saved as they are
            Y_FreeBitmap(&bmp);
            std::vector<RGBQUAD> gray(256);
            // Each index stands for the gray of the same value, which lets the reference below
            // take the index itself as its colour.
            for (int i = 0; i < 256; ++i) gray[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
            ASSERT_EQ(Y_CreateBitmap(&bmp, ALLOC_MAPPED, 120, 64, 8, ORDER_RGB, gray.data(), TOP_LEFT, nullptr, 0), YX_OK);
            std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
            Y_AccessBitmap(&bmp);
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 120; ++x) {
                    // The sum may pass 255 and wrap: at x = 119, y = 63 it is 301 and becomes 45.
                    // The reference takes the wrapped value as well.
                    row[x] = uint8_t(x * 2 + y);
                    for (int k = 0; k < 3; ++k) src.v[(size_t(y) * 120 + x) * 3 + k] = row[x];
                }
                Y_PutBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
            }
            Y_ReleaseBitmap(&bmp);
        }
        const std::string f = Path(std::string(c.name) + ".pdf");
        // Both rounds use one file name, so the JPEG extracted after the loop comes from the
        // Ascii85 file and has gone through that text encoding.
        for (uint32_t enc : {0u, kAscii85}) {
            std::remove(f.c_str());
            ASSERT_EQ(Save(f, bmp, c.format, c.bits, enc, -1, 0, c.quality), YX_OK);
            Check(f);
            const std::string list = std::regex_replace(Capture("pdfimages -list " + f), std::regex(" +"), " ");
            EXPECT_NE(list.find(c.bits == 24 ? " 120 64 rgb 3 8 jpeg " : " 120 64 gray 1 8 jpeg "), std::string::npos)
                << list;
        }
        Y_FreeBitmap(&bmp);
        // With -j pdfimages writes the JPEG stream out as it is, so djpeg sees the plug-in's own
        // data and not a new compression.
        Tool("cd " + dir_ + " && pdfimages -j " + f + " " + c.name);
        const std::string jpg = Path(std::string(c.name) + "-000.jpg");
        // djpeg reports on its error output, which Capture drops. The inner sh joins it to the
        // normal output first.
        const std::string verbose = Capture("sh -c 'djpeg -verbose -outfile /dev/null " + jpg + " 2>&1'");
        // 0xc0 marks a baseline JPEG frame.
        EXPECT_NE(verbose.find("Start Of Frame 0xc0"), std::string::npos) << verbose;
        // In djpeg's listing q is the number of the quantization table, not the quality. The first
        // component is the luminance: 2hx1v means half the chroma across, 2hx2v half both ways.
        if (c.sampling) EXPECT_NE(verbose.find("Component 1: " + std::string(c.sampling) + " q=0"), std::string::npos) << verbose;
        Tool("djpeg -pnm -outfile " + Path("dct.pnm") + " " + jpg);
        Img got;
        ASSERT_TRUE(ReadAnyPnm(Path("dct.pnm"), got));
        // JPEG loses detail, so closeness is asked for and not equality: 30 dB is a mean square
        // error of about 65, or 8 levels.
        EXPECT_GE(pdftest::Psnr(got, src), 30.0);
    }
}

// A picture smaller than its JPEG headers: the output buffer grows until the
// data fits.
TEST_F(PdfWrite, TinyAndNoisyDctPicturesFit) {
    // At width 1 the picture is 3 bytes, far less than a JPEG's tables and headers. 64 gives
    // noise, which hardly compresses.
    for (int w : {1, 4, 64}) {
        SCOPED_TRACE(w);
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        ASSERT_EQ(Y_CreateBitmap(&bmp, ALLOC_MAPPED, w, w, 24, ORDER_RGB, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
        std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
        // A fixed seed gives the same noise in each run. The top byte is used because the low bits
        // of such a generator repeat quickly.
        uint32_t seed = 7;
        Y_AccessBitmap(&bmp);
        for (int y = 0; y < w; ++y) {
            for (uint8_t &v : row) v = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
            Y_PutBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
        }
        Y_ReleaseBitmap(&bmp);
        const std::string f = Path("tiny.pdf");
        std::remove(f.c_str());
        EXPECT_EQ(Save(f, bmp, FILE_RAS_PDF_JPEG, 24), YX_OK);
        Y_FreeBitmap(&bmp);
        Check(f);
        Tool("cd " + dir_ + " && pdfimages -j " + f + " tiny && djpeg -outfile tiny.ppm tiny-000.jpg");
        Img got;
        ASSERT_TRUE(ReadAnyPnm(Path("tiny.ppm"), got));
        // The output name is the same for the three sizes, so the width also tells this round's
        // picture from one left by the round before.
        EXPECT_EQ(got.w, w);
    }
}

// ---- edits -----------------------------------------------------------------------------

TEST_F(PdfWrite, AppendsInsertsReplacesAndDeletesAsIncrementalUpdates) {
    const std::string f = ThreePages("three.pdf");
    Check(f);
    // Each append adds seven numbers, so the pages are 4, 4 + 7 and 4 + 14.
    EXPECT_EQ(PageObjects(f), "4 11 18 25\n");
    std::vector<uint8_t> b = flttest::ReadFile(f);
    // The head of the file is rewritten by the update: it now has the last page's object, the next
    // free number and the new length.
    EXPECT_EQ(Le32(b, 27), 18u);
    EXPECT_EQ(Le32(b, 31), 25u);
    EXPECT_EQ(Le32(b, 35), b.size());
    // every section's /Prev points at the section before
    const std::string s(b.begin(), b.end());
    std::vector<size_t> sections;
    // "startxref" also contains the word; there the byte before it is a "t", so asking for a line
    // break keeps just the section starts.
    for (size_t at = s.find("xref"); at != std::string::npos; at = s.find("xref", at + 1))
        if (s[at - 1] == '\n' || s[at - 1] == '\r') sections.push_back(at);
    ASSERT_EQ(sections.size(), 3u);
    // The updates use carriage returns where the first section has line feeds.
    EXPECT_NE(s.find("/Prev " + std::to_string(sections[0]) + " \r"), std::string::npos);
    EXPECT_NE(s.find("/Prev " + std::to_string(sections[1]) + " \r"), std::string::npos);
    EXPECT_NE(PdfInfo(f).find("Pages: 3"), std::string::npos);

    // insert before page 1 (page 0 too)
    const std::string ins = Path("insert.pdf");
    // Each edit below starts from a fresh copy of the three-page bytes in b, so the cases do not
    // depend on one another.
    flttest::WriteFile(ins, b);
    SaveOne(ins, FILE_RAS_PDF, 4, 10, 10, 0, SAVEFILEOPTION_INSERTPAGE);
    Check(ins);
    // The new page takes the next free number, 25, and goes first in the list; the other pages
    // keep their objects.
    EXPECT_EQ(PageObjects(ins), "25 4 11 18 32\n");
    const std::vector<uint8_t> ib = flttest::ReadFile(ins);
    EXPECT_NE(std::string(ib.begin(), ib.end()).find("/Count 4\r/Kids [25 0 R 4 0 R 11 0 R 18 0 R ]"),
              std::string::npos);

    // replace page 2: object 11 again, 12 free, still three pages
    const std::string rep = Path("replace.pdf");
    flttest::WriteFile(rep, b);
    SaveOne(rep, FILE_RAS_PDF_JPEG, 24, 50, 25, 2, SAVEFILEOPTION_REPLACEPAGE);
    Check(rep);
    // A replaced page keeps its number 11, so the page list need not change. Seven new numbers are
    // still used up, which moves /Size from 25 to 32; the new image is object 28.
    EXPECT_EQ(PageObjects(rep), "4 11 18 32\n");
    EXPECT_EQ(Py("import pikepdf\np = pikepdf.open('" + rep +
                 "')\nprint(len(p.pages), [float(v) for v in p.pages[1].MediaBox], "
                 "p.pages[1].Resources.XObject.Im1.objgen[0])\n"),
              "3 [0.0, 0.0, 50.0, 25.0] 28\n");
    // object 12 is free, object 11 lies in the update
    const std::string xref = "\n" + Capture("qpdf --show-xref " + rep);
    EXPECT_EQ(xref.find("\n12/"), std::string::npos) << xref;
    const size_t at11 = xref.find("\n11/0: uncompressed; offset = ");
    ASSERT_NE(at11, std::string::npos);
    // The offset begins after the 30 characters of the pattern. Past the old length means that the
    // entry points into the appended part.
    EXPECT_GT(std::stoul(xref.substr(at11 + 30)), b.size());
    // a bad replace page
    for (int page : {4, 0}) {
        flttest::WriteFile(rep, b);
        struct_YORL_Bitmap bmp;
        Img img;
        MakePicture(bmp, img, 8, 8, 24, TOP_LEFT);
        EXPECT_EQ(Save(rep, bmp, FILE_RAS_PDF, 24, 0, page, SAVEFILEOPTION_REPLACEPAGE), YX_ERR_PARAMETER);
        Y_FreeBitmap(&bmp);
        EXPECT_EQ(flttest::ReadFile(rep), b);
    }

    // deletes: pages 0 and 7 as the plug-in gets them remove the last page
    for (int page : {0, 7, 2}) {
        SCOPED_TRACE(page);
        const std::string del = Path("delete.pdf");
        flttest::WriteFile(del, b);
        ASSERT_EQ(DeleteDirect(del, page), YX_OK);
        Check(del);
        // Removing page 2 drops object 11, while 0 and 7 drop object 18. /Size stays 25, as a
        // deletion takes no new numbers.
        EXPECT_EQ(PageObjects(del), page == 2 ? "4 18 25\n" : "4 11 25\n");
        const std::vector<uint8_t> db = flttest::ReadFile(del);
        EXPECT_EQ(Le32(db, 35), db.size());
        // The page number in the head stays 18 even where object 18 itself was the page removed,
        // so it is not proof that such a page still exists.
        EXPECT_EQ(Le32(db, 27), 18u);
        // and further edits still take the file
        SaveOne(del);
        Check(del);
        EXPECT_NE(PdfInfo(del).find("Pages: 3"), std::string::npos);
    }
    const std::string del = Path("delete.pdf");
    flttest::WriteFile(del, b);
    EXPECT_EQ(Y_DeletePage(del.c_str(), 7, 0, nullptr), YX_ERR_PAGE_NOT_FOUND);
    // Page 1 takes away object 4, then -1 the last page, object 18, which leaves object 11.
    EXPECT_EQ(Y_DeletePage(del.c_str(), 1, 0, nullptr), YX_OK);
    EXPECT_EQ(Y_DeletePage(del.c_str(), -1, 0, nullptr), YX_OK);
    Check(del);
    const std::vector<uint8_t> one = flttest::ReadFile(del);
    // A document keeps at least one page: deleting the sole one is refused and the file stays
    // unchanged.
    EXPECT_EQ(DeleteDirect(del, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(flttest::ReadFile(del), one);
    EXPECT_EQ(PageObjects(del), "11 25\n");
}

TEST_F(PdfWrite, ForeignAndChangedFilesAreLeftAlone) {
    const std::string base = ThreePages("mine.pdf");
    const std::vector<uint8_t> mine = flttest::ReadFile(base);
    // make puts the file in place, and want is the answer expected from an append to it.
    struct Case {
        const char *name;
        std::function<void(const std::string &)> make;
        int want;
    } cases[] = {
        {"Ghostscript's", [&](const std::string &f) { Tool("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile=" + f + " " + base); }, YX_ERR_FORMAT},
        {"rewritten by qpdf", [&](const std::string &f) { Tool("qpdf " + base + " " + f); }, YX_ERR_FORMAT},
        {"grown by a byte",
         [&](const std::string &f) {
             auto b = mine;
             // The length stored at byte 35 no longer matches the file, which is enough to have it
             // refused.
             b.push_back('\n');
             flttest::WriteFile(f, b);
         },
         YX_ERR_FORMAT},
        {"kids cut short",
         [&](const std::string &f) {
             auto b = mine;
             const std::string s(b.begin(), b.end());
             // The last list in the file is the current one, since each update writes a new one
             // after the old; 7 is the length of "/Kids [".
             const size_t k = s.rfind("/Kids [") + 7;
             b[k] = 'x', b[k + 1] = ' ';
             flttest::WriteFile(f, b);
         },
         YX_ERR_FORMAT},
        {"objects past five digits",
         [&](const std::string &f) {
             auto b = mine;
             // The bytes 9A 86 01 are 0x01869A. With seven numbers to a page the next page would
             // be object 100001, one digit too many for this format.
             b[27] = 0x9A, b[28] = 0x86, b[29] = 0x01; // 99994
             flttest::WriteFile(f, b);
         },
         YX_ERR_PARAMETER},
        {"bytes changed, length kept",
         [&](const std::string &f) {
             auto b = mine;
             // Byte 62 is the blank between the brackets: object 1 starts at 40 and 22 characters
             // come before it. The length is unchanged, so the append is accepted.
             b[62] = 'X'; // the first Producer reads (X)
             flttest::WriteFile(f, b);
         },
         YX_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string f = Path("target.pdf");
        std::remove(f.c_str());
        c.make(f);
        const std::vector<uint8_t> before = flttest::ReadFile(f);
        // Shows that make produced something; an absent tool would otherwise look like a refusal.
        ASSERT_FALSE(before.empty());
        struct_YORL_Bitmap bmp;
        Img img;
        MakePicture(bmp, img, 8, 8, 24, TOP_LEFT);
        EXPECT_EQ(Save(f, bmp, FILE_RAS_PDF, 24), c.want);
        Y_FreeBitmap(&bmp);
        if (c.want != YX_OK) {
            EXPECT_EQ(flttest::ReadFile(f), before);
            // The file with the large object number refuses an append but accepts a deletion,
            // which needs no new numbers. The other refusals hold for both edits.
            EXPECT_EQ(DeleteDirect(f, 1), c.want == YX_ERR_PARAMETER ? YX_OK : c.want);
            if (c.want != YX_ERR_PARAMETER) EXPECT_EQ(flttest::ReadFile(f), before);
        } else {
            EXPECT_NE(PdfInfo(f).find("Pages: 4"), std::string::npos);
        }
    }
}

// ---- failures -----------------------------------------------------------------------------

int g_writes = 0, g_failAt = 0;
// The write numbered g_failAt reports too few bytes and stores nothing: half of n, or 0 when n is
// 1. Writes before and after it go through. As counting starts at 1, a g_failAt of 0 makes none
// fail.
int FailingWrite(YFILE h, const void *p, uint32_t n, void *) {
    if (++g_writes == g_failAt) return n > 1 ? static_cast<int>(n / 2) : 0;
    return Y_OsWrite(h, p, n);
}

TEST_F(PdfWrite, AFailedWriteLeavesTheOldFileWhole) {
    const std::string f = ThreePages("fail.pdf");
    const std::vector<uint8_t> before = flttest::ReadFile(f);
    struct_YORL_Bitmap bmp;
    Img img;
    MakePicture(bmp, img, 300, 200, 24, TOP_LEFT);
    for (uint32_t enc : {0u, kAscii85}) {
        for (int format : {FILE_RAS_PDF, FILE_RAS_PDF_JPEG, FILE_RAS_PDF_G4}) {
            const int bits = format == FILE_RAS_PDF_G4 ? 1 : 24;
            // A first run without a failure counts the writes of this format and encoding. It
            // works on a copy with the same old content, so the runs below make the same sequence
            // of writes.
            g_writes = 0, g_failAt = 0;
            Y_RedirectIO(nullptr, nullptr, FailingWrite, nullptr, nullptr, nullptr);
            const std::string probe = Path("probe.pdf");
            flttest::WriteFile(probe, before);
            const int ok = Save(probe, bmp, format, bits, enc);
            // The redirection is taken back before the assertion, which could leave the test and
            // let the hook reach later ones.
            Y_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            ASSERT_EQ(ok, YX_OK);
            const int total = g_writes;
            // From two writes on, total / 2 is at least 1 and so names a write that takes place.
            ASSERT_GE(total, 2);
            // The first, a middle and the last write. A failure at the last shows that the old
            // file is not given up until the new data is complete.
            for (int at : {1, total / 2, total}) {
                SCOPED_TRACE(std::to_string(format) + " write " + std::to_string(at) + " of " + std::to_string(total));
                g_writes = 0, g_failAt = at;
                Y_RedirectIO(nullptr, nullptr, FailingWrite, nullptr, nullptr, nullptr);
                const int st = Save(f, bmp, format, bits, enc);
                Y_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
                EXPECT_EQ(st, YX_ERR_WRITE);
                // The file must also be unharmed for the next round, which starts from the same
                // bytes.
                EXPECT_EQ(flttest::ReadFile(f), before);
            }
        }
    }
    // a deletion too
    g_writes = 0, g_failAt = 2;
    Y_RedirectIO(nullptr, nullptr, FailingWrite, nullptr, nullptr, nullptr);
    EXPECT_EQ(Y_DeletePage(f.c_str(), 2, 0, nullptr), YX_ERR_WRITE);
    Y_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(flttest::ReadFile(f), before);
    Y_FreeBitmap(&bmp);
}

// Saves to memory (an empty buffer takes a new file) at the formats' default
// depths, as yxconvert finds out what the plug-ins write.
TEST_F(PdfWrite, SavesIntoMemoryAtDefaultDepths) {
    struct_YORL_Bitmap bmp;
    Img img;
    MakePicture(bmp, img, 16, 16, 24, TOP_LEFT);
    // Relies on the raster PDF formats having consecutive numbers from FILE_RAS_PDF to
    // FILE_RAS_PDF_JPEG_411.
    for (int format = FILE_RAS_PDF; format <= FILE_RAS_PDF_JPEG_411; ++format) {
        SCOPED_TRACE(format);
        // Starts as null in each round, so each format makes a new document and none is appended
        // to the one before.
        HGLOBAL mem = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(Y_SaveBitmapMemory(&mem, &bmp, format, 0, 2, &size, nullptr), YX_OK);
        const auto *p = static_cast<const uint8_t *>(GlobalLock(mem));
        // The bytes are copied while the memory is locked, so the handle can be freed before the
        // checks.
        const std::vector<uint8_t> b(p, p + size);
        GlobalUnlock(mem);
        GlobalFree(mem);
        // The length stored in the head must be right in memory too, as it decides whether a later
        // edit accepts the file.
        EXPECT_EQ(Le32(b, 35), b.size());
        const std::string f = Path("memory.pdf");
        flttest::WriteFile(f, b);
        Check(f);
    }
    Y_FreeBitmap(&bmp);
}

} // namespace
