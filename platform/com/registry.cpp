// The file-backed registry and the Reg* calls over it.
#include "registry.h"

#include "comutil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unordered_map>

using namespace yx::com;
using namespace yx::com::reg;

namespace yx::com::reg {

// Key and value names match without regard to case by comparing their LowerAscii forms. The shift
// covers A to Z, so 'A' (65) becomes 'a' (97) while the bytes of non-ASCII UTF-8 letters stay as
// they are. Two names that differ in the case of an accented letter are therefore different names.
std::string LowerAscii(const std::string &s) {
    std::string r = s;
    for (char &c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

// Empty components are dropped, so "\A\\B\" yields "A" and "B". An empty path, or one made of
// backslashes alone, yields an empty vector, which Session::Resolve treats as the root itself.
std::vector<std::string> SplitPath(const std::string &path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

Key *Key::Child(const std::string &n) const {
    auto it = children.find(LowerAscii(n));
    return it == children.end() ? nullptr : it->second.get();
}

// Finds or adds a child. The map key is the lowercase name while Key::name keeps the spelling used
// first, so Make("Software") followed by Make("SOFTWARE") returns the same key, still named
// "Software".
Key *Key::Make(const std::string &n, bool *created) {
    // operator[] inserts an empty pointer for a name not seen before, and that empty slot is how a
    // new key is told from an existing one.
    auto &slot = children[LowerAscii(n)];
    if (created) *created = !slot;
    if (!slot) {
        slot = std::make_unique<Key>();
        slot->name = n;
    }
    return slot.get();
}

// The result points into the values container, so it must not be held across an Erase or an added
// value.
Value *Key::Find(const std::string &n) {
    for (Value &v : values)
        if (LowerAscii(v.name) == LowerAscii(n)) return &v;
    return nullptr;
}

bool Key::Erase(const std::string &n) {
    auto it = std::find_if(values.begin(), values.end(), [&](const Value &v) { return LowerAscii(v.name) == LowerAscii(n); });
    if (it == values.end()) return false;
    values.erase(it);
    return true;
}

// Stores the text as UTF-16 with its terminator, so "ab" takes (2 + 1) * 2 = 6 bytes. An existing
// value is overwritten in place and keeps its position, whatever type it had before. The change
// stays in memory until Session::Commit writes it out.
void Key::SetString(const std::string &n, const std::string &utf8) {
    const std::u16string w = Utf16(utf8);
    Value v;
    v.name = n;
    v.type = REG_SZ;
    v.data.resize((w.size() + 1) * 2);
    std::memcpy(v.data.data(), w.c_str(), v.data.size());
    if (Value *old = Find(n)) *old = std::move(v);
    else values.push_back(std::move(v));
}

// Returns false, leaving *utf8 untouched, when the value is absent or not a string type.
// REG_EXPAND_SZ text comes back without expansion.
bool Key::GetString(const std::string &n, std::string *utf8) {
    Value *v = Find(n);
    if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) return false;
    // Stored data may come from a caller with any length: an odd last byte is dropped here, and
    // trailing nulls are stripped below, whether there are none, one or several.
    size_t chars = v->data.size() / 2;
    std::u16string w(chars, 0);
    std::memcpy(w.data(), v->data.data(), chars * 2);
    while (!w.empty() && w.back() == 0) w.pop_back();
    *utf8 = Utf8(w.c_str(), w.size());
    return true;
}

} // namespace yx::com::reg

namespace {

const char *const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

// The single in-memory copy of the registry. Session holds the lock while it works on the roots
// and the file state beside them.
struct Store {
    std::mutex lock;
    Key roots[3];
    std::string path;     // the file last read
    bool loaded = false;  // roots hold that file
    bool bad = false;     // that file could not be read
    // What stat reported for the file at the last load or Commit. Sync compares against it to
    // decide whether the tree is still current.
    struct stat seen = {};
};
Store &TheStore() {
    // Allocated once and not freed, so the store remains usable by code that runs while static
    // objects are being destroyed at exit.
    static auto *s = new Store;
    return *s;
}

// The environment is read again for each Session, so a changed folder takes effect at the next
// call. An unset and an empty variable both give an empty path, which Sync reports as
// ERROR_ACCESS_DENIED.
std::string FilePath() {
    const char *dir = std::getenv("YX_REGISTRY_DIR");
    if (!dir || !*dir) return {};
    return std::string(dir) + "/registry.reg";
}

// Maps a predefined handle to its position in Store::roots and kRootNames, for example 0x80000002
// to 2. The result -1 means the handle is not predefined and has to be looked up in OpenKeys.
int RootIndex(HKEY h) {
    const auto v = reinterpret_cast<uintptr_t>(h);
    return v >= 0x80000000u && v <= 0x80000002u ? static_cast<int>(v - 0x80000000u) : -1;
}

// ---- REGEDIT4 text ---------------------------------------------------------------
std::string Quote(const std::string &s) {
    // Escapes are the inverse of ParseQuoted. A newline must become the two characters \n because
    // Parse works line by line, and a backslash is doubled so that text holding a real backslash
    // followed by n is not read back as a newline.
    std::string r = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') r.push_back('\\');
        if (c == '\n') {
            r += "\\n";
            continue;
        }
        r.push_back(c);
    }
    return r + "\"";
}

// Writes a key's section, then recurses into its children with the path extended by their original
// spelling. An empty name is written as @, the form Parse reads as the default value.
void WriteKey(std::ostringstream &o, const Key &k, const std::string &path) {
    o << "\n[" << path << "]\n";
    for (const Value &v : k.values) {
        o << (v.name.empty() ? std::string("@") : Quote(v.name)) << '=';
        // The quoted form needs whole UTF-16 units and leaves out trailing nulls; Parse puts one
        // terminator back. A REG_SZ with an odd byte count goes to the hex branch instead, as
        // hex(1):, so that its bytes survive.
        if (v.type == REG_SZ && v.data.size() % 2 == 0) {
            std::u16string w(v.data.size() / 2, 0);
            std::memcpy(w.data(), v.data.data(), v.data.size());
            while (!w.empty() && w.back() == 0) w.pop_back();
            o << Quote(Utf8(w.c_str(), w.size())) << '\n';
        } else if (v.type == REG_DWORD && v.data.size() == 4) {
            uint32_t d;
            std::memcpy(&d, v.data.data(), 4);
            char buf[16];
            std::snprintf(buf, sizeof buf, "dword:%08x", d);
            o << buf << '\n';
        } else {
            // The longest text put here is "hex(ffffffff):", 14 characters plus the terminator,
            // which fits in 16.
            char buf[16];
            if (v.type == REG_BINARY) o << "hex:";
            else std::snprintf(buf, sizeof buf, "hex(%x):", v.type), o << buf;
            for (size_t i = 0; i < v.data.size(); ++i) {
                std::snprintf(buf, sizeof buf, "%02x", v.data[i]);
                o << (i ? "," : "") << buf;
            }
            o << '\n';
        }
    }
    for (const auto &[n, c] : k.children) WriteKey(o, *c, path + "\\" + c->name);
}

// Starts with the header line that Parse insists on, then writes the keys below the three roots.
// The full tree is produced for each save; there is no partial update.
std::string Serialize(const Key *roots) {
    std::ostringstream o;
    o << "REGEDIT4\n";
    for (int r = 0; r < 3; ++r)
        for (const auto &[n, c] : roots[r].children) WriteKey(o, *c, std::string(kRootNames[r]) + "\\" + c->name);
    return o.str();
}

// A quoted string at s[i] ('"' there); false when it does not end on the line.
bool ParseQuoted(const std::string &s, size_t &i, std::string *out) {
    // On success i is left just past the closing quote, so the caller can check what follows: '='
    // after a name, the end of the line after a value.
    ++i;
    out->clear();
    while (i < s.size()) {
        char c = s[i++];
        if (c == '"') return true;
        if (c == '\\') {
            if (i >= s.size()) return false;
            c = s[i++];
            if (c == 'n') c = '\n';
        }
        out->push_back(c);
    }
    return false;
}

// Reads two-digit bytes separated by commas, spaces or tabs, so "01,0a" gives 1 and 10. Empty
// input is valid and gives no bytes. A lone digit or a character that is not hex fails.
bool ParseHex(const std::string &s, std::vector<BYTE> *out) {
    out->clear();
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t')) ++i;
        if (i >= s.size()) break;
        if (i + 1 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i])) ||
            !std::isxdigit(static_cast<unsigned char>(s[i + 1])))
            return false;
        out->push_back(static_cast<BYTE>(std::stoul(s.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return true;
}

// Fills the roots from the file text and stops with false at the first line it cannot understand.
// Keys read before that line are left in the roots, so the caller has to clear them, as Sync does.
// An empty file is accepted as an empty registry.
bool Parse(const std::string &text, Key *roots) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line)) return true;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line != "REGEDIT4") return false;
    // The key named by the latest [section] line. Value lines attach to it, and one that comes
    // before any section makes the parse fail.
    Key *cur = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // hex values continue on following lines after a backslash
        while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos) {
            // The backslash is replaced by the next line's text, so a line ending in "hex:01,\"
            // followed by "  02" becomes "hex:01,  02"; ParseHex skips the extra spaces.
            std::string more;
            if (!std::getline(in, more)) return false;
            line.pop_back();
            line += more;
        }
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            if (line.back() != ']') return false;
            std::vector<std::string> parts = SplitPath(line.substr(1, line.size() - 2));
            if (parts.empty()) return false;
            int r = -1;
            for (int k = 0; k < 3; ++k)
                if (LowerAscii(parts[0]) == LowerAscii(kRootNames[k])) r = k;
            if (r < 0) return false;
            cur = &roots[r];
            // Missing parents are created on the way, so a section for a deep key does not need
            // sections for the keys above it. A section that appears twice adds to the same key.
            for (size_t k = 1; k < parts.size(); ++k) cur = cur->Make(parts[k]);
            continue;
        }
        if (!cur) return false;
        size_t i = 0;
        Value v;
        if (line[0] == '@') {
            i = 1;
        } else if (line[0] == '"') {
            if (!ParseQuoted(line, i, &v.name)) return false;
        } else {
            return false;
        }
        if (i >= line.size() || line[i] != '=') return false;
        ++i;
        const std::string rest = line.substr(i);
        if (!rest.empty() && rest[0] == '"') {
            size_t k = 0;
            std::string s;
            // Text after the closing quote is an error rather than being ignored.
            if (!ParseQuoted(rest, k, &s) || k != rest.size()) return false;
            const std::u16string w = Utf16(s);
            v.type = REG_SZ;
            v.data.resize((w.size() + 1) * 2);
            std::memcpy(v.data.data(), w.c_str(), v.data.size());
        } else if (rest.rfind("dword:", 0) == 0) {
            const std::string h = rest.substr(6);
            // Exactly eight hex digits are required, which keeps the value within 32 bits and
            // means std::stoul below has no reason to throw.
            if (h.size() != 8 || h.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
            const uint32_t d = static_cast<uint32_t>(std::stoul(h, nullptr, 16));
            v.type = REG_DWORD;
            v.data.resize(4);
            std::memcpy(v.data.data(), &d, 4);
        } else if (rest.rfind("hex:", 0) == 0) {
            v.type = REG_BINARY;
            if (!ParseHex(rest.substr(4), &v.data)) return false;
        } else if (rest.rfind("hex(", 0) == 0) {
            const size_t close = rest.find("):");
            // The type digits start at offset 4, so close = 5 means one digit, as in "hex(2):",
            // and close = 12 means eight, the most a DWORD can hold.
            if (close == std::string::npos || close < 5 || close > 12) return false;
            const std::string t = rest.substr(4, close - 4);
            if (t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
            v.type = static_cast<DWORD>(std::stoul(t, nullptr, 16));
            if (!ParseHex(rest.substr(close + 2), &v.data)) return false;
        } else {
            return false;
        }
        // When a name occurs twice in a key, ignoring case, the later line wins.
        if (Value *old = cur->Find(v.name)) *old = std::move(v);
        else cur->values.push_back(std::move(v));
    }
    return true;
}

