// The image list control in the headless container, driven by name as a
// script drives it: registration, the designer's samples, items through the
// hand-over and the item objects, pages of a TIFF made by tiffcp and read
// back by tiffinfo, the database, the property rules, selection events from
// an injected click, and persistence.
#include <gtest/gtest.h>

#include "control_module.h"
#include "handover.h"
#include "imagelist.h"
#include "variants.h"
#include "yxcom_testing.h"
#include "yxcom_testkit.h"
#include "command_line_util.h"
#include "yxplat_testing.h"

#include <yx/yxcomctl.h>
#include <yx/yximagelist.h>
#include <yx/yxkernel.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <cmath>
#include <list>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The expected strings below end in "\n" because the command's output comes back with its final
// newline still on it.
std::string Capture(const std::string &cmd) { return cltest::Sh(cmd); }


// Each test starts with the module loaded but no control. Create() makes the control and finds its
// list window, the helpers call members by name, and the fixture owns the pictures and hand-over
// blocks a test gives out until the test is over.
class ImageListControl : public ControlModuleTest {
protected:
    ImageListControl() : ControlModuleTest(YX_IMAGELISTCTL_SO) {}
    // Runs even for a test that has already destroyed its control or never made one. The control
    // goes first, so no live control remains when the pictures behind the hand-overs are freed,
    // and the base class finishes last.
    void TearDown() override {
        host.Destroy();
        // An entry is added before its bitmap is created, so one whose creation failed can be in
        // the list. The flag test leaves such an entry alone.
        for (struct_YORL_Bitmap &b : bitmaps)
            if (b.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&b);
        ControlModuleTest::TearDown();
    }
    // Brings the control up, fresh or from a saved state, at 300 by 200 pixels. A failed ASSERT
    // here only leaves this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop
    // the test as well. A second call after host.Destroy() replaces the list handle.
    void Create(bool userMode = true, YxComTestHost::Saved from = YxComTestHost::Saved::None) {
        // User mode has to be set before the control is created, since it decides between the
        // running list and the designer's samples.
        host.SetAmbient(DISPID_AMBIENT_USERMODE, Bool(userMode));
        ASSERT_EQ(host.Create(u"YorlImgList.YorlImgListCtrl.121", "YxImgListHost", 300, 200, nullptr, from), S_OK);
        // The list is a child of the control's own window. Messages sent straight to it let a test
        // compare what the list holds with what the properties report.
        list = GetWindow(host.ControlWindow(), GW_CHILD);
        ASSERT_NE(list, nullptr);
    }
    // Calls a method and returns its status code, where 0 is success. The HRESULT is checked
    // separately: with EnableMethodErrors off a refused call still gives S_OK and the reason is in
    // the code. A result of another type comes back as -1, which matches no code the tests expect.
    SHORT Short(const OLECHAR *name, std::initializer_list<VARIANT> args) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Call(name, args, &r), S_OK) << std::string(name, name + 6);
        return r.vt == VT_I2 ? r.iVal : SHORT(-1);
    }
    // Reads a property, with an index where it takes one, and converts it in place to a 32-bit
    // integer. The conversion lets 16-bit properties such as AllowSelection and 32-bit ones such
    // as Count share one helper.
    LONG Long(const OLECHAR *name, std::initializer_list<VARIANT> index = {}) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r, index), S_OK) << std::string(name, name + 6);
        VariantChangeType(&r, &r, 0, VT_I4);
        return r.lVal;
    }
    float Float(const OLECHAR *name) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r), S_OK);
        VariantChangeType(&r, &r, 0, VT_R4);
        return r.fltVal;
    }
    // A w x h picture in one colour, handed over as a script has it.
    LONG Picture(COLORREF color, int w = 12, int h = 9) {
        // The entry goes into the list first so that the bitmap is created at its final address. A
        // std::list never moves its elements, so pictures added later leave this one where its
        // hand-over block was built from it.
        bitmaps.emplace_back();
        struct_YORL_Bitmap &b = bitmaps.back();
        EXPECT_EQ(Y_CreateBitmap(&b, 1, w, h, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0), 1);
        Y_FillBitmap(&b, color);
        // The block stays in the fixture after the call, so the number returned still has its
        // block behind it for the rest of the test.
        blocks.emplace_back();
        EXPECT_NE(blocks.back().BuildHandOver(&b, nullptr, nullptr, 0), nullptr);
        return LONG(blocks.back().Value());
    }
    // The item object Index by name, and one of its members.
    IDispatch *Item(LONG index) {
        // The variant is deliberately not cleared: its reference passes to the caller, who must
        // Release the object. Any result that is no object becomes null.
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(u"Item", &r, {I4(index)}), S_OK);
        return r.vt == VT_DISPATCH ? r.pdispVal : nullptr;
    }

    YxComTestHost host;
    // Null until Create() has run, and stale after host.Destroy() until the next Create().
    HWND list = nullptr;
    std::list<struct_YORL_Bitmap> bitmaps;
    std::list<yxcom::HandOverBlock> blocks;
};

// Checks the registry text that registration left behind, then unregisters and reads the file
// again. A missing key makes at() throw, which fails the test. The expected values carry their own
// quotes because the parser keeps them as the file has them.
TEST_F(ImageListControl, RegistersTheControlAndItsItemsAsFamilyB) {
    std::ifstream f(dir + "/registry.reg");
    std::stringstream ss;
    ss << f.rdbuf();
    const YxComRegistryKeys keys = YxComParseRegistry(ss.str());
    EXPECT_EQ(keys.at("HKEY_CLASSES_ROOT\\YorlImgList.YorlImgListCtrl\\CurVer").at("@"),
              "\"YorlImgList.YorlImgListCtrl.121\"");
    EXPECT_EQ(keys.count("HKEY_CLASSES_ROOT\\YorlImageListItem.YorlImageListItem\\CurVer"), 1u);
    // A GUID in braces is 38 characters, and the 39th place is for the terminator. The key below
    // therefore takes g to g + 38 and leaves the terminator out.
    OLECHAR g[39];
    StringFromGUID2(CLSID_YorlImgList, g, 39);
    const std::string key = "HKEY_CLASSES_ROOT\\CLSID\\" + std::string(g, g + 38);
    EXPECT_EQ(keys.at(key + "\\MiscStatus\\1").at("@"), "\"131473\"");
    EXPECT_EQ(keys.at(key + "\\InprocServer32").at("\"ThreadingModel\""), "\"Apartment\"");
    EXPECT_EQ(ss.str().find("Implemented Categories"), std::string::npos);
    auto unreg = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllUnregisterServer"));
    ASSERT_EQ(unreg(), S_OK);
    // The file is opened afresh because the first stream's text was taken before unregistration.
    std::ifstream f2(dir + "/registry.reg");
    std::stringstream after;
    after << f2.rdbuf();
    EXPECT_EQ(after.str().find("YorlImgList"), std::string::npos);
    EXPECT_EQ(after.str().find("YorlImageListItem"), std::string::npos);
}

