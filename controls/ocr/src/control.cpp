// The OCR control: one document and one bitmap per control, its options as
// properties, recognition with RecognizeEvent, pages, zones and saving.
#include "ocr.h"  // the type library's enumerations, before the interface's macros

#include "ocrdoc.h"
#include "proppage.h"

#include "handover.h"
#include "status.h"

#include <yx/yxcomctl.h>

#include <cstring>
#include <string>
#include <vector>

// Wraps a recognition document and a bitmap as a COM control. Option properties pass through a few
// shared helpers to the document, and the polygon properties collect points that SetZone hands
// over and then discards. RecognizeOCR stores the control in g_recognizing, through which the
// static EventCallback finds it, fires the event and reads the answer back from m_status and
// m_text. Engine statuses that are reported go through Result, which turns them into a return
// value and, if enabled, a COM error. The tables at the end serve class creation and registration.
YX_COM_DEFINE_MODULE()

namespace yxocr {

namespace {

// The registration script below repeats this number as text under MiscStatus; change both
// together.
const DWORD kMiscStatus = 131473;
const YxComControl::Info kInfo = {&CLSID_YorlOCR, &YxComCoClass_YorlOCR, &DIID__DYorlOcr, &DIID__DYorlOcrEvents,
                                  u"YorlOcr.YorlOcrCtrl.121", kMiscStatus, 32, 32};

class CYorlOcrCtrl;
// The control that recognizes now: one for the whole process.
CYorlOcrCtrl *g_recognizing = nullptr;

// The cast through uint8_t prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9. A null
// pointer gives an empty string.
std::u16string Wide(const char *s) {
    std::u16string out;
    for (; s && *s; ++s) out += char16_t(uint8_t(*s));  // the engine's 8-bit characters
    return out;
}

// The reverse of Wide: codes below 256 keep their value and others become '?', so 0x20AC is lost.
// A null BSTR has length 0 and gives an empty string.
std::string Narrow(BSTR b) {
    std::string out;
    for (UINT i = 0, n = SysStringLen(b); i < n; ++i) out += b[i] < 256 ? char(b[i]) : '?';
    return out;
}

// The caller owns the result and must pass it on or free it with SysFreeString.
BSTR NewBstr(const std::u16string &s) { return SysAllocStringLen(s.data(), UINT(s.size())); }

// Icon 1: a page with lines of text, registered with the module on first use.
HICON ControlIcon() {
    // The static initializer runs once, and its result is kept even when it is null, so a failed
    // attempt is not repeated.
    static HICON icon = [] {
        // The function's own address identifies the module that contains this code, which need not
        // be the host program.
        HINSTANCE self = YxModuleFromAddress(reinterpret_cast<const void *>(&ControlIcon));
        // a monochrome icon: the AND rows (all opaque) over the XOR rows (set = white)
        uint8_t rows[64 * 4] = {};
        // The page covers rows 3 to 28 and columns 6 to 25; the text lines fall on rows 8, 12, 16,
        // 20 and 24.
        for (int y = 0; y < 32; ++y) {
            uint32_t xorRow = 0;
            if (y > 2 && y < 29) {
                for (int x = 6; x < 26; ++x) xorRow |= 1u << (31 - x);  // the page
                if (y % 4 == 0 && y > 4 && y < 27)
                    for (int x = 9; x < 23; ++x) xorRow &= ~(1u << (31 - x));  // a line of text
            }
            // Bit 31 is the leftmost pixel, so the high byte is written first. The offset of 32
            // rows skips the AND half, which stays zero.
            for (int b = 0; b < 4; ++b) rows[(32 + y) * 4 + b] = uint8_t(xorRow >> (24 - 8 * b));
        }
        HBITMAP mask = CreateBitmap(32, 64, 1, 1, rows);
        // With no colour bitmap, the mask has to hold both halves, which is why it is 64 rows high
        // for a 32-row icon.
        ICONINFO ii{TRUE, 0, 0, mask, nullptr};
        HICON h = mask && YxRegisterIconResource(self, MAKEINTRESOURCEA(1), &ii) ? LoadIconA(self, MAKEINTRESOURCEA(1))
                                                                               : nullptr;
        if (mask) DeleteObject(reinterpret_cast<HGDIOBJ>(mask));
        return h;
    }();
    return icon;
}

// The icon goes with the module.
__attribute__((destructor)) void DropResources() {
    YxUnregisterModuleResources(YxModuleFromAddress(reinterpret_cast<const void *>(&ControlIcon)));
}

// The About box (dialog 1): the version and the two legal notices.
const YxDialogTemplate &AboutTemplate() {
    static const YxDialogItem items[] = {
        {WS_VISIBLE | SS_LEFT, 0, 40, 10, 170, 10, 100, "STATIC", "Yorl OCR Control Module, Version 1.0", nullptr},
        {WS_VISIBLE | SS_LEFT, 0, 40, 25, 170, 10, 101, "STATIC", "Copyright (C) Yorvex. All rights reserved.",
         nullptr},
        {WS_VISIBLE | SS_LEFT, 0, 40, 37, 170, 10, 102, "STATIC",
         "Recognition by Tesseract, Apache License 2.0.", nullptr},
        {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 176, 52, 40, 14, IDOK, "BUTTON", "OK", nullptr},
    };
    // The item count is computed from the array, so adding an item needs no second edit. Both
    // objects are static because callers receive a reference.
    static const YxDialogTemplate t = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 224, 72,
                                       "About Yorl OCR Control Module", 8, 400, "MS Sans Serif",
                                       int(sizeof items / sizeof items[0]), items};
    return t;
}

// IDCANCEL is handled although there is no such button, because the dialog manager sends it for
// Esc and the close box.
INT_PTR CALLBACK AboutProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
    }
    return FALSE;
}

