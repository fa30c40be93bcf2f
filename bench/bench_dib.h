// A 32-bit top-down DIB section selected into a memory DC, filled with a
// seeded pattern: the surface the drawing benchmarks paint on.
#pragma once

#include <yx/yxplatform.h>

#include <cstddef>
#include <cstdint>

namespace bench_dib {

struct Dib32 {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t *bits = nullptr;
    Dib32(int w, int h, uint32_t seed) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void *p = nullptr;
        bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t *>(p);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
            bits[i] = (static_cast<uint32_t>(i) * 2654435761u ^ seed) & 0xFFFFFF;
    }
    ~Dib32() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    }
    Dib32(const Dib32 &) = delete;
    Dib32 &operator=(const Dib32 &) = delete;
};

} // namespace bench_dib
