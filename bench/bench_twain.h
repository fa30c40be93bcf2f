// The stand-in TWAIN source manager for the scanning benchmarks: placed in a
// scratch Windows folder beside the program's own TWAIN_32.DLL, with
// libsane's test device as the only backend; and scanimage of the same page.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

struct BenchTwainManager {
    std::string root;
    BenchTwainManager() {
        char tmpl[] = "/tmp/yxtwainbenchXXXXXX";
        root = mkdtemp(tmpl) ? tmpl : "";
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string dir(exe, n > 0 ? static_cast<size_t>(n) : 0);
        dir = dir.substr(0, dir.rfind('/'));
        mkdir((root + "/windows").c_str(), 0700);
        mkdir((root + "/sane").c_str(), 0700);
        if (symlink((dir + "/TWAIN_32.DLL").c_str(), (root + "/windows/TWAIN_32.DLL").c_str()) != 0) root.clear();
        std::ofstream(root + "/sane/dll.conf") << "test\n";
        setenv("YX_WINDOWS_DIR", (root + "/windows").c_str(), 1);
        setenv("SANE_CONFIG_DIR", (root + "/sane").c_str(), 1);
    }
    ~BenchTwainManager() {
        if (!root.empty()) (void)std::system(("rm -rf '" + root + "'").c_str());
    }
};

// scanimage of a colour page of the test device at the resolution, to /dev/null: true on success.
inline bool BenchScanimage(int dpi) {
    const std::string cmd = "scanimage -d test --mode Color --depth 8 --resolution " + std::to_string(dpi) +
                            " --test-picture 'Color pattern' --format=pnm > /dev/null";
    return std::system(cmd.c_str()) == 0;
}
