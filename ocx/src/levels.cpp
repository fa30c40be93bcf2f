// Histograms, window levelling of high-bit gray images and value ranges.
#include "ocx.h"
#include "process_impl.h"

#include <yx/yximgproc.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace yxocx {
namespace {
constexpr uint32_t kNoColor = 0x80000000u;
bool Gray(const struct_YORL_Bitmap *b) { return b->nOrder == 2; }
} // namespace

// ---- histograms ----------------------------------------------------------------------------------
HRESULT CYorlCtrl::GetHistogram(SHORT iChannel, SHORT *pResult) {
    return RunProcess(0, false, pResult, [&](struct_YORL_Bitmap *b) {
        return Y_GetBitmapHistogram(b, m_proc.histogram, static_cast<uint32_t>(static_cast<int>(iChannel)));
    });
}
HRESULT CYorlCtrl::get_HistogramTable(SHORT iIndex, LONG *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    SHORT code = 0;
    if (iIndex < 0 || iIndex > 255) return ReportStatus(-13, false, false, &code);
    *p = static_cast<LONG>(m_proc.histogram[iIndex]);
    return S_OK;
}
HRESULT CYorlCtrl::put_HistogramTable(SHORT iIndex, LONG v) {
    SHORT code = 0;
    if (iIndex < 0 || iIndex > 255) return ReportStatus(-13, false, false, &code);
    m_proc.histogram[iIndex] = static_cast<uint32_t>(v);
    return S_OK;
}

HRESULT CYorlCtrl::GetHistogramGray(SHORT *pResult) {
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    int status = CheckBitmap(false);
    if (status == 1) {
        const int bpp = m_bitmap->nBitsPerPixel;
        int n = 0;
        uint32_t mask = 0;
        int shift = 0;
        Y_GetGrayParams(bpp, bpp, m_bitmap->nLowBit, m_bitmap->nHighBit, &n, &mask, &shift);
        const LONG entries = n >= 0 && n <= 24 ? LONG{1} << n : 0;
        ProcessState &ps = m_proc;
        if (!entries) {
            status = -13;
        } else if (ps.grayCapacity < entries) {
            // grows, never shrinks; a failure leaves the table empty
            if (ps.grayMem) {
                GlobalUnlock(ps.grayMem);
                GlobalFree(ps.grayMem);
            }
            ps.grayMem = GlobalAlloc(GHND, static_cast<size_t>(entries) * sizeof(uint32_t));
            ps.gray = ps.grayMem ? static_cast<uint32_t *>(GlobalLock(ps.grayMem)) : nullptr;
            ps.grayCapacity = ps.gray ? entries : 0;
            if (!ps.gray) {
                if (ps.grayMem) GlobalFree(ps.grayMem);
                ps.grayMem = nullptr;
                ps.graySize = 0;
                ps.grayMade = false;
                status = -3;
            }
        }
        if (status == 1) {
            ps.graySize = entries;
            std::memset(ps.gray, 0, static_cast<size_t>(entries) * sizeof(uint32_t));
            status = RunGuarded(&CYorlCtrl::ProgressCallback, true, true, [&](struct_YORL_Bitmap *b) {
                return Y_GetBitmapHistogramGray(b, ps.gray, static_cast<uint32_t>(entries));
            });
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
            const uint32_t length = lut ? static_cast<uint32_t>(std::max(b->nLUTLength, 0)) : 0;
            return st.WindowLevelBitmap ? Y_WindowLevelBitmap(b, b->nDataLowBit, b->nDataHighBit, lut, length, 1)
                                        : Y_WindowLevel(b, b->nDataLowBit, b->nDataHighBit, lut, length, 1);
        });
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
    const COLORREF a = Rgb(crStart), b = Rgb(crEnd);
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
    if (!Gray(m_bitmap)) {
        *status = -16;
        return 0;
    }
    const int high = m_bitmap->nDataHighBit < 0 ? m_bitmap->nBitsPerPixel - 1 : m_bitmap->nDataHighBit;
    const int low = std::max(m_bitmap->nDataLowBit, 0);
    const int n = high - low + 1;
    if (n < 1 || n > 24) {
        *status = -13;
        return 0;
    }
    return 1 << n;
}

