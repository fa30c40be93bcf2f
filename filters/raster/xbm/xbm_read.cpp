// XBM: recognising X bitmaps and loading them. The text is taken a line at a
// time; values store the leftmost pixel in their least significant bit and a
// set bit is black.
#include "flt_io.h"
#include "bit_reverse.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace yx::xbm {
namespace {

using namespace yx::flt;

// Returned both for the end of the file and for bytes that are no text, so callers can't tell a
// short array from a binary one.
constexpr int kBadText = -37;
// Recognition wants the size lines and the array's opening brace within this
// many bytes: other text formats are refused without being read through.
constexpr int64_t kProbeBytes = 64 * 1024;

// One line of text, at most 255 bytes, positioned after the part used.
class LineReader {
public:
    // The line reader keeps no position of its own: Next() starts wherever the shared Reader
    // stands. A caller that wants to begin elsewhere seeks the Reader first, as fltLoad does.
    explicit LineReader(Reader &r) : m_r(r) {}
    // 1 with the line in Text(), -37 at the end of the file or on bytes that
    // are no text, -7 on a read error.
    int Next() {
        uint8_t b[255];
        const int64_t start = m_r.Tell();
        const size_t got = m_r.ReadSome(b, sizeof(b));
        if (got == 0) return kBadText;
        m_line.clear();
        bool seen = false;
        size_t used = got, end = got;
        for (size_t i = 0; i < got; ++i) {
            uint8_t c = b[i];
            if (c == '\n' || c == '\r') {
                // Line ends before the first visible character count as blanks, so empty lines
                // vanish. In "0x80,\r\n\t0xff," the CR ends the first line and the LF becomes a
                // leading blank of the next.
                if (seen) {
                    end = i;
                    used = i + 1;
                    break;
                }
                c = ' ';
            } else if (c == '\t') {
                c = ' ';
            } else if (c < ' ' || c > '~') {
                // The file position is not set back here, so reading can't simply go on after this
                // status.
                return kBadText;
            }
            if (c != ' ') seen = true;
            // Characters are replaced but never left out, so index k in the line is file offset
            // LineStart() + k. ScanHeader relies on this to find the first value.
            m_line += static_cast<char>(c);
        }
        // Cutting after a comma keeps a number from being split over two lines. With the last
        // comma at index 250, the line keeps 251 bytes and the next one starts 251 bytes further
        // on. A shorter read without a line end is the file's last line and is taken whole.
        if (end == got && got == sizeof(b)) {
            // no line end in the whole buffer: cut after the last comma
            const size_t comma = m_line.rfind(',');
            if (comma == std::string::npos) return kBadText;
            m_line.resize(comma + 1);
            used = comma + 1;
        }
        m_lineStart = start;
        // ReadSome usually ran past the line, so the position goes back to the first unused byte.
        return m_r.Seek(start + static_cast<int64_t>(used)) == YX_OK ? YX_OK : YX_ERR_READ;
    }
    const std::string &Text() const { return m_line; }
    int64_t LineStart() const { return m_lineStart; }

private:
    Reader &m_r;
    std::string m_line;
    int64_t m_lineStart = 0;
};

// A C number at text[i]: sign, then hex (0x), octal (leading 0) or decimal
// digits, clamped to 32 bits. False when there is none.
bool Number(const std::string &text, size_t &i, int64_t &out) {
    size_t k = i;
    bool negative = false;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
    int base = 10;
    // The prefix counts only with a hex digit behind it. Otherwise "0x" reads as octal 0 and stops
    // at the x.
    if (k + 1 < text.size() && text[k] == '0' && (text[k + 1] == 'x' || text[k + 1] == 'X') &&
        k + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[k + 2]))) {
        base = 16;
        k += 2;
    } else if (k < text.size() && text[k] == '0') {
        // The leading 0 is not skipped, so a plain "0" still has a digit and is a valid number.
        base = 8;
    }
    const size_t first = k;
    int64_t v = 0;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        // A digit too large for the base ends the number: "08" gives 0 and leaves i at the 8.
        if (d >= base) break;
        v = v * base + d;
        // Pinning the value just above 32 bits keeps the next multiplication far from overflow
        // however many digits follow. The end result is then clamped to the int32 range.
        if (v > 0xFFFFFFFFLL) v = 0x100000000LL;
    }
    if (k == first) return false;
    if (negative) v = -v;
    out = v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v;
    // The index moves only on success, so after false the caller still stands where it was.
    i = k;
    return true;
}

