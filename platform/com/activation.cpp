// Activation through the registry, registry scripts, type-library
// registration and the component-category manager.
#include "comutil.h"
#include "registry.h"

#include <cstring>
#include <dlfcn.h>
#include <map>
#include <thread>
#include <vector>

using namespace yx::com;
using namespace yx::com::reg;

namespace {

// Maps COM calls onto a registry tree: each operation opens a Session, looks up or edits Key
// nodes, and writers finish with Commit. CoCreateInstance goes through CoGetClassObject, which
// turns a class id into a module path, loads the module and asks its DllGetClassObject for the
// factory. Registry scripts are parsed into a tree of items that is then applied or undone.
// YxComRegisterServer combines scripts, type-library entries and safety categories, each step with
// its own session. Loaded modules are shared by the process, while the initialization count is per
// thread.
std::string GuidText(const GUID &g) {
    // The text form of a GUID is 38 characters with its braces; the 39th place is for the
    // terminator, which the returned string leaves out.
    OLECHAR buf[39];
    StringFromGUID2(g, buf, 39);
    return Utf8(buf, 38);
}

// Counts nested initializations of this thread. CoGetClassObject refuses to work while it is zero.
thread_local int t_init = 0;

// Holds one dlopen reference per path. Entries are added by CoGetClassObject and dropped by
// CoFreeUnusedLibraries, both under the lock.
struct Modules {
    std::mutex lock;
    std::map<std::string, void *> loaded; // by absolute path
};
Modules &TheModules() {
    static auto *m = new Modules;
    return *m;
}

typedef HRESULT (*GetClassObjectFn)(const CLSID &, const IID &, void **);
typedef HRESULT (*CanUnloadFn)();

// Declared ahead for CoGetClassObject; the classes it needs are defined at the end.
HRESULT CatManagerObject(const IID &iid, void **ppv);

} // namespace

// The first call on a thread answers S_OK and later ones S_FALSE. Both count, so each needs its
// own CoUninitialize.
YXPLAT_API HRESULT CoInitializeEx(void *, DWORD) { return t_init++ ? S_FALSE : S_OK; }
YXPLAT_API HRESULT CoInitialize(void *r) { return CoInitializeEx(r, COINIT_APARTMENTTHREADED); }
YXPLAT_API void CoUninitialize(void) {
    // A surplus call is ignored; a negative count would read as initialized in CoGetClassObject.
    if (t_init > 0) --t_init;
}

YXPLAT_API HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID *lpclsid) {
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    *lpclsid = IID_NULL;
    std::string progid = Utf8(lpszProgID);
    Session s;
    if (s.status() == ERROR_BADDB) return REGDB_E_READREGDB;
    // Follows CurVer links for at most four names, so a loop of links ends. A name such as App.Doc
    // may point at App.Doc.2, whose CLSID key then gives the answer. The backslash test keeps a
    // name from reaching into deeper keys, and it is repeated for each name read from CurVer.
    for (int hop = 0; hop < 4 && !progid.empty() && progid.find('\\') == std::string::npos; ++hop) {
        Key *k = s.Resolve(HKEY_CLASSES_ROOT, progid);
        if (!k) break;
        std::string text;
        // The empty value name stands for the key's default value, here and in the rest of the
        // file.
        if (Key *c = k->Child("CLSID"); c && c->GetString("", &text)) {
            const std::u16string w = Utf16(text);
            // A CLSID entry that does not parse ends the search with REGDB_E_CLASSNOTREG; CurVer
            // is not tried after it.
            return IIDFromString(w.c_str(), lpclsid) == S_OK ? S_OK : REGDB_E_CLASSNOTREG;
        }
        // a version-independent name points at the current version
        Key *cv = k->Child("CurVer");
        if (!cv || !cv->GetString("", &progid)) break;
    }
    return CO_E_CLASSSTRING;
}

YXPLAT_API HRESULT ProgIDFromCLSID(const CLSID &clsid, LPOLESTR *lplpszProgID) {
    if (!lplpszProgID) return E_INVALIDARG;
    *lplpszProgID = nullptr;
    std::string progid;
    {
        Session s;
        Key *k = s.Resolve(HKEY_CLASSES_ROOT, "CLSID\\" + GuidText(clsid) + "\\ProgID");
        if (!k || !k->GetString("", &progid)) return REGDB_E_CLASSNOTREG;
    }
    const std::u16string w = Utf16(progid);
    // The extra unit is for the terminator: three characters take 4 * 2 = 8 bytes. The caller owns
    // the block and frees it with CoTaskMemFree.
    auto *p = static_cast<LPOLESTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(OLECHAR)));
    if (!p) return E_OUTOFMEMORY;
    std::memcpy(p, w.c_str(), (w.size() + 1) * sizeof(OLECHAR));
    *lplpszProgID = p;
    return S_OK;
}

