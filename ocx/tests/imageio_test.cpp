// The control's images in and out: loads of every depth against ImageMagick
// and netpbm, pages, headerless data, file information against identify and
// tiffinfo, saves with pages, tags and comments read by libtiff's tools and
// exiftool, saves at an offset, memory, arrays and feeds, drops and the
// exchange with an image server.
#include "ocx.h"

#include <gtest/gtest.h>
#include "yxcom_testing.h"
#include "yxplat_testing.h"
#include "variants.h"
#include "ocx_testkit.h"
#include "tests/imageserver_double.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace imageio_test {

using namespace yxocx;
using namespace ocx_testkit;

namespace {

// Owns one directory under /tmp for as long as the object lives: the constructor makes it, the
// destructor deletes it with everything in it. The tests write their inputs, outputs and the
// tools' settings below it, so two runs never meet in the same files.
class Scratch {
public:
    Scratch() {
        // mkdtemp overwrites the six X in place, so the template has to be a writable array and
        // not a pointer to a literal.
        char t[] = "/tmp/yxocxioXXXXXX";
        path = mkdtemp(t);
        std::system(("mkdir -p '" + path + "/home' '" + path + "/tmp'").c_str());
    }
    ~Scratch() {
        // The variable only has to exist: with any value, even an empty one, the directory stays
        // behind for a look at the files of a failed test.
        if (!std::getenv("YX_KEEP_SCRATCH")) std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;
};


// The pixels of a binary PPM (P6, maxval 255): width, height, RGB bytes.
struct Pixels {
    // The default value, 0 by 0 with no bytes, doubles as the failure result of ParsePpm and
    // ReadDc. MaxDifference never counts it as equal to anything.
    int width = 0, height = 0;
    std::string rgb;
};
// Reads four header fields and takes what is left as pixels. Each field consumes exactly one
// whitespace character after it, so after the maxval `at` stands on the first pixel byte even when
// that byte has the value of a blank or a newline. Skipping further whitespace there would eat
// pixels.
Pixels ParsePpm(const std::string &data) {
    Pixels p;
    size_t at = 0;
    // header fields, with comments from '#' to the end of the line
    auto field = [&]() {
        std::string f;
        while (at < data.size()) {
            const char c = data[at];
            if (c == '#') {
                while (at < data.size() && data[at] != '\n') ++at;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++at;
                if (!f.empty()) return f;
            } else {
                f += c;
                ++at;
            }
        }
        return f;
    };
    const std::string magic = field();
    p.width = std::atoi(field().c_str());
    p.height = std::atoi(field().c_str());
    const int maxval = std::atoi(field().c_str());
    if (magic != "P6" || maxval != 255 || at > data.size()) return Pixels{};
    p.rgb = data.substr(at);
    // The pixel data must have exactly the announced length, so a truncated file and one with
    // trailing bytes both come back empty. For the base picture that is 37 * 23 * 3 = 2553 bytes.
    if (p.rgb.size() != size_t(p.width) * p.height * 3) return Pixels{};
    return p;
}
// Largest difference of one colour byte between two pictures. Real differences end at 255, so 1000
// fails whatever tolerance a test allows. Empty pictures get 1000 too; otherwise two tools that
// both failed would compare as equal.
int MaxDifference(const Pixels &a, const Pixels &b) {
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1000;
    int d = 0;
    // The bytes go through unsigned char because plain char may be signed: 0xFF against 0x00 would
    // then count as 1 and not as 255.
    for (size_t i = 0; i < a.rgb.size(); ++i)
        d = std::max(d, std::abs(int(static_cast<unsigned char>(a.rgb[i])) - int(static_cast<unsigned char>(b.rgb[i]))));
    return d;
}

// Packs the data into a one-dimensional byte array with lower bound 0. The returned VARIANT and
// the entry in g_args point to the same SAFEARRAY, so a caller must not clear its copy; TearDown
// calls FreeArgs for the arguments of a test.
VARIANT Bytes(const std::string &data) {
    VARIANT v;
    VariantInit(&v);
    SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(data.size()));
    void *p = nullptr;
    SafeArrayAccessData(sa, &p);
    std::memcpy(p, data.data(), data.size());
    SafeArrayUnaccessData(sa);
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = sa;
    g_args.push_back(v);
    return v;
}
// Copies the bytes out and leaves the variant to the caller, who still has to clear it. A variant
// of another type gives an empty string. An empty array has the bounds 0 and -1, which makes the
// length 0.
std::string FromBytes(const VARIANT &v) {
    if (v.vt != (VT_ARRAY | VT_UI1)) return {};
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    void *p = nullptr;
    SafeArrayAccessData(v.parray, &p);
    std::string s(static_cast<const char *>(p), static_cast<size_t>(hi - lo + 1));
    SafeArrayUnaccessData(v.parray);
    return s;
}

constexpr SHORT kPpm = FILE_PPM_BINARY, kTif = FILE_TIF, kGif = FILE_GIF, kJpeg = FILE_JFIF, kBmp = FILE_BMP;

// Gives each test its own directory, an opened control module and the picture base.ppm of 37 by 23
// pixels. The odd, unequal sizes make exchanged axes and wrong row padding show up. Tests create
// controls through Host, so that TearDown can find and destroy them.
class ImageIo : public testing::Test {
protected:
    void SetUp() override {
        // Prefix for the command lines of outside tools. It moves their home, settings, cache and
        // temporary files into the scratch directory, so the account running the tests can't
        // change a result. The blank at the end separates it from the command appended to it.
        g_env = "env HOME='" + dir.path + "/home' XDG_CONFIG_HOME='" + dir.path + "/home' XDG_CACHE_HOME='" +
                dir.path + "/home' TMPDIR='" + dir.path + "/tmp' ";
        setenv("YX_PROFILE_DIR", dir.path.c_str(), 1);
        // A fatal assertion inside a called function only returns from that function. The wrapper
        // makes SetUp stop as well, so nothing goes on with a module that did not open.
        ASSERT_NO_FATAL_FAILURE(OpenControl(dir.path, &module));
        // a small picture with colours, a gradient and an edge
        ASSERT_EQ(Shell("cd " + dir.path + " && convert -size 37x23 gradient:\"#ff2000-#0040ff\" -fill \"#10e020\" "
                        "-draw \"circle 18,11 18,4\" -depth 8 base.ppm"),
                  0);
    }
    // The order matters: the controls run code of the module, so the hosts and the argument
    // variants have to go before the module is closed. The profile directory stays set until the
    // control is gone.
    void TearDown() override {
        hosts.DestroyAll();
        FreeArgs();
        CloseControl(module);
        unsetenv("YX_PROFILE_DIR");
    }
    // Adds a window with a fresh control. With method errors off, a failing method reports its
    // code as a result, which is what the comparisons through Code rely on; tests that want the
    // exception switch the property on for a moment. Can be called more than once in a test.
    YxComTestHost &Host(int w = 320, int h = 240) {
        YxComTestHost &host = hosts.Add("YorlIoHost", w, h);
        host.Put(u"EnableMethodErrors", Bool(false));
        return host;
    }
    std::string P(const std::string &name) const { return dir.path + "/" + name; }
    // Reads a property and converts it to a 32-bit integer whatever its own type is, so a property
    // holding a fraction arrives rounded. When the read fails, the failure is recorded and the
    // variant, if still empty, converts to 0; the test goes on.
    static LONG Long(YxComTestHost &host, const OLECHAR *name, std::initializer_list<VARIANT> index = {}) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r, index), S_OK);
        VariantChangeType(&r, &r, 0, VT_I4);
        return r.lVal;
    }
    // Loads with format 0, leaving the choice of the format to the control. Pages count from 1,
    // and a page count of -1 takes all pages from the given one to the end.
    SHORT LoadFile(YxComTestHost &host, const std::string &file, LONG page = 1, LONG pages = 1) {
        return Code(host, u"Load", {Str(file.c_str()), I2(0), I4(page), I4(pages)});
    }
    // What the control shows, saved as PPM and read back.
    Pixels Shown(YxComTestHost &host) {
        const std::string out = P("shown.ppm");
        // Each call writes to the same name, so the old file has to go first. A save that fails
        // would otherwise leave the previous picture to be read back and taken for the current
        // one.
        std::remove(out.c_str());
        EXPECT_EQ(Code(host, u"Save", {Str(out.c_str()), I2(kPpm), I2(24), I2(0), I2(0)}), 0);
        return ParsePpm(ReadFile(out));
    }
    // The reference picture, decoded by ImageMagick. The name may end in a page index such as
    // pages.tif[1], which counts from 0; the quotes keep the shell from treating the brackets as a
    // pattern. The depth of 8 gives the maxval 255 that ParsePpm insists on.
    Pixels Oracle(const std::string &file) { return ParsePpm(Output("convert \"" + file + "\" -depth 8 ppm:-")); }

    // Declared first and therefore destroyed last, after the other members that may still use
    // files in the directory.
    Scratch dir;
    void *module = nullptr;
    Hosts hosts;
};

