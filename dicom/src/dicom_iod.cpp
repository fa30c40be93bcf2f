// The IOD table (classes, their modules and the modules' attributes) and
// what the data set does with it: its class, class skeletons, module
// insertion and deletion, the module view and the conformance check.
#include "dicom_classes.h"
#include "dicom_pixel.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// One tree shared by every data set. Its top-level nodes are the classes; modules, groups and
// attributes hang below them.
YDicomTree YDicomIOD::m_InfoIOD;

namespace {

// Bounds the recursion of BuildRows, HasIncludedElement and InsertModuleNodes, so nesting past it
// is cut short rather than exhausting the stack.
constexpr int kMaxDepth = 64;
constexpr uint16_t kDirectoryClass = DICOM_CLASS_BASIC_DIRECTORY;

// One row of the built-in table; a list ends at a row with an empty name.
struct IodRow {
    uint8_t nType;
    const IodRow *pChildren;
    uint32_t nCode;
    const char *pszName;
    uint16_t nUsage;
    const char *pszDescription;
};

#include "iod_table.inc"

// The tree hands out DICOMLINK pointers, while each node is allocated as a whole DICOMIOD. These
// casts hold only while the link comes first in both node types. A null pointer stays null.
DICOMIOD *Node(DICOMLINK *l) { return reinterpret_cast<DICOMIOD *>(l); }
DICOMLINK *IodLink(DICOMIOD *n) { return reinterpret_cast<DICOMLINK *>(n); }
DICOMELEMENT *ElemOf(DICOMLINK *l) { return reinterpret_cast<DICOMELEMENT *>(l); }

char *CopyText(const char *p) {
    const size_t n = std::strlen(p) + 1;
    char *c = static_cast<char *>(std::malloc(n));
    if (c) std::memcpy(c, p, n);
    return c;
}

// Frees only the strings of a subtree and leaves the pointers to them in place, so the nodes must
// be deleted straight afterwards.
void FreeTexts(DICOMLINK *l) {
    for (DICOMLINK *c = l->pFirstChild; c; c = c->pNext) FreeTexts(c);
    std::free(Node(l)->pszName);
    std::free(Node(l)->pszDescription);
}

// Copies one level of rows under pParent and recurses into their children. Rows under one parent
// with the same code and type share a node: the first row's name, usage and description stay, and
// the children of both are gathered under it. Classes are never merged. A row whose insertion
// fails loses its children as well.
void BuildRows(DICOMIOD *pParent, const IodRow *rows, int depth) {
    if (depth > kMaxDepth) return;
    for (const IodRow *r = rows; r->pszName[0]; ++r) {
        DICOMIOD *n = nullptr;
        if (pParent && r->nType != DICOM_IOD_TYPE_CLASS) {
            for (DICOMLINK *c = IodLink(pParent)->pFirstChild; c; c = c->pNext)
                if (Node(c)->nCode == r->nCode && Node(c)->nType == r->nType) {
                    n = Node(c);
                    break;
                }
        }
        if (!n) n = YDicomIOD::Insert(pParent, 1, r->nCode, r->pszName, r->nType, r->nUsage, r->pszDescription);
        if (n && r->pChildren) BuildRows(n, r->pChildren, depth + 1);
    }
}

// Usages M, 1 and 2 are included regardless; every other usage only when bOptional is set.
bool Included(const DICOMIOD *n, int bOptional) {
    return bOptional || n->nUsage == DICOM_IOD_USAGE_M || n->nUsage == DICOM_IOD_USAGE_1 ||
           n->nUsage == DICOM_IOD_USAGE_2;
}

// Whether a node's children hold an included element, looking through
// included modules and groups.
bool HasIncludedElement(DICOMIOD *n, int bOptional, int depth) {
    if (depth > kMaxDepth) return false;
    for (DICOMLINK *c = IodLink(n)->pFirstChild; c; c = c->pNext) {
        if (!Included(Node(c), bOptional)) continue;
        if (Node(c)->nType == DICOM_IOD_TYPE_ELEMENT) return true;
        if (HasIncludedElement(Node(c), bOptional, depth + 1)) return true;
    }
    return false;
}

bool BelongsTo(DICOMIOD *n, uint32_t nClass) {
    while (n && IodLink(n)->pParent) n = Node(IodLink(n)->pParent);
    return n && n->nType == DICOM_IOD_TYPE_CLASS && n->nCode == nClass;
}

// A module below an attribute describes the items of a sequence, so InsertModule does not place it
// at the top level.
bool NestedInSequence(DICOMIOD *n) {
    for (DICOMLINK *p = IodLink(n)->pParent; p; p = p->pParent)
        if (Node(p)->nType == DICOM_IOD_TYPE_ELEMENT) return true;
    return false;
}

// Null for a class without an entry, 33 to 35 for example; SetClass then leaves (0008,0060) as it
// is.
const char *Modality(uint16_t c) {
    switch (c) {
    case 0: return "CR";
    case 1: return "CT";
    case 2: return "MR";
    case 3: case 4: return "NM";
    case 5: case 6: case 7: case 8: return "US";
    case 9: case 10: case 11: case 12: case 13: case 14: case 23: case 24: return "OT";
    case 15: case 16: return "XA";
    case 17: return "RF";
    case 18: return "RTIMAGE";
    case 19: return "RTDOSE";
    case 20: return "RTSTRUCT";
    case 21: return "RTPLAN";
    case 22: return "PT";
    case 25: case 26: return "HC";
    case 27: case 28: return "DX";
    case 29: case 30: return "MG";
    case 31: case 32: return "IO";
    case 36: return "ES";
    case 37: return "GM";
    case 38: return "SM";
    case 39: return "XC";
    default: return nullptr;
    }
}

} // namespace

