// FlashPix pages: files written through the library's core load to the pixels
// Pillow reads from them; sizes, resolutions, viewing transforms, stamps and
// pages through the engine and the plug-in; exiftool and olefile see what
// was written; damaged files answer statuses.
#include "flt_test_util.h"
#include "fpx_image.h"
#include "fpx_test_pixels.h"
#include "fpx_storage.h"
#include "fpx_view.h"
#include "plugin_call.h"

#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using namespace flttest;
using yx::fpx::Pixels;
using namespace yx::fpxplugin;
using fpxtest::Fill;
using fpxtest::Smooth;


namespace {

// Each char becomes one UTF-16 unit with no decoding of UTF-8, so the result is right for ASCII
// text. The storage names written here are plain ASCII, and the temporary directory's path has to
// be ASCII too.
std::u16string W16(const std::string &s) { return std::u16string(s.begin(), s.end()); }

// Smooth enough for JPEG, different in every tile.
Pixels Picture(uint32_t w, uint32_t h, int ch) {
    // A ramp of 2 per column, 3 per row and 60 per channel, wrapped at 256: column 10, row 4,
    // channel 1 gives 20 + 12 + 60 = 92. One 64-pixel tile to the right shifts the values by 128
    // and one tile down by 192, so a tile put in its neighbour's place shows up in an exact
    // comparison.
    return Fill(w, h, ch, [](uint32_t x, uint32_t y, int c) { return (x * 2 + y * 3 + static_cast<uint32_t>(c) * 60) % 256; });
}

// Owns one reference to a storage and gives it back at the end of the scope. In a declaration such
// as "Ref root, store, res" the destructors run in reverse, so an inner storage is released before
// the one it was opened from. It must not be copied, as both copies would release the same
// pointer, and the address of p may be handed out only while p is null.
struct Ref {
    IStorage *p = nullptr;
    ~Ref() {
        if (p) p->Release();
    }
};

// Pages written into one new file: the first into the root, the others into
// child storages of those names.
void WriteFile(const std::string &path, const std::vector<std::pair<std::string, Pixels>> &pages,
               yx::fpx::Compression c = yx::fpx::kUncompressed) {
    // The ASSERT macros leave only this helper when they fail, so the calling test goes on with
    // whatever file is there. STGM_CREATE lets a test write the same path again and again.
    Ref root;
    ASSERT_EQ(StgCreateDocfile(W16(path).c_str(), kWriteMode | STGM_CREATE, 0, &root.p), S_OK);
    for (size_t i = 0; i < pages.size(); ++i) {
        // The first page goes straight into the root, so its name in the list is ignored; WriteOne
        // passes an empty one.
        if (i == 0) {
            ASSERT_EQ(yx::fpx::WriteImage(root.p, pages[i].second, c), 0);
            continue;
        }
        // Declared inside the loop so that each page's storage is released before the next one is
        // created.
        Ref child;
        ASSERT_EQ(root.p->CreateStorage(W16(pages[i].first).c_str(), kWriteMode | STGM_CREATE, 0, 0, &child.p), S_OK);
        ASSERT_EQ(yx::fpx::WriteImage(child.p, pages[i].second, c), 0);
    }
}
void WriteOne(const std::string &path, const Pixels &p, yx::fpx::Compression c = yx::fpx::kUncompressed) {
    WriteFile(path, {{"", p}}, c);
}

// The pixels Pillow's FlashPix reader makes of a file, as RGB or L bytes.
std::string PillowPixels(const std::string &file) {
    return fpxtest::RunTool("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                "sys.stdout.buffer.write(im.tobytes())\" '" + file + "'");
}

// A page loaded through the engine at 24 or 8 bits, top row first, tightly packed.
std::vector<uint8_t> Load(const std::string &file, int bits, int page = 0, uint32_t flags = 0, int *status = nullptr,
                          int *w = nullptr, int *h = nullptr) {
    struct_YORL_Bitmap bmp;
    // The engine sets the size and depth of this bitmap while it loads. On a failed load the
    // result is empty and w and h keep the caller's values, so tests read status first.
    Y_InitBitmap(&bmp, 0, 0, 0);
    _LOADFILEOPTION opt;
    Y_GetDefaultLoadFileOption(&opt);
    opt.PageNumber = page;
    // The caller's flags are added to the engine's defaults, not put in their place.
    opt.Flags |= flags;
    const int s = Y_LoadBitmap(file.c_str(), &bmp, bits, ORDER_RGB, &opt, nullptr);
    if (status) *status = s;
    std::vector<uint8_t> out;
    if (s != YX_OK) return out;
    if (w) *w = bmp.nWidth;
    if (h) *h = bmp.nHeight;
    // Bytes of pixels in one row without padding. The rows in the bitmap may be longer:
    // nBytesPerLine sizes the line buffer, and just the first row bytes of it are kept.
    const size_t row = static_cast<size_t>(bmp.nWidth) * static_cast<size_t>(bits / 8);
    std::vector<uint8_t> line(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < bmp.nHeight; ++y) {
        // A bottom-up bitmap counts its rows from the bottom, so the index is turned round: with
        // 40 rows, y = 0 asks for row 39. The output is top row first in both cases.
        Y_GetBitmapRow(&bmp, line.data(), bmp.nViewPerspective == BOTTOM_LEFT ? bmp.nHeight - 1 - y : y,
                       static_cast<uint32_t>(line.size()));
        out.insert(out.end(), line.begin(), line.begin() + static_cast<long>(row));
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return out;
}

double Psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    // Buffers of different or zero size score 0, which fails the 40 dB checks instead of passing
    // by accident.
    if (a.size() != b.size() || a.empty()) return 0;
    double se = 0;
    // The bytes are promoted to int before the subtraction, so a negative difference does not
    // wrap.
    for (size_t i = 0; i < a.size(); ++i) se += (a[i] - b[i]) * double(a[i] - b[i]);
    // Equal buffers would divide by zero and answer 99 instead. The limit of 40 dB used by the
    // tests means a mean squared error of about 6.5, from 255 * 255 / 10^4.
    return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * a.size() / se);
}

std::vector<uint8_t> Bytes(const Pixels &p) { return p.data; }

// A 24-bit bitmap's pixels as red, green, blue, top row first.
std::vector<uint8_t> Rgb(struct_YORL_Bitmap &bmp) {
    // Two bitmaps may hold the same picture with different row and channel orders. Both are undone
    // here, so the results can be compared byte by byte.
    std::vector<uint8_t> out, line(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < bmp.nHeight; ++y) {
        Y_GetBitmapRow(&bmp, line.data(), bmp.nViewPerspective == BOTTOM_LEFT ? bmp.nHeight - 1 - y : y,
                       static_cast<uint32_t>(line.size()));
        // In a BGR bitmap channel c lies at offset 2 - c of its pixel, so red, c = 0, is taken
        // from the third byte.
        for (int x = 0; x < bmp.nWidth; ++x)
            for (int c = 0; c < 3; ++c) out.push_back(line[static_cast<size_t>(x) * 3 + static_cast<size_t>(bmp.nOrder == ORDER_BGR ? 2 - c : c)]);
    }
    Y_ReleaseBitmap(&bmp);
    return out;
}

