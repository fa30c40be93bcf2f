// The players: every record is checked against its own size and the bytes
// left before it is read, and then played through this layer's own calls, so
// that playing into a recording DC records again. Records that are not known
// (or too short for their parameters) are skipped and counted.
#include "metafile.h"
#include "path.h"

#include <yxplat_testing.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>

namespace yx::plat {
namespace {

// Refused records, summed over both formats and all threads, which is why it is atomic. A record
// adds at most one: PlayWmf adds at the foot of its loop and EmfPlayer::Play just before
// returning, while a record routed through PlayTurned is counted by the inner Play. A record whose
// size runs past the bytes ends the playback and adds nothing.
std::atomic<int> g_skipped{0};

// EMR_SETARCDIRECTION's values.
constexpr int kArcCounterClockwise = 1, kArcClockwise = 2;

// Takes any handle type as a plain object handle; the const is stripped because the typed handles
// arrive here as const void pointers.
HGDIOBJ G(const void *o) { return reinterpret_cast<HGDIOBJ>(const_cast<void *>(o)); }
// Null is ignored, so the result of a failed creation can be handed over without a test.
void Del(const void *o) {
    if (o) DeleteObject(G(o));
}

// The metafile's handle table. A slot number is what the records use to name an object, and a null
// slot is free. The table owns what it holds until a delete record or FreeObjects releases it.
struct Objects {
    // Must keep its size and address after construction: EnumEnhMetaFile hands data() to the
    // callback as the HANDLETABLE, and PlayEnhMetaFileRecord recognises the player by that same
    // pointer.
    std::vector<HGDIOBJ> h;
    // Runs parallel to h. A slot marked here goes to SelectClipRgn when a select record names it,
    // instead of to SelectObject.
    std::vector<bool> isRegion;
    explicit Objects(size_t n) : h(n, nullptr), isRegion(n, false) {}
    // WMF creation records carry no slot number, so an object goes to the lowest free slot: with
    // 0, 1 and 2 taken and 1 deleted, the next object becomes 1. Storing null leaves the slot free
    // and would shift the numbers of later objects, which is why callers pass a stand-by object
    // when a creation fails. Takes ownership even when the table is full.
    int Add(const void *p, bool region = false) {
        HGDIOBJ o = G(p);
        for (size_t i = 0; i < h.size(); ++i)
            if (!h[i]) {
                h[i] = o, isRegion[i] = region;
                return static_cast<int>(i);
            }
        Del(o); // no free slot: the file lied about its object count
        return -1;
    }
    // An index past the end reads as an empty slot, so callers need only one null test for both
    // cases.
    HGDIOBJ At(size_t i) const { return i < h.size() ? h[i] : nullptr; }
};

// A DIB inside a record, copied so that its fields are aligned.
struct DibCopy {
    // Owns the header and the pixels in one block. bmi and bits point into it, so a DibCopy is
    // passed by reference: a plain copy would still point at the first one's memory.
    std::vector<uint32_t> mem;
    const BITMAPINFO *bmi = nullptr;
    const void *bits = nullptr;
    int rows = 0;
    // Without bitsAt the pixels are taken to follow the header and colour table directly; with it
    // they are a separate range of bitsN bytes. Nothing is changed unless every check passes, so a
    // false return leaves the object as it was.
    bool Load(const uint8_t *p, size_t n, const uint8_t *bitsAt = nullptr, size_t bitsN = 0) {
        const size_t hdr = DibHeaderBytes(p, n);
        // A 12-byte header has no compression field, so the read at offset 16 below would land in
        // other data; such DIBs are refused along with headers of no known size.
        if (!hdr || Rd32(p) == 12) return false;
        const uint32_t comp = Rd32(p + 16);
        if (comp != BI_RGB && comp != BI_BITFIELDS) return false;
        // The byte count comes from the header alone and is compared with what is really there
        // before anything is copied. Zero means the header gives no usable size.
        const size_t need = DibBitsBytes(p, n);
        if (!need) return false;
        if (!bitsAt) bitsAt = p + hdr, bitsN = n - hdr;
        if (bitsN < need) return false;
        // Rounded up to whole words: a 40-byte header with 6 bytes of pixels takes (46 + 3) / 4 =
        // 12 words. Storing words gives the header fields their four-byte alignment, which a place
        // inside a record does not promise.
        mem.assign((hdr + need + 3) / 4, 0);
        auto *m = reinterpret_cast<uint8_t *>(mem.data());
        std::memcpy(m, p, hdr);
        std::memcpy(m + hdr, bitsAt, need);
        bmi = reinterpret_cast<const BITMAPINFO *>(m);
        bits = m + hdr;
        // The height is negative for a top-down DIB; callers want the number of rows either way.
        rows = std::abs(static_cast<int32_t>(Rd32(p + 8)));
        return true;
    }
};

// A brush whose pattern is a DIB (a one-bit one takes the text and
// background colours, as a mono brush does).
HBRUSH DibBrush(const DibCopy &d) {
    HDC screen = GetDC(nullptr);
    void *pv = nullptr;
    HBITMAP bm = CreateDIBSection(screen, d.bmi, DIB_RGB_COLORS, &pv, nullptr, 0);
    HBRUSH br = nullptr;
    if (bm && pv) {
        // The length limit can be left open here because Load has already checked that the copy
        // holds this many bytes.
        const size_t n = DibBitsBytes(reinterpret_cast<const uint8_t *>(d.bmi), SIZE_MAX);
        std::memcpy(pv, d.bits, n);
        br = CreatePatternBrush(bm);
    }
    // The bitmap only feeds the brush's creation. It is deleted on every path, also when the
    // section came without pixel memory and no brush was made.
    if (bm) Del(bm);
    ReleaseDC(nullptr, screen);
    return br;
}

// A brush whose pattern is a DIB in its own colours (one-bit DIBs too).
HBRUSH DibColourBrush(const DibCopy &d) {
    // Builds the brush object directly and gives it a handle, so the caller owns the handle and
    // deletes it with Del like any other. Null when the DIB makes no brush.
    std::shared_ptr<Brush> b = DibPatternBrush(d.bmi, d.bits);
    return b ? reinterpret_cast<HBRUSH>(InsertGdiObject(b)) : nullptr;
}

// A region from rectangles.
HRGN RectsRegion(const std::vector<RECT> &rects) {
    // A 32-byte header and 16 bytes a rectangle, held in words with one to spare: two rectangles
    // need 64 bytes, so 17 words.
    std::vector<uint32_t> mem((32 + rects.size() * 16) / 4 + 1, 0);
    auto *d = reinterpret_cast<RGNDATA *>(mem.data());
    d->rdh.dwSize = 32, d->rdh.iType = RDH_RECTANGLES, d->rdh.nCount = static_cast<DWORD>(rects.size());
    d->rdh.nRgnSize = static_cast<DWORD>(rects.size() * 16);
    RECT box{0, 0, 0, 0};
    for (size_t i = 0; i < rects.size(); ++i) {
        const RECT &r = rects[i];
        // The first rectangle seeds the bounds. Growing from the zero box instead would pull the
        // origin in: one rectangle from 10 to 20 would get bounds from 0 to 20.
        if (i == 0) box = r;
        box.left = std::min(box.left, r.left), box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right), box.bottom = std::max(box.bottom, r.bottom);
    }
    d->rdh.rcBound = box;
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!rects.empty()) std::memcpy(d->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, static_cast<DWORD>(32 + rects.size() * 16), d);
}

// A polygon (doubles) cut to the rectangle [x0, x1] x [y0, y1], one edge
// of it at a time: inside the rectangle it covers what it covered, under
// either fill rule, and what lies far off costs nothing to fill.
std::vector<std::pair<double, double>> ClipPolygon(std::vector<std::pair<double, double>> in, double x0, double y0,
                                                   double x1, double y1) {
    // Each pass cuts what the pass before left, against left, right, top and bottom in turn. An
    // empty polygon stops the loop early and is returned as empty.
    for (int side = 0; side < 4 && !in.empty(); ++side) {
        auto inside = [&](const std::pair<double, double> &p) {
            switch (side) {
            case 0: return p.first >= x0;
            case 1: return p.first <= x1;
            case 2: return p.second >= y0;
            default: return p.second <= y1;
            }
        };
        // Called only for an edge with one end inside and one outside, so the two coordinates
        // differ and the division cannot be by zero. With the left side at 5, the edge from (0, 0)
        // to (10, 20) gives t = 0.5 and the point (5, 10).
        auto cut = [&](const std::pair<double, double> &a, const std::pair<double, double> &b) {
            const double edge = side == 0 ? x0 : side == 1 ? x1 : side == 2 ? y0 : y1;
            const double t = side < 2 ? (edge - a.first) / (b.first - a.first) : (edge - a.second) / (b.second - a.second);
            return std::pair<double, double>{a.first + (b.first - a.first) * t, a.second + (b.second - a.second) * t};
        };
        std::vector<std::pair<double, double>> out;
        for (size_t i = 0; i < in.size(); ++i) {
            // The index wraps, so the edge from the last corner back to the first is cut too; the
            // input is not expected to repeat its first point.
            const auto &a = in[i], &b = in[(i + 1) % in.size()];
            const bool ia = inside(a), ib = inside(b);
            // The corner goes out before the crossing on the edge that leaves it, which keeps the
            // corners in their order round the polygon.
            if (ia) out.push_back(a);
            if (ia != ib) out.push_back(cut(a, b));
        }
        in = std::move(out);
    }
    return in;
}

// The rectangles of a region.
std::vector<RECT> RegionRects(HRGN rgn) {
    std::vector<RECT> out;
    // Called once for the size and once for the data. A failure of either gives an empty list, the
    // same as a region without rectangles, so callers cannot tell the two apart.
    const DWORD bytes = GetRegionData(rgn, 0, nullptr);
    if (!bytes) return out;
    std::vector<uint32_t> mem((bytes + 3) / 4 + 1);
    auto *data = reinterpret_cast<RGNDATA *>(mem.data());
    if (!GetRegionData(rgn, bytes, data)) return out;
    const auto *r = reinterpret_cast<const RECT *>(data->Buffer);
    out.assign(r, r + data->rdh.nCount);
    return out;
}

// Text through ExtTextOutW: the recorded advances (x, or x and y pairs with
// ETO_PDY) when there are enough of them, else the font's own.
void PlayText(HDC h, int x, int y, UINT options, const RECT *rc, const std::vector<WCHAR> &s, const std::vector<int> &dx) {
    // Advances wanted: one a character, or two with ETO_PDY, so 5 characters need 5 or 10.
    const size_t need = s.size() * ((options & ETO_PDY) ? 2 : 1);
    // With too few advances none are passed at all, and the flag has to go with them, since it
    // says how an array that is no longer there is laid out.
    if (dx.size() < need) options &= ~static_cast<UINT>(ETO_PDY);
    // The call is made for an empty string too, because an opaque rectangle is still to be
    // painted.
    ExtTextOutW(h, x, y, options, rc, s.data(), static_cast<UINT>(s.size()), dx.size() >= need && !s.empty() ? dx.data() : nullptr);
}

// The DC's background mode (the layer has no GetBkMode).
int BkModeOf(HDC h) {
    std::shared_ptr<Dc> dc = GetGdiObject<Dc>(h, GdiKind::Dc);
    // A handle that is not a DC reads as transparent, so the caller fills no background for it.
    if (!dc) return TRANSPARENT;
    std::lock_guard<std::mutex> lock(dc->mu);
    return dc->bkMode;
}

// ANSI bytes as UTF-16 (Windows-1252 is the layer's ANSI code page).
std::vector<WCHAR> Widen(const uint8_t *p, size_t n) {
    static const uint16_t k80[32] = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                     0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                     0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
    std::vector<WCHAR> w(n);
    // Only 0x80 to 0x9F go through the table, indexed from 0x80, so byte 0x85 reads entry 5. Every
    // other byte has the same value as its code unit. One byte gives one unit, so the advances
    // recorded per character still line up.
    for (size_t i = 0; i < n; ++i) w[i] = static_cast<WCHAR>(p[i] >= 0x80 && p[i] < 0xA0 ? k80[p[i] - 0x80] : p[i]);
    return w;
}

