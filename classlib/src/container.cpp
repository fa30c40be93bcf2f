// YContainer, YToolbar and YAutomation: the handles of interactive vector
// editing, their callbacks as virtual methods. Each object owns the handle
// it made; the trampolines call only objects still registered.
#include "bitmap_internal.h"

#include <yx/classlib/accessory.h>
#include <yx/classlib/vector.h>

#include <cmath>
#include <utility>

using namespace yx::classlib;

namespace {

constexpr int kNoHandle = -30;
constexpr int kCantInitialize = -271;
constexpr int kAutomationNotLoaded = -1076;
constexpr int kContainerNotLoaded = -1077;
constexpr int kToolbarNotLoaded = -1080;

void Register(void *pObject) {
    std::lock_guard<std::mutex> lock(ErrorListMutex());
    _BitmapDictionary.AddItem(pObject);
}
void Unregister(void *pObject) {
    std::lock_guard<std::mutex> lock(ErrorListMutex());
    _BitmapDictionary.RemoveItem(pObject);
}

// The handle's call, recorded; -30 without a handle.
template <class H, class Fn, class... Args> int Forward(H handle, Fn *pfn, int nNotLoaded, Args... args) {
    if (!handle) return Recorded(kNoHandle);
    return Recorded(CallCell(pfn, nNotLoaded, handle, args...));
}

// A reader's value: what the call filled, 0 when it failed.
template <class V, class H, class Fn, class... Args> V Read(H handle, Fn *pfn, int nNotLoaded, Args... args) {
    V value{};
    if (Forward(handle, pfn, nNotLoaded, args..., &value) != 1) return V{};
    return value;
}

} // namespace

// ---- YContainer -----------------------------------------------------------------

YContainer::YContainer() : m_hContainer(nullptr), m_bCallBack(1), m_bOwned(false) { Register(this); }

YContainer::~YContainer() {
    // freeing removes the callback that carries this object
    if (m_bOwned && m_hContainer) Free();
    Unregister(this);
}

int YContainer::ContainerCallBack(CONTAINEREVENTTYPE, void *) { return 0; }

void YContainer::SetHandle(HCONTAINER hContainer) {
    m_hContainer = hContainer;
    m_bOwned = false;
}

int YContainer::Initialize() {
    if (m_hContainer) return Recorded(kCantInitialize);
    HCONTAINER handle = nullptr;
    const int status = CallCell(_pY_ContainerInit, kContainerNotLoaded, &handle);
    if (status == 1) {
        m_hContainer = handle;
        m_bOwned = true;
    }
    return Recorded(status);
}

int YContainer::IsValid() {
    if (!m_hContainer) {
        RecordError(YX_ERR_PARAMETER);
        return 0;
    }
    const int status = Recorded(CallCell(_pY_ContainerIsValid, kContainerNotLoaded, m_hContainer));
    return status == 1 ? 1 : 0;
}

int YContainer::Create(HWND hOwner) {
    const int status = Forward(m_hContainer, _pY_ContainerCreate, kContainerNotLoaded, hOwner);
    if (status == 1 && _pY_ContainerSetCallback)
        _pY_ContainerSetCallback(m_hContainer, &YContainer::ContainerCS, static_cast<void *>(this));
    return status;
}

int YContainer::Free() {
    if (!m_hContainer) return Recorded(1);
    const int status = CallCell(_pY_ContainerFree, kContainerNotLoaded, m_hContainer);
    m_hContainer = nullptr;
    m_bOwned = false;
    return Recorded(status);
}

int YContainer::Update(RECT *pRect) {
    return Forward(m_hContainer, _pY_ContainerUpdate, kContainerNotLoaded, static_cast<const RECT *>(pRect));
}
int YContainer::Reset() { return Forward(m_hContainer, _pY_ContainerReset, kContainerNotLoaded); }

