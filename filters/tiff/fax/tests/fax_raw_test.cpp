// The fax library: raw fax detection, loading and saving against netpbm,
// ImageMagick and libtiff's fax2tiff, LaserData files, and tiled fax.
#include "fax_codec.h"
#include "fax_test_util.h"

#include <yx/yxfax.h>
#include <yx/yxfile.h>
#include <yx/yxplatform.h>

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

using faxtest::Pic;

// The plug-in entry points are declared by hand with C linkage, so the tests can call them
// directly as well as through the engine.
extern "C" int fltInfo(FLTINFOPARAMS *p);
extern "C" int fltLoad(FLTLOADPARAMS *p);
extern "C" int fltSave(FLTSAVEPARAMS *p);

namespace {

// Entry 0 is the colour of a clear bit and entry 1 that of a set bit. The Bitmap constructor
// compares the address of the palette, not its contents, so pass these arrays themselves: a copy
// of kBlackWhite would be attached without inverting the bits.
const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
const RGBQUAD kBlackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};

// A 1-bit bitmap holding the picture (set bits black); with the palette
// black, white the bits are stored inverted so the picture stays the same.
struct Bitmap {
    struct_YORL_Bitmap bm{};
    Bitmap(const Pic &p, int vp = TOP_LEFT, const RGBQUAD *pal = kWhiteBlack) {
        Y_InitBitmap(&bm, 0, 0, 0);
        EXPECT_EQ(Y_CreateBitmap(&bm, ALLOC_MAPPED, p.w, p.h, 1, ORDER_RGB, pal, vp, nullptr, 0), YX_OK);
        // The bitmap may pad its rows further than Pic does, so the buffer takes the bitmap's row
        // size while just p.Stride() bytes are copied in. This relies on nBytesPerLine being at
        // least the picture's stride.
        std::vector<uint8_t> row(static_cast<size_t>(bm.nBytesPerLine));
        Y_AccessBitmap(&bm);
        for (int y = 0; y < p.h; ++y) {
            std::memcpy(row.data(), p.Row(y), p.Stride());
            if (pal == kBlackWhite)
                for (uint8_t &b : row) b = static_cast<uint8_t>(~b);
            // Row 0 of a BOTTOM_LEFT bitmap is the lowest picture row, so the order is turned
            // round: in a picture of 40 rows, row 0 goes to bitmap row 39.
            Y_PutBitmapRow(&bm, row.data(), vp == BOTTOM_LEFT ? p.h - 1 - y : y, static_cast<uint32_t>(row.size()));
        }
        Y_ReleaseBitmap(&bm);
    }
    // The object owns the bitmap storage. Tests hand out the address of bm, so the object must
    // outlive the save that uses it.
    ~Bitmap() { Y_FreeBitmap(&bm); }
};

// ---- the row procedures of a save, over a 1-bit bitmap ----------------------------------

int FakeStart(struct_YORL_Bitmap *src, struct_YORL_Bitmap **rows, int bits, uint32_t *, uint8_t **buffer, int,
              FILESAVECALLBACK, void *, void **state) {
    // The braces zero the state, so a source without a palette leaves both entries black instead
    // of undefined. The save finds the source's colours here, which is how it can tell an inverted
    // bitmap from a plain one.
    auto *st = new YorlSaveRowState{};
    if (src->hPalette) Y_GetPaletteEntries(src->hPalette, 0, 2, st->Palette);
    st->nColors = 2;
    *state = st;
    *rows = new struct_YORL_Bitmap{};
    // This sets up a header with the source's size and the requested depth, but no pixel storage.
    // The pixels travel through the separate buffer, which holds one source row plus 8 spare
    // bytes.
    Y_InitBitmap(*rows, src->nWidth, src->nHeight, bits);
    *buffer = new uint8_t[static_cast<size_t>(src->nBytesPerLine) + 8];
    return 1;
}

// Fetches the one row numbered first and ignores the requested count, as the buffer from FakeStart
// has room for a single row. The row is passed on as stored, neither inverted nor reordered, so
// palette and perspective are left to the code under test.
int FakeRows(struct_YORL_Bitmap *src, struct_YORL_Bitmap *, uint8_t *buffer, int first, int, uint32_t,
             FILESAVECALLBACK, void *, void *) {
    return Y_GetBitmapRow(src, buffer, first, static_cast<uint32_t>(src->nBytesPerLine)) > 0 ? 1 : 0;
}

int FakeEnd(struct_YORL_Bitmap *, struct_YORL_Bitmap **rows, uint32_t *, uint8_t **buffer, void **state) {
    // The state arrives as a void pointer and must be cast back to its real type before delete.
    // Clearing all three pointers afterwards keeps the caller from holding on to released memory.
    delete static_cast<YorlSaveRowState *>(*state);
    delete *rows;
    delete[] *buffer;
    *state = nullptr;
    *rows = nullptr;
    *buffer = nullptr;
    return 1;
}

// The request borrows the bitmap and has no file name, since the library functions take an open
// handle. A test that goes through fltSave has to set pszFile itself.
FLTSAVEPARAMS SaveRequest(struct_YORL_Bitmap *bm) {
    FLTSAVEPARAMS p;
    std::memset(&p, 0, sizeof p);
    p.pBitmap = bm;
    p.nBitsPerPixel = 1;
    p.pfnStartRows = FakeStart;
    p.pfnGetRows = FakeRows;
    p.pfnEndRows = FakeEnd;
    return p;
}

// ---- collecting loaded rows ------------------------------------------------------------

struct Collected {
    // The picture must have its final size before loading starts: Collect checks the run totals
    // against its width and drops rows at or below its height.
    Pic pic;
    std::vector<uint32_t> flags;
    std::vector<int> first, counts;
    // Collect hands this value back to the loader after each batch; anything other than 1 serves
    // to test an early stop.
    int answer = 1;
};

