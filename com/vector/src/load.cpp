// The vector control's loading and saving: files, memory blocks, byte
// arrays, feeds and the data path; freeing, emptying and locking.
#include "vector.h"

#include <yx/yxcom.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace yxvector {

namespace {

// The system's ANSI form: Latin-1, '?' for anything beyond it.
std::string Ansi(BSTR s) {
    // A null string gives an empty result, which the callers that take file names refuse. Copying
    // stops at the first zero character.
    std::string out;
    for (size_t i = 0; s && s[i]; ++i) out += static_cast<char>(s[i] < 0x100 ? s[i] : '?');
    return out;
}

// The bytes a VARIANT holds: a one-dimensional array of one-byte elements
// (also by reference), or a string as ANSI with its zero.
struct Bytes {
    // data points either into text or into the array held by locked, so it is valid only as long
    // as this object lives. Do not copy one that is filled: the copy would unlock the array a
    // second time, and its data would still point into the first object.
    const BYTE *data = nullptr;
    size_t size = 0;
    std::string text;
    SAFEARRAY *locked = nullptr;
    ~Bytes() {
        if (locked) SafeArrayUnaccessData(locked);
    }
};

// Fills out with a view of the caller's bytes. Arrays are locked and not copied, strings are
// converted into out->text. False means that no usable bytes were found, and then nothing is left
// locked.
bool TakeBytes(VARIANT *v, Bytes *out) {
    if (!v) return false;
    VARIANT *p = v;
    // Scripts often pass a variable as a reference to another VARIANT. One such level is followed.
    if (p->vt == (VT_VARIANT | VT_BYREF)) p = p->pvarVal;
    if (!p) return false;
    const VARTYPE vt = p->vt;
    if (vt == VT_BSTR || vt == (VT_BSTR | VT_BYREF)) {
        // A null string still counts as a string and gives one byte, the closing zero; "ab" gives
        // three.
        BSTR s = vt == VT_BSTR ? p->bstrVal : (p->pbstrVal ? *p->pbstrVal : nullptr);
        out->text = Ansi(s);
        out->text.push_back('\0');
        // Taken only after the zero is appended, since push_back may move the buffer.
        out->data = reinterpret_cast<const BYTE *>(out->text.data());
        out->size = out->text.size();
        return true;
    }
    if (!(vt & VT_ARRAY)) return false;
    SAFEARRAY *a = (vt & VT_BYREF) ? (p->pparray ? *p->pparray : nullptr) : p->parray;
    // An element size of one is what makes the bounds below a byte count. An array of 16-bit
    // integers is refused here.
    if (!a || SafeArrayGetDim(a) != 1 || SafeArrayGetElemsize(a) != 1) return false;
    LONG lo = 0, hi = -1;
    // An empty array has its upper bound below the lower one and is refused like a wrong type.
    if (FAILED(SafeArrayGetLBound(a, 1, &lo)) || FAILED(SafeArrayGetUBound(a, 1, &hi)) || hi < lo) return false;
    void *d = nullptr;
    if (FAILED(SafeArrayAccessData(a, &d))) return false;
    // Set only once the access has succeeded, because the destructor unlocks whatever stands here.
    out->locked = a;
    out->data = static_cast<const BYTE *>(d);
    // Both bounds count: 1 to 10 gives 10 - 1 + 1 = 10 bytes. The subtraction runs in 64 bits,
    // since a large upper bound less a negative lower one would overflow a LONG.
    out->size = static_cast<size_t>(static_cast<long long>(hi) - lo + 1);
    return true;
}

} // namespace

// The load bracket around one kernel load: the drawing freed first and the
// view reset after, whatever the load answered.
int CYorlVector::LoadWith(int (*load)(CYorlVector *, void *), void *arg) {
    // a load is no edit: the automation records no undo step for it
    AutomationBracket(true);
    // Free announces its own pair of events, so a listener sees load before, free before, free
    // after, load after. The two load announcements and the two bracket calls must stay paired,
    // which is why nothing returns in between.
    Announce(VECTOREVENT_LOADFILE, VECTOREVENT_STATUS_BEFORE);
    Free();
    const int status = load(this, arg);
    InternalReset();
    Announce(VECTOREVENT_LOADFILE, VECTOREVENT_STATUS_AFTER);
    AutomationBracket(false);
    return status;
}

