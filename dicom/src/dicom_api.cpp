// The exported C functions: each forwards to one method of the data set or
// of a table class. A null handle gives the call's failure value.
#include "dicom_classes.h"
#include "export_guard.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The VR, UID and IOD rows keep their name at the same place, so one entry
// point renames any of them.
static_assert(offsetof(DICOMVR, pszName) == offsetof(DICOMUID, pszName), "name fields differ");
static_assert(offsetof(DICOMVR, pszName) == offsetof(DICOMIOD, pszName), "name fields differ");

// Gives the row its own heap copy of pszName and returns 1. A null argument or a failed malloc
// returns 0 and leaves the old name in place. pRow is untyped, so the caller must pass a VR, UID
// or IOD row; nothing here can check that.
int DicomSetRowName(void *pRow, const char *pszName) {
    if (!pRow || !pszName) return 0;
    // Counts the terminator too, so the name "CT" takes 3 bytes and memcpy brings the closing zero
    // along.
    const size_t n = std::strlen(pszName) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    if (!copy) return 0;
    std::memcpy(copy, pszName, n);
    // A reference to the pointer inside the row, not a copy of it, so that the assignment below
    // changes the row itself. The offset comes from DICOMVR and holds for the other two row types
    // by the asserts above.
    char *&field = *reinterpret_cast<char **>(static_cast<char *>(pRow) + offsetof(DICOMVR, pszName));
    // The copy is complete before the old name goes, so a caller may pass the row's present name.
    // As the old name is handed to free, a name in these rows has to come from malloc or be null.
    std::free(field);
    field = copy;
    return 1;
}

} // namespace

// The body is a function try block and YX_CATCH supplies its handler, so that a C++ exception does
// not travel into a C caller. The macro's argument is the value returned in that case; functions
// without a result give none.
void Y_DicomDefaultVR(void) try {
    YDicomVR::Default();
} YX_CATCH()

DICOMVR *Y_DicomInsertVR(uint16_t nCode, const char *pszName, uint32_t nLength, uint16_t nRestrict, uint16_t nUnitSize) try {
    // The table methods are called on the class and take no handle. The VR table is thus shared by
    // the whole program, and a change made here is not tied to one data set.
    return YDicomVR::Insert(nCode, pszName, nLength, nRestrict, nUnitSize);
} YX_CATCH(nullptr)

DICOMVR *Y_DicomDeleteVR(DICOMVR *pRow) try {
    return YDicomVR::Delete(pRow);
} YX_CATCH(nullptr)

void Y_DicomResetVR(void) try {
    // Works on the shared table, so row pointers that other callers hold are affected as well as
    // the caller's own.
    YDicomVR::Reset();
} YX_CATCH()

DICOMVR *Y_DicomGetFirstVR(void) try {
    return YDicomVR::GetFirst();
} YX_CATCH(nullptr)

DICOMVR *Y_DicomGetLastVR(void) try {
    return YDicomVR::GetLast();
} YX_CATCH(nullptr)

DICOMVR *Y_DicomGetPrevVR(DICOMVR *pRow) try {
    return YDicomVR::GetPrev(pRow);
} YX_CATCH(nullptr)

DICOMVR *Y_DicomGetNextVR(DICOMVR *pRow) try {
    return YDicomVR::GetNext(pRow);
} YX_CATCH(nullptr)

uint32_t Y_DicomGetCountVR(void) try {
    // A caught exception gives 0 as well, so this result alone does not prove that the table is
    // empty.
    return YDicomVR::GetCount();
} YX_CATCH(0)

int Y_DicomExistsVR(DICOMVR *pRow) try {
    return YDicomVR::Exists(pRow);
} YX_CATCH(0)

DICOMVR *Y_DicomFindVR(uint16_t nCode) try {
    return YDicomVR::Find(nCode);
} YX_CATCH(nullptr)

DICOMVR *Y_DicomFindIndexVR(uint32_t nIndex) try {
    return YDicomVR::FindIndex(nIndex);
} YX_CATCH(nullptr)

