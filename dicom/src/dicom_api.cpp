// The exported C functions: each forwards to one method of the data set or
// of a table class. A null handle gives the call's failure value.
#include "dicom_classes.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The VR, UID and IOD rows keep their name at the same place, so one entry
// point renames any of them.
static_assert(offsetof(DICOMVR, pszName) == offsetof(DICOMUID, pszName), "name fields differ");
static_assert(offsetof(DICOMVR, pszName) == offsetof(DICOMIOD, pszName), "name fields differ");

int DicomSetRowName(void *pRow, const char *pszName) {
    if (!pRow || !pszName) return 0;
    const size_t n = std::strlen(pszName) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    if (!copy) return 0;
    std::memcpy(copy, pszName, n);
    char *&field = *reinterpret_cast<char **>(static_cast<char *>(pRow) + offsetof(DICOMVR, pszName));
    std::free(field);
    field = copy;
    return 1;
}

} // namespace

void Y_DicomDefaultVR(void) {
    YDicomVR::Default();
}

DICOMVR *Y_DicomInsertVR(uint16_t nCode, const char *pszName, uint32_t nLength, uint16_t nRestrict, uint16_t nUnitSize) {
    return YDicomVR::Insert(nCode, pszName, nLength, nRestrict, nUnitSize);
}

DICOMVR *Y_DicomDeleteVR(DICOMVR *pRow) {
    return YDicomVR::Delete(pRow);
}

void Y_DicomResetVR(void) {
    YDicomVR::Reset();
}

DICOMVR *Y_DicomGetFirstVR(void) {
    return YDicomVR::GetFirst();
}

DICOMVR *Y_DicomGetLastVR(void) {
    return YDicomVR::GetLast();
}

DICOMVR *Y_DicomGetPrevVR(DICOMVR *pRow) {
    return YDicomVR::GetPrev(pRow);
}

DICOMVR *Y_DicomGetNextVR(DICOMVR *pRow) {
    return YDicomVR::GetNext(pRow);
}

uint32_t Y_DicomGetCountVR(void) {
    return YDicomVR::GetCount();
}

int Y_DicomExistsVR(DICOMVR *pRow) {
    return YDicomVR::Exists(pRow);
}

DICOMVR *Y_DicomFindVR(uint16_t nCode) {
    return YDicomVR::Find(nCode);
}

DICOMVR *Y_DicomFindIndexVR(uint32_t nIndex) {
    return YDicomVR::FindIndex(nIndex);
}

int Y_DicomSetNameVR(DICOMVR *pRow, const char *pszName) {
    return DicomSetRowName(pRow, pszName);
}

void Y_DicomDefaultUID(void) {
    YDicomUID::Default();
}

DICOMUID *Y_DicomInsertUID(const char *pszUID, const char *pszName, uint32_t nType) {
    return YDicomUID::Insert(pszUID, pszName, nType);
}

DICOMUID *Y_DicomDeleteUID(DICOMUID *pRow) {
    return YDicomUID::Delete(pRow);
}

void Y_DicomResetUID(void) {
    YDicomUID::Reset();
}

DICOMUID *Y_DicomGetFirstUID(void) {
    return YDicomUID::GetFirst();
}

DICOMUID *Y_DicomGetLastUID(void) {
    return YDicomUID::GetLast();
}

DICOMUID *Y_DicomGetPrevUID(DICOMUID *pRow) {
    return YDicomUID::GetPrev(pRow);
}

DICOMUID *Y_DicomGetNextUID(DICOMUID *pRow) {
    return YDicomUID::GetNext(pRow);
}

uint32_t Y_DicomGetCountUID(void) {
    return YDicomUID::GetCount();
}

int Y_DicomExistsUID(DICOMUID *pRow) {
    return YDicomUID::Exists(pRow);
}

DICOMUID *Y_DicomFindUID(const char *pszUID) {
    return YDicomUID::Find(pszUID);
}

DICOMUID *Y_DicomFindIndexUID(uint32_t nIndex) {
    return YDicomUID::FindIndex(nIndex);
}

