// The I/O object from a client that registered both servers in a scratch
// registry: pages into a Raster, file facts, raw data, progress, saving
// with pages, memory and arrays, a save at an offset, page deletion, each
// read or made by the outside tools (ImageMagick, netpbm, libjpeg's tools,
// gifsicle, libtiff's tools).
#include "yxcomraster.h" // before the kernel headers, whose macros share its enumerators

#include "yxcomio.h"
#include "viewlink.h"
#include "tests/imageserver_double.h"

#include <yx/yxcomraster.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <gtest/gtest.h>
#include <pnm_oracle.h>
#include "tests/raster_pixels.h"
#include <yxcom_testkit.h>
#include <yxplat_testing.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

using pnm_oracle::Capture;
using pnm_oracle::ReadPnm;
// Run would be hidden by the fixture's own Run
bool Shell(const std::string &c) { return pnm_oracle::Run(c); }

// Maps an engine status, which is 0 or negative, to the positive number the object reports: -13
// gives 20013, -100 gives 20100. The sum has to fit a SHORT, so statuses below -12767 would not
// survive the cast.
constexpr SHORT Code(int status) { return static_cast<SHORT>(20000 - status); }

// Widens each char to one UTF-16 unit, so it suits plain ASCII text and does no UTF-8 decoding.
// The length is passed on, so the string may hold zeros. The caller owns the result and frees it
// with SysFreeString or, once it sits in a VARIANT, with VariantClear.
BSTR Bstr(const std::string &s) {
    std::u16string w(s.begin(), s.end());
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// Owns a BSTR for the length of a scope, so that a test can hand n.b to several calls and still
// free it when an ASSERT leaves early. Copying is deleted because two copies would free the same
// string.
struct Name {
    explicit Name(const std::string &s) : b(Bstr(s)) {}
    ~Name() { SysFreeString(b); }
    Name(const Name &) = delete;
    Name &operator=(const Name &) = delete;
    BSTR b;
};

// Reads the whole file in binary. A file that cannot be opened gives an empty string and no error,
// and UrlTest depends on that while it waits for the server's port file.
std::string ReadFile(const std::string &f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test its own Raster, I/O object, event sink and temporary folder. The helpers return
// the object's SHORT status, and the pixel checks compare what the Raster holds with what
// ImageMagick makes of the same file.
class IoTest : public YxComKit {
protected:
    void SetUp() override {
        YxComKit::SetUp();
        // Both servers go into the registry before the objects are made, because Create finds them
        // by their ProgIDs.
        ASSERT_EQ(RegisterServer(YX_COMRASTER_SO), S_OK);
        ASSERT_EQ(RegisterServer(YX_COMIO_SO), S_OK);
        Module(YX_COMRASTER_SO);
        Module(YX_COMIO_SO);
        ASSERT_EQ(Create(u"YorlRaster.YorlRaster", IID_IYorlRaster, reinterpret_cast<void **>(&raster)), S_OK);
        ASSERT_EQ(Create(u"YorlRasterIO.YorlRasterIO", IID_IYorlRasterIO, reinterpret_cast<void **>(&io)), S_OK);
        // Connected before any load, so the sink sees the events from the first operation on.
        // Tests that count events call sink.Clear() just before the operation they mean.
        ASSERT_EQ(sink.Connect(io, DIID__YorlRasterIOEvents), S_OK);
        // mkdtemp writes the chosen letters over the X's in place, so the template has to be a
        // writable array and not a literal.
        char t[] = "/tmp/yxcomioXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
    }
    void TearDown() override {
        // The sink lets go of the I/O object before that object is released. The null checks
        // matter because a test may release io itself and set it to null, and SetUp may stop
        // before either object exists.
        sink.Disconnect();
        sink.Clear();
        if (io) io->Release();
        if (raster) raster->Release();
        // Error information belongs to the thread, not to the object, so what a failing call left
        // would still be there for the next test.
        SetErrorInfo(0, nullptr);
        std::system(("rm -rf '" + dir + "'").c_str());
        YxComKit::TearDown();
    }
    std::string P(const std::string &n) const { return dir + "/" + n; }
    // Pages count from 1, and a count of -1 means all pages from there to the end. The result
    // starts at -1, so a call that never writes it cannot be taken for success.
    SHORT Load(const std::string &file, LONG page = 1, LONG pages = -1, SHORT bits = 0) {
        Name n(file);
        SHORT r = -1;
        io->Load(raster, n.b, bits, page, pages, &r); // the HRESULT follows EnableMethodErrors
        return r;
    }
    // The argument order differs from the object's: this helper takes modify before quality, while
    // io->Save takes quality first. The HRESULT must be S_OK here, so a test that expects a
    // refused save has to switch method errors off and read the returned status.
    SHORT Save(const std::string &file, int format, SHORT bits, SHORT modify = 0, SHORT quality = 0) {
        Name n(file);
        SHORT r = -1;
        EXPECT_EQ(io->Save(raster, n.b, static_cast<RasterFileConstants>(format), bits, quality, modify, &r), S_OK);
        return r;
    }
    SHORT Count() {
        SHORT c = -1;
        raster->get_BitmapListCount(&c);
        return c;
    }
    // Adds one for each recorded event with this id. On the I/O object's sink, 1 is progress, 2
    // asks for the load information, 3 reports a page put into the list and 4 a change of the
    // ready state.
    size_t EventsOf(DISPID id) const {
        size_t n = 0;
        for (const auto &e : sink.Events()) n += e.id == id;
        return n;
    }
    // The current bitmap's pixels as 8-bit RGB, top row first.
    pnm_oracle::Image Pixels() { return raster_pixels::Of(raster); }
    // ImageMagick's reading of the file as 8-bit RGB, written beside the input and read back.
    // -auto-orient turns an image stored bottom-up or sideways upright, which matches Pixels()
    // with its top row first.
    pnm_oracle::Image Oracle(const std::string &file) {
        const std::string out = file + ".oracle.ppm";
        Shell("convert '" + file + "' -auto-orient -depth 8 ppm:'" + out + "'");
        return ReadPnm(out);
    }
    static int MaxDiff(const pnm_oracle::Image &a, const pnm_oracle::Image &b) { return raster_pixels::MaxDiff(a, b); }
    // Three pages of 40 by 30 that are easy to tell apart: plain red, a gradient from blue at the
    // top to yellow, and a plasma. Tests rely on this order, on the size and on the 96 dots per
    // inch.
    void MakeThreePages(const std::string &tif) {
        Shell("convert -size 40x30 xc:red -size 40x30 gradient:blue-yellow -size 40x30 plasma:fractal -seed 4 "
            "-depth 8 -units PixelsPerInch -density 96 '" + tif + "'");
    }

    // Both pointers hold one reference, given back in TearDown. A test that releases io early must
    // set it to null, or it would be released twice.
    IYorlRaster *raster = nullptr;
    IYorlRasterIO *io = nullptr;
    YxComRecordingSink sink;
    std::string dir;
};

// Each file is written by another program, then loaded by the object and read by ImageMagick, and
// the two results are compared. An error shared by the object's own reader and writer could not
// hide here.
TEST_F(IoTest, FilesOfTheOutsideToolsLoadToTheirPixels) {
    const std::string src = P("src.ppm");
    Shell("convert -size 37x23 -seed 7 plasma:fractal -depth 8 '" + src + "'");
    // make is the shell command that writes the file called name. tolerance is the largest
    // difference allowed in a colour value: 0 for lossless formats, 3 for JPEG, whose decoders may
    // round differently.
    struct Case {
        std::string name, make;
        int tolerance;
    } cases[] = {
        {"im.pcx", "convert '" + src + "' '" + P("im.pcx") + "'", 0},
        {"im.ppm", "cp '" + src + "' '" + P("im.ppm") + "'", 0},
        {"im.bmp", "convert '" + src + "' BMP3:'" + P("im.bmp") + "'", 0},
        {"gray.pgm", "ppmtopgm '" + src + "' > '" + P("gray.pgm") + "'", 0},
        {"mono.pbm", "ppmtopgm '" + src + "' | pgmtopbm > '" + P("mono.pbm") + "'", 0},
        {"pal.gif", "ppmquant 16 '" + src + "' 2>/dev/null | ppmtogif 2>/dev/null | gifsicle > '" + P("pal.gif") + "'", 0},
        {"cj.jpg", "cjpeg -quality 90 -sample 1x1 '" + src + "' > '" + P("cj.jpg") + "'", 3},
        {"gray.jpg", "cjpeg -grayscale '" + src + "' > '" + P("gray.jpg") + "'", 3},
        {"cp.tif", "convert '" + src + "' '" + P("a.tif") + "' && tiffcp -c lzw '" + P("a.tif") + "' '" + P("cp.tif") + "'", 0},
        // bottom-left origin: ImageMagick keeps it as an orientation, which -auto-orient applies
        {"pam.tga", "pamtotga -rgb '" + src + "' > '" + P("pam.tga") + "' 2>/dev/null", 0},
        {"pamcmap.tga", "ppmquant 16 '" + src + "' 2>/dev/null | pamtotga -cmap > '" + P("pamcmap.tga") + "' 2>/dev/null", 0},
        {"im.tga", "convert '" + src + "' -compress RLE '" + P("im.tga") + "'", 0},
        {"g4.tif", "convert '" + src + "' -monochrome -compress Group4 '" + P("b.tif") + "' && tiffcp -c g4 '" + P("b.tif") + "' '" + P("g4.tif") + "'", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Shell(c.make));
        ASSERT_EQ(Load(P(c.name)), 0);
        EXPECT_EQ(Count(), 1);
        const pnm_oracle::Image got = Pixels(), want = Oracle(P(c.name));
        // Sizes are compared on their own first, so a wrong width shows up as such and not just as
        // a pixel difference.
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_LE(MaxDiff(got, want), c.tolerance);
    }
}

TEST_F(IoTest, PagesGoToTheListOneItemEachWithItsFilePageEvent) {
    const std::string tif = P("three.tif");
    MakeThreePages(tif);
    // page is where the load starts, pages how many it may take, items what the list must hold
    // afterwards. For a file of three, {2, -1, 2} loads pages 2 and 3, and {3, 1, 1} loads the
    // last one alone.
    struct {
        LONG page, pages;
        SHORT items;
    } cases[] = {{1, -1, 3}, {2, -1, 2}, {1, 2, 2}, {3, 1, 1}};
    for (const auto &c : cases) {
        // Folds the case into one number for the failure message: page 2 with -1 pages gives 19,
        // page 3 with 1 page gives 31. The four cases give 9, 19, 12 and 31, so they stay
        // distinct.
        SCOPED_TRACE(c.page * 10 + c.pages);
        // Without this the page events of the case before would be counted again.
        sink.Clear();
        ASSERT_EQ(Load(tif, c.page, c.pages), 0);
        EXPECT_EQ(Count(), c.items);
        EXPECT_EQ(EventsOf(3), static_cast<size_t>(c.items));
    }
}

TEST_F(IoTest, AMissingFileEmptiesTheListAndRestoresTheTarget) {
    ASSERT_TRUE(Shell("convert -size 8x8 xc:green '" + P("g.bmp") + "'"));
    // A page is loaded first so that the empty list after the failure is a change and not the
    // starting state.
    ASSERT_EQ(Load(P("g.bmp")), 0);
    // The two properties are given opposite values before the failing load and read back after it,
    // so a load that changes them for its own work and forgets to put them back on the error path
    // is noticed.
    raster->put_EnableMethodErrors(VARIANT_TRUE);
    raster->put_RefBitmap(VARIANT_FALSE);
    const SHORT r = Load(P("none.bmp"));
    // Either of two statuses is accepted for a missing file, 20010 or 20014. The check further
    // down compares with the value that really came back, so it holds for both.
    EXPECT_TRUE(r == Code(-10) || r == Code(-14)) << r;
    EXPECT_EQ(Count(), 0);
    VARIANT_BOOL errors = 0, ref = -1;
    raster->get_EnableMethodErrors(&errors);
    raster->get_RefBitmap(&ref);
    EXPECT_EQ(errors, VARIANT_TRUE);
    EXPECT_EQ(ref, VARIANT_FALSE);
    // with method errors on, the mapped status is raised too
    io->put_EnableMethodErrors(VARIANT_TRUE);
    Name n(P("none.bmp"));
    SHORT r2 = 0;
    // With method errors on, the same number becomes the low half of a failing HRESULT: 20010 is
    // 0x4E2A, which gives 0x800A4E2A. The cast to uint16_t keeps a sign from spreading into the
    // upper half.
    EXPECT_EQ(io->Load(raster, n.b, 0, 1, -1, &r2), static_cast<HRESULT>(0x800A0000u | static_cast<uint16_t>(r)));
}

TEST_F(IoTest, NonRastersAndABusyObjectAreRefused) {
    Name n(P("x.bmp"));
    SHORT r = 0;
    io->put_EnableMethodErrors(VARIANT_FALSE);
    // x.bmp was never made, so 20013 instead of a file status shows that the target is checked
    // before the file matters. With method errors off the HRESULT stays S_OK and the refusal is
    // found in r alone.
    EXPECT_EQ(io->Load(nullptr, n.b, 0, 1, -1, &r), S_OK);
    EXPECT_EQ(r, Code(-13));
    // A live object that is not a Raster gets the same answer as a null pointer.
    EXPECT_EQ(io->Load(reinterpret_cast<IDispatch *>(io), n.b, 0, 1, -1, &r), S_OK);
    EXPECT_EQ(r, Code(-13));
}

TEST_F(IoTest, FileFactsEqualIdentifyAndTiffinfo) {
    const std::string tif = P("three.tif");
    MakeThreePages(tif);
    // The two densities differ, so horizontal and vertical resolution cannot be swapped unnoticed.
    // The width and height differ for the same reason.
    ASSERT_TRUE(Shell("convert -size 41x17 xc:navy -density 150x75 -units PixelsPerInch -compress lzw '" + P("d.tif") + "'"));
    // The information properties are floats compared with identify's pixel counts, so the Raster
    // is set to pixels before the facts are read.
    raster->put_ScaleMode(SCALEMODE_PIXEL);
    for (const std::string &f : {tif, P("d.tif")}) {
        SCOPED_TRACE(f);
        Name n(f);
        SHORT r = -1;
        ASSERT_EQ(io->GetFileInfo(raster, n.b, 1, 1, &r), S_OK);
        ASSERT_EQ(r, 0);
        FLOAT w = 0, h = 0;
        LONG xres = 0, yres = 0, pages = 0;
        io->get_InfoWidth(&w);
        io->get_InfoHeight(&h);
        io->get_InfoXRes(&xres);
        io->get_InfoYRes(&yres);
        io->get_InfoTotalPages(&pages);
        // identify prints one line for each page, each with the page count as its last field, so
        // the first line is enough.
        const std::string want = Capture("identify -format '%w %h %x %y %n\\n' '" + f + "' | head -1");
        int iw = 0, ih = 0, in = 0;
        double ix = 0, iy = 0;
        // All five fields must be converted. Otherwise the zeros set above would be compared as if
        // identify had printed them.
        ASSERT_EQ(std::sscanf(want.c_str(), "%d %d %lf %lf %d", &iw, &ih, &ix, &iy, &in), 5) << want;
        EXPECT_EQ(static_cast<int>(w), iw);
        EXPECT_EQ(static_cast<int>(h), ih);
        // identify may print a resolution with decimals while the property is a whole number, so
        // the value is rounded to the nearest: 95.99 becomes 96, where a plain cast would give 95.
        EXPECT_EQ(xres, static_cast<LONG>(ix + 0.5));
        EXPECT_EQ(yres, static_cast<LONG>(iy + 0.5));
        EXPECT_EQ(pages, in);
    }
    // tiffinfo counts the same directories
    EXPECT_EQ(Capture("tiffinfo '" + tif + "' 2>/dev/null | grep -c 'TIFF Directory'"), "3\n");
    // the information road touches no Raster bitmap
    EXPECT_EQ(Count(), 0);
}

// LoadInfo describes headerless gray bytes: the pixels rawtopgm gives; a
// handler that leaves the format 0 ends the load with 20009.
TEST_F(IoTest, HeaderlessGrayDescribedThroughLoadInfo) {
    // The file holds just 19 x 7 = 133 gray bytes. Nothing in it tells its size or depth, so the
    // load can get them from the event handler alone.
    const std::string raw = P("g.raw");
    ASSERT_TRUE(Shell("convert -size 19x7 -seed 2 plasma:fractal -colorspace gray -depth 8 gray:'" + raw + "'"));
    io->put_PreferredLoadFormat(FILE_RAW);
    raster->put_ScaleMode(SCALEMODE_PIXEL);
    // An identity palette: entry i is the gray of value i, so a byte read as a palette index shows
    // the gray it stands for. The handler below announces the palette with LOADINFO_PALETTE.
    for (SHORT i = 0; i < 256; ++i) io->put_IOPalette(i, RGB(i, i, i));
    bool describe = true;
    // The handler runs inside Load and answers by setting properties on the object that raised the
    // event. Load reads them when the handler returns, so the description must be complete by
    // then.
    sink.onEvent = [&](DISPID id) {
        if (id != 2 || !describe) return;
        io->put_LoadInfoFormat(FILE_RAW);
        io->put_LoadInfoWidth(19);
        io->put_LoadInfoHeight(7);
        io->put_LoadInfoBits(8);
        // rawtopgm takes the first row of the file as the top one. LOADINFO_TOPLEFT says the same
        // to the engine; without it the comparison could be against a picture standing on its
        // head.
        io->put_LoadInfoFlags(LOADINFO_TOPLEFT | LOADINFO_PALETTE);
    };
    ASSERT_EQ(Load(raw), 0);
    ASSERT_TRUE(Shell("rawtopgm 19 7 '" + raw + "' > '" + P("g.pgm") + "'"));
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("g.pgm"))), 0);
    EXPECT_GE(EventsOf(2), 1u);
    // a handler that leaves the format 0 fails the load and empties the list
    describe = false;
    // The handler of the first load had set the format to FILE_RAW, so it is put back to 0 by
    // hand. The handler now returns early and leaves it there.
    io->put_LoadInfoFormat(0);
    EXPECT_EQ(Load(raw), Code(-9));
    EXPECT_EQ(Count(), 0);
    // The handler refers to the local variable describe. The sink is a member of the fixture and
    // outlives this function, so an event during TearDown would otherwise reach a variable that is
    // gone.
    sink.onEvent = nullptr;
}