int Y_DicomSetNameVR(DICOMVR *pRow, const char *pszName) try {
    // Returns 1 when the name was replaced. A 0 means a null row, a null name or no memory, and
    // the row then keeps its old name.
    return DicomSetRowName(pRow, pszName);
} YX_CATCH(0)

void Y_DicomDefaultUID(void) try {
    YDicomUID::Default();
} YX_CATCH()

DICOMUID *Y_DicomInsertUID(const char *pszUID, const char *pszName, uint32_t nType) try {
    // UID rows are identified by text, where VR rows go by a 16-bit code; the find function for
    // UIDs takes a string for the same reason.
    return YDicomUID::Insert(pszUID, pszName, nType);
} YX_CATCH(nullptr)

DICOMUID *Y_DicomDeleteUID(DICOMUID *pRow) try {
    return YDicomUID::Delete(pRow);
} YX_CATCH(nullptr)

void Y_DicomResetUID(void) try {
    YDicomUID::Reset();
} YX_CATCH()

DICOMUID *Y_DicomGetFirstUID(void) try {
    return YDicomUID::GetFirst();
} YX_CATCH(nullptr)

DICOMUID *Y_DicomGetLastUID(void) try {
    return YDicomUID::GetLast();
} YX_CATCH(nullptr)

DICOMUID *Y_DicomGetPrevUID(DICOMUID *pRow) try {
    return YDicomUID::GetPrev(pRow);
} YX_CATCH(nullptr)

DICOMUID *Y_DicomGetNextUID(DICOMUID *pRow) try {
    return YDicomUID::GetNext(pRow);
} YX_CATCH(nullptr)

uint32_t Y_DicomGetCountUID(void) try {
    return YDicomUID::GetCount();
} YX_CATCH(0)

int Y_DicomExistsUID(DICOMUID *pRow) try {
    return YDicomUID::Exists(pRow);
} YX_CATCH(0)

DICOMUID *Y_DicomFindUID(const char *pszUID) try {
    return YDicomUID::Find(pszUID);
} YX_CATCH(nullptr)

DICOMUID *Y_DicomFindIndexUID(uint32_t nIndex) try {
    return YDicomUID::FindIndex(nIndex);
} YX_CATCH(nullptr)

int Y_DicomSetNameUID(DICOMUID *pRow, const char *pszName) try {
    // The same helper as for VR rows. It may be used here only as long as pszName sits at one
    // offset in DICOMVR and DICOMUID, which the build checks.
    return DicomSetRowName(pRow, pszName);
} YX_CATCH(0)

void Y_DicomDefaultTag(void) try {
    YDicomTag::Default();
} YX_CATCH()

DICOMTAG *Y_DicomInsertTag(uint32_t nCode, uint32_t nMask, const char *pszName, uint16_t nVR, uint32_t nMinVM, uint32_t nMaxVM, uint32_t nDivideVM) try {
    // nCode and nMask are both uint32_t, and so are the three VM numbers at the end. A swapped
    // pair would still compile, so the order here must follow that of YDicomTag::Insert.
    return YDicomTag::Insert(nCode, nMask, pszName, nVR, nMinVM, nMaxVM, nDivideVM);
} YX_CATCH(nullptr)

DICOMTAG *Y_DicomDeleteTag(DICOMTAG *pRow) try {
    return YDicomTag::Delete(pRow);
} YX_CATCH(nullptr)

void Y_DicomResetTag(void) try {
    YDicomTag::Reset();
} YX_CATCH()

DICOMTAG *Y_DicomGetFirstTag(void) try {
    return YDicomTag::GetFirst();
} YX_CATCH(nullptr)

DICOMTAG *Y_DicomGetLastTag(void) try {
    return YDicomTag::GetLast();
} YX_CATCH(nullptr)

DICOMTAG *Y_DicomGetPrevTag(DICOMTAG *pRow) try {
    return YDicomTag::GetPrev(pRow);
} YX_CATCH(nullptr)

DICOMTAG *Y_DicomGetNextTag(DICOMTAG *pRow) try {
    return YDicomTag::GetNext(pRow);
} YX_CATCH(nullptr)

uint32_t Y_DicomGetCountTag(void) try {
    return YDicomTag::GetCount();
} YX_CATCH(0)

