// The process object: every operation takes a Raster's bitmap through its
// hand-over block, runs one library call on it in place between the begin
// and end of progress (with a backup for undoing a cancel), and tells the
// Raster what changed. The tables the operations read and fill, the
// colour planes, and the clean-up results live here between calls.
#include "process.h"

#include "convert.h"
#include "export_guard.h"
#include "handover.h"
#include "process_ops.h"
#include "scale.h"
#include "spare.h"
#include "status.h"
#include "viewlink.h"

#include <yx/yxdisplay.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

YX_EXTERN_C YX_EXPORT int SetDisplayDispatch(void);

// Hidden names of the exports: the library is handed this server's own
// functions even where another server exports the same names.
extern "C" {
int ProcStatusCallBack(int, void *) __attribute__((alias("StatusCallBack"), visibility("hidden")));
int ProcColorResCallBack(struct_YORL_Bitmap *, uint8_t *, uint32_t, void *)
    __attribute__((alias("ColorResCallBack"), visibility("hidden")));
int ProcPicturizeCallBack(struct_YORL_Bitmap *, int, int, void *)
    __attribute__((alias("PicturizeCallBack"), visibility("hidden")));
int ProcSmoothCallBack(uint32_t, int, int, int, uint32_t, void *)
    __attribute__((alias("SmoothCallBack"), visibility("hidden")));
int ProcLineRemoveCallBack(HRGN, int, int, int, void *) __attribute__((alias("LineRemoveCallBack"), visibility("hidden")));
int ProcBorderRemoveCallBack(HRGN, uint32_t, RECT *, void *)
    __attribute__((alias("BorderRemoveCallBack"), visibility("hidden")));
int ProcInvertedTextCallBack(HRGN, RECT *, int, int, void *)
    __attribute__((alias("InvertedTextCallBack"), visibility("hidden")));
int ProcDotRemoveCallBack(HRGN, RECT *, int, int, void *) __attribute__((alias("DotRemoveCallBack"), visibility("hidden")));
int ProcHolePunchRemoveCallBack(HRGN, RECT *, int, int, int, int, void *)
    __attribute__((alias("HolePunchRemoveCallBack"), visibility("hidden")));
}

namespace yxproc {
namespace {

using yxcom::Axis;

VARIANT_BOOL Bool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }
template <class T> LONG LongOf(T h) { return static_cast<LONG>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h))); }
template <class T> T HandleOf(LONG v) { return reinterpret_cast<T>(static_cast<uintptr_t>(static_cast<uint32_t>(v))); }

bool Turned(const struct_YORL_Bitmap *b) { return yxcom::TurnedPerspective(b->nViewPerspective); }
LONG ShownWidth(const struct_YORL_Bitmap *b) { return Turned(b) ? b->nHeight : b->nWidth; }
LONG ShownHeight(const struct_YORL_Bitmap *b) { return Turned(b) ? b->nWidth : b->nHeight; }

