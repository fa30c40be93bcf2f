// Painters of the kinds that carry text or pictures: text (turned, wrapped
// lines), note (framed box with a drop shadow), button (3-D face), pushpin
// (a note with a picture that folds to a small picture in run mode) and
// stamp (a picture fitted into the turned and sheared corners, a metafile,
// or a framed box with centred text).
#include "draw.h"
#include "shapes.h"
#include "textpaint.h"

#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace yx::ann {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The largest working copy of a stamp's picture (4096 x 4096 pixels).
constexpr double kMaxWorkPixels = 4096.0 * 4096.0;

HGDIOBJ Obj(HFONT f) { return reinterpret_cast<HGDIOBJ>(f); }

// The area of kinds that stay axis-aligned; when the corners are turned
// after all, the box around them.
RECT AreaOf(const AnnObject *p, const Matrix &m) {
    RECT r;
    if (UprightRect(&m, p->corners, &r)) return r;
    ANNPOINT c[4];
    CornerPoints(&m, p->corners, c);
    POINT q[4];
    for (int i = 0; i < 4; ++i) q[i] = POINT{Px(c[i].x), Px(c[i].y)};
    r = PointsBounds(q, 4);
    ++r.right;
    ++r.bottom;
    return r;
}

// Gives 0 when the DC has no metrics. The wrapping loops advance through the text as well as down
// the page, so a zero height cannot keep them running.
int LineHeight(HDC dc) {
    TEXTMETRICA tm{};
    if (!GetTextMetricsA(dc, &tm)) return 0;
    return tm.tmHeight + tm.tmExternalLeading;
}

SIZE Extent(HDC dc, const char *s, int n) {
    SIZE size{0, 0};
    if (n <= 0) return size;
    if (!GetTextExtentPoint32A(dc, s, n, &size)) {
        // a DC that cannot measure (a metafile DC) leaves it to the screen
        HDC screen = GetDC(nullptr);
        // The screen DC must measure with the font now selected in dc, or the widths would belong
        // to another font. It is taken out again before the release, so that the caller can still
        // delete it.
        HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
        HGDIOBJ old = font ? SelectObject(screen, font) : nullptr;
        if (!GetTextExtentPoint32A(screen, s, n, &size)) size = SIZE{0, 0};
        if (old) SelectObject(screen, old);
        ReleaseDC(nullptr, screen);
    }
    return size;
}

// Clips the DC to the object's mapped corners (not on metafile DCs), then
// to the clip rectangle.
void ClipToShape(HDC dc, const AnnObject *p, const Matrix &m, const RECT *clip) {
    if (GetDeviceCaps(dc, TECHNOLOGY) != DT_METAFILE) {
        RECT r;
        HRGN shape;
        if (UprightRect(&m, p->corners, &r)) {
            shape = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        } else {
            ANNPOINT c[4];
            CornerPoints(&m, p->corners, c);
            std::vector<POINT> q(4);
            for (int i = 0; i < 4; ++i) q[i] = POINT{Px(c[i].x), Px(c[i].y)};
            if (clip) ClipPolygon(q, ClipWindow(*clip, 0));
            // Cutting the turned shape to the clip rectangle can leave fewer than three points.
            // The empty region then stands for "nothing visible", so that no text or picture is
            // drawn.
            shape = q.size() >= 3 ? CreatePolygonRgn(q.data(), static_cast<int>(q.size()), WINDING)
                                  : CreateRectRgn(0, 0, 0, 0);
        }
        if (shape) {
            HRGN current = CreateRectRgn(0, 0, 0, 0);
            // SelectClipRgn replaces the clip region instead of narrowing it, so a region already
            // set (result 1) is intersected first. The DC keeps its own copy, which is why both
            // regions can be deleted afterwards.
            if (current && GetClipRgn(dc, current) == 1) {
                CombineRgn(shape, shape, current, RGN_AND);
            }
            SelectClipRgn(dc, shape);
            if (current) DeleteObject(reinterpret_cast<HGDIOBJ>(current));
            DeleteObject(reinterpret_cast<HGDIOBJ>(shape));
        }
    }
    if (clip) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
}