int Y_DicomExistsTag(DICOMTAG *pRow) try {
    return YDicomTag::Exists(pRow);
} YX_CATCH(0)

DICOMTAG *Y_DicomFindTag(uint32_t nTag) try {
    return YDicomTag::Find(nTag);
} YX_CATCH(nullptr)

DICOMTAG *Y_DicomFindIndexTag(uint32_t nIndex) try {
    return YDicomTag::FindIndex(nIndex);
} YX_CATCH(nullptr)

int Y_DicomSetNameTag(DICOMTAG *pRow, const char *pszName) try {
    // Tag rows are renamed by their own class and not by DicomSetRowName: the asserts on the
    // name's place do not cover DICOMTAG, so the shared offset must not be used on such a row.
    return YDicomTag::SetName(pRow, pszName);
} YX_CATCH(0)

void Y_DicomDefaultIOD(void) try {
    YDicomIOD::Default();
} YX_CATCH()

DICOMIOD *Y_DicomInsertIOD(DICOMIOD *pParent, int bChild, uint32_t nCode, const char *pszName, uint8_t nType, uint16_t nUsage, const char *pszDescription) try {
    // IOD rows form a tree, unlike the rows of the VR, UID and tag tables. The insert therefore
    // takes a node and bChild to say where the new one goes, besides the row's own fields.
    return YDicomIOD::Insert(pParent, bChild, nCode, pszName, nType, nUsage, pszDescription);
} YX_CATCH(nullptr)

DICOMIOD *Y_DicomDeleteIOD(DICOMIOD *pNode) try {
    return YDicomIOD::Delete(pNode);
} YX_CATCH(nullptr)

void Y_DicomResetIOD(void) try {
    YDicomIOD::Reset();
} YX_CATCH()

DICOMIOD *Y_DicomGetRootIOD(DICOMIOD *pNode) try {
    // Root, parent and child steps exist only for the IOD tree among the tables; the other three
    // offer just first, last, previous and next.
    return YDicomIOD::GetRoot(pNode);
} YX_CATCH(nullptr)

DICOMIOD *Y_DicomGetParentIOD(DICOMIOD *pNode) try {
    return YDicomIOD::GetParent(pNode);
} YX_CATCH(nullptr)

DICOMIOD *Y_DicomGetChildIOD(DICOMIOD *pNode) try {
    return YDicomIOD::GetChild(pNode);
} YX_CATCH(nullptr)

DICOMIOD *Y_DicomGetFirstIOD(DICOMIOD *pNode, int bLevel) try {
    // The IOD steps take a node to start from and bLevel, where the same steps in the other tables
    // need no start for first and last.
    return YDicomIOD::GetFirst(pNode, bLevel);
} YX_CATCH(nullptr)

DICOMIOD *Y_DicomGetLastIOD(DICOMIOD *pNode, int bLevel) try {
    return YDicomIOD::GetLast(pNode, bLevel);
} YX_CATCH(nullptr)

DICOMIOD *Y_DicomGetPrevIOD(DICOMIOD *pNode, int bLevel) try {
    return YDicomIOD::GetPrev(pNode, bLevel);
} YX_CATCH(nullptr)

DICOMIOD *Y_DicomGetNextIOD(DICOMIOD *pNode, int bLevel) try {
    return YDicomIOD::GetNext(pNode, bLevel);
} YX_CATCH(nullptr)

uint32_t Y_DicomGetCountModuleIOD(uint32_t nClass) try {
    // Counts for one class, not for the whole table: among the count functions of the four tables
    // this is the one that takes an argument.
    return YDicomIOD::GetCountModule(nClass);
} YX_CATCH(0)

int Y_DicomExistsIOD(DICOMIOD *pNode) try {
    return YDicomIOD::Exists(pNode);
} YX_CATCH(0)

DICOMIOD *Y_DicomFindIOD(DICOMIOD *pStart, uint32_t nCode, uint8_t nType, int bLevel) try {
    // The search is given a start node, a code and a type. nType is only 8 bits wide, so a larger
    // number passed by a C caller is cut down before it arrives here.
    return YDicomIOD::Find(pStart, nCode, nType, bLevel);
} YX_CATCH(nullptr)

