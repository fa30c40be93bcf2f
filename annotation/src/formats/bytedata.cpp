// Values and byte data of the native annotation format.
#include "bytedata.h"
#include "properties.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace yx::ann {
namespace {

// The byte every build of the engine scrambles locks and user names with.
constexpr uint8_t kDefaultScrambleKey = 0x59;
uint8_t g_scrambleKey = kDefaultScrambleKey;

constexpr uint32_t kLineChars = 60;
constexpr uint32_t kMaxLine = 80;

uint32_t GetLE32(const uint8_t *p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

struct OsBlock {
    void *p = nullptr;
    ~OsBlock() {
        if (p) Y_OsFree(p);
    }
};

bool ValidViewPerspective(uint32_t v) { return v <= 8 && v != 6; }

} // namespace

namespace {

// The record's metafile as bytes: a Windows metafile or an enhanced one.
int MetafileBits(AnnMetaBitmap *m, uint8_t **bits, uint32_t *count) {
    const UINT n = m->bEnhanced ? GetEnhMetaFileBits(reinterpret_cast<HENHMETAFILE>(m->hMetafile), 0, nullptr)
                                : GetMetaFileBitsEx(reinterpret_cast<HMETAFILE>(m->hMetafile), 0, nullptr);
    if (n == 0) return YX_ERR_PARAMETER;
    auto *p = static_cast<uint8_t *>(Y_OsAlloc(n));
    if (!p) return YX_ERR_NO_MEMORY;
    const UINT got = m->bEnhanced ? GetEnhMetaFileBits(reinterpret_cast<HENHMETAFILE>(m->hMetafile), n, p)
                                  : GetMetaFileBitsEx(reinterpret_cast<HMETAFILE>(m->hMetafile), n, p);
    if (got != n) {
        Y_OsFree(p);
        return YX_ERR_PARAMETER;
    }
    *bits = p;
    *count = n;
    return 1;
}

// A metafile made from bytes, or null when the system refuses them.
HANDLE MetafileFromBits(const uint8_t *bits, uint32_t count, bool enhanced) {
    if (count == 0) return nullptr;
    return enhanced ? reinterpret_cast<HANDLE>(SetEnhMetaFileBits(count, bits))
                    : reinterpret_cast<HANDLE>(SetMetaFileBitsEx(count, bits));
}

} // namespace

MetafileHooks &Metafiles() {
    static MetafileHooks hooks{MetafileBits, MetafileFromBits};
    return hooks;
}

// ---- numbers ---------------------------------------------------------------

namespace {

constexpr char kDigitPairs[201] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                  "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                  "8081828384858687888990919293949596979899";

// "%.9G" of 1e-4 <= |v| < 1e9 in its fixed form, or 0 to leave it to the
// general path: v times the power of ten that gives nine whole digits,
// rounded. The product's error is below 1e-6 there, so it is rounded as
// the exact value would be unless its fraction lies that near a half (those
// few go the general way). Compared with glibc on 55 million values.
size_t FixedNine(double v, char *out) {
    static constexpr double kPow10[13] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    const double a = std::fabs(v);
    if (!(a >= 1e-4 && a < 1e9)) return 0;
    // the decimal exponent, set right below when a power of ten's neighbour misleads it
    int e = a >= 1 ? (a >= 1e4 ? (a >= 1e6 ? (a >= 1e7 ? (a >= 1e8 ? 8 : 7) : 6) : (a >= 1e5 ? 5 : 4))
                               : (a >= 1e2 ? (a >= 1e3 ? 3 : 2) : (a >= 10 ? 1 : 0)))
                   : (a >= 1e-2 ? (a >= 0.1 ? -1 : -2) : (a >= 1e-3 ? -3 : -4));
    uint32_t m = 0;
    for (int tries = 0;; ++tries) {
        if (tries == 2 || e > 8 || e < -4) return 0;
        const double t = a * kPow10[8 - e];
        const auto whole = static_cast<uint64_t>(t);
        const double frac = t - static_cast<double>(whole);
        if (std::fabs(frac - 0.5) < 1e-5) return 0;
        const uint64_t r = whole + (frac > 0.5);
        if (r >= 1000000000u) {
            ++e; // rounded up to ten digits: one place less
            continue;
        }
        if (r < 100000000u) {
            --e;
            continue;
        }
        m = static_cast<uint32_t>(r);
        break;
    }
    // the nine digits (padded for fixed-size copies) without trailing zeros
    char d[24];
    const uint32_t rest = m % 100000000u, hi = rest / 10000u, lo = rest % 10000u;
    d[0] = static_cast<char>('0' + m / 100000000u);
    std::memcpy(d + 1, kDigitPairs + 2 * (hi / 100), 2);
    std::memcpy(d + 3, kDigitPairs + 2 * (hi % 100), 2);
    std::memcpy(d + 5, kDigitPairs + 2 * (lo / 100), 2);
    std::memcpy(d + 7, kDigitPairs + 2 * (lo % 100), 2);
    uint64_t w;
    std::memcpy(&w, d + 1, 8);
    w ^= 0x3030303030303030ull; // zero bytes where the digits are '0'
    const int n = w ? 9 - __builtin_clzll(w) / 8 : 1;
    char *o = out;
    *o = '-';
    o += v < 0;
    if (e >= 0) {
        const int whole = e + 1;
        std::memcpy(o, d, 16);
        o += whole;
        if (n > whole) {
            *o++ = '.';
            std::memcpy(o, d + whole, 8);
            o += n - whole;
        }
    } else {
        std::memcpy(o, "0.000000", 8);
        o += 1 - e;
        std::memcpy(o, d, 16);
        o += n;
    }
    return static_cast<size_t>(o - out);
}

} // namespace

size_t FormatDouble(double v, char *out) {
    // whole numbers below 10^9 print as their digits in "%.9G" (most values
    // of a file: colours' sizes, scalars of 1, widths and corners)
    if (v > -1e9 && v < 1e9 && v == static_cast<double>(static_cast<int64_t>(v))) {
        if (v == 0 && std::signbit(v)) {
            out[0] = '-';
            out[1] = '0';
            return 2;
        }
        return static_cast<size_t>(std::to_chars(out, out + 32, static_cast<int64_t>(v)).ptr - out);
    }
    if (const size_t n = FixedNine(v, out)) return n;
    if (std::isnormal(v)) {
        // The shortest digits that read back as v are what "%.9G" prints
        // whenever there are at most nine of them (a normal v then lies far
        // closer to them than half a unit of the ninth digit; subnormals have
        // too few bits for that); the common case, and much cheaper than
        // formatting to a precision.
        char sci[40];
        const auto s = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
        const char *q = sci;
        const bool negative = *q == '-';
        if (negative) ++q;
        char digits[24];
        int d = 0;
        for (; q < s.ptr && *q != 'e'; ++q)
            if (*q != '.' && d < 24) digits[d++] = *q;
        if (d <= 9 && q < s.ptr) {
            int x = 0;
            std::from_chars(q + (q[1] == '+' ? 2 : 1), s.ptr, x);
            char *o = out;
            if (negative) *o++ = '-';
            if (x >= -4 && x < 9) {
                if (x < 0) {
                    *o++ = '0';
                    *o++ = '.';
                    for (int i = -1; i > x; --i) *o++ = '0';
                    std::memcpy(o, digits, static_cast<size_t>(d));
                    o += d;
                } else {
                    for (int i = 0; i <= x; ++i) *o++ = i < d ? digits[i] : '0';
                    if (d > x + 1) {
                        *o++ = '.';
                        std::memcpy(o, digits + x + 1, static_cast<size_t>(d - x - 1));
                        o += d - x - 1;
                    }
                }
            } else {
                *o++ = digits[0];
                if (d > 1) {
                    *o++ = '.';
                    std::memcpy(o, digits + 1, static_cast<size_t>(d - 1));
                    o += d - 1;
                }
                *o++ = 'E';
                *o++ = x < 0 ? '-' : '+';
                const int ax = x < 0 ? -x : x;
                *o++ = static_cast<char>('0' + ax / 100);
                *o++ = static_cast<char>('0' + ax / 10 % 10);
                *o++ = static_cast<char>('0' + ax % 10);
            }
            return static_cast<size_t>(o - out);
        }
    }
    const auto r = std::to_chars(out, out + 32, v, std::chars_format::general, 9);
    size_t n = static_cast<size_t>(r.ptr - out);
    for (size_t i = 0; i < n; ++i) {
        if (out[i] == 'e') {
            out[i] = 'E';
            // printf in the C library this format was made with shows three digits
            const size_t digits = n - (i + 2);
            if (digits < 3) {
                const size_t pad = 3 - digits;
                std::memmove(out + i + 2 + pad, out + i + 2, digits);
                std::memset(out + i + 2, '0', pad);
                n += pad;
            }
            break;
        }
        if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A'); // inf, nan
    }
    return n;
}

std::string FormatDouble(double v) {
    char buf[40];
    return std::string(buf, FormatDouble(v, buf));
}

bool ParseU32(std::string_view line, uint32_t *v) {
    // nine digits or fewer, nothing else: the value at once
    if (!line.empty() && line.size() <= 9) {
        uint32_t value = 0;
        size_t i = 0;
        for (; i < line.size(); ++i) {
            const uint32_t d = static_cast<uint32_t>(static_cast<unsigned char>(line[i])) - '0';
            if (d > 9) break;
            value = value * 10 + d;
        }
        if (i == line.size()) {
            *v = value;
            return true;
        }
    }
    size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
    uint64_t value = 0;
    bool overflow = false;
    for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
        const uint64_t d = static_cast<uint64_t>(line[i] - '0');
        if (value > (UINT64_MAX - d) / 10) overflow = true;
        value = overflow ? UINT64_MAX : value * 10 + d;
    }
    if (i != line.size()) return false;
    if (negative) value = 0 - value; // unsigned long wraps as strtoul does
    *v = static_cast<uint32_t>(value);
    return true;
}

