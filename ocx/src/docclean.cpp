// Document clean-up of 1-bit pages: the six methods with their option
// records, the events for each object found, the collected region and the
// region holder bitmap.
#include "ocx.h"
#include "process_impl.h"

#include <yx/yximgproc.h>

#include <cmath>
#include <cstring>

namespace yxocx {
namespace {

// Runs the six clean-up methods of the control through one template, RunDocClean. A method hands
// it a lambda that fills the library's option record, calls the library with one of the event
// callbacks and passes the resulting region back. While the library works, the callback fires the
// control's event for an object found and returns m_proc.docCleanSuccess, which the event handler
// may have set a moment earlier. The resulting region and the holder bitmap stay in m_proc, where
// the property getters read them until the next run or an assignment to the property clears them.
OLE_HANDLE HandleValue(const void *h) { return static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(h)); }

// The lambdas below pass their this pointer as a CYorlCtrl, so the cast back must name the same
// type. Passing a pointer to one of the control's base interfaces instead would give a wrong
// address here.
CYorlCtrl *Of(void *user) { return static_cast<CYorlCtrl *>(user); }

// The object's region lives only during its event.
void DropRegion(HRGN h) {
    // The callbacks reach this whether or not the event was fired, so frozen events leave no
    // region behind. A handler that wants the region later has to copy it during the event.
    if (h) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
}

int SmoothEvent(uint32_t bumpOrNick, int row, int col, int length, uint32_t horV, void *user) {
    CYorlCtrl *c = Of(user);
    if (!c->EventsFrozen())
        _DYorlEventsFire::Smooth(c->Events(), static_cast<LONG>(bumpOrNick), row, col, length, static_cast<LONG>(horV));
    // Read after the event, so a value the handler puts into DocCleanSuccess is the answer for
    // this very object. With events frozen the last stored value answers.
    return c->Proc().docCleanSuccess;
}

int LineEvent(HRGN rgn, int row, int col, int length, void *user) {
    CYorlCtrl *c = Of(user);
    if (!c->EventsFrozen()) _DYorlEventsFire::LineRemove(c->Events(), row, col, length, HandleValue(rgn));
    DropRegion(rgn);
    return c->Proc().docCleanSuccess;
}

int BorderEvent(HRGN rgn, uint32_t border, RECT *rc, void *user) {
    CYorlCtrl *c = Of(user);
    FLOAT r[4];
    // Converted before the event because the handler receives left, top, width and height in the
    // control's scale, not the pixel rectangle of the library.
    c->DocCleanRect(rc, r);
    if (!c->EventsFrozen())
        _DYorlEventsFire::BorderRemove(c->Events(), HandleValue(rgn), static_cast<LONG>(border), r[0], r[1], r[2], r[3]);
    DropRegion(rgn);
    return c->Proc().docCleanSuccess;
}

int InvertedEvent(HRGN rgn, RECT *rc, int white, int black, void *user) {
    CYorlCtrl *c = Of(user);
    FLOAT r[4];
    c->DocCleanRect(rc, r);
    if (!c->EventsFrozen())
        _DYorlEventsFire::InvertedText(c->Events(), HandleValue(rgn), r[0], r[1], r[2], r[3], white, black);
    DropRegion(rgn);
    return c->Proc().docCleanSuccess;
}

int DotEvent(HRGN rgn, RECT *rc, int white, int black, void *user) {
    CYorlCtrl *c = Of(user);
    FLOAT r[4];
    c->DocCleanRect(rc, r);
    if (!c->EventsFrozen())
        _DYorlEventsFire::DotRemove(c->Events(), HandleValue(rgn), r[0], r[1], r[2], r[3], white, black);
    DropRegion(rgn);
    return c->Proc().docCleanSuccess;
}

int HoleEvent(HRGN rgn, RECT *rc, int index, int total, int white, int black, void *user) {
    CYorlCtrl *c = Of(user);
    FLOAT r[4];
    c->DocCleanRect(rc, r);
    if (!c->EventsFrozen())
        _DYorlEventsFire::HolePunchRemove(c->Events(), HandleValue(rgn), r[0], r[1], r[2], r[3], index, total, white,
                                          black);
    DropRegion(rgn);
    return c->Proc().docCleanSuccess;
}

} // namespace

void CYorlCtrl::DocCleanRect(const RECT *rc, FLOAT out[4]) {
    // A null rectangle is reported as four values converted from zero.
    RECT r = rc ? *rc : RECT{0, 0, 0, 0};
    out[0] = static_cast<FLOAT>(PixelsToScale(r.left, false, false));
    out[1] = static_cast<FLOAT>(PixelsToScale(r.top, false, true));
    // The third argument group tells sizes from positions: left and top convert as positions,
    // width and height as sizes. The subtraction is done in double, so extreme edges cannot
    // overflow a LONG.
    out[2] = static_cast<FLOAT>(PixelsToScale(static_cast<double>(r.right) - r.left, true, false));
    // The height is made positive because the two edges may come in either order: top 70 and
    // bottom 20 give 50, the same as top 20 and bottom 70.
    out[3] = static_cast<FLOAT>(PixelsToScale(std::fabs(static_cast<double>(r.bottom) - r.top), true, true));
}

