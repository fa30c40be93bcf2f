// Shared pieces of the imaging dialogs: the text table, the font and the
// routines every dialog uses.
#ifndef YX_DIALOGS_INTERNAL_H
#define YX_DIALOGS_INTERNAL_H

#include <yx/yxdialogs.h>
#include <yx/yxplatform.h>

// Visible outside the library for its tests only; not in the public header.
#define YXDLG_SHARED __attribute__((visibility("default")))

namespace yxdlg {

constexpr int kTextCount = YX_DLG_TEXT_COUNT;
extern const char *const kDefaultTexts[kTextCount];

// The library's module (templates, bitmap and cursor resources).
YXDLG_SHARED HINSTANCE Module();
// The text of a slot; "" for an empty slot or a bad index.
YXDLG_SHARED const char *Text(int nSlot);
// The caller's font when set, else the default font.
YXDLG_SHARED HFONT DialogFont();
// Attach count (for tests of start and stop).
YXDLG_SHARED int AttachCount();

// Fits a rectangle to the ratio nW:nH keeping its left and top; every side
// stays at least one pixel long.
YXDLG_SHARED RECT AspectFit(const RECT &rc, int nW, int nH);
// Copies pSrc into *pPreview and fits the copy into a nBox x nBox box;
// bAlways enlarges a smaller bitmap too. The status of the failing call.
YXDLG_SHARED int PreparePreview(struct_YORL_Bitmap *pSrc, struct_YORL_Bitmap *pPreview, int nBox, bool bAlways);
// Draws a bitmap into an owner-drawn item: the aspect-fit image 4 pixels
// inside, a gray surround with a black frame. The paint status.
// pShape, when given, is the picture whose size places the image (pBitmap
// being a reduced copy of it).
YXDLG_SHARED int DrawPreview(HDC hDC, const RECT &rcItem, struct_YORL_Bitmap *pBitmap,
                             const struct_YORL_Bitmap *pShape = nullptr);
// Fills rc, right and bottom edges included, with colour cr.
YXDLG_SHARED void ColorSwatch(HDC hDC, const RECT &rc, COLORREF cr);
// A dotted XOR frame one pixel inside the right and bottom edges.
YXDLG_SHARED void FocusFrame(HDC hDC, const RECT &rc);
// Moves a control by (dx, dy) in the dialog's client coordinates.
YXDLG_SHARED void MoveControl(HWND hDlg, int nId, int dx, int dy);
// Enables or disables the controls with ids nFirst..nLast.
YXDLG_SHARED void EnableRange(HWND hDlg, int nFirst, int nLast, bool bEnable);
// Shows or hides the controls with ids nFirst..nLast.
YXDLG_SHARED void ShowRange(HWND hDlg, int nFirst, int nLast, bool bShow);
YXDLG_SHARED bool FileExists(const char *pszPath);
YXDLG_SHARED bool IsDirectory(const char *pszPath);
// The process's current directory (up to 256 characters); false on failure.
YXDLG_SHARED bool CurrentDirectory(char *pszBuffer, size_t nSize);

// A label and the text slot it shows.
struct Label {
    int nId;
    int nSlot;
};
// What every dialog procedure does at WM_INITDIALOG: the record in the user
// slot, the font to every child, caption, labels and the OK, Cancel and Help
// texts; Help shown only with a callback; the preview area shown, or the
// dialog narrowed by its width (left, top and height kept).
YXDLG_SHARED void InitDialog(HWND hDlg, void *pRecord, int nCaptionSlot, const Label *pLabels, int nLabels,
                             int nHelpId, bool bHelp, int nPreviewId, bool bPreview);

// Steps every dialog function takes around its modal loop: the calling
// thread's status callback is taken away and the bitmap's paint gamma,
// contrast and intensity are made neutral, so the preview shows the data
// as it is; everything is put back when the guard goes, on every path.
class YXDLG_SHARED CallGuard {
  public:
    explicit CallGuard(struct_YORL_Bitmap *pBitmap);
    ~CallGuard();
    CallGuard(const CallGuard &) = delete;
    CallGuard &operator=(const CallGuard &) = delete;

  private:
    struct_YORL_Bitmap *m_bitmap;
    STATUSCALLBACK m_callback;
    void *m_userData = nullptr;
    int m_gamma = 100, m_contrast = 0, m_intensity = 0;
};

} // namespace yxdlg

#endif
