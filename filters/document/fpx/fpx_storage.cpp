/*
 * Opens a structured-storage file as a tree of nodes, numbers its image storages as pages, and
 * reads, adds, renames or deletes them through that tree. On an existing file OpenPage,
 * PrepareSaveTarget and DeletePage share one path: convert the name, open the tree, call Number,
 * then look up or change nodes. Number has to run first, because PageNode and RenamePass go by the
 * page fields it sets. Nodes outlive their handles: closing releases the COM pointers but keeps
 * names and links, so ReopenPath can open an element again. The tree owns its nodes, so node
 * pointers given to callers die with Free.
 */
#include "fpx_storage.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace yx::fpxplugin {

// Marks the root of an image file and the child storages that count as pages; the two classes
// below mark the levels ProbeCompression descends through.
const CLSID kImageClass = {0x56616700, 0xC154, 0x11CE, {0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B}};
const CLSID kStoreClass = {0x56616000, 0xC154, 0x11CE, {0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B}};
const CLSID kResolutionClass = {0x56616100, 0xC154, 0x11CE, {0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B}};

namespace {

// Deeper elements are left out of the tree: no page lies that deep, and a
// hostile file could nest storages far enough to exhaust the stack.
constexpr int kMaxDepth = 16;

// A bytewise compare is enough because a CLSID is 16 bytes without padding.
bool SameClass(const CLSID &a, const CLSID &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Widens byte by byte, which is right for 7-bit text only; callers pass literals and formatted
// digits.
std::u16string Ascii(const char *s) { return std::u16string(s, s + std::strlen(s)); }

// Opens everything below n depth first and keeps the handles open. Children are held by
// unique_ptr, so the raw parent pointers stay valid while the vectors grow.
void Walk(FpxStorageNode *n, DWORD mode, int depth) {
    if (depth >= kMaxDepth || !n->storage) return;
    IEnumSTATSTG *e = nullptr;
    if (FAILED(n->storage->EnumElements(0, nullptr, 0, &e))) return;
    STATSTG st;
    ULONG got = 0;
    while (e->Next(1, &st, &got) == S_OK && got == 1) {
        std::u16string name = st.pwcsName ? std::u16string(st.pwcsName) : std::u16string();
        // The enumerator allocates the name for the caller, so it is copied above and freed here,
        // before any of the branches can skip the element.
        CoTaskMemFree(st.pwcsName);
        auto child = std::make_unique<FpxStorageNode>();
        child->name = name;
        child->parent = n;
        if (st.type == STGTY_STORAGE) {
            // An element that does not open is dropped from the tree, and the enumeration goes on
            // with the next one.
            if (FAILED(n->storage->OpenStorage(name.c_str(), nullptr, mode, nullptr, 0, &child->storage))) continue;
            Walk(child.get(), mode, depth + 1);
        } else if (st.type == STGTY_STREAM) {
            child->kind = 2;
            if (FAILED(n->storage->OpenStream(name.c_str(), nullptr, mode, 0, &child->stream))) continue;
        } else {
            continue;
        }
        n->children.push_back(std::move(child));
    }
    e->Release();
}

// Releases children before their parent, since releasing a parent storage invalidates what was
// opened through it. The nodes themselves stay.
void CloseSubtree(FpxStorageNode *n) {
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) CloseSubtree(it->get());
    n->Close();
}

// "PFX Image " storages carry their number from the eleventh character on:
// white space, a sign, digits. Numbers past INT32_MAX - 1 count as none.
bool NumberFromName(const std::u16string &name, int32_t *out) {
    size_t i = 10;
    while (i < name.size() && (name[i] == u' ' || (name[i] >= u'\t' && name[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < name.size() && (name[i] == u'+' || name[i] == u'-')) negative = name[i++] == u'-';
    int64_t v = 0;
    for (; i < name.size() && name[i] >= u'0' && name[i] <= u'9'; ++i) {
        v = v * 10 + (name[i] - u'0');
        // Leaving here keeps v far from 64-bit overflow, however many digits follow.
        if (v > INT32_MAX) return false;
    }
    if (negative) v = -v;
    // The result is v + 1 and must fit an int32_t: "PFX Image 000004" gives 5, and a name without
    // digits gives 1.
    if (v > int64_t{INT32_MAX} - 1) return false;
    *out = static_cast<int32_t>(v + 1);
    return true;
}

bool Contains(const std::u16string &s, const char *what) { return s.find(Ascii(what)) != std::u16string::npos; }

bool FileExists(const char *file) {
    struct stat st;
    return ::stat(file, &st) == 0;
}

} // namespace

// Clearing the pointers makes a second call harmless and lets Open() answer false. The node has no
// destructor that releases them, so the tree must call this before it drops a node.
void FpxStorageNode::Close() {
    if (storage) storage->Release();
    if (stream) stream->Release();
    storage = nullptr;
    stream = nullptr;
}

std::u16string PageName(int32_t index) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "FPX Image %06d", index);
    return Ascii(buf);
}

bool WideName(const char *ansi, std::u16string *out) {
    if (!ansi) return false;
    WCHAR buf[261];
    const int n = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, ansi, -1, buf, 261);
    // n includes the terminating null: 0 is a failed conversion, 1 an empty name.
    if (n <= 1) return false;
    out->assign(buf, buf + n - 1);
    return true;
}

