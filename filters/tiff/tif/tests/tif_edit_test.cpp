// TIFF editing and metadata: tags, comments, stamps and page deletion through
// the engine, checked against libtiff's tools, exiftool and exiv2 both ways;
// the Exif and GPS directory writer on files built here; files that lie
// about counts, offsets and chains; writes that fail halfway.
#include "flt_test_util.h"
#include "plugin_call.h"
#include "tif_internal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

using namespace flttest;
namespace tif = yx::tif;

namespace {

// ---- files built here ------------------------------------------------------------
// A field with its values in the machine's order.
struct Field {
    uint16_t tag, type;
    // Counts values, not bytes, and a RATIONAL counts as one value although it takes 8 bytes.
    // Build copies the number into the directory entry without comparing it to data, so a test can
    // claim far more values than it supplies.
    uint32_t count;
    std::vector<uint8_t> data;
};
Field Shorts(uint16_t tag, std::vector<uint16_t> v) {
    Field f{tag, 3, uint32_t(v.size()), std::vector<uint8_t>(v.size() * 2)};
    std::memcpy(f.data.data(), v.data(), f.data.size());
    return f;
}
// The type can be changed because other kinds made of 4-byte units share this layout. Rationals
// uses it with type 5 and then corrects the count.
Field Longs(uint16_t tag, std::vector<uint32_t> v, uint16_t type = 4) {
    Field f{tag, type, uint32_t(v.size()), std::vector<uint8_t>(v.size() * 4)};
    std::memcpy(f.data.data(), v.data(), f.data.size());
    return f;
}
// Takes numerators and denominators in turn, so the list needs an even length. {300, 7} gives 8
// bytes, which Longs counts as two values, and halving leaves the one rational that they form.
Field Rationals(uint16_t tag, std::vector<uint32_t> numDen, uint16_t type = 5) {
    Field f = Longs(tag, numDen, type);
    f.count /= 2;
    return f;
}
// The terminating NUL is part of the value and of the count: "abc" has count 4. Those four bytes
// just fit into the entry itself, while one more character would make Build store the text
// elsewhere.
Field Text(uint16_t tag, const std::string &s, uint16_t type = 2) {
    Field f{tag, type, uint32_t(s.size() + 1), std::vector<uint8_t>(s.begin(), s.end())};
    f.data.push_back(0);
    return f;
}

struct PageSpec {
    int w = 8, h = 2;
    // The bases in use differ by page, so the first pixel alone tells which page a reader has
    // reached. Sums stay below 256 there: the highest is 200 + 10 + 7 = 217, so nothing wraps.
    uint8_t base = 0; // pixel x of row y is base + 10 y + x
    // A field here replaces the standard one with the same tag. Longs(256, {640}) thus makes the
    // directory claim a width of 640 while the stored rows keep w pixels.
    std::vector<Field> extra;
};

// Multi-page 8-bit gray file: per page the pixels, the values, then the
// directory in tag order with PageNumber (i, n). nextOf may redirect a
// page's next offset to another page (-1: none) for broken chains.
std::vector<uint8_t> Build(const std::vector<PageSpec> &pages, bool big = false, std::map<int, int> nextOf = {}) {
    // The file grows strictly from front to back, and two kinds of link are filled in at the end,
    // when the positions they name are known: the header's offset of the first directory and each
    // directory's offset of the next one. At least one page is needed, since the header is pointed
    // at dirs[0].
    std::vector<uint8_t> b;
    auto put16 = [&](std::vector<uint8_t> &o, size_t at, uint32_t v) {
        if (big) o[at] = uint8_t(v >> 8), o[at + 1] = uint8_t(v);
        else o[at] = uint8_t(v), o[at + 1] = uint8_t(v >> 8);
    };
    // Made of two put16 calls, so the byte order is decided in one place and only the order of the
    // halves is chosen here. 0x00011170 is stored as 00 01 11 70 with big set and as 70 11 01 00
    // without.
    auto put32 = [&](std::vector<uint8_t> &o, size_t at, uint32_t v) {
        if (big) put16(o, at, v >> 16), put16(o, at + 2, v & 0xFFFF);
        else put16(o, at, v & 0xFFFF), put16(o, at + 2, v >> 16);
    };
    // values in file order
    auto fileBytes = [&](const Field &f) {
        std::vector<uint8_t> o(f.data.size());
        // The unit that is swapped, not the size of a value: a rational is two separate 4-byte
        // numbers and must not be turned round as 8 bytes. Types not listed are copied byte by
        // byte. The length of data has to be a multiple of this unit, because the loop reads whole
        // units.
        const uint32_t size = f.type == 3 || f.type == 8 ? 2 : (f.type == 4 || f.type == 5 || f.type == 9 || f.type == 10) ? 4 : 1;
        for (size_t i = 0; i < o.size(); i += size) {
            if (size == 1) o[i] = f.data[i];
            else if (size == 2) put16(o, i, f.data[i] | f.data[i + 1] << 8);
            else put32(o, i, f.data[i] | f.data[i + 1] << 8 | f.data[i + 2] << 16 | uint32_t(f.data[i + 3]) << 24);
        }
        return o;
    };
    // The 8-byte header: byte order mark, the number 42, and four bytes that stay 0 until the
    // first directory's offset is known.
    b.resize(8);
    b[0] = b[1] = big ? 'M' : 'I';
    put16(b, 2, 42);
    // For each page, where its next-directory offset is stored and where the directory itself
    // starts. Both are needed after the loop, because a link may lead backwards as well as
    // forwards.
    std::vector<size_t> nextFields, dirs;
    for (size_t k = 0; k < pages.size(); ++k) {
        const PageSpec &pg = pages[k];
        // Taken before the pixels are added, so it is the offset of the page's only strip. For the
        // first page it is 8, directly behind the header, which the case with an Exif pointer of 8
        // relies on.
        const uint32_t pix = uint32_t(b.size());
        for (int y = 0; y < pg.h; ++y)
            for (int x = 0; x < pg.w; ++x) b.push_back(uint8_t(pg.base + 10 * y + x));
        // One uncompressed strip holds the whole page, with RowsPerStrip equal to the height and
        // the byte count equal to w * h. ReadChain depends on this: it takes every strip numbered
        // 0 as one page. PageNumber counts from 0, so the third page of three holds (2, 3).
        std::vector<Field> fs = {Longs(256, {uint32_t(pg.w)}), Longs(257, {uint32_t(pg.h)}), Shorts(258, {8}),
                                 Shorts(259, {1}), Shorts(262, {1}), Longs(273, {pix}), Shorts(277, {1}),
                                 Longs(278, {uint32_t(pg.h)}), Longs(279, {uint32_t(pg.w * pg.h)}),
                                 Rationals(282, {72, 1}), Rationals(283, {72, 1}), Shorts(296, {2}),
                                 Shorts(297, {uint16_t(k), uint16_t(pages.size())})};
        for (const Field &f : pg.extra) {
            // Removed before the new one is added, so that a tag occurs once in the directory.
            // This also lets a later extra field win over an earlier one with the same tag.
            fs.erase(std::remove_if(fs.begin(), fs.end(), [&](const Field &g) { return g.tag == f.tag; }), fs.end());
            fs.push_back(f);
        }
        // TIFF wants the entries of a directory in ascending tag order. Extra fields were added at
        // the end, and libtiff would warn about them if they stayed there, which the tests would
        // count as a problem.
        std::sort(fs.begin(), fs.end(), [](const Field &a, const Field &c) { return a.tag < c.tag; });
        std::vector<std::array<uint8_t, 12>> entries;
        for (const Field &f : fs) {
            std::array<uint8_t, 12> e{};
            std::vector<uint8_t> v(12);
            put16(v, 0, f.tag);
            put16(v, 2, f.type);
            put32(v, 4, f.count);
            std::vector<uint8_t> bytes = fileBytes(f);
            // Values of up to four bytes stand in the entry, at its start, and longer ones are
            // replaced by their offset. Two SHORTs such as PageNumber stay inside, one RATIONAL
            // goes outside. The real length decides and not f.count, so a field with a false count
            // and 8 bytes of data still gets a proper offset.
            if (bytes.size() <= 4) {
                std::copy(bytes.begin(), bytes.end(), v.begin() + 8);
            } else {
                // TIFF asks for values to begin at even offsets, and a text of odd length may have
                // come before.
                if (b.size() & 1) b.push_back(0);
                put32(v, 8, uint32_t(b.size()));
                b.insert(b.end(), bytes.begin(), bytes.end());
            }
            std::copy(v.begin(), v.end(), e.begin());
            entries.push_back(e);
        }
        // Directories have to start at an even offset too. As 2 + 12 n + 4 bytes are also even,
        // the finished file has an even length, so a value appended to it needs no padding.
        if (b.size() & 1) b.push_back(0);
        dirs.push_back(b.size());
        std::vector<uint8_t> n(2);
        put16(n, 0, uint32_t(entries.size()));
        b.insert(b.end(), n.begin(), n.end());
        for (auto &e : entries) b.insert(b.end(), e.begin(), e.end());
        // Noted before the four zero bytes are added, so it is the position of the link that is
        // filled in below.
        nextFields.push_back(b.size());
        b.insert(b.end(), 4, 0);
    }
    put32(b, 4, uint32_t(dirs[0]));
    for (size_t k = 0; k < pages.size(); ++k) {
        uint32_t next = k + 1 < pages.size() ? uint32_t(dirs[k + 1]) : 0;
        // An entry in nextOf overrides the normal link. {2, 0} lets the third page lead back to
        // the first, {2, 2} lets it lead to itself, and a negative target ends the chain at that
        // page. A target must be a valid index into dirs.
        if (auto it = nextOf.find(int(k)); it != nextOf.end()) next = it->second < 0 ? 0 : uint32_t(dirs[it->second]);
        put32(b, nextFields[k], next);
    }
    return b;
}

// The first pixels are 0, 100 and 200, so after an edit a list such as {0, 200} shows directly
// that the middle page has gone and that the order was kept.
std::vector<PageSpec> ThreePages(std::vector<Field> firstExtra = {}) {
    return {{8, 2, 0, std::move(firstExtra)}, {8, 2, 100, {}}, {8, 2, 200, {}}};
}

// Gives what the command prints on standard output; a caller that wants the messages too adds 2>&1
// to the command. The exit status is not passed on, and a command that cannot be started gives an
// empty text.
std::string Out(const std::string &cmd) {
    std::string s;
    if (FILE *f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        pclose(f);
    }
    return s;
}

bool Has(const std::string &hay, const std::string &needle) { return hay.find(needle) != std::string::npos; }

// The first pixel of every page as libtiff reads the chain, and tiffinfo's
// warnings and errors (but for tags it does not know).
struct Chain {
    std::vector<int> firstPixels;
    std::string problems;
};
// Lets tiffinfo walk the chain and dump the strip data, so pages are identified by their content
// and not by what our own reader says. Messages go into a file beside the image, which keeps them
// out of the dump that is parsed here.
Chain ReadChain(const std::string &file) {
    Chain c;
    std::istringstream lines(Out("tiffinfo -d '" + file + "' 2>'" + file + ".err'"));
    std::string line;
    while (std::getline(lines, line)) {
        // The test reads the line after the heading as well, so from here on line holds the first
        // row of the dump.
        if (line != "Strip 0:" || !std::getline(lines, line)) continue;
        // A dump row starts with a blank, followed by bytes as two hexadecimal digits. A page with
        // base 100 starts with 64, which becomes 100 again.
        c.firstPixels.push_back(std::stoi(line.substr(1, 2), nullptr, 16));
    }
    const auto errBytes = ReadFile(file + ".err");
    std::istringstream err(std::string(errBytes.begin(), errBytes.end()));
    while (std::getline(err, line))
        if (!Has(line, "Unknown field with tag")) c.problems += line + "\n";
    return c;
}

// Pages that tiffsplit makes of a file.
int SplitPages(const std::string &file, const std::string &dir) {
    namespace fs = std::filesystem;
    const fs::path split = fs::path(dir) / "split";
    // Emptied first, because the result is simply the number of files in this folder and pages
    // from an earlier call would be counted too.
    fs::remove_all(split);
    fs::create_directory(split);
    Sh("tiffsplit '" + file + "' '" + (split / "p").string() + "'");
    return int(std::distance(fs::directory_iterator(split), fs::directory_iterator{}));
}

// Pages count from 1, and the tests pass -1 for the last page. The other options keep the engine's
// defaults.
_LOADFILEOPTION LoadPage(int page) {
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.PageNumber = page;
    return lo;
}
_SAVEFILEOPTION SavePage(int page, uint32_t flags = 0) {
    _SAVEFILEOPTION so;
    Y_GetDefaultSaveFileOption(&so);
    so.PageNumber = page;
    // Added to the default flags and not put in their place. A flag such as SAVEFILEOPTION_IFD
    // also needs its field filled in by the caller.
    so.Flags |= flags;
    return so;
}

// Gives the first value of a tag, or 0xFFFFFFFF if the read fails, so a tag that really holds that
// number cannot be told from a failure. The call is given no buffer size, so only tags whose whole
// value fits into the 16 bytes of v may be asked for.
uint32_t Tag32(const std::string &file, uint16_t tag, int page = 1) {
    uint16_t type = 0;
    uint32_t count = 0, v[4] = {};
    _LOADFILEOPTION lo = LoadPage(page);
    if (Y_ReadFileTag(file.c_str(), tag, &type, &count, v, &lo) < 0) return 0xFFFFFFFF;
    // A SHORT fills only half of v[0], and a second SHORT lands in the other half. PageNumber (1,
    // 3) reads as 0x00030001 on a little-endian machine, and the mask leaves the 1.
    return type == 3 ? (v[0] & 0xFFFF) : v[0];
}

class TifEdit : public ::testing::Test {
  protected:
    // files that exiftool gives Exif and GPS directories: one exiftool run for
    // the program, the folder removed at its end
    static void SetUpTestSuite() {
        // The derived fixture TifEditDirect inherits this function, and googletest calls it for
        // that suite too. Without the check the folder would be made and exiftool run a second
        // time.
        if (!dir.empty()) return;
        dir = TempDir("tifedit");
        // The object is built when control first gets here, which is after the static dir was
        // constructed. Statics are destroyed in reverse order, so dir still holds the path when
        // the folder is removed at exit.
        static struct Remove {
            ~Remove() { std::system(("rm -rf '" + dir + "'").c_str()); }
        } remove;
        WriteFile(dir + "/exiftool.tif", Build({{8, 2, 0, {}}}));
        WriteFile(dir + "/stamp2.tif", Build({{16, 4, 0, {}}, {6, 3, 40, {}}}));
        WriteFile(dir + "/stamp1.tif", Build({{16, 4, 0, {}}}));
        // The word -execute separates two jobs in one process: many Exif and GPS values for the
        // first file, and just an exposure time for the two stamp files. That single value is
        // enough to give them an Exif directory. The three files must exist before this, as
        // exiftool changes them in place.
        Sh("cd '" + dir + "' && exiftool -q -overwrite_original -ExposureTime=1/125 -FNumber=5.6 -ISO=100 "
           "-MeteringMode#=5 '-DateTimeOriginal=2020:01:02 03:04:05' -FocalPlaneXResolution=100 "
           "-FocalPlaneResolutionUnit=cm -FocalLength=50 -GPSLatitude=48.5 -GPSLatitudeRef=N -GPSAltitude=120 "
           "exiftool.tif -execute -q -overwrite_original -ExposureTime=1/60 stamp2.tif stamp1.tif");
    }
    std::string Make(const std::string &name, const std::vector<uint8_t> &bytes) {
        const std::string p = dir + "/" + name;
        WriteFile(p, bytes);
        return p;
    }
    void TearDown() override {
        // Tags and comments set through the engine stay set until they are cleared and would go
        // into every file that a later test writes. Tag 0 without data empties the whole tag list,
        // while comments are cleared slot by slot. This runs after a failed assertion too.
        Y_SetTag(0, 0, 0, nullptr);
        for (int i = 0; i < CMNT_COUNT; ++i) Y_SetComment(i, nullptr, 0);
    }
    static std::string dir;
};
std::string TifEdit::dir;

// ---- reading tags ---------------------------------------------------------------------
TEST_F(TifEdit, TagsReadInMachineOrderFromEitherByteOrder) {
    // The expected numbers are the same for both byte orders, because the reader is to return
    // values in the machine's order. Width 640 comes from the extra field and not from the 8
    // pixels stored, and it differs from page 2, so a read from the wrong page shows.
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        const std::string f = Make(big ? "tags_mm.tif" : "tags_ii.tif",
                                   Build({{8, 2, 0, {Longs(256, {640}), Rationals(282, {300, 7}),
                                                                 Shorts(40001, {1, 2, 3}), Text(315, "abc")}},
                                          {8, 2, 100, {}}},
                                         big));
        uint16_t type = 0;
        uint32_t count = 0;
        uint32_t v[4] = {};
        _LOADFILEOPTION lo = LoadPage(1);
        // The result is the length of the value in bytes and the count is given separately: 4 for
        // one LONG, 8 for one RATIONAL, 6 for three SHORTs, and 4 for "abc" with its NUL.
        EXPECT_EQ(Y_ReadFileTag(f.c_str(), 256, &type, &count, v, &lo), 4);
        EXPECT_EQ(type, 4);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(v[0], 640u);
        EXPECT_EQ(Y_ReadFileTag(f.c_str(), 282, &type, &count, v, &lo), 8);
        EXPECT_EQ(type, 5);
        EXPECT_EQ(v[0], 300u);
        EXPECT_EQ(v[1], 7u);
        uint16_t s[3] = {};
        EXPECT_EQ(Y_ReadFileTag(f.c_str(), 40001, &type, &count, s, &lo), 6);
        EXPECT_EQ(count, 3u);
        EXPECT_EQ(s[0], 1);
        EXPECT_EQ(s[2], 3);
        char text[8] = {};
        EXPECT_EQ(Y_ReadFileTag(f.c_str(), 315, &type, &count, text, &lo), 4);
        EXPECT_STREQ(text, "abc");
        // without a buffer: type and count only
        EXPECT_EQ(Y_ReadFileTag(f.c_str(), 282, &type, &count, nullptr, &lo), 8);
        EXPECT_EQ(Y_ReadFileTag(f.c_str(), 330, &type, &count, nullptr, &lo), tif::kErrTagNotFound);
        EXPECT_EQ(Tag32(f, 256, 2), 8u);
        // Page -1 is the last page, here the second, so the answer is again 8 and not the 640 of
        // the first.
        EXPECT_EQ(Tag32(f, 256, -1), 8u);
        // the same from memory
        const auto bytes = ReadFile(f);
        EXPECT_EQ(Y_ReadFileTagMemory(bytes.data(), 282, &type, &count, v, uint32_t(bytes.size()), &lo), 8);
        EXPECT_EQ(v[0], 300u);
        EXPECT_EQ(Y_ReadFileCommentMemory(bytes.data(), CMNT_SZARTIST, text, sizeof text, uint32_t(bytes.size()), &lo),
                  4);
        EXPECT_STREQ(text, "abc");
    }
}

