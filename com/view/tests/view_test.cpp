// The raster view control over its aggregated Raster: registration, the
// Raster's identity and change events, painting in each size mode against
// ImageMagick, scrolling against netpbm, the paint's passes and the
// design-mode refusals.
#include <gtest/gtest.h>
#include "yxcom_testing.h"
#include "yxplat_testing.h"
#include "variants.h"

#include "yxcomview.h"
#include "yxcomraster.h"
#include "viewlink.h"

#include <yx/yxcom.h>
#include <yx/yxkernel.h>
#include <yx/yxeffects.h>
#include <yx/yximgproc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Hands the command to the system shell, so redirections, loops and quotes in it work and any path
// spliced in is parsed too. It returns the status of std::system unchanged: 0 means the command
// ran and exited with 0, and the callers that depend on a result compare with 0.
int Shell(const std::string &cmd) { return std::system(cmd.c_str()); }

// Reads in binary mode, so BMP, PGM and registry bytes arrive unchanged. A file that cannot be
// opened gives an empty string rather than an error, and a caller that indexes into the result has
// to check its size first, as GiveDib does.
std::string ReadAll(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The RGB bytes of a PPM file.
std::vector<BYTE> Ppm(const std::string &path, int *w, int *h) {
    // Reads the binary P6 layout: magic, width, height and maximum as text, then three bytes a
    // pixel from the top row down. The width and height come back through w and h, which must both
    // point at real ints. The header parser knows no comment lines, and the maximum is read only
    // to get past it, so 8-bit samples are assumed; the convert commands ask for them with -depth
    // 8.
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int max = 0;
    f >> magic >> *w >> *h >> max;
    // Exactly one whitespace byte separates the maximum from the pixels. Formatted extraction
    // stops in front of it, so it has to be taken here; without this every sample would be shifted
    // by one byte.
    f.get();
    // The cast comes first so that the product is computed as size_t and not as int.
    std::vector<BYTE> px(static_cast<size_t>(*w) * *h * 3);
    f.read(reinterpret_cast<char *>(px.data()), static_cast<std::streamsize>(px.size()));
    return px;
}

// The fixture shared by the tests below. It gives a test its own temporary directory as registry
// and profile, loads and registers the control modules from there, and owns the hosts a test
// opens. The helpers feed pictures in through the Raster and read the result back as properties,
// window pixels or recorded events, so that a test can compare them with what an external tool
// makes of the same picture.
class View : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        char t[] = "/tmp/yxcomviewXXXXXX";
        dir = mkdtemp(t);
        // The directory must be set before the modules register themselves, because their keys go
        // into registry.reg inside it. A run therefore neither sees nor changes the registrations
        // of another one.
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        setenv("YX_PROFILE_DIR", dir.c_str(), 1);
        CoInitialize(nullptr);
        // The screen's depth, size and resolution are set anew for each test. Some tests change
        // them, and many expected numbers rest on these values: at 96 dpi a pixel is 1440 / 96 =
        // 15 twips, and at 24 bits no palette comes into play.
        YxTestSetScreen(24, 1024, 768, nullptr, 0);
        YxTestSetScreenDpi(96, 96);
        // The order is part of the fixture's contract: modules[1] is taken to be the view's module
        // by the tests that look up its DllUnregisterServer or load its icon. A module added in
        // front of it would break them.
        for (const char *so : {YX_COMRASTER_SO, YX_COMVIEW_SO, YX_COMIO_SO, YX_COMPROCESS_SO}) {
            // RTLD_LOCAL keeps the modules' equally named exports apart. DllRegisterServer is then
            // looked up through the handle of the module that is meant, not in a common symbol
            // space.
            void *m = dlopen(so, RTLD_NOW | RTLD_LOCAL);
            // A fatal failure here ends SetUp, and googletest then skips the test body but still
            // runs TearDown, which closes just the modules that were pushed so far.
            ASSERT_NE(m, nullptr) << dlerror();
            modules.push_back(m);
            auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer"));
            ASSERT_NE(reg, nullptr);
            ASSERT_EQ(reg(), S_OK) << so;
        }
    }
    void TearDown() override {
        // The controls go first, while their code is still mapped. Closing a module before its
        // windows and objects are gone would leave window procedures and interface tables pointing
        // into unmapped memory. After that COM drops its own unused libraries, then the fixture's
        // handles are closed, and CoUninitialize comes last.
        for (auto &h : hosts) h->Destroy();
        hosts.clear();
        CoFreeUnusedLibraries();
        for (void *m : modules) dlclose(m);
        CoUninitialize();
        unsetenv("YX_REGISTRY_DIR");
        unsetenv("YX_PROFILE_DIR");
        Shell("rm -rf '" + dir + "'");
    }
    // Opens a control in a new host window of the given outer size and returns a reference that
    // the fixture owns. The hosts are held through unique_ptr, so an earlier reference stays good
    // when the vector grows, and a test may open several in a loop. Creation is checked with
    // EXPECT, so a failure is reported but the reference is returned all the same.
    YxComTestHost &Host(int w = 640, int h = 480, bool userMode = true) {
        hosts.push_back(std::make_unique<YxComTestHost>());
        YxComTestHost &host = *hosts.back();
        // -709 is the standard ambient property UserMode. It is set before Create so that the
        // control finds design mode as soon as it asks its site; without the call the host runs
        // the control in run mode.
        if (!userMode) host.SetAmbient(-709, Bool(false));
        EXPECT_EQ(host.Create(u"YorlRasterView.YorlRasterView.121", "YorlViewHost", w, h), S_OK);
        return host;
    }
    // The view's Raster, as a client gets it (released by the caller).
    IYorlRaster *Raster(YxComTestHost &host) {
        // Reads the property through IDispatch, as a script would, then asks the object for the
        // typed interface. QueryInterface adds the reference that the caller receives, and
        // VariantClear drops the one in the variant. The result stays null when the property is
        // refused or holds no object, which is why callers test it before use.
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(u"Raster", &r), S_OK);
        IYorlRaster *raster = nullptr;
        if (r.vt == VT_DISPATCH && r.pdispVal)
            r.pdispVal->QueryInterface(IID_IYorlRaster, reinterpret_cast<void **>(&raster));
        VariantClear(&r);
        return raster;
    }
    // A picture made by convert, handed to the Raster as a packed DIB.
    void GiveDib(IYorlRaster *raster, const std::string &picture) {
        // The picture argument is pasted into the convert command, so it can be a file name or a
        // list of options such as "-size 100x80 xc:gray". The assertions here only leave this
        // helper, so a test that must stop on a failure wraps the call in ASSERT_NO_FATAL_FAILURE.
        const std::string bmp = dir + "/in.bmp";
        ASSERT_EQ(Shell("convert " + picture + " BMP3:" + bmp), 0);
        const std::string file = ReadAll(bmp);
        // A BMP3 file begins with a 14-byte file header and a 40-byte info header, 54 bytes in
        // all. Anything not longer than that holds no pixels, and the subtraction of 14 below
        // would wrap around for an empty string.
        ASSERT_GT(file.size(), 54u);
        // A packed DIB is the BMP file without its 14-byte file header: info header, colour table
        // if there is one, and the pixels in one block. SetDIB is given it as a global memory
        // handle.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, file.size() - 14);
        std::memcpy(GlobalLock(h), file.data() + 14, file.size() - 14);
        GlobalUnlock(h);
        SHORT ret = -1;
        // The handle travels as a LONG, the way an automation client passes it. ret starts at -1,
        // so the 0 checked next must have been written by the call. The block still belongs to
        // this helper, which frees it after the call.
        EXPECT_EQ(raster->SetDIB(static_cast<LONG>(reinterpret_cast<uintptr_t>(h)), &ret), S_OK);
        EXPECT_EQ(ret, 0);
        GlobalFree(h);
    }
    // Reads a property of whatever numeric type as a float. A Boolean comes out as 0 or -1, since
    // VARIANT_TRUE is -1, and that is why tests compare Enabled or AutoRepaint with -1. Whole
    // numbers are exact up to 2^24, enough for a colour up to 0xFFFFFF.
    static float F(YxComTestHost &host, const OLECHAR *name) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r), S_OK);
        VariantChangeType(&r, &r, 0, VT_R4);
        return r.fltVal;
    }
    // Reads w x h pixels from the top left of the control's client area as red, green, blue, row
    // by row from the top without padding. That is the layout Ppm returns, so the two vectors can
    // be compared directly.
    static std::vector<BYTE> Shown(YxComTestHost &host, int w, int h) {
        std::vector<BYTE> px(static_cast<size_t>(w) * h * 3);
        EXPECT_TRUE(YxTestReadWindow(host.ControlWindow(), 0, 0, w, h, px.data()));
        return px;
    }
    // Collects the arguments of the events with this name in the order they fired, one inner
    // vector for an event, with the values converted to longs. An event without arguments gives an
    // empty inner vector, so the outer size is the number of firings. ClearEvents beforehand
    // limits the result to what follows.
    static std::vector<std::vector<LONG>> EventArgs(YxComTestHost &host, const char16_t *name) {
        std::vector<std::vector<LONG>> out;
        for (const auto &e : host.Events()) {
            if (e.name != name) continue;
            std::vector<LONG> a;
            for (const VARIANT &v : e.args) {
                VARIANT c;
                VariantInit(&c);
                VariantChangeType(&c, &v, 0, VT_I4);
                a.push_back(c.lVal);
            }
            out.push_back(a);
        }
        return out;
    }
    // A file loaded into the view's Raster through an I/O object, every page: Load's answer.
    static SHORT IoLoad(YxComTestHost &host, const std::string &path, IDispatch *raster = nullptr) {
        // Goes through IDispatch only, so the test needs no header of the I/O object. A negative
        // answer outside the object's own codes tells where it failed: -9999 when the object could
        // not be created, -9998 when Invoke failed.
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(u"YorlRasterIO.YorlRasterIO", &clsid), S_OK);
        IDispatch *io = nullptr;
        if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void **>(&io)) != S_OK)
            return -9999;
        OLECHAR name[] = u"Load";
        LPOLESTR names[] = {name};
        DISPID load = 0;
        EXPECT_EQ(io->GetIDsOfNames(IID_NULL, names, 1, 0x409, &load), S_OK);
        // DISPPARAMS holds the arguments last to first. args[4] is therefore the first parameter,
        // the Raster, args[3] the file name, and args[0] the last parameter.
        VARIANT args[5];
        for (VARIANT &a : args) VariantInit(&a);
        // A caller passes its own Raster when the view would refuse to hand it out, as it does
        // while an animation plays. The AddRef balances the VariantClear below; in the other
        // branch the reference comes with the property that is read.
        if (raster) {
            args[4].vt = VT_DISPATCH;
            args[4].pdispVal = raster;
            raster->AddRef();
        } else {
            EXPECT_EQ(host.Get(u"Raster", &args[4]), S_OK);
        }
        const std::u16string wide(path.begin(), path.end());
        args[3].vt = VT_BSTR, args[3].bstrVal = SysAllocString(wide.c_str());
        args[2] = I2(0);
        args[1] = I4(0);
        args[0] = I4(-1);
        DISPPARAMS dp{args, nullptr, 5, 0};
        VARIANT ret;
        VariantInit(&ret);
        const HRESULT hr = io->Invoke(load, IID_NULL, 0x409, DISPATCH_METHOD, &dp, &ret, nullptr, nullptr);
        // Only these two variants own something, a string and an object reference. The remaining
        // arguments are plain numbers.
        VariantClear(&args[3]);
        VariantClear(&args[4]);
        io->Release();
        return hr == S_OK ? ret.iVal : -9998;
    }
    std::string dir;
    // Module handles in load order, kept until TearDown closes them. Tests rely on index 1 being
    // the view's module.
    std::vector<void *> modules;
    // The hosts opened by Host, in order. A test may destroy and remove the last one itself, as
    // the pan window test does, but its reference to that host is dead from then on.
    std::vector<std::unique_ptr<YxComTestHost>> hosts;
};

// The fixture has already registered the modules, so this test needs no control: it resolves the
// names, reads the registry file as text, unregisters the view and looks again.
TEST_F(View, RegistersBothClassesUnderTheirProgIds) {
    CLSID view{}, sink{};
    EXPECT_EQ(CLSIDFromProgID(u"YorlRasterView.YorlRasterView.121", &view), S_OK);
    EXPECT_EQ(view, CLSID_YorlRasterView);
    EXPECT_EQ(CLSIDFromProgID(u"YorlRasterView.YorlRasterView", &view), S_OK);
    EXPECT_EQ(CLSIDFromProgID(u"YorlRasterSink.YorlRasterSink.121", &sink), S_OK);
    EXPECT_EQ(sink, CLSID_IYorlRasterSink);
    EXPECT_EQ(CLSIDFromProgID(u"IYorlRasterSink.IYorlRasterSink", &sink), S_OK);
    // the keys as the registry file holds them: "[key]" then its values
    const std::string reg = ReadAll(dir + "/registry.reg");
    // Looks a value up in the text of the registry file and tells three cases apart: "(no key)"
    // when the key is absent, "(key only)" when it is there without this value, and otherwise the
    // text up to the next quote. An empty name stands for the key's default value, written as @.
    // For the name ThreadingModel the tag searched is "ThreadingModel"=" and the result is what
    // follows it.
    auto value = [&](const std::string &key, const std::string &name) {
        const size_t at = reg.find("[HKEY_CLASSES_ROOT\\" + key + "]\n");
        if (at == std::string::npos) return std::string("(no key)");
        // The body ends where the next line starts with a bracket. Without this limit a value
        // missing from this key would be found in one of the following keys.
        const size_t end = reg.find("\n[", at + 1);
        const std::string body = reg.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const std::string tag = (name.empty() ? std::string("@") : "\"" + name + "\"") + "=\"";
        const size_t v = body.find(tag);
        if (v == std::string::npos) return std::string("(key only)");
        const size_t from = v + tag.size();
        return body.substr(from, body.find('"', from) - from);
    };
    const std::string c = "CLSID\\{2550FCE7-8994-46B2-9F61-2D712FE4C1B5}";
    EXPECT_EQ(value(c, ""), "Yorl Raster View Control (12.1)");
    EXPECT_EQ(value(c + "\\InprocServer32", "ThreadingModel"), "Both");
    EXPECT_EQ(value(c + "\\MiscStatus\\1", ""), "131473");
    // These keys are markers whose presence alone counts, so "(key only)" is the wanted answer:
    // the key exists and carries no default value.
    EXPECT_EQ(value(c + "\\Control", ""), "(key only)");
    EXPECT_EQ(value(c + "\\Insertable", ""), "(key only)");
    EXPECT_EQ(value(c + "\\Programmable", ""), "(key only)");
    EXPECT_EQ(value(c + "\\TypeLib", ""), "{DBA4CA52-8C52-497D-9683-0696AB5F8892}");
    EXPECT_EQ(value(c + "\\Version", ""), "1.0");
    EXPECT_EQ(value("YorlRasterView.YorlRasterView\\CurVer", ""), "YorlRasterView.YorlRasterView.121");
    const std::string toolbox = value(c + "\\ToolboxBitmap32", ""), icon = value(c + "\\DefaultIcon", "");
    // Only the last three characters are compared because the path of the module stands in front
    // of them and depends on where it was built. What remains is the resource index after the
    // comma.
    EXPECT_EQ(toolbox.substr(toolbox.size() - 3), ", 1");
    EXPECT_EQ(icon.substr(icon.size() - 3), ", 2");
    const std::string k = "CLSID\\{BED9ABAA-F596-4CD1-AF0E-AC46D623857B}";
    EXPECT_EQ(value(k, ""), "Yorl RasterSink Class");
    EXPECT_EQ(value(k + "\\InprocServer32", "ThreadingModel"), "Both");
    EXPECT_EQ(value("IYorlRasterSink.IYorlRasterSink\\CurVer", ""), "YorlRasterSink.YorlRasterSink.121");
    // and unregistration takes them away again
    auto unreg = reinterpret_cast<HRESULT (*)()>(dlsym(modules[1], "DllUnregisterServer"));  // the view's
    ASSERT_NE(unreg, nullptr);
    ASSERT_EQ(unreg(), S_OK);
    EXPECT_NE(CLSIDFromProgID(u"YorlRasterView.YorlRasterView.121", &view), S_OK);
    EXPECT_NE(CLSIDFromProgID(u"YorlRasterSink.YorlRasterSink.121", &sink), S_OK);
    // The file is read again, since reg still holds the text from before the unregistration. The
    // search is for the start of the view's class identifier, so a key left over below it would be
    // found as well.
    EXPECT_EQ(ReadAll(dir + "/registry.reg").find("2550FCE7"), std::string::npos);
}

// The Raster answers the view's own identity; a picture set through it is
// shown at once and reported with the Raster's change flags.
TEST_F(View, RasterIsAggregatedAndItsChangesRepaint) {
    YxComTestHost &host = Host();
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    // COM requires an object to answer the same IUnknown pointer whichever of its interfaces is
    // asked. Equal pointers from the Raster and from the control therefore prove that the two form
    // one object, and the query back to the view's interface must then succeed too.
    IUnknown *unk = nullptr;
    ASSERT_EQ(raster->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unk)), S_OK);
    IUnknown *control = nullptr;
    host.Control()->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&control));
    EXPECT_EQ(unk, control);
    unk->Release();
    control->Release();
    IYorlRasterView *back = nullptr;
    EXPECT_EQ(raster->QueryInterface(IID_IYorlRasterView, reinterpret_cast<void **>(&back)), S_OK);
    if (back) back->Release();
    // Creating the control may have recorded events already. They are dropped here so that the
    // count of exactly one Change belongs to the new picture.
    host.ClearEvents();
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, "-size 200x100 gradient:red-blue"));
    const auto changes = EventArgs(host, u"Change");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (std::vector<LONG>{271, 0, 0}));
    EXPECT_GE(EventArgs(host, u"Paint").size(), 1u);
    // Nothing has set a zoom, so the destination is the picture at its own size, 200 x 100. Later
    // tests rely on the same default when they compare window pixels with the picture's pixels.
    EXPECT_EQ(F(host, u"DstWidth"), 200);
    EXPECT_EQ(F(host, u"DstHeight"), 100);
    raster->Release();
}

// In a 640 x 480 control (its client inside the border and the 3D edge):
// each size mode and zoom, the window equals convert's sample of the
// picture at the computed destination, BackColor elsewhere.
TEST_F(View, SizeModesAndZoomsMatchTheSampledPicture) {
    const std::string in = dir + "/in.ppm";
    ASSERT_EQ(Shell("convert -size 1000x700 gradient:yellow-navy -depth 8 " + in), 0);
    YxComTestHost &host = Host(640, 480);
    // With scrolling off no scroll bar takes away client area, and the destination follows from
    // the size mode alone.
    ASSERT_EQ(host.Put(u"AutoScroll", Bool(false)), S_OK);
    // A COLORREF keeps red in its lowest byte. 0x00336699 is red 0x99, green 0x66, blue 0x33,
    // which is the order in which the comparison below expects the bytes of the background.
    ASSERT_EQ(host.Put(u"BackColor", I4(0x00336699)), S_OK);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, in));
    // This gives up the test's own reference only. The picture stays with the control, as the
    // paints that follow show.
    raster->Release();
    const struct {
        SHORT mode;
        float zoom;
    } cases[] = {{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 50}, {4, 200}};
    for (const auto &c : cases) {
        // Mode 4 is reached by writing the zoom factor: a factor such as 50 switches PaintSizeMode
        // to 4 by itself. The other modes are set directly, and the zoom in their rows only labels
        // the failure message.
        if (c.mode == 4) ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(c.zoom)), S_OK);
        else ASSERT_EQ(host.Put(u"PaintSizeMode", I2(c.mode)), S_OK);
        ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
        // The destination rectangle is taken from the control after the repaint. This test
        // therefore checks that the pixels agree with the geometry the control reports; whether
        // that geometry is right is the concern of the geometry test further down.
        const int dl = static_cast<int>(F(host, u"DstLeft")), dt = static_cast<int>(F(host, u"DstTop"));
        const int dw = static_cast<int>(F(host, u"DstWidth")), dh = static_cast<int>(F(host, u"DstHeight"));
        const std::string out = dir + "/sampled.ppm";
        // The picture is sampled upside down and turned back, so rows are picked counting from the
        // bottom, as in a bottom-up DIB. The tiny offset picks the first pixel of a cell and not
        // its middle. At 50 %, 700 rows become 350: row 349 of the flipped result takes flipped
        // row 698, so the top row of the final picture is source row 1. The exclamation mark
        // forces the exact size regardless of the aspect ratio.
        ASSERT_EQ(Shell("convert " + in + " -flip -define sample:offset=0.05 -sample " + std::to_string(dw) + "x" +
                        std::to_string(dh) + "! -flip " + out),
                  0);
        int ww = 0, hh = 0;
        const std::vector<BYTE> want = Ppm(out, &ww, &hh);
        RECT rc{};
        GetClientRect(host.ControlWindow(), &rc);
        const int W = rc.right, H = rc.bottom;
        // Guards the comparison: with a client area that came out much too small, the loops below
        // would pass after looking at hardly anything.
        ASSERT_GT(W, 600);
        const std::vector<BYTE> got = Shown(host, W, H);
        long inside = 0, wrong = 0, outsideWrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const BYTE *g = &got[(static_cast<size_t>(y) * W + x) * 3];
                const int sx = x - dl, sy = y - dt;
                // dl and dt may be negative when the picture is larger than the window, so sx and
                // sy are positions within the scaled picture and can start well above 0. A window
                // pixel outside the destination has to show the background instead.
                if (sx >= 0 && sy >= 0 && sx < dw && sy < dh) {
                    const BYTE *e = &want[(static_cast<size_t>(sy) * dw + sx) * 3];
                    ++inside;
                    wrong += g[0] != e[0] || g[1] != e[1] || g[2] != e[2];
                } else {
                    outsideWrong += g[0] != 0x99 || g[1] != 0x66 || g[2] != 0x33;
                }
            }
        // Without a pixel inside the destination the count of wrong ones would be 0 for no good
        // reason.
        EXPECT_GT(inside, 0) << "mode " << c.mode;
        EXPECT_EQ(wrong, 0) << "mode " << c.mode << " zoom " << c.zoom;
        EXPECT_EQ(outsideWrong, 0) << "mode " << c.mode << " zoom " << c.zoom;
    }
}

