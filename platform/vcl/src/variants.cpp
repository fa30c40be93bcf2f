/*
 * Wraps the automation VARIANT in a value type, converts text between the UTF-8 callers use and
 * the UTF-16 a BSTR holds, and builds and accesses SAFEARRAYs. The accessors go through Convert,
 * which raises EVariantError when the platform refuses a conversion. The array functions first get
 * the SAFEARRAY from ArrayOf, and element access then checks its indices in ElementOf. A Variant
 * owns what its VARIANT holds: copies duplicate it, moves empty the source, and the destructor
 * clears it.
 */
#include <yx/vcl/variants.h>

#include <cstring>

namespace vcl {

namespace {

std::u16string FromUtf8(const std::string &s) {
  std::u16string w;
  // MultiByteToWideChar fails on a zero length, so without this return an empty string would end
  // in the exception below.
  if (s.empty()) return w;
  // The first call has no buffer and only measures; the second fills exactly that many units. The
  // length is passed explicitly, so embedded zero characters are kept and no terminator is
  // counted.
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) throw EVariantError("Invalid UTF-8 text");
  w.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), reinterpret_cast<WCHAR *>(w.data()), n);
  return w;
}

std::string ToUtf8(const OLECHAR *p, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = p[i];
    // A high surrogate counts as half of a pair only when a low one follows within n. D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the ++i consumes the second unit. A
    // surrogate standing alone becomes U+FFFD, since UTF-8 cannot encode it.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (p[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | c >> 6), s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
      s += static_cast<char>(0xE0 | c >> 12), s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | c >> 18), s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      s += static_cast<char>(0x80 | (c >> 6 & 0x3F)), s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return s;
}

const char *TypeName(VARTYPE vt) {
  // Tested before the mask, which strips the array and by-reference flags: an array of integers is
  // reported as Array, an integer by reference as Integer.
  if (vt & VT_ARRAY) return "Array";
  switch (vt & VT_TYPEMASK) {
    case VT_EMPTY: return "Empty";
    case VT_NULL: return "Null";
    case VT_I2: return "Smallint";
    case VT_I4: return "Integer";
    case VT_R4: return "Single";
    case VT_R8: return "Double";
    case VT_CY: return "Currency";
    case VT_DATE: return "Date";
    case VT_BSTR: return "String";
    case VT_DISPATCH: return "Dispatch";
    case VT_ERROR: return "Error";
    case VT_BOOL: return "Boolean";
    case VT_VARIANT: return "Variant";
    case VT_UNKNOWN: return "Unknown";
    case VT_UI1: return "Byte";
    default: return "Unknown";
  }
}

// The source is left as it was and the result belongs to the caller. A BSTR result must be
// released with VariantClear; the numeric ones hold nothing to free.
VARIANT Convert(const VARIANT &src, VARTYPE vt) {
  VARIANT out;
  VariantInit(&out);
  if (VariantChangeType(&out, &src, 0, vt) < 0)
    throw EVariantError::CreateFmt("Could not convert variant of type (%s) into type (%s)", {TypeName(src.vt), TypeName(vt)});
  return out;
}

// The pointer is borrowed: the Variant, or whoever owns the by-reference array, still frees it. A
// null array raises the same error as a value that is no array.
SAFEARRAY *ArrayOf(const Variant &v) {
  const VARIANT *p = v.Ptr();
  if (!(p->vt & VT_ARRAY)) throw EVariantError("Variant is not an array");
  SAFEARRAY *a = (p->vt & VT_BYREF) ? (p->pparray ? *p->pparray : nullptr) : p->parray;
  if (!a) throw EVariantError("Variant is not an array");
  return a;
}

}  // namespace

