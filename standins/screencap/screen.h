// Pixels of the screen for the capture library: the platform's virtual
// screen composed from the wallpaper and the visible windows, or an X
// display's root window; and the option and resource dialogs.
#pragma once

#include <yx/yxscreencapture.h>

#include <cstdint>
#include <string>
#include <vector>

namespace yx::scr {

// w x h pixels, 0x00RRGGBB, rows top-down.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
};

// The virtual screen, or the X display's screen when YX_SCREENCAP_X_DISPLAY names one.
RECT ScreenRect();
// The name of the X display to read, or null.
const char *XDisplayName();
// A window's rectangle (or its client area's) on the screen, clipped to it.
bool WindowScreenRect(HWND h, bool bClient, RECT &r);
// The deepest visible window at a screen point, null over the desktop.
HWND WindowAt(POINT pt);
// The screen device's own pixels (what lies behind every window).
int Wallpaper(const RECT &r, Picture &out);
// What the screen shows inside r: from the X display when one is named,
// else the wallpaper with the visible top-level windows over it.
int ScreenPixels(const RECT &r, Picture &out);
// What the screen shows inside r (with the windows, or the wallpaper only)
// straight into a new 24-bit bitmap, the cursor (when given) drawn at its
// place; a bitmap holding an image is freed first.
int ScreenToBitmap(const RECT &r, bool windows, HCURSOR cursor, struct_YORL_Bitmap *pBitmap);
// The current cursor over the transparent colour, at its own size.
int CursorPicture(COLORREF crTransparent, Picture &out);
// A cursor drawn with its hot spot at (x, y) of the picture.
void DrawCursorOn(Picture &pic, HCURSOR hCursor, int x, int y);
// The picture as a 24-bit bitmap (a bitmap holding an image is freed first).
int ToBitmap(const Picture &pic, struct_YORL_Bitmap *pBitmap);

// Dialogs: 1 after OK (the record changed), 2 when cancelled.
int OptionDialog(HWND hParent, YORLCAPTUREOPTION &o);
int AreaDialog(HWND hParent, YORLCAPTUREAREAOPTION &a);
int ObjectDialog(HWND hParent, YORLCAPTUREOBJECTOPTION &o);
struct ResourceChoice {
    int type;  // SCR_CAP_
    int index; // among the type's resources
    std::string label;
};
// A list of the resources; chosen the index into the list. 1, 2 cancelled.
int ResourceDialog(const std::vector<ResourceChoice> &all, int nDialogType, COLORREF &crTransparent, int &chosen);

} // namespace yx::scr
