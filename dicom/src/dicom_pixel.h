// Pixel data: the working description of one frame and the helpers that the
// frame model, the decoder, the encoder and the file plug-in share.
#pragma once

#include "dicom_classes.h"

#include <cstdint>

struct IMAGEINFO {
    uint32_t nSamplesPerPixel;
    char szPhotometric[32];
    uint32_t nPhotometric;
    uint32_t nRows;
    uint32_t nColumns;
    uint32_t nBitsAllocated;
    uint32_t nBitsStored;
    uint32_t nHighBit;
    uint32_t nPixelRepresentation;
    uint32_t nPlanarConfiguration;
    uint32_t nResolutionX, nResolutionY;
    uint32_t nSmallest, bSmallest;
    uint32_t nLargest, bLargest;
    uint32_t nRedEntries, nRedFirst, nRedBits;
    uint16_t *pRed;
    uint32_t nGreenEntries, nGreenFirst, nGreenBits;
    uint16_t *pGreen;
    uint32_t nBlueEntries, nBlueFirst, nBlueBits;
    uint16_t *pBlue;
    uint32_t nPaletteEntries;
    uint32_t nPaletteFirst;
    uint32_t nBitsPerPixel;
    uint32_t nViewPerspective;
    uint32_t nCompression;
    uint32_t bGray;
    uint32_t nOrder;
    uint32_t nFrames;
    uint64_t nFrameSize;   // bytes of one native frame
    uint64_t nFrameOffset; // of the frame inside a native value
    DICOMELEMENT *pFrame;  // the element or item that holds the frame
};

namespace dicpix {
using ::kItem;
constexpr uint32_t kPixelData = 0x7FE00010u;
constexpr uint32_t kSamples = 0x00280002u;
constexpr uint32_t kPhotometric = 0x00280004u;
constexpr uint32_t kPlanar = 0x00280006u;
constexpr uint32_t kNumberOfFrames = 0x00280008u;
constexpr uint32_t kRows = 0x00280010u;
constexpr uint32_t kColumns = 0x00280011u;
constexpr uint32_t kPixelSpacing = 0x00280030u;
constexpr uint32_t kBitsAllocated = 0x00280100u;
constexpr uint32_t kBitsStored = 0x00280101u;
constexpr uint32_t kHighBit = 0x00280102u;
constexpr uint32_t kPixelRepresentation = 0x00280103u;
constexpr uint32_t kSmallestValid = 0x00280104u;
constexpr uint32_t kLargestValid = 0x00280105u;
constexpr uint32_t kSmallestImage = 0x00280106u;
constexpr uint32_t kLargestImage = 0x00280107u;
constexpr uint32_t kWindowCenter = 0x00281050u;
constexpr uint32_t kWindowWidth = 0x00281051u;
constexpr uint32_t kRescaleIntercept = 0x00281052u;
constexpr uint32_t kRescaleSlope = 0x00281053u;
constexpr uint32_t kPaletteUID = 0x00281199u;
constexpr uint32_t kRedDescriptor = 0x00281101u;
constexpr uint32_t kRedData = 0x00281201u;
constexpr uint32_t kManufacturer = 0x00080070u;
constexpr uint32_t kSliceVector = 0x00540080u;
constexpr uint32_t kTimeSlotVector = 0x00540070u;

inline bool IsPixelData(const DICOMELEMENT *e) { return e && e->nTag == kPixelData; }
inline bool IsNode(const DICOMELEMENT *e) { return e->nLength == ELEMENT_LENGTH_MAX; }
// The compression code when the frames of that code are decoded here.
inline bool Decodable(uint32_t c) { return c <= DICOM_IMAGE_COMPRESSION_JPEG_LOSSY; }
} // namespace dicpix

// The private members of the data set that the pixel-data files share.
struct DicomPixel {
    static uint16_t GetInfoImage(YDicomDS &ds, DICOMELEMENT *e, IMAGEINFO *p, uint32_t nIndex, int bPalette);
    static void FreeInfoImage(IMAGEINFO *p);
    static uint16_t RefreshImage(YDicomDS &ds, DICOMELEMENT *e);
    // deletes one frame; *pbGone tells whether the element went with it
    static uint16_t DeleteImage(YDicomDS &ds, DICOMELEMENT *e, uint32_t nIndex, bool *pbGone);
    // the Pixel Data element that holds global frame nIndex, and the index inside it
    static DICOMELEMENT *Locate(YDicomDS &ds, uint32_t nIndex, uint32_t *pnLocal);
    // whether some frame of the element (at least one) cannot be described
    static bool ImageFaults(YDicomDS &ds, DICOMELEMENT *e);
    static DICOMELEMENT *FirstPixel(YDicomDS &ds);
    static DICOMELEMENT *NextPixel(YDicomDS &ds, DICOMELEMENT *e);
    static uint16_t LoadImage(YDicomDS &ds, DICOMELEMENT *e, struct_YORL_Bitmap *pBitmap, uint32_t nIndex,
                              FILEREADCALLBACK pfn, void *pUser);
    static uint16_t SaveImage(YDicomDS &ds, DICOMELEMENT *e, struct_YORL_Bitmap *pBitmap, uint32_t nIndex,
                              uint32_t nCompression, uint32_t nPhotometric, int nBits, int nQuality,
                              FILESAVECALLBACK pfn, void *pUser);
    // run-length and lossless JPEG frames to native explicit little endian,
    // every other element kept; lossy or unknown frames are refused
    static uint16_t DecodeNative(YDicomDS &ds);
    static void SetInfoImage(YDicomDS &ds, DICOMELEMENT *pLevel, IMAGEINFO *p, struct_YORL_Bitmap *pBitmap,
                             uint32_t nPhotometric, int bWrite);
    static DICOMLINK *TreeFirst(YDicomDS &ds) { return ds.m_Tree.m_pFirst; }
    static DICOMLINK *TreeNext(YDicomDS &ds, DICOMLINK *l) { return ds.m_Tree.GetNext(l, 0); }
};
