// FlashPix saves and properties: what the engine and yxconvert write is read
// by Pillow, olefile and exiftool with the same pixels and properties; the
// comment records round trip; pages, tiles, stamps and failures.
#include "flt_test_util.h"
#include "fpx_test_pixels.h"
#include "plugin_call.h"
#include "fpxlib.h"

#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxplugin.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

using namespace flttest;

namespace {

// ---- comment records ---------------------------------------------------------

struct Rec {
    // The record as it lies in memory, lowest byte of each number first. The appending methods
    // return the record itself so that calls can be chained.
    std::vector<uint8_t> b;
    Rec &U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Rec &U16(uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    // Copies the float's bits into an integer, so the value goes through the same byte order as
    // the other numbers and is not converted.
    Rec &F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    Rec &Add(const Rec &r) {
        b.insert(b.end(), r.b.begin(), r.b.end());
        return *this;
    }
    // the size word set to the bytes there
    Rec Done() {
        // Patches a copy, leaving the builder as it was. The size counts its own four bytes: I32
        // gives 4 for the size, 4 for the type and 4 for the value, so 12. The record must start
        // with the word Head reserves, or its first four bytes of content are overwritten.
        Rec r = *this;
        const uint32_t n = static_cast<uint32_t>(r.b.size());
        for (int i = 0; i < 4; ++i) r.b[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
        return r;
    }
};
// Reserves the size word as 0 for Done to fill and puts the type behind it, so the content of a
// record starts at byte 8.
Rec Head(uint32_t type) { return Rec{}.U32(0).U32(type); }
Rec I16(int16_t v) { return Head(1).U16(static_cast<uint16_t>(v)).Done(); }
Rec I32(int32_t v) { return Head(3).U32(static_cast<uint32_t>(v)).Done(); }
Rec F32(float v) { return Head(5).F32(v).Done(); }
// Vectors carry a count of elements, not bytes, ahead of the values: {100, 200} has count 2 and
// takes 8 + 4 + 4 = 16 bytes. I32s and F32s follow the same pattern.
Rec I16s(std::vector<int16_t> v) {
    Rec r = Head(2).U32(static_cast<uint32_t>(v.size()));
    for (int16_t x : v) r.U16(static_cast<uint16_t>(x));
    return r.Done();
}
Rec I32s(std::vector<int32_t> v) {
    Rec r = Head(4).U32(static_cast<uint32_t>(v.size()));
    for (int32_t x : v) r.U32(static_cast<uint32_t>(x));
    return r.Done();
}
Rec F32s(std::vector<float> v) {
    Rec r = Head(6).U32(static_cast<uint32_t>(v.size()));
    for (float x : v) r.F32(x);
    return r.Done();
}
// texts with their terminating zero, as the library keeps them
Rec Text(const std::string &s) {
    // The count includes the zero and nothing is padded, so the size is 12 + length + 1: "Old"
    // takes 16 bytes, "Author A" 21.
    Rec r = Head(7).U32(static_cast<uint32_t>(s.size() + 1));
    r.b.insert(r.b.end(), s.begin(), s.end());
    r.b.push_back(0);
    return r.Done();
}
// Each char becomes one 16-bit unit, which suits the ASCII texts used here. The count is in units
// and includes the zero: "x" has count 2 and takes 12 + 4 = 16 bytes.
Rec Wide(const std::string &s) {
    Rec r = Head(9).U32(static_cast<uint32_t>(s.size() + 1));
    for (char c : s) r.U16(static_cast<uint16_t>(c));
    r.U16(0);
    return r.Done();
}
// The elements are complete Wide records with size and type of their own, so a reader steps from
// one to the next by their sizes. The first element starts at byte 12, which a later test relies
// on to damage it.
Rec List(std::vector<std::string> v) {
    Rec r = Head(10).U32(static_cast<uint32_t>(v.size()));
    for (const auto &s : v) r.Add(Wide(s));
    return r.Done();
}
// Type 12 holds columns and rows as 32-bit numbers, type 13 as 16-bit ones. In both, a complete
// list record with the names and a complete float vector record with the values follow, nested
// with their own size words.
Rec Table(uint32_t type, uint32_t cols, uint32_t rows, std::vector<std::string> names, std::vector<float> values) {
    Rec r = Head(type);
    if (type == 12) r.U32(cols).U32(rows);
    else r.U16(static_cast<uint16_t>(cols)).U16(static_cast<uint16_t>(rows));
    return r.Add(List(names)).Add(F32s(values)).Done();
}
// The pattern is nested as a type 7 record but is built by hand, because Text would add a
// terminating zero and count it. A 2 x 2 pattern must have count 4.
Rec Cfa(uint16_t cols, uint16_t rows, std::vector<uint8_t> pattern) {
    Rec t = Head(7).U32(static_cast<uint32_t>(pattern.size()));
    t.b.insert(t.b.end(), pattern.begin(), pattern.end());
    return Head(14).U16(cols).U16(rows).Add(t.Done()).Done();
}
Rec Size3(float w, float h, int32_t unit) { return Head(15).F32(w).F32(h).U32(static_cast<uint32_t>(unit)).Done(); }
// The double's bits go in as two 32-bit words, low word first, which gives the same bytes as one
// little-endian 64-bit value.
Rec Eight(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    return Head(16).U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32)).Done();
}
// with its day of the week, as a conversion back gives it
Rec Time(int y, int mo, int d, int h, int mi, int s, int ms) {
    // The day of the week is computed with January and February counted to the year before, so
    // that a leap day falls at the end of the year. 29 February 2020 gives 2019 + 504 - 20 + 5 + 3
    // + 29 = 2540, and 2540 % 7 = 6, a Saturday (0 is Sunday).
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int yy = mo < 3 ? y - 1 : y;
    const int dow = (yy + yy / 4 - yy / 100 + yy / 400 + t[mo - 1] + d) % 7;
    // The day of the week stands between month and day, as in a Windows SYSTEMTIME. Eight 16-bit
    // words after the 8-byte head make 24 bytes.
    return Head(17).U16(static_cast<uint16_t>(y)).U16(static_cast<uint16_t>(mo)).U16(static_cast<uint16_t>(dow))
        .U16(static_cast<uint16_t>(d))
        .U16(static_cast<uint16_t>(h)).U16(static_cast<uint16_t>(mi)).U16(static_cast<uint16_t>(s))
        .U16(static_cast<uint16_t>(ms)).Done();
}

// Writes records by comment number with Y_WriteFileCommentExt.
int WriteRecords(const std::string &file, int index, std::map<int, Rec> &recs) {
    // Both tables have a slot for each comment number; a null pointer with size 0 marks a comment
    // that is not supplied. The pointers lead into the records of the map itself, so the map is
    // taken by reference and must not change until the call returns.
    std::vector<uint8_t *> ptr(CMNT_COUNT, nullptr);
    std::vector<uint32_t> size(CMNT_COUNT, 0);
    for (auto &[c, r] : recs) {
        ptr[static_cast<size_t>(c)] = r.b.data();
        size[static_cast<size_t>(c)] = static_cast<uint32_t>(r.b.size());
    }
    _FILECOMMENTS fc{CMNT_COUNT, ptr.data(), size.data()};
    return Y_WriteFileCommentExt(file.c_str(), index, &fc, nullptr);
}

// Reads a comment or group: status, the buffer and the tables.
struct Reply {
    // The entries of ptr point into buf. Returning or moving a Reply keeps them valid, since a
    // moved vector keeps its storage; a copy would still point into the buffer of the Reply it was
    // copied from.
    int status = 0;
    uint32_t used = 0;
    std::vector<uint8_t> buf;
    std::vector<uint8_t *> ptr = std::vector<uint8_t *>(CMNT_COUNT, nullptr);
    std::vector<uint32_t> size = std::vector<uint32_t>(CMNT_COUNT, 0);
    // An absent comment has a null pointer and comes back as an empty vector, so comparing it with
    // an expected record fails cleanly instead of reading through null.
    std::vector<uint8_t> Of(int c) const {
        const uint8_t *p = ptr[static_cast<size_t>(c)];
        return p ? std::vector<uint8_t>(p, p + size[static_cast<size_t>(c)]) : std::vector<uint8_t>{};
    }
};
// With a negative room the size is asked for first and the buffer gets exactly that many bytes, so
// a read that needs more than was announced shows up as a bad status. A given room skips the size
// query, which tests of refused or too small reads need.
Reply Read(const std::string &file, int index, int64_t room = -1) {
    Reply r;
    uint32_t need = 0;
    if (room < 0) EXPECT_EQ(Y_GetFileCommentSize(file.c_str(), index, &need, nullptr), YX_OK);
    // The fill of 0xEE makes bytes the read did not write stand out; zeros could pass for part of
    // a record.
    r.buf.assign(room < 0 ? need : static_cast<size_t>(room), 0xEE);
    // The call takes the room of the buffer through this field, so it has to be set before the
    // read.
    r.used = static_cast<uint32_t>(r.buf.size());
    _FILECOMMENTS fc{CMNT_COUNT, r.ptr.data(), r.size.data()};
    r.status = Y_ReadFileCommentExt(file.c_str(), index, &fc, r.buf.data(), &r.used, nullptr);
    return r;
}

// exiftool's values of the FlashPix group, by tag name (the first of each).
std::map<std::string, std::string> Exiftool(const std::string &file) {
    // The option -a makes exiftool print repeated tags too, and emplace ignores a name that is
    // already there, which keeps the first. With -n values are printed unconverted, so FileSource
    // is "3" and not a description.
    std::map<std::string, std::string> m;
    std::istringstream in(fpxtest::RunTool("exiftool -a -u -n -s -FlashPix:All '" + file + "'"));
    for (std::string line; std::getline(in, line);) {
        // Splits at the first " : ", not at a bare colon, because dates such as "2001:02:03
        // 04:05:06" contain colons. Names are padded to a column, hence the trimming below; lines
        // without the separator are skipped.
        const size_t colon = line.find(" : ");
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        m.emplace(name, line.substr(colon + 3));
    }
    return m;
}

// The script is placed between double quotes on a shell command line and the file between single
// quotes. A script must therefore use single quotes for its Python strings and avoid characters
// the shell expands inside double quotes, such as the dollar sign.
std::string Py(const std::string &script, const std::string &file) {
    return fpxtest::RunTool("/usr/bin/python3 -c \"" + script + "\" '" + file + "'");
}

// A 24- or 8-bit bitmap of smooth pixels.
void Picture(struct_YORL_Bitmap &bmp, int w, int h, int bits, int vp = TOP_LEFT) {
    // ASSERT_EQ returns from the function it stands in, so this helper has to be void and hands
    // the bitmap back through its reference.
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_CreateBitmap(&bmp, ALLOC_MAPPED, w, h, bits, bits == 8 ? ORDER_GRAY : ORDER_RGB, nullptr, vp, nullptr, 0),
              YX_OK);
    if (bits == 8) {
        HPALETTE gray = Y_CreateGrayPalette(8);
        // The palette the bitmap was created with is deleted before its handle is overwritten;
        // nothing else here would release it.
        if (bmp.hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(bmp.hPalette));
        bmp.hPalette = gray;
        bmp.nColors = 256;
    }
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    // The wave stays within 128 - 100 = 28 and 128 + 100 = 228, so the cast to a byte never wraps.
    // It changes slowly, which lets JPEG reproduce it closely, and the channel number shifts its
    // phase so that swapped channels would differ.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bits / 8; ++c)
                row[static_cast<size_t>(x * bits / 8 + c)] =
                    static_cast<uint8_t>(128 + 100 * std::sin(x / 17.0 + c) * std::cos(y / 23.0 - c));
        Y_PutBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    Y_ReleaseBitmap(&bmp);
}