// The corners in doubles, the baseline angle and the mirror relabelling
// shared by the text and the stamp.
struct Frame {
    // The side from c[1] to c[2] is the baseline and c[0] is where the first line starts. The
    // angles are radians with y growing downwards, so a positive theta is a clockwise turn; delta
    // is the angle from the left side to the baseline, in 0 to 2 pi.
    ANNPOINT c[4];
    double theta = 0, delta = 0;
    bool mirrored = false;
};

Frame FrameOf(const AnnObject *p, const Matrix &m) {
    Frame f;
    CornerPoints(&m, p->corners, f.c);
    f.theta = std::atan2(f.c[2].y - f.c[1].y, f.c[2].x - f.c[1].x);
    f.delta = f.theta - std::atan2(f.c[0].y - f.c[1].y, f.c[0].x - f.c[1].x);
    if (f.delta < 0) f.delta += 2 * kPi;
    // An upright box gives delta = pi/2, a mirrored one more than pi. Example: c = (40,0),
    // (40,10), (0,10) has theta = pi and delta = 3 pi/2; relabelled it becomes (0,0), (0,10),
    // (40,10), (40,0) with theta = 0. Text then reads normally, and a picture has to be reversed
    // separately. delta keeps its old value.
    if (f.delta > kPi) {
        f.mirrored = true;
        f.theta -= kPi;
        const ANNPOINT p0 = f.c[3], p1 = f.c[2], p2 = f.c[1];
        f.c[0] = p0;
        f.c[1] = p1;
        f.c[2] = p2;
        f.c[3] = ANNPOINT{p0.x - p1.x + p2.x, p0.y - p1.y + p2.y};
    }
    return f;
}

double Dist(const ANNPOINT &a, const ANNPOINT &b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Fonts count their angle in tenths of a degree, counter-clockwise: pi/2 gives 900. Callers
// therefore pass -theta, which grows clockwise.
int Tenths(double radians) { return Px(radians * 1800 / kPi); }

// Skips the end of a hard line: every carriage return, then one line feed.
size_t SkipLineEnd(const char *t, size_t i, size_t n) {
    while (i < n && t[i] == '\r') ++i;
    if (i < n && t[i] == '\n') ++i;
    return i;
}

// Only a carriage return ends a line here; a lone line feed stays inside the line. The stamp's
// framed text splits its lines by a different rule of its own.
size_t HardLineEnd(const char *t, size_t i, size_t n) {
    while (i < n && t[i] != '\r') ++i;
    return i;
}

// Where a segment starting at s, fitting up to e, breaks: at the last space
// after s, or inside the word when there is none.
size_t BreakAt(const char *t, size_t s, size_t e, size_t lineEnd) {
    if (e >= lineEnd) return lineEnd;
    // The search starts at t[e], the first character that did not fit, so a word ending exactly at
    // the limit stays whole. In "one two" with e = 5 the break is at 3; with e = 3 it is at 3 too.
    // The result is always beyond s, which keeps the callers' loops advancing.
    for (size_t b = e; b > s; --b)
        if (t[b] == ' ') return b;
    return e;
}

void PaintPictureShadows(HDC dc, const RECT &a) {
    const int w = a.right - a.left, h = a.bottom - a.top;
    AnnPaintShadow(dc, a.left + 4, a.bottom - 4, w - 4, 4);
    AnnPaintShadow(dc, a.right - 4, a.top + 4, 4, h - 4);
}

// Fills with whatever brush the DC holds, so the caller must have selected it. The frame stops 4
// pixels short at the right and bottom to leave room for the shadow: a box 100 wide is framed over
// 0 to 96 and shaded over 96 to 100.
void FramedBox(HDC dc, const RECT &a) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, a.left, a.top, a.right - 4, a.bottom - 4);
    SelectObject(dc, old);
    PaintPictureShadows(dc, a);
}

} // namespace