// After a page scroll the visible part is pamcut's cut of the scaled picture.
TEST_F(View, PageScrollShowsTheCutOfTheScaledPicture) {
    const std::string in = dir + "/in.ppm";
    ASSERT_EQ(Shell("convert -size 1000x700 gradient:yellow-navy -depth 8 " + in), 0);
    YxComTestHost &host = Host(640, 480);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, in));
    raster->Release();
    // At 200 % the 1000 x 700 picture becomes 2000 x 1400, larger than the view both ways.
    // AutoScroll keeps its initial setting in this test, so both directions can scroll.
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(200)), S_OK);
    HWND w = host.ControlWindow();
    // Both positions go to the start first, so that the page messages move from a known place. The
    // events of these two messages are then cleared, which leaves exactly two Scroll events to
    // count.
    SendMessageA(w, WM_HSCROLL, SB_LEFT, 0);
    SendMessageA(w, WM_VSCROLL, SB_TOP, 0);
    host.ClearEvents();
    SendMessageA(w, WM_HSCROLL, SB_PAGERIGHT, 0);
    SendMessageA(w, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(EventArgs(host, u"Scroll").size(), 2u);
    // Scrolling moves the destination rectangle to the left and up, so a scrolled view has a
    // negative DstLeft and DstTop. Their negated values are the offset of the visible part within
    // the scaled picture.
    const int dl = static_cast<int>(F(host, u"DstLeft")), dt = static_cast<int>(F(host, u"DstTop"));
    ASSERT_LT(dl, 0);
    ASSERT_LT(dt, 0);
    RECT rc{};
    GetClientRect(w, &rc);
    const std::string scaled = dir + "/scaled.ppm", cut = dir + "/cut.ppm";
    // Exact doubling turns a source pixel into a 2 x 2 block whatever point of the cell is
    // sampled, so the flips and the offset used in the size mode test are not needed here.
    ASSERT_EQ(Shell("convert " + in + " -sample 2000x1400! " + scaled), 0);
    // pamcut fails on a rectangle that reaches beyond its picture, so the zero status also shows
    // that the scroll position keeps the whole client area within the scaled picture.
    ASSERT_EQ(Shell("pamcut -left " + std::to_string(-dl) + " -top " + std::to_string(-dt) + " -width " +
                    std::to_string(rc.right) + " -height " + std::to_string(rc.bottom) + " " + scaled + " > " + cut),
              0);
    int ww = 0, hh = 0;
    const std::vector<BYTE> want = Ppm(cut, &ww, &hh);
    ASSERT_EQ(ww, rc.right);
    EXPECT_EQ(Shown(host, rc.right, rc.bottom), want);
}

// Three effect passes report each pass; EnablePaint False paints nothing.
TEST_F(View, EffectPassesNotifyAndEnablePaintStopsThePaint) {
    YxComTestHost &host = Host(320, 240);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, "-size 100x80 gradient:green-white"));
    raster->Release();
    ASSERT_EQ(host.Put(u"PaintEffect", I2(1000)), S_OK);
    ASSERT_EQ(host.Put(u"PaintEffectMaxPasses", I2(3)), S_OK);
    host.ClearEvents();
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    // Three passes give four notifications, because pass 0 is reported before the first one is
    // done and then passes 1 to 3 follow. The second argument stays 1 throughout.
    EXPECT_EQ(EventArgs(host, u"PaintNotification"),
              (std::vector<std::vector<LONG>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    // After the last pass the counter is back at 1, ready for the next run, and does not stay at
    // 3.
    EXPECT_EQ(F(host, u"PaintEffectPass"), 1);
    RECT rc{};
    GetClientRect(host.ControlWindow(), &rc);
    // The snapshot is taken before painting is switched off. BackColor then changes to red, so
    // that an erase or a paint that slipped through would alter the window and break the
    // comparison.
    const std::vector<BYTE> before = Shown(host, rc.right, rc.bottom);
    ASSERT_EQ(host.Put(u"EnablePaint", Bool(false)), S_OK);
    ASSERT_EQ(host.Put(u"BackColor", I4(0x0000FF)), S_OK);
    host.ClearEvents();
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    EXPECT_TRUE(EventArgs(host, u"Paint").empty());
    EXPECT_EQ(Shown(host, rc.right, rc.bottom), before);
}

// Render onto a virtual printer paints the picture scaled to the target, and
// GetRasterViewParam (87) gives that device context and the rectangles;
// through Invoke, with one by-reference long, it answers 20013 and writes
// nothing.
TEST_F(View, RenderOntoAPrinterAndItsRecord) {
    const std::string in = dir + "/in.ppm";
    ASSERT_EQ(Shell("convert -size 200x150 gradient:green-white -depth 8 " + in), 0);
    YxComTestHost &host = Host(320, 240);
    // With method errors off, a method that fails returns its code as a positive number from 20000
    // on: -13 becomes 20013 and -2 becomes 20002. With them on, the same failure is raised as an
    // exception with the code 0x800A0000 | 20013. A test picks the setting according to which of
    // the two it wants to look at.
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, in));
    raster->Release();
    YxTestDevice dev{};
    dev.nBitsPerPixel = 24, dev.nWidth = 400, dev.nHeight = 300, dev.nTechnology = DT_RASPRINTER, dev.nDpiX = 192;
    HDC printer = YxTestCreateDevice(&dev);
    ASSERT_NE(printer, nullptr);
    // Handles cross the automation interface as longs. The same number has to turn up again in the
    // record read further down.
    const LONG dc = static_cast<LONG>(reinterpret_cast<uintptr_t>(printer));
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"Render", {I4(dc), R4(0), R4(0), R4(400), R4(300)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    std::vector<BYTE> page(400 * 300 * 3);
    // The page is read back while the device context still exists; it is deleted right afterwards,
    // and from then on dc is just a number to compare.
    ASSERT_TRUE(YxTestReadDc(printer, 0, 0, 400, 300, page.data()));
    DeleteDC(printer);
    const std::string out = dir + "/sampled.ppm";
    ASSERT_EQ(Shell("convert " + in + " -flip -define sample:offset=0.05 -sample 400x300! -flip " + out), 0);
    int ww = 0, hh = 0;
    EXPECT_EQ(page, Ppm(out, &ww, &hh));

    IYorlRasterView *view = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IYorlRasterView, reinterpret_cast<void **>(&view)), S_OK);
    // The record is filled with -7 so that untouched elements show. The call may write elements 1
    // to 13 only; element 0 and element 14 lie on either side and must still be -7 afterwards. The
    // loop is needed because the initializer sets just the first element to -7 and the rest to 0.
    LONG record[15] = {-7};
    for (LONG &v : record) v = -7;
    LONG ret = -1;
    EXPECT_EQ(view->GetRasterViewParam(87, record, &ret), S_OK);
    EXPECT_EQ(ret, 1);
    // Element 1 is the device context, and three rectangles of four longs follow: the 200 x 150
    // picture twice, then the 400 x 300 target of the Render call. That makes 1 + 3 * 4 = 13
    // values.
    const LONG want[15] = {-7, dc, 0, 0, 200, 150, 0, 0, 200, 150, 0, 0, 400, 300, -7};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(record[i], want[i]) << i;
    // For another parameter number the call succeeds but answers 0. Only the return value
    // separates that from the 1 of a filled record.
    EXPECT_EQ(view->GetRasterViewParam(86, record, &ret), S_OK);
    EXPECT_EQ(ret, 0);
    view->Release();
    // A by-reference long carries no length, so the control cannot know whether there is room for
    // 14 elements behind it. The second long is there to show that nothing was written past the
    // first one either.
    LONG one[2] = {5, 6};
    VARIANT byref;
    VariantInit(&byref);
    byref.vt = VT_I4 | VT_BYREF;
    byref.plVal = &one[0];
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"GetRasterViewParam", {I4(87), byref}, &r), S_OK);
    VariantChangeType(&r, &r, 0, VT_I4);
    EXPECT_EQ(r.lVal, 20013);
    EXPECT_EQ(one[0], 5);
    EXPECT_EQ(one[1], 6);
    // an array of at least 14 longs takes the record from element 1; a shorter one is refused untouched
    for (ULONG n : {15u, 13u}) {
        // The array must reach index 13, so 14 elements are the least. 15 leaves one untouched
        // element to check at the end, and 13 is one too few.
        SAFEARRAY *sa = SafeArrayCreateVector(VT_I4, 0, n);
        ASSERT_NE(sa, nullptr);
        LONG *cells = nullptr;
        ASSERT_EQ(SafeArrayAccessData(sa, reinterpret_cast<void **>(&cells)), S_OK);
        for (ULONG i = 0; i < n; ++i) cells[i] = -7;
        // Access locks the array. It is released before the call and taken again afterwards, and
        // the last release has to come before SafeArrayDestroy, which refuses a locked array.
        SafeArrayUnaccessData(sa);
        VARIANT arr;
        VariantInit(&arr);
        arr.vt = VT_ARRAY | VT_I4;
        arr.parray = sa;
        VariantInit(&r);
        ASSERT_EQ(host.Call(u"GetRasterViewParam", {I4(87), arr}, &r), S_OK);
        VariantChangeType(&r, &r, 0, VT_I4);
        ASSERT_EQ(SafeArrayAccessData(sa, reinterpret_cast<void **>(&cells)), S_OK);
        if (n == 15) {
            EXPECT_EQ(r.lVal, 1);
            for (int i = 0; i < 15; ++i) EXPECT_EQ(cells[i], want[i]) << i;
        } else {
            EXPECT_EQ(r.lVal, 20013);
            for (ULONG i = 0; i < n; ++i) EXPECT_EQ(cells[i], -7) << i;
        }
        SafeArrayUnaccessData(sa);
        SafeArrayDestroy(sa);
    }
}

// A second Raster takes the view's bitmap by reference: the view is left
// without one, shows its BackColor and reads no freed image.
TEST_F(View, BitmapTakenByReferenceLeavesTheViewEmpty) {
    YxComTestHost &host = Host(320, 240);
    ASSERT_EQ(host.Put(u"BackColor", I4(0x00336699)), S_OK);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, "-size 100x80 gradient:green-white"));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"YorlRaster.YorlRaster.121", &clsid), S_OK);
    IYorlRaster *other = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlRaster, reinterpret_cast<void **>(&other)),
              S_OK);
    // By reference means that the second Raster takes over the image itself and makes no copy.
    // This has to be set before the bitmap is handed over, as it decides how put_Bitmap treats the
    // value.
    ASSERT_EQ(other->put_RefBitmap(VARIANT_TRUE), S_OK);
    LONG value = 0;
    ASSERT_EQ(raster->get_Bitmap(&value), S_OK);
    // Cleared just before the hand-over, so that only the changes it causes in the view are
    // recorded.
    host.ClearEvents();
    ASSERT_EQ(other->put_Bitmap(value), S_OK);
    const auto changes = EventArgs(host, u"Change");
    ASSERT_FALSE(changes.empty());
    std::vector<LONG> flags;
    for (const auto &c : changes) flags.push_back(c[0]);
    // The order matters as well as the values: two changes arrive, 15 first and then 271, which is
    // 15 with bit 256 added.
    EXPECT_EQ(flags, (std::vector<LONG>{15, 271})) << "the item dropped, then no bitmap";
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    RECT rc{};
    GetClientRect(host.ControlWindow(), &rc);
    const std::vector<BYTE> shown = Shown(host, rc.right, rc.bottom);
    long other_ = 0;
    // Counts the pixels that are not the background, red 0x99, green 0x66, blue 0x33. The window
    // must hold none, so no part of the picture that was taken away is still drawn.
    for (size_t i = 0; i < shown.size(); i += 3) other_ += shown[i] != 0x99 || shown[i + 1] != 0x66 || shown[i + 2] != 0x33;
    EXPECT_EQ(other_, 0);
    FLOAT bw = -1;
    // The image did not vanish with the hand-over: it now answers its width of 100 from the second
    // Raster.
    EXPECT_EQ(other->get_BitmapWidth(&bw), S_OK);
    EXPECT_EQ(bw, 100);
    other->Release();
    raster->Release();
}

// The stored control: olefile and a struct reader list the 80 names of the
// property map in order (two of them under their saved names); the bag holds
// the same names; a stored PaintGamma of 0 loads as the default, because
// loading runs the setters.
TEST_F(View, PropertyMapIsStoredInOrderAndLoadedThroughTheSetters) {
    YxComTestHost &host = Host(320, 240);
    // Two values that differ from the defaults, so that the listing and the reload show stored
    // values and not initial ones.
    ASSERT_EQ(host.Put(u"PaintContrast", I2(250)), S_OK);
    ASSERT_EQ(host.Put(u"PaintEffectMaxPasses", I2(4)), S_OK);
    const std::string file = dir + "/saved.stg", listing = dir + "/listing.txt";
    ASSERT_EQ(host.SaveStorageFile(file.c_str()), S_OK);
    ASSERT_EQ(Shell("/usr/bin/python3 " YX_SOURCE_DIR "/platform/tests/com/read_contents.py " + file + " > " + listing),
              0);
    // The listing has the version on its first line and then one line for a property: name,
    // variant type, value. "PaintContrast 2 250" is thus a VT_I2, type 2, holding 250.
    std::istringstream lines(ReadAll(listing));
    std::string line;
    std::getline(lines, line); // the version
    std::vector<std::string> names;
    std::string contrast, passes;
    // Only the name up to the first space is collected, in file order, because the order of the
    // properties is part of the stored format and is compared with the bag below.
    while (std::getline(lines, line)) {
        const std::string name = line.substr(0, line.find(' '));
        names.push_back(name);
        if (name == "PaintContrast") contrast = line;
        if (name == "PaintEffectMaxPasses") passes = line;
    }
    ASSERT_EQ(names.size(), 80u);
    EXPECT_EQ(names.front(), "BackColor");
    EXPECT_EQ(names[5], "EnableMethodErrors");
    EXPECT_EQ(names[65], "PaintPass");
    EXPECT_EQ(names[71], "EnableProgressEvent");
    EXPECT_EQ(names.back(), "OleDropAutoLoad");
    EXPECT_EQ(contrast, "PaintContrast 2 250");
    EXPECT_EQ(passes, "PaintEffectMaxPasses 2 4");
    ASSERT_EQ(host.SaveBag(), S_OK);
    std::vector<std::string> bagNames;
    // The bag's version entry is skipped, since in the storage file it sits on the line that was
    // dropped. While walking the bag, PaintGamma is replaced by 0, a value its setter refuses, to
    // see what a reload makes of it.
    for (auto &p : host.Bag()) {
        if (p.first != u"_Version") bagNames.emplace_back(p.first.begin(), p.first.end());
        if (p.first == u"PaintGamma") {
            VariantClear(&p.second);
            p.second.vt = VT_I2;
            p.second.iVal = 0;
        }
    }
    EXPECT_EQ(bagNames, names);
    // The bag stays with the host when the control is destroyed, so the same host object can
    // create a second control from it.
    host.Destroy();
    ASSERT_EQ(host.Create(u"YorlRasterView.YorlRasterView.121", "YorlViewHost", 320, 240, nullptr,
                          YxComTestHost::Saved::Bag),
              S_OK);
    // Loading passes the 0 to the setter, which refuses it and leaves the default 100 in place.
    // The other two values come back as they were saved.
    EXPECT_EQ(F(host, u"PaintGamma"), 100);
    EXPECT_EQ(F(host, u"PaintContrast"), 250);
    EXPECT_EQ(F(host, u"PaintEffectMaxPasses"), 4);
}

// Scale units: for twips and millimetres at 96 and 120 dpi and a user scale,
// the Raster holds the view's scale (mode, client size) and both convert the
// picture's width alike.
TEST_F(View, ViewAndRasterConvertAlike) {
    const struct {
        int dpi;
        SHORT mode;
    } cases[] = {{96, 1}, {96, 6}, {120, 1}, {120, 6}, {96, 3}};
    for (const auto &c : cases) {
        // The resolution is set before the host is opened, so the control meets the new value from
        // its start. The hosts of the earlier rounds stay open until TearDown.
        YxTestSetScreenDpi(c.dpi, c.dpi);
        YxComTestHost &host = Host(400, 300);
        IYorlRaster *raster = Raster(host);
        ASSERT_NE(raster, nullptr);
        ASSERT_NO_FATAL_FAILURE(GiveDib(raster, "-size 250x120 xc:gray"));
        ASSERT_EQ(host.Put(u"ScaleMode", I4(c.mode)), S_OK);
        RasterScaleModeConstants mode{};
        ASSERT_EQ(raster->get_ScaleMode(&mode), S_OK);
        EXPECT_EQ(mode, c.mode);
        LONG cx = 0, cy = 0;
        raster->get_ClientX(&cx);
        raster->get_ClientY(&cy);
        RECT rc{};
        GetClientRect(host.ControlWindow(), &rc);
        // The Raster holds the client width as it would be without a vertical scroll bar. When the
        // window has one, its width is therefore added to the client rectangle before comparing.
        EXPECT_EQ(cx, rc.right + ((GetWindowLongPtrA(host.ControlWindow(), GWL_STYLE) & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0));
        FLOAT width = 0;
        ASSERT_EQ(raster->get_BitmapWidth(&width), S_OK);
        // Both sides convert the same 250 pixels. In twips that gives 250 * 15 = 3750 at 96 dpi
        // and 250 * 12 = 3000 at 120 dpi, so a side that kept working with the old resolution
        // would show here.
        EXPECT_FLOAT_EQ(width, F(host, u"SrcWidth")) << "dpi " << c.dpi << " mode " << c.mode;
        raster->Release();
    }
    // a user scale: the Raster takes the view's values in order
    YxComTestHost &host = Host(400, 300);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    // Writing one of the user scale values is enough to switch ScaleMode to 0, the user scale, and
    // the Raster must receive the new width along with it.
    ASSERT_EQ(host.Put(u"ScaleWidth", R4(1000)), S_OK);
    EXPECT_EQ(F(host, u"ScaleMode"), 0);
    FLOAT w = 0;
    raster->get_ScaleWidth(&w);
    EXPECT_EQ(w, 1000);
    raster->Release();
    YxTestSetScreenDpi(96, 96);
}

// A conversion that divides by a zero user scale sets the error information
// and goes on with 0.
TEST_F(View, ConversionByAZeroScaleGoesOnWithZero) {
    YxComTestHost &host = Host(400, 300);
    // A user scale of width 0 is accepted as such. The trouble comes only when a position is
    // converted with it, in the put of DstLeft further down.
    ASSERT_EQ(host.Put(u"ScaleWidth", R4(0)), S_OK);
    // The error object belongs to the thread. It is cleared here so that whatever GetErrorInfo
    // finds afterwards was left by the conversion.
    SetErrorInfo(0, nullptr);
    // The put itself still succeeds; the overflow is told through the error object only, so a
    // client that looks at nothing but the result goes on with a position of 0.
    ASSERT_EQ(host.Put(u"DstLeft", R4(10)), S_OK);
    IErrorInfo *e = nullptr;
    // GetErrorInfo answers S_FALSE when there is none, so S_OK already proves that one was set. It
    // also hands over the reference, which has to be released.
    ASSERT_EQ(GetErrorInfo(0, &e), S_OK);
    ASSERT_NE(e, nullptr);
    BSTR text = nullptr;
    e->GetDescription(&text);
    EXPECT_EQ(std::u16string(text ? text : u""), u"Overflow in converting float to long/int");
    SysFreeString(text);
    e->Release();
    IYorlRasterView *view = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IYorlRasterView, reinterpret_cast<void **>(&view)), S_OK);
    // Pixels need no division by the user scale, so in this mode the stored position can be read
    // back as it is. left starts at -1 to make sure that the 0 comes from the call.
    ASSERT_EQ(view->put_ScaleMode(3), S_OK);
    FLOAT left = -1;
    EXPECT_EQ(view->get_DstLeft(&left), S_OK);
    EXPECT_EQ(left, 0);
    view->Release();
}

