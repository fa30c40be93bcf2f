// YVectorDialog: the vector dialogs on one drawing, announced to the
// drawing's change hooks, with the flags of the object's four switches.
#include "vector_internal.h"

#include <cstring>
#include <utility>

using namespace yx::classlib;

void YVectorDialog::InitializeClass(YVectorBase *pVector) {
    m_pVector = pVector;
    memset(m_szFileName, 0, sizeof m_szFileName);
    m_bPreview = 1;
    m_bAutoProcess = m_bSelectedOnly = m_bNoDuplicate = 0;
}

YVectorDialog::YVectorDialog() { InitializeClass(nullptr); }
YVectorDialog::YVectorDialog(YVectorBase *pVector) { InitializeClass(pVector); }
YVectorDialog::~YVectorDialog() = default;
YVectorDialog *YVectorDialog::Yorl_CreateYVectorDialog() { return new (std::nothrow) YVectorDialog; }

void YVectorDialog::SetVector(YVectorBase *pVector) {
    m_pVector = pVector;
    memset(m_szFileName, 0, sizeof m_szFileName);
    if (IsLiveVector(pVector) && pVector->IsFileNameEnabled()) {
        unsigned int size = sizeof m_szFileName;
        pVector->GetFileName(m_szFileName, &size);
    }
}

UINT YVectorDialog::EnablePreview(UINT uEnable) { return std::exchange(m_bPreview, uEnable); }
UINT YVectorDialog::EnableAutoProcess(UINT uEnable) { return std::exchange(m_bAutoProcess, uEnable); }
UINT YVectorDialog::EnableSelectedOnly(UINT uEnable) { return std::exchange(m_bSelectedOnly, uEnable); }
UINT YVectorDialog::EnableNoDuplicate(UINT uEnable) { return std::exchange(m_bNoDuplicate, uEnable); }

int YVectorDialog::GetString(ULONG ulIndex, char *pszBuffer) {
    return Recorded(VecCall(_pY_VecDlgGetString, int32_t(ulIndex), pszBuffer));
}

int YVectorDialog::GetStringLen(ULONG ulIndex, UINT *puLength) {
    return Recorded(VecCall(_pY_VecDlgGetStringLen, int32_t(ulIndex), reinterpret_cast<int32_t *>(puLength)));
}

int YVectorDialog::SetString(ULONG ulIndex, char *pszText) {
    return Recorded(VecCall(_pY_VecDlgSetString, int32_t(ulIndex), static_cast<const char *>(pszText)));
}

HFONT YVectorDialog::SetFont(HFONT hFont) {
    if (!_pY_VecDlgSetFont) {
        RecordError(kVecKernelNotLoaded);
        return nullptr;
    }
    return _pY_VecDlgSetFont(hFont);
}

uint32_t YVectorDialog::Flags(bool bPreview, UINT uExtra) {
    uint32_t flags = uExtra;
    if (m_bAutoProcess) flags |= VECTOR_DLG_AUTOPROCESS;
    if (bPreview && m_bPreview) flags |= VECTOR_DLG_SHOWPREVIEW;
    return flags;
}

void YVectorDialog::HandleAutoProcess(UINT uCode, int nResult) {
    if (!m_bAutoProcess || !IsLiveVector(m_pVector) || !m_pVector->IsAlwaysEndNotification()) return;
    unsigned int change = 0;
    switch (uCode) {
    case 126: change = 142; break;
    case 127: change = 143; break;
    case 128: change = 144; break;
    case 130: change = 145; break;
    default: return;
    }
    m_pVector->EndChanging(change, YVECTOR_SOURCE_TRANSFORM, nResult);
}

// Steps 3-4 and 9-10 around the dialog (steps 5-8 are the call's). A drawing
// that is no longer registered is freed memory: no dialog gets its record.
template <class Call> int YVectorDialog::Run(UINT uCode, Call call) {
    if (!IsLiveVector(m_pVector)) return Recorded(kVectorNotLoaded);
    if (m_bAutoProcess && m_pVector->GetHandle()->nSize != VECTORHANDLE_SIZE) return Recorded(kVectorNotAllocated);
    if (m_pVector->IsChangeNotificationEnabled()) {
        const int r = m_pVector->StartChanging(uCode, YVECTOR_SOURCE_DIALOG);
        if (r != 1) return Recorded(r);
    }
    const int result = call(m_pVector->GetHandle());
    if (IsLiveVector(m_pVector) && m_pVector->IsChangeNotificationEnabled() &&
        (result == 1 || m_pVector->IsAlwaysEndNotification()))
        m_pVector->EndChanging(uCode, YVECTOR_SOURCE_DIALOG, result);
    HandleAutoProcess(uCode, result);
    return Recorded(result);
}

