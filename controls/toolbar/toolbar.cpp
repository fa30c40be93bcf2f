// The floating tool bar control: one tool bar record of the tool bar library
// for the control's life, its window made on request, and each button press
// (or the window's closing) turned into one ToolBarButton event carrying a
// snapshot of the button.
#include "toolbar.h" // before the library's header, whose constants are macros

#include <yx/yxtoolbar.h>

#include "ctlframe.h"
#include "vectorlink.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

// The tool bar library's callback, registered by CreateToolbar with the control.
YX_EXTERN_C YX_EXPORT int ToolBarCB(HTOOLBAR hToolbar, int nButtonID, void *pData, void *pUser);

namespace {

using yxctl::Member;

// The class and interface pair handed to RunTimeOnly and MethodErrors, so errors are raised for
// the control. The next pair does the same for its buttons.
const yxctl::ControlClass kControlClass{&CLSID_YorlToolBar, &IID_IYorlToolBar};
const yxctl::ControlClass kButtonClass{&CLSID_YxToolBarButton, &IID_IYxToolBarButton};

const YxComControl::Info kInfo = {&CLSID_YorlToolBar, &YxComCoClass_YorlToolBar, &IID_IYorlToolBar,
                                  &DIID__YorlToolBarEvents, u"YorlToolBar.YorlToolBarCtrl.121",
                                  yxctl::kMiscInvisible, 32, 32};

// Has to stay equal to the number of the EnableMethodErrors row in kPropertyMap, since change
// notices and property browsing use this constant and persistence uses the table.
constexpr DISPID kDispEnableMethodErrors = 1;

// The properties that are saved, in the order a property bag receives them. The numbers are the
// dispatch IDs that MapPropertyToPage repeats in its own table, so a new row is needed there too.
// The button bitmap sizes are absent and are not saved.
const yxctl::MapEntry kPropertyMap[] = {
    {u"EnableMethodErrors", 1, VT_BOOL},
    {u"XPosition", 6, VT_I4},
    {u"YPosition", 7, VT_I4},
    {u"RowCount", 8, VT_I4},
};

// The placeholder picture of a new button: 18 x 17, 16 colours.
HBITMAP PlaceholderBitmap() {
    // BITMAPINFO has room for one colour, so a local struct puts all 16 palette entries right
    // behind the header, where CreateDIBSection expects them.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[16];
    } bi{};
    bi.h.biSize = sizeof bi.h;
    bi.h.biWidth = 18;
    bi.h.biHeight = 17;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = 4;
    for (int i = 0; i < 16; ++i) {
        // Multiplying by 17 spreads 0 to 15 over 0 to 255. RGBQUAD is ordered blue, green, red, so
        // entry 0 is pure red and entry 15, with 255, 255, 0, is cyan.
        const BYTE v = static_cast<BYTE>(i * 17);
        bi.colors[i] = {v, v, static_cast<BYTE>(255 - v), 0};
    }
    void *bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bm || !bits) return bm;
    // Rows are padded to 32 bits: 18 pixels of 4 bits are 72 bits, (72 + 31) / 32 is 3, and 3 * 4
    // gives 12 bytes, of which 9 hold pixels.
    const int stride = ((18 * 4 + 31) / 32) * 4;
    auto *p = static_cast<BYTE *>(bits);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 18; x += 2) {
            // Two pixels share a byte, the left one in the high half. At x = 14, y = 1 the indices
            // are 15 and 16 & 15 = 0, which gives 0xF0. The sum of x and y makes diagonal bands.
            const int a = (x + y) & 15, b = (x + 1 + y) & 15;
            p[y * stride + x / 2] = static_cast<BYTE>(a << 4 | b);
        }
    return bm;
}

// A zero-filled button record in locked global memory.
struct ButtonRecord {
    // Copies of this struct share one block and there is no destructor, so exactly one holder may
    // call Free. The bitmap named in the record is not freed with it and has to be deleted first.
    HGLOBAL mem = nullptr;
    _YBUTTONINFO *info = nullptr;
    static ButtonRecord Make() {
        ButtonRecord r;
        // GHND gives movable, zeroed memory, so hBitmap starts as null. The block stays locked
        // until Free, which keeps info valid for the whole life of the record.
        r.mem = GlobalAlloc(GHND, sizeof(_YBUTTONINFO));
        r.info = r.mem ? static_cast<_YBUTTONINFO *>(GlobalLock(r.mem)) : nullptr;
        // If the lock fails the block is given back, so a record has either both members set or
        // neither, and callers need to test just info.
        if (!r.info && r.mem) {
            GlobalFree(r.mem);
            r.mem = nullptr;
        }
        return r;
    }
    void Free() {
        if (!mem) return;
        GlobalUnlock(mem);
        GlobalFree(mem);
        mem = nullptr;
        info = nullptr;
    }
};

