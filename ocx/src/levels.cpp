// Histograms, window levelling of high-bit gray images and value ranges.
#include "ocx.h"
#include "process_impl.h"

#include "levels.h"

#include <yx/yximgproc.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace yxocx {
namespace {
// What get_LevelLUT answers when there is no table. Its top bit is set, so it differs from every
// plain RGB value, whose top byte is 0.
constexpr uint32_t kNoColor = 0x80000000u;
} // namespace

// ---- histograms ----------------------------------------------------------------------------------
HRESULT CYorlCtrl::GetHistogram(SHORT iChannel, SHORT *pResult) {
    // The counts go into m_proc.histogram, which HistogramTable then reads and writes. The channel
    // is widened through int, so -1 reaches the engine as 0xFFFFFFFF.
    return RunProcess(0, false, pResult, [&](struct_YORL_Bitmap *b) {
        return Y_GetBitmapHistogram(b, m_proc.histogram, static_cast<uint32_t>(static_cast<int>(iChannel)));
    });
}
HRESULT CYorlCtrl::get_HistogramTable(SHORT iIndex, LONG *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    SHORT code = 0;
    // Indexes run from 0 to 255. Others are reported as -13, with the result already set to 0.
    if (iIndex < 0 || iIndex > 255) return ReportStatus(-13, false, false, &code);
    *p = static_cast<LONG>(m_proc.histogram[iIndex]);
    return S_OK;
}
HRESULT CYorlCtrl::put_HistogramTable(SHORT iIndex, LONG v) {
    SHORT code = 0;
    if (iIndex < 0 || iIndex > 255) return ReportStatus(-13, false, false, &code);
    // The value is kept as its 32-bit pattern, so a negative LONG reads back unchanged.
    m_proc.histogram[iIndex] = static_cast<uint32_t>(v);
    return S_OK;
}

HRESULT CYorlCtrl::GetHistogramGray(SHORT *pResult) {
    // Refused with -16 while another operation runs, before the shared table can be reallocated or
    // cleared under it.
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    int status = CheckBitmap(false);
    if (status == 1) {
        const int bpp = m_bitmap->nBitsPerPixel;
        int n = 0;
        uint32_t mask = 0;
        int shift = 0;
        Y_GetGrayParams(bpp, bpp, m_bitmap->nLowBit, m_bitmap->nHighBit, &n, &mask, &shift);
        // One counter for each gray value of n bits: n = 12 gives 4096 entries, or 16384 bytes.
        // Outside 0 to 24 bits the count is 0 and the call ends with -13; the upper limit keeps
        // the table at 16777216 entries, 64 MB.
        const LONG entries = n >= 0 && n <= 24 ? LONG{1} << n : 0;
        ProcessState &ps = m_proc;
        if (!entries) {
            status = -13;
        } else if (ps.grayCapacity < entries) {
            // grows, never shrinks; a failure leaves the table empty
            if (ps.grayMem) {
                // The old counts are not carried over, so the block is simply released and a
                // larger one allocated.
                GlobalUnlock(ps.grayMem);
                GlobalFree(ps.grayMem);
            }
            ps.grayMem = GlobalAlloc(GHND, static_cast<size_t>(entries) * sizeof(uint32_t));
            ps.gray = ps.grayMem ? static_cast<uint32_t *>(GlobalLock(ps.grayMem)) : nullptr;
            ps.grayCapacity = ps.gray ? entries : 0;
            if (!ps.gray) {
                if (ps.grayMem) GlobalFree(ps.grayMem);
                ps.grayMem = nullptr;
                // Size and flag are reset together with the pointer; otherwise the table accessors
                // would accept an index and go through a null pointer.
                ps.graySize = 0;
                ps.grayMade = false;
                status = -3;
            }
        }
        if (status == 1) {
            // The size in use can be smaller than the capacity. After a 16-bit image the block
            // holds 65536 entries; a 12-bit image then reuses it with graySize 4096, and the
            // accessors check against that.
            ps.graySize = entries;
            // A reused block still holds the previous image's counts, and GHND zeroes only a fresh
            // one.
            std::memset(ps.gray, 0, static_cast<size_t>(entries) * sizeof(uint32_t));
            status = RunGuarded(&CYorlCtrl::ProgressCallback, true, true, [&](struct_YORL_Bitmap *b) {
                return Y_GetBitmapHistogramGray(b, ps.gray, static_cast<uint32_t>(entries));
            });
            // Set whatever the run returned: by now the table exists, is cleared and has a
            // matching size, so indexing it is valid even if counting stopped early.
            ps.grayMade = true;
        }
    }
    return ReportStatus(status, false, false, pResult);
}
HRESULT CYorlCtrl::get_HistogramGrayTableSize(LONG *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = m_proc.graySize;
    return S_OK;
}
HRESULT CYorlCtrl::get_HistogramGrayTable(LONG nIndex, LONG *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    SHORT code = 0;
    // grayMade has to be tested as well as the range, because it stands for the table's existence.
    // The put below relies on the same condition.
    if (!m_proc.grayMade || nIndex < 0 || nIndex >= m_proc.graySize) return ReportStatus(-13, false, false, &code);
    *p = static_cast<LONG>(m_proc.gray[nIndex]);
    return S_OK;
}
HRESULT CYorlCtrl::put_HistogramGrayTable(LONG nIndex, LONG v) {
    SHORT code = 0;
    if (!m_proc.grayMade || nIndex < 0 || nIndex >= m_proc.graySize) return ReportStatus(-13, false, false, &code);
    m_proc.gray[nIndex] = static_cast<uint32_t>(v);
    return S_OK;
}

