/*
 * Reads and writes published properties by name, through the accessors in each class's property
 * table. The typed getters and setters look the property up, check its kind and report a mismatch
 * as EPropertyError. GetPropValue and SetPropValue do the same with text: they follow a dotted
 * name to its last object, then convert by kind. Component references and event handlers are
 * resolved from the root component, the one at the top of the owner chain, so objects must be
 * owned before such names can be found.
 */
#include <yx/vcl/graphics.h>
#include <yx/vcl/typinfo.h>

namespace vcl {

// Throws rather than returning null, so callers use the result without a test.
const TPropInfo &GetPropInfo(const TObject *o, std::string_view name) {
  const TPropInfo *p = o->ClassType()->FindProp(name);
  if (!p) throw EUnknownProperty::CreateFmt("Unknown property: \"%s\"", {name});
  return *p;
}

[[noreturn]] static void ReadOnlyError(const TPropInfo &p) {
  throw EPropertyError::CreateFmt("Property %s is read-only", {p.Name});
}

[[noreturn]] static void KindError(const TPropInfo &p) {
  throw EPropertyError::CreateFmt("Invalid property type: %s", {p.Name});
}

// These kinds share the int64 accessors GetOrd and SetOrd, whatever type the property has in its
// class.
static bool IsOrdinal(TTypeKind k) {
  switch (k) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkCardinal:
    case TTypeKind::tkBoolean:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
    case TTypeKind::tkColor:
    case TTypeKind::tkCursor:
      return true;
    default:
      return false;
  }
}

int64_t GetOrdProp(const TObject *o, const TPropInfo &p) {
  // The kind decides which accessors apply, so it is checked before any of them is called.
  if (!IsOrdinal(p.Kind)) KindError(p);
  return p.GetOrd(o);
}

void SetOrdProp(TObject *o, const TPropInfo &p, int64_t v) {
  if (!IsOrdinal(p.Kind)) KindError(p);
  // A property without a setter is read-only; calling the empty accessor must be avoided.
  if (!p.SetOrd) ReadOnlyError(p);
  p.SetOrd(o, v);
}

int64_t GetOrdProp(const TObject *o, std::string_view name) { return GetOrdProp(o, GetPropInfo(o, name)); }
void SetOrdProp(TObject *o, std::string_view name, int64_t v) { SetOrdProp(o, GetPropInfo(o, name), v); }

std::string GetStrProp(const TObject *o, std::string_view name) {
  const TPropInfo &p = GetPropInfo(o, name);
  if (p.Kind != TTypeKind::tkString) KindError(p);
  return p.GetStr(o);
}

void SetStrProp(TObject *o, std::string_view name, const std::string &v) {
  const TPropInfo &p = GetPropInfo(o, name);
  if (p.Kind != TTypeKind::tkString) KindError(p);
  if (!p.SetStr) ReadOnlyError(p);
  p.SetStr(o, v);
}

double GetFloatProp(const TObject *o, std::string_view name) {
  const TPropInfo &p = GetPropInfo(o, name);
  if (p.Kind != TTypeKind::tkFloat) KindError(p);
  return p.GetFloat(o);
}

void SetFloatProp(TObject *o, std::string_view name, double v) {
  const TPropInfo &p = GetPropInfo(o, name);
  if (p.Kind != TTypeKind::tkFloat) KindError(p);
  if (!p.SetFloat) ReadOnlyError(p);
  p.SetFloat(o, v);
}

TObject *GetObjectProp(const TObject *o, std::string_view name) {
  const TPropInfo &p = GetPropInfo(o, name);
  if (p.Kind != TTypeKind::tkReference && p.Kind != TTypeKind::tkPersistent) KindError(p);
  return p.GetObj(o);
}

void SetObjectProp(TObject *o, std::string_view name, TObject *v) {
  const TPropInfo &p = GetPropInfo(o, name);
  if (p.Kind != TTypeKind::tkReference && p.Kind != TTypeKind::tkPersistent) KindError(p);
  if (!p.SetObj) ReadOnlyError(p);
  // Null passes and clears the property. Any other object must derive from the property's class,
  // because the setter receives a plain TObject pointer.
  if (v && !v->InheritsFrom(p.ClassInfo()))
    throw EPropertyError::CreateFmt("Invalid property value: %s is no %s", {v->ClassName(), p.ClassInfo()->Name});
  p.SetObj(o, v);
}

