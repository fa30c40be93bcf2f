// Wang annotation blocks (TIFF tag 32932): marks with named blocks, written
// from a tree and read back into one, the engine's own records riding along
// in "YorlDat" blocks.
#include "wang.h"

#include "bytedata.h"
#include "native.h"
#include "properties.h"
#include "shapes.h"
#include "export_guard.h"

#include <yx/yxfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace yx::ann {
namespace {

// Tags that open each record after the 8-byte header: 5 starts a mark's fixed attributes, 6 is a
// named block of that mark, and 2 is a named block outside the marks, which the reader steps over.
// The writer emits 5 and 6. Read fails on a different tag, because it would not know how many
// bytes to step over.
constexpr uint32_t kMarkAttributes = 5, kMarkBlock = 6, kGlobalBlock = 2;
// Attributes has to produce exactly this many bytes: 4 type + 16 bounds + 8 colours + 20 flags and
// sizes + 60 font + 16 more fields + 40 zeros = 164. Read rejects a mark that states another size.
constexpr uint32_t kAttributeSize = 164;
constexpr uint32_t kPermissions = 0x000FF83F;
constexpr COLORREF kButtonFace = 0xC0C0C0;
// Most bytes taken from an OiFilNam block. The name buffers hold one byte more for the terminating
// zero, and the rest of a longer block is skipped.
constexpr uint32_t kMaxFileName = 260;

// Kept per thread: a callback set on one thread is not seen by reads that run on another, and each
// thread starts without one.
thread_local ANNFILEREFCALLBACK t_fileRef = nullptr;
thread_local void *t_fileRefUser = nullptr;

// Least significant byte first whatever the machine's order, so 1000 goes out as E8 03 00 00.
// Get32 is the exact inverse, and every number in the format passes through this pair.
void Put32(std::string &s, uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    s.append(b, 4);
}
uint32_t Get32(const uint8_t *p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool HasImage(const struct_YORL_Bitmap &b) { return b.uFlags & 1; }
int Round(double v) { return Px(v); }

// ---- writing ---------------------------------------------------------------

// The mark type of an object in the format, or 0 for none.
uint32_t MarkType(const AnnObject *p, bool wangOnly) {
    // A result of 0 makes Mark write nothing for the object, which happens only with wangOnly.
    // Otherwise kinds without a counterpart in the format borrow type 5 or 10, and their YorlDat
    // record restores the real kind on reading.
    switch (p->kind) {
    case ANN_OBJECT_CONTAINER: case ANN_OBJECT_AUDIO: case ANN_OBJECT_HOTSPOT: case ANN_OBJECT_AUTOMATION:
    case ANN_OBJECT_VIDEO:
        return wangOnly ? 0 : 5;
    case ANN_OBJECT_BUTTON: return wangOnly ? 0 : 10;
    case ANN_OBJECT_POINTER: case ANN_OBJECT_LINE: case ANN_OBJECT_RULER: return 3;
    case ANN_OBJECT_NOTE: case ANN_OBJECT_PUSHPIN: return 10;
    case ANN_OBJECT_RECT: {
        RECT r;
        // A rectangle that is no longer upright cannot be described by its bounds, so it becomes a
        // point list (4). Upright ones split into hollow (5) and filled (6).
        if (!UprightRect(nullptr, p->corners, &r)) return 4;
        return p->fillPattern == ANN_PATTERN_SOLID && p->fillMode == ANN_MODE_TRANSPARENT ? 5 : 6;
    }
    case ANN_OBJECT_HILITE: case ANN_OBJECT_REDACT: return 6;
    case ANN_OBJECT_STAMP: return HasImage(p->bitmap) ? 1 : 9;
    case ANN_OBJECT_POINT: return 1;
    case ANN_OBJECT_TEXT: return 7;
    default: return 4; // ellipse, freehand, polygon, polyline, cross product, protractor, freehand hotspot
    }
}

uint32_t LineSize(const AnnObject *p, uint32_t type) {
    switch (p->kind) {
    case ANN_OBJECT_CONTAINER: case ANN_OBJECT_AUDIO: case ANN_OBJECT_HOTSPOT: case ANN_OBJECT_AUTOMATION:
    case ANN_OBJECT_VIDEO: case ANN_OBJECT_BUTTON:
        return 1;
    case ANN_OBJECT_NOTE: case ANN_OBJECT_PUSHPIN: case ANN_OBJECT_REDACT: case ANN_OBJECT_POINT:
    case ANN_OBJECT_TEXT:
        return 0;
    case ANN_OBJECT_STAMP: return type == 1 ? 0 : static_cast<uint32_t>(Round(p->lineWidth));
    default: return static_cast<uint32_t>(Round(p->lineWidth));
    }
}

// The pixel rectangle of the shape through its own matrix with the pen
// allowance, without name label.
RECT ObjectBounds(const AnnObject *p) {
    const Matrix &m = p->matrix;
    RECT r{0, 0, 0, 0};
    bool any = true;
    if (p->kind == ANN_OBJECT_POINTER) {
        r = PointerBounds(&m, p->pointerEnds, p->arrowLength[0]);
    } else if (p->kind == ANN_OBJECT_POINT) {
        any = PointRect(&m, p, &r);
    } else if (IsPointListShape(p->kind)) {
        any = p->points && p->pointCount >= 2;
        if (any) {
            std::vector<POINT> v(p->pointCount);
            for (uint32_t i = 0; i < p->pointCount; ++i) v[i] = MapPoint(&m, p->points[i]);
            r = PointsBounds(v.data(), v.size());
        }
    } else if (p->kind == ANN_OBJECT_AUTOMATION) {
        any = false;
    } else {
        ANNPOINT c[4];
        CornerPoints(&m, p->corners, c);
        POINT q[4];
        for (int i = 0; i < 4; ++i) q[i] = POINT{Px(c[i].x), Px(c[i].y)};
        r = PointsBounds(q, 4);
    }
    if (!any) return RECT{0, 0, 0, 0};
    // Half the pen, rounded up, is added on each side: a 3 pixel pen gives (3 + 1) / 2 = 2. Width
    // 0 still draws a one pixel line unless the style is null, so it counts as 1; a null style of
    // width 0 adds nothing.
    int pen = Px(p->lineWidth * SizeScale(m));
    if (pen == 0 && p->lineStyle != ANN_LINE_NULL) pen = 1;
    const int g = (pen + 1) / 2;
    return RECT{r.left - g, r.top - g, r.right + g, r.bottom + g};
}

// COLORREF keeps red in the low byte, the format stores blue first: pure red 0x0000FF is written
// as 00 00 FF 00. GetColour turns the order back.
void PutColour(std::string &s, COLORREF c) {
    const char b[4] = {static_cast<char>((c >> 16) & 255), static_cast<char>((c >> 8) & 255),
                       static_cast<char>(c & 255), 0};
    s.append(b, 4);
}

// Builds the fixed part at the offsets NewMark reads from: type at 0, bounds at 4, colours at 20
// and 24, highlight at 28, transparency at 32, line size at 36, font at 48, visibility at 116. A
// field added or dropped shifts all those after it, so both methods must change together.
std::string Attributes(const AnnObject *p, uint32_t type, const RECT &bounds) {
    std::string a;
    Put32(a, type);
    for (LONG v : {bounds.left, bounds.top, bounds.right, bounds.bottom}) Put32(a, static_cast<uint32_t>(v));
    const COLORREF back = p->kind == ANN_OBJECT_BUTTON ? kButtonFace : p->backColor;
    // Types 6 and 10 carry the back colour in the first slot, the other types the fore colour.
    // NewMark tests the same two types to undo the swap.
    const bool backFirst = type == 6 || type == 10;
    PutColour(a, backFirst ? back : p->foreColor);
    PutColour(a, backFirst ? p->foreColor : back);
    Put32(a, p->rop2 == ANN_ROP2_AND ? 1 : 0);
    Put32(a, p->transparent ? 1 : 0);
    Put32(a, LineSize(p, type));
    Put32(a, 0);
    Put32(a, 0);
    std::string font(60, '\0');
    if (p->kind != ANN_OBJECT_CONTAINER && p->fontName) {
        std::string f;
        Put32(f, static_cast<uint32_t>(Round(p->fontSize)));
        Put32(f, 0);
        Put32(f, 0);
        Put32(f, 0);
        Put32(f, p->fontBold ? 700 : 400);
        f.push_back(p->fontItalic ? 1 : 0);
        f.push_back(p->fontUnderline ? 1 : 0);
        f.push_back(p->fontStrikeThrough ? 1 : 0);
        f.push_back(1); // character set
        f.append(4, '\0');
        // At most 31 characters, so that filling up to 60 bytes leaves a terminating zero inside
        // the 32-byte name field that starts at byte 28 of the font.
        const size_t n = std::min<size_t>(std::strlen(p->fontName), 31);
        f.append(p->fontName, n);
        f.resize(60, '\0');
        font = f;
    }
    a += font;
    Put32(a, 0);
    Put32(a, 0);
    Put32(a, p->visible ? 1 : 0);
    Put32(a, kPermissions);
    a.append(40, '\0');
    return a;
}

// State of one write: the stream, the filters given by the caller, the next mark number, and
// whether a mark came out at all, from which AnnWriteWang picks its result 1 or 2.
struct WangWriter {
    AnnStream *s;
    bool wangOnly;
    bool checkMenu;
    int menuItem;
    uint32_t counter = 0;
    bool wrote = false;

    int Raw(const std::string &b) { return WriteAll(s, b.data(), static_cast<uint32_t>(b.size())); }

    // A block is tag 6, the constant 12, an 8-byte name padded with zeros, the data size and the
    // data. The 10-byte OiIndex block thus takes 4 + 4 + 8 + 4 + 10 = 30 bytes. NamedBlock reads
    // the same layout.
    int Block(const char *name, const std::string &data) {
        std::string b;
        Put32(b, kMarkBlock);
        Put32(b, 12);
        char n[8] = {};
        std::memcpy(n, name, std::min<size_t>(std::strlen(name), 8));
        b.append(n, 8);
        Put32(b, static_cast<uint32_t>(data.size()));
        b += data;
        return Raw(b);
    }

    // The bitmap as a packed DIB; a locked redaction's rows scrambled in a
    // copy, so the object's own picture is never touched.
    int Dib(AnnObject *p, std::string &out) {
        struct_YORL_Bitmap copy{};
        struct_YORL_Bitmap *src = &p->bitmap;
        const bool scramble = p->kind == ANN_OBJECT_REDACT && p->lockKey && *p->lockKey;
        if (scramble) {
            const int st = CopyBitmapInto(&copy, &p->bitmap);
            if (st != 1) return st;
            std::vector<uint8_t> row(static_cast<size_t>(copy.nBytesPerLine));
            for (int y = copy.nHeight - 1; y >= 0; --y) {
                Y_GetBitmapRow(&copy, row.data(), y, static_cast<uint32_t>(row.size()));
                Scramble(row.data(), static_cast<uint32_t>(row.size()));
                Y_PutBitmapRow(&copy, row.data(), y, static_cast<uint32_t>(row.size()));
            }
            src = &copy;
        }
        HGLOBAL dib = Y_ConvertToDIB(src);
        // The scrambled copy is released before the result is tested, so a failed conversion does
        // not leak it.
        if (scramble) Y_FreeBitmap(&copy);
        if (!dib) return YX_ERR_NO_MEMORY;
        const void *bytes = GlobalLock(dib);
        out.assign(static_cast<const char *>(bytes), GlobalSize(dib));
        GlobalUnlock(dib);
        GlobalFree(dib);
        return 1;
    }

    int Points(const AnnObject *p, const RECT &b, std::string &out) {
        std::vector<ANNPOINT> v;
        bool closed = false;
        switch (p->kind) {
        case ANN_OBJECT_POINTER: v.assign(p->pointerEnds, p->pointerEnds + 2); break;
        case ANN_OBJECT_ELLIPSE: {
            for (const POINT &q : EllipsePolygon(nullptr, p->corners))
                v.push_back(ANNPOINT{static_cast<double>(q.x), static_cast<double>(q.y)});
            closed = true;
            break;
        }
        case ANN_OBJECT_RECT: {
            ANNPOINT c[4];
            CornerPoints(nullptr, p->corners, c);
            v.assign(c, c + 4);
            closed = true;
            break;
        }
        case ANN_OBJECT_CROSSPRODUCT:
            // The five stored points become one unbroken stroke of six that passes the middle
            // point twice: 0, 2, 3, 4, 2, 1. Private takes them back out of positions 0, 5, 1, 2,
            // 3.
            if (p->points && p->pointCount >= 5)
                for (int i : {0, 2, 3, 4, 2, 1}) v.push_back(p->points[i]);
            break;
        default:
            if (p->points) v.assign(p->points, p->points + p->pointCount);
            closed = p->kind == ANN_OBJECT_POLYGON;
            break;
        }
        if (v.empty()) return YX_ERR_NO_MEMORY; // a shape without points cannot be written
        // A point list has no closed flag, so the first point is repeated at the end: a rectangle
        // is written as five points.
        if (closed) v.push_back(v.front());
        out.clear();
        Put32(out, static_cast<uint32_t>(v.size()));
        Put32(out, static_cast<uint32_t>(v.size()));
        for (const ANNPOINT &q : v) {
            // Points are stored relative to the mark's left top corner, and AnoDat adds it again:
            // with a left edge of 100, x 130 is stored as 30. The difference is taken in 64 bits
            // because two ints far apart could overflow.
            Put32(out, static_cast<uint32_t>(static_cast<int64_t>(Px(q.x)) - b.left));
            Put32(out, static_cast<uint32_t>(static_cast<int64_t>(Px(q.y)) - b.top));
        }
        return 1;
    }

    int Mark(AnnObject *p) {
        const uint32_t type = MarkType(p, wangOnly);
        if (type == 0) return 1;
        const RECT bounds = ObjectBounds(p);
        std::string head;
        Put32(head, kMarkAttributes);
        Put32(head, kAttributeSize);
        head += Attributes(p, type, bounds);
        int st = Raw(head);
        if (st == 1) st = Block("OiGroup", std::string("[Untitled]", 11));
        if (st != 1) return st;
        // Marks are numbered from 0 in the order they are written. On reading, Tree compares
        // parent numbers with these numbers to find the children of a container.
        p->fileId[0] = counter;
        std::string index = std::to_string(counter++);
        index.resize(10, '\0');
        if ((st = Block("OiIndex", index)) != 1) return st;
        wrote = true;
        const uint32_t k = p->kind;
        // Plain marks carry a picture for stamps, points and pushpins only; with records, any
        // object that has an image gets its OiDIB block.
        if (HasImage(p->bitmap) &&
            (!wangOnly || k == ANN_OBJECT_STAMP || k == ANN_OBJECT_POINT || k == ANN_OBJECT_PUSHPIN)) {
            // For a stamp, this block comes before the picture. Its first number is the
            // orientation code, where 1 stands for no turn and no flip.
            if (type == 1) {
                std::string d;
                Put32(d, 1);
                Put32(d, 1000);
                for (int i = 0; i < 2; ++i) {
                    Put32(d, static_cast<uint32_t>(p->bitmap.nXResolution));
                    Put32(d, static_cast<uint32_t>(p->bitmap.nYResolution));
                }
                d.append(32, '\0');
                if ((st = Block("OiAnoDat", d)) != 1) return st;
            }
            std::string dib;
            if ((st = Dib(p, dib)) != 1) return st;
            if ((st = Block("OiDIB", dib)) != 1) return st;
        }
        if (type == 3 || type == 4) {
            std::string pts;
            if ((st = Points(p, bounds, pts)) != 1) return st;
            if ((st = Block("OiAnoDat", pts)) != 1) return st;
        }
        // The text block is written even without a text, then with length 1 for the lone zero
        // byte. Four numbers come first, which is why Text starts reading at byte 16.
        if ((type >= 7 && type <= 10) || (!wangOnly && (k == ANN_OBJECT_AUDIO || k == ANN_OBJECT_VIDEO))) {
            std::string t;
            const uint32_t n = p->text ? static_cast<uint32_t>(std::strlen(p->text)) : 0;
            Put32(t, 0);
            Put32(t, 1000);
            Put32(t, 1000);
            Put32(t, n + 1);
            if (n) t.append(p->text, n);
            t.push_back('\0');
            if ((st = Block("OiAnText", t)) != 1) return st;
        }
        if (!wangOnly) {
            // the record is made first, so its size is known without seeking back
            AnnStream mem;
            InitMemoryWriter(&mem);
            RecordWriter rw(&mem, false);
            st = WriteObject(rw, p, true);
            if (st == 1) st = rw.Flush();
            std::string rec;
            if (st == 1) rec.assign(reinterpret_cast<const char *>(mem.buffer), mem.validSize);
            FreeMemoryStream(&mem);
            if (st != 1) return st;
            if ((st = Block("YorlDat", rec)) != 1) return st;
        }
        return 1;
    }

    // Tested for objects without children; Walk writes an object that has children without asking.
    bool Passes(AnnObject *p, bool selectedOnly) const {
        if (selectedOnly && !p->selected) return false;
        return !checkMenu || MenuItemEnabled(p, menuItem);
    }

    // Writes parents before their children, the order Tree relies on to gather each container's
    // run. The first call passes siblings as false, so objects beside the starting one stay out,
    // while the recursion covers whole child lists.
    int Walk(AnnObject *p, bool siblings, bool selectedOnly) {
        for (; p; p = siblings ? p->nextSibling : nullptr) {
            int st;
            if (p->firstChild) {
                if ((st = Mark(p)) != 1) return st;
                // Below a selected object the selection filter is dropped, so its whole subtree is
                // written. The menu filter stays in force for the objects without children.
                if ((st = Walk(p->firstChild, true, selectedOnly && !p->selected)) != 1) return st;
            } else if (Passes(p, selectedOnly) && (st = Mark(p)) != 1) {
                return st;
            }
        }
        return 1;
    }
};

// ---- reading ---------------------------------------------------------------

uint32_t KindOfMark(uint32_t type, bool highlight) {
    switch (type) {
    case 3: return ANN_OBJECT_LINE;
    case 4: return ANN_OBJECT_FREEHAND;
    case 5: return ANN_OBJECT_RECT;
    case 6: return highlight ? ANN_OBJECT_HILITE : ANN_OBJECT_RECT;
    case 7: case 8: return ANN_OBJECT_TEXT;
    case 10: return ANN_OBJECT_NOTE;
    case 1: case 2: case 9: case 12: return ANN_OBJECT_STAMP;
    default: return kKinds; // no object
    }
}

COLORREF GetColour(const uint8_t *b) { return RGB(b[2], b[1], b[0]); }

// An object being read with what must wait until later: parentNumber serves Tree, flipPending is
// settled by Finish, and groupingSet tells Read that the record brought its own grouping. A mark
// without a record keeps parent number 0.
struct Mark {
    AnnObject *p;
    uint32_t parentNumber;
    bool flipPending = false;
    bool groupingSet = false;
};

struct WangReader {
    AnnStream *s;
    std::vector<Mark> marks; // the flat list, first read first
    // Points into marks, so it goes stale when the vector grows; NewMark sets it again after each
    // push_back. Null means that named blocks have no object to go to and are skipped.
    Mark *current = nullptr;

    // Frees the objects of a read that failed partway. Tree empties the list first, so objects it
    // handed on are not freed twice.
    ~WangReader() {
        for (Mark &m : marks)
            if (m.p) FreeObject(m.p);
    }

    int Skip(uint32_t n) {
        if (n > Remaining(s)) return YX_ERR_READ;
        return s->seekProc(s, static_cast<int32_t>(n), 1) < 0 ? YX_ERR_SEEK : 1;
    }

    // The size comes from the data, so it is compared with what the stream can still deliver
    // before memory is taken for it.
    int Bytes(std::vector<uint8_t> &v, uint32_t n) {
        if (n > Remaining(s)) return YX_ERR_READ;
        v.resize(n);
        return ReadExact(s, v.data(), n);
    }

    // Starts a new object from the 164 attribute bytes. What is set here are the values of a plain
    // mark; the named blocks that follow, above all YorlDat, replace them with better ones. An
    // object already in the list is freed by the destructor when a later step fails.
    int NewMark(const uint8_t *a) {
        const uint32_t type = Get32(a);
        const bool highlight = Get32(a + 28) != 0;
        const uint32_t kind = KindOfMark(type, highlight);
        current = nullptr;
        if (kind >= kKinds) return 1; // a mark the engine has no object for: its blocks are skipped
        AnnObject *p = NewObject(kind);
        if (!p) return YX_ERR_NO_MEMORY;
        marks.push_back(Mark{p, 0});
        current = &marks.back();
        if (type == 5) p->fillMode = ANN_MODE_TRANSPARENT;
        if (type == 6) p->fillMode = highlight ? ANN_MODE_TRANSLUCENT : ANN_MODE_OPAQUE;
        const bool backFirst = type == 6 || type == 10;
        p->foreColor = GetColour(a + (backFirst ? 24 : 20));
        p->backColor = GetColour(a + (backFirst ? 20 : 24));
        p->rop2 = highlight ? ANN_ROP2_AND : ANN_ROP2_COPY;
        p->transparent = Get32(a + 32) ? 1 : 0;
        p->transparentColor = 0xFFFFFF;
        FreeString(&p->fontName);
        char face[33] = {};
        std::memcpy(face, a + 48 + 28, 32);
        if (face[0] && !SetString(&p->fontName, face)) return YX_ERR_NO_MEMORY;
        p->fontItalic = a[48 + 20] ? 1 : 0;
        p->fontUnderline = a[48 + 21] ? 1 : 0;
        p->fontStrikeThrough = a[48 + 22] ? 1 : 0;
        // The stored weight is a number, not a flag: the writer's 700 reads as bold and its 400 as
        // normal, with the border at 550.
        p->fontBold = static_cast<int32_t>(Get32(a + 48 + 16)) > 550 ? 1 : 0;
        const int32_t height = static_cast<int32_t>(Get32(a + 48));
        // Font heights may be stored as negative numbers; the size is the absolute value, so -12
        // and 12 both give 12.
        p->fontSize = height < 0 ? -static_cast<double>(height) : height;
        const double l = static_cast<int32_t>(Get32(a + 4)), t = static_cast<int32_t>(Get32(a + 8));
        const double r = static_cast<int32_t>(Get32(a + 12)), b = static_cast<int32_t>(Get32(a + 16));
        p->corners[0] = ANNPOINT{l, t};
        p->corners[1] = ANNPOINT{l, b};
        p->corners[2] = ANNPOINT{r, b};
        // The three corners double as the point list until an OiAnoDat block brings the real
        // points.
        auto *pts = static_cast<ANNPOINT *>(std::malloc(3 * sizeof(ANNPOINT)));
        if (!pts) return YX_ERR_NO_MEMORY;
        std::copy(p->corners, p->corners + 3, pts);
        std::free(p->points);
        p->points = pts;
        p->pointCount = 3;
        p->visible = Get32(a + 116) ? 1 : 0;
        p->lineWidth = Get32(a + 36);
        return 1;
    }

    // Both arrays are allocated before the old ones are freed, so a lack of memory leaves the
    // object as it was. Asking for at least one point keeps malloc from returning null for an
    // empty list, which would look like a failure.
    int SetPoints(AnnObject *p, std::vector<ANNPOINT> &&v) {
        auto *pts = static_cast<ANNPOINT *>(std::malloc(std::max<size_t>(v.size(), 1) * sizeof(ANNPOINT)));
        const uint32_t room = std::max<uint32_t>(static_cast<uint32_t>(v.size()), 5);
        auto *handles = static_cast<PixPoint *>(std::calloc(room, sizeof(PixPoint)));
        if (!pts || !handles) {
            std::free(pts);
            std::free(handles);
            return YX_ERR_NO_MEMORY;
        }
        std::copy(v.begin(), v.end(), pts);
        std::free(p->points);
        std::free(p->handlePoints);
        p->points = pts;
        p->pointCount = static_cast<uint32_t>(v.size());
        p->handlePoints = handles;
        p->handleCapacity = room;
        p->handleCount = 0;
        return 1;
    }

    // One block name with two meanings: for line kinds a point list, for stamps an orientation
    // code. The object's current kind decides, so the attributes have to be read first. For other
    // kinds the block is skipped.
    int AnoDat(Mark &m, uint32_t n) {
        AnnObject *p = m.p;
        const uint32_t k = p->kind;
        if (k == ANN_OBJECT_FREEHAND || k == ANN_OBJECT_LINE || k == ANN_OBJECT_POLYLINE ||
            k == ANN_OBJECT_FREEHANDHOTSPOT) {
            std::vector<uint8_t> d;
            if (n < 8) return YX_ERR_READ;
            int st = Bytes(d, n);
            if (st != 1) return st;
            const uint32_t most = Get32(d.data()), count = Get32(d.data() + 4);
            uint32_t held;
            // The block's size shows which of its two counts tells the truth: 24 bytes hold (24 -
            // 8) / 8 = 2 points, so one of them must be 2. The products are made in 64 bits, since
            // a huge count could wrap around and seem to fit.
            if (8ull * most + 8 == n)
                held = most;
            else if (8ull * count + 8 == n)
                held = count;
            else
                return YX_ERR_READ;
            const uint32_t use = std::min(count, held);
            std::vector<ANNPOINT> v(use);
            const double dx = static_cast<int>(p->corners[0].x), dy = static_cast<int>(p->corners[0].y);
            for (uint32_t i = 0; i < use; ++i)
                v[i] = ANNPOINT{static_cast<int32_t>(Get32(&d[8 + 8 * i])) + dx,
                                static_cast<int32_t>(Get32(&d[12 + 8 * i])) + dy};
            return SetPoints(p, std::move(v));
        }
        if (k == ANN_OBJECT_STAMP && n >= 4) {
            uint8_t b[4];
            int st = ReadExact(s, b, 4);
            if (st != 1) return st;
            uint32_t code = Get32(b);
            // Codes 1 to 4 are quarter turns, 5 to 8 the same with a flip; anything else counts as
            // 1. Code 6 sets flipPending, becomes 2 and turns the object by 90 degrees.
            if (code == 0 || code > 8) code = 1;
            if (code >= 5) {
                m.flipPending = true;
                code -= 4;
            }
            if (code >= 2) RotateObject(p, 90.0 * (code - 1));
            return Skip(n - 4);
        }
        return Skip(n);
    }

    // A file named inside the data is opened only through the caller's callback.
    int FileName(Mark &m, uint32_t n) {
        if (m.p->kind != ANN_OBJECT_STAMP) return Skip(n);
        std::vector<uint8_t> d;
        const uint32_t take = std::min(n, kMaxFileName);
        int st = Bytes(d, take);
        if (st == 1 && n > take) st = Skip(n - take);
        if (st != 1) return st;
        char name[kMaxFileName + 1] = {};
        std::memcpy(name, d.data(), take);
        name[take] = 0;
        // Without a callback, or when it answers anything but 1, the name is dropped and the mark
        // stays without that picture. This does not fail the read, and neither does a file that
        // cannot be loaded.
        if (!t_fileRef) return 1;
        char file[kMaxFileName + 1] = {};
        if (t_fileRef(name, file, sizeof file, t_fileRefUser) != 1) return 1;
        file[kMaxFileName] = 0;
        struct_YORL_Bitmap b{};
        if (Y_LoadBitmap(file, &b, 0, 1, nullptr, nullptr) == 1) {
            CopyBitmapInto(&m.p->bitmap, &b);
            Y_FreeBitmap(&b);
        }
        return 1;
    }

    // The block's header, colour table and rows must lie inside its n bytes.
    static bool DibFits(const std::vector<uint8_t> &d) {
        // The fields read below reach up to byte 35, so a shorter block is refused before the
        // first of them is touched.
        if (d.size() < 40) return false;
        const uint32_t header = Get32(d.data());
        if (header != 40 && header != 108 && header != 124) return false;
        if (header > d.size()) return false;
        const int32_t w = static_cast<int32_t>(Get32(&d[4])), h = static_cast<int32_t>(Get32(&d[8]));
        const uint32_t bits = d[14] | d[15] << 8, compression = Get32(&d[16]), used = Get32(&d[32]);
        if (w <= 0 || h == 0 || h == INT32_MIN) return false;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
        if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))) return false;
        uint64_t table = 0;
        // Up to 8 bits per pixel need a colour table of 4 bytes an entry. A used count of 0 means
        // the full table: 256 entries or 1024 bytes at 8 bits.
        if (bits <= 8) {
            if (used > (1u << bits)) return false;
            table = 4ull * (used ? used : 1u << bits);
        } else if (compression == 3 && header == 40) {
            table = 12;
        }
        // Rows are padded to 4 bytes: 10 pixels of 24 bits give (240 + 31) / 32 * 4 = 32 bytes. A
        // negative height marks rows stored from the top, so its absolute value counts. In 64 bits
        // even the largest width and height cannot overflow the product.
        const uint64_t stride = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4;
        const uint64_t rows = stride * static_cast<uint64_t>(h < 0 ? -static_cast<int64_t>(h) : h);
        return header + table + rows <= d.size();
    }

    // DibFits has to pass before the conversion, which gets a bare handle and reads the sizes from
    // the header itself. The handle is freed here only when the conversion fails.
    int Dib(Mark &m, uint32_t n) {
        std::vector<uint8_t> d;
        int st = Bytes(d, n);
        if (st != 1) return st;
        if (!DibFits(d)) return YX_ERR_READ;
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
        if (!h) return YX_ERR_NO_MEMORY;
        std::memcpy(GlobalLock(h), d.data(), n);
        GlobalUnlock(h);
        struct_YORL_Bitmap b{};
        st = Y_ChangeFromDIB(&b, h);
        if (st != 1) {
            GlobalFree(h);
            return st;
        }
        if (HasImage(m.p->bitmap)) Y_FreeBitmap(&m.p->bitmap);
        // The object takes over the bitmap, so b must not be freed after this. The old picture was
        // released just before, and the text is cleared; an OiAnText block that follows sets it
        // again.
        m.p->bitmap = b;
        FreeString(&m.p->text);
        return 1;
    }

    // Bytes 0 to 3 give the orientation in degrees and the text starts at 16. Its stored length is
    // not used: the text ends at the first zero byte or at the end of the block.
    int Text(Mark &m, uint32_t n) {
        if (n < 16) return YX_ERR_READ;
        std::vector<uint8_t> d;
        int st = Bytes(d, n);
        if (st != 1) return st;
        const auto orientation = static_cast<int32_t>(Get32(d.data()));
        std::string t(reinterpret_cast<const char *>(d.data()) + 16, n - 16);
        t = t.c_str(); // up to its terminating zero
        if (!SetString(&m.p->text, t.c_str())) return YX_ERR_NO_MEMORY;
        if (orientation != 0) RotateObject(m.p, orientation);
        return 1;
    }

    // The engine's own record of the object.
    int Private(Mark &m, uint32_t n, bool coded) {
        if (n > Remaining(s)) return YX_ERR_READ;
        // Every early exit goes through finish, which puts the stream at the end of the block. A
        // record that cannot be understood therefore costs its own content but not the marks after
        // it.
        const uint32_t start = s->position;
        auto finish = [&] { return s->seekProc(s, static_cast<int32_t>(start + n), 0) < 0 ? YX_ERR_SEEK : 1; };
        // the record is read from a copy of the block, so it cannot run past it
        std::vector<uint8_t> d;
        int st = Bytes(d, n);
        if (st != 1) return st;
        AnnStream inner;
        InitMemoryReader(&inner, d.data(), n);
        RecordReader r(&inner, coded);
        uint32_t kind = 0;
        // The kind is read ahead of the rest, because the object must be changed to it before
        // ReadObject fills the fields. A coded record begins with six bytes whose first two are
        // zero, then the kind; a plain one begins with the line BEGINOBJECT.
        if (coded) {
            uint8_t head[6];
            if (ReadExact(&inner, head, 6) != 1 || (head[0] | head[1] << 8) != 0) return finish();
            uint8_t k[4];
            if (ReadExact(&inner, k, 4) != 1) return finish();
            kind = Get32(k);
        } else {
            std::string line;
            if (r.Line(line) != 1 || line != "BEGINOBJECT") return finish();
            if (r.U32(&kind) != 1) return finish();
        }
        if (kind >= kKinds) return finish(); // a kind this engine does not have: the mark stays as it is
        AnnObject *p = m.p;
        if (!ChangeKind(p, kind)) return YX_ERR_NO_MEMORY;
        if (kind == ANN_OBJECT_CONTAINER) {
            p->lineStyle = ANN_LINE_NULL;
            p->lineWidth = 0;
        } else if (kind == ANN_OBJECT_REDACT) {
            p->lineStyle = ANN_LINE_NULL;
        } else if (kind == ANN_OBJECT_CROSSPRODUCT && p->pointCount == 6) {
            std::vector<ANNPOINT> v;
            for (int i : {0, 5, 1, 2, 3}) v.push_back(p->points[i]);
            if ((st = SetPoints(p, std::move(v))) != 1) return st;
        }
        const int32_t groupingBefore = p->grouping;
        // A marker value: if grouping is still -1 afterwards, the record did not mention it and
        // the former value comes back. Otherwise groupingSet keeps Read from overwriting it.
        p->grouping = -1;
        ReadObject(r, p); // a failure inside keeps what was read
        if (p->grouping == -1)
            p->grouping = groupingBefore;
        else
            m.groupingSet = true;
        m.parentNumber = p->fileId[1];
        return finish();
    }

    // Reads the header that Block writes, without its tag, and hands the data to the method for
    // that name. Names are compared exactly: YorlDat is the plain record, YorlDAT the coded one. A
    // method must leave the stream at the end of the block, or the next tag is read from the wrong
    // place.
    int NamedBlock(uint32_t recordType) {
        uint8_t head[16];
        int st = ReadExact(s, head, 16);
        if (st != 1) return YX_ERR_READ;
        char name[9] = {};
        std::memcpy(name, head + 4, 8);
        const uint32_t n = Get32(head + 12);
        if (n > Remaining(s)) return YX_ERR_READ;
        if (recordType == kGlobalBlock || !current) return Skip(n);
        Mark &m = *current;
        const std::string nm = name;
        if (nm == "OiIndex") {
            if (n >= 31) return YX_ERR_READ;
            std::vector<uint8_t> d;
            if ((st = Bytes(d, n)) != 1) return st;
            uint32_t v = 0;
            // Digits up to the first other byte form the number, so the writer's zero padding ends
            // it: "12" followed by eight zeros gives 12, and a block without digits gives 0.
            for (uint8_t c : d) {
                if (c < '0' || c > '9') break;
                v = v * 10 + (c - '0');
            }
            m.p->fileId[0] = v;
            return 1;
        }
        if (nm == "OiAnoDat") return AnoDat(m, n);
        if (nm == "OiFilNam") return FileName(m, n);
        if (nm == "OiDIB" || nm == "OiDib") return Dib(m, n);
        if (nm == "OiAnText") return Text(m, n);
        if (nm == "YorlDat") return Private(m, n, false);
        if (nm == "YorlDAT") return Private(m, n, true);
        return Skip(n);
    }

    // Closes the current mark. The flip waits until here because the orientation block comes
    // before OiDIB, when there is no picture to flip yet.
    void Finish() {
        if (!current) return;
        if (current->flipPending && Y_ReverseBitmap(&current->p->bitmap) == 1) current->flipPending = false;
        current = nullptr;
    }

    // Loops over the records until the data ends. Each new attribute record closes the mark before
    // it, and the last one is closed after the loop.
    int Read() {
        uint8_t header[8];
        if (ReadExact(s, header, 8) != 1) return YX_ERR_READ;
        for (;;) {
            // One to three bytes left over cannot hold a tag and count as the end of the data.
            if (Remaining(s) < 4) break;
            uint8_t t[4];
            if (ReadExact(s, t, 4) != 1) return YX_ERR_READ;
            const uint32_t type = Get32(t);
            int st;
            if (type == kMarkAttributes) {
                Finish();
                uint8_t sz[4];
                if (ReadExact(s, sz, 4) != 1 || Get32(sz) != kAttributeSize) return YX_ERR_READ;
                uint8_t a[kAttributeSize];
                if (ReadExact(s, a, kAttributeSize) != 1) return YX_ERR_READ;
                st = NewMark(a);
            } else if (type == kMarkBlock || type == kGlobalBlock) {
                st = NamedBlock(type);
            } else {
                return YX_ERR_READ;
            }
            if (st != 1) return st;
        }
        Finish();
        // Marks whose record brought no grouping get 0 for the first in the list and 1 for the
        // others.
        for (size_t i = 0; i < marks.size(); ++i)
            if (!marks[i].groupingSet) marks[i].p->grouping = i == 0 ? 0 : 1;
        return 1;
    }

    // Containers collect the runs of objects after them whose parent number
    // is theirs, the later containers first.
    AnnObject *Tree(uint32_t width, uint32_t height, int *status) {
        *status = 1;
        // From here on the local list owns the objects, and the destructor finds nothing left to
        // free.
        std::vector<Mark> list = std::move(marks);
        marks.clear();
        // Going backwards closes inner containers before outer ones. Take container 0, container 1
        // with parent 0, and objects with parents 1 and 0: container 1 takes the first object and
        // the list shrinks to three, then container 0 takes container 1 and the last object, and
        // one tree remains.
        for (size_t i = list.size(); i-- > 0;) {
            AnnObject *c = list[i].p;
            if (!IsContainer(c)) continue;
            size_t j = i + 1;
            while (j < list.size() && list[j].parentNumber == c->fileId[0]) ++j;
            for (size_t k = i + 1; k < j; ++k) AppendChild(c, list[k].p);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i + 1), list.begin() + static_cast<std::ptrdiff_t>(j));
        }
        if (list.empty()) return nullptr;
        // A single container is the root already. Anything else, even one plain object, is put
        // under a new container as large as the image, where a side of 0 or above 32000 counts as
        // 32000.
        if (list.size() == 1 && IsContainer(list[0].p)) return list[0].p;
        AnnObject *root = NewObject(ANN_OBJECT_CONTAINER);
        if (!root) {
            for (Mark &m : list) FreeObject(m.p);
            *status = YX_ERR_NO_MEMORY;
            return nullptr;
        }
        const double w = width < 1 || width > 32000 ? 32000 : width;
        const double h = height < 1 || height > 32000 ? 32000 : height;
        root->visible = 1;
        root->corners[0] = ANNPOINT{0, 0};
        root->corners[1] = ANNPOINT{w - 1, 0};
        root->corners[2] = ANNPOINT{w - 1, h - 1};
        for (Mark &m : list) AppendChild(root, m.p);
        return root;
    }
};

} // namespace

