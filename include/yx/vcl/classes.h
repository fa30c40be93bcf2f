/* The component layer's object model: class records, published properties
 * and methods, persistent objects and components. */
#pragma once

#include <yx/vcl/sysutils.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace vcl {

class TObject;
class TPersistent;
class TComponent;
class TFiler;
class TReader;
class TWriter;
class TStream;
struct TClassInfo;
using TClass = const TClassInfo *;

/* ---- published properties ------------------------------------------------ */

enum class TTypeKind : uint8_t {
  tkInteger,      // int32 (TypeData: an optional TIdentMap)
  tkCardinal,     // uint32
  tkBoolean,
  tkEnumeration,  // ordinal with names (TypeData: TEnumInfo)
  tkSet,          // bit i for ordinal i of an enumeration (TypeData: TEnumInfo)
  tkString,
  tkFloat,        // double
  tkColor,        // TColor: int32, written by name where it has one
  tkCursor,       // TCursor: int16, written by name where it has one
  tkReference,    // another component, written by name (ClassFn)
  tkPersistent,   // an owned object whose own properties are written (ClassFn)
  tkEvent,        // a closure (TypeData: TEventType)
};

struct YXVCL_API TEnumInfo {
  const char *TypeName;
  std::vector<std::string_view> Names;  // for ordinals MinValue...
  int MinValue = 0;
  int MaxValue() const { return MinValue + static_cast<int>(Names.size()) - 1; }
  /* The ordinal of a name (case-insensitive), or false. */
  bool Value(std::string_view name, int &out) const;
  std::string_view Name(int ordinal) const;  // empty outside the range
};

/* Integer values written by name (charsets, modal results): the first
 * name of a value is the one written. */
struct TIdentMapEntry {
  int32_t Value;
  const char *Name;
};
struct YXVCL_API TIdentMap {
  const TIdentMapEntry *Entries;
  size_t Count;
  bool ToIdent(int32_t v, std::string &out) const;
  bool FromIdent(std::string_view s, int32_t &out) const;
};

using TCodePtr = void (*)();

/* The identity of an event's signature: a published method binds only to an
 * event of the same type. */
struct TEventType {
  const char *Name;  // "TNotifyEvent"
  const std::type_info *Signature;
};

/* A method of an object, as forms store an event handler. */
struct TMethod {
  TCodePtr Code = nullptr;
  TObject *Data = nullptr;
  bool operator==(const TMethod &) const = default;
};

struct YXVCL_API TPropInfo {
  std::string_view Name;
  TTypeKind Kind = TTypeKind::tkInteger;
  const void *TypeData = nullptr;
  TClass (*ClassFn)() = nullptr;  // the class of a reference or an owned object
  int64_t (*GetOrd)(const TObject *) = nullptr;
  void (*SetOrd)(TObject *, int64_t) = nullptr;
  double (*GetFloat)(const TObject *) = nullptr;
  void (*SetFloat)(TObject *, double) = nullptr;
  std::string (*GetStr)(const TObject *) = nullptr;
  void (*SetStr)(TObject *, const std::string &) = nullptr;
  TObject *(*GetObj)(const TObject *) = nullptr;
  void (*SetObj)(TObject *, TObject *) = nullptr;
  class TEventBase *(*GetEvent)(TObject *) = nullptr;
  bool (*StoredFn)(const TObject *) = nullptr;  // nullptr: StoredConst
  bool StoredConst = true;
  bool HasDefault = false;
  int64_t Default = 0;

  const TEnumInfo *EnumInfo() const { return static_cast<const TEnumInfo *>(TypeData); }
  TClass ClassInfo() const { return ClassFn ? ClassFn() : nullptr; }
  const TEventType *EventType() const { return static_cast<const TEventType *>(TypeData); }
  bool IsStored(const TObject *o) const { return StoredFn ? StoredFn(o) : StoredConst; }
  bool ReadOnly() const;
};

/* A published method: a handler a form file may name. */
struct TMethodEntry {
  std::string_view Name;
  TCodePtr Code;
  const TEventType *Type;
};

