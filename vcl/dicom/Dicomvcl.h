/* The DICOM data-set component: one data set of the DICOM engine with a
 * current element and moves through its tree, the modules of its class, a
 * conformance test with an event per finding, and the current-entry
 * wrappers that hand engine records to the application. */
#pragma once

#include <YErrCode.h>
#include <Yxvclunt.h>

#include <yx/vcl/classes.h>
#include <yx/vcl/sysutils.h>
#include <yx/yxdic.h>
#include <yx/yxkernel.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace yorlvcl {

using vcl::Exception;
using vcl::TComponent;
using vcl::TObject;

// Thrown by Raise with the component's name, the code, the operation and the error text. The item
// getters throw the plain base Exception, so a handler for this type alone does not catch a
// missing element or module.
YXVCL_EXCEPTION(EYORLDicomError, Exception)

inline constexpr char kConformanceStatusEventName[] = "TConformanceStatusEvent";
using TConformanceStatusEvent = vcl::TNamedEvent<void(TObject *, int), kConformanceStatusEventName>;
// The name is a template argument, so it must be an object with static storage and not a literal.
// It also makes this a different type from TConformanceStatusEvent, although both have the same
// signature.
inline constexpr char kProgressStatusEventName[] = "TProgressStatusEvent";
using TProgressStatusEvent = vcl::TNamedEvent<void(TObject *, int), kProgressStatusEventName>;

// The items hold only a pointer to the component, so this declaration is enough for them. The full
// class has to come later because it contains the items by value.
class TYORLDicom;

/* An element of the component's data set. The getters take the item, so a
 * missing one (nil) raises; an element no longer in the data set's tree
 * counts as missing, so a deleted element is never read. */
class YXVCL_API TDICOMDSElement : public TObject {
  VCL_CLASS(TDICOMDSElement, TObject)
  explicit TDICOMDSElement(TYORLDicom *Owner) : owner_(Owner) {}

  // Static with the item as an argument, so that nil can be tested before anything is read through
  // it. The member forms below pass this to them.
  static DICOMELEMENT *GethElement(const TDICOMDSElement *Item);
  static uint32_t GetTag(const TDICOMDSElement *Item);
  static uint16_t GetVR(const TDICOMDSElement *Item);
  static uint32_t GetLength(const TDICOMDSElement *Item);
  DICOMELEMENT *hElement() const { return GethElement(this); }
  uint32_t Tag() const { return GetTag(this); }
  uint16_t VR() const { return GetVR(this); }
  uint32_t Length() const { return GetLength(this); }

  /* the pointer held, unchecked (the component's own use) */
  DICOMELEMENT *Pointer() const { return element_; }
  // Nothing is checked here; a stale or foreign pointer is noticed only when a getter goes through
  // Record.
  void Point(DICOMELEMENT *Element) { element_ = Element; }

 private:
  // The one gate for reading: it throws unless the item, its pointer and the data set are there
  // and the engine still knows the element.
  static const DICOMELEMENT &Record(const TDICOMDSElement *Item);
  // Not owned. It is asked for its current data set at each read, so the item follows a data set
  // replaced by SetDSTempPath.
  TYORLDicom *owner_;
  // Belongs to the engine's data set and is never freed here.
  DICOMELEMENT *element_ = nullptr;
};

/* A module view of the data set; its Element(i) is one element item of its
 * own, pointed at entry i of the view. */
class YXVCL_API TDICOMDSModule : public TObject {
  VCL_CLASS(TDICOMDSModule, TObject)
  explicit TDICOMDSModule(TYORLDicom *Owner) : owner_(Owner), element_(Owner) {}

  // The same pattern as in the element item: the static form can refuse nil, and the member form
  // forwards to it.
  static DICOMMODULE *GethModule(const TDICOMDSModule *Item);
  static uint32_t GetModule(const TDICOMDSModule *Item);
  static uint32_t GetElementCount(const TDICOMDSModule *Item);
  /* raises like a missing item (with -13) for Index at or past ElementCount */
  static TDICOMDSElement *GetElement(TDICOMDSModule *Item, uint32_t Index);
  DICOMMODULE *hModule() const { return GethModule(this); }
  uint32_t Module() const { return GetModule(this); }
  uint32_t ElementCount() const { return GetElementCount(this); }
  // Copy out what is needed before asking for another index, as the returned item is shared
  // between calls.
  TDICOMDSElement *Element(uint32_t Index) { return GetElement(this, Index); }

