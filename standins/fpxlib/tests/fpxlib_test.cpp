// The FlashPix layout: images written here load in Pillow to the same pixels
// (uncompressed tiles), every resolution reads back as its box-filtered
// halving, and damaged layouts answer the failure number.
#include "fpx_image.h"
#include "fpx_test_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

using namespace yx::fpx;
using fpxtest::Fill;
using fpxtest::RunTool;
using fpxtest::Smooth;

// Writes images as compound files and checks them from outside and inside: Pillow, ExifTool and
// olefile read them as separate programs, while ReadLayout and ReadLevel read them through the
// library. FpxLayout supplies the path and the helpers that write and open the file; FpxHostile
// adds Damage, which alters one stream and reads again. Level 0 is the smallest resolution, and
// the pixels expected of smaller levels come from applying Halve to the full picture. Storages are
// opened exclusively, so each is released before the file is written anew.
std::u16string W(const std::string &s) { return std::u16string(s.begin(), s.end()); }

// Busy pixels, different in every tile.
Pixels Picture(uint32_t w, uint32_t h, int ch, int seed) {
    // The last term is (x * y) >> 4, which is 0 along the top and left edges and bends the ramp
    // further in: at 16, 16 with channel 0 and seed 5 the value is 165 ^ 16 = 181. The step of 90
    // per channel makes swapped channels show.
    return Fill(w, h, ch, [seed](uint32_t x, uint32_t y, int c) {
        return (x * 7 + y * 3 + static_cast<uint32_t>(c * 90 + seed)) ^ (x * y >> 4);
    });
}

class FpxLayout : public ::testing::Test {
protected:
    void SetUp() override {
        const char *base = std::getenv("TMPDIR");
        path = std::string(base ? base : "/tmp") + "/yx_fpxlib_" + std::to_string(getpid()) + ".fpx";
    }
    void TearDown() override {
        std::remove(path.c_str());
        // Left behind by the script that Pillow() runs; removing it does no harm when a test never
        // made one.
        std::remove((path + ".raw").c_str());
    }
    // Returns the library's number, or -1 when the storage could not be created or committed. The
    // commit is tried even after a failed WriteImage, and its own failure takes precedence.
    int Write(const Pixels &p, Compression c, int quality = 90) {
        IStorage *root = nullptr;
        if (StgCreateDocfile(W(path).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root) != S_OK)
            return -1;
        const int e = WriteImage(root, p, c, quality);
        const HRESULT hr = root->Commit(0);
        root->Release();
        return FAILED(hr) ? -1 : e;
    }
    // The caller must release the result. A failure is only recorded here, which is why several
    // callers check for null before going on.
    IStorage *Open(DWORD mode = STGM_READ | STGM_SHARE_EXCLUSIVE) {
        IStorage *root = nullptr;
        EXPECT_EQ(StgOpenStorage(W(path).c_str(), nullptr, mode, nullptr, 0, &root), S_OK);
        return root;
    }
    // Pillow's view: mode, size and the raw pixels of the full resolution.
    std::string Pillow(std::string *pixels) {
        const std::string script = path + ".py";
        // The stream is a temporary, so the script is flushed and closed at the end of this
        // statement, before the interpreter is started on it.
        std::ofstream(script) << "import sys\nfrom PIL import Image\n"
                                 "im=Image.open(sys.argv[1]); im.load()\n"
                                 "open(sys.argv[1]+'.raw','wb').write(im.tobytes())\n"
                                 "print(im.format, im.mode, im.size[0], im.size[1])\n";
        const std::string out = RunTool("/usr/bin/python3 " + script + " " + path);
        std::remove(script.c_str());
        std::ifstream in(path + ".raw", std::ios::binary);
        // Read as raw bytes through the stream buffer, so no white space is skipped; a file that
        // cannot be opened gives an empty string.
        pixels->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return out;
    }
    std::string path;
};

