// Element values of the DICOM control: eleven typed arrays with their counts,
// the typed Get and Set members between the current element and an array,
// and the text route through StringValues.
#include "dicom.h"

#include <cstring>

namespace yxdicom {

namespace {

// The alloc test pins the rules: a count of 0 or less empties the array and succeeds, a count
// beyond what one element's value may hold is refused without asking for the memory, and a failure
// leaves the array empty. For 8-byte doubles the first refused count is 0x7FFFFFFE / 8 + 1 =
// 268435456.
template <class T> bool Resize(std::vector<T> &v, LONG n) { return ResizeSlots(v, n); }

template <class T> HRESULT Count(const std::vector<T> &v, LONG *p) {
    if (!p) return E_POINTER;
    *p = static_cast<LONG>(v.size());
    return S_OK;
}

} // namespace

// index below 0: -13; at or past the count: S_OK and nothing read
#define YX_DICOM_ARRAY(Name, vec, Type, Store)                                                                         \
    HRESULT CYorlDICOM::get_##Name##Values(LONG i, Type *p) {                                                          \
        if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;                                                          \
        if (i < 0) return Status(-13);                                                                                 \
        if (static_cast<size_t>(i) >= vec.size()) return S_OK;                                                         \
        if (!p) return E_POINTER;                                                                                      \
        *p = static_cast<Type>(vec[static_cast<size_t>(i)]);                                                           \
        return S_OK;                                                                                                   \
    }                                                                                                                  \
    HRESULT CYorlDICOM::put_##Name##Values(LONG i, Type v) {                                                           \
        if (i < 0) return Status(-13);                                                                                 \
        if (static_cast<size_t>(i) < vec.size()) vec[static_cast<size_t>(i)] = static_cast<Store>(v);                  \
        return S_OK;                                                                                                   \
    }                                                                                                                  \
    HRESULT CYorlDICOM::get_##Name##ValueCount(LONG *p) {                                                              \
        if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;                                                          \
        return Count(vec, p);                                                                                          \
    }                                                                                                                  \
    HRESULT CYorlDICOM::put_##Name##ValueCount(LONG n) { return Resize(vec, n) ? S_OK : Status(-1, nullptr, true); }
// Each line gives the property's type first and the type stored in the slot second. The store cast
// for Binary keeps the low byte, so putting 300 stores 300 - 256 = 44. In the getters the range is
// tested before the pointer, so a null p with an index past the count still answers S_OK.
YX_DICOM_ARRAY(Binary, m_binary, SHORT, uint8_t)
YX_DICOM_ARRAY(Short, m_short, SHORT, int16_t)
YX_DICOM_ARRAY(Long, m_long, LONG, int32_t)
YX_DICOM_ARRAY(Float, m_float, FLOAT, float)
YX_DICOM_ARRAY(Double, m_double, DOUBLE, double)
#undef YX_DICOM_ARRAY