// ---- loading ------------------------------------------------------------------------------------
TEST_F(ImageIo, LoadsEveryDepthToThePixelsOfImageMagick) {
    // Each row names a file, the command that makes it in the scratch directory, and the largest
    // difference allowed per colour byte. Lossless formats must match exactly, also after a
    // reduction of colours, since both sides decode the same reduced file. JPEG gets 3, because
    // two correct decoders may round differently.
    const struct {
        const char *file, *make;
        int tolerance;
    } cases[] = {
        {"p24.ppm", "cp base.ppm p24.ppm", 0},
        {"g8.pgm", "ppmtopgm base.ppm > g8.pgm", 0},
        {"b1.pbm", "ppmtopgm base.ppm | pgmtopbm -threshold > b1.pbm", 0},
        {"b24.bmp", "convert base.ppm BMP3:b24.bmp", 0},
        {"b8.bmp", "pnmquant 200 base.ppm | ppmtobmp -bpp 8 > b8.bmp", 0},
        {"b4.bmp", "pnmquant 16 base.ppm | ppmtobmp -bpp 4 > b4.bmp", 0},
        {"b1.bmp", "ppmtopgm base.ppm | pgmtopbm -threshold | ppmtobmp -bpp 1 > b1.bmp", 0},
        {"c.gif", "convert base.ppm -colors 64 c.gif", 0},
        {"s.gif", "convert base.ppm -colors 200 m.gif && gifsicle --colors 16 m.gif > s.gif", 0},
        {"t24.tif", "convert base.ppm -compress lzw t24.tif", 0},
        {"t8.tif", "ppmtopgm base.ppm | convert - t8.tif", 0},
        {"t1.tif", "ppmtopgm base.ppm | pgmtopbm -threshold | convert - -compress group4 t1.tif", 0},
        {"tp.tif", "convert base.ppm t0.tif && tiffcp -c packbits t0.tif tp.tif", 0},
        // no chroma subsampling: decoders that upsample differently agree
        {"j24.jpg", "cjpeg -quality 92 -sample 1x1 base.ppm > j24.jpg", 3},
        {"j8.jpg", "cjpeg -grayscale -quality 92 base.ppm > j8.jpg", 3},
    };
    // One control loads all the files in turn, so each load also has to replace an image of
    // another depth or format without traces of it.
    YxComTestHost &host = Host();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(Shell("cd " + dir.path + " && " + c.make), 0);
        ASSERT_EQ(LoadFile(host, P(c.file)), 0);
        EXPECT_LE(MaxDifference(Shown(host), Oracle(P(c.file))), c.tolerance);
    }
}

TEST_F(ImageIo, DamagedFilesLeaveNoImage) {
    ASSERT_EQ(Shell("cd " + dir.path + " && convert base.ppm -compress none t.tif && cjpeg base.ppm > j.jpg && "
                    "head -c 1200 t.tif > t1.tif && head -c 700 base.ppm > p1.ppm && head -c 2 j.jpg > j1.jpg && "
                    "printf \"GIF89a\" > g1.gif"),
              0);
    // Files cut off inside their data, or after a bare signature, give 20009; a name that does not
    // exist gives 20010. The cuts are short of the whole picture: its pixels alone take 2553
    // bytes, while t1.tif keeps 1200 and p1.ppm 700.
    const struct {
        const char *name;
        SHORT code;
    } cases[] = {{"t1.tif", 20009}, {"p1.ppm", 20009}, {"j1.jpg", 20009}, {"g1.gif", 20009}, {"none.tif", 20010}};
    YxComTestHost &host = Host();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A good image is loaded before each bad file. Without it the check for an empty control
        // would pass even if a failed load left the old image in place.
        ASSERT_EQ(LoadFile(host, P("base.ppm")), 0);
        EXPECT_EQ(LoadFile(host, P(c.name)), c.code);
        // a failed load leaves the control empty, whatever it showed before
        EXPECT_EQ(Code(host, u"Save", {Str(P("x.ppm").c_str()), I2(kPpm), I2(24), I2(0), I2(0)}), 20002);
    }
}

TEST_F(ImageIo, PagesOfAMultiPageFile) {
    ASSERT_EQ(Shell("cd " + dir.path + " && convert base.ppm -rotate 90 r.ppm && convert base.ppm -negate n.ppm && "
                    "convert base.ppm r.ppm n.ppm pages.tif"),
              0);
    // First page, number of pages asked for, and pages that should arrive from the three in the
    // file. Page 2 with -1 gives pages 2 and 3; asking for 5 from page 1 is cut to 3. Asking for 0
    // is no error: the load answers 0 but leaves nothing to save.
    const struct {
        LONG page, pages;
        int loaded;
    } cases[] = {{1, -1, 3}, {1, 2, 2}, {1, 0, 0}, {2, -1, 2}, {1, 5, 3}};
    YxComTestHost &host = Host();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " pages " << c.pages);
        // Events add up over the life of the host, so they are cleared here to make the FilePage
        // count belong to this load alone.
        host.ClearEvents();
        EXPECT_EQ(LoadFile(host, P("pages.tif"), c.page, c.pages), 0);
        EXPECT_EQ(Count(host, u"FilePage"), c.loaded);
        const std::string gif = P("pages.gif");
        std::remove(gif.c_str());
        const SHORT saved = Code(host, u"Save", {Str(gif.c_str()), I2(kGif), I2(8), I2(0), I2(0)});
        if (!c.loaded) {
            EXPECT_EQ(saved, 20002); // nothing to save
            continue;
        }
        ASSERT_EQ(saved, 0);
        // every page goes into the GIF; the control shows the first asked for
        EXPECT_NE(Output("gifsicle --info " + gif).find(std::to_string(c.loaded) + (c.loaded == 1 ? " image" : " images")),
                  std::string::npos);
        // The control counts pages from 1 and ImageMagick from 0: a load starting at page 2 is
        // compared with pages.tif[1]. The tolerance is 0 although a GIF was just saved, because
        // the reduction to 8 bits must not reach the bitmap in the control.
        EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("pages.tif[" + std::to_string(c.page - 1) + "]"))), 0);
        // to TIFF only the shown bitmap is written
        const std::string tif = P("one.tif");
        std::remove(tif.c_str());
        ASSERT_EQ(Code(host, u"Save", {Str(tif.c_str()), I2(kTif), I2(24), I2(0), I2(0)}), 0);
        // tiffinfo prints one Image Width line for each directory, so the count of these lines is
        // the number of pages. The newline belongs to the output of grep.
        EXPECT_EQ(Output("tiffinfo " + tif + " 2>/dev/null | grep -c \"Image Width\""), "1\n");
    }
    // the list saved as GIF loops for ever while AnimationLoop is on, and carries no loop otherwise
    ASSERT_EQ(LoadFile(host, P("pages.tif"), 1, -1), 0);
    // Both settings save the same loaded list, so the loop extension is the one thing expected to
    // differ. All three images have to be there either way.
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "looping" : "not looping");
        ASSERT_EQ(host.Put(u"AnimationLoop", Bool(loop)), S_OK);
        const std::string gif = P("loop.gif");
        std::remove(gif.c_str());
        ASSERT_EQ(Code(host, u"Save", {Str(gif.c_str()), I2(kGif), I2(8), I2(0), I2(0)}), 0);
        const std::string info = Output("gifsicle --info " + gif);
        EXPECT_NE(info.find("3 images"), std::string::npos) << info;
        EXPECT_EQ(info.find("loop forever") != std::string::npos, loop) << info;
    }
}

TEST_F(ImageIo, HeaderlessDataDescribedInTheLoadInfoEvent) {
    ASSERT_EQ(Shell("cd " + dir.path + " && ppmtopgm base.ppm > g.pgm && convert g.pgm -depth 8 gray:raw.bin"), 0);
    YxComTestHost &host = Host();
    // The handler captures this by reference, so the test can later switch the description off
    // without registering another handler.
    bool describe = true;
    // The description is given by setting properties from inside the event, while the load waits
    // for the handler to return. The values fit raw.bin: 37 * 23 = 851 bytes, one per pixel,
    // starting at offset 0 with the top row first.
    host.OnEvent(u"LoadInfo", [&](YxComTestHost &h, DISPID, VARIANT *, UINT) {
        if (!describe) return;
        h.Put(u"LoadInfoFormat", I2(FILE_RAW));
        h.Put(u"LoadInfoWidth", R4(37));
        h.Put(u"LoadInfoHeight", R4(23));
        h.Put(u"LoadInfoBits", I2(8));
        h.Put(u"LoadInfoOffset", I4(0));
        h.Put(u"LoadInfoFlags", I4(LOADINFO_TOPLEFT | LOADINFO_PALETTE));
    });
    // Raw grey bytes carry no signature by which a format could be recognised, and LoadFile passes
    // format 0, so the raw format is named here.
    ASSERT_EQ(host.Put(u"PreferredLoadFormat", I2(FILE_RAW)), S_OK);
    ASSERT_EQ(LoadFile(host, P("raw.bin")), 0);
    EXPECT_GE(Count(host, u"LoadInfo"), 1);
    // rawtopgm is told the same width and height as the handler gives. Its output is a grey PGM,
    // which ppmtoppm turns into the P6 form that ParsePpm accepts.
    const Pixels oracle = ParsePpm(Output("rawtopgm 37 23 " + P("raw.bin") + " | ppmtoppm"));
    ASSERT_EQ(oracle.width, 37);
    EXPECT_EQ(MaxDifference(Shown(host), oracle), 0);
    // a handler that leaves the format at 0 fails the load, and the control is empty
    describe = false;
    // The format set by the earlier event would still be there, so it is put back to 0 now that
    // the handler leaves the properties alone.
    ASSERT_EQ(host.Put(u"LoadInfoFormat", I2(0)), S_OK);
    EXPECT_EQ(LoadFile(host, P("raw.bin")), 20009);
    EXPECT_EQ(Code(host, u"Save", {Str(P("x.ppm").c_str()), I2(kPpm), I2(24), I2(0), I2(0)}), 20002);
}