int Y_DicomSetNameUID(DICOMUID *pRow, const char *pszName) {
    return DicomSetRowName(pRow, pszName);
}

void Y_DicomDefaultTag(void) {
    YDicomTag::Default();
}

DICOMTAG *Y_DicomInsertTag(uint32_t nCode, uint32_t nMask, const char *pszName, uint16_t nVR, uint32_t nMinVM, uint32_t nMaxVM, uint32_t nDivideVM) {
    return YDicomTag::Insert(nCode, nMask, pszName, nVR, nMinVM, nMaxVM, nDivideVM);
}

DICOMTAG *Y_DicomDeleteTag(DICOMTAG *pRow) {
    return YDicomTag::Delete(pRow);
}

void Y_DicomResetTag(void) {
    YDicomTag::Reset();
}

DICOMTAG *Y_DicomGetFirstTag(void) {
    return YDicomTag::GetFirst();
}

DICOMTAG *Y_DicomGetLastTag(void) {
    return YDicomTag::GetLast();
}

DICOMTAG *Y_DicomGetPrevTag(DICOMTAG *pRow) {
    return YDicomTag::GetPrev(pRow);
}

DICOMTAG *Y_DicomGetNextTag(DICOMTAG *pRow) {
    return YDicomTag::GetNext(pRow);
}

uint32_t Y_DicomGetCountTag(void) {
    return YDicomTag::GetCount();
}

int Y_DicomExistsTag(DICOMTAG *pRow) {
    return YDicomTag::Exists(pRow);
}

DICOMTAG *Y_DicomFindTag(uint32_t nTag) {
    return YDicomTag::Find(nTag);
}

DICOMTAG *Y_DicomFindIndexTag(uint32_t nIndex) {
    return YDicomTag::FindIndex(nIndex);
}

int Y_DicomSetNameTag(DICOMTAG *pRow, const char *pszName) {
    return YDicomTag::SetName(pRow, pszName);
}

void Y_DicomDefaultIOD(void) {
    YDicomIOD::Default();
}

DICOMIOD *Y_DicomInsertIOD(DICOMIOD *pParent, int bChild, uint32_t nCode, const char *pszName, uint8_t nType, uint16_t nUsage, const char *pszDescription) {
    return YDicomIOD::Insert(pParent, bChild, nCode, pszName, nType, nUsage, pszDescription);
}

DICOMIOD *Y_DicomDeleteIOD(DICOMIOD *pNode) {
    return YDicomIOD::Delete(pNode);
}

void Y_DicomResetIOD(void) {
    YDicomIOD::Reset();
}

DICOMIOD *Y_DicomGetRootIOD(DICOMIOD *pNode) {
    return YDicomIOD::GetRoot(pNode);
}

DICOMIOD *Y_DicomGetParentIOD(DICOMIOD *pNode) {
    return YDicomIOD::GetParent(pNode);
}

DICOMIOD *Y_DicomGetChildIOD(DICOMIOD *pNode) {
    return YDicomIOD::GetChild(pNode);
}

DICOMIOD *Y_DicomGetFirstIOD(DICOMIOD *pNode, int bLevel) {
    return YDicomIOD::GetFirst(pNode, bLevel);
}

DICOMIOD *Y_DicomGetLastIOD(DICOMIOD *pNode, int bLevel) {
    return YDicomIOD::GetLast(pNode, bLevel);
}

DICOMIOD *Y_DicomGetPrevIOD(DICOMIOD *pNode, int bLevel) {
    return YDicomIOD::GetPrev(pNode, bLevel);
}

DICOMIOD *Y_DicomGetNextIOD(DICOMIOD *pNode, int bLevel) {
    return YDicomIOD::GetNext(pNode, bLevel);
}

uint32_t Y_DicomGetCountModuleIOD(uint32_t nClass) {
    return YDicomIOD::GetCountModule(nClass);
}

int Y_DicomExistsIOD(DICOMIOD *pNode) {
    return YDicomIOD::Exists(pNode);
}

