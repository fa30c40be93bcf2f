// The tag, UID and VR dictionaries: process-wide tables in a fixed order
// whose lookups answer the first matching row. Tag and VR lookups go through
// an index kept up to date by every change (never by a lookup, so lookups
// only read); it answers what a scan in table order would.
#include "dicom_classes.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

// Each of these three tables is a flat list: rows are inserted as last sibling with no parent, so
// walking pNext from m_pFirst gives the table order that decides between duplicates.
YDicomTree YDicomTag::m_InfoTag;
YDicomTree YDicomUID::m_InfoUID;
YDicomTree YDicomVR::m_InfoVR;
HINSTANCE YDicomDS::m_hInstance = nullptr;

namespace {

struct BuiltinTag {
    uint32_t nCode, nMask;
    const char *pszName;
    // Two letters and the terminator. YDicomTag::Default packs them with the first letter in the
    // high byte, so "US" (0x55, 0x53) becomes 0x5553.
    const char szVR[3];
    uint32_t nMin, nMax, nDivide;
};
const BuiltinTag kTags[] = {
#include "dict_tags.inc"
};

struct BuiltinUID {
    const char *pszUID, *pszName;
    uint32_t nType;
};
const BuiltinUID kUIDs[] = {
#include "dict_uids.inc"
};

struct BuiltinVR {
    uint16_t nCode;
    const char *pszName;
    uint32_t nLength;
    uint16_t nRestrict, nUnit;
};
// YDicomVR::Default copies these rows into the live table in this order, while DicomKnownVRCode
// reads the array itself.
const BuiltinVR kVRs[] = {
    {VR_AE, "Application Entity", 16, 0x201, 1},   {VR_AS, "Age String", 4, 0x200, 1},
    {VR_AT, "Attribute Tag", 4, 0x100, 4},         {VR_CS, "Code String", 16, 0x201, 1},
    {VR_DA, "Date", 8, 0x200, 1},                  {VR_DS, "Decimal String", 16, 0x201, 1},
    {VR_DT, "Date Time", 26, 0x201, 1},            {VR_FD, "Floating Point Double", 8, 0x100, 8},
    {VR_FL, "Floating Point Single", 4, 0x100, 4}, {VR_IS, "Integer String", 12, 0x201, 1},
    {VR_LO, "Long String", 64, 0x201, 1},          {VR_LT, "Long Text", 10240, 0x401, 1},
    {VR_OB, "Other Byte String", 0, 0x103, 1},     {VR_OW, "Other Word String", 0, 0x103, 2},
    {VR_PN, "Person Name", 64, 0x202, 1},          {VR_SH, "Short String", 16, 0x201, 1},
    {VR_SL, "Signed Long", 4, 0x100, 4},           {VR_SQ, "Sequence of Items", 0, 0x004, 1},
    {VR_SS, "Signed Short", 2, 0x100, 2},          {VR_ST, "Short Text", 1024, 0x401, 1},
    {VR_TM, "Time", 16, 0x201, 1},                 {VR_UI, "Unique Identifier", 64, 0x201, 1},
    {VR_UL, "Unsigned Long", 4, 0x100, 4},         {VR_UN, "Unknown", 0, 0x103, 1},
    {VR_US, "Unsigned Short", 2, 0x100, 2},        {VR_UT, "Unlimited Text", 0xFFFFFFFE, 0x401, 1},
    // later editions of the standard
    {VR_OD, "Other Double String", 0, 0x103, 8},   {VR_OF, "Other Float String", 0, 0x103, 4},
    {VR_OL, "Other Long String", 0, 0x103, 4},     {VR_OV, "Other 64-bit Very Long String", 0, 0x103, 8},
    {VR_SV, "Signed 64-bit Very Long", 8, 0x100, 8}, {VR_UV, "Unsigned 64-bit Very Long", 8, 0x100, 8},
    {VR_UC, "Unlimited Characters", 0xFFFFFFFE, 0x203, 1},
    {VR_UR, "Universal Resource Identifier or Locator", 0xFFFFFFFE, 0x403, 1},
};

// The copy comes from malloc because Delete, Reset and Rename release row texts with std::free.
// Returns null when memory runs out; p must not be null.
char *CopyText(const char *p) {
    size_t n = std::strlen(p) + 1;
    auto *c = static_cast<char *>(std::malloc(n));
    if (c) std::memcpy(c, p, n);
    return c;
}

// Row records with the insertion number the index orders by.
struct TagRow {
    // Must stay the first member: the same address is cast between DICOMLINK, DICOMTAG and TagRow
    // all through the tag table.
    DICOMTAG row;
    // A smaller number means an earlier row. It lets Find compare hits from different maps without
    // walking the table.
    uint64_t nSeq;
};

struct TagIndex {
    // Neither Reset nor BuildTagIndex sets this back. Just the order of the numbers matters, and
    // rows that survive a rebuild keep theirs.
    uint64_t nNextSeq = 0;
    // Rows whose mask is 0xFFFFFFFF, which match a single tag and need one probe.
    std::unordered_map<uint32_t, TagRow *> exact;
    // masked rows: one map per distinct mask, code to first row
    std::vector<std::pair<uint32_t, std::unordered_map<uint32_t, TagRow *>>> masked;
};
// Made on first use and freed when the library unloads: the engine loads and
// unloads this plug-in many times in one process.
TagIndex *g_pTags = nullptr;
// Takes no lock of its own. The first call comes from the initial fill, which runs under g_fill,
// so later callers find the pointer already set.
TagIndex &Tags() {
    if (!g_pTags) g_pTags = new TagIndex;
    return *g_pTags;
}

// Adds a row appended last: an earlier row of the same code stays first.
void IndexTag(TagRow *r) {
    TagIndex &x = Tags();
    if (r->row.nMask == 0xFFFFFFFFu) {
        // emplace leaves an existing entry alone. As rows arrive in table order, the first of two
        // rows with the same code remains the answer.
        x.exact.emplace(r->row.nCode, r);
        return;
    }
    auto it = x.masked.begin();
    for (; it != x.masked.end(); ++it)
        if (it->first == r->row.nMask) break;
    if (it == x.masked.end()) {
        x.masked.emplace_back(r->row.nMask, std::unordered_map<uint32_t, TagRow *>{});
        // emplace_back may move the vector's storage, so the iterator has to be taken again.
        it = x.masked.end() - 1;
    }
    it->second.emplace(r->row.nCode, r);
}

// Rebuilds from nothing, since deleting the first of several rows with one code must bring the
// next one forward, and the maps hold no trace of it. The cost grows with the whole table, so bulk
// removal should not come through here row by row.
void BuildTagIndex() {
    TagIndex &x = Tags();
    x.exact.clear();
    x.masked.clear();
    for (DICOMLINK *l = YDicomTag::m_InfoTag.m_pFirst; l; l = l->pNext) IndexTag(reinterpret_cast<TagRow *>(l));
}

struct VRIndex {
    // Code to the first row with that code; later duplicates are in the table but not in this map.
    std::unordered_map<uint16_t, DICOMVR *> rows;
};
VRIndex *g_pVRs = nullptr;
VRIndex &VRs() {
    if (!g_pVRs) g_pVRs = new VRIndex;
    return *g_pVRs;
}

// The cast from link to row needs Link to be the first member of each row type. Null in gives null
// out.
template <typename Row> Row *Next(Row *r) { return r ? reinterpret_cast<Row *>(r->Link.pNext) : nullptr; }
template <typename Row> Row *Prev(Row *r) { return r ? reinterpret_cast<Row *>(r->Link.pPrev) : nullptr; }

template <typename Row> Row *DeleteRow(YDicomTree &t, Row *r) {
    if (!r) return nullptr;
    // Chosen before the deletion, while the row's links can still be read: the next row, else the
    // previous one, else null when the table becomes empty.
    Row *answer = Next(r) ? Next(r) : Prev(r);
    t.Delete(&r->Link);
    return answer;
}

template <typename Row> uint32_t CountRows(const YDicomTree &t) {
    uint32_t n = 0;
    for (DICOMLINK *l = t.m_pFirst; l; l = l->pNext) ++n;
    return n;
}

// Counts from zero by walking the list: 0 gives the first row, and an n at or past the row count
// runs off the end and gives null.
template <typename Row> Row *RowAt(const YDicomTree &t, uint32_t n) {
    DICOMLINK *l = t.m_pFirst;
    while (l && n--) l = l->pNext;
    return reinterpret_cast<Row *>(l);
}

// the tables' rows are all on the top level: a live link is a row
template <typename Row> int RowExists(const YDicomTree &t, Row *r) { return t.Exists(&r->Link); }

int Rename(char *&pszField, const char *pszName) {
    if (!pszName) return 0;
    // Copying before freeing keeps the old name when memory runs out, and lets pszName point into
    // the very text being replaced.
    char *c = CopyText(pszName);
    if (!c) return 0;
    std::free(pszField);
    pszField = c;
    return 1;
}

} // namespace

