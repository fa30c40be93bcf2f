// The engine's classes: file access, the node tree, the dictionaries and the
// data set. The C interface wraps them; the tests call them directly.
#pragma once

#include <yx/yxdic.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

// The tag of a sequence item, which every part of the engine walks.
inline constexpr uint32_t kItem = 0xFFFEE000u;

// ---- file access --------------------------------------------------------
struct YDicomFile {
    YDicomFile();
    ~YDicomFile();
    YDicomFile(const YDicomFile &) = delete;
    YDicomFile &operator=(const YDicomFile &) = delete;

    int Open(const char *pszName, uint16_t nFlags);
    void Close(int bForce);
    int Read(void *pBuffer, uint32_t nCount);
    int Write(const void *pBuffer, uint32_t nCount);
    int Seek(int32_t nOffset, int nOrigin);
    uint32_t Tell() const { return m_nPosition; }
    int SetHandle(intptr_t hHandle, uint16_t nFlags);
    // File mode: small writes gather in memory until Flush (or a read, a
    // cut or the close), which writes them at once; Flush tells whether
    // everything written so far reached the file.
    void GatherWrites() { m_bGather = !(m_nFlags & DICOM_FILE_MEMORY); }
    int Flush();
    // Memory mode, owned block: no bytes any more, the block (of at most
    // nKeep bytes) kept for what comes next. False (nothing done) otherwise.
    bool Empty(uint32_t nKeep);

    uint32_t GetSize() const { return m_nSize; }
    uint16_t GetFlags() const { return m_nFlags; }
    const char *GetName() const { return m_szName; }
    bool IsOpen() const { return (m_nFlags & DICOM_FILE_MEMORY) ? true : m_hFile != -1; }

    char m_szName[260];
    intptr_t m_hFile;     // Win32 handle or redirected handle; -1 closed
    uint16_t m_nFlags;
    uint32_t m_nSize;
    uint32_t m_nPosition;
    uint8_t *m_pMemory;   // locked global block in memory mode
    uint32_t m_nCapacity = 0; // its size; m_nSize bytes of it are the file's

private:
    int RawRead(void *pBuffer, uint32_t nCount, uint32_t *pnDone);
    int RawSeek(uint32_t nTarget);
    int RawWrite(const void *pBuffer, uint32_t nCount);
    void DropBuffer() { m_nBufferLength = 0; }
    // read-ahead of file mode: the handle stands at m_nHandlePosition
    uint8_t *m_pBuffer = nullptr;
    uint32_t m_nBufferStart = 0;
    uint32_t m_nBufferLength = 0;
    uint32_t m_nHandlePosition = 0;
    // gathered writes: m_nGathered bytes for the file at m_nGatherStart
    bool m_bGather = false;
    bool m_bGatherFailed = false;
    uint8_t *m_pGather = nullptr;
    uint32_t m_nGatherStart = 0;
    uint32_t m_nGathered = 0;
};

// ---- node tree ----------------------------------------------------------
enum { TREE_FIRST_CHILD = 0, TREE_LAST_CHILD, TREE_FIRST_SIBLING, TREE_LAST_SIBLING, TREE_AFTER, TREE_BEFORE };

struct YDicomTree {
    DICOMLINK *m_pFirst = nullptr;
    DICOMLINK *m_pLast = nullptr;
    // the links alive, so that a handle is checked without a walk of the tree
    std::unordered_set<const DICOMLINK *> m_Live;