TEST_F(ImageIo, FileInformationAgreesWithIdentifyAndTiffinfo) {
    ASSERT_EQ(Shell("cd " + dir.path + " && convert base.ppm -units PixelsPerInch -density 150x75 -rotate 90 r.ppm && "
                    "convert base.ppm r.ppm -units PixelsPerInch -density 150x75 info.tif"),
              0);
    YxComTestHost &host = Host();
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        // The two pages have exchanged sizes, 37 by 23 and 23 by 37, so information taken from the
        // wrong page is noticed in the width and height.
        ASSERT_EQ(Code(host, u"GetFileInfo", {Str(P("info.tif").c_str()), I4(page), I4(1)}), 0);
        const std::string id = Output("identify -format \"%w %h %x %y %n\\n\" \"" + P("info.tif") + "[" +
                                      std::to_string(page - 1) + "]\"");
        int w = 0, h = 0, n = 0;
        double x = 0, y = 0;
        // All five values must be read. If identify printed something else, the zeros above would
        // be compared with the control and give misleading failures.
        ASSERT_EQ(std::sscanf(id.c_str(), "%d %d %lf %lf %d", &w, &h, &x, &y, &n), 5) << id;
        EXPECT_EQ(Long(host, u"InfoWidth"), w);
        EXPECT_EQ(Long(host, u"InfoHeight"), h);
        // The tool prints the resolution with decimals while Long delivers a whole number, so the
        // value is rounded to the nearest: 149.99 becomes 150.
        EXPECT_EQ(Long(host, u"InfoXRes"), static_cast<LONG>(x + 0.5));
        EXPECT_EQ(Long(host, u"InfoYRes"), static_cast<LONG>(y + 0.5));
        EXPECT_EQ(Long(host, u"InfoTotalPages"), 2);
        EXPECT_EQ(Long(host, u"InfoPage"), page);
        EXPECT_EQ(Long(host, u"InfoFormat"), FILE_TIF);
        const std::string ti = Output("tiffinfo -0 " + P("info.tif") + " 2>/dev/null");
        int bits = 0, samples = 0;
        // The offsets 13 here and 15 below are the lengths of the searched labels, so atoi starts
        // at the number after them. The control reports bits per pixel, which is the product: 8
        // bits in 3 samples make 24. A label that is missing leaves 0 and fails the comparison.
        if (const char *b = std::strstr(ti.c_str(), "Bits/Sample: ")) bits = std::atoi(b + 13);
        if (const char *s = std::strstr(ti.c_str(), "Samples/Pixel: ")) samples = std::atoi(s + 15);
        EXPECT_EQ(Long(host, u"InfoBits"), bits * samples);
    }
    // the image is not touched; a file that is not there clears the record
    EXPECT_EQ(Code(host, u"GetFileInfo", {Str(P("none.tif").c_str()), I4(1), I4(0)}), 20010);
    EXPECT_EQ(Long(host, u"InfoWidth"), 0);
    // indexes and values outside their ranges
    VARIANT r;
    VariantInit(&r);
    // No load resolutions have been fetched yet, so even index 0 is outside the list. The same
    // index works further down, once GetLoadResolution has filled in one entry.
    EXPECT_EQ(host.Get(u"LoadResolutionWidth", &r, {I2(0)}), DISP_E_EXCEPTION);
    EXPECT_EQ(host.Put(u"PDFDisplayDepth", I4(16)), DISP_E_EXCEPTION);
    EXPECT_EQ(host.Put(u"RasterizeViewMode", I2(4)), DISP_E_EXCEPTION);
    EXPECT_EQ(host.Put(u"WMFResolution", I4(-1)), DISP_E_EXCEPTION);
    EXPECT_EQ(host.Put(u"PCDRes", I2(6)), S_OK); // reported, not raised, with method errors off
    // The refused 6 was not stored, although the put itself answered S_OK.
    EXPECT_EQ(Long(host, u"PCDRes"), 3);
    // a Photo CD load resolution names its resolution index
    EXPECT_EQ(Code(host, u"SetLoadResolution", {I2(FILE_PCD), R4(384), R4(256)}), 0);
    EXPECT_EQ(Long(host, u"PCDRes"), 2);
    EXPECT_EQ(Code(host, u"GetLoadResolution", {I2(FILE_PCD)}), 0);
    EXPECT_EQ(Long(host, u"LoadResolutionCount"), 1);
    EXPECT_EQ(Long(host, u"LoadResolutionWidth", {I2(0)}), 384);
    EXPECT_EQ(host.Get(u"LoadResolutionWidth", &r, {I2(1)}), DISP_E_EXCEPTION);
    // The load list raises 380 for a bad index, while the save list raises 381 in
    // SaveOptionsAndTheirRanges. The tests hold on to this difference.
    EXPECT_EQ(host.LastException().scode, YX_CTL_E(380));
    // An index of 6 is answered with false here and does not raise, unlike a bad index into the
    // resolution list.
    EXPECT_EQ(host.Get(u"InfoPCDRes", &r, {I2(6)}), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_FALSE);
}

// ---- saving --------------------------------------------------------------------------------------
TEST_F(ImageIo, TagsStagedAndWrittenReadByTiffdump) {
    YxComTestHost &host = Host();
    ASSERT_EQ(LoadFile(host, P("base.ppm")), 0);
    const std::string tif = P("tags.tif");
    ASSERT_EQ(Code(host, u"Save", {Str(tif.c_str()), I2(kTif), I2(24), I2(0), I2(0)}), 0);
    VARIANT longs = Bytes(std::string("\x01\x02\x03", 3)); // bytes convert element by element
    EXPECT_EQ(Code(host, u"SetTag", {I4(50000), I2(TAG_LONG), I4(3), longs}), 0);
    // For text the count passed is 0 and the length comes from the string itself. The control then
    // reports 3 for it, while the file holds 4 because a TIFF text includes its closing zero.
    EXPECT_EQ(Code(host, u"SetTag", {I4(50001), I2(TAG_ASCII), I4(0), Str("abc")}), 0);
    EXPECT_EQ(Code(host, u"SetTag", {I4(50002), I2(TAG_SHORT), I4(1), I4(777)}), 0);
    // Four calls that must stage nothing: the type 13, a count of 0 for a type other than text, a
    // tag number above the 65535 that fits the 16 bits of a TIFF tag, and two bytes offered for
    // four elements.
    EXPECT_EQ(Code(host, u"SetTag", {I4(50003), I2(13), I4(1), I4(1)}), 20140);
    EXPECT_EQ(Code(host, u"SetTag", {I4(50003), I2(TAG_LONG), I4(0), I4(1)}), 20140);
    EXPECT_EQ(Code(host, u"SetTag", {I4(70000), I2(TAG_LONG), I4(1), I4(1)}), 20140);
    EXPECT_EQ(Code(host, u"SetTag", {I4(50004), I2(TAG_LONG), I4(4), Bytes("ab")}), 20140); // too few
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"GetTagCount", {I4(50001)}, &r), S_OK);
    EXPECT_EQ(r.lVal, 3); // the text, not its zero
    ASSERT_EQ(Code(host, u"WriteTag", {Str(tif.c_str()), I4(1)}), 0);
    const std::string dump = Output("tiffdump " + tif);
    EXPECT_NE(dump.find("50000 (0xc350) LONG (4) 3<1 2 3>"), std::string::npos) << dump;
    EXPECT_NE(dump.find("50001 (0xc351) ASCII (2) 4<abc\\0>"), std::string::npos) << dump;
    EXPECT_NE(dump.find("50002 (0xc352) SHORT (3) 1<777>"), std::string::npos) << dump;
    // read back into the last-tag state
    EXPECT_EQ(Code(host, u"ReadTag", {Str(tif.c_str()), I4(1), I4(50000)}), 0);
    // Tag number 0 asks the getters for the tag last read from a file and not for one staged by
    // SetTag. ReadTag must therefore come first, and it refuses 0 itself, as tested below.
    EXPECT_EQ(Code(host, u"GetTagType", {I4(0)}), TAG_LONG);
    VariantClear(&r);
    ASSERT_EQ(host.Call(u"GetTagData", {I4(0)}, &r), S_OK);
    ASSERT_EQ(r.vt, VT_ARRAY | VT_UI4);
    const uint32_t *v = nullptr;
    SafeArrayAccessData(r.parray, reinterpret_cast<void **>(const_cast<uint32_t **>(&v)));
    // One sum checks the three values and their order: 1 + 2 * 10 + 3 * 100 = 321. Exchanged
    // elements give another number.
    EXPECT_EQ(v[0] + v[1] * 10 + v[2] * 100, 321u);
    SafeArrayUnaccessData(r.parray);
    VariantClear(&r);
    EXPECT_EQ(Code(host, u"ReadTag", {Str(tif.c_str()), I4(1), I4(50001)}), 0);
    ASSERT_EQ(host.Call(u"GetTagData", {I4(0)}, &r), S_OK);
    ASSERT_EQ(r.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(r.bstrVal), u"abc");
    VariantClear(&r);
    ASSERT_EQ(host.Call(u"GetTagCount", {I4(0)}, &r), S_OK);
    EXPECT_EQ(r.lVal, 3);
    EXPECT_EQ(Code(host, u"ReadTag", {Str(tif.c_str()), I4(1), I4(0)}), 20140);
    // a staged tag goes away with type 0
    EXPECT_EQ(Code(host, u"SetTag", {I4(50000), I2(0), I4(0), I4(0)}), 0);
    EXPECT_EQ(Code(host, u"SetTag", {I4(50001), I2(0), I4(0), I4(0)}), 0);
    EXPECT_EQ(Code(host, u"SetTag", {I4(50002), I2(0), I4(0), I4(0)}), 0);
}

TEST_F(ImageIo, CommentsReadBackByExiftool) {
    YxComTestHost &host = Host();
    ASSERT_EQ(LoadFile(host, P("base.ppm")), 0);
    ASSERT_EQ(host.Put(u"Comment", Str("Ada Lovelace"), {I2(CMNT_SZARTIST)}), S_OK);
    ASSERT_EQ(host.Put(u"Comment", Str("Yorvex test"), {I2(CMNT_SZDESC)}), S_OK);
    // The aperture is passed as numerator and denominator, 28 and 10, which exiftool later prints
    // as 2.8. It goes in as signed longs and comes back as unsigned ones.
    SAFEARRAY *sa = SafeArrayCreateVector(VT_I4, 0, 2);
    LONG num = 28, den = 10, i0 = 0, i1 = 1;
    SafeArrayPutElement(sa, &i0, &num);
    SafeArrayPutElement(sa, &i1, &den);
    VARIANT fnum;
    VariantInit(&fnum);
    fnum.vt = VT_ARRAY | VT_I4;
    fnum.parray = sa;
    ASSERT_EQ(host.Put(u"Comment", fnum, {I2(CMNT_FNUMBER)}), S_OK);
    // Clearing destroys the array right after the put. The reads and the save below therefore show
    // that the staged comment does not depend on the caller's memory.
    VariantClear(&fnum);
    // the staged values read back by kind
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Get(u"Comment", &r, {I2(CMNT_SZARTIST)}), S_OK);
    ASSERT_EQ(r.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(r.bstrVal), u"Ada Lovelace");
    VariantClear(&r);
    ASSERT_EQ(host.Get(u"Comment", &r, {I2(CMNT_FNUMBER)}), S_OK);
    EXPECT_EQ(r.vt, VT_ARRAY | VT_UI4);
    VariantClear(&r);
    // The comment kinds run from 0 to 178, so 179 and -1 are just outside at either end. These are
    // property accesses, and they raise even though method errors are off.
    EXPECT_EQ(host.Get(u"Comment", &r, {I2(179)}), DISP_E_EXCEPTION);
    EXPECT_EQ(host.Put(u"Comment", Str("x"), {I2(-1)}), DISP_E_EXCEPTION);
    EXPECT_EQ(host.Put(u"Comment", Str("x"), {I2(CMNT_EXIFVERSION)}), DISP_E_EXCEPTION) << "too few bytes";
    const std::string jpg = P("c.jpg");
    ASSERT_EQ(Code(host, u"Save", {Str(jpg.c_str()), I2(FILE_EXIF_JPEG), I2(24), I2(90), I2(0)}), 0);
    // With -s exiftool prints the tag names padded to a fixed column, so the expected strings
    // below contain the exact run of blanks before the colon.
    const std::string ex = Output("exiftool -s -Artist -ImageDescription -FNumber " + jpg);
    EXPECT_NE(ex.find("Artist                          : Ada Lovelace"), std::string::npos) << ex;
    EXPECT_NE(ex.find("ImageDescription                : Yorvex test"), std::string::npos) << ex;
    EXPECT_NE(ex.find("FNumber                         : 2.8"), std::string::npos) << ex;
    // and read from the file
    ASSERT_EQ(host.Call(u"ReadComment", {Str(jpg.c_str()), I4(1), I2(CMNT_SZARTIST)}, &r), S_OK);
    ASSERT_EQ(r.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(r.bstrVal), u"Ada Lovelace");
    VariantClear(&r);
    // Putting an empty variant takes a staged comment away again.
    for (int i : {CMNT_SZARTIST, CMNT_SZDESC, CMNT_FNUMBER}) host.Put(u"Comment", VARIANT{}, {I2(static_cast<SHORT>(i))});
}

