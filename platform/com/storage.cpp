// Structured storage over the compound-file format. A document is read
// whole when opened; a writable one is written whole when its root storage
// is committed and again, if changed since, when the last object of it goes.
#include "compound_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "comutil.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace yx::plat::cfb;

namespace {

using yx::com::Utf8;

// Accepts 1 to 31 UTF-16 units without the four separators; a name of 32 units is refused. Null
// and empty names fail here too, so callers can test a name before passing it to Find.
bool ValidName(LPCOLESTR n) {
    if (!n || !*n) return false;
    size_t len = 0;
    for (; n[len]; ++len)
        if (n[len] == u'/' || n[len] == u'\\' || n[len] == u':' || n[len] == u'!') return false;
    return len <= 31;
}

// Set by YxStorageFailNextWrite and used up by the next Doc::Save, whichever document that belongs
// to.
std::atomic<bool> g_failNextWrite{false};

// Files open in this process, by absolute path, with their modes: share
// modes hold between the opens of one process.
std::mutex g_openMutex;
// Callers must hold g_openMutex, as Register and Unregister do. A path has one entry for each open
// document, so the same key can occur several times.
std::multimap<std::string, DWORD> &OpenFiles() { // never destroyed: used by library destructors
    static auto *m = new std::multimap<std::string, DWORD>;
    return *m;
}

// Reading has no bit of its own in the STGM values, so a mode counts as read-only when neither
// write bit is set.
bool Writes(DWORD mode) { return (mode & (STGM_WRITE | STGM_READWRITE)) != 0; }

// The test is symmetric: an exclusive open on either side refuses the other, and a side that
// denies writing refuses a writer on the other. Two readers that both deny writing can share the
// file; a reader that denies writing and a writer cannot.
bool Conflicts(DWORD held, DWORD wanted) {
    if ((held | wanted) & STGM_SHARE_EXCLUSIVE) return true;
    return ((held & STGM_SHARE_DENY_WRITE) && Writes(wanted)) || ((wanted & STGM_SHARE_DENY_WRITE) && Writes(held));
}

// The absolute path of a file that may not exist yet (its folder must).
std::string AbsolutePath(const std::string &path) {
    // Just the folder is resolved, since realpath fails for a file that does not exist. "a.doc" is
    // looked up in ".", and "/a.doc" in "/", where no second slash is added. The result is empty
    // when the folder cannot be resolved.
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    char *real = realpath(dir.c_str(), nullptr);
    if (!real) return {};
    std::string r = real;
    std::free(real);
    return (r == "/" ? r : r + "/") + base;
}

// A document kept in a file (written through a temporary file renamed
// over it) or in a byte array.
struct Doc {
    // Empty for a document kept in a byte array, which is written through bytes instead.
    std::string path;
    std::string openKey; // in OpenFiles() while the document lives
    DWORD openMode = 0;
    // The document owns one reference, taken by the function that sets this and dropped in the
    // destructor.
    ILockBytes *bytes = nullptr; // held
    Node root;
    bool writable = false;
    // Set by each change to the tree and cleared by a successful Save, so the destructor knows
    // whether a write is still due.
    bool dirty = false;
    // Enters the document in the process-wide list, or refuses it if its mode conflicts with an
    // open already there. The check and the entry happen under one lock, so two conflicting opens
    // cannot both pass. On failure openKey stays empty, and the destructor then removes nothing
    // that belongs to another document.
    HRESULT Register(DWORD mode) {
        std::string key = AbsolutePath(path);
        if (key.empty()) return STG_E_PATHNOTFOUND;
        std::lock_guard<std::mutex> lock(g_openMutex);
        auto range = OpenFiles().equal_range(key);
        for (auto it = range.first; it != range.second; ++it)
            if (Conflicts(it->second, mode)) return STG_E_SHAREVIOLATION;
        OpenFiles().emplace(key, mode);
        openKey = std::move(key);
        openMode = mode;
        return S_OK;
    }
    void Unregister() {
        if (openKey.empty()) return;
        std::lock_guard<std::mutex> lock(g_openMutex);
        auto range = OpenFiles().equal_range(openKey);
        // Entries with the same path and mode are interchangeable, so removing one of them is
        // enough; the others stand for documents still open.
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == openMode) {
                OpenFiles().erase(it);
                break;
            }
        openKey.clear();
    }
    // Writes the whole tree, not just what changed. dirty is cleared at the very end, so after a
    // failed commit the destructor tries once more.
    HRESULT Save() {
        // exchange reads and clears the flag in one step, so a single request fails exactly one
        // write.
        if (g_failNextWrite.exchange(false)) return STG_E_WRITEFAULT;
        const std::vector<uint8_t> data = Serialize(root);
        if (bytes) {
            // WriteAt takes a 32-bit count and the document is written in one call, so a larger
            // one cannot be passed on.
            if (data.size() > 0xFFFFFFFFu) return STG_E_WRITEFAULT;
            ULARGE_INTEGER size;
            size.QuadPart = data.size();
            ULARGE_INTEGER zero{};
            ULONG written = 0;
            // The size is set first, so that no bytes of a longer earlier document remain behind
            // the new one. A short write counts as a failure.
            if (FAILED(bytes->SetSize(size)) ||
                FAILED(bytes->WriteAt(zero, data.data(), static_cast<ULONG>(data.size()), &written)) ||
                written != data.size())
                return STG_E_WRITEFAULT;
        } else if (!yx::com::SaveFileAtomic(path, std::string(data.begin(), data.end()))) {
            return STG_E_WRITEFAULT;
        }
        dirty = false;
        return S_OK;
    }
    // The last object of the document goes: a pending write is made now and
    // its outcome left in the last error, as Release cannot answer it.
    ~Doc() {
        // The order matters: Save still needs bytes, and the path stays registered until the write
        // is over, so no conflicting open in this process can come in between. The last error is
        // left alone when nothing was pending.
        if (writable && dirty) SetLastError(FAILED(Save()) ? ERROR_WRITE_FAULT : ERROR_SUCCESS);
        if (bytes) bytes->Release();
        Unregister();
    }
};

