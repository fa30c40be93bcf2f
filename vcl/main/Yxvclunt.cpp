/*
 * Answers size and orientation questions about bitmap handles and file information records, and
 * turns image-list calls into window messages. The measuring functions swap the stored width and
 * height when the perspective number says the picture lies on its side, so callers get the size as
 * viewed. The image-list wrappers keep no state: the window handle names the list, and Send adds a
 * fixed number to WM_USER and hands back what the window procedure answers. Those numbers are a
 * contract with the window, so renumbering one breaks its call.
 */
#include "Yxvclunt.h"
#include "export_guard.h"

namespace yorlvcl {

// Null counts as not allocated, and the && keeps uFlags from being read through it. The measuring
// functions below make no such test and need a valid pointer.
bool IsAllocated(const struct_YORL_Bitmap *b) { return b && (b->uFlags & 1); }

static bool Turned(int perspective) { return perspective == 4 || perspective == 5 || perspective == 7 || perspective == 8; }

bool ISROTATED(const struct_YORL_Bitmap *b) { return Turned(b->nViewPerspective); }
// A stored 640 by 480 with perspective 5 reports width 480 and, below, height 640; with
// perspective 1 both stay as stored.
int BITMAPWIDTH(const struct_YORL_Bitmap *b) { return ISROTATED(b) ? b->nHeight : b->nWidth; }
int BITMAPHEIGHT(const struct_YORL_Bitmap *b) { return ISROTATED(b) ? b->nWidth : b->nHeight; }

bool INFOROTATED(const struct_file_information *i) { return i->ViewPerspective == 4 || i->ViewPerspective == 8; }
int INFOWIDTH(const struct_file_information *i) { return INFOROTATED(i) ? i->Height : i->Width; }
int INFOHEIGHT(const struct_file_information *i) { return INFOROTATED(i) ? i->Width : i->Height; }

// Tag 1 is PCM, where cbSize carries no meaning, so the size is the bare 18 bytes: cbSize sits at
// offset 16 and takes two. Another tag adds its extra bytes, so cbSize 32 gives 50.
int SIZEOF_WAVEFORMATDATA(const WAVEFORMATDATA *f) { return f->wFormatTag == 1 ? 18 : 18 + f->cbSize; }

namespace {
// SendMessageA returns only after the window has handled the message. WM_USER is 1024, so n = 8
// goes out as 1032.
LRESULT Send(HWND w, UINT n, WPARAM wp, LPARAM lp) { return SendMessageA(w, WM_USER + n, wp, lp); }
LPARAM Ptr(const void *p) { return reinterpret_cast<LPARAM>(p); }
}  // namespace

LRESULT Y_ImgListGetSelOptions(HWND w, YILSELOPTION *p) try { return Send(w, 1, 0, Ptr(p)); } YX_CATCH(0)
LRESULT Y_ImgListSetSelOptions(HWND w, YILSELOPTION *p) try { return Send(w, 2, 0, Ptr(p)); } YX_CATCH(0)
LRESULT Y_ImgListGetItemOptions(HWND w, YILITEMOPTION *p) try { return Send(w, 3, 0, Ptr(p)); } YX_CATCH(0)
LRESULT Y_ImgListSetItemOptions(HWND w, YILITEMOPTION *p) try { return Send(w, 4, 0, Ptr(p)); } YX_CATCH(0)
LRESULT Y_ImgListGetRowCount(HWND w) try { return Send(w, 5, 0, 0); } YX_CATCH(0)
LRESULT Y_ImgListGetColumnCount(HWND w) try { return Send(w, 6, 0, 0); } YX_CATCH(0)
LRESULT Y_ImgListGetItemCount(HWND w) try { return Send(w, 7, 0, 0); } YX_CATCH(0)
LRESULT Y_ImgListGetItem(HWND w, int i, YILITEM *p) try {
    // The index goes in wParam and the record's address in lParam. WPARAM is unsigned, so -1
    // arrives as its largest value.
    return Send(w, 8, static_cast<WPARAM>(i), Ptr(p));
} YX_CATCH(0)
LRESULT Y_ImgListClear(HWND w) try { return Send(w, 9, 0, 0); } YX_CATCH(0)
LRESULT Y_ImgListInsert(HWND w, YILITEM *p) try { return Send(w, 10, 0, Ptr(p)); } YX_CATCH(0)
LRESULT Y_ImgListInsertAt(HWND w, int i, YILITEM *p) try {
    return Send(w, 11, static_cast<WPARAM>(i), Ptr(p));
} YX_CATCH(0)
LRESULT Y_ImgListSetItem(HWND w, int i, YILITEM *p) try {
    return Send(w, 12, static_cast<WPARAM>(i), Ptr(p));
} YX_CATCH(0)
LRESULT Y_ImgListRemove(HWND w, int i) try { return Send(w, 13, static_cast<WPARAM>(i), 0); } YX_CATCH(0)
LRESULT Y_ImgListSort(HWND w, uint32_t f) try { return Send(w, 14, f, 0); } YX_CATCH(0)
LRESULT Y_ImgListHitTest(HWND w, POINT *p) try { return Send(w, 15, 0, Ptr(p)); } YX_CATCH(0)
LRESULT Y_ImgListScrollItems(HWND w, int n) try { return Send(w, 16, 0, n); } YX_CATCH(0)
LRESULT Y_ImgListEnsureVisible(HWND w, int i) try { return Send(w, 17, static_cast<WPARAM>(i), 0); } YX_CATCH(0)
LRESULT Y_ImgListGetSelCount(HWND w) try { return Send(w, 18, 0, 0); } YX_CATCH(0)
LRESULT Y_ImgListGetSelItems(HWND w, YILITEM *p) try { return Send(w, 19, 0, Ptr(p)); } YX_CATCH(0)
LRESULT Y_ImgListGetBackColor(HWND w, COLORREF *p) try { return Send(w, 20, 0, Ptr(p)); } YX_CATCH(0)
LRESULT Y_ImgListSetBackColor(HWND w, COLORREF c) try { return Send(w, 21, 0, c); } YX_CATCH(0)
LRESULT Y_ImgListGetBorderColor(HWND w, COLORREF *p) try { return Send(w, 22, 0, Ptr(p)); } YX_CATCH(0)
LRESULT Y_ImgListSetBorderColor(HWND w, COLORREF c) try { return Send(w, 23, 0, c); } YX_CATCH(0)
LRESULT Y_ImgListSelectAll(HWND w, BOOL s) try { return Send(w, 24, static_cast<WPARAM>(s), 0); } YX_CATCH(0)
LRESULT Y_ImgListGetScrollStyle(HWND w) try { return Send(w, 25, 0, 0); } YX_CATCH(0)
LRESULT Y_ImgListSetScrollStyle(HWND w, int s) try { return Send(w, 26, static_cast<WPARAM>(s), 0); } YX_CATCH(0)
// 1051 has no wrapper
LRESULT Y_ImgListGetPageCount(HWND w) try { return Send(w, 28, 0, 0); } YX_CATCH(0)
LRESULT Y_ImgListGetPage(HWND w) try { return Send(w, 29, 0, 0); } YX_CATCH(0)
LRESULT Y_ImgListEnableKeyboard(HWND w, BOOL e) try { return Send(w, 30, static_cast<WPARAM>(e), 0); } YX_CATCH(0)
LRESULT Y_ImgListSetDisplayFlags(HWND w, uint32_t f) try { return Send(w, 31, 0, f); } YX_CATCH(0)
LRESULT Y_ImgListSetSelBitmap(HWND w, int v, struct_YORL_Bitmap *b) try {
    return Send(w, 32, static_cast<WPARAM>(v), Ptr(b));
} YX_CATCH(0)

}  // namespace yorlvcl