// ZoomToRect: a rectangle twice as wide as high in a square view is shown
// across the full width, centred vertically; an empty one gives -13.
TEST_F(View, ZoomToRectFillsTheWidthAndCentres) {
    YxComTestHost &host = Host(406, 406);
    ASSERT_EQ(host.Put(u"AutoScroll", Bool(false)), S_OK);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, "-size 400x400 xc:gray"));
    raster->Release();
    RECT rc{};
    GetClientRect(host.ControlWindow(), &rc);
    // The side is read from the window because the border and the 3D edge take their part of the
    // 406 pixels. The control has to be square for the arithmetic below, which this checks.
    ASSERT_EQ(rc.right, rc.bottom);
    const int side = rc.right;
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"ZoomToRect", {R4(100), R4(100), R4(200), R4(100)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    // The rectangle is 200 wide and 100 high, so in a square view the width is the limit. With a
    // side of 400 the scale is 2: the 400-pixel picture becomes 800 wide, DstLeft is -200, and the
    // rectangle's middle row, 100 + 100 / 2 = 150, lands at 300 in the scaled picture. DstTop of
    // -100 puts it at 200, the middle of the view.
    const float scale = static_cast<float>(side) / 200;
    EXPECT_EQ(F(host, u"DstWidth"), std::round(400 * scale));
    EXPECT_EQ(F(host, u"DstLeft"), -std::round(100 * scale));
    // the rectangle's middle row sits in the view's middle
    EXPECT_NEAR(F(host, u"DstTop") + 150 * scale, side / 2.0f, 1.0f);
    EXPECT_EQ(F(host, u"PaintSizeMode"), 4);
    // The zoom is a percentage, 100 times the scale, and the method switches to the zoom size mode
    // to keep it. The tolerance allows for the rounding of the destination to whole pixels.
    EXPECT_NEAR(F(host, u"PaintZoomFactor"), 100 * scale, 0.5f);
    VariantInit(&r);
    // A width of 0 would ask for an infinite scale, so it is refused.
    ASSERT_EQ(host.Call(u"ZoomToRect", {R4(10), R4(10), R4(0), R4(5)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 20013);
}

// MousePointer: 16 reads back 99, 100 and -1 are refused; an icon set as
// MouseIcon is kept as a copy of the control's own.
TEST_F(View, MousePointerAndItsIcon) {
    YxComTestHost &host = Host(320, 240);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    // Two checks in one: 16 is accepted and stored as 99, while 100 and -1 change nothing. With
    // method errors off the refused puts still answer S_OK, so only the value read back tells the
    // cases apart.
    ASSERT_EQ(host.Put(u"MousePointer", I4(16)), S_OK);
    EXPECT_EQ(F(host, u"MousePointer"), 99);
    ASSERT_EQ(host.Put(u"MousePointer", I4(100)), S_OK);
    ASSERT_EQ(host.Put(u"MousePointer", I4(-1)), S_OK);
    EXPECT_EQ(F(host, u"MousePointer"), 99);
    PICTDESC d{};
    d.cbSizeofstruct = sizeof d;
    d.picType = PICTYPE_ICON;
    d.icon.hicon = LoadIconA(nullptr, IDI_APPLICATION);
    IDispatch *icon = nullptr;
    // The FALSE says that the picture does not own the icon, which is right for a shared system
    // icon that must not be destroyed along with it.
    ASSERT_EQ(OleCreatePictureIndirect(&d, IID_IPictureDisp, FALSE, reinterpret_cast<void **>(&icon)), S_OK);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = icon;
    ASSERT_EQ(host.Put(u"MouseIcon", v), S_OK);
    VARIANT back;
    VariantInit(&back);
    ASSERT_EQ(host.Get(u"MouseIcon", &back), S_OK);
    ASSERT_EQ(back.vt, VT_DISPATCH);
    EXPECT_NE(back.pdispVal, nullptr);
    // A different pointer means that the control made its own picture object. The client may then
    // release its icon, as this test does below, without taking the pointer away from the control.
    EXPECT_NE(back.pdispVal, icon) << "a copy of the control's own";
    VariantClear(&back);
    icon->Release();
    // over the client area the icon's cursor is set
    HWND w = host.ControlWindow();
    // The low word of the last parameter is the hit-test code and the high word the mouse message.
    // TRUE means that the control has set the cursor itself, which stops the default handling from
    // replacing it with another one.
    EXPECT_EQ(SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
}

// AutoPan: a left-button drag scrolls by the mouse's moves; AutoSize: a new
// picture asks the site for its size plus the border and 3D edge.
TEST_F(View, AutoPanDragsAndAutoSizeAsksTheSite) {
    YxComTestHost &host = Host(320, 240);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, "-size 400x300 xc:gray"));
    // 400 x 300 at 200 % is 800 x 600, more than the view holds, so there is room to drag in both
    // directions. The scroll messages below put the start at 0, 0.
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(200)), S_OK);
    HWND w = host.ControlWindow();
    SendMessageA(w, WM_HSCROLL, SB_LEFT, 0);
    SendMessageA(w, WM_VSCROLL, SB_TOP, 0);
    ASSERT_EQ(host.Put(u"AutoPan", Bool(true)), S_OK);
    // The mouse goes from (100, 100) to (80, 70), 20 to the left and 30 up, and the picture
    // follows by the same amount: DstLeft goes from 0 to -20 and DstTop from 0 to -30.
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(80, 70));
    EXPECT_EQ(F(host, u"DstLeft"), -20);
    EXPECT_EQ(F(host, u"DstTop"), -30);
    // The release has to end the drag. The move after it comes without a button and is far away,
    // so a drag still in progress would show clearly in DstLeft.
    SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(80, 70));
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(F(host, u"DstLeft"), -20) << "no drag after the release";

    ASSERT_EQ(host.Put(u"AutoSize", Bool(true)), S_OK);
    // Back to 100 %, so that the size asked for is the picture's own size in pixels.
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(100)), S_OK);
    // Requests may have been made earlier. The count is kept so that the new picture must add at
    // least one, and the last one is examined.
    const size_t before = host.PosRequests().size();
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, "-size 150x90 xc:white"));
    raster->Release();
    ASSERT_GT(host.PosRequests().size(), before);
    const RECT pos = host.PosRequests().back();
    // One border width plus a 3D edge of two is taken on each side. With a border width of 1 the
    // control asks for 150 + 6 = 156 by 90 + 6 = 96 pixels.
    const int edge = 3 * GetSystemMetrics(SM_CXBORDER);
    EXPECT_EQ(pos.right - pos.left, 150 + 2 * edge);
    EXPECT_EQ(pos.bottom - pos.top, 90 + 2 * edge);
}

// Transparent: the window takes the transparent style and gives up its
// scroll bars, border and 3D edge.
TEST_F(View, TransparentDropsTheBarsAndTheBorder) {
    YxComTestHost &host = Host(320, 240);
    ASSERT_EQ(host.Put(u"Transparent", Bool(true)), S_OK);
    HWND w = host.ControlWindow();
    EXPECT_TRUE(GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    EXPECT_EQ(F(host, u"AutoScroll"), 0);
    EXPECT_EQ(F(host, u"BorderStyle"), 0);
    EXPECT_EQ(F(host, u"Appearance"), 0);
    // Read as a float a Boolean True is -1, so AutoRepaint is on again after the switch.
    EXPECT_EQ(F(host, u"AutoRepaint"), -1) << "held off only while the window changed";
    ASSERT_EQ(host.Put(u"Transparent", Bool(false)), S_OK);
    EXPECT_FALSE(GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
}

// The frame bands: what the view draws around the image area equals
// Y_EfxDrawFrame on a memory DC with the same arguments.
TEST_F(View, FrameEqualsTheEffectsLibrarysOnAMemoryDc) {
    YxComTestHost &host = Host(320, 240);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, "-size 400x300 gradient:red-blue"));
    raster->Release();
    // The three bands add up from the outside to the image area: 2 outer, 4 frame and 3 inner make
    // 9 pixels on each side, the constant F below. Changing one thickness means changing F and the
    // arguments of the library call too.
    ASSERT_EQ(host.Put(u"FrameThickness", R4(4)), S_OK);
    ASSERT_EQ(host.Put(u"FrameColor", I4(0x0000C0)), S_OK);
    ASSERT_EQ(host.Put(u"FrameInnerThickness", R4(3)), S_OK);
    ASSERT_EQ(host.Put(u"FrameInnerStyle", I4(1)), S_OK);
    ASSERT_EQ(host.Put(u"FrameInnerHiliteColor", I4(0x00FFFF)), S_OK);
    ASSERT_EQ(host.Put(u"FrameInnerShadowColor", I4(0x404040)), S_OK);
    ASSERT_EQ(host.Put(u"FrameOuterThickness", R4(2)), S_OK);
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    RECT rc{};
    GetClientRect(host.ControlWindow(), &rc);
    // The local F hides the fixture's helper of the same name for the rest of this test; it is the
    // total width of the bands.
    const int W = rc.right, H = rc.bottom, F = 9;
    const std::vector<BYTE> got = Shown(host, W, H);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen and not with the new memory DC. A fresh memory
    // DC holds a 1 x 1 monochrome bitmap, and one made compatible with it would have no colours.
    HBITMAP bmp = CreateCompatibleBitmap(screen, W, H);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(bmp));
    RECT all{0, 0, W, H};
    // The arguments repeat the properties set above: thickness 4 in the frame colour, then 3 with
    // the inner shadow and highlight, then 2 for the outer band. The outer colours are not set in
    // this test, so the two greys here have to match the control's own defaults.
    ASSERT_EQ(Y_EfxDrawFrame(mem, &all, 0 * 16 + 1, 4, 0x0000C0, 3, 0x404040, 0x00FFFF, 2, 0x808080, 0xFFFFFF), 1);
    std::vector<BYTE> want(static_cast<size_t>(W) * H * 3);
    ASSERT_TRUE(YxTestReadDc(mem, 0, 0, W, H, want.data()));
    // The original bitmap goes back into the DC first, because a bitmap that is still selected
    // cannot be deleted.
    SelectObject(mem, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
    DeleteDC(mem);
    long band = 0, wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Only the 9-pixel ring is compared. Within it the window shows the picture, which the
            // memory DC does not have.
            if (x >= F && y >= F && x < W - F && y < H - F) continue;
            const size_t i = (static_cast<size_t>(y) * W + x) * 3;
            ++band;
            wrong += got[i] != want[i] || got[i + 1] != want[i + 1] || got[i + 2] != want[i + 2];
        }
    EXPECT_GT(band, 0);
    EXPECT_EQ(wrong, 0) << "of " << band;
}

// A wipe in three passes reports its progress; a ProgressStatus handler that
// clears EnableProgressStatus stops the effect at that pass (-100).
TEST_F(View, ClearingEnableProgressStatusStopsTheEffect) {
    YxComTestHost &host = Host(320, 240);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, "-size 120x90 gradient:red-blue"));
    raster->Release();
    // This first run leaves the handler out. It shows the full course, passes 0 to 3 with progress
    // reported on the way, so that the shortened one below can be put down to the handler.
    ASSERT_EQ(host.Put(u"PaintEffect", I2(2000)), S_OK);
    ASSERT_EQ(host.Put(u"PaintEffectMaxPasses", I2(3)), S_OK);
    host.ClearEvents();
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    EXPECT_EQ(EventArgs(host, u"PaintNotification"),
              (std::vector<std::vector<LONG>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    EXPECT_FALSE(EventArgs(host, u"ProgressStatus").empty());
    // The handler runs inside the paint and changes a property of the control that is painting.
    // The effect has to look at that property again after firing the event, otherwise it would run
    // on to the end.
    host.OnEvent(u"ProgressStatus", [](YxComTestHost &h, DISPID, VARIANT *, UINT) {
        h.Put(u"EnableProgressStatus", Bool(false));
    });
    host.ClearEvents();
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    EXPECT_EQ(EventArgs(host, u"ProgressStatus").size(), 1u);
    // Pass 0 and pass 1 are told and the remaining ones never start. One ProgressStatus is
    // recorded, the one whose handler cleared the property.
    EXPECT_EQ(EventArgs(host, u"PaintNotification"), (std::vector<std::vector<LONG>>{{0, 1}, {1, 1}}));
    // The counter is back at 1 after a stopped effect too, so the next paint starts from the
    // beginning.
    EXPECT_EQ(F(host, u"PaintEffectPass"), 1);
}

// The window's answers: every key is the control's; a region change of the
// Raster comes back as the view's RgnChange.
TEST_F(View, WindowAnswersAndRegionChanges) {
    YxComTestHost &host = Host(320, 240);
    HWND w = host.ControlWindow();
    // 133 is DLGC_WANTCHARS (128), DLGC_WANTALLKEYS (4) and DLGC_WANTARROWS (1) together. With
    // these a dialog leaves Tab, Enter and the arrow keys to the control.
    EXPECT_EQ(SendMessageA(w, WM_GETDLGCODE, 0, 0), 133);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, "-size 100x80 xc:gray"));
    host.ClearEvents();
    SHORT ret = -1;
    // The region is set on the Raster and not on the view. That the view's own RgnChange fires
    // exactly once shows that the notice travels from one to the other and is not doubled on the
    // way.
    ASSERT_EQ(raster->SetRgnRect(10, 10, 20, 20, static_cast<RgnCombineModeConstants>(1), &ret), S_OK);
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(EventArgs(host, u"RgnChange").size(), 1u);
    raster->Release();
}

// On a palette screen the view builds a paint palette for a picture of its
// own colours and every paint selects it, as a background palette unless
// ForePalette says otherwise; WM_QUERYNEWPALETTE answers without a change
// once the paint realized it.
TEST_F(View, PaletteScreenSelectsThePaintPalette) {
    // The depth is changed before the control is created, so that it starts out on an 8-bit
    // palette screen. It is set back to 24 bits at the end, and SetUp sets it again for the next
    // test in any case.
    YxTestSetScreen(8, 1024, 768, nullptr, 0);
    YxComTestHost &host = Host(320, 240);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, "-size 64x48 gradient:orange-purple -colors 16 -type Palette"));
    raster->Release();
    // Repaints once with the GDI log running and counts the palette selections that have a real
    // palette and the wanted background flag. The log covers nothing but this repaint.
    auto selections = [&](bool background) {
        YxTestGdiLogStart();
        EXPECT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
        YxTestGdiLogStop();
        int n = 0;
        for (int i = 0; i < YxTestGdiLogCount(); ++i) {
            YxTestGdiLogEntry e{};
            YxTestGdiLogGet(i, &e);
            // The comparison binds tighter than the logical operators, so the last term reads as:
            // the background flag equals the argument. Any nonzero flag counts as true.
            n += e.nKind == YX_GDILOG_SELECTPALETTE && e.hPalette && (e.bForceBackground != FALSE) == background;
        }
        return n;
    };
    EXPECT_GE(selections(true), 1);
    // The answer is the number of colours changed by realizing the palette. The repaint before has
    // already realized it, so there is nothing left to change.
    EXPECT_EQ(SendMessageA(host.ControlWindow(), WM_QUERYNEWPALETTE, 0, 0), 0);
    ASSERT_EQ(host.Put(u"ForePalette", Bool(true)), S_OK);
    EXPECT_GE(selections(false), 1);
    YxTestSetScreen(24, 1024, 768, nullptr, 0);
}

// PaintRgnOnly: only the Raster's region shows the picture; the rest of the
// image area is the background.
TEST_F(View, PaintRgnOnlyShowsTheRegion) {
    YxComTestHost &host = Host(320, 240);
    ASSERT_EQ(host.Put(u"BackColor", I4(0x00336699)), S_OK);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, "-size 200x150 xc:#00FF00"));
    SHORT ret = -1;
    // Position and size, in bitmap pixels: the region covers x 50 to 109 and y 40 to 69. The
    // points tested below lie inside it, in the picture on either side of it, and beyond the 200 x
    // 150 picture.
    ASSERT_EQ(raster->SetRgnRect(50, 40, 60, 30, static_cast<RgnCombineModeConstants>(1), &ret), S_OK);
    raster->Release();
    ASSERT_EQ(host.Put(u"PaintRgnOnly", Bool(true)), S_OK);
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    RECT rc{};
    GetClientRect(host.ControlWindow(), &rc);
    const std::vector<BYTE> px = Shown(host, rc.right, rc.bottom);
    // Packs a pixel as red, green, blue from the high byte down. The background 0x00336699, a
    // COLORREF with red lowest, therefore reads as 0x996633 here.
    auto at = [&](int x, int y) {
        const BYTE *p = &px[(static_cast<size_t>(y) * rc.right + x) * 3];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    EXPECT_EQ(at(70, 50), 0x00FF00) << "inside the region";
    EXPECT_EQ(at(10, 10), 0x996633) << "picture outside the region";
    EXPECT_EQ(at(150, 100), 0x996633);
    EXPECT_EQ(at(250, 200), 0x996633) << "beyond the picture";
}

// Property notifications: ScaleTop switches to the user scale and notifies 6
// and 5; SetDstRect notifies 126; a refused edit leaves Enabled as it was.
TEST_F(View, SettersNotifyAndTheContainerMayRefuse) {
    YxComTestHost &host = Host(320, 240);
    // The host keeps adding to its list of notified members. Remembering the length before an
    // action and taking what lies behind it gives just the notifications of that action.
    const size_t before = host.Changed().size();
    ASSERT_EQ(host.Put(u"ScaleTop", R4(5)), S_OK);
    std::vector<DISPID> got(host.Changed().begin() + static_cast<std::ptrdiff_t>(before), host.Changed().end());
    // Both members have to be among the notifications, while their order and any further ones are
    // left open. The rectangle setter below is stricter and must give exactly one.
    EXPECT_NE(std::find(got.begin(), got.end(), 6), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), 5), got.end());
    EXPECT_EQ(F(host, u"ScaleMode"), 0);
    const size_t mid = host.Changed().size();
    ASSERT_EQ(host.Call(u"SetDstRect", {R4(0), R4(0), R4(10), R4(10)}), S_OK);
    EXPECT_EQ(std::vector<DISPID>(host.Changed().begin() + static_cast<std::ptrdiff_t>(mid), host.Changed().end()),
              std::vector<DISPID>{126});
    // The container is made to refuse the change when the control asks for permission. What the
    // put answers is not looked at; the value read back, still True as -1, is what counts.
    host.RefuseEdits(true);
    host.Put(u"Enabled", Bool(false));
    EXPECT_EQ(F(host, u"Enabled"), -1);
    host.RefuseEdits(false);
}

// Geometry edge cases: fit of a 2000 x 1000 picture in a 500 x 500 view; a
// client's DstLeft lost to a mode change but kept once through a resize;
// PaintSizeUseDPI with a 192-dpi picture; ClientToBitmap without a picture.
TEST_F(View, GeometryEdgeCases) {
    // 506 leaves a client area of 500 x 500 once the border and the 3D edge are taken off, which
    // the fit below relies on.
    YxComTestHost &host = Host(506, 506);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"ClientToBitmap", {R4(1), R4(1)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 20002) << "no picture";
    ASSERT_EQ(host.Put(u"AutoScroll", Bool(false)), S_OK);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, "-size 2000x1000 xc:gray"));
    ASSERT_EQ(host.Put(u"PaintSizeMode", I2(3)), S_OK);
    EXPECT_EQ(F(host, u"DstLeft"), 0);
    // Fit takes the smaller of the two ratios, 500 / 2000 = 0.25 and 500 / 1000 = 0.5. The picture
    // becomes 500 x 250, and the zoom reads back as 25.
    EXPECT_EQ(F(host, u"DstWidth"), 500);
    EXPECT_EQ(F(host, u"DstHeight"), 250);
    EXPECT_EQ(F(host, u"PaintZoomFactor"), 25);
    ASSERT_EQ(host.Put(u"DstLeft", R4(10)), S_OK);
    ASSERT_EQ(host.Put(u"PaintSizeMode", I2(1)), S_OK);
    EXPECT_EQ(F(host, u"DstLeft"), 0) << "the flags go with a mode change";
    ASSERT_EQ(host.Put(u"DstLeft", R4(10)), S_OK);
    // A position set by the client survives the next recomputation of the rectangles, here the one
    // caused by the resize, and is used up by it. The second resize then computes the position
    // anew.
    SetWindowPos(host.ControlWindow(), nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(F(host, u"DstLeft"), 10) << "kept through one recomputation";
    SetWindowPos(host.ControlWindow(), nullptr, 0, 0, 420, 320, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(F(host, u"DstLeft"), 0) << "and only one";
    // the same picture at 192 dpi shows at half its size on a 96-dpi screen
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(100)), S_OK);
    ASSERT_EQ(raster->put_BitmapXRes(192), S_OK);
    ASSERT_EQ(raster->put_BitmapYRes(192), S_OK);
    ASSERT_EQ(host.Put(u"PaintSizeUseDPI", Bool(true)), S_OK);
    // The size on screen is pixels times screen dpi over picture dpi: 2000 * 96 / 192 = 1000 and
    // 1000 * 96 / 192 = 500. The source rectangle is not affected.
    EXPECT_EQ(F(host, u"DstWidth"), 1000);
    EXPECT_EQ(F(host, u"DstHeight"), 500);
    EXPECT_EQ(F(host, u"SrcWidth"), 2000) << "the source keeps the pixels";
    raster->Release();
}

