// YVectorBase: the drawing record's life, its events as change
// notifications, the enumeration trampolines, the companions and the file
// name.
#include "vector_internal.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace yx::classlib;

namespace yx::classlib {

bool StoreFileName(char (&field)[261], const char *pszName) {
    if (!pszName || !*pszName) return false;
    memset(field, 0, sizeof field);
    strncpy(field, pszName, sizeof field - 1);
    return true;
}

unsigned int CopyFileNameOut(const char *pszName, char *pszBuffer, unsigned int *puSize) {
    const unsigned int needed = unsigned(strlen(pszName)) + 1;
    const unsigned int capacity = *puSize;
    *puSize = needed;
    if (capacity < needed) {
        YBase::RecordError(kInvalidParameters);
        return 0;
    }
    memcpy(pszBuffer, pszName, needed);
    return needed;
}

} // namespace yx::classlib

YBase *(*YVectorBase::m_pfnCreate[16])() = {};

void YVectorBase::InitializeClass() {
    m_pVectorDialog = m_pVectorFile = m_pVectorMemoryFile = m_pVectorLayer = m_pVectorObject = nullptr;
    m_bChangeNotification = m_bAlwaysEndNotification = m_bRedirectStatusCallBack = 0;
    m_bFileNameEnabled = 1;
    m_uEventDepth = m_uEventRefused = 0;
    m_nEventAnswer = 1;
    memset(&m_Vector, 0, sizeof m_Vector);
    memset(m_szFileName, 0, sizeof m_szFileName);
    memset(&m_Event, 0, sizeof m_Event);
    if (_pY_VecInit) _pY_VecInit(&m_Vector);
    {
        std::lock_guard<std::mutex> lock(ErrorListMutex());
        _BitmapDictionary.AddItem(this);
    }
    m_pfnOldEventCallback = nullptr;
    m_pOldEventUserData = nullptr;
    if (_pY_VecSetEventCallback)
        _pY_VecSetEventCallback(&m_Vector, &YVectorBase::VectorEventProcCS, this, &m_pfnOldEventCallback,
                                &m_pOldEventUserData);
}

YVectorBase::YVectorBase() { InitializeClass(); }

YVectorBase::YVectorBase(_VECTORHANDLE *pVector) {
    InitializeClass();
    YVectorBase::SetHandle(pVector, 1);
}

YVectorBase *YVectorBase::Yorl_CreateYVectorBase() { return new (std::nothrow) YVectorBase; }

YVectorBase::~YVectorBase() {
    // the previous callback goes back first: it sees the drawing freed as it
    // would through this object's (whose hooks are the base class's by now),
    // and without a callback the kernel frees the pools whole
    if (_pY_VecSetEventCallback)
        _pY_VecSetEventCallback(&m_Vector, m_pfnOldEventCallback, m_pOldEventUserData, nullptr, nullptr);
    // the kernel frees no locked drawing, and an OpenGL engine that was
    // attached left it locked: the object going takes its drawing with it
    m_Vector.bLocked = 0;
    YVectorBase::Free();
    for (auto kind : {YORL_VECTORDIALOG_OBJECT, YORL_VECTORMEMORYFILE_OBJECT, YORL_VECTORFILE_OBJECT,
                      YORL_VECTORLAYER_OBJECT, YORL_VECTOROBJECT_OBJECT}) {
        YBase **member = kind == YORL_VECTORDIALOG_OBJECT       ? &m_pVectorDialog
                         : kind == YORL_VECTORMEMORYFILE_OBJECT ? &m_pVectorMemoryFile
                         : kind == YORL_VECTORFILE_OBJECT       ? &m_pVectorFile
                         : kind == YORL_VECTORLAYER_OBJECT      ? &m_pVectorLayer
                                                                : &m_pVectorObject;
        DeleteCompanion(kind, *member);
        *member = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(ErrorListMutex());
        _BitmapDictionary.RemoveItem(this);
    }
}

YVectorBase &YVectorBase::operator=(YVectorBase &source) {
    Copy(source, 0);
    return *this;
}

// ---- companions -----------------------------------------------------------

