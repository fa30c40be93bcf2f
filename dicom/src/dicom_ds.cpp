// The data set: its element tree, navigation, insertion and deletion,
// copies between data sets and command-set templates.
#include "dicom_classes.h"
#include "dicom_internal.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr uint32_t kPixelData = 0x7FE00010u;
// Bounds the recursion of CopyTreeDS, and with it the stack that a deeply nested source can use.
constexpr int kMaxCopyDepth = 256;

// The length doubles as a type mark: ELEMENT_LENGTH_MAX means a container, even one without
// children yet. InsertElement sets it for sequences and items, and other elements start at length
// 0.
bool HasChildren(const DICOMELEMENT *e) { return e->nLength == ELEMENT_LENGTH_MAX; }

// The flag describes the children of e, not e itself; the top level has m_nTopUnsorted instead.
// The cast holds because InsertElement allocates each element as a DicomElementNode.
uint32_t &UnsortedWord(DICOMELEMENT *e) { return reinterpret_cast<DicomElementNode *>(e)->nUnsorted; }

struct CommandRow {
    uint16_t nCommand;
    const char *pszName;
    // The longest row uses nine of the twelve places and the rest are zero-filled, so each row
    // ends in a 0. A new row must leave at least one place free.
    uint16_t nElements[12];
};
// element numbers of group 0000 in insertion order, 0-terminated
const CommandRow kCommands[] = {
    {0x0001, "C Store Request", {0x0002, 0x0100, 0x0110, 0x0700, 0x0800, 0x1000, 0x1030, 0x1031}},
    {0x8001, "C Store Response", {0x0002, 0x0100, 0x0120, 0x0800, 0x0900, 0x1000}},
    {0x0020, "C Find Request", {0x0002, 0x0100, 0x0110, 0x0700, 0x0800}},
    {0x8020, "C Find Response", {0x0002, 0x0100, 0x0120, 0x0800, 0x0900}},
    {0x0010, "C Get Request", {0x0002, 0x0100, 0x0110, 0x0700, 0x0800}},
    {0x8010, "C Get Response", {0x0002, 0x0100, 0x0120, 0x0800, 0x0900, 0x1020, 0x1021, 0x1022, 0x1023}},
    {0x0021, "C Move Request", {0x0002, 0x0100, 0x0110, 0x0600, 0x0700, 0x0800}},
    {0x8021, "C Move Response", {0x0002, 0x0100, 0x0120, 0x0800, 0x0900, 0x1020, 0x1021, 0x1022, 0x1023}},
    {0x0FFF, "C Cancel Request", {0x0100, 0x0120, 0x0800}},
    {0x0030, "C Echo Request", {0x0002, 0x0100, 0x0110, 0x0800}},
    {0x8030, "C Echo Response", {0x0002, 0x0100, 0x0120, 0x0800, 0x0900}},
    {0x0100, "N Event Report Request", {0x0002, 0x0100, 0x0110, 0x0800, 0x1000, 0x1002}},
    {0x8100, "N Event Report Response", {0x0002, 0x0100, 0x0120, 0x0800, 0x0900, 0x1000, 0x1002}},
    {0x0110, "N Get Request", {0x0003, 0x0100, 0x0110, 0x0800, 0x1001, 0x1005}},
    {0x8110, "N Get Response", {0x0002, 0x0100, 0x0120, 0x0800, 0x0900, 0x1000}},
    {0x0120, "N Set Request", {0x0003, 0x0100, 0x0110, 0x0800, 0x1001}},
    {0x8120, "N Set Response", {0x0002, 0x0100, 0x0120, 0x0800, 0x0900, 0x1000}},
    {0x0130, "N Action Request", {0x0003, 0x0100, 0x0110, 0x0800, 0x1001, 0x1008}},
    {0x8130, "N Action Response", {0x0002, 0x0100, 0x0120, 0x0800, 0x0900, 0x1000, 0x1008}},
    {0x0140, "N Create Request", {0x0002, 0x0100, 0x0110, 0x0800, 0x1000}},
    {0x8140, "N Create Response", {0x0002, 0x0100, 0x0120, 0x0800, 0x0900, 0x1000}},
    {0x0150, "N Delete Request", {0x0003, 0x0100, 0x0110, 0x0800, 0x1001}},
    {0x8150, "N Delete Response", {0x0002, 0x0100, 0x0120, 0x0800, 0x0900, 0x1000}},
};

