/* Tests and measures on the kernel's bitmap handle and file information
 * record, the size of a wave format record, and the image-list window's
 * message wrappers, shared by the component packages. */
#pragma once

#include <yx/vcl/sysutils.h>
#include <yx/yxplugin.h>
#include <yx/yxcapture.h>
#include <yx/yxkernel.h>

#include <cstddef>

#include <cstdint>

namespace yorlvcl {

YXVCL_API bool IsAllocated(const struct_YORL_Bitmap *Bitmap);
YXVCL_API bool ISROTATED(const struct_YORL_Bitmap *Bitmap);
YXVCL_API int BITMAPWIDTH(const struct_YORL_Bitmap *Bitmap);
YXVCL_API int BITMAPHEIGHT(const struct_YORL_Bitmap *Bitmap);
/* Only the perspectives 4 and 8 count as turned here. */
YXVCL_API bool INFOROTATED(const struct_file_information *Info);
YXVCL_API int INFOWIDTH(const struct_file_information *Info);
YXVCL_API int INFOHEIGHT(const struct_file_information *Info);

/* The wave format description: format tag first, extra size last (the
 * capture library's record). */
using WAVEFORMATDATA = YXWAVEFORMATEX;
static_assert(offsetof(WAVEFORMATDATA, cbSize) == 16, "wave format record");
YXVCL_API int SIZEOF_WAVEFORMATDATA(const WAVEFORMATDATA *Format);

/* The image-list window's records; their layout is the image-list library's. */
struct YILITEM;
struct YILSELOPTION;
struct YILITEMOPTION;

YXVCL_API LRESULT Y_ImgListGetSelOptions(HWND hWnd, YILSELOPTION *pOptions);
YXVCL_API LRESULT Y_ImgListSetSelOptions(HWND hWnd, YILSELOPTION *pOptions);
YXVCL_API LRESULT Y_ImgListGetItemOptions(HWND hWnd, YILITEMOPTION *pOptions);
YXVCL_API LRESULT Y_ImgListSetItemOptions(HWND hWnd, YILITEMOPTION *pOptions);
YXVCL_API LRESULT Y_ImgListGetRowCount(HWND hWnd);
YXVCL_API LRESULT Y_ImgListGetColumnCount(HWND hWnd);
YXVCL_API LRESULT Y_ImgListGetItemCount(HWND hWnd);
YXVCL_API LRESULT Y_ImgListGetItem(HWND hWnd, int nIndex, YILITEM *pItem);
YXVCL_API LRESULT Y_ImgListClear(HWND hWnd);
YXVCL_API LRESULT Y_ImgListInsert(HWND hWnd, YILITEM *pItem);
YXVCL_API LRESULT Y_ImgListInsertAt(HWND hWnd, int nIndex, YILITEM *pItem);
YXVCL_API LRESULT Y_ImgListSetItem(HWND hWnd, int nIndex, YILITEM *pItem);
YXVCL_API LRESULT Y_ImgListRemove(HWND hWnd, int nIndex);
YXVCL_API LRESULT Y_ImgListSort(HWND hWnd, uint32_t uFlags);
YXVCL_API LRESULT Y_ImgListHitTest(HWND hWnd, POINT *pPoint);
YXVCL_API LRESULT Y_ImgListScrollItems(HWND hWnd, int nItems);
YXVCL_API LRESULT Y_ImgListEnsureVisible(HWND hWnd, int nIndex);
YXVCL_API LRESULT Y_ImgListGetSelCount(HWND hWnd);
YXVCL_API LRESULT Y_ImgListGetSelItems(HWND hWnd, YILITEM *pItems);
YXVCL_API LRESULT Y_ImgListGetBackColor(HWND hWnd, COLORREF *pColor);
YXVCL_API LRESULT Y_ImgListSetBackColor(HWND hWnd, COLORREF crColor);
YXVCL_API LRESULT Y_ImgListGetBorderColor(HWND hWnd, COLORREF *pColor);
YXVCL_API LRESULT Y_ImgListSetBorderColor(HWND hWnd, COLORREF crColor);
YXVCL_API LRESULT Y_ImgListSelectAll(HWND hWnd, BOOL bSelect);
YXVCL_API LRESULT Y_ImgListGetScrollStyle(HWND hWnd);
YXVCL_API LRESULT Y_ImgListSetScrollStyle(HWND hWnd, int nStyle);
YXVCL_API LRESULT Y_ImgListGetPageCount(HWND hWnd);
YXVCL_API LRESULT Y_ImgListGetPage(HWND hWnd);
YXVCL_API LRESULT Y_ImgListEnableKeyboard(HWND hWnd, BOOL bEnable);
YXVCL_API LRESULT Y_ImgListSetDisplayFlags(HWND hWnd, uint32_t uFlags);
YXVCL_API LRESULT Y_ImgListSetSelBitmap(HWND hWnd, int nValue, struct_YORL_Bitmap *pBitmap);

}  // namespace yorlvcl