TEST_F(IoTest, ProgressCountsUpAndAClearedFlagCancels) {
    ASSERT_TRUE(Shell("convert -size 64x64 gradient: '" + P("p.bmp") + "'"));
    io->put_EnableProgressEvent(VARIANT_TRUE);
    ASSERT_EQ(Load(P("p.bmp")), 0);
    // Stops the test when there are no events, which also makes the call to back() on the next
    // line valid.
    ASSERT_GE(EventsOf(1), 2u);
    // The last report of a finished load carries 100 as its first argument.
    EXPECT_EQ(sink.Events().back().args.at(0).iVal, 100);
    // a handler that clears the flag at the first report cancels
    sink.onEvent = [this](DISPID id) {
        // Clearing the property from inside the event is the way to cancel. The object looks at
        // the flag again when the handler returns and ends the load with 20100, so no second
        // report follows.
        if (id == 1) io->put_EnableProgressEvent(VARIANT_FALSE);
    };
    sink.Clear();
    EXPECT_EQ(Load(P("p.bmp")), Code(-100));
    EXPECT_EQ(EventsOf(1), 1u);
    // A cancelled load leaves no part of a page behind: the list ends empty, as after other
    // failures.
    EXPECT_EQ(Count(), 0);
    sink.onEvent = nullptr;
}

TEST_F(IoTest, SavingTheListAsGifWritesEveryItemAsAnImage) {
    const std::string tif = P("three.tif");
    MakeThreePages(tif);
    ASSERT_EQ(Load(tif), 0);
    // The Raster holds three items, so the save writes three images into the one file.
    ASSERT_EQ(Save(P("all.gif"), FILE_GIF, 8), 0);
    EXPECT_NE(Capture("gifsicle --info '" + P("all.gif") + "'").find("3 images"), std::string::npos);
    // one item: the current bitmap only
    ASSERT_EQ(Load(tif, 1, 1), 0);
    ASSERT_EQ(Save(P("one.gif"), FILE_GIF, 8), 0);
    EXPECT_NE(Capture("gifsicle --info '" + P("one.gif") + "'").find("1 image"), std::string::npos);
}

// Follows one TIFF through its changes. It starts as red, gradient, plasma; page 3 becomes white,
// then white is inserted in front and appended at the end, which makes white, red, gradient,
// white, white. Deleting page 1 brings red back to the front.
TEST_F(IoTest, PagesReplacedInsertedAppendedAndDeleted) {
    const std::string tif = P("pages.tif");
    MakeThreePages(tif);
    ASSERT_TRUE(Shell("convert -size 40x30 xc:white -depth 8 '" + P("w.bmp") + "'"));
    ASSERT_EQ(Load(P("w.bmp")), 0);
    // Counts directories with libtiff's own tool instead of the object under test. The output of
    // grep keeps its line end, so the expected strings have one too.
    auto pages = [&] { return Capture("tiffinfo '" + tif + "' 2>/dev/null | grep -c 'TIFF Directory'"); };
    // SavePage names the page that a replace or an insert refers to. It is a property of the
    // object and keeps its value, so it is set again before the insert.
    io->put_SavePage(3);
    ASSERT_EQ(Save(tif, FILE_TIF, 24, 2), 0); // replace page 3
    EXPECT_EQ(pages(), "3\n");
    ASSERT_EQ(Load(tif, 3, 1), 0);
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("w.bmp"))), 0);
    // The load above put page 3 of the TIFF into the Raster, so the white bitmap is loaded again
    // as the source of the next two saves.
    ASSERT_EQ(Load(P("w.bmp")), 0);
    io->put_SavePage(1);
    ASSERT_EQ(Save(tif, FILE_TIF, 24, 3), 0); // insert before page 1
    EXPECT_EQ(pages(), "4\n");
    ASSERT_EQ(Save(tif, FILE_TIF, 24, -1), 0); // append
    EXPECT_EQ(pages(), "5\n");
    // page 2 is the red one that was first
    Name n(tif);
    SHORT r = -1;
    ASSERT_EQ(io->DeletePage(n.b, 1, &r), S_OK);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(pages(), "4\n");
    ASSERT_EQ(Load(tif, 1, 1), 0);
    // The suffix [0] makes ImageMagick read the first page alone. Red in that place shows that the
    // inserted page was the one deleted.
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("three.tif") == tif ? tif : tif + "[0]")), 0);
}

