// Ghostscript as the painting oracle: a PostScript page rendered aliased at
// 72 dpi, one point per pixel.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace vt {

// The page `body` (after `prolog`) rendered into w x h pixels 0x00RRGGBB.
inline std::vector<uint32_t> RunGhostscript(const std::string &body, int w, int h, const char *prolog = "") {
    // A writable array, because mkdtemp replaces the six X characters in place. Each call gets its
    // own directory, so parallel runs don't collide.
    char dir[] = "/tmp/yx_vec_gs_XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    const std::string ps = std::string(dir) + "/d.ps", ppm = std::string(dir) + "/d.ppm";
    if (FILE *f = std::fopen(ps.c_str(), "w")) {
        std::fprintf(f, "%%!PS\n<< /PageSize [%d %d] >> setpagedevice\n%s%s showpage\n", w, h, prolog, body.c_str());
        std::fclose(f);
    }
    // One alpha bit turns antialiasing off, so pixels hold the exact colours set in the page and
    // can be compared for equality.
    const std::string cmd = "gs -q -dNOPAUSE -dBATCH -dSAFER -dGraphicsAlphaBits=1 -dTextAlphaBits=1 -r72 -g" +
                            std::to_string(w) + "x" + std::to_string(h) + " -sDEVICE=ppmraw -sOutputFile=" + ppm + " " +
                            ps + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "ghostscript is needed";
    // Starts white, so if no output file can be opened the caller gets a blank page of the right
    // size.
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xFFFFFF);
    if (FILE *g = std::fopen(ppm.c_str(), "rb")) {
        // header fields, with ghostscript's comment lines between them
        auto field = [&]() {
            int c = std::fgetc(g);
            while (c == '#' || std::isspace(c)) {
                if (c == '#')
                    while (c != '\n' && c != EOF) c = std::fgetc(g);
                c = std::fgetc(g);
            }
            // The character after the digits is consumed too. After the last field that is the
            // single whitespace before the binary data, so the first fgetc in the pixel loop reads
            // a red byte.
            int v = 0;
            while (std::isdigit(c)) v = v * 10 + (c - '0'), c = std::fgetc(g);
            return v;
        };
        EXPECT_EQ(std::fgetc(g), 'P');
        EXPECT_EQ(std::fgetc(g), '6');
        const int pw = field(), ph = field(), m = field();
        EXPECT_TRUE(pw == w && ph == h && m == 255);
        for (auto &p : px) {
            const int r = std::fgetc(g), gg = std::fgetc(g), b = std::fgetc(g);
            p = static_cast<uint32_t>(r << 16 | gg << 8 | b);
        }
        std::fclose(g);
    }
    std::remove(ps.c_str());
    std::remove(ppm.c_str());
    // rmdir removes only an empty directory, so both files go first.
    rmdir(dir);
    return px;
}

} // namespace vt
