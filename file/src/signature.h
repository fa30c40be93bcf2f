// The plug-ins' declared signatures: how a file must begin for a plug-in to
// take it, checked before the plug-in is loaded. The table is generated from
// the .signature files beside the plug-ins' code (file/tools/mksignatures.py).
#pragma once

#include "file_internal.h"

#include <cstddef>
#include <cstdint>

namespace yx::file {

struct SignatureTest {
    uint32_t offset;
    uint64_t bits[4]; // the byte values allowed at the offset
};
struct SignatureWay {
    char code[4];
    uint32_t first, count; // tests of kSignatureTests
};

// Bytes of a file's start that any signature looks at.
size_t SignatureReach();

// Whether a file beginning with head (n bytes: all of the file, or at least
// SignatureReach()) can be the plug-in's: true for a plug-in that declares
// no signature.
bool MayBeFormat(int nSlot, const uint8_t *head, size_t n);

} // namespace yx::file