  DICOMMODULE *Pointer() const { return module_; }
  // Set by the component after an insert or a find, and set to null when the data set or a module
  // goes away.
  void Point(DICOMMODULE *Module) { module_ = Module; }

 private:
  // Checks the pointer and the data set only, which is enough as long as the component clears the
  // pointer whenever views are dropped.
  static const DICOMMODULE &Record(const TDICOMDSModule *Item);
  TYORLDicom *owner_;
  DICOMMODULE *module_ = nullptr;
  // Built with the same owner, so entries handed out are checked against the same data set as the
  // current element.
  TDICOMDSElement element_;
};

/* The dictionary items: each holds one row of the engine's process-wide
 * tables. A row that another component or the engine deleted no longer
 * counts: it is checked before every read and reads as a missing item. */
class YXVCL_API TDICOMIODItem : public TObject {
  VCL_CLASS(TDICOMIODItem, TObject)
  static DICOMIOD *GethIOD(const TDICOMIODItem *Item);
  static uint32_t GetCode(const TDICOMIODItem *Item);
  static std::string GetName(const TDICOMIODItem *Item);
  static uint8_t GetnType(const TDICOMIODItem *Item);
  static uint16_t GetUsage(const TDICOMIODItem *Item);
  static std::string GetDescription(const TDICOMIODItem *Item);
  DICOMIOD *hIOD() const { return GethIOD(this); }
  uint32_t Code() const { return GetCode(this); }
  std::string Name() const { return GetName(this); }
  uint8_t nType() const { return GetnType(this); }
  uint16_t Usage() const { return GetUsage(this); }
  std::string Description() const { return GetDescription(this); }
  /* the row, or nil (and cleared) when it is no longer in the table */
  DICOMIOD *Pointer() const;
  void Point(DICOMIOD *Row) { row_ = Row; }

 private:
  // Mutable because Pointer() is const yet clears a row that has left the table.
  mutable DICOMIOD *row_ = nullptr;
};

// Unlike the element items, the dictionary items have no owner: their rows belong to the process
// and not to one data set.
class YXVCL_API TYORLDICOMTag : public TObject {
  VCL_CLASS(TYORLDICOMTag, TObject)
  static uint32_t GetCode(const TYORLDICOMTag *Item);
  static uint32_t GetMask(const TYORLDICOMTag *Item);
  static std::string GetName(const TYORLDICOMTag *Item);
  static uint16_t GetVR(const TYORLDICOMTag *Item);
  static uint32_t GetMinVM(const TYORLDICOMTag *Item);
  static uint32_t GetMaxVM(const TYORLDICOMTag *Item);
  static uint32_t GetDivideVM(const TYORLDICOMTag *Item);
  uint32_t Code() const { return GetCode(this); }
  uint32_t Mask() const { return GetMask(this); }
  std::string Name() const { return GetName(this); }
  uint16_t VR() const { return GetVR(this); }
  uint32_t MinVM() const { return GetMinVM(this); }
  uint32_t MaxVM() const { return GetMaxVM(this); }
  uint32_t DivideVM() const { return GetDivideVM(this); }
  DICOMTAG *Pointer() const;
  void Point(DICOMTAG *Row) { row_ = Row; }

 private:
  // Mutable for the same reason as in the IOD item: the const check has to be able to forget a
  // dead row.
  mutable DICOMTAG *row_ = nullptr;
};

class YXVCL_API TDICOMUIDItem : public TObject {
  VCL_CLASS(TDICOMUIDItem, TObject)
  static std::string GetCode(const TDICOMUIDItem *Item);
  static std::string GetName(const TDICOMUIDItem *Item);
  std::string Code() const { return GetCode(this); }
  std::string Name() const { return GetName(this); }
  DICOMUID *Pointer() const;
  void Point(DICOMUID *Row) { row_ = Row; }