YXPLAT_API HRESULT CoGetClassObject(const CLSID &rclsid, DWORD dwClsContext, void *, const IID &riid, void **ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    if (!t_init) return CO_E_NOTINITIALIZED;
    if (!(dwClsContext & CLSCTX_INPROC)) return REGDB_E_CLASSNOTREG;
    // The category manager is built in, so it is answered before the registry is read and needs no
    // entry there.
    if (rclsid == CLSID_StdComponentCategoriesMgr) return CatManagerObject(riid, ppv);
    std::string path;
    {
        // The session ends with this block, so the module's load-time code and its
        // DllGetClassObject run without it.
        Session s;
        if (s.status() == ERROR_BADDB) return REGDB_E_READREGDB;
        Key *k = s.Resolve(HKEY_CLASSES_ROOT, "CLSID\\" + GuidText(rclsid) + "\\InprocServer32");
        if (!k || !k->GetString("", &path)) return REGDB_E_CLASSNOTREG;
    }
    // modules load by absolute path only, never through a search
    if (path.empty() || path[0] != '/') return CO_E_DLLNOTFOUND;
    Modules &m = TheModules();
    void *h;
    {
        // The lock covers both lookup and load. Two threads asking for one path therefore share a
        // single dlopen reference, which matches the single dlclose in CoFreeUnusedLibraries.
        std::lock_guard<std::mutex> g(m.lock);
        auto it = m.loaded.find(path);
        if (it != m.loaded.end()) {
            h = it->second;
        } else {
            // RTLD_NOW makes missing symbols fail here instead of at a later call, and RTLD_LOCAL
            // keeps the module's symbols from resolving references in other modules.
            h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!h) return CO_E_DLLNOTFOUND;
            m.loaded[path] = h;
        }
    }
    auto get = reinterpret_cast<GetClassObjectFn>(dlsym(h, "DllGetClassObject"));
    if (!get) return CO_E_ERRORINDLL;
    return get(rclsid, riid, ppv);
}

YXPLAT_API HRESULT CoCreateInstance(const CLSID &rclsid, IUnknown *pUnkOuter, DWORD dwClsContext, const IID &riid,
                                    void **ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    IClassFactory *f = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void **>(&f));
    if (FAILED(hr)) return hr;
    hr = f->CreateInstance(pUnkOuter, riid, ppv);
    // The factory is released whether or not creation worked; a created object lives on its own
    // reference.
    f->Release();
    return hr;
}