// Receives a batch of n rows as run lengths. Each row is a 32-bit count followed by that many
// 16-bit runs, and the next row starts right behind the last run, so the rows differ in size and
// have to be walked in order.
int Collect(struct_file_information *, struct_YORL_Bitmap *, void *rows, uint32_t flags, int row, int n, void *user) {
    auto *c = static_cast<Collected *>(user);
    c->flags.push_back(flags);
    c->first.push_back(row);
    c->counts.push_back(n);
    EXPECT_TRUE(flags & READ_COMPRESSED);
    const uint8_t *r = static_cast<const uint8_t *>(rows);
    for (int i = 0; i < n; ++i) {
        uint32_t count;
        // Copying avoids a misaligned read: a row of 3 runs takes 4 + 2 * 3 = 10 bytes, so the
        // next count starts at an offset that is not a multiple of 4.
        std::memcpy(&count, r, 4);
        // The total is kept in 32 bits because a row may be wider than one 16-bit run can say, as
        // in the tiled test with 70000 pixels.
        uint32_t sum = 0;
        for (uint32_t k = 0; k < count; ++k) {
            uint16_t run;
            std::memcpy(&run, r + 4 + 2 * k, 2);
            sum += run;
        }
        EXPECT_EQ(sum, static_cast<uint32_t>(c->pic.w)) << "row " << row + i;
        // A row past the expected height is still checked and stepped over, but not stored, so
        // surplus rows cannot write outside the picture.
        if (row + i < c->pic.h) Y_ExpandRow(r, c->pic.Row(row + i), 0, c->pic.w);
        r += 4 + 2 * count;
    }
    return c->answer;
}

// The scratch folder of this program, removed when it ends.
std::string Dir() {
    // Being a local static, the folder is made on the first call and shared by the tests. File
    // names in it are reused from case to case, so a test has to write its file before reading it.
    static const struct Holder {
        std::string d = flttest::TempDir("fax_raw");
        ~Holder() { std::system(("rm -rf '" + d + "'").c_str()); }
    } h;
    return h.d;
}

// The page is rendered once and handed out as a copy, so a test may trim its own. Tests that feed
// text.pbm to an outside tool call this first, as the rendering works in the same folder.
Pic Page() {
    static const Pic p = faxtest::TextPage(Dir(), "Raw fax 0123 Yorvex", 5);
    return p;
}

struct InfoResult {
    int status;
    struct_file_information fi;
    FLTLOADPARAMS load;
};

// fltInfo, with a load request in progress that may carry a description.
InfoResult Info(const std::string &path, const LOADINFOHEAD *given = nullptr) {
    InfoResult r{};
    std::memset(&r.load, 0, sizeof r.load);
    // Without a description RawInfo stays zero, and fltInfo has to find the format from the data
    // alone.
    if (given) r.load.RawInfo = *given;
    FLTINFOPARAMS ip;
    std::memset(&ip, 0, sizeof ip);
    ip.pszFile = path.c_str();
    ip.pFileInfo = &r.fi;
    ip.pLoadParams = &r.load;
    r.status = fltInfo(&ip);
    return r;
}

// fltInfo then fltLoad, as the engine calls them.
int InfoAndLoad(const std::string &path, Collected &c, InfoResult *out = nullptr, const LOADINFOHEAD *given = nullptr) {
    InfoResult r = Info(path, given);
    if (out) *out = r;
    if (r.status != YX_OK) return r.status;
    // The size is known only once fltInfo has succeeded, and Collect needs it from the first batch
    // on.
    c.pic = faxtest::Blank(r.fi.Width, r.fi.Height);
    struct_YORL_Bitmap bm;
    // A header without pixel storage is enough, as the rows go to Collect and not into the bitmap.
    Y_InitBitmap(&bm, r.fi.Width, r.fi.Height, 1);
    // The pointers are set here and not in Info, because Info returns its result by value and they
    // have to refer to this function's copy.
    r.load.pszFile = path.c_str();
    r.load.pBitmap = &bm;
    r.load.pfnReadCallback = Collect;
    r.load.pUserData = &c;
    r.load.pFileInfo = &r.fi;
    const int s = fltLoad(&r.load);
    // The second copy picks up what fltLoad changed. Its load member still points at the local
    // bitmap, so after the return a caller may read plain values such as RawInfo but must not
    // follow those pointers.
    if (out) *out = r;
    // The load attaches a palette to the header, and with no pixel storage that palette is the one
    // thing to release.
    if (bm.hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(bm.hPalette));
    return s;
}

// Y_LoadRawFax straight from a file with a description.
int LoadRaw(const std::string &path, const LOADINFOHEAD &info, Collected &c, struct_YORL_Bitmap *bm) {
    // Unlike InfoAndLoad, nothing is detected here: the size comes from the description, which
    // must therefore be right. A palette set in bm is left for the caller to delete.
    c.pic = faxtest::Blank(info.Width, info.Height);
    YFILE h = Y_RedirectedOpen(path.c_str(), Y_O_RDONLY | Y_O_BINARY, Y_S_IREAD);
    EXPECT_GE(h, 0);
    FLTLOADPARAMS lp;
    std::memset(&lp, 0, sizeof lp);
    struct_file_information fi{};
    fi.Height = info.Height;
    // The loader takes a pointer it may write through, so it gets a copy and the caller can use
    // the same description again.
    LOADINFOHEAD copy = info;
    const int s = Y_LoadRawFax(&lp, h, reinterpret_cast<_LOADINFO *>(&copy), &fi, bm, Collect, 1, &c);
    Y_RedirectedClose(h);
    return s;
}

// ---- oracles: data made by netpbm and ImageMagick loads to the source -----------------

// The engine with the caller's description of headerless data.
int Describe(YFILE, _LOADINFO *info, void *user) {
    // The user pointer must refer to a whole LOADINFOHEAD, which is laid over the start of the
    // engine's structure.
    std::memcpy(info, user, sizeof(LOADINFOHEAD));
    return YX_OK;
}

