// The DICOM control's property page: the two flags, the temporary folder and
// the preamble of every selected control.
#include "dicom.h"

#include "ctlpage.h"

namespace yxdicom {

namespace {

// These ids tie the dialog items to Fill and Write, so a value changed here changes in all three
// places together. The static labels use -1 because nothing addresses them.
enum : int { kErrors = 101, kConformance = 102, kTempPath = 103, kPreamble = 104 };
// Dispatch ids of the control's properties; they must match the control's interface.
constexpr DISPID kDispErrors = 1, kDispConformance = 2, kDispTempPath = 60, kDispPreamble = 62;

// The order matters: it is the tab order, and a label's access key moves the focus to the next
// control that can take it, so each label stands right before its edit field. The count in the
// template below must follow the number of entries.
const YxDialogItem kItems[] = {
    {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 7, 120, 10, kErrors, "BUTTON", "&EnableMethodErrors", nullptr},
    {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 21, 120, 10, kConformance, "BUTTON", "Enable&ConformanceStatus", nullptr},
    {WS_VISIBLE, 0, 7, 37, 50, 8, -1, "STATIC", "&Temp Path:", nullptr},
    {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 35, 170, 12, kTempPath, "EDIT", nullptr, nullptr},
    {WS_VISIBLE, 0, 7, 53, 50, 8, -1, "STATIC", "&Preamble:", nullptr},
    {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 51, 170, 12, kPreamble, "EDIT", nullptr, nullptr},
};
// tabbing enters the page's controls
const YxDialogTemplate kDialog = {WS_CHILD | DS_SETFONT, WS_EX_CONTROLPARENT, 0, 0, 240, 70, nullptr, 8, 0,
                                  "MS Sans Serif", 6, kItems};

// A VT_BOOL variant owns no memory, so the caller has nothing to clear.
VARIANT Bool(bool v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_BOOL;
    r.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return r;
}

class DicomPage final : public yxctl::PropertyPage {
public:
    static constexpr bool kAggregatable = false;
    explicit DicomPage(IUnknown *outer)
        : PropertyPage(outer, {&kDialog, u"General", {360, 110}, "yxdicom.hlp", 0}) {}

protected:
    DWORD DirtyStatus() const override { return PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE; }
    // The page shows the values of the first selected control. A property that cannot be read
    // leaves its dialog item as it was.
    void Fill(HWND dialog, IDispatch *first) override {
        VARIANT v;
        if (SUCCEEDED(GetProp(first, kDispErrors, &v)) && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BOOL)))
            CheckDlgButton(dialog, kErrors, v.boolVal ? BST_CHECKED : BST_UNCHECKED);
        if (SUCCEEDED(GetProp(first, kDispConformance, &v)) && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BOOL)))
            CheckDlgButton(dialog, kConformance, v.boolVal ? BST_CHECKED : BST_UNCHECKED);
        for (auto [id, item] : {std::pair<DISPID, int>{kDispTempPath, kTempPath}, {kDispPreamble, kPreamble}}) {
            if (FAILED(GetProp(first, id, &v))) continue;
            if (v.vt == VT_BSTR) SetDlgItemTextA(dialog, item, Ansi(v.bstrVal).c_str());
            // Each round releases the text GetProp returned before v is used again.
            VariantClear(&v);
        }
    }
    // Works on the one object it is given and writes all four properties, whether or not the user
    // changed them.
    bool Write(HWND dialog, IDispatch *object) override {
        PutProp(object, kDispErrors, Bool(IsDlgButtonChecked(dialog, kErrors) == BST_CHECKED));
        PutProp(object, kDispConformance, Bool(IsDlgButtonChecked(dialog, kConformance) == BST_CHECKED));
        for (auto [id, item, most] : {std::tuple<DISPID, int, int>{kDispTempPath, kTempPath, 259},
                                      {kDispPreamble, kPreamble, 127}}) {
            char text[260] = {};
            // The size passed includes the terminator: 259 + 1 fills the 260-byte buffer exactly,
            // and 127 + 1 limits the preamble to 127 characters. Longer input is cut.
            GetDlgItemTextA(dialog, item, text, most + 1);
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_BSTR;
            v.bstrVal = Wide(text);
            PutProp(object, id, v);
            // The variant owns the string from Wide, so it is freed here, after PutProp has used
            // it.
            VariantClear(&v);
        }
        return true;
    }
};

} // namespace

HRESULT CreatePage(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<DicomPage>(outer, iid, ppv); }

} // namespace yxdicom