// Tries the DC, then the screen with the same font, then one character at a time. The table is
// fully defined in any case: entries that could not be measured are 0, and AnnFitChars makes up
// for them by measuring.
void CharWidths(HDC dc, int widths[256]) {
    std::memset(widths, 0, 256 * sizeof(int));
    if (GetCharWidth32A(dc, 0, 255, widths)) return;
    HDC screen = GetDC(nullptr);
    if (screen) {
        HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
        HGDIOBJ old = font ? SelectObject(screen, font) : nullptr;
        const BOOL ok = GetCharWidth32A(screen, 0, 255, widths);
        if (old) SelectObject(screen, old);
        ReleaseDC(nullptr, screen);
        if (ok) return;
    }
    std::memset(widths, 0, 256 * sizeof(int));
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        SIZE s;
        if (!GetTextExtentPoint32A(dc, &ch, 1, &s)) break;
        widths[c] = s.cx;
    }
}

// Returns the index just past the last character that fits, not a count. With end beyond start it
// is at least start + 1, even if that one character is too wide, because callers would otherwise
// never get past it.
int AnnFitChars(HDC dc, const int widths[256], int limit, const char *text, int start, int end) {
    if (end <= start) return start;
    int i = start;
    long sum = 0;
    while (i < end) {
        // Plain char may be signed; without the cast, bytes above 127 would index before the
        // table.
        sum += widths[static_cast<unsigned char>(text[i])];
        ++i;
        // The character that broke the limit is already counted in i. With widths of 10 and a
        // limit of 35 the loop stops at four characters; the check of i fails, that of i - 1
        // succeeds, and two measurements settle the usual case.
        if (sum > limit) break;
    }
    // the table's estimate, corrected by exact measurements one character at
    // a time; when the estimate is far off (widths the DC could not give)
    // the correction halves its steps instead, so a long line costs a few
    // dozen measurements rather than one per character
    auto fits = [&](int j) { return Extent(dc, text + start, j - start).cx <= limit; };
    if (!fits(i)) {
        if (i - start > 1 && fits(i - 1)) return i - 1;
        int lo = start + 1, hi = i - 1; // fits(lo) or nothing does; !fits(hi)
        if (!fits(lo)) return lo;      // never below one character
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            (fits(mid) ? lo : hi) = mid;
        }
        return lo;
    }
    if (i >= end || !fits(i + 1)) return i;
    // Steps double until one fails, then the gap is halved. From i = 10 with 20 as the true
    // answer: 11, 13 and 17 fit, 25 does not; then 21 fails, 19 and 20 fit, and 20 is returned.
    int lo = i + 1, step = 2, hi = end + 1; // fits(lo); hi: first that does not, or past the end
    while (lo + step <= end) {
        if (!fits(lo + step)) {
            hi = lo + step;
            break;
        }
        lo += step;
        step *= 2;
    }
    // No step failed, but the last one may have stopped short of end, so end itself is still to be
    // tested before it can serve as the upper limit.
    if (hi == end + 1) {
        if (fits(end)) return end;
        hi = end;
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

// Draws until the text or the height runs out, then reports back: text and remaining move to what
// was not drawn, and r->bottom to the top of the next line. A line is drawn if it starts above the
// bottom, so with a height of 40 and lines of 16 the new bottom is 48. When there is nothing to
// draw, all three stay as they were.
int AnnWrapText(HDC dc, HFONT font, const char **text, size_t *remaining, RECT *r) {
    if (r->right <= r->left || r->bottom <= r->top || !*text || !**text || !*remaining) return 1;
    HGDIOBJ old = font ? SelectObject(dc, Obj(font)) : nullptr;
    int widths[256];
    CharWidths(dc, widths);
    const int lh = LineHeight(dc);
    const char *t = *text;
    const size_t n = *remaining;
    const int width = r->right - r->left;
    int y = r->top;
    size_t pos = 0;
    while (pos < n && y < r->bottom) {
        const size_t lineEnd = HardLineEnd(t, pos, n);
        if (lineEnd == pos) {
            y += lh;
        } else {
            size_t s = pos;
            while (s < lineEnd && y < r->bottom) {
                const size_t fit = static_cast<size_t>(
                    AnnFitChars(dc, widths, width, t, static_cast<int>(s), static_cast<int>(lineEnd)));
                const size_t e = BreakAt(t, s, fit, lineEnd);
                TextOutA(dc, r->left, y, t + s, static_cast<int>(e - s));
                y += lh;
                s = e;
                while (s < lineEnd && t[s] == ' ') ++s;
            }
            // The height ran out inside a hard line. pos must stay at the first undrawn word;
            // going on to SkipLineEnd would drop the rest of the line for a caller that continues
            // in another rectangle.
            if (s < lineEnd) {
                pos = s;
                break;
            }
        }
        pos = SkipLineEnd(t, lineEnd, n);
    }
    if (old) SelectObject(dc, old);
    r->bottom = y;
    *text = t + pos;
    *remaining = n - pos;
    return 1;
}

void AnnPaintShadow(HDC dc, int x, int y, int w, int h) {
    SaveDC(dc);
    static const uint16_t rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = bits ? CreatePatternBrush(bits) : nullptr;
    if (brush) {
        // A brush made from a one-bit bitmap has no colours of its own; it takes the DC's text and
        // background colours when it paints. Both are set here and put back by RestoreDC.
        SetBkColor(dc, RGB(0, 0, 0));
        SetTextColor(dc, RGB(255, 255, 255));
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(brush));
        PatBlt(dc, x, y, w, h, 0x00A000C9);
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    }
    if (bits) DeleteObject(reinterpret_cast<HGDIOBJ>(bits));
    RestoreDC(dc, -1);
}

