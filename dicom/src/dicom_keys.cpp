// Directory records of a basic directory ("keys"): the items of the top-level
// Directory Record Sequence, linked through key numbers held by the offset
// elements. Loading gives every item its byte offset as key number; saving
// turns the numbers back into offsets.
#include "dicom_classes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kRecordSequence = 0x00041220u;
constexpr uint32_t kRootFirst = 0x00041200u;
constexpr uint32_t kRootLast = 0x00041202u;
// Links run forwards and downwards: kNext names the following record on the same level, kLower the
// first record one level down. No tag leads back, so the previous and the parent record have to be
// searched for.
constexpr uint32_t kNext = 0x00041400u;
constexpr uint32_t kInUse = 0x00041410u;
constexpr uint32_t kLower = 0x00041420u;
constexpr uint32_t kRecordType = 0x00041430u;
constexpr uint32_t kFileID = 0x00041500u;
constexpr uint32_t kMRDR = 0x00041504u;

struct TypeModule {
    const char *pszType;
    uint32_t nModule;
};
// Pairs a record type with the module number that InsertKey hands to InsertModuleKey. Names are
// unique here, so the order of the rows has no effect on a lookup.
const TypeModule kTypeModules[] = {
    {"PATIENT", 150}, {"STUDY", 151}, {"SERIES", 152}, {"IMAGE", 153}, {"OVERLAY", 154},
    {"MODALITY LUT", 155}, {"VOI LUT", 156}, {"CURVE", 157}, {"STORED PRINT", 158}, {"RT DOSE", 159},
    {"RT STRUCTURE SET", 160}, {"RT PLAN", 161}, {"RT TREAT RECORD", 162}, {"TOPIC", 163}, {"VISIT", 164},
    {"RESULTS", 165}, {"INTERPRETATION", 166}, {"STUDY COMPONENT", 167}, {"PRESENTATION", 217},
    {"WAVEFORM", 218}, {"SR DOCUMENT", 199}, {"PRIVATE", 168},
};

// The cast relies on Link standing at the very start of DICOMELEMENT; a null link stays a null
// element, which the climbs to the parent depend on.
DICOMELEMENT *Elem(DICOMLINK *l) { return reinterpret_cast<DICOMELEMENT *>(l); }

DICOMELEMENT *ChildWithTag(DICOMELEMENT *parent, uint32_t tag) {
    for (DICOMLINK *l = parent->Link.pFirstChild; l; l = l->pNext)
        if (Elem(l)->nTag == tag) return Elem(l);
    return nullptr;
}

// A missing link element reads as 0, the same as an empty link. KeyByNumber turns 0 into null, so
// both end a chain.
uint32_t LinkOf(DICOMELEMENT *e) { return e ? e->nKey : 0; }

} // namespace

// The comparison is exact and case-sensitive. 0xFFFFFFFF means no module: InsertKey then leaves
// the record with its directory elements alone.
uint32_t DicomKeyModule(const char *pszType) {
    if (!pszType) return 0xFFFFFFFFu;
    for (const TypeModule &t : kTypeModules)
        if (std::strcmp(t.pszType, pszType) == 0) return t.nModule;
    return 0xFFFFFFFFu;
}

// ---- finding keys ------------------------------------------------------------------------------

DICOMELEMENT *YDicomDS::KeySequence() {
    for (DICOMLINK *l = m_Tree.m_pFirst; l; l = l->pNext)
        if (Elem(l)->nTag == kRecordSequence) return Elem(l);
    return nullptr;
}

DICOMELEMENT *YDicomDS::TopElement(uint32_t nTag) {
    for (DICOMLINK *l = m_Tree.m_pFirst; l; l = l->pNext)
        if (Elem(l)->nTag == nTag) return Elem(l);
    return nullptr;
}

// Items whose key number is 0 are not keys and are left out. The result also serves as the step
// limit for the walks below, since a path without a circle can't visit more records than this.
uint32_t YDicomDS::CountKeys() {
    DICOMELEMENT *seq = KeySequence();
    uint32_t n = 0;
    if (seq)
        for (DICOMLINK *l = seq->Link.pFirstChild; l; l = l->pNext)
            if (Elem(l)->nTag == kItem && Elem(l)->nKey) ++n;
    return n;
}

