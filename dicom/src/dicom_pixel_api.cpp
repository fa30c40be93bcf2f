// The pixel-data functions of the C interface: each forwards to the data
// set's method with its arguments and result unchanged.
#include "dicom_pixel.h"
#include "export_guard.h"

// Exposes the data set's pixel-data operations as plain C functions that take a handle: counting,
// describing, reading, inserting, replacing and deleting frames, and converting them to native
// form. Each function checks only the handle; the other arguments go on as they came, so their
// checking is left to the method called. A null handle is answered without a call: the count gives
// 0, the same as for no frames, and the others give DICOM_ERROR_PARAMETER. The function-level try
// covers the whole body and ends in YX_CATCH, which is given a value of the function's own return
// type.
YX_API uint32_t Y_DicomGetCountImage(HDICOMDS hDS, DICOMELEMENT *pElement) try {
    return hDS ? hDS->GetCountImage(pElement) : 0;
} YX_CATCH(0)

YX_API uint16_t Y_DicomGetInfoImage(HDICOMDS hDS, DICOMELEMENT *pElement, DICOMIMAGE *pInfo, uint32_t nIndex) try {
    // With a null handle pInfo is not touched, so the caller's structure keeps whatever it held
    // before.
    return hDS ? hDS->GetInfoImage(pElement, pInfo, nIndex) : DICOM_ERROR_PARAMETER;
} YX_CATCH(DICOM_ERROR_MEMORY)

YX_API uint16_t Y_DicomGetImage(HDICOMDS hDS, DICOMELEMENT *pElement, struct_YORL_Bitmap *pBitmap, uint32_t nIndex,
                                int nBitsPerPixel, int nOrder, FILEREADCALLBACK pfnCallback, void *pUserData) try {
    return hDS ? hDS->GetImage(pElement, pBitmap, nIndex, nBitsPerPixel, nOrder, pfnCallback, pUserData)
               : DICOM_ERROR_PARAMETER;
} YX_CATCH(DICOM_ERROR_MEMORY)

YX_API uint16_t Y_DicomGetImageList(HDICOMDS hDS, DICOMELEMENT *pElement, HBITMAPLIST hList, uint32_t nIndex,
                                    uint32_t nCount, int nBitsPerPixel, int nOrder) try {
    return hDS ? hDS->GetImageList(pElement, hList, nIndex, nCount, nBitsPerPixel, nOrder) : DICOM_ERROR_PARAMETER;
} YX_CATCH(DICOM_ERROR_MEMORY)

YX_API uint16_t Y_DicomInsertImage(HDICOMDS hDS, DICOMELEMENT *pElement, struct_YORL_Bitmap *pBitmap, uint32_t nIndex,
                                   uint16_t nCompression, uint16_t nPhotometric, int nBitsPerPixel, int nQFactor,
                                   FILESAVECALLBACK pfnCallback, void *pUserData) try {
    return hDS ? hDS->InsertImage(pElement, pBitmap, nIndex, nCompression, nPhotometric, nBitsPerPixel, nQFactor,
                                  pfnCallback, pUserData)
               : DICOM_ERROR_PARAMETER;
} YX_CATCH(DICOM_ERROR_MEMORY)

YX_API uint16_t Y_DicomInsertImageList(HDICOMDS hDS, DICOMELEMENT *pElement, HBITMAPLIST hList, uint32_t nIndex,
                                       uint16_t nCompression, uint16_t nPhotometric, int nBitsPerPixel, int nQFactor) try {
    // The list calls have no file callback, unlike the single-bitmap calls, so there is none to
    // pass on.
    return hDS ? hDS->InsertImageList(pElement, hList, nIndex, nCompression, nPhotometric, nBitsPerPixel, nQFactor)
               : DICOM_ERROR_PARAMETER;
} YX_CATCH(DICOM_ERROR_MEMORY)

YX_API uint16_t Y_DicomSetImage(HDICOMDS hDS, DICOMELEMENT *pElement, struct_YORL_Bitmap *pBitmap,
                                uint16_t nCompression, uint16_t nPhotometric, int nBitsPerPixel, int nQFactor,
                                FILESAVECALLBACK pfnCallback, void *pUserData) try {
    return hDS ? hDS->SetImage(pElement, pBitmap, nCompression, nPhotometric, nBitsPerPixel, nQFactor, pfnCallback,
                               pUserData)
               : DICOM_ERROR_PARAMETER;
} YX_CATCH(DICOM_ERROR_MEMORY)

YX_API uint16_t Y_DicomSetImageList(HDICOMDS hDS, DICOMELEMENT *pElement, HBITMAPLIST hList, uint16_t nCompression,
                                    uint16_t nPhotometric, int nBitsPerPixel, int nQFactor) try {
    return hDS ? hDS->SetImageList(pElement, hList, nCompression, nPhotometric, nBitsPerPixel, nQFactor)
               : DICOM_ERROR_PARAMETER;
} YX_CATCH(DICOM_ERROR_MEMORY)

YX_API uint16_t Y_DicomDeleteImage(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) try {
    // Takes a start and a count, where DicomPixel::DeleteImage removes a single frame.
    return hDS ? hDS->DeleteImage(pElement, nIndex, nCount) : DICOM_ERROR_PARAMETER;
} YX_CATCH(DICOM_ERROR_MEMORY)

YX_API uint16_t Y_DicomDecodeNative(HDICOMDS hDS) try {
    // DecodeNative takes a reference to the data set, so the handle must be tested before it is
    // dereferenced here.
    return hDS ? DicomPixel::DecodeNative(*hDS) : DICOM_ERROR_PARAMETER;
} YX_CATCH(DICOM_ERROR_MEMORY)
