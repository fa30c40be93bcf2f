// YBitmapBase: the class library's bitmap object. It holds one kernel bitmap
// record inside itself and owns its image, its paint palette and the
// companion objects (file, dialog, paint and the others) made on first use.
// Every changing operation tells StartChanging before and EndChanging after.
#ifndef YX_CLASSLIB_BITMAP_H
#define YX_CLASSLIB_BITMAP_H

#include <yx/classlib/registry.h>
#include <yx/yxannotate.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

class YBuffer;

// Static conversions between a bitmap object and Windows DIBs and DDBs
// through the kernel's and display library's change functions.
class YBitmapBase;
class YXCL_API YChange : public YBase {
public:
    YChange();
    virtual ~YChange();
    static YChange *Yorl_CreateYChange();
    static HGLOBAL ChangeToDIB(YBitmapBase *pBitmap);
    static HBITMAP ChangeToDDB(HDC hDC, YBitmapBase *pBitmap);
    static int ChangeFromDIB(YBitmapBase *pBitmap, HGLOBAL hDIB);
    static int ChangeFromDDB(HDC hDC, YBitmapBase *pBitmap, HBITMAP hBitmap, HPALETTE hPalette);

protected:
    UINT m_uReserved;
};

// Classes of change codes given to StartChanging and EndChanging.
#define YCC_PAINTRECTS 1
#define YCC_BITMAP 2
#define YCC_MEMORY 3
#define YCC_ACCESS 4
#define YCC_SIZE 5
#define YCC_PIXELS 6
#define YCC_ORIENTATION 7
#define YCC_PROCESSING 8
#define YCC_DITHERING 10
#define YCC_REGION 11
#define YCC_DIALOGS 12

class YXCL_API YBitmapBase : public YBase {
public:
    YBitmapBase();
    // Takes the caller's image over; the caller's record is cleared.
    explicit YBitmapBase(struct_YORL_Bitmap *pBitmap);
    // A new image of that size filled with the colour.
    YBitmapBase(UINT uWidth, UINT uHeight, UINT uBitsPerPixel, UINT uOrder, RGBQUAD *pPalette,
                UINT uViewPerspective, UINT uFillColor, UINT uMemory, BYTE *pData, UINT uSize);
    YBitmapBase(BITMAPINFO *pInfo, BYTE *pBits);
    YBitmapBase(HDC hDC, HBITMAP hBitmap, HPALETTE hPalette);

    static YBitmapBase *Yorl_CreateYBitmapBase();
    // Companions of the bitmap kinds (0 to 9 and 15); the vector kinds are
    // handed on to YBase, which has none.
    static YBase *Yorl_ObjectManager(tagYWRAPPEROBJECTTYPE nType, YBase *pOwner, YBase *(**ppfnCreate)());

    // The companions, made on first use and bound to this object.
    virtual YBase *Dialog();
    virtual YBase *Region();
    virtual YBase *Paint();
    virtual YBase *PaintEffect();
    virtual YBase *Twain();
    virtual YBase *Isis();
    virtual YBase *MemoryFile();
    virtual YBase *File();
    virtual YBase *Print();
    virtual YBase *ScreenCapture();
    virtual YBase *VectorDialog();
    virtual YBase *VectorFile();
    virtual YBase *VectorMemoryFile();
    virtual YBase *VectorLayer();
    virtual YBase *VectorObject();
    virtual YBase *BarCode();

    // Each batch of rows of a colour reduction; 1 continues.
    virtual int ColorResBitmapCallBack(struct_YORL_Bitmap *pBitmap, BYTE *pRows, int nLines);

    // Frees the image unless a bitmap list or another object owns it, and
    // deletes every companion.
    virtual ~YBitmapBase();

    virtual void GetRects(RECT *pSrc, RECT *pClipSrc, RECT *pDst, RECT *pClipDst);
    virtual int SetSrcRect(RECT *pRect);
    virtual int SetClipSrcRect(RECT *pRect);
    virtual int SetDstRect(RECT *pRect);
    virtual int SetClipDstRect(RECT *pRect);

    // Hooks around every change; a StartChanging other than 1 cancels the
    // operation with that status.
    virtual int StartChanging(UINT uOperation, UINT uClass);
    virtual void EndChanging(UINT uOperation, UINT uClass, int nStatus);
    virtual UINT EnableChangeNotification(UINT uEnable);
    virtual UINT IsChangeNotificationEnabled();
    virtual UINT EnableAlwaysEndNotification(UINT uEnable);
    virtual UINT IsAlwaysEndNotification();
    virtual UINT EnableRedirectStatusCallBack(UINT uEnable);
    virtual UINT IsRedirectStatusCallBackEnabled();