void Clear(Key *roots) {
    for (int r = 0; r < 3; ++r) {
        roots[r].children.clear();
        roots[r].values.clear();
    }
}

// Brings the tree up to the file; ERROR_ACCESS_DENIED without a folder.
LSTATUS Sync(Store &s) {
    // Runs at the start of each Session under the store's lock. It rereads the file when the path,
    // modification time, size or inode differs from what was last seen, so edits made by another
    // process are picked up; otherwise the tree in memory is reused.
    const std::string path = FilePath();
    if (path.empty()) {
        // Keys loaded from an earlier folder must not remain visible. Calls that read accept this
        // status and see an empty registry, while calls that write return it to their caller.
        Clear(s.roots);
        s.loaded = false;
        s.path.clear();
        return ERROR_ACCESS_DENIED;
    }
    struct stat st = {};
    const bool exists = stat(path.c_str(), &st) == 0;
    if (s.loaded && path == s.path && exists && st.st_mtim.tv_sec == s.seen.st_mtim.tv_sec &&
        st.st_mtim.tv_nsec == s.seen.st_mtim.tv_nsec && st.st_size == s.seen.st_size && st.st_ino == s.seen.st_ino)
        return s.bad ? ERROR_BADDB : ERROR_SUCCESS;
    Clear(s.roots);
    s.path = path;
    s.loaded = true;
    s.bad = false;
    // This stat was taken before the read. If the file is changed between the two, the next
    // comparison differs and the file is loaded again.
    s.seen = st;
    // A missing file counts as an empty registry, not an error, so the first Commit can create it.
    if (!exists) {
        s.seen = {};
        return ERROR_SUCCESS;
    }
    std::ifstream f(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A failed open sets failbit without eofbit, so this test catches a file that exists but
    // cannot be opened.
    if (!f.good() && !f.eof()) {
        s.bad = true;
        return ERROR_BADDB;
    }
    if (!Parse(text, s.roots)) {
        Clear(s.roots);
        s.bad = true;
        return ERROR_BADDB;
    }
    return ERROR_SUCCESS;
}

} // namespace