// The former tree is released first, even if the new file then fails to open. The mode is reused
// for every nested element; m_root is set only after the root has opened.
bool FpxTree::OpenFile(const std::u16string &name, DWORD mode) {
    Free();
    auto root = std::make_unique<FpxStorageNode>();
    if (FAILED(StgOpenStorage(name.c_str(), nullptr, mode, nullptr, 0, &root->storage))) return false;
    root->page = 1;
    root->name = name;
    Walk(root.get(), mode, 0);
    m_root = std::move(root);
    return true;
}

// STGM_CREATE replaces a file of that name, so callers must decide beforehand whether an existing
// one may go. A new file has no elements, hence no Walk.
bool FpxTree::CreateFile(const std::u16string &name, DWORD mode) {
    Free();
    auto root = std::make_unique<FpxStorageNode>();
    if (FAILED(StgCreateDocfile(name.c_str(), mode | STGM_CREATE, 0, &root->storage))) return false;
    root->page = 1;
    root->name = name;
    m_root = std::move(root);
    return true;
}

bool FpxTree::Free() {
    if (!m_root) return true;
    for (auto it = m_root->children.rbegin(); it != m_root->children.rend(); ++it) CloseSubtree(it->get());
    bool written = true;
    if (m_root->storage) {
        // Release returns only a reference count, so the write failure is read from the last
        // error; clearing it first keeps an older fault from being taken for this one.
        SetLastError(ERROR_SUCCESS);
        m_root->storage->Release();
        m_root->storage = nullptr;
        written = GetLastError() != ERROR_WRITE_FAULT;
    }
    m_root.reset();
    return written;
}

// Releases the handles but keeps the nodes, so page pointers remain usable with ReopenPath.
void FpxTree::CloseBelowRoot() {
    if (!m_root) return;
    for (auto it = m_root->children.rbegin(); it != m_root->children.rend(); ++it) CloseSubtree(it->get());
}

// Climbs to the nearest open ancestor, then opens each level on the way back down. A closed root
// has no parent to open it from, so the answer is then false.
bool FpxTree::ReopenPath(FpxStorageNode *n, DWORD mode) {
    if (!n) return false;
    if (n->Open()) return true;
    FpxStorageNode *p = n->parent;
    if (!p || !ReopenPath(p, mode) || !p->storage) return false;
    if (n->kind == 1) return SUCCEEDED(p->storage->OpenStorage(n->name.c_str(), nullptr, mode, nullptr, 0, &n->storage));
    return SUCCEEDED(p->storage->OpenStream(n->name.c_str(), nullptr, mode, 0, &n->stream));
}

