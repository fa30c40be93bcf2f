// IOCA: segments framed around pbmtog3 and libtiff data load to their source;
// our files' data decodes in g3topbm and libtiff; MO:DCA pages, chunking,
// refused encodings and the caller's bitmap left alone.
#include "fax_test_util.h"
#include "flt_test_util.h"

#include <yx/yxkernel.h>

#include <dlfcn.h>

#include <cstring>

using namespace flttest;
using namespace faxtest;

namespace {

void Be16(std::vector<uint8_t> &b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

// An IOCA segment around coded data, Image Data fields of at most nChunk bytes.
std::vector<uint8_t> Segment(const std::vector<uint8_t> &data, int w, int h, uint8_t algorithm, size_t nChunk = 8000) {
    // Built by hand rather than with the plug-in, so that a mistake shared by its reader and
    // writer would still show.
    std::vector<uint8_t> s = {0x70, 0x00, 0x91, 0x01, 0xFF, 0x94, 0x09, 0x00};
    // 2000 pels per 10 inches, which the load test expects to see as 200 dpi.
    Be16(s, 2000);
    Be16(s, 2000);
    Be16(s, static_cast<uint32_t>(w));
    Be16(s, static_cast<uint32_t>(h));
    s.insert(s.end(), {0x95, 0x02, algorithm, 0x01, 0x96, 0x01, 0x01});
    // Empty data produces no Image Data field at all; otherwise the last field takes what is left
    // over.
    for (size_t at = 0; at < data.size(); at += nChunk) {
        const size_t n = std::min(nChunk, data.size() - at);
        s.insert(s.end(), {0xFE, 0x92});
        Be16(s, static_cast<uint32_t>(n));
        s.insert(s.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
    }
    s.insert(s.end(), {0x93, 0x00, 0x71, 0x00});
    return s;
}

void Field(std::vector<uint8_t> &f, uint16_t type, const uint8_t *data = nullptr, size_t n = 0) {
    // The length covers the 8-byte introducer as well as the data.
    Be16(f, static_cast<uint32_t>(n + 8));
    f.insert(f.end(), {0xD3, static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), 0, 0, 0});
    if (n) f.insert(f.end(), data, data + n);
}

// A MO:DCA document, one page per segment, each cut into Image Picture Data fields.
std::vector<uint8_t> Modca(const std::vector<std::vector<uint8_t>> &segments) {
    std::vector<uint8_t> f;
    Field(f, 0xA8A8);
    for (const auto &seg : segments) {
        Field(f, 0xA8AF);
        Field(f, 0xA8FB);
        // The cut every 5000 bytes takes no notice of the segment's own fields, so an Image Data
        // field, or even its header, can continue in the next structured field. The reader has to
        // join them.
        for (size_t at = 0; at < seg.size(); at += 5000)
            Field(f, 0xEEFB, seg.data() + at, std::min<size_t>(5000, seg.size() - at));
        Field(f, 0xA9FB);
        Field(f, 0xA9AF);
    }
    // Eight data bytes bring this field to 16 bytes in all, the size the plug-in writes. The
    // temporary vector lives until the call returns, so its pointer is good for the copy.
    Field(f, 0xA9A8, std::vector<uint8_t>(8, 0).data(), 8);
    return f;
}

// The coded bytes of page 1 of a file we wrote (framing stripped).
std::vector<uint8_t> Payload(const std::vector<uint8_t> &file) {
    std::vector<uint8_t> seg;
    // The same five bytes by which the plug-in recognises a bare segment; such a file is its own
    // segment.
    if (file.size() > 5 && std::memcmp(file.data(), "\x70\x00\x91\x01\xFF", 5) == 0) {
        seg = file;
    } else {
        bool seen = false;
        for (size_t at = 0; at + 8 <= file.size();) {
            const size_t len = static_cast<size_t>(file[at] << 8 | file[at + 1]);
            const bool ipd = file[at + 3] == 0xEE && file[at + 4] == 0xFB;
            if (ipd) seg.insert(seg.end(), file.begin() + static_cast<long>(at + 8), file.begin() + static_cast<long>(at + len));
            // The first other field after a run of Image Picture Data ends page 1, so later pages
            // add nothing to the payload.
            if (seen && !ipd) break;
            seen = seen || ipd;
            at += len;
        }
    }
    std::vector<uint8_t> data;
    for (size_t at = 0; at + 2 <= seg.size();) {
        // Image Data has a two-byte code and a two-byte length. The other fields have one byte of
        // each, hence the different steps of 4 + n and 2 + length.
        if (seg[at] == 0xFE && seg[at + 1] == 0x92) {
            const size_t n = static_cast<size_t>(seg[at + 2] << 8 | seg[at + 3]);
            data.insert(data.end(), seg.begin() + static_cast<long>(at + 4), seg.begin() + static_cast<long>(at + 4 + n));
            at += 4 + n;
        } else {
            at += 2 + seg[at + 1];
        }
    }
    return data;
}

// The plug-in's own answer for a file.
int PluginInfo(const std::string &file) {
    // Loaded on the first call and kept for the later ones. Calling fltInfo directly shows the
    // plug-in's exact status, without depending on what Y_FileInfo makes of it.
    static void *lib = dlopen(YX_OUT_DIR "/yxfica.so", RTLD_NOW);
    auto *info = lib ? reinterpret_cast<int (*)(FLTINFOPARAMS *)>(dlsym(lib, "fltInfo")) : nullptr;
    // A value apart from the plug-in's own codes, so a library that failed to load is not taken
    // for a refused file.
    if (!info) return -9999;
    struct_file_information fi{};
    FLTINFOPARAMS p{};
    p.pszFile = file.c_str();
    p.hFile = Y_RedirectedOpen(file.c_str(), Y_O_RDONLY | Y_O_BINARY, Y_S_IREAD);
    p.pFileInfo = &fi;
    const int st = info(&p);
    Y_RedirectedClose(p.hFile);
    return st;
}

class Ica : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TempDir("ica");
        src = dir + "/src.pbm";
        // Noise compresses badly, which makes the coded data long enough for several chunks, and
        // the fixed seed keeps it the same from run to run. The text strip below it adds ordinary
        // runs of black and white.
        Sh("pgmnoise -randomseed=4 1000 61 | pamditherbw -threshold | pamtopnm > " + dir + "/a.pbm && pbmtext "
           "-builtin fixed 'IOCA page' | pnmpad -white -right 1000 -bottom 20 | pamcut -width 1000 | pnmcat -tb " +
           dir + "/a.pbm - | pamtopnm > " + src);
        // The height depends on how tall pbmtext renders the line, so the size is measured instead
        // of written down.
        Sh("pamfile -size " + src + " > " + dir + "/size.txt");
        const auto sz = ReadFile(dir + "/size.txt");
        std::sscanf(std::string(sz.begin(), sz.end()).c_str(), "%d %d", &w, &h);
    }
    std::string dir, src;
    int w = 0, h = 0;
};