int YContainer::EditObject(const _CONTAINEROBJECTDATA *pObject) {
    if (m_hContainer && !pObject) return Recorded(YX_ERR_PARAMETER);
    return Forward(m_hContainer, _pY_ContainerEditObject, kContainerNotLoaded, pObject);
}

int YContainer::SetOwner(HWND hOwner) { return Forward(m_hContainer, _pY_ContainerSetOwner, kContainerNotLoaded, hOwner); }

int YContainer::SetMetrics(_CONTAINERMETRICS *pMetrics) {
    if (m_hContainer && !pMetrics) return Recorded(YX_ERR_PARAMETER);
    return Forward(m_hContainer, _pY_ContainerSetMetrics, kContainerNotLoaded,
                   static_cast<const _CONTAINERMETRICS *>(pMetrics));
}

int YContainer::SetOffset(int x, int y, int z) {
    return Forward(m_hContainer, _pY_ContainerSetOffset, kContainerNotLoaded, double(x), double(y), double(z));
}

int YContainer::SetScalar(_VECTORPOINT *pNumerator, _VECTORPOINT *pDenominator) {
    return Forward(m_hContainer, _pY_ContainerSetScalar, kContainerNotLoaded,
                   static_cast<const _VECTORPOINT *>(pNumerator), static_cast<const _VECTORPOINT *>(pDenominator));
}

int YContainer::SetObjectType(CONTAINEROBJECTTYPE nType) {
    return Forward(m_hContainer, _pY_ContainerSetObjectType, kContainerNotLoaded, int(nType));
}

int YContainer::SetObjectCursor(CONTAINEROBJECTTYPE nType, HICON hCursor) {
    return Forward(m_hContainer, _pY_ContainerSetObjectCursor, kContainerNotLoaded, int(nType),
                   reinterpret_cast<HCURSOR>(hCursor));
}

int YContainer::SetEnabled(UINT bEnable) {
    return Forward(m_hContainer, _pY_ContainerSetEnabled, kContainerNotLoaded, BOOL(bEnable));
}

int YContainer::SetOwnerDraw(UINT bOwnerDraw, ULONG ulFlags) {
    return Forward(m_hContainer, _pY_ContainerSetOwnerDraw, kContainerNotLoaded, BOOL(bOwnerDraw), uint32_t(ulFlags));
}

int YContainer::GetOwner(HWND *phOwner) {
    if (m_hContainer && !phOwner) return Recorded(YX_ERR_PARAMETER);
    return Forward(m_hContainer, _pY_ContainerGetOwner, kContainerNotLoaded, phOwner);
}

int YContainer::GetMetrics(_CONTAINERMETRICS *pMetrics) {
    if (m_hContainer && !pMetrics) return Recorded(YX_ERR_PARAMETER);
    return Forward(m_hContainer, _pY_ContainerGetMetrics, kContainerNotLoaded, pMetrics);
}

int YContainer::GetOffset(int *px, int *py, int *pz) {
    double x = 0, y = 0, z = 0;
    const int status = Forward(m_hContainer, _pY_ContainerGetOffset, kContainerNotLoaded, &x, &y, &z);
    if (status == 1) {
        if (px) *px = int(std::lround(x));
        if (py) *py = int(std::lround(y));
        if (pz) *pz = int(std::lround(z));
    }
    return status;
}

int YContainer::GetScalar(_VECTORPOINT *pNumerator, _VECTORPOINT *pDenominator) {
    if (m_hContainer && (!pNumerator || !pDenominator)) return Recorded(YX_ERR_PARAMETER);
    return Forward(m_hContainer, _pY_ContainerGetScalar, kContainerNotLoaded, pNumerator, pDenominator);
}

int YContainer::GetObjectType(CONTAINEROBJECTTYPE *pType) {
    if (m_hContainer && !pType) return Recorded(YX_ERR_PARAMETER);
    int kind = 0;
    const int status = Forward(m_hContainer, _pY_ContainerGetObjectType, kContainerNotLoaded, &kind);
    if (status == 1) *pType = CONTAINEROBJECTTYPE(kind);
    return status;
}