// Every comment read with none staged: text kinds answer an empty text (an
// empty value has no bytes to scan), the others an empty value.
TEST_F(ImageIo, CommentsWithNoneStaged) {
    YxComTestHost &host = Host();
    for (SHORT i = 0; i <= 178; ++i) {
        // Each kind is emptied first, so the answer read next is the one for a comment that is not
        // staged.
        host.Put(u"Comment", VARIANT{}, {I2(i)});
        VARIANT r;
        VariantInit(&r);
        ASSERT_EQ(host.Get(u"Comment", &r, {I2(i)}), S_OK) << i;
        if (r.vt == VT_BSTR) EXPECT_EQ(SysStringLen(r.bstrVal), 0u) << i;
        VariantClear(&r);
    }
}

TEST_F(ImageIo, PagesDeletedAndStampsSaved) {
    ASSERT_EQ(Shell("cd " + dir.path + " && convert base.ppm base.ppm base.ppm three.tif"), 0);
    YxComTestHost &host = Host();
    // The three pages are identical, so this test shows that one page went and the file stayed
    // readable, not which page was removed.
    ASSERT_EQ(Code(host, u"DeletePage", {Str(P("three.tif").c_str()), I4(2)}), 0);
    EXPECT_EQ(Output("tiffinfo " + P("three.tif") + " 2>/dev/null | grep -c \"Image Width\""), "2\n");
    ASSERT_EQ(LoadFile(host, P("base.ppm")), 0);
    // Width, height and depth of the stamp are the last three arguments. Plain TIFF is refused
    // with 20016. The two JPEG saves below both succeed with the same 16 by 10, yet the Exif JPEG
    // ends up with a stamp of 160 by 120.
    EXPECT_EQ(Code(host, u"SaveWithStamp", {Str(P("s.tif").c_str()), I2(kTif), I2(24), I2(0), R4(16), R4(10), I2(24)}),
              20016);
    const std::string jpg = P("stamp.jpg");
    ASSERT_EQ(Code(host, u"SaveWithStamp", {Str(jpg.c_str()), I2(FILE_EXIF_JPEG), I2(24), I2(90), R4(16), R4(10), I2(24)}),
              0);
    // Exif JPEG thumbnails have the format's own size; Exif TIFF takes the size given
    EXPECT_EQ(Output("exiftool -b -ThumbnailImage " + jpg + " | identify -format \"%w %h\" -"), "160 120");
    const std::string exif = P("stamp2.jpg");
    ASSERT_EQ(Code(host, u"SaveWithStamp", {Str(exif.c_str()), I2(kJpeg), I2(24), I2(90), R4(16), R4(10), I2(24)}), 0);
    EXPECT_EQ(Output("exiftool -b -ThumbnailTIFF " + exif + " | identify -format \"%w %h\" -"), "16 10");
}

TEST_F(ImageIo, SaveAtAnOffsetKeepsTheBytesBefore) {
    std::string before(5000, '\0');
    // The fixed seed makes the 5000 bytes the same in each run, while still leaving no regular
    // pattern in which a shifted or overwritten byte could hide.
    std::mt19937 rng(5);
    for (char &c : before) c = static_cast<char>(rng());
    {
        // The inner block closes the stream, which writes out its buffer, before cp reads the
        // file. The same construction is used in the other tests that hand a file to a tool.
        std::ofstream f(P("host.bin"), std::ios::binary);
        f.write(before.data(), static_cast<std::streamsize>(before.size()));
    }
    ASSERT_EQ(Shell("cp " + P("host.bin") + " " + P("orig.bin")), 0);
    YxComTestHost &host = Host();
    ASSERT_EQ(LoadFile(host, P("base.ppm")), 0);
    // Both settings have to give the same result, since a save that reports progress must respect
    // the offset too. The second round writes over the JPEG of the first.
    for (bool progress : {false, true}) {
        SCOPED_TRACE(progress);
        ASSERT_EQ(host.Put(u"EnableProgressEvent", Bool(progress)), S_OK);
        ASSERT_EQ(Code(host, u"SaveOffset", {Str(P("host.bin").c_str()), I4(1000), I2(kJpeg), I2(24), I2(90), I2(0)}), 0);
        EXPECT_EQ(Shell("cmp -n 1000 " + P("host.bin") + " " + P("orig.bin")), 0);
        // The file was 5000 bytes long before, so old bytes may follow the JPEG. This length cuts
        // out the image alone: tail counts from 1, so +1001 skips the first 1000 bytes, and head
        // stops after the bytes written.
        const LONG written = Long(host, u"FileSizeWritten");
        ASSERT_GT(written, 100);
        const std::string decoded =
            Output("tail -c +1001 " + P("host.bin") + " | head -c " + std::to_string(written) + " | djpeg -pnm");
        const Pixels p = ParsePpm(decoded);
        EXPECT_EQ(p.width, 37);
        EXPECT_EQ(p.height, 23);
    }
    EXPECT_EQ(Code(host, u"SaveOffset", {Str(P("host.bin").c_str()), I4(-1), I2(kJpeg), I2(24), I2(90), I2(0)}), 20013);
}

TEST_F(ImageIo, SaveOptionsAndTheirRanges) {
    YxComTestHost &host = Host();
    ASSERT_EQ(LoadFile(host, P("base.ppm")), 0);
    // A count of 2 makes the indexes 0 and 1 valid; index 2 is the first one outside.
    ASSERT_EQ(host.Put(u"SaveResolutionCount", I2(2)), S_OK);
    ASSERT_EQ(host.Put(u"SaveResolutionWidth", R4(10), {I2(1)}), S_OK);
    EXPECT_EQ(Long(host, u"SaveResolutionWidth", {I2(1)}), 10);
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(host.Get(u"SaveResolutionWidth", &r, {I2(2)}), DISP_E_EXCEPTION);
    EXPECT_EQ(host.LastException().scode, YX_CTL_E(381));
    // a count above 29 saves with no resolution list
    ASSERT_EQ(host.Put(u"SaveResolutionCount", I2(40)), S_OK);
    EXPECT_EQ(Code(host, u"Save", {Str(P("r.tif").c_str()), I2(kTif), I2(24), I2(0), I2(0)}), 0);
    // least-significant bit first: the fill order libtiff reports
    ASSERT_EQ(host.Put(u"SaveLSB", Bool(true)), S_OK);
    ASSERT_EQ(host.Put(u"SavePad4", Bool(false)), S_OK);
    // The order of bits within a byte is visible in the pixels only at 1 bit per pixel, so the
    // picture is reduced to black and white before the save.
    ASSERT_EQ(Shell("cd " + dir.path + " && ppmtopgm base.ppm | pgmtopbm -threshold > m.pbm"), 0);
    ASSERT_EQ(LoadFile(host, P("m.pbm")), 0);
    ASSERT_EQ(Code(host, u"Save", {Str(P("lsb.tif").c_str()), I2(kTif), I2(1), I2(0), I2(0)}), 0);
    EXPECT_NE(Output("tiffinfo " + P("lsb.tif") + " 2>/dev/null").find("FillOrder: lsb-to-msb"), std::string::npos);
    // ImageMagick follows the fill order given in the file. The match shows that the bits were
    // really reversed and not just the tag written: one without the other would scramble the
    // pixels.
    EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("lsb.tif"))), 0);
}

TEST_F(ImageIo, SaveOfATurnedBitmapWithProgressKeepsItsView) {
    YxComTestHost &host = Host();
    // The option -orient only writes the orientation tag. The stored rows stay 37 by 23, and
    // turning them is left to the reader.
    ASSERT_EQ(Shell("cd " + dir.path + " && convert base.ppm -orient RightTop turned.tif"), 0);
    ASSERT_EQ(host.Put(u"LoadUseViewPerspective", Bool(true)), S_OK);
    ASSERT_EQ(LoadFile(host, P("turned.tif")), 0);
    // The control has its own numbering: this orientation, first row at the right and first column
    // at the top, is 6 in TIFF and 4 here.
    EXPECT_EQ(Long(host, u"InfoViewPerspective"), 4);
    // a stored view perspective 4 exchanges the sizes
    EXPECT_EQ(Long(host, u"InfoWidth"), 23);
    ASSERT_EQ(host.Put(u"EnableProgressEvent", Bool(true)), S_OK);
    host.ClearEvents();
    ASSERT_EQ(Code(host, u"Save", {Str(P("t.jpg").c_str()), I2(kJpeg), I2(24), I2(90), I2(0)}), 0);
    EXPECT_GT(Count(host, u"ProgressStatus"), 0);
    const std::string id = Output("identify -format \"%w %h\" " + P("t.jpg"));
    // The JPEG holds the pixels already turned, so its sizes are exchanged. That turn must not be
    // left behind in the control's own bitmap, which the TIFF below checks.
    EXPECT_EQ(id, "23 37");
    // the control's bitmap still has its view: a TIFF keeps the perspective
    ASSERT_EQ(Code(host, u"Save", {Str(P("t2.tif").c_str()), I2(kTif), I2(24), I2(0), I2(0)}), 0);
    EXPECT_NE(Output("tiffinfo " + P("t2.tif") + " 2>/dev/null").find("Orientation: row 0 rhs, col 0 top"),
              std::string::npos);
}