TEST_F(IoTest, ArraysRoundTripAndCountTheirBytes) {
    ASSERT_TRUE(Shell("convert -size 23x9 -seed 3 plasma:fractal -depth 8 '" + P("s.bmp") + "'"));
    ASSERT_EQ(Load(P("s.bmp")), 0);
    const pnm_oracle::Image before = Pixels();
    VARIANT arr;
    VariantInit(&arr);
    // The object fills arr with a byte array that belongs to this test from then on and is freed
    // by VariantClear below.
    ASSERT_EQ(io->SaveArray(raster, static_cast<RasterFileConstants>(FILE_BMP), 24, 0, &arr), S_OK);
    ASSERT_EQ(arr.vt, VT_ARRAY | VT_UI1);
    LONG size = 0;
    ASSERT_EQ(io->ArraySize(&arr, &size), S_OK);
    // ArraySize must agree with the bound of the array itself, because its result is what the test
    // passes as the size to LoadArray and GetArrayInfo.
    EXPECT_EQ(static_cast<ULONG>(size), arr.parray->rgsabound[0].cElements);
    SHORT r = -1;
    // Empties the Raster, so equal pixels after LoadArray must have come from the array and cannot
    // be left over from the file.
    raster->Free(&r);
    ASSERT_EQ(io->LoadArray(raster, &arr, 0, 1, -1, size, &r), S_OK);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(MaxDiff(Pixels(), before), 0);
    // the facts of the same bytes, by reference
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_ARRAY | VT_UI1;
    // ref only points at the array pointer inside arr and owns nothing. It must be used before arr
    // is cleared and is not cleared itself, since one owner frees the array.
    ref.pparray = &arr.parray;
    ASSERT_EQ(io->GetArrayInfo(raster, &ref, 1, size, &r), S_OK);
    EXPECT_EQ(r, 0);
    SHORT fmt = 0;
    io->get_InfoFormat(&fmt);
    EXPECT_EQ(fmt, FILE_BMP);
    VariantClear(&arr);
    // a string supplies its ANSI characters and the zero
    VARIANT s;
    VariantInit(&s);
    s.vt = VT_BSTR;
    s.bstrVal = Bstr("abc");
    ASSERT_EQ(io->ArraySize(&s, &size), S_OK);
    // Three characters and the closing zero make 4 bytes.
    EXPECT_EQ(size, 4);
    VariantClear(&s);
    // anything else supplies nothing
    VARIANT i4;
    VariantInit(&i4);
    i4.vt = VT_I4;
    io->put_EnableMethodErrors(VARIANT_FALSE);
    // A VARIANT that is neither an array of bytes nor a string is refused with 20013, even though
    // a size of 4 is given.
    EXPECT_EQ(io->LoadArray(raster, &i4, 0, 1, -1, 4, &r), S_OK);
    EXPECT_EQ(r, Code(-13));
}

TEST_F(IoTest, MemoryBlocksAreCheckedAgainstTheirSize) {
    ASSERT_TRUE(Shell("convert -size 5x5 xc:blue '" + P("b.bmp") + "'"));
    const std::string bytes = ReadFile(P("b.bmp"));
    // A movable block is known by its handle and has no fixed address until GlobalLock gives one.
    // It is unlocked again before the object gets the handle, so the object does its own locking.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    const LONG v = static_cast<LONG>(reinterpret_cast<uintptr_t>(h));
    io->put_EnableMethodErrors(VARIANT_FALSE);
    SHORT r = -1;
    // For a file of n bytes, a size of n loads, while n + 1, a negative size and a null block are
    // refused with 20013. The size given is therefore compared with the block's real size before
    // anything past its end is read.
    struct {
        LONG block, size;
        SHORT want;
    } cases[] = {{v, static_cast<LONG>(bytes.size()), 0},
                 {v, static_cast<LONG>(bytes.size()) + 1, Code(-13)},
                 {v, -1, Code(-13)},
                 {0, 10, Code(-13)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        ASSERT_EQ(io->LoadMemory(raster, c.block, 0, 1, -1, c.size, &r), S_OK);
        EXPECT_EQ(r, c.want);
        // Reading the facts applies the same size checks as loading, so both calls share one
        // expected status.
        ASSERT_EQ(io->GetMemoryInfo(raster, c.block, 1, c.size, &r), S_OK);
        EXPECT_EQ(r, c.want);
    }
    // The block remains the caller's through all the calls, so it is freed here, once.
    GlobalFree(h);
}

TEST_F(IoTest, SaveOffsetKeepsTheBytesBeforeTheOffset) {
    ASSERT_TRUE(Shell("convert -size 30x20 -seed 9 plasma:fractal '" + P("s.bmp") + "'"));
    ASSERT_EQ(Load(P("s.bmp")), 0);
    const std::string f = P("big.bin");
    // Random bytes make it unlikely that a wrongly overwritten byte happens to equal the old one.
    // The copy keeps the first state for cmp.
    ASSERT_TRUE(Shell("head -c 5000 /dev/urandom > '" + f + "' && cp '" + f + "' '" + P("orig.bin") + "'"));
    Name n(f);
    SHORT r = -1;
    // The picture starts at byte 1000 counted from zero, so bytes 0 to 999 have to stay as they
    // were.
    ASSERT_EQ(io->SaveOffset(raster, n.b, 1000, static_cast<RasterFileConstants>(FILE_JFIF), 24, 2, 0, &r), S_OK);
    ASSERT_EQ(r, 0);
    LONG written = 0;
    io->get_FileSizeWritten(&written);
    EXPECT_GT(written, 0);
    EXPECT_TRUE(Shell("cmp -n 1000 '" + f + "' '" + P("orig.bin") + "'"));
    // tail counts from 1, so +1001 starts at offset 1000. Cutting at the reported size makes djpeg
    // read exactly the bytes that FileSizeWritten claims, and a size that is too small would cut
    // the picture short.
    EXPECT_TRUE(Shell("tail -c +1001 '" + f + "' | head -c " + std::to_string(written) + " | djpeg > '" + P("o.ppm") + "'"));
    // a missing file is created
    Name m(P("new.bin"));
    ASSERT_EQ(io->SaveOffset(raster, m.b, 16, static_cast<RasterFileConstants>(FILE_JFIF), 24, 2, 0, &r), S_OK);
    EXPECT_EQ(r, 0);
    io->put_EnableMethodErrors(VARIANT_FALSE);
    EXPECT_EQ(io->SaveOffset(raster, m.b, -1, static_cast<RasterFileConstants>(FILE_JFIF), 24, 2, 0, &r), S_OK);
}

TEST_F(IoTest, ARasterWithoutABitmapSavesNothing) {
    io->put_EnableMethodErrors(VARIANT_FALSE);
    // The Raster of a new fixture has no bitmap, which the object reports as 20002.
    EXPECT_EQ(Save(P("x.bmp"), FILE_BMP, 24), Code(-2));
    VARIANT arr;
    VariantInit(&arr);
    EXPECT_EQ(io->SaveArray(raster, static_cast<RasterFileConstants>(FILE_BMP), 24, 0, &arr), S_OK);
    // SaveArray has no status argument, so with method errors off the VARIANT left empty is the
    // sign that nothing was saved.
    EXPECT_EQ(arr.vt, VT_EMPTY);
}

TEST_F(IoTest, RowByRowSavesWithProgressEqualTheQuietSave) {
    ASSERT_TRUE(Shell("convert -size 33x21 -seed 5 plasma:fractal -depth 8 '" + P("s.bmp") + "'"));
    ASSERT_EQ(Load(P("s.bmp")), 0);
    // The reference save is made before progress events are switched on. The second save has to
    // give the same pixels with a handler called in between, and BMP at 24 bits loses nothing, so
    // the difference must be exactly 0.
    ASSERT_EQ(Save(P("quiet.bmp"), FILE_BMP, 24), 0);
    io->put_EnableProgressEvent(VARIANT_TRUE);
    sink.Clear();
    ASSERT_EQ(Save(P("rows.bmp"), FILE_BMP, 24), 0);
    EXPECT_GE(EventsOf(1), 1u);
    EXPECT_EQ(MaxDiff(Oracle(P("rows.bmp")), Oracle(P("quiet.bmp"))), 0);
    EXPECT_EQ(MaxDiff(Oracle(P("rows.bmp")), Oracle(P("s.bmp"))), 0);
}

} // namespace

