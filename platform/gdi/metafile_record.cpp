// Recording DCs. A WMF records in logical units with 16-bit parameters, its
// objects in slots that are reused lowest first; an EMF records 32-bit
// values, keeps the bounds of what is drawn in device units of its reference
// device, and names stock objects by 0x80000000 | index. Objects are written
// when they are first selected and deleted when the caller deletes them.
#include "metafile.h"
#include "path.h"
#include "region_shapes.h"

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <set>

namespace yx::plat {

// Turns GDI calls made on a recording DC into the bytes of a WMF or an EMF. A create call writes a
// header with blank fields and hangs a recorder on a new DC; the Meta functions reach it through
// the DC handle, read the DC under its own lock, then append records under g_mu, and closing adds
// the end record and patches the header. Both formats share one slot table, which has to hand out
// numbers in step with a player's. While a WMF path is open, its drawing goes into the recorder's
// private Dc and comes out later as polygons, polylines or a clip region.
struct MetaRecorder {
    bool emf = false;
    std::string path;
    // Holds the header from creation on; Finish patches sizes and counts into it at fixed offsets
    // and then moves the buffer out, so nothing may be appended after that.
    std::vector<uint8_t> out;
    uint32_t records = 0;   // EMF: records written, the header included
    uint32_t maxRecord = 0; // WMF: largest record in words
    std::vector<uintptr_t> slots; // WMF: slot -> handle; EMF: slot - 1 -> handle (0 free)
    // The high-water mark of slots, not the number in use now: FreeSlot leaves the vector's length
    // alone. It goes into the header so that a player can size its handle table.
    size_t maxSlots = 0;
    bool hasBounds = false;
    // Inclusive device units, meaningful only while hasBounds is set. The EMF branches grow it; a
    // WMF header has no place for it.
    RECT bounds{};
    // EMF header
    bool frameGiven = false;
    // In hundredths of a millimetre. Used as the caller gave it when frameGiven is set; otherwise
    // Finish derives one from the bounds.
    RECT frame{};
    // Size of the reference device in pixels and in millimetres, read once at creation. The
    // derived frame and the text scale both depend on the ratio of the two.
    SIZE devPx{}, devMm{};
    // The description widened to 16-bit units, with its nulls; empty when the caller gave none.
    std::vector<uint16_t> desc;
    // Colours gathered from realized palettes, distinct by red, green and blue, and written in the
    // EMF's end record.
    std::vector<PALETTEENTRY> palEntries;
    // WMF: what is selected is not deleted from the metafile
    uintptr_t selected[4] = {0, 0, 0, 0}; // pen, brush, font, palette
    // WMF: the path being recorded, in logical units: a WMF has no path
    // records, so stroking or filling it writes its flattened figures
    Dc wmfPath;
    POINT wmfPathFrom{0, 0}; // the current position when it began
    // Recorders alive: while there is none, no DC records, and IsMetaDc (at
    // the start of every drawing call) answers without a handle look-up.
    struct Live {
        // Copies have to count as well: the destructor runs for every instance, so an uncounted
        // copy would bring the count to zero while a recorder is still alive, and IsMetaDc would
        // then deny that its DC records.
        Live() { count.fetch_add(1); }
        Live(const Live &) { count.fetch_add(1); }
        Live &operator=(const Live &) = default;
        ~Live() { count.fetch_sub(1); }
        static inline std::atomic<int> count{0};
    } live;
};

namespace {

// Not recursive, so helpers that run with it held, such as SlotOf, WriteObject and Finish, must
// not take it again. The code here lets go of a DC's lock before taking this one; the locks of
// pens, brushes, fonts and palettes are taken inside it.
std::mutex g_mu; // guards every recorder and the set below
std::set<MetaRecorder *> &Recorders() { // never destroyed: used by library destructors
    static auto *s = new std::set<MetaRecorder *>;
    return *s;
}

std::shared_ptr<Dc> AnyDc(HDC h) { return GetGdiObject<Dc>(h, GdiKind::Dc); }

// Hands out a shared reference, so the recorder outlives the call even if another thread closes
// the DC in the meantime. Null means that the handle is no DC or that the DC does not record.
std::shared_ptr<MetaRecorder> RecorderOf(HDC h) {
    std::shared_ptr<Dc> dc = AnyDc(h);
    if (!dc) return nullptr;
    std::lock_guard<std::mutex> lock(dc->mu);
    return dc->meta;
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and
// throw the point to the other side of the picture.
int16_t S16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// a + b held within int (bounds of callers' extreme coordinates).
int Sum(int a, int b) { return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX)); }

// A WMF record: function and 16-bit parameters.
void Wmf(MetaRecorder &r, uint16_t fn, const std::vector<uint16_t> &params, const std::vector<uint8_t> &tail = {}) {
    // The size is in 16-bit words and counts itself (two words) and the function (one). A MoveTo
    // with two parameters is 5 words; a tail of 3 bytes adds 2 words, the second half filled by
    // the pad byte below.
    const size_t words = 3 + params.size() + (tail.size() + 1) / 2;
    Put32(r.out, static_cast<uint32_t>(words));
    Put16(r.out, fn);
    for (uint16_t p : params) Put16(r.out, p);
    r.out.insert(r.out.end(), tail.begin(), tail.end());
    if (tail.size() & 1) r.out.push_back(0);
    // The header's largest-record field comes from here, so WMF records have to go through this
    // function; the end record counts too.
    r.maxRecord = std::max<uint32_t>(r.maxRecord, static_cast<uint32_t>(words));
}

// An EMF record: type and body (padded to 4 bytes).
void Emf(MetaRecorder &r, uint32_t type, const std::vector<uint8_t> &body) {
    // Eight bytes of type and size plus the body rounded up to 4. A 5-byte body gives 16, and 3
    // zero bytes are appended to match.
    const size_t size = 8 + (body.size() + 3) / 4 * 4;
    Put32(r.out, type);
    Put32(r.out, static_cast<uint32_t>(size));
    r.out.insert(r.out.end(), body.begin(), body.end());
    r.out.resize(r.out.size() + (size - 8 - body.size()), 0);
    // The header record is not written through here, which is why CreateEnhMetaFileA starts the
    // count at 1.
    r.records++;
}

// The first rectangle is taken as it is: uniting it with the zeroed default would pull the device
// origin into every picture's bounds.
void Grow(MetaRecorder &r, const RECT &d) {
    if (!r.hasBounds) {
        r.bounds = d, r.hasBounds = true;
        return;
    }
    r.bounds.left = std::min(r.bounds.left, d.left), r.bounds.top = std::min(r.bounds.top, d.top);
    r.bounds.right = std::max(r.bounds.right, d.right), r.bounds.bottom = std::max(r.bounds.bottom, d.bottom);
}

// Device bounds (inclusive) of logical points through the DC's transform.
RECT DeviceBounds(HDC h, const POINT *p, size_t n) {
    // An inclusive rectangle is empty when its right edge lies left of its left edge, so this is
    // the "nothing" answer for a handle that is no DC or for no points.
    RECT b{0, 0, -1, -1};
    std::shared_ptr<Dc> dc = AnyDc(h);
    if (!dc || !n) return b;
    std::lock_guard<std::mutex> lock(dc->mu);
    for (size_t i = 0; i < n; ++i) {
        // Points are transformed one by one and the extremes taken afterwards, so a mapping that
        // flips an axis still yields an ordered rectangle.
        const POINT d = dc->ToDevice(p[i].x, p[i].y);
        if (i == 0) b = RECT{d.x, d.y, d.x, d.y};
        b.left = std::min(b.left, d.x), b.top = std::min(b.top, d.y);
        b.right = std::max(b.right, d.x), b.bottom = std::max(b.bottom, d.y);
    }
    return b;
}

void PutRect(std::vector<uint8_t> &v, const RECT &r) {
    Put32(v, r.left), Put32(v, r.top), Put32(v, r.right), Put32(v, r.bottom);
}

// ---- objects --------------------------------------------------------------

// The slot of a handle already written, or -1.
int FindSlot(const MetaRecorder &r, uintptr_t h) {
    // Linear search by handle value. EMF numbers start at 1 because index 0 stands for the
    // metafile itself: the handle at index 2 is slot 2 in a WMF and slot 3 in an EMF. The handle
    // asked for must not be 0, which marks a free entry.
    for (size_t i = 0; i < r.slots.size(); ++i)
        if (r.slots[i] == h) return static_cast<int>(i) + (r.emf ? 1 : 0);
    return -1;
}

int NewSlot(MetaRecorder &r, uintptr_t h) {
    // Lowest free entry first, and this is binding for a WMF: its creation records carry no index,
    // and the player puts each new object into its own lowest free slot. With entries {A, 0, C}
    // the next object must be slot 1 here because it will be slot 1 there.
    for (size_t i = 0; i < r.slots.size(); ++i)
        if (!r.slots[i]) {
            r.slots[i] = h;
            return static_cast<int>(i) + (r.emf ? 1 : 0);
        }
    r.slots.push_back(h);
    r.maxSlots = std::max(r.maxSlots, r.slots.size());
    return static_cast<int>(r.slots.size() - 1) + (r.emf ? 1 : 0);
}

void FreeSlot(MetaRecorder &r, int slot) {
    // The entry is zeroed, not erased: erasing would shift the objects behind it to other numbers
    // than the records already written use.
    const size_t i = static_cast<size_t>(slot - (r.emf ? 1 : 0));
    if (i < r.slots.size()) r.slots[i] = 0;
}

// EMF names stock objects by index.
int StockIndex(uintptr_t h) {
    // Brushes, pens and the palette are recognised by comparing handles, fonts by their stock
    // flag. The answer -1 sends SlotOf on to the slot table.
    static const int kStock[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH,
                                 WHITE_PEN, BLACK_PEN, NULL_PEN, DEFAULT_PALETTE};
    for (int i : kStock)
        if (reinterpret_cast<uintptr_t>(GetStockObject(i)) == h) return i;
    std::shared_ptr<GdiObject> o = GdiTable().Get(h);
    if (o && o->kind == GdiKind::Font && static_cast<const Font &>(*o).stock) return 13; // SYSTEM_FONT
    return -1;
}

std::vector<uint8_t> PackedDib(const Bitmap &src, int x0, int y0, int w, int h);

// A pattern brush's pattern as a 24-bit DIB (1-bit patterns in black and
// white); caller holds the brush's lock.
std::vector<uint8_t> PatternDib(const Brush &br) {
    // Builds a temporary top-down surface with the pattern's colours and lets PackedDib turn it
    // into a bottom-up DIB, so the row order and channel order are handled in one place.
    Bitmap tmp;
    tmp.width = br.patWidth, tmp.height = br.patHeight, tmp.bits = 24, tmp.topDown = true;
    // Rows are padded to 4 bytes: 5 pixels take 15 bytes and a stride of 16.
    tmp.stride = static_cast<uint32_t>((br.patWidth * 3 + 3) & ~3);
    tmp.owned.assign(static_cast<size_t>(tmp.stride) * br.patHeight, 0);
    // Must follow the assign above, which allocates the storage this points into.
    tmp.pixels = tmp.owned.data();
    for (int y = 0; y < br.patHeight; ++y)
        for (int x = 0; x < br.patWidth; ++x) {
            // Patterns are stored one element per pixel, row by row from the top. For one-bit
            // patterns a set element is white.
            const size_t i = static_cast<size_t>(y) * br.patWidth + x;
            tmp.Write(x, y, br.patMono ? (br.patBits[i] ? 0xFFFFFF : 0) : br.pattern[i]);
        }
    return PackedDib(tmp, 0, 0, tmp.width, tmp.height);
}

// A one-bit pattern as a one-bit DIB of black (0) and white (1); caller
// holds the brush's lock.
std::vector<uint8_t> MonoPatternDib(const Brush &br) {
    std::vector<uint8_t> v;
    // One bit per pixel, rows rounded up to 32 bits: 8 pixels take 4 bytes, 33 take 8.
    const uint32_t stride = static_cast<uint32_t>(((br.patWidth + 31) / 32) * 4);
    Put32(v, 40), Put32(v, static_cast<uint32_t>(br.patWidth)), Put32(v, static_cast<uint32_t>(br.patHeight));
    Put16(v, 1), Put16(v, 1), Put32(v, BI_RGB), Put32(v, stride * static_cast<uint32_t>(br.patHeight));
    // The 2 is the number of colours in the table that follows, black at index 0 and white at
    // index 1.
    Put32(v, 0), Put32(v, 0), Put32(v, 2), Put32(v, 0);
    Put32(v, 0), Put32(v, 0xFFFFFF);
    const size_t at = v.size();
    v.resize(at + static_cast<size_t>(stride) * br.patHeight, 0);
    // The leftmost pixel is the high bit of its byte: x = 10 sets 0x20 in byte 1. In an 8-row
    // pattern, y = 0 lands in the last stored row.
    for (int y = 0; y < br.patHeight; ++y) // bottom-up rows
        for (int x = 0; x < br.patWidth; ++x)
            if (br.patBits[static_cast<size_t>(y) * br.patWidth + x])
                v[at + static_cast<size_t>(br.patHeight - 1 - y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return v;
}

// Writes the object's creation record; answers its slot (-1: not written).
int WriteObject(MetaRecorder &r, uintptr_t h, const std::shared_ptr<GdiObject> &obj) {
    // The caller holds g_mu. Every case copies the object's fields under the object's lock, lets
    // go of it, takes a slot and then writes the record. Slot order and record order have to
    // agree, because a WMF player derives the slot from the order of creation records.
    std::vector<uint8_t> b;
    switch (obj->kind) {
    case GdiKind::Pen: {
        const auto &pen = static_cast<const Pen &>(*obj);
        int style, width;
        COLORREF color;
        bool geometric;
        DWORD cap, join;
        std::vector<int> dashes;
        std::shared_ptr<Brush> brush;
        {
            std::lock_guard<std::mutex> lock(obj->mu);
            // The brush is taken as a shared reference, so it can be locked below once the pen's
            // lock is released; the two locks are not held together.
            style = pen.style, width = pen.width, color = pen.color, geometric = pen.geometric, cap = pen.endcap,
            join = pen.join, dashes = pen.user, brush = pen.brush;
        }
        // a hatched or patterned pen's brush: its style, colour, hatch and DIB
        uint32_t brushStyle = style == PS_NULL ? BS_NULL : BS_SOLID, hatch = 0;
        std::vector<uint8_t> dib;
        // A null pen draws nothing, so its brush is ignored and the style stays BS_NULL.
        if (brush && style != PS_NULL) {
            std::lock_guard<std::mutex> lock(brush->mu);
            if (brush->lb.lbStyle == BS_HATCHED) {
                // The colour of a hatched pen comes from its brush and replaces the pen's own.
                brushStyle = BS_HATCHED, color = brush->lb.lbColor, hatch = static_cast<uint32_t>(brush->lb.lbHatch);
            } else if (brush->patWidth > 0 && brush->patHeight > 0 && brush->patMono) {
                // a one-bit bitmap's pattern takes the text and background colours where it is used
                dib = MonoPatternDib(*brush);
                // For the pattern styles the record's colour field tells how the DIB's colour
                // table is to be read, so the pen's colour gives way to DIB_RGB_COLORS.
                brushStyle = BS_PATTERN, color = DIB_RGB_COLORS;
            } else if (brush->patWidth > 0 && brush->patHeight > 0) {
                dib = PatternDib(*brush);
                brushStyle = 6, color = DIB_RGB_COLORS; // BS_DIBPATTERNPT
            }
        }
        const int slot = NewSlot(r, h);
        // pens of CreatePen have round ends and joins: only other pens are extended ones
        const bool extended = (geometric && (cap != PS_ENDCAP_ROUND || join != PS_JOIN_ROUND)) ||
                              style == PS_USERSTYLE || style == PS_ALTERNATE || (brushStyle != BS_SOLID && brushStyle != BS_NULL);
        if (!r.emf) {
            // A WMF has one pen record: style, width as a point with y 0, and the colour as low
            // word then high word, so 0xFF8040 is written as 0x8040, 0x00FF. It has no room for
            // dash lengths, hatch or DIB, so just the style bits, ends and joins of an extended
            // pen are kept.
            Wmf(r, kMetaCreatePenIndirect,
                {static_cast<uint16_t>(style | (extended ? PS_GEOMETRIC | cap | join : 0)), static_cast<uint16_t>(width),
                 0, static_cast<uint16_t>(color), static_cast<uint16_t>(color >> 16)});
        } else if (!extended) {
            // The width is stored as a point, hence the zero after it.
            Put32(b, slot), Put32(b, style), Put32(b, width), Put32(b, 0), Put32(b, color);
            Emf(r, kEmrCreatePen, b);
        } else {
            // the pattern's DIB follows the style lengths
            const uint32_t at = static_cast<uint32_t>(8 + 20 + 24 + 4 * dashes.size());
            const uint32_t hdr = dib.empty() ? 0 : static_cast<uint32_t>(DibHeaderBytes(dib.data(), dib.size()));
            Put32(b, slot), Put32(b, dib.empty() ? 0 : at), Put32(b, hdr);
            // Without a DIB the offsets and sizes are all zero, which tells a player that there is
            // none.
            Put32(b, dib.empty() ? 0 : at + hdr), Put32(b, static_cast<uint32_t>(dib.size()) - hdr);
            Put32(b, style | (geometric ? PS_GEOMETRIC | cap | join : 0)), Put32(b, width);
            Put32(b, brushStyle);
            Put32(b, color), Put32(b, hatch), Put32(b, static_cast<uint32_t>(dashes.size()));
            for (int d : dashes) Put32(b, static_cast<uint32_t>(d));
            b.insert(b.end(), dib.begin(), dib.end());
            Emf(r, kEmrExtCreatePen, b);
        }
        return slot;
    }
    case GdiKind::Brush: {
        const auto &br = static_cast<const Brush &>(*obj);
        LOGBRUSH lb;
        std::vector<uint8_t> dib;
        bool mono = false;
        {
            std::lock_guard<std::mutex> lock(obj->mu);
            lb = br.lb;
            // a one-bit bitmap's pattern takes the text and background
            // colours where it is used: a one-bit DIB and a mono brush record
            mono = br.patMono && br.patWidth > 0 && br.patHeight > 0;
            // The mono test comes first: such a brush must not go through PatternDib, which would
            // freeze its two colours to black and white.
            if (mono) dib = MonoPatternDib(br);
            else if (lb.lbStyle == BS_PATTERN || lb.lbStyle == 5) dib = PatternDib(br);
        }
        const int slot = NewSlot(r, h);
        if (!dib.empty()) {
            if (!r.emf) {
                // The parameters are the brush style and the colour usage; the packed DIB follows
                // as the record's tail.
                Wmf(r, kMetaDibCreatePatternBrush, {static_cast<uint16_t>(mono ? BS_PATTERN : 5), DIB_RGB_COLORS}, dib);
            } else {
                const size_t hdr = DibHeaderBytes(dib.data(), dib.size());
                // The DIB begins 32 bytes into the record: 8 of record header and six 32-bit
                // fields. With a 40-byte header the bits begin at 72.
                Put32(b, slot), Put32(b, DIB_RGB_COLORS), Put32(b, 32), Put32(b, static_cast<uint32_t>(hdr));
                Put32(b, static_cast<uint32_t>(32 + hdr)), Put32(b, static_cast<uint32_t>(dib.size() - hdr));
                b.insert(b.end(), dib.begin(), dib.end());
                Emf(r, mono ? kEmrCreateMonoBrush : kEmrCreateDibPatternBrushPt, b);
            }
        } else if (!r.emf) {
            Wmf(r, kMetaCreateBrushIndirect,
                {static_cast<uint16_t>(lb.lbStyle), static_cast<uint16_t>(lb.lbColor), static_cast<uint16_t>(lb.lbColor >> 16),
                 static_cast<uint16_t>(lb.lbHatch)});
        } else {
            Put32(b, slot), Put32(b, lb.lbStyle), Put32(b, lb.lbColor), Put32(b, static_cast<uint32_t>(lb.lbHatch));
            Emf(r, kEmrCreateBrushIndirect, b);
        }
        return slot;
    }
    case GdiKind::Font: {
        LOGFONTA lf;
        {
            std::lock_guard<std::mutex> lock(obj->mu);
            lf = static_cast<const Font &>(*obj).lf;
        }
        const int slot = NewSlot(r, h);
        if (!r.emf) {
            // A fixed 32-byte field. At most 31 characters are copied into zeroed bytes, so a
            // terminating null remains even for a name that fills the field.
            std::vector<uint8_t> face(32, 0);
            std::memcpy(face.data(), lf.lfFaceName, strnlen(lf.lfFaceName, 31));
            // LOGFONT's single-byte fields go in pairs into one word, the first in the low byte:
            // italic 1 with underline 1 gives 0x0101.
            std::vector<uint16_t> p{static_cast<uint16_t>(lf.lfHeight), static_cast<uint16_t>(lf.lfWidth),
                                    static_cast<uint16_t>(lf.lfEscapement), static_cast<uint16_t>(lf.lfOrientation),
                                    static_cast<uint16_t>(lf.lfWeight),
                                    static_cast<uint16_t>(lf.lfItalic | lf.lfUnderline << 8),
                                    static_cast<uint16_t>(lf.lfStrikeOut | lf.lfCharSet << 8),
                                    static_cast<uint16_t>(lf.lfOutPrecision | lf.lfClipPrecision << 8),
                                    static_cast<uint16_t>(lf.lfQuality | lf.lfPitchAndFamily << 8)};
            Wmf(r, kMetaCreateFontIndirect, p, face);
        } else {
            Put32(b, slot);
            Put32(b, lf.lfHeight), Put32(b, lf.lfWidth), Put32(b, lf.lfEscapement), Put32(b, lf.lfOrientation);
            Put32(b, lf.lfWeight);
            for (BYTE c : {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision,
                           lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily})
                b.push_back(c);
            // Characters are widened through uint8_t, so 0xE9 becomes 0x00E9 and is not
            // sign-extended to 0xFFE9. The 32nd unit is forced to null.
            for (int i = 0; i < 32; ++i) Put16(b, i < 31 ? static_cast<uint8_t>(lf.lfFaceName[i]) : 0);
            // The body is the slot plus the 320 bytes of the structure; the fields after the face
            // name stay zero.
            b.resize(4 + 320, 0); // the rest of EXTLOGFONTW
            Emf(r, kEmrExtCreateFontIndirectW, b);
        }
        return slot;
    }
    case GdiKind::Palette: {
        std::vector<PALETTEENTRY> e;
        {
            std::lock_guard<std::mutex> lock(obj->mu);
            e = static_cast<const Palette &>(*obj).entries;
        }
        const int slot = NewSlot(r, h);
        std::vector<uint8_t> lp;
        // A LOGPALETTE: version, number of entries, then four bytes per entry. Both formats take
        // the same block, the EMF with the slot in front.
        Put16(lp, 0x300), Put16(lp, static_cast<uint32_t>(e.size()));
        for (const PALETTEENTRY &p : e) lp.insert(lp.end(), {p.peRed, p.peGreen, p.peBlue, p.peFlags});
        if (!r.emf) {
            Wmf(r, kMetaCreatePalette, {}, lp);
        } else {
            Put32(b, slot);
            b.insert(b.end(), lp.begin(), lp.end());
            Emf(r, kEmrCreatePalette, b);
        }
        return slot;
    }
    // Reached for kinds such as regions, which WriteWmfRegion handles. No slot has been taken at
    // this point, so answering -1 leaves the table unchanged.
    default: return -1;
    }
}

// The slot of an object, writing it first when needed; EMF stock objects
// answer their stock name. -1 when the object cannot be recorded.
int64_t SlotOf(MetaRecorder &r, HGDIOBJ h) {
    const uintptr_t v = FromHandle(h);
    // Stock objects have reserved names in an EMF and so need neither slot nor creation record. A
    // WMF has no such names, so there a stock object is written like any other.
    if (r.emf) {
        const int stock = StockIndex(v);
        // BLACK_PEN, index 7, gives 0x80000007. The 64-bit result keeps that value positive, so
        // callers can still test for a negative answer to see a failure.
        if (stock >= 0) return static_cast<int64_t>(0x80000000u | static_cast<uint32_t>(stock));
    }
    // An object already written is reused by its slot, so selecting the same pen ten times writes
    // one creation record.
    const int slot = FindSlot(r, v);
    if (slot >= 0) return slot;
    std::shared_ptr<GdiObject> obj = GdiTable().Get(v);
    if (!obj) return -1;
    return WriteObject(r, v, obj);
}

// ---- regions ----------------------------------------------------------------

void RegionRects(const Region &rg, std::vector<RECT> &out) {
    // The bands share one array of x values: a band with first 4 and count 2 covers xs[4] to xs[5]
    // and xs[6] to xs[7], between its own top and bottom.
    for (const Region::Band &b : rg.bands)
        for (uint32_t k = 0; k < b.count; ++k)
            out.push_back(RECT{rg.xs[b.first + 2 * k], b.top, rg.xs[b.first + 2 * k + 1], b.bottom});
}

std::vector<uint8_t> RgnData(const Region &rg) {
    std::vector<RECT> rects;
    RegionRects(rg, rects);
    std::vector<uint8_t> v;
    // The RGNDATA layout: a 32-byte header whose last 16 bytes are the bounding box, then 16 bytes
    // per rectangle. Three rectangles make 80 bytes.
    Put32(v, 32), Put32(v, RDH_RECTANGLES), Put32(v, static_cast<uint32_t>(rects.size()));
    Put32(v, static_cast<uint32_t>(rects.size() * 16));
    RECT box = rg.Bounds();
    PutRect(v, box);
    for (const RECT &rc : rects) PutRect(v, rc);
    return v;
}

// A copy of a region handle's bands, null when it is none.
std::shared_ptr<Region> RegionCopy(HRGN h) {
    // Copying lets callers work after the region's lock is released; the caller of the API may
    // change or delete its region meanwhile.
    std::shared_ptr<Region> src = GetGdiObject<Region>(h, GdiKind::Region);
    if (!src) return nullptr;
    auto r = std::make_shared<Region>();
    std::lock_guard<std::mutex> lock(src->mu);
    r->Assign(*src);
    return r;
}

// META_CREATEREGION: the region object's scans (top, bottom, x pairs).
int WriteWmfRegion(MetaRecorder &r, const Region &rg) {
    std::vector<uint16_t> scans;
    uint16_t maxScan = 0;
    for (const Region::Band &b : rg.bands) {
        // A scan holds the number of x values, top, bottom, the x values, and the number again.
        // The rectangle 10, 20, 30, 40 (left, top, right, bottom) becomes 2, 20, 40, 10, 30, 2.
        scans.push_back(static_cast<uint16_t>(b.count * 2));
        scans.push_back(static_cast<uint16_t>(S16(b.top)));
        scans.push_back(static_cast<uint16_t>(S16(b.bottom)));
        for (uint32_t k = 0; k < 2 * b.count; ++k) scans.push_back(static_cast<uint16_t>(S16(rg.xs[b.first + k])));
        scans.push_back(static_cast<uint16_t>(b.count * 2));
        maxScan = std::max<uint16_t>(maxScan, static_cast<uint16_t>(b.count * 2));
    }
    const RECT box = rg.Bounds();
    // The fifth word is the size in bytes of these 11 words and the scans: a single rectangle has
    // 6 scan words, so (11 + 6) * 2 = 34.
    std::vector<uint16_t> p{0, 6, 0x2F6, 0, static_cast<uint16_t>((11 + scans.size()) * 2),
                            static_cast<uint16_t>(rg.bands.size()), maxScan, static_cast<uint16_t>(S16(box.left)),
                            static_cast<uint16_t>(S16(box.top)), static_cast<uint16_t>(S16(box.right)),
                            static_cast<uint16_t>(S16(box.bottom))};
    p.insert(p.end(), scans.begin(), scans.end());
    // The value 1 only has to be non-zero, so that the entry counts as taken until FreeSlot. The
    // slot is taken right before the creation record, to agree with the player's choice.
    const int slot = NewSlot(r, 1); // never matched by a handle
    Wmf(r, kMetaCreateRegion, p);
    return slot;
}

// ---- DIBs -------------------------------------------------------------------

// A 24-bit bottom-up packed DIB of w x h device pixels of a surface.
std::vector<uint8_t> PackedDib(const Bitmap &src, int x0, int y0, int w, int h) {
    std::vector<uint8_t> v;
    const uint32_t stride = static_cast<uint32_t>((w * 3 + 3) & ~3);
    Put32(v, 40), Put32(v, static_cast<uint32_t>(w)), Put32(v, static_cast<uint32_t>(h)), Put16(v, 1), Put16(v, 24);
    Put32(v, BI_RGB), Put32(v, stride * static_cast<uint32_t>(h)), Put32(v, 0), Put32(v, 0), Put32(v, 0), Put32(v, 0);
    const size_t at = v.size();
    v.resize(at + static_cast<size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y) {
        // A DIB with a positive height stores its bottom row first, so the surface's top row goes
        // to the end of the buffer.
        uint8_t *row = v.data() + at + static_cast<size_t>(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            const int sx = x0 + x, sy = y0 + y;
            COLORREF c = 0;
            // The rectangle may reach beyond the surface; pixels out there are left black rather
            // than read.
            if (sx >= 0 && sy >= 0 && sx < src.width && sy < src.height) c = src.Read(sx, sy);
            // A COLORREF has red in its low byte while a 24-bit DIB stores blue, green, red, so
            // the high byte is written first.
            row[3 * x] = static_cast<uint8_t>(c >> 16), row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(c);
        }
    }
    return v;
}

// A caller's DIB (header, colours, `rows` rows of bits) as one block.
std::vector<uint8_t> CallerDib(const BITMAPINFO *bmi, const void *bits, int rows) {
    const auto *h = reinterpret_cast<const uint8_t *>(bmi);
    // The caller must have checked bmi for null. No length is known for the caller's memory, hence
    // SIZE_MAX as the limit. A header that yields 0 bytes gives an empty block, which RecordDib
    // refuses.
    const size_t hdr = DibHeaderBytes(h, SIZE_MAX);
    if (!hdr) return {};
    const int bpp = Rd16(h + 14);
    const int w = static_cast<int>(Rd32(h + 4));
    // Rows are padded to 32 bits: 5 pixels at 24 bits give (120 + 31) / 32 * 4 = 16 bytes.
    const size_t stride = (static_cast<size_t>(std::abs(w)) * bpp + 31) / 32 * 4;
    const uint32_t comp = Rd32(h + 16);
    size_t n = stride * static_cast<size_t>(std::max(rows, 0));
    if (comp == 1 || comp == 2) n = Rd32(h + 20); // RLE: the image size
    std::vector<uint8_t> v(h, h + hdr);
    const auto *b = static_cast<const uint8_t *>(bits);
    // Without bits the block holds the header and colours alone; the record is then written with a
    // bit size of zero.
    if (b) v.insert(v.end(), b, b + n);
    return v;
}

// The operation's truth table sits in bits 16 to 23, and entries two apart differ in the source
// bit alone. Shifting by two and comparing shows whether the source matters: SRCCOPY (0xCC0020)
// leaves 0x330000 and does, PATCOPY (0xF00021) leaves 0 and does not.
bool RopUsesSource(DWORD rop) { return (((rop >> 2) ^ rop) & 0x330000) != 0; }

BOOL RecordDib(HDC h, bool stretchDib, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs,
               const std::vector<uint8_t> &dib, UINT usage, DWORD rop, bool toDevice, UINT start, UINT lines,
               bool stretchBlt = false) {
    std::shared_ptr<MetaRecorder> rec = RecorderOf(h);
    // An empty DIB is how CallerDib reports a header it could not read, so nothing is written
    // then.
    if (!rec || dib.empty()) return FALSE;
    const POINT corners[2] = {{xd, yd}, {Sum(xd, wd), Sum(yd, hd)}};
    RECT bounds = DeviceBounds(h, corners, 2);
    // The far corner lies one past the last pixel while the recorded bounds are inclusive: 10
    // pixels from 0 end at 9.
    bounds.right = Sum(bounds.right, -1), bounds.bottom = Sum(bounds.bottom, -1);
    std::lock_guard<std::mutex> lock(g_mu);
    MetaRecorder &r = *rec;
    const size_t hdr = DibHeaderBytes(dib.data(), dib.size());
    if (!r.emf) {
        // WMF parameters go in reverse order of the GDI call, the last argument first, which is
        // why ys comes before xs and the destination stands at the end. They are held within 16
        // bits by S16. The raster operation is split into two words without clamping, since it is
        // a bit pattern and not a coordinate.
        auto u = [](int v) { return static_cast<uint16_t>(S16(v)); };
        if (toDevice)
            Wmf(r, kMetaSetDibToDev, {static_cast<uint16_t>(usage), static_cast<uint16_t>(lines), static_cast<uint16_t>(start),
                                      u(ys), u(xs), u(hd), u(wd), u(yd), u(xd)}, dib);
        else if (stretchDib)
            Wmf(r, kMetaStretchDib, {static_cast<uint16_t>(rop), static_cast<uint16_t>(rop >> 16),
                                     static_cast<uint16_t>(usage), u(hs), u(ws), u(ys), u(xs), u(hd), u(wd), u(yd), u(xd)},
                dib);
        else if (ws == wd && hs == hd && !stretchBlt)
            Wmf(r, kMetaDibBitBlt, {static_cast<uint16_t>(rop), static_cast<uint16_t>(rop >> 16), u(ys), u(xs), u(hd), u(wd),
                                    u(yd), u(xd)},
                dib);
        else
            Wmf(r, kMetaDibStretchBlt, {static_cast<uint16_t>(rop), static_cast<uint16_t>(rop >> 16), u(hs), u(ws), u(ys),
                                        u(xs), u(hd), u(wd), u(yd), u(xd)},
                dib);
        return TRUE;
    }
    Grow(r, bounds);
    std::vector<uint8_t> b;
    PutRect(b, bounds);
    if (toDevice) {
        // Where the DIB starts: the 8-byte record header, 16 bytes of bounds and thirteen 32-bit
        // fields.
        const uint32_t off = 8 + 68;
        Put32(b, xd), Put32(b, yd), Put32(b, xs), Put32(b, ys), Put32(b, ws), Put32(b, hs);
        Put32(b, off), Put32(b, static_cast<uint32_t>(hdr)), Put32(b, static_cast<uint32_t>(off + hdr));
        Put32(b, static_cast<uint32_t>(dib.size() - hdr)), Put32(b, usage), Put32(b, start), Put32(b, lines);
        b.insert(b.end(), dib.begin(), dib.end());
        Emf(r, kEmrSetDiBitsToDevice, b);
    } else if (stretchDib) {
        // As above with fourteen 32-bit fields, so the DIB starts at byte 80 of the record.
        const uint32_t off = 8 + 72;
        Put32(b, xd), Put32(b, yd), Put32(b, xs), Put32(b, ys), Put32(b, ws), Put32(b, hs);
        Put32(b, off), Put32(b, static_cast<uint32_t>(hdr)), Put32(b, static_cast<uint32_t>(off + hdr));
        Put32(b, static_cast<uint32_t>(dib.size() - hdr)), Put32(b, usage), Put32(b, rop), Put32(b, wd), Put32(b, hd);
        b.insert(b.end(), dib.begin(), dib.end());
        Emf(r, kEmrStretchDiBits, b);
    } else {
        // The EMF chooses its record by size alone; stretchBlt matters to the WMF branch, which
        // keeps a stretch record even for equal sizes.
        const bool bitblt = ws == wd && hs == hd;
        // The stretch record has two more fields, the source width and height, so its DIB starts 8
        // bytes later.
        const uint32_t off = bitblt ? 100 : 108;
        Put32(b, xd), Put32(b, yd), Put32(b, wd), Put32(b, hd), Put32(b, rop), Put32(b, xs), Put32(b, ys);
        // The source transform, here the identity. The floats are copied bit for bit, since a
        // conversion to integer would change what the field means.
        for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) {
            uint32_t u;
            std::memcpy(&u, &f, 4);
            Put32(b, u);
        }
        Put32(b, 0), Put32(b, DIB_RGB_COLORS), Put32(b, off), Put32(b, static_cast<uint32_t>(hdr));
        Put32(b, static_cast<uint32_t>(off + hdr)), Put32(b, static_cast<uint32_t>(dib.size() - hdr));
        if (!bitblt) Put32(b, ws), Put32(b, hs);
        b.insert(b.end(), dib.begin(), dib.end());
        Emf(r, bitblt ? kEmrBitBlt : kEmrStretchBlt, b);
    }
    return TRUE;
}

// Writes the finished recording; answers the metafile's bytes.
std::vector<uint8_t> Finish(MetaRecorder &r) {
    if (!r.emf) {
        // Comes before the header is patched, because the end record counts in both the total size
        // and the largest record.
        Wmf(r, META_EOF, {});
        // The size is in words. It is exact, as the 18-byte header and the padded records are both
        // even.
        Set32(r.out, 6, static_cast<uint32_t>(r.out.size() / 2));
        Set16(r.out, 10, static_cast<uint32_t>(r.maxSlots));
        Set32(r.out, 12, r.maxRecord);
        // Type 2 marks a metafile kept on disk, type 1 one in memory; the header starts out as 1.
        if (!r.path.empty()) Set16(r.out, 0, 2);
        return std::move(r.out);
    }
    std::vector<uint8_t> eof;
    const auto entries = static_cast<uint32_t>(r.palEntries.size());
    // The colour entries begin at byte 16 of the record, after its type, size, count and this
    // offset.
    Put32(eof, entries), Put32(eof, 16);
    for (const PALETTEENTRY &e : r.palEntries) eof.insert(eof.end(), {e.peRed, e.peGreen, e.peBlue, e.peFlags});
    // The end record closes with its own size, so that a reader can find its start from the end of
    // the file. Two colours make 8 + 8 + 8 + 4 = 28 bytes, which is 20 + 4 * 2.
    Put32(eof, 20 + 4 * entries);
    Emf(r, kEmrEof, eof);
    RECT bounds = r.hasBounds ? r.bounds : RECT{0, 0, -1, -1};
    RECT frame = r.frame;
    if (!r.frameGiven) {
        // Pixels to hundredths of a millimetre, with the product in 64 bits. On a device 1280
        // pixels and 320 mm wide, pixel 640 gives 640 * 32000 / 1280 = 16000, or 160 mm. A device
        // size of zero gives 0 instead of a division by zero.
        auto mm = [](int px, int mm100, int dev) { return dev ? static_cast<int>(static_cast<int64_t>(px) * mm100 / dev) : 0; };
        frame = RECT{mm(bounds.left, r.devMm.cx * 100, r.devPx.cx), mm(bounds.top, r.devMm.cy * 100, r.devPx.cy),
                     mm(bounds.right, r.devMm.cx * 100, r.devPx.cx), mm(bounds.bottom, r.devMm.cy * 100, r.devPx.cy)};
    }
    std::vector<uint8_t> &o = r.out;
    auto setRect = [&o](size_t at, const RECT &rc) {
        Set32(o, at, rc.left), Set32(o, at + 4, rc.top), Set32(o, at + 8, rc.right), Set32(o, at + 12, rc.bottom);
    };
    setRect(8, bounds);
    setRect(24, frame);
    // The size and the record count are read after the end record was appended, so both include
    // it.
    Set32(o, 48, static_cast<uint32_t>(o.size()));
    Set32(o, 52, r.records);
    // One more than the slots used, for index 0, the metafile itself.
    Set16(o, 56, static_cast<uint32_t>(r.maxSlots + 1));
    Set32(o, 68, entries);
    return std::move(o);
}

// ---- WMF paths ----------------------------------------------------------------

// A DC's current position; moved to `to` when given.
POINT Position(HDC h, const POINT *to = nullptr) {
    // Locks the DC, so callers here use it before taking g_mu or after letting go of it.
    std::shared_ptr<Dc> dc = AnyDc(h);
    if (!dc) return POINT{0, 0};
    std::lock_guard<std::mutex> lock(dc->mu);
    const POINT was = dc->curPos;
    if (to) dc->curPos = *to;
    return was;
}

// META_POLYLINE or META_POLYGON per figure; several polygons as one
// META_POLYPOLYGON, so that the fill mode joins them.
void WmfFigures(MetaRecorder &r, bool polygon, const std::vector<const PathFigure *> &figs) {
    auto u = [](int v) { return static_cast<uint16_t>(S16(v)); };
    std::vector<uint16_t> w;
    if (!polygon || figs.size() == 1) {
        for (const PathFigure *f : figs) {
            // Restarts the buffer for the next figure: the count, then x and y of its points.
            w.assign(1, static_cast<uint16_t>(f->pts.size()));
            for (const POINT &q : f->pts) w.push_back(u(q.x)), w.push_back(u(q.y));
            Wmf(r, polygon ? kMetaPolygon : kMetaPolyline, w);
        }
        return;
    }
    // The number of polygons, then all the counts, then all the points. Two triangles give 2, 3, 3
    // and twelve coordinates.
    w.push_back(static_cast<uint16_t>(figs.size()));
    for (const PathFigure *f : figs) w.push_back(static_cast<uint16_t>(f->pts.size()));
    for (const PathFigure *f : figs)
        for (const POINT &q : f->pts) w.push_back(u(q.x)), w.push_back(u(q.y));
    Wmf(r, kMetaPolyPolygon, w);
}

// Polygons drawn with a null pen (fill only) or a hollow brush (outline
// only): the player's state saved, the stand-in made and selected, then
// the state restored and the stand-in deleted.
void WmfPolygonsWith(MetaRecorder &r, bool nullPen, const std::vector<const PathFigure *> &figs) {
    Wmf(r, kMetaSaveDc, {});
    const int slot = NewSlot(r, 1); // never matched by a handle
    if (nullPen) Wmf(r, kMetaCreatePenIndirect, {PS_NULL, 0, 0, 0, 0});
    else Wmf(r, kMetaCreateBrushIndirect, {BS_NULL, 0, 0, 0});
    Wmf(r, kMetaSelectObject, {static_cast<uint16_t>(slot)});
    WmfFigures(r, true, figs);
    Wmf(r, kMetaRestoreDc, {0xFFFF});
    Wmf(r, kMetaDeleteObject, {static_cast<uint16_t>(slot)});
    FreeSlot(r, slot);
}

// A path stroked, filled or both, as GDI does it on a DC: filling closes
// open figures (outlined closed too when stroked and filled at once), a
// stroke alone leaves them open; closed outlines join at their start.
void WmfPaintPath(MetaRecorder &r, const Dc &path, bool fill, bool stroke) {
    // The lists below point into this vector, so it must live until the last record is written.
    const std::vector<PathFigure> figs = PathFigures(path);
    std::vector<const PathFigure *> all, closed, open;
    for (const PathFigure &f : figs) {
        // A figure of a single point has neither a line nor an area to draw.
        if (f.pts.size() < 2) continue;
        all.push_back(&f);
        (f.closed ? closed : open).push_back(&f);
    }
    if (all.empty()) return;
    if (fill && stroke) {
        // One record fills and outlines, as a polygon record does in GDI. Done as a fill and then
        // a stroke, open figures would lose their closing line.
        WmfFigures(r, true, all); // the current pen and brush
        return;
    }
    if (fill) WmfPolygonsWith(r, true, all);
    if (stroke) {
        if (!closed.empty()) WmfPolygonsWith(r, false, closed);
        if (!open.empty()) WmfFigures(r, false, open);
    }
}

// The player's position follows the recorder's when a path moved it (the
// calls in the path write no MoveTo of their own).
void WmfSyncPosition(MetaRecorder &r, POINT cur) {
    // Compares with the position at BeginPath. A path begun at (0, 0) whose last LineTo went to
    // (50, 20) gives a MoveTo with y first: 20, 50. If the position is unchanged, nothing is
    // written.
    if (cur.x != r.wmfPathFrom.x || cur.y != r.wmfPathFrom.y)
        Wmf(r, kMetaMoveTo, {static_cast<uint16_t>(S16(cur.y)), static_cast<uint16_t>(S16(cur.x))});
}

// Path calls on a WMF recording DC, and the drawing calls made while its
// path is open, which go into the path. `handled` false: the call is
// recorded as on any WMF.
BOOL WmfPathCall(HDC h, MetaRecorder &r, MetaOp op, const std::vector<int> &a, bool &handled) {
    handled = true;
    // The position, the fill mode and the pen are read up front because reading them locks the DC,
    // which must not happen once g_mu is held.
    const POINT cur = Position(h);
    const int fillMode = op == MetaOp::SelectClipPath ? GetPolyFillMode(h) : ALTERNATE;
    // WidenPath: the selected pen's width, ends and joins (as on a DC)
    int width = 1;
    DWORD cap = PS_ENDCAP_ROUND, join = PS_JOIN_ROUND;
    if (op == MetaOp::WidenPath)
        if (std::shared_ptr<Dc> dc = AnyDc(h)) {
            std::shared_ptr<Pen> pen;
            {
                std::lock_guard<std::mutex> lock(dc->mu);
                pen = dc->pen;
            }
            if (pen) {
                std::lock_guard<std::mutex> lock(pen->mu);
                // Cosmetic and null pens keep width 1, so WidenPath merely flattens for them.
                if (!pen->cosmetic && pen->style != PS_NULL) width = std::clamp(std::abs(pen->width), 1, 1 << 16);
                if (pen->geometric) cap = pen->endcap, join = pen->join;
            }
        }
    std::unique_lock<std::mutex> lock(g_mu);
    Dc &p = r.wmfPath;
    // The path's three states: 1 is open and collecting, 2 is ended and ready to paint, clip or
    // change, anything else is no path.
    const bool open = p.pathState == 1, ended = p.pathState == 2;
    // The path's Dc follows the recording DC's position at each call, since drawing made outside
    // the path functions may have moved it.
    p.curPos = cur;
    // Failing calls still count as handled, so that MetaRecord writes nothing for them.
    auto fail = [] {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    };
    switch (op) {
    case MetaOp::BeginPath: // an open path goes on; an ended one is dropped
        if (open) return TRUE;
        PathDiscard(p);
        p.pathState = 1;
        r.wmfPathFrom = cur;
        return TRUE;
    case MetaOp::EndPath:
        if (!open) return fail();
        p.pathState = 2;
        // Drawing in the path wrote no records, so the player's position is brought up to date
        // once here instead of at each call.
        WmfSyncPosition(r, cur);
        return TRUE;
    case MetaOp::AbortPath:
        // An ended path was already brought up to date by EndPath.
        if (open) WmfSyncPosition(r, cur);
        PathDiscard(p);
        return TRUE;
    case MetaOp::CloseFigure:
        if (!open) return fail();
        // The closing mark sits on the figure's last point. When a new figure is pending there is
        // no figure under way, and marking would touch the one before.
        if (!p.pathTypes.empty() && !p.pathNewFigure) p.pathTypes.back() |= PT_CLOSEFIGURE;
        p.pathNewFigure = true;
        return TRUE;
    case MetaOp::FlattenPath:
        if (!ended) return fail();
        PathFlatten(p);
        return TRUE;
    case MetaOp::FillPath: case MetaOp::StrokePath: case MetaOp::StrokeAndFillPath:
        if (!ended) return fail();
        WmfPaintPath(r, p, op != MetaOp::StrokePath, op != MetaOp::FillPath);
        // Painting uses the path up, as it does in GDI; another FillPath needs a new path.
        PathDiscard(p);
        return TRUE;
    case MetaOp::SelectClipPath: {
        // a WMF selects a clip region but combines none with the clip
        if (!ended || a[0] != RGN_COPY) return fail();
        const std::vector<PathFigure> figs = PathFigures(p);
        std::vector<POINT> pts;
        std::vector<int> counts;
        for (const PathFigure &f : figs) {
            if (f.pts.size() < 2) continue;
            pts.insert(pts.end(), f.pts.begin(), f.pts.end());
            counts.push_back(static_cast<int>(f.pts.size()));
        }
        Region clip;
        const int n = static_cast<int>(counts.size());
        // A path without figures skips this and leaves the region empty, and an empty region is
        // recorded as the clip.
        if (n && !PolyPolygonRegion(clip, pts.data(), counts.data(), n, fillMode)) return fail();
        const int slot = WriteWmfRegion(r, clip);
        // Selecting a region makes the player clip to a copy of it, so the region can be deleted
        // at once and its slot used again.
        Wmf(r, kMetaSelectObject, {static_cast<uint16_t>(slot)});
        Wmf(r, kMetaDeleteObject, {static_cast<uint16_t>(slot)});
        FreeSlot(r, slot);
        PathDiscard(p);
        return TRUE;
    }
    case MetaOp::WidenPath: // by the pen, in the path's logical units
        if (!ended) return fail();
        if (width <= 1) PathFlatten(p);
        else PathWiden(p, width, cap, join);
        return TRUE;
    default: break;
    }
    // Without an open path the call is handed back unhandled, and MetaRecord writes its ordinary
    // record.
    if (!open) {
        handled = false;
        return FALSE;
    }
    switch (op) {
    case MetaOp::MoveTo: p.pathNewFigure = true; return TRUE;
    case MetaOp::LineTo: {
        const POINT to{a[0], a[1]};
        PathAddTo(p, &to, 1, PT_LINETO);
        // Position locks the DC, so g_mu is let go first. LineTo moves the current position; the
        // shapes below do not.
        lock.unlock();
        Position(h, &to);
        return TRUE;
    }
    case MetaOp::Rectangle: PathAddRect(p, a[0], a[1], a[2], a[3]); return TRUE;
    case MetaOp::Ellipse: PathAddRound(p, a[0], a[1], a[2], a[3], 0, 0, true); return TRUE;
    case MetaOp::RoundRect: PathAddRound(p, a[0], a[1], a[2], a[3], a[4], a[5], false); return TRUE;
    case MetaOp::Arc: case MetaOp::Chord: case MetaOp::Pie:
        PathAddArc(p, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                   op == MetaOp::Arc ? 0 : op == MetaOp::Chord ? 1 : 2);
        return TRUE;
    // Calls that add nothing to a path, such as colours, modes and origins, are recorded as usual
    // even while one is open.
    default: handled = false; return FALSE;
    }
}

HDC NewRecordingDc(std::shared_ptr<MetaRecorder> rec, std::shared_ptr<Device> device) {
    auto dc = std::make_shared<Dc>();
    dc->dcKind = DcKind::Metafile;
    dc->created = true;
    dc->device = std::move(device);
    // The DC owns the recorder from here on; the set of recorders holds plain pointers and keeps
    // nothing alive.
    dc->meta = rec;
    const HDC h = reinterpret_cast<HDC>(InsertGdiObject(dc));
    // If no handle could be made the recorder is not registered, so the set holds no pointer to
    // one that goes away with this DC.
    if (h) {
        std::lock_guard<std::mutex> lock(g_mu);
        Recorders().insert(rec.get());
    }
    return h;
}

// Ends recording: the DC goes, its recorder's bytes come back.
bool CloseRecording(HDC h, bool emf, std::vector<uint8_t> &bytes, std::string &path) {
    std::shared_ptr<Dc> dc = AnyDc(h);
    if (!dc) return false;
    std::shared_ptr<MetaRecorder> rec;
    {
        std::lock_guard<std::mutex> lock(dc->mu);
        rec = dc->meta;
    }
    // Closing a DC with the other format's call is refused, and the recording goes on untouched.
    if (!rec || rec->emf != emf) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    {
        // Leaving the set and finishing happen under one lock; otherwise an object deleted in
        // between could append its record after the end record.
        std::lock_guard<std::mutex> lock(g_mu);
        Recorders().erase(rec.get());
        bytes = Finish(*rec);
        path = rec->path;
    }
    {
        std::lock_guard<std::mutex> lock(dc->mu);
        // Detached before DeleteDC, which therefore meets a DC that no longer records.
        dc->meta.reset();
    }
    DeleteDC(h);
    return true;
}

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs first, so the file is closed even after a short write. Its result counts because
    // buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

} // namespace

bool IsMetaDc(HDC h) { return MetaRecorder::Live::count.load() != 0 && RecorderOf(h) != nullptr; }

bool IsEnhMetaDc(HDC h) {
    std::shared_ptr<MetaRecorder> rec = RecorderOf(h);
    return rec && rec->emf;
}

BOOL MetaRecord(HDC h, MetaOp op, std::initializer_list<int> args) {
    std::shared_ptr<MetaRecorder> rec = RecorderOf(h);
    if (!rec) return FALSE;
    std::vector<int> a(args);
    // Missing arguments read as 0, so the cases below can index without checking what the caller
    // passed.
    a.resize(9, 0);
    if (!rec->emf) {
        bool handled = false;
        // The path comes first on a WMF: while it is open, a LineTo or Rectangle goes into it and
        // must not be written as a record as well.
        const BOOL ok = WmfPathCall(h, *rec, op, a, handled);
        if (handled) return ok;
    }
    // bounds of drawing calls, in device units
    RECT bounds{0, 0, -1, -1};
    bool draws = false;
    switch (op) {
    case MetaOp::Rectangle: case MetaOp::Ellipse: case MetaOp::RoundRect: case MetaOp::Arc: case MetaOp::Chord:
    case MetaOp::Pie: {
        const POINT p[2] = {{a[0], a[1]}, {a[2], a[3]}};
        bounds = DeviceBounds(h, p, 2), draws = true;
        // the shapes leave out their right and bottom edges
        bounds.right = Sum(bounds.right, -1), bounds.bottom = Sum(bounds.bottom, -1);
        break;
    }
    case MetaOp::PatBlt: {
        const POINT p[2] = {{a[0], a[1]}, {Sum(a[0], a[2]), Sum(a[1], a[3])}};
        bounds = DeviceBounds(h, p, 2), draws = true;
        bounds.right = Sum(bounds.right, -1), bounds.bottom = Sum(bounds.bottom, -1);
        break;
    }
    case MetaOp::SetPixel: {
        const POINT p{a[0], a[1]};
        bounds = DeviceBounds(h, &p, 1), draws = true;
        break;
    }
    case MetaOp::LineTo: {
        std::shared_ptr<Dc> dc = AnyDc(h);
        // The bounds of a line need its start, which is the DC's current position. It is fetched
        // and moved to the end point under one lock.
        POINT p[2] = {{a[0], a[1]}, {a[0], a[1]}};
        if (dc) {
            std::lock_guard<std::mutex> lock(dc->mu);
            p[0] = dc->curPos;
            dc->curPos = p[1];
        }
        bounds = DeviceBounds(h, p, 2), draws = true;
        break;
    }
    case MetaOp::OffsetWindowOrg:
    case MetaOp::OffsetViewportOrg:
        if (std::shared_ptr<Dc> dc = AnyDc(h)) {
            std::lock_guard<std::mutex> lock(dc->mu);
            // An EMF has no record that offsets an origin, so the new origin is written instead:
            // old (10, 20) offset by (5, 5) is recorded as (15, 25). The DC must therefore still
            // hold the old origin when this is called.
            const POINT o = op == MetaOp::OffsetWindowOrg ? dc->windowOrg : dc->viewportOrg;
            a[2] = o.x, a[3] = o.y;
        }
        break;
    default: break;
    }
    // a realized palette's colours join the EMF's own palette
    std::vector<PALETTEENTRY> realized;
    if (op == MetaOp::RealizePalette)
        if (HPALETTE pal = reinterpret_cast<HPALETTE>(GetCurrentObject(h, OBJ_PAL))) {
            // Asked with no buffer for the number of entries, then again to fetch them. This runs
            // before g_mu is taken, as these are ordinary GDI calls with locks of their own.
            realized.resize(GetPaletteEntries(pal, 0, 0, nullptr));
            realized.resize(GetPaletteEntries(pal, 0, static_cast<UINT>(realized.size()), realized.data()));
        }
    std::lock_guard<std::mutex> lock(g_mu);
    MetaRecorder &r = *rec;
    if (draws && r.emf) Grow(r, bounds);
    for (const PALETTEENTRY &e : realized) {
        auto same = [&e](const PALETTEENTRY &o) { return o.peRed == e.peRed && o.peGreen == e.peGreen && o.peBlue == e.peBlue; };
        // Entries already present are skipped whatever their flags, and the flags are stored as 0.
        // The limit keeps the list at 65536 colours.
        if (r.palEntries.size() < 65536 && std::none_of(r.palEntries.begin(), r.palEntries.end(), same))
            r.palEntries.push_back(PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0});
    }
    auto u = [](int v) { return static_cast<uint16_t>(S16(v)); };
    std::vector<uint8_t> b;
    // Appends the values to b and emits the record. b is not cleared, so it serves one record per
    // MetaRecord call.
    auto emf = [&](uint32_t type, std::initializer_list<int> vals) {
        for (int v : vals) Put32(b, static_cast<uint32_t>(v));
        Emf(r, type, b);
    };
    switch (op) {
    case MetaOp::SetMapMode:
        if (r.emf) emf(kEmrSetMapMode, {a[0]}); else Wmf(r, kMetaSetMapMode, {u(a[0])});
        break;
    case MetaOp::SetWindowOrg:
        // The pattern for most cases below: the EMF takes x before y in 32 bits, the WMF y before
        // x in 16.
        if (r.emf) emf(kEmrSetWindowOrgEx, {a[0], a[1]}); else Wmf(r, kMetaSetWindowOrg, {u(a[1]), u(a[0])});
        break;
    case MetaOp::SetWindowExt:
        if (r.emf) emf(kEmrSetWindowExtEx, {a[0], a[1]}); else Wmf(r, kMetaSetWindowExt, {u(a[1]), u(a[0])});
        break;
    case MetaOp::SetViewportOrg:
        if (r.emf) emf(kEmrSetViewportOrgEx, {a[0], a[1]}); else Wmf(r, kMetaSetViewportOrg, {u(a[1]), u(a[0])});
        break;
    case MetaOp::SetViewportExt:
        if (r.emf) emf(kEmrSetViewportExtEx, {a[0], a[1]}); else Wmf(r, kMetaSetViewportExt, {u(a[1]), u(a[0])});
        break;
    case MetaOp::OffsetWindowOrg: // EMF: the new origin (a[2], a[3] hold the old one)
        if (r.emf) emf(kEmrSetWindowOrgEx, {a[2] + a[0], a[3] + a[1]}); else Wmf(r, kMetaOffsetWindowOrg, {u(a[1]), u(a[0])});
        break;
    case MetaOp::OffsetViewportOrg:
        if (r.emf) emf(kEmrSetViewportOrgEx, {a[2] + a[0], a[3] + a[1]});
        else Wmf(r, kMetaOffsetViewportOrg, {u(a[1]), u(a[0])});
        break;
    case MetaOp::SetBkColor:
        // Colours are split into words, not passed through S16, which would clamp the bits.
        if (r.emf) emf(kEmrSetBkColor, {a[0]});
        else Wmf(r, kMetaSetBkColor, {static_cast<uint16_t>(a[0]), static_cast<uint16_t>(static_cast<uint32_t>(a[0]) >> 16)});
        break;
    case MetaOp::SetTextColor:
        if (r.emf) emf(kEmrSetTextColor, {a[0]});
        else Wmf(r, kMetaSetTextColor, {static_cast<uint16_t>(a[0]), static_cast<uint16_t>(static_cast<uint32_t>(a[0]) >> 16)});
        break;
    case MetaOp::SetBkMode:
        if (r.emf) emf(kEmrSetBkMode, {a[0]}); else Wmf(r, kMetaSetBkMode, {u(a[0])});
        break;
    case MetaOp::SetTextAlign:
        if (r.emf) emf(kEmrSetTextAlign, {a[0]}); else Wmf(r, kMetaSetTextAlign, {u(a[0])});
        break;
    case MetaOp::SetRop2:
        if (r.emf) emf(kEmrSetRop2, {a[0]}); else Wmf(r, kMetaSetRop2, {u(a[0])});
        break;
    case MetaOp::SetPolyFillMode:
        if (r.emf) emf(kEmrSetPolyFillMode, {a[0]}); else Wmf(r, kMetaSetPolyFillMode, {u(a[0])});
        break;
    case MetaOp::SetStretchBltMode:
        if (r.emf) emf(kEmrSetStretchBltMode, {a[0]}); else Wmf(r, kMetaSetStretchBltMode, {u(a[0])});
        break;
    case MetaOp::SetBrushOrg:
        if (r.emf) emf(kEmrSetBrushOrgEx, {a[0], a[1]}); // WMF has no such record
        break;
    case MetaOp::SaveDc:
        if (r.emf) emf(kEmrSaveDc, {}); else Wmf(r, kMetaSaveDc, {});
        break;
    case MetaOp::RestoreDc:
        if (r.emf) emf(kEmrRestoreDc, {a[0]}); else Wmf(r, kMetaRestoreDc, {u(a[0])});
        break;
    case MetaOp::IntersectClipRect:
        if (r.emf) emf(kEmrIntersectClipRect, {a[0], a[1], a[2], a[3]});
        else Wmf(r, kMetaIntersectClipRect, {u(a[3]), u(a[2]), u(a[1]), u(a[0])});
        break;
    case MetaOp::ExcludeClipRect:
        if (r.emf) emf(kEmrExcludeClipRect, {a[0], a[1], a[2], a[3]});
        else Wmf(r, kMetaExcludeClipRect, {u(a[3]), u(a[2]), u(a[1]), u(a[0])});
        break;
    case MetaOp::OffsetClipRgn:
        if (r.emf) emf(kEmrOffsetClipRgn, {a[0], a[1]}); else Wmf(r, kMetaOffsetClipRgn, {u(a[1]), u(a[0])});
        break;
    case MetaOp::MoveTo:
        if (r.emf) emf(kEmrMoveToEx, {a[0], a[1]}); else Wmf(r, kMetaMoveTo, {u(a[1]), u(a[0])});
        break;
    case MetaOp::LineTo:
        if (r.emf) emf(kEmrLineTo, {a[0], a[1]}); else Wmf(r, kMetaLineTo, {u(a[1]), u(a[0])});
        break;
    // EMF boxes are inclusive: their right and bottom edge is the last pixel
    case MetaOp::Rectangle:
    case MetaOp::Ellipse: {
        const bool rect = op == MetaOp::Rectangle;
        // Rectangle(0, 0, 10, 10) is recorded as 0, 0, 9, 9 in an EMF and with its 10s in a WMF,
        // whose boxes leave out the far edges as the call does.
        if (r.emf) emf(rect ? kEmrRectangle : kEmrEllipse, {a[0], a[1], Sum(a[2], -1), Sum(a[3], -1)});
        else Wmf(r, rect ? kMetaRectangle : kMetaEllipse, {u(a[3]), u(a[2]), u(a[1]), u(a[0])});
        break;
    }
    case MetaOp::RoundRect:
        if (r.emf) emf(kEmrRoundRect, {a[0], a[1], Sum(a[2], -1), Sum(a[3], -1), a[4], a[5]});
        else Wmf(r, kMetaRoundRect, {u(a[5]), u(a[4]), u(a[3]), u(a[2]), u(a[1]), u(a[0])});
        break;
    case MetaOp::Arc:
    case MetaOp::Chord:
    case MetaOp::Pie: {
        const uint32_t et = op == MetaOp::Arc ? kEmrArc : op == MetaOp::Chord ? kEmrChord : kEmrPie;
        const uint16_t wt = op == MetaOp::Arc ? kMetaArc : op == MetaOp::Chord ? kMetaChord : kMetaPie;
        // The last four values are the two points that give the arc's start and end; they are
        // points and not edges, so they stay as they are.
        if (r.emf) emf(et, {a[0], a[1], Sum(a[2], -1), Sum(a[3], -1), a[4], a[5], a[6], a[7]});
        else Wmf(r, wt, {u(a[7]), u(a[6]), u(a[5]), u(a[4]), u(a[3]), u(a[2]), u(a[1]), u(a[0])});
        break;
    }
    case MetaOp::SetPixel:
        if (r.emf) emf(kEmrSetPixelV, {a[0], a[1], a[2]});
        else Wmf(r, kMetaSetPixel, {static_cast<uint16_t>(a[2]), static_cast<uint16_t>(static_cast<uint32_t>(a[2]) >> 16),
                                    u(a[1]), u(a[0])});
        break;
    case MetaOp::PatBlt:
        if (r.emf) {
            // An EMF has no PatBlt record, so the call goes as a BitBlt without a source: bounds,
            // destination, operation, source origin 0, an identity transform, then six zero fields
            // for background, usage and the absent bitmap.
            PutRect(b, bounds);
            for (int v : {a[0], a[1], a[2], a[3], a[4], 0, 0}) Put32(b, static_cast<uint32_t>(v));
            for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) {
                uint32_t x;
                std::memcpy(&x, &f, 4);
                Put32(b, x);
            }
            for (int i = 0; i < 6; ++i) Put32(b, 0);
            Emf(r, kEmrBitBlt, b);
        } else {
            Wmf(r, kMetaPatBlt, {static_cast<uint16_t>(a[4]), static_cast<uint16_t>(static_cast<uint32_t>(a[4]) >> 16),
                                 u(a[3]), u(a[2]), u(a[1]), u(a[0])});
        }
        break;
    case MetaOp::BeginPath: case MetaOp::EndPath: case MetaOp::AbortPath: case MetaOp::CloseFigure:
    case MetaOp::FlattenPath: case MetaOp::WidenPath: {
        // WmfPathCall answers these operations itself, so on a WMF this is just a guard.
        if (!r.emf) return FALSE; // a WMF has no paths
        static const std::pair<MetaOp, uint32_t> kinds[] = {
            {MetaOp::BeginPath, kEmrBeginPath}, {MetaOp::EndPath, kEmrEndPath}, {MetaOp::AbortPath, kEmrAbortPath},
            {MetaOp::CloseFigure, kEmrCloseFigure}, {MetaOp::FlattenPath, kEmrFlattenPath},
            {MetaOp::WidenPath, kEmrWidenPath}};
        for (const auto &[o, t] : kinds)
            if (o == op) emf(t, {});
        break;
    }
    case MetaOp::FillPath: case MetaOp::StrokePath: case MetaOp::StrokeAndFillPath: {
        if (!r.emf) return FALSE;
        // the bounds of what the path's records drew
        const RECT bd = r.hasBounds ? r.bounds : RECT{0, 0, -1, -1};
        emf(op == MetaOp::FillPath ? kEmrFillPath : op == MetaOp::StrokePath ? kEmrStrokePath : kEmrStrokeAndFillPath,
            {bd.left, bd.top, bd.right, bd.bottom});
        break;
    }
    case MetaOp::SelectClipPath:
        if (!r.emf) return FALSE;
        emf(kEmrSelectClipPath, {a[0]});
        break;
    case MetaOp::RealizePalette:
        if (r.emf) emf(kEmrRealizePalette, {}); else Wmf(r, kMetaRealizePalette, {});
        break;
    }
    return TRUE;
}