// The change-information record the Raster keeps: 44 bytes, little-endian.
struct ChangeInfo {
    uint8_t bytes[44] = {};
    void Put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void PutDouble(size_t at, double d) {
        uint64_t v;
        std::memcpy(&v, &d, sizeof v);
        for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    // kinds 1 and 5: the centre of the displayed bitmap and the angle
    static ChangeInfo Turn(const struct_YORL_Bitmap *b, int32_t angle) {
        ChangeInfo c;
        c.PutDouble(8, ShownWidth(b) / 2.0);
        c.PutDouble(16, ShownHeight(b) / 2.0);
        c.Put32(24, static_cast<uint32_t>(angle));
        return c;
    }
    // kind 2: old and new sizes in pixels
    static ChangeInfo Sized(LONG ow, LONG oh, LONG nw, LONG nh) {
        ChangeInfo c;
        c.Put32(28, static_cast<uint32_t>(ow));
        c.Put32(32, static_cast<uint32_t>(oh));
        c.Put32(36, static_cast<uint32_t>(nw));
        c.Put32(40, static_cast<uint32_t>(nh));
        return c;
    }
};

// A Raster's interface held for one operation.
struct RasterRef {
    IYorlRaster *p = nullptr;
    RasterRef() = default;
    RasterRef(const RasterRef &) = delete;
    RasterRef &operator=(const RasterRef &) = delete;
    ~RasterRef() {
        if (p) p->Release();
    }
    bool Take(IDispatch *d) {
        return d && SUCCEEDED(d->QueryInterface(IID_IYorlRaster, reinterpret_cast<void **>(&p))) && p;
    }
};

// A Raster's bitmap taken for one operation: its block stays locked until
// the operation ends, and the interface goes after the block is unlocked.
struct Taken {
    RasterRef raster;
    yxcom::HandOverView view;
    struct_YORL_Bitmap *bitmap = nullptr;
};

// The colour planes: each a bare bitmap record in global memory, known to
// the hand-over table only while it holds a bitmap.
struct Plane {
    HGLOBAL mem = nullptr;
    struct_YORL_Bitmap *bitmap = nullptr;
    bool known = false;
    bool Holds() const { return bitmap && (bitmap->uFlags & 1); }
    void Free() {
        if (known) YxHandOverForget(mem);
        known = false;
        if (bitmap) {
            if (bitmap->uFlags & 1) Y_FreeBitmap(bitmap);
            Y_InitBitmap(bitmap, 0, 0, 0);
        }
    }
    void Publish() {
        if (Holds() && !known) {
            YxHandOverRecord(mem, YXHANDOVER_RECORD);
            known = true;
        }
    }
};

class RasterProcess final : public YxComDispatchImpl<IYorlRasterProcess>,
                            public YxComObjectRoot,
                            public YxComPointContainer,
                            public YxComClassInfo,
                            public ISupportErrorInfo {
public:
    static constexpr bool kAggregatable = true;

    explicit RasterProcess(IUnknown *outer)
        : YxComObjectRoot(outer), YxComClassInfo(&YxComCoClass_YorlRasterProcess),
          m_events(this, DIID__YorlRasterProcessEvents) {
        SetPoints({&m_events});
        for (Plane &p : m_planes) {
            p.mem = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
            if (p.mem) p.bitmap = static_cast<struct_YORL_Bitmap *>(GlobalLock(p.mem));
        }
        m_scale.scaleMode = yxcom::kScalePixel;
        // the region-aware operations need the display's region table in the kernel
        SetDisplayDispatch();
        SpareUserBegins();
    }
    ~RasterProcess() override {
        m_events.UnadviseAll();
        for (Plane &p : m_planes) {
            p.Free();
            if (p.mem) {
                GlobalUnlock(p.mem);
                GlobalFree(p.mem);
            }
        }
        DropBackup();
        SpareUserEnds();
        // the holder never owns image data: only a region left in it
        if (m_holder.pRgn) Y_FreeBitmapRgn(&m_holder);
        if (m_docCleanRgn) DeleteObject(reinterpret_cast<HGDIOBJ>(m_docCleanRgn));
    }
    YX_COM_IUNKNOWN

    HRESULT InterfaceSupportsErrorInfo(const IID &iid) override {
        return iid == IID_IYorlRasterProcess ? S_OK : S_FALSE;
    }

    // ---- callbacks -----------------------------------------------------------------------
    int Status(int percent) {
        {
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            _YorlRasterProcessEventsFire::ProgressStatus(m_events, static_cast<SHORT>(percent));
        }
        return m_progress ? 1 : -100;
    }
    int ColorResRows(struct_YORL_Bitmap *b, uint32_t rows) {
        m_rows += rows;
        const int height = b && b->nHeight > 0 ? b->nHeight : 1;
        const int percent = MulDiv(static_cast<int>(std::min<uint32_t>(m_rows, INT32_MAX)), 100, height);
        if (percent == m_lastPercent) return 1;
        m_lastPercent = percent;
        return Status(percent);
    }
    int PicturizeCell(struct_YORL_Bitmap *cell, int x, int y) {
        if (!m_view) return 1;
        // the cell crosses as a token that names it only during the call
        const LONG token = YxComPointerToken(yxcom::kTokenBitmap, cell);
        // as a script calls it: the answer is the call's result, not an argument
        VARIANT args[3], answer;
        for (VARIANT &v : args) VariantInit(&v);
        VariantInit(&answer);
        args[2].vt = VT_I4, args[2].lVal = token;
        args[1].vt = VT_I4, args[1].lVal = x;
        args[0].vt = VT_I4, args[0].lVal = y;
        DISPPARAMS dp{args, nullptr, 3, 0};
        m_view->Invoke(yxcom::kDispidPicturizeCallBack, IID_NULL, 0, DISPATCH_METHOD, &dp, &answer, nullptr, nullptr);
        VariantClear(&answer);
        YxComPointerRevoke(token);
        return 1;
    }
    LONG DocCleanAnswer() const { return m_docCleanSuccess; }
    // Bounding rectangles of the clean-up events in the Raster's units.
    void Bounds(const RECT *rc, FLOAT out[4]) const {
        const RECT r = rc ? *rc : RECT{0, 0, 0, 0};
        out[0] = yxcom::PixelsToScaleLeft(m_scale, r.left);
        out[1] = yxcom::PixelsToScaleTop(m_scale, r.top);
        out[2] = yxcom::PixelsToScaleWidth(m_scale, YxSatSub(r.right, r.left));
        const LONG h = YxSatSub(r.bottom, r.top);
        out[3] = yxcom::PixelsToScaleHeight(m_scale, h < 0 ? (h == INT32_MIN ? INT32_MAX : -h) : h);
    }
    FLOAT Row(LONG px) const { return yxcom::PixelsToScaleTop(m_scale, px); }
    FLOAT Col(LONG px) const { return yxcom::PixelsToScaleLeft(m_scale, px); }
    FLOAT Length(LONG px) const { return yxcom::PixelsToScaleWidth(m_scale, px); }
    template <class F> void Fire(F &&f) {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        f(m_events);
    }

    // ---- properties ----------------------------------------------------------------------
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override { return Get(p, Bool(m_methodErrors != 0)); }
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override { return m_methodErrors = v, S_OK; }
    HRESULT get_EnableProgressEvent(VARIANT_BOOL *p) override { return Get(p, Bool(m_progress != 0)); }
    HRESULT put_EnableProgressEvent(VARIANT_BOOL v) override { return m_progress = v, S_OK; }
    HRESULT get_EnableDocCleanEvents(VARIANT_BOOL *p) override { return Get(p, Bool(m_docCleanEvents != 0)); }
    HRESULT put_EnableDocCleanEvents(VARIANT_BOOL v) override { return m_docCleanEvents = v, S_OK; }
    HRESULT get_DocCleanSuccess(DocCleanEventReturnType *p) override {
        return Get(p, static_cast<DocCleanEventReturnType>(m_docCleanSuccess.load()));
    }
    HRESULT put_DocCleanSuccess(DocCleanEventReturnType v) override { return m_docCleanSuccess = v, S_OK; }

    HRESULT get_RemapTable(SHORT i, SHORT *p) override { return GetEntry(m_remap, i, p); }
    HRESULT put_RemapTable(SHORT i, SHORT v) override {
        if (i < 0 || i > 255) return Ret(-13);
        m_remap[i] = static_cast<uint8_t>(v);
        return S_OK;
    }
    HRESULT get_HistogramTable(SHORT i, LONG *p) override {
        if (!p) return E_POINTER;
        if (i < 0 || i > 255) return Ret(-13);
        *p = static_cast<LONG>(m_histogram[i]);
        return S_OK;
    }
    HRESULT put_HistogramTable(SHORT i, LONG v) override {
        if (i < 0 || i > 255) return Ret(-13);
        m_histogram[i] = static_cast<uint32_t>(v);
        return S_OK;
    }
    HRESULT get_UserPalette(SHORT i, OLE_COLOR *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (i < 0 || i > 255) return Ret(-13);
        *p = yxcom::EntryColor(m_palette[i]);
        return S_OK;
    }
    HRESULT put_UserPalette(SHORT i, OLE_COLOR v) override {
        return i < 0 || i > 255 || !yxcom::PutEntryColor(&m_palette[i], v) ? Ret(-13) : S_OK;
    }
    HRESULT get_ColorPlanes(SHORT i, LONG *p) override {
        if (!p) return E_POINTER;
        if (i < 0 || i > 3) return Ret(-13);
        *p = m_planes[i].Holds() ? LongOf(m_planes[i].mem) : 0;
        return S_OK;
    }
    HRESULT put_ColorPlanes(SHORT i, LONG v) override {
        if (i < 0 || i > 3) return Ret(-13);
        Plane &plane = m_planes[i];
        if (!plane.bitmap) return Ret(-1);
        // the value may name this very plane: it is opened and copied first
        struct_YORL_Bitmap copy{};
        int status = 1;
        if (v) {
            yxcom::HandOverView view;
            status = yxcom::OpenHandOver(v, &view);
            if (status == 1) status = Y_CopyBitmap(&copy, view.Bitmap());
        }
        plane.Free();
        if (v && status == 1) {
            *plane.bitmap = copy;
            plane.Publish();
        }
        return Ret(status);
    }
    HRESULT get_HistogramGrayTableSize(LONG *p) override { return Get(p, static_cast<LONG>(m_graySize)); }
    HRESULT get_HistogramGrayTable(LONG i, LONG *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (!GrayIndex(i)) return Ret(-13);
        *p = static_cast<LONG>(m_gray[static_cast<size_t>(i)]);
        return S_OK;
    }
    HRESULT put_HistogramGrayTable(LONG i, LONG v) override {
        if (!GrayIndex(i)) return Ret(-13);
        m_gray[static_cast<size_t>(i)] = static_cast<uint32_t>(v);
        return S_OK;
    }
    HRESULT get_MaskTable(SHORT i, SHORT *p) override { return GetEntry(m_mask, i, p); }
    HRESULT put_MaskTable(SHORT i, SHORT v) override { return PutEntry(m_mask, i, v); }
    HRESULT get_HTable(SHORT i, SHORT *p) override { return GetEntry(m_hue, i, p); }
    HRESULT put_HTable(SHORT i, SHORT v) override { return PutEntry(m_hue, i, v); }
    HRESULT get_STable(SHORT i, SHORT *p) override { return GetEntry(m_saturation, i, p); }
    HRESULT put_STable(SHORT i, SHORT v) override { return PutEntry(m_saturation, i, v); }
    HRESULT get_VTable(SHORT i, SHORT *p) override { return GetEntry(m_value, i, p); }
    HRESULT put_VTable(SHORT i, SHORT v) override { return PutEntry(m_value, i, v); }
    // The region goes to the client, who deletes it; the object forgets it.
    HRESULT get_hDocCleanRgn(LONG *p) override {
        if (!p) return E_POINTER;
        *p = LongOf(m_docCleanRgn);
        m_docCleanRgn = nullptr;
        return S_OK;
    }
    HRESULT put_hDocCleanRgn(LONG) override {
        DropDocCleanRgn();
        return S_OK;
    }

    // ---- the members of the table -----------------------------------------------------------
// Each row: member, its parameters after the Raster, the shared adapter's
// arguments after the bitmap, and the change the Raster is told of (flags,
// process kind, value).
#define YX_PROC_PARAMS(...) __VA_OPT__(, ) __VA_ARGS__
#define YX_PROC_ROWS(ROW)                                                                                  \
    ROW(Flip, (), (), 2, 3, 0)                                                                               \
    ROW(Fill, (OLE_COLOR crFill), (Rgb(crFill)), 2, 0, 0)                                                    \
    ROW(Average, (SHORT iDim), (iDim), 6, 0, 0)                                                              \
    ROW(Median, (SHORT iDim), (iDim), 6, 0, 0)                                                               \
    ROW(Contrast, (SHORT iChange), (iChange), 6, 0, 0)                                                       \
    ROW(Despeckle, (), (), 2, 0, 0)                                                                          \
    ROW(Grayscale, (SHORT iBitsPerPixel), (iBitsPerPixel), 6, 0, 0)                                          \
    ROW(HistoEqualize, (), (), 6, 0, 0)                                                                      \
    ROW(Hue, (SHORT iAngle), (iAngle), 6, 0, 0)                                                              \
    ROW(Intensity, (SHORT iChange), (iChange), 6, 0, 0)                                                      \
    ROW(Invert, (), (), 6, 0, 0)                                                                             \
    ROW(Sharpen, (SHORT iChange), (iChange), 6, 0, 0)                                                        \
    ROW(Saturation, (SHORT iChange), (iChange), 6, 0, 0)                                                     \
    ROW(Reverse, (), (), 2, 4, 0)                                                                            \
    ROW(Mosaic, (SHORT iDim), (iDim), 6, 0, 0)                                                               \
    ROW(SpatialFilter, (SpatialFilterConstants sfType), (static_cast<uint32_t>(sfType)), 6, 0, 0)            \
    ROW(BinaryFilter, (BinaryFilterConstants bfType), (static_cast<uint32_t>(bfType)), 6, 0, 0)              \
    ROW(Posterize, (SHORT iLevels), (Widened(iLevels)), 6, 0, 0)                                             \
    ROW(Emboss, (EmbossConstants Direction, SHORT iDepth), (static_cast<uint32_t>(Direction), Widened(iDepth)), \
        6, 0, 0)                                                                                             \
    ROW(AddNoise, (SHORT iRange, ChannelConstants Channel), (Widened(iRange), static_cast<uint32_t>(Channel)), 2, \
        0, 0)                                                                                                \
    ROW(IntensityDetect, (SHORT iLow, SHORT iHigh), (Widened(iLow), Widened(iHigh)), 6, 0, 0)                \
    ROW(StretchIntensity, (), (), 6, 0, 0)                                                                   \
    ROW(GammaCorrect, (SHORT iGamma), (iGamma), 6, 0, 0)                                                     \
    ROW(Shear, (SHORT iAngle, VARIANT_BOOL bHorizontal, OLE_COLOR crFill), (iAngle, bHorizontal != 0, Rgb(crFill)), \
        3, 0, 0)                                                                                             \
    ROW(Halftone, (HalftoneConstants Type, LONG iAngle), (static_cast<uint32_t>(Type), iAngle), 6, 0, 0)      \
    ROW(HistoContrast, (SHORT iChange), (iChange), 6, 0, 0)                                                  \
    ROW(Solarize, (SHORT iThreshold), (Widened(iThreshold)), 6, 0, 0)                                        \
    ROW(AutoTrim, (SHORT iThreshold), (Widened(iThreshold)), 256, 0, 0)                                      \
    ROW(MinFilter, (SHORT iDim), (iDim), 6, 0, 0)                                                            \
    ROW(MaxFilter, (SHORT iDim), (iDim), 6, 0, 0)                                                            \
    ROW(Oilify, (SHORT iDim), (iDim), 6, 0, 0)                                                               \
    ROW(FastRotate, (SHORT iAngle), (iAngle), 3, 0, 0)                                                       \
    ROW(ContourFilter, (SHORT nThreshold, SHORT nDeltaDirection, SHORT nMaximumError, ContourFilterOptions Option), \
        (nThreshold, nDeltaDirection, nMaximumError, static_cast<int>(Option)), 6, 0, 0)
#define YX_PROC_MEMBER(name, params, args, flags, kind, value)                                              \
    HRESULT name(IDispatch *pRaster YX_PROC_PARAMS params, SHORT *pRet) override {                           \
        return Run(pRaster, {flags, kind, value}, pRet, [&](struct_YORL_Bitmap *b) {                          \
            return yxcom::op::name(b YX_PROC_PARAMS args);                                                   \
        });                                                                                                  \
    }
    YX_PROC_ROWS(YX_PROC_MEMBER)
#undef YX_PROC_MEMBER

    HRESULT RemapIntensity(IDispatch *pRaster, ChannelConstants Channel, SHORT *pRet) override {
        return Run(pRaster, {6, 0, 0}, pRet, [&](struct_YORL_Bitmap *b) {
            return Y_RemapBitmapIntensity(b, m_remap, static_cast<uint32_t>(Channel));
        });
    }
    // the bitmap is not changed; the Raster is told all the same
    HRESULT GetHistogram(IDispatch *pRaster, ChannelConstants Channel, SHORT *pRet) override {
        return Run(pRaster, {6, 0, 0}, pRet, [&](struct_YORL_Bitmap *b) {
            return Y_GetBitmapHistogram(b, m_histogram, static_cast<uint32_t>(Channel));
        });
    }
    HRESULT WindowLevel(IDispatch *pRaster, SHORT *pRet) override {
        return Run(pRaster, {6, 0, 0}, pRet, [&](struct_YORL_Bitmap *b) {
            return Y_WindowLevelBitmap(b, b->nDataLowBit, b->nDataHighBit, b->pLUT,
                                       static_cast<uint32_t>(std::max(b->nLUTLength, 0)), 1);
        });
    }
    HRESULT RemapHue(IDispatch *pRaster, VARIANT_BOOL bMask, VARIANT_BOOL bH, VARIANT_BOOL bS, VARIANT_BOOL bV,
                     SHORT *pRet) override {
        return Run(pRaster, {6, 0, 0}, pRet, [&](struct_YORL_Bitmap *b) {
            return Y_RemapBitmapHue(b, bMask ? m_mask : nullptr, bH ? m_hue : nullptr, bS ? m_saturation : nullptr,
                                    bV ? m_value : nullptr);
        });
    }

    HRESULT GetColorCount(IDispatch *pRaster, LONG *pRet) override {
        if (!pRet) return E_POINTER;
        Busy busy(this);
        if (!busy) return Ret(-13);
        Taken t;
        int status = Take(pRaster, &t);
        uint32_t count = 0;
        if (status == 1) {
            BeginProgress(nullptr);
            status = EndProgress(nullptr, Y_GetBitmapColorCount(t.bitmap, &count));
        }
        if (status == 1) *pRet = static_cast<LONG>(count);
        return Ret(status);
    }

    // ---- members with steps of their own ---------------------------------------------------
    HRESULT Rotate(IDispatch *pRaster, LONG iAngle, RotateConstants Flags, OLE_COLOR crFill, SHORT *pRet) override {
        const COLORREF fill = Rgb(crFill);
        return Run(pRaster, {(Flags & 1) ? 3 : 2, 1, iAngle}, pRet, [&](struct_YORL_Bitmap *b) {
            ChangeInfo info = ChangeInfo::Turn(b, iAngle);
            m_target->SetChangeInfo(1, reinterpret_cast<LONG *>(info.bytes), &m_scratch);
            return yxcom::op::Rotate(b, iAngle, static_cast<uint32_t>(Flags), fill);
        });
    }
    HRESULT Deskew(IDispatch *pRaster, LONG *pAngle, SHORT *pRet) override {
        return DeskewRun(pRaster, pAngle, pRet, [](struct_YORL_Bitmap *b, int32_t *a) { return Y_DeskewBitmap(b, a); });
    }
    HRESULT Deskew2(IDispatch *pRaster, LONG *pAngle, OLE_COLOR crback, SHORT *pRet) override {
        const COLORREF back = Rgb(crback);
        return DeskewRun(pRaster, pAngle, pRet,
                         [&](struct_YORL_Bitmap *b, int32_t *a) { return Y_DeskewBitmap2(b, a, back); });
    }
    HRESULT ColorRes(IDispatch *pRaster, SHORT iBitsPerPixel, ColorResPaletteConstants Palette,
                     ColorResDitherConstants Dither, SHORT iColors, SHORT *pRet) override {
        m_rows = 0;
        m_lastPercent = -1;
        return Run(pRaster, {6, 0, 0}, pRet, [&](struct_YORL_Bitmap *b) {
            return Y_ColorResBitmap(b, b, iBitsPerPixel, ColorResFlags(Palette, Dither), UserPaletteFor(Palette),
                                    nullptr, iColors, m_progress ? &ProcColorResCallBack : nullptr, this);
        });
    }
    HRESULT ColorResList(IDispatch *pRaster, SHORT iBitsPerPixel, ColorResPaletteConstants Palette,
                         ColorResDitherConstants Dither, SHORT iColors, SHORT *pRet) override {
        Busy busy(this);
        if (!busy) return Ret(-13, pRet);
        RasterRef r;
        if (!r.Take(pRaster)) return Ret(-13, pRet);
        LONG list = 0;
        uint32_t count = 0;
        if (FAILED(r.p->get_BitmapList(&list)) || !list ||
            Y_GetBitmapListCount(HandleOf<HBITMAPLIST>(list), &count) != 1 || count == 0)
            return Ret(-2, pRet);
        m_rows = 0;
        m_lastPercent = -1;
        BeginProgress(nullptr);
        int status = Y_ColorResBitmapList(HandleOf<HBITMAPLIST>(list), iBitsPerPixel, ColorResFlags(Palette, Dither),
                                          UserPaletteFor(Palette), nullptr, iColors);
        if (status == 1) r.p->NotifyChange(3, 192, 0, 0);
        // no backup exists: the items converted before a cancel stay
        // converted, so the cancel is reported as such
        status = EndProgress(nullptr, status);
        r.p->NotifyChange(3, 6, 0, 0);
        return Ret(status, pRet);
    }
    HRESULT ColorSeparate(IDispatch *pRaster, ColorSeparationConstants Flags, SHORT *pRet) override {
        return Run(
            pRaster, {2, 0, 0}, pRet,
            [&](struct_YORL_Bitmap *b) {
                FreePlanes();
                struct_YORL_Bitmap *planes[4];
                for (int i = 0; i < 4; ++i) planes[i] = m_planes[i].bitmap;
                return Y_ColorSeparateBitmap(b, planes, static_cast<uint32_t>(Flags));
            },
            Step::NoBackup, [&](int status) {
                // no partial result stays
                if (status != 1) FreePlanes();
                for (Plane &p : m_planes) p.Publish();
            });
    }
    HRESULT ColorMerge(IDispatch *pRaster, ColorSeparationConstants Flags, SHORT *pRet) override {
        return Run(
            pRaster, {6, 0, 0}, pRet,
            [&](struct_YORL_Bitmap *b) {
                struct_YORL_Bitmap *planes[4];
                for (int i = 0; i < 4; ++i) planes[i] = m_planes[i].bitmap;
                return Y_ColorMergeBitmap(b, planes, static_cast<uint32_t>(Flags));
            },
            Step::CreateFirst);
    }
    HRESULT Underlay(IDispatch *pRaster, IDispatch *pRasterSrc, UnderlayConstants Flags, SHORT *pRet) override {
        Taken src;
        return Run(pRaster, {6, 0, 0}, pRet, [&](struct_YORL_Bitmap *b) {
            return yxcom::op::Underlay(b, src.bitmap, static_cast<uint32_t>(Flags));
        }, Step::Backup, nullptr, [&] { return Take(pRasterSrc, &src); });
    }
    HRESULT Combine(IDispatch *pRasterDst, FLOAT fLeft, FLOAT fTop, FLOAT fWidth, FLOAT fHeight, IDispatch *pRasterSrc,
                    FLOAT fSrcLeft, FLOAT fSrcTop, CombineConstants Flags, SHORT *pRet) override {
        Taken src;
        RECT r{};
        LONG sx = 0, sy = 0;
        return Run(pRasterDst, {2, 0, 0}, pRet, [&](struct_YORL_Bitmap *b) {
            return yxcom::op::Combine(b, r, src.bitmap, sx, sy, static_cast<uint32_t>(Flags));
        }, Step::Backup, nullptr, [&] {
            const int status = Take(pRasterSrc, &src);
            if (status != 1) return status;
            TakeScale(m_target);
            sx = PosX(fSrcLeft);
            sy = PosY(fSrcTop);
            r = yxcom::ScaleRectToPixels(m_scale, fLeft, fTop, fWidth, fHeight, nullptr, ErrSource());
            return 1;
        });
    }
    HRESULT Picturize(IDispatch *pRaster, BSTR pszDirectory, PicturizeConstants Flags, FLOAT fCellWidth,
                      FLOAT fCellHeight, SHORT *pRet) override {
        const bool named = pszDirectory != nullptr;
        const std::string dir = yxcom::AnsiText(pszDirectory);
        return Run(pRaster, {2, 0, 0}, pRet, [&](struct_YORL_Bitmap *b) {
            TakeScale(m_target);
            IDispatch *view = nullptr;
            if (FAILED(pRaster->QueryInterface(yxcom::kRasterViewIid, reinterpret_cast<void **>(&view)))) view = nullptr;
            m_view = view;
            const int status = Y_PicturizeBitmap(b, named ? dir.c_str() : nullptr, static_cast<uint32_t>(Flags),
                                                 SizeX(fCellWidth), SizeY(fCellHeight),
                                                 view ? &ProcPicturizeCallBack : nullptr, this);
            m_view = nullptr;
            if (view) view->Release();
            return status;
        });
    }
    HRESULT Trim(IDispatch *pRaster, FLOAT fLeft, FLOAT fTop, FLOAT fWidth, FLOAT fHeight, SHORT *pRet) override {
        Busy busy(this);
        if (!busy) return Ret(-13, pRet);
        Taken t;
        int status = Take(pRaster, &t);
        if (status != 1) return Ret(status, pRet);
        TakeScale(t.raster.p);
        RECT r = yxcom::ScaleRectToPixels(m_scale, fLeft, fTop, fWidth, fHeight, nullptr, ErrSource());
        struct_YORL_Bitmap *b = t.bitmap;
        Y_RectToBitmap(b, 0, &r);
        r.right = std::min<LONG>(r.right, b->nWidth);
        r.left = std::max<LONG>(r.left, 0);
        r.bottom = std::min<LONG>(r.bottom, b->nHeight);
        r.top = std::max<LONG>(r.top, 0);
        if (r.left >= r.right || r.top >= r.bottom) return Ret(-13, pRet);
        struct_YORL_Bitmap cut{};
        status = Y_CopyBitmapRect(&cut, b, r.left, r.top, YxSatWidth(&r), YxSatHeight(&r));
        if (status != 1) return Ret(status, pRet);
        IYorlRaster *raster = t.raster.p;
        yxcom::HandOverBlock block;
        SHORT s = 0;
        raster->EnableChangeEvents(VARIANT_FALSE, &s);
        SHORT index = 0;
        raster->get_BitmapListIndex(&index);
        // the Raster frees the current item; the trimmed one takes its place
        raster->put_Bitmap(0);
        if (block.BuildHandOver(&cut, nullptr, nullptr, 0)) raster->InsertBitmapListItem(index, block.Value(), &s);
        SHORT now = index;
        if (SUCCEEDED(raster->get_BitmapListIndex(&now)) && now != index) raster->put_BitmapListIndex(index);
        if (cut.uFlags & 1) Y_FreeBitmap(&cut);
        raster->EnableChangeEvents(VARIANT_TRUE, &s);
        raster->NotifyChange(3, 256, 0, 0);
        return Ret(status, pRet);
    }
    HRESULT Size(IDispatch *pRaster, FLOAT fWidth, FLOAT fHeight, ResizeConstants Flags, SHORT *pRet) override {
        return Run(pRaster, {3, 2, 0}, pRet, [&](struct_YORL_Bitmap *b) {
            TakeScale(m_target);
            LONG w = SizeX(fWidth), h = SizeY(fHeight);
            const LONG ow = ShownWidth(b), oh = ShownHeight(b);
            if (w == 0 && oh) w = MulDiv(h, ow, oh);
            if (h == 0 && ow) h = MulDiv(w, oh, ow);
            if (Flags < 0 || Flags > 5) return -13;
            // the sizes name the displayed bitmap: the library takes them stored
            const int status = Turned(b) ? Y_SizeBitmap(b, h, w, static_cast<uint32_t>(Flags))
                                         : Y_SizeBitmap(b, w, h, static_cast<uint32_t>(Flags));
            ChangeInfo info = ChangeInfo::Sized(ow, oh, w, h);
            m_target->SetChangeInfo(2, reinterpret_cast<LONG *>(info.bytes), &m_scratch);
            return status;
        });
    }
    HRESULT GetHistogramGray(IDispatch *pRaster, SHORT *pRet) override {
        return Run(
            pRaster, {0, 0, 0}, pRet,
            [&](struct_YORL_Bitmap *b) {
                int n = 0;
                uint32_t mask = 0;
                int shift = 0;
                Y_GetGrayParams(b->nBitsPerPixel, b->nBitsPerPixel, b->nLowBit, b->nHighBit, &n, &mask, &shift);
                n = std::clamp(n, 0, 16);
                const size_t entries = size_t(1) << n;
                if (entries > m_gray.size()) {
                    try {
                        std::vector<uint32_t> grown(entries, 0);
                        m_gray.swap(grown);
                    } catch (const std::bad_alloc &) {
                        return -3;
                    }
                }
                m_graySize = entries;
                std::fill(m_gray.begin(), m_gray.begin() + static_cast<ptrdiff_t>(entries), 0u);
                return Y_GetBitmapHistogramGray(b, m_gray.data(), static_cast<uint32_t>(entries));
            },
            Step::NoBackup);
    }

    HRESULT HSV_HfromRGB(OLE_COLOR cr, SHORT *pRet) override { return HsvPart(cr, 0, pRet); }
    HRESULT HSV_SfromRGB(OLE_COLOR cr, SHORT *pRet) override { return HsvPart(cr, 1, pRet); }
    HRESULT HSV_VfromRGB(OLE_COLOR cr, SHORT *pRet) override { return HsvPart(cr, 2, pRet); }
    HRESULT RGBfromHSV(SHORT nH, SHORT nS, SHORT nV, OLE_COLOR *pColor) override {
        if (!pColor) return E_POINTER;
        for (SHORT v : {nH, nS, nV})
            if (v < 0 || v > 255) return Ret(-13);
        *pColor = Y_HSVtoRGB(static_cast<uint32_t>(nH) | static_cast<uint32_t>(nS) << 8 |
                             static_cast<uint32_t>(nV) << 16);
        return S_OK;
    }

    // ---- document clean-up -------------------------------------------------------------------
    HRESULT Smooth(IDispatch *pRaster, LONG iLength, SmoothFlags uFlags, SHORT *pRet) override {
        return DocClean(pRaster, static_cast<uint32_t>(uFlags), false, pRet, [&](struct_YORL_Bitmap *b, HRGN *out) {
            tagSMOOTH rec{20, static_cast<uint32_t>(uFlags), iLength, &m_holder, nullptr};
            const int s = Y_SmoothBitmap(b, &rec, m_docCleanEvents ? &ProcSmoothCallBack : nullptr, this);
            *out = rec.hRgn;
            return s;
        });
    }
    HRESULT LineRemove(IDispatch *pRaster, LineRemoveFlags Flags, LONG iMinLineLength, LONG iMaxLineWidth, LONG iWall,
                       LONG iWallPercent, LONG iGapLength, LONG iVariance, LineRemoveConstants LineRemove,
                       SHORT *pRet) override {
        return DocClean(pRaster, static_cast<uint32_t>(Flags), true, pRet, [&](struct_YORL_Bitmap *b, HRGN *out) {
            tagLINEREMOVE rec{44,         static_cast<uint32_t>(Flags),
                              iMinLineLength, iMaxLineWidth,
                              iWall,      iWallPercent,
                              iGapLength, iVariance,
                              static_cast<uint32_t>(LineRemove), nullptr,
                              &m_holder};
            const int s = Y_LineRemoveBitmap(b, &rec, m_docCleanEvents ? &ProcLineRemoveCallBack : nullptr, this);
            *out = rec.hRgn;
            return s;
        });
    }
    HRESULT BorderRemove(IDispatch *pRaster, BorderRemoveFlags Flags, BorderRemoveConstants BorderToRemove,
                         LONG iBorderPercent, LONG iWhiteNoiseLength, LONG iVariance, SHORT *pRet) override {
        return DocClean(pRaster, static_cast<uint32_t>(Flags), false, pRet, [&](struct_YORL_Bitmap *b, HRGN *out) {
            tagBORDERREMOVE rec{32,
                                static_cast<uint32_t>(Flags),
                                static_cast<uint32_t>(BorderToRemove),
                                iBorderPercent,
                                iWhiteNoiseLength,
                                iVariance,
                                nullptr,
                                &m_holder};
            const int s = Y_BorderRemoveBitmap(b, &rec, m_docCleanEvents ? &ProcBorderRemoveCallBack : nullptr, this);
            *out = rec.hRgn;
            return s;
        });
    }
    HRESULT InvertedText(IDispatch *pRaster, InvertedTextFlags Flags, LONG iMinInvertWidth, LONG iMinInvertHeight,
                         LONG iMinBlackPercent, LONG iMaxBlackPercent, SHORT *pRet) override {
        return DocClean(pRaster, static_cast<uint32_t>(Flags), true, pRet, [&](struct_YORL_Bitmap *b, HRGN *out) {
            tagINVERTEDTEXT rec{32,           static_cast<uint32_t>(Flags), iMinInvertWidth, iMinInvertHeight,
                                iMinBlackPercent, iMaxBlackPercent,         &m_holder,       nullptr};
            const int s = Y_InvertedTextBitmap(b, &rec, m_docCleanEvents ? &ProcInvertedTextCallBack : nullptr, this);
            *out = rec.hRgn;
            return s;
        });
    }
    HRESULT DotRemove(IDispatch *pRaster, DotRemoveFlags Flags, LONG iMinDotWidth, LONG iMinDotHeight,
                      LONG iMaxDotWidth, LONG iMaxDotHeight, SHORT *pRet) override {
        return DocClean(pRaster, static_cast<uint32_t>(Flags), true, pRet, [&](struct_YORL_Bitmap *b, HRGN *out) {
            tagDOTREMOVE rec{32,           static_cast<uint32_t>(Flags), iMinDotWidth, iMinDotHeight,
                             iMaxDotWidth, iMaxDotHeight,                &m_holder,    nullptr};
            const int s = Y_DotRemoveBitmap(b, &rec, m_docCleanEvents ? &ProcDotRemoveCallBack : nullptr, this);
            *out = rec.hRgn;
            return s;
        });
    }
    HRESULT HolePunchRemove(IDispatch *pRaster, HolePunchRemoveFlags Flags, LONG iMinHoleCount, LONG iMaxHoleCount,
                            LONG iMinHoleWidth, LONG iMinHoleHeight, LONG iMaxHoleWidth, LONG iMaxHoleHeight,
                            HolePunchRemoveConstants Location, SHORT *pRet) override {
        return DocClean(pRaster, static_cast<uint32_t>(Flags), true, pRet, [&](struct_YORL_Bitmap *b, HRGN *out) {
            tagHOLEPUNCH rec{44,           static_cast<uint32_t>(Flags), iMinHoleCount,  iMaxHoleCount,
                             iMinHoleWidth, iMinHoleHeight,              iMaxHoleWidth,  iMaxHoleHeight,
                             static_cast<uint32_t>(Location), &m_holder, nullptr};
            const int s =
                Y_HolePunchRemoveBitmap(b, &rec, m_docCleanEvents ? &ProcHolePunchRemoveCallBack : nullptr, this);
            *out = rec.hRgn;
            return s;
        });
    }

protected:
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlRasterProcess) return static_cast<IYorlRasterProcess *>(this);
        if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer *>(this);
        if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2 *>(this);
        if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo *>(this);
        return nullptr;
    }

