// The classic-DWF codec (see dwf_codec.h).
#include "dwf_codec.h"

#include <zlib.h>

#include <cstring>
#include <new>

namespace yx::dwf {
namespace {

constexpr char kHeader[] = "(DWF V06.00)";
constexpr size_t kChunk = 1 << 16;
constexpr size_t kMaxString = 1 << 16;

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0; }
bool IsNameChar(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

uint32_t Le32(const uint8_t *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put32(std::vector<uint8_t> &v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t> &v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

} // namespace

RgbaWord File::MapEntry(int i) {
    int r = 0, g = 0, b = 0;
    static const uint8_t kLow[10][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},
                                        {0, 0, 128},   {128, 0, 128}, {0, 128, 128},   {192, 192, 192},
                                        {192, 220, 192}, {166, 202, 240}};
    static const uint8_t kGrey[20] = {0, 13, 26, 40, 53, 67, 80, 93, 107, 120, 134, 147, 161, 174, 187, 201, 214, 228, 241, 255};
    static const uint8_t kHigh[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                                         {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
    i &= 0xFF;
    if (i < 10) {
        r = kLow[i][0], g = kLow[i][1], b = kLow[i][2];
    } else if (i < 226) {
        const int k = i - 10;
        r = 51 * (k / 36), g = 51 * (k / 6 % 6), b = 51 * (k % 6);
    } else if (i < 246) {
        r = g = b = kGrey[i - 226];
    } else {
        r = kHigh[i - 246][0], g = kHigh[i - 246][1], b = kHigh[i - 246][2];
    }
    return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

File::File() = default;

File::~File() {
    if (m_z) {
        auto *z = static_cast<z_stream *>(m_z);
        if (m_mode == kRead) inflateEnd(z);
        else deflateEnd(z);
        delete z;
    }
}

int File::open() {
    if (m_open) return kAlreadyOpen;
    if (m_act.open) {
        const int r = m_act.open(*this);
        if (r != kSuccess) return r;
    }
    m_open = true;
    if (m_mode == kWrite) return Raw(kHeader, sizeof kHeader - 1);
    return kSuccess;
}

int File::close() {
    if (!m_open) return kNotOpen;
    int r = kSuccess;
    if (m_mode == kWrite) {
        static const char kEnd[] = "(EndOfDWF)";
        r = Out(kEnd, sizeof kEnd - 1);
        const int f = Flush(true);
        if (r == kSuccess) r = f;
    }
    m_open = false;
    if (m_act.close) {
        const int c = m_act.close(*this);
        if (r == kSuccess) r = c;
    }
    return r;
}

// ---- reading ------------------------------------------------------------------

int File::FillRaw() {
    if (!m_act.read) return kNotOpen;
    m_raw.resize(kChunk);
    int got = 0;
    const int r = m_act.read(*this, m_raw.data(), static_cast<int>(kChunk), &got);
    m_raw.resize(got > 0 ? static_cast<size_t>(got) : 0);
    m_rawPos = 0;
    if (got > 0) return kSuccess;
    return r != kSuccess ? r : kEndOfFile;
}

int File::FillInflated() {
    auto *z = static_cast<z_stream *>(m_z);
    m_plain.resize(kChunk);
    m_plainPos = 0;
    for (;;) {
        if (m_rawPos >= m_raw.size()) {
            const int r = FillRaw();
            if (r != kSuccess) {
                m_plain.clear();
                return r;
            }
        }
        z->next_in = m_raw.data() + m_rawPos;
        z->avail_in = static_cast<uInt>(m_raw.size() - m_rawPos);
        z->next_out = m_plain.data();
        z->avail_out = static_cast<uInt>(m_plain.size());
        const int zr = inflate(z, Z_NO_FLUSH);
        const size_t used = (m_raw.size() - m_rawPos) - z->avail_in;
        m_rawPos += used;
        m_consumed += used;
        const size_t made = m_plain.size() - z->avail_out;
        m_inflated += made;
        // a stream that grows beyond what deflate can reach is no drawing
        if (m_inflated > 1100 * m_consumed + (1u << 20)) return kCorruptFile;
        if (zr == Z_STREAM_END) {
            inflateEnd(z);
            delete z;
            m_z = nullptr;
            m_inflating = false;
            m_plain.resize(made);
            if (made == 0) return kSuccess;
            m_inflating = true; // hand out what is left, then go on with the raw bytes
            return kSuccess;
        }
        if (zr != Z_OK && zr != Z_BUF_ERROR) return kCorruptFile;
        if (made > 0) {
            m_plain.resize(made);
            return kSuccess;
        }
    }
}

int File::Byte(int *c) {
    for (;;) {
        if (m_inflating) {
            if (m_plainPos < m_plain.size()) {
                *c = m_plain[m_plainPos++];
                return kSuccess;
            }
            if (!m_z) {
                m_inflating = false;
                continue;
            }
            const int r = FillInflated();
            if (r != kSuccess) return r;
            continue;
        }
        if (m_rawPos < m_raw.size()) {
            *c = m_raw[m_rawPos++];
            return kSuccess;
        }
        const int r = FillRaw();
        if (r != kSuccess) return r;
    }
}

int File::Bytes(void *p, size_t n) {
    auto *o = static_cast<uint8_t *>(p);
    // straight from the buffer when it holds them all
    std::vector<uint8_t> &src = m_inflating ? m_plain : m_raw;
    size_t &pos = m_inflating ? m_plainPos : m_rawPos;
    if (pos + n <= src.size()) {
        std::memcpy(o, src.data() + pos, n);
        pos += n;
        return kSuccess;
    }
    for (size_t i = 0; i < n; ++i) {
        int c;
        const int r = Byte(&c);
        if (r != kSuccess) return r;
        o[i] = static_cast<uint8_t>(c);
    }
    return kSuccess;
}

int File::SkipSpace(int *c) {
    do {
        const int r = Byte(c);
        if (r != kSuccess) return r;
    } while (IsSpace(*c));
    return kSuccess;
}

// A decimal number; the byte after it is consumed (it ends the number).
int File::Number(long long *v, bool *found) {
    int c;
    int r = SkipSpace(&c);
    if (r != kSuccess) return r;
    bool neg = false;
    if (c == '-' || c == '+') {
        neg = c == '-';
        if ((r = Byte(&c)) != kSuccess) return r;
    }
    long long x = 0;
    *found = false;
    while (c >= '0' && c <= '9') {
        *found = true;
        if (x < (1LL << 40)) x = x * 10 + (c - '0');
        if ((r = Byte(&c)) != kSuccess) return r;
    }
    m_lastDelimiter = c;
    *v = neg ? -x : x;
    return kSuccess;
}

int File::AsciiPoint(LogicalPoint *p) {
    long long x, y;
    bool fx, fy;
    int r = Number(&x, &fx);
    if (r != kSuccess) return r;
    if (!fx || m_lastDelimiter != ',') return kCorruptFile;
    if ((r = Number(&y, &fy)) != kSuccess) return r;
    if (!fy) return kCorruptFile;
    *p = LogicalPoint{Wrap(x), Wrap(y)};
    m_last = *p;
    return kSuccess;
}

int File::Points(bool wide, std::vector<LogicalPoint> &out) {
    out.clear();
    uint8_t b[8];
    int r = Bytes(b, 1);
    if (r != kSuccess) return r;
    size_t n = b[0];
    if (n == 0) {
        if ((r = Bytes(b, 2)) != kSuccess) return r;
        n = 256 + Le16(b);
    }
    for (size_t i = 0; i < n; ++i) {
        int64_t dx, dy;
        if (wide) {
            if ((r = Bytes(b, 8)) != kSuccess) return r;
            dx = static_cast<int32_t>(Le32(b));
            dy = static_cast<int32_t>(Le32(b + 4));
        } else {
            if ((r = Bytes(b, 4)) != kSuccess) return r;
            dx = static_cast<int16_t>(Le16(b));
            dy = static_cast<int16_t>(Le16(b + 2));
        }
        m_last = LogicalPoint{Wrap(m_last.x + dx), Wrap(m_last.y + dy)};
        out.push_back(m_last); // grows only as points arrive
    }
    return kSuccess;
}

int File::AsciiPoints(std::vector<LogicalPoint> &out) {
    out.clear();
    long long n;
    bool found;
    int r = Number(&n, &found);
    if (r != kSuccess) return r;
    if (!found || n < 0) return kCorruptFile;
    for (long long i = 0; i < n; ++i) {
        LogicalPoint p;
        if ((r = AsciiPoint(&p)) != kSuccess) return r;
        out.push_back(p);
    }
    return kSuccess;
}

int File::Token(std::string &t) {
    t.clear();
    int c;
    int r = SkipSpace(&c);
    if (r != kSuccess) return r;
    while (IsNameChar(c)) {
        if (t.size() < 64) t.push_back(static_cast<char>(c));
        if ((r = Byte(&c)) != kSuccess) return r;
    }
    m_lastDelimiter = c;
    return kSuccess;
}

int File::Quoted(std::string &s) {
    s.clear();
    int c = m_lastDelimiter;
    int r;
    if (IsSpace(c))
        if ((r = SkipSpace(&c)) != kSuccess) return r;
    if (c != '\'' && c != '"') return kCorruptFile;
    const int q = c;
    for (;;) {
        if ((r = Byte(&c)) != kSuccess) return r;
        if (c == q) break;
        if (s.size() >= kMaxString) return kCorruptFile;
        s.push_back(static_cast<char>(c));
    }
    m_lastDelimiter = ' ';
    return kSuccess;
}

// Skips to the ')' that closes the current level (quoted strings and
// nested levels included).
int File::SkipToClose(int depth) {
    int c = m_lastDelimiter;
    m_lastDelimiter = ' ';
    for (;;) {
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) return kSuccess;
        if (c == '\'' || c == '"') {
            const int q = c;
            int r;
            do {
                if ((r = Byte(&c)) != kSuccess) return r;
            } while (c != q);
        }
        const int r = Byte(&c);
        if (r != kSuccess) return r;
    }
}

int File::BinaryEllipse(Ellipse &e) {
    uint8_t b[20];
    const int r = Bytes(b, 20);
    if (r != kSuccess) return r;
    m_last = LogicalPoint{Wrap(m_last.x + static_cast<int32_t>(Le32(b))), Wrap(m_last.y + static_cast<int32_t>(Le32(b + 4)))};
    e.position = m_last;
    e.major = Le32(b + 8);
    e.minor = Le32(b + 12);
    e.start = Le16(b + 16);
    e.end = Le16(b + 18);
    uint8_t more[4];
    const int r2 = Bytes(more, 4);
    if (r2 != kSuccess) return r2;
    e.end |= static_cast<uint32_t>(Le16(more)) << 16;
    e.tilt = Le16(more + 2);
    return kSuccess;
}

int File::Extended() {
    std::string name;
    int r = Token(name);
    if (r != kSuccess) return r;
    if (name == "EndOfDWF") {
        if ((r = SkipToClose(1)) != kSuccess) return r;
        return kEndOfDwf;
    }
    if (name == "Background") {
        long long v;
        bool found;
        if ((r = Number(&v, &found)) != kSuccess) return r;
        RgbaWord c = MapEntry(static_cast<int>(v));
        if (m_lastDelimiter == ',') {
            long long g, b, a;
            bool f1, f2, f3;
            if ((r = Number(&g, &f1)) != kSuccess || (r = Number(&b, &f2)) != kSuccess ||
                (r = Number(&a, &f3)) != kSuccess)
                return r;
            c = static_cast<uint32_t>(a & 0xFF) << 24 | static_cast<uint32_t>(v & 0xFF) << 16 |
                static_cast<uint32_t>(g & 0xFF) << 8 | static_cast<uint32_t>(b & 0xFF);
        }
        if ((r = SkipToClose(1)) != kSuccess) return r;
        return m_act.background ? m_act.background(*this, c) : kSuccess;
    }
    if (name == "Layer") {
        long long v;
        bool found;
        if ((r = Number(&v, &found)) != kSuccess) return r;
        std::string lname;
        if (m_lastDelimiter != ')') {
            if ((r = Quoted(lname)) != kSuccess) return r;
        }
        if ((r = SkipToClose(1)) != kSuccess) return r;
        return m_act.layer ? m_act.layer(*this, static_cast<int>(v), lname) : kSuccess;
    }
    if (name == "Viewport") {
        if ((r = SkipToClose(1)) != kSuccess) return r;
        return m_act.viewport ? m_act.viewport(*this) : kSuccess;
    }
    if (name == "Text") {
        LogicalPoint p;
        if ((r = AsciiPoint(&p)) != kSuccess) return r;
        std::string s;
        if ((r = Quoted(s)) != kSuccess) return r;
        if ((r = SkipToClose(1)) != kSuccess) return r;
        return m_act.text ? m_act.text(*this, p, s) : kSuccess;
    }
    if (name == "FilledEllipse") {
        Ellipse e{};
        long long v[4];
        bool f;
        if ((r = AsciiPoint(&e.position)) != kSuccess) return r;
        for (long long &x : v)
            if ((r = Number(&x, &f)) != kSuccess) return r;
        e.major = static_cast<uint32_t>(v[0]);
        e.minor = static_cast<uint32_t>(v[1]);
        e.start = static_cast<uint16_t>(v[2]);
        e.end = static_cast<uint32_t>(v[3]);
        if ((r = SkipToClose(1)) != kSuccess) return r;
        return m_act.filledEllipse ? m_act.filledEllipse(*this, e) : kSuccess;
    }
    if (name == "Font") {
        Font &f = m_rendition.font;
        // (Font (Name 'x') (Height n) (Rotation n) (Style bold italic underline) (Charset n) (Pitch n))
        for (;;) {
            int c = m_lastDelimiter;
            if (IsSpace(c))
                if ((r = SkipSpace(&c)) != kSuccess) return r;
            if (c == ')') return kSuccess;
            if (c != '(') {
                m_lastDelimiter = c;
                return SkipToClose(1);
            }
            std::string item;
            if ((r = Token(item)) != kSuccess) return r;
            long long v = 0;
            bool found;
            if (item == "Name") {
                if ((r = Quoted(f.name)) != kSuccess) return r;
            } else if (item == "Style") {
                std::string w;
                f.bold = f.italic = f.underline = false;
                for (;;) {
                    if ((r = Token(w)) != kSuccess) return r;
                    f.bold = f.bold || w == "bold";
                    f.italic = f.italic || w == "italic";
                    f.underline = f.underline || w == "underline";
                    if (w.empty() || m_lastDelimiter == ')') break;
                }
            } else if (item == "Height" || item == "Rotation" || item == "Charset" || item == "Pitch") {
                if ((r = Number(&v, &found)) != kSuccess) return r;
                const int32_t x = Wrap(v);
                if (item == "Height") f.height = x;
                else if (item == "Rotation") f.rotation = x;
                else if (item == "Charset") f.charset = x;
                else f.pitchAndFamily = x;
            }
            if ((r = SkipToClose(1)) != kSuccess) return r;
            if ((r = Byte(&m_lastDelimiter)) != kSuccess) return r;
        }
    }
    return SkipToClose(1);
}

int File::process_next_object() {
    if (!m_open || m_mode != kRead) return kNotOpen;
    std::vector<LogicalPoint> pts;
    for (;;) {
        int c;
        int r = SkipSpace(&c);
        if (r != kSuccess) return r;
        switch (c) {
        case '(':
            return Extended();
        case 0x03: {
            uint8_t b;
            if ((r = Bytes(&b, 1)) != kSuccess) return r;
            m_rendition.color = MapEntry(b);
            continue;
        }
        case 'C': {
            long long v, g, b, a;
            bool f;
            if ((r = Number(&v, &f)) != kSuccess) return r;
            if (!f) return kCorruptFile;
            if (m_lastDelimiter == ',') {
                if ((r = Number(&g, &f)) != kSuccess || (r = Number(&b, &f)) != kSuccess ||
                    (r = Number(&a, &f)) != kSuccess)
                    return r;
                m_rendition.color = static_cast<uint32_t>(a & 0xFF) << 24 | static_cast<uint32_t>(v & 0xFF) << 16 |
                                    static_cast<uint32_t>(g & 0xFF) << 8 | static_cast<uint32_t>(b & 0xFF);
            } else {
                m_rendition.color = MapEntry(static_cast<int>(v));
            }
            continue;
        }
        case 'V': {
            long long v;
            bool f;
            if ((r = Number(&v, &f)) != kSuccess) return r;
            m_rendition.visible = v != 0;
            continue;
        }
        case 'z': {
            if (m_inflating || m_z) return kCorruptFile; // no stream inside a stream
            auto *z = new (std::nothrow) z_stream{};
            if (!z) return kOutOfMemory;
            if (inflateInit(z) != Z_OK) {
                delete z;
                return kOutOfMemory;
            }
            m_z = z;
            m_inflating = true;
            m_plain.clear();
            m_plainPos = 0;
            continue;
        }
        case 0x0C: case 'l': {
            pts.clear();
            uint8_t b[16];
            const bool wide = c == 'l';
            if ((r = Bytes(b, wide ? 16 : 8)) != kSuccess) return r;
            for (int k = 0; k < 2; ++k) {
                const int64_t dx = wide ? static_cast<int32_t>(Le32(b + 8 * k)) : static_cast<int16_t>(Le16(b + 4 * k));
                const int64_t dy =
                    wide ? static_cast<int32_t>(Le32(b + 8 * k + 4)) : static_cast<int16_t>(Le16(b + 4 * k + 2));
                m_last = LogicalPoint{Wrap(m_last.x + dx), Wrap(m_last.y + dy)};
                pts.push_back(m_last);
            }
            return m_act.polyline ? m_act.polyline(*this, pts) : kSuccess;
        }
        case 'L': {
            pts.assign(2, LogicalPoint{});
            if ((r = AsciiPoint(&pts[0])) != kSuccess || (r = AsciiPoint(&pts[1])) != kSuccess) return r;
            return m_act.polyline ? m_act.polyline(*this, pts) : kSuccess;
        }
        case 0x10: case 'p': case 0x14: case 't': case 0x19: case 'y':
            if ((r = Points(c == 'p' || c == 't' || c == 'y', pts)) != kSuccess) return r;
            if (c == 0x10 || c == 'p') return m_act.polyline ? m_act.polyline(*this, pts) : kSuccess;
            if (c == 0x14 || c == 't') return m_act.polytriangle ? m_act.polytriangle(*this, pts) : kSuccess;
            return m_act.polygon ? m_act.polygon(*this, pts) : kSuccess;
        case 'P': case 'T': case 'Y':
            if ((r = AsciiPoints(pts)) != kSuccess) return r;
            if (c == 'P') return m_act.polyline ? m_act.polyline(*this, pts) : kSuccess;
            if (c == 'T') return m_act.polytriangle ? m_act.polytriangle(*this, pts) : kSuccess;
            return m_act.polygon ? m_act.polygon(*this, pts) : kSuccess;
        case 'e': case 0x05: {
            Ellipse e{};
            if ((r = BinaryEllipse(e)) != kSuccess) return r;
            if (c == 'e') return m_act.outlineEllipse ? m_act.outlineEllipse(*this, e) : kSuccess;
            return m_act.filledEllipse ? m_act.filledEllipse(*this, e) : kSuccess;
        }
        case 'E': {
            Ellipse e{};
            long long v[4];
            bool f;
            if ((r = AsciiPoint(&e.position)) != kSuccess) return r;
            for (long long &x : v) {
                if ((r = Number(&x, &f)) != kSuccess) return r;
                if (!f) return kCorruptFile;
            }
            e.major = static_cast<uint32_t>(v[0]);
            e.minor = static_cast<uint32_t>(v[1]);
            e.start = static_cast<uint16_t>(v[2]);
            e.end = static_cast<uint32_t>(v[3]);
            return m_act.outlineEllipse ? m_act.outlineEllipse(*this, e) : kSuccess;
        }
        case 0x18: {
            uint8_t b[10];
            if ((r = Bytes(b, 10)) != kSuccess) return r;
            m_last = LogicalPoint{Wrap(m_last.x + static_cast<int32_t>(Le32(b))),
                                  Wrap(m_last.y + static_cast<int32_t>(Le32(b + 4)))};
            const LogicalPoint at = m_last;
            std::string s;
            const size_t n = Le16(b + 8);
            for (size_t i = 0; i < n; ++i) {
                int ch;
                if ((r = Byte(&ch)) != kSuccess) return r;
                s.push_back(static_cast<char>(ch));
            }
            return m_act.text ? m_act.text(*this, at, s) : kSuccess;
        }
        default:
            return kCorruptFile;
        }
    }
}

// ---- writing ------------------------------------------------------------------

int File::Raw(const void *p, size_t n) {
    if (!m_act.write) return kNotOpen;
    return m_act.write(*this, p, static_cast<int>(n));
}

int File::Out(const void *p, size_t n) {
    if (m_compress && !m_z) {
        int r = Raw("z", 1);
        if (r != kSuccess) return r;
        auto *z = new (std::nothrow) z_stream{};
        if (!z || deflateInit(z, Z_DEFAULT_COMPRESSION) != Z_OK) {
            delete z;
            return kOutOfMemory;
        }
        m_z = z;
    }
    const auto *b = static_cast<const uint8_t *>(p);
    m_out.insert(m_out.end(), b, b + n);
    return m_out.size() >= kChunk ? Flush(false) : kSuccess;
}

int File::Flush(bool finish) {
    if (!m_z) {
        if (m_out.empty()) return kSuccess;
        const int r = Raw(m_out.data(), m_out.size());
        m_out.clear();
        return r;
    }
    auto *z = static_cast<z_stream *>(m_z);
    std::vector<uint8_t> packed(kChunk);
    z->next_in = m_out.data();
    z->avail_in = static_cast<uInt>(m_out.size());
    int r = kSuccess;
    for (;;) {
        z->next_out = packed.data();
        z->avail_out = static_cast<uInt>(packed.size());
        const int zr = deflate(z, finish ? Z_FINISH : Z_NO_FLUSH);
        const size_t made = packed.size() - z->avail_out;
        if (made && r == kSuccess) r = Raw(packed.data(), made);
        if (zr == Z_STREAM_END) break;
        if (zr != Z_OK && zr != Z_BUF_ERROR) return kInternalError;
        if (!finish && z->avail_in == 0 && z->avail_out != 0) break;
        if (finish && zr == Z_BUF_ERROR && made == 0) break;
    }
    m_out.clear();
    return r;
}

int File::write_color(int index) {
    if (index == m_writtenColor) return kSuccess;
    m_writtenColor = index;
    const uint8_t b[2] = {0x03, static_cast<uint8_t>(index)};
    return Out(b, 2);
}

int File::write_background(int index) {
    const std::string s = "(Background " + std::to_string(index & 0xFF) + ")";
    return Out(s.data(), s.size());
}

int File::write_polyline(const LogicalPoint *pts, int n) {
    // pieces of at most 65791 points, each starting where the last ended
    const int kMax = 256 + 65535;
    for (int at = 0; at < n;) {
        const int k = n - at > kMax ? kMax : n - at;
        bool narrow = true;
        LogicalPoint last = m_last;
        for (int i = 0; i < k && narrow; ++i) {
            const int64_t dx = static_cast<int64_t>(pts[at + i].x) - last.x, dy = static_cast<int64_t>(pts[at + i].y) - last.y;
            narrow = dx >= -32768 && dx <= 32767 && dy >= -32768 && dy <= 32767;
            last = pts[at + i];
        }
        std::vector<uint8_t> v;
        v.reserve(static_cast<size_t>(k) * (narrow ? 4 : 8) + 4);
        v.push_back(narrow ? 0x10 : 'p');
        if (k < 256) {
            v.push_back(static_cast<uint8_t>(k));
        } else {
            v.push_back(0);
            Put16(v, static_cast<uint32_t>(k - 256));
        }
        for (int i = 0; i < k; ++i) {
            const LogicalPoint p = pts[at + i];
            const uint32_t dx = static_cast<uint32_t>(p.x) - static_cast<uint32_t>(m_last.x);
            const uint32_t dy = static_cast<uint32_t>(p.y) - static_cast<uint32_t>(m_last.y);
            if (narrow) {
                Put16(v, dx);
                Put16(v, dy);
            } else {
                Put32(v, dx);
                Put32(v, dy);
            }
            m_last = p;
        }
        const int r = Out(v.data(), v.size());
        if (r != kSuccess) return r;
        if (at + k >= n) break;
        at += k - 1;
    }
    return kSuccess;
}

int File::write_ellipse(const Ellipse &e, bool filled) {
    std::vector<uint8_t> v;
    v.push_back(filled ? 0x05 : 'e');
    Put32(v, static_cast<uint32_t>(e.position.x) - static_cast<uint32_t>(m_last.x));
    Put32(v, static_cast<uint32_t>(e.position.y) - static_cast<uint32_t>(m_last.y));
    m_last = e.position;
    Put32(v, e.major);
    Put32(v, e.minor);
    Put16(v, e.start);
    Put16(v, e.end & 0xFFFF);
    Put16(v, e.end >> 16);
    Put16(v, e.tilt);
    return Out(v.data(), v.size());
}

} // namespace yx::dwf