DICOMIOD *Y_DicomFindClassIOD(uint32_t nClass) try {
    return YDicomIOD::FindClass(nClass);
} YX_CATCH(nullptr)

DICOMIOD *Y_DicomFindModuleIOD(uint32_t nClass, uint32_t nModule) try {
    // The second number is the module's own code. The next function takes an index in its place;
    // both are uint32_t, so the compiler will not notice when one is passed for the other.
    return YDicomIOD::FindModule(nClass, nModule);
} YX_CATCH(nullptr)

DICOMIOD *Y_DicomFindIndexModuleIOD(uint32_t nClass, uint32_t nIndex) try {
    return YDicomIOD::FindIndexModule(nClass, nIndex);
} YX_CATCH(nullptr)

int Y_DicomSetNameIOD(DICOMIOD *pNode, const char *pszName) try {
    // The node goes to the untyped helper, which relies on the second assert: DICOMIOD must keep
    // pszName where DICOMVR has it.
    return DicomSetRowName(pNode, pszName);
} YX_CATCH(0)

int Y_DicomSetDescriptionIOD(DICOMIOD *pNode, const char *pszDescription) try {
    // Only the name has a place common to the row types, so the description is left to the IOD
    // class.
    return YDicomIOD::SetDescription(pNode, pszDescription);
} YX_CATCH(0)

HDICOMDS Y_DicomCreateDS(const char *pszFolder) try {
    // The handle is the object pointer itself, and the caller owns it until Y_DicomFreeDS. A
    // failed allocation gives null through nothrow; an exception from the constructor ends in the
    // handler and gives null too.
    return new (std::nothrow) YDicomDS(pszFolder);
} YX_CATCH(0)

void Y_DicomFreeDS(HDICOMDS hDS) try {
    // Deleting null does nothing, so no test is needed. Afterwards the handle dangles: the null
    // tests in the other functions do not recognise a freed handle, so the caller must not use it
    // again.
    delete hDS;
} YX_CATCH()