BOOL MetaPoly(HDC h, MetaPolyKind kind, const POINT *pts, const int *counts, int nPolys) {
    std::shared_ptr<MetaRecorder> rec = RecorderOf(h);
    if (!rec || !pts || nPolys < 1) return FALSE;
    int64_t total64 = 0;
    for (int i = 0; i < nPolys; ++i) {
        // With every count at least 1, the total is at least 1 too, so p.back() and all[0] below
        // are valid.
        if (counts[i] < 1) return FALSE;
        total64 += counts[i];
    }
    // At most 1048576 points. The sum is kept in 64 bits so that large counts cannot wrap round
    // below the limit.
    if (total64 > (1 << 20)) return FALSE;
    const size_t total = static_cast<size_t>(total64);
    std::vector<POINT> p(pts, pts + total);
    std::shared_ptr<Dc> dc = AnyDc(h);
    POINT cur{0, 0};
    if (dc) {
        std::lock_guard<std::mutex> lock(dc->mu);
        cur = dc->curPos;
        // Just the two "To" kinds start from the current position and move it; the others leave it
        // alone.
        if (kind == MetaPolyKind::PolylineTo || kind == MetaPolyKind::PolyBezierTo) dc->curPos = p.back();
    }
    std::vector<POINT> all = p;
    // The start point is part of what is drawn, so it counts for the bounds and goes into a WMF's
    // polyline. The EMF record below uses p, without it, as the player supplies its own position.
    if (kind == MetaPolyKind::PolylineTo || kind == MetaPolyKind::PolyBezierTo) all.insert(all.begin(), cur);
    RECT bounds = DeviceBounds(h, all.data(), all.size());
    std::lock_guard<std::mutex> lock(g_mu);
    MetaRecorder &r = *rec;
    if (!r.emf && r.wmfPath.pathState == 1) {
        Dc &pd = r.wmfPath;
        pd.curPos = cur;
        switch (kind) {
        case MetaPolyKind::Polyline: PathAddFigure(pd, p.data(), total, PT_LINETO, false); break;
        case MetaPolyKind::Polygon: PathAddFigure(pd, p.data(), total, PT_LINETO, true); break;
        case MetaPolyKind::PolyPolygon:
            // The offset grows by the count of the polygon just added: counts 3 and 4 start at
            // points 0 and 3.
            for (size_t i = 0, at = 0; i < static_cast<size_t>(nPolys); at += static_cast<size_t>(counts[i++]))
                PathAddFigure(pd, p.data() + at, static_cast<size_t>(counts[i]), PT_LINETO, true);
            break;
        case MetaPolyKind::PolylineTo: PathAddTo(pd, p.data(), total, PT_LINETO); break;
        case MetaPolyKind::PolyBezier: PathAddFigure(pd, p.data(), total, PT_BEZIERTO, false); break;
        case MetaPolyKind::PolyBezierTo: PathAddTo(pd, p.data(), total, PT_BEZIERTO); break;
        }
        return TRUE;
    }
    if (!r.emf) {
        auto u = [](int v) { return static_cast<uint16_t>(S16(v)); };
        // a WMF has no Bezier records: the curve goes flattened, as drawn
        if (kind == MetaPolyKind::PolyBezier || kind == MetaPolyKind::PolyBezierTo) {
            // Seeded with the first point, to which the flattened rest of the curve is added.
            std::vector<POINT> flat{all[0]};
            FlattenBezier(all.data(), all.size(), flat);
            all = std::move(flat);
        }
        std::vector<uint16_t> w;
        if (kind == MetaPolyKind::PolyPolygon) {
            w.push_back(static_cast<uint16_t>(nPolys));
            for (int i = 0; i < nPolys; ++i) w.push_back(static_cast<uint16_t>(counts[i]));
        } else {
            w.push_back(static_cast<uint16_t>(all.size()));
        }
        for (const POINT &q : all) w.push_back(u(q.x)), w.push_back(u(q.y));
        Wmf(r, kind == MetaPolyKind::Polygon ? kMetaPolygon : kind == MetaPolyKind::PolyPolygon ? kMetaPolyPolygon
                                                                                                 : kMetaPolyline,
            w);
        // The polyline record does not move the player's position, whereas the call did, so a
        // MoveTo to the last point makes up for it.
        if (kind == MetaPolyKind::PolylineTo || kind == MetaPolyKind::PolyBezierTo)
            Wmf(r, kMetaMoveTo, {u(all.back().y), u(all.back().x)});
        return TRUE;
    }
    Grow(r, bounds);
    bool small = true;
    // The 16-bit record is chosen only if all coordinates fit: a single 40000 makes the whole
    // record 32-bit, since the width is a property of the record type.
    for (const POINT &q : p) small = small && q.x >= -32768 && q.x <= 32767 && q.y >= -32768 && q.y <= 32767;
    std::vector<uint8_t> b;
    PutRect(b, bounds);
    uint32_t type = 0;
    switch (kind) {
    case MetaPolyKind::Polyline: type = small ? kEmrPolyline16 : kEmrPolyline; break;
    case MetaPolyKind::Polygon: type = small ? kEmrPolygon16 : kEmrPolygon; break;
    case MetaPolyKind::PolylineTo: type = small ? kEmrPolylineTo16 : kEmrPolylineTo; break;
    case MetaPolyKind::PolyBezier: type = small ? kEmrPolyBezier16 : kEmrPolyBezier; break;
    case MetaPolyKind::PolyBezierTo: type = small ? kEmrPolyBezierTo16 : kEmrPolyBezierTo; break;
    case MetaPolyKind::PolyPolygon: type = small ? kEmrPolyPolygon16 : kEmrPolyPolygon; break;
    }
    if (kind == MetaPolyKind::PolyPolygon) {
        Put32(b, static_cast<uint32_t>(nPolys));
        Put32(b, static_cast<uint32_t>(total));
        for (int i = 0; i < nPolys; ++i) Put32(b, static_cast<uint32_t>(counts[i]));
    } else {
        Put32(b, static_cast<uint32_t>(total));
    }
    for (const POINT &q : p) {
        if (small) Put16(b, static_cast<uint16_t>(q.x)), Put16(b, static_cast<uint16_t>(q.y));
        else Put32(b, static_cast<uint32_t>(q.x)), Put32(b, static_cast<uint32_t>(q.y));
    }
    Emf(r, type, b);
    return TRUE;
}