bool ParseDouble(std::string_view line, double *v) {
    {
        // The common shapes ("-12", "0.25", "1234.5678"): up to 15 digits
        // make an exact integer and one division by an exact power of ten
        // rounds correctly, as from_chars does.
        static constexpr double kPow10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const char *q = line.data(), *e = q + line.size();
        const bool negative = q < e && *q == '-';
        if (negative) ++q;
        uint64_t m = 0;
        int digits = 0, frac = -1;
        for (; q < e; ++q) {
            const uint32_t d = static_cast<uint32_t>(static_cast<unsigned char>(*q)) - '0';
            if (d <= 9) {
                m = m * 10 + d;
                ++digits;
                if (frac >= 0) ++frac;
            } else if (*q == '.' && frac < 0) {
                frac = 0;
            } else {
                break;
            }
        }
        if (q == e && digits > 0 && digits <= 15) {
            double d = static_cast<double>(m);
            if (frac > 0) d /= kPow10[frac];
            *v = negative ? -d : d;
            return true;
        }
    }
    size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i < line.size() && line[i] == '+') {
        ++i;
        if (i < line.size() && line[i] == '-') return false;
    }
    const char *begin = line.data() + i, *end = line.data() + line.size();
    if (begin == end) return false;
    double d = 0;
    const auto r = std::from_chars(begin, end, d, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // strtod gives infinity or zero with the sign of the text
        std::string copy(begin, end);
        d = std::strtod(copy.c_str(), nullptr);
    } else if (r.ec != std::errc()) {
        return false;
    }
    if (r.ptr != end) return false;
    *v = d;
    return true;
}

