/* The headless designer: the component palette, property editors and
 * categories that packages register, a design form, packages installed
 * from their shared libraries, and an inspector that tests drive. */
#pragma once

#include <yx/vcl/classes.h>
#include <yx/vcl/typinfo.h>

#include <memory>

namespace vcl {

class TPropertyEditor;
class TDesigner;

YXVCL_EXCEPTION(EPackageError, Exception)

/* Puts the classes on a palette page (and into the class registry). */
YXVCL_API void RegisterComponents(const std::string &Page, std::initializer_list<TClass> Classes);
YXVCL_API std::vector<std::string> PalettePages();
YXVCL_API std::vector<TClass> PaletteComponents(const std::string &Page);

/* The type name a property has for editors: "Integer", "Cardinal",
 * "Boolean", "string", "Double", "TColor", "TCursor", an enumeration's or
 * set's type name, a class's name, an event type's name. */
YXVCL_API std::string PropTypeName(const TPropInfo &Prop);

using TPropertyEditorClass = std::function<std::unique_ptr<TPropertyEditor>()>;
template <class E>
TPropertyEditorClass EditorClass() {
  return [] { return std::unique_ptr<TPropertyEditor>(new E); };
}

/* The editor for properties of type TypeName (of ComponentClass and its
 * descendants, or of any class when nullptr; named PropertyName, or any
 * when empty). The most specific registration wins, the later of equals. */
YXVCL_API void RegisterPropertyEditor(const std::string &TypeName, TClass ComponentClass, const std::string &PropertyName,
                                      TPropertyEditorClass Editor);

/* A property category: a class with a Name and a Description. */
struct TPropertyCategoryInfo {
  const char *Name;
  const char *Description;
};
YXVCL_API extern const TPropertyCategoryInfo ActionCategory, DatabaseCategory, DragNDropCategory, HelpCategory,
    InputCategory, LayoutCategory, LegacyCategory, LinkageCategory, LocaleCategory, LocalizableCategory,
    MiscellaneousCategory, VisualCategory;
YXVCL_API void RegisterPropertyInCategory(const TPropertyCategoryInfo &Category, TClass ComponentClass,
                                          const std::string &PropertyName);
YXVCL_API void RegisterPropertiesInCategory(const TPropertyCategoryInfo &Category, TClass ComponentClass,
                                            std::initializer_list<const char *> PropertyNames);
/* The categories registered for a property of a component, in order of
 * registration; empty where none was registered. */
YXVCL_API std::vector<const TPropertyCategoryInfo *> PropertyCategories(const TObject *Component,
                                                                         const std::string &PropertyName);

/* Runs the package's entry YxVclRegisterPackage (extern "C", no arguments),
 * which registers its components, editors and categories. The library
 * stays loaded. EPackageError when it cannot be loaded or has no entry. */
YXVCL_API void InstallPackage(const std::string &Path);
extern "C" typedef void (*TYxVclRegisterPackage)(void);

/* ---- property editors ---------------------------------------------------- */

enum TPropertyAttribute : uint32_t {
  paValueList = 1u << 0,
  paSubProperties = 1u << 1,
  paDialog = 1u << 2,
  paMultiSelect = 1u << 3,
  paAutoUpdate = 1u << 4,
  paSortList = 1u << 5,
  paReadOnly = 1u << 6,
  paRevertable = 1u << 7,
};
using TPropertyAttributes = uint32_t;

class YXVCL_API TPropertyEditor {
 public:
  virtual ~TPropertyEditor();
  virtual TPropertyAttributes GetAttributes() { return paRevertable; }
  virtual std::string GetValue();
  /* Text typed into the inspector. */
  virtual void SetValue(const std::string &Value);
  virtual void GetValues(const std::function<void(const std::string &)> &) {}
  /* The dialog of paDialog editors. */
  virtual void Edit() {}
  std::string GetName() const { return std::string(prop_->Name); }
  const TPropInfo &Prop() const { return *prop_; }
  int PropCount() const { return static_cast<int>(components_.size()); }
  TObject *GetComponent(int Index) const { return components_.at(static_cast<size_t>(Index)); }
  TDesigner *Designer() const { return designer_; }
  /* Values of the first component; setters set every selected one. */
  int64_t GetOrdValue() const;
  void SetOrdValue(int64_t v);
  std::string GetStrValue() const;
  void SetStrValue(const std::string &v);
  double GetFloatValue() const;
  void SetFloatValue(double v);
  void Initialize(TDesigner *Designer, const TPropInfo &Prop, std::vector<TObject *> Components);

 protected:
  void Modified();

