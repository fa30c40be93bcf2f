// A shell command's output and exit status, for the outside tools the
// class library's tests compare with.
#ifndef YX_CLASSLIB_TESTS_SHELL_H
#define YX_CLASSLIB_TESTS_SHELL_H

#include <cstdio>
#include <string>

inline std::string Shell(const std::string &command, int *status = nullptr) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

#endif
