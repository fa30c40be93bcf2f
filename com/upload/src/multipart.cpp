// The multipart body's parts and their Content-Disposition parameters.
#include "multipart.h"

#include <cstring>

namespace yxupload {
namespace {

// Doubles as the mark of the delimiter line's end in Delimiter and as the separator of header
// lines in Read.
const uint8_t kCrLf[] = {'\r', '\n'};
const uint8_t kHeaderEnd[] = {'\r', '\n', '\r', '\n'};

// The length test comes first, so a mere prefix never matches. Only ASCII letters are folded, and
// p needs no terminator because n bounds it.
bool SameNoCase(const uint8_t *p, size_t n, const char *word) {
    if (std::strlen(word) != n) return false;
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = p[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
        uint8_t w = static_cast<uint8_t>(word[i]);
        if (w >= 'A' && w <= 'Z') w = static_cast<uint8_t>(w - 'A' + 'a');
        if (c != w) return false;
    }
    return true;
}

bool Blank(uint8_t c) { return c == ' ' || c == '\t'; }

} // namespace

bool PartWalker::Delimiter(size_t *length) const {
    // The delimiter is the whole first line without its break, dashes included: a body starting
    // "--AaB", CR, LF gives length 5.
    const size_t eol = Find(0, m_size, kCrLf, 2);
    // an empty delimiter would be found everywhere; one without "--" is no boundary line
    if (eol == kNone || eol < 2 || m_body[0] != '-' || m_body[1] != '-') return false;
    *length = eol;
    return true;
}

size_t PartWalker::Find(size_t from, size_t to, const uint8_t *needle, size_t n) const {
    // from > to is tested before the subtraction, which is unsigned and would wrap. The answer is
    // an offset from the start of the body, not from from.
    if (from > to || to - from < n || n == 0) return kNone;
    const void *hit = memmem(m_body + from, to - from, needle, n);
    return hit ? static_cast<size_t>(static_cast<const uint8_t *>(hit) - m_body) : kNone;
}

bool PartWalker::Read(size_t from, size_t end, Part *part) const {
    // from stands on the break that closes the delimiter line, so a part without any headers
    // matches right there. After a closing delimiter's "--" there is normally no header end, and
    // Walk then skips the piece.
    const size_t headerEnd = Find(from, end, kHeaderEnd, 4);
    if (headerEnd == kNone) return false;
    // each header line: the delimiter line's own break comes first
    size_t line = from;
    while (line < headerEnd) {
        size_t eol = Find(line, headerEnd, kCrLf, 2);
        // The last header's own break belongs to the header end and lies outside the searched
        // range, so that line runs to headerEnd.
        if (eol == kNone) eol = headerEnd;
        const uint8_t *p = m_body + line;
        const size_t n = eol - line;
        const void *colon = std::memchr(p, ':', n);
        if (colon) {
            size_t key = static_cast<size_t>(static_cast<const uint8_t *>(colon) - p);
            while (key > 0 && Blank(p[key - 1])) --key;
            if (SameNoCase(p, key, "Content-Disposition")) {
                // Only the text after the colon is handed on, and the break below makes the first
                // such header the only one that counts.
                Disposition(line + static_cast<size_t>(static_cast<const uint8_t *>(colon) - p) + 1, eol, part);
                break;
            }
        }
        line = eol + 2;
    }
    // With headerEnd 56 and end 75, content runs from 60 to 73. With end 61 it would be empty at
    // 60.
    part->contentBegin = headerEnd + 4;
    // the line break before the next delimiter is not content; a part that
    // ends within it has none
    part->contentEnd = end >= part->contentBegin + 2 ? end - 2 : part->contentBegin;
    if (part->contentBegin > end) part->contentBegin = part->contentEnd = end;
    return true;
}

// form-data; name="field"; filename="C:\x.jpg": parameters after ";" and
// white space, quoted values running to the next quote, token values to the
// next ";"; the first of each name counts.
void PartWalker::Disposition(size_t from, size_t to, Part *part) const {
    const uint8_t *b = m_body;
    size_t i = from;
    bool seenName = false, seenFile = false;
    while (i < to) {
        // to the next parameter
        while (i < to && b[i] != ';') ++i;
        if (i >= to) break;
        ++i;
        while (i < to && Blank(b[i])) ++i;
        const size_t key = i;
        while (i < to && b[i] != '=' && b[i] != ';' && !Blank(b[i])) ++i;
        const size_t keyLen = i - key;
        while (i < to && Blank(b[i])) ++i;
        // A parameter without "=" is dropped. i stays where the key scan stopped, so a ";" found
        // there opens the next parameter.
        if (i >= to || b[i] != '=') continue;
        ++i;
        while (i < to && Blank(b[i])) ++i;
        std::string value;
        bool ok = false;
        if (i < to && b[i] == '"') {
            // A backslash is no escape and a ";" inside the quotes is plain text, so "C:\a;b.jpg"
            // comes through whole.
            const void *close = std::memchr(b + i + 1, '"', to - i - 1);
            if (close) {
                const size_t stop = static_cast<size_t>(static_cast<const uint8_t *>(close) - b);
                value.assign(reinterpret_cast<const char *>(b + i + 1), stop - i - 1);
                ok = true;
                i = stop + 1;
            } else {
                // Without a closing quote the rest of the header is given up; ok stays false, so
                // the parameter counts as seen but has no value.
                i = to;
            }
        } else {
            const size_t v = i;
            while (i < to && b[i] != ';' && !Blank(b[i])) ++i;
            value.assign(reinterpret_cast<const char *>(b + v), i - v);
            ok = true;
        }
        // Keys must match in case and length: "filename*" has 9 characters and is ignored.
        const bool isName = keyLen == 4 && std::memcmp(b + key, "name", 4) == 0;
        const bool isFile = keyLen == 8 && std::memcmp(b + key, "filename", 8) == 0;
        if (isName && !seenName) {
            // Set even when the value is empty, so a later duplicate cannot fill in for the first.
            seenName = true;
            part->hasName = ok && !value.empty();
            if (part->hasName) part->name = std::move(value);
        } else if (isFile && !seenFile) {
            seenFile = true;
            part->hasFileName = ok && !value.empty();
            if (part->hasFileName) part->fileName = std::move(value);
        }
    }
}

std::string BaseName(const std::string &fileName) {
    // "C:\x.jpg" gives "x.jpg", and a name ending in a separator gives an empty string.
    const size_t cut = fileName.find_last_of("\\/");
    return cut == std::string::npos ? fileName : fileName.substr(cut + 1);
}

bool WritableBaseName(const std::string &base) {
    if (base.empty() || base == "." || base == "..") return false;
    // The unsigned type matters: bytes from 0x80 up would be negative as a signed char and fail
    // the test.
    for (unsigned char c : base)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

} // namespace yxupload
