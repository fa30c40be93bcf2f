/* The DICOM component's dictionary items and the IOD, tag, UID and VR
 * table operations with a current entry in each. */
#include "Dicomvcl.h"

#include <yx/vcl/typinfo.h>

namespace yorlvcl {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TDICOMIODItem, {})
VCL_IMPLEMENT_CLASS(TYORLDICOMTag, {})
VCL_IMPLEMENT_CLASS(TDICOMUIDItem, {})
VCL_IMPLEMENT_CLASS(TDICOMVRItem, {})

namespace {

// The row of an item, checked by pointer against its table; a missing item
// or a row gone from the table raises the item's text.
template <class Item>
auto &Row(const Item *item, const char *text) {
  // The row type follows from the item class, so one template serves the four tables. The result
  // refers to the engine's own row and not to a copy, so it should be used at once and not kept
  // across calls that change the table.
  auto *row = item ? item->Pointer() : nullptr;
  if (!row) throw Exception(text);
  return *row;
}

// A std::string must not be built from a null pointer, so a row without a name or description
// reads as an empty text.
std::string Text(const char *s) { return s ? s : ""; }

// Each getter passes the text of its own class to Row, so the exception tells which kind of item
// was missing.
constexpr char kIOD[] = "Invalid DICOMIODItem Object";
constexpr char kTag[] = "Invalid YORLDICOMTag Object";
constexpr char kUID[] = "Invalid DICOMUIDItem Object";
constexpr char kVR[] = "Invalid DICOMVRItem Object";

}  // namespace

// The engine owns the rows, and they can vanish through a delete, reset or restore made elsewhere.
// The kept pointer is therefore looked up in the table on each use and dropped once it is gone,
// even though the method is const. Callers should take the row from here and never from row_
// directly.
DICOMIOD *TDICOMIODItem::Pointer() const {
  if (row_ && !Y_DicomExistsIOD(row_)) row_ = nullptr;
  return row_;
}
DICOMTAG *TYORLDICOMTag::Pointer() const {
  if (row_ && !Y_DicomExistsTag(row_)) row_ = nullptr;
  return row_;
}
DICOMUID *TDICOMUIDItem::Pointer() const {
  if (row_ && !Y_DicomExistsUID(row_)) row_ = nullptr;
  return row_;
}
DICOMVR *TDICOMVRItem::Pointer() const {
  if (row_ && !Y_DicomExistsVR(row_)) row_ = nullptr;
  return row_;
}

// Hands out the engine's row itself, for calls such as SetCurrentIOD. It raises where Pointer
// would give null, so callers need no null test.
DICOMIOD *TDICOMIODItem::GethIOD(const TDICOMIODItem *Item) { return &Row(Item, kIOD); }
// The getters work on the Item argument, so a null Item is a checked case that raises the text of
// the class. Each call checks the row anew, which means that a row deleted between two getters
// raises in the second.
uint32_t TDICOMIODItem::GetCode(const TDICOMIODItem *Item) { return Row(Item, kIOD).nCode; }
// The text is copied out of the row, so the result stays usable after the row is renamed or
// deleted.
std::string TDICOMIODItem::GetName(const TDICOMIODItem *Item) { return Text(Row(Item, kIOD).pszName); }
uint8_t TDICOMIODItem::GetnType(const TDICOMIODItem *Item) { return Row(Item, kIOD).nType; }
uint16_t TDICOMIODItem::GetUsage(const TDICOMIODItem *Item) { return Row(Item, kIOD).nUsage; }
std::string TDICOMIODItem::GetDescription(const TDICOMIODItem *Item) {
  return Text(Row(Item, kIOD).pszDescription);
}