// Takes the handle by reference and sets it to null, so a second call on the same variable does
// nothing.
void DeleteBitmap(HBITMAP &bm) {
    if (bm) DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    bm = nullptr;
}

// ---- the button snapshot ---------------------------------------------------------

class ToolBarButton final : public YxComObjectRoot, public YxComDispatchImpl<IYxToolBarButton>, public ISupportErrorInfo {
public:
    // A button reads its ID, picture, tool tip and tag from its own record, but asks the library
    // for Visible, Enabled and Checked. Puts that change the record hand the whole of it to the
    // library, including the fields taken when the snapshot was made.
    static constexpr bool kAggregatable = false;
    // Takes the record; holds a reference on the control whose tool bar it
    // names, so the tool bar record outlives every button.
    ToolBarButton(IUnknown *outer, ButtonRecord record = {}, HTOOLBAR toolbar = nullptr, IUnknown *control = nullptr,
                  VARIANT_BOOL enable = VARIANT_TRUE)
        : YxComObjectRoot(outer), m_record(record), m_toolbar(toolbar), m_control(control),
          m_errors(kButtonClass, enable) {
        if (m_control) m_control->AddRef();
    }
    // The bitmap goes first because its handle is stored in the record. The control goes last,
    // since this may be its final reference and its destructor frees the tool bar.
    ~ToolBarButton() override {
        if (m_record.info) DeleteBitmap(m_record.info->hBitmap);
        m_record.Free();
        if (m_control) m_control->Release();
    }
    YX_COM_IUNKNOWN

