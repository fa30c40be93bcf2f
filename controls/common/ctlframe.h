// What every companion control shares above the COM layer's control base:
// method results bound to a class, the design-mode refusal, the Bitmap
// owner, property puts with their notifications, and ScaleMode with the
// user scale. The servers' rows, tokens and entry points are the COM
// servers' frame (com/common/server.h); this adds the two token families.
#pragma once

#include <yx/yxcom.h>
#include <yx/yxcomctl.h>
#include <yx/yxcomraster.h>
#include <yx/yxkernel.h>

#include "handover.h"
#include "scale.h"
#include "server.h"
#include "status.h"
#include "varenum.h"

#include <string>

namespace yxctl {

// Who reports: the class and its default interface.
struct ControlClass {
    const CLSID *clsid;
    const IID *iid;
};

// ReturnMethodError bound to one class and to that object's own
// EnableMethodErrors (items keep the copy their control gave them).
class MethodErrors {
public:
    MethodErrors(const ControlClass &cls, VARIANT_BOOL enable) : m_class(cls), m_enable(enable) {}
    VARIANT_BOOL Enabled() const { return m_enable; }
    void SetEnabled(VARIANT_BOOL v) { m_enable = v ? VARIANT_TRUE : VARIANT_FALSE; }
    HRESULT Return(int status, SHORT *pRet = nullptr, bool force = false) const;
    const ControlClass &Class() const { return m_class; }

private:
    ControlClass m_class;
    VARIANT_BOOL m_enable;
};

// The refusal of run-time-only members at design time, whatever
// EnableMethodErrors says.
constexpr HRESULT kDesignModeRefused = static_cast<HRESULT>(0x8000FEBFu);
enum class Member { Get, Put, Method };
HRESULT RefuseInDesignMode(const ControlClass &cls, Member what);
// S_OK when the container is in run mode (or says nothing), else the refusal.
HRESULT RunTimeOnly(YxComControl &control, const ControlClass &cls, Member what);

// A Bitmap property's owner: one bitmap record and one hand-over block, both
// in locked, zero-filled global memory for the owner's life.
class BitmapOwner {
public:
    BitmapOwner();
    ~BitmapOwner();
    BitmapOwner(const BitmapOwner &) = delete;
    BitmapOwner &operator=(const BitmapOwner &) = delete;

    // The record, null when it could not be allocated.
    struct_YORL_Bitmap *Record() const { return m_record; }
    bool HasImage() const { return m_record && (m_record->uFlags & 1); }
    // The value of the get: 0 without an image, else the refilled block.
    LONG Get();
    // The put's status and whether it is reported forced. 0 clears the image;
    // only values the hand-over table knows are read (others are -13).
    int Put(LONG value, bool *force);
    // Frees the image, leaving the record empty.
    void Clear();