// Gives InitCS the VR directly, so InsertElement has no need to look up the tag dictionary for
// command elements.
uint16_t CommandVR(uint16_t nElement) {
    switch (nElement) {
    case 0x0002: case 0x0003: case 0x1000: case 0x1001: return VR_UI;
    case 0x0600: case 0x1030: return VR_AE;
    case 0x1005: return VR_AT;
    default: return VR_US;
    }
}

} // namespace

// ---- construction and reset ----------------------------------------------

YDicomDS::YDicomDS(const char *pszFolder, bool bMemoryValues)
    : m_nFlags(0x25), m_pLoadFile(&m_LoadFile), m_bBusy(0), m_pfnDebug(nullptr), m_pDebugData(nullptr),
      m_nTopUnsorted(0) {
    std::memset(m_Preamble, 0, sizeof m_Preamble);
    if (bMemoryValues) {
        // Memory values need no file on disk, so this form is opened at once.
        m_ValueFile.Open(nullptr, DICOM_FILE_MEMORY | DICOM_FILE_READ | DICOM_FILE_WRITE | DICOM_FILE_OWNER);
    } else {
        // the temporary file is made at the first edit: a set that is only
        // read and written out (or sent) never needs one
        m_bValuesPending = true;
        if (pszFolder) m_ValueFolder = pszFolder;
    }
}

// To be called before a value is written. It opens the temporary file on the first call and just
// reports true afterwards.
bool YDicomDS::ValueFileReady() {
    if (m_ValueFile.IsOpen()) return true;
    if (!m_bValuesPending) return false;
    // Cleared before the attempt, so a failed open is not tried again by the next call, which then
    // returns false.
    m_bValuesPending = false;
    return m_ValueFile.Open(m_ValueFolder.empty() ? nullptr : m_ValueFolder.c_str(),
                            DICOM_FILE_CREATE | DICOM_FILE_READ | DICOM_FILE_WRITE | DICOM_FILE_TEMPORARY |
                                DICOM_FILE_OWNER | DICOM_FILE_DELETE) != 0;
}

// Switches where values are kept. Stored values are not moved across, so the switch is refused
// once there are any, or while the set is busy; asking for the current mode succeeds at any time.
bool YDicomDS::ValuesOnDisk(bool bDisk, const char *pszFolder) {
    // A file that is still pending counts as disk although nothing is open yet.
    const bool onDisk = m_bValuesPending || (m_ValueFile.IsOpen() && !(m_ValueFile.GetFlags() & DICOM_FILE_MEMORY));
    if (onDisk == bDisk) return true;
    if (m_ValueFile.GetSize() || m_nValueEnd || m_bBusy) return false;
    if (bDisk) {
        m_ValueFile.Close(0);
        m_bValuesPending = true;
        m_ValueFolder = pszFolder ? pszFolder : "";
    } else {
        m_bValuesPending = false;
        m_ValueFile.Open(nullptr, DICOM_FILE_MEMORY | DICOM_FILE_READ | DICOM_FILE_WRITE | DICOM_FILE_OWNER);
    }
    return true;
}

YDicomDS::~YDicomDS() {
    // Reset still uses m_ValueFile, so that file is closed last.
    Reset(1);
    std::free(m_pModule);
    m_ValueFile.Close(0);
}

void YDicomDS::Reset(int bClose) {
    // Done once for the whole set; the deletions that follow pass false and so skip ReleaseRoom
    // for each element.
    ClearRoom();
    while (m_Tree.m_pLast) DeleteSubtree(Elem(m_Tree.m_pLast), false);
    m_nTopUnsorted = 0;
    // A file that is still pending is not open, so resetting a set that was never edited does not
    // create one.
    if (m_ValueFile.IsOpen() && m_ValueFile.GetSize()) {
        m_ValueFile.Seek(0, 0);
        m_ValueFile.Write(nullptr, 0);
    }
    // The constructor's default: 0x25 is 0x01, 0x04 and 0x20, one bit from each of the three pairs
    // that InitEmpty handles.
    m_nFlags = 0x25;
    if (bClose) {
        if (m_pLoadFile) m_pLoadFile->Close(0);
        // Back to the set's own file object, as after construction.
        m_pLoadFile = &m_LoadFile;
    }
}