 private:
  // Borrowed from the engine's table, so it is not released with the item.
  mutable DICOMUID *row_ = nullptr;
};

class YXVCL_API TDICOMVRItem : public TObject {
  VCL_CLASS(TDICOMVRItem, TObject)
  static uint16_t GetCode(const TDICOMVRItem *Item);
  static std::string GetName(const TDICOMVRItem *Item);
  static uint32_t GetLength(const TDICOMVRItem *Item);
  static uint16_t GetRestrict(const TDICOMVRItem *Item);
  static uint16_t GetUnitSize(const TDICOMVRItem *Item);
  uint16_t Code() const { return GetCode(this); }
  std::string Name() const { return GetName(this); }
  uint32_t Length() const { return GetLength(this); }
  uint16_t Restrict() const { return GetRestrict(this); }
  uint16_t UnitSize() const { return GetUnitSize(this); }
  DICOMVR *Pointer() const;
  void Point(DICOMVR *Row) { row_ = Row; }

 private:
  mutable DICOMVR *row_ = nullptr;
};

/* The value objects: positioned on one entry of their kind's array by the
 * indexed getter, they read and write its fields in place. Unpositioned
 * (after construction or a count write) every access raises with -13. */
template <class Rec>
class TValueObject : public TObject {
 public:
  // The owner is needed only to raise errors in its name; the entries themselves are reached by
  // pointer.
  explicit TValueObject(TYORLDicom *Owner) : owner_(Owner) {}
  // Taking a new array drops the entry as well, because a pointer into the former storage may no
  // longer be valid.
  void Bind(Rec *Array) { array_ = Array, entry_ = nullptr; }
  void Position(Rec *Entry) { entry_ = Entry; }

 protected:
  // The way to the fields for every getter and setter. Its body stands after TYORLDicom, since it
  // calls RaiseStatus and needs the complete class.
  Rec &At(const char *Name) const;
  TYORLDicom *owner_;
  Rec *array_ = nullptr;
  // Points into a vector of the component. Resizing that vector can move its storage, so Bind has
  // to follow before the next access.
  Rec *entry_ = nullptr;
};

