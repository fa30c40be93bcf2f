// The thumbnail browser control in the headless container, driven by name as
// a script drives it: registration, the property rules, a walk over a folder
// made in the test (events in the library's order, one event without
// ContinueBrowse), thumbnails against ImageMagick's, the Info properties
// against identify, and the single thumbnail of a page.
#include "thumb.h" // before the libraries' headers, whose constants are macros

#include <gtest/gtest.h>

#include "control_module.h"
#include "handover.h"
#include "variants.h"
#include "yxcom_testing.h"
#include "yxcom_testkit.h"
#include "command_line_util.h"
#include "yxplat_testing.h"

#include <yx/yxcomctl.h>
#include <yx/yxkernel.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Sh(const std::string &cmd) { return cltest::Sh(cmd); }

// The base fixture loads and registers the library in SetUp. The tests then create the control
// with one of the helpers below, drive it by name through host, and leave a last Destroy to
// TearDown. The helpers that assert return void, because gtest's fatal assertions need that.
class ThumbControl : public ControlModuleTest {
protected:
    ThumbControl() : ControlModuleTest(YX_THUMBCTL_SO) {}
    void TearDown() override {
        // The control goes before the base class closes the library: a Release after dlclose would
        // call into code no longer mapped. Some tests have destroyed the control already, so
        // Destroy has to stand a second call.
        host.Destroy();
        ControlModuleTest::TearDown();
    }
    void Create(bool userMode = true, YxComTestHost::Saved from = YxComTestHost::Saved::None) {
        // The user mode is set before the control exists, so it is already there when the control
        // is created. With false the control sees a designer, which changes what its run-time
        // getters answer.
        host.SetAmbient(DISPID_AMBIENT_USERMODE, Bool(userMode));
        ASSERT_EQ(host.Create(u"YorlThumb.YorlThumbCtrl.121", "YxThumbHost", 60, 40, nullptr, from), S_OK);
    }
    // The pictures made here carry no stamp, which the engine refuses with
    // LoadStamp on (the default).
    void CreateForPictures() {
        // An ASSERT inside Create only leaves Create. Without this wrapper a failed creation would
        // go on to the put below with no control behind it.
        ASSERT_NO_FATAL_FAILURE(Create());
        ASSERT_EQ(host.Put(u"LoadStamp", Bool(false)), S_OK);
    }
    // A folder of two pictures and a text file, made by convert.
    std::string Pictures() {
        // The folder lies inside the test's own directory, so TearDown removes it too. mkdir
        // refuses an existing folder, so this can be called once per test.
        const std::string f = dir + "/pics";
        // The commands are chained with &&, so the final ok is printed only when each of them
        // worked and one comparison covers them all. Both pictures are 4:3 and fit an 80 x 80 box
        // as 80 x 60, leaving bands of background above and below. EXPECT is used because a
        // function that returns a value cannot hold an ASSERT.
        EXPECT_EQ(Sh("mkdir '" + f + "' && cd '" + f + "' && convert -size 120x90 gradient:red-blue -units PixelsPerInch "
                     "-density 96 a.jpg && convert -size 64x48 plasma:fractal -seed 3 b.gif && echo text > c.txt "
                     "&& echo ok"),
                  "ok\n");
        return f;
    }
    // Two results are told apart here: the HRESULT of the call, which must be S_OK, and the
    // method's own status, which comes back as a 16-bit value. A result of another type becomes
    // -1, which matches no status the tests expect. Tests that expect a nonzero status turn
    // EnableMethodErrors off first.
    SHORT Short(const OLECHAR *name, std::initializer_list<VARIANT> args) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Call(name, args, &r), S_OK) << std::hex << host.LastException().scode;
        return r.vt == VT_I2 ? r.iVal : SHORT(-1);
    }
    LONG Long(const OLECHAR *name) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r), S_OK);
        // Converting in place lets one helper read shorts, longs and booleans alike. A true
        // boolean arrives as -1, not 1, which is why the flags are compared with -1.
        VariantChangeType(&r, &r, 0, VT_I4);
        return r.lVal;
    }
    // the event handler that asks for the next file
    void GoOn() {
        host.OnEvent(u"ThumbnailEvent", [](YxComTestHost &h, DISPID, VARIANT *, UINT) {
            EXPECT_EQ(h.Put(u"ContinueBrowse", Bool(true)), S_OK);
        });
    }

    YxComTestHost host;
};