TMethod GetMethodProp(TObject *o, std::string_view name) {
  const TPropInfo &p = GetPropInfo(o, name);
  if (p.Kind != TTypeKind::tkEvent) KindError(p);
  return p.GetEvent(o)->Method;
}

void SetMethodProp(TObject *o, std::string_view name, const TMethod &m) {
  const TPropInfo &p = GetPropInfo(o, name);
  if (p.Kind != TTypeKind::tkEvent) KindError(p);
  TEventBase *e = p.GetEvent(o);
  // A method without code means no handler, whatever its Data holds.
  if (!m.Code) {
    e->Clear();
    return;
  }
  // The method must be listed in the class of the object it is bound to. That entry supplies the
  // signature, which the bare code pointer doesn't carry.
  const TMethodEntry *entry = m.Data ? m.Data->ClassType()->MethodByCode(m.Code) : nullptr;
  // Signatures are compared by value, not by address, so a method declared with another event type
  // fits if the signature is equal.
  if (!entry || *entry->Type->Signature != *e->Type().Signature)
    throw EPropertyError::CreateFmt("Invalid property value: the method is no %s", {e->Type().Name});
  e->SetMethod(m);
}

/* ---- sets ---------------------------------------------------------------- */

std::string SetToString(const TEnumInfo &e, int64_t value, bool brackets) {
  std::string s;
  for (int i = 0; i < 64; ++i) {
    // Bit i stands for the element with ordinal i, so the value 5 lists elements 0 and 2. The
    // unsigned cast keeps a set with bit 63 from being shifted as a negative number.
    if (!(static_cast<uint64_t>(value) >> i & 1)) continue;
    std::string_view n = e.Name(i);
    if (!s.empty()) s += ',';
    // A bit without a name is written as its number, so it isn't lost from the text.
    if (n.empty())
      s += std::to_string(i);
    else
      s += n;
  }
  return brackets ? "[" + s + "]" : s;
}

int64_t StringToSet(const TEnumInfo &e, std::string_view text) {
  auto trim = [](std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
  };
  text = trim(text);
  if (!text.empty() && text.front() == '[') {
    // A lone "[" fails here too, so the text has at least two characters when size() - 2 is taken
    // below.
    if (text.back() != ']') throw EConvertError::CreateFmt("Invalid set value: %s", {text});
    text = trim(text.substr(1, text.size() - 2));
  }
  int64_t v = 0;
  while (!text.empty()) {
    size_t comma = text.find(',');
    // Without a comma, find gives npos and substr takes the rest of the text as the last item.
    std::string_view item = trim(text.substr(0, comma));
    int ord;
    // The range must be checked before the shift below, which is undefined for a negative count or
    // one above 63.
    if (!e.Value(item, ord) || ord < 0 || ord > 63)
      throw EConvertError::CreateFmt("Invalid set element: %s", {item});
    // Combined with or, so an element named twice counts once.
    v |= int64_t{1} << ord;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return v;
}

// Strings, numbers, references and events are compared with their empty state, while ordinals need
// a declared default. An ordinal without one is never reported as default, even when it is 0.
bool IsDefaultPropValue(const TObject *o, const TPropInfo &p) {
  switch (p.Kind) {
    case TTypeKind::tkString:
      return p.GetStr(o).empty();
    case TTypeKind::tkFloat:
      return p.GetFloat(o) == 0.0;
    case TTypeKind::tkReference:
      return p.GetObj(o) == nullptr;
    case TTypeKind::tkPersistent:
      // An object held by the property has its own properties, which this test doesn't look into.
      return false;
    case TTypeKind::tkEvent:
      // The cast is needed because GetEvent takes a non-const object; the event is only read.
      return !p.GetEvent(const_cast<TObject *>(o))->Method.Code;
    default:
      return p.HasDefault && p.GetOrd(o) == p.Default;
  }
}

/* ---- by name as text ------------------------------------------------------ */

namespace {

// The object a dotted name reaches and the last part of the name.
TObject *Walk(TObject *o, std::string_view &name) {
  for (;;) {
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) return o;
    const TPropInfo &p = GetPropInfo(o, name.substr(0, dot));
    // Every part before the last must name a property that holds an object.
    if (p.Kind != TTypeKind::tkPersistent && p.Kind != TTypeKind::tkReference) KindError(p);
    TObject *next = p.GetObj(o);
    if (!next) throw EPropertyError::CreateFmt("Property %s is nil", {p.Name});
    o = next;
    // The caller's name is shortened as well: "Font.Size" returns the Font object and leaves
    // "Size" to look up on it.
    name.remove_prefix(dot + 1);
  }
}

TComponent *LookupRoot(TObject *o) {
  auto *c = dynamic_cast<TComponent *>(o);
  // An object that isn't a component has no owner chain to climb, so it has no root.
  if (!c) return nullptr;
  while (c->Owner()) c = c->Owner();
  return c;
}

std::string ComponentPath(TObject *from, TComponent *c) {
  if (!c) return {};
  TComponent *root = LookupRoot(from);
  // The plain name does for the root, for what the root owns and for a component without an owner.
  // Others get their owner's name in front, as in Form2.Edit1.
  if (c == root || c->Owner() == root || !c->Owner()) return c->Name();
  return c->Owner()->Name() + "." + c->Name();
}

// A component by name as a form names it: within the root, the root itself,
// or Form.Component of another root that the same owner holds.
TComponent *FindByPath(TObject *from, std::string_view path) {
  TComponent *root = LookupRoot(from);
  // Without a root no name can be resolved, which callers see as component not found.
  if (!root) return nullptr;
  size_t dot = path.find('.');
  if (dot == std::string_view::npos) {
    if (SameText(root->Name(), path)) return root;
    return root->FindComponent(path);
  }
  // Only the first dot splits the path; the rest goes to FindComponent whole.
  std::string_view first = path.substr(0, dot), rest = path.substr(dot + 1);
  TComponent *other = SameText(root->Name(), first) ? root : root->FindComponent(first);
  return other ? other->FindComponent(rest) : nullptr;
}

}  // namespace