// ---- memory, arrays and feeds ------------------------------------------------------------------------
TEST_F(ImageIo, ArraysRoundTripAndTheirEdges) {
    YxComTestHost &host = Host();
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"ArraySize", {Str("abc")}, &r), S_OK);
    EXPECT_EQ(r.lVal, 4);
    SAFEARRAY *longs = SafeArrayCreateVector(VT_I4, 0, 3);
    VARIANT lv;
    VariantInit(&lv);
    lv.vt = VT_ARRAY | VT_I4;
    lv.parray = longs;
    ASSERT_EQ(host.Call(u"ArraySize", {lv}, &r), S_OK);
    // An array of longs counts as 0, neither its 3 elements nor its 12 bytes; a text, above, does
    // get a size.
    EXPECT_EQ(r.lVal, 0);
    VariantClear(&lv);
    // no bitmap: an empty result (raised with method errors on)
    ASSERT_EQ(host.Call(u"SaveArray", {I2(kBmp), I2(24), I2(0)}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_EMPTY);
    // The same call as before, now with exceptions: the code 20002 that left an empty result
    // appears as the exception's scode. The property is switched back at once, because the calls
    // below compare returned codes.
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    EXPECT_EQ(host.Call(u"SaveArray", {I2(kBmp), I2(24), I2(0)}, &r), DISP_E_EXCEPTION);
    EXPECT_EQ(host.LastException().scode, YX_CTL_E(20002));
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    const std::string file = ReadFile(P("base.ppm"));
    // The last argument is the size to read from the array, and 0 is refused instead of meaning
    // the whole array.
    EXPECT_EQ(Code(host, u"LoadArray", {Bytes(file), I2(0), I4(1), I4(1), I4(0)}), 20013);
    // a size beyond the array loads the array
    ASSERT_EQ(Code(host, u"LoadArray", {Bytes(file), I2(0), I4(1), I4(1), I4(1 << 20)}), 0);
    EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("base.ppm"))), 0);
    ASSERT_EQ(host.Call(u"SaveArray", {I2(kBmp), I2(24), I2(0)}, &r), S_OK);
    const std::string bmp = FromBytes(r);
    VariantClear(&r);
    {
        std::ofstream f(P("arr.bmp"), std::ios::binary);
        f << bmp;
    }
    EXPECT_EQ(MaxDifference(ParsePpm(Output("bmptopnm " + P("arr.bmp"))), Oracle(P("base.ppm"))), 0);
}

TEST_F(ImageIo, FeedsInRandomPiecesEqualLoad) {
    ASSERT_EQ(Shell("cd " + dir.path + " && cjpeg -quality 90 base.ppm > f.jpg && convert base.ppm f.tif"), 0);
    YxComTestHost &host = Host();
    // Feeding without a started feed is an error, but stopping one is not, so a caller may always
    // call StopFeedLoad to tidy up.
    EXPECT_EQ(Code(host, u"FeedLoad", {Bytes("x"), I4(1)}), 20007);
    EXPECT_EQ(Code(host, u"StopFeedLoad", {}), 0);
    std::mt19937 rng(11);
    for (const char *name : {"f.jpg", "f.tif", "base.ppm"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(LoadFile(host, P(name)), 0);
        // The reference is what the control showed after a plain load, not the picture of
        // ImageMagick. Both sides then use the same decoder, and even the JPEG has to match to the
        // last bit.
        const Pixels loaded = Shown(host);
        const std::string data = ReadFile(P(name));
        ASSERT_EQ(Code(host, u"StartFeedLoad", {I2(0), I4(1), I4(1)}), 0);
        SHORT code = 0;
        for (size_t at = 0; at < data.size() && code == 0;) {
            // Pieces of 1 to 700 bytes, the last one cut to what remains. They split headers and
            // rows at arbitrary places, so the decoder has to wait for more data in the middle of
            // a field. The fixed seed repeats the same cuts.
            const size_t n = std::min<size_t>(data.size() - at, 1 + rng() % 700);
            code = Code(host, u"FeedLoad", {Bytes(data.substr(at, n)), I4(static_cast<LONG>(n))});
            at += n;
        }
        ASSERT_EQ(code, 0);
        EXPECT_EQ(Code(host, u"StopFeedLoad", {}), 0);
        EXPECT_EQ(MaxDifference(Shown(host), loaded), 0);
    }
}

TEST_F(ImageIo, BoundBlobsFedWhole) {
    const std::string image = ReadFile(P("base.ppm"));
    // Four bytes, lowest first: 24 becomes 18 00 00 00 in hex. The braces build the string from a
    // list of characters, so zero bytes are kept and don't end it.
    auto le = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // A marker is 24 bytes: the 8 bytes of the tag, then offset and length of the image, then
    // offset and length of a second range. Offsets count from the start of the blob, so an image
    // right behind a leading marker starts at 24.
    auto marker = [&](uint32_t io, uint32_t il, uint32_t ao, uint32_t al) {
        return std::string("DoDODOVA") + le(io) + le(il) + le(ao) + le(al);
    };
    const uint32_t n = static_cast<uint32_t>(image.size());
    // In the last row 0xFFFFFFF0 + 0x20 is 0x10 once it wraps in 32 bits, which looks like a small
    // valid end. The check must notice the overflow and not compare the wrapped sum with the size.
    const struct {
        std::string blob;
        SHORT code;
    } cases[] = {
        {marker(24, n, 0, 0) + image, 0},                  // the marker first: the image follows it
        {image + marker(0, n, n, 0), 0},                    // the marker last: fed whole
        {marker(8, n, 0, 0) + image, 20007},                // an image inside the marker
        {marker(0xFFFFFFF0u, 0x20, 0, 0) + image, 20007},   // a range that wraps in 32 bits
    };
    YxComTestHost &host = Host();
    for (const auto &c : cases) {
        ASSERT_EQ(Code(host, u"StartFeedLoad", {I2(0), I4(1), I4(1)}), 0);
        // A refusal may come when the blob is fed or only when the feed is stopped, so one
        // variable collects whichever code appears first.
        SHORT code = Code(host, u"FeedLoad", {Bytes(c.blob), I4(static_cast<LONG>(c.blob.size()))});
        if (code == 0) code = Code(host, u"StopFeedLoad", {});
        EXPECT_EQ(code, c.code);
        if (!c.code) EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("base.ppm"))), 0);
    }
}

TEST(BoundMarker, RangesMustLieInsideTheBlob) {
    // Builds a blob of the given size from filler bytes and writes the marker over the first or
    // the last 24 of them, so the size does not change.
    auto blob = [](uint32_t io, uint32_t il, uint32_t ao, uint32_t al, size_t size, bool atEnd) {
        std::string b(size, 'x');
        BYTE m[24];
        WriteBoundMarker(m, BoundMarker{io, il, ao, al});
        b.replace(atEnd ? size - 24 : 0, 24, reinterpret_cast<const char *>(m), 24);
        return b;
    };
    // With 100 bytes a marker at the end starts at 76, so the image range 0 to 76 just fits and 77
    // does not. A marker at the start ends at 24, so 24 is the first allowed offset and 23 is not.
    // The result is 1 for a usable marker, 0 for none, and -7 for a marker whose ranges are wrong.
    const struct {
        std::string data;
        int found;
        uint32_t imageLength;
    } cases[] = {
        {blob(0, 76, 76, 0, 100, true), 1, 76},
        {blob(24, 50, 74, 2, 100, false), 1, 50},
        {blob(0, 77, 77, 0, 100, true), -7, 0},                   // into the marker at the end
        {blob(23, 10, 0, 0, 100, false), -7, 0},                  // into the marker at the start
        {blob(0, 10, 0xFFFFFFFFu, 2, 100, true), -7, 0},          // a sum past 32 bits
        {blob(0xFFFFFFFFu, 1, 0, 0, 100, false), -7, 0},
        {std::string(23, 'x'), 0, 0},                              // shorter than a marker
        {std::string(100, 'x'), 0, 0},                             // no tag: one image file
    };
    for (const auto &c : cases) {
        BoundMarker m;
        EXPECT_EQ(FindBoundMarker(reinterpret_cast<const BYTE *>(c.data.data()), c.data.size(), &m), c.found);
        if (c.found == 1) EXPECT_EQ(m.imageLength, c.imageLength);
    }
}

TEST_F(ImageIo, ANewFeedOrTheControlsEndStopsARunningFeed) {
    const std::string data = ReadFile(P("base.ppm"));
    YxComTestHost &host = Host();
    ASSERT_EQ(Code(host, u"StartFeedLoad", {I2(0), I4(1), I4(1)}), 0);
    // Forty bytes cover the header and a few pixels, so the decoder is left in the middle of the
    // picture, waiting for data, when the next feed starts.
    ASSERT_EQ(Code(host, u"FeedLoad", {Bytes(data.substr(0, 40)), I4(40)}), 0);
    // the running feed ends before the new one starts
    ASSERT_EQ(Code(host, u"StartFeedLoad", {I2(0), I4(1), I4(1)}), 0);
    ASSERT_EQ(Code(host, u"FeedLoad", {Bytes(data), I4(static_cast<LONG>(data.size()))}), 0);
    EXPECT_EQ(Code(host, u"StopFeedLoad", {}), 0);
    EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("base.ppm"))), 0);
    // a control destroyed while its feed runs
    YxComTestHost &other = Host();
    ASSERT_EQ(Code(other, u"StartFeedLoad", {I2(0), I4(1), I4(1)}), 0);
    ASSERT_EQ(Code(other, u"FeedLoad", {Bytes(data.substr(0, 100)), I4(100)}), 0);
    // No assertion follows because returning is the point: the end of the control has to bring
    // down a feed that still waits for data, without a hang or a crash.
    other.Destroy();
}