void CYorlCtrl::ClearDocCleanResults() {
    // The region belongs to the control, so a handle read earlier through hDocCleanRgn is dead
    // after this. The pointer is cleared next, which keeps a later call from deleting it twice.
    if (m_proc.docCleanRgn) DeleteObject(reinterpret_cast<HGDIOBJ>(m_proc.docCleanRgn));
    m_proc.docCleanRgn = nullptr;
    SetModified();
    if (m_proc.holder) {
        // The region inside the holder has to go before the memset, which wipes the pointer to it.
        // The record itself stays allocated and is used again by the next run.
        if (m_proc.holder->pRgn) Y_FreeBitmapRgn(m_proc.holder);
        std::memset(m_proc.holder, 0, sizeof *m_proc.holder);
        SetModified();
    }
}

// The record is filled by the caller's lambda (region bitmap and handle set
// here); the library call runs inside the processing sequence.
template <class F> HRESULT CYorlCtrl::RunDocClean(F &&op, SHORT *r) {
    // A second clean-up is refused while one is running, for example when an event handler calls
    // another method. It also protects the region and holder that the running call is still
    // filling.
    if (m_proc.running) return ReportStatus(-16, false, false, r);
    int status = CheckBitmap(false);
    if (status == 1) {
        // rows and columns of the events are those of the displayed image
        Y_ChangeBitmapViewPerspective(nullptr, m_bitmap, 0);
        status = RunGuarded(&CYorlCtrl::ProgressCallback, true, false, [&](struct_YORL_Bitmap *b) {
            // Old results are dropped inside the guarded call, just before the library gets the
            // holder, so a call refused earlier by the checks leaves the previous results in
            // place.
            ClearDocCleanResults();
            HRGN out = nullptr;
            // The region goes through a local variable and is stored even when the status is a
            // failure, so whatever the library handed back still has an owner that deletes it.
            const int s = op(b, m_proc.holder, &out);
            m_proc.docCleanRgn = out;
            return s;
        });
        status = EndProgress(status, true);
        MarkChanged(0x02, false);
    }
    return ReportStatus(status, false, false, r);
}

HRESULT CYorlCtrl::Smooth(LONG iLength, LONG uFlags, SHORT *pResult) {
    return RunDocClean(
        [&](struct_YORL_Bitmap *b, struct_YORL_Bitmap *holder, HRGN *out) {
            // The records are filled by position, so the order must match the structure. Here the
            // holder comes before the region slot, while tagLINEREMOVE and tagBORDERREMOVE have
            // them the other way round.
            tagSMOOTH rec{20, static_cast<uint32_t>(uFlags), iLength, holder, nullptr};
            const int s = Y_SmoothBitmap(b, &rec, &SmoothEvent, this);
            *out = rec.hRgn;
            return s;
        },
        pResult);
}

HRESULT CYorlCtrl::LineRemove(LONG uFlags, LONG iMinLineLength, LONG iMaxLineWidth, LONG iWall, LONG iMaxWallPercent,
                              LONG iGapLength, LONG iVariance, LONG uRemoveFlags, SHORT *pResult) {
    return RunDocClean(
        [&](struct_YORL_Bitmap *b, struct_YORL_Bitmap *holder, HRGN *out) {
            // The null before the holder is the region slot, which is read back as rec.hRgn after
            // the call.
            tagLINEREMOVE rec{44,        static_cast<uint32_t>(uFlags),
                              iMinLineLength, iMaxLineWidth,
                              iWall,     iMaxWallPercent,
                              iGapLength, iVariance,
                              static_cast<uint32_t>(uRemoveFlags), nullptr,
                              holder};
            const int s = Y_LineRemoveBitmap(b, &rec, &LineEvent, this);
            *out = rec.hRgn;
            return s;
        },
        pResult);
}

HRESULT CYorlCtrl::BorderRemove(LONG uFlags, LONG uBorderToRemove, LONG iBorderPercent, LONG iWhiteNoiseLength,
                                LONG iVariance, SHORT *pResult) {
    return RunDocClean(
        [&](struct_YORL_Bitmap *b, struct_YORL_Bitmap *holder, HRGN *out) {
            tagBORDERREMOVE rec{32,           static_cast<uint32_t>(uFlags), static_cast<uint32_t>(uBorderToRemove),
                                iBorderPercent, iWhiteNoiseLength,          iVariance,
                                nullptr,      holder};
            const int s = Y_BorderRemoveBitmap(b, &rec, &BorderEvent, this);
            *out = rec.hRgn;
            return s;
        },
        pResult);
}