// ---- six-bit lines ---------------------------------------------------------

namespace {
inline void PutGroup(const uint8_t *p, char *o) {
    o[0] = static_cast<char>((p[0] >> 2) + 32);
    o[1] = static_cast<char>(((p[0] & 3) << 4 | p[1] >> 4) + 32);
    o[2] = static_cast<char>(((p[1] & 15) << 2 | p[2] >> 6) + 32);
    o[3] = static_cast<char>((p[2] & 63) + 32);
}
} // namespace

size_t SixBitSize(uint32_t n) { return (static_cast<size_t>(n) / 45 + 1) * (kLineChars + 2); }

size_t SixBitLength(uint32_t n) {
    const size_t r = n % 45;
    const size_t tail = r == 0 ? 0 : r / 3 * 4 + (r % 3 == 0 ? 0 : r % 3 + 1) + 2;
    return static_cast<size_t>(n / 45) * (kLineChars + 2) + tail;
}

// Two characters for each 12 bits: a group of three bytes is two look-ups.
const uint16_t *PairTable() {
    static const auto table = [] {
        auto *t = new uint16_t[4096];
        for (int v = 0; v < 4096; ++v) {
            const char c[2] = {static_cast<char>((v >> 6) + 32), static_cast<char>((v & 63) + 32)};
            std::memcpy(&t[v], c, 2);
        }
        return t;
    }();
    return table;
}

static_assert(std::endian::native == std::endian::little, "the six-bit writer reads and writes words little-endian");

size_t EncodeSixBit(const uint8_t *p, uint32_t n, char *out, bool packed) {
    char *o = out;
    if (packed && n >= 52) {
        // whole lines with at least seven bytes after them
        const uint32_t lines = (n - 7) / 45;
        EncodeSixBitLinesPacked(p, lines, o);
        p += 45 * lines;
        n -= 45 * lines;
        o += 62 * static_cast<size_t>(lines);
    }
    const uint16_t *pairs = PairTable();
    // whole lines with at least one byte after them: each group is read as
    // four bytes (the fourth unused) and written as four characters at once
    for (; n > 45; n -= 45, p += 45) {
        for (int g = 0; g < 15; ++g, o += 4) {
            uint32_t w;
            std::memcpy(&w, p + 3 * g, 4);
            const uint32_t v = (w & 0xFF) << 16 | (w & 0xFF00) | (w >> 16 & 0xFF);
            const uint32_t chars = static_cast<uint32_t>(pairs[v >> 12]) | static_cast<uint32_t>(pairs[v & 0xFFF]) << 16;
            std::memcpy(o, &chars, 4);
        }
        o[0] = '\r';
        o[1] = '\n';
        o += 2;
    }
    // whole lines: 45 bytes make 60 characters
    for (; n >= 45; n -= 45, p += 45) {
        for (int g = 0; g < 15; ++g, o += 4) {
            const uint32_t v = static_cast<uint32_t>(p[3 * g]) << 16 | p[3 * g + 1] << 8 | p[3 * g + 2];
            std::memcpy(o, &pairs[v >> 12], 2);
            std::memcpy(o + 2, &pairs[v & 0xFFF], 2);
        }
        *o++ = '\r';
        *o++ = '\n';
    }
    if (n == 0) return static_cast<size_t>(o - out);
    for (; n >= 3; n -= 3, p += 3, o += 4) PutGroup(p, o);
    if (n == 1) {
        *o++ = static_cast<char>((p[0] >> 2) + 32);
        *o++ = static_cast<char>(((p[0] & 3) << 4) + 32);
    } else if (n == 2) {
        *o++ = static_cast<char>((p[0] >> 2) + 32);
        *o++ = static_cast<char>(((p[0] & 3) << 4 | p[1] >> 4) + 32);
        *o++ = static_cast<char>(((p[1] & 15) << 2) + 32);
    }
    *o++ = '\r';
    *o++ = '\n';
    return static_cast<size_t>(o - out);
}