TEST_F(TifEdit, TagsWrittenByTiffsetAreReadAndOursAreReadByLibtiff) {
    const std::string f = Make("both.tif", Build(ThreePages()));
    // tiffset counts directories from 0 and the engine counts pages from 1, so -d 1 is the page
    // read below as PageNumber 2.
    Sh("tiffset -s 270 'from libtiff' '" + f + "' && tiffset -d 1 -s 305 'second' '" + f + "'");
    char buf[32] = {};
    _LOADFILEOPTION lo = LoadPage(1);
    // Twelve characters and the NUL make 13.
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_SZDESC, buf, sizeof buf, &lo), 13);
    EXPECT_STREQ(buf, "from libtiff");
    lo.PageNumber = 2;
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_SZSOFTWARE, buf, sizeof buf, &lo), 7);
    EXPECT_STREQ(buf, "second");

    // ours: a LONG array and a short text on page 2, a replaced value on page 1
    const uint32_t longs[3] = {7, 70000, 0xFFFFFFFF};
    ASSERT_EQ(Y_SetTag(40000, TAG_LONG, 3, longs), YX_OK);
    ASSERT_EQ(Y_SetTag(269, TAG_ASCII, 3, "ab"), YX_OK);
    _SAVEFILEOPTION so = SavePage(2);
    ASSERT_EQ(Y_WriteFileTag(f.c_str(), &so), YX_OK);
    // Without this the two tags meant for page 2 would still be pending and would be written into
    // page 1 together with the orientation.
    Y_SetTag(0, 0, 0, nullptr);
    const uint16_t orient = 3;
    ASSERT_EQ(Y_SetTag(274, TAG_SHORT, 1, &orient), YX_OK);
    so = SavePage(1);
    ASSERT_EQ(Y_WriteFileTag(f.c_str(), &so), YX_OK);

    const std::string dump = Out("tiffdump '" + f + "'");
    EXPECT_TRUE(Has(dump, "40000 (0x9c40) LONG (4) 3<7 70000 4294967295>")) << dump;
    EXPECT_TRUE(Has(dump, "DocumentName (269) ASCII (2) 3<ab\\0>")) << dump;
    EXPECT_TRUE(Has(dump, "Orientation (274) SHORT (3) 1<3>")) << dump;
    const Chain c = ReadChain(f);
    EXPECT_EQ(c.firstPixels, (std::vector<int>{0, 100, 200}));
    EXPECT_EQ(c.problems, "");
    const std::string info = Out("tiffinfo '" + f + "' 2>/dev/null");
    EXPECT_TRUE(Has(info, "DocumentName: ab")) << info;
    EXPECT_TRUE(Has(info, "Software: second")) << info;
}

