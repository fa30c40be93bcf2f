// The OCR control hosted by the headless container and driven by name, as a
// script drives it: polygon errors, the bitmap, method results and errors,
// recognition with RecognizeEvent answered by a handler.
#include <gtest/gtest.h>

#include "handover.h"
#include "ocr_pages.h"
#include "variants.h"
#include "yxcom_testing.h"
#include "yxcom_testkit.h"
#include "yxplat_testing.h"

#include <yx/yxcom.h>
#include <yx/yxcomctl.h>
#include <yx/yxkernel.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Gives every test a fresh folder, its own registry and a newly registered control in a host
// window, so that nothing carries over from one test to the next.
class OcrControl : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, since mkdtemp writes the final name into it.
        char t[] = "/tmp/yxocrctl-XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        // Both variables are set before the module is loaded and registered: registration must
        // land in this folder, and a thread limit is read when the OpenMP runtime starts.
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        setenv("OMP_THREAD_LIMIT", "1", 1);
        CoInitialize(nullptr);
        module = dlopen(YX_OCR_SO, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        // Registration has to come before Create, which finds the control through its ProgID.
        auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK);
        // The size of 120 by 80 is relied on by DrawsItsFrameAndIcon, which reads the pixel at
        // (119, 79) as the last one of the frame.
        ASSERT_EQ(host.Create(u"YorlOcr.YorlOcrCtrl.121", "YxOcrHost", 120, 80), S_OK);
    }
    void TearDown() override {
        // The control goes first and the module afterwards, since the control's code lives in the
        // module and would be gone if dlclose ran earlier. The folder with the registry is removed
        // last.
        host.Destroy();
        if (bmp.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&bmp);
        CoFreeUnusedLibraries();
        if (module) dlclose(module);
        CoUninitialize();
        unsetenv("YX_REGISTRY_DIR");
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // Calls a method and returns its 16-bit result. A result of another type gives -1, which
    // differs from the 0 of success and from the positive error codes the tests expect.
    SHORT Short(const OLECHAR *name, std::initializer_list<VARIANT> args) {
        VARIANT r;
        VariantInit(&r);
        // The failure message shows the first four characters of the name, so a method name passed
        // here needs at least four.
        EXPECT_EQ(host.Call(name, args, &r), S_OK) << std::string(name, name + 4);
        return r.vt == VT_I2 ? r.iVal : SHORT(-1);
    }
    // Reads a property and converts it to a long, so one helper serves short, long and boolean
    // properties; a true boolean arrives as -1. The index list is for array properties such as
    // PolygonX.
    LONG Long(const OLECHAR *name, std::initializer_list<VARIANT> index = {}) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r, index), S_OK);
        VariantChangeType(&r, &r, 0, VT_I4);
        return r.lVal;
    }
    // A two-line page in the control's Bitmap through a hand-over block.
    void GiveSmallPage() {
        // Needs the convert program and the named font on the machine. The page has eight words,
        // four on each line, and the recognition test counts on that number. The second step turns
        // the image into a PBM for LoadPnm.
        const std::string png = dir + "/small.png", pbm = dir + "/small.pbm";
        ASSERT_EQ(std::system(("convert -density 300 -units PixelsPerInch -font Liberation-Serif -fill black "
                               "-size 1300x300 xc:white -pointsize 12 -interline-spacing 45 -annotate +60+100 "
                               "'Bright morning over water\nCalm evening under stars' -threshold 50% "
                               "-type Bilevel " + png + " && convert " + png + " " + pbm).c_str()),
                  0);
        ASSERT_TRUE(LoadPnm(pbm, bmp));
        // The bitmap and the block are members of the fixture, so they outlive this helper and are
        // still there when the control recognizes the page.
        ASSERT_NE(block.BuildHandOver(&bmp, nullptr, nullptr, 0), nullptr);
        ASSERT_EQ(host.Put(u"Bitmap", I4(block.Value())), S_OK);
    }

    std::string dir;
    void *module = nullptr;
    YxComTestHost host;
    // Zeroed so that TearDown can test the allocated flag in tests that never load a page.
    struct_YORL_Bitmap bmp{};
    yxcom::HandOverBlock block;
};