    virtual int Free();
    virtual int Access();
    virtual int Release();
    virtual int Allocate(int nMemory);
    virtual int ChangeHeight(int nHeight);
    virtual int Clear();
    virtual int Combine(YBitmapBase *pSource, int nWidth, int nHeight, int nDstCol, int nDstRow, int nSrcCol,
                        int nSrcRow, unsigned long ulFlags);
    virtual int Copy(YBitmapBase &source);
    virtual int CopyData(YBitmapBase &source);
    // Shares the source's image: this object never frees it.
    virtual int CopyHandle(YBitmapBase &source);
    virtual int CopyRect(YBitmapBase &source, int nCol, int nRow, UINT uWidth, UINT uHeight);
    virtual int CopyRect(YBitmapBase &source, RECT &rect);
    virtual int Create(UINT uWidth, UINT uHeight, UINT uBitsPerPixel, UINT uOrder, RGBQUAD *pPalette,
                       UINT uViewPerspective, UINT uMemory, BYTE *pData, unsigned long ulSize);
    virtual int SetDataPointer(BYTE *pData, unsigned long ulSize);
    virtual int ToggleCompression();
    virtual int CreateAlphaBitmap(YBitmapBase &source);
    virtual int GetColors(int nFirst, int nCount, RGBQUAD *pPalette);
    virtual int GetRow(YBuffer *pBuffer, int nRow);
    virtual int GetRowCol(YBuffer *pBuffer, int nRow, UINT uCol);
    virtual int GetRowColCompressed(YBuffer *pBuffer, int nRow, int nCol, unsigned long ulCount, YBuffer *pWork);
    virtual int GetRowCompressed(YBuffer *pBuffer, int nRow, int nLines, YBuffer *pWork);
    virtual int PutRow(YBuffer &buffer, int nRow);
    virtual int PutRowCol(YBuffer &buffer, int nRow, int nCol);
    virtual int PutRowCompressed(YBuffer &buffer, int nRow, int nLines, YBuffer *pWork);
    virtual int PutRowColCompressed(YBuffer &buffer, int nRow, int nCol, unsigned long ulCount, YBuffer *pWork);
    virtual unsigned long GetPixelColor(int nRow, int nCol);
    virtual int GrayScale(int nBitsPerPixel);
    virtual int Initialize(int nWidth, int nHeight, int nBitsPerPixel);
    virtual int IsGrayScale();
    virtual int PointFromBitmap(int nViewPerspective, int *pX, int *pY);
    virtual int PointToBitmap(int nViewPerspective, int *pX, int *pY);
    virtual int PutColors(int nFirst, int nCount, RGBQUAD *pPalette);
    virtual int PutPixelColor(int nRow, int nCol, unsigned long ulColor);
    virtual int RectFromBitmap(int nViewPerspective, RECT *pRect);
    virtual int RectToBitmap(int nViewPerspective, RECT *pRect);
    virtual int SetAlpha(YBitmapBase &alpha);
    virtual int Size(int nWidth, int nHeight, unsigned long ulFlags);
    virtual int StartDithering(RGBQUAD *pPalette, UINT uColors);
    virtual int DitherLine(YBuffer *pSource, YBuffer *pDestination);
    virtual int StopDithering();
    virtual unsigned long TranslateColor(YBitmapBase &other, unsigned long ulColor);
    virtual int Trim(int nCol, int nRow, UINT uWidth, UINT uHeight);
    virtual int Trim(RECT *pRect);
    virtual int HasRgn();
    virtual int GetColorCount(unsigned long *pulCount);
    virtual int Resize(YBitmapBase *pDestination);
    virtual int ConvertFromDIB(BITMAPINFO *pInfo, BYTE *pBits);
    virtual HGLOBAL ConvertToDIB();
    virtual HBITMAP ConvertToDDB(HDC hDC);
    virtual int ConvertFromDDB(HDC hDC, HBITMAP hBitmap, HPALETTE hPalette);
    virtual int ColorRes(YBitmapBase &source, int nBitsPerPixel, unsigned long ulFlags, RGBQUAD *pPalette,
                         HPALETTE hPalette, UINT uColors);
    virtual int ColorRes(int nBitsPerPixel, unsigned long ulFlags, RGBQUAD *pPalette, HPALETTE hPalette,
                         UINT uColors);
    virtual int ChangeViewPerspective(YBitmapBase &source, int nViewPerspective);
    virtual int ChangeViewPerspective(int nViewPerspective);
    virtual int IsClipboardReady();
    virtual int CopyFromClipboard(HWND hWnd);
    virtual int CopyToClipboard(HWND hWnd, UINT uFormats);
    virtual HPALETTE DupPalette(HPALETTE hPalette);
    virtual int GetFixedPalette(RGBQUAD *pPalette, int nBitsPerPixel);
    virtual HPALETTE CreatePaintPalette(HDC hDC);
    virtual HDC CreateYorlDC();
    virtual int DeleteYorlDC(HDC hDC);
    virtual int Load(int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption, struct_file_information *pInfo);
    virtual int Load(int nBitsPerPixel, int nOrder, int nPage, struct_file_information *pInfo);
    virtual int Load(char *pszFile, int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption,
                     struct_file_information *pInfo);
    virtual int Load(char *pszFile, int nBitsPerPixel, int nOrder, int nPage, struct_file_information *pInfo);
    virtual int Save(char *pszFile, int nFormat, int nBitsPerPixel, int nQuality, UINT uFlags,
                     _SAVEFILEOPTION *pOption);
    virtual int Save(char *pszFile, int nFormat, int nBitsPerPixel, int nQuality, int nPage, UINT uFlags);
    virtual int Save(int nFormat, int nBitsPerPixel, int nQuality, UINT uFlags, _SAVEFILEOPTION *pOption);
    virtual int Save(int nFormat, int nBitsPerPixel, int nQuality, int nPage, UINT uFlags);
    virtual int Fill(unsigned long ulColor);
    virtual int Flip();
    virtual int Reverse();
    virtual int Rotate(int nAngle, UINT uFlags, unsigned long ulFillColor);
    virtual int Shear(int nAngle, UINT uHorizontal, unsigned long ulFillColor);
    virtual int Underlay(YBitmapBase &underlay, UINT uFlags);
    virtual int RotateViewPerspective(int nAngle);
    virtual int ClearNegativePixels();