    DICOMLINK *Insert(DICOMLINK *pReference, size_t nSize, int nPosition);
    void Delete(DICOMLINK *pNode);
    DICOMLINK *GetRoot(DICOMLINK *pNode) const;
    DICOMLINK *GetParent(DICOMLINK *pNode) const { return pNode ? pNode->pParent : nullptr; }
    DICOMLINK *GetChild(DICOMLINK *pNode) const { return pNode ? pNode->pFirstChild : m_pFirst; }
    DICOMLINK *GetFirst(DICOMLINK *pNode, int bLevel) const;
    DICOMLINK *GetLast(DICOMLINK *pNode, int bLevel) const;
    DICOMLINK *GetPrev(DICOMLINK *pNode, int bLevel) const;
    DICOMLINK *GetNext(DICOMLINK *pNode, int bLevel) const;
    uint32_t GetLevel(DICOMLINK *pNode) const;
    uint32_t GetCount(DICOMLINK *pNode, int bLevel) const;
    DICOMLINK *FindIndex(DICOMLINK *pNode, int bLevel, uint32_t n) const;
    int Exists(const DICOMLINK *pNode) const;
    DICOMLINK *Verify() const;
};

// ---- dictionaries (process-wide, filled on first use) -------------------
// Fills the built-in tables (VR, UID, tag) once, on the first call into any
// of them: loading the library costs nothing. Every table operation calls it.
void DicomTablesReady();
// The same for the IOD table (the largest), which reading, writing and
// sending data sets never need: its own operations call it.
void DicomIodReady();

struct YDicomTag {
    static YDicomTree m_InfoTag;
    static void Default();
    static DICOMTAG *Insert(uint32_t nCode, uint32_t nMask, const char *pszName, uint16_t nVR, uint32_t nMinVM,
                            uint32_t nMaxVM, uint32_t nDivideVM);
    static DICOMTAG *Delete(DICOMTAG *pRow);
    static void Reset();
    static DICOMTAG *GetFirst();
    static DICOMTAG *GetLast();
    static DICOMTAG *GetPrev(DICOMTAG *pRow);
    static DICOMTAG *GetNext(DICOMTAG *pRow);
    static uint32_t GetCount();
    static int Exists(DICOMTAG *pRow);
    static DICOMTAG *Find(uint32_t nTag);
    static DICOMTAG *FindIndex(uint32_t n);
    static int SetName(DICOMTAG *pRow, const char *pszName);
};

struct YDicomUID {
    static YDicomTree m_InfoUID;
    static void Default();
    static DICOMUID *Insert(const char *pszUID, const char *pszName, uint32_t nType);
    static DICOMUID *Delete(DICOMUID *pRow);
    static void Reset();
    static DICOMUID *GetFirst();
    static DICOMUID *GetLast();
    static DICOMUID *GetPrev(DICOMUID *pRow);
    static DICOMUID *GetNext(DICOMUID *pRow);
    static uint32_t GetCount();
    static int Exists(DICOMUID *pRow);
    static DICOMUID *Find(const char *pszUID);
    static DICOMUID *FindIndex(uint32_t n);
    static int SetName(DICOMUID *pRow, const char *pszName);
};

struct YDicomVR {
    static YDicomTree m_InfoVR;
    static void Default();
    static DICOMVR *Insert(uint16_t nCode, const char *pszName, uint32_t nLength, uint16_t nRestrict,
                           uint16_t nUnitSize);
    static DICOMVR *Delete(DICOMVR *pRow);
    static void Reset();
    static DICOMVR *GetFirst();
    static DICOMVR *GetLast();
    static DICOMVR *GetPrev(DICOMVR *pRow);
    static DICOMVR *GetNext(DICOMVR *pRow);
    static uint32_t GetCount();
    static int Exists(DICOMVR *pRow);
    static DICOMVR *Find(uint16_t nCode);
    static DICOMVR *FindIndex(uint32_t n);
    static int SetName(DICOMVR *pRow, const char *pszName);
};