// The orientation flag adds the engine's own bits: a mode at the limits
// is taken without wrapping, and an ordinary one reads back as before.
TEST_F(OcrControl, PreprocessingModesAtTheLimitsAreTaken) {
    // The second value is the smallest 32-bit number plus 16384, written as a sum because the
    // smallest number cannot be written as one literal. The order matters: 16384 comes last and is
    // the mode read back below.
    for (LONG mode : {2147483647L, -2147483647L - 1 + 16384, 16384L}) {
        EXPECT_EQ(host.Put(u"PreprocessingMode", I4(mode)), S_OK) << mode;
    }
    // The value read back carries the added bits: 16384 + 50331648 = 50348032.
    EXPECT_EQ(Long(u"PreprocessingMode"), 16384 + 0x3000000);
}

TEST_F(OcrControl, PolygonPropertiesRaise380And381) {
    // A negative size is refused with error 380, invalid property value, and bad indices further
    // down with 381.
    EXPECT_EQ(host.Put(u"PolygonSize", I2(-1)), DISP_E_EXCEPTION);
    EXPECT_EQ(host.LastException().scode, CTL_E_INVALIDPROPERTYVALUE);
    ASSERT_EQ(host.Put(u"PolygonSize", I2(4)), S_OK);
    // The corners of a rectangle from (10, 20) to (200, 90), in order around it.
    const SHORT xs[4] = {10, 200, 200, 10}, ys[4] = {20, 20, 90, 90};
    for (SHORT i = 0; i < 4; ++i) {
        ASSERT_EQ(host.Put(u"PolygonX", I4(xs[i]), {I2(i)}), S_OK);
        ASSERT_EQ(host.Put(u"PolygonY", I4(ys[i]), {I2(i)}), S_OK);
    }
    // Indices start at zero, so 1 is the second corner, with x = 200.
    EXPECT_EQ(Long(u"PolygonX", {I2(1)}), 200);
    VARIANT r;
    VariantInit(&r);
    // With four points the valid indices are 0 to 3; these two lie just outside on either side.
    // Reading is tried through PolygonX and writing through PolygonY.
    for (SHORT bad : {SHORT(4), SHORT(-1)}) {
        EXPECT_EQ(host.Get(u"PolygonX", &r, {I2(bad)}), DISP_E_EXCEPTION);
        EXPECT_EQ(host.LastException().scode, CTL_E_INVALIDPROPERTYARRAYINDEX);
        EXPECT_EQ(host.Put(u"PolygonY", I4(1), {I2(bad)}), DISP_E_EXCEPTION);
        EXPECT_EQ(host.LastException().scode, CTL_E_INVALIDPROPERTYARRAYINDEX);
    }
    // SetZone passes the points and frees them
    EXPECT_EQ(Short(u"SetZone", {I2(1), I2(1), I4(0), I4(0), I4(0), I2(0), I2(0)}), 0);
    // The size falls back to 0 after SetZone, so a script must set the points again for the next
    // zone, as the steps below do.
    EXPECT_EQ(Long(u"PolygonSize"), 0);
    // growing keeps the points, new ones are zero
    ASSERT_EQ(host.Put(u"PolygonSize", I2(2)), S_OK);
    ASSERT_EQ(host.Put(u"PolygonX", I4(7), {I2(0)}), S_OK);
    ASSERT_EQ(host.Put(u"PolygonSize", I2(3)), S_OK);
    EXPECT_EQ(Long(u"PolygonX", {I2(0)}), 7);
    // Index 2 exists only since the size grew from 2 to 3 and was not written, so it must read as
    // zero.
    EXPECT_EQ(Long(u"PolygonY", {I2(2)}), 0);
}

