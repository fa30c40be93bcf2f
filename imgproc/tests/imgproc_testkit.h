// Shared pieces of the image-processing tests: a scratch folder, outside
// tools, bitmaps loaded through the plug-ins or made in memory, pixels read
// back as colours, and a recording status callback.
#pragma once

#include <gtest/gtest.h>

#include <yx/yxfile.h>
#include <yx/yximgproc.h>
#include <yx/yxplugin.h>

#include "pnm_oracle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <yxplat_files.h>

namespace ipt {

struct ScratchDir {
    std::string path;
    ScratchDir() {
        char tmpl[] = "/tmp/yximgprocXXXXXX";
        const char *p = mkdtemp(tmpl);
        path = p ? p : "/tmp";
    }
    ~ScratchDir() {
        const std::string cmd = "rm -rf '" + path + "'";
        (void)std::system(cmd.c_str());
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    std::string File(const std::string &name) const { return path + "/" + name; }
};

// A failing or missing tool fails the test.
inline bool Run(const std::string &cmd) {
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << cmd;
    return rc == 0;
}

inline std::string Capture(const std::string &cmd) {
    std::string out;
    FILE *f = popen(cmd.c_str(), "r");
    EXPECT_NE(f, nullptr) << cmd;
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(f), 0) << cmd;
    return out;
}

// The Debian interpreter, whose numpy and cv2 the packages install.
inline const char *Python() { return "/usr/bin/python3"; }

inline void WriteFile(const std::string &file, const std::string &text) {
    std::ofstream o(file, std::ios::binary);
    o << text;
}

inline std::vector<uint8_t> ReadBytes(const std::string &file) {
    return yxtest::ReadWhole<std::vector<uint8_t>>(file);
}

// A bitmap record that frees itself.
struct Bitmap {
    struct_YORL_Bitmap b{};
    Bitmap() = default;
    Bitmap(const Bitmap &) = delete;
    Bitmap &operator=(const Bitmap &) = delete;
    ~Bitmap() { Y_FreeBitmap(&b); }
    struct_YORL_Bitmap *operator->() { return &b; }
    struct_YORL_Bitmap *get() { return &b; }
};

inline int Load(const std::string &file, Bitmap &bmp, int bpp = 0, int order = ORDER_BGR) {
    return Y_LoadBitmap(file.c_str(), bmp.get(), bpp, order, nullptr, nullptr);
}

// Makes an allocated bitmap (stored top-down when asked) from raw rows.
inline void Make(Bitmap &bmp, int w, int h, int bpp, int order, const RGBQUAD *pal, int vp = TOP_LEFT) {
    ASSERT_EQ(Y_CreateBitmap(bmp.get(), 1, w, h, bpp, order, pal, vp, nullptr, 0), YX_OK);
}

inline std::vector<uint8_t> Row(struct_YORL_Bitmap *b, int y) {
    std::vector<uint8_t> r(static_cast<size_t>(b->nBytesPerLine));
    Y_GetBitmapRow(b, r.data(), y, static_cast<uint32_t>(r.size()));
    return r;
}

inline void PutRow(struct_YORL_Bitmap *b, int y, const std::vector<uint8_t> &r) {
    Y_PutBitmapRow(b, r.data(), y, static_cast<uint32_t>(r.size()));
}

// Palette index of pixel x of a packed row.
inline uint32_t Index(const uint8_t *row, int x, int bpp) {
    const uint32_t bit = uint32_t(x) * uint32_t(bpp);
    const uint32_t w = uint32_t(row[bit >> 3]) << 8 | ((bit & 7) + bpp > 8 ? row[(bit >> 3) + 1] : 0);
    return (w >> (16 - (bit & 7) - bpp)) & ((1u << bpp) - 1);
}

// Every pixel of a bitmap of 8 or fewer bits as its palette colour
// (0x00RRGGBB), in stored order.
inline std::vector<uint32_t> PaletteColours(struct_YORL_Bitmap *b) {
    std::vector<RGBQUAD> pal(static_cast<size_t>(b->nColors));
    EXPECT_EQ(Y_GetPaletteEntries(b->hPalette, 0, b->nColors, pal.data()), b->nColors);
    std::vector<uint32_t> out;
    for (int y = 0; y < b->nHeight; ++y) {
        const auto r = Row(b, y);
        for (int x = 0; x < b->nWidth; ++x) {
            const RGBQUAD q = pal[Index(r.data(), x, b->nBitsPerPixel)];
            out.push_back(uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue);
        }
    }
    return out;
}

// The stored bytes of the pixels (padding left out), in stored order.
inline std::vector<uint8_t> PixelBytes(struct_YORL_Bitmap *b) {
    std::vector<uint8_t> out;
    const size_t n = (size_t(b->nWidth) * size_t(b->nBitsPerPixel) + 7) / 8;
    for (int y = 0; y < b->nHeight; ++y) {
        const auto r = Row(b, y);
        out.insert(out.end(), r.begin(), r.begin() + static_cast<long>(n));
    }
    return out;
}

// The pixel bytes in display order (top row first) of a bitmap stored
// top-down or bottom-up.
inline std::vector<uint8_t> DisplayedBytes(struct_YORL_Bitmap *b) {
    std::vector<uint8_t> out;
    const size_t n = (size_t(b->nWidth) * size_t(b->nBitsPerPixel) + 7) / 8;
    for (int y = 0; y < b->nHeight; ++y) {
        const int sy = b->nViewPerspective == BOTTOM_LEFT ? b->nHeight - 1 - y : y;
        const auto r = Row(b, sy);
        out.insert(out.end(), r.begin(), r.begin() + static_cast<long>(n));
    }
    return out;
}

// Records what the thread's status callback is told; answers `answer` from
// report number `stopAt` on.
struct ProgressLog {
    std::vector<int> percents;
    int stopAt = -1;
    int answer = 1;
    STATUSCALLBACK previous = nullptr;
    static int Callback(int nPercent, void *p) {
        auto *log = static_cast<ProgressLog *>(p);
        log->percents.push_back(nPercent);
        if (log->stopAt >= 0 && int(log->percents.size()) > log->stopAt) return log->answer;
        return 1;
    }
    ProgressLog() { previous = Y_SetStatusCallBack(Callback, this); }
    ~ProgressLog() { Y_SetStatusCallBack(previous, nullptr); }
};

// PGM/PPM files through the kernel tests' reader and writer.
using Pnm = pnm_oracle::Image;
using pnm_oracle::ReadPnm;
using pnm_oracle::WritePnm;

// A gray 8-bit bitmap (rising palette) of the given levels, top-down.
inline void MakeGray8(Bitmap &bmp, int w, int h, const std::vector<uint8_t> &levels) {
    Make(bmp, w, h, 0, 0, nullptr);
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> r(size_t(bmp->nBytesPerLine), 0);
        std::memcpy(r.data(), levels.data() + size_t(y) * w, size_t(w));
        PutRow(bmp.get(), y, r);
    }
}

} // namespace ipt
