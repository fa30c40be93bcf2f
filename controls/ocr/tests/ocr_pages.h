// Pages for recognition: a file's bytes, and a binary (P4) or gray (P5)
// netpbm file as a bitmap at 300 dpi.
#pragma once

#include <yx/yxkernel.h>

#include <fstream>
#include <sstream>
#include <string>

inline std::string Slurp(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool LoadPnm(const std::string &file, struct_YORL_Bitmap &bmp) {
    const std::string d = Slurp(file);
    std::stringstream ss(d);
    std::string magic;
    int w = 0, h = 0, maxv = 1;
    ss >> magic >> w >> h;
    if (magic == "P5") ss >> maxv;
    ss.get();
    const size_t off = size_t(ss.tellg());
    const int bits = magic == "P4" ? 1 : 8;
    const size_t rowBytes = bits == 1 ? size_t(w + 7) / 8 : size_t(w);
    if ((magic != "P4" && magic != "P5") || w <= 0 || h <= 0 || d.size() < off + rowBytes * size_t(h)) return false;
    RGBQUAD wb[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    if (Y_CreateBitmap(&bmp, 1, w, h, bits == 1 ? 1 : 0, ORDER_BGR, bits == 1 ? wb : nullptr, TOP_LEFT, nullptr, 0) !=
        1)
        return false;
    for (int y = 0; y < h; ++y)
        Y_PutBitmapRow(&bmp, reinterpret_cast<const uint8_t *>(&d[off + size_t(y) * rowBytes]), y, uint32_t(rowBytes));
    bmp.nXResolution = bmp.nYResolution = 300;
    return true;
}
