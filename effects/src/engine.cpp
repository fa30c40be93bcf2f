// The effect blit engine: validation, composition, the pass brush and the
// dispatch of effect codes to their steppers; the ticker and pass delay.
#include "effects.h"
#include "transitions.h"
#include "export_guard.h"

namespace yx::efx {

// Carries out one transition call: the exported blit checks its arguments, folds transparency or a
// raster operation into an off-screen copy, selects a dither brush when there are several passes,
// and hands the filled EFXCONTEXT to the stepper that Dispatch picks by code range. The brush and
// the off-screen copy are released once the stepper returns, whatever its result. A Ticker needs
// Start first, which fixes the number of steps, then Step, Report or Skip; a callback answer other
// than 1 is passed back up. Results made here are 1 for done, -13 for a bad argument and -1 for a
// failed GDI object.
int Ticker::Start(uint32_t n) {
    if (!cb_) return 1;
    n_ = n ? n : 1;
    // Whole-number percentages: q_ is added at each step, r_ gathers in carry_, and each full n_
    // gathered gives one percent more. With 3 steps q_ is 33 and r_ is 1, so the reports are 33,
    // 66 and 100.
    q_ = 100 / n_, r_ = 100 % n_, percent_ = 0, carry_ = 0;
    return cb_(0, user_);
}

int Ticker::Report() {
    if (!cb_) return 1;
    percent_ += q_;
    carry_ += r_;
    if (carry_ >= n_) {
        ++percent_, carry_ -= n_;
        return cb_(static_cast<int>(percent_), user_);
    }
    // With more than 100 steps q_ is 0, and a step that leaves the percentage unchanged tells the
    // callback nothing and answers 1. With 250 steps r_ is 100, so the first report, 1 percent,
    // comes at step 3.
    return q_ ? cb_(static_cast<int>(percent_), user_) : 1;
}

int Ticker::Skip(uint64_t count) {
    if (!cb_) return 1;
    // with a quotient every step reports, and there are at most 100 steps
    if (q_) {
        for (; count; --count)
            if (const int r = Report(); r != 1) return r;
        return 1;
    }
    // otherwise only the steps whose carry reaches N report
    while (count) {
        // Start must have run: then a q_ of 0 means n_ is above 100 and r_ is 100, a valid
        // divisor. The division rounds up: with n_ 250 and carry_ 50, 299 / 100 gives 2 steps to
        // the next report.
        const uint64_t upto = (n_ - carry_ + r_ - 1) / r_;
        if (upto > count) {
            // The count ends before the next report, so carry_ stays below n_, just as the same
            // number of Report calls would leave it.
            carry_ += static_cast<uint32_t>(count * r_);
            return 1;
        }
        // The subtraction may wrap below zero, but adding carry_ wraps it back: 50 + 200 - 250
        // leaves 0.
        carry_ += static_cast<uint32_t>(upto * r_) - n_;
        count -= upto;
        if (const int r = cb_(static_cast<int>(++percent_), user_); r != 1) return r;
    }
    return 1;
}

bool Ticker::Unpaced() const {
    if (cb_) return false;
    // Must round as EfxDelay does: on the NT family a delay of 4 ms is no wait at all, so it
    // counts as unpaced.
    return (GetVersion() & 0x80000000u) ? ctx_->uDelay == 0 : ctx_->uDelay / 5 * 5 == 0;
}

int Ticker::Step() {
    const int r = Report();
    // A stopped transition returns at once, without a last wait.
    if (r == 1) EfxDelay(ctx_->uDelay);
    return r;
}

namespace {
// Waits `ms` on the millisecond clock, asleep: the rest of the wait is slept
// at once and again while the clock shows a short wake. A clock that does
// not follow the sleep (a test's clock, moved by its reads) is read until
// it shows the wait passed, as before.
void WaitTicks(uint32_t ms) {
    const DWORD t0 = GetTickCount();
    DWORD now = GetTickCount();
    // Unsigned differences keep the wait right when the tick count wraps past zero, so compare
    // elapsed times here, not the times themselves.
    while (now - t0 < ms) {
        const DWORD left = ms - (now - t0);
        Sleep(left);
        const DWORD after = GetTickCount();
        if (after - now < left) {
            // The clock moved less than the sleep asked for, so the remainder is polled without
            // sleeping.
            while (GetTickCount() - t0 < ms) {
            }
            return;
        }
        // The clock has advanced by at least `left`, so the elapsed time now reaches `ms` and the
        // loop ends.
        now = after;
    }
}
} // namespace

void EfxDelay(uint32_t ms) {
    // the 9x family waits the exact time (its interval timer is not ours to
    // read), the NT family whole 5 ms
    const uint32_t wait = (GetVersion() & 0x80000000u) ? ms : ms / 5 * 5;
    // On the NT family 12 ms becomes 10 and anything under 5 becomes no wait.
    if (wait > 0) WaitTicks(wait);
}

int EfxComposeTransparent(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, COLORREF colour, DWORD rop) {
    if (!dst || !src) return -13;
    HDC maskDc = CreateCompatibleDC(dst);
    if (!maskDc) return -1;
    HBITMAP maskBm = CreateBitmap(w, h, 1, 1, nullptr);
    if (!maskBm) {
        DeleteDC(maskDc);
        return -1;
    }
    HBITMAP maskOld = SelectObject(maskDc, maskBm);

    // The colour bitmap is made from a display DC because colourDc still holds its default
    // one-pixel monochrome bitmap, and a bitmap compatible with that would be monochrome too.
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC colourDc = CreateCompatibleDC(dst);
    HBITMAP colourBm = CreateCompatibleBitmap(display, w, h);
    HBITMAP colourOld = SelectObject(colourDc, colourBm);
    HPALETTE palOld = nullptr, pal = nullptr;
    // This bit marks a palette index rather than an RGB value, so the source's palette has to be
    // in colourDc before the pixels and the colour are matched there.
    if (colour & 0x01000000u) {
        pal = EfxGetDcPalette(src);
        if (pal) {
            palOld = SelectPalette(colourDc, pal, TRUE);
            RealizePalette(colourDc);
        }
    }
    BitBlt(colourDc, 0, 0, w, h, src, xs, ys, kSrcCopy);
    EfxMapDisplayColor(colourDc, &colour);
    // A blit from colour to monochrome turns pixels equal to the source DC's background colour
    // into 1 and the others into 0. This must therefore be set before the copy into maskDc, which
    // builds the mask.
    const COLORREF bkOld = SetBkColor(colourDc, colour);
    BitBlt(maskDc, 0, 0, w, h, colourDc, 0, 0, kSrcCopy);
    SetBkColor(colourDc, bkOld);
    if (pal) SelectPalette(colourDc, palOld, FALSE);
    SelectObject(colourDc, colourOld);
    if (colourBm) DeleteObject(colourBm);
    if (colourDc) DeleteDC(colourDc);
    if (display) DeleteDC(display);

    const int r = EfxMaskedBlt(dst, x, y, w, h, src, xs, ys, maskDc, 0, 0, rop);
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(maskDc, maskOld);
    DeleteObject(maskBm);
    DeleteDC(maskDc);
    return r;
}

namespace {

int Dispatch(EFXCONTEXT *c) {
    const int32_t e = static_cast<int32_t>(c->uEffect);
    if (e == 1001) return EfxNoPicture(c);
    if (e == 9000) return EfxZoomIn(c);
    if (e == 9001) return EfxZoomOut(c);
    if (e >= 10000 && e <= 10003) return EfxDrip(c);
    if (e >= 2000 && e <= 2042) {
        bool handled = false;
        // A code in this range that the wipe leaves unhandled matches no later range and ends as
        // the plain copy.
        const int r = EfxWipe(c, &handled);
        if (handled) return r;
    }
    if (e >= 3000 && e <= 3005) return EfxRectWipe(c);
    if (e >= 4000 && e <= 4029) return EfxCircleWipe(c);
    if (e >= 5000 && e <= 5007) return EfxPush(c);
    if (e >= 6000 && e <= 6013) return EfxSlide(c);
    if (e >= 7000 && e <= 7007) return EfxRoll(c);
    if (e >= 8000 && e <= 8003) return EfxRotate(c);
    if (e >= 11000 && e <= 11006) return EfxBlind(c);
    if (e >= 12000 && e <= 12009) return EfxRandom(c);
    if (e >= 13000 && e <= 13007) return EfxChecker(c);
    if (e >= 14000 && e <= 14007) return EfxBlocks(c);
    if (e >= 15000 && e <= 16999) return EfxShapeWipe(c);
    auto digits = [](int n, int add, int d[4]) {
        // Reads the offset as four base-4 digits, highest first, one direction per quarter. Code
        // 2100 is offset 57, which gives 0, 3, 2, 1.
        d[0] = (n / 64) % 4 + add, d[1] = (n / 16) % 4 + add, d[2] = (n / 4) % 4 + add, d[3] = n % 4 + add;
    };
    int d[4];
    if (e >= 2043 && e <= 2554) {
        // The second block of 256 codes holds the same combinations with 4 added to each digit:
        // 2300 is offset 1 and gives 4, 4, 4, 5.
        digits(e >= 2299 ? e - 2299 : e - 2043, e >= 2299 ? 4 : 0, d);
        return EfxWipeQuarters(c, d[0], d[1], d[2], d[3]);
    }
    if (e >= 5008 && e <= 5263) return digits(e - 5008, 0, d), EfxPushQuarters(c, d[0], d[1], d[2], d[3]);
    if (e >= 6014 && e <= 6525) {
        digits(e >= 6270 ? e - 6270 : e - 6014, e >= 6270 ? 4 : 0, d);
        return EfxSlideQuarters(c, d[0], d[1], d[2], d[3]);
    }
    if (e >= 7008 && e <= 7263) return digits(e - 7008, 0, d), EfxRollQuarters(c, d[0], d[1], d[2], d[3]);
    if (e >= 8004 && e <= 8259) return digits(e - 8004, 0, d), EfxRotateQuarters(c, d[0], d[1], d[2], d[3]);
    // every other code is one plain copy of the whole area
    return EfxBltNone(c);
}

} // namespace
} // namespace yx::efx