/* A published field: set to the component of its name that its object owns. */
struct TFieldEntry {
  std::string_view Name;
  TClass (*FieldClass)();
  TObject **(*Address)(TObject *);
};

/* ---- class records ------------------------------------------------------- */

struct YXVCL_API TClassInfo {
  TClassInfo(const char *name, TClass parent, TObject *(*create)(TComponent *), std::vector<TPropInfo> props,
             std::vector<TMethodEntry> methods, std::vector<TFieldEntry> fields);
  TClassInfo(const TClassInfo &) = delete;
  ~TClassInfo();

  const char *Name;
  TClass Parent;
  TObject *(*Create)(TComponent *owner);  // nullptr for an abstract class
  std::vector<TPropInfo> OwnProps;
  std::vector<TMethodEntry> OwnMethods;
  std::vector<TFieldEntry> OwnFields;

  bool InheritsFrom(TClass c) const;
  /* Every published property, the parents' first; a class may redeclare an
   * inherited one (a new default), which then takes the inherited place. */
  std::span<const TPropInfo *const> Props() const;
  const TPropInfo *FindProp(std::string_view name) const;  // case-insensitive, hashed
  const TMethodEntry *FindMethod(std::string_view name) const;
  const TMethodEntry *MethodByCode(TCodePtr code) const;
  const TFieldEntry *FindField(std::string_view name) const;

 private:
  struct Cache;
  const Cache &cache() const;
  mutable std::once_flag once_;
  mutable std::unique_ptr<Cache> cache_;
};

/* The class registry that form files create their objects from. */
YXVCL_API void RegisterClass(TClass c);
YXVCL_API void RegisterClasses(std::initializer_list<TClass> cs);
YXVCL_API void UnRegisterClass(TClass c);
YXVCL_API TClass GetClass(std::string_view name);   // nullptr when unknown
YXVCL_API TClass FindClass(std::string_view name);  // EClassNotFound "Class %s not found"

class YXVCL_API TObject {
 public:
  using inherited = void;
  TObject() = default;
  TObject(const TObject &) = default;
  TObject &operator=(const TObject &) = default;
  virtual ~TObject();
  static TClass StaticClass();
  virtual TClass ClassType() const { return StaticClass(); }
  const char *ClassName() const { return ClassType()->Name; }
  bool InheritsFrom(TClass c) const { return ClassType()->InheritsFrom(c); }
  template <class T>
  bool Is() const { return InheritsFrom(T::StaticClass()); }
  /* The published method named so, for the handler table of forms. */
  TMethod MethodAddress(std::string_view name);
  std::string_view MethodName(TCodePtr code) const;
};

/* In the public part of a class's body. */
#define VCL_CLASS(Name, Parent)                                  \
 public:                                                         \
  using inherited = Parent;                                      \
  static ::vcl::TClass StaticClass();                            \
  ::vcl::TClass ClassType() const override { return StaticClass(); }

/* ---- events -------------------------------------------------------------- */

class YXVCL_API TEventBase {
 public:
  TMethod Method;  // a bound method (what forms read and write)
  virtual ~TEventBase();
  virtual const TEventType &Type() const = 0;
  virtual bool Assigned() const = 0;
  virtual void Clear() = 0;
  /* Binds a method of Data whose signature is this event's type. */
  void SetMethod(const TMethod &m) {
    ClearFunction();
    Method = m;
  }

 protected:
  virtual void ClearFunction() = 0;
};

template <class Sig>
inline const TEventType &EventTypeOf(const char *name) {
  static const TEventType t{name, &typeid(Sig)};
  return t;
}

template <class Sig>
class TEvent;

/* "procedure ... of object": a method of an object, or in C++ code any
 * function. Calling an empty event does nothing (and answers R{}). */
