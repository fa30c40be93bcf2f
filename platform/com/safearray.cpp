// SAFEARRAY: descriptors with the element type kept before them (as
// FADF_HAVEVARTYPE says), bounds stored last dimension first, sizes worked
// out in 64 bits before anything is allocated, locked arrays refused.
#include <yx/yxcom.h>

#include <cstdlib>
#include <cstring>

namespace {

// The gap in front of each descriptor keeps the element type in its last four bytes, and sixteen
// bytes preserve calloc's alignment for the SAFEARRAY that follows. SafeArrayAllocDescriptor steps
// over the gap and SafeArrayDestroyDescriptor steps back, so both must use the same value.
const size_t kPrefix = 16; // IID at -16, VARTYPE at -4
// The ceiling of 2^40 is applied to element counts as well as to byte sizes, and SafeArrayRedim
// tests against it too.
const uint64_t kMaxData = uint64_t{1} << 40;

// Zero marks a type that arrays cannot hold; SafeArrayAllocDescriptorEx turns it into
// DISP_E_BADVARTYPE.
size_t ElemSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: return sizeof(void *);
    case VT_DECIMAL: return sizeof(DECIMAL);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

// These flags later choose how elements are released and copied. A type that gets 0 here is
// handled as plain bytes.
USHORT FeaturesOf(VARTYPE vt) {
    switch (vt) {
    case VT_BSTR: return FADF_BSTR;
    case VT_UNKNOWN: return FADF_UNKNOWN;
    case VT_DISPATCH: return FADF_DISPATCH;
    case VT_VARIANT: return FADF_VARIANT;
    default: return 0;
    }
}

// Elements in the array, 0 when a count would not fit (reported as overflow).
bool CountElements(const SAFEARRAY *psa, uint64_t *count) {
    // A dimension of 0 elements makes the whole product 0, which is a valid count and not a
    // failure. Bounds of 3 and 4 give 12. When the result is false, *count is left unset.
    uint64_t n = 1;
    for (USHORT i = 0; i < psa->cDims; ++i) {
        n *= psa->rgsabound[i].cElements;
        if (n > kMaxData) return false;
    }
    *count = n;
    return true;
}

bool DataBytes(const SAFEARRAY *psa, uint64_t *bytes) {
    uint64_t n;
    if (!CountElements(psa, &n)) return false;
    // Dividing the limit keeps the multiplication below in range: with 8-byte elements up to 2^37
    // of them pass. The first test avoids dividing by an element size of zero.
    if (psa->cbElements && n > kMaxData / psa->cbElements) return false;
    *bytes = n * psa->cbElements;
    return true;
}

// Works on the half-open range from..to, counted in storage order. String and interface slots are
// set to null after release, so releasing them a second time or storing over them does no harm.
void ReleaseElements(SAFEARRAY *psa, uint64_t from, uint64_t to) {
    // elements of plain data hold nothing to release
    if (!psa->pvData || !(psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT))) return;
    auto *base = static_cast<unsigned char *>(psa->pvData);
    for (uint64_t i = from; i < to; ++i) {
        void *p = base + i * psa->cbElements;
        if (psa->fFeatures & FADF_BSTR) {
            SysFreeString(*static_cast<BSTR *>(p));
            *static_cast<BSTR *>(p) = nullptr;
        } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
            // IDispatch derives from IUnknown, so one branch can release both kinds of pointer.
            IUnknown *u = *static_cast<IUnknown **>(p);
            if (u) u->Release();
            *static_cast<IUnknown **>(p) = nullptr;
        } else if (psa->fFeatures & FADF_VARIANT) {
            VariantClear(static_cast<VARIANT *>(p));
        }
    }
}