// ---- window levelling ----------------------------------------------------------------------------
HRESULT CYorlCtrl::WindowLevel(SHORT *pResult) {
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    int status = CheckBitmap(false);
    if (status == 1) {
        status = RunGuarded(&CYorlCtrl::ProgressCallback, true, true, [&](struct_YORL_Bitmap *b) {
            RGBQUAD *lut = b->pLUT;
            // Without a table the length is 0, and a negative stored length counts as 0 too, since
            // the cast to unsigned would turn it into a huge number.
            const uint32_t length = lut ? static_cast<uint32_t>(std::max(b->nLUTLength, 0)) : 0;
            // The property chooses between two engine calls that take the same bit range and
            // table.
            return st.WindowLevelBitmap ? Y_WindowLevelBitmap(b, b->nDataLowBit, b->nDataHighBit, lut, length, 1)
                                        : Y_WindowLevel(b, b->nDataLowBit, b->nDataHighBit, lut, length, 1);
        });
        // Marked whatever the status, so a run that stopped part way is reflected in the view too.
        MarkChanged(0x06, false);
    }
    return ReportStatus(status, false, false, pResult);
}
HRESULT CYorlCtrl::get_WindowLevelBitmap(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.WindowLevelBitmap;
    return S_OK;
}
HRESULT CYorlCtrl::put_WindowLevelBitmap(VARIANT_BOOL v) {
    st.WindowLevelBitmap = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}

HRESULT CYorlCtrl::WindowLevelFillLUT(OLE_COLOR crStart, OLE_COLOR crEnd, LONG nLow, LONG nHigh, SHORT nLowBit,
                                      SHORT nHighBit, LONG nMinValue, LONG nMaxValue, VARIANT_BOOL bInside,
                                      SHORT *pResult) {
    // Automation colours may name system colours, while the table needs real RGB values, so both
    // ends are converted first.
    const COLORREF a = Rgb(crStart), b = Rgb(crEnd);
    // The table is passed together with its length, negative lengths counting as 0. The signed
    // arguments keep their bit patterns: a low value of -1 arrives as 0xFFFFFFFF.
    const int status = Y_WindowLevelFillLUT(m_bitmap->pLUT, static_cast<uint32_t>(std::max(m_bitmap->nLUTLength, 0)),
                                            a, b, static_cast<uint32_t>(nLow), static_cast<uint32_t>(nHigh),
                                            static_cast<uint32_t>(static_cast<int>(nLowBit)),
                                            static_cast<uint32_t>(static_cast<int>(nHighBit)),
                                            static_cast<uint32_t>(nMinValue), static_cast<uint32_t>(nMaxValue),
                                            bInside ? 1u : 0u);
    MarkChanged(0x02, false);
    return ReportStatus(status, false, false, pResult);
}