DICOMIOD *Y_DicomFindIOD(DICOMIOD *pStart, uint32_t nCode, uint8_t nType, int bLevel) {
    return YDicomIOD::Find(pStart, nCode, nType, bLevel);
}

DICOMIOD *Y_DicomFindClassIOD(uint32_t nClass) {
    return YDicomIOD::FindClass(nClass);
}

DICOMIOD *Y_DicomFindModuleIOD(uint32_t nClass, uint32_t nModule) {
    return YDicomIOD::FindModule(nClass, nModule);
}

DICOMIOD *Y_DicomFindIndexModuleIOD(uint32_t nClass, uint32_t nIndex) {
    return YDicomIOD::FindIndexModule(nClass, nIndex);
}

int Y_DicomSetNameIOD(DICOMIOD *pNode, const char *pszName) {
    return DicomSetRowName(pNode, pszName);
}

int Y_DicomSetDescriptionIOD(DICOMIOD *pNode, const char *pszDescription) {
    return YDicomIOD::SetDescription(pNode, pszDescription);
}

HDICOMDS Y_DicomCreateDS(const char *pszFolder) {
    return new (std::nothrow) YDicomDS(pszFolder);
}

void Y_DicomFreeDS(HDICOMDS hDS) {
    delete hDS;
}

uint16_t Y_DicomInitDS(HDICOMDS hDS, uint16_t nClass, uint16_t nFlags) {
    return hDS ? static_cast<uint16_t>(hDS->InitDS(nClass, nFlags)) : DICOM_ERROR_PARAMETER;
}

uint16_t Y_DicomLoadDS(HDICOMDS hDS, const char *pszName, uint16_t nFlags) {
    return hDS ? hDS->LoadDS(pszName, nFlags) : DICOM_ERROR_PARAMETER;
}

uint16_t Y_DicomSaveDS(HDICOMDS hDS, const char *pszName, uint16_t nFlags) {
    return hDS ? hDS->SaveDS(pszName, nFlags) : DICOM_ERROR_PARAMETER;
}

DICOMELEMENT *Y_DicomInsertElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bChild, uint32_t nTag, uint16_t nVR, int bSequence, uint32_t nIndex) {
    return hDS ? hDS->InsertElement(pElement, bChild, nTag, nVR, bSequence, nIndex) : nullptr;
}

DICOMMODULE *Y_DicomInsertModule(HDICOMDS hDS, uint32_t nModule, int bOptional) {
    return hDS ? hDS->InsertModule(nModule, bOptional) : nullptr;
}

DICOMELEMENT *Y_DicomDeleteElement(HDICOMDS hDS, DICOMELEMENT *pElement) {
    return hDS ? hDS->DeleteElement(pElement) : nullptr;
}

void Y_DicomDeleteModule(HDICOMDS hDS, uint32_t nModule) {
    if (hDS) hDS->DeleteModule(nModule);
}

void Y_DicomResetDS(HDICOMDS hDS) {
    if (hDS) hDS->ResetDS();
}

DICOMELEMENT *Y_DicomGetRootElement(HDICOMDS hDS, DICOMELEMENT *pElement) {
    return hDS ? hDS->GetRootElement(pElement) : nullptr;
}

DICOMELEMENT *Y_DicomGetParentElement(HDICOMDS hDS, DICOMELEMENT *pElement) {
    return hDS ? hDS->GetParentElement(pElement) : nullptr;
}

DICOMELEMENT *Y_DicomGetChildElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bVolatile) {
    return hDS ? hDS->GetChildElement(pElement, bVolatile) : nullptr;
}

DICOMELEMENT *Y_DicomGetFirstElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel, int bVolatile) {
    return hDS ? hDS->GetFirstElement(pElement, bLevel, bVolatile) : nullptr;
}

DICOMELEMENT *Y_DicomGetLastElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel, int bVolatile) {
    return hDS ? hDS->GetLastElement(pElement, bLevel, bVolatile) : nullptr;
}