// A linear scan in storage order, so each step along a link costs a pass over the sequence. If two
// items shared a number, the first one would win.
DICOMELEMENT *YDicomDS::KeyByNumber(uint32_t nKey) {
    if (!nKey) return nullptr;
    DICOMELEMENT *seq = KeySequence();
    if (!seq) return nullptr;
    for (DICOMLINK *l = seq->Link.pFirstChild; l; l = l->pNext)
        if (Elem(l)->nTag == kItem && Elem(l)->nKey == nKey) return Elem(l);
    return nullptr;
}

// Climbs from any element inside a record to the record's item. The sequence itself, elements
// outside it and items numbered 0 give null.
DICOMELEMENT *YDicomDS::GetItemKey(DICOMELEMENT *e) {
    // the key is the item that stands directly in the top-level record
    // sequence; items nested deeper inside a record carry load offsets too
    if (!e) return nullptr;
    DICOMELEMENT *item = nullptr;
    for (DICOMELEMENT *p = e; p; p = Elem(p->Link.pParent)) {
        DICOMELEMENT *up = Elem(p->Link.pParent);
        if (up && up->nTag == kRecordSequence && !up->Link.pParent) {
            item = p;
            break;
        }
    }
    return item && item->nTag == kItem && item->nKey ? item : nullptr;
}

// Finds the element that nTag refers to, seen from e: file-level tags are looked up at the top of
// the data set, record-level tags inside the record that holds e, and other tags give e back
// unchanged.
DICOMELEMENT *YDicomDS::FindAttachKey(DICOMELEMENT *e, uint32_t nTag) {
    switch (nTag) {
    case 0x00041130: case 0x00041141: case 0x00041142: case kRootFirst: case kRootLast: case 0x00041212:
    case kRecordSequence:
        return TopElement(nTag);
    case kNext: case kInUse: case kLower: case kRecordType: case 0x00041432: case kFileID: case kMRDR:
    case 0x00041510: case 0x00041511: case 0x00041512: case 0x00041600: {
        DICOMELEMENT *k = GetItemKey(e);
        return k ? ChildWithTag(k, nTag) : nullptr;
    }
    case kItem: {
        DICOMELEMENT *seq = KeySequence();
        if (!seq) return nullptr;
        DICOMELEMENT *k = e ? GetItemKey(e) : nullptr;
        if (e && !k) return nullptr;
        // Steps in storage order, not along the kNext links: a null e starts at the first item,
        // otherwise the search goes on behind the record of e.
        for (DICOMLINK *l = k ? k->Link.pNext : seq->Link.pFirstChild; l; l = l->pNext)
            if (Elem(l)->nTag == kItem && Elem(l)->nKey) return Elem(l);
        return nullptr;
    }
    default:
        return e;
    }
}

// Picks the smallest number from 1 up that no key uses. Loaded keys are numbered by byte offset,
// so small gaps are usual; a number has to be unique but says nothing about order.
uint32_t YDicomDS::GetAvailableKey() {
    std::vector<uint32_t> used;
    if (DICOMELEMENT *seq = KeySequence())
        for (DICOMLINK *l = seq->Link.pFirstChild; l; l = l->pNext)
            if (Elem(l)->nTag == kItem && Elem(l)->nKey) used.push_back(Elem(l)->nKey);
    std::sort(used.begin(), used.end());
    uint32_t n = 1;
    // With 1, 2, 2 and 4 in use, n goes to 2, then 3, the repeated 2 is passed over, and 4 > 3
    // stops the loop with 3. Sorting first is what makes the early stop valid.
    for (uint32_t u : used) {
        if (u > n) break;
        if (u == n) ++n;
    }
    return n < 0xFFFFFFFEu ? n : 0;
}

// ---- links ----------------------------------------------------------------------------------------

DICOMELEMENT *YDicomDS::NextOnLevel(DICOMELEMENT *k) { return KeyByNumber(LinkOf(ChildWithTag(k, kNext))); }

