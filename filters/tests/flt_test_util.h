// Shared by the plug-in tests: outside tools as oracles, netpbm images, and
// bitmaps loaded through the engine read back top row first.
#pragma once

#include <yx/yxfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <yxplat_files.h>

namespace flttest {

// Runs a shell command; the test fails when it does not exit with 0.
inline void Sh(const std::string &cmd) {
    const int rc = std::system(cmd.c_str());
    ASSERT_EQ(rc, 0) << "command failed: " << cmd;
}

// Folders TempDir made, removed when the program ends.
inline std::vector<std::string> &TempDirsMade() {
    static auto *made = new std::vector<std::string>();
    return *made;
}

// A fresh folder of this process (under TMPDIR), removed when the program
// ends, whether or not the test removes it itself.
inline std::string TempDir(const char *name) {
    static const bool registered = [] {
        std::atexit([] {
            for (const std::string &d : TempDirsMade()) std::system(("rm -rf '" + d + "'").c_str());
        });
        return true;
    }();
    (void)registered;
    const char *base = std::getenv("TMPDIR");
    std::string d = std::string(base && *base ? base : "/tmp") + "/yx_" + name + "_" + std::to_string(::getpid());
    std::system(("rm -rf '" + d + "' && mkdir -p '" + d + "'").c_str());
    TempDirsMade().push_back(d);
    return d;
}

inline std::vector<uint8_t> ReadFile(const std::string &path) {
    return yxtest::ReadWhole<std::vector<uint8_t>>(path);
}
inline void WriteFile(const std::string &path, const std::vector<uint8_t> &b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// An image as samples, top row first, 1 or 3 channels.
struct Img {
    int w = 0, h = 0, channels = 0;
    uint32_t maxval = 0;
    std::vector<uint32_t> v;
};

// Reads a binary PGM or PPM (as netpbm tools write them).
inline bool ReadPnm(const std::string &path, Img &img) {
    std::vector<uint8_t> b = ReadFile(path);
    size_t i = 0;
    auto num = [&]() -> long {
        while (i < b.size()) {
            if (b[i] == '#') {
                while (i < b.size() && b[i] != '\n') ++i;
            } else if (isspace(b[i])) {
                ++i;
            } else {
                break;
            }
        }
        long v = 0;
        while (i < b.size() && isdigit(b[i])) v = v * 10 + (b[i++] - '0');
        return v;
    };
    if (b.size() < 2 || b[0] != 'P' || (b[1] != '5' && b[1] != '6')) return false;
    img.channels = b[1] == '5' ? 1 : 3;
    i = 2;
    img.w = static_cast<int>(num());
    img.h = static_cast<int>(num());
    img.maxval = static_cast<uint32_t>(num());
    ++i;
    const size_t n = static_cast<size_t>(img.w) * img.h * img.channels;
    const int bytes = img.maxval > 255 ? 2 : 1;
    if (b.size() < i + n * bytes) return false;
    img.v.resize(n);
    for (size_t k = 0; k < n; ++k)
        img.v[k] = bytes == 2 ? (b[i + 2 * k] << 8 | b[i + 2 * k + 1]) : b[i + k];
    return true;
}

// Loads a file through the engine at 24 bits RGB (or 8-bit gray samples when
// gray is asked, 48 bits with wide) and reads it back top row first.
// Loads through a row callback at 24 bits and answers the load's status:
// img holds every row the load handed out (a failed load frees its bitmap,
// the rows it delivered stay delivered), the rest zero. Top-left files only.
// `order` ORDER_BGR keeps the rows as they come, blue first.
inline int LoadDeliveredRows(const std::string &path, Img &img, int order = ORDER_RGB) {
    struct Collect {
        static int Row(struct_file_information *, struct_YORL_Bitmap *pBitmap, void *pRows, uint32_t, int nRow,
                       int nRows, void *pUser) {
            auto *out = static_cast<Img *>(pUser);
            if (out->v.empty()) {
                out->w = pBitmap->nWidth;
                out->h = pBitmap->nHeight;
                out->channels = 3;
                out->maxval = 255;
                out->v.assign(static_cast<size_t>(out->w) * out->h * 3, 0);
            }
            const auto *src = static_cast<const uint8_t *>(pRows);
            for (int i = 0; i < nRows && nRow + i < out->h; ++i) {
                const uint8_t *row = src + static_cast<size_t>(i) * pBitmap->nBytesPerLine;
                std::copy(row, row + static_cast<size_t>(out->w) * 3,
                          out->v.begin() + static_cast<long>(static_cast<size_t>(nRow + i) * out->w * 3));
            }
            return YX_OK;
        }
    };
    img = Img{};
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    const int status =
        Y_LoadFile(path.c_str(), &bmp, 24, order, LOAD_ALLOCATE | LOAD_STORE, Collect::Row, &img, nullptr, nullptr);
    if (status == YX_OK) Y_FreeBitmap(&bmp);
    return status;
}

inline int LoadImg(const std::string &path, Img &img, int bits = 24, int page = 0, int order = ORDER_RGB) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    _LOADFILEOPTION opt;
    Y_GetDefaultLoadFileOption(&opt);
    opt.PageNumber = page;
    int status = Y_LoadBitmap(path.c_str(), &bmp, bits, order, &opt, nullptr);
    if (status != YX_OK) return status;
    img.w = bmp.nWidth;
    img.h = bmp.nHeight;
    img.channels = 3;
    img.maxval = bits == 48 ? 65535 : 255;
    img.v.assign(static_cast<size_t>(img.w) * img.h * 3, 0);
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < img.h; ++y) {
        const int stored = bmp.nViewPerspective == BOTTOM_LEFT ? img.h - 1 - y : y;
        Y_GetBitmapRow(&bmp, row.data(), stored, static_cast<uint32_t>(row.size()));
        for (int x = 0; x < img.w * 3; ++x)
            img.v[static_cast<size_t>(y) * img.w * 3 + x] =
                bits == 48 ? (row[2 * x] | row[2 * x + 1] << 8) : row[x];
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return YX_OK;
}

// Gray oracle images compare channel by channel against RGB.
inline ::testing::AssertionResult SameImage(const Img &a, const Img &b) {
    if (a.w != b.w || a.h != b.h) return ::testing::AssertionFailure() << "size " << a.w << "x" << a.h << " vs " << b.w << "x" << b.h;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            for (int c = 0; c < 3; ++c) {
                const uint32_t va = a.v[(static_cast<size_t>(y) * a.w + x) * a.channels + (a.channels == 3 ? c : 0)];
                const uint32_t vb = b.v[(static_cast<size_t>(y) * b.w + x) * b.channels + (b.channels == 3 ? c : 0)];
                if (va != vb)
                    return ::testing::AssertionFailure()
                           << "pixel " << x << "," << y << " channel " << c << ": " << va << " vs " << vb;
            }
    return ::testing::AssertionSuccess();
}

// A 24-bit bitmap with a colour pattern.
inline void MakeBitmap(struct_YORL_Bitmap &bmp, int w, int h, int vp = TOP_LEFT) {
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_CreateBitmap(&bmp, ALLOC_MAPPED, w, h, 24, ORDER_RGB, nullptr, vp, nullptr, 0), YX_OK);
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            row[3 * x] = static_cast<uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
            row[3 * x + 1] = static_cast<uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
            row[3 * x + 2] = static_cast<uint8_t>((x ^ y) * 37);
        }
        Y_PutBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    Y_ReleaseBitmap(&bmp);
}

// Loads page n of a bi-level file and writes it beside it as a plain PBM
// (as netpbm writes them), for comparing with cmp; answers its name.
inline std::string PageAsPbm(const std::string &file, int page = 1) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    _LOADFILEOPTION opt{};
    opt.uStructSize = sizeof opt;
    opt.PageNumber = page;
    EXPECT_EQ(Y_LoadBitmap(file.c_str(), &bmp, 1, ORDER_BGR, &opt, nullptr), YX_OK);
    const std::string out = file + ".p" + std::to_string(page) + ".pbm";
    EXPECT_EQ(Y_SaveBitmap(out.c_str(), &bmp, FILE_PBM_BINARY, 1, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    Sh("pamtopnm " + out + " > " + out + ".n && mv " + out + ".n " + out);
    return out;
}

} // namespace flttest
