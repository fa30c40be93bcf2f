// Helpers for tests that check the kernel against netpbm and ImageMagick:
// a scratch folder, running a tool, writing and reading PNM files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pnm_oracle {

struct ScratchDir {
    std::string path;
    ScratchDir() {
        const char *base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/yxoracleXXXXXX";
        if (mkdtemp(tmpl.data())) path = tmpl;
        EXPECT_FALSE(path.empty()) << "no scratch folder";
    }
    ~ScratchDir() {
        // never the system's temp folder itself
        if (!path.empty()) (void)std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string File(const std::string &name) const { return path + "/" + name; }
};

// Runs a shell command; a missing tool or a failure fails the test.
inline bool Run(const std::string &cmd) {
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << cmd;
    return rc == 0;
}

inline std::string Capture(const std::string &cmd) {
    std::string out;
    FILE *f = popen(cmd.c_str(), "r");
    EXPECT_NE(f, nullptr) << cmd;
    if (!f)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    EXPECT_EQ(pclose(f), 0) << cmd;
    return out;
}

// A PNM image: width, height, channels (1 or 3), maxval, samples row by row.
struct Image {
    int width = 0, height = 0, channels = 0, maxval = 0;
    std::vector<uint32_t> samples;
};

inline void WritePnm(const std::string &file, const Image &im) {
    std::ofstream o(file, std::ios::binary);
    o << (im.channels == 3 ? "P6" : "P5") << "\n" << im.width << " " << im.height << "\n" << im.maxval << "\n";
    for (uint32_t s : im.samples) {
        if (im.maxval > 255)
            o.put(static_cast<char>(s >> 8));
        o.put(static_cast<char>(s & 0xFF));
    }
}

inline Image ReadPnm(const std::string &file) {
    Image im;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    in >> magic;
    auto next = [&in]() {
        int v = 0;
        in >> std::ws;
        while (in.peek() == '#') {
            std::string line;
            std::getline(in, line);
            in >> std::ws;
        }
        in >> v;
        return v;
    };
    im.width = next();
    im.height = next();
    im.maxval = next();
    in.get();
    im.channels = magic == "P6" ? 3 : 1;
    EXPECT_TRUE(magic == "P6" || magic == "P5") << file;
    const size_t n = size_t(im.width) * im.height * im.channels;
    im.samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t v = static_cast<uint8_t>(in.get());
        if (im.maxval > 255)
            v = v << 8 | static_cast<uint8_t>(in.get());
        im.samples[i] = v;
    }
    EXPECT_TRUE(in.good()) << file;
    return im;
}

} // namespace pnm_oracle