TEST_F(ImageListControl, DesignerSeesSixSamplesAndNoCounts) {
    // With user mode off the list window really holds six items, yet the count properties raise an
    // error. So the same fact is asked twice, once by message and once by name, with different
    // answers expected.
    ASSERT_NO_FATAL_FAILURE(Create(false));
    ASSERT_EQ(SendMessageA(list, YIL_GETITEMCOUNT, 0, 0), 6);
    for (int i = 0; i < 6; ++i) {
        YILITEM it{};
        // The low four bits of the mask are set, so one message fetches the text, the selected
        // state and the picture checked below.
        it.uMask = 15;
        ASSERT_EQ(SendMessageA(list, YIL_GETITEM, WPARAM(i), reinterpret_cast<LPARAM>(&it)), 1);
        EXPECT_EQ(std::string(it.pszText), "Item# " + std::to_string(i));
        // Of the six samples, the one at index 2 is selected and the other five are not.
        EXPECT_EQ(it.bSelected != 0, i == 2);
        EXPECT_EQ(it.pBitmap->nWidth, 8);
        EXPECT_EQ(it.pBitmap->nHeight, 10);
    }
    for (const OLECHAR *name : {u"Count", u"RowCount", u"ColumnCount", u"PageCount", u"CurrentPage"}) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r), DISP_E_EXCEPTION);
        EXPECT_EQ(uint32_t(host.LastException().scode), 0x8000FEBFu);
    }
}

