// Save options, engine load settings and names for the file engine.
#include "fileio.h"

namespace yxcom {

const CLSID kImageServerClass = {0x9B23B920, 0x191D, 0x11D0, {0xA4, 0x48, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

void BuildSaveOptions(_SAVEFILEOPTION *opts, const SaveSettings &s, SHORT modify) {
    Y_GetDefaultSaveFileOption(opts);
    uint32_t flags = opts->Flags & ~(SAVEFILEOPTION_REPLACEPAGE | SAVEFILEOPTION_INSERTPAGE);
    switch (modify == -1 ? 1 : modify) {
    case 0: opts->PageNumber = 1; break;
    case 1: opts->PageNumber = 2; break;
    case 2: opts->PageNumber = s.page; flags |= SAVEFILEOPTION_REPLACEPAGE; break;
    case 3: opts->PageNumber = s.page; flags |= SAVEFILEOPTION_INSERTPAGE; break;
    default: break;
    }
    opts->Passes = s.passes;
    auto bit = [&](bool on, uint32_t b) { flags = on ? flags | b : flags & ~b; };
    bit(s.interlaced, SAVEFILEOPTION_INTERLACE);
    bit(s.lsb, SAVEFILEOPTION_LSB);
    bit(s.pad4, SAVEFILEOPTION_PAD4);
    bit(!s.pageNumberTag, SAVEFILEOPTION_NOPAGENUMBER);
    if (s.ifd > 7) {
        flags |= SAVEFILEOPTION_IFD;
        opts->IFD = static_cast<uint32_t>(s.ifd);
    }
    opts->Flags = flags;
}

void ApplyEngineLoadSettings(const EngineLoadSettings &s) {
    Y_SetPCDResolution(s.pcdRes);
    Y_SetWMFResolution(s.wmfResolution);
    Y_SetPDFOptions(&s.pdf);
    Y_2DSetViewport(s.viewportWidth, s.viewportHeight);
    Y_2DSetViewMode(s.viewMode);
}

bool KeepsPerspective(int format) {
    static const int kinds[] = {3, 17, 25, 27, 28, 29, 85, 86, 87, 88, 93, 94, 95, 138, 139, 140};
    for (int k : kinds)
        if (k == format) return true;
    return false;
}

bool TakesStamp(int format) {
    static const int kinds[] = {5, 10, 20, 21, 23, 80, 96, 97, 98, 101};
    for (int k : kinds)
        if (k == format) return true;
    return false;
}

void BuildStampOptions(_SAVEFILEOPTION *opts, LONG width, LONG height, int bits) {
    Y_GetDefaultSaveFileOption(opts);
    opts->Flags |= SAVEFILEOPTION_STAMP;
    opts->StampWidth = width;
    opts->StampHeight = height;
    opts->StampBits = bits;
}

int PcdIndexOf(int width, int height) {
    static const int sizes[5][2] = {{96, 64}, {192, 128}, {384, 256}, {768, 512}, {1536, 1024}};
    for (int i = 0; i < 5; ++i)
        if (sizes[i][0] == width && sizes[i][1] == height) return i;
    return 5;
}

} // namespace yxcom