// Builds a getter, a setter and a plain-named reader for one field. Number, for instance, reports
// its errors under "GetNumber" and "SetNumber". The setter writes straight into the array entry;
// the data set is not touched by it.
#define YX_VALUE_FIELD(Type, Prop, Field)                              \
  Type Get##Prop() const { return static_cast<Type>(At("Get" #Prop).Field); } \
  void Set##Prop(Type Value) { At("Set" #Prop).Field = Value; }        \
  Type Prop() const { return Get##Prop(); }

// In DICOM an age is a number with a unit letter, such as 018M for eighteen months. The letter is
// held by the record's nUnit but shown as Reference.
class YXVCL_API TValueAge : public TValueObject<VALUEAGE> {
 public:
  using TValueObject::TValueObject;
  YX_VALUE_FIELD(uint16_t, Number, nNumber)
  YX_VALUE_FIELD(char, Reference, nUnit)
};
// Three separate numbers, so changing one leaves the other two as they are; a date is complete
// only after each of them is set.
class YXVCL_API TValueDate : public TValueObject<VALUEDATE> {
 public:
  using TValueObject::TValueObject;
  YX_VALUE_FIELD(uint16_t, Year, nYear)
  YX_VALUE_FIELD(uint16_t, Month, nMonth)
  YX_VALUE_FIELD(uint16_t, Day, nDay)
};
// Fractions is wider than the other fields: 16 bits end at 65535, too little for a fraction of a
// second with six digits.
class YXVCL_API TValueTime : public TValueObject<VALUETIME> {
 public:
  using TValueObject::TValueObject;
  YX_VALUE_FIELD(uint16_t, Hours, nHours)
  YX_VALUE_FIELD(uint16_t, Minutes, nMinutes)
  YX_VALUE_FIELD(uint16_t, Seconds, nSeconds)
  YX_VALUE_FIELD(uint32_t, Fractions, nFractions)
};
// The date and time fields together with the offset from universal time, which is the only signed
// field because it can lie on either side of zero.
class YXVCL_API TValueDateTime : public TValueObject<VALUEDATETIME> {
 public:
  using TValueObject::TValueObject;
  YX_VALUE_FIELD(uint16_t, Year, nYear)
  YX_VALUE_FIELD(uint16_t, Month, nMonth)
  YX_VALUE_FIELD(uint16_t, Day, nDay)
  YX_VALUE_FIELD(uint16_t, Hours, nHours)
  YX_VALUE_FIELD(uint16_t, Minutes, nMinutes)
  YX_VALUE_FIELD(uint16_t, Seconds, nSeconds)
  YX_VALUE_FIELD(uint32_t, Fractions, nFractions)
  YX_VALUE_FIELD(int32_t, Offset, nOffset)
};
#undef YX_VALUE_FIELD

// One component owns one engine data set, and its methods work on a current element or module
// within it. Most of the data-set methods report 1 for success, 0 for nothing found and a negative
// code for an error, and keep it in LastError; with EnableMethodErrors on, anything but 1 raises
// instead. The wrappers it returns are its own members, so they end with it.
class YXVCL_API TYORLDicom : public TComponent {
  VCL_CLASS(TYORLDicom, TComponent)
  explicit TYORLDicom(TComponent *AOwner);
  // Releases the bitmap, the bitmap list and the data set, so handles taken from DataSet() or
  // BitmapList() must not be used after it.
  ~TYORLDicom() override;

  /* ---- published ---- */
  bool EnableConformanceStatus() const { return conformance_events_; }
  // Read when a conformance test starts and again after each event, so a handler may switch it off
  // during the test.
  void SetEnableConformanceStatus(bool Value) { conformance_events_ = Value; }
  bool EnableMethodErrors() const { return method_errors_; }
  // On by default, so even a move past the last element raises. Switch it off for loops that end
  // on a result of 0.
  void SetEnableMethodErrors(bool Value) { method_errors_ = Value; }
  bool EnableProgressEvent() const { return progress_events_; }
  void SetEnableProgressEvent(bool Value) { progress_events_ = Value; }
  // Called with the component and the engine's flags while Busy() is true: loading, resetting,
  // deleting or changing the temporary path is refused from inside the handler.
  TConformanceStatusEvent OnConformanceStatus;
  TProgressStatusEvent OnProgressStatus;
  const std::string &DSTempPath() const { return temp_path_; }
  // Not a plain setter: outside the designer it discards the loaded data set and both current
  // entries, so set the path before loading.
  void SetDSTempPath(const std::string &Value);

  /* ---- state ---- */
  int LastError() const { return last_error_; }
  // The text is made from LastError at the moment of the call, so ask for it before another method
  // changes the code.
  std::string GetErrorMsg() const { return GetErrorStr(last_error_); }
  std::string ErrorMsg() const { return GetErrorMsg(); }
  // Read at each call by the child, first, last, previous and next moves. The root and parent
  // moves and the Find methods do not use it.
  bool IncludeVolatile = false;
  // Both values stay 0 until GetInfoDS has run, and are as old as its last run.
  uint32_t InfoClass() const { return info_class_; }
  uint16_t InfoFlags() const { return info_flags_; }
  // A buffer between the application and the data set: GetDSPreamble fills it, and a change has no
  // effect until SetDSPreamble is called.
  std::string Preamble;
  /* the engine's data set; nil while designed */
  HDICOMDS DataSet() const { return ds_; }

  /* ---- the data set ---- */
  void InitDS(uint32_t nClass, uint16_t nFlags);
  int LoadDS(const std::string &pszFilename, int nFlags);
  int SaveDS(const std::string &pszFilename, uint16_t nFlags);
  // Refused silently while busy or without a data set, as InitDS is; LoadDS reports the refusal.
  void ResetDS();
  int GetInfoDS();
  int GetDSPreamble();
  int SetDSPreamble();
  // False can mean a missing data set as well as a failed test; LastError is -13 in the first
  // case. An exception thrown by the event handler comes out of this call.
  bool ConformanceTestDS();

  /* ---- the element tree ---- */
  TDICOMDSElement *GetCurrentElement();
  // The same object comes back each time, so a kept pointer follows later moves. It is nil when
  // the element has been deleted meanwhile.
  TDICOMDSElement *CurrentElement() { return GetCurrentElement(); }
  // Easily confused with the next method: this one takes the wrapper and accepts only nil, the
  // other takes an engine handle and checks it against the tree.
  void Set_CurrentElement(TDICOMDSElement *Value);
  bool SetCurrentElement(DICOMELEMENT *hElement);
  int MoveRootElement();
  int MoveParentElement();
  // Like the parent and root moves, it needs a current element and gives 0 without one.
  int MoveChildElement();
  int MoveFirstElement(bool bTree);
  int MoveLastElement(bool bTree);
  int MovePrevElement(bool bTree);
  int MoveNextElement(bool bTree);
  // The first and last searches take the tag; FindPrevElement and FindNextElement have no tag
  // argument and need a current element to start from.
  int FindFirstElement(uint32_t lTag, bool bTree);
  int FindLastElement(uint32_t lTag, bool bTree);
  int FindPrevElement(bool bTree);
  int FindNextElement(bool bTree);
  // The new element becomes the current one. Inserting twice in a row is therefore relative to the
  // first new element, not to the old position.
  int InsertElement(bool bChild, uint32_t lTag, uint16_t nVR, bool bSequence, uint32_t nIndex);
  // Afterwards the current element is whatever the engine returns for the deleted one, possibly
  // none. The result is 1 even when there was nothing to delete.
  int DeleteElement();
  int GetElementLevel();
  int ElementLevel() { return GetElementLevel(); }
  int GetValueCount();
  int ValueCount() { return GetValueCount(); }

  /* ---- modules ---- */
  TDICOMDSModule *GetCurrentModule();
  // Nil until a module has been inserted or found, and again after any DeleteModule or a new data
  // set.
  TDICOMDSModule *CurrentModule() { return GetCurrentModule(); }
  void SetCurrentModule(TDICOMDSModule *Value);
  // On success the module becomes current; a failed insert or find leaves the former one in place.
  int InsertModule(uint32_t lModule, bool bOptional);
  int DeleteModule(uint32_t lModule);
  int FindModule(uint32_t lModule);
  int FindIndexModule(uint32_t nIndex);
  int GetModuleCount();
  int ModuleCount() { return GetModuleCount(); }

  /* ---- the dictionaries (process-wide; a current entry per component) ---- */
  TDICOMIODItem *GetCurrentIOD();
  TDICOMIODItem *CurrentIOD() { return GetCurrentIOD(); }
  void Set_CurrentIOD(TDICOMIODItem *Value);
  bool SetCurrentIOD(DICOMIOD *hIOD);
  void DefaultIOD();
  // The tables are shared by the whole process, so a reset here also concerns the current rows of
  // other components. Their items notice it through the check in Pointer().
  void ResetIOD();
  int InsertIOD(bool bChild, uint8_t nType, uint32_t nCode, const std::string &pszName, uint16_t nUsage,
                const std::string &pszDescription);
  int DeleteIOD();
  int SetIODName(const std::string &pszName);
  int SetIODDescription(const std::string &pszDescription);
  int MoveFirstIOD(bool bTree);
  int MoveLastIOD(bool bTree);
  int MovePrevIOD(bool bTree);
  int MoveNextIOD(bool bTree);
  int MoveRootIOD();
  int MoveParentIOD();
  int MoveChildIOD();
  int FindIOD(uint32_t nCode, uint8_t nType, bool bTree);
  int FindClassIOD(uint32_t nClass);
  int FindModuleIOD(uint32_t nClass, uint32_t nModule);

  TYORLDICOMTag *GetCurrentTag();
  TYORLDICOMTag *CurrentTag() { return GetCurrentTag(); }
  void SetCurrentTag(TYORLDICOMTag *Value);
  void DefaultTag();
  void ResetTag();
  int InsertTag(uint32_t nCode, uint32_t nMask, const std::string &pszName, uint16_t nVR, uint32_t nMinVM,
                uint32_t nMaxVM, uint32_t nDivideVM);
  int DeleteTag();
  int SetTagName(const std::string &pszName);
  int MoveFirstTag();
  int MoveLastTag();
  int MovePrevTag();
  int MoveNextTag();
  int FindTag(uint32_t nCode);
  int FindIndexTag(uint32_t nIndex);
  int GetTagCount();
  int TagCount() { return GetTagCount(); }

  TDICOMUIDItem *GetCurrentUID();
  TDICOMUIDItem *CurrentUID() { return GetCurrentUID(); }
  void SetCurrentUID(TDICOMUIDItem *Value);
  void DefaultUID();
  void ResetUID();
  int InsertUID(const std::string &pszCode, const std::string &pszName);
  int DeleteUID();
  int SetUIDName(const std::string &pszName);
  int MoveFirstUID();
  int MoveLastUID();
  int MovePrevUID();
  int MoveNextUID();
  int FindUID(const std::string &pszCode);
  int FindIndexUID(uint32_t nIndex);
  int GetUIDCount();
  int UIDCount() { return GetUIDCount(); }

  TDICOMVRItem *GetCurrentVR();
  TDICOMVRItem *CurrentVR() { return GetCurrentVR(); }
  void SetCurrentVR(TDICOMVRItem *Value);
  void DefaultVR();
  void ResetVR();
  int InsertVR(uint16_t nCode, const std::string &pszName, uint32_t nLength, uint16_t nRestrict, uint16_t nUnitSize);
  int DeleteVR();
  int SetVRName(const std::string &pszName);
  int MoveFirstVR();
  int MoveLastVR();
  int MovePrevVR();
  int MoveNextVR();
  int FindVR(uint16_t nCode);
  int FindIndexVR(uint32_t nIndex);
  int GetVRCount();
  int VRCount() { return GetVRCount(); }

  /* ---- typed values of the current element ---- */
#define YX_DICOM_KIND(K, T)                                     \
  uint32_t K##ValueCount() const { return uint32_t(K##_.size()); } \
  void Set##K##ValueCount(uint32_t Value);                      \
  T Get##K##Values(uint32_t Index);                             \
  T K##Values(uint32_t Index) { return Get##K##Values(Index); } \
  void Set##K##Values(uint32_t Index, T Value);                 \
  int Set##K##Value(uint32_t nCount);
  // Each line relies on a vector named after its kind with an underscore, so Binary needs the
  // field Binary_. Elements are returned by value; writing goes through the setter with an index.
  YX_DICOM_KIND(Binary, uint8_t)
  YX_DICOM_KIND(Char, char)
  YX_DICOM_KIND(Short, int16_t)
  YX_DICOM_KIND(Long, int32_t)
  YX_DICOM_KIND(Float, float)
  YX_DICOM_KIND(Double, double)
  YX_DICOM_KIND(String, std::string)
#undef YX_DICOM_KIND
#define YX_DICOM_RECORD(K, Obj)                                   \
  uint32_t K##ValueCount() const { return uint32_t(K##_.size()); } \
  void Set##K##ValueCount(uint32_t Value);                        \
  Obj *Get##K##Values(uint32_t Index);                            \
  Obj *K##Values(uint32_t Index) { return Get##K##Values(Index); } \
  int Get##K##Value(uint32_t nIndex, uint32_t nCount);            \
  int Set##K##Value(uint32_t nCount);
  YX_DICOM_RECORD(Age, TValueAge)
  YX_DICOM_RECORD(Date, TValueDate)
  YX_DICOM_RECORD(Time, TValueTime)
  YX_DICOM_RECORD(DateTime, TValueDateTime)
#undef YX_DICOM_RECORD
  int GetBinaryValue(uint32_t nCount);
  // These take a start index and a count, while GetBinaryValue takes only a count.
  int GetCharValue(uint32_t nIndex, uint32_t nCount);
  int GetShortValue(uint32_t nIndex, uint32_t nCount);
  int GetLongValue(uint32_t nIndex, uint32_t nCount);
  int GetFloatValue(uint32_t nIndex, uint32_t nCount);
  int GetDoubleValue(uint32_t nIndex, uint32_t nCount);
  int GetStringValue(uint32_t nIndex, uint32_t nCount);
  int GetConvertValue();
  int SetConvertValue();
  /* the string array's slot, or nil without one */
  std::string *StringValuesPtr(int Index);

  /* ---- pixel data: frames as bitmaps ---- */
  /* the component's bitmap when it holds an image, else nil */
  struct_YORL_Bitmap *GetBitmap();
  struct_YORL_Bitmap *Bitmap() { return GetBitmap(); }
  /* frees the component's image; copies Value's when not nil */
  void SetBitmap(struct_YORL_Bitmap *Value);
  // The handle stays the component's property, and its destructor destroys the list it holds at
  // that time.
  HBITMAPLIST BitmapList() const { return list_; }
  void SetBitmapList(HBITMAPLIST Value);
  int GetBitmapListCount();
  int BitmapListCount() { return GetBitmapListCount(); }
  int GetBitmapCount();
  int BitmapCount() { return GetBitmapCount(); }
  int GetBitmapValue(uint32_t nIndex, int nBitsPerPixel, int nOrder);
  int SetBitmapValue(int nCompression, int nPhotometric, int nBitsPerPixel, int nQFactor);
  int InsertBitmapValue(struct_YORL_Bitmap *ABitmap, uint32_t nIndex, int nCompression, int nPhotometric,
                        int nBitsPerPixel, int nQFactor);
  int DeleteBitmapValue(uint32_t nIndex, uint32_t nCount);
  int GetBitmapListValue(uint32_t nIndex, uint32_t nCount, int nBitsPerPixel, int nOrder);
  int SetBitmapListValue(int nCompression, int nPhotometric, int nBitsPerPixel, int nQFactor);
  int InsertBitmapListValue(HBITMAPLIST hList, uint32_t nIndex, int nCompression, int nPhotometric,
                            int nBitsPerPixel, int nQFactor);
  int GetImageInformation(int nIndex);
  /* the description of the frame GetImageInformation read */
  const DICOMIMAGE &ImageInformation() const { return image_info_; }
  // This and the readers below look into the stored description and are all 0 before an image has
  // been described.
  uint32_t Compression() const { return image_info_.Compression; }
  std::string PhotometricString() const;
  uint32_t Rows() const { return image_info_.Rows; }
  uint32_t Columns() const { return image_info_.Columns; }
  uint32_t BitsAllocated() const { return image_info_.BitsAllocated; }
  uint32_t BitsStored() const { return image_info_.BitsStored; }
  uint32_t Frames() const { return image_info_.Frames; }
  uint32_t SamplesPerPixel() const { return image_info_.SamplesPerPixel; }
  uint32_t Photometric() const { return image_info_.Photometric; }
  uint32_t BitsPerPixel() const { return image_info_.BitsPerPixel; }
  /* the share of rows done, as a percentage, to OnProgressStatus; 1 goes on */
  int Progress(const struct_YORL_Bitmap *ABitmap, int64_t RowsDone);

  /* ---- errors ---- */
  void TestDicomException(const std::string &Name);
  /* sets LastError and raises whatever EnableMethodErrors says */
  [[noreturn]] void RaiseStatus(const std::string &Name, int Value);
  /* the current element, still in the data set's tree, or nil */
  DICOMELEMENT *Current() const;
  bool Designing() const { return Has(vcl::csDesigning); }
  // True while the engine may call back; methods that would free or rebuild what the engine is
  // using test this counter.
  bool Busy() const { return busy_ != 0; }

 private:
  // The callback is a free function, yet it has to move element_, store into pending_ and read
  // conformance_events_.
  friend uint32_t ConformanceDSCallback(DICOMELEMENT *, uint16_t, void *);
  // GetElement has to set last_error_ for an index out of range.
  friend class TDICOMDSModule;
  [[noreturn]] void Raise(const std::string &Operation);
  // The usual end of a method: it stores the code, raises if errors are enabled, and otherwise
  // returns the code unchanged.
  int Status(const std::string &Name, int Value);
  int Moved(const std::string &Name, DICOMELEMENT *Found);
  int ModuleFound(const std::string &Name, DICOMMODULE *Found);
  template <class T>
  void Count(std::vector<T> &Array, uint32_t Value, const char *Name);
  template <class T>
  T &Slot(std::vector<T> &Array, uint32_t Index, const char *Name);
  // T is the element type of the component's array and E that of the engine. They are separate
  // because the two can differ, as with std::string, and E is deduced from the function passed as
  // Call.
  template <class T, class E>
  int Read(std::vector<T> &Array, const char *Name, uint32_t nIndex, uint32_t nCount,
           E *(*Call)(HDICOMDS, DICOMELEMENT *, uint32_t, uint32_t));
  template <class T, class E>
  int Write(std::vector<T> &Array, const char *Name, uint32_t nCount,
            int (*Call)(HDICOMDS, DICOMELEMENT *, const E *, uint32_t));
  template <class Item, class Row>
  int Entry(const std::string &Name, Item &Wrapper, Row *Found);
  // Must run before anything that frees or rebuilds the data set, since both wrappers point into
  // it.
  void ClearCurrent();

  // The three switches start as true to agree with Default(1) in the property table. In the VCL
  // such a default only decides what is written to the form; it does not set the value, so change
  // both together.
  bool conformance_events_ = true;
  bool method_errors_ = true;
  bool progress_events_ = true;
  // Null in the designer and after a failed creation, which is why the methods test it before each
  // engine call.
  HDICOMDS ds_ = nullptr;
  // set while the engine calls back into the component: what would pull the
  // data set or the bitmap from under the running call is refused
  int busy_ = 0;
  // an exception of a handler, carried across the engine and raised after it
  std::exception_ptr pending_;
  void RaisePending();
  std::string temp_path_;
  // Starts at 1, the success value, so a fresh component does not report an error.
  int last_error_ = 1;
  uint32_t info_class_ = 0;
  uint16_t info_flags_ = 0;
  // Owned: the destructor frees it when it is allocated, so a new image must not simply overwrite
  // an old one.
  struct_YORL_Bitmap bitmap_{};
  DICOMIMAGE image_info_{};
  HBITMAPLIST list_ = nullptr;
  // Each wrapper is a member and is only repointed, so its address stays the same for the
  // component's life.
  TDICOMDSElement element_;
  TDICOMDSModule module_;
  TDICOMIODItem iod_;
  TYORLDICOMTag tag_;
  TDICOMUIDItem uid_;
  TDICOMVRItem vr_;
  // The names of these arrays are fixed by the macros above, which paste the kind and an
  // underscore together. Renaming one breaks the methods generated for it.
  std::vector<uint8_t> Binary_;
  std::vector<char> Char_;
  std::vector<int16_t> Short_;
  std::vector<int32_t> Long_;
  std::vector<float> Float_;
  std::vector<double> Double_;
  std::vector<std::string> String_;
  std::vector<VALUEAGE> Age_;
  std::vector<VALUEDATE> Date_;
  std::vector<VALUETIME> Time_;
  std::vector<VALUEDATETIME> DateTime_;
  // Each of these four is one cursor over the array of its kind, not a copy: setting a field
  // through it changes the array entry.
  TValueAge age_;
  TValueDate date_;
  TValueTime time_;
  TValueDateTime datetime_;
};

template <class Rec>
Rec &TValueObject<Rec>::At(const char *Name) const {
  // RaiseStatus does not return, so the entry below is known to be set. It raises even with
  // EnableMethodErrors off, because a reference cannot express failure.
  if (!entry_) owner_->RaiseStatus(Name, -13);
  return *entry_;
}

/* Engine codes: 0 is success, n an error shown as -(900 + n). */
inline int MapCode(uint16_t Code) { return Code == 0 ? 1 : -(900 + static_cast<int>(Code)); }

/* The engine calls this once per faulty element with the component. */
uint32_t ConformanceDSCallback(DICOMELEMENT *Element, uint16_t Flags, void *User);

/* Puts TYORLDicom on the palette page "Yorvex". */
YXVCL_API void Register();

}  // namespace yorlvcl
