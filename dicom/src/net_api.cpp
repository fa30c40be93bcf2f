// The exported network functions: each forwards to the association or
// connection method of the same name. A missing handle gives the call's
// failure value.
#include "dicom_classes.h"
#include "net_classes.h"
#include "export_guard.h"

#include <new>

// Flat functions over two C++ objects, an association description and a network connection, so
// that callers hold opaque handles and plain values. A handle is the object pointer itself: the
// create calls allocate it and the free calls delete it. In between, a wrapper tests its first
// handle, narrows int arguments to the width the method takes and returns the method's result.
// Bodies are function try blocks closed by YX_CATCH, whose argument is the value handed back on
// the exception path. An association is filled through its own calls and then passed to a send
// call on a connection.
HDICOMASSOCIATE Y_DicomCreateAssociate(int bRequest) try {
    return new (std::nothrow) YDicomAssociate(bRequest);
} YX_CATCH(0)

void Y_DicomFreeAssociate(HDICOMASSOCIATE hAssociate) try {
    // Deleting a null pointer does nothing in C++, so no check is needed. Text and data pointers
    // obtained from this association's context and user information getters point into it and die
    // with it, so copy them first.
    delete hAssociate;
} YX_CATCH()

void Y_DicomResetAssociate(HDICOMASSOCIATE hAssociate, int bRequest) try {
    // Drops the contexts and user items and puts the defaults back, among them version 1 and a
    // maximum length of 16384. A nonzero bRequest selects the request layout when the PDU is
    // written, zero the accept layout.
    if (hAssociate) hAssociate->Reset(bRequest);
} YX_CATCH()