// Searches for the record whose kNext holds the number of k. The test c != k keeps a record that
// links to itself from becoming its own predecessor.
DICOMELEMENT *YDicomDS::PrevOnLevel(DICOMELEMENT *k) {
    DICOMELEMENT *seq = KeySequence();
    for (DICOMLINK *l = seq ? seq->Link.pFirstChild : nullptr; l; l = l->pNext) {
        DICOMELEMENT *c = Elem(l);
        if (c != k && c->nTag == kItem && c->nKey && LinkOf(ChildWithTag(c, kNext)) == k->nKey) return c;
    }
    return nullptr;
}

DICOMELEMENT *YDicomDS::LowerOf(DICOMELEMENT *k) { return KeyByNumber(LinkOf(ChildWithTag(k, kLower))); }

// Walks along a level are bounded by the number of keys: a directory whose
// links run in a circle must not hang its reader.
DICOMELEMENT *YDicomDS::FirstOfLevel(DICOMELEMENT *k) {
    uint32_t limit = CountKeys();
    // The limit is just enough for a sound chain: from the third of three keys, two passes move
    // back and the third finds no predecessor. Running out of passes means a circle and gives
    // null.
    while (k && limit--) {
        DICOMELEMENT *p = PrevOnLevel(k);
        if (!p) return k;
        k = p;
    }
    return nullptr;
}

DICOMELEMENT *YDicomDS::LastOfLevel(DICOMELEMENT *k) {
    uint32_t limit = CountKeys();
    while (k && limit--) {
        DICOMELEMENT *n = NextOnLevel(k);
        if (!n) return k;
        k = n;
    }
    return nullptr;
}

DICOMELEMENT *YDicomDS::RootFirst() { return KeyByNumber(LinkOf(TopElement(kRootFirst))); }

// A parent's kLower names just the first of its children, so the search first goes back to the
// start of the level. Root records, which no kLower names, give null.
DICOMELEMENT *YDicomDS::ParentOf(DICOMELEMENT *k) {
    DICOMELEMENT *first = FirstOfLevel(k);
    DICOMELEMENT *seq = KeySequence();
    if (!first || !seq) return nullptr;
    for (DICOMLINK *l = seq->Link.pFirstChild; l; l = l->pNext) {
        DICOMELEMENT *c = Elem(l);
        if (c->nTag == kItem && c->nKey && LinkOf(ChildWithTag(c, kLower)) == first->nKey) return c;
    }
    return nullptr;
}

// Goes to the last child, then to that child's last child, and so on down: the record that comes
// last when the branch of k is walked depth first.
DICOMELEMENT *YDicomDS::DeepestLast(DICOMELEMENT *k) {
    uint32_t limit = CountKeys();
    while (k && limit--) {
        DICOMELEMENT *c = LowerOf(k);
        if (!c) return k;
        k = LastOfLevel(c);
    }
    return k;
}

// Depth-first order: a child first, then the next sibling, then the next sibling of the nearest
// ancestor that has one. k must not be null, as its children are read before the loop tests it.
DICOMELEMENT *YDicomDS::DepthNext(DICOMELEMENT *k) {
    if (DICOMELEMENT *c = LowerOf(k)) return c;
    uint32_t limit = CountKeys();
    while (k && limit--) {
        if (DICOMELEMENT *n = NextOnLevel(k)) return n;
        k = ParentOf(k);
    }
    return nullptr;
}

// The reverse of DepthNext: the record before k is the last one in the previous sibling's branch,
// or the parent when k is the first child.
DICOMELEMENT *YDicomDS::DepthPrev(DICOMELEMENT *k) {
    DICOMELEMENT *p = PrevOnLevel(k);
    if (!p) return ParentOf(k);
    return DeepestLast(p);
}

// Writes a link, making the element if it is missing; a null holder means a top-level element such
// as kRootFirst, and number 0 ends the chain.
void YDicomDS::SetLink(DICOMELEMENT *pHolder, uint32_t nTag, uint32_t nKey) {
    DICOMELEMENT *e = pHolder ? ChildWithTag(pHolder, nTag) : TopElement(nTag);
    if (!e) e = InsertElement(pHolder, pHolder ? 1 : 0, nTag, VR_UL, 0, ELEMENT_INDEX_MAX);
    if (!e) return;
    // The walks read nKey, not the value, so this assignment is the actual link. The value is
    // filled to match, or emptied where the element is not a UL.
    e->nKey = nKey;
    if (e->nVR == VR_UL) SetLongValue(e, &nKey, 1);
    else SetBinaryValue(e, nullptr, 0);
}