// Copies by value: strings are duplicated, interfaces gain a reference, variants go through
// VariantCopy. clearOld says that dst holds a live element to release first; pass false when dst
// is uninitialised memory, whose contents must not be freed.
HRESULT CopyElement(const SAFEARRAY *psa, const void *src, void *dst, bool clearOld) {
    if (psa->fFeatures & FADF_BSTR) {
        BSTR s = *static_cast<const BSTR *>(src);
        BSTR n = nullptr;
        // Copying by byte length keeps embedded zeros and odd lengths. The duplicate is made
        // before the old string is freed, so running out of memory leaves dst as it was. A null
        // string is copied as null.
        if (s && !(n = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(s), SysStringByteLen(s)))) return E_OUTOFMEMORY;
        if (clearOld) SysFreeString(*static_cast<BSTR *>(dst));
        *static_cast<BSTR *>(dst) = n;
    } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown *u = *static_cast<IUnknown *const *>(src);
        // The new reference is taken before the old one is dropped; otherwise storing an object
        // over itself could destroy it in between.
        if (u) u->AddRef();
        if (clearOld && *static_cast<IUnknown **>(dst)) (*static_cast<IUnknown **>(dst))->Release();
        *static_cast<IUnknown **>(dst) = u;
    } else if (psa->fFeatures & FADF_VARIANT) {
        // VariantCopy clears its destination first, so an uninitialised one has to be made empty
        // before the call.
        if (!clearOld) VariantInit(static_cast<VARIANT *>(dst));
        return VariantCopy(static_cast<VARIANT *>(dst), static_cast<const VARIANT *>(src));
    } else {
        std::memcpy(dst, src, psa->cbElements);
    }
    return S_OK;
}

} // namespace

YXPLAT_API HRESULT SafeArrayAllocDescriptor(UINT cDims, SAFEARRAY **ppsaOut) {
    if (!ppsaOut) return E_POINTER;
    *ppsaOut = nullptr;
    // cDims is stored in a 16-bit field, so larger counts are refused rather than cut off.
    if (cDims == 0 || cDims > 0xFFFF) return E_INVALIDARG;
    // SAFEARRAY already contains one bound, so only cDims - 1 more are added.
    const size_t size = kPrefix + sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    auto *p = static_cast<unsigned char *>(std::calloc(1, size));
    if (!p) return E_OUTOFMEMORY;
    auto *psa = reinterpret_cast<SAFEARRAY *>(p + kPrefix);
    psa->cDims = static_cast<USHORT>(cDims);
    *ppsaOut = psa;
    return S_OK;
}

YXPLAT_API HRESULT SafeArrayAllocDescriptorEx(VARTYPE vt, UINT cDims, SAFEARRAY **ppsaOut) {
    const size_t es = ElemSize(vt);
    // This is tested before the output is touched, so an unsupported type leaves *ppsaOut
    // unchanged.
    if (!es) return DISP_E_BADVARTYPE;
    const HRESULT hr = SafeArrayAllocDescriptor(cDims, ppsaOut);
    if (FAILED(hr)) return hr;
    SAFEARRAY *psa = *ppsaOut;
    psa->cbElements = static_cast<ULONG>(es);
    psa->fFeatures = FeaturesOf(vt) | FADF_HAVEVARTYPE;
    const DWORD v = vt;
    // The type goes into the four bytes just before the descriptor, where SafeArrayGetVartype
    // reads it when FADF_HAVEVARTYPE is set.
    std::memcpy(reinterpret_cast<unsigned char *>(psa) - 4, &v, 4);
    return S_OK;
}

// Needs the bounds and cbElements filled in, and a descriptor without data, as pvData is simply
// replaced.
YXPLAT_API HRESULT SafeArrayAllocData(SAFEARRAY *psa) {
    if (!psa) return E_INVALIDARG;
    uint64_t bytes;
    if (!DataBytes(psa, &bytes)) return E_OUTOFMEMORY;
    // Zeroed memory makes each string or interface slot null and each variant empty, so the array
    // can be destroyed or overwritten at once. An empty array still gets one byte, which keeps
    // null as the sign of failure.
    void *p = std::calloc(1, bytes ? static_cast<size_t>(bytes) : 1);
    if (!p) return E_OUTOFMEMORY;
    psa->pvData = p;
    return S_OK;
}

