// Test images for the oracle checks: patterned PNM files written by the test,
// bitmaps loaded at their own depth, and truncated copies of files.
#pragma once

#include "flt_test_util.h"

#include <string>
#include <vector>

namespace flttest {

// A w x h pattern of 1 (0/255 levels), 1 (gray) or 3 channels; levels limits the
// distinct values per channel (0 = any).
inline Img PatternImg(int w, int h, int channels, int levels = 0) {
    Img img;
    img.w = w;
    img.h = h;
    img.channels = channels;
    img.maxval = 255;
    img.v.resize(static_cast<size_t>(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                uint32_t v = static_cast<uint32_t>((x * 7 + y * 13 + c * 101 + (x * y) % 17) * 11) & 0xFF;
                if (levels > 0) v = (v * levels / 256) * 255 / (levels > 1 ? levels - 1 : 1);
                img.v[(static_cast<size_t>(y) * w + x) * channels + c] = v;
            }
    return img;
}

// Writes a binary PGM/PPM, or a PBM (black for 0) when bits is 1.
inline void WritePnm(const std::string &path, const Img &img, bool pbm = false) {
    std::string head;
    std::vector<uint8_t> data;
    if (pbm) {
        head = "P4\n" + std::to_string(img.w) + " " + std::to_string(img.h) + "\n";
        const size_t rb = (static_cast<size_t>(img.w) + 7) / 8;
        data.assign(rb * img.h, 0);
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                if (img.v[(static_cast<size_t>(y) * img.w + x) * img.channels] == 0)
                    data[y * rb + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    } else {
        head = std::string(img.channels == 1 ? "P5\n" : "P6\n") + std::to_string(img.w) + " " +
               std::to_string(img.h) + "\n255\n";
        for (uint32_t v : img.v) data.push_back(static_cast<uint8_t>(v));
    }
    std::vector<uint8_t> all(head.begin(), head.end());
    all.insert(all.end(), data.begin(), data.end());
    WriteFile(path, all);
}

// Reads a netpbm file a tool wrote: raw bitmaps as 0 (black) and 255 gray,
// others as they are.
inline bool ReadAnyPnm(const std::string &path, Img &img) {
    std::vector<uint8_t> b = ReadFile(path);
    if (b.size() > 2 && b[0] == 'P' && b[1] == '4') {
        size_t i = 2;
        auto num = [&]() -> int {
            while (i < b.size() && (isspace(b[i]) || b[i] == '#')) {
                if (b[i] == '#')
                    while (i < b.size() && b[i] != '\n') ++i;
                else
                    ++i;
            }
            int v = 0;
            while (i < b.size() && isdigit(b[i])) v = v * 10 + (b[i++] - '0');
            return v;
        };
        img.w = num();
        img.h = num();
        ++i;
        img.channels = 1;
        img.maxval = 255;
        const size_t rb = (static_cast<size_t>(img.w) + 7) / 8;
        if (b.size() < i + rb * img.h) return false;
        img.v.assign(static_cast<size_t>(img.w) * img.h, 255);
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                if (b[i + y * rb + x / 8] & (0x80 >> (x % 8))) img.v[static_cast<size_t>(y) * img.w + x] = 0;
        return true;
    }
    const std::string tmp = path + ".norm.pnm";
    if (std::system(("pamtopnm < '" + path + "' | pamdepth 255 > '" + tmp + "'").c_str()) != 0) return false;
    return ReadPnm(tmp, img);
}

// Loads a file into a bitmap at the file's own depth.
inline int LoadNative(const std::string &path, struct_YORL_Bitmap &bmp) {
    Y_InitBitmap(&bmp, 0, 0, 0);
    return Y_LoadBitmap(path.c_str(), &bmp, 0, ORDER_BGR, nullptr, nullptr);
}

// The first n bytes of a file, written beside it.
inline std::string Truncated(const std::string &path, size_t n) {
    std::vector<uint8_t> b = ReadFile(path);
    if (n < b.size()) b.resize(n);
    const std::string out = path + ".cut" + std::to_string(n);
    WriteFile(out, b);
    return out;
}

// While alive, every write of the calling thread comes back short (nothing
// written), as on a full disk.
struct FailingWrites {
    REDIRECTWRITE previous;
    FailingWrites() {
        previous = [](YFILE, const void *, uint32_t, void *) { return 0; };
        Y_FilterIO(nullptr, nullptr, &previous, nullptr, nullptr, nullptr);
    }
    ~FailingWrites() { Y_FilterIO(nullptr, nullptr, &previous, nullptr, nullptr, nullptr); }
    FailingWrites(const FailingWrites &) = delete;
    FailingWrites &operator=(const FailingWrites &) = delete;
};

} // namespace flttest