namespace yx::com::reg {

// The tree is brought up to date once per Session, and the outcome is kept for status() and
// Commit. Key pointers taken from a Session must not outlive it, because a later Session may clear
// the tree in Sync.
Session::Session() : m_lock(TheStore().lock), m_status(Sync(TheStore())) {}
Session::~Session() = default;

Key *Session::Root(HKEY h) {
    const int r = RootIndex(h);
    return r < 0 ? nullptr : &TheStore().roots[r];
}

// Returns null for an unknown root or a missing component. An empty path gives the root itself.
Key *Session::Resolve(HKEY root, const std::string &path) {
    Key *k = Root(root);
    for (const std::string &p : SplitPath(path)) {
        if (!k) return nullptr;
        k = k->Child(p);
    }
    return k;
}

// Walks the path like Resolve but adds what is missing. *created becomes true if at least one
// component was new, even when it was a parent. Nothing is saved until Commit.
Key *Session::Create(HKEY root, const std::string &path, bool *created) {
    Key *k = Root(root);
    if (created) *created = false;
    for (const std::string &p : SplitPath(path)) {
        if (!k) return nullptr;
        bool c = false;
        k = k->Make(p, &c);
        if (c && created) *created = true;
    }
    return k;
}

bool Session::DeleteTree(HKEY root, const std::string &path) {
    std::vector<std::string> parts = SplitPath(path);
    // A path without components means a root, which cannot be removed.
    if (parts.empty()) return false;
    const std::string last = parts.back();
    parts.pop_back();
    Key *k = Root(root);
    for (const std::string &p : parts) {
        if (!k) return false;
        k = k->Child(p);
    }
    // The parent owns its children through unique_ptr, so erasing the entry destroys the whole
    // subtree and leaves pointers into it dangling.
    return k && k->children.erase(LowerAscii(last)) > 0;
}

LSTATUS Session::Commit() {
    Store &s = TheStore();
    // After a failed Sync the roots are empty. Saving them would replace an unreadable file with
    // an empty registry, so the earlier error is returned instead.
    if (m_status != ERROR_SUCCESS) return m_status;
    if (!SaveFileAtomic(s.path, Serialize(s.roots))) return ERROR_CANTWRITE;
    // Records the file just written as the one in memory, so the next Sync does not reload it.
    stat(s.path.c_str(), &s.seen);
    return ERROR_SUCCESS;
}

} // namespace yx::com::reg