int YContainer::GetObjectCursor(CONTAINEROBJECTTYPE nType, HICON *phCursor) {
    if (m_hContainer && !phCursor) return Recorded(YX_ERR_PARAMETER);
    HCURSOR cursor = nullptr;
    const int status = Forward(m_hContainer, _pY_ContainerGetObjectCursor, kContainerNotLoaded, int(nType), &cursor);
    if (status == 1) *phCursor = reinterpret_cast<HICON>(cursor);
    return status;
}

int YContainer::IsEnabled() { return int(Read<BOOL>(m_hContainer, _pY_ContainerIsEnabled, kContainerNotLoaded)); }
int YContainer::IsOwnerDraw() { return int(Read<BOOL>(m_hContainer, _pY_ContainerIsOwnerDraw, kContainerNotLoaded)); }

UINT YContainer::EnableContainerCallBack(UINT bEnable) {
    if (!m_hContainer) {
        RecordError(kNoHandle);
        return 0;
    }
    RecordError(1);
    return UINT(std::exchange(m_bCallBack, int(bEnable)));
}

int YContainer::ContainerCS(HCONTAINER hContainer, CONTAINEREVENTTYPE nEvent, void *pEventData, void *pUserData) {
    // an object deleted with its callback still somewhere gets no call
    if (!pUserData || !IsLive(pUserData)) {
        RecordError(0);
        return 0;
    }
    auto *self = static_cast<YContainer *>(pUserData);
    if (nEvent == CONTAINER_EVENT_DRAW && pEventData) {
        const auto *draw = static_cast<const _CONTAINEROBJECTDATA *>(pEventData);
        const bool poly = draw->nObjectType == CONTAINER_OBJECT_TYPE_POLYLINE ||
                          draw->nObjectType == CONTAINER_OBJECT_TYPE_BEZIER;
        const bool over = draw->nState == CONTAINER_STATE_END || draw->nState == CONTAINER_STATE_ABORT;
        HWND owner = nullptr;
        if (poly && over && _pY_ContainerGetOwner && _pY_ContainerGetOwner(hContainer, &owner) == 1 && owner)
            InvalidateRect(owner, nullptr, FALSE);
    }
    return self->m_bCallBack == 1 ? self->ContainerCallBack(nEvent, pEventData) : 1;
}

// ---- YToolbar -------------------------------------------------------------------

YToolbar::YToolbar() : m_hToolbar(nullptr), m_bCallBack(1) { Register(this); }

YToolbar::~YToolbar() {
    if (m_hToolbar && _pY_TBFree) _pY_TBFree(m_hToolbar);
    m_hToolbar = nullptr;
    Unregister(this);
}

int YToolbar::ToolbarCallBack(UINT, ULONG) { return 0; }

int YToolbar::Initialize() {
    if (m_hToolbar) return Recorded(kCantInitialize);
    HTOOLBAR handle = nullptr;
    const int status = CallCell(_pY_TBInit, kToolbarNotLoaded, &handle);
    if (status == 1) m_hToolbar = handle;
    return Recorded(status);
}

int YToolbar::IsValid() {
    if (!m_hToolbar) {
        RecordError(YX_ERR_PARAMETER);
        return 0;
    }
    const int status = Recorded(CallCell(_pY_TBIsValid, kToolbarNotLoaded, m_hToolbar));
    return status == 1 ? 1 : 0;
}

int YToolbar::Create(HWND hParent, const char *pszTitle, ULONG ulFlags) {
    const int status = Forward(m_hToolbar, _pY_TBCreate, kToolbarNotLoaded, hParent, pszTitle, int(ulFlags));
    if (status == 1 && _pY_TBSetCallback)
        _pY_TBSetCallback(m_hToolbar, &YToolbar::ToolbarCS, static_cast<void *>(this));
    return status;
}

