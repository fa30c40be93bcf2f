// JPEG pages inside TIFF files: loading, the directory chain (walks, broken
// and cyclic chains), tags and comments read and rewritten in place, page
// deletion, Exif comments and stamps. Oracles: cjpeg/djpeg, tiffdump,
// tiffinfo, tiffcp, exiftool, rdjpgcom and wrjpgcom.
#include "flt_test_util.h"
#include "plugin_call.h"

#include <yx/yxplugin.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace {

using namespace flttest;

// The folder is made on the first call and its name kept in a function-local static, so every
// fixture and test in the program builds paths under the same one. Tests tell their files apart by
// name alone: a new test needs names that no other test relies on.
const std::string &Dir() {
    static const std::string d = TempDir("cmp_tiff");
    return d;
}

// The scratch folder goes when the program ends.
class ScratchCleanUp : public ::testing::Environment {
public:
    // googletest runs this after the last test, so nothing may use the folder later, static
    // destructors included. The quotes keep a path with spaces in one argument of rm.
    void TearDown() override { std::system(("rm -rf '" + Dir() + "'").c_str()); }
};
// googletest takes ownership of the pointer and deletes it, so nothing here may. The variable
// exists for the side effect of its initialiser, which registers the environment during static
// initialisation, before RUN_ALL_TESTS can start.
[[maybe_unused]] ::testing::Environment *const g_cleanUp = ::testing::AddGlobalTestEnvironment(new ScratchCleanUp);

// Runs a shell command and returns what it writes to standard output; the exit status is dropped.
// Error output has to be asked for in the command: 2>&1 adds it, while "2>&1 >/dev/null", in that
// order, sends the errors into the pipe and throws the normal output away.
std::string Output(const std::string &cmd) {
    std::string out;
    FILE *f = popen(cmd.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    return out;
}

// Writes a binary PNM whose three channels stress a codec differently: smooth waves in red, a ramp
// with a checker in green, a hard-edged disc in blue. The content depends only on the arguments,
// so equal sizes give equal files. The width must be at least 2, as the ramp divides by w - 1.
void WriteSource(const std::string &path, int w, int h, bool gray) {
    std::string head = std::string(gray ? "P5" : "P6") + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> b(head.begin(), head.end());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Stays within 28 to 228, so the cast to a byte loses nothing.
            const int r = static_cast<int>(128 + 100 * std::sin(x / 7.0) * std::cos(y / 5.0));
            // A ramp from 0 to 255 across the width, with 60 added in alternate 4 x 4 cells and
            // wrapped at 256. With w = 48, the pixel x = 47, y = 0 gives 255 + 60 = 315, stored as
            // 59.
            const int g = (x * 255 / (w - 1) + ((x / 4 + y / 4) % 2) * 60) % 256;
            // Inside the disc when the squared distance from the centre is below w * h / 8. For 48
            // x 40 that is 240, a radius of about 15 pixels.
            const int bl = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < w * h / 8 ? 230 : 30;
            if (gray) b.push_back(static_cast<uint8_t>((r + g + bl) / 3));
            else {
                b.push_back(static_cast<uint8_t>(r));
                b.push_back(static_cast<uint8_t>(g));
                b.push_back(static_cast<uint8_t>(bl));
            }
        }
    WriteFile(path, b);
}

// ---- a TIFF writer for fixtures ----------------------------------------------------------
struct Entry {
    // One directory entry before it is laid out. The type decides which member holds the value: s
    // for types 1, 2 and 7, v for the others. The member that is not used stays empty.
    uint16_t tag, type;
    std::vector<uint32_t> v; // SHORT, LONG, RATIONAL (pairs) values
    std::string s;           // ASCII or bytes (with type 1, 2, 7)
    // The TIFF count is in units of the type, not in bytes. A RATIONAL takes two numbers of v, so
    // {72, 1} counts as 1, while an ASCII value counts its bytes, including the NUL if s holds
    // one.
    uint32_t Count() const { return type == 2 || type == 1 || type == 7 ? static_cast<uint32_t>(s.size()) : type == 5 ? static_cast<uint32_t>(v.size() / 2) : static_cast<uint32_t>(v.size()); }
};

// What MakeTiff needs for one page. The bytes in jpeg are copied as they stand and become the
// page's single strip, so the same struct also carries raw samples when compression is set to 1.
struct PageSpec {
    std::vector<uint8_t> jpeg;
    int w = 0, h = 0, spp = 3;
    // Added to the standard entries, not put in place of them: a tag that MakeTiff already writes
    // would appear twice in the directory.
    std::vector<Entry> extra;
    bool withJif = false; // JPEGInterchangeFormat entries as well
    // 7 is JPEG in the TIFF scheme of compression numbers, 1 is no compression.
    uint32_t compression = 7;
    // -1 lets MakeTiff choose by samples per pixel: 1 (black is zero) for one sample, 6 (YCbCr)
    // otherwise.
    int photometric = -1;
};

// A growing file image with writes in either byte order. Places are passed around as offsets,
// never as pointers, because Grow may reallocate the buffer.
struct TiffOut {
    std::vector<uint8_t> b;
    bool mm = false;
    // Writes the low 16 bits of v. Both bytes must already exist: room comes from Grow or from a
    // resize, not from here.
    void Put16(size_t at, uint32_t v) {
        if (mm) { b[at] = static_cast<uint8_t>(v >> 8); b[at + 1] = static_cast<uint8_t>(v); }
        else { b[at] = static_cast<uint8_t>(v); b[at + 1] = static_cast<uint8_t>(v >> 8); }
    }
    // Built from two Put16 calls whose halves swap places with the byte order. 0x00010203 becomes
    // 00 01 02 03 in an 'MM' file and 03 02 01 00 in an 'II' file.
    void Put32(size_t at, uint32_t v) {
        if (mm) { Put16(at, v >> 16); Put16(at + 2, v & 0xFFFF); }
        else { Put16(at, v & 0xFFFF); Put16(at + 2, v >> 16); }
    }
    // Appends n zero bytes and returns where they start. An odd length is padded first, since TIFF
    // wants directories and values at even offsets: a buffer of 5 bytes grows to 6 and the block
    // starts at 6. The zero fill matters too, as MakeTiff leaves unused value bytes and the last
    // link untouched.
    size_t Grow(size_t n) {
        if (b.size() & 1) b.push_back(0);
        const size_t at = b.size();
        b.resize(at + n, 0);
        return at;
    }
};

// The entry's value as it will lie in the file. Byte types are copied as they are; numbers are
// written through a scratch TiffOut that takes over only the byte order of o.
std::vector<uint8_t> EntryBytes(const TiffOut &o, const Entry &e) {
    std::vector<uint8_t> d;
    if (e.type == 1 || e.type == 2 || e.type == 7) return std::vector<uint8_t>(e.s.begin(), e.s.end());
    TiffOut t;
    t.mm = o.mm;
    // RATIONAL falls under the 4-byte case because v already holds its numerator and denominator
    // as separate numbers: {72, 1} gives 8 bytes.
    const size_t el = e.type == 3 ? 2 : 4;
    t.b.resize(e.v.size() * el);
    for (size_t i = 0; i < e.v.size(); ++i) {
        if (el == 2) t.Put16(i * 2, e.v[i]);
        else t.Put32(i * 4, e.v[i]);
    }
    return t.b;
}

// Pages one directory each, the data before its directory; PageNumber
// (index, 0) in every page. Returns the directory offsets through dirs.
std::vector<uint8_t> MakeTiff(const std::vector<PageSpec> &pages, bool mm, std::vector<uint32_t> *dirs = nullptr) {
    TiffOut o;
    o.mm = mm;
    // The 8-byte header. The version and the first directory's offset start as zeros and are
    // filled in once the byte order is set and the first directory has a place.
    o.b = {static_cast<uint8_t>(mm ? 'M' : 'I'), static_cast<uint8_t>(mm ? 'M' : 'I'), 0, 0, 0, 0, 0, 0};
    o.Put16(2, 42);
    // Where the offset of the next directory has to be written: at first the header's field at 4,
    // then the four bytes that end the directory just written. This way each page is linked when
    // its own offset becomes known.
    size_t link = 4;
    for (size_t p = 0; p < pages.size(); ++p) {
        const PageSpec &pg = pages[p];
        // The offset is taken before the entries are built, since StripOffsets, and
        // JPEGInterchangeFormat where wanted, have to name it.
        const size_t data = o.Grow(pg.jpeg.size());
        std::memcpy(o.b.data() + data, pg.jpeg.data(), pg.jpeg.size());
        // Thirteen entries for each page. BitsPerSample repeats 8 once per sample, so with three
        // samples it takes 6 bytes and moves out of the entry, while with one it stays inside.
        // RowsPerStrip equals the height, which makes the page one strip.
        std::vector<Entry> es = {
            {256, 3, {static_cast<uint32_t>(pg.w)}, {}},
            {257, 3, {static_cast<uint32_t>(pg.h)}, {}},
            {258, 3, std::vector<uint32_t>(static_cast<size_t>(pg.spp), 8), {}},
            {259, 3, {pg.compression}, {}},
            {262, 3, {pg.photometric >= 0 ? static_cast<uint32_t>(pg.photometric) : pg.spp == 1 ? 1u : 6u}, {}},
            {273, 4, {static_cast<uint32_t>(data)}, {}},
            {277, 3, {static_cast<uint32_t>(pg.spp)}, {}},
            {278, 3, {static_cast<uint32_t>(pg.h)}, {}},
            {279, 4, {static_cast<uint32_t>(pg.jpeg.size())}, {}},
            {282, 5, {72, 1}, {}},
            {283, 5, {72, 1}, {}},
            {296, 3, {2}, {}},
            {297, 3, {static_cast<uint32_t>(p), 0}, {}},
        };
        // The same stream is named a second time through tags 513 and 514, with the offset and
        // length of the strip.
        if (pg.withJif) {
            es.push_back({513, 4, {static_cast<uint32_t>(data)}, {}});
            es.push_back({514, 4, {static_cast<uint32_t>(pg.jpeg.size())}, {}});
        }
        for (const Entry &e : pg.extra) es.push_back(e);
        // TIFF wants the entries in ascending tag order, and the extra ones were appended at the
        // end. The stable sort keeps entries of the same tag in the order they were given.
        std::stable_sort(es.begin(), es.end(), [](const Entry &a, const Entry &b) { return a.tag < b.tag; });
        // Two bytes for the count, 12 for each entry, four for the link to the next directory.
        // Thirteen entries take 2 + 156 + 4 = 162 bytes. The link stays zero unless another page
        // follows, and zero ends the chain.
        const size_t dir = o.Grow(2 + 12 * es.size() + 4);
        if (dirs) dirs->push_back(static_cast<uint32_t>(dir));
        o.Put32(link, static_cast<uint32_t>(dir));
        o.Put16(dir, static_cast<uint32_t>(es.size()));
        for (size_t i = 0; i < es.size(); ++i) {
            const size_t at = dir + 2 + 12 * i;
            const Entry &e = es[i];
            o.Put16(at, e.tag);
            o.Put16(at + 2, e.type);
            o.Put32(at + 4, e.Count());
            const std::vector<uint8_t> d = EntryBytes(o, e);
            // A value of up to four bytes sits in the entry itself, from its first byte on, in
            // both byte orders. The SHORT 48 is therefore 00 30 00 00 in an 'MM' file, not 00 00
            // 00 30.
            if (d.size() <= 4) std::memcpy(o.b.data() + at + 8, d.data(), d.size());
            else {
                // Longer values go behind the directory, and the entry holds their offset. The
                // buffer may move here, which is why o.b.data() is taken anew for the copy.
                const size_t where = o.Grow(d.size());
                std::memcpy(o.b.data() + where, d.data(), d.size());
                o.Put32(at + 8, static_cast<uint32_t>(where));
            }
        }
        // The link field follows the last entry: with 13 entries it lies 158 bytes after the start
        // of the directory.
        link = dir + 2 + 12 * es.size();
    }
    return o.b;
}