// Range errors: -13 through the method-error mapping.
TEST_F(View, OutOfRangeValuesAreRefused) {
    YxComTestHost &host = Host(320, 240);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    const struct {
        const char16_t *name;
        VARIANT value;
    } refused[] = {{u"PaintGamma", I2(0)},         {u"PaintContrast", I2(1001)}, {u"PaintSizeMode", I2(5)},
                   {u"PaintZoomFactor", R4(-1)},   {u"PaintDither", I2(2)},      {u"PaintEffect", I2(114)},
                   {u"PaintEffectMaxPasses", I2(65)}, {u"GradientSteps", I2(257)}, {u"BorderStyle", I4(2)}};
    // With method errors off the refused put looks like a success, so the property is read before
    // and after it. Both values are converted to doubles because the properties have different
    // types. Most of the values lie just past the limit, such as 1001 or 65, so a limit that is
    // off by one would be noticed.
    for (const auto &c : refused) {
        VARIANT before;
        VariantInit(&before);
        ASSERT_EQ(host.Get(c.name, &before), S_OK);
        EXPECT_EQ(host.Put(c.name, c.value), S_OK) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
        VARIANT after;
        VariantInit(&after);
        ASSERT_EQ(host.Get(c.name, &after), S_OK);
        VariantChangeType(&before, &before, 0, VT_R8);
        VariantChangeType(&after, &after, 0, VT_R8);
        EXPECT_EQ(before.dblVal, after.dblVal);
    }
    // The zoom factor chooses the size mode: 100 means the picture's own size, mode 0, while any
    // other valid value tried here gives the zoom mode 4.
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(100)), S_OK);
    EXPECT_EQ(F(host, u"PaintSizeMode"), 0);
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(50)), S_OK);
    EXPECT_EQ(F(host, u"PaintSizeMode"), 4);
}

// Design mode: the run-time getters refuse with the layer's error.
TEST_F(View, DesignModeRefusesRunTimeGetters) {
    YxComTestHost &host = Host(320, 240, false);
    // The members that exist only while the control runs. A new run-time getter belongs in this
    // list, which is the only place where its refusal in design mode is tested.
    const char16_t *const listed[] = {
        u"Raster", u"DstLeft", u"DstTop", u"DstWidth", u"DstHeight", u"DstClipLeft", u"DstClipTop", u"DstClipWidth",
        u"DstClipHeight", u"SrcLeft", u"SrcTop", u"SrcWidth", u"SrcHeight", u"SrcClipLeft", u"SrcClipTop",
        u"SrcClipWidth", u"SrcClipHeight", u"PaintROP3", u"RgnFrameType", u"RgnFrameColor", u"RgnMarkingMode",
        u"AutoRubberBand", u"RubberBandVisible", u"RubberBandLeft", u"RubberBandTop", u"RubberBandWidth",
        u"RubberBandHeight", u"MagGlassMaskCount", u"PrinterScaleWidth", u"PrinterScaleHeight", u"Floater",
        u"FloaterVisible", u"FloaterDstLeft", u"FloaterDstTop", u"FloaterDstWidth", u"FloaterDstHeight",
        u"FloaterDstClipLeft", u"FloaterDstClipTop", u"FloaterDstClipWidth", u"FloaterDstClipHeight", u"FloaterWidth",
        u"FloaterHeight", u"AnimationBitmap", u"AnimationWidth", u"AnimationHeight", u"AnimationBackColor",
        u"AnimationBitsPerPixel", u"AnimationEnable", u"AnimationLoop", u"MagGlassFlags", u"EnableMagGlassEvent",
        u"ConvertX", u"ConvertY"};
    for (const char16_t *name : listed) {
        VARIANT r;
        VariantInit(&r);
        // The refusal arrives as an exception record and not as a plain failure code, so its scode
        // and description are checked as well; a development tool shows that text to the user.
        EXPECT_EQ(host.Invoke(name, DISPATCH_PROPERTYGET, nullptr, 0, &r), DISP_E_EXCEPTION)
            << std::string(name, name + std::char_traits<char16_t>::length(name));
        VariantClear(&r);
        const EXCEPINFO &ex = host.LastException();
        EXPECT_EQ(static_cast<uint32_t>(ex.scode), 0x8000FEBFu) << std::string(name, name + std::char_traits<char16_t>::length(name));
        EXPECT_EQ(std::u16string(ex.bstrDescription ? ex.bstrDescription : u""), u"Get not supported in design mode");
    }
    // saving reads none of them
    EXPECT_EQ(host.SaveStream(), S_OK);
}

// A member of the later view families answers as not available.
// Files dragged onto the window: refused until OleDropAllowed, then the
// first of three reported, and loaded into the Raster only with OleDropAutoLoad.
TEST_F(View, DroppedFilesReportTheFirstAndLoadItWhenAsked) {
    for (const char *spec : {"40x30", "7x5", "9x9"})
        ASSERT_EQ(Shell(std::string("convert -size ") + spec + " xc:red " + dir + "/f" + spec + ".bmp"), 0);
    const std::vector<std::string> files = {dir + "/f40x30.bmp", dir + "/f7x5.bmp", dir + "/f9x9.bmp"};
    YxComTestHost &host = Host(320, 240);
    // The rows build on each other. No picture is loaded in the first two, so DstWidth stays 0:
    // once because drops are not allowed although loading is on, once because loading is off. The
    // third loads the first file, 40 wide, and has to come last, as the picture would stay.
    const struct {
        bool allowed, autoLoad;
        DWORD effect;
        bool fired;
        float width;
    } cases[] = {{false, true, DROPEFFECT_NONE, false, 0}, {true, false, DROPEFFECT_COPY, true, 0},
                 {true, true, DROPEFFECT_COPY, true, 40}};
    for (const auto &c : cases) {
        ASSERT_EQ(host.Put(u"OleDropAllowed", Bool(c.allowed)), S_OK);
        ASSERT_EQ(host.Put(u"OleDropAutoLoad", Bool(c.autoLoad)), S_OK);
        host.ClearEvents();
        DWORD effect = 0;
        host.DragFiles(files, 10, 10, &effect);
        // the window is no drop target at all while drops are not allowed
        if (c.allowed) EXPECT_EQ(effect, c.effect) << c.autoLoad;
        // Collects the names reported by the event. Three files are dragged, but no more than the
        // first may turn up, and none while drops are not allowed.
        std::vector<std::u16string> names;
        for (const auto &e : host.Events())
            if (e.name == u"OleDropFile" && e.args.size() == 1 && e.args[0].vt == VT_BSTR) names.push_back(e.args[0].bstrVal);
        const std::u16string first(files[0].begin(), files[0].end());
        EXPECT_EQ(names, c.fired ? std::vector<std::u16string>{first} : std::vector<std::u16string>{})
            << c.allowed << c.autoLoad;
        EXPECT_EQ(F(host, u"DstWidth"), c.width) << c.allowed << c.autoLoad;
    }
    // a source offering only the "FileName" format is taken like a shell's
    IDataObject *data = nullptr;
    ASSERT_EQ(YxComCreateDataObject(&data), S_OK);
    const std::string name = files[1];
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, name.size() + 1);
    // The size includes the terminating zero here. The block without one is tried separately
    // further down.
    std::memcpy(GlobalLock(h), name.c_str(), name.size() + 1);
    GlobalUnlock(h);
    FORMATETC fe{static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileName")), nullptr, DVASPECT_CONTENT, -1,
                 TYMED_HGLOBAL};
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = h;
    // TRUE passes the ownership of the memory block to the data object, so the test must not free
    // h itself after this.
    ASSERT_EQ(data->SetData(&fe, &medium, TRUE), S_OK);
    IDropTarget *target = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IDropTarget, reinterpret_cast<void **>(&target)), S_OK);
    // The source offers move and link but no copy, and the target settles for move. The variable
    // carries the offer in and the choice out, so it has to be filled again before the next call.
    DWORD effect = DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(target->DragOver(0, POINTL{5, 5}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    effect = DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(target->Drop(data, 0, POINTL{5, 5}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    // The width of 7 is that of the second file, so the name was read from this data object and
    // the picture loaded from it.
    EXPECT_EQ(F(host, u"DstWidth"), 7);
    // a "FileName" block without a terminator is read within its size
    {
        IDataObject *bare = nullptr;
        ASSERT_EQ(YxComCreateDataObject(&bare), S_OK);
        const std::string third = files[2];
        // The block is exactly as long as the name. Reading it as a zero-terminated string would
        // run past its end, so the length has to come from the block itself.
        HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, third.size());
        std::memcpy(GlobalLock(b), third.data(), third.size());
        GlobalUnlock(b);
        STGMEDIUM m{};
        m.tymed = TYMED_HGLOBAL;
        m.hGlobal = b;
        ASSERT_EQ(bare->SetData(&fe, &m, TRUE), S_OK);
        host.ClearEvents();
        effect = DROPEFFECT_COPY;
        EXPECT_EQ(target->Drop(bare, 0, POINTL{5, 5}, &effect), S_OK);
        const std::u16string want(third.begin(), third.end());
        std::vector<std::u16string> got;
        for (const auto &e : host.Events())
            if (e.name == u"OleDropFile" && e.args.size() == 1 && e.args[0].vt == VT_BSTR) got.push_back(e.args[0].bstrVal);
        EXPECT_EQ(got, std::vector<std::u16string>{want});
        EXPECT_EQ(F(host, u"DstWidth"), 9);
        bare->Release();
    }
    // not allowed: the target itself offers no effect and reports nothing
    ASSERT_EQ(host.Put(u"OleDropAllowed", Bool(false)), S_OK);
    host.ClearEvents();
    effect = DROPEFFECT_COPY;
    // The control still answers S_OK, because a target that wants nothing says so through the
    // effect and not through an error.
    EXPECT_EQ(target->DragEnter(data, 0, POINTL{5, 5}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->Drop(data, 0, POINTL{5, 5}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(EventArgs(host, u"OleDropFile").empty());
    ASSERT_EQ(host.Put(u"OleDropAllowed", Bool(true)), S_OK);
    // a source with neither format: the effect is none and its answer comes back
    IDataObject *empty = nullptr;
    ASSERT_EQ(YxComCreateDataObject(&empty), S_OK);
    host.ClearEvents();
    effect = DROPEFFECT_COPY;
    // Here the answer is not S_OK, unlike in the case where drops are switched off: the drop was
    // wanted but the source had nothing to give. The effect is none in both cases.
    EXPECT_NE(target->Drop(empty, 0, POINTL{5, 5}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(EventArgs(host, u"OleDropFile").empty());
    empty->Release();
    target->Release();
    data->Release();
}

// In design mode the paint without a bitmap shows the control's icon at the
// top left; in run mode only BackColor.
TEST_F(View, DesignModeShowsTheIconWithoutABitmap) {
    for (bool userMode : {false, true}) {
        YxComTestHost &host = Host(100, 80, userMode);
        ASSERT_EQ(host.Put(u"BackColor", I4(0x00336699)), S_OK);
        // Border and 3D edge are removed so that the first client pixel is the corner at which the
        // icon is drawn.
        ASSERT_EQ(host.Put(u"BorderStyle", I4(0)), S_OK);
        ASSERT_EQ(host.Put(u"Appearance", I4(0)), S_OK);
        InvalidateRect(host.ControlWindow(), nullptr, FALSE);
        const std::vector<BYTE> got = Shown(host, 32, 32);
        // the icon the module registered, drawn over BackColor on a memory DC
        HICON icon = LoadIconA(YxModuleFromAddress(dlsym(modules[1], "DllRegisterServer")), MAKEINTRESOURCEA(2));
        // The expected picture is built with the same GDI calls on a memory bitmap, so the test
        // does not depend on what the icon looks like. An icon from LoadIcon is shared and is not
        // destroyed here.
        ASSERT_NE(icon, nullptr);
        HDC screen = GetDC(nullptr), mem = CreateCompatibleDC(screen);
        HBITMAP bm = CreateCompatibleBitmap(screen, 32, 32);
        HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(bm));
        HBRUSH back = CreateSolidBrush(0x00336699);
        RECT all{0, 0, 32, 32};
        FillRect(mem, &all, back);
        DeleteObject(reinterpret_cast<HGDIOBJ>(back));
        // The only difference between the two rounds. In run mode the wanted picture remains the
        // plain background.
        if (!userMode) DrawIcon(mem, 0, 0, icon);
        std::vector<BYTE> want(32 * 32 * 3);
        ASSERT_TRUE(YxTestReadDc(mem, 0, 0, 32, 32, want.data()));
        SelectObject(mem, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
        EXPECT_EQ(got, want) << "user mode " << userMode;
        // The background bytes are 0x99, 0x66 and 0x33, none of them 0. A zero byte can therefore
        // come only from the icon, which rules out that both pictures are equal because neither
        // shows it.
        if (!userMode) EXPECT_NE(std::count(got.begin(), got.end(), 0), 0) << "the icon shows";
    }
}

// A two-page job on the default printer: each page equals convert's sample;
// a device context the control did not hand out is refused and left alone.
TEST_F(View, PrintsTwoPagesOnTheDefaultPrinter) {
    const std::string in = dir + "/in.ppm";
    ASSERT_EQ(Shell("convert -size 200x150 gradient:orange-teal -depth 8 " + in), 0);
    YxComTestHost &host = Host(320, 240);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, in));
    raster->Release();
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    // An empty device entry means that there is no default printer. PrintStart then answers 0 in
    // place of a device context, and the printer's scale width is 0 as well.
    WriteProfileStringA("windows", "device", "");
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"PrintStart", {}, &r), S_OK);
    EXPECT_EQ(r.lVal, 0) << "no default printer";
    EXPECT_EQ(F(host, u"PrinterScaleWidth"), 0);
    // A 24-bit printer at 100 dpi with a page of 400 x 300 pixels. The numbers return below as the
    // scale width of 400 and, in inches, as a height of 300 / 100 = 3.
    YxTestPrinter prn{"ViewDefault", nullptr, 24, 100, 400, 300};
    ASSERT_TRUE(YxTestAddPrinter(&prn));
    ASSERT_TRUE(WriteProfileStringA("windows", "device", "ViewDefault,winspool,LPT1:"));
    EXPECT_EQ(F(host, u"PrinterScaleWidth"), 400);
    ASSERT_EQ(host.Put(u"ScaleMode", I2(5)), S_OK); // inches: 300 printer pixels at 100 dpi
    EXPECT_FLOAT_EQ(F(host, u"PrinterScaleHeight"), 3.0f);
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    // Jobs are numbered from 0, so the count before the start is the index that the new job will
    // get.
    const int job = YxTestPrintJobCount();
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"PrintStart", {}, &r), S_OK);
    const LONG dc = r.lVal;
    ASSERT_NE(dc, 0);
    // One Render fills one page. The first is closed by PrintNewPage and the second by PrintEnd,
    // which also finishes the job; without that call the job would not reach the state checked
    // below.
    for (int page = 0; page < 2; ++page) {
        VariantInit(&r);
        ASSERT_EQ(host.Call(u"Render", {I4(dc), R4(0), R4(0), R4(400), R4(300)}, &r), S_OK);
        EXPECT_EQ(r.iVal, 0);
        ASSERT_EQ(host.Call(page == 0 ? u"PrintNewPage" : u"PrintEnd", {I4(dc)}), S_OK);
    }
    YxTestPrintJob rec{};
    ASSERT_TRUE(YxTestGetPrintJob(job, &rec));
    EXPECT_STREQ(rec.szDocument, "YORL GRAPHIC");
    EXPECT_EQ(rec.nState, YX_JOB_DONE);
    ASSERT_EQ(rec.nPages, 2);
    const std::string sampled = dir + "/sampled.ppm";
    // The same sampling as in the size mode test, counted from the bottom row. From 200 x 150 to
    // 400 x 300 both directions are doubled, and the two pages must be identical.
    ASSERT_EQ(Shell("convert " + in + " -flip -define sample:offset=0.05 -sample 400x300! -flip " + sampled), 0);
    int ww = 0, hh = 0;
    const std::vector<BYTE> want = Ppm(sampled, &ww, &hh);
    for (int page = 0; page < 2; ++page) {
        std::vector<BYTE> got(400 * 300 * 3);
        ASSERT_TRUE(YxTestReadPrintPage(job, page, 0, 0, 400, 300, got.data()));
        EXPECT_EQ(got, want) << "page " << page;
    }
    // ended, and a screen device context: -13, and the screen's stays usable
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    HDC screen = GetDC(nullptr);
    // Three values that are not a print job of the control: the device context of the job just
    // ended, one of the screen, and 0. PrintEnd deletes what it accepts, so it must recognize its
    // own.
    for (LONG other : {dc, static_cast<LONG>(reinterpret_cast<uintptr_t>(screen)), 0}) {
        EXPECT_EQ(host.Call(u"PrintEnd", {I4(other)}), DISP_E_EXCEPTION);
        EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A0000u | 20013u);
        EXPECT_EQ(host.Call(u"PrintNewPage", {I4(other)}), DISP_E_EXCEPTION);
    }
    // A capability can still be read, so the refused calls have not deleted the screen's device
    // context.
    EXPECT_GT(GetDeviceCaps(screen, BITSPIXEL), 0);
    ReleaseDC(nullptr, screen);
    WriteProfileStringA("windows", "device", "");
    YxTestClearPrinters();
}

