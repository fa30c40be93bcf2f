// Binding of the C libraries into the function cells: every cell of a loaded
// toolkit library is bound to the export its name (or ordinal) gives, use
// counts, the hidden library, and the built library's own linkage.
#include <yx/yxclasslib.h>
#include <yx/yxfile.h>
#include <yxplat_testing.h>
#include "keep_mapped.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Cell {
    unsigned long bit;
    const char *cell;
    void *address; // of the cell variable
    const char *bound; // export it binds, "" when none
};

#define YX_CELL(bit, cell, fn) {bit, #cell, reinterpret_cast<void *>(&cell), fn},
const Cell kCells[] = {
#include "cells_list.inc"
};
#undef YX_CELL

void *CellValue(const Cell &c) {
    void *v;
    memcpy(&v, c.address, sizeof v);
    return v;
}

std::vector<const Cell *> CellsOf(unsigned long bit) {
    std::vector<const Cell *> out;
    for (const Cell &c : kCells)
        if (c.bit == bit) out.push_back(&c);
    return out;
}

int BoundCount(unsigned long bit) {
    int n = 0;
    for (const Cell *c : CellsOf(bit)) n += CellValue(*c) != nullptr;
    return n;
}

std::set<std::string> AllowedEmpty() {
    std::set<std::string> names;
    std::ifstream in(YX_TEST_DATA_DIR "/empty_cells.txt");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') names.insert(line);
    return names;
}

// The module as this program's loader already holds it, by its path beside
// the class library (a bare name need not match how it was loaded).
void *Mapped(const char *file) {
    std::string path = YX_CLASSLIB_FILE;
    path = path.substr(0, path.rfind('/') + 1) + file;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

// Every test leaves nothing loaded.
class Binding : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(YBase::GetLoadedLibraries(), 0UL); }
};

struct Library {
    unsigned long bit;
    const char *file;
    HINSTANCE *handle;
    int cells;
};
const Library kToolkit[] = {
    {YL_KERNEL, "libyxkernel.so", &YBase::m_hYxKrnDll, 93},
    {YL_DISPLAY, "libyxdisplay.so", &YBase::m_hYxDisDll, 75},
    {YL_FILE, "libyxfile.so", &YBase::m_hYxFilDll, 73},
    {YL_IMGPROC, "libyximgproc.so", &YBase::m_hYxImgDll, 44},
    {YL_EFFECTS, "libyxeffects.so", &YBase::m_hYxEfxDll, 11},
    {YL_DIALOGS, "libyxdialogs.so", &YBase::m_hYxDlgDll, 23},
    {YL_ISIS, "libyxisis.so", &YBase::m_hYxIsiDll, 11},
    {YL_TWAIN, "libyxtwain.so", &YBase::m_hYxTwnDll, 8},
    {YL_ANNOTATE, "libyxannotate.so", &YBase::m_hYxAnnDll, 190},
    {YL_VECKERNEL, "libyxveckernel.so", &YBase::m_hYVKrnDll, 114},
    {YL_VECDIALOGS, "libyxvecdialogs.so", &YBase::m_hYVDlgDll, 20},
    {YL_CONTAINER, "libyxcontainer.so", &YBase::m_hYxConDll, 29},
    {YL_TOOLBAR, "libyxtoolbar.so", &YBase::m_hYxTlbDll, 26},
};