// ---- IOD table (process-wide, filled with the dictionaries)
struct YDicomIOD {
    static YDicomTree m_InfoIOD;
    static void Default();
    static DICOMIOD *Insert(DICOMIOD *pParent, int bChild, uint32_t nCode, const char *pszName, uint8_t nType,
                            uint16_t nUsage, const char *pszDescription);
    static DICOMIOD *Delete(DICOMIOD *pNode);
    static void Reset();
    static DICOMIOD *GetRoot(DICOMIOD *pNode);
    static DICOMIOD *GetParent(DICOMIOD *pNode);
    static DICOMIOD *GetChild(DICOMIOD *pNode);
    static DICOMIOD *GetFirst(DICOMIOD *pNode, int bLevel);
    static DICOMIOD *GetLast(DICOMIOD *pNode, int bLevel);
    static DICOMIOD *GetPrev(DICOMIOD *pNode, int bLevel);
    static DICOMIOD *GetNext(DICOMIOD *pNode, int bLevel);
    static int Exists(DICOMIOD *pNode);
    static DICOMIOD *Find(DICOMIOD *pStart, uint32_t nCode, uint8_t nType, int bLevel);
    static DICOMIOD *FindClass(uint32_t nClass);
    static DICOMIOD *FindModule(uint32_t nClass, uint32_t nModule);
    static DICOMIOD *FindIndexModule(uint32_t nClass, uint32_t nIndex);
    static uint32_t GetCountModule(uint32_t nClass);
    static int SetName(DICOMIOD *pNode, const char *pszText);
    static int SetDescription(DICOMIOD *pNode, const char *pszText);
};

// The key module of a directory record type; 0xFFFFFFFF for none.
uint32_t DicomKeyModule(const char *pszType);

// The VRs whose explicit header carries a 4-byte length.
bool DicomLongFormVR(uint16_t nVR);
// One of the representations the VR dictionary knows by default.
bool DicomKnownVRCode(uint16_t nVR);

// ---- data set -----------------------------------------------------------
class YDicomDS {
public:
    // Edited values go to a temporary file in pszFolder (the system's
    // temporary folder when null), or stay in memory with bMemoryValues.
    explicit YDicomDS(const char *pszFolder = nullptr, bool bMemoryValues = false);
    ~YDicomDS();
    YDicomDS(const YDicomDS &) = delete;
    YDicomDS &operator=(const YDicomDS &) = delete;

    static HINSTANCE m_hInstance;

    // construction and reset
    void ResetDS() {
        if (!m_bBusy) Reset(1); // not while a conformance check walks the tree
    }
    // As ResetDS, but the file the set was loaded from stays open (its owner
    // empties and fills it again for the next load).
    void EmptyDS() {
        if (!m_bBusy) Reset(0);
    }
    int InitDS(uint16_t nClass, uint16_t nFlags);
    // InitDS without a class: no elements, the encoding flags given
    void InitEmpty(uint16_t nFlags);
    // Moves the edited values between memory and a temporary file in
    // pszFolder; only while none are kept (after a reset), else false.
    bool ValuesOnDisk(bool bDisk, const char *pszFolder);
    void GetInfoDS(uint16_t *pnClass, uint16_t *pnFlags);
    void GetPreamble(uint8_t *pBuffer, uint32_t nLength) const;
    void SetPreamble(const uint8_t *pBuffer, uint32_t nLength);
    int InitCS(uint16_t nCommand, int bRequest);
    void GetInfoCS(uint16_t *pnCommand, int *pbRequest);
    uint16_t CopyDS(DICOMELEMENT *pTarget, YDicomDS *pSource, DICOMELEMENT *pSourceElement);
    uint16_t GetFlags() const { return m_nFlags; }

    // navigation
    DICOMELEMENT *GetRootElement(DICOMELEMENT *e);
    DICOMELEMENT *GetParentElement(DICOMELEMENT *e);
    DICOMELEMENT *GetChildElement(DICOMELEMENT *e, int bVolatile);
    DICOMELEMENT *GetFirstElement(DICOMELEMENT *e, int bLevel, int bVolatile);
    DICOMELEMENT *GetLastElement(DICOMELEMENT *e, int bLevel, int bVolatile);
    DICOMELEMENT *GetPrevElement(DICOMELEMENT *e, int bLevel, int bVolatile);
    DICOMELEMENT *GetNextElement(DICOMELEMENT *e, int bLevel, int bVolatile);
    uint32_t GetLevelElement(DICOMELEMENT *e);
    int ExistsElement(DICOMELEMENT *e);
    int IsVolatileElement(DICOMELEMENT *e);
    DICOMELEMENT *FindFirstElement(DICOMELEMENT *e, uint32_t nTag, int bLevel);
    DICOMELEMENT *FindLastElement(DICOMELEMENT *e, uint32_t nTag, int bLevel);
    DICOMELEMENT *FindNextElement(DICOMELEMENT *e, int bLevel);
    DICOMELEMENT *FindPrevElement(DICOMELEMENT *e, int bLevel);

