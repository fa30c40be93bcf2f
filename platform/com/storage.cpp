// Structured storage over the compound-file format. A document is read
// whole when opened; a writable one is written whole when its root storage
// is committed and again, if changed since, when the last object of it goes.
#include "compound_file.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>

using namespace yx::plat::cfb;

namespace {

std::string Utf8(LPCOLESTR w) {
    std::string s;
    for (; w && *w; ++w) {
        uint32_t c = *w;
        if (c >= 0xD800 && c <= 0xDBFF && w[1] >= 0xDC00 && w[1] <= 0xDFFF) c = 0x10000 + ((c - 0xD800) << 10) + (*++w - 0xDC00);
        if (c < 0x80) {
            s.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            s.push_back(static_cast<char>(0xC0 | c >> 6));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            s.push_back(static_cast<char>(0xE0 | c >> 12));
            s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xF0 | c >> 18));
            s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return s;
}

bool ValidName(LPCOLESTR n) {
    if (!n || !*n) return false;
    size_t len = 0;
    for (; n[len]; ++len)
        if (n[len] == u'/' || n[len] == u'\\' || n[len] == u':' || n[len] == u'!') return false;
    return len <= 31;
}

struct Doc {
    std::string path;
    Node root;
    bool writable = false;
    bool dirty = false;
    HRESULT Save() {
        const std::vector<uint8_t> bytes = Serialize(root);
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f) return STG_E_ACCESSDENIED;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (std::fclose(f) != 0 || !ok) return STG_E_WRITEFAULT;
        dirty = false;
        return S_OK;
    }
    ~Doc() {
        if (writable && dirty) Save();
    }
};

OLECHAR *CopyName(const std::u16string &n) {
    auto *p = static_cast<OLECHAR *>(CoTaskMemAlloc((n.size() + 1) * sizeof(OLECHAR)));
    if (p) {
        std::memcpy(p, n.data(), n.size() * sizeof(OLECHAR));
        p[n.size()] = 0;
    }
    return p;
}

void FillStat(const Node &n, STATSTG *st, DWORD flag, DWORD mode) {
    std::memset(st, 0, sizeof *st);
    st->pwcsName = flag & STATFLAG_NONAME ? nullptr : CopyName(n.name);
    st->type = static_cast<DWORD>(n.type);
    st->cbSize.QuadPart = n.data.size();
    st->grfMode = mode;
    st->clsid = n.clsid;
}

template <class Base> class Object : public Base {
public:
    HRESULT QueryInterface(const IID &, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG n = --m_refs;
        if (!n) delete this;
        return n;
    }
    virtual ~Object() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

class Stream final : public Object<IStream> {
public:
    Stream(std::shared_ptr<Doc> d, Node *n, DWORD mode) : m_doc(std::move(d)), m_node(n), m_mode(mode) {}
    HRESULT Read(void *pv, ULONG cb, ULONG *pcbRead) override {
        if (!pv) return STG_E_INVALIDFUNCTION;
        const auto &d = m_node->data;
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
        if (m_pos + cb > d.size()) d.resize(m_pos + cb);
        if (cb) std::memcpy(d.data() + m_pos, pv, cb);
        m_pos += cb;
        m_doc->dirty = true;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER *pNew) override {
        int64_t base = origin == STREAM_SEEK_SET ? 0
                       : origin == STREAM_SEEK_CUR ? static_cast<int64_t>(m_pos)
                       : origin == STREAM_SEEK_END ? static_cast<int64_t>(m_node->data.size())
                                                   : -1;
        if (base < 0 || base + move.QuadPart < 0) return STG_E_INVALIDFUNCTION;
        m_pos = static_cast<uint64_t>(base + move.QuadPart);
        if (pNew) pNew->QuadPart = m_pos;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER size) override {
        if (!m_doc->writable) return STG_E_ACCESSDENIED;
        m_node->data.resize(size.QuadPart);
        m_doc->dirty = true;
        return S_OK;
    }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Stat(STATSTG *st, DWORD flag) override {
        if (!st) return STG_E_INVALIDFUNCTION;
        FillStat(*m_node, st, flag, m_mode);
        return S_OK;
    }

private:
    std::shared_ptr<Doc> m_doc;
    Node *m_node;
    DWORD m_mode;
    uint64_t m_pos = 0;
};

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
            out[n].pwcsName = m_items[m_next].pwcsName ? CopyName(m_items[m_next].pwcsName) : nullptr;
        }
        if (pFetched) *pFetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        m_next = 0;
        return S_OK;
    }

