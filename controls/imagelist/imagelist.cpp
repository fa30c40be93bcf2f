// The image list control: a window of the image-list library's class, made
// through a superclass as the control window's child, handed every setting
// as a list message; its notifications and the user's input become events.
// The items live in the list window; item objects are views of one index.
#include "imagelist.h" // before the library's header, whose constants are macros

#include <yx/yxfile.h>
#include <yx/yximagelist.h>

#include "ctlframe.h"
#include "ctlpage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const yxctl::ControlClass kControlClass{&CLSID_YorlImgList, &IID_IYorlImgList};
const yxctl::ControlClass kItemClass{&CLSID_YorlImageListItem, &IID_IYorlImageListItem};

const YxComControl::Info kInfo = {&CLSID_YorlImgList, &YxComCoClass_YorlImgList, &IID_IYorlImgList,
                                  &DIID__YorlImgListEvents, u"YorlImgList.YorlImgListCtrl.121", yxctl::kMiscVisible,
                                  150, 150};

// Persisted in this order after the extent; the names as the format has them.
const yxctl::MapEntry kPropertyMap[] = {
    {u"EnableMethodErrors", 1, VT_BOOL}, {u"ScaleTop", 3, VT_R4},      {u"ScaleLeft", 4, VT_R4},
    {u"ScaleHeight", 5, VT_R4},          {u"ScaleWidth", 6, VT_R4},    {u"ScaleMode", 2, VT_I2},
    {u"AllowSelection", 7, VT_I2},       {u"SelectionStyle", 8, VT_I2}, {u"ItemWidth", 11, VT_R4},
    {u"ItemHeight", 12, VT_R4},          {u"ItemVerticalSpacing", 13, VT_R4},
    {u"ItemHorizontalSpacing", 14, VT_R4}, {u"ScrollStyle", 15, VT_I2}, {u"DisplayItemText", 18, VT_BOOL},
    {u"SelectionColor", 9, VT_I4},       {u"ItemBackgroundColor", 10, VT_I4}, {u"BackColor", -501, VT_I4},
    {u"BorderColor", -503, VT_I4},       {u"BorderStyle", -504, VT_I4},
};
// after the font
const yxctl::MapEntry kPropertyMapRest[] = {
    {u"ForeColor", -513, VT_I4},         {u"Apprearnace", -520, VT_I4}, {u"MousePointer", -521, VT_I4},
    {u"MouseIcon", -522, VT_DISPATCH},   {u"EnableKeyboard", 36, VT_BOOL}, {u"PaintDither", 39, VT_I2},
    {u"BitonalScaling", 38, VT_I2},
};

using yxctl::Ansi;
using yxctl::Translate;
using yxctl::Wide;

// ---- the item object -------------------------------------------------------------------------