TEST_F(OcrControl, MethodResultsAndTheirErrors) {
    // Without a page handed over the property is 0 and not an error.
    EXPECT_EQ(Long(u"Bitmap"), 0);
    SHORT type = 0, l = 0, t = 0, w = 0, h = 0;
    // Output arguments are passed by reference: each variant points at a local variable, which has
    // to live as long as the call.
    VARIANT out[5];
    SHORT *ptrs[5] = {&type, &l, &t, &w, &h};
    for (int i = 0; i < 5; ++i) {
        VariantInit(&out[i]);
        out[i].vt = VT_I2 | VT_BYREF;
        out[i].piVal = ptrs[i];
    }
    // While method errors are switched off, a failure is an ordinary result: the call itself
    // succeeds and the code comes back as a number.
    EXPECT_EQ(Short(u"InfoZone", {I2(1), I2(1), out[0], out[1], out[2], out[3], out[4]}), 20184);
    EXPECT_EQ(Short(u"RecognizeOCR", {I2(0)}), 20002);
    ScriptStrings s;
    // 199 is one below the first format, 200, so the range test of Y_SaveDoc refuses it.
    EXPECT_EQ(Short(u"SaveDoc", {s.Str(dir + "/x.txt"), I2(199)}), 20009);
    // raised when asked for, with the status text or the internal-error form
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(host.Call(u"RecognizeOCR", {I2(0)}, &r), DISP_E_EXCEPTION);
    // The code is added to 0x800A0000: 20002 is 0x4E22, so the scode is 0x800A4E22.
    EXPECT_EQ(uint32_t(host.LastException().scode), 0x800A0000u + 20002);
    EXPECT_EQ(std::u16string(host.LastException().bstrDescription), u"Yorl Error: Internal Error 20002 - call Yorl");
    EXPECT_EQ(host.Call(u"InfoPage", {I2(3), out[0]}, &r), DISP_E_EXCEPTION);
    // A status with its own text shows that text; the one before, without one, showed the
    // internal-error form with its number.
    EXPECT_EQ(std::u16string(host.LastException().bstrDescription), u"Yorl Error: Invalid page");
    // a format nothing here writes: the converter's failure, its text naming the format
    EXPECT_EQ(host.Call(u"SaveDoc", {s.Str(dir + "/x.rft"), I2(207)}, &r), DISP_E_EXCEPTION);
    // The description holds the refusal that Y_SaveDoc composes: 207 - 200 = 7 selects the
    // FILE_DCA_RFT entry of its name table.
    EXPECT_EQ(uint32_t(host.LastException().scode), 0x800A0000u + 20005);
    EXPECT_EQ(std::u16string(host.LastException().bstrDescription),
              u"Yorl Error: FILE_DCA_RFT (DCA RFT) files cannot be written");
    // options go to the document: the language reads 1 while none is loaded
    EXPECT_EQ(Long(u"Language"), 1);
    // The value is accepted without an error, yet the property reads back as 0 here.
    ASSERT_EQ(host.Put(u"VerifierMode", I4(3)), S_OK);
    EXPECT_EQ(Long(u"VerifierMode"), 0);
    ASSERT_EQ(host.Put(u"HeaderFooterProcess", Bool(true)), S_OK);
    // An automation true is -1, not 1.
    EXPECT_EQ(Long(u"HeaderFooterProcess"), -1);
    ASSERT_EQ(host.Put(u"DocumentName", s.Str("Report")), S_OK);
    VariantInit(&r);
    ASSERT_EQ(host.Get(u"DocumentName", &r), S_OK);
    EXPECT_EQ(BstrText(r), "Report");
    // The name came back as a string owned by the variant, so it is released here.
    VariantClear(&r);
}

// Runs while the About box is open: collects its title and then the text of item 100, the order in
// which the test compares them, and closes the box with OK.
BOOL ReadAbout(HWND dlg, void *ctx) {
    auto *texts = static_cast<std::vector<std::string> *>(ctx);
    char buf[256] = {};
    GetWindowTextA(dlg, buf, sizeof buf);
    texts->push_back(buf);
    GetDlgItemTextA(dlg, 100, buf, sizeof buf);
    texts->push_back(buf);
    // The click is made for its effect; the expression is FALSE whatever the click returns.
    return YxTestDlgClick(dlg, IDOK) && FALSE;
}