// The picture's samples, top row first (3 or 1 per pixel).
std::string Samples(struct_YORL_Bitmap &bmp) {
    // Brings each bitmap to one layout: rows of a BOTTOM_LEFT bitmap are fetched from the last
    // backwards, BGR pixels are turned to RGB, and the padding at the end of a row is left out.
    // Pillow's tobytes gives the same layout for RGB and greyscale images, so the strings compare
    // directly.
    std::string out;
    std::vector<uint8_t> line(static_cast<size_t>(bmp.nBytesPerLine));
    const int ch = bmp.nBitsPerPixel / 8;
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < bmp.nHeight; ++y) {
        Y_GetBitmapRow(&bmp, line.data(), bmp.nViewPerspective == BOTTOM_LEFT ? bmp.nHeight - 1 - y : y,
                       static_cast<uint32_t>(line.size()));
        for (int x = 0; x < bmp.nWidth; ++x)
            for (int c = 0; c < ch; ++c)
                out.push_back(static_cast<char>(line[static_cast<size_t>(x * ch + (ch == 3 && bmp.nOrder == ORDER_BGR ? 2 - c : c))]));
    }
    Y_ReleaseBitmap(&bmp);
    return out;
}

// Peak signal-to-noise ratio in decibels. Unequal or empty inputs give 0, which fails a lower
// bound, and identical ones give 99 because the formula would divide by zero. If each sample is
// off by 1, the result is 10 * log10(65025), about 48.1.
double Psnr(const std::string &a, const std::string &b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // The bytes are converted from char to unsigned first, or values from 128 up could count
        // as negative. The subtraction is then done in int, so a negative difference is kept.
        const double d = static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i]);
        se += d * d;
    }
    return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / se);
}

// Writes to the binary buffer of stdout, since print would add a newline and encode the bytes as
// text.
std::string PillowSamples(const std::string &file) {
    return Py("import sys; from PIL import Image; sys.stdout.buffer.write(Image.open(sys.argv[1]).tobytes())", file);
}

// Storage paths olefile lists, one a line ("a/b/c").
std::string OleList(const std::string &file) {
    // Asks for storages without streams. The newline is made with chr(10), which needs no
    // backslash inside the shell's double quotes.
    return Py("import sys, olefile; o = olefile.OleFileIO(sys.argv[1]); "
              "print(chr(10).join('/'.join(e) for e in o.listdir(streams=False, storages=True)))",
              file);
}

int Save(const std::string &file, struct_YORL_Bitmap &bmp, int format, int bits, int q = 0, uint32_t flags = 0,
         _SAVEFILEOPTION *opt = nullptr) {
    return Y_SaveFile(file.c_str(), &bmp, format, bits, q, flags, nullptr, nullptr, opt);
}

class FpxSave : public ::testing::Test {
protected:
    // Y_SetComment takes no file, so a comment it holds can outlast the test that set it. Clearing
    // all of them before and after keeps a save in one test from picking up comments of another.
    void SetUp() override {
        dir = TempDir("fpxsave");
        for (int i = 0; i < CMNT_COUNT; ++i) Y_SetComment(static_cast<uint32_t>(i), nullptr, 0);
    }
    void TearDown() override {
        for (int i = 0; i < CMNT_COUNT; ++i) Y_SetComment(static_cast<uint32_t>(i), nullptr, 0);
    }
    std::string F(const char *name) const { return dir + "/" + name; }
    std::string dir;
};

// ---- properties ----------------------------------------------------------------

struct Expect {
    // A null tag skips the check in exiftool; the record is still written and compared through our
    // own reads.
    int comment;
    Rec rec;
    const char *tag;   // exiftool's name
    const char *value; // as exiftool -n prints it
};