    HRESULT get_Visible(VARIANT_BOOL *p) override { return GetFlag(Y_TBIsButtonVisible, p); }
    HRESULT put_Visible(VARIANT_BOOL v) override { return SetFlag(Y_TBSetButtonVisible, v); }
    HRESULT get_Enabled(VARIANT_BOOL *p) override { return GetFlag(Y_TBIsButtonEnabled, p); }
    HRESULT put_Enabled(VARIANT_BOOL v) override { return SetFlag(Y_TBSetButtonEnabled, v); }
    HRESULT get_Checked(VARIANT_BOOL *p) override {
        if (!Live()) return S_OK;
        if (!p) return E_POINTER;
        int id = 0;
        // The library tells which button is checked, not whether this one is, so the answer is
        // found by comparing IDs. As this button's ID is not passed in, the call also works after
        // the button was removed.
        const int status = Y_TBGetButtonChecked(m_toolbar, &id);
        // The library reports success as 1. Other values are passed to MethodErrors, which decides
        // whether the caller sees a failed HRESULT.
        if (status != 1) return m_errors.Return(status);
        *p = static_cast<uint32_t>(id) == m_record.info->uID ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // checking is the only way to move the check, so any value checks this button
    HRESULT put_Checked(VARIANT_BOOL) override {
        if (!Live()) return S_OK;
        return m_errors.Return(Y_TBSetButtonChecked(m_toolbar, m_record.info->uID));
    }
    HRESULT get_ID(LONG *p) override {
        if (!Live()) return S_OK;
        if (!p) return E_POINTER;
        *p = static_cast<LONG>(m_record.info->uID);
        return S_OK;
    }
    HRESULT put_ID(LONG v) override {
        if (!Live()) return S_OK;
        // The library still knows the button by its old ID, so that is kept to find it. Changing
        // 500 to 600 calls Y_TBSetButtonInfo for 500 with a record that says 600.
        const TOOLBARBUTTONID old = m_record.info->uID;
        m_record.info->uID = static_cast<TOOLBARBUTTONID>(v);
        Y_TBSetButtonInfo(m_toolbar, old, m_record.info);
        return S_OK;
    }
    HRESULT get_Picture(IDispatch **p) override {
        // A button without a bitmap returns S_OK and leaves the caller's pointer untouched.
        if (!Live() || !m_record.info->hBitmap) return S_OK;
        if (!p) return E_POINTER;
        // a copy: the button keeps its own bitmap
        HBITMAP copy = static_cast<HBITMAP>(CopyImage(m_record.info->hBitmap, IMAGE_BITMAP, 0, 0, 0));
        PICTDESC pd{};
        pd.cbSizeofstruct = sizeof pd;
        pd.picType = PICTYPE_BITMAP;
        pd.bmp.hbitmap = copy;
        IDispatch *pic = nullptr;
        // TRUE makes the picture object the owner of the copy, which it deletes when it ends. If
        // no object was made the copy is still ours and is deleted below.
        if (!copy || FAILED(OleCreatePictureIndirect(&pd, IID_IPictureDisp, TRUE, reinterpret_cast<void **>(&pic)))) {
            DeleteBitmap(copy);
            return m_errors.Return(0);
        }
        *p = pic;
        return S_OK;
    }
    HRESULT put_Picture(IDispatch *v) override {
        if (!Live()) return S_OK;
        if (!v) return m_errors.Return(-2);
        YxComPtr<IPicture> pic;
        // An object that is not a picture is ignored with S_OK. Null, a picture of another type
        // and an empty handle are reported as errors instead.
        if (FAILED(v->QueryInterface(IID_IPicture, pic.out())) || !pic) return S_OK;
        SHORT type = 0;
        if (FAILED(pic->get_Type(&type)) || type != PICTYPE_BITMAP) return m_errors.Return(-13);
        OLE_HANDLE h = 0;
        if (FAILED(pic->get_Handle(&h)) || !h) return m_errors.Return(-2);
        // The handle still belongs to the caller's picture, so the button takes a copy. It is made
        // before the old bitmap is deleted, so a failed copy leaves the record as it was.
        HBITMAP copy = static_cast<HBITMAP>(
            CopyImage(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(h)), IMAGE_BITMAP, 0, 0, 0));
        if (!copy) return m_errors.Return(-13);
        DeleteBitmap(m_record.info->hBitmap);
        m_record.info->hBitmap = copy;
        return m_errors.Return(Y_TBSetButtonInfo(m_toolbar, m_record.info->uID, m_record.info));
    }
    HRESULT get_ToolTipText(BSTR *p) override {
        if (!Live()) return S_OK;
        if (!p) return E_POINTER;
        const char *t = m_record.info->szToolTip;
        // strnlen stops at the end of the array, so the read stays inside the record even if no
        // terminator is found.
        const int n = static_cast<int>(strnlen(t, sizeof m_record.info->szToolTip));
        std::u16string w(static_cast<size_t>(n), u'\0');
        // MultiByteToWideChar treats a length of 0 as an error, so an empty text skips it and
        // yields an empty BSTR.
        const int got = n ? MultiByteToWideChar(CP_ACP, 0, t, n, reinterpret_cast<WCHAR *>(w.data()), n) : 0;
        *p = SysAllocStringLen(w.data(), static_cast<UINT>(got > 0 ? got : 0));
        return *p ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put_ToolTipText(BSTR v) override {
        // A null string leaves the old tool tip alone, while an allocated string of length 0
        // clears it.
        if (!Live() || !v) return S_OK;
        // The cut is made in bytes after the conversion. For 300 letters keep is 254. If a
        // two-byte UTF-8 character begins at byte 253, byte 254 is a continuation byte, so keep
        // steps back to 253 and the character is dropped whole.
        const std::string ansi = YxComAnsi(v, SysStringLen(v));
        // at most 254 bytes, never half a character
        size_t keep = std::min<size_t>(ansi.size(), TOOLBAR_TOOLTIP_MAX_TEXT - 1);
        while (keep < ansi.size() && keep > 0 && (static_cast<unsigned char>(ansi[keep]) & 0xC0) == 0x80) --keep;
        // Clearing the whole array first means a shorter text is followed by zeros and not by the
        // end of the old one.
        std::memset(m_record.info->szToolTip, 0, sizeof m_record.info->szToolTip);
        std::memcpy(m_record.info->szToolTip, ansi.data(), keep);
        Y_TBSetButtonInfo(m_toolbar, m_record.info->uID, m_record.info);
        return S_OK;
    }
    HRESULT get_UserTag(LONG *p) override {
        if (!Live()) return S_OK;
        if (!p) return E_POINTER;
        *p = static_cast<LONG>(m_record.info->dwUserValue);
        return S_OK;
    }
    HRESULT put_UserTag(LONG v) override {
        if (!Live()) return S_OK;
        // The tag is stored as 32 unsigned bits and cast back on reading, so -1 is kept as
        // 0xFFFFFFFF and comes out as -1.
        m_record.info->dwUserValue = static_cast<uint32_t>(v);
        Y_TBSetButtonInfo(m_toolbar, m_record.info->uID, m_record.info);
        return S_OK;
    }

    HRESULT InterfaceSupportsErrorInfo(const IID &iid) override {
        return iid == IID_IYxToolBarButton ? S_OK : S_FALSE;
    }

protected:
    void *QueryItf(const IID &iid) override {
        // Answers IDispatch with the IYxToolBarButton pointer. get_Button and Callback rely on
        // this when they cast the IDispatch from MakeButton down to IYxToolBarButton without
        // another query.
        if (iid == IID_IDispatch || iid == IID_IYxToolBarButton) return static_cast<IYxToolBarButton *>(this);
        if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo *>(this);
        return nullptr;
    }

private:
    // A button made without a record or a tool bar does nothing.
    bool Live() const { return m_record.info && m_toolbar; }
    // Shared by Visible and Enabled, which differ just in the library function passed in. A BOOL
    // of 1 has to be turned into VARIANT_TRUE, which is -1. On failure the caller's variable is
    // not written.
    HRESULT GetFlag(int (*get)(HTOOLBAR, TOOLBARBUTTONID, BOOL *), VARIANT_BOOL *p) {
        if (!Live()) return S_OK;
        if (!p) return E_POINTER;
        BOOL flag = FALSE;
        const int status = get(m_toolbar, m_record.info->uID, &flag);
        if (status != 1) return m_errors.Return(status);
        *p = flag ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT SetFlag(int (*set)(HTOOLBAR, TOOLBARBUTTONID, BOOL), VARIANT_BOOL v) {
        if (!Live()) return S_OK;
        return m_errors.Return(set(m_toolbar, m_record.info->uID, static_cast<BOOL>(v)));
    }

    // Owned by this button, together with the bitmap it names.
    ButtonRecord m_record;
    // Borrowed from the control. It stays usable because m_control holds a reference and the
    // control frees the tool bar in its destructor.
    HTOOLBAR m_toolbar;
    IUnknown *m_control;
    // Takes the control's setting at the moment the snapshot is made. Changing EnableMethodErrors
    // on the control later does not reach buttons already handed out.
    yxctl::MethodErrors m_errors;
};

// A button created through the class factory has no record and no tool bar, so its members return
// S_OK without doing anything.
HRESULT CreateButton(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<ToolBarButton>(outer, iid, ppv); }

// ---- the control -----------------------------------------------------------------

class ToolBarCtrl final : public YxComControl, public YxComDispatchImpl<IYorlToolBar> {
public:
    static constexpr bool kAggregatable = false;
    // The library's tool bar record is made here, but its window comes with CreateToolbar. Until
    // then position and row count live in members, and afterwards the library holds the current
    // values. If Y_TBInit fails the handle is null, Valid() is false and the members that need the
    // tool bar report -13.
    explicit ToolBarCtrl(IUnknown *outer) : YxComControl(outer, kInfo), m_errors(kControlClass, VARIANT_TRUE) {
        if (Y_TBInit(&m_toolbar) != 1) m_toolbar = nullptr;
        m_info.uStructSize = YTOOLBARINFO_SIZE;
        // These are the sizes the getters report before the tool bar is created. Afterwards they
        // are read from the library.
        m_info.nBitmapWidth = 16;
        m_info.nBitmapHeight = 16;
    }
    YX_COM_IUNKNOWN

    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        *p = m_errors.Enabled();
        return S_OK;
    }
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override {
        // The flag lives inside m_errors, so PutProperty works on a local copy, and whatever it
        // leaves there is stored back.
        VARIANT_BOOL stored = m_errors.Enabled();
        yxctl::PutProperty<VARIANT_BOOL>(*this, stored, v ? VARIANT_TRUE : VARIANT_FALSE, kDispEnableMethodErrors);
        m_errors.SetEnabled(stored);
        return S_OK;
    }
    HRESULT get_Visible(VARIANT_BOOL *p) override {
        // The design-mode refusal comes first and is returned directly, so EnableMethodErrors
        // can't silence it.
        if (HRESULT hr = yxctl::RunTimeOnly(*this, kControlClass, Member::Get); FAILED(hr)) return hr;
        if (!p) return E_POINTER;
        // Tests for a valid record and not for m_created, so before the window exists the library
        // is asked and its own error status is reported.
        if (!Valid()) return m_errors.Return(-13);
        BOOL flag = FALSE;
        const int status = Y_TBIsVisible(m_toolbar, &flag);
        if (status != 1) return m_errors.Return(status);
        *p = flag ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_Visible(VARIANT_BOOL v) override {
        if (!Valid()) return m_errors.Return(-13);
        return m_errors.Return(Y_TBSetVisible(m_toolbar, static_cast<BOOL>(v)));
    }
    HRESULT CreateToolbar(LONG hWndParent, BSTR title, LONG nFlags, SHORT *pRet) override {
        // The result is set to 0 up front, so the success paths need not write it and the failing
        // ones overwrite it through Return.
        if (pRet) *pRet = 0;
        // A second call succeeds without looking at its arguments: the parent, title and flags of
        // the first one stay in force.
        if (m_created) return S_OK;
        // Going through uint32_t stops sign extension. A handle passed as -2 becomes 0xFFFFFFFE
        // and not a 64-bit value with its upper half set.
        HWND parent = reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(hWndParent)));
        if (!Valid() || !hWndParent || !IsWindow(parent)) return m_errors.Return(-13, pRet);
        const std::string ansi = title ? YxComAnsi(title, SysStringLen(title)) : std::string();
        // A null title is passed on as null and stays distinct from an empty one. The converted
        // text is a local that has to live until this call returns.
        const int status = Y_TBCreate(m_toolbar, parent, title ? ansi.c_str() : nullptr, nFlags);
        if (status != 1) return m_errors.Return(status, pRet);
        // The control is passed as a raw pointer with no reference added, because the tool bar is
        // freed in the control's own destructor and can't keep the control alive.
        Y_TBSetCallback(m_toolbar, &ToolBarCB, this);
        // Has to be set before put_RowCount, which otherwise just stores the number and never
        // tells the library. The position and rows put before creation are applied here, and their
        // statuses do not change the result.
        m_created = true;
        Y_TBSetPosition(m_toolbar, m_pos, 0);
        put_RowCount(m_rows);
        return S_OK;
    }
    HRESULT get_XPosition(LONG *p) override { return GetPosition(&m_pos.x, p); }
    HRESULT put_XPosition(LONG v) override { return PutPosition(&m_pos.x, v); }
    HRESULT get_YPosition(LONG *p) override { return GetPosition(&m_pos.y, p); }
    HRESULT put_YPosition(LONG v) override { return PutPosition(&m_pos.y, v); }
    HRESULT get_RowCount(LONG *p) override {
        if (!p) return E_POINTER;
        if (m_created) {
            if (!Valid()) return m_errors.Return(-13);
            int rows = 0;
            const int status = Y_TBGetRows(m_toolbar, &rows);
            if (status != 1) return m_errors.Return(status);
            // Remembers the library's count, so m_rows follows changes that were not made through
            // this control.
            m_rows = rows;
        }
        *p = m_rows;
        return S_OK;
    }
    HRESULT put_RowCount(LONG v) override {
        // The value is stored even when the library then refuses it; the next successful
        // get_RowCount replaces it with the real count.
        m_rows = v;
        if (!m_created) return S_OK;
        if (!Valid()) return m_errors.Return(-13);
        return m_errors.Return(Y_TBSetRows(m_toolbar, v));
    }
    HRESULT get_ButtonBitmapWidth(LONG *p) override { return GetButtonSize(&_YTOOLBARINFO::nBitmapWidth, p); }
    HRESULT put_ButtonBitmapWidth(LONG v) override { return PutButtonSize(&_YTOOLBARINFO::nBitmapWidth, v); }
    HRESULT get_ButtonBitmapHeight(LONG *p) override { return GetButtonSize(&_YTOOLBARINFO::nBitmapHeight, p); }
    HRESULT put_ButtonBitmapHeight(LONG v) override { return PutButtonSize(&_YTOOLBARINFO::nBitmapHeight, v); }
    HRESULT get_hToolbar(LONG *p) override {
        // The token is made on the first successful call, and the same one is returned until the
        // destructor revokes it. Without a tool bar record the value is 0.
        if (HRESULT hr = yxctl::RunTimeOnly(*this, kControlClass, Member::Get); FAILED(hr)) return hr;
        if (!p) return E_POINTER;
        // a token of the handle, never its address: the vector control resolves it
        if (!m_token && m_toolbar) m_token = YxComPointerToken(yxcom::kTokenToolbar, m_toolbar);
        *p = m_token;
        return S_OK;
    }
    HRESULT AddButton(LONG id, LONG refId, LONG flags, SHORT *pRet) override {
        if (pRet) *pRet = 0;
        // Both tests are needed: the record exists before the window does, and a button can be
        // added just once CreateToolbar has succeeded.
        if (!m_created || !Valid()) return m_errors.Return(-13, pRet);
        _YBUTTONINFO b{};
        b.uStructSize = YBUTTONINFO_SIZE;
        b.uID = static_cast<TOOLBARBUTTONID>(id);
        b.hBitmap = PlaceholderBitmap();
        if (!b.hBitmap) return m_errors.Return(-1, pRet);
        // the library keeps its own copy of the picture
        const int status = Y_TBAddButton(m_toolbar, static_cast<TOOLBARBUTTONID>(refId), &b, static_cast<uint32_t>(flags));
        // Our bitmap is deleted whether or not the button was added, since the library never takes
        // it over.
        DeleteBitmap(b.hBitmap);
        return m_errors.Return(status, pRet);
    }
    HRESULT RemoveButton(LONG id, SHORT *pRet) override {
        if (pRet) *pRet = 0;
        if (!m_created || !Valid()) return m_errors.Return(-13, pRet);
        // Snapshots already handed out keep their own records and can still give their ID,
        // picture, text and tag.
        return m_errors.Return(Y_TBRemoveButton(m_toolbar, static_cast<TOOLBARBUTTONID>(id)), pRet);
    }
    HRESULT get_Button(LONG id, IYxToolBarButton **p) override {
        if (HRESULT hr = yxctl::RunTimeOnly(*this, kControlClass, Member::Get); FAILED(hr)) return hr;
        if (!p) return E_POINTER;
        *p = nullptr;
        if (!m_created || !Valid()) return m_errors.Return(-13);
        IDispatch *d = nullptr;
        // The new object's reference passes straight to the caller, so nothing is released here.
        const int status = MakeButton(static_cast<TOOLBARBUTTONID>(id), &d);
        if (status != 1) return m_errors.Return(status);
        *p = static_cast<IYxToolBarButton *>(d);
        return S_OK;
    }