// ---- keys opened by callers -------------------------------------------------------
namespace {

// An opened handle stands for a root and a path, not a Key pointer. It therefore stays usable when
// Sync rebuilds the tree, and a key deleted in the meantime shows up as ERROR_FILE_NOT_FOUND at
// the next use.
struct Open {
    HKEY root;
    std::string path;
};
// Guards OpenKeys and g_nextKey. NewHandle takes it while a Session is open, so a Session must not
// be started with this lock held, or two threads could wait for each other. Where releases it
// before its callers open their Session.
std::mutex g_openLock;
std::unordered_map<uintptr_t, Open> &OpenKeys() {
    static auto *m = new std::unordered_map<uintptr_t, Open>;
    return *m;
}
// Counts upward and is not wound back on close, so a closed handle's number is not given to
// another key. It starts far below the predefined handles at 0x80000000.
uintptr_t g_nextKey = 0x1000;

// The root and path a handle (predefined or opened) stands for, with sub appended.
bool Where(HKEY h, const std::string &sub, Open *out) {
    // Predefined handles are recognised by number and have no entry in OpenKeys.
    if (RootIndex(h) >= 0) {
        out->root = h;
        out->path = sub;
        return true;
    }
    std::lock_guard<std::mutex> g(g_openLock);
    auto it = OpenKeys().find(reinterpret_cast<uintptr_t>(h));
    if (it == OpenKeys().end()) return false;
    *out = it->second;
    // For a handle opened on "A\B" and sub "C" the path becomes "A\B\C". An empty sub leaves the
    // handle's own path.
    if (!sub.empty()) out->path += "\\" + sub;
    return true;
}

HKEY NewHandle(const Open &o) {
    std::lock_guard<std::mutex> g(g_openLock);
    const uintptr_t v = g_nextKey++;
    OpenKeys()[v] = o;
    return reinterpret_cast<HKEY>(v);
}

// A null name becomes the empty string, which stands for the default value in value calls and for
// the key itself in subkey calls.
std::string Narrow(LPCOLESTR w) { return w ? Utf8(w) : std::string(); }

} // namespace

