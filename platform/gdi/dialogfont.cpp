// The dialog libraries' default font.
#include <yx/yxdialogfont.h>

#include <cstring>

// Needs no DC from the caller; without a screen DC it falls back to 96 dpi.
YXPLAT_API HFONT YxCreateDialogFont(void) {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    LOGFONTA lf{};
    // A negative height names the character height rather than the cell: 8 points at 96 dpi give
    // -11.
    lf.lfHeight = -MulDiv(8, dpi, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = 3;  // OUT_STROKE_PRECIS
    lf.lfClipPrecision = 2; // CLIP_STROKE_PRECIS
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    std::strcpy(lf.lfFaceName, "Helv");
    return CreateFontIndirectA(&lf);
}