TEST_F(ThumbControl, RegistersAsAnInvisibleFamilyBControl) {
    std::ifstream f(dir + "/registry.reg");
    std::stringstream ss;
    ss << f.rdbuf();
    // The parsed values keep the quotes of the registry text, and so do the names of named values;
    // @ stands for a key's default value. That is why the expected strings carry escaped quotes.
    const YxComRegistryKeys keys = YxComParseRegistry(ss.str());
    EXPECT_EQ(keys.at("HKEY_CLASSES_ROOT\\YorlThumb.YorlThumbCtrl\\CurVer").at("@"), "\"YorlThumb.YorlThumbCtrl.121\"");
    // A GUID in braces takes 38 characters and a terminating null makes 39. The key below copies
    // the first 38 and so leaves the null out.
    OLECHAR g[39];
    StringFromGUID2(CLSID_YorlThumb, g, 39);
    const std::string key = "HKEY_CLASSES_ROOT\\CLSID\\" + std::string(g, g + 38);
    EXPECT_EQ(keys.at(key + "\\MiscStatus\\1").at("@"), "\"132497\"");
    EXPECT_EQ(keys.at(key + "\\InprocServer32").at("\"ThreadingModel\""), "\"Apartment\"");
    EXPECT_EQ(ss.str().find("Implemented Categories"), std::string::npos);
    // Creating the control by its ProgID shows that the registration works. It has to happen
    // before the unregistering, and the control must be gone again by then.
    ASSERT_NO_FATAL_FAILURE(Create());
    host.Destroy();
    auto unreg = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllUnregisterServer"));
    ASSERT_EQ(unreg(), S_OK);
    // The file is opened and read afresh, since the first stream's text is from before the
    // unregistering. Looking for the bare name catches leftovers of the control and of its
    // property page alike.
    std::ifstream f2(dir + "/registry.reg");
    std::stringstream after;
    after << f2.rdbuf();
    EXPECT_EQ(after.str().find("YorlThumb"), std::string::npos);
}

