// The vector control's view: viewport and pan, camera, transformation,
// origin and parallelogram, the reset, modes, markers, hit testing and the
// point conversions.
#include "vector.h"

namespace yxvector {

namespace {
// A nonzero input of any kind comes back as VARIANT_TRUE, which is -1: a client passing 1 gets -1
// stored, so later reads return one of the two standard values.
VARIANT_BOOL Norm(VARIANT_BOOL v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }
// Shared tail of the numeric getters: a null result pointer gives E_POINTER and nothing is
// written.
HRESULT Out(DOUBLE *p, double v) {
    if (!p) return E_POINTER;
    *p = v;
    return S_OK;
}
} // namespace

// ---- viewport and pan --------------------------------------------------------

HRESULT CYorlVector::ViewportPut(int which, double v) {
    RECT r{};
    // The current rectangle is read first because the kernel takes all four edges at once, and the
    // edges this call does not touch must go back as they were.
    Y_VecGetViewport(&m_vec, &r);
    // a script's value and the sums from it clamp at the 32-bit limits
    const LONG n = YxSatFromDouble(v, nullptr);
    switch (which) {
    // Moving the left edge carries the right one along, so the width survives. With edges 10 and
    // 110 and a new left of 30, w is 100 and the right edge becomes 130.
    case 0: {
        const LONG w = YxSatWidth(&r);
        r.left = n;
        r.right = YxSatAdd(n, w);
        break;
    }
    case 1: {
        // The height is measured as a distance whichever edge is larger, and the bottom is then
        // placed at top plus that distance. Top 100 and bottom 40 give h = 60, so a new top of 10
        // puts the bottom at 70.
        const LONG h = r.bottom > r.top ? YxSatHeight(&r) : YxSatSub(r.top, r.bottom);
        r.top = n;
        r.bottom = YxSatAdd(n, h);
        break;
    }
    // Width and height leave the left and top edges fixed and move the opposite one. With left at
    // 30, a width of 200 puts the right edge at 230.
    case 2: r.right = YxSatAdd(r.left, n); break;
    default: r.bottom = YxSatAdd(r.top, n); break;
    }
    Y_VecSetViewport(&m_vec, &r);
    Repaint();
    // The notification ids are consecutive in the order of which: left 15, top 16, width 17,
    // height 18. Renumbering the cases would announce the wrong property.
    Changed(15 + which);
    return S_OK;
}

HRESULT CYorlVector::get_ViewportLeft(DOUBLE *p) {
    YXV_DESIGN_GET(p);
    RECT r{};
    Y_VecGetViewport(&m_vec, &r);
    return Out(p, r.left);
}
HRESULT CYorlVector::get_ViewportTop(DOUBLE *p) {
    YXV_DESIGN_GET(p);
    RECT r{};
    Y_VecGetViewport(&m_vec, &r);
    return Out(p, r.top);
}
HRESULT CYorlVector::get_ViewportWidth(DOUBLE *p) {
    YXV_DESIGN_GET(p);
    RECT r{};
    Y_VecGetViewport(&m_vec, &r);
    // One edge is widened to double before the subtraction, so the difference cannot overflow
    // LONG. Edges at -2147483648 and 2147483647 give 4294967295.
    return Out(p, double(r.right) - r.left);
}
HRESULT CYorlVector::get_ViewportHeight(DOUBLE *p) {
    YXV_DESIGN_GET(p);
    RECT r{};
    Y_VecGetViewport(&m_vec, &r);
    // The height is reported without sign, so a rectangle with top 200 and bottom 0 reads as 200.
    // This matches how ViewportPut measures it when the top moves.
    return Out(p, std::abs(double(r.bottom) - r.top));
}
HRESULT CYorlVector::put_ViewportLeft(DOUBLE v) { return ViewportPut(0, v); }
HRESULT CYorlVector::put_ViewportTop(DOUBLE v) { return ViewportPut(1, v); }
HRESULT CYorlVector::put_ViewportWidth(DOUBLE v) { return ViewportPut(2, v); }
HRESULT CYorlVector::put_ViewportHeight(DOUBLE v) { return ViewportPut(3, v); }

HRESULT CYorlVector::PanPut(bool x, LONG v, DISPID id) {
    POINT pan{};
    // Both coordinates are fetched so that changing one sends the other back unchanged.
    Y_VecGetPan(&m_vec, &pan);
    (x ? pan.x : pan.y) = v;
    const int status = Y_VecSetPan(&m_vec, &pan);
    // Status 1 is the kernel's success value throughout these methods. Anything else goes to
    // Report, and neither the repaint nor the change notification happens.
    if (status != 1) return Report(status, nullptr);
    Repaint();
    Changed(id);
    return S_OK;
}
HRESULT CYorlVector::get_PanX(LONG *p) {
    YXV_DESIGN_GET(p);
    POINT pan{};
    Y_VecGetPan(&m_vec, &pan);
    *p = pan.x;
    return S_OK;
}
HRESULT CYorlVector::get_PanY(LONG *p) {
    YXV_DESIGN_GET(p);
    POINT pan{};
    Y_VecGetPan(&m_vec, &pan);
    *p = pan.y;
    return S_OK;
}
HRESULT CYorlVector::put_PanX(LONG v) { return PanPut(true, v, 99); }
HRESULT CYorlVector::put_PanY(LONG v) { return PanPut(false, v, 100); }

// ---- camera (the copy pattern) -----------------------------------------------

static double CameraField(const _VECTORCAMERA &c, int field) {
    // Field 0 is Theta, 1 is Phi and any other number is Distance. SetCameraField uses the same
    // numbering, and the two must stay in step.
    return field == 0 ? c.Theta : field == 1 ? c.Phi : c.Distance;
}
static void SetCameraField(_VECTORCAMERA &c, int field, double v) {
    if (field == 0) c.Theta = v;
    else if (field == 1) c.Phi = v;
    else c.Distance = v;
}

HRESULT CYorlVector::CameraPut(int field, double v, DISPID id) {
    // A negative field means the caller has already written its value into m_camera, as the
    // look-at and perspective setters do. The call then only sends the copy on and handles the
    // outcome.
    if (field >= 0) SetCameraField(m_camera, field, v);
    const int status = Y_VecSetCamera(&m_vec, &m_camera);
    if (status == 1) {
        Repaint();
        Changed(id);
        return S_OK;
    }
    // The copy was changed before the kernel accepted it. On refusal it is reloaded, otherwise the
    // getters, which read only m_camera, would go on returning the refused value.
    Y_VecGetCamera(&m_vec, &m_camera);
    return Report(status, nullptr);
}
// The answer comes from the control's copy, without asking the kernel. Code that changes the
// kernel's camera by another route must refresh m_camera, as ResetView does.
HRESULT CYorlVector::CameraGet(int field, DOUBLE *p) {
    YXV_DESIGN_GET(p);
    *p = CameraField(m_camera, field);
    return S_OK;
}
HRESULT CYorlVector::get_CameraTheta(DOUBLE *p) { return CameraGet(0, p); }
HRESULT CYorlVector::put_CameraTheta(DOUBLE v) { return CameraPut(0, v, 19); }
HRESULT CYorlVector::get_CameraPhi(DOUBLE *p) { return CameraGet(1, p); }
HRESULT CYorlVector::put_CameraPhi(DOUBLE v) { return CameraPut(1, v, 20); }
HRESULT CYorlVector::get_CameraDistance(DOUBLE *p) { return CameraGet(2, p); }
HRESULT CYorlVector::put_CameraDistance(DOUBLE v) { return CameraPut(2, v, 116); }
HRESULT CYorlVector::get_CameraLookAtX(DOUBLE *p) {
    YXV_DESIGN_GET(p);
    return Out(p, m_camera.LookAt.x);
}
HRESULT CYorlVector::get_CameraLookAtY(DOUBLE *p) {
    YXV_DESIGN_GET(p);
    return Out(p, m_camera.LookAt.y);
}
HRESULT CYorlVector::get_CameraLookAtZ(DOUBLE *p) {
    YXV_DESIGN_GET(p);
    return Out(p, m_camera.LookAt.z);
}
HRESULT CYorlVector::put_CameraLookAtX(DOUBLE v) {
    m_camera.LookAt.x = v;
    // The look-at point is not among the numbered camera fields, so it is stored directly and -1
    // tells CameraPut to skip its own store. The 0 is ignored.
    return CameraPut(-1, 0, 113);
}
HRESULT CYorlVector::put_CameraLookAtY(DOUBLE v) {
    m_camera.LookAt.y = v;
    return CameraPut(-1, 0, 114);
}
HRESULT CYorlVector::put_CameraLookAtZ(DOUBLE v) {
    m_camera.LookAt.z = v;
    return CameraPut(-1, 0, 115);
}
HRESULT CYorlVector::get_CameraUsePerspective(VARIANT_BOOL *p) {
    YXV_DESIGN_GET(p);
    *p = m_camera.UsePerspective ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlVector::put_CameraUsePerspective(VARIANT_BOOL v) {
    // The camera record holds the flag as -1 or 0, and the getter turns any nonzero value back
    // into VARIANT_TRUE.
    m_camera.UsePerspective = v ? -1 : 0;
    return CameraPut(-1, 0, 117);
}

// ---- transformation ----------------------------------------------------------

int CYorlVector::ObjectArgs(SHORT nFlag, _VECTOROBJECT **obj, uint32_t *flags) {
    *obj = nullptr;
    *flags = 0;
    // The client's flag selects the target. 1 passes no object and no kernel flag, 2 passes no
    // object with kernel flag 1, and 4 passes the current object, failing with -13 when there is
    // none. Other values, such as 3, also give -13. Both outputs were cleared beforehand, so they
    // are defined on failure too.
    switch (nFlag) {
    case 1: return 1;
    case 2: *flags = 1; return 1;
    case 4:
        if (!m_current) return -13;
        *obj = m_current;
        return 1;
    default: return -13;
    }
}

// The kernel's records are packed: their fields are read by name, never
// through a member pointer.
static double Axis(const _VECTORPOINT &pt, int axis) { return axis == 0 ? pt.x : axis == 1 ? pt.y : pt.z; }
// Axis 0 is x, 1 is y and anything else is z, the same mapping as Axis, so a value written under
// one number is read back under it.
static void SetAxis(_VECTORPOINT &pt, int axis, double v) {
    if (axis == 0) pt.x = v;
    else if (axis == 1) pt.y = v;
    else pt.z = v;
}

// Serves the translation, rotation, scale and origin getters alike. The reference is to a member
// copy, so the value is as fresh as the last setter or reset that updated it.
HRESULT CYorlVector::TransformGet(const _VECTORPOINT &pt, int axis, DOUBLE *p) {
    YXV_DESIGN_GET(p);
    *p = Axis(pt, axis);
    return S_OK;
}
HRESULT CYorlVector::get_TranslationX(DOUBLE *p) { return TransformGet(m_translation, 0, p); }
HRESULT CYorlVector::get_TranslationY(DOUBLE *p) { return TransformGet(m_translation, 1, p); }
HRESULT CYorlVector::get_TranslationZ(DOUBLE *p) { return TransformGet(m_translation, 2, p); }
HRESULT CYorlVector::get_RotationX(DOUBLE *p) { return TransformGet(m_rotation, 0, p); }
HRESULT CYorlVector::get_RotationY(DOUBLE *p) { return TransformGet(m_rotation, 1, p); }
HRESULT CYorlVector::get_RotationZ(DOUBLE *p) { return TransformGet(m_rotation, 2, p); }
HRESULT CYorlVector::get_ScalingX(DOUBLE *p) { return TransformGet(m_scale, 0, p); }
HRESULT CYorlVector::get_ScalingY(DOUBLE *p) { return TransformGet(m_scale, 1, p); }
HRESULT CYorlVector::get_ScalingZ(DOUBLE *p) { return TransformGet(m_scale, 2, p); }

// kind 0 translation, 1 rotation, 2 scale
HRESULT CYorlVector::SetTransform(int kind, DOUBLE x, DOUBLE y, DOUBLE z, DOUBLE ox, DOUBLE oy, DOUBLE oz,
                                  bool useOrigin, SHORT nFlag, SHORT *pRet) {
    // A reference is bound here, not a value, so the assignments below change the member itself.
    _VECTORPOINT &copy = kind == 0 ? m_translation : kind == 1 ? m_rotation : m_scale;
    _VECTOROBJECT *obj = nullptr;
    uint32_t flags = 0;
    int status = ObjectArgs(nFlag, &obj, &flags);
    // The target is checked before the copy is written, so a bad flag or a missing current object
    // leaves the stored transformation as it was.
    if (status != 1) return Report(status, pRet);
    copy.x = x;
    copy.y = y;
    copy.z = z;
    const _VECTORPOINT origin{ox, oy, oz, 0};
    // A centre is handed over only when the client asked for one and the flag is not 1. In other
    // cases the kernel gets null, and ox, oy and oz have no effect.
    const _VECTORPOINT *o = useOrigin && nFlag != 1 ? &origin : nullptr;
    switch (kind) {
    // Translation takes no centre, which is why SetTranslation passes zeros and false for those
    // arguments.
    case 0: status = Y_VecSetTranslation(&m_vec, &copy, obj, flags); break;
    case 1: status = Y_VecSetRotation(&m_vec, &copy, obj, o, flags); break;
    default: status = Y_VecSetScale(&m_vec, &copy, obj, o, flags); break;
    }
    if (status == 1) Repaint();
    // The status is reported on success as well as failure, since pRet carries the result back to
    // the client. The repaint above depends on success.
    return Report(status, pRet);
}
HRESULT CYorlVector::SetTranslation(DOUBLE x, DOUBLE y, DOUBLE z, SHORT nFlag, SHORT *pRet) {
    return SetTransform(0, x, y, z, 0, 0, 0, false, nFlag, pRet);
}
HRESULT CYorlVector::SetRotation(DOUBLE x, DOUBLE y, DOUBLE z, DOUBLE ox, DOUBLE oy, DOUBLE oz,
                                 VARIANT_BOOL useOrigin, SHORT nFlag, SHORT *pRet) {
    return SetTransform(1, x, y, z, ox, oy, oz, useOrigin != 0, nFlag, pRet);
}
HRESULT CYorlVector::SetScaling(DOUBLE x, DOUBLE y, DOUBLE z, DOUBLE ox, DOUBLE oy, DOUBLE oz,
                                VARIANT_BOOL useOrigin, SHORT nFlag, SHORT *pRet) {
    return SetTransform(2, x, y, z, ox, oy, oz, useOrigin != 0, nFlag, pRet);
}
HRESULT CYorlVector::ApplyTransformation(SHORT *pRet) { return Report(Y_VecApplyTransformation(&m_vec), pRet); }

// Follows the same steps as CameraPut: change the copy, send it whole, announce on success, reload
// it on refusal.
HRESULT CYorlVector::OriginPut(int axis, double v, DISPID id) {
    SetAxis(m_origin, axis, v);
    const int status = Y_VecSetOrigin(&m_vec, &m_origin);
    if (status == 1) {
        Repaint();
        Changed(id);
        return S_OK;
    }
    Y_VecGetOrigin(&m_vec, &m_origin);
    return Report(status, nullptr);
}
HRESULT CYorlVector::get_OriginX(DOUBLE *p) { return TransformGet(m_origin, 0, p); }
HRESULT CYorlVector::get_OriginY(DOUBLE *p) { return TransformGet(m_origin, 1, p); }
HRESULT CYorlVector::get_OriginZ(DOUBLE *p) { return TransformGet(m_origin, 2, p); }
HRESULT CYorlVector::put_OriginX(DOUBLE v) { return OriginPut(0, v, 122); }
HRESULT CYorlVector::put_OriginY(DOUBLE v) { return OriginPut(1, v, 123); }
HRESULT CYorlVector::put_OriginZ(DOUBLE v) { return OriginPut(2, v, 124); }

// ---- reset and zoom ----------------------------------------------------------

void CYorlVector::ResetView(LONG flags, bool internal) {
    // a client's reset can be undone
    if (!internal) AutomationUndoNode();
    // The client's setting is saved and switched off for the whole reset, then put back on the
    // last line. A return added in between would leave it off and also skip the closing
    // Bracket(1).
    const VARIANT_BOOL repaint = m_autoRepaint;
    m_autoRepaint = VARIANT_FALSE;
    Bracket(0);
    // The neutral scale is one on each axis, while rotation and translation are neutral at zero.
    const _VECTORPOINT zero{0, 0, 0, 0}, one{1, 1, 1, 0};
    // Each bit selects one part: 1 rotation, 2 scale, 4 translation, 8 camera, 16 parallelogram,
    // 32 origin and 64 viewport with pan. For example, 7 resets the three transformations and
    // leaves the camera alone.
    if (flags & 1) Y_VecSetRotation(&m_vec, &zero, nullptr, nullptr, 0);
    if (flags & 2) Y_VecSetScale(&m_vec, &one, nullptr, nullptr, 0);
    if (flags & 4) Y_VecSetTranslation(&m_vec, &zero, nullptr, 0);
    if (flags & 16) Y_VecSetParallelogram(&m_vec, nullptr, nullptr);
    if (flags & 32) Y_VecSetOrigin(&m_vec, nullptr);
    if (flags & 8) Y_VecSetCamera(&m_vec, nullptr);
    // The copies are reloaded whatever bits were given, so after a reset the getters agree with
    // the kernel even for parts that were not selected.
    Y_VecGetRotation(&m_vec, &m_rotation);
    Y_VecGetScale(&m_vec, &m_scale);
    Y_VecGetTranslation(&m_vec, &m_translation);
    Y_VecGetParallelogram(&m_vec, &m_paraMin, &m_paraMax);
    Y_VecGetOrigin(&m_vec, &m_origin);
    Y_VecGetCamera(&m_vec, &m_camera);
    HWND w = Window();
    // This part needs a window, since the viewport is taken from the client area. Without one, bit
    // 64 does nothing.
    if ((flags & 64) && w) {
        RECT client, vp{};
        GetClientRect(w, &client);
        Y_VecGetViewport(&m_vec, &vp);
        // The viewport is set only when it differs from the client area.
        if (!SameRect(client, vp)) Y_VecSetViewport(&m_vec, &client);
        const POINT origin{0, 0};
        Y_VecSetPan(&m_vec, &origin);
        // The flag is raised while the bars are being set by code and lowered before
        // UpdateScrollBars runs.
        m_inScrollUpdate = true;
        for (int bar : {SB_HORZ, SB_VERT}) {
            // A range of 0 to 2 with the position at 1 puts the thumb in the middle, leaving room
            // to scroll either way. FALSE holds back the redraw of the bar.
            SetScrollRange(w, bar, 0, 2, FALSE);
            SetScrollPos(w, bar, 1, FALSE);
        }
        m_inScrollUpdate = false;
        UpdateScrollBars();
        if (Y_VecGetEngine(&m_vec) != VECTOR_ENGINE_GDI) ShowScrollBar(w, SB_BOTH, TRUE);
    }
    if (w) {
        // The whole client area is marked without erasing its background, and UpdateWindow then
        // paints it at once instead of waiting for the message loop. This is done directly because
        // automatic repainting is off here.
        InvalidateRect(w, nullptr, FALSE);
        UpdateWindow(w);
    }
    Bracket(1);
    // Restores what the client had set, which may itself be off.
    m_autoRepaint = repaint;
}

// The false argument marks this as a client's call, so an undo node is requested first. That
// happens even when nFlag is 0 and no part is selected.
HRESULT CYorlVector::Reset(LONG nFlag) {
    ResetView(nFlag, false);
    return S_OK;
}

HRESULT CYorlVector::ZoomRect(LONG l, LONG t, LONG r, LONG b, SHORT *pRet) {
    // An empty drawing is reported as success without calling the kernel, and the view stays as it
    // is.
    if (Y_VecIsEmpty(&m_vec)) return Report(1, pRet);
    const RECT rc{l, t, r, b};
    const int status = Y_VecZoomRect(&m_vec, &rc);
    if (status == 1) Repaint();
    return Report(status, pRet);
}

// ---- modes -------------------------------------------------------------------

HRESULT CYorlVector::get_ViewMode(SHORT *p) {
    if (!p) return E_POINTER;
    *p = m_viewMode;
    return S_OK;
}
HRESULT CYorlVector::put_ViewMode(SHORT v) {
    // Only 0 and 1 are accepted, and the check comes before the store, so a rejected value leaves
    // the mode untouched.
    if (v != 0 && v != 1) return Reject(nullptr);
    m_viewMode = v;
    // The mode is kept in the member even when no window exists, but it reaches the kernel only
    // when there is one. The getter and the notification work in both cases.
    if (Window()) {
        Y_VecSetViewMode(&m_vec, v);
        Repaint();
    }
    Changed(13);
    return S_OK;
}
HRESULT CYorlVector::get_PolygonMode(SHORT *p) {
    if (!p) return E_POINTER;
    *p = m_polygonMode;
    return S_OK;
}
HRESULT CYorlVector::put_PolygonMode(SHORT v) {
    // Modes 0 to 3 are accepted. Unlike the view mode, the value goes to the kernel whether or not
    // a window exists.
    if (v < 0 || v > 3) return Reject(nullptr);
    m_polygonMode = v;
    Y_VecSetPolygonMode(&m_vec, v);
    Repaint();
    Changed(10);
    return S_OK;
}
HRESULT CYorlVector::get_UseLights(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = m_useLights;
    return S_OK;
}
HRESULT CYorlVector::put_UseLights(VARIANT_BOOL v) {
    // Normalised before storing, so a client that sets 1 reads back VARIANT_TRUE.
    m_useLights = Norm(v);
    if (Window()) {
        Y_VecSetUseLights(&m_vec, m_useLights ? -1 : 0);
        Repaint();
    }
    Changed(14);
    return S_OK;
}
HRESULT CYorlVector::get_AmbientColor(OLE_COLOR *p) {
    if (!p) return E_POINTER;
    *p = m_ambient;
    return S_OK;
}
HRESULT CYorlVector::put_AmbientColor(OLE_COLOR v) {
    // The member keeps the colour exactly as given, so a system colour index reads back as that
    // index. The kernel receives the RGB value it translates to at this moment, or 0 if the
    // translation fails.
    m_ambient = v;
    COLORREF cr = 0;
    OleTranslateColor(v, nullptr, &cr);
    Y_VecSetAmbientColor(&m_vec, cr);
    Repaint();
    return S_OK;
}
HRESULT CYorlVector::get_VertexBindMode(SHORT *p) {
    if (!p) return E_POINTER;
    *p = m_bindMode;
    return S_OK;
}
HRESULT CYorlVector::put_VertexBindMode(SHORT v) {
    if (v != 0 && v != 1) return Reject(nullptr);
    m_bindMode = v;
    if (Window()) {
        Y_VecSetBindVerticesMode(&m_vec, v);
        Repaint();
    }
    Changed(75);
    return S_OK;
}

// ---- parallelogram (the copy pattern, repainting only) -----------------------

HRESULT CYorlVector::ParallelogramPut(bool max, int axis, double v) {
    SetAxis(max ? m_paraMax : m_paraMin, axis, v);
    // Both corners are sent together, so changing one coordinate also passes the five others from
    // the copies.
    const int status = Y_VecSetParallelogram(&m_vec, &m_paraMin, &m_paraMax);
    if (status == 1) {
        Repaint();
        return S_OK;
    }
    Y_VecGetParallelogram(&m_vec, &m_paraMin, &m_paraMax);
    return Report(status, nullptr);
}
// An empty drawing has no parallelogram of its own to read: the control's
// copy answers.
HRESULT CYorlVector::ParallelogramGet(bool max, int axis, DOUBLE *p) {
    YXV_DESIGN_GET(p);
    if (!Y_VecIsEmpty(&m_vec)) {
        // Reading one coordinate refreshes both corner copies from the kernel, so a later
        // ParallelogramPut starts from current values. On failure the status is reported and *p is
        // not written.
        const int status = Y_VecGetParallelogram(&m_vec, &m_paraMin, &m_paraMax);
        if (status != 1) return Report(status, nullptr);
    }
    *p = Axis(max ? m_paraMax : m_paraMin, axis);
    return S_OK;
}
HRESULT CYorlVector::get_ParallelogramMinX(DOUBLE *p) { return ParallelogramGet(false, 0, p); }
HRESULT CYorlVector::get_ParallelogramMinY(DOUBLE *p) { return ParallelogramGet(false, 1, p); }
HRESULT CYorlVector::get_ParallelogramMinZ(DOUBLE *p) { return ParallelogramGet(false, 2, p); }
HRESULT CYorlVector::get_ParallelogramMaxX(DOUBLE *p) { return ParallelogramGet(true, 0, p); }
HRESULT CYorlVector::get_ParallelogramMaxY(DOUBLE *p) { return ParallelogramGet(true, 1, p); }
HRESULT CYorlVector::get_ParallelogramMaxZ(DOUBLE *p) { return ParallelogramGet(true, 2, p); }
HRESULT CYorlVector::put_ParallelogramMinX(DOUBLE v) { return ParallelogramPut(false, 0, v); }
HRESULT CYorlVector::put_ParallelogramMinY(DOUBLE v) { return ParallelogramPut(false, 1, v); }
HRESULT CYorlVector::put_ParallelogramMinZ(DOUBLE v) { return ParallelogramPut(false, 2, v); }
HRESULT CYorlVector::put_ParallelogramMaxX(DOUBLE v) { return ParallelogramPut(true, 0, v); }
HRESULT CYorlVector::put_ParallelogramMaxY(DOUBLE v) { return ParallelogramPut(true, 1, v); }
HRESULT CYorlVector::put_ParallelogramMaxZ(DOUBLE v) { return ParallelogramPut(true, 2, v); }

// ---- vertex markers (the copy pattern) ---------------------------------------

HRESULT CYorlVector::MarkerPut(int field, LONG v, DISPID id) {
    // The cast keeps the bits, so -1 becomes 0xFFFFFFFF, and MarkerGet's cast back to LONG yields
    // -1 again.
    const auto u = static_cast<uint32_t>(v);
    switch (field) {
    case 0: m_marker.Pen.LogPen.lopnStyle = u; break;
    // The pen width is a point of which only x is set here. It stays signed, so v is used and not
    // u.
    case 1: m_marker.Pen.LogPen.lopnWidth.x = v; break;
    case 2: m_marker.Pen.LogPen.lopnColor = u; break;
    case 3: m_marker.Brush.LogBrush.lbStyle = u; break;
    case 4: m_marker.Brush.LogBrush.lbColor = u; break;
    default: m_marker.Brush.LogBrush.lbHatch = u; break;
    }
    const int status = Y_VecSetMarker(&m_vec, &m_marker);
    if (status == 1) {
        Repaint();
        Changed(id);
        return S_OK;
    }
    // The refused change is dropped by reloading the whole marker, pen and brush alike.
    Y_VecGetMarker(&m_vec, &m_marker);
    return Report(status, nullptr);
}
// The field numbers mirror MarkerPut: 0 to 2 are the pen's style, width and colour, and 3 to 5 are
// the brush's style, colour and hatch. A new field must be added to both switches.
HRESULT CYorlVector::MarkerGet(int field, LONG *p) {
    YXV_DESIGN_GET(p);
    uint32_t u = 0;
    switch (field) {
    case 0: u = m_marker.Pen.LogPen.lopnStyle; break;
    case 1: u = static_cast<uint32_t>(m_marker.Pen.LogPen.lopnWidth.x); break;
    case 2: u = m_marker.Pen.LogPen.lopnColor; break;
    case 3: u = m_marker.Brush.LogBrush.lbStyle; break;
    case 4: u = m_marker.Brush.LogBrush.lbColor; break;
    default: u = static_cast<uint32_t>(m_marker.Brush.LogBrush.lbHatch); break;
    }
    *p = static_cast<LONG>(u);
    return S_OK;
}
// Marker colours are translated before they are stored, so a system colour index reads back as its
// RGB value, unlike the ambient colour, which is kept as given. A failed translation yields 0,
// which is black.
static LONG Rgb(OLE_COLOR c) {
    COLORREF cr = 0;
    OleTranslateColor(c, nullptr, &cr);
    return static_cast<LONG>(cr);
}
HRESULT CYorlVector::get_MarkerPenStyle(LONG *p) { return MarkerGet(0, p); }
HRESULT CYorlVector::put_MarkerPenStyle(LONG v) { return MarkerPut(0, v, 127); }
HRESULT CYorlVector::get_MarkerPenWidth(LONG *p) { return MarkerGet(1, p); }
HRESULT CYorlVector::put_MarkerPenWidth(LONG v) { return MarkerPut(1, v, 128); }
// OLE_COLOR and LONG are both 32 bits wide on Windows, so the shared getter can fill the colour
// through the cast pointer.
HRESULT CYorlVector::get_MarkerPenColor(OLE_COLOR *p) { return MarkerGet(2, reinterpret_cast<LONG *>(p)); }
HRESULT CYorlVector::put_MarkerPenColor(OLE_COLOR v) { return MarkerPut(2, Rgb(v), 129); }
HRESULT CYorlVector::get_MarkerBrushStyle(LONG *p) { return MarkerGet(3, p); }
HRESULT CYorlVector::put_MarkerBrushStyle(LONG v) { return MarkerPut(3, v, 130); }
HRESULT CYorlVector::get_MarkerBrushColor(OLE_COLOR *p) { return MarkerGet(4, reinterpret_cast<LONG *>(p)); }
HRESULT CYorlVector::put_MarkerBrushColor(OLE_COLOR v) { return MarkerPut(4, Rgb(v), 131); }
HRESULT CYorlVector::get_MarkerBrushHatch(LONG *p) { return MarkerGet(5, p); }
HRESULT CYorlVector::put_MarkerBrushHatch(LONG v) { return MarkerPut(5, v, 132); }

// ---- hit testing and conversions ---------------------------------------------

HRESULT CYorlVector::HitTestPut(LONG v, bool distance, DISPID id) {
    (distance ? m_hitTest.nDistance : reinterpret_cast<int32_t &>(m_hitTest.dwFlags)) = v;
    // The flags and the distance live in one record, which is sent whole after either one changes.
    const int status = Y_VecSetHitTest(&m_vec, &m_hitTest);
    if (status == 1) {
        Repaint();
        Changed(id);
        return S_OK;
    }
    // Reloads both fields after a refusal, so the getters do not return a value the kernel turned
    // down.
    Y_VecGetHitTest(&m_vec, &m_hitTest);
    return Report(status, nullptr);
}
HRESULT CYorlVector::get_HitTestFlags(LONG *p) {
    YXV_DESIGN_GET(p);
    *p = static_cast<LONG>(m_hitTest.dwFlags);
    return S_OK;
}
HRESULT CYorlVector::put_HitTestFlags(LONG v) { return HitTestPut(v, false, 133); }
HRESULT CYorlVector::get_HitTestDistance(LONG *p) {
    YXV_DESIGN_GET(p);
    *p = m_hitTest.nDistance;
    return S_OK;
}
HRESULT CYorlVector::put_HitTestDistance(LONG v) { return HitTestPut(v, true, 134); }

// The method itself returns only a status. The converted point is left in m_physical, to be read
// through PhysicalX and PhysicalY, and the next conversion overwrites it.
HRESULT CYorlVector::LogicalToPhysical(DOUBLE x, DOUBLE y, DOUBLE z, SHORT *pRet) {
    const _VECTORPOINT in{x, y, z, 0};
    return Report(Y_VecLogicalToPhysical(&m_vec, &m_physical, &in), pRet);
}
HRESULT CYorlVector::get_PhysicalX(DOUBLE *p) {
    YXV_DESIGN_GET(p);
    return Out(p, m_physical.x);
}
HRESULT CYorlVector::get_PhysicalY(DOUBLE *p) {
    YXV_DESIGN_GET(p);
    return Out(p, m_physical.y);
}
HRESULT CYorlVector::PhysicalToLogical(DOUBLE x, DOUBLE y, SHORT *pRet) {
    // The kernel takes whole 32-bit coordinates here, so the client's doubles are converted first
    // and clamp at the limits: 1e12 becomes 2147483647.
    const POINT in{YxSatFromDouble(x, nullptr), YxSatFromDouble(y, nullptr)};
    return Report(Y_VecPhysicalToLogical(&m_vec, &m_logical, &in), pRet);
}
// Reads the point left by PhysicalToLogical, so a client calls that first. LogicalToPhysical does
// not write its input here.
HRESULT CYorlVector::get_LogicalX(DOUBLE *p) {
    YXV_DESIGN_GET(p);
    return Out(p, m_logical.x);
}
HRESULT CYorlVector::get_LogicalY(DOUBLE *p) {
    YXV_DESIGN_GET(p);
    return Out(p, m_logical.y);
}
HRESULT CYorlVector::get_LogicalZ(DOUBLE *p) {
    YXV_DESIGN_GET(p);
    return Out(p, m_logical.z);
}

} // namespace yxvector