uint32_t TYORLDICOMTag::GetCode(const TYORLDICOMTag *Item) { return Row(Item, kTag).nCode; }
uint32_t TYORLDICOMTag::GetMask(const TYORLDICOMTag *Item) { return Row(Item, kTag).nMask; }
std::string TYORLDICOMTag::GetName(const TYORLDICOMTag *Item) { return Text(Row(Item, kTag).pszName); }
uint16_t TYORLDICOMTag::GetVR(const TYORLDICOMTag *Item) { return Row(Item, kTag).nVR; }
uint32_t TYORLDICOMTag::GetMinVM(const TYORLDICOMTag *Item) { return Row(Item, kTag).nMinVM; }
uint32_t TYORLDICOMTag::GetMaxVM(const TYORLDICOMTag *Item) { return Row(Item, kTag).nMaxVM; }
uint32_t TYORLDICOMTag::GetDivideVM(const TYORLDICOMTag *Item) { return Row(Item, kTag).nDivideVM; }

// A UID is identified by text, unlike the numeric codes of the other tables, so its code passes
// through Text like a name.
std::string TDICOMUIDItem::GetCode(const TDICOMUIDItem *Item) { return Text(Row(Item, kUID).pszUID); }
std::string TDICOMUIDItem::GetName(const TDICOMUIDItem *Item) { return Text(Row(Item, kUID).pszName); }

uint16_t TDICOMVRItem::GetCode(const TDICOMVRItem *Item) { return Row(Item, kVR).nCode; }
std::string TDICOMVRItem::GetName(const TDICOMVRItem *Item) { return Text(Row(Item, kVR).pszName); }
uint32_t TDICOMVRItem::GetLength(const TDICOMVRItem *Item) { return Row(Item, kVR).nLength; }
uint16_t TDICOMVRItem::GetRestrict(const TDICOMVRItem *Item) { return Row(Item, kVR).nRestrict; }
uint16_t TDICOMVRItem::GetUnitSize(const TDICOMVRItem *Item) { return Row(Item, kVR).nUnitSize; }

/* ---- the pattern of every table ------------------------------------------ */

template <class Item, class R>
int TYORLDicom::Entry(const std::string &Name, Item &Wrapper, R *Found) {
  // The current entry moves only when a row was found. A step past the end, or a search without a
  // hit, returns 0 and leaves the current entry where it was, so a loop over MoveNextTag ends with
  // the last tag still current. Moves that need a current row pass null here when there is none
  // and end the same way.
  if (Found) Wrapper.Point(Found);
  return Status(Name, Found ? 1 : 0);
}

