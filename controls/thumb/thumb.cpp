// The thumbnail browser control: the thumbnail library's folder walk turned
// into one ThumbnailEvent per file (the host sets ContinueBrowse to go on),
// and the thumbnail of a single file from the file engine.
#include "thumb.h" // before the libraries' headers, whose constants are macros

#include <yx/yxthumbnail.h>

#include "ctlframe.h"
#include "ctlpage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The walk's callback, given to Y_BrowseDir with the control as user data.
YX_EXTERN_C YX_EXPORT int BrowseDirCallback(struct_YORL_Bitmap *pThumbnail, char *pszFile,
                                            struct_file_information *pInfo, int nStatus, int nPercent,
                                            void *pUserData);

namespace {

using yxctl::Member;

const yxctl::ControlClass kControlClass{&CLSID_YorlThumb, &IID_IYxTmbCtl};

const YxComControl::Info kInfo = {&CLSID_YorlThumb, &YxComCoClass_YorlThumb, &IID_IYxTmbCtl,
                                  &DIID__YxTmbOcxEvents, u"YorlThumb.YorlThumbCtrl.121",
                                  yxctl::kMiscInvisible, 32, 32};

// The same id stands as a literal 2 in kPropertyMap, in the property page and in GetDisplayString,
// so a change here has to be made there too.
constexpr DISPID kDispEnableMethodErrors = 2;

// The properties DoPropExchange hands to ExchangeMap. The ids must agree with those the put
// methods pass on and those the property page uses. ContinueBrowse (3) and the ids 28 to 31 are
// not in the table, so that call leaves them out.
const yxctl::MapEntry kPropertyMap[] = {
    {u"EnableMethodErrors", 2, VT_BOOL},
    {u"Filter", 4, VT_BSTR},
    {u"ThumbnailWidth", 5, VT_I2},
    {u"ThumbnailHeight", 6, VT_I2},
    {u"ThumbnailBitsPerPixel", 7, VT_I2},
    {u"MaintainAspect", 8, VT_BOOL},
    {u"ForceSize", 9, VT_BOOL},
    {u"LoadStamp", 11, VT_BOOL},
    {u"Resample", 12, VT_BOOL},
    {u"StopOnError", 13, VT_BOOL},
    {u"ThumbnailBackgroundColor", 10, VT_I4},
    {u"IncludeSubDirectories", 26, VT_BOOL},
    {u"ExpandMultipage", 27, VT_BOOL},
};

using yxctl::Ansi;
using yxctl::Translate;
using yxctl::Out;
using yxctl::Wide;

// 16 to 400, or 0 or -1 (the library's own size)
bool SizeValue(SHORT v) { return v == 0 || v == -1 || (v >= 16 && v <= 400); }
// The accepted depths are the same set as kBitsChoices, so whatever the page's list offers passes
// put_ThumbnailBitsPerPixel. Extend the two together.
bool BitsValue(SHORT v) { return (v >= 0 && v <= 8) || v == 12 || v == 16 || v == 24 || v == 32; }
// a size pair the walk may use: either a free size, or both in range
bool SizePair(SHORT w, SHORT h) {
    const auto free = [](SHORT v) { return v == 0 || v == -1; };
    // One free side is enough to skip the range check on the other: (0, 80) and (-1, 80) pass
    // here, while (80, 10) falls through to the range test and fails on the height.
    if (free(w) || free(h)) return true;
    return w >= 16 && w <= 400 && h >= 16 && h <= 400;
}

// ---- the property page ------------------------------------------------------------

const CLSID CLSID_YorlThumbProp = {0x5B0E2C61, 0x8D4F, 0x4E07, {0x9A, 0x3E, 0x61, 0xC2, 0x7D, 0x18, 0xB4, 0x95}};

// These ids tie the rows of kPageItems to the lookups in Fill and Write. The labels there carry
// -1, as no code looks them up.
enum PageControl {
    kErrorsCheck = 201, kAspectCheck = 202, kFilterEdit = 203, kForceCheck = 204, kStampCheck = 205,
    kResampleCheck = 206, kStopCheck = 207, kWidthEdit = 209, kBitsList = 210, kSubDirsCheck = 211,
    kExpandCheck = 212, kHeightEdit = 213
};

// dialog 106
const YxDialogItem kPageItems[] = {
    {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 7, 110, 10, kErrorsCheck, "BUTTON", "&EnableMethodErrors", nullptr},
    {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 20, 110, 10, kAspectCheck, "BUTTON", "&MaintainAspect", nullptr},
    {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 33, 110, 10, kForceCheck, "BUTTON", "&ForceSize", nullptr},
    {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 46, 110, 10, kStampCheck, "BUTTON", "&LoadStamp", nullptr},
    {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 59, 110, 10, kResampleCheck, "BUTTON", "&Resample", nullptr},
    {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 72, 110, 10, kStopCheck, "BUTTON", "&StopOnError", nullptr},
    {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 85, 110, 10, kSubDirsCheck, "BUTTON", "&IncludeSubdirectories", nullptr},
    {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 98, 110, 10, kExpandCheck, "BUTTON", "E&xpandMultipage", nullptr},
    {WS_VISIBLE | SS_LEFT, 0, 130, 8, 70, 8, -1, "STATIC", "Fil&ter:", nullptr},
    {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 200, 6, 64, 12, kFilterEdit, "EDIT", nullptr, nullptr},
    {WS_VISIBLE | SS_LEFT, 0, 130, 24, 70, 8, -1, "STATIC", "Thumbnail&Width:", nullptr},
    {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 200, 22, 64, 12, kWidthEdit, "EDIT", nullptr, nullptr},
    {WS_VISIBLE | SS_LEFT, 0, 130, 40, 70, 8, -1, "STATIC", "Thumbnail&Height:", nullptr},
    {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 200, 38, 64, 12, kHeightEdit, "EDIT", nullptr, nullptr},
    {WS_VISIBLE | SS_LEFT, 0, 130, 56, 70, 8, -1, "STATIC", "&BitsPerPixel:", nullptr},
    {WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 200, 54, 64, 90, kBitsList, "COMBOBOX", nullptr, nullptr},
};
// The item count is worked out from kPageItems, so a new row needs no second edit here, but it
// must fit the 271 by 112 dialog units.
const YxDialogTemplate kPageDialog = {WS_CHILD | DS_SETFONT, 0, 0, 0, 271, 112, nullptr, 8, 400, "MS Sans Serif",
                                      int(sizeof kPageItems / sizeof kPageItems[0]), kPageItems};

// Rising order with no duplicates. Fill adds the entries in this order and then selects by array
// index, so the position in the list and the index here must stay equal.
const int kBitsChoices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32};

