// What the tests that scan through the stand-in TWAIN source manager share:
// the manager placed in a scratch Windows folder with libsane's test device
// as the only backend, and a bitmap compared with scanimage's samples.
#pragma once

#include <gtest/gtest.h>

#include <yx/yxkernel.h>

#include "pnm_oracle.h"
#include "scan_pnm.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace twain_standin {

// The folder of the running test program, where the build puts TWAIN_32.DLL.
inline std::string OutDir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return p.substr(0, p.rfind('/'));
}

// root/windows holds the manager, root/sane the backend list; the library
// and libsane find them through the environment.
inline void InstallManager(const std::string &root) {
    const std::string win = root + "/windows";
    const std::string sane = root + "/sane";
    ASSERT_EQ(mkdir(win.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(sane.c_str(), 0700), 0);
    ASSERT_EQ(symlink((OutDir() + "/TWAIN_32.DLL").c_str(), (win + "/TWAIN_32.DLL").c_str()), 0);
    std::ofstream(sane + "/dll.conf") << "test\n";
    setenv("YX_WINDOWS_DIR", win.c_str(), 1);
    setenv("SANE_CONFIG_DIR", sane.c_str(), 1);
}

// The manager in a scratch folder of its own, for a test suite's life
// (made in SetUpTestSuite, deleted in TearDownTestSuite).
struct ScratchManager {
    pnm_oracle::ScratchDir dir;
    ScratchManager() { InstallManager(dir.path); }
};

// Compares the bitmap's rows with scanimage's samples: 1-bit rows as they
// are (black is 1 in both, white at palette index 0), 16-bit samples in the
// bitmap's little-endian order, colour in the bitmap's blue-green-red order.
inline void ExpectSame(struct_YORL_Bitmap &bm, const scan_pnm::Pnm &p, const std::string &what) {
    ASSERT_EQ(bm.nWidth, p.width) << what;
    ASSERT_EQ(bm.nHeight, p.height) << what;
    const int channels = p.kind == '6' ? 3 : 1;
    const int sb = p.maxval > 255 ? 2 : 1;
    const size_t pnmRow = p.kind == '4' ? size_t(p.width + 7) / 8 : size_t(p.width) * channels * sb;
    ASSERT_GE(p.bytes.size(), pnmRow * p.height) << what;
    std::vector<uint8_t> row(static_cast<size_t>(bm.nBytesPerLine));
    const bool bottomUp = bm.nViewPerspective == BOTTOM_LEFT;
    Y_AccessBitmap(&bm);
    struct Release {
        struct_YORL_Bitmap *b;
        ~Release() { Y_ReleaseBitmap(b); }
    } release{&bm};
    int bad = 0;
    for (int y = 0; y < p.height && bad < 3; ++y) {
        ASSERT_GT(Y_GetBitmapRow(&bm, row.data(), bottomUp ? p.height - 1 - y : y, pnmRow), 0);
        const uint8_t *s = p.bytes.data() + size_t(y) * pnmRow;
        for (int x = 0; x < p.width && bad < 3; ++x) {
            for (int c = 0; c < channels; ++c) {
                uint32_t want, got;
                if (p.kind == '4') {
                    want = (s[x / 8] >> (7 - x % 8)) & 1;
                    got = (row[size_t(x / 8)] >> (7 - x % 8)) & 1;
                } else {
                    const size_t at = (size_t(x) * channels + size_t(c)) * sb;
                    want = sb == 2 ? (uint32_t(s[at]) << 8 | s[at + 1]) : s[at];
                    const size_t bt = (size_t(x) * channels + size_t(channels - 1 - c)) * sb;
                    got = sb == 2 ? (uint32_t(row[bt + 1]) << 8 | row[bt]) : row[bt];
                }
                if (want != got) {
                    ADD_FAILURE() << what << ": sample " << c << " at " << x << "," << y << " is " << got
                                  << ", scanimage " << want;
                    ++bad;
                }
            }
        }
    }
}

} // namespace twain_standin