// Y_LoadBitmap at 1 bit with that description; the picture as set bits black.
int LoadViaEngine(const std::string &path, LOADINFOHEAD given, Pic &got, struct_YORL_Bitmap *out = nullptr) {
    Y_SetLoadInfoCallback(Describe, &given);
    struct_YORL_Bitmap bm;
    Y_InitBitmap(&bm, 0, 0, 0);
    const int s = Y_LoadBitmap(path.c_str(), &bm, 1, ORDER_RGB, nullptr, nullptr);
    // The callback holds the address of the local description, so it is removed before any return,
    // the failing one included; a later load would otherwise read a dead stack frame.
    Y_SetLoadInfoCallback(nullptr, nullptr);
    if (s != YX_OK) return s;
    got = faxtest::Blank(bm.nWidth, bm.nHeight);
    std::vector<uint8_t> row(static_cast<size_t>(bm.nBytesPerLine));
    RGBQUAD pal[2];
    Y_GetPaletteEntries(bm.hPalette, 0, 2, pal);
    Y_AccessBitmap(&bm);
    for (int y = 0; y < bm.nHeight; ++y) {
        // Rows are read in picture order, top first, whichever way the bitmap stores them.
        Y_GetBitmapRow(&bm, row.data(), bm.nViewPerspective == BOTTOM_LEFT ? bm.nHeight - 1 - y : y,
                       static_cast<uint32_t>(row.size()));
        std::memcpy(got.Row(y), row.data(), got.Stride());
    }
    Y_ReleaseBitmap(&bm);
    // With out given, the bitmap passes to the caller, who must free it. On failure the function
    // has already returned and out is untouched.
    if (out) *out = bm;
    else Y_FreeBitmap(&bm);
    // A black entry 0 means that clear bits are black, so the bits are flipped to reach the common
    // form with set bits black. That flips the padding behind the last pixel too, hence the
    // clearing that follows.
    if (pal[0].rgbRed == 0)
        for (uint8_t &b : got.bits) b = static_cast<uint8_t>(~b);
    faxtest::ClearTail(got);
    return YX_OK;
}

TEST(FaxRaw, LoadsPbmtog3Output) {
    const Pic page = Page();
    // Detection needs 100 rows of data; a shorter page would fail here for a reason that has
    // nothing to do with the options being tried.
    ASSERT_GE(page.h, 100);
    // The cases cross the two bit orders with exact and padded row widths, so an error in one is
    // not hidden by the other.
    struct Case {
        const char *options;
        bool lsb;
        int width; // pbmtog3 pads rows to 1728 pixels unless told not to
    } cases[] = {{"-nofixedwidth", false, page.w}, {"-nofixedwidth -reversebits", true, page.w},
                 {"", false, 1728}, {"-reversebits", true, 1728}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.options);
        const std::string g3 = Dir() + "/pbmtog3.g3";
        flttest::Sh(std::string("pbmtog3 ") + k.options + " '" + Dir() + "/text.pbm' > '" + g3 + "' 2>/dev/null");
        Collected c;
        InfoResult r;
        ASSERT_EQ(InfoAndLoad(g3, c, &r), YX_OK);
        EXPECT_EQ(r.fi.Format, FILE_FAX_G3_1D);
        EXPECT_STREQ(r.fi.Compression, "CCITT Group 3 Fax");
        EXPECT_EQ(r.load.RawInfo.Offset, 0);
        EXPECT_EQ(r.load.RawInfo.Flags, LOADINFO_TOPLEFT | (k.lsb ? LOADINFO_LSB : 0u));
        EXPECT_EQ(r.fi.XResolution, 300);
        EXPECT_EQ(r.fi.YResolution, 300);
        EXPECT_EQ(r.fi.ViewPerspective, TOP_LEFT);
        EXPECT_TRUE(r.fi.Flags & FILEINFO_COMPRESSED_ROWS);
        Pic engine;
        // Width and height of -1 leave the size open, and the flags stay 0 even for reversed data.
        // The engine must still arrive at the same picture as the direct load.
        ASSERT_EQ(LoadViaEngine(g3, LOADINFOHEAD{FILE_FAX_G3_1D, -1, -1, 1, 0, 0, 0, 0}, engine), YX_OK);
        EXPECT_EQ(engine.w, k.width);
        EXPECT_TRUE(faxtest::SamePic(engine, c.pic));
        // These two checks stop the test on failure, since the loops below index the loaded
        // picture by the expected size.
        ASSERT_EQ(r.fi.Width, k.width);
        ASSERT_EQ(r.fi.Height, page.h);
        // Columns from page.w on are padding and must be white. The width test comes first in the
        // condition, so the source page is never asked for a pixel it does not have.
        for (int y = 0; y < page.h; ++y)
            for (int x = 0; x < k.width; ++x)
                ASSERT_EQ(c.pic.Get(x, y), x < page.w && page.Get(x, y)) << x << "," << y;
    }
}

TEST(FaxRaw, LoadsImageMagickGroup4WithADescription) {
    const Pic page = Page();
    const std::string g4 = Dir() + "/im.g4";
    flttest::Sh("convert '" + Dir() + "/text.pbm' 'group4:" + g4 + "'");
    EXPECT_EQ(Info(g4).status, 0) << "Group 4 data is never detected";
    // Group 4 data carries neither its width nor its height, so both have to come from the
    // description.
    const LOADINFOHEAD given{FILE_FAX_G4, page.w, page.h, 1, 200, 200, 0, LOADINFO_TOPLEFT};
    Pic got;
    struct_YORL_Bitmap bm;
    ASSERT_EQ(LoadViaEngine(g4, given, got, &bm), YX_OK);
    EXPECT_EQ(bm.nXResolution, 200);
    Y_FreeBitmap(&bm);
    EXPECT_TRUE(faxtest::SamePic(got, page));
}

// ---- oracles: what we write decodes with g3topbm and fax2tiff -------------------------