 private:
  TDesigner *designer_ = nullptr;
  const TPropInfo *prop_ = nullptr;
  std::vector<TObject *> components_;
};

class YXVCL_API TOrdinalProperty : public TPropertyEditor {
 public:
  TPropertyAttributes GetAttributes() override { return paMultiSelect | paRevertable; }
};
class YXVCL_API TIntegerProperty : public TOrdinalProperty {
 public:
  std::string GetValue() override;
  /* A number (EConvertError otherwise). */
  void SetValue(const std::string &Value) override;
};
class YXVCL_API TCardinalProperty : public TIntegerProperty {
 public:
  std::string GetValue() override;
  void SetValue(const std::string &Value) override;
};
class YXVCL_API TEnumProperty : public TOrdinalProperty {
 public:
  TPropertyAttributes GetAttributes() override { return paMultiSelect | paValueList | paSortList | paRevertable; }
  std::string GetValue() override;
  void GetValues(const std::function<void(const std::string &)> &Proc) override;
  /* One of the names (EPropertyError "Invalid property value" otherwise). */
  void SetValue(const std::string &Value) override;
};
class YXVCL_API TBoolProperty : public TEnumProperty {
 public:
  std::string GetValue() override;
  void GetValues(const std::function<void(const std::string &)> &Proc) override;
  void SetValue(const std::string &Value) override;
};
/* [a,b] typed, the element names as values. */
class YXVCL_API TSetProperty : public TOrdinalProperty {
 public:
  TPropertyAttributes GetAttributes() override { return paMultiSelect | paSubProperties | paRevertable; }
  std::string GetValue() override;
  void SetValue(const std::string &Value) override;
};
/* Colour names in a list, numbers typed, and the colour dialog. */
class YXVCL_API TColorProperty : public TIntegerProperty {
 public:
  TPropertyAttributes GetAttributes() override { return paMultiSelect | paDialog | paValueList | paRevertable; }
  std::string GetValue() override;
  void GetValues(const std::function<void(const std::string &)> &Proc) override;
  void SetValue(const std::string &Value) override;
  void Edit() override;
};
class YXVCL_API TCursorProperty : public TIntegerProperty {
 public:
  TPropertyAttributes GetAttributes() override { return paMultiSelect | paValueList | paSortList | paRevertable; }
  std::string GetValue() override;
  void GetValues(const std::function<void(const std::string &)> &Proc) override;
  void SetValue(const std::string &Value) override;
};
class YXVCL_API TStringProperty : public TPropertyEditor {
 public:
  TPropertyAttributes GetAttributes() override { return paMultiSelect | paRevertable; }
  std::string GetValue() override { return GetStrValue(); }
  void SetValue(const std::string &Value) override { SetStrValue(Value); }
};
class YXVCL_API TFloatProperty : public TPropertyEditor {
 public:
  TPropertyAttributes GetAttributes() override { return paMultiSelect | paRevertable; }
  std::string GetValue() override;
  void SetValue(const std::string &Value) override;
};
/* Another component of the design form, by name. */
class YXVCL_API TComponentProperty : public TPropertyEditor {
 public:
  TPropertyAttributes GetAttributes() override { return paMultiSelect | paValueList | paSortList | paRevertable; }
  std::string GetValue() override;
  void GetValues(const std::function<void(const std::string &)> &Proc) override;
  void SetValue(const std::string &Value) override;
};
/* An owned object: its own properties beneath. */
class YXVCL_API TClassProperty : public TPropertyEditor {
 public:
  TPropertyAttributes GetAttributes() override { return paMultiSelect | paSubProperties | paReadOnly; }
  std::string GetValue() override;
};
/* An event: the design form's published methods of its type. */
class YXVCL_API TMethodProperty : public TPropertyEditor {
 public:
  TPropertyAttributes GetAttributes() override { return paMultiSelect | paValueList | paSortList | paRevertable; }
  std::string GetValue() override;
  void GetValues(const std::function<void(const std::string &)> &Proc) override;
  void SetValue(const std::string &Value) override;
};

/* ---- the design form and the inspector ----------------------------------- */

/* The root of a design form: its components are its children. */
class YXVCL_API TDesignRoot : public TComponent {
  VCL_CLASS(TDesignRoot, TComponent)
  explicit TDesignRoot(TComponent *AOwner) : TComponent(AOwner) {}
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string &v) { caption_ = v; }
  void GetChildren(const std::function<void(TComponent *)> &Proc, TComponent *Root) override;

 private:
  std::string caption_;
};

/* A form being designed: it and everything on it are csDesigning, and
 * components dropped on it from the palette get names of their own. */
class YXVCL_API TDesigner {
 public:
  /* Root nullptr: a TDesignRoot of the designer's own. */
  explicit TDesigner(TComponent *Root = nullptr);
  ~TDesigner();
  TComponent *Root() const { return root_; }
  /* A component of the class as the palette drops it: owned by the root,
   * named after its class (TButton: Button1, Button2, ...). */
  TComponent *CreateComponent(TClass ComponentClass, TComponent *Parent = nullptr);
  std::string UniqueName(const std::string &BaseName) const;
  void Modified() { ++modified_; }
  int ModifiedCount() const { return modified_; }

  /* ---- the inspector ---- */
  struct Row {
    std::string Name, Value;
    TPropertyAttributes Attributes;
    std::vector<std::string> Categories;
  };
  /* The selection the inspector shows; properties common to all of them
   * (for more than one, only editors with paMultiSelect). */
  void Select(std::vector<TObject *> Selection);
  std::vector<Row> Properties();
  /* The editor of a property of the selection (its name may be dotted:
   * Font.Name); EPropertyError when there is none. */
  std::unique_ptr<TPropertyEditor> Editor(const std::string &Name);
  std::string GetValue(const std::string &Name);
  std::vector<std::string> GetValues(const std::string &Name);
  void SetValue(const std::string &Name, const std::string &Value);
  void Edit(const std::string &Name);

 private:
  TComponent *root_;
  std::unique_ptr<TComponent> own_root_;
  std::vector<TObject *> selection_;
  int modified_ = 0;
};

/* The editor registered for a property of a class (the default editors when
 * none was), set up for the components. */
YXVCL_API std::unique_ptr<TPropertyEditor> GetPropertyEditor(TDesigner *Designer, const TPropInfo &Prop,
                                                             std::vector<TObject *> Components);

}  // namespace vcl
