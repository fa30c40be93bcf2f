// Following a shortcut (.lnk) file to its target: the shell-link binary format
// read directly (header, target ID list, link information, string data).
#include "file_internal.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

namespace yx::file {
namespace {

// Loads the whole shortcut into memory, checks its header, then walks its sections with one
// cursor, Reader::pos, in the order they lie in the file: ID list, link information, string data.
// Flags in the header tell which sections are present, and each one read moves the cursor on by
// its own length, so a change in the order would misread what follows. A path from the link
// information wins and the relative path is the fallback. The result must exist on disk and not be
// a folder.
constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t kHasIdList = 0x1, kHasLinkInfo = 0x2, kHasName = 0x4, kHasRelativePath = 0x8,
                   kIsUnicode = 0x80, kForceNoLinkInfo = 0x100;
constexpr uint32_t kMaxLinkBytes = 1u << 20;

// U16 and U32 do no bounds check: the caller asks Has first, or relies on the minimum size that
// ReadWholeFile enforces for the header fields.
struct Reader {
    const std::vector<uint8_t> &d;
    size_t pos = 0;
    // Testing pos first keeps the subtraction from wrapping, and subtracting avoids a sum pos + n
    // that could overflow. With 80 bytes and pos at 76, Has(4) holds and Has(5) does not.
    bool Has(size_t n) const { return pos <= d.size() && d.size() - pos >= n; }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(d[at] | (d[at + 1] << 8)); }
    uint32_t U32(size_t at) const {
        return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
    }
};

// A terminated 8-bit string at [at, end).
bool CString(const std::vector<uint8_t> &d, size_t at, size_t end, std::string &out) {
    if (at >= end || end > d.size()) return false;
    const void *z = std::memchr(d.data() + at, 0, end - at);
    if (!z) return false;
    out.assign(reinterpret_cast<const char *>(d.data() + at), static_cast<const uint8_t *>(z) - (d.data() + at));
    return true;
}

// One counted string of the string-data section; UTF-16 narrowed to 8 bits
// (characters above 0xFF cannot name a file here and fail the resolution).
bool CountedString(Reader &r, bool unicode, std::string &out, bool &ok) {
    if (!r.Has(2)) return false;
    uint32_t count = r.U16(r.pos);
    r.pos += 2;
    uint32_t bytes = unicode ? count * 2 : count;
    if (!r.Has(bytes)) return false;
    out.clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t c = unicode ? r.U16(r.pos + i * 2) : r.d[r.pos + i];
        // Only clears ok and goes on, so the cursor still ends behind the string; the caller tests
        // ok once both strings are read.
        if (c > 0xFF) ok = false;
        out += static_cast<char>(c);
    }
    r.pos += bytes;
    return true;
}

std::string Slashes(std::string s) {
    for (char &c : s)
        if (c == '\\') c = '/';
    return s;
}

bool ReadWholeFile(const char *pszName, std::vector<uint8_t> &data) {
    YFILE h = Y_RedirectedOpen(pszName, Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
    if (h < 0) return false;
    int32_t size = Y_RedirectedSeek(h, 0, 2);
    // At least 76 bytes, so the header reads in ResolveShortcut stay inside the data.
    bool ok = size >= static_cast<int32_t>(kHeaderSize) && static_cast<uint32_t>(size) <= kMaxLinkBytes &&
              Y_RedirectedSeek(h, 0, 0) == 0;
    if (ok) {
        data.resize(static_cast<size_t>(size));
        ok = Y_RedirectedRead(h, data.data(), static_cast<uint32_t>(size)) == size;
    }
    Y_RedirectedClose(h);
    return ok;
}

} // namespace

int ResolveShortcut(const char *pszLink, char *pszTarget, size_t nTarget) {
    std::vector<uint8_t> d;
    if (!pszLink || !pszTarget || nTarget == 0 || !ReadWholeFile(pszLink, d)) return YX_ERR_FORMAT;
    Reader r{d};
    if (r.U32(0) != kHeaderSize || std::memcmp(d.data() + 4, kLinkClsid, 16) != 0) return YX_ERR_FORMAT;
    uint32_t flags = r.U32(0x14);
    r.pos = kHeaderSize;
    if (flags & kHasIdList) {
        if (!r.Has(2)) return YX_ERR_FORMAT;
        uint32_t n = r.U16(r.pos);
        r.pos += 2;
        if (!r.Has(n)) return YX_ERR_FORMAT;
        r.pos += n;
    }
    std::string target;
    if ((flags & kHasLinkInfo) && !(flags & kForceNoLinkInfo)) {
        if (!r.Has(28)) return YX_ERR_FORMAT;
        size_t start = r.pos;
        uint32_t size = r.U32(start);
        // The block must hold its fixed part, since the last field read below ends at 24 + 4 = 28.
        if (size < 28 || !r.Has(size)) return YX_ERR_FORMAT;
        size_t end = start + size;
        uint32_t infoFlags = r.U32(start + 8);
        uint32_t baseOffset = r.U32(start + 16);
        uint32_t suffixOffset = r.U32(start + 24);
        if (infoFlags & 1) {
            std::string base, suffix;
            if (!CString(d, start + baseOffset, end, base)) return YX_ERR_FORMAT;
            if (suffixOffset && !CString(d, start + suffixOffset, end, suffix)) return YX_ERR_FORMAT;
            target = base + suffix;
        }
        r.pos = end;
    }
    bool ok = true;
    const bool unicode = (flags & kIsUnicode) != 0;
    std::string name, relative;
    if ((flags & kHasName) && !CountedString(r, unicode, name, ok)) return YX_ERR_FORMAT;
    if ((flags & kHasRelativePath) && !CountedString(r, unicode, relative, ok)) return YX_ERR_FORMAT;
    if (!ok) return YX_ERR_FORMAT;
    if (target.empty() && !relative.empty()) {
        // Relative to the folder of the shortcut itself.
        std::string link = pszLink;
        // The slash is kept: "/home/a/x.lnk" with "..\b.bmp" gives "/home/a/../b.bmp". A link name
        // without a slash leaves the relative path as it is.
        size_t cut = link.find_last_of('/');
        target = (cut == std::string::npos ? std::string() : link.substr(0, cut + 1)) + Slashes(relative);
    }
    if (target.empty()) return YX_ERR_FORMAT;
    struct stat st{};
    // A backslash is a legal character in a file name here, so the path is tried as stored before
    // its backslashes are turned into slashes.
    if (stat(target.c_str(), &st) != 0) {
        std::string alt = Slashes(target);
        if (stat(alt.c_str(), &st) != 0) return YX_ERR_FORMAT;
        target = alt;
    }
    // Equal sizes are refused too, as the terminator needs a byte: 10 characters take nTarget of
    // at least 11.
    if (S_ISDIR(st.st_mode) || target.size() >= nTarget) return YX_ERR_FORMAT;
    std::memcpy(pszTarget, target.c_str(), target.size() + 1);
    return YX_OK;
}

} // namespace yx::file