// The window's device context is shared by count; a paint palette needs a
// bitmap; a tile of the processing object is painted where it shows.
TEST_F(View, ClientDcPaletteAndPicturizedTiles) {
    YxComTestHost &host = Host(200, 150);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    // Calls a method and returns its result as a long whatever type it has. A call that fails is
    // reported but does not stop the test.
    auto call = [&](const char16_t *name, std::initializer_list<VARIANT> args) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Call(name, args, &r), S_OK);
        VariantChangeType(&r, &r, 0, VT_I4);
        return r.lVal;
    };
    EXPECT_EQ(call(u"GetPalette", {I4(0)}), 0);
    // without a bitmap: -2, raised with method errors on
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    EXPECT_EQ(host.Call(u"WindowLevel", {}), DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A0000u | 20002u);
    EXPECT_EQ(host.Call(u"GetPalette", {I4(0)}), DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A0000u | 20002u);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    // Two requests give the same handle and raise the count to 2. One release leaves it held, so
    // the next request must return that handle again, and the count is back at 2. Of the three
    // releases that follow the last is one too many, and it still has to answer 0.
    const LONG a = call(u"GetClientDC", {}), b = call(u"GetClientDC", {});
    ASSERT_NE(a, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(call(u"ReleaseClientDC", {}), 0);
    EXPECT_EQ(call(u"GetClientDC", {}), a) << "still held once";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(call(u"ReleaseClientDC", {}), 0);
    // a palette picture: its paint palette is the caller's
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, "-size 40x30 gradient:red-blue -colors 16 -type Palette"));
    raster->Release();
    HDC screen = GetDC(nullptr);
    const LONG pal = call(u"GetPalette", {I4(static_cast<LONG>(reinterpret_cast<uintptr_t>(screen)))});
    ReleaseDC(nullptr, screen);
    ASSERT_NE(pal, 0);
    // Asking for no entries and no buffer returns the number of entries in the palette, which
    // shows that the returned long is a real palette handle.
    EXPECT_GT(GetPaletteEntries(reinterpret_cast<HPALETTE>(static_cast<uintptr_t>(pal)), 0, 0, nullptr), 0u);
    // The palette belongs to the caller, so the test deletes it.
    DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(pal)));
    // a red 10 x 10 tile at (5, 5) of the picture shown at 200 %
    ASSERT_EQ(host.Put(u"BorderStyle", I4(0)), S_OK);
    ASSERT_EQ(host.Put(u"Appearance", I4(0)), S_OK);
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(200)), S_OK);
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    const std::vector<BYTE> before = Shown(host, 80, 60);
    struct_YORL_Bitmap tile{};
    ASSERT_EQ(Y_InitBitmap(&tile, 10, 10, 24), 1);
    ASSERT_EQ(Y_AllocateBitmap(&tile, ALLOC_MAPPED), 1);
    BYTE row[30];
    // Bitmap rows hold blue, green, red, while the window is read as red, green, blue. The tile is
    // red in both.
    for (int x = 0; x < 10; ++x) row[x * 3] = 0, row[x * 3 + 1] = 0, row[x * 3 + 2] = 255; // blue, green, red
    for (int y = 0; y < 10; ++y) ASSERT_EQ(Y_PutBitmapRow(&tile, row, y, sizeof row), 30);
    // a forged integer paints nothing
    EXPECT_EQ(call(u"PicturizeCallBack", {I4(0x1234), I4(5), I4(5)}), 1);
    // The method answers 1 even for a number that stands for no bitmap, so only the unchanged
    // window shows that the value was not taken for an address.
    EXPECT_EQ(Shown(host, 80, 60), before);
    // The bitmap is passed as a registered token and not as a pointer. The token is withdrawn
    // right after the call, before the bitmap is freed, so that it cannot lead to memory that is
    // gone.
    const LONG token = YxComPointerToken(yxcom::kTokenBitmap, &tile);
    EXPECT_EQ(call(u"PicturizeCallBack", {I4(token), I4(5), I4(5)}), 1);
    YxComPointerRevoke(token);
    const std::vector<BYTE> after = Shown(host, 80, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            const BYTE *g = &after[(static_cast<size_t>(y) * 80 + x) * 3], *o = &before[(static_cast<size_t>(y) * 80 + x) * 3];
            // The tile covers bitmap pixels 5 to 14 in both directions, which at 200 % are the
            // window pixels 10 to 29. Outside that square the window must be as it was before.
            const bool inTile = x >= 10 && x < 30 && y >= 10 && y < 30;
            if (inTile) EXPECT_TRUE(g[0] == 255 && g[1] == 0 && g[2] == 0) << x << "," << y;
            else EXPECT_TRUE(g[0] == o[0] && g[1] == o[1] && g[2] == o[2]) << x << "," << y;
        }
    Y_FreeBitmap(&tile);

    // the processing object's road: with the view's own paint off, only the tiles it hands show
    ASSERT_EQ(host.Put(u"EnablePaint", Bool(false)), S_OK);
    ASSERT_EQ(host.Put(u"BackColor", I4(0x00336699)), S_OK);
    InvalidateRect(host.ControlWindow(), nullptr, FALSE);
    // Taken after the background has changed and with painting off, so that a later difference can
    // only come from tiles drawn by the processing object.
    const std::vector<BYTE> blank = Shown(host, 80, 60);
    ASSERT_EQ(Shell("mkdir -p " + dir + "/tiles && for c in red lime blue yellow; do convert -size 8x8 xc:$c BMP3:" +
                    dir + "/tiles/$c.bmp; done"),
              0);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"YorlRasterProcess.YorlRasterProcess", &clsid), S_OK);
    IDispatch *proc = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void **>(&proc)), S_OK);
    OLECHAR name[] = u"Picturize";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    ASSERT_EQ(proc->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id), S_OK);
    VARIANT vr;
    VariantInit(&vr);
    ASSERT_EQ(host.Get(u"Raster", &vr), S_OK);
    const std::u16string folder(dir.begin(), dir.end());
    VARIANT args[5];
    for (VARIANT &a : args) VariantInit(&a);
    // This copies the variant without adding a reference. Only vr is cleared below, and clearing
    // args[4] too would release the Raster twice.
    args[4] = vr;
    args[3].vt = VT_BSTR, args[3].bstrVal = SysAllocString((folder + u"/tiles").c_str());
    args[2] = I4(PICTURIZE_LOADALL);
    args[1] = R4(8);
    args[0] = R4(8);
    DISPPARAMS dp{args, nullptr, 5, 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO ei{};
    EXPECT_EQ(proc->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &dp, &result, &ei, nullptr), S_OK)
        << [&] {
               const std::u16string d = ei.bstrDescription ? ei.bstrDescription : u"";
               return std::string(d.begin(), d.end());
           }();
    // The strings are freed here and not earlier because the failure message above still reads the
    // description. googletest evaluates that message only when the check fails.
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrHelpFile);
    EXPECT_EQ(result.iVal, 0);
    VariantClear(&args[3]);
    VariantClear(&vr);
    proc->Release();
    const std::vector<BYTE> tiled = Shown(host, 80, 60);
    long pure = 0; // pixels of the tiles' colours: each channel 0 or 255
    // Counts pixels with red and green at 0 or 255 and blue at 0, as in the red, lime and yellow
    // tiles. The blue tile is left out by the last condition, and the background 0x99, 0x66, 0x33
    // does not match either.
    for (size_t i = 0; i + 2 < tiled.size(); i += 3)
        pure += (tiled[i] == 0 || tiled[i] == 255) && (tiled[i + 1] == 0 || tiled[i + 1] == 255) && tiled[i + 2] == 0;
    EXPECT_GT(pure, 0) << "the cells reached the window";
    EXPECT_NE(tiled, blank);
}

// What a property browser shows: value texts, "99 - Custom" last, the effect
// and gradient texts of the effects library's table, the stock pages.
TEST_F(View, PropertyBrowsingTexts) {
    struct EffectName {
        LONG code;
        const char *name;
    };
    static const EffectName kTable[] = {
#include "effect_names.inc"
    };
    YxComTestHost &host = Host(100, 80);
    IPerPropertyBrowsing *ppb = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void **>(&ppb)), S_OK);
    // Gives a property's display text, or "(none)" when the call fails or returns no string. The
    // text is copied before the BSTR is freed.
    auto display = [&](DISPID id) {
        BSTR b = nullptr;
        std::u16string out = ppb->GetDisplayString(id, &b) == S_OK && b ? std::u16string(b) : u"(none)";
        SysFreeString(b);
        return out;
    };
    CALPOLESTR names{};
    CADWORD cookies{};
    // -521 is the standard identifier of MousePointer. There are 17 strings, so the last has index
    // 16 while its cookie, the value it stands for, is 99: the cookie has to be used and not the
    // position.
    ASSERT_EQ(ppb->GetPredefinedStrings(-521, &names, &cookies), S_OK);
    ASSERT_EQ(names.cElems, 17u);
    EXPECT_EQ(std::u16string(names.pElems[16]), u"99 - Custom");
    EXPECT_EQ(cookies.pElems[16], 99u);
    // The caller owns what GetPredefinedStrings returns: the strings one by one, then the two
    // arrays. The same variables are used for the next call, so they have to be freed before it.
    for (ULONG i = 0; i < names.cElems; ++i) CoTaskMemFree(names.pElems[i]);
    CoTaskMemFree(names.pElems);
    CoTaskMemFree(cookies.pElems);
    ASSERT_EQ(ppb->GetPredefinedStrings(99, &names, &cookies), S_OK);
    EXPECT_EQ(names.cElems, 36u);
    for (ULONG i = 0; i < names.cElems; ++i) CoTaskMemFree(names.pElems[i]);
    CoTaskMemFree(names.pElems);
    CoTaskMemFree(cookies.pElems);
    // (member, value put, display string)
    const struct {
        const char16_t *name;
        DISPID id;
        VARIANT value;
        std::u16string text;
    } cases[] = {{u"PaintSizeMode", 35, I2(3), u"3 - Fit"},
                 {u"ScaleMode", 5, I2(6), u"6 - Millimeter"},
                 {u"BorderStyle", -504, I4(0), u"0 - None"},
                 {u"AutoScroll", 11, Bool(false), u"False"},
                 {u"OleDropAutoLoad", 175, Bool(true), u"True"},
                 {u"GradientStyle", 99, I2(5007), u"5007 - Cone from right-bottom"}};
    for (const auto &c : cases) {
        ASSERT_EQ(host.Put(c.name, c.value), S_OK);
        EXPECT_EQ(display(c.id), c.text) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    }
    // A sample of the effect table: its first two entries, two from the middle and the last. The
    // code has to be a valid PaintEffect value, and the text is put together as code, dash and
    // name.
    for (size_t k : {size_t(0), size_t(1), size_t(700), size_t(1500), sizeof kTable / sizeof kTable[0] - 1}) {
        ASSERT_EQ(host.Put(u"PaintEffect", I2(static_cast<SHORT>(kTable[k].code))), S_OK);
        const std::string want = std::to_string(kTable[k].code) + " - " + kTable[k].name;
        EXPECT_EQ(display(96), std::u16string(want.begin(), want.end()));
    }
    EXPECT_EQ(display(13), u"(none)") << "DstLeft has no text";
    CLSID page{};
    // -522 is the standard identifier of MouseIcon, edited on the stock picture page; member 45 is
    // a colour and gets the colour page.
    EXPECT_EQ(ppb->MapPropertyToPage(-522, &page), S_OK);
    EXPECT_EQ(page, CLSID_StockPicturePage);
    EXPECT_EQ(ppb->MapPropertyToPage(45, &page), S_OK);
    EXPECT_EQ(page, CLSID_StockColorPage);
    ppb->Release();
}

// ---- the mouse, the keys and region marking ------------------------------------------------------
void Drag(HWND w, POINT from, POINT to, int steps = 4, WPARAM keys = 0) {
    // Sends a press, some moves and a release as a user's drag would. The last step lands exactly
    // on the end point because i equals steps there. From (20, 10) to (80, 50) in 4 steps the
    // moves go to (35, 20), (50, 30), (65, 40) and (80, 50). The release no longer carries the
    // button flag, only the modifier keys passed in.
    YxTestMouse(w, WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON | keys);
    for (int i = 1; i <= steps; ++i)
        YxTestMouse(w, WM_MOUSEMOVE, from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps,
                    MK_LBUTTON | keys);
    YxTestMouse(w, WM_LBUTTONUP, to.x, to.y, keys);
}

// A member of the view's Raster by name, as a script calls it.
LONG RasterCall(IYorlRaster *raster, const OLECHAR *name, std::initializer_list<VARIANT> args = {}) {
    // Looks the member up by name and calls it, answering -99999 for an unknown name and -99998
    // for a failed call; both lie far from the results expected here. The arguments are plain
    // numbers and are not cleared afterwards.
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (raster->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id) != S_OK) return -99999;
    std::vector<VARIANT> rev(args.begin(), args.end());
    // The caller lists the arguments in their natural order, while DISPPARAMS wants the last one
    // first.
    std::reverse(rev.begin(), rev.end());
    DISPPARAMS dp{rev.data(), nullptr, static_cast<UINT>(rev.size()), 0};
    VARIANT r;
    VariantInit(&r);
    // Both flags are passed so that the same helper calls methods and reads properties: GetRgnArea
    // is used with it as well as RgnWidth.
    if (raster->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &dp, &r, nullptr, nullptr) != S_OK)
        return -99998;
    VariantChangeType(&r, &r, 0, VT_I4);
    return r.lVal;
}

// The fixture for mouse and keyboard tests. It adds a clean input state before and after a test,
// so that a key left down by a test that stopped early cannot change the next one, and a standard
// view in which client and bitmap coordinates differ by a plain factor of 2.
class Marking : public View {
protected:
    void SetUp() override {
        View::SetUp();
        YxTestResetInput();
    }
    void TearDown() override {
        // Both modifier keys are let go here because a failed assertion can leave a test between
        // pressing and releasing one.
        YxTestSetKeyState(VK_SHIFT, FALSE);
        YxTestSetKeyState(VK_CONTROL, FALSE);
        YxTestResetInput();
        View::TearDown();
    }
    // a 100 x 80 picture at 200 % without a border: client pixels are half bitmap pixels
    YxComTestHost &Shown(IYorlRaster **raster) {
        // Opens the view and hands its Raster to the caller, who releases it. The name hides the
        // fixture's pixel reader, which the tests of this class reach as View::Shown. The checks
        // are EXPECT because the function returns a value, so the pointer may be null afterwards
        // and the callers assert on it.
        YxComTestHost &host = Host(320, 240);
        EXPECT_EQ(host.Put(u"BorderStyle", I4(0)), S_OK);
        EXPECT_EQ(host.Put(u"Appearance", I4(0)), S_OK);
        EXPECT_EQ(host.Put(u"AutoScroll", Bool(false)), S_OK);
        *raster = Raster(host);
        EXPECT_NE(*raster, nullptr);
        if (*raster) GiveDib(*raster, "-size 100x80 xc:gray");
        EXPECT_EQ(host.Put(u"PaintZoomFactor", R4(200)), S_OK);
        return host;
    }
};

// Drags mark the Raster's bitmap through the view's zoom: the rectangle
// exactly, Shift adds, Ctrl subtracts, a plain click removes, the ellipse
// within 1% of ImageMagick's, freehand stops at 16384 points.
TEST_F(Marking, DragsMarkTheRastersRegion) {
    IYorlRaster *raster = nullptr;
    YxComTestHost &host = Shown(&raster);
    ASSERT_NE(raster, nullptr);
    ASSERT_EQ(host.Put(u"RgnMarkingMode", I2(1)), S_OK);
    HWND w = host.ControlWindow();
    host.ClearEvents();
    // At 200 % the client points (20, 10) and (80, 50) are the bitmap points (10, 5) and (40, 25),
    // so the region has 30 * 20 = 600 pixels.
    Drag(w, {20, 10}, {80, 50});
    EXPECT_EQ(EventArgs(host, u"RgnChange").size(), 1u);
    EXPECT_EQ(RasterCall(raster, u"GetRgnArea"), 30 * 20);
    // The key state and the flag in the mouse message are set together, as they would agree for a
    // real key. The second rectangle is 10 x 10 bitmap pixels and does not touch the first, so the
    // areas simply add up.
    YxTestSetKeyState(VK_SHIFT, TRUE);
    Drag(w, {120, 100}, {140, 120}, 2, MK_SHIFT);
    YxTestSetKeyState(VK_SHIFT, FALSE);
    EXPECT_EQ(RasterCall(raster, u"GetRgnArea"), 30 * 20 + 10 * 10);
    YxTestSetKeyState(VK_CONTROL, TRUE);
    // In bitmap pixels this is (10, 5) to (20, 15), which lies wholly within the first rectangle,
    // so exactly 100 pixels are taken away.
    Drag(w, {20, 10}, {40, 30}, 2, MK_CONTROL);
    YxTestSetKeyState(VK_CONTROL, FALSE);
    EXPECT_EQ(RasterCall(raster, u"GetRgnArea"), 30 * 20 + 10 * 10 - 10 * 10);
    // A press and a release at the same point, without a move between them, make no rectangle, and
    // the old region goes.
    YxTestMouse(w, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 5, 5, 0);
    EXPECT_EQ(RasterCall(raster, u"HasRgn"), 0) << "a plain click removes the region";
    // the ellipse of the box (0, 0)-(50, 50) in bitmap pixels: a region leaves the right and
    // bottom edges out, so ImageMagick's ellipse fills pixels 0..48 (centre 24, radius 24.5)
    ASSERT_EQ(host.Put(u"RgnMarkingMode", I2(3)), S_OK);
    Drag(w, {0, 0}, {100, 100});
    const LONG ellipse = RasterCall(raster, u"GetRgnArea");
    const std::string mask = dir + "/mask.pgm";
    ASSERT_EQ(Shell("convert -size 100x80 xc:black -fill white +antialias -draw 'ellipse 24,24 24.5,24.5 0,360' -depth 8 pgm:" +
                    mask),
              0);
    const std::string pgm = ReadAll(mask);
    long white = 0;
    // The pixels are the last 100 * 80 bytes of the file, one byte each, so counting from the end
    // avoids reading the header.
    for (size_t i = pgm.size() - 100 * 80; i < pgm.size(); ++i) white += static_cast<BYTE>(pgm[i]) == 255;
    EXPECT_NEAR(ellipse, white, white / 50.0) << "ImageMagick's mask has " << white;
    // freehand: what the mouse does after 16384 points is not in the region
    ASSERT_EQ(host.Put(u"RgnMarkingMode", I2(4)), S_OK);
    YxTestMouse(w, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    // The press is the first point and these 16383 moves bring the total to 16384. They run round
    // a square with the corners (10, 10), (60, 10), (60, 60) and (10, 60): k is 1 or 2 on its
    // right side and 2 or 3 on its lower one.
    for (int i = 0; i < 16383; ++i) {
        const int k = i % 4;
        YxTestMouse(w, WM_MOUSEMOVE, k == 1 || k == 2 ? 60 : 10, k >= 2 ? 60 : 10, MK_LBUTTON);
    }
    // These moves and the release lie outside the square, at bitmap point (75, 55). Had they been
    // recorded, the region would reach there; its width and height of 25, from 5 to 30, show that
    // they were not.
    for (int i = 0; i < 50; ++i) YxTestMouse(w, WM_MOUSEMOVE, 150, 110, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 150, 110, 0);
    EXPECT_EQ(RasterCall(raster, u"RgnWidth"), 25);
    EXPECT_EQ(RasterCall(raster, u"RgnHeight"), 25);
    raster->Release();
}

// A rubber-band drag: RubberBand and RgnChange fire, the band reads back in
// scale units and is no longer visible; the marking mode's range and its
// precedence.
TEST_F(Marking, RubberBandDragReadsBackInScaleUnits) {
    IYorlRaster *raster = nullptr;
    YxComTestHost &host = Shown(&raster);
    ASSERT_NE(raster, nullptr);
    raster->Release();
    ASSERT_EQ(host.Put(u"AutoRubberBand", Bool(true)), S_OK);
    ASSERT_EQ(host.Put(u"ScaleMode", I2(1)), S_OK); // twips: 15 a pixel at 96 dpi
    host.ClearEvents();
    // The band is 60 x 40 pixels from (10, 20). In twips, 15 to a pixel, that gives 150 and 300
    // for the position and 900 and 600 for the size.
    Drag(host.ControlWindow(), {10, 20}, {70, 60});
    EXPECT_EQ(EventArgs(host, u"RubberBand").size(), 1u);
    EXPECT_EQ(EventArgs(host, u"RgnChange").size(), 1u);
    VARIANT v;
    VariantInit(&v);
    // The drag has ended, so the band is no longer drawn, but its rectangle can still be read. A
    // handler of the RubberBand event or later code can thus fetch it.
    ASSERT_EQ(host.Get(u"RubberBandVisible", &v), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_FALSE);
    EXPECT_EQ(F(host, u"RubberBandLeft"), 150);
    EXPECT_EQ(F(host, u"RubberBandTop"), 300);
    EXPECT_EQ(F(host, u"RubberBandWidth"), 900);
    EXPECT_EQ(F(host, u"RubberBandHeight"), 600);
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    // The values -1 and 5 lie directly on either side of the modes 0 to 4.
    EXPECT_EQ(host.Put(u"RgnMarkingMode", I2(-1)), DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A0000u | 20013u);
    EXPECT_EQ(host.Put(u"RgnMarkingMode", I2(5)), DISP_E_EXCEPTION);
    // The two ways of dragging exclude each other, and the one set last wins: AutoRubberBand was
    // on until this line.
    ASSERT_EQ(host.Put(u"RgnMarkingMode", I2(2)), S_OK);
    ASSERT_EQ(host.Get(u"AutoRubberBand", &v), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_FALSE) << "a marking mode clears AutoRubberBand";
}

// Events of the mouse and the keys: the frame taken off each point, nothing
// outside the image area, nothing but MouseMove while Enabled is False.
TEST_F(Marking, MouseAndKeyEventsWithTheFrameTakenOff) {
    IYorlRaster *raster = nullptr;
    YxComTestHost &host = Shown(&raster);
    ASSERT_NE(raster, nullptr);
    raster->Release();
    // The frame takes 4 pixels on each side. Event coordinates count from the image area, so
    // client point (30, 40) has to arrive as (26, 36).
    ASSERT_EQ(host.Put(u"FrameThickness", R4(4)), S_OK);
    HWND w = host.ControlWindow();
    const int f = 4;
    host.ClearEvents();
    YxTestMouse(w, WM_LBUTTONDOWN, 2, 2, MK_LBUTTON); // in the frame
    YxTestMouse(w, WM_LBUTTONUP, 2, 2, 0);
    EXPECT_TRUE(host.Events().empty());
    YxTestSetKeyState(VK_SHIFT, TRUE);
    YxTestMouse(w, WM_LBUTTONDOWN, 30, 40, MK_LBUTTON | MK_SHIFT);
    YxTestSetKeyState(VK_SHIFT, FALSE);
    YxTestMouse(w, WM_MOUSEMOVE, 31, 41, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 31, 41, 0);
    YxTestMouse(w, WM_RBUTTONDOWN, 50, 60, MK_RBUTTON);
    YxTestMouse(w, WM_RBUTTONUP, 50, 60, 0);
    SendMessageA(w, WM_CHAR, 'a', 0);
    YxTestSetKeyState(VK_CONTROL, TRUE);
    SendMessageA(w, WM_KEYDOWN, 'A', 0);
    YxTestSetKeyState(VK_CONTROL, FALSE);
    SendMessageA(w, WM_KEYUP, 'A', 0);
    // Two messages in the private range reach the client as an event with the message number and
    // both parameters. The first is checked for its answer of 0 as well.
    EXPECT_EQ(SendMessageA(w, 0x600, 7, 8), 0);
    SendMessageA(w, 0x601, 9, 10);
    std::vector<std::pair<std::u16string, std::vector<LONG>>> got;
    for (const auto &e : host.Events()) {
        // Paint events are skipped, since when they come is not the subject here. The remaining
        // events are compared with names, arguments and order.
        if (e.name == u"Paint" || e.name == u"PaintNotification") continue;
        std::vector<LONG> a;
        for (const VARIANT &v : e.args) {
            VARIANT c;
            VariantInit(&c);
            VariantChangeType(&c, &v, 0, VT_I4);
            a.push_back(c.lVal);
        }
        got.emplace_back(e.name, a);
    }
    // Click comes on the press and ahead of MouseDown, for the left and for the right button. In
    // MouseDown and MouseUp the first argument is the button, 1 left and 2 right; the second holds
    // the modifier keys, 1 for Shift, and 2 for Ctrl as KeyDown shows.
    const std::vector<std::pair<std::u16string, std::vector<LONG>>> want = {
        {u"Click", {}},
        {u"MouseDown", {1, 1, 30 - f, 40 - f}},
        {u"MouseMove", {1, 0, 31 - f, 41 - f}},
        {u"MouseUp", {1, 0, 31 - f, 41 - f}},
        {u"Click", {}},
        {u"MouseDown", {2, 0, 50 - f, 60 - f}},
        {u"MouseUp", {2, 0, 50 - f, 60 - f}},
        {u"KeyPress", {'a'}},
        {u"KeyDown", {'A', 2}},
        {u"KeyUp", {'A', 0}},
        {u"YxAnnEvent", {0x600, 7, 8}},
        {u"YxAnnEvent", {0x601, 9, 10}},
    };
    EXPECT_EQ(got, want);
    ASSERT_EQ(host.Put(u"Enabled", Bool(false)), S_OK);
    // From here on the control is disabled. Of the press, the move, the release and the key, the
    // move alone is reported.
    host.ClearEvents();
    YxTestMouse(w, WM_LBUTTONDOWN, 30, 40, MK_LBUTTON);
    YxTestMouse(w, WM_MOUSEMOVE, 32, 42, 0);
    YxTestMouse(w, WM_LBUTTONUP, 32, 42, 0);
    SendMessageA(w, WM_KEYDOWN, 'A', 0);
    std::vector<std::u16string> names;
    for (const auto &e : host.Events()) names.push_back(e.name);
    EXPECT_EQ(names, std::vector<std::u16string>{u"MouseMove"});
    // a drag released in the frame, outside the image area, leaves the marking in progress
    ASSERT_EQ(host.Put(u"Enabled", Bool(true)), S_OK);
    ASSERT_EQ(host.Put(u"RgnMarkingMode", I2(1)), S_OK);
    host.ClearEvents();
    YxTestMouse(w, WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    // The window is 320 x 240 with a frame of 4, so the image area ends before x 316 and y 236 and
    // this point lies in the frame. The release there is not seen by the marking, and the region
    // is finished only by the release at (60, 50).
    YxTestMouse(w, WM_MOUSEMOVE, 318, 238, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 318, 238, 0);
    EXPECT_TRUE(EventArgs(host, u"RgnChange").empty()) << "released in the frame";
    EXPECT_TRUE(EventArgs(host, u"MouseUp").empty());
    YxTestMouse(w, WM_MOUSEMOVE, 60, 50, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 60, 50, 0);
    EXPECT_EQ(EventArgs(host, u"RgnChange").size(), 1u) << "the release inside ends it";
}

// The region frame: type 2's outline moves every 100 ms of the virtual
// clock, type 3 fills the region with RgnFrameColor.
TEST_F(Marking, RegionFrameAnimatesAndColours) {
    IYorlRaster *raster = nullptr;
    YxComTestHost &host = Shown(&raster);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, "-size 100x80 xc:black")); // the fill mixes into what it covers
    EXPECT_EQ(RasterCall(raster, u"SetRgnRect", {R4(10), R4(10), R4(50), R4(40), I2(1)}), 0);
    raster->Release();
    ASSERT_EQ(host.Put(u"RgnFrameType", I2(2)), S_OK);
    // Lets the pending paint and timer messages through, so that the first snapshot shows the
    // outline in its starting state.
    YxTestPump();
    const std::vector<BYTE> a = View::Shown(host, 200, 160);
    // 60 ms are too early and another 40 complete the 100 ms. The clock moves only when the test
    // advances it, so the result does not depend on the speed of the machine.
    YxTestAdvanceClock(60);
    YxTestPump();
    EXPECT_EQ(View::Shown(host, 200, 160), a) << "not before the tick";
    YxTestAdvanceClock(40);
    YxTestPump();
    const std::vector<BYTE> b = View::Shown(host, 200, 160);
    EXPECT_NE(a, b) << "the outline moves on the tick";
    ASSERT_EQ(host.Put(u"RgnFrameColor", I4(0x00FF00)), S_OK);
    ASSERT_EQ(host.Put(u"RgnFrameType", I2(3)), S_OK);
    YxTestPump();
    const std::vector<BYTE> c = View::Shown(host, 200, 160);
    long green = 0;
    // Counts pure green, red 0, green 255, blue 0. The picture below is black, so nothing else in
    // the window has this colour.
    for (size_t i = 0; i < c.size(); i += 3) green += c[i] == 0 && c[i + 1] == 255 && c[i + 2] == 0;
    EXPECT_EQ(green, 100L * 80) << "the region (50 x 40 bitmap pixels at 200 %) in the colour";
}