BOOL MetaPolyDraw(HDC h, const POINT *pts, const BYTE *types, int n) {
    std::shared_ptr<MetaRecorder> rec = RecorderOf(h);
    if (!rec || n < 1 || n > (1 << 20) || !pts || !types) return FALSE;
    // Moves the position to the last point and keeps the old one, from which the first figure may
    // start. Done before g_mu is taken, as it locks the DC.
    const POINT cur = Position(h, &pts[n - 1]);
    const RECT bounds = DeviceBounds(h, pts, static_cast<size_t>(n));
    std::lock_guard<std::mutex> lock(g_mu);
    MetaRecorder &r = *rec;
    if (!r.emf) {
        // a WMF has no such record: into the open path, else stroked as a
        // path of its own, flattened
        if (r.wmfPath.pathState == 1) {
            r.wmfPath.curPos = cur;
            return PathAddPolyDraw(r.wmfPath, pts, types, static_cast<size_t>(n));
        }
        // A private path for this one call; the recorder's own path may be ended and waiting to be
        // painted, and stays as it is.
        Dc own;
        own.pathState = 1;
        own.curPos = cur;
        if (!PathAddPolyDraw(own, pts, types, static_cast<size_t>(n))) return FALSE;
        WmfPaintPath(r, own, false, true);
        // The stroke's polygons and polylines leave the player's position where it was, so it is
        // moved to where the call ended.
        Wmf(r, kMetaMoveTo, {static_cast<uint16_t>(S16(pts[n - 1].y)), static_cast<uint16_t>(S16(pts[n - 1].x))});
        return TRUE;
    }
    Grow(r, bounds);
    bool small = true;
    for (int i = 0; i < n; ++i) small = small && pts[i].x >= -32768 && pts[i].x <= 32767 && pts[i].y >= -32768 && pts[i].y <= 32767;
    std::vector<uint8_t> b;
    PutRect(b, bounds);
    Put32(b, static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) {
        if (small) Put16(b, static_cast<uint16_t>(pts[i].x)), Put16(b, static_cast<uint16_t>(pts[i].y));
        else Put32(b, static_cast<uint32_t>(pts[i].x)), Put32(b, static_cast<uint32_t>(pts[i].y));
    }
    // One type byte per point follows the points. Five 16-bit points make 16 + 4 + 20 + 5 = 45
    // bytes, padded to 48.
    b.insert(b.end(), types, types + n);
    while (b.size() % 4) b.push_back(0);
    Emf(r, small ? kEmrPolyDraw16 : kEmrPolyDraw, b);
    return TRUE;
}