namespace {

// Builds a VARIANT holding a zero-based array of LONGs. The VARIANT owns the array, so the caller
// ends with VariantClear. SafeArrayPutElement takes the address of the index and of the value,
// hence the named variables.
VARIANT I4Array(std::initializer_list<LONG> values) {
    VARIANT v;
    VariantInit(&v);
    SAFEARRAY *sa = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
    LONG i = 0;
    for (LONG x : values) {
        SafeArrayPutElement(sa, &i, &x);
        ++i;
    }
    v.vt = VT_ARRAY | VT_I4;
    v.parray = sa;
    return v;
}

// Tags are staged with SetTag, written into a file by WriteTag and then read in two ways: by
// tiffdump as an outside witness and by ReadTag. The type, the count and the values have to
// survive both.
TEST_F(IoTest, StagedTagsReachTheFileWithTypeAndCount) {
    ASSERT_TRUE(Shell("convert -size 16x8 xc:gray -depth 8 '" + P("t.tif") + "'"));
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = Bstr("Yorv");
    SHORT r = -1;
    ASSERT_EQ(io->SetTag(33432, TAG_ASCII, 0, &text, &r), S_OK);
    EXPECT_EQ(r, 0);
    LONG count = 0;
    io->GetTagCount(33432, &count);
    // The staged count of the text is 4, without the closing zero. The file stores the zero as
    // well, which is why tiffdump shows 5 further down.
    EXPECT_EQ(count, 4);
    // 65535 does not fit a signed 16-bit element, so the values travel as LONGs and are narrowed
    // to unsigned shorts when they are stored under TAG_SHORT.
    VARIANT shorts = I4Array({7, 65535, 3});
    ASSERT_EQ(io->SetTag(50000, TAG_SHORT, 3, &shorts, &r), S_OK);
    EXPECT_EQ(r, 0);
    Name n(P("t.tif"));
    ASSERT_EQ(io->WriteTag(n.b, 1, &r), S_OK);
    ASSERT_EQ(r, 0);
    const std::string dump = Capture("tiffdump '" + P("t.tif") + "'");
    EXPECT_NE(dump.find("Copyright (33432) ASCII (2) 5<Yorv\\0>"), std::string::npos) << dump;
    EXPECT_NE(dump.find("50000 (0xc350) SHORT (3) 3<7 65535 3>"), std::string::npos) << dump;
    // read back: a short scalar kept as the type's VARIANT, or widened
    VARIANT one = I4Array({65535});
    ASSERT_EQ(io->SetTag(50001, TAG_SHORT, 1, &one, &r), S_OK);
    ASSERT_EQ(io->WriteTag(n.b, 1, &r), S_OK);
    ASSERT_EQ(io->ReadTag(n.b, 1, 50001, &r), S_OK);
    EXPECT_EQ(r, 0);
    VARIANT got;
    // Tag 0 stands for the value that ReadTag has just fetched, here that of tag 50001. ReadTag
    // itself refuses 0 as a tag number, as checked below.
    ASSERT_EQ(io->GetTagData(0, &got), S_OK);
    EXPECT_EQ(got.vt, VT_UI2);
    EXPECT_EQ(got.uiVal, 65535);
    // With ConvertVariant on, the same unsigned short comes back widened to VT_I4. In both forms
    // 65535 must stay positive and not turn into -1.
    io->put_ConvertVariant(VARIANT_TRUE);
    ASSERT_EQ(io->GetTagData(0, &got), S_OK);
    EXPECT_EQ(got.vt, VT_I4);
    EXPECT_EQ(got.lVal, 65535);
    SHORT type = 0;
    io->GetTagType(0, &type);
    EXPECT_EQ(type, TAG_SHORT);
    // out of range
    io->put_EnableMethodErrors(VARIANT_FALSE);
    // A TIFF tag number has 16 bits, so 70000 is refused instead of being cut to 4464. Each of the
    // three refusals gives 20140.
    EXPECT_EQ(io->SetTag(70000, TAG_SHORT, 1, &one, &r), S_OK);
    EXPECT_EQ(r, Code(-140));
    EXPECT_EQ(io->SetTag(300, 13, 1, &one, &r), S_OK);
    EXPECT_EQ(r, Code(-140));
    EXPECT_EQ(io->ReadTag(n.b, 1, 0, &r), S_OK);
    EXPECT_EQ(r, Code(-140));
    VariantClear(&text);
    VariantClear(&shorts);
    VariantClear(&one);
    // staged tags are the thread's: leave none for the next test
    for (LONG tag : {33432, 50000, 50001}) io->SetTag(tag, 0, 0, nullptr, &r);
}

// A comment index fixes the kind and the number of values it takes. Index 25 wants a pair of LONGs
// and index 0 wants text. Comments live in the object until a save writes them into the file.
TEST_F(IoTest, CommentsTakeTheirKindAndReachExiftool) {
    ASSERT_TRUE(Shell("convert -size 16x8 xc:teal '" + P("c.ppm") + "'"));
    ASSERT_EQ(Load(P("c.ppm")), 0);
    // index 25: one unsigned rational, two elements
    VARIANT two = I4Array({300, 1}), one = I4Array({300});
    EXPECT_EQ(io->put_Comment(25, two), S_OK);
    VARIANT got;
    ASSERT_EQ(io->get_Comment(25, &got), S_OK);
    EXPECT_EQ(got.vt, VT_ARRAY | VT_I4);
    EXPECT_EQ(got.parray->rgsabound[0].cElements, 2u);
    VariantClear(&got);
    io->put_EnableMethodErrors(VARIANT_FALSE);
    EXPECT_EQ(io->put_Comment(25, one), S_OK); // refused: too few values
    VARIANT empty;
    VariantInit(&empty);
    // The number comment is replaced by an empty value, so the save below is about the text
    // comment alone.
    io->put_Comment(25, empty);
    // text comments go into the saved file
    VARIANT artist;
    VariantInit(&artist);
    artist.vt = VT_BSTR;
    artist.bstrVal = Bstr("Ada Yorvex");
    EXPECT_EQ(io->put_Comment(0, artist), S_OK);
    ASSERT_EQ(Save(P("c.tif"), FILE_TIF, 24), 0);
    // -s3 makes exiftool print the bare value, so the output is the text and one line end.
    EXPECT_EQ(Capture("exiftool -s3 -Artist '" + P("c.tif") + "'"), "Ada Yorvex\n");
    Name n(P("c.tif"));
    VARIANT back;
    // Reads the comment from the file and not from the object's own store, into a string the
    // caller must free.
    ASSERT_EQ(io->ReadComment(raster, n.b, 1, 0, &back), S_OK);
    ASSERT_EQ(back.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(back.bstrVal), u"Ada Yorvex");
    VariantClear(&back);
    io->put_Comment(0, empty);
    VariantClear(&artist);
    VariantClear(&two);
    VariantClear(&one);
}

} // namespace

namespace {

// Wraps raw bytes in a VARIANT that the caller clears. The copy is skipped for an empty string,
// where there is nothing to copy and the data pointer may be null. Each access needs its unaccess,
// or the array stays locked and cannot be destroyed.
VARIANT Bytes(const std::string &s) {
    VARIANT v;
    VariantInit(&v);
    SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(s.size()));
    void *p = nullptr;
    SafeArrayAccessData(sa, &p);
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    SafeArrayUnaccessData(sa);
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = sa;
    return v;
}

// Four bytes, lowest first, whatever the byte order of the machine: 30 becomes 1E 00 00 00. The
// list of chars keeps the zeros, where a C string would end at the first one.
std::string Le32(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// Adds the feed calls: Start opens a load without a file, Feed hands over the next bytes and Stop
// ends the load and gives its final status. Each helper starts from -1, so an unwritten result is
// noticed.
class FeedTest : public IoTest {
protected:
    SHORT Feed(const std::string &bytes) {
        VARIANT v = Bytes(bytes);
        SHORT r = -1;
        io->FeedLoad(&v, static_cast<LONG>(bytes.size()), &r);
        // The array is freed as soon as the call returns, so these tests also require that
        // FeedLoad keeps no pointer into the caller's bytes.
        VariantClear(&v);
        return r;
    }
    SHORT Start(LONG page = 1, LONG pages = -1) {
        SHORT r = -1;
        io->StartFeedLoad(raster, 0, page, pages, &r);
        return r;
    }
    SHORT Stop() {
        SHORT r = -1;
        io->StopFeedLoad(&r);
        return r;
    }
};

TEST_F(FeedTest, ChunksOfAnySizeLoadAsTheFileDoes) {
    const std::string tif = P("three.tif");
    MakeThreePages(tif);
    ASSERT_TRUE(Shell("convert -size 61x47 -seed 11 plasma:fractal -depth 8 ppm:- | cjpeg -sample 1x1 > '" +
                      P("f.jpg") + "'"));
    for (const std::string &f : {P("f.jpg"), tif}) {
        SCOPED_TRACE(f);
        // The ordinary load of the same file gives the expected count and pixels, so the feed is
        // measured against the object's own result.
        ASSERT_EQ(Load(f), 0);
        const SHORT items = Count();
        const pnm_oracle::Image whole = Pixels();
        const std::string bytes = ReadFile(f);
        uint32_t seed = 12345;
        ASSERT_EQ(Start(), 0);
        // Drops the page events of the file load above, so that the count after Stop belongs to
        // the feed alone.
        sink.Clear();
        for (size_t at = 0; at < bytes.size();) {
            seed = seed * 1103515245u + 12345u;
            // Chunk sizes run from 1 to 700 and are cut to what is left, so the loop always moves
            // on. The sequence is fixed: the first step gives 337 bytes. Headers and rows are
            // therefore split at odd places, but at the same ones in each run.
            const size_t n = std::min<size_t>(1 + (seed >> 16) % 700, bytes.size() - at);
            ASSERT_EQ(Feed(bytes.substr(at, n)), 0) << at;
            at += n;
        }
        ASSERT_EQ(Stop(), 0);
        EXPECT_EQ(Count(), items);
        EXPECT_EQ(EventsOf(3), static_cast<size_t>(items));
        EXPECT_EQ(MaxDiff(Pixels(), whole), 0);
    }
}

TEST_F(FeedTest, AMarkerFrontedBlobFedWholeEqualsTheBareFile) {
    ASSERT_TRUE(Shell("convert -size 20x10 -seed 8 plasma:fractal -depth 8 '" + P("m.ppm") + "'"));
    const std::string file = ReadFile(P("m.ppm"));
    // The head is 8 marker bytes and four numbers of 4 bytes, 24 in all. The first number is the
    // offset of the image, 24 + 6 = 30, which skips the six filler bytes, and the second is the
    // image's length.
    const std::string blob = "DoDODOVA" + Le32(24 + 6) + Le32(static_cast<uint32_t>(file.size())) + Le32(0) + Le32(0) +
                             std::string(6, 'x') + file;
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(Feed(blob), 0);
    ASSERT_EQ(Stop(), 0);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("m.ppm"))), 0);
    // a marker whose image would start inside it
    const std::string bad = "DoDODOVA" + Le32(8) + Le32(10) + Le32(0) + Le32(0) + file;
    ASSERT_EQ(Start(), 0);
    io->put_EnableMethodErrors(VARIANT_FALSE);
    EXPECT_EQ(Feed(bad), Code(-7));
    EXPECT_EQ(Feed(file), Code(-7)); // the feed ended with it
}

TEST_F(FeedTest, OneOperationAtATime) {
    io->put_EnableMethodErrors(VARIANT_FALSE);
    EXPECT_EQ(Feed("abc"), Code(-7)); // before a start
    EXPECT_EQ(Stop(), 0);             // nothing to stop
    ASSERT_EQ(Start(), 0);
    // While a feed runs, a second start and a file load are both refused with 20013. none.ppm does
    // not exist, so the status also shows that the busy check comes before the file is opened.
    EXPECT_EQ(Start(), Code(-13));
    EXPECT_EQ(Load(P("none.ppm")), Code(-13));
    VARIANT i4;
    VariantInit(&i4);
    i4.vt = VT_I4;
    SHORT r = 0;
    // An unsuitable VARIANT is refused without ending the feed. The Stop below still finds it
    // running, as it answers 20009 and not the 0 it gives when there is nothing to stop.
    EXPECT_EQ(io->FeedLoad(&i4, 4, &r), S_OK);
    EXPECT_EQ(r, Code(-13));
    EXPECT_EQ(Stop(), Code(-9)); // nothing fed: the engine's status for no data
    EXPECT_EQ(Count(), 0);
}

TEST_F(FeedTest, ReleasingTheObjectStopsARunningFeedAndLetsTheRasterGo) {
    ASSERT_TRUE(Shell("convert -size 30x30 xc:orange '" + P("o.ppm") + "'"));
    const std::string file = ReadFile(P("o.ppm"));
    ASSERT_EQ(Start(), 0);
    // Half a file leaves the load in the middle of the picture, waiting for bytes that will not
    // come. Releasing the object has to end that wait.
    ASSERT_EQ(Feed(file.substr(0, file.size() / 2)), 0);
    // The sink is disconnected first, so that the Release below gives up the last reference and
    // nothing keeps the object alive.
    sink.Disconnect();
    io->Release();
    io = nullptr;
    // the Raster is whole and usable; the kit checks no object is left
    VARIANT_BOOL errors = 0;
    raster->get_EnableMethodErrors(&errors);
    // The test never sets this property, so true is the Raster's own starting value. It must be
    // back in place although the load was broken off.
    EXPECT_EQ(errors, VARIANT_TRUE);
    EXPECT_EQ(Count(), 0);
}

} // namespace