// The fractions are exact in binary (0.125, 24.25, 300.5), so a 32-bit float prints without stray
// digits. Comments 139 to 141 make up one film size, which exiftool shows under the first, so the
// other two have no tag. Comment 152 counts days from 30 December 1899: 36526.5 is noon on 1
// January 2000. The -12 in 143 shows that the 16-bit number keeps its sign.
std::vector<Expect> ImageInfoCases() {
    return {
        {86, I32(3), "FileSource", "3"},
        {87, I32(1), "SceneType", "1"},
        {88, I32s({1, 2, 3}), "CreationPathVector", "1, 2, 3"},
        {89, Wide("Rel 1.0"), "SoftwareRelease", "Rel 1.0"},
        {90, Wide("ID-42"), "UserDefinedID", "ID-42"},
        {91, F32(0.5f), "SharpnessApproximation", "0.5"},
        {92, Wide("(c) Yorvex"), "Copyright", "(c) Yorvex"},
        {93, Wide("Broker A"), "OriginalImageBroker", "Broker A"},
        {94, Wide("Broker B"), "DigitalImageBroker", "Broker B"},
        {95, Wide("Ann Author"), "Authorship", "Ann Author"},
        {96, Wide("IP notes"), "IntellectualPropertyNotes", "IP notes"},
        {97, I32(2), "TestTarget", "2"},
        {98, Wide("Group"), "GroupCaption", "Group"},
        {99, Wide("Caption"), "CaptionText", "Caption"},
        {100, List({"Ann", "Bob"}), "People", "Ann, Bob"},
        {101, List({"Tree"}), "Things", "Tree"},
        {102, Time(2001, 2, 3, 4, 5, 6, 0), "DateTimeOriginal", "2001:02:03 04:05:06"},
        {103, List({"Party", "Trip", "Fair"}), "Events", "Party, Trip, Fair"},
        {104, List({"Here"}), "Places", "Here"},
        {105, Wide("CD notes"), "ContentDescriptionNotes", "CD notes"},
        {106, Wide("Camco"), "Make", "Camco"},
        {107, Wide("Cam 1"), "Model", "Cam 1"},
        {108, Wide("SN123"), "SerialNumber", "SN123"},
        {109, Time(2002, 3, 4, 5, 6, 7, 250), "CreateDate", "2002:03:04 05:06:07"},
        {110, F32(0.125f), "ExposureTime", "0.125"},
        {111, F32(2.5f), "FNumber", "2.5"},
        {112, I32(2), "ExposureProgram", "2"},
        {113, F32s({1.5f, -0.5f}), "BrightnessValue", "1.5, -0.5"},
        {114, F32(0.25f), "ExposureCompensation", "0.25"},
        {115, F32s({3.5f}), "SubjectDistance", "3.5"},
        {116, I32(5), "MeteringMode", "5"},
        {117, I32(1), "LightSource", "1"},
        {118, F32(50), "FocalLength", "50"},
        {119, F32(2), "MaxApertureValue", "2"},
        {120, I32(2), "Flash", "2"},
        {121, F32(0.75f), "FlashEnergy", "0.75"},
        {122, I32(1), "FlashReturn", "1"},
        {123, I32(3), "BackLight", "3"},
        {124, F32s({10.5f, 20.25f}), "SubjectLocation", "10.5, 20.25"},
        {125, F32(100), "ExposureIndex", "100"},
        {126, I32s({2, 5}), "SpecialEffectsOpticalFilter", "2, 5"},
        {127, Wide("PP notes"), "PerPictureNotes", "PP notes"},
        {128, I32(2), "SensingMethod", "2"},
        {129, F32(300.5f), "FocalPlaneXResolution", "300.5"},
        {130, F32(301.5f), "FocalPlaneYResolution", "301.5"},
        {131, I32(2), "FocalPlaneResolutionUnit", "2"},
        {132, Table(12, 2, 1, {"H", "V"}, {0.5f, 0.25f}), "SpatialFrequencyResponse", "2, 1, H, V, 0.5, 0.25"},
        {133, Cfa(2, 2, {0, 1, 1, 2}), "CFAPattern", "2, 2, 0 1 1 2"},
        {134, Wide("Sens"), nullptr, nullptr}, // exiftool names no such tag
        {135, I16s({100, 200}), "ISO", "100, 200"},
        {136, Table(13, 2, 1, {"A", "B"}, {0.5f, 1.5f}), "Opto-ElectricConvFactor", "2, 1, A, B, 0.5, 1.5"},
        {137, Wide("Kodak"), "FilmBrand", "Kodak"},
        {138, I32(4), "FilmCategory", "4"},
        {139, F32(35.5f), "FilmSize", "35.5, 24.25, 3"},
        {140, F32(24.25f), nullptr, nullptr},
        {141, I32(3), nullptr, nullptr},
        {142, I16(7), "FilmRollNumber", "7"},
        {143, I16(-12), "FilmFrameNumber", "-12"},
        {144, Size3(10.5f, 8.25f, 2), "OriginalScannedImageSize", "10.5, 8.25, 2"},
        {145, Size3(11, 8.5f, 2), "OriginalDocumentSize", "11, 8.5, 2"},
        {146, I32(1), "OriginalMedium", "1"},
        {147, I32(4), "TypeOfOriginal", "4"},
        {148, Wide("ScanCo"), "ScannerMake", "ScanCo"},
        {149, Wide("S-1"), "ScannerModel", "S-1"},
        {150, Wide("SS9"), "ScannerSerialNumber", "SS9"},
        {151, Wide("ScanSoft"), "ScanSoftware", "ScanSoft"},
        {152, Eight(36526.5), "ScanSoftwareRevisionDate", "2000:01:01 12:00:00"},
        {153, Wide("Bureau"), "ServiceOrganizationName", "Bureau"},
        {154, Wide("Op7"), "ScanOperatorID", "Op7"},
        {155, Time(2004, 5, 6, 7, 8, 9, 0), "ScanDate", "2004:05:06 07:08:09"},
        {156, Time(2005, 6, 7, 8, 9, 10, 0), "ModifyDate", "2005:06:07 08:09:10"},
        {157, F32(12.5f), "ScannerPixelSize", "12.5"},
    };
}

// Every comment 86-157 written by group mask reads back in exiftool with its
// value and through our reads as the same record.
TEST_F(FpxSave, ImageInformationReadsBackInExiftoolAndOurs) {
    // The picture is saved first because the comments are written into a file that already exists.
    const std::string file = F("info.fpx");
    struct_YORL_Bitmap bmp;
    Picture(bmp, 64, 64, 24);
    ASSERT_EQ(Save(file, bmp, FILE_FPX, 24), YX_OK);
    Y_FreeBitmap(&bmp);
    std::vector<Expect> cases = ImageInfoCases();
    std::map<int, Rec> recs;
    // The map gets copies, and the table keeps its own records to compare with after the write.
    for (auto &e : cases) recs[e.comment] = e.rec;
    ASSERT_EQ(WriteRecords(file, 0xFFFF, recs), YX_OK);

    const auto ex = Exiftool(file);
    for (const auto &e : cases) {
        if (!e.tag) continue;
        const auto it = ex.find(e.tag);
        // Stops the test here on a missing tag, since the next line would otherwise dereference
        // the end iterator.
        ASSERT_NE(it, ex.end()) << e.tag;
        EXPECT_EQ(it->second, e.value) << e.tag;
    }
    // In a mask bit 0 stands for the summary group, so 0xFFFE reads the groups written above
    // without it.
    const Reply all = Read(file, 0xFFFE);
    ASSERT_EQ(all.status, YX_OK);
    // Compares whole records, which covers what exiftool's text leaves out, such as the 250
    // milliseconds of comment 109.
    for (const auto &e : cases) EXPECT_EQ(all.Of(e.comment), e.rec.b) << e.comment;
    // one comment at a time: the same record at the buffer's start
    for (int c : {100, 109, 132, 136, 139, 152}) {
        // The numbers picked cover a list, a time, both table layouts, one part of the film size
        // and the 8-byte date.
        const Reply one = Read(file, c);
        ASSERT_EQ(one.status, YX_OK);
        EXPECT_EQ(one.Of(c), recs[c].b) << c;
        // The table is still indexed by the comment number even when only one comment is read;
        // only the position in the buffer starts over.
        EXPECT_EQ(one.ptr[static_cast<size_t>(c)], one.buf.data());
    }
}