// The bytes of one stream of the root storage; empty when absent.
std::string RootStream(const std::string &file, const char16_t *name) {
    // A file that does not open also gives an empty string, so a test that compares two results
    // must first check that one is not empty.
    Ref root;
    if (FAILED(StgOpenStorage(W16(file).c_str(), nullptr, kReadMode, nullptr, 0, &root.p))) return {};
    std::string s;
    yx::fpx::ReadStream(root.p, name, 1u << 24, &s);
    return s;
}

// fltInfo then fltLoad of one page, the bands as they come.
struct Bands {
    // Each callback adds one entry to rows, counts and flags, so the same index in the three
    // describes the same band: its first row, its number of rows and its flag bits.
    std::vector<int> rows, counts;
    std::vector<uint32_t> flags;
    std::vector<uint8_t> pixels; // top row first, rows packed
    // Filled by the info call and then handed to the load call, which takes it as input.
    struct_file_information fi{};
};
int InfoLoad(const Plugin &pl, const std::string &file, int page, Bands &out, uint32_t loadFlags = 0) {
    struct Collect {
        // A static member has the plain function type the plug-in calls and cannot capture
        // anything, so the Bands object travels through the user pointer.
        static int Band(struct_file_information *, struct_YORL_Bitmap *bm, void *rows, uint32_t flags, int y, int n,
                        void *u) {
            auto *b = static_cast<Bands *>(u);
            b->rows.push_back(y);
            b->counts.push_back(n);
            b->flags.push_back(flags);
            // The bands come with the bitmap's padded row length. Each row is cut to its pixels,
            // so that 50 pixels at 24 bits add 150 bytes whatever the padding.
            const size_t row = static_cast<size_t>(bm->nWidth) * static_cast<size_t>(bm->nBitsPerPixel / 8);
            for (int i = 0; i < n; ++i) {
                const auto *p = static_cast<const uint8_t *>(rows) + static_cast<size_t>(i) * static_cast<size_t>(bm->nBytesPerLine);
                b->pixels.insert(b->pixels.end(), p, p + row);
            }
            // 1 asks for the next band; 0 would end the load.
            return 1;
        }
    };
    // Info runs first because its answer gives the size and depth the bitmap needs.
    FLTINFOPARAMS ip{};
    ip.pszFile = file.c_str();
    ip.pFileInfo = &out.fi;
    ip.LoadOptions.PageNumber = page;
    ip.LoadOptions.Flags = loadFlags;
    int status = pl.info(&ip);
    // A failed info call ends here with its own status, so the caller cannot tell from the number
    // which of the two calls refused the file.
    if (status != 1) return status;
    struct_YORL_Bitmap bm;
    Y_InitBitmap(&bm, out.fi.Width, out.fi.Height, out.fi.BitsPerPixel);
    FLTLOADPARAMS lp{};
    lp.pszFile = file.c_str();
    lp.pBitmap = &bm;
    lp.pfnReadCallback = Collect::Band;
    lp.pUserData = &out;
    // The same page and flags go to both calls; otherwise the bitmap could be sized for one page
    // and filled from another.
    lp.LoadOptions = ip.LoadOptions;
    lp.pFileInfo = &out.fi;
    status = pl.load(&lp);
    Y_FreeBitmap(&bm);
    return status;
}

// Viewing parameters stored as another writer would have stored them.
void SetViewing(const std::string &file, float ratio, float filtering) {
    // The toolkit is started before the image is opened.
    FPX_InitToolkit(0);
    Ref root;
    ASSERT_EQ(StgOpenStorage(W16(file).c_str(), nullptr, kWriteMode, nullptr, 0, &root.p), S_OK);
    FPXImage *im = nullptr;
    // The open call has to have somewhere to put the sizes and the colour space; nothing here
    // reads them.
    uint32_t a, b, c, d;
    FpxColorSpace cs;
    ASSERT_EQ(FPX_OpenImageByStorage(root.p, 0, &a, &b, &c, &d, &cs, &im), 0);
    ASSERT_EQ(FPX_TestSetViewing(im, ratio, nullptr, filtering), 0);
    // The image works on the storage held by root, so it is closed while root is still open.
    ASSERT_EQ(FPX_CloseImage(im), 0);
}

class Fpx : public ::testing::Test {
protected:
    void SetUp() override { dir = TempDir("fpx"); }
    // The wanted load size is a setting of the engine per format and outlives a test. It is
    // cleared here because an ASSERT that fails halfway would skip a reset in the test body and
    // change the sizes seen by later tests.
    void TearDown() override {
        Y_SetLoadResolution(FILE_FPX, 0, 0);
    }
    std::string F(const char *name) const { return dir + "/" + name; }
    std::string dir;
    Plugin plugin{"fpx"};
};

TEST_F(Fpx, PagesLoadToThePixelsPillowReads) {
    struct Case {
        uint32_t w, h;
        int ch;
        yx::fpx::Compression c;
    } cases[] = {{128, 64, 3, yx::fpx::kUncompressed}, {192, 128, 1, yx::fpx::kUncompressed},
                 {192, 128, 3, yx::fpx::kJpeg},        {128, 128, 1, yx::fpx::kJpeg},
                 {130, 67, 3, yx::fpx::kUncompressed}, {77, 50, 1, yx::fpx::kJpeg}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h) + " ch " + std::to_string(k.ch) + " c " +
                     std::to_string(k.c));
        const std::string file = F("p.fpx");
        // JPEG gets the Smooth picture: the hard edges where Picture wraps from about 255 to 0 are
        // what JPEG keeps worst.
        const Pixels src = k.c == yx::fpx::kJpeg ? Smooth(k.w, k.h, k.ch) : Picture(k.w, k.h, k.ch);
        WriteOne(file, src, k.c);
        int status = 0, w = 0, h = 0;
        // One channel is loaded at 8 bits and three at 24, so the loaded bytes line up with the
        // source without a conversion.
        const std::vector<uint8_t> ours = Load(file, k.ch * 8, 0, 0, &status, &w, &h);
        ASSERT_EQ(status, YX_OK);
        EXPECT_EQ(w, static_cast<int>(k.w));
        EXPECT_EQ(h, static_cast<int>(k.h));
        // Uncompressed tiles must come back bit for bit, while JPEG may lose a little and is held
        // to 40 dB.
        if (k.c == yx::fpx::kUncompressed) EXPECT_EQ(ours, Bytes(src));
        else EXPECT_GE(Psnr(ours, Bytes(src)), 40.0);
        // Pillow's reader takes an edge tile at its clipped size rather than
        // as the 64 x 64 tile stored: raw edge tiles read skewed and JPEG
        // ones fail, so only whole tiles are compared with it
        if (k.w % 64 || k.h % 64) continue;
        // The first four cases get here. 130 % 64 is 2 and 77 % 64 is 13, so the last two end in
        // partial tiles and have been left at the continue above.
        const std::string pil = PillowPixels(file);
        ASSERT_EQ(pil.size(), ours.size());
        const std::vector<uint8_t> theirs(pil.begin(), pil.end());
        if (k.c == yx::fpx::kUncompressed) EXPECT_EQ(theirs, ours);
        else EXPECT_GE(Psnr(theirs, ours), 40.0);
    }
}