void EncodeSixBit(const uint8_t *p, uint32_t n, std::string &out) {
    if (n == 0) return;
    const size_t at = out.size();
    out.resize(at + SixBitSize(n));
    out.resize(at + EncodeSixBit(p, n, out.data() + at));
}

// ---- scrambling ------------------------------------------------------------

uint8_t ScrambleKey() { return g_scrambleKey; }
void SetScrambleKey(uint8_t key) { g_scrambleKey = key; }

void Scramble(uint8_t *p, uint32_t n) {
    uint8_t prev = g_scrambleKey;
    for (uint32_t i = 0; i < n; ++i) prev = p[i] = static_cast<uint8_t>(p[i] ^ prev);
}

void Unscramble(uint8_t *p, uint32_t n) {
    uint8_t prev = g_scrambleKey;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t s = p[i];
        p[i] = static_cast<uint8_t>(s ^ prev);
        prev = s;
    }
}

// ---- writer ----------------------------------------------------------------


RecordWriter::~RecordWriter() {
    if (sink_ == Sink::Block && buf_) Y_OsFree(buf_);
}

char *RecordWriter::MoreRoom(size_t n) {
    if (sink_ == Sink::Block) {
        // first the size the caller expects (a little over, so that the
        // last records' room does not grow it), then half as much again
        // each time: the allocator grows a block in place where it can
        constexpr size_t kLargest = 0xFFFFFFF0u; // what the block's 32-bit size allows
        if (used_ + n > kLargest) return nullptr;
        const size_t want =
            std::min(std::max({used_ + n, cap_ + cap_ / 2, hint_ + hint_ / 16, size_t(1) << 16}), kLargest);
        void *q = buf_ ? Y_OsReAlloc(buf_, static_cast<uint32_t>(want)) : Y_OsAlloc(static_cast<uint32_t>(want));
        if (!q) return nullptr;
        buf_ = static_cast<char *>(q);
        cap_ = want;
        return buf_ + used_;
    }
    if (used_ && Flush() != 1) return nullptr;
    if (n > cap_) {
        const size_t want = std::max(n, kWriteChunk);
        std::unique_ptr<char[]> bigger(new (std::nothrow) char[want]);
        if (!bigger) return nullptr;
        own_ = std::move(bigger);
        buf_ = own_.get();
        cap_ = want;
    }
    return buf_ + used_;
}

uint8_t *RecordWriter::TakeBlock() {
    if (sink_ != Sink::Block || !buf_ || used_ == 0) return nullptr;
    void *q = used_ == cap_ ? buf_ : Y_OsReAlloc(buf_, static_cast<uint32_t>(used_));
    if (!q) return nullptr;
    buf_ = nullptr;
    used_ = cap_ = 0;
    return static_cast<uint8_t *>(q);
}

int RecordWriter::Raw(const void *p, uint32_t n) {
    char *o = Room(n);
    if (!o) return YX_ERR_NO_MEMORY;
    std::memcpy(o, p, n);
    used_ += n;
    return 1;
}

int RecordWriter::Flush() {
    if (sink_ != Sink::Stream || used_ == 0) return 1;
    const int st = WriteAll(s_, buf_, static_cast<uint32_t>(used_));
    total_ += used_;
    used_ = 0;
    return st;
}

int RecordWriter::Line(const char *text) { return LineOf(text, std::strlen(text)); }

int RecordWriter::LineOf(const char *text, size_t n) {
    char *o = Room(n + 2);
    if (!o) return YX_ERR_NO_MEMORY;
    std::memcpy(o, text, n);
    o[n] = '\r';
    o[n + 1] = '\n';
    used_ += n + 2;
    return 1;
}

int RecordWriter::U32Text(uint32_t v) {
    char *o = Room(16);
    if (!o) return YX_ERR_NO_MEMORY;
    char *e = std::to_chars(o, o + 12, v).ptr;
    e[0] = '\r';
    e[1] = '\n';
    used_ += static_cast<size_t>(e - o) + 2;
    return 1;
}

int RecordWriter::DoubleText(double v) {
    char *o = Room(48);
    if (!o) return YX_ERR_NO_MEMORY;
    const size_t n = NumberText(v, o);
    o[n] = '\r';
    o[n + 1] = '\n';
    used_ += n + 2;
    return 1;
}

size_t RecordWriter::NumberText(double v, char *o) {
    // the same few values come back object after object (font sizes, widths)
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    size_t n;
    Recent &r = recent_[(bits * 0x9E3779B97F4A7C15ull) >> 61];
    if (r.size && r.bits == bits) {
        n = r.size;
        std::memcpy(o, r.text, sizeof r.text);
    } else {
        n = FormatDouble(v, o);
        if (n <= sizeof r.text) {
            r.bits = bits;
            r.size = static_cast<uint8_t>(n);
            std::memcpy(r.text, o, n);
        }
    }
    return n;
}