using namespace yx::efx;

static int EfxEffectBltBody(HDC hdcDest, int nXDest, int nYDest, int nWidth, int nHeight, HDC hdcSrc, int nXSrc,
                          int nYSrc, uint32_t uEffect, uint32_t uGrain, uint32_t uDelay, int nPass, uint32_t uMaxPass,
                          BOOL fTransparency, COLORREF crTransparency, uint32_t uWandWidth, COLORREF crWand,
                          uint32_t uROP) {
    if (uMaxPass == 0) uMaxPass = 1;
    if (uEffect == 0) uEffect = 1000;
    // Passes count from 1 and levels from 0: pass 2 of 4 is level 1 of 3. Pass 0 wraps to the
    // largest value and fails the range check below.
    uint32_t levels = uMaxPass - 1, level = static_cast<uint32_t>(nPass) - 1;
    // For these codes a pass number other than 1 becomes a single full pass: it cannot fail the
    // range check and uses no dither brush.
    if (level != 0 && uEffect >= 5000 && uEffect <= 5263) levels = 0, level = 0;
    if (levels < level || nWidth < 0 || nHeight < 0 || !hdcDest || uGrain == 0) return -13;
    // the steppers count in signed steps
    if (uGrain > 0x7FFFFFFFu) return -13;
    // An empty area succeeds without painting or calling the callback, but only after the
    // arguments above have passed.
    if (nWidth == 0 || nHeight == 0) return 1;

    EFXCONTEXT c{};
    c.hdcDest = hdcDest, c.nXDest = nXDest, c.nYDest = nYDest, c.nWidth = nWidth, c.nHeight = nHeight;
    c.hdcSrc = hdcSrc, c.nXSrc = nXSrc, c.nYSrc = nYSrc;
    HDC composeDc = nullptr;
    // The operation is applied once, off screen, so that the steppers only copy finished pixels.
    // Applied step by step, an operation such as XOR would undo itself wherever two steps overlap.
    if (fTransparency || uROP != kSrcCopy) {
        composeDc = CreateCompatibleDC(hdcDest);
        if (!composeDc) return -1;
        c.hbmCompose = CreateCompatibleBitmap(hdcDest, nWidth, nHeight);
        if (!c.hbmCompose) {
            DeleteDC(composeDc);
            return -1;
        }
        c.hbmComposeOld = (SelectObject(composeDc, c.hbmCompose));
        // Transparency and most raster operations need the present destination pixels, so these go
        // in first.
        BitBlt(composeDc, 0, 0, nWidth, nHeight, hdcDest, nXDest, nYDest, kSrcCopy);
        const int r = fTransparency
                          ? EfxComposeTransparent(composeDc, 0, 0, nWidth, nHeight, hdcSrc, nXSrc, nYSrc,
                                                  crTransparency, uROP)
                          : (BitBlt(composeDc, 0, 0, nWidth, nHeight, hdcSrc, nXSrc, nYSrc, uROP), 1);
        if (r != 1) {
            SelectObject(composeDc, c.hbmComposeOld);
            DeleteObject(c.hbmCompose);
            DeleteDC(composeDc);
            return r;
        }
        // From here the composed picture stands in for the source, with its origin at 0, 0.
        c.hdcSrc = composeDc, c.nXSrc = 0, c.nYSrc = 0;
    }
    c.uEffect = uEffect, c.uGrain = uGrain, c.uDelay = uDelay;
    c.uWandWidth = uWandWidth, c.crWand = crWand;
    HBRUSH pass = nullptr;
    c.uStepROP = kSrcCopy;
    // A single pass has no levels and keeps the plain copy. With several, the brush chooses which
    // pixels this pass takes, so it has to stay selected in hdcDest while the stepper runs.
    if (levels != 0) {
        c.uStepROP = kPassRop;
        pass = EfxCreateDitherBrush(level, levels);
        if (!pass) {
            if (composeDc) {
                SelectObject(composeDc, c.hbmComposeOld);
                DeleteObject(c.hbmCompose);
                DeleteDC(composeDc);
            }
            return -1;
        }
        c.hbrPassOld = (SelectObject(hdcDest, pass));
    }

    const int result = Dispatch(&c);

    if (pass) {
        SelectObject(hdcDest, c.hbrPassOld);
        DeleteObject(pass);
    }
    if (composeDc) {
        SelectObject(composeDc, c.hbmComposeOld);
        DeleteObject(c.hbmCompose);
        DeleteDC(composeDc);
    }
    return result;
}

YX_API int Y_EfxEffectBlt(HDC hdcDest, int nXDest, int nYDest, int nWidth, int nHeight, HDC hdcSrc, int nXSrc,
                          int nYSrc, uint32_t uEffect, uint32_t uGrain, uint32_t uDelay, int nPass, uint32_t uMaxPass,
                          BOOL fTransparency, COLORREF crTransparency, uint32_t uWandWidth, COLORREF crWand,
                          uint32_t uROP) try {
    return EfxEffectBltBody(hdcDest, nXDest, nYDest, nWidth, nHeight, hdcSrc, nXSrc, nYSrc, uEffect, uGrain, uDelay, nPass, uMaxPass, fTransparency, crTransparency, uWandWidth, crWand, uROP);
} YX_CATCH(-1)