// The copy comes from CoTaskMemAlloc because callers release names with CoTaskMemFree. The result
// is null when memory runs out.
OLECHAR *CopyName(const std::u16string &n) {
    auto *p = static_cast<OLECHAR *>(CoTaskMemAlloc((n.size() + 1) * sizeof(OLECHAR)));
    if (p) {
        std::memcpy(p, n.data(), n.size() * sizeof(OLECHAR));
        p[n.size()] = 0;
    }
    return p;
}

// With STATFLAG_NONAME no name is allocated; otherwise the receiver of st must free pwcsName.
// Fields not set below, such as the times, stay zero.
void FillStat(const Node &n, STATSTG *st, DWORD flag, DWORD mode) {
    std::memset(st, 0, sizeof *st);
    st->pwcsName = flag & STATFLAG_NONAME ? nullptr : CopyName(n.name);
    st->type = static_cast<DWORD>(n.type);
    st->cbSize.QuadPart = n.data.size();
    st->grfMode = mode;
    st->clsid = n.clsid;
}

// IStream::CopyTo for any two streams, in chunks.
HRESULT CopyStream(IStream *from, IStream *to, ULARGE_INTEGER cb, ULARGE_INTEGER *pcbRead, ULARGE_INTEGER *pcbWritten) {
    if (!to) return STG_E_INVALIDPOINTER;
    uint64_t left = cb.QuadPart, read = 0, written = 0;
    // At most 65536 bytes go through memory at a time, whatever cb asks for. A cb larger than the
    // source is allowed and copies up to its end.
    std::vector<uint8_t> buf(65536);
    HRESULT hr = S_OK;
    while (left) {
        ULONG n = 0, w = 0;
        hr = from->Read(buf.data(), static_cast<ULONG>(std::min<uint64_t>(left, buf.size())), &n);
        // A read of 0 bytes is the end of the source and no error: the call succeeds, and the
        // caller sees the shorter count in pcbRead.
        if (FAILED(hr) || n == 0) break;
        read += n;
        hr = to->Write(buf.data(), n, &w);
        written += w;
        if (FAILED(hr)) break;
        left -= n;
    }
    // The counts are reported after a failure too, so the caller can tell how far the copy came.
    if (pcbRead) pcbRead->QuadPart = read;
    if (pcbWritten) pcbWritten->QuadPart = written;
    return FAILED(hr) ? hr : S_OK;
}

// Reference counting shared by the objects below. An object starts with the one reference that
// belongs to its creator, which is why they are handed out straight from new without AddRef.
template <class Base> class Object : public Base {
public:
    // The default answers no interface at all. MemStream and MemBytes override it; Stream does
    // not, so GetHGlobalFromStream refuses a stream of a document file.
    HRESULT QueryInterface(const IID &, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The count is kept in a local because the object, and m_refs with it, is gone after
        // delete.
        const ULONG n = --m_refs;
        if (!n) delete this;
        return n;
    }
    // Must be virtual, as Release deletes through this base and derived classes have members to
    // destroy.
    virtual ~Object() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

// A read and write position over the data of one node. The shared Doc keeps the document alive, so
// a stream can outlast the storage it was opened from, and the pending write waits until the last
// such object is released.
class Stream final : public Object<IStream> {
public:
    Stream(std::shared_ptr<Doc> d, Node *n, DWORD mode) : m_doc(std::move(d)), m_node(n), m_mode(mode) {}
    HRESULT Read(void *pv, ULONG cb, ULONG *pcbRead) override {
        if (!pv) return STG_E_INVALIDFUNCTION;
        const auto &d = m_node->data;
        // Reading at or past the end gives 0 bytes and still S_OK. With 10 bytes of data, position
        // 8 and cb 5, n is 2.
        const uint64_t n = m_pos >= d.size() ? 0 : std::min<uint64_t>(cb, d.size() - m_pos);
        if (n) std::memcpy(pv, d.data() + m_pos, n);
        m_pos += n;
        if (pcbRead) *pcbRead = static_cast<ULONG>(n);
        return S_OK;
    }
    HRESULT Write(const void *pv, ULONG cb, ULONG *pcbWritten) override {
        if (!m_doc->writable) return STG_E_ACCESSDENIED;
        if (!pv && cb) return STG_E_INVALIDFUNCTION;
        auto &d = m_node->data;
        // Writing past the end grows the data, and the gap is filled with zeros: with 10 bytes of
        // data, 4 bytes written at position 12 make 16, and bytes 10 and 11 are zero.
        if (m_pos + cb > d.size()) d.resize(m_pos + cb);
        if (cb) std::memcpy(d.data() + m_pos, pv, cb);
        m_pos += cb;
        // Nothing reaches the file here; the flag makes a later Storage::Commit or the end of the
        // document write it.
        m_doc->dirty = true;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER *pNew) override {
        int64_t base = origin == STREAM_SEEK_SET ? 0
                       : origin == STREAM_SEEK_CUR ? static_cast<int64_t>(m_pos)
                       : origin == STREAM_SEEK_END ? static_cast<int64_t>(m_node->data.size())
                                                   : -1;
        // An unknown origin gives base -1 and is refused together with targets before the start.
        // Positions past the end are accepted; the data grows when something is written there.
        if (base < 0 || base + move.QuadPart < 0) return STG_E_INVALIDFUNCTION;
        m_pos = static_cast<uint64_t>(base + move.QuadPart);
        if (pNew) pNew->QuadPart = m_pos;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER size) override {
        if (!m_doc->writable) return STG_E_ACCESSDENIED;
        // Cuts the data or extends it with zeros. The position is not moved, so it may lie past
        // the new end.
        m_node->data.resize(size.QuadPart);
        m_doc->dirty = true;
        return S_OK;
    }
    HRESULT CopyTo(IStream *to, ULARGE_INTEGER cb, ULARGE_INTEGER *pcbRead, ULARGE_INTEGER *pcbWritten) override {
        return CopyStream(this, to, cb, pcbRead, pcbWritten);
    }
    // Writes are already in the shared tree, so a stream has nothing of its own to commit; saving
    // is left to the storage.
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG *st, DWORD flag) override {
        if (!st) return STG_E_INVALIDFUNCTION;
        FillStat(*m_node, st, flag, m_mode);
        return S_OK;
    }
    HRESULT Clone(IStream **pp) override {
        if (!pp) return STG_E_INVALIDFUNCTION;
        // The clone works on the same node, so each sees the other's writes, but the two positions
        // move independently from here on.
        auto *c = new Stream(m_doc, m_node, m_mode);
        c->m_pos = m_pos;
        *pp = c;
        return S_OK;
    }

private:
    std::shared_ptr<Doc> m_doc;
    Node *m_node;
    DWORD m_mode;
    uint64_t m_pos = 0;
};

