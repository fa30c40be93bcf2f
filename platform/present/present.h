// The platform's windows on an X display (present.cpp): what the rest of the
// layer tells the presenter, and what it asks of it. Every call is a cheap
// no-op while nothing is presented, so headless runs do what they always did.
#pragma once

#include <yx/yxplatform.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace yx::plat {

extern std::atomic<bool> g_presenting;
inline bool Presenting() { return g_presenting.load(std::memory_order_relaxed); }
// Set while EndPaint releases its DC: the damage is the painted part only.
extern thread_local bool t_endingPaint;

// Opens the display named by YX_PRESENT=x11 and DISPLAY at the first
// top-level window, once.
void PresentFromEnvironment();
// Pixels of a window changed (null: its whole client area, client
// coordinates): its top-level window's twin takes them from the surfaces.
void PresentDamage(HWND h, const RECT *client);
// A window was shown, hidden, moved, sized, retitled or destroyed.
void PresentChanged(HWND h);
// A timer was set: the presenter looks at the next due time again.
void PresentWake();
// The presenter's own thread messages, delivered by DispatchMessageA on the
// window's thread; true when the message was one.
constexpr UINT kPresentInputMessage = 0x0395;
bool PresentDispatch(const MSG &m);
// A modal loop with nothing to do waits for the user instead of ending:
// presenting, and no test script set.
bool PresentWaitsForUser();
// The interactive forms of the message box and popup menu (presenting, no
// answer queued by a test).
int PresentMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type, const int *buttons, int count, int def);
// walk: the popup came from a bar (user.h), null for TrackPopupMenu's.
struct MenuBarWalk;
UINT PresentTrackMenu(HMENU menu, HWND owner, int x, int y, MenuBarWalk *walk = nullptr);
// The colour and font dialogs a person answers: red, green and blue (0-255)
// of the colour; a face, a size in points, bold and italic of the font.
bool PresentChooseColor(CHOOSECOLORA *cc);
bool PresentChooseFont(CHOOSEFONTA *cf);
// Their controls.
constexpr int kColorRed = 706, kColorGreen = 707, kColorBlue = 708;
constexpr int kFontFace = 1136, kFontSize = 1138, kFontBold = 1040, kFontItalic = 1041;

// The virtual screen as seen (screen.cpp draws it with these): the shown
// top-level windows meeting r (screen coordinates), top of the z-order
// first; and those windows drawn as the presenter draws them, bottom first,
// over buf (0x00RRGGBB, w x h, its (0, 0) at screen point origin) inside
// clip (buf coordinates).
std::vector<HWND> ShownTopLevel(const RECT &r);
void ComposeTopLevel(uint32_t *buf, int w, int h, POINT origin, const RECT &clip, const std::vector<HWND> &tops);

} // namespace yx::plat
