// Format detection on files written by outside tools. The engine's folder
// holds stand-in plug-ins that accept any file and report their own format
// number, so the number tells which plug-in detection chose; the real
// plug-ins then only have to confirm their format.
#include "isolated_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char *kModules[] = {"yxftif.so", "yxfbmp.so", "yxfpcx.so", "yxfsgi.so", "yxfxwd.so", "yxftga.so",
                          "yxfras.so", "yxfpsd.so", "yxfcmp.so", "yxfjbg.so", "yxfgif.so"};

yxtest::Engine &Eng() {
    static yxtest::Engine *e = [] {
        auto *engine = new yxtest::Engine();
        std::vector<fs::path> plugins;
        for (const char *m : kModules) plugins.push_back(fs::path(YXT_PLUGIN_DIR) / "detect" / m);
        engine->Open(plugins);
        return engine;
    }();
    return *e;
}

std::string InFolder(const std::string &name) { return (Eng().folder / name).string(); }

// A 16 x 16 colour image and a 1-bit one, the tools' input.
void WriteInputs() {
    static bool done = false;
    if (done) return;
    done = true;
    std::ofstream ppm(InFolder("in.ppm"), std::ios::binary);
    ppm << "P6\n16 16\n255\n";
    for (int i = 0; i < 16 * 16; ++i) {
        ppm.put(static_cast<char>(i));
        ppm.put(static_cast<char>(i * 3));
        ppm.put(static_cast<char>(255 - i));
    }
    std::ofstream pbm(InFolder("in.pbm"), std::ios::binary);
    pbm << "P4\n16 16\n";
    for (int i = 0; i < 32; ++i) pbm.put(static_cast<char>(i % 3 ? 0xA5 : 0x0F));
}

// Runs a shell command in the folder; the test fails when the tool is missing.
void RunTool(const std::string &command) {
    const std::string full = "cd '" + Eng().folder.string() + "' && " + command + " 2>/dev/null";
    ASSERT_EQ(std::system(full.c_str()), 0) << "tool failed or missing: " << command;
}

struct Case {
    const char *file;
    const char *command;
    int format;
};

const Case kCases[] = {
    {"a.bmp", "ppmtobmp in.ppm > a.bmp", FILE_BMP},
    {"a.ico", "ppmtowinicon in.ppm > a.ico", FILE_WIN_ICO},
    {"a.tif", "pnmtotiff in.ppm > a.tif", FILE_TIF},
    {"le.tif", "pnmtotiff in.ppm > t0.tif && tiffcp -L -c lzw t0.tif le.tif", FILE_TIF},
    {"be.tif", "pnmtotiff in.ppm > t1.tif && tiffcp -B t1.tif be.tif", FILE_TIF},
    {"a.pcx", "ppmtopcx in.ppm > a.pcx", FILE_PCX},
    {"a.dcx", "convert in.ppm a.dcx", FILE_PCX},
    {"a.sgi", "pnmtosgi in.ppm > a.sgi", FILE_SGI},
    {"a.xwd", "pnmtoxwd in.ppm > a.xwd", FILE_XWD},
    {"a.tga", "pamtotga in.ppm > a.tga", FILE_TGA},
    {"a.ras", "pnmtorast in.ppm > a.ras", FILE_RAS},
    {"a.psd", "convert in.ppm a.psd", FILE_PSD},
    {"a.jpg", "cjpeg in.ppm > a.jpg", FILE_JFIF},
    {"a.gif", "ppmtogif in.ppm > a.gif", FILE_GIF},
};

class Detect : public ::testing::Test {
protected:
    void SetUp() override {
        WriteInputs();
        Eng().PreLoadFilters(0, 10, "");
        Eng().IgnoreFilters("");
    }
};

TEST_F(Detect, SignaturesOfToolWrittenFilesChooseTheirPlugin) {
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.command);
        RunTool(c.command);
        struct_file_information fi;
        ASSERT_EQ(Eng().FileInfo(InFolder(c.file).c_str(), &fi, 0, nullptr), 1);
        EXPECT_EQ(fi.Format, c.format);
        EXPECT_EQ(fi.SizeDisk, static_cast<int32_t>(fs::file_size(InFolder(c.file))));
    }
}

TEST_F(Detect, JbigHasNoSignatureAndIsFoundByProbing) {
    RunTool("pbmtojbg in.pbm a.jbg");
    // the stand-in CMP plug-in accepts anything and comes first in the
    // probing order; the real one declines JBIG data
    Eng().IgnoreFilters("CMP");
    struct_file_information fi;
    ASSERT_EQ(Eng().FileInfo(InFolder("a.jbg").c_str(), &fi, 0, nullptr), 1);
    EXPECT_EQ(fi.Format, FILE_JBIG);
}

