// The vector control's dialogs: the records they start from and hand back,
// the dialogs library's texts and font, and the fifteen Show members over
// the control's drawing with its window as owner.
#include "vector.h"
#include "wrappers.h"

#include "vectorlink.h"

// The interface's enumerations carry the same names as the dialogs
// library's; its declarations live apart. Its one include is in already.
namespace vdlg {
#include <yx/yxvecdialogs.h>
}
using vdlg::Y_VecDlgCamera, vdlg::Y_VecDlgEditAllGroups, vdlg::Y_VecDlgEditAllLayers, vdlg::Y_VecDlgEditGroup,
    vdlg::Y_VecDlgEditLayer, vdlg::Y_VecDlgEditObject, vdlg::Y_VecDlgGetString, vdlg::Y_VecDlgGetStringLen,
    vdlg::Y_VecDlgHitTest, vdlg::Y_VecDlgNewGroup, vdlg::Y_VecDlgNewLayer, vdlg::Y_VecDlgNewObject,
    vdlg::Y_VecDlgRender, vdlg::Y_VecDlgRotate, vdlg::Y_VecDlgScale, vdlg::Y_VecDlgSetFont, vdlg::Y_VecDlgSetString,
    vdlg::Y_VecDlgTranslate, vdlg::Y_VecDlgViewMode;

#include <cstring>
#include <string>

namespace yxvector {

namespace {

// VARIANT_TRUE is -1, not 1, so a plain int cannot be handed out as it stands: 5 goes in and -1
// comes out, 0 stays 0.
VARIANT_BOOL Norm(int32_t v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }

// Widens byte by byte as Latin-1. The step through unsigned char matters where char is signed:
// byte 0xE9 becomes U+00E9, where a direct cast would give U+FFE9. An empty text gives an empty
// string, not null, so a null result means the allocation failed.
BSTR AnsiToBstr(const char *s) {
    std::u16string w;
    for (; *s; ++s) w += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

} // namespace

// ---- value properties -------------------------------------------------------

#define YXV_DEF_D(N, f)                                                                                          \
    HRESULT CYorlVector::get_##N(DOUBLE *p) {                                                                    \
        YXV_DESIGN_GET(p);                                                                                       \
        *p = f;                                                                                                  \
        return S_OK;                                                                                             \
    }                                                                                                            \
    HRESULT CYorlVector::put_##N(DOUBLE v) {                                                                     \
        f = v;                                                                                                   \
        return S_OK;                                                                                             \
    }
// Normalised on the way in as well as out, so the field holds only 0 or -1 after a put, whichever
// nonzero value the caller passed.
#define YXV_DEF_B(N, f)                                                                                          \
    HRESULT CYorlVector::get_##N(VARIANT_BOOL *p) {                                                              \
        YXV_DESIGN_GET(p);                                                                                       \
        *p = Norm(f);                                                                                            \
        return S_OK;                                                                                             \
    }                                                                                                            \
    HRESULT CYorlVector::put_##N(VARIANT_BOOL v) {                                                               \
        f = Norm(v);                                                                                             \
        return S_OK;                                                                                             \
    }
// The put keeps the caller's value as it came and only the get normalises. After a put of 5 the
// field holds 5, while a read answers -1. Code that uses the field directly must test for nonzero
// and not compare with VARIANT_TRUE.
#define YXV_DEF_RAW(N, f)                                                                                        \
    HRESULT CYorlVector::get_##N(VARIANT_BOOL *p) {                                                              \
        YXV_DESIGN_GET(p);                                                                                       \
        *p = Norm(f);                                                                                            \
        return S_OK;                                                                                             \
    }                                                                                                            \
    HRESULT CYorlVector::put_##N(VARIANT_BOOL v) {                                                               \
        f = v;                                                                                                   \
        return S_OK;                                                                                             \
    }
// The field's own type decides the cast on the way in, so one macro serves fields of different
// integer types. The value is not range-checked here.
#define YXV_DEF_L(N, f)                                                                                          \
    HRESULT CYorlVector::get_##N(LONG *p) {                                                                      \
        YXV_DESIGN_GET(p);                                                                                       \
        *p = static_cast<LONG>(f);                                                                               \
        return S_OK;                                                                                             \
    }                                                                                                            \
    HRESULT CYorlVector::put_##N(LONG v) {                                                                       \
        f = static_cast<decltype(f)>(v);                                                                         \
        return S_OK;                                                                                             \
    }