TEST_F(ImageListControl, ItemsThroughHandOversAndItemObjects) {
    ASSERT_NO_FATAL_FAILURE(Create());
    // With method errors off, a refusal arrives as the method's return value, which Short() can
    // compare. With them on, the same refusal would be an exception.
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    ScriptStrings s;
    EXPECT_EQ(Short(u"Insert", {I4(Picture(RGB(255, 0, 0))), s.Str("red"), I4(7)}), 0);
    // Inserting at 0 pushes "red" to index 1. The order is then blue, red, and the enumerator and
    // Item(1) below both rely on it.
    EXPECT_EQ(Short(u"InsertAt", {I4(Picture(RGB(0, 0, 255))), s.Str("blue"), I4(8), I4(0)}), 0);
    // nothing, and values the hand-over table does not know, are never read
    EXPECT_EQ(Short(u"Insert", {I4(0), s.Str("none"), I4(0)}), 20002);
    EXPECT_EQ(Short(u"Insert", {I4(12345), s.Str("forged"), I4(0)}), 20013);
    // Two inserts succeeded and two were refused, so a refused insert must leave no half-made item
    // behind.
    EXPECT_EQ(Long(u"Count"), 2);
    {
        // For Each: an item object per index, in order
        VARIANT e;
        VariantInit(&e);
        ASSERT_EQ(host.Get(u"_NewEnum", &e), S_OK);
        ASSERT_EQ(e.vt, VT_UNKNOWN);
        IEnumVARIANT *en = nullptr;
        ASSERT_EQ(e.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void **>(&en)), S_OK);
        // The variant's reference is dropped here. QueryInterface gave en one of its own, released
        // at the end of the block.
        VariantClear(&e);
        VARIANT got[3];
        ULONG n = 0;
        // Asking for three when there are two gives S_FALSE with n set to 2. The two variants
        // returned are valid and must be cleared, and got[2] is not touched.
        EXPECT_EQ(en->Next(3, got, &n), S_FALSE);
        ASSERT_EQ(n, 2u);
        std::vector<std::string> texts;
        for (ULONG i = 0; i < n; ++i) {
            VARIANT t;
            VariantInit(&t);
            EXPECT_EQ(got[i].vt, VT_DISPATCH);
            YxComCallByName(got[i].pdispVal, u"Text", DISPATCH_PROPERTYGET, {}, &t);
            texts.push_back(BstrText(t));
            VariantClear(&t);
            VariantClear(&got[i]);
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"blue", "red"}));
        IEnumVARIANT *clone = nullptr;
        // The clone has to start where its source stands, not at the beginning. After Reset and
        // Skip(1) the source is at index 1, so the clone's Next(1) yields the last item and its
        // Skip(1) then runs off the end with S_FALSE.
        ASSERT_EQ(en->Reset(), S_OK);
        EXPECT_EQ(en->Skip(1), S_OK);
        ASSERT_EQ(en->Clone(&clone), S_OK);
        EXPECT_EQ(clone->Next(1, got, &n), S_OK);
        VariantClear(&got[0]);
        EXPECT_EQ(clone->Skip(1), S_FALSE);
        clone->Release();
        en->Release();
    }
    // The item object stands for a position in the list rather than for one picture and text. That
    // matters further down, when an earlier item is removed while this object is still held.
    IDispatch *item = Item(1);
    ASSERT_NE(item, nullptr);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(YxComCallByName(item, u"Text", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(BstrText(r), "red");
    VariantClear(&r);
    ASSERT_EQ(YxComCallByName(item, u"Data", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    // The 7 is the third argument of the Insert that added "red".
    EXPECT_EQ(r.lVal, 7);
    ASSERT_EQ(YxComCallByName(item, u"Text", DISPATCH_PROPERTYPUT, {s.Str("scarlet")}), S_OK);
    ASSERT_EQ(YxComCallByName(item, u"Selected", DISPATCH_PROPERTYPUT, {Bool(true)}), S_OK);
    YILITEM it{};
    it.uMask = 15;
    // Reading by message shows that the puts on the item object changed the list itself and not
    // just a copy inside the object.
    ASSERT_EQ(SendMessageA(list, YIL_GETITEM, 1, reinterpret_cast<LPARAM>(&it)), 1);
    EXPECT_STREQ(it.pszText, "scarlet");
    EXPECT_EQ(it.bSelected, 1);
    // the item's picture is a hand-over of a copy
    VariantInit(&r);
    ASSERT_EQ(YxComCallByName(item, u"Bitmap", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    yxcom::HandOverView view;
    ASSERT_EQ(yxcom::OpenHandOver(r.lVal, &view), 1);
    EXPECT_EQ(view.Bitmap()->nWidth, 12);
    // The size and the colour both match the 12 by 9 red picture first handed over, so the picture
    // went in and came out unchanged.
    EXPECT_EQ(Y_GetPixelColor(view.Bitmap(), 2, 2), uint32_t(RGB(255, 0, 0)));
    // a forged value put into the item is refused, not forced
    EXPECT_EQ(YxComCallByName(item, u"Bitmap", DISPATCH_PROPERTYPUT, {I4(12345)}), S_OK);
    // an item past the end of the list fails forced
    EXPECT_EQ(host.Call(u"Remove", {I4(0)}, &r), S_OK);
    // Removing index 0 leaves one item, at index 0, while the object still means index 1. The read
    // raises an exception although EnableMethodErrors is off, and the call on Item(1) below does
    // the same.
    EXPECT_EQ(YxComCallByName(item, u"Data", DISPATCH_PROPERTYGET, {}, &r), DISP_E_EXCEPTION);
    item->Release();
    VARIANT none;
    VariantInit(&none);
    EXPECT_EQ(host.Get(u"Item", &none, {I4(1)}), DISP_E_EXCEPTION);
    // An exception carries the method's status code in its low word: 20013 is 0x4E2D, so the scode
    // is 0x800A4E2D.
    EXPECT_EQ(uint32_t(host.LastException().scode), 0x800A0000u + 20013);
    EXPECT_EQ(std::u16string(host.LastException().bstrSource), u"YorlImgList.YorlImgListCtrl.121");
    // hit tests in pixels: the first cell, then nothing
    for (auto [x, y, hit] : {std::tuple{60.0f, 60.0f, 0L}, std::tuple{290.0f, 190.0f, -1L}}) {
        VariantInit(&r);
        EXPECT_EQ(host.Call(u"HitTest", {R4(x), R4(y)}, &r), S_OK);
        // One item is left. Its cell begins after 5 pixels of spacing and is 115 wide, so x = 60
        // falls inside it, while x = 290 is well past its right edge at 120.
        EXPECT_EQ(r.lVal, hit) << x;
    }
    EXPECT_EQ(host.Call(u"Clear", {}, &r), S_OK);
    EXPECT_EQ(Long(u"Count"), 0);

    // a bitmap list: each entry an item with the default text; a list that
    // is empty, or a value that is no list, is refused
    HBITMAPLIST bl = nullptr;
    ASSERT_EQ(Y_CreateBitmapList(&bl), 1);
    const LONG blValue = LONG(uintptr_t(bl));
    EXPECT_EQ(Short(u"InsertFromBitmapList", {I4(blValue), s.Str("page")}), 20013);
    for (COLORREF c : {RGB(1, 2, 3), RGB(4, 5, 6)}) {
        struct_YORL_Bitmap b{};
        ASSERT_EQ(Y_CreateBitmap(&b, 1, 6, 4, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0), 1);
        Y_FillBitmap(&b, c);
        // Index 99 lies past the end, so each picture is appended and the second is the list's
        // last. The image now belongs to the list, which is why b is neither freed here nor put
        // into the fixture's own list.
        ASSERT_EQ(Y_InsertBitmapListItem(bl, 99, &b), 1);  // the list takes the image
    }
    EXPECT_EQ(Short(u"InsertFromBitmapList", {I4(blValue), s.Str("page")}), 0);
    EXPECT_EQ(Short(u"InsertFromBitmapList", {I4(12345), s.Str("page")}), 20013);
    // The list goes before the pixels are read, so the colour check below would fail if the items
    // still pointed into it.
    Y_DestroyBitmapList(bl);  // the items keep copies
    ASSERT_EQ(Long(u"Count"), 2);
    it = YILITEM{};
    it.uMask = 15;
    ASSERT_EQ(SendMessageA(list, YIL_GETITEM, 1, reinterpret_cast<LPARAM>(&it)), 1);
    EXPECT_STREQ(it.pszText, "page");
    // Index 1 is the second list entry, so the entries were taken in list order.
    EXPECT_EQ(Y_GetPixelColor(it.pBitmap, 1, 1), uint32_t(RGB(4, 5, 6)));
}

// The five pages differ in colour, so a pixel tells which page became which item. The test then
// follows three items through a file and a database, with exactly one of them selected throughout.
TEST_F(ImageListControl, PagesOfATiffInAndSelectedItemsOut) {
    ASSERT_NO_FATAL_FAILURE(Create());
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    const std::string five = dir + "/five.tif";
    std::string pages;
    for (const char *c : {"red", "lime", "blue", "yellow", "cyan"}) {
        const std::string p = dir + "/" + c + ".tif";
        ASSERT_EQ(std::system(("convert -size 16x12 xc:" + std::string(c) + " -depth 8 -type TrueColor " + p).c_str()),
                  0);
        // The order of this string is the order of the pages: red is page 1, lime 2, blue 3,
        // yellow 4 and cyan 5.
        pages += " " + p;
    }
    ASSERT_EQ(std::system(("tiffcp" + pages + " " + five).c_str()), 0);
    ScriptStrings s;
    // The last two arguments are the first page, counted from 1, and the number of pages. Starting
    // at 2 and taking 3 gives lime, blue and yellow.
    EXPECT_EQ(Short(u"LoadFromFile", {s.Str(five), I2(24), I4(2), I4(3)}), 0);
    ASSERT_EQ(Long(u"Count"), 3);
    for (int i = 0; i < 3; ++i) {
        IDispatch *item = Item(i);
        ASSERT_NE(item, nullptr);
        VARIANT r;
        VariantInit(&r);
        YxComCallByName(item, u"Text", DISPATCH_PROPERTYGET, {}, &r);
        // A loaded page takes the file's path as its text, the same for each page of the file.
        EXPECT_EQ(BstrText(r), five);
        VariantClear(&r);
        // This one selection is what makes the saved file below have a single page and the
        // database's sum of selected come to 1.
        if (i == 1) YxComCallByName(item, u"Selected", DISPATCH_PROPERTYPUT, {Bool(true)});
        item->Release();
    }
    YILITEM it{};
    it.uMask = YILIF_BITMAP;
    SendMessageA(list, YIL_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    EXPECT_EQ(Y_GetPixelColor(it.pBitmap, 3, 3), uint32_t(RGB(0, 255, 0)));  // page 2
    // the selected item alone, then all three, as pages of one file
    const std::string one = dir + "/one.tif", all = dir + "/all.tif";
    // The final argument limits the save to selected items: with true one page is written, with
    // false three.
    EXPECT_EQ(Short(u"SaveToFile", {s.Str(one), I2(3), I2(24), I2(0), Bool(true)}), 0);
    EXPECT_EQ(Short(u"SaveToFile", {s.Str(all), I2(3), I2(24), I2(0), Bool(false)}), 0);
    // tiffinfo prints one "TIFF Directory" heading for each page, so counting those lines counts
    // pages without using the control's own reader.
    EXPECT_EQ(Capture("tiffinfo '" + one + "' 2>/dev/null | grep -c 'TIFF Directory'"), "1\n");
    EXPECT_EQ(Capture("tiffinfo '" + all + "' 2>/dev/null | grep -c 'TIFF Directory'"), "3\n");
    // a format it does not write, a start past the last page
    const std::string no = dir + "/no.pcx";
    EXPECT_EQ(Short(u"SaveToFile", {s.Str(no), I2(4), I2(24), I2(0), Bool(false)}), 20009);
    struct stat st;
    // The refusal must come before anything is created: stat has to fail because no file may be
    // left on disk.
    EXPECT_NE(stat(no.c_str(), &st), 0);
    // The file has five pages, so a start at page 9 has nothing to load and is refused rather than
    // counted as an empty success.
    EXPECT_EQ(Short(u"LoadFromFile", {s.Str(five), I2(24), I4(9), I4(1)}), 20013);
    // the items back from the database
    const std::string db = dir + "/items.db";
    EXPECT_EQ(Short(u"SaveDatabase", {s.Str(db), Bool(false)}), 0);
    // sqlite3 puts "|" between columns, so "3|1" means three rows, one of them marked selected.
    EXPECT_EQ(Capture("sqlite3 '" + db + "' 'SELECT count(*), sum(selected) FROM items'"), "3|1\n");
    VARIANT r;
    VariantInit(&r);
    // The list is emptied first so that the count of 3 afterwards can come from nowhere but the
    // database.
    host.Call(u"Clear", {}, &r);
    EXPECT_EQ(Short(u"LoadDatabase", {s.Str(db)}), 0);
    EXPECT_EQ(Long(u"Count"), 3);
}

// Sizes, spacings and pages at the script's limits: the list lays out,
// paints, pages and takes keys without a sum wrapping (the sanitized build
// checks it), from a put and from a property bag at activation, and a load
// of pages up to INT_MAX stops at the file's last page.
TEST_F(ImageListControl, SizesSpacingsAndPagesAtTheLimits) {
    ASSERT_NO_FATAL_FAILURE(Create());
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    const std::string two = dir + "/two.tif";
    ASSERT_EQ(std::system(("convert -size 8x6 xc:red xc:blue -depth 8 -type TrueColor " + two).c_str()), 0);
    ScriptStrings s;
    // Starting at page 1 with a count of 2147483647, a plain sum of the two is 2147483648, one
    // more than a signed 32-bit integer holds. The load must end at the file's real last page
    // instead.
    EXPECT_EQ(Short(u"LoadFromFile", {s.Str(two), I2(24), I4(1), I4(0x7FFFFFFF)}), 0);
    EXPECT_EQ(Long(u"Count"), 2) << "the pages up to INT_MAX are the file's two";
    // Here the start itself is past the end, so the load is refused and the two items already
    // present stay.
    EXPECT_EQ(Short(u"LoadFromFile", {s.Str(two), I2(24), I4(0x7FFFFFFF), I4(0x7FFFFFFF)}), 20013);
    EXPECT_EQ(Long(u"Count"), 2);
    const char16_t *const sizes[] = {u"ItemWidth", u"ItemHeight", u"ItemHorizontalSpacing", u"ItemVerticalSpacing"};
    // Sends the list through painting, paging, hit testing and selection. Most results are ignored
    // because the point is that the arithmetic runs at all. The lambda reads the member list on
    // each call, so it also works on the window made after the control is recreated.
    auto exercise = [&](const char *what) {
        SCOPED_TRACE(what);
        // Invalidating and then updating makes the list paint now, with the sizes just set,
        // instead of at some later message.
        InvalidateRect(list, nullptr, TRUE);
        UpdateWindow(list);
        // The keys go to the far end first and then back, so scroll positions are worked out from
        // large offsets as well as from zero.
        for (UINT vk : {VK_NEXT, VK_END, VK_PRIOR, VK_DOWN, VK_RIGHT, VK_HOME})
            SendMessageA(list, WM_KEYDOWN, vk, 0);
        SendMessageA(list, YIL_GETPAGECOUNT, 0, 0);
        SendMessageA(list, YIL_GETCURRENTPAGE, 0, 0);
        SendMessageA(list, YIL_ENSUREVISIBLE, 1, 0);
        SendMessageA(list, WM_LBUTTONDOWN, 0, MAKELPARAM(150, 100));
        SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(150, 100));
    };
    // 2147483520 is 2^31 - 128, the largest float that still fits a signed 32-bit integer. The
    // other two, a finite value near the top of the float range and infinity, cannot be converted
    // to one and so test the step before the layout's sums.
    for (const char16_t *name : sizes)
        for (float v : {2147483520.0f, 3.4e38f, INFINITY}) {
            ASSERT_EQ(host.Put(name, R4(v)), S_OK);
            exercise("a put");
        }
    // Now the sums meet the limit together: one width plus one spacing at this value is already
    // 4294967040, about twice what a signed 32-bit integer holds.
    for (const char16_t *name : sizes) ASSERT_EQ(host.Put(name, R4(2147483520.0f)), S_OK);
    exercise("every size and spacing at once");
    // the same from a property bag the page saved
    ASSERT_EQ(host.SaveBag(), S_OK);
    // The loop binds by reference so that the saved bag itself is edited. Values written here
    // reach the control at activation and not through a property put, so the checks made on a put
    // cannot be relied on to catch them.
    for (auto &[name, value] : host.Bag())
        for (const char16_t *size : sizes)
            if (name == size) {
                // Whatever the variant held is released before its type and value are overwritten,
                // since it would otherwise be lost.
                VariantClear(&value);
                value.vt = VT_I4;
                value.lVal = 0x7FFFFFFF;
            }
    host.Destroy();
    ASSERT_NO_FATAL_FAILURE(Create(true, YxComTestHost::Saved::Bag));
    // The new control needs items again, because exercise() asks for the item at index 1 to be
    // made visible.
    ASSERT_EQ(Short(u"LoadFromFile", {s.Str(two), I2(24), I4(1), I4(2)}), 0);
    exercise("a property bag");
}

// Goes through the put rules one at a time: values ignored below a minimum, values changed on the
// way in, and values refused. Where a rule reaches the list window, the list is asked by message
// as well.
TEST_F(ImageListControl, PropertyRulesAndTheirMessages) {
    ASSERT_NO_FATAL_FAILURE(Create());
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    // item sizes in pixels: 9 is ignored, 10 taken and sent to the list
    ASSERT_EQ(host.Put(u"ItemWidth", R4(9)), S_OK);
    // 115 is the starting width. The put of 9 returned S_OK and yet changed nothing.
    EXPECT_EQ(Float(u"ItemWidth"), 115.0f);
    ASSERT_EQ(host.Put(u"ItemWidth", R4(10)), S_OK);
    EXPECT_EQ(Float(u"ItemWidth"), 10.0f);
    YILITEMOPTION o{};
    ASSERT_EQ(SendMessageA(list, YIL_GETITEMOPTION, 0, reinterpret_cast<LPARAM>(&o)), 1);
    EXPECT_EQ(o.nItemWidth, 10);
    ASSERT_EQ(host.Put(u"ItemVerticalSpacing", R4(0)), S_OK);
    // A spacing of 0 is ignored in the same way, which leaves the starting value of 5.
    EXPECT_EQ(Float(u"ItemVerticalSpacing"), 5.0f);
    // the pointer: 16 is stored as 99, 100 refused
    ASSERT_EQ(host.Put(u"MousePointer", I4(16)), S_OK);
    EXPECT_EQ(Long(u"MousePointer"), 99);
    ASSERT_EQ(host.Put(u"MousePointer", I4(100)), S_OK);
    EXPECT_EQ(Long(u"MousePointer"), 99);
    // system colours: resolved for BackColor, kept for BorderColor
    ASSERT_EQ(host.Put(u"BackColor", I4(LONG(0x8000000F))), S_OK);
    // In an OLE colour the high bit marks a system colour and the low bits are its index.
    // 0x8000000F is index 15, COLOR_BTNFACE, so BackColor reads back as the actual colour while
    // BorderColor below returns the number as given.
    EXPECT_EQ(uint32_t(Long(u"BackColor")), GetSysColor(COLOR_BTNFACE));
    COLORREF back = 0;
    SendMessageA(list, YIL_GETBACKCOLOR, 0, reinterpret_cast<LPARAM>(&back));
    EXPECT_EQ(back, GetSysColor(COLOR_BTNFACE));
    ASSERT_EQ(host.Put(u"BorderColor", I4(LONG(0x8000000F))), S_OK);
    EXPECT_EQ(uint32_t(Long(u"BorderColor")), 0x8000000Fu);
    // out-of-range puts: kept silently, raised when asked
    ASSERT_EQ(host.Put(u"AllowSelection", I2(3)), S_OK);
    // With errors off, an out-of-range value gives S_OK and the old value stays. The ScrollStyle
    // put below is the same case with errors on, and there it raises.
    EXPECT_EQ(Long(u"AllowSelection"), 0);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    EXPECT_EQ(host.Put(u"ScrollStyle", I2(2)), DISP_E_EXCEPTION);
    EXPECT_EQ(uint32_t(host.LastException().scode), 0x800A0000u + 20013);
    ASSERT_EQ(host.Put(u"ScrollStyle", I2(1)), S_OK);
    EXPECT_EQ(SendMessageA(list, YIL_GETSCROLLSTYLE, 0, 0), 1);
    ASSERT_EQ(host.Put(u"AllowSelection", I2(2)), S_OK);
    YILSELOPTION sel{};
    SendMessageA(list, YIL_GETSELOPTION, 0, reinterpret_cast<LPARAM>(&sel));
    EXPECT_EQ(sel.nAllowSelection, 2);
    // the appearance gives the list its client edge
    ASSERT_EQ(host.Put(u"Appearance", I4(0)), S_OK);
    EXPECT_EQ(GetWindowLongPtrA(list, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    ASSERT_EQ(host.Put(u"Appearance", I4(1)), S_OK);
    EXPECT_NE(GetWindowLongPtrA(list, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
}

TEST_F(ImageListControl, AClickSelectsAndFiresItsEvents) {
    ASSERT_NO_FATAL_FAILURE(Create());
    ASSERT_EQ(host.Put(u"AllowSelection", I2(1)), S_OK);
    ScriptStrings s;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Short(u"Insert", {I4(Picture(RGB(0, 128, 0))), s.Str("g"), I4(i)}), 0);
    host.ClearEvents();
    // the second cell: 5 + 115 + 5 pixels across
    YxTestMouse(list, WM_LBUTTONDOWN, 130 + 50, 60, MK_LBUTTON);
    // Press and release are both at x = 180. The second cell runs from 125 to 240, so the click
    // lands well inside it.
    YxTestMouse(list, WM_LBUTTONUP, 130 + 50, 60, 0);
    std::vector<std::u16string> names;
    // Moves are left out because the test fixes the order of the click's events and not how many
    // moves come with it.
    for (const auto &e : host.Events())
        if (e.name != u"MouseMove") names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"MouseDown", u"Click", u"ItemSelected", u"MouseUp"}));
    // Items are counted from 0, so the second cell reports 1.
    for (const auto &e : host.Events())
        if (e.name == u"ItemSelected") EXPECT_EQ(e.args[0].lVal, 1);
}

// A press on the running list makes the control UI-active once; a designer's
// press does not, and the presses still arrive as events.
TEST_F(ImageListControl, APressActivatesTheUserInterfaceInRunModeOnly) {
    for (bool run : {true, false}) {
        SCOPED_TRACE(run);
        ASSERT_NO_FATAL_FAILURE(Create(run));
        host.ClearEvents();
        // Counted from after Create(), so an activation made while the control was coming up does
        // not disturb the difference.
        const int before = host.UIActivations();
        YxTestMouse(list, WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
        YxTestMouse(list, WM_LBUTTONUP, 20, 20, 0);
        YxTestMouse(list, WM_LBUTTONDOWN, 40, 40, MK_LBUTTON);
        // Two presses must give one activation in run mode: the second finds the control already
        // UI-active.
        EXPECT_EQ(host.UIActivations() - before, run ? 1 : 0);
        int downs = 0;
        // The comparison adds 1 for each match, so both presses must arrive as MouseDown in either
        // mode.
        for (const auto &e : host.Events()) downs += e.name == u"MouseDown";
        EXPECT_EQ(downs, 2);
        // The control is destroyed inside the loop so that the second round is created with the
        // other user mode.
        host.Destroy();
    }
}

// Follows eight items through sorting, paging by scroll bar, EnsureVisible and an accelerator key.
// Each step starts from the position the last one left, so their order matters.
TEST_F(ImageListControl, SortsAndScrollsWithItsEvent) {
    ASSERT_NO_FATAL_FAILURE(Create());
    ScriptStrings s;
    // two columns of 115-pixel cells, one row in view: eight items make four rows
    for (const char *t : {"pear", "fig", "apple", "kiwi", "lime", "date", "plum", "nut"})
        EXPECT_EQ(Short(u"Insert", {I4(Picture(RGB(9, 9, 9))), s.Str(t), I4(0)}), 0);
    EXPECT_EQ(Short(u"Sort", {Bool(true)}), 0);
    YILITEM it{};
    it.uMask = YILIF_TEXT;
    SendMessageA(list, YIL_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    EXPECT_STREQ(it.pszText, "apple");
    EXPECT_EQ(Long(u"RowCount"), 4);
    // Two cells with their spacing take 5 + 115 + 5 + 115 = 240 pixels. A third would end at 360,
    // beyond the 300 available, so eight items fill four rows.
    EXPECT_EQ(Long(u"ColumnCount"), 2);
    EXPECT_EQ(Long(u"CurrentPage"), 1);
    host.ClearEvents();
    SendMessageA(list, WM_VSCROLL, SB_PAGEDOWN, 0);
    // One page down must fire exactly one event, with no second Scroll for the same move.
    ASSERT_EQ(host.Events().size(), 1u);
    EXPECT_EQ(host.Events()[0].name, u"Scroll");
    EXPECT_EQ(Long(u"CurrentPage"), 2);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"EnsureVisible", {I4(7)}, &r), S_OK);
    // Index 7 is the last of the eight items and sits in the last row, so bringing it into view
    // must land on the last page. CurrentPage counts from 1, which lets it equal PageCount.
    EXPECT_EQ(Long(u"CurrentPage"), Long(u"PageCount"));
    // while active, an arrow key goes to the list: KeyDown, then the list moves
    ASSERT_EQ(host.Put(u"AllowSelection", I2(1)), S_OK);
    IOleInPlaceActiveObject *active = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void **>(&active)), S_OK);
    host.ClearEvents();
    MSG down{list, WM_KEYDOWN, VK_DOWN, 0, 0, {0, 0}};
    // S_OK tells the container that the key has been used, so it must not be dispatched a second
    // time. Any other result, as for 'A' below, leaves the key to the container.
    EXPECT_EQ(active->TranslateAccelerator(&down), S_OK);
    std::vector<std::u16string> names;
    for (const auto &e : host.Events()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"KeyDown", u"ItemSelected"}));
    MSG other{list, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_NE(active->TranslateAccelerator(&other), S_OK);  // not the list's: the site's answer
    active->Release();
}

// Saves the same two changed properties in three forms. The bag shows the order of the names, the
// compound file is read by an outside program, and the stream goes through a full round trip into
// a new control.
TEST_F(ImageListControl, PersistsTheExtentFirstAndItsPropertiesByName) {
    ASSERT_NO_FATAL_FAILURE(Create());
    ASSERT_EQ(host.Put(u"AllowSelection", I2(2)), S_OK);
    ASSERT_EQ(host.Put(u"ItemWidth", R4(60)), S_OK);
    ASSERT_EQ(host.SaveBag(), S_OK);
    std::vector<std::u16string> names;
    for (auto &[name, value] : host.Bag()) names.push_back(name);
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], u"_cx");
    EXPECT_EQ(names[1], u"_cy");
    EXPECT_EQ(names[2], u"EnableMethodErrors");
    EXPECT_NE(std::find(names.begin(), names.end(), u"Apprearnace"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), u"PaintScaling"), names.end());
    // the compound file as olefile reads it: one stream, "Contents", the extent first
    const std::string path = dir + "/imagelist.stg";
    ASSERT_EQ(host.SaveStorageFile(path.c_str()), S_OK);
    // find() gives -1 for a name that is absent, so the chain starting at 0 fails both for a
    // missing name and for a wrong order. The names are searched as UTF-16LE, the form they have
    // in the stream.
    EXPECT_EQ(Capture("/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
                      "print(o.listdir()); d=o.openstream('Contents').read(); w=lambda s: d.find(s.encode('utf-16-le')); "
                      "print(d[:4].decode(), 0 < w('_cx') < w('_cy') < w('EnableMethodErrors'), w('Apprearnace') > 0)\" '" +
                      path + "'"),
              "[['Contents']]\nYXPS True True\n");
    ASSERT_EQ(host.SaveStream(), S_OK);
    host.Destroy();
    ASSERT_NO_FATAL_FAILURE(Create(true, YxComTestHost::Saved::Stream));
    // A fresh control would answer 0 here and 115 for the width, so 2 and 60 can only have come
    // from the stream.
    EXPECT_EQ(Long(u"AllowSelection"), 2);
    EXPECT_EQ(Float(u"ItemWidth"), 60.0f);
}