std::string GetPropValue(TObject *o, std::string_view name) {
  // Replaces both o and name, so everything below deals with the last object of the path.
  o = Walk(o, name);
  const TPropInfo &p = GetPropInfo(o, name);
  switch (p.Kind) {
    case TTypeKind::tkInteger: {
      int32_t v = static_cast<int32_t>(p.GetOrd(o));
      std::string n;
      // An integer property may carry a map of named values. A name is preferred, and the number
      // is used when the map has none for the value.
      if (p.TypeData && static_cast<const TIdentMap *>(p.TypeData)->ToIdent(v, n)) return n;
      return std::to_string(v);
    }
    case TTypeKind::tkCardinal:
      // Goes through uint32_t so that values above 2147483647 print as positive numbers.
      return std::to_string(static_cast<uint32_t>(p.GetOrd(o)));
    case TTypeKind::tkBoolean:
      return p.GetOrd(o) ? "True" : "False";
    case TTypeKind::tkEnumeration: {
      int64_t v = p.GetOrd(o);
      std::string_view n = p.EnumInfo()->Name(static_cast<int>(v));
      return n.empty() ? std::to_string(v) : std::string(n);
    }
    case TTypeKind::tkSet:
      return SetToString(*p.EnumInfo(), p.GetOrd(o));
    case TTypeKind::tkColor:
      return ColorToString(static_cast<TColor>(p.GetOrd(o)));
    case TTypeKind::tkCursor:
      return CursorToString(static_cast<TCursor>(p.GetOrd(o)));
    case TTypeKind::tkString:
      return p.GetStr(o);
    case TTypeKind::tkFloat:
      return FloatToStr(p.GetFloat(o));
    case TTypeKind::tkReference:
      // The cast yields null for an object that isn't a component, and the text is then empty, as
      // for an unset reference.
      return ComponentPath(o, dynamic_cast<TComponent *>(p.GetObj(o)));
    case TTypeKind::tkPersistent: {
      TObject *v = p.GetObj(o);
      // Shows the class name only; SetPropValue refuses this kind, so such objects are changed
      // through dotted names.
      return v ? v->ClassName() : "";
    }
    case TTypeKind::tkEvent: {
      TMethod m = p.GetEvent(o)->Method;
      // The name comes from the class of the object the handler is bound to; an unassigned event
      // gives an empty text.
      return m.Data ? std::string(m.Data->MethodName(m.Code)) : std::string();
    }
  }
  return {};
}