TEST_F(ImageIo, GlobalMemoryBlocks) {
    const std::string data = ReadFile(P("base.ppm"));
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, data.size());
    std::memcpy(GlobalLock(mem), data.data(), data.size());
    GlobalUnlock(mem);
    // Handles cross the automation interface as 32-bit numbers, so this works for handles whose
    // value fits in 32 bits.
    const LONG handle = static_cast<LONG>(reinterpret_cast<uintptr_t>(mem));
    YxComTestHost &host = Host();
    ASSERT_EQ(Code(host, u"GetMemoryInfo", {I4(handle), I4(1), I4(static_cast<LONG>(data.size()))}), 0);
    EXPECT_EQ(Long(host, u"InfoWidth"), 37);
    // a size past the block is refused, not read
    EXPECT_EQ(Code(host, u"LoadMemory", {I4(handle), I2(0), I4(1), I4(1), I4(static_cast<LONG>(data.size()) + 4096)}),
              20007);
    ASSERT_EQ(Code(host, u"LoadMemory", {I4(handle), I2(0), I4(1), I4(1), I4(static_cast<LONG>(data.size()))}), 0);
    EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("base.ppm"))), 0);
    // The test allocated the block and frees it after the last load from it; the control only
    // reads it.
    GlobalFree(mem);
    EXPECT_EQ(Code(host, u"LoadMemory", {I4(0), I2(0), I4(1), I4(1), I4(10)}), 20013);
}

// ---- drops ----------------------------------------------------------------------------------------
TEST_F(ImageIo, DroppedFilesLoadTheFirst) {
    ASSERT_EQ(Shell("cd " + dir.path + " && convert base.ppm -negate n.ppm && echo nothing > junk.xyz"), 0);
    YxComTestHost &host = Host();
    DWORD effect = DROPEFFECT_COPY;
    // not allowed: the window takes no drops
    host.ClearEvents();
    host.DragFiles({P("base.ppm")}, 5, 5, &effect);
    EXPECT_EQ(Count(host, u"OLEDropFile"), 0);
    EXPECT_EQ(Code(host, u"Save", {Str(P("x.ppm").c_str()), I2(kPpm), I2(24), I2(0), I2(0)}), 20002);
    ASSERT_EQ(host.Put(u"OLEDropAllowed", Bool(true)), S_OK);
    // On the way in this holds the effects the source offers, on the way out the one the control
    // chose. With copy and move both offered, the answer must be copy alone, so that a source
    // never deletes its files.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(host.DragFiles({P("n.ppm"), P("base.ppm"), P("junk.xyz")}, 5, 5, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    // Three files are dropped, but there is a single event and only the first file is loaded.
    EXPECT_EQ(Count(host, u"OLEDropFile"), 1);
    EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("n.ppm"))), 0);
    // a file of no known format: the Error event, no result to wait for
    host.ClearEvents();
    effect = DROPEFFECT_COPY;
    ASSERT_EQ(host.DragFiles({P("junk.xyz")}, 5, 5, &effect), S_OK);
    EXPECT_EQ(Count(host, u"OLEDropFile"), 1);
    // The drop itself still answers S_OK for a file that can't be read. The failure is found only
    // in the Error event, whose first argument carries the code 20009 as a 16-bit integer.
    bool error = false;
    for (const auto &e : host.Events())
        if (e.name == u"Error" && !e.args.empty() && e.args[0].vt == VT_I2 && e.args[0].iVal == 20009) error = true;
    EXPECT_TRUE(error);
    // without auto-load the image stays
    ASSERT_EQ(LoadFile(host, P("base.ppm")), 0);
    ASSERT_EQ(host.Put(u"OLEDropAutoLoad", Bool(false)), S_OK);
    host.ClearEvents();
    ASSERT_EQ(host.DragFiles({P("n.ppm")}, 5, 5, &effect), S_OK);
    EXPECT_EQ(Count(host, u"OLEDropFile"), 1);
    EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("base.ppm"))), 0);
}

} // namespace
} // namespace imageio_test

namespace imageio_test {
namespace {

// ---- Windows objects ------------------------------------------------------------------------------
std::string DibAsBmpFile(HGLOBAL dib) {
    const BYTE *p = static_cast<const BYTE *>(GlobalLock(dib));
    const size_t size = GlobalSize(dib);
    // Distance from the start of the block to the pixels, past the header and any colour table.
    // The BMP header below needs it.
    const size_t bits = DibBitsOffset(p);
    std::string file = "BM";
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) file += static_cast<char>(v >> (8 * i));
    };
    // A BMP file header has 14 bytes: the letters BM, the file size, four reserved zero bytes and
    // the offset of the pixels. With a 40-byte info header and no colour table the offset comes to
    // 14 + 40 = 54.
    le(static_cast<uint32_t>(14 + size), 4);
    le(0, 4);
    le(static_cast<uint32_t>(14 + bits), 4);
    file.append(reinterpret_cast<const char *>(p), size);
    GlobalUnlock(dib);
    return file;
}

Pixels ReadDc(HDC dc, int w, int h) {
    Pixels p;
    p.width = w, p.height = h;
    p.rgb.resize(size_t(w) * h * 3);
    // A failed read gives an empty picture, which MaxDifference reports as 1000, so two failed
    // reads don't pass as equal.
    if (!YxTestReadDc(dc, 0, 0, w, h, reinterpret_cast<BYTE *>(p.rgb.data()))) return Pixels{};
    return p;
}

TEST_F(ImageIo, ClipboardAndDibsRoundTrip) {
    ASSERT_EQ(Shell("cd " + dir.path + " && convert base.ppm -negate n.ppm"), 0);
    YxComTestHost &host = Host();
    ASSERT_EQ(LoadFile(host, P("base.ppm")), 0);
    ASSERT_EQ(Code(host, u"Copy", {I2(1 | 2)}), 0);
    // The value 16384 only asks whether something can be pasted, and a nonzero answer means yes.
    // With an empty clipboard the same call gives 0, as DeviceBitmapsCaptureAndTheClipboardState
    // checks.
    EXPECT_NE(Code(host, u"Paste", {I2(16384)}), 0);
    // The negative goes in between so that a paste doing nothing would be noticed. Without it the
    // control would already show the expected picture.
    ASSERT_EQ(LoadFile(host, P("n.ppm")), 0);
    ASSERT_EQ(Code(host, u"Paste", {I2(0)}), 0);
    EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("base.ppm"))), 0);
    // a DIB with a file header in front is a BMP file
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"GetDIB", {}, &r), S_OK);
    VariantChangeType(&r, &r, 0, VT_I4);
    // The step through uint32_t prevents sign extension: a handle with its top bit set is a
    // negative LONG and would become a different pointer in 64 bits.
    HGLOBAL dib = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(r.lVal)));
    ASSERT_NE(dib, nullptr);
    {
        std::ofstream f(P("dib.bmp"), std::ios::binary);
        f << DibAsBmpFile(dib);
    }
    EXPECT_EQ(MaxDifference(ParsePpm(Output("bmptopnm " + P("dib.bmp"))), Oracle(P("base.ppm"))), 0);
    EXPECT_EQ(Code(host, u"SetDIB", {I4(0)}), 20002);
    ASSERT_EQ(Code(host, u"SetDIB", {I4(r.lVal)}), 0);
    EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("base.ppm"))), 0);
    // The handle from GetDIB belongs to the caller and still does after SetDIB, so the test frees
    // it.
    GlobalFree(dib);
}

TEST_F(ImageIo, RenderOnAPrinterAndThroughAPicture) {
    YxTestPrinter prn{"IoPrinter", nullptr, 24, 96, 200, 150};
    ASSERT_TRUE(YxTestAddPrinter(&prn));
    YxComTestHost &host = Host();
    ASSERT_EQ(LoadFile(host, P("base.ppm")), 0);
    HDC dc = CreateDCA("winspool", "IoPrinter", "LPT1:", nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA di{sizeof(DOCINFOA), "render", nullptr, nullptr, 0};
    // The number of jobs so far is also the index of the next one, since indexes count from 0. It
    // has to be taken before StartDocA adds the job.
    const int job = YxTestPrintJobCount();
    ASSERT_GT(StartDocA(dc, &di), 0);
    StartPage(dc);
    ASSERT_EQ(Code(host, u"Render", {I4(static_cast<LONG>(reinterpret_cast<uintptr_t>(dc))), R4(0), R4(0), R4(74), R4(46)}),
              0);
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    Pixels page;
    page.width = 74, page.height = 46;
    page.rgb.resize(74 * 46 * 3);
    ASSERT_TRUE(YxTestReadPrintPage(job, 0, 0, 0, 74, 46, reinterpret_cast<BYTE *>(page.rgb.data())));
    // The target of 74 by 46 is exactly twice the picture, so each pixel becomes a block of four
    // and -sample, which picks pixels without blending, can be matched with no tolerance. The
    // exclamation mark makes convert take the size as given.
    EXPECT_EQ(MaxDifference(page, ParsePpm(Output("convert " + P("base.ppm") + " -sample 74x46! ppm:-"))), 0);
    // the picture draws what Render draws
    YxTestDevice screen{DT_RASDISPLAY, 24, 37, 23, 96, 96, FALSE, nullptr, 0};
    HDC a = YxTestCreateDevice(&screen), b = YxTestCreateDevice(&screen);
    ASSERT_NE(a, nullptr);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"GetPicture", {}, &r), S_OK);
    ASSERT_EQ(r.vt, VT_DISPATCH);
    IPicture *pic = nullptr;
    ASSERT_EQ(r.pdispVal->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&pic)), S_OK);
    LONG hw = 0, hh = 0;
    pic->get_Width(&hw);
    pic->get_Height(&hh);
    // The size of a picture object is measured in hundredths of a millimetre with the vertical
    // axis pointing up. The source therefore starts at hh and runs by -hh; otherwise the image
    // would come out upside down.
    ASSERT_EQ(pic->Render(a, 0, 0, 37, 23, 0, hh, hw, -hh, nullptr), S_OK);
    ASSERT_EQ(Code(host, u"Render", {I4(static_cast<LONG>(reinterpret_cast<uintptr_t>(b))), R4(0), R4(0), R4(37), R4(23)}), 0);
    EXPECT_EQ(MaxDifference(ReadDc(a, 37, 23), ReadDc(b, 37, 23)), 0);
    EXPECT_EQ(MaxDifference(ReadDc(b, 37, 23), Oracle(P("base.ppm"))), 0);
    // and a picture given back replaces the bitmap
    ASSERT_EQ(LoadFile(host, P("base.ppm")), 0);
    ASSERT_EQ(Code(host, u"SetPicture", {r}), 0);
    EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("base.ppm"))), 0);
    // QueryInterface added a reference of its own beside the one in the variant, so both are given
    // back, here and in the VariantClear below.
    pic->Release();
    VariantClear(&r);
    DeleteDC(a);
    DeleteDC(b);
    YxTestClearPrinters();
}