TEST_F(TifEdit, SetTagKeepsDataAndDirectoryInPlaceWhenTheyFitAndMovesThemWhenNot) {
    const std::string f = Make("place.tif", Build(ThreePages({Longs(40000, {1, 2, 3})}), true));
    const auto before = ReadFile(f);
    // Read as big-endian because Build was called with big set. It is the header's link to the
    // first directory, which shows below whether that directory has moved.
    const uint32_t ifd0 = before[4] << 24 | before[5] << 16 | before[6] << 8 | before[7];
    _SAVEFILEOPTION so = SavePage(1);

    // same size: nothing grows
    const uint32_t same[3] = {4, 5, 6};
    ASSERT_EQ(Y_SetTag(40000, TAG_LONG, 3, same), YX_OK);
    ASSERT_EQ(Y_WriteFileTag(f.c_str(), &so), YX_OK);
    auto after = ReadFile(f);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(Tag32(f, 40000), 4u);

    // longer data: appended, directory where it was
    const uint32_t longer[5] = {9, 8, 7, 6, 5};
    ASSERT_EQ(Y_SetTag(40000, TAG_LONG, 5, longer), YX_OK);
    ASSERT_EQ(Y_WriteFileTag(f.c_str(), &so), YX_OK);
    after = ReadFile(f);
    // Five LONGs need 20 bytes and the old place has 12, so all 20 go to the end of the file. The
    // old 12 bytes stay behind unused, and no padding is added because the file had an even
    // length.
    EXPECT_EQ(after.size(), before.size() + 20);
    EXPECT_EQ(uint32_t(after[4] << 24 | after[5] << 16 | after[6] << 8 | after[7]), ifd0);
    EXPECT_TRUE(Has(Out("tiffdump '" + f + "'"), "40000 (0x9c40) LONG (4) 5<9 8 7 6 5>"));

    // a new tag: the directory moves to the end, one entry longer, and the chain stays whole
    const uint16_t v = 77;
    // Empties the list so that the LONG array is not written once more and the new tag is the only
    // change.
    Y_SetTag(0, 0, 0, nullptr);
    ASSERT_EQ(Y_SetTag(300, TAG_SHORT, 1, &v), YX_OK);
    ASSERT_EQ(Y_WriteFileTag(f.c_str(), &so), YX_OK);
    after = ReadFile(f);
    const uint32_t moved = after[4] << 24 | after[5] << 16 | after[6] << 8 | after[7];
    // The directory had 14 entries, 13 standard ones and tag 40000, and the fifteenth needs 12
    // more bytes. The pixels of page 2 follow directly, so it cannot grow where it is. The header
    // has to be set to the new place, and the directory's own next link must still lead to page 2.
    EXPECT_GT(moved, ifd0);
    EXPECT_EQ(moved % 2, 0u);
    const std::string dump = Out("tiffdump '" + f + "'");
    EXPECT_TRUE(Has(dump, "Magic: 0x4d4d <big-endian>")) << dump;
    EXPECT_TRUE(Has(dump, "ColorResponseUnit (300) SHORT (3) 1<77>")) << dump;
    const Chain c = ReadChain(f);
    EXPECT_EQ(c.firstPixels, (std::vector<int>{0, 100, 200}));
    EXPECT_EQ(c.problems, "");
}