template <class R, class... A>
class TEvent<R(A...)> : public TEventBase {
 public:
  using Thunk = R (*)(TObject *, A...);
  TEvent() = default;
  TEvent(const TEvent &) = default;
  TEvent &operator=(const TEvent &) = default;
  template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F, A...> && !std::is_same_v<std::decay_t<F>, TEvent>>>
  TEvent &operator=(F &&f) {
    Method = {};
    Fn_ = std::forward<F>(f);
    return *this;
  }
  TEvent &operator=(std::nullptr_t) {
    Clear();
    return *this;
  }
  R operator()(A... a) const {
    if (Method.Code) return reinterpret_cast<Thunk>(Method.Code)(Method.Data, a...);
    if (Fn_) return Fn_(a...);
    if constexpr (!std::is_void_v<R>) return R{};
  }
  bool Assigned() const override { return Method.Code || Fn_; }
  explicit operator bool() const { return Assigned(); }
  void Clear() override {
    Method = {};
    Fn_ = nullptr;
  }

 protected:
  void ClearFunction() override { Fn_ = nullptr; }

 private:
  std::function<R(A...)> Fn_;
};

/* A named event type: struct TNotifyEvent : vcl::TNamedEvent<void(TObject*), TNotifyEventName> */
template <class Sig, const auto &N>
class TNamedEvent : public TEvent<Sig> {
 public:
  using TEvent<Sig>::TEvent;
  using TEvent<Sig>::operator=;
  static const TEventType &StaticType() { return EventTypeOf<Sig>(N); }
  const TEventType &Type() const override { return StaticType(); }
};

inline constexpr char kNotifyEventName[] = "TNotifyEvent";
using TNotifyEvent = TNamedEvent<void(TObject *), kNotifyEventName>;

