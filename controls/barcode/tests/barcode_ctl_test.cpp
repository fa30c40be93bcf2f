// The barcode control in the headless container, driven by name as a script
// drives it: defaults and the item rules, a code written into a borrowed
// bitmap (its owner told), read back with its item, duplicates and the
// method errors, and a borrowed bitmap whose owner is gone.
#include "barcode.h" // before the library's header, whose constants are macros

#include <gtest/gtest.h>

#include <yx/yxbarcode.h>
#include <yx/yxdisplay.h>

#include "control_module.h"
#include "handover.h"
#include "variants.h"
#include "yxcom_testing.h"
#include "yxcom_testkit.h"

#include <yx/yxcomctl.h>
#include <yx/yxkernel.h>

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// An owner of a bitmap as another control is: its block and the calls it heard.
struct Owner {
    struct_YORL_Bitmap bitmap{};
    std::unique_ptr<yxcom::HandOverBlock> block = std::make_unique<yxcom::HandOverBlock>();
    std::vector<std::pair<int, uint32_t>> heard;
    Owner(int w, int h) {
        EXPECT_EQ(Y_CreateBitmap(&bitmap, 1, w, h, 24, 0, nullptr, 2, nullptr, 0), 1);
        EXPECT_EQ(Y_FillBitmap(&bitmap, 0xFFFFFF), 1);
    }
    ~Owner() {
        block.reset();
        if (bitmap.uFlags & 1) Y_FreeBitmap(&bitmap);
    }
    LONG Value() {
        EXPECT_NE(block->BuildHandOver(&bitmap, &Owner::Callback, this, 0), nullptr);
        return block->Value();
    }
    static int Callback(int code, BITMAPHANDOVER *b, void *owner) {
        static_cast<Owner *>(owner)->heard.push_back({code, b ? b->uFlags : 0u});
        return 1;
    }
};

// the exception code of a raised status
SCODE Raised(int code) { return SCODE(0x800A0000u + uint32_t(code)); }

class BarCodeControl : public ControlModuleTest {
protected:
    BarCodeControl() : ControlModuleTest(YX_BARCODECTL_SO) {}
    void TearDown() override {
        host.Destroy();
        ControlModuleTest::TearDown();
    }
    void Create(bool userMode = true, YxComTestHost::Saved from = YxComTestHost::Saved::None) {
        host.SetAmbient(DISPID_AMBIENT_USERMODE, Bool(userMode));
        ASSERT_EQ(host.Create(u"YorlBarCode.YorlBarCode.121", "YxBarCodeHost", 32, 32, nullptr, from), S_OK);
    }
    LONG Long(const OLECHAR *name, std::initializer_list<VARIANT> index = {}) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r, index), S_OK) << std::hex << host.LastException().scode;
        VariantChangeType(&r, &r, 0, VT_I4);
        return r.lVal;
    }
    // a method's pRet, or -1 when the call failed
    LONG Method(const OLECHAR *name, std::initializer_list<VARIANT> args, HRESULT *hr = nullptr) {
        VARIANT r;
        VariantInit(&r);
        const HRESULT h = host.Call(name, args, &r);
        if (hr) *hr = h;
        else EXPECT_EQ(h, S_OK) << std::hex << host.LastException().scode;
        return r.vt == VT_I2 ? r.iVal : -1;
    }
    IDispatch *Item(const OLECHAR *name) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r), S_OK);
        EXPECT_EQ(r.vt, VT_DISPATCH);
        return r.vt == VT_DISPATCH ? r.pdispVal : nullptr;
    }
    static LONG ItemLong(IDispatch *d, const OLECHAR *name) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(YxComCallByName(d, name, DISPATCH_PROPERTYGET, {}, &r), S_OK);
        VariantChangeType(&r, &r, 0, VT_I4);
        return r.lVal;
    }
    static void ItemPut(IDispatch *d, const OLECHAR *name, VARIANT v) {
        EXPECT_EQ(YxComCallByName(d, name, DISPATCH_PROPERTYPUT, {v}), S_OK);
    }
    YxComTestHost host;
    ScriptStrings strings;
};

