// YAnimationWindow: a bitmap window that shows the frames of an animation
// (GIF and AVI files, or any frame list), edits their playback settings,
// saves them as a GIF and plays them by timer or while the file loads.
#ifndef YX_CLASSLIB_ANIMWINDOW_H
#define YX_CLASSLIB_ANIMWINDOW_H

#include <yx/classlib/bitmaplist.h>
#include <yx/classlib/window.h>
#include <yx/yxdisplay.h>

#define AWM_START 0x8123
#define AWN_FIRSTFRAME (WM_USER + 235)
#define AWN_LASTFRAME (WM_USER + 236)
#define AWN_NEXTFRAME (WM_USER + 237)
#define AWN_PREVIOUSFRAME (WM_USER + 238)
#define AWN_MOVETOFRAME (WM_USER + 239)
#define AWN_ANIMATE (WM_USER + 240)

class YAnimationWindow;

// The record of the parent's messages; it lives for the SendMessage.
struct AWNOTIFY {
    HWND hWnd;
    YAnimationWindow *pObject;
    int32_t nEvent;
    int32_t nIndex;
};

class YXCL_API YAnimationWindow : public YBitmapWindow {
public:
    YAnimationWindow();
    YAnimationWindow(HWND hParent, YBitmapList *pBitmapList, UINT bAutoAnimate, int nId, unsigned long ulStyle, int nX,
                     int nY, int nWidth, int nHeight);
    static YAnimationWindow *Yorl_CreateYAnimationWindow();
    static YBase *Yorl_ObjectManager(tagYWRAPPEROBJECTTYPE nType, YBase *pOwner, YBase *(**ppfnCreate)());