// A record made outside the toolkit (Python's struct) is taken as it is.
TEST_F(FpxSave, RecordsFromPythonAreTaken) {
    const std::string file = F("py.fpx"), rec = F("rec.bin");
    struct_YORL_Bitmap bmp;
    Picture(bmp, 64, 64, 24);
    ASSERT_EQ(Save(file, bmp, FILE_FPX, 24), YX_OK);
    Y_FreeBitmap(&bmp);
    // a list of two UTF-16 texts (comment 100) and a 16-bit film frame number
    Sh("/usr/bin/python3 -c \"import struct, sys\n"
       "def w(s):\n"
       "    t = (s + chr(0)).encode('utf-16-le')\n"
       "    return struct.pack('<III', 12 + len(t), 9, len(t) // 2) + t\n"
       "els = w('Eve') + w('Mallory')\n"
       "lst = struct.pack('<III', 12 + len(els), 10, 2) + els\n"
       "open(sys.argv[1], 'wb').write(lst + struct.pack('<IIh', 10, 1, 143))\" '" + rec + "'");
    // The '<' in the formats turns off struct's alignment, so the fields lie back to back as in
    // Rec. 'Eve' with its zero is 8 bytes, which gives size 20 and count 4; the frame number is 4
    // + 4 + 2 = 10 bytes.
    const std::vector<uint8_t> bytes = ReadFile(rec);
    // The split below steps back 10 bytes from the end, which must not happen on an empty or short
    // file.
    ASSERT_GT(bytes.size(), 10u);
    std::map<int, Rec> recs;
    // The file holds the list and then the 10-byte number, so everything before the last 10 bytes
    // is the list record.
    recs[100].b.assign(bytes.begin(), bytes.end() - 10);
    recs[143].b.assign(bytes.end() - 10, bytes.end());
    // The list goes in through the mask of its group and the number through its own comment
    // number, so both ways of addressing are used with foreign bytes.
    ASSERT_EQ(WriteRecords(file, 0x8008, recs), YX_OK);
    ASSERT_EQ(WriteRecords(file, 143, recs), YX_OK);
    const auto ex = Exiftool(file);
    // The count is checked first because at() throws on a missing key; this way a missing tag is
    // reported as an empty value.
    EXPECT_EQ(ex.count("People") ? ex.at("People") : "", "Eve, Mallory");
    EXPECT_EQ(ex.count("FilmFrameNumber") ? ex.at("FilmFrameNumber") : "", "143");
}

// The summary information in olefile's metadata and exiftool; the thumbnail's bytes.
TEST_F(FpxSave, SummaryInformationInOlefileAndExiftool) {
    const std::string file = F("sum.fpx");
    struct_YORL_Bitmap bmp;
    Picture(bmp, 64, 64, 24);
    ASSERT_EQ(Save(file, bmp, FILE_FPX, 24), YX_OK);
    Y_FreeBitmap(&bmp);
    // a thumbnail value: 8 bytes ahead of a 2 x 1 24-bit packed bitmap
    Rec dib;
    // A 40-byte BITMAPINFOHEADER: width 2, height 1, one plane, 24 bits, no compression. Two
    // pixels take 6 bytes and rows are padded to a multiple of 4, hence an image size of 8 and the
    // two zeros that end the pixel bytes.
    dib.U32(40).U32(2).U32(1).U16(1).U16(24).U32(0).U32(8).U32(0).U32(0).U32(0).U32(0);
    for (uint8_t v : {1, 2, 3, 4, 5, 6, 0, 0}) dib.b.push_back(v);
    // (the 8 bytes as the library keeps them: the clipboard tag and format)
    Rec thumb = Head(11).U32(static_cast<uint32_t>(8 + dib.b.size())).U32(0).U32(0xFFFFFFFFu).U32(8).Add(dib).Done();
    // Comment 76 is a duration stored as a time: 1 January 1601 is where Windows file times start,
    // so 00:01:40 on that day is 100 seconds, the total_edit_time expected below.
    std::map<int, Rec> recs{{68, Text("Title T")},     {69, Text("Subject S")},   {70, Text("Author A")},
                            {71, Text("key words")},   {72, Text("Comment C")},   {73, Text("Normal.dot")},
                            {74, Text("Last L")},      {75, Text("3")},           {76, Time(1601, 1, 1, 0, 1, 40, 0)},
                            {77, Time(2010, 1, 2, 3, 4, 5, 0)}, {78, Time(2011, 2, 3, 4, 5, 6, 0)},
                            {79, Time(2012, 3, 4, 5, 6, 7, 0)}, {80, I32(1)}, {81, I32(22)}, {82, I32(333)},
                            {83, thumb},               {84, Text("Yorvex")},      {85, I32(2)}};
    ASSERT_EQ(WriteRecords(file, FPXGROUP_SUMMARYINFO, recs), YX_OK);
    const std::string ole = Py(
        "import sys, olefile; m = olefile.OleFileIO(sys.argv[1]).get_metadata()\n"
        "for k in ['title','subject','author','keywords','comments','template','last_saved_by','revision_number',"
        "'total_edit_time','last_printed','create_time','last_saved_time','num_pages','num_words','num_chars',"
        "'creating_application','security']: print(k, getattr(m, k))\n"
        "print('thumbnail', m.thumbnail.hex())",
        file);
    const std::string want = "title b'Title T'\nsubject b'Subject S'\nauthor b'Author A'\nkeywords b'key words'\n"
                             "comments b'Comment C'\ntemplate b'Normal.dot'\nlast_saved_by b'Last L'\n"
                             "revision_number b'3'\ntotal_edit_time 100\nlast_printed 2010-01-02 03:04:05\n"
                             "create_time 2011-02-03 04:05:06\nlast_saved_time 2012-03-04 05:06:07\nnum_pages 1\n"
                             "num_words 22\nnum_chars 333\ncreating_application b'Yorvex'\nsecurity 2\n"
                             "thumbnail ffffffff08000000280000000200000001000000010018000000000008000000000000000000000000000000000000000102030405060000\n";
    EXPECT_EQ(ole, want);
    const auto ex = Exiftool(file);
    EXPECT_EQ(ex.count("Title") ? ex.at("Title") : "", "Title T");
    EXPECT_EQ(ex.count("Software") ? ex.at("Software") : "", "Yorvex");
    // Exiftool uses the name CreateDate for comment 109 as well. No record for 109 is written
    // here, so the value comes from comment 78.
    EXPECT_EQ(ex.count("CreateDate") ? ex.at("CreateDate") : "", "2011:02:03 04:05:06");
    // and back through our reads, record for record
    const Reply back = Read(file, FPXGROUP_SUMMARYINFO);
    ASSERT_EQ(back.status, YX_OK);
    // The thumbnail is among the records compared, so its zero word has to come back too.
    for (auto &[c, r] : recs) EXPECT_EQ(back.Of(c), r.b) << c;
    // the file still loads
    struct_YORL_Bitmap again;
    Y_InitBitmap(&again, 0, 0, 0);
    EXPECT_EQ(Y_LoadBitmap(file.c_str(), &again, 24, ORDER_RGB, nullptr, nullptr), YX_OK);
    Y_FreeBitmap(&again);
}

