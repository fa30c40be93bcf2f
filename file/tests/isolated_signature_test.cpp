// Plug-ins of the probing order that declare a signature are loaded only
// for files whose first bytes can hold it: the real plug-ins with their
// signatures, in a private engine folder, and which of them a detection
// loaded. (The engine's own tests' stand-in plug-ins have no signature and
// are asked as always.)
#include "isolated_engine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// the plug-ins of the probing order with a signature, and PNM's hint
const char *kSigned[] = {"yxfimg.so", "yxfica.so", "yxfpnm.so", "yxfxpm.so", "yxfjbg.so",
                         "yxfpct.so", "yxfmac.so", "yxfwmf.so"};

yxtest::Engine &Eng() {
    static yxtest::Engine *e = [] {
        auto *engine = new yxtest::Engine();
        std::vector<fs::path> plugins;
        for (const char *m : kSigned) {
            plugins.push_back(fs::path(YX_OUT_DIR) / m);
            // and the signature the plug-in's build put beside it
            plugins.push_back((fs::path(YX_OUT_DIR) / m).replace_extension(".sig"));
        }
        engine->Open(plugins);
        return engine;
    }();
    return *e;
}

std::string Write(const std::string &name, const std::vector<uint8_t> &bytes) {
    const fs::path p = Eng().folder / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

std::vector<std::string> Loaded() {
    std::vector<std::string> v;
    for (const char *m : kSigned)
        if (Eng().IsLoaded(m)) v.push_back(m);
    return v;
}

TEST(Signatures, BytesNoPluginCanTakeLoadNone) {
    Eng().PreLoadFilters(0, 10, "");
    std::mt19937 rng(9);
    for (int k = 0; k < 4; ++k) {
        std::vector<uint8_t> b(100 + rng() % 2000);
        for (auto &v : b) v = static_cast<uint8_t>(rng());
        b[0] = 0xB7; // none of the signatures begins so
        b[2] = 0x11;
        b[44] = 0x33;
        struct_file_information fi;
        EXPECT_EQ(Eng().FileInfo(Write("r" + std::to_string(k) + ".bin", b).c_str(), &fi, 0, nullptr), -9);
        EXPECT_EQ(Loaded(), std::vector<std::string>{});
    }
}

TEST(Signatures, AShortPictureLoadsOnlyItsPlugin) {
    // 14 bytes: too short for the header hint, so the probing order is walked
    Eng().PreLoadFilters(0, 10, "");
    const std::string f = Write("one.ppm", {'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3});
    struct_file_information fi;
    ASSERT_EQ(Eng().FileInfo(f.c_str(), &fi, 0, nullptr), 1);
    EXPECT_EQ(fi.Format, FILE_PPM_BINARY);
    EXPECT_EQ(Loaded(), std::vector<std::string>{"yxfpnm.so"});
}

} // namespace