TEST_F(BarCodeControl, DefaultsAndPuts) {
    ASSERT_NO_FATAL_FAILURE(Create());
    const struct {
        const OLECHAR *name;
        LONG value;
    } defaults[] = {{u"EnableMethodErrors", -1}, {u"EnableUseRegion", 0}, {u"Units", 0}, {u"ReadFlags", 0},
                    {u"WriteFlags", 0},          {u"EnableUseColors", -1}, {u"EnableTransparent", 0},
                    {u"BarColor", 0},            {u"SpaceColor", 0xFFFFFF}, {u"WriteGroup", 0},
                    {u"TotalCount", 0},          {u"Bitmap", 0}};
    for (const auto &d : defaults) EXPECT_EQ(Long(d.name), d.value) << std::string(d.name, d.name + 8);
    // Units outside 0..2 is ignored with success; booleans store -1
    EXPECT_EQ(host.Put(u"Units", I2(2)), S_OK);
    EXPECT_EQ(host.Put(u"Units", I2(5)), S_OK);
    EXPECT_EQ(Long(u"Units"), 2);
    EXPECT_EQ(host.Put(u"EnableUseRegion", I2(1)), S_OK);
    EXPECT_EQ(Long(u"EnableUseRegion"), -1);
    // no image: Read and Write refuse
    HRESULT hr;
    Method(u"Read", {I4(0), I2(1), I4(0), I4(0), I4(10), I4(10)}, &hr);
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    EXPECT_EQ(host.LastException().scode, Raised(20002));
}

// The map persisted in its order and given back; the browsing texts.
TEST_F(BarCodeControl, PersistsAndBrowses) {
    using Saved = YxComTestHost::Saved;
    for (Saved how : {Saved::Stream, Saved::Bag}) {
        ASSERT_NO_FATAL_FAILURE(Create());
        ASSERT_EQ(host.Put(u"EnableUseRegion", Bool(true)), S_OK);
        ASSERT_EQ(host.Put(u"Units", I2(1)), S_OK);
        ASSERT_EQ(host.Put(u"EnableUseColors", Bool(false)), S_OK);
        ASSERT_EQ(how == Saved::Stream ? host.SaveStream() : host.SaveBag(), S_OK);
        if (how == Saved::Bag) {
            std::vector<std::u16string> names;
            for (auto &[name, value] : host.Bag())
                if (name[0] != u'_') names.push_back(name);
            EXPECT_EQ(names, (std::vector<std::u16string>{u"EnableMethodErrors", u"EnableUseRegion", u"Units",
                                                          u"EnableUseColors", u"EnableTransparent"}));
        }
        host.Destroy();
        ASSERT_NO_FATAL_FAILURE(Create(true, how));
        EXPECT_EQ(Long(u"EnableUseRegion"), -1);
        EXPECT_EQ(Long(u"Units"), 1);
        EXPECT_EQ(Long(u"EnableUseColors"), 0);
        EXPECT_EQ(Long(u"EnableTransparent"), 0);
        host.Destroy();
    }
    ASSERT_NO_FATAL_FAILURE(Create());
    IPerPropertyBrowsing *b = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void **>(&b)), S_OK);
    ASSERT_EQ(host.Put(u"Units", I2(2)), S_OK);
    for (auto [id, want] : {std::pair{DISPID(4), "True"}, {DISPID(5), "False"}, {DISPID(17), "2 - MilliMeters"}}) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        ASSERT_EQ(b->GetDisplayString(id, &v.bstrVal), S_OK) << id;
        EXPECT_EQ(BstrText(v), want) << id;
        VariantClear(&v);
    }
    CALPOLESTR texts{};
    CADWORD cookies{};
    ASSERT_EQ(b->GetPredefinedStrings(17, &texts, &cookies), S_OK);
    ASSERT_EQ(texts.cElems, 3u);
    EXPECT_EQ(std::u16string(texts.pElems[1]), u"1 - Inches");
    for (ULONG i = 0; i < texts.cElems; ++i) CoTaskMemFree(texts.pElems[i]);
    CoTaskMemFree(texts.pElems);
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(b->GetPredefinedValue(17, cookies.pElems[1], &value), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 1);
    CoTaskMemFree(cookies.pElems);
    b->Release();
}

TEST_F(BarCodeControl, DesignModeRefusesRunTimeGets) {
    ASSERT_NO_FATAL_FAILURE(Create(false));
    VARIANT r;
    VariantInit(&r);
    for (const OLECHAR *name : {u"Bitmap", u"ReadFlags", u"WriteFlags", u"WriteGroup", u"Linear", u"PDFRead"}) {
        EXPECT_EQ(host.Get(name, &r), DISP_E_EXCEPTION);
        EXPECT_EQ(uint32_t(host.LastException().scode), 0x8000FEBFu);
    }
    EXPECT_EQ(host.Get(u"Units", &r), S_OK);
}