// ---- tags -----------------------------------------------------------------

void YDicomTag::Default() {
    // Returns at once during the initial fill, because t_filling is set on that thread. When
    // called later it makes sure the first fill is over before the table is rebuilt.
    DicomTablesReady();
    // Inserted and renamed rows are dropped here too, so row pointers obtained before a call to
    // Default no longer point to live rows.
    Reset();
    for (const BuiltinTag &t : kTags)
        Insert(t.nCode, t.nMask, t.pszName, static_cast<uint16_t>(t.szVR[0] << 8 | t.szVR[1]), t.nMin, t.nMax,
               t.nDivide);
}

// Appends without looking for duplicates: a second row with the same code and mask is stored and
// can be walked to, but Find goes on answering the earlier one. Returns null for a null name or
// when memory runs out.
DICOMTAG *YDicomTag::Insert(uint32_t nCode, uint32_t nMask, const char *pszName, uint16_t nVR, uint32_t nMinVM,
                            uint32_t nMaxVM, uint32_t nDivideVM) {
    DicomTablesReady();
    if (!pszName) return nullptr;
    char *name = CopyText(pszName);
    if (!name) return nullptr;
    // The size is that of TagRow, not DICOMTAG: IndexTag and Find cast the row back and use the
    // number stored behind it.
    auto *r = reinterpret_cast<TagRow *>(m_InfoTag.Insert(nullptr, sizeof(TagRow), TREE_LAST_SIBLING));
    if (!r) {
        std::free(name);
        return nullptr;
    }
    r->row.nCode = nCode;
    r->row.nMask = nMask;
    r->row.pszName = name;
    r->row.nVR = nVR;
    r->row.nMinVM = nMinVM;
    r->row.nMaxVM = nMaxVM;
    r->row.nDivideVM = nDivideVM;
    // Has to be set before the row enters the index, where Find compares it.
    r->nSeq = Tags().nNextSeq++;
    // The maps may throw when memory runs out. The row is then taken out again, so the table holds
    // no row that the index lacks and the caller sees a plain null.
    try {
        IndexTag(r);
    } catch (...) {
        std::free(name);
        m_InfoTag.Delete(&r->row.Link);
        return nullptr;
    }
    return &r->row;
}