YBase *YVectorBase::Yorl_ObjectManager(tagYWRAPPEROBJECTTYPE nType, YBase *pOwner, YBase *(**ppfnCreate)()) {
    static const bool filled = [] {
        std::fill(std::begin(m_pfnCreate), std::end(m_pfnCreate), nullptr);
        m_pfnCreate[YORL_VECTORDIALOG_OBJECT] = [] {
            return static_cast<YBase *>(YVectorDialog::Yorl_CreateYVectorDialog());
        };
        m_pfnCreate[YORL_VECTORFILE_OBJECT] = [] { return static_cast<YBase *>(YVectorFile::Yorl_CreateYVectorFile()); };
        m_pfnCreate[YORL_VECTORMEMORYFILE_OBJECT] = [] {
            return static_cast<YBase *>(YVectorMemoryFile::Yorl_CreateYVectorMemoryFile());
        };
        m_pfnCreate[YORL_VECTORLAYER_OBJECT] = [] {
            return static_cast<YBase *>(YVectorLayer::Yorl_CreateYVectorLayer());
        };
        m_pfnCreate[YORL_VECTOROBJECT_OBJECT] = [] {
            return static_cast<YBase *>(YVectorObject::Yorl_CreateYVectorObject());
        };
        return true;
    }();
    (void)filled;
    return ManagedBy(m_pfnCreate, nType, pOwner, ppfnCreate, &YBase::Yorl_ObjectManager);
}

YBase *YVectorBase::Dialog() { return Yorl_ObjectManager(YORL_DIALOG_OBJECT, this, nullptr); }
YBase *YVectorBase::Region() { return Yorl_ObjectManager(YORL_REGION_OBJECT, this, nullptr); }
YBase *YVectorBase::Paint() { return Yorl_ObjectManager(YORL_PAINT_OBJECT, this, nullptr); }
YBase *YVectorBase::PaintEffect() { return Yorl_ObjectManager(YORL_PAINTEFFECT_OBJECT, this, nullptr); }
YBase *YVectorBase::Twain() { return Yorl_ObjectManager(YORL_TWAIN_OBJECT, this, nullptr); }
YBase *YVectorBase::Isis() { return Yorl_ObjectManager(YORL_ISIS_OBJECT, this, nullptr); }
YBase *YVectorBase::MemoryFile() { return Yorl_ObjectManager(YORL_MEMORYFILE_OBJECT, this, nullptr); }
YBase *YVectorBase::File() { return Yorl_ObjectManager(YORL_FILE_OBJECT, this, nullptr); }
YBase *YVectorBase::Print() { return Yorl_ObjectManager(YORL_PRINT_OBJECT, this, nullptr); }
YBase *YVectorBase::ScreenCapture() { return Yorl_ObjectManager(YORL_SCREENCAPTURE_OBJECT, this, nullptr); }
YBase *YVectorBase::VectorDialog() { return Yorl_ObjectManager(YORL_VECTORDIALOG_OBJECT, this, nullptr); }
YBase *YVectorBase::VectorFile() { return Yorl_ObjectManager(YORL_VECTORFILE_OBJECT, this, nullptr); }
YBase *YVectorBase::VectorMemoryFile() { return Yorl_ObjectManager(YORL_VECTORMEMORYFILE_OBJECT, this, nullptr); }
YBase *YVectorBase::VectorLayer() { return Yorl_ObjectManager(YORL_VECTORLAYER_OBJECT, this, nullptr); }
YBase *YVectorBase::VectorObject() { return Yorl_ObjectManager(YORL_VECTOROBJECT_OBJECT, this, nullptr); }
YBase *YVectorBase::BarCode() { return Yorl_ObjectManager(YORL_BARCODE_OBJECT, this, nullptr); }

// The owners' members for the vector kinds, reached by the object manager.
struct YVectorMembers {
    static YBase **Of(YBase *pOwner, int nKind) {
        auto *vector = dynamic_cast<YVectorBase *>(pOwner);
        if (!vector) return nullptr;
        switch (nKind) {
        case YORL_VECTORDIALOG_OBJECT: return &vector->m_pVectorDialog;
        case YORL_VECTORFILE_OBJECT: return &vector->m_pVectorFile;
        case YORL_VECTORMEMORYFILE_OBJECT: return &vector->m_pVectorMemoryFile;
        case YORL_VECTORLAYER_OBJECT: return &vector->m_pVectorLayer;
        case YORL_VECTOROBJECT_OBJECT: return &vector->m_pVectorObject;
        default: return nullptr;
        }
    }
};

// The file classes hand their loads over with the drawing's TakeOver.
struct YVectorHandOver {
    static int Take(YVectorBase *pVector, _VECTORHANDLE *pTemporary) { return pVector->TakeOver(pTemporary); }
};

