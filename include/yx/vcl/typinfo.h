/* Published-property tables: building them from a class's own getters and
 * setters, and reaching properties by name. */
#pragma once

#include <yx/vcl/classes.h>

namespace vcl {

namespace detail {
template <class M>
struct member_of;
template <class C, class R, class... A>
struct member_of<R (C::*)(A...)> {
  using Class = C;
  using Ret = R;
};
template <class C, class R, class... A>
struct member_of<R (C::*)(A...) const> {
  using Class = C;
  using Ret = R;
};
template <class C, class F>
struct member_of<F C::*> {
  using Class = C;
  using Ret = F;
};
template <auto M>
using ClassOfMember = typename member_of<decltype(M)>::Class;

// A getter or setter may also be the field itself (a property that only
// stores its value): IntegerProp<&T::Steps, &T::Steps>("Steps").
template <auto G>
int64_t OrdGet(const TObject *o) {
  if constexpr (std::is_member_object_pointer_v<decltype(G)>)
    return static_cast<int64_t>(static_cast<const ClassOfMember<G> *>(o)->*G);
  else
    return static_cast<int64_t>((static_cast<const ClassOfMember<G> *>(o)->*G)());
}
template <auto S, class V>
void OrdSet(TObject *o, int64_t v) {
  if constexpr (std::is_member_object_pointer_v<decltype(S)>)
    static_cast<ClassOfMember<S> *>(o)->*S = static_cast<V>(v);
  else
    (static_cast<ClassOfMember<S> *>(o)->*S)(static_cast<V>(v));
}
template <auto G>
double FloatGet(const TObject *o) {
  return static_cast<double>((static_cast<const ClassOfMember<G> *>(o)->*G)());
}
template <auto S>
void FloatSet(TObject *o, double v) {
  (static_cast<ClassOfMember<S> *>(o)->*S)(v);
}
template <auto G>
std::string StrGet(const TObject *o) {
  return std::string((static_cast<const ClassOfMember<G> *>(o)->*G)());
}
template <auto S>
void StrSet(TObject *o, const std::string &v) {
  (static_cast<ClassOfMember<S> *>(o)->*S)(v);
}
template <auto G>
TObject *ObjGet(const TObject *o) {
  return (static_cast<const ClassOfMember<G> *>(o)->*G)();
}
template <auto S, class V>
void ObjSet(TObject *o, TObject *v) {
  (static_cast<ClassOfMember<S> *>(o)->*S)(dynamic_cast<V *>(v));
}
template <auto F>
TEventBase *EventGet(TObject *o) {
  return &(static_cast<ClassOfMember<F> *>(o)->*F);
}
template <auto F>
bool StoredGet(const TObject *o) {
  return (static_cast<const ClassOfMember<F> *>(o)->*F)();
}
template <auto M, class = decltype(M)>
struct MethodThunk;
template <auto M, class C, class R, class... A>
struct MethodThunk<M, R (C::*)(A...)> {
  static R Call(TObject *self, A... a) { return (static_cast<C *>(self)->*M)(a...); }
  using Sig = R(A...);
};
template <class T>
struct setter_arg;
template <class C, class R, class A>
struct setter_arg<R (C::*)(A)> {
  using type = std::remove_cv_t<std::remove_reference_t<A>>;
};
template <class C, class F>
struct setter_arg<F C::*> {
  using type = F;
};
template <auto S>
using SetterArg = typename setter_arg<decltype(S)>::type;
}  // namespace detail

/* One property record, built by the functions below and refined in place:
 *   vcl::IntegerProp<&T::GetWidth, &T::SetWidth>("Width").Default(150)
 * The getter is a const method answering the value, the setter a method
 * taking it; a property without setter (nullptr) is read-only. */
struct TPropBuilder : TPropInfo {
  TPropBuilder &Default(int64_t v) {
    HasDefault = true;
    TPropInfo::Default = v;
    return *this;
  }
  /* An integer written by name where the map has one. */
  TPropBuilder &Idents(const TIdentMap &m) {
    TypeData = &m;
    return *this;
  }
  TPropBuilder &NoDefault() {
    HasDefault = false;
    return *this;
  }
  TPropBuilder &Stored(bool v) {
    StoredConst = v;
    StoredFn = nullptr;
    return *this;
  }
  template <auto F>
  TPropBuilder &StoredBy() {
    StoredFn = &detail::StoredGet<F>;
    return *this;
  }
};

template <auto G, auto S>
TPropBuilder OrdinalProp(std::string_view name, TTypeKind kind, const void *type = nullptr) {
  TPropBuilder p;
  p.Name = name;
  p.Kind = kind;
  p.TypeData = type;
  p.GetOrd = &detail::OrdGet<G>;
  if constexpr (!std::is_same_v<decltype(S), std::nullptr_t>) p.SetOrd = &detail::OrdSet<S, detail::SetterArg<S>>;
  return p;
}
template <auto G, auto S = nullptr>
TPropBuilder IntegerProp(std::string_view name) {
  return OrdinalProp<G, S>(name, TTypeKind::tkInteger);
}
template <auto G, auto S = nullptr>
TPropBuilder CardinalProp(std::string_view name) {
  return OrdinalProp<G, S>(name, TTypeKind::tkCardinal);
}
template <auto G, auto S = nullptr>
TPropBuilder BooleanProp(std::string_view name) {
  return OrdinalProp<G, S>(name, TTypeKind::tkBoolean);
}
template <auto G, auto S = nullptr>
TPropBuilder EnumProp(std::string_view name, const TEnumInfo &type) {
  return OrdinalProp<G, S>(name, TTypeKind::tkEnumeration, &type);
}
/* A set of an enumeration's values: bit i stands for ordinal i. */
template <auto G, auto S = nullptr>
TPropBuilder SetProp(std::string_view name, const TEnumInfo &element) {
  return OrdinalProp<G, S>(name, TTypeKind::tkSet, &element);
}
template <auto G, auto S = nullptr>
TPropBuilder ColorProp(std::string_view name) {
  return OrdinalProp<G, S>(name, TTypeKind::tkColor);
}
template <auto G, auto S = nullptr>
TPropBuilder CursorProp(std::string_view name) {
  return OrdinalProp<G, S>(name, TTypeKind::tkCursor);
}
template <auto G, auto S = nullptr>
TPropBuilder StringProp(std::string_view name) {
  TPropBuilder p;
  p.Name = name;
  p.Kind = TTypeKind::tkString;
  p.GetStr = &detail::StrGet<G>;
  if constexpr (!std::is_same_v<decltype(S), std::nullptr_t>) p.SetStr = &detail::StrSet<S>;
  return p;
}
template <auto G, auto S = nullptr>
TPropBuilder FloatProp(std::string_view name) {
  TPropBuilder p;
  p.Name = name;
  p.Kind = TTypeKind::tkFloat;
  p.GetFloat = &detail::FloatGet<G>;
  if constexpr (!std::is_same_v<decltype(S), std::nullptr_t>) p.SetFloat = &detail::FloatSet<S>;
  return p;
}
/* Another component, written by its name (Owner.Name when another form owns it). */
template <auto G, auto S>
TPropBuilder ReferenceProp(std::string_view name, TClass (*cls)()) {
  using V = std::remove_pointer_t<detail::SetterArg<S>>;
  TPropBuilder p;
  p.Name = name;
  p.Kind = TTypeKind::tkReference;
  p.ClassFn = cls;
  p.GetObj = &detail::ObjGet<G>;
  p.SetObj = &detail::ObjSet<S, V>;
  return p;
}
/* An object the class owns (a font, a list, a collection): its properties
 * are written as Name.Prop; the setter, when given, copies with Assign. */
template <auto G, auto S = nullptr>
TPropBuilder PersistentProp(std::string_view name, TClass (*cls)()) {
  TPropBuilder p;
  p.Name = name;
  p.Kind = TTypeKind::tkPersistent;
  p.ClassFn = cls;
  p.GetObj = &detail::ObjGet<G>;
  if constexpr (!std::is_same_v<decltype(S), std::nullptr_t>) p.SetObj = &detail::ObjSet<S, std::remove_pointer_t<detail::SetterArg<S>>>;
  return p;
}
/* An event field: vcl::EventProp<&T::FOnClick>("OnClick"). */
template <auto F>
TPropBuilder EventProp(std::string_view name) {
  using E = typename detail::member_of<decltype(F)>::Ret;
  TPropBuilder p;
  p.Name = name;
  p.Kind = TTypeKind::tkEvent;
  p.TypeData = &E::StaticType();
  p.GetEvent = &detail::EventGet<F>;
  return p;
}

/* A published handler: vcl::PublishedMethod<&TMainFrm::File_OpenClick, TNotifyEvent>("File_OpenClick"). */
template <auto M, class E>
TMethodEntry PublishedMethod(std::string_view name) {
  using T = detail::MethodThunk<M>;
  const TEventType &type = E::StaticType();
  static_assert(std::is_convertible_v<decltype(&T::Call), typename E::Thunk>, "handler signature differs from the event's");
  return TMethodEntry{name, reinterpret_cast<TCodePtr>(&T::Call), &type};
}

/* A published field: vcl::PublishedField<&TMainFrm::TreeView1>("TreeView1"). */
template <auto F>
TFieldEntry PublishedField(std::string_view name) {
  using C = detail::ClassOfMember<F>;
  using P = std::remove_pointer_t<typename detail::member_of<decltype(F)>::Ret>;
  return TFieldEntry{name, &P::StaticClass,
                     [](TObject *o) { return reinterpret_cast<TObject **>(&(static_cast<C *>(o)->*F)); }};
}

/* ---- reaching properties ------------------------------------------------- */

YXVCL_EXCEPTION(EUnknownProperty, EPropertyError)

/* The property or EPropertyError "Unknown property: \"%s\"". */
YXVCL_API const TPropInfo &GetPropInfo(const TObject *o, std::string_view name);
YXVCL_API int64_t GetOrdProp(const TObject *o, const TPropInfo &p);
YXVCL_API void SetOrdProp(TObject *o, const TPropInfo &p, int64_t v);
YXVCL_API int64_t GetOrdProp(const TObject *o, std::string_view name);
YXVCL_API void SetOrdProp(TObject *o, std::string_view name, int64_t v);
YXVCL_API std::string GetStrProp(const TObject *o, std::string_view name);
YXVCL_API void SetStrProp(TObject *o, std::string_view name, const std::string &v);
YXVCL_API double GetFloatProp(const TObject *o, std::string_view name);
YXVCL_API void SetFloatProp(TObject *o, std::string_view name, double v);
YXVCL_API TObject *GetObjectProp(const TObject *o, std::string_view name);
YXVCL_API void SetObjectProp(TObject *o, std::string_view name, TObject *v);
YXVCL_API TMethod GetMethodProp(TObject *o, std::string_view name);
YXVCL_API void SetMethodProp(TObject *o, std::string_view name, const TMethod &m);

/* A property's value as text, the way a form file writes it: numbers,
 * True/False, enumeration names, [a,b] sets, colour and cursor names
 * (clRed, crHourGlass) or numbers, component names, handler names, strings
 * as they are; a dotted name reaches into owned objects (Font.Name). */
YXVCL_API std::string GetPropValue(TObject *o, std::string_view name);
/* Sets a property from such text; bad text raises EConvertError, a
 * component name that its root does not hold EPropertyError. */
YXVCL_API void SetPropValue(TObject *o, std::string_view name, std::string_view value);

YXVCL_API std::string SetToString(const TEnumInfo &e, int64_t value, bool brackets = true);
YXVCL_API int64_t StringToSet(const TEnumInfo &e, std::string_view text);
YXVCL_API bool IsDefaultPropValue(const TObject *o, const TPropInfo &p);

}  // namespace vcl
