// The control's three property pages (file dialog, general, window level):
// dialogs kept as data, filled from the first selected control and applied
// to every selected control through its own interface.
#include "dialogs.h"

#include "ctlpage.h"

#include <utility>

namespace yxcomdlg {

// identifiers of our own, generated once
const CLSID CLSID_YxRasDlgProp = {0xE538C678, 0xBEA8, 0x4FE9, {0xB2, 0x70, 0xEB, 0xD8, 0x83, 0xA5, 0xEE, 0xA7}};
// kClasses in module.cpp registers the pages under these values. A changed value is a new class to
// COM, and existing registrations would no longer lead to the page.
const CLSID CLSID_YxRasDlgProp2 = {0x5DDA346B, 0x72D1, 0x4296, {0x8F, 0xA6, 0xA0, 0x25, 0x40, 0xF8, 0x21, 0x6D}};
const CLSID CLSID_YxRasDlgProp3 = {0x8E3FB605, 0x39D9, 0x41DB, {0xB9, 0x36, 0x7F, 0x17, 0xA4, 0x0A, 0x9B, 0x9A}};

// The module's string table: the pages' titles and doc strings (the help
// files, 103, 108 and 113, have no strings).
const char16_t *ModuleString(int id) {
    // A page passes three ids, for title, help file and doc string. The file page's 102, 103 and
    // 104 give the same text, null, and the same text again. Null means "no string" to TaskString,
    // not an error.
    switch (id) {
    case 102:
    case 104: return u"File Dialog Properties";
    case 107: return u"General";
    case 109: return u"General Properties";
    case 112: return u"WindowLevel";
    case 114: return u"WindowLevel Properties";
    default: return nullptr;
    }
}

namespace {

// A label takes no focus, so the letter after & moves the focus to the next control that can take
// it. Each label must therefore stay directly before its edit field in the item arrays.
constexpr DWORD kLabel = WS_VISIBLE | SS_RIGHT;
// ES_AUTOHSCROLL lets the user type past the visible width; without it a long filter or path would
// stop at the right edge.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// The automatic style flips the mark on a click by itself, so the pages only set the state in Fill
// and read it in Write.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

// 106: the file dialogs' texts and flags
const YxDialogItem kFileItems[] = {
    {kLabel, 0, 7, 9, 80, 8, -1, "STATIC", "&File Dialog Flags:", nullptr},
    {kEdit, 0, 92, 7, 172, 12, 5002, "EDIT", nullptr, nullptr},
    {kLabel, 0, 7, 25, 80, 8, -1, "STATIC", "&Dialog Title:", nullptr},
    {kEdit, 0, 92, 23, 172, 12, 5003, "EDIT", nullptr, nullptr},
    {kLabel, 0, 7, 41, 80, 8, -1, "STATIC", "File&Name:", nullptr},
    {kEdit, 0, 92, 39, 172, 12, 5004, "EDIT", nullptr, nullptr},
    {kLabel, 0, 7, 57, 80, 8, -1, "STATIC", "FileOpen Fi&lter:", nullptr},
    {kEdit, 0, 92, 55, 172, 12, 5005, "EDIT", nullptr, nullptr},
    {kLabel, 0, 7, 73, 80, 8, -1, "STATIC", "Filter Inde&x:", nullptr},
    {kEdit, 0, 92, 71, 172, 12, 5006, "EDIT", nullptr, nullptr},
    {kLabel, 0, 7, 89, 80, 8, -1, "STATIC", "&Initial Directory:", nullptr},
    {kEdit, 0, 92, 87, 172, 12, 5007, "EDIT", nullptr, nullptr},
};
// 111: the option flags and the three switches
const YxDialogItem kGeneralItems[] = {
    {kLabel, 0, 7, 9, 60, 8, -1, "STATIC", "&UIFlags:", nullptr},
    {kEdit, 0, 72, 7, 120, 12, 5000, "EDIT", nullptr, nullptr},
    {kCheck, 0, 72, 27, 120, 10, 5001, "BUTTON", "Show &Help Button", nullptr},
    {kCheck, 0, 72, 43, 120, 10, 5008, "BUTTON", "&Preview Enabled", nullptr},
    {kCheck, 0, 72, 59, 120, 10, 202, "BUTTON", "Enable &Method Errors", nullptr},
};
// 116: the window-level range
const YxDialogItem kLevelItems[] = {
    {kLabel, 0, 7, 9, 60, 8, -1, "STATIC", "&LowBit:", nullptr},
    {kEdit, 0, 72, 7, 80, 12, 203, "EDIT", nullptr, nullptr},
    {kLabel, 0, 7, 25, 60, 8, -1, "STATIC", "&HighBit:", nullptr},
    {kEdit, 0, 72, 23, 80, 12, 204, "EDIT", nullptr, nullptr},
    {kLabel, 0, 7, 41, 60, 8, -1, "STATIC", "L&owLevel:", nullptr},
    {kEdit, 0, 72, 39, 80, 12, 205, "EDIT", nullptr, nullptr},
    {kLabel, 0, 7, 57, 60, 8, -1, "STATIC", "H&ighLevel:", nullptr},
    {kEdit, 0, 72, 55, 80, 12, 206, "EDIT", nullptr, nullptr},
};

// the frame's keyboard navigation enters the page's controls
#define YXDLG_PAGE(items)                                                                                              \
    {WS_CHILD | DS_SETFONT, WS_EX_CONTROLPARENT, 0, 0, 271, 105, nullptr, 8, 0, "MS Sans Serif",                     \
     static_cast<int>(sizeof items / sizeof items[0]), items}
// The macro takes the item count from the array's size, 12 here, so items can be added or removed
// without a second edit. Its argument must be a real array, since a pointer would give a wrong
// count.
const YxDialogTemplate kFileDialog = YXDLG_PAGE(kFileItems);
const YxDialogTemplate kGeneralDialog = YXDLG_PAGE(kGeneralItems);
const YxDialogTemplate kLevelDialog = YXDLG_PAGE(kLevelItems);
#undef YXDLG_PAGE

// String ids rather than texts; ModuleString resolves them at each use.
struct PageText {
    int title, helpFile, docString;
};

// The receiver of a PROPPAGEINFO frees its strings with CoTaskMemFree, so a literal cannot be
// handed out directly. The length counts the terminator: "General" takes 8 units, 16 bytes. A null
// source or a failed allocation gives null.
LPOLESTR TaskString(const char16_t *s) {
    if (!s) return nullptr;
    const size_t n = std::char_traits<char16_t>::length(s) + 1;
    auto *p = static_cast<LPOLESTR>(CoTaskMemAlloc(n * sizeof(OLECHAR)));
    if (p) std::char_traits<char16_t>::copy(p, s, n);
    return p;
}

// A null or empty value leaves the field as it is, and the templates give the edit fields no
// initial text.
void SetText(HWND dialog, int item, BSTR v) {
    if (v && SysStringLen(v)) SetDlgItemTextA(dialog, item, yxctl::Ansi(v).c_str());
}

// At most most characters of an edit field, as a new BSTR.
BSTR FieldText(HWND dialog, int item, int most) {
    // One byte more than the limit, for the terminator that GetDlgItemTextA counts in its size: a
    // limit of 179 gives a buffer and a size of 180. The zero fill makes the result an empty
    // string if the call copies nothing.
    std::vector<char> text(static_cast<size_t>(most) + 1, '\0');
    GetDlgItemTextA(dialog, item, text.data(), most + 1);
    return yxctl::Wide(text.data(), static_cast<size_t>(most));
}

// A signed number, or the unsigned form the page shows (a negative value
// shown as 4294967295 comes back as -1 rather than 0).
LONG Signed(HWND dialog, int item) {
    // The signed reading fails on text that is no number and on values above 2147483647; only then
    // is the unsigned one tried. "-5" succeeds at once. An empty field fails both ways and comes
    // back as 0, so clearing a number field writes 0.
    BOOL ok = FALSE;
    const UINT v = GetDlgItemInt(dialog, item, &ok, TRUE);
    return static_cast<LONG>(ok ? v : GetDlgItemInt(dialog, item, nullptr, FALSE));
}
// the number cut to 16 bits, sign-extended
SHORT Cut(HWND dialog, int item) { return static_cast<SHORT>(static_cast<uint16_t>(Signed(dialog, item))); }
// COM's true is -1, not 1, so the button state cannot be passed on as it is.
VARIANT_BOOL Checked(HWND dialog, int item) {
    return IsDlgButtonChecked(dialog, item) == BST_CHECKED ? VARIANT_TRUE : VARIANT_FALSE;
}
void Check(HWND dialog, int item, VARIANT_BOOL v) { CheckDlgButton(dialog, item, v ? BST_CHECKED : BST_UNCHECKED); }
// The counterpart of Signed: flags with the top bit set are shown as a large positive number, so
// -2 appears as 4294967294 and Signed turns it back into -2.
void Unsigned(HWND dialog, int item, LONG v) { SetDlgItemInt(dialog, item, static_cast<UINT>(v), FALSE); }

// A page of the control: its texts from the module's string table, its
// size from its dialog, and the control's interface for each object.
class DlgPage : public yxctl::PropertyPage {
public:
    static constexpr bool kAggregatable = false;
    // The base is given a size of {0, 0} and no help file, because GetPageInfo below measures the
    // template and supplies all three strings itself.
    DlgPage(IUnknown *outer, const YxDialogTemplate *dialog, PageText text)
        : PropertyPage(outer, {dialog, ModuleString(text.title), {0, 0}, nullptr, 0}), m_dialog(dialog),
          m_text(text) {}