    // change
    DICOMELEMENT *InsertElement(DICOMELEMENT *e, int bChild, uint32_t nTag, uint16_t nVR, int bSequence,
                                uint32_t nIndex);
    DICOMELEMENT *DeleteElement(DICOMELEMENT *e);
    void SetDebugDS(DICOMDSCALLBACK pfnCallback, void *pUserData);

    // values
    uint32_t GetCountValue(DICOMELEMENT *e);
    void FreeValue(DICOMELEMENT *e);
    int GetBinaryValue(DICOMELEMENT *e, void *pBuffer, uint32_t nSize);
    int GetBinaryValue(DICOMELEMENT *e, void *pBuffer, uint32_t nOffset, uint32_t nSize);
    int SetBinaryValue(DICOMELEMENT *e, const void *pBytes, uint32_t nSize);
    int SetBinaryValue(DICOMELEMENT *e, const void *pBytes, uint32_t nOffset, uint32_t nSize);
    int InsertBinaryValue(DICOMELEMENT *e, const void *pBytes, uint32_t nOffset, uint32_t nSize);
    int DeleteBinaryValue(DICOMELEMENT *e, uint32_t nOffset, uint32_t nSize);

    uint8_t *GetCharValue(DICOMELEMENT *e, uint32_t nIndex, uint32_t nCount);
    uint16_t *GetShortValue(DICOMELEMENT *e, uint32_t nIndex, uint32_t nCount);
    uint32_t *GetLongValue(DICOMELEMENT *e, uint32_t nIndex, uint32_t nCount);
    float *GetFloatValue(DICOMELEMENT *e, uint32_t nIndex, uint32_t nCount);
    double *GetDoubleValue(DICOMELEMENT *e, uint32_t nIndex, uint32_t nCount);
    char *GetStringValue(DICOMELEMENT *e, uint32_t nIndex, uint32_t nCount);
    VALUEAGE *GetAgeValue(DICOMELEMENT *e, uint32_t nIndex, uint32_t nCount);
    VALUEDATE *GetDateValue(DICOMELEMENT *e, uint32_t nIndex, uint32_t nCount);
    VALUETIME *GetTimeValue(DICOMELEMENT *e, uint32_t nIndex, uint32_t nCount);
    VALUEDATETIME *GetDateTimeValue(DICOMELEMENT *e, uint32_t nIndex, uint32_t nCount);

    int SetCharValue(DICOMELEMENT *e, const uint8_t *p, uint32_t nCount);
    int SetShortValue(DICOMELEMENT *e, const uint16_t *p, uint32_t nCount);
    int SetLongValue(DICOMELEMENT *e, const uint32_t *p, uint32_t nCount);
    int SetFloatValue(DICOMELEMENT *e, const float *p, uint32_t nCount);
    int SetDoubleValue(DICOMELEMENT *e, const double *p, uint32_t nCount);
    int SetStringValue(DICOMELEMENT *e, const char *p, uint32_t nCount);
    int SetAgeValue(DICOMELEMENT *e, const VALUEAGE *p, uint32_t nCount);
    int SetDateValue(DICOMELEMENT *e, const VALUEDATE *p, uint32_t nCount);
    int SetTimeValue(DICOMELEMENT *e, const VALUETIME *p, uint32_t nCount);
    int SetDateTimeValue(DICOMELEMENT *e, const VALUEDATETIME *p, uint32_t nCount);

