// The native annotation format: object records, the tree records around
// them, the writer's order and the reader's rules.
#include "native.h"

#include "bytedata.h"
#include "properties.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace yx::ann {
namespace {

// The values are the 16-bit ids stored in a coded record's head and also the index into kKeywords,
// kLines and kFields. Renumbering or inserting in the middle changes what stored files mean; a new
// token goes in before kTokenCount, with a keyword at the same index.
enum Token : uint16_t {
    kBeginObject = 0, kFather = 1, kVisible = 2, kTag = 3, kScalarX = 4, kScalarY = 5, kOffsetX = 6,
    kOffsetY = 7, kHyperlink = 8, kForeColor = 9, kBackColor = 10, kFontSize = 11, kFontBold = 12,
    kFontItalic = 13, kFontStrike = 14, kFontUnderline = 15, kLineWidth = 16, kLineStyle = 17,
    kFillPattern = 18, kTransparent = 19, kTransparentColor = 20, kFillMode = 21, kRop2 = 22,
    kPolyFillMode = 23, kBitmap = 24, kUnit = 25, kPrecision = 26, kGaugeLen = 27, kHandles = 28, kAngle = 29,
    kShowName = 30, kShowRuler = 31, kShowFlags = 32, kMetaBitmap = 33, kSecondaryBitmap = 34,
    kMenuState = 35, kPoints = 36, kEndObject = 37, kBlockBegin = 38, kBlockEnd = 39, kEnd = 40, kLock = 41,
    kUser = 42, kHyperlinkText = 43, kFontName = 44, kText = 45, kAbbrev = 46, kAngleAbbrev = 47, kName = 48,
    kGrouping = 49, kTokenCount = 50
};

// Indexed by Token, so the order here must follow the enum exactly. MatchKeyword compares bytes,
// case included, and its table has room for keywords of 1 to 31 characters.
constexpr const char *kKeywords[kTokenCount] = {
    "BEGINOBJECT", "FATHER", "VISIBLE", "TAG", "SCALARX", "SCALARY", "OFFSETX", "OFFSETY", "HYPERLINK",
    "FORECOLOR", "BACKCOLOR", "FONTSIZE", "FONTBOLD", "FONTITALIC", "FONTSTRIKETHROUGH", "FONTUNDERLINE",
    "LINEWIDTH", "LINESTYLE", "FILLPATTERN", "TRANSPARENT", "TRANSPARENTCOLOR", "FILLMODE", "ROP2",
    "POLYFILLMODE", "BITMAP", "UNIT", "PRECISION", "GAUGELEN", "HANDLES", "ANGLE", "SHOWNAME", "SHOWRULER",
    "SHOWFLAGS", "METABITMAP", "SECONDARYBITMAP", "MENUSTATE", "POINTS", "ENDOBJECT", "BLOCKBEGIN", "BLOCKEND",
    "YxANNEND", "LOCK", "USER", "HYPERLINKTEXT", "FONTNAME", "TEXT", "ABBREV", "ANGLE_ABBREV", "NAME", "GROUPING"};

// The keywords as the lines the text form writes.
constexpr std::array<KeywordText, kTokenCount> kLines = [] {
    std::array<KeywordText, kTokenCount> t{};
    for (int k = 0; k < kTokenCount; ++k) t[k] = MakeKeywordText(kKeywords[k]);
    return t;
}();

// One bit per object kind, so that a set of kinds fits a 32-bit word and k must stay below 32.
constexpr uint32_t K(uint32_t k) { return 1u << k; }
// WriteObjectRecords asks these sets which optional records a kind gets. Kinds 16 and 20 are in
// both the measure and the angle set, so they get the records of both.
constexpr uint32_t kMeasureKinds = K(16) | K(17) | K(18) | K(20);
constexpr uint32_t kHandleKinds = K(5) | K(10) | K(11) | K(16) | K(23);
constexpr uint32_t kAngleKinds = K(16) | K(20);

// The bound is tested before the shift, so a kind at or above kKinds belongs to no set and is not
// used as a shift count.
bool In(uint32_t set, uint32_t kind) { return kind < kKinds && (set >> kind) & 1u; }

bool HasImage(const struct_YORL_Bitmap &b) { return b.uFlags & 1; }

// menuState holds two runs of kMenuBytes each. The second run decides here: when it is all zero,
// the object gets no menu record, whatever the first run holds.
bool AnyMenuMask(const AnnObject *p) {
    if (!p->menuState) return false;
    for (int i = 0; i < kMenuBytes; ++i)
        if (p->menuState[kMenuBytes + i]) return true;
    return false;
}

// ---- writing ---------------------------------------------------------------

struct TreeWriter {
    RecordWriter &w;
    bool checkMenu;
    // Read only when checkMenu is set.
    int menuItem;

