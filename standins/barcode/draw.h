// The drawing half on libzint, kept apart from the library's header: both
// name their symbologies BARCODE_*.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yxbar {

enum class Symbol { Ean13, Ean8, UpcA, UpcE, Code39, Code128, Interleaved25, Codabar, Pdf417, CodeOne };

struct DrawOptions {
    bool text = false;       // human-readable text under linear codes
    bool checkDigit = false; // the data carries its check digit, which must be right
    int pdfEccLevel = -1;    // 0..8, -1 for the library's choice
    int pdfColumns = 0, pdfRows = 0;
    int codeOneVersion = 0; // 0 automatic, 1..8 A..H, 9 S, 10 T
};

// A symbol as modules: one byte per pixel, 1 for a bar.
struct Modules {
    int width = 0, height = 0;
    std::vector<uint8_t> dark;
};

// 1, or the library's status for what zint refused.
int Draw(Symbol symbol, const std::string &data, const DrawOptions &options, Modules *out);
// zint's version as major.minor.release
std::string DrawVersion();

} // namespace yxbar