private:
    std::vector<STATSTG> m_items;
    size_t m_next = 0;
};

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
        Node *n = ValidName(name) ? m_node->Find(name) : nullptr;
        if (!n || n->type != STGTY_STREAM) return STG_E_FILENOTFOUND;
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
        std::vector<STATSTG> items;
        for (const auto &c : m_node->children) {
            STATSTG st;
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
                kids.erase(it);
                m_doc->dirty = true;
                return S_OK;
            }
        return STG_E_FILENOTFOUND;
    }
    HRESULT Commit(DWORD) override { return m_doc->writable ? m_doc->Save() : S_OK; }
    HRESULT Stat(STATSTG *st, DWORD flag) override {
        if (!st) return STG_E_INVALIDFUNCTION;
        FillStat(*m_node, st, flag, m_mode);
        return S_OK;
    }

private:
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

YXPLAT_API void *CoTaskMemAlloc(size_t cb) { return std::malloc(cb ? cb : 1); }
YXPLAT_API void CoTaskMemFree(void *pv) { std::free(pv); }

YXPLAT_API HRESULT StgCreateDocfile(LPCOLESTR pwcsName, DWORD grfMode, DWORD, IStorage **ppstg) {
    if (!ppstg || !pwcsName) return STG_E_INVALIDFUNCTION;
    *ppstg = nullptr;
    auto doc = std::make_shared<Doc>();
    doc->path = Utf8(pwcsName);
    struct stat st;
    if (!(grfMode & STGM_CREATE) && stat(doc->path.c_str(), &st) == 0) return STG_E_FILEALREADYEXISTS;
    doc->root.type = STGTY_ROOT;
    doc->root.name = u"Root Entry";
    doc->writable = true;
    if (HRESULT hr = doc->Save(); FAILED(hr)) return hr;
    *ppstg = new Storage(doc, &doc->root, grfMode);
    return S_OK;
}

YXPLAT_API HRESULT StgOpenStorage(LPCOLESTR pwcsName, IStorage *, DWORD grfMode, SNB, DWORD, IStorage **ppstg) {
    if (!ppstg || !pwcsName) return STG_E_INVALIDFUNCTION;
    *ppstg = nullptr;
    auto doc = std::make_shared<Doc>();
    doc->path = Utf8(pwcsName);
    std::ifstream f(doc->path, std::ios::binary);
    if (!f) return STG_E_FILENOTFOUND;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (HRESULT hr = Parse(bytes, doc->root); FAILED(hr)) return hr;
    doc->writable = (grfMode & (STGM_WRITE | STGM_READWRITE)) != 0;
    *ppstg = new Storage(doc, &doc->root, grfMode);
    return S_OK;
}

YXPLAT_API HRESULT StgIsStorageFile(LPCOLESTR pwcsName) {
    std::ifstream f(Utf8(pwcsName), std::ios::binary);
    if (!f) return STG_E_FILENOTFOUND;
    uint8_t b[8] = {};
    f.read(reinterpret_cast<char *>(b), 8);
    static const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return f && std::memcmp(b, sig, 8) == 0 ? S_OK : S_FALSE;
}

YXPLAT_API int MultiByteToWideChar(UINT, DWORD, LPCSTR pszMulti, int cbMulti, WCHAR *pszWide, int cchWide) {
    if (!pszMulti) return 0;
    const size_t n = cbMulti < 0 ? std::strlen(pszMulti) + 1 : static_cast<size_t>(cbMulti);
    if (cchWide == 0) return static_cast<int>(n);
    if (!pszWide || static_cast<size_t>(cchWide) < n) return 0;
    for (size_t i = 0; i < n; ++i) pszWide[i] = static_cast<unsigned char>(pszMulti[i]);
    return static_cast<int>(n);
}
