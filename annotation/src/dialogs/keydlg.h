// The key dialog that locks or unlocks objects (template 26134).
#pragma once

#include "ann_internal.h"

namespace yx::ann {

// What the key dialog is handed (fields in the documented order).
struct KeyDialogParam {
    int32_t mode;          // 1 lock, 0 unlock
    AnnObject *automation; // the automation object's record (or its handle)
    HWND window;           // receives ANN_EVENT_LOCKED / ANN_EVENT_UNLOCKED
};

// The template as a resource of the library's module (at start-up).
void AnnRegisterKeyDialog(HINSTANCE module);

} // namespace yx::ann