TEST_F(Ica, OutsideFaxDataFramedLoadsToTheSource) {
    Sh("pbmtog3 -nofixedwidth " + src + " > " + dir + "/g3");
    // The very large row count puts the whole image in one strip, so StripOf gets the complete
    // Group 4 data in one piece.
    Sh("pnmtotiff -miniswhite " + src + " > " + dir + "/in.tif && tiffcp -c g4 -r 100000 " + dir + "/in.tif " + dir +
       "/g4.tif");
    const auto g3 = ReadFile(dir + "/g3"), g4 = StripOf(ReadFile(dir + "/g4.tif"));
    ASSERT_FALSE(g4.empty());
    // The small chunk sizes make reads cross many Image Data fields. In the last case each full
    // field takes 337 bytes with its header; after the 23-byte head, fourteen of them end at 4741,
    // so the cut at 5000 falls inside the fifteenth.
    struct Case {
        const char *name;
        std::vector<uint8_t> file;
        int format;
    } cases[] = {
        {"raw g3", Segment(g3, w, h, 0x80), FILE_RAWICA_G3_1D},
        {"raw g4", Segment(g4, w, h, 0x82, 700), FILE_RAWICA_G4},
        {"modca g3", Modca({Segment(g3, w, h, 0x80)}), FILE_ICA_G3_1D},
        {"modca g4", Modca({Segment(g4, w, h, 0x82, 333)}), FILE_ICA_G4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each format number is used once among the cases, so every case has its own file.
        const std::string f = dir + "/" + std::to_string(c.format) + ".ica";
        WriteFile(f, c.file);
        struct_file_information fi{};
        ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, c.format);
        EXPECT_EQ(fi.Width, w);
        EXPECT_EQ(fi.XResolution, 200);
        Sh("cmp -s " + PageAsPbm(f) + " " + src);
    }
}

