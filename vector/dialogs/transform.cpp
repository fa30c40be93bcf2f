// The view transformation and camera dialogs, the render and view-mode
// options, and the hit-test options.
#include "vecdlg_internal.h"
#include "export_guard.h"

#include <cmath>
#include <cstring>

namespace vecdlg {

namespace {

// Runs the modal dialogs that edit a drawing's rotation, scale, translation, camera, render
// settings, view mode and hit-test options. Apart from the hit test, which edits a plain struct,
// they work on a WorkingCopy that feeds the preview. Each dialog procedure receives its state
// through the WM_INITDIALOG lParam and keeps it in DWLP_USER; that state lives on the stack of the
// function that opened the dialog, which works because DialogBoxParamA returns only once the
// dialog has ended. After OK the results go to the caller's pointers, and to the caller's drawing
// only with VECTOR_DLG_AUTOPROCESS. Cancelling leaves both as they were.
enum Mode { kRotate = 0, kScale = 1, kTranslate = 2, kCamera = 3 };

constexpr int kTemplate = 28000;
constexpr int kFieldX = 28002, kFieldY = 28005, kFieldZ = 28008;
// Indexed by axis, so entry 0 is X (or Theta), 1 is Y (or Phi) and 2 is Z (or Distance), matching
// Axis and SetAxis.
constexpr int kFields[3] = {kFieldX, kFieldY, kFieldZ};
// +X, -X, +Y, -Y, +Z, -Z
constexpr int kButtons[6] = {28001, 28003, 28004, 28006, 28007, 28009};
constexpr int kCheck = 28010, kReset = 28011, kArea = 28012, kPreviewBox = 28013;
constexpr UINT_PTR kTimer = 1;

// State of one transform dialog, shared by RunTransform, which fills it and reads the outcome, and
// TransformProc, which edits it in between.
struct TransformCtx {
    int mode = kRotate;
    // Borrowed from the WorkingCopy in RunTransform, which has to outlive the dialog.
    _VECTORHANDLE *work = nullptr;
    // Three numbers whose meaning follows the mode: angles, factors, offsets, or Theta, Phi and
    // Distance for the camera.
    _VECTORPOINT value{};
    _VECTORPOINT origin{};
    bool hasOrigin = false;
    // Complete camera as last read by ReadBack, including settings such as UsePerspective that
    // don't fit into value.
    _VECTORCAMERA camera{};
    uint32_t flags = 0;
    int engine = 0;
    double min[3]{}, max[3]{}, step[3]{};
    // Mirrors the check box in scale mode: while set, one factor is copied to all three axes.
    bool uniform = true;
    _VECTORPOINT extentMin{}, extentMax{};
    HWND preview = nullptr;
    Resizer resizer;