    // The dialog is measured before anything is written, so a failure leaves the caller's
    // structure untouched and no string allocated. After that the structure is cleared, which also
    // zeroes the fields not set here, and the strings belong to the caller.
    HRESULT GetPageInfo(PROPPAGEINFO *info) override {
        if (!info) return E_POINTER;
        SIZE size{};
        if (!m_dialog || !YxGetDialogTemplateSize(m_dialog, &size)) return E_UNEXPECTED;
        *info = PROPPAGEINFO{};
        info->cb = sizeof *info;
        info->size = size;
        info->pszTitle = TaskString(ModuleString(m_text.title));
        info->pszDocString = TaskString(ModuleString(m_text.docString));
        info->pszHelpFile = TaskString(ModuleString(m_text.helpFile));
        return S_OK;
    }

protected:
    // The dirty bit lets the frame enable its Apply button; the validate bit tells it that this is
    // a suitable moment to apply.
    DWORD DirtyStatus() const override { return PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE; }
    // The pointer's type picks the overload: with the control's own interface the inner call goes
    // to the page's Fill, not back to this one. An object without that interface leaves the fields
    // unfilled.
    void Fill(HWND dialog, IDispatch *first) override {
        IYorlRasterDlg *c = Control(first);
        if (!c) return;
        Fill(dialog, c);
        c->Release();
    }
    // The result is true for every object. One that lacks the interface is skipped, so the
    // remaining selected objects still get their values.
    bool Write(HWND dialog, IDispatch *object) override {
        if (IYorlRasterDlg *c = Control(object)) {
            Write(dialog, c);
            c->Release();
        }
        return true;
    }
    // The page classes implement these two. The interface pointer is borrowed for the call: the
    // callers above release it, so an implementation must not.
    virtual void Fill(HWND dialog, IYorlRasterDlg *c) = 0;
    virtual void Write(HWND dialog, IYorlRasterDlg *c) = 0;

private:
    // A non-null result carries a reference that the caller has to release. The object itself must
    // not be null.
    static IYorlRasterDlg *Control(IDispatch *object) {
        IYorlRasterDlg *c = nullptr;
        if (FAILED(object->QueryInterface(IID_IYorlRasterDlg, reinterpret_cast<void **>(&c)))) return nullptr;
        return c;
    }
    // Points at one of the constant templates above, which outlive every page, so nothing is
    // copied or freed.
    const YxDialogTemplate *m_dialog;
    PageText m_text;
};

// The four texts go through tables that pair an accessor with a control id, while the two numbers
// are handled apart. A new text property needs a row in both Fill and Write and an item in
// kFileItems.
class FilePage final : public DlgPage {
public:
    explicit FilePage(IUnknown *outer) : DlgPage(outer, &kFileDialog, {102, 103, 104}) {}

protected:
    void Fill(HWND d, IYorlRasterDlg *c) override {
        LONG v = 0;
        // A getter that fails leaves its field alone, so the initial 0 of v is never shown as if
        // it were the control's value.
        if (SUCCEEDED(c->get_FileDlgFlags(&v))) Unsigned(d, 5002, v);
        using Getter = HRESULT (IYorlRasterDlg::*)(BSTR *);
        // Only the first element spells out its type; the others are converted to it. The string
        // stays null when a getter fails, and may be null on success too, as get_FileName gives on
        // a new control. SetText and SysFreeString both accept that.
        for (auto [get, item] : {std::pair<Getter, int>{&IYorlRasterDlg::get_DialogTitle, 5003},
                                 {&IYorlRasterDlg::get_FileName, 5004},
                                 {&IYorlRasterDlg::get_Filter, 5005},
                                 {&IYorlRasterDlg::get_InitialDir, 5007}}) {
            BSTR s = nullptr;
            if (SUCCEEDED((c->*get)(&s))) SetText(d, item, s);
            SysFreeString(s);
        }
        if (SUCCEEDED(c->get_FilterIndex(&v))) Unsigned(d, 5006, v);
    }
    void Write(HWND d, IYorlRasterDlg *c) override {
        c->put_FileDlgFlags(Signed(d, 5002));
        using Putter = HRESULT (IYorlRasterDlg::*)(BSTR);
        struct Field {
            Putter put;
            int item, most;
        };
        // The last number limits how much of the field is read, without the terminator. An emptied
        // field is written as an empty text, so a property can be cleared here. The BSTR stays the
        // page's own and is freed after the call; a setter that keeps the text needs a copy.
        for (const Field &f : {Field{&IYorlRasterDlg::put_DialogTitle, 5003, 179},
                               Field{&IYorlRasterDlg::put_FileName, 5004, 259},
                               Field{&IYorlRasterDlg::put_Filter, 5005, 1023},
                               Field{&IYorlRasterDlg::put_InitialDir, 5007, 519}}) {
            BSTR s = FieldText(d, f.item, f.most);
            (c->*f.put)(s);
            SysFreeString(s);
        }
        // The index is a 16-bit property, so only the low half of the number is used: 65537 is
        // written as 1.
        c->put_FilterIndex(Cut(d, 5006));
    }
};

// UIFlags travels as a full 32-bit number and the three switches as check boxes. Control ids need
// not be consecutive, but each must match between kGeneralItems, Fill and Write.
class GeneralPage final : public DlgPage {
public:
    explicit GeneralPage(IUnknown *outer) : DlgPage(outer, &kGeneralDialog, {107, 108, 109}) {}

protected:
    void Fill(HWND d, IYorlRasterDlg *c) override {
        LONG v = 0;
        if (SUCCEEDED(c->get_UIFlags(&v))) Unsigned(d, 5000, v);
        VARIANT_BOOL b = VARIANT_FALSE;
        // The one variable serves three getters; each box is set only after its own getter
        // succeeded, so a value left from the previous one is not shown.
        if (SUCCEEDED(c->get_ShowHelpButton(&b))) Check(d, 5001, b);
        if (SUCCEEDED(c->get_PreviewEnabled(&b))) Check(d, 5008, b);
        if (SUCCEEDED(c->get_EnableMethodErrors(&b))) Check(d, 202, b);
    }
    void Write(HWND d, IYorlRasterDlg *c) override {
        c->put_UIFlags(Signed(d, 5000));
        c->put_ShowHelpButton(Checked(d, 5001));
        c->put_PreviewEnabled(Checked(d, 5008));
        // Written last, so the setters before it still run under the error setting the control had
        // when Apply was pressed.
        c->put_EnableMethodErrors(Checked(d, 202));
    }
};

// The two bit numbers are 16-bit properties. The two levels are read as 32-bit numbers but written
// through Cut: 70000 typed in the LowLevel field is stored as 4464.
class LevelPage final : public DlgPage {
public:
    explicit LevelPage(IUnknown *outer) : DlgPage(outer, &kLevelDialog, {112, 113, 114}) {}

protected:
    void Fill(HWND d, IYorlRasterDlg *c) override {
        SHORT s = 0;
        // The 16-bit value is widened with its sign before it is shown, so -1 appears as
        // 4294967295 and the cast in Write turns it back into -1.
        if (SUCCEEDED(c->get_LowBit(&s))) Unsigned(d, 203, s);
        if (SUCCEEDED(c->get_HighBit(&s))) Unsigned(d, 204, s);
        LONG v = 0;
        if (SUCCEEDED(c->get_LowLevel(&v))) Unsigned(d, 205, v);
        if (SUCCEEDED(c->get_HighLevel(&v))) Unsigned(d, 206, v);
    }
    void Write(HWND d, IYorlRasterDlg *c) override {
        c->put_LowBit(static_cast<SHORT>(Signed(d, 203)));
        c->put_HighBit(static_cast<SHORT>(Signed(d, 204)));
        c->put_LowLevel(Cut(d, 205));
        c->put_HighLevel(Cut(d, 206));
    }
};

} // namespace

// The page classes are local to this file, so these three functions, listed in kClasses, are the
// only way to make a page from outside.
HRESULT CreateFilePage(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<FilePage>(outer, iid, ppv); }
HRESULT CreateGeneralPage(IUnknown *outer, const IID &iid, void **ppv) {
    return YxComCreate<GeneralPage>(outer, iid, ppv);
}
HRESULT CreateLevelPage(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<LevelPage>(outer, iid, ppv); }

} // namespace yxcomdlg