// ---- comments -----------------------------------------------------------------------------
TEST_F(TifEdit, TextCommentsBothWays) {
    const std::string f = Make("comments.tif", Build(ThreePages()));
    const auto before = ReadFile(f);
    // nothing set: nothing changes
    _SAVEFILEOPTION so = SavePage(3);
    ASSERT_EQ(Y_WriteFileComment(f.c_str(), &so), YX_OK);
    EXPECT_EQ(ReadFile(f), before);

    // The size counts the NUL here, and the call returns the size it was given. All three comments
    // are then written to page 3 by one call.
    ASSERT_EQ(Y_SetComment(CMNT_SZARTIST, "abc", 4), 4);
    ASSERT_EQ(Y_SetComment(CMNT_SZCOPYRIGHT, "(c) nobody", 11), 11);
    ASSERT_EQ(Y_SetComment(CMNT_SZMAKE, "Yx", 3), 3);
    ASSERT_EQ(Y_WriteFileComment(f.c_str(), &so), YX_OK);
    const std::string info = Out("tiffinfo '" + f + "' 2>&1");
    EXPECT_TRUE(Has(info, "Artist: abc")) << info;
    EXPECT_TRUE(Has(info, "Copyright: (c) nobody")) << info;
    EXPECT_TRUE(Has(info, "Make: Yx")) << info;

    char buf[16] = {};
    _LOADFILEOPTION lo = LoadPage(3);
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_SZARTIST, buf, sizeof buf, &lo), 4);
    EXPECT_EQ(std::memcmp(buf, "abc", 4), 0);
    // Without a buffer the call just reports the size needed, which is how a caller can find out
    // how much room to provide.
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_SZARTIST, nullptr, 0, &lo), 4);
    // A text comment kept in the page's own directory answers 0 when it is absent. Comments of the
    // Exif and GPS directories answer kErrTagNotFound when the page has no such directory, as
    // checked further down.
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_SZHOSTCOMP, buf, sizeof buf, &lo), 0);
    char two[2];
    // A buffer that is too small gets as many bytes as fit and no terminator, but the result is
    // still the full 11. A caller has to compare the result with its buffer size before using the
    // text as a string.
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_SZCOPYRIGHT, two, 2, &lo), 11);
    EXPECT_EQ(std::memcmp(two, "(c", 2), 0);
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), 10, buf, sizeof buf, &lo), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), 68, buf, sizeof buf, &lo), YX_ERR_PARAMETER);
    // the caller's own list: only what it holds is written
    uint8_t *texts[6] = {};
    uint32_t sizes[6] = {};
    uint8_t host[] = "box";
    // The lists are indexed by the comment's number, so they must be long enough to contain that
    // slot; the other slots stay null with size 0.
    texts[CMNT_SZHOSTCOMP] = host;
    sizes[CMNT_SZHOSTCOMP] = 4;
    _FILECOMMENTS fc{6, texts, sizes};
    ASSERT_EQ(Y_WriteFileCommentExt(f.c_str(), CMNT_SZHOSTCOMP, &fc, &so), YX_OK);
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_SZHOSTCOMP, buf, sizeof buf, &lo), 4);
    EXPECT_STREQ(buf, "box");
    // The artist was written by an earlier call and is not in this list, which shows that the edit
    // leaves existing comments alone.
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_SZARTIST, buf, sizeof buf, &lo), 4);
    // an Exif comment of a page without Exif directory
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_SZDATETIMEORIGINAL, buf, sizeof buf, &lo), tif::kErrTagNotFound);
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_GPSLATITUDE, buf, sizeof buf, &lo), tif::kErrTagNotFound);
    // a text comment stored with another type
    Sh("tiffset -d 2 -s 33432 'x' '" + f + "'");
    // Stores the artist tag as a SHORT. Asking for it as text gives kErrBadTag, so a wrong type
    // can be told from an absent value, which gives 0.
    const uint16_t shortArtist = 5;
    ASSERT_EQ(Y_SetTag(315, TAG_SHORT, 1, &shortArtist), YX_OK);
    _SAVEFILEOPTION s1 = SavePage(1);
    ASSERT_EQ(Y_WriteFileTag(f.c_str(), &s1), YX_OK);
    lo.PageNumber = 1;
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_SZARTIST, buf, sizeof buf, &lo), tif::kErrBadTag);
    const Chain c = ReadChain(f);
    EXPECT_EQ(c.firstPixels, (std::vector<int>{0, 100, 200}));
}

// ---- Exif and GPS ---------------------------------------------------------------------------
// Exif comments as exiftool writes them read back in our numbering.
// Texts without their terminating NUL (a JPEG comment has none) are written
// as ASCII values with it, by every writer of TIFF pages and by the in-place
// editor: libtiff reads them without a warning.
TEST_F(TifEdit, AsciiValuesEndWithNul) {
    struct_YORL_Bitmap bm;
    MakeBitmap(bm, 40, 16);
    const int formats[] = {FILE_TIF, FILE_TIFLZW, FILE_TIF_PACKBITS, FILE_TIF_CMYK, FILE_JTIF, FILE_YORL1JTIF, FILE_EXIF};
    for (int format : formats) {
        SCOPED_TRACE(format);
        // Three ways of giving the length: 5 for "hello" and 4 for "tag!" leave the NUL out, 3 for
        // "me" includes it. The dump must show 6, 3 and 5, so a NUL is added where it is lacking
        // and never doubled.
        ASSERT_EQ(Y_SetComment(CMNT_SZDESC, "hello", 5), 5);
        ASSERT_EQ(Y_SetComment(CMNT_SZARTIST, "me", 3), 3);
        ASSERT_EQ(Y_SetTag(337, TAG_ASCII, 4, "tag!"), YX_OK);
        const std::string f = dir + "/ascii_" + std::to_string(format) + ".tif";
        ASSERT_EQ(Y_SaveFile(f.c_str(), &bm, format, 24, format == FILE_JTIF || format == FILE_YORL1JTIF ? 40 : 0, 0,
                             nullptr, nullptr, nullptr),
                  YX_OK);
        // Cleared after the save, so that the in-place edit below has only the camera model to
        // write and the other texts must come from the file itself.
        for (int i = 0; i < CMNT_COUNT; ++i) Y_SetComment(i, nullptr, 0);
        Y_SetTag(337, 0, 0, nullptr);
        // The order of the redirections matters: standard error is first tied to the pipe and then
        // standard output is thrown away. Only warnings and errors arrive, and there must be none.
        EXPECT_EQ(Out("tiffinfo '" + f + "' 2>&1 >/dev/null"), "");
        const std::string dump = Out("tiffdump '" + f + "'");
        EXPECT_TRUE(Has(dump, "ImageDescription (270) ASCII (2) 6<hello\\0>")) << dump;
        EXPECT_TRUE(Has(dump, "Artist (315) ASCII (2) 3<me\\0>")) << dump;
        EXPECT_TRUE(Has(dump, "TargetPrinter (337) ASCII (2) 5<tag!\\0>")) << dump;
        // written in place
        ASSERT_EQ(Y_SetComment(CMNT_SZMODEL, "model x", 7), 7);
        _SAVEFILEOPTION so = SavePage(1);
        ASSERT_EQ(Y_WriteFileComment(f.c_str(), &so), YX_OK);
        for (int i = 0; i < CMNT_COUNT; ++i) Y_SetComment(i, nullptr, 0);
        EXPECT_EQ(Out("tiffinfo '" + f + "' 2>&1 >/dev/null"), "");
        EXPECT_TRUE(Has(Out("tiffdump '" + f + "'"), "Model (272) ASCII (2) 8<model x\\0>"));
    }
    Y_FreeBitmap(&bm);
}

TEST_F(TifEdit, ExifAndGpsWrittenByExiftoolReadAsComments) {
    const std::string f = dir + "/exiftool.tif";
    _LOADFILEOPTION lo = LoadPage(1);
    uint32_t r[6] = {};
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_EXPOSURETIME, r, sizeof r, &lo), 8);
    // An exact comparison works although exiftool may scale the fraction: 1/125 and 8/1000 are the
    // same number, and the division rounds both to the same double.
    EXPECT_EQ(double(r[0]) / r[1], 1.0 / 125);
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_FNUMBER, r, sizeof r, &lo), 8);
    EXPECT_EQ(double(r[0]) / r[1], 5.6);
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_FOCALLENGTH, r, sizeof r, &lo), 8);
    EXPECT_EQ(double(r[0]) / r[1], 50.0);
    // centimetres become dots per inch
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), 167, r, sizeof r, &lo), 8);
    // 100 dots per centimetre are 100 * 2.54 = 254 dots per inch. Multiplying crosswise avoids
    // rounding: 254/1 gives 254 * 100 = 1 * 25400. The 64-bit products cannot overflow, whatever
    // scale the fraction has.
    EXPECT_EQ(uint64_t(r[0]) * 100, uint64_t(r[1]) * 25400) << r[0] << "/" << r[1];
    uint16_t s[2] = {};
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), 162, s, sizeof s, &lo), 2);
    EXPECT_EQ(s[0], 100);
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_METERINGMODE, s, sizeof s, &lo), 2);
    EXPECT_EQ(s[0], 5);
    char text[24] = {};
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_SZDATETIMEORIGINAL, text, sizeof text, &lo), 20);
    EXPECT_STREQ(text, "2020:01:02 03:04:05");
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_EXIFVERSION, text, 4, &lo), 4);
    // The page has an Exif directory here but not this entry, so the answer is 0 and not
    // kErrTagNotFound.
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_SZSUBSECTIME, text, sizeof text, &lo), 0);
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_GPSLATITUDE, r, sizeof r, &lo), 24);
    // Degrees, minutes and seconds are three rationals of 8 bytes each. 48 + 30/60 + 0/3600 gives
    // 48.5.
    EXPECT_EQ(double(r[0]) / r[1] + double(r[2]) / r[3] / 60 + double(r[4]) / r[5] / 3600, 48.5);
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_GPSLATITUDEREF, text, sizeof text, &lo), 2);
    EXPECT_STREQ(text, "N");
    // a GPS rational read as a text kind is refused
    EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_GPSALTITUDEREF, text, sizeof text, &lo), 0);
}

