// YMMCapture: a capture window of the capture library (yxcapture, flag bit
// YL_CAPTURE) connected to a driver, its capture, format and dialog calls,
// one sound output ("feed") and one recording, the mixer's lines, and the
// library's seven callbacks as virtual methods.
#ifndef YX_CLASSLIB_CAPTURE_H
#define YX_CLASSLIB_CAPTURE_H

#include <yx/classlib/base.h>
#include <yx/yxcapture.h>

class YXCL_API YMMCapture : public YBase {
public:
    YMMCapture();
    // Makes the window (a child of hWndParent) and connects it to nDriver.
    YMMCapture(HWND hWndParent, int nDriver, char *pszName, unsigned long dwStyle, int x, int y, int cx, int cy);
    static YMMCapture *Yorl_CreateYMMCapture();

    // The callbacks; 1 lets the library go on.
    using YBase::StatusCallBack;
    virtual int EnumDriverCallBack(int nIndex, char *pszName, char *pszVersion);
    virtual int VideoDataCallBack(videoData *pData);
    virtual int AudioDataCallBack(waveData *pData);
    virtual int FeedSoundCallBack(unsigned int uMsg);
    virtual int RecordCallBack(waveData *pData);
    virtual void EnumMixerLineCallBack(_MIXERLINEINFO *pLine);
    virtual int StatusCallBack(char *pszStatus);
    // Closes the window and the feed; an open recording stays open.
    virtual ~YMMCapture();

    // window and driver
    virtual int CreateWin(HWND hWndParent, char *pszName, unsigned long dwStyle, int x, int y, int cx, int cy);
    virtual HWND GetHwnd();
    virtual int DestroyWin();
    virtual int Connect(int nDriver);
    virtual int Disconnect();
    // capture operations: a window and a connection first
    virtual int SetWorkFile(char *pszFile, unsigned long ulSize);
    virtual int CopyFileAs(char *pszFile);
    virtual int SaveFrame(char *pszFile, int nFormat, int nBitsPerPixel, int nQuality, unsigned int uFlags);
    virtual int SetOverlay(unsigned int bOverlay);
    virtual int SetVidOffset(int nX, int nY);
    virtual int CopyToClipboard();
    virtual int SetOptions(tagCAPTUREOPTIONS *pOptions);
    virtual int GetOptions(tagCAPTUREOPTIONS *pOptions);
    virtual int GetStatus(tagCAPSTATUSINFO *pStatus);
    virtual int SetPreview(unsigned int uMode, float fRate, unsigned int uFlags);
    virtual int StopCapture();
    // 3, 5, 6 or 7: the driver's compression, display, format and source dialogs
    virtual int DisplayDlg(unsigned int nDlg);
    virtual int SetVidFormat(BITMAPINFO *pFormat, unsigned int uSize);
    virtual int GetVidFormat(BITMAPINFO *pFormat, unsigned int *puSize);
    virtual int SetAudFormat(waveFormatData *pFormat, unsigned int uSize);
    virtual int GetAudFormat(waveFormatData *pFormat, unsigned int *puSize);
    virtual int StartCapture();
    virtual int EnumDrivers();
    virtual int IsOptionAvailable(unsigned int nOption);
    virtual int StartSingleFrame();
    virtual int SingleFrame();
    virtual int StopSingleFrame();
    virtual int GetFrame();
    virtual int EnableMMCallbacks(unsigned int bVideo, unsigned int bAudio);
    // sound output: no window needed
    virtual int StartFeedSound(char *pszDevice, unsigned int uDevice, waveFormatData *pFormat, unsigned int uBuffers,
                               unsigned int uFlags);
    virtual int StopFeedSound(unsigned int uFlag);
    virtual int FeedSound(waveData *pData);
    virtual int FeedResetSound();
    virtual int PauseFeedSound(unsigned int bPause);
    // formats
    virtual int GetIDFromAud(waveFormatData *pFormat, unsigned int *puID);
    virtual int GetAudFromID(waveFormatData *pFormat, unsigned int uID);
    // sound input
    virtual int OpenRecord(unsigned int uDevice, waveFormatData *pFormat, unsigned int uBuffers, long lBufferSize);
    virtual int StartRecord();
    virtual int StopRecord();
    virtual int CloseRecord();
    virtual int GetDefaultAudFormat(waveFormatData *pFormat, unsigned int *puSize, char *psz1, char *psz2);
    virtual int ChooseAudFormat(HWND hWnd, waveFormatData *pFormat, unsigned int *puSize, char *psz1, char *psz2,
                                unsigned int uFlags);
    // the mixer
    virtual int EnumMixerLines(int nFlags);
    virtual int SetVolume(unsigned long ulLine, unsigned long ulControl, unsigned int uLeft, unsigned int uRight);
    virtual int GetVolume(unsigned long ulLine, unsigned long ulControl, unsigned int *puLeft, unsigned int *puRight);
    virtual int SetMute(unsigned long ulLine, unsigned long ulControl, unsigned int bMute);
    virtual int GetMute(unsigned long ulLine, unsigned long ulControl, unsigned int *pbMute);
    virtual int SetSelect(unsigned long ulLine, unsigned long ulControl, unsigned int bSelect);
    virtual int GetSelect(unsigned long ulLine, unsigned long ulControl, unsigned int *pbSelect);
    virtual int GetAudioPeak(waveFormatData *pFormat, waveData *pData, int *pnPeak);
    virtual int GetMetrics(unsigned int uWhich, void *pOut);
    virtual int EnableStatusCallback(unsigned int bEnable);

    void InitializeClass();
    BOOL IsValid();
    void *GeRecordSoundHandle();
    void *GetFeedSoundHandle();

    static int EnumDriverCS(int nIndex, char *pszName, char *pszVersion, void *pUser);
    static int VideoDataCS(videoData *pData, void *pUser);
    static int AudioDataCS(waveData *pData, void *pUser);
    static int FeedSoundCS(void *hFeed, unsigned int uMsg, void *pUser);
    static int RecordCS(waveData *pData, void *pUser);
    static void EnumMixerLineCS(_MIXERLINEINFO *pLine, void *pUser);
    static int StatusCS(char *pszStatus, void *pUser);

    HWND m_hWnd;

protected:
    unsigned int m_uMMCallbacks; // set by EnableMMCallbacks
    void *m_hRecord;
    void *m_hFeed;
    unsigned int m_uConnected;

private:
    int Ready(); // 1, or -299 without a window, -272 without a connection (recorded)
};

#endif