TEST_F(Ica, OurFilesDecodeInOutsideTools) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(src.c_str(), &bmp, 1, ORDER_BGR, nullptr, nullptr), YX_OK);
    bmp.nXResolution = 0; // stays 0: the save counts it as 96 without touching the bitmap
    bmp.nYResolution = 0;
    for (int format : {FILE_ICA_G3_1D, FILE_ICA_G3_2D, FILE_ICA_G4, FILE_RAWICA_G3_1D, FILE_RAWICA_G4}) {
        SCOPED_TRACE(format);
        const std::string f = dir + "/ours.ica";
        ASSERT_EQ(Y_SaveBitmap(f.c_str(), &bmp, format, 1, 0, nullptr), YX_OK);
        // Checked right after the save: the 96 must appear in the file but not in the caller's
        // bitmap.
        EXPECT_EQ(bmp.nXResolution, 0);
        struct_file_information fi{};
        ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, format);
        EXPECT_EQ(fi.XResolution, 96);
        Sh("cmp -s " + PageAsPbm(f) + " " + src);
        // The load above goes through the same plug-in and could hide a matching error on both
        // sides. The stripped data is therefore decoded by outside tools too.
        const auto data = Payload(ReadFile(f));
        if (format == FILE_ICA_G3_1D || format == FILE_RAWICA_G3_1D) {
            WriteFile(dir + "/data.g3", data);
            Sh("g3topbm " + dir + "/data.g3 2>/dev/null | pamtopnm | cmp -s - " + src);
        } else if (format != FILE_ICA_G3_2D) {
            // Bare Group 4 data does not carry its dimensions, so it is wrapped in a TIFF with the
            // known width and height.
            WriteFile(dir + "/data.tif", G4Tiff(data, w, h));
            Sh("tiffcp -c none " + dir + "/data.tif " + dir + "/plain.tif 2>/dev/null && tifftopnm " + dir +
               "/plain.tif 2>/dev/null | pamtopnm | cmp -s - " + src);
        }
    }
    Y_FreeBitmap(&bmp);
}