    static uint16_t GetSizeVR(uint16_t nVR);
    static int VerifyVR(const DICOMELEMENT *e, int nKind);
    static void DelSpaces(char *pszText, uint32_t nLength);

    // text conversion and lookups by tag
    uint32_t GetConvertValue(DICOMELEMENT *e, char *pszBuffer);
    int SetConvertValue(DICOMELEMENT *e, const char *pszText, uint32_t nCount);
    uint32_t FindGetValue(DICOMELEMENT *e, uint32_t nTag, void *pBuffer, uint32_t nIndex, uint32_t nCount, int nKind);
    DICOMELEMENT *FindSetValue(DICOMELEMENT *e, uint32_t nTag, const void *pValues, uint32_t nCount, int nKind);

    // reading
    uint16_t LoadDS(const char *pszName, uint16_t nFlags);
    uint16_t LoadDS(YDicomFile *pFile, uint16_t nFlags, int bRequireImage);
    int GetTS(uint16_t *pnFlags, uint16_t *pnCompression, const char *pszText = nullptr);
    int SetTS(uint16_t nFlags, uint16_t nCompression);
    uint16_t GetDefaultVR(DICOMELEMENT *pContext, uint32_t nTag, int bContextIsParent);

    // writing
    uint16_t SaveDS(const char *pszName, uint16_t nFlags);
    // the file is closed at the end unless kept open (a memory file the caller reads)
    uint16_t SaveDS(YDicomFile *pFile, uint16_t nFlags, bool bKeepOpen = false);
    static uint32_t GetLengthElement(uint32_t nTag, uint16_t nVR, int bLittle, int bExplicit);
    uint32_t GetLengthSequence(DICOMELEMENT *pFirst, uint16_t nFlags);
    uint32_t GetLengthGroup(DICOMELEMENT *e, uint16_t nFlags);
    uint32_t GetOffsetElement(DICOMELEMENT *pItem, uint16_t nFlags);

    // directory records (keys)
    DICOMELEMENT *InsertKey(DICOMELEMENT *pParent, const char *pszType, int bInsertModule);
    void DeleteKey(DICOMELEMENT *e);
    DICOMELEMENT *GetRootKey(DICOMELEMENT *e);
    DICOMELEMENT *GetParentKey(DICOMELEMENT *e);
    DICOMELEMENT *GetChildKey(DICOMELEMENT *e);
    DICOMELEMENT *GetFirstKey(DICOMELEMENT *e, int bLevel);
    DICOMELEMENT *GetLastKey(DICOMELEMENT *e, int bLevel);
    DICOMELEMENT *GetPrevKey(DICOMELEMENT *e, int bLevel);
    DICOMELEMENT *GetNextKey(DICOMELEMENT *e, int bLevel);
    char *GetValueKey(DICOMELEMENT *e);
    DICOMELEMENT *FindFirstKey(DICOMELEMENT *e, const char *pszType, int bLevel);
    DICOMELEMENT *FindLastKey(DICOMELEMENT *e, const char *pszType, int bLevel);
    DICOMELEMENT *FindNextKey(DICOMELEMENT *e, int bLevel);
    DICOMELEMENT *FindPrevKey(DICOMELEMENT *e, int bLevel);
    DICOMELEMENT *GetItemKey(DICOMELEMENT *e);
    DICOMELEMENT *FindAttachKey(DICOMELEMENT *e, uint32_t nTag);
    uint32_t GetAvailableKey();
    void RefreshKeys();

    // classes and modules of the IOD table
    int GetClass(uint16_t *pnClass, const char *pszUID);
    int SetClass(uint16_t nClass);
    DICOMMODULE *InsertModule(uint32_t nModule, int bOptional);
    void DeleteModule(uint32_t nModule);
    DICOMMODULE *FindModule(uint32_t nModule);
    DICOMMODULE *FindIndexModule(uint32_t nIndex);
    uint32_t GetCountModule();
    int ConformanceDS(DICOMDSCALLBACK pfnCallback, void *pUserData);
    void InsertModuleKey(DICOMELEMENT *pItem, uint32_t nModule);