private:
    // The change a member tells the Raster of.
    struct Notify {
        LONG flags, kind, value;
    };
    enum class Step { Backup, NoBackup, CreateFirst };

    // One operation at a time per object: a second one, from an event
    // handler or another thread, would overwrite the running one's saved
    // callback, backup and scale settings.
    class Busy {
    public:
        explicit Busy(RasterProcess *o) : m_o(o), m_own(!o->m_running.exchange(true)) {}
        ~Busy() {
            if (m_own) m_o->m_running = false;
        }
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;
        explicit operator bool() const { return m_own; }

    private:
        RasterProcess *m_o;
        bool m_own;
    };

    HRESULT Ret(int status, SHORT *pRet = nullptr) {
        SHORT scratch = 0;
        return yxcom::ReturnMethodError({Bool(m_methodErrors != 0), &CLSID_YorlRasterProcess, &IID_IYorlRasterProcess},
                                        status, pRet ? pRet : &scratch, false);
    }
    template <class T> static HRESULT Get(T *p, T v) { return p ? (*p = v, S_OK) : E_POINTER; }
    HRESULT GetEntry(const uint8_t *table, SHORT i, SHORT *p) {
        if (!p) return E_POINTER;
        if (i < 0 || i > 255) return Ret(-13);
        *p = table[i];
        return S_OK;
    }
    HRESULT PutEntry(uint8_t *table, SHORT i, SHORT v) {
        if (i < 0 || i > 255 || v < 0 || v > 255) return Ret(-13);
        table[i] = static_cast<uint8_t>(v);
        return S_OK;
    }
    bool GrayIndex(LONG i) const { return i >= 0 && i <= 65535 && static_cast<size_t>(i) < m_graySize; }
    static uint32_t Widened(SHORT v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }
    static COLORREF Rgb(OLE_COLOR c) {
        COLORREF rgb = 0;
        return SUCCEEDED(OleTranslateColor(c, nullptr, &rgb)) ? rgb : 0;
    }
    static uint32_t ColorResFlags(LONG palette, LONG dither) {
        return (static_cast<uint32_t>(palette) & 0xFFFF) | (static_cast<uint32_t>(dither) & 0xFFFF) << 16;
    }
    RGBQUAD *UserPaletteFor(LONG palette) { return palette == 16 ? m_palette : nullptr; }
    HRESULT HsvPart(OLE_COLOR cr, int byte, SHORT *pRet) {
        if (!pRet) return E_POINTER;
        *pRet = static_cast<SHORT>((Y_RGBtoHSV(Rgb(cr)) >> (8 * byte)) & 0xFF);
        return S_OK;
    }
    void FreePlanes() {
        for (Plane &p : m_planes) p.Free();
    }
    void DropDocCleanRgn() {
        if (m_docCleanRgn) DeleteObject(reinterpret_cast<HGDIOBJ>(m_docCleanRgn));
        m_docCleanRgn = nullptr;
    }

    // ---- conversions with the Raster's scale settings ---------------------------------------
    yxcom::ScaleErrorSource ErrSource() const { return {&CLSID_YorlRasterProcess, &IID_IYorlRasterProcess}; }
    LONG PosX(float v) { return yxcom::ScaleToPixels(m_scale, v, false, Axis::X, nullptr, ErrSource()); }
    LONG PosY(float v) { return yxcom::ScaleToPixels(m_scale, v, false, Axis::Y, nullptr, ErrSource()); }
    LONG SizeX(float v) { return yxcom::ScaleToPixels(m_scale, v, true, Axis::X, nullptr, ErrSource()); }
    LONG SizeY(float v) { return yxcom::ScaleToPixels(m_scale, v, true, Axis::Y, nullptr, ErrSource()); }
    void TakeScale(IYorlRaster *r) {
        if (r) yxcom::ReadRasterScale<RasterScaleModeConstants>(r, &m_scale);
    }

    // ---- the protocol of every operation ------------------------------------------------------
    // The Raster's bitmap: -13 for no Raster, -2 for one without a bitmap.
    int Take(IDispatch *pRaster, Taken *t, bool createFirst = false) {
        if (!t->raster.Take(pRaster)) return -13;
        LONG v = 0;
        if (FAILED(t->raster.p->get_Bitmap(&v))) v = 0;
        if (!v && createFirst) {
            SHORT s = 0;
            t->raster.p->CreateBitmap(1.0f, 1.0f, 0, &s);
            if (FAILED(t->raster.p->get_Bitmap(&v))) v = 0;
        }
        if (!v || yxcom::OpenHandOver(v, &t->view) != 1) return -2;
        t->bitmap = t->view.Bitmap();
        return t->bitmap && (t->bitmap->uFlags & 1) ? 1 : -2;
    }
    // The thread's status callback becomes this object's for the call; with
    // progress events on, a backup of the bitmap undoes a cancel.
    void BeginProgress(struct_YORL_Bitmap *backupOf) {
        m_savedCallback = Y_GetStatusCallBack(&m_savedUser);
        Y_SetStatusCallBack(&ProcStatusCallBack, this);
        if (!m_progress) {
            Y_SetStatusCallBack(m_savedCallback, m_savedUser);
            return;
        }
        if (backupOf && !BackupIntoSpare(backupOf) && Y_CopyBitmap(&m_backup, backupOf) != 1 &&
            (m_backup.uFlags & 1))
            Y_FreeBitmap(&m_backup);
    }
    // A bitmap of one plain block backed up into the server's spare: its
    // record and attributes are the backup's own, its rows the spare's.
    bool BackupIntoSpare(struct_YORL_Bitmap *src) {
        const uint32_t kinds = BITMAP_INMEMORY | BITMAP_COMPRESSED | BITMAP_TILED | BITMAP_GLOBALMEMORY;
        if ((src->uFlags & kinds) != BITMAP_INMEMORY || !src->pData || src->nBytesPerLine <= 0 || src->nHeight <= 0)
            return false;
        const uint64_t bytes = static_cast<uint64_t>(static_cast<uint32_t>(src->nBytesPerLine)) *
                               static_cast<uint32_t>(src->nHeight);
        if (bytes > src->uDataSize) return false;
        struct_YORL_Bitmap &k = m_backup;
        if (Y_DupBitmapNewDim(&k, src, src->nWidth, src->nHeight, src->nBitsPerPixel, 6) != 1) return false;
        bool ok = Y_AllocateBitmap(&k, ALLOC_CALLERMEMORY) == 1 && k.nBytesPerLine == src->nBytesPerLine &&
                  k.uDataSize == bytes;
        if (ok && src->nOrder == ORDER_GRAY) ok = Y_CopyGrayParams(&k, src) == 1;
        void *block = ok ? TakeSpare(static_cast<size_t>(bytes)) : nullptr;
        if (!block || Y_SetBitmapDataPointer(&k, block, k.uDataSize) != 1) {
            GiveSpare(block);
            Y_FreeBitmap(&k);
            std::memset(&k, 0, sizeof k);
            return false;
        }
        m_backupBlock = block;
        if (k.pPaintLUT && src->pPaintLUT) std::memcpy(k.pPaintLUT, src->pPaintLUT, 256);
        CopyToSpare(block, src->pData, static_cast<size_t>(bytes));
        // both row caches end on the last row, as the kernel's copy leaves them
        for (struct_YORL_Bitmap *b : {&k, src}) {
            b->nCachedRow = b->nHeight - 1;
            b->nCachedRowOffset = static_cast<int32_t>(static_cast<uint32_t>(b->nHeight - 1) *
                                                       static_cast<uint32_t>(b->nBytesPerLine));
        }
        return true;
    }
    int EndProgress(struct_YORL_Bitmap *b, int status) {
        Y_SetStatusCallBack(m_savedCallback, m_savedUser);
        if (!(m_backup.uFlags & 1)) return status;
        if (status == -100 && b) {
            if (!m_backupBlock) {
                // the backup's contents move into the Raster's handle
                Y_FreeBitmap(b);
                *b = m_backup;
                std::memset(&m_backup, 0, sizeof m_backup);
                return 1;
            }
            // the spare stays the server's: the Raster gets a copy of its own
            struct_YORL_Bitmap back{};
            status = Y_CopyBitmap(&back, &m_backup);
            if (status == 1) {
                Y_FreeBitmap(b);
                *b = back;
            }
        }
        DropBackup();
        return status;
    }
    void DropBackup() {
        if (m_backup.uFlags & 1) Y_FreeBitmap(&m_backup);
        std::memset(&m_backup, 0, sizeof m_backup);
        GiveSpare(m_backupBlock);
        m_backupBlock = nullptr;
    }
    // Take, progress with undo, the call, the Raster told, the result.
    // `after` runs once progress ended; `second` takes a second Raster.
    template <class Op, class After = std::nullptr_t, class Second = std::nullptr_t>
    HRESULT Run(IDispatch *pRaster, Notify n, SHORT *pRet, Op &&op, Step step = Step::Backup, After after = nullptr,
                Second second = nullptr) {
        Busy busy(this);
        if (!busy) return Ret(-13, pRet);
        Taken t;
        int status = Take(pRaster, &t, step == Step::CreateFirst);
        if (status == 1) {
            m_target = t.raster.p;
            if constexpr (!std::is_same_v<Second, std::nullptr_t>) status = second();
        }
        if (status != 1) {
            m_target = nullptr;
            return Ret(status, pRet);
        }
        BeginProgress(step == Step::NoBackup ? nullptr : t.bitmap);
        status = EndProgress(t.bitmap, op(t.bitmap));
        if constexpr (!std::is_same_v<After, std::nullptr_t>) after(status);
        t.raster.p->NotifyChange(3, n.flags, n.kind, n.value);
        m_target = nullptr;
        return Ret(status, pRet);
    }
    template <class Call> HRESULT DeskewRun(IDispatch *pRaster, LONG *pAngle, SHORT *pRet, Call call) {
        int32_t found = 0;
        const HRESULT hr = Run(pRaster, {2, 5, 0}, pRet, [&](struct_YORL_Bitmap *b) {
            const int status = call(b, &found);
            ChangeInfo info = ChangeInfo::Turn(b, found);
            m_target->SetChangeInfo(5, reinterpret_cast<LONG *>(info.bytes), &m_scratch);
            return status;
        });
        if (pAngle) *pAngle = found;
        return hr;
    }

    // The clean-up sequence: the orientation step, then the record's run
    // with progress, the Raster told, and the two kinds of region.
    template <class Call>
    HRESULT DocClean(IDispatch *pRaster, uint32_t flags, bool storageCounts, SHORT *pRet, Call call) {
        Busy busy(this);
        if (!busy) return Ret(-13, pRet);
        {
            // rows and columns of the events are those of the displayed image
            Taken t;
            if (Take(pRaster, &t) == 1) {
                Y_ChangeBitmapViewPerspective(nullptr, t.bitmap, 0);
                t.raster.p->NotifyChange(3, 2, 0, 0);
            }
        }
        Taken t;
        int status = Take(pRaster, &t);
        if (status != 1) return Ret(status, pRet);
        TakeScale(t.raster.p);
        if ((m_holder.uFlags & 1) && Y_BitmapHasRgn(&m_holder)) Y_FreeBitmapRgn(&m_holder);
        std::memset(&m_holder, 0, sizeof m_holder);
        BeginProgress(t.bitmap);
        const uint32_t storage = t.bitmap->uFlags & 0x100;
        HRGN rgn = nullptr;
        const int raw = call(t.bitmap, &rgn);
        status = EndProgress(t.bitmap, raw);
        const bool undone = raw == -100 && status == 1;
        if (status == 1 || (storageCounts && (t.bitmap->uFlags & 0x100) != storage))
            t.raster.p->NotifyChange(3, 2, 0, 0);
        const bool single = (flags & 2) && (flags & 4);
        if (!undone && single && (m_holder.uFlags & 1) && m_holder.pRgn) {
            // the same image, now with the region of all changes
            if (t.bitmap->pRgn && t.bitmap->pRgn != m_holder.pRgn) Y_FreeBitmapRgn(t.bitmap);
            *t.bitmap = m_holder;
            std::memset(&m_holder, 0, sizeof m_holder);
            t.raster.p->NotifyChange(4, 0, 0, 0);
        }
        if (m_holder.pRgn) Y_FreeBitmapRgn(&m_holder);
        std::memset(&m_holder, 0, sizeof m_holder);
        DropDocCleanRgn();
        m_docCleanRgn = rgn;
        return Ret(status, pRet);
    }

    YxComConnectionPoint m_events;
    std::recursive_mutex m_lock;
    std::atomic<LONG> m_methodErrors{VARIANT_TRUE};
    std::atomic<LONG> m_progress{0};
    std::atomic<LONG> m_docCleanEvents{0};
    std::atomic<LONG> m_docCleanSuccess{1};
    std::atomic<bool> m_running{false};
    // the running operation
    STATUSCALLBACK m_savedCallback = nullptr;
    void *m_savedUser = nullptr;
    struct_YORL_Bitmap m_backup{};
    void *m_backupBlock = nullptr; // the rows of m_backup when they sit in a spare
    IYorlRaster *m_target = nullptr;
    IDispatch *m_view = nullptr;
    LONG m_scratch = 0;
    uint32_t m_rows = 0;
    int m_lastPercent = -1;
    yxcom::ScaleSettings m_scale;
    // tables
    uint8_t m_remap[256]{};
    uint32_t m_histogram[256]{};
    RGBQUAD m_palette[256]{};
    uint8_t m_mask[256]{}, m_hue[256]{}, m_saturation[256]{}, m_value[256]{};
    Plane m_planes[4];
    std::vector<uint32_t> m_gray = std::vector<uint32_t>(1, 0);
    size_t m_graySize = 1;
    // clean-up results
    struct_YORL_Bitmap m_holder{};
    HRGN m_docCleanRgn = nullptr;
};