void MetaSelectObject(HDC h, HGDIOBJ obj) {
    std::shared_ptr<MetaRecorder> rec = RecorderOf(h);
    std::shared_ptr<GdiObject> o = GdiTable().Get(FromHandle(obj));
    if (!rec || !o) return;
    // Palettes have a call of their own below, and regions reach the metafile through the clip and
    // region calls.
    if (o->kind != GdiKind::Pen && o->kind != GdiKind::Brush && o->kind != GdiKind::Font) return;
    std::lock_guard<std::mutex> lock(g_mu);
    // May write the object's creation record first, which then stands before the selection, as the
    // player needs it.
    const int64_t slot = SlotOf(*rec, obj);
    if (slot < 0) return;
    // Remembers the selection so that MetaObjectDeleted can spare it. A failed selection has
    // returned above and leaves the old entry.
    rec->selected[o->kind == GdiKind::Pen ? 0 : o->kind == GdiKind::Brush ? 1 : 2] = FromHandle(obj);
    if (rec->emf) {
        std::vector<uint8_t> b;
        Put32(b, static_cast<uint32_t>(slot));
        Emf(*rec, kEmrSelectObject, b);
    } else {
        Wmf(*rec, kMetaSelectObject, {static_cast<uint16_t>(slot)});
    }
}