void AnnFillSolid(HDC dc, int x, int y, int w, int h, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush) return;
    // Negative sizes are allowed: x = 10 with w = -4 fills 6 to 10.
    RECT r{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
    FillRect(dc, &r, brush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
}

void AnnPaintButtonFace(HDC dc, const RECT &r, bool pressed) {
    const int x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME), face = GetSysColor(COLOR_BTNFACE),
                   light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    // inclusive pixel runs
    auto row = [&](int y, int xa, int xb, COLORREF c) {
        if (xb >= xa) AnnFillSolid(dc, xa, y, xb - xa + 1, 1, c);
    };
    auto col = [&](int x, int ya, int yb, COLORREF c) {
        if (yb >= ya) AnnFillSolid(dc, x, ya, 1, yb - ya + 1, c);
    };
    // The frame's four runs each leave out their end pixels, so the corners keep the background
    // and look rounded.
    row(y0, x0 + 1, x1 - 2, frame);
    row(y1 - 1, x0 + 1, x1 - 2, frame);
    col(x0, y0 + 1, y1 - 2, frame);
    col(x1 - 1, y0 + 1, y1 - 2, frame);
    if (x1 - 2 >= x0 + 1 && y1 - 2 >= y0 + 1) AnnFillSolid(dc, x0 + 1, y0 + 1, x1 - x0 - 2, y1 - y0 - 2, face);
    if (pressed) {
        row(y0 + 1, x0 + 1, x1 - 3, dark);
        col(x0 + 1, y0 + 1, y1 - 3, dark);
        return;
    }
    row(y0 + 1, x0 + 1, x1 - 3, light);
    col(x0 + 1, y0 + 1, y1 - 3, light);
    // Two dark lines at the right and bottom, the inner one starting a pixel later, so that light
    // and dark meet in a slanted corner. For a face from 0 to 10, column 8 is dark from row 1 and
    // column 7 from row 2, while the light row 1 ends at column 7.
    col(x1 - 2, y0 + 1, y1 - 2, dark);
    col(x1 - 3, y0 + 2, y1 - 3, dark);
    row(y1 - 2, x0 + 1, x1 - 2, dark);
    row(y1 - 3, x0 + 2, x1 - 3, dark);
}