int YToolbar::Free() {
    if (!m_hToolbar) return Recorded(1);
    if (!IsValid()) return Recorded(kNoHandle);
    const int status = CallCell(_pY_TBFree, kToolbarNotLoaded, m_hToolbar);
    m_hToolbar = nullptr;
    return Recorded(status);
}

int YToolbar::FreeToolbarInfo(_YTOOLBARINFO *pInfo) {
    if (m_hToolbar && !pInfo) return Recorded(YX_ERR_PARAMETER);
    return Forward(m_hToolbar, _pY_TBFreeToolbarInfo, kToolbarNotLoaded, pInfo);
}

int YToolbar::IsVisible() { return int(Read<BOOL>(m_hToolbar, _pY_TBIsVisible, kToolbarNotLoaded)); }
int YToolbar::IsButtonEnabled(UINT uId) {
    return int(Read<BOOL>(m_hToolbar, _pY_TBIsButtonEnabled, kToolbarNotLoaded, TOOLBARBUTTONID(uId)));
}
int YToolbar::IsButtonVisible(UINT uId) {
    return int(Read<BOOL>(m_hToolbar, _pY_TBIsButtonVisible, kToolbarNotLoaded, TOOLBARBUTTONID(uId)));
}
int YToolbar::SetVisible(UINT bVisible) { return Forward(m_hToolbar, _pY_TBSetVisible, kToolbarNotLoaded, BOOL(bVisible)); }

int YToolbar::SetPosition(POINT *pPoint, ULONG ulFlags) {
    if (m_hToolbar && !pPoint) return Recorded(YX_ERR_PARAMETER);
    return Forward(m_hToolbar, _pY_TBSetPosition, kToolbarNotLoaded, pPoint ? *pPoint : POINT{0, 0},
                   uint32_t(ulFlags));
}

int YToolbar::SetRows(int nRows) { return Forward(m_hToolbar, _pY_TBSetRows, kToolbarNotLoaded, nRows); }
int YToolbar::SetButtonChecked(UINT uId) {
    return Forward(m_hToolbar, _pY_TBSetButtonChecked, kToolbarNotLoaded, TOOLBARBUTTONID(uId));
}
int YToolbar::SetButtonEnabled(UINT uId, UINT bEnable) {
    return Forward(m_hToolbar, _pY_TBSetButtonEnabled, kToolbarNotLoaded, TOOLBARBUTTONID(uId), BOOL(bEnable));
}
int YToolbar::SetButtonVisible(UINT uId, UINT bVisible) {
    return Forward(m_hToolbar, _pY_TBSetButtonVisible, kToolbarNotLoaded, TOOLBARBUTTONID(uId), BOOL(bVisible));
}

int YToolbar::SetToolbarInfo(_YTOOLBARINFO *pInfo) {
    if (m_hToolbar && !pInfo) return Recorded(YX_ERR_PARAMETER);
    return Forward(m_hToolbar, _pY_TBSetToolbarInfo, kToolbarNotLoaded, static_cast<const _YTOOLBARINFO *>(pInfo));
}

POINT YToolbar::GetPosition(ULONG ulFlags) {
    POINT point{0, 0};
    if (Forward(m_hToolbar, _pY_TBGetPosition, kToolbarNotLoaded, &point, uint32_t(ulFlags)) != 1) return POINT{0, 0};
    return point;
}

int YToolbar::GetRows() { return Read<int>(m_hToolbar, _pY_TBGetRows, kToolbarNotLoaded); }
UINT YToolbar::GetButtonChecked() { return UINT(Read<int>(m_hToolbar, _pY_TBGetButtonChecked, kToolbarNotLoaded)); }

int YToolbar::GetToolbarInfo(_YTOOLBARINFO *pInfo) {
    if (m_hToolbar && !pInfo) return Recorded(YX_ERR_PARAMETER);
    return Forward(m_hToolbar, _pY_TBGetToolbarInfo, kToolbarNotLoaded, pInfo);
}

