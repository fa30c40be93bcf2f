// Region records inside the display library: row access, the row writer,
// set operations, clipping, transforms and the attach step.
#pragma once

#include <yx/yxdisplay.h>

#include <cstdint>

namespace yx::disp {

constexpr int kOk = YX_OK;
constexpr int kNoMemory = YX_ERR_NO_MEMORY;
constexpr int kNoBitmap = YX_ERR_BITMAP;
constexpr int kBadArg = YX_ERR_PARAMETER;

inline int RowCount(const YorlRgn *r) { return static_cast<int>(r->uRowTableSize / sizeof(YorlRgnRow)); }
// The x values of row y (absolute); null with count 0 outside the rows.
inline const int32_t *RowValues(const YorlRgn *r, int y, int *pnCount) {
    const int64_t i = static_cast<int64_t>(y) - r->rcBounds.top; // y may be any row a caller names
    if (!r->pRows || i < 0 || i >= RowCount(r) || r->pRows[i].nCount == 0) {
        *pnCount = 0;
        return nullptr;
    }
    *pnCount = r->pRows[i].nCount;
    return reinterpret_cast<const int32_t *>(reinterpret_cast<const char *>(r->pSegments) + r->pRows[i].nOffset);
}
inline int32_t *RowValuesMutable(YorlRgn *r, int i) {
    return reinterpret_cast<int32_t *>(reinterpret_cast<char *>(r->pSegments) + r->pRows[i].nOffset);
}

// Builds a record top-down over a rectangle, one row at a time.
class RowWriter {
public:
    RowWriter() = default;
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;
    ~RowWriter();
    int Start(const RECT &r);
    // Appends [s, e) to the current row; pairs come in x order.
    void Add(int32_t s, int32_t e) {
        int32_t *p = reinterpret_cast<int32_t *>(reinterpret_cast<char *>(rgn_->pSegments) + rgn_->uSegmentSize) + count_;
        p[0] = s;
        p[1] = e;
        count_ += 2;
    }
    // Appends [s, e) joining it to the row's last pair when they touch.
    void AddMerged(int32_t s, int32_t e);
    int RowCountSoFar() const { return count_; }
    int FinishRow();
    // Skips rows (all empty) up to row y.
    int SkipTo(int y);
    int CurrentRow() const { return row_; }
    // Hands over the finished record (the writer no longer owns it).
    int Finish(YorlRgn **ppOut);
    // Largest x count one row may hold.
    uint32_t MaxRowValues() const { return maxValues_; }

private:
    YorlRgn *rgn_ = nullptr;
    RECT r_{};
    int row_ = 0;
    int count_ = 0;
    bool any_ = false;
    uint32_t capacity_ = 0, rowBytes_ = 0, step_ = 0, maxValues_ = 0;
};

YorlRgn *NewEmptyRgn();
void ReleaseRgn(YorlRgn *r);       // Y_DeleteYorlRgn, null allowed
void DropCaches(YorlRgn *r);        // cached handle, frame and fill masks
void EmptyRgn(YorlRgn *r);          // tables freed, bounds (0,0,0,0), caches dropped
void MoveContents(YorlRgn *dst, YorlRgn *src); // dst keeps its address; src freed
int RectRgn(const RECT &rc, YorlRgn **ppOut);

int RgnIntersect(YorlRgn **ppOut, const YorlRgn *a, const YorlRgn *b);
int RgnUnion(YorlRgn **ppOut, const YorlRgn *a, const YorlRgn *b);
int RgnSubtract(YorlRgn **ppOut, const YorlRgn *a, const YorlRgn *b);
int RgnClip(YorlRgn *r, const RECT &rc);

int RgnOffset(YorlRgn *r, int dx, int dy);
int RgnFlipRows(YorlRgn *r, int h);
int RgnScale(YorlRgn *r, int xn, int xd, int yn, int yd);
int RgnRotateQuarter(YorlRgn *r, int sw, int sh, int dw, int dh, int angle);

int CheckXForm(const RGNXFORM *x);
int XFormToBitmap(struct_YORL_Bitmap *b, const RGNXFORM *x, YorlRgn *r);
int RectToDisplay(struct_YORL_Bitmap *b, const RGNXFORM *x, RECT *rc);
int RgnToDisplay(struct_YORL_Bitmap *b, const RGNXFORM *x, YorlRgn *r);
// The rectangle of caller coordinates whose pixels can land inside the
// bitmap through the transform (a little larger, never smaller).
RECT CallerReach(struct_YORL_Bitmap *b, const RGNXFORM *x);

int RgnAttach(struct_YORL_Bitmap *b, RGNXFORM *x, YorlRgn *r, int mode);
int RgnRectangle(struct_YORL_Bitmap *b, RGNXFORM *x, const RECT *rc, int mode);
int RgnFromColor(struct_YORL_Bitmap *b, COLORREF cr, int mode);

// Geometry slots.
int RgnMirror(struct_YORL_Bitmap *b);
int RgnCopyOffset(struct_YORL_Bitmap *d, struct_YORL_Bitmap *s, int dx, int dy);
int RgnScaleTo(struct_YORL_Bitmap *b, int nw, int nh);
int RgnFlipVertical(struct_YORL_Bitmap *b);
int RgnRotate(struct_YORL_Bitmap *b, int sw, int sh, int angle);
int RgnShear(struct_YORL_Bitmap *b, int angle);

// Building a record from a GDI region over its box, rows within 'limit'.
int ScanGdiRegion(HRGN h, const RECT &limit, YorlRgn **ppOut);

HRGN RgnBuildHandle(struct_YORL_Bitmap *b, const YorlRgn *r, const RGNXFORM *x);

uint32_t RgbToHsv(int R, int G, int B);
void HsvToRgb(int H, int S, int V, int *R, int *G, int *B);

// Frame brushes made at start-up (region painting).
HBRUSH FrameBrush(int type);
UINT RegionClipboardFormat();

} // namespace yx::disp