void SavedDataDecodesWithOracles(const Pic &page) {
    Bitmap bmp(page);
    struct Case {
        int format;
        bool lsb;
        const char *fax2tiff;
    } cases[] = {{FILE_FAX_G3_1D, false, "-1 -M"}, {FILE_FAX_G3_1D, true, "-1 -L"}, {FILE_FAX_G3_2D, false, "-2 -M"},
                 {FILE_FAX_G3_2D, true, "-2 -L"},  {FILE_FAX_G4, false, "-4 -M"},   {FILE_FAX_G4, true, "-4 -L"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + (c.lsb ? " lsb" : ""));
        const std::string out = Dir() + "/saved.fax";
        // The options start from the library's defaults and just the bit order is added, so the
        // other settings stay as an ordinary caller would have them.
        _SAVEFILEOPTION so;
        Y_GetDefaultSaveFileOption(&so);
        so.Flags |= c.lsb ? SAVEFILEOPTION_LSB : 0;
        ASSERT_EQ(Y_SaveBitmap(out.c_str(), &bmp.bm, c.format, 1, 0, &so), YX_OK);
        Pic got;
        // g3topbm serves as a second decoder for the one-dimensional case; the other formats are
        // checked with libtiff's tools alone.
        if (c.format == FILE_FAX_G3_1D) {
            flttest::Sh("g3topbm " + std::string(c.lsb ? "-reversebits " : "") + "'" + out + "' > '" + Dir() +
                        "/g3topbm.pbm' 2>/dev/null");
            ASSERT_TRUE(faxtest::ReadPbm(Dir() + "/g3topbm.pbm", got));
            EXPECT_TRUE(faxtest::SamePic(got, page));
        }
        // The raw data does not state its width, so -X supplies it. The TIFF is then rewritten
        // without compression, which leaves the fax decoding to libtiff before tifftopnm turns the
        // result into a PBM.
        flttest::Sh("fax2tiff " + std::string(c.fax2tiff) + " -X " + std::to_string(page.w) + " -o '" + Dir() +
                    "/fax2tiff.tif' '" + out + "' >/dev/null 2>&1 && tiffcp -c none '" + Dir() +
                    "/fax2tiff.tif' '" + Dir() + "/plain.tif' && tifftopnm '" + Dir() + "/plain.tif' > '" + Dir() +
                    "/fax2tiff.pbm' 2>/dev/null");
        ASSERT_TRUE(faxtest::ReadPbm(Dir() + "/fax2tiff.pbm", got));
        // fax2tiff counts the end-of-page EOLs as rows of their own: white ones
        ASSERT_GE(got.h, page.h);
        for (int y = page.h; y < got.h; ++y)
            for (int x = 0; x < got.w; ++x) ASSERT_FALSE(got.Get(x, y)) << "extra row " << y;
        // The surplus rows are cut off only after they were found to be white; cutting first would
        // hide stray black pixels below the page.
        got.h = page.h;
        got.bits.resize(got.Stride() * page.h);
        EXPECT_TRUE(faxtest::SamePic(got, page));
    }
}

TEST(FaxRaw, SavedDataDecodesWithNetpbmAndLibtiff) {
    SavedDataDecodesWithOracles(Page());
    // A width of 301 is 37 full bytes and 5 bits, so the last byte of each row also has padding
    // bits to get right.
    Pic noise = faxtest::Noise(301, 120, 31, 100); // every mode, pass and vertical side by side
    faxtest::ClearTail(noise);
    SavedDataDecodesWithOracles(noise);
}

// ---- detection ------------------------------------------------------------------------

TEST(FaxRaw, DetectionFindsGroup3Data) {
    const Pic page = Page();
    const std::string g3 = Dir() + "/detect.g3";
    flttest::Sh("pbmtog3 -nofixedwidth '" + Dir() + "/text.pbm' > '" + g3 + "' 2>/dev/null");
    std::vector<uint8_t> data = flttest::ReadFile(g3);

    // behind a header of 100 bytes of 0xFF
    std::vector<uint8_t> headed(100 + data.size(), 0xFF);
    // An end-of-line code starts with a run of zero bits, which a header of ones cannot supply, so
    // the data must be found at exactly byte 100.
    std::copy(data.begin(), data.end(), headed.begin() + 100);
    flttest::WriteFile(Dir() + "/headed.g3", headed);
    Collected c;
    InfoResult r;
    ASSERT_EQ(InfoAndLoad(Dir() + "/headed.g3", c, &r), YX_OK);
    EXPECT_EQ(r.load.RawInfo.Offset, 100);
    EXPECT_TRUE(faxtest::SamePic(c.pic, page));

    // 99 rows are not enough
    Pic short99 = page;
    // The height and the bit array have to shrink together, as the picture's size and its storage
    // are separate members.
    short99.h = 99;
    short99.bits.resize(short99.Stride() * 99);
    faxtest::WritePbm(Dir() + "/short.pbm", short99);
    flttest::Sh("pbmtog3 -nofixedwidth '" + Dir() + "/short.pbm' > '" + Dir() + "/short.g3' 2>/dev/null");
    EXPECT_EQ(Info(Dir() + "/short.g3").status, 0);

    // two-dimensional data is found as such
    Bitmap bmp(page);
    ASSERT_EQ(Y_SaveBitmap((Dir() + "/twod.g3").c_str(), &bmp.bm, FILE_FAX_G3_2D, 1, 0, nullptr), YX_OK);
    Collected c2;
    ASSERT_EQ(InfoAndLoad(Dir() + "/twod.g3", c2, &r), YX_OK);
    EXPECT_EQ(r.fi.Format, FILE_FAX_G3_2D);
    EXPECT_TRUE(faxtest::SamePic(c2.pic, page));

    // anything else is not fax data; a file shorter than the header cannot be read
    flttest::WriteFile(Dir() + "/noise.bin", std::vector<uint8_t>(4000, 0x5A));
    EXPECT_EQ(Info(Dir() + "/noise.bin").status, 0);
    flttest::WriteFile(Dir() + "/tiny.bin", std::vector<uint8_t>(10, 0));
    EXPECT_EQ(Info(Dir() + "/tiny.bin").status, YX_ERR_READ);
    EXPECT_EQ(Info(Dir() + "/missing.bin").status, YX_ERR_OPEN);
}

TEST(FaxRaw, LaserDataFiles) {
    const Pic page = Page();
    for (bool msb : {true, false}) {
        SCOPED_TRACE(msb ? "msb" : "lsb");
        // Without -nofixedwidth the rows are padded to 1728 pixels while the file header states
        // page.w. For a narrower page the loader must therefore end each row at the header's
        // width, or the run totals in Collect will not match.
        flttest::Sh(std::string("pbmtog3 ") + (msb ? "" : "-reversebits ") + "'" + Dir() + "/text.pbm' > '" + Dir() +
                    "/ld.g3' 2>/dev/null");
        std::vector<uint8_t> file(512, 0);
        // Numbers are stored low byte first: a height of 300 becomes 0x2C, 0x01 in bytes 6 and 7,
        // and the width follows in 8 and 9. Byte 13 gives the bit order, bytes 16 and 17 the
        // vertical resolution of 196, and 18 and 19 the horizontal 204.
        const uint8_t head[20] = {0xDC, 0xDC, 0, 0, 0, 0,
                                  static_cast<uint8_t>(page.h), static_cast<uint8_t>(page.h >> 8),
                                  static_cast<uint8_t>(page.w), static_cast<uint8_t>(page.w >> 8), 0, 0,
                                  2, static_cast<uint8_t>(msb ? 1 : 0), 0, 0, 196, 0, 204, 0};
        std::memcpy(file.data(), head, 20);
        const std::vector<uint8_t> data = flttest::ReadFile(Dir() + "/ld.g3");
        // The fax data starts right behind the 512-byte header, which is the offset expected
        // below.
        file.insert(file.end(), data.begin(), data.end());
        flttest::WriteFile(Dir() + "/fax.ld", file);
        Collected c;
        InfoResult r;
        ASSERT_EQ(InfoAndLoad(Dir() + "/fax.ld", c, &r), YX_OK);
        EXPECT_EQ(r.fi.Format, FILE_LASERDATA);
        EXPECT_STREQ(r.fi.Compression, "CCITT Group 4 Fax");
        EXPECT_EQ(r.fi.XResolution, 204);
        EXPECT_EQ(r.fi.YResolution, 196);
        EXPECT_EQ(r.load.RawInfo.Format, FILE_FAX_G3_1D);
        EXPECT_EQ(r.load.RawInfo.Offset, 512);
        EXPECT_TRUE(faxtest::SamePic(c.pic, page));
    }
}