// current entry getter and writer, restore, empty, delete, rename, moves
// and finds of one table; the current entry is checked before every use
#define YX_DICOM_TABLE(K, Item, W, Setter)                                                      \
  Item *TYORLDicom::GetCurrent##K() { return W.Pointer() ? &W : nullptr; }                       \
  void TYORLDicom::Setter(Item *Value) {                                                         \
    if (!Value) {                                                                                \
      W.Point(nullptr);                                                                          \
      return;                                                                                    \
    }                                                                                            \
    Status(#Setter, -13);                                                                        \
  }                                                                                              \
  void TYORLDicom::Default##K() {                                                                \
    W.Point(nullptr);                                                                            \
    Y_DicomDefault##K();                                                                         \
  }                                                                                              \
  void TYORLDicom::Reset##K() {                                                                  \
    W.Point(nullptr);                                                                            \
    Y_DicomReset##K();                                                                           \
  }                                                                                              \
  int TYORLDicom::Delete##K() {                                                                  \
    auto *row = W.Pointer();                                                                     \
    if (!row) return Status("Delete" #K, -13);                                                   \
    W.Point(Y_DicomDelete##K(row));                                                              \
    return last_error_ = 1;                                                                      \
  }
// Default and Reset drop the current entry before the table is rebuilt, so that no pointer to an
// old row is left. Delete makes the row returned by the engine the new current entry, which may be
// none, and refuses with -13 when there is nothing to delete. The setter accepts only null, which
// clears the entry; another value gives -13, since the item objects belong to the component. The
// IOD setter has an underscore in its name because SetCurrentIOD is the separate method below that
// takes a row.
YX_DICOM_TABLE(IOD, TDICOMIODItem, iod_, Set_CurrentIOD)
YX_DICOM_TABLE(Tag, TYORLDICOMTag, tag_, SetCurrentTag)
YX_DICOM_TABLE(UID, TDICOMUIDItem, uid_, SetCurrentUID)
YX_DICOM_TABLE(VR, TDICOMVRItem, vr_, SetCurrentVR)
#undef YX_DICOM_TABLE

#define YX_DICOM_RENAME(Member, W, Call)                                      \
  int TYORLDicom::Member(const std::string &Text) {                           \
    auto *row = W.Pointer();                                                  \
    if (!row) return Status(#Member, -13);                                    \
    return Status(#Member, Call(row, Text.c_str()) ? 1 : 0);                  \
  }
YX_DICOM_RENAME(SetIODName, iod_, Y_DicomSetNameIOD)
YX_DICOM_RENAME(SetIODDescription, iod_, Y_DicomSetDescriptionIOD)
YX_DICOM_RENAME(SetTagName, tag_, Y_DicomSetNameTag)
YX_DICOM_RENAME(SetUIDName, uid_, Y_DicomSetNameUID)
YX_DICOM_RENAME(SetVRName, vr_, Y_DicomSetNameVR)
#undef YX_DICOM_RENAME

// flat tables: first and last from the table, previous and next from the
// current row (none without one)
#define YX_DICOM_ROWS(K, W)                                                                              \
  int TYORLDicom::MoveFirst##K() { return Entry("MoveFirst" #K, W, Y_DicomGetFirst##K()); }                \
  int TYORLDicom::MoveLast##K() { return Entry("MoveLast" #K, W, Y_DicomGetLast##K()); }                   \
  int TYORLDicom::MovePrev##K() {                                                                        \
    auto *row = W.Pointer();                                                                             \
    return Entry("MovePrev" #K, W, row ? Y_DicomGetPrev##K(row) : nullptr);                              \
  }                                                                                                      \
  int TYORLDicom::MoveNext##K() {                                                                        \
    auto *row = W.Pointer();                                                                             \
    return Entry("MoveNext" #K, W, row ? Y_DicomGetNext##K(row) : nullptr);                              \
  }                                                                                                      \
  int TYORLDicom::FindIndex##K(uint32_t nIndex) { return Entry("FindIndex" #K, W, Y_DicomFindIndex##K(nIndex)); } \
  int TYORLDicom::Get##K##Count() { return static_cast<int>(Y_DicomGetCount##K()); }
YX_DICOM_ROWS(Tag, tag_)
YX_DICOM_ROWS(UID, uid_)
YX_DICOM_ROWS(VR, vr_)
#undef YX_DICOM_ROWS

int TYORLDicom::InsertTag(uint32_t nCode, uint32_t nMask, const std::string &pszName, uint16_t nVR, uint32_t nMinVM,
                          uint32_t nMaxVM, uint32_t nDivideVM) {
  // The new row becomes the current entry, so SetTagName or DeleteTag can follow directly. When
  // the engine returns no row the result is 0 and the earlier entry stays current.
  return Entry("InsertTag", tag_, Y_DicomInsertTag(nCode, nMask, pszName.c_str(), nVR, nMinVM, nMaxVM, nDivideVM));
}
// Searching also moves: a hit becomes the current entry, which GetCurrentTag then returns.
int TYORLDicom::FindTag(uint32_t nCode) { return Entry("FindTag", tag_, Y_DicomFindTag(nCode)); }

int TYORLDicom::InsertUID(const std::string &pszCode, const std::string &pszName) {
  // always of type 0 (other)
  return Entry("InsertUID", uid_, Y_DicomInsertUID(pszCode.c_str(), pszName.c_str(), 0));
}
int TYORLDicom::FindUID(const std::string &pszCode) { return Entry("FindUID", uid_, Y_DicomFindUID(pszCode.c_str())); }

int TYORLDicom::InsertVR(uint16_t nCode, const std::string &pszName, uint32_t nLength, uint16_t nRestrict,
                         uint16_t nUnitSize) {
  // As with tags and UIDs, success selects the new row and failure keeps the old selection.
  return Entry("InsertVR", vr_, Y_DicomInsertVR(nCode, pszName.c_str(), nLength, nRestrict, nUnitSize));
}
int TYORLDicom::FindVR(uint16_t nCode) { return Entry("FindVR", vr_, Y_DicomFindVR(nCode)); }

/* ---- the IOD tree ---------------------------------------------------------- */

bool TYORLDicom::SetCurrentIOD(DICOMIOD *hIOD) {
  // The entry is cleared before the check, so an unknown row leaves no current IOD. This differs
  // from the moves and finds, which keep the old one when they fail. A null hIOD is a valid way to
  // clear the entry and returns true.
  iod_.Point(nullptr);
  last_error_ = 1;
  if (hIOD) {
    // The pointer comes from the caller and is looked up in the table before it is stored; a row
    // that is not there ends as status 0.
    if (Y_DicomExistsIOD(hIOD))
      iod_.Point(hIOD);
    else
      last_error_ = 0;
  }
  TestDicomException("SetCurrentIOD");
  return last_error_ == 1;
}

int TYORLDicom::InsertIOD(bool bChild, uint8_t nType, uint32_t nCode, const std::string &pszName, uint16_t nUsage,
                          const std::string &pszDescription) {
  // The place of the new node is given relative to the current one, or with null when there is
  // none. The new node then becomes current, so a second insert is placed relative to the first;
  // to add several nodes beside or below the same one, move back between the inserts. The engine
  // takes nType after the name, not before the code as this method does, so the arguments must not
  // be passed in the method's order.
  return Entry("InsertIOD", iod_,
               Y_DicomInsertIOD(iod_.Pointer(), bChild, nCode, pszName.c_str(), nType, nUsage, pszDescription.c_str()));
}

// Args is a whole parameter list in parentheses, so its commas do not split the macro's arguments.
// Call is pasted in as text and can therefore use node and the parameters by name. The cast to
// void keeps the compiler quiet for the finds that do not use node.
#define YX_DICOM_IOD_MOVE(Member, Args, Call) \
  int TYORLDicom::Member Args {               \
    DICOMIOD *node = iod_.Pointer();          \
    (void)node;                               \
    return Entry(#Member, iod_, Call);        \
  }
// First, last and FindIOD pass node on even when it is null, so they work without a current entry.
// The previous, next, root, parent and child moves start from a node, and without one they return
// 0 and leave the engine uncalled.
YX_DICOM_IOD_MOVE(MoveFirstIOD, (bool bTree), Y_DicomGetFirstIOD(node, bTree))
YX_DICOM_IOD_MOVE(MoveLastIOD, (bool bTree), Y_DicomGetLastIOD(node, bTree))
YX_DICOM_IOD_MOVE(MovePrevIOD, (bool bTree), node ? Y_DicomGetPrevIOD(node, bTree) : nullptr)
YX_DICOM_IOD_MOVE(MoveNextIOD, (bool bTree), node ? Y_DicomGetNextIOD(node, bTree) : nullptr)
YX_DICOM_IOD_MOVE(MoveRootIOD, (), node ? Y_DicomGetRootIOD(node) : nullptr)
YX_DICOM_IOD_MOVE(MoveParentIOD, (), node ? Y_DicomGetParentIOD(node) : nullptr)
YX_DICOM_IOD_MOVE(MoveChildIOD, (), node ? Y_DicomGetChildIOD(node) : nullptr)
YX_DICOM_IOD_MOVE(FindIOD, (uint32_t nCode, uint8_t nType, bool bTree), Y_DicomFindIOD(node, nCode, nType, bTree))
YX_DICOM_IOD_MOVE(FindClassIOD, (uint32_t nClass), Y_DicomFindClassIOD(nClass))
YX_DICOM_IOD_MOVE(FindModuleIOD, (uint32_t nClass, uint32_t nModule), Y_DicomFindModuleIOD(nClass, nModule))
#undef YX_DICOM_IOD_MOVE

}  // namespace yorlvcl
