// The image-processing members: the shared processing sequence, the members
// of the processing table, and those with steps of their own (turns, shear,
// trimming, resizing, new bitmaps, handed-in bitmaps, painted cells).
#include "ocx.h"
#include "process_impl.h"
#include "process_ops.h"

#include <yx/yximgproc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace yxocx {

// Allocates the plane records and the holder as zeroed global memory and keeps them locked for the
// life of the object, so the pointers stay valid. A failed allocation leaves a null pointer, which
// the other methods test for.
ProcessState::ProcessState() {
    for (int i = 0; i < 4; ++i) {
        planeMem[i] = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
        plane[i] = planeMem[i] ? static_cast<struct_YORL_Bitmap *>(GlobalLock(planeMem[i])) : nullptr;
        // Each plane handle is registered as a hand-over record, and the destructor withdraws it
        // again. The holder is not registered.
        if (planeMem[i]) YxHandOverRecord(planeMem[i], YXHANDOVER_RECORD);
    }
    holderMem = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
    holder = holderMem ? static_cast<struct_YORL_Bitmap *>(GlobalLock(holderMem)) : nullptr;
    // The five tables start as the identity: entry 200 holds 200, so applying an untouched table
    // changes nothing.
    for (int i = 0; i < 256; ++i) remap[i] = mask[i] = hue[i] = saturation[i] = value[i] = static_cast<uint8_t>(i);
}

// Releases the image data of the planes but keeps their records. Resetting each record to an empty
// bitmap lets it be filled again, and lets this method run more than once.
void ProcessState::FreePlanes() {
    for (struct_YORL_Bitmap *p : plane)
        if (p) {
            Y_FreeBitmap(p);
            Y_InitBitmap(p, 0, 0, 0);
        }
}

ProcessState::~ProcessState() {
    // The image data must go first, while the plane records are still allocated and locked.
    FreePlanes();
    for (HGLOBAL h : planeMem)
        if (h) {
            // The registration is withdrawn before the memory is freed, so a handle that no longer
            // exists cannot be looked up.
            YxHandOverForget(h);
            GlobalUnlock(h);
            GlobalFree(h);
        }
    if (docCleanRgn) DeleteObject(reinterpret_cast<HGDIOBJ>(docCleanRgn));
    if (holder) {
        // Only the region is released for the holder, with no Y_FreeBitmap call as for the planes.
        // This has to happen before the record is unlocked.
        if (holder->pRgn) Y_FreeBitmapRgn(holder);
        GlobalUnlock(holderMem);
    }
    if (holderMem) GlobalFree(holderMem);
    if (grayMem) {
        GlobalUnlock(grayMem);
        GlobalFree(grayMem);
    }
}

COLORREF CYorlCtrl::Rgb(OLE_COLOR c) const {
    COLORREF rgb = 0;
    // A colour that OLE cannot translate falls back to its low 24 bits, so 0x05123456 would become
    // 0x123456. Callers therefore need no error path.
    if (FAILED(OleTranslateColor(c, nullptr, &rgb))) rgb = c & 0xFFFFFF;
    return rgb;
}

// Turns a handle from the caller into a bitmap record, or null. The pointer comes from the view,
// so callers keep the view alive until the operation is over.
struct_YORL_Bitmap *CYorlCtrl::LockHanded(OLE_HANDLE v, yxcom::HandOverView *view) {
    // only what the toolkit handed out is read; any other number is refused
    return yxcom::OpenHandOver(static_cast<LONG>(v), view) == 1 ? view->Bitmap() : nullptr;
}

void CYorlCtrl::SetAnnRectToBitmap() {
    // Fits the annotation container to the current view size of the bitmap. Without the engine or
    // a container there is nothing to fit, so operations can call it unconditionally.
    if (!EngineLoaded() || !m_annContainer) return;
    const SIZE b = BitmapViewSize(false);
    const ANNRECT r{0, 0, static_cast<double>(b.cx), static_cast<double>(b.cy)};
    if (auto f = Ann<int (*)(ANNHANDLE, const ANNRECT *)>("Y_AnnSetRect")) f(m_annContainer, &r);
}