// ---- loading ---------------------------------------------------------------------------

TEST(FaxRaw, LoadFlagsSetPaletteMirrorAndPerspective) {
    const Pic page = Page();
    const std::string g4 = Dir() + "/flags.g4";
    flttest::Sh("convert '" + Dir() + "/text.pbm' 'group4:" + g4 + "'");
    // Pairs of flags show which one wins: TOPLEFT goes before TOPLEFT90, then TOPLEFT180,
    // TOPLEFT270 and BOTTOMLEFT90. With TOPLEFT270 and BOTTOMLEFT90 both set the answer is
    // LEFT_BOTTOM, whereas BOTTOMLEFT90 alone gives LEFT_TOP. No flag at all means BOTTOM_LEFT.
    struct Case {
        uint32_t flags;
        int vp;
    } cases[] = {{0, BOTTOM_LEFT},
                 {LOADINFO_TOPLEFT | LOADINFO_TOPLEFT90, TOP_LEFT},
                 {LOADINFO_TOPLEFT90 | LOADINFO_TOPLEFT180, RIGHT_TOP},
                 {LOADINFO_TOPLEFT180 | LOADINFO_TOPLEFT270, BOTTOM_RIGHT},
                 {LOADINFO_TOPLEFT270 | LOADINFO_BOTTOMLEFT90, LEFT_BOTTOM},
                 {LOADINFO_BOTTOMLEFT90, LEFT_TOP},
                 {LOADINFO_BOTTOMLEFT180, TOP_RIGHT},
                 {LOADINFO_BOTTOMLEFT270 | LOADINFO_WHITEONBLACK, RIGHT_BOTTOM},
                 {LOADINFO_REVERSE | LOADINFO_TOPLEFT, TOP_LEFT}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.flags);
        struct_YORL_Bitmap bm;
        Y_InitBitmap(&bm, page.w, page.h, 1);
        Collected c;
        // The two resolutions differ so that a mix-up of X and Y would show.
        const LOADINFOHEAD info{FILE_FAX_G4, page.w, page.h, 1, 111, 222, 0, k.flags};
        ASSERT_EQ(LoadRaw(g4, info, c, &bm), YX_OK);
        EXPECT_EQ(bm.nViewPerspective, k.vp);
        EXPECT_EQ(bm.nXResolution, 111);
        EXPECT_EQ(bm.nYResolution, 222);
        RGBQUAD pal[2];
        ASSERT_EQ(Y_GetPaletteEntries(bm.hPalette, 0, 2, pal), 2);
        // White on black changes the palette only; the collected bits must stay as they are in the
        // other cases.
        const RGBQUAD *want = (k.flags & LOADINFO_WHITEONBLACK) ? kBlackWhite : kWhiteBlack;
        EXPECT_EQ(std::memcmp(pal, want, sizeof pal), 0);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm.hPalette));
        Pic want_pic = page;
        // Mirroring does change the bits: pixel x comes from page.w - 1 - x. The perspective
        // flags, by contrast, are just recorded in the bitmap, and the rows arrive unturned.
        if (k.flags & LOADINFO_REVERSE) {
            for (int y = 0; y < page.h; ++y)
                for (int x = 0; x < page.w; ++x) want_pic.Set(x, y, page.Get(page.w - 1 - x, y));
        }
        EXPECT_TRUE(faxtest::SamePic(c.pic, want_pic));
    }
}

TEST(FaxRaw, RowCallbackFlagsAndStop) {
    Pic pic = faxtest::Noise(1728, 300, 5, 128);
    faxtest::ClearTail(pic);
    Bitmap bmp(pic);
    const std::string path = Dir() + "/callback.g4";
    ASSERT_EQ(Y_SaveBitmap(path.c_str(), &bmp.bm, FILE_FAX_G4, 1, 0, nullptr), YX_OK);
    const LOADINFOHEAD info{FILE_FAX_G4, pic.w, pic.h, 1, 300, 300, 0, LOADINFO_TOPLEFT};
    struct_YORL_Bitmap bm;
    Y_InitBitmap(&bm, pic.w, pic.h, 1);
    Collected c;
    ASSERT_EQ(LoadRaw(path, info, c, &bm), YX_OK);
    EXPECT_TRUE(faxtest::SamePic(c.pic, pic));
    ASSERT_GT(c.flags.size(), 1u) << "the page comes in several batches";
    int next = 0;
    for (size_t i = 0; i < c.flags.size(); ++i) {
        // Batches must join without gap or overlap, each starting where the one before ended, and
        // together they must give the full height.
        EXPECT_EQ(c.first[i], next);
        next += c.counts[i];
        EXPECT_EQ((c.flags[i] & READ_FIRST_ROW) != 0, i == 0);
        EXPECT_EQ((c.flags[i] & READ_LAST_ROW) != 0, i + 1 == c.flags.size());
        // Comparing with the whole mask demands all three of its bits; a test for nonzero would
        // pass with a single one.
        EXPECT_EQ(c.flags[i] & 0x13u, 0x13u);
    }
    EXPECT_EQ(next, pic.h);

    Collected stop;
    // An answer of 2 must end the load after the first batch and come back unchanged as the result
    // of Y_LoadRawFax.
    stop.answer = 2;
    EXPECT_EQ(LoadRaw(path, info, stop, &bm), 2);
    EXPECT_EQ(stop.flags.size(), 1u);

    FLTLOADPARAMS lp;
    std::memset(&lp, 0, sizeof lp);
    LOADINFOHEAD copy = info;
    EXPECT_EQ(Y_LoadRawFax(&lp, 0, reinterpret_cast<_LOADINFO *>(&copy), nullptr, &bm, Collect, 8, &stop),
              YX_ERR_PARAMETER)
        << "depth other than 1";
    LOADINFOHEAD wide = info;
    // The untiled loader refuses this width with a range error, whereas the tiled loader accepts a
    // page of 70000 pixels made of narrower tiles.
    wide.Width = 65501;
    EXPECT_EQ(LoadRaw(path, wide, stop, &bm), YX_ERR_RANGE);
    if (bm.hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(bm.hPalette));
}

