// Output of the LZW, CCITT fax and JBIG codecs pinned by hash: decodes of
// files the outside tools write, our own encodes, and the fuzz seeds with
// seeded mutations. A faster codec must give these very bytes. After a
// deliberate change of output, YX_PRINT_HASHES=1 prints the table anew.
#include "fax_codec.h"
#include "jbg_internal.h"
#include "tif_load.h"

#include "flt_test_util.h"

#include <yx/yxfile.h>

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using flttest::ReadFile;
using flttest::Sh;
using flttest::WriteFile;

// Order counts: each byte is xored in before the multiply, so swapping two pieces of data changes
// the result. Lengths are not mixed in, so callers add counts themselves where a boundary matters.
// Every value in the pinned table rests on these two constants.
struct Hash {
    uint64_t h = 1469598103934665603ull;
    void Add(const void *p, size_t n) {
        const auto *b = static_cast<const uint8_t *>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    // Takes the eight bytes as they lie in memory, so the pinned values hold for one byte order. A
    // negative int status is sign-extended first.
    void Add(int64_t v) { Add(&v, sizeof v); }
};

// What a case gave: name -> hash.
std::map<std::string, uint64_t> &Results() {
    // One map for the whole process: the tests fill it and the last one reads it. Being sorted by
    // key, it prints in a stable order. A key used twice keeps the later hash.
    static std::map<std::string, uint64_t> r;
    return r;
}

// readdir promises no order, hence the sort. A folder that cannot be opened gives an empty list,
// and the loop over it then adds no case.
std::vector<std::string> Folder(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Seeded damage: flipped bits, odd bytes, a cut.
std::vector<uint8_t> Damaged(const std::vector<uint8_t> &seed, std::mt19937 &rng) {
    // Draws come straight from mt19937, whose sequence the C++ standard fixes, and not from a
    // distribution, whose results may differ between libraries. The generator is the caller's, so
    // each damaged copy depends on all the draws before it.
    std::vector<uint8_t> b = seed;
    const int steps = 1 + static_cast<int>(rng() % 3);
    // One to three steps. A cut at 0 empties the buffer and must end the loop, as the next rng() %
    // b.size() would divide by zero.
    for (int s = 0; s < steps && !b.empty(); ++s) {
        const uint32_t pick = rng() % 5;
        const size_t at = rng() % b.size();
        // One pick in five cuts, one replaces a byte (perhaps with the same value), and the other
        // three flip a single bit.
        if (pick == 0) b.resize(at);
        else if (pick == 1) b[at] = static_cast<uint8_t>(rng());
        else b[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
    }
    return b;
}

// A file loaded through the engine: status, size and every row (1-bit files
// at 1 bit, the rest at 24), padding left out.
uint64_t LoadHash(const std::string &path) {
    Hash h;
    struct_file_information info{};
    const int st = Y_FileInfo(path.c_str(), &info, 0, nullptr);
    h.Add(st);
    // A file that is refused is still a case: its hash is that of the status alone, so a changed
    // error code shows up too.
    if (st != YX_OK) return h.h;
    const int bits = info.BitsPerPixel == 1 ? 1 : 24;
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    const int ls = Y_LoadBitmap(path.c_str(), &bmp, bits, ORDER_BGR, nullptr, nullptr);
    h.Add(ls);
    if (ls != YX_OK) return h.h;
    h.Add(bmp.nWidth);
    h.Add(bmp.nHeight);
    h.Add(bmp.nViewPerspective);
    // Bytes that hold pixels, without the row's padding: 1001 pixels at 1 bit give 126, 317 pixels
    // at 24 bits give 951.
    const size_t used = (static_cast<size_t>(bmp.nWidth) * bits + 7) / 8;
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < bmp.nHeight; ++y) {
        Y_GetBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
        // Clears the unused low bits of the last byte, whose content is not part of the picture.
        // For width 1001 the remainder is 1, 0xFF00 >> 1 is 0x7F80, and the low byte 0x80 keeps
        // just the leftmost pixel.
        if (bits == 1 && bmp.nWidth % 8) row[used - 1] &= static_cast<uint8_t>(0xFF00 >> (bmp.nWidth % 8));
        h.Add(row.data(), used);
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return h.h;
}

// The name serves as file name, as part of the result key and as text in shell commands, so it
// must be unique and free of spaces. bilevel decides between PBM and PPM and which tools and
// formats are tried.
struct Picture {
    const char *name;
    int w, h;
    bool bilevel;
};

// Pages with text-like strokes, rules, halftone and noise; colour pictures
// with smooth areas (long LZW strings) and noise (short ones).
const Picture kPictures[] = {
    {"page", 1728, 700, true}, {"odd", 1001, 97, true}, {"tiny", 7, 3, true},
    {"photo", 317, 211, false}, {"flat", 640, 64, false},
};

void WritePicture(const Picture &p, const std::string &path) {
    // Seeded from the size, so a picture has the same noise in every run; changing w or h changes
    // the noise as well as the shape.
    std::mt19937 rng(static_cast<uint32_t>(p.w * 31 + p.h));
    std::string out = std::string(p.bilevel ? "P4\n" : "P6\n") + std::to_string(p.w) + " " + std::to_string(p.h) +
                      (p.bilevel ? "\n" : "\n255\n");
    std::vector<uint8_t> b(out.begin(), out.end());
    if (p.bilevel) {
        // Raw PBM rows are padded to whole bytes, leftmost pixel in the top bit, 1 for black.
        // Pixel x = 10 is therefore bit 0x20 of byte 1.
        const size_t bpl = (p.w + 7) / 8;
        std::vector<uint8_t> img(bpl * p.h, 0);
        auto set = [&](int x, int y) {
            if (x >= 0 && y >= 0 && x < p.w && y < p.h) img[y * bpl + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        };
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                // Bands of 40 rows, repeating every 200. "page" meets all five, "odd" with its 97
                // rows the first three, and "tiny" only the first, where x below 60 draws nothing,
                // so it stays white.
                const int band = (y / 40) % 5;
                if (band == 0 && (x / 3 + y / 5) % 7 < 2 && (x / 60) % 3) set(x, y);          // strokes
                else if (band == 1 && (y % 40 == 20 || x % 97 == 0)) set(x, y);               // rules
                else if (band == 2 && ((x * 7 + y * 13) % 17) < (x * 17 / p.w)) set(x, y);     // halftone
                else if (band == 3 && rng() % 9 == 0) set(x, y);                               // noise
                else if (band == 4 && ((x - 300) * (x - 300) + (y % 40 - 20) * (y % 40 - 20)) % 400 < 150) set(x, y);
            }
        b.insert(b.end(), img.begin(), img.end());
    } else {
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const bool noisy = std::string(p.name) == "photo" && x > p.w / 2;
                for (int c = 0; c < 3; ++c) {
                    // A ramp in x and y with a different slope per channel. It can pass 255: the
                    // last pixel of "photo" gives (254 + 761) / 3 = 338 in channel 0, so the clamp
                    // below is needed.
                    int v = (x * (c + 1) * 255 / p.w + y * (3 - c) * 255 / p.h) / 3;
                    if (noisy) v += static_cast<int>(rng() % 23) - 11;
                    // Replaces the ramp with ten plain columns 64 pixels wide, from 0 + c up to
                    // 180 + c.
                    if (std::string(p.name) == "flat") v = (x / 64) * 20 + c;
                    b.push_back(static_cast<uint8_t>(std::clamp(v, 0, 255)));
                }
            }
    }
    WriteFile(path, b);
}

const std::string &Work() {
    // The static is set up on first use, so the pictures are written once and any test can run by
    // itself.
    static const std::string dir = [] {
        const std::string d = flttest::TempDir("codec_hash");
        for (const Picture &p : kPictures) WritePicture(p, d + "/" + p.name + (p.bilevel ? ".pbm" : ".ppm"));
        return d;
    }();
    return dir;
}

// Files the outside tools write, decoded by us.
TEST(CodecHash, DecodesOfToolFiles) {
    const std::string d = Work();
    // suffix must match the end of the file name that command writes, since the result is loaded
    // by it and the key is built from it.
    struct Tool {
        const char *suffix;
        const char *command; // %s: the picture's base name
        bool bilevel;
    };
    const Tool kTools[] = {
        {"lzw.tif", "pnmtotiff %s.pnm > %s.t && tiffcp -c lzw %s.t %s.lzw.tif", false},
        {"lzwp.tif", "pnmtotiff %s.pnm > %s.t && tiffcp -c lzw:2 -r 7 %s.t %s.lzwp.tif", false},
        {"lzwt.tif", "pnmtotiff %s.pnm > %s.t && tiffcp -c lzw -t -w 32 -l 48 %s.t %s.lzwt.tif", false},
        {"lzw1.tif", "pnmtotiff %s.pnm > %s.t && tiffcp -c lzw %s.t %s.lzw1.tif", true},
        {"g4.tif", "pnmtotiff %s.pnm > %s.t && tiffcp -c g4 %s.t %s.g4.tif", true},
        {"g4s.tif", "pnmtotiff %s.pnm > %s.t && tiffcp -c g4 -r 16 %s.t %s.g4s.tif", true},
        {"g4l.tif", "pnmtotiff %s.pnm > %s.t && tiffcp -c g4 -f lsb2msb %s.t %s.g4l.tif", true},
        {"g3.tif", "pnmtotiff %s.pnm > %s.t && tiffcp -c g3 %s.t %s.g3.tif", true},
        {"g32.tif", "pnmtotiff %s.pnm > %s.t && tiffcp -c g3:2d:fill %s.t %s.g32.tif", true},
        {"jbg", "pbmtojbg %s.pnm %s.jbg", true},
        {"q.jbg", "pbmtojbg -q %s.pnm %s.q.jbg", true},
        {"s.jbg", "pbmtojbg -s 16 -p 0 %s.pnm %s.s.jbg", true},
        {"tp.jbg", "pbmtojbg -p 8 -o 0 -l 32 %s.pnm %s.tp.jbg", true},
    };
    for (const Picture &p : kPictures)
        for (const Tool &t : kTools) {
            if (t.bilevel != p.bilevel) continue;
            std::string cmd = t.command, base = p.name;
            const std::string src = base + (p.bilevel ? ".pbm" : ".ppm");
            // The copy to .pnm lets one command template serve both .pbm and .ppm sources.
            cmd = "cd '" + d + "' && cp " + src + " " + base + ".pnm && " + cmd;
            // Replaces every %s, however many the command has. The search restarts from the front
            // each time, so the loop ends only because no base name contains %s.
            for (size_t at; (at = cmd.find("%s")) != std::string::npos;) cmd.replace(at, 2, base);
            Sh(cmd + " 2>/dev/null");
            Results()[std::string("decode ") + base + "." + t.suffix] = LoadHash(d + "/" + base + "." + t.suffix);
        }
}

// Our own encodes, as bytes written, and their decodes.
TEST(CodecHash, EncodesAsWritten) {
    const std::string d = Work();
    const int kFormats[] = {FILE_CCITT_GROUP4, FILE_CCITT_GROUP3_1DIM, FILE_CCITT_GROUP3_2DIM, FILE_FAX_G4,
                            FILE_FAX_G3_1D,    FILE_FAX_G3_2D,         FILE_JBIG,              FILE_TIF_JBIG,
                            FILE_TIFLZW};
    for (const Picture &p : kPictures) {
        const std::string src = d + "/" + p.name + (p.bilevel ? ".pbm" : ".ppm");
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        ASSERT_EQ(Y_LoadBitmap(src.c_str(), &bmp, p.bilevel ? 1 : 24, ORDER_BGR, nullptr, nullptr), YX_OK) << src;
        for (int f : kFormats) {
            // Colour pictures go through LZW alone; the other formats listed are tried with 1-bit
            // pages only.
            if (!p.bilevel && f != FILE_TIFLZW) continue;
            const std::string out = d + "/" + p.name + ".out" + std::to_string(f);
            Hash h;
            h.Add(Y_SaveBitmap(out.c_str(), &bmp, f, p.bilevel ? 1 : 24, 0, nullptr));
            const std::vector<uint8_t> bytes = ReadFile(out);
            h.Add(bytes.data(), bytes.size());
            // The key holds the number of the format constant, so renumbering a format makes its
            // cases show up as not pinned.
            const std::string key = std::string("encode ") + p.name + " " + std::to_string(f);
            Results()[key] = h.h;
            // For these three only the written bytes are pinned; the other formats are also loaded
            // back.
            if (f != FILE_FAX_G4 && f != FILE_FAX_G3_1D && f != FILE_FAX_G3_2D)
                Results()[key + " reloaded"] = LoadHash(out);
        }
        Y_FreeBitmap(&bmp);
    }
}

// The TIFF seeds whole and damaged, through the engine.
TEST(CodecHash, TiffSeedsAndDamage) {
    const std::string dir = std::string(YX_SOURCE_DIR) + "/filters/tiff/tif/tests/data/fuzz-tif";
    const std::string d = Work();
    for (const std::string &name : Folder(dir)) {
        const std::vector<uint8_t> seed = ReadFile(dir + "/" + name);
        // Restarted for each seed, so adding or removing a seed file leaves the hashes of the
        // others alone.
        std::mt19937 rng(7);
        Hash all;
        for (int m = 0; m < 200; ++m) {
            const std::string f = d + "/damaged.tif";
            WriteFile(f, m == 0 ? seed : Damaged(seed, rng));
            const uint64_t one = LoadHash(f);
            // All 200 loads fold into one hash per seed: a mismatch names the seed, not the
            // mutation. Run 0 is the seed untouched.
            all.Add(&one, sizeof one);
        }
        Results()["tif seed " + name] = all.h;
    }
}

// The fax seeds as the fuzz target reads them: a byte of coding, two of
// width, one of rows, then the coded data.
TEST(CodecHash, FaxSeedsAndDamage) {
    using namespace yx::fax;
    const std::string dir = std::string(YX_SOURCE_DIR) + "/filters/tiff/fax/tests/data/fuzz-fax_decode";
    for (const std::string &name : Folder(dir)) {
        const std::vector<uint8_t> seed = ReadFile(dir + "/" + name);
        std::mt19937 rng(11);
        Hash all;
        for (int m = 0; m < 400; ++m) {
            const std::vector<uint8_t> b = m == 0 ? seed : Damaged(seed, rng);
            // Too short for the four header bytes. Nothing is hashed, but the draws were made, so
            // later mutations stay the same.
            if (b.size() < 4) continue;
            static const int kFormats[] = {FILE_FAX_G3_1D, FILE_FAX_G3_2D, FILE_FAX_G4, FILE_ICA_IBM_MMR};
            CodingParams p;
            // The low two bits of the first byte pick the format, the next two are the flags
            // below, and the upper four are ignored.
            p.format = kFormats[b[0] & 3];
            p.modifiedHuffman = (b[0] & 4) != 0;
            p.lsbFirst = (b[0] & 8) != 0;
            // Little-endian, brought into 1 to 3000, so zero cannot occur: bytes C0 06 are 1728
            // and give a width of 1729.
            p.width = 1u + (b[1] | b[2] << 8) % 3000;
            const int rows = 1 + b[3] % 64;
            const size_t stride = (p.width + 7) / 8;
            // Filled with a pattern because the whole buffer is hashed: bytes the decoder leaves
            // alone are pinned along with those it writes.
            std::vector<uint8_t> packed(stride * rows, 0xAA);
            all.Add(DecodeToPacked(p, b.data() + 4, b.size() - 4, packed.data(), stride, rows));
            all.Add(packed.data(), packed.size());
            // The same data again through the run interface, with a fresh decoder, so both ways
            // out of the codec are pinned.
            Decoder runs;
            if (runs.StartMemory(p, b.data() + 4, b.size() - 4) == YX_OK) {
                std::vector<uint8_t> out(RunRowBytes(p.width) * 3);
                for (int left = rows; left > 0;) {
                    const int n = runs.DecodeRuns(out.data(), out.size(), left);
                    all.Add(n);
                    // Zero or a negative value ends the case after being hashed; without this
                    // stop, left would never reach zero.
                    if (n <= 0) break;
                    // each row: a count, then that many 16-bit runs
                    size_t at = 0;
                    for (int r = 0; r < n; ++r) {
                        // Rows are packed with no alignment, hence the memcpy: a row of 3 runs
                        // takes 4 + 6 = 10 bytes, so the next count starts at offset 10.
                        uint32_t count;
                        std::memcpy(&count, out.data() + at, 4);
                        all.Add(out.data() + at, 4 + 2 * size_t{count});
                        at += 4 + 2 * size_t{count};
                    }
                    left -= n;
                }
                all.Add(runs.Starved());
            }
        }
        Results()["fax seed " + name] = all.h;
    }
}

// The JBIG seeds as the fuzz target reads them, rows hashed as they come.
TEST(CodecHash, JbigSeedsAndDamage) {
    using namespace yx::jbg;
    // h must be set before the first Feed, which hands its rows to Row.
    struct Rows : RowSink {
        Hash *h;
        int Row(const uint8_t *p, uint32_t n, uint32_t w, uint32_t flags, bool first, bool last) override {
            h->Add(n);
            // first goes into bit 31 and last into bit 30, so a row delivered with the wrong mark
            // changes the hash even if its pixels agree.
            h->Add(flags | (first ? 2u << 30 : 0) | (last ? 1u << 30 : 0));
            h->Add(p, (w + 7) / 8);
            return 1;
        }
    };
    const std::string dir = std::string(YX_SOURCE_DIR) + "/filters/tiff/jbig/tests/data/fuzz-jbg_decode";
    for (const std::string &name : Folder(dir)) {
        const std::vector<uint8_t> seed = ReadFile(dir + "/" + name);
        std::mt19937 rng(13);
        Hash all;
        for (int m = 0; m < 400; ++m) {
            const std::vector<uint8_t> b = m == 0 ? seed : Damaged(seed, rng);
            // Layout: one control byte, the 20-byte BIH at 1 to 20, coded data from 21. A refused
            // header adds -1, so a change in what CheckBih accepts is noticed.
            if (b.size() < 21 || CheckBih(b.data() + 1) != 1) {
                all.Add(-1);
                continue;
            }
            Bih bih;
            ParseBih(b.data() + 1, bih);
            // Keeps the run short: at most 4194304 pixels over all planes, such as 2048 x 2048 in
            // one. Widening first keeps the product from wrapping at 32 bits.
            if (uint64_t{bih.xd} * bih.yd * bih.p > (uint64_t{1} << 22)) continue;
            // A control byte divisible by 7 feeds everything at once, others feed 1 to 13 bytes a
            // time: 20 gives 1 + 20 % 13 = 8. Small pieces make the decoder stop and resume in the
            // middle of its data.
            const size_t piece = b[0] % 7 == 0 ? b.size() : 1 + b[0] % 13;
            const bool top = (b[0] & 0x80) != 0;
            JbigDecoder dec;
            const int st = dec.Setup(b.data() + 1, top ? bih.xd : 0, top ? bih.yd : 0, -1, false);
            all.Add(st);
            if (st != 1) continue;
            Rows out;
            out.h = &all;
            const uint8_t *p = b.data() + 21;
            size_t left = b.size() - 21;
            while (left > 0) {
                const size_t n = std::min(left, piece);
                const int fs = dec.Feed(p, n, out);
                all.Add(fs);
                p += n;
                left -= n;
                // Feeding goes on only while the decoder asks for more; after an end or an error
                // the remaining bytes are not offered.
                if (fs != kMoreData) break;
            }
        }
        Results()["jbig seed " + name] = all.h;
    }
}

// A strip decodes to the same bytes whatever the size of the requests.
TEST(CodecHash, LzwRequestSizesDoNotMatter) {
    const std::string d = Work();
    // More rows per strip than the picture's 211, so the whole image lands in a single strip.
    Sh("cd '" + d + "' && pnmtotiff photo.ppm > r.t && tiffcp -c lzw -r 100000 r.t one.tif");
    const std::vector<uint8_t> f = ReadFile(d + "/one.tif");
    // the only strip: its offset and count from the directory libtiff wrote
    struct_file_information info{};
    ASSERT_EQ(Y_FileInfo((d + "/one.tif").c_str(), &info, 0, nullptr), YX_OK);
    // 317 * 211 * 3 = 200661 bytes for "photo".
    const size_t n = static_cast<size_t>(info.Width) * info.Height * 3;
    // find the strip: libtiff writes it right after the 8-byte header
    std::vector<uint8_t> strip(f.begin() + 8, f.end());
    yx::tif::LzwDecoder whole;
    whole.Start(strip.data(), strip.size());
    std::vector<uint8_t> ref(n);
    ASSERT_EQ(whole.Decode(ref.data(), n), n);
    // Requests of a few bytes end in the middle of an LZW string, so the decoder must carry the
    // rest over. 951 is exactly one row, and 4099 fits no row boundary.
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{13}, size_t{951}, size_t{4099}}) {
        yx::tif::LzwDecoder dec;
        dec.Start(strip.data(), strip.size());
        std::vector<uint8_t> got(n);
        for (size_t at = 0; at < n; at += piece) {
            // The last request is cut to what is left: with 4099 it is 3909 bytes.
            const size_t k = std::min(piece, n - at);
            ASSERT_EQ(dec.Decode(got.data() + at, k), k) << piece;
        }
        EXPECT_EQ(got, ref) << "requests of " << piece;
    }
    // past the end the rest is the last byte, and the count says how much was real
    yx::tif::LzwDecoder dec;
    dec.Start(strip.data(), strip.size());
    std::vector<uint8_t> more(n + 100, 0);
    // The count stays at n although 100 bytes more were asked for.
    EXPECT_EQ(dec.Decode(more.data(), n + 100), n);
    EXPECT_TRUE(std::equal(ref.begin(), ref.end(), more.begin()));
    EXPECT_TRUE(std::all_of(more.begin() + n, more.end(), [&](uint8_t v) { return v == ref[n - 1]; }));
    Results()["lzw whole strip"] = [&] {
        Hash h;
        h.Add(ref.data(), ref.size());
        return h.h;
    }();
}

