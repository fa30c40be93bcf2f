/* The DICOM data-set component's life, status road, element tree, modules
 * and conformance test. */
#include "Dicomvcl.h"

#include <yx/vcl/design.h>
#include <yx/vcl/typinfo.h>

#include <cstring>

namespace yorlvcl {

using namespace vcl;

// The two item classes publish nothing, so their tables are empty. The component's table below
// pairs each property with a getter and a setter; the two events have no setter because they are
// public data members.
VCL_IMPLEMENT_CLASS(TDICOMDSElement, {})
VCL_IMPLEMENT_CLASS(TDICOMDSModule, {})
VCL_IMPLEMENT_CLASS(
    TYORLDicom,
    {BooleanProp<&TYORLDicom::EnableConformanceStatus, &TYORLDicom::SetEnableConformanceStatus>("EnableConformanceStatus").Default(1),
     BooleanProp<&TYORLDicom::EnableMethodErrors, &TYORLDicom::SetEnableMethodErrors>("EnableMethodErrors").Default(1),
     BooleanProp<&TYORLDicom::EnableProgressEvent, &TYORLDicom::SetEnableProgressEvent>("EnableProgressEvent").Default(1),
     StringProp<&TYORLDicom::DSTempPath, &TYORLDicom::SetDSTempPath>("DSTempPath"),
     EventProp<&TYORLDicom::OnConformanceStatus>("OnConformanceStatus"),
     EventProp<&TYORLDicom::OnProgressStatus>("OnProgressStatus")})

static TClassRegistration g_registered{&TYORLDicom::StaticClass};

void Register() { RegisterComponents("Yorvex", {TYORLDicom::StaticClass()}); }


/* ---- the items ------------------------------------------------------------ */

const DICOMELEMENT &TDICOMDSElement::Record(const TDICOMDSElement *Item) {
  // an element deleted through another road is gone, never read
  if (!Item || !Item->element_ || !Item->owner_->DataSet() ||
      !Y_DicomExistsElement(Item->owner_->DataSet(), Item->element_))
    throw Exception("Invalid DICOMDSElement Object");
  return *Item->element_;
}

// Record is called only for its check, which throws on a missing item. Its const reference cannot
// be the result, since callers get a pointer they may write through.
DICOMELEMENT *TDICOMDSElement::GethElement(const TDICOMDSElement *Item) {
  Record(Item);
  return Item->element_;
}
// A failed check in these getters throws a plain Exception whatever EnableMethodErrors says, and
// LastError stays as it was.
uint32_t TDICOMDSElement::GetTag(const TDICOMDSElement *Item) { return Record(Item).nTag; }
uint16_t TDICOMDSElement::GetVR(const TDICOMDSElement *Item) { return Record(Item).nVR; }
uint32_t TDICOMDSElement::GetLength(const TDICOMDSElement *Item) { return Record(Item).nLength; }

// Unlike the element's check, this one does not ask the engine whether the view still exists. It
// relies on the pointer being nulled by whatever ends the view, as ClearCurrent and DeleteModule
// do, so a new method that drops modules must do the same.
const DICOMMODULE &TDICOMDSModule::Record(const TDICOMDSModule *Item) {
  // the view lives in the data set: gone with it
  if (!Item || !Item->module_ || !Item->owner_->DataSet()) throw Exception("Invalid DICOMDSModule Object");
  return *Item->module_;
}

DICOMMODULE *TDICOMDSModule::GethModule(const TDICOMDSModule *Item) {
  Record(Item);
  return Item->module_;
}
uint32_t TDICOMDSModule::GetModule(const TDICOMDSModule *Item) { return Record(Item).nModule; }
uint32_t TDICOMDSModule::GetElementCount(const TDICOMDSModule *Item) { return Record(Item).nCount; }

// The result is the one element item inside the module item, pointed anew on each call, so an
// earlier result changes with it: after Element(0) and then Element(1), both pointers read entry
// 1. The caller must not free it.
TDICOMDSElement *TDICOMDSModule::GetElement(TDICOMDSModule *Item, uint32_t Index) {
  const DICOMMODULE &m = Record(Item);
  // the engine makes the view as long as its count, past the declared 1000 too
  if (Index >= m.nCount) {
    // With three entries, index 2 is the last accepted and 3 ends here. The code is stored
    // directly instead of through RaiseStatus, so the caller meets the same exception type as for
    // a missing item.
    Item->owner_->last_error_ = -13;
    throw Exception("Invalid DICOMDSModule Object");
  }
  Item->element_.Point(m.pElements[Index]);
  return &Item->element_;
}

/* ---- life ----------------------------------------------------------------- */

TYORLDicom::TYORLDicom(TComponent *AOwner)
    : TComponent(AOwner), element_(this), module_(this), age_(this), date_(this), time_(this), datetime_(this) {
  std::memset(&bitmap_, 0, sizeof bitmap_);
  // This call reports success as 1, not 0, so its result can go straight into last_error_, where 1
  // also means success.
  last_error_ = Y_CreateBitmapList(&list_);
  if (last_error_ != 1) {
    list_ = nullptr;
    Raise("Create");
  }
  last_error_ = 1;
  // The setter also creates the data set, so construction and a later change of path share one
  // road.
  SetDSTempPath("");
}

TYORLDicom::~TYORLDicom() {
  if (IsAllocated(&bitmap_)) Y_FreeBitmap(&bitmap_);
  if (list_) Y_DestroyBitmapList(list_);
  if (ds_) Y_DicomFreeDS(ds_);
}

// Changing the path replaces the data set: the old one is freed with its contents, and a new one
// is created. That is why it is refused while the engine is inside a call on the old one. At
// design time the path is only stored.
void TYORLDicom::SetDSTempPath(const std::string &Value) {
  if (busy_) {
    Status("SetDSTempPath", -13);
    return;
  }
  temp_path_ = Value;
  if (Designing()) return;
  // The current element and module point into the data set about to be freed, so they are dropped
  // first.
  ClearCurrent();
  if (ds_) Y_DicomFreeDS(ds_);
  ds_ = Y_DicomCreateDS(Value.empty() ? nullptr : Value.c_str());
  // Without a data set the component can do nothing, so this raises even when EnableMethodErrors
  // is off. With ds_ null, later status methods answer -13.
  if (!ds_) {
    last_error_ = 0;
    Raise("SetDSTempPath");
  }
}

/* ---- errors --------------------------------------------------------------- */

void TYORLDicom::Raise(const std::string &Operation) {
  // the status goes into the fixed format: no built text is a format
  throw EYORLDicomError::CreateFmt("%s\nError code: %d\n%s: %s",
                                   {Name(), last_error_, Operation, GetErrorStr(last_error_)});
}

// Unlike Status, this does not consult EnableMethodErrors and never returns; the value objects use
// it because they have no status to hand back.
void TYORLDicom::RaiseStatus(const std::string &Name, int Value) {
  last_error_ = Value;
  Raise(Name);
}

void TYORLDicom::RaisePending() {
  if (!pending_) return;
  std::exception_ptr e = pending_;
  // Cleared before the rethrow, or the next conformance test would raise the same exception again.
  pending_ = nullptr;
  std::rethrow_exception(e);
}

// Only 1 counts as success, so a plain "not found" of 0 raises too. With EnableMethodErrors off,
// the caller has to look at the result or at LastError.
void TYORLDicom::TestDicomException(const std::string &Name) {
  if (last_error_ == 1 || !method_errors_) return;
  Raise(Name);
}

// The value is stored before the test, so LastError is already right when a caller catches the
// exception. The return is reached on success or with method errors off.
int TYORLDicom::Status(const std::string &Name, int Value) {
  last_error_ = Value;
  TestDicomException(Name);
  return Value;
}

void TYORLDicom::ClearCurrent() {
  element_.Point(nullptr);
  module_.Point(nullptr);
}

// The held pointer may be stale, because an element can be deleted without passing through this
// component. The engine is asked each time, and a stale pointer counts as no current element.
DICOMELEMENT *TYORLDicom::Current() const {
  DICOMELEMENT *e = element_.Pointer();
  return e && ds_ && Y_DicomExistsElement(ds_, e) ? e : nullptr;
}

/* ---- the data set --------------------------------------------------------- */

void TYORLDicom::InitDS(uint32_t nClass, uint16_t nFlags) {
  // There is no result to carry a status, so a refused call does nothing and leaves LastError
  // alone.
  if (!ds_ || busy_) return;
  ClearCurrent();
  // a class beyond the engine's 16 bits is no class: an empty data set
  if (nClass > 0xFFFF)
    Y_DicomResetDS(ds_);
  else
    Y_DicomInitDS(ds_, static_cast<uint16_t>(nClass), nFlags);
}

// The current entries are dropped before the load, so they stay empty even when the load fails.
// Only the low 16 bits of nFlags reach the engine: 0x10003 is passed as 3.
int TYORLDicom::LoadDS(const std::string &pszFilename, int nFlags) {
  if (!ds_ || busy_) return Status("LoadDS", -13);
  ClearCurrent();
  // MapCode turns the engine's 0 into 1 and, for example, its code 5 into -905, so engine errors
  // cannot be mistaken for the component's own 0 or -13.
  return Status("LoadDS",
                MapCode(Y_DicomLoadDS(ds_, pszFilename.c_str(), static_cast<uint16_t>(nFlags & 0xFFFF))));
}

int TYORLDicom::SaveDS(const std::string &pszFilename, uint16_t nFlags) {
  if (!ds_) return Status("SaveDS", -13);
  return Status("SaveDS", MapCode(Y_DicomSaveDS(ds_, pszFilename.c_str(), nFlags)));
}

void TYORLDicom::ResetDS() {
  if (!ds_ || busy_) return;
  ClearCurrent();
  Y_DicomResetDS(ds_);
}

// The engine's answers are copied into fields that InfoClass and InfoFlags return. They are a
// snapshot: loading or initialising another data set does not refresh them.
int TYORLDicom::GetInfoDS() {
  if (!ds_) return Status("GetInfoDS", -13);
  uint16_t cls = 0, flags = 0;
  Y_DicomGetInfoDS(ds_, &cls, &flags);
  info_class_ = cls;
  info_flags_ = flags;
  return last_error_ = 1;
}

int TYORLDicom::GetDSPreamble() {
  if (!ds_) return Status("GetDSPreamble", -13);
  uint8_t buf[128] = {};
  Y_DicomGetPreamble(ds_, buf, sizeof buf);
  // The length is given explicitly because the preamble may hold zero bytes; Preamble is exactly
  // 128 characters long afterwards.
  Preamble.assign(reinterpret_cast<const char *>(buf), sizeof buf);
  return last_error_ = 1;
}

// An empty Preamble is passed on as null with length 0. Otherwise a full 128 bytes are sent: a
// text of 4 characters is followed by 124 zero bytes, and one of 130 loses its last 2.
int TYORLDicom::SetDSPreamble() {
  if (!ds_) return Status("SetDSPreamble", -13);
  if (Preamble.empty()) {
    Y_DicomSetPreamble(ds_, nullptr, 0);
  } else {
    uint8_t buf[128] = {};
    std::memcpy(buf, Preamble.data(), Preamble.size() < sizeof buf ? Preamble.size() : sizeof buf);
    Y_DicomSetPreamble(ds_, buf, sizeof buf);
  }
  return last_error_ = 1;
}

uint32_t ConformanceDSCallback(DICOMELEMENT *Element, uint16_t Flags, void *User) {
  auto *self = static_cast<TYORLDicom *>(User);
  // The faulty element becomes the current one, so the handler can read it through CurrentElement.
  // The element that was current before the test is not restored.
  self->element_.Point(Element);
  try {
    self->OnConformanceStatus(self, Flags);
  } catch (...) {
    // The exception must not unwind through the engine's own frames. It is kept here, and
    // ConformanceTestDS raises it once the engine has returned.
    self->pending_ = std::current_exception();
    return 0;
  }
  // The flag is read after the handler ran, so a handler that turns EnableConformanceStatus off
  // makes this answer 0.
  return self->conformance_events_ ? 1 : 0;
}

bool TYORLDicom::ConformanceTestDS() {
  if (!ds_) {
    Status("ConformanceTestDS", -13);
    return false;
  }
  // Without a handler, with events disabled or in the designer, the engine gets no callback and
  // the test only yields its verdict.
  const bool events = conformance_events_ && OnConformanceStatus.Assigned() && !Designing();
  // A counter and not a flag, so a second test started from a handler does not lift the protection
  // of the outer one when it ends.
  ++busy_;
  const bool conforms = Y_DicomConformanceDS(ds_, events ? &ConformanceDSCallback : nullptr, events ? this : nullptr) != 0;
  --busy_;
  // Raised after the counter is back down, so the component is usable again when the exception
  // reaches the caller.
  RaisePending();
  return conforms;
}

/* ---- the element tree ----------------------------------------------------- */

TDICOMDSElement *TYORLDicom::GetCurrentElement() {
  if (!Current()) element_.Point(nullptr);
  return element_.Pointer() ? &element_ : nullptr;
}

void TYORLDicom::Set_CurrentElement(TDICOMDSElement *Value) {
  if (!Value) {
    element_.Point(nullptr);
    return;
  }
  Status("Set_CurrentElement", -13);
}

// The old position is dropped first, so a handle that is not in the tree leaves no current element
// at all. A null handle clears the position and counts as success.
bool TYORLDicom::SetCurrentElement(DICOMELEMENT *hElement) {
  if (!ds_) return Status("SetCurrentElement", -13) == 1;
  element_.Point(nullptr);
  last_error_ = 1;
  if (hElement) {
    if (Y_DicomExistsElement(ds_, hElement))
      element_.Point(hElement);
    else
      last_error_ = 0;
  }
  TestDicomException("SetCurrentElement");
  return last_error_ == 1;
}

// A failed move keeps the current element. Walking forward to the end therefore leaves the
// position on the last element with a result of 0, or an exception while EnableMethodErrors is on.
int TYORLDicom::Moved(const std::string &Name, DICOMELEMENT *Found) {
  if (Found) element_.Point(Found);
  return Status(Name, Found ? 1 : 0);
}

// Call is expanded where e already holds the checked current element, so each use below can name
// it. The stringised member name goes into the error text.
#define YX_DICOM_MOVE(Member, Args, Call)                           \
  int TYORLDicom::Member Args {                                     \
    if (!ds_) return Status(#Member, -13);                          \
    DICOMELEMENT *e = Current();                                    \
    (void)e;                                                        \
    return Moved(#Member, Call);                                    \
  }
// Moves relative to a position answer null, and so 0, without a current element. The First, Last
// and Insert forms pass the null on to the engine instead.
YX_DICOM_MOVE(MoveRootElement, (), e ? Y_DicomGetRootElement(ds_, e) : nullptr)
YX_DICOM_MOVE(MoveParentElement, (), e ? Y_DicomGetParentElement(ds_, e) : nullptr)
YX_DICOM_MOVE(MoveChildElement, (), e ? Y_DicomGetChildElement(ds_, e, IncludeVolatile) : nullptr)
YX_DICOM_MOVE(MoveFirstElement, (bool bTree), Y_DicomGetFirstElement(ds_, e, bTree, IncludeVolatile))
YX_DICOM_MOVE(MoveLastElement, (bool bTree), Y_DicomGetLastElement(ds_, e, bTree, IncludeVolatile))
YX_DICOM_MOVE(MovePrevElement, (bool bTree), e ? Y_DicomGetPrevElement(ds_, e, bTree, IncludeVolatile) : nullptr)
YX_DICOM_MOVE(MoveNextElement, (bool bTree), e ? Y_DicomGetNextElement(ds_, e, bTree, IncludeVolatile) : nullptr)
YX_DICOM_MOVE(FindFirstElement, (uint32_t lTag, bool bTree), Y_DicomFindFirstElement(ds_, e, lTag, bTree))
YX_DICOM_MOVE(FindLastElement, (uint32_t lTag, bool bTree), Y_DicomFindLastElement(ds_, e, lTag, bTree))
YX_DICOM_MOVE(FindPrevElement, (bool bTree), e ? Y_DicomFindPrevElement(ds_, e, bTree) : nullptr)
YX_DICOM_MOVE(FindNextElement, (bool bTree), e ? Y_DicomFindNextElement(ds_, e, bTree) : nullptr)
YX_DICOM_MOVE(InsertElement, (bool bChild, uint32_t lTag, uint16_t nVR, bool bSequence, uint32_t nIndex),
              Y_DicomInsertElement(ds_, e, bChild, lTag, nVR, bSequence, nIndex))
#undef YX_DICOM_MOVE

int TYORLDicom::DeleteElement() {
  // Refused while the engine is calling back, since the running test may stand on the very element
  // to be deleted.
  if (!ds_ || busy_) return Status("DeleteElement", -13);
  DICOMELEMENT *e = Current();
  // without a current element there is nothing to delete and nothing replaces it
  element_.Point(e ? Y_DicomDeleteElement(ds_, e) : nullptr);
  return last_error_ = 1;
}

int TYORLDicom::GetElementLevel() {
  if (!ds_) return Status("GetElementLevel", -13);
  return static_cast<int>(Y_DicomGetLevelElement(ds_, Current()));
}

// No current element gives 0 and leaves LastError untouched; only a missing data set is reported
// as an error.
int TYORLDicom::GetValueCount() {
  if (!ds_) return Status("GetValueCount", -13);
  DICOMELEMENT *e = Current();
  return e ? static_cast<int>(Y_DicomGetCountValue(ds_, e)) : 0;
}

/* ---- modules -------------------------------------------------------------- */

TDICOMDSModule *TYORLDicom::GetCurrentModule() { return module_.Pointer() ? &module_ : nullptr; }

// Only null is accepted, to clear the position. A module is chosen by InsertModule, FindModule or
// FindIndexModule.
void TYORLDicom::SetCurrentModule(TDICOMDSModule *Value) {
  if (!Value) {
    module_.Point(nullptr);
    return;
  }
  Status("SetCurrentModule", -13);
}

int TYORLDicom::ModuleFound(const std::string &Name, DICOMMODULE *Found) {
  if (Found) module_.Point(Found);
  return Status(Name, Found ? 1 : 0);
}

int TYORLDicom::InsertModule(uint32_t lModule, bool bOptional) {
  if (!ds_) return Status("InsertModule", -13);
  return ModuleFound("InsertModule", Y_DicomInsertModule(ds_, lModule, bOptional));
}

int TYORLDicom::FindModule(uint32_t lModule) {
  if (!ds_) return Status("FindModule", -13);
  return ModuleFound("FindModule", Y_DicomFindModule(ds_, lModule));
}

int TYORLDicom::FindIndexModule(uint32_t nIndex) {
  if (!ds_) return Status("FindIndexModule", -13);
  return ModuleFound("FindIndexModule", Y_DicomFindIndexModule(ds_, nIndex));
}

int TYORLDicom::DeleteModule(uint32_t lModule) {
  if (!ds_ || busy_) return Status("DeleteModule", -13);
  Y_DicomDeleteModule(ds_, lModule);
  // The current view is dropped whichever module was deleted. The current element is kept if it is
  // still in the tree.
  module_.Point(nullptr);
  if (!Current()) element_.Point(nullptr);
  return last_error_ = 1;
}

int TYORLDicom::GetModuleCount() {
  if (!ds_) return Status("GetModuleCount", -13);
  return static_cast<int>(Y_DicomGetCountModule(ds_));
}

}  // namespace yorlvcl