// Writes a one-page file with Exif (and GPS when given) directories made by
// our writer from the comment table, linked from the page.
int WriteExifFile(const std::string &path, const YorlCommentTable &t, bool big) {
    // the pointers start as 0 and are patched when the directories stand
    WriteFile(path, Build({{8, 2, 0, {Longs(34665, {0}), Longs(34853, {0})}}}, big));
    // Works on the plug-in's own functions instead of going through a save, so the comment table
    // given here is the only source of the Exif and GPS values.
    tif::TiffFileCursor c;
    c.hFile = Y_RedirectedOpen(path.c_str(), yx::flt::kOpenEdit, 0x80);
    if (c.hFile < 0) return YX_ERR_OPEN;
    // Closes the handle on every return below, so that exiftool and the readers find a finished
    // file.
    yx::flt::FileCloser closer{c.hFile};
    if (tif::ReadHeader(c, 0) != YX_OK) return YX_ERR_FORMAT;
    std::vector<tif::IfdEntry> entries;
    uint32_t next = 0;
    if (tif::ReadIfd(c, c.uIfd, entries, next) != YX_OK) return YX_ERR_FORMAT;
    uint32_t pos = c.uFileSize | 1; // odd: the writer pads
    uint32_t exif = 0, gps = 0;
    // pos goes on to the GPS writer after this call, so the two directories are written one behind
    // the other and the order of the calls fixes their order in the file.
    int st = tif::WriteExifDirectory(c, &t, pos, exif);
    if (st != YX_OK) return st;
    const bool hasGps = tif::HasGpsDirectory(&t);
    st = tif::WriteGpsDirectory(c, &t, pos, gps);
    // The GPS writer returns 1 when it wrote a directory and 0 when there was nothing to write,
    // and this has to agree with HasGpsDirectory. Any other result, a failed write included,
    // becomes -1000, which differs from YX_OK and makes the test fail.
    if (st != (hasGps ? 1 : 0)) return -1000;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].tag != 34665 && entries[i].tag != 34853) continue;
        uint32_t v = entries[i].tag == 34665 ? exif : gps;
        // The cursor's WriteAt gets raw bytes here, so the order is made by hand: lowest byte
        // first, then reversed for a big-endian file. If no GPS directory was written, gps is
        // still 0 and the pointer keeps its 0.
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        if (big) std::reverse(b, b + 4);
        // A directory starts with a 2-byte count, its entries are 12 bytes long, and the value
        // stands at byte 8 of an entry. With the directory at 100 the third entry's value is at
        // 100 + 2 + 24 + 8 = 134. The index i is right only because ReadIfd returns the entries in
        // file order.
        st = tif::WriteAt(c, uint32_t(c.uIfd + 2 + 12 * i + 8), b, 4);
        if (st != YX_OK) return st;
    }
    return YX_OK;
}

struct Comments {
    YorlCommentTable t{};
    // Owns the bytes that the plain pointers in t refer to, so the table must not be used after
    // this object is gone. A copy of the struct would still point into the buffers of the
    // original.
    std::vector<std::vector<uint8_t>> keep;
    void Set(int slot, const void *p, size_t n) {
        keep.emplace_back(static_cast<const uint8_t *>(p), static_cast<const uint8_t *>(p) + n);
        t.pComments[slot] = keep.back().data();
        t.nCommentSizes[slot] = uint32_t(n);
    }
    Comments() { keep.reserve(64); }
};

TEST_F(TifEdit, ExifAndGpsDirectoriesReadByExiftoolExiv2AndOurselves) {
    Comments cm;
    const uint32_t exposure[2] = {1, 250}, focal[2] = {50, 1}, plane[2] = {4000, 1};
    // Signed, unlike the other fractions, so that a writer or reader that drops the sign is
    // noticed.
    const int32_t bias[2] = {-2, 3};
    const uint16_t flash = 1, iso[2] = {200, 400}, subject[2] = {3, 4};
    const uint32_t lat[6] = {48, 1, 30, 1, 0, 1};
    cm.Set(CMNT_EXPOSURETIME, exposure, 8);
    cm.Set(CMNT_FOCALLENGTH, focal, 8);
    cm.Set(CMNT_EXPOSUREBIAS, bias, 8);
    cm.Set(CMNT_FLASH, &flash, 2);
    cm.Set(162, iso, 4);
    cm.Set(169, subject, 4);
    cm.Set(167, plane, 8);
    cm.Set(CMNT_SZDATETIMEORIGINAL, "2021:02:03 04:05:06", 20);
    cm.Set(CMNT_SZDATETIMEDIGITIZED, "2021:02:03 04:05:0", 19); // one short: left out
    // An Exif user comment starts with eight bytes naming its character code, here ASCII and three
    // NULs. With the five letters that makes 13, and no terminator is counted.
    cm.Set(CMNT_USERCOMMENT, "ASCII\0\0\0hello", 13);
    cm.Set(CMNT_EXIFVERSION, "0999", 4); // the version is always our own
    cm.Set(CMNT_GPSLATITUDEREF, "N", 2);
    cm.Set(CMNT_GPSLATITUDE, lat, 24);
    cm.Set(CMNT_GPSLONGITUDE, lat, 16); // wrong length: left out
    cm.Set(CMNT_GPSMAPDATUM, "WGS-84", 7);

    // both byte orders and a table without Exif comments, read by one exiftool run
    const std::string ii = dir + "/exif_ii.tif", mm = dir + "/exif_mm.tif", none = dir + "/exif_none.tif";
    ASSERT_EQ(WriteExifFile(ii, cm.t, false), YX_OK);
    ASSERT_EQ(WriteExifFile(mm, cm.t, true), YX_OK);
    Comments empty;
    // Five bytes cannot be the three rationals of a latitude. A value of the wrong length counts
    // as absent, so this table must not lead to a GPS directory.
    empty.Set(CMNT_GPSLATITUDE, "short", 5);
    EXPECT_FALSE(tif::HasGpsDirectory(&empty.t));
    ASSERT_EQ(WriteExifFile(none, empty.t, false), YX_OK);
    std::map<std::string, std::string> et; // by file
    {
        std::istringstream all(Out("exiftool -a -G1 -s -ExifIFD:all -GPS:all '" + ii + "' '" + mm + "' '" + none +
                                   "' 2>&1"));
        std::string line, file;
        while (std::getline(all, line)) {
            // For several files exiftool prints a heading with the name before each one, and the
            // nine characters in front of the name are cut off. Lines are then collected by file,
            // so three files can be checked from one run.
            if (line.rfind("======== ", 0) == 0) file = line.substr(9);
            else if (!file.empty() && line.rfind("[", 0) == 0) et[file] += line + "\n";
        }
    }
    // These three entries are written even if the table has no usable Exif comment, so a directory
    // from our writer is never empty.
    EXPECT_EQ(et[none], "[ExifIFD]       ExifVersion                     : 0200\n"
                        "[ExifIFD]       FlashpixVersion                 : 0100\n"
                        "[ExifIFD]       ColorSpace                      : sRGB\n");
    // the same numbers in either byte order
    EXPECT_EQ(et[ii], et[mm]);
    for (const std::string &f : {ii, mm}) {
        SCOPED_TRACE(f);
        for (const char *line : {"[ExifIFD]       ExposureTime                    : 1/250",
                                 "[ExifIFD]       FocalLength                     : 50.0 mm",
                                 "[ExifIFD]       ExposureCompensation            : -2/3",
                                 "[ExifIFD]       Flash                           : Fired",
                                 "[ExifIFD]       ISO                             : 200, 400",
                                 "[ExifIFD]       SubjectLocation                 : 3 4",
                                 "[ExifIFD]       FocalPlaneXResolution           : 4000",
                                 "[ExifIFD]       FocalPlaneResolutionUnit        : inches",
                                 "[ExifIFD]       DateTimeOriginal                : 2021:02:03 04:05:06",
                                 "[ExifIFD]       UserComment                     : hello",
                                 "[ExifIFD]       ExifVersion                     : 0200",
                                 "[ExifIFD]       FlashpixVersion                 : 0100",
                                 "[ExifIFD]       ColorSpace                      : sRGB",
                                 "[GPS]           GPSLatitudeRef                  : North",
                                 "[GPS]           GPSLatitude                     : 48 deg 30' 0.00\"",
                                 "[GPS]           GPSMapDatum                     : WGS-84"})
            EXPECT_TRUE(Has(et[f], line)) << line << "\n" << et[f];
        // CreateDate is exiftool's name for the digitized date, which was given with 19 bytes
        // instead of 20. Both this and the longitude must be missing altogether, not shortened or
        // filled up.
        EXPECT_FALSE(Has(et[f], "CreateDate")) << et[f];
        EXPECT_FALSE(Has(et[f], "GPSLongitude")) << et[f];
        EXPECT_FALSE(Has(et[f], "Warning")) << et[f];
        const std::string ex = Out("exiv2 -pa '" + f + "' 2>&1");
        for (const char *line : {"Exif.Photo.ExposureTime                      Rational    1  1/250 s",
                                 "Exif.Photo.DateTimeOriginal                  Ascii      20  2021:02:03 04:05:06",
                                 "Exif.GPSInfo.GPSLatitude                     Rational    3  48deg 30' 0\""})
            EXPECT_TRUE(Has(ex, line)) << line << "\n" << ex;
        EXPECT_FALSE(Has(ex, "Error")) << ex;
        EXPECT_EQ(ReadChain(f).problems, "");

        // and read back as comments
        _LOADFILEOPTION lo = LoadPage(1);
        uint32_t r[6] = {};
        EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_EXPOSURETIME, r, sizeof r, &lo), 8);
        EXPECT_EQ(r[0], 1u);
        EXPECT_EQ(r[1], 250u);
        int32_t sr[2] = {};
        EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_EXPOSUREBIAS, sr, sizeof sr, &lo), 8);
        EXPECT_EQ(sr[0], -2);
        uint16_t sh[2] = {};
        EXPECT_EQ(Y_ReadFileComment(f.c_str(), 169, sh, sizeof sh, &lo), 4);
        EXPECT_EQ(sh[1], 4);
        char v[8] = {};
        EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_EXIFVERSION, v, sizeof v, &lo), 4);
        // The table asked for 0999, and the file still says 0200. The value has no NUL, so the
        // string is built from exactly four bytes.
        EXPECT_EQ(std::string(v, 4), "0200");
        EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_GPSLATITUDE, r, sizeof r, &lo), 24);
        EXPECT_EQ(r[2], 30u);
        EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_GPSLONGITUDE, r, sizeof r, &lo), 0);
    }
}