// pRow must be a live row of this table; its text is read and freed without a check. The answer is
// the neighbour that DeleteRow picks, so a caller can go on from there.
DICOMTAG *YDicomTag::Delete(DICOMTAG *pRow) {
    DicomTablesReady();
    if (!pRow) return nullptr;
    std::free(pRow->pszName);
    DICOMTAG *answer = DeleteRow(m_InfoTag, pRow);
    // Until this runs, the maps may still point to the row just freed.
    BuildTagIndex();
    return answer;
}

void YDicomTag::Reset() {
    DicomTablesReady();
    // Deletes the links directly instead of calling Delete, which would rebuild the index once per
    // row and make emptying the table quadratic.
    while (DICOMLINK *l = m_InfoTag.m_pFirst) {
        std::free(reinterpret_cast<DICOMTAG *>(l)->pszName);
        m_InfoTag.Delete(l);
    }
    Tags().exact.clear();
    Tags().masked.clear();
}

// Each accessor calls DicomTablesReady first, so whichever one a program uses first triggers the
// fill.
DICOMTAG *YDicomTag::GetFirst() { DicomTablesReady(); return reinterpret_cast<DICOMTAG *>(m_InfoTag.m_pFirst); }
DICOMTAG *YDicomTag::GetLast() { DicomTablesReady(); return reinterpret_cast<DICOMTAG *>(m_InfoTag.m_pLast); }
DICOMTAG *YDicomTag::GetPrev(DICOMTAG *r) { DicomTablesReady(); return Prev(r); }
DICOMTAG *YDicomTag::GetNext(DICOMTAG *r) { DicomTablesReady(); return Next(r); }
uint32_t YDicomTag::GetCount() { DicomTablesReady(); return CountRows<DICOMTAG>(m_InfoTag); }
// Null is answered here because RowExists takes the address of a member of r.
int YDicomTag::Exists(DICOMTAG *r) { DicomTablesReady(); return r ? RowExists(m_InfoTag, r) : 0; }
DICOMTAG *YDicomTag::FindIndex(uint32_t n) { DicomTablesReady(); return RowAt<DICOMTAG>(m_InfoTag, n); }
// The name is not a key of the index, so renaming needs no rebuild.
int YDicomTag::SetName(DICOMTAG *r, const char *p) { DicomTablesReady(); return r ? Rename(r->pszName, p) : 0; }