// The boxes after the sizes and bits, in the order Apply writes them.
const struct {
    // Pairs a check box with the property it shows; Fill and Write both loop over the table. The
    // kErrorsCheck box is left out because Write has to put property 2 on its own, before and
    // after the rest.
    int control;
    DISPID id;
} kPageBoxes[] = {{kAspectCheck, 8}, {kForceCheck, 9},    {kStampCheck, 11}, {kResampleCheck, 12},
                  {kStopCheck, 13},  {kSubDirsCheck, 26}, {kExpandCheck, 27}};

// Moves values between the dialog and the object in both directions: Fill reads the properties
// into the fields, Write puts the fields back. It reaches the object only through IDispatch and
// DISPIDs, never through ThumbCtrl itself, so the literal ids here must follow the control's.
class YorlThumbProp final : public yxctl::PropertyPage {
public:
    static constexpr bool kAggregatable = false;
    explicit YorlThumbProp(IUnknown *outer) : PropertyPage(outer, {&kPageDialog, u"General", {542, 224}, "yxtmbocx.hlp", 0}) {}

protected:
    void Fill(HWND dialog, IDispatch *first) override {
        HWND bits = GetDlgItem(dialog, kBitsList);
        // The list is filled only while it is empty, so a second Fill on the same dialog does not
        // add the depths twice.
        if (SendMessageA(bits, CB_GETCOUNT, 0, 0) == 0)
            for (int b : kBitsChoices) {
                const LRESULT at = SendMessageA(bits, CB_ADDSTRING, 0, LPARAM(std::to_string(b).c_str()));
                // The depth travels as item data, so Write gets the number back without parsing
                // the text. The box has no CBS_SORT style, so entries stay in the order added:
                // index 9 holds 12.
                SendMessageA(bits, CB_SETITEMDATA, WPARAM(at), LPARAM(b));
            }
        const LONG wanted = Read(first, 7);
        int pick = 0; // a value not listed shows "0"
        // For a wanted depth of 24 the loop ends with pick at 11, the index of 24 in kBitsChoices
        // and so its place in the list.
        for (int i = 0; i < int(sizeof kBitsChoices / sizeof kBitsChoices[0]); ++i)
            if (kBitsChoices[i] == wanted) pick = i;
        SendMessageA(bits, CB_SETCURSEL, WPARAM(pick), 0);
        CheckDlgButton(dialog, kErrorsCheck, Read(first, 2) ? BST_CHECKED : BST_UNCHECKED);
        for (const auto &b : kPageBoxes) CheckDlgButton(dialog, b.control, Read(first, b.id) ? BST_CHECKED : BST_UNCHECKED);
        VARIANT v;
        if (SUCCEEDED(GetProp(first, 4, &v)) && v.vt == VT_BSTR) {
            SetDlgItemTextA(dialog, kFilterEdit, YxComAnsi(v.bstrVal, SysStringLen(v.bstrVal)).c_str());
            // The string in the variant belongs to this method after GetProp, so it is released
            // once the edit field has its ANSI copy.
            VariantClear(&v);
        }
        ShowNumber(dialog, kWidthEdit, first, 5);
        ShowNumber(dialog, kHeightEdit, first, 6);
    }
    // Errors off first, so a refused value answers its status rather than
    // raising; every put in the page's order; the first failure beeps,
    // takes the focus to its field and stops.
    bool Write(HWND dialog, IDispatch *object) override {
        auto fail = [&](int control) {
            MessageBeep(MB_ICONEXCLAMATION);
            SetFocus(GetDlgItem(dialog, control));
            return false;
        };
        if (FAILED(PutProp(object, 2, Boolean(false)))) return fail(kErrorsCheck);
        // One buffer serves the filter and then both sizes. GetDlgItemTextA always terminates the
        // text and cuts it at 259 characters.
        char text[260] = {};
        GetDlgItemTextA(dialog, kFilterEdit, text, sizeof text);
        VARIANT filter;
        VariantInit(&filter);
        filter.vt = VT_BSTR;
        filter.bstrVal = Wide(text);
        const HRESULT hr = PutProp(object, 4, filter);
        // Cleared before hr is looked at, so the string made by Wide is freed whether the put
        // succeeded or not.
        VariantClear(&filter);
        if (FAILED(hr)) return fail(kFilterEdit);
        // The casts give both pairs the same type, which the braced list needs. The width is put
        // before the height, and a failure on the width leaves the height unwritten.
        for (auto [control, id] : {std::pair{int(kWidthEdit), DISPID(5)}, std::pair{int(kHeightEdit), DISPID(6)}}) {
            GetDlgItemTextA(dialog, control, text, sizeof text);
            // Text that does not start with a number becomes 0, which SizeValue accepts as a free
            // size; "120" becomes 120.
            if (FAILED(PutProp(object, id, Short(SHORT(std::strtol(text, nullptr, 10)))))) return fail(control);
            // Reads the property back, so the field shows what the object now holds. If 500 was
            // typed and the control kept 80, the field returns to 80.
            ShowNumber(dialog, control, object, id);
        }
        HWND bits = GetDlgItem(dialog, kBitsList);
        const LRESULT at = SendMessageA(bits, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL answers -1 when nothing is selected; the depth is then 0 instead of the
        // item data of a row that does not exist.
        const SHORT b = at >= 0 ? SHORT(SendMessageA(bits, CB_GETITEMDATA, WPARAM(at), 0)) : 0;
        if (FAILED(PutProp(object, 7, Short(b)))) return fail(kBitsList);
        for (const auto &box : kPageBoxes)
            if (FAILED(PutProp(object, box.id, Boolean(IsDlgButtonChecked(dialog, box.control) == BST_CHECKED))))
                return fail(box.control);
        // The box's real value goes in last, because until here the property had to stay off for
        // the other puts.
        if (FAILED(PutProp(object, 2, Boolean(IsDlgButtonChecked(dialog, kErrorsCheck) == BST_CHECKED))))
            return fail(kErrorsCheck);
        return true;
    }

private:
    static VARIANT Boolean(bool on) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BOOL;
        v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
        return v;
    }
    static VARIANT Short(SHORT s) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I2;
        v.iVal = s;
        return v;
    }
    // Converts whatever type the property has to a LONG in place. A failed get or conversion
    // counts as 0, so such a property shows as an unchecked box or the number 0. A true flag comes
    // back as nonzero, not necessarily 1, so callers test it only for zero.
    static LONG Read(IDispatch *object, DISPID id) {
        VARIANT v;
        if (FAILED(GetProp(object, id, &v)) || FAILED(VariantChangeType(&v, &v, 0, VT_I4))) return 0;
        return v.lVal;
    }
    static void ShowNumber(HWND dialog, int control, IDispatch *object, DISPID id) {
        SetDlgItemTextA(dialog, control, std::to_string(Read(object, id)).c_str());
    }
};