    int Tree(AnnObject *p, bool selectedOnly);
    // With siblings false the walk covers first alone (and what lies below it), which keeps the
    // neighbours of the starting object out of the output.
    int Walk(AnnObject *p, bool siblings, bool selectedOnly);
};

// A container below the root is written only when something below it
// qualifies: an object that is not a container (and is selected, when
// only selected objects are written).
bool Qualifies(const AnnObject *c, bool selectedOnly) {
    // A container does not count by itself, even a selected one; the search goes on into it. A
    // container that holds just an empty container therefore gives false.
    for (const AnnObject *k = c->firstChild; k; k = k->nextSibling) {
        if (!IsContainer(k) && (!selectedOnly || k->selected)) return true;
        if (Qualifies(k, selectedOnly)) return true;
    }
    return false;
}

// The next record's lines and this one's points are asked for while this
// record is written: a save of a large tree otherwise waits on a cache miss
// for nearly every record it reads.
void Prefetch(const AnnObject *p) {
    if (const AnnObject *next = p->nextSibling) {
        const char *c = reinterpret_cast<const char *>(next);
        // Steps of 64 bytes touch each cache line of the record on common processors. A prefetch
        // is a hint and does not change what is read.
        for (size_t at = 0; at < sizeof(AnnObject); at += 64) __builtin_prefetch(c + at);
    }
    if (p->points) __builtin_prefetch(p->points);
}

int TreeWriter::Walk(AnnObject *first, bool siblings, bool selectedOnly) {
    for (AnnObject *p = first; p; p = siblings ? p->nextSibling : nullptr) {
        if (siblings) Prefetch(p);
        const bool container = IsContainer(p);
        if (!container) {
            // Both filters pass over plain objects; containers are judged by Qualifies below. For
            // a lone starting object, continue ends the loop and the walk still returns 1.
            if (selectedOnly && !p->selected) continue;
            if (checkMenu && !MenuItemEnabled(p, menuItem)) continue;
        }
        // The parent test exempts a container without a parent, so a root is written even when
        // nothing below it qualifies. Qualifies knows nothing of the menu test, so a container
        // whose objects all fail that test is still written, with an empty block.
        if (container && p->parent && !Qualifies(p, selectedOnly)) continue;
        int st = WriteObject(w, p, false);
        if (st != 1) return st;
        // The block must come directly after its container's record, because ReadLevel hangs a
        // block on the object it read last.
        if (container && p->firstChild) {
            if ((st = w.Begin(kBlockBegin, kLines[kBlockBegin], 0)) != 1) return st;
            // A selected container brings all it holds: selectedOnly becomes false for the walk
            // below it. Below an unselected one the filter stays on.
            if ((st = Walk(p->firstChild, true, selectedOnly && !p->selected)) != 1) return st;
            if ((st = w.Begin(kBlockEnd, kLines[kBlockEnd], 0)) != 1) return st;
        }
    }
    return 1;
}

int TreeWriter::Tree(AnnObject *p, bool selectedOnly) {
    // The opening line is text in both forms. ReadLevel has no token for it, so it must have been
    // consumed before ReadTree is called.
    int st = w.coded() ? w.Line("YxANNBEGINCODED") : w.Line("YxANNBEGIN");
    if (st != 1) return st;
    // ReadLevel refuses a tree whose first top-level object is not a container. A single object
    // with a parent is therefore written inside its parent's record and a block of its own,
    // without its siblings.
    const bool wrapped = !IsContainer(p) && p->parent;
    if (wrapped) {
        if ((st = WriteObject(w, p->parent, false)) != 1) return st;
        if ((st = w.Begin(kBlockBegin, kLines[kBlockBegin], 0)) != 1) return st;
    }
    if ((st = Walk(p, false, selectedOnly)) != 1) return st;
    if (wrapped && (st = w.Begin(kBlockEnd, kLines[kBlockEnd], 0)) != 1) return st;
    return w.Begin(kEnd, kLines[kEnd], 0);
}

// ---- reading ---------------------------------------------------------------

// n bytes equal, eight at a time (keywords are short; a call to memcmp
// cost more than the comparison)
bool Same(const char *a, const char *b, uint32_t n) {
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        // The copies into x and y allow lines at any alignment. For the 9 characters of HYPERLINK
        // this loop compares one group of eight and the loop below the last character.
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

int MatchKeyword(const char *line, uint32_t n) {
    // the keywords of each length with their first and last characters
    struct Entry {
        uint8_t token;
        char first, last;
    };
    struct Table {
        Entry e[kTokenCount];
        // The entries for length n lie from start[n] up to start[n + 1]. The 33rd element closes
        // the range for length 31.
        uint8_t start[33];
    };
    // Built once, on the first call. Entries are grouped by length and keep token order within a
    // length.
    static const Table table = [] {
        Table t{};
        int at = 0;
        for (uint32_t len = 0; len < 32; ++len) {
            t.start[len] = static_cast<uint8_t>(at);
            for (int k = 0; k < kTokenCount; ++k)
                if (std::strlen(kKeywords[k]) == len)
                    t.e[at++] = Entry{static_cast<uint8_t>(k), kKeywords[k][0], kKeywords[k][len - 1]};
        }
        t.start[32] = static_cast<uint8_t>(at);
        return t;
    }();
    // Keeps n + 1 within start, and leaves the empty line, which has no first or last character,
    // without a token.
    if (n == 0 || n >= 32) return -1;
    for (int i = table.start[n]; i < table.start[n + 1]; ++i) {
        const Entry &e = table.e[i];
        // Length, first and last character rule out most candidates before the full comparison. A
        // line "TEXT" is set against the six keywords of four letters (ROP2, UNIT, LOCK, USER,
        // TEXT, NAME), and TEXT alone has T at both ends.
        if (e.first == line[0] && e.last == line[n - 1] && Same(line, kKeywords[e.token], n)) return e.token;
    }
    return -1;
}

// The next record's token (text: its keyword line) and length (coded).
int ReadHead(RecordReader &r, int *token, uint32_t *length) {
    *length = 0;
    // A coded head is 6 bytes, low byte first: 2 of token, then 4 of length. The bytes 03 00 04 00
    // 00 00 give token 3 (kTag) and length 4.
    if (r.coded()) {
        // the head in place where the stream allows: copying it out first
        // and reading it back in other sizes stalled every record
        uint8_t copy[6];
        const uint8_t *head = TakeInPlace(r.stream(), 6);
        // Without an in-place view the same six bytes are read into copy, and the decoding below
        // does not care which of the two it gets.
        if (!head) {
            if (ReadExact(r.stream(), copy, 6) != 1) return YX_ERR_READ;
            head = copy;
        }
        *token = head[0] | head[1] << 8;
        *length = head[2] | static_cast<uint32_t>(head[3]) << 8 | static_cast<uint32_t>(head[4]) << 16 |
                  static_cast<uint32_t>(head[5]) << 24;
        return 1;
    }
    const char *line = nullptr;
    uint32_t n = 0;
    // The text form has no lengths, so length stays 0 there. An empty or unmatched line still
    // returns 1, with token -1, and the caller decides whether that is an error.
    const int st = r.LineView(&line, &n);
    if (st != 1) return st;
    *token = n ? MatchKeyword(line, n) : -1;
    return 1;
}

// The coded length each fixed-size record must carry.
int FixedLength(int token) {
    // A coded record whose length differs is refused before its value is read, which keeps the
    // stream at a record boundary.
    switch (token) {
    case kFather: case kTag: case kForeColor: case kBackColor: case kLineStyle: case kFillPattern:
    case kTransparentColor: case kFillMode: case kRop2: case kPolyFillMode: case kUnit: case kPrecision:
    case kShowFlags:
        return 4;
    case kVisible: case kFontBold: case kFontItalic: case kFontStrike: case kFontUnderline: case kTransparent:
    case kShowName: case kShowRuler: case kGrouping:
        return 1;
    case kScalarX: case kScalarY: case kOffsetX: case kOffsetY: case kFontSize: case kLineWidth: case kGaugeLen:
        return 8;
    // Three 32-bit values: type, message and parameter.
    case kHyperlink: return 12;
    // One byte of flag and a 32-bit gap.
    case kHandles: return 5;
    // One byte of flag, two 32-bit values and a double: 1 + 4 + 4 + 8.
    case kAngle: return 17;
    case kEndObject: return 0;
    // Strings, images, points and menu state vary in length; they get the length passed on and no
    // check here.
    default: return -1;
    }
}

// Records of one plain value (a number, a colour, a flag) by token: where
// the value goes in the record and its coded size (0: not such a record).
struct Field {
    // Offsets are narrowed to 16 bits, so the fields listed in kFields must lie in the first 64 KB
    // of AnnObject.
    uint16_t offset;
    uint8_t size; // 1: a flag kept as a 32-bit 0 or 1; 4: 32 bits; 8: a double
};
// Tokens not set here keep size 0, which sends them to the general path. kShowRuler and kGrouping
// are left out on purpose, although they carry one flag: the first is converted into showFlags and
// the second must also set groupingSet. The entries must name the same fields as the cases in
// Record.
constexpr std::array<Field, kTokenCount> kFields = [] {
    std::array<Field, kTokenCount> t{};
    auto flag = [&](int token, size_t offset) { t[token] = Field{static_cast<uint16_t>(offset), 1}; };
    auto u32 = [&](int token, size_t offset) { t[token] = Field{static_cast<uint16_t>(offset), 4}; };
    auto dbl = [&](int token, size_t offset) { t[token] = Field{static_cast<uint16_t>(offset), 8}; };
    // The added four bytes select fileId[1], the element that Record fills for the same token.
    u32(kFather, offsetof(AnnObject, fileId) + sizeof(uint32_t));
    flag(kVisible, offsetof(AnnObject, visible));
    u32(kTag, offsetof(AnnObject, tag));
    dbl(kScalarX, offsetof(AnnObject, scalarX));
    dbl(kScalarY, offsetof(AnnObject, scalarY));
    dbl(kOffsetX, offsetof(AnnObject, offsetX));
    dbl(kOffsetY, offsetof(AnnObject, offsetY));
    u32(kForeColor, offsetof(AnnObject, foreColor));
    u32(kBackColor, offsetof(AnnObject, backColor));
    dbl(kFontSize, offsetof(AnnObject, fontSize));
    flag(kFontBold, offsetof(AnnObject, fontBold));
    flag(kFontItalic, offsetof(AnnObject, fontItalic));
    flag(kFontStrike, offsetof(AnnObject, fontStrikeThrough));
    flag(kFontUnderline, offsetof(AnnObject, fontUnderline));
    dbl(kLineWidth, offsetof(AnnObject, lineWidth));
    u32(kLineStyle, offsetof(AnnObject, lineStyle));
    u32(kFillPattern, offsetof(AnnObject, fillPattern));
    flag(kTransparent, offsetof(AnnObject, transparent));
    u32(kTransparentColor, offsetof(AnnObject, transparentColor));
    u32(kFillMode, offsetof(AnnObject, fillMode));
    u32(kRop2, offsetof(AnnObject, rop2));
    u32(kPolyFillMode, offsetof(AnnObject, polyFillMode));
    u32(kUnit, offsetof(AnnObject, unit));
    u32(kPrecision, offsetof(AnnObject, unitPrecision));
    dbl(kGaugeLen, offsetof(AnnObject, gaugeLength));
    flag(kShowName, offsetof(AnnObject, showName));
    u32(kShowFlags, offsetof(AnnObject, showFlags));
    return t;
}();
// the fields' types, as the table writes them
static_assert(sizeof(AnnObject::fileId[1]) == 4 && sizeof(AnnObject::visible) == 4 && sizeof(AnnObject::tag) == 4 &&
              sizeof(AnnObject::scalarX) == 8 && sizeof(AnnObject::foreColor) == 4 &&
              sizeof(AnnObject::backColor) == 4 && sizeof(AnnObject::fontSize) == 8 &&
              sizeof(AnnObject::fontStrikeThrough) == 4 && sizeof(AnnObject::lineWidth) == 8 &&
              sizeof(AnnObject::lineStyle) == 4 && sizeof(AnnObject::fillPattern) == 4 &&
              sizeof(AnnObject::transparent) == 4 && sizeof(AnnObject::transparentColor) == 4 &&
              sizeof(AnnObject::fillMode) == 4 && sizeof(AnnObject::rop2) == 4 &&
              sizeof(AnnObject::polyFillMode) == 4 && sizeof(AnnObject::unit) == 4 &&
              sizeof(AnnObject::unitPrecision) == 4 && sizeof(AnnObject::gaugeLength) == 8 &&
              sizeof(AnnObject::showName) == 4 && sizeof(AnnObject::showFlags) == 4);
static_assert(std::endian::native == std::endian::little, "coded values are copied as they lie");
// Lets Points copy 16 * n bytes straight into an ANNPOINT array.
static_assert(sizeof(ANNPOINT) == 16 && offsetof(ANNPOINT, y) == 8, "points are copied as they lie");

struct ObjectReader {
    RecordReader &r;
    AnnObject *p;
    // Tells ReadLevel whether the file gave a grouping value; if not, ReadLevel sets one from the
    // object's level.
    bool groupingSet = false;

    // The plain records that follow in a coded memory stream, read where
    // they lie with a cursor of its own (the stream's position, a 32-bit
    // field, could be any of the record's 32-bit fields to the compiler,
    // which then reloaded it after every value). Anything else, a length
    // that is not the token's or too few bytes stops it and is left to the
    // general path, which answers it as before.
    void PlainInPlace() {
        AnnStream *s = r.stream();
        // The position test also keeps end - q from going negative.
        if (s->isFile || !s->buffer || s->position > s->validSize) return;
        const uint8_t *q = s->buffer + s->position;
        const uint8_t *const end = s->buffer + s->validSize;
        char *const base = reinterpret_cast<char *>(p);
        // 14 is the 6-byte head plus the largest plain value, a double. One test per round thus
        // covers any record in the table; a shorter record close to the end of the buffer is left
        // to the general path.
        while (end - q >= 14) {
            const uint32_t token = q[0] | static_cast<uint32_t>(q[1]) << 8;
            if (token >= kTokenCount) break;
            const Field f = kFields[token];
            // kEndObject has size 0 too, so the loop cannot run past the end of this object into
            // the next.
            if (f.size == 0) break;
            uint32_t length;
            std::memcpy(&length, q + 2, 4);
            // The length must match the table before anything is stored. A kTag record with length
            // 8 stops here with its head unread, and Read then refuses it through FixedLength.
            if (length != (f.size == 1 ? 1u : f.size)) break;
            if (f.size == 1) {
                // Any nonzero byte becomes 1, as the field is a 32-bit flag.
                const int32_t v = q[6] ? 1 : 0;
                std::memcpy(base + f.offset, &v, 4);
            } else if (f.size == 4) {
                std::memcpy(base + f.offset, q + 6, 4);
            } else {
                std::memcpy(base + f.offset, q + 6, 8);
            }
            q += 6 + length;
        }
        // Stored once, after the loop. q stands at the head of the first record not taken, so
        // ReadHead sees that record whole.
        s->position = static_cast<uint32_t>(q - s->buffer);
    }

    // These three let Record name a field by reference and return the reader's status directly.
    int U32(uint32_t &f) { return r.U32(&f); }
    int Bool(int32_t &f) { return r.Bool(&f); }
    int Double(double &f) { return r.Double(&f); }

    int Points(uint32_t length) {
        uint32_t n = 0;
        int st = r.U32(&n);
        if (st != 1) return st;
        // The count must agree with the data before memory is asked for. The sums are done in 64
        // bits so that a huge n cannot wrap: 3 points need a coded length of 4 + 48 = 52. The text
        // form has no length, so 4 bytes per point serve as a lower bound against what is left in
        // the stream.
        if (r.coded() ? length != 4ull + 16ull * n : 4ull * n > Remaining(r.stream())) return YX_ERR_READ;
        // A length that matches its count can still promise more than the stream holds.
        if (r.coded() && 16ull * n > Remaining(r.stream())) return YX_ERR_READ;
        ANNPOINT *pts = nullptr;
        if (n) {
            pts = static_cast<ANNPOINT *>(std::malloc(static_cast<size_t>(n) * sizeof(ANNPOINT)));
            if (!pts) return YX_ERR_NO_MEMORY;
            // coded points in memory are the doubles as they lie
            const uint8_t *in = r.coded() ? TakeInPlace(r.stream(), 16 * n) : nullptr;
            if (in) std::memcpy(static_cast<void *>(pts), in, 16 * static_cast<size_t>(n));
            // Runs when there was no in-place view, for text or for a stream that cannot give one.
            // It stops at the first value that fails.
            for (uint32_t i = 0; !in && i < n && st == 1; ++i)
                if ((st = r.Double(&pts[i].x)) == 1) st = r.Double(&pts[i].y);
            // The object has not been touched yet, so it keeps its earlier points.
            if (st != 1) {
                std::free(pts);
                return st;
            }
        }
        // At least four handles are kept even for fewer points: 2 points give room for 4, 9 points
        // room for 9.
        const uint32_t room = n > 4 ? n : 4;
        // the handle array of the defaults is kept when it is large enough:
        // freeing small blocks between the records' allocations made the
        // allocator merge its free lists over and over
        if (p->handleCapacity < room) {
            // The new array is obtained before the old one is freed, so running out of memory
            // leaves the object's arrays as they were.
            auto *handles = static_cast<PixPoint *>(std::calloc(room, sizeof(PixPoint)));
            if (!handles) {
                std::free(pts);
                return YX_ERR_NO_MEMORY;
            }
            std::free(p->handlePoints);
            p->handlePoints = handles;
            p->handleCapacity = room;
        }
        // The object owns pts from here on. A second points record replaces the first, and a count
        // of 0 leaves a null array.
        std::free(p->points);
        p->points = pts;
        p->pointCount = n;
        // Handles that belonged to the former points no longer count, though their array stays
        // allocated.
        p->handleCount = 0;
        return 1;
    }

    int MenuState(uint32_t length) {
        uint32_t bits = 0;
        int st = r.U32(&bits);
        if (st != 1) return st;
        // The bit count is rounded up to whole bytes, in 64 bits because adding 7 could wrap a
        // 32-bit count. 9 bits give a run of 2 bytes and a coded length of 4 + 2 * 2 = 8.
        const uint64_t run = (static_cast<uint64_t>(bits) + 7) / 8;
        if (r.coded() ? length != 4 + 2 * run : 2 * run > Remaining(r.stream())) return YX_ERR_READ;
        // Bounds the buffer allocated next by what the stream can still supply.
        if (2 * run > Remaining(r.stream())) return YX_ERR_READ;
        std::string buf(static_cast<size_t>(run), '\0');
        // One zeroed allocation holds both runs, side by side. It is made when the object has none
        // and reused otherwise.
        if (!p->menuState && !(p->menuState = static_cast<uint8_t *>(std::calloc(2, kMenuBytes))))
            return YX_ERR_NO_MEMORY;
        // The two runs come in the order the writer puts them: the first half of menuState, then
        // the second.
        for (uint8_t *field : {p->menuState, p->menuState + kMenuBytes}) {
            // The whole run is read even when it is longer than kMenuBytes, so that the stream
            // stays in step; the surplus is dropped at the copy. After a shorter run the rest of
            // the field is zero.
            if ((st = r.Run(reinterpret_cast<uint8_t *>(buf.data()), static_cast<uint32_t>(run))) != 1) return st;
            std::memset(field, 0, kMenuBytes);
            std::memcpy(field, buf.data(), run < kMenuBytes ? static_cast<size_t>(run) : kMenuBytes);
        }
        return 1;
    }

    int Record(int token, uint32_t length);
    int Read();
};

int ObjectReader::Record(int token, uint32_t length) {
    // Reached for text, for streams that are not read in place, and for records PlainInPlace
    // leaves alone. A plain token must therefore end in the same field here as through kFields.
    switch (token) {
    case kFather: return U32(p->fileId[1]);
    case kVisible: return Bool(p->visible);
    case kTag: return U32(p->tag);
    case kScalarX: return Double(p->scalarX);
    case kScalarY: return Double(p->scalarY);
    case kOffsetX: return Double(p->offsetX);
    case kOffsetY: return Double(p->offsetY);
    case kLock: {
        // The last argument marks the string as scrambled, matching what the writer passes for
        // kLock and kUser.
        const int st = r.String(length, &p->lockKey, true);
        // the image of a locked redaction read before its key is unscrambled now
        if (st == 1 && p->kind == ANN_OBJECT_REDACT && p->lockKey && HasImage(p->bitmap)) {
            const int lock = Y_LockBitmap(&p->bitmap);
            // One buffer of nBytesPerLine serves all rows; each row is fetched, unscrambled in
            // place and put back before the next.
            std::string row(static_cast<size_t>(p->bitmap.nBytesPerLine), '\0');
            auto *b = reinterpret_cast<uint8_t *>(row.data());
            for (int y = 0; y < p->bitmap.nHeight; ++y) {
                Y_GetBitmapRow(&p->bitmap, b, y, static_cast<uint32_t>(row.size()));
                Unscramble(b, static_cast<uint32_t>(row.size()));
                Y_PutBitmapRow(&p->bitmap, b, y, static_cast<uint32_t>(row.size()));
            }
            Y_UnlockBitmap(&p->bitmap, lock);
        }
        return st;
    }
    case kUser: return r.String(length, &p->userName, true);
    case kHyperlink: {
        // The order is the writer's, and the first value that fails ends the record.
        int st = U32(p->hyperlinkType);
        if (st == 1) st = U32(p->hyperlinkMessage);
        if (st == 1) st = U32(p->hyperlinkParam);
        return st;
    }
    case kHyperlinkText: return r.String(length, &p->hyperlinkText, false);
    case kForeColor: return U32(p->foreColor);
    case kBackColor: return U32(p->backColor);
    case kFontSize: return Double(p->fontSize);
    case kFontBold: return Bool(p->fontBold);
    case kFontItalic: return Bool(p->fontItalic);
    case kFontStrike: return Bool(p->fontStrikeThrough);
    case kFontUnderline: return Bool(p->fontUnderline);
    case kFontName: return r.String(length, &p->fontName, false);
    case kLineWidth: return Double(p->lineWidth);
    case kLineStyle: return U32(p->lineStyle);
    case kFillPattern: return U32(p->fillPattern);
    case kTransparent: return Bool(p->transparent);
    case kTransparentColor: return U32(p->transparentColor);
    case kFillMode: return U32(p->fillMode);
    case kRop2: return U32(p->rop2);
    case kPolyFillMode: return U32(p->polyFillMode);
    case kText: return r.String(length, &p->text, false);
    case kBitmap:
        // The image is unscrambled while it is read if a nonempty key is already known. The writer
        // scrambles under the same condition and puts kLock ahead of kBitmap, so its own files
        // take this way.
        return r.Bitmap(length, &p->bitmap, p->kind == ANN_OBJECT_REDACT && p->lockKey && *p->lockKey);
    case kUnit: return U32(p->unit);
    case kAbbrev: return r.String(length, &p->unitAbbrev, false);
    case kPrecision: return U32(p->unitPrecision);
    case kGaugeLen: return Double(p->gaugeLength);
    case kHandles: {
        const int st = Bool(p->showNodes);
        return st == 1 ? U32(p->nodeGap) : st;
    }
    case kAngle: {
        int st = Bool(p->acute);
        if (st == 1) st = U32(p->angleUnit);
        if (st == 1) st = U32(p->anglePrecision);
        if (st == 1) st = Double(p->arcRadius);
        return st;
    }
    case kAngleAbbrev: return r.String(length, &p->angleAbbrev, false);
    case kName: return r.String(length, &p->name, false);
    case kShowName: return Bool(p->showName);
    // This flag is kept as showFlags, 3 for on and 0 for off. The writer puts out kShowFlags
    // instead; if an object has both records, the later one wins.
    case kShowRuler: {
        int32_t v = 0;
        const int st = Bool(v);
        if (st == 1) p->showFlags = v ? 3 : 0;
        return st;
    }
    case kShowFlags: return U32(p->showFlags);
    case kMetaBitmap: return r.Metafile(length, &p->metafile);
    case kSecondaryBitmap: {
        if (p->kind == ANN_OBJECT_PUSHPIN) return r.Bitmap(length, p->kindData.secondaryBitmap, false);
        // only a pushpin has room for it: read it and let it go
        struct_YORL_Bitmap scratch{};
        // The record must be consumed even though nothing is kept: the text form has no length by
        // which to step over it.
        const int st = r.Bitmap(length, &scratch, false);
        // Tested whatever the status is, so an image flagged as present is released after a failed
        // read as well.
        if (scratch.uFlags & 1) Y_FreeBitmap(&scratch);
        return st;
    }
    case kMenuState: return MenuState(length);
    case kGrouping: {
        // Without this mark ReadLevel would overwrite the value just read.
        groupingSet = true;
        return Bool(p->grouping);
    }
    case kPoints: return Points(length);
    // Read handles kEndObject and filters out the tree's own tokens, so this catches a token that
    // was added to the enum without a case here.
    default: return YX_ERR_READ;
    }
}

int ObjectReader::Read() {
    for (;;) {
        // Each round takes as many plain records as possible at once, then one record the general
        // way. After a string or an image the fast path gets another chance.
        if (r.coded()) PlainInPlace();
        int token = -1;
        uint32_t length = 0;
        int st = ReadHead(r, &token, &length);
        // An object must be closed by kEndObject, so a stream that ends before it is an error like
        // any other failed head.
        if (st != 1) return YX_ERR_READ;
        // The tokens that structure the tree have no meaning between an object's records and are
        // treated as unknown here.
        const bool known = token >= 0 && token < kTokenCount && token != kBeginObject && token != kBlockBegin &&
                           token != kBlockEnd && token != kEnd;
        // A coded record states its length and can be skipped by it. An unknown text line gives no
        // hint where its values end, so reading stops.
        if (!known) {
            if (!r.coded()) return YX_ERR_READ;
            if (r.stream()->seekProc(r.stream(), static_cast<int32_t>(length), 1) < 0 || length > 0x7FFFFFFF)
                return YX_ERR_SEEK;
            continue;
        }
        if (r.coded()) {
            // After this a fixed-size record is known to hold exactly the bytes that Record will
            // take from it.
            const int fixed = FixedLength(token);
            if (fixed >= 0 && length != static_cast<uint32_t>(fixed)) return YX_ERR_READ;
        }
        if (token == kEndObject) break;
        if ((st = Record(token, length)) != 1) return st;
    }
    // the points read become the defining data of the shape
    if (p->kind == ANN_OBJECT_POINTER) {
        // A pointer is defined by its two ends; with any other count pointerEnds stays as it was.
        if (p->pointCount == 2) {
            p->pointerEnds[0] = p->points[0];
            p->pointerEnds[1] = p->points[1];
        }
    } else {
        // These shapes are defined by the point list itself. Other kinds are written with three
        // corners, so exactly three points are copied back into corners, and with another count
        // corners stays unchanged.
        const bool keeps = p->kind == ANN_OBJECT_FREEHAND || p->kind == ANN_OBJECT_LINE ||
                           p->kind == ANN_OBJECT_POLYGON || p->kind == ANN_OBJECT_POLYLINE ||
                           p->kind == ANN_OBJECT_FREEHANDHOTSPOT;
        if (!keeps && p->pointCount == 3)
            for (int i = 0; i < 3; ++i) p->corners[i] = p->points[i];
    }
    return 1;
}

void FreeList(AnnObject *first) {
    while (first) {
        // The link is read before the object that holds it is freed.
        AnnObject *next = first->nextSibling;
        FreeObject(first);
        first = next;
    }
}

// Each object's geometry is brought up to date as soon as it is read, while
// its record is still in the cache (its parent's is done by then).
int ReadLevel(RecordReader &r, RecordBatch &records, int level, AnnObject *parent, AnnObject **out,
              AnnObject **last) {
    // first and prev are the two ends of this level's list. They reach out and last on success
    // alone.
    AnnObject *first = nullptr, *prev = nullptr;
    // Frees the siblings linked so far at this level. An outer level does the same for its own
    // when the error reaches it.
    auto fail = [&](int st) {
        FreeList(first);
        return st;
    };
    for (;;) {
        int token = -1;
        uint32_t length = 0;
        if (ReadHead(r, &token, &length) != 1) return fail(YX_ERR_READ);
        if (token == kBeginObject) {
            uint32_t kind = 0;
            if (r.U32(&kind) != 1) return fail(YX_ERR_READ);
            // The kind comes from the file and is checked before a record is taken for it.
            if (kind >= kKinds) return fail(YX_ERR_READ);
            AnnObject *p = records.Take(kind);
            if (!p) return fail(YX_ERR_NO_MEMORY);
            ObjectReader obj{r, p};
            const int st = obj.Read();
            if (st != 1) {
                // The object is not in the list yet, so fail would miss it.
                FreeObject(p);
                return fail(st);
            }
            // The writer stores grouping for containers alone. Whatever comes without it gets 1
            // inside a block and 0 at the top level.
            if (!obj.groupingSet) p->grouping = level > 0 ? 1 : 0;
            // The parent is set before the geometry is computed, and the parent's own geometry was
            // finished before its block was opened.
            p->parent = parent;
            UpdateGeometryTree(p);
            // The rule holds for the first top-level object; later ones may be of any kind. The
            // object is not linked yet and is freed here.
            if (level == 0 && !first && !IsContainer(p)) {
                FreeObject(p);
                return fail(YX_ERR_READ);
            }
            TreeChanged();
            if (prev) {
                prev->nextSibling = p;
                p->prevSibling = prev;
            } else {
                first = p;
            }
            prev = p;
        } else if (token == kBlockBegin) {
            // A block belongs to the object just before it, which must be a container that has no
            // children so far.
            if (!prev || !IsContainer(prev) || prev->firstChild) return fail(YX_ERR_READ);
            AnnObject *children = nullptr, *lastChild = nullptr;
            // One call per nesting level. The children get prev as their parent while they are
            // read, so just the two ends of their list remain to be set.
            const int st = ReadLevel(r, records, level + 1, prev, &children, &lastChild);
            // The inner call has already freed the children it had read, and prev has not been
            // given any of them.
            if (st != 1) return fail(st);
            // (each child has its parent already)
            prev->firstChild = children;
            prev->lastChild = lastChild;
        } else if (token == kBlockEnd) {
            // Inside a block an empty list is accepted and leaves the container without children.
            // At the top level a block end closes the tree, provided an object came before it.
            if (level == 0 && !first) return fail(YX_ERR_READ);
            *out = first;
            *last = prev;
            return 1;
        } else if (token == kEnd) {
            // The end of the tree inside an open block means that its block end is absent.
            if (level > 0) return fail(YX_ERR_READ);
            // A tree without objects becomes one default container, so a successful read at the
            // top level gives a root that is not null.
            if (!first) {
                first = NewObject(ANN_OBJECT_CONTAINER);
                if (!first) return YX_ERR_NO_MEMORY;
                UpdateGeometryTree(first);
                prev = first;
            }
            *out = first;
            *last = prev;
            return 1;
        } else {
            // Between objects an unknown record is refused in both forms, unlike inside an object,
            // where the coded form skips it.
            return fail(YX_ERR_READ);
        }
    }
}

// An object's records written in place through a cursor into the writer's
// room: the cursor stays in registers, where the writer's own counters
// were reloaded and stored around every field (any byte written might have
// been one of them). Strings, bitmaps and metafiles go through the writer.
class ObjectOut {
public:
    explicit ObjectOut(RecordWriter &w) : w_(w), coded_(w.coded()) {}
    // A copy would hold the same cursor, and both would commit the same room.
    ObjectOut(const ObjectOut &) = delete;
    ObjectOut &operator=(const ObjectOut &) = delete;
    bool coded() const { return coded_; }
    [[gnu::always_inline]] int Begin(uint16_t token, const KeywordText &keyword, uint32_t length) {
        // Room for the whole fixed-size line is asked for, because the text branch copies all of
        // it, a copy of constant size, and then advances by the part in use.
        if (!Ensure(sizeof keyword.line)) return YX_ERR_NO_MEMORY;
        if (coded_) {
            o_[0] = static_cast<char>(token);
            o_[1] = static_cast<char>(token >> 8);
            Put32(o_ + 2, length);
            o_ += 6;
        } else {
            std::memcpy(o_, keyword.line, sizeof keyword.line);
            o_ += keyword.size;
        }
        return 1;
    }
    [[gnu::always_inline]] int U32(uint32_t v) {
        // Ten digits and the line end make 12 at most, so to_chars cannot run out of its range.
        if (!Ensure(16)) return YX_ERR_NO_MEMORY;
        if (coded_) {
            Put32(o_, v);
            o_ += 4;
        } else {
            o_ = std::to_chars(o_, o_ + 12, v).ptr;
            o_[0] = '\r';
            o_[1] = '\n';
            o_ += 2;
        }
        return 1;
    }
    [[gnu::always_inline]] int Bool(int v) {
        if (!Ensure(4)) return YX_ERR_NO_MEMORY;
        if (coded_) {
            *o_++ = v ? 1 : 0;
        } else {
            // Copies four bytes, the closing zero included, and advances by three; the next write
            // covers the zero.
            std::memcpy(o_, v ? "1\r\n" : "0\r\n", 4);
            o_ += 3;
        }
        return 1;
    }
    [[gnu::always_inline]] int Double(double v) {
        // Must cover the longest text NumberText can produce plus the two characters of the line
        // end.
        if (!Ensure(48)) return YX_ERR_NO_MEMORY;
        if (coded_) {
            uint64_t bits;
            std::memcpy(&bits, &v, 8);
            Put32(o_, static_cast<uint32_t>(bits));
            Put32(o_ + 4, static_cast<uint32_t>(bits >> 32));
            o_ += 8;
        } else {
            o_ += w_.NumberText(v, o_);
            o_[0] = '\r';
            o_[1] = '\n';
            o_ += 2;
        }
        return 1;
    }
    int Run(const uint8_t *p, uint32_t n) {
        // The writer has to know of the bytes written through the cursor before it adds its own,
        // or the order in the stream would be lost. String, Bitmap and Metafile do the same.
        Commit();
        return w_.Run(p, n);
    }
    int String(uint16_t token, const KeywordText &keyword, const char *s, bool scrambled) {
        // A null or empty string writes no record and counts as success, so the reader leaves that
        // field at its default.
        if (!s || !*s) return 1;
        Commit();
        return w_.String(token, keyword, s, scrambled);
    }
    int Bitmap(uint16_t token, const KeywordText &keyword, struct_YORL_Bitmap *b, bool scramble) {
        Commit();
        return w_.Bitmap(token, keyword, b, scramble);
    }
    int Metafile(uint16_t token, const KeywordText &keyword, AnnMetaBitmap *m) {
        Commit();
        return w_.Metafile(token, keyword, m);
    }
    // Hands the bytes written back to the writer.
    void Commit() {
        if (o_) w_.Commit(o_);
        // With both null the room left is 0, and the next field asks the writer for new room.
        o_ = end_ = nullptr;
    }

private:
    static void Put32(char *p, uint32_t v) {
        p[0] = static_cast<char>(v);
        p[1] = static_cast<char>(v >> 8);
        p[2] = static_cast<char>(v >> 16);
        p[3] = static_cast<char>(v >> 24);
    }
    [[gnu::always_inline]] bool Ensure(size_t n) { return static_cast<size_t>(end_ - o_) >= n || Refill(n); }
    // (out of line without the cursor's address, which would make every
    // byte written a possible change of it)
    struct Room {
        char *at, *end;
    };
    [[gnu::noinline]] static Room MoreRoom(RecordWriter &w, char *o, size_t n) {
        // What was written so far is handed over before more is reserved, since the new room may
        // lie elsewhere.
        if (o) w.Commit(o);
        Room r{nullptr, nullptr};
        // At least 2048 bytes, so that a long series of small fields shares one reservation.
        r.at = w.Reserve(std::max<size_t>(n, 2048), &r.end);
        // After a failure both pointers are null: Ensure reports false, and a later Commit has
        // nothing to hand over.
        if (!r.at) r.end = nullptr;
        return r;
    }
    bool Refill(size_t n) {
        const Room r = MoreRoom(w_, o_, n);
        o_ = r.at;
        end_ = r.end;
        return o_ != nullptr;
    }
    RecordWriter &w_;
    bool coded_;
    // The next byte to write and the end of the room; both are null while no room is held.
    char *o_ = nullptr, *end_ = nullptr;
};

int WriteObjectRecords(RecordWriter &rw, AnnObject *p, bool modeF) {
    ObjectOut w(rw);
    const uint32_t k = p->kind;
    const KeywordText *kw = kLines.data();
    int st = w.Begin(kBeginObject, kw[kBeginObject], 4);
    if (st == 1) st = w.U32(k);
    // st carries the first failure through the whole function: once it is not 1, this helper and
    // the others do nothing.
    auto u32 = [&](uint16_t t, uint32_t v) __attribute__((always_inline)) {
        if (st == 1) st = w.Begin(t, kw[t], 4);
        if (st == 1) st = w.U32(v);
    };
    auto boolean = [&](uint16_t t, int32_t v) __attribute__((always_inline)) {
        if (st == 1) st = w.Begin(t, kw[t], 1);
        if (st == 1) st = w.Bool(v);
    };
    auto dbl = [&](uint16_t t, double v) __attribute__((always_inline)) {
        if (st == 1) st = w.Begin(t, kw[t], 8);
        if (st == 1) st = w.Double(v);
    };
    auto str = [&](uint16_t t, const char *s, bool scrambled = false) {
        if (st == 1) st = w.String(t, kw[t], s, scrambled);
    };
    if (modeF) {
        // Writes the parent's first id, or 0 without a parent. The reader stores it in the child's
        // fileId[1].
        u32(kFather, p->parent ? p->parent->fileId[0] : 0);
    } else {
        boolean(kVisible, p->visible);
    }
    u32(kTag, p->tag);
    dbl(kScalarX, p->scalarX);
    dbl(kScalarY, p->scalarY);
    dbl(kOffsetX, p->offsetX);
    dbl(kOffsetY, p->offsetY);
    // Must come before the image, so that the reader knows the key when it meets a scrambled
    // bitmap.
    str(kLock, p->lockKey, true);
    str(kUser, p->userName, true);
    // Type 0 means no link, and then the link's text is left out as well.
    if (p->hyperlinkType != 0) {
        if (st == 1) st = w.Begin(kHyperlink, kw[kHyperlink], 12);
        if (st == 1) st = w.U32(p->hyperlinkType);
        if (st == 1) st = w.U32(p->hyperlinkMessage);
        if (st == 1) st = w.U32(p->hyperlinkParam);
        str(kHyperlinkText, p->hyperlinkText);
    }
    if (!modeF || k == ANN_OBJECT_RECT) u32(kForeColor, p->foreColor);
    if (!modeF) u32(kBackColor, p->backColor);
    dbl(kFontSize, p->fontSize);
    if (!modeF) {
        boolean(kFontBold, p->fontBold);
        boolean(kFontItalic, p->fontItalic);
        boolean(kFontStrike, p->fontStrikeThrough);
        boolean(kFontUnderline, p->fontUnderline);
        str(kFontName, p->fontName);
    }
    if (In(kSetLine, k)) {
        dbl(kLineWidth, p->lineWidth);
        u32(kLineStyle, p->lineStyle);
    }
    if (In(kSetPattern, k)) u32(kFillPattern, p->fillPattern);
    if (In(kSetTransparent, k)) {
        if (!modeF) boolean(kTransparent, p->transparent);
        u32(kTransparentColor, p->transparentColor);
    }
    if (In(kSetFillMode, k)) u32(kFillMode, p->fillMode);
    if (In(kSetRop2, k)) u32(kRop2, p->rop2);
    if (In(kSetPolyFill, k)) u32(kPolyFillMode, p->polyFillMode);
    if (!modeF && In(kSetText, k)) str(kText, p->text);
    // The last argument of the call decides on scrambling: a redaction with a nonempty key. The
    // reader's kBitmap case must use the same rule.
    if (!modeF && In(kSetBitmap, k) && HasImage(p->bitmap) && st == 1)
        st = w.Bitmap(kBitmap, kw[kBitmap], &p->bitmap, k == ANN_OBJECT_REDACT && p->lockKey && *p->lockKey);
    if (In(kMeasureKinds, k)) {
        u32(kUnit, p->unit);
        str(kAbbrev, p->unitAbbrev);
        u32(kPrecision, p->unitPrecision);
        dbl(kGaugeLen, p->gaugeLength);
    }
    if (In(kHandleKinds, k)) {
        if (st == 1) st = w.Begin(kHandles, kw[kHandles], 5);
        if (st == 1) st = w.Bool(p->showNodes);
        if (st == 1) st = w.U32(p->nodeGap);
    }
    if (In(kAngleKinds, k)) {
        if (st == 1) st = w.Begin(kAngle, kw[kAngle], 17);
        if (st == 1) st = w.Bool(p->acute);
        if (st == 1) st = w.U32(p->angleUnit);
        if (st == 1) st = w.U32(p->anglePrecision);
        if (st == 1) st = w.Double(p->arcRadius);
        str(kAngleAbbrev, p->angleAbbrev);
    }
    if (k != ANN_OBJECT_CONTAINER) {
        str(kName, p->name);
        boolean(kShowName, p->showName);
    }
    if (In(kMeasureKinds, k)) u32(kShowFlags, p->showFlags);
    if (k == ANN_OBJECT_STAMP && p->metafile.hMetafile && st == 1)
        st = w.Metafile(kMetaBitmap, kw[kMetaBitmap], &p->metafile);
    if (k == ANN_OBJECT_PUSHPIN && HasImage(*p->kindData.secondaryBitmap) && st == 1)
        st = w.Bitmap(kSecondaryBitmap, kw[kSecondaryBitmap], p->kindData.secondaryBitmap, false);
    if (AnyMenuMask(p) && st == 1) {
        // 78 is the 4-byte count plus two runs of 37, so kMenuBytes must be 37 and kMenuItems must
        // round up to 37 bytes. MenuState refuses a coded record whose length and count disagree.
        st = w.Begin(kMenuState, kw[kMenuState], 78);
        if (st == 1) st = w.U32(kMenuItems);
        if (st == 1) st = w.Run(p->menuState, kMenuBytes);
        if (st == 1) st = w.Run(p->menuState + kMenuBytes, kMenuBytes);
    }
    // Other kinds get their grouping from the level when they are read back.
    if (k == ANN_OBJECT_CONTAINER) boolean(kGrouping, p->grouping);
    // the defining points by shape
    const ANNPOINT *pts = nullptr;
    uint32_t n = 0;
    if (k == ANN_OBJECT_POINTER) {
        // Two points, as Read expects for a pointer; with modeF a pointer has no points record.
        if (!modeF) pts = p->pointerEnds, n = 2;
    } else if (IsPointListShape(k)) {
        // An empty list writes no record. With modeF, of these shapes only ANN_OBJECT_POINT keeps
        // its points.
        if (p->pointCount >= 1 && (!modeF || k == ANN_OBJECT_POINT)) pts = p->points, n = p->pointCount;
    } else if (k != ANN_OBJECT_AUTOMATION) {
        // The remaining shapes are stored as three corners, and Read copies three points back into
        // corners.
        pts = p->corners, n = 3;
    }
    if (pts && st == 1) {
        // The count and 16 bytes for each point: 36 for a pointer, 52 for three corners.
        st = w.Begin(kPoints, kw[kPoints], 4 + 16 * n);
        if (st == 1) st = w.U32(n);
        for (uint32_t i = 0; i < n && st == 1; ++i) {
            st = w.Double(pts[i].x);
            if (st == 1) st = w.Double(pts[i].y);
        }
    }
    if (st == 1) st = w.Begin(kEndObject, kw[kEndObject], 0);
    // Done after a failure as well. The cursor has no destructor to do it, and the writer must
    // have its room back before it is used again.
    w.Commit();
    return st;
}

} // namespace

int WriteObject(RecordWriter &w, AnnObject *p, bool modeF) { return WriteObjectRecords(w, p, modeF); }

int ReadObject(RecordReader &r, AnnObject *p) {
    // Expects the begin record and the kind to be consumed already, and p to be an object of that
    // kind. Reads up to and including the end record.
    ObjectReader obj{r, p};
    return obj.Read();
}

int WriteTree(AnnStream *s, AnnObject *p, bool selectedOnly, bool coded, bool checkMenu, int menuItem) {
    RecordWriter w(s, coded);
    return WriteTreeWith(w, p, selectedOnly, checkMenu, menuItem);
}

int WriteTreeWith(RecordWriter &w, AnnObject *p, bool selectedOnly, bool checkMenu, int menuItem) {
    TreeWriter tw{w, checkMenu, menuItem};
    const int st = tw.Tree(p, selectedOnly);
    // Flushed even when writing failed; the first failure is the one reported.
    const int flushed = w.Flush();
    return st != 1 ? st : flushed;
}

int ReadTree(AnnStream *s, bool coded, AnnObject **root) {
    RecordReader r(s, coded);
    RecordBatch records;
    AnnObject *first = nullptr, *last = nullptr;
    const int st = ReadLevel(r, records, 0, nullptr, &first, &last);
    // On failure root is left untouched, as ReadLevel has freed what it had linked.
    if (st == 1) *root = first;
    return st;
}

// Frees the root together with any siblings it has at the top level.
void FreeLoadedTree(AnnObject *root) { FreeList(root); }

} // namespace yx::ann