TEST(FpxLevels, HalvedUntilTheLongerSideFits) {
    using V = std::vector<std::pair<uint32_t, uint32_t>>;
    // Sizes are listed smallest first, and halving stops once the longer side is at most 64: 1536
    // takes five halvings to reach 48.
    EXPECT_EQ(LevelSizes(1536, 1024), (V{{48, 32}, {96, 64}, {192, 128}, {384, 256}, {768, 512}, {1536, 1024}}));
    // Odd sides round up: 1001 becomes 501, 251, 126 and 63, while 601 becomes 301, 151, 76 and
    // 38.
    EXPECT_EQ(LevelSizes(1001, 601), (V{{63, 38}, {126, 76}, {251, 151}, {501, 301}, {1001, 601}}));
    // A longer side of exactly 64 already fits, so there is a single level; 65 needs a second.
    EXPECT_EQ(LevelSizes(64, 1), (V{{64, 1}}));
    EXPECT_EQ(LevelSizes(65, 3), (V{{33, 2}, {65, 3}}));
}

TEST_F(FpxLayout, UncompressedTilesLoadInPillow) {
    struct Case {
        uint32_t w, h;
        int ch;
        const char *mode;
    };
    // Each side is a multiple of 64, so no full resolution tile is padded and Pillow's pixels can
    // be compared byte for byte.
    for (const Case &c : {Case{128, 64, 3, "RGB"}, Case{192, 128, 1, "L"}, Case{64, 64, 3, "RGB"}}) {
        const Pixels p = Picture(c.w, c.h, c.ch, 5);
        ASSERT_EQ(Write(p, kUncompressed), kOk);
        std::string pixels;
        EXPECT_EQ(Pillow(&pixels), std::string("FPX ") + c.mode + " " + std::to_string(c.w) + " " + std::to_string(c.h) + "\n");
        // Compared inside EXPECT_TRUE, so a mismatch prints the size and not both buffers.
        EXPECT_TRUE(pixels == std::string(p.data.begin(), p.data.end())) << c.w << "x" << c.h;
    }
}

// Peak signal-to-noise ratio in decibels: every byte off by 1 gives about 48, every byte off by 2
// about 42. Equal data would divide by zero and answers 99 instead; empty data or differing sizes
// answer 0, which fails the limits used here.
double Psnr(const std::string &a, const std::vector<uint8_t> &b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // The text's char may be signed, so it goes through uint8_t first; otherwise 200 would
        // count as -56.
        const double d = static_cast<double>(static_cast<uint8_t>(a[i])) - static_cast<double>(b[i]);
        sum += d * d;
    }
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

TEST_F(FpxLayout, JpegTilesLoadInPillowAndHere) {
    for (int ch : {3, 1}) {
        const Pixels p = Smooth(192, 128, ch);
        ASSERT_EQ(Write(p, kJpeg, 95), kOk);
        std::string pixels;
        EXPECT_EQ(Pillow(&pixels), std::string("FPX ") + (ch == 3 ? "RGB" : "L") + " 192 128\n");
        EXPECT_GE(Psnr(pixels, p.data), 40.0) << ch;
        IStorage *root = Open();
        ASSERT_NE(root, nullptr);
        Pixels got;
        // 192 x 128 is stored as 48 x 32, 96 x 64 and 192 x 128, so level 2 is the full resolution
        // and level 0 is two halvings away.
        ASSERT_EQ(ReadLevel(root, 2, &got), kOk);
        EXPECT_GE(Psnr(std::string(got.data.begin(), got.data.end()), p.data), 40.0) << ch;
        // the smaller resolutions too, against the halving of the original
        ASSERT_EQ(ReadLevel(root, 0, &got), kOk);
        EXPECT_GE(Psnr(std::string(got.data.begin(), got.data.end()), Halve(Halve(p)).data), 40.0) << ch;
        root->Release();
    }
}

