// Test components covering every property kind, for the form-file, property
// and designer tests.
#pragma once

#include <yx/vcl/formfile.h>
#include <yx/vcl/graphics.h>
#include <yx/vcl/typinfo.h>

#include <string>
#include <vector>

namespace testcomps {

using namespace vcl;

// A small family of components lets form-file, property and designer tests meet each kind of
// property the type information can describe. TKinds carries the properties and can be nested,
// TTestForm is the root that owns the components, and TNonVisual and TTestItem add a component
// without a window and a collection item. Loading goes through the setters and Loaded, which leave
// traces in one shared log, so tests can check the order of events. RegisterAll must run before
// classes are looked up by name, and TESTCOMPS_IMPLEMENT supplies the class descriptions that the
// declarations rely on.
enum TMood { mdCalm, mdBusy, mdAngry };
// A name's position in the list is its enumerator's value, so the order must follow TMood.
inline const TEnumInfo kMood{"TMood", {"mdCalm", "mdBusy", "mdAngry"}};

// A static inside an inline function is one object for the whole program, so every source file
// that includes this header appends to the same list. Nothing here empties it; a test that checks
// the log must clear it first.
inline std::vector<std::string> &Log() {
  static std::vector<std::string> l;
  return l;
}

/* An owned object whose properties are written as Sub.X. */
class TSubObj : public TPersistent {
  VCL_CLASS(TSubObj, TPersistent)
  int Size() const { return size_; }
  void SetSize(int v) { size_ = v; }
  std::string Face() const { return face_; }
  void SetFace(const std::string &v) { face_ = v; }
  // Another TSubObj is copied field by field. For a different class, or null, the cast gives null
  // and the base class deals with the source.
  void Assign(TPersistent *s) override {
    if (auto *o = dynamic_cast<TSubObj *>(s)) {
      size_ = o->size_, face_ = o->face_;
      return;
    }
    TPersistent::Assign(s);
  }

 private:
  // The initial value equals the Default(8) declared in the macro below; the two must change
  // together, or an untouched property would no longer count as being at its default.
  int size_ = 8;
  std::string face_;
};

class TTestItem : public TCollectionItem {
  VCL_CLASS(TTestItem, TCollectionItem)
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string &v) { caption_ = v; }
  int Width() const { return width_; }
  void SetWidth(int v) { width_ = v; }

 private:
  std::string caption_;
  // It must stay equal to the declared Default(50).
  int width_ = 50;
};

