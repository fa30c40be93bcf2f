/*
 * Supplies a form designer with its registries and its property editing. Components, property
 * editors and categories are collected in one shared state, by direct calls or through a package
 * loaded at run time. TDesigner holds a root component and a selection; to reach a property it
 * resolves the name, picks an editor and lets that convert between text and the stored value.
 * Editors read from the first selected object, write to all of them and then report the change to
 * the designer.
 */
#include <yx/vcl/design.h>
#include <yx/vcl/graphics.h>
#include <yx/yxplatform.h>

#include <algorithm>
#include <map>

namespace vcl {

const TPropertyCategoryInfo ActionCategory{"Action", "Action properties and/or events"};
const TPropertyCategoryInfo DatabaseCategory{"Database", "Database properties and/or events"};
const TPropertyCategoryInfo DragNDropCategory{"Drag, Drop and Docking", "Drag, drop and docking properties and/or events"};
const TPropertyCategoryInfo HelpCategory{"Help and Hints", "Help and hint properties and/or events"};
const TPropertyCategoryInfo InputCategory{"Input", "Input properties and/or events"};
const TPropertyCategoryInfo LayoutCategory{"Layout", "Layout properties and/or events"};
const TPropertyCategoryInfo LegacyCategory{"Legacy", "Legacy properties and/or events"};
const TPropertyCategoryInfo LinkageCategory{"Linkage", "Linkage properties and/or events"};
const TPropertyCategoryInfo LocaleCategory{"Locale", "Locale properties and/or events"};
const TPropertyCategoryInfo LocalizableCategory{"Localizable", "Localizable properties and/or events"};
const TPropertyCategoryInfo MiscellaneousCategory{"Miscellaneous", "Miscellaneous properties and/or events"};
const TPropertyCategoryInfo VisualCategory{"Visual", "Visual properties and/or events"};

namespace {

// Tells which properties an editor serves. The type name must match; a null cls or an empty name
// leaves that part open.
struct EditorReg {
  std::string type;
  TClass cls;
  std::string name;
  TPropertyEditorClass make;
};
struct CategoryReg {
  const TPropertyCategoryInfo *cat;
  TClass cls;
  std::string name;
};
struct DesignState {
  std::vector<std::pair<std::string, std::vector<TClass>>> palette;
  std::vector<EditorReg> editors;
  std::vector<CategoryReg> categories;
};
// Created on first use and never freed, so registration works during static initialization in
// whatever order files are set up, and the lists stay valid at exit.
DesignState &State() {
  static auto *s = new DesignState;
  return *s;
}

}  // namespace

// Pages and classes keep the order of registration, and a class already on the page is not added
// twice. The list is handled one by one: classes ahead of a rejected one stay registered.
void RegisterComponents(const std::string &Page, std::initializer_list<TClass> Classes) {
  auto &pal = State().palette;
  auto it = std::find_if(pal.begin(), pal.end(), [&](auto &p) { return p.first == Page; });
  if (it == pal.end()) {
    pal.emplace_back(Page, std::vector<TClass>{});
    it = pal.end() - 1;
  }
  for (TClass c : Classes) {
    // A class without a Create function cannot be instantiated, so the designer could not place
    // it.
    if (!c->InheritsFrom(TComponent::StaticClass()) || !c->Create)
      throw EInvalidOperation::CreateFmt("%s cannot be put on the palette", {c->Name});
    RegisterClass(c);
    if (std::find(it->second.begin(), it->second.end(), c) == it->second.end()) it->second.push_back(c);
  }
}

std::vector<std::string> PalettePages() {
  std::vector<std::string> r;
  for (auto &p : State().palette) r.push_back(p.first);
  return r;
}

std::vector<TClass> PaletteComponents(const std::string &Page) {
  for (auto &p : State().palette)
    if (p.first == Page) return p.second;
  return {};
}

// Gives the name that editor registrations are matched against. Enumerations, sets, objects and
// events use the name of their own type, so an editor can be registered for one enumeration
// without affecting the others.
std::string PropTypeName(const TPropInfo &p) {
  switch (p.Kind) {
    case TTypeKind::tkInteger:
      return "Integer";
    case TTypeKind::tkCardinal:
      return "Cardinal";
    case TTypeKind::tkBoolean:
      return "Boolean";
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
      return p.EnumInfo()->TypeName;
    case TTypeKind::tkString:
      return "string";
    case TTypeKind::tkFloat:
      return "Double";
    case TTypeKind::tkColor:
      return "TColor";
    case TTypeKind::tkCursor:
      return "TCursor";
    case TTypeKind::tkReference:
    case TTypeKind::tkPersistent:
      return p.ClassInfo()->Name;
    case TTypeKind::tkEvent:
      return p.EventType()->Name;
  }
  return {};
}

void RegisterPropertyEditor(const std::string &TypeName, TClass ComponentClass, const std::string &PropertyName,
                            TPropertyEditorClass Editor) {
  State().editors.push_back({TypeName, ComponentClass, PropertyName, std::move(Editor)});
}

// Keeps the address of the category, not a copy, so the object passed in must live as long as the
// registry.
void RegisterPropertyInCategory(const TPropertyCategoryInfo &Category, TClass ComponentClass,
                                const std::string &PropertyName) {
  State().categories.push_back({&Category, ComponentClass, PropertyName});
}

void RegisterPropertiesInCategory(const TPropertyCategoryInfo &Category, TClass ComponentClass,
                                  std::initializer_list<const char *> PropertyNames) {
  for (const char *n : PropertyNames) RegisterPropertyInCategory(Category, ComponentClass, n);
}

// A registration without a class applies to any component. A category is listed once even if
// several registrations match, for example one for a base class and one for its descendant.
std::vector<const TPropertyCategoryInfo *> PropertyCategories(const TObject *Component, const std::string &PropertyName) {
  std::vector<const TPropertyCategoryInfo *> r;
  for (const CategoryReg &c : State().categories)
    if ((!c.cls || Component->InheritsFrom(c.cls)) && SameText(c.name, PropertyName) &&
        std::find(r.begin(), r.end(), c.cat) == r.end())
      r.push_back(c.cat);
  return r;
}

// The module stays loaded, since registered classes and editor factories may point into it. That
// also holds when registration fails halfway, as entries made before the exception remain in the
// lists.
void InstallPackage(const std::string &Path) {
  HMODULE m = LoadLibraryA(Path.c_str());
  if (!m) throw EPackageError::CreateFmt("Can't load package %s.", {Path});
  auto entry = reinterpret_cast<TYxVclRegisterPackage>(GetProcAddress(m, "YxVclRegisterPackage"));
  if (!entry) throw EPackageError::CreateFmt("%s is no package: it has no YxVclRegisterPackage", {Path});
  try {
    entry();
  } catch (Exception &e) {
    throw EPackageError::CreateFmt("Package %s could not register: %s", {Path, e.Message});
  }
}

/* ---- editors -------------------------------------------------------------- */

TPropertyEditor::~TPropertyEditor() = default;

// Only pointers are kept: the property description, the designer and the components must outlive
// the editor. Nothing else here works before this call.
void TPropertyEditor::Initialize(TDesigner *Designer, const TPropInfo &Prop, std::vector<TObject *> Components) {
  designer_ = Designer;
  prop_ = &Prop;
  components_ = std::move(Components);
}

void TPropertyEditor::Modified() {
  if (designer_) designer_->Modified();
}

std::string TPropertyEditor::GetValue() { return "(unknown)"; }

void TPropertyEditor::SetValue(const std::string &) {}

// Only the first component is read, while the setter writes to all. With widths 75 and 90 selected
// the editor shows 75, and entering 80 gives both 80. An empty component list makes at() throw.
int64_t TPropertyEditor::GetOrdValue() const { return GetOrdProp(components_.at(0), *prop_); }

void TPropertyEditor::SetOrdValue(int64_t v) {
  for (TObject *o : components_) SetOrdProp(o, *prop_, v);
  Modified();
}

std::string TPropertyEditor::GetStrValue() const { return prop_->GetStr(components_.at(0)); }

void TPropertyEditor::SetStrValue(const std::string &v) {
  // Tested before the loop, so a read-only property is refused before any component is touched.
  if (!prop_->SetStr) throw EPropertyError::CreateFmt("Property %s is read-only", {prop_->Name});
  for (TObject *o : components_) prop_->SetStr(o, v);
  Modified();
}

double TPropertyEditor::GetFloatValue() const { return prop_->GetFloat(components_.at(0)); }

void TPropertyEditor::SetFloatValue(double v) {
  if (!prop_->SetFloat) throw EPropertyError::CreateFmt("Property %s is read-only", {prop_->Name});
  for (TObject *o : components_) prop_->SetFloat(o, v);
  Modified();
}

std::string TIntegerProperty::GetValue() { return std::to_string(static_cast<int32_t>(GetOrdValue())); }

void TIntegerProperty::SetValue(const std::string &Value) { SetOrdValue(StrToInt(Value)); }

// The cast shows the value as unsigned 32 bits: an ordinal of -1 reads 4294967295.
std::string TCardinalProperty::GetValue() { return std::to_string(static_cast<uint32_t>(GetOrdValue())); }

void TCardinalProperty::SetValue(const std::string &Value) {
  int64_t v = StrToInt64(Value);
  // The text is parsed in 64 bits, so both -1 and 4294967296 are caught here instead of being
  // wrapped into range.
  if (v < 0 || v > 0xFFFFFFFFll) throw EConvertError::CreateFmt("'%s' is not a valid integer value", {Value});
  SetOrdValue(v);
}

// An ordinal without a name is shown as a number, so an out-of-range value remains visible.
std::string TEnumProperty::GetValue() {
  int64_t v = GetOrdValue();
  std::string_view n = Prop().EnumInfo()->Name(static_cast<int>(v));
  return n.empty() ? std::to_string(v) : std::string(n);
}

void TEnumProperty::GetValues(const std::function<void(const std::string &)> &Proc) {
  for (std::string_view n : Prop().EnumInfo()->Names) Proc(std::string(n));
}

void TEnumProperty::SetValue(const std::string &Value) {
  int ord;
  if (!Prop().EnumInfo()->Value(Value, ord)) throw EPropertyError("Invalid property value");
  SetOrdValue(ord);
}

std::string TBoolProperty::GetValue() { return GetOrdValue() ? "True" : "False"; }

void TBoolProperty::GetValues(const std::function<void(const std::string &)> &Proc) {
  Proc("False");
  Proc("True");
}

void TBoolProperty::SetValue(const std::string &Value) {
  if (SameText(Value, "True"))
    SetOrdValue(1);
  else if (SameText(Value, "False"))
    SetOrdValue(0);
  else
    throw EPropertyError("Invalid property value");
}

std::string TSetProperty::GetValue() { return SetToString(*Prop().EnumInfo(), GetOrdValue()); }

void TSetProperty::SetValue(const std::string &Value) { SetOrdValue(StringToSet(*Prop().EnumInfo(), Value)); }

std::string TColorProperty::GetValue() { return ColorToString(static_cast<TColor>(GetOrdValue())); }

void TColorProperty::GetValues(const std::function<void(const std::string &)> &Proc) { GetColorValues(Proc); }

void TColorProperty::SetValue(const std::string &Value) { SetOrdValue(StringToColor(Value)); }

// ColorToRGB turns a symbolic system colour into plain RGB, which the dialog needs as its starting
// colour. Confirming therefore stores an RGB value even if the choice was not changed; cancelling
// returns zero and stores nothing.
void TColorProperty::Edit() {
  // The dialog requires room for 16 custom colours. The array is local, so colours defined by the
  // user are forgotten when the dialog closes.
  COLORREF custom[16] = {};
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.rgbResult = ColorToRGB(static_cast<TColor>(GetOrdValue()));
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT;
  if (ChooseColorA(&cc)) SetOrdValue(static_cast<TColor>(cc.rgbResult & 0xFFFFFF));
}

std::string TCursorProperty::GetValue() { return CursorToString(static_cast<TCursor>(GetOrdValue())); }

void TCursorProperty::GetValues(const std::function<void(const std::string &)> &Proc) { GetCursorValues(Proc); }

void TCursorProperty::SetValue(const std::string &Value) { SetOrdValue(StringToCursor(Value)); }

std::string TFloatProperty::GetValue() { return FloatToStr(GetFloatValue()); }

void TFloatProperty::SetValue(const std::string &Value) { SetFloatValue(StrToFloat(Value)); }

std::string TComponentProperty::GetValue() {
  auto *c = dynamic_cast<TComponent *>(Prop().GetObj(GetComponent(0)));
  return c ? c->Name() : std::string();
}

// Offers the root itself and the components it owns, as far as they fit the class of the property.
// Unnamed ones are left out, because SetValue finds its target by name.
void TComponentProperty::GetValues(const std::function<void(const std::string &)> &Proc) {
  TComponent *root = Designer() ? Designer()->Root() : nullptr;
  if (!root) return;
  TClass want = Prop().ClassInfo();
  if (root->InheritsFrom(want) && !root->Name().empty()) Proc(root->Name());
  for (int i = 0; i < root->ComponentCount(); ++i) {
    TComponent *c = root->Components(i);
    if (c->InheritsFrom(want) && !c->Name().empty()) Proc(c->Name());
  }
}

// An empty text clears the reference. The root is compared separately because FindComponent
// searches what the root owns, not the root. Name, class and setter are all checked before the
// first component is written.
void TComponentProperty::SetValue(const std::string &Value) {
  TComponent *root = Designer() ? Designer()->Root() : nullptr;
  TComponent *c = nullptr;
  if (!Value.empty()) {
    if (root) c = SameText(root->Name(), Value) ? root : root->FindComponent(Value);
    if (!c || !c->InheritsFrom(Prop().ClassInfo())) throw EPropertyError("Invalid property value");
  }
  if (!Prop().SetObj) throw EPropertyError::CreateFmt("Property %s is read-only", {Prop().Name});
  for (int i = 0; i < PropCount(); ++i) Prop().SetObj(GetComponent(i), c);
  Modified();
}

std::string TClassProperty::GetValue() {
  TObject *o = Prop().GetObj(GetComponent(0));
  return o ? std::string("(") + o->ClassName() + ")" : std::string();
}

std::string TMethodProperty::GetValue() {
  TMethod m = Prop().GetEvent(GetComponent(0))->Method;
  // An event stores code and object; the object's class supplies the name for the code. No object
  // means no handler and an empty text.
  return m.Data ? std::string(m.Data->MethodName(m.Code)) : std::string();
}

// Lists methods of the root's class and its ancestors whose signature equals that of the event,
// the same test that SetValue applies.
void TMethodProperty::GetValues(const std::function<void(const std::string &)> &Proc) {
  TComponent *root = Designer() ? Designer()->Root() : nullptr;
  if (!root) return;
  const std::type_info &sig = *Prop().EventType()->Signature;
  for (TClass k = root->ClassType(); k; k = k->Parent)
    for (const TMethodEntry &m : k->OwnMethods)
      if (*m.Type->Signature == sig) Proc(std::string(m.Name));
}

void TMethodProperty::SetValue(const std::string &Value) {
  TComponent *root = Designer() ? Designer()->Root() : nullptr;
  TMethod m{};
  if (!Value.empty()) {
    if (!root) throw EPropertyError("Invalid property value");
    const TMethodEntry *e = root->ClassType()->FindMethod(Value);
    // The signature must match exactly, because the event later calls the stored code with its own
    // argument types.
    if (!e || *e->Type->Signature != *Prop().EventType()->Signature) throw EPropertyError("Invalid property value");
    m = TMethod{e->Code, root};
  }
  for (int i = 0; i < PropCount(); ++i) {
    TEventBase *ev = Prop().GetEvent(GetComponent(i));
    if (m.Code)
      ev->SetMethod(m);
    else
      ev->Clear();
  }
  Modified();
}

// Takes the best registered editor, or a standard one for the kind of property when none fits. A
// registration must fit all selected components, so an editor for one class is not used on a mixed
// selection.
std::unique_ptr<TPropertyEditor> GetPropertyEditor(TDesigner *Designer, const TPropInfo &Prop,
                                                   std::vector<TObject *> Components) {
  std::string type = PropTypeName(Prop);
  const EditorReg *best = nullptr;
  int best_score = -1;
  for (const EditorReg &r : State().editors) {
    if (!SameText(r.type, type)) continue;
    bool ok = true;
    for (TObject *c : Components) ok = ok && (!r.cls || c->InheritsFrom(r.cls));
    if (!ok || (!r.name.empty() && !SameText(r.name, Prop.Name))) continue;
    // A class counts 2 and a property name 1, so type alone scores 0, name 1, class 2 and both 3.
    // On a tie the later registration wins, which lets a package replace an editor registered
    // before it.
    int score = (r.cls ? 2 : 0) + (r.name.empty() ? 0 : 1);
    if (score >= best_score) best = &r, best_score = score;
  }
  std::unique_ptr<TPropertyEditor> e;
  if (best) {
    e = best->make();
  } else {
    switch (Prop.Kind) {
      case TTypeKind::tkInteger:
        e = std::make_unique<TIntegerProperty>();
        break;
      case TTypeKind::tkCardinal:
        e = std::make_unique<TCardinalProperty>();
        break;
      case TTypeKind::tkBoolean:
        e = std::make_unique<TBoolProperty>();
        break;
      case TTypeKind::tkEnumeration:
        e = std::make_unique<TEnumProperty>();
        break;
      case TTypeKind::tkSet:
        e = std::make_unique<TSetProperty>();
        break;
      case TTypeKind::tkString:
        e = std::make_unique<TStringProperty>();
        break;
      case TTypeKind::tkFloat:
        e = std::make_unique<TFloatProperty>();
        break;
      case TTypeKind::tkColor:
        e = std::make_unique<TColorProperty>();
        break;
      case TTypeKind::tkCursor:
        e = std::make_unique<TCursorProperty>();
        break;
      case TTypeKind::tkReference:
        e = std::make_unique<TComponentProperty>();
        break;
      case TTypeKind::tkPersistent:
        e = std::make_unique<TClassProperty>();
        break;
      case TTypeKind::tkEvent:
        e = std::make_unique<TMethodProperty>();
        break;
    }
  }
  e->Initialize(Designer, Prop, std::move(Components));
  return e;
}

/* ---- the design form ------------------------------------------------------ */

VCL_IMPLEMENT_CLASS(TDesignRoot, {StringProp<&TDesignRoot::Caption, &TDesignRoot::SetCaption>("Caption")})
static const TClassRegistration kDesignRootClass{&TDesignRoot::StaticClass};

// Passes on components that have no parent or sit directly on the root. One placed inside another
// component is left out, as it belongs to that parent.
void TDesignRoot::GetChildren(const std::function<void(TComponent *)> &Proc, TComponent *) {
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent *c = Components(i);
    TComponent *p = c->GetParentComponent();
    if (!p || p == this) Proc(c);
  }
}