// Sizes and bits: refused values keep the property and raise only with
// EnableMethodErrors on; the colour word's halves.
TEST_F(ThumbControl, PropertyRules) {
    ASSERT_NO_FATAL_FAILURE(Create());
    EXPECT_EQ(Long(u"ThumbnailWidth"), 80);
    EXPECT_EQ(Long(u"PaletteFlags"), 5);
    EXPECT_EQ(Long(u"DitherFlags"), 1);
    EXPECT_EQ(Long(u"ThumbnailBackgroundColor"), 0x808080);
    // The rows run in order on one control, so each starts from the value the row before left. The
    // width takes 16 to 400 and refuses 10 and 401, yet 0 and -1 are accepted and read back as
    // they are.
    const struct {
        const OLECHAR *name;
        SHORT value;
        long raised; // 0: kept
    } cases[] = {{u"ThumbnailWidth", 10, 20011},       {u"ThumbnailWidth", 401, 20011}, {u"ThumbnailWidth", 0, 0},
                 {u"ThumbnailWidth", -1, 0},           {u"ThumbnailWidth", 16, 0},      {u"ThumbnailWidth", 400, 0},
                 {u"ThumbnailHeight", 15, 20011},      {u"ThumbnailHeight", 120, 0},
                 {u"ThumbnailBitsPerPixel", 9, 20013}, {u"ThumbnailBitsPerPixel", 12, 0},
                 {u"ThumbnailBitsPerPixel", 33, 20013}};
    for (const auto &c : cases) {
        // Fourteen characters is the length of ThumbnailWidth, the shortest name in the table, so
        // the cut stays inside each string. The longer names show up shortened in the trace.
        SCOPED_TRACE(std::string(c.name, c.name + 14) + " " + std::to_string(c.value));
        for (bool errors : {true, false}) {
            ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(errors)), S_OK);
            // The value is read again for each put, because a refused put must leave what was
            // there at that moment and not the default.
            const LONG before = Long(c.name);
            const HRESULT hr = host.Put(c.name, I2(c.value));
            // A width of 10 with errors on raises 0x800A0000 + 20011, that is 0x800A4E2B. With
            // errors off the same put answers S_OK, and only the unchanged value tells that it was
            // refused.
            if (c.raised && errors) {
                EXPECT_EQ(hr, DISP_E_EXCEPTION);
                EXPECT_EQ(uint32_t(host.LastException().scode), 0x800A0000u + uint32_t(c.raised));
            } else {
                EXPECT_EQ(hr, S_OK);
            }
            EXPECT_EQ(Long(c.name), c.raised ? before : c.value);
        }
    }
    // Both halves are written before either is read back. A put that replaced the whole word
    // instead of its own half would lose the 2 written first.
    ASSERT_EQ(host.Put(u"DitherFlags", I2(2)), S_OK);
    ASSERT_EQ(host.Put(u"PaletteFlags", I2(1)), S_OK);
    EXPECT_EQ(Long(u"DitherFlags"), 2);
    EXPECT_EQ(Long(u"PaletteFlags"), 1);
    // Info puts change nothing
    EXPECT_EQ(host.Put(u"InfoWidth", I2(77)), S_OK);
    EXPECT_EQ(Long(u"InfoWidth"), 0);
}

// Stream, storage and bag give the same properties back; the bag in the
// map's order; olefile finds the one stream "Contents".
TEST_F(ThumbControl, PersistsItsPropertyMap) {
    using Saved = YxComTestHost::Saved;
    // Each round sets the properties, saves them, destroys the control and creates a new one from
    // what the host kept. The values differ from the defaults, such as a width of 120 against 80,
    // so a property that was not restored would show.
    for (Saved how : {Saved::Stream, Saved::Storage, Saved::Bag}) {
        SCOPED_TRACE(int(how));
        ASSERT_NO_FATAL_FAILURE(Create());
        ScriptStrings s;
        ASSERT_EQ(host.Put(u"Filter", s.Str("*.jpg;*.gif")), S_OK);
        ASSERT_EQ(host.Put(u"ThumbnailWidth", I2(120)), S_OK);
        ASSERT_EQ(host.Put(u"ThumbnailBitsPerPixel", I2(8)), S_OK);
        ASSERT_EQ(host.Put(u"StopOnError", Bool(true)), S_OK);
        ASSERT_EQ(host.Put(u"ForceSize", Bool(false)), S_OK);
        ASSERT_EQ(host.Put(u"ThumbnailBackgroundColor", I4(0x123456)), S_OK);
        ASSERT_EQ(host.Put(u"ExpandMultipage", Bool(true)), S_OK);
        ASSERT_EQ(how == Saved::Stream ? host.SaveStream() : how == Saved::Storage ? host.SaveStorage() : host.SaveBag(),
                  S_OK);
        if (how == Saved::Bag) {
            std::vector<std::u16string> names;
            // Names that begin with an underscore are left out of the comparison. The vectors
            // compare element by element, so a changed order fails as surely as a missing name.
            for (auto &[name, value] : host.Bag())
                if (name[0] != u'_') names.push_back(name);
            EXPECT_EQ(names, (std::vector<std::u16string>{u"EnableMethodErrors", u"Filter", u"ThumbnailWidth",
                                                          u"ThumbnailHeight", u"ThumbnailBitsPerPixel",
                                                          u"MaintainAspect", u"ForceSize", u"LoadStamp", u"Resample",
                                                          u"StopOnError", u"ThumbnailBackgroundColor",
                                                          u"IncludeSubDirectories", u"ExpandMultipage"}));
        }
        if (how == Saved::Storage) {
            const std::string path = dir + "/thumb.stg";
            // The storage is also written to a real file so that a reader independent of this
            // library can open it. This has to come before Destroy, while there is a control to
            // save.
            ASSERT_EQ(host.SaveStorageFile(path.c_str()), S_OK);
            // The script prints two lines: the list of streams, which must hold Contents alone,
            // and whether the property's name occurs in it as UTF-16 text. find gives -1 for a
            // missing name, so the comparison prints False then.
            EXPECT_EQ(Sh("/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); print(o.listdir()); "
                         "d=o.openstream('Contents').read(); print(d.find('ThumbnailBitsPerPixel'.encode('utf-16-le')) > 0)\" '" +
                         path + "'"),
                      "[['Contents']]\nTrue\n");
        }
        host.Destroy();
        ASSERT_NO_FATAL_FAILURE(Create(true, how));
        VARIANT f;
        VariantInit(&f);
        ASSERT_EQ(host.Get(u"Filter", &f), S_OK);
        EXPECT_EQ(BstrText(f), "*.jpg;*.gif");
        VariantClear(&f);
        EXPECT_EQ(Long(u"ThumbnailWidth"), 120);
        EXPECT_EQ(Long(u"ThumbnailBitsPerPixel"), 8);
        EXPECT_EQ(Long(u"StopOnError"), -1);
        EXPECT_EQ(Long(u"ForceSize"), 0);
        EXPECT_EQ(Long(u"ThumbnailBackgroundColor"), 0x123456);
        EXPECT_EQ(Long(u"ExpandMultipage"), -1);
        // The next round creates its own control, so this one has to be gone first.
        host.Destroy();
    }
}