namespace {

// Saves with an embedded small picture in two formats, lets exiftool take it out, and loads it
// back through LoadStamp. The stamp size asked for is 80 by 60 each time, but the format decides
// whether it is followed.
TEST_F(IoTest, StampsGoIntoExifAndComeBackAsOnePage) {
    ASSERT_TRUE(Shell("convert -size 160x120 -seed 6 plasma:fractal -depth 8 '" + P("s.ppm") + "'"));
    ASSERT_EQ(Load(P("s.ppm")), 0);
    raster->put_ScaleMode(SCALEMODE_PIXEL);
    Name n(P("s.jpg"));
    SHORT r = -1;
    ASSERT_EQ(io->SaveWithStamp(raster, n.b, static_cast<RasterFileConstants>(FILE_EXIF_JPEG), 24, 2, 80, 60, 24, &r),
              S_OK);
    ASSERT_EQ(r, 0);
    // Exif JPEG thumbnails have the format's own size
    EXPECT_EQ(Capture("exiftool -b -ThumbnailImage '" + P("s.jpg") + "' | identify -format '%w %h' -"), "160 120");
    // JFIF takes the size given, as an Exif TIFF thumbnail
    Name j(P("j.jpg"));
    ASSERT_EQ(io->SaveWithStamp(raster, j.b, static_cast<RasterFileConstants>(FILE_JFIF), 24, 2, 80, 60, 24, &r), S_OK);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(Capture("exiftool -b -ThumbnailTIFF '" + P("j.jpg") + "' | identify -format '%w %h' -"), "80 60");
    // the stamp as the Raster's one page
    ASSERT_EQ(io->LoadStamp(raster, j.b, &r), S_OK);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Count(), 1);
    const pnm_oracle::Image stamp = Pixels();
    EXPECT_EQ(stamp.width, 80);
    EXPECT_EQ(stamp.height, 60);
    // a file without one empties the list
    io->put_EnableMethodErrors(VARIANT_FALSE);
    Name plain(P("s.ppm"));
    ASSERT_EQ(io->LoadStamp(raster, plain.b, &r), S_OK);
    // The PPM has no stamp, which is reported as 20065. The stamp loaded just before must be gone
    // from the list as well.
    EXPECT_EQ(r, Code(-65));
    EXPECT_EQ(Count(), 0);
    // formats without stamps
    EXPECT_EQ(io->SaveWithStamp(raster, n.b, static_cast<RasterFileConstants>(FILE_BMP), 24, 2, 80, 60, 24, &r), S_OK);
    EXPECT_EQ(r, Code(-16));
}

} // namespace

namespace {

// The setters' checks are their only failures: -13, the value unchanged.
TEST_F(IoTest, SettingsRefuseValuesOutsideTheirRange) {
    io->put_EnableMethodErrors(VARIANT_FALSE);
    // kept is the value expected after the refused put. -1 means that the starting value is not
    // fixed here and is compared with the one read just before.
    struct Case {
        const char *name;
        std::function<HRESULT()> put;
        std::function<LONG()> get;
        LONG kept;
    } cases[] = {
        {"PCDRes 6", [&] { return io->put_PCDRes(6); }, [&] { SHORT v = 0; io->get_PCDRes(&v); return LONG(v); }, 0},
        {"WMFResolution -1", [&] { return io->put_WMFResolution(-1); }, [&] { LONG v = 0; io->get_WMFResolution(&v); return v; }, 0},
        {"PDFDisplayDepth 5", [&] { return io->put_PDFDisplayDepth(5); }, [&] { LONG v = 0; io->get_PDFDisplayDepth(&v); return v; }, -1},
        {"PDFTextAlpha 3", [&] { return io->put_PDFTextAlpha(3); }, [&] { LONG v = 0; io->get_PDFTextAlpha(&v); return v; }, -1},
        {"RasterizeViewMode 4", [&] { return io->put_RasterizeViewMode(4); }, [&] { SHORT v = 0; io->get_RasterizeViewMode(&v); return LONG(v); }, -1},
        {"SaveResolutionCount -1", [&] { return io->put_SaveResolutionCount(-1); }, [&] { SHORT v = 0; io->get_SaveResolutionCount(&v); return LONG(v); }, 0},
        {"IOPalette 256", [&] { return io->put_IOPalette(256, 0); }, [] { return LONG(-1); }, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LONG before = c.get();
        EXPECT_EQ(c.put(), S_OK); // method errors off: the status stays in the error information
        // For PCDRes the value must be 0 after the refused 6. For PDFDisplayDepth, where kept is
        // -1, it must equal whatever the property held before the refused 5.
        EXPECT_EQ(c.get(), c.kept == -1 ? before : c.kept);
    }
    // indexes past the counts
    FLOAT f = 1;
    // A count of 2 allows the indexes 0 and 1. Index 1 is written and read back, and index 2 is
    // the first one refused.
    io->put_SaveResolutionCount(2);
    EXPECT_EQ(io->put_SaveResolutionWidth(1, 640), S_OK);
    EXPECT_EQ(io->get_SaveResolutionWidth(1, &f), S_OK);
    EXPECT_GT(f, 0);
    io->put_EnableMethodErrors(VARIANT_TRUE);
    // With method errors on the refusal becomes the HRESULT itself: 20013 is 0x4E2D, so 0x800A4E2D
    // is expected.
    EXPECT_EQ(io->get_SaveResolutionWidth(2, &f), static_cast<HRESULT>(0x800A0000u | static_cast<uint16_t>(Code(-13))));
    SHORT count = -1;
    io->get_LoadResolutionCount(&count);
    // The count is asked for first, so the index used is exactly one past the last, however many
    // resolutions there are.
    EXPECT_EQ(io->get_LoadResolutionWidth(count, &f), static_cast<HRESULT>(0x800A0000u | static_cast<uint16_t>(Code(-13))));
    VARIANT_BOOL b = 0;
    EXPECT_EQ(io->get_InfoPCDRes(6, &b), static_cast<HRESULT>(0x800A0000u | static_cast<uint16_t>(Code(-13))));
}

} // namespace

namespace {

// A stand-in for the view control: it aggregates a Raster (it is the
// Raster's controlling unknown), answers the view's identifier with the two
// members the I/O object calls, and keeps what they were called with. A
// frame it takes (answer 0) becomes its own, as a playback's would.
class ViewDouble final : public IDispatch {
public:
    // What one callback was given. The format and the sizes are copied during the call, because
    // the tokens stop naming their records once it returns. The tokens stand in the order file
    // information, bitmap, rows.
    struct Call {
        uint32_t flags;
        LONG row, lines, tokens[3];
        bool live; // every token named its record during the call
        int format, width, height;
    };
    ViewDouble() {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(u"YorlRaster.YorlRaster", &clsid), S_OK);
        // Passing this as the outer object makes the Raster a part of the double. COM then allows
        // IID_IUnknown alone, and what comes back is the Raster's own inner unknown, which does
        // not pass its calls on to the outer one.
        EXPECT_EQ(CoCreateInstance(clsid, this, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void **>(&m_inner)),
                  S_OK);
        // The interface asked from the inner unknown counts its references on the outer object and
        // sends QueryInterface there. That is how the I/O object can get from the Raster to the
        // view.
        if (m_inner) m_inner->QueryInterface(IID_IYorlRaster, reinterpret_cast<void **>(&raster));
    }
    // Frees the frames that were taken, since the answer 0 made them the double's property. The
    // inner unknown goes last, as it is what keeps the Raster alive.
    ~ViewDouble() {
        for (struct_YORL_Bitmap &b : taken) {
            Y_ReleaseBitmap(&b);
            Y_FreeBitmap(&b);
        }
        if (raster) raster->Release();
        if (m_inner) m_inner->Release();
    }
    ViewDouble(const ViewDouble &) = delete;
    ViewDouble &operator=(const ViewDouble &) = delete;