// A floater cut by an elliptic region sits over the image: inside the
// ellipse its pixels, elsewhere the image; a move restores where it was
// without a repaint; 0 removes it.
TEST_F(Marking, FloaterIsShownThroughItsRegionAndMovesWithoutARepaint) {
    IYorlRaster *raster = nullptr;
    YxComTestHost &host = Host(320, 240);
    ASSERT_EQ(host.Put(u"BorderStyle", I4(0)), S_OK);
    ASSERT_EQ(host.Put(u"Appearance", I4(0)), S_OK);
    raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, "-size 200x150 gradient:yellow-navy"));
    raster->Release();
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    const int W = 200, H = 150;
    // The image without the floater. It is the base of the expected pictures and is compared once
    // more at the end, when the floater has been removed.
    const std::vector<BYTE> background = View::Shown(host, W, H);
    // the floater's source: a red 40 x 30 picture in a second Raster, its region an ellipse
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"YorlRaster.YorlRaster", &clsid), S_OK);
    IYorlRaster *source = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlRaster, reinterpret_cast<void **>(&source)),
              S_OK);
    ASSERT_NO_FATAL_FAILURE(GiveDib(source, "-size 40x30 xc:red"));
    EXPECT_EQ(RasterCall(source, u"SetRgnEllipse", {R4(0), R4(0), R4(40), R4(30), I2(1)}), 0);
    LONG handle = 0;
    // The floater's picture is passed as the long that the other Raster gives out for its bitmap,
    // and its region comes along with it.
    ASSERT_EQ(source->get_Bitmap(&handle), S_OK);
    ASSERT_EQ(host.Put(u"Floater", I4(handle)), S_OK);
    ASSERT_EQ(host.Put(u"FloaterVisible", Bool(true)), S_OK);
    // the bounds of the ellipse leave its right and bottom edges out
    EXPECT_EQ(F(host, u"FloaterWidth"), 39);
    EXPECT_EQ(F(host, u"FloaterHeight"), 29);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"GetFloaterHandle", {}, &r), S_OK);
    // The long goes through uint32_t first, so that a handle with its top bit set is not
    // sign-extended into a wrong 64-bit value.
    HRGN shape = reinterpret_cast<HRGN>(static_cast<uintptr_t>(static_cast<uint32_t>(r.lVal)));
    ASSERT_NE(shape, nullptr);
    // Builds the picture expected for a floater at a given position: red where the point lies in
    // the region, the background elsewhere. The region's coordinates start at the floater's own
    // corner, so the position is added only when addressing the window.
    auto composite = [&](int left, int top) {
        std::vector<BYTE> want = background;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (PtInRegion(shape, x, y)) {
                    BYTE *p = &want[(static_cast<size_t>(top + y) * W + left + x) * 3];
                    p[0] = 255, p[1] = 0, p[2] = 0;
                }
        return want;
    };
    EXPECT_EQ(View::Shown(host, W, H), composite(0, 0));
    // Cleared so that a Paint event from one of the moves below would show. The rectangle call
    // keeps the size of 39 x 29, and only then does it count as a move.
    host.ClearEvents();
    ASSERT_EQ(host.Put(u"FloaterDstLeft", R4(100)), S_OK);
    ASSERT_EQ(host.Put(u"FloaterDstTop", R4(20)), S_OK);
    ASSERT_EQ(host.Call(u"SetFloaterDstRect", {R4(110), R4(30), R4(39), R4(29)}), S_OK); // the same size: a move
    EXPECT_TRUE(EventArgs(host, u"Paint").empty()) << "moves paint no image";
    EXPECT_EQ(View::Shown(host, W, H), composite(110, 30));
    // the point test: the ellipse's centre, and a corner of its box
    VARIANT_BOOL in = VARIANT_FALSE;
    VariantInit(&r);
    // The floater stands at (110, 30), so (130, 45) is the point (20, 15) in it, the centre of the
    // ellipse. The point (111, 31) is (1, 1), inside the box but outside the curve.
    ASSERT_EQ(host.Call(u"IsPtInFloater", {R4(130), R4(45)}, &r), S_OK);
    in = r.boolVal;
    EXPECT_EQ(in, VARIANT_TRUE);
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"IsPtInFloater", {R4(111), R4(31)}, &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_FALSE);
    // a repaint keeps it on top; 0 removes it
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    EXPECT_EQ(View::Shown(host, W, H), composite(110, 30));
    ASSERT_EQ(host.Put(u"Floater", I4(0)), S_OK);
    VariantInit(&r);
    ASSERT_EQ(host.Get(u"Floater", &r), S_OK);
    EXPECT_EQ(r.lVal, 0);
    EXPECT_EQ(View::Shown(host, W, H), background);
    // a forged value is refused and changes nothing
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    EXPECT_EQ(host.Put(u"Floater", I4(0x4321)), DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A0000u | 20013u);
    // The region handle that the test was given is its own to delete.
    DeleteObject(reinterpret_cast<HGDIOBJ>(shape));
    source->Release();
}

// ZoomIn: each capture is ImageMagick's crop of the screen at the cursor,
// handed to the Raster; the keys double the zoom; Escape puts the five
// properties back and reports the last capture; a zoom of 0 takes the
// whole screen.
TEST_F(Marking, ZoomInCapturesTheScreenAtTheCursor) {
    // a known picture on the virtual screen, dumped for convert
    HDC sdc = GetDC(nullptr);
    // Paints blocks of 16 x 16 pixels whose colour depends on the position, so that a crop taken
    // from the wrong place is noticed. The factors keep the channels within a byte: 63 * 4 = 252,
    // 47 * 5 = 235 and 110 * 2 = 220.
    for (int y = 0; y < 768; y += 16)
        for (int x = 0; x < 1024; x += 16) {
            HBRUSH b = CreateSolidBrush(RGB((x / 16) * 4, (y / 16) * 5, ((x + y) / 16) * 2));
            RECT rc{x, y, x + 16, y + 16};
            FillRect(sdc, &rc, b);
            DeleteObject(reinterpret_cast<HGDIOBJ>(b));
        }
    std::vector<BYTE> screen(1024 * 768 * 3);
    ASSERT_TRUE(YxTestReadDc(sdc, 0, 0, 1024, 768, screen.data()));
    ReleaseDC(nullptr, sdc);
    const std::string screenFile = dir + "/screen.ppm";
    {
        std::ofstream f(screenFile, std::ios::binary);
        f << "P6\n1024 768\n255\n";
        f.write(reinterpret_cast<const char *>(screen.data()), static_cast<std::streamsize>(screen.size()));
    }
    YxComTestHost &host = Host(200, 160);
    ASSERT_EQ(host.Put(u"BorderStyle", I4(0)), S_OK);
    ASSERT_EQ(host.Put(u"Appearance", I4(0)), S_OK);
    // A value other than the default, because zooming sets this property to 1 for its duration.
    // Reading 3 at the end then proves that the old value was put back.
    ASSERT_EQ(host.Put(u"PaintEffectMaxPasses", I2(3)), S_OK);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    // Compares the Raster's bitmap with a crop of the screen dump at the given place. The size is
    // checked first, then every third pixel both ways to keep the number of calls down. A colour
    // value holds red in its lowest byte. The assertions inside leave only this lambda, so the
    // test goes on after one.
    auto check = [&](int l, int t, int w, int h, const char *what) {
        ASSERT_EQ(RasterCall(raster, u"BitmapWidth"), w) << what;
        ASSERT_EQ(RasterCall(raster, u"BitmapHeight"), h) << what;
        const std::string crop = dir + "/crop.ppm";
        ASSERT_EQ(Shell("convert " + screenFile + " -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                        std::to_string(l) + "+" + std::to_string(t) + " +repage " + crop),
                  0);
        int cw = 0, ch = 0;
        const std::vector<BYTE> want = Ppm(crop, &cw, &ch);
        long wrong = 0;
        for (int y = 0; y < h; y += 3)
            for (int x = 0; x < w; x += 3) {
                const LONG c = RasterCall(raster, u"Pixel", {R4(static_cast<float>(x)), R4(static_cast<float>(y))});
                const BYTE *e = &want[(static_cast<size_t>(y) * w + x) * 3];
                wrong += (c & 0xFF) != e[0] || ((c >> 8) & 0xFF) != e[1] || ((c >> 16) & 0xFF) != e[2];
            }
        EXPECT_EQ(wrong, 0) << what;
    };
    // The capture is centred on the cursor and as large as the view at 100 %: 200 x 160 around
    // (300, 200) starts at (300 - 100, 200 - 80) = (200, 120).
    SetCursorPos(300, 200);
    host.ClearEvents();
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"ZoomIn", {}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    // The zoom mode holds the mouse through a window of its own. Keys and moves are sent to that
    // window and not to the control, and it is gone once the mode ends.
    HWND capture = GetCapture();
    ASSERT_NE(capture, nullptr);
    char cls[32] = {};
    GetClassNameA(capture, cls, sizeof cls);
    EXPECT_STREQ(cls, "ocx_capture");
    YxTestAdvanceClock(200);
    YxTestPump();
    check(200, 120, 200, 160, "the first capture at 100 %");
    // 0x6B is the plus key of the number pad. Three presses double the zoom from 100 to 800, so
    // the view shows 200 / 8 = 25 by 160 / 8 = 20 screen pixels, starting at 300 - 12 = 288 and
    // 200 - 10 = 190.
    for (int i = 0; i < 3; ++i) SendMessageA(capture, WM_KEYDOWN, 0x6B, 0);
    EXPECT_EQ(F(host, u"PaintZoomFactor"), 800);
    check(288, 190, 25, 20, "at 800 %");
    SetCursorPos(600, 400);
    // The move takes a new capture at once: 600 - 12 = 588 and 400 - 10 = 390. This is the last
    // one, so the same pair comes back in ZoomInDone below.
    YxTestMouse(capture, WM_MOUSEMOVE, 600, 400, 0);
    check(588, 390, 25, 20, "after a move");
    SendMessageA(capture, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(IsWindow(capture));
    const auto done = EventArgs(host, u"ZoomInDone");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], (std::vector<LONG>{588, 390}));
    VARIANT v;
    for (const char16_t *name : {u"AutoScroll", u"AutoRepaint", u"BackErase"}) {
        VariantInit(&v);
        ASSERT_EQ(host.Get(name, &v), S_OK);
        EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    }
    EXPECT_EQ(F(host, u"PaintEffect"), 0);
    EXPECT_EQ(F(host, u"PaintEffectMaxPasses"), 3);
    // a zoom of 0: the whole screen, without a fault
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(0)), S_OK);
    ASSERT_EQ(host.Call(u"ZoomIn", {}), S_OK);
    YxTestAdvanceClock(200);
    YxTestPump();
    EXPECT_EQ(RasterCall(raster, u"BitmapWidth"), 1024);
    EXPECT_EQ(RasterCall(raster, u"BitmapHeight"), 768);
    capture = GetCapture();
    ASSERT_NE(capture, nullptr);
    // A click ends the zoom as Escape does, and the capture window goes with it.
    YxTestMouse(capture, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    EXPECT_FALSE(IsWindow(capture));
    raster->Release();
}

// PaintWhileLoad: the I/O object's row callback paints each batch where the
// paint puts it, bottom-up files with negative counts: with the view's own
// paint off, the window after the load equals the plain paint.
TEST_F(View, PaintWhileLoadPaintsTheRowsAsTheyArrive) {
    const std::string in = dir + "/in.ppm";
    ASSERT_EQ(Shell("convert -size 300x200 gradient:magenta-lime -depth 8 " + in), 0);
    ASSERT_EQ(Shell("convert " + in + " BMP3:" + dir + "/in.bmp"), 0);
    ASSERT_EQ(Shell("convert " + in + " -quality 90 " + dir + "/in.jpg"), 0);
    YxComTestHost &host = Host(320, 240);
    ASSERT_EQ(host.Put(u"PaintWhileLoad", Bool(true)), S_OK);
    RECT rc{};
    GetClientRect(host.ControlWindow(), &rc);
    for (const char *file : {"in.bmp", "in.jpg"}) {
        // The picture can reach the window only through the row callback while painting is off.
        // The second file starts with the same settings again, because the end of the first round
        // switched painting on.
        ASSERT_EQ(host.Put(u"EnablePaint", Bool(false)), S_OK);
        ASSERT_EQ(host.Put(u"BackColor", I4(0)), S_OK);
        EXPECT_EQ(IoLoad(host, dir + "/" + file), 0) << file;
        // Read before painting is allowed again, so this is what the rows left behind. It is then
        // compared with an ordinary paint of the same bitmap.
        const std::vector<BYTE> loaded = Shown(host, rc.right, rc.bottom);
        ASSERT_EQ(host.Put(u"EnablePaint", Bool(true)), S_OK);
        ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
        const std::vector<BYTE> painted = Shown(host, rc.right, rc.bottom);
        long picture = 0;
        // Counts the pixels that are not black, the background here. The picture has 300 * 200 =
        // 60000 of them, and more than 57000 are required, so two empty windows cannot pass as
        // equal.
        for (size_t i = 0; i + 2 < painted.size(); i += 3) picture += painted[i] | painted[i + 1] | painted[i + 2] ? 1 : 0;
        EXPECT_GT(picture, 300L * 190) << file;
        EXPECT_EQ(loaded, painted) << file << ": the rows painted while loading";
    }
}


// The animation timer's ticks on the control window, counted on the way in.
WNDPROC g_viewProc = nullptr;
// Counter and old window procedure are globals because a window procedure is a plain function
// without a context of its own. The test that installs CountTicks resets the counter before it
// looks at it.
int g_animationTicks = 0;
LRESULT CALLBACK CountTicks(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // Counts the ticks of timer 1, then passes every message on unchanged, so the control behaves
    // as it would without the counter.
    if (msg == WM_TIMER && wp == 1) ++g_animationTicks;
    return CallWindowProcA(g_viewProc, w, msg, wp, lp);
}