YXPLAT_API SAFEARRAY *SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND *rgsabound) {
    if (!rgsabound || cDims == 0) return nullptr;
    SAFEARRAY *psa;
    if (FAILED(SafeArrayAllocDescriptorEx(vt, cDims, &psa))) return nullptr;
    // The caller lists the first dimension first and the descriptor keeps it last: for two
    // dimensions, rgsabound[0] goes to slot 1 and rgsabound[1] to slot 0.
    for (UINT i = 0; i < cDims; ++i) psa->rgsabound[cDims - 1 - i] = rgsabound[i];
    if (FAILED(SafeArrayAllocData(psa))) {
        SafeArrayDestroyDescriptor(psa);
        return nullptr;
    }
    return psa;
}

YXPLAT_API SAFEARRAY *SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    SAFEARRAYBOUND b = {cElements, lLbound};
    SAFEARRAY *sa = SafeArrayCreate(vt, 1, &b);
    if (sa) sa->fFeatures |= 0x2000; // made as a vector, as the system marks them
    return sa;
}

YXPLAT_API HRESULT SafeArrayDestroyData(SAFEARRAY *psa) {
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    uint64_t n;
    // Elements are released while their memory still exists, also for arrays whose memory is not
    // freed below.
    if (CountElements(psa, &n)) ReleaseElements(psa, 0, n);
    if (!(psa->fFeatures & (FADF_STATIC | FADF_AUTO | FADF_EMBEDDED))) {
        std::free(psa->pvData);
        psa->pvData = nullptr;
    }
    return S_OK;
}

YXPLAT_API HRESULT SafeArrayDestroyDescriptor(SAFEARRAY *psa) {
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    // Static, automatic and embedded descriptors were not made by SafeArrayAllocDescriptor and
    // have no gap before them to free. The element data is not touched here, so it must be
    // destroyed first.
    if (!(psa->fFeatures & (FADF_STATIC | FADF_AUTO | FADF_EMBEDDED)))
        std::free(reinterpret_cast<unsigned char *>(psa) - kPrefix);
    return S_OK;
}

YXPLAT_API HRESULT SafeArrayDestroy(SAFEARRAY *psa) {
    if (!psa) return S_OK;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    HRESULT hr = SafeArrayDestroyData(psa);
    if (FAILED(hr)) return hr;
    return SafeArrayDestroyDescriptor(psa);
}