// The table the current window-level pair calls for: its length, or 0 with
// the status (-2 without a bitmap, -16 for one that is not gray).
int CYorlCtrl::LevelLength(int *status) const {
    *status = 1;
    if (!Allocated()) {
        *status = -2;
        return 0;
    }
    return yxcom::LevelTableLength(m_bitmap, status);
}

// A new window-level pair (a, b) with the old table reworked to it.
int CYorlCtrl::ReworkLevels(int a, int b) {
    // The change is reported apart from the status, so the view is marked exactly when the helper
    // altered something, even if it also returns an error.
    bool changed = false;
    const int status = yxcom::ReworkLevelTable(m_bitmap, a, b, &changed);
    if (changed) MarkChanged(0x06, false);
    return status;
}

HRESULT CYorlCtrl::get_LevelLowBit(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    SHORT code = 0;
    if (!Allocated()) return ReportStatus(-2, true, false, &code);
    *p = static_cast<SHORT>(m_bitmap->nDataLowBit);
    return S_OK;
}
HRESULT CYorlCtrl::get_LevelHighBit(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    SHORT code = 0;
    if (!Allocated()) return ReportStatus(-2, true, false, &code);
    *p = static_cast<SHORT>(m_bitmap->nDataHighBit);
    return S_OK;
}
HRESULT CYorlCtrl::put_LevelLowBit(SHORT v) {
    int status = CheckBitmap(false);
    // One end moves and the other is taken from the bitmap, so moving both takes two reworks with
    // a pair in between. Going from 0..7 to 8..15, setting the high bit first passes through
    // 0..15, while setting the low bit first asks for 8..7.
    if (status == 1) status = ReworkLevels(v, m_bitmap->nDataHighBit);
    SHORT code = 0;
    return ReportStatus(status, false, false, &code);
}
HRESULT CYorlCtrl::put_LevelHighBit(SHORT v) {
    int status = CheckBitmap(false);
    // The counterpart of put_LevelLowBit: the current low bit stays and the table is reworked for
    // the new upper end.
    if (status == 1) status = ReworkLevels(m_bitmap->nDataLowBit, v);
    SHORT code = 0;
    return ReportStatus(status, true, false, &code);
}
HRESULT CYorlCtrl::get_LevelLUTLength(LONG *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    int status = 1;
    const int n = LevelLength(&status);
    SHORT code = 0;
    // No bitmap and a bitmap that is not gray are told apart by the status, since LevelLength
    // returns 0 for both.
    if (status == -2) return ReportStatus(-2, true, false, &code);
    if (status != 1) return ReportStatus(status, false, false, &code);
    *p = n;
    return S_OK;
}

HRESULT CYorlCtrl::get_LevelLUT(LONG iIndex, OLE_COLOR *p) {
    if (!p) return E_POINTER;
    *p = kNoColor;
    int status = 1;
    const int n = LevelLength(&status);
    // With no bitmap, or one that has no level table, the call succeeds and the preset kNoColor is
    // the answer.
    if (n == 0) return S_OK;
    SHORT code = 0;
    COLORREF c = 0;
    // The index is checked by the helper, which is given the length n for that purpose.
    status = yxcom::LevelTableEntry(m_bitmap, iIndex, n, &c);
    if (status != 1) return ReportStatus(status, false, false, &code);
    *p = c;
    return S_OK;
}