void YDicomDS::InitEmpty(uint16_t nFlags) {
    Reset(1);
    uint16_t w = m_nFlags & ~0xC0;
    // Each pair is an either-or choice, and a pair with no bit in nFlags keeps its default. With
    // nFlags 0x02 the start value 0x25 loses 0x01 and gains 0x02, giving 0x26, while the other two
    // pairs stay as they were.
    for (uint16_t pair : {uint16_t(0x03), uint16_t(0x0C), uint16_t(0x30)})
        if (nFlags & pair) w = static_cast<uint16_t>((w & ~pair) | (nFlags & pair));
    m_nFlags = w;
}

int YDicomDS::InitDS(uint16_t nClass, uint16_t nFlags) {
    if (m_bBusy) return DICOM_ERROR_PARAMETER;
    // Empties the set first, so elements from earlier use do not mix with the skeleton.
    InitEmpty(nFlags);
    BuildSkeleton(nClass);
    return DICOM_SUCCESS;
}

void YDicomDS::GetInfoDS(uint16_t *pnClass, uint16_t *pnFlags) {
    if (pnClass) GetClass(pnClass, nullptr);
    if (pnFlags) *pnFlags = m_nFlags;
}

void YDicomDS::GetPreamble(uint8_t *p, uint32_t n) const {
    // Copies at most the preamble's length. A longer buffer keeps its old bytes past that point.
    if (p) std::memcpy(p, m_Preamble, n < DS_PREAMBLE_LENGTH ? n : DS_PREAMBLE_LENGTH);
}

void YDicomDS::SetPreamble(const uint8_t *p, uint32_t n) {
    // A short input replaces just the beginning: with n of 4, the bytes from the fifth on keep
    // their former values.
    if (p) std::memcpy(m_Preamble, p, n < DS_PREAMBLE_LENGTH ? n : DS_PREAMBLE_LENGTH);
}

// Returns 0 when busy, with the set untouched, and also for a command not in kCommands, but by
// then the set has been emptied. A cancel has no response row, so asking for one ends that way.
int YDicomDS::InitCS(uint16_t nCommand, int bRequest) {
    if (m_bBusy) return 0;
    // a command set belongs to no class: no skeleton (nor a walk of the class table for one)
    InitEmpty(DS_METAHEADER_ABSENT | DS_LITTLE_ENDIAN | DS_IMPLICIT_VR);
    if (!bRequest) nCommand |= COMMAND_RESPONSE;
    for (const CommandRow &row : kCommands) {
        if (row.nCommand != nCommand) continue;
        for (uint16_t el : row.nElements) {
            if (!el) break;
            // With a null element the insertion goes to the top level. The rows list their
            // elements in ascending order, so each one lands at the end and the level stays
            // sorted.
            InsertElement(nullptr, 0, el, CommandVR(el), 0, ELEMENT_INDEX_MAX);
        }
        uint16_t v = nCommand;
        // The command field is the one element given a value here, with the response bit included;
        // the others stay empty for the caller to fill.
        FindSetValue(nullptr, 0x00000100, &v, 1, VALUE_KIND_SHORT);
        return 1;
    }
    return 0;
}

void YDicomDS::GetInfoCS(uint16_t *pnCommand, int *pbRequest) {
    uint16_t v = 0;
    // A set without a readable command field gives command 0 and counts as a request. A stored
    // 0x8001 gives command 0x0001 and request 0.
    if (FindGetValue(nullptr, 0x00000100, &v, 0, 1, VALUE_KIND_SHORT) != 1) v = 0;
    if (pnCommand) *pnCommand = v & ~COMMAND_RESPONSE;
    if (pbRequest) *pbRequest = (v & COMMAND_RESPONSE) ? 0 : 1;
}

// ---- the foreign-element check ---------------------------------------------