// Owns the document handle, the bitmap structure with its image, the polygon points and the reply
// text; the destructor releases them all.
class CYorlOcrCtrl final : public YxComControl, public YxComDispatchImpl<_DYorlOcr> {
public:
    static constexpr bool kAggregatable = false;
    explicit CYorlOcrCtrl(IUnknown *outer) : YxComControl(outer, kInfo) {
        Y_InitDoc(&m_doc);
        // GHND zeroes the memory, so the structure starts without BITMAP_ALLOCATED. The block
        // stays locked until the destructor, which keeps m_bitmap valid; if allocation fails,
        // m_bitmap stays null and the methods that use it test for that.
        m_bitmapMem = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
        if (m_bitmapMem) m_bitmap = static_cast<struct_YORL_Bitmap *>(GlobalLock(m_bitmapMem));
        m_text = SysAllocString(u"");
    }
    ~CYorlOcrCtrl() override {
        if (g_recognizing == this) g_recognizing = nullptr;
        // The image has to go before the memory that holds its structure, since the structure is
        // what leads to it.
        if (m_bitmap && (m_bitmap->uFlags & BITMAP_ALLOCATED)) Y_FreeBitmap(m_bitmap);
        if (m_bitmapMem) {
            GlobalUnlock(m_bitmapMem);
            GlobalFree(m_bitmapMem);
        }
        if (m_points) GlobalFree(m_points);
        SysFreeString(m_text);
        Y_FreeDoc(&m_doc);
    }
    YX_COM_IUNKNOWN

    // ---- options (statuses are not reported) ----
    HRESULT GetLong(int option, LONG *p) {
        if (!p) return E_POINTER;
        // Preset because the engine's status is ignored: a read that writes nothing yields 0.
        int v = 0;
        Y_GetOptionOCR(&m_doc, option, &v, nullptr);
        *p = v;
        return S_OK;
    }
    // Marks the control modified and notifies even if the engine refused the value; a caller
    // learns what is in force by reading the property back.
    HRESULT PutLong(int option, DISPID id, LONG v) {
        Y_SetOptionOCR(&m_doc, option, v, nullptr);
        Changed(id);
        return S_OK;
    }
    HRESULT GetString(int option, BSTR *p) {
        if (!p) return E_POINTER;
        // Zeroed so that a read that writes nothing yields an empty BSTR; on success the caller
        // owns the string.
        char buf[DOCDEF_MAX_STRING] = {};
        Y_GetOptionOCR(&m_doc, option, nullptr, buf);
        *p = NewBstr(Wide(buf));
        return S_OK;
    }
    HRESULT PutString(int option, DISPID id, BSTR v) {
        // a null string changes nothing but still marks the control modified
        if (v) Y_SetOptionOCR(&m_doc, option, 0, Narrow(v).c_str());
        Changed(id);
        return S_OK;
    }
    HRESULT GetBool(int option, VARIANT_BOOL *p) {
        LONG v = 0;
        HRESULT hr = GetLong(option, &v);
        if (SUCCEEDED(hr)) *p = v ? VARIANT_TRUE : VARIANT_FALSE;
        return hr;
    }

