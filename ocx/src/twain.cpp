// Scanning through the TWAIN library: the properties record as the
// control's state, selection, acquisition into the bitmap or into files,
// and the list of sources.
#include "ocx.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace yxocx {
namespace {

HWND WindowOf(OLE_HANDLE v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(v))); }

BSTR Wide(const char *s) {
    std::u16string w;
    for (const char *c = s; *c; ++c) w += static_cast<char16_t>(static_cast<unsigned char>(*c));
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// the identity texts hold 33 characters and a terminator
constexpr size_t kTextWidth = 34;

} // namespace

int CYorlCtrl::TwainStore(HWND wnd) { return Y_TwainSetProps(wnd, &Fx().twain, 64); }

HRESULT CYorlCtrl::TwainText(char *field, BSTR v) {
    const std::string s = NarrowText(v);
    std::memset(field, 0, 36);
    std::memcpy(field, s.data(), std::min(s.size(), kTextWidth - 1));
    return S_OK;
}

#define YX_TW_TEXT(N, F)                                                                                         \
    HRESULT CYorlCtrl::get_##N(BSTR *p) {                                                                      \
        if (!p) return E_POINTER;                                                                              \
        *p = nullptr;                                                                                          \
        if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;                                                 \
        *p = Wide(Fx().twain.F);                                                                               \
        return S_OK;                                                                                           \
    }                                                                                                          \
    HRESULT CYorlCtrl::put_##N(BSTR v) { return TwainText(Fx().twain.F, v); }
YX_TW_TEXT(TwainAppAuthor, szAppAuthor)
YX_TW_TEXT(TwainAppFamily, szAppFamily)
YX_TW_TEXT(TwainAppName, szAppName)
YX_TW_TEXT(TwainSourceName, szSourceName)
#undef YX_TW_TEXT

#define YX_TW_VALUE(T, N, F)                                                                                     \
    HRESULT CYorlCtrl::get_##N(T *p) {                                                                         \
        if (!p) return E_POINTER;                                                                              \
        *p = 0;                                                                                                \
        if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;                                                 \
        *p = static_cast<T>(Fx().twain.F);                                                                     \
        return S_OK;                                                                                           \
    }                                                                                                          \
    HRESULT CYorlCtrl::put_##N(T v) {                                                                          \
        Fx().twain.F = v;                                                                                      \
        return S_OK;                                                                                           \
    }
YX_TW_VALUE(LONG, TwainMaxPages, nMaxPages)
YX_TW_VALUE(LONG, TwainFrameLeft, nFrameLeft)
YX_TW_VALUE(LONG, TwainFrameTop, nFrameTop)
YX_TW_VALUE(LONG, TwainFrameWidth, nFrameWidth)
YX_TW_VALUE(LONG, TwainFrameHeight, nFrameHeight)
YX_TW_VALUE(SHORT, TwainPixelType, nPixelType)
YX_TW_VALUE(SHORT, TwainBits, nBits)
YX_TW_VALUE(SHORT, TwainRes, nRes)
#undef YX_TW_VALUE

HRESULT CYorlCtrl::get_TwainIntensity(SHORT *p) {
    if (!p) return E_POINTER;
    *p = static_cast<SHORT>(Fx().twain.nIntensity);
    return S_OK;
}
HRESULT CYorlCtrl::put_TwainIntensity(SHORT v) {
    if (!((v >= -1000 && v <= 1000) || v == 2000)) return InvalidValue();
    Fx().twain.nIntensity = v;
    return S_OK;
}
HRESULT CYorlCtrl::get_TwainContrast(SHORT *p) {
    if (!p) return E_POINTER;
    *p = static_cast<SHORT>(Fx().twain.nContrast);
    return S_OK;
}
HRESULT CYorlCtrl::put_TwainContrast(SHORT v) {
    if (!((v >= -1000 && v <= 1000) || v == 2000)) return InvalidValue();
    Fx().twain.nContrast = v;
    return S_OK;
}
HRESULT CYorlCtrl::get_EnableTwainFeeder(SHORT *p) {
    if (!p) return E_POINTER;
    *p = static_cast<SHORT>(Fx().twain.nEnableFeeder);
    return S_OK;
}
HRESULT CYorlCtrl::put_EnableTwainFeeder(SHORT v) {
    if (v == -1) v = 1;
    if (v < 0 || v > 2) return InvalidValue();
    Fx().twain.nEnableFeeder = v;
    return S_OK;
}
HRESULT CYorlCtrl::get_EnableTwainAutoFeed(SHORT *p) {
    if (!p) return E_POINTER;
    *p = static_cast<SHORT>(Fx().twain.nEnableAutoFeed);
    return S_OK;
}
HRESULT CYorlCtrl::put_EnableTwainAutoFeed(SHORT v) {
    if (v == -1) v = 1;
    if (v < 0 || v > 2) return InvalidValue();
    Fx().twain.nEnableAutoFeed = v;
    return S_OK;
}
HRESULT CYorlCtrl::get_EnableTwainDuplex(SHORT *p) {
    if (!p) return E_POINTER;
    *p = static_cast<SHORT>(Fx().twain.nEnableDuplex);
    return S_OK;
}
HRESULT CYorlCtrl::put_EnableTwainDuplex(SHORT v) {
    if (v == -1) v = 1;
    if (v != 0 && v != 1 && v != 2000) return InvalidValue();
    Fx().twain.nEnableDuplex = v;
    return S_OK;
}
HRESULT CYorlCtrl::get_TwainDuplex(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = static_cast<SHORT>(Fx().twain.nDuplex);
    return S_OK;
}
HRESULT CYorlCtrl::get_TwainFlags(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = Fx().twainFlags;
    return S_OK;
}
HRESULT CYorlCtrl::put_TwainFlags(SHORT v) {
    Fx().twainFlags = v;
    return S_OK;
}

