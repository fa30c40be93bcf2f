// The HP-GL interpreter: a byte window over the file, a command reader and
// one handler per command over a small pen state.
#include "plt_internal.h"

#include <yx/yxplatform.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace yx::plt {

// A COLORREF holds red in its lowest byte, so 0x0000FF is red and 0xFF0000 is blue. Pen 0, white
// here, also gives the drawing's background in Prepare.
const COLORREF kDefaultPenColors[8] = {0xFFFFFF, 0x000000, 0x0000FF, 0x00FF00,
                                       0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};

namespace {

constexpr int kHalf = 32768;
constexpr int kEnd = -1;   // no byte left
constexpr int kError = -2; // the read failed

// Reads the file forwards; the half before the read position stays in the
// buffer, so one step back is always possible.
class Window {
public:
    // The buffer makes this object larger than 64 KB, which is why Interpret and CountPages create
    // it on the heap and not on the stack.
    explicit Window(YFILE f) : m_f(f) {}
    int Open() {
        m_len = m_pos = 0;
        m_consumed = 0;
        m_eof = false;
        return Y_RedirectedSeek(m_f, 0, SEEK_SET) < 0 ? YX_ERR_READ : YX_OK;
    }
    int Get() {
        // The end of the file and a failed read are told apart here; both are negative, so callers
        // may test c >= 0 for a real byte.
        if (m_pos >= m_len && !Fill()) return m_err ? kError : kEnd;
        ++m_consumed;
        return m_buf[m_pos++];
    }
    // May be called just after a Get that returned a byte. After kEnd nothing was taken, and a
    // step back would deliver the last byte a second time, so callers check for that first.
    void Back() {
        --m_pos;
        --m_consumed;
    }
    int64_t consumed() const { return m_consumed; }
    // Starts the count afresh without moving, so that Run can measure its 1024 bytes from the
    // start of the chosen page.
    void Restart() { m_consumed = 0; }

private:
    bool Fill() {
        if (m_eof) return false;
        // Short reads are appended until the buffer is full. Then the upper half moves down and
        // reading goes on behind it, so after 65536 bytes the last 32768 are still there for Back.
        if (m_len == 2 * kHalf) {
            std::memmove(m_buf, m_buf + kHalf, kHalf);
            m_len = m_pos = kHalf;
        }
        const int n = Y_RedirectedRead(m_f, m_buf + m_len, static_cast<uint32_t>(2 * kHalf - m_len));
        if (n <= 0) {
            m_eof = true;
            m_err = n < 0;
            return false;
        }
        m_len += n;
        return true;
    }
    YFILE m_f;
    uint8_t m_buf[2 * kHalf];
    int m_len = 0, m_pos = 0;
    int64_t m_consumed = 0;
    bool m_eof = false, m_err = false;
};

// Moves the window past the next "NR;": 1 when found, 0 at the end, -7.
int SkipSeparator(Window &w) {
    int state = 0;
    for (;;) {
        const int c = w.Get();
        if (c == kError) return YX_ERR_READ;
        if (c == kEnd) return 0;
        // An N restarts the match from any state, so NNR; is found as well.
        if (c == 'N') state = 1;
        else if (state == 1 && c == 'R') state = 2;
        else if (state == 2 && c == ';') return 1;
        else state = 0;
    }
}

int CountFrom(Window &w, int *count) {
    *count = 0;
    for (;;) {
        const int s = SkipSeparator(w);
        if (s < 0) return s;
        if (s == 0) return YX_OK;
        ++*count;
    }
}

// The order must match kNames entry by entry, because ReadCommand turns a position in that table
// into one of these values.
enum Cmd {
    kIN, kDF, kPG, kSP, kPU, kPD, kPA, kPR, kLT, kAA, kAR, kCI, kEA, kER, kEW, kRA, kRR, kWG, kFT, kLB, kCP,
    kDT, kSI, kSR, kSC, kIP, kBR, kBZ, kCommandCount
};
constexpr char kNames[kCommandCount][3] = {"IN", "DF", "PG", "SP", "PU", "PD", "PA", "PR", "LT", "AA",
                                           "AR", "CI", "EA", "ER", "EW", "RA", "RR", "WG", "FT", "LB",
                                           "CP", "DT", "SI", "SR", "SC", "IP", "BR", "BZ"};

constexpr int kLabelMax = 4096;
constexpr size_t kNumberMax = 256;

bool IsSeparator(int c) { return c == ';' || c == '\t' || c == ' ' || c == '\r' || c == '\n'; }
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct Point {
    double x, y;
};

class Interpreter {
public:
    // The caller's pens are taken when their structure has exactly the expected size; otherwise
    // the widths are 1 and the colours are the defaults.
    Interpreter(YFILE f, _VECTORHANDLE *d, Job &job) : m_w(f), m_d(d), m_job(job) {
        for (int i = 0; i < 8; ++i) {
            m_width[i] = 1;
            m_color[i] = kDefaultPenColors[i];
        }
        if (job.pens && job.pens->uStructSize == sizeof(PLTOPTIONS)) {
            for (int i = 0; i < 8; ++i) {
                m_width[i] = job.pens->nPenWidth[i];
                m_color[i] = job.pens->crPenColor[i];
            }
        }
    }
    int Run();

private:
    int Prepare();
    int ReadCommand();
    int ReadLabel();
    int Number(std::string &text, bool negative);
    int Execute();