HRESULT CreatePage(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<YorlThumbProp>(outer, iid, ppv); }

// ---- the control ------------------------------------------------------------------

class ThumbCtrl final : public YxComControl, public YxComDispatchImpl<IYxTmbCtl> {
public:
    static constexpr bool kAggregatable = false;
    // Allocates the initial filter, which the control owns from then on: put_Filter frees it when
    // replacing it and the destructor frees the last one.
    explicit ThumbCtrl(IUnknown *outer) : YxComControl(outer, kInfo), m_errors(kControlClass, VARIANT_TRUE) {
        m_filter = SysAllocString(u"*.*");
    }
    YX_COM_IUNKNOWN

    HRESULT BrowseDir(BSTR dir, SHORT *pRet) override {
        if (pRet) *pRet = 0;
        // Handle resets this flag before each event as well, so a value the host sets before
        // calling BrowseDir does not carry the walk past its first event.
        m_continue = VARIANT_FALSE;
        if (!dir) return m_errors.Return(-13, pRet);
        if (!SizePair(m_width, m_height)) return m_errors.Return(-11, pRet);
        // Checked before the walk starts because Handle copies each finished thumbnail into this
        // record.
        if (!m_bitmap.Record()) return m_errors.Return(-1, pRet);
        const COLORREF back = Translate(m_back);
        // Local copies, so their text stays put for the whole call. A ThumbnailEvent handler may
        // put Filter, which frees m_filter, without pulling the string away from the library.
        const std::string folder = Ansi(dir), filter = Ansi(m_filter);
        // Sizes and flags go in by value, so puts made by a handler during the walk do not change
        // these arguments; ContinueBrowse is the one property Handle reads back. The last argument
        // must be a ThumbCtrl pointer, since BrowseDirCallback casts it back to exactly that type.
        const int status = Y_BrowseDir(folder.c_str(), m_filter ? filter.c_str() : nullptr, m_width, m_height,
                                       m_bits, m_colorWord, Wide32(m_maintain), Wide32(m_force), back,
                                       Wide32(m_stamp), Wide32(m_resample), Wide32(m_stopOnError),
                                       Wide32(m_subDirs), Wide32(m_expand), m_maxDisk, m_maxMem,
                                       &BrowseDirCallback, this);
        // The library's success status is 1, not 0; anything else goes through m_errors to the
        // caller.
        if (status != 1) return m_errors.Return(status, pRet);
        // After a successful walk the control drops its copy of the last thumbnail. m_info is not
        // touched, so the Info properties still describe the last file.
        m_bitmap.Clear();
        return S_OK;
    }
    // Makes the same checks as BrowseDir, builds one thumbnail and passes it to Handle as a
    // finished file at 100 percent, so the host receives the same event as in a walk. Here
    // m_bitmap is not cleared at the end; the copy stays until the next finished file or
    // successful walk.
    HRESULT CreateThumbnailFromFile(BSTR file, LONG page, SHORT *pRet) override {
        if (pRet) *pRet = 0;
        if (!file) return m_errors.Return(-13, pRet);
        if (!SizePair(m_width, m_height)) return m_errors.Return(-11, pRet);
        if (!m_bitmap.Record()) return m_errors.Return(-1, pRet);
        // Filled by position, so the order of the values must match the order of the fields in
        // THUMBOPTIONS.
        THUMBOPTIONS options{m_width, m_height, m_bits, m_colorWord, Wide32(m_maintain), Wide32(m_force),
                             Translate(m_back), Wide32(m_stamp), Wide32(m_resample)};
        _LOADFILEOPTION load{};
        // The defaults must come first: called after the next line, this would overwrite the
        // requested page number.
        Y_GetDefaultLoadFileOption(&load);
        load.PageNumber = page;
        struct_file_information info{};
        struct_YORL_Bitmap thumbnail{};
        const std::string name = Ansi(file);
        const int status =
            Y_CreateThumbnailFromFile(name.c_str(), &thumbnail, &options, nullptr, nullptr, &load, &info);
        if (status != 1) return m_errors.Return(status, pRet);
        // Handle takes a plain char pointer, like the library's callback, so it gets a writable
        // copy instead of a cast on name.
        std::string writable = name;
        // The answer is not used, as there is no walk to go on with or stop.
        Handle(&thumbnail, writable.data(), &info, BROWSE_DONE, 100);
        // This method owns the thumbnail the library made. It can be freed now because Handle has
        // put its own copy in m_bitmap.
        Y_FreeBitmap(&thumbnail);
        return S_OK;
    }

    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override { return Out(p, m_errors.Enabled()); }
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override {
        // The value lives inside m_errors, while PutProperty needs a variable it can write to. The
        // local stands in for it, and whatever it holds afterwards is stored back.
        VARIANT_BOOL stored = m_errors.Enabled();
        yxctl::PutProperty<VARIANT_BOOL>(*this, stored, v ? VARIANT_TRUE : VARIANT_FALSE, kDispEnableMethodErrors);
        m_errors.SetEnabled(stored);
        return S_OK;
    }
    HRESULT get_ContinueBrowse(VARIANT_BOOL *p) override {
        if (HRESULT hr = yxctl::RunTimeOnly(*this, kControlClass, Member::Get); FAILED(hr)) return hr;
        return Out(p, m_continue);
    }
    // The host calls this from its ThumbnailEvent handler; Handle looks at the flag as soon as the
    // event returns. Reading the property is limited to run time, putting it is not.
    HRESULT put_ContinueBrowse(VARIANT_BOOL v) override { return Flag(m_continue, v, 3); }
    HRESULT get_Filter(BSTR *p) override {
        if (!p) return E_POINTER;
        *p = m_filter ? SysAllocStringLen(m_filter, SysStringLen(m_filter)) : nullptr;
        return S_OK;
    }
    HRESULT put_Filter(BSTR v) override {
        if (!v) return S_OK; // no string: the filter stays
        // Copied before the old filter is freed, so running out of memory leaves the property as
        // it was. The length is passed on, which keeps embedded null characters.
        BSTR copy = SysAllocStringLen(v, SysStringLen(v));
        if (!copy) return E_OUTOFMEMORY;
        SysFreeString(m_filter);
        m_filter = copy;
        SetModified();
        PropertyChanged(4);
        return S_OK;
    }
    HRESULT get_ThumbnailWidth(SHORT *p) override { return Out(p, m_width); }
    // Answers -11 for a bad size, the same status BrowseDir gives when SizePair refuses the two
    // sizes together.
    HRESULT put_ThumbnailWidth(SHORT v) override { return Checked(m_width, v, SizeValue(v), -11, 5); }
    HRESULT get_ThumbnailHeight(SHORT *p) override { return Out(p, m_height); }
    HRESULT put_ThumbnailHeight(SHORT v) override { return Checked(m_height, v, SizeValue(v), -11, 6); }
    HRESULT get_ThumbnailBitsPerPixel(SHORT *p) override { return Out(p, m_bits); }
    HRESULT put_ThumbnailBitsPerPixel(SHORT v) override { return Checked(m_bits, v, BitsValue(v), -13, 7); }
    HRESULT get_MaintainAspect(VARIANT_BOOL *p) override { return Out(p, m_maintain); }
    HRESULT put_MaintainAspect(VARIANT_BOOL v) override { return Flag(m_maintain, v, 8); }
    HRESULT get_ForceSize(VARIANT_BOOL *p) override { return Out(p, m_force); }
    HRESULT put_ForceSize(VARIANT_BOOL v) override { return Flag(m_force, v, 9); }
    HRESULT get_ThumbnailBackgroundColor(OLE_COLOR *p) override { return Out(p, m_back); }
    HRESULT put_ThumbnailBackgroundColor(OLE_COLOR v) override {
        yxctl::PutProperty<OLE_COLOR>(*this, m_back, v, 10);
        return S_OK;
    }
    HRESULT get_LoadStamp(VARIANT_BOOL *p) override { return Out(p, m_stamp); }
    HRESULT put_LoadStamp(VARIANT_BOOL v) override { return Flag(m_stamp, v, 11); }
    HRESULT get_Resample(VARIANT_BOOL *p) override { return Out(p, m_resample); }
    HRESULT put_Resample(VARIANT_BOOL v) override { return Flag(m_resample, v, 12); }
    HRESULT get_StopOnError(VARIANT_BOOL *p) override { return Out(p, m_stopOnError); }
    HRESULT put_StopOnError(VARIANT_BOOL v) override { return Flag(m_stopOnError, v, 13); }
    HRESULT get_IncludeSubDirectories(VARIANT_BOOL *p) override { return Out(p, m_subDirs); }
    HRESULT put_IncludeSubDirectories(VARIANT_BOOL v) override { return Flag(m_subDirs, v, 26); }
    HRESULT get_ExpandMultipage(VARIANT_BOOL *p) override { return Out(p, m_expand); }
    HRESULT put_ExpandMultipage(VARIANT_BOOL v) override { return Flag(m_expand, v, 27); }
    HRESULT get_MaxSizeDisk(LONG *p) override { return Out(p, m_maxDisk); }
    HRESULT put_MaxSizeDisk(LONG v) override {
        yxctl::PutProperty<LONG>(*this, m_maxDisk, v, 28);
        return S_OK;
    }
    HRESULT get_MaxSizeMem(LONG *p) override { return Out(p, m_maxMem); }
    HRESULT put_MaxSizeMem(LONG v) override {
        yxctl::PutProperty<LONG>(*this, m_maxMem, v, 29);
        return S_OK;
    }
    // the colour word: palette flags low, dither flags high
    HRESULT get_DitherFlags(SHORT *p) override { return RunTimeOut(p, SHORT(m_colorWord >> 16)); }
    HRESULT put_DitherFlags(SHORT v) override {
        // Replaces the upper half and keeps the lower: from the initial 0x00010005, a put of 2
        // gives 0x00020005.
        return Word((m_colorWord & 0xFFFFu) | (ULONG(uint16_t(v)) << 16), 30);
    }
    HRESULT get_PaletteFlags(SHORT *p) override { return RunTimeOut(p, SHORT(m_colorWord & 0xFFFFu)); }
    // The uint16_t cast stops a negative value from spreading its sign into the dither half: from
    // 0x00010005, a put of -1 gives 0x0001FFFF and not 0xFFFFFFFF.
    HRESULT put_PaletteFlags(SHORT v) override { return Word((m_colorWord & 0xFFFF0000u) | uint16_t(v), 31); }

