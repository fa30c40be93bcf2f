// The plug-ins' declared signatures: how a file must begin for a plug-in to
// take it, so that a plug-in that cannot match is not loaded to be asked.
// Each plug-in's build puts its signature beside its module ("yxfpnm.sig"
// beside "yxfpnm.so"): a module without one is asked as always.
//
// The text: lines that begin with '#' are comments; the first other line is
// the plug-in's code; each further line is one way the file can begin, all
// of whose tests must hold:
//     @N          the tests that follow start at byte offset N
//     "text"      these bytes
//     4A          this byte (hexadecimal)
//     30-39       a byte in this range
//     [0A 20-22]  a byte of this set
//     ??          any byte (the file must be that long)
// A signature must hold for every file its plug-in takes: it can only spare
// a load, never change an answer.
#pragma once

#include "file_internal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace yx::file {

struct SignatureTest {
    uint32_t offset;
    uint64_t bits[4]; // the byte values allowed at the offset
};
using SignatureWay = std::vector<SignatureTest>;

// The ways of a signature text for the plug-in code; false for a text that
// is not well formed or names another code (the plug-in is then asked).
bool ParseSignature(const std::string &text, const char *pszCode, std::vector<SignatureWay> &ways);

// Bytes of a file's start that the plug-in's signature looks at: 0 for a
// plug-in without one (read once from beside its module).
size_t SignatureReach(int nSlot);

// Whether a file beginning with head (n bytes: all of the file, or at least
// SignatureReach()) can be the plug-in's: true for a plug-in without one.
bool MayBeFormat(int nSlot, const uint8_t *head, size_t n);

// The signatures read so far, at the last detach.
void FreeSignatures();

} // namespace yx::file
