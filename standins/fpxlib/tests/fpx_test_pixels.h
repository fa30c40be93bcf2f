// Shared by the FlashPix tests: pictures to write and the outside tools that
// read them back, run under a scratch home.
#pragma once

#include "fpx_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fpxtest {

// A w x h picture of ch channels with value(x, y, c).
template <class F> yx::fpx::Pixels Fill(uint32_t w, uint32_t h, int ch, F value) {
    yx::fpx::Pixels p{w, h, ch, {}};
    p.data.resize(size_t{w} * h * static_cast<size_t>(ch));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < ch; ++c)
                p.data[(size_t{y} * w + x) * static_cast<size_t>(ch) + static_cast<size_t>(c)] =
                    static_cast<uint8_t>(value(x, y, c));
    return p;
}

// Smooth pixels, for lossy tiles.
inline yx::fpx::Pixels Smooth(uint32_t w, uint32_t h, int ch) {
    return Fill(w, h, ch, [](uint32_t x, uint32_t y, int c) {
        return 128 + 100 * std::sin(x / 23.0 + c) * std::cos(y / 31.0 - c);
    });
}

// Runs a tool with a scratch HOME, XDG folders and TMPDIR; its output.
inline std::string RunTool(const std::string &command) {
    const char *base = std::getenv("TMPDIR");
    std::string scratch = std::string(base ? base : "/tmp") + "/yx_fpx_home_XXXXXX";
    if (!mkdtemp(scratch.data())) return {};
    std::string out;
    const std::string env = "env HOME=" + scratch + " XDG_CONFIG_HOME=" + scratch + " XDG_CACHE_HOME=" + scratch +
                            " XDG_DATA_HOME=" + scratch + " TMPDIR=" + scratch + " ";
    if (FILE *p = popen((env + command).c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        EXPECT_EQ(pclose(p), 0) << command;
    }
    EXPECT_EQ(std::system(("rm -rf '" + scratch + "'").c_str()), 0);
    return out;
}

} // namespace fpxtest