TEST_F(BarCodeControl, ItemRules) {
    ASSERT_NO_FATAL_FAILURE(Create());
    IDispatch *linear = Item(u"Linear"), *pdfRead = Item(u"PDFRead"), *pdfWrite = Item(u"PDFWrite"),
              *codeOne = Item(u"CodeOneWrite");
    ASSERT_TRUE(linear && pdfRead && pdfWrite && codeOne);
    // the items keep their control: they work after the host let it go
    host.Destroy();
    ItemPut(linear, u"ReadDirection", I2(3));
    ItemPut(linear, u"ReadDirection", I2(4));
    EXPECT_EQ(ItemLong(linear, u"ReadDirection"), 4);
    ItemPut(linear, u"ReadDirection", I2(0x31));
    EXPECT_EQ(ItemLong(linear, u"ReadDirection"), 1);
    ItemPut(linear, u"EnableWriteText", I2(5));
    EXPECT_EQ(ItemLong(linear, u"EnableWriteText"), -1);
    ItemPut(pdfRead, u"Direction", I2(3));
    ItemPut(pdfRead, u"Direction", I2(4));
    EXPECT_EQ(ItemLong(pdfRead, u"Direction"), 7);
    ItemPut(pdfRead, u"Direction", I2(0));
    EXPECT_EQ(ItemLong(pdfRead, u"Direction"), 0);
    ItemPut(pdfWrite, u"ECCLevel", I4(8));
    ItemPut(pdfWrite, u"ECCLevel", I4(3));
    EXPECT_EQ(ItemLong(pdfWrite, u"ECCLevel"), 8);
    ItemPut(pdfWrite, u"ECCLevel", I4(4095));
    EXPECT_EQ(ItemLong(pdfWrite, u"ECCLevel"), 4095);
    ItemPut(pdfWrite, u"Columns", I4(0xFFFF));
    EXPECT_EQ(ItemLong(pdfWrite, u"Columns"), 0xFFFF);
    ItemPut(codeOne, u"Justify", I4(0x1001));
    ItemPut(codeOne, u"Justify", I4(0x4000));
    EXPECT_EQ(ItemLong(codeOne, u"Justify"), 0x5000);
    for (IDispatch *d : {linear, pdfRead, pdfWrite, codeOne}) d->Release();
}

