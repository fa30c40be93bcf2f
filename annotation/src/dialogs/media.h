// The outside media and capture libraries (bound on first need, released
// at shut-down) and the video player dialog.
#pragma once

#include "ann_internal.h"

#include <cstdint>

namespace yx::ann {

// What the player dialog is handed (fields in the documented order).
struct PlayerState {
    const char *fileName;
    int32_t result;       // the media library's load status; -8 without a file name
    uint8_t media[116];   // the media library's own record
    int32_t iconPhase;
    int32_t selStart, selEnd;
    ANNHANDLE automation;
    HWND tooltip;
};

// 0 the media library, 1 the capture library: 1 when loaded (tried once
// until shut-down), else 0.
int AnnLibraryAvailable(int which);
HMODULE AnnLibraryModule(int which);
// Frees the libraries that were loaded; the next need tries again.
void AnnReleaseLibraries();
// The dialog templates (26139 player) as resources of the library's module.
void AnnRegisterMediaDialogs(HINSTANCE module);
// Runs the player modally over state (file name set by the caller);
// IDOK or IDCANCEL, with the load status in state->result.
INT_PTR AnnRunPlayer(HWND owner, PlayerState *state, AnnObject *automation);

} // namespace yx::ann