// Probes the exact map once and then one map per distinct mask, and keeps the hit with the
// smallest nSeq. That is the row a scan from the top would meet first, at a cost that follows the
// number of masks and not of rows.
DICOMTAG *YDicomTag::Find(uint32_t nTag) {
    DicomTablesReady();
    TagIndex &x = Tags();
    TagRow *best = nullptr;
    auto it = x.exact.find(nTag);
    if (it != x.exact.end()) best = it->second;
    for (auto &m : x.masked) {
        // Masking the tag gives the stored code: with mask 0xFF00FFFF, tag 0x60020010 is looked up
        // as 0x60000010.
        auto j = m.second.find(nTag & m.first);
        // An exact row has no precedence as such: a masked row numbered 5 beats an exact row
        // numbered 9.
        if (j != m.second.end() && (!best || j->second->nSeq < best->nSeq)) best = j->second;
    }
    // a row changed behind the index's back: scan as the table stands
    if (best && (nTag & best->row.nMask) != best->row.nCode) {
        // Rows are handed out as writable pointers, so a caller can alter nCode or nMask after the
        // row was indexed. This walk uses the values as they are now.
        for (DICOMLINK *l = m_InfoTag.m_pFirst; l; l = l->pNext) {
            auto *r = reinterpret_cast<DICOMTAG *>(l);
            if ((nTag & r->nMask) == r->nCode) return r;
        }
        return nullptr;
    }
    return best ? &best->row : nullptr;
}

// ---- UIDs -----------------------------------------------------------------

void YDicomUID::Default() {
    DicomTablesReady();
    Reset();
    for (const BuiltinUID &u : kUIDs) Insert(u.pszUID, u.pszName, u.nType);
}

DICOMUID *YDicomUID::Insert(const char *pszUID, const char *pszName, uint32_t nType) {
    DicomTablesReady();
    if (!pszUID || !pszName) return nullptr;
    // Both copies are tried before either is checked. The failure branch can free both, since free
    // accepts null.
    char *uid = CopyText(pszUID), *name = CopyText(pszName);
    auto *r = (uid && name)
                  ? reinterpret_cast<DICOMUID *>(m_InfoUID.Insert(nullptr, sizeof(DICOMUID), TREE_LAST_SIBLING))
                  : nullptr;
    if (!r) {
        std::free(uid);
        std::free(name);
        return nullptr;
    }
    r->pszUID = uid;
    r->pszName = name;
    r->nType = nType;
    return r;
}

DICOMUID *YDicomUID::Delete(DICOMUID *pRow) {
    DicomTablesReady();
    if (!pRow) return nullptr;
    std::free(pRow->pszUID);
    std::free(pRow->pszName);
    // There is no index over UIDs, so freeing the texts and unlinking the row is all that is
    // needed, and Reset can use Delete row by row.
    return DeleteRow(m_InfoUID, pRow);
}

void YDicomUID::Reset() {
    DicomTablesReady();
    while (m_InfoUID.m_pFirst) Delete(reinterpret_cast<DICOMUID *>(m_InfoUID.m_pFirst));
}