namespace {
// The two helpers widen a SHORT differently: -1 stays -1 here but becomes 65535 in Unsigned16.
// AutoTrim uses the latter, so thresholds above 32767 can be passed through a SHORT.
inline int Signed(SHORT v) { return v; }
inline uint32_t Unsigned16(SHORT v) { return static_cast<USHORT>(v); }
// A path from the caller as the file functions take it.
std::string Utf8(const OLECHAR *s) {
    // Converts UTF-16 to UTF-8 one code point at a time. A null pointer gives an empty string.
    std::string out;
    for (; s && *s; ++s) {
        uint32_t c = *s;
        // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 + 0xF400
        // + 0x200 = 0x1F600. Reading s[1] stays within the string because the terminator follows
        // the last unit. An unpaired half is encoded below as a three-byte value.
        if (c >= 0xD800 && c < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (*++s - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes carry 5 and 6 bits: U+00E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | c >> 6), out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | c >> 12), out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Four bytes carry 3, 6, 6 and 6 bits: U+1F600 becomes F0 9F 98 80.
            out += static_cast<char>(0xF0 | c >> 18), out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)), out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
bool Turned(const struct_YORL_Bitmap *b) {
    // For these perspectives the stored width is the displayed height and the other way round.
    // Size relies on this to swap its pair.
    const int vp = b->nViewPerspective;
    return vp == 4 || vp == 5 || vp == 7 || vp == 8;
}
} // namespace

// ---- the members of the table ---------------------------------------------------------------
#define YX_PROCESS_BODY(name, params, op, args, flags)                                                    \
    HRESULT CYorlCtrl::name YX_WITH_RESULT params {                                                         \
        return RunProcess(flags, true, pResult, [&](struct_YORL_Bitmap *b) {                                \
            [[maybe_unused]] int32_t angle = 0;                                                             \
            return op(b YX_THEN_ARGS args);                                                                 \
        });                                                                                                 \
    }
// Rows of this kind expand to nothing here, so the table produces no body for them.
#define YX_PROCESS_OWN(...)
// Defines one member for each ordinary row. Each wraps its operation in a lambda and gives it to
// RunProcess with the flags of that row. The local angle exists so that a row can name it among
// its arguments.
YX_PROCESS_TABLE(YX_PROCESS_BODY, YX_PROCESS_OWN)
#undef YX_PROCESS_BODY
#undef YX_PROCESS_OWN

// ---- turns ---------------------------------------------------------------------------------------
namespace {
// Turns the annotations with the image about the old centre and moves them
// onto the new one.
int TurnAnnotations(CYorlCtrl *c, double degrees, SIZE before, SIZE after) {
    // Both functions are looked up before either is used, so the annotations are never rotated
    // without the move that has to follow.
    auto rotate = c->Ann<int (*)(ANNHANDLE, double, ANNPOINT *, uint32_t)>("Y_AnnRotate");
    auto move = c->Ann<int (*)(ANNHANDLE, double, double, uint32_t)>("Y_AnnMove");
    if (!rotate || !move) return -16;
    ANNPOINT centre{before.cx / 2.0, before.cy / 2.0};
    int s = rotate(c->AnnContainer(), degrees, &centre, 10);
    // Half the size difference carries the old centre to the new one. A 200 by 100 image turned to
    // 100 by 200 moves them by -50 and +50. The move is skipped if the rotation failed, and that
    // status is returned.
    if (s == 1) s = move(c->AnnContainer(), after.cx / 2.0 - before.cx / 2.0, after.cy / 2.0 - before.cy / 2.0, 10);
    return s;
}
} // namespace