YXPLAT_API LSTATUS RegCreateKeyExW(HKEY hKey, LPCOLESTR lpSubKey, DWORD, LPOLESTR, DWORD, REGSAM, void *, PHKEY phkResult,
                                   DWORD *lpdwDisposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Open o;
    if (!Where(hKey, Narrow(lpSubKey), &o)) return ERROR_INVALID_HANDLE;
    // A null or empty subkey is fine on a handle opened on a key, which it simply reopens, but a
    // bare root cannot be created.
    if (SplitPath(o.path).empty()) return ERROR_INVALID_PARAMETER;
    Session s;
    if (s.status()) return s.status();
    bool created = false;
    if (!s.Create(o.root, o.path, &created)) return ERROR_INVALID_HANDLE;
    // Opening an existing key does not rewrite the file. For a new key the handle is issued after
    // the save has succeeded, so a failed save leaves *phkResult null.
    if (created) {
        if (LSTATUS st = s.Commit()) return st;
    }
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = NewHandle(o);
    return ERROR_SUCCESS;
}

YXPLAT_API LSTATUS RegOpenKeyExW(HKEY hKey, LPCOLESTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Open o;
    if (!Where(hKey, Narrow(lpSubKey), &o)) return ERROR_INVALID_HANDLE;
    Session s;
    // ERROR_ACCESS_DENIED from Sync is let through here. The tree is empty in that case, so a
    // predefined root still opens and a subkey gives ERROR_FILE_NOT_FOUND. The query and
    // enumeration calls do the same.
    if (s.status() == ERROR_BADDB) return ERROR_BADDB;
    if (!s.Resolve(o.root, o.path)) return ERROR_FILE_NOT_FOUND;
    *phkResult = NewHandle(o);
    return ERROR_SUCCESS;
}