// Walks over a list taken when the enumerator was made, so elements added or removed later do not
// show. It owns the names in m_items and frees them at its end.
class Enum final : public Object<IEnumSTATSTG> {
public:
    explicit Enum(std::vector<STATSTG> items) : m_items(std::move(items)) {}
    ~Enum() override {
        for (auto &s : m_items) CoTaskMemFree(s.pwcsName);
    }
    HRESULT Next(ULONG celt, STATSTG *out, ULONG *pFetched) override {
        ULONG n = 0;
        for (; n < celt && m_next < m_items.size(); ++n, ++m_next) {
            out[n] = m_items[m_next];
            // Each caller gets its own copy of the name to free, since the one in m_items is
            // needed again after Reset and for Clone.
            out[n].pwcsName = m_items[m_next].pwcsName ? CopyName(m_items[m_next].pwcsName) : nullptr;
        }
        if (pFetched) *pFetched = n;
        // With 5 items and celt 3, the first call returns 3 with S_OK and the second returns 2
        // with S_FALSE. The items of a short batch are valid and must still be used and freed.
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        m_next = 0;
        return S_OK;
    }
    HRESULT Skip(ULONG n) override {
        m_next = std::min(m_items.size(), m_next + n);
        return m_next < m_items.size() ? S_OK : S_FALSE;
    }
    HRESULT Clone(IEnumSTATSTG **pp) override {
        if (!pp) return STG_E_INVALIDPOINTER;
        std::vector<STATSTG> copy = m_items;
        // Copying the vector copies just the name pointers. Without names of its own, the clone's
        // destructor would free those of this enumerator again.
        for (auto &c : copy) c.pwcsName = c.pwcsName ? CopyName(c.pwcsName) : nullptr;
        auto *e = new Enum(std::move(copy));
        e->m_next = m_next;
        *pp = e;
        return S_OK;
    }

private:
    std::vector<STATSTG> m_items;
    size_t m_next = 0;
};

// One directory node of the document. Storages and streams opened from it share the same Doc and
// point into the same tree, so a change made through one object is seen by the others without a
// commit.
class Storage final : public Object<IStorage> {
public:
    Storage(std::shared_ptr<Doc> d, Node *n, DWORD mode) : m_doc(std::move(d)), m_node(n), m_mode(mode) {}

    HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStream **pp) override {
        Node *n;
        if (HRESULT hr = Create(name, mode, STGTY_STREAM, &n); FAILED(hr)) return hr;
        *pp = new Stream(m_doc, n, mode);
        return S_OK;
    }
    HRESULT OpenStream(LPCOLESTR name, void *, DWORD mode, DWORD, IStream **pp) override {
        if (!pp) return STG_E_INVALIDFUNCTION;
        *pp = nullptr;
        // The name is tested before Find sees it, so a null or malformed name is reported as not
        // found, as is an element of the other type.
        Node *n = ValidName(name) ? m_node->Find(name) : nullptr;
        if (!n || n->type != STGTY_STREAM) return STG_E_FILENOTFOUND;
        // Whether writing is possible was settled when the document was opened; asking for more
        // here cannot widen it.
        if ((mode & (STGM_WRITE | STGM_READWRITE)) && !m_doc->writable) return STG_E_ACCESSDENIED;
        *pp = new Stream(m_doc, n, mode);
        return S_OK;
    }
    HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStorage **pp) override {
        Node *n;
        if (HRESULT hr = Create(name, mode, STGTY_STORAGE, &n); FAILED(hr)) return hr;
        *pp = new Storage(m_doc, n, mode);
        return S_OK;
    }
    HRESULT OpenStorage(LPCOLESTR name, IStorage *, DWORD mode, SNB, DWORD, IStorage **pp) override {
        if (!pp) return STG_E_INVALIDFUNCTION;
        *pp = nullptr;
        Node *n = ValidName(name) ? m_node->Find(name) : nullptr;
        if (!n || n->type != STGTY_STORAGE) return STG_E_FILENOTFOUND;
        if ((mode & (STGM_WRITE | STGM_READWRITE)) && !m_doc->writable) return STG_E_ACCESSDENIED;
        *pp = new Storage(m_doc, n, mode);
        return S_OK;
    }
    HRESULT EnumElements(DWORD, void *, DWORD, IEnumSTATSTG **pp) override {
        if (!pp) return STG_E_INVALIDFUNCTION;
        // directory order, new elements among the others
        std::vector<const Node *> kids;
        for (const auto &c : m_node->children) kids.push_back(c.get());
        std::stable_sort(kids.begin(), kids.end(),
                         [](const Node *a, const Node *b) { return CompareNames(a->name, b->name) < 0; });
        std::vector<STATSTG> items;
        for (const Node *c : kids) {
            STATSTG st;
            // The names allocated here pass to the Enum with the list, and its destructor frees
            // them.
            FillStat(*c, &st, STATFLAG_DEFAULT, 0);
            items.push_back(st);
        }
        *pp = new Enum(std::move(items));
        return S_OK;
    }
    HRESULT DestroyElement(LPCOLESTR name) override {
        if (!m_doc->writable) return STG_E_ACCESSDENIED;
        auto &kids = m_node->children;
        for (auto it = kids.begin(); it != kids.end(); ++it)
            if (ValidName(name) && CompareNames((*it)->name, name) == 0) {
                // The list owns its nodes, so erasing an element also destroys what is stored
                // below it.
                kids.erase(it);
                m_doc->dirty = true;
                return S_OK;
            }
        return STG_E_FILENOTFOUND;
    }
    HRESULT CopyTo(DWORD, const IID *, SNB, IStorage *) override { return STG_E_INVALIDFUNCTION; }
    HRESULT MoveElementTo(LPCOLESTR, IStorage *, LPCOLESTR, DWORD) override { return STG_E_INVALIDFUNCTION; }
    // Any storage of the document saves all of it, nested ones included, because Save serializes
    // from the root. The write happens even if nothing has changed; for a read-only document the
    // call succeeds and does nothing.
    HRESULT Commit(DWORD) override { return m_doc->writable ? m_doc->Save() : S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT RenameElement(LPCOLESTR from, LPCOLESTR to) override {
        if (!m_doc->writable) return STG_E_ACCESSDENIED;
        if (!ValidName(from) || !ValidName(to)) return STG_E_INVALIDNAME;
        Node *n = m_node->Find(from);
        if (!n) return STG_E_FILENOTFOUND;
        // Names must stay unique within a storage, because elements are looked up by name.
        if (m_node->Find(to)) return STG_E_FILEALREADYEXISTS;
        n->name = to;
        m_doc->dirty = true;
        return S_OK;
    }
    // Times are accepted and dropped; FillStat reports them as zero.
    HRESULT SetElementTimes(LPCOLESTR, const FILETIME *, const FILETIME *, const FILETIME *) override { return S_OK; }
    HRESULT SetClass(const CLSID &clsid) override {
        if (!m_doc->writable) return STG_E_ACCESSDENIED;
        m_node->clsid = clsid;
        m_doc->dirty = true;
        return S_OK;
    }
    HRESULT SetStateBits(DWORD, DWORD) override { return S_OK; }
    HRESULT Stat(STATSTG *st, DWORD flag) override {
        if (!st) return STG_E_INVALIDFUNCTION;
        FillStat(*m_node, st, flag, m_mode);
        return S_OK;
    }

private:
    // Shared by CreateStream and CreateStorage. An existing element of that name is an error
    // unless mode has STGM_CREATE; then it is removed first, whatever its type, so that two
    // elements never share the name.
    HRESULT Create(LPCOLESTR name, DWORD mode, int type, Node **out) {
        if (!m_doc->writable) return STG_E_ACCESSDENIED;
        if (!ValidName(name)) return STG_E_INVALIDNAME;
        if (Node *old = m_node->Find(name)) {
            if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
            DestroyElement(name);
            (void)old;
        }
        auto n = std::make_unique<Node>();
        n->name = name;
        n->type = type;
        *out = n.get();
        m_node->children.push_back(std::move(n));
        m_doc->dirty = true;
        return S_OK;
    }
    std::shared_ptr<Doc> m_doc;
    Node *m_node;
    DWORD m_mode;
};

} // namespace

// A request for 0 bytes still gets a block, so null means failure alone. The block comes from
// malloc, which is why CoTaskMemFree can hand it to free.
YXPLAT_API void *CoTaskMemAlloc(size_t cb) { return std::malloc(cb ? cb : 1); }
YXPLAT_API void CoTaskMemFree(void *pv) { std::free(pv); }