// Written into another object's bitmap, which hears of the change; read
// back with the result item; duplicates; the errors of the methods.
TEST_F(BarCodeControl, WriteTellsOwnerAndReadsBack) {
    ASSERT_NO_FATAL_FAILURE(Create());
    Owner owner(900, 300);
    ASSERT_EQ(host.Put(u"Bitmap", I4(owner.Value())), S_OK);
    EXPECT_EQ(Method(u"Write", {I4(BARCODE_1D_CODE_128), strings.Str("SAME"), I4(20), I4(20), I4(400), I4(200)}), 0);
    ASSERT_EQ(owner.heard.size(), 1u);
    EXPECT_EQ(owner.heard[0], std::make_pair(3, 7u));
    EXPECT_EQ(Y_GetPixelColor(&owner.bitmap, 100, 20), 0u); // the start bar, in the owner's own pixels
    EXPECT_EQ(Method(u"Write", {I4(BARCODE_1D_CODE_128), strings.Str("SAME"), I4(470), I4(20), I4(400), I4(200)}), 0);
    EXPECT_EQ(owner.heard.size(), 2u);
    EXPECT_EQ(Method(u"Read", {I4(BARCODE_1D_CODE_128), I2(10), I4(0), I4(0), I4(900), I4(300)}), 0);
    ASSERT_EQ(Long(u"TotalCount"), 2);
    // with the region on, the search rectangle is not passed: one far off
    // the bitmap finds the one code inside the owner's region
    const RECT right{450, 0, 900, 300};
    ASSERT_EQ(Y_SetBitmapRgnRect(&owner.bitmap, nullptr, &right, Y_RGN_SET), 1);
    ASSERT_EQ(host.Put(u"EnableUseRegion", Bool(true)), S_OK);
    EXPECT_EQ(Method(u"Read", {I4(BARCODE_1D_CODE_128), I2(10), I4(5000), I4(5000), I4(10), I4(10)}), 0);
    EXPECT_EQ(Long(u"TotalCount"), 1);
    ASSERT_EQ(host.Put(u"EnableUseRegion", Bool(false)), S_OK);
    EXPECT_EQ(Method(u"Read", {I4(BARCODE_1D_CODE_128), I2(10), I4(0), I4(0), I4(900), I4(300)}), 0);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Get(u"BarCodeData", &r, {I2(0)}), S_OK);
    ASSERT_EQ(r.vt, VT_DISPATCH);
    EXPECT_EQ(ItemLong(r.pdispVal, u"Type"), LONG(BARCODE_1D_CODE_128));
    EXPECT_GT(ItemLong(r.pdispVal, u"Width"), 300);
    VARIANT text;
    VariantInit(&text);
    EXPECT_EQ(YxComCallByName(r.pdispVal, u"Data", DISPATCH_PROPERTYGET, {}, &text), S_OK);
    EXPECT_EQ(BstrText(text), "SAME");
    VariantClear(&text);
    VariantClear(&r);
    EXPECT_EQ(Method(u"GetDuplicatedCount", {I2(0)}), 1);
    EXPECT_EQ(Method(u"IsDuplicated", {I2(1)}), 1);
    EXPECT_EQ(Method(u"GetFirstDuplicated", {I2(1)}), 0);
    EXPECT_EQ(Method(u"GetNextDuplicated", {I2(0)}), 1);
    HRESULT hr;
    Method(u"GetNextDuplicated", {I2(1)}, &hr);
    EXPECT_EQ(host.LastException().scode, Raised(20423));
    Method(u"IsDuplicated", {I2(-1)}, &hr);
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    EXPECT_EQ(host.LastException().scode, Raised(20013));
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    EXPECT_EQ(Method(u"IsDuplicated", {I2(-1)}), 20013);
    // past the results: no object
    EXPECT_EQ(host.Get(u"BarCodeData", &r, {I2(2)}), S_OK);
    EXPECT_TRUE(r.vt != VT_DISPATCH || !r.pdispVal);
    VariantClear(&r);
    // a null text; Code One is written but never found
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_BSTR;
    null.bstrVal = nullptr;
    EXPECT_EQ(Method(u"Write", {I4(BARCODE_1D_CODE_128), null, I4(0), I4(0), I4(100), I4(100)}), 20416);
    EXPECT_EQ(Method(u"Write", {I4(BARCODE_CODEONE_A << 1), strings.Str("ONE"), I4(0), I4(0), I4(300), I4(300)}), 0);
    EXPECT_EQ(Method(u"Read", {I4(BARCODE_R_CODEONE_ANYTYPE), I2(1), I4(0), I4(0), I4(900), I4(300)}), 20417);
    EXPECT_EQ(Long(u"TotalCount"), 0);
}

// The owner goes: its block is no hand-over value any more, and the control
// refuses to touch the bitmap.
TEST_F(BarCodeControl, OwnerGoneIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Create());
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    auto owner = std::make_unique<Owner>(300, 200);
    ASSERT_EQ(host.Put(u"Bitmap", I4(owner->Value())), S_OK);
    owner->block.reset();
    EXPECT_EQ(Method(u"Write", {I4(BARCODE_1D_CODE_128), strings.Str("X"), I4(0), I4(0), I4(300), I4(200)}), 20002);
    EXPECT_EQ(Method(u"Read", {I4(0), I2(1), I4(0), I4(0), I4(300), I4(200)}), 20002);
    EXPECT_TRUE(owner->heard.empty());
    // an unknown value is never read
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    EXPECT_EQ(host.Put(u"Bitmap", I4(0x1234)), DISP_E_EXCEPTION);
    EXPECT_EQ(host.LastException().scode, Raised(20013));
    EXPECT_EQ(Long(u"Bitmap"), 0);
}

// A bare record another object hands out (and frees after its event) is
// copied: writing leaves the giver's pixels alone, and nothing is freed twice.
TEST_F(BarCodeControl, BareRecordIsCopied) {
    ASSERT_NO_FATAL_FAILURE(Create());
    HGLOBAL h = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
    auto *rec = static_cast<struct_YORL_Bitmap *>(GlobalLock(h));
    ASSERT_EQ(Y_CreateBitmap(rec, 1, 400, 150, 24, 0, nullptr, 2, nullptr, 0), 1);
    ASSERT_EQ(Y_FillBitmap(rec, 0xFFFFFF), 1);
    YxHandOverRecord(h, YXHANDOVER_RECORD);
    ASSERT_EQ(host.Put(u"Bitmap", I4(LONG(reinterpret_cast<uintptr_t>(h)))), S_OK);
    // the giver frees its record, as after its event
    YxHandOverForget(h);
    Y_FreeBitmap(rec);
    GlobalUnlock(h);
    GlobalFree(h);
    EXPECT_EQ(Method(u"Write", {I4(BARCODE_1D_CODE_128), strings.Str("COPY"), I4(10), I4(10), I4(380), I4(130)}), 0);
    EXPECT_EQ(Method(u"Read", {I4(0), I2(1), I4(0), I4(0), I4(400), I4(150)}), 0);
    EXPECT_EQ(Long(u"TotalCount"), 1);
    EXPECT_EQ(Long(u"Bitmap"), 0); // not set from a block
}