// The returned node belongs to parent. It starts with page 0 and gets a number only from a later
// Number call.
FpxStorageNode *FpxTree::CreateChildStorage(FpxStorageNode *parent, const std::u16string &name, DWORD mode) {
    if (!parent || !parent->storage || name.empty()) return nullptr;
    auto child = std::make_unique<FpxStorageNode>();
    if (FAILED(parent->storage->CreateStorage(name.c_str(), mode | STGM_CREATE, 0, 0, &child->storage))) return nullptr;
    child->name = name;
    child->parent = parent;
    parent->children.push_back(std::move(child));
    return parent->children.back().get();
}

// The element must not be open while it is renamed, so its whole subtree is closed first. It stays
// closed afterwards, also on failure; RenamePass reopens the storage itself, not its children.
bool FpxTree::Rename(FpxStorageNode *n, const std::u16string &name) {
    if (!n || !n->parent || !n->parent->storage) return false;
    CloseSubtree(n);
    if (FAILED(n->parent->storage->RenameElement(n->name.c_str(), name.c_str()))) return false;
    n->name = name;
    return true;
}

bool FpxTree::Delete(FpxStorageNode *n) {
    if (!n || !n->parent || !n->parent->storage) return false;
    CloseSubtree(n);
    if (FAILED(n->parent->storage->DestroyElement(n->name.c_str()))) return false;
    auto &kids = n->parent->children;
    // Erasing the entry destroys the node, so n and pointers to anything below it are invalid from
    // here on.
    kids.erase(std::find_if(kids.begin(), kids.end(), [n](const auto &k) { return k.get() == n; }));
    return true;
}

// Also refreshes the node's name from the storage, cut to 256 characters; the string Stat
// allocates is freed here.
bool FpxTree::ClassOf(FpxStorageNode *n, CLSID *out) {
    if (!n || !n->storage) return false;
    STATSTG st;
    if (FAILED(n->storage->Stat(&st, STATFLAG_DEFAULT))) return false;
    if (st.pwcsName) {
        n->name.assign(st.pwcsName, std::min<size_t>(std::char_traits<char16_t>::length(st.pwcsName), 256));
        CoTaskMemFree(st.pwcsName);
    }
    *out = st.clsid;
    return true;
}

// Page 1 is the root; child storages of the image class follow from 2. Returns 0 when the root is
// missing or of another class, which callers treat as a file they cannot use.
int FpxTree::Number() {
    if (!m_root) return 0;
    CLSID c;
    if (!ClassOf(m_root.get(), &c) || !SameClass(c, kImageClass)) return 0;
    m_root->page = 1;
    // numbers in 64 bits while they are handed out: the unnumbered ones
    // follow the largest, which may be INT32_MAX
    auto &kids = m_root->children;
    // 0 stands for a child that is no page, -1 for a page still without a number.
    std::vector<int64_t> num(kids.size(), 0);
    int64_t m = 1, count = 1;
    for (size_t i = 0; i < kids.size(); ++i) {
        FpxStorageNode *k = kids[i].get();
        k->page = 0;
        if (k->kind != 1) continue;
        // a closed storage keeps the class it had when last asked
        CLSID kc;
        if (k->storage) k->imageClass = ClassOf(k, &kc) && SameClass(kc, kImageClass) ? 1 : 0;
        if (k->imageClass != 1 || count == INT32_MAX) continue;
        int32_t n;
        if (Contains(k->name, "PFX Image ") && NumberFromName(k->name, &n)) {
            num[i] = n;
            m = std::max<int64_t>(m, n);
        } else {
            num[i] = -1;
        }
        ++count;
    }
    // Unnumbered pages follow the largest number in enumeration order: with 5, 9 and one without,
    // it gets 10.
    for (int64_t &n : num)
        if (n == -1) n = ++m;
    // Closes the gaps while keeping the order: 5, 9, 10 become 2, 3, 4. Numbers already given out
    // are below j and are not picked again; of two equal numbers the earlier child goes first.
    for (int64_t j = 2; j <= count; ++j) {
        int64_t *best = nullptr;
        for (int64_t &n : num)
            if (n >= j && (!best || n < *best)) best = &n;
        if (!best) break;
        *best = j;
    }
    for (size_t i = 0; i < kids.size(); ++i)
        kids[i]->page = num[i] >= INT32_MIN && num[i] <= count ? static_cast<int32_t>(num[i]) : 0;
    return static_cast<int>(count);
}

