// Where a benchmark keeps the files it makes once: $YX_BENCH_DIR (or /tmp)
// plus yx_NAME_bench, so that the peers scripts find them there.
#pragma once

#include <sys/resource.h>

#include <cstdlib>
#include <string>

inline std::string BenchDir(const char *name, const char *fallback = "/tmp") {
    const char *e = std::getenv("YX_BENCH_DIR");
    std::string s = std::string(e ? e : fallback) + "/yx_" + name + "_bench";
    std::system(("mkdir -p '" + s + "'").c_str());
    return s;
}

// The same on tmpfs, for benchmarks whose peers write big copies that a disk
// would slow down.
inline std::string BenchTmpfsDir(const char *name) { return BenchDir(name, "/dev/shm"); }

// Runs a shell command; true when it succeeded.
inline bool BenchRun(const std::string &cmd) { return std::system(cmd.c_str()) == 0; }

// Processor time (user and system, milliseconds) of this process
// (RUSAGE_SELF) or of its waited-for children (RUSAGE_CHILDREN).
inline double BenchCpuMs(int who) {
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A printed page of running text (2480 x 3508 PBM, about sixty lines enlarged
// from netpbm's built-in face), made at path unless it is already there.
inline void BenchTextPage(const std::string &path) {
    std::system(("test -f " + path + " || (for i in $(seq 1 60); do echo \"Line $i of a page of text set in "
                 "the built-in face: the quick brown fox jumps over the lazy dog 0123456789\"; done | pbmtext "
                 "-builtin fixed | pamenlarge 3 | pamcut -width 2480 -height 3508 -pad | pnmpad -white -width 2480 "
                 "-height 3508 | pamtopnm > " + path + ")")
                    .c_str());
}