// ---- the table ---------------------------------------------------------------------------------

void YDicomIOD::Default() {
    DicomIodReady();
    // Emptying first keeps a second call from doubling the classes. Node pointers held from before
    // become invalid.
    Reset();
    BuildRows(nullptr, kIodClasses, 0);
}

// The type can overrule pParent and bChild. A class goes to the end of the top level, and a module
// given a class as parent becomes its last child whatever bChild says; otherwise bChild chooses
// between last child and last sibling of pParent. Null tells that nothing was added.
DICOMIOD *YDicomIOD::Insert(DICOMIOD *pParent, int bChild, uint32_t nCode, const char *pszName, uint8_t nType,
                            uint16_t nUsage, const char *pszDescription) {
    DicomIodReady();
    // A known tag's name comes from the tag table, so pszName may be null for it.
    if (nType == DICOM_IOD_TYPE_ELEMENT)
        if (DICOMTAG *row = YDicomTag::Find(nCode)) pszName = row->pszName;
    if (!pszName || !pszDescription) return nullptr;
    if (!pParent && nType != DICOM_IOD_TYPE_CLASS) return nullptr;
    char *name = CopyText(pszName);
    char *desc = CopyText(pszDescription);
    DICOMLINK *l = nullptr;
    // Both copies exist before the tree is touched, so running out of memory here leaves the table
    // unchanged.
    if (name && desc) {
        if (nType == DICOM_IOD_TYPE_CLASS) l = m_InfoIOD.Insert(nullptr, sizeof(DICOMIOD), TREE_LAST_SIBLING);
        else if ((nType == DICOM_IOD_TYPE_MODULE && pParent->nType == DICOM_IOD_TYPE_CLASS) || bChild)
            l = m_InfoIOD.Insert(IodLink(pParent), sizeof(DICOMIOD), TREE_LAST_CHILD);
        else l = m_InfoIOD.Insert(IodLink(pParent), sizeof(DICOMIOD), TREE_LAST_SIBLING);
    }
    if (!l) {
        std::free(name);
        std::free(desc);
        return nullptr;
    }
    DICOMIOD *n = Node(l);
    n->nCode = nCode;
    n->pszName = name;
    n->nType = nType;
    n->nUsage = nUsage;
    n->pszDescription = desc;
    return n;
}

// Removes the node with everything below it and answers a neighbour to go on from: the next
// sibling, else the previous, else the parent, else null. It is picked before the node is freed.
DICOMIOD *YDicomIOD::Delete(DICOMIOD *pNode) {
    DicomIodReady();
    if (!pNode) return nullptr;
    DICOMLINK *l = IodLink(pNode);
    DICOMIOD *answer = Node(l->pNext ? l->pNext : l->pPrev ? l->pPrev : l->pParent);
    FreeTexts(l);
    // Each round goes down to a first leaf and deletes it. A class with two bare modules takes
    // three rounds: first module, second module, class. The loop relies on m_InfoIOD.Delete
    // unlinking the leaf from its parent.
    for (;;) { // free the subtree from its leaves up
        DICOMLINK *n = l;
        while (n->pFirstChild) n = n->pFirstChild;
        const bool last = n == l;
        m_InfoIOD.Delete(n);
        if (last) break;
    }
    return answer;
}