DICOMELEMENT *Y_DicomGetPrevElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel, int bVolatile) {
    return hDS ? hDS->GetPrevElement(pElement, bLevel, bVolatile) : nullptr;
}

DICOMELEMENT *Y_DicomGetNextElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel, int bVolatile) {
    return hDS ? hDS->GetNextElement(pElement, bLevel, bVolatile) : nullptr;
}

uint32_t Y_DicomGetLevelElement(HDICOMDS hDS, DICOMELEMENT *pElement) {
    return hDS ? hDS->GetLevelElement(pElement) : 0;
}

uint32_t Y_DicomGetCountModule(HDICOMDS hDS) {
    return hDS ? hDS->GetCountModule() : 0;
}

int Y_DicomExistsElement(HDICOMDS hDS, DICOMELEMENT *pElement) {
    return hDS ? hDS->ExistsElement(pElement) : 0;
}

int Y_DicomIsVolatileElement(HDICOMDS hDS, DICOMELEMENT *pElement) {
    return hDS ? hDS->IsVolatileElement(pElement) : 0;
}

int Y_DicomConformanceDS(HDICOMDS hDS, DICOMDSCALLBACK pfnCallback, void *pUserData) {
    return hDS ? hDS->ConformanceDS(pfnCallback, pUserData) : 0;
}

DICOMELEMENT *Y_DicomFindFirstElement(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nTag, int bLevel) {
    return hDS ? hDS->FindFirstElement(pElement, nTag, bLevel) : nullptr;
}

DICOMELEMENT *Y_DicomFindLastElement(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nTag, int bLevel) {
    return hDS ? hDS->FindLastElement(pElement, nTag, bLevel) : nullptr;
}

DICOMELEMENT *Y_DicomFindPrevElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel) {
    return hDS ? hDS->FindPrevElement(pElement, bLevel) : nullptr;
}

DICOMELEMENT *Y_DicomFindNextElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel) {
    return hDS ? hDS->FindNextElement(pElement, bLevel) : nullptr;
}

DICOMMODULE *Y_DicomFindModule(HDICOMDS hDS, uint32_t nModule) {
    return hDS ? hDS->FindModule(nModule) : nullptr;
}

DICOMMODULE *Y_DicomFindIndexModule(HDICOMDS hDS, uint32_t nIndex) {
    return hDS ? hDS->FindIndexModule(nIndex) : nullptr;
}

void Y_DicomGetInfoDS(HDICOMDS hDS, uint16_t *pnClass, uint16_t *pnFlags) {
    if (hDS) hDS->GetInfoDS(pnClass, pnFlags);
}

void Y_DicomGetPreamble(HDICOMDS hDS, uint8_t *pBuffer, uint32_t nLength) {
    if (hDS) hDS->GetPreamble(pBuffer, nLength);
}

uint32_t Y_DicomGetCountValue(HDICOMDS hDS, DICOMELEMENT *pElement) {
    return hDS ? hDS->GetCountValue(pElement) : 0;
}

int Y_DicomGetBinaryValue(HDICOMDS hDS, DICOMELEMENT *pElement, void *pBuffer, uint32_t nLength) {
    return hDS ? hDS->GetBinaryValue(pElement, pBuffer, nLength) : 0;
}

uint8_t *Y_DicomGetCharValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) {
    return hDS ? hDS->GetCharValue(pElement, nIndex, nCount) : nullptr;
}

uint16_t *Y_DicomGetShortValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) {
    return hDS ? hDS->GetShortValue(pElement, nIndex, nCount) : nullptr;
}

uint32_t *Y_DicomGetLongValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) {
    return hDS ? hDS->GetLongValue(pElement, nIndex, nCount) : nullptr;
}

float *Y_DicomGetFloatValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) {
    return hDS ? hDS->GetFloatValue(pElement, nIndex, nCount) : nullptr;
}

double *Y_DicomGetDoubleValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) {
    return hDS ? hDS->GetDoubleValue(pElement, nIndex, nCount) : nullptr;
}