class ImageListItem final : public YxComObjectRoot, public YxComDispatchImpl<IYorlImageListItem>,
                            public ISupportErrorInfo {
public:
    static constexpr bool kAggregatable = false;
    // The defaults serve CreateItem, where no list stands behind the object: without a window each
    // Get and Set answers 0. The control passes its own window and an index instead. The object
    // holds no reference to the control, and its index isn't adjusted when the list changes, so
    // after a sort it speaks for whatever then has that position.
    explicit ImageListItem(IUnknown *outer, HWND window = nullptr, LONG index = -1, VARIANT_BOOL enable = VARIANT_FALSE)
        : YxComObjectRoot(outer), m_window(window), m_index(index), m_errors(kItemClass, enable) {}
    YX_COM_IUNKNOWN

    HRESULT get_Bitmap(LONG *p) override {
        if (!p) return E_POINTER;
        if (!m_owner.Record()) return m_errors.Return(-1, nullptr, true);
        YILITEM rec{};
        // A failed get isn't reported here, unlike in get_Data: the caller receives S_OK and the
        // value of an emptied record. The item's previous copy is cleared before the new one is
        // made, because both use the same record in m_owner.
        const int s = Get(YILIF_BITMAP, &rec);
        m_owner.Clear();
        // a failed get leaves the record empty
        if (s == 1 && rec.pBitmap && (rec.pBitmap->uFlags & BITMAP_ALLOCATED))
            Y_CopyBitmap(m_owner.Record(), rec.pBitmap);
        *p = m_owner.Get();
        return S_OK;
    }
    HRESULT put_Bitmap(LONG v) override {
        if (!m_owner.Record()) return m_errors.Return(-1, nullptr, true);
        // Zero means no bitmap was given and leaves the item's image alone. Any other value has to
        // open as a hand-over, or the call ends with status -13.
        if (v == 0) return S_OK;
        yxcom::HandOverView view;
        if (yxcom::OpenHandOver(v, &view) != 1) return m_errors.Return(-13);
        if (!(view.Bitmap()->uFlags & BITMAP_ALLOCATED)) return m_errors.Return(-2, nullptr, true);
        // the list copies the image while it handles the message
        YILITEM rec{};
        rec.uMask = YILIF_BITMAP;
        // The record only borrows the view's bitmap, so the view has to stay in scope until Set
        // has returned.
        rec.pBitmap = view.Bitmap();
        return Forced(Set(&rec));
    }
    HRESULT get_Text(BSTR *p) override {
        if (!p) return E_POINTER;
        YILITEM rec{};
        // The status is dropped on purpose of the flow below: the record starts zeroed, so after a
        // failed get Wide is handed whatever pszText then holds, null if the list wrote nothing.
        Get(YILIF_TEXT, &rec);
        BSTR t = Wide(rec.pszText);
        SysFreeString(m_text);
        // Two strings are made from one answer: m_text stays with the item and is freed by the
        // next get or the destructor, while the caller owns the second and frees it. Returning
        // m_text itself would let both sides free the same string.
        m_text = t;
        *p = SysAllocStringLen(m_text, SysStringLen(m_text));
        return *p ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put_Text(BSTR v) override {
        SysReAllocStringLen(&m_text, v, SysStringLen(v));
        const std::string ansi = Ansi(v);
        YILITEM rec{};
        rec.uMask = YILIF_TEXT;
        // The cast only satisfies the field's type. The pointer is into the local string, which
        // lives until Set has returned.
        rec.pszText = const_cast<char *>(ansi.c_str());
        return Forced(Set(&rec));
    }
    HRESULT get_Data(LONG *p) override {
        if (!p) return E_POINTER;
        YILITEM rec{};
        const int s = Get(YILIF_DATA, &rec);
        // Only status 1 counts as success. On any other status the caller's variable isn't
        // written, and m_data keeps its last value.
        if (s != 1) return Forced(s);
        m_data = rec.lData;
        *p = m_data;
        return S_OK;
    }
    HRESULT put_Data(LONG v) override {
        m_data = v;
        YILITEM rec{};
        rec.uMask = YILIF_DATA;
        rec.lData = v;
        return Forced(Set(&rec));
    }
    HRESULT get_Selected(VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        YILITEM rec{};
        const int s = Get(YILIF_SELECTED, &rec);
        if (s != 1) return Forced(s);
        // Whatever nonzero value the list uses for a selected item, the caller sees VARIANT_TRUE,
        // which is -1, so comparing with True works in script languages.
        m_selected = rec.bSelected ? VARIANT_TRUE : VARIANT_FALSE;
        *p = m_selected;
        return S_OK;
    }
    HRESULT put_Selected(VARIANT_BOOL v) override {
        m_selected = v ? VARIANT_TRUE : VARIANT_FALSE;
        YILITEM rec{};
        rec.uMask = YILIF_SELECTED;
        rec.bSelected = m_selected;
        return Forced(Set(&rec));
    }
    HRESULT InterfaceSupportsErrorInfo(const IID &iid) override {
        return iid == IID_IYorlImageListItem ? S_OK : S_FALSE;
    }

protected:
    // m_owner is a member and cleans up through its own destructor; the raw BSTR is the one thing
    // left to free by hand.
    ~ImageListItem() override { SysFreeString(m_text); }
    void *QueryItf(const IID &iid) override {
        // The casts matter, since the object has several bases with tables of their own. IDispatch
        // is answered through the item interface, so both requests yield the same pointer.
        if (iid == IID_IDispatch || iid == IID_IYorlImageListItem) return static_cast<IYorlImageListItem *>(this);
        if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo *>(this);
        return nullptr;
    }

private:
    // Messages to a window that is gone answer 0, a failure like any other.
    int Get(uint32_t mask, YILITEM *rec) {
        // The mask tells the list which fields to fill. Callers pass a zeroed record, so a field
        // the list leaves untouched reads as null or 0, and they take 1 as the one successful
        // answer.
        rec->uMask = mask;
        return m_window ? int(SendMessageA(m_window, YIL_GETITEM, WPARAM(m_index), reinterpret_cast<LPARAM>(rec)))
                        : 0;
    }
    // The caller sets the mask and the matching field. Strings and bitmaps in the record are
    // borrowed for the length of the call; SendMessageA returns only when the list has dealt with
    // the message.
    int Set(YILITEM *rec) {
        return m_window ? int(SendMessageA(m_window, YIL_SETITEM, WPARAM(m_index), reinterpret_cast<LPARAM>(rec)))
                        : 0;
    }
    HRESULT Forced(int status) { return m_errors.Return(status, nullptr, true); }

    // Borrowed from the control: the item never destroys this window.
    HWND m_window;
    LONG m_index;
    yxctl::MethodErrors m_errors;
    yxctl::BitmapOwner m_owner;
    // This and the next two fields remember the last value put or read, but no getter answers from
    // them without asking the list first.
    BSTR m_text = nullptr;
    LONG m_data = 0;
    VARIANT_BOOL m_selected = VARIANT_FALSE;
};

HRESULT CreateItem(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<ImageListItem>(outer, iid, ppv); }

// ---- the control ----------------------------------------------------------------------------

constexpr const char *kSuperClass = "YxImgListCtl32";
// In 64-bit code the list's slots take bytes 0 to 15 and the control's pointer bytes 16 to 23; in
// 32-bit code the pointer starts at byte 8. The value is right only while the list's class
// reserves exactly two slots, since RegisterSuperClass adds room for one more pointer behind
// whatever the class has.
constexpr int kControlSlot = 2 * int(sizeof(LONG_PTR)); // after the list's two slots
// Null until RegisterSuperClass has found the list's class. A window of the superclass can't exist
// before that, so ListProc may call through it without a test.
WNDPROC g_listProc = nullptr;
// Declared ahead because RegisterSuperClass needs its address before the control's class, which
// has the real procedure, is defined.
LRESULT CALLBACK ImgListCtrl_ListProc(HWND h, UINT m, WPARAM w, LPARAM l);

// The superclass of the list's class, once while the module is loaded; it
// goes with the module, whose procedure it names.
bool RegisterSuperClass() {
    // The static keeps the first result for good, a failure too: if the list's class isn't
    // registered when the first control makes its window, later controls don't try again.
    static const bool registered = [] {
        WNDCLASSA wc{};
        if (!GetClassInfoA(nullptr, YIL_CLASS_NAME, &wc)) return false;
        // The list's own procedure has to be saved before the next line replaces it in the copy.
        // Otherwise ListProc would have nothing to pass messages on to.
        g_listProc = wc.lpfnWndProc;
        wc.lpfnWndProc = &ImgListCtrl_ListProc;
        wc.cbWndExtra += int(sizeof(LONG_PTR));
        // A global class is found whichever module instance the window is created with; MakeList
        // passes null.
        wc.style |= CS_GLOBALCLASS;
        wc.lpszClassName = kSuperClass;
        return RegisterClassA(&wc) != 0;
    }();
    return registered;
}
// Runs when the module is unloaded. A null g_listProc means that no superclass was set up, so
// there is nothing to unregister.
__attribute__((destructor)) void DropSuperClass() {
    if (g_listProc) UnregisterClassA(kSuperClass, nullptr);
}

// Formats SaveToFile writes.
bool SavesFormat(int f) {
    static const int kFormats[] = {1, 2, 3, 11, 17, 22, 24, 25, 27, 28, 29, 80, 81, 82, 83, 85, 86, 87, 88, 101};
    // The run from 93 to 99 is tested as a range, both ends included: 93 and 99 pass, 100 doesn't,
    // and 101 passes because it is in the array.
    return std::find(std::begin(kFormats), std::end(kFormats), f) != std::end(kFormats) || (f >= 93 && f <= 99);
}

// ---- browsing ----------------------------------------------------------------------------------

struct Choice {
    // This is the property's value, not the position in the list. The two agree in lists that
    // count up from 0, but the last pointer choice has value 99 at position 16.
    LONG value;
    const char16_t *text;
};
struct Choices {
    DISPID id;
    std::vector<Choice> list;
};
// Built on the first call and never changed afterwards, so pointers that ChoicesOf gives into it
// stay good for as long as the module is loaded. An id listed here also needs a case in Current,
// or the property shows no display string.
const std::vector<Choices> &BrowseTable() {
    static const std::vector<Choices> t = {
        {1, {{0, u"False"}, {1, u"True"}}},
        {18, {{0, u"False"}, {1, u"True"}}},
        {2,
         {{0, u"0 - User"}, {1, u"1 - Twip"}, {2, u"2 - Point"}, {3, u"3 - Pixel"}, {4, u"4 - Character"},
          {5, u"5 - Inch"}, {6, u"6 - Millimeter"}, {7, u"7 - Centimeter"}}},
        {7, {{0, u"0 - None"}, {1, u"1 - Single"}, {2, u"2 - Multi"}}},
        {8, {{0, u"0 - Use SelectionColor"}, {1, u"1 - Show as Pressed Button"}, {2, u"2 - Show User-defined Bitmap"}}},
        {15, {{0, u"0 - Vertical"}, {1, u"1 - Horizontal"}}},
        {38, {{0, u"0 - Normal"}, {1, u"1 - Favor Black"}, {2, u"2 - Scale To Gray"}}},
        {39, {{0, u"0 - Ordered"}, {1, u"1 - Diffused"}}},
        {40, {{0, u"0 - Normal"}, {1, u"1 - Resample"}, {2, u"2 - Bicubic"}}},
        {-520, {{0, u"0 - Flat"}, {1, u"1 - 3D"}}},
        {-504, {{0, u"0 - None"}, {1, u"1 - Fixed Single"}}},
        {-521,
         {{0, u"0 - Default"}, {1, u"1 - Arrow"}, {2, u"2 - Cross"}, {3, u"3 - I-Beam"}, {4, u"4 - Icon"},
          {5, u"5 - Size"}, {6, u"6 - Size NE SW"}, {7, u"7 - Size N S"}, {8, u"8 - Size NW SE"},
          {9, u"9 - Size W E"}, {10, u"10 - Up Arrow"}, {11, u"11 - Hourglass"}, {12, u"12 - No Drop"},
          {13, u"13 - Arrow and Hourglass"}, {14, u"14 - Arrow and Question"}, {15, u"15 - Size All"},
          {99, u"99 - Custom"}}},
    };
    return t;
}
// Null tells the browsing methods that a property has no fixed list of values.
const Choices *ChoicesOf(DISPID id) {
    for (const Choices &c : BrowseTable())
        if (c.id == id) return &c;
    return nullptr;
}
// For ids known to be in the table, as the result of ChoicesOf isn't tested. The page asks for 2,
// 7, 8 and 15, which all have an entry.
const std::vector<Choice> *ChoiceList(DISPID id) { return &ChoicesOf(id)->list; }

// ---- the property page -------------------------------------------------------------------------

const CLSID CLSID_YxLstOCXProp = {0xAFA0AD4C, 0xD6DA, 0x4256, {0xA1, 0xCA, 0x45, 0xA5, 0xD8, 0x6F, 0xA2, 0xD4}};

enum PageControl {
    kErrorsCheck = 201, kScaleList = 202, kStyleList = 203, kAllowList = 204, kWidthEdit = 205, kHeightEdit = 206,
    kVSpaceEdit = 207, kHSpaceEdit = 208, kScrollList = 209, kTextCheck = 210
};

// dialog 106
const YxDialogItem kPageItems[] = {
    {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 7, 110, 10, kErrorsCheck, "BUTTON", "&EnableMethodErrors", nullptr},
    {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 140, 7, 110, 10, kTextCheck, "BUTTON", "DisplayItem&Text", nullptr},
    {WS_VISIBLE | SS_LEFT, 0, 7, 22, 60, 8, -1, "STATIC", "Scale&Mode:", nullptr},
    {WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 70, 20, 64, 80, kScaleList, "COMBOBOX", nullptr, nullptr},
    {WS_VISIBLE | SS_LEFT, 0, 7, 38, 60, 8, -1, "STATIC", "A&llowSelection:", nullptr},
    {WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 70, 36, 64, 60, kAllowList, "COMBOBOX", nullptr, nullptr},
    {WS_VISIBLE | SS_LEFT, 0, 7, 54, 60, 8, -1, "STATIC", "&SelectionStyle:", nullptr},
    {WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 70, 52, 64, 60, kStyleList, "COMBOBOX", nullptr, nullptr},
    {WS_VISIBLE | SS_LEFT, 0, 7, 70, 60, 8, -1, "STATIC", "S&crollStyle:", nullptr},
    {WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 70, 68, 64, 60, kScrollList, "COMBOBOX", nullptr, nullptr},
    {WS_VISIBLE | SS_LEFT, 0, 140, 22, 70, 8, -1, "STATIC", "Item&Width:", nullptr},
    {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 212, 20, 52, 12, kWidthEdit, "EDIT", nullptr, nullptr},
    {WS_VISIBLE | SS_LEFT, 0, 140, 38, 70, 8, -1, "STATIC", "Item&Height:", nullptr},
    {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 212, 36, 52, 12, kHeightEdit, "EDIT", nullptr, nullptr},
    {WS_VISIBLE | SS_LEFT, 0, 140, 54, 70, 8, -1, "STATIC", "Item&VerticalSpacing:", nullptr},
    {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 212, 52, 52, 12, kVSpaceEdit, "EDIT", nullptr, nullptr},
    {WS_VISIBLE | SS_LEFT, 0, 140, 70, 70, 8, -1, "STATIC", "ItemHori&zontalSpacing:", nullptr},
    {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 212, 68, 52, 12, kHSpaceEdit, "EDIT", nullptr, nullptr},
};
// The size of kPageItems gives the item count, so controls can be added to the array without a
// change here.
const YxDialogTemplate kPageDialog = {WS_CHILD | DS_SETFONT, 0, 0, 0, 271, 105, nullptr, 8, 400, "MS Sans Serif",
                                      int(sizeof kPageItems / sizeof kPageItems[0]), kPageItems};

struct PageList {
    int control;
    DISPID id;
};
// Each combo box with the property it edits. Each id needs an entry in BrowseTable whose values
// count up from 0, because the page uses the selected position as the value.
const PageList kPageLists[] = {{kScaleList, 2}, {kAllowList, 7}, {kStyleList, 8}, {kScrollList, 15}};
// Write keeps the four numbers in an array of its own, indexed like this one, so a fifth edit here
// needs a larger array and loop there.
const struct {
    int control;
    DISPID id;
} kPageEdits[] = {{kWidthEdit, 11}, {kHeightEdit, 12}, {kVSpaceEdit, 13}, {kHSpaceEdit, 14}};

class YxLstOCXProp final : public yxctl::PropertyPage {
public:
    static constexpr bool kAggregatable = false;
    explicit YxLstOCXProp(IUnknown *outer) : PropertyPage(outer, {&kPageDialog, u"General", {542, 210}, "yxlstocx.hlp", 0}) {}

protected:
    void Fill(HWND dialog, IDispatch *first) override {
        for (const PageList &l : kPageLists) {
            HWND combo = GetDlgItem(dialog, l.control);
            // Fill can run again for the same dialog, so the strings are added only while the
            // combo is empty. The boxes don't sort, which keeps each entry at the position that
            // equals its value.
            if (SendMessageA(combo, CB_GETCOUNT, 0, 0) == 0)
                for (const Choice &c : *ChoiceList(l.id)) SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(Narrow(c.text).c_str()));
            // A property that can't be read comes back from Read as 0 and shows the first choice.
            SendMessageA(combo, CB_SETCURSEL, WPARAM(Read(first, l.id)), 0);
        }
        CheckDlgButton(dialog, kErrorsCheck, Read(first, 1) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kTextCheck, Read(first, 18) ? BST_CHECKED : BST_UNCHECKED);
        FillEdits(dialog, first);
    }
    // In the page's order; the edits shown again in the object's (new) units.
    bool Write(HWND dialog, IDispatch *object) override {
        // All four texts are read before the first put, and the sizes are put before the scale
        // mode, which comes with the combo boxes. They are therefore taken in the units the user
        // saw while typing: with 120 typed in pixels and Inch chosen in the same go, the item
        // becomes 120 pixels wide, not 120 inches.
        float sizes[4];
        for (int i = 0; i < 4; ++i) {
            char text[181] = {};
            GetDlgItemTextA(dialog, kPageEdits[i].control, text, sizeof text);
            // Text that is no number becomes 0. The control ignores a size of 0 without an error,
            // so the old number comes back when the edits are filled again below.
            sizes[i] = float(std::strtod(text, nullptr));
        }
        bool ok = true;
        // The put stands before the && so that it runs even when an earlier one has failed. One
        // refused property thus doesn't keep the others from being written, but the result is
        // still false.
        auto put = [&](DISPID id, VARIANT v) { ok = SUCCEEDED(PutProp(object, id, v)) && ok; };
        for (int i = 0; i < 4; ++i) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_R4;
            v.fltVal = sizes[i];
            put(kPageEdits[i].id, v);
        }
        // The error setting is put after the sizes, so a size that the control refuses is still
        // treated under the old setting.
        for (auto [control, id] : {std::pair{kErrorsCheck, DISPID(1)}, std::pair{kTextCheck, DISPID(18)}}) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_BOOL;
            v.boolVal = IsDlgButtonChecked(dialog, control) == BST_CHECKED ? VARIANT_TRUE : VARIANT_FALSE;
            put(id, v);
        }
        for (const PageList &l : kPageLists) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_I2;
            // With nothing selected the box answers CB_ERR, which is -1. The setters for selection
            // and scroll style refuse that as out of range.
            v.iVal = SHORT(SendMessageA(GetDlgItem(dialog, l.control), CB_GETCURSEL, 0, 0));
            put(l.id, v);
        }
        // Shows what the object made of the input: sizes it ignored return to their old value, and
        // all four appear in the scale mode that now applies.
        FillEdits(dialog, object);
        return ok;
    }