void MetaSelectPalette(HDC h, HPALETTE pal) {
    std::shared_ptr<MetaRecorder> rec = RecorderOf(h);
    if (!rec || !GetGdiObject<Palette>(pal, GdiKind::Palette)) return;
    std::lock_guard<std::mutex> lock(g_mu);
    const int64_t slot = SlotOf(*rec, reinterpret_cast<HGDIOBJ>(pal));
    if (slot < 0) return;
    rec->selected[3] = FromHandle(pal);
    if (rec->emf) {
        std::vector<uint8_t> b;
        Put32(b, static_cast<uint32_t>(slot));
        Emf(*rec, kEmrSelectPalette, b);
    } else {
        Wmf(*rec, kMetaSelectPalette, {static_cast<uint16_t>(slot)});
    }
}

void MetaObjectDeleted(HGDIOBJ obj) {
    const uintptr_t v = FromHandle(obj);
    std::lock_guard<std::mutex> lock(g_mu);
    // One object may have been selected into several recording DCs, so each recorder that has
    // written it gets its own deletion record.
    for (MetaRecorder *r : Recorders()) {
        const int slot = FindSlot(*r, v);
        if (slot < 0) continue;
        // The player would still be drawing with the object, so on a WMF it keeps both its
        // creation record and its slot.
        if (!r->emf && std::find(std::begin(r->selected), std::end(r->selected), v) != std::end(r->selected)) continue;
        if (r->emf) {
            std::vector<uint8_t> b;
            Put32(b, static_cast<uint32_t>(slot));
            Emf(*r, kEmrDeleteObject, b);
        } else {
            Wmf(*r, kMetaDeleteObject, {static_cast<uint16_t>(slot)});
        }
        // Freed together with the deletion record, so that the next object takes the number the
        // player has just freed.
        FreeSlot(*r, slot);
    }
}