// ScanHeader fills this. nFirstValue is the file offset just after the opening brace, where
// fltLoad starts reading values; fltInfo needs only the sizes.
struct Header {
    std::string name;
    int64_t nWidth = 0, nHeight = 0;
    bool bShort = false;
    int64_t nFirstValue = 0;
};

// Splitting at blanks is enough, because LineReader has already turned tabs into blanks.
std::vector<std::string> Words(const std::string &s) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        const size_t b = i;
        while (i < s.size() && s[i] != ' ') ++i;
        if (i > b) w.push_back(s.substr(b, i - b));
    }
    return w;
}

// limit > 0: the array must open on a line starting before that offset (-9).
int ScanHeader(Reader &r, Header &hd, int64_t limit = 0) {
    const int64_t back = r.Tell();
    if (r.Seek(0) != YX_OK) return YX_ERR_SEEK;
    LineReader lines(r);
    bool named = false;
    int status;
    auto next = [&] {
        const int s = lines.Next();
        // The test looks at where a line starts, so a line that begins before the limit may run
        // across it.
        return s == YX_OK && limit > 0 && lines.LineStart() >= limit ? YX_ERR_FORMAT : s;
    };
    for (;;) {
        if ((status = next()) != YX_OK) return status;
        const std::string &t = lines.Text();
        if (t.find("#define") != std::string::npos) {
            const std::vector<std::string> w = Words(t);
            for (size_t k = 0; k + 1 < w.size(); ++k) {
                if (w[k] != "#define") continue;
                const std::string &macro = w[k + 1];
                // The last underscore splits the macro, so my_pic_v1_xbm_width gives the name
                // my_pic_v1_xbm and the key width.
                const size_t us = macro.rfind('_');
                if (us == std::string::npos) break;
                // The first macro with an underscore fixes the name that the array line must
                // carry. Sizes are taken from later macros whatever their prefix, and a repeated
                // one replaces the earlier value.
                if (!named) {
                    hd.name = macro.substr(0, us);
                    named = true;
                }
                const std::string what = macro.substr(us + 1);
                int64_t v = 0;
                size_t at = 0;
                // A value that is no number leaves the size as it was, by default 0, which the
                // check at the end refuses.
                if (k + 2 < w.size() && Number(w[k + 2], at, v)) {
                    if (what == "width") hd.nWidth = v;
                    else if (what == "height") hd.nHeight = v;
                }
                break;
            }
            continue;
        }
        if (!named || t.find(hd.name + "_bits") == std::string::npos) continue;
        if (t.find("short") != std::string::npos) hd.bShort = true;
        else if (t.find("char") == std::string::npos) return YX_ERR_FORMAT;
        // the values start after the opening brace, on this line or a later one
        for (;;) {
            const size_t brace = lines.Text().find('{');
            if (brace != std::string::npos) {
                hd.nFirstValue = lines.LineStart() + static_cast<int64_t>(brace) + 1;
                break;
            }
            if ((status = next()) != YX_OK) return status;
        }
        break;
    }
    if (hd.nWidth <= 0 || hd.nHeight <= 0) return YX_ERR_FORMAT;
    return r.Seek(back) == YX_OK ? YX_OK : YX_ERR_SEEK;
}

// Files of drawing exchange text begin "999" or "0" "SECTION".
bool DrawingExchange(Reader &r) {
    char b[1025] = {};
    if (r.Seek(0) != YX_OK) return false;
    const size_t got = r.ReadSome(b, 1024);
    std::string first, second;
    size_t i = 0;
    auto word = [&](std::string &out) {
        while (i < got && (b[i] == ' ' || b[i] == '\t' || b[i] == '\n' || b[i] == '\r')) ++i;
        while (i < got && !(b[i] == ' ' || b[i] == '\t' || b[i] == '\n' || b[i] == '\r')) out += b[i++];
    };
    word(first);
    word(second);
    return first == "999" || (first == "0" && strcasecmp(second.c_str(), "SECTION") == 0);
}