// ---- public key operations --------------------------------------------------------------------

DICOMELEMENT *YDicomDS::GetRootKey(DICOMELEMENT *e) {
    if (Foreign(e)) return nullptr;
    DICOMELEMENT *k = GetItemKey(e);
    uint32_t limit = CountKeys();
    while (k && limit--) {
        DICOMELEMENT *p = ParentOf(k);
        if (!p) return k;
        k = p;
    }
    return nullptr;
}

DICOMELEMENT *YDicomDS::GetParentKey(DICOMELEMENT *e) {
    if (Foreign(e)) return nullptr;
    DICOMELEMENT *k = GetItemKey(e);
    return k ? ParentOf(k) : nullptr;
}

DICOMELEMENT *YDicomDS::GetChildKey(DICOMELEMENT *e) {
    if (Foreign(e)) return nullptr;
    DICOMELEMENT *k = GetItemKey(e);
    return k ? LowerOf(k) : nullptr;
}

// Without bLevel, e doesn't matter beyond the Foreign check and the walk starts at the first root
// record. With it, the start of the level that holds e is returned.
DICOMELEMENT *YDicomDS::GetFirstKey(DICOMELEMENT *e, int bLevel) {
    if (Foreign(e)) return nullptr;
    if (!e || !bLevel) return FirstOfLevel(RootFirst());
    return FirstOfLevel(GetItemKey(e));
}

// Without bLevel, this is the end of the depth-first order: the deepest last record under the last
// root record. A null e with bLevel means the root level.
DICOMELEMENT *YDicomDS::GetLastKey(DICOMELEMENT *e, int bLevel) {
    if (Foreign(e)) return nullptr;
    if (!bLevel) return DeepestLast(LastOfLevel(RootFirst()));
    return LastOfLevel(e ? GetItemKey(e) : RootFirst());
}

DICOMELEMENT *YDicomDS::GetNextKey(DICOMELEMENT *e, int bLevel) {
    if (Foreign(e)) return nullptr;
    DICOMELEMENT *k = GetItemKey(e);
    if (!k) return nullptr;
    return bLevel ? NextOnLevel(k) : DepthNext(k);
}

DICOMELEMENT *YDicomDS::GetPrevKey(DICOMELEMENT *e, int bLevel) {
    if (Foreign(e)) return nullptr;
    DICOMELEMENT *k = GetItemKey(e);
    if (!k) return nullptr;
    return bLevel ? PrevOnLevel(k) : DepthPrev(k);
}

char *YDicomDS::GetValueKey(DICOMELEMENT *e) {
    if (Foreign(e)) return nullptr;
    DICOMELEMENT *k = GetItemKey(e);
    DICOMELEMENT *t = k ? ChildWithTag(k, kRecordType) : nullptr;
    // An empty or undefined-length type has no string to return, so callers treat null as "no
    // type" and pass over the record.
    if (!t || t->nLength == 0 || t->nLength == ELEMENT_LENGTH_MAX) return nullptr;
    return GetStringValue(t, 0, 1);
}

// With bLevel the search begins at the first record of the level, so it can return a record before
// e, or e itself.
DICOMELEMENT *YDicomDS::FindFirstKey(DICOMELEMENT *e, const char *pszType, int bLevel) {
    if (!pszType) return nullptr;
    uint32_t limit = CountKeys();
    for (DICOMELEMENT *k = GetFirstKey(e, bLevel); k && limit--; k = GetNextKey(k, bLevel)) {
        const char *t = GetValueKey(k);
        if (t && std::strcmp(t, pszType) == 0) return k;
    }
    return nullptr;
}

