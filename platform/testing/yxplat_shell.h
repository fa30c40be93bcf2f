/* Outside programs from tests: whether one is installed, and what a shell
 * command prints. Test programs only. */
#ifndef YX_PLATFORM_SHELL_H
#define YX_PLATFORM_SHELL_H

#include <cstdio>
#include <cstdlib>
#include <string>

namespace yxtest {

inline bool HaveProgram(const char *name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return system(cmd.c_str()) == 0;
}

/* What a shell command writes on its standard output; its wait status. */
inline std::string Output(const std::string &cmd, int *status = nullptr) {
    std::string out;
    FILE *f = popen(cmd.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const int rc = pclose(f);
    if (status) *status = rc;
    return out;
}

} // namespace yxtest

#endif