void YDicomIOD::Reset() {
    DicomIodReady();
    while (m_InfoIOD.m_pFirst) Delete(Node(m_InfoIOD.m_pFirst));
}

DICOMIOD *YDicomIOD::GetRoot(DICOMIOD *n) { DicomIodReady(); return Node(m_InfoIOD.GetRoot(IodLink(n))); }
DICOMIOD *YDicomIOD::GetParent(DICOMIOD *n) { DicomIodReady(); return Node(m_InfoIOD.GetParent(IodLink(n))); }
DICOMIOD *YDicomIOD::GetChild(DICOMIOD *n) { DicomIodReady(); return Node(m_InfoIOD.GetChild(IodLink(n))); }
DICOMIOD *YDicomIOD::GetFirst(DICOMIOD *n, int b) { DicomIodReady(); return Node(m_InfoIOD.GetFirst(IodLink(n), b)); }
DICOMIOD *YDicomIOD::GetLast(DICOMIOD *n, int b) { DicomIodReady(); return Node(m_InfoIOD.GetLast(IodLink(n), b)); }
DICOMIOD *YDicomIOD::GetPrev(DICOMIOD *n, int b) { DicomIodReady(); return n ? Node(m_InfoIOD.GetPrev(IodLink(n), b)) : nullptr; }
DICOMIOD *YDicomIOD::GetNext(DICOMIOD *n, int b) { DicomIodReady(); return n ? Node(m_InfoIOD.GetNext(IodLink(n), b)) : nullptr; }
int YDicomIOD::Exists(DICOMIOD *n) { DicomIodReady(); return m_InfoIOD.Exists(IodLink(n)); }

// Code and type must both match. When several classes hold the same module, the first one in
// walking order is returned.
DICOMIOD *YDicomIOD::Find(DICOMIOD *pStart, uint32_t nCode, uint8_t nType, int bLevel) {
    DicomIodReady();
    for (DICOMIOD *n = GetFirst(pStart, bLevel); n; n = GetNext(n, bLevel))
        if (n->nCode == nCode && n->nType == nType) return n;
    return nullptr;
}

DICOMIOD *YDicomIOD::FindClass(uint32_t nClass) {
    DicomIodReady();
    for (DICOMLINK *l = m_InfoIOD.m_pFirst; l; l = l->pNext)
        if (Node(l)->nCode == nClass && Node(l)->nType == DICOM_IOD_TYPE_CLASS) return Node(l);
    return nullptr;
}

DICOMIOD *YDicomIOD::FindModule(uint32_t nClass, uint32_t nModule) {
    DicomIodReady();
    DICOMIOD *c = FindClass(nClass);
    if (!c) return nullptr;
    // depth-first inside the class only
    DICOMLINK *end = IodLink(c)->pNext;
    // GetNext walks on into the following class once this one is exhausted, so end marks where to
    // stop. For the last class end is null and the walk ends by itself.
    for (DICOMLINK *l = IodLink(c)->pFirstChild; l && l != end; l = m_InfoIOD.GetNext(l, 0))
        if (Node(l)->nCode == nModule && Node(l)->nType == DICOM_IOD_TYPE_MODULE) return Node(l);
    return nullptr;
}

DICOMIOD *YDicomIOD::FindIndexModule(uint32_t nClass, uint32_t nIndex) {
    DicomIodReady();
    DICOMIOD *c = FindClass(nClass);
    if (!c) return nullptr;
    uint32_t passed = 0;
    for (DICOMLINK *l = IodLink(c)->pFirstChild; l; l = l->pNext) {
        if (passed == nIndex) return Node(l);
        if (Node(l)->nType == DICOM_IOD_TYPE_MODULE) ++passed;
    }
    return nullptr;
}