namespace yx::classlib {
YBase **VectorMember(YBase *pOwner, int nKind) { return YVectorMembers::Of(pOwner, nKind); }
int HandOverDrawing(YVectorBase *pVector, _VECTORHANDLE *pTemporary) {
    return YVectorHandOver::Take(pVector, pTemporary);
}
} // namespace yx::classlib

// ---- the record -------------------------------------------------------------

int YVectorBase::IsAllocated() {
    RecordError(1);
    return m_Vector.nSize == VECTORHANDLE_SIZE ? 1 : 0;
}

int YVectorBase::StartBracket(unsigned int uChange) {
    if (!IsLiveVector(this) || !IsChangeNotificationEnabled()) return 1;
    const int r = StartChanging(uChange, YVECTOR_SOURCE_DRAWING);
    if (r != 1) RecordError(r);
    return r;
}

void YVectorBase::EndBracket(unsigned int uChange, int nStatus) {
    if (IsLiveVector(this) && IsChangeNotificationEnabled() && (nStatus == 1 || IsAlwaysEndNotification()))
        EndChanging(uChange, YVECTOR_SOURCE_DRAWING, nStatus);
}

int YVectorBase::SetHandle(_VECTORHANDLE *pVector, unsigned int) {
    if (pVector && memcmp(pVector, &m_Vector, sizeof m_Vector) == 0) return Recorded(1);
    if (const int r = StartBracket(123); r != 1) return r;
    const UINT saved = std::exchange(m_bChangeNotification, 0u);
    if (pVector)
        VecCall(_pY_VecCopy, &m_Vector, pVector, uint32_t(VECTOR_FLAGS_REPLACE));
    else
        VecCall(_pY_VecFree, &m_Vector);
    m_bChangeNotification = saved;
    EndBracket(123, 1);
    return Recorded(1);
}

int YVectorBase::TakeOver(_VECTORHANDLE *pTemporary) {
    if (const int r = StartBracket(123); r != 1) return r;
    const UINT saved = std::exchange(m_bChangeNotification, 0u);
    // emptied first, so that the pools' indexes the kernel keeps with the
    // record hold nothing that the moved pools could be taken for
    if (_pY_VecEmpty && _pY_VecEmpty(&m_Vector) == 1) {
        // what stays with each record: its identity, engine, callback,
        // nesting, pending work and pool index
        auto keep = [](_VECTORHANDLE &to, const _VECTORHANDLE &from) {
            to.nSize = from.nSize;
            to.dwSignature = from.dwSignature;
            to.pEngine = from.pEngine;
            to.nEngine = from.nEngine;
            to.pReserved = from.pReserved;
            to.nNesting = from.nNesting;
            to.pfnCallback = from.pfnCallback;
            to.pUserData = from.pUserData;
            to.Pending = from.Pending;
        };
        const _VECTORHANDLE mine = m_Vector, theirs = *pTemporary;
        m_Vector = theirs;
        keep(m_Vector, mine);
        *pTemporary = mine;
        keep(*pTemporary, theirs);
        // both hold a drawing now, as a copy into a freed one gives
        m_Vector.nSize = pTemporary->nSize = VECTORHANDLE_SIZE;
        m_Vector.dwRepaint |= 1;
    } else {
        VecCall(_pY_VecCopy, &m_Vector, pTemporary, uint32_t(VECTOR_FLAGS_REPLACE));
    }
    m_bChangeNotification = saved;
    EndBracket(123, 1);
    return Recorded(1);
}

int YVectorBase::Initialize() {
    if (const int r = StartBracket(125); r != 1) return r;
    const UINT saved = std::exchange(m_bChangeNotification, 0u);
    if (m_Vector.nSize == VECTORHANDLE_SIZE) Free();
    m_bChangeNotification = saved;
    const int s = VecCall(_pY_VecInit, &m_Vector);
    // the kernel's initialisation clears the callback: an initialised
    // drawing keeps reporting to this object
    if (s == 1 && _pY_VecSetEventCallback)
        _pY_VecSetEventCallback(&m_Vector, &YVectorBase::VectorEventProcCS, this, nullptr, nullptr);
    EndBracket(125, s);
    return Recorded(1);
}