int RecordWriter::Run(const uint8_t *p, uint32_t n) {
    if (coded_) return Raw(p, n);
    if (n == 0) return 1;
    const size_t len = SixBitLength(n);
    char *o = Room(len);
    if (!o) return YX_ERR_NO_MEMORY;
    EncodeSixBit(p, n, o, packed_);
    used_ += len;
    return 1;
}

int RecordWriter::String(uint16_t token, const KeywordText &keyword, const char *s, bool scrambled) {
    if (!s || !*s) return 1;
    const uint32_t n = static_cast<uint32_t>(std::strlen(s));
    std::string copy;
    auto *bytes = reinterpret_cast<const uint8_t *>(s);
    if (scrambled) {
        copy.assign(s, n);
        Scramble(reinterpret_cast<uint8_t *>(copy.data()), n);
        bytes = reinterpret_cast<const uint8_t *>(copy.data());
    }
    int st = Begin(token, keyword, n);
    if (st == 1 && !coded_) st = U32(n);
    if (st == 1) st = Run(bytes, n);
    return st;
}

int RecordWriter::Bitmap(uint16_t token, const KeywordText &keyword, struct_YORL_Bitmap *b, bool scramble) {
    const uint32_t bpl = static_cast<uint32_t>(b->nBytesPerLine);
    const uint32_t h = static_cast<uint32_t>(b->nHeight);
    const bool palette = b->nBitsPerPixel <= 8;
    const uint32_t palBytes = palette ? static_cast<uint32_t>(b->nColors) * 4 : 0;
    int st = Begin(token, keyword, palBytes + bpl * h + 20);
    for (uint32_t v : {static_cast<uint32_t>(b->nBitsPerPixel), static_cast<uint32_t>(b->nWidth), h,
                       static_cast<uint32_t>(b->nOrder), static_cast<uint32_t>(b->nViewPerspective)})
        if (st == 1) st = U32(v);
    if (st != 1) return st;
    if (palette) {
        std::unique_ptr<RGBQUAD[]> pal(new (std::nothrow) RGBQUAD[b->nColors > 0 ? b->nColors : 1]());
        if (!pal) return YX_ERR_NO_MEMORY;
        if (b->hPalette) Y_GetPaletteEntries(b->hPalette, 0, b->nColors, pal.get());
        st = Run(reinterpret_cast<uint8_t *>(pal.get()), palBytes);
        if (st != 1) return st;
    }
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[bpl ? bpl : 1]);
    if (!row) return YX_ERR_NO_MEMORY;
    const int lock = Y_LockBitmap(b);
    for (uint32_t r = 0; r < h && st == 1; ++r) {
        if (coded_ && !scramble) { // straight into the output
            char *o = Room(bpl);
            if (!o) {
                st = YX_ERR_NO_MEMORY;
                break;
            }
            Y_GetBitmapRow(b, reinterpret_cast<uint8_t *>(o), static_cast<int>(r), bpl);
            used_ += bpl;
            continue;
        }
        Y_GetBitmapRow(b, row.get(), static_cast<int>(r), bpl);
        if (scramble) Scramble(row.get(), bpl);
        st = Run(row.get(), bpl);
    }
    Y_UnlockBitmap(b, lock);
    return st;
}

int RecordWriter::Metafile(uint16_t token, const KeywordText &keyword, AnnMetaBitmap *m) {
    if (!m->hMetafile || !Metafiles().bits) return 1;
    OsBlock bits;
    uint32_t count = 0;
    uint8_t *p = nullptr;
    int st = Metafiles().bits(m, &p, &count);
    bits.p = p;
    if (st != 1) return st;
    st = Begin(token, keyword, 13 + count + (m->bEnhanced ? 0 : 24));
    if (st == 1) st = Bool(m->bEnhanced);
    if (!m->bEnhanced)
        for (int32_t v : {m->nWindowOrgX, m->nWindowOrgY, m->nWindowExtX, m->nWindowExtY, m->nWidth, m->nHeight})
            if (st == 1) st = U32(static_cast<uint32_t>(v));
    if (st == 1) st = U32(static_cast<uint32_t>(m->nXResolution));
    if (st == 1) st = U32(static_cast<uint32_t>(m->nYResolution));
    if (st == 1) st = U32(count);
    if (st == 1) st = Run(p, count);
    return st;
}

// ---- reader ----------------------------------------------------------------

