// YMultimedia: one media handle of the media library (yxmedia, flag bit
// YL_MEDIA), its playback window of class "YorlMultimediaControl", and the
// library's compressor and event callbacks as virtual methods.
#ifndef YX_CLASSLIB_MULTIMEDIA_H
#define YX_CLASSLIB_MULTIMEDIA_H

#include <yx/classlib/bitmaplist.h>
#include <yx/yxmedia.h>

// Holds one media record by value and turns loading, playing, recording, frame editing and
// conversion into virtual methods that act on it. Playback is shown in a window that CreateWin
// makes on first need and whose handle is kept in m_hWnd. The library and Windows call back
// through static functions, which have no object of their own and must find it from what they are
// handed. From there a call goes on to the virtual callbacks, which a derived class overrides to
// follow events or to pick compressors.
class YXCL_API YMultimedia : public YBase {
public:
    YMultimedia();
    // Takes the media over: the caller's record is cleared.
    explicit YMultimedia(tagMEDIAHANDLE *pHandle);
    static YMultimedia *Yorl_CreateYMultimedia();

    // 1 goes on to the next compressor; anything else stops the enumeration.
    virtual int EnumCompressorsCallBack(char *pszName);
    // Codes 6, 7, 8, 9: playing started, stopped, paused, resumed.
    virtual int EventCallBack(int nEvent);
    // Once this body runs, the derived part of the object is already gone, so an event arriving
    // now reaches this class's EventCallBack and no override. A derived class that depends on its
    // override must stop playing in its own destructor.
    virtual ~YMultimedia();
    virtual int Load(char *pszFile, int nMode);
    virtual int Free();
    virtual int Play(char *psz);
    virtual int Stop();
    virtual int Pause();
    virtual int MarkClip(LONG lStart, LONG lEnd);
    virtual int SetSrcRect(int x, int y, int cx, int cy);
    virtual int SetSrcRect(RECT *pRect);
    virtual int SetDstRect(int x, int y, int cx, int cy);
    virtual int SetDstRect(RECT *pRect);
    virtual int SetPlayExt(HWND hWnd, int x, int y, int cx, int cy, unsigned long dwStyle);
    // LONG is a signed 32-bit number on Windows, in 64-bit programs too, so one buffer can be at
    // most 2,147,483,647 bytes long.
    virtual int LoadMemory(char *pBuffer, LONG lSize);
    virtual int SaveFile(char *pszFile, int nType, char *pszVideo, char *pszAudio, char *pszAudioFormat,
                         tagCOMPRESSIONOPTS *pOpts);
    virtual int EnumVideoCompressors();
    virtual int EnumAudioCompressors();
    virtual int EnumAudioFormats(char *pszCompressor);
    virtual int GetBitmap(struct_YORL_Bitmap *pBitmap, LONG lPos);
    virtual int GetBitmap(YBitmapBase *pBitmap, LONG lPos);
    virtual int SetTimeFormat(int nFormat);
    // The Windows headers define GetTimeFormat as a macro, so a call written without the final A
    // lands here in an ANSI build but turns into GetTimeFormatW, which this class does not have,
    // in a Unicode build.
    virtual int GetTimeFormatA(int *pnFormat);
    // The target comes before the source, and both formats are plain ints, so swapped formats
    // still compile and convert the wrong way round.
    virtual int ConvertTime(LONG *plTarget, int nTargetFormat, LONG lSource, int nSourceFormat);
    virtual int Resume();
    virtual int StartRecord(char *pszFile, int nDevice, int nFormat);
    virtual int StopRecord();
    virtual int GetDefaultCompressionOpts(tagCOMPRESSIONOPTS *pOpts);
    virtual int ConvertFromBitmapList(char *pszFile, int nRate, int nReserved, void *hList, char *pszVideo,
                                      tagCOMPRESSIONOPTS *pOpts);
    // Chosen when the argument is a YBitmapList pointer. A pointer of another, unrelated type
    // converts to void * and silently selects the overload above, which takes it for a raw list
    // handle.
    virtual int ConvertFromBitmapList(char *pszFile, int nRate, int nReserved, YBitmapList *pList, char *pszVideo,
                                      tagCOMPRESSIONOPTS *pOpts);
    virtual int AdjustWin(int x, int y, int cx, int cy);
    virtual int SetParentWin(HWND hWnd);
    virtual int SetMessageWin(HWND hWnd);
    virtual int GetCurrentPos(LONG *plPos);
    virtual int SetCurrentPos(LONG lPos);
    virtual int SetWinVisible(UINT bVisible);
    virtual int ReplaceFrame(LONG lFrame, struct_YORL_Bitmap *pBitmap);
    virtual int ReplaceFrame(LONG lFrame, YBitmapBase *pBitmap);
    virtual int InsertFrame(LONG lFrame, struct_YORL_Bitmap *pBitmap);
    virtual int InsertFrame(LONG lFrame, YBitmapBase *pBitmap);
    virtual int DeleteFrames(LONG lFrame, LONG lCount, unsigned long uFlags);
    virtual int CopyFrames(LONG lFrame, LONG lCount, unsigned long uFlags);
    virtual int PasteFrames(LONG lFrame, LONG lCount, unsigned long uFlags);
    virtual int SetActive(int nStream);
    virtual int AddStream(UINT uType, void *pFormat, char *pszCompressor, int nRate, tagCOMPRESSIONOPTS *pOpts);
    virtual int GetStreamType(int nStream, UINT *puType);
    virtual int Create();
    virtual int Init();
    virtual int IsClipboardReady();
    virtual int DeleteStream(int nStream);
    virtual int IsPlaying();
    virtual int SetRate(double dRate);
    virtual double GetRate();
    virtual int SetVolume(int nVolume);
    virtual int GetVolume();
    virtual int SetBalance(int nBalance);
    virtual int GetBalance();
    virtual int EnableEventCallback(UINT bEnable);

    int IsAllocated();
    int GetWidth();
    int GetHeight();
    int GetOpenMode();
    int GetLength();
    int GetEditInfo(tagEDITINFO *pInfo);
    // The playback window, made on first need (child and visible).
    HWND CreateWin(HWND hWndParent, int nID, UINT dwStyle, int x, int y, int cx, int cy);
    tagMEDIAHANDLE *GetHandle();
    ATOM RegisterMultimediaWinClass();
    // Windows refuses to unregister a window class while a window of it still exists, so the
    // playback windows have to be destroyed first.
    BOOL UnRegisterMultimediaWinClass();

    static int IsOptionAvailable(char *pszCompressor, int nType, int nOption);
    static int DisplayDlg(HWND hWnd, char *pszCompressor, int nType, int nDlg);
    static int EnumCompressorsCS(char *pszName, void *pUser);
    static void EventCS(void *pMedia, int nEvent, void *pUser);
    static LRESULT CALLBACK MultimediaWinProcCS(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd;

protected:
    // The key (the handle's address once events are enabled) and the owner.
    struct EventEntry {
        void *pKey;
        YMultimedia *pOwner;
    } m_Event;
    // Embedded rather than pointed to, so its address stays the same for the object's whole life
    // and can serve as the key in m_Event.
    tagMEDIAHANDLE m_Handle;

private:
    void Enter();
    int Forward(int nStatus);
    uint32_t Field(size_t uOffset) const;
    void DropWindow(int nStatus);
};

#endif
