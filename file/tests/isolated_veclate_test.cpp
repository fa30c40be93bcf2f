// The vector kernel is mapped only when a drawing is made: probing a file
// that no plug-in takes, or a G4 TIFF, loads the vector plug-ins and the
// TIFF plug-in but not the kernel beside them; a DXF's information and load
// bring it in and the drawing is drawn.
#include "isolated_engine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

yxtest::Engine &Eng() {
    static yxtest::Engine *e = [] {
        auto *engine = new yxtest::Engine();
        const fs::path out = YX_OUT_DIR;
        engine->Open({out / "yxfdxf.so", out / "yxfplt.so", out / "yxftif.so", out / "yxffax.so",
                      out / "libyxveckernel.so"});
        return engine;
    }();
    return *e;
}

// Whether a library of the engine's folder is mapped into the process.
bool Mapped(const std::string &name) {
    std::ifstream maps("/proc/self/maps");
    const std::string path = (Eng().folder / name).string();
    for (std::string line; std::getline(maps, line);)
        if (line.find(path) != std::string::npos) return true;
    return false;
}

std::string Write(const std::string &name, const std::string &bytes) {
    const fs::path p = Eng().folder / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

TEST(VectorKernelLate, ProbesMapNoKernelADrawingDoes) {
    Eng().PreLoadFilters(0, 20, "");
    struct_file_information fi;
    // bytes no plug-in takes, with and without text a plotter could read
    for (const std::string &bytes : {std::string("\xb7\x01\x11 nothing to see\n", 19), std::string(300, 'Q'),
                                     std::string("IN;SP1;\nno drawing here\n")}) {
        EXPECT_EQ(Eng().FileInfo(Write("unknown.bin", bytes).c_str(), &fi, 0, nullptr), -9) << bytes;
    }
    EXPECT_TRUE(Eng().IsLoaded("yxfdxf.so"));
    EXPECT_TRUE(Eng().IsLoaded("yxfplt.so"));
    EXPECT_FALSE(Mapped("libyxveckernel.so"));

    const fs::path g4 = fs::path(YX_SOURCE_DIR) / "filters/tiff/tif/tests/data/fuzz-tif/g4.tif";
    ASSERT_EQ(Eng().FileInfo(g4.c_str(), &fi, 0, nullptr), 1);
    EXPECT_EQ(fi.Format, FILE_CCITT_GROUP4);
    EXPECT_FALSE(Mapped("libyxveckernel.so"));

    const std::string dxf = Write("line.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n62\n1\n10\n0\n20\n0\n11\n"
                                              "100\n21\n100\n0\nENDSEC\n0\nEOF\n");
    ASSERT_EQ(Eng().FileInfo(dxf.c_str(), &fi, 0, nullptr), 1);
    EXPECT_EQ(fi.Format, FILE_DXF);
    EXPECT_TRUE(Mapped("libyxveckernel.so"));
    struct_YORL_Bitmap b{};
    ASSERT_EQ(Eng().LoadBitmap(dxf.c_str(), &b, 24, ORDER_BGR, nullptr, nullptr), 1);
    // a red diagonal on white
    std::string row(static_cast<size_t>(b.nBytesPerLine), '\0');
    int red = 0;
    for (int y = 0; y < b.nHeight; ++y) {
        Eng().GetBitmapRow(&b, reinterpret_cast<uint8_t *>(row.data()), y, static_cast<uint32_t>(row.size()));
        for (int x = 0; x < b.nWidth; ++x)
            if (row[3 * x + 2] == '\xff' && row[3 * x] == 0 && row[3 * x + 1] == 0) ++red;
    }
    EXPECT_GE(red, b.nHeight / 2);
    Eng().FreeBitmap(&b);
}

} // namespace