    HRESULT get_PreprocessingMode(LONG *p) override { return GetLong(OCROPT_PREPROCESSING_MODE, p); }
    // In these setters the bare number is the property's DISPID, which Changed passes to the
    // container. It must belong to the same property as the option constant beside it.
    HRESULT put_PreprocessingMode(LONG v) override { return PutLong(OCROPT_PREPROCESSING_MODE, 1, v); }
    HRESULT get_RecognitionMode(LONG *p) override { return GetLong(OCROPT_RECOGNITION_MODE, p); }
    HRESULT put_RecognitionMode(LONG v) override { return PutLong(OCROPT_RECOGNITION_MODE, 2, v); }
    HRESULT get_VerifierMode(LONG *p) override { return GetLong(OCROPT_VERIFIER_MODE, p); }
    HRESULT put_VerifierMode(LONG v) override { return PutLong(OCROPT_VERIFIER_MODE, 3, v); }
    HRESULT get_MinPointSize(LONG *p) override { return GetLong(OCROPT_MIN_POINT_SIZE, p); }
    HRESULT put_MinPointSize(LONG v) override { return PutLong(OCROPT_MIN_POINT_SIZE, 4, v); }
    HRESULT get_MaxPointSize(LONG *p) override { return GetLong(OCROPT_MAX_POINT_SIZE, p); }
    HRESULT put_MaxPointSize(LONG v) override { return PutLong(OCROPT_MAX_POINT_SIZE, 5, v); }
    HRESULT get_DocumentName(BSTR *p) override { return GetString(OCROPT_DOCUMENT_NAME, p); }
    HRESULT put_DocumentName(BSTR v) override { return PutString(OCROPT_DOCUMENT_NAME, 6, v); }
    HRESULT get_Questionable(BSTR *p) override { return GetString(OCROPT_QUESTIONABLE, p); }
    HRESULT put_Questionable(BSTR v) override { return PutString(OCROPT_QUESTIONABLE, 7, v); }
    HRESULT get_Unrecognized(BSTR *p) override { return GetString(OCROPT_UNRECOGNIZED, p); }
    HRESULT put_Unrecognized(BSTR v) override { return PutString(OCROPT_UNRECOGNIZED, 8, v); }
    HRESULT get_LeftSingleQuote(BSTR *p) override { return GetString(OCROPT_LEFT_SINGLE_QUOTE, p); }
    HRESULT put_LeftSingleQuote(BSTR v) override { return PutString(OCROPT_LEFT_SINGLE_QUOTE, 9, v); }
    HRESULT get_RightSingleQuote(BSTR *p) override { return GetString(OCROPT_RIGHT_SINGLE_QUOTE, p); }
    HRESULT put_RightSingleQuote(BSTR v) override { return PutString(OCROPT_RIGHT_SINGLE_QUOTE, 10, v); }
    HRESULT get_LeftDoubleQuote(BSTR *p) override { return GetString(OCROPT_LEFT_DOUBLE_QUOTE, p); }
    HRESULT put_LeftDoubleQuote(BSTR v) override { return PutString(OCROPT_LEFT_DOUBLE_QUOTE, 11, v); }
    HRESULT get_RightDoubleQuote(BSTR *p) override { return GetString(OCROPT_RIGHT_DOUBLE_QUOTE, p); }
    HRESULT put_RightDoubleQuote(BSTR v) override { return PutString(OCROPT_RIGHT_DOUBLE_QUOTE, 12, v); }
    HRESULT get_Decimal(BSTR *p) override { return GetString(OCROPT_DECIMAL, p); }
    HRESULT put_Decimal(BSTR v) override { return PutString(OCROPT_DECIMAL, 13, v); }
    HRESULT get_Thousands(BSTR *p) override { return GetString(OCROPT_THOUSANDS, p); }
    HRESULT put_Thousands(BSTR v) override { return PutString(OCROPT_THOUSANDS, 14, v); }
    HRESULT get_Lexicon(BSTR *p) override { return GetString(OCROPT_LEXICON, p); }
    HRESULT put_Lexicon(BSTR v) override { return PutString(OCROPT_LEXICON, 15, v); }
    HRESULT get_Training(BSTR *p) override { return GetString(OCROPT_TRAINING, p); }
    HRESULT put_Training(BSTR v) override { return PutString(OCROPT_TRAINING, 16, v); }
    HRESULT get_Language(LONG *p) override { return GetLong(OCROPT_LANGUAGE, p); }
    HRESULT put_Language(LONG v) override { return PutLong(OCROPT_LANGUAGE, 17, v); }
    HRESULT get_HeaderFooterProcess(VARIANT_BOOL *p) override { return GetBool(OCROPT_HEADER_FOOTER_PROCESS, p); }
    // VARIANT_TRUE reaches the engine as -1, and GetBool maps any nonzero value back to
    // VARIANT_TRUE.
    HRESULT put_HeaderFooterProcess(VARIANT_BOOL v) override { return PutLong(OCROPT_HEADER_FOOTER_PROCESS, 18, v); }
    HRESULT get_SloppyManual(VARIANT_BOOL *p) override { return GetBool(OCROPT_SLOPPY_MANUAL, p); }
    HRESULT put_SloppyManual(VARIANT_BOOL v) override { return PutLong(OCROPT_SLOPPY_MANUAL, 19, v); }
    HRESULT get_TextOrientLimit(LONG *p) override { return GetLong(OCROPT_TEXT_ORIENT_LIMIT, p); }
    HRESULT put_TextOrientLimit(LONG v) override { return PutLong(OCROPT_TEXT_ORIENT_LIMIT, 20, v); }
    HRESULT get_VerifierThreshold(LONG *p) override { return GetLong(OCROPT_VERIFIER_THRESHOLD, p); }
    HRESULT put_VerifierThreshold(LONG v) override { return PutLong(OCROPT_VERIFIER_THRESHOLD, 24, v); }