TEST_F(FpxSave, RecordShapesMasksAndTheBufferLimit) {
    const std::string file = F("shape.fpx");
    struct_YORL_Bitmap bmp;
    Picture(bmp, 64, 64, 24);
    ASSERT_EQ(Save(file, bmp, FILE_FPX, 24), YX_OK);
    Y_FreeBitmap(&bmp);
    // One record each of the 8-bit text, 32-bit, wide text and 16-bit types, with sizes 16, 12, 16
    // and 10 that the offsets below are built on.
    std::map<int, Rec> recs{{68, Text("abc")}, {86, I32(5)}, {89, Wide("x")}, {142, I16(9)}};
    ASSERT_EQ(WriteRecords(file, 0xFFFF, recs), YX_OK);
    // three letters and their zero: a 16-byte record
    const Reply title = Read(file, 68);
    ASSERT_EQ(title.status, YX_OK);
    EXPECT_EQ(title.used, 16u);
    EXPECT_EQ(title.Of(68), (std::vector<uint8_t>{16, 0, 0, 0, 7, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0}));
    const Reply roll = Read(file, 142);
    // 4 + 4 + 2 bytes: a 16-bit value is not padded to a multiple of four.
    EXPECT_EQ(roll.used, 10u);
    EXPECT_EQ(roll.Of(142), recs[142].b);
    // two groups: the summary's records, then the file source's, back to back
    const Reply two = Read(file, 0x8003);
    ASSERT_EQ(two.status, YX_OK);
    // Title, file source and the wide text "x" with 12 + 2 * 2 bytes. Comment 142 is in the file
    // as well but belongs to neither group, so it adds nothing.
    ASSERT_EQ(two.used, 16u + 12u + 16u);
    EXPECT_EQ(two.ptr[68], two.buf.data());
    EXPECT_EQ(two.ptr[86], two.buf.data() + 16);
    EXPECT_EQ(two.ptr[89], two.buf.data() + 28);
    // Comment 69 belongs to a group that was asked for but was never written, so its slot stays
    // null and it takes no room.
    EXPECT_EQ(two.ptr[69], nullptr);
    // one byte short: -107, the summary group already written
    const Reply shortOne = Read(file, 0x8003, 16 + 12 + 16 - 1);
    // With 43 bytes the title's 16 leave 27, while the next group needs 12 + 16 = 28. A caller
    // that gets -107 can therefore find valid records in the front of the buffer.
    EXPECT_EQ(shortOne.status, -107);
    EXPECT_EQ(std::vector<uint8_t>(shortOne.buf.begin(), shortOne.buf.begin() + 16), title.Of(68));
    // nothing a request can touch
    uint32_t size = 0;
    // Comments 68 to 157 are the valid ones, so 67 and 158 lie just outside. 0x8000 marks a mask
    // but names no group, 0x0001 lacks that mark and is merely comment 1, and 0x8400 sets only a
    // bit that stands for no group.
    for (int bad : {67, 158, 0x8000, 0x0001, 0x8400})
        EXPECT_EQ(Y_GetFileCommentSize(file.c_str(), bad, &size, nullptr), -119) << bad;
    EXPECT_EQ(WriteRecords(file, 158, recs), -119);
    // The room is passed because the size query Read would otherwise make is refused for this
    // number too.
    EXPECT_EQ(Read(file, 67, 64).status, -119);
}

TEST_F(FpxSave, WritesKeepOrDropWhatTheyShould) {
    const std::string file = F("w.fpx");
    struct_YORL_Bitmap bmp;
    Picture(bmp, 64, 64, 24);
    ASSERT_EQ(Save(file, bmp, FILE_FPX, 24), YX_OK);
    Y_FreeBitmap(&bmp);
    std::map<int, Rec> recs{{68, Text("Old")},  {70, Text("Keeper")}, {139, F32(1)},
                            {140, F32(2)},      {141, I32(3)},        {137, Wide("Film")}};
    ASSERT_EQ(WriteRecords(file, 0xFFFF, recs), YX_OK);
    // Confirms that the film size was stored, 4 + 4 + 4 bytes for its first part, so that finding
    // it absent further down means the later write dropped it.
    ASSERT_EQ(Read(file, 139).used, 12u);
    // comment 68 alone: the title changes, the author stays
    std::map<int, Rec> title{{68, Text("New")}};
    // A write by comment number changes only that property. The group writes below behave
    // differently: what the file held before is not kept for a property the write leaves out.
    ASSERT_EQ(WriteRecords(file, 68, title), YX_OK);
    Reply s = Read(file, FPXGROUP_SUMMARYINFO);
    EXPECT_EQ(s.Of(68), title[68].b);
    EXPECT_EQ(s.Of(70), recs[70].b);
    // the film group by mask with the film size's x and y only: absent
    std::map<int, Rec> film{{137, Wide("Film")}, {139, F32(5)}, {140, F32(6)}};
    // The film size needs x, y and unit together. The unit 3 written earlier does not fill the
    // gap, so all of the size is gone after this write while the brand in the same group is
    // stored.
    ASSERT_EQ(WriteRecords(file, FPXGROUP_FILMDESCRIPTION, film), YX_OK);
    Reply f = Read(file, FPXGROUP_FILMDESCRIPTION);
    EXPECT_EQ(f.ptr[139], nullptr);
    EXPECT_EQ(f.ptr[141], nullptr);
    EXPECT_EQ(f.Of(137), film[137].b);
    // a type that is not the property's, and a list without elements: absent, 1
    std::map<int, Rec> odd{{92, I32(7)}, {100, List({})}, {98, Wide("kept")}};
    // Comment 92 takes a wide text but gets a 32-bit number, and comment 100 gets a list with
    // count 0. Each is left out by itself: the write still succeeds and comment 98, passed along
    // with them, is stored.
    ASSERT_EQ(WriteRecords(file, 0x800C, odd), YX_OK);
    const Reply o = Read(file, 0x800C);
    EXPECT_EQ(o.ptr[92], nullptr);
    EXPECT_EQ(o.ptr[100], nullptr);
    EXPECT_EQ(o.Of(98), odd[98].b);
    // records whose counts run past their size: absent
    Rec lying = Wide("abcdef");
    // Byte 8 is the low byte of the count. The record has 7 units in 26 bytes, and a count of 200
    // would need 12 + 400, so trusting it would read far past the end.
    lying.b[8] = 200;
    Rec lyingList = List({"a", "b"});
    // Byte 12 is the low byte of the first element's size word, 16 before the change, while the
    // whole list is 12 + 16 + 16 = 44 bytes.
    lyingList.b[12] = 250; // the first element's size past the list
    std::map<int, Rec> bad{{89, lying}, {101, lyingList}};
    ASSERT_EQ(WriteRecords(file, 0x800A, bad), YX_OK);
    const Reply b = Read(file, 0x800A);
    EXPECT_EQ(b.ptr[89], nullptr);
    EXPECT_EQ(b.ptr[101], nullptr);
    // the capture date keeps its milliseconds
    std::map<int, Rec> when{{109, Time(2020, 2, 29, 23, 59, 58, 999)}};
    ASSERT_EQ(WriteRecords(file, 109, when), YX_OK);
    const Reply w = Read(file, 109);
    // Has to hold before the bytes up to index 23 are read below.
    ASSERT_EQ(w.used, 24u);
    const std::vector<uint8_t> got = w.Of(109);
    // The eight words start at byte 8, so the milliseconds are the last two bytes: 999 is 231 + 3
    // * 256. Year and day of the week are the first and third word, at bytes 8 and 12.
    EXPECT_EQ(got[22] | got[23] << 8, 999);
    EXPECT_EQ(got[8] | got[9] << 8, 2020);
    EXPECT_EQ(got[12] | got[13] << 8, 6); // a Saturday
}