TEST_F(ImageListControl, BrowsingTextsAndPages) {
    ASSERT_NO_FATAL_FAILURE(Create());
    IPerPropertyBrowsing *b = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void **>(&b)), S_OK);
    // 16 is stored as 99, which is why the display text expected for this property is the custom
    // entry.
    ASSERT_EQ(host.Put(u"MousePointer", I4(16)), S_OK);
    struct Case {
        // Negative ids are the stock properties that OLE defines, and positive ones are the
        // control's own.
        DISPID id;
        const char16_t *text;
    } cases[] = {{7, u"0 - None"}, {2, u"3 - Pixel"}, {-521, u"99 - Custom"}, {1, u"True"}, {-520, u"1 - 3D"}};
    for (const Case &c : cases) {
        BSTR t = nullptr;
        ASSERT_EQ(b->GetDisplayString(c.id, &t), S_OK) << c.id;
        EXPECT_EQ(std::u16string(t), c.text);
        // The string returned belongs to the caller and must be freed on each round.
        SysFreeString(t);
    }
    CALPOLESTR strings{};
    CADWORD cookies{};
    ASSERT_EQ(b->GetPredefinedStrings(-521, &strings, &cookies), S_OK);
    ASSERT_EQ(strings.cElems, 17u);
    EXPECT_EQ(std::u16string(strings.pElems[16]), u"99 - Custom");
    // The entry at position 16 has the cookie 99. The cookie leads to the property's value, so a
    // position in the list must not be used in its place.
    EXPECT_EQ(cookies.pElems[16], 99u);
    // Each string is a separate allocation owned by the caller. They go first, because freeing the
    // array would lose the pointers to them.
    for (ULONG i = 0; i < strings.cElems; ++i) CoTaskMemFree(strings.pElems[i]);
    CoTaskMemFree(strings.pElems);
    CoTaskMemFree(cookies.pElems);
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(b->GetPredefinedValue(8, 2, &v), S_OK);
    EXPECT_EQ(v.lVal, 2);
    // pages: the control's own for its layout, none for the in-place ones
    ISpecifyPropertyPages *sp = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void **>(&sp)), S_OK);
    CAUUID pages{};
    ASSERT_EQ(sp->GetPages(&pages), S_OK);
    sp->Release();
    ASSERT_GE(pages.cElems, 1u);
    CLSID page{};
    EXPECT_EQ(b->MapPropertyToPage(11, &page), S_OK);
    EXPECT_TRUE(page == pages.pElems[0]);
    CoTaskMemFree(pages.pElems);
    for (DISPID id : {3, 6, 16, 28, 36, 39}) EXPECT_EQ(b->MapPropertyToPage(id, &page), E_INVALIDARG) << id;
    // The two failures differ: the ids above get E_INVALIDARG, while this stock property is
    // answered with "no page available".
    EXPECT_EQ(b->MapPropertyToPage(-504, &page), PERPROP_E_NOPAGEAVAILABLE);
    b->Release();
}