FpxStorageNode *FpxTree::PageNode(int32_t page) {
    if (!m_root) return nullptr;
    if (page == 1) return m_root.get();
    // Children that are not pages carry 0, so low numbers must not reach the search.
    if (page < 2) return nullptr;
    for (auto &k : m_root->children)
        if (k->kind == 1 && k->page == page) return k.get();
    return nullptr;
}

// Renames page i to index i - 1. With a pivot, pages from there on move up by one, through
// temporary names, because a direct rename of page 2 would meet the name page 3 still holds. With
// pivot 2 and pages 2 and 3, they end as 000002 and 000003, and 000001 is free for the new page.
// The page fields are not updated.
bool FpxTree::RenamePass(int32_t pivot) {
    if (!m_root) return false;
    char buf[40];
    auto wanted = [&](int32_t i, bool temporary) {
        if (temporary) std::snprintf(buf, sizeof buf, "@@@@@@@@@@@ %06d", i);
        else std::snprintf(buf, sizeof buf, "FPX Image %06d", i - 1);
        return Ascii(buf);
    };
    for (auto &k : m_root->children) {
        if (k->kind != 1 || k->page <= 0) continue;
        const std::u16string name = wanted(k->page, pivot > 0 && k->page >= pivot);
        // Rename leaves the storage closed, so it is opened again at once for the work that
        // follows.
        if (name != k->name && (!Rename(k.get(), name) || !ReopenPath(k.get(), kWriteMode))) return false;
    }
    if (pivot <= 0) return true;
    for (auto &k : m_root->children) {
        if (k->kind != 1 || k->page <= 0 || k->page < pivot) continue;
        const std::u16string name = wanted(k->page + 1, false);
        if (name != k->name && (!Rename(k.get(), name) || !ReopenPath(k.get(), kWriteMode))) return false;
    }
    return true;
}

// Needs the streams open, so it must run before CloseBelowRoot. A header stream sets the kind to 0
// even if it cannot be read; after that the last entry holding 1 or 2 decides, across all
// resolutions.
int ProbeCompression(FpxStorageNode *page) {
    int kind = -1;
    if (!page) return kind;
    CLSID c;
    for (auto &store : page->children) {
        if (store->kind != 1 || !FpxTree::ClassOf(store.get(), &c) || !SameClass(c, kStoreClass)) continue;
        for (auto &res : store->children) {
            if (res->kind != 1 || !FpxTree::ClassOf(res.get(), &c) || !SameClass(c, kResolutionClass)) continue;
            for (auto &s : res->children) {
                if (s->kind != 2 || !s->stream || !Contains(s->name, "Header")) continue;
                kind = 0;
                LARGE_INTEGER at;
                // The read covers bytes 28 to 63 of the stream, so the tile count at head[12] lies
                // at offset 40 and the entries start at 64.
                at.QuadPart = 28;
                uint8_t head[36];
                ULONG got = 0;
                if (FAILED(s->stream->Seek(at, STREAM_SEEK_SET, nullptr)) ||
                    FAILED(s->stream->Read(head, sizeof head, &got)) || got != sizeof head)
                    continue;
                uint64_t tiles = head[12] | head[13] << 8 | head[14] << 16 | uint32_t{head[15]} << 24;
                uint8_t entries[16 * 256];
                while (tiles) {
                    // Reads at most 256 entries of 16 bytes at a time: 300 tiles take 4096 bytes,
                    // then 704.
                    const ULONG want = static_cast<ULONG>(std::min<uint64_t>(tiles, 256) * 16);
                    if (FAILED(s->stream->Read(entries, want, &got))) break;
                    for (ULONG e = 0; e + 16 <= got; e += 16) {
                        const uint8_t *q = entries + e + 8;
                        const uint32_t v = q[0] | q[1] << 8 | q[2] << 16 | uint32_t{q[3]} << 24;
                        if (v == 1 || v == 2) kind = static_cast<int>(v);
                    }
                    // A stream shorter than its tile count ends the loop here, after its whole
                    // entries have been looked at.
                    if (got != want) break;
                    tiles -= want / 16;
                }
            }
        }
    }
    return kind;
}