uint32_t YDicomIOD::GetCountModule(uint32_t nClass) {
    DicomIodReady();
    DICOMIOD *c = FindClass(nClass);
    uint32_t n = 0;
    if (c)
        for (DICOMLINK *l = IodLink(c)->pFirstChild; l; l = l->pNext)
            if (Node(l)->nType == DICOM_IOD_TYPE_MODULE) ++n;
    return n;
}

// The copy is made before the old text is freed, so a failure keeps the old text and pszText may
// even be the field's own string.
static int Replace(char *&pszField, const char *pszText) {
    if (!pszText) return 0;
    char *c = CopyText(pszText);
    if (!c) return 0;
    std::free(pszField);
    pszField = c;
    return 1;
}

int YDicomIOD::SetName(DICOMIOD *n, const char *p) { DicomIodReady(); return n ? Replace(n->pszName, p) : 0; }
int YDicomIOD::SetDescription(DICOMIOD *n, const char *p) { DicomIodReady(); return n ? Replace(n->pszDescription, p) : 0; }

// ---- the data set's class -------------------------------------------------------------------

int YDicomDS::GetClass(uint16_t *pnClass, const char *pszUID) {
    // There are two answers: a return of 1 tells that a UID was read from the data set, and
    // *pnClass tells which class it matched. A UID missing from the table gives 1 with
    // DICOM_CLASS_UNKNOWN, so callers look at the class.
    uint16_t dummy;
    uint16_t &cls = pnClass ? *pnClass : dummy;
    cls = DICOM_CLASS_UNKNOWN;
    std::string uid;
    int found = 0;
    if (!pszUID) {
        DICOMELEMENT *e = TopElement(0x00020002);
        if (!e) e = TopElement(0x00080016);
        if (!e || e->nLength == ELEMENT_LENGTH_MAX) return 0;
        // The value is read with its padding, which is trimmed next; a UI value of odd length
        // carries a trailing NUL that would spoil the exact comparison below.
        uid.resize(e->nLength);
        if (e->nLength && !GetBinaryValue(e, uid.data(), e->nLength)) return 0;
        while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' ')) uid.pop_back();
        size_t a = uid.find_first_not_of(' ');
        uid.erase(0, a == std::string::npos ? uid.size() : a);
        found = 1;
    } else {
        uid = pszUID;
    }
    DicomIodReady();
    for (DICOMLINK *l = YDicomIOD::m_InfoIOD.m_pFirst; l; l = l->pNext) {
        const DICOMIOD *c = Node(l);
        // Classes without a UID are passed over, or an empty uid would match the first of them.
        if (c->nType != DICOM_IOD_TYPE_CLASS || !c->pszDescription[0]) continue;
        const char *p = c->pszDescription;
        for (;;) {
            const char *end = std::strchr(p, '\\');
            const size_t n = end ? size_t(end - p) : std::strlen(p);
            // A description may list several UIDs with backslashes between them. Comparing lengths
            // first keeps 1.2 from matching 1.2.3. With 1.2 and 1.3 listed and 1.3 sought, the
            // first piece differs, p moves past the backslash and the second matches.
            if (n == uid.size() && std::memcmp(p, uid.data(), n) == 0) {
                cls = static_cast<uint16_t>(c->nCode);
                return found;
            }
            if (!end) break;
            p = end + 1;
        }
    }
    return found;
}

static DICOMELEMENT *TopOrNew(YDicomDS &ds, uint32_t nTag) {
    DICOMELEMENT *e = ds.FindFirstElement(nullptr, nTag, 1);
    return e ? e : ds.InsertElement(nullptr, 0, nTag, 0, 0, ELEMENT_INDEX_MAX);
}

int YDicomDS::SetClass(uint16_t nClass) {
    DICOMIOD *c = YDicomIOD::FindClass(nClass);
    if (!c) return 0;
    const char *desc = c->pszDescription;
    const char *end = std::strchr(desc, '\\');
    const std::string uid(desc, end ? size_t(end - desc) : std::strlen(desc));
    if (uid.empty()) return 1;
    // a UI value holds at most 64 characters: a longer first UID is refused
    if (uid.size() > 64) return 0;
    // Both elements GetClass looks at are written, so it finds the new class whichever it reads.
    for (uint32_t tag : {0x00020002u, 0x00080016u})
        if (DICOMELEMENT *e = TopOrNew(*this, tag)) SetStringValue(e, uid.c_str(), 1);
    if (const char *m = Modality(nClass))
        if (DICOMELEMENT *e = TopOrNew(*this, 0x00080060)) SetStringValue(e, m, 1);
    if (DICOMELEMENT *e = TopOrNew(*this, 0x00020016)) SetStringValue(e, "Yorvex", 1);
    return 1;
}