TEST_F(OcrControl, AboutBoxShowsTheVersion) {
    std::vector<std::string> texts;
    // Installed before the call because AboutBox does not return until the box is closed. It is
    // taken out again afterwards, as it points at a local vector.
    YxTestSetDialogScript(ReadAbout, &texts);
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(host.Call(u"AboutBox", {}, &r), S_OK);
    YxTestSetDialogScript(nullptr, nullptr);
    EXPECT_EQ(texts, (std::vector<std::string>{"About Yorl OCR Control Module", "Yorl OCR Control Module, Version 1.0"}));
}

// A black frame around the control, its icon (a page with lines) at the top left.
TEST_F(OcrControl, DrawsItsFrameAndIcon) {
    // The condition is never true, so the pump runs for its whole time and lets the control paint
    // before pixels are read.
    host.PumpUntil([] { return false; }, 50);  // the first paint
    std::vector<BYTE> rgb(120 * 80 * 3);
    ASSERT_TRUE(host.ReadPixels(0, 0, 120, 80, rgb.data()));
    // Reads the first of a pixel's three bytes, which is enough to tell black from white. The
    // pixel (60, 40) starts at (40 * 120 + 60) * 3 = 14580.
    auto at = [&](int x, int y) { return int(rgb[(size_t(y) * 120 + size_t(x)) * 3]); };
    EXPECT_EQ(at(0, 40), 0);     // frame
    EXPECT_EQ(at(119, 79), 0);
    EXPECT_EQ(at(60, 40), 255);  // inside
    EXPECT_EQ(at(12, 10), 255);  // the icon's page
    EXPECT_EQ(at(12, 8), 0);     // a line of text on it
    EXPECT_EQ(at(3, 10), 0);     // the icon's black around the page
}

TEST_F(OcrControl, BitmapIsRefusedInTheDesigner) {
    // A false user mode means design time. The value is set first and then announced, so that the
    // control finds the new one when it asks.
    VARIANT v = Bool(false);
    host.SetAmbient(DISPID_AMBIENT_USERMODE, v);
    host.AmbientChanged(DISPID_AMBIENT_USERMODE);
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(host.Get(u"Bitmap", &r), DISP_E_EXCEPTION);
}