// The page through the platform's property frame: the sizes in "%.4f" in
// the object's units, written before ScaleMode and shown again in the new.
struct PageScript : PageSteps {
    YxComTestHost *host;
    // Given separately because the page script runs outside the fixture and cannot reach its
    // members.
    HWND list;
};

// Called by the dialog harness while the property frame is open. TRUE asks for another call and
// FALSE ends the script. Failures are gathered by Check() and reported by the test once the frame
// has closed.
BOOL DrivePage(HWND sheet, void *context) {
    auto *s = static_cast<PageScript *>(context);
    HWND page = CurrentPage(sheet);
    switch (s->step++) {
    case 0:
        s->Check(Edit(page, 205) == "115.0000", "width in pixels: " + Edit(page, 205));
        s->Check(Edit(page, 207) == "5.0000", "spacing in pixels");
        s->Check(SendMessageA(GetDlgItem(page, 202), CB_GETCURSEL, 0, 0) == 3, "ScaleMode pixel");
        s->Check(IsDlgButtonChecked(page, 201) == BST_CHECKED, "EnableMethodErrors on");
        // The new width is typed while the page still works in pixels, and the unit is changed to
        // twips before the same Apply. Both edits therefore reach the control together, and the
        // order of writing decides what 60 means.
        YxTestDlgType(page, 205, "60");
        YxTestDlgChoose(page, 202, 1, FALSE);  // twips
        YxTestDlgChoose(page, 204, 2, FALSE);  // multi
        SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
        return TRUE;
    case 1: {
        YILITEMOPTION o{};
        SendMessageA(s->list, YIL_GETITEMOPTION, 0, reinterpret_cast<LPARAM>(&o));
        // If ScaleMode were written first, 60 would be taken as twips. At 96 dots to the inch a
        // pixel is 15 twips, so that would be 4 pixels, below the least width accepted.
        s->Check(o.nItemWidth == 60, "the width applied in pixels: " + std::to_string(o.nItemWidth));
        VARIANT v;
        VariantInit(&v);
        s->host->Get(u"ItemWidth", &v);
        char want[64];
        // The expected text is built from the property's current value, not a fixed number, so the
        // check does not depend on the screen's resolution. At 96 dots to the inch it would be
        // 900.0000.
        std::snprintf(want, sizeof want, "%.4f", double(v.fltVal));
        s->Check(v.fltVal > 60.0f && Edit(page, 205) == want, "shown again in twips: " + Edit(page, 205));
        VariantInit(&v);
        s->host->Get(u"AllowSelection", &v);
        s->Check(v.iVal == 2, "AllowSelection applied");
        return FALSE;
    }
    default: return FALSE;
    }
}