// A root passed in stays the property of the caller; without one the designer creates its own and
// deletes it with itself. The designing flag is set in both cases.
TDesigner::TDesigner(TComponent *Root) : root_(Root) {
  if (!root_) {
    own_root_ = std::make_unique<TDesignRoot>(nullptr);
    root_ = own_root_.get();
    root_->SetName("Form1");
  }
  root_->SetDesigning(true);
}

TDesigner::~TDesigner() = default;

// Drops a leading T and counts up from 1: "TButton" gives "Button1", or "Button2" if that is
// taken. A base of just "T" is kept. The root's own name is tested too, since FindComponent does
// not cover it.
std::string TDesigner::UniqueName(const std::string &BaseName) const {
  std::string base = BaseName;
  if (base.size() > 1 && (base[0] == 'T' || base[0] == 't')) base.erase(0, 1);
  for (int i = 1;; ++i) {
    std::string n = base + std::to_string(i);
    if (!root_->FindComponent(n) && !SameText(root_->Name(), n)) return n;
  }
}

// The root becomes the owner whatever the parent is, which is what lets FindComponent see the new
// component. A failure while naming or placing it deletes it again, so no half-built component is
// left on the form.
TComponent *TDesigner::CreateComponent(TClass ComponentClass, TComponent *Parent) {
  if (!ComponentClass->InheritsFrom(TComponent::StaticClass()) || !ComponentClass->Create)
    throw EInvalidOperation::CreateFmt("%s cannot be put on a form", {ComponentClass->Name});
  auto *c = static_cast<TComponent *>(ComponentClass->Create(root_));
  try {
    c->SetDesigning(true);
    c->SetName(UniqueName(ComponentClass->Name));
    if (c->HasParent()) c->SetParentComponent(Parent ? Parent : root_);
  } catch (...) {
    delete c;
    throw;
  }
  Modified();
  return c;
}

