// Data objects over global memory, CF_HDROP file lists, and drop targets
// registered per window (driven by the test-side drag).
#include "comutil.h"

#include <yx/yxcomctl.h>

#include <yxplat_testing.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

using namespace yx::com;

YXPLAT_API void ReleaseStgMedium(STGMEDIUM *m) {
    if (!m) return;
    // With pUnkForRelease set, that object owns the storage, so only it is released and the handle
    // is left alone. Otherwise tymed decides how the storage is freed.
    if (m->pUnkForRelease) {
        m->pUnkForRelease->Release();
    } else {
        switch (m->tymed) {
        case TYMED_HGLOBAL: GlobalFree(m->hGlobal); break;
        case TYMED_FILE: CoTaskMemFree(m->lpszFileName); break;
        case TYMED_ISTREAM:
            if (m->pstm) m->pstm->Release();
            break;
        case TYMED_ISTORAGE:
            if (m->pstg) m->pstg->Release();
            break;
        default: break;
        }
    }
    // The cleared medium has a tymed of zero, so releasing it a second time falls into the default
    // case and does nothing.
    std::memset(m, 0, sizeof *m);
}

namespace {

HGLOBAL CopyGlobal(HGLOBAL h) {
    const size_t n = GlobalSize(h);
    // An empty source still gets a block of one byte, so that a null result means only that memory
    // ran out.
    HGLOBAL c = GlobalAlloc(GMEM_MOVEABLE, n ? n : 1);
    if (!c) return nullptr;
    const void *src = GlobalLock(h);
    void *dst = GlobalLock(c);
    if (src && dst && n) std::memcpy(dst, src, n);
    GlobalUnlock(c);
    GlobalUnlock(h);
    return c;
}

// The formats a data object held when it was asked, in format order.
class FormatEnum final : public YxComObjectRoot, public IEnumFORMATETC {
public:
    static constexpr bool kAggregatable = false;
    FormatEnum(IUnknown *outer, std::vector<FORMATETC> f, size_t pos)
        : YxComObjectRoot(outer), m_formats(std::move(f)), m_pos(pos) {}
    YX_COM_IUNKNOWN
    HRESULT Next(ULONG n, FORMATETC *out, ULONG *fetched) override {
        // fetched may be null only when at most one element is asked for; with more, the caller
        // could not tell how many arrived.
        if (!out || (n > 1 && !fetched)) return E_POINTER;
        ULONG k = 0;
        // With three formats and the position at 2, a request for two copies one, sets *fetched to
        // 1 and returns S_FALSE.
        for (; k < n && m_pos < m_formats.size(); ++k) out[k] = m_formats[m_pos++];
        if (fetched) *fetched = k;
        return k == n ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG n) override {
        const size_t left = m_formats.size() - m_pos;
        // The step is cut to what is left, so m_pos cannot pass the end: skipping 5 from position
        // 1 of 3 stops at 3 and returns S_FALSE.
        m_pos += std::min<size_t>(n, left);
        return n <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override { return m_pos = 0, S_OK; }
    HRESULT Clone(IEnumFORMATETC **pp) override {
        // The clone gets its own copy of the list and starts at the present position, after which
        // the two move independently.
        return YxComCreate<FormatEnum>(nullptr, IID_IEnumFORMATETC, reinterpret_cast<void **>(pp), m_formats, m_pos);
    }

protected:
    void *QueryItf(const IID &iid) override {
        return iid == IID_IEnumFORMATETC ? static_cast<IEnumFORMATETC *>(this) : nullptr;
    }

private:
    std::vector<FORMATETC> m_formats;
    size_t m_pos;
};

class DataObject final : public YxComObjectRoot, public IDataObject {
public:
    static constexpr bool kAggregatable = false;
    explicit DataObject(IUnknown *outer) : YxComObjectRoot(outer) {}
    ~DataObject() override {
        for (auto &[f, h] : m_data) GlobalFree(h);
    }
    YX_COM_IUNKNOWN
    HRESULT GetData(FORMATETC *f, STGMEDIUM *m) override {
        if (!f || !m) return E_INVALIDARG;
        // Cleared before the checks, so a caller that releases the medium after a failure frees
        // nothing.
        std::memset(m, 0, sizeof *m);
        if (HRESULT hr = QueryGetData(f); hr != S_OK) return hr;
        m->tymed = TYMED_HGLOBAL;
        // QueryGetData has shown that the key exists, so the lookup cannot insert an empty entry.
        // The caller gets a copy and may free it without touching the stored block.
        m->hGlobal = CopyGlobal(m_data[f->cfFormat]);
        return m->hGlobal ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetDataHere(FORMATETC *, STGMEDIUM *) override { return DV_E_TYMED; }
    HRESULT QueryGetData(FORMATETC *f) override {
        if (!f) return E_INVALIDARG;
        // The format is checked before the medium, so the error tells an absent format from one
        // that is present but wanted in another medium. Aspect and index are not looked at.
        if (!m_data.count(f->cfFormat)) return DV_E_FORMATETC;
        if (!(f->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
        return S_OK;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC *, FORMATETC *out) override {
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetData(FORMATETC *f, STGMEDIUM *m, BOOL release) override {
        if (!f || !m) return E_INVALIDARG;
        if (m->tymed != TYMED_HGLOBAL || !m->hGlobal) return DV_E_TYMED;
        // The copy is made before the slot is touched, so when memory runs out the old data for
        // this format stays in place. The caller's medium is released only on success and only if
        // it asked for that.
        HGLOBAL h = CopyGlobal(m->hGlobal);
        if (!h) return E_OUTOFMEMORY;
        auto &slot = m_data[f->cfFormat];
        if (slot) GlobalFree(slot);
        slot = h;
        if (release) ReleaseStgMedium(m);
        return S_OK;
    }
    HRESULT EnumFormatEtc(DWORD dir, IEnumFORMATETC **pp) override {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        if (dir != DATADIR_GET) return E_NOTIMPL;
        std::vector<FORMATETC> f;
        // The list is a snapshot: formats set later do not show up in an enumerator already handed
        // out. The map keeps them in order of format number.
        for (auto &[cf, h] : m_data) f.push_back(FORMATETC{cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
        return YxComCreate<FormatEnum>(nullptr, IID_IEnumFORMATETC, reinterpret_cast<void **>(pp), std::move(f),
                                       size_t{0});
    }
    HRESULT DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA **pp) override {
        if (pp) *pp = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }

protected:
    void *QueryItf(const IID &iid) override { return iid == IID_IDataObject ? static_cast<IDataObject *>(this) : nullptr; }

private:
    // Each handle is a private copy owned by this map; SetData frees the one it replaces, and the
    // destructor frees the rest.
    std::map<CLIPFORMAT, HGLOBAL> m_data;
};

// The names of a DROPFILES block, checked against the block's size.
bool DropNames(HDROP h, std::vector<std::string> *names) {
    const size_t size = GlobalSize(h);
    if (size < sizeof(DROPFILES)) return false;
    const auto *p = static_cast<const uint8_t *>(GlobalLock(h));
    if (!p) return false;
    DROPFILES df;
    std::memcpy(&df, p, sizeof df);
    // The list must start behind the header and inside the block, or the loop below does not run
    // at all.
    bool ok = df.pFiles >= sizeof(DROPFILES) && df.pFiles < size;
    // An empty name ends the list. For "/a", "/b" and the closing null, two names are stored and
    // the third, empty one stops the loop with ok still true. Running out of block first gives
    // false, even if names were already stored, so callers must drop them.
    for (size_t at = df.pFiles; ok;) {
        if (df.fWide) {
            std::u16string n;
            for (;; at += 2) {
                if (at + 2 > size) {
                    ok = false;
                    break;
                }
                char16_t c;
                // Copied by bytes because pFiles comes from the block and need not be even.
                std::memcpy(&c, p + at, 2);
                if (!c) break;
                n.push_back(c);
            }
            if (!ok || n.empty()) break;
            at += 2;
            names->push_back(Utf8(n.data(), n.size()));
        } else {
            std::string n;
            for (;; ++at) {
                if (at >= size) {
                    ok = false;
                    break;
                }
                if (!p[at]) break;
                n.push_back(static_cast<char>(p[at]));
            }
            if (!ok || n.empty()) break;
            ++at;
            names->push_back(n);
        }
    }
    GlobalUnlock(h);
    return ok;
}

// A DROPFILES block with wide names; null when out of memory.
HDROP MakeDrop(const char *const *files, int n, LONG x, LONG y) {
    std::u16string list;
    // Each name brings its own terminator and one more closes the list: "/a" and "/bc" take 3 + 4
    // + 1 = 8 units, or 16 bytes. A null entry becomes an empty name, which DropNames takes as the
    // end of the list.
    for (int i = 0; i < n; ++i) list += Utf16(files[i] ? files[i] : "") + u'\0';
    list += u'\0';
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size() * 2);
    auto *p = h ? static_cast<uint8_t *>(GlobalLock(h)) : nullptr;
    if (!p) {
        if (h) GlobalFree(h);
        return nullptr;
    }
    DROPFILES df = {sizeof(DROPFILES), {x, y}, FALSE, TRUE};
    std::memcpy(p, &df, sizeof df);
    std::memcpy(p + sizeof df, list.data(), list.size() * 2);
    GlobalUnlock(h);
    return h;
}

std::mutex g_dropLock;
// Made on first use and not destroyed at exit. Callers hold g_dropLock for as long as they use the
// map or an iterator into it.
std::map<HWND, IDropTarget *> &Targets() {
    static auto *m = new std::map<HWND, IDropTarget *>;
    return *m;
}

} // namespace

YXPLAT_API HRESULT YxComCreateDataObject(IDataObject **pp) {
    return YxComCreate<DataObject>(nullptr, IID_IDataObject, reinterpret_cast<void **>(pp));
}

YXPLAT_API UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
    std::vector<std::string> names;
    if (!DropNames(hDrop, &names)) return 0;
    // This index asks for the number of files and not for a name.
    if (iFile == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
    if (iFile >= names.size()) return 0;
    const std::string &n = names[iFile];
    if (!lpszFile) return static_cast<UINT>(n.size());
    if (!cch) return 0;
    // cch includes the terminator: a name of 5 bytes with cch 4 gives 3 bytes and a null, and
    // returns 3. A null buffer returned the full length, 5, above.
    const size_t k = std::min<size_t>(n.size(), cch - 1);
    std::memcpy(lpszFile, n.data(), k);
    lpszFile[k] = 0;
    return static_cast<UINT>(k);
}

YXPLAT_API UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPOLESTR lpszFile, UINT cch) {
    std::vector<std::string> names;
    if (!DropNames(hDrop, &names)) return 0;
    if (iFile == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
    if (iFile >= names.size()) return 0;
    const std::u16string n = Utf16(names[iFile]);
    if (!lpszFile) return static_cast<UINT>(n.size());
    if (!cch) return 0;
    // Same cut as in DragQueryFileA, but counted in UTF-16 units, hence the doubled byte count in
    // the copy.
    const size_t k = std::min<size_t>(n.size(), cch - 1);
    std::memcpy(lpszFile, n.data(), k * 2);
    lpszFile[k] = 0;
    return static_cast<UINT>(k);
}

YXPLAT_API void DragFinish(HDROP hDrop) { GlobalFree(hDrop); }

YXPLAT_API HRESULT RegisterDragDrop(HWND hwnd, IDropTarget *target) {
    if (!target) return E_INVALIDARG;
    if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
    std::lock_guard<std::mutex> g(g_dropLock);
    // A new window gets a null slot here, which is filled before the lock is dropped. The argument
    // checks come first so that a refused call leaves no entry behind.
    auto &slot = Targets()[hwnd];
    if (slot) return DRAGDROP_E_ALREADYREGISTERED;
    target->AddRef();
    slot = target;
    return S_OK;
}

YXPLAT_API HRESULT RevokeDragDrop(HWND hwnd) {
    IDropTarget *t = nullptr;
    {
        std::lock_guard<std::mutex> g(g_dropLock);
        auto it = Targets().find(hwnd);
        if (it == Targets().end()) return DRAGDROP_E_NOTREGISTERED;
        t = it->second;
        Targets().erase(it);
    }
    // Released outside the lock: this may be the last reference, and a target that registers or
    // revokes in its destructor would otherwise block on the mutex its own thread holds.
    t->Release();
    return S_OK;
}

YXPLAT_API HRESULT YxTestDragFiles(HWND hwnd, const char *const *files, int n, LONG x, LONG y, DWORD keys,
                                   DWORD *effect) {
    IDropTarget *t = nullptr;
    {
        std::lock_guard<std::mutex> g(g_dropLock);
        auto it = Targets().find(hwnd);
        if (it == Targets().end()) return DRAGDROP_E_NOTREGISTERED;
        t = it->second;
        // The extra reference is taken under the lock, so a revoke during the drag cannot destroy
        // the target between the calls below.
        t->AddRef();
    }
    HGLOBAL h = MakeDrop(files, n, x, y);
    IDataObject *data = nullptr;
    HRESULT hr = YxComCreateDataObject(&data);
    if (SUCCEEDED(hr)) {
        FORMATETC f = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m = {};
        m.tymed = TYMED_HGLOBAL;
        m.hGlobal = h;
        // TRUE hands the block over to the data object once it has been copied. If MakeDrop
        // failed, the handle is null and SetData answers DV_E_TYMED, so the target is not called.
        hr = data->SetData(&f, &m, TRUE);
    } else {
        GlobalFree(h);
    }
    DWORD e = effect ? *effect : DROPEFFECT_COPY;
    const POINTL pt = {x, y};
    if (SUCCEEDED(hr)) {
        // Each call overwrites e with the target's choice, so the offer is put back before the
        // next one. With copy and link offered (1 | 4 = 5), a DragEnter that answers 1 is still
        // followed by a DragOver that sees 5.
        DWORD offered = e;
        hr = t->DragEnter(data, keys, pt, &e);
        if (SUCCEEDED(hr)) {
            e = offered;
            hr = t->DragOver(keys, pt, &e);
        }
        // The answer of the last DragOver decides between a drop and a leave.
        if (SUCCEEDED(hr) && e != DROPEFFECT_NONE) {
            e = offered;
            hr = t->Drop(data, keys, pt, &e);
        } else {
            t->DragLeave();
        }
    }
    if (data) data->Release();
    t->Release();
    if (effect) *effect = e;
    return hr;
}

YXPLAT_API void DragAcceptFiles(HWND hWnd, BOOL fAccept) {
    const LONG_PTR ex = GetWindowLongPtrA(hWnd, GWL_EXSTYLE);
    if (!IsWindow(hWnd)) return;
    // Only the one style bit changes; the others are written back as read.
    SetWindowLongPtrA(hWnd, GWL_EXSTYLE, fAccept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~LONG_PTR(WS_EX_ACCEPTFILES)));
}

YXPLAT_API HWND YxTestDropFiles(HWND hWnd, const char *const *files, int n, int x, int y) {
    if (!IsWindow(hWnd) || !files || n <= 0) return nullptr;
    POINT pt{x, y};
    ClientToScreen(hWnd, &pt);
    HWND target = hWnd;
    // Walks from the window up through its parents to the first one that accepts files. A window
    // without WS_CHILD ends the search, and the depth limit bounds it.
    for (int depth = 0; target && depth < 64; ++depth) {
        if (GetWindowLongPtrA(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) break;
        if (!(GetWindowLongPtrA(target, GWL_STYLE) & WS_CHILD)) return nullptr;
        target = GetParent(target);
    }
    // The loop can also end at a missing parent or at the limit, so acceptance is checked once
    // more.
    if (!target || !(GetWindowLongPtrA(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) return nullptr;
    // The point went to screen coordinates first because the accepting window may be an ancestor
    // with another origin.
    ScreenToClient(target, &pt);
    HDROP h = MakeDrop(files, n, pt.x, pt.y);
    if (!h) return nullptr;
    // Once posted, the block belongs to the receiver, which frees it with DragFinish. Only a
    // failed post leaves it to be freed here.
    if (!PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(h), 0)) {
        GlobalFree(h);
        return nullptr;
    }
    return target;
}