// A brush written for one region call only: a new object every time, never
// matched to its handle nor deleted (so the oracle's recorder does).
int AnonymousBrush(MetaRecorder &r, HBRUSH brush) {
    std::shared_ptr<GdiObject> obj = GdiTable().Get(FromHandle(brush));
    if (!obj) return -1;
    const int slot = WriteObject(r, 1, obj);
    return slot;
}

BOOL MetaRegionOp(HDC h, int kind, HRGN rgn, HBRUSH brush, int w, int hgt) {
    std::shared_ptr<MetaRecorder> rec = RecorderOf(h);
    std::shared_ptr<Region> rg = RegionCopy(rgn);
    if (!rec || !rg) return FALSE;
    // Kind 0 fills and 3 frames, and both need a brush; 1 paints and 2 inverts without one. The
    // check comes before anything is written, so a bad brush leaves no stray region record behind.
    if ((kind == 0 || kind == 3) && !GetGdiObject<Brush>(brush, GdiKind::Brush)) return FALSE;
    // the region is in logical units; its device bounds grow the picture's
    RECT box = rg->Bounds();
    const POINT c[2] = {{box.left, box.top}, {box.right, box.bottom}};
    RECT bounds = DeviceBounds(h, c, 2);
    bounds.right = Sum(bounds.right, -1), bounds.bottom = Sum(bounds.bottom, -1);
    std::lock_guard<std::mutex> lock(g_mu);
    MetaRecorder &r = *rec;
    if (!r.emf) {
        // The region and then the brush are created before the record that names them, in the
        // order in which their slots are taken.
        const int rslot = WriteWmfRegion(r, *rg);
        int bslot = -1;
        if (kind == 0 || kind == 3) bslot = AnonymousBrush(r, brush);
        auto u = [](int v) { return static_cast<uint16_t>(v); };
        switch (kind) {
        case 0: Wmf(r, kMetaFillRegion, {u(bslot), u(rslot)}); break;
        case 1: Wmf(r, kMetaPaintRegion, {u(rslot)}); break;
        case 2: Wmf(r, kMetaInvertRegion, {u(rslot)}); break;
        // Framing takes the height before the width, in the reversed order of WMF parameters.
        default: Wmf(r, kMetaFrameRegion, {u(S16(hgt)), u(S16(w)), u(bslot), u(rslot)});
        }
        return TRUE;
    }
    Grow(r, bounds);
    const int bslot = kind == 0 || kind == 3 ? AnonymousBrush(r, brush) : 0;
    const std::vector<uint8_t> data = RgnData(*rg);
    std::vector<uint8_t> b;
    PutRect(b, bounds);
    Put32(b, static_cast<uint32_t>(data.size()));
    // The brush field exists in the fill and frame records alone, and the frame's width and height
    // in the latter, so the region data starts at a different place for each kind.
    if (kind == 0 || kind == 3) Put32(b, static_cast<uint32_t>(bslot));
    if (kind == 3) Put32(b, static_cast<uint32_t>(w)), Put32(b, static_cast<uint32_t>(hgt));
    b.insert(b.end(), data.begin(), data.end());
    Emf(r, kind == 0 ? kEmrFillRgn : kind == 1 ? kEmrPaintRgn : kind == 2 ? kEmrInvertRgn : kEmrFrameRgn, b);
    return TRUE;
}

