// Shared pieces of the vector dialogs: the text table, the dialog font, the
// field helpers, swatches, messages, the preview control, resizing and the
// working copy of a drawing.
#ifndef YX_VECDLG_INTERNAL_H
#define YX_VECDLG_INTERNAL_H

#include <yx/yxplatform.h>
#include <yx/yxvecdialogs.h>

#include <functional>


namespace vecdlg {

constexpr int kTextCount = VECTOR_DLGSTRING_COUNT;
extern const char *const kDefaultTexts[kTextCount];

HINSTANCE Module();
// The slot's text, "" when empty or out of range.
const char *Text(int nSlot);
// The caller's font when set, else the library's own.
HFONT DialogFont();
void RegisterTemplates(HINSTANCE hModule);

// A dialog's caption and labels from the table, and the font on every child.
struct Label {
    int nId;
    int nSlot;
};
void PrepareDialog(HWND hDlg, int nCaptionSlot, const Label *pLabels, int nLabels);
template <size_t N> void PrepareDialog(HWND hDlg, int nCaptionSlot, const Label (&labels)[N]) {
    PrepareDialog(hDlg, nCaptionSlot, labels, static_cast<int>(N));
}

// A refusal of a field: beep, focus to the control when it is given.
void Refuse(HWND hDlg, int nFocusId);

// Number fields: six decimals.
void SetNumber(HWND hDlg, int nId, double dValue);
void ClearField(HWND hDlg, int nId);
struct Range {
    double dMin, dMax;
};
extern const Range kNonNegative;
// Strict: empty fails; out of range beeps, is clamped and fails. Lenient:
// empty reads as 0; out of range beeps and is clamped.
bool ReadNumber(HWND hDlg, int nId, bool bStrict, double *pValue, const Range *pRange = nullptr);
bool ReadPoint(HWND hDlg, int nIdX, bool bStrict, _VECTORPOINT *pPoint);
void SetPoint(HWND hDlg, int nIdX, const _VECTORPOINT &pt);
// Unsigned integer fields.
bool ReadUnsigned(HWND hDlg, int nId, uint32_t *pValue);

// Lists of named values ("%d - %s"), in combo boxes or list boxes.
struct Named {
    int nValue;
    int nSlot;
};
bool FillNamed(HWND hDlg, int nId, const Named *pItems, int nItems);
void SelectNamed(HWND hDlg, int nId, int nValue);
// The selected item's value; false (after a beep and the focus) when none.
bool ReadNamed(HWND hDlg, int nId, int *pValue, bool bRefuse = true);
bool IsCombo(HWND hCtl);

// Colour swatches: a static control painted in its colour.
void MakeSwatch(HWND hDlg, int nId, COLORREF crColor);
COLORREF SwatchColor(HWND hDlg, int nId);
void ChooseSwatch(HWND hDlg, int nId, COLORREF *pCustom);

// Messages: a table format with %s filled by pszArg; the focus comes back.
int Message(HWND hOwner, int nSlot, const char *pszCaption, const char *pszArg, UINT uType);
void StatusMessage(HWND hOwner, int nStatus, const char *pszCaption);

// The preview control over a static: a drawing or a bitmap.
bool PreviewDrawing(HWND hCtl, _VECTORHANDLE *pVector, int nEngine);
bool PreviewBitmap(HWND hCtl, struct_YORL_Bitmap *pBitmap);
void PreviewRepaint(HWND hCtl);
// Palette messages passed on to the control while it is shown.
bool PreviewPaletteMessage(HWND hCtl, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Resizable dialogs: the smallest size is the first one, the preview keeps
// its distances to the right and bottom edges.
struct Resizer {
    SIZE minSize{};
    int nRight = 0, nBottom = 0;
    HWND hPreview = nullptr;
    void Start(HWND hDlg, HWND hPreviewCtl);
    // true when the message was handled.
    bool Handle(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
};

// One user action bracketed by a before and an after event.
int Bracketed(_VECTORHANDLE *pVector, _VECTOREVENT &ev, const std::function<int()> &action);

// The working copy of a drawing.
struct WorkingCopy {
    _VECTORHANDLE h{};
    bool made = false;
    int Make(_VECTORHANDLE *pFrom);
    ~WorkingCopy();
};
// Copies the working drawing back keeping the caller's palette handle, its
// viewport and its pan.
int CopyBackKeepingView(_VECTORHANDLE *pDst, _VECTORHANDLE *pWork, const RECT &rcViewport, const POINT &ptPan);

} // namespace vecdlg

#endif