// Each list calls the macro once per property with the property's name and its field, which writes
// the get and put pair. A new plain property belongs in the list that fits its type, not in this
// file.
YXV_DLG_DOUBLES(YXV_DEF_D)
YXV_DLG_BOOLS(YXV_DEF_B)
YXV_DLG_RAW_BOOLS(YXV_DEF_RAW)
YXV_DLG_LONGS(YXV_DEF_L)
#undef YXV_DEF_D
#undef YXV_DEF_B
#undef YXV_DEF_RAW
#undef YXV_DEF_L

HRESULT CYorlVector::get_RenderDlgAmbientColor(OLE_COLOR *p) {
    YXV_DESIGN_GET(p);
    *p = m_dlg.ambient;
    return S_OK;
}
// Kept as the OLE_COLOR the caller gave, which may name a system colour. ShowRenderDlg translates
// it when the dialog opens, and a dialog that ends with status 1 replaces it by the plain RGB
// value.
HRESULT CYorlVector::put_RenderDlgAmbientColor(OLE_COLOR v) {
    m_dlg.ambient = v;
    return S_OK;
}
HRESULT CYorlVector::get_RenderDlgPolygonMode(SHORT *p) {
    YXV_DESIGN_GET(p);
    *p = m_dlg.polygonMode;
    return S_OK;
}
HRESULT CYorlVector::put_RenderDlgPolygonMode(SHORT v) {
    // Modes 0 to 3 are taken. Anything else, such as 4 or -1, is refused before the store, so the
    // earlier mode stays. A property put has no place for a return code, hence the null.
    if (v < 0 || v > 3) return Reject(nullptr);
    m_dlg.polygonMode = v;
    return S_OK;
}
HRESULT CYorlVector::get_ViewModeDlgViewMode(SHORT *p) {
    YXV_DESIGN_GET(p);
    *p = m_dlg.viewMode;
    return S_OK;
}
HRESULT CYorlVector::put_ViewModeDlgViewMode(SHORT v) {
    // Only 0 and 1 are taken; a refused value leaves the stored mode as it was.
    if (v < 0 || v > 1) return Reject(nullptr);
    m_dlg.viewMode = v;
    return S_OK;
}
HRESULT CYorlVector::get_NewLayerDlgName(BSTR *p) {
    YXV_DESIGN_GET(p);
    *p = AnsiToBstr(m_dlg.newLayer.szName);
    // An unset name comes back as an empty string, so null here can only mean that memory ran out.
    return *p ? S_OK : E_OUTOFMEMORY;
}
HRESULT CYorlVector::put_NewLayerDlgName(BSTR v) {
    PutName(m_dlg.newLayer.szName, v);
    return S_OK;
}
HRESULT CYorlVector::get_NewGroupDlgName(BSTR *p) {
    YXV_DESIGN_GET(p);
    *p = AnsiToBstr(m_dlg.newGroup.szName);
    return *p ? S_OK : E_OUTOFMEMORY;
}
HRESULT CYorlVector::put_NewGroupDlgName(BSTR v) {
    PutName(m_dlg.newGroup.szName, v);
    return S_OK;
}

// ---- the font and the texts -------------------------------------------------

void CYorlVector::HandFontToDialogs() {
    // The handle stays null when there is no font, when the object has no IFont or when it yields
    // no handle. Null is then handed on too, so the library does not go on with an earlier font of
    // this control.
    HFONT h = nullptr;
    IFont *f = nullptr;
    if (m_dlgFont && SUCCEEDED(m_dlgFont->QueryInterface(IID_IFont, reinterpret_cast<void **>(&f))) && f) {
        if (FAILED(f->get_hFont(&h))) h = nullptr;
        // Only the extra reference goes. The handle belongs to the font object, which m_dlgFont
        // keeps alive, so it must not be deleted here.
        f->Release();
    }
    // Remembered so that ReleaseDialogFont can tell this control's handle from one that somebody
    // else has set since.
    m_dlgHFont = h;
    Y_VecDlgSetFont(h);
}

// Creates the default font and passes it to the dialogs library at once. On failure m_dlgFont and
// the library's font are left as they were. A font already held is not released here, so this has
// to run while m_dlgFont is null.
bool CYorlVector::MakeDialogFont() {
    // A local array and not a literal, because lpstrName points to characters that are not const.
    char16_t face[] = u"Helv";
    FONTDESC fd{};
    fd.cbSizeofstruct = sizeof fd;
    fd.lpstrName = face;
    // cySize is a CURRENCY, counted in ten-thousandths: 8 * 10000 = 80000 stands for 8 points.
    fd.cySize.int64 = 8 * 10000;
    fd.sWeight = 400;
    fd.sCharset = 1;
    IDispatch *font = nullptr;
    if (FAILED(OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void **>(&font))) || !font) return false;
    m_dlgFont = font;
    HandFontToDialogs();
    return true;
}