    // Browsing: a display string for EnableMethodErrors only; no page for anything.
    HRESULT GetDisplayString(DISPID id, BSTR *p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        // S_FALSE with a null string means there is no special text, which is the answer for the
        // position and row count too.
        if (id != kDispEnableMethodErrors) return S_FALSE;
        *p = SysAllocString(yxctl::BoolText(m_errors.Enabled()));
        return *p ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT MapPropertyToPage(DISPID id, CLSID *p) override {
        // no page: every persisted property is edited in place
        static const yxctl::PageMapEntry kPages[] = {{1, nullptr}, {6, nullptr}, {7, nullptr}, {8, nullptr}};
        // The 4 must match the number of rows in kPages. The rows have no page, so a listed
        // property comes back as PERPROP_E_NOPAGEAVAILABLE, which is turned into E_INVALIDARG
        // below.
        const HRESULT hr = yxctl::MapToPage(kPages, 4, id, p);
        return hr == PERPROP_E_NOPAGEAVAILABLE ? E_INVALIDARG : hr;
    }

    // Static because the library calls it through a plain function; user is the control that
    // CreateToolbar registered. The data pointer is cut to 32 bits to fit the event's LONG
    // argument.
    static int Callback(HTOOLBAR, int id, void *data, void *user) {
        auto *self = static_cast<ToolBarCtrl *>(user);
        const LONG dw = static_cast<LONG>(reinterpret_cast<uintptr_t>(data));
        // -1 stands for the closing of the window, so there is no button to look up and the event
        // gets a null one.
        if (id == -1) {
            self->Fire(nullptr, -1, dw);
            return 1;
        }
        IDispatch *d = nullptr;
        const int status = self->MakeButton(static_cast<TOOLBARBUTTONID>(id), &d);
        // If no snapshot can be made, no event is fired and the library gets the status back.
        if (status != 1) return status;
        self->Fire(static_cast<IYxToolBarButton *>(d), id, dw);
        d->Release(); // the sinks keep it as long as they like
        return 1;
    }

protected:
    ~ToolBarCtrl() override {
        // The token is revoked before the tool bar it stands for is freed, so it never resolves to
        // a dead record. No button can be alive at this point, because each one made by MakeButton
        // holds a reference on the control.
        if (m_token) YxComPointerRevoke(m_token);
        if (Valid()) Y_TBFree(m_toolbar);
    }
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlToolBar) return static_cast<IYorlToolBar *>(this);
        return ControlQueryItf(iid);
    }
    void DoPropExchange(YxPropExchange &px) override { yxctl::ExchangeMap(static_cast<IYorlToolBar *>(this), kPropertyMap, px); }
    // At design time a framed rectangle with the control's icon; nothing at run time.
    void OnDraw(HDC hdc, const RECT &bounds, const RECT &) override {
        if (AmbientUserMode()) return;
        HGDIOBJ pen = SelectObject(hdc, GetStockObject(BLACK_PEN));
        // Fills the inside with whatever brush the DC has selected and draws the frame in black.
        Rectangle(hdc, bounds.left, bounds.top, bounds.right, bounds.bottom);
        DrawGlyph(hdc, bounds.left, bounds.top);
        // The frame is drawn again without filling, so that it lies over the glyph in small
        // bounds. At a width of 16 the right edge is column 15, which the third glyph button also
        // covers. The old brush and pen are then put back.
        HGDIOBJ brush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
        Rectangle(hdc, bounds.left, bounds.top, bounds.right, bounds.bottom);
        SelectObject(hdc, brush);
        SelectObject(hdc, pen);
    }