YXPLAT_API void CoFreeUnusedLibraries(void) {
    Modules &m = TheModules();
    std::lock_guard<std::mutex> g(m.lock);
    for (auto it = m.loaded.begin(); it != m.loaded.end();) {
        auto can = reinterpret_cast<CanUnloadFn>(dlsym(it->second, "DllCanUnloadNow"));
        // A module that does not export DllCanUnloadNow, or answers anything but S_OK, stays
        // loaded and in the map.
        if (can && can() == S_OK) {
            dlclose(it->second);
            it = m.loaded.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- registry scripts ----------------------------------------------------------------
namespace {

// One script item, either a key or, with isValue set, a named value of the enclosing key. A key's
// own value is its default value. The text stays unconverted until SetScriptValue, so a bad number
// is found when the script is applied, not when it is parsed.
struct ScriptKey {
    enum Mode { Plain, NoRemove, ForceRemove, Delete } mode = Plain;
    bool isValue = false;
    std::string name;
    bool hasValue = false;
    char type = 's';
    std::string value;
    std::vector<ScriptKey> children;
};

struct ScriptRoot {
    HKEY root;
    std::vector<ScriptKey> keys;
};

// Recursive-descent parser for registry scripts. For example, HKCR { A.B = s 'Text' { CLSID = s
// '%CLSID%' } } gives key A.B with default value Text and a child CLSID whose value comes from the
// token table. Words do the substitution, Items handles one brace level and calls itself for the
// next. An object parses its text once, since the position and the flags are not reset.
class ScriptParser {
public:
    ScriptParser(std::string text, const YxComRegToken *tokens) : m_s(std::move(text)), m_tokens(tokens) {}
    bool Parse(std::vector<ScriptRoot> *out) {
        for (;;) {
            std::string w;
            bool quoted;
            // Running out of text is success just here, between root blocks. An empty script is
            // therefore valid and gives no roots.
            if (!Word(&w, &quoted)) return m_ok && m_end;
            HKEY root = RootOf(w);
            if (!root) return false;
            if (!Expect('{')) return false;
            ScriptRoot r{root, {}};
            if (!Items(&r.keys)) return false;
            out->push_back(std::move(r));
        }
    }

private:
    static HKEY RootOf(const std::string &w) {
        const std::string l = LowerAscii(w);
        if (l == "hkcr" || l == "hkey_classes_root") return HKEY_CLASSES_ROOT;
        if (l == "hkcu" || l == "hkey_current_user") return HKEY_CURRENT_USER;
        if (l == "hklm" || l == "hkey_local_machine") return HKEY_LOCAL_MACHINE;
        return nullptr;
    }
    void Skip() {
        while (m_i < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_i]))) ++m_i;
    }
    bool Peek(char c) {
        Skip();
        return m_i < m_s.size() && m_s[m_i] == c;
    }
    // Moves on only when the character matches, so callers can use it to test for optional parts.
    bool Expect(char c) {
        if (!Peek(c)) return false;
        ++m_i;
        return true;
    }
    // false at the end (m_end) or on an unterminated quote (m_ok false)
    bool Word(std::string *w, bool *quoted) {
        Skip();
        w->clear();
        *quoted = false;
        if (m_i >= m_s.size()) {
            m_end = true;
            return false;
        }
        // Quoted words may be empty and may hold spaces, braces and equals signs. The flag tells
        // the caller not to read them as keywords.
        if (m_s[m_i] == '\'') {
            *quoted = true;
            ++m_i;
            for (;;) {
                if (m_i >= m_s.size()) {
                    m_ok = false;
                    return false;
                }
                char c = m_s[m_i++];
                if (c == '\'') {
                    // Two quotes in a row stand for one: 'it''s' gives it's.
                    if (m_i < m_s.size() && m_s[m_i] == '\'') {
                        w->push_back('\'');
                        ++m_i;
                        continue;
                    }
                    if (!Subst(w)) {
                        m_ok = false;
                        return false;
                    }
                    return true;
                }
                w->push_back(c);
            }
        }
        // A GUID opens with a brace, which would otherwise end the word at once, so its 38
        // characters are taken as a whole. Characters that follow without a separator still join
        // the word.
        if (GuidAt(m_i)) {
            *w = m_s.substr(m_i, 38);
            m_i += 38;
        }
        while (m_i < m_s.size() && !std::isspace(static_cast<unsigned char>(m_s[m_i])) && m_s[m_i] != '{' &&
               m_s[m_i] != '}' && m_s[m_i] != '=')
            w->push_back(m_s[m_i++]);
        // An empty bare word means a structural character stands where a name or value should be,
        // as in A = s }. An empty value has to be written as ''.
        if (w->empty() || !Subst(w)) {
            m_ok = false;
            return false;
        }
        return true;
    }
    bool Items(std::vector<ScriptKey> *out) {
        for (;;) {
            // The closing brace is the one successful way out. If the text ends first, Word fails
            // and the error passes up through all levels.
            if (Expect('}')) return true;
            ScriptKey k;
            std::string w;
            bool quoted;
            if (!Word(&w, &quoted)) return false;
            const std::string l = LowerAscii(w);
            // Keywords count only when unquoted, so a key really named Delete can be written as
            // 'Delete'.
            if (!quoted && (l == "noremove" || l == "forceremove" || l == "delete")) {
                k.mode = l == "noremove" ? ScriptKey::NoRemove : l == "forceremove" ? ScriptKey::ForceRemove : ScriptKey::Delete;
                if (!Word(&w, &quoted)) return false;
            }
            if (!quoted && LowerAscii(w) == "val") {
                k.isValue = true;
                if (!Word(&w, &quoted)) return false;
            }
            k.name = w;
            // For a key the value is optional; a val item without one is an error.
            if (Expect('=')) {
                std::string t;
                if (!Word(&t, &quoted) || quoted || t.size() != 1 || (t[0] != 's' && t[0] != 'd' && t[0] != 'b'))
                    return false;
                k.type = t[0];
                if (!Word(&k.value, &quoted)) return false;
                k.hasValue = true;
            } else if (k.isValue) {
                return false;
            }
            Skip();
            // A brace here opens the child block unless it starts a GUID. After A = s 'x', a bare
            // GUID is the next sibling key, and without the GuidAt test it would be taken for
            // children of A.
            if (!k.isValue && !GuidAt(m_i) && Expect('{')) {
                if (!Items(&k.children)) return false;
            }
            out->push_back(std::move(k));
        }
    }
    // %NAME% from the token table, %% a percent sign; inside a word, so a
    // value cannot change the script's structure
    bool Subst(std::string *w) {
        // The result is built apart from the input, so inserted text is not scanned again and may
        // hold percent signs. With MODULE as /opt/a.so, %MODULE%,1 becomes /opt/a.so,1, and 100%%
        // becomes 100%.
        std::string out;
        for (size_t i = 0; i < w->size(); ++i) {
            if ((*w)[i] != '%') {
                out.push_back((*w)[i]);
                continue;
            }
            // A percent sign without a partner fails the whole script, as does a name the table
            // lacks.
            const size_t end = w->find('%', i + 1);
            if (end == std::string::npos) return false;
            const std::string name = w->substr(i + 1, end - i - 1);
            i = end;
            if (name.empty()) {
                out.push_back('%');
                continue;
            }
            bool found = false;
            // The table ends at a null name and may itself be null. The first match wins, so
            // earlier entries hide later ones of the same name.
            for (const YxComRegToken *t = m_tokens; t && t->name && !found; ++t)
                if (Utf8(t->name) == name) {
                    out += Utf8(t->value);
                    found = true;
                }
            if (!found) return false;
        }
        *w = out;
        return true;
    }
    bool GuidAt(size_t i) const {
        // The length test comes first, so the fixed offsets below stay inside the text. Braces sit
        // at 0 and 37, hyphens at 9, 14, 19 and 24, and hex digits everywhere else.
        if (i + 38 > m_s.size() || m_s[i] != '{' || m_s[i + 37] != '}') return false;
        for (size_t k = 1; k < 37; ++k) {
            const char c = m_s[i + k];
            if (k == 9 || k == 14 || k == 19 || k == 24) {
                if (c != '-') return false;
            } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
                return false;
            }
        }
        return true;
    }
    std::string m_s;
    const YxComRegToken *m_tokens;
    size_t m_i = 0;
    bool m_ok = true, m_end = false;
};

