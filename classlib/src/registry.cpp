// The two process-wide registers, the status-callback road by thread, and the
// object manager's shared steps.
//
// Both registers are YBase objects built when the library is attached, the
// bitmap dictionary first, and destroyed in reverse when it is detached: the
// error list therefore lives as long as the library does, and the last of
// them releases the libraries.
#include "base_internal.h"
#include "vector_internal.h"

#include <array>
#include <atomic>
#include <cstring>

// Definition order is construction order.
YBitmapDictionary _BitmapDictionary;

namespace {

YDictionary g_statusDictionary;

// Binding calls and deleters of the companion kinds, filled as the companion
// classes land.
template <class Draw> void BindDraw(YBase *pCompanion, YBase *pOwner) {
    static_cast<Draw *>(pCompanion)->SetBitmap(static_cast<YBitmapBase *>(pOwner));
}
template <class Companion> void DeleteAs(YBase *pCompanion) { delete static_cast<Companion *>(pCompanion); }
// The dialog, layer and object companions have no virtual destructor; the
// factory made each of exactly its class.
template <class Companion> void DeleteExact(YBase *pCompanion) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
    delete static_cast<Companion *>(pCompanion);
#pragma GCC diagnostic pop
}
// The vector kinds bind with their classes' own SetVector.
template <class Companion> void BindVector(YBase *pCompanion, YBase *pOwner) {
    static_cast<Companion *>(pCompanion)->SetVector(dynamic_cast<YVectorBase *>(pOwner));
}
template <int Kind> YBase **VectorMemberOf(YBase *pOwner) { return yx::classlib::VectorMember(pOwner, Kind); }

constexpr std::array<yx::classlib::CompanionBinder, 16> kBinders = {
    &BindDraw<YFile>,        &BindDraw<YIsis>,
    &BindDraw<YTwain>,       &BindDraw<YPrint>,
    &BindDraw<YPaint>,       &BindDraw<YDialog>,
    &BindDraw<YBitmapRgn>,   &BindDraw<YMemoryFile>,
    &BindDraw<YPaintEffect>, &BindDraw<YScreenCapture>,
    &BindVector<YVectorDialog>, &BindVector<YVectorFile>,
    &BindVector<YVectorMemoryFile>, &BindVector<YVectorLayer>,
    &BindVector<YVectorObject>,
    &BindDraw<YBarCode>};
constexpr std::array<yx::classlib::CompanionDeleter, 16> kDeleters = {
    &DeleteAs<YFile>,        &DeleteAs<YIsis>,
    &DeleteAs<YTwain>,       &DeleteAs<YPrint>,
    &DeleteAs<YPaint>,       &DeleteAs<YDialog>,
    &DeleteAs<YBitmapRgn>,   &DeleteAs<YMemoryFile>,
    &DeleteAs<YPaintEffect>, &DeleteAs<YScreenCapture>,
    &DeleteExact<YVectorDialog>, &DeleteAs<YVectorFile>,
    &DeleteAs<YVectorMemoryFile>, &DeleteExact<YVectorLayer>,
    &DeleteExact<YVectorObject>,
    &DeleteAs<YBarCode>};
// What the object manager uses: the built-in ones unless a test put others.
std::array<yx::classlib::CompanionBinder, 16> g_binders = kBinders;
std::array<yx::classlib::CompanionDeleter, 16> g_deleters = kDeleters;
// Owners' members for the vector kinds (10 to 14): a drawing object's.
yx::classlib::CompanionMember g_vectorMembers[16] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, nullptr, &VectorMemberOf<10>,
                                                     &VectorMemberOf<11>, &VectorMemberOf<12>, &VectorMemberOf<13>,
                                                     &VectorMemberOf<14>};
// The playback's target bitmap and the bitmap list's companion bitmap.
const yx::classlib::BitmapMember kOwnMembers[2] = {&yx::classlib::OwnMembers::Playback,
                                                    &yx::classlib::OwnMembers::List};
yx::classlib::BitmapMember g_bitmapMembers[2] = {kOwnMembers[0], kOwnMembers[1]};

} // namespace

