// Shared by the fax tests: 1-bit pictures, PBM files, hand-made bit streams
// and the strip of a one-strip TIFF file written by libtiff.
#pragma once

#include "flt_test_util.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace faxtest {

// A packed 1-bit picture, most significant bit first, bit 1 = black.
struct Pic {
    int w = 0, h = 0;
    std::vector<uint8_t> bits;
    size_t Stride() const { return (static_cast<size_t>(w) + 7) / 8; }
    uint8_t *Row(int y) { return bits.data() + Stride() * y; }
    const uint8_t *Row(int y) const { return bits.data() + Stride() * y; }
    bool Get(int x, int y) const { return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
    void Set(int x, int y, bool v) {
        uint8_t &b = Row(y)[x >> 3];
        b = static_cast<uint8_t>(v ? b | (0x80 >> (x & 7)) : b & ~(0x80 >> (x & 7)));
    }
};

inline Pic Blank(int w, int h) {
    Pic p;
    p.w = w;
    p.h = h;
    p.bits.assign(p.Stride() * h, 0);
    return p;
}

// Clears the bits past the width in every row.
inline void ClearTail(Pic &p) {
    if (p.w % 8 == 0) return;
    for (int y = 0; y < p.h; ++y) p.Row(y)[p.Stride() - 1] &= static_cast<uint8_t>(0xFF00 >> (p.w % 8));
}

// Random pixels, each black with the given chance in 1/256.
inline Pic Noise(int w, int h, unsigned seed, int black = 128) {
    Pic p = Blank(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.Set(x, y, static_cast<int>(rng() & 255) < black);
    return p;
}

// Pixels equal inside the width (the bits past it do not count).
inline ::testing::AssertionResult SamePic(const Pic &a, const Pic &b) {
    if (a.w != b.w || a.h != b.h)
        return ::testing::AssertionFailure() << "size " << a.w << "x" << a.h << " vs " << b.w << "x" << b.h;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            if (a.Get(x, y) != b.Get(x, y))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": " << a.Get(x, y) << " vs "
                                                     << b.Get(x, y);
    return ::testing::AssertionSuccess();
}

// Reads a PBM (P4) file.
inline bool ReadPbm(const std::string &path, Pic &p) {
    std::vector<uint8_t> b = flttest::ReadFile(path);
    size_t i = 0;
    auto num = [&]() -> long {
        while (i < b.size() && (isspace(b[i]) || b[i] == '#')) {
            if (b[i] == '#')
                while (i < b.size() && b[i] != '\n') ++i;
            else
                ++i;
        }
        long v = 0;
        while (i < b.size() && isdigit(b[i])) v = v * 10 + (b[i++] - '0');
        return v;
    };
    if (b.size() < 2 || b[0] != 'P' || b[1] != '4') return false;
    i = 2;
    p.w = static_cast<int>(num());
    p.h = static_cast<int>(num());
    ++i;
    const size_t n = p.Stride() * p.h;
    if (b.size() < i + n) return false;
    p.bits.assign(b.begin() + static_cast<long>(i), b.begin() + static_cast<long>(i + n));
    return true;
}

inline void WritePbm(const std::string &path, const Pic &p) {
    std::string head = "P4\n" + std::to_string(p.w) + " " + std::to_string(p.h) + "\n";
    std::vector<uint8_t> b(head.begin(), head.end());
    b.insert(b.end(), p.bits.begin(), p.bits.end());
    flttest::WriteFile(path, b);
}

// Builds a bit stream from strings of '0' and '1' (spaces ignored).
struct Bits {
    std::vector<uint8_t> bytes;
    int n = 0;
    Bits &operator<<(const std::string &s) {
        for (char c : s) {
            if (c != '0' && c != '1') continue;
            if (n % 8 == 0) bytes.push_back(0);
            if (c == '1') bytes.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
            ++n;
        }
        return *this;
    }
    // Zero bits up to the next byte boundary.
    Bits &Align() {
        n = (n + 7) / 8 * 8;
        return *this;
    }
};

// The bits of a byte string as '0'/'1' characters.
inline std::string BitString(const std::vector<uint8_t> &b) {
    std::string s;
    for (uint8_t v : b)
        for (int i = 7; i >= 0; --i) s += ((v >> i) & 1) ? '1' : '0';
    return s;
}

// The one strip of a little-endian TIFF file as libtiff writes it, with the
// tags a fax decoder needs.
struct TiffStrip {
    std::vector<uint8_t> data;
    int w = 0, h = 0, compression = 0, fillOrder = 1, photometric = 0;
    uint32_t t4Options = 0;
};

inline bool ReadTiffStrip(const std::string &path, TiffStrip &s) {
    std::vector<uint8_t> b = flttest::ReadFile(path);
    auto u16 = [&](size_t o) -> uint32_t { return o + 2 <= b.size() ? b[o] | b[o + 1] << 8 : 0; };
    auto u32 = [&](size_t o) -> uint32_t { return o + 4 <= b.size() ? u16(o) | u16(o + 2) << 16 : 0; };
    if (b.size() < 8 || b[0] != 'I' || b[1] != 'I') return false;
    const size_t ifd = u32(4);
    const uint32_t n = u16(ifd);
    uint32_t off = 0, count = 0, strips = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const size_t e = ifd + 2 + 12 * i;
        const uint32_t tag = u16(e), type = u16(e + 2), cnt = u32(e + 4);
        const uint32_t v = type == 3 ? u16(e + 8) : u32(e + 8);
        switch (tag) {
        case 256: s.w = static_cast<int>(v); break;
        case 257: s.h = static_cast<int>(v); break;
        case 259: s.compression = static_cast<int>(v); break;
        case 262: s.photometric = static_cast<int>(v); break;
        case 266: s.fillOrder = static_cast<int>(v); break;
        case 273: off = v; strips = cnt; break;
        case 279: count = v; break;
        case 292: s.t4Options = v; break;
        }
    }
    if (strips != 1 || off + static_cast<size_t>(count) > b.size()) return false;
    s.data.assign(b.begin() + off, b.begin() + off + count);
    return true;
}

// A page of text made by pbmtext and scaled up (a realistic fax picture).
inline Pic TextPage(const std::string &dir, const std::string &text, int scale) {
    flttest::Sh("pbmtext '" + text + "' | pnmscale " + std::to_string(scale) +
                " 2>/dev/null | pamditherbw -threshold | pamtopnm > '" + dir + "/text.pbm'");
    Pic p;
    EXPECT_TRUE(ReadPbm(dir + "/text.pbm", p));
    return p;
}

} // namespace faxtest