int RecordReader::LineView(const char **text, uint32_t *length) {
    if (!s_->isFile && s_->buffer) {
        // a memory stream is read in place: the same line, without a copy and a seek back
        *text = nullptr;
        *length = 0;
        if (s_->position >= s_->validSize) return 1;
        const char *p = reinterpret_cast<const char *>(s_->buffer) + s_->position;
        const uint32_t got = std::min<uint32_t>(kMaxLine, s_->validSize - s_->position);
        uint32_t i = 0;
#if defined(__SSE2__)
        if (got >= 32) {
            // most lines and their ends lie in the first 32 bytes: the
            // control bytes (below 32) and the zeros of both halves as
            // masks, the content up to the first control byte and the
            // line end over the non-zero ones after it
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
            const __m128i c31 = _mm_set1_epi8(31), zero = _mm_setzero_si128();
            const uint32_t control =
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(a, c31), a))) |
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(b, c31), b))) << 16;
            if (control) {
                const uint32_t zeros = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, zero))) |
                                       static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, zero))) << 16;
                const uint32_t content = static_cast<uint32_t>(__builtin_ctz(control));
                const uint32_t ending = (control & ~zeros) >> content; // the line end's bytes from its start on
                const uint32_t rest = ~ending;
                if (rest) {
                    const uint32_t end = content + static_cast<uint32_t>(__builtin_ctz(rest));
                    if (end < 32) {
                        s_->position += end;
                        *text = p;
                        *length = content;
                        return 1;
                    }
                }
            }
        }
        // sixteen bytes at a time: the first one below 32 ends the content
        for (; i + 16 <= got; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const int low = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(31)), x));
            if (low) {
                i += static_cast<uint32_t>(__builtin_ctz(static_cast<unsigned>(low)));
                break;
            }
        }
#endif
        // eight bytes at a time while none is below 32 (and none has its top bit)
        for (uint64_t w; i + 8 <= got; i += 8) {
            std::memcpy(&w, p + i, 8);
            if (((w - 0x2020202020202020ull) | w) & 0x8080808080808080ull) break;
        }
        while (i < got && static_cast<unsigned char>(p[i]) >= 32) ++i;
        uint32_t end = i;
        while (end < got && p[end] != 0 && static_cast<unsigned char>(p[end]) < 32) ++end;
        s_->position += end;
        *text = p;
        *length = i;
        return 1;
    }
    char buf[kMaxLine];
    const int got = s_->readProc(s_, buf, kMaxLine);
    line_.clear();
    *text = line_.data();
    *length = 0;
    if (got <= 0) return 1; // an empty line, which nothing matches
    int i = 0;
    while (i < got && static_cast<unsigned char>(buf[i]) >= 32) ++i;
    line_.assign(buf, static_cast<size_t>(i));
    int end = i;
    while (end < got && buf[end] != 0 && static_cast<unsigned char>(buf[end]) < 32) ++end;
    if (end < got && s_->seekProc(s_, end - got, 1) < 0) return YX_ERR_SEEK;
    *text = line_.data();
    *length = static_cast<uint32_t>(i);
    return 1;
}

int RecordReader::Line(std::string &line) {
    const char *text = nullptr;
    uint32_t n = 0;
    const int st = LineView(&text, &n);
    if (st != 1) return st;
    if (!text)
        line.clear();
    else if (text != line.data())
        line.assign(text, n);
    return 1;
}

int RecordReader::U32(uint32_t *v) {
    if (coded_) {
        if (const uint8_t *q = TakeInPlace(s_, 4)) {
            *v = GetLE32(q);
            return 1;
        }
        uint8_t b[4];
        const int st = ReadExact(s_, b, 4);
        if (st == 1) *v = GetLE32(b);
        return st;
    }
    const char *text = nullptr;
    uint32_t n = 0;
    const int st = LineView(&text, &n);
    if (st != 1) return st;
    return ParseU32(std::string_view(text ? text : "", n), v) ? 1 : YX_ERR_READ;
}

int RecordReader::Bool(int32_t *v) {
    if (coded_) {
        if (const uint8_t *q = TakeInPlace(s_, 1)) {
            *v = *q ? 1 : 0;
            return 1;
        }
        uint8_t b;
        const int st = ReadExact(s_, &b, 1);
        if (st == 1) *v = b ? 1 : 0;
        return st;
    }
    uint32_t u = 0;
    const int st = U32(&u);
    if (st == 1) *v = u ? 1 : 0;
    return st;
}

int RecordReader::Double(double *v) {
    if (coded_) {
        uint8_t copy[8];
        const uint8_t *b = TakeInPlace(s_, 8);
        if (!b) {
            const int st = ReadExact(s_, copy, 8);
            if (st != 1) return st;
            b = copy;
        }
        const uint64_t bits = GetLE32(b) | static_cast<uint64_t>(GetLE32(b + 4)) << 32;
        std::memcpy(v, &bits, 8);
        return 1;
    }
    const char *text = nullptr;
    uint32_t n = 0;
    const int st = LineView(&text, &n);
    if (st != 1) return st;
    return ParseDouble(std::string_view(text ? text : "", n), v) ? 1 : YX_ERR_READ;
}