// Browsing: the flags' texts, the page of each persisted property, the
// stock colour page for the background, no page for the size limits.
TEST_F(ThumbControl, BrowsingTextsAndPages) {
    ASSERT_NO_FATAL_FAILURE(Create());
    ASSERT_EQ(host.Put(u"StopOnError", Bool(true)), S_OK);
    IPerPropertyBrowsing *b = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void **>(&b)), S_OK);
    for (auto [id, want] : {std::pair{DISPID(2), "True"}, {DISPID(13), "True"}, {DISPID(26), "False"}}) {
        BSTR text = nullptr;
        ASSERT_EQ(b->GetDisplayString(id, &text), S_OK) << id;
        // The text belongs to the caller. Wrapping it in a VARIANT lets BstrText read it and
        // VariantClear free it.
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = text;
        EXPECT_EQ(BstrText(v), want) << id;
        VariantClear(&v);
    }
    BSTR none = nullptr;
    // S_FALSE means the property has no text of its own; none stays null and there is nothing to
    // free.
    EXPECT_EQ(b->GetDisplayString(4, &none), S_FALSE);
    CLSID page{}, own{};
    // The page's class is looked up by its ProgID, so this also depends on the page having been
    // registered along with the control.
    ASSERT_EQ(CLSIDFromProgID(u"YorlThumb.YorlThumbProp.121", &own), S_OK);
    for (DISPID id : {2, 4, 5, 7, 13, 27}) {
        EXPECT_EQ(b->MapPropertyToPage(id, &page), S_OK) << id;
        EXPECT_TRUE(page == own) << id;
    }
    EXPECT_EQ(b->MapPropertyToPage(10, &page), S_OK);
    EXPECT_TRUE(page == CLSID_StockColorPage);
    for (DISPID id : {28, 29, 30, 31}) EXPECT_EQ(b->MapPropertyToPage(id, &page), PERPROP_E_NOPAGEAVAILABLE) << id;
    // This reference has to be given back before TearDown, since it points into the library that
    // is closed there.
    b->Release();
}