bool YDicomDS::Foreign(DICOMELEMENT *e) {
    // The check is active just while a debug callback is set; otherwise each element passes and
    // callers must hand in live ones. Null does not count as foreign. A true result means the
    // callback has been told and the calling method should give up.
    if (!m_pfnDebug || !e) return false;
    if (m_Tree.Exists(Link(e))) return false;
    m_pfnDebug(e, DICOM_DEBUG_FOREIGN_ELEMENT, m_pDebugData);
    return true;
}

void YDicomDS::SetDebugDS(DICOMDSCALLBACK pfn, void *pUser) {
    m_pfnDebug = pfn;
    m_pDebugData = pfn ? pUser : nullptr;
}

// ---- navigation --------------------------------------------------------------

int YDicomDS::IsVolatileElement(DICOMELEMENT *e) {
    if (!e) return 0;
    if (Foreign(e)) return 1;
    // The list includes the transfer syntax (0002,0010), the record offsets of a directory (0004
    // group) and the image layout such as rows and columns (0028,0010 and 0028,0011).
    switch (e->nTag) {
    case 0x00020010:
    case 0x00041200: case 0x00041202: case 0x00041400: case 0x00041420:
    case 0x00280002: case 0x00280004: case 0x00280006: case 0x00280008: case 0x00280010: case 0x00280011:
    case 0x00280030: case 0x00280034: case 0x00280100: case 0x00280101: case 0x00280102: case 0x00280103:
    case 0x00280106: case 0x00280107: case 0x00281101: case 0x00281102: case 0x00281103: case 0x00281199:
    case 0x00281201: case 0x00281202: case 0x00281203:
    case 0x00540070: case 0x00540080: case 0x00540081:
        return 1;
    case kItem: {
        // An item counts only when its direct parent is the pixel data, where items hold the
        // fragments of an encapsulated image. Items of ordinary sequences are not volatile.
        auto *p = Elem(e->Link.pParent);
        return p && p->nTag == kPixelData;
    }
    default:
        return 0;
    }
}

// Keeps walking in the direction the caller came from, with the same bLevel, until it meets a
// non-volatile element or runs out and returns null.
DICOMELEMENT *YDicomDS::SkipVolatile(DICOMELEMENT *e, int bLevel, bool bForward) {
    while (e && IsVolatileElement(e))
        e = Elem(bForward ? m_Tree.GetNext(Link(e), bLevel) : m_Tree.GetPrev(Link(e), bLevel));
    return e;
}

DICOMELEMENT *YDicomDS::GetRootElement(DICOMELEMENT *e) {
    if (Foreign(e)) return nullptr;
    return Elem(m_Tree.GetRoot(Link(e)));
}

DICOMELEMENT *YDicomDS::GetParentElement(DICOMELEMENT *e) {
    if (Foreign(e)) return nullptr;
    return e ? Elem(e->Link.pParent) : nullptr;
}

DICOMELEMENT *YDicomDS::GetChildElement(DICOMELEMENT *e, int bVolatile) {
    if (Foreign(e)) return nullptr;
    DICOMELEMENT *c = Elem(m_Tree.GetChild(Link(e)));
    // bVolatile nonzero returns volatile elements as well. The fixed level argument of 1 keeps the
    // skipping among the children of e.
    return bVolatile ? c : SkipVolatile(c, 1, true);
}

DICOMELEMENT *YDicomDS::GetFirstElement(DICOMELEMENT *e, int bLevel, int bVolatile) {
    if (Foreign(e)) return nullptr;
    DICOMELEMENT *r = Elem(m_Tree.GetFirst(Link(e), bLevel));
    return bVolatile ? r : SkipVolatile(r, bLevel, true);
}

DICOMELEMENT *YDicomDS::GetLastElement(DICOMELEMENT *e, int bLevel, int bVolatile) {
    if (Foreign(e)) return nullptr;
    DICOMELEMENT *r = Elem(m_Tree.GetLast(Link(e), bLevel));
    // Skips backwards: forwards from the last element there would be nothing left to find.
    return bVolatile ? r : SkipVolatile(r, bLevel, false);
}