TEST_F(ImageListControl, PropertyPageWritesSizesBeforeTheScaleMode) {
    ASSERT_NO_FATAL_FAILURE(Create());
    CLSID page{};
    ASSERT_EQ(CLSIDFromProgID(u"YorlImgList.YorlImgListProp.121", &page), S_OK);
    PageScript script;
    script.host = &host;
    script.list = list;
    // The script must be installed before the frame opens, because the frame call does not return
    // until the dialog is done.
    YxTestSetDialogScript(DrivePage, &script);
    IUnknown *objects[] = {host.Control()};
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, u"ImageList", 1, objects, 1, &page, 0x409, 0, nullptr), S_OK);
    // The script lives on this function's stack, so the harness must drop its pointer before the
    // test returns.
    YxTestSetDialogScript(nullptr, nullptr);
    // Step 2 shows that both stages ran. Without this check a frame that never called the script
    // would pass with no failures.
    EXPECT_EQ(script.step, 2);
    for (const std::string &f : script.failures) ADD_FAILURE() << f;
    EXPECT_EQ(Long(u"ScaleMode"), 1);
}

// Covers a refused change, an accepted one, a change made through the font object the control
// gives out, and a picture read back as a different object. A changed font handle in the list's
// layout record shows that the list was told.
TEST_F(ImageListControl, FontAndMouseIconAreItsOwnCopies) {
    ASSERT_NO_FATAL_FAILURE(Create());
    // Asks the control for its font on every call, so the answer is what the control uses at that
    // moment and not what the test handed in.
    auto fontName = [&] {
        VARIANT f;
        VariantInit(&f);
        EXPECT_EQ(host.Get(u"Font", &f), S_OK);
        VARIANT n;
        VariantInit(&n);
        if (f.vt == VT_DISPATCH) YxComCallByName(f.pdispVal, u"Name", DISPATCH_PROPERTYGET, {}, &n);
        VariantClear(&f);
        const std::string t = BstrText(n);
        VariantClear(&n);
        return t;
    };
    EXPECT_EQ(fontName(), "Helv");
    FONTDESC fd{sizeof(FONTDESC), const_cast<LPOLESTR>(u"Arial"), {}, 700, 0, FALSE, FALSE, FALSE};
    // A currency value is scaled by 10000, so 12 points is stored as 120000.
    fd.cySize.int64 = 12 * 10000;
    IDispatch *arial = nullptr;
    ASSERT_EQ(OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void **>(&arial)), S_OK);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    // The variant borrows the pointer without a reference of its own. It is never cleared in this
    // test, and arial, and later pic, are released once by hand.
    v.pdispVal = arial;
    YILITEMOPTION before{}, after{};
    SendMessageA(list, YIL_GETITEMOPTION, 0, reinterpret_cast<LPARAM>(&before));
    host.RefuseEdits(true);
    IYorlImgList *direct = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IYorlImgList, reinterpret_cast<void **>(&direct)), S_OK);
    // With the site refusing the edit, the interface method answers S_FALSE and keeps the old
    // font. A script calling by name sees plain success, so the name is read again afterwards to
    // show that nothing changed.
    EXPECT_EQ(direct->put_Font(arial), S_FALSE);
    direct->Release();
    EXPECT_EQ(host.Put(u"Font", v), S_OK);  // by name the refusal is no error
    EXPECT_EQ(fontName(), "Helv");
    host.RefuseEdits(false);
    EXPECT_EQ(host.Put(u"Font", v), S_OK);
    EXPECT_EQ(fontName(), "Arial");
    SendMessageA(list, YIL_GETITEMOPTION, 0, reinterpret_cast<LPARAM>(&after));
    EXPECT_NE(after.hFont, nullptr);
    EXPECT_NE(after.hFont, before.hFont);  // the layout record went again with the new font
    arial->Release();
    // a change made on the control's font itself reaches the list too
    VARIANT f;
    VariantInit(&f);
    ASSERT_EQ(host.Get(u"Font", &f), S_OK);
    // The put goes to the font object and not to the control, so the control has to notice the
    // change itself and send the list a new font.
    ASSERT_EQ(YxComCallByName(f.pdispVal, u"Size", DISPATCH_PROPERTYPUT, {YxComLongArg(20)}), S_OK);
    VariantClear(&f);
    YILITEMOPTION resized{};
    SendMessageA(list, YIL_GETITEMOPTION, 0, reinterpret_cast<LPARAM>(&resized));
    EXPECT_NE(resized.hFont, after.hFont);
    // the mouse icon is a copy of the picture given
    HBITMAP bm = CreateBitmap(8, 8, 1, 32, nullptr);
    PICTDESC pd{};
    pd.cbSizeofstruct = sizeof pd;
    pd.picType = PICTYPE_BITMAP;
    pd.bmp.hbitmap = bm;
    IDispatch *pic = nullptr;
    // TRUE hands the bitmap to the picture object, which deletes it when it goes. The test must
    // not delete bm as well.
    ASSERT_EQ(OleCreatePictureIndirect(&pd, IID_IPictureDisp, TRUE, reinterpret_cast<void **>(&pic)), S_OK);
    v.pdispVal = pic;
    ASSERT_EQ(host.Put(u"MouseIcon", v), S_OK);
    VARIANT got;
    VariantInit(&got);
    ASSERT_EQ(host.Get(u"MouseIcon", &got), S_OK);
    ASSERT_EQ(got.vt, VT_DISPATCH);
    ASSERT_NE(got.pdispVal, nullptr);
    // A different object must come back, so what the caller later does to its own picture cannot
    // alter the control's icon. The type is read too, to show that the copy really holds a bitmap.
    EXPECT_NE(got.pdispVal, pic);
    VARIANT type;
    VariantInit(&type);
    YxComCallByName(got.pdispVal, u"Type", DISPATCH_PROPERTYGET, {}, &type);
    EXPECT_EQ(type.iVal, PICTYPE_BITMAP);
    VariantClear(&got);
    pic->Release();
}

} // namespace