// ---- saves -------------------------------------------------------------------

TEST_F(FpxSave, YxconvertWritesWhatPillowReads) {
    for (int bits : {24, 8}) {
        struct_YORL_Bitmap bmp;
        Picture(bmp, 192, 128, bits);
        const std::string src = F("src.fpx");
        ASSERT_EQ(Save(src, bmp, FILE_FPX, bits), YX_OK); // yxconvert's input
        // Taken from the bitmap in memory, so a fault in writing the source and one in converting
        // it would both show in the comparison.
        const std::string pixels = Samples(bmp);
        Y_FreeBitmap(&bmp);
        for (const char *fmt : {"FPX", "FPX-JPEG", "FPX-JPEG-Q"}) {
            SCOPED_TRACE(std::string(fmt) + " " + std::to_string(bits));
            const std::string out = F("cv.fpx");
            // Each format writes to the same name. Without the removal, a conversion that failed
            // could be judged by the file of the pass before.
            std::remove(out.c_str());
            Sh(std::string(YX_OUT_DIR "/yxconvert") + " --bpp " + std::to_string(bits) + " --format " + fmt + " '" + src +
               "' '" + out + "' > /dev/null");
            const std::string pil = PillowSamples(out);
            // 192 x 128 pixels are 24576 samples at 8 bits and 73728 at 24, so a file written with
            // the wrong depth stops here.
            ASSERT_EQ(pil.size(), pixels.size());
            // Uncompressed output has to match byte for byte. For the JPEG formats 35 dB allows a
            // mean squared error of about 20 per sample.
            if (std::strcmp(fmt, "FPX") == 0) EXPECT_EQ(pil, pixels);
            else EXPECT_GE(Psnr(pil, pixels), 35.0);
        }
    }
}

// The JPEG quality from the Q factor, in the quantisation tables djpeg shows
// of a tile taken out with olefile (its tables put in front).
TEST_F(FpxSave, QualityFactorMapsToTheJpegTables) {
    struct_YORL_Bitmap bmp;
    Picture(bmp, 64, 64, 24);
    std::string first[2];
    // The Q factor runs against the JPEG quality: 0 is the best, 300 the worst.
    const int q[2] = {0, 300};
    for (int i = 0; i < 2; ++i) {
        const std::string file = F("q.fpx"), jpg = F("tile.jpg");
        ASSERT_EQ(Save(file, bmp, FILE_FPX_JPEG_QFACTOR, 24, q[i]), YX_OK);
        // The first tile entry starts at byte 64 of the header stream with an offset and a length,
        // and the offset counts from byte 28 of the data stream. A 64 x 64 picture is a single
        // tile, so this entry is the whole picture. A tile that lacks the start marker FF D8 gets
        // one, which djpeg needs.
        Py("import sys, olefile, struct\n"
           "o = olefile.OleFileIO(sys.argv[1])\n"
           "base = 'Data Object Store 000001/Resolution 0000/'\n"
           "h = o.openstream(base + 'Subimage 0000 Header').read()\n"
           "off, ln = struct.unpack('<II', h[28 + 36:28 + 44])\n"
           "d = o.openstream(base + 'Subimage 0000 Data').read()[28 + off:28 + off + ln]\n"
           "open(sys.argv[1][:-3] + 'jpg', 'wb').write(d if d[:2] == bytes([255, 216]) else bytes([255, 216]) + d)",
           file.substr(0, file.size() - 3) + "fpx");
        // The script names its output after its input, q.fpx giving q.jpg.
        std::rename(F("q.jpg").c_str(), jpg.c_str());
        // The tables are printed on stderr. The order of the redirections matters: stderr is
        // joined to the captured output first and only then are the decoded pixels on stdout
        // thrown away; the other way round both would be lost.
        const std::string v = fpxtest::RunTool("djpeg -verbose -verbose '" + jpg + "' 2>&1 > /dev/null");
        const size_t at = v.find("Define Quantization Table 0");
        ASSERT_NE(at, std::string::npos) << v;
        // The entries begin on the line after the heading, eight to a line, so the substring is
        // the first row of table 0.
        const size_t line = v.find('\n', at);
        first[i] = v.substr(line + 1, v.find('\n', line + 1) - line - 1);
    }
    Y_FreeBitmap(&bmp);
    // quality 100: every entry 1; quality 0 (libjpeg's 1): 255 where baseline allows
    std::istringstream q100(first[0]), q0(first[1]);
    // The entries are counted because an empty line would otherwise pass the loop below without
    // one comparison.
    int v, n = 0;
    while (q100 >> v) {
        EXPECT_EQ(v, 1) << first[0];
        ++n;
    }
    // At quality 100 libjpeg scales its tables to 0 and lifts each entry to 1. At quality 1 it
    // multiplies by 50, so even an entry of 10 becomes 500 and is cut to the baseline limit of
    // 255.
    EXPECT_EQ(n, 8);
    while (q0 >> v) EXPECT_EQ(v, 255) << first[1];
}

// Format 81 keeps flat tiles as single colours (olefile's tile table).
TEST_F(FpxSave, SingleColourTilesForFlatAreas) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_CreateBitmap(&bmp, ALLOC_MAPPED, 128, 64, 24, ORDER_RGB, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < 64; ++y) {
        // The left tile has the single colour 40, 41, 42. The right one runs from 64 + 0 to 127 +
        // 63 = 190, so it fits a byte without wrapping and is not flat.
        for (int x = 0; x < 128; ++x)
            for (int c = 0; c < 3; ++c) row[static_cast<size_t>(3 * x + c)] = static_cast<uint8_t>(x < 64 ? 40 + c : x + y);
        Y_PutBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    Y_ReleaseBitmap(&bmp);
    const std::string file = F("flat.fpx");
    ASSERT_EQ(Save(file, bmp, FILE_FPX_SINGLE_COLOR, 24), YX_OK);
    const std::string pixels = Samples(bmp);
    Y_FreeBitmap(&bmp);
    // Tiles are 64 x 64, so the picture has two. The script reads their number at byte 40 of the
    // header stream and then the third word of each 16-byte entry, the kind of compression: 1 for
    // a single colour, 0 for uncompressed.
    const std::string kinds = Py("import sys, olefile, struct\n"
                                 "o = olefile.OleFileIO(sys.argv[1])\n"
                                 "h = o.openstream('Data Object Store 000001/Resolution 0001/Subimage 0000 Header').read()\n"
                                 "n = struct.unpack('<I', h[28 + 12:28 + 16])[0]\n"
                                 "print([struct.unpack('<IIII', h[64 + 16 * i:80 + 16 * i])[2] for i in range(n)])",
                                 file);
    EXPECT_EQ(kinds, "[1, 0]\n");
    // (Pillow has no decoder for single-colour tiles: our load reads them)
    struct_YORL_Bitmap back;
    Y_InitBitmap(&back, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(file.c_str(), &back, 24, ORDER_RGB, nullptr, nullptr), YX_OK);
    // Neither kind of tile loses anything, so the samples must be equal and not just close.
    EXPECT_EQ(Samples(back), pixels);
    Y_FreeBitmap(&back);
}

// ---- the entry called directly ---------------------------------------------------