HRESULT CYorlVector::Load(BSTR name, SHORT *pRet) {
    std::string file = Ansi(name);
    // Refused before LoadWith, so a missing name does not cost the user the present drawing. A
    // file that fails to load does, as the drawing is freed first.
    if (file.empty()) return Reject(pRet);
    const int status = LoadWith(
        [](CYorlVector *self, void *a) {
            return Y_VecLoadFile(static_cast<std::string *>(a)->c_str(), &self->m_vec, nullptr, self->FormatRecord());
        },
        &file);
    return Report(status, pRet);
}

HRESULT CYorlVector::Save(BSTR name, SHORT nFormat, SHORT *pRet) {
    const std::string file = Ansi(name);
    if (file.empty()) return Reject(pRet);
    return Report(Y_VecSaveFile(file.c_str(), &m_vec, nFormat, nullptr), pRet);
}

// A size beyond the block answers -13: the block is never read past.
HRESULT CYorlVector::LoadMemory(LONG hMem, LONG lSize, SHORT *pRet) {
    HGLOBAL h = reinterpret_cast<HGLOBAL>(static_cast<intptr_t>(hMem));
    if (!h || lSize < 1) return Reject(pRet);
    // GlobalSize answers 0 for a handle it does not know, so such handles are refused here too, as
    // lSize is at least 1.
    if (GlobalSize(h) < static_cast<size_t>(lSize)) return Reject(pRet);
    void *data = GlobalLock(h);
    if (!data) return Reject(pRet);
    // LoadWith takes a plain function pointer, so the lambda can capture nothing, and the pointer
    // and size travel through its void pointer in this record.
    struct Arg {
        const void *data;
        uint32_t size;
    } arg{data, static_cast<uint32_t>(lSize)};
    const int status = LoadWith(
        [](CYorlVector *self, void *a) {
            auto *m = static_cast<Arg *>(a);
            return Y_VecLoadMemory(m->data, &self->m_vec, m->size, nullptr, self->FormatRecord());
        },
        &arg);
    // The block is unlocked but not freed: it stays the caller's, and LoadArray counts on that.
    GlobalUnlock(h);
    return Report(status, pRet);
}

// The two results are written only on status 1, and the block then belongs to the caller, who has
// to free it.
HRESULT CYorlVector::SaveMemory(LONG *phMem, SHORT nFormat, LONG *plSize, SHORT *pRet) {
    if (!phMem || !plSize) return Reject(pRet);
    HGLOBAL h = nullptr;
    uint32_t size = 0;
    const int status = Y_VecSaveMemory(&h, &m_vec, nFormat, &size, nullptr);
    if (status == 1) {
        *phMem = static_cast<LONG>(reinterpret_cast<intptr_t>(h));
        *plSize = static_cast<LONG>(size);
    }
    return Report(status, pRet);
}

HRESULT CYorlVector::LoadArray(VARIANT *pvMem, LONG lSize, SHORT *pRet) {
    if (lSize < 1) return Reject(pRet);
    Bytes b;
    if (!TakeBytes(pvMem, &b) || b.size == 0) return Reject(pRet);
    // The smaller of the two sizes counts: lSize 100 with an array of 40 bytes loads 40, lSize 10
    // loads the first 10.
    const size_t n = std::min(static_cast<size_t>(lSize), b.size);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    if (!h) return Report(-1, pRet);
    void *d = GlobalLock(h);
    if (!d) {
        GlobalFree(h);
        return Report(-1, pRet);
    }
    // The bytes are copied because LoadMemory works on a global memory handle and locks it itself.
    std::memcpy(d, b.data, n);
    GlobalUnlock(h);
    const HRESULT hr = LoadMemory(static_cast<LONG>(reinterpret_cast<intptr_t>(h)), static_cast<LONG>(n), pRet);
    GlobalFree(h);
    if (pRet && *pRet == 0) InternalReset();
    return hr;
}

