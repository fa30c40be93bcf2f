// The resample (box average / linear ramp) and bicubic (cubic spline)
// engines of Y_SizeBitmap: rows stream through a working format, are
// resampled across, then combined down by the row formulas.
#include "progress.h"
#include "resample_internal.h"
#include "resize_internal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace yx::kernel {
namespace {

using namespace resample;

// Resizes a bitmap by streaming its rows through a working format of whole 8-bit or 16-bit
// samples, which can be averaged where packed or palette pixels cannot. ResizeFiltered picks that
// format from the source, locks both bitmaps and runs an Engine of the matching sample type. Setup
// must come first, as it sizes the buffers and starts the dithering the row methods use. The grow
// and shrink loops then pull source rows through Resampled, already at target width, and push
// finished rows through Emit, which numbers them with m_nDone.
struct Working {
    int nDepth = 24;     // working bits per pixel
    int nChannels = 3;
    bool b16 = false;    // 16-bit samples
    int nInDepth = 0;    // depth converted from (0: 8-bit gray form)
    bool bGrayOrder = false;
    bool bDither = false;
    bool bSkipIn = false;  // source rows already in the working format
    bool bSkipOut = false; // working rows already in the bitmap's format
};

// Only the source is examined, so the destination must share its depth and order for the output
// side to fit.
Working ChooseWorking(const struct_YORL_Bitmap *b) {
    Working k;
    const int bpp = b->nBitsPerPixel;
    k.nInDepth = bpp;
    // Tested ahead of the plain 16-bit case below, which would otherwise take 16-bit gray for
    // colour and spread it over four channels.
    if (b->nOrder == ORDER_GRAY && (bpp == 12 || bpp == 16)) {
        k.nDepth = 16, k.nChannels = 1, k.b16 = true, k.bGrayOrder = true;
    } else if (bpp == 8 && Y_IsGrayScaleBitmap(b) == GRAY_ORDEREDNORMAL) {
        // The zero depth marks ordered gray; WriteRow tests for it to convert back to the same
        // form.
        k.nDepth = 24, k.nChannels = 3, k.nInDepth = 0;
    } else if (bpp == 24) {
        k.nDepth = 24, k.nChannels = 3;
        k.bSkipIn = k.bSkipOut = b->nOrder == ORDER_BGR;
    } else if (bpp == 16 || bpp == 32) {
        k.nDepth = 32, k.nChannels = 4;
        k.bSkipIn = k.bSkipOut = bpp == 32 && b->nOrder == ORDER_BGR;
    } else if (bpp == 48 || bpp == 64) {
        k.nDepth = bpp, k.nChannels = bpp / 16, k.b16 = true;
        k.bSkipIn = k.bSkipOut = b->nOrder == ORDER_BGR;
    } else {
        // What is left, such as 4-bit or non-gray 8-bit rows, is mixed at 24 bits. Mixing gives
        // colours the palette need not hold, hence the dithering on the way out.
        k.nDepth = 24, k.nChannels = 3, k.bDither = true;
    }
    return k;
}

template <typename T>
class Engine {
public:
    Engine(struct_YORL_Bitmap *s, struct_YORL_Bitmap *d, const Working &k, bool bBicubic)
        : m_s(s), m_d(d), m_k(k), m_bBicubic(bBicubic) {}

    // The flag is set only once dithering has started, so a Setup that failed earlier stops
    // nothing.
    ~Engine() {
        if (m_bDithering)
            Y_StopDithering(&m_aux);
    }

    int Run();

private:
    int Setup();
    int ReadRow(int k, T *pOut); // source row k resampled across into pOut
    int WriteRow(int i, const T *pRow);
    int Resampled(int k, std::vector<T> &v) { return ReadRow(std::clamp(k, 0, m_H - 1), v.data()); }
    // m_nDone is both the next row number and the count of rows written, so it moves on only after
    // a good write. Rows past the target height are dropped without error.
    int Emit(const T *pRow) {
        if (m_nDone >= m_h)
            return YX_OK;
        int rc = WriteRow(m_nDone, pRow);
        if (rc != YX_OK)
            return rc;
        ++m_nDone;
        return m_progress->Step();
    }
    int GrowLinear();
    int GrowSpline();
    int ShrinkBox(int q, int r, int nDiv);

