// zbarimg as the bar code benchmarks' peer: a whole process reading a page
// saved as a PPM, as a script would run it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace bench_zbar {

// One zbarimg run of the page per iteration; an error unless it finds
// nCodes codes.
inline void ReadWithZbarimg(benchmark::State &state, const std::string &ppm, int nCodes) {
    const std::string cmd = "zbarimg -q --raw '" + ppm + "' 2>/dev/null | wc -l";
    for (auto _ : state) {
        FILE *p = popen(cmd.c_str(), "r");
        int lines = 0;
        if (!p || std::fscanf(p, "%d", &lines) != 1) lines = -1;
        if (p) pclose(p);
        if (lines != nCodes) state.SkipWithError("zbarimg did not find every code");
    }
}

} // namespace bench_zbar