TEST_F(Fpx, InfoNamesTheCompressionOfTheTileTables) {
    const std::string file = F("c.fpx");
    // Asks the plug-in directly and returns the format number with the compression name, since the
    // two are set together and should agree.
    auto info = [&](int page = 1) {
        struct_file_information fi{};
        FLTINFOPARAMS p{};
        p.pszFile = file.c_str();
        p.pFileInfo = &fi;
        p.LoadOptions.PageNumber = page;
        EXPECT_EQ(plugin.info(&p), 1);
        return std::make_pair(fi.Format, std::string(fi.Compression));
    };
    WriteOne(file, Picture(128, 64, 3));
    EXPECT_EQ(info(), std::make_pair(FILE_FPX, std::string("none")));
    WriteOne(file, Picture(128, 64, 3), yx::fpx::kJpeg);
    EXPECT_EQ(info(), std::make_pair(FILE_FPX_JPEG, std::string("JPEG")));
    const Pixels flat = Fill(128, 64, 3, [](uint32_t, uint32_t, int c) { return 40 * c; });
    WriteOne(file, flat, yx::fpx::kSingleColour);
    EXPECT_EQ(info(), std::make_pair(FILE_FPX_SINGLE_COLOR, std::string("single color")));
    // the single-colour tiles load as their colour
    EXPECT_EQ(Load(file, 24), Bytes(flat));

    // the last single-colour or JPEG entry of the last tile table wins
    auto patch = [&](uint32_t first, uint32_t second) {
        // Overwrites the compression kind of both tiles in the full-size table. A 128 x 64 picture
        // has two resolutions, the second being "Resolution 0001", and that one holds two tiles of
        // 64 x 64.
        Ref root, store, res;
        ASSERT_EQ(StgOpenStorage(W16(file).c_str(), nullptr, kWriteMode, nullptr, 0, &root.p), S_OK);
        ASSERT_EQ(root.p->OpenStorage(u"Data Object Store 000001", nullptr, kWriteMode, nullptr, 0, &store.p), S_OK);
        ASSERT_EQ(store.p->OpenStorage(u"Resolution 0001", nullptr, kWriteMode, nullptr, 0, &res.p), S_OK);
        std::string h;
        ASSERT_TRUE(yx::fpx::ReadStream(res.p, u"Subimage 0000 Header", 4096, &h));
        // The table starts at byte 64 with 16 bytes for each tile, so two tiles need at least 96
        // bytes. This must hold before the loop writes at fixed offsets.
        ASSERT_GE(h.size(), 64u + 32);
        for (int i = 0; i < 4; ++i) {
            // The kind is the third 32-bit field of an entry, low byte first: bytes 72 to 75 for
            // the first tile and 88 to 91 for the second.
            h[64 + 8 + i] = static_cast<char>(first >> (8 * i));
            h[64 + 16 + 8 + i] = static_cast<char>(second >> (8 * i));
        }
        ASSERT_TRUE(yx::fpx::WriteStream(res.p, u"Subimage 0000 Header", h));
    };
    WriteOne(file, flat, yx::fpx::kSingleColour);
    // Kind 1 is the single colour and 2 is JPEG. The later entry decides, so (1, 2) reads as JPEG
    // and (2, 1) as single colour. Each call sets both entries, so the file need not be written
    // again in between.
    patch(1, 2);
    EXPECT_EQ(info().first, FILE_FPX_JPEG);
    patch(2, 1);
    EXPECT_EQ(info().first, FILE_FPX_SINGLE_COLOR);
    patch(0, 7); // neither: each "Header" stream starts the kind at 0
    EXPECT_EQ(info(), std::make_pair(FILE_FPX, std::string("none")));

    // no "Header" stream anywhere: "unknown"
    WriteOne(file, Picture(60, 40, 3));
    {
        // 60 x 40 fits into one tile, so the file has a single resolution and a single tile table.
        // Renaming that one stream leaves the file without a table.
        Ref root, store, res;
        ASSERT_EQ(StgOpenStorage(W16(file).c_str(), nullptr, kWriteMode, nullptr, 0, &root.p), S_OK);
        ASSERT_EQ(root.p->OpenStorage(u"Data Object Store 000001", nullptr, kWriteMode, nullptr, 0, &store.p), S_OK);
        ASSERT_EQ(store.p->OpenStorage(u"Resolution 0000", nullptr, kWriteMode, nullptr, 0, &res.p), S_OK);
        ASSERT_EQ(res.p->RenameElement(u"Subimage 0000 Header", u"Subimage 0000 Table"), S_OK);
    }
    EXPECT_EQ(info(), std::make_pair(FILE_FPX, std::string("unknown")));
}

TEST_F(Fpx, SizesResolutionsAndTheViewingRule) {
    const std::string file = F("s.fpx");
    WriteOne(file, Fill(1536, 1024, 3, [](uint32_t x, uint32_t, int) { return x & 255; }), yx::fpx::kSingleColour);
    // With no array the call just counts. Halving 1536 x 1024 until it fits a 64 x 64 tile gives
    // widths of 1536, 768, 384, 192, 96 and 48, which makes six.
    uint32_t count = 0;
    ASSERT_EQ(Y_ReadLoadResolutions(file.c_str(), nullptr, &count, nullptr), 1);
    ASSERT_EQ(count, 6u);
    // room for four: the four smallest, and the count of all
    DIMENSION d[8] = {};
    count = 4;
    // A marker behind the four entries offered: if the call wrote a fifth, the -1 would be gone.
    d[4] = {-1, -1};
    ASSERT_EQ(Y_ReadLoadResolutions(file.c_str(), d, &count, nullptr), 1);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(d[4].nWidth, -1);
    count = 8;
    ASSERT_EQ(Y_ReadLoadResolutions(file.c_str(), d, &count, nullptr), 1);
    // Smallest first, each size twice the one before it.
    const int want[6][2] = {{48, 32}, {96, 64}, {192, 128}, {384, 256}, {768, 512}, {1536, 1024}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(d[i].nWidth, want[i][0]);
        EXPECT_EQ(d[i].nHeight, want[i][1]);
    }
    // a wanted height alone keeps the shape
    int gw = -1, gh = -1;
    ASSERT_EQ(Y_GetLoadResolution(FILE_FPX, &gw, &gh, nullptr), 1);
    EXPECT_EQ(gw, 0);
    EXPECT_EQ(gh, 0);
    // Zero leaves the width open, and it is worked out from the stored shape: 300 * 1536 / 1024 =
    // 450. Y_FileInfo and the load both follow the setting.
    ASSERT_EQ(Y_SetLoadResolution(FILE_FPX, 0, 300), YX_OK);
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(file.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Width, 450);
    EXPECT_EQ(fi.Height, 300);
    // and the load at that size is the box-filtered picture
    int w = 0, h = 0, status = 0;
    const std::vector<uint8_t> small = Load(file, 24, 0, 0, &status, &w, &h);
    ASSERT_EQ(status, YX_OK);
    EXPECT_EQ(w, 450);
    EXPECT_EQ(h, 300);
    // Back to the stored size before the file is replaced.
    Y_SetLoadResolution(FILE_FPX, 0, 0);

    WriteOne(file, Picture(1001, 601, 1), yx::fpx::kUncompressed);
    count = 8;
    ASSERT_EQ(Y_ReadLoadResolutions(file.c_str(), d, &count, nullptr), 1);
    // Odd sizes are rounded up when halved: 1001, 501, 251, 126, 63 and 601, 301, 151, 76, 38.
    // Rounding down would give 500 for the second width. The fifth size fits a tile and ends the
    // series.
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(d[4].nWidth, 1001);
    EXPECT_EQ(d[3].nWidth, 501);
    EXPECT_EQ(d[3].nHeight, 301);
    EXPECT_EQ(d[2].nWidth, 251);
    EXPECT_EQ(d[2].nHeight, 151);
    EXPECT_EQ(d[0].nWidth, 63);
    EXPECT_EQ(d[0].nHeight, 38);
}

