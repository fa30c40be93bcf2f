/* Variants and variant arrays over the COM layer's VARIANT and SAFEARRAY. */
#pragma once

#include <yx/vcl/sysutils.h>
#include <yx/yxcom.h>

#include <string>
#include <vector>

namespace vcl {

/* Owns one VARIANT: copies with VariantCopy, clears when it goes. Texts
 * cross as UTF-8 and are kept as BSTR (UTF-16). A conversion that cannot
 * be made raises EVariantError ("Could not convert variant of type (%s)
 * into type (%s)"). */
class YXVCL_API Variant {
 public:
  Variant();
  Variant(int32_t v);
  Variant(double v);
  Variant(bool v);
  Variant(const char *utf8);
  Variant(const std::string &utf8);
  explicit Variant(const VARIANT &v);  // a copy
  Variant(const Variant &o);
  Variant(Variant &&o) noexcept;
  Variant &operator=(const Variant &o);
  Variant &operator=(Variant &&o) noexcept;
  ~Variant();

  VARTYPE VarType() const { return v_.vt; }
  bool IsEmpty() const { return v_.vt == VT_EMPTY; }
  bool IsNull() const { return v_.vt == VT_NULL; }
  bool IsArray() const { return (v_.vt & VT_ARRAY) != 0; }
  static Variant Null();

  int32_t AsInteger() const;
  double AsDouble() const;
  bool AsBoolean() const;
  std::string AsString() const;

  VARIANT *Ptr() { return &v_; }
  const VARIANT *Ptr() const { return &v_; }
  /* Hands the VARIANT over (this one becomes empty). */
  VARIANT Detach();

 private:
  VARIANT v_;
};

/* A variant array of element type VarType (VT_I4, VT_UI1, VT_VARIANT, ...)
 * with bounds given as (low, high) pairs, one per dimension. */
YXVCL_API Variant VarArrayCreate(const std::vector<int32_t> &Bounds, VARTYPE VarType);
/* A one-dimensional VT_VARIANT array of the values, from 0. */
YXVCL_API Variant VarArrayOf(const std::vector<Variant> &Values);
YXVCL_API bool VarIsArray(const Variant &V);
YXVCL_API int VarArrayDimCount(const Variant &V);
YXVCL_API int32_t VarArrayLowBound(const Variant &V, int Dim);   // Dim from 1
YXVCL_API int32_t VarArrayHighBound(const Variant &V, int Dim);
/* An element as a variant; an index outside the bounds raises EVariantError
 * "Variant or safe array index out of bounds". */
YXVCL_API Variant VarArrayGet(const Variant &A, const std::vector<int32_t> &Indices);
YXVCL_API void VarArrayPut(Variant &A, const Variant &Value, const std::vector<int32_t> &Indices);
/* The elements' memory while locked (one lock per call). */
YXVCL_API void *VarArrayLock(Variant &A);
YXVCL_API void VarArrayUnlock(Variant &A);

}  // namespace vcl