/* ---- streams ------------------------------------------------------------- */

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class YXVCL_API TStream : public TObject {
  VCL_CLASS(TStream, TObject)
  virtual int64_t Read(void *buffer, int64_t count) = 0;
  virtual int64_t Write(const void *buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t p) { Seek(p, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t size);
  /* EReadError "Stream read error" / EStreamError "Stream write error" when short. */
  void ReadBuffer(void *buffer, int64_t count);
  void WriteBuffer(const void *buffer, int64_t count);
  /* Copies count bytes (0: the whole stream from its start); answers them. */
  int64_t CopyFrom(TStream &source, int64_t count);
};

class YXVCL_API TMemoryStream : public TStream {
  VCL_CLASS(TMemoryStream, TStream)
  int64_t Read(void *buffer, int64_t count) override;
  int64_t Write(const void *buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size) override;
  void Clear();
  const uint8_t *Memory() const { return data_.data(); }
  uint8_t *Memory() { return data_.data(); }
  void LoadFromFile(const std::string &path);  // EFOpenError when it cannot be read
  void SaveToFile(const std::string &path);    // written whole under a temporary name, then renamed
  void LoadFromStream(TStream &s);
  void SaveToStream(TStream &s);
  std::vector<uint8_t> &Bytes() { return data_; }

 private:
  std::vector<uint8_t> data_;
  int64_t pos_ = 0;
};

class YXVCL_API TStringStream : public TMemoryStream {
  VCL_CLASS(TStringStream, TMemoryStream)
  explicit TStringStream(std::string_view s = {});
  std::string DataString() const;
};

YXVCL_EXCEPTION(EFOpenError, EStreamError)
YXVCL_EXCEPTION(EFCreateError, EStreamError)

enum : uint16_t { fmOpenRead = 0, fmOpenWrite = 1, fmOpenReadWrite = 2, fmCreate = 0xFF00 };

/* A file: fmCreate writes a temporary file beside the target, renamed over
 * it when the stream is destroyed, so a failed write leaves the old file. */
class YXVCL_API TFileStream : public TStream {
  VCL_CLASS(TFileStream, TStream)
  TFileStream(const std::string &path, uint16_t mode);
  ~TFileStream() override;
  int64_t Read(void *buffer, int64_t count) override;
  int64_t Write(const void *buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;
  const std::string &FileName() const { return path_; }

 private:
  std::string path_, tmp_;
  int fd_ = -1;
  bool failed_ = false;
};

/* Writes a whole file under a temporary name beside it and renames it over
 * the target; EFCreateError when it cannot. */
YXVCL_API void WriteFileWhole(const std::string &path, std::string_view bytes);

/* ---- persistent objects and components ---------------------------------- */

class YXVCL_API TPersistent : public TObject {
  VCL_CLASS(TPersistent, TObject)
  /* Copies Source into this object; what cannot be assigned raises
   * EConvertError "Cannot assign a %s to a %s". */
  virtual void Assign(TPersistent *Source);
  /* Properties beyond the published ones (lists, binary data) for forms. */
  virtual void DefineProperties(TFiler &) {}
  virtual TPersistent *GetOwner() { return nullptr; }
  virtual std::string GetNamePath();

 protected:
  virtual void AssignTo(TPersistent *Dest);
};

enum TComponentStateItem : uint32_t {
  csLoading = 1u << 0,
  csReading = 1u << 1,
  csWriting = 1u << 2,
  csDestroying = 1u << 3,
  csDesigning = 1u << 4,
  csAncestor = 1u << 5,
  csUpdating = 1u << 6,
  csFixups = 1u << 7,
};
using TComponentState = uint32_t;

enum TOperation { opInsert, opRemove };

class YXVCL_API TComponent : public TPersistent {
  VCL_CLASS(TComponent, TPersistent)
  explicit TComponent(TComponent *AOwner);
  ~TComponent() override;
  TComponent(const TComponent &) = delete;
  TComponent &operator=(const TComponent &) = delete;

  TComponent *Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  /* ERangeError "List index out of bounds (%d)" outside the list. */
  TComponent *Components(int Index) const;
  int ComponentIndex() const;
  TComponent *FindComponent(std::string_view Name) const;  // case-insensitive; nullptr
  void InsertComponent(TComponent *AComponent);
  void RemoveComponent(TComponent *AComponent);
  void DestroyComponents();

  const std::string &Name() const { return name_; }
  /* EComponentError for a name that is no identifier or that a sibling has. */
  virtual void SetName(const std::string &NewName);
  int32_t Tag() const { return tag_; }
  void SetTag(int32_t v) { tag_ = v; }
  TComponentState ComponentState() const { return state_; }
  bool Has(TComponentStateItem s) const { return (state_ & s) != 0; }
  void SetDesigning(bool Value, bool SetChildren = true);
  int32_t DesignInfo() const { return design_info_; }
  void SetDesignInfo(int32_t v) { design_info_ = v; }

  /* Both are told (Notification opRemove) when the other goes. */
  void FreeNotification(TComponent *AComponent);
  void RemoveFreeNotification(TComponent *AComponent);
  /* opInsert / opRemove of a component in the owner tree or of a component
   * that asked for free notification; passes it on to owned components. */
  virtual void Notification(TComponent *AComponent, TOperation Operation);
  /* After a form file was read: clears csLoading. */
  virtual void Loaded();

  /* Form files: the children written inside this object, the component that
   * owns them and the enclosing component given on reading. */
  virtual void GetChildren(const std::function<void(TComponent *)> &, TComponent *) {}
  virtual TComponent *GetChildOwner() { return nullptr; }
  virtual TComponent *GetChildParent() { return this; }
  virtual bool HasParent() const { return false; }
  virtual TComponent *GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent *) {}
  virtual void ReadState(TReader &Reader);
  void DefineProperties(TFiler &Filer) override;
  std::string GetNamePath() override { return name_; }
  TPersistent *GetOwner() override { return owner_; }

  /* The component state as the reader, writer and designer change it. */
  void SetState(TComponentState add, TComponentState remove = 0) { state_ = (state_ | add) & ~remove; }

 protected:
  virtual void ValidateRename(TComponent *AComponent, const std::string &CurName, const std::string &NewName);
  /* Points the owner's published field of this name at this object (or, with
   * false, clears it). */
  void SetReference(bool Enable);

 private:
  void insert(TComponent *c);
  void remove(TComponent *c);
  TComponent *owner_ = nullptr;
  std::vector<TComponent *> components_;
  std::vector<TComponent *> free_notifies_;
  std::string name_;
  int32_t tag_ = 0;
  int32_t design_info_ = 0;
  TComponentState state_ = 0;
};

/* ---- string lists and collections --------------------------------------- */

enum TDuplicates { dupIgnore, dupAccept, dupError };

/* A list of strings, each with an object beside it. An index outside the
 * list raises EStringListError "List index out of bounds (%d)". Written to
 * form files as Strings = ( ... ). */
class YXVCL_API TStrings : public TPersistent {
  VCL_CLASS(TStrings, TPersistent)
  virtual int Count() const = 0;
  virtual std::string Get(int Index) const = 0;
  virtual void Put(int Index, const std::string &S);
  virtual TObject *GetObject(int) const { return nullptr; }
  virtual void PutObject(int, TObject *) {}
  virtual void Insert(int Index, const std::string &S) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;
  virtual int IndexOf(const std::string &S) const;
  virtual int Add(const std::string &S);
  int AddObject(const std::string &S, TObject *AObject);
  void InsertObject(int Index, const std::string &S, TObject *AObject);
  void AddStrings(TStrings *Strings);
  std::string Strings(int Index) const { return Get(Index); }
  TObject *Objects(int Index) const { return GetObject(Index); }
  int IndexOfName(const std::string &Name) const;
  int IndexOfObject(TObject *AObject) const;
  std::string Names(int Index) const;
  std::string Values(const std::string &Name) const;
  void SetValue(const std::string &Name, const std::string &Value);
  /* Lines ended by CR LF; reading accepts LF, CR LF and CR. */
  std::string Text() const;
  void SetText(std::string_view Value);
  /* "a","b c",d as Delphi's CommaText. */
  std::string CommaText() const;
  void SetCommaText(std::string_view Value);
  virtual void Exchange(int Index1, int Index2);
  virtual void Move(int CurIndex, int NewIndex);
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return update_count_; }
  void LoadFromFile(const std::string &FileName);
  void SaveToFile(const std::string &FileName);
  void LoadFromStream(TStream &Stream);
  void SaveToStream(TStream &Stream);
  void Assign(TPersistent *Source) override;
  void DefineProperties(TFiler &Filer) override;
  bool Equals(const TStrings *Other) const;

 protected:
  virtual void SetUpdateState(bool) {}
  [[noreturn]] void Error(int Index) const;

 private:
  int update_count_ = 0;
};

