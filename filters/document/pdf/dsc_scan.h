// The DSC comment scanner: reads a PostScript file's structuring comments once
// through the redirected I/O and tells where its sections and pages lie.
#pragma once

#include <yx/yxkernel.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yx::pdf {

constexpr int kDscOrderNone = 0, kDscAscend = 3, kDscDescend = 4, kDscSpecial = 5;
constexpr int kDscPortrait = 1, kDscLandscape = 2;

struct DscSection {
    int64_t begin = 0, end = 0, length = 0;
};

struct DscBox {
    int32_t llx = 0, lly = 0, urx = 0, ury = 0;
};

struct DSCMEDIA {
    std::string name;
    int32_t width = 0, height = 0;
};

struct DSCPAGE {
    std::string label;
    std::optional<DscBox> box;
    int media = -1; // index into the media list
    int orientation = 0;
    int64_t begin = 0, end = 0, length = 0;
};

struct DSCDOCUMENT {
    bool eps = false;
    std::optional<std::string> title;
    std::optional<std::string> creationDate;
    int pageOrder = kDscOrderNone;
    DscSection header, preview, defaults, prolog, setup, trailer;
    std::optional<DscBox> boundingBox;
    std::optional<DscBox> defaultPageBox;
    int orientation = 0;
    int defaultPageOrientation = 0;
    std::vector<DSCMEDIA> media;
    int defaultMedia = -1; // index into the media list
    std::optional<std::vector<uint8_t>> binaryHeader; // the 30 bytes, when the file has them
    std::vector<DSCPAGE> pages;
};

// A new record, or null when the file is not DSC PostScript or memory runs
// out. The handle is left anywhere.
DSCDOCUMENT *DscScan(YFILE hFile);
void DscRelease(DSCDOCUMENT *pDoc);

} // namespace yx::pdf