HRESULT CYorlVector::SaveArray(SHORT nFormat, VARIANT *pRet) {
    if (!pRet) return E_POINTER;
    // The result starts out empty and gets its type and array only at the very end, so no failure
    // path hands out a half-built array.
    VariantInit(pRet);
    LONG hMem = 0, size = 0;
    SHORT code = 0;
    const HRESULT hr = SaveMemory(&hMem, nFormat, &size, &code);
    // A nonzero code means that no block was handed over, so there is nothing to free.
    if (code != 0) return hr;
    HGLOBAL h = reinterpret_cast<HGLOBAL>(static_cast<intptr_t>(hMem));
    // From here on the block is ours, and each way out below frees it. An empty block is not
    // locked and ends as a refusal.
    const void *d = size > 0 ? GlobalLock(h) : nullptr;
    if (!d) {
        GlobalFree(h);
        return Reject(nullptr);
    }
    SAFEARRAY *a = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
    void *out = nullptr;
    if (!a || FAILED(SafeArrayAccessData(a, &out))) {
        if (a) SafeArrayDestroy(a);
        GlobalUnlock(h);
        GlobalFree(h);
        return Report(-1, nullptr);
    }
    std::memcpy(out, d, static_cast<size_t>(size));
    SafeArrayUnaccessData(a);
    GlobalUnlock(h);
    GlobalFree(h);
    pRet->vt = VT_ARRAY | VT_UI1;
    pRet->parray = a;
    return S_OK;
}

HRESULT CYorlVector::ArraySize(VARIANT *pvMem, LONG *pRet) {
    if (!pRet) return E_POINTER;
    // Anything TakeBytes cannot read counts as 0 and is no error. Strings include their zero, so
    // "abc" answers 4.
    Bytes b;
    *pRet = TakeBytes(pvMem, &b) ? static_cast<LONG>(b.size) : 0;
    return S_OK;
}

// May be called with no feed running. It drops the kernel's status and does not end the busy
// state, so callers that are finished with loading call EndBusy themselves.
void CYorlVector::StopFeed() {
    if (m_feed) Y_VecStopFeedLoad(m_feed);
    m_feed = nullptr;
    m_readyState = 0;
}

HRESULT CYorlVector::StartFeedLoad(SHORT *pRet) {
    // An older feed still writes into m_vec, so it has to end before the drawing is freed. The
    // ready state then runs from 1, started, to 2, data fed, and back to 0 when the feed ends.
    StopFeed();
    m_feedBusy = true;
    Free();
    m_readyState = 1;
    const int status = Y_VecStartFeedLoad(&m_vec, &m_feed, nullptr, FormatRecord());
    if (status != 1) {
        m_feed = nullptr;
        m_readyState = 0;
        EndBusy();
    }
    return Report(status, pRet);
}

HRESULT CYorlVector::FeedLoad(VARIANT *pvMem, LONG lSize, SHORT *pRet) {
    if (!m_feed) return Report(-7, pRet);
    Bytes b;
    // Unusable bytes are refused without ending the feed, so the caller can go on with the next
    // block.
    if (!TakeBytes(pvMem, &b) || lSize < 1) return Reject(pRet);
    const size_t n = std::min(static_cast<size_t>(lSize), b.size);
    m_readyState = 2;
    const int status = Y_VecFeedLoad(m_feed, b.data, static_cast<uint32_t>(n));
    // A block the kernel refuses ends the feed for good; further calls answer -7 until a new
    // start.
    if (status != 1) {
        StopFeed();
        EndBusy();
    }
    return Report(status, pRet);
}

HRESULT CYorlVector::StopFeedLoad(SHORT *pRet) {
    // With no feed running the status stays 1, so the view is still refreshed and the busy state
    // ended.
    int status = 1;
    if (m_feed) {
        status = Y_VecStopFeedLoad(m_feed);
        m_feed = nullptr;
        m_readyState = 0;
    }
    if (status == 1) {
        Refresh();
        InternalReset();
        Repaint();
    }
    EndBusy();
    return Report(status, pRet);
}

HRESULT CYorlVector::get_PreferredLoadFormat(SHORT *p) {
    if (!p) return E_POINTER;
    const HRESULT hr = DesignRefused();
    if (FAILED(hr)) return hr;
    *p = static_cast<SHORT>(m_loadFormat.Format);
    return S_OK;
}
HRESULT CYorlVector::put_PreferredLoadFormat(SHORT v) {
    m_loadFormat.Format = v;
    Changed(111);
    return S_OK;
}