DICOMELEMENT *YDicomDS::FindLastKey(DICOMELEMENT *e, const char *pszType, int bLevel) {
    if (!pszType) return nullptr;
    uint32_t limit = CountKeys();
    for (DICOMELEMENT *k = GetLastKey(e, bLevel); k && limit--; k = GetPrevKey(k, bLevel)) {
        const char *t = GetValueKey(k);
        if (t && std::strcmp(t, pszType) == 0) return k;
    }
    return nullptr;
}

DICOMELEMENT *YDicomDS::FindNextKey(DICOMELEMENT *e, int bLevel) {
    const char *p = GetValueKey(e);
    if (!p) return nullptr;
    // The type is copied because GetValueKey is called again for each candidate; the comparison
    // then doesn't depend on the first pointer staying valid.
    const std::string type = p;
    uint32_t limit = CountKeys();
    for (DICOMELEMENT *k = GetNextKey(e, bLevel); k && limit--; k = GetNextKey(k, bLevel)) {
        const char *t = GetValueKey(k);
        if (t && type == t) return k;
    }
    return nullptr;
}

DICOMELEMENT *YDicomDS::FindPrevKey(DICOMELEMENT *e, int bLevel) {
    const char *p = GetValueKey(e);
    if (!p) return nullptr;
    const std::string type = p;
    uint32_t limit = CountKeys();
    for (DICOMELEMENT *k = GetPrevKey(e, bLevel); k && limit--; k = GetPrevKey(k, bLevel)) {
        const char *t = GetValueKey(k);
        if (t && type == t) return k;
    }
    return nullptr;
}

// Appends a record as the last child of the record holding pParent, or as the last root record
// when pParent is null. The item goes to the end of the sequence in storage; its place in the tree
// comes from the links alone.
DICOMELEMENT *YDicomDS::InsertKey(DICOMELEMENT *pParent, const char *pszType, int bInsertModule) {
    if (Foreign(pParent)) return nullptr;
    DICOMELEMENT *parent = nullptr;
    if (pParent && !(parent = GetItemKey(pParent))) return nullptr;
    DICOMELEMENT *seq = KeySequence();
    if (!seq) seq = InsertElement(nullptr, 0, kRecordSequence, 0, 1, ELEMENT_INDEX_MAX);
    if (!seq) return nullptr;

    DICOMELEMENT *first = parent ? LowerOf(parent) : RootFirst();
    std::string type = pszType ? pszType : "";
    bool hasType = pszType != nullptr;
    // Records on one level share a type: if the first sibling has one, it replaces the type asked
    // for. Asking for "STUDY" beside "SERIES" records gives another "SERIES".
    if (first) {
        if (const char *t = GetValueKey(first)) {
            type = t;
            hasType = true;
        }
    }
    // Taken before the item exists, so having no free number left doesn't leave an unlinked item
    // behind.
    const uint32_t number = GetAvailableKey();
    if (!number) return nullptr;
    DICOMELEMENT *last = first ? LastOfLevel(first) : nullptr;

    DICOMELEMENT *item = InsertElement(seq, 1, kItem, GetDefaultVR(seq, kItem, 1), 1, ELEMENT_INDEX_MAX);
    if (!item) return nullptr;
    // From here on the item counts as a key. Without a number KeyByNumber couldn't find it, and
    // the links written next would lead nowhere.
    item->nKey = number;

    // Exactly one link leads to the new record: from the last sibling, from the parent if there
    // are no children yet, or from the file level if the directory was empty.
    if (last) SetLink(last, kNext, number);
    else if (parent) SetLink(parent, kLower, number);
    else SetLink(nullptr, kRootFirst, number);
    if (!parent) SetLink(nullptr, kRootLast, number);

    for (uint32_t tag : {0x00041432u, kFileID, 0x00041510u, 0x00041511u, 0x00041512u})
        InsertElement(item, 1, tag, GetDefaultVR(item, tag, 1), 0, ELEMENT_INDEX_MAX);
    SetLink(item, kNext, 0);
    SetLink(item, kLower, 0);
    // the in-use flag is a US: 0xFFFF marks the record in use
    if (DICOMELEMENT *f = InsertElement(item, 1, kInUse, VR_US, 0, ELEMENT_INDEX_MAX)) {
        const uint16_t inUse = 0xFFFF;
        SetShortValue(f, &inUse, 1);
    }
    DICOMELEMENT *t = InsertElement(item, 1, kRecordType, GetDefaultVR(item, kRecordType, 1), 0, ELEMENT_INDEX_MAX);
    if (t && hasType && !type.empty()) SetStringValue(t, type.c_str(), 1);

    if (bInsertModule && hasType) {
        const uint32_t module = DicomKeyModule(type.c_str());
        if (module != 0xFFFFFFFFu) InsertModuleKey(item, module);
    }
    return item;
}

