// What the operations of the image-processing library share: the per-thread
// record, the region queries, progress arithmetic and the row engine.
#pragma once

#include <yx/yximgproc.h>

#include <cstdint>
#include <memory>

namespace yx::imgproc {

// ---- per-thread record ------------------------------------------------------
struct YorlImgProcThreadData {
    uint32_t uNoiseState;
};
// The calling thread's record, made on first need; the shared fallback when
// it cannot be made.
YorlImgProcThreadData *GetImgProcThreadData();

// ---- region queries ----------------------------------------------------------
// A bitmap without region answers the whole bitmap.
bool HasRgn(struct_YORL_Bitmap *pBitmap);
int RgnBounds(struct_YORL_Bitmap *pBitmap, RECT *pRect);
int RgnArea(struct_YORL_Bitmap *pBitmap, uint32_t *puCount);
int RgnSegmentsMax(struct_YORL_Bitmap *pBitmap, uint32_t *puMax);
int RgnSegments(struct_YORL_Bitmap *pBitmap, int nRow, int32_t *pSegments, uint32_t *puCount);

// ---- progress ------------------------------------------------------------------
struct Progress {
    STATUSCALLBACK pfnCallback = nullptr;
    void *pUserData = nullptr;
    uint32_t uPercent = 0;
    uint32_t uAccumulator = 0;
    uint32_t uStep = 0;
    uint32_t uRemainderStep = 0;
    uint32_t uDivisor = 1;
    int nLast = 1;

    // Reports the first percent; the status callback is the calling thread's.
    int Start(uint32_t uFirst, uint32_t uLastPercent, uint32_t uRows);
    int Step();
    int Report();
};
// Reports 0 and then 100.
int ReportProgressOnce();

// ---- row engine -------------------------------------------------------------
constexpr uint32_t ROWENGINE_COLOR = 0x01;
constexpr uint32_t ROWENGINE_FULLBITMAP = 0x02;
constexpr uint32_t ROWENGINE_RAWGRAY = 0x08;
constexpr uint32_t ROWENGINE_GRAY8 = 0x10;
constexpr uint32_t ROWENGINE_NO48 = 0x20;

constexpr int ENGINE_NOTHING_TO_DO = 2;

struct YorlRowEngineState {
    bool bDither;
    bool bConvert;
    int nFormat;  // 0, 16, 24 or 48
    int nSrcBpp;  // 0 for an 8-bit gray bitmap whose bytes are levels already
    struct_YORL_Bitmap *pBitmap;
    struct_YORL_Bitmap dither;
    RGBQUAD palette[256];
    uint32_t uBufferSize;
    int nLock;
    Progress progress;
    RECT rc;
    int nAlignedLeft;
    int nWidth;
    int nBytes;
    int nRows;
    int32_t *pOwnSegments;
    int nGrayBits;
    uint32_t uGrayMask;
    int nGrayShift;
    uint32_t uReadFlags;
    uint32_t uWriteFlags;
    int nWorkOrder;
    bool bHasPalette;  // palette holds the bitmap's entries
};

int RowEngineBegin(struct_YORL_Bitmap *pBitmap, YorlRowEngineState **ppState, uint32_t uFlags);
int RowEngineReadRow(YorlRowEngineState *s, uint8_t *pBuffer, int nRow, int32_t *pSegments, uint32_t *puCount);
int RowEngineReadGrayRow(YorlRowEngineState *s, uint8_t *pBuffer, int nRow, int32_t *pSegments,
                         uint32_t *puCount);
int RowEngineWriteRow(YorlRowEngineState *s, uint8_t *pBuffer, int nRow, const int32_t *pSegments,
                      uint32_t uCount);
int RowEngineStartProgress(YorlRowEngineState *s, uint32_t uFirst, uint32_t uLast);
int RowEngineStartProgressFull(YorlRowEngineState *s);
int RowEngineStepProgress(YorlRowEngineState *s);
int RowEngineGetRect(YorlRowEngineState *s, RECT *pRect);
uint32_t RowEngineBufferSize(YorlRowEngineState *s);
uint8_t *RowEngineAllocRow(YorlRowEngineState *s);
int32_t *RowEngineAllocSegments(YorlRowEngineState *s);
int RowEngineChannels(YorlRowEngineState *s);
int RowEngineBitsPerChannel(YorlRowEngineState *s);
int RowEngineEnd(YorlRowEngineState *s);
void RowEngineFree(void *p);

// The left edge rounded down to a byte boundary of the depth.
int AlignLeft(int nLeft, int nBitsPerPixel);

// A valid bitmap: not null, allocated.
inline bool IsValid(const struct_YORL_Bitmap *b) { return b && (b->uFlags & BITMAP_ALLOCATED); }

// Reads all colour entries of a bitmap of 8 or fewer bits; false when the
// palette is missing or short.
bool ReadPalette(const struct_YORL_Bitmap *b, RGBQUAD *pPalette);

// Intensity of a colour: (5 green + 2 red + blue + 4) / 8.
inline uint32_t Intensity(uint32_t r, uint32_t g, uint32_t b) { return (5 * g + 2 * r + b + 4) / 8; }

inline void DeletePalette(HPALETTE h) {
    if (h) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
}

// ---- table engine --------------------------------------------------------------
int ApplyIntensityTable(struct_YORL_Bitmap *pBitmap, const uint8_t *pTable, uint32_t uChannel, uint32_t uFirst,
                        uint32_t uLast);
int GatherHistogram(struct_YORL_Bitmap *pBitmap, uint32_t *puHistogram, uint32_t uChannel, uint32_t uFirst,
                    uint32_t uLast);

// Where the bin (the gray level, for CHANNEL_MASTER) of every raw value of a
// bitmap lies: by index for palettes, by value for 12- and 16-bit pixels,
// by the bytes of the pixel otherwise.
struct BinPlan {
    int nKind = 0;  // 0 indexed, 1 one bit, 2 by value, 4 colour bytes
    std::unique_ptr<uint32_t[]> pBins;
    int nPixelBytes = 0;
    bool bWide = false;
    int nByte = -1;  // a component's byte, -1 the intensity
    int nBlue = 0;   // the byte of blue
};
int MakeBinPlan(struct_YORL_Bitmap *b, uint32_t uChannel, BinPlan &plan);
// A raw row of nWidth pixels from column 0 as levels of the plan's master channel.
void PlanRowToLevels(const BinPlan &plan, const uint8_t *pRaw, int nWidth, int nBitsPerPixel, uint8_t *pOut);

// ---- the colour model of the display library ----------------------------------
uint32_t RgbToHsv(COLORREF cr);
COLORREF HsvToRgb(uint32_t hsv);

// ---- 1-bit pages a machine word at a time --------------------------------------
// The 3 x 3 median (bilevel_median.cpp); kNotBilevel leaves it to the row engine.
constexpr int kNotBilevel = 0x7FFF;
int BilevelMedian3(struct_YORL_Bitmap *pBitmap);

} // namespace yx::imgproc