// ---- saving ----------------------------------------------------------------------------

std::vector<uint8_t> SaveRaw(struct_YORL_Bitmap *bm, int format, int *status = nullptr,
                             FAXROWCALLBACK cb = nullptr, void *cbData = nullptr) {
    const std::string path = Dir() + "/saveraw.fax";
    // Truncating matters because the name is shared by all calls: leftovers of a longer save would
    // otherwise stay behind the new data.
    YFILE h = Y_RedirectedOpen(path.c_str(), Y_O_RDWR | Y_O_CREAT | Y_O_TRUNC | Y_O_BINARY,
                               Y_S_IREAD | Y_S_IWRITE);
    EXPECT_GE(h, 0);
    FLTSAVEPARAMS p = SaveRequest(bm);
    uint32_t written = 0;
    const int s = Y_SaveRawFax(&p, h, bm, 1, format, 0, nullptr, nullptr, &written, 0, cb, cbData);
    Y_RedirectedClose(h);
    // A caller that passes no status expects success, and it is checked here. A caller that passes
    // one judges the result itself and gets back whatever bytes had reached the file.
    if (status) {
        *status = s;
    } else {
        EXPECT_EQ(s, YX_OK);
    }
    std::vector<uint8_t> data = flttest::ReadFile(path);
    if (s == YX_OK) {
        EXPECT_EQ(written, data.size());
    }
    return data;
}

TEST(FaxRaw, SavedDataIsTheSameWhateverThePaletteAndPerspective) {
    Pic pic = faxtest::Noise(300, 40, 8, 60);
    faxtest::ClearTail(pic);
    // One picture is stored three ways: plain, with bits and palette both inverted, and upside
    // down. As all three look the same, the coded bytes must be identical.
    Bitmap plain(pic), inverted(pic, TOP_LEFT, kBlackWhite), bottomUp(pic, BOTTOM_LEFT);
    for (int format : {FILE_FAX_G3_1D, FILE_FAX_G3_2D, FILE_FAX_G4}) {
        SCOPED_TRACE(format);
        const std::vector<uint8_t> want = SaveRaw(&plain.bm, format);
        EXPECT_EQ(SaveRaw(&inverted.bm, format), want);
        EXPECT_EQ(SaveRaw(&bottomUp.bm, format), want) << "the top picture row is coded first";
        Pic got = faxtest::Blank(pic.w, pic.h);
        yx::fax::CodingParams cp;
        cp.format = format;
        cp.width = static_cast<uint32_t>(pic.w);
        // The bytes are decoded with the codec directly, without the loader, so that three equally
        // wrong saves would not pass. The result is the number of rows decoded.
        ASSERT_EQ(yx::fax::DecodeToPacked(cp, want.data(), want.size(), got.bits.data(), got.Stride(), pic.h), pic.h);
        EXPECT_TRUE(faxtest::SamePic(got, pic));
    }
}

TEST(FaxRaw, SaveFailures) {
    Pic pic = faxtest::Noise(64, 20, 12);
    Bitmap bmp(pic);
    FLTSAVEPARAMS p = SaveRequest(&bmp.bm);
    // The depth of 8 must be refused as a bad parameter, although the handle of -1 is unusable as
    // well.
    EXPECT_EQ(Y_SaveRawFax(&p, -1, &bmp.bm, 8, FILE_FAX_G4, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr),
              YX_ERR_PARAMETER);

    // the row callback sees every row and can stop the save
    struct Count {
        int rows = 0;
        // The default lies far above the 20 rows of the picture, so the first run goes through
        // without a stop.
        int stopAt = 1000;
    } count;
    // The lambda captures nothing, which lets it convert to a plain function pointer; the counter
    // reaches it through the user pointer.
    auto cb = [](struct_YORL_Bitmap *rows, uint8_t *row, void *u) {
        auto *c = static_cast<Count *>(u);
        EXPECT_NE(rows, nullptr);
        EXPECT_NE(row, nullptr);
        return ++c->rows == c->stopAt ? 3 : 1;
    };
    SaveRaw(&bmp.bm, FILE_FAX_G4, nullptr, cb, &count);
    EXPECT_EQ(count.rows, pic.h);
    // The counter starts afresh and the fifth row answers 3, which must become the result of the
    // save.
    count = Count{0, 5};
    int s = 0;
    SaveRaw(&bmp.bm, FILE_FAX_G4, &s, cb, &count);
    EXPECT_EQ(s, 3);

    // a handle that cannot be written: -5, not success
    flttest::WriteFile(Dir() + "/readonly.fax", {});
    YFILE h = Y_RedirectedOpen((Dir() + "/readonly.fax").c_str(), Y_O_RDONLY | Y_O_BINARY, Y_S_IREAD);
    ASSERT_GE(h, 0);
    // One Group 3 and one Group 4 format are tried, as the write error has to come through for
    // both.
    for (int format : {FILE_FAX_G3_1D, FILE_FAX_G4})
        EXPECT_EQ(Y_SaveRawFax(&p, h, &bmp.bm, 1, format, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr),
                  YX_ERR_WRITE);
    Y_RedirectedClose(h);

    // the plug-in: 8 bits is refused before any file is made
    FLTSAVEPARAMS fp = SaveRequest(&bmp.bm);
    const std::string none = Dir() + "/never.fax";
    fp.pszFile = none.c_str();
    fp.nBitsPerPixel = 8;
    EXPECT_EQ(fltSave(&fp), YX_ERR_BPP);
    EXPECT_TRUE(flttest::ReadFile(none).empty());
    // An empty read would also fit a file of zero bytes, so this checks that the name does not
    // exist at all.
    EXPECT_NE(access(none.c_str(), F_OK), 0);
    fp.nBitsPerPixel = 1;
    // The parent folders do not exist, so the file cannot be created even though the request is
    // otherwise valid.
    const std::string bad = Dir() + "/no/such/dir/x.fax";
    fp.pszFile = bad.c_str();
    EXPECT_EQ(fltSave(&fp), -14);
}