TEST_F(FpxLayout, ExiftoolSeesTheResolutionsAndTiles) {
    ASSERT_EQ(Write(Picture(1001, 601, 3, 2), kUncompressed), kOk);
    // one line per value; the resolutions come in the file's directory order
    const std::string out = RunTool("exiftool -a -s -s -s -FlashPix:NumberOfResolutions -FlashPix:ImageWidth "
                                    "-FlashPix:ImageHeight -FlashPix:SubimageWidth -FlashPix:SubimageTileCount "
                                    "-FlashPix:SubimageColor " + path);
    std::vector<std::string> lines;
    // Splits at line feeds; text after the last one is dropped. The search sits in the condition,
    // so nl is set before the body and the step use it.
    for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(out.substr(at, nl - at));
    // Must stop the test here, because the iterators below step three lines in.
    ASSERT_GE(lines.size(), 3u) << out;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), (std::vector<std::string>{"5", "1001", "601"}));
    // The order of the remaining lines is not fixed, so they are sorted, as text: "1001" comes
    // before "12", and "4" before "40". The level of 126 x 76 contributes the 4, since both of its
    // sides need two tiles.
    std::sort(lines.begin() + 3, lines.end());
    // widths once from the image contents and once from each tile header;
    // tile counts 1, 2 x 1, 4 x 3, 8 x 5 and 16 x 10
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string>{"1", "1001", "1001", "12", "126", "126", "160", "251", "251", "4", "40", "501",
                                        "501", "63", "63", "RGB", "RGB", "RGB", "RGB", "RGB"}))
        << out;
}

TEST_F(FpxLayout, EveryResolutionReadsBackAsItsHalving) {
    // odd sizes: edge tiles are padded to 64 x 64 in the file (Pillow's
    // reader takes edge tiles at their clipped size, so only ours is checked)
    for (int ch : {1, 3}) {
        // 301 x 133 halves to 151 x 67, 76 x 34 and 38 x 17, so rounding up is met on both sides
        // and no level fills its tiles exactly.
        const Pixels p = Picture(301, 133, ch, 9);
        // Both kinds must return the exact pixels; tiles of this busy picture have to survive the
        // single colour setting too.
        for (Compression c : {kUncompressed, kSingleColour}) {
            ASSERT_EQ(Write(p, c), kOk);
            IStorage *root = Open();
            ASSERT_NE(root, nullptr);
            Layout lay;
            ASSERT_EQ(ReadLayout(root, &lay), kOk);
            EXPECT_EQ(lay.levels, LevelSizes(301, 133));
            EXPECT_EQ(lay.channels, ch);
            Pixels want = p;
            // Runs from the full resolution down. The expected picture is halved after each
            // comparison, so level r is held against the original halved once for each level above
            // it; nothing is left to halve after level 0.
            for (int r = static_cast<int>(lay.levels.size()) - 1; r >= 0; --r) {
                Pixels got;
                ASSERT_EQ(ReadLevel(root, r, &got), kOk);
                EXPECT_EQ(got.width, want.width);
                EXPECT_TRUE(got.data == want.data) << "level " << r;
                if (r) want = Halve(want);
            }
            root->Release();
        }
    }
}

TEST_F(FpxLayout, SingleColourTilesKeepTheirColourInTheTable) {
    // 130 x 70 needs 3 x 2 = 6 tiles, the last column only 2 pixels wide and the last row 6 high.
    Pixels p{130, 70, 3, {}};
    p.data.assign(size_t{130} * 70 * 3, 0);
    for (size_t i = 0; i < p.data.size(); i += 3) {
        p.data[i] = 10;
        p.data[i + 1] = 200;
        p.data[i + 2] = 77;
    }
    // Pixel 129, 69 lies in the third column and second row of tiles, the sixth entry. One red
    // value changed by 1 is enough to keep that tile from being stored as a colour.
    p.data[(69 * 130 + 129) * 3] = 11; // the last tile is not of one colour
    ASSERT_EQ(Write(p, kSingleColour), kOk);
    const std::string script = path + ".py";
    // Reads the tile count at byte 40 of the header, then the 16-byte entries from byte 64, and
    // prints the last two words of each: the tile's kind and its colour.
    std::ofstream(script) << "import olefile,struct,sys\n"
                             "o=olefile.OleFileIO(sys.argv[1])\n"
                             "h=o.openstream('Data Object Store 000001/Resolution 0002/Subimage 0000 Header').read()\n"
                             "n=struct.unpack_from('<I',h,40)[0]\n"
                             "print(n,[struct.unpack_from('<4I',h,64+16*i)[2:] for i in range(n)])\n";
    const std::string out = RunTool("/usr/bin/python3 " + script + " " + path);
    std::remove(script.c_str());
    // Kind 1 with the colour packed red lowest: 10 + 200 * 256 + 77 * 65536 = 5097482.
    const std::string one = "(1, " + std::to_string(10 | 200 << 8 | 77 << 16) + ")";
    // The mixed tile falls back to kind 0 with a colour word of 0.
    EXPECT_EQ(out, "6 [" + one + ", " + one + ", " + one + ", " + one + ", " + one + ", (0, 0)]\n");
    IStorage *root = Open();
    Pixels got;
    ASSERT_EQ(ReadLevel(root, 2, &got), kOk); // 130 x 70 is the third level
    EXPECT_TRUE(got.data == p.data);
    root->Release();
}