int YVectorBase::Free() {
    if (m_Vector.nSize != VECTORHANDLE_SIZE) return Recorded(1);
    const int s = VecCall(_pY_VecFree, &m_Vector);
    if (s != 1) return Recorded(s);
    m_Vector.nSize = 0;
    return Recorded(1);
}

int YVectorBase::Empty() {
    if (m_Vector.nSize != VECTORHANDLE_SIZE) return Recorded(1);
    const UINT saved = std::exchange(m_bChangeNotification, 0u);
    const int s = VecCall(_pY_VecEmpty, &m_Vector);
    m_bChangeNotification = saved;
    return Recorded(s);
}

int YVectorBase::IsEmpty(unsigned int *pbEmpty) {
    if (m_Vector.nSize != VECTORHANDLE_SIZE) RecordError(kVectorNotAllocated);
    int answer = 0;
    if (_pY_VecIsEmpty)
        answer = _pY_VecIsEmpty(&m_Vector);
    else
        RecordError(kVecKernelNotLoaded);
    if (pbEmpty) *pbEmpty = unsigned(answer);
    return Recorded(1);
}

int YVectorBase::Copy(YVectorBase &source, unsigned long ulFlags) {
    if (m_Vector.nSize != VECTORHANDLE_SIZE) return Recorded(kInvalidParameters);
    if (const int r = EventOff(VECTOREVENT_COPY, 1); r != 1) {
        EventOn(VECTOREVENT_COPY, r);
        return Recorded(r);
    }
    const UINT saved = std::exchange(m_bChangeNotification, 0u);
    _VECTORHANDLE temporary;
    memset(&temporary, 0, sizeof temporary);
    VecCall(_pY_VecInit, &temporary);
    const int s = VecCall(_pY_VecCopy, &temporary, source.GetHandle(), uint32_t(ulFlags));
    if (s == 1) TakeOver(&temporary);
    EventOn(VECTOREVENT_COPY, s);
    VecCall(_pY_VecFree, &temporary);
    m_bChangeNotification = saved;
    return Recorded(s);
}

// ---- notification switches -------------------------------------------------

int YVectorBase::StartChanging(unsigned int, unsigned int) { return 1; }
void YVectorBase::EndChanging(unsigned int, unsigned int, int) {}
UINT YVectorBase::EnableChangeNotification(UINT uEnable) { return std::exchange(m_bChangeNotification, uEnable); }
UINT YVectorBase::IsChangeNotificationEnabled() {
    RecordError(1);
    return m_bChangeNotification;
}
UINT YVectorBase::EnableAlwaysEndNotification(UINT uEnable) {
    return std::exchange(m_bAlwaysEndNotification, uEnable);
}
UINT YVectorBase::IsAlwaysEndNotification() {
    RecordError(1);
    return m_bAlwaysEndNotification;
}
UINT YVectorBase::EnableRedirectStatusCallBack(UINT uEnable) {
    return std::exchange(m_bRedirectStatusCallBack, uEnable);
}
UINT YVectorBase::IsRedirectStatusCallBackEnabled() { return m_bRedirectStatusCallBack; }

// ---- events -----------------------------------------------------------------

int YVectorBase::Event(_VECTOREVENT *pEvent) {
    if (m_Vector.nSize != VECTORHANDLE_SIZE) return Recorded(kVectorNotAllocated);
    m_nEventAnswer = _pY_VecEvent ? _pY_VecEvent(&m_Vector, pEvent) : 1;
    return Recorded(1);
}

int YVectorBase::EventOff(unsigned int uEvent, unsigned int bUndo) {
    memset(&m_Event, 0, sizeof m_Event);
    m_Event.nSize = VECTOREVENT_SIZE;
    m_Event.nEvent = int32_t(uEvent);
    m_Event.nStatus = VECTOREVENT_STATUS_BEFORE;
    m_Event.nErrorCode = 1;
    m_Event.dwFlags = bUndo ? VECTOR_FLAGS_ADD_UNDO_NODE : 0;
    const unsigned int depth = m_uEventDepth++;
    const unsigned int bit = depth < 32 ? 1u << depth : 0u;
    m_uEventRefused &= ~bit;
    m_nEventAnswer = 1;
    const int r = Event(&m_Event);
    if (r != 1) return r;
    // a refused opening stops the operation; the kernel counts the event as
    // never opened, so its closing phase is kept from it
    if (m_nEventAnswer != 1) {
        m_uEventRefused |= bit;
        return Recorded(m_nEventAnswer);
    }
    return 1;
}