HRESULT CYorlCtrl::put_LevelLUT(LONG iIndex, OLE_COLOR v) {
    int status = 1;
    const int n = LevelLength(&status);
    // Without a level table to write to, the value is ignored and the call succeeds, matching the
    // read side.
    if (n == 0) return S_OK;
    SHORT code = 0;
    if (iIndex < 0 || iIndex >= n) return ReportStatus(-13, false, false, &code);
    status = CheckBitmap(false);
    if (status != 1) return ReportStatus(status, false, false, &code);
    // Noted before the write, because the answer to a -13 depends on it: with a table already
    // present it raises the invalid index error, without one it goes through ReportStatus like
    // other statuses.
    const bool hadTable = m_bitmap->pLUT != nullptr;
    status = yxcom::PutLevelTableEntry(m_bitmap, iIndex, n, Rgb(v));
    if (status == -13 && hadTable) return InvalidIndex();
    if (status != 1) return ReportStatus(status, false, false, &code);
    MarkChanged(0x06, false);
    return S_OK;
}

// ---- value ranges --------------------------------------------------------------------------------
HRESULT CYorlCtrl::GetMinMaxVal(SHORT *pResult) {
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    int status = CheckBitmap(false);
    if (status == 1) {
        struct_YORL_Bitmap *bm = m_bitmap;
        // If the range stored in the bitmap still counts, it is taken over and the pixels are not
        // scanned.
        if (yxcom::StoredMinMaxCounts(bm)) {
            m_proc.minVal = bm->nMinVal, m_proc.maxVal = bm->nMaxVal;
        } else {
            status = RunGuarded(&CYorlCtrl::ProgressCallback, true, false, [&](struct_YORL_Bitmap *b) {
                uint32_t lo = 0, hi = 0;
                const int s = Y_GetMinMaxVal(b, &lo, &hi);
                // Results are stored on success alone, so a failed or cancelled scan leaves the
                // previous range. Writing them into the bitmap as well lets a later call use the
                // stored range when StoredMinMaxCounts accepts it.
                if (s == 1) {
                    m_proc.minVal = static_cast<LONG>(lo), m_proc.maxVal = static_cast<LONG>(hi);
                    b->nMinVal = static_cast<int32_t>(lo), b->nMaxVal = static_cast<int32_t>(hi);
                }
                return s;
            });
            // EndProgress may turn the status into another one, so the original is kept to
            // recognise -100, after which the view is synchronised again. The other guarded runs
            // here pass true as the third argument and do not call EndProgress themselves.
            const int raw = status;
            status = EndProgress(status, true);
            if (raw == -100) Sync();
        }
    }
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::GetMinMaxBits(SHORT *pResult) {
    return RunProcess(0, false, pResult, [&](struct_YORL_Bitmap *b) {
        int lo = 0, hi = 0;
        const int s = Y_GetMinMaxBits(b, &lo, &hi);
        // Both bits change together and on success alone, so MinBit and MaxBit come from the same
        // scan.
        if (s == 1) m_proc.minBit = static_cast<SHORT>(lo), m_proc.maxBit = static_cast<SHORT>(hi);
        return s;
    });
}

// These getters do no scanning: they return what the last successful GetMinMaxVal or GetMinMaxBits
// left in m_proc. A caller must run the matching method first, and again after the image changes,
// to get current values.
#define YX_RANGE_GET(N, T, F)                                                                                  \
    HRESULT CYorlCtrl::get_##N(T *p) {                                                                         \
        if (!p) return E_POINTER;                                                                              \
        *p = 0;                                                                                                \
        if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;                                                 \
        *p = m_proc.F;                                                                                         \
        return S_OK;                                                                                           \
    }
YX_RANGE_GET(MinVal, LONG, minVal)
YX_RANGE_GET(MaxVal, LONG, maxVal)
YX_RANGE_GET(MinBit, SHORT, minBit)
YX_RANGE_GET(MaxBit, SHORT, maxBit)
#undef YX_RANGE_GET

} // namespace yxocx
