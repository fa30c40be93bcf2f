// Frames of the DICOM control's current element as its bitmap or bitmap
// list, and back: decode, encode, insert, delete, and the image description.
#include "dicom.h"

namespace yxdicom {

// The value handed out is whatever m_bitmap.Get() returns. GetRefused is asked before the pointer
// test, so its refusal wins even when p is null.
HRESULT CYorlDICOM::get_Bitmap(LONG *p) {
    if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;
    if (!p) return E_POINTER;
    *p = m_bitmap.Get();
    return S_OK;
}

// Always a copy: the source is never moved or told.
HRESULT CYorlDICOM::put_Bitmap(LONG v) {
    if (Busy()) return Status(-13);
    // Outside user mode the put is refused with a raised error that names the control's registered
    // ProgID. The source string is a local so that its c_str() stays valid through the call.
    if (!AmbientUserMode()) {
        const std::u16string source = yxcom::RegisteredProgID(&CLSID_YorlDICOM);
        return YxComRaiseFor(yxctl::kDesignModeRefused, &IID_IYorlDICOM, source.c_str(),
                             u"Put not supported in design mode");
    }
    // A missing record is reported before anything is copied, so Put can rely on one being there.
    if (!m_bitmap.Record()) return Status(-1, nullptr, true);
    bool force = false;
    const int status = m_bitmap.Put(v, &force);
    // Put answers 1 on success. Its -13 is turned into -2 because -13 is what this method answers
    // when the control is busy, so a caller can tell a bad bitmap from a busy control.
    return status == 1 ? S_OK : Status(status == -13 ? -2 : status, nullptr, force);
}

// The handle given out is m_list itself, not a copy. It stays the control's property, and a later
// put_BitmapList may destroy it. An empty list is answered as 0 rather than as a handle to
// nothing.
HRESULT CYorlDICOM::get_BitmapList(LONG *p) {
    if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;
    if (!p) return E_POINTER;
    if (!m_list) return Status(-1, nullptr, true);
    uint32_t n = 0;
    Y_GetBitmapListCount(m_list, &n);
    *p = n ? static_cast<LONG>(reinterpret_cast<uintptr_t>(m_list)) : 0;
    return S_OK;
}

// The old frames go first, then the caller's list is copied, so the source stays with the caller.
// Passing 0 just empties the list, which GetBitmapListValue uses before it decodes.
HRESULT CYorlDICOM::put_BitmapList(LONG v) {
    if (Busy()) return Status(-13);
    if (!m_list) return Status(-1, nullptr, true);
    Y_DeleteBitmapListItems(m_list, 0, 0xFFFFFFFFu);
    if (v) {
        // The LONG goes through uint32_t before it is widened, so a handle with its top bit set is
        // not sign extended: 0x80001000 stays that value instead of becoming 0xFFFFFFFF80001000 in
        // a 64-bit build.
        HBITMAPLIST given = reinterpret_cast<HBITMAPLIST>(static_cast<uintptr_t>(static_cast<uint32_t>(v)));
        uint32_t n = 0;
        HBITMAPLIST copy = nullptr;
        if (given != m_list && Y_GetBitmapListCount(given, &n) == 1 && n &&
            Y_CopyBitmapListItems(&copy, given, 0, n) == 1 && copy) {
            // The old list is destroyed only once the copy exists, so m_list never points at a
            // destroyed list.
            Y_DestroyBitmapList(m_list);
            m_list = copy;
        }
    }
    Changed(66);
    uint32_t n = 0;
    const int status = Y_GetBitmapListCount(m_list, &n);
    return status == 1 ? S_OK : Status(status);
}

// Without a list the count is 0 and the call still succeeds, unlike get_BitmapList, which reports
// the missing list.
HRESULT CYorlDICOM::get_BitmapListCount(LONG *p) {
    if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;
    if (!p) return E_POINTER;
    uint32_t n = 0;
    if (m_list) Y_GetBitmapListCount(m_list, &n);
    *p = static_cast<LONG>(n);
    return S_OK;
}

HRESULT CYorlDICOM::GetBitmapCount(LONG *pRet) {
    DICOMELEMENT *e = Current();
    if (pRet) *pRet = e ? static_cast<LONG>(Y_DicomGetCountImage(DS(), e)) : 0;
    return S_OK;
}

// Busy state, element, index and record are all checked before the bitmap is cleared, so a refused
// call keeps the bitmap from the previous decode. With 3 frames, indexes 0 to 2 pass and 3 is
// refused.
HRESULT CYorlDICOM::GetBitmapValue(LONG lIndex, SHORT nBits, SHORT nOrder, SHORT *pRet) {
    if (Busy()) return Status(-13, pRet);
    DICOMELEMENT *e = Current();
    if (!e || lIndex < 0 || static_cast<uint32_t>(lIndex) >= Y_DicomGetCountImage(DS(), e)) return Status(-13, pRet);
    if (!m_bitmap.Record()) return Status(-1, pRet, true);
    // a failed decode leaves no bitmap, never a stale one
    m_bitmap.Clear();
    const bool progress = m_enableProgress != 0;
    // This object lives until the method returns, so it spans the engine call in which
    // LoadCallBack can run. Keep it after the checks and before the call.
    InEngine busy(m_inEngine);
    const uint16_t code = Y_DicomGetImage(DS(), e, m_bitmap.Record(), static_cast<uint32_t>(lIndex), nBits, nOrder,
                                          progress ? &LoadCallBack : nullptr, progress ? this : nullptr);
    if (code != DICOM_SUCCESS) m_bitmap.Clear();
    return Engine(code, pRet);
}

HRESULT CYorlDICOM::GetBitmapListValue(LONG lIndex, LONG lCount, SHORT nBits, SHORT nOrder, SHORT *pRet) {
    if (Busy()) return Status(-13, pRet);
    DICOMELEMENT *e = Current();
    // The sum is made in 64 bits so that it cannot wrap. With index -1 and count 2 a 32-bit sum
    // would be 1 and pass. Here it is 4294967297, which exceeds the frame count and is refused.
    if (!e || static_cast<uint64_t>(static_cast<uint32_t>(lIndex)) + static_cast<uint32_t>(lCount) >
                  Y_DicomGetCountImage(DS(), e))
        return Status(-13, pRet);
    // The list is emptied so that the decoded frames are not added behind old ones. This also runs
    // put_BitmapList's change notice. No callback is passed to the list decode, so no progress is
    // reported.
    put_BitmapList(0);
    if (!m_list) return Status(-1, pRet, true);
    return Engine(Y_DicomGetImageList(DS(), e, m_list, static_cast<uint32_t>(lIndex), static_cast<uint32_t>(lCount),
                                      nBits, nOrder),
                  pRet);
}

HRESULT CYorlDICOM::SetBitmapValue(LONG lCompression, LONG lPhotometric, SHORT nBits, SHORT nQ, SHORT *pRet) {
    if (Busy()) return Status(-13, pRet);
    if (!m_bitmap.Record()) return Status(-1, pRet, true);
    // An empty bitmap is answered with -2 before the element is looked at, so it is the first
    // thing reported when both are missing.
    if (!m_bitmap.HasImage()) return Status(-2, pRet, true);
    DICOMELEMENT *e = Current();
    if (!e) return Status(-13, pRet);
    const bool progress = m_enableProgress != 0;
    InEngine busy(m_inEngine);
    return Engine(Y_DicomSetImage(DS(), e, m_bitmap.Record(), static_cast<uint16_t>(lCompression),
                                  static_cast<uint16_t>(lPhotometric), nBits, nQ, progress ? &SaveCallBack : nullptr,
                                  progress ? this : nullptr),
                  pRet);
}

// This is the list form of SetBitmapValue: it encodes from m_list and passes no progress callback.
HRESULT CYorlDICOM::SetBitmapListValue(LONG lCompression, LONG lPhotometric, SHORT nBits, SHORT nQ, SHORT *pRet) {
    if (Busy()) return Status(-13, pRet);
    DICOMELEMENT *e = Current();
    if (!m_list || !e) return Status(-13, pRet);
    return Engine(Y_DicomSetImageList(DS(), e, m_list, static_cast<uint16_t>(lCompression),
                                      static_cast<uint16_t>(lPhotometric), nBits, nQ),
                  pRet);
}

HRESULT CYorlDICOM::InsertBitmapValue(LONG bitmap, LONG lIndex, LONG lCompression, LONG lPhotometric, SHORT nBits,
                                      SHORT nQ, SHORT *pRet) {
    if (Busy()) return Status(-13, pRet);
    if (!bitmap) return Status(-2, pRet, true);
    // The view must outlive the engine call, which works on view.Bitmap(). It is declared before
    // the InEngine object and so is destroyed after it.
    yxcom::HandOverView view;
    if (yxcom::OpenHandOver(bitmap, &view) != 1) return Status(-13, pRet);
    DICOMELEMENT *e = Current();
    if (!e) return Status(-13, pRet);
    const bool progress = m_enableProgress != 0;
    InEngine busy(m_inEngine);
    return Engine(Y_DicomInsertImage(DS(), e, view.Bitmap(), static_cast<uint32_t>(lIndex),
                                     static_cast<uint16_t>(lCompression), static_cast<uint16_t>(lPhotometric), nBits,
                                     nQ, progress ? &SaveCallBack : nullptr, progress ? this : nullptr),
                  pRet);
}

HRESULT CYorlDICOM::InsertBitmapListValue(LONG list, LONG lIndex, LONG lCompression, LONG lPhotometric, SHORT nBits,
                                          SHORT nQ, SHORT *pRet) {
    if (Busy()) return Status(-13, pRet);
    if (!list) return Status(-13, pRet, true);
    DICOMELEMENT *e = Current();
    if (!e) return Status(-13, pRet);
    // The list belongs to the caller and is only read through its handle; m_list takes no part.
    HBITMAPLIST given = reinterpret_cast<HBITMAPLIST>(static_cast<uintptr_t>(static_cast<uint32_t>(list)));
    uint32_t n = 0;
    // The count is asked only to see whether the handle is accepted as a list. The number itself
    // is not used.
    if (Y_GetBitmapListCount(given, &n) != 1) return Status(-13, pRet);
    return Engine(Y_DicomInsertImageList(DS(), e, given, static_cast<uint32_t>(lIndex),
                                         static_cast<uint16_t>(lCompression), static_cast<uint16_t>(lPhotometric),
                                         nBits, nQ),
                  pRet);
}

// The item gets its own copy of m_image, so a later GetImageInformation does not change items
// already handed out.
HRESULT CYorlDICOM::get_ImageInfo(IDICOMImageInfo **p) {
    if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;
    if (!p) return E_POINTER;
    *p = NewImageInfo(m_image);
    return *p ? S_OK : E_OUTOFMEMORY;
}

// This fills m_image, so it has to run before get_ImageInfo for that property to describe the
// wanted frame.
HRESULT CYorlDICOM::GetImageInformation(LONG lIndex, SHORT *pRet) {
    DICOMELEMENT *e = Current();
    if (!e) return Status(-13, pRet);
    return Engine(Y_DicomGetInfoImage(DS(), e, &m_image, static_cast<uint32_t>(lIndex)), pRet);
}

// Index and count go to the engine as unsigned values without a range test here, and its code
// becomes the answer.
HRESULT CYorlDICOM::DeleteBitmapValue(LONG lIndex, LONG lCount, SHORT *pRet) {
    if (Busy()) return Status(-13, pRet);
    DICOMELEMENT *e = Current();
    if (!e) return Status(-13, pRet);
    return Engine(Y_DicomDeleteImage(DS(), e, static_cast<uint32_t>(lIndex), static_cast<uint32_t>(lCount)), pRet);
}

} // namespace yxdicom