// Successive values of the array, over as many lines as they take.
class Values {
public:
    // The Reader must stand at the first value before Start() fetches a line. After that, Next()
    // goes on from m_at and fetches lines as needed.
    explicit Values(LineReader &l) : m_lines(l) {}
    int Next(int64_t &v) {
        for (;;) {
            const std::string &t = m_lines.Text();
            while (m_at < t.size() && t[m_at] == ' ') ++m_at;
            // Number() moves m_at past the digits, and the rest up to the comma is dropped, so
            // each comma-separated field gives at most one value.
            if (m_at < t.size() && Number(t, m_at, v)) {
                SkipComma();
                return YX_OK;
            }
            // no number here: past the next comma, or on to the next line
            if (m_at < t.size() && SkipComma()) continue;
            const int status = m_lines.Next();
            if (status != YX_OK) return status;
            m_at = 0;
        }
    }
    int Start() {
        m_at = 0;
        return m_lines.Next();
    }

private:
    bool SkipComma() {
        const size_t comma = m_lines.Text().find(',', m_at);
        if (comma == std::string::npos) {
            // Going to the end of the line makes the following Next() fetch a new one.
            m_at = m_lines.Text().size();
            return false;
        }
        m_at = comma + 1;
        return true;
    }
    LineReader &m_lines;
    size_t m_at = 0;
};

} // namespace
} // namespace yx::xbm

using namespace yx::xbm;
using namespace yx::flt;

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return YX_ERR_FORMAT;
    Reader r(p->hFile);
    r.Buffer(4096);
    if (DrawingExchange(r)) return YX_ERR_FORMAT;
    Header hd;
    int status = ScanHeader(r, hd, kProbeBytes);
    if (status != YX_OK) return status;
    status = CheckImageSize(hd.nWidth, hd.nHeight, 1);
    if (status != YX_OK) return status;
    struct_file_information *fi = p->pFileInfo;
    fi->Format = FILE_XBM;
    fi->Width = static_cast<int32_t>(hd.nWidth);
    fi->Height = static_cast<int32_t>(hd.nHeight);
    fi->BitsPerPixel = 1;
    fi->Order = ORDER_RGB;
    fi->ViewPerspective = TOP_LEFT;
    fi->SizeMem = ImageBytes32(hd.nWidth, hd.nHeight, 1);
    return YX_OK;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    Reader r(h);
    r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u);
    Header hd;
    int status = ScanHeader(r, hd);
    if (status != YX_OK) return status;
    struct_YORL_Bitmap *rb = p->pBitmap;
    // The rows are sized from the header scanned here but delivered into a bitmap the caller set
    // up, so both must agree on size and depth before any row is sent.
    if (CheckImageSize(hd.nWidth, hd.nHeight, 1) != YX_OK || rb->nWidth != hd.nWidth || rb->nHeight != hd.nHeight ||
        rb->nBitsPerPixel != 1)
        return YX_ERR_FORMAT;
    rb->nViewPerspective = TOP_LEFT;
    rb->nOrder = ORDER_GRAY;
    // Index 1 is black, so the file's set bits can be stored without inverting them.
    const RGBQUAD bw[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    status = SetBitmapPalette(rb, bw, 2);
    if (status != YX_OK) return status;

    const size_t rowBytes = static_cast<size_t>((hd.nWidth + 7) / 8);
    // The buffer covers the longer of the packed row and the bitmap's line, with zeros behind the
    // pixels. The inner max keeps a negative nBytesPerLine from becoming a huge size_t.
    std::vector<uint8_t> row(std::max<size_t>(rowBytes, static_cast<size_t>(std::max(rb->nBytesPerLine, 0))) + 4);
    if (r.Seek(hd.nFirstValue) != YX_OK) return YX_ERR_SEEK;
    LineReader lines(r);
    Values values(lines);
    if ((status = values.Start()) != YX_OK) return status;
    for (int64_t y = 0; y < hd.nHeight; ++y) {
        std::fill(row.begin(), row.end(), 0);
        // A short fills two bytes, low byte first: 0x8001 gives 0x80, 0x01 after the reversal. At
        // width 33 a row has 5 bytes and takes three shorts, the last one giving only its low
        // byte.
        for (size_t i = 0; i < rowBytes; i += hd.bShort ? 2 : 1) {
            int64_t v = 0;
            if ((status = values.Next(v)) != YX_OK) return status;
            if (hd.bShort) {
                const uint32_t u = static_cast<uint32_t>(v);
                row[i] = kBitReverse[u & 0xFF];
                if (i + 1 < rowBytes) row[i + 1] = kBitReverse[(u >> 8) & 0xFF];
            } else {
                row[i] = kBitReverse[static_cast<uint32_t>(v) & 0xFF];
            }
        }
        // The rows come in a single pass, so each one carries both pass flags; in an image of
        // height 1 the row is also both first and last.
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y + 1 == hd.nHeight) flags |= READ_LAST_ROW;
        status = p->pfnReadCallback(p->pFileInfo, rb, row.data(), flags, static_cast<int>(y), 1, p->pUserData);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}
