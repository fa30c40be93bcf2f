// What the command-line tests of the examples share: running a shell
// command for its output and exit status, reading a file whole, and the
// '|'-separated pieces a case expects in an output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <yxplat_files.h>

namespace cltest {

inline std::string Sh(const std::string &cmd, int *rc = nullptr) {
    std::string out;
    FILE *f = popen(cmd.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const int st = pclose(f);
    if (rc) *rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

inline std::string ReadText(const std::string &path) {
    return yxtest::ReadWhole(path);
}

inline std::vector<std::string> Pieces(const char *s) {
    std::vector<std::string> v;
    std::string all = s;
    for (size_t start = 0;;) {
        const size_t bar = all.find('|', start);
        v.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return v;
}

} // namespace cltest