// Reads two bytes in the given order without a range check, so at + 1 must lie inside b.
uint32_t Get16(const std::vector<uint8_t> &b, size_t at, bool mm) {
    return mm ? (b[at] << 8 | b[at + 1]) : (b[at] | b[at + 1] << 8);
}

// ---- fixtures made once ---------------------------------------------------------------------
struct Fixtures {
    // The JPEG streams as bytes, djpeg's decode of each as the reference, and paths for the tests
    // that pass a JPEG file itself to a tool or to the engine.
    std::vector<uint8_t> colour, gray, colour2;
    Img refColour, refGray, refColour2;
    std::string colourJpg, grayJpg;
};

// Builds the fixtures on the first call, whichever test makes it, and hands out the same object
// afterwards. A failed EXPECT in here is reported against that first test. The object is shared,
// so tests work on copies of its bytes.
const Fixtures &Fx() {
    static Fixtures *f = [] {
        auto *x = new Fixtures;
        const std::string d = Dir();
        WriteSource(d + "/c.ppm", 48, 40, false);
        WriteSource(d + "/g.pgm", 40, 24, true);
        WriteSource(d + "/c2.ppm", 24, 16, false);
        // The 2x1 sampling halves the chroma across only, which is what makes page 1 of the
        // three-page files report FILE_YORL2JTIF. The second colour picture is coded 1x1 and
        // reports FILE_JTIF.
        Sh("cjpeg -quality 85 -sample 2x1 " + d + "/c.ppm > " + d + "/c.jpg");
        Sh("cjpeg -quality 85 " + d + "/g.pgm > " + d + "/g.jpg");
        Sh("cjpeg -quality 90 -sample 1x1 " + d + "/c2.ppm > " + d + "/c2.jpg");
        // The integer DCT and plain chroma replication, the options used for each djpeg reference
        // in these tests. Smoothed upsampling would shift pixels at colour edges by more than the
        // tolerance of 3 allows for.
        for (const char *n : {"c", "g", "c2"}) Sh("djpeg -dct int -nosmooth " + d + "/" + n + ".jpg > " + d + "/" + n + "_ref.pnm");
        x->colour = ReadFile(d + "/c.jpg");
        x->gray = ReadFile(d + "/g.jpg");
        x->colour2 = ReadFile(d + "/c2.jpg");
        EXPECT_TRUE(ReadPnm(d + "/c_ref.pnm", x->refColour));
        EXPECT_TRUE(ReadPnm(d + "/g_ref.pnm", x->refGray));
        EXPECT_TRUE(ReadPnm(d + "/c2_ref.pnm", x->refColour2));
        x->colourJpg = d + "/c.jpg";
        x->grayJpg = d + "/g.jpg";
        return x;
    }();
    return *f;
}

// Width, height and samples must match what Fx codes for this picture. The members left out keep
// their defaults: compression 7, and a photometric value chosen from the samples.
PageSpec ColourPage() { return {Fx().colour, 48, 40, 3, {}, false}; }
PageSpec GrayPage() { return {Fx().gray, 40, 24, 1, {}, false}; }
// The one standard page that also carries the JPEGInterchangeFormat entries.
PageSpec Colour2Page() { return {Fx().colour2, 24, 16, 3, {}, true}; }

// Three pages: colour, gray, second colour.
std::string ThreePages(const std::string &name, bool mm, std::vector<uint32_t> *dirs = nullptr) {
    // Written afresh on each call, so a test may change its file freely. The offsets are appended
    // to dirs, which should therefore be empty: index 0 is then page 1.
    const std::string path = Dir() + "/" + name;
    WriteFile(path, MakeTiff({ColourPage(), GrayPage(), Colour2Page()}, mm, dirs));
    return path;
}

// The largest difference in any channel of any pixel. Pictures of different size give 9999, which
// fails any tolerance used here without reading out of bounds.
uint32_t MaxDiff(const Img &a, const Img &ref) {
    if (a.w != ref.w || a.h != ref.h) return 9999;
    uint32_t m = 0;
    for (int y = 0; y < ref.h; ++y)
        for (int x = 0; x < ref.w; ++x)
            for (int c = 0; c < 3; ++c) {
                // A picture without three channels is read through its first one for all of red,
                // green and blue. A gray page loaded at 24 bits can so be compared with djpeg's
                // one-channel output: (10, 10, 12) against 10 gives 2.
                const int va = static_cast<int>(a.v[(static_cast<size_t>(y) * a.w + x) * a.channels + (a.channels == 3 ? c : 0)]);
                const int vb = static_cast<int>(ref.v[(static_cast<size_t>(y) * ref.w + x) * ref.channels + (ref.channels == 3 ? c : 0)]);
                m = std::max(m, static_cast<uint32_t>(std::abs(va - vb)));
            }
    return m;
}

// Asks the engine about one page, counted from 1. The struct is cleared first, so nothing from an
// earlier page can satisfy a later check.
int Info(const std::string &path, struct_file_information &fi, int page = 1, uint32_t flags = FILEINFO_TOTALPAGES) {
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.PageNumber = page;
    fi = {};
    return Y_FileInfo(path.c_str(), &fi, flags, &lo);
}

// ---- loading ------------------------------------------------------------------------------------

TEST(CmpTiffLoad, PagesOfBothByteOrdersDecodeAsDjpegDoes) {
    for (bool mm : {false, true}) {
        SCOPED_TRACE(mm ? "MM" : "II");
        std::vector<uint32_t> dirs;
        const std::string path = ThreePages(mm ? "load_mm.tif" : "load_ii.tif", mm, &dirs);
        const Img *refs[3] = {&Fx().refColour, &Fx().refGray, &Fx().refColour2};
        // Expected by sampling: page 1 is 2x1 subsampled, page 2 is gray, page 3 has full chroma.
        const int formats[3] = {FILE_YORL2JTIF, FILE_JTIF, FILE_JTIF};
        for (int page = 1; page <= 3; ++page) {
            struct_file_information fi;
            ASSERT_EQ(Info(path, fi, page), YX_OK) << page;
            EXPECT_EQ(fi.Format, formats[page - 1]);
            EXPECT_EQ(fi.PageNumber, page);
            EXPECT_EQ(fi.TotalPages, 3);
            // The reported offset is compared with the one MakeTiff noted, so a correct picture
            // reached through a wrong directory would still fail.
            EXPECT_EQ(fi.IFD, dirs[static_cast<size_t>(page - 1)]);
            EXPECT_EQ(fi.BitsPerPixel, page == 2 ? 8 : 24);
            EXPECT_EQ(fi.XResolution, 72);
            Img img;
            ASSERT_EQ(LoadImg(path, img, 24, page), YX_OK) << page;
            // All pages are loaded at 24 bits, the gray one included. Up to 3 levels per channel
            // are allowed for differences between the two decoders.
            EXPECT_LE(MaxDiff(img, *refs[page - 1]), 3u) << page;
        }
    }
}

TEST(CmpTiffLoad, DirectoryByOffsetAndPagesPastTheEnd) {
    std::vector<uint32_t> dirs;
    const std::string path = ThreePages("byoffset.tif", false, &dirs);
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    // With this flag the directory is chosen by its offset instead of by page number. dirs[1] is
    // the gray page, hence the width of 40 below.
    lo.Flags |= LOADFILEOPTION_IFD;
    lo.IFD = dirs[1];
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(path.c_str(), &fi, 0, &lo), YX_OK);
    EXPECT_EQ(fi.Width, 40);
    EXPECT_EQ(fi.IFD, dirs[1]);
    // a page past the end is reported as the last page, which the engine
    // then tells apart from the page asked for
    ASSERT_EQ(Info(path, fi, 4), YX_OK);
    EXPECT_EQ(fi.PageNumber, 3);
}

// ---- JPEG pages as libtiff and ImageMagick write them -------------------------------------------

// A TIFF file's first directory: the values of the tags asked for (SHORT or
// LONG arrays; for UNDEFINED the bytes).
struct Directory {
    // Holds only SHORT and LONG entries. A tag of another type, or one that is absent, has no key,
    // which DjpegStitched uses to tell tiles from strips.
    std::map<uint16_t, std::vector<uint32_t>> values;
    std::vector<uint8_t> tables; // JPEGTables
};

// A small reader that shares no code with the plug-in, so the references do not rest on the parser
// under test. It trusts its input and checks no bounds: use it on intact files only.
Directory ReadDirectory(const std::vector<uint8_t> &b) {
    Directory d;
    const bool mm = b[0] == 'M';
    auto u16 = [&](size_t at) { return Get16(b, at, mm); };
    auto u32 = [&](size_t at) { return mm ? (u16(at) << 16 | u16(at + 2)) : (u16(at) | u16(at + 2) << 16); };
    const uint32_t dir = u32(4);
    for (uint32_t i = 0, n = u16(dir); i < n; ++i) {
        const size_t e = dir + 2 + 12 * i;
        const uint32_t tag = u16(e), type = u16(e + 2), count = u32(e + 4);
        const uint32_t size = type == 3 ? 2 : type == 4 ? 4 : 1;
        // Up to four bytes are stored in the entry, more are behind an offset. Types other than
        // SHORT and LONG are sized as one byte per element; that is right for the tables of tag
        // 347, and the remaining types are not read at all.
        const size_t at = count * size <= 4 ? e + 8 : u32(e + 8);
        if (tag == 347) d.tables.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + count));
        else if (type == 3 || type == 4)
            for (uint32_t k = 0; k < count; ++k) d.values[static_cast<uint16_t>(tag)].push_back(size == 2 ? u16(at + 2 * k) : u32(at + 4 * k));
    }
    return d;
}