// signed bytes
HRESULT CYorlDICOM::get_CharValues(LONG i, SHORT *p) {
    if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;
    if (i < 0) return Status(-13);
    // Past the end *p is left untouched, so the caller sees whatever it held before the call.
    if (static_cast<size_t>(i) >= m_char.size()) return S_OK;
    if (!p) return E_POINTER;
    *p = static_cast<SHORT>(static_cast<int8_t>(m_char[static_cast<size_t>(i)]));
    return S_OK;
}
HRESULT CYorlDICOM::put_CharValues(LONG i, SHORT v) {
    if (i < 0) return Status(-13);
    // Only the low byte is kept, and the getter reads it back as signed: -1 is stored as 0xFF and
    // read as -1, while 200 is stored as 0xC8 and read as 200 - 256 = -56. This is why Char does
    // not use the macro above, which has no step through int8_t.
    if (static_cast<size_t>(i) < m_char.size()) m_char[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    return S_OK;
}
HRESULT CYorlDICOM::get_CharValueCount(LONG *p) {
    if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;
    return Count(m_char, p);
}
// The third argument of Status forces the error: the alloc test expects 20001 even with
// EnableMethodErrors off. pRet is null because a property put has no status result to fill.
HRESULT CYorlDICOM::put_CharValueCount(LONG n) { return Resize(m_char, n) ? S_OK : Status(-1, nullptr, true); }

HRESULT CYorlDICOM::get_StringValues(LONG i, BSTR *p) {
    if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;
    if (i < 0) return Status(-13);
    if (static_cast<size_t>(i) >= m_string.size()) return S_OK;
    if (!p) return E_POINTER;
    *p = Wide(m_string[static_cast<size_t>(i)].c_str());
    // Each read makes a new BSTR, which the caller owns and frees.
    return *p ? S_OK : E_OUTOFMEMORY;
}
// an empty text leaves the slot as it was
HRESULT CYorlDICOM::put_StringValues(LONG i, BSTR v) {
    if (i < 0) return Status(-13);
    // A put never grows the array; the count has to be set first, or the text is dropped with
    // S_OK.
    if (static_cast<size_t>(i) >= m_string.size()) return S_OK;
    std::string a = Ansi(v);
    if (a.empty()) return S_OK;
    m_string[static_cast<size_t>(i)] = std::move(a);
    return S_OK;
}
HRESULT CYorlDICOM::get_StringValueCount(LONG *p) {
    if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;
    return Count(m_string, p);
}
HRESULT CYorlDICOM::put_StringValueCount(LONG n) { return Resize(m_string, n) ? S_OK : Status(-1, nullptr, true); }

// Record arrays hand out an object built from the array holder and the index, not a plain value.
// There is no put for a whole slot in this macro. A negative index also clears *p, so a caller
// never takes a stale pointer for an item; past the count *p is left as it was.
#define YX_DICOM_RECORDS(Name, member, Itf, make)                                                                      \
    HRESULT CYorlDICOM::get_##Name##Values(LONG i, Itf **p) {                                                          \
        if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;                                                          \
        if (i < 0) {                                                                                                   \
            if (p) *p = nullptr;                                                                                       \
            return Status(-13);                                                                                        \
        }                                                                                                              \
        if (static_cast<size_t>(i) >= member->slots.size()) return S_OK;                                             \
        if (!p) return E_POINTER;                                                                                      \
        *p = make(member, static_cast<size_t>(i));                                                                     \
        return *p ? S_OK : E_OUTOFMEMORY;                                                                              \
    }                                                                                                                  \
    HRESULT CYorlDICOM::get_##Name##ValueCount(LONG *p) {                                                              \
        if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;                                                          \
        return Count(member->slots, p);                                                                                \
    }                                                                                                                  \
    HRESULT CYorlDICOM::put_##Name##ValueCount(LONG n) {                                                               \
        return member->Resize(n) ? S_OK : Status(-1, nullptr, true);                                                   \
    }
// The members are reached through a pointer to a SlotArray, whose own Resize sets the count and
// whose slots hold the engine's record type.
YX_DICOM_RECORDS(Age, m_age, IAGEVALUEItem, NewAgeItem)
YX_DICOM_RECORDS(Date, m_date, IDATEVALUEItem, NewDateItem)
YX_DICOM_RECORDS(Time, m_time, ITIMEVALUEItem, NewTimeItem)
YX_DICOM_RECORDS(DateTime, m_dateTime, IDATETIMEVALUEItem, NewDateTimeItem)
#undef YX_DICOM_RECORDS

// ---- reading the current element --------------------------------------------------------

HRESULT CYorlDICOM::GetValueCount(LONG *pRet) {
    DICOMELEMENT *e = Current();
    // Without a current element the count is 0, the same answer as for an element that holds no
    // values.
    if (pRet) *pRet = e ? static_cast<LONG>(Y_DicomGetCountValue(DS(), e)) : 0;
    return S_OK;
}