TEST_F(Binding, EveryCellOfEachToolkitLibraryIsBoundToItsExport) {
    const std::set<std::string> allowed = AllowedEmpty();
    size_t total = 0;
    for (const Library &lib : kToolkit) {
        SCOPED_TRACE(lib.file);
        std::vector<const Cell *> cells = CellsOf(lib.bit);
        EXPECT_EQ(static_cast<int>(cells.size()), lib.cells);
        total += cells.size();
        EXPECT_EQ(BoundCount(lib.bit), 0);
        ASSERT_EQ(YBase::LoadLibraries(lib.bit), lib.bit);
        ASSERT_NE(*lib.handle, nullptr);
        // the cell holds what the library exports under the bound name
        void *dl = Mapped(lib.file);
        ASSERT_NE(dl, nullptr);
        for (const Cell *c : cells) {
            void *v = CellValue(*c);
            if (!v) {
                EXPECT_TRUE(allowed.count(c->cell)) << c->cell << " stays empty";
                continue;
            }
            EXPECT_FALSE(allowed.count(c->cell)) << c->cell << " is bound now: take it off the list";
            EXPECT_EQ(v, dlsym(dl, c->bound)) << c->cell;
        }
        dlclose(dl);
        YBase::UnloadLibraries(lib.bit);
        EXPECT_EQ(*lib.handle, nullptr);
        EXPECT_EQ(BoundCount(lib.bit), 0);
    }
    // the other eight are the companions
    EXPECT_EQ(sizeof kCells / sizeof kCells[0] - total, 220u);
}

TEST_F(Binding, TheDialogsCellKeepsItsOwnSpelling) {
    ASSERT_EQ(YBase::LoadLibraries(YL_DIALOGS), YL_DIALOGS);
    void *dl = Mapped("libyxdialogs.so");
    ASSERT_NE(dl, nullptr);
    EXPECT_EQ(reinterpret_cast<void *>(_pY_DlgGetStringlen), dlsym(dl, "Y_DlgGetStringLen"));
    EXPECT_NE(_pY_DlgGetStringlen, nullptr);
    dlclose(dl);
    YBase::UnloadLibraries(YL_DIALOGS);
}

// The screen-capture, media, net, thumbnail, image-list, barcode and
// automation stand-ins load and bind what they export; the other companions
// are not built and stay unloaded.
TEST_F(Binding, CompanionsBindWhatTheyExport) {
    struct Companion {
        unsigned long bit;
        const char *file;
        bool present;
    } const kCompanions[] = {
        {YL_SCREENCAPTURE, "yxscreencapture.so", true}, {YL_CAPTURE, "yxcapture.so", true},
        {YL_NET, "yxnet.so", true}, {YL_MEDIA, "yxmedia.so", true},
        {YL_THUMBNAIL, "yxthumbnail.so", true}, {YL_IMAGELIST, "yximagelist.so", true},
        {YL_BARCODE, "yxbarcode.so", true}, {YL_AUTOMATION, "yxautomation.so", true},
    };
    for (const Companion &c : kCompanions) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(YBase::LoadLibraries(c.bit), c.present ? c.bit : 0UL);
        if (c.present) {
            void *dl = Mapped(c.file);
            ASSERT_NE(dl, nullptr);
            int exported = 0;
            for (const Cell *cell : CellsOf(c.bit)) {
                void *sym = dlsym(dl, cell->bound);
                exported += sym != nullptr;
                EXPECT_EQ(CellValue(*cell), sym) << cell->cell;
            }
            EXPECT_GT(exported, 0);
            dlclose(dl);
        } else {
            EXPECT_EQ(BoundCount(c.bit), 0);
        }
        YBase::UnloadLibraries(c.bit);
    }
}

TEST_F(Binding, UseCounts) {
    EXPECT_EQ(YBase::GetLoadedLibraries(), 0UL);
    // twice, then released once: still loaded and bound
    EXPECT_EQ(YBase::LoadLibraries(YL_KERNEL), YL_KERNEL);
    EXPECT_EQ(YBase::LoadLibraries(YL_KERNEL), YL_KERNEL);
    YBase::UnloadLibraries(YL_KERNEL);
    EXPECT_EQ(YBase::GetLoadedLibraries(), YL_KERNEL);
    EXPECT_EQ(BoundCount(YL_KERNEL), 93);
    YBase::UnloadLibraries(YL_KERNEL);
    EXPECT_EQ(YBase::GetLoadedLibraries(), 0UL);
    EXPECT_EQ(BoundCount(YL_KERNEL), 0);
    EXPECT_EQ(_pY_AccessBitmap, nullptr);

    // kernel and vector kernel together
    EXPECT_EQ(YBase::LoadLibraries(YL_KERNEL | YL_VECKERNEL), 0x10001UL);
    YBase::UnloadLibraries(YL_KERNEL | YL_VECKERNEL);

    // a release of a library never loaded only lowers its count (-1): the
    // next load brings it to 0 and loads it, and only a count that comes
    // down to exactly 0 frees it again
    YBase::UnloadLibraries(YL_EFFECTS);
    EXPECT_EQ(YBase::LoadLibraries(YL_EFFECTS), YL_EFFECTS);
    YBase::UnloadLibraries(YL_EFFECTS);
    EXPECT_EQ(YBase::GetLoadedLibraries(), YL_EFFECTS);
    EXPECT_EQ(BoundCount(YL_EFFECTS), 11);
    YBase::LoadLibraries(YL_EFFECTS);
    YBase::LoadLibraries(YL_EFFECTS);
    YBase::UnloadLibraries(YL_EFFECTS);
    EXPECT_EQ(YBase::GetLoadedLibraries(), 0UL);
    EXPECT_EQ(BoundCount(YL_EFFECTS), 0);
}