// ---- stamps --------------------------------------------------------------------------------
TEST_F(TifEdit, TheStampOfAnExifFileIsItsSecondPage) {
    const std::string two = dir + "/stamp2.tif", one = dir + "/stamp1.tif";
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(two.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_EXIF);
    // what libtiff shows as the second directory
    EXPECT_TRUE(Has(Out("tiffinfo -d '" + two + "' 2>&1"), "Image Width: 6 Image Length: 3"));

    struct_YORL_Bitmap stamp;
    Y_InitBitmap(&stamp, 0, 0, 0);
    _LOADFILEOPTION lo = LoadPage(1);
    ASSERT_EQ(Y_ReadFileStamp(two.c_str(), &stamp, &lo), YX_OK);
    // The stamp is on page 2, but the caller's options must come back unchanged, still naming the
    // page whose stamp was wanted.
    EXPECT_EQ(lo.PageNumber, 1);
    EXPECT_EQ(stamp.nWidth, 6);
    EXPECT_EQ(stamp.nHeight, 3);
    EXPECT_EQ(stamp.nBitsPerPixel, 8);
    std::vector<uint8_t> row(stamp.nBytesPerLine);
    Y_AccessBitmap(&stamp);
    for (int y = 0; y < 3; ++y) {
        // The pixels are expected from the top row down. In a bottom-up bitmap of three rows the
        // top one is row 2, so y becomes 2 - y.
        Y_GetBitmapRow(&stamp, row.data(), stamp.nViewPerspective == BOTTOM_LEFT ? 2 - y : y, uint32_t(row.size()));
        for (int x = 0; x < 6; ++x) EXPECT_EQ(row[x], 40 + 10 * y + x) << x << "," << y;
    }
    Y_ReleaseBitmap(&stamp);
    Y_FreeBitmap(&stamp);
    // A file with a single page has no second directory to serve as a stamp, although it has an
    // Exif directory like the other one.
    EXPECT_EQ(Y_ReadFileStamp(one.c_str(), &stamp, nullptr), YX_ERR_NO_STAMP);
}

// ---- deleting pages ---------------------------------------------------------------------------
TEST_F(TifEdit, DeletingPagesKeepsTheChainAndRenumbers) {
    struct Case {
        const char *name;
        int page;
        uint32_t flags;
        bool big;
        std::vector<int> left;       // first pixels of the pages left, by libtiff
        std::vector<int> pageNumber; // first PageNumber value of each page left
    } cases[] = {
        {"middle", 2, 0, false, {0, 200}, {0, 1}},
        {"middle kept numbers", 2, SAVEFILEOPTION_NOPAGENUMBER, false, {0, 200}, {0, 2}},
        {"first", 1, 0, true, {100, 200}, {0, 1}},
        {"last", -1, 0, false, {0, 100}, {0, 1}},
        {"last big", 3, 0, true, {0, 100}, {0, 1}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const std::string f = Make("del.tif", Build(ThreePages(), k.big));
        _SAVEFILEOPTION so = SavePage(1, k.flags);
        // The page to delete is the separate argument; the PageNumber in the options stays 1 in
        // all cases and does not choose it. The file is built anew for each case, since the call
        // changes it.
        ASSERT_EQ(Y_DeletePage(f.c_str(), k.page, 0, &so), YX_OK);
        const Chain c = ReadChain(f);
        EXPECT_EQ(c.firstPixels, k.left);
        EXPECT_EQ(SplitPages(f, dir), int(k.left.size()));
        EXPECT_EQ(c.problems, "");
        // Looks at the first PageNumber value only, not at the total. With
        // SAVEFILEOPTION_NOPAGENUMBER the old third page keeps its 2, otherwise it becomes 1.
        for (size_t i = 0; i < k.pageNumber.size(); ++i) EXPECT_EQ(Tag32(f, 297, int(i) + 1), uint32_t(k.pageNumber[i]));
    }
    // two pages down to one, then the only page is refused and the file stays
    const std::string f = Make("del2.tif", Build({{8, 2, 0, {}}, {8, 2, 100, {}}}));
    // The first page goes, so the one left is the page with base 100. The header itself has to
    // point at it now.
    ASSERT_EQ(Y_DeletePage(f.c_str(), 1, 0, nullptr), YX_OK);
    const auto one = ReadFile(f);
    EXPECT_EQ(Y_DeletePage(f.c_str(), 1, 0, nullptr), tif::kErrOnlyPage);
    EXPECT_EQ(ReadFile(f), one);
    EXPECT_EQ(ReadChain(f).firstPixels, (std::vector<int>{100}));
}

// ---- pages of our own writer --------------------------------------------------------------
TEST_F(TifEdit, PagesOfOurWriterReadBackAndEdit) {
    struct_YORL_Bitmap bm;
    MakeBitmap(bm, 640, 4);
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        // an Exif page with a thumbnail
        ASSERT_EQ(Y_SetComment(CMNT_SZARTIST, "abc", 4), 4);
        ASSERT_EQ(Y_SetComment(CMNT_SZDATETIMEORIGINAL, "2022:03:04 05:06:07", 20), 20);
        const uint32_t plane[2] = {100, 1};
        ASSERT_EQ(Y_SetComment(167, plane, 8), 8);
        _SAVEFILEOPTION o = SavePage(1);
        // Replaces the default flags completely, unlike SavePage, which adds to them.
        o.Flags = SAVEFILEOPTION_STAMP | (big ? 0x40000u : 0u);
        o.StampWidth = 16;
        o.StampHeight = 10;
        o.StampBits = 24;
        const std::string f = dir + (big ? "/own_mm.tif" : "/own_ii.tif");
        ASSERT_EQ(Y_SaveFile(f.c_str(), &bm, FILE_EXIF, 24, 0, 0, nullptr, nullptr, &o), YX_OK);
        // Cleared so that the values read below can come only from the file, and so that the later
        // edit writes nothing but the camera maker.
        for (int i = 0; i < CMNT_COUNT; ++i) Y_SetComment(i, nullptr, 0);

        uint16_t type = 0;
        uint32_t count = 0, v[2] = {};
        _LOADFILEOPTION lo = LoadPage(1);
        EXPECT_EQ(Y_ReadFileTag(f.c_str(), 256, &type, &count, v, &lo), 4);
        EXPECT_EQ(type, TAG_LONG);
        EXPECT_EQ(v[0], 640u);
        char text[24] = {};
        EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_SZARTIST, text, sizeof text, &lo), 4);
        EXPECT_EQ(std::memcmp(text, "abc", 4), 0);
        EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_EXIFVERSION, text, sizeof text, &lo), 4);
        EXPECT_EQ(std::string(text, 4), "0200");
        EXPECT_EQ(Y_ReadFileComment(f.c_str(), CMNT_SZDATETIMEORIGINAL, text, sizeof text, &lo), 20);
        EXPECT_STREQ(text, "2022:03:04 05:06:07");
        EXPECT_EQ(Y_ReadFileComment(f.c_str(), 167, v, sizeof v, &lo), 8);
        EXPECT_EQ(v[0], 100u) << "written in inches: read as it stands";
        EXPECT_EQ(v[1], 1u);
        struct_YORL_Bitmap stamp;
        Y_InitBitmap(&stamp, 0, 0, 0);
        ASSERT_EQ(Y_ReadFileStamp(f.c_str(), &stamp, &lo), YX_OK);
        EXPECT_EQ(stamp.nWidth, 16);
        EXPECT_EQ(stamp.nHeight, 10);
        Y_FreeBitmap(&stamp);

        // a comment and a tag edited in: the Exif directory stays reachable
        ASSERT_EQ(Y_SetComment(CMNT_SZMAKE, "Yorvex", 7), 7);
        _SAVEFILEOPTION so = SavePage(1);
        // The new entry makes the directory longer. Its pointer to the Exif directory and its link
        // to the thumbnail page must both be carried over, which exiftool confirms by reaching the
        // date and the 16-pixel width.
        ASSERT_EQ(Y_WriteFileComment(f.c_str(), &so), YX_OK);
        Y_SetComment(CMNT_SZMAKE, nullptr, 0);
        const std::string et = Out("exiftool -a -G1 -s -IFD0:Make -ExifIFD:DateTimeOriginal -IFD1:ImageWidth '" + f +
                                   "' 2>&1");
        EXPECT_TRUE(Has(et, "[IFD0]          Make                            : Yorvex")) << et;
        EXPECT_TRUE(Has(et, "[ExifIFD]       DateTimeOriginal                : 2022:03:04 05:06:07")) << et;
        EXPECT_TRUE(Has(et, "[IFD1]          ImageWidth                      : 16")) << et;
        EXPECT_EQ(ReadChain(f).problems, "");
    }
    // pages appended by the writer, the middle one deleted
    const std::string multi = dir + "/own_pages.tif";
    for (int page = 1; page <= 3; ++page) {
        _SAVEFILEOPTION o = SavePage(page);
        ASSERT_EQ(Y_SaveFile(multi.c_str(), &bm, FILE_TIF, 8, 0, 0, nullptr, nullptr, &o), YX_OK);
    }
    // The third page saved holds number 2, since these numbers count from 0. After the middle page
    // is deleted it is the second page and must hold 1.
    EXPECT_EQ(Tag32(multi, 297, 3), 2u);
    ASSERT_EQ(Y_DeletePage(multi.c_str(), 2, 0, nullptr), YX_OK);
    EXPECT_EQ(SplitPages(multi, dir), 2);
    EXPECT_EQ(Tag32(multi, 297, 2), 1u);
    EXPECT_EQ(ReadChain(multi).problems, "");
    Y_FreeBitmap(&bm);
}