void MetaSelectClip(HDC h, HRGN rgn, int mode) {
    std::shared_ptr<MetaRecorder> rec = RecorderOf(h);
    if (!rec) return;
    std::shared_ptr<Region> rg = rgn ? RegionCopy(rgn) : nullptr;
    // A null region is a request to drop the clip; a handle that is no region is an error and
    // records nothing.
    if (rgn && !rg) return;
    std::lock_guard<std::mutex> lock(g_mu);
    MetaRecorder &r = *rec;
    if (!r.emf) {
        if (!rg) {
            // Region 0 stands for no clip region.
            Wmf(r, kMetaSelectClipRegion, {0});
            return;
        }
        const int slot = WriteWmfRegion(r, *rg);
        // The player clips to a copy of the selected region, so region and slot are given up at
        // once. The mode has no place in these records.
        Wmf(r, kMetaSelectObject, {static_cast<uint16_t>(slot)});
        Wmf(r, kMetaDeleteObject, {static_cast<uint16_t>(slot)});
        FreeSlot(r, slot);
        return;
    }
    std::vector<uint8_t> b;
    // Without a region the data size is 0, and the mode alone tells the player what to do.
    const std::vector<uint8_t> data = rg ? RgnData(*rg) : std::vector<uint8_t>{};
    Put32(b, static_cast<uint32_t>(data.size()));
    Put32(b, static_cast<uint32_t>(mode));
    b.insert(b.end(), data.begin(), data.end());
    Emf(r, kEmrExtSelectClipRgn, b);
}

int MetaRectOp(HDC h, const RECT *rc, HBRUSH brush, int kind) {
    if (!rc) return 0;
    const int w = rc->right - rc->left, hh = rc->bottom - rc->top;
    // Inverting uses no brush, so it comes before the brush check.
    if (kind == 2) return PatBlt(h, rc->left, rc->top, w, hh, DSTINVERT);
    if (!GetGdiObject<Brush>(brush, GdiKind::Brush)) return 0;
    // The brush goes in through SelectObject, so that the metafile gets its creation and selection
    // records before the PatBlt that uses it.
    HGDIOBJ old = SelectObject(h, reinterpret_cast<HGDIOBJ>(brush));
    if (kind == 0) {
        PatBlt(h, rc->left, rc->top, w, hh, PATCOPY);
    } else if (w > 0 && hh > 0) {
        // The frame is four strips one unit thick: for a 10 by 5 rectangle two of 1 by 5 and two
        // of 10 by 1. They overlap at the corners, which does no harm as PATCOPY gives the same
        // result twice.
        PatBlt(h, rc->left, rc->top, 1, hh, PATCOPY);
        PatBlt(h, rc->right - 1, rc->top, 1, hh, PATCOPY);
        PatBlt(h, rc->left, rc->top, w, 1, PATCOPY);
        PatBlt(h, rc->left, rc->bottom - 1, w, 1, PATCOPY);
    }
    if (old) SelectObject(h, old);
    return 1;
}

BOOL MetaBlt(HDC h, int xd, int yd, int wd, int hd, HDC src, int xs, int ys, int ws, int hs, DWORD rop, bool stretch) {
    // An operation that ignores the source needs no bitmap, and src may then be anything.
    if (!RopUsesSource(rop)) return PatBlt(h, xd, yd, wd, hd, rop);
    std::shared_ptr<Dc> sdc = GetSurfaceDc(src);
    if (!sdc || ws == 0 || hs == 0) return FALSE;
    std::vector<uint8_t> dib;
    {
        std::lock_guard<std::mutex> lock(sdc->mu);
        // The source rectangle is turned into pixels of the source surface by that DC's own
        // mapping; the minimum and absolute values below set a flipped rectangle upright.
        const POINT a = sdc->ToDevice(xs, ys), b = sdc->ToDevice(xs + ws, ys + hs);
        const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        const int w = std::abs(b.x - a.x), hh = std::abs(b.y - a.y);
        // At most 67108864 pixels, with the product taken in 64 bits.
        if (!w || !hh || static_cast<int64_t>(w) * hh > (1 << 26)) return FALSE;
        // The pixels are copied now, under the source's lock: the metafile must carry them, as the
        // source DC is gone when it is played.
        dib = PackedDib(*sdc->bitmap, x0, y0, w, hh);
    }
    // The DIB holds exactly the source rectangle, so the record's source is the whole of it from
    // 0, 0, with the size read back from its header.
    const int dw = static_cast<int>(Rd32(dib.data() + 4)), dh = static_cast<int>(Rd32(dib.data() + 8));
    return RecordDib(h, false, xd, yd, wd, hd, 0, 0, dw, dh, dib, DIB_RGB_COLORS, rop, false, 0, 0, stretch);
}

int MetaStretchDIBits(HDC h, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void *bits,
                      const BITMAPINFO *bmi, UINT usage, DWORD rop) {
    if (!bmi) return 0;
    // A negative height marks a top-down DIB; its number of rows is the absolute value.
    const int rows = std::abs(static_cast<int>(bmi->bmiHeader.biHeight));
    std::vector<uint8_t> dib = CallerDib(bmi, bits, rows);
    return RecordDib(h, true, xd, yd, wd, hd, xs, ys, ws, hs, dib, usage, rop, false, 0, 0) ? hs : 0;
}

int MetaSetDIBitsToDevice(HDC h, int xd, int yd, DWORD w, DWORD hgt, int xs, int ys, UINT start, UINT lines,
                          const void *bits, const BITMAPINFO *bmi, UINT usage) {
    if (!bmi) return 0;
    // The caller's buffer holds the given scan lines and not the whole image, so lines and not the
    // height decides how many bytes are read.
    std::vector<uint8_t> dib = CallerDib(bmi, bits, static_cast<int>(std::min<UINT>(lines, 1u << 20)));
    return RecordDib(h, false, xd, yd, static_cast<int>(w), static_cast<int>(hgt), xs, ys, static_cast<int>(w),
                     static_cast<int>(hgt), dib, usage, SRCCOPY, true, start, lines)
               ? static_cast<int>(lines)
               : 0;
}