    // pixel data: frames described, decoded and stored
    uint32_t GetCountImage(DICOMELEMENT *e);
    uint16_t GetInfoImage(DICOMELEMENT *e, DICOMIMAGE *pInfo, uint32_t nIndex);
    uint16_t GetImage(DICOMELEMENT *e, struct_YORL_Bitmap *pBitmap, uint32_t nIndex, int nBits, int nOrder,
                      FILEREADCALLBACK pfn, void *pUser);
    uint16_t GetImageList(DICOMELEMENT *e, HBITMAPLIST hList, uint32_t nIndex, uint32_t nCount, int nBits, int nOrder);
    uint16_t InsertImage(DICOMELEMENT *e, struct_YORL_Bitmap *pBitmap, uint32_t nIndex, uint16_t nCompression,
                         uint16_t nPhotometric, int nBits, int nQuality, FILESAVECALLBACK pfn, void *pUser);
    uint16_t InsertImageList(DICOMELEMENT *e, HBITMAPLIST hList, uint32_t nIndex, uint16_t nCompression,
                             uint16_t nPhotometric, int nBits, int nQuality);
    uint16_t SetImage(DICOMELEMENT *e, struct_YORL_Bitmap *pBitmap, uint16_t nCompression, uint16_t nPhotometric,
                      int nBits, int nQuality, FILESAVECALLBACK pfn, void *pUser);
    uint16_t SetImageList(DICOMELEMENT *e, HBITMAPLIST hList, uint16_t nCompression, uint16_t nPhotometric, int nBits,
                          int nQuality);
    uint16_t DeleteImage(DICOMELEMENT *e, uint32_t nIndex, uint32_t nCount);
    friend struct DicomPixel;

    // the files of the data set
    YDicomFile *GetLoadFile() { return m_pLoadFile; }
    YDicomFile *GetValueFile() {
        ValueFileReady();
        return &m_ValueFile;
    }

private:
    struct LoadState;
    struct SaveState;
    uint16_t WriteSequence(SaveState &s, DICOMELEMENT *pLevel);
    uint16_t WriteElement(SaveState &s, uint32_t nTag, uint16_t nVR, uint32_t nLength, int bLittle, int bExplicit);
    uint32_t GetLengthOne(DICOMELEMENT *e, uint16_t nFlags);
    uint16_t SettleFlags(uint16_t nFlags, uint16_t *pnCompression);
    void Reset(int bClose);
    bool Foreign(DICOMELEMENT *e);
    DICOMLINK *Link(DICOMELEMENT *e) { return reinterpret_cast<DICOMLINK *>(e); }
    static DICOMELEMENT *Elem(DICOMLINK *l) { return reinterpret_cast<DICOMELEMENT *>(l); }
    DICOMELEMENT *SkipVolatile(DICOMELEMENT *e, int bLevel, bool bForward);
    void DeleteSubtree(DICOMELEMENT *e, bool bRelease = true);
    uint16_t CopyTreeDS(DICOMELEMENT *pTarget, YDicomDS *pSource, DICOMELEMENT *pSourceElement,
                        uint8_t *&pBuffer, uint32_t &nBufferSize, int nDepth);

    bool BigEndianFor(const DICOMELEMENT *e) const;
    int ReadRaw(DICOMELEMENT *e, void *pBuffer, uint32_t nOffset, uint32_t nSize);
    int WriteValue(YDicomFile *f, uint32_t nPosition, const void *pBytes, uint32_t nSize, uint16_t nVR, bool bBig);
    int CopyRange(YDicomFile *src, uint32_t nSrcPos, uint32_t nSize, YDicomFile *dst, uint32_t nDstPos);
    int EditValue(DICOMELEMENT *e, int nOp, const void *pBytes, uint32_t nOffset, uint32_t nSize);
    // room in the value file: blocks handed to values, released blocks reused
    uint32_t RoomOf(const DICOMELEMENT *e) const;
    bool TakeRoom(uint32_t nSize, uint32_t &nPosition);
    void ReleaseRoom(DICOMELEMENT *e);
    int MoveUp(uint32_t nFrom, uint32_t nSize, uint32_t nTo);
    void AddFreeRoom(uint32_t nPosition, uint32_t nSize);
    bool ReachValueFile(uint32_t nEnd);
    void ClearRoom();
    void *GetTypeValue(DICOMELEMENT *e, int nKind, uint32_t nIndex, uint32_t nCount);
    int SetTypeValue(DICOMELEMENT *e, int nKind, const void *pValues, uint32_t nCount);
    bool Parse(DICOMELEMENT *e);
    DICOMELEMENT *FindUpwards(DICOMELEMENT *e, uint32_t nTag);