    // The double answers for its identity and for the view interface. Other requests go to the
    // inner unknown, so the pair looks like one object from outside. The reference for such an
    // interface is added by the inner object and not here.
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (!ppv) return E_POINTER;
        if (iid == IID_IUnknown || iid == yxcom::kRasterViewIid) {
            *ppv = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        if (m_inner) return m_inner->QueryInterface(iid, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    // Counts but never deletes, because the tests keep the double on the stack.
    ULONG Release() override { return --m_refs; }
    HRESULT GetTypeInfoCount(UINT *n) override { return n ? (*n = 0, S_OK) : E_POINTER; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID &, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, const IID &, LCID, WORD flags, DISPPARAMS *dp, VARIANT *result, EXCEPINFO *,
                   UINT *) override {
        // The property that tells whether the view paints during a load. It decides if the engine
        // is asked for the unfinished passes of a progressive image.
        if (id == yxcom::kDispidPaintWhileLoad && (flags & DISPATCH_PROPERTYGET) && result) {
            VariantInit(result);
            result->vt = VT_BOOL;
            result->boolVal = paintWhileLoad ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
        // the six arguments a script passes; the answer is the result
        if (id != yxcom::kDispidBitmapLoadCallback || !dp || dp->cArgs != 6 || !result) return DISP_E_BADPARAMCOUNT;
        // DISPPARAMS holds its arguments last first, so the first declared one of six is
        // rgvarg[5]. arg(0) to arg(2) are the tokens, followed by the flags, the row and the
        // number of lines.
        auto arg = [&](int i) { return dp->rgvarg[5 - i].lVal; }; // declared order
        Call c{static_cast<uint32_t>(arg(3)), arg(4), arg(5), {arg(0), arg(1), arg(2)}, false, 0, 0, 0};
        auto *fi = static_cast<struct_file_information *>(YxComPointerLookup(yxcom::kTokenFileInfo, c.tokens[0]));
        auto *bm = static_cast<struct_YORL_Bitmap *>(YxComPointerLookup(yxcom::kTokenBitmap, c.tokens[1]));
        void *rows = YxComPointerLookup(yxcom::kTokenRows, c.tokens[2]);
        // a token is of its own kind only
        c.live = fi && bm && rows && !YxComPointerLookup(yxcom::kTokenBitmap, c.tokens[0]);
        if (fi) c.format = fi->Format;
        if (bm) c.width = bm->nWidth, c.height = bm->nHeight;
        calls.push_back(c);
        // Without a handler the answer is 1, which lets the load go on and put the page into the
        // list.
        LONG a = answer ? answer(c) : 1;
        // The record is copied by value together with its pointer to the pixels. From here the
        // double must free them and the loader must not, which is the meaning of the answer 0.
        if (a == 0 && bm) taken.push_back(*bm);
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = a;
        return S_OK;
    }

    IYorlRaster *raster = nullptr;
    bool paintWhileLoad = false;
    std::function<LONG(const Call &)> answer;
    std::vector<Call> calls;
    std::vector<struct_YORL_Bitmap> taken;

private:
    // Starts at 1 for the scope that declares the double, as a newly made COM object would.
    std::atomic<ULONG> m_refs{1};
    IUnknown *m_inner = nullptr;
};

class ViewTest : public IoTest {
protected:
    SHORT LoadInto(IYorlRaster *r, const std::string &file, LONG pages = -1) {
        Name n(file);
        SHORT ret = -1;
        io->Load(r, n.b, 0, 1, pages, &ret);
        return ret;
    }
    static SHORT CountOf(IYorlRaster *r) {
        SHORT c = -1;
        r->get_BitmapListCount(&c);
        return c;
    }
    // Collects the first argument of the Raster's events with id 1. This is the sink of a Raster,
    // where the id means a change and not the progress it means on the I/O object.
    static std::vector<LONG> Changes(const YxComRecordingSink &s) {
        std::vector<LONG> out;
        for (const auto &e : s.Events())
            if (e.id == 1 && !e.args.empty()) out.push_back(e.args[0].lVal);
        return out;
    }
};

TEST_F(ViewTest, ARasterInAViewChangesOnceWithANewBitmapAndTheViewSeesEveryRow) {
    const std::string tif = P("three.tif");
    MakeThreePages(tif);
    ViewDouble view;
    ASSERT_NE(view.raster, nullptr);
    YxComRecordingSink changes;
    ASSERT_EQ(changes.Connect(view.raster, DIID__YorlRasterEvents), S_OK);
    ASSERT_EQ(LoadInto(view.raster, tif), 0);
    EXPECT_EQ(CountOf(view.raster), 3);
    // Three pages give a single change, sent for the load as a whole. A view would otherwise react
    // to each page as it came in.
    EXPECT_EQ(Changes(changes), std::vector<LONG>{263});
    // every batch of rows, each record named by a live token of its kind,
    // revoked once the call returned
    size_t firsts = 0, lasts = 0;
    LONG rows = 0;
    for (const auto &c : view.calls) {
        EXPECT_TRUE(c.live);
        EXPECT_EQ(c.format, FILE_TIF);
        EXPECT_EQ(c.width, 40);
        // Both bits must be set at once: the first row alone starts each pass, and the first pass
        // alone covers many rows. Together they mark the start of a page, so three pages give 3.
        firsts += (c.flags & (READ_FIRST_ROW | READ_FIRST_PASS)) == (READ_FIRST_ROW | READ_FIRST_PASS);
        lasts += (c.flags & (READ_LAST_ROW | READ_LAST_PASS)) == (READ_LAST_ROW | READ_LAST_PASS);
        // Each row is reported once, whatever the size of the batches, so the sum is 3 x 30 = 90.
        rows += c.lines;
        for (LONG t : c.tokens) EXPECT_NE(t, 0);
        // The same tokens are looked up after the load and must name nothing, so a view that kept
        // one gets null and not a stale address.
        EXPECT_EQ(YxComPointerLookup(yxcom::kTokenFileInfo, c.tokens[0]), nullptr);
        EXPECT_EQ(YxComPointerLookup(yxcom::kTokenBitmap, c.tokens[1]), nullptr);
        EXPECT_EQ(YxComPointerLookup(yxcom::kTokenRows, c.tokens[2]), nullptr);
    }
    EXPECT_EQ(firsts, 3u);
    EXPECT_EQ(lasts, 3u);
    EXPECT_EQ(rows, 3 * 30);
    // the same load into a plain Raster, which no view holds, changes as pages arrive
    YxComRecordingSink plain;
    ASSERT_EQ(plain.Connect(raster, DIID__YorlRasterEvents), S_OK);
    ASSERT_EQ(Load(tif), 0);
    EXPECT_GT(Changes(plain).size(), 1u);
    // a failing load in the view also ends with the one change, its list empty
    changes.Clear();
    io->put_EnableMethodErrors(VARIANT_FALSE);
    // Dividing by ten accepts both statuses for a missing file: 20010 and 20014 each give 2001.
    EXPECT_EQ(LoadInto(view.raster, P("none.tif")) / 10, Code(-10) / 10);
    EXPECT_EQ(CountOf(view.raster), 0);
    EXPECT_EQ(Changes(changes), std::vector<LONG>{263});
    SHORT counter = 0;
    // EnableChangeEvents gives back its counter after the call. One enable leading to 1 means it
    // stood at 0 before.
    view.raster->EnableChangeEvents(VARIANT_TRUE, &counter);
    EXPECT_EQ(counter, 1); // the load left the counter where it found it
    changes.Disconnect();
    plain.Disconnect();
}

TEST_F(ViewTest, AFrameThePlaybackTakesLeavesTheListAndAFailureEndsTheLoad) {
    const std::string tif = P("three.tif");
    MakeThreePages(tif);
    ViewDouble view;
    ASSERT_NE(view.raster, nullptr);
    // the second page's last rows: the playback keeps that frame
    int pageNo = 0;
    // Counts pages by their first rows and answers 0 for the last rows of page 2. By then the
    // whole frame has been read, so what is taken is complete.
    view.answer = [&](const ViewDouble::Call &c) -> LONG {
        if ((c.flags & (READ_FIRST_ROW | READ_FIRST_PASS)) == (READ_FIRST_ROW | READ_FIRST_PASS)) ++pageNo;
        return pageNo == 2 && (c.flags & (READ_LAST_ROW | READ_LAST_PASS)) == (READ_LAST_ROW | READ_LAST_PASS) ? 0 : 1;
    };
    ASSERT_EQ(LoadInto(view.raster, tif), 0);
    // Page 2 has gone to the double, so pages 1 and 3 are what the list holds.
    EXPECT_EQ(CountOf(view.raster), 2);
    ASSERT_EQ(view.taken.size(), 1u);
    // the taken frame is whole: the gradient page, blue at its top
    struct_YORL_Bitmap &frame = view.taken[0];
    EXPECT_EQ(frame.nWidth, 40);
    EXPECT_EQ(frame.nHeight, 30);
    int x = 0, y = 0;
    // A bitmap may be stored bottom-up, so the top left corner is first turned into the bitmap's
    // own coordinates. Y_GetPixelColor takes the row before the column, hence y before x.
    Y_PointToBitmap(&frame, TOP_LEFT, &x, &y);
    const uint32_t top = Y_GetPixelColor(&frame, y, x);
    EXPECT_GT(GetBValue(top), 200) << std::hex << top;
    EXPECT_LT(GetRValue(top), 30) << std::hex << top;
    // any other answer is the load's status
    view.answer = [](const ViewDouble::Call &) -> LONG { return -100; };
    io->put_EnableMethodErrors(VARIANT_FALSE);
    // A negative answer ends the load with that status, here 20100, and the list is emptied.
    EXPECT_EQ(LoadInto(view.raster, tif), Code(-100));
    EXPECT_EQ(CountOf(view.raster), 0);
}

TEST_F(ViewTest, PaintingWhileLoadingAsksTheEngineForTheProgressivePasses) {
    ASSERT_TRUE(Shell("convert -size 64x48 -seed 3 plasma:fractal -depth 8 ppm:- | cjpeg -progressive -sample 1x1 > '" +
                      P("p.jpg") + "'"));
    ViewDouble view;
    ASSERT_NE(view.raster, nullptr);
    io->put_ProgressivePasses(-1);
    auto firstRows = [&] {
        size_t n = 0;
        // Tests the first row bit alone, without the pass bits, so each pass over the picture
        // counts once.
        for (const auto &c : view.calls) n += (c.flags & READ_FIRST_ROW) != 0;
        return n;
    };
    ASSERT_EQ(LoadInto(view.raster, P("p.jpg")), 0);
    EXPECT_EQ(firstRows(), 1u); // no painting: the finished image only
    view.calls.clear();
    view.paintWhileLoad = true;
    // The same file and the same passes setting as before, with painting alone switched on. More
    // than one pass now shows that the view's property makes the difference, and the list must
    // still end with a single page.
    ASSERT_EQ(LoadInto(view.raster, P("p.jpg")), 0);
    EXPECT_GT(firstRows(), 1u);
    EXPECT_EQ(CountOf(view.raster), 1);
}

} // namespace

namespace {

TEST_F(IoTest, TheImageServerTakesTheBitmapAsABmpAndGivesItBack) {
    ASSERT_TRUE(Shell("convert -size 29x17 -seed 5 plasma:fractal -depth 8 '" + P("base.ppm") + "'"));
    ASSERT_EQ(Load(P("base.ppm")), 0);
    auto *server = new yxtest::TestImageServer(yxtest::kServerClass);
    // A LONG cannot carry a 64-bit pointer, so the server is registered and the LONG names it. The
    // pointer is cast to IOleObject here and again in the revoke, because another interface of the
    // same object can have another address.
    const LONG token = YxComTokenFor(static_cast<IOleObject *>(server));
    ASSERT_GT(token, 0);
    io->put_EnableMethodErrors(VARIANT_FALSE);
    SHORT r = -1;
    // a value that is no token of a live object is refused, not followed
    for (LONG bad : {LONG{0}, token + 1}) {
        EXPECT_EQ(io->SetServerBitmap(raster, bad, &r), S_OK);
        EXPECT_EQ(r, Code(-13));
        EXPECT_EQ(io->GetServerBitmap(raster, bad, &r), S_OK);
        EXPECT_EQ(r, Code(-13));
    }
    ASSERT_EQ(io->SetServerBitmap(raster, token, &r), S_OK);
    ASSERT_EQ(r, 0);
    // the compound file read by olefile: the head, then a BMP file netpbm reads
    {
        // The inner scope closes the file and so writes it out in full before the Python program
        // opens it.
        std::ofstream f(P("server.stg"), std::ios::binary);
        f << server->StorageBytes();
    }
    ASSERT_TRUE(Shell("/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
                      "open(sys.argv[2],'wb').write(o.openstream('Contents').read())\" '" +
                      P("server.stg") + "' '" + P("contents.bin") + "'"));
    const std::string contents = ReadFile(P("contents.bin"));
    ASSERT_GT(contents.size(), 8u);
    // The length is given because the head contains zeros, at which a plain C string would end.
    EXPECT_EQ(contents.substr(0, 8), std::string("\x78\x56\x34\x12\x64\x00\x00\x00", 8));
    {
        std::ofstream f(P("server.bmp"), std::ios::binary);
        // What follows the 8 bytes is a complete BMP file, so netpbm can read it without further
        // help.
        f << contents.substr(8);
    }
    ASSERT_TRUE(Shell("bmptopnm '" + P("server.bmp") + "' > '" + P("server.ppm") + "' 2>/dev/null"));
    EXPECT_EQ(MaxDiff(ReadPnm(P("server.ppm")), Oracle(P("base.ppm"))), 0);
    // and back into a Raster that held something else, as one page
    ASSERT_TRUE(Shell("convert '" + P("base.ppm") + "' -negate '" + P("n.ppm") + "'"));
    // The Raster now holds the negative picture. A GetServerBitmap that did nothing would leave it
    // there and fail the comparison.
    ASSERT_EQ(Load(P("n.ppm")), 0);
    sink.Clear();
    ASSERT_EQ(io->GetServerBitmap(raster, token, &r), S_OK);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(EventsOf(3), 1u);
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("base.ppm"))), 0);
    // a stream without the head, one shorter than it: -9 and an empty list
    for (const std::string &bad : {std::string("BM not the head"), std::string("\x78\x56\x34\x12", 4)}) {
        server->SetContents(bad);
        // A page is loaded before each attempt, so the empty list afterwards shows that the
        // failing call cleared it.
        ASSERT_EQ(Load(P("n.ppm")), 0);
        EXPECT_EQ(io->GetServerBitmap(raster, token, &r), S_OK);
        EXPECT_EQ(r, Code(-9));
        EXPECT_EQ(Count(), 0);
    }
    // a server that holds no storage yet
    auto *empty = new yxtest::TestImageServer(yxtest::kServerClass);
    const LONG emptyToken = YxComTokenFor(static_cast<IOleObject *>(empty));
    EXPECT_EQ(io->GetServerBitmap(raster, emptyToken, &r), S_OK);
    EXPECT_EQ(r, Code(-2));
    // The token is withdrawn while the object still exists, so it never names freed memory.
    YxComTokenRevoke(static_cast<IOleObject *>(empty));
    empty->Release();
    // an object of another class
    auto *other = new yxtest::TestImageServer(CLSID{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}});
    const LONG otherToken = YxComTokenFor(static_cast<IOleObject *>(other));
    EXPECT_EQ(io->GetServerBitmap(raster, otherToken, &r), S_OK);
    EXPECT_EQ(r, Code(-13));
    // The Raster gets a bitmap first. Otherwise the refusal could come from the empty Raster,
    // 20002, and not from the class of the server.
    ASSERT_EQ(Load(P("base.ppm")), 0);
    EXPECT_EQ(io->SetServerBitmap(raster, otherToken, &r), S_OK);
    EXPECT_EQ(r, Code(-13));
    // a Raster without a bitmap gives nothing to the server
    raster->put_BitmapList(0);
    EXPECT_EQ(io->SetServerBitmap(raster, token, &r), S_OK);
    EXPECT_EQ(r, Code(-2));
    YxComTokenRevoke(static_cast<IOleObject *>(other));
    YxComTokenRevoke(static_cast<IOleObject *>(server));
    other->Release();
    server->Release();
}

} // namespace