TEST_F(ThumbControl, RunTimeGettersAreRefusedToADesigner) {
    // In design mode these getters raise an exception in place of a value. The thumbnail height at
    // the end shows that a persisted property can still be read.
    ASSERT_NO_FATAL_FAILURE(Create(false));
    for (const OLECHAR *name : {u"ContinueBrowse", u"InfoWidth", u"InfoCompression", u"DitherFlags", u"InfoPage"}) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r), DISP_E_EXCEPTION);
        EXPECT_EQ(uint32_t(host.LastException().scode), 0x8000FEBFu);
    }
    EXPECT_EQ(Long(u"ThumbnailHeight"), 80);
}

// Every file in the library's order: loading, then the thumbnail (or the
// text file's failure); each thumbnail within 8 levels of convert's.
TEST_F(ThumbControl, BrowseDirGivesTheLibrarysOrderAndImageMagicksThumbnails) {
    const std::string folder = Pictures();
    ASSERT_NO_FATAL_FAILURE(CreateForPictures());
    std::vector<std::pair<std::string, SHORT>> seen;
    std::vector<double> diffs;
    // By its use here, args[2] is the status, args[1] the file's path and args[0] the handle of
    // the finished bitmap. A failed ASSERT leaves only this handler, before ContinueBrowse is set,
    // so the walk then ends early and the count of events fails as well.
    host.OnEvent(u"ThumbnailEvent", [&](YxComTestHost &h, DISPID, VARIANT *args, UINT count) {
        ASSERT_EQ(count, 4u);
        const std::string name = BstrText(args[1]);
        seen.emplace_back(name.substr(name.rfind('/') + 1), args[2].iVal);
        // Status 0 brings a finished thumbnail. The loading event carries 2 and a failure a code
        // above 20000, and neither is looked at for a bitmap.
        if (args[2].iVal == 0) {
            EXPECT_NE(args[0].lVal, 0);
            yxcom::HandOverView view;
            ASSERT_EQ(yxcom::OpenHandOver(args[0].lVal, &view), 1);
            struct_YORL_Bitmap *b = view.Bitmap();
            ASSERT_EQ(b->nWidth, 80);
            ASSERT_EQ(b->nHeight, 80);
            ASSERT_EQ(b->nBitsPerPixel, 24);
            // The reference is built with the control's defaults: fitted into 80 x 80 and centred
            // on grey 808080. Its output is bare RGB bytes, 80 x 80 x 3 = 19200 of them, with [0]
            // taking just the first frame.
            const std::string ref = Sh("convert '" + name + "[0]' -thumbnail 80x80 -background '#808080' -gravity center "
                                       "-extent 80x80 -depth 8 rgb:-");
            ASSERT_EQ(ref.size(), 80u * 80 * 3);
            double sum = 0;
            std::vector<unsigned char> row(80 * 3);
            for (int y = 0; y < 80; ++y) {
                ASSERT_EQ(Y_GetBitmapRow(b, row.data(), y, 240), 240);
                for (int x = 0; x < 80; ++x)
                    for (int c = 0; c < 3; ++c) {
                        // The reference is in RGB order, while the bitmap may be BGR. Then red, c
                        // = 0, is found at offset 2 of the pixel, blue at 0, and green stays in
                        // the middle.
                        const int ours = row[x * 3 + (b->nOrder == ORDER_BGR ? 2 - c : c)];
                        // The cast to unsigned char matters where char is signed: a byte of 200
                        // would otherwise count as -56.
                        sum += std::abs(ours - int(static_cast<unsigned char>(ref[(y * 80 + x) * 3 + c])));
                    }
            }
            // This is the mean difference per colour sample on a scale of 0 to 255. Two scalers do
            // not agree to the bit, hence a tolerance and not equality.
            diffs.push_back(sum / (80.0 * 80 * 3));
        }
        EXPECT_EQ(h.Put(u"ContinueBrowse", Bool(true)), S_OK);
    });
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    // The answer is 0 even though c.txt fails: that failure is told by its event alone. The
    // temporary ScriptStrings lives until the whole statement ends, so the string outlasts the
    // call.
    EXPECT_EQ(Short(u"BrowseDir", {ScriptStrings().Str(folder)}), 0);
    // the stand-in's order: loading, then the thumbnail
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("a.jpg"), SHORT(2)));
    EXPECT_EQ(seen[1], std::make_pair(std::string("a.jpg"), SHORT(0)));
    EXPECT_EQ(seen[2], std::make_pair(std::string("b.gif"), SHORT(2)));
    EXPECT_EQ(seen[3], std::make_pair(std::string("b.gif"), SHORT(0)));
    // not a picture: no loading, only its failure
    EXPECT_EQ(seen[4].first, "c.txt");
    EXPECT_GT(seen[4].second, 20000);
    // The count is checked first, since the loop below would pass with no thumbnails at all.
    ASSERT_EQ(diffs.size(), 2u);
    for (double d : diffs) EXPECT_LE(d, 8.0);
    // the last thumbnail's file stays described
    EXPECT_EQ(Long(u"InfoWidth"), 64);
}