uint16_t Y_DicomInitDS(HDICOMDS hDS, uint16_t nClass, uint16_t nFlags) try {
    // The functions that return a status keep two failures apart: DICOM_ERROR_PARAMETER for a null
    // handle and DICOM_ERROR_MEMORY for a caught exception. The cast brings InitDS's result to the
    // 16-bit status type.
    return hDS ? static_cast<uint16_t>(hDS->InitDS(nClass, nFlags)) : DICOM_ERROR_PARAMETER;
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomLoadDS(HDICOMDS hDS, const char *pszName, uint16_t nFlags) try {
    // Reaches the LoadDS that takes a file name. The class also has one that reads from an open
    // YDicomFile, which this function does not offer.
    return hDS ? hDS->LoadDS(pszName, nFlags) : DICOM_ERROR_PARAMETER;
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSaveDS(HDICOMDS hDS, const char *pszName, uint16_t nFlags) try {
    return hDS ? hDS->SaveDS(pszName, nFlags) : DICOM_ERROR_PARAMETER;
} YX_CATCH(DICOM_ERROR_MEMORY)

DICOMELEMENT *Y_DicomInsertElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bChild, uint32_t nTag, uint16_t nVR, int bSequence, uint32_t nIndex) try {
    // nullptr can mean a null handle or a caught exception as well as a refusal by the data set;
    // there is no status to tell them apart.
    return hDS ? hDS->InsertElement(pElement, bChild, nTag, nVR, bSequence, nIndex) : nullptr;
} YX_CATCH(nullptr)

DICOMMODULE *Y_DicomInsertModule(HDICOMDS hDS, uint32_t nModule, int bOptional) try {
    return hDS ? hDS->InsertModule(nModule, bOptional) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomDeleteElement(HDICOMDS hDS, DICOMELEMENT *pElement) try {
    return hDS ? hDS->DeleteElement(pElement) : nullptr;
} YX_CATCH(nullptr)

void Y_DicomDeleteModule(HDICOMDS hDS, uint32_t nModule) try {
    // With no result to return, a null handle is passed over in silence and the caller gets no
    // sign that nothing was deleted.
    if (hDS) hDS->DeleteModule(nModule);
} YX_CATCH()

void Y_DicomResetDS(HDICOMDS hDS) try {
    if (hDS) hDS->ResetDS();
} YX_CATCH()

DICOMELEMENT *Y_DicomGetRootElement(HDICOMDS hDS, DICOMELEMENT *pElement) try {
    return hDS ? hDS->GetRootElement(pElement) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomGetParentElement(HDICOMDS hDS, DICOMELEMENT *pElement) try {
    return hDS ? hDS->GetParentElement(pElement) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomGetChildElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bVolatile) try {
    return hDS ? hDS->GetChildElement(pElement, bVolatile) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomGetFirstElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel, int bVolatile) try {
    // A null pElement starts at the beginning of the data set. A full walk is
    // GetFirstElement(nullptr, 0, 1), then GetNextElement(e, 0, 1) until it gives nullptr.
    return hDS ? hDS->GetFirstElement(pElement, bLevel, bVolatile) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomGetLastElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel, int bVolatile) try {
    return hDS ? hDS->GetLastElement(pElement, bLevel, bVolatile) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomGetPrevElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel, int bVolatile) try {
    return hDS ? hDS->GetPrevElement(pElement, bLevel, bVolatile) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomGetNextElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel, int bVolatile) try {
    // nullptr ends a walk, but it is also what a caught exception gives, so a walk cut short looks
    // like one that is complete.
    return hDS ? hDS->GetNextElement(pElement, bLevel, bVolatile) : nullptr;
} YX_CATCH(nullptr)

uint32_t Y_DicomGetLevelElement(HDICOMDS hDS, DICOMELEMENT *pElement) try {
    return hDS ? hDS->GetLevelElement(pElement) : 0;
} YX_CATCH(0)

uint32_t Y_DicomGetCountModule(HDICOMDS hDS) try {
    return hDS ? hDS->GetCountModule() : 0;
} YX_CATCH(0)

int Y_DicomExistsElement(HDICOMDS hDS, DICOMELEMENT *pElement) try {
    return hDS ? hDS->ExistsElement(pElement) : 0;
} YX_CATCH(0)

int Y_DicomIsVolatileElement(HDICOMDS hDS, DICOMELEMENT *pElement) try {
    return hDS ? hDS->IsVolatileElement(pElement) : 0;
} YX_CATCH(0)

int Y_DicomConformanceDS(HDICOMDS hDS, DICOMDSCALLBACK pfnCallback, void *pUserData) try {
    // The callback may be null, and the check then runs for its result alone. pUserData is passed
    // on untouched beside it.
    return hDS ? hDS->ConformanceDS(pfnCallback, pUserData) : 0;
} YX_CATCH(0)

DICOMELEMENT *Y_DicomFindFirstElement(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nTag, int bLevel) try {
    // A search starts here or with the last-element function, as these two take the tag.
    return hDS ? hDS->FindFirstElement(pElement, nTag, bLevel) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomFindLastElement(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nTag, int bLevel) try {
    return hDS ? hDS->FindLastElement(pElement, nTag, bLevel) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomFindPrevElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel) try {
    // There is no tag among the arguments: the search goes on from pElement, so the caller passes
    // the element found before.
    return hDS ? hDS->FindPrevElement(pElement, bLevel) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomFindNextElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel) try {
    return hDS ? hDS->FindNextElement(pElement, bLevel) : nullptr;
} YX_CATCH(nullptr)

DICOMMODULE *Y_DicomFindModule(HDICOMDS hDS, uint32_t nModule) try {
    return hDS ? hDS->FindModule(nModule) : nullptr;
} YX_CATCH(nullptr)

DICOMMODULE *Y_DicomFindIndexModule(HDICOMDS hDS, uint32_t nIndex) try {
    // Indexes start at 0, and modules can be listed by counting up until nullptr comes back.
    return hDS ? hDS->FindIndexModule(nIndex) : nullptr;
} YX_CATCH(nullptr)

void Y_DicomGetInfoDS(HDICOMDS hDS, uint16_t *pnClass, uint16_t *pnFlags) try {
    // On a null handle neither output is written, and the caller cannot see that. Both variables
    // should hold a known value before the call.
    if (hDS) hDS->GetInfoDS(pnClass, pnFlags);
} YX_CATCH()

void Y_DicomGetPreamble(HDICOMDS hDS, uint8_t *pBuffer, uint32_t nLength) try {
    // The buffer stays as it was when the handle is null, so its old content must not be taken for
    // a preamble.
    if (hDS) hDS->GetPreamble(pBuffer, nLength);
} YX_CATCH()

uint32_t Y_DicomGetCountValue(HDICOMDS hDS, DICOMELEMENT *pElement) try {
    return hDS ? hDS->GetCountValue(pElement) : 0;
} YX_CATCH(0)

int Y_DicomGetBinaryValue(HDICOMDS hDS, DICOMELEMENT *pElement, void *pBuffer, uint32_t nLength) try {
    // Writes into the caller's buffer of nLength, where the typed getters below return a pointer.
    // When it gives 0 for a null handle, the buffer has not been touched.
    return hDS ? hDS->GetBinaryValue(pElement, pBuffer, nLength) : 0;
} YX_CATCH(0)

uint8_t *Y_DicomGetCharValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) try {
    // nIndex is the first value wanted and nCount how many. ELEMENT_LENGTH_MAX as the count asks
    // for everything from nIndex on. The same holds for the short, long, double, string and
    // date-time getters.
    return hDS ? hDS->GetCharValue(pElement, nIndex, nCount) : nullptr;
} YX_CATCH(nullptr)

uint16_t *Y_DicomGetShortValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) try {
    return hDS ? hDS->GetShortValue(pElement, nIndex, nCount) : nullptr;
} YX_CATCH(nullptr)

uint32_t *Y_DicomGetLongValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) try {
    return hDS ? hDS->GetLongValue(pElement, nIndex, nCount) : nullptr;
} YX_CATCH(nullptr)

float *Y_DicomGetFloatValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) try {
    // The element's kind is not checked at this level; the caller picks the getter that fits, and
    // the result is nullptr when there is nothing to give.
    return hDS ? hDS->GetFloatValue(pElement, nIndex, nCount) : nullptr;
} YX_CATCH(nullptr)