YXPLAT_API HRESULT SafeArrayLock(SAFEARRAY *psa) {
    if (!psa) return E_INVALIDARG;
    // The count stops at 0xFFFF, and a further lock fails without changing it.
    if (psa->cLocks >= 0xFFFF) return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

YXPLAT_API HRESULT SafeArrayUnlock(SAFEARRAY *psa) {
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

// A successful call leaves the array locked until SafeArrayUnaccessData, which keeps it from being
// resized or destroyed while the pointer is in use.
YXPLAT_API HRESULT SafeArrayAccessData(SAFEARRAY *psa, void **ppvData) {
    if (!psa || !ppvData) return E_INVALIDARG;
    const HRESULT hr = SafeArrayLock(psa);
    *ppvData = SUCCEEDED(hr) ? psa->pvData : nullptr;
    return hr;
}

YXPLAT_API HRESULT SafeArrayUnaccessData(SAFEARRAY *psa) { return SafeArrayUnlock(psa); }

YXPLAT_API UINT SafeArrayGetDim(SAFEARRAY *psa) { return psa ? psa->cDims : 0; }
YXPLAT_API UINT SafeArrayGetElemsize(SAFEARRAY *psa) { return psa ? psa->cbElements : 0; }

YXPLAT_API HRESULT SafeArrayGetLBound(SAFEARRAY *psa, UINT nDim, LONG *plLbound) {
    if (!psa || !plLbound) return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
    return S_OK;
}

YXPLAT_API HRESULT SafeArrayGetUBound(SAFEARRAY *psa, UINT nDim, LONG *plUbound) {
    if (!psa || !plUbound) return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
    // Dimensions are numbered from 1, so nDim 1 is the last slot. The sum is made in 64 bits:
    // lower bound -2 with 5 elements gives 2, and an empty dimension gives one less than its lower
    // bound.
    const SAFEARRAYBOUND &b = psa->rgsabound[psa->cDims - nDim];
    *plUbound = static_cast<LONG>(int64_t{b.lLbound} + int64_t{b.cElements} - 1);
    return S_OK;
}

YXPLAT_API HRESULT SafeArrayGetVartype(SAFEARRAY *psa, VARTYPE *pvt) {
    if (!psa || !pvt) return E_INVALIDARG;
    // The stored type is exact and comes first; the feature flags can name just four types, so
    // other arrays without a stored type are refused.
    if (psa->fFeatures & FADF_HAVEVARTYPE) {
        DWORD v;
        std::memcpy(&v, reinterpret_cast<unsigned char *>(psa) - 4, 4);
        *pvt = static_cast<VARTYPE>(v);
    } else if (psa->fFeatures & FADF_BSTR) {
        *pvt = VT_BSTR;
    } else if (psa->fFeatures & FADF_UNKNOWN) {
        *pvt = VT_UNKNOWN;
    } else if (psa->fFeatures & FADF_DISPATCH) {
        *pvt = VT_DISPATCH;
    } else if (psa->fFeatures & FADF_VARIANT) {
        *pvt = VT_VARIANT;
    } else {
        return E_INVALIDARG;
    }
    return S_OK;
}

// rgIndices[0] is the first dimension, the one that varies fastest.
YXPLAT_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY *psa, LONG *rgIndices, void **ppvData) {
    if (!psa || !rgIndices || !ppvData) return E_INVALIDARG;
    *ppvData = nullptr;
    if (!psa->pvData) return E_INVALIDARG;
    // stride is the number of elements one step of the current dimension passes over. With
    // zero-based bounds of 3 and 4, indices (2, 1) give 2 * 1 + 1 * 3, element 5.
    uint64_t offset = 0, stride = 1;
    for (USHORT d = 0; d < psa->cDims; ++d) {
        const SAFEARRAYBOUND &b = psa->rgsabound[psa->cDims - 1 - d];
        const int64_t k = int64_t{rgIndices[d]} - b.lLbound;
        if (k < 0 || k >= int64_t{b.cElements}) return DISP_E_BADINDEX;
        offset += static_cast<uint64_t>(k) * stride;
        stride *= b.cElements;
    }
    *ppvData = static_cast<unsigned char *>(psa->pvData) + offset * psa->cbElements;
    return S_OK;
}

YXPLAT_API HRESULT SafeArrayGetElement(SAFEARRAY *psa, LONG *rgIndices, void *pv) {
    if (!pv) return E_INVALIDARG;
    void *p;
    HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &p);
    if (FAILED(hr)) return hr;
    SafeArrayLock(psa);
    // The caller's memory is taken as uninitialised, so whatever it held is not released; the
    // caller owns the copy.
    hr = CopyElement(psa, p, pv, false);
    SafeArrayUnlock(psa);
    return hr;
}

YXPLAT_API HRESULT SafeArrayPutElement(SAFEARRAY *psa, LONG *rgIndices, void *pv) {
    void *p;
    HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &p);
    if (FAILED(hr)) return hr;
    // Null is a valid string or interface to store, but for other types pv must point to the
    // value.
    if (!pv && !(psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH))) return E_INVALIDARG;
    SafeArrayLock(psa);
    if (psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH)) {
        // these take the value itself, not a pointer to it
        void *value = pv;
        hr = CopyElement(psa, &value, p, true);
    } else {
        hr = CopyElement(psa, pv, p, true);
    }
    SafeArrayUnlock(psa);
    return hr;
}