// ---- the plug-in called directly: pages, lies and loops ------------------------------------------
class TifEditDirect : public TifEdit {
  public:
    void SetUp() override {
        // Stops the test at once if the plug-in did not load, before any entry is looked up in it.
        ASSERT_NE(pl.so, nullptr);
        getTag = pl.Entry<int (*)(FLTGETTAGPARAMS *)>("fltGetTag");
        comment = pl.Entry<int (*)(FLTCOMMENTPARAMS *)>("fltComment");
        setTag = pl.Entry<int (*)(FLTSETTAGPARAMS *)>("fltSetTag");
        setComment = pl.Entry<int (*)(FLTSETCOMMENTPARAMS *)>("fltSetComment");
        del = pl.Entry<int (*)(FLTDELETEPAGEPARAMS *)>("fltDeletePage");
        ASSERT_TRUE(getTag && comment && setTag && setComment && del);
    }
    // The type and count go into the fixture's members and stay there for the test to look at. The
    // parameters have no field for the size of data, so the caller must provide enough room, or
    // pass null to get only the length.
    int GetTag(const std::string &f, uint16_t tag, int page, void *data = nullptr) {
        FLTGETTAGPARAMS r{};
        r.pszFile = f.c_str();
        r.uTag = tag;
        r.pType = &type;
        r.pCount = &count;
        r.pData = data;
        r.LoadOptions = LoadPage(page);
        return getTag(&r);
    }
    int Comment(const std::string &f, int index, void *buf, int size) {
        FLTCOMMENTPARAMS r{};
        r.pszFile = f.c_str();
        r.nIndex = index;
        r.pBuffer = buf;
        r.nBufferSize = size;
        r.LoadOptions = LoadPage(1);
        return comment(&r);
    }
    int SetTag(const std::string &f, int page, YorlTagNode *tags) {
        FLTSETTAGPARAMS r{};
        r.pszFile = f.c_str();
        const _SAVEFILEOPTION so = SavePage(page);
        // Copies the raw bytes of the options, so SaveOptions has to have the same layout and at
        // least the same size as _SAVEFILEOPTION.
        std::memcpy(static_cast<void *>(&r.SaveOptions), &so, sizeof so);
        r.pTags = tags;
        return setTag(&r);
    }
    // The offset in ifd counts only together with SAVEFILEOPTION_IFD in flags. Pages are then
    // counted from that directory, so page 1 is the directory named.
    int Delete(const std::string &f, int page, uint32_t flags = 0, uint32_t ifd = 0) {
        FLTDELETEPAGEPARAMS r{};
        r.pszFile = f.c_str();
        r.nPage = page;
        _SAVEFILEOPTION so = SavePage(1, flags);
        so.IFD = ifd;
        std::memcpy(static_cast<void *>(&r.SaveOptions), &so, sizeof so);
        return del(&r);
    }
    // googletest builds a new fixture for each test, so each test has its own plug-in object. The
    // function pointers below are valid only as long as it lives.
    Plugin pl{"tif"};
    int (*getTag)(FLTGETTAGPARAMS *) = nullptr;
    int (*comment)(FLTCOMMENTPARAMS *) = nullptr;
    int (*setTag)(FLTSETTAGPARAMS *) = nullptr;
    int (*setComment)(FLTSETCOMMENTPARAMS *) = nullptr;
    int (*del)(FLTDELETEPAGEPARAMS *) = nullptr;
    uint16_t type = 0;
    uint32_t count = 0;
};

TEST_F(TifEditDirect, PagesOutsideTheChainAndMissingFiles) {
    const std::string f = Make("direct.tif", Build({{8, 2, 0, {}}, {8, 2, 100, {}}}));
    EXPECT_EQ(GetTag(f, 256, 3), YX_ERR_PAGE_NOT_FOUND);
    EXPECT_EQ(Delete(f, 4), YX_ERR_PAGE_NOT_FOUND);
    EXPECT_EQ(GetTag(dir + "/none.tif", 256, 1), YX_ERR_OPEN);
    EXPECT_EQ(Delete(dir + "/none.tif", 1), YX_ERR_OPEN);
    const std::string bmp = Make("not.tif", std::vector<uint8_t>(64, 'B'));
    EXPECT_EQ(GetTag(bmp, 256, 1), YX_ERR_FORMAT);
    EXPECT_EQ(Delete(bmp, 1), YX_ERR_FORMAT);
    FLTGETTAGPARAMS none{};
    // An all-zero parameter block has no file name, and the plug-in answers with an error status
    // instead of trying to open anything.
    EXPECT_EQ(getTag(&none), -8);
    // deleting by directory offset: page 1 counted from the second directory
    struct_file_information fi{};
    _LOADFILEOPTION lo = LoadPage(2);
    ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, 0, &lo), YX_OK);
    // a tag on the directory named by its offset: it moves, and the link found from the header follows it
    FLTSETTAGPARAMS r{};
    r.pszFile = f.c_str();
    _SAVEFILEOPTION so = SavePage(1, SAVEFILEOPTION_IFD);
    so.IFD = fi.IFD;
    std::memcpy(static_cast<void *>(&r.SaveOptions), &so, sizeof so);
    const uint16_t v = 9;
    YorlTagNode node{301, TAG_SHORT, 1, const_cast<uint16_t *>(&v), nullptr, nullptr};
    r.pTags = &node;
    ASSERT_EQ(setTag(&r), YX_OK);
    EXPECT_EQ(ReadChain(f).firstPixels, (std::vector<int>{0, 100}));
    EXPECT_EQ(Tag32(f, 301, 2), 9u);
    // Adding tag 301 made the directory longer and moved it, so the offset found before is out of
    // date. It has to be asked for again, or the deletion would start from the old place.
    ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, 0, &lo), YX_OK);
    ASSERT_EQ(Delete(f, 1, SAVEFILEOPTION_IFD, fi.IFD), YX_OK);
    EXPECT_EQ(ReadChain(f).firstPixels, (std::vector<int>{0}));
}

