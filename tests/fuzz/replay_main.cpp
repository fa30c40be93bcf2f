// Stand-alone driver for fuzz targets built without libFuzzer: runs every
// corpus file as it is and then in seeded mutations (bit flips, odd bytes,
// cuts, repeats), so the regression corpus and a cheap search run in ctest.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

void Collect(const std::string &path, std::vector<std::string> &files) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        files.push_back(path);
        return;
    }
    DIR *d = opendir(path.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const auto &n : names) Collect(path + "/" + n, files);
}

void Mutate(std::vector<uint8_t> &b, std::mt19937 &rng) {
    static const uint8_t kOdd[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x40};
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        const size_t n = b.size();
        switch (rng() % 6) {
        case 0:
            if (n) b[rng() % n] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1:
            if (n) b[rng() % n] = kOdd[rng() % sizeof kOdd];
            break;
        case 2:
            if (n) b.resize(rng() % n);
            break;
        case 3:
            if (n) { // repeat a stretch
                const size_t at = rng() % n, len = std::min<size_t>(1 + rng() % 64, n - at);
                std::vector<uint8_t> piece(b.begin() + at, b.begin() + at + len);
                b.insert(b.begin() + rng() % (n + 1), piece.begin(), piece.end());
            }
            break;
        case 4: { // one draw at a time: the order of arguments is unspecified
            const size_t at = n ? rng() % (n + 1) : 0;
            b.insert(b.begin() + at, static_cast<uint8_t>(rng()));
            break;
        }
        default:
            if (n >= 2) { // a 16- or 32-bit field made large
                const size_t at = rng() % (n - 1);
                b[at] = 0xFF;
                b[at + 1] = static_cast<uint8_t>(rng() & 0xFF);
            }
            break;
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    long mutations = 0, slowMs = 0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--mutations") && i + 1 < argc) {
            mutations = std::strtol(argv[++i], nullptr, 10);
            continue;
        }
        // --slow MS: inputs that take longer are kept as slow-N.bin in the
        // current folder, to find what makes a target dawdle
        if (!std::strcmp(argv[i], "--slow") && i + 1 < argc) {
            slowMs = std::strtol(argv[++i], nullptr, 10);
            continue;
        }
        Collect(argv[i], files);
    }
    if (files.empty()) {
        std::fprintf(stderr, "no corpus files given\n");
        return 2;
    }
    // Where the file engine is in the process, every plug-in stays loaded once
    // loaded: with the engine's cache of ten, an input offered to many
    // plug-ins opens and closes dozens of modules, most of a replay's time.
    // (A target that chooses its own plug-ins does so at its first input.)
    using PreLoadFilters = int (*)(int, int, const char *);
    if (auto keep = reinterpret_cast<PreLoadFilters>(dlsym(RTLD_DEFAULT, "Y_PreLoadFilters"))) keep(0, 1000, nullptr);
    long runs = 0;
    for (size_t f = 0; f < files.size(); ++f) {
        std::ifstream in(files[f], std::ios::binary);
        const std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        ++runs;
        std::mt19937 rng(static_cast<uint32_t>(f * 7919 + seed.size()));
        for (long m = 0; m < mutations; ++m) {
            std::vector<uint8_t> b = seed;
            Mutate(b, rng);
            const auto start = std::chrono::steady_clock::now();
            LLVMFuzzerTestOneInput(b.data(), b.size());
            ++runs;
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            if (slowMs && ms > slowMs) {
                const std::string name = "slow-" + std::to_string(runs) + ".bin";
                std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), b.size());
                std::printf("%s: %lld ms (%s)\n", name.c_str(), static_cast<long long>(ms), files[f].c_str());
            }
        }
    }
    std::printf("%zu corpus files, %ld runs\n", files.size(), runs);
    return 0;
}
