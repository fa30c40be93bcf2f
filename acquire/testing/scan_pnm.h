// scanimage's PNM output for the acquisition tests.
#pragma once

#include <cctype>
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
    p.kind = magic.size() == 2 ? magic[1] : 0;
    p.width = std::stoi(token());
    p.height = std::stoi(token());
    if (p.kind != '4') p.maxval = std::stoi(token());
    ++at;
    p.bytes.assign(s.begin() + static_cast<std::ptrdiff_t>(std::min(at, s.size())), s.end());
    return p;
}

} // namespace scan_pnm