    // Calls the virtual Copy.
    YBitmapBase &operator=(YBitmapBase &source);

    // The record this object owns.
    struct_YORL_Bitmap *GetHandle();
    // Takes the given image over (its record is cleared); the old one is
    // freed with the switch set, else only forgotten. Null empties.
    int SetHandle(struct_YORL_Bitmap *pBitmap, UINT bFree);

    static int ColorResBitmapCS(struct_YORL_Bitmap *pBitmap, BYTE *pRows, int nLines, void *pUserData);

    UINT LockBitmapList(UINT bLock);
    UINT IsBitmapListLocked();

    // Width and height of the view: swapped for view perspectives 4, 5, 7, 8.
    int GetWidth();
    int GetHeight();
    int GetBitsPerPixel();
    int GetBytesPerLine();
    int GetColorOrder();
    unsigned long GetMemSize();
    UINT IsAllocated();
    UINT IsUsingConventionalMemory();
    UINT IsUsingDiskMemory();
    UINT IsProgressive();
    UINT IsMemoryLocked();
    UINT IsInterlaced();
    UINT Is1BitCompressed();
    UINT IsPixelsSigned();
    UINT IsPlayBackWaitUserInput();
    UINT EnablePlayBackWaitUserInput(UINT bEnable);
    UINT IsPlayBackTransparencyEnabled();
    UINT EnablePlayBackTransparency(UINT bEnable);
    int GetViewPerspective();
    void SetViewPerspective(int nViewPerspective);
    int GetXResolution();
    void SetXResolution(int nResolution);
    int GetYResolution();
    void SetYResolution(int nResolution);
    UINT GetDitheringMethod();
    void SetDitheringMethod(UINT uMethod);
    int GetPlayBackLeft();
    void SetPlayBackLeft(int nLeft);
    int GetPlayBackTop();
    void SetPlayBackTop(int nTop);
    unsigned long GetPlayBackDelay();
    void SetPlayBackDelay(unsigned long ulDelay);
    unsigned long GetPlayBackBackGroundColor();
    void SetPlayBackBackGroundColor(unsigned long ulColor);
    unsigned long GetPlayBackTransparentColor();
    void SetPlayBackTransparentColor(unsigned long ulColor);
    UINT GetPlayBackDisposalMethod();
    void SetPlayBackDisposalMethod(UINT uMethod);