int YToolbar::AddButton(UINT uId, const _YBUTTONINFO *pInfo, ULONG ulFlags) {
    if (m_hToolbar && !pInfo) return Recorded(YX_ERR_PARAMETER);
    return Forward(m_hToolbar, _pY_TBAddButton, kToolbarNotLoaded, TOOLBARBUTTONID(uId), pInfo, uint32_t(ulFlags));
}

int YToolbar::RemoveButton(UINT uId) {
    return Forward(m_hToolbar, _pY_TBRemoveButton, kToolbarNotLoaded, TOOLBARBUTTONID(uId));
}

int YToolbar::GetButtonInfo(UINT uId, _YBUTTONINFO *pInfo) {
    return Forward(m_hToolbar, _pY_TBGetButtonInfo, kToolbarNotLoaded, TOOLBARBUTTONID(uId), pInfo);
}

int YToolbar::SetButtonInfo(UINT uId, const _YBUTTONINFO *pInfo) {
    if (m_hToolbar && !pInfo) return Recorded(YX_ERR_PARAMETER);
    return Forward(m_hToolbar, _pY_TBSetButtonInfo, kToolbarNotLoaded, TOOLBARBUTTONID(uId), pInfo);
}

UINT YToolbar::EnableToolbarCallBack(UINT bEnable) {
    if (!m_hToolbar) {
        RecordError(kNoHandle);
        return 0;
    }
    RecordError(1);
    return UINT(std::exchange(m_bCallBack, int(bEnable)));
}

int YToolbar::ToolbarCS(HTOOLBAR hToolbar, int nButtonId, void *pData, void *pUserData) {
    if (!hToolbar || !pUserData || !IsLive(pUserData)) {
        RecordError(0);
        return 0;
    }
    auto *self = static_cast<YToolbar *>(pUserData);
    if (self->m_bCallBack == 1) return self->ToolbarCallBack(UINT(nButtonId), ULONG(reinterpret_cast<uintptr_t>(pData)));
    RecordError(1);
    return 1;
}

// ---- YAutomation ----------------------------------------------------------------

YAutomation::YAutomation() : m_hAutomation(nullptr), m_pToolbar(nullptr) { Register(this); }

YAutomation::~YAutomation() {
    if (m_hAutomation && _pY_AutFree) _pY_AutFree(m_hAutomation);
    m_hAutomation = nullptr;
    Unregister(this);
}

void YAutomation::EnumContainersCallBack(YContainer *) {}

int YAutomation::Initialize() {
    if (m_hAutomation) return Recorded(YX_ERR_PARAMETER);
    HAUTOMATION handle = nullptr;
    const int status = CallCell(_pY_AutInit, kAutomationNotLoaded, &handle);
    if (status == 1) m_hAutomation = handle;
    return Recorded(status);
}

int YAutomation::IsValid() {
    if (!m_hAutomation) {
        RecordError(kNoHandle);
        return 0;
    }
    const int status = Recorded(CallCell(_pY_AutIsValid, kAutomationNotLoaded, m_hAutomation));
    return status == 1 ? 1 : 0;
}

int YAutomation::Create(_AUTOMATION_MODE nMode, ULONG ulFlags) {
    return Forward(m_hAutomation, _pY_AutCreate, kAutomationNotLoaded, nMode, uint32_t(ulFlags));
}

int YAutomation::Free() {
    if (!m_hAutomation) return Recorded(1);
    const int status = CallCell(_pY_AutFree, kAutomationNotLoaded, m_hAutomation);
    m_hAutomation = nullptr;
    return Recorded(status);
}

int YAutomation::SetUndoLevel(UINT uLevels) {
    return Forward(m_hAutomation, _pY_AutSetUndoLevel, kAutomationNotLoaded, uint32_t(uLevels));
}

UINT YAutomation::GetUndoLevel() {
    if (!m_hAutomation) return UINT(Recorded(kNoHandle));
    return Read<uint32_t>(m_hAutomation, _pY_AutGetUndoLevel, kAutomationNotLoaded);
}