// The dialogs library must not keep the handle of a font about to go.
void CYorlVector::ReleaseDialogFont() {
    // Setting null hands back the handle the library held until now. If that is not the one this
    // control gave, it is another's font and goes straight back. This must come before the Release
    // below, which may destroy the handle.
    HFONT held = Y_VecDlgSetFont(nullptr);
    if (held != m_dlgHFont) Y_VecDlgSetFont(held);
    m_dlgHFont = nullptr;
    if (m_dlgFont) m_dlgFont->Release();
    m_dlgFont = nullptr;
}

// The caller gets a reference of its own and has to release it. With no font the answer is null
// and still S_OK.
HRESULT CYorlVector::get_DlgFont(IDispatch **p) {
    if (!p) return E_POINTER;
    *p = m_dlgFont;
    if (m_dlgFont) m_dlgFont->AddRef();
    return S_OK;
}

// Takes a copy of the font, so that later changes to the caller's object do not reach the dialogs.
// Null, or an object without IFont, leaves the control with no font and still answers S_OK.
HRESULT CYorlVector::put_DlgFont(IDispatch *v) {
    IDispatch *clone = nullptr;
    IFont *f = nullptr;
    if (v && SUCCEEDED(v->QueryInterface(IID_IFont, reinterpret_cast<void **>(&f))) && f) {
        IFont *c = nullptr;
        if (SUCCEEDED(f->Clone(&c)) && c) {
            // The query adds a reference to the copy, so releasing c leaves exactly one, which
            // m_dlgFont takes over below.
            if (FAILED(c->QueryInterface(IID_IFontDisp, reinterpret_cast<void **>(&clone)))) clone = nullptr;
            c->Release();
        }
        f->Release();
    }
    // The old font goes only after the copy is made. The caller may pass the very object that
    // get_DlgFont handed out, and that one must still be alive while it is cloned.
    ReleaseDialogFont();
    m_dlgFont = clone;
    HandFontToDialogs();
    PropertyChanged(110);
    return S_OK;
}

HRESULT CYorlVector::GetDlgString(LONG nString, BSTR *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = nullptr;
    // The length is asked first and the buffer made one byte longer for the closing zero: a text
    // of 5 characters gets 6 bytes. If either call fails, the result stays null and the status is
    // reported.
    int32_t len = 0;
    int status = Y_VecDlgGetStringLen(nString, &len);
    if (status != 1) return Report(status, nullptr);
    std::string buf(static_cast<size_t>(len) + 1, '\0');
    status = Y_VecDlgGetString(nString, buf.data());
    if (status != 1) return Report(status, nullptr);
    *pRet = AnsiToBstr(buf.c_str());
    return *pRet ? S_OK : E_OUTOFMEMORY;
}

HRESULT CYorlVector::SetDlgString(LONG nString, BSTR pszString, SHORT *pRet) {
    // A null string goes on as a null pointer and an empty one as "", so the library can tell the
    // two apart.
    if (!pszString) return Report(Y_VecDlgSetString(nString, nullptr), pRet);
    std::string a;
    // Characters up to U+00FF keep their value as one byte, anything above becomes '?': U+00E9
    // turns into byte 0xE9, U+20AC into '?'. The loop ends at the first zero, so text behind an
    // embedded zero is dropped.
    for (size_t i = 0; pszString[i]; ++i) a += static_cast<char>(pszString[i] < 256 ? pszString[i] : '?');
    return Report(Y_VecDlgSetString(nString, a.c_str()), pRet);
}

// ---- the dialogs ------------------------------------------------------------

HRESULT CYorlVector::DialogDone(int status, SHORT *pRet) {
    // The common end of the Show members. Only status 1 can have changed the drawing as far as the
    // control is concerned, so other results are reported without a repaint.
    if (status == 1) Repaint();
    return Report(status, pRet);
}

HRESULT CYorlVector::ShowRotateDlg(LONG uFlags, SHORT *pRet) {
    // The font is handed over again before a dialog opens, because the library holds one font at a
    // time and another holder may have replaced it since.
    HandFontToDialogs();
    const int status = Y_VecDlgRotate(Window(), &m_vec, &m_dlg.rotation, &m_dlg.rotationOrigin, uFlags);
    // The control's own copy is read back from the drawing and not taken from the dialog's record,
    // so m_rotation agrees with what the kernel now holds. The scale, translation, camera and hit
    // test members do the same.
    if (status == 1) Y_VecGetRotation(&m_vec, &m_rotation);
    return DialogDone(status, pRet);
}