// A new window-level pair (a, b) with the old table reworked to it.
int CYorlCtrl::ReworkLevels(int a, int b) {
    struct_YORL_Bitmap *bm = m_bitmap;
    if (!Gray(bm)) return 1;
    const int bpp = bm->nBitsPerPixel;
    const bool grayPair = (bm->uFlags & BITMAP_USELUT) != 0;
    int oldLow = grayPair ? bm->nLowBit : bm->nDataLowBit, oldHigh = grayPair ? bm->nHighBit : bm->nDataHighBit;
    if (oldLow < 0) oldLow = 0;
    if (oldHigh < 0) oldHigh = bpp - 1;
    const int na = a < 0 ? 0 : a, nb = b < 0 ? bpp - 1 : b;
    if (nb < na || (na == oldLow && nb == oldHigh)) return 1;
    int status;
    if (!bm->pLUT || bm->nLUTLength <= 0) {
        status = Y_WindowLevel(bm, a, b, nullptr, 0, 0);
    } else {
        const int bits = nb - na + 1, oldBits = oldHigh - oldLow + 1;
        if (bits > 24 || oldBits > 30 || oldBits < 1) return -13;
        std::vector<RGBQUAD> table;
        try {
            table.resize(size_t{1} << bits);
        } catch (...) {
            return 1; // nothing happens without the room for the new table
        }
        const uint32_t oldMask = (uint32_t{1} << oldBits) - 1;
        const uint32_t oldLength = static_cast<uint32_t>(bm->nLUTLength);
        for (uint32_t i = 0; i < table.size(); ++i) {
            uint32_t at = na < oldLow ? i >> (oldLow - na) : na > oldLow ? i << (na - oldLow) : i;
            at &= oldMask;
            // a table shorter than its bits call for is read no further than it goes
            table[i] = bm->pLUT[std::min(at, oldLength - 1)];
        }
        status = Y_WindowLevel(bm, a, b, table.data(), static_cast<uint32_t>(table.size()), 0);
    }
    MarkChanged(0x06, false);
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
    if (status == 1) status = ReworkLevels(v, m_bitmap->nDataHighBit);
    SHORT code = 0;
    return ReportStatus(status, false, false, &code);
}
HRESULT CYorlCtrl::put_LevelHighBit(SHORT v) {
    int status = CheckBitmap(false);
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
    if (n == 0) return S_OK;
    SHORT code = 0;
    if (iIndex < 0 || iIndex >= n) return ReportStatus(-13, false, false, &code);
    if (m_bitmap->pLUT) {
        if (iIndex >= m_bitmap->nLUTLength) return ReportStatus(-13, false, false, &code);
        const RGBQUAD &q = m_bitmap->pLUT[iIndex];
        *p = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    } else {
        const uint32_t g = static_cast<uint32_t>(static_cast<int64_t>(iIndex) * 255 / (n - 1)) & 0xFF;
        *p = g * 0x010101u;
    }
    return S_OK;
}

HRESULT CYorlCtrl::put_LevelLUT(LONG iIndex, OLE_COLOR v) {
    int status = 1;
    const int n = LevelLength(&status);
    if (n == 0) return S_OK;
    SHORT code = 0;
    if (iIndex < 0 || iIndex >= n) return ReportStatus(-13, false, false, &code);
    status = CheckBitmap(false);
    if (status != 1) return ReportStatus(status, false, false, &code);
    const COLORREF c = Rgb(v);
    struct_YORL_Bitmap *bm = m_bitmap;
    if (!bm->pLUT) {
        auto *t = static_cast<RGBQUAD *>(Y_OsAlloc(static_cast<uint32_t>(n) * sizeof(RGBQUAD)));
        if (!t) return ReportStatus(-1, false, false, &code);
        if (n <= 256) {
            for (int i = 0; i < n; ++i) {
                const BYTE g = static_cast<BYTE>(i * 255 / (n - 1));
                t[i] = RGBQUAD{g, g, g, 0};
            }
        } else {
            const int repeat = n / 256;
            for (int i = 0; i < n; ++i) {
                const BYTE g = static_cast<BYTE>(i / repeat);
                t[i] = RGBQUAD{g, g, g, 0};
            }
        }
        bm->pLUT = t;
        bm->nLUTLength = n;
        bm->uFlags &= ~BITMAP_USELUT;
    }
    if (iIndex >= bm->nLUTLength) return InvalidIndex();
    bm->pLUT[iIndex] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    MarkChanged(0x06, false);
    return S_OK;
}

// ---- value ranges --------------------------------------------------------------------------------
HRESULT CYorlCtrl::GetMinMaxVal(SHORT *pResult) {
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    int status = CheckBitmap(false);
    if (status == 1) {
        struct_YORL_Bitmap *bm = m_bitmap;
        int n = 0;
        uint32_t mask = 0;
        int shift = 0;
        Y_GetGrayParams(bm->nBitsPerPixel, bm->nBitsPerPixel, bm->nLowBit, bm->nHighBit, &n, &mask, &shift);
        const bool defaults = bm->nMinVal == 0 && (bm->nMaxVal == 0 || static_cast<uint32_t>(bm->nMaxVal) == mask);
        if (Gray(bm) && !defaults) {
            m_proc.minVal = bm->nMinVal, m_proc.maxVal = bm->nMaxVal;
        } else {
            status = RunGuarded(&CYorlCtrl::ProgressCallback, true, false, [&](struct_YORL_Bitmap *b) {
                uint32_t lo = 0, hi = 0;
                const int s = Y_GetMinMaxVal(b, &lo, &hi);
                if (s == 1) {
                    m_proc.minVal = static_cast<LONG>(lo), m_proc.maxVal = static_cast<LONG>(hi);
                    b->nMinVal = static_cast<int32_t>(lo), b->nMaxVal = static_cast<int32_t>(hi);
                }
                return s;
            });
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
        if (s == 1) m_proc.minBit = static_cast<SHORT>(lo), m_proc.maxBit = static_cast<SHORT>(hi);
        return s;
    });
}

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
