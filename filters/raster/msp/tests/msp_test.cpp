// MS Paint plug-in: files of both versions load as python3-pil reads them,
// files we write pass python3-pil's checks and decode to the same pixels,
// the run-length code is as documented, cut files fail cleanly.
#include "flt_bits_util.h"

using namespace flttest;

namespace {

class Msp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = TempDir("msp");
        MakePbm(dir + "/src.pbm", 203, 61);
        // version 1 written by PIL, version 2 coded here by hand (PIL only reads it)
        WriteFile(dir + "/mk.py", Script());
        Sh("/usr/bin/python3 " + dir + "/mk.py " + dir);
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    static std::vector<uint8_t> Script() {
        const std::string s = R"PY(
import struct, sys
from PIL import Image
d = sys.argv[1]
im = Image.open(d + '/src.pbm').convert('1')
im.save(d + '/v1.msp')
w, h = im.size
raw = im.tobytes()
stride = (w + 7) // 8
rows = []
for y in range(h):
    r = raw[y * stride:(y + 1) * stride]
    out = bytearray(); i = 0
    while i < len(r):
        j = i
        while j < len(r) and r[j] == r[i] and j - i < 255: j += 1
        if j - i >= 3:
            out += bytes([0, j - i, r[i]]); i = j
        else:
            k = i
            while k < len(r) and k - i < 255 and not (k + 2 < len(r) and r[k] == r[k + 1] == r[k + 2]): k += 1
            out += bytes([k - i]) + r[i:k]; i = k
    rows.append(bytes(out))
hdr = struct.pack('<4H', 0x694C, 0x536E, w, h) + struct.pack('<8H', w, h, w, h, w, h, 0, 0)
words = struct.unpack('<12H', hdr)
c = 0
for v in words: c ^= v
hdr += struct.pack('<H', c) + bytes(6)
open(d + '/v2.msp', 'wb').write(hdr + b''.join(struct.pack('<H', len(r)) for r in rows) + b''.join(rows))
for n in ('v1', 'v2'):
    Image.open(d + '/' + n + '.msp').convert('L').save(d + '/' + n + '.pil.pgm')
)PY";
        return std::vector<uint8_t>(s.begin(), s.end());
    }
    static std::string dir;
    std::string P(const std::string &n) const { return dir + "/" + n; }
};
std::string Msp::dir;

TEST_F(Msp, BothVersionsLoadAsPilReadsThem) {
    Img src;
    NetpbmRef(P("src.pbm"), P("src.pgm"), src);
    for (const char *name : {"v1", "v2"}) {
        SCOPED_TRACE(name);
        struct_file_information fi;
        ASSERT_EQ(Y_FileInfo(P(std::string(name) + ".msp").c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, FILE_MSP);
        EXPECT_EQ(fi.BitsPerPixel, 1);
        EXPECT_EQ(fi.Width, 203);
        EXPECT_EQ(fi.Height, 61);
        Img pil, got;
        ASSERT_TRUE(ReadPnm(P(std::string(name) + ".pil.pgm"), pil));
        EXPECT_TRUE(SameImage(pil, src)); // the fixture holds the picture
        ASSERT_EQ(LoadImg(P(std::string(name) + ".msp"), got), YX_OK);
        EXPECT_TRUE(SameImage(got, pil));
    }
}

TEST_F(Msp, OurFilesPassPilAndDecodeTheSame) {
    Img src;
    NetpbmRef(P("src.pbm"), P("src.pgm"), src);
    struct Case {
        int vp;
        bool swapPalette; // white first: the data are written inverted
    };
    for (const Case c : {Case{TOP_LEFT, false}, Case{BOTTOM_LEFT, false}, Case{TOP_LEFT, true}}) {
        SCOPED_TRACE(std::to_string(c.vp) + (c.swapPalette ? " white first" : ""));
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        ASSERT_EQ(Y_LoadBitmap(P("src.pbm").c_str(), &bmp, 1, ORDER_RGB, nullptr, nullptr), YX_OK);
        if (bmp.nViewPerspective != c.vp) {
            ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &bmp, c.vp), YX_OK);
        }
        if (c.swapPalette) {
            // same picture, indices flipped
            std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
            Y_AccessBitmap(&bmp);
            for (int y = 0; y < bmp.nHeight; ++y) {
                Y_GetBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
                for (auto &b : row) b = static_cast<uint8_t>(~b);
                Y_PutBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
            }
            Y_ReleaseBitmap(&bmp);
            const RGBQUAD wb[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
            ASSERT_EQ(Y_PutBitmapColors(&bmp, 0, 2, wb), YX_OK);
        }
        ASSERT_EQ(Y_SaveBitmap(P("ours.msp").c_str(), &bmp, FILE_MSP, 1, 0, nullptr), YX_OK);
        Y_FreeBitmap(&bmp);
        Sh("/usr/bin/python3 -c \"from PIL import Image; Image.open('" + P("ours.msp") +
           "').convert('L').save('" + P("ours.pil.pgm") + "')\"");
        Img pil, again;
        ASSERT_TRUE(ReadPnm(P("ours.pil.pgm"), pil));
        EXPECT_TRUE(SameImage(pil, src));
        ASSERT_EQ(LoadImg(P("ours.msp"), again), YX_OK);
        EXPECT_TRUE(SameImage(again, src));
    }
}