class YXVCL_API TStringList : public TStrings {
  VCL_CLASS(TStringList, TStrings)
  TStringList() = default;
  ~TStringList() override;
  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Get(int Index) const override;
  void Put(int Index, const std::string &S) override;
  TObject *GetObject(int Index) const override;
  void PutObject(int Index, TObject *AObject) override;
  int Add(const std::string &S) override;
  void Insert(int Index, const std::string &S) override;
  void Delete(int Index) override;
  void Clear() override;
  int IndexOf(const std::string &S) const override;
  void Exchange(int Index1, int Index2) override;
  /* In a sorted list: true and the index of S, or false and where it would go. */
  bool Find(const std::string &S, int &Index) const;
  virtual void Sort();
  void CustomSort(const std::function<int(TStringList *, int, int)> &Compare);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool v);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates v) { duplicates_ = v; }
  bool CaseSensitive() const { return case_sensitive_; }
  void SetCaseSensitive(bool v);
  /* The list frees its objects when it deletes them or goes. */
  bool OwnsObjects() const { return owns_objects_; }
  void SetOwnsObjects(bool v) { owns_objects_ = v; }
  TNotifyEvent OnChange, OnChanging;

 protected:
  void SetUpdateState(bool Updating) override;
  virtual void Changed();
  virtual void Changing();

 private:
  int Compare(const std::string &a, const std::string &b) const;
  void InsertItem(int Index, const std::string &S, TObject *O);
  struct Item {
    std::string s;
    TObject *o = nullptr;
  };
  std::vector<Item> items_;
  bool sorted_ = false, case_sensitive_ = false, owns_objects_ = false;
  TDuplicates duplicates_ = dupIgnore;
};