private:
    // Cuts each character to one byte, which loses nothing for the browse table's plain ASCII
    // texts but would garble others.
    static std::string Narrow(const char16_t *s) {
        std::string out;
        for (; *s; ++s) out += char(*s);
        return out;
    }
    static LONG Read(IDispatch *object, DISPID id) {
        VARIANT v;
        if (FAILED(GetProp(object, id, &v)) || FAILED(VariantChangeType(&v, &v, 0, VT_I4))) return 0;
        // A Boolean converted to VT_I4 arrives as -1 for true, and is turned into 1 to match the
        // value of "True" in the browse table. Other values pass unchanged.
        return v.lVal ? (v.lVal == -1 ? 1 : v.lVal) : 0;
    }
    // A property that can't be read leaves its edit as it is, and the loop goes on with the next
    // one.
    static void FillEdits(HWND dialog, IDispatch *object) {
        for (const auto &e : kPageEdits) {
            VARIANT v;
            if (FAILED(GetProp(object, e.id, &v)) || FAILED(VariantChangeType(&v, &v, 0, VT_R4))) continue;
            char text[64];
            std::snprintf(text, sizeof text, "%.4f", double(v.fltVal));
            SetDlgItemTextA(dialog, e.control, text);
        }
    }
};

HRESULT CreatePage(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<YxLstOCXProp>(outer, iid, ppv); }

// The control's ear on its font: a change of a part the item texts use
// resends the item layout. It lives inside the control, which detaches it.
class FontSink final : public IPropertyNotifySink {
public:
    explicit FontSink(std::function<void()> changed) : m_changed(std::move(changed)) {}
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        // No reference is counted here, in step with the fixed answers of AddRef and Release
        // below.
        if (!ppv) return E_POINTER;
        *ppv = iid == IID_IUnknown || iid == IID_IPropertyNotifySink ? static_cast<IPropertyNotifySink *>(this) : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // The counts are fixed because the sink is a member of the control and can't be deleted on its
    // own. A connection therefore doesn't keep it alive, and the control has to call DetachFont
    // before it goes away.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // name, size, bold, italic, underline, strike-through, weight, character set
    HRESULT OnChanged(DISPID id) override {
        // Id 1 lies between the font's properties without being one of them, hence the gap in the
        // test.
        if (id == 0 || (id >= 2 && id <= 8)) m_changed();
        return S_OK;
    }
    HRESULT OnRequestEdit(DISPID) override { return S_OK; }

private:
    std::function<void()> m_changed;
};