RasterProcess *Of(void *user) { return static_cast<RasterProcess *>(user); }
LONG RgnValue(HRGN h) { return LongOf(h); }
// An element's region lives only during its event.
void DropRegion(HRGN h) {
    if (h) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
}

} // namespace

HRESULT CreateProcess(IUnknown *outer, const IID &iid, void **ppv) {
    return YxComCreate<RasterProcess>(outer, iid, ppv);
}

} // namespace yxproc

using yxproc::Of;

int StatusCallBack(int iPercent, void *user) try {
    return user ? Of(user)->Status(iPercent) : 1;
} YX_CATCH(-1)

int ColorResCallBack(struct_YORL_Bitmap *bitmap, uint8_t *, uint32_t rows, void *user) try {
    return user ? Of(user)->ColorResRows(bitmap, rows) : 1;
} YX_CATCH(-1)

int PicturizeCallBack(struct_YORL_Bitmap *cell, int x, int y, void *user) try {
    return user ? Of(user)->PicturizeCell(cell, x, y) : 1;
} YX_CATCH(1)

int SmoothCallBack(uint32_t nBumpOrNick, int nStartRow, int nStartCol, int nLength, uint32_t uHorV, void *user) try {
    if (!user) return 1;
    yxproc::RasterProcess *o = Of(user);
    o->Fire([&](YxComConnectionPoint &e) {
        _YorlRasterProcessEventsFire::Smooth(e, static_cast<LONG>(nBumpOrNick), o->Row(nStartRow), o->Col(nStartCol),
                                             o->Length(nLength), static_cast<LONG>(uHorV));
    });
    return o->DocCleanAnswer();
} YX_CATCH(0)