double *Y_DicomGetDoubleValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) try {
    return hDS ? hDS->GetDoubleValue(pElement, nIndex, nCount) : nullptr;
} YX_CATCH(nullptr)

char *Y_DicomGetStringValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) try {
    return hDS ? hDS->GetStringValue(pElement, nIndex, nCount) : nullptr;
} YX_CATCH(nullptr)

VALUEAGE *Y_DicomGetAgeValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) try {
    return hDS ? hDS->GetAgeValue(pElement, nIndex, nCount) : nullptr;
} YX_CATCH(nullptr)

VALUEDATE *Y_DicomGetDateValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) try {
    return hDS ? hDS->GetDateValue(pElement, nIndex, nCount) : nullptr;
} YX_CATCH(nullptr)

VALUETIME *Y_DicomGetTimeValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) try {
    return hDS ? hDS->GetTimeValue(pElement, nIndex, nCount) : nullptr;
} YX_CATCH(nullptr)

VALUEDATETIME *Y_DicomGetDateTimeValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) try {
    return hDS ? hDS->GetDateTimeValue(pElement, nIndex, nCount) : nullptr;
} YX_CATCH(nullptr)

void Y_DicomFreeValue(HDICOMDS hDS, DICOMELEMENT *pElement) try {
    // Takes the element, not the pointer that a getter returned.
    if (hDS) hDS->FreeValue(pElement);
} YX_CATCH()

void Y_DicomSetPreamble(HDICOMDS hDS, const uint8_t *pBuffer, uint32_t nLength) try {
    if (hDS) hDS->SetPreamble(pBuffer, nLength);
} YX_CATCH()