// The DC's pen, brush, font and palette, put back after playing.
struct Selection {
    HDC h;
    HGDIOBJ pen, brush, font;
    // Made by the constructor and deleted by Restore, so Restore must run exactly once for each
    // Selection.
    HFONT tmpFont;
    HPALETTE pal;
    explicit Selection(HDC dc) : h(dc) {
        pen = SelectObject(h, GetStockObject(BLACK_PEN));
        brush = SelectObject(h, GetStockObject(WHITE_BRUSH));
        LOGFONTA lf{};
        tmpFont = CreateFontIndirectA(&lf);
        font = SelectObject(h, G(tmpFont));
        pal = SelectPalette(h, reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
        SelectObject(h, pen), SelectObject(h, brush), SelectObject(h, font);
        if (pal) SelectPalette(h, pal, FALSE);
    }
    // Must run before FreeObjects, so that the metafile's pens, brushes and fonts are no longer
    // selected in the DC when they are deleted.
    void Restore() {
        if (pen) SelectObject(h, pen);
        if (brush) SelectObject(h, brush);
        if (font) SelectObject(h, font);
        if (pal) SelectPalette(h, pal, FALSE);
        // Deletable only now that the DC's own font is back in place.
        Del(tmpFont);
    }
};

// The slots keep their stale handles afterwards, so this is the last use of the table.
void FreeObjects(Objects &o) {
    for (HGDIOBJ x : o.h)
        if (x) Del(x);
}

// ---- WMF ----------------------------------------------------------------------

BOOL PlayWmf(HDC h, const uint8_t *p, size_t n) {
    // Everything read from the header below relies on this check. A refusal draws nothing and
    // leaves the DC untouched.
    if (!ValidWmf(p, n)) return FALSE;
    // The header gives its own size in 16-bit words, hence the doubling; the first record follows
    // it.
    size_t pos = static_cast<size_t>(Rd16(p + 2)) * 2;
    Objects obj(Rd16(p + 10));
    Selection sel(h);
    // Six bytes are the smallest record: a four-byte size and a two-byte function number.
    while (pos + 6 <= n) {
        const uint32_t words = Rd32(p + pos);
        const uint16_t fn = Rd16(p + pos + 4);
        if (fn == META_EOF) break;
        // Sizes count 16-bit words including the record's own three. A smaller size would not get
        // past its own head, and comparing in words keeps a huge size from overflowing when
        // doubled.
        if (words < 3 || words > (n - pos) / 2) break; // runs past the bytes
        const uint8_t *q = p + pos + 6;
        // np and nb are the parameters alone, in words and in bytes. A record of 7 words has np =
        // 4 and nb = 8.
        const size_t np = words - 3, nb = np * 2;
        // Advanced before the record is played, so any break out of the switch goes on with the
        // next record.
        pos += static_cast<size_t>(words) * 2;
        // W, U and C32 read parameter words as signed, unsigned and as a colour with its low word
        // first. None of them checks the length, so each read must stand behind a need() that
        // covers its index.
        auto W = [q](size_t i) { return static_cast<int>(static_cast<int16_t>(Rd16(q + 2 * i))); };
        auto U = [q](size_t i) { return static_cast<uint32_t>(Rd16(q + 2 * i)); };
        auto C32 = [q](size_t i) { return static_cast<COLORREF>(Rd16(q + 2 * i) | Rd16(q + 2 * i + 2) << 16); };
        bool ok = true;
        // Besides answering, a shortage clears ok, which gets the record counted after the switch.
        // A case can therefore just break.
        auto need = [&](size_t k) {
            if (np < k) ok = false;
            return np >= k;
        };
        switch (fn) {
        case kMetaSetBkMode: if (need(1)) SetBkMode(h, W(0)); break;
        case kMetaSetMapMode: if (need(1)) SetMapMode(h, W(0)); break;
        case kMetaSetRop2: if (need(1)) SetROP2(h, W(0)); break;
        case kMetaSetPolyFillMode: if (need(1)) SetPolyFillMode(h, W(0)); break;
        case kMetaSetStretchBltMode: if (need(1)) SetStretchBltMode(h, W(0)); break;
        case kMetaSetTextAlign: if (need(1)) SetTextAlign(h, U(0)); break;
        case kMetaSetBkColor: if (need(2)) SetBkColor(h, C32(0)); break;
        case kMetaSetTextColor: if (need(2)) SetTextColor(h, C32(0)); break;
        // Most WMF parameters are stored in the reverse of the call's order, so x is word 1 and y
        // is word 0. The same holds for the boxes below, where W(3), W(2), W(1), W(0) are left,
        // top, right and bottom.
        case kMetaSetWindowOrg: if (need(2)) SetWindowOrgEx(h, W(1), W(0), nullptr); break;
        case kMetaSetWindowExt: if (need(2)) SetWindowExtEx(h, W(1), W(0), nullptr); break;
        case kMetaSetViewportOrg: if (need(2)) SetViewportOrgEx(h, W(1), W(0), nullptr); break;
        case kMetaSetViewportExt: if (need(2)) SetViewportExtEx(h, W(1), W(0), nullptr); break;
        case kMetaOffsetWindowOrg: if (need(2)) OffsetWindowOrgEx(h, W(1), W(0), nullptr); break;
        case kMetaOffsetViewportOrg: if (need(2)) OffsetViewportOrgEx(h, W(1), W(0), nullptr); break;
        case kMetaSaveDc: SaveDC(h); break;
        case kMetaRestoreDc: if (need(1)) RestoreDC(h, W(0)); break;
        case kMetaIntersectClipRect: if (need(4)) IntersectClipRect(h, W(3), W(2), W(1), W(0)); break;
        case kMetaExcludeClipRect: if (need(4)) ExcludeClipRect(h, W(3), W(2), W(1), W(0)); break;
        case kMetaMoveTo: if (need(2)) MoveToEx(h, W(1), W(0), nullptr); break;
        case kMetaLineTo: if (need(2)) LineTo(h, W(1), W(0)); break;
        case kMetaRectangle: if (need(4)) Rectangle(h, W(3), W(2), W(1), W(0)); break;
        case kMetaEllipse: if (need(4)) Ellipse(h, W(3), W(2), W(1), W(0)); break;
        case kMetaRoundRect: if (need(6)) RoundRect(h, W(5), W(4), W(3), W(2), W(1), W(0)); break;
        case kMetaArc: if (need(8)) Arc(h, W(7), W(6), W(5), W(4), W(3), W(2), W(1), W(0)); break;
        case kMetaChord: if (need(8)) Chord(h, W(7), W(6), W(5), W(4), W(3), W(2), W(1), W(0)); break;
        case kMetaPie: if (need(8)) Pie(h, W(7), W(6), W(5), W(4), W(3), W(2), W(1), W(0)); break;
        case kMetaSetPixel: if (need(4)) SetPixel(h, W(3), W(2), C32(0)); break;
        case kMetaPatBlt: if (need(6)) PatBlt(h, W(5), W(4), W(3), W(2), C32(0)); break;
        case kMetaPolygon:
        case kMetaPolyline: {
            if (!need(1)) break;
            const size_t count = U(0);
            // Checked before the vector is sized, so a false count cannot ask for more points than
            // the record holds.
            if (!need(1 + 2 * count)) break;
            std::vector<POINT> pts(count);
            // Point lists are stored x first, unlike the single points above.
            for (size_t i = 0; i < count; ++i) pts[i] = POINT{W(1 + 2 * i), W(2 + 2 * i)};
            if (fn == kMetaPolygon) Polygon(h, pts.data(), static_cast<int>(count));
            else Polyline(h, pts.data(), static_cast<int>(count));
            break;
        }
        case kMetaPolyPolygon: {
            if (!need(1)) break;
            const size_t polys = U(0);
            if (!need(1 + polys)) break;
            std::vector<int> counts(polys);
            size_t total = 0;
            for (size_t i = 0; i < polys; ++i) total += counts[i] = static_cast<int>(U(1 + i));
            // The lengths of all polygons are summed before any point is read: two polygons of 3
            // and 4 points need 1 + 2 + 14 = 17 words. A record with no polygons draws nothing and
            // is not counted.
            if (!need(1 + polys + 2 * total) || !polys) break;
            std::vector<POINT> pts(total);
            for (size_t i = 0; i < total; ++i) pts[i] = POINT{W(1 + polys + 2 * i), W(2 + polys + 2 * i)};
            PolyPolygon(h, pts.data(), counts.data(), static_cast<int>(polys));
            break;
        }
        case kMetaCreatePenIndirect: {
            if (!need(5)) break;
            const uint32_t style = U(0);
            HPEN pen;
            // the record's 16 bits cannot hold PS_GEOMETRIC: a wide pen that
            // names its ends or joins is a geometric one
            const bool shaped = W(1) > 1 && (style & (PS_ENDCAP_MASK | PS_JOIN_MASK));
            if ((style & PS_GEOMETRIC) || shaped) {
                LOGBRUSH lb{BS_SOLID, C32(3), 0};
                pen = ExtCreatePen((style & (PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK)) | PS_GEOMETRIC,
                                   static_cast<DWORD>(W(1)), &lb, 0, nullptr);
                // A style the extended call refuses is tried again as a plain pen, which loses its
                // ends and joins but keeps width and colour.
                if (!pen) pen = CreatePen(static_cast<int>(style & 0xFF), W(1), C32(3));
            } else {
                pen = CreatePen(static_cast<int>(style & 0xFF), W(1), C32(3));
            }
            // Some pen must fill the slot, since an empty one would be given to the next object
            // and shift every number after it.
            if (!pen) pen = CreatePen(PS_SOLID, 1, C32(3));
            obj.Add(pen);
            break;
        }
        case kMetaCreateBrushIndirect: {
            if (!need(4)) break;
            LOGBRUSH lb{U(0), C32(1), static_cast<uintptr_t>(U(3))};
            HBRUSH br = CreateBrushIndirect(&lb);
            // Falls back to the plain colour, again so that the slot is filled.
            obj.Add(br ? br : CreateSolidBrush(C32(1)));
            break;
        }
        case kMetaDibCreatePatternBrush: { // BS_PATTERN: a mono bitmap's pattern; else the DIB's colours
            DibCopy d;
            // The DIB starts after two parameter words. need(2) comes first in the condition
            // because nb - 4 would wrap round for a shorter record.
            HBRUSH br = need(2) && d.Load(q + 4, nb - 4) ? (U(0) == BS_PATTERN ? DibBrush(d) : DibColourBrush(d)) : nullptr;
            // A DIB that does not load gives a solid black brush, to keep the numbering.
            obj.Add(br ? br : CreateSolidBrush(0));
            break;
        }
        case kMetaCreateFontIndirect: {
            if (!need(9)) break;
            LOGFONTA lf{};
            lf.lfHeight = W(0), lf.lfWidth = W(1), lf.lfEscapement = W(2), lf.lfOrientation = W(3), lf.lfWeight = W(4);
            const uint8_t *b = q + 10;
            lf.lfItalic = b[0], lf.lfUnderline = b[1], lf.lfStrikeOut = b[2], lf.lfCharSet = b[3];
            lf.lfOutPrecision = b[4], lf.lfClipPrecision = b[5], lf.lfQuality = b[6], lf.lfPitchAndFamily = b[7];
            // The name is whatever remains after 18 bytes of fixed fields, cut to one less than
            // the field's size. The structure was zeroed, so the last byte stays as the
            // terminator.
            const size_t face = std::min<size_t>(nb - 18, LF_FACESIZE - 1);
            std::memcpy(lf.lfFaceName, q + 18, face);
            obj.Add(CreateFontIndirectA(&lf));
            break;
        }
        case kMetaCreatePalette: {
            if (!need(2)) break;
            const size_t count = U(1);
            // A palette without entries, or with more than 1024, is left out before any memory is
            // taken for it.
            if (!need(2 + 2 * count) || count == 0 || count > 1024) break;
            // One word for version and count, and one for each entry, which matches the layout of
            // LOGPALETTE.
            std::vector<uint32_t> mem(1 + count);
            auto *lp = reinterpret_cast<LOGPALETTE *>(mem.data());
            lp->palVersion = 0x300, lp->palNumEntries = static_cast<WORD>(count);
            std::memcpy(lp->palPalEntry, q + 4, 4 * count);
            obj.Add(CreatePalette(lp));
            break;
        }
        case kMetaCreateRegion: {
            if (!need(11)) break;
            const size_t scans = U(5);
            std::vector<RECT> rects;
            size_t i = 11;
            // A scan is a count of edges, a top, a bottom, the edges in left and right pairs, and
            // one closing word. With 2 edges it takes 6 words and yields one rectangle, and the
            // next scan starts at i + 6.
            for (size_t s = 0; s < scans && ok; ++s) {
                if (!need(i + 3)) break;
                const size_t xs = U(i);
                // Edges must pair up. An odd count ends the reading with the rectangles found so
                // far, while a scan that runs past the record also clears ok and drops the region.
                if (xs % 2 || !need(i + 4 + xs)) break;
                const int top = W(i + 1), bottom = W(i + 2);
                for (size_t k = 0; k < xs; k += 2) rects.push_back(RECT{W(i + 3 + k), top, W(i + 4 + k), bottom});
                i += 4 + xs;
            }
            if (!ok) break;
            HRGN rg = RectsRegion(rects);
            // An empty region takes the slot when the real one cannot be made. The flag is what
            // later turns a select record into a clip.
            obj.Add(rg ? rg : CreateRectRgn(0, 0, 0, 0), true);
            break;
        }
        case kMetaSelectObject: {
            if (!need(1)) break;
            HGDIOBJ o = obj.At(U(0));
            if (!o) break;
            // Regions share the number space with pens and brushes, so the slot decides which call
            // is made.
            if (obj.isRegion[U(0)]) SelectClipRgn(h, reinterpret_cast<HRGN>(o));
            else SelectObject(h, o);
            break;
        }
        case kMetaSelectClipRegion:
            // A zero parameter removes the clip region; it is not read as slot 0.
            if (need(1)) SelectClipRgn(h, U(0) ? reinterpret_cast<HRGN>(obj.At(U(0))) : nullptr);
            break;
        case kMetaSelectPalette:
            if (need(1) && obj.At(U(0))) SelectPalette(h, reinterpret_cast<HPALETTE>(obj.At(U(0))), FALSE);
            break;
        case kMetaRealizePalette: RealizePalette(h); break;
        case kMetaDeleteObject:
            if (need(1) && obj.At(U(0))) {
                Del(obj.h[U(0)]);
                // Clearing the slot makes it the first choice of the next Add, which is how the
                // numbers stay in step with the recorder's.
                obj.h[U(0)] = nullptr;
            }
            break;
        case kMetaFillRegion: // brush, then region
            if (need(2)) FillRgn(h, reinterpret_cast<HRGN>(obj.At(U(1))), reinterpret_cast<HBRUSH>(obj.At(U(0))));
            break;
        case kMetaPaintRegion: if (need(1)) PaintRgn(h, reinterpret_cast<HRGN>(obj.At(U(0)))); break;
        case kMetaInvertRegion: if (need(1)) InvertRgn(h, reinterpret_cast<HRGN>(obj.At(U(0)))); break;
        case kMetaFrameRegion:
            if (need(4)) // height, width, brush, region
                FrameRgn(h, reinterpret_cast<HRGN>(obj.At(U(3))), reinterpret_cast<HBRUSH>(obj.At(U(2))), W(1), W(0));
            break;
        case kMetaExtTextOut:
        case kMetaTextOut: {
            int x, y;
            UINT options = 0;
            RECT rc{}, *prc = nullptr;
            size_t count, at;
            if (fn == kMetaTextOut) {
                if (!need(1)) break;
                count = U(0);
                // The string is padded to whole words and the position comes after it: 5
                // characters take 3 words, so y is word 4 and x is word 5.
                const size_t sw = (count + 1) / 2;
                if (!need(3 + sw)) break;
                at = 2, y = W(1 + sw), x = W(2 + sw);
            } else {
                if (!need(4)) break;
                y = W(0), x = W(1), count = U(2), options = U(3), at = 8;
                // The rectangle is in the record only when an option uses it. Without it the
                // string starts at byte 8, with it at byte 16.
                if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
                    if (!need(8)) break;
                    rc = RECT{W(4), W(5), W(6), W(7)}, prc = &rc, at = 16;
                }
                if (at + count > nb) { ok = false; break; }
            }
            const std::vector<WCHAR> s = Widen(q + at, count);
            std::vector<int> dx;
            // The advances start at the next even offset after the string: 5 characters from byte
            // 8 end at 13, so the advances start at 14. If the record ends before the last of
            // them, none are read and the font's own are used.
            const size_t dxAt = at + (count + 1) / 2 * 2;
            if (fn == kMetaExtTextOut && dxAt + 2 * count <= nb)
                for (size_t i = 0; i < count; ++i) dx.push_back(static_cast<int16_t>(Rd16(q + dxAt + 2 * i)));
            // Only one advance a character was read above, so the pair option may not go on to the
            // call.
            PlayText(h, x, y, options & ~static_cast<UINT>(ETO_PDY), prc, s, dx);
            break;
        }
        case kMetaDibStretchBlt:
        case kMetaDibBitBlt:
        case kMetaStretchDib:
        case kMetaSetDibToDev: {
            // parameters before the DIB
            const size_t k = fn == kMetaDibStretchBlt ? 10 : fn == kMetaDibBitBlt ? 8 : fn == kMetaStretchDib ? 11 : 9;
            if (!need(k)) break;
            if (fn == kMetaDibStretchBlt && np == 11) { // no bitmap: a pattern blit
                // Without a bitmap one extra word stands before the destination, so its four
                // values sit one index higher than in the call with a DIB below.
                PatBlt(h, W(10), W(9), W(8), W(7), C32(0));
                break;
            }
            if (fn == kMetaDibBitBlt && np == 9) {
                PatBlt(h, W(8), W(7), W(5), W(4), C32(0));
                break;
            }
            DibCopy d;
            // nb - 2 * k cannot wrap round because need(k) has passed. A DIB that does not load
            // gets the record counted.
            if (!d.Load(q + 2 * k, nb - 2 * k)) { ok = false; break; }
            if (fn == kMetaDibStretchBlt)
                StretchDIBits(h, W(9), W(8), W(7), W(6), W(5), W(4), W(3), W(2), d.bits, d.bmi, DIB_RGB_COLORS, C32(0));
            else if (fn == kMetaDibBitBlt)
                StretchDIBits(h, W(7), W(6), W(5), W(4), W(3), W(2), W(5), W(4), d.bits, d.bmi, DIB_RGB_COLORS, C32(0));
            else if (fn == kMetaStretchDib)
                StretchDIBits(h, W(10), W(9), W(8), W(7), W(6), W(5), W(4), W(3), d.bits, d.bmi, U(2), C32(0));
            else
                SetDIBitsToDevice(h, W(8), W(7), static_cast<DWORD>(W(6)), static_cast<DWORD>(W(5)), W(4), W(3), U(2),
                                  std::min<UINT>(U(1), static_cast<UINT>(d.rows)), d.bits, d.bmi, U(0));
            break;
        }
        default: ok = false; break;
        }
        // The one place where a WMF record is counted, however many of its checks failed.
        if (!ok) g_skipped++;
    }
    // The DC's own objects go back before the metafile's are deleted; the other order would delete
    // objects that are still selected.
    sel.Restore();
    FreeObjects(obj);
    // True means that the metafile was walked, not that every record was drawn; the count tells
    // about those.
    return TRUE;
}

// ---- EMF ----------------------------------------------------------------------

int Inc(int v) { return v < INT32_MAX ? v + 1 : v; }

// Euclid's method with the sign dropped at the end, so the result is never negative: 12 and -18
// give 6. Two zeros give 0, which Fit has to allow for.
int64_t Gcd(int64_t a, int64_t b) { return b ? Gcd(b, a % b) : (a < 0 ? -a : a); }

// The recorded DC's transform, replayed as one anisotropic transform of the
// target DC that also carries the frame-to-rectangle fit.
struct EmfMapping {
    // recorded DC
    int mode = MM_TEXT;
    // The recorded DC's origins and extents as the records set them. They are never passed on as
    // they are: Apply turns them into the target's own.
    POINT wOrg{0, 0}, vOrg{0, 0};
    SIZE wExt{1, 1}, vExt{1, 1};
    // Part of the mapping, so that saving and restoring the recorded DC brings the arc direction
    // back as well.
    int arcDir = kArcCounterClockwise;
    // world transform: logical = world * m + d (row vectors, m 2 x 2)
    double xf[6] = {1, 0, 0, 1, 0, 0};
    bool World() const { return xf[0] != 1 || xf[1] != 0 || xf[2] != 0 || xf[3] != 1 || xf[4] != 0 || xf[5] != 0; }
    // A rotation or shear: the player moves the points itself, and the
    // target's transform carries the mapping alone.
    bool Turned() const { return xf[1] != 0 || xf[2] != 0; }
    // The clamp keeps the result inside LONG before rounding. With xf = {0, 1, -1, 0, 0, 0}, a
    // quarter turn, the point (10, 0) comes out as (0, 10).
    POINT Transform(double x, double y) const {
        return POINT{static_cast<LONG>(std::lround(std::clamp(x * xf[0] + y * xf[2] + xf[4], -1e9, 1e9))),
                     static_cast<LONG>(std::lround(std::clamp(x * xf[1] + y * xf[3] + xf[5], -1e9, 1e9)))};
    }
    // world coordinates of a point of the target's logical space; false when
    // the transform has no inverse
    bool Untransform(POINT p, POINT *out) const {
        // A transform that squashes the plane to a line has no way back. The small limit also
        // catches one so close to it that the division would blow up.
        const double det = xf[0] * xf[3] - xf[1] * xf[2];
        if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
        // The offset is taken off first, because it was added last in Transform; then the inverse
        // of the 2 x 2 part is applied.
        const double x = p.x - xf[4], y = p.y - xf[5];
        *out = POINT{static_cast<LONG>(std::lround(std::clamp((x * xf[3] - y * xf[2]) / det, -1e9, 1e9))),
                     static_cast<LONG>(std::lround(std::clamp((y * xf[0] - x * xf[1]) / det, -1e9, 1e9)))};
        return true;
    }
    // fit: device = rect + (d * k - frame * devPx) * rectExt / (frameExt * devPx), per axis
    int64_t k[2]{}, frame0[2]{}, frameExt[2]{}, devPx[2]{}, rect0[2]{}, rectExt[2]{}, devMm[2]{};

