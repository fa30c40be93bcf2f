// Library start and stop, and the ordinal table beside the library.
#include "ann_testkit.h"

#include <dlfcn.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

// own namespace: the tests of a program are compiled as one unit
namespace library_test {

namespace {

TEST(AnnLibrary, OrdinalTableNamesExports) {
    std::ifstream in(std::string(YX_SOURCE_DIR) + "/annotation/ordinals.txt");
    ASSERT_TRUE(in.good());
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&Y_AnnCreate), &info), 0);
    void *lib = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    std::set<int> ordinals;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream l(line);
        int ordinal = 0;
        std::string name;
        ASSERT_TRUE(l >> ordinal >> name) << line;
        EXPECT_TRUE(ordinals.insert(ordinal).second) << ordinal;
        EXPECT_GE(ordinal, 100);
        EXPECT_LE(ordinal, 299);
        EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
    }
    EXPECT_TRUE(ordinals.count(100) && ordinals.count(280) && ordinals.count(289));
    dlclose(lib);
}

TEST(AnnLibrary, StartsOnce) {
    // the library's own start-up already ran
    EXPECT_EQ(Y_AnnInitLibrary(nullptr), 0);
    Y_AnnTermLibrary();
    Y_AnnTermLibrary(); // the second stop does nothing
    EXPECT_EQ(Y_AnnInitLibrary(nullptr), 1);
    EXPECT_EQ(Y_AnnInitLibrary(nullptr), 0);
}

} // namespace

} // namespace library_test