// Converts the script's text by its type letter and stores it, with false for text that does not
// fit. An empty name sets the key's default value.
bool SetScriptValue(Key *k, const std::string &name, char type, const std::string &text) {
    Value v;
    v.name = name;
    if (type == 's') {
        k->SetString(name, text);
        return true;
    }
    if (type == 'd') {
        char *end = nullptr;
        // Base 0 follows C notation: 16, 0x10 and 020 all give sixteen. Leftover characters and
        // results above 32 bits are refused.
        const unsigned long long d = std::strtoull(text.c_str(), &end, 0);
        if (text.empty() || *end || d > 0xFFFFFFFFull) return false;
        const uint32_t d32 = static_cast<uint32_t>(d);
        v.type = REG_DWORD;
        v.data.resize(4);
        std::memcpy(v.data.data(), &d32, 4);
    } else {
        // Two hex digits make one byte, so 0aff gives 0A FF. An odd length is refused, and empty
        // text gives a value with no data.
        if (text.size() % 2) return false;
        v.type = REG_BINARY;
        for (size_t i = 0; i < text.size(); i += 2) {
            if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
                return false;
            v.data.push_back(static_cast<BYTE>(std::stoul(text.substr(i, 2), nullptr, 16)));
        }
    }
    // An existing value is overwritten in place, which keeps one value per name in the key.
    if (Value *old = k->Find(name)) *old = std::move(v);
    else k->values.push_back(std::move(v));
    return true;
}

// Applies the items in script order, parents before children. On false, the edits made so far
// remain in the session's tree, and YxComRunRegistryScript returns without calling Commit.
bool Register(Key *parent, const std::vector<ScriptKey> &items) {
    for (const ScriptKey &k : items) {
        if (k.isValue) {
            if (!SetScriptValue(parent, k.name, k.type, k.value)) return false;
            continue;
        }
        if (k.mode == ScriptKey::Delete) {
            // Children are indexed by lower-case name, so the name is lowered for the erase. A
            // Delete item creates nothing, and items nested in it are not visited.
            parent->children.erase(LowerAscii(k.name));
            continue;
        }
        // The old subtree goes first, so the key ends up with just what the script lists.
        if (k.mode == ScriptKey::ForceRemove) parent->children.erase(LowerAscii(k.name));
        Key *c = parent->Make(k.name);
        if (k.hasValue && !SetScriptValue(c, "", k.type, k.value)) return false;
        if (!Register(c, k.children)) return false;
    }
    return true;
}

// Undoes a script by name alone: values are erased whatever they now hold, and keys that are
// already gone are passed over.
void Unregister(Key *parent, const std::vector<ScriptKey> &items) {
    for (const ScriptKey &k : items) {
        if (k.isValue) {
            parent->Erase(k.name);
            continue;
        }
        Key *c = parent->Child(k.name);
        if (!c) continue;
        // The key itself stays, being shared with others, as CLSID is; only the items below it are
        // undone.
        if (k.mode == ScriptKey::NoRemove) {
            Unregister(c, k.children);
            continue;
        }
        // Children go first so that the test below sees what is left over. ForceRemove needs no
        // descent because its whole subtree is erased. Leftover values do not hold a plain key,
        // only subkeys do.
        if (k.mode != ScriptKey::ForceRemove) Unregister(c, k.children);
        // a key stays while something the script did not write lies below it
        if (k.mode == ScriptKey::ForceRemove || c->children.empty()) parent->children.erase(LowerAscii(k.name));
    }
}

} // namespace