// Without ContinueBrowse the walk ends after its first event, and BrowseDir
// reports the library's answer.
TEST_F(ThumbControl, AHandlerThatDoesNotGoOnSeesOneEvent) {
    const std::string folder = Pictures();
    ASSERT_NO_FATAL_FAILURE(Create());
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    // No handler is set in this test, so nothing puts ContinueBrowse. Clearing the log makes the
    // count below belong to this one call.
    host.ClearEvents();
    EXPECT_EQ(Short(u"BrowseDir", {ScriptStrings().Str(folder)}), 20100);
    EXPECT_EQ(host.Events().size(), 1u);
    // a null folder
    VARIANT none;
    VariantInit(&none);
    none.vt = VT_BSTR;
    // A null BSTR is a valid way to pass an empty string, so the variant is well formed and the
    // control has to answer with a status.
    none.bstrVal = nullptr;
    EXPECT_EQ(Short(u"BrowseDir", {none}), 20013);
}

// The Info properties equal identify's, and one thumbnail of page 2 of a
// TIFF fires one event with status 0 whatever the handler does.
TEST_F(ThumbControl, OneThumbnailAndItsInformation) {
    const std::string folder = Pictures();
    ASSERT_NO_FATAL_FAILURE(CreateForPictures());
    // The handler asks to go on, so a single event below shows that the method does not walk
    // further even when it is told to.
    GoOn();
    host.ClearEvents();
    EXPECT_EQ(Short(u"CreateThumbnailFromFile", {ScriptStrings().Str(folder + "/a.jpg"), I4(1)}), 0);
    ASSERT_EQ(host.Events().size(), 1u);
    EXPECT_EQ(host.Events()[0].args[2].iVal, 0);
    // identify gives the depth per channel, so 8 becomes 24 bits for three channels. It prints the
    // resolutions as fractions where needed, so they are rounded before the comparison with whole
    // numbers.
    std::istringstream id(Sh("identify -format '%w %h %z %x %y %n' '" + folder + "/a.jpg'"));
    long w = 0, h = 0, depth = 0, n = 0;
    double xr = 0, yr = 0;
    id >> w >> h >> depth >> xr >> yr >> n;
    EXPECT_EQ(Long(u"InfoWidth"), w);
    EXPECT_EQ(Long(u"InfoHeight"), h);
    EXPECT_EQ(Long(u"InfoBits"), depth * 3);
    EXPECT_EQ(Long(u"InfoXRes"), std::lround(xr));
    EXPECT_EQ(Long(u"InfoYRes"), std::lround(yr));
    EXPECT_EQ(Long(u"InfoTotalPages"), n);
    EXPECT_GT(Long(u"InfoSizeDisk"), 0);

    const std::string tif = folder + "/three.tif";
    // The three pages differ only in colour, so the colour of the thumbnail tells which page was
    // taken.
    ASSERT_EQ(Sh("convert -size 40x30 xc:red xc:lime xc:blue '" + tif + "' && echo ok"), "ok\n");
    host.ClearEvents();
    EXPECT_EQ(Short(u"CreateThumbnailFromFile", {ScriptStrings().Str(tif), I4(2)}), 0);
    ASSERT_EQ(host.Events().size(), 1u);
    EXPECT_EQ(host.Events()[0].args[2].iVal, 0);
    EXPECT_EQ(Long(u"InfoPage"), 2);
    yxcom::HandOverView view;
    // The handle is opened after the method has returned, so the bitmap must outlive its event.
    ASSERT_EQ(yxcom::OpenHandOver(host.Events()[0].args[0].lVal, &view), 1);
    std::vector<unsigned char> row(80 * 3);
    // Row 40 and column 40 are the middle of the thumbnail. A 40 x 30 page lies there whether it
    // is enlarged to 80 x 60 or left at its size, so the sample cannot fall on the background.
    ASSERT_EQ(Y_GetBitmapRow(view.Bitmap(), row.data(), 40, 240), 240);
    EXPECT_GT(row[40 * 3 + 1], 200); // the lime page: green in either order
    EXPECT_LT(row[40 * 3 + 0] + row[40 * 3 + 2], 100);
}