Variant::Variant() { VariantInit(&v_); }
Variant::Variant(int32_t v) : Variant() { v_.vt = VT_I4, v_.lVal = v; }
Variant::Variant(double v) : Variant() { v_.vt = VT_R8, v_.dblVal = v; }
Variant::Variant(bool v) : Variant() { v_.vt = VT_BOOL, v_.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; }
// Without this overload a string literal would pick the bool constructor, because pointer to bool
// is a standard conversion and beats the one to std::string. Null is taken as empty text.
Variant::Variant(const char *utf8) : Variant(std::string(utf8 ? utf8 : "")) {}
Variant::Variant(const std::string &utf8) : Variant() {
  std::u16string w = FromUtf8(utf8);
  v_.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(w.data()), static_cast<UINT>(w.size()));
  if (!v_.bstrVal) throw EOutOfResources("Out of memory");
  // The type is set last. If the allocation throws, the destructor still runs, because the
  // delegated constructor has finished, and it must find an empty variant.
  v_.vt = VT_BSTR;
}
Variant::Variant(const VARIANT &v) : Variant() {
  if (VariantCopy(&v_, &v) < 0) throw EVariantError("Variant cannot be copied");
}
Variant::Variant(const Variant &o) : Variant(o.v_) {}
// The bits are taken over and the source is reset, so the string or array is freed once, by the
// new owner.
Variant::Variant(Variant &&o) noexcept : v_(o.v_) { VariantInit(&o.v_); }
Variant &Variant::operator=(const Variant &o) {
  if (this != &o) {
    VARIANT t;
    VariantInit(&t);
    // Copying into a temporary first means that a failed copy throws while the old value is still
    // intact.
    if (VariantCopy(&t, &o.v_) < 0) throw EVariantError("Variant cannot be copied");
    VariantClear(&v_);
    v_ = t;
  }
  return *this;
}
Variant &Variant::operator=(Variant &&o) noexcept {
  if (this != &o) {
    VariantClear(&v_);
    v_ = o.v_;
    VariantInit(&o.v_);
  }
  return *this;
}
Variant::~Variant() { VariantClear(&v_); }

Variant Variant::Null() {
  Variant v;
  v.v_.vt = VT_NULL;
  return v;
}

// Ownership passes to the caller, who must clear the result; this object is left empty.
VARIANT Variant::Detach() {
  VARIANT t = v_;
  VariantInit(&v_);
  return t;
}

int32_t Variant::AsInteger() const {
  VARIANT t = Convert(v_, VT_I4);
  return t.lVal;
}

double Variant::AsDouble() const {
  VARIANT t = Convert(v_, VT_R8);
  return t.dblVal;
}

bool Variant::AsBoolean() const {
  VARIANT t = Convert(v_, VT_BOOL);
  // VARIANT_TRUE is -1, not 1, so the test is against VARIANT_FALSE.
  return t.boolVal != VARIANT_FALSE;
}

std::string Variant::AsString() const {
  // A plain string is read in place, without a converted copy. A null BSTR is a valid empty
  // string.
  if (v_.vt == VT_BSTR) return v_.bstrVal ? ToUtf8(v_.bstrVal, SysStringLen(v_.bstrVal)) : std::string();
  VARIANT t = Convert(v_, VT_BSTR);
  std::string s = t.bstrVal ? ToUtf8(t.bstrVal, SysStringLen(t.bstrVal)) : std::string();
  VariantClear(&t);
  return s;
}

// Bounds holds low and high pairs, one per dimension: {0, 2, 1, 4} makes 3 by 4 elements.
Variant VarArrayCreate(const std::vector<int32_t> &Bounds, VARTYPE VarType) {
  if (Bounds.empty() || Bounds.size() % 2 || Bounds.size() / 2 > 64) throw EVariantError("Invalid variant array bounds");
  std::vector<SAFEARRAYBOUND> b(Bounds.size() / 2);
  // SafeArrayCreate takes the leftmost dimension first
  for (size_t i = 0; i < b.size(); ++i) {
    // Computed in 64 bits because the span of two int32_t values can overflow 32. {0, -1} gives 0,
    // an empty dimension, and is allowed; {5, 3} gives -1 and is refused.
    int64_t n = static_cast<int64_t>(Bounds[2 * i + 1]) - Bounds[2 * i] + 1;
    if (n < 0 || n > 0x7FFFFFFF) throw EVariantError("Invalid variant array bounds");
    b[i].lLbound = Bounds[2 * i];
    b[i].cElements = static_cast<ULONG>(n);
  }
  SAFEARRAY *a = SafeArrayCreate(VarType, static_cast<UINT>(b.size()), b.data());
  if (!a) throw EVariantError("Variant array cannot be created");
  Variant r;
  r.Ptr()->vt = static_cast<VARTYPE>(VT_ARRAY | VarType);
  r.Ptr()->parray = a;
  return r;
}

Variant VarArrayOf(const std::vector<Variant> &Values) {
  // Three values give the bounds 0 to 2; no values give 0 to -1, an array without elements.
  Variant a = VarArrayCreate({0, static_cast<int32_t>(Values.size()) - 1}, VT_VARIANT);
  for (size_t i = 0; i < Values.size(); ++i) VarArrayPut(a, Values[i], {static_cast<int32_t>(i)});
  return a;
}

