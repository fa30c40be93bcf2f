// The image pack read by its fixed layout, and pictures made from its planes:
// chroma brought to full size, PhotoYCC turned into display RGB or gray, and
// the picture turned upright.
#include "pcd_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace yx::pcd {
namespace {

// Where each stored resolution's planes begin (sectors 4, 23 and 96).
uint64_t PlaneOffset(int n) {
    switch (n) {
    case PCD_BASE_OVER_16: return 4 * kSector;
    case PCD_BASE_OVER_4: return 23 * kSector;
    case PCD_BASE: return 96 * kSector;
    default: return 0;
    }
}

uint64_t PlaneBytes(int n) { return static_cast<uint64_t>(Width(n)) * Height(n) * 3 / 2; }

bool ReadAll(int fd, uint64_t pos, uint8_t *p, size_t n) {
    while (n > 0) {
        const ssize_t got = pread(fd, p, n, static_cast<off_t>(pos));
        if (got <= 0) return false;
        p += got;
        pos += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}

// PhotoYCC to display RGB, as the format defines it for 8-bit values:
//   L = 1.3584 Y, C1 = 2.2179 (Cb - 156), C2 = 1.8215 (Cr - 137)
//   R = L + C2, G = L - 0.194 C1 - 0.509 C2, B = L + C1, clipped to 0..255.
// Terms in 16.16 fixed point, one table per term.
struct Tables {
    std::array<int32_t, 256> l, rC2, gC1, gC2, bC1;
    Tables() {
        for (int i = 0; i < 256; ++i) {
            const double c1 = 2.2179 * (i - 156), c2 = 1.8215 * (i - 137);
            l[i] = static_cast<int32_t>(1.3584 * i * 65536.0 + 0.5);
            rC2[i] = static_cast<int32_t>(c2 * 65536.0 + (c2 < 0 ? -0.5 : 0.5));
            bC1[i] = static_cast<int32_t>(c1 * 65536.0 + (c1 < 0 ? -0.5 : 0.5));
            gC1[i] = static_cast<int32_t>(-0.194 * c1 * 65536.0 + (c1 > 0 ? -0.5 : 0.5));
            gC2[i] = static_cast<int32_t>(-0.509 * c2 * 65536.0 + (c2 > 0 ? -0.5 : 0.5));
        }
    }
};
const Tables &T() {
    static const Tables t;
    return t;
}

inline uint8_t Clip(int32_t v) { return static_cast<uint8_t>(std::clamp((v + 32768) >> 16, 0, 255)); }

// Chroma samples sit on the even luma pixels of the even rows; the others are
// the mean of their two or four neighbours (the last row and column repeat).
void UpsampleRow(const uint8_t *top, const uint8_t *bottom, int cw, uint8_t *out) {
    for (int x = 0; x < 2 * cw; ++x) {
        const int i0 = x >> 1, i1 = ((x & 1) && i0 + 1 < cw) ? i0 + 1 : i0;
        out[x] = static_cast<uint8_t>((top[i0] + top[i1] + bottom[i0] + bottom[i1] + 2) >> 2);
    }
}

// One stored row of the picture, converted to the format.
void ConvertRow(const uint8_t *y, const uint8_t *c1, const uint8_t *c2, int w, int nFormat, uint8_t *out) {
    const Tables &t = T();
    switch (nFormat) {
    case PCD_FORMAT_LUMA: std::memcpy(out, y, static_cast<size_t>(w)); break;
    case PCD_FORMAT_GRAY:
        for (int x = 0; x < w; ++x) out[x] = Clip(t.l[y[x]]);
        break;
    default:
        for (int x = 0; x < w; ++x, out += 3) {
            const int32_t l = t.l[y[x]];
            out[0] = Clip(l + t.bC1[c1[x]]);
            out[1] = Clip(l + t.gC1[c1[x]] + t.gC2[c2[x]]);
            out[2] = Clip(l + t.rC2[c2[x]]);
        }
    }
}

// Halves a plane by averaging two by two samples.
void Halve(const std::vector<uint8_t> &in, int w, int h, std::vector<uint8_t> &out) {
    const int ow = w / 2, oh = h / 2;
    out.resize(static_cast<size_t>(ow) * oh);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            const uint8_t *a = &in[static_cast<size_t>(2 * y) * w + 2 * x], *b = a + w;
            out[static_cast<size_t>(y) * ow + x] = static_cast<uint8_t>((a[0] + a[1] + b[0] + b[1] + 2) >> 2);
        }
}

} // namespace

Pack::~Pack() {
    if (m_fd >= 0) close(m_fd);
}