// the element holds at least lIndex + lCount values (signed, as the checks read)
bool CYorlDICOM::CheckedRange(LONG lIndex, LONG lCount) {
    DICOMELEMENT *e = Current();
    // No current element counts as a bad range, so the typed getters answer -13 for it, where the
    // setters answer 0.
    if (!e || lIndex < 0 || lCount < 0) return false;
    const int64_t n = Y_DicomGetCountValue(DS(), e);
    // The sum is made in 64 bits, since 0x7FFFFFFF + 1 does not fit a LONG. With 3 values, index 1
    // and count 2 pass (3 >= 3), index 2 and count 2 fail (3 < 4), and index 3 with count 0
    // passes.
    return n >= static_cast<int64_t>(lIndex) + lCount;
}

HRESULT CYorlDICOM::GetBinaryValue(LONG lLength, SHORT *pRet) {
    DICOMELEMENT *e = Current();
    if (!e || lLength < 0) return Status(-13, pRet);
    // The length here is in bytes, not in values, so CheckedRange is not used. An element whose
    // length is ELEMENT_LENGTH_MAX is refused whatever lLength is, even for 0.
    if (e->nLength == ELEMENT_LENGTH_MAX || e->nLength < static_cast<uint32_t>(lLength)) return Status(-13, pRet);
    // The engine writes straight into the array, so it is sized first. If the read then fails, the
    // array already has its new count.
    if (!Resize(m_binary, lLength)) return Status(-1, pRet, true);
    // A request for 0 bytes has emptied the array and is done; the engine is not asked.
    if (!lLength) return S_OK;
    if (!Y_DicomGetBinaryValue(DS(), e, m_binary.data(), static_cast<uint32_t>(lLength))) return Status(0, pRet);
    return S_OK;
}

// Common body of the typed getters. T is the type of the slots and E the engine's type; both are
// deduced from the array and the engine function passed in.
template <class T, class E>
HRESULT CYorlDICOM::GetTyped(LONG lIndex, LONG lCount, SHORT *pRet,
                             E *(*get)(HDICOMDS, DICOMELEMENT *, uint32_t, uint32_t), std::vector<T> &array) {
    if (!CheckedRange(lIndex, lCount)) return Status(-13, pRet);
    DICOMELEMENT *e = Current();
    const E *values = get(DS(), e, static_cast<uint32_t>(lIndex), static_cast<uint32_t>(lCount));
    // The array has not been touched yet, so a failed read leaves its old values and count.
    if (!values) return Status(0, pRet);
    if (!Resize(array, lCount)) {
        // Once the engine has delivered values, every way out must release them through
        // Y_DicomFreeValue, this failure included.
        Y_DicomFreeValue(DS(), e);
        return Status(-1, pRet, true);
    }
    // The values are copied because the engine's buffer is released on the next line; values must
    // not be read after that.
    for (LONG k = 0; k < lCount; ++k) array[static_cast<size_t>(k)] = static_cast<T>(values[k]);
    Y_DicomFreeValue(DS(), e);
    return S_OK;
}

// These members differ only in the engine function and the array. The old content of that array is
// replaced, and its count becomes n, also when it was larger before.
HRESULT CYorlDICOM::GetCharValue(LONG i, LONG n, SHORT *r) { return GetTyped(i, n, r, &Y_DicomGetCharValue, m_char); }
HRESULT CYorlDICOM::GetShortValue(LONG i, LONG n, SHORT *r) { return GetTyped(i, n, r, &Y_DicomGetShortValue, m_short); }
HRESULT CYorlDICOM::GetLongValue(LONG i, LONG n, SHORT *r) { return GetTyped(i, n, r, &Y_DicomGetLongValue, m_long); }
HRESULT CYorlDICOM::GetFloatValue(LONG i, LONG n, SHORT *r) { return GetTyped(i, n, r, &Y_DicomGetFloatValue, m_float); }
HRESULT CYorlDICOM::GetDoubleValue(LONG i, LONG n, SHORT *r) {
    return GetTyped(i, n, r, &Y_DicomGetDoubleValue, m_double);
}

