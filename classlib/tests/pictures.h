// What the class library's image tests share: a bitmap object that logs its
// change hooks, a scratch folder with ImageMagick's pictures and its RGB of
// them, and the pixels of an object as shown.
#ifndef YX_CLASSLIB_TESTS_PICTURES_H
#define YX_CLASSLIB_TESTS_PICTURES_H

#include <yx/yxclasslib.h>
#include "shell.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>
#include <yxplat_files.h>

inline std::vector<uint8_t> ReadBytes(const std::string &path) {
    return yxtest::ReadWhole<std::vector<uint8_t>>(path);
}

using ChangeLog = std::vector<std::tuple<UINT, UINT, int>>;

// Logs every change it is told of (0 start, 2 end with 1, 3 end with a
// failure); refuses with the answer when it is set.
class Logged : public YBitmapBase {
public:
    int StartChanging(UINT op, UINT cls) override {
        log.push_back({op, cls, 0});
        return refuse ? refuse : 1;
    }
    void EndChanging(UINT op, UINT cls, int status) override { log.push_back({op, cls, status == 1 ? 2 : 3}); }
    // A view that is the bitmap moved one column right.
    int PointToBitmap(int nView, int *pX, int *pY) override {
        if (!shift) return YBitmapBase::PointToBitmap(nView, pX, pY);
        ++*pX;
        return 1;
    }
    int ColorResBitmapCallBack(struct_YORL_Bitmap *, BYTE *, int nLines) override {
        batches += nLines;
        return stop;
    }
    ChangeLog log;
    int refuse = 0;
    bool shift = false;
    int stop = 1;
    int batches = 0;
};

class Pictures : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/yxclpicXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
    }
    void TearDown() override { Shell("rm -rf '" + m_dir + "'"); }
    // A file ImageMagick makes from the arguments, written as format:name.
    std::string Convert(const std::string &args, const std::string &name, const std::string &format = "") {
        const std::string file = m_dir + "/" + name;
        int rc = 0;
        const std::string out = Shell("convert " + args + " " + format + "'" + file + "' 2>&1", &rc);
        EXPECT_EQ(rc, 0) << out;
        return file;
    }
    // ImageMagick's top-down RGB of a file, after its operators.
    std::vector<uint8_t> Rgb(const std::string &file, const std::string &ops = "") {
        const std::string out = m_dir + "/oracle.rgb";
        int rc = 0;
        Shell("convert '" + file + "' " + ops + " -depth 8 rgb:'" + out + "' 2>&1", &rc);
        EXPECT_EQ(rc, 0);
        return ReadBytes(out);
    }
    // A bitmap object holding the file's image.
    void Load(const std::string &file, YBitmapBase &into) {
        struct_YORL_Bitmap loaded{};
        ASSERT_EQ(_pY_LoadBitmap(file.c_str(), &loaded, 0, ORDER_RGB, nullptr, nullptr), 1);
        ASSERT_EQ(into.SetHandle(&loaded, 1), 1);
    }
    std::string m_dir;
};

// The object's pixels as shown, top row first, as RGB.
inline std::vector<uint8_t> ShownRgb(YBitmapBase &b) {
    std::vector<uint8_t> out;
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x) {
            const unsigned long c = b.GetPixelColor(y, x);
            out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        }
    return out;
}

// Every stored byte of an image, after its size, depth and view.
inline std::vector<uint8_t> Stored(struct_YORL_Bitmap *h) {
    std::vector<uint8_t> out{uint8_t(h->nWidth), uint8_t(h->nHeight), uint8_t(h->nBitsPerPixel),
                             uint8_t(h->nViewPerspective)};
    std::vector<uint8_t> row(size_t(h->nBytesPerLine));
    _pY_AccessBitmap(h);
    for (int y = 0; y < h->nHeight; ++y) {
        EXPECT_GT(_pY_GetBitmapRow(h, row.data(), y, uint32_t(row.size())), 0);
        out.insert(out.end(), row.begin(), row.end());
    }
    _pY_ReleaseBitmap(h);
    return out;
}

// A 16-bit gray picture of 12-bit values from 100 to 300 (bits 0 to 11).
inline void MakeDeep(YBitmapBase &into) {
    const int w = 20, h = 10;
    YBitmapBase made(w, h, 16, ORDER_GRAY, nullptr, TOP_LEFT, 0, ALLOC_MAPPED, nullptr, 0);
    ASSERT_TRUE(made.IsAllocated());
    for (int y = 0; y < h; ++y) {
        std::vector<uint16_t> row(w);
        for (int x = 0; x < w; ++x) row[size_t(x)] = uint16_t(100 + ((y * w + x) * 200) / (w * h - 1));
        YBuffer bytes(row.data(), sizeof(uint16_t) * w);
        ASSERT_GT(made.PutRow(bytes, y), 0);
    }
    made.GetHandle()->nLowBit = 0;
    made.GetHandle()->nHighBit = 11;
    ASSERT_EQ(into.Copy(made), 1);
}

// The platform's live objects are as many at the end of the scope as at
// its start.
class LiveCheck {
public:
    LiveCheck() { YxTestLiveCounts(&m_before); }
    ~LiveCheck() {
        YxLiveCounts after{};
        YxTestLiveCounts(&after);
        EXPECT_EQ(after.nHandles, m_before.nHandles);
        EXPECT_EQ(after.nGlobalBlocks, m_before.nGlobalBlocks);
        EXPECT_EQ(after.nGdiObjects, m_before.nGdiObjects);
        EXPECT_EQ(after.nWindows, m_before.nWindows);
    }

private:
    YxLiveCounts m_before{};
};

// Bounds of the pixels of one colour in a window's client area (an empty
// box at INT32_MAX when there are none).
inline RECT ColourBounds(HWND h, BYTE r, BYTE g, BYTE b) {
    RECT c;
    GetClientRect(h, &c);
    std::vector<BYTE> px(size_t(c.right) * c.bottom * 3);
    EXPECT_TRUE(YxTestReadWindow(h, 0, 0, c.right, c.bottom, px.data()));
    RECT out{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = 0; y < c.bottom; ++y)
        for (int x = 0; x < c.right; ++x) {
            const BYTE *p = &px[(size_t(y) * c.right + x) * 3];
            if (p[0] == r && p[1] == g && p[2] == b) {
                out.left = std::min<LONG>(out.left, x), out.top = std::min<LONG>(out.top, y);
                out.right = std::max<LONG>(out.right, x + 1), out.bottom = std::max<LONG>(out.bottom, y + 1);
            }
        }
    return out;
}

#endif