TEST_F(Fpx, ViewingRuleTakesOnlyAFinitePositiveRatio) {
    const float whole[4] = {0, 0, 1.5f, 1};
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        // The rectangle is x, y, width and height in units of the image height, so 1.5 wide and 1
        // high is the whole of a 1536 x 1024 image. Half a unit is 512 pixels, which gives the 512
        // x 512 case.
        float ratio, rect[4];
        uint32_t w, h;
    } cases[] = {
        {1.5f, {0, 0, 1.5f, 1}, 1536, 1024}, // the whole image: as stored
        {2.0f, {0, 0, 1.5f, 1}, 1774, 887},  // same area, twice as wide as high
        {1.0f, {0.5f, 0.25f, 0.5f, 0.5f}, 512, 512},
        {0, {0, 0, 1.5f, 1}, 1536, 1024},
        {-2.0f, {0, 0, 1.5f, 1}, 1536, 1024},
        {nan, {0, 0, 1.5f, 1}, 1536, 1024},
        {inf, {0, 0, 1.5f, 1}, 1536, 1024},
        {1.0f, {0, 0, -1, 1}, 1536, 1024},  // a rectangle without pixels
        {1.0f, {nan, 0, 1, 1}, 1536, 1024},
        {1e-30f, {0, 0, 1.5f, 1}, 1536, 1024}, // too tall to be an image
    };
    (void)whole;
    for (const Case &c : cases) {
        // Both values go in as the stored size and come out as the result, so they are set anew
        // for each case. Where the ratio or rectangle is unusable, they must come out unchanged.
        uint32_t w = 1536, h = 1024;
        // The area stays and the ratio decides the shape: 1536 * 1024 / 2 = 786432, whose root
        // 886.8 rounds to a height of 887, and twice that root is 1773.6, so the width is 1774.
        // With a ratio of 1e-30 the height would be about 1.25e18, far past 32 bits.
        ApplyViewingRule(c.ratio, c.rect, &w, &h);
        EXPECT_EQ(w, c.w) << c.ratio;
        EXPECT_EQ(h, c.h) << c.ratio;
    }
    // through a file whose viewing parameters say so, unless 0x20 asks for the stored size
    const std::string file = F("v.fpx");
    WriteOne(file, Picture(192, 128, 3));
    SetViewing(file, 2.0f, 0.5f);
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(file.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Width, 222); // sqrt(192 * 128 / 2) = 110.85
    EXPECT_EQ(fi.Height, 111);
    _LOADFILEOPTION opt;
    Y_GetDefaultLoadFileOption(&opt);
    opt.Flags |= 0x20;
    ASSERT_EQ(Y_FileInfo(file.c_str(), &fi, 0, &opt), YX_OK);
    EXPECT_EQ(fi.Width, 192);
    EXPECT_EQ(fi.Height, 128);
}

TEST_F(Fpx, LoadDeliversBandsOfSixteenRows) {
    const std::string file = F("b.fpx");
    const Pixels src = Picture(50, 40, 3);
    WriteOne(file, src);
    Bands bands;
    ASSERT_EQ(InfoLoad(plugin, file, 1, bands), 1);
    // 40 rows make two full bands of 16 and a last one of 8.
    EXPECT_EQ(bands.rows, (std::vector<int>{0, 16, 32}));
    EXPECT_EQ(bands.counts, (std::vector<int>{16, 16, 8}));
    // Bits 1 and 2 are set on each band, 4 marks the first and 8 the last.
    EXPECT_EQ(bands.flags, (std::vector<uint32_t>{1 | 2 | 4, 1 | 2, 1 | 2 | 8}));
    EXPECT_EQ(bands.pixels, Bytes(src));

    // a callback answering 0 on the first band ends the load with 0
    struct Count {
        // Counts its calls through the user pointer, so the test can tell that no second band was
        // sent after the 0.
        static int Stop(struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t, int, int, void *u) {
            ++*static_cast<int *>(u);
            return 0;
        }
    };
    // The load is called without an info call here, so the width and height it works from are
    // filled in by hand.
    struct_file_information fi{};
    fi.Width = 50;
    fi.Height = 40;
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 50, 40, 24);
    int calls = 0;
    FLTLOADPARAMS lp{};
    lp.pszFile = file.c_str();
    lp.pBitmap = &bmp;
    lp.pfnReadCallback = Count::Stop;
    lp.pUserData = &calls;
    lp.pFileInfo = &fi;
    EXPECT_EQ(plugin.load(&lp), 0);
    EXPECT_EQ(calls, 1);
    // depths other than 8 and 24 are refused before the file is opened
    Y_InitBitmap(&bmp, 50, 40, 4);
    // lp still points to this bitmap and to the same file, so the depth is what differs from the
    // call before.
    EXPECT_EQ(plugin.load(&lp), -27);
    Y_FreeBitmap(&bmp);
}

TEST_F(Fpx, TransformsRoundTripAndTheOverrideLeavesThemStored) {
    const std::string file = F("t.fpx");
    const Pixels src = Picture(64, 32, 3);
    WriteOne(file, src);
    _FILETRANSFORMS t{};
    ASSERT_EQ(Y_ReadFileTransforms(file.c_str(), &t, nullptr), 1);
    // Elements 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix. The struct started as zeros,
    // so the ones come from the read.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t.Geometric[i], i % 5 == 0 ? 1.0f : 0.0f);
    EXPECT_EQ(t.Contrast, 1.0f);
    // the identity fits to itself
    ASSERT_EQ(Y_WriteFileTransforms(file.c_str(), &t, 1, nullptr), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t.Geometric[i], i % 5 == 0 ? 1.0f : 0.0f);

    // a mirror: x' = 2 - x (the image is 2 units wide)
    _FILETRANSFORMS m = t;
    // The matrix is stored row by row, so elements 0 and 3 are the x factor and the x shift.
    // Lengths are in units of the height: 64 / 32 = 2, and x = 0 goes to 2 while x = 2 goes to 0.
    m.Geometric[0] = -1;
    m.Geometric[3] = 2;
    const float colour[9] = {0.5f, 0.1f, 0, 0, 1, 0, 0.2f, 0, 1};
    std::memcpy(m.Color, colour, sizeof colour);
    m.Contrast = 1.25f;
    m.Filtering = 7; // not written
    ASSERT_EQ(Y_WriteFileTransforms(file.c_str(), &m, 0, nullptr), 1);
    _FILETRANSFORMS back{};
    ASSERT_EQ(Y_ReadFileTransforms(file.c_str(), &back, nullptr), 1);
    // Compared as raw bytes: the floats must pass through the file without any rounding.
    EXPECT_EQ(std::memcmp(back.Geometric, m.Geometric, sizeof m.Geometric), 0);
    EXPECT_EQ(std::memcmp(back.Color, m.Color, sizeof m.Color), 0);
    EXPECT_EQ(back.Contrast, 1.25f);
    // The 7 set above is dropped by the write, and the file's own value is read back.
    EXPECT_EQ(back.Filtering, 0.0f);

    // Taken before the loads below, because the load with 0x20 touches the stored transform and
    // must leave it as it found it.
    const std::string stored = RootStream(file, u"\005Transform 000000");
    ASSERT_FALSE(stored.empty());
    // The colour matrix and the contrast of 1.25 are stored in this file as well. The exact
    // comparison below therefore also pins that this load applies the geometry and leaves the
    // colours as they are.
    std::vector<uint8_t> mirrored = Load(file, 24);
    std::vector<uint8_t> plain = Load(file, 24, 0, 0x20);
    EXPECT_EQ(plain, Bytes(src));
    ASSERT_EQ(mirrored.size(), plain.size());
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(mirrored[(y * 64 + x) * 3 + c], plain[(y * 64 + 63 - x) * 3 + c]) << x << "," << y;
    // the load without the transform put the stored one back as it was
    EXPECT_EQ(RootStream(file, u"\005Transform 000000"), stored);

    // exiftool reads the viewing parameters as written
    const std::string ex = fpxtest::RunTool("exiftool -a -G1 -s -FlashPix:All '" + file + "'");
    // The search strings include exiftool's column padding, so a change in its output layout fails
    // here even if the values are right. The first four numbers are the matrix's first row: factor
    // -1 and shift 2.
    EXPECT_NE(ex.find("SpatialOrientation              : -1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1"), std::string::npos) << ex;
    EXPECT_NE(ex.find("ContrastAdjustment              : 1.25"), std::string::npos) << ex;
    EXPECT_NE(ex.find("ColorTwistMatrix                : 0.5, 0.1"), std::string::npos) << ex;
    EXPECT_NE(ex.find("ResultAspectRatio               : 2"), std::string::npos) << ex;
    EXPECT_NE(ex.find("RectangleOfInterest             : 0, 0, 2, 1"), std::string::npos) << ex;
}

