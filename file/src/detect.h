// Format detection by signature.
#pragma once

#include "file_internal.h"

namespace yx::file {

// Special results besides a slot index.
constexpr int kDetectEmpty = -1;
constexpr int kDetectShortcut = -2;
constexpr int kDetectCompound = -3;
constexpr int kDetectIntergraph = -4;
constexpr int kDetectRiff = -5;
constexpr int kDetectPostScript = -6;
constexpr int kDetectNone = -100;

// Reads the first bytes of an open file (redirected I/O).
int DetectFormatSignature(YFILE hFile);

// For files no signature claims: the plug-in of the probing order that the
// first bytes point to (asked before the others, so that only it is loaded),
// or kNoSlot.
int ProbeHint(YFILE hFile);

} // namespace yx::file
