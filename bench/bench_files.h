// Where a benchmark keeps the files it makes once: $YX_BENCH_DIR (or /tmp)
// plus yx_NAME_bench, so that the peers scripts find them there.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// A picture with smooth shading, edges and texture, as a binary PPM.
inline void BenchWritePicture(const std::string &path, int w, int h, uint32_t seed) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    std::vector<unsigned char> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28);
            const bool edge = ((x / 97) + (y / 61)) % 2 == 0;
            row[size_t(x) * 3] = (unsigned char)((x * 255 / w + noise) & 0xFF);
            row[size_t(x) * 3 + 1] = (unsigned char)(((y * 255 / h) ^ (edge ? 0x40 : 0)) + noise / 2);
            row[size_t(x) * 3 + 2] = (unsigned char)(((x + y) * 128 / (w + h)) + (edge ? 90 : 10));
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
}

// A folder of 200 camera-sized (3000 x 2000) JPEGs, each of its own quality
// so that no two are the same; made once and shared by the folder-walk
// benchmarks.
inline const std::string &BenchCameraFolder() {
    static const std::string folder = [] {
        const std::string base = BenchDir("camera");
        const std::string dir = base + "/camera";
        if (!BenchRun("test -f '" + dir + "/shot199.jpg'")) {
            BenchRun("mkdir -p '" + dir + "'");
            BenchWritePicture(base + "/shot.ppm", 3000, 2000, 11);
            for (int i = 0; i < 200; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "/shot%03d.jpg", i);
                if (!BenchRun("cjpeg -quality " + std::to_string(70 + i % 25) + " '" + base + "/shot.ppm' > '" + dir +
                              name + "'"))
                    std::abort();
            }
            std::remove((base + "/shot.ppm").c_str());
        }
        return dir;
    }();
    return folder;
}