// Files that lie: every case is refused (or answers as stated) and the file is left as it was.
TEST_F(TifEditDirect, LyingCountsOffsetsAndLoopsAreRefusedWithoutWriting) {
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        std::function<int(TifEditDirect &, const std::string &)> op;
        int expected;
    };
    auto huge = [](uint16_t tag, uint16_t typ, uint32_t n) { // count far past the file, offset inside
        // Eight bytes make Build store the data outside the entry, at a real offset. The false
        // count can also overflow: 0x40000000 LONGs are 2^32 bytes, which is 0 in 32 bits, so a
        // check done in that width would let them pass.
        Field f{tag, typ, n, std::vector<uint8_t>(8, 'x')};
        return f;
    };
    // the last page's next offset points past the end of the file
    auto pastEnd = Build(ThreePages());
    // The last directory's next link is the last four bytes of the file. Three of them become FF
    // and the highest stays 0, which gives 0x00FFFFFF in little-endian order, far past the end but
    // positive even as a signed number. Deleting page 1 must be refused too, although that page
    // itself is in order.
    std::fill(pastEnd.end() - 4, pastEnd.end() - 1, 0xFF);
    std::vector<Case> cases = {
        {"loop: delete", Build(ThreePages(), false, {{2, 0}}), [](TifEditDirect &t, auto &f) { return t.Delete(f, 2); },
         YX_ERR_FORMAT},
        {"loop: last page", Build(ThreePages(), false, {{1, 0}}),
         [](TifEditDirect &t, auto &f) { return t.GetTag(f, 256, -1); }, YX_ERR_FORMAT},
        {"self loop: set tag on the last page", Build(ThreePages(), true, {{2, 2}}),
         [](TifEditDirect &t, auto &f) {
             uint16_t v = 1;
             // A single tag to add. Page -1 is looked for by following the chain to its end, which
             // a page linked to itself never reaches, so the loop has to be detected.
             YorlTagNode n{300, TAG_SHORT, 1, &v, nullptr, nullptr};
             return t.SetTag(f, -1, &n);
         },
         YX_ERR_FORMAT},
        {"count past the file: tag", Build({{8, 2, 0, {huge(40000, 4, 0x40000000)}}}),
         [](TifEditDirect &t, auto &f) {
             uint32_t v[4];
             return t.GetTag(f, 40000, 1, v);
         },
         YX_ERR_FORMAT},
        {"count past the file: text comment", Build({{8, 2, 0, {huge(315, 2, 0x7FFFFFF0)}}}),
         [](TifEditDirect &t, auto &f) {
             char v[4];
             return t.Comment(f, CMNT_SZARTIST, v, 4);
         },
         YX_ERR_FORMAT},
        {"Exif pointer past the file", Build({{8, 2, 0, {Longs(34665, {0x7FFFFF00})}}}),
         [](TifEditDirect &t, auto &f) {
             char v[32];
             return t.Comment(f, CMNT_SZDATETIMEORIGINAL, v, 32);
         },
         YX_ERR_FORMAT},
        {"Exif pointer at a directory too long for the file", Build({{8, 2, 0, {Longs(34665, {8})}}}),
         [](TifEditDirect &t, auto &f) {
             // A directory of 256 entries needs 2 + 256 * 12 = 3074 bytes, but the whole file has
             // 214.
             char v[32];
             return t.Comment(f, CMNT_SZDATETIMEORIGINAL, v, 32); // 8: the pixels 0x0100 -> 256 entries
         },
         YX_ERR_FORMAT},
        {"Exif pointer of another type", Build({{8, 2, 0, {Shorts(34665, {8})}}}),
         [](TifEditDirect &t, auto &f) {
             // This one is not an error: a pointer that is not stored as a LONG is treated as if
             // it were absent, and the answer is 0.
             char v[32];
             return t.Comment(f, CMNT_SZDATETIMEORIGINAL, v, 32);
         },
         0},
        {"next directory past the end: delete", pastEnd,
         [](TifEditDirect &t, auto &f) { return t.Delete(f, 1); }, YX_ERR_FORMAT},
        {"next directory past the end: the last page", pastEnd,
         [](TifEditDirect &t, auto &f) { return t.GetTag(f, 256, -1); }, YX_ERR_FORMAT},
    };
    for (Case &k : cases) {
        SCOPED_TRACE(k.name);
        const std::string f = Make("lie.tif", k.bytes);
        EXPECT_EQ(k.op(*this, f), k.expected);
        // Compares the whole file, so an operation that noticed the problem only after its first
        // write would fail here.
        EXPECT_EQ(ReadFile(f), k.bytes);
    }
}

TEST_F(TifEditDirect, OldValuesPointingIntoTheHeaderOrDirectoryAreNotOverwritten) {
    // a tag whose 8 bytes claim to sit at offset 0 (the header) and one at the directory itself
    Field atHeader{40000, 4, 2, {0, 0, 0, 0, 0, 0, 0, 0}};
    auto bytes = Build({{8, 2, 0, {atHeader}}});
    // point the value offset of tag 40000 at 0
    const uint32_t ifd = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24;
    const uint16_t n = bytes[ifd] | bytes[ifd + 1] << 8;
    for (uint16_t i = 0; i < n; ++i) {
        uint8_t *e = bytes.data() + ifd + 2 + 12 * i;
        // The entry still claims 8 bytes but now says they are at offset 0, where the byte order
        // mark and the first link stand.
        if ((e[0] | e[1] << 8) == 40000) std::memset(e + 8, 0, 4);
    }
    const std::string f = Make("header.tif", bytes);
    // Two LONGs have the size of the old value, so going by length alone the editor would
    // overwrite it where it claims to be and destroy the header.
    uint32_t v[2] = {0x11111111, 0x22222222};
    YorlTagNode node{40000, TAG_LONG, 2, v, nullptr, nullptr};
    ASSERT_EQ(SetTag(f, 1, &node), YX_OK);
    const auto after = ReadFile(f);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 8, after.begin()));
    EXPECT_EQ(Tag32(f, 40000), 0x11111111u);
    // The new value went to the end, which accounts for the 8 extra bytes. The number of entries
    // is unchanged, so the directory stays where it is and the first 8 bytes are still the same.
    EXPECT_EQ(after.size(), bytes.size() + 8);
}

// ---- writes that fail halfway ------------------------------------------------------------------
struct FailingWrites {
    int calls = 0;
    // Counts from 1. The value 0 never matches, so a fresh object only counts the calls.
    int failAt = 0; // the write call that comes back short
};
int FailingWrite(YFILE h, const void *p, uint32_t n, void *ud) {
    auto *s = static_cast<FailingWrites *>(ud);
    // Reports that no bytes were written and writes none. Only this one call fails and later ones
    // go through, so the code under test is able to undo what it had already done.
    if (++s->calls == s->failAt) return 0;
    return Y_OsWrite(h, p, n);
}

// Whichever write fails, the file is either as it was or completely edited.
TEST_F(TifEditDirect, AFailedWriteNeverLeavesABrokenChainOrLosesPages) {
    struct Op {
        const char *name;
        std::function<int(TifEditDirect &, const std::string &)> run;
        std::vector<int> edited; // first pixels after the edit
    } ops[] = {
        {"new tag on page 2 (the directory moves)",
         [](TifEditDirect &t, const std::string &f) {
             uint32_t v[3] = {1, 2, 3};
             YorlTagNode node{40000, TAG_LONG, 3, v, nullptr, nullptr};
             return t.SetTag(f, 2, &node);
         },
         {0, 100, 200}},
        {"delete page 2 with renumbering", [](TifEditDirect &t, const std::string &f) { return t.Delete(f, 2); },
         {0, 200}},
    };
    for (const Op &op : ops) {
        SCOPED_TRACE(op.name);
        const auto original = Build(ThreePages());
        std::string f = Make("fail.tif", original);
        FailingWrites counter;
        // A first run without a failure finds out how many writes the edit makes; the loop below
        // then fails each of them once. Only the write function is replaced, the null pointers
        // leave the others as they are.
        Y_RedirectIO(nullptr, nullptr, FailingWrite, nullptr, nullptr, &counter);
        const int ok = op.run(*this, f);
        Y_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(ok, YX_OK);
        ASSERT_GE(counter.calls, 2);
        for (int at = 1; at <= counter.calls; ++at) {
            SCOPED_TRACE(at);
            f = Make("fail.tif", original);
            FailingWrites s;
            s.failAt = at;
            Y_RedirectIO(nullptr, nullptr, FailingWrite, nullptr, nullptr, &s);
            const int st = op.run(*this, f);
            // Reset before anything else happens, because the engine holds a pointer to s, which
            // ends with this round of the loop.
            Y_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            const Chain c = ReadChain(f);
            EXPECT_EQ(c.problems, "");
            // the link is the last write: its failure is always reported
            if (at == counter.calls) {
                EXPECT_EQ(st, YX_ERR_WRITE);
            }
            // A failed write need not fail the edit, but if the result is YX_OK the edit has to be
            // there in full. Nothing between the two states is accepted.
            if (st == YX_OK) {
                EXPECT_EQ(c.firstPixels, op.edited);
                continue;
            }
            EXPECT_EQ(st, YX_ERR_WRITE);
            EXPECT_EQ(c.firstPixels, (std::vector<int>{0, 100, 200}));
            // Deleting page 2 changes the third page's number from 2 to 1. If a later write fails,
            // the 2 must be back, or the file would have three pages with wrong numbers.
            EXPECT_EQ(Tag32(f, 297, 3), 2u) << "page numbers put back";
        }
    }
}

} // namespace