// A gifsicle-optimised animation loaded through the I/O object plays on
// timer 1: each frame at its delay equals that frame of convert -coalesce,
// and a 70-second delay waits in steps of 32767 ms.
TEST_F(View, AnimationPlaysTheCoalescedFramesAtTheirDelays) {
    const char *frames[] = {"xc:red -fill blue -draw 'rectangle 5,5 20,20'",
                            "xc:red -fill blue -draw 'rectangle 25,5 40,20'",
                            "xc:red -fill lime -draw 'rectangle 10,15 50,35'"};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Shell("convert -size 60x40 " + std::string(frames[i]) + " " + dir + "/f" + std::to_string(i) + ".gif"), 0);
    const std::string anim = dir + "/anim.gif";
    // The optimised file stores only the parts that change from frame to frame, so the control has
    // to compose a frame from the ones before it. Delays are in hundredths of a second: 10 is 100
    // ms and 7000 is 70 seconds.
    ASSERT_EQ(Shell("gifsicle -O2 --loopcount=forever -d10 " + dir + "/f0.gif -d10 " + dir + "/f1.gif -d7000 " + dir +
                    "/f2.gif > " + anim),
              0);
    // convert writes the fully composed frames, which serve as the expected pictures.
    ASSERT_EQ(Shell("convert " + anim + " -coalesce " + dir + "/frame-%d.ppm"), 0);
    std::vector<std::vector<BYTE>> want(3);
    for (int i = 0; i < 3; ++i) {
        int w = 0, h = 0;
        want[i] = Ppm(dir + "/frame-" + std::to_string(i) + ".ppm", &w, &h);
        ASSERT_EQ(w, 60);
        ASSERT_EQ(h, 40);
    }
    // If the first two frames were equal, the checks on when the picture changes would mean
    // nothing.
    ASSERT_NE(want[0], want[1]);

    YxComTestHost &host = Host(320, 240);
    VARIANT r;
    VariantInit(&r);
    // without a bitmap list there is nothing to play (status 0), and the palette has 256 entries
    EXPECT_TRUE(FAILED(host.Put(u"AnimationEnable", Bool(true))));
    ASSERT_EQ(host.Get(u"AnimationEnable", &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_FALSE);
    // 256 is one past the last index and is refused, while 255 can be written and read.
    EXPECT_TRUE(FAILED(host.Get(u"AnimationPalette", &r, {I2(256)})));
    ASSERT_EQ(host.Put(u"AnimationPalette", I4(0x123456), {I2(255)}), S_OK);
    ASSERT_EQ(host.Get(u"AnimationPalette", &r, {I2(255)}), S_OK);
    EXPECT_EQ(r.lVal, 0x123456);

    EXPECT_EQ(IoLoad(host, anim), 0);
    ASSERT_EQ(host.Get(u"AnimationWidth", &r), S_OK);
    EXPECT_EQ(r.fltVal, 60.0f);

    HWND wnd = host.ControlWindow();
    // Installed before the playback starts, and taken out again before the host is destroyed,
    // while the original procedure is still the control's own.
    g_viewProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountTicks)));
    ASSERT_EQ(host.Put(u"AnimationLoop", Bool(true)), S_OK);
    host.ClearEvents();
    ASSERT_EQ(host.Put(u"AnimationEnable", Bool(true)), S_OK);
    ASSERT_EQ(host.Get(u"AnimationEnable", &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_TRUE);
    // Animate is fired once at the start with True, which reads as -1; when the playback ends it
    // carries 0.
    EXPECT_EQ(EventArgs(host, u"Animate"), (std::vector<std::vector<LONG>>{{-1}}));
    // the Raster is not handed out while its list plays, and a drag marks nothing
    EXPECT_NE(host.Get(u"Raster", &r), S_OK);
    VariantClear(&r);
    ASSERT_EQ(host.Put(u"RgnMarkingMode", I4(1)), S_OK);
    Drag(host.ControlWindow(), POINT{10, 10}, POINT{40, 30});
    EXPECT_TRUE(EventArgs(host, u"RgnChange").empty());
    const int dl = static_cast<int>(F(host, u"DstLeft")), dt = static_cast<int>(F(host, u"DstTop"));
    // Compares the 60 x 40 pixels at the destination's corner with one of the composed frames. It
    // only reads, so the clock has to be advanced and the messages pumped before.
    auto shows = [&](int frame) {
        std::vector<BYTE> got(60 * 40 * 3);
        EXPECT_TRUE(YxTestReadWindow(wnd, dl, dt, 60, 40, got.data()));
        return got == want[frame];
    };
    // timer 1 starts at 0 ms, which the system's floor makes 10
    YxTestAdvanceClock(10);
    YxTestPump();
    EXPECT_TRUE(shows(0)) << "the first frame";
    // The delay is tested from both sides: after 99 ms the first frame is still there, and one
    // more millisecond brings the second.
    YxTestAdvanceClock(99);
    YxTestPump();
    EXPECT_TRUE(shows(0)) << "the first frame's delay";
    YxTestAdvanceClock(1);
    YxTestPump();
    EXPECT_TRUE(shows(1)) << "the second frame";
    YxTestAdvanceClock(100);
    YxTestPump();
    EXPECT_TRUE(shows(2)) << "the third frame";
    g_animationTicks = 0;
    // A delay longer than 32767 ms is waited for in several steps. Nothing may tick after 32766
    // ms; the tick that comes 1 ms later must leave the third frame in place, because the rest of
    // its delay is still to run.
    YxTestAdvanceClock(32766);
    YxTestPump();
    EXPECT_EQ(g_animationTicks, 0);
    YxTestAdvanceClock(1);
    YxTestPump();
    EXPECT_EQ(g_animationTicks, 1) << "the 70-second delay waits 32767 ms at most";
    EXPECT_TRUE(shows(2));
    YxTestAdvanceClock(32767);
    YxTestPump();
    EXPECT_EQ(g_animationTicks, 2);
    // Two full steps make 65534 ms. This advances by 70000 - 65534 - 1 = 4465 ms, to just before
    // the end of the delay, and the single millisecond below completes it.
    YxTestAdvanceClock(70000 - 2 * 32767 - 1);
    YxTestPump();
    EXPECT_TRUE(shows(2));
    YxTestAdvanceClock(1);
    YxTestPump();
    EXPECT_TRUE(shows(0)) << "looped to the first frame";

    // without looping the end of the list stops the playback
    ASSERT_EQ(host.Put(u"AnimationLoop", Bool(false)), S_OK);
    host.ClearEvents();
    YxTestAdvanceClock(100);
    YxTestPump();
    YxTestAdvanceClock(100);
    YxTestPump();
    YxTestAdvanceClock(70000);
    YxTestPump();
    EXPECT_EQ(EventArgs(host, u"Animate"), (std::vector<std::vector<LONG>>{{0}}));
    ASSERT_EQ(host.Get(u"AnimationEnable", &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_FALSE);
    // The control gets its own procedure back before the window is destroyed in TearDown.
    SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_viewProc));

    // the background bitmap comes through the hand-over table: a forged value is refused
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    // The number is one that a Raster gave out for its bitmap, and the control accepts it as such.
    // An arbitrary number fails, and the refused put also leaves no bitmap behind: the property
    // reads 0 afterwards and not the earlier value.
    LONG handed = 0;
    ASSERT_EQ(raster->get_Bitmap(&handed), S_OK);
    raster->Release();
    ASSERT_NE(handed, 0);
    ASSERT_EQ(host.Put(u"AnimationBitmap", I4(handed)), S_OK);
    ASSERT_EQ(host.Get(u"AnimationBitmap", &r), S_OK);
    EXPECT_NE(r.lVal, 0);
    EXPECT_TRUE(FAILED(host.Put(u"AnimationBitmap", I4(0x12345678))));
    ASSERT_EQ(host.Get(u"AnimationBitmap", &r), S_OK);
    EXPECT_EQ(r.lVal, 0);
}

// With AutoAnimate a looping GIF plays while it loads: the first frame
// starts the playback, the others are appended, and Animate fires once.
TEST_F(View, AutoAnimateLoadPlaysTheFramesAsTheyCome) {
    const char *frames[] = {"xc:navy -fill yellow -draw 'rectangle 4,4 30,20'",
                            "xc:navy -fill yellow -draw 'rectangle 20,10 50,30'",
                            "xc:white -fill red -draw 'circle 30,20 30,35'"};
    std::string cmd = "convert -delay 10 -loop 0";
    for (const char *f : frames) cmd += std::string(" -size 60x40 ") + f;
    // one colour table for every frame: the target keeps the first frame's
    const std::string anim = dir + "/anim.gif";
    // Mapping the frames to common colours makes the file carry one table, so the frames shown can
    // match convert's exactly.
    ASSERT_EQ(Shell(cmd + " +map " + anim), 0);
    ASSERT_EQ(Shell("convert " + anim + " -coalesce " + dir + "/frame-%d.ppm"), 0);
    std::vector<std::vector<BYTE>> want(3);
    for (int i = 0; i < 3; ++i) {
        int w = 0, h = 0;
        want[i] = Ppm(dir + "/frame-" + std::to_string(i) + ".ppm", &w, &h);
        ASSERT_EQ(w * h, 60 * 40);
    }
    YxComTestHost &host = Host(320, 240);
    ASSERT_EQ(host.Put(u"AutoAnimate", Bool(true)), S_OK);
    // Taken before the animation starts, because the view does not hand out its Raster while a
    // list plays. The movie loads below need it and run while an animation may still be going.
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    host.ClearEvents();
    EXPECT_EQ(IoLoad(host, anim), 0);
    EXPECT_EQ(EventArgs(host, u"Animate"), (std::vector<std::vector<LONG>>{{-1}}));
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Get(u"AnimationEnable", &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_TRUE) << "the load's own Change leaves it playing";
    ASSERT_EQ(host.Get(u"AnimationLoop", &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_TRUE) << "the file's loop flag";
    EXPECT_EQ(F(host, u"AnimationWidth"), 60.0f);
    HWND wnd = host.ControlWindow();
    const int dl = static_cast<int>(F(host, u"DstLeft")), dt = static_cast<int>(F(host, u"DstTop"));
    auto shown = [&] {
        // Pending messages are let through first, so that a tick that is due has been painted
        // before the pixels are read.
        YxTestPump();
        std::vector<BYTE> got(60 * 40 * 3);
        EXPECT_TRUE(YxTestReadWindow(wnd, dl, dt, 60, 40, got.data()));
        return got;
    };
    EXPECT_EQ(shown(), want[0]) << "the first frame, painted in the load";
    // Four steps over three frames go round the end: step 3 shows the first frame again and step 4
    // the second. In a step the picture must hold for 99 ms and change with the next one.
    for (int step = 1; step <= 4; ++step) {
        YxTestAdvanceClock(99);
        EXPECT_EQ(shown(), want[(step - 1) % 3]) << "before the delay of step " << step;
        YxTestAdvanceClock(1);
        EXPECT_EQ(shown(), want[step % 3]) << "step " << step;
    }
    EXPECT_EQ(EventArgs(host, u"Animate").size(), 1u);

    // a movie has no loop flag: AutoAnimationLoop 1 loops it, 0 plays it once
    const std::string movie = dir + "/movie.avi";
    // 0.3 seconds at 10 frames a second give a movie of three frames, 48 x 32 pixels.
    ASSERT_EQ(Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=48x32:rate=10:duration=0.3 -c:v rawvideo "
                    "-pix_fmt bgr24 -f avi " + movie),
              0);
    for (int loop : {1, 0}) {
        ASSERT_EQ(host.Put(u"AutoAnimationLoop", I4(loop)), S_OK);
        host.ClearEvents();
        EXPECT_EQ(IoLoad(host, movie, raster), 0) << loop;
        ASSERT_EQ(host.Get(u"AnimationLoop", &r), S_OK);
        EXPECT_EQ(r.boolVal, loop ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(F(host, u"AnimationWidth"), 48.0f) << "a movie's frames give the size";
        // 2 seconds pass in steps of 100 ms, several times the length of the movie. A movie played
        // once has ended by then, and a looping one is still running.
        for (int i = 0; i < 20; ++i) {
            YxTestAdvanceClock(100);
            YxTestPump();
        }
        ASSERT_EQ(host.Get(u"AnimationEnable", &r), S_OK);
        EXPECT_EQ(r.boolVal, loop ? VARIANT_TRUE : VARIANT_FALSE) << loop;
        // the playback of the earlier load ended when this one began
        EXPECT_EQ(EventArgs(host, u"Animate"),
                  loop ? (std::vector<std::vector<LONG>>{{0}, {-1}}) : (std::vector<std::vector<LONG>>{{0}, {-1}, {0}}));
    }
    raster->Release();
}

// The window handle a PanWin event of the given flag carried (the last one).
HWND PanEventWindow(YxComTestHost &host, LONG flag, int *count = nullptr) {
    // Goes through the recorded PanWin events, whose first argument is the window and whose second
    // is the flag, and keeps the last window with the wanted flag; count receives how many there
    // were. In the test below flag 0 comes with the opening, 1 with a scroll made from the pan
    // window, 2 with its end and 3 with a move. The window may no longer exist.
    HWND pan = nullptr;
    int n = 0;
    for (const auto &e : host.Events()) {
        if (e.name != u"PanWin") continue;
        VARIANT w, f;
        VariantInit(&w);
        VariantInit(&f);
        VariantChangeType(&w, &e.args[0], 0, VT_I4);
        VariantChangeType(&f, &e.args[1], 0, VT_I4);
        if (f.lVal != flag) continue;
        ++n;
        pan = reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(w.lVal)));
    }
    if (count) *count = n;
    return pan;
}