int LineRemoveCallBack(HRGN hRgn, int iStartRow, int iStartCol, int iLength, void *user) try {
    if (!user) return 1;
    yxproc::RasterProcess *o = Of(user);
    o->Fire([&](YxComConnectionPoint &e) {
        _YorlRasterProcessEventsFire::LineRemove(e, o->Row(iStartRow), o->Col(iStartCol), o->Length(iLength),
                                                 yxproc::RgnValue(hRgn));
    });
    yxproc::DropRegion(hRgn);
    return o->DocCleanAnswer();
} YX_CATCH(0)

int BorderRemoveCallBack(HRGN hRgn, uint32_t uBorderToRemove, RECT *pBounds, void *user) try {
    if (!user) return 1;
    yxproc::RasterProcess *o = Of(user);
    FLOAT r[4];
    o->Bounds(pBounds, r);
    o->Fire([&](YxComConnectionPoint &e) {
        _YorlRasterProcessEventsFire::BorderRemove(e, yxproc::RgnValue(hRgn), static_cast<LONG>(uBorderToRemove), r[0],
                                                   r[1], r[2], r[3]);
    });
    yxproc::DropRegion(hRgn);
    return o->DocCleanAnswer();
} YX_CATCH(0)

int InvertedTextCallBack(HRGN hRgn, RECT *pBounds, int iWhiteCount, int iBlackCount, void *user) try {
    if (!user) return 1;
    yxproc::RasterProcess *o = Of(user);
    FLOAT r[4];
    o->Bounds(pBounds, r);
    o->Fire([&](YxComConnectionPoint &e) {
        _YorlRasterProcessEventsFire::InvertedText(e, yxproc::RgnValue(hRgn), r[0], r[1], r[2], r[3], iWhiteCount,
                                                   iBlackCount);
    });
    yxproc::DropRegion(hRgn);
    return o->DocCleanAnswer();
} YX_CATCH(0)