namespace yx::classlib {

YDictionary &StatusDictionary() { return g_statusDictionary; }

YBitmapBase *BitmapAt(int nIndex) {
    return dynamic_cast<YBitmapBase *>(static_cast<YBase *>(_BitmapDictionary.GetItem(nIndex)));
}

std::atomic<uint64_t> g_removals{0};
__attribute__((tls_model("initial-exec"))) thread_local const void *t_lastLive = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local uint64_t t_lastRemovals = 0;

int IsLiveBitmap(const void *pObject) {
    if (!pObject) return 0;
    if (IsLastLive(pObject)) return 1;
    std::lock_guard<std::mutex> lock(ErrorListMutex());
    const int live = _BitmapDictionary.IsItem(const_cast<void *>(pObject));
    if (live) {
        t_lastLive = pObject;
        t_lastRemovals = g_removals.load(std::memory_order_relaxed);
    }
    return live;
}

namespace {

// Clears the thread's status callback; the caller has found no operation of
// any thread registered.
void ClearThreadCallBack() {
    if (_pY_SetStatusCallBack)
        _pY_SetStatusCallBack(nullptr, nullptr);
    else
        YBase::RecordError(kKernelNotLoaded);
}

} // namespace

ProgressScope::ProgressScope(YBase *pOwner, YBase *pReceiver)
    : m_record{GetCurrentThreadId(), pReceiver}, m_bAdded(false) {
    const bool on = pOwner->IsStatusCallBackEnabled() != 0;
    bool empty;
    {
        std::lock_guard<std::mutex> lock(ErrorListMutex());
        if (on) {
            const int before = g_statusDictionary.GetCount();
            g_statusDictionary.AddItem(&m_record);
            m_bAdded = g_statusDictionary.GetCount() > before;
        }
        empty = g_statusDictionary.GetCount() == 0;
    }
    if (on) {
        if (_pY_SetStatusCallBack)
            _pY_SetStatusCallBack(&YBase::StatusCS, pReceiver);
        else
            YBase::RecordError(kKernelNotLoaded);
    } else if (empty) {
        ClearThreadCallBack();
    }
}

ProgressScope::~ProgressScope() {
    bool empty;
    {
        std::lock_guard<std::mutex> lock(ErrorListMutex());
        if (m_bAdded) g_statusDictionary.RemoveItem(&m_record);
        empty = g_statusDictionary.GetCount() == 0;
    }
    if (empty) ClearThreadCallBack();
}

void DeleteCompanion(tagYWRAPPEROBJECTTYPE nType, YBase *pCompanion) {
    if (pCompanion && nType < 16 && g_deleters[nType]) g_deleters[nType](pCompanion);
}

} // namespace yx::classlib

using namespace yx::classlib;

int YBase::StatusCS(int nPercent, void *) {
    const uint32_t self = GetCurrentThreadId();
    YBase *receiver = nullptr;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(ErrorListMutex());
        for (int i = 0; i < g_statusDictionary.GetCount() && !found; ++i) {
            const auto *record = static_cast<const StatusRecord *>(g_statusDictionary.GetItem(i));
            if (record->uThreadId == self) {
                receiver = record->pReceiver;
                found = true;
            }
        }
    }
    // The record lives on this thread's stack until its operation ends, so
    // its object outlives the call.
    return receiver ? receiver->StatusCallBack(nPercent) : 1;
}

YBitmapDictionary::YBitmapDictionary() = default;

void YBitmapDictionary::RemoveItem(void *pItem) {
    // callers hold the error list's lock, as for every change of the items
    g_removals.fetch_add(1, std::memory_order_release);
    YDictionary::RemoveItem(pItem);
}
YBitmapDictionary::~YBitmapDictionary() = default;

void YBitmapDictionary::DisconnectBitmapList(YBitmapList *pList) {
    if (!pList) return;
    for (int i = 0; i < GetCount(); ++i) {
        auto *bitmap = dynamic_cast<YBitmapBase *>(static_cast<YBase *>(GetItem(i)));
        if (!bitmap || bitmap->m_pBitmapList != pList) continue;
        bitmap->m_pBitmapList = nullptr;
        bitmap->m_bListLock = 0;
        bitmap->SetHandle(nullptr, 0);
    }
}

YBase *Yorl_GetObject(tagYWRAPPEROBJECTTYPE nType, YBase *pOwner, YBase *(*pfnCreate)()) {
    if (nType > YORL_BARCODE_OBJECT || !pOwner) return nullptr;
    YBase **member = nullptr;
    if (nType >= YORL_VECTORDIALOG_OBJECT && nType <= YORL_VECTOROBJECT_OBJECT) {
        if (g_vectorMembers[nType]) member = g_vectorMembers[nType](pOwner);
    } else if (IsLiveBitmap(pOwner)) {
        // only a bitmap object has the bitmap kinds' members
        if (auto *bitmap = dynamic_cast<YBitmapBase *>(pOwner)) member = bitmap->CompanionMember(nType);
    }
    if (!member) return nullptr;
    if (!*member && pfnCreate) *member = pfnCreate();
    if (*member && g_binders[nType]) g_binders[nType](*member, pOwner);
    return *member;
}

YBitmapBase *Yorl_GetBitmapObject(tagYWRAPPERBITMAPMEMBER nMember, YBase *pOwner, YBitmapBase *(*pfnCreate)()) {
    if (nMember > YORL_BITMAPLIST_BITMAP || !pOwner || !g_bitmapMembers[nMember]) return nullptr;
    YBitmapBase **member = g_bitmapMembers[nMember](pOwner);
    if (!member) return nullptr;
    if (!*member && pfnCreate) *member = pfnCreate();
    return *member;
}

void YxClassLibTestSetCompanion(int nType, CompanionBinder pfnBind, CompanionDeleter pfnDelete) {
    if (nType < 0 || nType >= 16) return;
    // null puts the built-in one back
    g_binders[nType] = pfnBind ? pfnBind : kBinders[nType];
    g_deleters[nType] = pfnDelete ? pfnDelete : kDeleters[nType];
}

void YxClassLibTestSetBitmapMember(int nMember, BitmapMember pfnMember) {
    if (nMember >= 0 && nMember < 2) g_bitmapMembers[nMember] = pfnMember ? pfnMember : kOwnMembers[nMember];
}
