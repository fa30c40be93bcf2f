// Code tables of the CCITT coder (generated into fax_tables.cpp by
// tools/mkfaxtables.cpp).
#pragma once

#include <cstdint>

namespace yx::fax {

struct FaxCode {
    uint16_t code;
    uint8_t len;
};

// Decoder lookups: entry = length << 12 | run, 0 for the EOL/fill prefix.
extern const uint16_t kWhiteLookup[4096]; // next 12 bits
extern const uint16_t kBlackLookup[8192]; // next 13 bits
// Mode lookup over the next 7 bits: length << 4 | mode.
extern const uint8_t kModeLookup[128];

enum Mode : uint8_t {
    kModePass = 1,
    kModeHorizontal = 2,
    kModeV0 = 3,
    kModeVR1 = 4,
    kModeVR2 = 5,
    kModeVR3 = 6,
    kModeVL1 = 7,
    kModeVL2 = 8,
    kModeVL3 = 9,
    kModeExtension = 10, // 0000001: uncompressed mode (with 111) or an unknown extension
    kModeZeros = 11,     // 0000000: EOL, EOFB or damage
};

// Encoder codes: index 0..63 terminating, 64 + k the make-up code of (k + 1) x 64, up to 2560.
extern const FaxCode kWhiteCodes[104];
extern const FaxCode kBlackCodes[104];

} // namespace yx::fax