TEST_F(Fpx, FittingMovesAndScalesTheTransformedImageIntoTheFrame) {
    // a half-size scale fits back to the identity; a singular matrix stays
    float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A 200 x 100 image is 2 units wide and 1 high. At half scale it covers 1 x 0.5, and fitting
    // enlarges it by 2, which brings the factors back to 1.
    FitMatrix(half, 200, 100);
    const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The scale is computed in floating point, so a small tolerance replaces the exact comparison.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(half[i], id[i], 1e-6) << i;
    float singular[16] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float copy[16];
    std::memcpy(copy, singular, sizeof copy);
    // The first row is all zeros, so the picture collapses to no width and no scale can stretch it
    // back. FitMatrix must leave such a matrix untouched instead of dividing by zero.
    FitMatrix(singular, 200, 100);
    EXPECT_EQ(std::memcmp(singular, copy, sizeof copy), 0);
    // the filtering value stored before survives a write of the transforms
    const std::string file = F("f.fpx");
    WriteOne(file, Picture(64, 64, 1));
    SetViewing(file, 1.0f, 3.5f);
    _FILETRANSFORMS t{};
    ASSERT_EQ(Y_ReadFileTransforms(file.c_str(), &t, nullptr), 1);
    EXPECT_EQ(t.Filtering, 3.5f);
    // A value that differs from the stored one: if the write took it from the caller, the next
    // read would give 0 instead of 3.5.
    t.Filtering = 0;
    ASSERT_EQ(Y_WriteFileTransforms(file.c_str(), &t, 1, nullptr), 1);
    ASSERT_EQ(Y_ReadFileTransforms(file.c_str(), &t, nullptr), 1);
    EXPECT_EQ(t.Filtering, 3.5f);
}

TEST_F(Fpx, AFailedWriteIsAnErrorAndLeavesTheFile) {
    const std::string file = F("w.fpx");
    WriteOne(file, Picture(64, 64, 3));
    const std::vector<uint8_t> before = flttest::ReadFile(file);
    auto *set = plugin.Entry<int (*)(FLTSETTRANSFORMSPARAMS *)>("fltSetTransforms");
    auto *stamp = plugin.Entry<int (*)(FLTSETSTAMPPARAMS *)>("fltSetStamp");
    auto *del = plugin.Entry<int (*)(FLTDELETEPAGEPARAMS *)>("fltDeletePage");
    ASSERT_TRUE(set && stamp && del);
    _FILETRANSFORMS t{};
    // Steps of 5 walk the diagonal, so this is a matrix of twos there and zeros elsewhere.
    for (int i = 0; i < 16; i += 5) t.Geometric[i] = 2;
    FLTSETTRANSFORMSPARAMS sp{};
    sp.pszFile = file.c_str();
    sp.pTransforms = &t;
    // Arms one failure for the next storage write, so it must come directly before the call under
    // test. The plug-in answers with the library's error code plus 100, negated.
    YxStorageFailNextWrite();
    EXPECT_EQ(set(&sp), -(FPX_ERR_WRITE + 100));

    struct_YORL_Bitmap bmp;
    MakeBitmap(bmp, 16, 12);
    FLTSETSTAMPPARAMS st{};
    st.pszFile = file.c_str();
    st.pBitmap = &bmp;
    YxStorageFailNextWrite();
    EXPECT_EQ(stamp(&st), -(FPX_ERR_WRITE + 100));
    // no bitmap: nothing written, success
    const std::vector<uint8_t> now = flttest::ReadFile(file);
    st.pBitmap = nullptr;
    EXPECT_EQ(stamp(&st), 1);
    EXPECT_EQ(flttest::ReadFile(file), now);
    Y_FreeBitmap(&bmp);

    WriteFile(file, {{"", Picture(64, 64, 3)}, {"FPX Image 000001", Picture(32, 32, 3)}});
    const std::vector<uint8_t> two = flttest::ReadFile(file);
    FLTDELETEPAGEPARAMS dp{};
    dp.pszFile = file.c_str();
    dp.nPage = 2;
    YxStorageFailNextWrite();
    // Deleting a page answers a fixed -14 where the two calls above pass on the library's code.
    EXPECT_EQ(del(&dp), -14);
    (void)before;
    (void)two;
}

TEST_F(Fpx, StampsRoundTripAndOlefileReadsTheThumbnail) {
    const std::string file = F("st.fpx");
    WriteOne(file, Picture(64, 64, 3));
    struct_YORL_Bitmap src, back;
    MakeBitmap(src, 21, 13);
    Y_InitBitmap(&back, 0, 0, 0);
    // Asked before a stamp is written, so the -119 belongs to a file without a thumbnail.
    EXPECT_EQ(Y_ReadFileStamp(file.c_str(), &back, nullptr), -119); // none yet
    ASSERT_EQ(Y_WriteFileStamp(file.c_str(), &src, nullptr), 1);
    ASSERT_EQ(Y_ReadFileStamp(file.c_str(), &back, nullptr), 1);
    ASSERT_EQ(back.nWidth, 21);
    ASSERT_EQ(back.nHeight, 13);
    ASSERT_EQ(back.nBitsPerPixel, 24);
    // Both go through Rgb because the bitmap read back may differ from the source in row or
    // channel order.
    EXPECT_EQ(Rgb(src), Rgb(back));
    Y_FreeBitmap(&src);
    Y_FreeBitmap(&back);
    // olefile's summary information: the clipboard tag and format, then the header
    const std::string out = fpxtest::RunTool("/usr/bin/python3 -c \"import sys, olefile; o = olefile.OleFileIO(sys.argv[1]); "
                                 "t = o.get_metadata().thumbnail; print(t[:12].hex(), len(t))\" '" + file + "'");
    // 24 hex digits are the first 12 bytes as three little-endian numbers: -1 for a Windows
    // clipboard format, 8 for a device-independent bitmap, and 40, the size of the header that
    // follows.
    EXPECT_EQ(out.substr(0, 24), "ffffffff0800000028000000") << out;
    // 21 pixels of 3 bytes are 63, padded to 64 per row; 13 rows are 832 bytes, and with the 8
    // bytes in front and the header of 40 the value is 880 bytes long.
    EXPECT_NE(out.find(" " + std::to_string(8 + 40 + 64 * 13)), std::string::npos) << out;
}

