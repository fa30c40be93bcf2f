// What the objects that load and save through the file engine share: the
// save options built from a page mode and the save properties, the engine's
// per-thread load settings, the formats that store a view perspective, and
// BSTR names as the engine's ANSI text.
#pragma once

#include <yx/yxcom.h>
#include <yx/yxfile.h>

#include "convert.h"

#include <string>

namespace yxcom {

// The save properties every saving object offers.
struct SaveSettings {
    LONG page = 0;       // SavePage: the page a replace or insert names
    int passes = 0;      // ProgressivePasses
    bool interlaced = false, lsb = false, pad4 = false, pageNumberTag = true;
    LONG ifd = 0;        // SaveIFD: 8 or more saves into that IFD
};

// The engine's defaults with the page mode (-1 counts as 1: 0 overwrite,
// 1 append, 2 replace SavePage, 3 insert before it; others leave the page)
// and the property bits. Animation fields are left to the caller.
void BuildSaveOptions(_SAVEFILEOPTION *opts, const SaveSettings &s, SHORT modify);

// The engine's thread settings that a load or information call takes.
struct EngineLoadSettings {
    int pcdRes = 0;
    LONG wmfResolution = 0;
    FILEPDFOPTIONS pdf{};
    int viewportWidth = 0, viewportHeight = 0, viewMode = 0;
};
void ApplyEngineLoadSettings(const EngineLoadSettings &s);

// TIFF and fax formats record the view perspective themselves.
bool KeepsPerspective(int format);

// Formats that can carry a stamp (a small preview) beside the image.
bool TakesStamp(int format);
// The engine's default save options with a stamp of that size and depth.
void BuildStampOptions(_SAVEFILEOPTION *opts, LONG width, LONG height, int bits);

// The Photo CD resolution index (0-4) of a size, 5 for any other.
int PcdIndexOf(int width, int height);

// The user class of the outside image server a bitmap is exchanged with.
extern const CLSID kImageServerClass;

} // namespace yxcom