HRESULT CYorlCtrl::InvertedText(LONG uFlags, LONG iMinInvertWidth, LONG iMinInvertHeight, LONG iMinBlackPercent,
                                LONG iMaxBlackPercent, SHORT *pResult) {
    return RunDocClean(
        [&](struct_YORL_Bitmap *b, struct_YORL_Bitmap *holder, HRGN *out) {
            tagINVERTEDTEXT rec{32, static_cast<uint32_t>(uFlags), iMinInvertWidth, iMinInvertHeight,
                                iMinBlackPercent, iMaxBlackPercent, holder, nullptr};
            const int s = Y_InvertedTextBitmap(b, &rec, &InvertedEvent, this);
            *out = rec.hRgn;
            return s;
        },
        pResult);
}

HRESULT CYorlCtrl::DotRemove(LONG uFlags, LONG iMinDotWidth, LONG iMinDotHeight, LONG iMaxDotWidth,
                             LONG iMaxDotHeight, SHORT *pResult) {
    return RunDocClean(
        [&](struct_YORL_Bitmap *b, struct_YORL_Bitmap *holder, HRGN *out) {
            tagDOTREMOVE rec{32, static_cast<uint32_t>(uFlags), iMinDotWidth, iMinDotHeight, iMaxDotWidth,
                             iMaxDotHeight, holder, nullptr};
            const int s = Y_DotRemoveBitmap(b, &rec, &DotEvent, this);
            *out = rec.hRgn;
            return s;
        },
        pResult);
}

HRESULT CYorlCtrl::HolePunchRemove(LONG uFlags, LONG iMinHoleCount, LONG iMaxHoleCount, LONG iMinHoleWidth,
                                   LONG iMinHoleHeight, LONG iMaxHoleWidth, LONG iMaxHoleHeight, LONG iLocation,
                                   SHORT *pResult) {
    return RunDocClean(
        [&](struct_YORL_Bitmap *b, struct_YORL_Bitmap *holder, HRGN *out) {
            // Width and height alternate here: smallest width, smallest height, largest width,
            // largest height. All four are LONG values, so the compiler would not notice a swap.
            tagHOLEPUNCH rec{44,           static_cast<uint32_t>(uFlags), iMinHoleCount, iMaxHoleCount,
                             iMinHoleWidth, iMinHoleHeight,               iMaxHoleWidth, iMaxHoleHeight,
                             static_cast<uint32_t>(iLocation), holder,  nullptr};
            const int s = Y_HolePunchRemoveBitmap(b, &rec, &HoleEvent, this);
            *out = rec.hRgn;
            return s;
        },
        pResult);
}

// ---- properties --------------------------------------------------------------------------------
HRESULT CYorlCtrl::get_DocCleanSuccess(LONG *p) {
    // The getters check the pointer, store zero and then ask RunTimeOnly, so a caller that is
    // refused still finds a defined value.
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = m_proc.docCleanSuccess;
    return S_OK;
}
HRESULT CYorlCtrl::put_DocCleanSuccess(LONG v) {
    // Values above 2 are refused before anything is stored.
    if (v > 2) return InvalidValue();
    m_proc.docCleanSuccess = v;
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::get_hDocCleanRgn(OLE_HANDLE *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = HandleValue(m_proc.docCleanRgn);
    return S_OK;
}
HRESULT CYorlCtrl::put_hDocCleanRgn(OLE_HANDLE) {
    // The value assigned is ignored: an assignment of whatever handle deletes the stored region
    // and does not take over the new one.
    if (m_proc.docCleanRgn) DeleteObject(reinterpret_cast<HGDIOBJ>(m_proc.docCleanRgn));
    m_proc.docCleanRgn = nullptr;
    return S_OK;
}
HRESULT CYorlCtrl::get_DocCleanBitmap(OLE_HANDLE *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    // Having no bitmap is not an error. Without a holder, or with bit 1 of its flags clear, the
    // caller gets S_OK and a zero handle.
    if (!m_proc.holder || !(m_proc.holder->uFlags & 1)) return S_OK;
    if (m_proc.holderBlock.BuildHandOver(m_proc.holder, nullptr, this, 0)) *p = m_proc.holderBlock.Value();
    return S_OK;
}
HRESULT CYorlCtrl::put_DocCleanBitmap(OLE_HANDLE) {
    // As with the region, the assigned handle is not used and the assignment just empties the
    // holder.
    if (m_proc.holder) {
        if (m_proc.holder->pRgn) Y_FreeBitmapRgn(m_proc.holder);
        std::memset(m_proc.holder, 0, sizeof *m_proc.holder);
    }
    SetModified();
    return S_OK;
}

} // namespace yxocx
