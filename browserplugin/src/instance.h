// One plug-in instance and what its stream, window and menu code share.
#ifndef YX_BROWSERPLUGIN_INSTANCE_H
#define YX_BROWSERPLUGIN_INSTANCE_H

#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>

#include <cstring>

#include "attributes.h"

namespace yxnp {

constexpr int kCmdNormal = 229;
constexpr int kCmdSaveAs = 247;
constexpr int kCmdPaintEffect = 248;
constexpr int kValueDialog = 401;
constexpr int kDirectoryDialog = 402;

// The record of the value dialog: what it shows and the value it gives.
struct ValueRecord {
    const char *pszCaption = "";
    const char *pszLabel = "";
    int nValue = 0, nMin = 0, nMax = 0, nLine = 1, nPage = 1;
};

struct Instance {
    WNDPROC pfnPrevProc = nullptr;
    HWND hWnd = nullptr;
    HDC hStreamDC = nullptr;
    HFONT hLoadingFont = nullptr;
    HMENU hMenu = nullptr;
    struct_YORL_Bitmap Bitmap{};
    // The image as loaded: taken from Bitmap before the first command that
    // changes it (until then Bitmap is that image), so a stream ends without
    // a second copy of a large picture.
    struct_YORL_Bitmap Loaded{};
    bool bLoadedPending = false;
    HFEEDLOAD hFeed = nullptr;
    bool bLoading = false;
    int nFileFormat = 0;
    int nDispWidth = 0, nDispHeight = 0;
    RECT rcImage{};
    int nZoom = 0;
    bool bZoomed = false;
    int nHScroll = 0, nVScroll = 0, nHMax = 0, nVMax = 0;
    int nViewWidth = 0, nViewHeight = 0, nLineX = 1, nLineY = 1;
    bool bDragging = false;
    POINT ptLast{};
    bool bPainting = false;
    bool bInPaletteChange = false;
    int nRotation = 0;
    int nFlip = 1, nReverse = 1, nResample = 1;
    Attributes Attr;
    bool bBlueNext = false; // "Loading File..." starts red
    int nEffect = 0;
    char szDirectory[1024] = {};
    ValueRecord Value;
};

// The module's own handle (its menu and dialog resources live under it),
// and the registration of those resources (once, with the first window).
HINSTANCE Module();
void RegisterResources();

inline bool HasImage(const struct_YORL_Bitmap &b) { return (b.uFlags & 1u) != 0; }
inline void FreeImage(struct_YORL_Bitmap &b) {
    if (HasImage(b))
        Y_FreeBitmap(&b);
    std::memset(&b, 0, sizeof b);
}

// The image as loaded becomes Bitmap as it is now (taken lazily).
void MarkLoaded(Instance *p);
// Takes the copy of the image as loaded before Bitmap changes.
void KeepLoaded(Instance *p);

// The client area reduced to the image's aspect ratio, from (0, 0).
RECT FitRect(int nClientW, int nClientH, int nImageW, int nImageH);
// The display mode the window paints with.
uint32_t PaintModeFor(const Instance *p);
bool ScreenHasPalette(HDC hDC);

void Layout(Instance *p);
void Repaint(Instance *p);
void PaintEffectSequence(Instance *p);
void PrintFullPage(Instance *p);
void Subclass(Instance *p, HWND hWnd);
void Unsubclass(Instance *p);

// The dialogs of the menu: 1 on OK, 2 on Cancel.
INT_PTR AskValue(Instance *p);
INT_PTR AskDirectory(Instance *p);
void SaveAs(Instance *p);

} // namespace yxnp

#endif