// djpeg's decode (no fancy upsampling, as the plug-in's JPEG tests compare)
// of every strip or tile, the tables of JPEGTables put in front of each
// abbreviated stream, stitched into the page.
Img DjpegStitched(const std::string &path) {
    const std::vector<uint8_t> b = ReadFile(path);
    // Not const, because operator[] on the map may insert. References taken from it stay valid
    // when it does.
    Directory d = ReadDirectory(b);
    Img img;
    img.w = static_cast<int>(d.values[256][0]);
    img.h = static_cast<int>(d.values[257][0]);
    const bool tiled = d.values.count(322) != 0;
    const int tw = tiled ? static_cast<int>(d.values[322][0]) : img.w;
    // RowsPerStrip may exceed the height when the page is a single strip, so it is cut to the
    // height. With 90 rows and strips of 16, strip 5 starts at row 80 and holds 10 rows.
    const int tl = static_cast<int>(tiled ? d.values[323][0] : std::min<uint32_t>(d.values[278][0], img.h));
    const std::vector<uint32_t> &off = d.values[tiled ? 324 : 273], &len = d.values[tiled ? 325 : 279];
    // Rounded up, so a partly filled tile at the right edge counts: 100 pixels in tiles of 32 make
    // 4 columns. For strips the result is 1.
    const int across = (img.w + tw - 1) / tw;
    for (size_t i = 0; i < off.size(); ++i) {
        std::vector<uint8_t> jpg;
        // JPEGTables is itself a small JPEG stream. Its last two bytes, the end marker, are
        // dropped here, and the first two of the strip, its start marker, are skipped below. What
        // remains reads as one ordinary JPEG file.
        if (!d.tables.empty()) jpg.assign(d.tables.begin(), d.tables.end() - 2);
        jpg.insert(jpg.end(), b.begin() + off[i] + (d.tables.empty() ? 0 : 2), b.begin() + off[i] + len[i]);
        const std::string f = path + ".strip.jpg";
        WriteFile(f, jpg);
        Sh("djpeg -dct int -nosmooth -pnm -outfile '" + f + ".pnm' '" + f + "'");
        Img part;
        EXPECT_TRUE(ReadPnm(f + ".pnm", part));
        // The page buffer waits for the first part, as only djpeg's output says whether there are
        // one or three channels.
        if (img.v.empty()) {
            img.channels = part.channels;
            img.maxval = 255;
            img.v.assign(static_cast<size_t>(img.w) * img.h * img.channels, 0);
        }
        // Parts run left to right, then down. With 4 columns of 32 x 32 tiles, part 5 lands at x =
        // 32, y = 32.
        const int x0 = static_cast<int>(i % across) * tw, y0 = static_cast<int>(i / across) * tl;
        // Tiles are coded in full size even where they reach beyond the page, so the surplus rows
        // and columns are cut off here.
        for (int y = 0; y < part.h && y0 + y < img.h; ++y)
            for (int x = 0; x < part.w && x0 + x < img.w; ++x)
                for (int c = 0; c < img.channels; ++c)
                    img.v[(static_cast<size_t>(y0 + y) * img.w + x0 + x) * img.channels + c] =
                        part.v[(static_cast<size_t>(y) * part.w + x) * part.channels + c];
    }
    return img;
}

// Strips and tiles of libtiff (tiffcp) and ImageMagick: gray, RGB and
// subsampled YCbCr, tables in JPEGTables or in every strip, both byte
// orders. Pictures without subsampling compare with tiffcp's decode; those
// with it with djpeg's decode of each strip (libtiff's own smooths the
// chroma across the strip edges, which the plug-in's tests never follow).
TEST(CmpTiffLoad, StripsAndTilesOfLibtiffAndImageMagickDecode) {
    const std::string d = Dir();
    // Neither size is a multiple of the strip and tile sizes used below, so partly filled strips
    // and edge tiles occur: 90 rows in strips of 16 leave 10 for the last.
    WriteSource(d + "/lt.ppm", 120, 90, false);
    WriteSource(d + "/lt.pgm", 100, 70, true);
    Sh("pnmtotiff " + d + "/lt.ppm > " + d + "/lt_c.tif 2>/dev/null");
    Sh("pnmtotiff " + d + "/lt.pgm > " + d + "/lt_g.tif 2>/dev/null");
    struct Case {
        const char *name, *command;
        bool viaDjpeg;
        int format;
    };
    // $D and $OUT stand for the scratch folder and the result file. viaDjpeg is set for the YCbCr
    // cases, whose chroma is subsampled; the others have libtiff's own decode as reference.
    const Case cases[] = {
        {"ycc_r16", "tiffcp -c jpeg -r 16 $D/lt_c.tif $OUT", true, FILE_YORL1JTIF},
        {"ycc_q50_r64_mm", "tiffcp -B -c jpeg:50 -r 64 $D/lt_c.tif $OUT", true, FILE_YORL1JTIF},
        {"rgb_r8", "tiffcp -c jpeg:r -r 8 $D/lt_c.tif $OUT", false, FILE_JTIF},
        {"gray_r8", "tiffcp -c jpeg -r 8 $D/lt_g.tif $OUT", false, FILE_JTIF},
        {"ycc_tiles", "tiffcp -c jpeg -t -w 32 -l 32 $D/lt_c.tif $OUT", true, FILE_YORL1JTIF},
        {"rgb_tiles", "tiffcp -c jpeg:r -t -w 48 -l 16 $D/lt_c.tif $OUT", false, FILE_JTIF},
        {"gray_tiles_mm", "tiffcp -B -c jpeg:60 -t -w 32 -l 48 $D/lt_g.tif $OUT", false, FILE_JTIF},
        {"rgb_one_tile_past_the_edges", "tiffcp -c jpeg:r -t $D/lt_c.tif $OUT", false, FILE_JTIF},
        {"magick_rgb", "convert $D/lt.ppm -compress jpeg $OUT", false, FILE_JTIF},
        {"magick_gray", "convert $D/lt.pgm -compress jpeg -quality 70 $OUT", false, FILE_JTIF},
        {"magick_rgb_r16", "convert $D/lt.ppm -compress jpeg -define tiff:rows-per-strip=16 $OUT", false, FILE_JTIF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tif = d + "/" + c.name + ".tif";
        std::string cmd = c.command;
        // Each command must contain $OUT: if find returns npos, replace throws std::out_of_range.
        // $D may occur any number of times, which the loop below takes care of.
        cmd.replace(cmd.find("$OUT"), 4, tif);
        for (size_t at; (at = cmd.find("$D")) != std::string::npos;) cmd.replace(at, 2, d);
        Sh(cmd);
        Img ref;
        if (c.viaDjpeg) {
            ref = DjpegStitched(tif);
        } else {
            // tiffcp undoes the JPEG coding, tiles included, and tifftopnm turns the plain samples
            // into a file that ReadPnm takes.
            Sh("tiffcp -c none " + tif + " " + tif + ".none.tif && tifftopnm " + tif + ".none.tif > " + tif + ".pnm 2>/dev/null");
            ASSERT_TRUE(ReadPnm(tif + ".pnm", ref));
        }
        struct_file_information fi;
        ASSERT_EQ(Info(tif, fi), YX_OK);
        EXPECT_EQ(fi.Format, c.format);
        EXPECT_EQ(fi.Width, ref.w);
        EXPECT_EQ(fi.Height, ref.h);
        Img img;
        ASSERT_EQ(LoadImg(tif, img), YX_OK);
        EXPECT_LE(MaxDiff(img, ref), 3u);
    }
}

// Strips that break off, that are missing or whose frames disagree with
// the page give a status.
TEST(CmpTiffLoad, BrokenStripsGiveAStatus) {
    const std::string d = Dir();
    WriteSource(d + "/bs.ppm", 64, 64, false);
    Sh("pnmtotiff " + d + "/bs.ppm > " + d + "/bs_plain.tif 2>/dev/null");
    Sh("tiffcp -c jpeg:r -r 16 " + d + "/bs_plain.tif " + d + "/bs.tif");
    const std::vector<uint8_t> good = ReadFile(d + "/bs.tif");
    Directory dir = ReadDirectory(good);
    // The position of the offset array itself, needed to patch single offsets in the file. Four
    // offsets do not fit in the entry, so its value field holds where the array starts. 0 means
    // the tag was not found.
    const uint32_t offsets = [&] {
        // where the StripOffsets array lies
        const uint32_t at = good[4] | good[5] << 8 | good[6] << 16 | static_cast<uint32_t>(good[7]) << 24;
        for (uint32_t i = 0, n = Get16(good, at, false); i < n; ++i) {
            const size_t e = at + 2 + 12 * i;
            if (Get16(good, e, false) == 273)
                return static_cast<uint32_t>(good[e + 8] | good[e + 9] << 8 | good[e + 10] << 16 | good[e + 11] << 24);
        }
        return 0u;
    }();
    ASSERT_NE(offsets, 0u);
    // 64 rows in strips of 16. The patches index strips 2 and 3 and count on there being four.
    ASSERT_EQ(dir.values[273].size(), 4u);
    struct Patch {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> apply;
        // False demands a negative status. True accepts either a successful load or a negative
        // status, so it does not promise that the file loads.
        bool loads;
    };
    const uint32_t s2 = dir.values[273][2];
    // In these patches offsets + 8 is the third of the 4-byte little-endian offsets. Setting its
    // top byte to 0x40 moves the strip beyond 1 GiB, far past the end of the file.
    const Patch patches[] = {
        // the third strip's frame is narrower than the page
        {"narrow frame", [&](std::vector<uint8_t> &b) {
             // Looks for the baseline frame marker FF C0 from the third strip on. After it come
             // the length (2 bytes), the precision (1), the height (2) and the width (2), so byte
             // 8 is the low byte of the width: 64 becomes 32.
             for (size_t i = s2; i + 8 < b.size(); ++i)
                 if (b[i] == 0xFF && b[i + 1] == 0xC0) { b[i + 8] = 32; break; }
         }, false},
        // the third strip points past the end of the file
        {"strip past the end", [&](std::vector<uint8_t> &b) { b[offsets + 8 + 3] = 0x40; }, false},
        // the third strip points at the first one's data: decodes, never crashes
        {"strip at another's data", [&](std::vector<uint8_t> &b) {
             // The new offset is 40 bytes into the first strip and not at its start, so the
             // decoder begins in the middle of a stream. That is why both outcomes are accepted.
             for (int k = 0; k < 4; ++k) b[offsets + 8 + k] = static_cast<uint8_t>((dir.values[273][0] + 40) >> (8 * k));
         }, true},
        // the file is cut inside the last strip
        {"cut", [&](std::vector<uint8_t> &b) { b.resize(dir.values[273][3] + 20); }, false},
    };
    for (const Patch &p : patches) {
        SCOPED_TRACE(p.name);
        // Each patch starts from the intact file, so the damages do not add up.
        std::vector<uint8_t> b = good;
        p.apply(b);
        const std::string path = d + "/bs_broken.tif";
        WriteFile(path, b);
        Img img;
        const int status = LoadImg(path, img);
        if (p.loads) EXPECT_TRUE(status == YX_OK || status < 0) << status;
        else EXPECT_LT(status, 0);
    }
}

// ---- broken and hostile chains -----------------------------------------------------------------

struct Broken {
    const char *name;
    // A plain function pointer, so the lambdas in the table cannot capture; whatever they need
    // comes in as the bytes and the directory offsets. They write little-endian, which fits the
    // 'II' file the test builds.
    void (*patch)(std::vector<uint8_t> &b, const std::vector<uint32_t> &dirs);
};

TEST(CmpTiffChain, BrokenStructuresGiveMinus9AndNeverHang) {
    // Offset 4 lies within the 8-byte header and 0x70000000 far past the end. The count 0x7FFF
    // claims 32767 entries of 12 bytes, about 390 KB, in a much smaller file. Each case breaks one
    // thing and leaves the rest of the file intact.
    const Broken cases[] = {
        {"first directory inside the header", [](std::vector<uint8_t> &b, const std::vector<uint32_t> &) { b[4] = 4; b[5] = b[6] = b[7] = 0; }},
        {"first directory past the end", [](std::vector<uint8_t> &b, const std::vector<uint32_t> &) { b[4] = b[5] = b[6] = 0; b[7] = 0x70; }},
        {"entries past the end", [](std::vector<uint8_t> &b, const std::vector<uint32_t> &d) { b[d[2]] = 0xFF; b[d[2] + 1] = 0x7F; }},
        {"version 43", [](std::vector<uint8_t> &b, const std::vector<uint32_t> &) { b[2] = 43; }},
        {"last page links back to the first", [](std::vector<uint8_t> &b, const std::vector<uint32_t> &d) {
             // The link is found from the directory's own entry count, right behind the last
             // entry. Pointing it at page 1 turns the chain into a loop of three pages without an
             // end.
             const uint32_t n = Get16(b, d[2], false);
             const size_t at = d[2] + 2 + 12 * n;
             for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(d[0] >> (8 * i));
         }},
        {"page links to itself", [](std::vector<uint8_t> &b, const std::vector<uint32_t> &d) {
             // The shortest loop: page 2 is followed by page 2, and page 3 can no longer be
             // reached.
             const uint32_t n = Get16(b, d[1], false);
             const size_t at = d[1] + 2 + 12 * n;
             for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(d[1] >> (8 * i));
         }},
    };
    Plugin pl("cmp");
    ASSERT_TRUE(pl.Ok());
    auto del = pl.Entry<int (*)(FLTDELETEPAGEPARAMS *)>("fltDeletePage");
    auto getTag = pl.Entry<int (*)(FLTGETTAGPARAMS *)>("fltGetTag");
    ASSERT_TRUE(del && getTag);
    for (const Broken &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> dirs;
        std::vector<uint8_t> b = MakeTiff({ColourPage(), GrayPage(), Colour2Page()}, false, &dirs);
        c.patch(b, dirs);
        const std::string path = Dir() + "/broken.tif";
        WriteFile(path, b);
        // pages beyond the break: the walk must stop with a status
        FLTGETTAGPARAMS gt{};
        uint16_t type = 0;
        uint32_t count = 0;
        gt.pszFile = path.c_str();
        gt.uTag = 256;
        gt.pType = &type;
        gt.pCount = &count;
        // Far more than the three pages in the file, so the walk has to go through the whole
        // chain. In the looped files it would go round for good unless the codec notices the
        // repetition.
        gt.LoadOptions.PageNumber = 100;
        const int tagStatus = getTag(&gt);
        // Two answers are fine here: -9 for a broken structure, or -310, the status for a page
        // that does not exist.
        EXPECT_TRUE(tagStatus == -9 || tagStatus == -310) << tagStatus;
        FLTDELETEPAGEPARAMS dp{};
        dp.pszFile = path.c_str();
        // -1 means the last page, which can only be found by following the chain to its end. A
        // deletion must not settle for a guess, so -9 is the one accepted status.
        dp.nPage = -1;
        const int delStatus = del(&dp);
        EXPECT_TRUE(delStatus == -9) << delStatus;
        EXPECT_EQ(ReadFile(path), b) << "a refused deletion leaves the file alone";
        // the page count and a load stop too
        struct_file_information fi;
        // Success is allowed, as the third page can be intact, but the count must then not run
        // past the three real pages.
        const int s = Info(path, fi, 3);
        if (s == YX_OK) EXPECT_LE(fi.TotalPages, 3);
    }
}

// ---- tags ---------------------------------------------------------------------------------------

int ReadTag(const std::string &path, uint16_t tag, uint16_t &type, uint32_t &count, void *data, int page = 1) {
    // Returns the size of the value in bytes, or a negative status. The type and count come back
    // through the references; data may be null to ask for these alone, and otherwise must have
    // room for the whole value.
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.PageNumber = page;
    return Y_ReadFileTag(path.c_str(), tag, &type, &count, data, &lo);
}

// Gets the chain from libtiff's tool and not from the codec, so a codec that writes a wrong link
// and then reads it back the same way is still caught.
std::vector<uint32_t> Chain(const std::string &path) {
    // directory offsets as tiffdump lists them
    std::vector<uint32_t> v;
    const std::string out = Output("tiffdump '" + path + "' 2>&1");
    size_t at = 0;
    // Each directory is announced as "Directory", a number and "offset", followed by the value.
    // The search goes on from the offset found, so no announcement is taken twice; stoul stops at
    // the first character that is not a digit.
    while ((at = out.find("Directory ", at)) != std::string::npos) {
        const size_t off = out.find("offset ", at);
        if (off == std::string::npos) break;
        v.push_back(static_cast<uint32_t>(std::stoul(out.substr(off + 7))));
        at = off;
    }
    return v;
}

TEST(CmpTiffTags, ReadInBothByteOrders) {
    for (bool mm : {false, true}) {
        SCOPED_TRACE(mm ? "MM" : "II");
        PageSpec pg = ColourPage();
        // The explicit length of 3 puts the terminating NUL into the value, as TIFF text requires.
        // The read below must therefore report 3 bytes for "ab".
        pg.extra.push_back({305, 2, {}, std::string("ab", 3)});
        pg.extra.push_back({315, 2, {}, std::string("Someone Else", 13)});
        const std::string path = Dir() + (mm ? "/tags_mm.tif" : "/tags_ii.tif");
        WriteFile(path, MakeTiff({pg, GrayPage()}, mm));
        uint16_t type = 0;
        uint32_t count = 0;
        uint8_t buf[64] = {};
        // no buffer: type and count size the caller's buffer
        EXPECT_EQ(ReadTag(path, 256, type, count, nullptr), 2);
        EXPECT_EQ(type, TAG_SHORT);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(ReadTag(path, 256, type, count, buf), 2);
        // Values arrive in the byte order of the machine, whatever the file uses, so the same
        // comparison serves both passes.
        uint16_t sv[2];
        std::memcpy(sv, buf, 2);
        EXPECT_EQ(sv[0], 48);
        // PageNumber holds two SHORTs, the zero-based index and the total, hence 4 bytes. Page 2
        // has index 1, and MakeTiff writes 0 as the total.
        EXPECT_EQ(ReadTag(path, 297, type, count, buf, 2), 4);
        std::memcpy(sv, buf, 4);
        EXPECT_EQ(sv[0], 1);
        EXPECT_EQ(sv[1], 0);
        EXPECT_EQ(ReadTag(path, 305, type, count, buf), 3);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buf)), "ab");
        EXPECT_EQ(ReadTag(path, 315, type, count, buf), 13);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buf)), "Someone Else");
        // One RATIONAL: the numerator, then the denominator, 4 bytes each.
        EXPECT_EQ(ReadTag(path, 282, type, count, buf), 8);
        uint32_t rv[2];
        std::memcpy(rv, buf, 8);
        EXPECT_EQ(rv[0], 72u);
        EXPECT_EQ(rv[1], 1u);
        EXPECT_EQ(ReadTag(path, 40000, type, count, buf), -404);
    }
    // From here on the plug-in is called directly, without the engine between, so its own status
    // codes are seen.
    Plugin pl("cmp");
    auto getTag = pl.Entry<int (*)(FLTGETTAGPARAMS *)>("fltGetTag");
    ASSERT_TRUE(getTag);
    FLTGETTAGPARAMS r{};
    uint16_t type = 0;
    uint32_t count = 0;
    r.pType = &type;
    r.pCount = &count;
    r.uTag = 256;
    const std::string tif = Dir() + "/tags_ii.tif";
    r.pszFile = tif.c_str();
    // The file has two pages, so page 3 is the first one missing.
    r.LoadOptions.PageNumber = 3;
    EXPECT_EQ(getTag(&r), -310);
    r.pszFile = Fx().colourJpg.c_str();
    r.LoadOptions.PageNumber = 1;
    EXPECT_EQ(getTag(&r), 0) << "JFIF files have no tags";
}

