// YSettings and its two classes: the C libraries' process and thread
// settings as methods. They keep nothing of their own: every object sees
// and changes the same settings.
#ifndef YX_CLASSLIB_SETTINGS_H
#define YX_CLASSLIB_SETTINGS_H

#include <yx/classlib/base.h>
#include <yx/yxfile.h>

class YXCL_API YSettings : public YBase {
public:
    YSettings();
    virtual ~YSettings();
};

// The file format engine's settings; -1041 without the engine.
class YXCL_API YFileSettings : public YSettings {
public:
    YFileSettings();
    virtual ~YFileSettings();

    int GetComment(UINT uType, BYTE *pComment, UINT uLength);
    int SetComment(UINT uType, BYTE *pComment, UINT uLength);
    // 0 without the engine (recorded after its -1041).
    int GetTag(unsigned short uTag, unsigned short *pType, ULONG *pCount, void *pData);
    int SetTag(unsigned short uTag, unsigned short uType, ULONG uCount, void *pData);
    int GetLoadResolution(int nFormat, ULONG *pWidth, ULONG *pHeight, _LOADFILEOPTION *pLoadOptions);
    int SetLoadResolution(int nFormat, ULONG uWidth, ULONG uHeight);
    int SetSaveResolution(UINT uCount, DIMENSION *pResolutions);
    int GetSaveResolution(UINT *puCount, DIMENSION *pResolutions);
    int PreLoadFilters(int nFixedFilters, int nCachedFilters, char *pszFilters);
    int IgnoreFilters(char *pszFilters);
    int SetPCDResolution(int nResolution);
    int GetPCDResolution(char *pszFile, pcdinfo *pInfo);
    int SetWMFResolution(int nResolution);
    int GetWMFResolution(int *pnResolution);
    int SetViewport2D(int nWidth, int nHeight);
    int GetViewport2D(int *pnWidth, int *pnHeight);
    int SetViewMode2D(int nMode);
    int GetViewMode2D();
};

// The kernel's and the display library's settings of the calling thread.
class YXCL_API YBitmapSettings : public YSettings {
public:
    YBitmapSettings();
    virtual ~YBitmapSettings();

    // The kernel's default dithering of the thread; its status.
    static int DefaultDithering(UINT uMethod);
    // Null without the kernel.
    static UINT *CreateUserMatchTable(RGBQUAD *pPalette, UINT uColors);
    static int FreeUserMatchTable(UINT *pTable);
    // The table set before; null without the kernel.
    static UINT *SetUserMatchTable(UINT *pTable);
    // The thread's display mode, or -1040 without the display library:
    // not a set of mode bits then.
    static ULONG GetDisplayMode();
    // Sets the bits under the mask to the value's; the previous mode, or
    // -1040 without the display library.
    static ULONG SetDisplayMode(ULONG ulMask, ULONG ulValue);
    // The last method DefaultDithering set on this thread (the kernel's 7
    // before any): the kernel does not report the one it replaces.
    static UINT GetLastDefaultDithering();
};

#endif