    // At most 260 characters; an empty text changes nothing.
    void SetFileName(const char *pszName);
    // Copies min(length + 1, *puSize) bytes, the name cut to end in a zero;
    // a null buffer answers the size needed in *puSize.
    UINT GetFileName(char *pszBuffer, UINT *puSize);
    UINT EnableFileName(UINT bEnable);
    UINT IsFileNameEnabled();

    void SetRotateParams(long lAngle, UINT uFlags, ANNPOINT *pCentre);
    void GetRotateParams(long *plAngle, UINT *puFlags, ANNPOINT *pCentre);

    // The paint palette: the object owns what it is given.
    HPALETTE GetPalette();
    void SetPalette(HPALETTE hPalette);

    // The display library's paint values of the image.
    int GetPaintContrast();
    int GetPaintGamma();
    int GetPaintIntensity();
    int SetPaintContrast(int nContrast);
    int SetPaintGamma(UINT uGamma);
    int SetPaintIntensity(int nIntensity);

    // The object's own display mode (bits 0x1 to 0x100) and default
    // dithering, applied around each paint while local settings are on.
    unsigned long GetDisplayMode();
    int SetDisplayMode(unsigned long ulMask, unsigned long ulValue);
    UINT GetDefaultDithering();
    void SetDefaultDithering(UINT uMethod);
    UINT EnableLocalSettings(UINT uEnable);
    UINT IsLocalSettingsEnabled();
    // Puts the object's settings in force on the calling thread, and the
    // thread's previous ones back.
    void SetLocalSettings();
    void RestoreGlobalSettings();

protected:
    YBase *m_pFile;
    YBase *m_pIsis;
    YBase *m_pTwain;
    YBase *m_pPrint;
    YBase *m_pPaint;
    YBase *m_pDialog;
    YBase *m_pRegion;
    YBase *m_pMemoryFile;
    YBase *m_pPaintEffect;
    YBase *m_pScreenCapture;
    YBase *m_pBarCode;
    UINT m_bAccessed;
    UINT m_bDithering;
    UINT m_bLocalSettings;
    UINT m_uLocalDefaultDithering;
    UINT m_uLocalDisplayModeMask;
    UINT m_uLocalDisplayMode;
    UINT m_uSavedDefaultDithering;
    UINT m_uRestoreMask;
    UINT m_uSavedDisplayMode;
    UINT m_bChangeNotification;
    UINT m_bAlwaysEndNotification;
    UINT m_bRedirectStatusCallBack;
    int32_t m_nRotateAngle;
    UINT m_uRotateFlags;
    ANNPOINT m_RotateCentre;
    UINT m_bSharedHandle;
    YBitmapList *m_pBitmapList;
    int m_nListIndex;
    UINT m_bListLock;
    char m_szFileName[261];
    UINT m_bFileName;
    struct_YORL_Bitmap m_Bitmap;
    struct_YORL_Bitmap *m_pBitmap;
    HPALETTE m_hPaintPalette;
    RECT m_rcSrc;
    RECT m_rcClipSrc;
    RECT m_rcDst;
    RECT m_rcClipDst;

    // The operation protocol around a changing C call (class sources only).
    template <class Call> int Operate(UINT uOperation, UINT uClass, unsigned uSteps, Call call);
    // Runs the call with the image accessed, as Access and Release would.
    template <class Call> int Accessed(Call call);
    // Hands the record to the bitmap list this object is an item of, and
    // unless the list is locked ends the tie.
    void WriteBackToList();
    // StartChanging when the object is live and its switch is on: 1 goes
    // on, anything else is the refusal, recorded.
    int StartNotification(bool bLive, UINT uOperation, UINT uClass);
    // EndChanging when live and on, for a success or with the always-end
    // switch.
    void EndNotification(bool bLive, UINT uOperation, UINT uClass, int nStatus);
    // The factories of this class's companions, filled on the manager's
    // first call.
    static YBase *(*m_pfnCreate[16])();

private:
    bool HasImage() const { return (m_Bitmap.uFlags & BITMAP_ALLOCATED) != 0; }
    void InitializeClass();
    int CopyFamily(UINT uOperation, UINT uClass, int (*call)(struct_YORL_Bitmap *pNew, void *pArgs), void *pArgs);
    void DeletePaintPalette();
    YBase **CompanionMember(tagYWRAPPEROBJECTTYPE nType);

    friend class YBitmapDictionary;
    friend class YChange;
    friend class YBitmapList;
    friend struct ListTies;
    friend struct RowView;
    friend YBase *Yorl_GetObject(tagYWRAPPEROBJECTTYPE, YBase *, YBase *(*)());
};

#endif