TEST(CmpTiffTags, WrittenInPlaceOrMovedAndRelinked) {
    for (bool mm : {false, true}) {
        SCOPED_TRACE(mm ? "MM" : "II");
        PageSpec pg = ColourPage();
        // Three letters and a NUL fit inside the entry. The longer name written below does not, so
        // the value has to move out of the entry while the directory stays where it is.
        pg.extra.push_back({315, 2, {}, std::string("Ann", 4)});
        std::vector<uint32_t> dirs;
        const std::string path = Dir() + (mm ? "/edit_mm.tif" : "/edit_ii.tif");
        WriteFile(path, MakeTiff({pg, GrayPage(), Colour2Page()}, mm, &dirs));
        const size_t before = ReadFile(path).size();
        // a longer Artist of a tag that exists: text at the end, directory in place
        _SAVEFILEOPTION so;
        Y_GetDefaultSaveFileOption(&so);
        so.PageNumber = 1;
        const char artist[] = "Alexandra Longname";
        // The comment is staged first and then written to the file by the next call. 19 bytes are
        // passed: 18 characters and the NUL.
        ASSERT_EQ(Y_SetComment(CMNT_SZARTIST, artist, sizeof artist), sizeof artist);
        ASSERT_EQ(Y_WriteFileComment(path.c_str(), &so), YX_OK);
        // Takes the staged comment back, so that it does not find its way into files written
        // later.
        Y_SetComment(CMNT_SZARTIST, nullptr, 0);
        EXPECT_GT(ReadFile(path).size(), before);
        EXPECT_EQ(Chain(path), dirs);
        uint16_t type;
        uint32_t count;
        char buf[64] = {};
        EXPECT_EQ(ReadTag(path, 315, type, count, buf), static_cast<int>(sizeof artist));
        EXPECT_STREQ(buf, artist);
        // a new tag on page 2: the directory moves to the end, page 1 points to it
        const uint16_t shorts[2] = {7, 9};
        ASSERT_EQ(Y_SetTag(40001, TAG_SHORT, 2, shorts), YX_OK);
        // 70000 does not fit in 16 bits, so a LONG cut to a SHORT on the way would show as 4464.
        const uint32_t longs[3] = {1, 70000, 3};
        ASSERT_EQ(Y_SetTag(40002, TAG_LONG, 3, longs), YX_OK);
        so.PageNumber = 2;
        ASSERT_EQ(Y_WriteFileTag(path.c_str(), &so), YX_OK);
        // Takes the staged tags back before the next byte order and the tests that follow.
        Y_SetTag(0, 0, 0, nullptr);
        const std::vector<uint32_t> chain = Chain(path);
        ASSERT_EQ(chain.size(), 3u);
        EXPECT_EQ(chain[0], dirs[0]);
        // The new directory lies behind page 3 in the file but is still second in the chain. Page
        // 1 is relinked to it and it keeps its own link to page 3, so file order and page order
        // now differ.
        EXPECT_GT(chain[1], dirs[2]);
        EXPECT_EQ(chain[2], dirs[2]);
        uint16_t sv[2] = {};
        EXPECT_EQ(ReadTag(path, 40001, type, count, sv, 2), 4);
        EXPECT_EQ(sv[0], 7);
        EXPECT_EQ(sv[1], 9);
        uint32_t lv[3] = {};
        EXPECT_EQ(ReadTag(path, 40002, type, count, lv, 2), 12);
        EXPECT_EQ(lv[1], 70000u);
        // the pages still load and libtiff reads the chain without complaint
        Img img;
        ASSERT_EQ(LoadImg(path, img, 24, 3), YX_OK);
        EXPECT_LE(MaxDiff(img, Fx().refColour2), 3u);
        const std::string dump = Output("tiffdump '" + path + "' 2>&1");
        // tiffdump confirms type, count and values independently: the codec could read back a
        // value that it wrote in the wrong byte order.
        EXPECT_NE(dump.find("40001 (0x9c41) SHORT (3) 2<7 9>"), std::string::npos) << dump;
        EXPECT_NE(dump.find("Artist (315) ASCII (2) 19<Alexandra Longname\\0>"), std::string::npos) << dump;
    }
}