YXPLAT_API HRESULT YxComRunRegistryScript(const char *script, const YxComRegToken *tokens, BOOL bRegister) {
    if (!script) return E_INVALIDARG;
    std::vector<ScriptRoot> roots;
    // The whole text is parsed before the session opens, so a syntax error leaves the registry
    // unread and unchanged.
    if (!ScriptParser(script, tokens).Parse(&roots)) return E_INVALIDARG;
    Session s;
    if (s.status() == ERROR_BADDB) return REGDB_E_READREGDB;
    if (s.status()) return REGDB_E_WRITEREGDB;
    for (const ScriptRoot &r : roots) {
        if (bRegister) {
            if (!Register(s.Root(r.root), r.keys)) return E_INVALIDARG;
        } else {
            Unregister(s.Root(r.root), r.keys);
        }
    }
    // A single commit covers all root blocks of the script.
    return s.Commit() == ERROR_SUCCESS ? S_OK : REGDB_E_WRITEREGDB;
}

// ---- type libraries in the registry ----------------------------------------------------
namespace {
std::string Version(WORD major, WORD minor) {
    char buf[24];
    // Both parts are hexadecimal, so version 1.10 becomes the key 1.a. LoadRegTypeLib reads them
    // back the same way.
    std::snprintf(buf, sizeof buf, "%x.%x", major, minor);
    return buf;
}
} // namespace

YXPLAT_API HRESULT RegisterTypeLib(ITypeLib *ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
    if (!ptlib || !szFullPath) return E_INVALIDARG;
    TLIBATTR *a = nullptr;
    HRESULT hr = ptlib->GetLibAttr(&a);
    if (FAILED(hr)) return hr;
    // The values are copied out before ReleaseTLibAttr, after which the attribute block may not be
    // used.
    const std::string lib = GuidText(a->guid), ver = Version(a->wMajorVerNum, a->wMinorVerNum);
    ptlib->ReleaseTLibAttr(a);
    BSTR name = nullptr;
    // Index -1 asks for the name of the library itself rather than of one of its types.
    ptlib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
    const std::string libName = Utf8(name, SysStringLen(name));
    SysFreeString(name);
    // the dispatch interfaces, for Interface\{iid}
    std::vector<std::pair<std::string, std::string>> itfs;
    // All calls into the library are finished before the session opens. A type whose kind, info or
    // attributes cannot be read is left out without failing the registration.
    for (UINT i = 0; i < ptlib->GetTypeInfoCount(); ++i) {
        TYPEKIND k;
        if (FAILED(ptlib->GetTypeInfoType(i, &k)) || k != TKIND_DISPATCH) continue;
        ITypeInfo *ti = nullptr;
        if (FAILED(ptlib->GetTypeInfo(i, &ti))) continue;
        TYPEATTR *ta = nullptr;
        BSTR tn = nullptr;
        if (SUCCEEDED(ti->GetTypeAttr(&ta))) {
            ptlib->GetDocumentation(static_cast<INT>(i), &tn, nullptr, nullptr, nullptr);
            itfs.emplace_back(GuidText(ta->guid), Utf8(tn, SysStringLen(tn)));
            SysFreeString(tn);
            ti->ReleaseTypeAttr(ta);
        }
        ti->Release();
    }
    Session s;
    if (s.status()) return s.status() == ERROR_BADDB ? REGDB_E_READREGDB : REGDB_E_WRITEREGDB;
    Key *v = s.Create(HKEY_CLASSES_ROOT, "TypeLib\\" + lib + "\\" + ver, nullptr);
    v->SetString("", libName);
    // The path lies at TypeLib\{id}\version\0\win64, the one place where LoadRegTypeLib looks for
    // it.
    v->Make("0")->Make("win64")->SetString("", Utf8(szFullPath));
    v->Make("FLAGS")->SetString("", "0");
    v->Make("HELPDIR")->SetString("", szHelpDir ? Utf8(szHelpDir) : std::string());
    for (const auto &[iid, n] : itfs) {
        Key *k = s.Create(HKEY_CLASSES_ROOT, "Interface\\" + iid, nullptr);
        k->SetString("", n);
        k->Make("ProxyStubClsid32")->SetString("", "{00020420-0000-0000-C000-000000000046}");
        Key *t = k->Make("TypeLib");
        // This link back to the library is what UnRegisterTypeLib compares to find the interface
        // keys to remove.
        t->SetString("", lib);
        t->SetString("Version", ver);
    }
    return s.Commit() == ERROR_SUCCESS ? S_OK : REGDB_E_WRITEREGDB;
}

