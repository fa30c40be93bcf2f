/* Prototypes of the companion libraries' functions that no public header
 * declares yet, for the types of their function cells. When a companion's
 * header lands its declaration is the one the cell takes; a prototype left
 * here beside it must agree with it, or the cells do not compile (two C
 * declarations of one name).
 *
 * A function whose calling class has not landed yet keeps the open form
 * int (...) until that class states its arguments. */
#ifndef YX_CLASSLIB_COMPANION_PROTOS_H
#define YX_CLASSLIB_COMPANION_PROTOS_H

#ifdef __cplusplus
extern "C" {
#endif

/* screencapture (yxscreencapture.so): from <yx/yxscreencapture.h> */

/* net (yxnet.so): from <yx/yxnet.h> */

/* media (yxmedia.so): from <yx/yxmedia.h> */

/* thumbnail (yxthumbnail.so): Y_BrowseDir, from <yx/yxthumbnail.h> */

/* imagelist (yximagelist.so) */
HWND Y_CreateImageListControl(ULONG dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent, int nID,
                              ULONG ulValue);
/* Makes the control's window class "YORLIMGLIST32" available. */
int Y_UseImageListControl(void);

/* barcode (yxbarcode.so): from <yx/yxbarcode.h> */

#ifdef __cplusplus
}
#endif

#endif
