/*
 * Turns a list of packed one-bit pages into one byte stream and back. EncodePages writes a magic
 * and a page count, then five 32-bit fields and the Group 4 data for each page; DecodePages walks
 * the same order with a single cursor, so the two must change together. Reading checks every
 * length before using it and stops at the first bad page.
 */
#include "pages.h"

#include "fax_codec.h"

#include <cstring>

namespace yx::faxdoc {

namespace {
constexpr char kMagic[8] = {'Y', 'X', 'A', 'W', 'D', 'P', 'G', '1'};
constexpr uint32_t kMaxSide = 65500;

void Put32(std::vector<uint8_t> &b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Moves the cursor only on success; at never passes the end of the buffer.
bool Get32(const std::vector<uint8_t> &b, size_t &at, uint32_t &v) {
    if (at + 4 > b.size()) return false;
    v = b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
    at += 4;
    return true;
}
} // namespace

std::vector<uint8_t> EncodePages(const std::vector<Page> &pages) {
    std::vector<uint8_t> out(kMagic, kMagic + 8);
    Put32(out, static_cast<uint32_t>(pages.size()));
    for (const Page &p : pages) {
        Put32(out, p.width);
        Put32(out, p.height);
        Put32(out, p.xres);
        Put32(out, p.yres);
        std::vector<uint8_t> coded;
        fax::CodingParams cp;
        cp.format = FILE_FAX_G4;
        cp.width = p.width;
        // The coder hands over its output piece by piece; collecting it apart from out lets the
        // length be written ahead of the data.
        fax::ByteSink sink{[](void *u, const uint8_t *b, uint32_t n) {
                               auto *v = static_cast<std::vector<uint8_t> *>(u);
                               v->insert(v->end(), b, b + n);
                               return static_cast<int>(n);
                           },
                           &coded};
        fax::EncodeFromPacked(cp, p.rows.data(), (p.width + 7) / 8, static_cast<int>(p.height), sink);
        Put32(out, static_cast<uint32_t>(coded.size()));
        out.insert(out.end(), coded.begin(), coded.end());
    }
    return out;
}

// On failure pages may still hold those decoded before the bad one.
bool DecodePages(const std::vector<uint8_t> &s, std::vector<Page> &pages) {
    pages.clear();
    if (s.size() < 12 || std::memcmp(s.data(), kMagic, 8) != 0) return false;
    size_t at = 8;
    uint32_t count;
    // A page takes at least 20 bytes of fields, so a stream of 100 bytes can claim 5 pages at
    // most.
    if (!Get32(s, at, count) || count > s.size() / 20) return false;
    for (uint32_t i = 0; i < count; ++i) {
        Page p;
        uint32_t len;
        if (!Get32(s, at, p.width) || !Get32(s, at, p.height) || !Get32(s, at, p.xres) || !Get32(s, at, p.yres) ||
            !Get32(s, at, len) || len > s.size() - at)
            return false;
        if (!p.width || p.width > kMaxSide || !p.height || p.height > kMaxSide) return false;
        const size_t stride = (p.width + 7) / 8;
        p.rows.assign(stride * p.height, 0);
        fax::CodingParams cp;
        cp.format = FILE_FAX_G4;
        cp.width = p.width;
        if (fax::DecodeToPacked(cp, s.data() + at, len, p.rows.data(), stride, static_cast<int>(p.height)) < 0)
            return false;
        at += len;
        pages.push_back(std::move(p));
    }
    return true;
}

} // namespace yx::faxdoc