// user32's calls: a pen per colour selected for its lines, MoveTo and LineTo
// for each, FillRect of the middle; the caller's pen and position put back.
BOOL MetaDrawEdge(HDC h, RECT *rc, UINT edge, UINT flags) {
    if (!rc || (flags & BF_DIAGONAL) || !RecorderOf(h)) return FALSE;
    POINT saved{0, 0};
    // Selected for the handle it returns: this is how the caller's pen is learned, to be put back
    // at the end.
    HGDIOBJ oldPen = SelectObject(h, GetStockObject(NULL_PEN));
    MoveToEx(h, 0, 0, &saved);
    std::vector<std::pair<int, HPEN>> pens;
    int current = -1;
    const RECT inner = EdgeLines(*rc, edge, flags, [&](int colour, int x0, int y0, int x1, int y1) {
        // The pen is selected only when the colour changes, and a colour that comes back finds its
        // pen in the list, so each colour gets one creation record.
        if (colour != current) {
            auto it = std::find_if(pens.begin(), pens.end(), [&](const auto &p) { return p.first == colour; });
            if (it == pens.end()) it = pens.insert(pens.end(), {colour, CreatePen(PS_SOLID, 1, GetSysColor(colour))});
            SelectObject(h, reinterpret_cast<HGDIOBJ>(it->second));
            current = colour;
        }
        MoveToEx(h, x0, y0, nullptr);
        LineTo(h, x1, y1);
    });
    if ((flags & BF_MIDDLE) && inner.left < inner.right && inner.top < inner.bottom) {
        HBRUSH b = CreateSolidBrush(GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
        FillRect(h, &inner, b);
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    }
    if (flags & BF_ADJUST) *rc = inner;
    // The caller's pen goes back before the others are deleted: MetaObjectDeleted leaves a WMF's
    // selected pen in place, so the last one used would otherwise stay in the metafile.
    SelectObject(h, oldPen);
    MoveToEx(h, saved.x, saved.y, nullptr);
    for (const auto &p : pens) DeleteObject(reinterpret_cast<HGDIOBJ>(p.second));
    return TRUE;
}

namespace {

// Text into a WMF's open path: the glyph outlines, as a DC of the same
// font and alignment lays them out in its own path.
BOOL WmfTextPath(HDC h, MetaRecorder &r, int x, int y, UINT options, const RECT *rc, const uint16_t *text, int n,
                 const int *dx) {
    // The recording DC has no outlines to offer, so a temporary DC with its font, alignment and
    // position draws the text into a path, and that path's points are added to the recorder's.
    // These calls run without g_mu, which is taken just for the final step.
    HDC tmp = CreateCompatibleDC(nullptr);
    if (!tmp) return FALSE;
    HGDIOBJ oldFont = SelectObject(tmp, GetCurrentObject(h, OBJ_FONT));
    SetTextAlign(tmp, GetTextAlign(h));
    const POINT cur = Position(h);
    MoveToEx(tmp, cur.x, cur.y, nullptr);
    BeginPath(tmp);
    std::vector<WCHAR> w(text, text + n);
    BOOL ok = ExtTextOutW(tmp, x, y, options, rc, w.data(), static_cast<UINT>(n), dx);
    EndPath(tmp);
    // With a size of 0, GetPath answers the number of points. A negative answer means failure and
    // leaves the arrays empty.
    const int count = GetPath(tmp, nullptr, nullptr, 0);
    std::vector<POINT> pts(static_cast<size_t>(std::max(count, 0)));
    std::vector<BYTE> types(pts.size());
    if (count > 0 && GetPath(tmp, pts.data(), types.data(), count) != count) ok = FALSE;
    POINT after{};
    GetCurrentPositionEx(tmp, &after);
    // The font is deselected before the temporary DC is deleted, as it still belongs to the
    // caller.
    SelectObject(tmp, oldFont);
    DeleteDC(tmp);
    // Text moves the current position just under TA_UPDATECP; the temporary DC worked out where it
    // ends.
    if (GetTextAlign(h) & TA_UPDATECP) Position(h, &after);
    std::lock_guard<std::mutex> lock(g_mu);
    if (ok && count > 0) ok = PathAddPolyDraw(r.wmfPath, pts.data(), types.data(), pts.size());
    // The glyph outlines stand for themselves: a following line must start a figure of its own and
    // not continue the last glyph.
    r.wmfPath.pathNewFigure = true;
    return ok;
}

} // namespace

BOOL MetaTextOut(HDC h, int x, int y, UINT options, const RECT *rc, const uint16_t *text, int n, const int *dx) {
    std::shared_ptr<MetaRecorder> rec = RecorderOf(h);
    if (!rec || n < 0 || (n > 0 && !text) || n > 8192) return FALSE;
    if (!rec->emf) {
        std::unique_lock<std::mutex> lock(g_mu);
        const bool inPath = rec->wmfPath.pathState == 1;
        // WmfTextPath takes g_mu itself, and the mutex is not recursive.
        lock.unlock();
        if (inPath) return WmfTextPath(h, *rec, x, y, options, rc, text, n, dx);
    }
    // advances from the font when the caller gives none; with ETO_PDY the
    // caller's come in x, y pairs
    const bool pdy = dx && (options & ETO_PDY);
    // Without a dx array there are no pairs, so the flag would promise a player data that the
    // record lacks.
    if (!dx) options &= ~static_cast<UINT>(ETO_PDY);
    std::vector<int> adv(static_cast<size_t>(n)), advY(static_cast<size_t>(n));
    int total = 0, totalY = 0;
    for (int i = 0; i < n; ++i) {
        if (dx) {
            // With pairs {10, 0, 12, 3} the two characters advance by 10 and 12 across and by 0
            // and 3 down.
            adv[i] = dx[pdy ? 2 * i : i];
            advY[i] = pdy ? dx[2 * i + 1] : 0;
        } else {
            const WCHAR c = static_cast<WCHAR>(text[i]);
            SIZE sz{0, 0};
            GetTextExtentPoint32W(h, &c, 1, &sz);
            adv[i] = sz.cx;
        }
        total = Sum(total, adv[i]), totalY = Sum(totalY, advY[i]);
    }
    SIZE full{0, 0};
    GetTextExtentPoint32A(h, "X", 1, &full);
    // The box runs from the reference point over the total advance and one line height; the third
    // point adds the vertical drift of ETO_PDY text.
    const POINT c[3] = {{x, y}, {Sum(x, total), Sum(y, full.cy)}, {Sum(x, total), Sum(Sum(y, totalY), full.cy)}};
    RECT bounds = DeviceBounds(h, c, 3);
    std::lock_guard<std::mutex> lock(g_mu);
    MetaRecorder &r = *rec;
    const bool withRect = rc && (options & (ETO_OPAQUE | ETO_CLIPPED));
    if (!r.emf) {
        std::vector<uint16_t> p{static_cast<uint16_t>(S16(y)), static_cast<uint16_t>(S16(x)), static_cast<uint16_t>(n),
                                static_cast<uint16_t>(options & ~static_cast<UINT>(ETO_PDY))};
        if (withRect)
            for (int v : {rc->left, rc->top, rc->right, rc->bottom}) p.push_back(static_cast<uint16_t>(S16(v)));
        std::vector<uint8_t> tail;
        // A WMF stores one byte per character; a code of 256 or more does not fit and becomes a
        // question mark.
        for (int i = 0; i < n; ++i) tail.push_back(static_cast<uint8_t>(text[i] < 256 ? text[i] : '?'));
        // The advances are words and must start on a word boundary, so a string of odd length gets
        // a pad byte that the count does not include.
        if (tail.size() & 1) tail.push_back(0);
        // advances only when the caller gave them: a WMF has no device to
        // measure on, and players take the font's own
        if (dx)
            for (int i = 0; i < n; ++i) Put16(tail, static_cast<uint16_t>(S16(adv[i])));
        Wmf(r, kMetaExtTextOut, p, tail);
        return TRUE;
    }
    Grow(r, bounds);
    std::vector<uint8_t> b;
    PutRect(b, bounds);
    Put32(b, 1); // GM_COMPATIBLE
    // hundredths of a millimetre per device pixel, across and down
    for (const float scale : {r.devPx.cx > 0 ? 100.f * r.devMm.cx / r.devPx.cx : 0.f,
                              r.devPx.cy > 0 ? 100.f * r.devMm.cy / r.devPx.cy : 0.f}) {
        uint32_t bitsOf;
        std::memcpy(&bitsOf, &scale, 4);
        Put32(b, bitsOf);
    }
    // EMRTEXT
    const uint32_t offString = 8 + 16 + 12 + 40;
    // The advances start on a 4-byte boundary after the string: 3 characters take 6 bytes, rounded
    // to 8, which puts them at 84. The padding after the string below has to agree with this.
    const uint32_t offDx = offString + static_cast<uint32_t>((n * 2 + 3) / 4 * 4);
    Put32(b, x), Put32(b, y), Put32(b, static_cast<uint32_t>(n)), Put32(b, offString), Put32(b, options);
    PutRect(b, withRect ? *rc : RECT{0, 0, -1, -1});
    Put32(b, offDx);
    for (int i = 0; i < n; ++i) Put16(b, text[i]);
    while ((b.size() + 8) % 4) b.push_back(0);
    // An EMF carries the advances even if the caller gave none, so the text keeps the spacing
    // measured here on a device with other font metrics.
    for (int i = 0; i < n; ++i) {
        Put32(b, static_cast<uint32_t>(adv[i]));
        if (pdy) Put32(b, static_cast<uint32_t>(advY[i]));
    }
    Emf(r, kEmrExtTextOutW, b);
    return TRUE;
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API HDC CreateMetaFileA(LPCSTR pszFile) {
    auto rec = std::make_shared<MetaRecorder>();
    if (pszFile) rec->path = pszFile;
    std::vector<uint8_t> &o = rec->out;
    // The 18-byte header: type, header size of 9 words, version, then the total size, object count
    // and largest record left at 0 for Finish to fill in at offsets 6, 10 and 12.
    Put16(o, 1), Put16(o, 9), Put16(o, 0x300), Put32(o, 0), Put16(o, 0), Put32(o, 0), Put16(o, 0);
    return NewRecordingDc(rec, ScreenDevice());
}

YXPLAT_API HMETAFILE CloseMetaFile(HDC hDC) {
    std::vector<uint8_t> bytes;
    std::string path;
    if (!CloseRecording(hDC, false, bytes, path)) return nullptr;
    // The recording has already ended here, so if the file cannot be written the result is null
    // and the DC is gone as well.
    if (!path.empty() && !WriteFile(path, bytes)) return nullptr;
    return NewWmfHandle(std::move(bytes));
}

YXPLAT_API HDC CreateEnhMetaFileA(HDC hdcRef, LPCSTR pszFile, const RECT *pFrame, LPCSTR pszDescription) {
    std::shared_ptr<Device> device = ScreenDevice();
    HDC ref = hdcRef;
    bool release = false;
    if (hdcRef) {
        std::shared_ptr<Dc> dc = AnyDc(hdcRef);
        if (!dc) return nullptr;
        std::lock_guard<std::mutex> lock(dc->mu);
        // The recording DC shares the reference's device, and so measures with its metrics.
        // Without a reference, or if that has no device, the screen's is used.
        if (dc->device) device = dc->device;
    } else {
        ref = GetDC(nullptr);
        release = true;
    }
    auto rec = std::make_shared<MetaRecorder>();
    rec->emf = true;
    if (pszFile) rec->path = pszFile;
    // Read before the borrowed screen DC is released, and kept in the recorder, since the
    // reference may be gone by the time recording ends.
    rec->devPx = SIZE{GetDeviceCaps(ref, HORZRES), GetDeviceCaps(ref, VERTRES)};
    rec->devMm = SIZE{GetDeviceCaps(ref, HORZSIZE), GetDeviceCaps(ref, VERTSIZE)};
    if (release) ReleaseDC(nullptr, ref);
    if (pFrame) rec->frameGiven = true, rec->frame = *pFrame;
    if (pszDescription) {
        // two strings, each with its null, then a final null
        const char *p = pszDescription;
        // The second string is read only if the byte after the first null is not null, so the
        // caller's text must end with a double null. "App" and "Pic" give 9 units: 3 + 1, 3 + 1
        // and the final null.
        for (int part = 0; part < 2 && (part == 0 || *p); ++part) {
            for (; *p; ++p) rec->desc.push_back(static_cast<uint8_t>(*p));
            rec->desc.push_back(0);
            ++p;
        }
        rec->desc.push_back(0);
    }
    std::vector<uint8_t> &o = rec->out;
    const uint32_t hdrSize = 108;
    const uint32_t descBytes = static_cast<uint32_t>(rec->desc.size() * 2);
    // The header record includes the description, padded to 4 bytes: 9 units are 18 bytes, rounded
    // to 20, which makes 128.
    Put32(o, kEmrHeader), Put32(o, hdrSize + (descBytes + 3) / 4 * 4);
    for (int i = 0; i < 8; ++i) Put32(o, 0); // bounds and frame, set at the end
    Put32(o, ENHMETA_SIGNATURE), Put32(o, 0x10000), Put32(o, 0), Put32(o, 0), Put16(o, 1), Put16(o, 0);
    // The description's length in 16-bit units and its offset, directly behind the 108 fixed
    // bytes. The zero after them is the number of palette colours, filled in at the end.
    Put32(o, static_cast<uint32_t>(rec->desc.size())), Put32(o, rec->desc.empty() ? 0 : hdrSize), Put32(o, 0);
    Put32(o, static_cast<uint32_t>(rec->devPx.cx)), Put32(o, static_cast<uint32_t>(rec->devPx.cy));
    Put32(o, static_cast<uint32_t>(rec->devMm.cx)), Put32(o, static_cast<uint32_t>(rec->devMm.cy));
    Put32(o, 0), Put32(o, 0), Put32(o, 0);
    // The device size once more in micrometres, for readers that want more than whole millimetres.
    Put32(o, static_cast<uint32_t>(rec->devMm.cx * 1000)), Put32(o, static_cast<uint32_t>(rec->devMm.cy * 1000));
    for (uint16_t c : rec->desc) Put16(o, c);
    while (o.size() % 4) o.push_back(0);
    // The header is the first record but was not written through Emf, so it is counted here.
    rec->records = 1;
    return NewRecordingDc(rec, device);
}

YXPLAT_API HENHMETAFILE CloseEnhMetaFile(HDC hDC) {
    std::vector<uint8_t> bytes;
    std::string path;
    if (!CloseRecording(hDC, true, bytes, path)) return nullptr;
    // As with a WMF, a failed write loses the recording: the DC has been closed by then.
    if (!path.empty() && !WriteFile(path, bytes)) return nullptr;
    return NewEmfHandle(std::move(bytes));
}