// Changes the last dimension (the slowest one); the elements kept stay in place.
YXPLAT_API HRESULT SafeArrayRedim(SAFEARRAY *psa, SAFEARRAYBOUND *psaboundNew) {
    if (!psa || !psaboundNew) return E_INVALIDARG;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    if (psa->fFeatures & (FADF_FIXEDSIZE | FADF_STATIC | FADF_AUTO | FADF_EMBEDDED)) return E_INVALIDARG;
    uint64_t oldCount;
    if (!CountElements(psa, &oldCount)) return E_UNEXPECTED;
    const SAFEARRAYBOUND old = psa->rgsabound[0];
    // inner is the number of elements in one step of the last dimension. Growing a 3 by 4 array to
    // 3 by 6 gives inner 3 and newCount 18, and elements 12 to 17 are zeroed.
    uint64_t inner = old.cElements ? oldCount / old.cElements : 0;
    if (!old.cElements) {
        // With no elements in the last dimension the total is 0 and says nothing about the others,
        // so they are multiplied directly.
        inner = 1;
        for (USHORT i = 1; i < psa->cDims; ++i) inner *= psa->rgsabound[i].cElements;
    }
    const uint64_t newCount = inner * psaboundNew->cElements;
    if (newCount > kMaxData || (psa->cbElements && newCount > kMaxData / psa->cbElements)) return E_OUTOFMEMORY;
    // The tail is released before realloc can cut it off. Its slots are then empty, so if realloc
    // fails the array still matches its old bounds.
    if (newCount < oldCount) ReleaseElements(psa, newCount, oldCount);
    const size_t bytes = static_cast<size_t>(newCount * psa->cbElements);
    void *p = std::realloc(psa->pvData, bytes ? bytes : 1);
    if (!p) return E_OUTOFMEMORY;
    if (newCount > oldCount)
        std::memset(static_cast<unsigned char *>(p) + oldCount * psa->cbElements, 0,
                    static_cast<size_t>((newCount - oldCount) * psa->cbElements));
    psa->pvData = p;
    psa->rgsabound[0] = *psaboundNew;
    return S_OK;
}

YXPLAT_API HRESULT SafeArrayCopyData(SAFEARRAY *src, SAFEARRAY *dst) {
    if (!src || !dst || src->cDims != dst->cDims || src->cbElements != dst->cbElements) return E_INVALIDARG;
    // Lower bounds may differ, since elements are paired by position.
    for (USHORT i = 0; i < src->cDims; ++i)
        if (src->rgsabound[i].cElements != dst->rgsabound[i].cElements) return E_INVALIDARG;
    uint64_t n;
    if (!CountElements(src, &n)) return E_UNEXPECTED;
    if (n && (!src->pvData || !dst->pvData)) return E_INVALIDARG;
    for (uint64_t i = 0; i < n; ++i) {
        const HRESULT hr = CopyElement(dst, static_cast<unsigned char *>(src->pvData) + i * src->cbElements,
                                       static_cast<unsigned char *>(dst->pvData) + i * dst->cbElements, true);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

YXPLAT_API HRESULT SafeArrayCopy(SAFEARRAY *psa, SAFEARRAY **ppsaOut) {
    if (!ppsaOut) return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (!psa) return S_OK;
    SAFEARRAY *out;
    VARTYPE vt;
    HRESULT hr = SUCCEEDED(SafeArrayGetVartype(psa, &vt)) ? SafeArrayAllocDescriptorEx(vt, psa->cDims, &out)
                                                         : SafeArrayAllocDescriptor(psa->cDims, &out);
    if (FAILED(hr)) return hr;
    // The copy lives in memory of its own, so the flags that would stop it from being freed are
    // dropped.
    out->fFeatures = psa->fFeatures & ~(FADF_STATIC | FADF_AUTO | FADF_EMBEDDED);
    out->cbElements = psa->cbElements;
    std::memcpy(out->rgsabound, psa->rgsabound, psa->cDims * sizeof(SAFEARRAYBOUND));
    // Without a stored type or an element size nothing tells how large the data is.
    if (!(out->fFeatures & FADF_HAVEVARTYPE) && !psa->cbElements) {
        SafeArrayDestroyDescriptor(out);
        return E_INVALIDARG;
    }
    if (psa->pvData) {
        hr = SafeArrayAllocData(out);
        if (SUCCEEDED(hr)) hr = SafeArrayCopyData(psa, out);
        if (FAILED(hr)) {
            // Slots not yet copied are still zero, so a half-filled copy can be destroyed in the
            // usual way.
            SafeArrayDestroy(out);
            return hr;
        }
    }
    *ppsaOut = out;
    return S_OK;
}