    // For the fixed modes the window extent is the device's size in logical units and the viewport
    // extent its size in pixels. A device of 254 mm and 96 pixels in MM_HIMETRIC gives 254 * 1000
    // / 10 = 25400 units over 96 pixels. The isotropic and anisotropic modes keep the extents they
    // have.
    void FixedExtents() {
        int perMm10 = 0; // logical units per 10 mm
        switch (mode) {
        case MM_LOMETRIC: perMm10 = 100; break;
        case MM_HIMETRIC: perMm10 = 1000; break;
        case MM_LOENGLISH: perMm10 = 39; break;
        case MM_HIENGLISH: perMm10 = 394; break;
        case MM_TWIPS: perMm10 = 567; break;
        case MM_TEXT: wExt = SIZE{1, 1}, vExt = SIZE{1, 1}; return;
        default: return;
        }
        wExt = SIZE{static_cast<LONG>(devMm[0] * perMm10 / 10), static_cast<LONG>(devMm[1] * perMm10 / 10)};
        // The vertical extent is negative because y grows upwards in these modes.
        vExt = SIZE{static_cast<LONG>(devPx[0]), static_cast<LONG>(-devPx[1])};
    }
    // Shrinks the viewport extent of one axis until both axes have the same scale; it never
    // enlarges one, and keeps the sign. Window 100 x 100 with viewport 200 x 100 compares 20000
    // with 10000 and cuts the width to 100.
    void Isotropic() {
        if (mode != MM_ISOTROPIC || !wExt.cx || !wExt.cy) return;
        const int64_t wx = std::llabs(wExt.cx), wy = std::llabs(wExt.cy);
        const int64_t vx = std::llabs(vExt.cx), vy = std::llabs(vExt.cy);
        if (vx * wy > vy * wx) vExt.cx = static_cast<LONG>((vExt.cx < 0 ? -1 : 1) * (wx * vy / wy));
        else if (vx * wy < vy * wx) vExt.cy = static_cast<LONG>((vExt.cy < 0 ? -1 : 1) * (wy * vx / wx));
    }
    static void FitWide(long double num, long double den, int64_t &outNum, int64_t &outDen) {
        while (std::fabs(num) > 0x1p62L || std::fabs(den) > 0x1p62L) num /= 2, den /= 2;
        // Below 2^62 both values fit 64 bits when rounded. Halving them together changes only
        // their precision, since just the ratio is used.
        outNum = std::llround(num), outDen = std::llround(den);
        Fit(outNum, outDen);
    }
    // Brings a ratio into the range of int extents without changing it more than needed: 6000 /
    // 4000 becomes 3 / 2 exactly, and only values still above 2^30 lose low bits by halving.
    static void Fit(int64_t &num, int64_t &den) {
        const int64_t g = Gcd(num, den);
        if (g > 1) num /= g, den /= g;
        while (std::llabs(num) > (1 << 30) || std::llabs(den) > (1 << 30)) num /= 2, den /= 2;
        // Halving can end at a zero denominator, which is neither a usable extent nor something
        // Apply could divide by.
        if (den == 0) den = 1;
    }
    // Into a recording DC the picture keeps logical units: only the window
    // is set, so that the frame fills whatever viewport the player sets.
    bool toMeta = false;
    void ApplyLogical(HDC h) const {
        // A zero extent is taken as 1, as these values are divided by or become the window's
        // extent.
        const int64_t wext[2] = {wExt.cx ? wExt.cx : 1, wExt.cy ? wExt.cy : 1};
        const int64_t vext[2] = {vExt.cx ? vExt.cx : 1, vExt.cy ? vExt.cy : 1}, vorg[2] = {vOrg.x, vOrg.y};
        const int64_t worg[2] = {wOrg.x, wOrg.y};
        int out[4];
        for (int a = 0; a < 2; ++a) {
            // The frame is in hundredths of a millimetre and k is the device's length in the same
            // unit, so this is the frame in recorded pixels. A frame of 25400 on a 96-pixel device
            // with k = 25400 is 96 pixels, and with equal extents the window becomes 96 units
            // wide.
            const long double framePx0 = static_cast<long double>(frame0[a]) * devPx[a] / k[a];
            const long double framePxExt = static_cast<long double>(frameExt[a]) * devPx[a] / k[a];
            out[a] = static_cast<int>(std::llround(worg[a] + (framePx0 - vorg[a]) * wext[a] / vext[a]));
            out[a + 2] = static_cast<int>(std::llround(framePxExt * wext[a] / vext[a]));
            // An extent that rounds to nothing would leave no valid window.
            if (!out[a + 2]) out[a + 2] = 1;
        }
        SetMapMode(h, MM_ANISOTROPIC);
        SetWindowOrgEx(h, out[0], out[1], nullptr);
        SetWindowExtEx(h, out[2], out[3], nullptr);
    }
    void Apply(HDC h) const {
        // The logical way sets only the window; the rest of this function works in the target's
        // device units.
        if (toMeta) return ApplyLogical(h);
        int64_t we[2], ve[2], vo[2];
        const int64_t wext[2] = {wExt.cx ? wExt.cx : 1, wExt.cy ? wExt.cy : 1};
        const int64_t vext[2] = {vExt.cx, vExt.cy}, vorg[2] = {vOrg.x, vOrg.y};
        for (int a = 0; a < 2; ++a) {
            // Cannot be zero: the constructor makes the device size and the frame extent positive.
            const long double den = static_cast<long double>(frameExt[a]) * devPx[a];
            // bounds and extents up to the whole 32-bit range: the products
            // are taken wide and saturated
            FitWide(static_cast<long double>(vext[a]) * k[a] * rectExt[a],
                    static_cast<long double>(wext[a]) * frameExt[a] * devPx[a], ve[a], we[a]);
            // Where the recorded viewport origin lands in the rectangle. The products are taken as
            // integers first and widened only for the scaling.
            const long double off = static_cast<long double>(vorg[a] * k[a] - frame0[a] * devPx[a]) * rectExt[a] / den;
            vo[a] = std::clamp<int64_t>(rect0[a] + std::llround(std::clamp<long double>(off, -1e15L, 1e15L)), INT32_MIN,
                                        INT32_MAX);
        }
        POINT wo = wOrg;
        // A scale or offset fits into extents and origins. A rotation or shear does not, so then
        // the mapping alone is set and the points are moved one by one with Transform.
        if (World() && !Turned()) { // scale and offset folded in; the window origin goes into the viewport's
            // The limit of 32768 becomes 2^31 once multiplied by 65536, so with an extent of at
            // most 2^30 the product below stays within 64 bits.
            const double scale[2] = {std::clamp(xf[0], -32768.0, 32768.0), std::clamp(xf[3], -32768.0, 32768.0)};
            const long wOrgs[2] = {wOrg.x, wOrg.y};
            for (int a = 0; a < 2; ++a) {
                // Taken before the scale is multiplied into ve, because the offset and the window
                // origin are already past the world scale. With a ratio of 2, an offset of 10 and
                // a window origin of 4, the viewport moves by 12.
                const long double ratio = static_cast<long double>(ve[a]) / we[a];
                const double shift = std::clamp((xf[4 + a] - wOrgs[a]) * static_cast<double>(ratio), -1e9, 1e9);
                vo[a] = std::clamp<int64_t>(vo[a] + std::llround(shift), INT32_MIN, INT32_MAX);
                // The scale as a fraction over 65536: 0.5 becomes 32768, and an extent ratio of 2
                // / 1 becomes 65536 / 65536, which Fit reduces to 1 / 1. A scale that rounds to
                // nothing is kept at the smallest step so that the extent does not vanish.
                int64_t mul = std::llround(scale[a] * 65536);
                if (!mul) mul = 1;
                ve[a] *= mul, we[a] *= 65536;
                Fit(ve[a], we[a]);
            }
            wo = POINT{0, 0};
        }
        // The mode has to be set first, since the extents only take effect in a mode that lets
        // them be chosen.
        SetMapMode(h, MM_ANISOTROPIC);
        SetWindowExtEx(h, static_cast<int>(we[0]), static_cast<int>(we[1]), nullptr);
        SetViewportExtEx(h, static_cast<int>(ve[0]), static_cast<int>(ve[1]), nullptr);
        SetWindowOrgEx(h, wo.x, wo.y, nullptr);
        SetViewportOrgEx(h, static_cast<int>(vo[0]), static_cast<int>(vo[1]), nullptr);
    }
    // a point in recorded device units to target device units
    POINT Device(int x, int y) const {
        const int64_t d[2] = {x, y};
        LONG out[2];
        // The same fit as for the viewport origin in Apply, without the logical mapping. For a
        // 96-pixel device whose whole width fills a rectangle of 192 pixels, recorded pixel 48
        // comes out at 96.
        for (int a = 0; a < 2; ++a) {
            const long double off = static_cast<long double>(d[a] * k[a] - frame0[a] * devPx[a]) * rectExt[a] /
                                    (static_cast<long double>(frameExt[a]) * devPx[a]);
            out[a] = static_cast<LONG>(std::clamp<int64_t>(
                rect0[a] + std::llround(std::clamp<long double>(off, -1e15L, 1e15L)), INT32_MIN, INT32_MAX));
        }
        return POINT{out[0], out[1]};
    }
};