void TDesigner::Select(std::vector<TObject *> Selection) { selection_ = std::move(Selection); }

namespace {
// A dotted name reaches owned objects of the selection.
std::vector<TObject *> Walk(std::vector<TObject *> objs, std::string &name) {
  // Each round resolves one part of the name. For "Font.Size" the selected objects are replaced by
  // their Font objects and name shrinks to "Size", which is left for the caller. The list is a
  // copy, so the selection itself does not change.
  for (;;) {
    size_t dot = name.find('.');
    if (dot == std::string::npos) return objs;
    std::string head = name.substr(0, dot);
    for (TObject *&o : objs) {
      const TPropInfo *p = o->ClassType()->FindProp(head);
      // Each selected object must have the part, and it must hold an actual object; a null would
      // leave nothing to look into.
      if (!p || p->Kind != TTypeKind::tkPersistent || !p->GetObj(o))
        throw EPropertyError::CreateFmt("Unknown property: \"%s\"", {head});
      o = p->GetObj(o);
    }
    name.erase(0, dot + 1);
  }
}
}  // namespace

// The property must be the same entry in each object, compared by pointer. Two classes that each
// declare their own property of the same name do not count as sharing it.
std::unique_ptr<TPropertyEditor> TDesigner::Editor(const std::string &Name) {
  if (selection_.empty()) throw EPropertyError("Nothing is selected");
  std::string name = Name;
  std::vector<TObject *> objs = Walk(selection_, name);
  const TPropInfo *p = objs[0]->ClassType()->FindProp(name);
  for (TObject *o : objs)
    if (!p || o->ClassType()->FindProp(name) != p) p = nullptr;
  if (!p) throw EPropertyError::CreateFmt("Unknown property: \"%s\"", {Name});
  auto e = GetPropertyEditor(this, *p, objs);
  // An editor has to declare paMultiSelect before it may write one value to several objects.
  if (objs.size() > 1 && !(e->GetAttributes() & paMultiSelect))
    throw EPropertyError::CreateFmt("Property %s cannot be edited for several components", {Name});
  return e;
}