// Whole lines of 60 characters (45 bytes) of a memory stream, decoded in
// place while at least 45 bytes are wanted; the same line rules as LineView
// (up to 80 bytes; the control bytes after the content end it). Answers the
// bytes decoded.
uint32_t RecordReader::WholeLines(uint8_t *p, uint32_t n) {
    uint32_t out = 0;
    while (n - out >= 45 && s_->position < s_->validSize && s_->validSize - s_->position > 60) {
        const auto *line = reinterpret_cast<const uint8_t *>(s_->buffer) + s_->position;
        if (packed_ && n - out >= 49 && line[60] != 0 && line[60] < 32 && DecodeSixBitLinePacked(line, p + out)) {
            out += 45;
            const uint32_t limit = std::min<uint32_t>(kMaxLine, s_->validSize - s_->position);
            uint32_t end = 61;
            while (end < limit && line[end] != 0 && line[end] < 32) ++end;
            s_->position += end;
            continue;
        }
        uint64_t bad = 0;
        for (int i = 0; i < 56; i += 8) {
            uint64_t w;
            std::memcpy(&w, line + i, 8);
            bad |= (w - 0x2020202020202020ull) | w;
        }
        uint32_t tail;
        std::memcpy(&tail, line + 56, 4);
        bad |= static_cast<uint64_t>((tail - 0x20202020u) | tail);
        if ((bad & 0x8080808080808080ull) || line[60] == 0 || line[60] >= 32) break;
        for (int g = 0; g < 15; ++g) {
            // four characters as a word (each less 32, six bits), three bytes out
            uint32_t c;
            std::memcpy(&c, line + 4 * g, 4);
            c = (c - 0x20202020u) & 0x3F3F3F3Fu; // no borrows: every character is 32 or more
            const uint32_t v = (c & 0x3F) << 18 | (c >> 8 & 0x3F) << 12 | (c >> 16 & 0x3F) << 6 | c >> 24;
            if (n - out >= 4) {
                // a word whose fourth byte the next group overwrites
                const uint32_t bytes = (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
                std::memcpy(p + out, &bytes, 4);
            } else {
                p[out] = static_cast<uint8_t>(v >> 16);
                p[out + 1] = static_cast<uint8_t>(v >> 8);
                p[out + 2] = static_cast<uint8_t>(v);
            }
            out += 3;
        }
        const uint32_t limit = std::min<uint32_t>(kMaxLine, s_->validSize - s_->position);
        uint32_t end = 60;
        while (end < limit && line[end] != 0 && line[end] < 32) ++end;
        s_->position += end;
    }
    return out;
}

int RecordReader::Run(uint8_t *p, uint32_t n) {
    if (coded_) return ReadExact(s_, p, n);
    if (n == 0) return 1;
    uint32_t out = !s_->isFile && s_->buffer ? WholeLines(p, n) : 0, have = 0, acc = 0;
    const char *line = nullptr;
    uint32_t len = 0, at = 0;
    auto six = [](char c) { return (static_cast<unsigned char>(c) - 32u) & 63u; };
    while (out < n) {
        if (at >= len) {
            const int st = LineView(&line, &len);
            if (st != 1) return st;
            if (len == 0) return YX_ERR_READ; // the data ended inside the run
            at = 0;
        }
        if (have == 0) {
            // whole groups: four characters make three bytes
            while (out + 3 <= n && at + 4 <= len) {
                const uint32_t v = six(line[at]) << 18 | six(line[at + 1]) << 12 | six(line[at + 2]) << 6 |
                                   six(line[at + 3]);
                p[out] = static_cast<uint8_t>(v >> 16);
                p[out + 1] = static_cast<uint8_t>(v >> 8);
                p[out + 2] = static_cast<uint8_t>(v);
                out += 3;
                at += 4;
            }
            if (out >= n || at >= len) continue;
        }
        acc = acc << 6 | six(line[at++]);
        have += 6;
        if (have >= 8) {
            have -= 8;
            p[out++] = static_cast<uint8_t>(acc >> have);
            acc &= (1u << have) - 1;
        }
    }
    return 1;
}

int RecordReader::String(uint32_t codedLength, char **out, bool scrambled) {
    uint32_t n = codedLength;
    if (!coded_) {
        const int st = U32(&n);
        if (st != 1) return st;
    }
    if (n > Remaining(s_)) return YX_ERR_READ;
    if (!scrambled && n > 0 && n < 16) {
        // a default (a font or unit name) is shared without an allocation
        char small[16];
        const int st = Run(reinterpret_cast<uint8_t *>(small), n);
        if (st != 1) return st;
        if (char *d = SharedDefault(small, n)) {
            FreeString(out);
            *out = d;
            return 1;
        }
        auto *s = static_cast<char *>(std::malloc(static_cast<size_t>(n) + 1));
        if (!s) return YX_ERR_NO_MEMORY;
        std::memcpy(s, small, n);
        s[n] = 0;
        FreeString(out);
        if (s[0]) {
            *out = ShareDefault(s);
        } else {
            std::free(s);
        }
        return 1;
    }
    auto *s = static_cast<char *>(std::malloc(static_cast<size_t>(n) + 1));
    if (!s) return YX_ERR_NO_MEMORY;
    const int st = Run(reinterpret_cast<uint8_t *>(s), n);
    if (st != 1) {
        std::free(s);
        return st;
    }
    if (scrambled) Unscramble(reinterpret_cast<uint8_t *>(s), n);
    s[n] = 0;
    FreeString(out);
    if (n && s[0]) {
        *out = ShareDefault(s);
    } else {
        std::free(s);
    }
    return 1;
}

int RecordReader::Bitmap(uint32_t codedLength, struct_YORL_Bitmap *b, bool unscramble) {
    uint32_t v[5];
    for (uint32_t &x : v) {
        const int st = U32(&x);
        if (st != 1) return st;
    }
    const uint32_t bpp = v[0], w = v[1], h = v[2], order = v[3], vp = v[4];
    if (w == 0 || h == 0 || w > 0x7FFFFFF || h > 0x7FFFFFF || bpp == 0 || bpp > 64 || order > 4 ||
        !ValidViewPerspective(vp))
        return YX_ERR_READ;
    const uint64_t bpl = (static_cast<uint64_t>(w) * bpp + 31) / 32 * 4;
    const uint64_t pixels = bpl * h;
    const uint64_t palBytes = bpp <= 8 ? 4ull << bpp : 0;
    if (coded_ ? codedLength != palBytes + pixels + 20 : palBytes + pixels > Remaining(s_)) return YX_ERR_READ;
    if (coded_ && palBytes + pixels > Remaining(s_)) return YX_ERR_READ;
    if (pixels > 0x7FFFFFFF) return YX_ERR_READ;
    RGBQUAD pal[256];
    if (palBytes) {
        const int st = Run(reinterpret_cast<uint8_t *>(pal), static_cast<uint32_t>(palBytes));
        if (st != 1) return st;
    }
    if (b->uFlags & 1) Y_FreeBitmap(b);
    int st = Y_CreateBitmap(b, 1, static_cast<int>(w), static_cast<int>(h), static_cast<int>(bpp),
                            static_cast<int>(order), palBytes ? pal : nullptr, static_cast<int>(vp), nullptr, 0);
    if (st != 1) {
        Y_InitBitmap(b, 1, 1, 1);
        b->uFlags &= ~1u;
        return st == YX_ERR_NO_MEMORY ? st : YX_ERR_READ;
    }
    if (static_cast<uint64_t>(b->nBytesPerLine) != bpl) {
        Y_FreeBitmap(b);
        return YX_ERR_READ;
    }
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[bpl]);
    if (!row) {
        Y_FreeBitmap(b);
        return YX_ERR_NO_MEMORY;
    }
    const int lock = Y_LockBitmap(b);
    for (uint32_t r = 0; r < h; ++r) {
        // coded rows in memory go to the bitmap straight from the bytes
        const uint8_t *in = coded_ && !unscramble ? TakeInPlace(s_, static_cast<uint32_t>(bpl)) : nullptr;
        if (!in) {
            st = Run(row.get(), static_cast<uint32_t>(bpl));
            if (st != 1) break;
            if (unscramble) Unscramble(row.get(), static_cast<uint32_t>(bpl));
            in = row.get();
        }
        Y_PutBitmapRow(b, in, static_cast<int>(r), static_cast<uint32_t>(bpl));
    }
    Y_UnlockBitmap(b, lock);
    if (st != 1) Y_FreeBitmap(b);
    return st;
}