int Y_DicomSetBinaryValue(HDICOMDS hDS, DICOMELEMENT *pElement, const void *pBuffer, uint32_t nLength) try {
    // Untyped data comes with nLength. The typed setters that follow take nCount, the number of
    // values: four uint16_t values are a count of 4, though they fill 8 bytes.
    return hDS ? hDS->SetBinaryValue(pElement, pBuffer, nLength) : 0;
} YX_CATCH(0)

int Y_DicomSetCharValue(HDICOMDS hDS, DICOMELEMENT *pElement, const uint8_t *pValues, uint32_t nCount) try {
    return hDS ? hDS->SetCharValue(pElement, pValues, nCount) : 0;
} YX_CATCH(0)

int Y_DicomSetShortValue(HDICOMDS hDS, DICOMELEMENT *pElement, const uint16_t *pValues, uint32_t nCount) try {
    return hDS ? hDS->SetShortValue(pElement, pValues, nCount) : 0;
} YX_CATCH(0)

int Y_DicomSetLongValue(HDICOMDS hDS, DICOMELEMENT *pElement, const uint32_t *pValues, uint32_t nCount) try {
    return hDS ? hDS->SetLongValue(pElement, pValues, nCount) : 0;
} YX_CATCH(0)

int Y_DicomSetFloatValue(HDICOMDS hDS, DICOMELEMENT *pElement, const float *pValues, uint32_t nCount) try {
    return hDS ? hDS->SetFloatValue(pElement, pValues, nCount) : 0;
} YX_CATCH(0)

int Y_DicomSetDoubleValue(HDICOMDS hDS, DICOMELEMENT *pElement, const double *pValues, uint32_t nCount) try {
    return hDS ? hDS->SetDoubleValue(pElement, pValues, nCount) : 0;
} YX_CATCH(0)

int Y_DicomSetStringValue(HDICOMDS hDS, DICOMELEMENT *pElement, const char *pValues, uint32_t nCount) try {
    // One char pointer serves for all nCount strings, so they have to lie in a single buffer and
    // not in an array of pointers.
    return hDS ? hDS->SetStringValue(pElement, pValues, nCount) : 0;
} YX_CATCH(0)

int Y_DicomSetAgeValue(HDICOMDS hDS, DICOMELEMENT *pElement, const VALUEAGE *pValues, uint32_t nCount) try {
    return hDS ? hDS->SetAgeValue(pElement, pValues, nCount) : 0;
} YX_CATCH(0)

int Y_DicomSetDateValue(HDICOMDS hDS, DICOMELEMENT *pElement, const VALUEDATE *pValues, uint32_t nCount) try {
    return hDS ? hDS->SetDateValue(pElement, pValues, nCount) : 0;
} YX_CATCH(0)

int Y_DicomSetTimeValue(HDICOMDS hDS, DICOMELEMENT *pElement, const VALUETIME *pValues, uint32_t nCount) try {
    return hDS ? hDS->SetTimeValue(pElement, pValues, nCount) : 0;
} YX_CATCH(0)

int Y_DicomSetDateTimeValue(HDICOMDS hDS, DICOMELEMENT *pElement, const VALUEDATETIME *pValues, uint32_t nCount) try {
    return hDS ? hDS->SetDateTimeValue(pElement, pValues, nCount) : 0;
} YX_CATCH(0)

uint32_t Y_DicomGetConvertValue(HDICOMDS hDS, DICOMELEMENT *pElement, char *pszBuffer) try {
    // Meant to be called twice: with a null buffer it returns the size needed, and then it fills a
    // buffer of that size. No length is passed, so a buffer smaller than the first result would be
    // overrun. A 0 means there is no text to fetch.
    return hDS ? hDS->GetConvertValue(pElement, pszBuffer) : 0;
} YX_CATCH(0)

int Y_DicomSetConvertValue(HDICOMDS hDS, DICOMELEMENT *pElement, const char *pszText, uint32_t nCount) try {
    return hDS ? hDS->SetConvertValue(pElement, pszText, nCount) : 0;
} YX_CATCH(0)