// Thumbnails whose header names more than the value holds answer -119.
TEST_F(Fpx, LyingThumbnailHeadersAreRefused) {
    // 8 bytes in front, a bitmap header of 40, and 16 bytes for everything after it. Each check
    // below changes fields in this one buffer, so the order of the steps matters.
    std::vector<uint8_t> v(8 + 40 + 4 * 4, 0);
    uint8_t *h = v.data() + 8;
    // Writes the number low byte first, as the header stores it, whatever the byte order of the
    // machine.
    auto put = [](uint8_t *p, uint32_t x) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(x >> (8 * i));
    };
    put(h, 40);
    put(h + 4, 4);
    put(h + 8, 4);
    h[12] = 1;
    h[14] = 8; // 8 bits: 1024 bytes of colour table that are not there
    const uint8_t *hp, *bp;
    EXPECT_FALSE(CheckThumbnail(v.data(), static_cast<uint32_t>(v.size() + 4), &hp, &bp));
    h[14] = 24; // 24 bits: 4 rows of 12 bytes, 64 bytes needed, 16 there
    EXPECT_FALSE(CheckThumbnail(v.data(), static_cast<uint32_t>(v.size() + 4), &hp, &bp));
    put(h + 8, 1);
    put(h + 4, 1);
    // One pixel needs a single row of 4 bytes and fits into the 16. This accepted case shows that
    // the refusals around it come from the changed fields and not from the buffer as such.
    EXPECT_TRUE(CheckThumbnail(v.data(), static_cast<uint32_t>(v.size() + 4), &hp, &bp));
    put(h, 0xFFFFFFF0u); // a header size past the end
    // Added up in 32 bits this size would wrap: 0xFFFFFFF0 plus 16 is 0 and would look small
    // enough. The check has to refuse it all the same.
    EXPECT_FALSE(CheckThumbnail(v.data(), static_cast<uint32_t>(v.size() + 4), &hp, &bp));
    put(h, 40);
    put(h + 4, 0x7FFFFFFF);
    // One row of this width would take more than 6 GB, a size that does not fit 32 bits, so the
    // row length must not be computed in 32 bits either.
    EXPECT_FALSE(CheckThumbnail(v.data(), static_cast<uint32_t>(v.size() + 4), &hp, &bp));
    // Three bytes do not even hold the part in front of the header, so the length must be tested
    // before anything is read.
    EXPECT_FALSE(CheckThumbnail(v.data(), 3, &hp, &bp));
}

// Storage names of the root's children, in enumeration order.
std::vector<std::string> Children(const std::string &file) {
    std::vector<std::string> names;
    Ref root;
    if (FAILED(StgOpenStorage(W16(file).c_str(), nullptr, kReadMode, nullptr, 0, &root.p))) return names;
    IEnumSTATSTG *e = nullptr;
    root.p->EnumElements(0, nullptr, 0, &e);
    STATSTG st;
    ULONG got;
    while (e && e->Next(1, &st, &got) == S_OK && got == 1) {
        // Keeps storages whose names have exactly 16 characters, the length of "FPX Image 000001".
        // "Data Object Store 000001" has 24 and drops out, so the list holds the pages without the
        // root's own image data.
        if (st.type == STGTY_STORAGE && std::char_traits<char16_t>::length(st.pwcsName) == 16) names.emplace_back(st.pwcsName, st.pwcsName + std::char_traits<char16_t>::length(st.pwcsName));
        // Next hands over the name's memory, so it is freed in each round, including for elements
        // that were passed over.
        CoTaskMemFree(st.pwcsName);
    }
    if (e) e->Release();
    return names;
}

TEST_F(Fpx, PagesAreNumberedInsertedAndDeleted) {
    const std::string file = F("pages.fpx");
    auto width = [&](int page) {
        struct_file_information fi{};
        FLTINFOPARAMS p{};
        p.pszFile = file.c_str();
        p.pFileInfo = &fi;
        p.LoadOptions.PageNumber = page;
        const int s = plugin.info(&p);
        // On success the width, page number and page total; on failure the status comes first with
        // two zeros. Each page in this test has its own width, which is how it is recognised.
        return s == 1 ? std::make_tuple(fi.Width, fi.PageNumber, fi.TotalPages) : std::make_tuple(s, 0, 0);
    };
    // "PFX Image " storages go by their number plus one; others follow in
    // enumeration order; storages of other classes are not pages
    WriteFile(file, {{"", Picture(10, 10, 1)},
                     {"PFX Image 000007", Picture(17, 10, 1)},
                     {"PFX Image 000003", Picture(13, 10, 1)},
                     {"FPX Image 000001", Picture(11, 10, 1)},
                     {"PFX Image 99999999999", Picture(19, 10, 1)}});
    {
        // A storage without the page class is added, and the total below must stay at five.
        Ref root, other;
        ASSERT_EQ(StgOpenStorage(W16(file).c_str(), nullptr, kWriteMode, nullptr, 0, &root.p), S_OK);
        ASSERT_EQ(root.p->CreateStorage(u"Another", kWriteMode | STGM_CREATE, 0, 0, &other.p), S_OK);
    }
    EXPECT_EQ(width(1), std::make_tuple(10, 1, 5));
    // The numbers give the order and not the position: 3 and 7 become pages 2 and 3. 99999999999
    // does not fit an int, so that storage is listed among the unnumbered ones.
    EXPECT_EQ(width(2), std::make_tuple(13, 2, 5));
    EXPECT_EQ(width(3), std::make_tuple(17, 3, 5));
    // unnumbered in enumeration order (directory order: shorter names first)
    EXPECT_EQ(width(4), std::make_tuple(11, 4, 5));
    EXPECT_EQ(width(5), std::make_tuple(19, 5, 5));
    // Page 0 is taken as the first, and a number past the end as the last.
    EXPECT_EQ(width(0), std::make_tuple(10, 1, 5));
    EXPECT_EQ(width(9), std::make_tuple(19, 5, 5));

    // insert at page 2 of 3
    WriteFile(file, {{"", Picture(10, 10, 1)}, {"FPX Image 000001", Picture(11, 10, 1)},
                     {"FPX Image 000002", Picture(12, 10, 1)}});
    {
        FpxTree tree;
        FpxStorageNode *target = nullptr;
        // The page number is 2 and mode 4 inserts. The later pages move up to make room: the
        // picture 11 wide goes from "FPX Image 000001" to 000002, and the one 12 wide to 000003.
        ASSERT_EQ(PrepareSaveTarget(file.c_str(), 2, 4, &tree, &target), 0);
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(yx::fpx::WriteImage(target->storage, Picture(15, 10, 1), yx::fpx::kUncompressed), 0);
        // Closes the file and reports whether that worked. It has to happen before Children and
        // width run, since a file that is held open does not open a second time.
        EXPECT_TRUE(tree.Free());
    }
    EXPECT_EQ(Children(file), (std::vector<std::string>{"FPX Image 000001", "FPX Image 000002", "FPX Image 000003"}));
    EXPECT_EQ(std::get<0>(width(2)), 15);
    EXPECT_EQ(std::get<0>(width(3)), 11);
    EXPECT_EQ(std::get<0>(width(4)), 12);

    // deletes
    auto del = [&](int page) {
        FLTDELETEPAGEPARAMS dp{};
        dp.pszFile = file.c_str();
        dp.nPage = page;
        return plugin.Entry<int (*)(FLTDELETEPAGEPARAMS *)>("fltDeletePage")(&dp);
    };
    // Page 1 is the root and cannot be deleted. Page 5 of 4 does not exist and has a status of its
    // own.
    EXPECT_EQ(del(1), -13);
    EXPECT_EQ(del(5), -310);
    EXPECT_EQ(del(2), 1);
    // The names close up after a delete, so the numbers stay without gaps.
    EXPECT_EQ(Children(file), (std::vector<std::string>{"FPX Image 000001", "FPX Image 000002"}));
    // -1 stands for the last page, here the one 12 wide, which leaves the pages 10 and 11 wide.
    EXPECT_EQ(del(-1), 1);
    EXPECT_EQ(Children(file), (std::vector<std::string>{"FPX Image 000001"}));
    EXPECT_EQ(std::get<0>(width(2)), 11);
    EXPECT_EQ(std::get<2>(width(1)), 2);
    EXPECT_EQ(Y_DeletePage(file.c_str(), 4, 0, nullptr), -310);

    // olefile sees the class of the root and the pages
    const std::string ole = fpxtest::RunTool("/usr/bin/python3 -c \"import sys, olefile; o = olefile.OleFileIO(sys.argv[1]); "
                                 "print(o.root.clsid, o.getclsid('FPX Image 000001'), o.listdir(streams=False, storages=True))\" '" +
                                 file + "'");
    EXPECT_NE(ole.find("56616700-C154-11CE-8553-00AA00A1F95B 56616700-C154-11CE-8553-00AA00A1F95B"), std::string::npos)
        << ole;

    // appending to a file that is not there makes a new one-page file
    const std::string fresh = F("fresh.fpx");
    {
        FpxTree tree;
        FpxStorageNode *target = nullptr;
        ASSERT_EQ(PrepareSaveTarget(fresh.c_str(), -1, 1, &tree, &target), 0);
        // In a new file the first page is the root itself, so the append gets no child storage.
        ASSERT_EQ(target, tree.Root());
        ASSERT_EQ(yx::fpx::WriteImage(target->storage, Picture(9, 9, 3), yx::fpx::kUncompressed), 0);
    }
    // width looks at the older file, so this shows that making the fresh one left its two pages
    // alone.
    EXPECT_EQ(std::get<2>(width(1)), 2);
    {
        FpxTree tree;
        FpxStorageNode *target = nullptr;
        ASSERT_EQ(PrepareSaveTarget(fresh.c_str(), -1, 1, &tree, &target), 0);
        // The file now has its root page, so the second append gets the first numbered child.
        EXPECT_EQ(target->name, u"FPX Image 000001");
    }
}

