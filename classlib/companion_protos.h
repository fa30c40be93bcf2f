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

/* screencapture (yxscreencapture.so) */
int Y_SetCaptureOption(...);
int Y_GetCaptureOption(...);
int Y_CaptureWindow(...);
int Y_CaptureActiveWindow(...);
int Y_CaptureActiveClient(...);
int Y_CaptureWallPaper(...);
int Y_CaptureFullScreen(...);
int Y_CaptureMenuUnderCursor(...);
int Y_CaptureWindowUnderCursor(...);
int Y_CaptureSelectedObject(...);
int Y_CaptureArea(...);
int Y_CaptureMouseCursor(...);
int Y_CaptureSetHotKeyCallback(...);
int Y_SetCaptureOptionDlg(...);
int Y_CaptureAreaOptionDlg(...);
int Y_CaptureObjectOptionDlg(...);
int Y_GetDefaultAreaOption(...);
int Y_GetDefaultObjectOption(...);
int Y_StopCapture(...);
int Y_CaptureFromExeDlg(...);
int Y_CaptureFromExe(...);
int Y_CaptureGetResCount(...);
int Y_IsCaptureActive(...);

/* capture (yxcapture.so) */
int Y_CapCopyFileAs(...);
int Y_CapSaveFrame(...);
int Y_CapSetVidOffset(...);
int Y_CapCopyToClipboard(...);
int Y_CapGetStatus(...);
int Y_CapSetVidFormat(...);
int Y_CapGetAudFormat(...);
int Y_CapStartSingleFrame(...);
int Y_CapSingleFrame(...);
int Y_CapStopSingleFrame(...);
int Y_CapGetFrame(...);
int Y_CapStartFeedSound(...);
int Y_CapStopFeedSound(...);
int Y_CapFeedSound(...);
int Y_CapFeedResetSound(...);
int Y_CapPauseFeedSound(...);
int Y_CapGetIDFromAud(...);
int Y_CapOpenRecord(...);
int Y_CapStartRecord(...);
int Y_CapStopRecord(...);
int Y_CapCloseRecord(...);
int Y_CapGetDefaultAudFormat(...);
int Y_CapChooseAudFormat(...);
int Y_CapEnumMixerLines(...);
int Y_CapSetVolume(...);
int Y_CapGetVolume(...);
int Y_CapSetMute(...);
int Y_CapGetMute(...);
int Y_CapSetSelect(...);
int Y_CapGetSelect(...);
int Y_CapGetAudioPeak(...);
int Y_CapGetMetrics(...);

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