namespace {

// A loopback web server for the URL loads: files of the test's folder, in
// pieces with pauses under /slow/, and cut off halfway under /cut/.
const char kServer[] = R"(import http.server, os, socketserver, sys, time
class H(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        for kind in ('/slow/', '/cut/'):
            if self.path.startswith(kind):
                data = open(self.path[len(kind):], 'rb').read()
                self.send_response(200)
                self.send_header('Content-Length', str(len(data)))
                self.end_headers()
                if kind == '/cut/':
                    self.wfile.write(data[:len(data) // 2])
                    self.wfile.flush()
                    self.close_connection = True
                    return
                for i in range(0, len(data), 8192):
                    self.wfile.write(data[i:i + 8192])
                    self.wfile.flush()
                    time.sleep(0.004)
                return
        return super().do_GET()
s = socketserver.TCPServer(('127.0.0.1', 0), H)
open(sys.argv[1] + '.t', 'w').write(str(s.server_address[1]))
os.rename(sys.argv[1] + '.t', sys.argv[1])
s.serve_forever()
)";

// Runs a small web server in the test's folder and loads through it. BitmapDataPath only starts
// the work; the rest happens while the thread handles messages, so a test calls Start and then
// Pump before it looks at the Raster.
class UrlTest : public IoTest {
protected:
    void SetUp() override {
        IoTest::SetUp();
        ASSERT_TRUE(Shell("convert -size 300x200 -seed 9 plasma:fractal -depth 8 '" + P("big.ppm") + "'"));
        std::ofstream(P("server.py")) << kServer;
        // The shell puts the server in the background and prints its process id, which is the one
        // line read here. The server's own output goes to /dev/null, so it cannot mix with that
        // line.
        FILE *proc = popen(("cd '" + dir + "' && { /usr/bin/python3 server.py port >/dev/null 2>&1 & echo $!; }").c_str(), "r");
        ASSERT_NE(proc, nullptr);
        char pid[32] = {};
        ASSERT_NE(fgets(pid, sizeof pid, proc), nullptr);
        pclose(proc);
        m_pid = std::atoi(pid);
        // Waits up to 500 x 10 ms, about five seconds, for the port. The server writes the number
        // to another name and then renames the file, so a port file that is there is complete.
        for (int i = 0; i < 500 && m_port.empty(); ++i) {
            m_port = ReadFile(P("port"));
            if (m_port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(m_port.empty());
        io->put_EnableMethodErrors(VARIANT_FALSE);
    }
    void TearDown() override {
        // The check matters because kill with 0 would signal the whole process group, the test
        // included.
        if (m_pid > 0) kill(m_pid, SIGTERM);
        IoTest::TearDown();
    }
    std::string Url(const std::string &path) const { return "http://127.0.0.1:" + m_port + "/" + path; }
    SHORT Start(const std::string &url) {
        Name n(url);
        SHORT r = -1;
        io->BitmapDataPath(raster, n.b, &r);
        return r;
    }
    // The thread's messages handed over until the load completes.
    bool Pump() {
        // Gives up after 2000 rounds of 5 ms, ten seconds or a little more, so a load that never
        // ends fails the test and does not hang it.
        for (int i = 0; i < 2000; ++i) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            LONG state = 0;
            io->get_ReadyState(&state);
            // Wants both the property and the last event to say 4. The events are read from the
            // sink, so it must be cleared between two loads, or the old 4 would end the second
            // wait too early.
            if (state == 4 && !ReadyStates().empty() && ReadyStates().back() == 4) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::vector<LONG> ReadyStates() const {
        std::vector<LONG> out;
        for (const auto &e : sink.Events())
            if (e.id == 4 && !e.args.empty()) out.push_back(e.args[0].lVal);
        return out;
    }
    // The error information the load left, as its number; 0 for none.
    static LONG ErrorNumber() {
        IErrorInfo *ei = nullptr;
        // GetErrorInfo also takes the object off the thread, so a second call finds none until a
        // new error is set. The result is 0 for none, 1 when the description begins with the
        // engine's error text and -1 for some other error.
        if (GetErrorInfo(0, &ei) != S_OK || !ei) return 0;
        BSTR d = nullptr;
        ei->GetDescription(&d);
        const bool ours = d && std::u16string(d).rfind(u"Yorl Error", 0) == 0;
        SysFreeString(d);
        ei->Release();
        return ours ? 1 : -1;
    }

private:
    int m_pid = 0;
    std::string m_port;
};

TEST_F(UrlTest, ABlockAtATimeThenCompleteWithThePixels) {
    SetErrorInfo(0, nullptr);
    ASSERT_EQ(Start(Url("slow/big.ppm")), 0);
    // one operation at a time spans the download
    EXPECT_EQ(Load(P("big.ppm")), Code(-13));
    EXPECT_EQ(Start(Url("big.ppm")), Code(-13));
    ASSERT_TRUE(Pump());
    const std::vector<LONG> states = ReadyStates();
    // At least two reports of data and one of completion: the picture has about 180,000 bytes and
    // the slow path sends them in pieces of 8192, with a pause after each.
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(std::count(states.begin(), states.end(), 4), 1);
    // Apart from the single 4, each state must be 1, so no other value may appear between the
    // start and the end.
    EXPECT_EQ(std::count(states.begin(), states.end(), 1), static_cast<long>(states.size()) - 1);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(EventsOf(3), 1u);
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("big.ppm"))), 0);
    EXPECT_EQ(ErrorNumber(), 0);
    // and again from a file path and a file: URL, which the same road reads
    for (const std::string &u : {P("big.ppm"), "file://" + P("big.ppm")}) {
        SCOPED_TRACE(u);
        sink.Clear();
        // Empties the Raster, so the pixels checked below must come from this load.
        raster->put_BitmapList(0);
        ASSERT_EQ(Start(u), 0);
        ASSERT_TRUE(Pump());
        EXPECT_EQ(Count(), 1);
        EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("big.ppm"))), 0);
    }
}

TEST_F(UrlTest, ADownloadCutShortEmptiesTheListWithTheForcedError) {
    // Gives the list a page, so that finding it empty later proves that the failed download
    // cleared it.
    ASSERT_EQ(Load(P("big.ppm")), 0);
    SetErrorInfo(0, nullptr);
    ASSERT_EQ(Start(Url("cut/big.ppm")), 0);
    ASSERT_TRUE(Pump());
    const std::vector<LONG> states = ReadyStates();
    EXPECT_EQ(std::count(states.begin(), states.end(), 4), 1);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(ErrorNumber(), 1); // though method errors are off
    // a page that is not there ends the same way
    sink.Clear();
    ASSERT_EQ(Start(Url("none.ppm")), 0);
    ASSERT_TRUE(Pump());
    EXPECT_EQ(Count(), 0);
    // The call to ErrorNumber above removed the first error from the thread, so this 1 belongs to
    // the missing page.
    EXPECT_EQ(ErrorNumber(), 1);
    // the object is free again
    EXPECT_EQ(Load(P("big.ppm")), 0);
}

TEST_F(UrlTest, AUrlThatCannotBeBoundFailsAtOnce) {
    ASSERT_EQ(Load(P("big.ppm")), 0);
    sink.Clear();
    // An unknown scheme is refused within the call itself with 20007. No ready state is reported,
    // so a caller that waits for 4 must look at this status first.
    EXPECT_EQ(Start("nosuch://127.0.0.1/big.ppm"), Code(-7));
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(ReadyStates().empty());
    SHORT r = -1;
    Name n(Url("big.ppm"));
    EXPECT_EQ(io->BitmapDataPath(nullptr, n.b, &r), S_OK);
    EXPECT_EQ(r, Code(-13));
    // the object is free
    EXPECT_EQ(Load(P("big.ppm")), 0);
}

TEST_F(UrlTest, ReleasingTheObjectStopsTheDownloadAndLetsTheRasterGo) {
    ASSERT_EQ(Start(Url("slow/big.ppm")), 0);
    // Handles messages for a short while, so that the download is under way when the object is
    // released.
    for (int i = 0; i < 40; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    sink.Disconnect();
    io->Release();
    io = nullptr;
    // Messages already queued for the load are handed over after the object is gone. They must not
    // reach it any more.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    VARIANT_BOOL errors = 0;
    raster->get_EnableMethodErrors(&errors);
    EXPECT_EQ(errors, VARIANT_TRUE);
}

} // namespace

namespace {

// Points TMPDIR at the test's folder, so a downloaded cabinet can be looked for there, and starts
// with an empty log of message boxes. The old setting is put back afterwards because the
// environment is shared by the whole process.
class FilterTest : public IoTest {
protected:
    void SetUp() override {
        IoTest::SetUp();
        const char *old = getenv("TMPDIR");
        // The value is copied because the setenv below may make the pointer from getenv invalid.
        // The separate flag tells a variable that was unset from one that was empty.
        m_oldTmp = old ? old : "";
        m_hadTmp = old != nullptr;
        setenv("TMPDIR", dir.c_str(), 1);
        YxTestUserLogClear();
    }
    void TearDown() override {
        if (m_hadTmp) setenv("TMPDIR", m_oldTmp.c_str(), 1);
        else unsetenv("TMPDIR");
        YxTestUserLogClear();
        IoTest::TearDown();
    }
    static bool KeyThere(const std::string &code) {
        HKEY h = nullptr;
        // Opening does not create a key, so asking cannot change the answer.
        const bool there = RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("Software\\Yorl Filters\\" + code).c_str(), 0,
                                         KEY_READ, &h) == ERROR_SUCCESS;
        if (h) RegCloseKey(h);
        return there;
    }
    HRESULT Install(const std::string &name, bool silent, VARIANT_BOOL *installed) {
        Name n(name);
        return io->InstallFilter(n.b, silent ? VARIANT_TRUE : VARIANT_FALSE, installed);
    }
    // Lists the message boxes shown so far as caption, bar and text. Other kinds of log entry are
    // passed over.
    static std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (int i = 0; i < YxTestUserLogCount(); ++i) {
            YxTestUserLogEntry e{};
            if (YxTestUserLogGet(i, &e) && e.nKind == YX_USERLOG_MESSAGEBOX)
                out.push_back(std::string(e.szCaption) + "|" + e.szText);
        }
        return out;
    }
    std::string m_oldTmp;
    bool m_hadTmp = false;
};