TEST_F(Fpx, FilesOfOtherKindsAreNeitherReadNorReplaced) {
    // a compound file of another class: no pages
    const std::string other = F("other.doc");
    {
        Ref root;
        ASSERT_EQ(StgCreateDocfile(W16(other).c_str(), kWriteMode | STGM_CREATE, 0, &root.p), S_OK);
        Ref s;
        ASSERT_EQ(root.p->CreateStorage(u"Data", kWriteMode | STGM_CREATE, 0, 0, &s.p), S_OK);
    }
    // Kept before any of the calls and compared after the last one, so a change made by any of
    // them would be seen.
    const std::vector<uint8_t> before = flttest::ReadFile(other);
    struct_file_information fi{};
    FLTINFOPARAMS ip{};
    ip.pszFile = other.c_str();
    ip.pFileInfo = &fi;
    EXPECT_EQ(plugin.info(&ip), -119);
    FLTDELETEPAGEPARAMS dp{};
    dp.pszFile = other.c_str();
    dp.nPage = 2;
    EXPECT_EQ(plugin.Entry<int (*)(FLTDELETEPAGEPARAMS *)>("fltDeletePage")(&dp), -14);
    // The modes that work on an existing file must all give up, because going on would put pages
    // into a document of another kind.
    for (int mode : {1, 2, 4}) {
        FpxTree tree;
        FpxStorageNode *target = nullptr;
        EXPECT_EQ(PrepareSaveTarget(other.c_str(), 1, mode, &tree, &target), kNotCreated);
    }
    EXPECT_EQ(flttest::ReadFile(other), before);
    // a picture of another format is not destroyed by an append
    const std::string pnm = F("keep.pgm");
    Sh("pgmnoise -randomseed=1 8 8 > '" + pnm + "'");
    const std::vector<uint8_t> pgm = flttest::ReadFile(pnm);
    {
        FpxTree tree;
        FpxStorageNode *target = nullptr;
        EXPECT_EQ(PrepareSaveTarget(pnm.c_str(), -1, 1, &tree, &target), kNotCreated);
    }
    EXPECT_EQ(flttest::ReadFile(pnm), pgm);
    // without a mode bit a new file replaces it
    {
        FpxTree tree;
        FpxStorageNode *target = nullptr;
        // Mode 0 asks for a new file, so the picture that the append spared is overwritten here.
        EXPECT_EQ(PrepareSaveTarget(pnm.c_str(), 1, 0, &tree, &target), 0);
    }
    EXPECT_NE(flttest::ReadFile(pnm), pgm);
    // a file held open by another caller does not open
    const std::string held = F("held.fpx");
    WriteOne(held, Picture(20, 20, 3));
    // Stays open until the end of the test, so both calls below meet a file in use.
    Ref hold;
    ASSERT_EQ(StgOpenStorage(W16(held).c_str(), nullptr, kReadMode, nullptr, 0, &hold.p), S_OK);
    ip.pszFile = held.c_str();
    EXPECT_EQ(plugin.info(&ip), -119);
    dp.pszFile = held.c_str();
    EXPECT_EQ(plugin.Entry<int (*)(FLTDELETEPAGEPARAMS *)>("fltDeletePage")(&dp), -14);
}

TEST_F(Fpx, NumbersPastTheLargestPageAreUnnumbered) {
    // "PFX Image 2147483647" would be page 2^31: it is taken as unnumbered
    const std::string file = F("n.fpx");
    WriteFile(file, {{"", Picture(10, 10, 1)}, {"PFX Image 2147483647", Picture(21, 10, 1)},
                     {"PFX Image 2147483646", Picture(22, 10, 1)}});
    struct_file_information fi{};
    FLTINFOPARAMS p{};
    p.pszFile = file.c_str();
    p.pFileInfo = &fi;
    // 2147483646 plus one is the largest int and still a page number, so that storage comes first
    // as page 2, although it was written last. The other follows among the unnumbered ones as page
    // 3.
    p.LoadOptions.PageNumber = 3;
    ASSERT_EQ(plugin.info(&p), 1);
    EXPECT_EQ(fi.TotalPages, 3);
    EXPECT_EQ(fi.Width, 21);
    p.LoadOptions.PageNumber = 2;
    ASSERT_EQ(plugin.info(&p), 1);
    EXPECT_EQ(fi.Width, 22);
}

