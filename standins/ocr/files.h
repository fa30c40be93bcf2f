// Whole files for the engine and the converter: read at once, written under
// a temporary name beside the target and renamed over it only when whole.
#ifndef YX_OCR_STANDIN_FILES_H
#define YX_OCR_STANDIN_FILES_H

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace icrfiles {

inline bool ReadWhole(const std::string &name, std::string &out) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

inline bool WriteWhole(const std::string &name, const std::string &data) {
    const std::string tmp = name + ".tmp" + std::to_string(getpid());
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), name.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace icrfiles

#endif
