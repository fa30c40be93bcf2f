// Reading text DXF files: lines and groups, sections, tables, header,
// blocks with their deferred references, and the entities each becomes.
// Counts in the file size nothing: lists grow with what is actually read.
#include "dxf_internal.h"

#include <yx/yxfile.h>
#include <yx/yxplatform.h>

#include <iconv.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

namespace yx::dxf {

namespace {

// Only the characters between line ends count towards this limit, so a line of exactly 255 passes
// and one of 256 is refused. Next tests it before it appends, so a file without line breaks fails
// early and never piles up in memory.
constexpr int kLineMax = 255;
constexpr double kRadToDeg = 57.29578778556937;

// ---- lines and groups -------------------------------------------------------
class LineReader {
public:
    // Reading starts wherever the handle stands, as nothing in this class seeks. The buffer
    // belongs to the reader and is refilled whole, so the handle runs ahead of the lines given out
    // and must not be read elsewhere meanwhile.
    explicit LineReader(YFILE h) : m_h(h), m_buf(new uint8_t[kChunk]) {}
    // The next line (raw); at the end of the file an empty line. -7 for a
    // failing read or a line longer than 255 characters.
    int Next(std::string &line) {
        // A pushed back line goes out before anything from the buffer. The swap leaves the
        // caller's old text in m_back, which is harmless because m_hasBack is cleared and guards
        // it.
        if (m_hasBack) {
            line.swap(m_back);
            m_hasBack = false;
            return YX_OK;
        }
        line.clear();
        // A line may span two chunks, so the loop appends a piece, refills and goes on until it
        // meets a line end or the end of the file.
        for (;;) {
            if (m_at == m_len) {
                // A last line without a line end is returned with what it holds. After that, each
                // call succeeds with an empty line, so a caller that loops has to test AtEnd or
                // refuse the empty group this leads to, or it would never stop.
                if (m_eof) return YX_OK;
                const int r = Y_RedirectedRead(m_h, m_buf.get(), kChunk);
                if (r < 0) return YX_ERR_READ;
                m_len = static_cast<uint32_t>(r);
                m_at = 0;
                if (r == 0) {
                    m_eof = true;
                    return YX_OK;
                }
            }
            // CR, LF and CR LF each end one line. After a CR the LF may still lie in the next
            // chunk, so the wish to skip it is kept in m_skipLf until a byte is there to look at.
            // Without it a CR LF file would give an empty line after each real one, and codes and
            // values would fall out of step.
            if (m_skipLf) {
                m_skipLf = false;
                if (m_buf[m_at] == '\n') {
                    ++m_at;
                    continue;
                }
            }
            const uint8_t *p = m_buf.get() + m_at, *end = m_buf.get() + m_len, *q = p;
            while (q < end && *q != '\n' && *q != '\r') ++q;
            const size_t n = static_cast<size_t>(q - p);
            if (line.size() + n > kLineMax) return YX_ERR_READ;
            line.append(reinterpret_cast<const char *>(p), n);
            m_at += static_cast<uint32_t>(n);
            if (q < end) {
                ++m_at;
                m_skipLf = *q == '\r';
                return YX_OK;
            }
        }
    }
    // There is room for one line only. A second push before the next read is answered with an
    // error instead of losing the first line.
    int PushBack(const std::string &line) {
        if (m_hasBack) return YX_ERR_FORMAT;
        m_back = line;
        m_hasBack = true;
        return YX_OK;
    }
    // True only once a read has returned nothing, and a line waiting to be read again counts as
    // not at the end. A last line without a line end is handed out with this already true, so
    // callers test what they got first and AtEnd after it.
    bool AtEnd() const { return m_eof && !m_hasBack; }

private:
    static constexpr uint32_t kChunk = 64 * 1024;
    YFILE m_h;
    std::unique_ptr<uint8_t[]> m_buf;
    // The unread bytes are those from m_at up to m_len; when the two are equal the buffer is used
    // up.
    uint32_t m_len = 0, m_at = 0;
    bool m_eof = false, m_skipLf = false, m_hasBack = false;
    std::string m_back;
};

// Strips spaces only; a tab stays. The result points into the caller's string, so it dies as soon
// as that string is read into again.
std::string_view TrimView(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

// A group code line, trimmed, written exactly as the number n ("020" is not 20).
bool CodeIs(std::string_view s, int n) {
    // Twelve characters hold any int, the longest being the 11 of -2147483648. to_chars writes no
    // terminating NUL, so the length comes from the returned pointer.
    char b[12];
    const auto r = std::to_chars(b, b + sizeof b, n);
    return s == std::string_view(b, static_cast<size_t>(r.ptr - b));
}

// A trimmed number as strtod reads it; from_chars first (no allocation, no
// locale), strtod for whatever from_chars leaves (hex, '+', overflow).
double Num(std::string_view t) {
    // An empty text gives 0, "12abc" gives 12 through strtod, and "1e999" gives infinity. Results
    // can therefore be infinite or not a number, which is why angles, widths and heights are
    // tested further down before they are used.
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return v;
    return std::strtod(std::string(t).c_str(), nullptr);
}

// The kind of a code tells which field of Group its value lands in: raw and trimmed, pt, d, or i
// for both numbers and handles. Reading a field that does not belong to the code's kind gives its
// cleared value, not an error.
enum class Kind { kString, kPoint, kDouble, kInt, kHex, kIgnored };

Kind KindOf(int c) {
    if ((c >= 0 && c <= 9) || c == 100 || c == 102 || (c >= 300 && c <= 309) || (c >= 999 && c <= 1009) || c == -1)
        return Kind::kString;
    // These codes carry the x of a point; GroupReader gathers the matching y and z into the same
    // group. For 10 to 15 those are 20 to 25 and 30 to 35, so a code such as 38, the elevation of
    // a light polyline, still arrives as a number of its own.
    if ((c >= 10 && c <= 15) || (c >= 210 && c <= 213)) return Kind::kPoint;
    if ((c >= 17 && c <= 59) || (c >= 140 && c <= 147) || (c >= 1010 && c <= 1059)) return Kind::kDouble;
    if ((c >= 60 && c <= 79) || (c >= 170 && c <= 178) || (c >= 270 && c <= 275) || (c >= 1060 && c <= 1071) ||
        (c >= 90 && c <= 99) || (c >= 280 && c <= 289))
        return Kind::kInt;
    if (c == 105 || (c >= 310 && c <= 369)) return Kind::kHex;
    // The value line of an ignored code is still read by the caller, which keeps code and value
    // lines paired.
    return Kind::kIgnored;
}

struct Group {
    int code = 0;
    std::string raw, trimmed; // string values
    _VECTORPOINT pt{};
    double d = 0;
    int32_t i = 0;
    // Only string codes fill trimmed, so a test for a name can succeed only with one of those.
    // Blanks round the name do not matter, its case does.
    bool Is(int c, const char *name) const { return code == c && trimmed == name; }
};

class GroupReader {
public:
    explicit GroupReader(YFILE h) : m_lines(h) {}
    int Next(Group &g) {
        // The pushed back group is served before m_lines is asked, so it also comes ahead of a
        // code line that waits there after a point.
        if (m_hasBack) {
            std::swap(g, m_back);
            m_hasBack = false;
            return YX_OK;
        }
        int s = m_lines.Next(m_code);
        if (s != YX_OK) return s;
        const std::string_view c = TrimView(m_code);
        g.raw.clear();
        g.trimmed.clear();
        g.pt = {};
        g.d = 0;
        g.i = 0;
        // An empty code line counts as code 0. At the end of the file this yields code 0 with an
        // empty name again and again; loops that run to the next code 0 end on it, and those that
        // expect a certain name refuse it.
        if (c.empty()) {
            g.code = 0;
        } else {
            // the line is NUL-terminated after its trailing blanks
            char *end = nullptr;
            // strtol stops at the first trailing blank or at the NUL, so its end must coincide
            // with the trimmed end: "  10 " is 10, while "10a" refuses the file. Codes must fit in
            // 16 signed bits.
            const long v = std::strtol(c.data(), &end, 10);
            if (end != c.data() + c.size() || v < -32768 || v > 32767) return YX_ERR_FORMAT;
            g.code = static_cast<int>(v);
        }
        if ((s = m_lines.Next(m_value)) != YX_OK) return s;
        const std::string_view t = TrimView(m_value);
        switch (KindOf(g.code)) {
        case Kind::kString:
            g.raw = m_value;
            g.trimmed.assign(t);
            break;
        case Kind::kPoint: {
            g.pt.x = Num(t);
            // The y and z codes follow from the x code: 11 gives n = 1 and so 21 and 31, and 212
            // gives n = 2 and so 222 and 232.
            const int n = g.code >= 210 ? g.code - 210 : g.code - 10;
            const int yc = (g.code >= 210 ? 220 : 20) + n;
            const int zc = (g.code >= 210 ? 230 : 30) + n;
            // y and z are taken in either order and either may be missing, in which case it stays
            // 0. The first code that is neither belongs to the next group, so reading always goes
            // one line too far and that line is given back.
            for (;;) {
                if ((s = m_lines.Next(m_next)) != YX_OK) return s;
                // codes are right-aligned in most files: " 20" is y, "020" is not
                const std::string_view code = TrimView(m_next);
                double *slot = CodeIs(code, yc) ? &g.pt.y : CodeIs(code, zc) ? &g.pt.z : nullptr;
                if (!slot) {
                    // The empty line found at the end of the file is not a code. Pushing it back
                    // would make AtEnd false and hide the end from the callers' tests.
                    if (!m_next.empty() || !m_lines.AtEnd()) s = m_lines.PushBack(m_next);
                    break;
                }
                // This overwrites the text that code points into, so the slot has to be chosen
                // before it.
                if ((s = m_lines.Next(m_next)) != YX_OK) return s;
                *slot = Num(TrimView(m_next));
            }
            if (s != YX_OK) return s;
            break;
        }
        case Kind::kDouble: g.d = Num(t); break;
        // Digits are read up to the first other character, so "7.0" gives 7 and an empty value
        // gives 0. The view ends in a NUL-terminated string, which lets strtol run past the
        // trimmed end.
        case Kind::kInt: g.i = static_cast<int32_t>(std::strtol(t.data(), nullptr, 10)); break;
        case Kind::kHex: {
            // handles and object references are kept, never followed: one that
            // is empty or not hexadecimal (a DIMSTYLE's 340 naming its style)
            // reads as 0 instead of refusing the drawing
            char *end = nullptr;
            // The whole trimmed value must be hexadecimal: "1A2F" gives 6703, and "1A2X" gives 0.
            const unsigned long v = t.empty() ? 0 : std::strtoul(t.data(), &end, 16);
            g.i = !t.empty() && end == t.data() + t.size() ? static_cast<int32_t>(v) : 0;
            break;
        }
        case Kind::kIgnored: break;
        }
        return YX_OK;
    }
    // One group can wait at a time. Readers use it for the code 0 that ends a record: the record's
    // reader has to see it to stop, and the loop above needs it to start the next record.
    int PushBack(const Group &g) {
        if (m_hasBack) return YX_ERR_FORMAT;
        m_back = g;
        m_hasBack = true;
        return YX_OK;
    }
    bool AtEnd() const { return m_lines.AtEnd() && !m_hasBack; }

private:
    LineReader m_lines;
    std::string m_code, m_value, m_next; // kept: their storage is reused line after line
    Group m_back;
    bool m_hasBack = false;
};

// ---- records ---------------------------------------------------------------
struct LayerRec {
    std::string name;
    // Stored without sign: ReadTable turns a negative number, which marks a layer switched off,
    // into its positive value.
    int color = 7;
    // Bit 4 marks a locked layer, which Run applies after everything has been drawn.
    int flags = 0;
    _VECTORLAYER ref{8, -1};
    // False for a layer the kernel skipped. Its record stays in the list all the same, so that its
    // entities are recognised and left out instead of falling back to the first layer; inside
    // blocks it still supplies the colour.
    bool added = false;
};
// Ties a text style's name to its font, both as written in the file; FontFor looks it up for each
// text.
struct StyleRec {
    std::string name, font;
};
struct BlockRec {
    std::string name;
    std::string layer;
    int flags = 0;
    _VECTORPOINT base{};
    _VECTORGROUP ref{8, -1};
    // False when the kernel skipped the group. The record is kept so that inserts of the block are
    // dropped at once and not put off as references to a block still to come.
    bool added = false;
    // per object of the group, in order: drawn BYBLOCK (takes the insert's colour)
    std::vector<bool> byBlock;
    bool anyByBlock = false;
    // nothing but BYBLOCK outlines: a clone's pen draws it whole
    bool onlyByBlockOutlines = true;
};
// A vertex of a 2D polyline: the widths of the segment it starts and its bulge.
struct PolyVertex {
    _VECTORPOINT p{};
    // The bulge is the tangent of a quarter of the arc's sweep: 0 is a straight segment, 1 a half
    // circle, and the sign gives the direction, positive being counterclockwise.
    double startWidth = 0, endWidth = 0, bulge = 0;
};
// The fields of a block reference or dimension kept for later.
struct Insert {
    std::string block, layer;
    // 256 stands for the layer's colour and 0 for the colour of the surrounding insert, as
    // ColorNumber reads them.
    int color = 256;
    _VECTORPOINT at{}, scale{1, 1, 1, 0};
    double rotation = 0;
    int cols = 1, rows = 1;
    double colStep = 0, rowStep = 0;
    bool dimension = false;
    // where it was met
    bool inBlock = false;
    // A name and not a pointer, since m_blocks grows while blocks are read and would leave a
    // pointer dangling. Resolve looks the owner up again.
    std::string ownerBlock;
};
struct Header {
    // Set when the variable is first met with a point value. Both corners must have been seen
    // before a pair is used, as a corner never read would count as the origin.
    bool extMin = false, extMax = false, limMin = false, limMax = false;
    _VECTORPOINT emin{}, emax{}, lmin{}, lmax{};
    // While this is 0, tolerance frames have no text height and are not drawn.
    double dimtxt = 0;
};
// The common fields of an entity.
struct Common {
    std::string layer;
    int color = 256;
    // 1 hides the entity; its groups are read nevertheless.
    int visibility = 0;
};

// ---- the reader ------------------------------------------------------------
class Reader {
public:
    Reader(YFILE h, _VECTORHANDLE *d, bool info, bool limitsDo = false)
        : m_g(h), m_d(d), m_info(info), m_limitsDo(limitsDo) {}
    int Run();

private:
    int Section(const std::string &name);
    int ReadHeader();
    int ReadTables();
    int ReadTable(const std::string &name);
    int ReadClasses();
    int ReadBlocks();
    int ReadEntities();
    int SkipTo(const char *marker);
    int Entity(const Group &start);
    int DefaultLayer();
    int Resolve(const Insert &ins);
    int AddClones(const Insert &ins, const BlockRec &b);
    int FindLayer(const std::string &name, LayerRec **out);
    BlockRec *FindBlock(const std::string &name);
    int ColorNumber(const Common &c, const LayerRec &l) const;
    int Add(const LayerRec &l, int type, void *desc);
    int AddPolyVertices(const LayerRec &l, const std::vector<PolyVertex> &v, bool closed, COLORREF col);
    int Variant(size_t block, int colour, int depth, _VECTORGROUP *out);
    int PlaceText(_VECTORTEXT &d, const std::vector<Group> &gs, double height, double rotation);
    struct FaceMetrics {
        double cap = 0, line = 0, descent = 0; // at a character height of 100
        // per character: how far its ink reaches above the baseline, once measured
        double top[256] = {};
        bool known[256] = {};
    };
    int MetricsOf(const _VECTORFONT &f, FaceMetrics **m);
    int TopOf(const _VECTORFONT &f, FaceMetrics &m, unsigned char c, double *top);
    int AddLine(const LayerRec &l, const _VECTORPOINT &a, const _VECTORPOINT &b, const _VECTORPEN &pen);

    // entity readers: the common fields and the rest as groups
    int Groups(Common &c, std::vector<Group> &out);
    int Polyline(Common &c, const std::vector<Group> &own);
    int Text(const Common &c, const LayerRec &l, const std::vector<Group> &gs, bool mtext);
    int Tolerance(const Common &c, const LayerRec &l, const std::vector<Group> &gs);
    void FontFor(const std::string &style, _VECTORFONT &f) const;

    GroupReader m_g;
    _VECTORHANDLE *m_d;
    bool m_info;
    bool m_limitsDo; // the information needs no size: the limits end it as well as an extent
    // Set when the header supplied a valid extent; Run then leaves the view alone once the
    // entities are in.
    bool m_extentSet = false;
    Header m_header;
    // FindLayer hands out pointers into this list. It grows only while tables are read or when the
    // default layer is made, so a pointer taken for an entity stays good until that entity is
    // finished.
    std::vector<LayerRec> m_layers;
    std::vector<StyleRec> m_styles;
    // Grows only in ReadBlocks, between entities. References held by AddClones and Variant rely on
    // that.
    std::vector<BlockRec> m_blocks;
    std::map<std::string, size_t> m_blockIndex; // first block of a name
    // Inserts met while blocks are read whose block is not defined yet. They are resolved when the
    // ENTITIES section starts.
    std::vector<Insert> m_pending;
    // An index into m_blocks, or -1 when objects go straight to a layer. Add, ColorNumber and the
    // tests for skipped layers depend on it, so it has to be right before an entity is converted.
    int m_current = -1; // block being defined
    // From here on an insert of an unknown block is dropped, as nothing resolves the pending list
    // a second time.
    bool m_inEntities = false;
    bool m_entityByBlock = false; // the entity being converted is drawn BYBLOCK
    bool m_entityFilled = false;  // ... and has filled parts (solids, texts, wide bands)
    // m_entities counts each entity read, drawn or not and inside blocks too. m_added counts only
    // objects that reached a layer. Run compares the two to tell an empty drawing from one whose
    // entities were all left out.
    int64_t m_entities = 0, m_added = 0;
    std::map<std::pair<size_t, int>, _VECTORGROUP> m_variants; // block coloured for an insert
    // Keyed by face name. A map keeps its elements in place as it grows, so the pointer MetricsOf
    // returns remains valid when other faces are measured.
    std::map<std::string, FaceMetrics> m_faces;
};

_VECTORPEN PenOf(COLORREF c) {
    _VECTORPEN p{};
    p.nSize = 20;
    p.LogPen.lopnStyle = VECTOR_PS_SOLID;
    p.LogPen.lopnWidth.x = 1;
    p.LogPen.lopnColor = c;
    return p;
}
_VECTORBRUSH BrushOf(COLORREF c, bool hollow) {
    _VECTORBRUSH b{};
    b.nSize = 16;
    b.LogBrush.lbStyle = hollow ? VECTOR_BS_HOLLOW : VECTOR_BS_SOLID;
    b.LogBrush.lbColor = c;
    return b;
}
_VECTOROBJECT HeadOf(int type, int size) { return yx::vflt::ObjectHead(type, size); }

bool EqualNoCase(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

// Start and sweep of an arc from its start and end angles in degrees.
void ArcAngles(double s, double e, double *start, double *sweep) {
    // An angle that is infinite or not a number would turn all the arithmetic below into NaN, so
    // such an arc becomes a full circle.
    if (!std::isfinite(s) || !std::isfinite(e)) {
        *start = 0;
        *sweep = 360;
        return;
    }
    // fmod keeps the sign, so both angles are now between -360 and 360. From 350 to 10 degrees the
    // end is raised to 370 and brought back to 10, and the sweep is 10 - 350 + 360 = 20. Equal
    // angles, such as two missing ones, give a sweep of 360, a full circle.
    s = std::fmod(s, 360.0);
    e = std::fmod(e, 360.0);
    // as the loops of adding and taking away 360 would leave them
    if (e <= s) e += 360 * std::ceil((s - e) / 360 + 1e-12);
    // Catches an end that rounding in the step before left at or below the start.
    if (e <= s) e += 360;
    while (s < 0) s += 360;
    while (e < 0) e += 360;
    while (s > 360) s -= 360;
    while (e > 360) e -= 360;
    *start = s;
    *sweep = e > s ? e - s : e - s + 360;
}

int Reader::Run() {
    Group g;
    int s = YX_OK;
    while (s == YX_OK) {
        if ((s = m_g.Next(g)) != YX_OK) break;
        // Comment groups may stand between sections.
        if (g.code == 999) continue;
        if (g.Is(0, "EOF")) break;
        // A file that stops without its EOF group ends up here too, as code 0 with an empty name,
        // and is refused.
        if (!g.Is(0, "SECTION")) {
            s = YX_ERR_FORMAT;
            break;
        }
        Group name;
        if ((s = m_g.Next(name)) != YX_OK) break;
        if (name.code != 2) {
            s = YX_ERR_FORMAT;
            break;
        }
        s = Section(name.trimmed);
        // 2 is Section's private signal and must not reach the caller as a status. Section has set
        // extent, origin and camera by then, so the closing steps below are left out.
        if (s == 2) { // the header was enough for the information request
            s = YX_OK;
            return s;
        }
    }
    if (s != YX_OK) return s;
    // entities all skipped (hatches, images, ...): nothing to show is no blank page
    // (the load says so: the information only measures, and the file is a DXF file)
    if (!m_info && m_entities > 0 && m_added == 0) return YX_ERR_NOTHING_TO_DO;
    // The header gave no usable extent. Its limits serve when nothing was put on a layer and they
    // span a real area; otherwise the kernel is called without corners. z may be equal at both
    // ends, as it is in a flat drawing.
    if (!m_extentSet) {
        const Header &h = m_header;
        const bool limits = h.limMin && h.limMax && h.lmin.x < h.lmax.x && h.lmin.y < h.lmax.y && h.lmin.z <= h.lmax.z;
        if (m_added == 0 && limits) Y_VecSetParallelogram(m_d, &h.lmin, &h.lmax);
        else Y_VecSetParallelogram(m_d, nullptr, nullptr);
        Y_VecSetOrigin(m_d, nullptr);
        Y_VecSetCamera(m_d, nullptr);
    }
    if (!m_info) {
        // Locks are applied here, after the last entity has been added, and only to layers the
        // kernel took.
        for (const LayerRec &l : m_layers) {
            if (!l.added || !(l.flags & 4)) continue;
            _VECTORLAYERDESC desc{};
            if (Y_VecGetLayer(m_d, &l.ref, &desc) == YX_OK) {
                desc.bLocked = 1;
                Y_VecSetLayer(m_d, &l.ref, &desc);
                Y_VecFreeLayer(&desc);
            }
        }
        _VECTORLAYER active{};
        // Layer "0" is made active when it is added. A drawing whose table has no such layer can
        // end up without an active one, and then gets its first.
        if (Y_VecGetLayerCount(m_d) > 0 && Y_VecGetActiveLayer(m_d, &active) != YX_OK) {
            _VECTORLAYER first{};
            if (Y_VecGetLayerByIndex(m_d, 0, &first) == YX_OK) Y_VecSetActiveLayer(m_d, &first);
        }
    }
    return YX_OK;
}

int Reader::Section(const std::string &name) {
    if (name == "HEADER") {
        int s = ReadHeader();
        if (s != YX_OK) return s;
        // x and y must truly grow, while z may be equal: limits are usually written without z,
        // which reads as 0 on both sides. An extent whose minimum lies above its maximum fails
        // here and counts as not given.
        auto valid = [](const _VECTORPOINT &a, const _VECTORPOINT &b) {
            return a.x < b.x && a.y < b.y && a.z <= b.z;
        };
        const Header &h = m_header;
        const _VECTORPOINT *lo = nullptr, *hi = nullptr;
        if (h.extMin && h.extMax && valid(h.emin, h.emax)) {
            lo = &h.emin;
            hi = &h.emax;
        } else if (m_limitsDo && h.limMin && h.limMax && valid(h.lmin, h.lmax)) {
            lo = &h.lmin;
            hi = &h.lmax;
        }
        // limits are the paper, not the drawing (ezdxf leaves the extent unset
        // and the limits at A3): they size only a drawing without objects
        if (lo) {
            Y_VecSetParallelogram(m_d, lo, hi);
            Y_VecSetOrigin(m_d, nullptr);
            Y_VecSetCamera(m_d, nullptr);
            m_extentSet = true;
            // An information request needs nothing but the size, so reading stops here and the
            // entities are never parsed.
            if (m_info) return 2;
        }
        return YX_OK;
    }
    if (name == "CLASSES") return ReadClasses();
    if (name == "TABLES") return ReadTables();
    if (name == "BLOCKS") {
        // FindLayer needs at least one layer to fall back on. A file without a LAYER table gets
        // layer "0" here, or at the entities if it has no blocks either.
        if (m_layers.empty()) {
            const int s = DefaultLayer();
            if (s != YX_OK) return s;
        }
        return ReadBlocks();
    }
    if (name == "ENTITIES") {
        if (m_layers.empty()) {
            const int s = DefaultLayer();
            if (s != YX_OK) return s;
        }
        // The pending inserts are resolved before the section's own entities are read, so the
        // blocks these use are complete when cloned. The list is swapped out first, which leaves
        // m_pending empty while the loop runs.
        m_inEntities = true;
        std::vector<Insert> pending;
        pending.swap(m_pending);
        for (const Insert &ins : pending) {
            const int s = Resolve(ins);
            if (s != YX_OK) return s;
        }
        return ReadEntities();
    }
    if (name == "OBJECTS") return SkipTo("ENDSEC");
    // Names are compared exactly, and a section not listed above refuses the file.
    return YX_ERR_FORMAT;
}

// The marker is tested before the end of the file, since the marker itself may be the very last
// line. Without the AtEnd test a file lacking the marker would loop for ever over empty groups.
int Reader::SkipTo(const char *marker) {
    Group g;
    for (;;) {
        int s = m_g.Next(g);
        if (s != YX_OK) return s;
        if (g.Is(0, marker)) return YX_OK;
        if (m_g.AtEnd()) return YX_ERR_FORMAT;
    }
}

int Reader::ReadHeader() {
    Group g;
    for (;;) {
        int s = m_g.Next(g);
        if (s != YX_OK) return s;
        if (g.Is(0, "ENDSEC")) return YX_OK;
        if (m_g.AtEnd()) return YX_ERR_FORMAT;
        // Values of variables that are not wanted pass by here, because only code 9 starts a
        // variable.
        if (g.code != 9) continue;
        // variable names are compared as written
        bool *seen = nullptr;
        // The name chooses where the value goes: seen and pt for a corner, dv for a plain number.
        // Exactly one of seen and dv is set for a known variable and neither for others.
        _VECTORPOINT *pt = nullptr;
        double *dv = nullptr;
        if (g.raw == "$EXTMIN") seen = &m_header.extMin, pt = &m_header.emin;
        else if (g.raw == "$EXTMAX") seen = &m_header.extMax, pt = &m_header.emax;
        else if (g.raw == "$LIMMIN") seen = &m_header.limMin, pt = &m_header.lmin;
        else if (g.raw == "$LIMMAX") seen = &m_header.limMax, pt = &m_header.lmax;
        else if (g.raw == "$DIMTXT") dv = &m_header.dimtxt;
        if (!seen && !dv) continue;
        Group v;
        if ((s = m_g.Next(v)) != YX_OK) return s;
        // A variable without a value: the code 0 already belongs to the section's structure, most
        // likely ENDSEC, so the loop must see it again.
        if (v.code == 0) {
            if ((s = m_g.PushBack(v)) != YX_OK) return s;
            continue;
        }
        // For a corner the first occurrence wins, while a repeated $DIMTXT overwrites the earlier
        // one. A value of the wrong kind changes nothing.
        if (seen && !*seen && KindOf(v.code) == Kind::kPoint) {
            *seen = true;
            *pt = v.pt;
        } else if (dv && KindOf(v.code) == Kind::kDouble) {
            *dv = v.d;
        }
    }
}

int Reader::ReadClasses() { return SkipTo("ENDSEC"); }

int Reader::ReadTables() {
    Group g;
    for (;;) {
        int s = m_g.Next(g);
        if (s != YX_OK) return s;
        if (g.Is(0, "ENDSEC")) return YX_OK;
        if (g.code == 999) continue;
        if (!g.Is(0, "TABLE")) return YX_ERR_FORMAT;
        Group name;
        if ((s = m_g.Next(name)) != YX_OK) return s;
        // These tables are read entry by entry, though only LAYER and STYLE leave anything behind.
        // Other tables are skipped to their ENDTAB without a look at their structure.
        static const char *known[] = {"APPID", "BLOCK_RECORD", "DIMSTYLE", "LAYER", "LTYPE",
                                      "STYLE", "UCS", "VIEW", "VPORT"};
        bool isKnown = false;
        for (const char *k : known) isKnown = isKnown || (name.code == 2 && name.trimmed == k);
        s = isKnown ? ReadTable(name.trimmed) : SkipTo("ENDTAB");
        if (s != YX_OK) return s;
    }
}

int Reader::ReadTable(const std::string &name) {
    Group g;
    int s;
    // the table's own groups
    for (;;) {
        if ((s = m_g.Next(g)) != YX_OK) return s;
        if (g.code == 0) break;
    }
    for (;;) {
        if (g.Is(0, "ENDTAB")) return YX_OK;
        // Each entry must carry the name of its table. This also ends a table cut off by the end
        // of the file, where the name is empty.
        if (g.code != 0 || g.trimmed != name) return YX_ERR_FORMAT;
        LayerRec layer;
        StyleRec style;
        // Leaves g at the next code 0, either another entry or ENDTAB, which the outer loop then
        // judges without reading again.
        for (;;) {
            if ((s = m_g.Next(g)) != YX_OK) return s;
            if (g.code == 0) break;
            if (name == "LAYER") {
                // Taken with its blanks, as entities' layer names are too, so the exact comparison
                // in FindLayer matches.
                if (g.code == 2) layer.name = g.raw;
                else if (g.code == 62) layer.color = static_cast<int16_t>(g.i);
                else if (g.code == 70) layer.flags = static_cast<int16_t>(g.i);
            } else if (name == "STYLE") {
                if (g.code == 2) style.name = g.raw;
                else if (g.code == 3) style.font = g.raw;
            }
        }
        if (name == "LAYER") {
            _VECTORLAYERDESC desc{};
            desc.nSize = 57;
            // At most 40 bytes go to the kernel, and it may rename duplicates. Entities are
            // matched by the full name in the record instead, so neither affects the lookup.
            std::strncpy(desc.szName, layer.name.c_str(), 40);
            // A negative colour means the layer is off: -7 makes it invisible and leaves colour 7
            // for its entities.
            desc.bVisible = layer.color >= 0 ? 1 : 0;
            if (layer.color < 0) layer.color = -layer.color;
            int r = Y_VecAddLayer(m_d, &desc, &layer.ref, VECTOR_FLAGS_RENAME_DUPLICATES);
            if (r == YX_OK) {
                layer.added = true;
                if (layer.name == "0") Y_VecSetActiveLayer(m_d, &layer.ref);
            } else if (r != YX_VEC_SKIPPED) {
                return r;
            }
            // Skipped layers are recorded as well; Entity then sees added as false and leaves out
            // what lies on them.
            m_layers.push_back(layer);
        } else if (name == "STYLE") {
            m_styles.push_back(style);
        }
    }
}

int Reader::DefaultLayer() {
    LayerRec l;
    l.name = "0";
    l.color = 7;
    _VECTORLAYERDESC desc{};
    desc.nSize = 57;
    std::strcpy(desc.szName, "0");
    desc.bVisible = 1;
    const int r = Y_VecAddLayer(m_d, &desc, &l.ref, VECTOR_FLAGS_RENAME_DUPLICATES);
    if (r == YX_OK) {
        l.added = true;
        Y_VecSetActiveLayer(m_d, &l.ref);
    } else if (r != YX_VEC_SKIPPED) {
        return r;
    }
    m_layers.push_back(l);
    return YX_OK;
}

// An unknown name falls back to the first layer, so an entity is not lost over it. On YX_OK the
// pointer is set; with no layers at all it is left untouched.
int Reader::FindLayer(const std::string &name, LayerRec **out) {
    if (m_layers.empty()) return YX_ERR_VEC_LAYER_NOT_FOUND;
    for (LayerRec &l : m_layers)
        if (l.name == name) {
            *out = &l;
            return YX_OK;
        }
    *out = &m_layers.front();
    return YX_OK;
}

// Finds the first block of that name, which may be one the kernel skipped, so callers test added.
// The pointer holds until the next block is recorded.
BlockRec *Reader::FindBlock(const std::string &name) {
    auto it = m_blockIndex.find(name);
    return it == m_blockIndex.end() ? nullptr : &m_blocks[it->second];
}

int Reader::ReadBlocks() {
    Group g;
    for (;;) {
        int s = m_g.Next(g);
        if (s != YX_OK) return s;
        if (g.Is(0, "ENDSEC")) return YX_OK;
        if (m_g.AtEnd()) return YX_ERR_FORMAT;
        if (g.Is(0, "BLOCK")) {
            // Closes the block before this one in case it had no ENDBLK.
            m_current = -1;
            BlockRec b;
            // The index this block will have once it is pushed, needed beforehand as the group's
            // tag.
            const size_t index = m_blocks.size();
            bool made = false;
            for (;;) {
                if ((s = m_g.Next(g)) != YX_OK) return s;
                if (g.code == 0) break;
                if (g.code == 8) b.layer = g.raw;
                else if (g.code == 70) b.flags = static_cast<int16_t>(g.i);
                else if (g.code == 10) b.base = g.pt;
                else if (g.code == 2 && !made) {
                    made = true;
                    b.name = g.raw;
                    _VECTORGROUPDESC desc{};
                    desc.nSize = 49;
                    std::strncpy(desc.szName, b.name.c_str(), 40);
                    desc.nUserTag = static_cast<int32_t>(index);
                    const int r = Y_VecAddGroup(m_d, &desc, &b.ref, VECTOR_FLAGS_RENAME_DUPLICATES);
                    if (r == YX_OK) b.added = true;
                    else if (r != YX_VEC_SKIPPED) return r;
                }
            }
            // From here inserts can find the block, those inside its own definition included.
            m_blocks.push_back(b);
            if (!m_blockIndex.count(b.name)) m_blockIndex[b.name] = index;
            if (b.added) m_current = static_cast<int>(index);
            // The code 0 that ended the block's own groups is its first entity or ENDBLK, and the
            // loop has to meet it again.
            if ((s = m_g.PushBack(g)) != YX_OK) return s;
            continue;
        }
        if (g.Is(0, "ENDBLK")) {
            m_current = -1;
            // ENDBLK has groups of its own, such as a handle or layer, which are passed over up to
            // the next code 0.
            for (;;) {
                if ((s = m_g.Next(g)) != YX_OK) return s;
                if (g.code == 0) break;
            }
            if ((s = m_g.PushBack(g)) != YX_OK) return s;
            continue;
        }
        if (g.code != 0) continue; // stray groups between entities
        if ((s = Entity(g)) != YX_OK) return s;
    }
}

int Reader::ReadEntities() {
    Group g;
    // Objects go to layers from here on, even if the last block was never closed.
    m_current = -1;
    for (;;) {
        int s = m_g.Next(g);
        if (s != YX_OK) return s;
        if (g.Is(0, "ENDSEC")) return YX_OK;
        if (m_g.AtEnd()) return YX_ERR_FORMAT;
        if (g.code != 0) continue;
        if ((s = Entity(g)) != YX_OK) return s;
    }
}

// In a block the number stands for what the insert will see. A BYBLOCK entity on layer "0" stays 0
// there, and on another layer takes that layer's colour. Outside a block no insert can colour it,
// so it takes the layer's colour on layer "0" and 7 elsewhere.
int Reader::ColorNumber(const Common &c, const LayerRec &l) const {
    if (c.color == 256) return l.color;
    if (c.color == 0) {
        const bool layer0 = EqualNoCase(c.layer, "0");
        if (m_current < 0) return layer0 ? l.color : 7;
        return layer0 ? 0 : l.color;
    }
    return c.color;
}

int Reader::Add(const LayerRec &l, int type, void *desc) {
    _VECTOROBJECT o{};
    int r;
    if (m_current >= 0) {
        BlockRec &b = m_blocks[static_cast<size_t>(m_current)];
        r = yx::vflt::AddObjectToGroup(m_d, &b.ref, type, desc, &o);
        if (r == YX_OK) {
            // One entry for each object that really entered the group, in the same order. Variant
            // pairs the k-th object with the k-th entry, so a skipped object must not leave one.
            b.byBlock.push_back(m_entityByBlock);
            b.anyByBlock = b.anyByBlock || m_entityByBlock;
            // Holds only while all objects are BYBLOCK, unfilled and no clones. One red circle
            // among BYBLOCK lines turns it off for good, as the clone's pen would recolour that
            // circle too.
            b.onlyByBlockOutlines = b.onlyByBlockOutlines && m_entityByBlock && !m_entityFilled && type != VECTOR_CLONE;
        }
    } else {
        r = yx::vflt::AddObject(m_d, &l.ref, type, desc, &o);
    }
    if (r == YX_OK && m_current < 0) ++m_added;
    // An object the kernel skipped is not a failure of the file, so reading goes on without it.
    return r == YX_VEC_SKIPPED ? YX_OK : r;
}

// A polyline's segments, bulged ones as arcs, wide ones as filled bands.
int Reader::AddPolyVertices(const LayerRec &l, const std::vector<PolyVertex> &v, bool closed, COLORREF col) {
    if (v.empty()) return YX_OK;
    // A closed polyline has one more segment, from the last vertex back to the first: four
    // vertices give 4 segments closed and 3 open. The widths of an open polyline's last vertex
    // start no segment and are ignored.
    const size_t segments = closed ? v.size() : v.size() - 1;
    bool wide = false;
    for (size_t i = 0; i < segments; ++i) wide = wide || v[i].startWidth > 0 || v[i].endWidth > 0;
    // each segment flattened: its points after the first, with the half width at each
    struct Step {
        _VECTORPOINT p;
        double half;
    };
    std::vector<Step> steps;
    std::vector<size_t> corners; // index in steps of each segment's end
    steps.push_back({v[0].p, v[0].startWidth / 2});
    for (size_t i = 0; i < segments; ++i) {
        const PolyVertex &a = v[i];
        const _VECTORPOINT b = v[(i + 1) % v.size()].p;
        const double dx = b.x - a.p.x, dy = b.y - a.p.y, chord = std::hypot(dx, dy);
        int n = 1;
        double cx = 0, cy = 0, r = 0, a0 = 0, sweep = 0;
        // Without a chord the bulge fixes no circle, so the segment stays straight.
        if (a.bulge != 0 && std::isfinite(a.bulge) && chord > 0) {
            sweep = 4 * std::atan(a.bulge);
            // k gives the centre's distance from the chord's middle in units of the chord. From
            // (0,0) to (2,0) with bulge 1: sweep is pi, k is 0, the centre is (1,0), r is 1 and a0
            // is pi. Halfway the angle is 3 pi / 2, which is the point (1,-1), so a positive bulge
            // curves to the right of the direction of travel.
            const double k = (1 - a.bulge * a.bulge) / (4 * a.bulge);
            cx = (a.p.x + b.x) / 2 - k * dy;
            cy = (a.p.y + b.y) / 2 + k * dx;
            r = std::hypot(a.p.x - cx, a.p.y - cy);
            a0 = std::atan2(a.p.y - cy, a.p.x - cx);
            // Steps of at most 5 degrees, so a half circle takes about 36 and no arc more than 72.
            // An arc under 5 degrees becomes its chord.
            n = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / (M_PI / 36))), 1, 72);
        }
        for (int k = 1; k <= n; ++k) {
            const double t = static_cast<double>(k) / n;
            _VECTORPOINT p = b;
            // The last step uses the vertex itself instead of the computed point, so rounding
            // leaves no gap to the next segment.
            if (n > 1 && k < n) p = _VECTORPOINT{cx + r * std::cos(a0 + sweep * t), cy + r * std::sin(a0 + sweep * t), a.p.z, 0};
            // A segment lies wholly at the height of the vertex that starts it.
            p.z = a.p.z;
            steps.push_back({p, (a.startWidth + (a.endWidth - a.startWidth) * t) / 2});
        }
        // Index of the segment's end in steps; the band drawing below finds the vertices among the
        // arc steps by it.
        corners.push_back(steps.size() - 1);
    }
    const _VECTORPEN pen = PenOf(col);
    // Without any width the whole outline is one object. Otherwise each step becomes an object of
    // its own.
    if (!wide) {
        std::vector<_VECTORPOINT> pts;
        pts.reserve(steps.size());
        for (const Step &st : steps) pts.push_back(st.p);
        _VECTORCURVEOPENED d{};
        d.Object = HeadOf(VECTOR_POLYLINE, 60);
        d.Point = pts.data();
        d.PointCount = static_cast<int32_t>(pts.size());
        d.Pen = pen;
        return Add(l, VECTOR_POLYLINE, &d);
    }
    const _VECTORBRUSH brush = BrushOf(col, false);
    // Has to be set before the first Add, which reads it to decide whether a clone's pen could
    // draw the block.
    m_entityFilled = true;
    auto polygon = [&](std::initializer_list<_VECTORPOINT> q) {
        std::vector<_VECTORPOINT> pts(q);
        _VECTORCURVECLOSED d{};
        d.Object = HeadOf(VECTOR_POLYGON, 80);
        d.Point = pts.data();
        d.PointCount = static_cast<int32_t>(pts.size());
        d.Pen = pen;
        d.Brush = brush;
        d.PolyFillMode = 1;
        return Add(l, VECTOR_POLYGON, &d);
    };
    // the start and end widths of a segment hold at its end points
    std::vector<double> startHalf(steps.size(), 0);
    std::vector<bool> joint(steps.size(), false); // a vertex of the polyline, not a step of an arc
    size_t seg = 0;
    // steps[].half at a vertex is the end width of the segment that arrives there, while the next
    // segment may start with another. So the first step of each segment takes its start from
    // v[seg], and later steps go on from the interpolated width. With two straight segments
    // corners is {1, 2}; step 2 takes v[1].startWidth / 2, and index 1 is marked a joint.
    for (size_t i = 1; i < steps.size(); ++i) {
        const size_t begin = seg == 0 ? 0 : corners[seg - 1];
        startHalf[i - 1] = i - 1 == begin ? v[seg].startWidth / 2 : steps[i - 1].half;
        joint[i - 1] = i - 1 == begin && seg > 0;
        if (i == corners[seg]) ++seg;
    }
    _VECTORPOINT prevN{};
    bool havePrev = false;
    int s = YX_OK;
    for (size_t i = 1; i < steps.size() && s == YX_OK; ++i) {
        const _VECTORPOINT &p = steps[i - 1].p, &q = steps[i].p;
        const double h0 = startHalf[i - 1], h1 = steps[i].half;
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        // A step of no length has no direction, and dividing by it would spoil the normal. The
        // comparison is written so that NaN is skipped as well.
        if (!(len > 0)) continue;
        // Unit normal to the left of the direction of travel; off moves a point along it, and a
        // negative distance gives the other side.
        const _VECTORPOINT nrm{-(q.y - p.y) / len, (q.x - p.x) / len, 0, 0};
        auto off = [](const _VECTORPOINT &a, const _VECTORPOINT &n, double h) {
            return _VECTORPOINT{a.x + n.x * h, a.y + n.y * h, a.z, 0};
        };
        if (h0 <= 0 && h1 <= 0) {
            s = AddLine(l, p, q, pen);
        } else {
            // The corners run round the band: left side forwards, right side back. In another
            // order the outline would cross itself.
            s = polygon({off(p, nrm, h0), off(q, nrm, h1), off(q, nrm, -h1), off(p, nrm, -h0)});
            // a vertex between two wide segments: the outer corner filled (bevel)
            if (s == YX_OK && havePrev && joint[i - 1] && h0 > 0) {
                // A triangle on each side of the vertex saves finding out which side is the outer
                // one, as the inner triangle falls within the bands.
                s = polygon({p, off(p, prevN, h0), off(p, nrm, h0)});
                if (s == YX_OK) s = polygon({p, off(p, prevN, -h0), off(p, nrm, -h0)});
            }
        }
        prevN = nrm;
        // A corner is filled only if the band before it still had width where it ended.
        havePrev = h1 > 0;
    }
    return s;
}

int Reader::AddLine(const LayerRec &l, const _VECTORPOINT &a, const _VECTORPOINT &b, const _VECTORPEN &pen) {
    _VECTORLINE d{};
    d.Object = HeadOf(VECTOR_LINE, 108);
    d.Point[0] = a;
    d.Point[1] = b;
    d.Pen = pen;
    return Add(l, VECTOR_LINE, &d);
}

// The groups of one entity up to the next code 0 (pushed back), the common
// fields taken out.
int Reader::Groups(Common &c, std::vector<Group> &out) {
    Group g;
    out.clear();
    for (;;) {
        int s = m_g.Next(g);
        if (s != YX_OK) return s;
        // The code 0 opens the next record and is left for the caller's loop. The end of the file
        // reads as code 0 too, so this loop always ends.
        if (g.code == 0) return m_g.PushBack(g);
        switch (g.code) {
        case 8: c.layer = g.raw; break;
        case 60: c.visibility = static_cast<int16_t>(g.i); break;
        case 62: c.color = static_cast<int16_t>(g.i); break;
        // Moving is fine because Next fills all fields of g afresh. Groups keep their file order,
        // which vertices and their widths need.
        default: out.push_back(std::move(g)); break;
        }
    }
}

void Reader::FontFor(const std::string &style, _VECTORFONT &f) const {
    f.nSize = 64;
    std::string face;
    if (m_styles.empty()) {
        face = style == "STANDARD" ? "Monotxt" : style;
    } else {
        // The first style serves when the name is unknown. Without any styles the style's name
        // itself is taken as the face, except that STANDARD becomes Monotxt.
        const StyleRec *found = &m_styles.front();
        for (const StyleRec &s : m_styles)
            if (s.name == style) {
                found = &s;
                break;
            }
        face = found->font;
    }
    // At most 31 bytes are copied and the last place is set to 0, as strncpy does not terminate a
    // longer name.
    std::strncpy(f.LogFont.lfFaceName, face.c_str(), 31);
    f.LogFont.lfFaceName[31] = 0;
}

int Reader::Resolve(const Insert &ins) {
    const int keep = m_current;
    m_current = -1;
    if (ins.inBlock) {
        BlockRec *owner = FindBlock(ins.ownerBlock);
        if (!owner || !owner->added) return YX_OK;
        // Adding now goes to the group of the block that held the insert, just as if the insert
        // had been converted where it stood.
        m_current = static_cast<int>(owner - m_blocks.data());
    }
    int s = YX_OK;
    LayerRec *l = nullptr;
    // The same test as for other entities: a skipped layer drops the insert from the drawing, but
    // inside a block the layer only gives the colour.
    if (FindLayer(ins.layer, &l) == YX_OK && (l->added || m_current >= 0)) {
        BlockRec *b = FindBlock(ins.block);
        if (b && b->added) s = AddClones(ins, *b);
    }
    m_current = keep;
    return s;
}

int Reader::AddClones(const Insert &ins, const BlockRec &b) {
    LayerRec *l = nullptr;
    int s = FindLayer(ins.layer, &l);
    if (s != YX_OK) return s;
    Common c;
    c.layer = ins.layer;
    c.color = ins.color;
    const int number = ColorNumber(c, *l);
    const COLORREF col = ColorOf(number);
    // Only the block's BYBLOCK entities take the insert's colour. A block of
    // nothing but BYBLOCK outlines is drawn whole in the clone's pen; any
    // other holding BYBLOCK entities is shown as a copy coloured so (the
    // clone's pen would paint its other entities too, its brush fill the
    // hollow ones). A BYBLOCK insert inside a block is coloured by the
    // insert of that block.
    m_entityByBlock = ins.color == 0;
    // Resolve comes here without passing through Entity, so both flags would still describe the
    // entity read last. They are set anew for the clones.
    m_entityFilled = false;
    _VECTORGROUP group = b.ref;
    const bool penDraws = b.anyByBlock && b.onlyByBlockOutlines;
    // For a block with a BYBLOCK line and a red circle, inserted in colour 3, the clone shows a
    // copy of the group in which only the line has colour 3. A BYBLOCK insert inside a block keeps
    // the plain group, because its final colour is known only when the outer block is inserted.
    if (b.anyByBlock && !penDraws && !(m_entityByBlock && m_current >= 0)) {
        s = Variant(static_cast<size_t>(&b - m_blocks.data()), number, 0, &group);
        if (s != YX_OK) return s;
    }
    _VECTORCLONE cl{};
    cl.Object = HeadOf(VECTOR_CLONE, 164);
    cl.Group = group;
    cl.Pen = PenOf(col);
    cl.Brush = BrushOf(col, false);
    cl.Flags = VECTOR_CLONE_USE_POINT_AS_ORIGIN | (penDraws ? VECTOR_CLONE_USE_PEN : 0);
    if (ins.dimension) {
        // A dimension's drawing is placed by an offset only; it has no scale, rotation or array.
        cl.Point = _VECTORPOINT{b.base.x + ins.at.x, b.base.y + ins.at.y, b.base.z + ins.at.z, 0};
        cl.Scale = _VECTORPOINT{1, 1, 1, 0};
        s = Add(*l, VECTOR_CLONE, &cl);
        return s == YX_ERR_PARAMETER ? YX_OK : s; // a block that would hold itself
    }
    cl.Scale = ins.scale;
    cl.Rotation = _VECTORPOINT{0, 0, ins.rotation, 0};
    // an array of clones is refused before it is made when it cannot fit the load's budget
    if ((s = yx::vflt::CheckObjects(uint64_t(ins.rows) * uint64_t(ins.cols))) != YX_OK) return s;
    // Rows run along y and columns along x, and each cell is a separate clone. A plain insert has
    // one of each.
    for (int r = 0; r < ins.rows; ++r)
        for (int k = 0; k < ins.cols; ++k) {
            cl.Point = _VECTORPOINT{ins.at.x + b.base.x + k * ins.colStep, ins.at.y + b.base.y + r * ins.rowStep,
                                    ins.at.z + b.base.z, 0};
            s = Add(*l, VECTOR_CLONE, &cl);
            if (s == YX_ERR_PARAMETER) return YX_OK; // a block that would hold itself
            if (s != YX_OK) return s;
        }
    return YX_OK;
}

// The block's group with its BYBLOCK objects in the given colour number,
// made once per block and colour; the block itself when it has none.
int Reader::Variant(size_t block, int colour, int depth, _VECTORGROUP *out) {
    *out = m_blocks[block].ref;
    // The depth limit ends a long chain of nested blocks; beyond it a block is shown in its
    // uncoloured form.
    if (!m_blocks[block].anyByBlock || depth > 16) return YX_OK;
    const auto key = std::make_pair(block, colour);
    if (auto it = m_variants.find(key); it != m_variants.end()) {
        *out = it->second;
        return YX_OK;
    }
    // The reference survives the recursion below, which makes new groups but never adds to
    // m_blocks.
    const BlockRec &b = m_blocks[block];
    _VECTORGROUPDESC desc{};
    desc.nSize = 49;
    // For block DOOR in colour 3 this is DOOR$3. Thirty characters, the sign and a 16 bit number
    // come to at most 37, so the 40 copied next never cut off the colour.
    const std::string name = b.name.substr(0, 30) + "$" + std::to_string(colour);
    std::strncpy(desc.szName, name.c_str(), 40);
    desc.nUserTag = static_cast<int32_t>(block);
    _VECTORGROUP g{8, -1};
    int r = Y_VecAddGroup(m_d, &desc, &g, VECTOR_FLAGS_RENAME_DUPLICATES);
    // No copy could be made, so the caller keeps the block's own group set above.
    if (r == YX_VEC_SKIPPED) return YX_OK;
    if (r != YX_OK) return r;
    // Entered before the copy is worked on, so a block met again in the same colour further down
    // finds this group and does not start over.
    m_variants[key] = g;
    r = Y_VecCopyGroup(m_d, &g, m_d, &b.ref, 0);
    if (r != YX_OK && r != YX_VEC_SKIPPED) return r;
    // The objects are gathered first and changed afterwards, so that nothing is altered during the
    // enumeration.
    std::vector<_VECTOROBJECT> objs;
    r = Y_VecEnumObjectsInGroup(
        m_d, &g,
        [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
            static_cast<std::vector<_VECTOROBJECT> *>(u)->push_back(*o);
            return YX_OK;
        },
        &objs, 0);
    if (r != YX_OK) return r;
    const std::vector<bool> byBlock = b.byBlock; // the recursion may add blocks' variants, not blocks
    const COLORREF col = ColorOf(colour);
    // Relies on the copy listing its objects in the order they were added to the original. The
    // second bound covers a copy with more objects than recorded flags.
    for (size_t k = 0; k < objs.size() && k < byBlock.size(); ++k) {
        if (!byBlock[k]) continue;
        _VECTOROBJECT &o = objs[k];
        if (o.nType == VECTOR_CLONE) {
            _VECTORCLONE cl{};
            if ((r = Y_VecGetObject(m_d, &o, VECTOR_CLONE, &cl)) != YX_OK) return r;
            // The clone knows its group only by index, so its block is searched by that. If the
            // nested block has BYBLOCK objects itself, the clone is pointed at a variant of it in
            // the same colour.
            for (size_t inner = 0; inner < m_blocks.size(); ++inner)
                if (m_blocks[inner].added && m_blocks[inner].ref.nIndex == cl.Group.nIndex) {
                    r = Variant(inner, colour, depth + 1, &cl.Group);
                    break;
                }
            // (a clone drawn in its pen is drawn in this colour)
            cl.Pen.LogPen.lopnColor = col;
            cl.Brush.LogBrush.lbColor = col;
            // Written back only if the nested variant worked, but freed in either case.
            if (r == YX_OK) r = Y_VecSetObject(m_d, &o, VECTOR_CLONE, &cl);
            Y_VecFreeObject(VECTOR_CLONE, &cl);
        } else {
            _VECTORPEN pen{};
            _VECTORBRUSH brush{};
            if ((r = Y_VecGetObjectAttributes(m_d, &o, nullptr, &pen, &brush, nullptr)) != YX_OK) return r;
            pen.LogPen.lopnColor = col;
            // A hollow brush paints nothing, so its colour is left as it is.
            if (brush.LogBrush.lbStyle != VECTOR_BS_HOLLOW) brush.LogBrush.lbColor = col;
            r = Y_VecSetObjectAttributes(m_d, &o, nullptr, &pen, &brush, nullptr, 0);
        }
        if (r == YX_VEC_SKIPPED) r = YX_OK;
        if (r != YX_OK) return r;
    }
    *out = g;
    return YX_OK;
}

// The first group of a code counts when a code is repeated; entities with repeated codes, such as
// light polylines, walk the list themselves. The pointer lives as long as the list.
const Group *Find(const std::vector<Group> &gs, int code) {
    for (const Group &g : gs)
        if (g.code == code) return &g;
    return nullptr;
}
// The default applies only when the code is absent. A code that is present with an unreadable
// value gives 0.
double Dbl(const std::vector<Group> &gs, int code, double dflt) {
    const Group *g = Find(gs, code);
    return g ? g->d : dflt;
}
int Int(const std::vector<Group> &gs, int code, int dflt) {
    const Group *g = Find(gs, code);
    return g ? g->i : dflt;
}

int Reader::Entity(const Group &start) {
    const std::string type = start.trimmed;
    Common c;
    std::vector<Group> gs;
    // All groups are taken in before anything is decided, so each early return below leaves the
    // reader at the next record.
    int s = Groups(c, gs);
    if (s != YX_OK) return s;
    ++m_entities;
    // Add reads both flags when the object goes into a block.
    m_entityByBlock = c.color == 0;
    m_entityFilled = type == "SOLID" || type == "TEXT" || type == "MTEXT" || type == "TOLERANCE";
    // Comes before the visibility test because the vertices follow as records of their own. A
    // hidden polyline still has to read them up to its SEQEND.
    if (type == "POLYLINE") return Polyline(c, gs);
    if (c.visibility == 1) return YX_OK;
    static const char *drawn[] = {"LINE", "POINT", "3DFACE", "TRACE", "SOLID", "ARC", "CIRCLE", "ELLIPSE",
                                  "LWPOLYLINE", "SPLINE", "INSERT", "DIMENSION", "TEXT", "MTEXT", "LEADER",
                                  "TOLERANCE"};
    bool known = false;
    for (const char *k : drawn) known = known || type == k;
    if (!known) return YX_OK;
    LayerRec *l = nullptr;
    if ((s = FindLayer(c.layer, &l)) != YX_OK) return s;
    // Inside a block the object belongs to the group, not to a layer, so a skipped layer matters
    // only outside.
    if (!l->added && m_current < 0) return YX_OK;
    const COLORREF col = ColorOf(ColorNumber(c, *l));
    const _VECTORPEN pen = PenOf(col);

    if (type == "LINE") {
        if (!Find(gs, 10) || !Find(gs, 11)) return YX_OK;
        return AddLine(*l, Find(gs, 10)->pt, Find(gs, 11)->pt, pen);
    }
    if (type == "POINT") {
        if (!Find(gs, 10)) return YX_OK;
        _VECTORVERTEX d{};
        d.Object = HeadOf(VECTOR_VERTEX, 80);
        d.Point = Find(gs, 10)->pt;
        d.Pen = pen;
        return Add(*l, VECTOR_VERTEX, &d);
    }
    if (type == "3DFACE" || type == "TRACE" || type == "SOLID") {
        const Group *p[4] = {Find(gs, 10), Find(gs, 11), Find(gs, 12), Find(gs, 13)};
        if (type == "SOLID" && (!p[0] || !p[1] || !p[2])) return YX_OK;
        _VECTORPOINT q[4];
        // A missing fourth corner repeats the third, which makes a triangle. Other missing corners
        // become the origin; a SOLID without its first three has been left out already.
        for (int i = 0; i < 4; ++i) q[i] = p[i] ? p[i]->pt : (i == 3 && p[2] ? p[2]->pt : _VECTORPOINT{});
        const int flags = type == "3DFACE" ? Int(gs, 70, 0) : 0;
        if (type == "3DFACE" && flags != 0) {
            for (int e = 0; e < 4; ++e) {
                // Bit e hides the edge from corner e to the next. Flags 5 hide edges 0 and 2,
                // leaving the lines from corner 1 to 2 and from corner 3 to 0. With all four bits
                // set nothing is drawn.
                if (flags & (1 << e)) continue;
                if ((s = AddLine(*l, q[e], q[(e + 1) % 4], pen)) != YX_OK) return s;
            }
            return YX_OK;
        }
        // SOLID and TRACE give their corners in zigzag order. (0,0), (1,0), (0,1), (1,1) would
        // cross itself as a polygon; with the last two exchanged it runs round the square. A
        // 3DFACE already runs round.
        std::vector<_VECTORPOINT> pts = type == "3DFACE" ? std::vector<_VECTORPOINT>{q[0], q[1], q[2], q[3]}
                                                         : std::vector<_VECTORPOINT>{q[0], q[1], q[3], q[2]};
        _VECTORCURVECLOSED d{};
        d.Object = HeadOf(VECTOR_POLYGON, 80);
        d.Point = pts.data();
        d.PointCount = 4;
        d.Pen = pen;
        d.Brush = BrushOf(col, type != "SOLID");
        d.PolyFillMode = 1;
        return Add(*l, VECTOR_POLYGON, &d);
    }
    if (type == "ARC") {
        if (!Find(gs, 10)) return YX_OK;
        _VECTORARC d{};
        d.Object = HeadOf(VECTOR_ARC, 104);
        d.Point = Find(gs, 10)->pt;
        d.Pen = pen;
        d.Radius = Dbl(gs, 40, 0);
        // Both angles missing means 0 to 0, which ArcAngles turns into a full circle.
        ArcAngles(Dbl(gs, 50, 0), Dbl(gs, 51, 0), &d.StartAngle, &d.SweepAngle);
        return Add(*l, VECTOR_ARC, &d);
    }
    if (type == "CIRCLE") {
        if (!Find(gs, 10)) return YX_OK;
        _VECTORCIRCLE d{};
        d.Object = HeadOf(VECTOR_CIRCLE, 104);
        d.Point = Find(gs, 10)->pt;
        d.Pen = pen;
        d.Brush = BrushOf(col, true);
        d.Radius = Dbl(gs, 40, 0);
        return Add(*l, VECTOR_CIRCLE, &d);
    }
    if (type == "ELLIPSE") {
        if (!Find(gs, 10) || !Find(gs, 11)) return YX_OK;
        // The end of the major axis relative to the centre, so its length is the major radius;
        // group 40 is the ratio of the minor to it.
        const _VECTORPOINT m = Find(gs, 11)->pt;
        // The parameters are in radians. The default end comes to 360 degrees with this factor, so
        // an ellipse without 41 and 42 passes the test for a full one below.
        const double s0 = Dbl(gs, 41, 0) * kRadToDeg, e0 = Dbl(gs, 42, 6.2831844) * kRadToDeg;
        const double major = std::sqrt(m.x * m.x + m.y * m.y), minor = major * Dbl(gs, 40, 1);
        double rx = major, ry = minor, sa = s0 + 90, ea = e0 + 90;
        if (std::fabs(m.y) > std::fabs(m.x)) {
            std::swap(rx, ry);
        } else {
            // Together with the 90 added above, an axis pointing right shifts the angles by 360,
            // which changes nothing, and one pointing left shifts them by 180.
            const double add = m.x >= 0 ? 270 : 90;
            sa += add;
            ea += add;
        }
        if (std::fabs(s0) <= 0.1 && std::fabs(e0 - 360) <= 0.1) {
            _VECTORELLIPSE d{};
            d.Object = HeadOf(VECTOR_ELLIPSE, 112);
            d.Point = Find(gs, 10)->pt;
            d.Pen = pen;
            d.Brush = BrushOf(col, true);
            d.RadiusX = rx;
            d.RadiusY = ry;
            return Add(*l, VECTOR_ELLIPSE, &d);
        }
        _VECTORELLIPTICALARC d{};
        d.Object = HeadOf(VECTOR_ELLIPTICALARC, 112);
        d.Point = Find(gs, 10)->pt;
        d.Pen = pen;
        d.RadiusX = rx;
        d.RadiusY = ry;
        ArcAngles(sa, ea, &d.StartAngle, &d.SweepAngle);
        return Add(*l, VECTOR_ELLIPTICALARC, &d);
    }
    if (type == "LWPOLYLINE") {
        const Group *cnt = Find(gs, 90);
        // A count limits the vertices but is not needed: without one all are taken. It reserves no
        // memory, so a false count does no harm.
        const int64_t limit = cnt ? cnt->i : INT64_MAX;
        const double elevation = Dbl(gs, 38, 0), constant = Dbl(gs, 43, 0);
        // 40, 41 and 42 belong to the vertex before them
        std::vector<PolyVertex> v;
        bool past = false; // vertices beyond the count
        for (const Group &g : gs) {
            if (g.code == 10) {
                // Widths and bulges after a vertex beyond the count must be dropped with it, or
                // they would overwrite those of the last vertex kept.
                past = static_cast<int64_t>(v.size()) >= limit;
                if (past) continue;
                PolyVertex pv;
                pv.p = g.pt;
                // The vertices have only x and y; the height is common to all and comes from group
                // 38.
                pv.p.z = elevation;
                v.push_back(pv);
            } else if (!v.empty() && !past && (g.code == 40 || g.code == 41 || g.code == 42)) {
                (g.code == 40 ? v.back().startWidth : g.code == 41 ? v.back().endWidth : v.back().bulge) = g.d;
            }
        }
        if (v.empty()) return YX_OK;
        // A constant width replaces the widths given at the vertices.
        if (constant > 0)
            for (PolyVertex &pv : v) pv.startWidth = pv.endWidth = constant;
        for (PolyVertex &pv : v) {
            // a negative or absurd width is no width
            if (!(pv.startWidth > 0) || !std::isfinite(pv.startWidth)) pv.startWidth = 0;
            if (!(pv.endWidth > 0) || !std::isfinite(pv.endWidth)) pv.endWidth = 0;
        }
        return AddPolyVertices(*l, v, (Int(gs, 70, 0) & 1) != 0, col);
    }
    if (type == "LEADER") {
        const Group *cnt = Find(gs, 76);
        const int64_t limit = cnt ? cnt->i : INT64_MAX;
        std::vector<_VECTORPOINT> pts;
        // Only the leader's line is drawn, with its vertices in file order and no more than group
        // 76 allows when it is given.
        for (const Group &g : gs)
            if (g.code == 10 && static_cast<int64_t>(pts.size()) < limit) pts.push_back(g.pt);
        if (pts.empty()) return YX_OK;
        _VECTORCURVEOPENED d{};
        d.Object = HeadOf(VECTOR_POLYLINE, 60);
        d.Point = pts.data();
        d.PointCount = static_cast<int32_t>(pts.size());
        d.Pen = pen;
        return Add(*l, VECTOR_POLYLINE, &d);
    }
    if (type == "SPLINE") {
        const int ctrl = Int(gs, 73, 0), fitCount = Int(gs, 74, 0);
        if (ctrl <= 0) return YX_OK;
        std::vector<_VECTORPOINT> fit;
        // The curve is built from the fit points (group 11). The count of control points only has
        // to be positive and bounds the loop.
        for (const Group &g : gs)
            if (g.code == 11 && static_cast<int>(fit.size()) < fitCount) fit.push_back(g.pt);
        const int n = static_cast<int>(fit.size());
        // Each piece takes four fit points and shares its last with the next piece. Seven points
        // give two pieces, at k = 0 and k = 3; with fewer than four nothing is drawn.
        for (int k = 0; n - k > 3 && k < ctrl; k += 3) {
            const _VECTORPOINT &f0 = fit[k], &f1 = fit[k + 1], &f2 = fit[k + 2], &f3 = fit[k + 3];
            _VECTORPOINT b[4] = {f0, {}, {}, f3};
            // Solves for the inner control points of a Bezier curve that passes f1 at t = 1/4 and
            // f2 at t = 3/4. With x values 0, 1, 3, 4: b2 = (8 * 64 - 320) / 72 = 2.67 and b1 =
            // (-24 + 64 - 4) / 27 = 1.33. b[1] is worked out from b[2], so the order matters.
            b[2].x = ((3 * f2.x - f1.x) * 64 - 80 * f3.x + 24 * f0.x) / 72;
            b[2].y = ((3 * f2.y - f1.y) * 64 - 80 * f3.y + 24 * f0.y) / 72;
            b[1].x = ((-3 * f0.x - b[2].x) * 9 + 64 * f1.x - f3.x) / 27;
            b[1].y = ((-3 * f0.y - b[2].y) * 9 + 64 * f1.y - f3.y) / 27;
            // Heights are not fitted: each inner control point takes that of the end next to it.
            b[1].z = f0.z;
            b[2].z = f3.z;
            _VECTORCURVEOPENED d{};
            d.Object = HeadOf(VECTOR_POLYBEZIER, 60);
            d.Point = b;
            d.PointCount = 4;
            d.Pen = pen;
            if ((s = Add(*l, VECTOR_POLYBEZIER, &d)) != YX_OK) return s;
        }
        return YX_OK;
    }
    if (type == "INSERT" || type == "DIMENSION") {
        Insert ins;
        ins.dimension = type == "DIMENSION";
        const Group *name = Find(gs, 2);
        if (!name) return YX_OK;
        ins.block = name->raw;
        ins.layer = c.layer;
        ins.color = c.color;
        if (ins.dimension) {
            const Group *at = Find(gs, 12);
            ins.at = at ? at->pt : _VECTORPOINT{};
        } else {
            const Group *at = Find(gs, 10);
            ins.at = at ? at->pt : _VECTORPOINT{};
            ins.scale = _VECTORPOINT{Dbl(gs, 41, 1), Dbl(gs, 42, 1), Dbl(gs, 43, 1), 0};
            ins.rotation = Dbl(gs, 50, 0);
            // A missing, zero or negative count means one, so an insert is drawn at least once.
            // The upper bound keeps rows times columns well within the 64 bits of the budget
            // check.
            ins.cols = std::clamp(Int(gs, 70, 1), 1, 32767);
            ins.rows = std::clamp(Int(gs, 71, 1), 1, 32767);
            ins.colStep = Dbl(gs, 44, 0);
            ins.rowStep = Dbl(gs, 45, 0);
        }
        ins.inBlock = m_current >= 0;
        if (ins.inBlock) ins.ownerBlock = m_blocks[static_cast<size_t>(m_current)].name;
        BlockRec *b = FindBlock(ins.block);
        // The block is known, so its clones are made at once; if the kernel skipped it, the insert
        // vanishes too.
        if (b) return b->added ? AddClones(ins, *b) : YX_OK;
        // The block may be defined further on in the section, so the insert is kept with the name
        // of the block it stands in.
        if (!m_inEntities) m_pending.push_back(ins);
        return YX_OK;
    }
    if (type == "TEXT" || type == "MTEXT") return Text(c, *l, gs, type == "MTEXT");
    if (type == "TOLERANCE") return Tolerance(c, *l, gs);
    return YX_OK;
}

int Reader::Polyline(Common &c, const std::vector<Group> &own) {
    // This point is added to each vertex, so the elevation of a 2D polyline, given as its z,
    // reaches all of them.
    const _VECTORPOINT elev = Find(own, 10) ? Find(own, 10)->pt : _VECTORPOINT{};
    const int flags = Int(own, 70, 0);
    // Held in 64 bits because they are multiplied and added to below.
    const int64_t M = Int(own, 71, 0), N = Int(own, 72, 0);
    std::vector<_VECTORPOINT> pos;
    std::vector<PolyVertex> flat; // the positions with their widths and bulges
    const double width0 = Dbl(own, 40, 0), width1 = Dbl(own, 41, 0);
    struct Face {
        int a, b, c;
    };
    std::vector<Face> faces;
    Group g;
    int s;
    for (;;) {
        if ((s = m_g.Next(g)) != YX_OK) return s;
        // Groups has given back the code 0 of each record, so one has to come here. A polyline cut
        // off by the end of the file brings an empty name and is refused below.
        if (g.code != 0) return YX_ERR_FORMAT;
        if (g.trimmed == "SEQEND") {
            Common sc;
            std::vector<Group> rest;
            // SEQEND's own groups are read and dropped, which leaves the reader at the next
            // entity.
            if ((s = Groups(sc, rest)) != YX_OK) return s;
            break;
        }
        if (g.trimmed != "VERTEX") return YX_ERR_FORMAT;
        Common vc;
        std::vector<Group> vg;
        if ((s = Groups(vc, vg)) != YX_OK) return s;
        const int vf = Int(vg, 70, 0);
        const _VECTORPOINT p = Find(vg, 10) ? Find(vg, 10)->pt : _VECTORPOINT{};
        // Any of the bits up to 64, or no bits at all, makes the vertex a position. Flags 192 (128
        // + 64) are therefore a position, while 128 alone is a face record that names positions by
        // number.
        if ((vf & 64) || vf == 0 || (vf & 63)) {
            pos.push_back(_VECTORPOINT{p.x + elev.x, p.y + elev.y, p.z + elev.z, 0});
            PolyVertex pv;
            pv.p = pos.back();
            // A vertex without widths of its own takes those of the polyline.
            pv.startWidth = Dbl(vg, 40, width0);
            pv.endWidth = Dbl(vg, 41, width1);
            pv.bulge = Dbl(vg, 42, 0);
            if (!(pv.startWidth > 0) || !std::isfinite(pv.startWidth)) pv.startWidth = 0;
            if (!(pv.endWidth > 0) || !std::isfinite(pv.endWidth)) pv.endWidth = 0;
            flat.push_back(pv);
        } else if ((vf & 128) && !(vf & 127)) {
            // Positions are numbered from 1, and a negative number only marks a hidden edge, so
            // the sign is dropped.
            int idx[3] = {std::abs(Int(vg, 71, 0)), std::abs(Int(vg, 72, 0)), std::abs(Int(vg, 73, 0))};
            for (int &i : idx)
                if (i < 1 || i >= static_cast<int>(pos.size())) i = 1;
            faces.push_back(Face{idx[0], idx[1], idx[2]});
            (void)faces;
            if (idx[0] == idx[1] || idx[1] == idx[2] || idx[0] == idx[2] || pos.size() <= 3) continue;
            if (c.visibility == 1) continue;
            LayerRec *l = nullptr;
            if ((s = FindLayer(c.layer, &l)) != YX_OK) return s;
            if (!l->added && m_current < 0) continue;
            // Faces are drawn while the vertices are still being read, so a face can name only
            // positions that came before it.
            std::vector<_VECTORPOINT> tri{pos[static_cast<size_t>(idx[0] - 1)], pos[static_cast<size_t>(idx[1] - 1)],
                                          pos[static_cast<size_t>(idx[2] - 1)]};
            _VECTORCURVEOPENED d{};
            d.Object = HeadOf(VECTOR_POLYLINE, 60);
            d.Point = tri.data();
            d.PointCount = 3;
            d.Pen = PenOf(ColorOf(ColorNumber(c, *l)));
            if ((s = Add(*l, VECTOR_POLYLINE, &d)) != YX_OK) return s;
        }
    }
    // Tested here and not at the start, since all vertices had to be read first.
    if (c.visibility == 1 || pos.empty()) return YX_OK;
    LayerRec *l = nullptr;
    if ((s = FindLayer(c.layer, &l)) != YX_OK) return s;
    if (!l->added && m_current < 0) return YX_OK;
    const COLORREF col = ColorOf(ColorNumber(c, *l));
    // 1 when the mesh closes on itself in that direction, which adds one strip of quads from the
    // last line back to the first.
    const int cm = flags & 1, cn = (flags & 32) ? 1 : 0;
    // Passing this test means M is at least 1, and the next line makes sure of N, so the divisions
    // and remainders below never have a zero divisor.
    if ((flags & 16) && M + cm > 1) {
        if (N <= 0) return YX_OK;
        // only rows that were read can hold a quad
        const int64_t rows = (static_cast<int64_t>(pos.size()) + N - 1) / N;
        const int64_t lastI = std::min<int64_t>(M + cm - 1, rows);
        // Positions are stored row by row, N to a row. A place beyond the last one read gives
        // null, and its quad is left out.
        auto at = [&](int64_t r, int64_t k) -> const _VECTORPOINT * {
            const int64_t i = N * r + k;
            return i < static_cast<int64_t>(pos.size()) ? &pos[static_cast<size_t>(i)] : nullptr;
        };
        for (int64_t i = 0; i < lastI; ++i)
            for (int64_t j = 0; j + 1 < N + cn; ++j) {
                // The remainders lead the closing strips back to row or column 0. In a mesh closed
                // in M with M = 4, i = 3 joins row 3 to row 0.
                const _VECTORPOINT *q[4] = {at(i % M, j % N), at(i % M, (j + 1) % N), at((i + 1) % M, (j + 1) % N),
                                            at((i + 1) % M, j % N)};
                if (!q[0] || !q[1] || !q[2] || !q[3]) continue;
                _VECTORPOINT pts[4] = {*q[0], *q[1], *q[2], *q[3]};
                _VECTORCURVECLOSED d{};
                d.Object = HeadOf(VECTOR_POLYGON, 80);
                d.Point = pts;
                d.PointCount = 4;
                d.Pen = PenOf(col);
                d.Brush = BrushOf(col, true);
                d.PolyFillMode = 1;
                if ((s = Add(*l, VECTOR_POLYGON, &d)) != YX_OK) return s;
            }
        return YX_OK;
    }
    // a 2D polyline (not 3D, mesh or faces) has bulges and widths
    if (!(flags & (8 | 16 | 64))) return AddPolyVertices(*l, flat, (flags & 1) != 0, col);
    // A polyline object is an open run of points, so closing it means repeating the first.
    if (flags & 1) pos.push_back(pos.front());
    _VECTORCURVEOPENED d{};
    d.Object = HeadOf(VECTOR_POLYLINE, 60);
    d.Point = pos.data();
    d.PointCount = static_cast<int32_t>(pos.size());
    d.Pen = PenOf(col);
    return Add(*l, VECTOR_POLYLINE, &d);
}

int Reader::Text(const Common &c, const LayerRec &l, const std::vector<Group> &gs, bool mtext) {
    std::string text;
    if (mtext) {
        // Long text comes in pieces: the groups 3 in file order, then group 1 with the end. Other
        // orders would scramble it.
        for (const Group &g : gs)
            if (g.code == 3) text += g.raw;
        if (const Group *g = Find(gs, 1)) text += g->raw;
    } else if (const Group *g = Find(gs, 1)) {
        text = g->raw;
    }
    if (text.empty()) return YX_OK;
    bool underline = false;
    text = mtext ? RewriteMText(text, &underline) : RewriteText(text, &underline);
    const double height = Dbl(gs, 40, 0);
    const COLORREF col = ColorOf(ColorNumber(c, l));
    _VECTORTEXT d{};
    d.Object = HeadOf(VECTOR_TEXT, 184);
    d.Point = Find(gs, 10) ? Find(gs, 10)->pt : _VECTORPOINT{};
    // Stands for multi-line text; PlaceText replaces it with a measured height for single-line
    // text when the face can be measured.
    d.CharHeight = 1.5 * height;
    d.Pen = PenOf(col);
    d.Brush = BrushOf(col, false);
    const Group *style = Find(gs, 7);
    FontFor(style ? style->raw : "STANDARD", d.Font);
    d.Font.LogFont.lfUnderline = underline ? 1 : 0;
    double rotation;
    if (mtext) {
        static const int align[10] = {0,
                                      0,
                                      VECTOR_TEXT_HCENTER,
                                      VECTOR_TEXT_RIGHT,
                                      VECTOR_TEXT_VCENTER,
                                      VECTOR_TEXT_VCENTER | VECTOR_TEXT_HCENTER,
                                      VECTOR_TEXT_VCENTER | VECTOR_TEXT_RIGHT,
                                      VECTOR_TEXT_BOTTOM,
                                      VECTOR_TEXT_BOTTOM | VECTOR_TEXT_HCENTER,
                                      VECTOR_TEXT_BOTTOM | VECTOR_TEXT_RIGHT};
        const int a = Int(gs, 71, 1);
        // Numbers 1 to 9 go left, centre, right through the top, middle and bottom rows. Anything
        // else counts as top left.
        d.Flags = a >= 1 && a <= 9 ? align[a] : 0;
        // For multi-line text the angle is converted from radians, while single-line text gives it
        // in degrees below.
        rotation = Dbl(gs, 50, 0) * kRadToDeg;
        const Group *xdir = Find(gs, 11);
        if (rotation == 0 && xdir && xdir->pt.y == 1) rotation = 90;
    } else {
        rotation = Dbl(gs, 50, 0);
    }
    // The text object wants a writable, NUL-terminated string. The buffer must outlive both
    // PlaceText and Add, which read it through d.
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    d.Text = buf.data();
    // The next step multiplies by ten and converts to a LONG; the bound keeps the result below
    // 1e9, within 32 bits.
    if (!std::isfinite(rotation) || std::fabs(rotation) >= 1e8) rotation = 0;
    if (rotation != 0) {
        // The font takes tenths of a degree: 45.5 becomes 455. Both angles are set alike, so the
        // letters turn with the line.
        d.Font.LogFont.lfEscapement = static_cast<LONG>(rotation * 10);
        d.Font.LogFont.lfOrientation = d.Font.LogFont.lfEscapement;
    }
    if (!mtext) {
        const int s = PlaceText(d, gs, height, rotation);
        if (s != YX_OK) return s;
    }
    return Add(l, VECTOR_TEXT, &d);
}

// Ink heights of the face at a character height of 100: a capital's, the
// distance between lines, and how far a descender reaches below the baseline.
int Reader::MetricsOf(const _VECTORFONT &f, FaceMetrics **out) {
    const std::string key(f.LogFont.lfFaceName, strnlen(f.LogFont.lfFaceName, sizeof f.LogFont.lfFaceName));
    if (auto it = m_faces.find(key); it != m_faces.end()) {
        *out = &it->second;
        return YX_OK;
    }
    FaceMetrics *m = &m_faces[key];
    _VECTORTEXT u{};
    u.Object = HeadOf(VECTOR_TEXT, 184);
    u.CharHeight = 100;
    u.Font.nSize = 64;
    std::memcpy(u.Font.LogFont.lfFaceName, f.LogFont.lfFaceName, sizeof u.Font.LogFont.lfFaceName);
    double h[3] = {};
    // Each probe adds one unknown. If they measure 70, 220 and 241, a capital is 70 high, lines
    // are 150 apart and the g reaches 21 below its baseline.
    const char *probes[3] = {"H", "H\nH", "H\ng"};
    for (int i = 0; i < 3; ++i) {
        u.Text = const_cast<char *>(probes[i]);
        _VECTORPOINT size{};
        const int s = Y_VecCalculateTextParallelogram(m_d, &u, &size);
        if (s != YX_OK) return s;
        h[i] = size.y;
    }
    m->cap = h[0];
    m->line = h[1] - h[0];
    m->descent = std::max(0.0, h[2] - h[1]);
    *out = m;
    return YX_OK;
}

// How far a character's ink reaches above the baseline at a character height
// of 100 (below 0 for one without ink): its own height less what lies below
// the baseline, found under a capital on the line before.
int Reader::TopOf(const _VECTORFONT &f, FaceMetrics &m, unsigned char c, double *top) {
    if (!m.known[c]) {
        _VECTORTEXT u{};
        u.Object = HeadOf(VECTOR_TEXT, 184);
        u.CharHeight = 100;
        u.Font.nSize = 64;
        std::memcpy(u.Font.LogFont.lfFaceName, f.LogFont.lfFaceName, sizeof u.Font.LogFont.lfFaceName);
        char one[2] = {static_cast<char>(c), 0}, two[4] = {'H', '\n', static_cast<char>(c), 0};
        _VECTORPOINT a{}, b{};
        u.Text = one;
        int s = Y_VecCalculateTextParallelogram(m_d, &u, &a);
        u.Text = two;
        if (s == YX_OK) s = Y_VecCalculateTextParallelogram(m_d, &u, &b);
        if (s != YX_OK) return s;
        const double below = b.y - m.cap - m.line;
        m.top[c] = a.y > 0 ? a.y - below : -1;
        // Set only after both measurements worked, so a failed one is never taken for a result.
        m.known[c] = true;
    }
    *top = m.top[c];
    return YX_OK;
}

// Size and place a single-line text as the DXF reference has it: the height
// is a capital's, the insertion point lies on the baseline, groups 72 and 73
// align it at the second point, 41 widens it. The kernel places a text by the
// box of its ink, so the ink of this text is measured about its baseline.
int Reader::PlaceText(_VECTORTEXT &d, const std::vector<Group> &gs, double height, double rotation) {
    FaceMetrics *face = nullptr;
    int s = MetricsOf(d.Font, &face);
    if (s != YX_OK) return s;
    FaceMetrics &m = *face;
    const _VECTORPOINT p10 = d.Point;
    // Without a measurable face or a usable height there is nothing to scale by, so the point is
    // only moved up by a fixed share of the height and the size set before stays.
    if (!(m.cap > 0) || !(height > 0) || !std::isfinite(height)) {
        d.Point.y += 0.75 * height;
        return YX_OK;
    }
    // With a capital of 70 and a height of 7 this is 0.1, and the character height becomes 10, at
    // which a capital is exactly 7 high.
    const double scale = height / m.cap; // drawing units per unit of the measure
    d.CharHeight = 100 * scale;
    const double factor = Dbl(gs, 41, 1);
    const bool widened = factor > 0 && factor != 1 && factor < 100;
    if (widened) d.CharWidth = 100 * factor;
    const int h72 = Int(gs, 72, 0), v73 = Int(gs, 73, 0);
    const Group *g11 = Find(gs, 11);
    // Short way for the common case. It also takes aligned and fitted text without a second point,
    // which has nothing to be fitted to. Any other alignment needs the width of the whole text,
    // which characters measured singly do not give.
    if (rotation == 0 && (h72 == 0 || (h72 == 3 || h72 == 5 ? !g11 : false))) {
        // upright and from its left end: the ink's top is all the kernel needs,
        // the highest of its first line's characters (measured once each)
        double above = -1;
        for (const char *p = d.Text; *p && *p != '\r' && *p != '\n'; ++p) {
            double t = 0;
            if ((s = TopOf(d.Font, m, static_cast<unsigned char>(*p), &t)) != YX_OK) return s;
            above = std::max(above, t);
        }
        // A first line without ink has no top to place by and goes on to the full measurement.
        if (above >= 0) {
            // The second point counts only when an alignment is asked for; otherwise the text
            // hangs on the first.
            _VECTORPOINT anchor = h72 == 0 && v73 != 0 && g11 ? g11->pt : p10;
            double y0 = 0;
            // y0 is the way from the anchor to the baseline. At the bottom the baseline rises by
            // the descender; in the middle it sinks by half a capital, and at the top by a whole
            // one, so with height 7 it lies 7 below the anchor.
            if (h72 == 0 && v73 == 1) y0 = m.descent * scale;
            else if (h72 == 0 && v73 == 2) y0 = -height / 2;
            else if (h72 == 0 && v73 == 3) y0 = -height;
            // The point handed over is the top of the ink, so the highest character's reach is
            // added to the baseline.
            d.Point = _VECTORPOINT{anchor.x, anchor.y + y0 + above * scale, anchor.z, 0};
            d.Flags = 0;
            return YX_OK;
        }
    }
    // the text upright: its width, and its ink above and below the baseline
    _VECTORTEXT u = d;
    u.Point = _VECTORPOINT{};
    u.Font.LogFont.lfEscapement = u.Font.LogFont.lfOrientation = 0;
    _VECTORPOINT one{}, two{};
    if ((s = Y_VecCalculateTextParallelogram(m_d, &u, &one)) != YX_OK) return s;
    std::string withCap = std::string("H\n") + d.Text;
    u.Text = withCap.data();
    if ((s = Y_VecCalculateTextParallelogram(m_d, &u, &two)) != YX_OK) return s;
    // Counts lines that hold something; several breaks in a row count as one.
    int lines = 0;
    for (const char *p = d.Text; *p;) {
        while (*p == '\r' || *p == '\n') ++p;
        if (!*p) break;
        ++lines;
        while (*p && *p != '\r' && *p != '\n') ++p;
    }
    if (lines == 0) return YX_OK;
    const double line = m.line * scale;
    double W = one.x;
    double below = two.y - height - lines * line; // under the last baseline
    double above = one.y - (lines - 1) * line - below;
    double angle = rotation * M_PI / 180;
    _VECTORPOINT anchor = p10;
    double x0 = 0, y0 = 0; // the first baseline's left end, from the anchor along the text
    if ((h72 == 3 || h72 == 5) && g11) {
        // aligned (3) or fitted (5) between the two points
        const double dx = g11->pt.x - p10.x, dy = g11->pt.y - p10.y, L = std::hypot(dx, dy);
        // Points that coincide, or text without width, give no factor, and the text keeps its own
        // size and angle.
        if (L > 0 && W > 0) {
            angle = std::atan2(dy, dx);
            const double f = L / W;
            // The text is to fill the distance L. If it is 20 wide and the points are 30 apart, f
            // is 1.5: aligned text grows as a whole, so what lies above and below grows with it,
            // while fitted text only gets wider.
            if (h72 == 3) {
                d.CharHeight *= f;
                above *= f;
                below *= f;
            } else {
                d.CharWidth = 100 * (widened ? factor : 1) * f;
            }
            W = L;
            // The line between the two points sets the direction, in place of the text's own
            // rotation.
            d.Font.LogFont.lfEscapement = static_cast<LONG>(angle * 180 / M_PI * 10);
            d.Font.LogFont.lfOrientation = d.Font.LogFont.lfEscapement;
        }
    } else if (h72 != 0 || v73 != 0) {
        if (g11) anchor = g11->pt;
        // 1 and 4 centre the text on the anchor and 2 ends it there, so the left end moves back by
        // half the width or all of it.
        if (h72 == 1 || h72 == 4) x0 = -W / 2;
        else if (h72 == 2) x0 = -W;
        if (v73 == 1) y0 = m.descent * scale;
        else if (v73 == 2 || (h72 == 4 && v73 == 0)) y0 = -height / 2;
        else if (v73 == 3) y0 = -height;
    }
    // the corners of the ink's box, turned with the text; the kernel puts the
    // top left of the turned box at the point
    const double ca = std::cos(angle), sa = std::sin(angle);
    const double xs[2] = {x0, x0 + W}, ys[2] = {y0 + above, y0 - below - (lines - 1) * line};
    double left = 0, top = 0;
    // The two bits of i pick the four corners. Turned by 90 degrees, a box 10 wide from 0 to 7 has
    // its corners at x -7 and 0 and y 0 and 10, so the point lies 7 left of the anchor and 10
    // above it.
    for (int i = 0; i < 4; ++i) {
        const double cx = xs[i & 1], cy = ys[i >> 1];
        const double wx = cx * ca - cy * sa, wy = cx * sa + cy * ca;
        left = i == 0 ? wx : std::min(left, wx);
        top = i == 0 ? wy : std::max(top, wy);
    }
    d.Point = _VECTORPOINT{anchor.x + left, anchor.y + top, anchor.z, 0};
    // The alignment is already worked into the point; flags would apply it a second time.
    d.Flags = 0;
    return YX_OK;
}

int Reader::Tolerance(const Common &c, const LayerRec &l, const std::vector<Group> &gs) {
    const Group *t = Find(gs, 1);
    // The size comes from the header's $DIMTXT, so without a positive one there is nothing to draw
    // by.
    if (!t || t->raw.empty() || !(m_header.dimtxt > 0)) return YX_OK;
    bool underline = false;
    const std::string text = RewriteMText(t->raw, &underline);
    if (text.empty()) return YX_OK;
    const COLORREF col = ColorOf(ColorNumber(c, l));
    _VECTORTEXT d{};
    d.Object = HeadOf(VECTOR_TEXT, 184);
    d.Point = Find(gs, 10) ? Find(gs, 10)->pt : _VECTORPOINT{};
    d.CharHeight = 1.5 * m_header.dimtxt;
    d.Pen = PenOf(col);
    d.Brush = BrushOf(col, false);
    const Group *style = Find(gs, 3);
    FontFor(style ? style->raw : "STANDARD", d.Font);
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    d.Text = buf.data();
    // The text goes in first and stays even if its frame cannot be made.
    int s = Add(l, VECTOR_TEXT, &d);
    if (s != YX_OK) return s;
    // the frame goes round the text's outline
    _VECTORPOLYPOINT path{};
    // No outline, for instance from a text of blanks, means no frame but no error either. The path
    // is released on both ways out.
    if (Y_VecCreatePolyPoint(&d, &path) != YX_OK || path.PointCount <= 0) {
        Y_VecFreePolyPoint(&path);
        return YX_OK;
    }
    double x0 = path.Point[0].x, x1 = x0, y0 = path.Point[0].y, y1 = y0;
    for (int32_t i = 0; i < path.PointCount; ++i) {
        x0 = std::min(x0, path.Point[i].x);
        x1 = std::max(x1, path.Point[i].x);
        y0 = std::min(y0, path.Point[i].y);
        y1 = std::max(y1, path.Point[i].y);
    }
    Y_VecFreePolyPoint(&path);
    // The margin is a quarter of the character height: $DIMTXT 2 gives characters of 3 and a
    // margin of 0.75 on each side.
    const double m = 0.25 * d.CharHeight;
    _VECTORRECTANGLE r{};
    r.Object = HeadOf(VECTOR_RECTANGLE, 124);
    r.Point[0] = _VECTORPOINT{x0 - m, y0 - m, d.Point.z, 0};
    r.Point[1] = _VECTORPOINT{x1 + m, y1 + m, d.Point.z, 0};
    r.Pen = PenOf(col);
    // Hollow, because the frame is added after the text and a filled one would cover it.
    r.Brush = BrushOf(col, true);
    return Add(l, VECTOR_RECTANGLE, &r);
}

// One Unicode character in code page 1252, or nothing.
std::string ToAnsi(unsigned cp) {
    char in[4];
    size_t n = 0;
    // The character is first written as UTF-8, which iconv takes in. Three bytes are enough as
    // callers pass at most four hex digits: 20AC, the euro sign, becomes E2 82 AC and comes out as
    // the single byte 80.
    if (cp < 0x80) {
        in[n++] = static_cast<char>(cp);
    } else if (cp < 0x800) {
        in[n++] = static_cast<char>(0xC0 | (cp >> 6));
        in[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        in[n++] = static_cast<char>(0xE0 | (cp >> 12));
        in[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        in[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    iconv_t cd = iconv_open("CP1252", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    char out[8];
    char *ip = in, *op = out;
    size_t il = n, ol = sizeof out;
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // A character that code page 1252 lacks fails the conversion and is dropped from the text.
    if (r == static_cast<size_t>(-1) || il != 0) return {};
    return std::string(out, static_cast<size_t>(op - out));
}

} // namespace

std::string RewriteText(const std::string &s, bool *underline) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A code is two percent signs and one character, so all three must be there; "50%%" at the
        // end of a text stays as it is. "45%%d" becomes 45 with a degree sign and a blank, and a
        // code not listed below disappears.
        if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') {
            const char c = s[i + 2];
            i += 2;
            if (c == 'U' || c == 'u') *underline = true;
            else if (c == 'P' || c == 'p') out += '\n';
            else if (c == 'd' || c == 'D') out += "\xB0 ";
            continue;
        }
        out += s[i];
    }
    return out;
}

std::string RewriteMText(const std::string &s, bool *underline) {
    std::string out;
    const size_t n = s.size();
    bool fraction = false;
    // Adding 32 turns an ASCII capital into its small letter, so the second argument must be a
    // capital letter.
    auto ieq = [](char a, char b) { return a == b || a == b + 32; }; // b upper case
    // There is no step in the loop head: each branch has to move i past what it used, or the loop
    // would not end.
    for (size_t i = 0; i < n;) {
        const char c = s[i];
        if (c == '%' && i + 1 < n && s[i + 1] == '%') {
            // Two percent signs with nothing after them end the text.
            if (i + 2 >= n) break;
            const char k = s[i + 2];
            // The letters must be tried before the numeric form below, which would read the same
            // place as three digits.
            if (k == '%') { out += '%'; i += 3; continue; }
            if (ieq(k, 'C')) { out += '\xF8'; i += 3; continue; }
            if (ieq(k, 'D')) { out += '\xB0'; i += 3; continue; }
            if (ieq(k, 'P')) { out += '\xB1'; i += 3; continue; }
            if (ieq(k, 'U')) { *underline = true; i += 3; continue; }
            if (ieq(k, 'O')) { i += 3; continue; }
            if (ieq(k, 'V')) {
                out += ' ';
                i += 3;
                while (i + 2 < n && s[i] == '%' && s[i + 1] == '%' && ieq(s[i + 2], 'V')) i += 3;
                continue;
            }
            if (i + 5 > n) break;
            // A character by its decimal number in exactly three digits: %%065 is A. Numbers below
            // 33 become a blank, so no control character enters the text.
            const int code = std::atoi(s.substr(i + 2, 3).c_str());
            out += code < 33 ? ' ' : static_cast<char>(code & 0xFF);
            i += 5;
            continue;
        }
        // Braces only group formatting, which is not kept. Escaped ones never get here, since the
        // backslash before them takes both characters further down.
        if (c == '{' || c == '}') { ++i; continue; }
        // Between \S and its semicolon a caret parts the two halves of a stacked fraction.
        // "\S1^2;" becomes a blank, 1\2 and another blank.
        if (fraction && c == '^') { out += '\\'; ++i; continue; }
        if (fraction && c == ';') { out += ' '; fraction = false; ++i; continue; }
        if (!fraction && c == '^' && i + 1 < n && ieq(s[i + 1], 'J')) { i += 2; continue; }
        // Ordinary characters, and a backslash that ends the text, are copied. Below this line a
        // character after the backslash is certain.
        if (c != '\\' || i + 1 >= n) { out += c; ++i; continue; }
        const char k = s[i + 1];
        // In the gdt font the letter after the switch stands for a symbol, so it is replaced
        // together with the switch. This must come before the general \F below, which would skip
        // the switch and leave the bare letter in the text.
        if (k == 'F' && s.compare(i, 6, "\\Fgdt;") == 0 && i + 6 < n) {
            const char g = s[i + 6];
            if (ieq(g, 'J')) out += '+';
            else if (ieq(g, 'M')) out += " M ";
            else if (ieq(g, 'N')) out += '\xD8';
            i += 7;
            continue;
        }
        if (ieq(k, 'P')) { out += '\n'; i += 2; continue; }
        if (ieq(k, 'L')) { *underline = true; i += 2; continue; }
        if (ieq(k, 'O')) { i += 2; continue; }
        if (k == '-') { out += ' '; i += 2; continue; }
        if (ieq(k, 'A') || ieq(k, 'C') || ieq(k, 'F') || ieq(k, 'H') || ieq(k, 'Q') || ieq(k, 'T') || ieq(k, 'W')) {
            // These codes have a value that runs to a semicolon: "\H2.5;Text" leaves Text. Without
            // the semicolon the rest of the text is dropped.
            const size_t semi = s.find(';', i + 2);
            i = semi == std::string::npos ? n : semi + 1;
            continue;
        }
        if (k == 'U' && i + 2 < n && s[i + 2] == '+') {
            if (i + 7 <= n) {
                char *end = nullptr;
                const std::string hex = s.substr(i + 3, 4);
                const unsigned long cp = std::strtoul(hex.c_str(), &end, 16);
                // All four characters must be hexadecimal: \U+00B0 is the degree sign and takes
                // seven characters. Otherwise only the backslash is copied, and the rest follows
                // as plain text.
                if (*end == 0) {
                    out += ToAnsi(static_cast<unsigned>(cp));
                    i += 7;
                    continue;
                }
            }
            out += c;
            ++i;
            continue;
        }
        if (k == '\\' || k == '{' || k == '}') { out += k; i += 2; continue; }
        if (ieq(k, 'S')) { out += ' '; fraction = true; i += 2; continue; }
        // An unknown code keeps its backslash, and its letter is copied on the next round.
        out += c;
        ++i;
    }
    return out;
}

int Signature(YFILE h) {
    // The position is noted and restored after the read, before the result is judged, so that a
    // probe leaves the handle where it was.
    const int32_t at = Y_RedirectedSeek(h, 0, SEEK_CUR);
    if (Y_RedirectedSeek(h, 0, SEEK_SET) < 0) return YX_ERR_READ;
    char buf[257] = {};
    const int n = Y_RedirectedRead(h, buf, 256);
    Y_RedirectedSeek(h, at >= 0 ? at : 0, SEEK_SET);
    if (n <= 0) return YX_ERR_READ;
    buf[n] = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto token = [&](int &i) {
        while (i < n && blank(buf[i])) ++i;
        const int a = i;
        while (i < n && !blank(buf[i])) ++i;
        return std::string(buf + a, static_cast<size_t>(i - a));
    };
    int i = 0;
    // Tokens are parted by blanks and line ends alike, so the padding of the code line does not
    // matter. A leading 999 is a comment and enough by itself; otherwise code 0 must be followed
    // by SECTION.
    const std::string first = token(i);
    if (first == "999") return YX_OK;
    if (first == "0" && token(i) == "SECTION") return YX_OK;
    return YX_ERR_FORMAT;
}

int ReadDxf(YFILE h, _VECTORHANDLE *d, bool infoMode) {
    // The lists grow with the file, so memory can run out in the middle; that becomes a status
    // here and does not leave as an exception.
    try {
        Reader r(h, d, infoMode);
        return r.Run();
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
}

int ReadDxfHeaderInfo(YFILE h, _VECTORHANDLE *d, bool) {
    try {
        // The caller's mode is ignored: this always runs as an information request for which the
        // limits suffice.
        Reader r(h, d, true, true);
        return r.Run();
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
}

} // namespace yx::dxf