class TCollection;

class YXVCL_API TCollectionItem : public TPersistent {
  VCL_CLASS(TCollectionItem, TPersistent)
  TCollectionItem() = default;
  ~TCollectionItem() override;
  TCollection *Collection() const { return collection_; }
  /* Moves the item into another collection (nullptr: out of any). */
  virtual void SetCollection(TCollection *Value);
  int Index() const;
  virtual void SetIndex(int Value);
  int ID() const { return id_; }
  virtual std::string DisplayName() const;
  std::string GetNamePath() override;
  TPersistent *GetOwner() override;

 protected:
  void Changed(bool AllItems);

 private:
  friend class TCollection;
  TCollection *collection_ = nullptr;
  int id_ = 0;
};

/* Items of one class, written to form files as < item ... end >. */
class YXVCL_API TCollection : public TPersistent {
  VCL_CLASS(TCollection, TPersistent)
  explicit TCollection(TClass ItemClass = TCollectionItem::StaticClass(), TPersistent *AOwner = nullptr);
  ~TCollection() override;
  TClass ItemClass() const { return item_class_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TCollectionItem *Items(int Index) const;  // ERangeError outside the list
  TCollectionItem *Add();
  TCollectionItem *Insert(int Index);
  void Delete(int Index);
  void Clear();
  TCollectionItem *FindItemID(int ID) const;
  void BeginUpdate();
  void EndUpdate();
  void Assign(TPersistent *Source) override;
  TPersistent *GetOwner() override { return owner_; }
  std::string GetNamePath() override;
  /* Told after any change; Item nullptr for the whole collection. */
  virtual void Update(TCollectionItem *) {}
  std::function<void(TCollectionItem *)> OnUpdate;

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem *Item, int Index);
  void RemoveItem(TCollectionItem *Item);
  void Changed();
  TClass item_class_;
  TPersistent *owner_;
  std::vector<TCollectionItem *> items_;
  int next_id_ = 0, update_count_ = 0;
};

/* ---- declaring a class's record ------------------------------------------ */

namespace detail {
template <class T>
TObject *CreateOf(TComponent *owner) {
  if constexpr (std::is_constructible_v<T, TComponent *>)
    return new T(owner);
  else
    return new T();
}
template <class T>
constexpr auto FactoryOf() -> TObject *(*)(TComponent *) {
  if constexpr (std::is_abstract_v<T>)
    return nullptr;
  else if constexpr (std::is_constructible_v<T, TComponent *> || std::is_default_constructible_v<T>)
    return &CreateOf<T>;
  else
    return nullptr;
}
template <class T>
TClass ParentOf() {
  if constexpr (std::is_void_v<typename T::inherited>)
    return nullptr;
  else
    return T::inherited::StaticClass();
}
}  // namespace detail

/* Inside T::StaticClass(): static const vcl::TClassInfo info = vcl::ClassRecord<T>("T", {props}, {methods}, {fields}); */
template <class T>
TClassInfo ClassRecord(const char *name, std::vector<TPropInfo> props = {}, std::vector<TMethodEntry> methods = {},
                       std::vector<TFieldEntry> fields = {}) {
  return TClassInfo(name, detail::ParentOf<T>(), detail::FactoryOf<T>(), std::move(props), std::move(methods),
                    std::move(fields));
}

#define VCL_IMPLEMENT_CLASS(T, ...)                                            \
  ::vcl::TClass T::StaticClass() {                                             \
    static const ::vcl::TClassInfo info = ::vcl::ClassRecord<T>(#T, ##__VA_ARGS__); \
    return &info;                                                              \
  }

/* Registers classes when the library or program is loaded. */
struct YXVCL_API TClassRegistration {
  TClassRegistration(std::initializer_list<TClass (*)()> classes);
};

}  // namespace vcl
