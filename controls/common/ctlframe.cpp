// The companion controls' shared frame.
#include "ctlframe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace yxctl {

std::string Ansi(BSTR s) { return s ? YxComAnsi(s, SysStringLen(s)) : std::string(); }

BSTR Wide(const char *s, size_t max) {
    if (!s || !*s || !max) return SysAllocString(u"");
    const int n = int(strnlen(s, max));
    std::u16string w(size_t(n), u'\0');
    const int got = MultiByteToWideChar(CP_ACP, 0, s, n, reinterpret_cast<WCHAR *>(w.data()), n);
    return SysAllocStringLen(w.data(), UINT(got > 0 ? got : 0));
}

COLORREF Translate(OLE_COLOR c) {
    COLORREF out = 0;
    return SUCCEEDED(OleTranslateColor(c, nullptr, &out)) ? out : COLORREF(c);
}

HRESULT MethodErrors::Return(int status, SHORT *pRet, bool force) const {
    return yxcom::ReturnMethodError({m_enable, m_class.clsid, m_class.iid}, status, pRet, force);
}

HRESULT RefuseInDesignMode(const ControlClass &cls, Member what) {
    const std::u16string source = yxcom::RegisteredProgID(cls.clsid);
    return YxComRaiseFor(kDesignModeRefused, cls.iid, source.c_str(),
                         what == Member::Get   ? u"Get not supported in design mode"
                         : what == Member::Put ? u"Put not supported in design mode"
                                               : u"Not supported in design mode");
}

HRESULT RunTimeOnly(YxComControl &control, const ControlClass &cls, Member what) {
    return control.AmbientUserMode() ? S_OK : RefuseInDesignMode(cls, what);
}

// ---- Bitmap owner ----------------------------------------------------------------

BitmapOwner::BitmapOwner() {
    m_recordMem = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
    m_record = m_recordMem ? static_cast<struct_YORL_Bitmap *>(GlobalLock(m_recordMem)) : nullptr;
}

BitmapOwner::~BitmapOwner() {
    if (!m_recordMem) return;
    if (m_record) {
        if (m_record->uFlags & 1) Y_FreeBitmap(m_record);
        GlobalUnlock(m_recordMem);
    }
    GlobalFree(m_recordMem);
}

void BitmapOwner::Clear() {
    if (HasImage()) Y_FreeBitmap(m_record);
}

LONG BitmapOwner::Get() {
    if (!HasImage()) return 0;
    return m_block.BuildHandOver(m_record, &BitmapOwner::Callback, this, 0) ? m_block.Value() : 0;
}

int BitmapOwner::Put(LONG value, bool *force) {
    *force = false;
    if (!m_record) return -1;
    yxcom::HandOverView view;
    // the owner's own value: the image stays as it is
    if (value && value == m_block.Value() && m_block.Valid()) return 1;
    Clear();
    if (!value) return 1;
    // a value the table does not know cannot be locked: it is never read
    if (yxcom::OpenHandOver(value, &view) != 1) return -13;
    if (!(view.Bitmap()->uFlags & 1)) {
        *force = true;
        return -2;
    }
    const int status = Y_CopyBitmap(m_record, view.Bitmap());
    *force = status != 1;
    return status;
}

int BitmapOwner::Callback(int code, BITMAPHANDOVER *, void *owner) {
    auto *self = static_cast<BitmapOwner *>(owner);
    if (code == 1) {
        if (!self || !self->m_record) return -13;
        // the receiver moved the image out and zeroed the record
        std::memset(self->m_record, 0, sizeof *self->m_record);
        return Y_CreateBitmap(self->m_record, 1, 1, 1, 1, 0, nullptr, 2, nullptr, 0) == 1 ? 1 : -1;
    }
    return code == 3 ? 1 : -16;
}

// ---- property map ----------------------------------------------------------------

namespace {
void ExchangePicture(IDispatch *self, const MapEntry &e, YxPropExchange &px) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT cur;
    VariantInit(&cur);
    IDispatch *pic = nullptr;
    if (SUCCEEDED(self->Invoke(e.id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &cur, nullptr,
                               nullptr)) &&
        cur.vt == VT_DISPATCH && cur.pdispVal) {
        pic = cur.pdispVal;
        pic->AddRef();
    }
    VariantClear(&cur);
    if (px.Picture(e.name, &pic) && px.Loading() && pic) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DISPATCH;
        v.pdispVal = pic;
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS dp{&v, &named, 1, 1};
        // by reference where the property has that form, else by value
        if (FAILED(self->Invoke(e.id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUTREF, &dp, nullptr, nullptr,
                                nullptr)))
            self->Invoke(e.id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr);
    }
    if (pic) pic->Release();
}
} // namespace

void ExchangeMap(IDispatch *self, const MapEntry *map, size_t count, YxPropExchange &px) {
    for (size_t i = 0; i < count; ++i) {
        const MapEntry &e = map[i];
        if (e.vt == VT_DISPATCH) {
            ExchangePicture(self, e, px);
            continue;
        }
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT cur;
        VariantInit(&cur);
        if (FAILED(self->Invoke(e.id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &cur, nullptr,
                                nullptr)) ||
            FAILED(VariantChangeType(&cur, &cur, 0, e.vt))) {
            VariantClear(&cur);
            continue;
        }
        VARIANT value;
        VariantInit(&value);
        VariantCopy(&value, &cur);
        if (px.Loading() && e.vt == VT_BSTR) {
            SysFreeString(value.bstrVal);
            value.bstrVal = nullptr;
        }
        void *slot = e.vt == VT_BSTR ? static_cast<void *>(&value.bstrVal) : static_cast<void *>(&value.lVal);
        // the value as stored, or the current one when the record is missing
        if (px.Prop(e.name, e.vt, slot, &cur) && px.Loading()) {
            DISPID named = DISPID_PROPERTYPUT;
            DISPPARAMS dp{&value, &named, 1, 1};
            self->Invoke(e.id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr);
        }
        VariantClear(&value);
        VariantClear(&cur);
    }
}