uint16_t Y_DicomDefaultAssociate(HDICOMASSOCIATE hAssociate) try {
    // Discards the present contents except the request flag, then builds contexts from the UID
    // table. If it fails part way, the contexts added so far stay in the association, so reset it
    // before filling it by hand.
    return hAssociate ? static_cast<uint16_t>(hAssociate->Default()) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

int Y_DicomIsRequest(HDICOMASSOCIATE hAssociate) try {
    return hAssociate ? hAssociate->IsRequest() : 0;
} YX_CATCH(0)

void Y_DicomSetRequest(HDICOMASSOCIATE hAssociate, int bRequest) try {
    if (hAssociate) hAssociate->SetRequest(bRequest);
} YX_CATCH()

uint16_t Y_DicomGetVersion(HDICOMASSOCIATE hAssociate) try {
    return hAssociate ? static_cast<uint16_t>(hAssociate->GetVersion()) : static_cast<uint16_t>(0);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSetVersion(HDICOMASSOCIATE hAssociate, int nVersion) try {
    // The version field of the PDU is 16 bits wide, so only the low 16 bits of nVersion are
    // passed: 65537 arrives as 1.
    return hAssociate ? static_cast<uint16_t>(hAssociate->SetVersion(static_cast<uint16_t>(nVersion))) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

const char *Y_DicomGetCalled(HDICOMASSOCIATE hAssociate) try {
    return hAssociate ? hAssociate->GetCalled() : 0;
} YX_CATCH(nullptr)

uint16_t Y_DicomSetCalled(HDICOMASSOCIATE hAssociate, const char *pszTitle) try {
    // On the wire a title takes exactly 16 bytes without a length, filled up with spaces: STORE
    // goes out followed by 11 of them. Reading a PDU strips that padding again.
    return hAssociate ? static_cast<uint16_t>(hAssociate->SetCalled(pszTitle)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

const char *Y_DicomGetCalling(HDICOMASSOCIATE hAssociate) try {
    return hAssociate ? hAssociate->GetCalling() : 0;
} YX_CATCH(nullptr)

uint16_t Y_DicomSetCalling(HDICOMASSOCIATE hAssociate, const char *pszTitle) try {
    return hAssociate ? static_cast<uint16_t>(hAssociate->SetCalling(pszTitle)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

const char *Y_DicomGetApplication(HDICOMASSOCIATE hAssociate) try {
    return hAssociate ? hAssociate->GetApplication() : 0;
} YX_CATCH(nullptr)

uint16_t Y_DicomSetApplication(HDICOMASSOCIATE hAssociate, const char *pszName) try {
    // This name is written in both request and accept PDUs. Reset already fills in the standard
    // DICOM application context name, so most callers have no reason to change it.
    return hAssociate ? static_cast<uint16_t>(hAssociate->SetApplication(pszName)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint32_t Y_DicomGetPresentationCount(HDICOMASSOCIATE hAssociate) try {
    // Positions run from 0 to this count minus one. They serve to walk the list; the result,
    // abstract, transfer, role and extended calls take the identifier found at a position, not the
    // position.
    return hAssociate ? hAssociate->GetPresentationCount() : 0;
} YX_CATCH(0)

uint8_t Y_DicomGetPresentation(HDICOMASSOCIATE hAssociate, uint32_t nIndex) try {
    // An index past the end also gives 0. DICOM identifiers are odd numbers from 1 to 255, so 0
    // cannot be mistaken for a proper one.
    return hAssociate ? hAssociate->GetPresentation(nIndex) : 0;
} YX_CATCH(0)

uint16_t Y_DicomSetPresentation(HDICOMASSOCIATE hAssociate, uint32_t nIndex, int nId) try {
    // Changes the identifier of the context at nIndex and leaves its abstract, transfers and roles
    // alone. An identifier that another context holds is refused, while setting the one it already
    // has succeeds.
    return hAssociate ? static_cast<uint16_t>(hAssociate->SetPresentation(nIndex, static_cast<uint8_t>(nId))) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomAddPresentation(HDICOMASSOCIATE hAssociate, int nId, int nResult, const char *pszAbstract) try {
    // The identifier is cut to one byte, so 257 arrives as 1 and is refused if context 1 exists.
    // The abstract UID must be present and at most 64 characters long. The new context has no
    // transfer syntaxes until Y_DicomAddTransfer gives it some.
    return hAssociate ? static_cast<uint16_t>(hAssociate->AddPresentation(static_cast<uint8_t>(nId), static_cast<uint8_t>(nResult), pszAbstract)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomDelPresentation(HDICOMASSOCIATE hAssociate, int nId) try {
    // Contexts behind the removed one move down by one position, so a loop that deletes while
    // walking by index has to run from the last to the first. An unknown identifier is reported as
    // a parameter error.
    return hAssociate ? static_cast<uint16_t>(hAssociate->DelPresentation(static_cast<uint8_t>(nId))) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint8_t Y_DicomGetResult(HDICOMASSOCIATE hAssociate, int nId) try {
    // In DICOM a result of 0 means acceptance, yet 0 also comes back for an unknown identifier.
    // Y_DicomGetAbstract returns null for an identifier that is not there and so tells the two
    // apart.
    return hAssociate ? hAssociate->GetResult(static_cast<uint8_t>(nId)) : 0;
} YX_CATCH(0)

uint16_t Y_DicomSetResult(HDICOMASSOCIATE hAssociate, int nId, int nResult) try {
    // The value is stored as one byte without a range check; DICOM defines 0 to 4 for it.
    return hAssociate ? static_cast<uint16_t>(hAssociate->SetResult(static_cast<uint8_t>(nId), static_cast<uint8_t>(nResult))) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

const char *Y_DicomGetAbstract(HDICOMASSOCIATE hAssociate, int nId) try {
    // Null means that no context has this identifier. An empty string is normal for a context read
    // from an accept PDU, where the standard sends no abstract syntax; look its identifier up in
    // the request to learn the class.
    return hAssociate ? hAssociate->GetAbstract(static_cast<uint8_t>(nId)) : 0;
} YX_CATCH(nullptr)

uint16_t Y_DicomSetAbstract(HDICOMASSOCIATE hAssociate, int nId, const char *pszUID) try {
    // A null or a text over 64 characters is refused and the old UID kept. The new text overwrites
    // the old in place, so a pointer obtained earlier from Y_DicomGetAbstract then shows the new
    // UID.
    return hAssociate ? static_cast<uint16_t>(hAssociate->SetAbstract(static_cast<uint8_t>(nId), pszUID)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint8_t Y_DicomFindAbstract(HDICOMASSOCIATE hAssociate, const char *pszUID) try {
    // The comparison is exact, and the first match in list order wins. When several contexts offer
    // the same class with different transfer syntaxes, walk the list by index to reach the later
    // ones.
    return hAssociate ? hAssociate->FindAbstract(pszUID) : 0;
} YX_CATCH(0)

uint32_t Y_DicomGetTransferCount(HDICOMASSOCIATE hAssociate, int nId) try {
    return hAssociate ? hAssociate->GetTransferCount(static_cast<uint8_t>(nId)) : 0;
} YX_CATCH(0)

const char *Y_DicomGetTransfer(HDICOMASSOCIATE hAssociate, int nId, uint32_t nIndex) try {
    // The text belongs to the association. Setting, adding or deleting a transfer syntax of this
    // context may move or free it, so copy it before such a call.
    return hAssociate ? hAssociate->GetTransfer(static_cast<uint8_t>(nId), nIndex) : 0;
} YX_CATCH(nullptr)

uint16_t Y_DicomSetTransfer(HDICOMASSOCIATE hAssociate, int nId, uint32_t nIndex, const char *pszUID) try {
    // Replaces an existing entry and never extends the list: with three entries, index 3 is
    // refused and Y_DicomAddTransfer is the call to use.
    return hAssociate ? static_cast<uint16_t>(hAssociate->SetTransfer(static_cast<uint8_t>(nId), nIndex, pszUID)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomAddTransfer(HDICOMASSOCIATE hAssociate, int nId, const char *pszUID) try {
    // Entries keep the order in which they were added, and the PDU lists them in that order. A UID
    // that is already present is not detected and is then sent twice.
    return hAssociate ? static_cast<uint16_t>(hAssociate->AddTransfer(static_cast<uint8_t>(nId), pszUID)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomDelTransfer(HDICOMASSOCIATE hAssociate, int nId, uint32_t nIndex) try {
    // An unknown identifier is an error, but an index past the last entry changes nothing and
    // returns 0. Entries behind the deleted one move down by one.
    return hAssociate ? static_cast<uint16_t>(hAssociate->DelTransfer(static_cast<uint8_t>(nId), nIndex)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

int Y_DicomIsRoleSelect(HDICOMASSOCIATE hAssociate, int nId) try {
    return hAssociate ? hAssociate->IsRoleSelect(static_cast<uint8_t>(nId)) : 0;
} YX_CATCH(0)

uint8_t Y_DicomGetUserRole(HDICOMASSOCIATE hAssociate, int nId) try {
    // The stored role is returned even when role selection is switched off, so ask
    // Y_DicomIsRoleSelect before relying on it.
    return hAssociate ? hAssociate->GetUserRole(static_cast<uint8_t>(nId)) : 0;
} YX_CATCH(0)

uint8_t Y_DicomGetProviderRole(HDICOMASSOCIATE hAssociate, int nId) try {
    return hAssociate ? hAssociate->GetProviderRole(static_cast<uint8_t>(nId)) : 0;
} YX_CATCH(0)

uint16_t Y_DicomSetRoleSelect(HDICOMASSOCIATE hAssociate, int nId, int bPresent, int nUser, int nProvider) try {
    // With bPresent 0 the two roles are still stored, but the PDU leaves the role item out. The
    // roles are cut to one byte and not compared with a valid range.
    return hAssociate ? static_cast<uint16_t>(hAssociate->SetRoleSelect(static_cast<uint8_t>(nId), bPresent, static_cast<uint8_t>(nUser), static_cast<uint8_t>(nProvider))) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint32_t Y_DicomGetLengthExtended(HDICOMASSOCIATE hAssociate, int nId) try {
    return hAssociate ? hAssociate->GetLengthExtended(static_cast<uint8_t>(nId)) : 0;
} YX_CATCH(0)

const uint8_t *Y_DicomGetExtended(HDICOMASSOCIATE hAssociate, int nId) try {
    // Read the length first: setting a length of zero leaves a null pointer here. The next
    // Y_DicomSetExtended for this context replaces the block and ends the life of this pointer.
    return hAssociate ? hAssociate->GetExtended(static_cast<uint8_t>(nId)) : 0;
} YX_CATCH(nullptr)

uint16_t Y_DicomSetExtended(HDICOMASSOCIATE hAssociate, int nId, const void *pData, uint32_t nLength) try {
    // The bytes are copied, so the caller may release pData afterwards. A length of 0 removes the
    // data, and pData may be null only in that case.
    return hAssociate ? static_cast<uint16_t>(hAssociate->SetExtended(static_cast<uint8_t>(nId), pData, nLength)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

int Y_DicomIsMaxLength(HDICOMASSOCIATE hAssociate) try {
    return hAssociate ? hAssociate->IsMaxLength() : 0;
} YX_CATCH(0)

uint32_t Y_DicomGetMaxLength(HDICOMASSOCIATE hAssociate) try {
    // A value read from a PDU is kept as the peer sent it and may be 0, which DICOM defines as no
    // limit. Code that splits data by this figure has to handle that case.
    return hAssociate ? hAssociate->GetMaxLength() : 0;
} YX_CATCH(0)

uint16_t Y_DicomSetMaxLength(HDICOMASSOCIATE hAssociate, int bPresent, uint32_t nLength) try {
    // The limit must be even and at least 8, even when bPresent is 0: 16384 passes, 16383 and 6
    // are refused.
    return hAssociate ? static_cast<uint16_t>(hAssociate->SetMaxLength(bPresent, nLength)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

int Y_DicomIsImplementClass(HDICOMASSOCIATE hAssociate) try {
    return hAssociate ? hAssociate->IsImplementClass() : 0;
} YX_CATCH(0)

const char *Y_DicomGetImplementClass(HDICOMASSOCIATE hAssociate) try {
    return hAssociate ? hAssociate->GetImplementClass() : 0;
} YX_CATCH(nullptr)

uint16_t Y_DicomSetImplementClass(HDICOMASSOCIATE hAssociate, int bPresent, const char *pszUID) try {
    // The text is checked even when bPresent is 0, so switch the item off with an empty string; a
    // null pointer is a parameter error. The limit is 64 characters.
    return hAssociate ? static_cast<uint16_t>(hAssociate->SetImplementClass(bPresent, pszUID)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

int Y_DicomIsAsyncOperations(HDICOMASSOCIATE hAssociate) try {
    return hAssociate ? hAssociate->IsAsyncOperations() : 0;
} YX_CATCH(0)

uint16_t Y_DicomGetInvokedOperations(HDICOMASSOCIATE hAssociate) try {
    return hAssociate ? static_cast<uint16_t>(hAssociate->GetInvokedOperations()) : static_cast<uint16_t>(0);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomGetPerformedOperations(HDICOMASSOCIATE hAssociate) try {
    return hAssociate ? static_cast<uint16_t>(hAssociate->GetPerformedOperations()) : static_cast<uint16_t>(0);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSetAsyncOperations(HDICOMASSOCIATE hAssociate, int bPresent, int nInvoked, int nPerformed) try {
    // Both counts are cut to 16 bits, and DICOM reads 0 as unlimited. With bPresent 0 they are
    // stored but not written to the PDU, which leaves the peer with the standard's default of one
    // operation at a time.
    return hAssociate ? static_cast<uint16_t>(hAssociate->SetAsyncOperations(bPresent, static_cast<uint16_t>(nInvoked), static_cast<uint16_t>(nPerformed))) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

int Y_DicomIsImplementVersion(HDICOMASSOCIATE hAssociate) try {
    return hAssociate ? hAssociate->IsImplementVersion() : 0;
} YX_CATCH(0)

const char *Y_DicomGetImplementVersion(HDICOMASSOCIATE hAssociate) try {
    return hAssociate ? hAssociate->GetImplementVersion() : 0;
} YX_CATCH(nullptr)

uint16_t Y_DicomSetImplementVersion(HDICOMASSOCIATE hAssociate, int bPresent, const char *pszName) try {
    // As with the implementation class, null is refused even to switch the item off. The limit
    // here is 16 characters rather than 64.
    return hAssociate ? static_cast<uint16_t>(hAssociate->SetImplementVersion(bPresent, pszName)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint32_t Y_DicomGetUserInfoCount(HDICOMASSOCIATE hAssociate) try {
    // Counts the user information sub-items that have no field of their own. Reading a PDU puts
    // unrecognised types here, for example the 0x58 user identity item, so that they are not lost.
    return hAssociate ? hAssociate->GetUserInfoCount() : 0;
} YX_CATCH(0)

uint8_t Y_DicomGetTypeUserInfo(HDICOMASSOCIATE hAssociate, uint32_t nIndex) try {
    return hAssociate ? hAssociate->GetTypeUserInfo(nIndex) : 0;
} YX_CATCH(0)

uint16_t Y_DicomGetLengthUserInfo(HDICOMASSOCIATE hAssociate, uint32_t nIndex) try {
    return hAssociate ? static_cast<uint16_t>(hAssociate->GetLengthUserInfo(nIndex)) : static_cast<uint16_t>(0);
} YX_CATCH(DICOM_ERROR_MEMORY)

const uint8_t *Y_DicomGetDataUserInfo(HDICOMASSOCIATE hAssociate, uint32_t nIndex) try {
    // Points at the body of the sub-item without its four-byte head. The bytes carry no
    // terminating zero, so take the length from Y_DicomGetLengthUserInfo.
    return hAssociate ? hAssociate->GetDataUserInfo(nIndex) : 0;
} YX_CATCH(nullptr)

uint16_t Y_DicomSetUserInfo(HDICOMASSOCIATE hAssociate, uint32_t nIndex, int nType, const void *pData, uint32_t nLength) try {
    // Type, length and data change together and after the copy has been allocated, so running out
    // of memory leaves the old item whole.
    return hAssociate ? static_cast<uint16_t>(hAssociate->SetUserInfo(nIndex, static_cast<uint8_t>(nType), pData, nLength)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomAddUserInfo(HDICOMASSOCIATE hAssociate, int nType, const void *pData, uint32_t nLength) try {
    // Types 0x51 to 0x56 have calls of their own. An item of such a type added here is written in
    // addition to the one from those calls, because the writer does not compare them.
    return hAssociate ? static_cast<uint16_t>(hAssociate->AddUserInfo(static_cast<uint8_t>(nType), pData, nLength)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomDelUserInfo(HDICOMASSOCIATE hAssociate, uint32_t nIndex) try {
    // Later items move down by one position. Unlike Y_DicomDelTransfer, an index past the end is
    // an error here.
    return hAssociate ? static_cast<uint16_t>(hAssociate->DelUserInfo(nIndex)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

HDICOMNET Y_DicomCreateNet(const char *pszFolder) try {
    // A failed allocation gives null through the nothrow new, and an exception from the
    // constructor gives 0 through YX_CATCH, so callers have a single failure value to test.
    return new (std::nothrow) YDicomNet(pszFolder);
} YX_CATCH(0)

void Y_DicomFreeNet(HDICOMNET hNet) try {
    delete hNet;
} YX_CATCH()

uint16_t Y_DicomStartUp(void) try {
    // A static method of the connection class, so it takes no handle and is not tied to any one
    // connection; the same holds for Y_DicomShutDown.
    return static_cast<uint16_t>(YDicomNet::StartUp());
} YX_CATCH(DICOM_ERROR_MEMORY)

void Y_DicomShutDown(void) try {
    YDicomNet::ShutDown();
} YX_CATCH()

uint16_t Y_DicomConnect(HDICOMNET hNet, const char *pszHost, int nHostPort, const char *pszPeer, int nPeerPort) try {
    // Ports are cut to 16 bits: 11112 passes unchanged, while 65540 would become 4.
    return hNet ? static_cast<uint16_t>(hNet->Connect(pszHost, static_cast<uint16_t>(nHostPort), pszPeer, static_cast<uint16_t>(nPeerPort))) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomListen(HDICOMNET hNet, const char *pszHost, int nPort, int nBacklog) try {
    // The backlog, unlike the port, is handed on as a full int.
    return hNet ? static_cast<uint16_t>(hNet->Listen(pszHost, static_cast<uint16_t>(nPort), nBacklog)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomAccept(HDICOMNET hNet, HDICOMNET hClient) try {
    // No handle is created here: the object that is to take the accepted connection is made
    // beforehand with Y_DicomCreateNet. This wrapper tests only the listening handle and passes
    // hClient on as given.
    return hNet ? static_cast<uint16_t>(hNet->Accept(hClient)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomClose(HDICOMNET hNet) try {
    // This wrapper does not delete the object; Y_DicomFreeNet is still needed afterwards.
    return hNet ? static_cast<uint16_t>(hNet->Close()) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendAssociateRequest(HDICOMNET hNet, HDICOMASSOCIATE hAssociate) try {
    // Only the connection handle is tested here; the association pointer is passed on as it is.
    // The association should have its request flag set, since that flag decides the PDU type and
    // layout when it is written.
    return hNet ? static_cast<uint16_t>(hNet->SendAssociateRequest(hAssociate)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendAssociateAccept(HDICOMNET hNet, HDICOMASSOCIATE hAssociate) try {
    // For an accept the association should have its request flag cleared; its contexts then go out
    // as result items without an abstract syntax.
    return hNet ? static_cast<uint16_t>(hNet->SendAssociateAccept(hAssociate)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendAssociateReject(HDICOMNET hNet, int nResult, int nSource, int nReason) try {
    // Result, source and reason are single bytes in the DICOM reject PDU. All three are plain int
    // here, so the compiler does not notice when they are swapped.
    return hNet ? static_cast<uint16_t>(hNet->SendAssociateReject(static_cast<uint8_t>(nResult), static_cast<uint8_t>(nSource), static_cast<uint8_t>(nReason))) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendData(HDICOMNET hNet, int nId, struct YDicomDS *pCS, struct YDicomDS *pDS) try {
    // nId is the identifier of a presentation context, not its position in the list. The wrapper
    // itself neither copies nor frees the two objects.
    return hNet ? static_cast<uint16_t>(hNet->SendData(static_cast<uint8_t>(nId), pCS, pDS)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendReleaseRequest(HDICOMNET hNet) try {
    // In DICOM a release is a two-step exchange, the request from one side being answered by
    // Y_DicomSendReleaseResponse from the other. An abort has no answer.
    return hNet ? static_cast<uint16_t>(hNet->SendReleaseRequest()) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendReleaseResponse(HDICOMNET hNet) try {
    return hNet ? static_cast<uint16_t>(hNet->SendReleaseResponse()) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendAbort(HDICOMNET hNet, int nSource, int nReason) try {
    return hNet ? static_cast<uint16_t>(hNet->SendAbort(static_cast<uint8_t>(nSource), static_cast<uint8_t>(nReason))) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendCStoreRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nPriority, const char *pszMoveTitle, int nMoveMessage, struct YDicomDS *pDS) try {
    // In DICOM the move title and move message name the C-MOVE that caused this store, so that the
    // receiver can relate the two. Message numbers are cut to 16 bits: 65541 is sent on as 5.
    return hNet ? static_cast<uint16_t>(hNet->SendCStoreRequest(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, pszInstance, static_cast<uint16_t>(nPriority), pszMoveTitle, static_cast<uint16_t>(nMoveMessage), pDS)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendCStoreResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nStatus) try {
    // Give the status as a positive number such as 0xA700; it fits in 16 bits and passes the cast
    // unchanged. nMessage repeats the number of the request being answered.
    return hNet ? static_cast<uint16_t>(hNet->SendCStoreResponse(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, pszInstance, static_cast<uint16_t>(nStatus))) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendCFindRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, int nPriority, struct YDicomDS *pDS) try {
    // DICOM numbers the priorities 0 for medium, 1 for high and 2 for low, so 0 does not mean the
    // lowest.
    return hNet ? static_cast<uint16_t>(hNet->SendCFindRequest(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, static_cast<uint16_t>(nPriority), pDS)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendCFindResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, int nStatus, struct YDicomDS *pDS) try {
    // A DICOM query is answered by one response per match with a pending status such as 0xFF00,
    // followed by a final response with a closing status and no data set.
    return hNet ? static_cast<uint16_t>(hNet->SendCFindResponse(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, static_cast<uint16_t>(nStatus), pDS)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendCGetRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, int nPriority, struct YDicomDS *pDS) try {
    // C-GET brings the instances back as C-STORE requests on this same association. The requester
    // therefore needs the provider role for the storage classes, agreed beforehand through
    // Y_DicomSetRoleSelect.
    return hNet ? static_cast<uint16_t>(hNet->SendCGetRequest(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, static_cast<uint16_t>(nPriority), pDS)) : static_cast<uint16_t>(0);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendCGetResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, int nStatus, int nRemaining, int nCompleted, int nFailed, int nWarning, struct YDicomDS *pDS) try {
    return hNet ? static_cast<uint16_t>(hNet->SendCGetResponse(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, static_cast<uint16_t>(nStatus), static_cast<uint16_t>(nRemaining), static_cast<uint16_t>(nCompleted), static_cast<uint16_t>(nFailed), static_cast<uint16_t>(nWarning), pDS)) : static_cast<uint16_t>(0);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendCMoveRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, int nPriority, const char *pszDestination, struct YDicomDS *pDS) try {
    // In DICOM the destination is an application title, not a host name or address; the side that
    // receives the request has to know where that title is found.
    return hNet ? static_cast<uint16_t>(hNet->SendCMoveRequest(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, static_cast<uint16_t>(nPriority), pszDestination, pDS)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendCMoveResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, int nStatus, int nRemaining, int nCompleted, int nFailed, int nWarning, struct YDicomDS *pDS) try {
    // The four counters follow the status in the order remaining, completed, failed, warning. All
    // of them are int, so a swapped pair compiles without complaint.
    return hNet ? static_cast<uint16_t>(hNet->SendCMoveResponse(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, static_cast<uint16_t>(nStatus), static_cast<uint16_t>(nRemaining), static_cast<uint16_t>(nCompleted), static_cast<uint16_t>(nFailed), static_cast<uint16_t>(nWarning), pDS)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendCCancelRequest(HDICOMNET hNet, int nId, int nMessage) try {
    // In DICOM, nMessage is the number of the earlier request that is to be cancelled, not a new
    // number.
    return hNet ? static_cast<uint16_t>(hNet->SendCCancelRequest(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage))) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendCEchoRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass) try {
    // The class for an echo is the DICOM Verification class, 1.2.840.10008.1.1, which needs a
    // presentation context of its own in the association.
    return hNet ? static_cast<uint16_t>(hNet->SendCEchoRequest(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendCEchoResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, int nStatus) try {
    return hNet ? static_cast<uint16_t>(hNet->SendCEchoResponse(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, static_cast<uint16_t>(nStatus))) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendNReportRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nEvent, struct YDicomDS *pDS) try {
    return hNet ? static_cast<uint16_t>(hNet->SendNReportRequest(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, pszInstance, static_cast<uint16_t>(nEvent), pDS)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendNReportResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nStatus, int nEvent, struct YDicomDS *pDS) try {
    // The status comes before the event number here, while the request has the event number
    // directly after the instance.
    return hNet ? static_cast<uint16_t>(hNet->SendNReportResponse(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, pszInstance, static_cast<uint16_t>(nStatus), static_cast<uint16_t>(nEvent), pDS)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendNGetRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, const uint32_t *pAttributes, int nCount) try {
    // nCount is the number of 32-bit entries in pAttributes, not of bytes. It is turned into an
    // unsigned value, so it must not be negative: -1 would become 4294967295.
    return hNet ? static_cast<uint16_t>(hNet->SendNGetRequest(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, pszInstance, pAttributes, static_cast<uint32_t>(nCount))) : static_cast<uint16_t>(0);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendNGetResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nStatus, struct YDicomDS *pDS) try {
    return hNet ? static_cast<uint16_t>(hNet->SendNGetResponse(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, pszInstance, static_cast<uint16_t>(nStatus), pDS)) : static_cast<uint16_t>(0);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendNSetRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, struct YDicomDS *pDS) try {
    return hNet ? static_cast<uint16_t>(hNet->SendNSetRequest(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, pszInstance, pDS)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendNSetResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nStatus, struct YDicomDS *pDS) try {
    return hNet ? static_cast<uint16_t>(hNet->SendNSetResponse(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, pszInstance, static_cast<uint16_t>(nStatus), pDS)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendNActionRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nAction, struct YDicomDS *pDS) try {
    return hNet ? static_cast<uint16_t>(hNet->SendNActionRequest(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, pszInstance, static_cast<uint16_t>(nAction), pDS)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendNActionResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nStatus, int nAction, struct YDicomDS *pDS) try {
    // As in the event report response, the status stands before the action number.
    return hNet ? static_cast<uint16_t>(hNet->SendNActionResponse(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, pszInstance, static_cast<uint16_t>(nStatus), static_cast<uint16_t>(nAction), pDS)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendNCreateRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, struct YDicomDS *pDS) try {
    // DICOM lets the requester leave the instance UID open in N-CREATE; the performer then assigns
    // one and returns it in the response.
    return hNet ? static_cast<uint16_t>(hNet->SendNCreateRequest(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, pszInstance, pDS)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendNCreateResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nStatus, struct YDicomDS *pDS) try {
    return hNet ? static_cast<uint16_t>(hNet->SendNCreateResponse(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, pszInstance, static_cast<uint16_t>(nStatus), pDS)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendNDeleteRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance) try {
    return hNet ? static_cast<uint16_t>(hNet->SendNDeleteRequest(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, pszInstance)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomSendNDeleteResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nStatus) try {
    return hNet ? static_cast<uint16_t>(hNet->SendNDeleteResponse(static_cast<uint8_t>(nId), static_cast<uint16_t>(nMessage), pszClass, pszInstance, static_cast<uint16_t>(nStatus))) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

int Y_DicomIsActivated(HDICOMNET hNet) try {
    return hNet ? hNet->IsActivated() : 0;
} YX_CATCH(0)

int Y_DicomIsConnected(HDICOMNET hNet) try {
    return hNet ? hNet->IsConnected() : 0;
} YX_CATCH(0)

int Y_DicomIsAssociated(HDICOMNET hNet) try {
    return hNet ? hNet->IsAssociated() : 0;
} YX_CATCH(0)

uint32_t Y_DicomGetQueueSend(HDICOMNET hNet) try {
    return hNet ? hNet->GetQueueSend() : 0;
} YX_CATCH(0)

HDICOMNET Y_DicomGetServer(HDICOMNET hNet) try {
    return hNet ? hNet->GetServer() : 0;
} YX_CATCH(0)

uint32_t Y_DicomGetClientCount(HDICOMNET hNet) try {
    return hNet ? hNet->GetClientCount() : 0;
} YX_CATCH(0)

HDICOMNET Y_DicomGetClient(HDICOMNET hNet, uint32_t nIndex) try {
    // Count and client are fetched by separate calls with nothing locked between them at this
    // level, so test the returned handle for null even when the index was below the count.
    return hNet ? hNet->GetClient(nIndex) : 0;
} YX_CATCH(0)

uint16_t Y_DicomGetHostInfo(HDICOMNET hNet, char *pszAddress, uint16_t *pnPort) try {
    // With a null connection handle neither output is touched, so read the address and port only
    // after a result of 0.
    return hNet ? static_cast<uint16_t>(hNet->GetHostInfo(pszAddress, pnPort)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

uint16_t Y_DicomGetPeerInfo(HDICOMNET hNet, char *pszAddress, uint16_t *pnPort) try {
    return hNet ? static_cast<uint16_t>(hNet->GetPeerInfo(pszAddress, pnPort)) : static_cast<uint16_t>(DICOM_ERROR_PARAMETER);
} YX_CATCH(DICOM_ERROR_MEMORY)

HDICOMASSOCIATE Y_DicomGetAssociate(HDICOMNET hNet) try {
    // The result has the same type as a handle from Y_DicomCreateAssociate, so the association
    // getters above work on it.
    return hNet ? hNet->GetAssociate() : 0;
} YX_CATCH(0)

void Y_DicomSetCallback(HDICOMNET hNet, const DICOMNETCALLBACK *pCallback) try {
    if (hNet) hNet->SetCallback(pCallback);
} YX_CATCH()
