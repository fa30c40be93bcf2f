// The toolkit's libraries stay mapped in a test program, as in an
// application that links them: several keep process-wide tables made at
// load for the life of the process (the file engine's filter table, for
// one) and do not free them when they are unloaded, which the leak checker
// would report once the class library lets go of them.
#ifndef YX_CLASSLIB_TESTS_KEEP_MAPPED_H
#define YX_CLASSLIB_TESTS_KEEP_MAPPED_H

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace keep_mapped {

class Environment : public ::testing::Environment {
    void SetUp() override {
        std::string dir = YX_CLASSLIB_FILE;
        dir = dir.substr(0, dir.rfind('/') + 1);
        for (const char *file : {"libyxkernel.so", "libyxdisplay.so", "libyxfile.so", "libyximgproc.so",
                                 "libyxeffects.so", "libyxdialogs.so", "libyxisis.so", "libyxtwain.so",
                                 "libyxannotate.so", "libyxveckernel.so", "libyxvecdialogs.so",
                                 "libyxcontainer.so", "libyxtoolbar.so"})
            ASSERT_NE(dlopen((dir + file).c_str(), RTLD_NOW | RTLD_LOCAL), nullptr) << file;
    }
};
inline const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace keep_mapped

#endif