bool VarIsArray(const Variant &V) { return V.IsArray(); }

int VarArrayDimCount(const Variant &V) { return V.IsArray() ? static_cast<int>(SafeArrayGetDim(ArrayOf(V))) : 0; }

// Dimensions count from 1, as SafeArrayGetLBound does, so 0 is out of range.
int32_t VarArrayLowBound(const Variant &V, int Dim) {
  LONG l = 0;
  if (SafeArrayGetLBound(ArrayOf(V), static_cast<UINT>(Dim), &l) < 0) throw EVariantError("Variant array dimension out of range");
  return l;
}

int32_t VarArrayHighBound(const Variant &V, int Dim) {
  LONG h = 0;
  if (SafeArrayGetUBound(ArrayOf(V), static_cast<UINT>(Dim), &h) < 0) throw EVariantError("Variant array dimension out of range");
  return h;
}

namespace {
void *ElementOf(SAFEARRAY *a, const std::vector<int32_t> &idx) {
  // SafeArrayPtrOfIndex reads one index per dimension from a bare pointer, so a shorter list would
  // be read past its end.
  if (idx.size() != SafeArrayGetDim(a)) throw EVariantError("Variant or safe array index out of bounds");
  std::vector<LONG> i(idx.begin(), idx.end());
  void *p = nullptr;
  if (SafeArrayPtrOfIndex(a, i.data(), &p) < 0 || !p) throw EVariantError("Variant or safe array index out of bounds");
  return p;
}
}  // namespace

Variant VarArrayGet(const Variant &A, const std::vector<int32_t> &Indices) {
  SAFEARRAY *a = ArrayOf(A);
  VARTYPE vt = 0;
  SafeArrayGetVartype(a, &vt);
  void *p = ElementOf(a, Indices);
  // The element is itself a VARIANT and can be copied directly; the other types have no type tag
  // of their own.
  if (vt == VT_VARIANT) return Variant(*static_cast<VARIANT *>(p));
  VARIANT ref;
  VariantInit(&ref);
  // A temporary by-reference variant lends the raw element its type, and VariantCopyInd follows it
  // to make an independent copy. ref owns nothing and is not cleared.
  ref.vt = static_cast<VARTYPE>(vt | VT_BYREF);
  ref.byref = p;
  VARIANT out;
  VariantInit(&out);
  if (VariantCopyInd(&out, &ref) < 0) throw EVariantError("Variant array element cannot be read");
  Variant r(out);
  VariantClear(&out);
  return r;
}

void VarArrayPut(Variant &A, const Variant &Value, const std::vector<int32_t> &Indices) {
  SAFEARRAY *a = ArrayOf(A);
  VARTYPE vt = 0;
  SafeArrayGetVartype(a, &vt);
  std::vector<LONG> i(Indices.begin(), Indices.end());
  ElementOf(a, Indices);  // the bounds check
  if (vt == VT_VARIANT) {
    if (SafeArrayPutElement(a, i.data(), const_cast<VARIANT *>(Value.Ptr())) < 0)
      throw EVariantError("Variant array element cannot be written");
    return;
  }
  // The value takes the array's element type before it is stored, so "12" put into an integer
  // array is stored as 12.
  VARIANT t = Convert(*Value.Ptr(), vt);
  // SafeArrayPutElement wants the string pointer itself for a BSTR, but the address of the data
  // for a number. The numeric members share one union, so the address of lVal serves a double too.
  void *src = vt == VT_BSTR ? static_cast<void *>(t.bstrVal) : static_cast<void *>(&t.lVal);
  HRESULT hr = SafeArrayPutElement(a, i.data(), src);
  // The array has made its own copy of a string, so the temporary is cleared, and before the check
  // so that the throw does not leak it.
  VariantClear(&t);
  if (hr < 0) throw EVariantError("Variant array element cannot be written");
}

// The pointer reaches the raw elements and holds until VarArrayUnlock. Each lock needs its unlock,
// because a locked SAFEARRAY cannot be destroyed.
void *VarArrayLock(Variant &A) {
  void *p = nullptr;
  if (SafeArrayAccessData(ArrayOf(A), &p) < 0) throw EVariantError("Variant array cannot be locked");
  return p;
}

void VarArrayUnlock(Variant &A) {
  if (SafeArrayUnaccessData(ArrayOf(A)) < 0) throw EVariantError("Variant array is not locked");
}

}  // namespace vcl
