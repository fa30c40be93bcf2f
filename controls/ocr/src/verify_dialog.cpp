// The verification dialog: the built-in callback of Y_RecognizeOCR with
// OCRFLAG_CALLBACK_AUTO. It shows the questioned word in the page and as
// text, and ends with the user's answer and corrected word.
#include "ocrdoc.h"

#include <yx/yxdisplay.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace yxocr {

namespace {

constexpr int kWord = 1000, kPicture = 1001, kStrip = 1005;
constexpr int kZoomIn = 92, kZoomOut = 93;
// The lowest zoom: the picture needs a positive percentage.
constexpr int kMinZoom = 10;

// An answer of -1 marks a button that does not end the dialog; VerifyProc handles those two before
// it searches the table.
struct Button {
    int id;
    const char *text;
    int answer;
};
// The order here is the order on screen, filled row by row in two columns by Template. VerifyProc
// enables some buttons by their numeric ids, so an id changed here must be changed there too.
const Button kButtons[] = {{80, "Accept Group", OCRCMD_ACCEPT_GROUP},
                           {81, "Accept Word", OCRCMD_ACCEPT_WORD},
                           {82, "Accept Word Lexicon", OCRCMD_ACCEPT_WORD_LEXICON},
                           {90, "Accept Word (No Training)", OCRCMD_ACCEPT_WORD_NOTRAINING},
                           {83, "Join Left", OCRCMD_JOIN_LEFT},
                           {84, "Join Right", OCRCMD_JOIN_RIGHT},
                           {85, "Move Left", OCRCMD_MOVE_LEFT},
                           {86, "Move Right", OCRCMD_MOVE_RIGHT},
                           {89, "Undo", OCRCMD_UNDO},
                           {87, "Accept All", OCRCMD_SKIP},
                           {91, "Cancel", OCRCMD_CANCEL},
                           {kZoomIn, "Zoom In", -1},
                           {kZoomOut, "Zoom Out", -1}};

// Lives on the stack of VerifyCallback for as long as the modal dialog runs. The data and bitmap
// are borrowed from the caller, while the strings are copies.
struct Verification {
    const RECOGNIZEDATA *data;
    struct_YORL_Bitmap *bitmap;
    std::string text, mask, word;
    // Percentage of the picture control's size that is cut from the page. At 100 the cut is as
    // large as the control; a smaller value cuts less and so shows it larger.
    int zoom = 100;
};

// Built once, on the first call. The items are static as well because the returned template points
// at them.
const YxDialogTemplate &Template() {
    // Three fixed items, the edit field and two owner-drawn areas, plus one per button: 3 + 13 =
    // 16. The array size follows the table by itself.
    static YxDialogItem items[3 + sizeof kButtons / sizeof kButtons[0]];
    static YxDialogTemplate t = [] {
        int n = 0;
        items[n++] = {WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 8, 126, 150, 14, kWord, "EDIT",
                      nullptr, nullptr};
        items[n++] = {WS_VISIBLE | BS_OWNERDRAW, 0, 8, 8, 230, 90, kPicture, "BUTTON", nullptr, nullptr};
        items[n++] = {WS_VISIBLE | BS_OWNERDRAW, 0, 8, 104, 230, 16, kStrip, "BUTTON", nullptr, nullptr};
        for (size_t i = 0; i < sizeof kButtons / sizeof kButtons[0]; ++i) {
            const Button &b = kButtons[i];
            // Index 5, Join Right, gives column 1 and row 2, so x = 246 + 76 = 322 and y = 8 + 40
            // = 48. The last of the 13 buttons sits in row 6 at y = 128 and ends at 144, inside
            // the height of 154; two more rows would not fit.
            const short col = short(i % 2), row = short(i / 2);
            items[n++] = {WS_VISIBLE | WS_TABSTOP | (b.id == 81 ? DWORD(BS_DEFPUSHBUTTON) : 0u), 0,
                          short(246 + col * 76), short(8 + row * 20), 72, 16, b.id, "BUTTON", b.text, nullptr};
        }
        YxDialogTemplate d{};
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        d.cx = 399;
        d.cy = 154;
        d.pszTitle = "\xCD\xDE\xD8\xCC\xA7\xB2";
        d.wPointSize = 9;
        d.pszFaceName = "MS Sans Serif";
        d.nItems = n;
        d.pItems = items;
        return d;
    }();
    return t;
}

// The word in the questioned text: from the first character that is in the
// current word and group and begins the group, while it stays in both.
std::string CurrentWord(const std::string &text, const std::string &mask) {
    const unsigned start = OCRCHAR_CURRENT_WORD | OCRCHAR_CURRENT_GROUP | OCRCHAR_BEGIN_GROUP;
    const unsigned inside = OCRCHAR_CURRENT_WORD | OCRCHAR_CURRENT_GROUP;
    // Without a character that has all three start bits, i runs to the end and the word is empty.
    // For "xaby" with a beginning the group, b inside it and x and y outside, the result is "ab".
    size_t i = 0;
    while (i < mask.size() && (uint8_t(mask[i]) & start) != start) ++i;
    std::string word;
    for (; i < mask.size() && i < text.size() && (uint8_t(mask[i]) & inside) == inside; ++i) word += text[i];
    return word;
}

// Cuts the surroundings of the word out of the page, colours the word in a private copy and paints
// that copy. Without an allocated bitmap the area stays white.
void PaintPicture(const Verification &v, const DRAWITEMSTRUCT &di) {
    RECT rc = di.rcItem;
    FillRect(di.hDC, &rc, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    InflateRect(&rc, -1, -1);
    struct_YORL_Bitmap *page = v.bitmap;
    if (!page || !(page->uFlags & BITMAP_ALLOCATED)) return;
    const int cw = rc.right - rc.left, ch = rc.bottom - rc.top;
    const RECOGNIZEDATA &d = *v.data;
    // A control 200 pixels wide at zoom 70 takes 140 page pixels. The product is formed in 64 bits
    // because zooming out has no upper limit.
    const int viewW = int(int64_t(cw) * v.zoom / 100), viewH = int(int64_t(ch) * v.zoom / 100);
    // Centres the view on the word: left edge 500, word width 60 and view width 200 give 500 + (60
    // - 200) / 2 = 430. Near the page edge the result can be negative, so the copy starts from the
    // clamped values below.
    const int left0 = d.nWordLeft + (d.nWordWidth - viewW) / 2, top0 = d.nWordTop + (d.nWordHeight - viewH) / 2;
    const int left = std::max(0, left0), top = std::max(0, top0);
    const int w = std::min(page->nWidth - left, viewW), h = std::min(page->nHeight - top, viewH);
    if (w <= 0 || h <= 0) return;
    // The colouring below writes pixels, so it works on this copy and the page being recognized
    // stays as it is.
    struct_YORL_Bitmap work{};
    if (Y_CopyBitmapRect(&work, page, left, top, w, h) != 1) return;
    // RGBQUAD holds blue first, then green and red, which is why {255, 0, 0, 0} is blue. The
    // positions matter: the loop below writes 1 for blue and 2 for red.
    RGBQUAD four[4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}};  // black, blue, red, white
    if (Y_ColorResBitmap(&work, &work, 2, 0x10, four, nullptr, 4, nullptr, nullptr) == 1) {
        // black inside the word: red within the group, blue elsewhere
        for (int y = std::max(0, d.nWordTop - top); y < std::min(h, d.nWordTop + d.nWordHeight - top); ++y)
            for (int x = std::max(0, d.nWordLeft - left); x < std::min(w, d.nWordLeft + d.nWordWidth - left); ++x) {
                // White background is left alone, so only the strokes of the word change colour.
                if ((Y_GetPixelColor(&work, y, x) & 0xFFFFFF) != 0) continue;
                // Back from copy to page coordinates, in which the group rectangle is given. With
                // left at 430, x = 80 is page column 510.
                const int px = x + left, py = y + top;
                const bool group = px >= d.nGroupLeft && px < d.nGroupLeft + d.nGroupWidth && py >= d.nGroupTop &&
                                   py < d.nGroupTop + d.nGroupHeight;
                Y_PutPixelColor(&work, y, x, 0x01000000u | (group ? 2u : 1u));
            }
        const int dw = std::min(page->nWidth - left0, cw), dh = std::min(page->nHeight - top0, ch);
        RECT dst{rc.left + (cw - dw) / 2, rc.top + (ch - dh) / 2, 0, 0};
        dst.right = dst.left + dw;
        dst.bottom = dst.top + dh;
        HPALETTE pal = Y_CreatePaintPalette(di.hDC, &work);
        // The palette stays selected while painting. The old one must be selected again before
        // DeleteObject, since a palette still in use by the device context must not be deleted.
        HPALETTE old = pal ? SelectPalette(di.hDC, pal, FALSE) : nullptr;
        if (pal) RealizePalette(di.hDC);
        // The display mode is shared state: the call returns the previous mode, and the full mask
        // in the second call puts all its bits back after this one paint.
        const uint32_t mode = Y_SetDisplayMode(16, 16);
        Y_PaintDC(di.hDC, &work, nullptr, nullptr, &dst, nullptr, SRCCOPY);
        Y_SetDisplayMode(0xFFFFFFFFu, mode);
        if (pal) {
            SelectPalette(di.hDC, old, FALSE);
            DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
        }
    }
    // Reached whether or not the colour reduction worked, because the copy has been allocated by
    // then.
    Y_FreeBitmap(&work);
}

// Draws one character at a time, since each may need its own colours, and moves on by that
// character's measured width.
void PaintStrip(const Verification &v, const DRAWITEMSTRUCT &di) {
    FillRect(di.hDC, &di.rcItem, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Opaque mode is needed for the background colour: without it the red field behind the current
    // group would not be painted.
    SetBkMode(di.hDC, OPAQUE);
    int x = di.rcItem.left;
    // Stops at the shorter of text and mask, so a character without flags is not drawn.
    for (size_t i = 0; i < v.text.size() && i < v.mask.size(); ++i) {
        const unsigned m = uint8_t(v.mask[i]);
        const bool word = m & OCRCHAR_CURRENT_WORD, group = m & OCRCHAR_CURRENT_GROUP,
                   questionable = m & OCRCHAR_QUESTIONABLY;
        COLORREF fg = RGB(136, 136, 136), bg = RGB(255, 255, 255);
        // The order of tests is the priority. A questionable character of the current group is
        // yellow on red like the rest of the group; red on white is left for questionable ones
        // elsewhere in the word.
        if (word && group) fg = RGB(238, 238, 0), bg = RGB(255, 0, 0);
        else if (word && questionable) fg = RGB(255, 0, 0);
        else if (word) fg = RGB(0, 0, 255);
        else if (questionable) fg = RGB(0, 0, 0);
        SetTextColor(di.hDC, fg);
        SetBkColor(di.hDC, bg);
        SIZE sz{};
        GetTextExtentPoint32A(di.hDC, &v.text[i], 1, &sz);
        TextOutA(di.hDC, x, di.rcItem.top, &v.text[i], 1);
        x += sz.cx;
    }
}

INT_PTR CALLBACK VerifyProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    // Null until WM_INITDIALOG has stored the pointer, and messages can arrive before that, hence
    // the tests for v below.
    auto *v = reinterpret_cast<Verification *>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        v = reinterpret_cast<Verification *>(lp);
        // Stored before the text is set, because setting it can send EN_CHANGE back into this
        // procedure, which then needs the pointer.
        SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(lp));
        v->word = CurrentWord(v->text, v->mask);
        SetDlgItemTextA(dlg, kWord, v->word.c_str());
        const int flags = v->data->nVerifierFlags;
        // Group and join or move commands make sense character by character and are off otherwise.
        // Accepting without training needs the training flag and whole-word mode.
        const bool byChar = flags & OCRVERIFY_BY_CHARACTER;
        for (int id : {80, 83, 84, 85, 86}) EnableWindow(GetDlgItem(dlg, id), byChar);
        EnableWindow(GetDlgItem(dlg, 90), (flags & OCRVERIFY_TRAINING) && !byChar);
        EnableWindow(GetDlgItem(dlg, 82), (flags & OCRVERIFY_LEXICON) != 0);
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto *di = reinterpret_cast<const DRAWITEMSTRUCT *>(lp);
        if (!v || !di) return FALSE;
        if (di->CtlID == kPicture) PaintPicture(*v, *di);
        else if (di->CtlID == kStrip) PaintStrip(*v, *di);
        return TRUE;
    }
    case WM_COMMAND: {
        if (!v) return FALSE;
        const int id = LOWORD(wp);
        if (id == kWord && HIWORD(wp) == EN_CHANGE) {
            // Holds 255 characters and the terminator, the same limit that VerifyCallback applies
            // when it writes the word back.
            char buf[256] = {};
            GetDlgItemTextA(dlg, kWord, buf, sizeof buf);
            v->word = buf;
            return TRUE;
        }
        if (id == kZoomIn || id == kZoomOut) {
            // Zooming in lowers the percentage: 100, 70, 40, 10, and then it stays at 10. Zooming
            // out adds 30 each time.
            v->zoom = id == kZoomIn ? std::max(kMinZoom, v->zoom - 30) : v->zoom + 30;
            InvalidateRect(GetDlgItem(dlg, kPicture), nullptr, TRUE);
            return TRUE;
        }
        // Besides the Cancel button, which has id 91 and ends through the table, a dialog can send
        // the standard IDCANCEL, for example on Escape. Both give the same answer.
        if (id == IDCANCEL) {
            EndDialog(dlg, OCRCMD_CANCEL);
            return TRUE;
        }
        if (id == IDOK) {
            EndDialog(dlg, OCRCMD_ACCEPT_GROUP);
            return TRUE;
        }
        for (const Button &b : kButtons)
            if (b.id == id && b.answer >= 0) {
                EndDialog(dlg, b.answer);
                return TRUE;
            }
        return FALSE;
    }
    default: return FALSE;
    }
}

}  // namespace

// Shows the dialog for questions alone. Any other status, or null data, is answered at once and
// leaves the caller's text untouched.
int VerifyCallback(RECOGNIZEDATA *pData, struct_YORL_Bitmap *pBitmap, char *pszText, char *pszMask, void *) {
    if (!pData || pData->nStatus != OCRSTATUS_QUESTION) return OCRCMD_ACCEPT_WORD_NOTRAINING;
    Verification v;
    v.data = pData;
    v.bitmap = pBitmap;
    v.text = pszText ? pszText : "";
    v.mask = pszMask ? pszMask : "";
    INT_PTR answer = DialogBoxIndirectParamA(nullptr, &Template(), GetActiveWindow(), VerifyProc, LPARAM(&v));
    // The word replaces the whole questioned text, whichever button ended the dialog. Up to 255
    // characters and a terminator are written, so the caller's buffer needs room for 256 bytes.
    if (pszText) {
        const size_t n = std::min<size_t>(v.word.size(), 255);
        memcpy(pszText, v.word.data(), n);
        pszText[n] = 0;
    }
    return int(answer);
}

}  // namespace yxocr