// ---- modules ------------------------------------------------------------------------------------

void YDicomDS::InsertModuleNodes(DICOMELEMENT *pTarget, DICOMIOD *pNode, int bOptional, int nDepth) {
    // A null pTarget means the top level. Modules and groups leave no trace in the data set: their
    // children go to the same pTarget. Only a sequence item becomes a new target.
    if (nDepth > kMaxDepth) return;
    for (DICOMLINK *l = IodLink(pNode)->pFirstChild; l; l = l->pNext) {
        DICOMIOD *c = Node(l);
        if (!Included(c, bOptional)) continue;
        if (c->nType != DICOM_IOD_TYPE_ELEMENT) {
            InsertModuleNodes(pTarget, c, bOptional, nDepth + 1);
            continue;
        }
        // An element already there is reused with its value, so inserting a module twice adds no
        // duplicates.
        DICOMELEMENT *e = nullptr;
        for (DICOMLINK *s = pTarget ? pTarget->Link.pFirstChild : m_Tree.m_pFirst; s; s = s->pNext)
            if (ElemOf(s)->nTag == c->nCode) {
                e = ElemOf(s);
                break;
            }
        bool fresh = false;
        if (!e) {
            const uint16_t vr = GetDefaultVR(pTarget, c->nCode, 1);
            e = InsertElement(pTarget, pTarget ? 1 : 0, c->nCode, vr, vr == VR_SQ, ELEMENT_INDEX_MAX);
            fresh = e != nullptr;
        }
        if (!e || !HasIncludedElement(c, bOptional, 0)) continue;
        // a sequence gets an item for its item attributes; one that was
        // present already stays as it is
        if (!fresh && e->Link.pFirstChild) continue;
        // Reached for a new sequence and for a present one that has no item yet.
        DICOMELEMENT *item = InsertElement(e, 1, kItem, GetDefaultVR(e, kItem, 1), 1, ELEMENT_INDEX_MAX);
        if (item) InsertModuleNodes(item, c, bOptional, nDepth + 1);
    }
}

// Only the module's code is given, so the first module with it in the whole table serves, optional
// attributes included. An unknown code does nothing.
void YDicomDS::InsertModuleKey(DICOMELEMENT *pItem, uint32_t nModule) {
    if (DICOMIOD *m = YDicomIOD::Find(nullptr, nModule, DICOM_IOD_TYPE_MODULE, 0))
        InsertModuleNodes(pItem, m, 1, 0);
}

void YDicomDS::BuildSkeleton(uint16_t nClass) {
    DICOMIOD *c = YDicomIOD::FindClass(nClass);
    if (!c) return;
    // Goes first so that InsertModuleNodes finds the class UIDs and the modality present and keeps
    // their values.
    SetClass(nClass);
    DICOMLINK *first = IodLink(c)->pFirstChild;
    // A directory gets only its required attributes; other classes get the optional ones too.
    if (nClass == kDirectoryClass) {
        for (DICOMLINK *l = first; l; l = l->pNext)
            if (Node(l)->nType == DICOM_IOD_TYPE_MODULE) InsertModuleNodes(nullptr, Node(l), 0, 0);
    } else if (first && Node(first)->nType == DICOM_IOD_TYPE_MODULE) {
        for (DICOMLINK *l = first; l; l = l->pNext)
            if (Node(l)->nType == DICOM_IOD_TYPE_MODULE) InsertModuleNodes(nullptr, Node(l), 1, 0);
    } else if (first) {
        // This class lists its attributes without modules, so the class node itself serves as the
        // module.
        InsertModuleNodes(nullptr, c, 1, 0);
    }
}