    // ---- members of the control itself ----
    HRESULT get_EnableRecognizeEvent(VARIANT_BOOL *p) override { return p ? (*p = m_enableEvent, S_OK) : E_POINTER; }
    HRESULT put_EnableRecognizeEvent(VARIANT_BOOL v) override {
        // Any nonzero input is stored as VARIANT_TRUE, so a put of 1 reads back as -1.
        m_enableEvent = v ? VARIANT_TRUE : VARIANT_FALSE;
        Changed(21);
        return S_OK;
    }
    HRESULT get_StatusRecognizeEvent(SHORT *p) override { return p ? (*p = m_status, S_OK) : E_POINTER; }
    // Meant to be set from within the RecognizeEvent handler; RecognizeOCR overwrites a value set
    // before it starts.
    HRESULT put_StatusRecognizeEvent(SHORT v) override {
        m_status = v;
        Changed(25);
        return S_OK;
    }
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override { return p ? (*p = m_methodErrors, S_OK) : E_POINTER; }
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override {
        m_methodErrors = v ? VARIANT_TRUE : VARIANT_FALSE;
        Changed(26);
        return S_OK;
    }
    // Returns a copy that the caller frees; m_text stays with the control.
    HRESULT get_TextRecognizeEvent(BSTR *p) override {
        if (!p) return E_POINTER;
        *p = SysAllocStringLen(m_text, SysStringLen(m_text));
        return S_OK;
    }
    HRESULT put_TextRecognizeEvent(BSTR v) override {
        SysReAllocStringLen(&m_text, v, SysStringLen(v));
        Changed(27);
        return S_OK;
    }