char *Y_DicomGetStringValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) {
    return hDS ? hDS->GetStringValue(pElement, nIndex, nCount) : nullptr;
}

VALUEAGE *Y_DicomGetAgeValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) {
    return hDS ? hDS->GetAgeValue(pElement, nIndex, nCount) : nullptr;
}

VALUEDATE *Y_DicomGetDateValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) {
    return hDS ? hDS->GetDateValue(pElement, nIndex, nCount) : nullptr;
}

VALUETIME *Y_DicomGetTimeValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) {
    return hDS ? hDS->GetTimeValue(pElement, nIndex, nCount) : nullptr;
}

VALUEDATETIME *Y_DicomGetDateTimeValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) {
    return hDS ? hDS->GetDateTimeValue(pElement, nIndex, nCount) : nullptr;
}

void Y_DicomFreeValue(HDICOMDS hDS, DICOMELEMENT *pElement) {
    if (hDS) hDS->FreeValue(pElement);
}

void Y_DicomSetPreamble(HDICOMDS hDS, const uint8_t *pBuffer, uint32_t nLength) {
    if (hDS) hDS->SetPreamble(pBuffer, nLength);
}

int Y_DicomSetBinaryValue(HDICOMDS hDS, DICOMELEMENT *pElement, const void *pBuffer, uint32_t nLength) {
    return hDS ? hDS->SetBinaryValue(pElement, pBuffer, nLength) : 0;
}

int Y_DicomSetCharValue(HDICOMDS hDS, DICOMELEMENT *pElement, const uint8_t *pValues, uint32_t nCount) {
    return hDS ? hDS->SetCharValue(pElement, pValues, nCount) : 0;
}

int Y_DicomSetShortValue(HDICOMDS hDS, DICOMELEMENT *pElement, const uint16_t *pValues, uint32_t nCount) {
    return hDS ? hDS->SetShortValue(pElement, pValues, nCount) : 0;
}

int Y_DicomSetLongValue(HDICOMDS hDS, DICOMELEMENT *pElement, const uint32_t *pValues, uint32_t nCount) {
    return hDS ? hDS->SetLongValue(pElement, pValues, nCount) : 0;
}

int Y_DicomSetFloatValue(HDICOMDS hDS, DICOMELEMENT *pElement, const float *pValues, uint32_t nCount) {
    return hDS ? hDS->SetFloatValue(pElement, pValues, nCount) : 0;
}

int Y_DicomSetDoubleValue(HDICOMDS hDS, DICOMELEMENT *pElement, const double *pValues, uint32_t nCount) {
    return hDS ? hDS->SetDoubleValue(pElement, pValues, nCount) : 0;
}

int Y_DicomSetStringValue(HDICOMDS hDS, DICOMELEMENT *pElement, const char *pValues, uint32_t nCount) {
    return hDS ? hDS->SetStringValue(pElement, pValues, nCount) : 0;
}

int Y_DicomSetAgeValue(HDICOMDS hDS, DICOMELEMENT *pElement, const VALUEAGE *pValues, uint32_t nCount) {
    return hDS ? hDS->SetAgeValue(pElement, pValues, nCount) : 0;
}

int Y_DicomSetDateValue(HDICOMDS hDS, DICOMELEMENT *pElement, const VALUEDATE *pValues, uint32_t nCount) {
    return hDS ? hDS->SetDateValue(pElement, pValues, nCount) : 0;
}

int Y_DicomSetTimeValue(HDICOMDS hDS, DICOMELEMENT *pElement, const VALUETIME *pValues, uint32_t nCount) {
    return hDS ? hDS->SetTimeValue(pElement, pValues, nCount) : 0;
}

int Y_DicomSetDateTimeValue(HDICOMDS hDS, DICOMELEMENT *pElement, const VALUEDATETIME *pValues, uint32_t nCount) {
    return hDS ? hDS->SetDateTimeValue(pElement, pValues, nCount) : 0;
}