int YVectorBase::EventOn(unsigned int, int nStatus) {
    m_Event.nStatus = VECTOREVENT_STATUS_AFTER;
    m_Event.nErrorCode = nStatus;
    if (m_uEventDepth) --m_uEventDepth;
    const unsigned int bit = m_uEventDepth < 32 ? 1u << m_uEventDepth : 0u;
    if (m_uEventRefused & bit) {
        m_uEventRefused &= ~bit;
        return Recorded(1);
    }
    return Event(&m_Event);
}

unsigned int YVectorBase::ChangeCodeOf(int nEvent) {
    static const unsigned short kCodes[] = {
        146, 147, 124, 151, 152, 155, 148, 149, 150, 144, 142, 143, 156, 157, 158, 153, 159,
        145, 176, 163, 160, 0,   161, 172, 173, 174, 175, 177, 178, 179, 180, 182, 181, 185,
        186, 187, 188, 189, 190, 164, 166, 165, 169, 168, 167, 0,   170, 0,   183, 184};
    static_assert(sizeof kCodes / sizeof kCodes[0] == VECTOREVENT_LOADFILE - VECTOREVENT_FREE + 1);
    if (nEvent < VECTOREVENT_FREE || nEvent > VECTOREVENT_LOADFILE) return 0;
    return kCodes[nEvent - VECTOREVENT_FREE];
}

int YVectorBase::VectorEventProcCS(_VECTORHANDLE *pVector, unsigned int uNesting, _VECTOREVENT *pEvent,
                                   void *pUserData) {
    auto *self = static_cast<YVectorBase *>(pUserData);
    if (!self || !IsLiveBitmap(self)) return 1;
    return self->VectorEventProcCallBack(pVector, uNesting, pEvent, pUserData);
}

int YVectorBase::VectorEventProcCallBack(_VECTORHANDLE *pVector, unsigned int uNesting, _VECTOREVENT *pEvent,
                                         void *) {
    if (uNesting == 0 && pEvent) {
        const unsigned int change = ChangeCodeOf(pEvent->nEvent);
        const bool live = IsLiveVector(this);
        if (pEvent->nStatus == VECTOREVENT_STATUS_BEFORE) {
            if (live && IsChangeNotificationEnabled()) {
                const int r = StartChanging(change, YVECTOR_SOURCE_DRAWING);
                if (r != 1) return Recorded(r);
            }
        } else {
            const int status = pEvent->nEvent == VECTOREVENT_SELECTOBJECT ? 1 : pEvent->nErrorCode;
            if (live && IsChangeNotificationEnabled() && (status == 1 || IsAlwaysEndNotification()))
                EndChanging(change, YVECTOR_SOURCE_DRAWING, status);
        }
    }
    if (m_pfnOldEventCallback) return m_pfnOldEventCallback(pVector, uNesting, pEvent, m_pOldEventUserData);
    return 1;
}

int YVectorBase::Reset(unsigned int uFlags) {
    EventOff(VECTOREVENT_RESET, 1);
    const int r = ResetView(uFlags);
    EventOn(VECTOREVENT_RESET, 1);
    return r;
}

int YVectorBase::ResetView(unsigned int uFlags) {
    if (m_Vector.nSize != VECTORHANDLE_SIZE) return Recorded(kVectorNotAllocated);
    EventOff(VECTOREVENT_RESET, 0);
    const _VECTORPOINT zero{0, 0, 0, 0}, one{1, 1, 1, 0};
    if (uFlags & VECTOR_RESET_ROTATE) SetRotation(&zero, nullptr, 0);
    if (uFlags & VECTOR_RESET_SCALE) SetScale(&one, nullptr, 0);
    if (uFlags & VECTOR_RESET_TRANSLATE) SetTranslation(&zero, 0);
    if (uFlags & VECTOR_RESET_PARALLELOGRAM) SetParallelogram(nullptr, nullptr);
    if (uFlags & VECTOR_RESET_ORIGIN) SetOrigin(nullptr);
    if (uFlags & VECTOR_RESET_CAMERA) SetCamera(nullptr);
    if (uFlags & VECTOR_RESET_PAN) {
        const POINT origin{0, 0};
        SetPan(&origin);
    }
    EventOn(VECTOREVENT_RESET, 1);
    return 1;
}

// ---- enumerations ----------------------------------------------------------