// The EMF player, a record at a time: the mapping, the objects the metafile
// made, and the DC's own objects to put back at the end.
struct EmfPlayer {
    // The DC that records are drawn on. PlayTurned points it at the scratch DC for a while, so
    // code that needs the real one during that time must use target.
    HDC h;
    EmfMapping m;
    // One saved mapping for each EMR_SAVEDC, in step with the DC's own saved states.
    std::vector<EmfMapping> stack;
    // Sized from the header's handle count and never resized. SetAt never fills slot 0.
    Objects obj;
    // Built before the constructor changes the DC, so it remembers the caller's objects.
    Selection sel;
    // The DC state saved by the constructor, or 0 if none was saved; the destructor goes back to
    // it however many saves the records left open.
    int saved = 0;
    // p: checked EMF bytes; rect: where its frame goes, in logical units
    EmfPlayer(HDC dc, const uint8_t *p, const RECT *rect) : h(dc), obj(std::min<size_t>(Rd16(p + 56), 65535)), sel(dc) {
        // The frame in hundredths of a millimetre; the bounds read next are in recorded device
        // units and serve when the frame is empty.
        const int32_t fr[4] = {static_cast<int32_t>(Rd32(p + 24)), static_cast<int32_t>(Rd32(p + 28)),
                               static_cast<int32_t>(Rd32(p + 32)), static_cast<int32_t>(Rd32(p + 36))};
        const int32_t bd[4] = {static_cast<int32_t>(Rd32(p + 8)), static_cast<int32_t>(Rd32(p + 12)),
                               static_cast<int32_t>(Rd32(p + 16)), static_cast<int32_t>(Rd32(p + 20))};
        m.devPx[0] = static_cast<int32_t>(Rd32(p + 72)), m.devPx[1] = static_cast<int32_t>(Rd32(p + 76));
        m.devMm[0] = static_cast<int32_t>(Rd32(p + 80)), m.devMm[1] = static_cast<int32_t>(Rd32(p + 84));
        POINT rc[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
        // a Windows metafile keeps logical units (whoever plays it sets the
        // viewport); an enhanced one is fitted as a surface is, since its
        // players set no viewport of their own
        recording = IsMetaDc(h);
        m.toMeta = recording && !IsEnhMetaDc(h);
        // The rectangle is in the caller's logical units, so it is converted before the mode and
        // origins are reset further down.
        if (!m.toMeta) LPtoDP(h, rc, 2);
        for (int a = 0; a < 2; ++a) {
            // These sizes are divisors and factors throughout the mapping, so values that are not
            // positive or are above 2^20 are replaced as a pair, which keeps pixels and
            // millimetres consistent.
            if (m.devPx[a] <= 0 || m.devMm[a] <= 0 || m.devPx[a] > (1 << 20) || m.devMm[a] > (1 << 20))
                m.devPx[a] = 96, m.devMm[a] = 254; // a header without a device: 96 dpi
            // The device's length in the frame's unit: 254 mm become 25400.
            m.k[a] = m.devMm[a] * 100;
            // Subtracted in 64 bits, as the two ends may lie anywhere in the 32-bit range.
            m.frame0[a] = fr[a], m.frameExt[a] = static_cast<int64_t>(fr[a + 2]) - fr[a];
            if (m.frameExt[a] <= 0) { // no frame: the bounds in device units
                m.frame0[a] = static_cast<int64_t>(bd[a]) * m.k[a] / m.devPx[a];
                // At least 1, because the fit divides by the frame extent.
                m.frameExt[a] = std::max<int64_t>(1, (static_cast<int64_t>(bd[a + 2]) - bd[a]) * m.k[a] / m.devPx[a]);
            }
            m.rect0[a] = a ? rc[0].y : rc[0].x;
            m.rectExt[a] = a ? static_cast<int64_t>(rc[1].y) - rc[0].y : static_cast<int64_t>(rc[1].x) - rc[0].x;
        }
        // Into a Windows metafile no state is saved, so that no save and restore records are added
        // to the recording.
        saved = m.toMeta ? 0 : SaveDC(h);
        if (!m.toMeta) { // the rectangle is taken in device units from here on
            SetMapMode(h, MM_TEXT);
            SetWindowOrgEx(h, 0, 0, nullptr);
            SetViewportOrgEx(h, 0, 0, nullptr);
        }
        // The fit has to be in place before the first record, since a metafile may draw without
        // ever setting a mapping.
        m.Apply(h);
    }
    // The order matters: the DC's own objects are selected back, then the metafile's are deleted,
    // then the saved state returns with its mapping and clipping.
    ~EmfPlayer() {
        sel.Restore();
        FreeObjects(obj);
        if (saved) RestoreDC(h, saved);
        if (scratch) DeleteDC(scratch);
    }
    // A copy would delete the same objects and the same scratch DC a second time.
    EmfPlayer(const EmfPlayer &) = delete;
    EmfPlayer &operator=(const EmfPlayer &) = delete;
    // One record of `size` bytes (at least 8, checked by the caller); false
    // when it was skipped.
    bool Play(const uint8_t *rec, size_t size);
    // Under a rotated or sheared world transform: a drawing record played
    // into a path of a scratch DC in world units, its points moved by the
    // transform, then drawn (or added to the open path) on the target.
    bool PlayTurned(const uint8_t *rec, size_t size, uint32_t type);
    // The scratch DC works in world units with `sub` device units to one:
    // glyph outlines and paths brought back from the target keep a
    // fraction of a unit (kSub); shapes keep GDI's rounding of their own
    // units (1: a path rectangle ends a unit inside its right edge).
    static constexpr int kSub = 16;
    // The scale the scratch DC has now, changed only by Scratch. Whoever holds points from that DC
    // divides by it to get world units.
    int sub = 1;
    bool Scratch(int units = 1);
    // the scratch DC's ended path, in its device units
    void ScratchPath(std::vector<POINT> &pts, std::vector<BYTE> &types) const;
    // figures in the scratch DC's device units made lines (Beziers
    // flattened there, within one of its device units)
    void LoadScratch(const std::vector<POINT> &pts, const std::vector<BYTE> &types);
    void Flatten(std::vector<POINT> &pts, std::vector<BYTE> &types);
    // scratch device units to the target's logical ones
    std::vector<POINT> Moved(const std::vector<POINT> &pts) const;
    // the target's pen when it is geometric and comes out wider than a pixel
    std::shared_ptr<Pen> WidePen() const;
    // figures (scratch device units) stroked by a wide pen on the target
    void DrawWidened(std::vector<POINT> pts, std::vector<BYTE> types, Pen &pen);
    // EMR_STROKEPATH, EMR_STROKEANDFILLPATH, EMR_WIDENPATH with a wide pen;
    // false when played as usual
    bool PathTurned(uint32_t type);
    // a text record under a turning transform: its options, rectangle, and
    // the cell an opaque background fills (world units)
    struct TurnedText {
        // Filled by the inner Play of a text record and read by PlayTurned and GlyphsOnDevice
        // afterwards; each text record starts it afresh.
        UINT options = 0;
        RECT rc{};
        POINT ref{0, 0};
        // Set when the DC's background mode calls for a filled cell and the record does not bring
        // an opaque rectangle of its own.
        bool opaqueBox = false;
        POINT box[4]{};
    } text;
    HDC target = nullptr; // while turning: the DC drawn on
    bool recording = false; // into a recording DC: no pixels to draw on
    // A region's rectangles under a turning transform, as GDI maps them:
    // each by its top-left and bottom-right corners.
    std::vector<RECT> TurnedRects(const std::vector<RECT> &rects) const;
    // the target's logical to device transform, when it has a surface
    bool DeviceAffine(double a[6]) const;
    // the target surface's size in pixels
    void SurfaceSize(int &w, int &hgt) const;
    // A blit of the world rectangle (xd, yd, wd, hd) from the source
    // rectangle of a DIB as StretchDIBits takes it (none: the brush) under
    // a turning transform: the parallelogram's pixels sampled nearest,
    // through the ROP. False when it is played as usual.
    bool BlitTurned(double xd, double yd, double wd, double hd, const struct DibCopy *src, double xs, double ys,
                    double ws, double hs, UINT usage, DWORD rop);
    // glyph outlines (scratch units) filled on the target's pixels as glyph
    // images cover them; false into a recording DC
    bool GlyphsOnDevice(std::vector<POINT> pts, std::vector<BYTE> types, HBRUSH brush);
    // figures (scratch units) filled on the target's pixels in a fill mode,
    // moved by (sx, sy) device pixels; false into a recording DC
    bool FillOnDevice(std::vector<POINT> pts, std::vector<BYTE> types, HBRUSH brush, int mode, double sx = 0, double sy = 0);
    // a region of device pixels at twice the resolution, each pixel taken
    // where its even sample is in, filled with the brush (and deleted)
    void FillFine(HRGN fine, HBRUSH brush);
    // True between the records that begin and end a path. PlayTurned then adds its figures to that
    // path instead of drawing them.
    bool pathOpen = false;
    // Set while a record is being replayed into the scratch DC. It keeps Play from turning the
    // same record again and makes text take its own branch.
    bool turning = false;
    // Made by the first record that needs it, kept for the later ones and deleted with the player.
    HDC scratch = nullptr;
};

bool EmfPlayer::Scratch(int units) {
    if (!scratch) {
        scratch = CreateCompatibleDC(nullptr);
        if (!scratch) return false;
        SetMapMode(scratch, MM_ANISOTROPIC);
        SetWindowExtEx(scratch, 1, 1, nullptr);
        // No scale is zero, so the test below is sure to set the viewport extent for the first
        // caller, whatever it asks for.
        sub = 0;
    }
    if (sub != units) SetViewportExtEx(scratch, units, units, nullptr), sub = units;
    return true;
}

void EmfPlayer::ScratchPath(std::vector<POINT> &pts, std::vector<BYTE> &types) const {
    pts.clear(), types.clear();
    std::shared_ptr<Dc> dc = GetGdiObject<Dc>(scratch, GdiKind::Dc);
    if (!dc) return;
    // The path is read from the DC object itself, under its lock, because its points are wanted in
    // device units without any conversion.
    std::lock_guard<std::mutex> lock(dc->mu);
    // Both lists stay empty unless the path has been ended.
    if (dc->pathState != 2) return;
    pts = dc->pathPts, types = dc->pathTypes;
}

std::vector<POINT> EmfPlayer::Moved(const std::vector<POINT> &pts) const {
    std::vector<POINT> out;
    out.reserve(pts.size());
    // Order and count are kept, so the types that belong to pts fit the moved points too.
    for (const POINT &p : pts) out.push_back(m.Transform(p.x / static_cast<double>(sub), p.y / static_cast<double>(sub)));
    return out;
}

std::shared_ptr<Pen> EmfPlayer::WidePen() const {
    std::shared_ptr<Pen> pen = GetGdiObject<Pen>(GetCurrentObject(h, OBJ_PEN), GdiKind::Pen);
    if (!pen) return nullptr;
    std::lock_guard<std::mutex> lock(pen->mu);
    // Null tells the callers to leave the stroke to the ordinary calls.
    if (pen->cosmetic || pen->style == PS_NULL || pen->width <= 0) return nullptr;
    // how wide the pen comes out: the transform's scale and the mapping's
    POINT u[2] = {{0, 0}, {1000, 0}};
    double mapping = 1;
    // Measured over 1000 units so that rounding to pixels hardly shows. A recording for a Windows
    // metafile has no surface to measure on and keeps 1.
    if (!m.toMeta && LPtoDP(h, u, 2)) mapping = std::hypot(u[1].x - u[0].x, u[1].y - u[0].y) / 1000;
    // The square root of the determinant is the average scale, as the determinant is the factor by
    // which areas grow.
    const double scale = std::sqrt(std::fabs(m.xf[0] * m.xf[3] - m.xf[1] * m.xf[2])) * mapping;
    // A width of 2 at scale 0.5 gives 1 and stays with the ordinary pen, while 3 gives 1.5 and is
    // widened. The lock ends with this function, so DrawWidened can take it again.
    return pen->width * scale >= 1.5 ? pen : nullptr;
}

// The scratch DC's path becomes the figure given in its device units.
void EmfPlayer::LoadScratch(const std::vector<POINT> &pts, const std::vector<BYTE> &types) {
    // Drops whatever path the scratch DC still had, so that the new one holds nothing but these
    // figures.
    AbortPath(scratch);
    BeginPath(scratch);
    if (std::shared_ptr<Dc> dc = GetGdiObject<Dc>(scratch, GdiKind::Dc)) {
        std::lock_guard<std::mutex> lock(dc->mu);
        // Appended in device units, past the scratch DC's mapping, so the points come back from
        // ScratchPath with the same scale they went in with.
        PathAppendDevice(*dc, pts.data(), types.data(), pts.size());
    }
    EndPath(scratch);
}

void EmfPlayer::Flatten(std::vector<POINT> &pts, std::vector<BYTE> &types) {
    LoadScratch(pts, types);
    FlattenPath(scratch);
    ScratchPath(pts, types);
    // Leaves the scratch DC without a path for its next user.
    AbortPath(scratch);
}

void EmfPlayer::DrawWidened(std::vector<POINT> pts, std::vector<BYTE> types, Pen &pen) {
    // From here on the figures consist of straight segments only, which is what the pieces below
    // are built from.
    Flatten(pts, types);
    double half;
    DWORD cap, join;
    HBRUSH brush;
    {
        std::lock_guard<std::mutex> lock(pen.mu);
        // Half the pen's width in scratch units: a pen of 10 at 16 to a unit gives 80. Widths
        // above 65536 are held there.
        half = std::min(pen.width, 1 << 16) * sub / 2.0;
        // Ends and joins belong to geometric pens; others are drawn round.
        cap = pen.geometric ? pen.endcap : PS_ENDCAP_ROUND, join = pen.geometric ? pen.join : PS_JOIN_ROUND;
        if (pen.brush) { // the pen's own pattern
            // A separate brush with its own handle, so that the Del at the end removes this one
            // and never the pen's.
            auto b = std::make_shared<Brush>();
            std::lock_guard<std::mutex> lockBrush(pen.brush->mu);
            b->lb = pen.brush->lb, b->patWidth = pen.brush->patWidth, b->patHeight = pen.brush->patHeight;
            b->patMono = pen.brush->patMono, b->pattern = pen.brush->pattern, b->patBits = pen.brush->patBits;
            // For this style the field is a bitmap handle; the copy carries the pattern in its
            // other members and does not refer to that bitmap.
            if (b->lb.lbStyle == BS_PATTERN) b->lb.lbHatch = 0;
            brush = reinterpret_cast<HBRUSH>(InsertGdiObject(b));
        } else {
            brush = CreateSolidBrush(pen.color);
        }
    }
    if (!brush) return;
    // The stroke as pieces in world units, each moved by the transform and
    // turned counter-clockwise on the target, so that one winding fill
    // makes their union: a quadrilateral per segment, the joins, the ends.
    struct P {
        double x, y;
    };
    std::vector<std::vector<P>> polys;
    auto piece = [&](const std::vector<P> &poly) {
        // Pieces beyond 2^18 are dropped, which bounds memory and time for a huge figure.
        if (polys.size() < (1u << 18)) polys.push_back(poly);
    };
    auto disc = [&](P c) {
        std::vector<P> poly;
        // A circle becomes a polygon of 16 corners when its radius is under 8 logical units, and
        // of 48 above that. A half width of 80 at sub 16 without scaling is a radius of 5, so 16.
        const int n = half * std::max(std::fabs(m.xf[0]) + std::fabs(m.xf[1]), std::fabs(m.xf[2]) + std::fabs(m.xf[3])) / sub < 8 ? 16 : 48;
        for (int k = 0; k < n; ++k)
            poly.push_back(P{c.x + half * std::cos(2 * M_PI * k / n), c.y + half * std::sin(2 * M_PI * k / n)});
        piece(poly);
    };
    // a third of a device pixel in scratch units
    double overlap = sub / 3.0;
    if (double dv[6]; DeviceAffine(dv)) {
        const double scale = std::sqrt(std::fabs((m.xf[0] * m.xf[3] - m.xf[1] * m.xf[2]) * (dv[0] * dv[3] - dv[1] * dv[2])));
        // In scratch units a third of a pixel shrinks as the scale grows: at sub 16 and scale 2 it
        // is 16 / 6, about 2.7. It is held to half the pen's width so that a thin stroke does not
        // run on further than it is wide.
        if (std::isfinite(scale) && scale > 1e-6) overlap = std::min(sub / (3 * scale), half);
    }
    // one figure's stroke: segments, ends and joins
    auto strokeFigure = [&](const std::vector<P> &in, bool closed) {
        std::vector<P> f;
        // Repeated points are dropped because dir() divides by the length of a segment.
        for (const P &p : in)
            if (f.empty() || p.x != f.back().x || p.y != f.back().y) f.push_back(p);
        if (f.empty()) return;
        if (f.size() == 1) { // a dot: its ends alone
            if (cap == PS_ENDCAP_ROUND) disc(f[0]);
            else if (cap == PS_ENDCAP_SQUARE)
                piece({{f[0].x - half, f[0].y - half}, {f[0].x + half, f[0].y - half}, {f[0].x + half, f[0].y + half}, {f[0].x - half, f[0].y + half}});
            return;
        }
        const size_t segs = closed ? f.size() : f.size() - 1;
        // The unit direction of segment k. The index wraps, so in a closed figure the last segment
        // leads back to the first point.
        auto dir = [&](size_t k) {
            const P &a = f[k % f.size()], &b = f[(k + 1) % f.size()];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            return P{(b.x - a.x) / len, (b.y - a.y) / len};
        };
        for (size_t k = 0; k < segs; ++k) {
            P a = f[k], b = f[(k + 1) % f.size()];
            // The normal, as long as half the pen, gives the two long sides of the segment's
            // quadrilateral.
            const P d = dir(k), n{-d.y * half, d.x * half};
            // Only an open figure has ends. The first segment is drawn back and the last one
            // pushed on by half the width, which may be one and the same segment.
            if (!closed && cap == PS_ENDCAP_SQUARE) {
                if (k == 0) a = P{a.x - d.x * half, a.y - d.y * half};
                if (k + 1 == segs) b = P{b.x + d.x * half, b.y + d.y * half};
            }
            // where segments join, each runs a third of a pixel on, so that
            // no pixel falls between its face and the next one's
            if (closed || k > 0) a = P{a.x - d.x * overlap, a.y - d.y * overlap};
            if (closed || k + 1 < segs) b = P{b.x + d.x * overlap, b.y + d.y * overlap};
            piece({{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}});
        }
        if (!closed && cap == PS_ENDCAP_ROUND) disc(f.front()), disc(f.back());
        // joins: at every vertex between two segments
        for (size_t k = closed ? 0 : 1; k < (closed ? f.size() : f.size() - 1); ++k) {
            // d0 leads into the vertex and d1 out of it. At vertex 0 of a closed figure the
            // incoming segment is the last one.
            const P v = f[k], d0 = dir((k + f.size() - 1) % f.size()), d1 = dir(k);
            if (join == PS_JOIN_ROUND) {
                disc(v);
                continue;
            }
            const double cross = d0.x * d1.y - d0.y * d1.x;
            if (std::fabs(cross) < 1e-9) continue; // straight on
            // the outer side: where the turn is away from
            const double sgn = cross > 0 ? -1 : 1;
            // The outer corners of the two segments' faces at this vertex; the gap between them is
            // what the join has to fill.
            const P a{v.x - d0.y * half * sgn, v.y + d0.x * half * sgn}, b{v.x - d1.y * half * sgn, v.y + d1.x * half * sgn};
            const double cosA = d0.x * d1.x + d0.y * d1.y;  // the miter's length over the width: 1 / sin(half the inner angle)
            // A right-angled turn has cosA = 0 and a ratio of 1.41, so it keeps its point. A near
            // reversal makes the ratio grow past 10 and is cut off flat; the floor of 1e-12 keeps
            // the root away from zero.
            const double ratio = 1 / std::sqrt(std::max(1e-12, (1 + cosA) / 2)) ;
            if (join == PS_JOIN_MITER && ratio <= 10) {
                // How far the outer edges run on until they meet: half the width times the tangent
                // of half the turn, so exactly half the width for a right angle.
                const double t = half * std::tan(std::acos(std::clamp(cosA, -1.0, 1.0)) / 2);
                const P tip{a.x + d0.x * t, a.y + d0.y * t};
                piece({v, a, tip, b});
            } else {
                piece({v, a, b});
            }
        }
    };
    // a user style's dashes, in world units along the figure
    std::vector<double> pat;
    // Zero for any other style and for a pattern without length. Only a positive total leads to
    // dashes(), so its walk is sure to move forward over each round of the pattern.
    double total = 0;
    {
        std::lock_guard<std::mutex> lock(pen.mu);
        if (pen.style == PS_USERSTYLE)
            for (int v : pen.user) pat.push_back(std::fabs(static_cast<double>(v)) * sub), total += pat.back();
    }
    // Counts over all figures of this stroke, so many short figures cannot get round the limit.
    size_t pieces = 0;
    // Even entries of the pattern are drawn, odd ones are gaps. Pattern 10, 5 on a line of 25
    // draws 0 to 10 and 15 to 25. Each dash is stroked as an open figure with ends of its own,
    // also on a closed outline.
    auto dashes = [&](std::vector<P> f, bool closed) {
        if (closed) f.push_back(f.front());
        size_t k = 0;
        double left = pat[0];
        std::vector<P> cur;
        cur.push_back(f[0]);
        for (size_t i = 0; i + 1 < f.size(); ++i) {
            const P a = f[i], b = f[i + 1];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            double t = 0; // along the segment, in units
            while (len - t > left) {
                t += left;
                const P p{a.x + (b.x - a.x) * t / len, a.y + (b.y - a.y) * t / len};
                cur.push_back(p);
                if (k % 2 == 0) strokeFigure(cur, false);
                // The next dash or gap starts where this one ended.
                cur.assign(1, p);
                k = (k + 1) % pat.size();
                left = pat[k];
                if (++pieces > (1u << 16)) return; // a hostile pattern of tiny dashes
            }
            // What is left of the entry carries over to the next segment, and the corner joins the
            // dash, so a dash bends round corners with a proper join.
            left -= len - t;
            cur.push_back(b);
        }
        // The last dash is drawn even though the figure ends before it reaches its full length.
        if (k % 2 == 0 && cur.size() >= 2) strokeFigure(cur, false);
    };
    for (size_t i = 0; i < pts.size();) {
        size_t e = i + 1;
        while (e < pts.size() && (types[e] & ~PT_CLOSEFIGURE) != PT_MOVETO) ++e;
        // The close flag sits on the last point of a figure.
        const bool closed = (types[e - 1] & PT_CLOSEFIGURE) != 0;
        std::vector<P> f;
        for (size_t k = i; k < e; ++k)
            if (f.empty() || pts[k].x != f.back().x || pts[k].y != f.back().y) f.push_back(P{static_cast<double>(pts[k].x), static_cast<double>(pts[k].y)});
        // A figure that returns to its start by itself would otherwise have a closing segment
        // without length.
        if (closed && f.size() > 1 && f.front().x == f.back().x && f.front().y == f.back().y) f.pop_back();
        i = e;
        if (total > 0 && f.size() > 1) dashes(f, closed);
        else strokeFigure(f, closed);
    }
    double d[6];
    if (!polys.empty() && DeviceAffine(d)) {
        // on the surface: each piece a region of its own at twice the
        // resolution (a sliver rounding into a bow tie still covers), their
        // union filled
        HRGN fine = CreateRectRgn(0, 0, 0, 0);
        std::vector<POINT> twice;
        std::vector<HRGN> batch; // joined in pairs, so that small regions meet small ones
        // Joins the batch by halves, so 5 regions become 3, 2 and then 1, and an odd one moves
        // along unchanged. The result goes into fine and the batch is empty again.
        auto flush = [&] {
            while (batch.size() > 1) {
                size_t k = 0;
                for (size_t i = 0; i < batch.size(); i += 2) {
                    if (i + 1 < batch.size()) CombineRgn(batch[i], batch[i], batch[i + 1], RGN_OR), Del(batch[i + 1]);
                    batch[k++] = batch[i];
                }
                batch.resize(k);
            }
            if (!batch.empty() && fine) CombineRgn(fine, fine, batch[0], RGN_OR);
            for (HRGN r : batch) Del(r);
            batch.clear();
        };
        int sw, sh;
        SurfaceSize(sw, sh);
        std::vector<std::pair<double, double>> poly2;
        for (const std::vector<P> &poly : polys) {
            poly2.clear();
            for (const P &p : poly) {
                const double wx = p.x / sub, wy = p.y / sub;
                const double lx = wx * m.xf[0] + wy * m.xf[2] + m.xf[4], ly = wx * m.xf[1] + wy * m.xf[3] + m.xf[5];
                // World to logical to device, then doubled for the finer grid. The clamp keeps far
                // points within what rounding to LONG can take.
                poly2.emplace_back(std::clamp(2 * (lx * d[0] + ly * d[2] + d[4]), -1e9, 1e9),
                                   std::clamp(2 * (lx * d[1] + ly * d[3] + d[5]), -1e9, 1e9));
            }
            // The surface in half pixels with a margin of four on each side, so that cut edges
            // fall outside what is visible.
            poly2 = ClipPolygon(std::move(poly2), -4, -4, 2.0 * sw + 4, 2.0 * sh + 4);
            if (poly2.size() < 3) continue;
            twice.clear();
            for (const auto &p : poly2) twice.push_back(POINT{static_cast<LONG>(std::lround(p.first)), static_cast<LONG>(std::lround(p.second))});
            if (HRGN one = CreatePolygonRgn(twice.data(), static_cast<int>(twice.size()), ALTERNATE)) batch.push_back(one);
            // Joining every 256 pieces keeps the number of region handles alive at one time small.
            if (batch.size() == 256) flush();
        }
        flush();
        // Takes fine over and deletes it, which is why it is not released here.
        FillFine(fine, brush);
    } else if (!polys.empty()) { // into a recording: one winding path, each piece counter-clockwise
        std::vector<POINT> all;
        std::vector<int> counts;
        for (const std::vector<P> &poly : polys) {
            std::vector<POINT> out;
            for (const P &p : poly) out.push_back(m.Transform(p.x / sub, p.y / sub));
            // Twice the signed area after rounding. Its sign gives the direction of the piece,
            // which a mirroring transform may have changed.
            int64_t area = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                const POINT &a = out[i], &b = out[(i + 1) % out.size()];
                area += static_cast<int64_t>(a.x) * b.y - static_cast<int64_t>(b.x) * a.y;
            }
            if (area == 0 && out.size() > 2) continue;
            // All pieces must run the same way: under a winding fill two overlapping pieces of
            // opposite direction would cancel out and leave a hole.
            if (area < 0) std::reverse(out.begin(), out.end());
            all.insert(all.end(), out.begin(), out.end());
            counts.push_back(static_cast<int>(out.size()));
        }
        HGDIOBJ oldBrush = SelectObject(h, G(brush));
        const int mode = SetPolyFillMode(h, WINDING);
        BeginPath(h);
        if (!counts.empty()) PolyPolygon(h, all.data(), counts.data(), static_cast<int>(counts.size()));
        EndPath(h);
        FillPath(h);
        // SetPolyFillMode answers 0 on failure, and then there is no former mode to put back.
        if (mode) SetPolyFillMode(h, mode);
        SelectObject(h, oldBrush);
    }
    Del(brush);
}