int Pack::Open(const char *pszFile) {
    m_fd = open(pszFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a FIFO must not block the open
    if (m_fd < 0) return PCD_ERR_OPEN;
    struct stat st;
    if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return PCD_ERR_OPEN;
    m_size = static_cast<uint64_t>(st.st_size);
    uint8_t head[kHeaderBytes];
    if (m_size < kHeaderBytes || !ReadAll(m_fd, 0, head, sizeof head)) return PCD_ERR_NOT_PCD;
    if (std::memcmp(head + kSector, "PCD_IPI", 7) != 0) return PCD_ERR_NOT_PCD;
    m_attr = head[kAttributeOffset];
    return PCD_OK;
}

int Pack::Offers(int n) const {
    if (n < PCD_BASE_OVER_64 || n > PCD_16BASE) return PCD_ERR_ARGUMENT;
    // the higher resolutions add Huffman-coded residuals, not read here
    if (n > PCD_BASE) return PCD_ERR_NOT_AVAILABLE;
    const int stored = n == PCD_BASE_OVER_64 ? PCD_BASE_OVER_16 : n;
    return PlaneOffset(stored) + PlaneBytes(stored) <= m_size ? PCD_OK : PCD_ERR_TRUNCATED;
}

int Pack::ReadStored(int n, Planes &out) const {
    const int w = Width(n), h = Height(n);
    std::vector<uint8_t> raw;
    try {
        raw.resize(PlaneBytes(n));
        out.y.resize(static_cast<size_t>(w) * h);
        out.c1.resize(static_cast<size_t>(w / 2) * (h / 2));
        out.c2.resize(out.c1.size());
    } catch (const std::bad_alloc &) {
        return PCD_ERR_MEMORY;
    }
    if (!ReadAll(m_fd, PlaneOffset(n), raw.data(), raw.size())) return PCD_ERR_TRUNCATED;
    // each pair of rows: two luma rows, then one row of each chroma plane
    const size_t cw = static_cast<size_t>(w / 2);
    for (int p = 0; p < h / 2; ++p) {
        const uint8_t *s = &raw[static_cast<size_t>(p) * 3 * w];
        std::memcpy(&out.y[static_cast<size_t>(2 * p) * w], s, 2 * static_cast<size_t>(w));
        std::memcpy(&out.c1[p * cw], s + 2 * w, cw);
        std::memcpy(&out.c2[p * cw], s + 2 * w + cw, cw);
    }
    out.w = w;
    out.h = h;
    return PCD_OK;
}

int Pack::Read(int n, Planes &out) const {
    if (int st = Offers(n); st != PCD_OK) return st;
    if (n != PCD_BASE_OVER_64) return ReadStored(n, out);
    Planes base;
    if (int st = ReadStored(PCD_BASE_OVER_16, base); st != PCD_OK) return st;
    try {
        Halve(base.y, base.w, base.h, out.y);
        Halve(base.c1, base.w / 2, base.h / 2, out.c1);
        Halve(base.c2, base.w / 2, base.h / 2, out.c2);
    } catch (const std::bad_alloc &) {
        return PCD_ERR_MEMORY;
    }
    out.w = base.w / 2;
    out.h = base.h / 2;
    return PCD_OK;
}

int Render(const Planes &p, int nFormat, int nOrientation, Picture &out) {
    const int bytes = nFormat == PCD_FORMAT_LUMA || nFormat == PCD_FORMAT_GRAY ? 1 : 3;
    const int cw = p.w / 2, ch = p.h / 2;
    std::vector<uint8_t> stored, c1, c2;
    try {
        stored.resize(static_cast<size_t>(p.w) * p.h * bytes);
        c1.resize(static_cast<size_t>(p.w));
        c2.resize(static_cast<size_t>(p.w));
    } catch (const std::bad_alloc &) {
        return PCD_ERR_MEMORY;
    }
    for (int y = 0; y < p.h; ++y) {
        const int j0 = y >> 1, j1 = ((y & 1) && j0 + 1 < ch) ? j0 + 1 : j0;
        UpsampleRow(&p.c1[static_cast<size_t>(j0) * cw], &p.c1[static_cast<size_t>(j1) * cw], cw, c1.data());
        UpsampleRow(&p.c2[static_cast<size_t>(j0) * cw], &p.c2[static_cast<size_t>(j1) * cw], cw, c2.data());
        ConvertRow(&p.y[static_cast<size_t>(y) * p.w], c1.data(), c2.data(), p.w, nFormat,
                   &stored[static_cast<size_t>(y) * p.w * bytes]);
    }
    const bool quarter = nOrientation == PCD_ORIENT_LEFT || nOrientation == PCD_ORIENT_RIGHT;
    const bool half = nOrientation == PCD_ORIENT_HALF || nOrientation == PCD_ORIENT_HALF_DIB;
    out.bytes = bytes;
    out.w = quarter ? p.h : p.w;
    out.h = quarter ? p.w : p.h;
    if (!quarter && !half) {
        out.px.swap(stored);
        return PCD_OK;
    }
    try {
        out.px.resize(stored.size());
    } catch (const std::bad_alloc &) {
        return PCD_ERR_MEMORY;
    }
    // out(x, y) from the stored pixel that the turn brings there
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            int sx, sy;
            if (half) {
                sx = p.w - 1 - x;
                sy = p.h - 1 - y;
            } else if (nOrientation == PCD_ORIENT_LEFT) { // counter-clockwise: the stored right edge on top
                sx = p.w - 1 - y;
                sy = x;
            } else { // clockwise: the stored left edge on top
                sx = y;
                sy = p.h - 1 - x;
            }
            std::memcpy(&out.px[(static_cast<size_t>(y) * out.w + x) * bytes],
                        &stored[(static_cast<size_t>(sy) * p.w + sx) * bytes], static_cast<size_t>(bytes));
        }
    return PCD_OK;
}

} // namespace yx::pcd