int RecordReader::Metafile(uint32_t codedLength, AnnMetaBitmap *m) {
    AnnMetaBitmap rec{};
    int st;
    if (coded_) {
        uint8_t e;
        st = ReadExact(s_, &e, 1);
        rec.bEnhanced = e ? 1 : 0;
    } else {
        uint32_t e = 0;
        st = U32(&e);
        rec.bEnhanced = e ? 1 : 0;
    }
    if (st != 1) return st;
    uint32_t v[9];
    const int values = rec.bEnhanced ? 3 : 9;
    for (int i = 0; i < values; ++i)
        if ((st = U32(&v[i])) != 1) return st;
    const uint32_t *r = v;
    if (!rec.bEnhanced) {
        rec.nWindowOrgX = static_cast<int32_t>(v[0]);
        rec.nWindowOrgY = static_cast<int32_t>(v[1]);
        rec.nWindowExtX = static_cast<int32_t>(v[2]);
        rec.nWindowExtY = static_cast<int32_t>(v[3]);
        rec.nWidth = static_cast<int32_t>(v[4]);
        rec.nHeight = static_cast<int32_t>(v[5]);
        r = v + 6;
    }
    rec.nXResolution = static_cast<int32_t>(r[0]);
    rec.nYResolution = static_cast<int32_t>(r[1]);
    const uint32_t count = r[2];
    if (coded_ && codedLength != 13ull + count + (rec.bEnhanced ? 0 : 24)) return YX_ERR_READ;
    if (count > Remaining(s_)) return YX_ERR_READ;
    OsBlock bits;
    bits.p = Y_OsAlloc(count ? count : 1);
    if (!bits.p) return YX_ERR_NO_MEMORY;
    if ((st = Run(static_cast<uint8_t *>(bits.p), count)) != 1) return st;
    // the old metafile goes; the new one is whatever the system makes of the bits
    FreeMetaBitmap(m);
    *m = rec;
    m->hMetafile = Metafiles().fromBits
                       ? Metafiles().fromBits(static_cast<uint8_t *>(bits.p), count, rec.bEnhanced != 0)
                       : nullptr;
    return 1;
}

} // namespace yx::ann