    // In relative mode the buttons send steps for the selected objects and there is no absolute
    // value to type, so the fields and Reset are hidden. The camera belongs to the whole view and
    // ignores the flag.
    bool Relative() const { return mode != kCamera && (flags & VECTOR_DLG_SELECTED_ONLY); }
    // Null tells the library that the caller gave no origin, which differs from an origin at 0, 0,
    // 0.
    const _VECTORPOINT *Origin() const { return hasOrigin ? &origin : nullptr; }
};

// Points are packed records: their members are read and written by value.
double Axis(const _VECTORPOINT &p, int i) { return i == 0 ? p.x : i == 1 ? p.y : p.z; }
// An index other than 0 or 1 falls through to z, so callers must keep i within 0 to 2.
void SetAxis(_VECTORPOINT &p, int i, double v) {
    if (i == 0)
        p.x = v;
    else if (i == 1)
        p.y = v;
    else
        p.z = v;
}

// Sends v to the setter for the current mode, on the working copy only. The selection flag reaches
// rotation, scale and translation; the camera branch has no use for it.
int Apply(TransformCtx &c, const _VECTORPOINT &v, uint32_t flags) {
    switch (c.mode) {
    case kRotate: return Y_VecSetRotation(c.work, &v, nullptr, c.Origin(), flags);
    case kScale: return Y_VecSetScale(c.work, &v, nullptr, c.Origin(), flags);
    case kTranslate: return Y_VecSetTranslation(c.work, &v, nullptr, flags);
    default: {
        _VECTORCAMERA cam{};
        cam.nSize = 60;
        // The present camera is read first so that replacing the three numbers keeps its other
        // settings, UsePerspective among them.
        Y_VecGetCamera(c.work, &cam);
        cam.Theta = v.x;
        cam.Phi = v.y;
        cam.Distance = v.z;
        return Y_VecSetCamera(c.work, &cam);
    }
    }
}

// Returns what the drawing really holds after a change, which may differ from what was asked for.
// In camera mode it also refreshes c.camera, and RunTransform later hands out that copy, so a
// camera edit must be followed by this call.
_VECTORPOINT ReadBack(TransformCtx &c) {
    _VECTORPOINT v{};
    switch (c.mode) {
    case kRotate: Y_VecGetRotation(c.work, &v); break;
    case kScale: Y_VecGetScale(c.work, &v); break;
    case kTranslate: Y_VecGetTranslation(c.work, &v); break;
    default: {
        _VECTORCAMERA cam{};
        cam.nSize = 60;
        Y_VecGetCamera(c.work, &cam);
        c.camera = cam;
        v.x = cam.Theta;
        v.y = cam.Phi;
        v.z = cam.Distance;
    }
    }
    // The value may be copied out to the caller's point, so it leaves with a count of zero rather
    // than one taken from the drawing.
    v.nRefCount = 0;
    return v;
}

// Exact comparison is enough because both sides come from ReadBack; nRefCount plays no part.
bool Same(const _VECTORPOINT &a, const _VECTORPOINT &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

void ShowFields(HWND h, const TransformCtx &c) {
    for (int i = 0; i < 3; ++i) SetNumber(h, kFields[i], Axis(c.value, i));
}

// Puts v into the working drawing, reads it back, repaints when it changed
// and shows it.
void Put(HWND h, TransformCtx &c, const _VECTORPOINT &v, uint32_t flags, bool alwaysRepaint) {
    // Has to be taken before Apply, or there would be nothing to compare with when deciding on a
    // repaint.
    const _VECTORPOINT before = ReadBack(c);
    const int r = Apply(c, v, flags);
    // A failure is reported but doesn't end the call: the value is read back regardless, so the
    // fields return to what the drawing holds.
    if (r != YX_OK) {
        char caption[128] = {};
        GetWindowTextA(h, caption, sizeof caption);
        StatusMessage(h, r, caption);
    }
    c.value = ReadBack(c);
    // Relative steps pass alwaysRepaint, so their repaint doesn't depend on whether the value read
    // back has moved.
    if (alwaysRepaint || !Same(before, c.value)) PreviewRepaint(c.preview);
    if (!c.Relative()) ShowFields(h, c);
}

// The fields read as lenient numbers in the axes' ranges; `applied` is the
// field whose value the uniform scale copies.
void ApplyFields(HWND h, TransformCtx &c, int applied) {
    // The fields are hidden in relative mode, and reading them here would send an absolute value
    // to the whole drawing.
    if (c.Relative()) return;
    _VECTORPOINT v{};
    for (int i = 0; i < 3; ++i) {
        const Range range{c.min[i], c.max[i]};
        double a = 0;
        ReadNumber(h, kFields[i], false, &a, &range);
        SetAxis(v, i, a);
    }
    // With uniform scale on and fields 1, 2, 1, an edit of Y passes applied = 1 and gives 2, 2, 2.
    if (c.mode == kScale && c.uniform) v.x = v.y = v.z = Axis(v, applied);
    Put(h, c, v, 0, false);
}

// Runs on each timer message and polls the six step buttons, so holding one down repeats its step
// about every 100 ms without any click handling.
void Tick(HWND h, TransformCtx &c) {
    bool pushed[6];
    bool any = false;
    for (int i = 0; i < 6; ++i) {
        pushed[i] = (SendDlgItemMessageA(h, kButtons[i], BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
        any = any || pushed[i];
    }
    if (!any) return;
    if (c.Relative()) {
        // An axis whose button isn't pressed must send a value that changes nothing: factor 1 for
        // scale, 0 for an angle or offset.
        const double neutral = c.mode == kScale ? 1.0 : 0.0;
        _VECTORPOINT v{neutral, neutral, neutral, 0};
        for (int i = 0; i < 6; ++i) {
            if (!pushed[i]) continue;
            // Buttons come in up/down pairs per axis: i = 3 gives axis 1 and an odd index, which
            // is a step down in Y.
            const int axis = i / 2;
            const bool up = (i % 2) == 0;
            double a;
            if (c.mode == kScale)
                a = up ? 1.1 : 0.9;
            else
                a = up ? c.step[axis] : -c.step[axis];
            // Relative scale sends the fixed factors 1.1 and 0.9 and ignores c.step; with uniform
            // set, the same factor goes to all axes.
            SetAxis(v, axis, a);
            if (c.mode == kScale && c.uniform) v.x = v.y = v.z = a;
        }
        Put(h, c, v, VECTOR_FLAGS_SELECTED_ONLY, true);
        return;
    }
    // Absolute steps start from the drawing's value, not from the fields, so text that is typed
    // but not yet applied doesn't count.
    _VECTORPOINT v = ReadBack(c);
    for (int i = 0; i < 6; ++i) {
        if (!pushed[i]) continue;
        const int axis = i / 2;
        // With scale 2, 2, 2 and step 0.1, holding the up button for Y gives 2.1 on that axis, and
        // uniform scale then copies 2.1 to X and Z.
        const double a = Axis(v, axis) + ((i % 2) == 0 ? c.step[axis] : -c.step[axis]);
        SetAxis(v, axis, a);
        if (c.mode == kScale && c.uniform) v.x = v.y = v.z = a;
    }
    // Translation stays within half the drawing's extent and the camera distance within 0 to
    // 1000000. Rotation, scale and the camera angles are passed on unclamped, and the fields then
    // show whatever ReadBack returns.
    if (c.mode == kTranslate) {
        for (int i = 0; i < 3; ++i) SetAxis(v, i, std::fmin(std::fmax(Axis(v, i), c.min[i]), c.max[i]));
    } else if (c.mode == kCamera) {
        v.z = std::fmin(std::fmax(v.z, 0.0), 1000000.0);
    }
    Put(h, c, v, 0, false);
}

// Sets the limits for typed values and the size of a button step. Translation needs extentMin and
// extentMax, which RunTransform reads before the dialog opens.
void SetRanges(TransformCtx &c) {
    switch (c.mode) {
    case kRotate:
        for (int i = 0; i < 3; ++i) c.min[i] = 0, c.max[i] = 360, c.step[i] = 10;
        break;
    case kScale:
        for (int i = 0; i < 3; ++i) c.min[i] = 0.1, c.max[i] = 100, c.step[i] = 0.1;
        break;
    case kTranslate:
        for (int i = 0; i < 3; ++i) {
            // An extent from 0 to 200 gives a range of -100 to 100 and a step of 2. An axis
            // without extent gets range and step 0, so it can't be moved.
            const double extent = Axis(c.extentMax, i) - Axis(c.extentMin, i);
            c.min[i] = -extent / 2;
            c.max[i] = extent / 2;
            c.step[i] = (c.max[i] - c.min[i]) * 0.01;
        }
        break;
    default:
        c.min[0] = c.min[1] = c.min[2] = 0;
        c.max[0] = c.max[1] = 360;
        c.max[2] = 1000000;
        c.step[0] = c.step[1] = 10;
        c.step[2] = 1;
    }
}

// Hiding affects only the window: edits still reach the working copy, and showing it again
// repaints from there.
void ShowPreview(HWND h, HWND preview, bool show) {
    ShowWindow(preview, show ? SW_SHOW : SW_HIDE);
    if (show) PreviewRepaint(preview);
    (void)h;
}

// Labels and arranges the controls for the mode, since one template serves all four. FALSE, from a
// failed preview or timer, makes TransformProc end the dialog with -1.
BOOL InitTransform(HWND h, TransformCtx &c) {
    // Indexed by Mode, so the order must follow the enum values 0 to 3.
    static const int kCaption[4] = {VECTOR_DLGSTRING_TRANSFORM_ROTATE_CAPTION, VECTOR_DLGSTRING_TRANSFORM_SCALE_CAPTION,
                                    VECTOR_DLGSTRING_TRANSFORM_TRANSLATE_CAPTION,
                                    VECTOR_DLGSTRING_TRANSFORM_CAMERA_CAPTION};
    const int first = c.mode == kCamera ? VECTOR_DLGSTRING_TRANSFORM_BUTTON_XUPCAMERA
                                        : VECTOR_DLGSTRING_TRANSFORM_BUTTON_XUP;
    Label labels[9];
    // Relies on six consecutive text ids in the same up/down order as kButtons; i = 2 pairs button
    // 28004 with the third text, "+ Y" or "+ Phi".
    for (int i = 0; i < 6; ++i) labels[i] = Label{kButtons[i], first + i};
    labels[6] = Label{kCheck, c.mode == kCamera ? VECTOR_DLGSTRING_TRANSFORM_CHECK_PERSPECTIVE
                                                : VECTOR_DLGSTRING_TRANSFORM_CHECK_ALL};
    labels[7] = Label{kReset, VECTOR_DLGSTRING_TRANSFORM_BUTTON_RESET};
    labels[8] = Label{kPreviewBox, VECTOR_DLGSTRING_CHECK_PREVIEW};
    PrepareDialog(h, kCaption[c.mode], labels);

    c.preview = GetDlgItem(h, kArea);
    if (!PreviewDrawing(c.preview, c.work, c.engine)) return FALSE;
    c.resizer.Start(h, c.preview);
    SetRanges(c);
    if (c.Relative()) {
        for (int id : kFields) {
            EnableWindow(GetDlgItem(h, id), FALSE);
            ShowWindow(GetDlgItem(h, id), SW_HIDE);
        }
        ShowWindow(GetDlgItem(h, kReset), SW_HIDE);
    } else {
        ShowFields(h, c);
    }
    // The same check box means uniform scale or perspective depending on the mode, and is hidden
    // for rotation and translation. Scale starts out uniform, so the first edit of one axis sets
    // all three even if the caller passed different factors.
    if (c.mode == kScale) {
        CheckDlgButton(h, kCheck, BST_CHECKED);
        c.uniform = true;
    } else if (c.mode == kCamera) {
        CheckDlgButton(h, kCheck, c.camera.UsePerspective ? BST_CHECKED : BST_UNCHECKED);
    } else {
        ShowWindow(GetDlgItem(h, kCheck), SW_HIDE);
    }
    const bool show = (c.flags & VECTOR_DLG_SHOWPREVIEW) != 0;
    CheckDlgButton(h, kPreviewBox, show ? BST_CHECKED : BST_UNCHECKED);
    ShowWindow(c.preview, show ? SW_SHOW : SW_HIDE);
    return SetTimer(h, kTimer, 100, nullptr) != 0;
}

// The test on w matters because GetFocus returns null when no window of this thread has the focus.
bool IsField(HWND h, HWND w) {
    for (int id : kFields)
        if (w && GetDlgItem(h, id) == w) return true;
    return false;
}

INT_PTR CALLBACK TransformProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto *c = reinterpret_cast<TransformCtx *>(GetWindowLongPtrA(h, DWLP_USER));
    if (m == WM_INITDIALOG) {
        c = reinterpret_cast<TransformCtx *>(l);
        SetWindowLongPtrA(h, DWLP_USER, l);
        if (!InitTransform(h, *c)) EndDialog(h, -1);
        return TRUE;
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no context has been stored
    // yet.
    if (!c) return FALSE;
    // The resizer sees messages before the switch, and whatever it handles goes no further.
    if (c->resizer.Handle(h, m, w, l)) return TRUE;
    if (m == WM_QUERYNEWPALETTE || m == WM_PALETTECHANGED) {
        if (IsDlgButtonChecked(h, kPreviewBox)) PreviewPaletteMessage(c->preview, m, w, l);
        return TRUE;
    }
    switch (m) {
    case WM_TIMER:
        if (w == kTimer) Tick(h, *c);
        return TRUE;
    case WM_DESTROY: KillTimer(h, kTimer); return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(w), code = HIWORD(w);
        switch (id) {
        case kFieldX:
        case kFieldY:
        case kFieldZ:
            // Typed numbers take effect when the field loses the focus; the index tells
            // ApplyFields which one uniform scale should copy.
            if (code == EN_KILLFOCUS) ApplyFields(h, *c, id == kFieldX ? 0 : id == kFieldY ? 1 : 2);
            return TRUE;
        case kCheck:
            if (c->mode == kScale) {
                c->uniform = IsDlgButtonChecked(h, kCheck) == BST_CHECKED;
            } else if (c->mode == kCamera) {
                _VECTORCAMERA before{}, cam{};
                before.nSize = cam.nSize = 60;
                Y_VecGetCamera(c->work, &before);
                cam = before;
                cam.UsePerspective = IsDlgButtonChecked(h, kCheck) == BST_CHECKED;
                Y_VecSetCamera(c->work, &cam);
                // Called for its side effect: it refreshes c->camera, which the comparison below
                // and the final result both use.
                ReadBack(*c);
                if (std::memcmp(&before, &c->camera, sizeof before) != 0) PreviewRepaint(c->preview);
            }
            return TRUE;
        case kReset: {
            _VECTORPOINT v{};
            if (c->mode == kScale) {
                v = _VECTORPOINT{1, 1, 1, 0};
            } else if (c->mode == kCamera) {
                // The default camera is obtained by setting null on the working copy, reading the
                // result and restoring the old camera. The restore keeps the user's perspective
                // setting and lets Put see a difference and repaint.
                _VECTORCAMERA keep{}, def{};
                keep.nSize = def.nSize = 60;
                Y_VecGetCamera(c->work, &keep);
                Y_VecSetCamera(c->work, nullptr);
                Y_VecGetCamera(c->work, &def);
                Y_VecSetCamera(c->work, &keep);
                v = _VECTORPOINT{def.Theta, def.Phi, def.Distance, 0};
            }
            // Reset goes through the fields, so it takes the same range checks, error messages and
            // repaint as typed input.
            for (int i = 0; i < 3; ++i) SetNumber(h, kFields[i], Axis(v, i));
            ApplyFields(h, *c, 0);
            return TRUE;
        }
        case kPreviewBox: ShowPreview(h, c->preview, IsDlgButtonChecked(h, kPreviewBox) == BST_CHECKED); return TRUE;
        case IDOK: {
            HWND focus = GetFocus();
            // Enter in an edit field arrives as IDOK while the field still has the focus. It then
            // only applies the number, and the dialog stays open; clicking OK moves the focus to
            // the button first.
            if (IsField(h, focus)) {
                const int fid = GetDlgCtrlID(focus);
                ApplyFields(h, *c, fid == kFieldX ? 0 : fid == kFieldY ? 1 : 2);
                return TRUE;
            }
            // With uniform scale and fields 2, 3, 4, the first pass applies 2 to every axis and
            // Put shows 2, 2, 2, so the later passes keep that value. In relative mode all three
            // return at once.
            for (int i = 0; i < 3; ++i) ApplyFields(h, *c, i);
            c->value = ReadBack(*c);
            EndDialog(h, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(h, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

// Shared body of the four transform exports: picks the starting value, prepares the working copy,
// runs the dialog and hands out the result. A null drawing is refused before anything is touched.
int RunTransform(int mode, HWND owner, _VECTORHANDLE *v, _VECTORPOINT *pValue, const _VECTORPOINT *pOrigin,
                 _VECTORCAMERA *pCamera, uint32_t flags) {
    if (!v) return YX_ERR_PARAMETER;
    TransformCtx c;
    c.mode = mode;
    c.flags = flags;
    if (mode == kCamera) {
        if (pCamera) {
            c.camera = *pCamera;
        } else {
            c.camera.nSize = 60;
            Y_VecGetCamera(v, &c.camera);
        }
        c.value = _VECTORPOINT{c.camera.Theta, c.camera.Phi, c.camera.Distance, 0};
    } else if (pValue) {
        // The caller's value wins over the drawing's own. In relative mode without one, value
        // stays zero, which does no harm because it isn't applied below.
        c.value = *pValue;
    } else if (!c.Relative()) {
        if (mode == kRotate) Y_VecGetRotation(v, &c.value);
        if (mode == kScale) Y_VecGetScale(v, &c.value);
        if (mode == kTranslate) Y_VecGetTranslation(v, &c.value);
    }
    if (pOrigin) {
        c.origin = *pOrigin;
        c.hasOrigin = true;
    }
    RECT viewport{};
    POINT pan{};
    // Viewport and pan are taken from the original, as the preview may alter the copy's view;
    // CopyBackKeepingView needs them later.
    Y_VecGetViewport(v, &viewport);
    Y_VecGetPan(v, &pan);
    c.engine = Y_VecGetEngine(v);
    if (mode == kTranslate) Y_VecGetObjectParallelogram(v, nullptr, &c.extentMin, &c.extentMax, 0);

    WorkingCopy work;
    int r = work.Make(v);
    if (r != YX_OK) return r;
    c.work = &work.h;
    Y_VecSetPan(c.work, &pan);
    // The preview must open on the starting value. Relative mode skips this, since its steps build
    // on the drawing as it is.
    if (!c.Relative()) {
        if (mode == kCamera)
            Y_VecSetCamera(c.work, &c.camera);
        else
            Apply(c, c.value, 0);
    }
    const INT_PTR res = DialogBoxParamA(Module(), MAKEINTRESOURCEA(kTemplate), owner, TransformProc,
                                        reinterpret_cast<LPARAM>(&c));
    // Windows returns 0 for an invalid owner window and -1 for other failures; a failed
    // InitTransform also ends with -1.
    if (res == -1 || res == 0) return -1;
    if (res != IDOK) return YX_ERR_VECDLG_CANCELLED;
    r = YX_OK;
    if (flags & VECTOR_DLG_AUTOPROCESS) {
        // Relative steps exist only as changes to objects in the working copy, so the whole copy
        // goes back. An absolute result is a single value and can be set directly on the original.
        if (c.Relative()) {
            r = CopyBackKeepingView(v, c.work, viewport, pan);
        } else {
            switch (mode) {
            case kRotate: r = Y_VecSetRotation(v, &c.value, nullptr, c.Origin(), 0); break;
            case kScale: r = Y_VecSetScale(v, &c.value, nullptr, c.Origin(), 0); break;
            case kTranslate: r = Y_VecSetTranslation(v, &c.value, nullptr, 0); break;
            default: r = Y_VecSetCamera(v, &c.camera); break;
            }
        }
    }
    // Reached after OK even if the update above failed, so the caller gets the chosen value along
    // with the error code.
    if (mode == kCamera) {
        if (pCamera) *pCamera = c.camera;
    } else if (pValue) {
        *pValue = c.value;
    }
    return r;
}

// ---- render and view-mode options -------------------------------------------

struct OptionsCtx {
    bool viewMode = false;
    _VECTORHANDLE *work = nullptr;
    uint32_t flags = 0;
    int engine = 0;
    HWND preview = nullptr;
    Resizer resizer;
};

constexpr int kRenderArea = 28025, kRenderBox = 28024, kLights = 28017, kAmbient = 28018, kPolyFirst = 28020;
constexpr int kViewArea = 28031, kViewBox = 28030, kFit = 28028, kSnap = 28029;

INT_PTR CALLBACK OptionsProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto *c = reinterpret_cast<OptionsCtx *>(GetWindowLongPtrA(h, DWLP_USER));
    if (m == WM_INITDIALOG) {
        c = reinterpret_cast<OptionsCtx *>(l);
        SetWindowLongPtrA(h, DWLP_USER, l);
        if (c->viewMode) {
            PrepareDialog(h, VECTOR_DLGSTRING_VIEWMODE_CAPTION,
                          {{28027, VECTOR_DLGSTRING_VIEWMODE_FRAME_VIEWMODE},
                           {kFit, VECTOR_DLGSTRING_VIEWMODE_RADIO_FIT},
                           {kSnap, VECTOR_DLGSTRING_VIEWMODE_RADIO_SNAP},
                           {kViewBox, VECTOR_DLGSTRING_CHECK_PREVIEW}});
            // A view mode other than VECTOR_VIEWMODE_SNAP is shown as Fit.
            CheckRadioButton(h, kFit, kSnap, Y_VecGetViewMode(c->work) == VECTOR_VIEWMODE_SNAP ? kSnap : kFit);
        } else {
            PrepareDialog(h, VECTOR_DLGSTRING_RENDER_CAPTION,
                          {{28016, VECTOR_DLGSTRING_RENDER_FRAME_LIGHTS},
                           {kLights, VECTOR_DLGSTRING_RENDER_CHECK_USELIGHTS},
                           {kAmbient, VECTOR_DLGSTRING_RENDER_BUTTON_AMBIENT},
                           {28019, VECTOR_DLGSTRING_RENDER_FRAME_POLYGONMODE},
                           {28020, VECTOR_DLGSTRING_RENDER_RADIO_POINT},
                           {28021, VECTOR_DLGSTRING_RENDER_RADIO_LINE},
                           {28022, VECTOR_DLGSTRING_RENDER_RADIO_FILL},
                           {28023, VECTOR_DLGSTRING_RENDER_RADIO_FILL_RASTER_ALWAYS},
                           {kRenderBox, VECTOR_DLGSTRING_CHECK_PREVIEW}});
            const int mode = Y_VecGetPolygonMode(c->work);
            // The radio ids run parallel to the polygon modes, so mode 2 checks 28022. A mode
            // outside 0 to 3 leaves all four unchecked.
            if (mode >= 0 && mode <= 3) CheckRadioButton(h, kPolyFirst, kPolyFirst + 3, kPolyFirst + mode);
            const bool lights = Y_VecGetUseLights(c->work) != 0;
            CheckDlgButton(h, kLights, lights ? BST_CHECKED : BST_UNCHECKED);
            EnableWindow(GetDlgItem(h, kAmbient), lights);
            // Engine 0 turns off both lighting controls, whatever the state of the lights; this
            // must come after the line that enables the ambient button.
            if (c->engine == 0) {
                EnableWindow(GetDlgItem(h, kLights), FALSE);
                EnableWindow(GetDlgItem(h, kAmbient), FALSE);
            }
        }
        c->preview = GetDlgItem(h, c->viewMode ? kViewArea : kRenderArea);
        if (!PreviewDrawing(c->preview, c->work, c->engine)) {
            EndDialog(h, -1);
            return TRUE;
        }
        c->resizer.Start(h, c->preview);
        const bool show = (c->flags & VECTOR_DLG_SHOWPREVIEW) != 0;
        CheckDlgButton(h, c->viewMode ? kViewBox : kRenderBox, show ? BST_CHECKED : BST_UNCHECKED);
        ShowWindow(c->preview, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    if (!c) return FALSE;
    if (c->resizer.Handle(h, m, w, l)) return TRUE;
    const int box = c->viewMode ? kViewBox : kRenderBox;
    if (m == WM_QUERYNEWPALETTE || m == WM_PALETTECHANGED) {
        if (IsDlgButtonChecked(h, box)) PreviewPaletteMessage(c->preview, m, w, l);
        return TRUE;
    }
    if (m != WM_COMMAND) return FALSE;
    const int id = LOWORD(w);
    if (id == IDOK || id == IDCANCEL) {
        EndDialog(h, id);
        return TRUE;
    }
    if (id == box) {
        ShowPreview(h, c->preview, IsDlgButtonChecked(h, box) == BST_CHECKED);
        return TRUE;
    }
    if (HIWORD(w) != BN_CLICKED) return FALSE;
    int r = YX_OK;
    if (c->viewMode) {
        if (id == kFit || id == kSnap) r = Y_VecSetViewMode(c->work, id == kFit ? VECTOR_VIEWMODE_FIT : VECTOR_VIEWMODE_SNAP);
        else return FALSE;
    } else if (id == kLights) {
        const bool on = IsDlgButtonChecked(h, kLights) == BST_CHECKED;
        r = Y_VecSetUseLights(c->work, on);
        EnableWindow(GetDlgItem(h, kAmbient), on);
    } else if (id == kAmbient) {
        // ChooseColorA requires room for 16 custom colours. They start black on each opening and
        // are dropped afterwards.
        COLORREF custom[16] = {};
        CHOOSECOLORA cc{};
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = h;
        cc.rgbResult = Y_VecGetAmbientColor(c->work);
        cc.lpCustColors = custom;
        cc.Flags = CC_RGBINIT;
        // Zero means cancelled or failed, and the ambient colour stays as it was.
        if (!ChooseColorA(&cc)) return TRUE;
        r = Y_VecSetAmbientColor(c->work, cc.rgbResult);
    } else if (id >= kPolyFirst && id <= kPolyFirst + 3) {
        r = Y_VecSetPolygonMode(c->work, id - kPolyFirst);
    } else {
        return FALSE;
    }
    if (r != YX_OK) StatusMessage(h, r, Text(c->viewMode ? VECTOR_DLGSTRING_VIEWMODE_CAPTION : VECTOR_DLGSTRING_RENDER_CAPTION));
    PreviewRepaint(c->preview);
    return TRUE;
}

// Runs an options dialog over the working copy and copies it back as one
// bracketed action.
int RunOptions(bool viewMode, HWND owner, _VECTORHANDLE *v, WorkingCopy &work, const RECT &viewport, const POINT &pan,
               uint32_t flags, int event, uint32_t eventFlags) {
    OptionsCtx c;
    c.viewMode = viewMode;
    c.work = &work.h;
    c.flags = flags;
    c.engine = Y_VecGetEngine(v);
    const INT_PTR res = DialogBoxParamA(Module(), MAKEINTRESOURCEA(viewMode ? 28026 : 28015), owner, OptionsProc,
                                        reinterpret_cast<LPARAM>(&c));
    if (res == -1 || res == 0) return -1;
    if (res != IDOK) return YX_ERR_VECDLG_CANCELLED;
    // Without this flag the original isn't touched; the caller still finds the edits in work,
    // which was passed by reference.
    if (!(flags & VECTOR_DLG_AUTOPROCESS)) return YX_OK;
    _VECTOREVENT ev{};
    ev.nEvent = event;
    ev.dwFlags = eventFlags;
    return Bracketed(v, ev, [&] { return CopyBackKeepingView(v, &work.h, viewport, pan); });
}

} // namespace

} // namespace vecdlg

using namespace vecdlg;

// pAngles serves as input and output. If it is null, the dialog starts from the drawing's own
// rotation, unless VECTOR_DLG_SELECTED_ONLY makes the edit relative.
YX_API int Y_VecDlgRotate(HWND hOwner, _VECTORHANDLE *pVector, _VECTORPOINT *pAngles, _VECTORPOINT *pOrigin,
                          uint32_t dwFlags) try {
    return RunTransform(kRotate, hOwner, pVector, pAngles, pOrigin, nullptr, dwFlags);
} YX_CATCH(-1)

YX_API int Y_VecDlgScale(HWND hOwner, _VECTORHANDLE *pVector, _VECTORPOINT *pFactors, _VECTORPOINT *pOrigin,
                         uint32_t dwFlags) try {
    return RunTransform(kScale, hOwner, pVector, pFactors, pOrigin, nullptr, dwFlags);
} YX_CATCH(-1)

YX_API int Y_VecDlgTranslate(HWND hOwner, _VECTORHANDLE *pVector, _VECTORPOINT *pOffset, uint32_t dwFlags) try {
    return RunTransform(kTranslate, hOwner, pVector, pOffset, nullptr, nullptr, dwFlags);
} YX_CATCH(-1)

YX_API int Y_VecDlgCamera(HWND hOwner, _VECTORHANDLE *pVector, _VECTORCAMERA *pCamera, uint32_t dwFlags) try {
    return RunTransform(kCamera, hOwner, pVector, nullptr, nullptr, pCamera, dwFlags);
} YX_CATCH(-1)

YX_API int Y_VecDlgRender(HWND hOwner, _VECTORHANDLE *pVector, int *pbUseLights, COLORREF *pcrAmbient,
                          int *pnPolygonMode, uint32_t dwFlags) try {
    if (!pVector) return YX_ERR_PARAMETER;
    // Each setting falls back to the drawing's own on its own, so a caller may pass just the
    // pointers it cares about.
    const int lights = pbUseLights ? *pbUseLights : Y_VecGetUseLights(pVector);
    const COLORREF ambient = pcrAmbient ? *pcrAmbient : Y_VecGetAmbientColor(pVector);
    const int mode = pnPolygonMode ? *pnPolygonMode : Y_VecGetPolygonMode(pVector);
    RECT viewport{};
    POINT pan{};
    Y_VecGetViewport(pVector, &viewport);
    Y_VecGetPan(pVector, &pan);
    WorkingCopy work;
    int r = work.Make(pVector);
    if (r != YX_OK) return r;
    Y_VecSetPan(&work.h, &pan);
    // Loaded before the dialog opens, because OptionsProc takes the initial state of its controls
    // from the working copy.
    Y_VecSetUseLights(&work.h, lights);
    Y_VecSetAmbientColor(&work.h, ambient);
    Y_VecSetPolygonMode(&work.h, mode);
    r = RunOptions(false, hOwner, pVector, work, viewport, pan, dwFlags, VECTOREVENT_COPY, VECTOR_FLAGS_REPLACE);
    // On cancel or a dialog failure the caller's variables keep their values. A failed copy back
    // passes this test, so they are still filled in and r carries the error.
    if (r == -1 || r == YX_ERR_VECDLG_CANCELLED) return r;
    if (pbUseLights) *pbUseLights = Y_VecGetUseLights(&work.h);
    if (pcrAmbient) *pcrAmbient = Y_VecGetAmbientColor(&work.h);
    if (pnPolygonMode) *pnPolygonMode = Y_VecGetPolygonMode(&work.h);
    return r;
} YX_CATCH(-1)

YX_API int Y_VecDlgViewMode(HWND hOwner, _VECTORHANDLE *pVector, int *pnViewMode, uint32_t dwFlags) try {
    if (!pVector) return YX_ERR_PARAMETER;
    RECT viewport{};
    POINT pan{};
    Y_VecGetViewport(pVector, &viewport);
    Y_VecGetPan(pVector, &pan);
    WorkingCopy work;
    int r = work.Make(pVector);
    if (r != YX_OK) return r;
    Y_VecSetPan(&work.h, &pan);
    // With a null pnViewMode the copy keeps the mode it took over from the drawing.
    if (pnViewMode) Y_VecSetViewMode(&work.h, *pnViewMode);
    r = RunOptions(true, hOwner, pVector, work, viewport, pan, dwFlags, VECTOREVENT_VIEWMODE, 0);
    if (r == -1 || r == YX_ERR_VECDLG_CANCELLED) return r;
    if (pnViewMode) *pnViewMode = Y_VecGetViewMode(&work.h);
    return r;
} YX_CATCH(-1)

// ---- hit-test options ----------------------------------------------------------

namespace {

constexpr int kDistance = 28034, kSpin = 28035, kClosed = 28037, kIgnore = 28038;

INT_PTR CALLBACK HitTestProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto *ht = reinterpret_cast<_VECTORHITTEST *>(GetWindowLongPtrA(h, DWLP_USER));
    if (m == WM_INITDIALOG) {
        ht = reinterpret_cast<_VECTORHITTEST *>(l);
        SetWindowLongPtrA(h, DWLP_USER, l);
        PrepareDialog(h, VECTOR_DLGSTRING_HITTEST_CAPTION,
                      {{28033, VECTOR_DLGSTRING_HITTEST_FRAME_DISTANCE},
                       {28036, VECTOR_DLGSTRING_HITTEST_FRAME_OPTIONS},
                       {kClosed, VECTOR_DLGSTRING_HITTEST_CHECK_CLOSEDFIGURES},
                       {kIgnore, VECTOR_DLGSTRING_HITTEST_CHECK_IGNORESELECTED}});
        // The upper limit is the largest int32_t, the type nDistance is stored as.
        SendDlgItemMessageA(h, kSpin, UDM_SETRANGE32, 0, 0x7FFFFFFF);
        SetDlgItemInt(h, kDistance, static_cast<UINT>(ht->nDistance), FALSE);
        CheckDlgButton(h, kClosed, (ht->dwFlags & VECTOR_HITTEST_CLOSEDFIGURES) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(h, kIgnore, (ht->dwFlags & VECTOR_HITTEST_IGNORESELECTED) ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    if (m != WM_COMMAND || !ht) return FALSE;
    if (LOWORD(w) == IDOK) {
        uint32_t d = 0;
        // Input that can't be read keeps the dialog open, and nothing has been written to the
        // struct yet.
        if (!ReadUnsigned(h, kDistance, &d)) return TRUE;
        ht->nDistance = static_cast<int32_t>(d);
        // The flags are built afresh from the two boxes, so no other bit of the incoming dwFlags
        // survives OK.
        ht->dwFlags = (IsDlgButtonChecked(h, kClosed) == BST_CHECKED ? VECTOR_HITTEST_CLOSEDFIGURES : 0u) |
                      (IsDlgButtonChecked(h, kIgnore) == BST_CHECKED ? VECTOR_HITTEST_IGNORESELECTED : 0u);
        EndDialog(h, IDOK);
        return TRUE;
    }
    if (LOWORD(w) == IDCANCEL) {
        EndDialog(h, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

} // namespace

YX_API int Y_VecDlgHitTest(HWND hOwner, _VECTORHANDLE *pVector, _VECTORHITTEST *pHitTest, uint32_t dwFlags) try {
    if (!pVector) return YX_ERR_PARAMETER;
    // The dialog edits this local struct, so neither the caller's struct nor the drawing changes
    // before OK.
    _VECTORHITTEST work{};
    // Describes the struct to Y_VecGetHitTest; a struct from the caller replaces it whole,
    // including its own nSize.
    work.nSize = 12;
    if (pHitTest)
        work = *pHitTest;
    else
        Y_VecGetHitTest(pVector, &work);
    const INT_PTR res = DialogBoxParamA(Module(), MAKEINTRESOURCEA(28032), hOwner, HitTestProc,
                                        reinterpret_cast<LPARAM>(&work));
    if (res == -1 || res == 0) return -1;
    if (res != IDOK) return YX_ERR_VECDLG_CANCELLED;
    // The caller's struct is filled before the drawing is updated, so it holds the new options
    // even if Y_VecSetHitTest returns an error.
    if (pHitTest) *pHitTest = work;
    return (dwFlags & VECTOR_DLG_AUTOPROCESS) ? Y_VecSetHitTest(pVector, &work) : YX_OK;
} YX_CATCH(-1)
