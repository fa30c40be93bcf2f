// YAnnotation and the kind classes: every member checks the handle, calls
// the engine through its function cell, records the status and returns.
#include "bitmap_internal.h"

#include <yx/classlib/annotation.h>
#include <yx/classlib/bitmap.h>

#include <new>
#include <tuple>
#include <type_traits>

using namespace yx::classlib;

namespace {

constexpr int kNoObject = -1017;
constexpr int kWrongKind = -1025;
constexpr int kAnnotateNotLoaded = -1048;
constexpr UINT kNoKind = 255;

// A member's argument in the engine's type: pointers and handles as the
// engine names them (UINT* for uint32_t*, int* and the like), values cast.
template <typename To, typename From> To Pass(From v) {
    if constexpr (std::is_same_v<From, std::nullptr_t>)
        return nullptr;
    else if constexpr (std::is_same_v<To, From>)
        return v;
    else if constexpr (std::is_pointer_v<To> && std::is_pointer_v<From>)
        return reinterpret_cast<To>(const_cast<std::remove_const_t<std::remove_pointer_t<From>> *>(v));
    else
        return static_cast<To>(v);
}

template <typename... P, typename... A> int Invoke(int (*pfn)(P...), A... args) {
    static_assert(sizeof...(P) == sizeof...(A));
    return pfn(Pass<P>(args)...);
}

// The engine's type of a getter's last (output) argument.
template <typename... P> using Out = std::remove_pointer_t<std::tuple_element_t<sizeof...(P) - 1, std::tuple<P...>>>;

} // namespace

// ---- the two patterns --------------------------------------------------------------------