TEST(CmpTiffTags, SettingTagsOnAJfifFileIsRefused) {
    const std::string copy = Dir() + "/plain.jpg";
    WriteFile(copy, Fx().colour);
    const uint16_t v = 1;
    ASSERT_EQ(Y_SetTag(40001, TAG_SHORT, 1, &v), YX_OK);
    _SAVEFILEOPTION so;
    Y_GetDefaultSaveFileOption(&so);
    EXPECT_EQ(Y_WriteFileTag(copy.c_str(), &so), -9);
    Y_SetTag(0, 0, 0, nullptr);
    // Refused means untouched: the file must still match the source byte for byte.
    EXPECT_EQ(ReadFile(copy), Fx().colour);
}

// ---- page deletion --------------------------------------------------------------------------------

uint32_t PageIndex(const std::string &path, int page) {
    // The zero-based index from the PageNumber tag. It starts as 0xFFFF, so a read that fails
    // cannot pass for a valid index.
    uint16_t type, v[2] = {0xFFFF, 0xFFFF};
    uint32_t count;
    EXPECT_EQ(ReadTag(path, 297, type, count, v, page), 4);
    return v[0];
}

TEST(CmpTiffPages, DeletionUnlinksAndRenumbers) {
    for (bool mm : {false, true}) {
        SCOPED_TRACE(mm ? "MM" : "II");
        std::vector<uint32_t> dirs;
        const std::string path = ThreePages(mm ? "del_mm.tif" : "del_ii.tif", mm, &dirs);
        const size_t size = ReadFile(path).size();
        // With page 1 gone the header itself must point to the second directory, and the indices 1
        // and 2 become 0 and 1.
        ASSERT_EQ(Y_DeletePage(path.c_str(), 1, 0, nullptr), YX_OK);
        EXPECT_EQ(Chain(path), (std::vector<uint32_t>{dirs[1], dirs[2]}));
        EXPECT_EQ(PageIndex(path, 1), 0u);
        EXPECT_EQ(PageIndex(path, 2), 1u);
        // Deletion changes links and page numbers in place. The data of the removed page stays in
        // the file, unreferenced, so the length does not change.
        EXPECT_EQ(ReadFile(path).size(), size);
        // the last page: the page before it ends the chain
        ASSERT_EQ(Y_DeletePage(path.c_str(), -1, 0, nullptr), YX_OK);
        EXPECT_EQ(Chain(path), (std::vector<uint32_t>{dirs[1]}));
        Img img;
        ASSERT_EQ(LoadImg(path, img, 24, 1), YX_OK);
        EXPECT_LE(MaxDiff(img, Fx().refGray), 3u);
        // the only page stays
        const std::vector<uint8_t> one = ReadFile(path);
        // -311 is the answer for the only page, as a TIFF file needs at least one directory. The
        // bytes are compared again to show that nothing was written before the refusal.
        EXPECT_EQ(Y_DeletePage(path.c_str(), 1, 0, nullptr), -311);
        EXPECT_EQ(ReadFile(path), one);
        // Only the error stream reaches the pipe, so an empty string means libtiff accepts the
        // file apart from the one filtered notice.
        EXPECT_EQ(Output("tiffinfo -D '" + path + "' 2>&1 >/dev/null | grep -v JPEGFixupTags"), "");
    }
}

TEST(CmpTiffPages, DeletionOptionsAndMissingPages) {
    std::vector<uint32_t> dirs;
    const std::string path = ThreePages("del_opt.tif", false, &dirs);
    // The engine and the plug-in report the missing page with codes of their own, and both are
    // checked, the plug-in's -310 a few lines below.
    EXPECT_EQ(Y_DeletePage(path.c_str(), 4, 0, nullptr), YX_ERR_PAGE_NOT_FOUND);
    Plugin pl("cmp");
    auto del = pl.Entry<int (*)(FLTDELETEPAGEPARAMS *)>("fltDeletePage");
    ASSERT_TRUE(del);
    FLTDELETEPAGEPARAMS r{};
    r.pszFile = path.c_str();
    r.nPage = 4;
    EXPECT_EQ(del(&r), -310);
    r.pszFile = nullptr;
    EXPECT_EQ(del(&r), -8);
    // page 2 with the page numbers kept
    _SAVEFILEOPTION so;
    Y_GetDefaultSaveFileOption(&so);
    // Without renumbering, the former third page keeps its index 2 although it is now second.
    so.Flags |= SAVEFILEOPTION_NOPAGENUMBER;
    ASSERT_EQ(Y_DeletePage(path.c_str(), 2, 0, &so), YX_OK);
    EXPECT_EQ(Chain(path), (std::vector<uint32_t>{dirs[0], dirs[2]}));
    EXPECT_EQ(PageIndex(path, 2), 2u);
    // a directory given by offset: its link is searched from the header
    r.pszFile = path.c_str();
    r.nPage = 1;
    std::memset(static_cast<void *>(&r.SaveOptions), 0, sizeof r.SaveOptions);
    // The offset takes precedence over nPage, which still says 1: the page that goes is the one at
    // dirs[2], not the first.
    r.SaveOptions.Flags = SAVEFILEOPTION_IFD;
    r.SaveOptions.IFD = dirs[2];
    ASSERT_EQ(del(&r), 1);
    EXPECT_EQ(Chain(path), (std::vector<uint32_t>{dirs[0]}));
    // a directory that no pointer refers to
    r.SaveOptions.IFD = dirs[1];
    std::vector<uint8_t> before = ReadFile(path);
    EXPECT_EQ(del(&r), -9);
    EXPECT_EQ(ReadFile(path), before);
}

// ---- saving pages ---------------------------------------------------------------------------------

struct Bitmap {
    // Owns the pixels of one test picture and frees them at the end of the scope. Pass it by
    // reference: a copy would free the same bitmap a second time.
    struct_YORL_Bitmap b;
    Bitmap(int w, int h) { MakeBitmap(b, w, h); }
    ~Bitmap() { Y_FreeBitmap(&b); }
};

// The engine's defaults with the given flags added, so flags that are set by default remain set. A
// test that needs one of them off has to clear it itself.
_SAVEFILEOPTION SaveOptions(uint32_t flags = 0, int page = 0) {
    _SAVEFILEOPTION so;
    Y_GetDefaultSaveFileOption(&so);
    so.Flags |= flags;
    so.PageNumber = page;
    return so;
}

// Saves at 24 bits, with 60 as the quality argument for the two CMP formats and 80 for the rest.
// Using one value for both CMP formats is what lets a CMP page and a CMP file be compared exactly.
int Save(const std::string &path, Bitmap &bm, int format, uint32_t reqFlags = 0, _SAVEFILEOPTION so = SaveOptions(),
         FILESAVECALLBACK cb = nullptr, void *ud = nullptr) {
    return Y_SaveFile(path.c_str(), &bm.b, format, 24, format == FILE_TIF_CMP || format == FILE_CMP ? 60 : 80,
                      reqFlags, cb, ud, &so);
}

// The page's stream (its one strip), cut out with the offsets of its
// directory, decoded by djpeg.
Img DjpegOfPage(const std::string &path, int page) {
    uint16_t type;
    uint32_t count, jif = 0, len = 0;
    // 4 bytes means a single LONG, which also checks that the page has one strip. More strips
    // would not fit in the variable.
    EXPECT_EQ(ReadTag(path, 273, type, count, &jif, page), 4);
    EXPECT_EQ(ReadTag(path, 279, type, count, &len, page), 4);
    const std::vector<uint8_t> b = ReadFile(path);
    Img img;
    // The sum is made in 64 bits, since in 32 an offset of 0xFFFFFFF0 and a length of 0x20 would
    // wrap round to 0x10 and pass. A stream that is out of range or too short leaves the image
    // unfilled.
    if (jif + static_cast<uint64_t>(len) > b.size() || len < 4) return img;
    const std::string jpg = path + ".p" + std::to_string(page) + ".jpg";
    WriteFile(jpg, std::vector<uint8_t>(b.begin() + jif, b.begin() + jif + len));
    Sh("djpeg -dct int -nosmooth -pnm -outfile '" + jpg + ".pnm' '" + jpg + "'");
    EXPECT_TRUE(ReadPnm(jpg + ".pnm", img));
    return img;
}

// Returns what libtiff complains about beyond a few expected notices; an empty string is the good
// result.
std::string TiffinfoComplaints(const std::string &path) {
    // libtiff knows the JPEGInterchangeFormat tags only with compression 6
    // and reads no data of the private CMP compression; the hand-made
    // fixtures leave out YCbCrSubSampling
    return Output("tiffinfo -D '" + path + "' 2>&1 >/dev/null | grep -v -e 'Unknown field with tag 51[2-8]' "
                  "-e 'Compression scheme 34709 strip decoding is not implemented' -e JPEGFixupTagsSubsampling");
}