YXPLAT_API HRESULT StgCreateDocfile(LPCOLESTR pwcsName, DWORD grfMode, DWORD, IStorage **ppstg) {
    if (!ppstg || !pwcsName) return STG_E_INVALIDFUNCTION;
    *ppstg = nullptr;
    auto doc = std::make_shared<Doc>();
    doc->path = Utf8(pwcsName);
    // Registered before the disk is looked at, so a conflicting open is reported as a share
    // violation. From here on each early return drops doc, whose destructor takes the entry out
    // again.
    if (HRESULT hr = doc->Register(grfMode); FAILED(hr)) return hr;
    struct stat st;
    if (!(grfMode & STGM_CREATE) && stat(doc->path.c_str(), &st) == 0) return STG_E_FILEALREADYEXISTS;
    if (stat(doc->path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return STG_E_ACCESSDENIED;
    // the file itself is written, through a temporary one, at the first
    // commit or the last release, so the old file stays until then; that
    // a file can be made beside it is checked now
    const std::string probe = doc->path + ".tmp" + std::to_string(getpid());
    FILE *f = std::fopen(probe.c_str(), "wb");
    if (!f) return errno == ENOENT ? STG_E_PATHNOTFOUND : STG_E_ACCESSDENIED;
    std::fclose(f);
    std::remove(probe.c_str());
    doc->root.type = STGTY_ROOT;
    doc->root.name = u"Root Entry";
    // writable and dirty are set after the last check, because a document dropped earlier must not
    // be written by its destructor. With dirty set, even a new document that is never changed or
    // committed gets its file.
    doc->writable = true;
    doc->dirty = true;
    *ppstg = new Storage(doc, &doc->root, grfMode);
    return S_OK;
}

YXPLAT_API HRESULT StgOpenStorage(LPCOLESTR pwcsName, IStorage *, DWORD grfMode, SNB, DWORD, IStorage **ppstg) {
    if (!ppstg || !pwcsName) return STG_E_INVALIDFUNCTION;
    *ppstg = nullptr;
    auto doc = std::make_shared<Doc>();
    doc->path = Utf8(pwcsName);
    if (HRESULT hr = doc->Register(grfMode); FAILED(hr)) return hr;
    // the file mapped whole while it is parsed: reading it byte by byte, or
    // into fresh memory, dominated opening large files
    const int fd = ::open(doc->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return STG_E_FILENOTFOUND;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return STG_E_READFAULT;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    // A mapping of length 0 is not allowed, so an empty file skips it and Parse is called with
    // size 0. Once made, the mapping does not need the descriptor, which is closed right after.
    void *map = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : nullptr;
    ::close(fd);
    // MAP_FAILED is not null, so this has to come before the tests of map below.
    if (map == MAP_FAILED) return STG_E_READFAULT;
    const HRESULT parsed = Parse(static_cast<const uint8_t *>(map), map ? size : 0, doc->root);
    // The mapping ends here, before the parse result is looked at, so it is released on failure
    // too. The tree must therefore hold copies of the data and no pointers into the file.
    if (map) ::munmap(map, size);
    if (FAILED(parsed)) return parsed;
    // Opening for writing does not make the document dirty, so one that is never changed or
    // committed leaves its file alone.
    doc->writable = Writes(grfMode);
    *ppstg = new Storage(doc, &doc->root, grfMode);
    return S_OK;
}

// Makes the next save in this process fail with STG_E_WRITEFAULT before anything is written,
// whether it comes from a commit or from the last release. Later saves work again.
YXPLAT_API void YxStorageFailNextWrite(void) { g_failNextWrite = true; }

YXPLAT_API HRESULT StgIsStorageFile(LPCOLESTR pwcsName) {
    std::ifstream f(Utf8(pwcsName), std::ios::binary);
    if (!f) return STG_E_FILENOTFOUND;
    uint8_t b[8] = {};
    f.read(reinterpret_cast<char *>(b), 8);
    static const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // A file shorter than 8 bytes puts the stream into a failed state, so it is answered with
    // S_FALSE like any other foreign file and not with an error.
    return f && std::memcmp(b, sig, 8) == 0 ? S_OK : S_FALSE;
}

namespace {

// Well-formed UTF-8 to UTF-16 (no overlongs, surrogates or values past
// U+10FFFF); false at the first ill-formed sequence when strict, else U+FFFD
// for each maximal ill-formed part.
bool DecodeUtf8(const unsigned char *p, size_t n, bool strict, std::u16string &out) {
    // Each round takes one sequence. For E2 82 AC the lead byte gives len 3 and c 2, the next byte
    // makes c 0x82 and the last 0x20AC, the euro sign.
    for (size_t i = 0; i < n;) {
        const unsigned b = p[i];
        uint32_t c = b;
        size_t len = 1;
        // Limits for the second byte only; later bytes may be anything from 0x80 to 0xBF.
        unsigned lo = 0x80, hi = 0xBF;
        // Two-byte leads start at C2, as C0 and C1 could only spell ASCII characters the long way;
        // they end in the last branch.
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            c = b & 0x0F;
            // E0 followed by less than A0 would be an overlong form, and ED followed by more than
            // 9F a surrogate.
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            c = b & 0x07;
            // F0 followed by less than 90 would be an overlong form, and F4 followed by more than
            // 8F would pass U+10FFFF.
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else if (b >= 0x80) {
            len = 0; // a stray continuation or a byte never used
        }
        size_t k = 1;
        for (; len && k < len && i + k < n; ++k) {
            const unsigned t = p[i + k];
            if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) break;
            c = c << 6 | (t & 0x3F);
        }
        // k counts the bytes that fitted, and just those are replaced. E2 82 41 gives one U+FFFD
        // for the first two bytes, and 41 is then read as "A". A sequence cut off by the end of
        // the input also ends up here, and a stray byte is replaced alone.
        if (!len || k < len) {
            if (strict) return false;
            out.push_back(u'\uFFFD');
            i += k;
            continue;
        }
        i += len;
        yx::com::PushUtf16(out, c);
    }
    return true;
}

} // namespace

YXPLAT_API int MultiByteToWideChar(UINT uCodePage, DWORD dwFlags, LPCSTR pszMulti, int cbMulti, WCHAR *pszWide,
                                   int cchWide) {
    // A length of -1 means a terminated string; other negative lengths and a length of 0 are
    // errors. A buffer size without a buffer is refused as well.
    if (!pszMulti || cbMulti == 0 || cbMulti < -1 || cchWide < 0 || (cchWide && !pszWide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is converted and counted: "ab" gives 3. With an explicit length no
    // terminator is added.
    const size_t n = cbMulti < 0 ? std::strlen(pszMulti) + 1 : static_cast<size_t>(cbMulti);
    const auto *p = reinterpret_cast<const unsigned char *>(pszMulti);
    std::u16string w;
    if (uCodePage == CP_ACP || uCodePage == CP_UTF8) {
        if (!DecodeUtf8(p, n, (dwFlags & MB_ERR_INVALID_CHARS) != 0, w)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else {
        // In other code pages each byte becomes the UTF-16 unit of the same value.
        w.assign(p, p + n);
    }
    // The count is returned as an int, so a longer text could not be reported.
    if (w.size() > INT_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A buffer size of 0 asks for the length needed. The text is still converted in full, so
    // ill-formed input in strict mode fails here too.
    if (cchWide == 0) return static_cast<int>(w.size());
    // A buffer that is too small is left untouched; no partial text is written.
    if (static_cast<size_t>(cchWide) < w.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(w.begin(), w.end(), pszWide);
    return static_cast<int>(w.size());
}

namespace {
// A tick is 100 nanoseconds: 86400 seconds times 10000000.
constexpr int64_t kTicksPerDay = 864000000000LL;
// Day numbers from the calendar helpers count from 1970 and FILETIME counts from 1601; this offset
// converts between the two.
const int64_t kDays1601 = yx::com::DaysFromCivil(1601, 1, 1); // before 1970, negative
} // namespace

YXPLAT_API BOOL FileTimeToSystemTime(const FILETIME *ft, SYSTEMTIME *st) {
    if (!ft || !st) return FALSE;
    // The halves are joined by shifting, which makes no demand on the alignment of the FILETIME.
    const uint64_t t = static_cast<uint64_t>(ft->dwHighDateTime) << 32 | ft->dwLowDateTime;
    if (t > static_cast<uint64_t>(INT64_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t days = static_cast<int64_t>(t / kTicksPerDay);
    // What is left of the day is split by the ticks in an hour, a minute, a second and a
    // millisecond; anything finer is dropped. 918000000000 ticks are 1 day and 54000000000 ticks,
    // giving 2 January 1601, 01:30, a Tuesday.
    int64_t rest = static_cast<int64_t>(t % kTicksPerDay);
    int y, m, d;
    yx::com::CivilFromDays(days + kDays1601, &y, &m, &d);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    st->wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1 January 1601 was a Monday
    st->wHour = static_cast<WORD>(rest / 36000000000LL);
    rest %= 36000000000LL;
    st->wMinute = static_cast<WORD>(rest / 600000000);
    rest %= 600000000;
    st->wSecond = static_cast<WORD>(rest / 10000000);
    st->wMilliseconds = static_cast<WORD>(rest % 10000000 / 10000);
    return TRUE;
}

YXPLAT_API BOOL SystemTimeToFileTime(const SYSTEMTIME *st, FILETIME *ft) {
    if (!st || !ft) return FALSE;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int y = st->wYear, m = st->wMonth;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is tested before it is used as an index into kDays. In a leap year the comparison
    // adds 1 to February: 29 February passes for 2000 but not for 1900. wDayOfWeek is neither
    // checked nor used.
    if (y < 1601 || y > 30827 || m < 1 || m > 12 || st->wDay < 1 || st->wDay > kDays[m - 1] + (m == 2 && leap) ||
        st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t days = yx::com::DaysFromCivil(y, static_cast<unsigned>(m), st->wDay) - kDays1601;
    // Whole seconds since 1601 are built up first and the milliseconds added as ticks. 2 January
    // 1601, 00:00:01.500, gives 86401 seconds and 864015000000 ticks.
    const int64_t secs = ((days * 24 + st->wHour) * 60 + st->wMinute) * 60 + st->wSecond;
    const uint64_t t = static_cast<uint64_t>(secs) * 10000000u + st->wMilliseconds * 10000u;
    ft->dwLowDateTime = static_cast<DWORD>(t);
    ft->dwHighDateTime = static_cast<DWORD>(t >> 32);
    return TRUE;
}

// Milliseconds are not passed on, so the result has whole seconds.
YXPLAT_API int SystemTimeToVariantTime(const SYSTEMTIME *st, double *out) {
    if (!st || !out) return FALSE;
    return yx::com::DateFromParts(st->wYear, st->wMonth, st->wDay, st->wHour, st->wMinute, st->wSecond, out) ? TRUE
                                                                                                              : FALSE;
}

YXPLAT_API int VariantTimeToSystemTime(double date, SYSTEMTIME *st) {
    int y, mo, d, h, mi, s;
    // y is compared only once PartsFromDate has succeeded and set it; the order of the tests
    // matters. st stays unchanged on failure.
    if (!st || !yx::com::PartsFromDate(date, &y, &mo, &d, &h, &mi, &s) || y < 100 || y > 9999) return FALSE;
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(mo);
    st->wDay = static_cast<WORD>(d);
    // 30 December 1899 was a Saturday
    const int64_t days = yx::com::DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) -
                         yx::com::DaysFromCivil(1899, 12, 30);
    // Sunday is 0, so the starting Saturday adds 6: day 0 gives 6 and day 1 gives 0. The remainder
    // of a negative number can be negative, hence the second + 7: day -8 gives -2 and then 5, a
    // Friday.
    st->wDayOfWeek = static_cast<WORD>(((days + 6) % 7 + 7) % 7);
    st->wHour = static_cast<WORD>(h);
    st->wMinute = static_cast<WORD>(mi);
    st->wSecond = static_cast<WORD>(s);
    st->wMilliseconds = 0;
    return TRUE;
}

namespace {
struct SystemMessage {
    DWORD code;
    const char *text;
};
// The texts of the HRESULTs the servers report and of the file errors the
// layer maps; Win32 codes are looked up by their low 16 bits.
const SystemMessage kHresultMessages[] = {
    {0x80004001u, "Not implemented\r\n"},
    {0x80004002u, "No such interface supported\r\n"},
    {0x80004003u, "Invalid pointer\r\n"},
    {0x80004004u, "Operation aborted\r\n"},
    {0x80004005u, "Unspecified error\r\n"},
    {0x8000000Au, "The data necessary to complete this operation is not yet available.\r\n"},
};
// Each text ends in a line break that FormatMessageA passes on, so callers who want the bare
// sentence must trim it.
const SystemMessage kWin32Messages[] = {
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command.\r\n"},
    {14, "Not enough storage is available to complete this operation.\r\n"},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device.\r\n"},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning.\r\n"},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_FILE_EXISTS, "The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_DISK_FULL, "There is not enough space on the disk.\r\n"},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
};
// Full HRESULT codes are matched first. Then 5 and 0x80070005 both find the access denied text by
// their low 16 bits, while a code with another upper half, such as 0x80040005, gives null.
const char *SystemMessageText(DWORD id) {
    for (const SystemMessage &m : kHresultMessages)
        if (m.code == id) return m.text;
    // a bare Win32 code or its HRESULT form
    const bool win32 = id < 0x10000u || (id & 0xFFFF0000u) == 0x80070000u;
    if (!win32) return nullptr;
    for (const SystemMessage &m : kWin32Messages)
        if (m.code == (id & 0xFFFFu)) return m.text;
    return nullptr;
}
} // namespace

YXPLAT_API DWORD FormatMessageA(DWORD flags, const void *, DWORD id, DWORD, char *buffer, DWORD size, void *) {
    // Just one use is supported, a system message written into the caller's buffer; the other
    // sources and an allocated buffer are refused.
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char *text = SystemMessageText(id);
    if (!text) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    const size_t n = std::strlen(text);
    // The buffer must also hold the terminator: the access denied text has 19 characters and needs
    // a size of 20. The returned count leaves the terminator out.
    if (n >= size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text, n + 1);
    return static_cast<DWORD>(n);
}

// ---- storage in global memory -------------------------------------------------------
namespace {

// A global memory block and the count of bytes in use (the block may be larger).
struct Block {
    // Resize may replace this handle, so the current one should be asked for with
    // GetHGlobalFromStream or GetHGlobalFromILockBytes after writing.
    HGLOBAL h = nullptr;
    uint64_t size = 0;
    bool deleteOnRelease = false;
    // Runs when the last stream, clone or byte array sharing the block is gone. Without
    // deleteOnRelease the memory stays with whoever holds the handle.
    ~Block() {
        if (deleteOnRelease && h) GlobalFree(h);
    }
    // Shrinking changes just the count and keeps the memory, so growing again may need no
    // reallocation.
    HRESULT Resize(uint64_t n) {
        if (n > 0x7FFFFFFFu) return STG_E_MEDIUMFULL;
        if (n > GlobalSize(h)) {
            HGLOBAL g = GlobalReAlloc(h, static_cast<size_t>(n), GMEM_MOVEABLE);
            // When reallocation fails the old block is still valid, so h is replaced only after
            // success.
            if (!g) return E_OUTOFMEMORY;
            h = g;
        }
        if (n > size) {
            auto *p = static_cast<uint8_t *>(GlobalLock(h));
            if (!p) return E_OUTOFMEMORY;
            // The memory may hold bytes from before a shrink. After going from 10 to 4 and back to
            // 8, bytes 4 to 7 read as zero and not as their old values.
            std::memset(p + size, 0, static_cast<size_t>(n - size));
            GlobalUnlock(h);
        }
        size = n;
        return S_OK;
    }
    HRESULT ReadAt(uint64_t at, void *pv, ULONG cb, ULONG *got) {
        // A read at or past the end gives 0 bytes and S_OK, without locking the block.
        const uint64_t n = at >= size ? 0 : std::min<uint64_t>(cb, size - at);
        if (n) {
            auto *p = static_cast<uint8_t *>(GlobalLock(h));
            if (!p) return E_OUTOFMEMORY;
            std::memcpy(pv, p + at, static_cast<size_t>(n));
            GlobalUnlock(h);
        }
        if (got) *got = static_cast<ULONG>(n);
        return S_OK;
    }
    HRESULT WriteAt(uint64_t at, const void *pv, ULONG cb, ULONG *put) {
        if (put) *put = 0;
        // An empty write does nothing, so it does not extend the block even when the position is
        // past the end.
        if (!cb) return S_OK;
        // Resize comes before GlobalLock because growing can move the memory. It also zeroes any
        // gap between the old end and the position written.
        if (at + cb > size)
            if (HRESULT hr = Resize(at + cb); FAILED(hr)) return hr;
        auto *p = static_cast<uint8_t *>(GlobalLock(h));
        if (!p) return E_OUTOFMEMORY;
        std::memcpy(p + at, pv, cb);
        GlobalUnlock(h);
        if (put) *put = cb;
        return S_OK;
    }
};

HRESULT NewBlock(HGLOBAL h, BOOL del, std::shared_ptr<Block> *out) {
    auto b = std::make_shared<Block>();
    if (h) {
        b->h = h;
        // All of a given block counts as used, and GlobalSize may be more than was asked for when
        // it was allocated.
        b->size = GlobalSize(h);
    } else {
        b->h = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!b->h) return E_OUTOFMEMORY;
    }
    // Set last, so a failed allocation leaves the destructor nothing to free.
    b->deleteOnRelease = del != FALSE;
    *out = std::move(b);
    return S_OK;
}

// Answers the object behind our own memory streams and byte arrays.
const IID kIID_Block = {0x5D3B6E21, 0x7A44, 0x4C0B, {0x9E, 0x51, 0x2F, 0x83, 0x6A, 0x17, 0xC4, 0x90}};

// A position over a shared Block. Unlike Stream there is no document behind it: writes go straight
// into the global memory.
class MemStream final : public Object<IStream> {
public:
    explicit MemStream(std::shared_ptr<Block> b) : m_b(std::move(b)) {}
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (!ppv) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IStream) {
            *ppv = static_cast<IStream *>(this);
            AddRef();
            return S_OK;
        }
        // Lets HGlobalOf tell these objects from foreign ones. The result is a plain pointer to
        // the Block, not an interface, and Release must not be called on it.
        if (iid == kIID_Block) {
            *ppv = m_b.get(); // no reference: the caller holds the stream
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT Read(void *pv, ULONG cb, ULONG *got) override {
        if (!pv) return STG_E_INVALIDPOINTER;
        ULONG n = 0;
        HRESULT hr = m_b->ReadAt(m_pos, pv, cb, &n);
        // n stays 0 when the block cannot be locked, so a failed read does not move the position.
        m_pos += n;
        if (got) *got = n;
        return hr;
    }
    HRESULT Write(const void *pv, ULONG cb, ULONG *put) override {
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        ULONG n = 0;
        HRESULT hr = m_b->WriteAt(m_pos, pv, cb, &n);
        m_pos += n;
        if (put) *put = n;
        return hr;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER *pNew) override {
        const int64_t base = origin == STREAM_SEEK_SET ? 0
                             : origin == STREAM_SEEK_CUR ? static_cast<int64_t>(m_pos)
                             : origin == STREAM_SEEK_END ? static_cast<int64_t>(m_b->size)
                                                         : -1;
        // Comparing the move with -base refuses targets before the start: at position 10 a move of
        // -10 is accepted and -11 is not.
        if (base < 0 || move.QuadPart < -base) return STG_E_INVALIDFUNCTION;
        m_pos = static_cast<uint64_t>(base + move.QuadPart);
        if (pNew) pNew->QuadPart = m_pos;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER n) override { return m_b->Resize(n.QuadPart); }
    HRESULT CopyTo(IStream *to, ULARGE_INTEGER cb, ULARGE_INTEGER *r, ULARGE_INTEGER *w) override {
        return CopyStream(this, to, cb, r, w);
    }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG *st, DWORD) override {
        if (!st) return STG_E_INVALIDPOINTER;
        std::memset(st, 0, sizeof *st);
        st->type = STGTY_STREAM;
        st->cbSize.QuadPart = m_b->size;
        return S_OK;
    }
    HRESULT Clone(IStream **pp) override {
        if (!pp) return STG_E_INVALIDPOINTER;
        // The clone shares the bytes and keeps the block alive, but has its own position, which
        // starts at the current one.
        auto *c = new MemStream(m_b);
        c->m_pos = m_pos;
        *pp = c;
        return S_OK;
    }

private:
    std::shared_ptr<Block> m_b;
    uint64_t m_pos = 0;
};

// The same kind of block reached by offset instead of by position. The functions that put a
// document into an ILockBytes can use it to keep the document in memory.
class MemBytes final : public Object<ILockBytes> {
public:
    explicit MemBytes(std::shared_ptr<Block> b) : m_b(std::move(b)) {}
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (!ppv) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ILockBytes) {
            *ppv = static_cast<ILockBytes *>(this);
            AddRef();
            return S_OK;
        }
        if (iid == kIID_Block) {
            *ppv = m_b.get();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT ReadAt(ULARGE_INTEGER at, void *pv, ULONG cb, ULONG *got) override {
        return pv ? m_b->ReadAt(at.QuadPart, pv, cb, got) : STG_E_INVALIDPOINTER;
    }
    HRESULT WriteAt(ULARGE_INTEGER at, const void *pv, ULONG cb, ULONG *put) override {
        return pv || !cb ? m_b->WriteAt(at.QuadPart, pv, cb, put) : STG_E_INVALIDPOINTER;
    }
    HRESULT Flush() override { return S_OK; }
    HRESULT SetSize(ULARGE_INTEGER n) override { return m_b->Resize(n.QuadPart); }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG *st, DWORD) override {
        if (!st) return STG_E_INVALIDPOINTER;
        std::memset(st, 0, sizeof *st);
        st->type = 3; // STGTY_LOCKBYTES
        st->cbSize.QuadPart = m_b->size;
        return S_OK;
    }

private:
    std::shared_ptr<Block> m_b;
};

// Works on the objects made here; others do not know kIID_Block and give E_INVALIDARG. The handle
// is lent, not given: if the block was made with deleteOnRelease it is freed with the last object.
HRESULT HGlobalOf(IUnknown *p, HGLOBAL *out) {
    if (!p || !out) return E_INVALIDARG;
    void *b = nullptr;
    if (FAILED(p->QueryInterface(kIID_Block, &b)) || !b) return E_INVALIDARG;
    *out = static_cast<Block *>(b)->h;
    return S_OK;
}

} // namespace

// A null handle starts an empty block that grows with writing. The stream begins at position 0,
// also over existing memory.
YXPLAT_API HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, IStream **ppstm) {
    if (!ppstm) return E_INVALIDARG;
    *ppstm = nullptr;
    std::shared_ptr<Block> b;
    if (HRESULT hr = NewBlock(hGlobal, fDeleteOnRelease, &b); FAILED(hr)) return hr;
    *ppstm = new MemStream(std::move(b));
    return S_OK;
}

YXPLAT_API HRESULT GetHGlobalFromStream(IStream *pstm, HGLOBAL *phglobal) { return HGlobalOf(pstm, phglobal); }

YXPLAT_API HRESULT CreateILockBytesOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, ILockBytes **pp) {
    if (!pp) return E_INVALIDARG;
    *pp = nullptr;
    std::shared_ptr<Block> b;
    if (HRESULT hr = NewBlock(hGlobal, fDeleteOnRelease, &b); FAILED(hr)) return hr;
    *pp = new MemBytes(std::move(b));
    return S_OK;
}

YXPLAT_API HRESULT GetHGlobalFromILockBytes(ILockBytes *p, HGLOBAL *phglobal) { return HGlobalOf(p, phglobal); }

YXPLAT_API HRESULT StgCreateDocfileOnILockBytes(ILockBytes *plkbyt, DWORD grfMode, DWORD, IStorage **ppstg) {
    if (!ppstg || !plkbyt) return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    auto doc = std::make_shared<Doc>();
    // The reference taken here is dropped by the Doc destructor, also when the save below fails.
    doc->bytes = plkbyt;
    plkbyt->AddRef();
    doc->root.type = STGTY_ROOT;
    doc->root.name = u"Root Entry";
    doc->writable = true;
    // An empty document is written at once, so the byte array is readable before the first commit.
    // dirty is still false, so after a failure the destructor does not write again.
    if (HRESULT hr = doc->Save(); FAILED(hr)) return hr;
    *ppstg = new Storage(doc, &doc->root, grfMode);
    return S_OK;
}

YXPLAT_API HRESULT StgOpenStorageOnILockBytes(ILockBytes *plkbyt, IStorage *, DWORD grfMode, SNB, DWORD,
                                              IStorage **ppstg) {
    if (!ppstg || !plkbyt) return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    STATSTG st;
    if (FAILED(plkbyt->Stat(&st, STATFLAG_NONAME))) return STG_E_READFAULT;
    // Everything is read with one call into memory, so sizes above 2 GB - 1 are turned down before
    // the buffer is used.
    if (st.cbSize.QuadPart > 0x7FFFFFFFu) return STG_E_DOCFILECORRUPT;
    std::vector<uint8_t> bytes(static_cast<size_t>(st.cbSize.QuadPart));
    ULONG got = 0;
    ULARGE_INTEGER zero{};
    if (!bytes.empty() && (FAILED(plkbyt->ReadAt(zero, bytes.data(), static_cast<ULONG>(bytes.size()), &got)) ||
                           got != bytes.size()))
        return STG_E_READFAULT;
    auto doc = std::make_shared<Doc>();
    if (HRESULT hr = Parse(bytes, doc->root); FAILED(hr)) return hr;
    // The byte array is attached after parsing has succeeded; until then doc holds no reference,
    // and a failure leaves the caller's object as it was.
    doc->bytes = plkbyt;
    plkbyt->AddRef();
    doc->writable = (grfMode & (STGM_WRITE | STGM_READWRITE)) != 0;
    *ppstg = new Storage(doc, &doc->root, grfMode);
    return S_OK;
}