void SetPropValue(TObject *o, std::string_view name, std::string_view value) {
  o = Walk(o, name);
  const TPropInfo &p = GetPropInfo(o, name);
  // Checked once for all kinds, before any conversion, so the cases below call their setters
  // without a test.
  if (p.ReadOnly()) ReadOnlyError(p);
  std::string v(value);
  switch (p.Kind) {
    case TTypeKind::tkInteger: {
      int32_t n;
      // Named values are tried first, then plain numbers, so both forms that GetPropValue writes
      // are accepted.
      if (p.TypeData && static_cast<const TIdentMap *>(p.TypeData)->FromIdent(v, n))
        p.SetOrd(o, n);
      else
        p.SetOrd(o, StrToInt(v));
      return;
    }
    case TTypeKind::tkCardinal: {
      // Read as 64 bits because StrToInt refuses decimals above 2147483647; 3000000000 is valid
      // here.
      int64_t n = StrToInt64(v);
      if (n < 0 || n > 0xFFFFFFFFll) throw EConvertError::CreateFmt("'%s' is not a valid integer value", {v});
      p.SetOrd(o, n);
      return;
    }
    case TTypeKind::tkBoolean:
      // Case doesn't matter, but numbers such as 1 are refused.
      if (SameText(v, "True"))
        p.SetOrd(o, 1);
      else if (SameText(v, "False"))
        p.SetOrd(o, 0);
      else
        throw EConvertError::CreateFmt("'%s' is not a valid boolean value", {v});
      return;
    case TTypeKind::tkEnumeration: {
      int ord;
      if (!p.EnumInfo()->Value(v, ord)) {
        int64_t n;
        // A number is accepted in place of a name if it lies within the enumeration's range. That
        // test comes before the cast to int, which could otherwise cut a large value down to a
        // valid one.
        if (!TryStrToInt64(v, n) || n < p.EnumInfo()->MinValue || n > p.EnumInfo()->MaxValue())
          throw EConvertError::CreateFmt("Invalid property value: %s", {v});
        ord = static_cast<int>(n);
      }
      p.SetOrd(o, ord);
      return;
    }
    case TTypeKind::tkSet:
      p.SetOrd(o, StringToSet(*p.EnumInfo(), v));
      return;
    case TTypeKind::tkColor:
      p.SetOrd(o, StringToColor(v));
      return;
    case TTypeKind::tkCursor:
      p.SetOrd(o, StringToCursor(v));
      return;
    case TTypeKind::tkString:
      p.SetStr(o, v);
      return;
    case TTypeKind::tkFloat:
      p.SetFloat(o, StrToFloat(v));
      return;
    case TTypeKind::tkReference: {
      TComponent *c = nullptr;
      // An empty text clears the reference, while a name that isn't found is an error.
      if (!v.empty()) {
        c = FindByPath(o, v);
        if (!c) throw EPropertyError::CreateFmt("Invalid property value: no component %s", {v});
      }
      // The found component may be of any class, so it is checked before the setter gets it.
      if (c && !c->InheritsFrom(p.ClassInfo()))
        throw EPropertyError::CreateFmt("Invalid property value: %s is no %s", {v, p.ClassInfo()->Name});
      p.SetObj(o, c);
      return;
    }
    case TTypeKind::tkPersistent:
      throw EPropertyError::CreateFmt("Invalid property type: %s", {p.Name});
    case TTypeKind::tkEvent: {
      TEventBase *e = p.GetEvent(o);
      if (v.empty()) {
        e->Clear();
        return;
      }
      TComponent *root = LookupRoot(o);
      // Handlers are looked up in the root's class, not in that of the object with the event. For
      // a button on a form the method must belong to the form.
      const TMethodEntry *m = root ? root->ClassType()->FindMethod(v) : nullptr;
      if (!m) throw EPropertyError::CreateFmt("Invalid property value: no method %s", {v});
      // The stored code pointer carries no type, so a handler with other parameters has to be
      // stopped here.
      if (*m->Type->Signature != *e->Type().Signature)
        throw EPropertyError::CreateFmt("Invalid property value: %s is no %s", {v, e->Type().Name});
      // Bound to the root, so the handler runs with the root as its object.
      e->SetMethod(TMethod{m->Code, root});
      return;
    }
  }
}

}  // namespace vcl
