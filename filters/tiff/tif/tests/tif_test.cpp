// TIFF reading: files made by libtiff, netpbm and ImageMagick load to the
// pixels libtiff's own tools decode; the directory reader's rules, the
// decoders' edge cases and files that lie are checked on files built here.
#include "flt_test_util.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

using namespace flttest;

namespace {

// ---- a small TIFF writer for hand-made files --------------------------------------
struct Tiff {
    // Selects big-endian output, with the MM mark in the header. Values are encoded the moment a
    // field is added, so this must be set before the first Short, Long or Rational call; Page does
    // so before adding anything.
    bool big = false;
    // One directory entry. The count is written as it stands and is not checked against the bytes,
    // which lets a test claim far more values than it supplies.
    struct Field {
        uint16_t tag, type;
        uint32_t count;
        std::vector<uint8_t> bytes; // values in file order
        bool stripOffsets = false;  // LONG values relative to the image data
    };
    std::vector<Field> fields;
    std::vector<uint8_t> data; // image data, placed right after the header
    int64_t nextIfd = 0;       // 0 ends the chain; -1 points at this directory itself

    // Appends two bytes in the file's byte order: 0x1234 becomes 12 34 when big is set and 34 12
    // otherwise. Bits above the low 16 are dropped.
    void Put16(std::vector<uint8_t> &b, uint32_t v) const {
        if (big) b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
        else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    }
    void Put32(std::vector<uint8_t> &b, uint32_t v) const {
        if (big) b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }
    // Adds a field of 16-bit values (type 3). It does not look for an earlier field with the same
    // tag, so adding one twice puts two entries in the directory. Use Set to replace a field.
    Tiff &Short(uint16_t tag, std::vector<uint32_t> v) {
        Field f{tag, 3, uint32_t(v.size()), {}};
        for (auto x : v) Put16(f.bytes, x);
        fields.push_back(f);
        return *this;
    }
    Tiff &Long(uint16_t tag, std::vector<uint32_t> v) {
        Field f{tag, 4, uint32_t(v.size()), {}};
        for (auto x : v) Put32(f.bytes, x);
        fields.push_back(f);
        return *this;
    }
    // Type 5: each value is a numerator followed by a denominator, eight bytes in all, so even a
    // single rational is stored outside its directory entry.
    Tiff &Rational(uint16_t tag, std::vector<std::pair<uint32_t, uint32_t>> v) {
        Field f{tag, 5, uint32_t(v.size()), {}};
        for (auto [n, d] : v) Put32(f.bytes, n), Put32(f.bytes, d);
        fields.push_back(f);
        return *this;
    }
    // StripOffsets relative to the image data.
    Tiff &Strips(std::vector<uint32_t> offsets, std::vector<uint32_t> counts) {
        // The mark goes on the field just pushed, so it must be set before the byte counts are
        // added. Build then turns the relative offsets into file offsets.
        Long(273, offsets);
        fields.back().stripOffsets = true;
        return Long(279, counts);
    }
    // A gray or colour page of w x h with the given samples, uncompressed.
    static Tiff Page(uint32_t w, uint32_t h, std::vector<uint32_t> bits, uint32_t photometric,
                     std::vector<uint8_t> pixels, bool big = false) {
        // Describes all the pixels as one strip: RowsPerStrip equals the height, the offset is 0
        // and the byte count is the size of the data. The sample count comes from the number of
        // entries in bits, so {8, 8, 8} means three samples per pixel.
        Tiff t;
        t.big = big;
        // The pixels have to be in place before the Strips call below, which takes the byte count
        // from the size of this vector.
        t.data = std::move(pixels);
        t.Long(256, {w}).Long(257, {h}).Short(258, bits).Short(259, {1}).Short(262, {photometric});
        t.Short(277, {uint32_t(bits.size())}).Long(278, {h}).Strips({0}, {uint32_t(t.data.size())});
        return t;
    }
    // Removes every field with this tag and adds one 16-bit value instead. A tag that held several
    // values, such as the bit depths of an RGB page, is left with a count of 1.
    Tiff &Set(uint16_t tag, uint32_t v) {
        fields.erase(std::remove_if(fields.begin(), fields.end(), [&](const Field &f) { return f.tag == tag; }),
                     fields.end());
        return Short(tag, {v});
    }
    // Lays the file out as an 8-byte header, the image data, the values too long for their entries
    // and, last, the directory. Because the directory is at the end, trimming a built file damages
    // it first.
    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> b;
        b.insert(b.end(), big ? std::initializer_list<uint8_t>{'M', 'M'} : std::initializer_list<uint8_t>{'I', 'I'});
        Put16(b, 42);
        Put32(b, 0); // patched below
        b.insert(b.end(), data.begin(), data.end());
        // TIFF wants value and directory offsets to be even, so an odd length gets a padding byte
        // here and again after each block of values.
        if (b.size() & 1) b.push_back(0);
        // Working on a copy keeps Build const and the stored strip offsets relative, so a test can
        // change a field and build the same object again.
        auto sorted = fields;
        // TIFF directories are in ascending tag order, whatever order the test added the fields
        // in. The stable sort keeps entries with the same tag in the order they were added.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Field &a, const Field &c) { return a.tag < c.tag; });
        std::vector<uint32_t> valueAt(sorted.size(), 0);
        for (size_t i = 0; i < sorted.size(); ++i) {
            auto &f = sorted[i];
            // The image data begins right after the 8-byte header, so each relative offset grows
            // by 8: {0, 2, 4} is written as {8, 10, 12}. The bytes are decoded and encoded again
            // in the file's byte order.
            if (f.stripOffsets) {
                std::vector<uint8_t> v;
                for (uint32_t k = 0; k < f.count; ++k) {
                    const uint8_t *p = f.bytes.data() + 4 * k;
                    uint32_t rel = big ? (p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]) : (p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
                    Put32(v, rel + 8);
                }
                f.bytes = v;
            }
            // A value of up to four bytes sits in the entry itself, and a longer one is stored
            // here and referred to by offset. Two shorts fit; three take six bytes and do not. The
            // test is on the real byte length, not on the claimed count.
            if (f.bytes.size() > 4) {
                valueAt[i] = uint32_t(b.size());
                b.insert(b.end(), f.bytes.begin(), f.bytes.end());
                if (b.size() & 1) b.push_back(0);
            }
        }
        // The directory's position is known only now, after the data and the long values, so the
        // header's bytes 4 to 7 are overwritten with it.
        const uint32_t ifd = uint32_t(b.size());
        std::vector<uint8_t> h;
        Put32(h, ifd);
        std::copy(h.begin(), h.end(), b.begin() + 4);
        Put16(b, uint32_t(sorted.size()));
        for (size_t i = 0; i < sorted.size(); ++i) {
            const auto &f = sorted[i];
            Put16(b, f.tag);
            Put16(b, f.type);
            Put32(b, f.count);
            if (f.bytes.size() > 4) {
                // The second pass over the sorted fields must make the same choice as the first:
                // valueAt holds an offset just for the fields that were longer than four bytes.
                Put32(b, valueAt[i]);
            } else {
                std::vector<uint8_t> v = f.bytes;
                // Short values are left-justified in the four-byte slot and the rest is zero: a
                // big-endian short 5 becomes 00 05 00 00.
                v.resize(4, 0);
                b.insert(b.end(), v.begin(), v.end());
            }
        }
        // With nextIfd at -1 the directory's own offset is written, which makes a chain that never
        // ends.
        Put32(b, nextIfd < 0 ? ifd : uint32_t(nextIfd));
        return b;
    }
};