// Status pattern: the handle first, the member's arguments after it.
#define YX_ANN_CALL(Class, Member, Engine, Params, ...)                                                                \
    int Class::Member Params {                                                                                         \
        if (!m_hAnnObject) return Recorded(kNoObject);                                                                 \
        if (!_pY_Ann##Engine) return Recorded(kAnnotateNotLoaded);                                                     \
        return Recorded(Invoke(_pY_Ann##Engine, m_hAnnObject __VA_OPT__(, ) __VA_ARGS__));                          \
    }
#define YX_ANN_STATUS(Member, Params, ...) YX_ANN_CALL(YAnnotation, Member, Member, Params __VA_OPT__(, ) __VA_ARGS__)

namespace {

// Value pattern: the engine's getter (its output last, after the handle and
// any arguments) fills a value that starts as the default.
template <typename T, typename... P, typename... A> T ValueOf(void *h, int (*pfn)(P...), T dflt, A... args) {
    if (!h) {
        Recorded(kNoObject);
        return dflt;
    }
    if (!pfn) {
        Recorded(kAnnotateNotLoaded);
        return dflt;
    }
    Out<P...> v = Out<P...>(dflt);
    Recorded(Invoke(pfn, h, args..., &v));
    return T(v);
}

// Realize and Unrealize: the bitmap first, the object third.
using BurnFn = int (*)(struct_YORL_Bitmap *, const RECT *, ANNHANDLE, int);
int Burn(BurnFn pfn, void *h, struct_YORL_Bitmap *pBitmap, RECT *pRect, int nFlag) {
    if (!h) return Recorded(kNoObject);
    if (!pfn) return Recorded(kAnnotateNotLoaded);
    return Recorded(pfn(pBitmap, pRect, static_cast<ANNHANDLE>(h), nFlag));
}

} // namespace

// ---- life cycle -----------------------------------------------------------------------------

YAnnotation::YAnnotation() : m_hAnnObject(nullptr), m_uKind(kNoKind) {}

YAnnotation *YAnnotation::Yorl_CreateYAnnotation() { return new (std::nothrow) YAnnotation; }

YAnnotation::~YAnnotation() {
    if (m_hAnnObject) Destroy(0);
}

UINT YAnnotation::KindOf(void *hObject) {
    uint32_t kind = kNoKind;
    if (_pY_AnnGetType && hObject) _pY_AnnGetType(static_cast<ANNHANDLE>(hObject), &kind);
    return kind;
}

void YAnnotation::Adopt(void *&hObject) {
    if (m_uKind != kNoKind && hObject && KindOf(hObject) == m_uKind) {
        m_hAnnObject = hObject;
        hObject = nullptr;
        return;
    }
    RecordError(kWrongKind);
}

int YAnnotation::Create(UINT uKind) {
    if (uKind != m_uKind || m_uKind == kNoKind) return Recorded(kWrongKind);
    if (!_pY_AnnCreate) return Recorded(kAnnotateNotLoaded);
    ANNHANDLE created = nullptr;
    const int status = _pY_AnnCreate(uKind, &created);
    if (status == 1) {
        if (m_hAnnObject) Destroy(0);
        m_hAnnObject = created;
    }
    return Recorded(status);
}

int YAnnotation::IsValid() { return m_hAnnObject && GetType() == m_uKind ? 1 : 0; }
void *YAnnotation::GetHandle() { return m_hAnnObject; }
int YAnnotation::IsCreated() { return m_hAnnObject ? 1 : 0; }

int YAnnotation::SetHandle(void *hObject) {
    if (!hObject) {
        m_hAnnObject = nullptr;
        return Recorded(1);
    }
    // the object already held stays
    if (hObject == m_hAnnObject) return Recorded(1);
    if (m_uKind == kNoKind || KindOf(hObject) != m_uKind) return Recorded(kWrongKind);
    if (m_hAnnObject) Destroy(0);
    m_hAnnObject = hObject;
    return Recorded(1);
}

int YAnnotation::Copy(void *hSource) {
    if (m_uKind == kNoKind || KindOf(hSource) != m_uKind) return Recorded(kWrongKind);
    if (!_pY_AnnCopy) return Recorded(kAnnotateNotLoaded);
    ANNHANDLE copy = nullptr;
    const int status = _pY_AnnCopy(static_cast<ANNHANDLE>(hSource), &copy);
    if (status == 1) {
        if (m_hAnnObject) Destroy(0);
        m_hAnnObject = copy;
    }
    return Recorded(status);
}

int YAnnotation::Copy(YAnnotation &other) { return Copy(other.GetHandle()); }

YAnnotation &YAnnotation::operator=(YAnnotation &other) {
    if (&other != this) Copy(other);
    return *this;
}

int YAnnotation::Destroy(UINT uFlags) {
    if (!m_hAnnObject) return Recorded(kNoObject);
    const int status =
        _pY_AnnDestroy ? _pY_AnnDestroy(static_cast<ANNHANDLE>(m_hAnnObject), uFlags) : kAnnotateNotLoaded;
    m_hAnnObject = nullptr;
    return Recorded(status);
}

int YAnnotation::IsClipboardReady() {
    int ready = 0;
    Recorded(_pY_AnnClipboardReady ? _pY_AnnClipboardReady(&ready) : kAnnotateNotLoaded);
    return ready;
}

// ---- status members ---------------------------------------------------------------------------

YX_ANN_STATUS(CopyToClipboard, (UINT a, UINT b, UINT c, UINT d), a, b, c, d)
YX_ANN_STATUS(CutToClipboard, (UINT a, UINT b, UINT c, UINT d), a, b, c, d)
YX_ANN_STATUS(Define, (POINT * p, UINT s), p, s)
YX_ANN_STATUS(Flip, (ANNPOINT * p, UINT f), p, f)
YX_ANN_STATUS(GetBoundingRect, (RECT * r), r)
YX_ANN_STATUS(GetContainer, (void **p), p)
YX_ANN_STATUS(GetHyperlink, (UINT * a, UINT *b, UINT *c, char *t), a, b, c, t)
YX_ANN_STATUS(GetRect, (ANNRECT * r), r)
YX_ANN_STATUS(GetTopContainer, (void **p), p)
YX_ANN_STATUS(Lock, (char *k, UINT f), k, f)
YX_ANN_STATUS(Move, (double x, double y, UINT f), x, y, f)
YX_ANN_STATUS(Resize, (double x, double y, ANNPOINT *p, UINT f), x, y, p, f)
YX_ANN_STATUS(Reverse, (ANNPOINT * p, UINT f), p, f)
YX_ANN_STATUS(Remove, ())
YX_ANN_STATUS(Rotate, (double a, ANNPOINT *p, UINT f), a, p, f)
YX_ANN_STATUS(SendToBack, ())
YX_ANN_STATUS(BringToFront, ())
YX_ANN_STATUS(SetActiveState, (UINT s), s)
YX_ANN_STATUS(SetHyperlink, (UINT a, UINT b, UINT c, char *t, UINT f), a, b, c, t, f)
YX_ANN_STATUS(SetOffsetX, (double v, UINT f), v, f)
YX_ANN_STATUS(SetOffsetY, (double v, UINT f), v, f)
YX_ANN_STATUS(SetROP2, (UINT v, UINT f), v, f)
YX_ANN_STATUS(SetRect, (ANNRECT * r), r)
YX_ANN_STATUS(SetSelected, (UINT v, UINT f), v, f)
YX_ANN_STATUS(SetScalarX, (double v, UINT f), v, f)
YX_ANN_STATUS(SetScalarY, (double v, UINT f), v, f)
YX_ANN_STATUS(SetTag, (ULONG v, UINT f), v, f)
YX_ANN_STATUS(SetVisible, (UINT v, UINT f, char *u), v, f, u)
YX_ANN_STATUS(GetName, (UINT * s, UINT *l, char *n), s, l, n)
YX_ANN_STATUS(SetName, (UINT s, char *n, UINT f), s, n, f)
YX_ANN_STATUS(ShowLockedIcon, (UINT s, UINT f), s, f)
YX_ANN_STATUS(Unlock, (char *k, UINT f), k, f)
YX_ANN_STATUS(GetFontName, (char *n), n)
YX_ANN_STATUS(SetFontBold, (UINT v, UINT f), v, f)
YX_ANN_STATUS(SetFontItalic, (UINT v, UINT f), v, f)
YX_ANN_STATUS(SetFontName, (char *n, UINT f), n, f)
YX_ANN_STATUS(SetFontSize, (double v, UINT f), v, f)
YX_ANN_STATUS(SetFontStrikeThrough, (UINT v, UINT f), v, f)
YX_ANN_STATUS(SetFontUnderline, (UINT v, UINT f), v, f)
YX_ANN_STATUS(SetForeColor, (COLORREF c, UINT f), c, f)
YX_ANN_STATUS(SetBackColor, (COLORREF c, UINT f), c, f)
YX_ANN_STATUS(SetFillMode, (UINT v, UINT f), v, f)
YX_ANN_STATUS(SetAutoMenuItemEnable, (int k, UINT i, UINT s, UINT f, char *u), k, i, s, f, u)
YX_ANN_STATUS(GetAutoMenuItemEnable, (int k, UINT i, UINT *s), k, i, s)
YX_ANN_STATUS(SetAutoMenuState, (int k, BYTE *v, BYTE *m, UINT n, UINT f), k, v, m, n, f)
YX_ANN_STATUS(GetAutoMenuState, (int k, BYTE *v, BYTE *m, UINT n), k, v, m, n)
YX_ANN_STATUS(SetUser, (char *o, char *n, UINT f), o, n, f)
YX_ANN_STATUS(Group, (UINT f, char *u), f, u)
YX_ANN_STATUS(Ungroup, (UINT f, char *u), f, u)
YX_ANN_STATUS(GetArea, (ULONG * n), n)

YX_ANN_STATUS(SetTransparent, (UINT v, UINT f), v, f)
YX_ANN_STATUS(SetDpiX, (double v, UINT f), v, f)
YX_ANN_STATUS(SetDpiY, (double v, UINT f), v, f)
YX_ANN_STATUS(GetBitmap, (struct_YORL_Bitmap * b), b)
YX_ANN_STATUS(SetBitmap, (struct_YORL_Bitmap * b, UINT f), b, f)
YX_ANN_STATUS(SetSecondaryBitmap, (struct_YORL_Bitmap * b, UINT f), b, f)
YX_ANN_STATUS(GetSecondaryBitmap, (struct_YORL_Bitmap * b), b)
YX_ANN_STATUS(SetMetafile, (HMETAFILE m, UINT t, UINT f), m, t, f)
YX_ANN_STATUS(GetMetafile, (HMETAFILE * m), m)
YX_ANN_STATUS(SetFillPattern, (UINT v, UINT f), v, f)
YX_ANN_STATUS(SetLineStyle, (UINT v, UINT f), v, f)
YX_ANN_STATUS(SetLineWidth, (double v, UINT f), v, f)
YX_ANN_STATUS(GetText, (char *t), t)
YX_ANN_STATUS(SetText, (char *t, UINT f), t, f)
YX_ANN_STATUS(SetPolyFillMode, (UINT v, UINT f), v, f)
YX_ANN_STATUS(SetGaugeLength, (double v, UINT f), v, f)
YX_ANN_STATUS(SetUnit, (UINT u, char *a, UINT p, UINT f), u, a, p, f)
YX_ANN_STATUS(GetPoints, (ANNPOINT * p), p)
YX_ANN_STATUS(SetPoints, (ANNPOINT * p, UINT n), p, n)
YX_ANN_STATUS(SetProtractorOptions, (UINT a, UINT u, char *s, UINT p, double r, UINT f), a, u, s, p, r, f)
YX_ANN_STATUS(GetProtractorOptions, (UINT * a, UINT *u, UINT *l, char *s, UINT *p, double *r), a, u, l, s, p, r)
YX_ANN_STATUS(SetShowFlags, (UINT v, UINT f), v, f)
YX_ANN_STATUS(GetShowFlags, (UINT * v), v)
YX_ANN_STATUS(GetAngle, (double *v), v)
YX_ANN_STATUS(SetNodes, (UINT s, UINT g, UINT f), s, g, f)
YX_ANN_STATUS(GetNodes, (UINT * s, UINT *g), s, g)
YX_ANN_STATUS(SetAutoOptions, (UINT v), v)
YX_ANN_STATUS(GetAutoOptions, (UINT * v), v)
YX_ANN_STATUS(GetUndoDepth, (UINT * u, UINT *d), u, d)
YX_ANN_STATUS(SetTransparentColor, (COLORREF c, UINT f), c, f)
YX_ANN_STATUS(GetTransparentColor, (COLORREF * c), c)

// ---- value members ---------------------------------------------------------------------------

// Value pattern: the engine's getter of the subject fills the value, which
// stays the default when it does not.
#define YX_ANN_VALUE_IN(Class, Type, Member, Getter, Default)                                                          \
    Type Class::Member() { return ValueOf<Type>(m_hAnnObject, _pY_Ann##Getter, Type(Default)); }
#define YX_ANN_VALUE(Type, Member, Getter, Default) YX_ANN_VALUE_IN(YAnnotation, Type, Member, Getter, Default)

YX_ANN_VALUE(UINT, GetActiveState, GetActiveState, 0)
YX_ANN_VALUE(UINT, GetHyperlinkLen, GetHyperlinkLen, 0)
YX_ANN_VALUE(UINT, IsLocked, GetLocked, 0)
YX_ANN_VALUE(double, GetOffsetX, GetOffsetX, 0.0)
YX_ANN_VALUE(double, GetOffsetY, GetOffsetY, 0.0)
YX_ANN_VALUE(UINT, GetROP2, GetROP2, 0)
YX_ANN_VALUE(double, GetScalarX, GetScalarX, 0.0)
YX_ANN_VALUE(double, GetScalarY, GetScalarY, 0.0)
YX_ANN_VALUE(UINT, IsSelected, GetSelected, 0)
YX_ANN_VALUE(ULONG, GetTag, GetTag, 0)
YX_ANN_VALUE(UINT, GetUserMode, GetUserMode, 0)
YX_ANN_VALUE(UINT, IsVisible, GetVisible, 0)
YX_ANN_VALUE(HWND, GetWnd, GetWnd, nullptr)
YX_ANN_VALUE(UINT, IsFontBold, GetFontBold, 0)
YX_ANN_VALUE(UINT, IsFontItalic, GetFontItalic, 0)
YX_ANN_VALUE(UINT, IsFontStrikeThrough, GetFontStrikeThrough, 0)
YX_ANN_VALUE(UINT, IsFontUnderline, GetFontUnderline, 0)
YX_ANN_VALUE(UINT, GetFontNameLen, GetFontNameLen, 0)
YX_ANN_VALUE(double, GetFontSize, GetFontSize, 0.0)
YX_ANN_VALUE(COLORREF, GetForeColor, GetForeColor, 0)
YX_ANN_VALUE(COLORREF, GetBackColor, GetBackColor, 0)
YX_ANN_VALUE(UINT, GetFillMode, GetFillMode, 0)
YX_ANN_VALUE(UINT, GetFillPattern, GetFillPattern, 0)
YX_ANN_VALUE(UINT, GetLineStyle, GetLineStyle, 0)
YX_ANN_VALUE(double, GetLineWidth, GetLineWidth, 0.0)
YX_ANN_VALUE(UINT, GetTextLen, GetTextLen, 0)
YX_ANN_VALUE(UINT, GetPolyFillMode, GetPolyFillMode, 0)
YX_ANN_VALUE(double, GetGaugeLength, GetGaugeLength, 0.0)
YX_ANN_VALUE(UINT, GetUnitLen, GetUnitLen, 0)
YX_ANN_VALUE(UINT, GetPointCount, GetPointCount, 0)

// ---- members that differ from the patterns -----------------------------------------------------

UINT YAnnotation::GetType() { return ValueOf<UINT>(m_hAnnObject, _pY_AnnGetType, kNoKind); }

int YAnnotation::GetTransparent() {
    if (!m_hAnnObject) return Recorded(kNoObject);
    return ValueOf<int>(m_hAnnObject, _pY_AnnGetTransparent, 0);
}

UINT YAnnotation::GetUnit(char *pszAbbreviation, UINT *puPrecision) {
    if (!m_hAnnObject) {
        Recorded(kNoObject);
        return 0;
    }
    if (!_pY_AnnGetUnit) {
        Recorded(kAnnotateNotLoaded);
        return 0;
    }
    uint32_t unit = 0;
    Recorded(_pY_AnnGetUnit(static_cast<ANNHANDLE>(m_hAnnObject), &unit, pszAbbreviation, puPrecision));
    return unit;
}

int YAnnotation::GetDistance(double *pdDistance, double *pdDistance2) {
    if (!m_hAnnObject) {
        Recorded(kNoObject);
        return 0;
    }
    if (!_pY_AnnGetDistance) return Recorded(kAnnotateNotLoaded);
    return Recorded(_pY_AnnGetDistance(static_cast<ANNHANDLE>(m_hAnnObject), pdDistance, pdDistance2));
}

int YAnnotation::Draw(HDC hDC, RECT *pRect) {
    if (!m_hAnnObject) return Recorded(kNoObject);
    if (!_pY_AnnDraw) return Recorded(kAnnotateNotLoaded);
    return Recorded(_pY_AnnDraw(hDC, pRect, static_cast<ANNHANDLE>(m_hAnnObject)));
}

int YAnnotation::Print(HDC hDC, RECT *pRect) {
    if (!m_hAnnObject) return Recorded(kNoObject);
    if (!_pY_AnnPrint) return Recorded(kAnnotateNotLoaded);
    return Recorded(_pY_AnnPrint(hDC, pRect, static_cast<ANNHANDLE>(m_hAnnObject)));
}

int YAnnotation::Realize(struct_YORL_Bitmap *pBitmap, RECT *pRect) {
    if (!pBitmap) return Recorded(kInvalidParameters);
    return Burn(_pY_AnnRealize, m_hAnnObject, pBitmap, pRect, 0);
}

int YAnnotation::Realize(YBitmapBase *pBitmap, RECT *pRect) {
    if (!IsLiveBitmap(pBitmap)) return Recorded(kInvalidParameters);
    return Realize(pBitmap->GetHandle(), pRect);
}

int YAnnotation::Unrealize(struct_YORL_Bitmap *pBitmap, RECT *pRect) {
    return Burn(_pY_AnnUnrealize, m_hAnnObject, pBitmap, pRect, 0);
}

int YAnnotation::GetRgnHandle(HRGN *phRgn, _RGNXFORM *pXForm) {
    if (!m_hAnnObject) return Recorded(kNoObject);
    if (!_pY_AnnGetRgnHandle) return Recorded(kAnnotateNotLoaded);
    return Recorded(_pY_AnnGetRgnHandle(static_cast<ANNHANDLE>(m_hAnnObject), pXForm, phRgn));
}

int YAnnotation::GetObjectFromTag(ULONG ulTag, void **phObject, UINT uFlags) {
    if (!m_hAnnObject) return Recorded(kNoObject);
    if (!_pY_AnnGetObjectFromTag) return Recorded(kAnnotateNotLoaded);
    return Recorded(Invoke(_pY_AnnGetObjectFromTag, m_hAnnObject, uFlags, ulTag, phObject));
}

int YAnnotation::SetAutoDefaults(void *hAutomation, UINT uFlags) {
    if (!m_hAnnObject) return Recorded(kNoObject);
    if (!_pY_AnnSetAutoDefaults) return Recorded(kAnnotateNotLoaded);
    return Recorded(Invoke(_pY_AnnSetAutoDefaults, hAutomation, m_hAnnObject, uFlags));
}

int YAnnotation::SetAutoDefaults(YAnnAutomation &automation, UINT uFlags) {
    return SetAutoDefaults(automation.GetHandle(), uFlags);
}

int YAnnotation::GetContainer(YAnnContainer *pContainer) {
    void *found = nullptr;
    const int status = GetContainer(&found);
    if (status == 1 && pContainer) pContainer->SetHandle(found);
    return Recorded(status);
}

int YAnnotation::GetTopContainer(YAnnContainer *pContainer) {
    void *found = nullptr;
    const int status = GetTopContainer(&found);
    if (status == 1 && pContainer) pContainer->SetHandle(found);
    return Recorded(status);
}

// The bitmap object takes the image the engine hands out.
int YAnnotation::GetBitmap(YBitmapBase *pBitmap) {
    if (!IsLiveBitmap(pBitmap)) return Recorded(kInvalidParameters);
    struct_YORL_Bitmap local{};
    const int status = GetBitmap(&local);
    if (status == 1) pBitmap->SetHandle(&local, 1);
    return status;
}

int YAnnotation::GetSecondaryBitmap(YBitmapBase *pBitmap) {
    if (!IsLiveBitmap(pBitmap)) return Recorded(kInvalidParameters);
    struct_YORL_Bitmap local{};
    const int status = GetSecondaryBitmap(&local);
    if (status == 1) pBitmap->SetHandle(&local, 1);
    return status;
}

// The annotation object holds the image data now: the bitmap object lets go
// of it without freeing it.
int YAnnotation::SetBitmap(YBitmapBase *pBitmap, UINT uFlags) {
    if (!IsLiveBitmap(pBitmap)) return Recorded(kInvalidParameters);
    const int status = SetBitmap(pBitmap->GetHandle(), uFlags);
    if (status == 1) pBitmap->SetHandle(nullptr, 0);
    return status;
}

int YAnnotation::SetSecondaryBitmap(YBitmapBase *pBitmap, UINT uFlags) {
    if (!IsLiveBitmap(pBitmap)) return Recorded(kInvalidParameters);
    const int status = SetSecondaryBitmap(pBitmap->GetHandle(), uFlags);
    if (status == 1) pBitmap->SetHandle(nullptr, 0);
    return status;
}

// ---- the factory -----------------------------------------------------------------------------

YAnnotation *YAnnotation::CreateAnnObject(void *hObject) {
    uint32_t kind = kNoKind;
    if (_pY_AnnGetType && hObject) _pY_AnnGetType(static_cast<ANNHANDLE>(hObject), &kind);
    void *h = hObject;
    switch (kind) {
    case 0: return new (std::nothrow) YAnnContainer(h);
    case 1: return new (std::nothrow) YAnnPointer(h);
    case 2: return new (std::nothrow) YAnnAudioClip(h);
    case 3: return new (std::nothrow) YAnnButton(h);
    case 4: return new (std::nothrow) YAnnEllipse(h);
    case 5: return new (std::nothrow) YAnnFreehand(h);
    case 6: return new (std::nothrow) YAnnHilite(h);
    case 7: return new (std::nothrow) YAnnHotSpot(h);
    case 8: return new (std::nothrow) YAnnLine(h);
    case 9: return new (std::nothrow) YAnnNote(h);
    case 10: return new (std::nothrow) YAnnPolygon(h);
    case 11: return new (std::nothrow) YAnnPolyline(h);
    case 12: return new (std::nothrow) YAnnRectangle(h);
    case 13: return new (std::nothrow) YAnnRedact(h);
    case 14: return new (std::nothrow) YAnnStamp(h);
    case 15: return new (std::nothrow) YAnnText(h);
    case 16: return new (std::nothrow) YAnnAutomation(h);
    case 17: return new (std::nothrow) YAnnRuler(h);
    case 18: return new (std::nothrow) YAnnCrossProduct(h);
    case 19: return new (std::nothrow) YAnnPoint(h);
    case 20: return new (std::nothrow) YAnnProtractor(h);
    case 21: return new (std::nothrow) YAnnVideo(h);
    case 22: return new (std::nothrow) YAnnPushPin(h);
    case 23: return new (std::nothrow) YAnnFreehandHotSpot(h);
    default: return nullptr;
    }
}

// ---- the kind classes ----------------------------------------------------------------------------

#define YX_ANN_KIND_BODY(C, Base, Kind)                                                                                \
    C::C(UINT uCreate) : Base(0u) {                                                                                    \
        m_uKind = Kind;                                                                                                \
        if (uCreate == 1) Create();                                                                                    \
    }                                                                                                                  \
    C::C(void *&hObject) : Base(0u) {                                                                                  \
        m_uKind = Kind;                                                                                                \
        Adopt(hObject);                                                                                                \
    }                                                                                                                  \
    C::~C() {}                                                                                                         \
    C *C::Yorl_Create##C() { return new (std::nothrow) C(1); }                                                         \
    int C::Create() { return YAnnotation::Create(Kind); }

#define YX_ANN_DIRECT(C, Kind)                                                                                         \
    C::C(UINT uCreate) {                                                                                               \
        m_uKind = Kind;                                                                                                \
        if (uCreate == 1) Create();                                                                                    \
    }                                                                                                                  \
    C::C(void *&hObject) {                                                                                             \
        m_uKind = Kind;                                                                                                \
        Adopt(hObject);                                                                                                \
    }                                                                                                                  \
    C::~C() {}                                                                                                         \
    C *C::Yorl_Create##C() { return new (std::nothrow) C(1); }                                                         \
    int C::Create() { return YAnnotation::Create(Kind); }

YX_ANN_DIRECT(YAnnPointer, 1)
YX_ANN_DIRECT(YAnnAudioClip, 2)
YX_ANN_DIRECT(YAnnButton, 3)
YX_ANN_DIRECT(YAnnEllipse, 4)
YX_ANN_DIRECT(YAnnFreehand, 5)
YX_ANN_DIRECT(YAnnHilite, 6)
YX_ANN_DIRECT(YAnnHotSpot, 7)
YX_ANN_DIRECT(YAnnLine, 8)
YX_ANN_DIRECT(YAnnNote, 9)
YX_ANN_DIRECT(YAnnPolygon, 10)
YX_ANN_DIRECT(YAnnPolyline, 11)
YX_ANN_DIRECT(YAnnRectangle, 12)
YX_ANN_DIRECT(YAnnRedact, 13)
YX_ANN_DIRECT(YAnnStamp, 14)
YX_ANN_DIRECT(YAnnText, 15)
YX_ANN_DIRECT(YAnnRuler, 17)
YX_ANN_DIRECT(YAnnPoint, 19)
YX_ANN_DIRECT(YAnnVideo, 21)
YX_ANN_KIND_BODY(YAnnCrossProduct, YAnnRuler, 18)
YX_ANN_KIND_BODY(YAnnProtractor, YAnnRuler, 20)
YX_ANN_KIND_BODY(YAnnPushPin, YAnnNote, 22)
YX_ANN_KIND_BODY(YAnnFreehandHotSpot, YAnnFreehand, 23)

// The YBitmapBase* overloads test the object before the base member does.
#define YX_ANN_BITMAP_CHECKED(C, Member)                                                                               \
    int C::Member(YBitmapBase *pBitmap, UINT uFlags) {                                                                 \
        if (!IsLiveBitmap(pBitmap)) return Recorded(kInvalidParameters);                                               \
        return YAnnotation::Member(pBitmap, uFlags);                                                                   \
    }
YX_ANN_BITMAP_CHECKED(YAnnStamp, SetBitmap)
YX_ANN_BITMAP_CHECKED(YAnnPoint, SetBitmap)
YX_ANN_BITMAP_CHECKED(YAnnPushPin, SetBitmap)
YX_ANN_BITMAP_CHECKED(YAnnPushPin, SetSecondaryBitmap)

int YAnnRedact::Unrealize(YBitmapBase *pBitmap, RECT *pRect) {
    if (!IsLiveBitmap(pBitmap)) return Recorded(kInvalidParameters);
    return Unrealize(pBitmap->GetHandle(), pRect);
}

int YAnnStamp::SetPredefinedMetafile(UINT uIndex, HMETAFILE hMetafile) {
    if (!_pY_AnnSetPredefinedMetafile) return Recorded(kAnnotateNotLoaded);
    return Recorded(_pY_AnnSetPredefinedMetafile(uIndex, reinterpret_cast<HANDLE>(hMetafile)));
}

int YAnnStamp::GetPredefinedMetafile(UINT uIndex, HMETAFILE *phMetafile, UINT *puValue) {
    if (!_pY_AnnGetPredefinedMetafile) return Recorded(kAnnotateNotLoaded);
    return Recorded(_pY_AnnGetPredefinedMetafile(uIndex, reinterpret_cast<HANDLE *>(phMetafile),
                                                 reinterpret_cast<int *>(puValue)));
}

// ---- the container ---------------------------------------------------------------------------------

YAnnContainer::YAnnContainer() { m_uKind = 0; }
YAnnContainer::YAnnContainer(HWND hWnd, ANNRECT *pRect, UINT uVisible) {
    m_uKind = 0;
    Create(hWnd, pRect, uVisible);
}
YAnnContainer::YAnnContainer(void *&hObject) {
    m_uKind = 0;
    Adopt(hObject);
}
YAnnContainer::~YAnnContainer() {}
YAnnContainer *YAnnContainer::Yorl_CreateYAnnContainer() { return new (std::nothrow) YAnnContainer; }

int YAnnContainer::Took(int nStatus, ANNHANDLE &hNew) {
    if (nStatus == 1) {
        if (m_hAnnObject) Destroy(0);
        m_hAnnObject = hNew;
    }
    return Recorded(nStatus);
}

int YAnnContainer::EnumerateCallBack(void *) { return 1; }

int YAnnContainer::EnumerateCS(void *hObject, void *pUserData) {
    return static_cast<YAnnContainer *>(pUserData)->EnumerateCallBack(hObject);
}

int YAnnContainer::Create(HWND hWnd, ANNRECT *pRect, UINT uVisible) {
    if (!_pY_AnnCreateContainer) return Recorded(kAnnotateNotLoaded);
    ANNHANDLE created = nullptr;
    return Took(_pY_AnnCreateContainer(hWnd, pRect, int(uVisible), &created), created);
}

int YAnnContainer::Insert(YAnnotation &item, UINT uFlags) {
    if (!m_hAnnObject) return Recorded(kNoObject);
    if (!_pY_AnnInsert) return Recorded(kAnnotateNotLoaded);
    return Recorded(Invoke(_pY_AnnInsert, m_hAnnObject, item.GetHandle(), uFlags));
}

YX_ANN_CALL(YAnnContainer, SetWnd, SetWnd, (HWND h), h)
YX_ANN_CALL(YAnnContainer, Enumerate, Enumerate, (UINT f, char *u), &YAnnContainer::EnumerateCS,
            static_cast<void *>(this), f, u)
YX_ANN_CALL(YAnnContainer, GetSelectItems, GetSelectItems, (void **p), p)
YX_ANN_CALL(YAnnContainer, GetSelectRect, GetSelectRect, (RECT * r), r)
YX_ANN_CALL(YAnnContainer, SelectRect, SelectRect, (RECT * r), r)
YX_ANN_CALL(YAnnContainer, SelectPoint, SelectPoint, (POINT * p), p)
YX_ANN_CALL(YAnnContainer, HitTest, HitTest, (POINT * p, UINT *r, void **h), p, r, h)
YX_ANN_CALL(YAnnContainer, GetItem, GetItem, (void **h), h)
YX_ANN_CALL(YAnnContainer, SaveTag, SaveTag, (UINT f, UINT s), f, s)
YX_ANN_CALL(YAnnContainer, SetUserMode, SetUserMode, (UINT m), m)
YX_ANN_VALUE_IN(YAnnContainer, UINT, GetSelectCount, GetSelectCount, 0)

int YAnnContainer::SetBitmap(YBitmapBase *pBitmap, UINT uFlags) {
    if (!IsLiveBitmap(pBitmap)) return Recorded(kInvalidParameters);
    return YAnnotation::SetBitmap(pBitmap, uFlags);
}

int YAnnContainer::SetSecondaryBitmap(YBitmapBase *pBitmap, UINT uFlags) {
    if (!IsLiveBitmap(pBitmap)) return Recorded(kInvalidParameters);
    const int status = SetSecondaryBitmap(pBitmap->GetHandle(), uFlags);
    if (status == 1) pBitmap->SetHandle(nullptr, 0);
    return status;
}

int YAnnContainer::CopyFromClipboard(HWND hWnd) {
    if (!_pY_AnnCopyFromClipboard) return Recorded(kAnnotateNotLoaded);
    ANNHANDLE pasted = nullptr;
    return Took(_pY_AnnCopyFromClipboard(hWnd, &pasted), pasted);
}

YAnnotation *YAnnContainer::HitTest(POINT *pPoint, UINT *puResult) {
    if (!m_hAnnObject) {
        Recorded(kNoObject);
        return nullptr;
    }
    void *found = nullptr;
    UINT result = ANN_HIT_NONE;
    const int status = HitTest(pPoint, &result, &found);
    if (puResult) *puResult = result;
    // the engine answers a miss with the container itself
    const bool hit = status == 1 && found && found != m_hAnnObject && result != ANN_HIT_NONE;
    YAnnotation *made = hit ? CreateAnnObject(found) : nullptr;
    Recorded(status);
    return made;
}

YAnnotation *YAnnContainer::GetItem() {
    if (!m_hAnnObject) {
        Recorded(kNoObject);
        return nullptr;
    }
    void *found = nullptr;
    return GetItem(&found) == 1 && found ? CreateAnnObject(found) : nullptr;
}

int YAnnContainer::Save(char *pszFile, UINT uFormat, UINT uFlags) {
    if (!m_hAnnObject) return Recorded(kNoObject);
    if (!_pY_AnnSave) return Recorded(kAnnotateNotLoaded);
    return Recorded(_pY_AnnSave(pszFile, static_cast<ANNHANDLE>(m_hAnnObject), uFormat, int(uFlags)));
}

ULONG YAnnContainer::SaveOffset(int nFile, long lOffset, UINT uFormat, UINT uFlags) {
    if (!m_hAnnObject) {
        Recorded(kNoObject);
        return 0;
    }
    uint32_t size = 0;
    Recorded(_pY_AnnSaveOffset ? _pY_AnnSaveOffset(YFILE(nFile), int32_t(lOffset), &size,
                                                   static_cast<ANNHANDLE>(m_hAnnObject), uFormat, int(uFlags))
                               : kAnnotateNotLoaded);
    return size;
}

int YAnnContainer::SaveMemory(UINT uFormat, UINT uFlags, void **phMemory, ULONG *pulSize) {
    if (!m_hAnnObject) {
        Recorded(kNoObject);
        return 0;
    }
    if (!_pY_AnnSaveMemory) return Recorded(kAnnotateNotLoaded);
    return Recorded(Invoke(_pY_AnnSaveMemory, m_hAnnObject, uFormat, uFlags, phMemory, pulSize));
}

int YAnnContainer::Load(char *pszFile, _LOADFILEOPTION *pOptions) {
    if (!pszFile) return Recorded(-1023);
    if (!_pY_AnnLoad) return Recorded(kAnnotateNotLoaded);
    ANNHANDLE loaded = nullptr;
    return Took(_pY_AnnLoad(pszFile, &loaded, pOptions), loaded);
}

int YAnnContainer::LoadOffset(int nFile, long lOffset, ULONG ulLength, _LOADFILEOPTION *pOptions) {
    if (!_pY_AnnLoadOffset) return Recorded(kAnnotateNotLoaded);
    ANNHANDLE loaded = nullptr;
    return Took(_pY_AnnLoadOffset(YFILE(nFile), int32_t(lOffset), ulLength, &loaded, pOptions), loaded);
}

int YAnnContainer::LoadMemory(BYTE *pBuffer, ULONG ulSize) {
    if (!_pY_AnnLoadMemory) return Recorded(kAnnotateNotLoaded);
    ANNHANDLE loaded = nullptr;
    return Took(_pY_AnnLoadMemory(pBuffer, ulSize, &loaded, nullptr), loaded);
}

int YAnnContainer::Realize(struct_YORL_Bitmap *pBitmap, RECT *pRect, UINT uFlag) {
    return Burn(_pY_AnnRealize, m_hAnnObject, pBitmap, pRect, int(uFlag));
}

int YAnnContainer::Realize(YBitmapBase *pBitmap, RECT *pRect, UINT uFlag) {
    if (!IsLiveBitmap(pBitmap)) return Recorded(kInvalidParameters);
    return Realize(pBitmap->GetHandle(), pRect, uFlag);
}

int YAnnContainer::Unrealize(struct_YORL_Bitmap *pBitmap, RECT *pRect, UINT uFlag) {
    return Burn(_pY_AnnUnrealize, m_hAnnObject, pBitmap, pRect, int(uFlag));
}

int YAnnContainer::Unrealize(YBitmapBase *pBitmap, RECT *pRect, UINT uFlag) {
    if (!IsLiveBitmap(pBitmap)) return Recorded(kInvalidParameters);
    return Unrealize(pBitmap->GetHandle(), pRect, uFlag);
}

// ---- the automation object ---------------------------------------------------------------------------

YAnnAutomation::YAnnAutomation(UINT uCreate) {
    m_uKind = 16;
    if (uCreate == 1) Create();
}
YAnnAutomation::YAnnAutomation(void *&hObject) {
    m_uKind = 16;
    Adopt(hObject);
}
YAnnAutomation::~YAnnAutomation() {}
YAnnAutomation *YAnnAutomation::Yorl_CreateYAnnAutomation() { return new (std::nothrow) YAnnAutomation(1); }
int YAnnAutomation::Create() { return YAnnotation::Create(16); }

YX_ANN_CALL(YAnnAutomation, GetAutoContainer, GetAutoContainer, (void **p), p)
YX_ANN_CALL(YAnnAutomation, GetAutoText, GetAutoText, (UINT i, char *t), i, t)
YX_ANN_CALL(YAnnAutomation, SetAutoContainer, SetAutoContainer, (void *c), c)
YX_ANN_CALL(YAnnAutomation, SetAutoText, SetAutoText, (UINT i, char *t), i, t)
YX_ANN_CALL(YAnnAutomation, SetTool, SetTool, (UINT t), t)
YX_ANN_CALL(YAnnAutomation, SetUndoDepth, SetUndoDepth, (UINT n), n)
YX_ANN_CALL(YAnnAutomation, SetBitmapDpiX, SetBitmapDpiX, (double d, UINT f), d, f)
YX_ANN_CALL(YAnnAutomation, SetBitmapDpiY, SetBitmapDpiY, (double d, UINT f), d, f)
YX_ANN_CALL(YAnnAutomation, SetAutoDrawEnabled, SetAutoDrawEnable, (UINT e), e)
YX_ANN_CALL(YAnnAutomation, SetAutoMenuEnabled, SetAutoMenuEnable, (UINT e), e)
YX_ANN_CALL(YAnnAutomation, SetHyperlinkMenuEnabled, SetHyperlinkMenuEnable, (UINT e, UINT f), e, f)
YX_ANN_VALUE_IN(YAnnAutomation, UINT, IsAutoDrawEnabled, GetAutoDrawEnable, 0)
YX_ANN_VALUE_IN(YAnnAutomation, UINT, IsAutoMenuEnabled, GetAutoMenuEnable, 0)
YX_ANN_VALUE_IN(YAnnAutomation, UINT, IsHyperlinkMenuEnabled, GetHyperlinkMenuEnable, 0)
YX_ANN_VALUE_IN(YAnnAutomation, UINT, GetTool, GetTool, 0)
YX_ANN_VALUE_IN(YAnnAutomation, double, GetDpiX, GetDpiX, 0.0)
YX_ANN_VALUE_IN(YAnnAutomation, double, GetDpiY, GetDpiY, 0.0)
YX_ANN_VALUE_IN(YAnnAutomation, double, GetBitmapDpiX, GetBitmapDpiX, 0.0)
YX_ANN_VALUE_IN(YAnnAutomation, double, GetBitmapDpiY, GetBitmapDpiY, 0.0)

UINT YAnnAutomation::GetAutoTextLen(UINT uId) { return ValueOf<UINT>(m_hAnnObject, _pY_AnnGetAutoTextLen, 0u, uId); }

int YAnnAutomation::GetAutoContainer(YAnnContainer *pContainer) {
    void *found = nullptr;
    const int status = GetAutoContainer(&found);
    if (status == 1 && pContainer) pContainer->SetHandle(found);
    return status;
}

int YAnnAutomation::SetAutoContainer(YAnnContainer *pContainer) {
    return SetAutoContainer(pContainer ? pContainer->GetHandle() : nullptr);
}

int YAnnAutomation::Undo(UINT uLevels) {
    if (!m_hAnnObject) return Recorded(kNoObject);
    int status = kInvalidParameters; // no level asked for
    for (UINT level = 0; level < uLevels; ++level) {
        status = _pY_AnnUndo ? _pY_AnnUndo(static_cast<ANNHANDLE>(m_hAnnObject)) : kAnnotateNotLoaded;
        if (status != 1) break;
    }
    return Recorded(status);
}