// lCount texts one after another, each ending in a zero byte
HRESULT CYorlDICOM::GetStringValue(LONG lIndex, LONG lCount, SHORT *pRet) {
    if (!CheckedRange(lIndex, lCount)) return Status(-13, pRet);
    DICOMELEMENT *e = Current();
    const char *text = Y_DicomGetStringValue(DS(), e, static_cast<uint32_t>(lIndex), static_cast<uint32_t>(lCount));
    if (!text) return Status(0, pRet);
    try {
        // The texts are collected in a local vector and moved into m_string at the end, so running
        // out of memory halfway leaves the old strings whole.
        std::vector<std::string> got(static_cast<size_t>(lCount));
        for (LONG k = 0; k < lCount; ++k) {
            got[static_cast<size_t>(k)] = text;
            // Steps over the text and its zero byte. For the bytes A 0 B C 0 the first text has
            // length 1, so the pointer moves on by 2 and stands on BC. Moving it does no harm to
            // the release below, which goes by the element and not by this pointer.
            text += std::strlen(text) + 1;
        }
        m_string = std::move(got);
    } catch (const std::bad_alloc &) {
        Y_DicomFreeValue(DS(), e);
        return Status(-1, pRet, true);
    }
    Y_DicomFreeValue(DS(), e);
    return S_OK;
}

// The same steps as GetTyped, for records. Slot and engine value are one type R here, so the block
// is copied whole and not value by value.
template <class R>
HRESULT CYorlDICOM::GetRecords(LONG lIndex, LONG lCount, SHORT *pRet,
                               R *(*get)(HDICOMDS, DICOMELEMENT *, uint32_t, uint32_t), SlotArray<R> &array) {
    if (!CheckedRange(lIndex, lCount)) return Status(-13, pRet);
    DICOMELEMENT *e = Current();
    const R *values = get(DS(), e, static_cast<uint32_t>(lIndex), static_cast<uint32_t>(lCount));
    if (!values) return Status(0, pRet);
    if (!array.Resize(lCount)) {
        Y_DicomFreeValue(DS(), e);
        return Status(-1, pRet, true);
    }
    // With no records the array's data() may be null, and memcpy must not be given a null pointer
    // even for 0 bytes.
    if (lCount) std::memcpy(array.slots.data(), values, sizeof(R) * static_cast<size_t>(lCount));
    Y_DicomFreeValue(DS(), e);
    return S_OK;
}

// The holder is dereferenced, so the read fills the same SlotArray that the Values and ValueCount
// properties work on.
HRESULT CYorlDICOM::GetAgeValue(LONG i, LONG n, SHORT *r) { return GetRecords(i, n, r, &Y_DicomGetAgeValue, *m_age); }
HRESULT CYorlDICOM::GetDateValue(LONG i, LONG n, SHORT *r) { return GetRecords(i, n, r, &Y_DicomGetDateValue, *m_date); }
HRESULT CYorlDICOM::GetTimeValue(LONG i, LONG n, SHORT *r) { return GetRecords(i, n, r, &Y_DicomGetTimeValue, *m_time); }
HRESULT CYorlDICOM::GetDateTimeValue(LONG i, LONG n, SHORT *r) {
    return GetRecords(i, n, r, &Y_DicomGetDateTimeValue, *m_dateTime);
}

// ---- writing the current element -----------------------------------------------------------