    // ---- the polygon ----
    HRESULT get_PolygonSize(SHORT *p) override { return p ? (*p = m_pointCount, S_OK) : E_POINTER; }
    // Resizes the point array and keeps the points that still fit. Going from 3 to 5 keeps points
    // 0 to 2 and adds (0,0) at 3 and 4; 0 drops the array, and a negative size is refused.
    HRESULT put_PolygonSize(SHORT v) override {
        if (v < 0) return InvalidValue();
        if (v == 0) {
            FreePoints();
        } else {
            const size_t bytes = size_t(v) * sizeof(OCRPOINT);
            // The result goes into h first: a failed GlobalReAlloc leaves the old block valid, so
            // m_points and m_pointCount still match.
            HGLOBAL h = m_points ? GlobalReAlloc(m_points, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT)
                                 : GlobalAlloc(GHND, bytes);
            if (!h) return InvalidValue();
            m_points = h;
            if (v > m_pointCount) {
                auto *pts = static_cast<OCRPOINT *>(GlobalLock(m_points));
                // Clears the added points explicitly, so that shrinking from 5 to 3 and growing
                // again cannot bring old coordinates back.
                for (SHORT i = m_pointCount; i < v; ++i) pts[i] = OCRPOINT{0, 0};
                GlobalUnlock(m_points);
            }
            m_pointCount = v;
        }
        Changed(22);
        return S_OK;
    }
    // Shared by the four X and Y accessors: y picks the coordinate, and whichever of get and put
    // is not null picks the direction. Valid indexes run from 0 to m_pointCount - 1.
    HRESULT PointField(SHORT i, bool y, LONG *get, const LONG *put) {
        if (i < 0 || i >= m_pointCount || !m_points) return InvalidIndex();
        auto *pts = static_cast<OCRPOINT *>(GlobalLock(m_points));
        int16_t &f = y ? pts[i].y : pts[i].x;
        if (get) *get = f;
        // Coordinates are 16 bits wide, so only the low half is kept: 70000 is stored as 4464.
        if (put) f = int16_t(*put);
        GlobalUnlock(m_points);
        // Marks the control modified but, unlike Changed, sends no property notification.
        if (put) SetModified();
        return S_OK;
    }
    HRESULT get_PolygonX(SHORT i, LONG *p) override { return p ? PointField(i, false, p, nullptr) : E_POINTER; }
    HRESULT put_PolygonX(SHORT i, LONG v) override { return PointField(i, false, nullptr, &v); }
    HRESULT get_PolygonY(SHORT i, LONG *p) override { return p ? PointField(i, true, p, nullptr) : E_POINTER; }
    HRESULT put_PolygonY(SHORT i, LONG v) override { return PointField(i, true, nullptr, &v); }