// A file no signature claims is first offered to the plug-in its header
// points to, so the ones ahead of it in the probing order are not loaded;
// other files still go through the order.
TEST_F(Detect, HeaderHintComesBeforeTheProbingOrder) {
    RunTool("pbmtojbg in.pbm b.jbg");
    struct_file_information fi;
    ASSERT_EQ(Eng().FileInfo(InFolder("b.jbg").c_str(), &fi, 0, nullptr), 1);
    EXPECT_EQ(fi.Format, FILE_JBIG);
    EXPECT_FALSE(Eng().IsLoaded("yxfcmp.so")) << "the stand-in CMP plug-in would have taken it";
    std::ofstream(InFolder("plain.txt")) << "no signature and no hint here\n";
    ASSERT_EQ(Eng().FileInfo(InFolder("plain.txt").c_str(), &fi, 0, nullptr), 1);
    EXPECT_EQ(fi.Format, FILE_JFIF) << "the first stand-in of the probing order";
}

TEST_F(Detect, EmptyAndShortFiles) {
    std::ofstream(InFolder("empty.bin")).close();
    struct_file_information fi;
    EXPECT_EQ(Eng().FileInfo(InFolder("empty.bin").c_str(), &fi, 0, nullptr), -9);
    // five bytes "GIF89": no signature (short read), so only the probing order is asked
    std::ofstream(InFolder("short.gif"), std::ios::binary) << "GIF89";
    Eng().IgnoreFilters("CMP,JBG");
    EXPECT_EQ(Eng().FileInfo(InFolder("short.gif").c_str(), &fi, 0, nullptr), -9);
    EXPECT_FALSE(Eng().IsLoaded("yxfgif.so"));
    EXPECT_EQ(Eng().FileInfo(InFolder("missing.bmp").c_str(), &fi, 0, nullptr), -10);
}

// A shell-link file whose link information names a local path.
std::vector<uint8_t> MakeLink(const std::string &target, bool unicodeName) {
    std::vector<uint8_t> d(0x4C, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 0x4C);
    const uint8_t clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    std::memcpy(d.data() + 4, clsid, 16);
    put32(0x14, 0x2 | 0x4 | (unicodeName ? 0x80 : 0)); // link info, name
    // link information: header of 28 bytes, then the base path
    const size_t start = d.size();
    const uint32_t size = static_cast<uint32_t>(28 + target.size() + 1 + 1);
    d.resize(start + size, 0);
    put32(start, size);
    put32(start + 4, 28);
    put32(start + 8, 1);                                    // volume id and local base path
    put32(start + 12, 0);                                   // no volume id here
    put32(start + 16, 28);                                  // local base path
    put32(start + 24, static_cast<uint32_t>(28 + target.size() + 1)); // empty suffix
    std::memcpy(d.data() + start + 28, target.c_str(), target.size());
    // the name string
    const std::string name = "picture";
    d.push_back(static_cast<uint8_t>(name.size()));
    d.push_back(0);
    for (char c : name) {
        d.push_back(static_cast<uint8_t>(c));
        if (unicodeName) d.push_back(0);
    }
    return d;
}

TEST_F(Detect, ShortcutIsFollowedToItsTarget) {
    RunTool("ppmtobmp in.ppm > target.bmp");
    const std::string target = InFolder("target.bmp");
    for (bool unicode : {false, true}) {
        auto link = MakeLink(target, unicode);
        std::ofstream(InFolder("pic.lnk"), std::ios::binary)
            .write(reinterpret_cast<const char *>(link.data()), static_cast<std::streamsize>(link.size()));
        struct_file_information fi;
        ASSERT_EQ(Eng().FileInfo(InFolder("pic.lnk").c_str(), &fi, 0, nullptr), 1);
        EXPECT_EQ(fi.Format, FILE_BMP);
        EXPECT_TRUE(fi.Flags & FILEINFO_SHORTCUT);
        EXPECT_EQ(fi.SizeDisk, static_cast<int32_t>(fs::file_size(InFolder("pic.lnk")))) << "size of the link as opened";
    }
}

TEST_F(Detect, BrokenOrLyingShortcutsAreRefused) {
    const std::string target = InFolder("nowhere.bmp");
    auto good = MakeLink(target, false);
    struct Broken {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Broken> cases;
    cases.push_back({"target missing", good});
    auto lying = MakeLink(InFolder("in.ppm"), false);
    lying[0x4C] = 0xFF; // link information larger than the file
    lying[0x4D] = 0xFF;
    cases.push_back({"oversized link information", lying});
    auto cut = MakeLink(InFolder("in.ppm"), false);
    cut.resize(0x4C + 10);
    cases.push_back({"truncated", cut});
    auto folder = MakeLink(Eng().folder.string(), false);
    cases.push_back({"target is a folder", folder});
    auto chain = MakeLink(InFolder("chain.lnk"), false); // a shortcut to itself
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(InFolder("bad.lnk"), std::ios::binary)
            .write(reinterpret_cast<const char *>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        struct_file_information fi;
        EXPECT_EQ(Eng().FileInfo(InFolder("bad.lnk").c_str(), &fi, 0, nullptr), -9);
    }
    std::ofstream(InFolder("chain.lnk"), std::ios::binary)
        .write(reinterpret_cast<const char *>(chain.data()), static_cast<std::streamsize>(chain.size()));
    struct_file_information fi;
    EXPECT_EQ(Eng().FileInfo(InFolder("chain.lnk").c_str(), &fi, 0, nullptr), -9) << "a shortcut to a shortcut";
}

} // namespace