// The object's siblings are left out. The header is written before it is known whether a mark
// follows, so a result of 2 leaves those 8 bytes in the stream.
int AnnWriteWang(AnnStream *s, AnnObject *p, bool selectedOnly, bool wangOnly, bool checkMenu, int menuItem) {
    std::string header;
    Put32(header, 0);
    Put32(header, 1);
    int st = WriteAll(s, header.data(), 8);
    if (st != 1) return st;
    WangWriter w{s, wangOnly, checkMenu, menuItem};
    if ((st = w.Walk(p, false, selectedOnly)) != 1) return st;
    return w.wrote ? 1 : 2;
}

// The caller owns the tree it gets. On failure root is left unchanged, and the objects read so far
// are freed with the reader.
int AnnReadWang(AnnStream *s, AnnObject **root, uint32_t imageWidth, uint32_t imageHeight) {
    WangReader r{s, {}};
    int st = r.Read();
    if (st != 1) return st;
    AnnObject *tree = r.Tree(imageWidth, imageHeight, &st);
    if (st != 1) return st;
    *root = tree;
    return 1;
}

} // namespace yx::ann

// Sets callback and user pointer for the calling thread and returns the former callback, without
// its user pointer. Null makes later reads ignore file names.
YX_API ANNFILEREFCALLBACK Y_AnnSetFileRefCallback(ANNFILEREFCALLBACK pfnCallback, void *pUserData) try {
    const ANNFILEREFCALLBACK old = yx::ann::t_fileRef;
    yx::ann::t_fileRef = pfnCallback;
    yx::ann::t_fileRefUser = pUserData;
    return old;
} YX_CATCH(0)
