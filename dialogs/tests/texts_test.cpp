// The text table, the dialog font and the library's ordinals.
#include "dialogs_internal.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace texts_test {

namespace {

// Asks for the length first and then reads into a buffer of len + 1 bytes filled with 0x7F, so the
// zero found at s[len] must have been written by the library. The odd start value of len would
// show a call that answers YX_OK without storing a length.
std::string Get(uint32_t i) {
    uint32_t len = 12345;
    EXPECT_EQ(Y_DlgGetStringLen(i, &len), YX_OK);
    std::string s(len + 1, '\x7f');
    EXPECT_EQ(Y_DlgGetString(i, s.data()), YX_OK);
    EXPECT_EQ(s[len], '\0') << i;
    s.resize(len);
    return s;
}

// Puts a slot back to its built-in text when a test is done with it.
struct SlotGuard {
    // Saves the text at construction and writes it back at scope end, also when an ASSERT leaves
    // the test early. Create it before the first set, since it restores whatever the slot held at
    // that moment.
    uint32_t index;
    std::string saved;
    explicit SlotGuard(uint32_t i) : index(i), saved(Get(i)) {}
    ~SlotGuard() { Y_DlgSetString(index, saved.c_str()); }
};

TEST(DialogTexts, BuiltInTextsAcrossGroups) {
    struct Case {
        uint32_t index;
        const char *text;
    };
    // The four-way names count in base 4 from the start of their block. 1976 + 27 has the digits
    // 0, 1, 2, 3 and so uses each corner once; 1149 is 894 + 255, digits 3, 3, 3, 3, the last name
    // of its block.
    const Case cases[] = {
        {0, "OK"}, {1, "Cancel"}, {2, "&Help"}, {3, "1-bit"}, {14, "32-bit"}, {2947, "pdf"},
        {44, "North"}, {51, "North-West"}, {64, "Master"}, {67, "Blue"}, {111, "Emboss"},
        {112, "&Direction"}, {113, "D&epth"}, {114, "Intensity Detect"}, {115, "&Low"}, {116, "&High"},
        {117, "Add Noise"}, {118, "&Level"}, {119, "&Channel"}, {120, "Gamma Correct"}, {121, "&Value"},
        {894, "4way Left Left Left Left"}, {1149, "4way Btm Btm Btm Btm"},
        {1150, "4way L-Top L-Top L-Top L-Top"}, {1976 + 27, "4way L-Top L-Btm R-Top R-Btm"},
        {68, "Process Image"}, {91, "Rotate"}, {94, "&Horizontal"}, {98, "Gradient Filter"},
        {106, "Keep &Aspect"}, {2877, "&None"}, {2878, "&Resample"}, {2879, "Bi&cubic"},
        {152, "Sample &Text:"}, {173, "&Resolution:"}, {182, "Select"}, {240, "Error Deleting Page!"},
        {349, "Look &in:"}, {365, "File &name:"}, {736, "Bac&kStyle:"}, {755, "&Y:"},
    };
    for (const Case &c : cases) EXPECT_EQ(Get(c.index), c.text) << c.index;
}

// Every text of the data file reads back byte for byte (escapes, the
// degree sign as 0xB0, quotes and question marks through the generator).
TEST(DialogTexts, DataFileReadsBackExactly) {
    std::ifstream in(std::string(YX_SOURCE_DIR) + "/dialogs/texts.txt", std::ios::binary);
    ASSERT_TRUE(in);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const uint32_t i = static_cast<uint32_t>(std::stoul(line.substr(0, tab)));
        // The line is split at its first tab, so a later tab would belong to the text.
        EXPECT_EQ(Get(i), line.substr(tab + 1)) << i;
        ++n;
    }
    // Without a minimum count, a file with no entries would pass with nothing compared.
    EXPECT_GT(n, 500);
}