bool YDicomDS::AddToView(DICOMELEMENT *e) {
    if (m_pModule->nCount >= m_nModuleRoom) {
        // the view grows past its declared 1000 slots rather than drop elements
        const uint32_t room = m_nModuleRoom * 2;
        // DICOMMODULE already contains DICOM_MODULE_VIEW_SIZE slots, so only those beyond are
        // added: doubling 1000 to 2000 asks for 1000 more pointers.
        const size_t bytes = sizeof(DICOMMODULE) + (size_t(room) - DICOM_MODULE_VIEW_SIZE) * sizeof(DICOMELEMENT *);
        // realloc may move the view, so a pointer FindModule returned earlier can go stale. On
        // failure the old view stays valid.
        auto *p = static_cast<DICOMMODULE *>(std::realloc(m_pModule, bytes));
        if (!p) return false;
        m_pModule = p;
        m_nModuleRoom = room;
    }
    DICOMELEMENT **slots = m_pModule->pElements;
    slots[m_pModule->nCount++] = e;
    return true;
}

// Rebuilds the data set's one view, so an answer lasts only until the next call, including those
// made by FindIndexModule, GetCountModule, InsertModule and DeleteModule. Null when the class is
// unknown, is the directory or lacks the module, and also when none of the module's attributes is
// present. The view belongs to the data set.
DICOMMODULE *YDicomDS::FindModule(uint32_t nModule) {
    uint16_t cls;
    GetClass(&cls, nullptr);
    if (cls == DICOM_CLASS_UNKNOWN || cls == kDirectoryClass) return nullptr;
    DICOMIOD *m = YDicomIOD::FindModule(cls, nModule);
    if (!m) return nullptr;
    if (!m_pModule) {
        m_pModule = static_cast<DICOMMODULE *>(std::calloc(1, sizeof(DICOMMODULE)));
        if (!m_pModule) return nullptr;
        m_nModuleRoom = DICOM_MODULE_VIEW_SIZE;
    }
    // present, non-volatile top-level elements in table order
    m_pModule->nCount = 0;
    m_pModule->nModule = nModule;
    for (DICOMLINK *l = IodLink(m)->pFirstChild; l; l = l->pNext) {
        if (Node(l)->nType != DICOM_IOD_TYPE_ELEMENT) continue;
        DICOMELEMENT *e = FindFirstElement(nullptr, Node(l)->nCode, 1);
        if (e && !IsVolatileElement(e) && !AddToView(e)) break;
    }
    return m_pModule->nCount ? m_pModule : nullptr;
}

DICOMMODULE *YDicomDS::FindIndexModule(uint32_t nIndex) {
    uint16_t cls;
    GetClass(&cls, nullptr);
    if (cls == DICOM_CLASS_UNKNOWN || cls == kDirectoryClass) return nullptr;
    DICOMIOD *c = YDicomIOD::FindClass(cls);
    if (!c) return nullptr;
    uint32_t n = 0;
    for (DICOMLINK *l = IodLink(c)->pFirstChild; l; l = l->pNext) {
        if (Node(l)->nType != DICOM_IOD_TYPE_MODULE) continue;
        DICOMMODULE *v = FindModule(Node(l)->nCode);
        // n counts only modules that are present. With modules A, B and C in the table and B
        // absent from the data set, index 1 answers C.
        if (v && n++ == nIndex) return v;
    }
    return nullptr;
}

uint32_t YDicomDS::GetCountModule() {
    uint16_t cls;
    GetClass(&cls, nullptr);
    if (cls == DICOM_CLASS_UNKNOWN || cls == kDirectoryClass) return 0;
    DICOMIOD *c = YDicomIOD::FindClass(cls);
    uint32_t n = 0;
    if (c)
        for (DICOMLINK *l = IodLink(c)->pFirstChild; l; l = l->pNext)
            if (Node(l)->nType == DICOM_IOD_TYPE_MODULE && FindModule(Node(l)->nCode)) ++n;
    return n;
}

// Directory modules are refused. The data set's own class is asked first, since usages may differ
// between classes; only then does another class's module serve. The answer comes from FindModule,
// which looks only in the data set's own class, so a module borrowed from elsewhere is inserted
// and still answered with null.
DICOMMODULE *YDicomDS::InsertModule(uint32_t nModule, int bOptional) {
    DICOMIOD *first = YDicomIOD::Find(nullptr, nModule, DICOM_IOD_TYPE_MODULE, 0);
    if (first && BelongsTo(first, kDirectoryClass)) return nullptr;
    uint16_t cls;
    GetClass(&cls, nullptr);
    DICOMIOD *m = YDicomIOD::FindModule(cls, nModule);
    if (!m) m = first;
    if (m && !NestedInSequence(m) && HasIncludedElement(m, bOptional, 0)) InsertModuleNodes(nullptr, m, bOptional, 0);
    return FindModule(nModule);
}