    struct_YORL_Bitmap *m_s, *m_d;
    Working m_k;
    bool m_bBicubic;
    // Capitals are source sizes, small letters target sizes. m_nSamples counts channel values in a
    // target row, not pixels or bytes.
    int m_W = 0, m_H = 0, m_w = 0, m_h = 0, m_nSamples = 0, m_nDone = 0;
    int m_qx = 0, m_rx = 0;
    bool m_bGrowX = false;
    uint32_t m_nSrcBytes = 0, m_nDstBytes = 0;
    RGBQUAD m_pal[256]{}, m_dstPal[256]{};
    std::vector<uint8_t> m_in, m_out;
    std::vector<float> m_M, m_U;
    struct_YORL_Bitmap m_aux{};
    bool m_bDithering = false;
    // Points at a local of Run, so it is valid only while Run is active.
    Progress *m_progress = nullptr;
};

template <typename T>
int Engine<T>::Setup() {
    m_W = m_s->nWidth, m_H = m_s->nHeight, m_w = m_d->nWidth, m_h = m_d->nHeight;
    m_nSamples = m_w * m_k.nChannels;
    // The quotient is the larger width over the smaller: 10 to 25 and 25 to 10 both give 2 with
    // remainder 5, and this flag tells the line functions which way to read it.
    m_bGrowX = m_w >= m_W;
    if (m_bGrowX)
        m_qx = m_w / m_W, m_rx = m_w % m_W;
    else
        m_qx = m_W / m_w, m_rx = m_W % m_w;
    m_nSrcBytes = static_cast<uint32_t>(RowBytes64(static_cast<uint64_t>(m_W), static_cast<uint64_t>(m_s->nBitsPerPixel)));
    m_nDstBytes = static_cast<uint32_t>(RowBytes64(static_cast<uint64_t>(m_w), static_cast<uint64_t>(m_d->nBitsPerPixel)));
    const size_t nWorkIn = static_cast<size_t>(m_W) * (m_k.nDepth / 8);
    const size_t nWorkOut = static_cast<size_t>(m_w) * (m_k.nDepth / 8);
    try {
        // Rows are converted in place, so each buffer must fit the larger of the stored and
        // working forms: 100 pixels take 50 bytes at 4 bits but 300 at 24.
        m_in.resize(std::max<size_t>(m_nSrcBytes, nWorkIn) + 16);
        m_out.resize(std::max<size_t>(m_nDstBytes, nWorkOut) + 16);
        if (m_bBicubic && m_bGrowX) {
            m_M.resize(static_cast<size_t>(m_W) * m_k.nChannels);
            m_U.resize(static_cast<size_t>(m_W) * m_k.nChannels);
        }
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    ReadBitmapPalette(m_s, m_pal);
    if (m_k.bDither) {
        const int n = ReadBitmapPalette(m_d, m_dstPal);
        int rc = Y_InitBitmap(&m_aux, m_w, m_h, 24);
        if (rc != YX_OK)
            return rc;
        m_aux.nOrder = ORDER_BGR;
        m_aux.nDitheringMethod = CRD_FLOYDSTEINDITHERING;
        const int nColors = m_d->nColors > 0 ? std::min(m_d->nColors, n) : n;
        rc = Y_StartDitheringExt(&m_aux, m_dstPal, static_cast<uint32_t>(nColors), m_d->nBitsPerPixel, nullptr);
        if (rc != YX_OK)
            return rc;
        m_bDithering = true;
    }
    return YX_OK;
}

template <typename T>
int Engine<T>::ReadRow(int k, T *pOut) {
    uint8_t *buf = m_in.data();
    if (Y_GetBitmapRow(m_s, buf, k, m_nSrcBytes) < 0)
        return YX_ERR_READ;
    if (!m_k.bSkipIn) {
        const int rc = Y_ConvertBufferExt(buf, m_W, m_k.nInDepth, m_k.nDepth, m_s->nOrder,
                                          m_k.bGrayOrder ? ORDER_GRAY : ORDER_BGR, m_k.bGrayOrder ? nullptr : m_pal, nullptr,
                                          m_k.bGrayOrder ? 7u : 0u, m_s->nLowBit, m_s->nHighBit);
        if (rc < 0)
            return rc;
    }
    const T *src = reinterpret_cast<const T *>(buf);
    if constexpr (sizeof(T) == 1) {
        if (m_bBicubic)
            SplineResampleLine8(0, m_qx, 0, m_rx, 0, src, m_W, m_w, m_W, m_w, m_bGrowX, pOut, m_M.data(), m_U.data(),
                                m_k.nChannels);
        else
            ResampleLine8(0, m_qx, 0, m_rx, src, pOut, m_w, m_W, m_w, m_bGrowX, m_k.nChannels);
    } else {
        if (m_bBicubic)
            SplineResampleLine16(0, m_qx, 0, m_rx, 0, src, m_W, m_w, m_W, m_w, m_bGrowX, pOut, m_M.data(), m_U.data(),
                                 m_k.nChannels);
        else
            ResampleLine16(0, m_qx, 0, m_rx, src, pOut, m_w, m_W, m_w, m_bGrowX, m_k.nChannels);
    }
    return YX_OK;
}

template <typename T>
int Engine<T>::WriteRow(int i, const T *pRow) {
    uint8_t *buf = m_out.data();
    const size_t nBytes = static_cast<size_t>(m_nSamples) * sizeof(T);
    if (m_bDithering) {
        const int rc = Y_DitherLine(&m_aux, pRow, buf);
        if (rc < 0)
            return rc;
    } else if (m_k.bSkipOut) {
        std::memcpy(buf, pRow, nBytes);
    } else {
        // Works on a copy because the conversion overwrites its buffer, while the caller may emit
        // the same row again or start the next ramp from it.
        std::memcpy(buf, pRow, nBytes);
        const int nOut = m_k.nInDepth == 0 ? 0 : m_d->nBitsPerPixel;
        const int rc = Y_ConvertBufferExt(buf, m_w, m_k.nDepth, nOut, m_k.bGrayOrder ? ORDER_GRAY : ORDER_BGR,
                                          m_d->nOrder, nullptr, nullptr, m_k.bGrayOrder ? 11u : 0u, m_d->nLowBit,
                                          m_d->nHighBit);
        if (rc < 0)
            return rc;
    }
    const int rc = Y_PutBitmapRow(m_d, buf, i, m_nDstBytes);
    return rc < 0 ? rc : YX_OK;
}

// Source row k yields n target rows that ramp from it towards row k + 1, where n is q or, when the
// remainder adds up to m_H, q + 1. For 3 rows to 8, q and r are both 2 and n runs 2, 3, 3.
template <typename T>
int Engine<T>::GrowLinear() {
    const int q = m_h / m_H, r = m_h % m_H;
    std::vector<T> cur, next, out;
    std::vector<int32_t> ramp;
    try {
        cur.resize(m_nSamples);
        next.resize(m_nSamples);
        out.resize(m_nSamples);
        ramp.resize(static_cast<size_t>(m_nSamples) * 4);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    RampState st{ramp.data(), ramp.data() + m_nSamples, ramp.data() + 2 * m_nSamples, ramp.data() + 3 * m_nSamples};
    int rc = Resampled(0, cur);
    if (rc != YX_OK)
        return rc;
    int acc = 0;
    bool bFirst = true;
    for (int k = 0; m_nDone < m_h; ++k) {
        acc += r;
        int n = q;
        if (acc >= m_H)
            acc -= m_H, ++n;
        if (n < 1)
            n = 1;
        // Half of the first step is written ahead as plain copies, which shifts the ramps down;
        // the height test then cuts the last step short. With 3 rows to 8, one extra copy leaves
        // the last source row 2 rows instead of 3.
        if (bFirst) {
            bFirst = false;
            const int extra = std::min(n / 2, m_h - 1);
            for (int e = 0; e < extra; ++e)
                if ((rc = Emit(cur.data())) != YX_OK)
                    return rc;
        }
        if (k + 1 < m_H) {
            if ((rc = Resampled(k + 1, next)) != YX_OK)
                return rc;
        } else {
            // No row follows the last one, so it is held flat by the equal-rows branch below.
            next = cur;
        }
        if (next == cur) {
            for (int m = 0; m < n && m_nDone < m_h; ++m)
                if ((rc = Emit(cur.data())) != YX_OK)
                    return rc;
        } else {
            if constexpr (sizeof(T) == 1)
                RampStart8(cur.data(), next.data(), n, m_nSamples, st);
            else
                RampStart16(cur.data(), next.data(), n, m_nSamples, st);
            for (int m = 0; m < n && m_nDone < m_h; ++m) {
                if (m > 0) {
                    RampAdvance(n, m_nSamples, st);
                    if constexpr (sizeof(T) == 1)
                        RampStore8(st, m_nSamples, out.data());
                    else
                        RampStore16(st, m_nSamples, out.data());
                    rc = Emit(out.data());
                } else {
                    rc = Emit(cur.data());
                }
                if (rc != YX_OK)
                    return rc;
            }
        }
        cur.swap(next);
    }
    return YX_OK;
}

// Slides a window of four source rows and interpolates between the middle two, y[1] and y[2], at
// fraction t. Missing neighbours are filled by repeating the first or last row, so a one-row
// source fills all four slots.
template <typename T>
int Engine<T>::GrowSpline() {
    std::vector<T> y[4], out;
    std::vector<float> Mj, Mk;
    try {
        for (auto &v : y)
            v.resize(m_nSamples);
        out.resize(m_nSamples);
        Mj.resize(m_nSamples);
        Mk.resize(m_nSamples);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    int rc = Resampled(0, y[1]);
    if (rc != YX_OK)
        return rc;
    y[0] = y[1];
    int nNext = 1; // next unread source row
    for (int i = 2; i < 4; ++i) {
        if (nNext < m_H) {
            if ((rc = Resampled(nNext++, y[i])) != YX_OK)
                return rc;
        } else {
            y[i] = y[i - 1];
        }
    }
    auto window = [&]() {
        if constexpr (sizeof(T) == 1)
            SplineWindow8(y[0].data(), y[1].data(), y[2].data(), y[3].data(), m_nSamples, Mj.data(), Mk.data());
        else
            SplineWindow16(y[0].data(), y[1].data(), y[2].data(), y[3].data(), m_nSamples, Mj.data(), Mk.data());
    };
    window();
    // At most 1, since Run comes here only when the target is at least as high as the source. One
    // subtraction is therefore enough to bring t back below 1 after a step.
    const float x = static_cast<float>(m_H) / static_cast<float>(m_h);
    float t = 0.0f;
    bool bFirst = true;
    while (m_nDone < m_h) {
        if constexpr (sizeof(T) == 1)
            SplineRow8(y[1].data(), y[2].data(), Mj.data(), Mk.data(), t, m_nSamples, out.data());
        else
            SplineRow16(y[1].data(), y[2].data(), Mj.data(), Mk.data(), t, m_nSamples, out.data());
        if ((rc = Emit(out.data())) != YX_OK)
            return rc;
        if (bFirst) {
            bFirst = false;
            // Repeats the first row for about half a source step: 10 rows to 40 give x = 0.25 and
            // 2 extra rows.
            const int extra = static_cast<int>(0.5f / x);
            for (int e = 0; e < extra && m_nDone < m_h; ++e)
                if ((rc = Emit(out.data())) != YX_OK)
                    return rc;
        }
        t += x;
        if (t >= 1.0f) {
            t -= 1.0f;
            // The swaps rotate the buffers without copying samples: each row moves down one slot
            // and the oldest lands in y[3], to be overwritten.
            std::swap(y[0], y[1]);
            std::swap(y[1], y[2]);
            std::swap(y[2], y[3]);
            if (nNext < m_H) {
                if ((rc = Resampled(nNext++, y[3])) != YX_OK)
                    return rc;
            } else {
                y[3] = y[2];
            }
            // Mj and Mk still belong to the previous four rows until this runs.
            window();
        }
    }
    return YX_OK;
}

// Each target row is made from n successive source rows, n being q, plus one whenever the
// remainder adds up to nDiv. For 10 rows to 4, q and r are both 2 and n runs 2, 3, 2, 3.
template <typename T>
int Engine<T>::ShrinkBox(int q, int r, int nDiv) {
    std::vector<T> row, out;
    std::vector<uint32_t> sum;
    try {
        row.resize(m_nSamples);
        out.resize(m_nSamples);
        // The sums are zeroed once here and not again in this method, so each later box builds on
        // what the store call leaves in them.
        sum.assign(m_nSamples, 0u);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    int next = 0, acc = 0, rc = YX_OK;
    while (m_nDone < m_h) {
        acc += r;
        int n = q;
        if (acc >= nDiv)
            acc -= nDiv, ++n;
        if (n < 1)
            n = 1;
        for (int k = 0; k < n; ++k) {
            // Once the source runs out, row still holds the last one and is added again, so the
            // sum has the n terms that the store is told of.
            if (next < m_H)
                if ((rc = Resampled(next++, row)) != YX_OK)
                    return rc;
            if constexpr (sizeof(T) == 1)
                BoxAdd8(row.data(), sum.data(), m_nSamples);
            else
                BoxAdd16(row.data(), sum.data(), m_nSamples);
        }
        if constexpr (sizeof(T) == 1)
            BoxStore8(sum.data(), n, m_nSamples, out.data());
        else
            BoxStore16(sum.data(), n, m_nSamples, out.data());
        if ((rc = Emit(out.data())) != YX_OK)
            return rc;
    }
    return YX_OK;
}

template <typename T>
int Engine<T>::Run() {
    int rc = Setup();
    if (rc != YX_OK)
        return rc;
    Progress progress(static_cast<uint32_t>(m_h));
    m_progress = &progress;
    rc = progress.Start();
    if (rc != YX_OK)
        return rc;
    if (m_h >= m_H)
        return m_bBicubic ? GrowSpline() : GrowLinear();
    if (m_bBicubic) {
        // Keeps the division by m_h - 1 below from dividing by zero; the whole height becomes one
        // box.
        if (m_h == 1)
            return ShrinkBox(m_H, 0, 1);
        // Cubic mode also uses boxes downwards when shrinking, but spaces them by one row less on
        // both sides. For 10 rows to 4 each box has 3 rows, and the last is source row 9 taken
        // three times.
        return ShrinkBox((m_H - 1) / (m_h - 1), (m_H - 1) % (m_h - 1), m_h);
    }
    return ShrinkBox(m_H / m_h, m_H % m_h, m_h);
}

} // namespace

int ResizeFiltered(struct_YORL_Bitmap *pSrc, struct_YORL_Bitmap *pDst, bool bBicubic) {
    if (!pSrc || !pDst || pSrc->nWidth <= 0 || pSrc->nHeight <= 0 || pDst->nWidth <= 0 || pDst->nHeight <= 0)
        return YX_ERR_BITMAP;
    const Working k = ChooseWorking(pSrc);
    const int la = Y_LockBitmap(pSrc), lb = Y_LockBitmap(pDst);
    int rc;
    if (k.b16) {
        // The inner scope destroys the engine, and so ends its dithering, before the bitmaps are
        // unlocked.
        Engine<uint16_t> e(pSrc, pDst, k, bBicubic);
        rc = e.Run();
    } else {
        Engine<uint8_t> e(pSrc, pDst, k, bBicubic);
        rc = e.Run();
    }
    Y_UnlockBitmap(pDst, lb);
    Y_UnlockBitmap(pSrc, la);
    return rc;
}

} // namespace yx::kernel
