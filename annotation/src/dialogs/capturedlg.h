// The capture dialog (template 26142) and the capture settings that the
// automation object keeps between its runs.
#pragma once

#include "ann_internal.h"

#include <cstdint>

namespace yx::ann {

// One entry of the audio format list: a wave format bit and its text.
struct CaptureAudioFormat {
    uint32_t bit;
    const char *text;
};

// The settings (fields in the documented order; no owned pointers, so the
// automation frees the block as it is).
struct CaptureSettings {
    HWND dialog;        // set in the dialog's working copy only
    HWND captureWindow; // the handle of every capture call
    int32_t driverCount;
    int32_t driverIndex;
    int32_t displayMode; // 26411 none, 26412 preview, 26413 overlay
    int32_t previewRate; // frames per second, 1 to 99
    int32_t captureRate; // frames per second, 1 to 99
    int32_t timeLimit;   // seconds, 1 to 999
    int32_t timeLimitOn;
    char fileName[260];
    int32_t fileSize; // 1 to 999999
    int32_t promptOverwrite;
    int32_t captureAudio;
    int32_t syncAudio;
    int32_t audioFormatIndex;
    int32_t audioListDriver; // driver the audio list was last built for
    CaptureAudioFormat audioFormats[12];
    int32_t audioFormatCount;
    int32_t framesCaptured;
    int32_t captureMade;
};

// The automation's settings, made with their defaults on first need; null
// without memory.
CaptureSettings *CaptureSettingsOf(AnnObject *automation);
// The capture file name given when the settings hold none (text 289; a
// drive-letter path names a file in the temporary folder).
void DefaultCaptureName(AnnObject *automation, char *out, size_t size);
// The template as a resource of the library's module (at start-up).
void AnnRegisterCaptureDialog(HINSTANCE module);
// Runs the capture dialog over the automation's settings: IDOK when a
// capture was made and the settings accepted, IDCANCEL, 3 without settings,
// -1 when the capture library cannot be loaded.
INT_PTR AnnRunCapture(HWND owner, AnnObject *automation);

} // namespace yx::ann