YXPLAT_API HRESULT UnRegisterTypeLib(const IID &libID, WORD wVerMajor, WORD wVerMinor, LCID, SYSKIND) {
    const std::string lib = GuidText(libID);
    Session s;
    if (s.status()) return s.status() == ERROR_BADDB ? REGDB_E_READREGDB : REGDB_E_WRITEREGDB;
    Key *k = s.Resolve(HKEY_CLASSES_ROOT, "TypeLib\\" + lib);
    // An unknown version is reported before anything is changed.
    if (!k || !k->Child(Version(wVerMajor, wVerMinor))) return TYPE_E_LIBNOTREGISTERED;
    k->children.erase(LowerAscii(Version(wVerMajor, wVerMinor)));
    // The library's own key goes with its last version: with 1.0 and 2.0 present, removing 1.0
    // leaves it in place.
    if (k->children.empty()) s.DeleteTree(HKEY_CLASSES_ROOT, "TypeLib\\" + lib);
    if (Key *itfs = s.Resolve(HKEY_CLASSES_ROOT, "Interface")) {
        for (auto it = itfs->children.begin(); it != itfs->children.end();) {
            std::string owner;
            Key *t = it->second->Child("TypeLib");
            // The owner is compared without regard to case, since hex digits in GUID text may be
            // written either way. Erasing yields the next iterator, so the loop steps forward
            // itself only when it keeps the entry.
            if (t && t->GetString("", &owner) && LowerAscii(owner) == LowerAscii(lib)) it = itfs->children.erase(it);
            else ++it;
        }
    }
    return s.Commit() == ERROR_SUCCESS ? S_OK : REGDB_E_WRITEREGDB;
}

YXPLAT_API HRESULT LoadRegTypeLib(const IID &rguid, WORD wVerMajor, WORD wVerMinor, LCID, ITypeLib **pptlib) {
    if (!pptlib) return E_INVALIDARG;
    *pptlib = nullptr;
    std::string path;
    {
        Session s;
        Key *k = s.Resolve(HKEY_CLASSES_ROOT, "TypeLib\\" + GuidText(rguid));
        if (!k) return TYPE_E_LIBNOTREGISTERED;
        // the same major version, the highest minor at least the one asked for
        int best = -1;
        Key *bestKey = nullptr;
        for (auto &[n, c] : k->children) {
            unsigned maj = 0, min = 0;
            // Subkeys whose names do not read as two hex numbers are skipped.
            if (std::sscanf(n.c_str(), "%x.%x", &maj, &min) != 2) continue;
            // Minors are compared as numbers, not text. If 1.2 is asked for and 1.1, 1.3, 1.a and
            // 2.0 exist, 1.a wins with minor 10.
            if (maj == wVerMajor && min >= wVerMinor && static_cast<int>(min) > best) best = static_cast<int>(min), bestKey = c.get();
        }
        Key *p = bestKey ? bestKey->Child("0") : nullptr;
        Key *w = p ? p->Child("win64") : nullptr;
        if (!w || !w->GetString("", &path)) return TYPE_E_LIBNOTREGISTERED;
    }
    const std::u16string wpath = Utf16(path);
    return LoadTypeLib(wpath.c_str(), pptlib);
}

// ---- servers registered from their description -------------------------------------------
namespace {
HRESULT MarkSafe(const CLSID &clsid, bool mark);
} // namespace