HRESULT CYorlVector::ShowScaleDlg(LONG uFlags, SHORT *pRet) {
    HandFontToDialogs();
    const int status = Y_VecDlgScale(Window(), &m_vec, &m_dlg.scale, &m_dlg.scaleOrigin, uFlags);
    // Only the scale is read back. The origin lives in the dialog's record alone and serves as the
    // start value of the next call.
    if (status == 1) Y_VecGetScale(&m_vec, &m_scale);
    return DialogDone(status, pRet);
}

HRESULT CYorlVector::ShowTranslateDlg(LONG uFlags, SHORT *pRet) {
    HandFontToDialogs();
    const int status = Y_VecDlgTranslate(Window(), &m_vec, &m_dlg.translation, uFlags);
    if (status == 1) Y_VecGetTranslation(&m_vec, &m_translation);
    return DialogDone(status, pRet);
}

HRESULT CYorlVector::ShowCameraDlg(LONG uFlags, SHORT *pRet) {
    HandFontToDialogs();
    const int status = Y_VecDlgCamera(Window(), &m_vec, &m_dlg.camera, uFlags);
    if (status == 1) Y_VecGetCamera(&m_vec, &m_camera);
    return DialogDone(status, pRet);
}

HRESULT CYorlVector::ShowRenderDlg(LONG uFlags, SHORT *pRet) {
    HandFontToDialogs();
    // The dialog writes through int pointers, while polygonMode is a SHORT. Working on copies also
    // means that the stored start values change only on status 1.
    int lights = m_dlg.useLights, mode = m_dlg.polygonMode;
    COLORREF colour = 0;
    // The dialog wants a plain RGB value, so a system colour is resolved first. One that cannot be
    // translated starts the dialog with black.
    if (FAILED(OleTranslateColor(m_dlg.ambient, nullptr, &colour))) colour = 0;
    const int status = Y_VecDlgRender(Window(), &m_vec, &lights, &colour, &mode, uFlags);
    if (status == 1) {
        // Back to the 0 or -1 form that the property hands out.
        m_dlg.useLights = lights ? -1 : 0;
        m_dlg.ambient = colour;
        m_dlg.polygonMode = static_cast<SHORT>(mode);
        // The lines above keep what the dialog answered, as start values for the next time. These
        // three take what the drawing now has. The two sets are separate, since the dialog's
        // properties can be set without touching the drawing.
        m_useLights = Y_VecGetUseLights(&m_vec) ? VARIANT_TRUE : VARIANT_FALSE;
        m_ambient = Y_VecGetAmbientColor(&m_vec);
        m_polygonMode = static_cast<SHORT>(Y_VecGetPolygonMode(&m_vec));
    }
    return DialogDone(status, pRet);
}

HRESULT CYorlVector::ShowViewModeDlg(LONG uFlags, SHORT *pRet) {
    HandFontToDialogs();
    // An int copy for the same reason as in ShowRenderDlg: the stored mode is a SHORT and changes
    // only on status 1.
    int mode = m_dlg.viewMode;
    const int status = Y_VecDlgViewMode(Window(), &m_vec, &mode, uFlags);
    if (status == 1) {
        m_dlg.viewMode = static_cast<SHORT>(mode);
        m_viewMode = static_cast<SHORT>(Y_VecGetViewMode(&m_vec));
    }
    return DialogDone(status, pRet);
}

HRESULT CYorlVector::ShowHitTestDlg(LONG uFlags, SHORT *pRet) {
    HandFontToDialogs();
    const int status = Y_VecDlgHitTest(Window(), &m_vec, &m_dlg.hitTest, uFlags);
    if (status == 1) Y_VecGetHitTest(&m_vec, &m_hitTest);
    return DialogDone(status, pRet);
}

HRESULT CYorlVector::ShowEditAllLayersDlg(LONG uFlags, SHORT *pRet) {
    HandFontToDialogs();
    // This dialog has no start record, and the control keeps no copy of layer data to bring up to
    // date, so the status goes straight to DialogDone.
    return DialogDone(Y_VecDlgEditAllLayers(Window(), &m_vec, uFlags), pRet);
}

HRESULT CYorlVector::ShowNewLayerDlg(LONG uFlags, SHORT *pRet) {
    HandFontToDialogs();
    // Serves only for the length of the call: what the dialog leaves in it is not used afterwards.
    // The name and the other start values come from m_dlg.newLayer, and the active flag is the one
    // answer stored here.
    _VECTORLAYER layer{8, 0};
    int active = m_dlg.newLayerActive;
    const int status = Y_VecDlgNewLayer(Window(), &m_vec, &m_dlg.newLayer, &layer, &active, uFlags);
    if (status == 1) m_dlg.newLayerActive = active ? -1 : 0;
    return DialogDone(status, pRet);
}