HRESULT CYorlVector::get_VectorDataPath(BSTR *p) {
    if (!p) return E_POINTER;
    *p = SysAllocString(m_path.Path().c_str());
    return S_OK;
}
HRESULT CYorlVector::put_VectorDataPath(BSTR v) {
    // Null counts as an empty path. Without a window the path is only stored and nothing is
    // loaded.
    m_path.SetPath(v ? v : u"");
    if (!Window()) return S_OK;
    Y_VecEmpty(&m_vec);
    // An empty path just clears the drawing. Otherwise the data comes in later through
    // OnDataAvailable, so success here says nothing about the load.
    if (!m_path.Path().empty()) m_path.Open();
    Refresh();
    Repaint();
    return S_OK;
}

// Blocks of the data path, on the control's thread: the first starts a feed
// of its own, each is fed, the last stops it.
void CYorlVector::OnDataAvailable(YxComDataPath *, const BYTE *data, size_t size, DWORD flags) {
    // First and last are tested apart, not as alternatives, because a short download can carry
    // both flags in one call and then runs through all three steps.
    if (flags & BSCF_FIRSTDATANOTIFICATION) {
        StopFeed();
        m_readyState = 1;
        m_feedBusy = true;
        Free();
        const int status = Y_VecStartFeedLoad(&m_vec, &m_feed, nullptr, FormatRecord());
        if (status != 1) {
            // With m_feed null the later blocks are passed over, and the last one still ends the
            // busy state.
            m_feed = nullptr;
            m_readyState = 0;
            _YorlVectorEventsFire::ReadyStateChange(Events(), 4);
            Report(status, nullptr);
        }
    }
    if (m_feed && size > 0) {
        m_readyState = 2;
        const int status = Y_VecFeedLoad(m_feed, data, static_cast<uint32_t>(size));
        if (status != 1) {
            StopFeed();
            EndBusy();
            _YorlVectorEventsFire::ReadyStateChange(Events(), 4);
            Report(status, nullptr);
            return;
        }
        _YorlVectorEventsFire::ReadyStateChange(Events(), 1);
    }
    if (flags & BSCF_LASTDATANOTIFICATION) {
        int status = 1;
        // State 4 is fired here only for a feed that is still running; one that failed earlier has
        // fired it already.
        if (m_feed) {
            status = Y_VecStopFeedLoad(m_feed);
            m_feed = nullptr;
            m_readyState = 0;
            _YorlVectorEventsFire::ReadyStateChange(Events(), 4);
        }
        if (status == 1) {
            Refresh();
            InternalReset();
            Repaint();
        }
        EndBusy();
        Report(status, nullptr);
    }
}

void CYorlVector::OnDataPathError(YxComDataPath *, HRESULT) {
    // Also right when the error comes before the first block, as StopFeed does nothing to a feed
    // that is not there.
    StopFeed();
    EndBusy();
    _YorlVectorEventsFire::ReadyStateChange(Events(), 4);
}

HRESULT CYorlVector::Free() {
    Announce(VECTOREVENT_FREE, VECTOREVENT_STATUS_BEFORE);
    // The lock is lifted and not put back: after Free the drawing is unlocked, whatever it was
    // before.
    Y_VecSetLocked(&m_vec, 0);
    if (Y_VecEmpty(&m_vec) != 1) {
        // a locked layer keeps its objects through an empty: free it whole,
        // so that a load never merges into what was there
        Y_VecFree(&m_vec);
        // Y_VecFree drops more than the objects, so a control that had its window attached
        // attaches it again and refreshes the drawing's settings.
        if (m_attached) {
            AttachWindow();
            Refresh();
        }
    }
    if (Window() && m_autoRepaint) {
        UpdateScrollBars();
        Repaint();
    }
    Announce(VECTOREVENT_FREE, VECTOREVENT_STATUS_AFTER);
    return S_OK;
}

// Unlike Free, this leaves the lock alone, announces nothing and has no fallback: the caller gets
// the kernel's status.
HRESULT CYorlVector::Empty(SHORT *pRet) { return Report(Y_VecEmpty(&m_vec), pRet); }
HRESULT CYorlVector::IsEmpty(VARIANT_BOOL *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = Y_VecIsEmpty(&m_vec) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlVector::get_Locked(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    const HRESULT hr = DesignRefused();
    if (FAILED(hr)) return hr;
    *p = Y_VecIsLocked(&m_vec) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlVector::put_Locked(VARIANT_BOOL v) { return Report(Y_VecSetLocked(&m_vec, v), nullptr); }
HRESULT CYorlVector::Is3D(VARIANT_BOOL *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = Y_VecIs3D(&m_vec) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace yxvector