// The class has a property for each kind, from integers and sets to references, owned objects,
// collections and events. Sub, Lines and Items are members, so they live and die with the
// component, while Link and the parent are pointers to components it does not own.
class TKinds : public TComponent {
  VCL_CLASS(TKinds, TComponent)
  explicit TKinds(TComponent *AOwner) : TComponent(AOwner), items_(TTestItem::StaticClass(), this) {}
  ~TKinds() override {
    // Notification sets parent_ to null when the parent goes first, so a pointer that is still set
    // here refers to a living component.
    if (parent_) parent_->RemoveFreeNotification(this);
  }
  int Count() const { return count_; }
  void SetCount(int v) {
    // Both limits are allowed values. The check comes before the assignment, so a refused value
    // leaves the old count in place.
    if (v < -1000000 || v > 1000000) throw ERangeError::CreateFmt("Count %d out of range", {v});
    // The entry appears only while a form file is being read, which lets a test tell loading from
    // an ordinary assignment.
    if (Has(csReading)) Log().push_back(Name() + ".Count while reading");
    count_ = v;
  }
  uint32_t Mask() const { return mask_; }
  void SetMask(uint32_t v) { mask_ = v; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  TMood Mood() const { return mood_; }
  void SetMood(TMood v) { mood_ = v; }
  uint32_t Moods() const { return moods_; }
  void SetMoods(uint32_t v) { moods_ = v; }
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string &v) { caption_ = v; }
  double Scale() const { return scale_; }
  void SetScale(double v) { scale_ = v; }
  TColor Color() const { return color_; }
  void SetColor(TColor v) { color_ = v; }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor v) { cursor_ = v; }
  TKinds *Link() const { return link_; }
  void SetLink(TKinds *v) {
    // The old target is released before the new one is asked to report its end; without that
    // request link_ would dangle once the target is freed.
    if (link_) link_->RemoveFreeNotification(this);
    link_ = v;
    if (v) v->FreeNotification(this);
  }
  // The getter is const but hands out the member for changing, hence the cast. The setter copies
  // the contents in and does not keep the caller's pointer.
  TSubObj *Sub() const { return const_cast<TSubObj *>(&sub_); }
  void SetSub(TSubObj *v) { sub_.Assign(v); }
  TStringList *Lines() const { return const_cast<TStringList *>(&lines_); }
  void SetLines(TStringList *v) { lines_.Assign(v); }
  // There is no setter: the collection is reached and filled in place.
  TCollection *Items() const { return const_cast<TCollection *>(&items_); }
  std::string Secret() const { return secret_; }
  void SetSecret(const std::string &v) { secret_ = v; }
  // The value is computed, 21 giving 42, so the setter ignores what it gets and DerivedStored
  // keeps the property from being written.
  int Derived() const { return count_ * 2; }
  void SetDerived(int) {}
  bool DerivedStored() const { return false; }
  std::vector<uint8_t> Data;
  TNotifyEvent OnChange;
  TNotifyEvent OnExtra;
  int loaded = 0;
  TKinds *link_at_loaded = nullptr;

  void Loaded() override {
    TComponent::Loaded();
    // This particular caption makes loading fail on purpose. The exception leaves before the
    // counter and the log change, so a failed component has no Loaded entry.
    if (caption_ == "fail in Loaded") throw EInvalidOperation("Loaded failed");
    ++loaded;
    // The link is noted as it stands at this moment, so a test can tell whether references were
    // resolved before Loaded ran.
    link_at_loaded = link_;
    Log().push_back(Name() + ".Loaded");
  }
  void Notification(TComponent *c, TOperation op) override {
    TComponent::Notification(c, op);
    // The two checks are separate because one component can be both link and parent, and then both
    // pointers must be cleared.
    if (op == opRemove && c == link_) link_ = nullptr;
    if (op == opRemove && c == parent_) parent_ = nullptr;
  }
  void DefineProperties(TFiler &f) override {
    TComponent::DefineProperties(f);
    // Reading sizes the vector to the whole stream before filling it. The last argument says
    // whether there is anything to write, so an empty Data leaves no entry in the file.
    f.DefineBinaryProperty(
        "Data", [this](TStream &s) { Data.resize(static_cast<size_t>(s.Size())), s.ReadBuffer(Data.data(), s.Size()); },
        [this](TStream &s) { s.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size())); }, !Data.empty());
  }
  // nesting: a TKinds may hold others
  bool HasParent() const override { return true; }
  TComponent *GetParentComponent() const override { return parent_; }
  void SetParentComponent(TComponent *v) override {
    parent_ = v;
    // The request lets Notification clear parent_ when the parent is destroyed; a null parent just
    // detaches the component.
    if (v) v->FreeNotification(this);
  }
  void GetChildren(const std::function<void(TComponent *)> &proc, TComponent *root) override {
    // The root owns the components, nested ones included, so children are found by walking the
    // root's list and picking those whose parent is this one.
    for (int i = 0; i < root->ComponentCount(); ++i) {
      TComponent *c = root->Components(i);
      if (c->GetParentComponent() == this) proc(c);
    }
  }

 private:
  int count_ = 0;
  uint32_t mask_ = 0;
  bool enabled_ = true;
  TMood mood_ = mdCalm;
  // The set is a bit mask; the bit for mdCalm is 1, which is the declared Default(1).
  uint32_t moods_ = 1u << mdCalm;
  std::string caption_;
  double scale_ = 0;
  TColor color_ = clWindow;
  TCursor cursor_ = crDefault;
  TKinds *link_ = nullptr;
  TSubObj sub_;
  TStringList lines_;
  TCollection items_;
  std::string secret_;
  TComponent *parent_ = nullptr;
};

/* A component without a window: its place is its design info. */
class TNonVisual : public TComponent {
  VCL_CLASS(TNonVisual, TComponent)
  using TComponent::TComponent;
  int Interval() const { return interval_; }
  void SetInterval(int v) { interval_ = v; }

 private:
  // It matches the declared Default(1000).
  int interval_ = 1000;
};

