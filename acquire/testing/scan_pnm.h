// scanimage's PNM output for the acquisition tests.
#pragma once

#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

namespace scan_pnm {

// A PNM of scanimage's: P4, P5 or P6, samples row by row (P4: the packed rows).
struct Pnm {
    char kind = 0;
    int width = 0, height = 0, maxval = 1;
    std::vector<uint8_t> bytes;
};

inline Pnm ParsePnm(const std::string &s) {
    Pnm p;
    size_t at = 0;
    auto token = [&]() {
        for (;;) {
            while (at < s.size() && isspace(static_cast<unsigned char>(s[at]))) ++at;
            if (at < s.size() && s[at] == '#') {
                while (at < s.size() && s[at] != '\n') ++at;
                continue;
            }
            break;
        }
        const size_t b = at;
        while (at < s.size() && !isspace(static_cast<unsigned char>(s[at]))) ++at;
        return s.substr(b, at - b);
    };
    const std::string magic = token();
    // an empty or foreign answer (a failed run) gives an empty image
    if (magic.size() != 2 || magic[0] != 'P') return p;
    p.kind = magic[1];
    p.width = std::atoi(token().c_str());
    p.height = std::atoi(token().c_str());
    if (p.kind != '4') p.maxval = std::atoi(token().c_str());
    ++at;
    p.bytes.assign(s.begin() + static_cast<std::ptrdiff_t>(std::min(at, s.size())), s.end());
    return p;
}

// A shell command running scanimage with the arguments (after `prefix`,
// e.g. an `env ...`), writing what it scanned to standard output. libsane's
// loader now and then hangs in dlclose on its way out, after the scan: a run
// that has not ended within a minute is killed and the scan made again (three
// times at most), what a killed run wrote thrown away. The status is the
// last run's.
inline std::string ScanImageCommand(const std::string &args, const std::string &prefix = "") {
    return "( t=$(mktemp) || exit 1; for i in 1 2 3; do timeout -k 5 60 " + prefix + "scanimage " + args +
           " > \"$t\"; rc=$?; [ $rc -lt 124 ] && break; done; cat \"$t\"; rm -f \"$t\"; exit $rc )";
}

} // namespace scan_pnm
