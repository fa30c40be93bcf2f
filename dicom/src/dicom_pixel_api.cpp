// The pixel-data functions of the C interface: each forwards to the data
// set's method with its arguments and result unchanged.
#include "dicom_pixel.h"

YX_API uint32_t Y_DicomGetCountImage(HDICOMDS hDS, DICOMELEMENT *pElement) {
    return hDS ? hDS->GetCountImage(pElement) : 0;
}

YX_API uint16_t Y_DicomGetInfoImage(HDICOMDS hDS, DICOMELEMENT *pElement, DICOMIMAGE *pInfo, uint32_t nIndex) {
    return hDS ? hDS->GetInfoImage(pElement, pInfo, nIndex) : DICOM_ERROR_PARAMETER;
}

YX_API uint16_t Y_DicomGetImage(HDICOMDS hDS, DICOMELEMENT *pElement, struct_YORL_Bitmap *pBitmap, uint32_t nIndex,
                                int nBitsPerPixel, int nOrder, FILEREADCALLBACK pfnCallback, void *pUserData) {
    return hDS ? hDS->GetImage(pElement, pBitmap, nIndex, nBitsPerPixel, nOrder, pfnCallback, pUserData)
               : DICOM_ERROR_PARAMETER;
}

YX_API uint16_t Y_DicomGetImageList(HDICOMDS hDS, DICOMELEMENT *pElement, HBITMAPLIST hList, uint32_t nIndex,
                                    uint32_t nCount, int nBitsPerPixel, int nOrder) {
    return hDS ? hDS->GetImageList(pElement, hList, nIndex, nCount, nBitsPerPixel, nOrder) : DICOM_ERROR_PARAMETER;
}

YX_API uint16_t Y_DicomInsertImage(HDICOMDS hDS, DICOMELEMENT *pElement, struct_YORL_Bitmap *pBitmap, uint32_t nIndex,
                                   uint16_t nCompression, uint16_t nPhotometric, int nBitsPerPixel, int nQFactor,
                                   FILESAVECALLBACK pfnCallback, void *pUserData) {
    return hDS ? hDS->InsertImage(pElement, pBitmap, nIndex, nCompression, nPhotometric, nBitsPerPixel, nQFactor,
                                  pfnCallback, pUserData)
               : DICOM_ERROR_PARAMETER;
}

YX_API uint16_t Y_DicomInsertImageList(HDICOMDS hDS, DICOMELEMENT *pElement, HBITMAPLIST hList, uint32_t nIndex,
                                       uint16_t nCompression, uint16_t nPhotometric, int nBitsPerPixel, int nQFactor) {
    return hDS ? hDS->InsertImageList(pElement, hList, nIndex, nCompression, nPhotometric, nBitsPerPixel, nQFactor)
               : DICOM_ERROR_PARAMETER;
}

YX_API uint16_t Y_DicomSetImage(HDICOMDS hDS, DICOMELEMENT *pElement, struct_YORL_Bitmap *pBitmap,
                                uint16_t nCompression, uint16_t nPhotometric, int nBitsPerPixel, int nQFactor,
                                FILESAVECALLBACK pfnCallback, void *pUserData) {
    return hDS ? hDS->SetImage(pElement, pBitmap, nCompression, nPhotometric, nBitsPerPixel, nQFactor, pfnCallback,
                               pUserData)
               : DICOM_ERROR_PARAMETER;
}

YX_API uint16_t Y_DicomSetImageList(HDICOMDS hDS, DICOMELEMENT *pElement, HBITMAPLIST hList, uint16_t nCompression,
                                    uint16_t nPhotometric, int nBitsPerPixel, int nQFactor) {
    return hDS ? hDS->SetImageList(pElement, hList, nCompression, nPhotometric, nBitsPerPixel, nQFactor)
               : DICOM_ERROR_PARAMETER;
}

YX_API uint16_t Y_DicomDeleteImage(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount) {
    return hDS ? hDS->DeleteImage(pElement, nIndex, nCount) : DICOM_ERROR_PARAMETER;
}

YX_API uint16_t Y_DicomDecodeNative(HDICOMDS hDS) {
    return hDS ? DicomPixel::DecodeNative(*hDS) : DICOM_ERROR_PARAMETER;
}