DICOMUID *YDicomUID::GetFirst() { DicomTablesReady(); return reinterpret_cast<DICOMUID *>(m_InfoUID.m_pFirst); }
DICOMUID *YDicomUID::GetLast() { DicomTablesReady(); return reinterpret_cast<DICOMUID *>(m_InfoUID.m_pLast); }
DICOMUID *YDicomUID::GetPrev(DICOMUID *r) { DicomTablesReady(); return Prev(r); }
DICOMUID *YDicomUID::GetNext(DICOMUID *r) { DicomTablesReady(); return Next(r); }
uint32_t YDicomUID::GetCount() { DicomTablesReady(); return CountRows<DICOMUID>(m_InfoUID); }
int YDicomUID::Exists(DICOMUID *r) { DicomTablesReady(); return r ? RowExists(m_InfoUID, r) : 0; }
DICOMUID *YDicomUID::FindIndex(uint32_t n) { DicomTablesReady(); return RowAt<DICOMUID>(m_InfoUID, n); }
int YDicomUID::SetName(DICOMUID *r, const char *p) { DicomTablesReady(); return r ? Rename(r->pszName, p) : 0; }

// Compares whole strings along the table and answers the first equal one. A UID with a trailing
// pad character does not match, so callers have to strip padding first.
DICOMUID *YDicomUID::Find(const char *pszUID) {
    DicomTablesReady();
    if (!pszUID) return nullptr;
    for (DICOMLINK *l = m_InfoUID.m_pFirst; l; l = l->pNext) {
        auto *r = reinterpret_cast<DICOMUID *>(l);
        if (r->pszUID && std::strcmp(r->pszUID, pszUID) == 0) return r;
    }
    return nullptr;
}

// ---- VRs ------------------------------------------------------------------

void YDicomVR::Default() {
    DicomTablesReady();
    Reset();
    for (const BuiltinVR &v : kVRs) Insert(v.nCode, v.pszName, v.nLength, v.nRestrict, v.nUnit);
}

DICOMVR *YDicomVR::Insert(uint16_t nCode, const char *pszName, uint32_t nLength, uint16_t nRestrict,
                          uint16_t nUnitSize) {
    DicomTablesReady();
    if (!pszName) return nullptr;
    char *name = CopyText(pszName);
    // Without a name no row is made, so a row in the table has a text from the moment Insert
    // returns it.
    auto *r = name ? reinterpret_cast<DICOMVR *>(m_InfoVR.Insert(nullptr, sizeof(DICOMVR), TREE_LAST_SIBLING))
                   : nullptr;
    if (!r) {
        std::free(name);
        return nullptr;
    }
    r->nCode = nCode;
    r->pszName = name;
    r->nLength = nLength;
    r->nRestrict = nRestrict;
    r->nUnitSize = nUnitSize;
    try {
        // A code already present keeps its earlier row, as in the tag index.
        VRs().rows.emplace(nCode, r);
    } catch (...) {
        std::free(name);
        m_InfoVR.Delete(&r->Link);
        return nullptr;
    }
    return r;
}

DICOMVR *YDicomVR::Delete(DICOMVR *pRow) {
    DicomTablesReady();
    if (!pRow) return nullptr;
    std::free(pRow->pszName);
    DICOMVR *answer = DeleteRow(m_InfoVR, pRow);
    VRIndex &x = VRs();
    // Refilled in table order, so if the deleted row hid a later one with the same code, that
    // later row now becomes the answer.
    x.rows.clear();
    for (DICOMLINK *l = m_InfoVR.m_pFirst; l; l = l->pNext)
        x.rows.emplace(reinterpret_cast<DICOMVR *>(l)->nCode, reinterpret_cast<DICOMVR *>(l));
    return answer;
}

void YDicomVR::Reset() {
    DicomTablesReady();
    // As with the tags, goes round Delete so that the index is cleared once and not rebuilt for
    // each row.
    while (DICOMLINK *l = m_InfoVR.m_pFirst) {
        std::free(reinterpret_cast<DICOMVR *>(l)->pszName);
        m_InfoVR.Delete(l);
    }
    VRs().rows.clear();
}

DICOMVR *YDicomVR::GetFirst() { DicomTablesReady(); return reinterpret_cast<DICOMVR *>(m_InfoVR.m_pFirst); }
DICOMVR *YDicomVR::GetLast() { DicomTablesReady(); return reinterpret_cast<DICOMVR *>(m_InfoVR.m_pLast); }
DICOMVR *YDicomVR::GetPrev(DICOMVR *r) { DicomTablesReady(); return Prev(r); }
DICOMVR *YDicomVR::GetNext(DICOMVR *r) { DicomTablesReady(); return Next(r); }
uint32_t YDicomVR::GetCount() { DicomTablesReady(); return CountRows<DICOMVR>(m_InfoVR); }
int YDicomVR::Exists(DICOMVR *r) { DicomTablesReady(); return r ? RowExists(m_InfoVR, r) : 0; }
DICOMVR *YDicomVR::FindIndex(uint32_t n) { DicomTablesReady(); return RowAt<DICOMVR>(m_InfoVR, n); }
int YDicomVR::SetName(DICOMVR *r, const char *p) { DicomTablesReady(); return r ? Rename(r->pszName, p) : 0; }