// Registers or unregisters everything a server description lists. YXCOMREG_CLASSES_FIRST decides
// both when the type library is handled and how class failures are reported.
YXPLAT_API HRESULT YxComRegisterServer(const YxComServer *server, BOOL bRegister) {
    if (!server) return E_INVALIDARG;
    // The module is found from the address of the description itself, so the description must be
    // static data inside the module being registered.
    HMODULE m = YxModuleFromAddress(server);
    char buf[4096];
    const DWORD n = m ? GetModuleFileNameA(m, buf, sizeof buf) : 0;
    // A length that reaches the buffer size means the path was cut off, and a cut path must not be
    // written to the registry.
    if (!n || n >= sizeof buf) return SELFREG_E_CLASS;
    const std::u16string module = Utf16(std::string(buf, n));
    auto text = [](const GUID &g) {
        OLECHAR t[39];
        StringFromGUID2(g, t, 39);
        return std::u16string(t, 38);
    };
    const YxComTypeLibData *lib = server->typelib;
    const std::u16string libid = lib && lib->libid ? text(*lib->libid) : std::u16string();
    const bool classesFirst = (server->flags & YXCOMREG_CLASSES_FIRST) != 0;
    const bool keepLib = (server->flags & YXCOMREG_KEEP_TYPELIB) != 0;
    // Called from exactly one of two places below, before the classes or after them, depending on
    // the flag.
    auto typelib = [&]() -> HRESULT {
        if (!lib) return S_OK;
        if (bRegister) {
            ITypeLib *tl = nullptr;
            HRESULT hr = YxComCreateTypeLib(lib, &tl);
            if (SUCCEEDED(hr)) {
                hr = RegisterTypeLib(tl, module.c_str(), nullptr);
                tl->Release();
            }
            return hr;
        }
        return keepLib ? S_OK : UnRegisterTypeLib(*lib->libid, lib->major, lib->minor, 0, SYS_WIN64);
    };
    if (!classesFirst) {
        const HRESULT hr = typelib();
        // In the default order a type-library failure ends the call here, before any class script
        // has run.
        if (hr != S_OK && !(keepLib && !bRegister)) return SELFREG_E_TYPELIB;
    }
    HRESULT result = S_OK;
    // The class table ends at the first entry with a null clsid.
    for (const YxComServerClass *c = server->classes; c && c->clsid; ++c) {
        const std::u16string clsid = text(*c->clsid);
        // The tokens hold bare pointers into module, clsid and libid, so those strings must live
        // until the script has run. Standing first, these names win over equal ones from the class
        // or the extra table.
        std::vector<YxComRegToken> tokens = {{u"MODULE", module.c_str()}, {u"CLSID", clsid.c_str()}};
        if (lib) tokens.push_back({u"LIBID", libid.c_str()});
        for (const YxComRegToken *t = c->tokens; t && t->name; ++t) tokens.push_back(*t);
        for (const YxComRegToken *t = server->extra; t && t->name; ++t) tokens.push_back(*t);
        tokens.push_back({nullptr, nullptr});
        const HRESULT hr = YxComRunRegistryScript(c->script, tokens.data(), bRegister);
        if (FAILED(hr)) {
            // In the default order a failing class gives SELFREG_E_CLASS and the others are still
            // processed. With classes first, registering stops at the first error and returns it
            // as it is, while unregistering goes on and keeps the first error.
            if (!classesFirst) result = SELFREG_E_CLASS;
            else if (bRegister) return hr;
            else if (result == S_OK) result = hr;
        }
    }
    if (classesFirst) {
        const HRESULT hr = typelib();
        if (FAILED(hr) && result == S_OK) result = hr;
    }
    // A class is marked only after everything else succeeded, but its marks are taken off even
    // when earlier steps failed.
    if (server->safeClass && (result == S_OK || !bRegister)) {
        const HRESULT hr = MarkSafe(*server->safeClass, bRegister != FALSE);
        if (FAILED(hr) && result == S_OK) result = hr;
    }
    // Unregistering with the keep flag answers S_OK whatever the steps above returned.
    return keepLib && !bRegister ? S_OK : result;
}