int OpenPage(const char *file, bool write, int32_t page, FpxPageHandle *out) {
    std::u16string name;
    const DWORD mode = write ? kWriteMode : kReadMode;
    if (!WideName(file, &name) || !out->tree.OpenFile(name, mode)) return kFailure;
    const int count = out->tree.Number();
    if (count == 0) return kFailure;
    // An out-of-range request is moved, not refused: of 4 pages, 0 opens page 1 and 9 opens page
    // 4.
    page = std::clamp<int32_t>(page, 1, count);
    FpxStorageNode *node = out->tree.PageNode(page);
    if (!node) return kFailure;
    out->compression = ProbeCompression(node);
    // Elements are opened share-exclusive, so handles still held below the page would block a
    // second open of the same elements. Only the path to the page is reopened.
    out->tree.CloseBelowRoot();
    if (!out->tree.ReopenPath(node, mode)) return kFailure;
    out->page = node;
    out->number = page;
    out->count = count;
    return 0;
}

// Insert wins over replace, and replace over append, when several bits are set. The target belongs
// to the tree, so the caller must keep the tree alive while writing.
int PrepareSaveTarget(const char *file, int32_t page, int modes, FpxTree *tree, FpxStorageNode **target) {
    *target = nullptr;
    std::u16string name;
    if (!WideName(file, &name)) return kNotCreated;
    const bool opened = (modes & 7) && tree->OpenFile(name, kWriteMode);
    if (!opened) {
        // only a missing file is made anew: a file that is there but does not
        // open (another format, or held by another caller) is kept
        if ((modes & 7) && FileExists(file)) return kNotCreated;
        // Without this class on the root, Number would answer 0 and the file could not be opened
        // as pages later.
        if (!tree->CreateFile(name, kWriteMode) || FAILED(tree->Root()->storage->SetClass(kImageClass)))
            return kNotCreated;
        *target = tree->Root();
        return 0;
    }
    const int count = tree->Number();
    if (count == 0) return kNotCreated;
    if (page == -1) page = count;
    FpxStorageNode *root = tree->Root();
    if (modes & 4) {
        // count + 1 is allowed and shifts nothing, which equals an append; -1 has become count, so
        // it inserts before the last page.
        if (page < 1 || page > count + 1 || !tree->RenamePass(page)) return kNotCreated;
        *target = tree->CreateChildStorage(root, PageName(page - 1), kWriteMode);
    } else if (modes & 2) {
        *target = tree->PageNode(page);
    } else {
        *target = tree->CreateChildStorage(root, PageName(count), kWriteMode);
    }
    return *target ? 0 : kNotCreated;
}

int DeletePage(const char *file, int32_t page) {
    std::u16string name;
    FpxTree tree;
    if (!WideName(file, &name) || !tree.OpenFile(name, kWriteMode)) return -14;
    const int count = tree.Number();
    if (count == 0) return -14;
    if (page == -1) page = count;
    if (page > count) return -310;
    FpxStorageNode *node = tree.PageNode(page);
    if (!node) return -310;
    // Page 1 is the root storage itself, which has no parent to delete it from.
    if (page == 1) return -13;
    if (!tree.Delete(node)) return -14;
    // Renumbers the remaining pages so that RenamePass can close the gap: after page 2 of 4 goes,
    // pages 3 and 4 become 2 and 3.
    tree.Number();
    if (!tree.RenamePass(0) || FAILED(tree.Root()->storage->Commit(0))) return -14;
    // The root's release can still fail to write, so success is reported only after it.
    return tree.Free() ? 1 : -14;
}

} // namespace yx::fpxplugin