// ---- tiled fax -------------------------------------------------------------------------

struct Tiled {
    std::vector<uint8_t> file;
    // Both lists have one entry per tile, row by row from the top left. An offset points at the
    // tile's data, behind any header, and the count leaves the header out.
    std::vector<uint32_t> offsets, counts;
    // One flag per tile: 1 when its pixels were stored uncompressed, 0 when they were coded.
    std::vector<uint8_t> raw;
    uint32_t written = 0;
};

Tiled SaveTiles(struct_YORL_Bitmap *bm, int tw, int tl, int format, bool wantRaw, int *status = nullptr,
                int header = 0) {
    const std::string path = Dir() + "/tiles.fax";
    YFILE h = Y_RedirectedOpen(path.c_str(), Y_O_RDWR | Y_O_CREAT | Y_O_TRUNC | Y_O_BINARY,
                               Y_S_IREAD | Y_S_IWRITE);
    Tiled t;
    // Both divisions round up so that a partly filled tile counts: 100 pixels in tiles of 64 give
    // (100 + 63) / 64 = 2.
    const int across = (bm->nWidth + tw - 1) / tw, down = (bm->nHeight + tl - 1) / tl;
    // The lists are filled with values no tile here would get, so an entry the save failed to
    // write shows up in the checks.
    t.offsets.assign(static_cast<size_t>(across * down), 0xFFFFFFFF);
    t.counts.assign(t.offsets.size(), 0xFFFFFFFF);
    t.raw.assign(t.offsets.size(), 0xEE);
    FaxTileLayout layout{tw, tl, t.offsets.data(), t.counts.data(), 0};
    FLTSAVEPARAMS p = SaveRequest(bm);
    // Passing no flag array means that the save has no way to report raw tiles; tests of
    // uncompressed storage set wantRaw.
    const int s = Y_SaveTiledFax(&p, h, bm, &layout, wantRaw ? t.raw.data() : nullptr, header, 1, format, 0, nullptr,
                                 nullptr, &t.written, 0, nullptr, nullptr);
    Y_RedirectedClose(h);
    if (status) {
        *status = s;
    } else {
        EXPECT_EQ(s, YX_OK);
    }
    t.file = flttest::ReadFile(path);
    return t;
}

Pic LoadTiles(const Tiled &t, int w, int h, int tw, int tl, int format, int count = -1,
              const std::vector<uint8_t> *raw = nullptr) {
    const std::string path = Dir() + "/tiles_in.fax";
    flttest::WriteFile(path, t.file);
    YFILE f = Y_RedirectedOpen(path.c_str(), Y_O_RDONLY | Y_O_BINARY, Y_S_IREAD);
    // The layout needs a writable pointer while the tiles are const, so the offsets are copied.
    std::vector<uint32_t> offsets = t.offsets;
    // A negative count stands for all the tiles in the list. The byte counts are left out, so the
    // loader has to manage with the offsets alone.
    FaxTileLayout layout{tw, tl, offsets.data(), nullptr, count < 0 ? static_cast<int32_t>(offsets.size()) : count};
    struct_YORL_Bitmap bm;
    Y_InitBitmap(&bm, w, h, 1);
    struct_file_information fi{};
    fi.Height = h;
    LOADINFOHEAD info{format, w, h, 1, 300, 300, 0, LOADINFO_TOPLEFT};
    Collected c;
    c.pic = faxtest::Blank(w, h);
    FLTLOADPARAMS lp;
    std::memset(&lp, 0, sizeof lp);
    EXPECT_EQ(Y_LoadTiledFax(&lp, f, reinterpret_cast<_LOADINFO *>(&info), &layout, &fi, &bm, Collect, 1, &c,
                             raw ? raw->data() : nullptr),
              YX_OK);
    Y_RedirectedClose(f);
    // The batches must follow one another down the page whatever the tile height, with the
    // last-row flag on the final one alone.
    int rows = 0;
    for (size_t i = 0; i < c.counts.size(); ++i) {
        EXPECT_EQ(c.first[i], rows);
        rows += c.counts[i];
        EXPECT_EQ((c.flags[i] & READ_LAST_ROW) != 0, i + 1 == c.counts.size());
    }
    EXPECT_EQ(rows, h);
    if (bm.hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(bm.hPalette));
    return c.pic;
}

TEST(FaxTiled, RoundTripOfTwoByTwoTiles) {
    Pic pic = faxtest::Noise(100, 100, 21, 90);
    faxtest::ClearTail(pic);
    Bitmap bmp(pic);
    for (int format : {FILE_FAX_G3_1D, FILE_FAX_G3_2D, FILE_FAX_G4}) {
        SCOPED_TRACE(format);
        const Tiled t = SaveTiles(&bmp.bm, 64, 64, format, false);
        ASSERT_EQ(t.offsets.size(), 4u);
        // tiles lie one after another from the start position
        uint32_t at = 0;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(t.offsets[i], at);
            at += t.counts[i];
        }
        EXPECT_EQ(t.written, at);
        EXPECT_EQ(t.file.size(), at);
        // each tile is a page of its own: 64 x 64 even where the picture is 36 wide or high
        yx::fax::CodingParams cp;
        cp.format = format;
        cp.width = 64;
        Pic tile = faxtest::Blank(64, 64);
        // Tile 3 is the lower right one. It starts at pixel 64, 64 of a 100 by 100 picture, so 36
        // columns and 36 rows hold picture data and the rest must be white.
        ASSERT_EQ(yx::fax::DecodeToPacked(cp, t.file.data() + t.offsets[3], t.counts[3], tile.bits.data(),
                                          tile.Stride(), 64),
                  64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                EXPECT_EQ(tile.Get(x, y), x < 36 && y < 36 ? pic.Get(64 + x, 64 + y) : false) << x << "," << y;
        EXPECT_TRUE(faxtest::SamePic(LoadTiles(t, 100, 100, 64, 64, format), pic));
    }
    // with a header of background bytes in front of every tile
    const Tiled h = SaveTiles(&bmp.bm, 64, 64, FILE_FAX_G4, false, nullptr, 10);
    uint32_t at = 0;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(h.offsets[i], at + 10);
        EXPECT_EQ(std::vector<uint8_t>(h.file.begin() + at, h.file.begin() + at + 10), std::vector<uint8_t>(10, 0));
        at += 10 + h.counts[i];
    }
    EXPECT_EQ(h.file.size(), at);
    EXPECT_TRUE(faxtest::SamePic(LoadTiles(h, 100, 100, 64, 64, FILE_FAX_G4), pic));
}