// Most settings are kept twice: in the members here and in the list window. A setter stores the
// value and reports the change, and passes it to the list only if there is one; MakeList later
// sends the stored selection, layout, scroll, colour and keyboard settings to a new list.
// Properties can therefore be set or loaded before the control has a window. Input takes the other
// way, from ListProc through ListMessage to the events.
class ImgListCtrl final : public YxComControl, public YxComDispatchImpl<IYorlImgList> {
public:
    static constexpr bool kAggregatable = false;
    // Mode 3 is pixels in the browse table. Method errors start enabled here, while an item
    // created on its own starts with them off.
    explicit ImgListCtrl(IUnknown *outer) : YxComControl(outer, kInfo), m_errors(kControlClass, VARIANT_TRUE), m_scale(3) {
        m_back = GetSysColor(COLOR_BTNFACE);
        m_opt.crBackground = GetSysColor(COLOR_BTNFACE);
        // Comes before any list window can be made, since RegisterSuperClass copies a class that
        // the library has to have registered.
        Y_UseImageListControl();
        // the control's own font, not the container's
        FONTDESC fd{sizeof(FONTDESC), const_cast<LPOLESTR>(u"Helv"), {}, 400, 1, FALSE, FALSE, FALSE};
        // A currency value counts in ten-thousandths, so 8 points are stored as 80000.
        fd.cySize.int64 = 8 * 10000;
        IDispatch *font = nullptr;
        if (SUCCEEDED(OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void **>(&font))) && font) {
            PutFont(font);
            font->Release();
        }
        // Putting the font above isn't an edit by the user, and a control just created should have
        // nothing to save.
        SetDirty(false);
    }
    ~ImgListCtrl() override {
        // The font object may outlive the control and would go on calling a sink that no longer
        // exists, so the connection is cut first.
        DetachFont();
        if (m_mouseIcon) m_mouseIcon->Release();
    }
    YX_COM_IUNKNOWN

    // ---- colours, frame and pointer ----
    HRESULT put_BackColor(OLE_COLOR v) override {
        // The colour is translated at once and only the result is kept, so after a system colour
        // is put, the getter returns the translated value. BorderColor and ForeColor differ: they
        // keep the value as given and translate it only for the list.
        m_back = Translate(v);
        if (m_list) Send(YIL_SETBACKCOLOR, 0, LPARAM(m_back));
        Changed(-501);
        return S_OK;
    }
    HRESULT get_BackColor(OLE_COLOR *p) override { return Out(p, OLE_COLOR(m_back)); }
    HRESULT put_BorderColor(OLE_COLOR v) override {
        m_border = v;
        if (m_list) Send(YIL_SETBORDERCOLOR, 0, LPARAM(Translate(v)));
        Changed(-503);
        return S_OK;
    }
    HRESULT get_BorderColor(OLE_COLOR *p) override { return Out(p, m_border); }
    HRESULT put_BorderStyle(LONG v) override {
        if (v < 0 || v > 1) return m_errors.Return(-13);
        m_borderStyle = v;
        ApplyBorder();
        // The border has to be changed first, because the scale is then derived again for the
        // control's size.
        m_scale.Rederive(ControlSize());
        Changed(-504);
        return S_OK;
    }
    HRESULT get_BorderStyle(LONG *p) override { return Out(p, m_borderStyle); }
    HRESULT putref_Font(IDispatch *f) override { return put_Font(f); }
    // A refused edit keeps the font; the new one resends the item layout.
    HRESULT put_Font(IDispatch *f) override {
        if (!RequestEdit(-512)) return S_FALSE;
        // A null font changes nothing about the font in use, yet is still reported as a change.
        if (!f) {
            SetModified();
            PropertyChanged(-512);
            return S_OK;
        }
        const HRESULT hr = PutFont(f);
        if (SUCCEEDED(hr)) {
            // The sink has to move over to the new font object. Without this, later edits of the
            // new font's size or weight would not reach the list.
            AttachFont();
            InvalidateControl();
        }
        return hr;
    }
    HRESULT get_Font(IDispatch **p) override { return GetFont(p); }
    HRESULT put_ForeColor(OLE_COLOR v) override {
        m_fore = v;
        m_opt.crText = Translate(v);
        SendLayout();
        Changed(-513);
        return S_OK;
    }
    HRESULT get_ForeColor(OLE_COLOR *p) override { return Out(p, m_fore); }
    // Window handles carry only 32 significant bits in 64-bit Windows too, so the cut to LONG
    // loses nothing. Without a window the answer is 0.
    HRESULT get_Window(LONG *p) override { return Out(p, LONG(uintptr_t(Window()))); }
    HRESULT put_Appearance(LONG v) override {
        if (v < 0 || v > 1) return m_errors.Return(-13);
        m_appearance = v;
        if (m_list) {
            LONG_PTR ex = GetWindowLongPtrA(m_list, GWL_EXSTYLE);
            SetWindowLongPtrA(m_list, GWL_EXSTYLE, v ? (ex | WS_EX_CLIENTEDGE) : (ex & ~LONG_PTR(WS_EX_CLIENTEDGE)));
            Redraw();
            // Putting the stored border style again reapplies the border and derives the scale
            // anew, now with the changed edge. As a side effect listeners are told of a
            // BorderStyle change before that of Appearance.
            put_BorderStyle(m_borderStyle);
        }
        Changed(-520);
        return S_OK;
    }
    HRESULT get_Appearance(LONG *p) override { return Out(p, m_appearance); }
    HRESULT put_MousePointer(LONG v) override {
        if (v < 0 || v > 99) return m_errors.Return(-13);
        // 16 is stored and read back as 99. The values 17 to 98 are accepted as they are, and
        // PointerCursor gives them the mouse icon as well.
        m_pointer = v == 16 ? 99 : v;
        if (m_list) SetPointer();
        Changed(-521);
        return S_OK;
    }
    HRESULT get_MousePointer(LONG *p) override { return Out(p, m_pointer); }
    HRESULT putref_MouseIcon(IDispatch *pic) override { return put_MouseIcon(pic); }
    // A copy made through the picture's saved form.
    HRESULT put_MouseIcon(IDispatch *pic) override {
        if (!RequestEdit(-522)) return S_FALSE;
        // The copy is made before the old icon is released, so that putting the control's own icon
        // back works. A null picture, or one that can't be copied, leaves the control without an
        // icon and still returns S_OK.
        IDispatch *copy = pic ? CopyPicture(pic) : nullptr;
        if (m_mouseIcon) m_mouseIcon->Release();
        m_mouseIcon = copy;
        SetModified();
        PropertyChanged(-522);
        InvalidateControl();
        return S_OK;
    }
    HRESULT get_MouseIcon(IDispatch **p) override {
        if (!p) return E_POINTER;
        *p = m_mouseIcon;
        // The caller gets a reference of its own to release. With no icon set, the result is null
        // and S_OK.
        if (m_mouseIcon) m_mouseIcon->AddRef();
        return S_OK;
    }

    // ---- items ----
    HRESULT get_Item(LONG index, IYorlImageListItem **p) override {
        if (HRESULT hr = yxctl::RunTimeOnly(*this, kControlClass, yxctl::Member::Method); FAILED(hr)) return hr;
        if (!p) return E_POINTER;
        *p = nullptr;
        const LONG count = LONG(Send(YIL_GETITEMCOUNT));
        // Valid indexes run from 0 to count - 1. An empty list, or a control without a window, has
        // a count of 0 and refuses them all.
        if (index < 0 || index >= count) return m_errors.Return(-13, nullptr, true);
        YILITEM rec{};
        rec.uMask = 15;
        // Only the status of this read is used: it shows that the list can deliver the item. The
        // object made below asks the list afresh on each call.
        const int s = int(Send(YIL_GETITEM, WPARAM(index), reinterpret_cast<LPARAM>(&rec)));
        if (s != 1) return m_errors.Return(s, nullptr, true);
        auto *item = new (std::nothrow) ImageListItem(nullptr, Window(), index, m_errors.Enabled());
        if (!item) return E_OUTOFMEMORY;
        const HRESULT hr = item->InnerQueryInterface(IID_IYorlImageListItem, reinterpret_cast<void **>(p));
        // The query has taken the caller's reference, so the one from creation is dropped. If the
        // query failed, this release destroys the item.
        item->InnerRelease();
        return hr;
    }
    // A new item object per index, handed out by an enumerator of its own.
    HRESULT get__NewEnum(IUnknown **p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        const LONG count = LONG(Send(YIL_GETITEMCOUNT));
        // A negative count would become a huge size here, so it is raised to 0, and the loop below
        // then doesn't run either.
        std::vector<VARIANT> items(size_t(std::max<LONG>(count, 0)));
        HRESULT hr = S_OK;
        for (LONG i = 0; i < count && SUCCEEDED(hr); ++i) {
            VariantInit(&items[size_t(i)]);
            auto *item = new (std::nothrow) ImageListItem(nullptr, Window(), i, m_errors.Enabled());
            if (!item) {
                hr = E_OUTOFMEMORY;
                break;
            }
            hr = item->InnerQueryInterface(IID_IDispatch, reinterpret_cast<void **>(&items[size_t(i)].pdispVal));
            // The type is set only once the pointer is valid, so the cleanup at the end releases
            // just those variants that hold an object.
            if (SUCCEEDED(hr)) items[size_t(i)].vt = VT_DISPATCH;
            item->InnerRelease();
        }
        IEnumVARIANT *e = nullptr;
        if (SUCCEEDED(hr)) hr = yxctl::NewVariantEnum(items.data(), ULONG(items.size()), &e);
        // Runs on success and on failure alike, so the enumerator has to hold references of its
        // own. Entries the loop never reached are zeroed, which is VT_EMPTY, and clearing them
        // does nothing.
        for (VARIANT &v : items) VariantClear(&v);
        if (FAILED(hr)) return hr;
        *p = e;
        return S_OK;
    }
    HRESULT Clear() override {
        Send(YIL_CLEAR);
        return S_OK;
    }
    // The index -1 makes InsertItem append.
    HRESULT Insert(LONG bmp, BSTR text, LONG data, SHORT *r) override { return InsertItem(bmp, text, data, -1, r); }
    HRESULT InsertAt(LONG bmp, BSTR text, LONG data, LONG index, SHORT *r) override {
        return InsertItem(bmp, text, data, index, r);
    }
    HRESULT InsertFromBitmapList(LONG list, BSTR text, SHORT *r) override {
        if (r) *r = 0;
        if (list <= 0) return m_errors.Return(-13, r);
        HBITMAPLIST h = reinterpret_cast<HBITMAPLIST>(uintptr_t(uint32_t(list)));
        uint32_t count = 0;
        // An empty bitmap list is refused like an unknown one, with -13, rather than counted as a
        // success that added nothing.
        if (Y_GetBitmapListCount(h, &count) != 1 || count < 1) return m_errors.Return(-13, r);
        const std::string ansi = Ansi(text);
        for (uint32_t i = 0; i < count; ++i) {
            struct_YORL_Bitmap entry{};
            int s = Y_GetBitmapListItem(h, i, &entry);
            if (s == 1) {
                YILITEM rec{0, 0, &entry, text ? const_cast<char *>(ansi.c_str()) : nullptr, 0, 0, 0};
                s = int(Send(YIL_APPENDITEM, 0, reinterpret_cast<LPARAM>(&rec)));
            }
            // The first failure ends the call, but the items appended before it stay: if the third
            // of five bitmaps fails, the list has grown by two.
            if (s != 1) return m_errors.Return(s, r);
        }
        return S_OK;
    }
    HRESULT Remove(LONG index, SHORT *r) override { return Status(int(Send(YIL_REMOVEITEM, WPARAM(index))), r); }
    HRESULT Sort(VARIANT_BOOL asc, SHORT *r) override {
        // The cast to 16 bits turns VARIANT_TRUE, -1, into 0xFFFF. Without it the sign would
        // spread over the whole parameter.
        return Status(int(Send(YIL_SORT, WPARAM(uint16_t(asc)))), r);
    }
    HRESULT HitTest(FLOAT x, FLOAT y, LONG *p) override {
        POINT pt{m_scale.ScaleToPixels(x, false, yxcom::Axis::X), m_scale.ScaleToPixels(y, false, yxcom::Axis::Y)};
        const LONG hit = LONG(Send(YIL_HITTEST, 0, reinterpret_cast<LPARAM>(&pt)));
        // All negative answers of the list are folded into -1, so callers have a single value for
        // a miss.
        return Out(p, hit < 0 ? -1 : hit);
    }
    HRESULT EnsureVisible(LONG index, LONG *p) override { return Out(p, LONG(Send(YIL_ENSUREVISIBLE, WPARAM(index)))); }
    // The amount goes in the signed parameter and keeps its sign, so negative amounts reach the
    // list as such.
    HRESULT ScrollItems(LONG amount, LONG *p) override { return Out(p, LONG(Send(YIL_SCROLLITEMS, 0, amount))); }
    // Appends a run of pages from a file, each as one item with the file's name as its text. Pages
    // count from 1, a lower start is raised to 1, and an item count of -1 asks for everything from
    // start on.
    HRESULT LoadFromFile(BSTR file, SHORT bits, LONG start, LONG items, SHORT *r) override {
        if (r) *r = 0;
        const std::string name = Ansi(file);
        if (name.empty()) return m_errors.Return(-13, r);
        if (start < 1) start = 1;
        _LOADFILEOPTION opt{};
        Y_GetDefaultLoadFileOption(&opt);
        // This is the number of the last page wanted: start 3 with 2 items gives 4. The sum is
        // made in 64 bits and then limited to the range of a LONG, so a large start with a large
        // count can't wrap into a negative page.
        opt.PageNumber = items == -1 ? -1 : YxSatLong(static_cast<long long>(start) + items - 1);
        struct_file_information info{};
        int s = Y_FileInfo(name.c_str(), &info, 0, &opt);
        if (s != 1) return m_errors.Return(s, r);
        const LONG last = info.PageNumber;
        // A start behind the last page is an error, not an empty load.
        if (start > last) return m_errors.Return(-13, r);
        // wide: the last page may be numbered INT_MAX
        for (long long page = start; page <= last; ++page) {
            info.Flags = 0x1000;
            opt.PageNumber = static_cast<int32_t>(page);
            struct_YORL_Bitmap bmp{};
            s = Y_LoadBitmap(name.c_str(), &bmp, bits, 1, &opt, &info);
            if (s == 1) {
                YILITEM rec{0, 0, &bmp, const_cast<char *>(name.c_str()), 0, 0, 0};
                s = int(Send(YIL_APPENDITEM, 0, reinterpret_cast<LPARAM>(&rec)));
            }
            // The list has copied the image by now, so the loaded one is freed. This stands before
            // the status test so that a failed append doesn't leave the bitmap behind. Pages
            // appended earlier stay in the list.
            if (bmp.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&bmp);
            if (s != 1) return m_errors.Return(s, r);
        }
        return S_OK;
    }
    // Writes the items in list order to a single file name. The name, the format and an empty list
    // are checked before the library is called, each with its own status.
    HRESULT SaveToFile(BSTR file, SHORT format, SHORT bits, SHORT q, VARIANT_BOOL selected, SHORT *r) override {
        if (r) *r = 0;
        const std::string name = Ansi(file);
        if (name.empty()) return m_errors.Return(-13, r);
        if (!SavesFormat(format)) return m_errors.Return(-9, r);
        const LONG count = LONG(Send(YIL_GETITEMCOUNT));
        if (count <= 0) return m_errors.Return(-2, r);
        _SAVEFILEOPTION opt{};
        Y_GetDefaultSaveFileOption(&opt);
        opt.PageNumber = 999;
        for (LONG i = 0; i < count; ++i) {
            YILITEM rec{};
            rec.uMask = YILIF_BITMAP | YILIF_SELECTED;
            int s = int(Send(YIL_GETITEM, WPARAM(i), reinterpret_cast<LPARAM>(&rec)));
            if (s != 1) return m_errors.Return(s, r);
            // When only selected items are wanted and none is selected, nothing is written and the
            // call still succeeds. Items without an allocated bitmap are passed over in the same
            // way.
            if ((!selected || rec.bSelected) && rec.pBitmap && (rec.pBitmap->uFlags & BITMAP_ALLOCATED)) {
                s = Y_SaveBitmap(name.c_str(), rec.pBitmap, format, bits, q, &opt);
                // What was saved before the failure isn't taken back.
                if (s != 1) return m_errors.Return(s, r);
            }
        }
        return S_OK;
    }
    HRESULT SelectAll(VARIANT_BOOL flag, SHORT *r) override {
        return Status(int(Send(YIL_SELECTALL, WPARAM(uint16_t(flag)))), r);
    }
    HRESULT SetSelectionBitmap(OLE_COLOR transparent, LONG bmp, SHORT *r) override {
        if (r) *r = 0;
        if (bmp <= 0) return m_errors.Return(-2, r);
        yxcom::HandOverView view;
        // The view has to stay open until the list has handled the message, because it receives a
        // pointer to the view's bitmap.
        if (yxcom::OpenHandOver(bmp, &view) != 1) return m_errors.Return(-13, r);
        return Status(int(Send(YIL_SETSELECTIONBITMAP, WPARAM(Translate(transparent)),
                               reinterpret_cast<LPARAM>(view.Bitmap()))),
                      r);
    }
    HRESULT SaveDatabase(BSTR file, VARIANT_BOOL selected, SHORT *r) override {
        const std::string name = Ansi(file);
        // A null name is sent as a null pointer and not as an empty string, which leaves the list
        // to tell the two apart. LoadDatabase does the same.
        return Status(int(Send(YIL_SAVEDATABASE, WPARAM(uint16_t(selected)),
                               file ? reinterpret_cast<LPARAM>(name.c_str()) : 0)),
                      r);
    }
    HRESULT LoadDatabase(BSTR file, SHORT *r) override {
        const std::string name = Ansi(file);
        return Status(int(Send(YIL_LOADDATABASE, 0, file ? reinterpret_cast<LPARAM>(name.c_str()) : 0)), r);
    }

    // ---- counts (run time only) ----
    HRESULT get_RowCount(LONG *p) override { return Count(YIL_GETROWCOUNT, p, true); }
    HRESULT get_ColumnCount(LONG *p) override { return Count(YIL_GETCOLUMNCOUNT, p, true); }
    HRESULT get_Count(LONG *p) override { return Count(YIL_GETITEMCOUNT, p, true); }
    HRESULT get_PageCount(LONG *p) override { return Count(YIL_GETPAGECOUNT, p, false); }
    HRESULT get_CurrentPage(LONG *p) override { return Count(YIL_GETCURRENTPAGE, p, false); }

    // ---- scale ----
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override { return Out(p, m_errors.Enabled()); }
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override {
        // Item objects already handed out keep the setting they were created with; only later ones
        // get the new value.
        m_errors.SetEnabled(v);
        Changed(1);
        return S_OK;
    }
    HRESULT get_ScaleMode(SHORT *p) override { return Out(p, m_scale.Mode()); }
    HRESULT put_ScaleMode(SHORT v) override {
        if (m_scale.PutMode(v, ControlSize()) != 1) return m_errors.Return(-13);
        Changed(2);
        return S_OK;
    }
    HRESULT get_ScaleTop(FLOAT *p) override { return Out(p, m_scale.Top()); }
    HRESULT put_ScaleTop(FLOAT v) override { return PutUser(yxctl::ControlScale::kTop, v, 3); }
    HRESULT get_ScaleLeft(FLOAT *p) override { return Out(p, m_scale.Left()); }
    HRESULT put_ScaleLeft(FLOAT v) override { return PutUser(yxctl::ControlScale::kLeft, v, 4); }
    HRESULT get_ScaleHeight(FLOAT *p) override { return Out(p, m_scale.Height()); }
    HRESULT put_ScaleHeight(FLOAT v) override { return PutUser(yxctl::ControlScale::kHeight, v, 5); }
    HRESULT get_ScaleWidth(FLOAT *p) override { return Out(p, m_scale.Width()); }
    HRESULT put_ScaleWidth(FLOAT v) override { return PutUser(yxctl::ControlScale::kWidth, v, 6); }

    // ---- selection and layout ----
    HRESULT get_AllowSelection(SHORT *p) override { return Out(p, SHORT(m_sel.nAllowSelection)); }
    // The last argument places the change notice: after the redraw for this property, before it
    // for SelectionStyle.
    HRESULT put_AllowSelection(SHORT v) override { return PutSelection(&m_sel.nAllowSelection, v, 7, false); }
    HRESULT get_SelectionStyle(SHORT *p) override { return Out(p, SHORT(m_sel.nSelectionStyle)); }
    HRESULT put_SelectionStyle(SHORT v) override { return PutSelection(&m_sel.nSelectionStyle, v, 8, true); }
    HRESULT get_SelectionColor(OLE_COLOR *p) override { return Out(p, OLE_COLOR(m_sel.crSelection)); }
    HRESULT put_SelectionColor(OLE_COLOR v) override {
        m_sel.crSelection = Translate(v);
        SetModified();
        PropertyChanged(9);
        if (m_list) {
            SendSelection();
            Redraw();
        }
        return S_OK;
    }
    HRESULT get_ItemBackgroundColor(OLE_COLOR *p) override { return Out(p, OLE_COLOR(m_opt.crBackground)); }
    HRESULT put_ItemBackgroundColor(OLE_COLOR v) override {
        m_opt.crBackground = Translate(v);
        SetModified();
        PropertyChanged(10);
        SendLayout();
        return S_OK;
    }
    HRESULT get_ItemWidth(FLOAT *p) override { return GetSize(m_opt.nItemWidth, yxcom::Axis::X, p); }
    // The floor of 9 makes 10 pixels the smallest width that is taken; the same holds for the
    // height.
    HRESULT put_ItemWidth(FLOAT v) override { return PutSize(&m_opt.nItemWidth, yxcom::Axis::X, v, 9, 11); }
    HRESULT get_ItemHeight(FLOAT *p) override { return GetSize(m_opt.nItemHeight, yxcom::Axis::Y, p); }
    HRESULT put_ItemHeight(FLOAT v) override { return PutSize(&m_opt.nItemHeight, yxcom::Axis::Y, v, 9, 12); }
    HRESULT get_ItemVerticalSpacing(FLOAT *p) override { return GetSize(m_opt.nVerticalSpacing, yxcom::Axis::Y, p); }
    // With a floor of 0 a spacing has to come to at least one pixel. Putting 0 leaves the old
    // spacing in place.
    HRESULT put_ItemVerticalSpacing(FLOAT v) override {
        return PutSize(&m_opt.nVerticalSpacing, yxcom::Axis::Y, v, 0, 13);
    }
    HRESULT get_ItemHorizontalSpacing(FLOAT *p) override {
        return GetSize(m_opt.nHorizontalSpacing, yxcom::Axis::X, p);
    }
    HRESULT put_ItemHorizontalSpacing(FLOAT v) override {
        return PutSize(&m_opt.nHorizontalSpacing, yxcom::Axis::X, v, 0, 14);
    }
    HRESULT get_ScrollStyle(SHORT *p) override { return Out(p, m_scroll); }
    HRESULT put_ScrollStyle(SHORT v) override {
        if (v < 0 || v > 1) return m_errors.Return(-13);
        m_scroll = v;
        SetModified();
        PropertyChanged(15);
        if (m_list) {
            Send(YIL_SETSCROLLSTYLE, WPARAM(v));
            Redraw();
        }
        return S_OK;
    }
    HRESULT get_DisplayItemText(VARIANT_BOOL *p) override { return Out(p, VARIANT_BOOL(m_opt.bDisplayText ? -1 : 0)); }
    HRESULT put_DisplayItemText(VARIANT_BOOL v) override {
        // The flag is handed to the list as -1 or 0, whatever nonzero value came in.
        m_opt.bDisplayText = v ? -1 : 0;
        SetModified();
        PropertyChanged(18);
        SendLayout();
        return S_OK;
    }
    HRESULT get_EnableKeyboard(VARIANT_BOOL *p) override { return Out(p, m_keyboard); }
    HRESULT put_EnableKeyboard(VARIANT_BOOL v) override {
        m_keyboard = v ? VARIANT_TRUE : VARIANT_FALSE;
        if (m_list) Send(YIL_ENABLEKEYBOARD, WPARAM(m_keyboard != 0));
        Changed(36);
        return S_OK;
    }
    HRESULT get_BitonalScaling(SHORT *p) override { return Out(p, m_bitonal); }
    HRESULT put_BitonalScaling(SHORT v) override { return PutPaint(&m_bitonal, v, 2, 38); }
    HRESULT get_PaintDither(SHORT *p) override { return Out(p, m_dither); }
    HRESULT put_PaintDither(SHORT v) override { return PutPaint(&m_dither, v, 1, 39); }
    HRESULT get_PaintScaling(SHORT *p) override { return Out(p, m_paintScaling); }
    // Neither property map lists id 40, so this value isn't saved with the control, and a new
    // control starts at 0.
    HRESULT put_PaintScaling(SHORT v) override { return PutPaint(&m_paintScaling, v, 2, 40); }

    // While UI-active the arrow keys go to the list; the container's site
    // translates the others.
    HRESULT TranslateAccelerator(MSG *msg) override {
        if (!msg) return S_FALSE;
        // The four arrow keys have consecutive codes from VK_LEFT to VK_DOWN. With no list window
        // they go to the site like other keys.
        if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->wParam >= VK_LEFT &&
            msg->wParam <= VK_DOWN && m_list) {
            // Sent to the list window itself, so the key passes through ListProc and raises its
            // event on the way. S_OK then tells the container that the message is used up;
            // otherwise it would be dispatched a second time.
            SendMessageA(m_list, msg->message, msg->wParam, msg->lParam);
            return S_OK;
        }
        IOleClientSite *site = nullptr;
        if (FAILED(GetClientSite(&site)) || !site) return S_FALSE;
        IOleControlSite *control = nullptr;
        HRESULT hr = S_FALSE;
        if (SUCCEEDED(site->QueryInterface(IID_IOleControlSite, reinterpret_cast<void **>(&control))) && control) {
            // The site expects the modifiers as bits: 1 for Shift, 2 for Ctrl and 4 for Alt, so
            // Ctrl+Shift gives 3. A negative key state means the key is down.
            const DWORD keys = (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
                               (GetKeyState(VK_MENU) < 0 ? 4 : 0);
            hr = control->TranslateAccelerator(msg, keys);
            control->Release();
        }
        site->Release();
        return hr;
    }

    // ---- browsing ----
    HRESULT MapPropertyToPage(DISPID id, CLSID *p) override {
        if (!p) return E_POINTER;
        *p = IID_NULL;
        switch (id) {
        case 3: case 4: case 5: case 6: case 16: case 17: case 28: case 32: case 36: case 38: case 39:
            return E_INVALIDARG; // edited in place
        // These ten are just the properties that YxLstOCXProp edits: its four lists, four edits
        // and two check boxes. A control added to the page needs its id here as well.
        case 1: case 2: case 7: case 8: case 11: case 12: case 13: case 14: case 15: case 18:
            *p = CLSID_YxLstOCXProp;
            return S_OK;
        case 9: case 10: case -501: case -503: case -513: *p = CLSID_StockColorPage; return S_OK;
        case -512: *p = CLSID_StockFontPage; return S_OK;
        default: return PERPROP_E_NOPAGEAVAILABLE;
        }
    }

    // The superclass's procedure: the control sees the list's messages first.
    static LRESULT CALLBACK ListProc(HWND h, UINT m, WPARAM w, LPARAM l) {
        // The control's pointer comes with the creation parameter and is stored at the earliest
        // message that carries it. A message that arrives before finds the slot at zero and goes
        // straight to the list's procedure.
        if (m == WM_NCCREATE) {
            const auto *cs = reinterpret_cast<const CREATESTRUCTA *>(l);
            SetWindowLongPtrA(h, kControlSlot, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        }
        auto *self = reinterpret_cast<ImgListCtrl *>(GetWindowLongPtrA(h, kControlSlot));
        LRESULT r = 0;
        // While the window is being created m_list isn't assigned yet, so the creation messages
        // raise no events. After OnDeactivated has cleared m_list, the last messages of a dying
        // window bypass the control too.
        if (self && self->m_list == h && self->ListMessage(h, m, w, l, &r)) return r;
        return CallWindowProcA(g_listProc, h, m, w, l);
    }

protected:
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlImgList) return static_cast<IYorlImgList *>(this);
        return ControlQueryItf(iid);
    }
    // The extent first, then the map.
    void DoPropExchange(YxPropExchange &px) override {
        SIZEL ext{};
        YxComControl::GetExtent(DVASPECT_CONTENT, &ext);
        ULONG cx = ULONG(ext.cx), cy = ULONG(ext.cy);
        VARIANT def;
        VariantInit(&def);
        def.vt = VT_UI4;
        def.ulVal = cx;
        // The current extent is the default for a missing value. On loading, the extent is set
        // only if both halves were found, so a width without its height changes nothing.
        const bool gotX = px.Prop(u"_cx", VT_UI4, &cx, &def);
        def.ulVal = cy;
        const bool gotY = px.Prop(u"_cy", VT_UI4, &cy, &def);
        if (px.Loading() && gotX && gotY) {
            SIZEL s{LONG(cx), LONG(cy)};
            YxComControl::SetExtent(DVASPECT_CONTENT, &s);
        }
        // The map's order counts on loading: ScaleMode comes before the item sizes because those
        // are saved in its units and turned into pixels as they are put. The values go through the
        // interface's own setters, so their range checks and messages to the list apply.
        yxctl::ExchangeMap(static_cast<IYorlImgList *>(this), kPropertyMap, px);
        ExchangeFont(px);
        // When a control with a live list is loaded, the sink has to follow to the font just read,
        // and the list needs the new font handle.
        if (px.Loading() && m_list) {
            AttachFont();
            SendLayout();
        }
        yxctl::ExchangeMap(static_cast<IYorlImgList *>(this), kPropertyMapRest, px);
    }
    std::vector<CLSID> PropertyPages() override { return {CLSID_YxLstOCXProp, CLSID_StockColorPage, CLSID_StockFontPage}; }
    bool OnGetDisplayString(DISPID id, std::u16string *out) override {
        const Choices *c = ChoicesOf(id);
        LONG v = 0;
        if (!c || !Current(id, &v)) return false;
        // A value without an entry, such as mouse pointer 20, has no text, and false leaves the
        // display to the caller. Scale mode 3 finds "3 - Pixel".
        for (const Choice &ch : c->list)
            if (ch.value == v) {
                *out = ch.text;
                return true;
            }
        return false;
    }
    bool OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *out) override {
        const Choices *c = ChoicesOf(id);
        if (!c) return false;
        // The cookie is the value itself, not its position. OnGetPredefinedValue can therefore
        // turn it back into a variant without a look at the list.
        for (const Choice &ch : c->list) out->push_back({ch.text, DWORD(ch.value)});
        return true;
    }
    bool OnGetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) override {
        if (!ChoicesOf(id)) return false;
        VariantInit(out);
        // The two Boolean properties need a real VT_BOOL, where true is -1; their cookie for true
        // is 1.
        if (id == 1 || id == 18) {
            out->vt = VT_BOOL;
            out->boolVal = cookie ? VARIANT_TRUE : VARIANT_FALSE;
        } else {
            out->vt = VT_I4;
            out->lVal = LONG(cookie);
        }
        return true;
    }
    void OnActivated() override {
        // The list comes first and gets its layout, font included, while it is made. The sink then
        // only has to report later changes of the font.
        MakeList();
        AttachFont();
    }
    // the window goes: so does the ear on the font
    void OnDeactivated() override {
        DetachFont();
        // From here on the setters only store their values, until the next activation makes a new
        // list from them. The items lived in the old window and aren't carried over.
        m_list = nullptr;
    }
    void OnSizeChanged() override {
        if (m_list) {
            const SIZE s = ControlSize();
            // The new size also reaches ListMessage as WM_SIZE, which derives the scale again and
            // raises the Resize event.
            SetWindowPos(m_list, nullptr, 0, 0, s.cx, s.cy, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
            RedrawWindow(m_list, nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
        }
    }
    void OnFontChanged() override { SendLayout(); }
    // The control window passes the list messages through.
    bool OnWindowMessage(UINT m, WPARAM w, LPARAM l, LRESULT *r) override {
        // Send addresses the control window, so this is where the control's own settings and a
        // program's direct messages reach the list. They go to the list's procedure without
        // passing ListProc. The two selection notices are left out, because ListMessage turns them
        // into events when they arrive at the list.
        if (m >= WM_USER + 1 && m <= WM_USER + 35 && m != YIL_ITEMSELECTED && m != YIL_ITEMUNSELECTED) {
            *r = m_list ? CallWindowProcA(g_listProc, m_list, m, w, l) : 0;
            return true;
        }
        return false;
    }

private:
    // The value a browsed property shows (Booleans as 0 or 1).
    bool Current(DISPID id, LONG *v) const {
        // Takes the values from the members, so it answers without a window too. Its cases cover
        // the same ids as BrowseTable.
        switch (id) {
        case 1: *v = m_errors.Enabled() ? 1 : 0; return true;
        case 18: *v = m_opt.bDisplayText ? 1 : 0; return true;
        case 2: *v = m_scale.Mode(); return true;
        case 7: *v = m_sel.nAllowSelection; return true;
        case 8: *v = m_sel.nSelectionStyle; return true;
        case 15: *v = m_scroll; return true;
        case 38: *v = m_bitonal; return true;
        case 39: *v = m_dither; return true;
        case 40: *v = m_paintScaling; return true;
        case -520: *v = m_appearance; return true;
        case -504: *v = m_borderStyle; return true;
        case -521: *v = m_pointer; return true;
        default: return false;
        }
    }
    // Without a window the answer is 0, which callers read as a count of nothing or as a status
    // other than the success value 1.
    LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) { return Window() ? SendMessageA(Window(), m, w, l) : 0; }
    template <class T, class V> static HRESULT Out(T *p, V v) {
        if (!p) return E_POINTER;
        *p = T(v);
        return S_OK;
    }
    HRESULT Status(int s, SHORT *r) {
        // The result is preset so that the caller's variable is defined on each path; the pointer
        // itself may be null.
        if (r) *r = 0;
        return m_errors.Return(s, r);
    }
    void Changed(DISPID id) {
        SetModified();
        PropertyChanged(id);
    }
    void Redraw() {
        // Paints at once instead of at the next idle moment. The flag for children is needed
        // because the visible content is in the list, a child of this window.
        if (Window()) RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    HRESULT Count(UINT m, LONG *p, bool guarded) {
        // The counts are refused outside run time before the pointer is looked at.
        if (HRESULT hr = yxctl::RunTimeOnly(*this, kControlClass, yxctl::Member::Get); FAILED(hr)) return hr;
        return Out(p, guarded && !m_list ? 0 : LONG(Send(m)));
    }
    HRESULT PutUser(yxctl::ControlScale::Part part, FLOAT v, DISPID id) {
        // Nothing is sent to the list: item sizes are stored in pixels, so a new user scale
        // changes only how they are read and put, not how they look.
        m_scale.PutUser(part, v);
        SetModified();
        PropertyChanged(id);
        return S_OK;
    }
    HRESULT PutSelection(int32_t *slot, SHORT v, DISPID id, bool notifyFirst) {
        if (v < 0 || v > 2) return m_errors.Return(-13);
        *slot = v;
        SetModified();
        if (notifyFirst) PropertyChanged(id);
        if (m_list) {
            SendSelection();
            Redraw();
        }
        if (!notifyFirst) PropertyChanged(id);
        return S_OK;
    }
    // Converts on each read, so after a change of scale mode the same stored pixels come back in
    // the new units.
    HRESULT GetSize(int32_t pixels, yxcom::Axis axis, FLOAT *p) {
        return Out(p, m_scale.PixelsToScale(pixels, true, axis));
    }
    // Sizes of at most `floor` pixels are ignored.
    HRESULT PutSize(int32_t *slot, yxcom::Axis axis, FLOAT v, LONG floor, DISPID id) {
        if (v < 0) return m_errors.Return(-13);
        const LONG px = m_scale.ScaleToPixels(v, true, axis);
        // Too small a size is dropped with S_OK and no notice, while a negative one is an error.
        // In pixel mode an item width of 9 changes nothing and a width of 10 is stored.
        if (px <= floor) return S_OK;
        *slot = px;
        SetModified();
        PropertyChanged(id);
        SendLayout();
        return S_OK;
    }
    HRESULT PutPaint(SHORT *slot, SHORT v, SHORT max, DISPID id) {
        if (v < 0 || v > max) return m_errors.Return(-13);
        *slot = v;
        SetModified();
        // The value isn't sent as a message. The redraw triggers WM_PAINT, where PaintFlags
        // collects it for the list.
        if (m_list) Redraw();
        PropertyChanged(id);
        return S_OK;
    }
    HRESULT InsertItem(LONG bmp, BSTR text, LONG data, LONG index, SHORT *r) {
        if (r) *r = 0;
        if (bmp <= 0) return m_errors.Return(-2, r);
        // only values the hand-over table knows are read
        yxcom::HandOverView view;
        if (yxcom::OpenHandOver(bmp, &view) != 1) return m_errors.Return(-13, r);
        const std::string ansi = Ansi(text);
        // A null text stays null in the record instead of becoming an empty string. Both the text
        // and the bitmap are borrowed until the list has answered.
        YILITEM rec{28, 0, view.Bitmap(), text ? const_cast<char *>(ansi.c_str()) : nullptr, data, 0, 0};
        const int s = index < 0 ? int(Send(YIL_APPENDITEM, 0, reinterpret_cast<LPARAM>(&rec)))
                                : int(Send(YIL_INSERTITEM, WPARAM(index), reinterpret_cast<LPARAM>(&rec)));
        return Status(s, r);
    }

    // Joins the three paint settings into one set of flags. With all three at 0 the result is
    // 0x21; bitonal scaling 2, dither 1 and paint scaling 2 give 0x10 | 0x400 = 0x410.
    uint32_t PaintFlags() const {
        uint32_t f = m_bitonal == 1 ? 0x40 : m_bitonal == 2 ? 0x10 : 0;
        if (m_dither != 1) f |= 0x21;
        if (m_paintScaling == 1) f |= 0x200;
        if (m_paintScaling == 2) f |= 0x400;
        return f;
    }
    void AttachFont() {
        // Detaching first makes repeated calls harmless: there is at most one connection, and it
        // belongs to the current font.
        DetachFont();
        IDispatch *font = nullptr;
        if (FAILED(GetFont(&font)) || !font) return;
        IConnectionPointContainer *cpc = nullptr;
        if (SUCCEEDED(font->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc))) && cpc) {
            if (SUCCEEDED(cpc->FindConnectionPoint(IID_IPropertyNotifySink, &m_fontPoint)) && m_fontPoint &&
                FAILED(m_fontPoint->Advise(&m_fontSink, &m_fontCookie))) {
                // If the connection fails, the point is given up again, so a non-null m_fontPoint
                // always stands for a live connection that DetachFont has to end.
                m_fontPoint->Release();
                m_fontPoint = nullptr;
            }
            cpc->Release();
        }
        font->Release();
    }
    void DetachFont() {
        if (!m_fontPoint) return;
        m_fontPoint->Unadvise(m_fontCookie);
        m_fontPoint->Release();
        m_fontPoint = nullptr;
        m_fontCookie = 0;
    }
    void SendSelection() {
        // A copy is sent, so nothing the list writes into the record can reach the stored
        // selection settings.
        YILSELOPTION s = m_sel;
        s.uStructSize = 16;
        Send(YIL_SETSELOPTION, 0, reinterpret_cast<LPARAM>(&s));
    }
    void SendLayout() {
        if (!m_list) return;
        m_opt.uStructSize = 36;
        // The handle is fetched for each send, because a font whose size or style has changed may
        // have a new one.
        m_opt.hFont = FontHandle();
        Send(YIL_SETITEMOPTION, 0, reinterpret_cast<LPARAM>(&m_opt));
    }
    void ApplyBorder() {
        if (!m_list) return;
        const LONG_PTR st = GetWindowLongPtrA(m_list, GWL_STYLE);
        SetWindowLongPtrA(m_list, GWL_STYLE, m_borderStyle ? (st | WS_BORDER) : (st & ~LONG_PTR(WS_BORDER)));
        Redraw();
    }
    static IDispatch *CopyPicture(IDispatch *pic) {
        // The picture is saved into a stream in memory and loaded back, which yields an object
        // independent of the caller's. Any failing step gives null.
        YxComPtr<IPicture> p;
        IStream *stream = nullptr;
        if (FAILED(pic->QueryInterface(IID_IPicture, p.out())) || !p ||
            FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
            return nullptr;
        IDispatch *copy = nullptr;
        LONG size = 0;
        LARGE_INTEGER zero{};
        // Saving leaves the stream at its end and loading reads from the current position, hence
        // the step back to the start.
        if (SUCCEEDED(p->SaveAsFile(stream, TRUE, &size)) && SUCCEEDED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)))
            OleLoadPicture(stream, size, TRUE, IID_IPictureDisp, reinterpret_cast<void **>(&copy));
        stream->Release();
        return copy;
    }
    // 99 and the values above 15 take the mouse icon.
    HCURSOR PointerCursor() const {
        // Indexed by the MousePointer value, so the order has to match the choices of that
        // property: 11 is the hourglass and gives IDC_WAIT. The limit of 16 in the test below is
        // the number of entries.
        static const LPCSTR kCursors[] = {IDC_ARROW,  IDC_ARROW,  IDC_CROSS,    IDC_IBEAM,  IDC_ARROW,   IDC_SIZEALL,
                                          IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZEWE, IDC_UPARROW, IDC_WAIT,
                                          IDC_NO,     IDC_APPSTARTING, IDC_HELP, IDC_SIZEALL};
        if (m_pointer >= 0 && m_pointer < 16) return LoadCursorA(nullptr, kCursors[m_pointer]);
        YxComPtr<IPicture> p;
        OLE_HANDLE h = 0;
        SHORT type = 0;
        // Only a picture of the icon type is used as a cursor; a bitmap gives null, and the
        // callers then leave the pointer as it is. The handle belongs to the picture, so it is
        // good only while m_mouseIcon is held.
        if (m_mouseIcon && SUCCEEDED(m_mouseIcon->QueryInterface(IID_IPicture, p.out())) && p &&
            SUCCEEDED(p->get_Type(&type)) && type == PICTYPE_ICON && SUCCEEDED(p->get_Handle(&h)))
            return reinterpret_cast<HCURSOR>(uintptr_t(h));
        return nullptr;
    }
    void SetPointer() {
        if (HCURSOR c = PointerCursor()) SetCursor(c);
    }

    void MakeList() {
        // Does nothing when there already is a list, so it can be called on each activation.
        if (m_list || !Window() || !RegisterSuperClass()) return;
        const SIZE s = ControlSize();
        // the list is made before it is known, so the control is its creation parameter
        m_list = CreateWindowExA(0, kSuperClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                 s.cx, s.cy, Window(), nullptr, nullptr, this);
        if (!m_list) return;
        SetWindowLongPtrA(Window(), GWL_EXSTYLE, GetWindowLongPtrA(Window(), GWL_EXSTYLE) & ~LONG_PTR(0x200));
        if (m_appearance)
            SetWindowLongPtrA(m_list, GWL_EXSTYLE, GetWindowLongPtrA(m_list, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
        // These have to follow the assignment of m_list: SendLayout and OnWindowMessage do nothing
        // for a control whose list isn't known yet.
        SendSelection();
        SendLayout();
        Send(YIL_SETSCROLLSTYLE, WPARAM(m_scroll));
        Send(YIL_SETBORDERCOLOR, 0, LPARAM(Translate(m_border)));
        Send(YIL_SETBACKCOLOR, 0, LPARAM(m_back));
        Send(YIL_ENABLEKEYBOARD, WPARAM(m_keyboard != 0));
        if (!AmbientUserMode()) AddSamples();
    }
    // Six items a designer sees, the third selected.
    void AddSamples() {
        for (int i = 0; i < 6; ++i) {
            struct_YORL_Bitmap bmp{};
            // A sample whose bitmap can't be made is left out, and the others still appear.
            if (Y_CreateBitmap(&bmp, 1, 8, 10, 24, 1, nullptr, 0, nullptr, 0) != 1) continue;
            Y_FillBitmap(&bmp, 0x3264EB);
            char text[24];
            std::snprintf(text, sizeof text, "Item# %d", i);
            YILITEM rec{28, 0, &bmp, text, 0, i == 2, 0};
            Send(YIL_APPENDITEM, 0, reinterpret_cast<LPARAM>(&rec));
            // The list has its own copy once the message returns, so the bitmap can go before the
            // next turn.
            Y_FreeBitmap(&bmp);
        }
    }

    // Returns true when the message is finished and *r holds the answer. With false, ListProc
    // hands it on to the list, so the events raised in those cases come before the list has acted.
    bool ListMessage(HWND h, UINT m, WPARAM w, LPARAM l, LRESULT *r) {
        // The halves are signed: with the mouse captured and left of the window, 0xFFFF has to
        // read as -1, not 65535.
        const LONG x = SHORT(LOWORD(l)), y = SHORT(HIWORD(l));
        const SHORT shift = SHORT((GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
                                  (GetKeyState(VK_MENU) < 0 ? 4 : 0));
        auto pass = [&] { return CallWindowProcA(g_listProc, h, m, w, l); };
        switch (m) {
        case WM_MOVE:
            *r = pass();
            m_scale.Rederive(ControlSize());
            return true;
        // The list handles the new size first, so a Resize handler finds both the list's layout
        // and the scale up to date.
        case WM_SIZE:
            *r = pass();
            m_scale.Rederive(ControlSize());
            _YorlImgListEventsFire::Resize(Events());
            return true;
        // The flags are handed over before each paint, directly to the list's procedure, which is
        // why the paint setters need no message of their own.
        case WM_PAINT: CallWindowProcA(g_listProc, h, YIL_SETDISPLAYFLAGS, 0, LPARAM(PaintFlags())); return false;
        case WM_HSCROLL:
        // Raised before the list moves, so a handler still sees the old position.
        case WM_VSCROLL: _YorlImgListEventsFire::Scroll(Events()); return false;
        case WM_MOUSEMOVE: {
            // One button is reported at most; the left wins when both are down.
            const SHORT b = (w & MK_LBUTTON) ? 1 : (w & MK_RBUTTON) ? 2 : 0;
            _YorlImgListEventsFire::MouseMove(Events(), b, shift, Px(x, false), Px(y, true));
            return false;
        }
        case WM_LBUTTONDOWN:
            _YorlImgListEventsFire::MouseDown(Events(), 1, shift, Px(x, false), Px(y, true));
            // Click follows the press at once and doesn't wait for the button to come up.
            _YorlImgListEventsFire::Click(Events());
            return false;
        case WM_LBUTTONUP: _YorlImgListEventsFire::MouseUp(Events(), 1, shift, Px(x, false), Px(y, true)); return false;
        case WM_RBUTTONDOWN:
            _YorlImgListEventsFire::MouseDown(Events(), 2, shift, Px(x, false), Px(y, true));
            return false;
        case WM_RBUTTONUP: _YorlImgListEventsFire::MouseUp(Events(), 2, shift, Px(x, false), Px(y, true)); return false;
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK: _YorlImgListEventsFire::DblClick(Events()); return false;
        case WM_KEYDOWN:
        case WM_KEYUP: {
            SHORT key = SHORT(w);
            if (m == WM_KEYDOWN) _YorlImgListEventsFire::KeyDown(Events(), &key, shift);
            else _YorlImgListEventsFire::KeyUp(Events(), &key, shift);
            return false;
        }
        case WM_CHAR: {
            SHORT ch = SHORT(w);
            _YorlImgListEventsFire::KeyPress(Events(), &ch);
            return false;
        }
        case WM_MOUSEACTIVATE:
            // a press on the running list makes the control UI-active, as a click on any control does
            if (AmbientUserMode() && !UIActive())
                DoVerb(OLEIVERB_UIACTIVATE, nullptr, nullptr, 0, GetParent(Window()), nullptr);
            return false;
        case WM_SETCURSOR:
            // Limited to the client area, so that scroll bars and borders keep their usual
            // pointers.
            if (AmbientUserMode() && m_pointer >= 0 && LOWORD(l) == HTCLIENT) {
                if (HCURSOR c = PointerCursor()) {
                    SetCursor(c);
                    *r = TRUE;
                    // Ends the message here; otherwise the list would set its own pointer over
                    // this one.
                    return true;
                }
            }
            return false;

        case YIL_ITEMSELECTED:
        case YIL_ITEMUNSELECTED: {
            const auto *sel = reinterpret_cast<const YILITEMSEL *>(l);
            // The index comes from the record when there is one, otherwise from the other
            // parameter.
            const LONG index = sel ? sel->nIndex : LONG(w);
            if (m == YIL_ITEMSELECTED) _YorlImgListEventsFire::ItemSelected(Events(), index);
            else _YorlImgListEventsFire::ItemUnSelected(Events(), index);
            *r = 1;
            return true;
        }
        default: return false;
        }
    }
    LONG Px(LONG v, bool vertical) const {
        return LONG(m_scale.PixelsToScale(v, false, vertical ? yxcom::Axis::Y : yxcom::Axis::X));
    }

    yxctl::MethodErrors m_errors;
    yxctl::ControlScale m_scale;
    HWND m_list = nullptr;
    VARIANT_BOOL m_keyboard = VARIANT_TRUE;
    COLORREF m_back = 0;
    OLE_COLOR m_border = 0, m_fore = 0;
    LONG m_borderStyle = 1, m_appearance = 1, m_pointer = 0;
    // The colour has blue in its high byte, so the default selection is blue.
    YILSELOPTION m_sel{16, YIL_SELECT_NONE, YIL_SELSTYLE_COLOR, 0xFF0000};
    YILITEMOPTION m_opt{36, 5, 5, 115, 115, 0, 1, 0, nullptr};
    SHORT m_scroll = 0, m_dither = 0, m_bitonal = 0, m_paintScaling = 0;
    IDispatch *m_mouseIcon = nullptr;
    // The callback holds a pointer to this control, which is sound only because the sink is a
    // member and dies with it.
    FontSink m_fontSink{[this] { SendLayout(); }};
    IConnectionPoint *m_fontPoint = nullptr;
    DWORD m_fontCookie = 0;
};

LRESULT CALLBACK ImgListCtrl_ListProc(HWND h, UINT m, WPARAM w, LPARAM l) { return ImgListCtrl::ListProc(h, m, w, l); }

HRESULT CreateControl(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<ImgListCtrl>(outer, iid, ppv); }

const yxcom::ClassRow kControlRow =
    yxctl::FamilyBControl("YorlImgList", u"Yorl ImageList Control (12.1)", u"YorlImgList.YorlImgListCtrl.121",
                          u"YorlImgList.YorlImgListCtrl", u"Apartment", yxctl::kMiscVisible);
const yxcom::ClassRow kItemRow =
    yxctl::FamilyBItem("YorlImageListItem", u"Yorl ImageList Item Class", u"YorlImageListItem.YorlImageListItem.121",
                       u"YorlImageListItem.YorlImageListItem", u"Apartment", "VER_ITEM");

const yxcom::ClassRow kPageRow = yxctl::FamilyBPage("YxLstOCXProp", u"Yorl ImageList Control Property page (12.1)",
                                                     u"YorlImgList.YorlImgListProp.121", "VER_PROP");

// One factory per class. The row of nulls ends the table, so new classes go above it.
const yxcom::ServerClass kClasses[] = {{&kControlRow, &CLSID_YorlImgList, CreateControl},
                                       {&kItemRow, &CLSID_YorlImageListItem, CreateItem},
                                       {&kPageRow, &CLSID_YxLstOCXProp, CreatePage},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YorlImgListLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