int YAutomation::CanUndo() { return Read<int>(m_hAutomation, _pY_AutCanUndo, kAutomationNotLoaded); }
int YAutomation::CanRedo() { return Read<int>(m_hAutomation, _pY_AutCanRedo, kAutomationNotLoaded); }

int YAutomation::Undo(ULONG ulFlags) {
    if (m_hAutomation && CanUndo() != 1) return Recorded(0);
    return Forward(m_hAutomation, _pY_AutUndo, kAutomationNotLoaded, uint32_t(ulFlags));
}

int YAutomation::Redo(ULONG ulFlags) {
    if (m_hAutomation && CanRedo() != 1) return Recorded(0);
    return Forward(m_hAutomation, _pY_AutRedo, kAutomationNotLoaded, uint32_t(ulFlags));
}

int YAutomation::Select(AUTOMATIONSELECT nSelect, ULONG ulFlags) {
    return Forward(m_hAutomation, _pY_AutSelect, kAutomationNotLoaded, nSelect, uint32_t(ulFlags));
}

int YAutomation::ClipboardDataReady() { return Read<int>(m_hAutomation, _pY_AutClipboardDataReady, kAutomationNotLoaded); }

int YAutomation::Cut(ULONG f) { return Forward(m_hAutomation, _pY_AutCut, kAutomationNotLoaded, uint32_t(f)); }
int YAutomation::Copy(ULONG f) { return Forward(m_hAutomation, _pY_AutCopy, kAutomationNotLoaded, uint32_t(f)); }
int YAutomation::Paste(ULONG f) { return Forward(m_hAutomation, _pY_AutPaste, kAutomationNotLoaded, uint32_t(f)); }
int YAutomation::Delete(ULONG f) { return Forward(m_hAutomation, _pY_AutDelete, kAutomationNotLoaded, uint32_t(f)); }
int YAutomation::Print(ULONG f) { return Forward(m_hAutomation, _pY_AutPrint, kAutomationNotLoaded, uint32_t(f)); }

int YAutomation::AddContainer(YContainer *pContainer, void *pUserData) {
    if (m_hAutomation && !pContainer) return Recorded(YX_ERR_PARAMETER);
    return Forward(m_hAutomation, _pY_AutAddContainer, kAutomationNotLoaded, pContainer ? pContainer->GetHandle() : nullptr,
                   static_cast<_VECTORHANDLE *>(pUserData));
}

int YAutomation::Check(YContainer *pContainer) {
    return pContainer && pContainer->GetHandle() && pContainer->IsValid() ? 1 : 0;
}

int YAutomation::RemoveContainer(YContainer *pContainer) {
    if (m_hAutomation && !Check(pContainer)) return Recorded(YX_ERR_PARAMETER);
    return Forward(m_hAutomation, _pY_AutRemoveContainer, kAutomationNotLoaded,
                   pContainer ? pContainer->GetHandle() : nullptr);
}

int YAutomation::SetActiveContainer(YContainer *pContainer) {
    if (m_hAutomation && !Check(pContainer)) return Recorded(YX_ERR_PARAMETER);
    return Forward(m_hAutomation, _pY_AutSetActiveContainer, kAutomationNotLoaded,
                   pContainer ? pContainer->GetHandle() : nullptr);
}

YContainer *YAutomation::GetActiveContainer() {
    if (!m_hAutomation) {
        RecordError(kNoHandle);
        return nullptr;
    }
    m_ActiveContainer.SetHandle(nullptr);
    HCONTAINER active = nullptr;
    Forward(m_hAutomation, _pY_AutGetActiveContainer, kAutomationNotLoaded, &active);
    m_ActiveContainer.SetHandle(active);
    return &m_ActiveContainer;
}

int YAutomation::EnumContainers() {
    return Forward(m_hAutomation, _pY_AutEnumContainers, kAutomationNotLoaded, &YAutomation::EnumContainersCS,
                   static_cast<void *>(this));
}