TEST_F(ImageIo, DeviceContextsHandedOut) {
    YxComTestHost &host = Host();
    ASSERT_EQ(LoadFile(host, P("base.ppm")), 0);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"GetBitmapDC", {}, &r), S_OK);
    VariantChangeType(&r, &r, 0, VT_I4);
    ASSERT_NE(r.lVal, 0);
    // the context draws on the bitmap's own pixels
    HDC bdc = reinterpret_cast<HDC>(static_cast<uintptr_t>(static_cast<uint32_t>(r.lVal)));
    EXPECT_TRUE(PatBlt(bdc, 0, 0, 37, 23, WHITENESS));
    // a second one while the first is out: raised whatever EnableMethodErrors says
    EXPECT_EQ(host.Call(u"GetBitmapDC", {}, &r), DISP_E_EXCEPTION);
    EXPECT_EQ(host.LastException().scode, YX_CTL_E(20002));
    // While the context is out, its bitmap is selected into it, so saving and loading are refused
    // with 20002, the code an empty control gives too. The image is still there, as the save after
    // the release shows.
    EXPECT_EQ(Code(host, u"Save", {Str(P("x.bmp").c_str()), I2(kBmp), I2(24), I2(0), I2(0)}), 20002);
    EXPECT_EQ(LoadFile(host, P("base.ppm")), 20002);
    EXPECT_EQ(Code(host, u"ReleaseBitmapDC", {}), 0);
    // A second release finds nothing to give back and still answers 0.
    EXPECT_EQ(Code(host, u"ReleaseBitmapDC", {}), 0);
    EXPECT_EQ(Code(host, u"Save", {Str(P("x.bmp").c_str()), I2(kBmp), I2(24), I2(0), I2(0)}), 0);
    const Pixels white = Shown(host);
    EXPECT_EQ(white.rgb, std::string(size_t(37) * 23 * 3, '\xFF'));
    VariantClear(&r);
    ASSERT_EQ(host.Call(u"GetClientDC", {}, &r), S_OK);
    VariantChangeType(&r, &r, 0, VT_I4);
    EXPECT_NE(r.lVal, 0);
    EXPECT_EQ(Code(host, u"ReleaseClientDC", {}), 0);
}

TEST_F(ImageIo, PrintJobsOnTheDefaultPrinter) {
    YxComTestHost &host = Host();
    // Clears the default printer, so that PrintStart has nowhere to print. It then answers S_OK
    // with the handle 0, and a caller has to check the handle.
    WriteProfileStringA("windows", "device", "");
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"PrintStart", {}, &r), S_OK);
    VariantChangeType(&r, &r, 0, VT_I4);
    EXPECT_EQ(r.lVal, 0);
    YxTestPrinter prn{"IoDefault", nullptr, 24, 300, 2400, 3300};
    ASSERT_TRUE(YxTestAddPrinter(&prn));
    ASSERT_TRUE(WriteProfileStringA("windows", "device", "IoDefault,winspool,LPT1:"));
    EXPECT_EQ(Long(host, u"PrinterScaleWidth"), 2400);
    ASSERT_EQ(host.Put(u"ScaleMode", I2(5)), S_OK); // inches
    VARIANT f;
    VariantInit(&f);
    ASSERT_EQ(host.Get(u"PrinterScaleHeight", &f), S_OK);
    // The printer has 3300 pixels at 300 per inch, which makes 11 inches. Its width above was read
    // in pixels as 2400.
    EXPECT_FLOAT_EQ(f.fltVal, 11.0f);
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    const int job = YxTestPrintJobCount();
    ASSERT_EQ(host.Call(u"PrintStart", {}, &r), S_OK);
    VariantChangeType(&r, &r, 0, VT_I4);
    ASSERT_NE(r.lVal, 0);
    YxTestPrintJob rec{};
    ASSERT_TRUE(YxTestGetPrintJob(job, &rec));
    EXPECT_STREQ(rec.szDocument, "YORL GRAPHIC");
    // a handle it did not hand out is left alone
    EXPECT_EQ(host.Call(u"PrintNewPage", {I4(r.lVal + 4)}), S_OK);
    EXPECT_EQ(host.Call(u"PrintNewPage", {I4(r.lVal)}), S_OK);
    EXPECT_EQ(host.Call(u"PrintEnd", {I4(r.lVal)}), S_OK);
    EXPECT_EQ(host.Call(u"PrintEnd", {I4(r.lVal)}), S_OK); // already ended: nothing
    ASSERT_TRUE(YxTestGetPrintJob(job, &rec));
    EXPECT_EQ(rec.nState, YX_JOB_DONE);
    // Starting the job opens the first page and the one valid PrintNewPage adds the second. The
    // call with the foreign handle must not have made a third, nor the repeated PrintEnd changed
    // anything.
    EXPECT_EQ(rec.nPages, 2);
    WriteProfileStringA("windows", "device", "");
    YxTestClearPrinters();
}

} // namespace
} // namespace imageio_test

namespace imageio_test {
namespace {

// ---- the image server ----------------------------------------------------------------------------
using yxtest::kServerClass;
using yxtest::TestImageServer;

TEST_F(ImageIo, ImageServerExchange) {
    YxComTestHost &host = Host();
    ASSERT_EQ(LoadFile(host, P("base.ppm")), 0);
    auto *server = new TestImageServer(kServerClass);
    // Objects travel as 32-bit tokens and not as pointers. The cast picks the IOleObject
    // interface, so the token stands for that interface of the object.
    const LONG token = YxComTokenFor(static_cast<IOleObject *>(server));
    ASSERT_GT(token, 0);
    // a value that is no token of a live object is refused, not followed
    EXPECT_EQ(Code(host, u"SetServerBitmap", {I4(token + 1)}), 20013);
    EXPECT_EQ(Code(host, u"SetServerBitmap", {I4(0)}), 20013);
    ASSERT_EQ(Code(host, u"SetServerBitmap", {I4(token)}), 0);
    // the compound file read by olefile: the header, then a BMP file
    {
        std::ofstream f(P("server.stg"), std::ios::binary);
        f << server->StorageBytes();
    }
    ASSERT_EQ(Shell("/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
                    "open(sys.argv[2],\\\"wb\\\").write(o.openstream(\\\"Contents\\\").read())\" " +
                    P("server.stg") + " " + P("contents.bin")),
              0);
    const std::string contents = ReadFile(P("contents.bin"));
    ASSERT_GT(contents.size(), 8u);
    // Eight bytes precede the BMP file: the number 0x12345678 and then 100, both with the lowest
    // byte first. The explicit length is needed because the literal contains zero bytes, which
    // would otherwise end the string early.
    EXPECT_EQ(contents.substr(0, 8), std::string("\x78\x56\x34\x12\x64\x00\x00\x00", 8));
    {
        std::ofstream f(P("server.bmp"), std::ios::binary);
        f << contents.substr(8);
    }
    EXPECT_EQ(MaxDifference(ParsePpm(Output("bmptopnm " + P("server.bmp"))), Oracle(P("base.ppm"))), 0);
    // and back
    ASSERT_EQ(Shell("cd " + dir.path + " && convert base.ppm -negate n.ppm"), 0);
    ASSERT_EQ(LoadFile(host, P("n.ppm")), 0);
    ASSERT_EQ(Code(host, u"GetServerBitmap", {I4(token)}), 0);
    EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("base.ppm"))), 0);
    // a stream without the header, one shorter than it, an object of another class
    server->SetContents("BM not the header");
    EXPECT_EQ(Code(host, u"GetServerBitmap", {I4(token)}), 20009);
    server->SetContents(std::string("\x78\x56\x34\x12", 4));
    EXPECT_EQ(Code(host, u"GetServerBitmap", {I4(token)}), 20009);
    // Same behaviour but a different class identifier. The token is valid, so a refusal with 20013
    // can only come from the check of the class.
    auto *other = new TestImageServer(CLSID{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}});
    const LONG otherToken = YxComTokenFor(static_cast<IOleObject *>(other));
    EXPECT_EQ(Code(host, u"GetServerBitmap", {I4(otherToken)}), 20013);
    // An image is loaded again so that the refusal below can't be mistaken for that of an empty
    // control.
    ASSERT_EQ(LoadFile(host, P("base.ppm")), 0);
    EXPECT_EQ(Code(host, u"SetServerBitmap", {I4(otherToken)}), 20013);
    other->Release();
    server->Release();
}