uint32_t Y_DicomGetConvertValue(HDICOMDS hDS, DICOMELEMENT *pElement, char *pszBuffer) {
    return hDS ? hDS->GetConvertValue(pElement, pszBuffer) : 0;
}

int Y_DicomSetConvertValue(HDICOMDS hDS, DICOMELEMENT *pElement, const char *pszText, uint32_t nCount) {
    return hDS ? hDS->SetConvertValue(pElement, pszText, nCount) : 0;
}

uint16_t Y_DicomCopyDS(HDICOMDS hDS, DICOMELEMENT *pTarget, HDICOMDS hSource, DICOMELEMENT *pSource) {
    return hDS ? hDS->CopyDS(pTarget, hSource, pSource) : DICOM_ERROR_PARAMETER;
}

int Y_DicomInitCS(HDICOMDS hDS, uint16_t nCommand, int bRequest) {
    return hDS ? hDS->InitCS(nCommand, bRequest) : 0;
}

void Y_DicomGetInfoCS(HDICOMDS hDS, uint16_t *pnCommand, int *pbRequest) {
    if (hDS) hDS->GetInfoCS(pnCommand, pbRequest);
}

void Y_DicomSetDebugDS(HDICOMDS hDS, DICOMDSCALLBACK pfnCallback, void *pUserData) {
    if (hDS) hDS->SetDebugDS(pfnCallback, pUserData);
}

DICOMELEMENT *Y_DicomInsertKey(HDICOMDS hDS, DICOMELEMENT *pParent, const char *pszType, int bInsertModule) {
    return hDS ? hDS->InsertKey(pParent, pszType, bInsertModule) : nullptr;
}

void Y_DicomDeleteKey(HDICOMDS hDS, DICOMELEMENT *pKey) {
    if (hDS) hDS->DeleteKey(pKey);
}

DICOMELEMENT *Y_DicomGetRootKey(HDICOMDS hDS, DICOMELEMENT *pKey) {
    return hDS ? hDS->GetRootKey(pKey) : nullptr;
}

DICOMELEMENT *Y_DicomGetParentKey(HDICOMDS hDS, DICOMELEMENT *pKey) {
    return hDS ? hDS->GetParentKey(pKey) : nullptr;
}

DICOMELEMENT *Y_DicomGetChildKey(HDICOMDS hDS, DICOMELEMENT *pKey) {
    return hDS ? hDS->GetChildKey(pKey) : nullptr;
}

DICOMELEMENT *Y_DicomGetFirstKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel) {
    return hDS ? hDS->GetFirstKey(pKey, bLevel) : nullptr;
}

DICOMELEMENT *Y_DicomGetLastKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel) {
    return hDS ? hDS->GetLastKey(pKey, bLevel) : nullptr;
}

DICOMELEMENT *Y_DicomGetPrevKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel) {
    return hDS ? hDS->GetPrevKey(pKey, bLevel) : nullptr;
}

DICOMELEMENT *Y_DicomGetNextKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel) {
    return hDS ? hDS->GetNextKey(pKey, bLevel) : nullptr;
}

char *Y_DicomGetValueKey(HDICOMDS hDS, DICOMELEMENT *pKey) {
    return hDS ? hDS->GetValueKey(pKey) : nullptr;
}

DICOMELEMENT *Y_DicomFindFirstKey(HDICOMDS hDS, DICOMELEMENT *pKey, const char *pszType, int bLevel) {
    return hDS ? hDS->FindFirstKey(pKey, pszType, bLevel) : nullptr;
}

DICOMELEMENT *Y_DicomFindLastKey(HDICOMDS hDS, DICOMELEMENT *pKey, const char *pszType, int bLevel) {
    return hDS ? hDS->FindLastKey(pKey, pszType, bLevel) : nullptr;
}

DICOMELEMENT *Y_DicomFindPrevKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel) {
    return hDS ? hDS->FindPrevKey(pKey, bLevel) : nullptr;
}

DICOMELEMENT *Y_DicomFindNextKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel) {
    return hDS ? hDS->FindNextKey(pKey, bLevel) : nullptr;
}