HRESULT CYorlCtrl::Rotate(LONG iAngle, SHORT iFlags, OLE_COLOR crFill, SHORT *pResult) {
    // Refuses a call made while another operation is running, for example from a handler reached
    // through the progress callback. Two operations must not change the same bitmap at once.
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    int status = CheckBitmap(false);
    if (status == 1) {
        // The size has to be read before the operation, because afterwards the bitmap reports the
        // new one and the old centre would be lost.
        const SIZE before = BitmapViewSize(false);
        const COLORREF fill = Rgb(crFill);
        const int turned = RunGuarded(&CYorlCtrl::ProgressCallback, true, false, [&](struct_YORL_Bitmap *b) {
            return yxcom::op::Rotate(b, iAngle, static_cast<uint32_t>(Signed(iFlags)), fill);
        });
        // The raw result stays in turned, while status takes what EndProgress makes of it. The
        // annotation step tests the raw one to tell a completed turn from a cancelled one.
        status = EndProgress(turned, true);
        SetAnnRectToBitmap();
        // a cancel puts the old picture back: the annotations stay where they are
        if (turned == 1 && st.AnnAutoRotate && EngineLoaded() && m_annContainer)
            status = TurnAnnotations(this, static_cast<double>(iAngle / 100), before, BitmapViewSize(false));
        // With bit 0 set, the rectangles are recomputed and 0x03 is marked, as in FastRotate,
        // Shear and Size. Without it, 0x02 is marked as in Combine, and the rectangles are
        // recomputed only when PaintSizeUseDPI is on.
        if (iFlags & 1) {
            AutoRects(false, nullptr, true);
            MarkChanged(0x03, false);
        } else {
            if (st.PaintSizeUseDPI) AutoRects(false, nullptr, true);
            MarkChanged(0x02, false);
        }
    }
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::FastRotate(SHORT iAngle, SHORT *pResult) {
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    int status = CheckBitmap(false);
    if (status == 1) {
        const SIZE before = BitmapViewSize(false);
        const int turned = RunGuarded(&CYorlCtrl::ProgressCallback, true, false, [&](struct_YORL_Bitmap *b) {
            return yxcom::op::FastRotate(b, Signed(iAngle));
        });
        status = EndProgress(turned, true);
        SetAnnRectToBitmap();
        // The angle goes to the annotations unchanged as whole degrees, whereas Rotate divides its
        // own by 100 first.
        if (turned == 1 && st.AnnAutoRotate && EngineLoaded() && m_annContainer)
            status = TurnAnnotations(this, Signed(iAngle), before, BitmapViewSize(false));
        AutoRects(false, nullptr, true);
        MarkChanged(0x03, false);
    }
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::Shear(SHORT iAngle, VARIANT_BOOL bHorizontal, OLE_COLOR crFill, SHORT *pResult) {
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    int status = CheckBitmap(false);
    if (status == 1) {
        const COLORREF fill = Rgb(crFill);
        // The third argument is true here, and no EndProgress call follows. The members that pass
        // false, such as Rotate and AutoTrim, call EndProgress themselves because they have work
        // to do around it.
        status = RunGuarded(&CYorlCtrl::ProgressCallback, true, true, [&](struct_YORL_Bitmap *b) {
            return yxcom::op::Shear(b, Signed(iAngle), bHorizontal != 0, fill);
        });
        AutoRects(false, nullptr, true);
        if (status == 1) SetAnnRectToBitmap();
        MarkChanged(0x03, false);
    }
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::AutoTrim(SHORT iThreshold, SHORT *pResult) {
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    int status = CheckBitmap(false);
    if (status == 1) {
        status = RunGuarded(&CYorlCtrl::ProgressCallback, true, false,
                            [&](struct_YORL_Bitmap *b) { return yxcom::op::AutoTrim(b, Unsigned16(iThreshold)); });
        // the rectangles follow the new size before the cancel is settled,
        // and the old one again when a cancel put the old picture back
        AutoRects(false, nullptr, true);
        // EndProgress can replace the status, so the raw value is kept to recognise -100, the
        // cancel.
        const int raw = status;
        status = EndProgress(status, true);
        if (raw == -100) AutoRects(false, nullptr, true);
        if (status == 1) SetAnnRectToBitmap();
        MarkChanged(0x03, false);
    }
    return ReportStatus(status, false, false, pResult);
}

// ---- size --------------------------------------------------------------------------------------
// The requested values name the displayed width and height throughout: a
// missing one follows the displayed aspect, the pair goes to the library in
// stored order, and the annotations scale by displayed new over displayed old.
HRESULT CYorlCtrl::Size(FLOAT fWidth, FLOAT fHeight, SHORT iFlags, SHORT *pResult) {
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    int w = ScaleToPixels(fWidth, true, false), h = ScaleToPixels(fHeight, true, true);
    int status = CheckBitmap(false);
    if (status == 1) {
        const SIZE before = BitmapViewSize(false);
        // A zero width follows the displayed aspect: an 800 by 600 image with height 300 gets 300
        // * 800 / 600 = 400. The size tests prevent a division by zero. If both values are zero,
        // they stay zero and go to the library as they are.
        if (w == 0 && before.cy) w = MulDiv(h, before.cx, before.cy);
        if (h == 0 && before.cx) h = MulDiv(w, before.cy, before.cx);
        const bool turned = Turned(m_bitmap);
        // The library works on the stored orientation. For a turned image, a displayed 400 by 300
        // is passed as 300 by 400.
        const int sw = turned ? h : w, sh = turned ? w : h;
        BeginProgress(&CYorlCtrl::ProgressCallback, true);
        // The library is called directly and not through RunGuarded, so the running flag that
        // refuses nested calls is set and cleared by hand.
        m_proc.running = true;
        // Flags outside 0 to 5 give -13 without calling the library. The path still runs on to
        // EndProgress, which has to match BeginProgress above.
        status = iFlags < 0 || iFlags > 5 ? -13 : Y_SizeBitmap(m_bitmap, sw, sh, static_cast<uint32_t>(iFlags));
        m_proc.running = false;
        if (status == 1 && st.AnnAutoResize && EngineLoaded() && m_annContainer && before.cx && before.cy) {
            const SIZE after = BitmapViewSize(false);
            auto resize = Ann<int (*)(ANNHANDLE, double, double, ANNPOINT *, uint32_t)>("Y_AnnResize");
            auto move = Ann<int (*)(ANNHANDLE, double, double, uint32_t)>("Y_AnnMove");
            // Scaling is done about the old centre and the move then shifts it to the new one:
            // from 200 by 100 to 400 by 200 the shift is 100 and 50. The results of both calls are
            // ignored, so they do not alter the status of the resize.
            ANNPOINT centre{before.cx / 2.0, before.cy / 2.0};
            if (resize)
                resize(m_annContainer, static_cast<double>(after.cx) / before.cx,
                       static_cast<double>(after.cy) / before.cy, &centre, 8);
            if (move) move(m_annContainer, (after.cx - before.cx) / 2.0, (after.cy - before.cy) / 2.0, 8);
        }
        AutoRects(false, nullptr, true);
        const int raw = status;
        status = EndProgress(status, true);
        if (raw == -100) AutoRects(false, nullptr, true);
        if (status == 1) SetAnnRectToBitmap();
        MarkChanged(0x03, false);
    }
    return ReportStatus(status, false, false, pResult);
}

// ---- new bitmaps -------------------------------------------------------------------------------
HRESULT CYorlCtrl::CreateBitmap(FLOAT fWidth, FLOAT fHeight, SHORT iBitsPerPixel, SHORT *pResult) {
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    const int w = ScaleToPixels(fWidth, true, false), h = ScaleToPixels(fHeight, true, true);
    int status = 1;
    // This is tested before EmptyBitmap, so a refusal with -2 leaves the current image as it was.
    if (m_getBitmapDCs) {
        status = -2;
    } else {
        // The old image is given up before the new one is created, so a failed creation does not
        // bring it back. AfterNewBitmap runs in either case.
        EmptyBitmap();
        status = Y_CreateBitmap(m_bitmap, 1, w, h, iBitsPerPixel, iBitsPerPixel > 8 ? 1 : 0, nullptr, 2, nullptr, 0);
        AfterNewBitmap(false);
    }
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::Trim(FLOAT fLeft, FLOAT fTop, FLOAT fWidth, FLOAT fHeight, SHORT *pResult) {
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    // The far edges are the rounded-up sum of position and length, not two values rounded
    // separately: left 10.2 and width 5.1 give 15.3, which becomes 16 before scaling.
    RECT r{ScaleToPixels(fLeft, false, false), ScaleToPixels(fTop, false, true),
           ScaleToPixels(std::ceil(static_cast<double>(fLeft) + fWidth), false, false),
           ScaleToPixels(std::ceil(static_cast<double>(fTop) + fHeight), false, true)};
    // A negative length is allowed: in pixels, left 100 with width -40 gives the edges 100 and 60,
    // which are swapped to 60 and 100.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    int status = CheckBitmap(false);
    if (status == 1) {
        // The rectangle is converted to bitmap coordinates first, because the limits below are the
        // stored width and height. On a 100 pixel wide image, 80 to 120 is cut to 80 to 100.
        Y_RectToBitmap(m_bitmap, 0, &r);
        r.right = std::min<LONG>(r.right, m_bitmap->nWidth);
        r.left = std::max<LONG>(r.left, 0);
        r.bottom = std::min<LONG>(r.bottom, m_bitmap->nHeight);
        r.top = std::max<LONG>(r.top, 0);
        // A rectangle that lies wholly outside the image, or has no area, ends up empty after the
        // cut and is refused with -13.
        if (r.left >= r.right || r.top >= r.bottom) {
            status = -13;
        } else {
            // The part is copied into a separate record first, so a failed copy leaves the current
            // image untouched.
            struct_YORL_Bitmap cut{};
            status = Y_CopyBitmapRect(&cut, m_bitmap, r.left, r.top, YxSatWidth(&r), YxSatHeight(&r));
            if (status == 1) {
                // the list's item goes with the old image
                if (m_list) Y_SetBitmapListItem(m_list, m_listIndex, nullptr);
                // The assignment that follows hands the contents of cut to the control's record,
                // so cut must not be freed afterwards. The record itself stays at the same
                // address.
                Y_FreeBitmap(m_bitmap);
                *m_bitmap = cut;
                AfterNewBitmap(false);
            }
        }
    }
    return ReportStatus(status, false, false, pResult);
}

// ---- handed-in bitmaps -------------------------------------------------------------------------
HRESULT CYorlCtrl::Combine(FLOAT fLeft, FLOAT fTop, FLOAT fWidth, FLOAT fHeight, OLE_HANDLE hBitmap, FLOAT fSrcLeft,
                           FLOAT fSrcTop, LONG iFlags, SHORT *pResult) {
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    RECT r{ScaleToPixels(fLeft, false, false), ScaleToPixels(fTop, false, true),
           ScaleToPixels(std::ceil(static_cast<double>(fLeft) + fWidth), false, false),
           ScaleToPixels(std::ceil(static_cast<double>(fTop) + fHeight), false, true)};
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    const int sx = ScaleToPixels(fSrcLeft, false, false), sy = ScaleToPixels(fSrcTop, false, true);
    int status = CheckBitmap(false);
    if (status == 1) {
        // The view is declared outside the lambda so that it outlives the whole operation that
        // reads src.
        yxcom::HandOverView view;
        struct_YORL_Bitmap *src = LockHanded(hBitmap, &view);
        // A refused handle returns before RunGuarded starts, so no progress has been opened and no
        // change is marked.
        if (!src) return ReportStatus(-13, false, false, pResult);
        status = RunGuarded(&CYorlCtrl::ProgressCallback, true, true, [&](struct_YORL_Bitmap *b) {
            return yxcom::op::Combine(b, r, src, sx, sy, static_cast<uint32_t>(iFlags));
        });
        MarkChanged(0x02, false);
    }
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::Underlay(OLE_HANDLE hBitmap, SHORT iFlags, SHORT *pResult) {
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    int status = CheckBitmap(false);
    if (status == 1) {
        yxcom::HandOverView view;
        struct_YORL_Bitmap *src = LockHanded(hBitmap, &view);
        if (!src) return ReportStatus(-13, false, false, pResult);
        status = RunGuarded(&CYorlCtrl::ProgressCallback, true, true, [&](struct_YORL_Bitmap *b) {
            return yxcom::op::Underlay(b, src, static_cast<uint32_t>(Signed(iFlags)));
        });
        MarkChanged(0x02, false);
    }
    return ReportStatus(status, false, false, pResult);
}

// ---- picturize ---------------------------------------------------------------------------------
namespace {
// Passed to PicturizeCell as its user pointer. It lives on the stack of Picturize, so it is valid
// only during the library call.
struct PicturizeJob {
    CYorlCtrl *control;
    int cellWidth, cellHeight;
};
} // namespace

// Each cell is painted where it lands as soon as it is placed.
int CYorlCtrl::PicturizeCell(struct_YORL_Bitmap *cell, int x, int y, void *user) {
    auto *job = static_cast<PicturizeJob *>(user);
    CYorlCtrl *c = job->control;
    HWND w = c->Window();
    // Without a window there is nothing to paint, but 1 is still returned, so painting has no
    // influence on the status of the operation.
    if (!w || !cell) return 1;
    const RECT &d = c->m_core.rect[kDst], &s = c->m_core.rect[kSrc];
    const double sw = static_cast<double>(s.right) - s.left, sh = static_cast<double>(s.bottom) - s.top;
    // An empty source rectangle would make the scale below a division by zero.
    if (sw == 0 || sh == 0) return 1;
    // Maps the cell from the source to the destination rectangle. With source 0 to 200 shown at 10
    // to 110, the factor is 0.5, and a cell at 40 of width 20 is painted from 30 to 40. Both edges
    // are computed from image coordinates, so the next cell starts exactly at 40 without a gap or
    // an overlap.
    const double fx = (YxSatWidth(&d)) / sw, fy = (YxSatHeight(&d)) / sh;
    const RECT dst{static_cast<LONG>(std::trunc(fx * (x - s.left) + d.left)),
                   static_cast<LONG>(std::trunc(fy * (y - s.top) + d.top)),
                   static_cast<LONG>(std::trunc(fx * (x + job->cellWidth - s.left) + d.left)),
                   static_cast<LONG>(std::trunc(fy * (y + job->cellHeight - s.top) + d.top))};
    // Paints straight to the window during the operation, without waiting for a paint message, and
    // limits the output to the clip rectangle.
    if (HDC dc = GetDC(w)) {
        Y_PaintDC(dc, cell, nullptr, nullptr, &dst, &c->m_core.rect[kDstClip], SRCCOPY);
        ReleaseDC(w, dc);
    }
    return 1;
}

HRESULT CYorlCtrl::Picturize(BSTR pszDirectory, SHORT iFlags, FLOAT fCellWidth, FLOAT fCellHeight, SHORT *pResult) {
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    int status = CheckBitmap(false);
    if (status == 1) {
        PicturizeJob job{this, ScaleToPixels(fCellWidth, true, false), ScaleToPixels(fCellHeight, true, true)};
        // The converted path is held in a local, because the pointer from c_str must stay valid
        // for the whole library call.
        const std::string dir = Utf8(pszDirectory);
        status = RunGuarded(&CYorlCtrl::ProgressCallback, true, true, [&](struct_YORL_Bitmap *b) {
            return Y_PicturizeBitmap(b, dir.c_str(), static_cast<uint32_t>(Signed(iFlags)), job.cellWidth,
                                     job.cellHeight, &CYorlCtrl::PicturizeCell, &job);
        });
        MarkChanged(0x02, false);
    }
    return ReportStatus(status, false, false, pResult);
}

} // namespace yxocx