HRESULT CYorlCtrl::get_EnableTwainEvent(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.EnableTwainEvent;
    return S_OK;
}
HRESULT CYorlCtrl::put_EnableTwainEvent(VARIANT_BOOL v) {
    st.EnableTwainEvent = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::get_EnableTwainFileEvent(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.EnableTwainFileEvent;
    return S_OK;
}
HRESULT CYorlCtrl::put_EnableTwainFileEvent(VARIANT_BOOL v) {
    st.EnableTwainFileEvent = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::get_EnableTwainFileFormatEvent(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.EnableTwainFileFormatEvent;
    return S_OK;
}
HRESULT CYorlCtrl::put_EnableTwainFileFormatEvent(VARIANT_BOOL v) {
    st.EnableTwainFileFormatEvent = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::get_TwainFileFormatStatus(LONG *p) {
    if (!p) return E_POINTER;
    *p = Fx().twainFormatStatus;
    return S_OK;
}
HRESULT CYorlCtrl::put_TwainFileFormatStatus(LONG v) {
    Fx().twainFormatStatus = v;
    SetModified();
    return S_OK;
}

HRESULT CYorlCtrl::get_TwainSourceCount(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = static_cast<SHORT>(std::min<size_t>(Fx().sources.size(), 32767));
    return S_OK;
}
HRESULT CYorlCtrl::get_TwainSourceList(SHORT index, BSTR *p) {
    if (!p) return E_POINTER;
    *p = nullptr;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    const auto &list = Fx().sources;
    if (index >= 0 && static_cast<size_t>(index) < list.size()) *p = Wide(list[static_cast<size_t>(index)].c_str());
    return S_OK;
}

// ---- the calls ---------------------------------------------------------------------------------
HRESULT CYorlCtrl::IsTwainAvailable(OLE_HANDLE wnd, VARIANT_BOOL *r) {
    if (r) *r = Y_IsTwainAvailable(WindowOf(wnd)) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CYorlCtrl::TwainSelect(OLE_HANDLE wnd, SHORT *r) {
    const HWND w = WindowOf(wnd);
    int status = TwainStore(w);
    if (status == 1) {
        status = Y_TwainSelect(w);
        if (status == 1) {
            tagTWAINPROPERTIES back{};
            Y_TwainGetProps(&back);
            std::memcpy(Fx().twain.szSourceName, back.szSourceName, sizeof back.szSourceName);
        }
    }
    return ReportStatus(status, false, false, r);
}

// The page the library transferred replaces the control's image; the
// library's record is left empty, so the next transfer frees nothing of ours.
void CYorlCtrl::TakeScannedPage() {
    DrawFx &fx = Fx();
    if (!(fx.scan.uFlags & 1)) return;
    Y_FreeBitmap(m_bitmap);
    if (m_list) Y_SetBitmapListItem(m_list, m_listIndex, nullptr);
    *m_bitmap = fx.scan;
    Y_InitBitmap(&fx.scan, 0, 0, 0);
}

int CYorlCtrl::TwainPageCallback(struct_YORL_Bitmap *, void *user) {
    auto *self = static_cast<CYorlCtrl *>(user);
    if (!self) return -100;
    self->TakeScannedPage();
    self->AfterNewBitmap(false);
    if (!self->EventsFrozen()) _DYorlEventsFire::TwainPage(self->Events());
    return self->st.EnableTwainEvent ? 1 : -100;
}

HRESULT CYorlCtrl::TwainAcquire(OLE_HANDLE wnd, SHORT *r) {
    int status = CheckBitmap(true);
    if (status != 1) return ReportStatus(status, false, false, r);
    EmptyBitmap();
    const HWND w = WindowOf(wnd);
    status = TwainStore(w);
    if (status == 1) {
        DrawFx &fx = Fx();
        const UINT flags = static_cast<UINT>(static_cast<USHORT>(fx.twainFlags));
        Y_InitBitmap(&fx.scan, 0, 0, 0);
        if (st.EnableTwainEvent) {
            status = Y_TwainAcquireExt(w, &fx.scan, flags, &CYorlCtrl::TwainPageCallback, this);
            if (status == -100) status = 1;
            Y_FreeBitmap(&fx.scan); // a page the library kept after a stop
        } else {
            status = Y_TwainAcquireExt(w, &fx.scan, flags, nullptr, nullptr);
            TakeScannedPage();
            AfterNewBitmap(false);
        }
        if (flags & 0x30) Y_TwainGetProps(&fx.twain);
    }
    return ReportStatus(status, false, false, r);
}

int CYorlCtrl::TwainFileCallback(const char *name, void *user) {
    auto *self = static_cast<CYorlCtrl *>(user);
    if (!self) return -100;
    if (!self->EventsFrozen()) {
        BSTR b = Wide(name ? name : "");
        _DYorlEventsFire::TwainFile(self->Events(), b);
        SysFreeString(b);
    }
    return self->st.EnableTwainFileEvent ? 1 : -100;
}

int CYorlCtrl::TwainFormatCallback(int format, int last, void *user) {
    auto *self = static_cast<CYorlCtrl *>(user);
    if (!self) return -1;
    if (!self->EventsFrozen())
        _DYorlEventsFire::TwainFileFormat(self->Events(), format, last ? VARIANT_TRUE : VARIANT_FALSE);
    return static_cast<int>(self->Fx().twainFormatStatus);
}

HRESULT CYorlCtrl::TwainAcquireFile(OLE_HANDLE wnd, BSTR name, LONG format, SHORT *r) {
    const HWND w = WindowOf(wnd);
    int status = TwainStore(w);
    if (status == 1) {
        DrawFx &fx = Fx();
        const UINT flags = static_cast<UINT>(static_cast<USHORT>(fx.twainFlags));
        const std::string base = NarrowText(name);
        status = Y_TwainAcquireFile(w, base.c_str(), format, flags,
                                    st.EnableTwainFileEvent ? &CYorlCtrl::TwainFileCallback : nullptr, this,
                                    st.EnableTwainFileFormatEvent ? &CYorlCtrl::TwainFormatCallback : nullptr, this);
        if (status == -100) status = 1;
        if (flags & 0x30) Y_TwainGetProps(&fx.twain);
    }
    return ReportStatus(status, false, false, r);
}

HRESULT CYorlCtrl::TwainRealize(OLE_HANDLE wnd, SHORT *r) {
    DrawFx &fx = Fx();
    tagTWAINPROPERTIES copy = fx.twain; // the control's record is not read back
    const int status = Y_TwainSetProps(WindowOf(wnd), &copy, 0x30u | (static_cast<UINT>(fx.twainFlags) & 128u));
    return ReportStatus(status, false, false, r);
}

int CYorlCtrl::TwainSourceCallback(const char *name, int, void *user) {
    auto *self = static_cast<CYorlCtrl *>(user);
    if (self && name) self->Fx().sources.emplace_back(name);
    return 1;
}

HRESULT CYorlCtrl::TwainEnumSources(OLE_HANDLE wnd, SHORT *r) {
    Fx().sources.clear();
    const HWND w = WindowOf(wnd);
    int status = TwainStore(w);
    if (status == 1) status = Y_TwainEnumSources(w, &CYorlCtrl::TwainSourceCallback, this);
    return ReportStatus(status, false, false, r);
}

HRESULT CYorlCtrl::TwainCloseSession(OLE_HANDLE wnd, SHORT *r) {
    const HWND w = WindowOf(wnd);
    int status = TwainStore(w);
    if (status == 1) status = Y_TwainCloseSession(w);
    return ReportStatus(status, false, false, r);
}

} // namespace yxocx