// Resolves the index, fetches the layer's description, then opens the dialog on both. A bad index
// is reported at once, with no dialog and no repaint.
HRESULT CYorlVector::ShowEditLayerDlg(LONG nLayerIndex, SHORT *pRet) {
    _VECTORLAYER layer{};
    int status = LayerOf(&m_vec, nLayerIndex, &layer);
    if (status != 1) return Report(status, pRet);
    _VECTORLAYERDESC desc{};
    desc.nSize = sizeof desc;
    status = Y_VecGetLayer(&m_vec, &layer, &desc);
    // When the description cannot be fetched the dialog is skipped, but control still runs down to
    // Y_VecFreeLayer. That works on a record which was zeroed and given its size beforehand.
    if (status == 1) {
        HandFontToDialogs();
        int active = m_dlg.editLayerActive;
        // The member takes no flags from the caller and always passes VECTOR_DLG_AUTOPROCESS. It
        // does not write desc back to the drawing itself, so dropping the flag would call for such
        // a step here.
        status = Y_VecDlgEditLayer(Window(), &m_vec, &layer, &desc, &active, VECTOR_DLG_AUTOPROCESS);
        if (status == 1) m_dlg.editLayerActive = active ? -1 : 0;
    }
    Y_VecFreeLayer(&desc);
    return DialogDone(status, pRet);
}

HRESULT CYorlVector::ShowNewObjectDlg(tagVectorObjectType ObjectType, LONG nLayerIndex, SHORT *pRet) {
    _VECTORLAYER layer{};
    // The layer has to exist before a dialog may open. A bad index answers with the status of
    // LayerOf and touches neither font nor drawing.
    const int status = LayerOf(&m_vec, nLayerIndex, &layer);
    if (status != 1) return Report(status, pRet);
    HandFontToDialogs();
    return DialogDone(Y_VecDlgNewObject(Window(), &m_vec, &layer, static_cast<int>(ObjectType), nullptr, nullptr,
                                        VECTOR_DLG_AUTOPROCESS),
                      pRet);
}

// hObject is a wrapper's hObject token; a bare integer names nothing.
HRESULT CYorlVector::ShowEditObjectDlg(LONG hObject, SHORT *pRet) {
    // The lookup asks for the object kind as well as the number, and an unknown token gives null,
    // which is refused before anything is read through the pointer.
    auto *obj = static_cast<_VECTOROBJECT *>(YxComPointerLookup(yxcom::kTokenVecObject, hObject));
    if (!obj) return Reject(pRet);
    HandFontToDialogs();
    // The type comes from the object itself, so the caller cannot ask for the dialog of another
    // kind.
    return DialogDone(Y_VecDlgEditObject(Window(), &m_vec, obj, obj->nType, nullptr, VECTOR_DLG_AUTOPROCESS), pRet);
}

HRESULT CYorlVector::ShowEditAllGroupsDlg(LONG uFlags, SHORT *pRet) {
    HandFontToDialogs();
    return DialogDone(Y_VecDlgEditAllGroups(Window(), &m_vec, uFlags), pRet);
}

HRESULT CYorlVector::ShowNewGroupDlg(LONG uFlags, SHORT *pRet) {
    HandFontToDialogs();
    // The new group's handle is not used after the call. The start values come from
    // m_dlg.newGroup, which NewGroupDlgName writes to.
    _VECTORGROUP group{8, 0};
    return DialogDone(Y_VecDlgNewGroup(Window(), &m_vec, &m_dlg.newGroup, &group, uFlags), pRet);
}

// Follows the same path as ShowEditLayerDlg: index to group, group to description, dialog, then
// the description freed whether or not the dialog was reached. Groups have no active flag to keep.
HRESULT CYorlVector::ShowEditGroupDlg(LONG nGroupIndex, SHORT *pRet) {
    _VECTORGROUP group{8, 0};
    int status = Y_VecGetGroupByIndex(&m_vec, nGroupIndex, &group);
    if (status != 1) return Report(status, pRet);
    _VECTORGROUPDESC desc{};
    desc.nSize = sizeof desc;
    status = Y_VecGetGroup(&m_vec, &group, &desc);
    if (status == 1) {
        HandFontToDialogs();
        status = Y_VecDlgEditGroup(Window(), &m_vec, &group, &desc, VECTOR_DLG_AUTOPROCESS);
    }
    Y_VecFreeGroup(&desc);
    return DialogDone(status, pRet);
}

} // namespace yxvector
