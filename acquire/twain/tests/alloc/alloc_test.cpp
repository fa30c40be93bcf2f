// TWAIN acquisition's main call families, through the stand-in source
// manager and SANE's test device, with the n-th allocation made to fail in
// turn: every call answers a status, no exception leaves it, and the same
// scan works as before afterwards.
#include <yx/yxkernel.h>
#include <yx/yxtwain.h>

#include "alloc_picture.h"
#include "fail_alloc.h"
#include "twain_script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

TEST(TwainUnderAllocationFailure, EveryFamilyAnswersAStatus) {
    // the source manager found in a Windows folder, SANE with its test device
    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string out = std::string(self).substr(0, std::string(self).rfind('/'));
    const std::string home = std::getenv("HOME"), win = home + "/windows", sane = home + "/sane";
    mkdir(win.c_str(), 0700);
    mkdir(sane.c_str(), 0700);
    symlink((out + "/TWAIN_32.DLL").c_str(), (win + "/TWAIN_32.DLL").c_str());
    std::ofstream(sane + "/dll.conf") << "test\n";
    setenv("YX_WINDOWS_DIR", win.c_str(), 1);
    setenv("SANE_CONFIG_DIR", sane.c_str(), 1);
    // a small colour page of the SANE test device
    auto source = [] {
        Y_TwainCloseSession(nullptr);
        YxTwainScriptReset();
        YxTwainSaneOption(nullptr, nullptr);
        YxTwainSetInstalled(3);
        Y_TwainSetProps(nullptr, nullptr, 0);
        tagTWAINPROPERTIES p;
        Y_TwainGetProps(&p);
        // SANE's test device cancels its reader thread asynchronously: cancelled
        // inside the address sanitizer's allocator, it leaves that allocator's lock
        // held and the next scan hangs, so sanitized runs take the scripted source
#if defined(__SANITIZE_ADDRESS__)
        std::strcpy(p.szSourceName, "Test Source");
#else
        std::strcpy(p.szSourceName, "SANE test");
#endif
        p.nPixelType = 2;
        p.nBits = 8;
        p.nRes = 20;
        Y_TwainSetProps(nullptr, &p, TWAIN_QUICK_UPDATE);
    };
    auto scan = [](UINT flags) {
        return [flags] {
            yx::test::Empty page;
            const int st = Y_TwainAcquireExt(nullptr, &page.b, flags, nullptr, nullptr);
            Y_TwainCloseSession(nullptr);
            return st;
        };
    };
    // the session's own failure codes may come back
    auto failed = [](long st) { return st < 0; };
    yx::test::RunUnderFailures({
        {"memory transfer", scan(0), failed, source},
        {"native transfer", scan(TWAIN_NATIVEXFER), failed, source},
    });
    Y_TwainCloseSession(nullptr);
}

} // namespace