bool EmfPlayer::PathTurned(uint32_t type) {
    std::shared_ptr<Pen> pen = WidePen();
    // Asked for no points, GetPath only returns their number. Every false return in this function
    // comes before the target's path is touched, so the caller can still play the record as usual.
    const int n = pen ? GetPath(h, nullptr, nullptr, 0) : -1;
    if (n <= 0 || !Scratch(kSub)) return false;
    std::vector<POINT> pts(static_cast<size_t>(n));
    std::vector<BYTE> types(pts.size());
    if (GetPath(h, pts.data(), types.data(), n) != n) return false;
    // back to world units, in the scratch DC's finer ones
    const double det = m.xf[0] * m.xf[3] - m.xf[1] * m.xf[2];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    for (POINT &p : pts) {
        // The inverse of the world transform, as in Untransform, but multiplied by kSub before
        // rounding, so that a sixteenth of a unit survives.
        const double x = p.x - m.xf[4], y = p.y - m.xf[5];
        p = POINT{static_cast<LONG>(std::lround(std::clamp((x * m.xf[3] - y * m.xf[2]) / det * kSub, -1e9, 1e9))),
                  static_cast<LONG>(std::lround(std::clamp((y * m.xf[0] - x * m.xf[1]) / det * kSub, -1e9, 1e9)))};
    }
    if (type == kEmrWidenPath) { // the target's path becomes the widened one
        LoadScratch(pts, types);
        // The scratch DC works in world units, so the pen gets its width there, before the
        // transform stretches or slants it.
        HGDIOBJ old = SelectObject(scratch, GetCurrentObject(h, OBJ_PEN));
        WidenPath(scratch);
        SelectObject(scratch, old);
        ScratchPath(pts, types);
        AbortPath(scratch);
        const std::vector<POINT> moved = Moved(pts);
        // The old path is dropped and the widened outline, moved back into logical units, takes
        // its place as an ended path.
        AbortPath(h);
        BeginPath(h);
        PolyDraw(h, moved.data(), types.data(), static_cast<int>(moved.size()));
        EndPath(h);
        return true;
    }
    // Either call uses up the target's path, as an ordinary stroke would. The fill comes first, so
    // the outline lies over its edge.
    if (type == kEmrStrokeAndFillPath) FillPath(h);
    else AbortPath(h);
    DrawWidened(std::move(pts), std::move(types), *pen);
    return true;
}

std::vector<RECT> EmfPlayer::TurnedRects(const std::vector<RECT> &rects) const {
    std::vector<RECT> out;
    for (const RECT &r : rects) {
        // Two corners are moved and then sorted, so the result is an upright rectangle. A quarter
        // turn takes (0, 0, 10, 20) to the corners (0, 0) and (-20, 10), hence (-20, 0, 0, 10).
        const POINT a = m.Transform(r.left, r.top), b = m.Transform(r.right, r.bottom);
        out.push_back(RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    }
    return out;
}

void EmfPlayer::SurfaceSize(int &w, int &hgt) const {
    w = GetDeviceCaps(h, HORZRES), hgt = GetDeviceCaps(h, VERTRES);
    BITMAP bmp{};
    // A bitmap selected in the DC sets the true size; the device's resolution serves for a DC
    // without one.
    if (GetObjectA(GetCurrentObject(h, OBJ_BITMAP), sizeof bmp, &bmp) == sizeof bmp) w = bmp.bmWidth, hgt = bmp.bmHeight;
    // Callers multiply and double these values and loop over them, so they are held between 0 and
    // 2^20.
    w = std::clamp(w, 0, 1 << 20), hgt = std::clamp(hgt, 0, 1 << 20);
}

bool EmfPlayer::DeviceAffine(double a[6]) const {
    // A false return sends the callers to their way of drawing with paths and logical units.
    if (recording) return false;
    // The origin and one point along each axis give the whole transform. They lie 65536 units
    // apart because the converted points are whole pixels, and a long base makes that rounding
    // small.
    POINT p[3] = {{0, 0}, {1 << 16, 0}, {0, 1 << 16}};
    if (!LPtoDP(h, p, 3)) return false;
    const double k = 1.0 / (1 << 16);
    // device = logical * (a0 a1; a2 a3) + (a4 a5), rows as in XFORM
    a[0] = (p[1].x - p[0].x) * k, a[1] = (p[1].y - p[0].y) * k;
    a[2] = (p[2].x - p[0].x) * k, a[3] = (p[2].y - p[0].y) * k;
    a[4] = p[0].x, a[5] = p[0].y;
    return true;
}

bool EmfPlayer::GlyphsOnDevice(std::vector<POINT> pts, std::vector<BYTE> types, HBRUSH brush) {
    double d[6];
    if (!DeviceAffine(d)) return false;
    // The glyphs are placed from the reference point's device pixel, as GDI
    // places them.
    const double wx = text.ref.x, wy = text.ref.y;
    const double lx = wx * m.xf[0] + wy * m.xf[2] + m.xf[4], ly = wx * m.xf[1] + wy * m.xf[3] + m.xf[5];
    const double rx = lx * d[0] + ly * d[2] + d[4], ry = lx * d[1] + ly * d[3] + d[5];
    // The shift that brings the reference point onto a whole pixel: 10.3 is moved by -0.3 to 10,
    // and all glyphs of the run move with it.
    return FillOnDevice(std::move(pts), std::move(types), brush, WINDING, std::floor(rx + 0.5) - rx, std::floor(ry + 0.5) - ry);
}

bool EmfPlayer::FillOnDevice(std::vector<POINT> pts, std::vector<BYTE> types, HBRUSH brush, int mode, double sx, double sy) {
    double d[6];
    if (!DeviceAffine(d)) return false;
    Flatten(pts, types);
    // filled at twice the resolution so that the outline keeps half
    // pixels, each figure cut to the surface first
    int sw, sh;
    SurfaceSize(sw, sh);
    std::vector<POINT> twice;
    std::vector<int> counts;
    std::vector<std::pair<double, double>> contour;
    // Finishes one figure: cut to the surface, rounded and added with its own length. One that
    // lies wholly outside adds nothing, and the call for the very first move finds nothing to do.
    auto close = [&] {
        contour = ClipPolygon(std::move(contour), -4, -4, 2.0 * sw + 4, 2.0 * sh + 4);
        for (const auto &p : contour) twice.push_back(POINT{static_cast<LONG>(std::lround(p.first)), static_cast<LONG>(std::lround(p.second))});
        if (!contour.empty()) counts.push_back(static_cast<int>(contour.size()));
        contour.clear();
    };
    for (size_t i = 0; i < pts.size(); ++i) {
        // A move starts a new figure, so the one before it is finished first; the last has no move
        // after it and is finished after the loop.
        if ((types[i] & ~PT_CLOSEFIGURE) == PT_MOVETO) close();
        const double wx = pts[i].x / static_cast<double>(sub), wy = pts[i].y / static_cast<double>(sub);
        const double lx = wx * m.xf[0] + wy * m.xf[2] + m.xf[4], ly = wx * m.xf[1] + wy * m.xf[3] + m.xf[5];
        contour.emplace_back(std::clamp(2 * (lx * d[0] + ly * d[2] + d[4] + sx), -1e9, 1e9),
                             std::clamp(2 * (lx * d[1] + ly * d[3] + d[5] + sy), -1e9, 1e9));
    }
    close();
    HRGN fine = counts.empty() ? nullptr : CreatePolyPolygonRgn(twice.data(), counts.data(), static_cast<int>(counts.size()), mode);
    FillFine(fine, brush);
    // True says that the fill has been dealt with, also when everything lay off the surface. The
    // caller must not fill again.
    return true;
}

void EmfPlayer::FillFine(HRGN fine, HBRUSH brush) {
    if (!fine) return;
    const DWORD bytes = GetRegionData(fine, 0, nullptr);
    std::vector<uint32_t> mem((bytes + 3) / 4 + 1);
    auto *data = reinterpret_cast<RGNDATA *>(mem.data());
    std::vector<RECT> rects;
    if (bytes && GetRegionData(fine, bytes, data)) {
        const auto *r = reinterpret_cast<const RECT *>(data->Buffer);
        // Half of v, rounded up: 5 gives 3, 4 gives 2 and -3 gives -1. Negative values need a
        // branch of their own because integer division rounds towards zero.
        auto half = [](LONG v) { return static_cast<LONG>(v >= 0 ? (static_cast<int64_t>(v) + 1) / 2 : -((-static_cast<int64_t>(v)) / 2)); };
        for (DWORD k = 0; k < data->rdh.nCount; ++k) { // the even samples: ceil(v / 2)
            const RECT q{half(r[k].left), half(r[k].top), half(r[k].right), half(r[k].bottom)};
            // A strip between two samples vanishes: 3 to 4 becomes 2 to 2, whereas 3 to 5 becomes
            // 2 to 3 and keeps one pixel.
            if (q.left < q.right && q.top < q.bottom) rects.push_back(q);
        }
    }
    // Released on every path from here, whether or not a rectangle came out.
    Del(fine);
    if (rects.empty()) return;
    HRGN rgn = RectsRegion(rects);
    if (!rgn) return;
    SaveDC(h);
    // FillRgn takes logical units, and the rectangles are pixels, so the mapping is made one to
    // one for this call and then restored.
    SetMapMode(h, MM_TEXT);
    SetWindowOrgEx(h, 0, 0, nullptr);
    SetViewportOrgEx(h, 0, 0, nullptr);
    FillRgn(h, rgn, brush);
    RestoreDC(h, -1);
    Del(rgn);
}

bool EmfPlayer::BlitTurned(double xd, double yd, double wd, double hd, const DibCopy *src, double xs, double ys,
                           double ws, double hs, UINT usage, DWORD rop) {
    double a[6];
    // Refused cases are left to the ordinary blit: no surface to sample for, an empty side, or a
    // record already being replayed into the scratch DC.
    if (turning || !DeviceAffine(a) || !wd || !hd || (src && (!ws || !hs))) return false;
    // the destination's corner and edges in device pixels
    auto device = [&](double wx, double wy, double &dx, double &dy) {
        const double lx = wx * m.xf[0] + wy * m.xf[2] + m.xf[4], ly = wx * m.xf[1] + wy * m.xf[3] + m.xf[5];
        dx = lx * a[0] + ly * a[2] + a[4], dy = lx * a[1] + ly * a[3] + a[5];
    };
    double ox, oy, ux, uy, vx, vy;
    device(xd, yd, ox, oy);
    device(xd + wd, yd, ux, uy);
    device(xd, yd + hd, vx, vy);
    // The corner points become the two edge vectors of the parallelogram, seen from its origin.
    ux -= ox, uy -= oy, vx -= ox, vy -= oy;
    const double det = ux * vy - uy * vx;
    if (!std::isfinite(det) || std::fabs(det) < 1e-9) return true; // no area: nothing drawn
    // the surface's size bounds the pixels visited
    int sw, sh;
    SurfaceSize(sw, sh);
    const double xs0[4] = {ox, ox + ux, ox + vx, ox + ux + vx}, ys0[4] = {oy, oy + uy, oy + vy, oy + uy + vy};
    // The box round the four corners, cut to the surface, so only pixels that exist are visited.
    const int bx0 = static_cast<int>(std::clamp(std::floor(*std::min_element(xs0, xs0 + 4)), 0.0, static_cast<double>(sw)));
    const int bx1 = static_cast<int>(std::clamp(std::ceil(*std::max_element(xs0, xs0 + 4)), 0.0, static_cast<double>(sw)));
    const int by0 = static_cast<int>(std::clamp(std::floor(*std::min_element(ys0, ys0 + 4)), 0.0, static_cast<double>(sh)));
    const int by1 = static_cast<int>(std::clamp(std::ceil(*std::max_element(ys0, ys0 + 4)), 0.0, static_cast<double>(sh)));
    if (bx0 >= bx1 || by0 >= by1) return true;
    const int bw = bx1 - bx0, bh = by1 - by0;
    // the source as 32-bit top-down pixels; its rectangle top-down
    std::vector<uint32_t> srcPx;
    int srcW = 0, srcH = 0;
    double u0 = 0, v0 = 0;
    if (src) {
        srcW = src->bmi->bmiHeader.biWidth, srcH = src->rows;
        // Beyond 2^22 pixels the source is not unpacked, and the caller falls back on the ordinary
        // call.
        if (srcW <= 0 || srcH <= 0 || static_cast<int64_t>(srcW) * srcH > (1 << 22)) return false;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = srcW, bi.bmiHeader.biHeight = -srcH, bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 32;
        void *pv = nullptr;
        HDC mem = CreateCompatibleDC(nullptr);
        HBITMAP bm = mem ? CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &pv, nullptr, 0) : nullptr;
        if (bm && pv) {
            HGDIOBJ old = SelectObject(mem, G(bm));
            // Lets the layer convert any depth and palette to 32-bit pixels, so the sampling below
            // deals with one format only.
            SetDIBitsToDevice(mem, 0, 0, static_cast<DWORD>(srcW), static_cast<DWORD>(srcH), 0, 0, 0, static_cast<UINT>(srcH),
                              src->bits, src->bmi, usage);
            srcPx.assign(static_cast<const uint32_t *>(pv), static_cast<const uint32_t *>(pv) + static_cast<size_t>(srcW) * srcH);
            SelectObject(mem, old);
        }
        if (bm) Del(bm);
        if (mem) DeleteDC(mem);
        if (srcPx.empty()) return false;
        // StretchDIBits counts a bottom-up DIB's source rows from its bottom
        const double lo = std::min(ys, ys + hs), hi = std::max(ys, ys + hs);
        u0 = std::min(xs, xs + ws);
        // With 100 rows, ys = 10 and hs = 20, a bottom-up DIB has its top row of interest at 100 -
        // 30 = 70.
        v0 = src->bmi->bmiHeader.biHeight > 0 ? srcH - hi : lo;
    }
    // each pixel whose centre lies inside takes the source pixel its centre
    // maps back to (nearest)
    std::vector<uint32_t> out(static_cast<size_t>(bw) * bh, 0);
    std::vector<RECT> runs;
    for (int y = by0; y < by1; ++y)
        for (int x = bx0; x < bx1;) {
            auto at = [&](int px, double &sx, double &tx) {
                // Solves for the pixel centre as fractions along the two edges. The range takes 0
                // but not 1, so two blits that share an edge do not both claim a pixel on it.
                const double dx = px + 0.5 - ox, dy = y + 0.5 - oy;
                sx = (dx * vy - dy * vx) / det, tx = (dy * ux - dx * uy) / det;
                return sx >= 0 && sx < 1 && tx >= 0 && tx < 1;
            };
            double s0, t0;
            if (!at(x, s0, t0)) {
                ++x;
                continue;
            }
            const int start = x;
            for (double sv, tv; x < bx1 && at(x, sv, tv); ++x) {
                uint32_t v = 0;
                if (src) {
                    // A negative source size reads the source mirrored.
                    const double su = ws > 0 ? sv : 1 - sv, tu = hs > 0 ? tv : 1 - tv;
                    // Held a hair below the full size, so that rounding at the far edge cannot
                    // step onto the pixel after the source rectangle.
                    const int px = static_cast<int>(std::floor(u0 + std::min(su * std::fabs(ws), std::fabs(ws) - 1e-9)));
                    const int py = static_cast<int>(std::floor(v0 + std::min(tu * std::fabs(hs), std::fabs(hs) - 1e-9)));
                    // Places outside the source stay zero but still belong to the run, so they are
                    // drawn with the ROP like the others.
                    if (px >= 0 && py >= 0 && px < srcW && py < srcH) v = srcPx[static_cast<size_t>(py) * srcW + px];
                }
                out[static_cast<size_t>(y - by0) * bw + (x - bx0)] = v;
            }
            // One pixel high and as long as the row stays inside. The runs together are the exact
            // shape of the parallelogram in pixels.
            runs.push_back(RECT{start, y, x, y + 1});
        }
    if (runs.empty()) return true;
    HRGN rgn = RectsRegion(runs);
    if (!rgn) return true;
    SaveDC(h);
    SetMapMode(h, MM_TEXT);
    SetWindowOrgEx(h, 0, 0, nullptr);
    SetViewportOrgEx(h, 0, 0, nullptr);
    // The block drawn next is a full rectangle, so this clip keeps its unused corners off the
    // target. It is combined with the clip already there, and RestoreDC takes it away again.
    ExtSelectClipRgn(h, rgn, RGN_AND);
    if (src) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = bw, bi.bmiHeader.biHeight = -bh, bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 32;
        // The pixels are already at their final size and place, so this copies one to one and only
        // the ROP is left to do.
        StretchDIBits(h, bx0, by0, bw, bh, 0, 0, bw, bh, out.data(), &bi, DIB_RGB_COLORS, rop);
    } else {
        PatBlt(h, bx0, by0, bw, bh, rop);
    }
    RestoreDC(h, -1);
    Del(rgn);
    return true;
}