    // The block's callback: 1 (taken by reference) leaves an empty 1 x 1
    // bitmap, 3 is acknowledged, others are refused.
    static int Callback(int code, BITMAPHANDOVER *block, void *owner);

private:
    HGLOBAL m_recordMem = nullptr;
    struct_YORL_Bitmap *m_record = nullptr;
    yxcom::HandOverBlock m_block;
};

// A property get's out-parameter: E_POINTER for a null one.
template <class T> HRESULT Out(T *p, T v) {
    if (!p) return E_POINTER;
    *p = v;
    return S_OK;
}

// A property put: asks first where the property must (fonts, pictures),
// stores, marks the control dirty and notifies the property's DISPID.
// False when a sink refused the edit (nothing changed).
template <class T> bool PutProperty(YxComControl &control, T &slot, const T &value, DISPID id, bool askFirst = false) {
    if (askFirst && !control.RequestEdit(id)) return false;
    slot = value;
    control.SetModified();
    control.PropertyChanged(id);
    return true;
}

// Persistence from a property map: each entry's value is read through the
// object's dispatch interface when saving and put back through it when
// loading, so every rule of the put applies while loading. Types: VT_BOOL,
// VT_I2, VT_I4, VT_UI4, VT_R4, VT_BSTR, and VT_DISPATCH for a picture (put
// back by reference; none stored leaves the current one).
struct MapEntry {
    const OLECHAR *name; // the persisted name, case as written
    DISPID id;
    VARTYPE vt;
};
void ExchangeMap(IDispatch *self, const MapEntry *map, size_t count, YxPropExchange &px);
template <size_t N> void ExchangeMap(IDispatch *self, const MapEntry (&map)[N], YxPropExchange &px) {
    ExchangeMap(self, map, N, px);
}

// Property browsing: a property maps to the page of its map entry; the ones
// a control excludes answer E_INVALIDARG so the container edits them in
// place; others have no page. Booleans show "False" and "True".
struct PageMapEntry {
    DISPID id;
    const CLSID *page; // null: excluded
};
HRESULT MapToPage(const PageMapEntry *map, size_t count, DISPID id, CLSID *out);
inline const char16_t *BoolText(VARIANT_BOOL v) { return v ? u"True" : u"False"; }

// Texts and colours between scripts and the libraries below: a BSTR in the
// system's code page (null gives ""), a narrow text of at most max bytes as
// a new BSTR (null or empty gives ""), an OLE colour as the COLORREF it
// stands for.
std::string Ansi(BSTR s);
BSTR Wide(const char *s, size_t max = 4096);
COLORREF Translate(OLE_COLOR c);

// ScaleMode, the user scale and the client size it refers to, with the
// conversions of the controls: a zero user ScaleWidth or ScaleHeight converts
// as pixels, and results beyond 32 bits clamp (no error is raised).
class ControlScale {
public:
    explicit ControlScale(SHORT mode) { m_s.scaleMode = mode; m_s.clientX = m_s.clientY = 0; }
    SHORT Mode() const { return static_cast<SHORT>(m_s.scaleMode); }
    const yxcom::ScaleSettings &Settings() const { return m_s; }
    float Left() const { return m_s.scaleLeft; }
    float Top() const { return m_s.scaleTop; }
    float Width() const { return m_s.scaleWidth; }
    float Height() const { return m_s.scaleHeight; }

    // 1, or -13 for a mode outside 0..7 (nothing changed). A mode other than
    // user re-derives the user scale over the control's extent in pixels.
    int PutMode(SHORT mode, SIZE extent);
    // Putting one of the four stores it as given and switches to user mode.
    enum Part { kLeft, kTop, kWidth, kHeight };
    void PutUser(Part which, float value);
    // The window moved or was resized (extent in pixels). In user mode the
    // user rectangle stays, stretched over the new size; otherwise the user
    // values become the units of the extent.
    void Rederive(SIZE extent);

    float PixelsToScale(LONG pixels, bool size, yxcom::Axis axis, HDC dc = nullptr) const;
    LONG ScaleToPixels(float value, bool size, yxcom::Axis axis, HDC dc = nullptr) const;

private:
    yxcom::ScaleSettings Effective() const;
    yxcom::ScaleSettings m_s;
};

// Rows of the two token families. Family A controls write "Insertable"
// under their versioned ProgID too.
yxcom::ClassRow FamilyAControl(const char *coclass, const char16_t *name, const char16_t *progId,
                               const char16_t *versionless, DWORD miscStatus);
yxcom::ClassRow FamilyBControl(const char *coclass, const char16_t *name, const char16_t *progId,
                               const char16_t *versionless, const char16_t *threading, DWORD miscStatus);
// A further class of a family B server: its tokens are <prefix>_ID, _NAME, _UID.
yxcom::ClassRow FamilyBPage(const char *coclass, const char16_t *name, const char16_t *progId, const char *prefix);
yxcom::ClassRow FamilyBItem(const char *coclass, const char16_t *name, const char16_t *progId,
                            const char16_t *versionless, const char16_t *threading, const char *prefix);

using yxcom::NewVariantEnum;

// The design-time picture's frame: the bounds outlined with the black stock
// pen, the inside left as it is (the DC's pen and brush restored).
void DrawDesignFrame(HDC hdc, const RECT &bounds);

// MiscStatus of visible controls and of those invisible at run time.
constexpr DWORD kMiscVisible = 131473;
constexpr DWORD kMiscInvisible = 132497;

} // namespace yxctl