// Deletes the module's attributes present at the top level, including those another module also
// lists.
void YDicomDS::DeleteModule(uint32_t nModule) {
    DICOMIOD *first = YDicomIOD::Find(nullptr, nModule, DICOM_IOD_TYPE_MODULE, 0);
    if (first && BelongsTo(first, kDirectoryClass)) return;
    DICOMMODULE *v = FindModule(nModule);
    if (!v) return;
    DICOMELEMENT **slots = v->pElements;
    // The copy makes the loop independent of m_pModule, which the next FindModule call overwrites.
    std::vector<DICOMELEMENT *> doomed(slots, slots + v->nCount);
    for (DICOMELEMENT *e : doomed) DeleteElement(e);
}

// ---- the conformance check ----------------------------------------------------------------

int YDicomDS::ConformanceDS(DICOMDSCALLBACK pfnCallback, void *pUserData) {
    // m_bBusy makes a call from inside the callback return 0 at once. Each return below has to
    // clear it, or later checks would all be refused.
    if (m_bBusy) return 0;
    m_bBusy = 1;
    uint16_t cls;
    GetClass(&cls, nullptr);
    const bool knownClass = YDicomIOD::FindClass(cls) != nullptr;
    int result = 1;
    bool firstVisited = true;
    for (DICOMLINK *l = m_Tree.m_pFirst; l; l = m_Tree.GetNext(l, 0)) {
        DICOMELEMENT *e = ElemOf(l);
        uint16_t fault = 0;
        // An unknown class concerns the whole data set, so it is reported once, with the first
        // element.
        if (firstVisited && !knownClass) fault |= CALLBACK_ERROR_UNKNOWN_CLASS;
        firstVisited = false;
        DICOMTAG *tag = YDicomTag::Find(e->nTag);
        if (!tag) fault |= CALLBACK_ERROR_UNKNOWN_TAG;
        if (!YDicomVR::Find(e->nVR)) fault |= CALLBACK_ERROR_UNKNOWN_VR;
        if (e->nVR != GetDefaultVR(e, e->nTag, 0)) fault |= CALLBACK_ERROR_WRONG_VR;
        // the multiplicity of a value; an empty value has none to check
        if (tag && e->nTag != kItem && e->nLength != ELEMENT_LENGTH_MAX && e->nLength != 0) {
            uint32_t n = GetCountValue(e);
            // Values of these types count as one, however many bytes they hold.
            if (e->nVR == VR_OB || e->nVR == VR_OW || e->nVR == VR_UN) n = 1;
            if (n < tag->nMinVM) fault |= CALLBACK_ERROR_MIN_VM;
            if (tag->nMaxVM != 0xFFFFFFFFu && n > tag->nMaxVM) fault |= CALLBACK_ERROR_MAX_VM;
            // With a minimum of 2 and a divisor of 2, three values pass the minimum and fail here.
            if (tag->nDivideVM > 1 && n % tag->nDivideVM) fault |= CALLBACK_ERROR_DIVIDE_VM;
            FreeValue(e);
        }
        if (!fault) continue;
        result = 0;
        // An element's faults arrive joined as bits in one call. A callback that returns 0 ends
        // the check; without a callback the walk goes on to the end.
        if (pfnCallback && pfnCallback(e, fault, pUserData) == 0) {
            m_bBusy = 0;
            return 0;
        }
    }
    // every frame of every Pixel Data element must be describable
    for (DICOMELEMENT *e = DicomPixel::FirstPixel(*this); e; e = DicomPixel::NextPixel(*this, e)) {
        // This second pass may report an element the first already reported, this time with
        // CALLBACK_ERROR_IMAGE alone.
        if (!DicomPixel::ImageFaults(*this, e)) continue;
        result = 0;
        if (pfnCallback && pfnCallback(e, CALLBACK_ERROR_IMAGE, pUserData) == 0) {
            m_bBusy = 0;
            return 0;
        }
    }
    m_bBusy = 0;
    return result;
}
