// The multipart/form-data body of a posted form, read in place: its parts
// located by the delimiter line it starts with, each part's headers, the
// field and file names of its Content-Disposition, and its content. Every
// offset is bounded by the body; work is linear in its size.
#pragma once

#include <yx/yxcom.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace yxupload {

struct Part {
    // the parameters of the part's Content-Disposition, as sent; "has" is
    // false for a missing, unterminated or empty value
    bool hasName = false, hasFileName = false;
    std::string name, fileName;
    // the content within the body
    size_t contentBegin = 0, contentEnd = 0;
    size_t Size() const { return contentEnd - contentBegin; }
};

// Walks the parts that have a header end, in body order; visit(const Part &)
// answers S_OK to go on or a failure that ends the walk and is answered.
// E_FAIL for a body without a line break or whose delimiter line is empty
// or does not start with "--".
class PartWalker {
public:
    PartWalker(const uint8_t *body, size_t size) : m_body(body), m_size(size) {}
    template <class F> HRESULT Walk(F visit) const {
        size_t delim = 0;
        if (!Delimiter(&delim)) return E_FAIL;
        size_t at = 0;
        while (at < m_size) {
            const size_t begin = Find(at, m_size, m_body, delim);
            if (begin == kNone) return E_FAIL;
            // the next delimiter lies past this one's bytes, so every step advances
            size_t end = Find(begin + delim, m_size, m_body, delim);
            if (end == kNone) end = m_size;
            Part part;
            if (Read(begin + delim, end, &part)) {
                const HRESULT hr = visit(static_cast<const Part &>(part));
                if (FAILED(hr)) return hr;
            }
            at = end;
        }
        return S_OK;
    }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);
    bool Delimiter(size_t *length) const;
    // the first occurrence of needle[0, n) within [from, to), or kNone
    size_t Find(size_t from, size_t to, const uint8_t *needle, size_t n) const;
    // the part after its delimiter up to end: false without a header end
    bool Read(size_t from, size_t end, Part *part) const;
    void Disposition(size_t from, size_t to, Part *part) const;

    const uint8_t *m_body;
    size_t m_size;
};

// The text after the last backslash or slash of a client's file name.
std::string BaseName(const std::string &fileName);
// A base name that may be written inside a folder: not empty, "." or "..",
// and free of control characters.
bool WritableBaseName(const std::string &base);

} // namespace yxupload