// The page through the platform's property frame: filled from the control,
// then Apply writes in the page's order, errors off first and last from the
// box, each size re-read and shown again; the first refused put of the next
// object beeps and stops.
// A second selected object that refuses one put and records the others.
class Refusing final : public IDispatch {
public:
    explicit Refusing(DISPID refused) : refused(refused) {}
    DISPID refused;
    std::vector<DISPID> puts;
    // The object lives on the test's stack, so the count starts at one for the test itself and
    // Release only counts and deletes nothing. The test compares it with one at the end to find
    // references left behind.
    ULONG refs = 1;
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT *n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    // Names cannot be looked up here, so the page has to address this object by DISPID.
    HRESULT GetIDsOfNames(const IID &, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, const IID &, LCID, WORD flags, DISPPARAMS *, VARIANT *result, EXCEPINFO *,
                   UINT *) override {
        // Reads come first and answer 80 for any property, the refused one included, so that the
        // page can fill its fields from this object.
        if (flags & DISPATCH_PROPERTYGET) {
            VariantInit(result);
            result->vt = VT_I2;
            result->iVal = 80;
            return S_OK;
        }
        // The refused put is not recorded, so puts holds just what was accepted before and after
        // it.
        if (id == refused) return DISP_E_EXCEPTION;
        puts.push_back(id);
        return S_OK;
    }
};

// Both pointers are borrowed from the test, which must keep the objects alive while the frame
// runs. mark is the length of the host's change log just before Apply, so that later changes can
// be told from earlier ones.
struct PageScript : PageSteps {
    YxComTestHost *host;
    Refusing *second;
    size_t mark = 0;
};