TEST_F(Binding, AMissingLibraryIsTriedAgainOnTheNextLoad) {
    YxTestHideNextLibrary("libyxdisplay.so");
    EXPECT_EQ(YBase::LoadLibraries(YL_KERNEL | YL_DISPLAY), YL_KERNEL);
    EXPECT_EQ(YBase::m_hYxDisDll, nullptr);
    EXPECT_EQ(_pY_PaintDC, nullptr);
    // the failed load still counted one use of the display library
    EXPECT_EQ(YBase::LoadLibraries(YL_DISPLAY), YL_KERNEL | YL_DISPLAY);
    EXPECT_EQ(BoundCount(YL_DISPLAY), 75);
    YBase::UnloadLibraries(YL_DISPLAY);
    EXPECT_EQ(YBase::GetLoadedLibraries(), YL_KERNEL | YL_DISPLAY);
    YBase::UnloadLibraries(YL_KERNEL | YL_DISPLAY);
}

TEST_F(Binding, HandleMembersWithoutALoaderAreReportedWhenSet) {
    const struct {
        unsigned long bit;
        HINSTANCE *handle;
    } kMembers[] = {{0x80000UL, &YBase::m_hYDKrnDll}, {0x400000UL, &YBase::m_hYxPntDll},
                    {0x800000UL, &YBase::m_hYxEmlDll}, {0x2000000UL, &YBase::m_hYxPdgDll},
                    {0x4000000UL, &YBase::m_hYxWebDll}};
    for (const auto &m : kMembers) {
        *m.handle = reinterpret_cast<HINSTANCE>(0x1000);
        EXPECT_EQ(YBase::GetLoadedLibraries(), m.bit);
        // LoadLibraries has no loader for the bit and leaves the member alone
        EXPECT_EQ(YBase::LoadLibraries(m.bit), m.bit);
        *m.handle = nullptr;
    }
    EXPECT_EQ(YBase::LoadLibraries(0x8000UL), 0UL);
}

