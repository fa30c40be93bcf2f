// What the plug-in's tests share: the module loaded through the host
// harness, a scratch folder for the outside tools (their HOME, XDG_* and
// TMPDIR too), a test picture and pixel comparisons.
#ifndef YX_BROWSERPLUGIN_TEST_FIXTURE_H
#define YX_BROWSERPLUGIN_TEST_FIXTURE_H

#include <gtest/gtest.h>

#include <yx/yxdisplay.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "pnm_oracle.h"
#include "yxnphost.h"

namespace npfix {

using Attrs = std::vector<std::pair<std::string, std::string>>;

// A picture with smooth ramps and hard edges, 8 bits a sample.
inline void MakePicture(const std::string &path, int w, int h) {
    pnm_oracle::Image im;
    im.width = w;
    im.height = h;
    im.channels = 3;
    im.maxval = 255;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            im.samples.push_back((uint32_t)(x * 255 / (w - 1)));
            im.samples.push_back((uint32_t)(y * 255 / (h - 1)));
            im.samples.push_back(((x / 7 + y / 5) & 1) ? 230u : 20u);
        }
    pnm_oracle::WritePnm(path, im);
}

inline std::vector<uint8_t> Rgb(const pnm_oracle::Image &im) {
    std::vector<uint8_t> v;
    for (uint32_t s : im.samples) {
        if (im.channels == 1)
            v.insert(v.end(), {(uint8_t)s, (uint8_t)s, (uint8_t)s});
        else
            v.push_back((uint8_t)s);
    }
    return v;
}

inline int MaxDiff(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    if (a.size() != b.size() || a.empty())
        return 1000;
    int m = 0;
    for (size_t i = 0; i < a.size(); ++i)
        m = std::max(m, std::abs(a[i] - b[i]));
    return m;
}

// The top-left w x h of an image `stride` pixels wide.
inline std::vector<uint8_t> Crop(const std::vector<uint8_t> &rgb, int stride, int x, int y, int w, int h) {
    std::vector<uint8_t> out;
    for (int r = y; r < y + h; ++r)
        out.insert(out.end(), rgb.begin() + ((size_t)r * stride + x) * 3, rgb.begin() + ((size_t)r * stride + x + w) * 3);
    return out;
}

// A bitmap painted with Y_PaintDC into a 24-bit memory DC of w x h.
inline std::vector<uint8_t> PaintToMemory(struct_YORL_Bitmap *b, int w, int h) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void *bits = nullptr;
    HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)bm);
    RECT rc{0, 0, b->nWidth, b->nHeight};
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    if (Y_PaintDC(dc, b, nullptr, nullptr, &rc, nullptr, SRCCOPY) != 1 || !YxTestReadDc(dc, 0, 0, w, h, rgb.data()))
        rgb.clear();
    SelectObject(dc, old);
    DeleteObject((HGDIOBJ)bm);
    DeleteDC(dc);
    return rgb;
}

class Plugin : public ::testing::Test {
  protected:
    void SetUp() override {
        YxTestSetScreen(24, 0, 0, nullptr, 0);
        YxTestSetClockStep(50); // the effects wait on the virtual clock
        ASSERT_EQ(m.Load(YX_NP_MODULE), 0);
    }
    void TearDown() override {
        YxTestSetScreen(24, 0, 0, nullptr, 0);
        YxTestSetClockStep(0);
        YxTestSetDialogScript(nullptr, nullptr);
        YxTestSetCommonDialogHook(nullptr, nullptr);
        YxTestUserLogClear();
    }
    // An outside tool run with the scratch folder as its home.
    std::string Env() const {
        return "env HOME='" + dir.path + "' XDG_CONFIG_HOME='" + dir.path + "' XDG_CACHE_HOME='" + dir.path +
               "' XDG_DATA_HOME='" + dir.path + "' TMPDIR='" + dir.path + "' ";
    }
    bool Run(const std::string &cmd) { return pnm_oracle::Run(Env() + "sh -c \"" + cmd + "\""); }
    std::string Capture(const std::string &cmd) { return pnm_oracle::Capture(Env() + "sh -c \"" + cmd + "\""); }
    // Converts with a tool into PPM and reads it back as RGB.
    std::vector<uint8_t> Oracle(const std::string &cmd) {
        std::string out = dir.File("oracle.ppm");
        if (!Run(cmd + " > '" + out + "'"))
            return {};
        return Rgb(pnm_oracle::ReadPnm(out));
    }
    // A picture of w x h saved by ImageMagick as `name` (its format from the
    // name), with its PPM beside it.
    std::string Fixture(const std::string &name, int w, int h, const std::string &options = "") {
        std::string src = dir.File(name + ".src.ppm"), f = dir.File(name);
        MakePicture(src, w, h);
        EXPECT_TRUE(Run("convert '" + src + "' " + options + " '" + f + "'"));
        return f;
    }
    // Streams the file into a new instance whose window is w x h; the window
    // read back.
    std::vector<uint8_t> Show(const std::string &file, const Attrs &attrs, int chunk, int w, int h,
                              const std::vector<int> &commands = {}) {
        yxnphost::Instance inst(&m, attrs, "Yorl/tif", w, h);
        EXPECT_TRUE(inst.bAlive);
        inst.Stream_(yxnphost::ReadFile(file), chunk, file.c_str());
        for (int id : commands)
            inst.Command(id);
        return inst.Read(w, h);
    }
    yxnphost::Module m;
    pnm_oracle::ScratchDir dir;
};

} // namespace npfix

#endif