bool EmfPlayer::PlayTurned(const uint8_t *rec, size_t size, uint32_t type) {
    // sixteenths of a unit for what keeps well inside the int range there
    bool fine = true;
    if (type != kEmrExtTextOutW && type != kEmrExtTextOutA)
        for (size_t at = 8; at + 4 <= size && fine; at += 4) {
            // Every 32-bit value after the head is looked at, coordinate or not. Below 2^26 a
            // value times 16 stays under 2^30 and fits an int; anything larger makes the record
            // play at whole units.
            const int32_t v = static_cast<int32_t>(Rd32(rec + at));
            fine = v > -(1 << 26) && v < (1 << 26);
        }
    if (!Scratch(fine ? kSub : 1)) return false;
    POINT cur{0, 0}, at{0, 0};
    GetCurrentPositionEx(h, &cur);
    // The current position is kept in the target's logical units, but the record's own points are
    // world ones, so the path must start from where the position was before the transform.
    if (!m.Untransform(cur, &at)) return false;
    AbortPath(scratch);
    BeginPath(scratch);
    // Line and curve records that continue from the current position need this start.
    MoveToEx(scratch, at.x, at.y, nullptr);
    const bool isText = type == kEmrExtTextOutW || type == kEmrExtTextOutA;
    HGDIOBJ oldFont = nullptr;
    if (isText) { // the target's font and alignment, drawn as outlines
        // Glyphs are measured and placed by the DC they are drawn on, so font and alignment must
        // match the target's.
        oldFont = SelectObject(scratch, GetCurrentObject(h, OBJ_FONT));
        SetTextAlign(scratch, GetTextAlign(h));
        SetBkMode(scratch, TRANSPARENT);
    }
    target = h;
    // Play reads h and turning, so the same record code now draws into the scratch path. Both are
    // put back right after, before anything is drawn on the real target.
    h = scratch, turning = true;
    const bool ok = Play(rec, size);
    h = target, turning = false;
    EndPath(scratch);
    if (oldFont) SelectObject(scratch, oldFont);
    // Where the record left the current position, in world units; it is moved and handed to the
    // target at the very end.
    POINT after{0, 0};
    GetCurrentPositionEx(scratch, &after);
    std::vector<POINT> pts;
    std::vector<BYTE> types;
    ScratchPath(pts, types);
    AbortPath(scratch);
    // A path takes a box's shape from its left and top edges to one device
    // unit short of its right and bottom ones: here one unit of the world,
    // so the shape is stretched back onto that box.
    const size_t nb = size - 8;
    auto I = [rec](size_t i) { return static_cast<int64_t>(static_cast<int32_t>(Rd32(rec + 8 + 4 * i))); };
    int64_t box[4] = {0, 0, 0, 0};
    bool boxed = false;
    switch (type) {
    case kEmrRectangle: case kEmrEllipse: case kEmrRoundRect: case kEmrArc: case kEmrChord: case kEmrPie: case kEmrArcTo:
        // The record's right and bottom edges are inclusive, so one is added, as Play does when it
        // draws the box.
        if (nb >= 16) boxed = true, box[0] = I(0), box[1] = I(1), box[2] = I(2) + 1, box[3] = I(3) + 1;
        break;
    case kEmrAngleArc:
        if (nb >= 12) {
            const int64_t r = Rd32(rec + 16);
            boxed = r > 0 && r <= (1 << 27), box[0] = I(0) - r, box[1] = I(1) - r, box[2] = I(0) + r, box[3] = I(1) + r;
        }
        break;
    default: break;
    }
    if (boxed)
        for (int a = 0; a < 2; ++a) {
            const double lo = static_cast<double>(box[a]) * sub, extent = static_cast<double>(box[a + 2] - box[a]) * sub;
            if (sub == 1 || extent <= sub) continue;
            // At 16 units to one, a box of 10 is 160 long and its path ends at 159. Multiplied by
            // 144 / 159 it ends at 144, which is 9 world units, one short of the edge as it should
            // be.
            const double k = (extent - sub) / (extent - 1);
            for (POINT &p : pts) { // the shape's points (the line of ArcTo from elsewhere kept)
                LONG &v = a ? p.y : p.x;
                if (v >= lo && v <= lo + extent) v = static_cast<LONG>(std::lround(lo + (v - lo) * k));
            }
        }
    // the lone move the bracket starts with is not drawn
    size_t first = 0;
    while (first + 1 < pts.size() && types[first] == PT_MOVETO && types[first + 1] == PT_MOVETO) ++first;
    // Nothing but a move is left, so there is nothing to draw.
    if (first + 1 == pts.size() && types[first] == PT_MOVETO) first = pts.size();
    pts.erase(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(first));
    types.erase(types.begin(), types.begin() + static_cast<std::ptrdiff_t>(first));
    const std::vector<POINT> moved = Moved(pts);
    if (isText && ok && !pathOpen) {
        // as GDI maps rectangles: the opaque and clipping rectangle by its
        // two corners, the cell of an opaque background by the box round
        // its four; then the glyphs, filled with the text colour
        const RECT &r = text.rc;
        const POINT a = m.Transform(r.left, r.top), b = m.Transform(r.right, r.bottom);
        const RECT box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        const bool clipped = (text.options & ETO_CLIPPED) && r.right > r.left && r.bottom > r.top;
        if (clipped) {
            // Saved only to bring the clip back after the glyphs; the matching RestoreDC stands at
            // the end of this branch.
            SaveDC(h);
            IntersectClipRect(h, box.left, box.top, box.right, box.bottom);
        }
        RECT back{0, 0, 0, 0};
        if (text.options & ETO_OPAQUE) {
            back = box;
        } else if (text.opaqueBox) {
            // Starts inside out so that the first corner sets all four sides; the box then grows
            // round the others.
            back = RECT{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
            for (const POINT &c : text.box) {
                const POINT p = m.Transform(c.x, c.y);
                back = RECT{std::min(back.left, p.x), std::min(back.top, p.y), std::max(back.right, p.x), std::max(back.bottom, p.y)};
            }
        }
        // Still the empty box when neither an opaque rectangle nor an opaque background asked for
        // a fill.
        if (back.right > back.left && back.bottom > back.top) {
            HBRUSH bk = CreateSolidBrush(GetBkColor(h));
            FillRect(h, &back, bk);
            Del(bk);
        }
        if (!moved.empty()) {
            HBRUSH brush = CreateSolidBrush(GetTextColor(h));
            if (!GlyphsOnDevice(pts, types, brush)) { // into a recording: a path in logical units
                HGDIOBJ oldBrush = SelectObject(h, G(brush));
                const int mode = SetPolyFillMode(h, WINDING);
                BeginPath(h);
                PolyDraw(h, moved.data(), types.data(), static_cast<int>(moved.size()));
                EndPath(h);
                FillPath(h);
                if (mode) SetPolyFillMode(h, mode);
                SelectObject(h, oldBrush);
            }
            Del(brush);
        }
        if (clipped) RestoreDC(h, -1);
    } else if (!moved.empty()) {
        const bool fill = type == kEmrRectangle || type == kEmrEllipse || type == kEmrRoundRect ||
                          type == kEmrChord || type == kEmrPie || type == kEmrPolygon || type == kEmrPolygon16 ||
                          type == kEmrPolyPolygon || type == kEmrPolyPolygon16;
        // Inside an open path the figures only join it; filling and stroking come with the record
        // that uses the path.
        if (pathOpen) {
            PolyDraw(h, moved.data(), types.data(), static_cast<int>(moved.size()));
        } else {
            // the fill on the surface's pixels where there is one
            std::vector<BYTE> closedTypes = types;
            // Closed in the copy alone: a fill needs a closed last figure, but the stroke must not
            // gain a line that the record does not have.
            if (!closedTypes.empty()) closedTypes.back() |= PT_CLOSEFIGURE;
            // Line records stop at the first condition and are never filled.
            const bool filled = fill && FillOnDevice(pts, closedTypes, reinterpret_cast<HBRUSH>(GetCurrentObject(h, OBJ_BRUSH)),
                                                     GetPolyFillMode(h));
            if (std::shared_ptr<Pen> pen = WidePen()) {
                // a geometric pen is as wide in world units as it says: the
                // figures are widened there and the outline moved
                if (fill && !filled) {
                    BeginPath(h);
                    PolyDraw(h, moved.data(), types.data(), static_cast<int>(moved.size()));
                    EndPath(h);
                    FillPath(h);
                }
                DrawWidened(std::move(pts), std::move(types), *pen);
            } else {
                BeginPath(h);
                PolyDraw(h, moved.data(), types.data(), static_cast<int>(moved.size()));
                EndPath(h);
                // When the surface fill has been done only the outline is missing; otherwise both
                // come from the path.
                if (fill && !filled) StrokeAndFillPath(h);
                else StrokePath(h);
            }
        }
    }
    // Records such as LineTo continue from here, so the target's position must follow even when
    // nothing was drawn.
    const POINT to = m.Transform(after.x, after.y);
    MoveToEx(h, to.x, to.y, nullptr);
    return ok;
}

bool EmfPlayer::Play(const uint8_t *rec, size_t size) {
    const uint32_t type = Rd32(rec);
    const uint8_t *q = rec + 8;
    const size_t nb = size - 8;
    // Drawing records take the detour; all other types go on below, where some have their own
    // handling of a turned transform. During the replay the flag sends them past this test.
    if (m.Turned() && !turning) {
        switch (type) {
        case kEmrMoveToEx: case kEmrLineTo: case kEmrRectangle: case kEmrEllipse: case kEmrRoundRect:
        case kEmrArc: case kEmrChord: case kEmrPie: case kEmrArcTo: case kEmrAngleArc: case kEmrPolyDraw:
        case kEmrPolyDraw16: case kEmrPolygon: case kEmrPolyline: case kEmrPolyBezier: case kEmrPolylineTo:
        case kEmrPolyBezierTo: case kEmrPolygon16: case kEmrPolyline16: case kEmrPolyBezier16:
        case kEmrPolylineTo16: case kEmrPolyBezierTo16: case kEmrPolyPolygon: case kEmrPolyPolygon16:
        case kEmrPolyPolyline: case kEmrPolyPolyline16: case kEmrExtTextOutW: case kEmrExtTextOutA:
            return PlayTurned(rec, size, type);
        default: break;
        }
    }
    bool ok = true;
    // Clears ok on a shortage as well as answering, so a case can simply break and the record is
    // counted below.
    auto need = [&](size_t bytes) {
        if (nb < bytes) ok = false;
        return nb >= bytes;
    };
    auto I = [q](size_t i) { return static_cast<int>(static_cast<int32_t>(Rd32(q + 4 * i))); };
    auto U = [q](size_t i) { return Rd32(q + 4 * i); };
    // The top bit marks a stock object: 0x80000007 asks for stock object 7, the black pen.
    // Anything else is a slot of the table.
    auto Obj = [this](uint32_t i) -> HGDIOBJ {
        if (i & 0x80000000u) return GetStockObject(static_cast<int>(i & 0x7FFFFFFF));
        return obj.At(i);
    };
    // Takes ownership in every case. An object with an unusable number is deleted, and one that
    // sat in the slot before is replaced and deleted, so nothing is left behind.
    auto SetAt = [this](uint32_t i, const void *p, bool region = false) {
        HGDIOBJ o = G(p);
        if (i == 0 || i >= obj.h.size() || (i & 0x80000000u)) {
            if (o) Del(o);
            return;
        }
        if (obj.h[i]) Del(obj.h[i]);
        obj.h[i] = o, obj.isRegion[i] = region;
    };
    switch (type) {
    case kEmrSetMapMode:
        if (need(4) && U(0) >= MM_TEXT && U(0) <= MM_ANISOTROPIC) {
            m.mode = I(0);
            // The modes are never set on the DC itself. The extents the mode implies come first,
            // because Isotropic works on them, and Apply then sets the combined transform.
            m.FixedExtents();
            m.Isotropic();
            m.Apply(h);
        }
        break;
    case kEmrSetWindowExtEx:
        // Extents count only in the two modes that let them be chosen, and a zero would make the
        // mapping useless; such records are passed over without being counted.
        if (need(8) && (m.mode == MM_ISOTROPIC || m.mode == MM_ANISOTROPIC) && I(0) && I(1)) {
            m.wExt = SIZE{I(0), I(1)};
            m.Isotropic();
            m.Apply(h);
        }
        break;
    case kEmrSetViewportExtEx:
        if (need(8) && (m.mode == MM_ISOTROPIC || m.mode == MM_ANISOTROPIC) && I(0) && I(1)) {
            m.vExt = SIZE{I(0), I(1)};
            m.Isotropic();
            m.Apply(h);
        }
        break;
    case kEmrSetWindowOrgEx: if (need(8)) m.wOrg = POINT{I(0), I(1)}, m.Apply(h); break;
    case kEmrSetViewportOrgEx: if (need(8)) m.vOrg = POINT{I(0), I(1)}, m.Apply(h); break;
    case kEmrSetBrushOrgEx: if (need(8)) SetBrushOrgEx(h, I(0), I(1), nullptr); break;
    case kEmrSetBkMode: if (need(4)) SetBkMode(h, I(0)); break;
    case kEmrSetPolyFillMode: if (need(4)) SetPolyFillMode(h, I(0)); break;
    case kEmrSetRop2: if (need(4)) SetROP2(h, I(0)); break;
    case kEmrSetStretchBltMode: if (need(4)) SetStretchBltMode(h, I(0)); break;
    case kEmrSetTextAlign: if (need(4)) SetTextAlign(h, U(0)); break;
    case kEmrSetTextColor: if (need(4)) SetTextColor(h, U(0)); break;
    case kEmrSetBkColor: if (need(4)) SetBkColor(h, U(0)); break;
    case kEmrSaveDc:
        SaveDC(h);
        // Pushed with each SaveDC, since RestoreDC brings back the target's mapping but not the
        // recorded one kept in m.
        stack.push_back(m);
        break;
    case kEmrRestoreDc:
        // Only relative levels that lie within the metafile's own saves are followed, so a record
        // cannot restore a state that belongs to the caller.
        if (need(4) && I(0) < 0 && static_cast<size_t>(-static_cast<int64_t>(I(0))) <= stack.size()) {
            RestoreDC(h, I(0));
            // After three saves, -2 cuts the stack to two, takes the second as the current mapping
            // and drops it, leaving one, the same as the DC does with its own levels.
            stack.resize(stack.size() - static_cast<size_t>(-static_cast<int64_t>(I(0))) + 1);
            m = stack.back();
            stack.pop_back();
        }
        break;
    case kEmrIntersectClipRect:
    case kEmrExcludeClipRect:
        if (need(16)) {
            // under a turning transform, mapped by its two corners as GDI maps rectangles
            RECT r{I(0), I(1), I(2), I(3)};
            if (m.Turned() && !turning) r = TurnedRects({r})[0];
            if (type == kEmrIntersectClipRect) IntersectClipRect(h, r.left, r.top, r.right, r.bottom);
            else ExcludeClipRect(h, r.left, r.top, r.right, r.bottom);
        }
        break;
    case kEmrMoveToEx: if (need(8)) MoveToEx(h, I(0), I(1), nullptr); break;
    case kEmrLineTo: if (need(8)) LineTo(h, I(0), I(1)); break;
    // boxes are inclusive
    case kEmrRectangle: if (need(16)) Rectangle(h, I(0), I(1), Inc(I(2)), Inc(I(3))); break;
    case kEmrEllipse: if (need(16)) Ellipse(h, I(0), I(1), Inc(I(2)), Inc(I(3))); break;
    case kEmrRoundRect: if (need(24)) RoundRect(h, I(0), I(1), Inc(I(2)), Inc(I(3)), I(4), I(5)); break;
    // this layer draws arcs counter-clockwise: a clockwise arc is the
    // same arc from its end to its start
    case kEmrArc: case kEmrChord: case kEmrPie: {
        // Box, start and end: eight values.
        if (!need(32)) break;
        const bool cw = m.arcDir == kArcClockwise;
        const int xs = I(cw ? 6 : 4), ys = I(cw ? 7 : 5), xe = I(cw ? 4 : 6), ye = I(cw ? 5 : 7);
        auto *draw = type == kEmrArc ? Arc : type == kEmrChord ? Chord : Pie;
        draw(h, I(0), I(1), Inc(I(2)), Inc(I(3)), xs, ys, xe, ye);
        break;
    }
    case kEmrSetArcDirection:
        if (need(4) && (I(0) == kArcCounterClockwise || I(0) == kArcClockwise)) m.arcDir = I(0);
        break;
    case kEmrArcTo: case kEmrAngleArc: {
        // a line from the current position to where the arc starts, the
        // arc, and the current position where it ends
        double cx, cy, rx, ry, a0, a1;
        bool reversed; // drawn counter-clockwise from its end
        RECT box;
        if (type == kEmrArcTo) {
            if (!need(32)) break;
            box = RECT{I(0), I(1), Inc(I(2)), Inc(I(3))};
            cx = (static_cast<double>(box.left) + box.right) / 2, cy = (static_cast<double>(box.top) + box.bottom) / 2;
            rx = (static_cast<double>(box.right) - box.left) / 2, ry = (static_cast<double>(box.bottom) - box.top) / 2;
            // Crossing the radii over turns the point's direction into the ellipse's own angle.
            // The y difference is taken the other way round because y grows downwards while angles
            // run counter-clockwise.
            a0 = std::atan2((cy - I(5)) * rx, (I(4) - cx) * ry), a1 = std::atan2((cy - I(7)) * rx, (I(6) - cx) * ry);
            reversed = m.arcDir == kArcClockwise;
        } else {
            if (!need(20)) break;
            float start, sweep;
            std::memcpy(&start, q + 12, 4), std::memcpy(&sweep, q + 16, 4);
            // These limits keep the box within LONG and the angles in a range where sine and
            // cosine still mean something.
            if (!std::isfinite(start) || !std::isfinite(sweep) || U(2) > (1u << 27) || std::fabs(start) > 1e6f ||
                std::fabs(sweep) > 1e6f) {
                ok = false;
                break;
            }
            cx = I(0), cy = I(1), rx = ry = U(2);
            box = RECT{static_cast<LONG>(cx - rx), static_cast<LONG>(cy - ry), static_cast<LONG>(cx + rx), static_cast<LONG>(cy + ry)};
            a0 = start * M_PI / 180, a1 = (static_cast<double>(start) + sweep) * M_PI / 180;
            reversed = sweep < 0;
        }
        auto at = [&](double a) {
            return POINT{static_cast<LONG>(std::lround(std::clamp(cx + rx * std::cos(a), -1e9, 1e9))),
                         static_cast<LONG>(std::lround(std::clamp(cy - ry * std::sin(a), -1e9, 1e9)))};
        };
        // The ends are computed on the ellipse, since the record's points may lie anywhere along
        // the ray.
        const POINT from = at(a0), to = at(a1);
        LineTo(h, from.x, from.y);
        if (reversed) Arc(h, box.left, box.top, box.right, box.bottom, to.x, to.y, from.x, from.y);
        else Arc(h, box.left, box.top, box.right, box.bottom, from.x, from.y, to.x, to.y);
        MoveToEx(h, to.x, to.y, nullptr);
        break;
    }
    case kEmrPolyDraw: case kEmrPolyDraw16: {
        const bool small = type == kEmrPolyDraw16;
        if (!need(20)) break;
        const size_t count = U(4), each = small ? 4 : 8;
        // The count is compared with nb first, so the product cannot overflow. Each point needs
        // its coordinates and one type byte: 4 + 1 or 8 + 1.
        if (count == 0 || count > nb || !need(20 + count * (each + 1))) { ok = false; break; }
        std::vector<POINT> pts(count);
        for (size_t i = 0; i < count; ++i)
            pts[i] = small ? POINT{static_cast<int16_t>(Rd16(q + 20 + 4 * i)), static_cast<int16_t>(Rd16(q + 22 + 4 * i))}
                           : POINT{I(5 + 2 * i), I(6 + 2 * i)};
        // The type bytes follow all the points. A list that PolyDraw refuses gets the record
        // counted.
        ok = PolyDraw(h, pts.data(), q + 20 + count * each, static_cast<int>(count)) != FALSE;
        break;
    }
    case kEmrBeginPath: BeginPath(h), pathOpen = true; break;
    case kEmrEndPath: EndPath(h), pathOpen = false; break;
    case kEmrAbortPath: AbortPath(h), pathOpen = false; break;
    case kEmrCloseFigure: CloseFigure(h); break;
    case kEmrFlattenPath: FlattenPath(h); break;
    case kEmrWidenPath:
        // With a turned transform the outline is worked out in world units; when PathTurned
        // declines, the path is untouched and the plain call takes over. The two stroke records
        // below do the same.
        if (!m.Turned() || turning || !PathTurned(type)) WidenPath(h);
        break;
    case kEmrFillPath: FillPath(h); break;
    case kEmrStrokePath:
        if (!m.Turned() || turning || !PathTurned(type)) StrokePath(h);
        break;
    case kEmrStrokeAndFillPath:
        if (!m.Turned() || turning || !PathTurned(type)) StrokeAndFillPath(h);
        break;
    case kEmrSelectClipPath: if (need(4)) SelectClipPath(h, I(0)); break;
    case kEmrSetWorldTransform: case kEmrModifyWorldTransform: {
        if (!need(type == kEmrSetWorldTransform ? 24 : 28)) break;
        double x[6];
        for (int i = 0; i < 6; ++i) {
            float f;
            std::memcpy(&f, q + 4 * i, 4);
            // Infinities and NaNs would spread through every later product, so they become 0.
            x[i] = std::isfinite(f) ? f : 0;
        }
        const uint32_t how = type == kEmrSetWorldTransform ? 4 : U(6); // 4: set
        double *c = m.xf;
        if (how == 1) { // MWT_IDENTITY
            const double id[6] = {1, 0, 0, 1, 0, 0};
            std::copy(id, id + 6, c);
        } else if (how == 2 || how == 3) { // left: x * current; right: current * x
            // Order matters: with a current scale of 2, an offset of 10 multiplied from the left
            // ends up as 20, and from the right as 10.
            const double *a = how == 2 ? x : c, *b = how == 2 ? c : x;
            const double r[6] = {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
                                 a[2] * b[1] + a[3] * b[3], a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
            std::copy(r, r + 6, c);
        } else if (how == 4) {
            std::copy(x, x + 6, c);
        } else {
            ok = false;
            break;
        }
        // An unturned transform is folded into the DC here. For a turned one this sets the mapping
        // alone, and Play moves the points.
        m.Apply(h);
        break;
    }
    case kEmrSetPixelV:
        if (need(12)) {
            const POINT p = m.Turned() && !turning ? m.Transform(I(0), I(1)) : POINT{I(0), I(1)};
            SetPixel(h, p.x, p.y, U(2));
        }
        break;
    case kEmrPolygon: case kEmrPolyline: case kEmrPolyBezier: case kEmrPolylineTo: case kEmrPolyBezierTo:
    case kEmrPolygon16: case kEmrPolyline16: case kEmrPolyBezier16: case kEmrPolylineTo16: case kEmrPolyBezierTo16: {
        // Relies on the 16-bit records being numbered above the 32-bit ones among the cases listed
        // here.
        const bool small = type >= kEmrPolyBezier16;
        if (!need(20)) break;
        const size_t count = U(4);
        if (!need(20 + count * (small ? 4 : 8)) || count == 0) { ok = false; break; }
        std::vector<POINT> pts(count);
        for (size_t i = 0; i < count; ++i)
            pts[i] = small ? POINT{static_cast<int16_t>(Rd16(q + 20 + 4 * i)), static_cast<int16_t>(Rd16(q + 22 + 4 * i))}
                           : POINT{I(5 + 2 * i), I(6 + 2 * i)};
        const int c = static_cast<int>(count);
        // The 16-bit types lie a constant distance above their 32-bit twins, so one switch serves
        // both.
        switch (small ? type - (kEmrPolyBezier16 - kEmrPolyBezier) : type) {
        case kEmrPolygon: Polygon(h, pts.data(), c); break;
        case kEmrPolyline: Polyline(h, pts.data(), c); break;
        case kEmrPolyBezier: PolyBezier(h, pts.data(), static_cast<DWORD>(c)); break;
        case kEmrPolylineTo: PolylineTo(h, pts.data(), static_cast<DWORD>(c)); break;
        default: ok = PolyBezierTo(h, pts.data(), static_cast<DWORD>(c)) != FALSE; break;
        }
        break;
    }
    case kEmrPolyPolygon: case kEmrPolyPolygon16: case kEmrPolyPolyline: case kEmrPolyPolyline16: {
        const bool small = type == kEmrPolyPolygon16 || type == kEmrPolyPolyline16;
        if (!need(24)) break;
        const size_t polys = U(4), count = U(5);
        // The plain comparisons come first to keep the products in need() from overflowing.
        if (polys == 0 || polys > nb || count > nb || !need(24 + 4 * polys + count * (small ? 4 : 8))) {
            ok = false;
            break;
        }
        std::vector<int> counts(polys);
        size_t sum = 0;
        for (size_t i = 0; i < polys; ++i) sum += counts[i] = I(6 + i);
        // The lengths must add up to the number of points, because each figure is taken from where
        // the last one ended.
        if (sum != count) { ok = false; break; }
        const uint8_t *pp = q + 24 + 4 * polys;
        std::vector<POINT> pts(count);
        for (size_t i = 0; i < count; ++i)
            pts[i] = small ? POINT{static_cast<int16_t>(Rd16(pp + 4 * i)), static_cast<int16_t>(Rd16(pp + 4 * i + 2))}
                           : POINT{static_cast<int32_t>(Rd32(pp + 8 * i)), static_cast<int32_t>(Rd32(pp + 8 * i + 4))};
        if (type == kEmrPolyPolygon || type == kEmrPolyPolygon16) {
            PolyPolygon(h, pts.data(), counts.data(), static_cast<int>(polys));
        } else {
            size_t at = 0;
            for (size_t i = 0; i < polys; ++i) Polyline(h, pts.data() + at, counts[i]), at += counts[i];
        }
        break;
    }
    case kEmrSelectObject:
        if (need(4) && Obj(U(0))) {
            HGDIOBJ o = Obj(U(0));
            if (!(U(0) & 0x80000000u) && obj.isRegion[U(0)]) SelectClipRgn(h, reinterpret_cast<HRGN>(o));
            else SelectObject(h, o);
        }
        break;
    case kEmrDeleteObject:
        // Stock objects are not the metafile's to delete, and an empty slot is passed over.
        if (need(4) && !(U(0) & 0x80000000u) && obj.At(U(0))) {
            Del(obj.h[U(0)]);
            obj.h[U(0)] = nullptr;
        }
        break;
    case kEmrCreatePen:
        if (need(20)) {
            // a style this record cannot carry (an extended pen written as a
            // plain one, as Wine writes user styles) draws solid
            HPEN pen = CreatePen(I(1), I(2), U(4));
            if (!pen && (U(1) & PS_TYPE_MASK) == PS_GEOMETRIC) { // its ends and joins kept
                LOGBRUSH lb{BS_SOLID, U(4), 0};
                pen = ExtCreatePen((U(1) & ~PS_STYLE_MASK) | PS_SOLID, U(2), &lb, 0, nullptr);
            }
            // The slot is filled in any case, so a later select record finds a pen.
            SetAt(U(0), pen ? pen : CreatePen(PS_SOLID, I(2), U(4)));
        }
        break;
    case kEmrExtCreatePen:
        if (need(40)) {
            LOGBRUSH lb{U(7), U(8), 0};
            // the dash and gap lengths of a user style follow the record
            std::vector<DWORD> dashes;
            if ((U(5) & PS_STYLE_MASK) == PS_USERSTYLE && need(44) && U(10) <= 16 && need(44 + 4 * U(10)))
                for (uint32_t k = 0; k < U(10); ++k) dashes.push_back(U(11 + k));
            // a hatch, or a pattern's DIB where the record says: in its own
            // colours (BS_DIBPATTERN, BS_DIBPATTERNPT) or, one bit deep, in
            // the text and background colours (BS_PATTERN)
            DibCopy d;
            HBITMAP bm = nullptr;
            if (lb.lbStyle == BS_HATCHED) {
                lb.lbHatch = U(9);
            } else if (lb.lbStyle == BS_PATTERN || lb.lbStyle == 5 || lb.lbStyle == 6) {
                const uint32_t offBmi = U(1), cbBmi = U(2), offBits = U(3), cbBits = U(4);
                // Offsets count from the start of the record. Testing the length first and then
                // the offset against size minus length avoids a sum that could wrap round: with
                // size 100 and length 60, offsets up to 40 pass.
                const bool in = offBmi >= 8 && cbBmi <= size && offBmi <= size - cbBmi && offBits >= 8 &&
                                cbBits <= size && offBits <= size - cbBits;
                const bool dib = in && d.Load(q + offBmi - 8, cbBmi, q + offBits - 8, cbBits);
                if (dib && lb.lbStyle == BS_PATTERN) {
                    void *pv = nullptr;
                    bm = CreateDIBSection(nullptr, d.bmi, DIB_RGB_COLORS, &pv, nullptr, 0);
                    if (bm && pv)
                        std::memcpy(pv, d.bits, DibBitsBytes(reinterpret_cast<const uint8_t *>(d.bmi), SIZE_MAX));
                    // The pen's pattern is a bitmap handle here, so bm has to live until
                    // ExtCreatePen has run and is deleted right after.
                    lb = bm && pv ? LOGBRUSH{BS_PATTERN, 0, reinterpret_cast<uintptr_t>(bm)} : LOGBRUSH{BS_SOLID, 0, 0};
                } else {
                    // The brush holds a pointer into d, which therefore must outlive the
                    // ExtCreatePen call below.
                    lb = dib ? LOGBRUSH{6, DIB_RGB_COLORS, reinterpret_cast<uintptr_t>(d.bmi)} : LOGBRUSH{BS_SOLID, 0, 0};
                }
            } else if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL) {
                lb = LOGBRUSH{BS_SOLID, U(8), 0};
            }
            HPEN pen = ExtCreatePen(U(5), U(6), &lb, static_cast<DWORD>(dashes.size()),
                                    dashes.empty() ? nullptr : dashes.data());
            if (bm) Del(bm);
            SetAt(U(0), pen ? pen : CreatePen(PS_SOLID, 1, U(8)));
        }
        break;
    case kEmrCreateBrushIndirect:
        if (need(16)) {
            LOGBRUSH lb{U(1), U(2), U(3)};
            HBRUSH br = CreateBrushIndirect(&lb);
            SetAt(U(0), br ? br : CreateSolidBrush(U(2)));
        }
        break;
    case kEmrCreateDibPatternBrushPt:
    case kEmrCreateMonoBrush:
        if (need(24)) {
            const uint32_t offBmi = U(2), cbBmi = U(3), offBits = U(4), cbBits = U(5);
            DibCopy d;
            const bool in = offBmi >= 8 && cbBmi <= size && offBmi <= size - cbBmi && offBits >= 8 &&
                            cbBits <= size && offBits <= size - cbBits;
            // a mono brush takes the text and background colours, a DIB
            // pattern brush its own colour table
            HBRUSH br = nullptr;
            // a mono brush's DIB may come with no colour table (DIB_PAL_INDICES, as Wine writes it): 0 and 1
            std::vector<uint8_t> header;
            const uint8_t *bmi = in ? q + offBmi - 8 : nullptr;
            size_t bmiBytes = cbBmi;
            // Applies only to a one-bit DIB with a plain 40-byte header; the colours are added in
            // a copy, since the record itself is read-only.
            if (in && type == kEmrCreateMonoBrush && U(1) == 2 && cbBmi >= 40 && Rd32(bmi) == 40 && Rd16(bmi + 14) == 1) {
                header.assign(bmi, bmi + 40);
                header[32] = 2, header[33] = header[34] = header[35] = 0; // two colours
                // The two table entries, black and then white, four bytes each; the header grows
                // to 48 bytes.
                for (uint8_t v : {0, 0, 0, 0, 255, 255, 255, 0}) header.push_back(v);
                bmi = header.data(), bmiBytes = header.size();
            }
            if (in && d.Load(bmi, bmiBytes, q + offBits - 8, cbBits))
                br = type == kEmrCreateMonoBrush ? DibBrush(d) : DibColourBrush(d);
            // As with the other objects, a failure still fills the slot, here with black.
            SetAt(U(0), br ? br : CreateSolidBrush(0));
        }
        break;
    case kEmrExtCreateFontIndirectW:
        if (need(4 + 92)) {
            LOGFONTA lf{};
            lf.lfHeight = I(1), lf.lfWidth = I(2), lf.lfEscapement = I(3), lf.lfOrientation = I(4), lf.lfWeight = I(5);
            const uint8_t *b = q + 24;
            lf.lfItalic = b[0], lf.lfUnderline = b[1], lf.lfStrikeOut = b[2], lf.lfCharSet = b[3];
            lf.lfOutPrecision = b[4], lf.lfClipPrecision = b[5], lf.lfQuality = b[6], lf.lfPitchAndFamily = b[7];
            // The layer is given an ANSI font name, so characters above 255 become question marks.
            // The loop stops one short of the field, which leaves the zero at its end.
            for (int i = 0; i < LF_FACESIZE - 1; ++i) {
                const uint16_t c = Rd16(q + 32 + 2 * i);
                if (!c) break;
                lf.lfFaceName[i] = static_cast<char>(c < 256 ? c : '?');
            }
            SetAt(U(0), CreateFontIndirectA(&lf));
        }
        break;
    case kEmrCreatePalette:
        if (need(8)) {
            const size_t count = Rd16(q + 6);
            if (count == 0 || !need(8 + 4 * count)) { ok = false; break; }
            std::vector<uint32_t> mem(1 + count);
            auto *lp = reinterpret_cast<LOGPALETTE *>(mem.data());
            lp->palVersion = 0x300, lp->palNumEntries = static_cast<WORD>(count);
            std::memcpy(lp->palPalEntry, q + 8, 4 * count);
            SetAt(U(0), CreatePalette(lp));
        }
        break;
    case kEmrSelectPalette:
        if (need(4) && Obj(U(0))) SelectPalette(h, reinterpret_cast<HPALETTE>(Obj(U(0))), FALSE);
        break;
    case kEmrRealizePalette: RealizePalette(h); break;
    case kEmrFillRgn: case kEmrFrameRgn: case kEmrInvertRgn: case kEmrPaintRgn: case kEmrExtSelectClipRgn: {
        // the region data and where it starts
        size_t at, cb;
        if (type == kEmrExtSelectClipRgn) {
            if (!need(8)) break;
            cb = U(0), at = 8;
        } else {
            if (!need(20)) break;
            cb = U(4);
            at = type == kEmrFillRgn ? 24 : type == kEmrFrameRgn ? 32 : 20;
        }
        // need(at) runs first, so nb - at cannot wrap round. Each record type has its own number
        // of fixed bytes in front of the region.
        if (!need(at) || cb > nb - at) { ok = false; break; }
        HRGN rg = nullptr;
        // With less than a header there is no region, and rg stays null; for a clip record that
        // has a meaning of its own further down.
        if (cb >= 32) {
            const uint8_t *d = q + at;
            const size_t count = Rd32(d + 8);
            // The count is held against the bytes that are there before the vector is sized.
            if (count > (cb - 32) / 16) { ok = false; break; }
            std::vector<RECT> rects(count);
            for (size_t i = 0; i < count; ++i) {
                const uint8_t *r = d + 32 + 16 * i;
                // coordinates held to what the region code can shift and grow
                auto c = [](uint32_t v) { return std::clamp(static_cast<int32_t>(v), -(1 << 27), 1 << 27); };
                rects[i] = RECT{c(Rd32(r)), c(Rd32(r + 4)), c(Rd32(r + 8)), c(Rd32(r + 12))};
                if (type == kEmrExtSelectClipRgn) { // recorded device units to ours
                    const POINT a = m.Device(rects[i].left, rects[i].top), b = m.Device(rects[i].right, rects[i].bottom);
                    rects[i] = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
                }
            }
            // Clip regions are left out because they are in device units already, and frames
            // because they are first built in world units below.
            if (type != kEmrExtSelectClipRgn && type != kEmrFrameRgn && m.Turned() && !turning) rects = TurnedRects(rects);
            if (type == kEmrInvertRgn && m.Turned() && !turning) {
                // each mapped rectangle inverted in turn (as Wine does):
                // where they overlap, twice
                rg = CreateRectRgn(0, 0, 0, 0);
                for (const RECT &r : rects) {
                    HRGN one = CreateRectRgn(r.left, r.top, r.right, r.bottom);
                    if (rg && one) CombineRgn(rg, rg, one, RGN_XOR);
                    Del(one);
                }
            } else {
                rg = RectsRegion(rects);
            }
        }
        if (rg && type == kEmrFrameRgn && m.Turned() && !turning && std::llabs(int64_t{I(6)}) <= 1 << 16 &&
            std::llabs(int64_t{I(7)}) <= 1 << 16) {
            // framed in world units, then each rectangle of the frame mapped
            HRGN inner = CreateRectRgn(0, 0, 0, 0), moved = CreateRectRgn(0, 0, 0, 0);
            // What remains of the region after shifting it by the frame's width and height in all
            // four directions is its inside. A span of 0 to 10 with a width of 2 leaves 2 to 8.
            CombineRgn(inner, rg, nullptr, RGN_COPY);
            const int fw = std::abs(I(6)), fh = std::abs(I(7));
            const int offsets[4][2] = {{fw, 0}, {-fw, 0}, {0, fh}, {0, -fh}};
            for (const auto &o : offsets) {
                CombineRgn(moved, rg, nullptr, RGN_COPY);
                OffsetRgn(moved, o[0], o[1]);
                CombineRgn(inner, inner, moved, RGN_AND);
            }
            // The region less its inside is the frame: in the same example 0 to 2 and 8 to 10.
            CombineRgn(moved, rg, inner, RGN_DIFF);
            HRGN frame = RectsRegion(TurnedRects(RegionRects(moved)));
            if (frame) FillRgn(h, frame, reinterpret_cast<HBRUSH>(Obj(U(5))));
            Del(frame), Del(inner), Del(moved), Del(rg);
            break;
        }
        switch (type) {
        case kEmrExtSelectClipRgn:
            // A missing region with RGN_COPY takes the clipping away; with any other mode there is
            // nothing to combine and the record does nothing.
            if (rg || U(1) == RGN_COPY) ExtSelectClipRgn(h, rg, static_cast<int>(U(1)));
            break;
        case kEmrFillRgn: if (rg) FillRgn(h, rg, reinterpret_cast<HBRUSH>(Obj(U(5)))); break;
        case kEmrFrameRgn:
            if (rg && std::llabs(int64_t{I(6)}) <= 1 << 16 && std::llabs(int64_t{I(7)}) <= 1 << 16)
                FrameRgn(h, rg, reinterpret_cast<HBRUSH>(Obj(U(5))), I(6), I(7));
            else
                ok = false;
            break;
        case kEmrInvertRgn: if (rg) InvertRgn(h, rg); break;
        default: if (rg) PaintRgn(h, rg); break;
        }
        if (rg) Del(rg);
        break;
    }
    case kEmrBitBlt:
    case kEmrStretchBlt: {
        const size_t fixed = type == kEmrBitBlt ? 92 : 100; // with the source's size
        if (!need(fixed)) break;
        const int xd = I(4), yd = I(5), wd = I(6), hd = I(7);
        const DWORD rop = U(8);
        const uint32_t offBmi = U(19), cbBmi = U(20), offBits = U(21), cbBits = U(22);
        if (cbBmi == 0) {
            // A blit without a source paints with the brush and its ROP; PatBlt takes over when
            // the transform is not turned or BlitTurned declines.
            if (!m.Turned() || !BlitTurned(xd, yd, wd, hd, nullptr, 0, 0, 0, 0, 0, rop)) PatBlt(h, xd, yd, wd, hd, rop);
            break;
        }
        const int xs = I(9), ys = I(10);
        // BitBlt does not scale, so its source is as large as its destination and the record has
        // no fields for it.
        const int ws = type == kEmrBitBlt ? wd : I(23), hs = type == kEmrBitBlt ? hd : I(24);
        DibCopy d;
        const bool in = offBmi >= 8 && cbBmi <= size && offBmi <= size - cbBmi && offBits >= 8 && cbBits <= size &&
                        offBits <= size - cbBits;
        if (!in || !d.Load(q + offBmi - 8, cbBmi, q + offBits - 8, cbBits)) { ok = false; break; }
        // The record counts source rows from the top and StretchDIBits from the bottom: with 100
        // rows, row 10 and a height of 20 become 100 - 10 - 20 = 70.
        if (!m.Turned() || !BlitTurned(xd, yd, wd, hd, &d, xs, d.rows - ys - hs, ws, hs, U(18), rop))
            StretchDIBits(h, xd, yd, wd, hd, xs, d.rows - ys - hs, ws, hs, d.bits, d.bmi, U(18), rop);
        break;
    }
    case kEmrStretchDiBits:
    case kEmrSetDiBitsToDevice: {
        if (!need(type == kEmrStretchDiBits ? 72 : 68)) break;
        const uint32_t offBmi = U(10), cbBmi = U(11), offBits = U(12), cbBits = U(13);
        DibCopy d;
        const bool in = offBmi >= 8 && cbBmi <= size && offBmi <= size - cbBmi && offBits >= 8 && cbBits <= size &&
                        offBits <= size - cbBits;
        if (!in || !d.Load(q + offBmi - 8, cbBmi, q + offBits - 8, cbBits)) { ok = false; break; }
        if (type == kEmrStretchDiBits) {
            if (!m.Turned() || !BlitTurned(I(4), I(5), I(16), I(17), &d, I(6), I(7), I(8), I(9), U(14), U(15)))
                StretchDIBits(h, I(4), I(5), I(16), I(17), I(6), I(7), I(8), I(9), d.bits, d.bmi, U(14), U(15));
        } else if (!m.Turned() || U(15) != 0 || U(8) > (1u << 30) || U(9) > (1u << 30) ||
                   !BlitTurned(I(4), I(5), I(8), I(9), &d, I(6), I(7), I(8), I(9), U(14), SRCCOPY)) {
            // The number of scan lines is cut to the rows that were loaded, so the call cannot
            // read past the copy.
            SetDIBitsToDevice(h, I(4), I(5), U(8), U(9), I(6), I(7), U(15),
                              std::min<UINT>(U(16), static_cast<UINT>(d.rows)), d.bits, d.bmi, U(14));
        }
        break;
    }
    case kEmrExtTextOutW:
    case kEmrExtTextOutA: {
        if (!need(36 + 40)) break;
        const int x = I(7), y = I(8);
        const uint32_t count = U(9), offString = U(10), options = U(11), offDx = U(16);
        const bool wide = type == kEmrExtTextOutW;
        const size_t bytes = static_cast<size_t>(count) * (wide ? 2 : 1);
        // The subtraction stands after the test of the offset, so it cannot wrap round, and count
        // is limited before the string is sized.
        if (count > nb || offString < 8 || offString - 8 > nb || bytes > nb - (offString - 8)) { ok = false; break; }
        std::vector<WCHAR> s(count);
        if (wide)
            for (size_t i = 0; i < count; ++i) s[i] = Rd16(q + offString - 8 + 2 * i);
        else
            s = Widen(q + offString - 8, count);
        std::vector<int> dx;
        const size_t advances = static_cast<size_t>(count) * ((options & ETO_PDY) ? 2 : 1);
        // Advances that do not all fit are left out together, and PlayText then uses the font's
        // own.
        if (offDx >= 8 && offDx - 8 <= nb && advances * 4 <= nb - (offDx - 8))
            for (size_t i = 0; i < advances; ++i) dx.push_back(static_cast<int32_t>(Rd32(q + offDx - 8 + 4 * i)));
        RECT rc{I(12), I(13), I(14), I(15)};
        if (turning) { // the glyphs' outlines into the scratch DC's path; the box for the target
            text = TurnedText{};
            text.options = options, text.rc = rc, text.ref = POINT{x, y};
            // The scratch DC was set to a transparent background, so the mode has to be asked of
            // the real target.
            if (!(options & ETO_OPAQUE) && BkModeOf(target) == OPAQUE && !s.empty()) {
                // the run's cell from the reference point, along the escapement
                SIZE ext{0, 0};
                TEXTMETRICA tm{};
                GetTextExtentPoint32W(h, s.data(), static_cast<int>(s.size()), &ext);
                GetTextMetricsA(h, &tm);
                double width = ext.cx;
                // Recorded advances replace the font's measure, so the cell is as wide as the run
                // is drawn.
                if (dx.size() >= s.size() && !(options & ETO_PDY)) width = std::accumulate(dx.begin(), dx.begin() + static_cast<std::ptrdiff_t>(s.size()), 0.0);
                const UINT align = GetTextAlign(h);
                // The bits of TA_RIGHT are part of TA_CENTER, so centring is tested first and as a
                // whole mask; the vertical line treats TA_BASELINE and TA_BOTTOM the same way.
                const double left = (align & TA_CENTER) == TA_CENTER ? -width / 2 : (align & TA_RIGHT) ? -width : 0;
                const double top = (align & TA_BASELINE) == TA_BASELINE ? -tm.tmAscent : (align & TA_BOTTOM) ? -tm.tmHeight : 0;
                LOGFONTA lf{};
                GetObjectA(GetCurrentObject(h, OBJ_FONT), sizeof lf, &lf);
                // The escapement is in tenths of a degree: 900 is a quarter turn.
                const double a = (lf.lfEscapement % 3600) * M_PI / 1800, c = std::cos(a), sn = std::sin(a);
                const double corner[4][2] = {{left, top}, {left + width, top}, {left + width, top + tm.tmHeight}, {left, top + tm.tmHeight}};
                for (int k = 0; k < 4; ++k)
                    text.box[k] = POINT{static_cast<LONG>(std::lround(x + corner[k][0] * c + corner[k][1] * sn)),
                                        static_cast<LONG>(std::lround(y - corner[k][0] * sn + corner[k][1] * c))};
                text.opaqueBox = true;
            }
            // Background and clipping are left to PlayTurned on the real target; the scratch path
            // is to hold nothing but glyphs.
            PlayText(h, x, y, options & ~static_cast<UINT>(ETO_OPAQUE | ETO_CLIPPED), nullptr, s, dx);
            break;
        }
        PlayText(h, x, y, options, &rc, s, dx);
        break;
    }
    case kEmrOffsetClipRgn: ok = false; break;
    case kEmrHeader: case kEmrEof: case kEmrGdiComment: case kEmrSetMapperFlags: break; // nothing to draw
    default: ok = false; break;
    }
    // Reached once for each record that runs through the switch, including the inner run of a
    // turned one.
    if (!ok) g_skipped++;
    return ok;
}

BOOL PlayEmf(HDC h, const uint8_t *p, size_t n, const RECT *rect) {
    if (!ValidEmf(p, n) || !rect) return FALSE;
    uint32_t total = Rd32(p + 48);
    // A total that is larger than the bytes or smaller than the header is ignored, and the real
    // size takes its place.
    if (total > n || total < Rd32(p + 4)) total = static_cast<uint32_t>(n);
    EmfPlayer player(h, p, rect);
    // Starts behind the header, whose size is its own second field; the constructor has already
    // taken what it needs from there.
    for (size_t pos = Rd32(p + 4); pos + 8 <= total;) {
        const uint32_t type = Rd32(p + pos), size = Rd32(p + pos + 4);
        // A size below 8 would stall the loop and one past the total would read beyond the bytes;
        // either ends the playback and leaves what was drawn.
        if (size < 8 || size % 4 || size > total - pos || type == kEmrEof) break;
        // A refused record does not stop the others. The player's destructor puts the DC back when
        // the function returns.
        player.Play(p + pos, size);
        pos += size;
    }
    return TRUE;
}

// Enumerations under way on this thread, innermost first: a chain of
// records on the enumerating frames, so that nothing here is destroyed at
// exit before a library destructor plays a record.
struct Enumeration {
    // Valid only while the enumerating frame is on the stack.
    EmfPlayer *player;
    Enumeration *outer;
};
// Per thread, so a record can only be played from within a callback running on the same thread.
thread_local Enumeration *t_enumerations = nullptr;

} // namespace
} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API BOOL EnumEnhMetaFile(HDC hDC, HENHMETAFILE hEMF, ENHMFENUMPROC pProc, void *pParam, const RECT *pRect) {
    std::shared_ptr<MetaFileData> mf = GetGdiObject<MetaFileData>(hEMF, GdiKind::EnhMetaFile);
    // Without a DC the records are only listed and no rectangle is needed; with one both must be
    // there.
    if (!mf || !pProc || (hDC && (!pRect || !GetGdiObject<Dc>(hDC, GdiKind::Dc)))) return FALSE;
    // A private copy, so the walk does not depend on what the callback does with the metafile.
    const std::vector<uint8_t> bytes = mf->bytes;
    const uint8_t *p = bytes.data();
    if (!ValidEmf(p, bytes.size())) return FALSE;
    uint32_t total = Rd32(p + 48);
    if (total > bytes.size() || total < Rd32(p + 4)) total = static_cast<uint32_t>(bytes.size());
    std::optional<EmfPlayer> player;
    Enumeration self{nullptr, t_enumerations};
    // Serves as the handle table when there is no DC; its slots stay null because no player fills
    // them.
    Objects bare(hDC ? 0 : std::min<size_t>(Rd16(p + 56), 65535));
    if (hDC) {
        player.emplace(hDC, p, pRect);
        self.player = &*player;
        // Linked in before the first callback and taken out after the loop, so an enumeration
        // started inside a callback nests in front of this one.
        t_enumerations = &self;
    }
    Objects &table = player ? player->obj : bare;
    BOOL all = TRUE;
    std::vector<uint32_t> rec; // each record handed over as an aligned copy
    // Starts at 0, so unlike PlayEmf it hands over the header record as well, and the end record
    // before it stops.
    for (size_t pos = 0; pos + 8 <= total;) {
        const uint32_t type = Rd32(p + pos), size = Rd32(p + pos + 4);
        if (size < 8 || size % 4 || size > total - pos) break;
        rec.assign(size / 4, 0);
        std::memcpy(rec.data(), p + pos, size);
        // The callback decides whether to go on; a zero answer ends the walk and becomes the
        // function's FALSE.
        if (!pProc(hDC, reinterpret_cast<HANDLETABLE *>(table.h.data()), reinterpret_cast<const ENHMETARECORD *>(rec.data()),
                   static_cast<int>(table.h.size()), reinterpret_cast<LPARAM>(pParam))) {
            all = FALSE;
            break;
        }
        pos += size;
        if (type == kEmrEof) break;
    }
    // The list must not keep a pointer to this frame after it is gone.
    if (player) t_enumerations = self.outer;
    return all;
}