private:
    bool Valid() const { return m_toolbar && Y_TBIsValid(m_toolbar) == 1; }

    // The control's icon: a small tool bar of three buttons.
    static void DrawGlyph(HDC hdc, int x, int y) {
        const COLORREF colors[] = {RGB(200, 40, 40), RGB(40, 160, 40), RGB(40, 40, 200)};
        for (int i = 0; i < 3; ++i) {
            HBRUSH b = CreateSolidBrush(colors[i]);
            // Each button is 4 pixels wide and 6 high, with a gap of one. For i = 1 it covers x +
            // 7 to x + 10, because FillRect leaves out the right and bottom edges.
            RECT r{x + 2 + i * 5, y + 5, x + 6 + i * 5, y + 11};
            FillRect(hdc, &r, b);
            DeleteObject(reinterpret_cast<HGDIOBJ>(b));
        }
    }

    void Fire(IYxToolBarButton *button, LONG id, LONG data) {
        // Events go out one thread at a time. The mutex is recursive because a handler may do
        // something that fires another event on the same thread, which would block forever on a
        // plain one.
        std::lock_guard<std::recursive_mutex> g(m_fireLock);
        _YorlToolBarEventsFire::ToolBarButton(Events(), button, id, data);
    }

    // A snapshot of one button as a new object (its IDispatch, owned by the caller).
    int MakeButton(TOOLBARBUTTONID id, IDispatch **out) {
        // Returns 1 or a library-style status, like the functions it calls, so callers can pass
        // the result straight to MethodErrors.
        ButtonRecord rec = ButtonRecord::Make();
        if (!rec.info) return -1;
        const int status = Y_TBGetButtonInfo(m_toolbar, id, rec.info);
        if (status != 1) {
            rec.Free();
            return status;
        }
        // The control inherits IUnknown along more than one path, so the conversion has to name
        // one of them.
        IUnknown *self = static_cast<IYorlToolBar *>(this);
        // On success the button owns the record and its bitmap. If the allocation gives null,
        // nobody has taken them, so both are freed here, the bitmap first.
        auto *b = new (std::nothrow) ToolBarButton(nullptr, rec, m_toolbar, self, m_errors.Enabled());
        if (!b) {
            DeleteBitmap(rec.info->hBitmap);
            rec.Free();
            return -1;
        }
        // The query takes the caller's reference and the release gives up the creating one, so a
        // failed query destroys the button along with its record.
        const HRESULT hr = b->InnerQueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));
        b->InnerRelease();
        return SUCCEEDED(hr) ? 1 : -1;
    }

    HRESULT GetPosition(LONG *coord, LONG *p) {
        if (!p) return E_POINTER;
        if (m_created) {
            if (!Valid()) return m_errors.Return(-13);
            // Reads into a local, so a failing call leaves m_pos unchanged. On success both
            // coordinates are refreshed, and coord, which points into m_pos, then gives the wanted
            // one.
            POINT pt = m_pos;
            const int status = Y_TBGetPosition(m_toolbar, &pt, 0);
            if (status != 1) return m_errors.Return(status);
            m_pos = pt;
        }
        *p = *coord;
        return S_OK;
    }
    HRESULT PutPosition(LONG *coord, LONG v) {
        *coord = v;
        if (!m_created) return S_OK;
        if (!Valid()) return m_errors.Return(-13);
        // The library takes both coordinates at once, so the other one is sent as last stored or
        // read. With 40, 30 in m_pos, putting X to 50 sends 50, 30.
        return m_errors.Return(Y_TBSetPosition(m_toolbar, m_pos, 0));
    }
    HRESULT GetButtonSize(int32_t _YTOOLBARINFO::*field, LONG *p) {
        if (!p) return E_POINTER;
        if (m_created) {
            if (!Valid()) return m_errors.Return(-13);
            const int status = Y_TBGetToolbarInfo(m_toolbar, &m_info);
            if (status != 1) return m_errors.Return(status);
            // The value is copied out before Y_TBFreeToolbarInfo gives back what the library
            // attached to the structure.
            const LONG v = m_info.*field;
            Y_TBFreeToolbarInfo(m_toolbar, &m_info);
            *p = v;
            return S_OK;
        }
        *p = m_info.*field;
        return S_OK;
    }
    HRESULT PutButtonSize(int32_t _YTOOLBARINFO::*field, LONG v) {
        // Unlike position and row count, a size is not stored for later: before creation it is
        // refused and the getter keeps its old answer.
        if (!m_created) return m_errors.Return(-13);
        // The library takes the whole structure, so it is read, one field is changed and it is
        // written back, which leaves the other settings as they were. Once this call has
        // succeeded, each way out has to free the structure.
        int status = Y_TBGetToolbarInfo(m_toolbar, &m_info);
        if (status != 1) return m_errors.Return(status);
        m_info.*field = v;
        if (!Valid()) {
            Y_TBFreeToolbarInfo(m_toolbar, &m_info);
            return m_errors.Return(-13);
        }
        status = Y_TBSetToolbarInfo(m_toolbar, &m_info);
        Y_TBFreeToolbarInfo(m_toolbar, &m_info);
        return m_errors.Return(status);
    }

    yxctl::MethodErrors m_errors;
    HTOOLBAR m_toolbar = nullptr;
    LONG m_token = 0;
    // Set once the window has been made and never reset. It decides whether the getters and
    // setters use the stored values or the library.
    bool m_created = false;
    POINT m_pos{0, 0};
    LONG m_rows = 1;
    _YTOOLBARINFO m_info{};
    std::recursive_mutex m_fireLock;
};

