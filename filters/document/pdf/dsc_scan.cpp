// The DSC comment scanner. Lines come through a buffered reader over the
// redirected handle; blocks that the conventions mark as opaque (embedded
// documents, fonts, data) are read as one line, so their contents never start
// a section or a page.
#include "dsc_scan.h"

#include <flt_io.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace yx::pdf {
namespace {

// Upper bound for Line::text. A longer line reaches the scanner as several Line records in a row,
// so data without line feeds never builds up one huge string.
constexpr size_t kLineMax = 256;

// Reads the redirected handle in large pieces; lines are cut out of them.
class Source {
public:
    explicit Source(YFILE h) : m_h(h), m_buf(0x10000) {}
    // Position of the next unread byte, not of the handle, which is already at the end of the
    // buffered piece.
    int64_t Tell() const { return m_start + static_cast<int64_t>(m_off); }
    bool Seek(int64_t pos) {
        // The handle takes 32-bit offsets, so positions above INT32_MAX are refused before the
        // cast could change them.
        if (pos < 0 || pos > INT32_MAX || Y_RedirectedSeek(m_h, static_cast<int32_t>(pos), 0) != pos) return false;
        m_start = pos;
        // Empties the buffer, which makes the next Available() read from the new position.
        m_off = m_len = 0;
        return true;
    }
    // The bytes in hand from the current position (filled when none are).
    size_t Available() {
        // Refills only once everything is consumed, so a pointer from Here() holds until the next
        // Available() after that. m_start moves on by the old m_len first, which keeps Tell()
        // right even when the read then brings nothing. A failed read and the end of the file both
        // give 0.
        if (m_off == m_len) {
            m_start += static_cast<int64_t>(m_len);
            m_off = m_len = 0;
            const int got = Y_RedirectedRead(m_h, m_buf.data(), static_cast<uint32_t>(m_buf.size()));
            if (got > 0) m_len = static_cast<size_t>(got);
        }
        return m_len - m_off;
    }
    const char *Here() const { return m_buf.data() + m_off; }
    void Advance(size_t n) { m_off += n; }
    // Returns -1 at the end of the input, and otherwise 0 to 255. The cast keeps bytes above 0x7F
    // from turning negative and looking like the end.
    int Byte() {
        if (!Available()) return -1;
        return static_cast<unsigned char>(m_buf[m_off++]);
    }
    // Copies across refills and returns fewer than n bytes only when the input ends or a read
    // fails.
    size_t Read(void *p, size_t n) {
        size_t done = 0;
        while (done < n && Available()) {
            const size_t k = std::min(n - done, m_len - m_off);
            std::memcpy(static_cast<char *>(p) + done, Here(), k);
            Advance(k);
            done += k;
        }
        return done;
    }
    // Finds the size by moving the handle to the end, then puts it back just behind the buffered
    // piece, where the next refill expects it. The buffer and Tell() are untouched, so this can be
    // called in the middle of scanning. If the end can't be found, INT32_MAX stands in as the
    // largest possible size.
    int64_t Size() {
        const int32_t end = Y_RedirectedSeek(m_h, 0, 2);
        Y_RedirectedSeek(m_h, static_cast<int32_t>(m_start + static_cast<int64_t>(m_len)), 0);
        return end < 0 ? INT32_MAX : end;
    }

private:
    YFILE m_h;
    std::vector<char> m_buf;
    int64_t m_start = 0; // file position of m_buf[0]
    size_t m_off = 0, m_len = 0;
};

// Sizes are in points, 72 to the inch: Letter is 8.5 by 11 inches, so 612 by 792.
struct PaperSize {
    const char *name;
    int32_t width, height;
};
constexpr PaperSize kPapers[] = {
    {"Letter", 612, 792}, {"LetterSmall", 612, 792}, {"Tabloid", 792, 1224}, {"Ledger", 1224, 792},
    {"Legal", 612, 1008}, {"Statement", 396, 612},   {"Executive", 540, 720}, {"A3", 842, 1190},
    {"A4", 595, 842},     {"A4Small", 595, 842},     {"A5", 420, 595},        {"B4", 729, 1032},
    {"B5", 516, 729},     {"Folio", 612, 936},       {"Quarto", 610, 780},    {"10x14", 720, 1008},
};

bool SameNoCase(const std::string &a, const char *b) {
    // Lengths are compared first, so "A4" does not match "A4Small" and the loop can't run past
    // either string.
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const PaperSize *FindPaper(const std::string &name) {
    for (const PaperSize &p : kPapers)
        if (SameNoCase(name, p.name)) return &p;
    return nullptr;
}

// A string shorter than the prefix compares unequal, so callers need no length check of their own.
bool Starts(const std::string &s, const char *p) { return s.compare(0, std::strlen(p), p) == 0; }

struct Line {
    // The line feed is part of the text when the line had one, so the parsers treat it as an end
    // mark.
    std::string text; // at most 256 characters, CR LF stored as LF
    int64_t pos = 0;  // where it starts in the file
    // Can be larger than text.size(): "%%EOF" with CR LF has 6 characters of text but a length of
    // 7. Section extents must be summed from this field.
    int64_t length = 0; // bytes it spans, a block's whole extent
};

// A cursor over the text after a keyword.
struct Cursor {
    // Held by reference. The string must outlive the cursor, and reading another line into it
    // makes the cursor's position meaningless.
    const std::string &s;
    size_t at;
    void Blanks() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
    }
    bool End() const { return at >= s.size() || s[at] == '\r' || s[at] == '\n'; }
    // A text value: a PostScript string or one word; none when empty.
    std::optional<std::string> Text() {
        Blanks();
        std::string out;
        // A parenthesised string may hold blanks and balanced inner parentheses, which are kept in
        // the result. An unclosed string ends with the line's text, and "()" gives an empty
        // string, which differs from the "none" returned when no word is left.
        if (at < s.size() && s[at] == '(') {
            ++at;
            int depth = 1;
            while (at < s.size()) {
                char c = s[at++];
                if (c == '(') {
                    ++depth;
                } else if (c == ')') {
                    if (--depth == 0) break;
                } else if (c == '\\' && at < s.size()) {
                    c = s[at++];
                    switch (c) {
                    case 'n': c = '\n'; break;
                    case 'r': c = '\r'; break;
                    case 't': c = '\t'; break;
                    case 'b': c = '\b'; break;
                    case 'f': c = '\f'; break;
                    default:
                        // Up to three octal digits form one byte. For \101 the value goes 1, then
                        // 1*8+0 = 8, then 8*8+1 = 65, which is 'A'.
                        if (c >= '0' && c <= '7') {
                            int v = c - '0';
                            for (int k = 0; k < 2 && at < s.size() && s[at] >= '0' && s[at] <= '7'; ++k)
                                v = v * 8 + (s[at++] - '0');
                            c = static_cast<char>(v);
                        }
                        break; // \( \) \\ and any other stand for themselves
                    }
                }
                out.push_back(c);
            }
            return out;
        }
        while (at < s.size() && s[at] != ' ' && s[at] != '\t' && s[at] != '\r' && s[at] != '\n') out.push_back(s[at++]);
        if (out.empty()) return std::nullopt;
        return out;
    }
    std::string Word() {
        Blanks();
        std::string out;
        while (at < s.size() && s[at] != ' ' && s[at] != '\t' && s[at] != '\r' && s[at] != '\n') out.push_back(s[at++]);
        return out;
    }
    // Accepts a word only if it is all digits after an optional sign, so "+12" passes and "1.5"
    // fails. The word is consumed even on failure, so a caller that wants to read it differently
    // needs a new cursor. Numbers too big for 64 bits are held at the limit by strtoll.
    bool Int(int64_t &v) {
        const std::string w = Word();
        if (w.empty()) return false;
        size_t i = (w[0] == '+' || w[0] == '-') ? 1 : 0;
        if (i == w.size()) return false;
        for (size_t k = i; k < w.size(); ++k)
            if (!std::isdigit(static_cast<unsigned char>(w[k]))) return false;
        v = std::strtoll(w.c_str(), nullptr, 10);
        return true;
    }
    bool Real(double &v) {
        const std::string w = Word();
        if (w.empty()) return false;
        char *end = nullptr;
        v = std::strtod(w.c_str(), &end);
        // The whole word must be a number. The isfinite test is needed because strtod also accepts
        // words such as "inf" and "nan".
        return end && *end == 0 && std::isfinite(v);
    }
    // Moves past blanks only, so after a false result the same cursor can go on to read the value.
    // The position never exceeds the text's size here, which compare() requires, since cursors
    // start right behind a matched keyword.
    bool AtEnd() {
        Blanks();
        return s.compare(at, 7, "(atend)") == 0 || s.compare(at, 5, "atend") == 0;
    }
};

int32_t Clamp32(double v) {
    // Written as a negated test so that NaN lands here too. Casting NaN or a value out of range to
    // int32_t would be undefined.
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (v > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// Four integers, or four reals widened outwards; none when neither parses.
std::optional<DscBox> ParseBox(const std::string &s, size_t at) {
    Cursor c{s, at};
    int64_t v[4];
    bool ok = true;
    for (auto &x : v) ok = ok && c.Int(x);
    if (ok) return DscBox{Clamp32(double(v[0])), Clamp32(double(v[1])), Clamp32(double(v[2])), Clamp32(double(v[3]))};
    // Starts again from the same place, because the integer attempt has already consumed words. "0
    // 0 595.2 842" fails as integers at the third word, then parses as reals and gives 0 0 596
    // 842, so the box never shrinks below what was written.
    Cursor r{s, at};
    double d[4];
    for (auto &x : d)
        if (!r.Real(x)) return std::nullopt;
    return DscBox{Clamp32(std::floor(d[0])), Clamp32(std::floor(d[1])), Clamp32(std::ceil(d[2])), Clamp32(std::ceil(d[3]))};
}

// The match is case-sensitive. Any other word gives 0, which the callers treat as not set, so a
// later comment can still supply the value.
int ParseOrientation(const std::string &s, size_t at) {
    Cursor c{s, at};
    const std::string w = c.Word();
    if (w == "Portrait") return kDscPortrait;
    if (w == "Landscape") return kDscLandscape;
    return 0;
}

int ParseOrder(const std::string &s, size_t at) {
    Cursor c{s, at};
    const std::string w = c.Word();
    if (w == "Ascend") return kDscAscend;
    if (w == "Descend") return kDscDescend;
    if (w == "Special") return kDscSpecial;
    return 0;
}

// Maps the optional second number of "%%Pages:" to an order; for example, "%%Pages: 12 -1" means
// descending. Other numbers give 0, which leaves the order unset.
int OrderOfCount(int64_t v) { return v == -1 ? kDscDescend : v == 0 ? kDscSpecial : v == 1 ? kDscAscend : 0; }

// Keyword of a comment with a value: the text after it, or npos.
size_t After(const std::string &s, const char *kw) { return Starts(s, kw) ? std::strlen(kw) : std::string::npos; }

class Scanner {
public:
    Scanner(YFILE h, DSCDOCUMENT &d) : m_r(h), m_d(d) {}

    bool Run();

private:
    // ---- lines
    bool RawLine(Line &l);
    bool NextLine(Line &l, int depth);
    bool SkipBytes(int64_t n);
    // One line of lookahead. The line stays in m_cur, and repeated calls return the same one,
    // until Take() assigns it to a section. Each loop over Peek() must therefore take the line or
    // leave the loop.
    bool Peek() {
        if (!m_have) m_have = NextLine(m_cur, 0);
        return m_have;
    }
    // Adds the current line to a section and releases it. An untouched section gets its start from
    // this line. The length is a sum of line lengths, so it can be less than end - begin when
    // other lines lie in between, as with a trailer that a page interrupts.
    void Take(DscSection &s) {
        if (s.length == 0 && s.begin == 0 && s.end == 0) s.begin = m_cur.pos;
        s.length += m_cur.length;
        s.end = m_cur.pos + m_cur.length;
        m_have = false;
    }
    // Loose lines before a section: kept until a section takes them.
    void Loose();
    // Call this before the first Take() for a section: it overwrites the section with the pending
    // lines, so the section starts at the first loose line instead of at its own keyword.
    void Open(DscSection &s) {
        if (m_loose) {
            s = m_pending;
            m_loose = false;
            m_pending = DscSection{};
        }
    }

    // ---- comments
    void HeaderComment(const std::string &s);
    void AddMedia(const std::string &name, int32_t w, int32_t h);
    int MediaByName(const std::string &name, bool anyCase) const;
    bool PageLine(const std::string &s, bool trailer);
    void PageComment(DSCPAGE &p, const std::string &s, bool &boxAtEnd);
    void Pages();
    bool Trailer();

    Source m_r;
    DSCDOCUMENT &m_d;
    // Absolute file position. RawLine and SkipBytes both stop here, so nothing behind the
    // PostScript part is read as a line.
    int64_t m_limit = INT64_MAX; // end of the PostScript section
    Line m_cur;
    bool m_have = false;
    bool m_loose = false;
    DscSection m_pending;
    // header state
    bool m_collectMedia = false, m_collectPapers = false;
    // Set when the header defers a value with "(atend)". Trailer() accepts a value only if its
    // flag is set.
    bool m_boxAtEnd = false, m_orientAtEnd = false, m_orderAtEnd = false, m_pagesAtEnd = false;
    // page numbering
    bool m_useOrdinals = true;
    // Ordinal the next page must carry to start a record. It goes up with each new record.
    int64_t m_nextOrdinal = 1;
};

bool Scanner::RawLine(Line &l) {
    l.text.clear();
    l.pos = m_r.Tell();
    l.length = 0;
    if (l.pos >= m_limit) return false;
    // Goes round again when the buffer ends in the middle of a line. The room left before m_limit
    // is worked out on each pass, because a buffered piece may reach beyond the limit.
    while (l.text.size() < kLineMax) {
        const int64_t room = m_limit - (l.pos + l.length);
        size_t n = room > 0 ? m_r.Available() : 0;
        if (n == 0) break;
        n = static_cast<size_t>(std::min<int64_t>({int64_t(n), room, int64_t(kLineMax - l.text.size())}));
        const char *p = m_r.Here();
        const auto *nl = static_cast<const char *>(std::memchr(p, '\n', n));
        const size_t take = nl ? size_t(nl - p) + 1 : n;
        l.text.append(p, take);
        m_r.Advance(take);
        l.length += static_cast<int64_t>(take);
        if (nl) {
            // CR LF is kept as one line feed
            if (l.text.size() >= 2 && l.text[l.text.size() - 2] == '\r') l.text.erase(l.text.size() - 2, 1);
            break;
        }
    }
    // A true result means the text holds at least one character, which is why NextLine can look at
    // text[0] directly.
    return l.length > 0;
}

bool Scanner::SkipBytes(int64_t n) {
    uint8_t piece[512];
    while (n > 0) {
        // Never negative, since reading stops at m_limit. The cast to size_t below depends on
        // that.
        const int64_t room = m_limit - m_r.Tell();
        const size_t want = static_cast<size_t>(std::min<int64_t>({n, int64_t(sizeof piece), room}));
        if (want == 0) return false;
        const size_t got = m_r.Read(piece, want);
        if (got == 0) return false;
        n -= static_cast<int64_t>(got);
    }
    return true;
}

// One line as the scanner sees it: an opaque block is its first line with
// the length of the whole block.
bool Scanner::NextLine(Line &l, int depth) {
    if (!RawLine(l)) return false;
    if (l.text[0] != '%') return true; // the body of a page, mostly
    static const struct {
        const char *begin, *end;
    } kBlocks[] = {{"%%BeginDocument:", "%%EndDocument"}, {"%%BeginFeature:", "%%EndFeature"},
                   {"%%BeginFile:", "%%EndFile"},         {"%%BeginFont:", "%%EndFont"},
                   {"%%BeginProcSet:", "%%EndProcSet"},   {"%%BeginResource:", "%%EndResource"},
                   {"%%BeginData:", "%%EndData"},         {"%%BeginBinary:", "%%EndBinary"}};
    const char *endWord = nullptr;
    for (const auto &b : kBlocks)
        if (Starts(l.text, b.begin)) endWord = b.end;
    if (!endWord && depth == 0 && Starts(l.text, "%MSEPS Preamble")) endWord = "%MSEPS Trailer";
    // Sections such as the setup, defaults and preview are not in the table, so their lines come
    // through one by one and Run() can look inside them.
    if (!endWord) return true;
    int64_t start = l.pos + l.length;
    if (Starts(l.text, "%%BeginData:")) {
        Cursor c{l.text, 12};
        int64_t count = 0;
        // The announced payload is passed over by count before the end keyword is searched for, so
        // bytes in it that look like "%%EndData" can't end the block early. "%%BeginData: 300
        // Binary Bytes" skips 300 bytes, while "%%BeginData: 20 Hex Lines" reads 20 lines.
        if (c.Int(count) && count > 0) {
            c.Word(); // type
            if (c.Word() == "Lines") {
                Line skip;
                for (int64_t i = 0; i < count && RawLine(skip); ++i) {
                }
            } else {
                SkipBytes(count);
            }
        }
    } else if (Starts(l.text, "%%BeginBinary:")) {
        Cursor c{l.text, 14};
        int64_t count = 0;
        if (c.Int(count) && count > 0) SkipBytes(count);
    }
    Line inner;
    // Reading the inside through NextLine swallows nested blocks together with their own end
    // lines. In a document within a document, the inner "%%EndDocument" is thus used up by the
    // inner block and the outer one ends at its own. If no end line comes, the block reaches to
    // the end of the input.
    while (NextLine(inner, depth + 1))
        if (Starts(inner.text, endWord)) break;
    l.length = m_r.Tell() - l.pos;
    (void)start;
    return true;
}

void Scanner::Loose() {
    while (Peek()) {
        const std::string &s = m_cur.text;
        const bool blank = std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        // Only a single '%' counts; a line starting with "%%" ends the run. A "%MSEPS Preamble"
        // block also qualifies, so it can move as one piece into the section that follows.
        const bool plainComment = s.size() >= 1 && s[0] == '%' && !(s.size() >= 2 && s[1] == '%');
        if (!blank && !plainComment) return;
        if (!m_loose) {
            m_pending = DscSection{m_cur.pos, m_cur.pos, 0};
            m_loose = true;
        }
        Take(m_pending);
    }
}

int Scanner::MediaByName(const std::string &name, bool anyCase) const {
    for (size_t i = 0; i < m_d.media.size(); ++i)
        if (anyCase ? SameNoCase(name, m_d.media[i].name.c_str()) : m_d.media[i].name == name) return static_cast<int>(i);
    return -1;
}

void Scanner::AddMedia(const std::string &name, int32_t w, int32_t h) {
    // A medium without an area is dropped, so a caller can't assume that the list grew. The first
    // one accepted becomes the default until a later comment chooses another.
    if (w == 0 || h == 0) return;
    m_d.media.push_back(DSCMEDIA{name, w, h});
    if (m_d.defaultMedia < 0) m_d.defaultMedia = 0;
}

void Scanner::HeaderComment(const std::string &s) {
    size_t at;
    const bool more = Starts(s, "%%+");
    // Any comment other than "%%+" ends the list being collected, so a continuation line adds
    // media only directly after its own list.
    if (!more) m_collectMedia = m_collectPapers = false;
    if (more && (m_collectMedia || m_collectPapers)) {
        at = 3;
    } else if ((at = After(s, "%%DocumentMedia:")) != std::string::npos) {
        // The first list that yields media wins. The collecting flags are already cleared here, so
        // the "%%+" lines of a repeated list are ignored as well.
        if (!m_d.media.empty()) return;
        m_collectMedia = true;
    } else if ((at = After(s, "%%DocumentPaperSizes:")) != std::string::npos) {
        if (!m_d.media.empty()) return;
        m_collectPapers = true;
    }
    if (m_collectMedia) {
        Cursor c{s, at};
        const std::optional<std::string> name = c.Text();
        double w, h;
        // One medium per line, rounded to whole points: 595.28 by 841.89 becomes 595 by 842.
        if (name && c.Real(w) && c.Real(h))
            AddMedia(*name, Clamp32(std::floor(w + 0.5)), Clamp32(std::floor(h + 0.5)));
        return;
    }
    if (m_collectPapers) {
        Cursor c{s, at};
        // Several names may share a line. Names not in the table are passed over, and the others
        // are stored in the table's spelling.
        while (!c.End()) {
            const std::optional<std::string> name = c.Text();
            if (!name) break;
            if (const PaperSize *p = FindPaper(*name)) AddMedia(p->name, p->width, p->height);
        }
        return;
    }
    if ((at = After(s, "%%Title:")) != std::string::npos) {
        if (m_d.title) return;
        Cursor c{s, at};
        c.Blanks();
        // Text() would stop at the first blank, so it is used only for parenthesised titles. An
        // unparenthesised one such as "My File" is taken from the rest of the line with its
        // blanks.
        if (c.at < s.size() && s[c.at] == '(') m_d.title = c.Text();
        else if (c.at < s.size()) m_d.title = s.substr(c.at, s.size() - c.at - 1);
    } else if ((at = After(s, "%%CreationDate:")) != std::string::npos) {
        if (m_d.creationDate) return;
        Cursor c{s, at};
        c.Blanks();
        if (c.at < s.size() && s[c.at] == '(') m_d.creationDate = c.Text();
        else if (c.at < s.size()) m_d.creationDate = s.substr(c.at, s.size() - c.at - 1);
    } else if ((at = After(s, "%%BoundingBox:")) != std::string::npos) {
        if (m_d.boundingBox || m_boxAtEnd) return;
        // Once deferred, later header lines for the same value are ignored and only the trailer
        // can set it. A box that doesn't parse leaves the value empty, so a later header line may
        // still supply it.
        if (Cursor{s, at}.AtEnd()) m_boxAtEnd = true;
        else m_d.boundingBox = ParseBox(s, at);
    } else if ((at = After(s, "%%Orientation:")) != std::string::npos) {
        if (m_d.orientation || m_orientAtEnd) return;
        if (Cursor{s, at}.AtEnd()) m_orientAtEnd = true;
        else m_d.orientation = ParseOrientation(s, at);
    } else if ((at = After(s, "%%PageOrder:")) != std::string::npos) {
        if (m_d.pageOrder || m_orderAtEnd) return;
        if (Cursor{s, at}.AtEnd()) m_orderAtEnd = true;
        else m_d.pageOrder = ParseOrder(s, at);
    } else if ((at = After(s, "%%Pages:")) != std::string::npos) {
        if (m_pagesAtEnd) return;
        Cursor c{s, at};
        if (c.AtEnd()) {
            m_pagesAtEnd = true;
            return;
        }
        int64_t n = 0, order = 0;
        if (!c.Int(n)) return;
        // a hint only: no more pages than the file has room for
        if (n > 0) {
            // The shortest page line, "%%Page:" and a line feed, takes 8 bytes. In a file of 80000
            // bytes without a binary header, "%%Pages: 999999999" therefore reserves 10000
            // records. The real page count comes from the page lines.
            const int64_t room = std::max<int64_t>(0, (m_limit == INT64_MAX ? m_r.Size() : m_limit) / 8);
            m_d.pages.reserve(static_cast<size_t>(std::min<int64_t>(n, room)));
        }
        if (!m_d.pageOrder && c.Int(order)) m_d.pageOrder = OrderOfCount(order);
    }
}

void Scanner::PageComment(DSCPAGE &p, const std::string &s, bool &boxAtEnd) {
    size_t at;
    if ((at = After(s, "%%PageOrientation:")) != std::string::npos) {
        if (!p.orientation) p.orientation = ParseOrientation(s, at);
    } else if ((at = After(s, "%%PageMedia:")) != std::string::npos) {
        Cursor c{s, at};
        // A page keeps its first known medium. An unknown name gives -1, so a later comment can
        // still set it. "%%PageMedia:" must match the declared name exactly, while "%%PaperSize:"
        // ignores case.
        if (p.media < 0)
            if (const auto name = c.Text()) p.media = MediaByName(*name, false);
    } else if ((at = After(s, "%%PaperSize:")) != std::string::npos) {
        Cursor c{s, at};
        if (p.media < 0)
            if (const auto name = c.Text()) p.media = MediaByName(*name, true);
    } else if ((at = After(s, "%%PageBoundingBox:")) != std::string::npos) {
        // The first box counts unless an "(atend)" came since; then the next box that parses
        // replaces it and closes the page to further ones.
        if (p.box && !boxAtEnd) return;
        if (Cursor{s, at}.AtEnd()) {
            boxAtEnd = true;
        } else if (auto box = ParseBox(s, at)) {
            p.box = box;
            boxAtEnd = false;
        }
    }
}

// Whether a "%%Page:" line starts a page record; outside the trailer the
// first page also decides whether ordinals count.
bool Scanner::PageLine(const std::string &s, bool trailer) {
    Cursor c{s, 7};
    c.Text();
    int64_t ordinal = 0;
    if (!c.Int(ordinal)) ordinal = 0;
    if (trailer) return m_useOrdinals && ordinal == m_nextOrdinal;
    // If the first page isn't numbered 1, ordinals are ignored for the whole scan and each page
    // line in the page part starts a record. Otherwise only the expected number does: with 1, 2,
    // 1, 3 the second "1" joins page 2, and 3 starts the third page.
    if (m_d.pages.empty() && m_nextOrdinal == 1 && ordinal != 1) m_useOrdinals = false;
    return !m_useOrdinals || ordinal == m_nextOrdinal;
}

void Scanner::Pages() {
    while (Peek() && Starts(m_cur.text, "%%Page:")) {
        // a new record, or lines that join the page before
        const bool fresh = PageLine(m_cur.text, false) || m_d.pages.empty();
        if (fresh) {
            DSCPAGE p;
            Cursor c{m_cur.text, 7};
            p.label = c.Text().value_or(std::string());
            p.begin = m_cur.pos;
            m_d.pages.push_back(std::move(p));
            ++m_nextOrdinal;
        }
        DSCPAGE &p = m_d.pages.back();
        bool boxAtEnd = false;
        // Continues from the extent the page already has, so a joined page line lengthens the
        // record and keeps its beginning.
        DscSection s{p.begin, p.end, p.length};
        Take(s);
        while (Peek()) {
            const std::string &t = m_cur.text;
            if (t.size() > 2 && t[0] == '%' && t[1] == '%') {
                if (Starts(t, "%%Page:") || Starts(t, "%%Trailer") || Starts(t, "%%EOF")) break;
                PageComment(p, t, boxAtEnd);
            }
            Take(s);
        }
        p.end = s.end;
        p.length = s.length;
    }
}

// The trailer; true when a page in it resumes the page scan.
bool Scanner::Trailer() {
    DscSection &t = m_d.trailer;
    if (!Peek()) return false;
    // Set up only on the first visit. If a page interrupts, the second visit extends the same
    // section: with trailer lines at 100 to 150 and 400 to 420 around a page, it runs from 100 to
    // 420 with a length of 70. It starts at whatever line stopped Pages(), even without a
    // "%%Trailer".
    if (t.length == 0) t = DscSection{m_cur.pos, m_cur.pos, 0};
    while (Peek()) {
        const std::string &s = m_cur.text;
        // Returns without taking the line, so Pages() finds it still in m_cur. Page lines with
        // another ordinal stay part of the trailer.
        if (Starts(s, "%%Page:") && PageLine(s, true)) return true;
        size_t at;
        if ((at = After(s, "%%BoundingBox:")) != std::string::npos && m_boxAtEnd) {
            if (!Cursor{s, at}.AtEnd()) m_d.boundingBox = ParseBox(s, at);
        } else if ((at = After(s, "%%Orientation:")) != std::string::npos && m_orientAtEnd) {
            if (!Cursor{s, at}.AtEnd()) m_d.orientation = ParseOrientation(s, at);
        } else if ((at = After(s, "%%PageOrder:")) != std::string::npos && m_orderAtEnd) {
            if (!Cursor{s, at}.AtEnd()) m_d.pageOrder = ParseOrder(s, at);
        } else if ((at = After(s, "%%Pages:")) != std::string::npos && m_pagesAtEnd) {
            Cursor c{s, at};
            int64_t n = 0, order = 0;
            if (!m_d.pageOrder && c.Int(n) && c.Int(order)) m_d.pageOrder = OrderOfCount(order);
        }
        // Scanning ends with the first "%%EOF" that arrives here; anything behind it is not read
        // into a section.
        const bool eof = Starts(s, "%%EOF");
        Take(t);
        if (eof) break;
    }
    return false;
}

bool Scanner::Run() {
    // a binary header leads to the PostScript section and bounds it
    uint8_t head[30];
    if (!m_r.Seek(0)) return false;
    const size_t got = m_r.Read(head, sizeof head);
    if (got == sizeof head && yx::flt::Le32(head) == 0xC6D3D0C5u) {
        const uint32_t offset = yx::flt::Le32(head + 4), length = yx::flt::Le32(head + 8);
        m_d.binaryHeader = std::vector<uint8_t>(head, head + sizeof head);
        // Added in 64 bits so that two large 32-bit values can't wrap. An offset of 30 and a
        // length of 1000 give a limit of 1030. Section positions stay relative to the file, not to
        // the PostScript part.
        m_limit = int64_t{offset} + length;
        if (!m_r.Seek(offset)) return false;
    } else if (!m_r.Seek(0)) {
        return false;
    }
    {
        const int64_t at = m_r.Tell();
        // Byte() has consumed a byte, so anything other than 0x04 has to be given back by seeking.
        if (m_r.Byte() != 0x04 && !m_r.Seek(at)) return false;
    }
    Line first;
    if (!RawLine(first)) return false;
    if (Starts(first.text, "\x1b%-12345X")) {
        // Drops lines until one starts with '%'. The header's position comes from that line, so
        // the dropped ones belong to no section.
        do {
            if (!RawLine(first)) return false;
        } while (first.text.empty() || first.text[0] != '%');
    }
    if (!Starts(first.text, "%!PS-Adobe")) return false;
    {
        Cursor c{first.text, 0};
        c.Word();
        m_d.eps = Starts(c.Word(), "EPSF-");
    }
    m_d.header = DscSection{first.pos, first.pos + first.length, first.length};

    // header
    while (Peek()) {
        const std::string &s = m_cur.text;
        // The header ends at the first line that isn't a comment or has a blank, control or
        // non-ASCII character after the '%'. That line is not taken, so the next section gets it.
        if (s.empty() || s[0] != '%') break;
        if (s.size() >= 2) {
            const auto c = static_cast<unsigned char>(s[1]);
            if (c <= 0x20 || c >= 0x7F) break;
        }
        if (Starts(s, "%%EndComments")) {
            Take(m_d.header);
            break;
        }
        if (Starts(s, "%%Begin") || Starts(s, "%%End") || Starts(s, "%%Page:") || Starts(s, "%%Trailer") ||
            Starts(s, "%%EOF"))
            break;
        // A bare "%%" is counted into the header but not interpreted, so it doesn't break off a
        // list that "%%+" continues.
        if (!(s.size() == 3 && s[2] == '\n') && s.size() != 2) HeaderComment(s);
        Take(m_d.header);
    }

    // preview, defaults
    Loose();
    if (m_d.eps && Peek() && Starts(m_cur.text, "%%BeginPreview")) {
        Open(m_d.preview);
        while (Peek()) {
            const bool last = Starts(m_cur.text, "%%EndPreview");
            Take(m_d.preview);
            if (last) break;
        }
        Loose();
    }
    if (Peek() && Starts(m_cur.text, "%%BeginDefaults")) {
        Open(m_d.defaults);
        while (Peek()) {
            const std::string &s = m_cur.text;
            const bool last = Starts(s, "%%EndDefaults");
            size_t at;
            if ((at = After(s, "%%PageOrientation:")) != std::string::npos) {
                if (!m_d.defaultPageOrientation) m_d.defaultPageOrientation = ParseOrientation(s, at);
            } else if ((at = After(s, "%%PageMedia:")) != std::string::npos) {
                Cursor c{s, at};
                if (const auto name = c.Text()) {
                    const int m = MediaByName(*name, false);
                    if (m >= 0) m_d.defaultMedia = m;
                }
            } else if ((at = After(s, "%%PageBoundingBox:")) != std::string::npos) {
                if (!m_d.defaultPageBox) m_d.defaultPageBox = ParseBox(s, at);
            }
            Take(m_d.defaults);
            if (last) break;
        }
        Loose();
    }

    auto pageOrEnd = [](const std::string &s) {
        return Starts(s, "%%Page:") || Starts(s, "%%Trailer") || Starts(s, "%%EOF");
    };
    // prolog
    if (Peek() && !Starts(m_cur.text, "%%BeginSetup") && !pageOrEnd(m_cur.text)) {
        Open(m_d.prolog);
        while (Peek() && !Starts(m_cur.text, "%%BeginSetup") && !pageOrEnd(m_cur.text)) {
            const bool last = Starts(m_cur.text, "%%EndProlog");
            Take(m_d.prolog);
            if (last) break;
        }
        Loose();
    }
    // setup
    if (Peek() && !pageOrEnd(m_cur.text)) {
        Open(m_d.setup);
        while (Peek() && !pageOrEnd(m_cur.text)) {
            const std::string &s = m_cur.text;
            const bool last = Starts(s, "%%EndSetup");
            size_t at;
            if ((at = After(s, "%%PageOrientation:")) != std::string::npos) {
                if (!m_d.defaultPageOrientation) m_d.defaultPageOrientation = ParseOrientation(s, at);
            } else if ((at = After(s, "%%PaperSize:")) != std::string::npos) {
                Cursor c{s, at};
                if (const auto name = c.Text()) {
                    int m = MediaByName(*name, true);
                    // A size the header didn't declare is added from the built-in table. Table
                    // sizes are never zero, so AddMedia does append and the last index is the new
                    // entry.
                    if (m < 0)
                        if (const PaperSize *p = FindPaper(*name)) {
                            AddMedia(p->name, p->width, p->height);
                            m = static_cast<int>(m_d.media.size()) - 1;
                        }
                    if (m >= 0) m_d.defaultMedia = m;
                }
            } else if ((at = After(s, "%%PageBoundingBox:")) != std::string::npos) {
                if (!m_d.defaultPageBox) m_d.defaultPageBox = ParseBox(s, at);
            }
            Take(m_d.setup);
            if (last) break;
        }
        Loose();
    }
    // pages, then the trailer, which a page in order may interrupt
    for (;;) {
        Pages();
        if (!Trailer()) break;
    }
    return true;
}

} // namespace

// Returns null if the input doesn't start as a DSC file, can't be positioned or memory runs out;
// the partly filled document is deleted then. Otherwise the caller owns the result and frees it
// with DscRelease. The handle is left open, at no particular position.
DSCDOCUMENT *DscScan(YFILE hFile) {
    DSCDOCUMENT *d = new (std::nothrow) DSCDOCUMENT;
    if (!d) return nullptr;
    try {
        Scanner s(hFile, *d);
        if (s.Run()) return d;
    } catch (const std::bad_alloc &) {
    }
    delete d;
    return nullptr;
}

// Null is allowed, since delete ignores it.
void DscRelease(DSCDOCUMENT *pDoc) { delete pDoc; }

} // namespace yx::pdf
