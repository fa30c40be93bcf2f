// The classic-DWF codec (see dwf_codec.h).
#include "dwf_codec.h"

#include <zlib.h>

#include <cstring>
#include <new>

namespace yx::dwf {
namespace {

// Reads and writes a stream of drawing operators through the caller's callbacks in m_act. When
// reading, process_next_object takes an opcode, lets attribute operators update m_rendition or the
// colour map, and hands drawable ones to a callback. Its bytes come from Byte, which joins a
// pushed-back byte, the inflated buffer and the raw buffer into one stream. When writing, Out
// collects operators, which go straight to the write callback or through Deflate into m_packed
// until close. In both directions relative coordinates build on m_last, so each point has to
// update it in stream order. open must come before reading and close after the last write.
constexpr char kHeader[] = "(DWF V06.00)";
constexpr char kEnd[] = "(EndOfDWF)";
// The size of one read, of one step of inflated or deflated output, and the fill level at which
// Out passes its buffer on.
constexpr size_t kChunk = 1 << 16;
constexpr size_t kMaxString = 1 << 16;

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsNameChar(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_'; }

// Keeps the low 32 bits, so coordinate sums wrap instead of overflowing: 2147483647 + 1 gives
// -2147483648. Callers add in 64 bits first.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

uint32_t Le32(const uint8_t *p) {
    // The top byte is widened to unsigned before the shift, because a value of 128 or more would
    // reach the sign bit of an int.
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
// Alpha sits in the top byte, then red, green and blue. Each part is cut to eight bits, so 300
// becomes 44.
RgbaWord Rgba(long long r, long long g, long long b, long long a) {
    return static_cast<uint32_t>(a & 0xFF) << 24 | static_cast<uint32_t>(r & 0xFF) << 16 |
           static_cast<uint32_t>(g & 0xFF) << 8 | static_cast<uint32_t>(b & 0xFF);
}
// An end angle not above the start is one turn more.
uint32_t EndAfter(uint16_t start, uint32_t end) {
    // Angles are 65536ths of a turn. Start 49152 with end 16384 gives 81920, and equal angles give
    // a whole turn, not an empty one.
    end &= 0xFFFF;
    return end <= start ? end + 65536 : end;
}

} // namespace

// Computes one entry of the default colour map: ten fixed colours at either end, a 6 by 6 by 6
// colour cube, and a grey ramp between the cube and the upper ten.
RgbaWord File::MapEntry(int i) {
    int r = 0, g = 0, b = 0;
    static const uint8_t kLow[10][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},
                                        {0, 0, 128},   {128, 0, 128}, {0, 128, 128},   {192, 192, 192},
                                        {192, 220, 192}, {166, 202, 240}};
    static const uint8_t kGrey[20] = {0, 13, 26, 40, 53, 67, 80, 93, 107, 120, 134, 147, 161, 174, 187, 201, 214, 228, 241, 255};
    static const uint8_t kHigh[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                                         {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
    // The mask keeps the table lookups in range for any int; 256 gives entry 0.
    i &= 0xFF;
    if (i < 10) {
        r = kLow[i][0], g = kLow[i][1], b = kLow[i][2];
    } else if (i < 226) {
        // Entry 100 has k = 90, hence cube steps 2, 3 and 0 and the colour (102, 153, 0).
        const int k = i - 10;
        r = 51 * (k / 36), g = 51 * (k / 6 % 6), b = 51 * (k % 6);
    } else if (i < 246) {
        r = g = b = kGrey[i - 226];
    } else {
        r = kHigh[i - 246][0], g = kHigh[i - 246][1], b = kHigh[i - 246][2];
    }
    return Rgba(r, g, b, 255);
}

File::File() {
    // Filled at once, so colour indices have a meaning before the stream brings a map of its own.
    for (int i = 0; i < 256; ++i) m_map[static_cast<size_t>(i)] = MapEntry(i);
}

File::~File() {
    // A stream is still here after writing compressed data, or when reading stopped inside a
    // compressed section. The mode tells which zlib call matches it; that call frees zlib's inner
    // state, not the z_stream itself.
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
        // When the callback fails, the file stays closed and open may be tried again.
        const int r = m_act.open(*this);
        if (r != kSuccess) return r;
    }
    m_open = true;
    // The header bypasses Out, so it stays uncompressed and precedes the compressed section.
    if (m_mode == kWrite) return Raw(kHeader, sizeof kHeader - 1);
    return kSuccess;
}

int File::close() {
    if (!m_open) return kNotOpen;
    int r = kSuccess;
    if (m_mode == kWrite) {
        if (m_compress) {
            // one zlib section: '{', size, opcode, the stream, '}'
            r = Deflate(true);
            std::vector<uint8_t> head{'{'};
            // The size covers the two opcode bytes, the stream and the closing brace: 100 packed
            // bytes give 103. It stands ahead of the stream, which is why the packed bytes are
            // held back until now.
            Put32(head, static_cast<uint32_t>(2 + m_packed.size() + 1));
            Put16(head, kExZlib);
            if (r == kSuccess) r = Raw(head.data(), head.size());
            if (r == kSuccess && !m_packed.empty()) r = Raw(m_packed.data(), m_packed.size());
            if (r == kSuccess) r = Raw("}", 1);
            m_packed.clear();
            if (r == kSuccess) r = Raw(kEnd, sizeof kEnd - 1);
        } else {
            r = Out(kEnd, sizeof kEnd - 1);
            // Out may already have passed its buffer on when the end mark filled it, so only what
            // is left is written.
            if (r == kSuccess && !m_out.empty()) r = Raw(m_out.data(), m_out.size());
            m_out.clear();
        }
    }
    m_open = false;
    if (m_act.close) {
        // Runs even after a failed write, so that the caller's side is closed too. The earlier
        // error is the one returned.
        const int c = m_act.close(*this);
        if (r == kSuccess) r = c;
    }
    return r;
}

// ---- reading ------------------------------------------------------------------

int File::FillRaw() {
    // Overwrites m_raw, so it may be called only when every byte in it has been used.
    if (!m_act.read) return kNotOpen;
    m_raw.resize(kChunk);
    int got = 0;
    const int r = m_act.read(*this, m_raw.data(), static_cast<int>(kChunk), &got);
    m_raw.resize(got > 0 ? static_cast<size_t>(got) : 0);
    m_rawPos = 0;
    // Bytes that arrived count before the status: a read that gives data and an error delivers the
    // data first. No bytes and no error means the end of the file.
    if (got > 0) return kSuccess;
    return r != kSuccess ? r : kEndOfFile;
}

int File::FillInflated() {
    auto *z = static_cast<z_stream *>(m_z);
    // Refills m_plain, so it must have been used up. The loop goes on until inflate yields
    // something, ends or fails, as some input produces no output yet.
    m_plain.resize(kChunk);
    m_plainPos = 0;
    for (;;) {
        if (m_rawPos >= m_raw.size()) {
            const int r = FillRaw();
            if (r != kSuccess) {
                // The buffer was stretched to full size above; without this, Byte would hand out
                // its stale contents as data.
                m_plain.clear();
                return r;
            }
        }
        z->next_in = m_raw.data() + m_rawPos;
        z->avail_in = static_cast<uInt>(m_raw.size() - m_rawPos);
        z->next_out = m_plain.data();
        z->avail_out = static_cast<uInt>(m_plain.size());
        const int zr = inflate(z, Z_NO_FLUSH);
        // Counts only what inflate took. The bytes after the end of the stream stay in m_raw,
        // where the section's closing brace is read next.
        const size_t used = (m_raw.size() - m_rawPos) - z->avail_in;
        m_rawPos += used;
        m_consumed += used;
        const size_t made = m_plain.size() - z->avail_out;
        // The limit is 1 MiB plus 1100 bytes for each byte consumed. After 1000 bytes in, up to
        // 2148576 bytes may have come out.
        m_inflated += made;
        // a stream that grows beyond what deflate can reach is no drawing
        if (m_inflated > 1100 * m_consumed + (1u << 20)) return kCorruptFile;
        if (zr == Z_STREAM_END) {
            // hand out what is left, then go on with the raw bytes
            inflateEnd(z);
            delete z;
            // The null pointer tells Byte that no more will follow once m_plain is empty, and it
            // then returns to the raw bytes.
            m_z = nullptr;
            m_plain.resize(made);
            return kSuccess;
        }
        // Z_BUF_ERROR means only that no progress was possible with the buffers given, so the loop
        // fetches more input.
        if (zr != Z_OK && zr != Z_BUF_ERROR) return kCorruptFile;
        if (made > 0) {
            m_plain.resize(made);
            return kSuccess;
        }
    }
}

int File::Byte(int *c) {
    // There is room for one pushed-back byte, and it comes before anything in the buffers.
    if (m_unget >= 0) {
        *c = m_unget;
        m_unget = -1;
        return kSuccess;
    }
    for (;;) {
        if (m_inflating) {
            if (m_plainPos < m_plain.size()) {
                *c = m_plain[m_plainPos++];
                return kSuccess;
            }
            if (!m_z) {
                // The stream has ended and its last bytes are out, so the loop turns to the raw
                // buffer for the same request.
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
    // A pushed-back byte lies outside the buffers, so it forces the slow path, which takes it
    // first.
    if (m_unget < 0) {
        // straight from the buffer when it holds them all
        std::vector<uint8_t> &src = m_inflating ? m_plain : m_raw;
        size_t &pos = m_inflating ? m_plainPos : m_rawPos;
        if (pos + n <= src.size()) {
            std::memcpy(o, src.data() + pos, n);
            pos += n;
            return kSuccess;
        }
    }
    // Byte refills as needed, so a value may straddle two reads, or the last inflated bytes and
    // the raw ones. On failure the output is partly filled.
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

// A decimal number; the byte that ends it stays unread (m_lastDelimiter).
int File::Number(long long *v, bool *found) {
    int c;
    int r = SkipSpace(&c);
    if (r != kSuccess) return r;
    bool neg = false;
    // A sign is accepted without digits after it; found then stays false, and callers that need a
    // number test it.
    if (c == '-' || c == '+') {
        neg = c == '-';
        if ((r = Byte(&c)) != kSuccess) return r;
    }
    long long x = 0;
    *found = false;
    while (IsDigit(c)) {
        *found = true;
        // Digits beyond about 2^40 are still consumed but no longer added, so no length of digits
        // can overflow x.
        if (x < (1LL << 40)) x = x * 10 + (c - '0');
        if ((r = Byte(&c)) != kSuccess) {
            // the end of the data ends the number too; the next read meets it
            m_lastDelimiter = -1;
            *v = neg ? -x : x;
            return kSuccess;
        }
    }
    // For "12,34" this returns 12 with the comma as delimiter and still unread. Callers look at
    // the delimiter to tell what follows.
    m_lastDelimiter = c;
    Unget(c);
    *v = neg ? -x : x;
    return kSuccess;
}

// "x,y", absolute.
int File::AsciiPoint(LogicalPoint *p) {
    long long x, y;
    bool fx, fy;
    int r = Number(&x, &fx);
    if (r != kSuccess) return r;
    // The comma must touch the first number: "12, 34" is accepted, "12 ,34" is not.
    if (!fx || m_lastDelimiter != ',') return kCorruptFile;
    int comma;
    // Takes back the comma that Number has just pushed back, so this read cannot fail.
    Byte(&comma);
    if ((r = Number(&y, &fy)) != kSuccess) return r;
    if (!fy) return kCorruptFile;
    *p = LogicalPoint{Wrap(x), Wrap(y)};
    // An absolute point also becomes the base of the next relative one.
    m_last = *p;
    return kSuccess;
}

// "i" (an entry of the colour map) or "r,g,b,a".
int File::AsciiColor(RgbaWord *out) {
    long long v[4];
    bool f;
    int r = Number(&v[0], &f);
    if (r != kSuccess) return r;
    if (!f) return kCorruptFile;
    // The delimiter after the first number decides: "7" is an entry of the map, "255,0,0,255"
    // gives the parts directly.
    if (m_lastDelimiter != ',') {
        // Checked because the value becomes an array index; the four-part form needs no check, as
        // Rgba masks each part.
        if (v[0] < 0 || v[0] > 255) return kCorruptFile;
        *out = m_map[static_cast<size_t>(v[0])];
        return kSuccess;
    }
    for (int i = 1; i < 4; ++i) {
        int comma;
        Byte(&comma);
        if ((r = Number(&v[i], &f)) != kSuccess) return r;
        if (!f || (i < 3 && m_lastDelimiter != ',')) return kCorruptFile;
    }
    *out = Rgba(v[0], v[1], v[2], v[3]);
    return kSuccess;
}

int File::Count(size_t *n) {
    uint8_t b[2];
    int r = Bytes(b, 1);
    if (r != kSuccess) return r;
    *n = b[0];
    // A zero byte announces the long form, 256 plus a 16-bit value. The bytes 00 2C 01 mean 556.
    // The result runs from 1 to 65791 and is never 0.
    if (*n == 0) {
        if ((r = Bytes(b, 2)) != kSuccess) return r;
        *n = 256 + Le16(b);
    }
    return kSuccess;
}

int File::RelativePoint(bool wide, LogicalPoint *p) {
    uint8_t b[8];
    int64_t dx, dy;
    if (wide) {
        const int r = Bytes(b, 8);
        if (r != kSuccess) return r;
        // The cast through a signed type is what lets a delta point left or down; the narrow form
        // does the same with 16 bits.
        dx = static_cast<int32_t>(Le32(b));
        dy = static_cast<int32_t>(Le32(b + 4));
    } else {
        const int r = Bytes(b, 4);
        if (r != kSuccess) return r;
        dx = static_cast<int16_t>(Le16(b));
        dy = static_cast<int16_t>(Le16(b + 2));
    }
    m_last = LogicalPoint{Wrap(m_last.x + dx), Wrap(m_last.y + dy)};
    *p = m_last;
    return kSuccess;
}

int File::Points(bool wide, std::vector<LogicalPoint> &out) {
    out.clear();
    size_t n;
    int r = Count(&n);
    if (r != kSuccess) return r;
    const size_t each = wide ? 8 : 4;
    std::vector<uint8_t> &src = m_inflating ? m_plain : m_raw;
    size_t &pos = m_inflating ? m_plainPos : m_rawPos;
    // The fast path has to give the same points, and the same final m_last, as the calls to
    // RelativePoint below. Nothing is consumed before it is known that all the points are
    // buffered.
    if (m_unget < 0 && pos + n * each <= src.size()) {
        // all in the buffer: no per-point calls
        out.resize(n);
        const uint8_t *b = src.data() + pos;
        int64_t x = m_last.x, y = m_last.y;
        for (size_t i = 0; i < n; ++i, b += each) {
            if (wide) {
                x = Wrap(x + static_cast<int32_t>(Le32(b)));
                y = Wrap(y + static_cast<int32_t>(Le32(b + 4)));
            } else {
                x = Wrap(x + static_cast<int16_t>(Le16(b)));
                y = Wrap(y + static_cast<int16_t>(Le16(b + 2)));
            }
            out[i] = LogicalPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
        }
        pos += n * each;
        // The steps ran in local variables, so the base for the next operator is set here.
        if (n) m_last = out.back();
        return kSuccess;
    }
    for (size_t i = 0; i < n; ++i) {
        LogicalPoint p;
        if ((r = RelativePoint(wide, &p)) != kSuccess) return r;
        out.push_back(p); // grows only as points arrive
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
    // The count is not used to reserve memory. The list grows as points are read, so an overstated
    // count ends in a read error.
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
    // Letters past the 64th are consumed but not kept. A byte that cannot be in a name gives an
    // empty token and stays unread, which the font style loop uses as its end.
    while (IsNameChar(c)) {
        if (t.size() < 64) t.push_back(static_cast<char>(c));
        if ((r = Byte(&c)) != kSuccess) return r;
    }
    m_lastDelimiter = c;
    Unget(c);
    return kSuccess;
}

int File::Quoted(std::string &s) {
    s.clear();
    int c;
    int r = SkipSpace(&c);
    if (r != kSuccess) return r;
    if (c != '\'' && c != '"') return kCorruptFile;
    // The string ends at the same kind of quote that opened it, so the other kind may appear
    // inside. There is no escape character.
    const int q = c;
    for (;;) {
        if ((r = Byte(&c)) != kSuccess) return r;
        if (c == q) break;
        if (s.size() >= kMaxString) return kCorruptFile;
        s.push_back(static_cast<char>(c));
    }
    return kSuccess;
}

// A count and that many UTF-16 units; those beyond one byte become '?'.
int File::BinaryString(std::string &s) {
    s.clear();
    uint8_t b[4];
    int r = Bytes(b, 4);
    if (r != kSuccess) return r;
    const int32_t n = static_cast<int32_t>(Le32(b));
    // Limits the count before the loop. A negative value is refused first, as it would turn huge
    // in the unsigned comparison.
    if (n < 0 || static_cast<size_t>(n) > kMaxString) return kCorruptFile;
    for (int32_t i = 0; i < n; ++i) {
        if ((r = Bytes(b, 2)) != kSuccess) return r;
        const uint16_t u = Le16(b);
        s.push_back(u < 256 ? static_cast<char>(u) : '?');
    }
    return kSuccess;
}

// Reads up to the ')' that closes the current level (quoted strings and
// nested levels included).
int File::SkipToClose(int depth) {
    for (;;) {
        int c;
        int r = Byte(&c);
        if (r != kSuccess) return r;
        // depth is the number of parentheses already open, 1 for an operator just entered. A byte
        // that a parser has pushed back is seen here as well.
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) return kSuccess;
        // Quoted text is passed over whole, so the ')' inside 'a)b' does not close the level.
        if (c == '\'' || c == '"') {
            const int q = c;
            do {
                if ((r = Byte(&c)) != kSuccess) return r;
            } while (c != q);
        }
    }
}

int File::Ellipse32(Ellipse &e) {
    int r = RelativePoint(true, &e.position);
    if (r != kSuccess) return r;
    uint8_t b[14];
    // Two 32-bit radii, then start, end and tilt with 16 bits each, make up the 14 bytes after the
    // centre.
    if ((r = Bytes(b, 14)) != kSuccess) return r;
    e.major = Le32(b);
    e.minor = Le32(b + 4);
    e.start = Le16(b + 8);
    e.end = EndAfter(e.start, Le16(b + 10));
    e.tilt = Le16(b + 12);
    return kSuccess;
}

// "E x,y major,minor start,end [tilt]"
int File::AsciiEllipse(Ellipse &e) {
    int r = AsciiPoint(&e.position);
    if (r != kSuccess) return r;
    LogicalPoint radii, angles;
    if ((r = AsciiPoint(&radii)) != kSuccess || (r = AsciiPoint(&angles)) != kSuccess) return r;
    m_last = e.position; // the pairs after the centre are no points
    // Also catches radii that turned negative when they were wrapped to 32 bits.
    if (radii.x < 0 || radii.y < 0) return kCorruptFile;
    e.major = static_cast<uint32_t>(radii.x);
    e.minor = static_cast<uint32_t>(radii.y);
    e.start = static_cast<uint16_t>(angles.x);
    e.end = EndAfter(e.start, static_cast<uint32_t>(angles.y));
    e.tilt = 0;
    int c;
    if (SkipSpace(&c) != kSuccess) return kSuccess; // complete; the next read meets the end
    Unget(c);
    // The tilt is optional. No opcode is a digit, so a digit here belongs to the ellipse and
    // anything else is left for the next operator.
    if (IsDigit(c)) {
        long long t;
        bool f;
        if ((r = Number(&t, &f)) != kSuccess) return r;
        e.tilt = static_cast<uint16_t>(t);
    }
    return kSuccess;
}

// 'R' x,y r | 'r' (i32,i32) u32 | 0x12 (i16,i16) u16: a whole ellipse.
int File::Circle(int op, Ellipse &e) {
    int r;
    long long radius = 0;
    if (op == 'R') {
        bool f;
        if ((r = AsciiPoint(&e.position)) != kSuccess || (r = Number(&radius, &f)) != kSuccess) return r;
        if (!f || radius < 0) return kCorruptFile;
    } else {
        const bool wide = op == 'r';
        if ((r = RelativePoint(wide, &e.position)) != kSuccess) return r;
        uint8_t b[4];
        if ((r = Bytes(b, wide ? 4 : 2)) != kSuccess) return r;
        radius = wide ? Le32(b) : Le16(b);
    }
    e.major = e.minor = static_cast<uint32_t>(radius);
    e.start = 0;
    // A full turn, the same pair that EndAfter yields for equal angles of 0.
    e.end = 65536;
    e.tilt = 0;
    return kSuccess;
}

int File::HandEllipse(Ellipse &e) {
    // The fill state in force picks the callback. Without a callback the shape is consumed and
    // dropped with success.
    if (m_rendition.fill) return m_act.filledEllipse ? m_act.filledEllipse(*this, e) : kSuccess;
    return m_act.outlineEllipse ? m_act.outlineEllipse(*this, e) : kSuccess;
}

// Handles an operator whose '(' has been read. Each branch reads what it knows and then skips to
// the closing ')', so extra content is tolerated. State changes and callbacks wait until that
// point, so a truncated operator has no effect. Unknown names are skipped with success.
int File::Extended() {
    std::string name;
    int r = Token(name);
    if (r != kSuccess) return r;
    if (name == "EndOfDWF") {
        if ((r = SkipToClose(1)) != kSuccess) return r;
        return kEndOfDwf;
    }
    if (name == "Background") {
        RgbaWord c;
        if ((r = AsciiColor(&c)) != kSuccess || (r = SkipToClose(1)) != kSuccess) return r;
        return m_act.background ? m_act.background(*this, c) : kSuccess;
    }
    if (name == "ColorMap") {
        long long n;
        bool f;
        if ((r = Number(&n, &f)) != kSuccess) return r;
        if (!f || n < 1 || n > 256) return kCorruptFile;
        // Read into a copy, so a bad entry leaves the current map whole. Entries beyond n keep
        // their colours, and entries given as an index refer to the old map.
        std::array<RgbaWord, 256> map = m_map;
        for (long long i = 0; i < n; ++i)
            if ((r = AsciiColor(&map[static_cast<size_t>(i)])) != kSuccess) return r;
        if ((r = SkipToClose(1)) != kSuccess) return r;
        m_map = map;
        return kSuccess;
    }
    if (name == "Layer") {
        long long v;
        bool found;
        if ((r = Number(&v, &found)) != kSuccess) return r;
        std::string lname;
        int c;
        if ((r = SkipSpace(&c)) != kSuccess) return r;
        // Looks one byte ahead, because the layer name is optional. If there is none, the byte is
        // usually the ')' that SkipToClose needs.
        Unget(c);
        if ((c == '\'' || c == '"') && (r = Quoted(lname)) != kSuccess) return r;
        if ((r = SkipToClose(1)) != kSuccess) return r;
        return m_act.layer ? m_act.layer(*this, static_cast<int>(v), lname) : kSuccess;
    }
    if (name == "Viewport") {
        if ((r = SkipToClose(1)) != kSuccess) return r;
        return m_act.viewport ? m_act.viewport(*this) : kSuccess;
    }
    if (name == "Text") {
        LogicalPoint p;
        std::string s;
        if ((r = AsciiPoint(&p)) != kSuccess || (r = Quoted(s)) != kSuccess || (r = SkipToClose(1)) != kSuccess)
            return r;
        return m_act.text ? m_act.text(*this, p, s) : kSuccess;
    }
    if (name == "Font") {
        // (Font (Name "x") (Height n) (Rotation n) (Style bold italic underline) (Charset n) (Pitch n) (Family n))
        Font f = m_rendition.font;
        // Starts from the current font, so items left out keep their values. Pitch takes the low
        // four bits and family the next four, and they are joined again at the end: 2 and 32 give
        // 34.
        int pitch = f.pitchAndFamily & 0x0F, family = f.pitchAndFamily & 0xF0;
        for (;;) {
            int c;
            if ((r = SkipSpace(&c)) != kSuccess) return r;
            if (c == ')') break;
            if (c != '(') {
                if ((r = SkipToClose(1)) != kSuccess) return r;
                break;
            }
            std::string item;
            if ((r = Token(item)) != kSuccess) return r;
            long long v = 0;
            bool found;
            if (item == "Name") {
                if ((r = Quoted(f.name)) != kSuccess) return r;
            } else if (item == "Style") {
                std::string w;
                // A style list replaces the earlier one completely; an empty list switches all
                // three off.
                f.bold = f.italic = f.underline = false;
                do {
                    if ((r = Token(w)) != kSuccess) return r;
                    f.bold = f.bold || w == "bold";
                    f.italic = f.italic || w == "italic";
                    f.underline = f.underline || w == "underline";
                } while (!w.empty());
            } else if (item == "Height" || item == "Rotation" || item == "Charset" || item == "Pitch" ||
                       item == "Family") {
                if ((r = Number(&v, &found)) != kSuccess) return r;
                if (!found) return kCorruptFile;
                const int32_t x = Wrap(v);
                // Rotation arrives in 65536ths of a turn and is stored in whole degrees: 16384
                // becomes 90.
                if (item == "Height") f.height = x;
                else if (item == "Rotation") f.rotation = static_cast<int32_t>((x & 0xFFFF) * 360LL / 65536);
                else if (item == "Charset") f.charset = x;
                else if (item == "Pitch") pitch = x & 0x0F;
                else family = x & 0xF0;
            }
            // Ends this one item, nested content included; the ')' of the font itself is met at
            // the top of the loop.
            if ((r = SkipToClose(1)) != kSuccess) return r;
        }
        f.pitchAndFamily = pitch | family;
        m_rendition.font = f;
        return kSuccess;
    }
    return SkipToClose(1);
}

// '{', size (from the opcode to the closing '}'), opcode, data, '}'.
int File::ExtendedBinary() {
    uint8_t b[6];
    int r = Bytes(b, 6);
    if (r != kSuccess) return r;
    const uint32_t size = Le32(b);
    const uint16_t op = Le16(b + 4);
    if (op == kExZlib) {
        // There is one z_stream and one inflated buffer, so a section cannot open while another is
        // being read.
        if (m_inflating || m_z || m_unget >= 0) return kCorruptFile; // no stream inside a stream
        // Zeroed, as zlib reads the allocator fields and the input pointer on initialisation.
        auto *z = new (std::nothrow) z_stream{};
        if (!z) return kOutOfMemory;
        if (inflateInit(z) != Z_OK) {
            delete z;
            return kOutOfMemory;
        }
        m_z = z;
        // From here Byte delivers inflated data. The raw bytes already buffered stay where they
        // are and become the first input of the stream.
        m_inflating = true;
        m_plain.clear();
        m_plainPos = 0;
        ++m_openBraces; // its '}' follows the stream
        return kSuccess;
    }
    // The opcode and the closing brace alone take 3; a smaller size would wrap in the subtraction
    // below.
    if (size < 3) return kCorruptFile;
    size_t left = size - 2; // data and '}'
    if (op == kExColorMap) {
        size_t n;
        if ((r = Count(&n)) != kSuccess) return r;
        // The stated size has to fit the count. Two entries need 1 + 8 + 1 = 10 here, so a size of
        // 12.
        if (n > 256 || left != 1 + 4 * n + 1) return kCorruptFile;
        std::array<RgbaWord, 256> map = m_map;
        for (size_t i = 0; i < n; ++i) {
            if ((r = Bytes(b, 4)) != kSuccess) return r;
            map[i] = Le32(b);
        }
        left = 1;
        m_map = map;
    }
    int c = 0;
    // Skips by size, not by content, so a brace among the data does no harm; the last byte must be
    // the closing one. Unknown opcodes pass this way too.
    for (; left > 0; --left)
        if ((r = Byte(&c)) != kSuccess) return r;
    return c == '}' ? kSuccess : kCorruptFile;
}

// Returns after one drawable operator or one parenthesised operator, so success does not mean that
// a callback ran. Attributes and binary sections are worked off inside the loop. The caller
// repeats the call until another status comes, kEndOfDwf at the end mark.
int File::process_next_object() {
    if (!m_open || m_mode != kRead) return kNotOpen;
    std::vector<LogicalPoint> &pts = m_pts; // kept: no allocation per object
    for (;;) {
        int c;
        int r = SkipSpace(&c);
        if (r != kSuccess) return r;
        switch (c) {
        case '(':
            return Extended();
        case '{':
            if ((r = ExtendedBinary()) != kSuccess) return r;
            continue;
        case '}':
            // the end of a compressed section
            if (m_openBraces == 0 || m_inflating) return kCorruptFile;
            // By the time this brace is read, Byte has left the inflated data, so it pairs with a
            // section that ended properly.
            --m_openBraces;
            continue;
        case 'C':
            if ((r = AsciiColor(&m_rendition.color)) != kSuccess) return r;
            continue;
        case 'c': {
            uint8_t b;
            if ((r = Bytes(&b, 1)) != kSuccess) return r;
            m_rendition.color = m_map[b];
            continue;
        }
        case 0x03: {
            // The four bytes are blue, green, red and alpha, as the word is stored low byte first.
            uint8_t b[4];
            if ((r = Bytes(b, 4)) != kSuccess) return r;
            m_rendition.color = Le32(b);
            continue;
        }
        case 'V': case 'v':
            m_rendition.visible = c == 'V';
            continue;
        case 'F': case 'f':
            // Within this code the state matters to ellipses and circles, through HandEllipse.
            m_rendition.fill = c == 'F';
            continue;
        case 0x17: {
            uint8_t b[4];
            // The operand is not used, but it has to be consumed or its bytes would be taken for
            // opcodes.
            if ((r = Bytes(b, 4)) != kSuccess) return r;
            continue;
        }
        case 0x0C: case 'l':
            pts.resize(2);
            for (LogicalPoint &p : pts)
                if ((r = RelativePoint(c == 'l', &p)) != kSuccess) return r;
            return m_act.polyline ? m_act.polyline(*this, pts) : kSuccess;
        case 'L':
            pts.resize(2);
            if ((r = AsciiPoint(&pts[0])) != kSuccess || (r = AsciiPoint(&pts[1])) != kSuccess) return r;
            return m_act.polyline ? m_act.polyline(*this, pts) : kSuccess;
        case 0x10: case 'p': case 0x14: case 't': case 0x19: case 'y': case 'm':
        case 'P': case 'T': case 'Y': case 'M': {
            // Capital letters have decimal points, small ones 32-bit deltas and control codes
            // 16-bit deltas.
            if (c >= 'A' && c <= 'Z') r = AsciiPoints(pts);
            else r = Points(c >= 'a', pts);
            if (r != kSuccess) return r;
            switch (c) {
            case 0x10: case 'p': case 'P':
                return m_act.polyline ? m_act.polyline(*this, pts) : kSuccess;
            case 0x14: case 't': case 'T':
                return m_act.polytriangle ? m_act.polytriangle(*this, pts) : kSuccess;
            case 0x19: case 'y': case 'Y':
                return m_act.polygon ? m_act.polygon(*this, pts) : kSuccess;
            default:
                // Their points were read all the same, since later relative coordinates build on
                // the last of them.
                continue; // markers draw nothing here
            }
        }
        case 'e': case 'E': {
            Ellipse e{};
            if ((r = c == 'e' ? Ellipse32(e) : AsciiEllipse(e)) != kSuccess) return r;
            return HandEllipse(e);
        }
        case 'R': case 'r': case 0x12: {
            Ellipse e{};
            if ((r = Circle(c, e)) != kSuccess) return r;
            return HandEllipse(e);
        }
        case 0x18: {
            LogicalPoint at;
            std::string s;
            if ((r = RelativePoint(true, &at)) != kSuccess || (r = BinaryString(s)) != kSuccess) return r;
            return m_act.text ? m_act.text(*this, at, s) : kSuccess;
        }
        default:
            // The length of an unknown operator cannot be told, so there is no place to go on
            // from.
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
    const auto *b = static_cast<const uint8_t *>(p);
    m_out.insert(m_out.end(), b, b + n);
    // Passes data on in pieces of at least 64 KB. What remains below that is written by close.
    if (m_out.size() < kChunk) return kSuccess;
    if (m_compress) return Deflate(false);
    const int r = Raw(m_out.data(), m_out.size());
    m_out.clear();
    return r;
}

// Deflates what is buffered onto the packed bytes, which go out at close
// behind their size.
int File::Deflate(bool finish) {
    // Created on first use and kept between calls, so all pieces form a single zlib stream.
    if (!m_z) {
        auto *z = new (std::nothrow) z_stream{};
        if (!z || deflateInit(z, Z_DEFAULT_COMPRESSION) != Z_OK) {
            delete z;
            return kOutOfMemory;
        }
        m_z = z;
    }
    auto *z = static_cast<z_stream *>(m_z);
    z->next_in = m_out.data();
    z->avail_in = static_cast<uInt>(m_out.size());
    for (;;) {
        const size_t at = m_packed.size();
        m_packed.resize(at + kChunk);
        z->next_out = m_packed.data() + at;
        z->avail_out = static_cast<uInt>(kChunk);
        const int zr = deflate(z, finish ? Z_FINISH : Z_NO_FLUSH);
        // Cuts the buffer back to what deflate really produced before the next round extends it.
        m_packed.resize(at + kChunk - z->avail_out);
        if (zr == Z_STREAM_END) break;
        if (zr != Z_OK && zr != Z_BUF_ERROR) return kInternalError;
        // A full output buffer may mean that more is pending, so this stops only when some room
        // was left. When finishing, Z_STREAM_END alone ends the loop.
        if (!finish && z->avail_in == 0 && z->avail_out != 0) break;
    }
    // Cleared only now, because next_in pointed into it.
    m_out.clear();
    return kSuccess;
}

int File::write_color(int index) {
    // The colour stays in force for the reader, so repeating it would add bytes without effect.
    if (index == m_writtenColor) return kSuccess;
    m_writtenColor = index;
    const uint8_t b[2] = {'c', static_cast<uint8_t>(index)};
    return Out(b, 2);
}

int File::write_background(int index) {
    // A single number without commas, which AsciiColor reads as an entry of the map.
    const std::string s = "(Background " + std::to_string(index & 0xFF) + ")";
    return Out(s.data(), s.size());
}

int File::write_polyline(const LogicalPoint *pts, int n) {
    // pieces of at most 65791 points, each starting where the last ended
    const int kMax = 256 + 65535;
    for (int at = 0; at < n;) {
        const int k = n - at > kMax ? kMax : n - at;
        bool narrow = true;
        // A trial pass on a copy of the base: m_last must not move before the deltas are written.
        // One step outside 16 bits makes the whole piece wide.
        LogicalPoint last = m_last;
        for (int i = 0; i < k && narrow; ++i) {
            // Taken in 64 bits, since the distance between two 32-bit coordinates may not fit in
            // 32.
            const int64_t dx = static_cast<int64_t>(pts[at + i].x) - last.x, dy = static_cast<int64_t>(pts[at + i].y) - last.y;
            narrow = dx >= -32768 && dx <= 32767 && dy >= -32768 && dy <= 32767;
            last = pts[at + i];
        }
        std::vector<uint8_t> v;
        v.reserve(static_cast<size_t>(k) * (narrow ? 4 : 8) + 4);
        v.push_back(narrow ? 0x10 : 'p');
        // Mirrors Count: 300 points are written as 00 2C 00, that is 256 + 44. The limit of 65791
        // is the largest count this form can hold.
        if (k < 256) {
            v.push_back(static_cast<uint8_t>(k));
        } else {
            v.push_back(0);
            Put16(v, static_cast<uint32_t>(k - 256));
        }
        for (int i = 0; i < k; ++i) {
            const LogicalPoint p = pts[at + i];
            // The unsigned difference wraps, and Wrap undoes it when reading. From -2000000000 to
            // 2000000000 the stored step is -294967296, and adding it leads back to 2000000000.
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
        // Leaves before the step back below, which would otherwise write the last point again
        // without end.
        if (at + k >= n) break;
        at += k - 1;
    }
    return kSuccess;
}

int File::write_ellipse(const Ellipse &e, bool filled) {
    std::vector<uint8_t> v;
    // The fill mode persists in the stream, so it is written only on a change, and ahead of the
    // ellipse it applies to.
    if (filled != m_writtenFill) {
        m_writtenFill = filled;
        v.push_back(filled ? 'F' : 'f');
    }
    v.push_back('e');
    Put32(v, static_cast<uint32_t>(e.position.x) - static_cast<uint32_t>(m_last.x));
    Put32(v, static_cast<uint32_t>(e.position.y) - static_cast<uint32_t>(m_last.y));
    // The reader moves its base to the centre as well, so later deltas agree.
    m_last = e.position;
    Put32(v, e.major);
    Put32(v, e.minor);
    Put16(v, e.start);
    // Drops the extra turn that EndAfter puts back: a full ellipse from 0 to 65536 is stored as 0
    // and 0.
    Put16(v, e.end & 0xFFFF);
    Put16(v, e.tilt);
    return Out(v.data(), v.size());
}

} // namespace yx::dwf