// Row procedures of the test's own: rows of the row number's value.
struct Rows {
    // The plug-in takes plain function pointers with no object behind them, so what the procedures
    // record is static. Direct resets it for each save.
    static std::vector<int> asked;
    static int starts, ends;
    // Stands in for the engine's conversion: it makes a bitmap description without pixels and one
    // row buffer, both handed to the plug-in through the out parameters and released in End.
    static int Start(struct_YORL_Bitmap *src, struct_YORL_Bitmap **conv, int bits, uint32_t *, uint8_t **buffer, int,
                     FILESAVECALLBACK, void *, void **) {
        ++starts;
        auto *c = new struct_YORL_Bitmap{};
        c->nWidth = src->nWidth;
        c->nHeight = src->nHeight;
        c->nBitsPerPixel = bits;
        // Rounds the row up to a multiple of four bytes: 10 pixels of 24 bits are 30 bytes and
        // become 32.
        c->nBytesPerLine = (src->nWidth * bits / 8 + 3) & ~3;
        *conv = c;
        *buffer = new uint8_t[static_cast<size_t>(c->nBytesPerLine)];
        return 1;
    }
    // Notes which row was asked for and fills the buffer with three times its number, so the saved
    // pixels tell which stored row they came from: row 3 gives 9.
    static int Get(struct_YORL_Bitmap *, struct_YORL_Bitmap *c, uint8_t *buffer, int row, int, uint32_t,
                   FILESAVECALLBACK, void *, void *) {
        asked.push_back(row);
        std::memset(buffer, row * 3, static_cast<size_t>(c->nBytesPerLine));
        return 1;
    }
    static int End(struct_YORL_Bitmap *, struct_YORL_Bitmap **c, uint32_t *, uint8_t **buffer, void **) {
        // Counted so that a test can check that the plug-in closes the rows it started; the bitmap
        // and buffer from Start are freed nowhere else.
        ++ends;
        delete *c;
        delete[] *buffer;
        *c = nullptr;
        *buffer = nullptr;
        return 1;
    }
};
std::vector<int> Rows::asked;
int Rows::starts = 0, Rows::ends = 0;

// Calls the plug-in's fltSave without the engine, so a test controls the parameter block and the
// comment table itself. The source bitmap has only sizes, depth and view; its pixels come from
// Rows.
struct Direct {
    Plugin plugin{"fpx"};
    struct_YORL_Bitmap src{};
    YorlCommentTable table{};
    FLTSAVEPARAMS p{};
    // Keeps pointers to the caller's string and to its own members, so the string must outlive the
    // object and the object must not be copied.
    Direct(const std::string &file, int w, int h, int bits, int format, int vp = TOP_LEFT) {
        src.nWidth = w;
        src.nHeight = h;
        src.nBitsPerPixel = 24;
        src.nViewPerspective = vp;
        p.pszFile = file.c_str();
        p.pBitmap = &src;
        p.nBitsPerPixel = bits;
        p.nFormat = format;
        p.pfnStartRows = Rows::Start;
        p.pfnGetRows = Rows::Get;
        p.pfnEndRows = Rows::End;
        p.pThreadData = &table;
        Y_GetDefaultSaveFileOption(&p.SaveOptions);
        Rows::asked.clear();
        Rows::starts = Rows::ends = 0;
    }
    int Save() { return plugin.Entry<FLTSAVEPROC>("fltSave")(&p); }
};

TEST_F(FpxSave, DepthRowOrderStampAndStagedThumbnail) {
    const std::string file = F("d.fpx");
    {
        Direct d(file, 10, 4, 1, FILE_FPX);
        // One bit per pixel is refused before the row procedures are started, so there is nothing
        // for End to release.
        EXPECT_EQ(d.Save(), -27);
        EXPECT_EQ(Rows::starts, 0);
        EXPECT_TRUE(Rows::asked.empty());
    }
    {
        Direct d(file, 10, 4, 24, FILE_FPX, BOTTOM_LEFT);
        EXPECT_EQ(d.Save(), 1);
        // The top of a BOTTOM_LEFT bitmap is its last stored row, and the file is written from the
        // top, so the rows are asked for backwards.
        EXPECT_EQ(Rows::asked, (std::vector<int>{3, 2, 1, 0}));
        EXPECT_EQ(Rows::ends, 1);
        // the first row written is stored row 3
        struct_YORL_Bitmap back;
        Y_InitBitmap(&back, 0, 0, 0);
        ASSERT_EQ(Y_LoadBitmap(file.c_str(), &back, 24, ORDER_RGB, nullptr, nullptr), YX_OK);
        EXPECT_EQ(static_cast<uint8_t>(Samples(back)[0]), 9);
        Y_FreeBitmap(&back);
    }
    {
        // a staged thumbnail is not taken; the stamp is
        Direct d(file, 64, 64, 24, FILE_FPX, TOP_LEFT);
        Rec staged = Head(11).U32(8).U32(0).U32(0).U32(0).Done();
        // The table holds bare pointers, so both records have to stay alive through the two saves
        // below.
        d.table.pComments[CMNT_FPXTHUMBNAIL] = staged.b.data();
        d.table.nCommentSizes[CMNT_FPXTHUMBNAIL] = static_cast<uint32_t>(staged.b.size());
        Rec title = Text("T");
        d.table.pComments[CMNT_FPXTITLE] = title.b.data();
        d.table.nCommentSizes[CMNT_FPXTITLE] = static_cast<uint32_t>(title.b.size());
        ASSERT_EQ(d.Save(), 1);
        // The size query inside Read finds nothing to store, so the buffer is empty; the title
        // staged in the same table does arrive.
        EXPECT_EQ(Read(file, CMNT_FPXTHUMBNAIL).used, 0u);
        EXPECT_EQ(Read(file, CMNT_FPXTITLE).Of(CMNT_FPXTITLE), title.b);
        struct_YORL_Bitmap stamp, back;
        MakeBitmap(stamp, 21, 13);
        d.p.pStamp = &stamp;
        // The staged thumbnail is still in the table for this second save, yet the stamp read back
        // is the bitmap.
        ASSERT_EQ(d.Save(), 1);
        Y_InitBitmap(&back, 0, 0, 0);
        ASSERT_EQ(Y_ReadFileStamp(file.c_str(), &back, nullptr), 1);
        EXPECT_EQ(back.nWidth, 21);
        // 21 pixels of 24 bits are 63 bytes, not a multiple of four, so a mistake in the row
        // padding would shift the samples.
        EXPECT_EQ(Samples(back), Samples(stamp));
        Y_FreeBitmap(&back);
        Y_FreeBitmap(&stamp);
    }
}

// ---- pages and tiles --------------------------------------------------------------

std::vector<std::string> PageStorages(const std::string &list) {
    // Keeps lines that begin with "FPX Image " and have no slash, which leaves out the storages
    // nested in a page.
    std::vector<std::string> v;
    std::istringstream in(list);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("FPX Image ", 0) == 0 && l.find('/') == std::string::npos) v.push_back(l);
    return v;
}

// The first pixel's red of each page, loaded page by page.
std::vector<int> PageMarks(const std::string &file, int pages) {
    // Stops at the first page that does not load and returns the marks so far. A result shorter
    // than the number of pages asked for therefore means a failure, which some tests check by size
    // alone.
    std::vector<int> v;
    for (int p = 1; p <= pages; ++p) {
        struct_YORL_Bitmap b;
        Y_InitBitmap(&b, 0, 0, 0);
        _LOADFILEOPTION o;
        Y_GetDefaultLoadFileOption(&o);
        o.PageNumber = p;
        if (Y_LoadBitmap(file.c_str(), &b, 24, ORDER_RGB, &o, nullptr) != YX_OK) return v;
        v.push_back(static_cast<uint8_t>(Samples(b)[0]));
        Y_FreeBitmap(&b);
    }
    return v;
}

