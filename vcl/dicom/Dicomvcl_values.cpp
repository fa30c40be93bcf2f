/* The DICOM component's value arrays: typed reads and writes of the
 * current element's values, the value objects and the text road. */
#include "Dicomvcl.h"

#include <cstring>
#include <new>

namespace yorlvcl {

template <class T>
void TYORLDicom::Count(std::vector<T> &Array, uint32_t Value, const char *Name) {
  // Swapping with an empty vector gives the old memory back before the new is requested, which
  // clear() would not do. The old values are lost even when the new count cannot be allocated.
  std::vector<T>().swap(Array);
  try {
    // New entries are value-initialized: numbers start at zero and strings empty.
    Array.resize(Value);
  } catch (const std::bad_alloc &) {
    std::vector<T>().swap(Array);
    RaiseStatus(Name, -1);
  } catch (const std::length_error &) {
    // resize throws length_error instead of bad_alloc when the count exceeds what the vector could
    // ever hold. Both end alike, with an empty array and -1.
    std::vector<T>().swap(Array);
    RaiseStatus(Name, -1);
  }
}

template <class T>
T &TYORLDicom::Slot(std::vector<T> &Array, uint32_t Index, const char *Name) {
  // Valid indexes run from 0 to size less 1, so an empty array refuses every one. RaiseStatus has
  // to leave by exception, because the next line indexes the array without another check. The
  // returned reference lets the setters assign through it.
  if (Index >= Array.size()) RaiseStatus(Name, -13);
  return Array[Index];
}

// nCount values from nIndex, parsed by the engine as the array's kind
template <class T, class E>
int TYORLDicom::Read(std::vector<T> &Array, const char *Name, uint32_t nIndex, uint32_t nCount,
                     E *(*Call)(HDICOMDS, DICOMELEMENT *, uint32_t, uint32_t)) {
  // The values are copied as raw bytes, so the component's type and the engine's must match in
  // size.
  static_assert(sizeof(T) == sizeof(E), "the engine's entry layout");
  DICOMELEMENT *e = Current();
  // The sum is widened to 64 bits so that a large index plus count cannot wrap round and pass.
  if (!e || uint64_t(nIndex) + nCount > Y_DicomGetCountValue(ds_, e)) return Status(Name, -13);
  const E *values = Call(ds_, e, nIndex, nCount);
  if (!values) return Status(Name, 0);
  std::vector<T> copy;
  // The new values go into a local array first. Array is swapped only at the end, so a failure on
  // the way keeps the earlier values.
  Count(copy, nCount, Name);
  // An empty vector may have a null data pointer, which memcpy must not get even for zero bytes.
  if (nCount) std::memcpy(copy.data(), values, sizeof(T) * nCount);
  // The engine's block is released only after the copy, since values points into it.
  Y_DicomFreeValue(ds_, e);
  Array.swap(copy);
  return Status(Name, 1);
}

template <class T, class E>
int TYORLDicom::Write(std::vector<T> &Array, const char *Name, uint32_t nCount,
                      int (*Call)(HDICOMDS, DICOMELEMENT *, const E *, uint32_t)) {
  static_assert(sizeof(T) == sizeof(E), "the engine's entry layout");
  // nCount may be smaller than the array: with 5 entries and a count of 3, entries 0 to 2 are
  // written. A count of 0 is allowed and passes a null pointer.
  if (nCount > Array.size()) return Status(Name, -13);
  DICOMELEMENT *e = Current();
  if (!e) return Status(Name, 0);
  const E *values = nCount ? reinterpret_cast<const E *>(Array.data()) : nullptr;
  return Status(Name, Call(ds_, e, values, nCount) ? 1 : 0);
}

// These kinds hand out their entries by value, so a caller changes one only through the indexed
// setter. The array is a member named after the kind with an underscore, as in Short_.
#define YX_DICOM_KIND(K, T)                                                                      \
  void TYORLDicom::Set##K##ValueCount(uint32_t Value) { Count(K##_, Value, "Set" #K "ValueCount"); } \
  T TYORLDicom::Get##K##Values(uint32_t Index) { return Slot(K##_, Index, "Get" #K "Values"); }     \
  void TYORLDicom::Set##K##Values(uint32_t Index, T Value) { Slot(K##_, Index, "Set" #K "Values") = Value; }
YX_DICOM_KIND(Binary, uint8_t)
YX_DICOM_KIND(Char, char)
YX_DICOM_KIND(Short, int16_t)
YX_DICOM_KIND(Long, int32_t)
YX_DICOM_KIND(Float, float)
YX_DICOM_KIND(Double, double)
YX_DICOM_KIND(String, std::string)
#undef YX_DICOM_KIND

#define YX_DICOM_RECORD(K, W)                                                           \
  void TYORLDicom::Set##K##ValueCount(uint32_t Value) {                                 \
    W.Bind(nullptr);                                                                    \
    Count(K##_, Value, "Set" #K "ValueCount");                                          \
    W.Bind(K##_.empty() ? nullptr : K##_.data());                                       \
  }                                                                                     \
  int TYORLDicom::Get##K##Value(uint32_t nIndex, uint32_t nCount) {                     \
    const int r = Read(K##_, "Get" #K "Value", nIndex, nCount, &Y_DicomGet##K##Value);  \
    if (r == 1) W.Bind(K##_.data());                                                    \
    return r;                                                                           \
  }                                                                                     \
  int TYORLDicom::Set##K##Value(uint32_t nCount) {                                      \
    return Write(K##_, "Set" #K "Value", nCount, &Y_DicomSet##K##Value);                \
  }
YX_DICOM_RECORD(Age, age_)
YX_DICOM_RECORD(Date, date_)
YX_DICOM_RECORD(Time, time_)
YX_DICOM_RECORD(DateTime, datetime_)
#undef YX_DICOM_RECORD

TValueAge *TYORLDicom::GetAgeValues(uint32_t Index) {
  // There is one age object for the whole array, and this call moves it. The pointers from index 0
  // and then index 1 are the same, and both show entry 1 afterwards. The object points into Age_,
  // which is why the count setter and GetAgeValue bind it again after the array's storage changes.
  // Slot runs first, so a bad index raises before the object moves.
  age_.Position(&Slot(Age_, Index, "GetAgeValues"));
  return &age_;
}
TValueDate *TYORLDicom::GetDateValues(uint32_t Index) {
  // Each kind has its own object, so a date and a time can be held side by side, but two dates
  // cannot.
  date_.Position(&Slot(Date_, Index, "GetDateValues"));
  return &date_;
}
TValueTime *TYORLDicom::GetTimeValues(uint32_t Index) {
  time_.Position(&Slot(Time_, Index, "GetTimeValues"));
  return &time_;
}
TValueDateTime *TYORLDicom::GetDateTimeValues(uint32_t Index) {
  datetime_.Position(&Slot(DateTime_, Index, "GetDateTimeValues"));
  return &datetime_;
}

int TYORLDicom::GetCharValue(uint32_t nIndex, uint32_t nCount) {
  // The array is replaced, not filled at nIndex: reading 2 values from index 3 leaves an array of
  // 2 whose entry 0 is the element's value 3.
  return Read(Char_, "GetCharValue", nIndex, nCount, &Y_DicomGetCharValue);
}
int TYORLDicom::GetShortValue(uint32_t nIndex, uint32_t nCount) {
  return Read(Short_, "GetShortValue", nIndex, nCount, &Y_DicomGetShortValue);
}
int TYORLDicom::GetLongValue(uint32_t nIndex, uint32_t nCount) {
  return Read(Long_, "GetLongValue", nIndex, nCount, &Y_DicomGetLongValue);
}
int TYORLDicom::GetFloatValue(uint32_t nIndex, uint32_t nCount) {
  return Read(Float_, "GetFloatValue", nIndex, nCount, &Y_DicomGetFloatValue);
}
int TYORLDicom::GetDoubleValue(uint32_t nIndex, uint32_t nCount) {
  return Read(Double_, "GetDoubleValue", nIndex, nCount, &Y_DicomGetDoubleValue);
}
int TYORLDicom::SetCharValue(uint32_t nCount) {
  // Writing has no start index; it takes entries from the front of the array.
  return Write(Char_, "SetCharValue", nCount, &Y_DicomSetCharValue);
}
int TYORLDicom::SetShortValue(uint32_t nCount) {
  return Write(Short_, "SetShortValue", nCount, &Y_DicomSetShortValue);
}
int TYORLDicom::SetLongValue(uint32_t nCount) {
  return Write(Long_, "SetLongValue", nCount, &Y_DicomSetLongValue);
}
int TYORLDicom::SetFloatValue(uint32_t nCount) {
  return Write(Float_, "SetFloatValue", nCount, &Y_DicomSetFloatValue);
}
int TYORLDicom::SetDoubleValue(uint32_t nCount) {
  return Write(Double_, "SetDoubleValue", nCount, &Y_DicomSetDoubleValue);
}

/* ---- raw bytes ------------------------------------------------------------ */

int TYORLDicom::GetBinaryValue(uint32_t nCount) {
  DICOMELEMENT *e = Current();
  // a node (sequence or item) has no raw value to copy
  if (!e || e->nLength == 0xFFFFFFFF || e->nLength < nCount) return Status("GetBinaryValue", -13);
  std::vector<uint8_t> copy;
  Count(copy, nCount, "SetBinaryValueCount");
  // The engine copies into the buffer given here, so there is no block to free afterwards, unlike
  // in the typed reads.
  if (!Y_DicomGetBinaryValue(ds_, e, copy.data(), nCount)) return Status("GetBinaryValue", 0);
  Binary_.swap(copy);
  return Status("GetBinaryValue", 1);
}

int TYORLDicom::SetBinaryValue(uint32_t nCount) {
  if (nCount > Binary_.size()) return Status("SetBinaryValue", -13);
  DICOMELEMENT *e = Current();
  if (!e) return Status("SetBinaryValue", 0);
  return Status("SetBinaryValue", Y_DicomSetBinaryValue(ds_, e, nCount ? Binary_.data() : nullptr, nCount) ? 1 : 0);
}

/* ---- texts ---------------------------------------------------------------- */

int TYORLDicom::GetStringValue(uint32_t nIndex, uint32_t nCount) {
  DICOMELEMENT *e = Current();
  if (!e || uint64_t(nIndex) + nCount > Y_DicomGetCountValue(ds_, e)) return Status("GetStringValue", -13);
  // The block holds nCount texts one after the other, each closed by a zero byte.
  const char *block = Y_DicomGetStringValue(ds_, e, nIndex, nCount);
  if (!block) return Status("GetStringValue", 0);
  std::vector<std::string> texts;
  try {
    texts.reserve(nCount);
    for (uint32_t k = 0; k < nCount; ++k) {
      texts.emplace_back(block);
      // Steps over the text and its zero byte: after AB the next text starts 3 bytes further on.
      block += texts.back().size() + 1;
    }
  } catch (const std::bad_alloc &) {
    // The block must be freed before RaiseStatus, which does not come back.
    Y_DicomFreeValue(ds_, e);
    RaiseStatus("GetStringValue", -1);
  }
  Y_DicomFreeValue(ds_, e);
  String_.swap(texts);
  return Status("GetStringValue", 1);
}

int TYORLDicom::SetStringValue(uint32_t nCount) {
  DICOMELEMENT *e = Current();
  // A count of 0 is refused here, while the other typed writes accept it.
  if (!e || nCount == 0 || nCount > String_.size()) return Status("SetStringValue", -13);
  std::string block;
  try {
    // Builds the layout that GetStringValue reads: AB and C become five bytes, each text with its
    // own zero byte.
    for (uint32_t k = 0; k < nCount; ++k) block.append(String_[k]).push_back('\0');
  } catch (const std::bad_alloc &) {
    return Status("SetStringValue", -1);
  }
  return Status("SetStringValue", Y_DicomSetStringValue(ds_, e, block.data(), nCount) ? 1 : 0);
}

int TYORLDicom::GetConvertValue() {
  last_error_ = 1;
  DICOMELEMENT *e = Current();
  if (!e) return Status("GetConvertValue", -13);
  const uint32_t count = Y_DicomGetCountValue(ds_, e);
  // With a null buffer the call only reports the length needed; the second call below fills the
  // text.
  const uint32_t length = count ? Y_DicomGetConvertValue(ds_, e, nullptr) : 0;
  if (!length) return Status("GetConvertValue", 0);
  std::string text;
  try {
    text.assign(size_t(length) + 1, '\0');
  } catch (const std::bad_alloc &) {
    return Status("GetConvertValue", 0);
  }
  Y_DicomGetConvertValue(ds_, e, text.data());
  // Cuts the buffer at the first zero byte, so that the spare terminator and unused bytes do not
  // end up in the last piece.
  text.resize(std::strlen(text.c_str()));
  std::vector<std::string> pieces;
  try {
    pieces.reserve(count);
    size_t at = 0;
    for (uint32_t k = 0; k < count; ++k) {
      // The backslash separates values in DICOM text. The loop always yields count pieces: A\B
      // with a count of 3 gives A, B and an empty text, because by then at is 4, past the text's
      // size of 3.
      const size_t end = at <= text.size() ? text.find('\\', at) : std::string::npos;
      const size_t stop = end == std::string::npos ? text.size() : end;
      // The comparison also protects substr, which throws when the start lies beyond the end of
      // the text.
      pieces.emplace_back(at < stop ? text.substr(at, stop - at) : std::string());
      at = stop + 1;
    }
  } catch (const std::bad_alloc &) {
    RaiseStatus("GetConvertValue", -1);
  }
  String_.swap(pieces);
  return Status("GetConvertValue", 1);
}

int TYORLDicom::SetConvertValue() {
  DICOMELEMENT *e = Current();
  if (!e || String_.empty()) return Status("SetConvertValue", -13);
  std::string text;
  try {
    for (size_t k = 0; k < String_.size(); ++k) {
      // The separator goes between texts only, so an empty entry keeps its place: A, an empty text
      // and B become A\\B, passed with a count of 3.
      if (k) text.push_back('\\');
      text.append(String_[k]);
    }
  } catch (const std::bad_alloc &) {
    return Status("SetConvertValue", -1);
  }
  return Status("SetConvertValue",
                Y_DicomSetConvertValue(ds_, e, text.c_str(), static_cast<uint32_t>(String_.size())) ? 1 : 0);
}

std::string *TYORLDicom::StringValuesPtr(int Index) {
  // An index out of range gives null here and does not raise as GetStringValues does. The pointer
  // leads into String_ itself, so writing through it changes the entry, and it is valid only until
  // the array is replaced.
  if (Index < 0 || static_cast<size_t>(Index) >= String_.size()) return nullptr;
  return &String_[static_cast<size_t>(Index)];
}

}  // namespace yorlvcl
