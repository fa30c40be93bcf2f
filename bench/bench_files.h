// Where a benchmark keeps the files it makes once: $YX_BENCH_DIR (or /tmp)
// plus yx_NAME_bench, so that the peers scripts find them there.
#pragma once

#include <cstdlib>
#include <string>

inline std::string BenchDir(const char *name) {
    const char *e = std::getenv("YX_BENCH_DIR");
    std::string s = std::string(e ? e : "/tmp") + "/yx_" + name + "_bench";
    std::system(("mkdir -p '" + s + "'").c_str());
    return s;
}