    // mapping from user units to plotter units
    double ScaleX() const { return m_wmax.x != m_wmin.x ? (m_p2.x - m_p1.x) / (m_wmax.x - m_wmin.x) : 1.0; }
    // A user window without height has no usable ratio, and the factor 1 avoids the division by
    // zero.
    double ScaleY() const { return m_wmax.y != m_wmin.y ? (m_p2.y - m_p1.y) / (m_wmax.y - m_wmin.y) : 1.0; }
    // With the default P1 and P2 and a user window from 0 to 100 on both axes, the factors are
    // 81.28 and 101.6, so (50, 50) becomes (4064, 5080).
    _VECTORPOINT Map(Point p) const {
        return _VECTORPOINT{m_p1.x + (p.x - m_wmin.x) * ScaleX(), m_p1.y + (p.y - m_wmin.y) * ScaleY(), 0, 0};
    }
    int Layer();
    int Add(int type, _VECTOROBJECT *head);
    _VECTORPEN PenOf(int style) const {
        _VECTORPEN p{};
        p.nSize = 20;
        p.LogPen.lopnStyle = static_cast<UINT>(style);
        p.LogPen.lopnWidth.x = m_width[m_pen];
        p.LogPen.lopnColor = m_color[m_pen];
        return p;
    }
    _VECTORBRUSH BrushOf(int style, int hatch) const {
        _VECTORBRUSH b{};
        b.nSize = 16;
        b.LogBrush.lbStyle = static_cast<UINT>(style);
        b.LogBrush.lbColor = m_color[m_pen];
        b.LogBrush.lbHatch = static_cast<ULONG_PTR>(hatch);
        return b;
    }
    int Polyline(const std::vector<Point> &pts);
    int Move(bool relative, bool draw);
    int Arc(bool relative);
    int Rect(bool relative, bool filled);
    int Wedge(bool filled);
    // A user-unit scaling that stretches one axis more than the other turns
    // circles into ellipses: such curves are drawn point by point, mapped.
    bool Anisotropic() const {
        // Signs are dropped because a mirrored axis still leaves circles round; the tolerance is
        // relative, so rounding in the two quotients does not count as a stretch.
        const double a = std::fabs(ScaleX()), b = std::fabs(ScaleY());
        return std::fabs(a - b) > 1e-9 * std::max(a, b);
    }
    int MappedCurve(Point c, double r, double startDeg, double sweepDeg, int type, const _VECTORBRUSH *brush);
    int Bezier(bool relative);
    int Label();