void YDicomDS::DeleteKey(DICOMELEMENT *e) {
    if (Foreign(e) || m_bBusy) return;
    DICOMELEMENT *k = GetItemKey(e);
    if (!k) return;
    uint32_t limit = CountKeys();
    // Children go first, depth first. Each recursive call moves the kLower of k on to the next
    // child, so LowerOf keeps yielding the new first child until none is left.
    while (DICOMELEMENT *c = LowerOf(k)) {
        if (!limit--) break;
        const uint32_t before = CountKeys();
        DeleteKey(c);
        // If the count hasn't dropped, nothing was removed and another try would repeat the same
        // step, so the loop ends.
        if (CountKeys() == before) break;
    }
    // All neighbours are read before a link changes, because these lookups follow the links
    // rewritten below. Deleting 2 from 1, 2, 3 makes the kNext of 1 name 3.
    DICOMELEMENT *parent = ParentOf(k);
    DICOMELEMENT *prev = PrevOnLevel(k);
    DICOMELEMENT *next = NextOnLevel(k);
    const uint32_t nextNumber = next ? next->nKey : 0;
    if (prev) SetLink(prev, kNext, nextNumber);
    else if (parent) SetLink(parent, kLower, nextNumber);
    else SetLink(nullptr, kRootFirst, nextNumber);
    // The last root record is going: its predecessor takes over, or 0 when the directory becomes
    // empty.
    if (!parent && !next) SetLink(nullptr, kRootLast, prev ? prev->nKey : 0);
    DeleteElement(k);
}

// Replaces each kMRDR link by a copy of the file ID held in the record it names. The kMRDR element
// is removed even when its target or the file ID can't be found.
void YDicomDS::RefreshKeys() {
    DICOMELEMENT *seq = KeySequence();
    if (!seq) return;
    // every load runs this: keys by number once, not a scan per record
    std::unordered_map<uint32_t, DICOMELEMENT *> byNumber;
    bool any = false;
    for (DICOMLINK *l = seq->Link.pFirstChild; l; l = l->pNext) {
        DICOMELEMENT *k = Elem(l);
        if (k->nTag != kItem || !k->nKey) continue;
        // emplace keeps the first item for a repeated number, the same choice KeyByNumber makes.
        // The second pass deletes elements inside items but no items, so the stored pointers stay
        // valid.
        byNumber.emplace(k->nKey, k);
        any = any || ChildWithTag(k, kMRDR);
    }
    if (!any) return;
    for (DICOMLINK *l = seq->Link.pFirstChild; l; l = l->pNext) {
        DICOMELEMENT *k = Elem(l);
        if (k->nTag != kItem || !k->nKey) continue;
        DICOMELEMENT *m = ChildWithTag(k, kMRDR);
        if (!m) continue;
        // Read before the delete below, which ends the life of m.
        const uint32_t number = m->nKey;
        DeleteElement(m);
        auto it = number ? byNumber.find(number) : byNumber.end();
        DICOMELEMENT *id = it != byNumber.end() ? ChildWithTag(it->second, kFileID) : nullptr;
        if (!id || id->nLength == 0 || id->nLength == ELEMENT_LENGTH_MAX) continue;
        // The bytes are copied out and written back unconverted, so the file ID arrives exactly as
        // stored, backslashes and padding included.
        std::string bytes(id->nLength, '\0');
        if (!GetBinaryValue(id, bytes.data(), id->nLength)) continue;
        DICOMELEMENT *own = ChildWithTag(k, kFileID);
        if (!own) own = InsertElement(k, 1, kFileID, id->nVR, 0, ELEMENT_INDEX_MAX);
        if (own) SetBinaryValue(own, bytes.data(), id->nLength);
    }
}