int AnnPaintNote(HDC dc, const RECT *clip, AnnObject *p, const Matrix &m) {
    DcObjects made;
    SetupDC(dc, clip, p, m, made);
    const RECT a = AreaOf(p, m);
    FramedBox(dc, a);
    if (p->text && *p->text) {
        HFONT font = ScaledFont(m, p, 0);
        SetBkMode(dc, TRANSPARENT);
        // The text keeps 5 pixels from the frame, and 4 more at the right and bottom where the
        // shadow lies. Text that does not fit into this height is not drawn.
        RECT t{a.left + 5, a.top + 5, a.right - 4 - 5, a.bottom - 4 - 5};
        const char *s = p->text;
        size_t n = std::strlen(s);
        AnnWrapText(dc, font, &s, &n, &t);
        if (font) DeleteObject(Obj(font));
    }
    RestoreSetupDC(dc, made);
    return 1;
}

int AnnPaintButton(HDC dc, const RECT *clip, AnnObject *p, const Matrix &m) {
    DcObjects made;
    SetupDC(dc, clip, p, m, made);
    const RECT a = AreaOf(p, m);
    const bool pressed = p->activeState == 1;
    AnnPaintButtonFace(dc, a, pressed);
    if (p->text && *p->text) {
        HFONT font = ScaledFont(m, p, 0);
        HGDIOBJ old = font ? SelectObject(dc, Obj(font)) : nullptr;
        const int n = static_cast<int>(std::strlen(p->text));
        const SIZE size = Extent(dc, p->text, n);
        // Centres the text as a single line: a face 100 wide and text 41 wide give dx = 28. Text
        // wider than the face gives a negative offset and is cut at both ends by ETO_CLIPPED.
        // Pressed, it moves a pixel right and down.
        int dy = (a.bottom - a.top - size.cy - 2) / 2, dx = (a.right - a.left - size.cx - 3) / 2;
        if (pressed) ++dx, ++dy;
        SetTextAlign(dc, TA_LEFT | TA_TOP);
        ExtTextOutA(dc, a.left + dx, a.top + dy, ETO_CLIPPED, &a, p->text, static_cast<UINT>(n), nullptr);
        if (old) SelectObject(dc, old);
        if (font) DeleteObject(Obj(font));
    }
    RestoreSetupDC(dc, made);
    return 1;
}

void AnnPaintPushpin(HDC dc, const Matrix &m, AnnObject *p, const RECT *clip) {
    const bool open = p->userMode == 0 || p->activeState == 1;
    const RECT a = AreaOf(p, m);
    if (open) FramedBox(dc, a);
    RECT inner{a.left + 5, a.top + 5, a.right - 5, a.bottom - 5};
    SaveDC(dc);
    IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
    // Stays empty when no picture is painted. The strip beside it is then empty too, the first
    // AnnWrapText returns at once, and the text gets the whole inner box.
    RECT pic{inner.left, inner.top, inner.left, inner.top};
    struct_YORL_Bitmap *b = open ? &p->bitmap : p->kindData.secondaryBitmap;
    if ((p->bitmap.uFlags & 1) && b && (b->uFlags & 1)) {
        RECT c = clip ? *clip : p->parent ? p->parent->invalidRect : inner;
        c = RECT{std::max(c.left, inner.left), std::max(c.top, inner.top), std::min(c.right, inner.right),
                 std::min(c.bottom, inner.bottom)};
        const double w = b->nWidth, h = b->nHeight;
        pic.right = inner.left + Px(m.a * w + m.b * h);
        pic.bottom = inner.top + Px(m.c * w + m.d * h);
        PaintBitmap(dc, p, b, nullptr, &pic, &c, false);
        ++pic.right;
        ++pic.bottom;
    }
    if (open && p->text && *p->text) {
        HFONT font = ScaledFont(m, p, 0);
        SetBkMode(dc, TRANSPARENT);
        const char *s = p->text;
        size_t n = std::strlen(s);
        // Text first fills the space to the right of the picture, then goes on below it over the
        // full width, with s and n carrying the position across. The last strip line may reach
        // below the picture, so the second part starts at the strip's new bottom. If the picture
        // takes the full width, that bottom is still the picture's and all text goes below.
        RECT strip{pic.right, inner.top, inner.right, pic.bottom};
        AnnWrapText(dc, font, &s, &n, &strip);
        if (strip.bottom > inner.top) inner.top = strip.bottom;
        AnnWrapText(dc, font, &s, &n, &inner);
        if (font) DeleteObject(Obj(font));
    }
    RestoreDC(dc, -1);
}