DICOMELEMENT *YDicomDS::GetPrevElement(DICOMELEMENT *e, int bLevel, int bVolatile) {
    if (Foreign(e)) return nullptr;
    DICOMELEMENT *r = Elem(m_Tree.GetPrev(Link(e), bLevel));
    return bVolatile ? r : SkipVolatile(r, bLevel, false);
}

DICOMELEMENT *YDicomDS::GetNextElement(DICOMELEMENT *e, int bLevel, int bVolatile) {
    if (Foreign(e)) return nullptr;
    DICOMELEMENT *r = Elem(m_Tree.GetNext(Link(e), bLevel));
    return bVolatile ? r : SkipVolatile(r, bLevel, true);
}

uint32_t YDicomDS::GetLevelElement(DICOMELEMENT *e) {
    if (Foreign(e)) return 0;
    return m_Tree.GetLevel(Link(e));
}

// Asks the tree directly instead of going through Foreign, so testing an element does not set off
// the debug callback.
int YDicomDS::ExistsElement(DICOMELEMENT *e) { return m_Tree.Exists(Link(e)); }

DICOMELEMENT *YDicomDS::FindFirstElement(DICOMELEMENT *e, uint32_t nTag, int bLevel) {
    if (Foreign(e)) return nullptr;
    // Walks the elements one by one and does not rely on tag order, which a level may lack.
    // Volatile elements are found too.
    for (DICOMLINK *l = m_Tree.GetFirst(Link(e), bLevel); l; l = m_Tree.GetNext(l, bLevel))
        if (Elem(l)->nTag == nTag) return Elem(l);
    return nullptr;
}

DICOMELEMENT *YDicomDS::FindLastElement(DICOMELEMENT *e, uint32_t nTag, int bLevel) {
    if (Foreign(e)) return nullptr;
    for (DICOMLINK *l = m_Tree.GetLast(Link(e), bLevel); l; l = m_Tree.GetPrev(l, bLevel))
        if (Elem(l)->nTag == nTag) return Elem(l);
    return nullptr;
}

DICOMELEMENT *YDicomDS::FindNextElement(DICOMELEMENT *e, int bLevel) {
    if (!e || Foreign(e)) return nullptr;
    // Starts behind e, so feeding each answer back in visits the later elements with the same tag
    // until null ends the loop.
    for (DICOMLINK *l = m_Tree.GetNext(Link(e), bLevel); l; l = m_Tree.GetNext(l, bLevel))
        if (Elem(l)->nTag == e->nTag) return Elem(l);
    return nullptr;
}

DICOMELEMENT *YDicomDS::FindPrevElement(DICOMELEMENT *e, int bLevel) {
    if (!e || Foreign(e)) return nullptr;
    for (DICOMLINK *l = m_Tree.GetPrev(Link(e), bLevel); l; l = m_Tree.GetPrev(l, bLevel))
        if (Elem(l)->nTag == e->nTag) return Elem(l);
    return nullptr;
}

// ---- change --------------------------------------------------------------------

