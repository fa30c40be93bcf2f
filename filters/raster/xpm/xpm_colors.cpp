// Colour values of XPM colour lines.
#include "xpm_color_table.h"
#include "xpm_internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace yx::xpm {
namespace {

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0; // anything else counts as 0
}
// Two digits make one byte, the first in the high half: "8f" gives 0x8F.
uint8_t Hex2(const char *p) { return static_cast<uint8_t>(Hex(p[0]) << 4 | Hex(p[1])); }

} // namespace

bool IsNone(const std::string &value) { return strcasecmp(value.c_str(), "none") == 0; }

Rgb ParseColor(const std::string &value) {
    if (!value.empty() && value[0] == '#') {
        const char *d = value.c_str() + 1;
        switch (value.size() - 1) {
        case 3: return {static_cast<uint8_t>(Hex(d[0])), static_cast<uint8_t>(Hex(d[1])), static_cast<uint8_t>(Hex(d[2]))};
        case 6: return {Hex2(d), Hex2(d + 2), Hex2(d + 4)};
        // Of the four digits per component the first two are kept: "#ffff80800000" gives 255, 128,
        // 0.
        case 12: return {Hex2(d), Hex2(d + 4), Hex2(d + 8)};
        // Any other digit count gives mid gray instead of an error.
        default: return {128, 128, 128};
        }
    }
    std::string name;
    for (char c : value)
        if (c != ' ') name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The first "grey" is respelled before the search, so "Dark Grey" is looked up as "darkgray".
    if (const size_t at = name.find("grey"); at != std::string::npos) name.replace(at, 4, "gray");
    const auto *end = std::end(kNamedColors);
    // The binary search needs kNamedColors sorted by name without regard to case; an entry added
    // out of order could make names unfindable.
    const auto *it = std::lower_bound(std::begin(kNamedColors), end, name, [](const NamedColor &e, const std::string &n) {
        return strcasecmp(e.name, n.c_str()) < 0;
    });
    // lower_bound gives the first entry not below the name, so equality still has to be tested.
    if (it != end && strcasecmp(it->name, name.c_str()) == 0)
        return {static_cast<uint8_t>(it->rgb >> 16), static_cast<uint8_t>(it->rgb >> 8), static_cast<uint8_t>(it->rgb)};
    return {255, 0, 0}; // unknown names, "None" among them
}

} // namespace yx::xpm
