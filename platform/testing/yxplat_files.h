/* A whole file's bytes for tests, read a block at a time: the usual
 * istreambuf_iterator idiom costs a call per byte in test code, which is
 * built without optimisation (a second on a test's larger files). What
 * cannot be opened reads as empty, as with that idiom. Test programs only. */
#ifndef YX_PLATFORM_FILES_H
#define YX_PLATFORM_FILES_H

#include <fstream>
#include <string>

namespace yxtest {

/* Bytes: std::string, or a vector of a byte type. */
template <class Bytes = std::string> inline Bytes ReadWhole(const std::string &path) {
    Bytes out;
    std::ifstream f(path, std::ios::binary);
    char buf[1 << 16];
    while (f.read(buf, sizeof buf) || f.gcount() > 0)
        out.insert(out.end(), buf, buf + f.gcount());
    return out;
}

} // namespace yxtest

#endif