// The pan window: opened once, its size its own while open, its moves
// followed, and a press in it scrolls the view to pamcut's cut of the picture.
TEST_F(View, PanWindowScrollsTheViewAndFollowsItsMoves) {
    const std::string in = dir + "/in.ppm";
    ASSERT_EQ(Shell("convert -size 1000x700 gradient:yellow-navy -fill red -draw 'rectangle 700,500 760,540' -depth 8 " + in), 0);
    YxComTestHost &host = Host(320, 240);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, in));
    raster->Release();
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    EXPECT_EQ(F(host, u"PanWinWidth"), 150.0f);
    ASSERT_EQ(host.Put(u"PanWinWidth", R4(200)), S_OK);
    host.ClearEvents();
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"ShowPanWin", {Bool(true)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    // The second call succeeds as well but must not open another window, which the single event
    // with flag 0 confirms.
    ASSERT_EQ(host.Call(u"ShowPanWin", {Bool(true)}, &r), S_OK);
    int created = 0;
    HWND pan = PanEventWindow(host, 0, &created);
    EXPECT_EQ(created, 1);
    ASSERT_TRUE(IsWindow(pan));
    char cls[64] = {};
    GetClassNameA(pan, cls, sizeof cls);
    EXPECT_STREQ(cls, "REVURUZ_PANWIN_32");
    RECT wr{};
    GetWindowRect(pan, &wr);
    EXPECT_GE(wr.right - wr.left, 200);
    // the size is the window's while it is open
    ASSERT_EQ(host.Put(u"PanWinWidth", R4(400)), S_OK);
    EXPECT_EQ(F(host, u"PanWinWidth"), static_cast<float>(wr.right - wr.left));
    // the user moves the pan window
    host.ClearEvents();
    // Stands for the user dragging the window: the size is left alone, and the new corner has to
    // come back through PanWinX and PanWinY.
    SetWindowPos(pan, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(PanEventWindow(host, 3), pan);
    EXPECT_EQ(F(host, u"PanWinX"), 50.0f);
    EXPECT_EQ(F(host, u"PanWinY"), 60.0f);
    // a press in the pan window moves the view rectangle there: the view scrolls
    host.ClearEvents();
    RECT pc{};
    GetClientRect(pan, &pc);
    // A press at three quarters of both sides moves the view rectangle there, towards the lower
    // right of the picture, so DstLeft and DstTop must turn negative.
    YxTestMouse(pan, WM_LBUTTONDOWN, pc.right * 3 / 4, pc.bottom * 3 / 4, MK_LBUTTON);
    YxTestMouse(pan, WM_LBUTTONUP, pc.right * 3 / 4, pc.bottom * 3 / 4, 0);
    int moves = 0;
    EXPECT_EQ(PanEventWindow(host, 1, &moves), pan);
    EXPECT_EQ(moves, 1);
    const int dl = static_cast<int>(F(host, u"DstLeft")), dt = static_cast<int>(F(host, u"DstTop"));
    EXPECT_LT(dl, 0);
    EXPECT_LT(dt, 0);
    HWND w = host.ControlWindow();
    RECT rc{};
    GetClientRect(w, &rc);
    const std::string cut = dir + "/cut.ppm";
    // The zoom is 100 % here, so the cut can be taken from the source picture itself, without
    // scaling it first.
    ASSERT_EQ(Shell("pamcut -left " + std::to_string(-dl) + " -top " + std::to_string(-dt) + " -width " +
                    std::to_string(rc.right) + " -height " + std::to_string(rc.bottom) + " " + in + " > " + cut),
              0);
    int ww = 0, hh = 0;
    const std::vector<BYTE> want = Ppm(cut, &ww, &hh);
    EXPECT_EQ(Shown(host, rc.right, rc.bottom), want) << "the view after the pan-window press";
    // the settings' ranges
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    EXPECT_TRUE(FAILED(host.Put(u"PanWinPaintDither", I4(2))));
    EXPECT_TRUE(FAILED(host.Put(u"PanWinPaintPalette", I4(4))));
    EXPECT_TRUE(FAILED(host.Put(u"PanWinPointer", I4(100))));
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    ASSERT_EQ(host.Put(u"PanWinPointer", I4(16)), S_OK);
    ASSERT_EQ(host.Get(u"PanWinPointer", &r), S_OK);
    EXPECT_EQ(r.lVal, 99);
    // closed: the size is stored again
    host.ClearEvents();
    ASSERT_EQ(host.Call(u"ShowPanWin", {Bool(false)}, &r), S_OK);
    EXPECT_FALSE(IsWindow(pan));
    int destroyed = 0;
    PanEventWindow(host, 2, &destroyed);
    EXPECT_EQ(destroyed, 1);
    ASSERT_EQ(host.Put(u"PanWinWidth", R4(400)), S_OK);
    EXPECT_EQ(F(host, u"PanWinWidth"), 400.0f);
    // the control's window takes its pan window with it
    ASSERT_EQ(host.Call(u"ShowPanWin", {Bool(true)}, &r), S_OK);
    pan = PanEventWindow(host, 0);
    ASSERT_TRUE(IsWindow(pan));
    // The host is destroyed here and not in TearDown, to see its pan window go with it. The
    // reference host must not be used after this.
    hosts.back()->Destroy();
    hosts.pop_back();
    EXPECT_FALSE(IsWindow(pan));
}

// The magnifying glass: AutoPan off while it runs, the mask table, the
// buffers of UpdateMagGlassExt checked, and each report's known-block plane
// handed to the client byte for byte.
TEST_F(View, MagnifierReportsItsPlaneAndChecksTheBuffers) {
    const std::string in = dir + "/in.ppm";
    ASSERT_EQ(Shell("convert -size 256x256 gradient:white-blue -depth 8 " + in), 0);
    YxComTestHost &host = Host(320, 240);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    ASSERT_NO_FATAL_FAILURE(GiveDib(raster, in));
    raster->Release();
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    ASSERT_EQ(host.Put(u"AutoPan", Bool(true)), S_OK);
    ASSERT_EQ(host.Put(u"EnableMagGlassEvent", Bool(true)), S_OK);
    VARIANT r;
    VariantInit(&r);
    // Starts the magnifier and returns its code. It is called twice, since starting it while it
    // already runs is one of the cases tested.
    auto start = [&] {
        EXPECT_EQ(host.Call(u"StartMagGlass", {R4(64), R4(64), I2(200), I4(0xFF), I4(0), Bool(false), R4(2), Bool(false),
                                               I4(0), Bool(false), Bool(false)},
                            &r),
                  S_OK);
        return r.iVal;
    };
    EXPECT_EQ(start(), 0);
    ASSERT_EQ(host.Get(u"AutoPan", &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_FALSE);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    EXPECT_TRUE(FAILED(host.Put(u"AutoPan", Bool(true))));
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    // The refused second start must not save AutoPan again: it is False by now, and the end of the
    // test expects the True from before the first start.
    EXPECT_EQ(start(), 20013) << "already running";
    ASSERT_EQ(host.Get(u"AutoPan", &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_FALSE);
    VARIANT z;
    VariantInit(&z);
    ASSERT_EQ(host.Call(u"ZoomIn", {}, &z), S_OK);
    EXPECT_EQ(z.iVal, 20013) << "no capture while the glass runs";

    // the lens asks for its blocks: all unknown at first
    auto reports = [&] {
        // Turns the recorded reports into pairs: the first and the last block asked for, and a
        // copy of the plane's bytes. The bounds start as 0 and -1, so an array without bounds
        // gives an empty vector.
        std::vector<std::pair<std::pair<LONG, LONG>, std::vector<BYTE>>> out;
        for (const auto &e : host.Events()) {
            if (e.name != u"MagGlassExt") continue;
            EXPECT_EQ(e.args[2].vt, VT_ARRAY | VT_UI1);
            LONG lo = 0, hi = -1;
            SafeArrayGetLBound(e.args[2].parray, 1, &lo);
            SafeArrayGetUBound(e.args[2].parray, 1, &hi);
            std::vector<BYTE> bytes(static_cast<size_t>(hi - lo + 1));
            void *d = nullptr;
            SafeArrayAccessData(e.args[2].parray, &d);
            if (!bytes.empty()) std::memcpy(bytes.data(), d, bytes.size());
            SafeArrayUnaccessData(e.args[2].parray);
            VARIANT a, b;
            VariantInit(&a);
            VariantInit(&b);
            VariantChangeType(&a, &e.args[0], 0, VT_I4);
            VariantChangeType(&b, &e.args[1], 0, VT_I4);
            out.push_back({{a.lVal, b.lVal}, bytes});
        }
        return out;
    };
    // Blocks are 8 x 8 bitmap pixels and are numbered row by row, so the 256-pixel picture has 32
    // of them across.
    const LONG across = 256 / 8;
    // The first block is the top left one of the area and the last the bottom right one; the right
    // and bottom edges are made exclusive. Blocks 33 and 66 give columns 1 to 2 and rows 1 to 2,
    // that is the rectangle (1, 1)-(3, 3) with 4 blocks.
    auto rectOf = [&](LONG first, LONG last) { return RECT{first % across, first / across, last % across + 1, last / across + 1}; };
    // Makes a byte array of n equal bytes in a variant. The test owns these arrays and clears them
    // at its end, since the same ones are passed to several calls.
    auto bytesOf = [](size_t n, BYTE fill) {
        SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(n));
        void *d = nullptr;
        SafeArrayAccessData(sa, &d);
        std::memset(d, fill, n);
        SafeArrayUnaccessData(sa);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ARRAY | VT_UI1;
        v.parray = sa;
        return v;
    };
    host.ClearEvents();
    HWND w = host.ControlWindow();
    YxTestMouse(w, WM_LBUTTONDOWN, 100, 100, MK_LBUTTON);
    auto first = reports();
    ASSERT_FALSE(first.empty());
    const auto [b0, b1] = first.back().first;
    const RECT r0 = rectOf(b0, b1);
    const LONG n0 = (r0.right - r0.left) * (r0.bottom - r0.top);
    // The plane has one bit for a block, rounded up to whole bytes: 10 blocks need (10 + 7) / 8 =
    // 2 bytes. No colours have been delivered yet, so all bits are 0.
    EXPECT_EQ(first.back().second, std::vector<BYTE>(static_cast<size_t>((n0 + 7) / 8), 0));

    // a colour buffer one block short, and a plane that does not reach the last block, are refused
    VARIANT shortColours = bytesOf(static_cast<size_t>(n0 - 1) * 64 * 4, 0), colours = bytesOf(static_cast<size_t>(n0) * 64 * 4, 0x40);
    VARIANT plane = bytesOf(static_cast<size_t>((n0 + 7) / 8), 0), shortPlane = bytesOf(static_cast<size_t>((n0 + 7) / 8 - 1), 0);
    // Passes a colour buffer, a plane and a block range to the control and returns its code, with
    // method errors off so that a refusal comes back as 20013.
    auto update = [&](VARIANT c, VARIANT p, LONG f, LONG l) {
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(host.Call(u"UpdateMagGlassExt", {c, p, I4(f), I4(l), Bool(false)}, &out), S_OK);
        return out.iVal;
    };
    // A block needs 64 pixels of 4 bytes, 256 bytes in all. This buffer holds one block less than
    // the range asks for.
    EXPECT_EQ(update(shortColours, plane, b0, b1), 20013);
    // With 8 blocks or fewer the plane is a single byte and a shorter one would be empty, so the
    // case is tried only for a larger area.
    if ((n0 + 7) / 8 > 1) EXPECT_EQ(update(colours, shortPlane, b0, b1), 20013);
    VARIANT longs;
    VariantInit(&longs);
    longs.vt = VT_ARRAY | VT_I4;
    // The array of longs holds as many bytes as the colours need, so it can be refused for its
    // type only and not for its size.
    longs.parray = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(n0 * 64));
    EXPECT_EQ(update(longs, plane, b0, b1), 20013) << "not a byte array";
    EXPECT_EQ(update(colours, plane, b0, b1), 0);

    // moved one block left and up: the blocks it had, the last ones too, are known in the next plane
    host.ClearEvents();
    YxTestMouse(w, WM_MOUSEMOVE, 92, 92, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 92, 92, 0);
    auto second = reports();
    ASSERT_FALSE(second.empty());
    const auto [c0, c1] = second.back().first;
    const RECT r1 = rectOf(c0, c1);
    std::vector<BYTE> known;
    // Builds the plane that the control should report: bit runs over the blocks of the new area
    // row by row, lowest bit first, with a new byte after every 8. A block is known when it also
    // lay in the first area. The ninth block is thus bit 0 of the second byte.
    int bit = 0;
    for (LONG by = r1.top; by < r1.bottom; ++by)
        for (LONG bx = r1.left; bx < r1.right; ++bx, ++bit) {
            if (bit % 8 == 0) known.push_back(0);
            if (bx >= r0.left && bx < r0.right && by >= r0.top && by < r0.bottom) known.back() |= static_cast<BYTE>(1u << (bit % 8));
        }
    EXPECT_EQ(second.back().second, known) << "every byte of the plane, the last one too";
    ASSERT_FALSE(known.empty());
    // The lens moved left and up, so the lower right part of the new area is the part that was
    // already delivered. The last byte must therefore have bits set, which makes a plane cut short
    // by a byte noticeable.
    EXPECT_NE(known.back(), 0) << "the last byte holds known blocks";

    // the mask table
    ASSERT_EQ(host.Put(u"MagGlassMaskCount", I2(4)), S_OK);
    ASSERT_EQ(host.Put(u"MagGlassMask", I4(0x00FF00), {I2(3)}), S_OK);
    ASSERT_EQ(host.Get(u"MagGlassMask", &r, {I2(3)}), S_OK);
    EXPECT_EQ(r.lVal, 0x00FF00);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    EXPECT_TRUE(FAILED(host.Put(u"MagGlassMask", I4(0), {I2(4)}))) << "index equal to the count";
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    ASSERT_EQ(host.Get(u"MagGlassMaskCount", &r), S_OK);
    EXPECT_EQ(r.iVal, 4);

    ASSERT_EQ(host.Call(u"StopMagGlass", {}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    ASSERT_EQ(host.Get(u"AutoPan", &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_TRUE) << "AutoPan as it was before the glass";
    for (VARIANT *v : {&shortColours, &colours, &plane, &shortPlane, &longs}) VariantClear(v);
}

// ---- members by name ---------------------------------------------------------------------

// The About box shows the control's name and closes on OK.
TEST_F(View, AboutBoxShowsTheControlsName) {
    YxComTestHost &host = Host(320, 240);
    struct Seen {
        std::string title, text;
        int dialogs = 0;
    } seen;
    // The box is modal, so the call does not return until it is closed. The script runs while it
    // is open, notes what it shows and presses OK. It is a lambda without captures, as a plain
    // function pointer is wanted, and reaches the test's variables through the context pointer.
    YxTestSetDialogScript(
        [](HWND dlg, void *ctx) -> BOOL {
            auto *s = static_cast<Seen *>(ctx);
            char buf[128] = {};
            GetWindowTextA(dlg, buf, sizeof buf);
            s->title = buf;
            GetDlgItemTextA(dlg, 101, buf, sizeof buf);
            s->text = buf;
            ++s->dialogs;
            // The click is carried out as part of the expression, while the result is FALSE
            // whatever the click answers.
            return YxTestDlgClick(dlg, IDOK) && FALSE;
        },
        &seen);
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(host.Call(u"AboutBox", {}, &r), S_OK);
    // The script is removed at once because it points to a local variable of this test.
    YxTestSetDialogScript(nullptr, nullptr);
    EXPECT_EQ(seen.dialogs, 1);
    EXPECT_EQ(seen.title, "About YorlRasterView");
    EXPECT_EQ(seen.text, "Yorl Raster View Control (12.1)");
}

// The painting, transition and pan window settings no other test calls: each
// value kept as given (colours translated), each value outside its range
// refused with 20013 and the old value kept.
TEST_F(View, PaintAndPanSettingsByName) {
    YxComTestHost &host = Host(320, 240);
    COLORREF window = 0;
    // The value names a system colour and not an RGB one. Its translation is fetched here so that
    // the table can state what the property should give back.
    ASSERT_EQ(OleTranslateColor(0x80000005u, nullptr, &window), S_OK);
    constexpr double kNone = -99999;
    // no paint runs meanwhile: the delays below would hold it up
    ASSERT_EQ(host.Put(u"EnablePaint", Bool(false)), S_OK);
    // A row writes put, expects back, and then tries bad, which must be refused; kNone marks a
    // property without a value to refuse. The order counts: PaintTransitionPass can be 8, with 9
    // refused, only because the row before it has raised the maximum to 8.
    struct Row {
        const char16_t *name;
        double put, back, bad;
    } rows[] = {
        {u"BitonalScaling", 2, 2, 3},
        {u"PaintPalette", 3, 3, 4},
        {u"PaintIntensity", -1000, -1000, 1001},
        {u"PaintScaling", 2, 2, 3},
        {u"FrameOuterStyle", 1, 1, 2},
        {u"FrameOuterHiliteColor", double(0x80000005u), double(window), kNone},
        {u"FrameOuterShadowColor", double(0x00102030), double(0x00102030), kNone},
        {u"TransitionStyle", 2, 2, 3},
        {u"TransitionEffect", 2000, 2000, 114},
        {u"GradientStartColor", double(0x00123456), double(0x00123456), kNone},
        {u"GradientEndColor", double(0x80000005u), double(window), kNone},
        {u"PatternStyle", 7, 7, 8},
        {u"PatternForeColor", double(0x00010203), double(0x00010203), kNone},
        {u"PatternBackColor", double(0x00FFFFFE), double(0x00FFFFFE), kNone},
        {u"EffectGrain", 256, 256, 257},
        {u"EffectGrain", 1, 1, 0},
        {u"EffectDelay", 32767, 32767, -1},
        {u"WandSize", 3, 3, -1},
        {u"WandColor", double(0x000000FF), double(0x000000FF), kNone},
        {u"PaintNotificationDelay", 10, 10, -1},
        {u"TransitionDelay", 100, 100, -1},
        {u"PaintTransitionMaxPasses", 8, 8, 65},
        {u"PaintTransitionPass", 8, 8, 9},
        {u"PaintTransitionMaxPasses", 1, 1, 0},
        {u"AutoSetRects", 0, 0, kNone},
        {u"EnableZoomInRect", 0, 0, kNone},
        {u"PanWinHeight", 120, 120, kNone},
        {u"PanWinRectColor", double(0x00332211), double(0x00332211), kNone},
        {u"PanWinSysMenu", 0, 0, kNone},
        {u"PanWinBitonalScaling", 1, 1, 3},
        {u"PanWinPaintScaling", 2, 2, 3},
    };
    for (const Row &r : rows) {
        const std::string name(r.name, r.name + std::char_traits<char16_t>::length(r.name));
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_R8;
        v.dblVal = r.put;
        // Colours are passed as longs. 0x80000005 as a positive double does not fit a signed long,
        // so the bits are moved over through uint32_t.
        if (name.find("Color") != std::string::npos) v = I4(LONG(uint32_t(r.put)));
        ASSERT_EQ(host.Put(r.name, v), S_OK) << name;
        EXPECT_EQ(F(host, r.name), float(r.back)) << name;
        if (r.bad == kNone) continue;
        // Only rows without a colour get here, because the colour rows have no bad value, so v
        // still holds a double.
        v.dblVal = r.bad;
        EXPECT_EQ(host.Put(r.name, v), DISP_E_EXCEPTION) << name;
        EXPECT_EQ(host.LastException().scode, static_cast<HRESULT>(0x800A0000 | 20013)) << name;
        EXPECT_EQ(F(host, r.name), float(r.back)) << name << " kept";
    }
    // a new pass count starts the passes again and tells both
    const size_t before = host.Changed().size();
    // A new maximum puts the current pass back to 1. The container has to be told about exactly
    // these two members, in this order.
    ASSERT_EQ(host.Put(u"PaintTransitionMaxPasses", I2(4)), S_OK);
    EXPECT_EQ(F(host, u"PaintTransitionPass"), 1.0f);
    EXPECT_EQ(std::vector<DISPID>(host.Changed().begin() + static_cast<std::ptrdiff_t>(before), host.Changed().end()),
              (std::vector<DISPID>{171, 172}));

    // the title is a copy; the pictures are none until one is given, then copies
    ScriptStrings text;
    ASSERT_EQ(host.Put(u"PanWinTitle", text.Str("Overview")), S_OK);
    VARIANT got;
    VariantInit(&got);
    ASSERT_EQ(host.Get(u"PanWinTitle", &got), S_OK);
    EXPECT_EQ(BstrText(got), "Overview");
    VariantClear(&got);
    PICTDESC d{};
    d.cbSizeofstruct = sizeof d;
    d.picType = PICTYPE_ICON;
    d.icon.hicon = LoadIconA(nullptr, IDI_APPLICATION);
    IDispatch *icon = nullptr;
    ASSERT_EQ(OleCreatePictureIndirect(&d, IID_IPictureDisp, FALSE, reinterpret_cast<void **>(&icon)), S_OK);
    for (const char16_t *name : {u"PanWinIcon", u"PanWinCursor"}) {
        ASSERT_EQ(host.Get(name, &got), S_OK);
        // A property without a picture may be read as an empty variant or as a null object; either
        // one counts as none.
        EXPECT_TRUE(got.vt == VT_EMPTY || (got.vt == VT_DISPATCH && !got.pdispVal));
        VariantClear(&got);
        VARIANT pic;
        VariantInit(&pic);
        pic.vt = VT_DISPATCH;
        pic.pdispVal = icon;
        ASSERT_EQ(host.Put(name, pic), S_OK);
        ASSERT_EQ(host.Get(name, &got), S_OK);
        ASSERT_EQ(got.vt, VT_DISPATCH);
        EXPECT_NE(got.pdispVal, nullptr);
        EXPECT_NE(got.pdispVal, icon) << "a copy";
        VariantClear(&got);
    }
    icon->Release();
}

// The rectangle setters, the repaint of a rectangle, the inverse conversion,
// the magnifier's shape and the scale and window members, by name.
TEST_F(View, RectanglesConversionsAndScaleByName) {
    YxComTestHost &host = Host(320, 240);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    // without a bitmap the conversion answers -2
    VARIANT r;
    VariantInit(&r);
    // The conversion is first tried without a picture, with method errors off, to see the -2 come
    // back as 20002. They are on again for the rest of the test.
    EXPECT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    ASSERT_EQ(host.Call(u"BitmapToClient", {R4(1), R4(1)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 20002);
    EXPECT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    GiveDib(raster, "-size 80x60 xc:red");
    raster->Release();
    // In pixels the values read back are the ones put in, without the rounding of a conversion.
    ASSERT_EQ(host.Put(u"ScaleMode", I4(3)), S_OK); // pixels

    // A row names a method that sets a rectangle and the four properties that must return its
    // values. The sizes are all different from the positions, so that swapped arguments would be
    // noticed.
    struct Rect {
        const char16_t *method;
        const char16_t *left, *top, *width, *height;
        float l, t, w, h;
    } rects[] = {
        {u"SetSrcRect", u"SrcLeft", u"SrcTop", u"SrcWidth", u"SrcHeight", 10, 5, 40, 30},
        {u"SetSrcClipRect", u"SrcClipLeft", u"SrcClipTop", u"SrcClipWidth", u"SrcClipHeight", 12, 6, 20, 10},
        {u"SetDstClipRect", u"DstClipLeft", u"DstClipTop", u"DstClipWidth", u"DstClipHeight", 3, 4, 100, 50},
        {u"SetRubberBandRect", u"RubberBandLeft", u"RubberBandTop", u"RubberBandWidth", u"RubberBandHeight", 7, 8,
         30, 20},
        {u"SetFloaterDstClipRect", u"FloaterDstClipLeft", u"FloaterDstClipTop", u"FloaterDstClipWidth",
         u"FloaterDstClipHeight", 2, 3, 60, 40},
    };
    for (const Rect &x : rects) {
        const std::string name(x.method, x.method + std::char_traits<char16_t>::length(x.method));
        VariantInit(&r);
        ASSERT_EQ(host.Call(x.method, {R4(x.l), R4(x.t), R4(x.w), R4(x.h)}, &r), S_OK) << name;
        EXPECT_EQ(r.iVal, 0) << name;
        EXPECT_EQ(F(host, x.left), x.l) << name;
        EXPECT_EQ(F(host, x.top), x.t) << name;
        EXPECT_EQ(F(host, x.width), x.w) << name;
        EXPECT_EQ(F(host, x.height), x.h) << name;
    }
    // the source now 40 x 30 from (10, 5) shown in the destination as it stands
    const float dl = F(host, u"DstLeft"), dt = F(host, u"DstTop"), dw = F(host, u"DstWidth"),
                dh = F(host, u"DstHeight");
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"BitmapToClient", {R4(30), R4(20)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    // The point is taken relative to the source rectangle, scaled and moved to the destination. In
    // a destination 80 wide that starts at 0, x 30 gives (30 - 10) * 80 / 40 = 40. The fraction is
    // cut off and not rounded.
    EXPECT_EQ(F(host, u"ConvertX"), std::trunc((30 - 10) * dw / 40 + dl));
    EXPECT_EQ(F(host, u"ConvertY"), std::trunc((20 - 5) * dh / 30 + dt));
    // and back
    ASSERT_EQ(host.Call(u"ClientToBitmap", {R4(F(host, u"ConvertX")), R4(F(host, u"ConvertY"))}, &r), S_OK);
    // Coming back may miss by one, as the fraction lost on the way out cannot be recovered.
    EXPECT_NEAR(F(host, u"ConvertX"), 30, 1);
    EXPECT_NEAR(F(host, u"ConvertY"), 20, 1);

    // a repaint of a rectangle, with and without erasing, answers 0
    for (bool erase : {false, true}) {
        VariantInit(&r);
        // Width and height are negative, so the point given is the lower right corner: (50, 40)
        // with -20 and -10 means the area from (30, 30) to (50, 40).
        ASSERT_EQ(host.Call(u"RepaintRect", {R4(50), R4(40), R4(-20), R4(-10), Bool(erase)}, &r), S_OK);
        EXPECT_EQ(r.iVal, 0);
    }
    // the magnifier's shape needs a running magnifier
    VariantInit(&r);
    EXPECT_EQ(host.Call(u"UpdateMagGlassShape", {I2(1), I4(0)}, &r), DISP_E_EXCEPTION);
    EXPECT_EQ(host.LastException().scode, static_cast<HRESULT>(0x800A0000 | 20013));

    // the window handle, and the user scale the two setters make
    VARIANT w;
    VariantInit(&w);
    ASSERT_EQ(host.Get(u"Window", &w), S_OK);
    // The property gives the window handle as a long, so it is widened to pointer size before the
    // comparison.
    EXPECT_EQ(HWND(intptr_t(w.lVal)), host.ControlWindow());
    const size_t before = host.Changed().size();
    // Either setter switches to the user scale, and the container is told about both members.
    // Other notifications may come with them, so only their presence is checked.
    ASSERT_EQ(host.Put(u"ScaleLeft", R4(-10)), S_OK);
    ASSERT_EQ(host.Put(u"ScaleHeight", R4(24)), S_OK);
    EXPECT_EQ(F(host, u"ScaleMode"), 0.0f) << "user scale";
    EXPECT_EQ(F(host, u"ScaleLeft"), -10.0f);
    EXPECT_EQ(F(host, u"ScaleHeight"), 24.0f);
    const std::vector<DISPID> told(host.Changed().begin() + static_cast<std::ptrdiff_t>(before), host.Changed().end());
    EXPECT_NE(std::find(told.begin(), told.end(), 7), told.end());
    EXPECT_NE(std::find(told.begin(), told.end(), 8), told.end());
}

// Resize on every resize of the window, DblClick on a double click in the
// image area.
TEST_F(View, ResizeAndDblClickFireOnce) {
    YxComTestHost &host = Host(320, 240);
    IYorlRaster *raster = Raster(host);
    ASSERT_NE(raster, nullptr);
    GiveDib(raster, "-size 80x60 xc:red");
    raster->Release();
    host.ClearEvents();
    HWND w = host.ControlWindow();
    // The control is given a new size without moving it. Together with the double click below it
    // should yield one Resize and one DblClick.
    SetWindowPos(w, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOMOVE);
    // The double-click message is sent by itself, without the press and release that come before
    // it from a real mouse, so just this message can have caused the event. The point lies within
    // the image area, where mouse events are reported.
    YxTestMouse(w, WM_LBUTTONDBLCLK, 20, 20, MK_LBUTTON);
    int resized = 0, doubled = 0;
    for (const auto &e : host.Events()) {
        // A comparison that holds adds 1, so both counters are filled in a single walk over the
        // events.
        resized += e.name == u"Resize";
        doubled += e.name == u"DblClick";
    }
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(doubled, 1);
}

} // namespace
