// What the raster objects know of the raster view control, which aggregates
// a Raster so that holders of that Raster can ask it for the view: the view
// interface's identifier, the members the I/O and processing objects call on
// it, and the kinds of the record tokens those members take as longs.
#pragma once

#include <yx/yxcom.h>

namespace yxcom {

// IYorlRasterView; the view's type library declares it with this uuid.
inline constexpr char kRasterViewUuid[] = "323452DF-769F-43A1-81D8-6A9DCAA229B3";
inline constexpr GUID kRasterViewIid = {0x323452DF, 0x769F, 0x43A1, {0x81, 0xD8, 0x6A, 0x9D, 0xCA, 0xA2, 0x29, 0xB3}};

// _YorlRasterViewEvents, the view's outgoing interface.
inline constexpr GUID kRasterViewEventsIid = {0x0B35F267, 0xF652, 0x49D6, {0xB9, 0xFE, 0x03, 0x2E, 0x57, 0x7C, 0x9A, 0x3F}};

// Members of IYorlRasterView by DISPID.
// BitmapLoadCallback(long pFileInfo, long pBitmap, long pBuffer, long uFlags, long nRow, long nRows, long* pRet)
inline constexpr DISPID kDispidBitmapLoadCallback = 158;
// PaintWhileLoad: VARIANT_BOOL property
inline constexpr DISPID kDispidPaintWhileLoad = 159;
// PicturizeCallBack(long pBitmap, long x, long y, long* pRet)
inline constexpr DISPID kDispidPicturizeCallBack = 160;

// Kinds of YxComPointerToken for the records those members take: a token
// of another kind, or none, names nothing.
enum : DWORD {
    kTokenFileInfo = 0x59464930, // BitmapLoadCallback's file information
    kTokenBitmap = 0x59424D30,   // a bitmap handle (BitmapLoadCallback, PicturizeCallBack's cell)
    kTokenRows = 0x59525730,     // BitmapLoadCallback's row buffer
    kTokenAnnMouse = 0x59414D30, // YxAnnEvent's mouse record (engine events 17-19)
};

} // namespace yxcom