class TTestForm : public TComponent {
  VCL_CLASS(TTestForm, TComponent)
  using TComponent::TComponent;
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string &v) { caption_ = v; }
  // The count and the sender show that an event loaded by name reached this method, and from which
  // object.
  void ChangeHandler(TObject *sender) { ++changes, last_sender = sender; }
  void OtherHandler(TObject *) {}
  void GetChildren(const std::function<void(TComponent *)> &proc, TComponent *root) override {
    for (int i = 0; i < ComponentCount(); ++i) {
      TComponent *c = Components(i);
      // Components without a parent, or with the form as parent, are reported here. One nested in
      // a TKinds is left to that component's GetChildren, so it is not written twice.
      if (!c->HasParent() || c->GetParentComponent() == this || !c->GetParentComponent()) proc(c);
    }
  }
  void Loaded() override {
    TComponent::Loaded();
    Log().push_back(Name() + ".Loaded");
  }
  // A published field, which loading can point at the component named First.
  TKinds *First = nullptr;
  int changes = 0;
  TObject *last_sender = nullptr;

 private:
  std::string caption_;
};

inline TClass RegisterAll() {
  // The static registration runs at the first call, and later calls just return the class. TSubObj
  // is not in the list; it exists as a member of TKinds and is not created by name.
  static TClassRegistration r{&TKinds::StaticClass, &TNonVisual::StaticClass, &TTestForm::StaticClass,
                              &TTestItem::StaticClass};
  return TKinds::StaticClass();
}

}  // namespace testcomps

// The header can be included in many source files, but these definitions must exist once, so one
// source file expands the macro. It opens its own namespace and therefore belongs at global scope.
// The defaults given here repeat the initial values of the fields above.
#define TESTCOMPS_IMPLEMENT                                                                                    \
  namespace testcomps {                                                                                        \
  VCL_IMPLEMENT_CLASS(TSubObj, {IntegerProp<&TSubObj::Size, &TSubObj::SetSize>("Size").Default(8),            \
                                StringProp<&TSubObj::Face, &TSubObj::SetFace>("Face")})                        \
  VCL_IMPLEMENT_CLASS(TTestItem, {StringProp<&TTestItem::Caption, &TTestItem::SetCaption>("Caption"),         \
                                  IntegerProp<&TTestItem::Width, &TTestItem::SetWidth>("Width").Default(50)})  \
  VCL_IMPLEMENT_CLASS(TKinds,                                                                                  \
                      {IntegerProp<&TKinds::Count, &TKinds::SetCount>("Count").Default(0),                     \
                       CardinalProp<&TKinds::Mask, &TKinds::SetMask>("Mask"),                                  \
                       BooleanProp<&TKinds::Enabled, &TKinds::SetEnabled>("Enabled").Default(1),               \
                       EnumProp<&TKinds::Mood, &TKinds::SetMood>("Mood", kMood).Default(mdCalm),               \
                       SetProp<&TKinds::Moods, &TKinds::SetMoods>("Moods", kMood).Default(1),                  \
                       StringProp<&TKinds::Caption, &TKinds::SetCaption>("Caption"),                           \
                       FloatProp<&TKinds::Scale, &TKinds::SetScale>("Scale"),                                  \
                       ColorProp<&TKinds::Color, &TKinds::SetColor>("Color").Default(clWindow),                \
                       CursorProp<&TKinds::Cursor, &TKinds::SetCursor>("Cursor").Default(crDefault),           \
                       ReferenceProp<&TKinds::Link, &TKinds::SetLink>("Link", &TKinds::StaticClass),           \
                       PersistentProp<&TKinds::Sub, &TKinds::SetSub>("Sub", &TSubObj::StaticClass),           \
                       PersistentProp<&TKinds::Lines, &TKinds::SetLines>("Lines", &TStringList::StaticClass),  \
                       PersistentProp<&TKinds::Items>("Items", &TCollection::StaticClass),                     \
                       StringProp<&TKinds::Secret, &TKinds::SetSecret>("Secret").Stored(false),                \
                       IntegerProp<&TKinds::Derived, &TKinds::SetDerived>("Derived")                           \
                           .StoredBy<&TKinds::DerivedStored>(),                                                \
                       EventProp<&TKinds::OnChange>("OnChange"), EventProp<&TKinds::OnExtra>("OnExtra")})     \
  VCL_IMPLEMENT_CLASS(TNonVisual, {IntegerProp<&TNonVisual::Interval, &TNonVisual::SetInterval>("Interval")   \
                                       .Default(1000)})                                                        \
  VCL_IMPLEMENT_CLASS(TTestForm, {StringProp<&TTestForm::Caption, &TTestForm::SetCaption>("Caption")},        \
                      {PublishedMethod<&TTestForm::ChangeHandler, TNotifyEvent>("ChangeHandler"),              \
                       PublishedMethod<&TTestForm::OtherHandler, TNotifyEvent>("OtherHandler")},               \
                      {PublishedField<&TTestForm::First>("First")})                                            \
  }