    // the last file's information, read only (a put changes nothing)
    HRESULT get_InfoBits(SHORT *p) override { return RunTimeOut(p, SHORT(m_info.BitsPerPixel)); }
    HRESULT put_InfoBits(SHORT) override { return S_OK; }
    HRESULT get_InfoCompression(BSTR *p) override {
        if (HRESULT hr = yxctl::RunTimeOnly(*this, kControlClass, Member::Get); FAILED(hr)) return hr;
        if (!p) return E_POINTER;
        *p = Wide(m_info.Compression, sizeof m_info.Compression);
        return *p ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put_InfoCompression(BSTR) override { return S_OK; }
    HRESULT get_InfoFormat(SHORT *p) override { return RunTimeOut(p, SHORT(m_info.Format)); }
    HRESULT put_InfoFormat(SHORT) override { return S_OK; }
    HRESULT get_InfoWidth(SHORT *p) override { return RunTimeOut(p, SHORT(m_info.Width)); }
    HRESULT put_InfoWidth(SHORT) override { return S_OK; }
    HRESULT get_InfoHeight(SHORT *p) override { return RunTimeOut(p, SHORT(m_info.Height)); }
    HRESULT put_InfoHeight(SHORT) override { return S_OK; }
    HRESULT get_InfoTotalPages(SHORT *p) override { return RunTimeOut(p, SHORT(m_info.TotalPages)); }
    HRESULT put_InfoTotalPages(SHORT) override { return S_OK; }
    HRESULT get_InfoSizeDisk(LONG *p) override { return RunTimeOut(p, LONG(m_info.SizeDisk)); }
    HRESULT put_InfoSizeDisk(LONG) override { return S_OK; }
    HRESULT get_InfoSizeMem(LONG *p) override { return RunTimeOut(p, LONG(m_info.SizeMem)); }
    HRESULT put_InfoSizeMem(LONG) override { return S_OK; }
    HRESULT get_InfoXRes(SHORT *p) override { return RunTimeOut(p, SHORT(m_info.XResolution)); }
    HRESULT put_InfoXRes(SHORT) override { return S_OK; }
    HRESULT get_InfoYRes(SHORT *p) override { return RunTimeOut(p, SHORT(m_info.YResolution)); }
    HRESULT put_InfoYRes(SHORT) override { return S_OK; }
    HRESULT get_InfoPage(SHORT *p) override { return RunTimeOut(p, SHORT(m_info.PageNumber)); }
    HRESULT put_InfoPage(SHORT) override { return S_OK; }

    // Browsing: "True" or "False" for the flags.
    HRESULT GetDisplayString(DISPID id, BSTR *p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        VARIANT_BOOL v;
        switch (id) {
        case 2: v = m_errors.Enabled(); break;
        case 8: v = m_maintain; break;
        case 9: v = m_force; break;
        case 11: v = m_stamp; break;
        case 12: v = m_resample; break;
        case 13: v = m_stopOnError; break;
        case 26: v = m_subDirs; break;
        // For any other id the caller gets S_FALSE and a null string, so there is nothing to free.
        default: return S_FALSE;
        }
        *p = SysAllocString(yxctl::BoolText(v));
        return *p ? S_OK : E_OUTOFMEMORY;
    }

    // Each id in kPropertyMap has a page here: 10 goes to the stock colour page, the rest to the
    // control's own. Both pages must also be in the list PropertyPages returns.
    HRESULT MapPropertyToPage(DISPID id, CLSID *p) override {
        if (!p) return E_POINTER;
        *p = IID_NULL;
        switch (id) {
        case 2: case 4: case 5: case 6: case 7: case 8: case 9: case 11: case 12: case 13: case 26: case 27:
            *p = CLSID_YorlThumbProp;
            return S_OK;
        case 10: *p = CLSID_StockColorPage; return S_OK;
        default: return PERPROP_E_NOPAGEAVAILABLE; // 28-31 among them
        }
    }
    std::vector<CLSID> PropertyPages() override { return {CLSID_YorlThumbProp, CLSID_StockColorPage}; }

    // One file of the walk (or the single thumbnail): the event, and the
    // answer to the library.
    int Handle(struct_YORL_Bitmap *thumbnail, char *file, struct_file_information *info, int status, int percent) {
        // Reset for every file, so the host has to set ContinueBrowse in each event; a handler
        // that does nothing ends the walk.
        m_continue = VARIANT_FALSE;
        // This status is passed straight back, with no event and no change to the bitmap or the
        // file information.
        if (status == -100) return -100;
        LONG bitmap = 0;
        SHORT code = 0, shown = 0;
        if (status == BROWSE_DONE) {
            m_bitmap.Clear();
            if (thumbnail) {
                // The host is given the control's copy, not the library's bitmap, so it does not
                // depend on how long the caller keeps the original. The previous copy was dropped
                // just before, so a bitmap from an earlier event is no longer held here.
                const int copied = Y_CopyBitmap(m_bitmap.Record(), thumbnail);
                if (copied != 1) {
                    // The information is emptied so the Info properties do not go on describing an
                    // earlier file. The event carries no bitmap and the code 20000 - copied, for
                    // instance 20001 for -1, and the failed status is returned whatever the host
                    // sets.
                    m_info = {};
                    Fire(0, file, SHORT(20000 - copied), 0);
                    return copied;
                }
            }
            // Stored before the event fires, so a handler can already read the Info properties of
            // this file. Without info the earlier values stay.
            if (info) m_info = *info;
            if (thumbnail) bitmap = m_bitmap.Get();
        } else if (status == BROWSE_LOADING) {
            code = BROWSE_LOADING;
            shown = SHORT(percent);
        } else if (status == BROWSE_SKIPPED) {
            code = BROWSE_SKIPPED;
        } else {
            // Turns a negative status into a positive event code: -13 becomes 20013. The host gets
            // the status back as 20000 minus the code.
            code = SHORT(20000 - status);
        }
        Fire(bitmap, file, code, shown);
        // Must come after Fire, since the handler sets the flag while the event runs. 1 asks for
        // the next file, -100 ends the walk.
        return m_continue ? 1 : -100;
    }

protected:
    ~ThumbCtrl() override { SysFreeString(m_filter); }
    void *QueryItf(const IID &iid) override {
        // The control is dispatched through its dual interface, so both ids get the same pointer.
        // The cast matters because the class has several bases and a void pointer must already
        // point at the right one.
        if (iid == IID_IDispatch || iid == IID_IYxTmbCtl) return static_cast<IYxTmbCtl *>(this);
        return ControlQueryItf(iid);
    }
    void DoPropExchange(YxPropExchange &px) override { yxctl::ExchangeMap(static_cast<IYxTmbCtl *>(this), kPropertyMap, px); }
    // At design time a framed rectangle with the control's icon; nothing at run time.
    void OnDraw(HDC hdc, const RECT &bounds, const RECT &) override {
        if (AmbientUserMode()) return;
        // The previous pen and brush are kept and selected back at the end, so the container's
        // device context returns as it came. The null brush leaves the inside of the frame
        // unpainted.
        HGDIOBJ pen = SelectObject(hdc, GetStockObject(BLACK_PEN));
        HGDIOBJ brush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
        Rectangle(hdc, bounds.left, bounds.top, bounds.right, bounds.bottom);
        // the icon: two small framed pictures
        const COLORREF colors[] = {RGB(60, 120, 200), RGB(200, 160, 40)};
        for (int i = 0; i < 2; ++i) {
            HBRUSH b = CreateSolidBrush(colors[i]);
            // Two squares of 6 by 6 with a gap of 2: the first spans left + 2 to left + 8, the
            // second left + 10 to left + 16.
            RECT r{bounds.left + 2 + i * 8, bounds.top + 4, bounds.left + 8 + i * 8, bounds.top + 10};
            FillRect(hdc, &r, b);
            DeleteObject(reinterpret_cast<HGDIOBJ>(b));
        }
        SelectObject(hdc, brush);
        SelectObject(hdc, pen);
    }

private:
    static int32_t Wide32(VARIANT_BOOL v) { return int32_t(v); }
    // Shared by the getters that work only at run time: the mode check comes first, and its
    // failure is returned without writing to p.
    template <class T> HRESULT RunTimeOut(T *p, T v) {
        if (HRESULT hr = yxctl::RunTimeOnly(*this, kControlClass, Member::Get); FAILED(hr)) return hr;
        return Out(p, v);
    }
    // Stores any nonzero value as VARIANT_TRUE, so a host that passes 1 reads back -1.
    HRESULT Flag(VARIANT_BOOL &slot, VARIANT_BOOL v, DISPID id) {
        yxctl::PutProperty<VARIANT_BOOL>(*this, slot, v ? VARIANT_TRUE : VARIANT_FALSE, id);
        return S_OK;
    }
    // a refused value keeps the property and reports its status (no pRet)
    HRESULT Checked(SHORT &slot, SHORT v, bool ok, int status, DISPID id) {
        if (!ok) return m_errors.Return(status);
        yxctl::PutProperty<SHORT>(*this, slot, v, id);
        return S_OK;
    }
    // Both halves live in one word, so the caller passes the whole new word and the id says which
    // of the two properties changed.
    HRESULT Word(ULONG word, DISPID id) {
        yxctl::PutProperty<ULONG>(*this, m_colorWord, word, id);
        return S_OK;
    }
    // The name is a temporary string owned here and freed once the event returns, so a handler
    // that wants to keep it needs its own copy.
    void Fire(LONG bitmap, const char *file, SHORT code, SHORT percent) {
        BSTR name = Wide(file);
        _YxTmbOcxEventsFire::ThumbnailEvent(Events(), bitmap, name, code, percent);
        SysFreeString(name);
    }

    yxctl::MethodErrors m_errors;
    VARIANT_BOOL m_continue = VARIANT_FALSE;
    // Owned by the control. It can be null if the first allocation failed; get_Filter then returns
    // a null string and BrowseDir passes a null filter.
    BSTR m_filter = nullptr;
    SHORT m_width = 80, m_height = 80, m_bits = 24;
    // TRUE flags start as 1, as the stored form before the first put
    VARIANT_BOOL m_maintain = 1, m_force = 1, m_stamp = 1, m_resample = 1;
    VARIANT_BOOL m_stopOnError = VARIANT_FALSE, m_subDirs = VARIANT_FALSE, m_expand = VARIANT_FALSE;
    OLE_COLOR m_back = 0x808080;
    LONG m_maxDisk = 0, m_maxMem = 0;
    ULONG m_colorWord = 5u | (1u << 16); // fixed palette, BGR; Floyd-Steinberg
    yxctl::BitmapOwner m_bitmap;
    // Describes the last finished file. Loading, skipped and error reports leave it alone; only a
    // failed bitmap copy empties it.
    struct_file_information m_info{};
};

HRESULT CreateControl(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<ThumbCtrl>(outer, iid, ppv); }

// The versioned program id is the same text as in kInfo and must be changed in both places.
const yxcom::ClassRow kControlRow =
    yxctl::FamilyBControl("YorlThumb", u"Yorl Thumbnail Browser Control (12.1)", u"YorlThumb.YorlThumbCtrl.121",
                          u"YorlThumb.YorlThumbCtrl", u"Apartment", yxctl::kMiscInvisible);

const yxcom::ClassRow kPageRow = yxctl::FamilyBPage("YorlThumbProp", u"Yorl Thumbnail Browser Control Property page (12.1)",
                                                     u"YorlThumb.YorlThumbProp.121", "VER_PROP");

// Ties each registration row to its class id and create function. kServer receives only the
// pointer and no count, so the row of nulls has to stay last.
const yxcom::ServerClass kClasses[] = {{&kControlRow, &CLSID_YorlThumb, CreateControl},
                                       {&kPageRow, &CLSID_YorlThumbProp, CreatePage},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YorlThumbLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)

int BrowseDirCallback(struct_YORL_Bitmap *pThumbnail, char *pszFile, struct_file_information *pInfo, int nStatus,
                      int nPercent, void *pUserData) {
    // The user data is the pointer BrowseDir passed in, so this cast gives back the control whose
    // walk is running, and Handle's answer goes to the library unchanged.
    return static_cast<ThumbCtrl *>(pUserData)->Handle(pThumbnail, pszFile, pInfo, nStatus, nPercent);
}