// An application calls the C libraries through the cells with their own
// types: a file made by ImageMagick loads through _pY_LoadBitmap and its rows
// read back through _pY_GetBitmapRow are ImageMagick's pixels.
TEST_F(Binding, CallsThroughTheCellsReachTheLibraries) {
    char dir[] = "/tmp/yxcellcallXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string bmp = std::string(dir) + "/in.bmp", rgb = std::string(dir) + "/in.rgb";
    int rc = 0;
    Shell("convert -size 13x7 gradient:red-blue -fill lime -draw 'point 3,2' -type TrueColor bmp3:'" + bmp +
              "' && convert '" + bmp + "' -depth 8 rgb:'" + rgb + "' 2>&1",
          &rc);
    ASSERT_EQ(rc, 0) << "ImageMagick's convert is needed";
    std::ifstream in(rgb, std::ios::binary);
    const std::vector<uint8_t> want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(want.size(), 13u * 7 * 3);

    ASSERT_EQ(YBase::LoadLibraries(YL_KERNEL | YL_FILE), YL_KERNEL | YL_FILE);
    struct_YORL_Bitmap b;
    memset(&b, 0, sizeof b);
    ASSERT_EQ(_pY_LoadBitmap(bmp.c_str(), &b, 0, ORDER_RGB, nullptr, nullptr), 1);
    EXPECT_EQ(b.nWidth, 13);
    EXPECT_EQ(b.nHeight, 7);
    // rows come as stored: a bottom-up record holds the picture's last row first
    std::vector<uint8_t> got, row(13 * 3);
    for (int y = 0; y < 7; ++y) {
        const int stored = b.nViewPerspective == BOTTOM_LEFT ? 6 - y : y;
        ASSERT_EQ(_pY_GetBitmapRow(&b, row.data(), stored, static_cast<uint32_t>(row.size())), 13 * 3) << y;
        got.insert(got.end(), row.begin(), row.end());
    }
    EXPECT_TRUE(got == want);
    EXPECT_EQ(_pY_FreeBitmap(&b), 1);
    YBase::UnloadLibraries(YL_KERNEL | YL_FILE);
    Shell("rm -rf '" + std::string(dir) + "'");
}

TEST(ClassLibraryFile, LinksOnlyThePlatformAndExportsTheCells) {
    int rc = 0;
    std::string dyn = Shell("readelf -d '" YX_CLASSLIB_FILE "'", &rc);
    ASSERT_EQ(rc, 0) << dyn;
    std::istringstream lines(dyn);
    std::string line;
    int needed = 0;
    while (std::getline(lines, line)) {
        if (line.find("(NEEDED)") == std::string::npos) continue;
        ++needed;
        if (line.find("libyx") != std::string::npos)
            EXPECT_NE(line.find("libyxplatform.so"), std::string::npos) << line;
    }
    EXPECT_GT(needed, 0);
    std::string syms = Shell("nm -D --defined-only '" YX_CLASSLIB_FILE "'", &rc);
    ASSERT_EQ(rc, 0);
    std::istringstream in(syms);
    std::set<std::string> cells;
    std::string addr, type, name;
    while (in >> addr >> type >> name)
        if (name.rfind("_pY_", 0) == 0) cells.insert(name);
    EXPECT_EQ(cells.size(), 937u);
    for (const Cell &c : kCells) EXPECT_TRUE(cells.count(c.cell)) << c.cell;
}

// The build refuses a cell whose companion ordinal disagrees with the
// companion's ordinals.txt, and one whose function sits under another ordinal.
TEST(CellGenerator, ChecksCompanionOrdinals) {
    char dir[] = "/tmp/yxcellsXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    std::ifstream in(YX_CELLS_TXT);
    std::stringstream cells;
    cells << in.rdbuf();
    const std::string original = cells.str();
    auto write = [&](const std::string &file, const std::string &text) {
        std::ofstream(d + "/" + file) << text;
    };
    write("ordinals.txt", "# yxmedia.so: ordinal -> export name.\n100 Y_MMLoad\n101 Y_MMFree\n");
    auto generate = [&](const std::string &cellsText) {
        write("cells.txt", cellsText);
        int rc = 0;
        Shell("/usr/bin/python3 '" YX_CELLS_GENERATOR "' '" + d + "/cells.txt' '" YX_INCLUDE_DIR "' '" + d +
                "/out' '" + d + "/ordinals.txt' 2>&1",
            &rc);
        return rc;
    };
    EXPECT_EQ(generate(original), 0);
    std::string wrong = original;
    size_t at = wrong.find("0x1000 Y_MMLoad 100");
    ASSERT_NE(at, std::string::npos);
    wrong.replace(at, 19, "0x1000 Y_MMLoad 102");
    EXPECT_NE(generate(wrong), 0);
    wrong = original;
    at = wrong.find("0x1000 Y_MMFree 101");
    ASSERT_NE(at, std::string::npos);
    wrong.replace(at, 19, "0x1000 Y_MMFree 100");
    EXPECT_NE(generate(wrong), 0);
    Shell("rm -rf '" + d + "'");
}

} // namespace