DICOMVR *YDicomVR::Find(uint16_t nCode) {
    DicomTablesReady();
    VRIndex &x = VRs();
    auto it = x.rows.find(nCode);
    if (it == x.rows.end()) return nullptr;
    // The key was stored at insertion, but the row itself can be written through the pointer Find
    // returns, so the two are compared before answering.
    if (it->second->nCode != nCode) { // changed behind the index's back
        for (DICOMLINK *l = m_InfoVR.m_pFirst; l; l = l->pNext)
            if (reinterpret_cast<DICOMVR *>(l)->nCode == nCode) return reinterpret_cast<DICOMVR *>(l);
        return nullptr;
    }
    return it->second;
}

// In explicit VR encoding these VRs carry two reserved bytes and a 32-bit length; the others have
// a 16-bit length. The answer depends on the code alone, so changes to the VR table do not alter
// it, and an unknown code counts as short form.
bool DicomLongFormVR(uint16_t v) {
    switch (v) {
    case VR_OB: case VR_OW: case VR_SQ: case VR_UN: case VR_UT:
    case VR_OD: case VR_OF: case VR_OL: case VR_OV: case VR_SV: case VR_UV: case VR_UC: case VR_UR:
        return true;
    default:
        return false;
    }
}

// Checks the built-in array, so it needs no filled table and takes no lock. A VR added with
// YDicomVR::Insert is not known here, and one deleted from the table still is.
bool DicomKnownVRCode(uint16_t v) {
    for (const BuiltinVR &b : kVRs)
        if (b.nCode == v) return true;
    return false;
}

// ---- library start and stop -------------------------------------------------

namespace {
std::atomic<bool> g_ready{false}, g_iodReady{false};
// One mutex serves both fills. It is not recursive, which shapes the order of calls in
// DicomIodReady.
std::mutex g_fill;
// Per thread on purpose: the filling thread must pass straight through DicomTablesReady, while
// other threads must still wait at the mutex and not see half-filled tables.
thread_local bool t_filling = false;
} // namespace

void DicomTablesReady() {
    // The acquire load pairs with the release store at the end of the fill, so a thread that reads
    // true also sees all the rows written before it.
    if (g_ready.load(std::memory_order_acquire) || t_filling) return;
    std::lock_guard<std::mutex> hold(g_fill);
    // Two threads can both get past the first test. The second one finds the work done once it
    // gets the lock, and must not fill again.
    if (g_ready.load(std::memory_order_relaxed)) return;
    // Without this flag, the Default methods would call back into this function and block on the
    // mutex their own thread holds.
    t_filling = true; // the fill goes through the tables' own operations
    YDicomVR::Default();
    YDicomUID::Default();
    YDicomTag::Default();
    t_filling = false;
    g_ready.store(true, std::memory_order_release);
}

void DicomIodReady() {
    if (g_iodReady.load(std::memory_order_acquire) || t_filling) return;
    // Comes before the lock is taken, because this call may lock g_fill itself.
    DicomTablesReady();
    std::lock_guard<std::mutex> hold(g_fill);
    if (g_iodReady.load(std::memory_order_relaxed)) return;
    t_filling = true;
    YDicomIOD::Default();
    t_filling = false;
    g_iodReady.store(true, std::memory_order_release);
}

namespace {
// Runs when the library is unloaded or the process ends.
__attribute__((destructor)) void DicomDetach() {
    if (!g_ready.load(std::memory_order_acquire)) return; // never filled: nothing to free
    if (g_iodReady.load(std::memory_order_acquire)) YDicomIOD::Reset();
    // The resets come before the indexes are deleted: they clear the maps through Tags() and
    // VRs(), which would create new ones if the pointers were already null.
    YDicomVR::Reset();
    YDicomUID::Reset();
    YDicomTag::Reset();
    delete g_pTags;
    g_pTags = nullptr;
    delete g_pVRs;
    g_pVRs = nullptr;
}
} // namespace