int YAutomation::EnumContainersCS(HCONTAINER hContainer, void *pUserData) {
    YContainer view;
    int status = 0;
    if (hContainer && pUserData && IsLive(pUserData)) {
        view.SetHandle(hContainer);
        static_cast<YAutomation *>(pUserData)->EnumContainersCallBack(&view);
        status = 1;
    }
    return Recorded(status);
}

int YAutomation::SetPaintProperty(PAINTGROUP nGroup, const void *pProperties) {
    return Forward(m_hAutomation, _pY_AutSetPaintProperty, kAutomationNotLoaded, nGroup, pProperties);
}

int YAutomation::GetPaintProperty(PAINTGROUP nGroup, void *pProperties) {
    return Forward(m_hAutomation, _pY_AutGetPaintProperty, kAutomationNotLoaded, nGroup, pProperties);
}

int YAutomation::SetPaintBkColor(ULONG crColor) {
    return Forward(m_hAutomation, _pY_AutSetPaintBkColor, kAutomationNotLoaded, COLORREF(crColor));
}

ULONG YAutomation::GetPaintBkColor() { return Read<COLORREF>(m_hAutomation, _pY_AutGetPaintBkColor, kAutomationNotLoaded); }

int YAutomation::SetToolbar(YToolbar *pToolbar) {
    if (m_hAutomation && !pToolbar) return Recorded(YX_ERR_PARAMETER);
    const int status = Forward(m_hAutomation, _pY_AutSetToolbar, kAutomationNotLoaded,
                               pToolbar ? pToolbar->GetHandle() : nullptr);
    if (status == 1) m_pToolbar = pToolbar;
    return status;
}

YToolbar *YAutomation::GetToolbar() {
    if (!m_hAutomation) {
        RecordError(kNoHandle);
        return nullptr;
    }
    RecordError(1);
    return m_pToolbar;
}

int YAutomation::SetVectorProperty(const _AUTOMATIONVECTORPROPERTIES *pProperties) {
    if (m_hAutomation && !pProperties) return Recorded(YX_ERR_PARAMETER);
    return Forward(m_hAutomation, _pY_AutSetVectorProperty, kAutomationNotLoaded, pProperties);
}

int YAutomation::GetVectorProperty(_AUTOMATIONVECTORPROPERTIES *pProperties) {
    if (m_hAutomation && !pProperties) return Recorded(0);
    return Forward(m_hAutomation, _pY_AutGetVectorProperty, kAutomationNotLoaded, pProperties);
}

int YAutomation::EditVectorObject(const _VECTOROBJECT *pObject) {
    if (m_hAutomation && !pObject) return Recorded(YX_ERR_PARAMETER);
    return Forward(m_hAutomation, _pY_AutEditVectorObject, kAutomationNotLoaded, pObject);
}

int YAutomation::EditVectorObject(YVectorObject *pObject) {
    return Forward(m_hAutomation, _pY_AutEditVectorObject, kAutomationNotLoaded,
                   static_cast<const _VECTOROBJECT *>(pObject ? pObject->GetObjectReference() : nullptr));
}

int YAutomation::AddUndoNode(ULONG ulFlags) {
    return Forward(m_hAutomation, _pY_AutAddUndoNode, kAutomationNotLoaded, uint32_t(ulFlags));
}
int YAutomation::SetUndoEnabled(UINT bEnable) {
    return Forward(m_hAutomation, _pY_AutSetUndoEnabled, kAutomationNotLoaded, uint32_t(bEnable));
}
int YAutomation::SetCurrentTool(int nTool) { return Forward(m_hAutomation, _pY_AutSetCurrentTool, kAutomationNotLoaded, nTool); }
int YAutomation::GetCurrentTool(int *pnTool) {
    return Forward(m_hAutomation, _pY_AutGetCurrentTool, kAutomationNotLoaded, pnTool);
}