TEST_F(OcrControl, RecognizeEventAnswersQuestionsAndKeepsText) {
    // An ASSERT in the helper leaves only the helper; this wrapper stops the test as well when the
    // page could not be made.
    ASSERT_NO_FATAL_FAILURE(GiveSmallPage());
    EXPECT_NE(Long(u"Bitmap"), 0);
    ASSERT_EQ(host.Put(u"EnableRecognizeEvent", Bool(true)), S_OK);
    ASSERT_EQ(host.Put(u"VerifierMode", I4(2)), S_OK);
    // With this mode and threshold every word of the page is put to the handler as a question,
    // which the count of eight below confirms.
    ASSERT_EQ(host.Put(u"VerifierThreshold", I4(101)), S_OK);
    int questions = 0, post = 0;
    // Takes the part of the user's script. It answers through the control's own properties while
    // the event is still running, and leaves its counts in the locals captured by reference.
    host.OnEvent(u"RecognizeEvent", [&](YxComTestHost &h, DISPID, VARIANT *args, UINT count) {
        ASSERT_EQ(count, 13u);
        const SHORT status = args[3].iVal;
        std::string text = BstrText(args[1]);
        // The counter moves on questions alone, since the second test is not reached for another
        // status. Only the first question is answered with a different word; the others get their
        // own text back.
        if (status == 2 && questions++ == 0) text = "Zebra";
        if (status == 2 || status == 4) {
            // Widens byte by byte, which is right for the plain ASCII words on this page.
            std::u16string w(text.begin(), text.end());
            VARIANT t;
            VariantInit(&t);
            t.vt = VT_BSTR;
            // The string belongs to the handler and is released with VariantClear once the
            // property has been set.
            t.bstrVal = SysAllocStringLen(w.data(), UINT(w.size()));
            h.Put(u"TextRecognizeEvent", t);
            VariantClear(&t);
            post += status == 4;
        }
        // Sent for each event, whatever its status, so that recognition continues.
        h.Put(u"StatusRecognizeEvent", I2(1));
    });
    EXPECT_EQ(Short(u"RecognizeOCR", {I2(0)}), 0);
    // One question for each of the eight words on the two lines.
    EXPECT_EQ(questions, 8);
    EXPECT_GT(post, 0);
    SHORT pages = 0;
    VARIANT p;
    VariantInit(&p);
    // The page count comes back through this reference. The same variant is used again after
    // ClearDoc, where the 1 from the first call must be overwritten with 0.
    p.vt = VT_I2 | VT_BYREF;
    p.piVal = &pages;
    EXPECT_EQ(Short(u"InfoDoc", {p}), 0);
    EXPECT_EQ(pages, 1);
    ScriptStrings s;
    const std::string out = dir + "/page.txt";
    // Format 203 is plain text, FILE_ASCII_STANDARD, so the file can be read as words below.
    EXPECT_EQ(Short(u"SaveDoc", {s.Str(out), I2(203)}), 0);
    std::ifstream in(out);
    std::string first;
    in >> first;
    // Shows that the handler's answer reached the document and the saved file, not just the event.
    EXPECT_EQ(first, "Zebra");
    // the bitmap is the recognized page, and ClearDoc empties the document
    EXPECT_NE(Long(u"Bitmap"), 0);
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(host.Call(u"ClearDoc", {}, &r), S_OK);
    EXPECT_EQ(Short(u"InfoDoc", {p}), 0);
    EXPECT_EQ(pages, 0);
}

// The page the control names, in the platform's property frame as a user
// works it: filled from the control, a text that is no number refused with
// a beep, a number applied as the control's language.
struct PageScript {
    // Raised by DrivePage before its checks run, which is why Check reports step - 1.
    int step = 0;
    std::vector<std::string> failures;
    std::string shown;
    YxComTestHost *host;
    void Check(bool ok, const char *what) {
        // Failures are collected while the frame is open and reported by the test after it has
        // closed.
        if (!ok) failures.push_back("step " + std::to_string(step - 1) + ": " + what);
    }
    // Asks the control itself and not the page, so it shows what has really been applied.
    LONG Language() {
        VARIANT r;
        VariantInit(&r);
        host->Get(u"Language", &r);
        VariantChangeType(&r, &r, 0, VT_I4);
        return r.lVal;
    }
};

// Called again and again while the frame is open, one step at a time. It returns TRUE while steps
// remain and FALSE after the last one. Each step presses Apply at its end, and the next call
// checks the outcome.
BOOL DrivePage(HWND sheet, void *context) {
    auto *s = static_cast<PageScript *>(context);
    // The answer of a dialog procedure is left in the window's message result and is read from
    // there. It names the window around the page, whose first child is the page itself.
    SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
    HWND host = reinterpret_cast<HWND>(GetWindowLongPtrA(sheet, DWLP_MSGRESULT));
    HWND page = host ? GetWindow(host, GW_CHILD) : nullptr;
    HWND apply = GetDlgItem(sheet, 12321);
    char text[32] = {};
    GetDlgItemTextA(page, 202, text, sizeof text);
    switch (s->step++) {
    case 0:
        s->shown = text;
        s->Check(!IsWindowEnabled(apply), "Apply off at first");
        // A text that is no number: Apply must become available through the edit, but pressing it
        // must not change the language.
        YxTestDlgType(page, 202, "German");
        s->Check(IsWindowEnabled(apply) != FALSE, "Apply on after an edit");
        SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
        return TRUE;
    case 1:
        s->Check(s->Language() == 1, "no number, nothing applied");
        // A refused value leaves the page changed, so the user can correct it and apply again.
        s->Check(IsWindowEnabled(apply) != FALSE, "still dirty");
        YxTestDlgType(page, 202, "2");
        SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
        return TRUE;
    case 2:
        s->Check(s->Language() == 2, "the language applied");
        s->Check(!IsWindowEnabled(apply), "Apply off after applying");
        return FALSE;
    default: return FALSE;
    }
}