// The callback switch as IsCallBackEnabled gives it, read where it is kept.
struct YVectorTrampolines {
    static UINT CallBackSwitch(YVectorBase *self) { return self->m_uCallBackEnabled; }
};

namespace {

// Steps 1-3 of every trampoline.
template <class Item, class Owner>
int Trampoline(void *pUserData, _VECTORHANDLE *pVector, Item *pItem,
               int (Owner::*callback)(_VECTORHANDLE *, Item *)) {
    auto *self = static_cast<Owner *>(pUserData);
    if (!self || !IsLive(self)) return kCanceled;
    if (YVectorTrampolines::CallBackSwitch(self) == 1) return (self->*callback)(pVector, pItem);
    return 1;
}

} // namespace

int YVectorBase::EnumObjectsCS(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, void *pUserData) {
    return Trampoline(pUserData, pVector, pObject, &YVectorBase::EnumObjectsCallBack);
}
int YVectorBase::EnumVerticesCS(_VECTORHANDLE *pVector, _VECTORPOINT *pPoint, void *pUserData) {
    return Trampoline(pUserData, pVector, pPoint, &YVectorBase::EnumVerticesCallBack);
}
int YVectorBase::EnumLayersCS(_VECTORHANDLE *pVector, _VECTORLAYER *pLayer, void *pUserData) {
    return Trampoline(pUserData, pVector, pLayer, &YVectorBase::EnumLayersCallBack);
}
int YVectorBase::EnumGroupsCS(_VECTORHANDLE *pVector, _VECTORGROUP *pGroup, void *pUserData) {
    return Trampoline(pUserData, pVector, pGroup, &YVectorBase::EnumGroupsCallBack);
}

int YVectorBase::EnumObjectsCallBack(_VECTORHANDLE *, _VECTOROBJECT *) { return 1; }
int YVectorBase::EnumVerticesCallBack(_VECTORHANDLE *, _VECTORPOINT *) { return 1; }
int YVectorBase::EnumLayersCallBack(_VECTORHANDLE *, _VECTORLAYER *) { return 1; }
int YVectorBase::EnumGroupsCallBack(_VECTORHANDLE *, _VECTORGROUP *) { return 1; }

int YVectorBase::EnumObjects(unsigned long ulFlags) {
    return Recorded(VecCall(_pY_VecEnumObjects, &m_Vector,
                            IsCallBackEnabled() ? &YVectorBase::EnumObjectsCS : VECTORENUMOBJECTSPROC(nullptr),
                            static_cast<void *>(this), uint32_t(ulFlags)));
}

int YVectorBase::EnumVertices(unsigned long ulFlags) {
    return Recorded(VecCall(_pY_VecEnumVertices, &m_Vector,
                            IsCallBackEnabled() ? &YVectorBase::EnumVerticesCS : VECTORENUMVERTICESPROC(nullptr),
                            static_cast<void *>(this), uint32_t(ulFlags)));
}

int YVectorBase::EnumLayers() {
    if (m_Vector.nSize != VECTORHANDLE_SIZE) return Recorded(kVectorNotAllocated);
    return Recorded(VecCall(_pY_VecEnumLayers, &m_Vector, &YVectorBase::EnumLayersCS, static_cast<void *>(this)));
}

int YVectorBase::EnumGroups() {
    if (m_Vector.nSize != VECTORHANDLE_SIZE) return Recorded(kVectorNotAllocated);
    return Recorded(VecCall(_pY_VecEnumGroups, &m_Vector, &YVectorBase::EnumGroupsCS, static_cast<void *>(this)));
}

// ---- the file name ---------------------------------------------------------

void YVectorBase::SetFileName(const char *pszName) {
    RecordError(StoreFileName(m_szFileName, pszName) ? 1 : kInvalidParameters);
}

int YVectorBase::GetFileName(char *pszBuffer, unsigned int *puSize) {
    if (!puSize) return Recorded(kInvalidParameters);
    if (!pszBuffer) {
        *puSize = unsigned(strlen(m_szFileName)) + 1;
        return Recorded(1);
    }
    if (!m_szFileName[0]) return 0;
    if (!CopyFileNameOut(m_szFileName, pszBuffer, puSize)) return 0;
    return Recorded(1);
}

UINT YVectorBase::EnableFileName(UINT bEnable) { return std::exchange(m_bFileNameEnabled, bEnable); }
UINT YVectorBase::IsFileNameEnabled() { return m_bFileNameEnabled; }