HRESULT CYorlDICOM::SetBinaryValue(LONG lLength, SHORT *pRet) {
    DICOMELEMENT *e = Current();
    if (!e) return Status(0, pRet);
    // The negative test has to come first: cast to size_t, -1 would be a huge number. lLength may
    // be below the array's count, and then only the first bytes are written.
    if (lLength < 0 || m_binary.size() < static_cast<size_t>(lLength)) return Status(-13, pRet);
    // Length 0 passes a null buffer to empty the value and answers S_OK whatever the engine
    // returns.
    if (!lLength) {
        Y_DicomSetBinaryValue(DS(), e, nullptr, 0);
        return S_OK;
    }
    if (!Y_DicomSetBinaryValue(DS(), e, m_binary.data(), static_cast<uint32_t>(lLength))) return Status(0, pRet);
    return S_OK;
}

// Common body of the typed setters. It writes the first lCount slots, counted from slot 0: with 5
// slots and lCount 3, the last two are ignored. There is no start index as in the getters.
template <class T, class E>
HRESULT CYorlDICOM::SetTyped(LONG lCount, SHORT *pRet, int (*set)(HDICOMDS, DICOMELEMENT *, const E *, uint32_t),
                             const std::vector<T> &array) {
    // The array goes to the engine through a pointer cast, without the value-by-value conversion
    // GetTyped makes, so both types must have the same size. A new pair that differs stops the
    // build here.
    static_assert(sizeof(T) == sizeof(E), "the engine reads the array as it is");
    DICOMELEMENT *e = Current();
    // No current element is status 0 and a bad count is -13, in this order, so with both wrong the
    // caller sees 0.
    if (!e) return Status(0, pRet);
    if (lCount < 0 || array.size() < static_cast<size_t>(lCount)) return Status(-13, pRet);
    if (!set(DS(), e, reinterpret_cast<const E *>(array.data()), static_cast<uint32_t>(lCount))) return Status(0, pRet);
    return S_OK;
}

// The whole value is replaced from the matching array, so a script sets the count, fills the
// slots, and then calls the setter.
HRESULT CYorlDICOM::SetCharValue(LONG n, SHORT *r) { return SetTyped(n, r, &Y_DicomSetCharValue, m_char); }
HRESULT CYorlDICOM::SetShortValue(LONG n, SHORT *r) { return SetTyped(n, r, &Y_DicomSetShortValue, m_short); }
HRESULT CYorlDICOM::SetLongValue(LONG n, SHORT *r) { return SetTyped(n, r, &Y_DicomSetLongValue, m_long); }
HRESULT CYorlDICOM::SetFloatValue(LONG n, SHORT *r) { return SetTyped(n, r, &Y_DicomSetFloatValue, m_float); }
HRESULT CYorlDICOM::SetDoubleValue(LONG n, SHORT *r) { return SetTyped(n, r, &Y_DicomSetDoubleValue, m_double); }

HRESULT CYorlDICOM::SetStringValue(LONG lCount, SHORT *pRet) {
    DICOMELEMENT *e = Current();
    if (!e) return Status(0, pRet);
    if (lCount < 0 || m_string.size() < static_cast<size_t>(lCount)) return Status(-13, pRet);
    // Builds the layout GetStringValue reads: every text followed by its zero byte. The slots A
    // and BC become the 5 bytes A 0 B C 0.
    std::string packed;
    try {
        for (LONG k = 0; k < lCount; ++k) {
            packed += m_string[static_cast<size_t>(k)];
            packed += '\0';
        }
    } catch (const std::bad_alloc &) {
        return Status(-1, pRet, true);
    }
    // The count is the number of texts, not of bytes; the engine finds their ends by the zero
    // bytes.
    if (!Y_DicomSetStringValue(DS(), e, packed.data(), static_cast<uint32_t>(lCount))) return Status(0, pRet);
    return S_OK;
}

// Records are stored in the engine's own type, so the slots are passed as they are, with no cast
// and no size check needed.
template <class R>
HRESULT CYorlDICOM::SetRecords(LONG lCount, SHORT *pRet, int (*set)(HDICOMDS, DICOMELEMENT *, const R *, uint32_t),
                               const SlotArray<R> &array) {
    DICOMELEMENT *e = Current();
    if (!e) return Status(0, pRet);
    if (lCount < 0 || array.slots.size() < static_cast<size_t>(lCount)) return Status(-13, pRet);
    if (!set(DS(), e, array.slots.data(), static_cast<uint32_t>(lCount))) return Status(0, pRet);
    return S_OK;
}