    Window m_w;
    _VECTORHANDLE *m_d;
    Job &m_job;
    int m_cmd = -1;
    std::vector<double> m_params;
    char m_label[kLabelMax] = {};
    int m_width[8];
    COLORREF m_color[8];
    bool m_penDown = false;
    // In user units; it is passed through Map when an object is made, so a later SC or IP changes
    // where the same position lands.
    Point m_pos{0, 0};
    int m_pen = 1;
    bool m_relative = false;
    int m_lineType = VECTOR_PS_SOLID;
    int m_fillType = VECTOR_BS_HOLLOW;
    int m_hatch = 0;
    int m_terminator = 3;
    double m_charW = 400, m_charH = 400;
    bool m_layerMade = false;
    _VECTORLAYER m_layer{};
    bool m_started = false;
    bool m_malformed = false; // a command's parameters were no numbers
    bool m_wouldDraw = false;  // a probe met a command that makes an object
    int64_t m_objects = 0;
    // P1 and P2 equal the user window at first, which makes the mapping the identity until SC or
    // IP changes one of them.
    Point m_p1{0, 0}, m_p2{8128, 10160};
    Point m_wmin{0, 0}, m_wmax{8128, 10160};
    std::vector<Point> m_pts;
    // Scratch storage shared by Polyline, MappedCurve and Bezier. It must stay apart from
    // m_stroke, since Add flushes the joined stroke while the points of the object being added are
    // still in here.
    std::vector<_VECTORPOINT> m_mapped;
    std::vector<_VECTORPOINT> m_stroke; // strokes joined so far (Job::joinStrokes)
    _VECTORPEN m_strokePen{};
    int FlushStroke();
    int AddMapped(const std::vector<_VECTORPOINT> &pts, const _VECTORPEN &pen);
};

int Interpreter::Prepare() {
    // A probe may have no drawing at all, so nothing below may run for it.
    if (m_job.probe) return YX_OK;
    int s = Y_VecEmpty(m_d);
    if (s != YX_OK && s != YX_VEC_SKIPPED) return s;
    RGBQUAD q[8] = {};
    for (int i = 0; i < 8; ++i) {
        q[i].rgbRed = GetRValue(m_color[i]);
        q[i].rgbGreen = GetGValue(m_color[i]);
        q[i].rgbBlue = GetBValue(m_color[i]);
    }
    HPALETTE pal = Y_CreatePalette(q, 8);
    if (!pal) return YX_ERR_NO_MEMORY;
    s = Y_VecSetPalette(m_d, pal);
    // Deleted before s is looked at, so the palette is released on failure too.
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    if (s != YX_OK) return s;
    if ((s = Y_VecSetBackgroundColor(m_d, m_color[0])) != YX_OK) return s;
    const _VECTORPOINT a{m_p1.x, m_p1.y, 0, 0}, b{m_p2.x, m_p2.y, 0, 0};
    Y_VecSetParallelogram(m_d, &a, &b);
    Y_VecSetOrigin(m_d, nullptr);
    Y_VecSetCamera(m_d, nullptr);
    return YX_OK;
}

// Positions the window at the wanted page, then reads and executes commands until the page ends,
// an error occurs or the question asked by the job is answered. A probe or a page count stops
// early; a normal run flushes the last stroke before it judges whether anything was drawn.
int Interpreter::Run() {
    int s = Prepare();
    if (s != YX_OK) return s;
    if ((s = m_w.Open()) != YX_OK) return s;
    // Page 3 needs two separators skipped. When the file runs out first, the reading below ends at
    // once and the result is YX_ERR_FORMAT.
    for (int skip = 1; skip < m_job.page; ++skip) {
        s = SkipSeparator(m_w);
        if (s < 0) return s;
        if (s == 0) break;
    }
    m_w.Restart();
    for (;;) {
        if (m_job.countPages && m_started) break;
        if (m_job.probe && (m_started || m_wouldDraw)) return YX_OK;
        // A file that has not started to draw within the first 1024 bytes of the page is taken for
        // something else. The test falls between commands, so the one that crosses the limit is
        // still executed.
        if (!m_started && m_w.consumed() > 1024) return YX_ERR_FORMAT;
        s = ReadCommand();
        if (s <= 0) break;
        if (m_cmd >= 0 && m_cmd < kCommandCount && (s = Execute()) != YX_OK) break;
    }
    if (s < 0) return s;
    if (m_job.probe) return m_started || m_wouldDraw ? YX_OK : YX_ERR_FORMAT;
    // The joined stroke becomes an object when something else follows it; the last one has no
    // successor and must be flushed here, before m_objects is tested.
    if ((s = FlushStroke()) != YX_OK) return s;
    if (!m_started) return YX_ERR_FORMAT;
    // nothing drawn because the drawing commands were malformed: no blank page
    if (!m_job.countPages && m_malformed && m_objects == 0) return YX_ERR_FORMAT;
    if (m_job.countPages) {
        // The count covers the whole file, so it starts again from the first byte and not from
        // where drawing began.
        if ((s = m_w.Open()) != YX_OK) return s;
        return CountFrom(m_w, &m_job.pageCount);
    }
    yx::vflt::ResetView(m_d);
    return YX_OK;
}

// 1 with a command (m_cmd -1 for one to ignore), 0 when the reading ends,
// or a failure.
int Interpreter::ReadCommand() {
    int c;
    do {
        c = m_w.Get();
    } while (c >= 0 && IsSeparator(c));
    if (c == kError) return YX_ERR_READ;
    if (c == kEnd) return 0;
    const int c2 = m_w.Get();
    if (c2 == kError) return YX_ERR_READ;
    if (c2 == kEnd) return 0;
    char name[3] = {static_cast<char>(c), static_cast<char>(c2), 0};
    // YIN is read as IN. After YI any other byte goes back, and the pair is looked up like other
    // names.
    if (c == 'Y' && c2 == 'I') {
        const int c3 = m_w.Get();
        if (c3 == kError) return YX_ERR_READ;
        if (c3 == 'N') std::strcpy(name, "IN");
        else if (c3 != kEnd) m_w.Back();
    }
    // The page separator ends the reading like the end of the file, so one run draws one page.
    if (std::strcmp(name, "NR") == 0) return 0;
    m_params.clear();
    if (std::strcmp(name, "LB") == 0) {
        m_cmd = kLB;
        return ReadLabel();
    }
    if (std::strcmp(name, "DT") == 0) {
        // the terminator is a character, not a number
        m_cmd = kDT;
        c = m_w.Get();
        if (c == kError) return YX_ERR_READ;
        if (c < 0 || c == ';') return 1;
        // The character is kept as its code and taken before the test for letters, so DTA makes A
        // the terminator. DT followed at once by a semicolon leaves no parameter, and Execute goes
        // back to 3.
        m_params.push_back(c);
        for (;;) {
            c = m_w.Get();
            if (c == kError) return YX_ERR_READ;
            if (c < 0 || c == ';') return 1;
            if (IsLetter(c)) {
                m_w.Back();
                return 1;
            }
        }
    }
    // command numbers by their two letters
    static const std::vector<int8_t> kTable = [] {
        // The index is the first letter times 256 plus the second, so PU sits at 0x5055. Pairs
        // that are not commands keep -1, and small letters do not match capitals.
        std::vector<int8_t> t(65536, -1);
        for (int i = 0; i < kCommandCount; ++i)
            t[static_cast<uint8_t>(kNames[i][0]) << 8 | static_cast<uint8_t>(kNames[i][1])] = static_cast<int8_t>(i);
        return t;
    }();
    m_cmd = kTable[static_cast<uint8_t>(name[0]) << 8 | static_cast<uint8_t>(name[1])];
    // The parameters of an unknown command are read as well, so that the next call starts at the
    // following command.
    std::string text;
    bool negative = false;
    for (;;) {
        c = m_w.Get();
        if (c == kError) return YX_ERR_READ;
        if (c == kEnd || c == ';' || IsLetter(c)) {
            // a number cut by the end of the file is still taken
            if (c >= 0 && c != ';') m_w.Back();
            return Number(text, negative) < 0 ? YX_ERR_NO_MEMORY : 1;
        }
        if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            const int s = Number(text, negative);
            if (s < 0) return YX_ERR_NO_MEMORY;
            if (s == 0) return 1; // not a number: the command is ignored
            negative = false;
        } else if (c == '-') {
            // The sign is kept apart from the digits, so PlainDecimal sees an unsigned number.
            negative = true;
        } else {
            if (text.size() + 1 >= kNumberMax) return YX_ERR_FORMAT;
            text.push_back(static_cast<char>(c));
        }
    }
}