uint16_t Y_DicomCopyDS(HDICOMDS hDS, DICOMELEMENT *pTarget, HDICOMDS hSource, DICOMELEMENT *pSource) try {
    // hDS is the data set that receives the copy, and only this handle is tested here. hSource
    // goes to the method as it is, also when null.
    return hDS ? hDS->CopyDS(pTarget, hSource, pSource) : DICOM_ERROR_PARAMETER;
} YX_CATCH(DICOM_ERROR_MEMORY)

int Y_DicomInitCS(HDICOMDS hDS, uint16_t nCommand, int bRequest) try {
    // Returns 0 on failure and not a DICOM_ERROR status, unlike InitDS, so the two results must
    // not be tested in the same way.
    return hDS ? hDS->InitCS(nCommand, bRequest) : 0;
} YX_CATCH(0)

void Y_DicomGetInfoCS(HDICOMDS hDS, uint16_t *pnCommand, int *pbRequest) try {
    // Like GetInfoDS, leaves both outputs alone when the handle is null.
    if (hDS) hDS->GetInfoCS(pnCommand, pbRequest);
} YX_CATCH()

void Y_DicomSetDebugDS(HDICOMDS hDS, DICOMDSCALLBACK pfnCallback, void *pUserData) try {
    if (hDS) hDS->SetDebugDS(pfnCallback, pUserData);
} YX_CATCH()

DICOMELEMENT *Y_DicomInsertKey(HDICOMDS hDS, DICOMELEMENT *pParent, const char *pszType, int bInsertModule) try {
    // A key's type is given as text, for instance "IMAGE", and not as a number.
    return hDS ? hDS->InsertKey(pParent, pszType, bInsertModule) : nullptr;
} YX_CATCH(nullptr)

void Y_DicomDeleteKey(HDICOMDS hDS, DICOMELEMENT *pKey) try {
    if (hDS) hDS->DeleteKey(pKey);
} YX_CATCH()

DICOMELEMENT *Y_DicomGetRootKey(HDICOMDS hDS, DICOMELEMENT *pKey) try {
    return hDS ? hDS->GetRootKey(pKey) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomGetParentKey(HDICOMDS hDS, DICOMELEMENT *pKey) try {
    return hDS ? hDS->GetParentKey(pKey) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomGetChildKey(HDICOMDS hDS, DICOMELEMENT *pKey) try {
    return hDS ? hDS->GetChildKey(pKey) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomGetFirstKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel) try {
    // A null pKey starts at the first directory record.
    return hDS ? hDS->GetFirstKey(pKey, bLevel) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomGetLastKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel) try {
    return hDS ? hDS->GetLastKey(pKey, bLevel) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomGetPrevKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel) try {
    return hDS ? hDS->GetPrevKey(pKey, bLevel) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomGetNextKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel) try {
    // Keys follow the links that the file holds, and a damaged file can link them in a circle. One
    // call still returns, but a caller's loop until nullptr might not end, so it needs a step
    // limit of its own.
    return hDS ? hDS->GetNextKey(pKey, bLevel) : nullptr;
} YX_CATCH(nullptr)

char *Y_DicomGetValueKey(HDICOMDS hDS, DICOMELEMENT *pKey) try {
    return hDS ? hDS->GetValueKey(pKey) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomFindFirstKey(HDICOMDS hDS, DICOMELEMENT *pKey, const char *pszType, int bLevel) try {
    // The type text is given to the first and last searches only; a null pKey searches from the
    // top of the directory.
    return hDS ? hDS->FindFirstKey(pKey, pszType, bLevel) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomFindLastKey(HDICOMDS hDS, DICOMELEMENT *pKey, const char *pszType, int bLevel) try {
    return hDS ? hDS->FindLastKey(pKey, pszType, bLevel) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomFindPrevKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel) try {
    return hDS ? hDS->FindPrevKey(pKey, bLevel) : nullptr;
} YX_CATCH(nullptr)

DICOMELEMENT *Y_DicomFindNextKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel) try {
    // Carries on from pKey, the record found before. As with elements, nullptr stands for no
    // further match and for a caught exception alike.
    return hDS ? hDS->FindNextKey(pKey, bLevel) : nullptr;
} YX_CATCH(nullptr)