    uint16_t ReadSequence(LoadState &s, DICOMELEMENT *pParent, uint32_t nParentTag, bool bDiscard,
                          uint32_t &nExpected, int nDepth);
    uint16_t ReadElement(LoadState &s, uint32_t &nTag, uint16_t &nVR, uint32_t &nLength, uint32_t &nHeader,
                         bool bFragment);

    // keys and modules
    DICOMELEMENT *KeySequence();
    DICOMELEMENT *TopElement(uint32_t nTag);
    uint32_t CountKeys();
    DICOMELEMENT *KeyByNumber(uint32_t nKey);
    DICOMELEMENT *NextOnLevel(DICOMELEMENT *k);
    DICOMELEMENT *PrevOnLevel(DICOMELEMENT *k);
    DICOMELEMENT *LowerOf(DICOMELEMENT *k);
    DICOMELEMENT *FirstOfLevel(DICOMELEMENT *k);
    DICOMELEMENT *LastOfLevel(DICOMELEMENT *k);
    DICOMELEMENT *RootFirst();
    DICOMELEMENT *ParentOf(DICOMELEMENT *k);
    DICOMELEMENT *DeepestLast(DICOMELEMENT *k);
    DICOMELEMENT *DepthNext(DICOMELEMENT *k);
    DICOMELEMENT *DepthPrev(DICOMELEMENT *k);
    void SetLink(DICOMELEMENT *pHolder, uint32_t nTag, uint32_t nKey);
    void InsertModuleNodes(DICOMELEMENT *pTarget, DICOMIOD *pNode, int bOptional, int nDepth);
    bool AddToView(DICOMELEMENT *e);
    void BuildSkeleton(uint16_t nClass);
    DICOMMODULE *m_pModule = nullptr; // the module view; may hold more than its 1000 declared slots
    uint32_t m_nModuleRoom = 0;

    YDicomTree m_Tree;
    uint16_t m_nFlags;
    uint8_t m_Preamble[DS_PREAMBLE_LENGTH];
    YDicomFile *m_pLoadFile;
    YDicomFile m_LoadFile;
    YDicomFile m_ValueFile;
    // the value file is a temporary file not made yet (in m_ValueFolder, or
    // the system's temporary folder when empty)
    bool m_bValuesPending = false;
    std::string m_ValueFolder;
    bool ValueFileReady();
    int m_bBusy;
    DICOMDSCALLBACK m_pfnDebug;
    void *m_pDebugData;
    uint32_t m_nTopUnsorted; // an item was put among the top level's elements
    // value-file blocks: position -> size of those handed out, of those free
    // (neighbours merged) and the free ones by size for best fit; the logical
    // end covers room reserved but not yet written
    std::map<uint32_t, uint32_t> m_Room;
    std::map<uint32_t, uint32_t> m_FreeRoom;
    std::set<std::pair<uint32_t, uint32_t>> m_FreeBySize;
    uint32_t m_nValueEnd = 0;
public:
    uint32_t GetValueEnd() const { return m_nValueEnd; }
};

// Element nodes carry one word the public record does not show: whether
// items were placed among their children's elements (the level may then be
// out of tag order, and lookups must scan it whole).
struct DicomElementNode {
    DICOMELEMENT e;
    uint32_t nUnsorted;
};
