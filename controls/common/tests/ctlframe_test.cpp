// The companion controls' frame: method results per class, the design-mode
// refusal, the Bitmap owner against foreign and known values, the user scale,
// and the registry the two token families write.
#include "ctlframe.h"
#include "yxcom_testkit.h"

#include <climits>
#include <cstring>
#include <tuple>

namespace {

using namespace yxctl;

// {8C7D2E41-0B5A-4E7F-A1C3-5D6E7F809A01} and neighbours
const CLSID kClass = {0x8C7D2E41, 0x0B5A, 0x4E7F, {0xA1, 0xC3, 0x5D, 0x6E, 0x7F, 0x80, 0x9A, 0x01}};
// The ids differ only in the last digit of their first field, so a mix-up between class,
// interface, page, item and library shows up in a comparison.
const IID kItf = {0x8C7D2E42, 0x0B5A, 0x4E7F, {0xA1, 0xC3, 0x5D, 0x6E, 0x7F, 0x80, 0x9A, 0x01}};
const CLSID kPage = {0x8C7D2E43, 0x0B5A, 0x4E7F, {0xA1, 0xC3, 0x5D, 0x6E, 0x7F, 0x80, 0x9A, 0x01}};
const CLSID kItem = {0x8C7D2E44, 0x0B5A, 0x4E7F, {0xA1, 0xC3, 0x5D, 0x6E, 0x7F, 0x80, 0x9A, 0x01}};
const GUID kLib = {0x8C7D2E45, 0x0B5A, 0x4E7F, {0xA1, 0xC3, 0x5D, 0x6E, 0x7F, 0x80, 0x9A, 0x01}};

// Cuts each UTF-16 unit down to one char, which suits the ASCII texts compared here. The length
// comes from the BSTR itself, and a null one gives an empty string.
std::string Narrow(const BSTR s) { return s ? std::string(s, s + SysStringLen(s)) : std::string(); }

// The thread's error information, taken (empty when none is set).
std::pair<bool, std::string> TakeError() {
    // GetErrorInfo empties the thread's slot and passes its reference to the caller, hence the
    // Release. A second call without a new error returns false.
    IErrorInfo *info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return {false, {}};
    BSTR b = nullptr;
    info->GetDescription(&b);
    std::string d = Narrow(b);
    SysFreeString(b);
    info->Release();
    return {true, d};
}

// A negative status becomes 20000 plus its magnitude: -13 gives 20013 in the return value and,
// when raised, 0x800A0000 + 20013 = 0x800A4E2D as the HRESULT. With errors disabled and no force,
// the call succeeds and only the return value tells of the failure. Force raises the error
// regardless of the setting.
TEST(MethodErrors, StatusesAsTheClassReportsThem) {
    // The status text table is indexed by the magnitude of the status, so entry 13 belongs to -13.
    // The -700 row expects a general text that carries the number 20700.
    const std::string text13 = std::string("Yorl Error: ") + yxcom::kStatusTexts[13];
    const struct {
        int status;
        bool enabled, force;
        HRESULT hr;
        SHORT ret;
        const char *raised; // null: no error information
    } cases[] = {
        {1, true, true, S_OK, 0, nullptr},
        {-13, false, false, S_OK, 20013, nullptr},
        {-13, true, false, static_cast<HRESULT>(0x800A0000u + 20013), 20013, text13.c_str()},
        {-13, false, true, static_cast<HRESULT>(0x800A0000u + 20013), 20013, text13.c_str()},
        {-700, true, false, static_cast<HRESULT>(0x800A0000u + 20700), 20700,
         "Yorl Error: Internal Error 20700 - call Yorl"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        // Clears what an earlier row or test left on this thread, or the rows that expect no error
        // information could fail.
        SetErrorInfo(0, nullptr);
        const MethodErrors errors({&kClass, &kItf}, c.enabled ? VARIANT_TRUE : VARIANT_FALSE);
        // Starts at a value no row expects, so the check shows that Return wrote it, also for the
        // 0 of a success.
        SHORT ret = -1;
        EXPECT_EQ(errors.Return(c.status, &ret, c.force), c.hr);
        EXPECT_EQ(ret, c.ret);
        const auto [set, text] = TakeError();
        EXPECT_EQ(set, c.raised != nullptr);
        if (c.raised) EXPECT_EQ(text, c.raised);
    }
}

// Both kinds of member are refused with the same HRESULT; only the description tells a property
// read from a method call.
TEST(DesignMode, RefusalWithItsTwoTexts) {
    for (const auto &[what, text] : {std::pair{Member::Get, "Get not supported in design mode"},
                                     std::pair{Member::Method, "Not supported in design mode"}}) {
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(RefuseInDesignMode({&kClass, &kItf}, what), static_cast<HRESULT>(0x8000FEBFu));
        EXPECT_EQ(TakeError(), std::make_pair(true, std::string(text)));
    }
}

TEST(Browsing, PagesExclusionsAndNone) {
    // An entry with a null page excludes its member: id 6 gives E_INVALIDARG, while id 7, absent
    // from the map, gives PERPROP_E_NOPAGEAVAILABLE.
    const PageMapEntry map[] = {{5, &kPage}, {6, nullptr}};
    const struct {
        DISPID id;
        HRESULT hr;
        CLSID page;
    } cases[] = {{5, S_OK, kPage}, {6, E_INVALIDARG, IID_NULL}, {7, PERPROP_E_NOPAGEAVAILABLE, IID_NULL}};
    for (const auto &c : cases) {
        // Preset to an unrelated id, so the two failing rows prove that the output is reset to
        // IID_NULL and not merely left alone.
        CLSID got = kItem;
        EXPECT_EQ(MapToPage(map, 2, c.id, &got), c.hr) << c.id;
        EXPECT_TRUE(got == c.page) << c.id;
    }
    EXPECT_EQ(std::u16string(BoolText(VARIANT_TRUE)), u"True");
    EXPECT_EQ(std::u16string(BoolText(VARIANT_FALSE)), u"False");
}

// ---- Bitmap owner ----------------------------------------------------------------

// A 4 x 3 24-bit image with distinct bytes.
void Paint(struct_YORL_Bitmap *b) {
    // A failed ASSERT leaves only this helper; the calling test goes on with whatever the record
    // holds.
    ASSERT_EQ(Y_CreateBitmap(b, 1, 4, 3, 24, 0, nullptr, 2, nullptr, 0), 1);
    auto *p = static_cast<uint8_t *>(b->pData);
    // Gives 1, 8, 15 and so on. As 7 is odd, the low byte repeats only after 256 steps, so shifted
    // or swapped bytes in a small image change the comparison.
    for (uint32_t i = 0; i < b->uDataSize; ++i) p[i] = static_cast<uint8_t>(i * 7 + 1);
}

// Compares the whole buffers, row padding included, so it fits records with the same row layout.
// The sizes are tested first, which keeps memcmp within both buffers.
bool SamePixels(const struct_YORL_Bitmap *a, const struct_YORL_Bitmap *b) {
    return a->nWidth == b->nWidth && a->nHeight == b->nHeight && a->nBitsPerPixel == b->nBitsPerPixel &&
           a->uDataSize == b->uDataSize && std::memcmp(a->pData, b->pData, a->uDataSize) == 0;
}

TEST(BitmapOwner, HandsOverACopyAndClearsWithZero) {
    BitmapOwner source, dest;
    ASSERT_NE(source.Record(), nullptr);
    EXPECT_EQ(source.Get(), 0); // no image yet
    Paint(source.Record());
    const LONG value = source.Get();
    ASSERT_NE(value, 0);
    // Preset to the opposite of the expected result, so the check below proves that Put wrote it.
    bool force = true;
    EXPECT_EQ(dest.Put(value, &force), 1);
    EXPECT_FALSE(force);
    EXPECT_TRUE(SamePixels(source.Record(), dest.Record()));
    EXPECT_NE(source.Record()->pData, dest.Record()->pData); // the source is never changed
    // the owner's own value keeps the image
    EXPECT_EQ(dest.Put(dest.Get(), &force), 1);
    EXPECT_TRUE(dest.HasImage());
    // Zero is a valid value meaning no image: it reports success and empties the owner, whose Get
    // then returns 0 again.
    EXPECT_EQ(dest.Put(0, &force), 1);
    EXPECT_FALSE(dest.HasImage());
    EXPECT_EQ(dest.Get(), 0);
}

TEST(BitmapOwner, ForeignValuesAreNeverRead) {
    BitmapOwner dest;
    // a freed block that once held the magic, and a global block the table never knew
    HGLOBAL freed = GlobalAlloc(GHND, sizeof(BITMAPHANDOVER));
    // The Bitmap value is a LONG, so the handle is passed as a number. It is taken before the
    // block is freed, because the test needs the value of a handle that has gone.
    const LONG freedValue = static_cast<LONG>(reinterpret_cast<uintptr_t>(freed));
    GlobalFree(freed);
    HGLOBAL stranger = GlobalAlloc(GHND, sizeof(BITMAPHANDOVER));
    // The magic alone must not be enough: this block carries it but was never entered in the
    // hand-over table, so Put has to refuse it.
    static_cast<BITMAPHANDOVER *>(GlobalLock(stranger))->uMagic = BITMAPHANDOVER_MAGIC;
    GlobalUnlock(stranger);
    // Two made-up numbers, a freed handle and an unregistered block share one outcome: -13 with
    // force cleared.
    for (LONG v : {LONG{12345}, LONG{-1}, freedValue, static_cast<LONG>(reinterpret_cast<uintptr_t>(stranger))}) {
        SCOPED_TRACE(v);
        bool force = true;
        EXPECT_EQ(dest.Put(v, &force), -13);
        EXPECT_FALSE(force);
    }
    GlobalFree(stranger);
    // a known bare record without an image: -2, forced
    HGLOBAL h = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
    // Enters the block as a bare record. GHND zeroed its memory, so the value is known but the
    // record has no image, which is a different failure from an unknown value.
    YxHandOverRecord(h, YXHANDOVER_RECORD);
    bool force = false;
    EXPECT_EQ(dest.Put(static_cast<LONG>(reinterpret_cast<uintptr_t>(h)), &force), -2);
    EXPECT_TRUE(force);
    // Taken out of the table before the memory goes, so that no entry is left for a handle the
    // system may give out again.
    YxHandOverForget(h);
    GlobalFree(h);
}

TEST(BitmapOwner, CallbackCodes) {
    BitmapOwner owner;
    Paint(owner.Record());
    // a receiver taking by reference moves the record and tells the owner
    yxcom::HandOverView view;
    // Opens the owner's value as a receiver would, before anything is taken from it.
    ASSERT_EQ(yxcom::OpenHandOver(owner.Get(), &view), 1);
    struct_YORL_Bitmap taken{};
    // The true argument asks for the record itself and not a copy. The owner's 4-pixel-wide image
    // moves to taken, and the owner is left with a 1-bit image one pixel wide, so it still reports
    // having one.
    EXPECT_EQ(yxcom::TakeHandOver(view, &taken, true, {nullptr, nullptr, nullptr}), 1);
    EXPECT_EQ(taken.nWidth, 4);
    EXPECT_TRUE(owner.HasImage());
    EXPECT_EQ(owner.Record()->nWidth, 1);
    EXPECT_EQ(owner.Record()->nBitsPerPixel, 1);
    // The pixels moved to this local record, so the test has to free them.
    Y_FreeBitmap(&taken);
    // Calls the callback directly with the owner as its user data: code 3 is accepted and code 2
    // is answered with -16.
    EXPECT_EQ(BitmapOwner::Callback(3, nullptr, &owner), 1);
    EXPECT_EQ(BitmapOwner::Callback(2, nullptr, &owner), -16);
}

// ---- scale -----------------------------------------------------------------------

TEST(ControlScale, ModePutsOutOfRangeKeepTheMode) {
    ControlScale s(yxcom::kScalePixel);
    // One value on each side of the accepted range. Both are refused with -13, and the pixel mode
    // set at construction has to survive.
    for (SHORT bad : {SHORT{8}, SHORT{-1}}) EXPECT_EQ(s.PutMode(bad, {200, 100}), -13);
    EXPECT_EQ(s.Mode(), yxcom::kScalePixel);
    // a unit mode re-derives the user scale over the extent
    HDC dc = GetDC(nullptr);
    const int ppi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    // The resolution is a divisor in the expected width below.
    ASSERT_GT(ppi, 0);
    EXPECT_EQ(s.PutMode(yxcom::kScaleTwip, {200, 100}), 1);
    // An inch has 1440 twips, so 200 pixels at 96 per inch make 200 * 1440 / 96 = 3000.
    EXPECT_FLOAT_EQ(s.Width(), 200.0f * 1440 / ppi);
    EXPECT_FLOAT_EQ(s.Left(), 0);
}

TEST(ControlScale, UserScaleFollowsTheControlsSize) {
    ControlScale s(yxcom::kScalePixel);
    // The extent has to be known before user values mean anything: 100 x 50 pixels is what the 10
    // x 5 units set below are spread over.
    s.Rederive({100, 50});
    s.PutUser(ControlScale::kLeft, 0);
    s.PutUser(ControlScale::kTop, 0);
    // Setting one user value is enough to leave pixel mode, as the next check shows. From here 100
    // pixels / 10 units gives 10 pixels per unit, so 5 becomes 50.
    s.PutUser(ControlScale::kWidth, 10);
    EXPECT_EQ(s.Mode(), yxcom::kScaleUser);
    s.PutUser(ControlScale::kHeight, 5);
    EXPECT_EQ(s.ScaleToPixels(5, false, yxcom::Axis::X), 50);
    EXPECT_FLOAT_EQ(s.PixelsToScale(50, false, yxcom::Axis::X), 5);
    // twice as wide: the same user value is still half way across
    s.Rederive({200, 50});
    EXPECT_EQ(s.ScaleToPixels(5, false, yxcom::Axis::X), 100);
    EXPECT_FLOAT_EQ(s.Width(), 10);
    // At 200 pixels a unit is 20 pixels wide, so 2.5 units give 50.
    EXPECT_EQ(s.ScaleToPixels(2.5f, true, yxcom::Axis::X), 50);
}

TEST(ControlScale, ZeroUserExtentConvertsAsPixelsAndResultsClamp) {
    ControlScale s(yxcom::kScalePixel);
    s.Rederive({100, 100});
    // A width of zero can't be divided by, so the conversion falls back to one unit per pixel in
    // both directions, and 37 stays 37.
    s.PutUser(ControlScale::kWidth, 0);
    EXPECT_EQ(s.ScaleToPixels(37, false, yxcom::Axis::X), 37);
    EXPECT_FLOAT_EQ(s.PixelsToScale(37, true, yxcom::Axis::X), 37);
    // 100 pixels over 1e-6 units is 1e8 pixels per unit. Times 1e6 this gives 1e14, far beyond an
    // int, so the result has to stop at INT_MAX or INT_MIN.
    s.PutUser(ControlScale::kWidth, 1e-6f);
    s.PutUser(ControlScale::kHeight, 1);
    EXPECT_EQ(s.ScaleToPixels(1e6f, false, yxcom::Axis::X), INT_MAX);
    EXPECT_EQ(s.ScaleToPixels(-1e6f, true, yxcom::Axis::X), INT_MIN);
}

// ---- registration ----------------------------------------------------------------

class FamilyScripts : public YxComKit {
protected:
    // Runs one row's script with its tokens (the module as given).
    HRESULT Run(const yxcom::ClassRow &row, const CLSID &clsid, bool reg) {
        // Built from the row, the class id and the library id. It stays alive until the script has
        // run, since the entries copied below come from its table.
        const yxcom::ClassTokens tokens(row, clsid, &kLib);
        std::vector<YxComRegToken> t;
        // The table ends at an entry with a null name. That end mark is not copied, so MODULE can
        // be appended, and a new end mark follows it.
        for (const YxComRegToken *p = tokens.Table(); p->name; ++p) t.push_back(*p);
        t.push_back({u"MODULE", u"/x/yxcomtest.so"});
        t.push_back({nullptr, nullptr});
        return YxComRunRegistryScript(yxcom::ClassScriptText(row).c_str(), t.data(), reg ? TRUE : FALSE);
    }
    static std::string Guid(const GUID &g) {
        // A GUID in braces is 38 characters; the 39th place holds the terminator and is left out
        // of the result.
        OLECHAR t[39];
        StringFromGUID2(g, t, 39);
        return std::string(t, t + 38);
    }
};

// Registers a control, a page and an item, compares the registry text with a table of expected
// keys, then unregisters the three with the same tokens and looks for leftovers.
TEST_F(FamilyScripts, KeysOfBothFamiliesAndTheirRemoval) {
    const yxcom::ClassRow a = FamilyAControl("YorlVid", u"Yorl Video Control (12.1)", u"YorlVid.YorlVidCtrl.121",
                                             u"YorlVid.YorlVidCtrl", kMiscVisible);
    const yxcom::ClassRow page = FamilyBPage("YxLstOCXProp", u"YxLstOCXProp Class", u"YxLstOCXProp.Prop.1", "VER_PROP");
    const yxcom::ClassRow item = FamilyBItem("YorlImageListItem", u"YorlImageListItem Class",
                                             u"YorlImageListItem.Item.1", u"YorlImageListItem.Item", u"Apartment",
                                             "VER_ITEM");
    // the family names its tokens as its scripts do
    const std::string text = yxcom::ClassScriptText(a);
    // Searches the script before its tokens are replaced, so this checks the names themselves; the
    // values are checked through the registry below.
    for (const char *tok : {"%VER_ID_STRING%", "%VER_CONTROL_NAME%", "%VER_CONTROL%", "%VER_LIB%"})
        EXPECT_NE(text.find(tok), std::string::npos) << tok;
    EXPECT_NE(yxcom::ClassScriptText(item).find("%VER_ITEM_UID%"), std::string::npos);
    EXPECT_NE(yxcom::ClassScriptText(page).find("%VER_PROP_ID%"), std::string::npos);

    ASSERT_EQ(Run(a, kClass, true), S_OK);
    ASSERT_EQ(Run(page, kPage, true), S_OK);
    ASSERT_EQ(Run(item, kItem, true), S_OK);
    const YxComRegistryKeys keys = YxComParseRegistry(RegistryText());
    // The expected paths are built from the same ids the scripts were run with, one CLSID branch
    // for each class.
    const std::string r = "HKEY_CLASSES_ROOT\\", c = r + "CLSID\\" + Guid(kClass), p = r + "CLSID\\" + Guid(kPage),
                      i = r + "CLSID\\" + Guid(kItem);
    // Each row is key, value name and data. An empty name asks only that the key exists, and "@"
    // is a key's default value. Data keeps the quotes it has in the registry text.
    const std::vector<std::tuple<std::string, std::string, std::string>> want = {
        {r + "YorlVid.YorlVidCtrl.121", "@", "\"Yorl Video Control (12.1)\""},
        {r + "YorlVid.YorlVidCtrl.121\\Insertable", "", ""},
        {r + "YorlVid.YorlVidCtrl\\CurVer", "@", "\"YorlVid.YorlVidCtrl.121\""},
        {c + "\\InprocServer32", "@", "\"/x/yxcomtest.so\""},
        {c + "\\InprocServer32", "\"ThreadingModel\"", "\"Apartment\""},
        {c + "\\Insertable", "", ""},
        {c + "\\Control", "", ""},
        {c + "\\ToolboxBitmap32", "@", "\"/x/yxcomtest.so, 1\""},
        {c + "\\MiscStatus\\1", "@", "\"131473\""},
        {c + "\\TypeLib", "@", "\"" + Guid(kLib) + "\""},
        {c + "\\Version", "@", "\"1.0\""},
        {r + "YxLstOCXProp.Prop.1\\CLSID", "@", "\"" + Guid(kPage) + "\""},
        {p + "\\Programmable", "", ""},
        {p + "\\InprocServer32", "\"ThreadingModel\"", "\"Apartment\""},
        {r + "YorlImageListItem.Item\\CurVer", "@", "\"YorlImageListItem.Item.1\""},
        {i + "\\VersionIndependentProgID", "@", "\"YorlImageListItem.Item\""},
        {i + "\\InprocServer32", "@", "\"/x/yxcomtest.so\""},
    };
    for (const auto &[key, name, value] : want) {
        SCOPED_TRACE(key + " " + name);
        auto k = keys.find(key);
        // Ends the test on a missing key, since the lookup below would otherwise go through the
        // end iterator.
        ASSERT_NE(k, keys.end());
        if (!name.empty()) {
            auto v = k->second.find(name);
            ASSERT_NE(v, k->second.end());
            EXPECT_EQ(v->second, value);
        }
    }
    // a page has no version-independent key and no ProgID value; nothing claims a category
    EXPECT_EQ(keys.count(p + "\\ProgID"), 0u);
    for (const auto &[key, values] : keys) EXPECT_EQ(key.find("Implemented Categories"), std::string::npos) << key;

    ASSERT_EQ(Run(a, kClass, false), S_OK);
    ASSERT_EQ(Run(page, kPage, false), S_OK);
    ASSERT_EQ(Run(item, kItem, false), S_OK);
    // The registry is read afresh after removal. A surviving key fails the test if its path
    // contains the control's name, the item's id or the page's id.
    for (const auto &[key, values] : YxComParseRegistry(RegistryText())) {
        EXPECT_EQ(key.find("YorlVid"), std::string::npos) << key;
        EXPECT_EQ(key.find(Guid(kItem)), std::string::npos) << key;
        EXPECT_EQ(key.find(Guid(kPage)), std::string::npos) << key;
    }
}

} // namespace