TEST_F(FilterTest, AFilterAlreadyRecordedCountsAsInstalledWithoutADownload) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Yorl Filters\\TIF", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &h, nullptr),
              ERROR_SUCCESS);
    // The key needs no values: its presence alone marks the filter as installed.
    RegCloseKey(h);
    VARIANT_BOOL installed = VARIANT_FALSE;
    EXPECT_EQ(Install("tif", false, &installed), S_OK); // the first three characters compare in upper case
    EXPECT_EQ(installed, VARIANT_TRUE);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(KeyThere("TIF"));
    // a name that is no installable code
    io->put_EnableMethodErrors(VARIANT_FALSE);
    for (const char *bad : {"XYZ", "tiff", "", "P"}) {
        SCOPED_TRACE(bad);
        // Set to true before each call, so the false checked below must have been written by
        // InstallFilter.
        installed = VARIANT_TRUE;
        EXPECT_EQ(Install(bad, false, &installed), S_OK);
        EXPECT_EQ(installed, VARIANT_FALSE);
    }
    EXPECT_FALSE(KeyThere("XYZ"));
    io->put_EnableMethodErrors(VARIANT_TRUE);
    EXPECT_EQ(Install("XYZ", true, &installed), static_cast<HRESULT>(0x800A0000u | 20013u));
}

TEST_F(FilterTest, ACabinetThatCannotBeTrustedInstallsNothingAndTheKeyGoes) {
    // Cuts the server's path after its last slash and adds the plug-in's name: /a/b.so gives
    // /a/yxfitg.so. Plug-ins are installed next to the server.
    const std::string plugin = std::string(YX_COMIO_SO).substr(0, std::string(YX_COMIO_SO).rfind('/') + 1) + "yxfitg.so";
    // The plug-in must be absent beforehand, or its absence at the end would say nothing about the
    // install.
    ASSERT_NE(access(plugin.c_str(), F_OK), 0);
    ASSERT_TRUE(Shell("printf 'MSCF not a signed cabinet' > '" + P("itg.cab") + "'"));
    // no filter URL: the download fails; the message names the plug-in file
    VARIANT_BOOL installed = VARIANT_TRUE;
    EXPECT_EQ(Install("itg", false, &installed), static_cast<HRESULT>(0x800A0000u | 20007u));
    EXPECT_EQ(installed, VARIANT_FALSE);
    // The key counts as the record of an installed filter, so a failed install must not leave one,
    // or the next call would report success without a download.
    EXPECT_FALSE(KeyThere("ITG"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Information|In order to view this page properly, the following Yorl "
                                                "filter needs to be installed:\nyxfitg.so"});
    // a cabinet that downloads but carries no trusted signature: deleted, nothing unpacked
    Name url("file://" + P("itg.cab"));
    ASSERT_EQ(io->SetFilterUrl(url.b), S_OK);
    // Clears the box of the first attempt, so the check for silence looks at the second one alone.
    YxTestUserLogClear();
    EXPECT_EQ(Install("ITG", true, &installed), static_cast<HRESULT>(0x800A0000u | 20007u));
    EXPECT_FALSE(KeyThere("ITG"));
    EXPECT_TRUE(Boxes().empty()); // silent
    // The download is named after the upper-case code even when the URL names another file. It
    // must be deleted after the failure.
    EXPECT_NE(access(P("ITG.cab").c_str(), F_OK), 0);
    EXPECT_NE(access(plugin.c_str(), F_OK), 0);
}

TEST_F(FilterTest, ASignedCabinetInstallsItsPluginOnlyWhenTrusted) {
    const std::string d = "cd '" + dir + "' && ";
    for (const std::string w : {"ca", "other"})
        ASSERT_TRUE(Shell(d + "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + w + ".key -out " + w +
                          ".crt -days 30 -subj '/CN=Yorvex " + w + "' -addext basicConstraints=critical,CA:TRUE "
                          "-addext keyUsage=critical,keyCertSign 2>/dev/null && openssl req -newkey rsa:2048 -nodes "
                          "-keyout " + w + "-s.key -out " + w + "-s.csr -subj '/CN=Yorvex " + w + " signer' 2>/dev/null && "
                          "printf 'extendedKeyUsage=codeSigning\\n' > ext.cnf && openssl x509 -req -in " + w + "-s.csr -CA " +
                          w + ".crt -CAkey " + w + ".key -CAcreateserial -days 30 -out " + w + "-s.crt -extfile ext.cnf "
                          "2>/dev/null"));
    // Makes four cabinets from one content: unsigned, signed under the first authority, signed
    // under the second, and a copy of the signed one with a byte changed afterwards. Only the
    // first authority's certificate goes into the trust folder. cabextract unpacks the plug-in as
    // the reference.
    ASSERT_TRUE(Shell(d + "head -c 30000 /dev/urandom > yxfitg.so && echo notes > readme.txt && "
                          "gcab -c -z plain.cab yxfitg.so readme.txt && "
                          "osslsigncode sign -certs ca-s.crt -key ca-s.key -in plain.cab -out signed.cab >/dev/null && "
                          "osslsigncode sign -certs other-s.crt -key other-s.key -in plain.cab -out foreign.cab >/dev/null && "
                          "cp signed.cab tampered.cab && printf 'X' | dd of=tampered.cab bs=1 seek=150 conv=notrunc "
                          "2>/dev/null && mkdir trust && cp ca.crt trust/ && cabextract -q -F yxfitg.so -d ref signed.cab"));
    const std::string so = YX_COMIO_SO;
    const std::string folder = so.substr(0, so.rfind('/') + 1);
    const std::string plugin = folder + "yxfitg.so";
    ASSERT_NE(access(plugin.c_str(), F_OK), 0);
    // The installer takes its accepted authorities from this folder, so the test does not depend
    // on the certificates of the machine.
    setenv("YX_TRUST_DIR", (dir + "/trust").c_str(), 1);
    io->put_EnableMethodErrors(VARIANT_FALSE);
    VARIANT_BOOL installed = VARIANT_TRUE;
    // unsigned, tampered, signed under another CA: nothing installed, no key
    for (const char *cab : {"plain.cab", "tampered.cab", "foreign.cab"}) {
        SCOPED_TRACE(cab);
        Name url("file://" + P(cab));
        io->SetFilterUrl(url.b);
        EXPECT_EQ(Install("itg", true, &installed), S_OK);
        EXPECT_EQ(installed, VARIANT_FALSE);
        EXPECT_FALSE(KeyThere("ITG"));
        EXPECT_NE(access(plugin.c_str(), F_OK), 0);
    }
    // trusted: the plug-in's member, as cabextract unpacks it, and nothing else
    Name url("file://" + P("signed.cab"));
    io->SetFilterUrl(url.b);
    // Not silent this time, so two messages are expected: one before the download and one after
    // the install.
    EXPECT_EQ(Install("itg", false, &installed), S_OK);
    EXPECT_EQ(installed, VARIANT_TRUE);
    EXPECT_TRUE(KeyThere("ITG"));
    // The plug-in is 30,000 random bytes, so equality with cabextract's copy shows that the right
    // member was unpacked in full.
    EXPECT_EQ(ReadFile(plugin), ReadFile(P("ref/yxfitg.so")));
    EXPECT_NE(access((folder + "readme.txt").c_str(), F_OK), 0);
    EXPECT_NE(access(P("ITG.cab").c_str(), F_OK), 0); // the download is gone
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "Information|Installation of these components is finished.\nIf no more components need to be "
                        "installed, you may need to refresh the page.");
    // Removes the plug-in from the server's folder but leaves the key. If the next Install fetched
    // the cabinet again, the file would come back, and the check below would see it.
    unlink(plugin.c_str());
    // once recorded, it is not fetched again
    EXPECT_EQ(Install("ITG", false, &installed), S_OK);
    EXPECT_EQ(installed, VARIANT_TRUE);
    EXPECT_NE(access(plugin.c_str(), F_OK), 0);
    // The key would make a later test believe that the filter is installed, so it is removed here.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Yorl Filters\\ITG");
    unsetenv("YX_TRUST_DIR");
}

TEST_F(FilterTest, TheMessagesAndTheUrlKeepTheirRules) {
    io->put_EnableMethodErrors(VARIANT_FALSE);
    Name start("Needed: "), info("Note");
    // Message 0 is the text before the file name, 1 the text after an install and 2 the caption. 0
    // and 2 are changed here, while 1 is left alone and must still read as its default.
    ASSERT_EQ(io->put_InstallFilterMsg(static_cast<InstallFilterMsgConstants>(0), start.b), S_OK);
    ASSERT_EQ(io->put_InstallFilterMsg(static_cast<InstallFilterMsgConstants>(2), info.b), S_OK);
    BSTR got = nullptr;
    ASSERT_EQ(io->get_InstallFilterMsg(static_cast<InstallFilterMsgConstants>(1), &got), S_OK);
    EXPECT_EQ(std::u16string(got), u"Installation of these components is finished.\nIf no more components need to be "
                                   u"installed, you may need to refresh the page.");
    SysFreeString(got);
    io->put_EnableMethodErrors(VARIANT_TRUE);
    // 3 and -1 lie just outside the valid range of 0 to 2, and both the getter and the setter
    // refuse them.
    EXPECT_EQ(io->get_InstallFilterMsg(static_cast<InstallFilterMsgConstants>(3), &got),
              static_cast<HRESULT>(0x800A0000u | 20013u));
    EXPECT_EQ(io->put_InstallFilterMsg(static_cast<InstallFilterMsgConstants>(-1), start.b),
              static_cast<HRESULT>(0x800A0000u | 20013u));
    io->put_EnableMethodErrors(VARIANT_FALSE);
    VARIANT_BOOL installed = VARIANT_TRUE;
    // No URL is set, so the install itself fails. The box is shown before that, and it must join
    // the two changed texts with the plug-in's name.
    Install("gif", false, &installed);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Note|Needed: yxfgif.so"});
    // the URL: null refused, 259 characters taken, 260 refused
    io->put_EnableMethodErrors(VARIANT_TRUE);
    // SetFilterUrl has no status argument, so method errors are on and the refusal is read from
    // the HRESULT.
    EXPECT_EQ(io->SetFilterUrl(nullptr), static_cast<HRESULT>(0x800A0000u | 20013u));
    Name fits(std::string(259, 'u')), over(std::string(260, 'u'));
    EXPECT_EQ(io->SetFilterUrl(fits.b), S_OK);
    EXPECT_EQ(io->SetFilterUrl(over.b), static_cast<HRESULT>(0x800A0000u | 20013u));
}

} // namespace