// Digits with at most one point, 15 digits at most: the value exactly as
// strtod gives it (both parts of the quotient are exact doubles, and the
// division rounds once), without its cost.
bool PlainDecimal(const std::string &t, double *out) {
    // Sixteen characters are 15 digits and a point. An integer of 15 digits stays below 2^53 and
    // is exact as a double; 12.5 is read as m = 125 with one digit after the point, and 125 / 10
    // gives the value.
    if (t.size() > 16) return false;
    int64_t m = 0;
    int digits = 0, after = -1;
    for (char ch : t) {
        if (ch == '.' && after < 0) {
            after = 0;
        } else if (ch >= '0' && ch <= '9') {
            m = m * 10 + (ch - '0');
            ++digits;
            if (after >= 0) ++after;
        } else {
            return false;
        }
    }
    // The digit limit also keeps after at 15 or less, the last index of kTen.
    if (digits == 0 || digits > 15) return false;
    static const double kTen[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    *out = after > 0 ? static_cast<double>(m) / kTen[after] : static_cast<double>(m);
    return true;
}

// Ends the number being read: 1 (taken or empty), 0 when it is no number
// (the command becomes one to ignore).
int Interpreter::Number(std::string &text, bool negative) {
    // Nothing between two separators is no number and adds no parameter, so 1, 2 with a comma and
    // a space gives two values and not three.
    if (text.empty()) return 1;
    double v;
    bool ok;
    if (!PlainDecimal(text, &v)) {
        char *end = nullptr;
        v = std::strtod(text.c_str(), &end);
        // strtod must use up the whole text; a number with rubbish behind it is refused and not
        // shortened.
        ok = end != text.c_str() && *end == 0 && std::isfinite(v);
    } else {
        ok = true;
    }
    text.clear();
    if (!ok) {
        m_cmd = -1;
        // Remembered for the end of Run, where a drawing without objects is refused if commands
        // were lost this way.
        m_malformed = true;
        return 0;
    }
    if (negative) v = -v;
    m_params.push_back(v);
    return 1;
}

int Interpreter::ReadLabel() {
    int n = 0;
    for (;;) {
        const int c = m_w.Get();
        if (c == kError) return YX_ERR_READ;
        if (c == kEnd || c == m_terminator) break;
        // At most 4094 characters are stored, which leaves room for the closing zero.
        if (n >= kLabelMax - 2) return YX_ERR_FORMAT;
        const bool printable = c >= 0x20 && c < 0x7F;
        // A control character is stored as zero and so ends the text for Label, though reading
        // goes on to the terminator: AB, a carriage return and CD show as AB.
        m_label[n++] = printable ? static_cast<char>(c) : 0;
    }
    m_label[n] = 0;
    return 1;
}

int Interpreter::Layer() {
    // The layer is made with the first object and shared by those that follow, so a file without
    // objects adds none.
    if (m_layerMade) return YX_OK;
    const int s = yx::vflt::AddActiveLayer(m_d, "0", &m_layer);
    if (s != YX_OK) return s;
    m_layerMade = true;
    return YX_OK;
}

int Interpreter::Add(int type, _VECTOROBJECT *head) {
    // This call can come back here through FlushStroke and AddMapped. It ends because FlushStroke
    // empties m_stroke before it adds the line.
    int s = FlushStroke(); // what was drawn before stays below
    if (s != YX_OK) return s;
    s = Layer();
    if (s != YX_OK) return s;
    s = yx::vflt::AddObject(m_d, &m_layer, type, head, nullptr);
    if (s == YX_OK) ++m_objects;
    // An object the kernel skipped is no failure, but it is not counted in m_objects either.
    return s == YX_VEC_SKIPPED ? YX_OK : s;
}

int Interpreter::FlushStroke() {
    if (m_stroke.size() < 2) {
        m_stroke.clear();
        return YX_OK;
    }
    std::vector<_VECTORPOINT> pts;
    // The points move to a local vector first: Add flushes again, and must find m_stroke empty
    // instead of adding the same stroke without end.
    pts.swap(m_stroke);
    const int s = AddMapped(pts, m_strokePen);
    pts.clear();
    m_stroke.swap(pts); // keeps the storage
    return s;
}

int Interpreter::Polyline(const std::vector<Point> &pts) {
    // A probe needs no object here, since Move has already set m_started.
    if (pts.size() < 2 || m_job.probe) return YX_OK;
    std::vector<_VECTORPOINT> &buf = m_mapped;
    buf.resize(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) buf[i] = Map(pts[i]);
    if (m_job.joinStrokes && m_lineType == VECTOR_PS_SOLID) {
        const _VECTORPEN pen = PenOf(m_lineType);
        // A stroke goes on when its first mapped point equals the last one exactly and the pen is
        // the same. Lines from (0, 0) to (10, 0) and on to (10, 10) thus become one polyline of
        // three points.
        const bool goesOn = !m_stroke.empty() && m_stroke.back().x == buf[0].x && m_stroke.back().y == buf[0].y &&
                            std::memcmp(&pen, &m_strokePen, sizeof pen) == 0;
        if (!goesOn) {
            const int s = FlushStroke();
            if (s != YX_OK) return s;
            m_strokePen = pen;
            m_stroke.push_back(buf[0]);
        }
        // The first point is left out because m_stroke already ends with it.
        m_stroke.insert(m_stroke.end(), buf.begin() + 1, buf.end());
        m_started = true;
        return YX_OK;
    }
    return AddMapped(buf, PenOf(m_lineType));
}

// Mapped points as a line (two of them) or a polyline.
int Interpreter::AddMapped(const std::vector<_VECTORPOINT> &pts, const _VECTORPEN &pen) {
    if (pts.size() == 2) {
        _VECTORLINE l{};
        l.Object = yx::vflt::ObjectHead(VECTOR_LINE, sizeof l);
        l.Point[0] = pts[0];
        l.Point[1] = pts[1];
        l.Pen = pen;
        return Add(VECTOR_LINE, &l.Object);
    }
    _VECTORCURVEOPENED c{};
    c.Object = yx::vflt::ObjectHead(VECTOR_POLYLINE, sizeof c);
    c.Point = const_cast<_VECTORPOINT *>(pts.data());
    c.PointCount = static_cast<int32_t>(pts.size());
    c.Pen = pen;
    return Add(VECTOR_POLYLINE, &c.Object);
}

// PU, PD, PA, PR with their pairs.
int Interpreter::Move(bool relative, bool draw) {
    // An odd last parameter is dropped. Without a pair the command changes the pen state or mode
    // in Execute and moves nothing.
    const size_t pairs = m_params.size() / 2;
    if (pairs == 0) return YX_OK;
    // A move with the pen up counts as a start too, which satisfies the 1024-byte limit in Run.
    m_started = true;
    m_pts.clear();
    m_pts.push_back(m_pos);
    for (size_t i = 0; i < pairs; ++i) {
        Point p{m_params[2 * i], m_params[2 * i + 1]};
        // Each relative pair starts from the point before it: from (5, 5), the pairs 10,0 and 0,10
        // lead to (15, 5) and (15, 15).
        if (relative) p = Point{m_pts.back().x + p.x, m_pts.back().y + p.y};
        m_pts.push_back(p);
    }
    m_pos = m_pts.back();
    return draw ? Polyline(m_pts) : YX_OK;
}

// A circle's arc in user units through points 5 degrees apart (hp2xx's chord
// angle), mapped: a polyline, or a closed polygon (with the centre for a wedge).
int Interpreter::MappedCurve(Point c, double r, double startDeg, double sweepDeg, int type, const _VECTORBRUSH *brush) {
    if (!std::isfinite(sweepDeg) || !std::isfinite(startDeg) || !std::isfinite(r)) return YX_OK;
    // A sweep of 12 degrees gives 3 steps of 4 degrees, a full circle 72 steps. The limit of 720
    // is reached at 3600 degrees; beyond that the steps grow wider.
    const int n = std::clamp(static_cast<int>(std::ceil(std::fabs(sweepDeg) / 5)), 1, 720);
    std::vector<_VECTORPOINT> &buf = m_mapped;
    buf.clear();
    // With the centre as first point, closing the polygon draws both straight sides of the wedge.
    if (type == VECTOR_PIE) buf.push_back(Map(c));
    for (int i = 0; i <= n; ++i) {
        const double a = (startDeg + sweepDeg * i / n) * M_PI / 180.0;
        buf.push_back(Map(Point{c.x + r * std::cos(a), c.y + r * std::sin(a)}));
    }
    if (type == VECTOR_POLYLINE) return AddMapped(buf, PenOf(m_lineType));
    _VECTORCURVECLOSED o{};
    o.Object = yx::vflt::ObjectHead(VECTOR_POLYGON, sizeof o);
    o.Point = buf.data();
    o.PointCount = static_cast<int32_t>(buf.size());
    o.Pen = PenOf(m_lineType);
    o.Brush = *brush;
    o.PolyFillMode = 1;
    return Add(VECTOR_POLYGON, &o.Object);
}

int Interpreter::Arc(bool relative) {
    if (m_params.size() != 3 && m_params.size() != 4) return YX_OK;
    Point c{m_params[0], m_params[1]};
    if (relative) c = Point{c.x + m_pos.x, c.y + m_pos.y};
    // Both points are mapped before m_pos moves on, since the radius and the start angle belong to
    // the old pen position.
    const _VECTORPOINT mc = Map(c), mp = Map(m_pos);
    _VECTORARC a{};
    a.Object = yx::vflt::ObjectHead(VECTOR_ARC, sizeof a);
    a.Point = mc;
    a.Radius = std::hypot(mp.x - mc.x, mp.y - mc.y);
    a.StartAngle = Y_VecPointFindAngle(&mc, &mp);
    a.SweepAngle = m_params[2];
    a.Pen = PenOf(m_lineType);
    m_started = true;
    // the pen ends where the arc ends, and draws only when it is down
    const double t = m_params[2] * M_PI / 180.0, dx = m_pos.x - c.x, dy = m_pos.y - c.y;
    // The offset from the centre is rotated by the sweep: around (0, 0), a pen at (10, 0) ends at
    // (0, 10) after 90 degrees. dx and dy keep the old offset for the curve below.
    m_pos = Point{c.x + dx * std::cos(t) - dy * std::sin(t), c.y + dx * std::sin(t) + dy * std::cos(t)};
    if (m_penDown && Anisotropic())
        return MappedCurve(c, std::hypot(dx, dy), std::atan2(dy, dx) * 180 / M_PI, m_params[2], VECTOR_POLYLINE, nullptr);
    return m_penDown ? Add(VECTOR_ARC, &a.Object) : YX_OK;
}

int Interpreter::Rect(bool relative, bool filled) {
    if (m_params.size() != 2) return YX_OK;
    // The pen position is one corner and stays where it is; whether the pen is up or down is not
    // asked.
    Point b{m_params[0], m_params[1]};
    if (relative) b = Point{b.x + m_pos.x, b.y + m_pos.y};
    _VECTORRECTANGLE r{};
    r.Object = yx::vflt::ObjectHead(VECTOR_RECTANGLE, sizeof r);
    r.Point[0] = Map(m_pos);
    r.Point[1] = Map(b);
    r.Pen = PenOf(filled ? VECTOR_PS_SOLID : m_lineType);
    r.Brush = BrushOf(filled ? m_fillType : VECTOR_BS_HOLLOW, m_hatch);
    m_started = true;
    return Add(VECTOR_RECTANGLE, &r.Object);
}

int Interpreter::Wedge(bool filled) {
    if (m_params.size() != 3) return YX_OK;
    _VECTORPIE p{};
    p.Object = yx::vflt::ObjectHead(VECTOR_PIE, sizeof p);
    p.Point = Map(m_pos);
    // One factor serves for the radius because this object is used when both axes scale alike;
    // otherwise MappedCurve draws the wedge from user units.
    p.Radius = m_params[0] * ScaleX();
    p.StartAngle = m_params[1];
    p.SweepAngle = m_params[2];
    p.Pen = PenOf(m_lineType);
    p.Brush = BrushOf(filled ? m_fillType : VECTOR_BS_HOLLOW, m_hatch);
    m_started = true;
    if (Anisotropic()) return MappedCurve(m_pos, m_params[0], m_params[1], m_params[2], VECTOR_PIE, &p.Brush);
    return Add(VECTOR_PIE, &p.Object);
}

int Interpreter::Bezier(bool relative) {
    const size_t pairs = m_params.size() / 2;
    // A curve takes three points beyond its start, so a count that is no multiple of three is
    // ignored and leaves the pen where it was.
    if (pairs < 3 || pairs % 3 != 0) return YX_OK;
    m_pts.clear();
    m_pts.push_back(m_pos);
    Point ref = m_pos;
    for (size_t i = 0; i < pairs; ++i) {
        Point p{m_params[2 * i], m_params[2 * i + 1]};
        if (relative) p = Point{ref.x + p.x, ref.y + p.y};
        m_pts.push_back(p);
        // Relative points refer to the start of their own curve, not to the point before. From (0,
        // 0), a first curve ending at (3, 0) makes the pair 1,1 of the next one (4, 1).
        if (i % 3 == 2) ref = p;
    }
    m_pos = m_pts.back();
    m_started = true;
    // With the pen up the curve still moves the position to its end, but makes no object.
    if (!m_penDown) return YX_OK;
    std::vector<_VECTORPOINT> &buf = m_mapped;
    buf.resize(m_pts.size());
    for (size_t i = 0; i < m_pts.size(); ++i) buf[i] = Map(m_pts[i]);
    _VECTORCURVEOPENED c{};
    c.Object = yx::vflt::ObjectHead(VECTOR_POLYBEZIER, sizeof c);
    c.Point = buf.data();
    c.PointCount = static_cast<int32_t>(buf.size());
    c.Pen = PenOf(m_lineType);
    return Add(VECTOR_POLYBEZIER, &c.Object);
}

int Interpreter::Label() {
    if (!m_label[0]) return YX_OK;
    _VECTORTEXT t{};
    t.Object = yx::vflt::ObjectHead(VECTOR_TEXT, sizeof t);
    // Left in user units until the text has been measured, because the width is added to m_pos,
    // which is in user units; Map and ScaleY are applied afterwards.
    t.Point = _VECTORPOINT{m_pos.x, m_pos.y + 1.5 * m_charH, 0, 0};
    t.Text = m_label;
    t.CharHeight = 1.5 * m_charH;
    t.Pen = PenOf(m_lineType);
    t.Brush = BrushOf(m_fillType, 0);
    t.Font.nSize = 64;
    std::strcpy(t.Font.LogFont.lfFaceName, "Arial");
    // the label advances the pen by its width
    _VECTORPOINT size{};
    // If measuring fails or gives no finite width, the pen stays and the text is still added.
    if (Y_VecCalculateTextParallelogram(m_d, &t, &size) == YX_OK && std::isfinite(size.x)) m_pos.x += size.x;
    const Point at{t.Point.x, t.Point.y};
    t.Point = Map(at);
    t.CharHeight *= ScaleY();
    return Add(VECTOR_TEXT, &t.Object);
}

// Commands that make an object with the kernel's help (a pen move draws
// through Polyline).
static bool DrawsObject(int cmd) {
    switch (cmd) {
    case kAA: case kAR: case kCI: case kEA: case kER: case kRA: case kRR: case kEW: case kWG: case kLB: case kBZ:
    case kBR: return true;
    default: return false;
    }
}

int Interpreter::Execute() {
    const std::vector<double> &p = m_params;
    const size_t k = p.size();
    // Must come before the switch: the handlers of these commands would use the drawing, which may
    // be null in a probe.
    if (m_job.probe && DrawsObject(m_cmd)) {
        m_wouldDraw = true; // the real run decides what it draws
        return YX_OK;
    }
    switch (m_cmd) {
    case kIN: m_penDown = false; return YX_OK;
    case kDF:
        m_lineType = VECTOR_PS_SOLID;
        m_fillType = VECTOR_BS_HOLLOW;
        m_hatch = 0;
        return YX_OK;
    case kPG: return YX_OK;
    case kSP:
        if (k >= 1 && k <= 7) {
            // The result stays within 0 to 7, as PenOf uses it as an index without a check: 8
            // becomes 7, and 9 or -3 becomes 1. SP without a parameter selects pen 0.
            int pen = p[0] >= -8 && p[0] <= 8 ? static_cast<int>(p[0]) : -1;
            if (pen == 8) pen = 7;
            m_pen = pen >= 0 && pen <= 7 ? pen : 1;
        } else {
            m_pen = 0;
        }
        return YX_OK;
    case kPU: m_penDown = false; return Move(m_relative, false);
    case kPD: m_penDown = true; return Move(m_relative, true);
    // PA and PR set the mode that later PU and PD pairs follow, and draw their own pairs when the
    // pen is already down.
    case kPA: m_relative = false; return Move(false, m_penDown);
    case kPR: m_relative = true; return Move(true, m_penDown);
    case kLT: {
        // The range is tested before the conversion, since a double too large for an int has no
        // defined result. LT without a parameter gives solid lines.
        int t = k >= 1 && k <= 6 && std::fabs(p[0]) < 100 ? static_cast<int>(p[0]) : 0;
        switch (t) {
        case 1: m_lineType = VECTOR_PS_DOT; break;
        case 2: case 3: m_lineType = VECTOR_PS_DASH; break;
        case 4: case 5: m_lineType = VECTOR_PS_DASHDOT; break;
        case 6: m_lineType = VECTOR_PS_DASHDOTDOT; break;
        default: m_lineType = VECTOR_PS_SOLID; break;
        }
        return YX_OK;
    }
    case kAA: return Arc(false);
    case kAR: return Arc(true);
    case kCI: {
        if (k != 1 && k != 2) return YX_OK;
        _VECTORCIRCLE c{};
        c.Object = yx::vflt::ObjectHead(VECTOR_CIRCLE, sizeof c);
        c.Point = Map(m_pos);
        c.Radius = p[0] * ScaleX();
        c.Pen = PenOf(m_lineType);
        c.Brush = BrushOf(VECTOR_BS_HOLLOW, m_hatch);
        m_started = true;
        // The circle is centred on the pen, which does not move. Drawn point by point, it has 73
        // points, the last falling on the first.
        if (Anisotropic()) return MappedCurve(m_pos, p[0], 0, 360, VECTOR_POLYGON, &c.Brush);
        return Add(VECTOR_CIRCLE, &c.Object);
    }
    case kEA: return Rect(false, false);
    case kER: return Rect(true, false);
    case kRA: return Rect(false, true);
    case kRR: return Rect(true, true);
    case kEW: return Wedge(false);
    case kWG: return Wedge(true);
    case kFT: {
        const int t = k >= 1 && k <= 4 && std::fabs(p[0]) < 100 ? static_cast<int>(p[0]) : 0;
        m_fillType = VECTOR_BS_HOLLOW;
        if (t == 2) m_fillType = VECTOR_BS_SOLID;
        if (t == 3 || t == 4) {
            m_fillType = VECTOR_BS_HATCHED;
            m_hatch = t == 3 ? 3 : 4;
        }
        return YX_OK;
    }
    case kLB: return Label();
    case kCP:
        // The parameters are columns and lines in units of the character size, so 0,-1 goes down
        // by one m_charH.
        if (k == 2) m_pos = Point{m_pos.x + p[0] * m_charW, m_pos.y + p[1] * m_charH};
        return YX_OK;
    case kDT:
        // ReadCommand stored the terminator as a character code; fmod keeps it in the range of one
        // byte before the casts.
        m_terminator = k == 1 ? static_cast<uint8_t>(static_cast<int>(std::fmod(p[0], 256.0))) : 3;
        return YX_OK;
    case kSI:
        if (k == 2) {
            m_charW = p[0] * 400;
            m_charH = p[1] * 400;
        }
        return YX_OK;
    case kSR:
        if (k == 2) {
            // Percentages of the P1 to P2 distance at this moment: 2 gives a width of 162.56 with
            // the default 8128. A later IP does not change the size again.
            m_charW = (m_p2.x - m_p1.x) * p[0] / 100;
            m_charH = (m_p2.y - m_p1.y) * p[1] / 100;
        }
        return YX_OK;
    case kSC:
        if (k < 4) {
            m_wmin = m_p1;
            m_wmax = m_p2;
        } else {
            // SC lists both x limits before both y limits, unlike IP, which gives one whole point
            // after the other.
            m_wmin = Point{p[0], p[2]};
            m_wmax = Point{p[1], p[3]};
        }
        return YX_OK;
    case kIP:
        if (k < 2) {
            m_p1 = Point{0, 0};
            m_p2 = Point{8128, 10160};
        } else {
            m_p1 = Point{p[0], p[1]};
            // With two or three parameters P1 alone moves. The user window is left as it was, so
            // IP changes the scale of what follows.
            if (k >= 4) m_p2 = Point{p[2], p[3]};
        }
        return YX_OK;
    case kBZ: return Bezier(false);
    case kBR: return Bezier(true);
    default: return YX_OK;
    }
}

} // namespace

int Interpret(YFILE f, _VECTORHANDLE *d, Job &job) {
    // The interpreter holds the 64 KB window and the label buffer, too much to put on a caller's
    // stack.
    auto *in = new (std::nothrow) Interpreter(f, d, job);
    if (!in) return YX_ERR_NO_MEMORY;
    const int s = in->Run();
    delete in;
    return s;
}

int CountPages(YFILE f, int *count) {
    auto *w = new (std::nothrow) Window(f);
    if (!w) return YX_ERR_NO_MEMORY;
    int s = w->Open();
    if (s == YX_OK) s = CountFrom(*w, count);
    delete w;
    return s;
}

} // namespace yx::plt