int DotRemoveCallBack(HRGN hRgn, RECT *pBounds, int iWhiteCount, int iBlackCount, void *user) try {
    if (!user) return 1;
    yxproc::RasterProcess *o = Of(user);
    FLOAT r[4];
    o->Bounds(pBounds, r);
    o->Fire([&](YxComConnectionPoint &e) {
        _YorlRasterProcessEventsFire::DotRemove(e, yxproc::RgnValue(hRgn), r[0], r[1], r[2], r[3], iWhiteCount,
                                                iBlackCount);
    });
    yxproc::DropRegion(hRgn);
    return o->DocCleanAnswer();
} YX_CATCH(0)

int HolePunchRemoveCallBack(HRGN hRgn, RECT *pBounds, int iHoleIndex, int iHoleTotalCount, int iWhiteCount,
                            int iBlackCount, void *user) try {
    if (!user) return 1;
    yxproc::RasterProcess *o = Of(user);
    FLOAT r[4];
    o->Bounds(pBounds, r);
    o->Fire([&](YxComConnectionPoint &e) {
        _YorlRasterProcessEventsFire::HolePunchRemove(e, yxproc::RgnValue(hRgn), r[0], r[1], r[2], r[3], iHoleIndex,
                                                      iHoleTotalCount, iWhiteCount, iBlackCount);
    });
    yxproc::DropRegion(hRgn);
    return o->DocCleanAnswer();
} YX_CATCH(0)