// Rewrites one stream of the file (read-write open), then reads level 1.
class FpxHostile : public FpxLayout {
protected:
    // Lets edit change the bytes of one stream, commits, and returns the first failure of
    // ReadLayout and ReadLevel, or kOk. A null resolution means that the stream lies directly in
    // the object store and not in one of its resolutions.
    int Damage(const char16_t *resolution, const char16_t *stream, const std::function<void(std::string &)> &edit) {
        IStorage *root = Open(STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
        IStorage *store = nullptr, *res = nullptr;
        EXPECT_EQ(root->OpenStorage(u"Data Object Store 000001", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                    &store),
                  S_OK);
        IStorage *holder = store;
        if (resolution) {
            EXPECT_EQ(store->OpenStorage(resolution, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &res), S_OK);
            holder = res;
        }
        IStream *s = nullptr;
        EXPECT_EQ(holder->OpenStream(stream, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &s), S_OK);
        STATSTG st;
        s->Stat(&st, STATFLAG_NONAME);
        std::string b(st.cbSize.QuadPart, '\0');
        ULONG n = 0;
        s->Read(b.data(), static_cast<ULONG>(b.size()), &n);
        edit(b);
        ULARGE_INTEGER size;
        size.QuadPart = b.size();
        // Writing alone never shortens a stream, so without this an edit that cuts bytes would
        // leave the old tail in place.
        s->SetSize(size);
        LARGE_INTEGER zero{};
        // The read above left the position at the end; without going back, the edited bytes would
        // be written behind the old ones.
        s->Seek(zero, STREAM_SEEK_SET, nullptr);
        s->Write(b.data(), static_cast<ULONG>(b.size()), &n);
        s->Release();
        // The inner storages are held exclusively, so they are let go before the library opens the
        // same ones through root.
        if (res) res->Release();
        store->Release();
        EXPECT_EQ(root->Commit(0), S_OK);
        Pixels got;
        Layout lay;
        // The layout is checked first, so a lie in the image contents ends here and the tiles are
        // not read.
        int e = ReadLayout(root, &lay);
        if (!e) e = ReadLevel(root, 1, &got);
        root->Release();
        return e;
    }
};

// Writes lowest byte first. A position that does not fit leaves the bytes as they are, and the
// damage test then reports the unexpected success.
void Set32(std::string &b, size_t at, uint32_t v) {
    if (at + 4 > b.size()) return;
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}
// The inverse of Set32, but without its range check: at + 4 must not pass the end. The cast keeps
// bytes above 127 from spreading their sign over the result.
uint32_t Get32(const std::string &b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return v;
}
// The 32-bit value of the i-th property of the first section.
void SetProperty(std::string &b, size_t i, uint32_t v) { Set32(b, 48 + Get32(b, 48 + 8 + 8 * i + 4) + 4, v); }

TEST_F(FpxHostile, LyingTablesAndPropertiesAreRefused) {
    // 200 x 100 gives the levels 50 x 25, 100 x 50 and 200 x 100. Level 1, the one Damage reads,
    // has two tiles, so its header is 64 + 2 * 16 = 96 bytes.
    const Pixels p = Picture(200, 100, 3, 1);
    struct Case {
        const char *what;
        const char16_t *resolution, *stream;
        std::function<void(std::string &)> edit;
    };
    // Header positions: tile count at 40, table offset at 56, entry length at 60, then the first
    // entry with offset at 64, length at 68 and kind at 72. In the image contents the section
    // starts at 48 with its size, the property count is at 52, and pairs of id and offset follow
    // from 56. Offsets count from the section's start, and a value begins with its 4-byte type,
    // hence the + 4 in SetProperty.
    const Case cases[] = {
        {"header cut", u"Resolution 0001", u"Subimage 0000 Header", [](std::string &b) { b.resize(50); }},
        {"table cut", u"Resolution 0001", u"Subimage 0000 Header", [](std::string &b) { b.resize(b.size() - 1); }},
        {"tile count", u"Resolution 0001", u"Subimage 0000 Header", [](std::string &b) { Set32(b, 40, 0xFFFFFFFFu); }},
        {"table offset", u"Resolution 0001", u"Subimage 0000 Header", [](std::string &b) { Set32(b, 56, 0x7FFFFFF0u); }},
        {"entry length", u"Resolution 0001", u"Subimage 0000 Header", [](std::string &b) { Set32(b, 60, 0); }},
        {"tile offset", u"Resolution 0001", u"Subimage 0000 Header", [](std::string &b) { Set32(b, 64, 0xFFFFFFF0u); }},
        {"tile length", u"Resolution 0001", u"Subimage 0000 Header", [](std::string &b) { Set32(b, 68, 5); }},
        {"tile kind", u"Resolution 0001", u"Subimage 0000 Header", [](std::string &b) { Set32(b, 72, 9); }},
        {"data cut", u"Resolution 0001", u"Subimage 0000 Data", [](std::string &b) { b.resize(b.size() / 2); }},
        {"contents cut", nullptr, u"\005Image Contents", [](std::string &b) { b.resize(60); }},
        {"section size", nullptr, u"\005Image Contents", [](std::string &b) { Set32(b, 48, 0xFFFFFFF0u); }},
        {"property count", nullptr, u"\005Image Contents", [](std::string &b) { Set32(b, 52, 0x20000000u); }},
        {"property offset", nullptr, u"\005Image Contents", [](std::string &b) { Set32(b, 60, 0xFFFFFFF0u); }},
        {"width", nullptr, u"\005Image Contents",
         [](std::string &b) { SetProperty(b, 1, 0xFFFFFFFFu); }},
        {"resolution count", nullptr, u"\005Image Contents", [](std::string &b) { SetProperty(b, 0, 1000); }},
        {"level width", nullptr, u"\005Image Contents", [](std::string &b) { SetProperty(b, 8, 150); }},
        {"channels", nullptr, u"\005Image Contents",
         [](std::string &b) {
             // the colour blob of the full resolution: size, subimages, channels
             const size_t at = 48 + Get32(b, 48 + 8 + 8 * 15 + 4) + 4;
             // Third word of the blob, after size and subimages; the images written by these tests
             // have 1 or 3 channels.
             Set32(b, at + 8, 4);
         }},
    };
    // The file is written afresh for each case, so damage never adds up and a refusal belongs to
    // the one edit named in the message.
    for (const Case &c : cases) {
        ASSERT_EQ(Write(p, kUncompressed), kOk);
        EXPECT_EQ(Damage(c.resolution, c.stream, c.edit), kFailure) << c.what;
    }
    // JPEG tiles vary in length, so these cases test a length beyond the data, a length of zero,
    // and damaged bytes under an untouched table, which only decoding can notice.
    const Case jpeg[] = {
        {"jpeg length", u"Resolution 0001", u"Subimage 0000 Header", [](std::string &b) { Set32(b, 68, 0x7FFFFFFFu); }},
        {"jpeg empty", u"Resolution 0001", u"Subimage 0000 Header", [](std::string &b) { Set32(b, 68, 0); }},
        {"jpeg bytes", u"Resolution 0001", u"Subimage 0000 Data",
         [](std::string &b) { std::fill(b.begin() + 28, b.begin() + 60, '\x55'); }},
    };
    for (const Case &c : jpeg) {
        ASSERT_EQ(Write(p, kJpeg), kOk);
        EXPECT_EQ(Damage(c.resolution, c.stream, c.edit), kFailure) << c.what;
    }
    // a stream cut short still decodes (libjpeg fills what is missing)
    ASSERT_EQ(Write(p, kJpeg), kOk);
    // Halving the first tile's length keeps its entry inside the data, so the table still holds
    // and the decoder meets the early end; a length of 0 is refused above.
    EXPECT_EQ(Damage(u"Resolution 0001", u"Subimage 0000 Header",
                     [](std::string &b) { Set32(b, 68, Get32(b, 68) / 2); }),
              kOk);
}

} // namespace
