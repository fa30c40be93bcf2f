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

/* net (yxnet.so) */
int Y_InetCreatePacket(...);
int Y_InetCreatePacketFromParams(...);
int Y_InetFreePacket(...);
int Y_InetSendCmd(...);
int Y_InetSendRsp(...);
int Y_InetSendLoadCmd(...);
int Y_InetSendLoadRsp(...);
int Y_InetSendSaveCmd(...);
int Y_InetSendSaveRsp(...);
int Y_InetSendCreateWinCmd(...);
int Y_InetSendCreateWinRsp(...);
int Y_InetSendSizeWinCmd(...);
int Y_InetSendSizeWinRsp(...);
int Y_InetSendShowWinCmd(...);
int Y_InetSendShowWinRsp(...);
int Y_InetSendCloseWinCmd(...);
int Y_InetSendCloseWinRsp(...);
int Y_InetSendFreeBitmapCmd(...);
int Y_InetSendFreeBitmapRsp(...);
int Y_InetSendSetRectCmd(...);
int Y_InetSendSetRectRsp(...);
int Y_InetSetCommandCallback(...);
int Y_InetSetResponseCallback(...);
int Y_InetSendAttachBitmapCmd(...);
int Y_InetSendAttachBitmapRsp(...);
int Y_InetConnect(...);
int Y_InetServerInit(...);
int Y_InetClose(...);
int Y_InetSendData(...);
int Y_InetSendMMData(...);
int Y_InetReadData(...);
int Y_InetGetHostName(...);
int Y_InetAcceptConnect(...);
int Y_InetSendBitmap(...);
int Y_InetAutoProcess(...);
int Y_InetSendRawData(...);
int Y_InetGetQueueSize(...);
int Y_InetClearQueue(...);
int Y_InetStartUp(...);
int Y_InetShutDown(...);
int Y_InetSendSound(...);
int Y_InetAttachToSocket(...);
int Y_InetDetachFromSocket(...);
int Y_InetSetCallback(...);
int Y_InetGetCallback(...);
int Y_InetGetParameters(...);
int Y_InetCopyParameters(...);
int Y_InetFreeParameters(...);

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