HRESULT CreateControl(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<ToolBarCtrl>(outer, iid, ppv); }

const yxcom::ClassRow kControlRow =
    yxctl::FamilyBControl("YorlToolBar", u"Yorl ToolBar Control (12.1)", u"YorlToolBar.YorlToolBarCtrl.121",
                          u"YorlToolBar.YorlToolBarCtrl", u"Both", yxctl::kMiscInvisible);
const yxcom::ClassRow kButtonRow =
    yxctl::FamilyBItem("YxToolBarButton", u"YxToolBarButton Class", u"YxToolBarButton.YxToolBarButton.121",
                       u"YxToolBarButton.YxToolBarButton", u"Both", "VER_YXTOOLBARBUTTON");

// The table has no count, so the row of nulls marks its end and has to stay last.
const yxcom::ServerClass kClasses[] = {{&kControlRow, &CLSID_YorlToolBar, CreateControl},
                                       {&kButtonRow, &CLSID_YxToolBarButton, CreateButton},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YxTLBLib, yxcom::Unregistration::TypeLibToo,
                                   &CLSID_YorlToolBar};

} // namespace

YXCOM_DEFINE_SERVER(kServer)

int ToolBarCB(HTOOLBAR hToolbar, int nButtonID, void *pData, void *pUser) {
    // The library needs a plain C function, so this exported one just passes the call on to the
    // class.
    return ToolBarCtrl::Callback(hToolbar, nButtonID, pData, pUser);
}