    // ---- the bitmap ----
    HRESULT get_Bitmap(OLE_HANDLE *p) override {
        if (!p) return E_POINTER;
        if (!AmbientUserMode()) return GetNotSupported();
        if (!m_bitmap || !(m_bitmap->uFlags & BITMAP_ALLOCATED)) {
            *p = 0;
            return S_OK;
        }
        if (!m_block.BuildHandOver(m_bitmap, HandOverCallback, this, 0)) return E_OUTOFMEMORY;
        *p = OLE_HANDLE(m_block.Value());
        return S_OK;
    }
    // Takes a hand-over value such as get_Bitmap gives. The old image is freed first, so a refused
    // value does not leave it in place. There is no SHORT result here, so a failure is visible
    // only while EnableMethodErrors is on.
    HRESULT put_Bitmap(OLE_HANDLE v) override {
        if (!m_bitmap) return Result(YX_ERR_NO_MEMORY, nullptr);
        if (m_bitmap->uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(m_bitmap);
        // Zero just clears the image and sends no notification.
        if (v == 0) return S_OK;
        yxcom::HandOverView view;
        if (yxcom::OpenHandOver(LONG(v), &view) != 1) return Result(YX_ERR_PARAMETER, nullptr);
        struct_YORL_Bitmap *src = view.Bitmap();
        if (!(src->uFlags & BITMAP_ALLOCATED)) return Result(YX_ERR_BITMAP, nullptr);
        int s = Y_CopyBitmap(m_bitmap, src);
        if (s != 1) return Result(s, nullptr);
        Changed(23);
        return S_OK;
    }

    // ---- methods ----
    HRESULT SaveDoc(BSTR file, SHORT format, SHORT *r) override {
        const int status = Y_SaveDoc(Narrow(file).c_str(), &m_doc, format);
        // A refusal text is asked for only after YX_ERR_WRITE; when there is one, it replaces the
        // general message for that status in Result.
        const char *refusal = status == YX_ERR_WRITE ? yxocr::SaveRefusal() : nullptr;
        return Result(status, r, refusal ? std::string("Yorl Error: ") + refusal : std::string());
    }
    HRESULT EditDoc(SHORT *r) override { return Result(Y_EditDoc(&m_doc), r); }
    HRESULT ClearDoc() override {
        // The qualification is needed: inside the class the plain name would find this method, not
        // the namespace function.
        yxocr::ClearDoc(&m_doc);
        return S_OK;
    }
    HRESULT InfoDoc(SHORT *pages, SHORT *r) override {
        // Preset so that the caller gets 0 pages when the count fails.
        int n = 0;
        int s = PageCount(&m_doc, &n);
        if (pages) *pages = SHORT(n);
        return Result(s, r);
    }
    HRESULT InfoPage(SHORT page, SHORT *zones, SHORT *r) override {
        // PageInfo takes no page number, so the page has to be selected first. On failure zones is
        // set to 0.
        int s = SelectPage(&m_doc, page);
        int n = 0;
        if (s == 1) s = PageInfo(&m_doc, nullptr, nullptr, nullptr, &n);
        if (zones) *zones = SHORT(n);
        return Result(s, r);
    }
    // Each step runs only if the one before returned 1, and the first other status is the one
    // reported. The outputs are written only on full success; otherwise the caller's variables
    // keep their values.
    HRESULT InfoZone(SHORT page, SHORT zone, SHORT *type, SHORT *left, SHORT *top, SHORT *width, SHORT *height,
                     SHORT *r) override {
        int s = SelectPage(&m_doc, page);
        if (s == 1) s = PageInfo(&m_doc, nullptr, nullptr, nullptr, nullptr);
        int t = 0, l = 0, tp = 0, w = 0, h = 0;
        if (s == 1) s = ZoneInfo(&m_doc, zone, &t, &l, &tp, &w, &h);
        if (s == 1) {
            if (type) *type = SHORT(t);
            if (left) *left = SHORT(l);
            if (top) *top = SHORT(tp);
            if (width) *width = SHORT(w);
            if (height) *height = SHORT(h);
        }
        return Result(s, r);
    }
    // Passes the collected polygon to the engine, or a null pointer and a count of 0 when there is
    // none.
    HRESULT SetZone(SHORT zone, SHORT type, LONG language, LONG lexClass, LONG userLex, SHORT mode, SHORT stacking,
                    SHORT *r) override {
        const OCRPOINT *pts = m_points ? static_cast<const OCRPOINT *>(GlobalLock(m_points)) : nullptr;
        int s = Y_SetZoneOCR(&m_doc, zone, type, pts, m_pointCount, language, lexClass, userLex, mode, stacking);
        if (pts) GlobalUnlock(m_points);
        // The points serve one call: they are dropped whatever the status, so PolygonSize and the
        // coordinates must be set again for the next polygon zone.
        FreePoints();
        return Result(s, r);
    }
    // Without an allocated bitmap it returns before touching g_recognizing or m_status.
    HRESULT RecognizeOCR(SHORT flags, SHORT *r) override {
        if (!m_bitmap) return Result(YX_ERR_NO_MEMORY, r);
        if (!(m_bitmap->uFlags & BITMAP_ALLOCATED)) return Result(YX_ERR_BITMAP, r);
        // The engine gets a null user pointer below, so this global is the callback's only way to
        // the control. It must be set before the call and cleared after it.
        g_recognizing = this;
        m_status = OCRCMD_ACCEPT_WORD_NOTRAINING;
        // The callback is chosen once at the start, so switching EnableRecognizeEvent inside a
        // handler takes effect only on the next run.
        int s = Y_RecognizeOCR(m_bitmap, &m_doc, flags, m_enableEvent ? EventCallback : nullptr, nullptr);
        g_recognizing = nullptr;
        InvalidateControl();
        return Result(s, r);
    }
    HRESULT AboutBox() override {
        DialogBoxIndirectParamA(nullptr, &AboutTemplate(), Window(), AboutProc, 0);
        return S_OK;
    }

protected:
    void *QueryItf(const IID &iid) override {
        // Both identifiers give the same _DYorlOcr pointer; everything else is left to the base
        // class.
        if (iid == IID_IDispatch || iid == DIID__DYorlOcr) return static_cast<_DYorlOcr *>(this);
        return ControlQueryItf(iid);
    }
    std::vector<CLSID> PropertyPages() override { return {CLSID_YorlOcrPropPage}; }
    // Only the control's version is kept.
    void DoPropExchange(YxPropExchange &px) override {
        // Options, polygon and bitmap take no part in the exchange, so a reloaded control starts
        // from the state its constructor sets up.
        USHORT major = 1, minor = 0;
        px.Version(&major, &minor);
    }
    // The icon at the top left corner and a black frame around the control.
    void OnDraw(HDC hdc, const RECT &rc, const RECT &) override {
        // The background comes first and the frame last, so the icon cannot cover the frame. Stock
        // brushes need no deletion, and a missing icon only leaves its place blank.
        HBRUSH white = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        FillRect(hdc, &rc, white);
        if (HICON icon = ControlIcon()) DrawIcon(hdc, rc.left, rc.top, icon);
        HBRUSH black = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        FrameRect(hdc, &rc, black);
    }

private:
    // A status as the method's result: 0 for success, else 20000 - status,
    // raised as an error when EnableMethodErrors is on.
    HRESULT Result(int status, SHORT *r, const std::string &detail = std::string()) {
        // Only 1 counts as success; 0 and positive values other than 1 are treated as failures
        // too.
        if (status == 1) {
            if (r) *r = 0;
            return S_OK;
        }
        // Status -180 gives 20180, raised as 0x800A4ED4. The 64-bit type keeps the subtraction
        // from overflowing for any int.
        const long long number = 20000LL - status;
        if (r) *r = SHORT(uint16_t(number & 0xFFFF));
        // With errors off the call itself succeeds, and r, already set above, is the only sign of
        // failure.
        if (!m_methodErrors) return S_OK;
        // The caller's detail wins, then the message table for -245 to -180, then a general text
        // with the number: status -16 is shown as 20016.
        std::string text = !detail.empty() ? detail
                           : status >= -245 && status <= -180 ? yxcom::MethodErrorText(status)
                                                              : "Yorl Error: Internal Error " +
                                                                    std::to_string(number) + " - call Yorl";
        const std::u16string desc(text.begin(), text.end());
        return ThrowError(HRESULT(0x800A0000u | uint32_t(number & 0xFFFF)), desc.c_str());
    }
    // For the control's own properties and the options alike: records that there is something to
    // save, then tells the container which property to read again.
    void Changed(DISPID id) {
        SetModified();
        PropertyChanged(id);
    }
    // Resets pointer and count together, so PointField refuses every index afterwards and a second
    // call does nothing.
    void FreePoints() {
        if (m_points) GlobalFree(m_points);
        m_points = nullptr;
        m_pointCount = 0;
    }
    static int HandOverCallback(int code, BITMAPHANDOVER *, void *owner) {
        auto *self = static_cast<CYorlOcrCtrl *>(owner);
        if (code == BITMAPHANDOVER_TAKEN) {
            // Once the receiver has taken the image, the structure gets a new minimal bitmap in
            // place of data that is no longer the control's.
            if (self && self->m_bitmap) Y_CreateBitmap(self->m_bitmap, 1, 1, 1, 1, 0, nullptr, BOTTOM_LEFT, nullptr, 0);
            return 1;
        }
        // A change notice is accepted without further work; other codes are answered with -16.
        return code == RASTEREVENT_CHANGED ? 1 : -16;
    }
    // Every callback of the recognition becomes a RecognizeEvent; the
    // handler's StatusRecognizeEvent and TextRecognizeEvent are the answer.
    static int EventCallback(RECOGNIZEDATA *d, struct_YORL_Bitmap *, char *text, char *mask, void *) {
        CYorlOcrCtrl *self = g_recognizing;
        // With no control or no data to report, the engine gets the same answer that RecognizeOCR
        // sets as the default.
        if (!self || !d) return OCRCMD_ACCEPT_WORD_NOTRAINING;
        OLE_HANDLE bmp = 0;
        // If the block cannot be built, bmp stays 0 and the event is still fired, without a
        // bitmap.
        if (self->m_block.BuildHandOver(self->m_bitmap, HandOverCallback, self, 0))
            bmp = OLE_HANDLE(self->m_block.Value());
        BSTR t = NewBstr(Wide(text)), m = NewBstr(Wide(mask));
        // While events are frozen the call is skipped, not queued, and the engine is answered from
        // the current property values.
        if (!self->EventsFrozen())
            _DYorlOcrEventsFire::RecognizeEvent(self->Events(), bmp, t, m, SHORT(d->nStatus), SHORT(d->nPercent),
                                                SHORT(d->nWordLeft), SHORT(d->nWordTop), SHORT(d->nWordWidth),
                                                SHORT(d->nWordHeight), SHORT(d->nGroupLeft), SHORT(d->nGroupTop),
                                                SHORT(d->nGroupWidth), SHORT(d->nGroupHeight));
        // The strings belong to this function, so they are freed after the event has returned.
        SysFreeString(t);
        SysFreeString(m);
        if (text) {
            // m_text is not preloaded with the engine's text, so the buffer receives whatever the
            // property holds, even if the handler did not set it.
            std::string answer = Narrow(self->m_text);
            // Limits the write to 256 bytes with the terminator: an answer of 300 characters is
            // cut to 255 plus the zero.
            if (answer.size() > 255) answer.resize(255);
            memcpy(text, answer.c_str(), answer.size() + 1);
        }
        // The status is not reset between callbacks, so an answer holds for the rest of the run
        // until a handler sets another.
        return self->m_status;
    }

    HOCRDOC m_doc = nullptr;
    // The handle is kept beside the locked pointer because unlocking and freeing need the handle.
    HGLOBAL m_bitmapMem = nullptr;
    struct_YORL_Bitmap *m_bitmap = nullptr;
    // Shared by get_Bitmap and EventCallback, each of which builds it anew before giving out its
    // value.
    yxcom::HandOverBlock m_block;
    VARIANT_BOOL m_enableEvent = VARIANT_FALSE;
    SHORT m_status = OCRCMD_ACCEPT_WORD_NOTRAINING;
    BSTR m_text = nullptr;
    // Kept in step with m_points: 0 exactly when there is no array.
    SHORT m_pointCount = 0;
    HGLOBAL m_points = nullptr;
    VARIANT_BOOL m_methodErrors = VARIANT_FALSE;
};

// Gives the creation template the plain function form that the class table stores.
HRESULT CreateOcr(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<CYorlOcrCtrl>(outer, iid, ppv); }

// The null entry ends the table, so new classes go before it; a new class also needs an entry in
// kScripts to be registered.
const YxComClassEntry kClasses[] = {
    {&CLSID_YorlOCR, CreateOcr}, {&CLSID_YorlOcrPropPage, CreateOcrPropPage}, {nullptr, nullptr}};

// Registration: no component categories are claimed (the control writes
// files wherever a script names them).
const char kScript[] = R"(HKCR
{
    YorlOcr.YorlOcrCtrl.121 = s 'Yorl OCR Control (12.1)'
    {
        CLSID = s '%CLSID%'
    }
    NoRemove CLSID
    {
        ForceRemove %CLSID% = s 'Yorl OCR Control (12.1)'
        {
            ProgID = s 'YorlOcr.YorlOcrCtrl.121'
            Control
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            ToolboxBitmap32 = s '%MODULE%, 1'
            MiscStatus = s '0'
            {
                '1' = s '131473'
            }
            TypeLib = s '%LIBID%'
            Version = s '1.0'
        }
    }
}
)";
// Lists the same two classes as kClasses, each with its registration script, and ends with a null
// entry as well.
const YxComServerClass kScripts[] = {
    {&CLSID_YorlOCR, kScript, nullptr}, {&CLSID_YorlOcrPropPage, kOcrPropPageScript, nullptr}, {nullptr, nullptr, nullptr}};
const YxComServer kServer = {&YxComLib_YorlOCRLib, kScripts, nullptr, 0, nullptr};

}  // namespace

}  // namespace yxocr

// Lies outside the namespace with C linkage because COM looks the function up by its plain
// exported name.
YX_EXTERN_C YX_EXPORT HRESULT DllGetClassObject(const CLSID &clsid, const IID &iid, void **ppv) {
    return YxComGetClassObject(yxocr::kClasses, clsid, iid, ppv);
}
YX_EXTERN_C YX_EXPORT HRESULT DllCanUnloadNow() { return YxComThisModule().CanUnloadNow(); }
YX_COM_DEFINE_REGISTRATION(yxocr::kServer)
