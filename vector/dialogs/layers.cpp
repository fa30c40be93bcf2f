// The layer and group dialogs: one layer's or group's name and switches.
#include "vecdlg_internal.h"
#include "export_guard.h"

#include <cstring>

namespace vecdlg {

namespace {

// One layer (bGroup false) or one group.
struct NameCtx {
    // Decides which half of the record counts: layer and bActive when false, group when true. The
    // unused half stays zeroed.
    bool bGroup = false;
    uint32_t dwFlags = 0;
    // Needed by the duplicate-name lookup in NameProc, which never changes the drawing through it.
    _VECTORHANDLE *pVector = nullptr;
    // The dialog edits these copies. The caller's records are written by the exported functions
    // after OK, so Cancel leaves them as they were.
    _VECTORLAYERDESC layer{};
    _VECTORGROUPDESC group{};
    int bActive = 0;
    char *Name() { return bGroup ? group.szName : layer.szName; }
};

constexpr int kLayerName = 28052, kActive = 28053, kVisible = 28054, kLocked = 28055, kGroupName = 28063;

INT_PTR CALLBACK NameProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The context sits on the stack of the exported function. That works because the dialog is
    // modal: DialogBoxParamA does not return before NameProc has finished with the pointer.
    auto *c = reinterpret_cast<NameCtx *>(GetWindowLongPtrA(h, DWLP_USER));
    if (m == WM_INITDIALOG) {
        c = reinterpret_cast<NameCtx *>(l);
        SetWindowLongPtrA(h, DWLP_USER, l);
        const int field = c->bGroup ? kGroupName : kLayerName;
        if (c->bGroup) {
            PrepareDialog(h, VECTOR_DLGSTRING_GROUP_CAPTION, {{28062, VECTOR_DLGSTRING_GROUP_FRAME_NAME}});
        } else {
            PrepareDialog(h, VECTOR_DLGSTRING_LAYER_CAPTION,
                          {{28051, VECTOR_DLGSTRING_LAYER_FRAME_NAME},
                           {kActive, VECTOR_DLGSTRING_LAYER_CHECK_ACTIVE},
                           {kVisible, VECTOR_DLGSTRING_LAYER_CHECK_VISIBLE},
                           {kLocked, VECTOR_DLGSTRING_LAYER_CHECK_LOCKED}});
            CheckDlgButton(h, kActive, c->bActive ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(h, kVisible, c->layer.bVisible ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(h, kLocked, c->layer.bLocked ? BST_CHECKED : BST_UNCHECKED);
        }
        SendDlgItemMessageA(h, field, EM_LIMITTEXT, 41, 0);
        // Forty bytes are copied into a zeroed 42-byte buffer, so the text ends in a null even
        // when the stored name fills all 40.
        char name[42] = {};
        std::memcpy(name, c->Name(), 40);
        SetDlgItemTextA(h, field, name);
        return TRUE;
    }
    // Messages can arrive before WM_INITDIALOG has stored the context, so a null pointer has to be
    // let pass here.
    if (m != WM_COMMAND || !c) return FALSE;
    if (LOWORD(w) == IDCANCEL) {
        EndDialog(h, IDCANCEL);
        return TRUE;
    }
    if (LOWORD(w) != IDOK) return FALSE;
    const int field = c->bGroup ? kGroupName : kLayerName;
    char name[41] = {};
    GetDlgItemTextA(h, field, name, sizeof name); // at most 40 characters
    // An empty name is refused: the focus returns to the field and the dialog stays open.
    if (!name[0]) {
        Refuse(h, field);
        return TRUE;
    }
    // Just the not-found status lets the name through. If the drawing already has "Roads" and the
    // user enters "Roads", the lookup returns another status, the message names it and the dialog
    // stays open for a new entry.
    if (c->dwFlags & VECTOR_DLG_NO_RETURN_DUPLICATE) {
        int r;
        if (c->bGroup) {
            _VECTORGROUP g{};
            r = Y_VecGetGroupByName(c->pVector, name, &g);
        } else {
            _VECTORLAYER ly{};
            r = Y_VecGetLayerByName(c->pVector, name, &ly);
        }
        if (r != (c->bGroup ? YX_ERR_VEC_GROUP_NOT_FOUND : YX_ERR_VEC_LAYER_NOT_FOUND)) {
            // The dialog's own caption, which a replaced text may have changed, also serves as the
            // title of the message box.
            char title[128] = {};
            GetWindowTextA(h, title, sizeof title);
            Message(h, c->bGroup ? VECTOR_DLGSTRING_GROUP_ALREADY_EXISTS : VECTOR_DLGSTRING_LAYER_ALREADY_EXISTS, title,
                    name, MB_OK | MB_ICONWARNING);
            return TRUE;
        }
    }
    // All 41 bytes are cleared before the copy, so nothing of a longer old name remains:
    // "Background" replaced by "Sky" leaves "Sky" followed by 38 zeros. At most 40 bytes are
    // copied, so the last one stays null.
    std::memset(c->Name(), 0, 41);
    std::memcpy(c->Name(), name, std::strlen(name));
    // The group dialog has no check boxes, so the switches are read back for a layer alone.
    if (!c->bGroup) {
        c->bActive = IsDlgButtonChecked(h, kActive) == BST_CHECKED;
        c->layer.bVisible = IsDlgButtonChecked(h, kVisible) == BST_CHECKED;
        c->layer.bLocked = IsDlgButtonChecked(h, kLocked) == BST_CHECKED;
    }
    EndDialog(h, IDOK);
    return TRUE;
}

// True for OK alone. Cancel and a dialog that could not be created (-1) both give false, and the
// exported functions report both as cancelled.
bool ShowName(HWND owner, NameCtx &c) {
    const INT_PTR r = DialogBoxParamA(Module(), MAKEINTRESOURCEA(c.bGroup ? 28061 : 28050), owner, NameProc,
                                      reinterpret_cast<LPARAM>(&c));
    return r == IDOK;
}

// The destination must have 41 bytes. strncpy adds no null when the source has 40 or more
// characters, so the terminator comes from the memset.
void NameInto(char *dst, const char *src) {
    std::memset(dst, 0, 41);
    std::strncpy(dst, src, 40);
}

} // namespace

} // namespace vecdlg

using namespace vecdlg;

YX_API int Y_VecDlgNewLayer(HWND hOwner, _VECTORHANDLE *pVector, _VECTORLAYERDESC *pDesc, _VECTORLAYER *pLayer,
                            int *pbActive, uint32_t dwFlags) try {
    if (!pVector) return YX_ERR_PARAMETER;
    NameCtx c;
    c.dwFlags = dwFlags;
    c.pVector = pVector;
    if (pDesc) {
        c.layer = *pDesc;
    } else {
        c.layer.nSize = 57;
        NameInto(c.layer.szName, "Layer");
        c.layer.bVisible = 1;
        c.layer.bLocked = 1;
    }
    c.bActive = pbActive ? *pbActive : 0;
    // Returning here leaves pDesc, pbActive and the drawing untouched.
    if (!ShowName(hOwner, c)) return YX_ERR_VECDLG_CANCELLED;
    if (pDesc) {
        // The tag is taken from the caller's record after the dialog has closed and put back after
        // the copy, so the dialog's copy cannot replace it.
        const int32_t tag = pDesc->nUserTag;
        *pDesc = c.layer;
        pDesc->nUserTag = tag;
    }
    if (pbActive) *pbActive = c.bActive;
    // Without this flag the function merely collects the values, and adding the layer is left to
    // the caller.
    if (!(dwFlags & VECTOR_DLG_AUTOPROCESS)) return YX_OK;
    // Stands in when the caller wants no layer reference back, because adding, activating and the
    // event all need one.
    _VECTORLAYER own{};
    _VECTORLAYER *ref = pLayer ? pLayer : &own;
    _VECTORLAYERDESC *desc = pDesc ? pDesc : &c.layer;
    _VECTOREVENT ev{};
    ev.nEvent = VECTOREVENT_ADDLAYER;
    ev.pLayerDesc = desc;
    // The lambda holds ev by reference, so the layer it stores there reaches the handler in the
    // event sent afterwards. When the add fails, pLayer stays null in that event. When only the
    // activation fails, the layer remains and the error is returned.
    return Bracketed(pVector, ev, [&] {
        int r = Y_VecAddLayer(pVector, desc, ref, 0);
        if (r == YX_OK) {
            ev.pLayer = ref;
            if (c.bActive) r = Y_VecSetActiveLayer(pVector, ref);
        }
        return r;
    });
} YX_CATCH(-1)

YX_API int Y_VecDlgEditLayer(HWND hOwner, _VECTORHANDLE *pVector, _VECTORLAYER *pLayer, _VECTORLAYERDESC *pDesc,
                             int *pbActive, uint32_t dwFlags) try {
    if (!pVector) return YX_ERR_PARAMETER;
    NameCtx c;
    c.dwFlags = dwFlags;
    c.pVector = pVector;
    // True when the description was filled by Y_VecGetLayer here and must be released at the end.
    // A description copied from pDesc still belongs to the caller.
    bool own = false;
    if (pDesc) {
        c.layer = *pDesc;
    } else {
        if (!pLayer) return YX_ERR_PARAMETER;
        c.layer.nSize = 57;
        const int r = Y_VecGetLayer(pVector, pLayer, &c.layer);
        if (r != YX_OK) return r;
        own = true;
    }
    if (pbActive) {
        c.bActive = *pbActive;
    } else if ((dwFlags & VECTOR_DLG_AUTOPROCESS) && pLayer) {
        // With no flag from the caller, the box starts ticked if pLayer has the same index as the
        // active layer. A failed query leaves it clear.
        _VECTORLAYER active{};
        c.bActive = Y_VecGetActiveLayer(pVector, &active) == YX_OK && active.nIndex == pLayer->nIndex;
    }
    int result = YX_OK;
    if (!ShowName(hOwner, c)) {
        result = YX_ERR_VECDLG_CANCELLED;
    } else {
        if (pDesc) {
            const int32_t tag = pDesc->nUserTag;
            *pDesc = c.layer;
            pDesc->nUserTag = tag;
        }
        if (pbActive) *pbActive = c.bActive;
        if ((dwFlags & VECTOR_DLG_AUTOPROCESS)) {
            // The caller's description and active flag have been written by this point, even
            // though the drawing cannot be updated without a layer.
            if (!pLayer) {
                result = YX_ERR_PARAMETER;
            } else {
                _VECTORLAYERDESC *desc = pDesc ? pDesc : &c.layer;
                _VECTOREVENT ev{};
                ev.nEvent = VECTOREVENT_SETLAYER;
                ev.pLayer = pLayer;
                ev.pLayerDesc = desc;
                result = Bracketed(pVector, ev, [&] {
                    // Reads the layer just to learn whether it still exists, since the handler of
                    // the first event has run by now. The description is freed at once, as the
                    // status is all that matters.
                    _VECTORLAYERDESC now{};
                    now.nSize = 57;
                    int r = Y_VecGetLayer(pVector, pLayer, &now);
                    if (r != YX_OK) return r;
                    Y_VecFreeLayer(&now);
                    r = Y_VecSetLayer(pVector, pLayer, desc);
                    // A cleared box makes no call, so the active layer then stays as it is.
                    if (r == YX_OK && c.bActive) r = Y_VecSetActiveLayer(pVector, pLayer);
                    return r;
                });
            }
        }
    }
    // Reached after OK, Cancel and a failed update alike, so the fetched description is released
    // on each of these ways out.
    if (own) Y_VecFreeLayer(&c.layer);
    return result;
} YX_CATCH(-1)

YX_API int Y_VecDlgNewGroup(HWND hOwner, _VECTORHANDLE *pVector, _VECTORGROUPDESC *pDesc, _VECTORGROUP *pGroup,
                            uint32_t dwFlags) try {
    if (!pVector) return YX_ERR_PARAMETER;
    NameCtx c;
    c.bGroup = true;
    c.dwFlags = dwFlags;
    c.pVector = pVector;
    if (pDesc) {
        c.group = *pDesc;
    } else {
        c.group.nSize = 49;
        NameInto(c.group.szName, "Group");
    }
    if (!ShowName(hOwner, c)) return YX_ERR_VECDLG_CANCELLED;
    if (pDesc) {
        const int32_t tag = pDesc->nUserTag;
        *pDesc = c.group;
        pDesc->nUserTag = tag;
    }
    if (!(dwFlags & VECTOR_DLG_AUTOPROCESS)) return YX_OK;
    _VECTORGROUP own{};
    // The group is added directly, without the before and after events that Y_VecDlgNewLayer sends
    // through Bracketed.
    return Y_VecAddGroup(pVector, pDesc ? pDesc : &c.group, pGroup ? pGroup : &own, 0);
} YX_CATCH(-1)

YX_API int Y_VecDlgEditGroup(HWND hOwner, _VECTORHANDLE *pVector, _VECTORGROUP *pGroup, _VECTORGROUPDESC *pDesc,
                             uint32_t dwFlags) try {
    if (!pVector) return YX_ERR_PARAMETER;
    NameCtx c;
    c.bGroup = true;
    c.dwFlags = dwFlags;
    c.pVector = pVector;
    bool own = false;
    if (pDesc) {
        c.group = *pDesc;
    } else {
        if (!pGroup) return YX_ERR_PARAMETER;
        c.group.nSize = 49;
        const int r = Y_VecGetGroup(pVector, pGroup, &c.group);
        if (r != YX_OK) return r;
        own = true;
    }
    int result = YX_OK;
    if (!ShowName(hOwner, c)) {
        result = YX_ERR_VECDLG_CANCELLED;
    } else {
        if (pDesc) {
            const int32_t tag = pDesc->nUserTag;
            *pDesc = c.group;
            pDesc->nUserTag = tag;
        }
        if (dwFlags & VECTOR_DLG_AUTOPROCESS) {
            if (!pGroup) {
                result = YX_ERR_PARAMETER;
            } else {
                // The same existence check as for a layer: the fetched description is dropped and
                // Y_VecSetGroup runs only if the read succeeded. No events are sent here either.
                _VECTORGROUPDESC now{};
                now.nSize = 49;
                result = Y_VecGetGroup(pVector, pGroup, &now);
                if (result == YX_OK) {
                    Y_VecFreeGroup(&now);
                    result = Y_VecSetGroup(pVector, pGroup, pDesc ? pDesc : &c.group);
                }
            }
        }
    }
    // Frees the description fetched above, not one copied from the caller.
    if (own) Y_VecFreeGroup(&c.group);
    return result;
} YX_CATCH(-1)