BOOL DrivePage(HWND sheet, void *context) {
    auto *s = static_cast<PageScript *>(context);
    HWND page = CurrentPage(sheet);
    // This does the work of the fixture's Long without its gtest checks. A failed read leaves the
    // variant empty, which converts to 0.
    auto value = [&](const OLECHAR *name) {
        VARIANT v;
        VariantInit(&v);
        s->host->Get(name, &v);
        VariantChangeType(&v, &v, 0, VT_I4);
        return v.lVal;
    };
    // Each call runs one step, and TRUE asks for another. The counter has moved on before the
    // checks run, which is why Check subtracts one when it names the step.
    switch (s->step++) {
    case 0:
        s->Check(Edit(page, 203) == "*.*", "filter");
        s->Check(Edit(page, 209) == "80" && Edit(page, 213) == "80", "sizes");
        s->Check(SendMessageA(GetDlgItem(page, 210), CB_GETCOUNT, 0, 0) == 13, "thirteen bit choices");
        s->Check(SendMessageA(GetDlgItem(page, 210), CB_GETCURSEL, 0, 0) == 11, "24 bits chosen");
        s->Check(IsDlgButtonChecked(page, 201) == BST_CHECKED && IsDlgButtonChecked(page, 202) == BST_CHECKED &&
                     IsDlgButtonChecked(page, 207) == BST_UNCHECKED,
                 "boxes");
        s->Check(!IsWindowEnabled(GetDlgItem(sheet, 12321)), "Apply off when opened");
        // A width of 10 is below the smallest allowed and will be refused, while a height of 120
        // is fine. One Apply thus shows that the rest of the page is still written after a
        // refusal.
        YxTestDlgType(page, 209, "10");
        YxTestDlgType(page, 213, "120");
        YxTestDlgChoose(page, 210, 9, FALSE); // 12
        YxTestDlgClick(page, 207);
        s->mark = s->host->Changed().size();
        SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
        return TRUE;
    case 1:
        s->Check(Edit(page, 209) == "80", "a refused width shown again as kept: " + Edit(page, 209));
        s->Check(value(u"ThumbnailHeight") == 120 && Edit(page, 213) == "120", "height");
        s->Check(value(u"ThumbnailBitsPerPixel") == 12, "bits");
        s->Check(value(u"StopOnError") == -1, "StopOnError");
        s->Check(value(u"EnableMethodErrors") == -1, "errors back on from the box");
        // Property 2, EnableMethodErrors, is written first to turn errors off and last with the
        // box's value. The width, property 5, is missing because its value was refused and nothing
        // changed.
        s->Check(std::vector<DISPID>(s->host->Changed().begin() + long(s->mark), s->host->Changed().end()) ==
                     std::vector<DISPID>{2, 4, 6, 7, 8, 9, 11, 12, 13, 26, 27, 2},
                 "the page's order");
        // the second object refused the height: a beep, the focus there, nothing after
        s->Check(s->second->puts == std::vector<DISPID>{2, 4, 5}, "the second object's puts");
        s->Check(GetFocus() == GetDlgItem(page, 213), "the focus on the refused field");
        // The second object stopped the page midway, so there are still edits to apply.
        s->Check(IsWindowEnabled(GetDlgItem(sheet, 12321)), "Apply still on");
        return FALSE;
    default: return FALSE;
    }
}

TEST_F(ThumbControl, PropertyPageAppliesInItsOrder) {
    ASSERT_NO_FATAL_FAILURE(Create());
    CLSID page{};
    ASSERT_EQ(CLSIDFromProgID(u"YorlThumb.YorlThumbProp.121", &page), S_OK);
    ISpecifyPropertyPages *sp = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void **>(&sp)), S_OK);
    CAUUID pages{};
    ASSERT_EQ(sp->GetPages(&pages), S_OK);
    sp->Release();
    ASSERT_GE(pages.cElems, 1u);
    EXPECT_TRUE(pages.pElems[0] == page);
    // GetPages hands the array over to the caller, who frees it.
    CoTaskMemFree(pages.pElems);
    // Property 6 is the height, so the second object takes 2, 4 and 5 and refuses the next.
    Refusing second(6);
    PageScript script;
    script.host = &host;
    script.second = &second;
    YxTestUserLogClear();
    // The script has to be in place before the frame opens, because the call below does not return
    // until the frame has closed. It is taken out again afterwards, as it points at a local.
    YxTestSetDialogScript(DrivePage, &script);
    IUnknown *objects[] = {host.Control(), &second};
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, u"Thumb", 2, objects, 1, &page, 0x409, 0, nullptr), S_OK);
    YxTestSetDialogScript(nullptr, nullptr);
    // Two steps show that the frame ran the script to its end; without this, a script that was
    // never called would leave no failures and pass.
    EXPECT_EQ(script.step, 2);
    for (const std::string &f : script.failures) ADD_FAILURE() << f;
    int beeps = 0;
    for (int i = 0; i < YxTestUserLogCount(); ++i) {
        YxTestUserLogEntry e{};
        YxTestUserLogGet(i, &e);
        beeps += e.nKind == YX_USERLOG_BEEP;
    }
    // The single beep is the second object's refusal. The first object's refused width makes no
    // sound, as errors are off by then.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(second.refs, 1u);
    YxTestUserLogClear();
}

} // namespace
