// YDialog: the imaging dialogs of the dialogs library for one bitmap object.
// It keeps every value the dialogs take and give back between calls, puts
// the previous values back when a dialog fails, asks the dialogs to preview
// and to apply their operation (auto-process), and tells the bitmap's change
// notification of both.
#ifndef YX_CLASSLIB_DIALOG_H
#define YX_CLASSLIB_DIALOG_H

#include <yx/classlib/bitmap.h>
#include <yx/yxdialogs.h>

class YXCL_API YDialog : public YBase {
public:
    YDialog();
    explicit YDialog(YBitmapBase *pBitmap);
    static YDialog *Yorl_CreateYDialog();

    // The Help button of a dialog and WM_HELP; the default does nothing.
    virtual void DialogHelpCallBack(int nDialog, int nControl);
    // Frees the look-up table.
    virtual ~YDialog();

    virtual int DoModalFileOpen(HWND hWnd, UINT uFlags);
    virtual int DoModalGetAngle(HWND hWnd, UINT uFlags);
    virtual int DoModalGetSize(HWND hWnd, UINT uFlags);
    virtual int DoModalGetFilter(HWND hWnd, UINT uFlags);
    virtual int DoModalGetChange(HWND hWnd, UINT uFlags);
    virtual int DoModalGetGamma(HWND hWnd);
    virtual int DoModalGetNoise(HWND hWnd);
    virtual int DoModalGetEmboss(HWND hWnd);
    virtual int DoModalGetRange(HWND hWnd);
    virtual int DoModalColorRes(HWND hWnd, UINT uFlags);
    virtual int DoModalFileSave(HWND hWnd, UINT uFlags, _FILESAVEFORMAT *pFormats, int nCount);
    // The table is kept after success only with the keep-table flag.
    virtual int DoModalWindowLevel(HWND hWnd, UINT bKeepTable);
    virtual int DoModalGetEffect(HWND hWnd, UINT uFlags);
    virtual int DoModalGetShape(HWND hWnd, UINT uFlags);
    virtual int DoModalGetText(HWND hWnd, UINT uFlags);
    virtual int DoModalGetGradient(HWND hWnd, UINT uFlags);
    virtual int DoModalGetTransition(HWND hWnd, UINT uFlags);
    virtual int DoModalGetDirectory(char *pszDirectory, int nSize, HWND hWnd, UINT uFlags);
    virtual int DoModalGetContourFilter(HWND hWnd, UINT uFlags);

    // Every member back to its default.
    void InitializeClass();

    // Also takes the bitmap's size and, when it keeps one, its file name.
    int SetBitmap(YBitmapBase *pBitmap);
    YBitmapBase *GetBitmap();
    int IsValid();

    UINT EnablePreview(UINT bEnable);
    UINT IsPreviewEnabled();
    UINT EnableAutoProcess(UINT bEnable);
    UINT IsAutoProcessEnabled();
    UINT EnableHelpButton(UINT bEnable);
    UINT IsHelpButtonEnabled();

    long GetAngle();
    int SetAngle(long lAngle);
    UINT GetAngleFlag();
    int SetAngleFlag(UINT uFlag);
    int GetNewWidth();
    int SetNewWidth(int nWidth);
    int GetNewHeight();
    int SetNewHeight(int nHeight);
    int GetBitsPerPixel();
    int SetBitsPerPixel(int nBits);
    UINT GetDirection();
    int SetDirection(UINT uDirection);
    UINT GetDepth();
    int SetDepth(UINT uDepth);
    int GetRange();
    int SetRange(int nRange);
    UINT GetChannel();
    int SetChannel(UINT uChannel);
    UINT GetGamma();
    int SetGamma(UINT uGamma);
    UINT GetLowRange();
    int SetLowRange(UINT uLow);
    UINT GetHighRange();
    int SetHighRange(UINT uHigh);
    int GetChange();
    int SetChange(int nChange);
    int GetLowBit();
    int SetLowBit(int nBit);
    int GetHighBit();
    int SetHighBit(int nBit);
    UINT GetLowLevel();
    int SetLowLevel(UINT uLevel);
    UINT GetHighLevel();
    int SetHighLevel(UINT uLevel);
    COLORREF GetStartColor();
    int SetStartColor(COLORREF cr);
    COLORREF GetEndColor();
    int SetEndColor(COLORREF cr);
    COLORREF GetBackColor();
    int SetBackColor(COLORREF cr);
    YBitmapBase *GetBackgroundBitmap();
    int SetBackgroundBitmap(YBitmapBase *pBitmap);
    YBitmapBase *GetForegroundBitmap();
    int SetForegroundBitmap(YBitmapBase *pBitmap);
    UINT GetColorResFlags();
    UINT GetProcess();
    UINT IsSpatialFilter();
    uint32_t *GetLookUpTable();
    UINT GetLookUpTableLength();
    UINT GetResizeFlags();
    // 0, 2 and 4; anything else is -13.
    int SetResizeFlags(UINT uFlags);
    // The spatial filter when the filter is spatial, else 0; the binary
    // filter when it is not, else 0.
    UINT GetSpatialFilter();
    UINT GetBinaryFilter();