TEST_F(OcrControl, PropertyPageSetsTheLanguage) {
    // the control names its page, registered under its ProgID
    ISpecifyPropertyPages *specify = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void **>(&specify)), S_OK);
    CAUUID pages{};
    ASSERT_EQ(specify->GetPages(&pages), S_OK);
    specify->Release();
    ASSERT_EQ(pages.cElems, 1u);
    // The class id is copied out before the array goes, because the caller owns the array that
    // GetPages allocated and must free it.
    const CLSID page = pages.pElems[0];
    CoTaskMemFree(pages.pElems);
    CLSID byName{};
    ASSERT_EQ(CLSIDFromProgID(u"YorlOCR.YorlOcrPropPage.90", &byName), S_OK);
    EXPECT_TRUE(byName == page);
    // A GUID in braces has 38 characters, 32 digits, four hyphens and two braces, and the
    // terminator makes 39.
    OLECHAR g[39];
    StringFromGUID2(page, g, 39);
    const std::string key = "HKEY_CLASSES_ROOT\\CLSID\\" + std::string(g, g + 38);
    std::ifstream reg(dir + "/registry.reg");
    std::stringstream text;
    text << reg.rdbuf();
    YxComRegistryKeys keys = YxComParseRegistry(text.str());
    // The registry file is compared as text, so names and values keep their quotation marks.
    EXPECT_EQ(keys[key]["@"], "\"Yorl OCR Control Property page (12.1)\"");
    EXPECT_EQ(keys[key + "\\InprocServer32"]["\"ThreadingModel\""], "\"Apartment\"");

    IPropertyPage *pp = nullptr;
    // The page is also created directly through its class id, which shows that the registered
    // server can make it without the frame.
    ASSERT_EQ(CoCreateInstance(page, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, reinterpret_cast<void **>(&pp)),
              S_OK);
    PROPPAGEINFO info{};
    ASSERT_EQ(pp->GetPageInfo(&info), S_OK);
    EXPECT_EQ(std::u16string(info.pszTitle), u"General");
    // The title was allocated for the caller by GetPageInfo and is freed here.
    CoTaskMemFree(info.pszTitle);
    pp->Release();

    // Clears earlier entries, so that the count below covers the property frame alone.
    YxTestUserLogClear();
    PageScript script;
    script.host = &host;
    YxTestSetDialogScript(DrivePage, &script);
    IUnknown *objects[] = {host.Control()};
    // Does not return before the frame is closed, so the script has to be installed beforehand and
    // its results are complete afterwards.
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, u"OCR", 1, objects, 1, &page, 0x409, 0, nullptr), S_OK);
    YxTestSetDialogScript(nullptr, nullptr);
    // Three calls mean that the script got through all its steps; an early end would otherwise
    // pass with no failure recorded.
    EXPECT_EQ(script.step, 3);
    for (const std::string &f : script.failures) ADD_FAILURE() << f;
    EXPECT_EQ(script.shown, "1");  // the language while none is loaded
    EXPECT_EQ(Long(u"Language"), 2);
    // Exactly one entry: the beep for the word that is no number. The valid 2 must not add
    // another.
    ASSERT_EQ(YxTestUserLogCount(), 1);
    YxTestUserLogEntry e{};
    YxTestUserLogGet(0, &e);
    EXPECT_EQ(e.nKind, YX_USERLOG_BEEP);
    YxTestUserLogClear();

    // unregistering removes the page too
    auto unreg = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllUnregisterServer"));
    // Done last, because the lookups by ProgID and class id above need the registration.
    ASSERT_NE(unreg, nullptr);
    ASSERT_EQ(unreg(), S_OK);
    EXPECT_NE(CLSIDFromProgID(u"YorlOCR.YorlOcrPropPage.90", &byName), S_OK);
}

}  // namespace