YXPLAT_API LSTATUS RegCloseKey(HKEY hKey) {
    // Closing a predefined handle does nothing and succeeds. Closing an opened handle a second
    // time gives ERROR_INVALID_HANDLE, since its entry is gone.
    if (RootIndex(hKey) >= 0) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> g(g_openLock);
    return OpenKeys().erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

YXPLAT_API LSTATUS RegSetValueExW(HKEY hKey, LPCOLESTR lpValueName, DWORD, DWORD dwType, const BYTE *lpData, DWORD cbData) {
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    Open o;
    if (!Where(hKey, "", &o)) return ERROR_INVALID_HANDLE;
    Session s;
    if (s.status()) return s.status();
    Key *k = s.Resolve(o.root, o.path);
    // Setting a value directly on a predefined handle is refused; a handle whose key has been
    // deleted gives ERROR_FILE_NOT_FOUND.
    if (!k || RootIndex(hKey) >= 0) return k ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    Value v;
    v.name = Narrow(lpValueName);
    v.type = dwType;
    v.data.assign(lpData, lpData + cbData);
    if (Value *old = k->Find(v.name)) *old = std::move(v);
    else k->values.push_back(std::move(v));
    return s.Commit();
}

YXPLAT_API LSTATUS RegQueryValueExW(HKEY hKey, LPCOLESTR lpValueName, DWORD *, DWORD *lpType, BYTE *lpData,
                                    DWORD *lpcbData) {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    Open o;
    if (!Where(hKey, "", &o)) return ERROR_INVALID_HANDLE;
    Session s;
    if (s.status() == ERROR_BADDB) return ERROR_BADDB;
    Key *k = s.Resolve(o.root, o.path);
    Value *v = k ? k->Find(Narrow(lpValueName)) : nullptr;
    if (!v) return ERROR_FILE_NOT_FOUND;
    // The type is reported before the size check, so a caller that gets ERROR_MORE_DATA already
    // has it.
    if (lpType) *lpType = v->type;
    const DWORD need = static_cast<DWORD>(v->data.size());
    // A null lpData with a size pointer asks for the size alone. With both null the call just
    // tests whether the value exists. A buffer that is too small is left unwritten and the needed
    // byte count is returned.
    if (lpcbData) {
        if (lpData && *lpcbData < need) {
            *lpcbData = need;
            return ERROR_MORE_DATA;
        }
        if (lpData && need) std::memcpy(lpData, v->data.data(), need);
        *lpcbData = need;
    }
    return ERROR_SUCCESS;
}

YXPLAT_API LSTATUS RegDeleteValueW(HKEY hKey, LPCOLESTR lpValueName) {
    Open o;
    if (!Where(hKey, "", &o)) return ERROR_INVALID_HANDLE;
    Session s;
    if (s.status()) return s.status();
    Key *k = s.Resolve(o.root, o.path);
    if (!k || !k->Erase(Narrow(lpValueName))) return ERROR_FILE_NOT_FOUND;
    return s.Commit();
}

YXPLAT_API LSTATUS RegDeleteKeyW(HKEY hKey, LPCOLESTR lpSubKey) {
    Open o;
    // Unlike RegDeleteTreeW, this call needs a subkey name and will not act on the handle's own
    // key.
    if (!lpSubKey || !*lpSubKey) return ERROR_INVALID_PARAMETER;
    if (!Where(hKey, Narrow(lpSubKey), &o)) return ERROR_INVALID_HANDLE;
    Session s;
    if (s.status()) return s.status();
    Key *k = s.Resolve(o.root, o.path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    // A key that still has subkeys is refused; its values do not count and are deleted with it.
    if (!k->children.empty()) return ERROR_ACCESS_DENIED;
    s.DeleteTree(o.root, o.path);
    return s.Commit();
}

YXPLAT_API LSTATUS RegDeleteTreeW(HKEY hKey, LPCOLESTR lpSubKey) {
    Open o;
    if (!Where(hKey, Narrow(lpSubKey), &o)) return ERROR_INVALID_HANDLE;
    Session s;
    if (s.status()) return s.status();
    Key *k = s.Resolve(o.root, o.path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    // With a subkey name the key itself goes too. Without one the key the handle stands for is
    // emptied but kept, so the handle still resolves.
    if (lpSubKey && *lpSubKey) {
        s.DeleteTree(o.root, o.path);
    } else {
        k->children.clear();
        k->values.clear();
    }
    return s.Commit();
}

YXPLAT_API LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPOLESTR lpName, DWORD *lpcchName, DWORD *, LPOLESTR,
                                 DWORD *, FILETIME *) {
    if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
    Open o;
    if (!Where(hKey, "", &o)) return ERROR_INVALID_HANDLE;
    Session s;
    if (s.status() == ERROR_BADDB) return ERROR_BADDB;
    Key *k = s.Resolve(o.root, o.path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    // The index applies to the tree as it is at this call. Deleting a subkey between calls moves
    // later ones down, so a caller that deletes while enumerating can skip entries.
    if (dwIndex >= k->children.size()) return ERROR_NO_MORE_ITEMS;
    auto it = k->children.begin();
    std::advance(it, dwIndex);
    const std::u16string w = Utf16(it->second->name);
    // The count must leave room for the terminator: "abc" needs 4. A failure reports 4 as the
    // required size, while success reports 3, without the terminator.
    if (*lpcchName <= w.size()) {
        *lpcchName = static_cast<DWORD>(w.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::memcpy(lpName, w.c_str(), (w.size() + 1) * 2);
    *lpcchName = static_cast<DWORD>(w.size());
    return ERROR_SUCCESS;
}

YXPLAT_API LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPOLESTR lpValueName, DWORD *lpcchValueName, DWORD *,
                                 DWORD *lpType, BYTE *lpData, DWORD *lpcbData) {
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    Open o;
    if (!Where(hKey, "", &o)) return ERROR_INVALID_HANDLE;
    Session s;
    if (s.status() == ERROR_BADDB) return ERROR_BADDB;
    Key *k = s.Resolve(o.root, o.path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    if (dwIndex >= k->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value &v = k->values[dwIndex];
    const std::u16string w = Utf16(v.name);
    // Both size checks come before the first copy, so a call that fails with ERROR_MORE_DATA
    // leaves the name and data buffers unchanged.
    if (*lpcchValueName <= w.size()) return ERROR_MORE_DATA;
    if (lpData && *lpcbData < v.data.size()) {
        *lpcbData = static_cast<DWORD>(v.data.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(lpValueName, w.c_str(), (w.size() + 1) * 2);
    *lpcchValueName = static_cast<DWORD>(w.size());
    if (lpType) *lpType = v.type;
    if (lpData && !v.data.empty()) std::memcpy(lpData, v.data.data(), v.data.size());
    if (lpcbData) *lpcbData = static_cast<DWORD>(v.data.size());
    return ERROR_SUCCESS;
}

// ---- ANSI forms (text as UTF-8) ----------------------------------------------------
namespace {
std::u16string Wide(LPCSTR s) { return s ? Utf16(s) : std::u16string(); }
} // namespace

YXPLAT_API LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD r, LPSTR, DWORD o, REGSAM sam, void *sa,
                                   PHKEY phk, DWORD *disp) {
    // The temporary string from Wide lives until the end of the full expression, so its c_str()
    // stays valid throughout the wide call. Null is passed on as null rather than as an empty
    // string.
    return RegCreateKeyExW(hKey, lpSubKey ? Wide(lpSubKey).c_str() : nullptr, r, nullptr, o, sam, sa, phk, disp);
}
YXPLAT_API LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD o, REGSAM sam, PHKEY phk) {
    return RegOpenKeyExW(hKey, lpSubKey ? Wide(lpSubKey).c_str() : nullptr, o, sam, phk);
}
YXPLAT_API LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR n) { return RegDeleteValueW(hKey, n ? Wide(n).c_str() : nullptr); }
YXPLAT_API LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR n) { return RegDeleteKeyW(hKey, n ? Wide(n).c_str() : nullptr); }

YXPLAT_API LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD r, DWORD dwType, const BYTE *lpData,
                                  DWORD cbData) {
    const std::u16string name = Wide(lpValueName);
    // String data is converted to UTF-16 and given exactly one terminator, so "ab" passed with
    // cbData 2 or 3 is stored as the same 6 bytes. Other types, and null data, go through
    // unchanged.
    if ((dwType == REG_SZ || dwType == REG_EXPAND_SZ) && lpData) {
        std::string s(reinterpret_cast<const char *>(lpData), cbData);
        while (!s.empty() && s.back() == 0) s.pop_back();
        const std::u16string w = Utf16(s);
        return RegSetValueExW(hKey, name.c_str(), r, dwType, reinterpret_cast<const BYTE *>(w.c_str()),
                              static_cast<DWORD>((w.size() + 1) * 2));
    }
    return RegSetValueExW(hKey, name.c_str(), r, dwType, lpData, cbData);
}

YXPLAT_API LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, DWORD *r, DWORD *lpType, BYTE *lpData,
                                    DWORD *lpcbData) {
    const std::u16string name = Wide(lpValueName);
    // The wide value is fetched in full before the caller's buffer is considered, because its size
    // says nothing direct about the UTF-8 size: "abc" is stored in 8 bytes but returned in 4.
    DWORD type = 0, size = 0;
    LSTATUS st = RegQueryValueExW(hKey, name.c_str(), r, &type, nullptr, &size);
    if (st) return st;
    std::vector<BYTE> buf(size);
    // The two queries are separate Sessions, so the value can grow in between; this call then
    // returns ERROR_MORE_DATA.
    st = RegQueryValueExW(hKey, name.c_str(), r, &type, buf.data(), &size);
    if (st) return st;
    if (lpType) *lpType = type;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::u16string w(size / 2, 0);
        std::memcpy(w.data(), buf.data(), w.size() * 2);
        while (!w.empty() && w.back() == 0) w.pop_back();
        const std::string s = Utf8(w.c_str(), w.size());
        buf.assign(s.begin(), s.end());
        buf.push_back(0);
    }
    if (lpcbData) {
        // The comparison uses the converted length including the terminator, which is also the
        // count reported on success and on ERROR_MORE_DATA.
        if (lpData && *lpcbData < buf.size()) {
            *lpcbData = static_cast<DWORD>(buf.size());
            return ERROR_MORE_DATA;
        }
        if (lpData) std::memcpy(lpData, buf.data(), buf.size());
        *lpcbData = static_cast<DWORD>(buf.size());
    }
    return ERROR_SUCCESS;
}