// Shares one temporary directory of source pictures among the tests. They are made by command-line
// tools, so ImageMagick, netpbm and the libtiff tools must be installed. Tests add files of their
// own beside the sources and must not overwrite those.
class Tif : public ::testing::Test {
protected:
    // Runs once before the first test. The order matters, since each picture is made from an
    // earlier one: the 150 x 100 colour picture gives the gray one, the gray one gives the bilevel
    // one, and the three TIFF files come from these.
    static void SetUpTestSuite() {
        dir = TempDir("tif");
        Sh("convert -size 150x100 gradient:'#10e020-#f02080' -depth 8 -swirl 140 ppm:" + dir + "/src.ppm");
        Sh("ppmtopgm " + dir + "/src.ppm > " + dir + "/gray.pgm");
        Sh("pgmtopbm -threshold " + dir + "/gray.pgm > " + dir + "/bits.pbm 2>/dev/null");
        Sh("pnmtotiff " + dir + "/src.ppm > " + dir + "/rgb.tif 2>/dev/null");
        Sh("pnmtotiff " + dir + "/gray.pgm > " + dir + "/gray.tif 2>/dev/null");
        Sh("pnmtotiff " + dir + "/bits.pbm > " + dir + "/bits.tif 2>/dev/null");
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    static std::string dir;
    static std::string P(const std::string &n) { return dir + "/" + n; }
    // Runs a shell command after replacing every $D with the temporary directory. The search
    // starts from the front on each round and stops when no $D is left, so the directory's own
    // name must not contain that text.
    static void Make(const std::string &cmd) {
        std::string c = cmd;
        for (size_t at; (at = c.find("$D")) != std::string::npos;) c.replace(at, 2, dir);
        Sh(c);
    }
    // libtiff's own decoding of a file, as an 8-bit (or 16-bit) PNM.
    static void Oracle(const std::string &tif, Img &ref, bool wide = false) {
        // tiffcp first undoes the compression and tifftopnm then converts the flat copy. Unless
        // wide is set, pnmdepth 255 stretches the samples to 0..255, so 1-, 2- and 4-bit gray can
        // be compared with a 24-bit load. Both intermediate files are left beside the input.
        const std::string flat = tif + ".flat.tif", pnm = tif + ".ref.pnm";
        Sh("tiffcp -c none " + tif + " " + flat);
        Sh("tifftopnm -quiet " + flat + (wide ? "" : " | pamtopnm | pnmdepth 255") + " > " + pnm);
        // A failed assertion here returns from this helper alone; the calling test goes on with
        // whatever ref then holds.
        ASSERT_TRUE(ReadPnm(pnm, ref)) << pnm;
    }
    static void WriteTiff(const std::string &name, const Tiff &t) { WriteFile(P(name), t.Build()); }
    // Probes one page, counted from 1, starting from the engine's default load options.
    static int Info(const std::string &name, struct_file_information &fi, int page = 1, uint32_t flags = 0) {
        _LOADFILEOPTION opt;
        Y_GetDefaultLoadFileOption(&opt);
        opt.PageNumber = page;
        return Y_FileInfo(P(name).c_str(), &fi, flags, &opt);
    }
};
std::string Tif::dir;

// Rows of a 48-bit load as 16-bit samples, top row first.
int Load48(const std::string &path, Img &img) { return LoadImg(path, img, 48); }

// A 16-bit gray load: samples top row first.
int LoadGray16(const std::string &path, std::vector<uint16_t> &v, int &w, int &h) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    int st = Y_LoadBitmap(path.c_str(), &bmp, 16, ORDER_GRAY, nullptr, nullptr);
    // On failure the vector and the sizes are left as the caller passed them, so the status has to
    // be checked before they are used.
    if (st != YX_OK) return st;
    w = bmp.nWidth, h = bmp.nHeight;
    v.assign(size_t(w) * h, 0);
    // A stored row can be longer than its samples, so the whole line is fetched here and just w *
    // 2 bytes of it are copied out below.
    std::vector<uint8_t> row(size_t(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < h; ++y) {
        // Bottom-left bitmaps keep the lowest row first. Row y of the picture is then stored row h
        // - 1 - y, which for a height of 100 makes the top row number 99.
        const int stored = bmp.nViewPerspective == BOTTOM_LEFT ? h - 1 - y : y;
        Y_GetBitmapRow(&bmp, row.data(), stored, uint32_t(row.size()));
        std::memcpy(&v[size_t(y) * w], row.data(), size_t(w) * 2);
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return YX_OK;
}

// ---- files made by libtiff, netpbm and ImageMagick --------------------------------

TEST_F(Tif, ColourFilesOfEveryLayoutLoadAsLibtiffDecodesThem) {
    struct Case {
        const char *name, *make;
        int format;
        const char *ref = nullptr; // libtiff's tools composite alpha: the source instead
    };
    // Together these cross compression, byte order, strips or tiles, and interleaved or separate
    // planes on the same picture. The sizes leave partial pieces at the edges: 100 rows in strips
    // of 7 give 15 strips with two rows in the last, and 64-pixel tiles need three columns, the
    // third reaching past pixel 150.
    const Case cases[] = {
        {"none.tif", "tiffcp -c none $D/rgb.tif $D/none.tif", FILE_TIF},
        {"lzw.tif", "tiffcp -c lzw $D/rgb.tif $D/lzw.tif", FILE_TIFLZW},
        {"lzw2.tif", "tiffcp -c lzw:2 $D/rgb.tif $D/lzw2.tif", FILE_TIFLZW},
        {"pack.tif", "tiffcp -c packbits $D/rgb.tif $D/pack.tif", FILE_TIF_PACKBITS},
        {"big.tif", "tiffcp -B -c lzw:2 $D/rgb.tif $D/big.tif", FILE_TIFLZW},
        {"little.tif", "tiffcp -L -c packbits $D/rgb.tif $D/little.tif", FILE_TIF_PACKBITS},
        {"strips7.tif", "tiffcp -r 7 -c lzw $D/rgb.tif $D/strips7.tif", FILE_TIFLZW},
        {"tiles.tif", "tiffcp -t -w 64 -l 64 -c lzw:2 $D/rgb.tif $D/tiles.tif", FILE_TIFLZW},
        {"tilesnone.tif", "tiffcp -t -w 64 -l 32 -B -c none $D/rgb.tif $D/tilesnone.tif", FILE_TIF},
        {"planar.tif", "tiffcp -p separate -c lzw:2 $D/rgb.tif $D/planar.tif", FILE_TIFLZW},
        {"planarbig.tif", "tiffcp -p separate -B -r 9 -c none $D/rgb.tif $D/planarbig.tif", FILE_TIF},
        {"planartiles.tif", "tiffcp -p separate -t -w 32 -l 48 -c packbits $D/rgb.tif $D/planartiles.tif",
         FILE_TIF_PACKBITS},
        {"nmlzw.tif", "pnmtotiff -lzw $D/src.ppm > $D/nmlzw.tif 2>/dev/null", FILE_TIFLZW},
        {"nmpred.tif", "pnmtotiff -lzw -predictor 2 $D/src.ppm > $D/nmpred.tif 2>/dev/null", FILE_TIFLZW},
        {"nmpack.tif", "pnmtotiff -packbits $D/src.ppm > $D/nmpack.tif 2>/dev/null", FILE_TIF_PACKBITS},
        {"pal8.tif", "pnmquant 200 $D/src.ppm 2>/dev/null | pnmtotiff > $D/pal8.tif 2>/dev/null", FILE_TIF},
        {"pal4.tif", "pnmquant 12 $D/src.ppm 2>/dev/null | pnmtotiff -lzw > $D/pal4.tif 2>/dev/null", FILE_TIFLZW},
        {"alpha.tif", "convert $D/src.ppm -alpha set -channel A -evaluate set 60% +channel -compress lzw $D/alpha.tif",
         FILE_TIFLZW, "src.ppm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.make);
        struct_file_information fi;
        ASSERT_EQ(Info(c.name, fi), YX_OK);
        // The format names the compression and nothing else: predictor, byte order, tiling and
        // plane layout do not change it, so plain LZW and LZW with a predictor are expected to be
        // the same.
        EXPECT_EQ(fi.Format, c.format);
        EXPECT_EQ(fi.Width, 150);
        EXPECT_EQ(fi.Height, 100);
        Img ref, got;
        if (c.ref) {
            // The alpha page must give back the source colours untouched: a 24-bit load neither
            // blends nor scales them by the 60% alpha.
            ASSERT_TRUE(ReadPnm(P(c.ref), ref));
        } else {
            Oracle(P(c.name), ref);
        }
        ASSERT_EQ(LoadImg(P(c.name), got), YX_OK);
        EXPECT_TRUE(SameImage(got, ref));
    }
}

TEST_F(Tif, GrayAndBilevelFilesLoadAsLibtiffDecodesThem) {
    struct Case {
        const char *name, *make;
        int format, bits;
    };
    // Besides the depths, these cover what is easy to get backwards: white stored as zero, bytes
    // filled from the low bit, and fax data split into strips or tiles that are each coded on
    // their own. With -r 13 the 100 rows make eight strips, the last of nine rows.
    const Case cases[] = {
        {"g8.tif", "cp $D/gray.tif $D/g8.tif", FILE_TIF, 8},
        {"g8lzw.tif", "pnmtotiff -lzw -predictor 2 $D/gray.pgm > $D/g8lzw.tif 2>/dev/null", FILE_TIFLZW, 8},
        {"g8pack.tif", "pnmtotiff -packbits -minisblack $D/gray.pgm > $D/g8pack.tif 2>/dev/null", FILE_TIF_PACKBITS, 8},
        {"g8white.tif", "pnmtotiff -miniswhite $D/gray.pgm > $D/g8white.tif 2>/dev/null", FILE_TIF, 8},
        {"g4bit.tif", "pnmdepth 15 $D/gray.pgm | pnmtotiff -lzw > $D/g4bit.tif 2>/dev/null", FILE_TIFLZW, 4},
        {"g2bit.tif", "pnmdepth 3 $D/gray.pgm | pnmtotiff > $D/g2.tif 2>/dev/null && tiffcp -B $D/g2.tif $D/g2bit.tif", FILE_TIF, 2},
        {"b1.tif", "cp $D/bits.tif $D/b1.tif", FILE_TIF, 1},
        {"b1lzw.tif", "pnmtotiff -lzw $D/bits.pbm > $D/b1lzw.tif 2>/dev/null", FILE_TIFLZW, 1},
        {"b1pack.tif", "pnmtotiff -packbits $D/bits.pbm > $D/b1pack.tif 2>/dev/null", FILE_TIF_PACKBITS, 1},
        {"b1lsb.tif", "pnmtotiff -lsb2msb $D/bits.pbm > $D/b1lsb.tif 2>/dev/null", FILE_TIF, 1},
        {"g31d.tif", "tiffcp -c g3:1d $D/bits.tif $D/g31d.tif", FILE_CCITT_GROUP3_1DIM, 1},
        {"g32d.tif", "tiffcp -c g3:2d $D/bits.tif $D/g32d.tif", FILE_CCITT_GROUP3_2DIM, 1},
        {"g4.tif", "tiffcp -c g4 $D/bits.tif $D/g4.tif", FILE_CCITT_GROUP4, 1},
        {"g4big.tif", "tiffcp -B -r 13 -c g4 $D/bits.tif $D/g4big.tif", FILE_CCITT_GROUP4, 1},
        {"g4tiles.tif", "tiffcp -t -w 64 -l 32 -c g4 $D/bits.tif $D/g4tiles.tif", FILE_CCITT_GROUP4, 1},
        {"nmg3.tif", "pnmtotiff -g3 $D/bits.pbm > $D/nmg3.tif 2>/dev/null", FILE_CCITT_GROUP3_1DIM, 1},
        {"nmg32.tif", "pnmtotiff -g3 -2d -fill $D/bits.pbm > $D/nmg32.tif 2>/dev/null", FILE_CCITT_GROUP3_2DIM, 1},
        {"nmg4.tif", "pnmtotiff -g4 $D/bits.pbm > $D/nmg4.tif 2>/dev/null", FILE_CCITT_GROUP4, 1},
        {"nmg4lsb.tif", "pnmtotiff -g4 -lsb2msb $D/bits.pbm > $D/nmg4lsb.tif 2>/dev/null", FILE_CCITT_GROUP4, 1},
        {"rle.tif", "convert $D/bits.pbm -compress RLE $D/rle.tif", FILE_TIF_PACKBITS, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.make);
        struct_file_information fi;
        ASSERT_EQ(Info(c.name, fi), YX_OK);
        // A format of 0 in a case switches this check off.
        if (c.format) {
            EXPECT_EQ(fi.Format, c.format);
        }
        EXPECT_EQ(fi.BitsPerPixel, c.bits);
        // Gray pages of up to 8 bits report BGR order; ORDER_GRAY is what the 16-bit gray pages in
        // the tests below report.
        EXPECT_EQ(fi.Order, ORDER_BGR);
        Img ref, got;
        Oracle(P(c.name), ref);
        ASSERT_EQ(LoadImg(P(c.name), got), YX_OK);
        EXPECT_TRUE(SameImage(got, ref));
        if (c.bits == 1) {
            // kept at 1 bit (fax pages in the compressed-row form): white where the oracle is white
            struct_YORL_Bitmap bmp;
            Y_InitBitmap(&bmp, 0, 0, 0);
            ASSERT_EQ(Y_LoadBitmap(P(c.name).c_str(), &bmp, 1, ORDER_RGB, nullptr, nullptr), YX_OK);
            RGBQUAD pal[2] = {};
            // Whether a set bit means white or black is read from the bitmap's own colour table.
            // The test does not assume it, as pages of either polarity pass through here.
            ASSERT_EQ(Y_GetBitmapColors(&bmp, 0, 2, pal), YX_OK);
            std::vector<uint8_t> row(size_t(bmp.nBytesPerLine));
            size_t bad = 0;
            Y_AccessBitmap(&bmp);
            for (int y = 0; y < bmp.nHeight; ++y) {
                Y_GetBitmapRow(&bmp, row.data(), bmp.nViewPerspective == BOTTOM_LEFT ? bmp.nHeight - 1 - y : y,
                               uint32_t(row.size()));
                for (int x = 0; x < bmp.nWidth; ++x) {
                    // Pixels are packed from the high bit down: x = 10 is in byte 1, shifted right
                    // by 5.
                    const RGBQUAD &q = pal[(row[x / 8] >> (7 - x % 8)) & 1];
                    const bool white = q.rgbRed == 255 && q.rgbGreen == 255 && q.rgbBlue == 255;
                    // Counts the pixels whose whiteness differs from the reference. The index is
                    // multiplied by the reference's channel count, so gray and colour references
                    // both work.
                    bad += white != (ref.v[(size_t(y) * ref.w + x) * ref.channels] == 255);
                }
            }
            Y_ReleaseBitmap(&bmp);
            EXPECT_EQ(bad, 0u);
            Y_FreeBitmap(&bmp);
        }
    }
}

// Strips taller than the pipeline decodes at once come out whole.
TEST_F(Tif, TallStripsDecodeInPieces) {
    // Four times the source size is 600 x 400. With 1000 rows per strip the whole page is one
    // strip of 720,000 bytes once decoded.
    Make("pnmscale 4 $D/src.ppm > $D/big.ppm");
    for (const char *opt : {"", "-lzw -predictor 2", "-packbits"}) {
        SCOPED_TRACE(opt);
        Make(std::string("pnmtotiff -rowsperstrip 1000 ") + opt + " $D/big.ppm > $D/tall.tif 2>/dev/null");
        Img ref, got;
        ASSERT_TRUE(ReadPnm(P("big.ppm"), ref));
        ASSERT_EQ(LoadImg(P("tall.tif"), got), YX_OK);
        EXPECT_TRUE(SameImage(got, ref));
    }
}

// Modified Huffman (compression 2): no tool writes it, so the rows are coded
// here by hand; libtiff decodes the same file as the oracle.
TEST_F(Tif, ModifiedHuffmanRowsStartOnByteBoundaries) {
    // width 8: white 8 = 10011; white 2 = 0111, black 4 = 011, white 2 = 0111
    Tiff t = Tiff::Page(8, 3, {1}, 0, {0x98, 0x76, 0xE0, 0x98});
    // Row 0 is 10011 padded with three zero bits, 0x98. Row 1 is 0111 011 0111 padded to 16 bits,
    // 0x76 0xE0, and row 2 repeats row 0. A decoder that did not skip to the next byte after row 0
    // would read its padding as the start of row 1. Compression 2 has no end-of-line codes to
    // recover by.
    t.Set(259, 2);
    WriteTiff("mh.tif", t);
    struct_file_information fi;
    ASSERT_EQ(Info("mh.tif", fi), YX_OK);
    EXPECT_EQ(fi.Format, FILE_CCITT);
    EXPECT_STREQ(fi.Compression, "CCITT");
    Img ref, got;
    Oracle(P("mh.tif"), ref);
    ASSERT_EQ(LoadImg(P("mh.tif"), got), YX_OK);
    EXPECT_TRUE(SameImage(got, ref));
    // The load gives three samples per pixel, so row 1 begins at index 24. Pixels 2 to 5 are the
    // black run, and pixel 6 is the first white one after it.
    EXPECT_EQ(got.v[3 * 8 + 3 * 2], 0u); // row 1, pixel 2 is black
    EXPECT_EQ(got.v[3 * 8 + 3 * 6], 255u);
}

// 16-bit samples of big-endian files reach the bitmap in machine order, with
// the predictor undone on whole 16-bit values (gray is not 5-5-5 colour).
TEST_F(Tif, SixteenBitSamplesInBothByteOrdersAndWithPredictor) {
    // Stretching 8-bit samples to 16 bits gives values with two equal bytes, such as 0x4242, which
    // look the same after a byte swap. The gamma step makes the two bytes differ, so a wrong byte
    // order shows up.
    Make("pnmdepth 65535 $D/src.ppm | pnmgamma 0.7 > $D/w.ppm && pnmtotiff $D/w.ppm > $D/w.tif 2>/dev/null");
    Make("pnmdepth 65535 $D/gray.pgm | pnmgamma 0.8 > $D/wg.pgm && pnmtotiff $D/wg.pgm > $D/wg.tif 2>/dev/null");
    Img ref;
    ASSERT_TRUE(ReadPnm(P("w.ppm"), ref));
    // With a predictor the order of steps matters: big-endian samples have to be put in machine
    // order before the differences are added up, because carries run from the low byte into the
    // high one.
    for (const char *opt : {"-L -c none", "-B -c none", "-B -c lzw:2", "-L -c lzw:2", "-B -t -w 32 -l 32 -c packbits"}) {
        SCOPED_TRACE(opt);
        Make(std::string("tiffcp ") + opt + " $D/w.tif $D/w48.tif");
        Img got;
        ASSERT_EQ(Load48(P("w48.tif"), got), YX_OK);
        EXPECT_TRUE(SameImage(got, ref));
    }
    Img gref;
    ASSERT_TRUE(ReadPnm(P("wg.pgm"), gref));
    for (const char *opt : {"-L -c none", "-B -c none", "-B -c lzw:2", "-L -c lzw:2"}) {
        SCOPED_TRACE(opt);
        Make(std::string("tiffcp ") + opt + " $D/wg.tif $D/w16.tif");
        struct_file_information fi;
        ASSERT_EQ(Info("w16.tif", fi), YX_OK);
        EXPECT_EQ(fi.BitsPerPixel, 16);
        // The order tells 16-bit gray apart from 5-5-5 colour, which also reports 16 bits per
        // pixel but in BGR order.
        EXPECT_EQ(fi.Order, ORDER_GRAY);
        std::vector<uint16_t> v;
        int w = 0, h = 0;
        ASSERT_EQ(LoadGray16(P("w16.tif"), v, w, h), YX_OK);
        ASSERT_EQ(w, gref.w);
        ASSERT_EQ(h, gref.h);
        size_t bad = 0;
        // Compares the full 16-bit values, so a load that kept just the high byte would fail.
        for (size_t i = 0; i < v.size(); ++i) bad += v[i] != gref.v[i];
        EXPECT_EQ(bad, 0u);
    }
}

// 12-bit gray: no tool here writes it, and ImageMagick rounds it through
// 16 bits, so the samples written into the hand-made file are the
// expectation. The file's packed pairs become the bitmap's pairs.
TEST_F(Tif, TwelveBitGrayBecomesTheBitmapsTwelveBitPairs) {
    WriteTiff("g12.tif", Tiff::Page(5, 2, {12}, 1,
                                    {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, // rows start on bytes
                                     0x00, 0x0F, 0xFF, 0x80, 0x00, 0x01, 0x7F, 0xE0}));
    Img ref;
    // Five samples take 60 bits, so each file row is eight bytes with four padding bits at its
    // end: DE F0 holds the sample DEF and a zero nibble. The second row starts afresh at 00 0F.
    ref.v = {0x123, 0x456, 0x789, 0xABC, 0xDEF, 0x000, 0xFFF, 0x800, 0x001, 0x7FE};
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(P("g12.tif").c_str(), &bmp, 12, ORDER_GRAY, nullptr, nullptr), YX_OK);
    ASSERT_EQ(bmp.nBitsPerPixel, 12);
    std::vector<uint8_t> row(size_t(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < 2; ++y) {
        // The page has two rows, so a bottom-up bitmap swaps them: 1 - y.
        Y_GetBitmapRow(&bmp, row.data(), bmp.nViewPerspective == BOTTOM_LEFT ? 1 - y : y, uint32_t(row.size()));
        for (int x = 0; x < 5; ++x) {
            // an odd last sample fills only the low 12 bits of its pair
            const uint8_t *q = row.data() + 3 * (x / 2);
            // The file packs 0x123 and 0x456 as 12 34 56, high bits first. The bitmap keeps the
            // first sample in the low bits, as 23 61 45, which reads as 0x456123: the low 12 bits
            // give 0x123 and the shift by 12 gives 0x456. The third byte is read just for odd x,
            // because the last sample has no partner.
            const uint32_t pair = q[0] | q[1] << 8 | ((x & 1) ? q[2] << 16 : 0);
            EXPECT_EQ((x & 1) ? pair >> 12 : pair & 0xFFF, ref.v[size_t(y) * 5 + x]) << x << "," << y;
        }
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
}

// Gray with an alpha sample: 8-bit gray normally, blue-green-red-alpha when
// a 32-bit target is asked for.
TEST_F(Tif, GrayWithAlphaAsEightOrThirtyTwoBits) {
    // The alpha follows the column number, a ramp from left to right. It differs from the gray
    // picture, so swapped samples cannot go unnoticed.
    Make("convert $D/gray.pgm -alpha set -channel A -fx 'i/w' +channel -compress lzw $D/ga.tif");
    struct_file_information fi;
    ASSERT_EQ(Info("ga.tif", fi), YX_OK);
    EXPECT_EQ(fi.BitsPerPixel, 8);
    // Masks first, so that both bits are required while other flags may be set or clear.
    EXPECT_EQ(fi.Flags & (FILEINFO_EXTRA_CHANNEL | 0x80), FILEINFO_EXTRA_CHANNEL | 0x80);
    Img gray, got;
    ASSERT_TRUE(ReadPnm(P("gray.pgm"), gray));
    // At the default 24 bits the alpha is left out and the gray samples come back unchanged, not
    // blended.
    ASSERT_EQ(LoadImg(P("ga.tif"), got), YX_OK);
    EXPECT_TRUE(SameImage(got, gray));
    Sh("convert " + P("ga.tif") + " -alpha extract -depth 8 pgm:" + P("alpha.pgm"));
    Img alpha;
    ASSERT_TRUE(ReadPnm(P("alpha.pgm"), alpha));
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    // Asking for 32 bits is what brings the alpha in: the gray value is repeated in the first
    // three bytes and the alpha fills the fourth.
    ASSERT_EQ(Y_LoadBitmap(P("ga.tif").c_str(), &bmp, 32, ORDER_BGR, nullptr, nullptr), YX_OK);
    ASSERT_EQ(bmp.nBitsPerPixel, 32);
    std::vector<uint8_t> row(size_t(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    size_t bad = 0;
    for (int y = 0; y < bmp.nHeight; ++y) {
        Y_GetBitmapRow(&bmp, row.data(), bmp.nViewPerspective == BOTTOM_LEFT ? bmp.nHeight - 1 - y : y,
                       uint32_t(row.size()));
        for (int x = 0; x < bmp.nWidth; ++x) {
            const uint32_t g = gray.v[size_t(y) * gray.w + x], a = alpha.v[size_t(y) * alpha.w + x];
            bad += row[4 * x] != g || row[4 * x + 1] != g || row[4 * x + 2] != g || row[4 * x + 3] != a;
        }
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    EXPECT_EQ(bad, 0u);
}

TEST_F(Tif, CmykLabAndYCbCrPages) {
    // separated: without black generation the inks are the complements
    Make("pnmtotiffcmyk -none -kremove $D/src.ppm > $D/cmyk.tif 2>/dev/null");
    Make("pnmtotiffcmyk -kremove -lzw -predictor 2 $D/src.ppm > $D/cmyklzw.tif 2>/dev/null");
    Make("pnmtotiffcmyk -kremove -packbits $D/src.ppm > $D/cmykpack.tif 2>/dev/null");
    const std::pair<const char *, int> cmyk[] = {
        {"cmyk.tif", FILE_TIF_CMYK}, {"cmyklzw.tif", FILE_TIFLZW_CMYK}, {"cmykpack.tif", FILE_TIF_PACKBITS_CMYK}};
    for (auto [name, format] : cmyk) {
        SCOPED_TRACE(name);
        struct_file_information fi;
        ASSERT_EQ(Info(name, fi), YX_OK);
        EXPECT_EQ(fi.Format, format);
        // Four 8-bit inks are reported as 24 bits, the depth of the RGB pixels they are turned
        // into.
        EXPECT_EQ(fi.BitsPerPixel, 24);
        Img ref, got;
        Sh("tiff2rgba " + P(name) + " " + P("rgba.tif") + " && tifftopnm -quiet " + P("rgba.tif") + " > " +
           P("cmyk.ppm"));
        ASSERT_TRUE(ReadPnm(P("cmyk.ppm"), ref));
        ASSERT_EQ(LoadImg(P(name), got), YX_OK);
        EXPECT_TRUE(SameImage(got, ref));
    }
    // edge values, 8 and 16 bits
    Tiff c8 = Tiff::Page(3, 1, {8, 8, 8, 8}, 5, {0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0});
    // The three pixels are no ink, full black alone and full cyan alone. They come out as white,
    // black and a colour lacking just red: 0, 255, 255.
    WriteTiff("c8.tif", c8);
    Img got;
    ASSERT_EQ(LoadImg(P("c8.tif"), got), YX_OK);
    EXPECT_EQ(got.v, (std::vector<uint32_t>{255, 255, 255, 0, 0, 0, 0, 255, 255}));
    // The 16-bit path has to reach the full 65535 for no ink, not 255 stretched or shifted to
    // 65280.
    Tiff c16 = Tiff::Page(1, 1, {16, 16, 16, 16}, 5, {0, 0, 0, 0, 0, 0, 0, 0}, true);
    WriteTiff("c16.tif", c16);
    ASSERT_EQ(Load48(P("c16.tif"), got), YX_OK);
    EXPECT_EQ(got.v, (std::vector<uint32_t>{65535, 65535, 65535}));

    // CIELab from ImageMagick: the samples (read by a few lines of numpy from
    // the uncompressed copy libtiff makes) through the conversion formula
    Make("convert $D/src.ppm -colorspace Lab -compress lzw $D/lab.tif && tiffcp -c none -r 100 $D/lab.tif $D/labn.tif");
    struct_file_information fi;
    ASSERT_EQ(Info("lab.tif", fi), YX_OK);
    EXPECT_EQ(fi.BitsPerPixel, 24);
    // The script takes the last four bytes of each 12-byte entry as a little-endian number. That
    // works for the strip offset because -r 100 puts all 100 rows in one strip, whose offset is
    // stored in the entry itself. The a and b samples are signed bytes, so 200 stands for -56.
    // Results are truncated, not rounded, and the loader is compared for equality.
    Make("/usr/bin/python3 -c \"\nimport numpy as np, struct\nb = open('$D/labn.tif','rb').read()\n"
         "ifd = struct.unpack('<I', b[4:8])[0]; n = struct.unpack('<H', b[ifd:ifd+2])[0]\n"
         "tags = {struct.unpack('<H', b[ifd+2+12*i:ifd+4+12*i])[0]: struct.unpack('<I', b[ifd+10+12*i:ifd+14+12*i])[0] for i in range(n)}\n"
         "s = np.frombuffer(b, np.uint8, 150*100*3, tags[273]).reshape(-1, 3).astype(np.float64)\n"
         "a = s[:, 1:].copy(); a[a > 127] -= 256\n"
         "fy = (s[:, 0] * 100 / 255 + 16) / 116; fx = fy + a[:, 0] * 0.002; fz = fy - a[:, 1] * 0.005\n"
         "X = fx**3 * 250.155; Y = fy**3 * 255; Z = fz**3 * 300.135\n"
         "rgb = np.stack([1.91*X - 0.534*Y - 0.289*Z, -0.984*X + 1.999*Y - 0.028*Z, 0.058*X - 0.119*Y + 0.902*Z], 1)\n"
         "rgb = np.clip(np.trunc(rgb), 0, 255).astype(np.uint8)\n"
         "open('$D/lab.ppm','wb').write(b'P6 150 100 255\\n' + rgb.tobytes())\n\"");
    Img want;
    ASSERT_TRUE(ReadPnm(P("lab.ppm"), want));
    ASSERT_EQ(LoadImg(P("lab.tif"), got), YX_OK);
    EXPECT_TRUE(SameImage(got, want));
    // Lab white and black through the formula
    WriteTiff("lab1.tif", Tiff::Page(2, 1, {8, 8, 8}, 8, {255, 0, 0, 0, 0, 0}));
    ASSERT_EQ(LoadImg(P("lab1.tif"), got), YX_OK);
    // White is not quite 255 everywhere. L = 255 gives fy = 1, so X = 250.155, Y = 255 and Z =
    // 300.135. Red is then 254.89 and blue 254.89, both cut to 254, while green is 255.19 and cut
    // to 255. A change to rounding would break this.
    EXPECT_EQ(got.v, (std::vector<uint32_t>{254, 255, 254, 0, 0, 0}));

    // YCbCr without subsampling from ImageMagick, next to libtiff's conversion
    Make("convert $D/src.ppm -colorspace YCbCr -compress none $D/ycc.tif");
    ASSERT_EQ(Info("ycc.tif", fi), YX_OK);
    EXPECT_EQ(fi.Format, FILE_TIF_YCC);
    Img ref;
    Sh("tiff2rgba " + P("ycc.tif") + " " + P("yrgba.tif") + " && tifftopnm -quiet " + P("yrgba.tif") + " > " +
       P("ycc.ppm"));
    ASSERT_TRUE(ReadPnm(P("ycc.ppm"), ref));
    ASSERT_EQ(LoadImg(P("ycc.tif"), got), YX_OK);
    // The sizes have to match before the loop below indexes both vectors with one counter.
    ASSERT_EQ(got.v.size(), ref.v.size());
    int worst = 0;
    for (size_t i = 0; i < ref.v.size(); ++i) worst = std::max(worst, std::abs(int(got.v[i]) - int(ref.v[i])));
    // The loader's conversion and libtiff's are separate computations, so small differences are
    // accepted, up to 3 per sample.
    EXPECT_LE(worst, 3);
}

// 2 x 2 subsampled YCbCr with studio-range luma, next to libtiff.
TEST_F(Tif, SubsampledYCbCrWithReferenceBlackWhite) {
    // 4 x 2 pixels: two data units of 4 luma samples, Cb, Cr
    Tiff t = Tiff::Page(4, 2, {8, 8, 8}, 6, {10, 60, 120, 235, 128, 128, 90, 100, 110, 120, 60, 200});
    // A data unit lists the luma of its 2 x 2 block row by row: 10 and 60 are the left pixels of
    // the top row, 120 and 235 those below them. Both share the chroma pair 128, 128. The page
    // thus needs 12 bytes instead of the 24 of full sampling, and Page has already recorded 12 as
    // the byte count.
    t.Short(530, {2, 2});
    // The pairs give black and white for luma, Cb and Cr in turn: luma runs from 16 to 235, and
    // chroma is neutral at 128 with its full value at 240.
    t.Rational(532, {{16, 1}, {235, 1}, {128, 1}, {240, 1}, {128, 1}, {240, 1}});
    WriteTiff("ycc22.tif", t);
    Img ref, got;
    Sh("tiff2rgba " + P("ycc22.tif") + " " + P("y22.tif") + " && tifftopnm -quiet " + P("y22.tif") + " > " +
       P("y22.ppm"));
    ASSERT_TRUE(ReadPnm(P("y22.ppm"), ref));
    ASSERT_EQ(LoadImg(P("ycc22.tif"), got), YX_OK);
    ASSERT_EQ(got.v.size(), ref.v.size());
    for (size_t i = 0; i < ref.v.size(); ++i) EXPECT_NEAR(int(got.v[i]), int(ref.v[i]), 3) << i;
    // luma 10 is below black: black, not white
    EXPECT_EQ(got.v[0] + got.v[1] + got.v[2], 0u);
    // a green coefficient of 0 would divide by zero: the defaults hold
    t.Rational(529, {{299, 1000}, {0, 1000}, {701, 1000}});
    WriteTiff("ycckg.tif", t);
    Img kg;
    ASSERT_EQ(LoadImg(P("ycckg.tif"), kg), YX_OK);
    // The result must equal the page without coefficients. The blue value 701 is not the default
    // either, so one zero sets aside the whole triple, not just the green part.
    EXPECT_EQ(kg.v, got.v);
}

TEST_F(Tif, PagesOfMultiPageFiles) {
    Make("tiffcp -c lzw $D/rgb.tif $D/m1.tif && tiffcp -c g4 $D/bits.tif $D/m3.tif");
    // Three pages of different kinds: LZW colour, 8-bit gray and Group 4 bilevel. A page picked
    // wrongly changes both the format and the pixels.
    Make("tiffcp $D/m1.tif $D/gray.tif $D/m3.tif $D/multi.tif");
    struct_file_information fi;
    // With FILEINFO_TOTALPAGES the whole chain is walked, so the total is 3 although page 2 is the
    // one described.
    ASSERT_EQ(Info("multi.tif", fi, 2, FILEINFO_TOTALPAGES), YX_OK);
    EXPECT_EQ(fi.PageNumber, 2);
    EXPECT_EQ(fi.TotalPages, 3);
    ASSERT_EQ(Info("multi.tif", fi, 2), YX_OK);
    // Without the flag the walk stops at the requested page, and the total says how far it got: 2
    // here, not 3.
    EXPECT_EQ(fi.TotalPages, 2);
    // A page number past the end answers with the last page, so asking for 5 describes page 3.
    // Loading behaves alike, as the entry for page 7 below checks.
    ASSERT_EQ(Info("multi.tif", fi, 5), YX_OK);
    EXPECT_EQ(fi.PageNumber, 3);
    EXPECT_EQ(fi.Format, FILE_CCITT_GROUP4);
    const std::pair<int, const char *> pages[] = {{1, "rgb.tif"}, {2, "gray.tif"}, {3, "bits.tif"}, {7, "bits.tif"}};
    for (auto [page, ref] : pages) {
        SCOPED_TRACE(page);
        Img want, got;
        Oracle(P(ref), want);
        ASSERT_EQ(LoadImg(P("multi.tif"), got, 24, page), YX_OK);
        EXPECT_TRUE(SameImage(got, want));
    }
}

// ---- the directory reader's rules ----------------------------------------------------

TEST_F(Tif, DirectoryRulesSeenThroughProbing) {
    // A 10 x 10 page of three 8-bit samples takes exactly these 300 bytes.
    const std::vector<uint8_t> px(300, 128);
    struct Case {
        const char *what;
        Tiff t;
        // A resolution of 0 in a case means it is not checked.
        int format, bits, order, vp, xres;
        uint32_t flags; // expected among the flags
    };
    auto rgb = [&](bool big = false) { return Tiff::Page(10, 10, {8, 8, 8}, 2, px, big); };
    std::vector<Case> cases;
    cases.push_back({"rgb", rgb(), FILE_TIF, 24, ORDER_RGB, TOP_LEFT, 0, 0x8000});
    cases.push_back({"rgb big", rgb(true), FILE_TIF, 24, ORDER_RGB, TOP_LEFT, 0, 0x8000});
    {
        Tiff t = rgb();
        // A single bit depth applies to all three samples, so the page still has 24 bits per
        // pixel.
        t.Set(258, 8); // one size for three samples
        cases.push_back({"single size", t, FILE_TIF, 24, ORDER_RGB, TOP_LEFT, 0, 0});
    }
    {
        Tiff t = Tiff::Page(10, 10, {5, 5, 5}, 2, px);
        // Three samples of 5 bits make 15, but the page is reported as 16 bits per pixel and in
        // BGR order, unlike the 8-bit RGB pages.
        cases.push_back({"5-5-5", t, FILE_TIF, 16, ORDER_BGR, TOP_LEFT, 0, 0});
    }
    {
        Tiff t = Tiff::Page(10, 10, {8, 8, 8, 8}, 2, std::vector<uint8_t>(400, 1));
        // Tag 338 describes the extra sample, and 2 means alpha that is not premultiplied. It
        // makes the fourth sample part of the pixel: 32 bits here, and 64 for the 16-bit page
        // below.
        t.Short(338, {2});
        cases.push_back({"rgba", t, FILE_TIF, 32, ORDER_RGB, TOP_LEFT, 0, 0});
    }
    {
        Tiff t = Tiff::Page(10, 10, {16, 16, 16, 16}, 2, std::vector<uint8_t>(800, 1));
        t.Short(338, {2});
        cases.push_back({"rgba 16", t, FILE_TIF, 64, ORDER_RGB, TOP_LEFT, 0, 0});
    }
    {
        Tiff t = Tiff::Page(10, 10, {8, 8, 8, 8}, 5, std::vector<uint8_t>(400, 1));
        // The same four 8-bit samples as the page with alpha, but photometric 5 makes them inks,
        // so the depth is 24 and not 32.
        cases.push_back({"cmyk", t, FILE_TIF_CMYK, 24, ORDER_RGB, TOP_LEFT, 0, 0});
    }
    {
        Tiff t = Tiff::Page(10, 10, {8, 8}, 1, std::vector<uint8_t>(200, 1));
        t.Short(338, {2});
        // The alpha does not add to the depth: it stays at 8 and shows in the flags instead.
        cases.push_back({"gray alpha", t, FILE_TIF, 8, ORDER_BGR, TOP_LEFT, 0, 0x800 | 0x80});
    }
    {
        Tiff t = Tiff::Page(10, 10, {16}, 1, std::vector<uint8_t>(200, 1));
        cases.push_back({"gray 16", t, FILE_TIF, 16, ORDER_GRAY, TOP_LEFT, 0, 0});
    }
    // values outside 1..8 are unknown and mean the default, never the nearest turn
    for (auto [o, vp] : std::vector<std::pair<uint32_t, int>>{{0, TOP_LEFT}, {9, TOP_LEFT}, {65535, TOP_LEFT},
                                                              {8, LEFT_BOTTOM}, {6, RIGHT_TOP}, {3, BOTTOM_RIGHT},
                                                              {4, BOTTOM_LEFT}, {5, LEFT_TOP}}) {
        Tiff t = rgb();
        t.Short(274, {o});
        cases.push_back({"orientation", t, FILE_TIF, 24, ORDER_RGB, vp, 0, 0});
    }
    {
        Tiff t = rgb();
        t.Short(33465, {3}); // private code 3 is orientation 6
        cases.push_back({"private orientation", t, FILE_TIF, 24, ORDER_RGB, RIGHT_TOP, 0, 0});
    }
    {
        Tiff t = rgb();
        // Unit 3 counts dots per centimetre and the result is per inch: 300 x 2.54 = 762.
        t.Rational(282, {{300, 1}}).Rational(283, {{300, 1}}).Short(296, {3});
        cases.push_back({"centimetres", t, FILE_TIF, 24, ORDER_RGB, TOP_LEFT, 762, 0});
        Tiff u = rgb();
        // The fraction has to be divided out: 600/2 is 300, and unit 2 is already inches.
        u.Rational(282, {{600, 2}}).Rational(283, {{300, 1}}).Short(296, {2});
        cases.push_back({"inches", u, FILE_TIF, 24, ORDER_RGB, TOP_LEFT, 300, 0});
    }
    {
        Tiff t = rgb();
        // Probing still succeeds for a compression the reader does not know. The page is described
        // in full and the format alone says it is unknown.
        t.Set(259, 8);
        cases.push_back({"unknown compression", t, FILE_TIF_UNKNOWN, 24, ORDER_RGB, TOP_LEFT, 0, 0});
    }
    {
        Tiff t = rgb();
        // The Exif pointer's presence decides the format. Its offset, 8, is where the image data
        // begins, and no Exif directory is there.
        t.Long(34665, {8});
        cases.push_back({"exif", t, FILE_EXIF, 24, ORDER_RGB, TOP_LEFT, 0, 0});
        Tiff u = rgb();
        u.Set(262, 6);
        u.Long(34665, {8});
        cases.push_back({"exif ycc", u, FILE_EXIF_YCC, 24, ORDER_RGB, TOP_LEFT, 0, 0});
    }
    {
        Tiff t = Tiff::Page(16, 10, {1}, 0, std::vector<uint8_t>(20, 0));
        t.Set(259, 3);
        // Bit 0 of tag 292 marks two-dimensional Group 3 coding; compression 3 by itself does not
        // tell the two kinds apart.
        t.Long(292, {1});
        cases.push_back({"g3 2d", t, FILE_CCITT_GROUP3_2DIM, 1, ORDER_BGR, TOP_LEFT, 0, FILEINFO_COMPRESSED_ROWS});
    }
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        WriteTiff("dir.tif", c.t);
        struct_file_information fi;
        _LOADFILEOPTION opt;
        Y_GetDefaultLoadFileOption(&opt);
        // The cases expect the orientation as the file stores it, which is what this flag is set
        // for. The resolutions in the options are zeroed so that what is checked comes from the
        // file.
        opt.Flags |= LOADFILEOPTION_KEEP_PERSPECTIVE;
        opt.XResolution = opt.YResolution = 0;
        ASSERT_EQ(Y_FileInfo(P("dir.tif").c_str(), &fi, 0, &opt), YX_OK);
        EXPECT_EQ(fi.Format, c.format);
        EXPECT_EQ(fi.BitsPerPixel, c.bits);
        EXPECT_EQ(fi.Order, c.order);
        EXPECT_EQ(fi.ViewPerspective, c.vp);
        if (c.xres) {
            EXPECT_EQ(fi.XResolution, c.xres);
        }
        // The masked comparison requires the expected bits and ignores any others. A case with 0
        // therefore checks nothing here.
        EXPECT_EQ(fi.Flags & c.flags, c.flags);
    }
}

// ---- decoders on hand-made data ------------------------------------------------------

TEST_F(Tif, PackBitsAndLzwEdgeCases) {
    // PackBits: 128 is a no-op, 255 repeats twice, a run past the row end is cut
    Tiff t = Tiff::Page(6, 2, {8}, 1, {128, 255, 7, 1, 1, 2, 253, 9, 0, 4, 252, 0});
    // 255, 7 gives 7 7; the literal packet gives 1 2; 253, 9 means four nines, but two fill the
    // row of six and the other two are dropped. Row 1 is a literal 4 and then 252, 0 for five
    // zeros. The next packet has to start a new row, not continue the cut run.
    t.Set(259, 32773);
    WriteTiff("pb.tif", t);
    Img got;
    ASSERT_EQ(LoadImg(P("pb.tif"), got), YX_OK);
    // packets that end before the strip's rows do: the data ended early
    Tiff cut = Tiff::Page(6, 2, {8}, 1, {128, 255, 7, 1, 1, 2, 253, 9, 0, 4});
    // The same stream without its last packet, so row 1 has one of its six bytes. The load reports
    // a read error rather than passing off the missing bytes as picture.
    cut.Set(259, 32773);
    WriteTiff("pbcut.tif", cut);
    Img part;
    EXPECT_EQ(LoadImg(P("pbcut.tif"), part), YX_ERR_READ);
    std::vector<uint32_t> want;
    // A 24-bit load repeats each gray value three times, and so does the expectation.
    for (uint32_t v : {7, 7, 1, 2, 9, 9, 4, 0, 0, 0, 0, 0}) want.insert(want.end(), 3, v);
    EXPECT_EQ(got.v, want);

    // LZW: a stream whose codes run past 4094 without a clear code keeps going
    // with 13-bit codes; libtiff's encoder never writes one, so this one is
    // written here: 9-bit codes of single bytes, growing as the table grows.
    std::vector<uint8_t> lzw;
    // Codes are packed high bit first. Fewer than 8 bits are left over after each call, so at most
    // 7 + 13 = 20 are pending and the bits shifted out at the top were already written.
    uint64_t acc = 0;
    int nb = 0, width = 9;
    // 256 is the clear code and 257 ends the stream, so 258 is the first free table entry.
    uint32_t next = 258;
    auto put = [&](uint32_t code) {
        acc = (acc << width) | code;
        nb += width;
        while (nb >= 8) {
            lzw.push_back(uint8_t(acc >> (nb - 8)));
            nb -= 8;
        }
    };
    const int n = 5000;
    put(256);
    std::vector<uint8_t> plain;
    for (int i = 0; i < n; ++i) {
        // The values stay below 251, so each is sent as a plain byte code. No table entry is ever
        // referred to, yet the decoder's table still grows and drives the code width.
        const uint32_t v = uint32_t(i * 7 % 251);
        put(v);
        plain.push_back(uint8_t(v));
        // A decoder adds one entry for each code after the first, hence i > 0. The width grows one
        // code early, as TIFF has it: 10 bits begin once next reaches 511, and 13 bits at 4095,
        // when i is 3837. The remaining bytes, more than a thousand, are then sent with 13-bit
        // codes.
        if (i > 0 && next < 8191) {
            ++next;
            if (next > (1u << width) - 2 && width < 13) ++width;
        }
    }
    put(257);
    // The last bits are moved to the top of their byte and the rest is zero.
    if (nb > 0) lzw.push_back(uint8_t(acc << (8 - nb)));
    Tiff l = Tiff::Page(uint32_t(n), 1, {8}, 1, lzw);
    l.Set(259, 5);
    WriteTiff("lzw13.tif", l);
    ASSERT_EQ(LoadImg(P("lzw13.tif"), got), YX_OK);
    ASSERT_EQ(got.v.size(), size_t(3 * n));
    size_t bad = 0;
    for (int i = 0; i < n; ++i) bad += got.v[3 * i] != plain[i];
    EXPECT_EQ(bad, 0u);
}

TEST_F(Tif, PlanarPageWithoutRowsPerStripLoads) {
    // three one-row planes, no RowsPerStrip: each plane is one strip
    std::vector<uint8_t> px = {10, 20, 30, 40, 50, 60};
    Tiff t = Tiff::Page(2, 1, {8, 8, 8}, 2, px);
    // Page has already written a strip layout for interleaved data. Its offset and count go as
    // well as the RowsPerStrip tag, or the Strips call below would leave two entries for each.
    t.fields.erase(std::remove_if(t.fields.begin(), t.fields.end(),
                                  [](const Tiff::Field &f) { return f.tag == 278 || f.tag == 273 || f.tag == 279; }),
                   t.fields.end());
    // Value 2 of tag 284 keeps each colour in a plane of its own. The offsets are relative to the
    // data, one two-byte strip per plane.
    t.Short(284, {2}).Strips({0, 2, 4}, {2, 2, 2});
    WriteTiff("planar0.tif", t);
    Img got;
    ASSERT_EQ(LoadImg(P("planar0.tif"), got), YX_OK);
    // Pixel 0 takes the first byte of each plane, 10, 30 and 50, and pixel 1 the second.
    EXPECT_EQ(got.v, (std::vector<uint32_t>{10, 30, 50, 20, 40, 60}));
}

TEST_F(Tif, AreaOfAnUncompressedPage) {
    Make("tiffcp -c none -r 5 $D/rgb.tif $D/area.tif");
    // The second file has the same rows but is marked as orientation 4, bottom row first. The area
    // is still counted from the top of the picture as shown, so rows have to be picked from the
    // other end of the file.
    Make("tiffcp -c none -r 5 $D/rgb.tif $D/area4.tif && tiffset -s 274 4 $D/area4.tif");
    for (const char *name : {"area.tif", "area4.tif"}) {
        SCOPED_TRACE(name);
        Img full;
        ASSERT_EQ(LoadImg(P(name), full), YX_OK);
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        // The area starts at column 17, row 23 and is 40 x 31. With five rows per strip it begins
        // inside strip 4 and ends inside strip 10, so the first and last strips are used in part.
        ASSERT_EQ(Y_LoadFileTile(P(name).c_str(), &bmp, 17, 23, 40, 31, 24, ORDER_RGB, LOAD_ALLOCATE | LOAD_STORE,
                                 nullptr, nullptr, nullptr, nullptr),
                  YX_OK);
        ASSERT_EQ(bmp.nWidth, 40);
        ASSERT_EQ(bmp.nHeight, 31);
        std::vector<uint8_t> row(size_t(bmp.nBytesPerLine));
        Y_AccessBitmap(&bmp);
        size_t bad = 0;
        for (int y = 0; y < 31; ++y) {
            const int stored = bmp.nViewPerspective == BOTTOM_LEFT ? 30 - y : y;
            Y_GetBitmapRow(&bmp, row.data(), stored, uint32_t(row.size()));
            // Compares with the same area of the full load, whose rows are 150 * 3 samples long.
            // Sample x of area row y is at row 23 + y, 17 pixels in.
            for (int x = 0; x < 40 * 3; ++x) bad += row[x] != full.v[size_t(23 + y) * 150 * 3 + 17 * 3 + x];
        }
        Y_ReleaseBitmap(&bmp);
        Y_FreeBitmap(&bmp);
        EXPECT_EQ(bad, 0u);
    }
}

// A row callback that stops the load makes its answer the load's status.
TEST_F(Tif, CallbackStopsTheLoad) {
    Make("tiffcp -c lzw -r 3 $D/rgb.tif $D/cb.tif");
    struct Count {
        int calls = 0;
    } count;
    // The lambda captures nothing; the counter reaches it through the user pointer. The third call
    // answers 0, which is not YX_OK, and that 0 must come back from Y_LoadFile.
    auto cb = [](struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t, int, int, void *user) {
        return ++static_cast<Count *>(user)->calls == 3 ? 0 : YX_OK;
    };
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    EXPECT_EQ(Y_LoadFile(P("cb.tif").c_str(), &bmp, 24, ORDER_RGB, 0, cb, &count, nullptr, nullptr), 0);
    // Exactly three calls: once it has asked to stop, the callback is not called again for the
    // strips that are left.
    EXPECT_EQ(count.calls, 3);
}

// ---- files that lie -----------------------------------------------------------------

TEST_F(Tif, DamagedAndLyingFilesFailCleanly) {
    const std::vector<uint8_t> px(300, 77);
    auto base = [&] { return Tiff::Page(10, 10, {8, 8, 8}, 2, px); };
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        int info;  // expected Y_FileInfo status (1: any load status but no crash)
        int load;  // expected Y_LoadBitmap status, 0: not checked
    };
    std::vector<Case> cases;
    {
        auto b = base().Build();
        cases.push_back({"not tiff", {'I', 'X', 42, 0, 8, 0, 0, 0}, YX_ERR_FORMAT, YX_ERR_FORMAT});
        auto cut = b;
        // The file ends with the next-directory offset. Cutting 20 bytes removes those four, the
        // last 12-byte entry and four bytes of the entry before it.
        cut.resize(cut.size() - 20); // the directory runs past the end
        cases.push_back({"cut directory", cut, YX_ERR_FORMAT, YX_ERR_FORMAT});
        auto head = b;
        // Leaves the header and 142 of the 300 data bytes, so the header's directory offset points
        // past the end.
        head.resize(150); // data cut short, directory gone
        cases.push_back({"cut data", head, YX_ERR_FORMAT, YX_ERR_FORMAT});
    }
    {
        Tiff t = base();
        // Adds a second offset and count after the pair Page wrote. The pixels are all present, so
        // the load is expected to succeed despite the claimed size.
        t.Strips({0}, {0x7FFFFFF0}); // a byte count far past the end
        cases.push_back({"lying byte count", t.Build(), YX_OK, YX_OK});
        Tiff u = base();
        u.fields.erase(std::remove_if(u.fields.begin(), u.fields.end(),
                                      [](const Tiff::Field &f) { return f.tag == 273 || f.tag == 279; }),
                       u.fields.end());
        // Long is used here instead of Strips, so the offsets are written as given and not moved
        // by 8.
        u.Long(273, {0x7FFFFFF0, 9}).Long(279, {300, 300}); // offsets outside the file
        // the strips are not in the file: the load says so instead of a blank picture
        cases.push_back({"offsets outside", u.Build(), YX_OK, YX_ERR_READ});
        Tiff v = base();
        v.fields.erase(std::remove_if(v.fields.begin(), v.fields.end(),
                                      [](const Tiff::Field &f) { return f.tag == 273 || f.tag == 279; }),
                       v.fields.end());
        // The field holds just four bytes, so Build writes them into the entry, where the huge
        // count makes a reader take them as the offset 16. At four bytes each the table would need
        // almost 4 GB. Probing does not need the table and succeeds; loading fails.
        Tiff::Field f{273, 4, 0x3FFFFFFF, {0x10, 0, 0, 0}}; // a strip table larger than the file
        v.fields.push_back(f);
        v.Long(279, {300});
        cases.push_back({"huge strip table", v.Build(), YX_OK, YX_ERR_FORMAT});
        Tiff w = base();
        w.fields.push_back({320, 3, 0xFFFFFFF0u, {0x10, 0, 0, 0}}); // colour map count
        cases.push_back({"huge colour map", w.Build(), YX_OK, 0});
        Tiff x = base();
        // Nine shorts take 18 bytes, so the four bytes given are again an offset, 16, which lies
        // in the image data. This entry comes after the regular one for the same tag.
        x.fields.push_back({258, 3, 9, {0x10, 0, 0, 0}}); // nine sample sizes
        cases.push_back({"nine samples", x.Build(), 0, 0});
        Tiff y = base();
        // The subsampling tag normally has two values, across and down; this one has a single
        // value.
        y.Set(530, 3);
        y.Set(262, 6);
        // the engine reports -9 when no plug-in takes the page
        cases.push_back({"subsampling form", y.Build(), YX_ERR_FORMAT, 0});
        Tiff z = base();
        // 3 is not one of the factors TIFF allows, which are 1, 2 and 4.
        z.Short(530, {3, 2});
        cases.push_back({"subsampling factor", z.Build(), YX_ERR_FORMAT, 0});
        Tiff r = base();
        // The third channel has black at 200 and white at 100, so its range is negative. Probing
        // accepts the page and the load refuses it.
        r.Rational(532, {{0, 1}, {255, 1}, {128, 1}, {255, 1}, {200, 1}, {100, 1}});
        cases.push_back({"reference black above white", r.Build(), YX_OK, YX_ERR_FORMAT});
        Tiff s = base();
        s.Long(256, {0x7FFFFFFF}); // a width the engine refuses
        cases.push_back({"huge width", s.Build(), YX_OK, 0});
        Tiff q = base();
        q.Set(258, 64); // 64-bit samples do not make a bitmap
        cases.push_back({"64-bit samples", q.Build(), YX_OK, 0});
    }
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(P("bad.tif"), c.bytes);
        struct_file_information fi;
        // Asking for the total makes the probe walk the whole directory chain, so more of each
        // damaged file is read.
        const int info = Y_FileInfo(P("bad.tif").c_str(), &fi, FILEINFO_TOTALPAGES, nullptr);
        // An expected status other than YX_OK demands just that probing fails. The exact value is
        // compared below for negative codes other than YX_ERR_FORMAT.
        if (c.info != YX_OK) {
            EXPECT_NE(info, YX_OK);
        }
        if (c.info < 0 && c.info != YX_ERR_FORMAT) {
            EXPECT_EQ(info, c.info);
        }
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        const int load = Y_LoadBitmap(P("bad.tif").c_str(), &bmp, 24, ORDER_RGB, nullptr, nullptr);
        // The bitmap is freed after a successful load; a failed one is not treated as having left
        // anything to free.
        if (load == YX_OK) Y_FreeBitmap(&bmp);
        if (c.load != 0) {
            EXPECT_EQ(load, c.load);
        }
    }
}

TEST_F(Tif, DirectoryChainsThatLoopAreRefused) {
    Tiff t = Tiff::Page(4, 4, {8}, 1, std::vector<uint8_t>(16, 5));
    t.nextIfd = -1; // the directory names itself as the next one
    WriteTiff("loop.tif", t);
    struct_file_information fi;
    ASSERT_EQ(Info("loop.tif", fi, 1, FILEINFO_TOTALPAGES), YX_OK);
    // The directory that points back at itself is counted once, so the walk ends and page 1 stays
    // readable.
    EXPECT_EQ(fi.TotalPages, 1);
    // Unlike a chain that ends properly, where a number past the end gives the last page, a loop
    // makes any request beyond it fail.
    EXPECT_EQ(Info("loop.tif", fi, 2), YX_ERR_FORMAT);
    Img got;
    EXPECT_EQ(LoadImg(P("loop.tif"), got, 24, 2), YX_ERR_FORMAT);
    // a next offset of 4 ends the chain like 0
    t.nextIfd = 4;
    WriteTiff("next4.tif", t);
    ASSERT_EQ(Info("next4.tif", fi, 3, FILEINFO_TOTALPAGES), YX_OK);
    // This chain counts as properly ended, so asking for page 3 answers with page 1.
    EXPECT_EQ(fi.PageNumber, 1);
    EXPECT_EQ(fi.TotalPages, 1);
}

// Deflate is not among the compressions read: libtiff's Deflate pages, under
// both tag values, are refused as a format this plug-in does not take.
TEST_F(Tif, DeflatePagesAreRefused) {
    // tiffcp writes one of the two Deflate tag values, so the second file is relabelled by
    // tiffset; its data stays as it was.
    Make("tiffcp -c zip $D/rgb.tif $D/zip8.tif && tiffcp -c zip $D/bits.tif $D/zip32946.tif && "
         "tiffset -s 259 32946 $D/zip32946.tif");
    for (const auto &[name, tag] : {std::pair<const char *, const char *>{"zip8.tif", "AdobeDeflate"},
                                    {"zip32946.tif", "Deflate"}}) {
        SCOPED_TRACE(name);
        Make("tiffinfo $D/" + std::string(name) + " > $D/info.txt 2>/dev/null");
        const std::vector<uint8_t> info = ReadFile(P("info.txt"));
        // Confirms through tiffinfo that each file really has the compression value it is meant to
        // have. Without this the refusal below could come from a file that was not made as
        // planned.
        EXPECT_NE(std::string(info.begin(), info.end()).find(std::string("Compression Scheme: ") + tag + "\n"),
                  std::string::npos);
        Img got;
        EXPECT_EQ(LoadImg(P(name), got), YX_ERR_FORMAT);
    }
}

TEST_F(Tif, JpegPagesAreLeftToTheCodecAndSiblingPagesAnswer) {
    Tiff j = Tiff::Page(4, 4, {8}, 1, std::vector<uint8_t>(16, 5));
    j.Set(259, 7);
    WriteTiff("jpeg.tif", j);
    struct_file_information fi;
    // The test asks for any failure and not a particular status.
    EXPECT_NE(Info("jpeg.tif", fi), YX_OK); // no plug-in here decodes it
    Tiff d = j;
    d.Set(259, 34710);
    WriteTiff("dxf.tif", d);
    EXPECT_NE(Info("dxf.tif", fi), YX_OK);
    Tiff b = Tiff::Page(16, 4, {1}, 0, std::vector<uint8_t>(8, 5));
    b.Set(259, 34661);
    WriteTiff("jbig.tif", b);
    // Probing a JBIG page succeeds and names its format, since the directory is enough for that.
    // The eight data bytes, all 5, are looked at when the page is loaded.
    ASSERT_EQ(Info("jbig.tif", fi), YX_OK);
    EXPECT_EQ(fi.Format, FILE_TIF_JBIG);
    Img got;
    // the JBIG plug-in beside it reads the strip, which holds no JBIG stream
    EXPECT_EQ(LoadImg(P("jbig.tif"), got), YX_ERR_FORMAT);
}

} // namespace

// A page whose directory, shifted by one byte, holds a second ImageLength of
// no known type (its "value" 100663296): the entry is skipped, so the page
// stays 8 x 6 instead of taking seconds to deliver 100 million blank rows.
TEST(TifDirectory, EntriesOfUnknownTypeAreSkipped) {
    // This test does not use the fixture, as it reads a stored file and needs none of the
    // command-line tools.
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo((std::string(YX_TEST_DATA_DIR) + "/unknown-type-height.tif").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Width, 8);
    EXPECT_EQ(fi.Height, 6);
}