#define YV_DIALOG_CELL(cell)                                                                                          \
    if (!_pY_##cell) return kVecKernelNotLoaded;                                                                      \
    auto *const fn = _pY_##cell

int YVectorDialog::DoModalVectorRotate(HWND hWnd, _VECTORPOINT *pRotation, const _VECTORPOINT *pOrigin) {
    if (!m_pVector) return Recorded(kVectorNotAssociated);
    return Run(126, [&](_VECTORHANDLE *h) {
        YV_DIALOG_CELL(VecDlgRotate);
        return fn(hWnd, h, pRotation, const_cast<_VECTORPOINT *>(pOrigin), Flags(true, m_bSelectedOnly));
    });
}

int YVectorDialog::DoModalVectorScale(HWND hWnd, _VECTORPOINT *pScale, const _VECTORPOINT *pOrigin) {
    if (!m_pVector) return Recorded(kVectorNotAssociated);
    return Run(127, [&](_VECTORHANDLE *h) {
        YV_DIALOG_CELL(VecDlgScale);
        return fn(hWnd, h, pScale, const_cast<_VECTORPOINT *>(pOrigin), Flags(true, m_bSelectedOnly));
    });
}

int YVectorDialog::DoModalVectorTranslate(HWND hWnd, _VECTORPOINT *pTranslation) {
    if (!m_pVector) return Recorded(kVectorNotAssociated);
    return Run(128, [&](_VECTORHANDLE *h) {
        YV_DIALOG_CELL(VecDlgTranslate);
        return fn(hWnd, h, pTranslation, Flags(true, m_bSelectedOnly));
    });
}

int YVectorDialog::DoModalVectorCamera(HWND hWnd, _VECTORCAMERA *pCamera) {
    if (!m_pVector) return Recorded(kVectorNotAssociated);
    return Run(130, [&](_VECTORHANDLE *h) {
        YV_DIALOG_CELL(VecDlgCamera);
        return fn(hWnd, h, pCamera, Flags(true, 0));
    });
}

int YVectorDialog::DoModalVectorRender(HWND hWnd, UINT *pbUseLights, ULONG *pcrAmbient, int *pnPolygonMode) {
    if (!m_pVector) return Recorded(kVectorNotAssociated);
    return Run(131, [&](_VECTORHANDLE *h) {
        YV_DIALOG_CELL(VecDlgRender);
        return fn(hWnd, h, reinterpret_cast<int *>(pbUseLights), reinterpret_cast<COLORREF *>(pcrAmbient),
                  pnPolygonMode, Flags(true, 0));
    });
}

int YVectorDialog::DoModalVectorViewMode(HWND hWnd, int *pnViewMode) {
    if (!m_pVector) return Recorded(kVectorNotAssociated);
    return Run(132, [&](_VECTORHANDLE *h) {
        YV_DIALOG_CELL(VecDlgViewMode);
        return fn(hWnd, h, pnViewMode, Flags(true, 0));
    });
}

int YVectorDialog::DoModalVectorHitTest(HWND hWnd, _VECTORHITTEST *pHitTest) {
    if (!m_pVector) return Recorded(kVectorNotAssociated);
    return Run(133, [&](_VECTORHANDLE *h) {
        YV_DIALOG_CELL(VecDlgHitTest);
        return fn(hWnd, h, pHitTest, Flags(true, 0));
    });
}

int YVectorDialog::DoModalVectorEditAllLayers(HWND hWnd) {
    if (!m_pVector) return Recorded(kVectorNotAssociated);
    return Run(134, [&](_VECTORHANDLE *h) {
        YV_DIALOG_CELL(VecDlgEditAllLayers);
        return fn(hWnd, h, uint32_t(0));
    });
}

int YVectorDialog::DoModalVectorNewLayer(HWND hWnd, YVectorLayer *pLayer, UINT *pbActive) {
    if (!m_pVector) return Recorded(kVectorNotAssociated);
    return Run(135, [&](_VECTORHANDLE *h) {
        YV_DIALOG_CELL(VecDlgNewLayer);
        const int r = fn(hWnd, h, pLayer ? &pLayer->m_Desc : nullptr, pLayer ? &pLayer->m_Ref : nullptr,
                         reinterpret_cast<int *>(pbActive), Flags(false, m_bNoDuplicate));
        if (r == 1 && pLayer) pLayer->SetVector(m_pVector);
        return r;
    });
}

int YVectorDialog::DoModalVectorEditLayer(HWND hWnd, YVectorLayer *pLayer, UINT *pbActive) {
    if (!m_pVector) return Recorded(kVectorNotAssociated);
    if (!pLayer) return Recorded(kInvalidParameters);
    return Run(136, [&](_VECTORHANDLE *h) {
        YV_DIALOG_CELL(VecDlgEditLayer);
        return fn(hWnd, h, &pLayer->m_Ref, &pLayer->m_Desc, reinterpret_cast<int *>(pbActive),
                  Flags(false, m_bNoDuplicate));
    });
}

int YVectorDialog::DoModalVectorEditAllGroups(HWND hWnd) {
    if (!m_pVector) return Recorded(kVectorNotAssociated);
    return Run(137, [&](_VECTORHANDLE *h) {
        YV_DIALOG_CELL(VecDlgEditAllGroups);
        return fn(hWnd, h, uint32_t(0));
    });
}

int YVectorDialog::DoModalVectorNewGroup(HWND hWnd, YVectorGroup *pGroup) {
    if (!m_pVector) return Recorded(kVectorNotAssociated);
    return Run(138, [&](_VECTORHANDLE *h) {
        YV_DIALOG_CELL(VecDlgNewGroup);
        const int r = fn(hWnd, h, pGroup ? &pGroup->m_Desc : nullptr, pGroup ? &pGroup->m_Ref : nullptr,
                         Flags(false, m_bNoDuplicate));
        if (r == 1 && pGroup) pGroup->SetVector(m_pVector);
        return r;
    });
}

int YVectorDialog::DoModalVectorEditGroup(HWND hWnd, YVectorGroup *pGroup) {
    if (!m_pVector) return Recorded(kVectorNotAssociated);
    if (!pGroup) return Recorded(kInvalidParameters);
    return Run(139, [&](_VECTORHANDLE *h) {
        YV_DIALOG_CELL(VecDlgEditGroup);
        return fn(hWnd, h, &pGroup->m_Ref, &pGroup->m_Desc, Flags(false, m_bNoDuplicate));
    });
}

int YVectorDialog::DoModalVectorNewObject(HWND hWnd, int nType, YVectorLayer *pLayer, YVectorObject *pObject) {
    if (!m_pVector) return Recorded(kVectorNotAssociated);
    if (nType < VECTOR_VERTEX || nType > VECTOR_CLONE) return Recorded(kInvalidParameters);
    return Run(140, [&](_VECTORHANDLE *h) {
        if (pObject) pObject->ReleaseDesc();
        YV_DIALOG_CELL(VecDlgNewObject);
        const int r = fn(hWnd, h, pLayer ? &pLayer->m_Ref : nullptr, nType, nullptr,
                         pObject ? &pObject->m_Object : nullptr, Flags(false, 0));
        if (r == 1 && pObject) {
            pObject->m_pVector = m_pVector;
            if (!pObject->m_nType) pObject->m_nType = nType;
            pObject->m_bValid = 1;
        }
        return r;
    });
}

int YVectorDialog::DoModalVectorNewObject(HWND hWnd, YVectorLayer *pLayer, YVectorObject *pObject) {
    if (!pObject || !pObject->GetType()) return Recorded(kInvalidParameters);
    return DoModalVectorNewObject(hWnd, pObject->GetType(), pLayer, pObject);
}

int YVectorDialog::DoModalVectorEditObject(HWND hWnd, YVectorObject *pObject) {
    if (!m_pVector) return Recorded(kVectorNotAssociated);
    if (!pObject || !pObject->GetType()) return Recorded(kInvalidParameters);
    return Run(141, [&](_VECTORHANDLE *h) {
        // a failed read is the outcome, closed like the dialog's own
        if (!pObject->m_bDescAllocated)
            if (const int r = pObject->UpdateObjectDesc(); r != 1) return r;
        YV_DIALOG_CELL(VecDlgEditObject);
        const int r = fn(hWnd, h, &pObject->m_Object, pObject->GetType(), static_cast<void *>(pObject->m_ObjectDesc),
                         Flags(false, 0));
        if (r == 1) {
            pObject->m_bValid = 1;
            pObject->m_bDescAllocated = 1;
        }
        return r;
    });
}