TEST_F(Ica, ModcaPagesAndChunks) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(src.c_str(), &bmp, 1, ORDER_BGR, nullptr, nullptr), YX_OK);
    const std::string f = dir + "/multi.ica";
    _SAVEFILEOPTION opt{};
    opt.uStructSize = sizeof opt;
    opt.PageNumber = 1;
    ASSERT_EQ(Y_SaveBitmap(f.c_str(), &bmp, FILE_ICA_G3_1D, 1, 0, &opt), YX_OK);
    const auto one = ReadFile(f);
    // The flipped second page differs from the first, so a load that returned the wrong page would
    // be noticed.
    Y_FlipBitmap(&bmp);
    opt.PageNumber = 2;
    ASSERT_EQ(Y_SaveBitmap(f.c_str(), &bmp, FILE_ICA_G4, 1, 0, &opt), YX_OK);
    const auto two = ReadFile(f);
    // the second page replaced the End Document field; the file ends with a new one
    EXPECT_TRUE(std::equal(one.begin(), one.end() - 16, two.begin()));
    EXPECT_EQ(std::vector<uint8_t>(two.end() - 16, two.end() - 11),
              (std::vector<uint8_t>{0x00, 0x10, 0xD3, 0xA9, 0xA8}));
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, FILEINFO_TOTALPAGES, nullptr), YX_OK);
    EXPECT_EQ(fi.TotalPages, 2);
    Sh("cmp -s " + PageAsPbm(f, 1) + " " + src);
    Sh("pamflip -tb " + src + " | cmp -s - " + PageAsPbm(f, 2));
    // the noise page needs several 8176-byte chunks, the last one short
    const auto data = Payload(one);
    EXPECT_GT(data.size(), 8176u);
    size_t chunks = 0;
    // Steps from field to field by their lengths and counts the picture data fields that begin
    // with an Image Data code. The segment head starts with 0x70 and the closing field with 0x93,
    // so neither is counted.
    for (size_t at = 0; at + 8 <= one.size(); at += static_cast<size_t>(one[at] << 8 | one[at + 1]))
        if (one[at + 3] == 0xEE && one[at + 8] == 0xFE) ++chunks;
    // Division rounded up: 9000 bytes would give (9000 + 8175) / 8176 = 2 chunks.
    EXPECT_EQ(chunks, (data.size() + 8175) / 8176);
    // a page never goes into a file that has no End Document
    WriteFile(dir + "/foreign.ica", std::vector<uint8_t>(100, 7));
    // The options still ask for page 2, so this is an append. The file is long enough to have a
    // tail but does not end in the expected field, and the next check confirms that no byte was
    // changed.
    EXPECT_EQ(Y_SaveBitmap((dir + "/foreign.ica").c_str(), &bmp, FILE_ICA_G4, 1, 0, &opt), YX_ERR_FORMAT);
    EXPECT_EQ(ReadFile(dir + "/foreign.ica"), std::vector<uint8_t>(100, 7));
    Y_FreeBitmap(&bmp);
}

TEST_F(Ica, EncodingsAndBrokenFiles) {
    // Three bytes are enough, because fltInfo stops at the Image Data field and decodes nothing.
    const std::vector<uint8_t> some = {0x00, 0x01, 0x02};
    auto withAlgorithm = [&](uint8_t a) { return Segment(some, 16, 4, a); };
    struct Case {
        const char *name;
        std::vector<uint8_t> file;
        int info;
    } cases[] = {
        {"uncompressed", withAlgorithm(3), -12},
        {"algorithm 0x83", withAlgorithm(0x83), YX_ERR_FORMAT},
        {"no size", {0x70, 0x00, 0x91, 0x01, 0xFF, 0x95, 0x02, 0x82, 0x01, 0xFE, 0x92, 0x00, 0x00}, YX_ERR_FORMAT},
        {"unknown field", {0x70, 0x00, 0x91, 0x01, 0xFF, 0x42, 0x00}, YX_ERR_FORMAT},
        {"short", {0x70, 0x00, 0x91, 0x01, 0xFF, 0x94, 0x09, 0x00}, -7},
        {"not a field", std::vector<uint8_t>(40, 0x11), YX_ERR_FORMAT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir + "/bad.ica", c.file);
        EXPECT_EQ(PluginInfo(dir + "/bad.ica"), c.info);
        struct_file_information fi{};
        // The public call must refuse the file as well, but its exact code is not fixed here.
        EXPECT_NE(Y_FileInfo((dir + "/bad.ica").c_str(), &fi, 0, nullptr), YX_OK);
    }
    // IBM MMR reports the two-dimensional Group 3 numbers
    WriteFile(dir + "/mmr.ica", withAlgorithm(0x01));
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo((dir + "/mmr.ica").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_RAWICA_G3_2D);
    EXPECT_STREQ(fi.Compression, "IBM MMR Group 3 Fax");
}

} // namespace
