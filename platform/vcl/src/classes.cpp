/*
 * Implements run-time class information, a registry of classes by name, and the ownership of
 * components. A class's information points to its parent's, and lookups of properties, methods and
 * fields prefer the class's own entry to an inherited one of the same name. Inserting, renaming
 * and removing a component keep three things in step: the owner's list, the component's name and
 * the owner's field of that name. Notification carries news of a component down the tree, and free
 * notifications link components across it.
 */
#include <yx/vcl/classes.h>
#include <yx/vcl/typinfo.h>

#include <algorithm>
#include <map>
#include <unordered_map>

namespace vcl {

namespace detail {

// Names hashed and compared without case, as Pascal identifiers are.
struct NoCaseHash {
  // Keys that NoCaseEq calls equal must hash alike, or a lookup misses them. Adding 32 to A to Z
  // makes "Tag" and "TAG" give one value.
  size_t operator()(std::string_view s) const {
    uint64_t h = 1469598103934665603ull;
    for (char c : s) {
      h ^= static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
      h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
  }
};
struct NoCaseEq {
  bool operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }
};

}  // namespace detail
using detail::NoCaseEq;
using detail::NoCaseHash;

// The first entry with the value wins, and out is left untouched when none matches. FromIdent
// follows the same rules for names.
bool TIdentMap::ToIdent(int32_t v, std::string &out) const {
  for (size_t i = 0; i < Count; ++i)
    if (Entries[i].Value == v) {
      out = Entries[i].Name;
      return true;
    }
  return false;
}

bool TIdentMap::FromIdent(std::string_view s, int32_t &out) const {
  for (size_t i = 0; i < Count; ++i)
    if (SameText(Entries[i].Name, s)) {
      out = Entries[i].Value;
      return true;
    }
  return false;
}

bool TEnumInfo::Value(std::string_view name, int &out) const {
  for (size_t i = 0; i < Names.size(); ++i)
    if (SameText(Names[i], name)) {
      // Names are stored from MinValue upwards: with MinValue 2, the third name has the value 4.
      out = MinValue + static_cast<int>(i);
      return true;
    }
  return false;
}

std::string_view TEnumInfo::Name(int ordinal) const {
  // Subtracted in 64 bits, because an extreme ordinal less MinValue could overflow an int.
  int64_t i = static_cast<int64_t>(ordinal) - MinValue;
  if (i < 0 || i >= static_cast<int64_t>(Names.size())) return {};
  return Names[static_cast<size_t>(i)];
}

// A property is read-only when the setter for its kind is missing. Events never count as
// read-only.
bool TPropInfo::ReadOnly() const {
  switch (Kind) {
    case TTypeKind::tkString:
      return !SetStr;
    case TTypeKind::tkFloat:
      return !SetFloat;
    case TTypeKind::tkReference:
      return !SetObj;
    case TTypeKind::tkPersistent:
      return false;  // its own properties are set
    case TTypeKind::tkEvent:
      return false;
    default:
      return !SetOrd;
  }
}

// props holds inherited properties first. The pointers lead into the OwnProps of this class and
// its ancestors, so those vectors must not change once the cache is built.
struct TClassInfo::Cache {
  std::vector<const TPropInfo *> props;
  std::unordered_map<std::string_view, const TPropInfo *, NoCaseHash, NoCaseEq> by_name;
};

TClassInfo::TClassInfo(const char *name, TClass parent, TObject *(*create)(TComponent *), std::vector<TPropInfo> props,
                       std::vector<TMethodEntry> methods, std::vector<TFieldEntry> fields)
    : Name(name), Parent(parent), Create(create), OwnProps(std::move(props)), OwnMethods(std::move(methods)),
      OwnFields(std::move(fields)) {}

TClassInfo::~TClassInfo() = default;

bool TClassInfo::InheritsFrom(TClass c) const {
  for (TClass k = this; k; k = k->Parent)
    if (k == c) return true;
  return false;
}

// Built once, on first use, even when several threads ask together. Asking the parent for its
// Props builds the parent's cache first.
const TClassInfo::Cache &TClassInfo::cache() const {
  std::call_once(once_, [this] {
    auto c = std::make_unique<Cache>();
    if (Parent) c->props.assign(Parent->Props().begin(), Parent->Props().end());
    for (const TPropInfo &p : OwnProps) {
      auto same = std::find_if(c->props.begin(), c->props.end(), [&](const TPropInfo *q) { return SameText(q->Name, p.Name); });
      // A redeclared property takes the inherited one's place, so the order stays. Parent
      // properties A, B and own B, C give A, own B, C.
      if (same != c->props.end())
        *same = &p;
      else
        c->props.push_back(&p);
    }
    for (const TPropInfo *p : c->props) c->by_name.emplace(p->Name, p);
    cache_ = std::move(c);
  });
  return *cache_;
}

std::span<const TPropInfo *const> TClassInfo::Props() const { return cache().props; }

const TPropInfo *TClassInfo::FindProp(std::string_view name) const {
  const Cache &c = cache();
  auto it = c.by_name.find(name);
  return it == c.by_name.end() ? nullptr : it->second;
}

// Searches from the class upwards, so a method of a derived class hides an inherited one of the
// same name.
const TMethodEntry *TClassInfo::FindMethod(std::string_view name) const {
  for (TClass k = this; k; k = k->Parent)
    for (const TMethodEntry &m : k->OwnMethods)
      if (SameText(m.Name, name)) return &m;
  return nullptr;
}

const TMethodEntry *TClassInfo::MethodByCode(TCodePtr code) const {
  for (TClass k = this; k; k = k->Parent)
    for (const TMethodEntry &m : k->OwnMethods)
      if (m.Code == code) return &m;
  return nullptr;
}

const TFieldEntry *TClassInfo::FindField(std::string_view name) const {
  for (TClass k = this; k; k = k->Parent)
    for (const TFieldEntry &f : k->OwnFields)
      if (SameText(f.Name, name)) return &f;
  return nullptr;
}

/* ---- registry ------------------------------------------------------------ */

namespace {
// The keys are views of the classes' own names, so a class must outlive its registration.
struct Registry {
  std::mutex lock;
  std::unordered_map<std::string_view, TClass, NoCaseHash, NoCaseEq> classes;
};
Registry &TheRegistry() {
  static Registry *r = new Registry;  // outlives every static destructor
  return *r;
}
}  // namespace

void RegisterClass(TClass c) {
  Registry &r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  r.classes.emplace(c->Name, c);  // a second class of the same name keeps the first
}

void RegisterClasses(std::initializer_list<TClass> cs) {
  for (TClass c : cs) RegisterClass(c);
}

void UnRegisterClass(TClass c) {
  Registry &r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.classes.find(c->Name);
  // A class whose name was already taken was never stored, and removing it must not drop the one
  // that was.
  if (it != r.classes.end() && it->second == c) r.classes.erase(it);
}

TClass GetClass(std::string_view name) {
  Registry &r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.classes.find(name);
  return it == r.classes.end() ? nullptr : it->second;
}

TClass FindClass(std::string_view name) {
  TClass c = GetClass(name);
  if (!c) throw EClassNotFound::CreateFmt("Class %s not found", {name});
  return c;
}

// Takes functions and not finished class objects, so each class's information is obtained at the
// moment of registering.
TClassRegistration::TClassRegistration(std::initializer_list<TClass (*)()> classes) {
  for (auto f : classes) RegisterClass(f());
}

/* ---- objects ------------------------------------------------------------- */

TObject::~TObject() = default;

TClass TObject::StaticClass() {
  static const TClassInfo info("TObject", nullptr, nullptr, {}, {}, {});
  return &info;
}

TMethod TObject::MethodAddress(std::string_view name) {
  const TMethodEntry *m = ClassType()->FindMethod(name);
  return m ? TMethod{m->Code, this} : TMethod{};
}

std::string_view TObject::MethodName(TCodePtr code) const {
  const TMethodEntry *m = ClassType()->MethodByCode(code);
  return m ? m->Name : std::string_view();
}

TEventBase::~TEventBase() = default;

VCL_IMPLEMENT_CLASS(TPersistent)

void TPersistent::Assign(TPersistent *Source) {
  // Assigning has two chances: a class can override Assign to read from the source, or AssignTo to
  // write into the target. When neither handles the pair, the call ends in the AssignTo below,
  // which throws.
  if (!Source) throw EConvertError::CreateFmt("Cannot assign a %s to a %s", {"nil", ClassName()});
  Source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent *Dest) {
  throw EConvertError::CreateFmt("Cannot assign a %s to a %s",
                                 {std::string_view(ClassName()), std::string_view(Dest ? Dest->ClassName() : "nil")});
}

std::string TPersistent::GetNamePath() { return ClassName(); }

/* ---- components ---------------------------------------------------------- */

VCL_IMPLEMENT_CLASS(TComponent, {IntegerProp<&TComponent::Tag, &TComponent::SetTag>("Tag").Default(0)})

TComponent::TComponent(TComponent *AOwner) {
  // The derived part is not built yet when the owner sends opInsert, so a receiver may keep the
  // pointer but not rely on the derived class. The name is still empty, so no name check or field
  // assignment takes place here.
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  state_ |= csDestroying;
  // everyone that asked to be told hears of it first
  while (!free_notifies_.empty()) {
    // Both sides list each other, so this is struck from the other's list as well. The entry is
    // popped before the call because Notification may change this list. Derived destructors have
    // already run, so the receiver should just drop its pointer.
    TComponent *c = free_notifies_.back();
    free_notifies_.pop_back();
    auto &back = c->free_notifies_;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    c->Notification(this, opRemove);
  }
  DestroyComponents();
  // Comes last but while name_ still exists, since the owner needs the name to clear its field.
  if (owner_) owner_->RemoveComponent(this);
}

TComponent *TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) throw ERangeError::CreateFmt("List index out of bounds (%d)", {Index});
  return components_[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto &v = owner_->components_;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// Looks at directly owned components only. An empty name finds nothing, though unnamed components
// may be present.
TComponent *TComponent::FindComponent(std::string_view Name) const {
  if (Name.empty()) return nullptr;
  for (TComponent *c : components_)
    if (SameText(c->name_, Name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent *AComponent) {
  if (AComponent->owner_) AComponent->owner_->RemoveComponent(AComponent);
  // Checked before the insert, so a duplicate name throws while this list is still unchanged.
  ValidateRename(AComponent, {}, AComponent->name_);
  insert(AComponent);
  AComponent->SetReference(true);
  if (Has(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent *AComponent) {
  if (AComponent->owner_ != this) return;
  // Sent while the component is still listed, so it hears of its own removal too. The field is
  // cleared before remove, because SetReference needs owner_.
  Notification(AComponent, opRemove);
  AComponent->SetReference(false);
  remove(AComponent);
}

void TComponent::insert(TComponent *c) {
  components_.push_back(c);
  c->owner_ = this;
}

void TComponent::remove(TComponent *c) {
  auto it = std::find(components_.begin(), components_.end(), c);
  if (it != components_.end()) components_.erase(it);
  c->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  // the last first, as they were made
  while (!components_.empty()) {
    TComponent *c = components_.back();
    // Taken off the list before the delete, so the child's destructor finds no owner and does not
    // call RemoveComponent on this one.
    remove(c);
    c->SetReference(false);
    delete c;
  }
}

void TComponent::ValidateRename(TComponent *AComponent, const std::string &CurName, const std::string &NewName) {
  if (!AComponent || NewName.empty()) return;
  for (TComponent *c : components_)
    if (c != AComponent && SameText(c->name_, NewName))
      throw EComponentError::CreateFmt("A component named %s already exists", {NewName});
}

void TComponent::SetName(const std::string &NewName) {
  if (name_ == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError::CreateFmt("Component name \"%s\" is not a valid identifier", {NewName});
  if (owner_)
    owner_->ValidateRename(this, name_, NewName);
  else
    ValidateRename(nullptr, name_, NewName);
  // The old name's field must be cleared before the name changes, since the field is found by
  // name. Renaming Edit1 to Edit2 empties the owner's field Edit1 and then fills Edit2, where such
  // fields exist.
  SetReference(false);
  name_ = NewName;
  SetReference(true);
}

void TComponent::SetReference(bool Enable) {
  if (!owner_ || name_.empty()) return;
  const TFieldEntry *f = owner_->ClassType()->FindField(name_);
  if (!f) return;
  TObject **slot = f->Address(owner_);
  if (Enable) {
    // The field is set only if the component is of the field's declared class, as a pointer of the
    // wrong type would be stored otherwise. Clearing leaves the field alone when it points to
    // another object.
    if (InheritsFrom(f->FieldClass())) *slot = this;
  } else if (*slot == this) {
    *slot = nullptr;
  }
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  if (Value)
    state_ |= csDesigning;
  else
    state_ &= ~csDesigning;
  if (SetChildren)
    for (TComponent *c : components_) c->SetDesigning(Value, true);
}

// The link is made both ways, so whichever of the two dies first tells the other. Asking twice
// adds nothing.
void TComponent::FreeNotification(TComponent *AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(free_notifies_.begin(), free_notifies_.end(), AComponent) == free_notifies_.end())
    free_notifies_.push_back(AComponent);
  auto &back = AComponent->free_notifies_;
  if (std::find(back.begin(), back.end(), this) == back.end()) back.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent *AComponent) {
  if (!AComponent) return;
  free_notifies_.erase(std::remove(free_notifies_.begin(), free_notifies_.end(), AComponent), free_notifies_.end());
  auto &back = AComponent->free_notifies_;
  back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

void TComponent::Notification(TComponent *AComponent, TOperation Operation) {
  // Drops the link in both directions before passing the news on, so neither side keeps a pointer
  // to the other.
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // the last first; a component may free others while it hears of one
  for (size_t i = components_.size(); i-- > 0;)
    if (i < components_.size()) components_[i]->Notification(AComponent, Operation);
}

// Ends the loading state, so an override has to call this one or the flag stays set.
void TComponent::Loaded() { state_ &= ~csLoading; }

}  // namespace vcl