TEST_F(Msp, RunLengthCodeAsDocumented) {
    // FF FF FF 00 12: a run of three, then a literal of two
    struct_YORL_Bitmap bmp;
    MakeFromRows(bmp, 40, 2, 1, {0xFF, 0xFF, 0xFF, 0x00, 0x12, 0xFF, 0xFF, 0xFF, 0x00, 0x12}, BlackWhite());
    ASSERT_EQ(Y_SaveBitmap(P("rows.msp").c_str(), &bmp, FILE_MSP, 1, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    std::vector<uint8_t> f = ReadFile(P("rows.msp"));
    ASSERT_EQ(f.size(), 32u + 4 + 12);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "LinS");
    EXPECT_EQ(f[32] | f[33] << 8, 6);
    const std::vector<uint8_t> row = {0x00, 0x03, 0xFF, 0x02, 0x00, 0x12};
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 36, f.begin() + 42), row); // height 2: rows from 36
    uint16_t x = 0;
    for (int i = 0; i < 16; ++i) x ^= static_cast<uint16_t>(f[2 * i] | f[2 * i + 1] << 8);
    EXPECT_EQ(x, 0) << "header words must XOR to zero";

    // a wide row of alternating bytes: its length needs both bytes of the table entry
    std::vector<uint8_t> alt(256);
    for (size_t i = 0; i < alt.size(); ++i) alt[i] = i & 1 ? 0x55 : 0xAA;
    MakeFromRows(bmp, 2048, 1, 1, alt, BlackWhite());
    ASSERT_EQ(Y_SaveBitmap(P("wide.msp").c_str(), &bmp, FILE_MSP, 1, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    f = ReadFile(P("wide.msp"));
    EXPECT_EQ(f[32] | f[33] << 8, 256 + 3) << "two literals of 126 and one of 4";
    Img got;
    ASSERT_EQ(LoadImg(P("wide.msp"), got), YX_OK);
    EXPECT_EQ(got.v[0], 255u); // 0xAA: the first pixel is a 1, white
    EXPECT_EQ(got.v[3], 0u);
}

// A hand-made second-version file of one row.
std::vector<uint8_t> OneRow(uint16_t key1, uint16_t key2, int w, const std::vector<uint8_t> &packets) {
    std::vector<uint8_t> f(32, 0);
    auto put = [&](size_t at, unsigned v) {
        f[at] = static_cast<uint8_t>(v);
        f[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put(0, key1);
    put(2, key2);
    put(4, static_cast<unsigned>(w));
    put(6, 1);
    f.push_back(static_cast<uint8_t>(packets.size()));
    f.push_back(0);
    f.insert(f.end(), packets.begin(), packets.end());
    return f;
}

TEST_F(Msp, PacketsKeysAndBrokenFiles) {
    // "Da" with "nS" is recognised (its rows are read plainly: the first word
    // names the version); "Li" with "nM" is coded: a literal, then a run
    WriteFile(P("p.msp"), OneRow(0x6144, 0x536E, 40, {0x02, 0xF0, 0x0F, 0x00, 0x03, 0xAA}));
    WriteFile(P("q.msp"), OneRow(0x694C, 0x4D6E, 40, {0x02, 0xF0, 0x0F, 0x00, 0x03, 0xAA}));
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(P("q.msp").c_str(), &fi, 0, nullptr), YX_OK);
    Img got;
    ASSERT_EQ(LoadImg(P("q.msp"), got), YX_OK);
    const uint8_t want[5] = {0xF0, 0x0F, 0xAA, 0xAA, 0xAA};
    for (int x = 0; x < 40; ++x) EXPECT_EQ(got.v[3 * x], (want[x / 8] >> (7 - x % 8)) & 1 ? 255u : 0u) << x;
    ASSERT_EQ(Y_FileInfo(P("p.msp").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_MSP);

    // packets past the row's end; a key that is neither; no width
    WriteFile(P("over.msp"), OneRow(0x694C, 0x536E, 16, {0x00, 0x03, 0xAA}));
    EXPECT_EQ(LoadImg(P("over.msp"), got), 0);
    WriteFile(P("key.msp"), OneRow(0x694D, 0x536E, 16, {0x00, 0x02, 0xAA}));
    EXPECT_EQ(Y_FileInfo(P("key.msp").c_str(), &fi, 0, nullptr), YX_ERR_FORMAT);
    WriteFile(P("zero.msp"), OneRow(0x694C, 0x536E, 0, {0x00, 0x02, 0xAA}));
    EXPECT_NE(Y_FileInfo(P("zero.msp").c_str(), &fi, 0, nullptr), YX_OK);

    // only 1-bit saves
    struct_YORL_Bitmap bmp;
    MakeBitmap(bmp, 9, 4);
    EXPECT_EQ(Y_SaveBitmap(P("x.msp").c_str(), &bmp, FILE_MSP, 8, 0, nullptr), YX_ERR_BPP);
    Y_FreeBitmap(&bmp);
}

TEST_F(Msp, TruncatedFilesAnswerAStatus) {
    TruncationSweep(P("v2.msp"), P("cut.msp"));
    TruncationSweep(P("v1.msp"), P("cut.msp"));
}

} // namespace