DICOMELEMENT *YDicomDS::InsertElement(DICOMELEMENT *e, int bChild, uint32_t nTag, uint16_t nVR, int bSequence,
                                      uint32_t nIndex) {
    if (m_bBusy || Foreign(e)) return nullptr;
    if (nVR == 0) {
        // A tag missing from the dictionary keeps VR 0, and the element is still inserted.
        if (DICOMTAG *row = YDicomTag::Find(nTag)) nVR = row->nVR;
    }
    const bool bNode = nVR == VR_SQ || bSequence;
    // Group lengths (element 0000), trailing padding and the two delimiters belong to the encoded
    // stream, so they are not kept as elements.
    if ((nTag & 0xFFFF) == 0 || nTag == 0xFFFCFFFC || nTag == 0xFFFEE00D || nTag == 0xFFFEE0DD) return nullptr;
    // e picks the level and not the position: null means the top level, bChild means the children
    // of e, otherwise the level e itself is on. A null parent stands for the top level from here
    // on.
    DICOMELEMENT *parent = !e ? nullptr : bChild ? e : Elem(e->Link.pParent);
    if (parent && !HasChildren(parent)) return nullptr;
    DICOMLINK *first = parent ? parent->Link.pFirstChild : m_Tree.m_pFirst;
    DICOMLINK *last = parent ? parent->Link.pLastChild : m_Tree.m_pLast;
    // A reference, so that raising the flag further down marks the level that was changed.
    uint32_t &unsorted = parent ? UnsortedWord(parent) : m_nTopUnsorted;

    DICOMLINK *before = nullptr; // insert before this sibling; null: last
    if (first) {
        // Items share one tag, so they are placed by index and duplicates are allowed. Among three
        // items, index 1 makes the new one second; index 3 or more runs off the end and appends.
        if (nTag == kItem) {
            if (nIndex != ELEMENT_INDEX_MAX) {
                before = first;
                for (uint32_t i = 0; before && i < nIndex; ++i) before = before->pNext;
            }
        } else if (!unsorted) {
            // the level is in tag order: look from its end
            DICOMLINK *l = last;
            while (l && Elem(l)->nTag > nTag) l = l->pPrev;
            // Stopped at the last tag not greater than the new one, so a duplicate can be nowhere
            // else. Adding 0x00100020 to 0x00080016, 0x00100010, 0x00280010 stops at 0x00100010
            // and inserts before 0x00280010. Elements added in ascending order need a single
            // comparison.
            if (l && Elem(l)->nTag == nTag) return nullptr;
            before = l ? l->pNext : first;
        } else {
            // Without order a duplicate may sit anywhere, so the whole level is searched before a
            // place is chosen.
            for (DICOMLINK *l = first; l; l = l->pNext)
                if (Elem(l)->nTag == nTag) return nullptr;
            for (DICOMLINK *l = first; l; l = l->pNext)
                if (Elem(l)->nTag > nTag) {
                    before = l;
                    break;
                }
        }
    }
    DICOMLINK *node;
    if (before) node = m_Tree.Insert(before, sizeof(DicomElementNode), TREE_BEFORE);
    else node = m_Tree.Insert(Link(parent), sizeof(DicomElementNode), parent ? TREE_LAST_CHILD : TREE_LAST_SIBLING);
    if (!node) return nullptr;
    DICOMELEMENT *n = Elem(node);
    n->nTag = nTag;
    n->nVR = nVR;
    n->nLength = bNode ? ELEMENT_LENGTH_MAX : 0;
    n->pValue = nullptr;
    n->nValueCount = 0xFFFFFFFFu;
    n->nKey = 0;
    // Negative means no stored value; CopyTreeDS tests for it before reading.
    n->nValuePosition = -1;
    n->pValueFile = &m_ValueFile;
    // Compares the new node with both neighbours. Equal tags do not count as disorder, so a level
    // made of items alone stays sorted. Once raised, the flag is not lowered here, and later
    // insertions on this level use the full search.
    if ((node->pPrev && Elem(node->pPrev)->nTag > nTag) || (node->pNext && Elem(node->pNext)->nTag < nTag))
        unsorted = 1;
    return n;
}

// Deletes leaves first with a loop instead of recursion, so nesting depth costs no stack. After
// each deletion it returns to the parent and descends again into whatever child is left, until e
// itself is gone.
void YDicomDS::DeleteSubtree(DICOMELEMENT *e, bool bRelease) {
    DICOMLINK *n = Link(e);
    for (;;) {
        while (n->pFirstChild) n = n->pFirstChild;
        DICOMLINK *p = n->pParent;
        // Settled before the deletion, as is the parent link, because n cannot be read afterwards.
        const bool bLast = n == Link(e);
        // Must come while the element still exists, since it is handed the element itself.
        if (bRelease) ReleaseRoom(Elem(n));
        DicomFreeValues(Elem(n)->pValue);
        m_Tree.Delete(n);
        if (bLast) break;
        n = p;
    }
}

DICOMELEMENT *YDicomDS::DeleteElement(DICOMELEMENT *e) {
    if (!e || m_bBusy || Foreign(e)) return nullptr;
    DICOMLINK *l = Link(e);
    // Chosen while the links are intact: next sibling, else previous, else the parent. Null means
    // the set is now empty, or that the call was refused.
    DICOMELEMENT *answer = Elem(l->pNext ? l->pNext : l->pPrev ? l->pPrev : l->pParent);
    DeleteSubtree(e);
    return answer;
}