TEST(DialogTexts, FourWayNamesMatchAnIndependentRendering) {
    // In itertools.product the last word changes fastest, so k = 1 is Left Left Left Right in the
    // first block.
    const char *script =
        "import itertools\n"
        "s=('Left','Right','Top','Btm'); c=('L-Top','L-Btm','R-Top','R-Btm')\n"
        "for base,w in ((894,s),(1150,c),(1450,s),(1720,s),(1976,c),(2240,s),(2500,s)):\n"
        "  for k,t in enumerate(itertools.product(w,repeat=4)): print(base+k, '4way '+' '.join(t))\n";
    const std::string path = ::testing::TempDir() + "dlg_fourway.py";
    {
        // The stream lives in its own block, so the script is flushed and closed before python3
        // opens it.
        std::ofstream f(path);
        f << script;
    }
    FILE *p = popen(("python3 " + path).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[256];
    int n = 0;
    while (std::fgets(buf, sizeof buf, p)) {
        std::string l(buf);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        // Only the first space separates index and text, because the names contain spaces
        // themselves.
        const size_t sp = l.find(' ');
        EXPECT_EQ(Get(static_cast<uint32_t>(std::stoul(l.substr(0, sp)))), l.substr(sp + 1));
        ++n;
    }
    EXPECT_EQ(pclose(p), 0);
    std::remove(path.c_str());
    // Seven blocks of 4 x 4 x 4 x 4 = 256 names make 1792.
    EXPECT_EQ(n, 1792);
}

TEST(DialogTexts, BadArgumentsAnswerMinus13) {
    uint32_t len = 7;
    char buf[8] = "x";
    // 2947 is the last valid index and 2948 the first refused one. A refused call must also leave
    // len at 7.
    EXPECT_EQ(Y_DlgGetStringLen(2948, &len), YX_ERR_PARAMETER);
    EXPECT_EQ(len, 7u);
    EXPECT_EQ(Y_DlgGetStringLen(0, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgGetString(2948, buf), YX_ERR_PARAMETER);
    // As a signed number this index would be -1 and pass a plain upper-bound check.
    EXPECT_EQ(Y_DlgGetString(0xFFFFFFFFu, buf), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgGetString(0, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgSetString(2948, "x"), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgSetString(0, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Get(0), "OK"); // a refused set leaves the slot alone
}

TEST(DialogTexts, SetEmptyAndReplace) {
    SlotGuard g5(5), g0(0), g2947(2947);
    EXPECT_EQ(Y_DlgSetString(5, ""), YX_OK);
    EXPECT_EQ(Get(5), "");
    // EXPECT_STREQ tells a null pointer from an empty string, so an emptied slot must still give a
    // real string.
    EXPECT_STREQ(yxdlg::Text(5), "");
    EXPECT_EQ(Y_DlgSetString(0, "Accept"), YX_OK);
    EXPECT_EQ(Get(0), "Accept");
    EXPECT_STREQ(yxdlg::Text(0), "Accept");
    // Far longer than the built-in "pdf", so the slot must not be bound to the size of its first
    // text.
    const std::string longer(5000, 'w');
    EXPECT_EQ(Y_DlgSetString(2947, longer.c_str()), YX_OK);
    EXPECT_EQ(Get(2947), longer);
    // the library keeps its own copy
    char mine[] = "Mine";
    EXPECT_EQ(Y_DlgSetString(2947, mine), YX_OK);
    mine[0] = 'X';
    EXPECT_EQ(Get(2947), "Mine");
}

TEST(DialogFont, CallerFontAndDefault) {
    EXPECT_EQ(yxdlg::AttachCount(), 1);
    HFONT def = yxdlg::DialogFont();
    ASSERT_NE(def, nullptr);
    LOGFONTA lf{};
    ASSERT_GT(GetObjectA(reinterpret_cast<HGDIOBJ>(def), sizeof lf, &lf), 0);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // A negative height asks for the character height without internal leading. For 8 points at 96
    // dpi, MulDiv rounds 768 / 72 to 11, giving -11.
    EXPECT_EQ(lf.lfHeight, -MulDiv(8, dpi, 72));
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    EXPECT_EQ(lf.lfItalic, 0);

    LOGFONTA mine{};
    mine.lfHeight = -20;
    std::snprintf(mine.lfFaceName, sizeof mine.lfFaceName, "Sans");
    HFONT f = CreateFontIndirectA(&mine);
    // The setter returns the caller's previous font, or null while the default was in use; passing
    // null goes back to the same default handle.
    EXPECT_EQ(Y_DlgSetFont(f), nullptr);
    EXPECT_EQ(yxdlg::DialogFont(), f);
    EXPECT_EQ(Y_DlgSetFont(nullptr), f);
    EXPECT_EQ(yxdlg::DialogFont(), def);
    EXPECT_EQ(Y_DlgSetFont(nullptr), nullptr);
    // The caller still owns the font and deletes it only after the dialogs have stopped using it.
    DeleteObject(reinterpret_cast<HGDIOBJ>(f));
}

TEST(DialogLibrary, OrdinalTableNamesExports) {
    std::ifstream in(std::string(YX_SOURCE_DIR) + "/dialogs/ordinals.txt");
    ASSERT_TRUE(in);
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&Y_DlgGetString), &info), 0);
    // RTLD_NOLOAD yields a handle to the copy already in the process; the dlclose below gives back
    // just that reference.
    void *lib = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ss(line);
        int ord = 0;
        std::string name;
        ss >> ord >> name;
        EXPECT_TRUE(ord >= 100 && ord <= 123) << line;
        EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
        ++n;
    }
    dlclose(lib);
    EXPECT_GE(n, 4);
}

} // namespace

} // namespace texts_test