TEST(CmpTiffSave, PagesAppendedInsertedAndReplaced) {
    Bitmap a(48, 40), b(24, 16), c(32, 32);
    const std::string path = Dir() + "/save.tif";
    // A file left by an earlier run would change the page counts, so it is removed first.
    std::remove(path.c_str());
    ASSERT_EQ(Save(path, a, FILE_YORL2JTIF), YX_OK);
    ASSERT_EQ(Save(path, b, FILE_JTIF, SAVE_APPEND_PAGE), YX_OK);
    std::vector<uint32_t> two = Chain(path);
    ASSERT_EQ(two.size(), 2u);
    // insert before page 2, then replace page 1, then "replace" page 5 (appends)
    ASSERT_EQ(Save(path, c, FILE_JTIF, 0, SaveOptions(SAVEFILEOPTION_INSERTPAGE, 2)), YX_OK);
    std::vector<uint32_t> three = Chain(path);
    ASSERT_EQ(three.size(), 3u);
    // The inserted page goes in by its links alone: both old directories keep their offsets, and
    // only their positions and page numbers change.
    EXPECT_EQ(three[0], two[0]);
    EXPECT_EQ(three[2], two[1]);
    for (int pg = 1; pg <= 3; ++pg) EXPECT_EQ(PageIndex(path, pg), static_cast<uint32_t>(pg - 1));
    // Replacing page 1 must leave pages 2 and 3 at their offsets. Page 5 of a file with three
    // pages does not exist, so that save adds a fourth.
    ASSERT_EQ(Save(path, b, FILE_YORL1JTIF, 0, SaveOptions(SAVEFILEOPTION_REPLACEPAGE, 1)), YX_OK);
    ASSERT_EQ(Save(path, a, FILE_JTIF, 0, SaveOptions(SAVEFILEOPTION_REPLACEPAGE, 5)), YX_OK);
    const std::vector<uint32_t> chain = Chain(path);
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_EQ(chain[1], three[1]);
    EXPECT_EQ(chain[2], three[2]);
    EXPECT_EQ(TiffinfoComplaints(path), "");
    // every page: the engine's decode and djpeg's decode of the page's stream agree
    const int widths[4] = {24, 32, 24, 48};
    for (int pg = 1; pg <= 4; ++pg) {
        SCOPED_TRACE(pg);
        struct_file_information fi;
        ASSERT_EQ(Info(path, fi, pg), YX_OK);
        EXPECT_EQ(fi.Width, widths[pg - 1]);
        EXPECT_EQ(fi.TotalPages, 4);
        Img ours;
        ASSERT_EQ(LoadImg(path, ours, 24, pg), YX_OK);
        EXPECT_LE(MaxDiff(ours, DjpegOfPage(path, pg)), 3u);
    }
    const std::string dump = Output("tiffdump '" + path + "'");
    // The replaced page 1 was saved as FILE_YORL1JTIF, which has its chroma halved in both
    // directions; photometric 6 is YCbCr.
    EXPECT_NE(dump.find("YCbCrSubsampling (530) SHORT (3) 2<2 2>"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Photometric (262) SHORT (3) 1<6>"), std::string::npos);
}

TEST(CmpTiffSave, ByteOrdersGrayAndCmpPages) {
    Bitmap a(40, 24);
    const std::string path = Dir() + "/save_mm.tif";
    std::remove(path.c_str());
    // The first save makes the file 'MM' through this flag. The two appending saves below do not
    // set it.
    _SAVEFILEOPTION so = SaveOptions(0x40000);
    ASSERT_EQ(Save(path, a, FILE_JTIF, 0, so), YX_OK);
    // an 'MM' file stays 'MM' when appended to, whatever the options say
    ASSERT_EQ(Y_SaveFile(path.c_str(), &a.b, FILE_JTIF, 8, 70, SAVE_APPEND_PAGE, nullptr, nullptr, nullptr), YX_OK);
    ASSERT_EQ(Save(path, a, FILE_TIF_CMP, SAVE_APPEND_PAGE), YX_OK);
    EXPECT_EQ(ReadFile(path)[0], 'M');
    EXPECT_EQ(Chain(path).size(), 3u);
    EXPECT_EQ(TiffinfoComplaints(path), "");
    struct_file_information fi;
    ASSERT_EQ(Info(path, fi, 2), YX_OK);
    // The second page was saved at 8 bits and must be reported as gray, not widened to 24.
    EXPECT_EQ(fi.BitsPerPixel, 8);
    ASSERT_EQ(Info(path, fi, 3), YX_OK);
    EXPECT_EQ(fi.Format, FILE_TIF_CMP);
    Img page1, page2, page3;
    ASSERT_EQ(LoadImg(path, page1, 24, 1), YX_OK);
    EXPECT_LE(MaxDiff(page1, DjpegOfPage(path, 1)), 3u);
    ASSERT_EQ(LoadImg(path, page2, 24, 2), YX_OK);
    EXPECT_LE(MaxDiff(page2, DjpegOfPage(path, 2)), 3u);
    ASSERT_EQ(LoadImg(path, page3, 24, 3), YX_OK);
    // the CMP page decodes as the same picture saved as a CMP file does
    const std::string cmp = Dir() + "/same.cmp";
    ASSERT_EQ(Save(cmp, a, FILE_CMP), YX_OK);
    Img plain;
    ASSERT_EQ(LoadImg(cmp, plain, 24, 1), YX_OK);
    // No tolerance here: the same decoder reads the same picture coded with the same settings, so
    // wrapping it in a TIFF page must not change a single pixel.
    EXPECT_EQ(MaxDiff(page3, plain), 0u);
}

// Our compression 7 pages are strips libtiff decodes: tiffcp turns each
// form into plain samples without a complaint, and where no chroma is
// subsampled (libtiff smooths it) to our own pixels.
TEST(CmpTiffSave, LibtiffDecodesOurJpegPages) {
    // 72 x 50 is no multiple of 16 in either direction, so the padding of the last coded blocks is
    // part of the test.
    Bitmap a(72, 50);
    struct Form {
        int format, bits;
        bool compare;
    };
    const Form forms[] = {{FILE_JTIF, 24, true}, {FILE_JTIF, 8, true}, {FILE_YORL1JTIF, 24, false}, {FILE_YORL2JTIF, 24, false}};
    for (const Form &f : forms) {
        SCOPED_TRACE(std::to_string(f.format) + "/" + std::to_string(f.bits));
        const std::string path = Dir() + "/ours_for_libtiff.tif";
        std::remove(path.c_str());
        ASSERT_EQ(Y_SaveFile(path.c_str(), &a.b, f.format, f.bits, 40, 0, nullptr, nullptr, nullptr), YX_OK);
        // Unlike TiffinfoComplaints this filters nothing: the codec's own JPEG pages have to
        // satisfy libtiff without exceptions.
        EXPECT_EQ(Output("tiffinfo -D '" + path + "' 2>&1 >/dev/null"), "");
        EXPECT_EQ(Output("tiffcp -c none '" + path + "' '" + path + ".none.tif' 2>&1"), "");
        Sh("tifftopnm '" + path + ".none.tif' > '" + path + ".pnm' 2>/dev/null");
        Img ref, ours;
        ASSERT_TRUE(ReadPnm(path + ".pnm", ref));
        ASSERT_EQ(LoadImg(path, ours), YX_OK);
        // Width and height in one number, 72050 for this picture. It tells sizes apart as long as
        // the height stays below 1000.
        EXPECT_EQ(ref.w * 1000 + ref.h, ours.w * 1000 + ours.h);
        if (f.compare) EXPECT_LE(MaxDiff(ours, ref), 3u);
    }
}

// A save callback that delivers rows from the bitmap in pUser and gives up at row 20. For a
// picture 40 rows high the save so fails after rows 0 to 19, when part of the page has been coded.
// The negative value must come out of Y_SaveFile unchanged.
int StopAtRow(struct_YORL_Bitmap *, void *pBuffer, uint32_t uRow, uint32_t, void *pUser) {
    auto *src = static_cast<struct_YORL_Bitmap *>(pUser);
    if (uRow >= 20) return -99;
    Y_AccessBitmap(src);
    Y_GetBitmapRow(src, pBuffer, static_cast<int>(uRow), static_cast<uint32_t>(src->nBytesPerLine));
    Y_ReleaseBitmap(src);
    return 1;
}

TEST(CmpTiffSave, RefusedOrFailedSavesLeaveExistingFilesAlone) {
    Bitmap a(48, 40);
    // not a TIFF file: appending refuses it, never replaces it
    const std::string jpg = Dir() + "/notiff.jpg";
    WriteFile(jpg, Fx().colour);
    // The refusal must come before anything is written, since the file here is an intact JPEG that
    // the user would lose.
    EXPECT_EQ(Save(jpg, a, FILE_JTIF, SAVE_APPEND_PAGE), -9);
    EXPECT_EQ(ReadFile(jpg), Fx().colour);
    // a chain that loops
    std::vector<uint32_t> dirs;
    std::vector<uint8_t> b = MakeTiff({ColourPage(), GrayPage()}, false, &dirs);
    const uint32_t n = Get16(b, dirs[1], false);
    // The second and last directory is linked back to the first. Without an end to the chain there
    // is no place to append, and the file has to stay as it was.
    for (int i = 0; i < 4; ++i) b[dirs[1] + 2 + 12 * n + i] = static_cast<uint8_t>(dirs[0] >> (8 * i));
    const std::string loop = Dir() + "/loop.tif";
    WriteFile(loop, b);
    EXPECT_EQ(Save(loop, a, FILE_JTIF, SAVE_APPEND_PAGE), -9);
    EXPECT_EQ(ReadFile(loop), b);
    // an empty file is created
    const std::string empty = Dir() + "/empty.tif";
    WriteFile(empty, {});
    EXPECT_EQ(Save(empty, a, FILE_JTIF, SAVE_APPEND_PAGE), YX_OK);
    EXPECT_EQ(Chain(empty).size(), 1u);
    // an odd length gets a pad byte: the new directory starts even
    std::vector<uint8_t> odd = MakeTiff({GrayPage()}, true);
    // MakeTiff may end on an even length, so one byte is added when needed to make sure the odd
    // case is tested.
    if (!(odd.size() & 1)) odd.push_back(0);
    const std::string oddPath = Dir() + "/odd.tif";
    WriteFile(oddPath, odd);
    ASSERT_EQ(Save(oddPath, a, FILE_JTIF, SAVE_APPEND_PAGE), YX_OK);
    const std::vector<uint32_t> oddChain = Chain(oddPath);
    ASSERT_EQ(oddChain.size(), 2u);
    // The directory starts right after the pad byte: a file of 1001 bytes gets its new directory
    // at 1002.
    EXPECT_EQ(oddChain[1], odd.size() + 1);
    EXPECT_EQ(ReadFile(oddPath)[0], 'M');
    // a save that fails half-way: the file's chain is the old one
    const std::string path = ThreePages("failing.tif", false);
    const std::vector<uint32_t> before = Chain(path);
    // Appending and inserting are tried in turn on the same file. Data may have been added at its
    // end, but the links must not change before the page is complete, so chain, page numbers and
    // pictures are compared and not the length.
    EXPECT_EQ(Save(path, a, FILE_JTIF, SAVE_APPEND_PAGE, SaveOptions(), StopAtRow, &a.b), -99);
    EXPECT_EQ(Save(path, a, FILE_JTIF, 0, SaveOptions(SAVEFILEOPTION_INSERTPAGE, 1), StopAtRow, &a.b), -99);
    EXPECT_EQ(Chain(path), before);
    EXPECT_EQ(TiffinfoComplaints(path), "");
    for (int pg = 1; pg <= 3; ++pg) EXPECT_EQ(PageIndex(path, pg), static_cast<uint32_t>(pg - 1));
    Img img;
    ASSERT_EQ(LoadImg(path, img, 24, 3), YX_OK);
    EXPECT_LE(MaxDiff(img, Fx().refColour2), 3u);
}

// ---- comments -------------------------------------------------------------------------------------

int Comment(const std::string &path, int n, void *buf, int size) {
    // Returns the full length of the comment, 0 when a JPEG file does not have it, or a negative
    // status. The null options leave the choice of page to the engine, which for a TIFF file means
    // the first.
    return Y_ReadFileComment(path.c_str(), n, buf, size, nullptr);
}

TEST(CmpTiffComments, JpegCommentSegmentsBothWays) {
    const std::string d = Dir();
    // two comment segments: the last one counts
    Sh("wrjpgcom -comment 'first one' " + Fx().colourJpg + " > " + d + "/com1.jpg");
    Sh("wrjpgcom -comment 'the second comment' " + d + "/com1.jpg > " + d + "/com2.jpg");
    char buf[64] = {};
    // Without a buffer only the length comes back, so a caller can allocate first. "the second
    // comment" has 18 characters, and no NUL is counted for a JPEG comment.
    EXPECT_EQ(Comment(d + "/com2.jpg", CMNT_SZDESC, nullptr, 0), 18);
    EXPECT_EQ(Comment(d + "/com2.jpg", CMNT_SZDESC, buf, sizeof buf), 18);
    EXPECT_EQ(std::string(buf, 18), "the second comment");
    // a short buffer takes what fits and the length still says all
    char small[4] = {};
    EXPECT_EQ(Comment(d + "/com2.jpg", CMNT_SZDESC, small, 4), 18);
    EXPECT_EQ(std::string(small, 4), "the ");
    EXPECT_EQ(Comment(Fx().colourJpg, CMNT_SZDESC, buf, sizeof buf), 0);
    // written by the codec, read by rdjpgcom
    Bitmap a(24, 16);
    const char text[] = "made by yorvex";
    // The NUL is left out, so the segment holds 14 characters and rdjpgcom shows just the text.
    ASSERT_EQ(Y_SetComment(CMNT_SZDESC, text, sizeof text - 1), static_cast<int>(sizeof text - 1));
    const std::string ours = d + "/ourcom.jpg";
    ASSERT_EQ(Save(ours, a, FILE_JFIF), YX_OK);
    Y_SetComment(CMNT_SZDESC, nullptr, 0);
    EXPECT_NE(Output("rdjpgcom '" + ours + "'").find("made by yorvex"), std::string::npos);
    EXPECT_EQ(Comment(ours, CMNT_SZDESC, buf, sizeof buf), static_cast<int>(sizeof text - 1));
}

TEST(CmpTiffComments, ExifAndGpsCommentsOfExiftoolFiles) {
    const std::string d = Dir();
    const std::string x = d + "/exif.jpg";
    WriteFile(x, Fx().colour);
    // The # after MeteringMode makes exiftool take 5 as the raw number and not as a name. The
    // degrees are given as 48.5, which exiftool stores as separate rationals.
    Sh("exiftool -q -overwrite_original -Make=Yorvex -Model=M1 -Artist=Ann -ExposureTime=1/125 -FNumber=2.8 "
       "-ISO=200 -MeteringMode#=5 -FocalPlaneXResolution=100 -FocalPlaneResolutionUnit=cm -GPSLatitude=48.5 "
       "-GPSLatitudeRef=N -UserComment=hello '" + x + "'");
    char buf[64] = {};
    // Exif text is stored with its NUL, so "Yorvex" counts 7, unlike the text of a JPEG comment
    // segment.
    EXPECT_EQ(Comment(x, CMNT_SZMAKE, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "Yorvex");
    EXPECT_EQ(Comment(x, CMNT_SZARTIST, buf, sizeof buf), 4);
    uint32_t r[6] = {};
    EXPECT_EQ(Comment(x, CMNT_EXPOSURETIME, r, sizeof r), 8);
    // An exact comparison works because dividing numerator by denominator rounds just as 1.0 / 125
    // does, even if the fraction was stored unreduced.
    EXPECT_EQ(static_cast<double>(r[0]) / r[1], 1.0 / 125);
    EXPECT_EQ(Comment(x, CMNT_FNUMBER, r, sizeof r), 8);
    EXPECT_DOUBLE_EQ(static_cast<double>(r[0]) / r[1], 2.8);
    uint16_t sv[2] = {};
    EXPECT_EQ(Comment(x, CMNT_ISOSPEEDRATINGS, sv, sizeof sv), 2);
    EXPECT_EQ(sv[0], 200);
    EXPECT_EQ(Comment(x, CMNT_METERINGMODE, sv, sizeof sv), 2);
    EXPECT_EQ(sv[0], 5);
    // 100 per centimetre reads as 254 per inch
    EXPECT_EQ(Comment(x, CMNT_FOCALPLANEXRESOLUTION, r, sizeof r), 8);
    EXPECT_EQ(static_cast<double>(r[0]) / r[1], 254.0);
    EXPECT_EQ(Comment(x, CMNT_GPSLATITUDE, r, sizeof r), 24);
    // Three rationals for degrees, minutes and seconds: 48 + 30 / 60 = 48.5. The seconds are zero
    // and left out of the sum.
    EXPECT_DOUBLE_EQ(static_cast<double>(r[0]) / r[1] + static_cast<double>(r[2]) / r[3] / 60, 48.5);
    EXPECT_EQ(Comment(x, CMNT_GPSLATITUDEREF, buf, sizeof buf), 2);
    EXPECT_STREQ(buf, "N");
    // Exif puts an 8-byte character code before the text, and "hello" adds 5.
    EXPECT_EQ(Comment(x, CMNT_USERCOMMENT, nullptr, 0), 13); // character code and text
    // absent comments and comments without a home
    EXPECT_EQ(Comment(x, CMNT_SZCOPYRIGHT, buf, sizeof buf), 0);
    EXPECT_EQ(Comment(x, CMNT_GPSALTITUDE, r, sizeof r), 0);
    // This comment has no tag in an Exif file, so asking for it is an error in the call and not
    // just an absent value.
    EXPECT_EQ(Comment(x, CMNT_SZPATIENTNAME, buf, sizeof buf), YX_ERR_PARAMETER);
}

TEST(CmpTiffComments, TiffPagesKeepTheirOwnComments) {
    PageSpec p1 = ColourPage(), p2 = GrayPage();
    p1.extra.push_back({270, 2, {}, std::string("first page", 11)});
    p2.extra.push_back({270, 2, {}, std::string("2nd", 4)});
    // Tag 271 should be text. Stored as a SHORT, it must give the status for a wrong type, -140,
    // and not be handed out as characters.
    p2.extra.push_back({271, 3, {5}, {}}); // Make of the wrong type
    const std::string path = Dir() + "/comments.tif";
    WriteFile(path, MakeTiff({p1, p2}, true));
    char buf[32] = {};
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.PageNumber = 2;
    EXPECT_EQ(Y_ReadFileComment(path.c_str(), CMNT_SZDESC, buf, sizeof buf, &lo), 4);
    EXPECT_STREQ(buf, "2nd");
    EXPECT_EQ(Y_ReadFileComment(path.c_str(), CMNT_SZMAKE, buf, sizeof buf, &lo), -140);
    // A TIFF page answers an absent comment with -404, as for an absent tag, while a JPEG file
    // answers 0.
    EXPECT_EQ(Y_ReadFileComment(path.c_str(), CMNT_FNUMBER, buf, sizeof buf, &lo), -404);
    // No options are passed here, so the text of page 1 comes back even though page 2 has one of
    // its own.
    EXPECT_EQ(Comment(path, CMNT_SZDESC, buf, sizeof buf), 11);
    EXPECT_STREQ(buf, "first page");
}

// ---- stamps -----------------------------------------------------------------------------------------

int ReadStamp(const std::string &path, Img &img, int page = 1) {
    // Starts as an empty bitmap, which the engine fills in the size and depth of the stamp.
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.PageNumber = page;
    const int s = Y_ReadFileStamp(path.c_str(), &bmp, &lo);
    if (s != YX_OK) return s;
    img.w = bmp.nWidth;
    img.h = bmp.nHeight;
    // The result has three channels even for a gray stamp, top row first and red first, whatever
    // the bitmap's layout.
    img.channels = 3;
    img.maxval = 255;
    img.v.assign(static_cast<size_t>(img.w) * img.h * 3, 0);
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < img.h; ++y) {
        // In a bottom-left bitmap the first stored row is the lowest one, so with 12 rows the top
        // row is read from index 11.
        const int stored = bmp.nViewPerspective == BOTTOM_LEFT ? img.h - 1 - y : y;
        Y_GetBitmapRow(&bmp, row.data(), stored, static_cast<uint32_t>(row.size()));
        for (int x = 0; x < img.w; ++x)
            for (int c = 0; c < 3; ++c) {
                // deep stamps come back blue first
                const int from = bmp.nBitsPerPixel == 24 ? (bmp.nOrder == ORDER_BGR ? 2 - c : c) : 0;
                // At 24 bits a blue-first bitmap has its outer channels swapped through from. At
                // other depths one byte per pixel is read and repeated in all three channels.
                img.v[(static_cast<size_t>(y) * img.w + x) * 3 + c] = bmp.nBitsPerPixel == 24 ? row[3 * x + from] : row[x];
            }
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return YX_OK;
}

// An Exif segment holding a TIFF body, placed right after the start of a JPEG.
std::vector<uint8_t> WithExif(const std::vector<uint8_t> &jpeg, const std::vector<uint8_t> &body) {
    // The segment goes directly behind the two bytes of the start marker, and the rest of the JPEG
    // follows unchanged.
    std::vector<uint8_t> out;
    out.reserve(jpeg.size() + body.size() + 10);
    out.insert(out.end(), jpeg.begin(), jpeg.begin() + 2);
    // The length counts its own two bytes, the six of "Exif" and its zeros, and the body, but not
    // the marker. It has 16 bits, so the body may have at most 65527 bytes. JPEG lengths are
    // big-endian even when the TIFF body is 'II'.
    const size_t n = body.size() + 8;
    const uint8_t head[] = {0xFF, 0xE1, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), 'E', 'x', 'i', 'f', 0, 0};
    out.insert(out.end(), head, head + sizeof head);
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(CmpTiffStamps, ExiftoolThumbnailsDecodeAsDjpegDoes) {
    const std::string d = Dir();
    // This test uses c2.ppm, which Fx writes. Without the call it would fail when run alone.
    Fx(); // the source pictures
    Sh("cjpeg -quality 90 " + d + "/c2.ppm > " + d + "/thumb.jpg");
    Sh("djpeg -dct int -nosmooth -pnm -outfile " + d + "/thumb.pnm " + d + "/thumb.jpg");
    const std::string x = d + "/withthumb.jpg";
    WriteFile(x, Fx().colour);
    // The quotes keep the shell from taking < as a redirection; exiftool uses <= to load a tag
    // from a file.
    Sh("exiftool -q -overwrite_original '-ThumbnailImage<=" + d + "/thumb.jpg' " + x);
    Img stamp, ref;
    ASSERT_TRUE(ReadPnm(d + "/thumb.pnm", ref));
    ASSERT_EQ(ReadStamp(x, stamp), YX_OK);
    EXPECT_LE(MaxDiff(stamp, ref), 3u);
    // no stamp anywhere
    EXPECT_EQ(ReadStamp(Fx().colourJpg, stamp), -65);
}

TEST(CmpTiffStamps, UncompressedExifThumbnails) {
    // RGB, 3 x 2, and YCbCr 2 x 1 with neutral chroma, 3 x 1
    const std::string rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 127, 1, 2, 3, 4, 5};
    // The raw samples go into the jpeg member, with compression 1 (none) and photometric 2 (RGB):
    // 3 x 2 pixels of three bytes are the 18 above.
    PageSpec thumb{std::vector<uint8_t>(rgb.begin(), rgb.end()), 3, 2, 3, {}, false, 1, 2};
    // Exif describes the main picture in the first directory and the thumbnail in the second, so
    // the gray page only fills the first place.
    const std::vector<uint8_t> body = MakeTiff({GrayPage(), thumb}, false);
    const std::string path = Dir() + "/rawthumb.jpg";
    WriteFile(path, WithExif(Fx().colour, body));
    Img stamp;
    ASSERT_EQ(ReadStamp(path, stamp), YX_OK);
    ASSERT_EQ(stamp.w, 3);
    ASSERT_EQ(stamp.h, 2);
    for (size_t i = 0; i < rgb.size(); ++i) EXPECT_EQ(stamp.v[i], static_cast<uint32_t>(rgb[i])) << i;
    // With 2x1 sampling each unit is two Y values, then Cb and Cr. A width of 3 needs two units, 8
    // bytes, and the Y of 0 in the second unit is padding that must not show up in the picture.
    const std::string ycc = {10, 100, static_cast<char>(128), static_cast<char>(128), 50, 0, static_cast<char>(128), static_cast<char>(128)};
    PageSpec ythumb{std::vector<uint8_t>(ycc.begin(), ycc.end()), 3, 1, 3, {{530, 3, {2, 1}, {}}}, false, 1, 6};
    const std::string ypath = Dir() + "/yccthumb.jpg";
    WriteFile(ypath, WithExif(Fx().colour, MakeTiff({GrayPage(), ythumb}, true)));
    ASSERT_EQ(ReadStamp(ypath, stamp), YX_OK);
    ASSERT_EQ(stamp.w, 3);
    // Chroma of 128 is neutral, so each pixel comes out gray with its own Y value and the
    // conversion to RGB has nothing to round.
    const uint32_t grays[3] = {10, 100, 50};
    for (int x = 0; x < 3; ++x)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(stamp.v[static_cast<size_t>(3 * x + c)], grays[x]) << x;
}

TEST(CmpTiffStamps, StampsSavedWithPagesComeBack) {
    Bitmap a(48, 40);
    _SAVEFILEOPTION so = SaveOptions(SAVEFILEOPTION_STAMP);
    // Neither the picture's size nor its proportions, so a stamp that merely repeats the page or
    // ignores the request would be noticed.
    so.StampWidth = 16;
    so.StampHeight = 12;
    so.StampBits = 24;
    for (int format : {FILE_JFIF, FILE_CMP, FILE_TIF_CMP}) {
        SCOPED_TRACE(format);
        const std::string path = Dir() + "/stamped" + std::to_string(format);
        std::remove(path.c_str());
        ASSERT_EQ(Save(path, a, format, 0, so), YX_OK);
        Img stamp;
        ASSERT_EQ(ReadStamp(path, stamp), YX_OK);
        EXPECT_EQ(stamp.w, 16);
        EXPECT_EQ(stamp.h, 12);
    }
}

// ---- Exif bodies of saves -------------------------------------------------------------------------

struct StagedComments {
    // Stages the comments for the saves that follow, for as long as the object lives. The
    // destructor runs even when an ASSERT leaves the test early, so they cannot leak into other
    // tests.
    StagedComments() {
        // Text lengths include the NUL: 7, 12 and 20 bytes here.
        Y_SetComment(CMNT_SZMAKE, "Yorvex", 7);
        Y_SetComment(CMNT_SZARTIST, "Ann Example", 12);
        Y_SetComment(CMNT_SZDATETIMEORIGINAL, "2024:01:02 03:04:05", 20);
        const uint32_t exposure[2] = {1, 250};
        Y_SetComment(CMNT_EXPOSURETIME, exposure, 8);
        const uint16_t iso = 400;
        Y_SetComment(CMNT_ISOSPEEDRATINGS, &iso, 2);
        // Three rationals, 48/1, 30/1 and 0/1, for 48 degrees 30 minutes. exiftool should print
        // them as 48 deg 30' 0.00".
        const uint32_t lat[6] = {48, 1, 30, 1, 0, 1};
        Y_SetComment(CMNT_GPSLATITUDE, lat, 24);
        Y_SetComment(CMNT_GPSLATITUDEREF, "N", 2);
        const uint32_t lon[5] = {11, 1, 0, 1, 0}; // 20 bytes, not the 24 of three rationals
        Y_SetComment(CMNT_GPSLONGITUDE, lon, 20);
    }
    ~StagedComments() {
        // Must name each comment that the constructor stages; one that is added there and
        // forgotten here stays staged for later tests.
        for (int c : {CMNT_SZMAKE, CMNT_SZARTIST, CMNT_SZDATETIMEORIGINAL, CMNT_EXPOSURETIME, CMNT_ISOSPEEDRATINGS,
                      CMNT_GPSLATITUDE, CMNT_GPSLATITUDEREF, CMNT_GPSLONGITUDE})
            Y_SetComment(static_cast<uint32_t>(c), nullptr, 0);
    }
};

TEST(CmpTiffExif, BodiesReadByExiftoolAndExiv2) {
    Bitmap a(48, 40);
    StagedComments staged;
    for (bool mm : {false, true}) {
        SCOPED_TRACE(mm ? "MM" : "II");
        const std::string path = Dir() + (mm ? "/exif_mm.jpg" : "/exif_ii.jpg");
        ASSERT_EQ(Save(path, a, FILE_EXIF_JPEG, 0, SaveOptions(mm ? 0x40000 : 0)), YX_OK);
        // -a shows duplicates too, -G1 the directory each tag is in, -s the tag names. The
        // directory matters: an exposure time written to IFD0 would be readable and still wrong.
        // The expected lines include exiftool's column padding.
        const std::string et = Output("exiftool -a -G1 -s '" + path + "' 2>&1");
        for (const char *want : {"[IFD0]          Make                            : Yorvex",
                                 "[IFD0]          Artist                          : Ann Example",
                                 "[ExifIFD]       ExposureTime                    : 1/250",
                                 "[ExifIFD]       ISO                             : 400",
                                 "[ExifIFD]       ExifVersion                     : 0200",
                                 "[ExifIFD]       DateTimeOriginal                : 2024:01:02 03:04:05",
                                 "[ExifIFD]       ExifImageWidth                  : 48",
                                 "[GPS]           GPSLatitudeRef                  : North",
                                 "[GPS]           GPSLatitude                     : 48 deg 30' 0.00\""})
            EXPECT_NE(et.find(want), std::string::npos) << want << "\n" << et;
        // The space after the name keeps GPSLongitudeRef from matching.
        EXPECT_EQ(et.find("GPSLongitude "), std::string::npos) << "a comment of the wrong length is left out";
        EXPECT_EQ(et.find("Warning"), std::string::npos) << et;
        const std::string ev = Output("exiv2 -pa '" + path + "' 2>&1");
        for (const char *want : {"Exif.Image.Make                              Ascii       7  Yorvex",
                                 "Exif.Photo.ISOSpeedRatings                   Short       1  400",
                                 "Exif.Photo.ExposureTime                      Rational    1  1/250 s",
                                 "Exif.GPSInfo.GPSLatitudeRef                  Ascii       2  North"})
            EXPECT_NE(ev.find(want), std::string::npos) << want << "\n" << ev;
        // and the codec reads its own comments back
        uint32_t r[2] = {};
        EXPECT_EQ(Comment(path, CMNT_EXPOSURETIME, r, sizeof r), 8);
        // The staged fraction 1/250 has to come back with its own denominator, not as an equal or
        // rounded value.
        EXPECT_EQ(r[1], 250u);
        Img ours, ref;
        ASSERT_EQ(LoadImg(path, ours), YX_OK);
        // djpeg has to skip the Exif segment and decode the same picture, which shows that the
        // segment's length is right.
        Sh("djpeg -dct int -nosmooth -pnm -outfile '" + path + ".pnm' '" + path + "'");
        ASSERT_TRUE(ReadPnm(path + ".pnm", ref));
        EXPECT_LE(MaxDiff(ours, ref), 3u);
    }
}

TEST(CmpTiffExif, ThumbnailsJpegCodedOrUncompressed) {
    Bitmap a(48, 40);
    struct Case {
        const char *name;
        uint32_t flags;
    } cases[] = {{"jpeg", SAVEFILEOPTION_DEFAULT}, {"rgb", 0}, {"ycc", 0x200}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        _SAVEFILEOPTION so = SaveOptions(SAVEFILEOPTION_STAMP);
        // SaveOptions starts from the engine's defaults, so SAVEFILEOPTION_DEFAULT is taken out
        // first and comes back only in the case that lists it. Left in, it would be set in the two
        // uncompressed cases as well.
        so.Flags = (so.Flags & ~SAVEFILEOPTION_DEFAULT) | SAVEFILEOPTION_STAMP | c.flags;
        so.StampWidth = 16;
        so.StampHeight = 12;
        so.StampBits = 24;
        const std::string path = Dir() + "/exifthumb_" + c.name + ".jpg";
        ASSERT_EQ(Save(path, a, FILE_EXIF_JPEG_411, 0, so), YX_OK);
        Img stamp;
        ASSERT_EQ(ReadStamp(path, stamp), YX_OK);
        // the engine makes Exif stamps in their own size
        EXPECT_EQ(stamp.w, 160);
        EXPECT_EQ(stamp.h, 120);
        const std::string et = Output("exiftool -a -G1 -s '" + path + "' 2>&1");
        EXPECT_EQ(et.find("Warning"), std::string::npos) << et;
        // A JPEG thumbnail can be cut out by exiftool and decoded by djpeg as a reference. For the
        // uncompressed ones the photometric value that exiftool prints is checked instead.
        if (std::string(c.name) == "jpeg") {
            Sh("exiftool -b -ThumbnailImage '" + path + "' > '" + path + ".thumb.jpg'");
            Sh("djpeg -dct int -nosmooth -pnm -outfile '" + path + ".thumb.pnm' '" + path + ".thumb.jpg'");
            Img ref;
            ASSERT_TRUE(ReadPnm(path + ".thumb.pnm", ref));
            EXPECT_LE(MaxDiff(stamp, ref), 3u);
        } else {
            EXPECT_NE(et.find(c.name == std::string("rgb") ? "PhotometricInterpretation       : RGB"
                                                           : "PhotometricInterpretation       : YCbCr"),
                      std::string::npos)
                << et;
        }
    }
}

} // namespace
