// What the clean-up operations of 1-bit pages share: which bit is black,
// the pixel roles chosen once per call, the muted fills, region records
// built row by row, and the two forms of the single region handed back.
#pragma once

#include "imgproc_internal.h"

#include <yx/yxdisplay.h>

#include <cstdint>
#include <vector>

namespace yx::imgproc {

// 1: a clear bit is black; 2: a set bit is black; 0: not black and white.
int DocCleanPolarity(struct_YORL_Bitmap *pBitmap);

// Callback answers.
constexpr int DOCCLEAN_REMOVE = 1;
constexpr int DOCCLEAN_KEEP = 2;

// Shared flag bits of the option records.
constexpr uint32_t DC_USE_DPI = 0x0001;
constexpr uint32_t DC_SINGLE_REGION = 0x0002;
constexpr uint32_t DC_YORL_REGION = 0x0004;
constexpr uint32_t DC_CALLBACK_REGION = 0x0008;
constexpr uint32_t DC_IMAGE_UNCHANGED = 0x0010;
constexpr uint32_t DC_USE_SIZE = 0x0020;
constexpr uint32_t DC_DIAGONALS = 0x1000;

// The pixel roles of a 1-bit bitmap in plain rows, chosen once from its
// polarity and whether it has a region. Positions are stored ones.
class PixelRoles {
public:
    PixelRoles() = default;
    PixelRoles(struct_YORL_Bitmap *b, int nPolarity);
    // black: polarity 1 reads positions outside (the bitmap or its region) as black
    bool IsObject(int nRow, int nCol) const {
        if (!In(nRow, nCol)) return bClearIsBlack;
        return Bit(nRow, nCol) != bClearIsBlack;
    }
    bool IsBackground(int nRow, int nCol) const { return !IsObject(nRow, nCol); }
    void Erase(int nRow, int nCol) { Write(nRow, nCol, bClearIsBlack); }
    void PaintBlack(int nRow, int nCol) { Write(nRow, nCol, !bClearIsBlack); }
    void Invert(int nRow, int nCol) {
        if (In(nRow, nCol)) Row(nRow)[nCol >> 3] ^= uint8_t(0x80 >> (nCol & 7));
    }
    bool In(int nRow, int nCol) const;
    bool Bit(int nRow, int nCol) const { return (Row(nRow)[nCol >> 3] >> (7 - (nCol & 7))) & 1; }
    uint8_t *Row(int nRow) const { return pData + size_t(nRow) * size_t(nStride); }
    bool ClearIsBlack() const { return bClearIsBlack; }
    struct_YORL_Bitmap *Bitmap() const { return b; }

private:
    void Write(int nRow, int nCol, bool bSet) {
        if (bRegion && !In(nRow, nCol)) return;
        uint8_t &v = Row(nRow)[nCol >> 3];
        const uint8_t m = uint8_t(0x80 >> (nCol & 7));
        v = bSet ? uint8_t(v | m) : uint8_t(v & ~m);
    }
    struct_YORL_Bitmap *b = nullptr;
    uint8_t *pData = nullptr;
    int nStride = 0, W = 0, H = 0;
    bool bClearIsBlack = false, bRegion = false;
};

// Locks a 1-bit bitmap in plain rows for direct access (switching a
// compressed one to plain rows first) and unlocks it when done.
class PlainRows {
public:
    int Open(struct_YORL_Bitmap *b);
    ~PlainRows();

private:
    struct_YORL_Bitmap *b = nullptr;
    int nLock = 0;
};

// The thread's status callback muted for the life of the object.
class MutedProgress {
public:
    MutedProgress();
    ~MutedProgress();

private:
    STATUSCALLBACK pfnSaved = nullptr;
    void *pSaved = nullptr;
};
int MutedWhiteFill(struct_YORL_Bitmap *pBitmap);

// ---- region records ---------------------------------------------------------
struct Run {
    int nRow, nStart, nEnd;  // [start, end)
};

// Builds a YorlRgn record row by row (rows in ascending order).
class RgnBuilder {
public:
    RgnBuilder() = default;
    RgnBuilder(const RgnBuilder &) = delete;
    RgnBuilder &operator=(const RgnBuilder &) = delete;
    ~RgnBuilder();
    // nTop..nBottom: the rows that may hold pairs; nWidth sizes the steps.
    int Begin(int nTop, int nBottom, int nWidth);
    // Pairs of one row, ascending; a row may be added once.
    int Add(int nRow, int nStart, int nEnd);
    // The record (owned by the caller), or null on failure.
    YorlRgn *Finish(int *pnStatus);

private:
    int CloseRow();
    YorlRgn *r = nullptr;
    int nTop = 0, nBottom = 0, nCurrent = -1, nRowFirst = 0;
    uint32_t uUsed = 0, uCapacity = 0, uStep = 0;
    int nFirstRow = -1, nLastRow = -1, nLeft = 0, nRight = 0;
    bool bFailed = false;
};

int RgnFromGdiRegion(HRGN hRgn, YorlRgn **ppOut);
int RgnSubtract(YorlRgn **ppOut, const YorlRgn *a, const YorlRgn *b);
// Runs sorted by row; counts the run pixels the roles call white and black.
int RgnFromRuns(YorlRgn **ppOut, const std::vector<Run> &runs, int nWidth, const PixelRoles *pRoles,
                int *pnWhite, int *pnBlack);

// A new GDI region of a record's pairs (null when it cannot be made).
HRGN GdiRegionFromRgn(struct_YORL_Bitmap *pBitmap, YorlRgn *r);

// Hands a single region back: as the region of a handle copy of the bitmap
// in *pOut (record-region flag), or as a GDI region in *phRgn. Takes the
// record over in every case.
void HandRecordToCopy(struct_YORL_Bitmap *pBitmap, YorlRgn *pRgn, struct_YORL_Bitmap *pOut);

// The single region at the end of a clean-up: as a record on pOut when the
// caller asked for the record form, else the handle itself (returned). When
// not wanted, or after a failure, the handle is deleted and null returned.
HRGN HandOutSingleRegion(bool bWanted, bool bRecordForm, HRGN hSingle, struct_YORL_Bitmap *pBitmap,
                         struct_YORL_Bitmap *pOut);

// Fills a 1-bit mask (white 0, black 1) for marking.
int MakeMarkMask(struct_YORL_Bitmap *pMask, int nWidth, int nHeight);

} // namespace yx::imgproc