HRESULT MapToPage(const PageMapEntry *map, size_t count, DISPID id, CLSID *out) {
    if (!out) return E_POINTER;
    *out = IID_NULL;
    for (size_t i = 0; i < count; ++i) {
        if (map[i].id != id) continue;
        if (!map[i].page) return E_INVALIDARG;
        *out = *map[i].page;
        return S_OK;
    }
    return PERPROP_E_NOPAGEAVAILABLE;
}

// ---- scale -----------------------------------------------------------------------

int ControlScale::PutMode(SHORT mode, SIZE extent) {
    if (mode < yxcom::kScaleUser || mode > yxcom::kScaleCm) return -13;
    m_s.scaleMode = mode;
    if (mode != yxcom::kScaleUser) Rederive(extent);
    return 1;
}

void ControlScale::PutUser(Part which, float value) {
    float *slot[] = {&m_s.scaleLeft, &m_s.scaleTop, &m_s.scaleWidth, &m_s.scaleHeight};
    *slot[which] = value;
    m_s.scaleMode = yxcom::kScaleUser;
}

void ControlScale::Rederive(SIZE extent) {
    if (!m_s.clientX) m_s.clientX = extent.cx;
    if (!m_s.clientY) m_s.clientY = extent.cy;
    if (m_s.scaleMode != yxcom::kScaleUser) {
        m_s.scaleLeft = PixelsToScale(0, false, yxcom::Axis::X);
        m_s.scaleTop = PixelsToScale(0, false, yxcom::Axis::Y);
        m_s.scaleWidth = PixelsToScale(extent.cx, true, yxcom::Axis::X);
        m_s.scaleHeight = PixelsToScale(extent.cy, true, yxcom::Axis::Y);
    }
    m_s.clientX = extent.cx;
    m_s.clientY = extent.cy;
}

yxcom::ScaleSettings ControlScale::Effective() const {
    yxcom::ScaleSettings s = m_s;
    // a user scale with no extent, or over no pixels, converts as pixels
    if (s.scaleMode == yxcom::kScaleUser &&
        (s.scaleWidth == 0 || s.scaleHeight == 0 || s.clientX == 0 || s.clientY == 0))
        s.scaleMode = yxcom::kScalePixel;
    return s;
}

float ControlScale::PixelsToScale(LONG pixels, bool size, yxcom::Axis axis, HDC dc) const {
    return static_cast<float>(yxcom::PixelsToScale(Effective(), pixels, dc, size, axis));
}

LONG ControlScale::ScaleToPixels(float value, bool size, yxcom::Axis axis, HDC dc) const {
    const double r = yxcom::ScaleToPixelsFloat(Effective(), value, dc, size, axis);
    return YxSatFromDouble(std::isnan(r) ? 0.0 : r, nullptr);
}

// ---- rows ------------------------------------------------------------------------

yxcom::ClassRow FamilyAControl(const char *coclass, const char16_t *name, const char16_t *progId,
                               const char16_t *versionless, DWORD miscStatus) {
    yxcom::ClassRow r{coclass,        yxcom::ClassScript::Control, name, progId, versionless, nullptr, u"Apartment",
                      yxcom::kKeyProgIdInsertable, miscStatus, 1, -1};
    r.family = yxcom::TokenFamily::FamilyA;
    return r;
}

yxcom::ClassRow FamilyBControl(const char *coclass, const char16_t *name, const char16_t *progId,
                               const char16_t *versionless, const char16_t *threading, DWORD miscStatus) {
    return {coclass, yxcom::ClassScript::Control, name, progId, versionless, nullptr, threading, 0, miscStatus, 1, -1};
}

yxcom::ClassRow FamilyBPage(const char *coclass, const char16_t *name, const char16_t *progId, const char *prefix) {
    yxcom::ClassRow r{coclass, yxcom::ClassScript::PropertyPage, name, progId, nullptr, nullptr, u"Apartment", 0, 0, -1,
                      -1};
    r.tokenPrefix = prefix;
    return r;
}

yxcom::ClassRow FamilyBItem(const char *coclass, const char16_t *name, const char16_t *progId,
                            const char16_t *versionless, const char16_t *threading, const char *prefix) {
    yxcom::ClassRow r{coclass, yxcom::ClassScript::Object, name, progId, versionless, nullptr, threading, 0, 0, -1, -1};
    r.tokenPrefix = prefix;
    return r;
}

void DrawDesignFrame(HDC hdc, const RECT &bounds) {
    HGDIOBJ pen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    HGDIOBJ brush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Rectangle(hdc, bounds.left, bounds.top, bounds.right, bounds.bottom);
    SelectObject(hdc, brush);
    SelectObject(hdc, pen);
}

} // namespace yxctl