TEST(FaxTiled, PageWiderThanOneRowCanCode) {
    // The width is above 65535, so it does not fit in 16 bits. Eight tiles of 8192 reach 65536,
    // and a ninth holds the remaining 4464 pixels.
    Pic pic = faxtest::Noise(70000, 12, 26, 20);
    faxtest::ClearTail(pic);
    Bitmap bmp(pic);
    const Tiled t = SaveTiles(&bmp.bm, 8192, 12, FILE_FAX_G4, false);
    ASSERT_EQ(t.offsets.size(), 9u);
    EXPECT_TRUE(faxtest::SamePic(LoadTiles(t, 70000, 12, 8192, 12, FILE_FAX_G4), pic));
}

TEST(FaxTiled, BlackBackgroundBeyondThePicture) {
    Pic pic = faxtest::Noise(100, 100, 22, 90);
    faxtest::ClearTail(pic);
    Bitmap bmp(pic, TOP_LEFT, kBlackWhite);
    const Tiled t = SaveTiles(&bmp.bm, 64, 64, FILE_FAX_G4, false);
    yx::fax::CodingParams cp;
    cp.format = FILE_FAX_G4;
    cp.width = 64;
    Pic tile = faxtest::Blank(64, 64);
    ASSERT_EQ(yx::fax::DecodeToPacked(cp, t.file.data() + t.offsets[3], t.counts[3], tile.bits.data(), tile.Stride(),
                                      64),
              64);
    // coded with set bits = palette entry 1 (white here): past the picture the
    // colour of entry 0, black, is coded as bit 1 once the rows are inverted
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (x >= 36 || y >= 36) {
                ASSERT_TRUE(tile.Get(x, y)) << x << "," << y;
            }
    EXPECT_TRUE(faxtest::SamePic(LoadTiles(t, 100, 100, 64, 64, FILE_FAX_G4), pic));
}

TEST(FaxTiled, OneStripHoldsEveryRow) {
    Pic pic = faxtest::Noise(120, 90, 23, 40);
    faxtest::ClearTail(pic);
    Bitmap bmp(pic);
    // A tile as large as the picture makes the file a single strip, with one offset for all 90
    // rows.
    Tiled t = SaveTiles(&bmp.bm, 120, 90, FILE_FAX_G4, false);
    ASSERT_EQ(t.offsets.size(), 1u);
    // the directory says 16 rows per strip, but lists the one strip only
    EXPECT_TRUE(faxtest::SamePic(LoadTiles(t, 120, 90, 120, 16, FILE_FAX_G4, 1), pic));
}

TEST(FaxTiled, UncompressedTiles) {
    // a noisy tile codes to more than 65000 bytes and is stored raw
    Pic pic = faxtest::Noise(1200, 600, 24, 128);
    faxtest::ClearTail(pic);
    Bitmap bmp(pic);
    // The tiles form two columns and two rows. Tile 0 is filled with noise, tile 1 has just 176
    // picture columns and tile 2 just 88 picture rows, so the blank remainder of those two codes
    // compactly.
    Tiled t = SaveTiles(&bmp.bm, 1024, 512, FILE_FAX_G4, true);
    ASSERT_EQ(t.raw.size(), 4u);
    EXPECT_EQ(t.raw[0], 1);
    // A raw tile takes its full size, 1024 / 8 = 128 bytes for each of 512 rows, or 65536 bytes.
    EXPECT_EQ(t.counts[0], 512u * 128u);
    EXPECT_EQ(t.raw[1], 0) << "a narrow tile stays coded";
    EXPECT_EQ(t.raw[2], 0);
    uint32_t at = 0;
    // Raw and coded tiles share one file, so the offsets must add up across both kinds.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t.offsets[i], at);
        at += t.counts[i];
    }
    // The flags have to go back in with the tiles; without them the loader would take the raw
    // pixels for fax codes.
    EXPECT_TRUE(faxtest::SamePic(LoadTiles(t, 1200, 600, 1024, 512, FILE_FAX_G4, -1, &t.raw), pic));

    // one tile column: a strip held raw
    Pic narrow = faxtest::Noise(1000, 300, 25, 128);
    faxtest::ClearTail(narrow);
    Bitmap nb(narrow);
    Tiled s = SaveTiles(&nb.bm, 1000, 300, FILE_FAX_G3_1D, true);
    ASSERT_EQ(s.raw.size(), 1u);
    EXPECT_EQ(s.raw[0], 1);
    EXPECT_TRUE(faxtest::SamePic(LoadTiles(s, 1000, 300, 1000, 300, FILE_FAX_G3_1D, -1, &s.raw), narrow));

    // flags without byte counts, and depths other than 1, are refused
    FaxTileLayout layout{64, 64, nullptr, nullptr, 0};
    uint8_t flags[64];
    FLTSAVEPARAMS p = SaveRequest(&bmp.bm);
    EXPECT_EQ(Y_SaveTiledFax(&p, -1, &bmp.bm, &layout, flags, 0, 1, FILE_FAX_G4, 0, nullptr, nullptr, nullptr, 0,
                             nullptr, nullptr),
              YX_ERR_PARAMETER);
    EXPECT_EQ(Y_SaveTiledFax(&p, -1, &bmp.bm, &layout, nullptr, 0, 4, FILE_FAX_G4, 0, nullptr, nullptr, nullptr, 0,
                             nullptr, nullptr),
              YX_ERR_PARAMETER);
    LOADINFOHEAD info{FILE_FAX_G4, 10, 10, 1, 300, 300, 0, 0};
    EXPECT_EQ(Y_LoadTiledFax(nullptr, -1, reinterpret_cast<_LOADINFO *>(&info), &layout, nullptr, &bmp.bm, Collect,
                             1, nullptr, nullptr),
              YX_ERR_PARAMETER)
        << "no offsets";
}

} // namespace