// ---- component categories ---------------------------------------------------------------
namespace {

// Keeps no data of its own: a category is a key under Component Categories, and a class's claim is
// a key below its CLSID. Each method makes all its changes in one session and commits once, so an
// error before the commit returns without writing part of the list.
class CatManager final : public YxComObjectRoot, public ICatRegister {
public:
    static constexpr bool kAggregatable = false;
    explicit CatManager(IUnknown *outer) : YxComObjectRoot(outer) {}
    YX_COM_IUNKNOWN
    HRESULT RegisterCategories(ULONG n, CATEGORYINFO *infos) override {
        if (n && !infos) return E_INVALIDARG;
        Session s;
        if (s.status()) return REGDB_E_WRITEREGDB;
        for (ULONG i = 0; i < n; ++i) {
            Key *k = s.Create(HKEY_CLASSES_ROOT, "Component Categories\\" + GuidText(infos[i].catid), nullptr);
            char lcid[16];
            // The description is stored under the locale in hex, so 0x409 gives the value name 409
            // and several languages can share one category key.
            std::snprintf(lcid, sizeof lcid, "%x", infos[i].lcid);
            // The scan stops after 127 characters even if no terminator was found in the array.
            size_t len = 0;
            while (len < 127 && infos[i].szDescription[len]) ++len;
            k->SetString(lcid, Utf8(infos[i].szDescription, len));
        }
        return s.Commit() ? REGDB_E_WRITEREGDB : S_OK;
    }
    HRESULT UnRegisterCategories(ULONG n, GUID *ids) override {
        if (n && !ids) return E_INVALIDARG;
        Session s;
        if (s.status()) return REGDB_E_WRITEREGDB;
        for (ULONG i = 0; i < n; ++i) s.DeleteTree(HKEY_CLASSES_ROOT, "Component Categories\\" + GuidText(ids[i]));
        return s.Commit() ? REGDB_E_WRITEREGDB : S_OK;
    }
    HRESULT RegisterClassImplCategories(const CLSID &c, ULONG n, GUID *ids) override {
        return Classes(c, n, ids, "Implemented Categories", true);
    }
    HRESULT UnRegisterClassImplCategories(const CLSID &c, ULONG n, GUID *ids) override {
        return Classes(c, n, ids, "Implemented Categories", false);
    }
    HRESULT RegisterClassReqCategories(const CLSID &c, ULONG n, GUID *ids) override {
        return Classes(c, n, ids, "Required Categories", true);
    }
    HRESULT UnRegisterClassReqCategories(const CLSID &c, ULONG n, GUID *ids) override {
        return Classes(c, n, ids, "Required Categories", false);
    }

protected:
    void *QueryItf(const IID &iid) override { return iid == IID_ICatRegister ? static_cast<ICatRegister *>(this) : nullptr; }

private:
    // Shared body of the four class methods: kind names the subkey and add chooses between
    // creating and deleting. Creating keys is all a claim needs; no values are written.
    static HRESULT Classes(const CLSID &c, ULONG n, GUID *ids, const char *kind, bool add) {
        if (n && !ids) return E_INVALIDARG;
        Session s;
        if (s.status()) return REGDB_E_WRITEREGDB;
        const std::string base = "CLSID\\" + GuidText(c) + "\\" + kind;
        for (ULONG i = 0; i < n; ++i) {
            if (add) s.Create(HKEY_CLASSES_ROOT, base + "\\" + GuidText(ids[i]), nullptr);
            else s.DeleteTree(HKEY_CLASSES_ROOT, base + "\\" + GuidText(ids[i]));
        }
        // When the last claim is gone the kind key is removed too, unless it still holds subkeys
        // or values.
        if (!add)
            if (Key *k = s.Resolve(HKEY_CLASSES_ROOT, base); k && k->children.empty() && k->values.empty())
                s.DeleteTree(HKEY_CLASSES_ROOT, base);
        return s.Commit() ? REGDB_E_WRITEREGDB : S_OK;
    }
};

// Class factory behind CLSID_StdComponentCategoriesMgr. Each CreateInstance makes a fresh manager,
// which is enough because the state lives in the registry.
class CatFactory final : public YxComObjectRoot, public IClassFactory {
public:
    static constexpr bool kAggregatable = false;
    explicit CatFactory(IUnknown *outer) : YxComObjectRoot(outer) {}
    YX_COM_IUNKNOWN
    HRESULT CreateInstance(IUnknown *outer, const IID &iid, void **ppv) override {
        return YxComCreate<CatManager>(outer, iid, ppv);
    }
    // The factory is built in and not loaded by path, so there is no unload to hold off and
    // nothing is counted.
    HRESULT LockServer(BOOL) override { return S_OK; }

protected:
    void *QueryItf(const IID &iid) override { return iid == IID_IClassFactory ? static_cast<IClassFactory *>(this) : nullptr; }
};

HRESULT CatManagerObject(const IID &iid, void **ppv) { return YxComCreate<CatFactory>(nullptr, iid, ppv); }

// The two safety categories, registered and claimed by the class one after
// the other; unmarking takes the class's claims off only.
HRESULT MarkSafe(const CLSID &clsid, bool mark) {
    // Creates the manager directly, without CoCreateInstance, so registration also works on a
    // thread that has not called CoInitialize.
    ICatRegister *cats = nullptr;
    HRESULT hr = YxComCreate<CatManager>(nullptr, IID_ICatRegister, reinterpret_cast<void **>(&cats));
    if (FAILED(hr)) return hr;
    const struct {
        const GUID *catid;
        const char *text;
    } kinds[] = {{&CATID_SafeForInitializing, "Controls safely initializable from persistent data!"},
                 {&CATID_SafeForScripting, "Controls safely scriptable!"}};
    for (const auto &k : kinds) {
        GUID id = *k.catid;
        if (mark) {
            // Zeroed first, so the description stays terminated after the copy below, which writes
            // no more than 127 characters.
            CATEGORYINFO info{};
            info.catid = id;
            info.lcid = 0x409;
            for (size_t i = 0; k.text[i] && i < 127; ++i) info.szDescription[i] = static_cast<OLECHAR>(k.text[i]);
            hr = cats->RegisterCategories(1, &info);
            // The claim is written only once its category exists.
            if (SUCCEEDED(hr)) hr = cats->RegisterClassImplCategories(clsid, 1, &id);
        } else {
            hr = cats->UnRegisterClassImplCategories(clsid, 1, &id);
        }
        // The first failure ends the loop, and what was already committed for an earlier category
        // stays. The manager is released either way.
        if (FAILED(hr)) break;
    }
    cats->Release();
    return hr;
}

} // namespace