int AnnPaintText(HDC dc, const RECT *clip, AnnObject *p, const Matrix &m) {
    DcObjects made;
    SetupDC(dc, clip, p, m, made);
    if (!p->text || !*p->text) {
        RestoreSetupDC(dc, made);
        return 1;
    }
    ClipToShape(dc, p, m, clip);
    const Frame f = FrameOf(p, m);
    HFONT font = ScaledFont(m, p, Tenths(-f.theta));
    HGDIOBJ old = font ? SelectObject(dc, Obj(font)) : nullptr;
    int widths[256];
    CharWidths(dc, widths);
    const double lh = LineHeight(dc);
    // alpha points up the left side, so the line step is its opposite: upright it is -pi/2 and the
    // step is (0, lh). On a sheared box the lines thus start along the slanted side.
    const double alpha = std::atan2(f.c[0].y - f.c[1].y, f.c[0].x - f.c[1].x);
    const double sx = -std::cos(alpha) * lh, sy = -std::sin(alpha) * lh;
    ANNPOINT at = f.c[0];
    const double d = f.delta;
    // When the left side leans this way, the lower left corner of the first line would fall
    // outside the shape, so it is moved along the baseline. At 135 degrees tan is -1 and the shift
    // is one line height. The second range is the same case for mirrored corners, whose delta is
    // half a turn larger.
    if ((d > kPi / 2 && d < kPi) || (d > 3 * kPi / 2 && d < 2 * kPi)) {
        const double back = -lh / std::tan(d);
        at.x += back * std::cos(f.theta);
        at.y += back * std::sin(f.theta);
    }
    // Only the width limits the wrapping; lines past the lower edge are still output and it is the
    // clip region that hides them.
    const int width = Px(Dist(f.c[2], f.c[1]));
    const char *t = p->text;
    const size_t n = std::strlen(t);
    size_t pos = 0;
    while (pos < n) {
        const size_t lineEnd = HardLineEnd(t, pos, n);
        size_t s = pos;
        if (lineEnd == pos) {
            at.x += sx;
            at.y += sy;
        }
        while (s < lineEnd) {
            const size_t fit = static_cast<size_t>(
                AnnFitChars(dc, widths, width, t, static_cast<int>(s), static_cast<int>(lineEnd)));
            const size_t e = BreakAt(t, s, fit, lineEnd);
            TextOutA(dc, Px(at.x), Px(at.y), t + s, static_cast<int>(e - s));
            at.x += sx;
            at.y += sy;
            s = e;
            while (s < lineEnd && t[s] == ' ') ++s;
        }
        pos = SkipLineEnd(t, lineEnd, n);
    }
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(Obj(font));
    RestoreSetupDC(dc, made);
    return 1;
}