// ---- the bitmap data path ---------------------------------------------------------------------------
TEST_F(ImageIo, BitmapDataPathFromALoopbackServer) {
    ASSERT_EQ(Shell("cd " + dir.path + " && convert base.ppm -compress lzw web.tif"), 0);
    // a loopback server on a free port, its port written once it listens
    const std::string port = P("port");
    // The server binds port 0 and lets the system choose a free one. It writes the number to a
    // temporary name and then renames the file, so the test, which polls for it, never reads half
    // a number.
    const std::string server =
        "cd " + dir.path + " && exec /usr/bin/python3 -c \"import http.server,socketserver,sys\n"
        "h=http.server.SimpleHTTPRequestHandler\nh.log_message=lambda *a:None\n"
        "s=socketserver.TCPServer((\\\"127.0.0.1\\\",0),h)\nopen(sys.argv[1]+\\\".t\\\",\\\"w\\\").write(str(s.server_address[1]))\n"
        "import os\nos.rename(sys.argv[1]+\\\".t\\\",sys.argv[1])\ns.serve_forever()\" " + port;
    // The shell puts the server in the background and prints its process id. Since env and the
    // inner shell are each replaced by the program they start, the id is that of Python itself,
    // and the kill below reaches the server.
    FILE *proc = popen((g_env + "sh -c '" + server + "' & echo $!").c_str(), "r");
    ASSERT_NE(proc, nullptr);
    char pid[32] = {};
    ASSERT_NE(fgets(pid, sizeof pid, proc), nullptr);
    pclose(proc);
    std::string p;
    // Waits at most 200 times 20 milliseconds, about 4 seconds, for the port file to appear.
    for (int i = 0; i < 200 && p.empty(); ++i) {
        p = ReadFile(port);
        if (p.empty()) usleep(20000);
    }
    ASSERT_FALSE(p.empty());
    YxComTestHost &host = Host();
    host.ClearEvents();
    const std::string url = "http://127.0.0.1:" + p + "/web.tif";
    ASSERT_EQ(host.Put(u"BitmapDataPath", Str(url.c_str())), S_OK);
    // The download runs beside the put and reports through messages, so the test has to pump them.
    // It ends at state 4 or after 10 seconds.
    const bool done = host.PumpUntil([&] {
        for (const auto &e : host.Events())
            if (e.name == u"ReadyStateChange" && !e.args.empty() && e.args[0].lVal == 4) return true;
        return false;
    }, 10000);
    // The server is stopped before the result is asserted, since a failed assertion leaves the
    // test at once and would keep the process running.
    std::system(("kill " + std::string(pid)).c_str());
    ASSERT_TRUE(done);
    std::vector<LONG> states;
    for (const auto &e : host.Events())
        if (e.name == u"ReadyStateChange" && !e.args.empty()) states.push_back(e.args[0].lVal);
    // Only the first state 1, the last state 4 and a minimum of two are fixed; how many states
    // come between depends on how the data arrives.
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.front(), 1);
    EXPECT_EQ(states.back(), 4);
    EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("base.ppm"))), 0);
}

} // namespace
} // namespace imageio_test

namespace imageio_test {
namespace {

TEST_F(ImageIo, ProgressAndPaintingWhileLoading) {
    YxComTestHost &host = Host();
    ASSERT_EQ(Shell("cd " + dir.path + " && convert base.ppm -compress lzw p.tif"), 0);
    ASSERT_EQ(host.Put(u"EnableProgressEvent", Bool(true)), S_OK);
    ASSERT_EQ(host.Put(u"PaintWhileLoad", Bool(true)), S_OK);
    host.ClearEvents();
    // The log covers the load alone, so later drawing can't add to the count of painted strips.
    YxTestGdiLogStart();
    ASSERT_EQ(LoadFile(host, P("p.tif")), 0);
    YxTestGdiLogStop();
    // rows painted as they came, before the load's own repaint
    int rows = 0;
    for (int i = 0; i < YxTestGdiLogCount(); ++i) {
        YxTestGdiLogEntry e{};
        YxTestGdiLogGet(i, &e);
        // Only bitmap draws with the width of this picture count. More than one shows that it was
        // painted in several parts and not once at the end.
        if (e.nKind == YX_GDILOG_STRETCHDIBITS && e.biWidth == 37) ++rows;
    }
    EXPECT_GT(rows, 1);
    std::vector<SHORT> percents;
    for (const auto &e : host.Events())
        if (e.name == u"ProgressStatus" && !e.args.empty()) percents.push_back(e.args[0].iVal);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("base.ppm"))), 0);
    // a handler that turns progress off cancels the load: no error, and no
    // half-loaded page is kept
    host.OnEvent(u"ProgressStatus", [](YxComTestHost &h, DISPID, VARIANT *, UINT) {
        // The property is changed from inside the event, in the middle of the load. As the load
        // then still answers 0, a caller can tell a cancelled load from a complete one only by the
        // empty control, which the save with 20002 confirms.
        h.Put(u"EnableProgressEvent", Bool(false));
    });
    ASSERT_EQ(host.Put(u"PaintWhileLoad", Bool(false)), S_OK);
    EXPECT_EQ(LoadFile(host, P("p.tif")), 0);
    EXPECT_EQ(Code(host, u"Save", {Str(P("x.ppm").c_str()), I2(kPpm), I2(24), I2(0), I2(0)}), 20002);
}

TEST_F(ImageIo, DeviceBitmapsCaptureAndTheClipboardState) {
    YxComTestHost &host = Host();
    ASSERT_EQ(LoadFile(host, P("base.ppm")), 0);
    YxTestDevice screen{DT_RASDISPLAY, 24, 64, 48, 96, 96, FALSE, nullptr, 0};
    HDC dc = YxTestCreateDevice(&screen);
    ASSERT_NE(dc, nullptr);
    const LONG hdc = static_cast<LONG>(reinterpret_cast<uintptr_t>(dc));
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"GetDDB", {I4(hdc)}, &r), S_OK);
    VariantChangeType(&r, &r, 0, VT_I4);
    ASSERT_NE(r.lVal, 0);
    const LONG ddb = r.lVal;
    ASSERT_EQ(Shell("cd " + dir.path + " && convert base.ppm -negate n.ppm"), 0);
    ASSERT_EQ(LoadFile(host, P("n.ppm")), 0);
    ASSERT_EQ(Code(host, u"SetDDB", {I4(hdc), I4(ddb), I4(0)}), 0);
    EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("base.ppm"))), 0);
    // what Render put on a device comes back by Capture
    ASSERT_EQ(Code(host, u"Render", {I4(hdc), R4(5), R4(6), R4(37), R4(23)}), 0);
    ASSERT_EQ(LoadFile(host, P("n.ppm")), 0);
    ASSERT_EQ(Code(host, u"Capture", {I4(hdc), R4(5), R4(6), R4(37), R4(23)}), 0);
    EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("base.ppm"))), 0);
    // The bitmap made by GetDDB is the caller's to delete, also after SetDDB has taken its picture
    // from it.
    DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(static_cast<uint32_t>(ddb))));
    DeleteDC(dc);
    // with nothing on the clipboard the ready test answers 0 and touches nothing
    YxTestClipboardReset();
    EXPECT_EQ(Code(host, u"Paste", {I2(16384)}), 0);
    EXPECT_EQ(MaxDifference(Shown(host), Oracle(P("base.ppm"))), 0);
    // a replacement that fails leaves no image
    EXPECT_EQ(Code(host, u"Paste", {I2(0)}), 20000);
    EXPECT_EQ(Code(host, u"Save", {Str(P("x.ppm").c_str()), I2(kPpm), I2(24), I2(0), I2(0)}), 20002);
}

} // namespace
} // namespace imageio_test

namespace imageio_test {
namespace {

TEST_F(ImageIo, AnIconPictureOverTheBackColour) {
    YxComTestHost &host = Host();
    // A colour value of Windows has red in the lowest byte, while the lambda below packs red into
    // the highest. Green sits in the middle, so it reads 0x00FF00 both ways.
    ASSERT_EQ(host.Put(u"BackColor", I4(0x00FF00)), S_OK);
    // the top half of the mask lets the background through, the bottom shows red
    std::vector<BYTE> mask(16 * 2, 0), colour(16 * 48, 0);
    // A mask row is 16 bits, that is 2 bytes, and a colour row 16 * 3 = 48 bytes in the order
    // blue, green, red, which is why red is at + 2. Mask bits of 1 with black colour leave the
    // background as it is; mask bits of 0 show the colour.
    for (int y = 0; y < 8; ++y) mask[y * 2] = mask[y * 2 + 1] = 0xFF;
    for (int y = 8; y < 16; ++y)
        for (int x = 0; x < 16; ++x) colour[y * 48 + x * 3 + 2] = 0xFF;
    ICONINFO ii{TRUE, 0, 0, CreateBitmap(16, 16, 1, 1, mask.data()), CreateBitmap(16, 16, 1, 24, colour.data())};
    HICON icon = CreateIconIndirect(&ii);
    // CreateIconIndirect makes its own copies of both bitmaps, so these two are deleted whether or
    // not an icon came out.
    DeleteObject(reinterpret_cast<HGDIOBJ>(ii.hbmMask));
    DeleteObject(reinterpret_cast<HGDIOBJ>(ii.hbmColor));
    ASSERT_NE(icon, nullptr);
    PICTDESC pd{};
    pd.cbSizeofstruct = sizeof pd;
    pd.picType = PICTYPE_ICON;
    pd.icon.hicon = icon;
    IDispatch *pic = nullptr;
    // The TRUE hands the icon to the picture object, which destroys it at its end, so the test has
    // no DestroyIcon.
    ASSERT_EQ(OleCreatePictureIndirect(&pd, IID_IPictureDisp, TRUE, reinterpret_cast<void **>(&pic)), S_OK);
    VARIANT v;
    VariantInit(&v);
    // The variant borrows the one reference held by pic. It is not cleared afterwards, because the
    // Release below already gives that reference back.
    v.vt = VT_DISPATCH;
    v.pdispVal = pic;
    ASSERT_EQ(Code(host, u"SetPicture", {v}), 0);
    pic->Release();
    const Pixels shown = Shown(host);
    ASSERT_EQ(shown.width, 16);
    ASSERT_EQ(shown.height, 16);
    auto at = [&](int x, int y) {
        const size_t i = (size_t(y) * 16 + x) * 3;
        return (int(BYTE(shown.rgb[i])) << 16) | (int(BYTE(shown.rgb[i + 1])) << 8) | int(BYTE(shown.rgb[i + 2]));
    };
    EXPECT_EQ(at(3, 2), 0x00FF00);
    EXPECT_EQ(at(12, 12), 0xFF0000);
    // no picture: refused, and nothing is reset
    VARIANT none;
    VariantInit(&none);
    none.vt = VT_DISPATCH;
    none.pdispVal = nullptr;
    EXPECT_EQ(Code(host, u"SetPicture", {none}), 20013);
    EXPECT_EQ(Shown(host).width, 16);
}

} // namespace
} // namespace imageio_test