    YBase *Dialog() override;
    YBase *Region() override;
    YBase *Paint() override;
    YBase *PaintEffect() override;
    YBase *Twain() override;
    YBase *Isis() override;
    YBase *MemoryFile() override;
    YBase *File() override;
    YBase *Print() override;
    YBase *ScreenCapture() override;
    YBase *VectorDialog() override;
    YBase *VectorFile() override;
    YBase *VectorMemoryFile() override;
    YBase *VectorLayer() override;
    YBase *VectorObject() override;
    YBase *BarCode() override;
    ~YAnimationWindow() override;
    int StartChanging(UINT uOperation, UINT uClass) override;
    void EndChanging(UINT uOperation, UINT uClass, int nStatus) override;
    int Load(int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption, struct_file_information *pInfo) override;
    int Load(int nBitsPerPixel, int nOrder, int nPage, struct_file_information *pInfo) override;
    int Load(char *pszFile, int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption,
             struct_file_information *pInfo) override;
    int Load(char *pszFile, int nBitsPerPixel, int nOrder, int nPage, struct_file_information *pInfo) override;
    LRESULT MsgProcCallBack(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    int OnFileDropped(char *pszFile, UINT uIndex, UINT uCount) override;

    // ---- new virtual members, in table order --------------------------------
    virtual int PlayWhileLoad();
    virtual int MoveFirstFrame();
    virtual int MoveLastFrame();
    virtual int MovePreviousFrame();
    virtual int MoveNextFrame();
    virtual int MoveToFrame(UINT uIndex);
    virtual int Save();
    virtual void AnimateEvent(int nEvent, int nIndex);

    // ---- settings ------------------------------------------------------------
    UINT EnableAutoAnimate(UINT uEnable);
    UINT IsAutoAnimateEnabled();
    UINT EnableAutoLoop(UINT uEnable);
    UINT IsAutoLoopEnabled();
    UINT EnableLoop(UINT uEnable);
    UINT IsLoopEnabled();
    UINT EnablePlayWhileLoad(UINT uEnable);
    UINT IsPlayWhileLoadEnabled();
    UINT EnableAnimateEvent(UINT uEnable);
    void SetBackgroundColor(COLORREF crColor);
    COLORREF GetBackgroundColor();
    int GetAnimationBitsPerPixel();
    int GetAnimationColorOrder();
    int GetAnimationWidth();
    int GetAnimationHeight();
    HWND GetAnimationWindow();

    // ---- the frame list ----------------------------------------------------
    // ppKeep non-null: the previous list object is handed back through it
    // (the caller's to delete) instead of being destroyed.
    int SetBitmapList(YBitmapList *pBitmapList, YBitmapList **ppKeep, int nBitsPerPixel, int nColorOrder);
    int DestroyBitmapList();
    int InsertFrame(YBitmapBase *pBitmap, UINT uIndex);
    int RemoveFrame(UINT uIndex, YBitmapBase *pBitmap);
    UINT GetCount();
    UINT GetCurrentIndex();
    int GetAt(UINT uIndex, YBitmapBase *pBitmap, UINT uFlags);
    int SetAt(UINT uIndex, YBitmapBase *pBitmap, UINT uFlags);
    int ResetBitmap(UINT uIndex);
    int GetShownFrame() { return m_nShownFrame; }

    // ---- per-frame settings (index -1: every frame for the Set calls) --------
    int SetDelay(int nDelay, UINT uIndex);
    int GetDelay(UINT uIndex);
    int SetDisposalMethod(UINT uMethod, UINT uIndex);
    int GetDisposalMethod(UINT uIndex);
    int SetPosition(int nLeft, int nTop, UINT uIndex);
    int GetPosition(int *pnLeft, int *pnTop, UINT uIndex);
    int EnableTransparency(UINT bEnable, COLORREF crTransparent, UINT uIndex);
    int IsTransparencyEnabled(UINT *pbEnabled, COLORREF *pcrColor, UINT uIndex);
    int WaitForUserInput(UINT bWait, UINT uIndex);
    int IsWaitingForUserInput(UINT uIndex);

    // ---- navigation -----------------------------------------------------------
    using YBitmapWindow::Move;
    int Move(UINT uIndex, UINT bTakeFormat);
    int IsValidAnimation();
    int IsFirstFrame();
    int IsLastFrame();
    int IsNextFrameAvailable();
    int IsPreviousFrameAvailable();

    // ---- colour resolution -------------------------------------------------------
    int ColorResItems(int nBitsPerPixel, unsigned long ulFlags, RGBQUAD *pPalette, HPALETTE hPalette, UINT uColors);
    int DoModalColorResItems(HWND hWndOwner);

    // ---- playback ---------------------------------------------------------------
    int PlayAnimation();
    int StopAnimation();
    int IsPlaying();
    int PreProcessing();
    int PlayProcessing();
    int PlayProcessing(HWND hWnd, UINT bLoop);
    int PostProcessing();
    void AnimationTimer();
    static int PlayCallback(struct_file_information *pInfo, struct_YORL_Bitmap *pBitmap, void *pRow, uint32_t uFlags,
                            int nRow, int nLines, void *pUserData);
    int CancelWait();
    int GetRemainingDelay();
    int DoEvents(UINT *pKeyPressed, UINT uKey);
    void PrepareNewAnimation();

    static int m_bLoadPlayback;

protected:
    void InitializeClass();
    // Event code and index to the hook and the parent, as the code says.
    void RaiseEvent(int nEvent, int nIndex, int nStatus);
    void SendAnimate(int nEvent, int nIndex);
    // The window's zoom applied again to the image it now holds.
    void ApplyZoomAgain();
    // One loop over one frame or all (-1): the temporary object holds the
    // frame for the change.
    template <class Change> int ForFrames(UINT uIndex, Change change);
    template <class Read> int ReadFrame(UINT uIndex, Read read);
    int Playing(); // -1037 recorded while playing

    struct_file_information m_FileInfo;
    HPLAYBACK m_hPlayback;
    YBitmapBase m_Canvas;
    YBitmapList *m_pBitmapList;
    int m_nPlayMode;
    UINT m_nSavedToolType;
    int m_bPlayWhileLoad;
    int m_nShownFrame;
    uint32_t m_nPlaybackState;
    int m_bAutoAnimate;
    int m_bAutoLoop;
    int m_bLoop;
    int m_bAnimateEvent;
    int m_bPlaying;
    int m_bSwapping;
    int m_bStopRequested;
    int m_bValidAnimation;
    COLORREF m_crBackground;
    int m_nBitsPerPixel;
    int m_nColorOrder;

    static YBase *(*m_pfnCreate[16])();
};

#endif