// Lists what the selection has in common, by the same rules as Editor, but leaves out unsuitable
// properties where Editor throws. Categories are looked up for the first object only.
std::vector<TDesigner::Row> TDesigner::Properties() {
  std::vector<Row> rows;
  if (selection_.empty()) return rows;
  for (const TPropInfo *p : selection_[0]->ClassType()->Props()) {
    bool common = true;
    for (TObject *o : selection_) common = common && o->ClassType()->FindProp(p->Name) == p;
    if (!common) continue;
    auto e = GetPropertyEditor(this, *p, selection_);
    TPropertyAttributes a = e->GetAttributes();
    if (selection_.size() > 1 && !(a & paMultiSelect)) continue;
    Row r{std::string(p->Name), e->GetValue(), a, {}};
    for (const TPropertyCategoryInfo *c : PropertyCategories(selection_[0], r.Name)) r.Categories.push_back(c->Name);
    rows.push_back(std::move(r));
  }
  return rows;
}

std::string TDesigner::GetValue(const std::string &Name) { return Editor(Name)->GetValue(); }

// An editor without paValueList gives an empty list, which means free entry and not an error.
std::vector<std::string> TDesigner::GetValues(const std::string &Name) {
  std::vector<std::string> v;
  auto e = Editor(Name);
  if (e->GetAttributes() & paValueList) e->GetValues([&](const std::string &s) { v.push_back(s); });
  return v;
}

void TDesigner::SetValue(const std::string &Name, const std::string &Value) {
  auto e = Editor(Name);
  // The attribute is checked here because the base SetValue does nothing, and an ignored change
  // would look like a successful one.
  if (e->GetAttributes() & paReadOnly) throw EPropertyError::CreateFmt("Property %s is read-only", {Name});
  e->SetValue(Value);
}

void TDesigner::Edit(const std::string &Name) { Editor(Name)->Edit(); }

}  // namespace vcl