void Flat(struct_YORL_Bitmap &bmp, int w, int h, uint8_t v) {
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_CreateBitmap(&bmp, ALLOC_MAPPED, w, h, 24, ORDER_RGB, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    // Equal red, green and blue make the mark independent of the channel order.
    Y_FillBitmap(&bmp, RGB(v, v, v));
}

TEST_F(FpxSave, PagesAreAddedInsertedAndReplaced) {
    const std::string file = F("pages.fpx");
    struct_YORL_Bitmap b[5];
    for (int i = 0; i < 5; ++i) Flat(b[i], 64, 32, static_cast<uint8_t>(10 * (i + 1)));
    // save flag 4 on a missing file: one page
    ASSERT_EQ(Save(file, b[0], FILE_FPX, 24, 0, SAVE_APPEND_PAGE), YX_OK);
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(file.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.TotalPages, 1);
    _SAVEFILEOPTION o;
    Y_GetDefaultSaveFileOption(&o);
    // The file has one page, so asking for page 3 leaves no gap: the picture becomes page 2.
    o.PageNumber = 3; // no mode bits, above 1: added
    ASSERT_EQ(Save(file, b[1], FILE_FPX, 24, 0, 0, &o), YX_OK);
    EXPECT_EQ(PageMarks(file, 2), (std::vector<int>{10, 20}));
    o.PageNumber = 2;
    // The option is kept from one save to the next, so the mode bit set here stays until it is
    // cleared.
    o.Flags |= 0x800; // inserted before page 2
    ASSERT_EQ(Save(file, b[2], FILE_FPX_JPEG, 24, 0, 0, &o), YX_OK);
    EXPECT_EQ(PageMarks(file, 3), (std::vector<int>{10, 30, 20}));
    // The insert bit has to go before the replace bit is set, or the save would ask for both modes
    // at once.
    o.Flags = (o.Flags & ~0x800u) | 0x400; // replaces page 3
    o.PageNumber = 3;
    ASSERT_EQ(Save(file, b[3], FILE_FPX, 24, 0, 0, &o), YX_OK);
    EXPECT_EQ(PageMarks(file, 3), (std::vector<int>{10, 30, 40}));
    // Three pages but two storages: the first page has no storage of this name, and the numbering
    // starts with the second page.
    EXPECT_EQ(PageStorages(OleList(file)), (std::vector<std::string>{"FPX Image 000001", "FPX Image 000002"}));
    ASSERT_EQ(Y_DeletePage(file.c_str(), 2, 0, nullptr), YX_OK);
    EXPECT_EQ(PageMarks(file, 2), (std::vector<int>{10, 40}));
    // The page that remains after the deletion is found under 000001, so the storages are numbered
    // without a gap.
    EXPECT_EQ(PageStorages(OleList(file)), (std::vector<std::string>{"FPX Image 000001"}));
    for (auto &x : b) Y_FreeBitmap(&x);
}

TEST_F(FpxSave, TilesGoIntoUncompressedPagesOnly) {
    const std::string file = F("tile.fpx");
    struct_YORL_Bitmap page, tile;
    Flat(page, 128, 128, 200);
    Flat(tile, 16, 8, 7);
    ASSERT_EQ(Save(file, page, FILE_FPX, 24), YX_OK);
    // The 16 x 8 tile at 64, 32 covers columns 64 to 79 and rows 32 to 39.
    ASSERT_EQ(Y_SaveFileTile(file.c_str(), &tile, 64, 32, nullptr, nullptr, nullptr), YX_OK);
    const std::string pil = PillowSamples(file);
    ASSERT_EQ(pil.size(), 128u * 128 * 3);
    // Red of a pixel in rows of 128 pixels without padding: 64, 32 is at (32 * 128 + 64) * 3 =
    // 12480.
    auto at = [&](int x, int y) { return static_cast<uint8_t>(pil[static_cast<size_t>((y * 128 + x) * 3)]); };
    EXPECT_EQ(at(64, 32), 7);
    EXPECT_EQ(at(79, 39), 7);
    // The checks at 64, 32 and 79, 39 are opposite corners of the tile; this one and the next two
    // lie one pixel to its right, below it and to its left, where the page's 200 must remain.
    EXPECT_EQ(at(80, 39), 200);
    EXPECT_EQ(at(64, 40), 200);
    EXPECT_EQ(at(63, 32), 200);
    const std::string jpeg = F("tilej.fpx");
    ASSERT_EQ(Save(jpeg, page, FILE_FPX_JPEG, 24), YX_OK);
    // A page stored as JPEG refuses the tile with a status of its own.
    EXPECT_EQ(Y_SaveFileTile(jpeg.c_str(), &tile, 0, 0, nullptr, nullptr, nullptr), -109);
    Y_FreeBitmap(&page);
    Y_FreeBitmap(&tile);
}

TEST_F(FpxSave, FailuresAnswerAndLeaveTheFileWhole) {
    struct_YORL_Bitmap bmp;
    Picture(bmp, 64, 64, 24);
    EXPECT_EQ(Save(F("no/such/folder/x.fpx"), bmp, FILE_FPX, 24), -131);
    const std::string file = F("keep.fpx");
    ASSERT_EQ(Save(file, bmp, FILE_FPX, 24), YX_OK);
    struct_YORL_Bitmap other;
    Flat(other, 64, 64, 1);
    // the commit fails: a status, and the file is whole (it loads)
    YxStorageFailNextWrite();
    const int st = Save(file, other, FILE_FPX, 24);
    EXPECT_EQ(st, -(FPX_ERR_WRITE + 100));
    // PageMarks returns an entry only for a page that loads, so a size of 1 means the file can
    // still be read after the failed save.
    EXPECT_EQ(PageMarks(file, 1).size(), 1u);
    // a comment write whose commit fails answers a status too
    std::map<int, Rec> recs{{68, Text("x")}};
    // Armed again, since the failure set before was used up by the save.
    YxStorageFailNextWrite();
    EXPECT_EQ(WriteRecords(file, 68, recs), -(FPX_ERR_WRITE + 100));
    EXPECT_EQ(PageMarks(file, 1).size(), 1u);
    Y_FreeBitmap(&bmp);
    Y_FreeBitmap(&other);
}

// yxconvert carries the properties of a FlashPix page into the pages it writes.
TEST_F(FpxSave, YxconvertCarriesPropertiesAndPages) {
    const std::string src = F("cs.fpx"), out = F("co.fpx");
    struct_YORL_Bitmap b[2];
    Flat(b[0], 64, 64, 50);
    Flat(b[1], 64, 64, 90);
    ASSERT_EQ(Save(src, b[0], FILE_FPX, 24), YX_OK);
    // The source gets a second page, so the conversion has to handle more than the page that
    // carries the properties.
    ASSERT_EQ(Save(src, b[1], FILE_FPX, 24, 0, SAVE_APPEND_PAGE), YX_OK);
    std::map<int, Rec> recs{{68, Text("Carried")}, {100, List({"Ann"})}, {109, Time(2003, 1, 2, 3, 4, 5, 6)}};
    ASSERT_EQ(WriteRecords(src, 0xFFFF, recs), YX_OK);
    Sh(std::string(YX_OUT_DIR "/yxconvert") + " --page all --format FPX-JPEG '" + src + "' '" + out + "' > /dev/null");
    // Counts the pages that load. The marks are not compared, as JPEG need not return the exact
    // grey.
    EXPECT_EQ(PageMarks(out, 2).size(), 2u);
    const Reply r = Read(out, 0xFFFF);
    ASSERT_EQ(r.status, YX_OK);
    // The records must come back byte for byte, down to the 6 milliseconds of the date, although
    // the pages were compressed anew.
    for (auto &[c, rec] : recs) EXPECT_EQ(r.Of(c), rec.b) << c;
    for (auto &x : b) Y_FreeBitmap(&x);
}

} // namespace