// The counterparts of the record getters, working on the same arrays.
HRESULT CYorlDICOM::SetAgeValue(LONG n, SHORT *r) { return SetRecords(n, r, &Y_DicomSetAgeValue, *m_age); }
HRESULT CYorlDICOM::SetDateValue(LONG n, SHORT *r) { return SetRecords(n, r, &Y_DicomSetDateValue, *m_date); }
HRESULT CYorlDICOM::SetTimeValue(LONG n, SHORT *r) { return SetRecords(n, r, &Y_DicomSetTimeValue, *m_time); }
HRESULT CYorlDICOM::SetDateTimeValue(LONG n, SHORT *r) {
    return SetRecords(n, r, &Y_DicomSetDateTimeValue, *m_dateTime);
}

// ---- the text route ------------------------------------------------------------------------

HRESULT CYorlDICOM::GetConvertValue(SHORT *pRet) {
    DICOMELEMENT *e = Current();
    if (!e) return Status(-13, pRet);
    const uint32_t n = Y_DicomGetCountValue(DS(), e);
    // An element without values gives status 0, not an empty array; m_string keeps what it held.
    if (!n) return Status(0, pRet);
    // First call for the size, second for the text, as in SetCommandSet.
    const uint32_t size = Y_DicomGetConvertValue(DS(), e, nullptr);
    if (!size) return Status(0, pRet);
    try {
        std::string text(size + 1, '\0');
        Y_DicomGetConvertValue(DS(), e, text.data());
        // Cuts the string at its first zero byte. Otherwise the spare bytes at the end would stay
        // part of the last slot.
        text.resize(std::strlen(text.c_str()));
        std::vector<std::string> slots(n);
        // A single value is taken whole, without looking for separators, because text types such
        // as ST or LT may hold a backslash as an ordinary character.
        if (n == 1) {
            slots[0] = text;
        } else {
            size_t at = 0;
            // The backslash separates values. For n = 3 and the text A\B, slot 0 gets A, the
            // search goes on at 2, slot 1 gets B and the loop ends, leaving slot 2 empty. After a
            // trailing backslash, at equals the text's size, which substr still accepts and
            // answers with an empty string. Text beyond the n-th value is ignored.
            for (uint32_t k = 0; k < n && at <= text.size(); ++k) {
                const size_t stop = text.find('\\', at);
                slots[k] = text.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
                if (stop == std::string::npos) break;
                at = stop + 1;
            }
        }
        // The array is replaced only now, so its count is the element's value count and a failure
        // above leaves the old strings.
        m_string = std::move(slots);
    } catch (const std::bad_alloc &) {
        return Status(-1, nullptr, true);
    }
    return S_OK;
}

HRESULT CYorlDICOM::SetConvertValue(SHORT *pRet) {
    DICOMELEMENT *e = Current();
    // There is no count argument: every slot of StringValues is written, so StringValueCount
    // decides how many values the element gets. An empty array is refused.
    if (!e || m_string.empty()) return Status(-13, pRet);
    std::string text;
    try {
        for (size_t k = 0; k < m_string.size(); ++k) {
            // The separator goes before every slot but the first. Empty slots keep their place: A,
            // an empty slot and C become A\\C, passed on with a count of 3.
            if (k) text += '\\';
            text += m_string[k];
        }
    } catch (const std::bad_alloc &) {
        return Status(-1, pRet, true);
    }
    if (!Y_DicomSetConvertValue(DS(), e, text.c_str(), static_cast<uint32_t>(m_string.size())))
        return Status(0, pRet);
    return S_OK;
}

} // namespace yxdicom