YXPLAT_API BOOL PlayEnhMetaFileRecord(HDC hDC, HANDLETABLE *pTable, const ENHMETARECORD *pRecord, UINT nHandles) {
    if (!pTable || !pRecord || pRecord->nSize < 8 || pRecord->nSize % 4) return FALSE;
    // The player is found by its DC and table together, and the innermost match wins. A table that
    // did not come from a running enumeration on this thread finds none, and nothing is played.
    for (const Enumeration *e = t_enumerations; e; e = e->outer) {
        EmfPlayer &pl = *e->player;
        if (pl.h != hDC || reinterpret_cast<HANDLETABLE *>(pl.obj.h.data()) != pTable || nHandles > pl.obj.h.size())
            continue;
        // Play gets the size from the record itself, which is why it was checked above to be at
        // least 8 and a multiple of 4.
        return pl.Play(reinterpret_cast<const uint8_t *>(pRecord), pRecord->nSize) ? TRUE : FALSE;
    }
    return FALSE;
}

YXPLAT_API BOOL PlayMetaFile(HDC hDC, HMETAFILE hMF) {
    std::shared_ptr<MetaFileData> mf = GetGdiObject<MetaFileData>(hMF, GdiKind::MetaFile);
    if (!mf || !GetGdiObject<Dc>(hDC, GdiKind::Dc)) return FALSE;
    // Played from a copy, so the drawing calls cannot pull the bytes away beneath the player.
    const std::vector<uint8_t> bytes = mf->bytes;
    return PlayWmf(hDC, bytes.data(), bytes.size());
}

YXPLAT_API BOOL PlayEnhMetaFile(HDC hDC, HENHMETAFILE hEMF, const RECT *pRect) {
    std::shared_ptr<MetaFileData> mf = GetGdiObject<MetaFileData>(hEMF, GdiKind::EnhMetaFile);
    if (!mf || !pRect || !GetGdiObject<Dc>(hDC, GdiKind::Dc)) return FALSE;
    const std::vector<uint8_t> bytes = mf->bytes;
    return PlayEmf(hDC, bytes.data(), bytes.size(), pRect);
}

YXPLAT_API int YxTestMetaSkippedRecords(BOOL bReset) {
    // The exchange reads and clears in one step, so a record counted by another thread in between
    // is not lost.
    return bReset ? g_skipped.exchange(0) : g_skipped.load();
}