// Random code streams, new and old style, decoded in pieces.
TEST(CodecHash, LzwOnAnyBytes) {
    std::mt19937 rng(5);
    Hash all;
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> b(1 + rng() % 3000);
        // mostly small codes so that strings grow, now and then anything
        for (auto &v : b) v = static_cast<uint8_t>(rng() % 4 ? rng() % 3 : rng());
        // Codes start 9 bits wide, top bit first, so 0x80 followed by a byte below 0x80 reads as
        // 256, the clear code.
        if (i % 3 == 0) b[0] = 0x80; // a clear code first (new style)
        // Old style packs codes from the low bit: a 0 byte and then an odd one give 256 again. It
        // comes second, so it wins where both apply, as at i = 6.
        if (i % 5 == 1 && b.size() > 1) { b[0] = 0; b[1] |= 1; }
        yx::tif::LzwDecoder dec;
        dec.Start(b.data(), b.size());
        std::vector<uint8_t> out(1 + rng() % 20000);
        size_t at = 0;
        while (at < out.size()) {
            const size_t k = std::min<size_t>(out.size() - at, 1 + rng() % 700);
            // The count is hashed per request, which pins where the real data ended and not just
            // the bytes.
            all.Add(static_cast<int64_t>(dec.Decode(out.data() + at, k)));
            at += k;
        }
        all.Add(out.data(), out.size());
    }
    Results()["lzw any bytes"] = all.h;
}

// The included lines have the form printed by ZzAsPinned, so its output can replace the table as
// it is.
const std::map<std::string, uint64_t> kPinned = {
#include "codec_hash_table.inc"
};

// Last in the file: compares every case the tests above ran.
TEST(CodecHash, ZzAsPinned) {
    // Printing does not skip the comparison, so a run that prints a changed table still fails
    // against the old one.
    if (std::getenv("YX_PRINT_HASHES")) {
        for (const auto &[k, v] : Results()) std::printf("    {\"%s\", 0x%016" PRIx64 "ull},\n", k.c_str(), v);
    }
    // Run by itself this test fails here, as the others must have filled the map in the same
    // process.
    ASSERT_FALSE(Results().empty());
    // Goes by the results and not by the table, so with some tests filtered out just the cases
    // that ran are compared.
    for (const auto &[k, v] : Results()) {
        auto it = kPinned.find(k);
        if (it == kPinned.end()) {
            ADD_FAILURE() << "no pinned hash for " << k;
            continue;
        }
        EXPECT_EQ(it->second, v) << k;
    }
}

} // namespace