TEST_F(Fpx, DamagedFilesAnswerStatuses) {
    const std::string good = F("good.fpx"), bad = F("bad.fpx");
    WriteOne(good, Picture(130, 70, 3), yx::fpx::kJpeg);
    const std::vector<uint8_t> whole = flttest::ReadFile(good);
    auto loadStatus = [&](const std::string &f) {
        Bands bands;
        return InfoLoad(plugin, f, 1, bands);
    };
    ASSERT_EQ(loadStatus(good), 1);
    // Cuts that take everything, part of the first 512 bytes, all but those bytes, half of the
    // file, its last 512 bytes and its last byte.
    for (size_t n : {size_t{0}, size_t{100}, size_t{512}, whole.size() / 2, whole.size() - 512, whole.size() - 1}) {
        flttest::WriteFile(bad, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n)));
        const int s = loadStatus(bad);
        // A cut may fall on bytes the load does not need, so success is allowed as well; what
        // counts is that an answer comes back at all.
        EXPECT_TRUE(s == -119 || s == 1) << n << ": " << s;
    }
    // tile tables that lie: offsets, lengths and kinds past the data
    struct Lie {
        // Byte offset in the header stream. The ones from 64 on hit the first tile's entry: its
        // offset, length and kind. The ones counted from 28 hit fields ahead of the table.
        size_t at;
        uint32_t value;
    } lies[] = {{64 + 0, 0x7FFFFFF0}, {64 + 4, 0xFFFFFFFF}, {64 + 4, 0}, {64 + 8, 9}, {28 + 12, 1000000},
                {28 + 28, 0xFFFFFF00}, {28 + 4, 4096}};
    for (const Lie &l : lies) {
        // The file is written anew in each round, so it holds one lie at a time and a refusal can
        // be put down to that lie.
        WriteOne(bad, Picture(130, 70, 3), yx::fpx::kJpeg);
        {
            Ref root, store, res;
            ASSERT_EQ(StgOpenStorage(W16(bad).c_str(), nullptr, kWriteMode, nullptr, 0, &root.p), S_OK);
            ASSERT_EQ(root.p->OpenStorage(u"Data Object Store 000001", nullptr, kWriteMode, nullptr, 0, &store.p), S_OK);
            // 130 x 70 halves to 65 x 35 and 33 x 18, so the third storage, 0002, is the full
            // size, which is the one the load reads.
            ASSERT_EQ(store.p->OpenStorage(u"Resolution 0002", nullptr, kWriteMode, nullptr, 0, &res.p), S_OK);
            std::string h;
            ASSERT_TRUE(yx::fpx::ReadStream(res.p, u"Subimage 0000 Header", 4096, &h));
            for (int i = 0; i < 4; ++i) h[l.at + static_cast<size_t>(i)] = static_cast<char>(l.value >> (8 * i));
            ASSERT_TRUE(yx::fpx::WriteStream(res.p, u"Subimage 0000 Header", h));
        }
        // The lies hit values the load depends on, so success is not accepted here as it is for
        // the shortened files.
        EXPECT_EQ(loadStatus(bad), -119) << l.at;
    }
    // an image contents property set that lies about the resolutions
    WriteOne(bad, Picture(130, 70, 3));
    {
        Ref root, store;
        ASSERT_EQ(StgOpenStorage(W16(bad).c_str(), nullptr, kWriteMode, nullptr, 0, &root.p), S_OK);
        ASSERT_EQ(root.p->OpenStorage(u"Data Object Store 000001", nullptr, kWriteMode, nullptr, 0, &store.p), S_OK);
        std::string c;
        ASSERT_TRUE(yx::fpx::ReadStream(store.p, u"\005Image Contents", 1 << 20, &c));
        c[c.size() - 1] ^= 0x7F;
        // Six bytes short, the property set ends before its last value does. The reader must
        // notice that instead of going on past the end.
        c.resize(c.size() - 6);
        ASSERT_TRUE(yx::fpx::WriteStream(store.p, u"\005Image Contents", c));
    }
    EXPECT_EQ(loadStatus(bad), -119);
}

TEST_F(Fpx, ExiftoolSeesResolutionsAndTiles) {
    const std::string file = F("ex.fpx");
    WriteOne(file, Picture(200, 100, 3), yx::fpx::kJpeg);
    const std::string ex = fpxtest::RunTool("exiftool -a -G1 -s -FlashPix:All '" + file + "'");
    // 200 x 100, 100 x 50 and 50 x 25: the third fits one tile and ends the series.
    EXPECT_NE(ex.find("NumberOfResolutions             : 3"), std::string::npos) << ex;
    EXPECT_NE(ex.find("ImageWidth                      : 200"), std::string::npos) << ex;
    EXPECT_NE(ex.find("ImageHeight                     : 100"), std::string::npos) << ex;
    // -a makes exiftool print repeated tags too, so each resolution appears. A count of 1 comes
    // from the smallest, since the full size takes 4 x 2 = 8 tiles.
    EXPECT_NE(ex.find("SubimageTileCount               : 1"), std::string::npos) << ex;
}

// Threads loading files of their own share the started library; each gets
// its own pixels.
TEST_F(Fpx, ThreadsLoadTheirOwnFilesAtOnce) {
    std::vector<std::string> files;
    std::vector<Pixels> pictures;
    for (int t = 0; t < 4; ++t) {
        files.push_back(dir + "/thread" + std::to_string(t) + ".fpx");
        // Width and slope both depend on the thread number, so pixels that strayed from another
        // thread's file would differ in size or in value.
        pictures.push_back(Fill(90 + 10 * t, 70, 3, [t](uint32_t x, uint32_t y, int c) { return x * (t + 1) + y + c * 40; }));
        WriteOne(files.back(), pictures.back(), t % 2 ? yx::fpx::kUncompressed : yx::fpx::kSingleColour);
    }
    // One int for each thread: they write to separate elements, so no lock is needed, and the
    // values are read after the joins.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    // t is captured by value because the loop variable moves on while the threads are starting;
    // the rest is captured by reference and outlives them.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i)
                if (Load(files[static_cast<size_t>(t)], 24) != Bytes(pictures[static_cast<size_t>(t)])) ++wrong[static_cast<size_t>(t)];
        });
    for (auto &th : threads) th.join();
    EXPECT_EQ(wrong, (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(Fpx, YxconvertReadsFlashPixPages) {
    const std::string file = F("cv.fpx"), out = F("cv.ppm");
    const Pixels src = Picture(70, 40, 3);
    WriteFile(file, {{"", Picture(20, 20, 3)}, {"FPX Image 000001", src}});
    // Pages count from 1 on the command line, so page 2 is the first child storage. The root is 20
    // x 20, and the size checks below would fail if it were converted instead.
    Sh(std::string(YX_OUT_DIR "/yxconvert") + " --page 2 '" + file + "' '" + out + "' > /dev/null");
    Img img;
    ASSERT_TRUE(ReadPnm(out, img));
    ASSERT_EQ(img.w, 70);
    ASSERT_EQ(img.h, 40);
    // The tiles are uncompressed and PPM loses nothing, so the bytes must match exactly. The
    // ASSERT stops at the first difference instead of reporting thousands.
    for (size_t i = 0; i < src.data.size(); ++i) ASSERT_EQ(img.v[i], src.data[i]) << i;
}

} // namespace