namespace {

// Shears the copy horizontally by sigma (radians); false on failure.
bool ShearCopy(struct_YORL_Bitmap *b, double sigma) {
    const double mag = std::fabs(sigma);
    const int sign = sigma <= 0 ? -1 : 1;
    if (mag <= kPi / 4) return Y_ShearBitmap(b, sign * Px(mag * 18000 / kPi), 1, 0xFFFFFF) == 1;
    if (mag >= kPi / 2) return false;
    const long hh = b->nHeight;
    if (hh <= 0) return false;
    // A shear of 45 degrees shifts the far row by the whole height, so a steeper one is made of
    // such steps and a remainder. For 60 degrees and a height of 100 the shift is 173: one full
    // step, then atan(73/100), about 36.13 degrees, passed as 3613.
    long y = static_cast<long>(std::tan(mag) * hh);
    while (y > hh) {
        if (Y_ShearBitmap(b, sign * 4500, 1, 0xFFFFFF) != 1) return false;
        y -= hh;
    }
    if (y != 0 && Y_ShearBitmap(b, sign * Px(std::atan2(static_cast<double>(y), static_cast<double>(hh)) * 18000 / kPi),
                                1, 0xFFFFFF) != 1)
        return false;
    return true;
}

int StampPicture(HDC dc, const RECT *clip, AnnObject *p, const Matrix &m) {
    ClipToShape(dc, p, m, clip);
    const Frame f = FrameOf(p, m);
    const double left = std::atan2(f.c[0].y - f.c[1].y, f.c[0].x - f.c[1].x);
    // How far the left side departs from a right angle to the baseline; 0 for an upright box.
    // Folding it by half turns keeps the slope of the side and brings it within a quarter turn, so
    // that its cosine is not negative.
    double sigma = left - f.theta + kPi / 2;
    while (sigma > kPi) sigma -= 2 * kPi;
    while (sigma < -kPi) sigma += 2 * kPi;
    if (sigma > kPi / 2) sigma -= kPi;
    if (sigma < -kPi / 2) sigma += kPi;
    // The picture is sized before it is sheared, so its height is the distance between the two
    // long edges and not the length of the side: a side of 50 leaning 60 degrees gives 25.
    const int hgt = Px(Dist(f.c[0], f.c[1]) * std::cos(sigma)), wid = Px(Dist(f.c[2], f.c[1]));
    if (p->transparent && !Y_BitmapHasRgn(&p->bitmap)) Y_SetBitmapRgnColor(&p->bitmap, p->transparentColor, 6);
    POINT q[4];
    for (int i = 0; i < 4; ++i) q[i] = POINT{Px(f.c[i].x), Px(f.c[i].y)};
    const RECT dst = PointsBounds(q, 4);
    // Angles here are hundredths of a degree. A shear or turn under half a degree is skipped,
    // which spares the picture another resampling.
    const bool sheared = std::abs(Px(sigma * 18000 / kPi)) >= 50;
    const int turn = Px(f.theta * 18000 / kPi);
    if (static_cast<double>(wid) * std::abs(hgt) > kMaxWorkPixels) {
        // a picture zoomed far beyond the screen is not resampled whole:
        // upright it is stretched straight into its box (the DC clips it),
        // otherwise it is left out
        if (sheared || std::abs(turn) >= 50 || f.mirrored) return 0;
        PaintBitmap(dc, p, &p->bitmap, nullptr, &dst, nullptr, false);
        return 1;
    }
    struct_YORL_Bitmap copy{};
    // own palette and a copy of the region, which the resize scales
    if (wid <= 0 || hgt == 0 ||
        Y_DupBitmapNewDim(&copy, &p->bitmap, wid, std::abs(hgt), p->bitmap.nBitsPerPixel, 1 | 2 | 4) != 1)
        return 0;
    auto fail = [&] {
        Y_FreeBitmap(&copy);
        return 0;
    };
    if (Y_ResizeBitmap(&p->bitmap, &copy) != 1) return fail();
    // The order matters: size and shear are measured against the baseline, so both have to be done
    // before the copy is turned. FrameOf only relabelled the corners; the pixels are mirrored
    // here.
    if (f.mirrored && Y_ReverseBitmap(&copy) != 1) return fail();
    if (sheared && !ShearCopy(&copy, sigma)) return fail();
    RECT src{0, 0, copy.nWidth, copy.nHeight};
    const RECT *from = nullptr;
    if (std::abs(turn) >= 50) {
        if (Y_RotateBitmap(&copy, turn, 1, 0xFFFFFF) != 1) return fail();
        if (sheared) {
            // the turned copy centred on the middle of the corners: the part
            // of it under the destination box
            const double cx = (f.c[0].x + f.c[2].x) / 2, cy = (f.c[0].y + f.c[2].y) / 2;
            const int ox = Px(cx - copy.nWidth / 2.0), oy = Px(cy - copy.nHeight / 2.0);
            // Example: a copy of 300 x 200 centred on (500, 400) starts at (350, 300), so a
            // destination from x = 380 takes the copy from column 30.
            src = RECT{dst.left - ox, dst.top - oy, dst.right - ox, dst.bottom - oy};
            from = &src;
        }
    }
    PaintBitmap(dc, p, &copy, from, &dst, nullptr, false);
    Y_FreeBitmap(&copy);
    return 1;
}

void StampFramedText(HDC dc, const RECT *clip, AnnObject *p, const Matrix &m) {
    RECT r;
    if (UprightRect(&m, p->corners, &r)) {
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
    } else {
        ANNPOINT c[4];
        CornerPoints(&m, p->corners, c);
        std::vector<POINT> q(4);
        for (int i = 0; i < 4; ++i) q[i] = POINT{Px(c[i].x), Px(c[i].y)};
        if (clip) ClipPolygon(q, ClipWindow(*clip, Px(p->lineWidth * SizeScale(m))));
        if (!q.empty()) Polygon(dc, q.data(), static_cast<int>(q.size()));
    }
    if (!p->text || !*p->text) return;
    // Clipping comes after the frame because half of the pen's width lies outside the corners and
    // would be cut away.
    ClipToShape(dc, p, m, clip);
    SetBkMode(dc, TRANSPARENT);
    const Frame f = FrameOf(p, m);
    HFONT font = ScaledFont(m, p, Tenths(-f.theta));
    HGDIOBJ old = font ? SelectObject(dc, Obj(font)) : nullptr;
    const double lh = LineHeight(dc);
    // lines end at CR, LF, CR LF or LF CR
    struct Line {
        size_t at, len;
    };
    std::vector<Line> lines;
    const char *t = p->text;
    const size_t n = std::strlen(t);
    for (size_t i = 0;;) {
        size_t e = i;
        while (e < n && t[e] != '\r' && t[e] != '\n') ++e;
        lines.push_back(Line{i, e - i});
        if (e >= n) break;
        const char c = t[e++];
        // A second, different end character belongs to the same line end; two equal ones make an
        // empty line. "A", CR, CR, "B" gives three lines, while a line end at the very end of the
        // text adds none.
        if (e < n && (t[e] == '\r' || t[e] == '\n') && t[e] != c) ++e;
        if (e >= n) break;
        i = e;
    }
    const double cs = std::cos(f.theta), sn = std::sin(f.theta);
    const double total = lh * static_cast<double>(lines.size());
    // Half of the free height goes above the first line: 100 high with three lines of 20 leaves
    // 20. Too many lines make it negative, so the block sticks out equally at top and bottom and
    // is clipped.
    const double down = (Dist(f.c[0], f.c[1]) - total) / 2, across = Dist(f.c[2], f.c[1]);
    double sx = f.c[0].x - down * sn, sy = f.c[0].y + down * cs;
    for (const Line &l : lines) {
        const int cx = Extent(dc, t + l.at, static_cast<int>(l.len)).cx;
        const double off = (across - cx) / 2;
        if (l.len) TextOutA(dc, Px(sx + off * cs), Px(sy + off * sn), t + l.at, static_cast<int>(l.len));
        sx -= lh * sn;
        sy += lh * cs;
    }
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(Obj(font));
}

} // namespace

// A picture wins over a metafile, and a metafile over the framed text. Only the picture can turn
// the result into 0; the DC is restored on every path.
int AnnPaintStamp(HDC dc, const RECT *clip, AnnObject *p, const Matrix &m) {
    DcObjects made;
    SetupDC(dc, clip, p, m, made);
    int st = 1;
    if (p->bitmap.uFlags & 1) {
        st = StampPicture(dc, clip, p, m);
    } else if (p->metafile.hMetafile) {
        ClipToShape(dc, p, m, clip);
        ANNPOINT c[4];
        CornerPoints(&m, p->corners, c);
        POINT q[4];
        for (int i = 0; i < 4; ++i) q[i] = POINT{Px(c[i].x), Px(c[i].y)};
        // The metafile is fitted into the upright box around the corners and is not turned with
        // them; the clip set above limits it to the real shape.
        const RECT box = PointsBounds(q, 4);
        Y_PaintMetaBitmap(dc, reinterpret_cast<YorlMetaBitmap *>(&p->metafile), &box);
    } else {
        StampFramedText(dc, clip, p, m);
    }
    RestoreSetupDC(dc, made);
    return st;
}

} // namespace yx::ann