// ---- copies between data sets -------------------------------------------------

uint16_t YDicomDS::CopyDS(DICOMELEMENT *pTarget, YDicomDS *pSource, DICOMELEMENT *pSourceElement) {
    if (!pSource) return DICOM_ERROR_PARAMETER;
    if (Foreign(pTarget) || pSource->Foreign(pSourceElement)) return DICOM_ERROR_PARAMETER;
    // An empty target takes over the source's flags and preamble; one that already has elements
    // keeps its own and is merged into.
    if (!m_Tree.m_pFirst) {
        m_nFlags = pSource->m_nFlags;
        std::memcpy(m_Preamble, pSource->m_Preamble, sizeof m_Preamble);
    }
    // the values' buffer, freed however the copy ends
    struct Buffer {
        // Passed down by reference, so one block grows to the largest value met and serves the
        // whole recursion.
        uint8_t *p = nullptr;
        uint32_t size = 0;
        ~Buffer() { std::free(p); }
    } b;
    return CopyTreeDS(pTarget, pSource, pSourceElement, b.p, b.size, 0);
}

uint16_t YDicomDS::CopyTreeDS(DICOMELEMENT *pTarget, YDicomDS *pSource, DICOMELEMENT *pSourceElement,
                              uint8_t *&pBuffer, uint32_t &nBufferSize, int nDepth) {
    if (nDepth > kMaxCopyDepth) return DICOM_ERROR_FORMAT;
    // Copies what lies below pSourceElement, not that element itself; null copies the whole source
    // set.
    DICOMLINK *c = pSourceElement ? pSourceElement->Link.pFirstChild : pSource->m_Tree.m_pFirst;
    for (; c; c = c->pNext) {
        DICOMELEMENT *s = Elem(c);
        DICOMELEMENT *t = nullptr;
        // Items are not matched with existing ones but appended: a sequence of two items that
        // receives three ends with five. Elements with other tags are merged into the one already
        // there.
        if (s->nTag != kItem) {
            for (DICOMLINK *l = pTarget ? pTarget->Link.pFirstChild : m_Tree.m_pFirst; l; l = l->pNext)
                if (Elem(l)->nTag == s->nTag) {
                    t = Elem(l);
                    break;
                }
        }
        if (!t) t = InsertElement(pTarget, pTarget ? 1 : 0, s->nTag, s->nVR, HasChildren(s), ELEMENT_INDEX_MAX);
        // Any refusal by InsertElement is reported this way, such as a busy target or a pTarget
        // that cannot hold children. Elements copied before an error stay in the target.
        if (!t) return DICOM_ERROR_MEMORY;
        if (HasChildren(s)) {
            if (s->Link.pFirstChild) {
                uint16_t r = CopyTreeDS(t, pSource, s, pBuffer, nBufferSize, nDepth + 1);
                if (r) return r;
            }
            // A container has no value of its own to copy. An empty sequence still arrives, as an
            // empty one.
            continue;
        }
        const uint32_t n = s->nLength;
        // An empty source value writes nothing, so a matching target element keeps the value it
        // had.
        if (n == 0) continue;
        // Tested before the buffer grows, so a length reaching past the end of the value's file
        // costs no allocation. The sum is made in 64 bits so that it cannot wrap: position 100
        // with length 50 needs a file of at least 150 bytes.
        if (!s->pValueFile || s->nValuePosition < 0 || uint64_t(s->nValuePosition) + n > s->pValueFile->GetSize())
            return DICOM_ERROR_READ;
        if (n > nBufferSize) {
            // When realloc fails the old block is still held by pBuffer, and CopyDS frees it.
            auto *p = static_cast<uint8_t *>(std::realloc(pBuffer, n));
            if (!p) return DICOM_ERROR_MEMORY;
            pBuffer = p;
            nBufferSize = n;
        }
        if (!pSource->GetBinaryValue(s, pBuffer, n)) return DICOM_ERROR_READ;
        if (!SetBinaryValue(t, pBuffer, n)) return DICOM_ERROR_WRITE;
    }
    return DICOM_SUCCESS;
}