    int SetFileName(const char *pszName);
    int GetFileName(char *pszBuffer, UINT uSize);
    int SetOpenFileName(OPENFILENAMEA *pRecord);
    void GetOpenFileNameA(OPENFILENAMEA *pRecord);
    int SetFileOpenParameters(_FILEOPENPARM *pRecord);
    void GetFileOpenParameters(_FILEOPENPARM *pRecord);
    int SetFileSaveParameters(_FILESAVEPARM *pRecord);
    void GetFileSaveParameters(_FILESAVEPARM *pRecord);
    int SetEffectParameters(_EFXDLGPARM *pRecord);
    void GetEffectParameters(_EFXDLGPARM *pRecord);
    int SetGradientParameters(_GRADDLGPARM *pRecord);
    void GetGradientParameters(_GRADDLGPARM *pRecord);
    int SetContourParameters(_CONTOURDLGPARM *pRecord);
    void GetContourParameters(_CONTOURDLGPARM *pRecord);
    int SetShapeParameters(_SHAPEDLGPARM *pRecord);
    void GetShapeParameters(_SHAPEDLGPARM *pRecord);
    int SetTextParameters(_TEXTDLGPARM *pRecord);
    void GetTextParameters(_TEXTDLGPARM *pRecord);
    int SetTransitionParameters(_TRANSDLGPARM *pRecord);
    void GetTransitionParameters(_TRANSDLGPARM *pRecord);

    static void DialogHelpCS(int32_t nDialog, int32_t nControl, void *pUserData);
    static int GetString(UINT uIndex, char *pszBuffer);
    static int GetStringLen(UINT uIndex, UINT *puLength);
    static int SetString(UINT uIndex, const char *pszText);
    static HFONT SetFont(HFONT hFont);

protected:
    YBitmapBase *m_pBitmap;
    UINT m_bPreview;
    UINT m_bAutoProcess;
    OPENFILENAMEA m_ofn;
    char m_szFileName[260];
    _FILEOPENPARM m_Open;
    _FILESAVEPARM m_Save;
    int m_nBitsPerPixel;
    UINT m_uColorResFlags;
    long m_lAngle;
    UINT m_uResizeFlags;
    COLORREF m_crBack;
    UINT m_uAngleFlag;
    int m_nChange;
    UINT m_uProcess;
    _EFXDLGPARM m_Effect;
    UINT m_uDirection, m_uDepth;
    UINT m_uSpatialFilter, m_uBinaryFilter;
    UINT m_bSpatial;
    UINT m_uGamma;
    _GRADDLGPARM m_Gradient;
    _CONTOURDLGPARM m_Contour;
    int m_nRange;
    UINT m_uChannel;
    UINT m_uLowRange, m_uHighRange;
    _SHAPEDLGPARM m_Shape;
    YBitmapBase *m_pBackground;
    int m_nNewWidth, m_nNewHeight;
    YBitmapBase *m_pForeground;
    _TEXTDLGPARM m_Text;
    _TRANSDLGPARM m_Transition;
    UINT m_bHelpButton;
    uint32_t *m_pLUT;
    UINT m_uLUTLength;
    int m_nLowBit, m_nHighBit;
    UINT m_uLowLevel, m_uHighLevel;
    COLORREF m_crStart, m_crEnd;
    char m_szSampleText[8];

private:
    // The common course of a dialog method around the library's call.
    template <class Call, class Restore>
    int Course(UINT uCode, UINT uFlags, Call call, Restore restore, int nChecks = 0);
    UINT PrepareUIFlags(UINT uCode, UINT *puFlags);
    YxCOMMDLGHELPCB Help();
    // The file dialog record filled for the open and save dialogs.
    void PrepareFileRecord(HWND hWnd, const char *pszTitle);
};

#endif