// The main control as the owner: it hears of the write, and its own
// bitmap holds the code.
TEST_F(BarCodeControl, WriteIntoMainControlsBitmap) {
    void *ocx = dlopen(YX_OCX_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(ocx, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(ocx, "DllRegisterServer"));
    ASSERT_TRUE(reg && reg() == S_OK);
    const std::string pic = dir + "/white.ppm";
    ASSERT_EQ(std::system(("convert -size 500x200 xc:white '" + pic + "'").c_str()), 0);
    {
        YxComTestHost main;
        ASSERT_EQ(main.Create(u"Yorl.YorlCtrl.121", "YxBarCodeMain", 100, 80), S_OK);
        VARIANT r;
        VariantInit(&r);
        ASSERT_EQ(main.Call(u"Load", {strings.Str(pic), I2(0), I4(1), I4(1)}, &r), S_OK);
        ASSERT_EQ(r.iVal, 0);
        int changes = 0;
        main.OnEvent(u"Change", [&](YxComTestHost &, DISPID, VARIANT *, UINT) { ++changes; });
        ASSERT_NO_FATAL_FAILURE(Create());
        VARIANT v;
        VariantInit(&v);
        ASSERT_EQ(main.Get(u"Bitmap", &v), S_OK);
        ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
        ASSERT_EQ(host.Put(u"Bitmap", I4(v.lVal)), S_OK);
        EXPECT_EQ(Method(u"Write", {I4(BARCODE_1D_CODE_3_OF_9), strings.Str("MAIN"), I4(10), I4(10), I4(480), I4(180)}), 0);
        EXPECT_GE(changes, 1);
        VARIANT again;
        VariantInit(&again);
        ASSERT_EQ(main.Get(u"Bitmap", &again), S_OK);
        ASSERT_EQ(VariantChangeType(&again, &again, 0, VT_I4), S_OK);
        yxcom::HandOverView view;
        ASSERT_EQ(yxcom::OpenHandOver(again.lVal, &view), 1);
        EXPECT_EQ(Y_GetPixelColor(view.Bitmap(), 100, 10), 0u); // the start bar
        EXPECT_EQ(Method(u"Read", {I4(0), I2(1), I4(0), I4(0), I4(500), I4(200)}), 0);
        EXPECT_EQ(Long(u"TotalCount"), 1);
        host.Destroy();
        main.Destroy();
    }
    CoFreeUnusedLibraries();
    dlclose(ocx);
}

} // namespace

namespace {

// At design time a framed rectangle with a few bars at the top-left; nothing at run time.
TEST_F(BarCodeControl, DrawsItsFrameAndIconAtDesignTimeOnly) {
    for (bool run : {false, true}) {
        SCOPED_TRACE(run ? "run time" : "design time");
        ASSERT_NO_FATAL_FAILURE(Create(run));
        const std::vector<uint32_t> px = DrawnOnWhite(host.Control());
        ASSERT_EQ(px.size(), 32u * 32u);
        const auto at = [&](int x, int y) { return px[size_t(y) * 32 + size_t(x)]; };
        if (!run) {
            for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(at(x, y), 0u) << x << "," << y;
            // bars and the spaces between them
            EXPECT_EQ(at(2, 8), 0u);
            EXPECT_EQ(at(4, 8), 0xFFFFFFu);
            EXPECT_EQ(at(6, 8), 0u);
            EXPECT_EQ(at(2, 20), 0xFFFFFFu); // below the bars
        } else {
            for (auto [x, y] : {std::pair{0, 0}, {2, 8}, {31, 31}}) EXPECT_EQ(at(x, y), 0xFFFFFFu) << x << "," << y;
        }
        host.Destroy();
    }
}

} // namespace
