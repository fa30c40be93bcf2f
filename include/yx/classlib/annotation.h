// YAnnotation: one object of the annotation engine, held by its handle; the
// wrapper owns the object and destroys it with itself. The kind classes fix
// the kind of object a wrapper holds and offer the operations of that kind.
#ifndef YX_CLASSLIB_ANNOTATION_H
#define YX_CLASSLIB_ANNOTATION_H

#include <yx/classlib/base.h>
#include <yx/yxannotate.h>
#include <yx/yxfile.h>
#include <yx/yxregion.h>

struct struct_YORL_Bitmap;
class YBitmapBase;
class YAnnContainer;
class YAnnAutomation;

class YXCL_API YAnnotation : public YBase {
public:
    YAnnotation();
    static YAnnotation *Yorl_CreateYAnnotation();
    // A new wrapper of the class of the handle's kind, owning it; null for
    // a handle the engine does not know or a kind without a class.
    static YAnnotation *CreateAnnObject(void *hObject);

    // ---- virtual members, in table order -------------------------------------------
    virtual ~YAnnotation();
    virtual int IsClipboardReady();
    virtual int Copy(void *hSource);
    virtual int Copy(YAnnotation &other);
    virtual int CopyToClipboard(UINT uFormat, UINT uSelected, UINT uEmptyFirst, UINT uCheckMenu);
    virtual int CutToClipboard(UINT uFormat, UINT uSelected, UINT uEmptyFirst, UINT uCheckMenu);
    virtual int Define(POINT *pPoint, UINT uState);
    virtual int Destroy(UINT uFlags);
    virtual int Draw(HDC hDC, RECT *pRect);
    virtual int Flip(ANNPOINT *pCentre, UINT uFlags);
    virtual UINT GetActiveState();
    virtual int GetBoundingRect(RECT *pRect);
    virtual int GetContainer(void **phContainer);
    virtual int GetContainer(YAnnContainer *pContainer);
    virtual int GetHyperlink(UINT *puType, UINT *puMessage, UINT *puParam, char *pszText);
    virtual UINT GetHyperlinkLen();
    virtual UINT IsLocked();
    virtual double GetOffsetX();
    virtual double GetOffsetY();
    virtual int GetRect(ANNRECT *pRect);
    virtual UINT GetROP2();
    virtual double GetScalarX();
    virtual double GetScalarY();
    virtual UINT IsSelected();
    virtual ULONG GetTag();
    virtual UINT GetType();
    virtual int GetTopContainer(void **phContainer);
    virtual int GetTopContainer(YAnnContainer *pContainer);
    virtual UINT IsVisible();
    virtual HWND GetWnd();
    virtual int Lock(char *pszKey, UINT uFlags);
    virtual int Move(double dX, double dY, UINT uFlags);
    virtual int Print(HDC hDC, RECT *pRect);
    virtual int Realize(struct_YORL_Bitmap *pBitmap, RECT *pRect);
    virtual int Realize(YBitmapBase *pBitmap, RECT *pRect);
    virtual int Resize(double dX, double dY, ANNPOINT *pCentre, UINT uFlags);
    virtual int Reverse(ANNPOINT *pCentre, UINT uFlags);
    virtual int Remove();
    virtual int Rotate(double dAngle, ANNPOINT *pCentre, UINT uFlags);
    virtual int SendToBack();
    virtual int BringToFront();
    virtual int SetActiveState(UINT uState);
    virtual int SetHyperlink(UINT uType, UINT uMessage, UINT uParam, char *pszText, UINT uFlags);
    virtual int SetOffsetX(double dValue, UINT uFlags);
    virtual int SetOffsetY(double dValue, UINT uFlags);
    virtual int SetROP2(UINT uROP2, UINT uFlags);
    virtual int SetRect(ANNRECT *pRect);
    virtual int SetSelected(UINT uSelected, UINT uFlags);
    virtual int SetScalarX(double dValue, UINT uFlags);
    virtual int SetScalarY(double dValue, UINT uFlags);
    virtual int SetTag(ULONG ulTag, UINT uFlags);
    virtual UINT GetUserMode();
    virtual int SetVisible(UINT uVisible, UINT uFlags, char *pszUserList);
    virtual int GetName(UINT *puShowName, UINT *puLength, char *pszName);
    virtual int SetName(UINT uShowName, char *pszName, UINT uFlags);
    virtual int ShowLockedIcon(UINT uShow, UINT uFlags);
    virtual int Unlock(char *pszKey, UINT uFlags);
    virtual UINT IsFontBold();
    virtual UINT IsFontItalic();
    virtual int GetFontName(char *pszName);
    virtual UINT GetFontNameLen();
    virtual double GetFontSize();
    virtual UINT IsFontStrikeThrough();
    virtual UINT IsFontUnderline();
    virtual int SetFontBold(UINT uValue, UINT uFlags);
    virtual int SetFontItalic(UINT uValue, UINT uFlags);
    virtual int SetFontName(char *pszName, UINT uFlags);
    virtual int SetFontSize(double dSize, UINT uFlags);
    virtual int SetFontStrikeThrough(UINT uValue, UINT uFlags);
    virtual int SetFontUnderline(UINT uValue, UINT uFlags);
    virtual COLORREF GetForeColor();
    virtual int SetForeColor(COLORREF crColor, UINT uFlags);
    virtual COLORREF GetBackColor();
    virtual int SetBackColor(COLORREF crColor, UINT uFlags);
    virtual UINT GetFillMode();
    virtual int SetFillMode(UINT uMode, UINT uFlags);
    virtual int SetAutoMenuItemEnable(int nKind, UINT uItem, UINT uState, UINT uFlags, char *pszUserList);
    virtual int GetAutoMenuItemEnable(int nKind, UINT uItem, UINT *puState);
    virtual int SetAutoMenuState(int nKind, BYTE *pValues, BYTE *pMask, UINT uCount, UINT uFlags);
    virtual int GetAutoMenuState(int nKind, BYTE *pValues, BYTE *pMask, UINT uCount);
    virtual int SetUser(char *pszOldUser, char *pszNewUser, UINT uFlags);
    virtual int Group(UINT uFlags, char *pszUserList);
    virtual int Ungroup(UINT uFlags, char *pszUserList);
    virtual int GetRgnHandle(HRGN *phRgn, _RGNXFORM *pXForm);
    virtual int GetArea(ULONG *pulCount);
    virtual int SetAutoDefaults(void *hAutomation, UINT uFlags);
    virtual int SetAutoDefaults(YAnnAutomation &automation, UINT uFlags);

    // ---- life cycle ------------------------------------------------------------------
    int Create(UINT uKind);
    // 1 when the wrapper holds an object of its kind.
    int IsValid();
    void *GetHandle();
    int IsCreated();
    // Null detaches the held object without destroying it.
    int SetHandle(void *hObject);
    YAnnotation &operator=(YAnnotation &other);

    // ---- operations of some kinds only ------------------------------------------------
    int SetTransparent(UINT uTransparent, UINT uFlags);
    int GetTransparent();
    int SetDpiX(double dDpi, UINT uFlags);
    int SetDpiY(double dDpi, UINT uFlags);
    int GetBitmap(struct_YORL_Bitmap *pBitmap);
    int GetBitmap(YBitmapBase *pBitmap);
    int SetBitmap(struct_YORL_Bitmap *pBitmap, UINT uFlags);
    int SetBitmap(YBitmapBase *pBitmap, UINT uFlags);
    int SetSecondaryBitmap(struct_YORL_Bitmap *pBitmap, UINT uFlags);
    int SetSecondaryBitmap(YBitmapBase *pBitmap, UINT uFlags);
    int SetMetafile(HMETAFILE hMetafile, UINT uType, UINT uFlags);
    int GetMetafile(HMETAFILE *phMetafile);
    UINT GetFillPattern();
    int SetFillPattern(UINT uPattern, UINT uFlags);
    UINT GetLineStyle();
    int SetLineStyle(UINT uStyle, UINT uFlags);
    double GetLineWidth();
    int SetLineWidth(double dWidth, UINT uFlags);
    int GetText(char *pszText);
    UINT GetTextLen();
    int SetText(char *pszText, UINT uFlags);
    UINT GetPolyFillMode();
    int SetPolyFillMode(UINT uMode, UINT uFlags);
    double GetGaugeLength();
    int SetGaugeLength(double dLength, UINT uFlags);
    int GetDistance(double *pdDistance, double *pdDistance2);
    UINT GetUnit(char *pszAbbreviation, UINT *puPrecision);
    UINT GetUnitLen();
    int SetUnit(UINT uUnit, char *pszAbbreviation, UINT uPrecision, UINT uFlags);
    UINT GetPointCount();
    int GetPoints(ANNPOINT *pPoints);
    int SetPoints(ANNPOINT *pPoints, UINT uCount);
    int SetProtractorOptions(UINT uAcute, UINT uUnit, char *pszAbbreviation, UINT uPrecision, double dArcRadius,
                             UINT uFlags);
    int GetProtractorOptions(UINT *puAcute, UINT *puUnit, UINT *puLength, char *pszAbbreviation, UINT *puPrecision,
                             double *pdArcRadius);
    int SetShowFlags(UINT uShowFlags, UINT uFlags);
    int GetShowFlags(UINT *puShowFlags);
    int GetAngle(double *pdAngle);
    int SetNodes(UINT uShow, UINT uGap, UINT uFlags);
    int GetNodes(UINT *puShow, UINT *puGap);
    int SetAutoOptions(UINT uOptions);
    int GetAutoOptions(UINT *puOptions);
    int GetUndoDepth(UINT *puUsed, UINT *puDepth);
    int SetTransparentColor(COLORREF crColor, UINT uFlags);
    int GetTransparentColor(COLORREF *pcrColor);
    int GetObjectFromTag(ULONG ulTag, void **phObject, UINT uFlags);

protected:
    void *m_hAnnObject;
    UINT m_uKind; // set by each class's constructor

    // The engine's kind of a handle, 255 when it cannot be read.
    static UINT KindOf(void *hObject);
    // The wrapper takes a handle of its kind from a from-handle
    // constructor; the caller's variable is cleared.
    void Adopt(void *&hObject);
    int Unrealize(struct_YORL_Bitmap *pBitmap, RECT *pRect);
    int GetSecondaryBitmap(struct_YORL_Bitmap *pBitmap);
    int GetSecondaryBitmap(YBitmapBase *pBitmap);
};

// A container (kind 0): the root of an annotation tree in a window; it
// draws, hit-tests, enumerates, saves, loads and burns in its objects.
class YXCL_API YAnnContainer : public YAnnotation {
public:
    YAnnContainer();
    YAnnContainer(HWND hWnd, ANNRECT *pRect, UINT uVisible);
    explicit YAnnContainer(void *&hObject);
    ~YAnnContainer() override;
    static YAnnContainer *Yorl_CreateYAnnContainer();

    // Once per object the engine visits in Enumerate; 1 goes on.
    virtual int EnumerateCallBack(void *hObject);
    virtual int Create(HWND hWnd, ANNRECT *pRect, UINT uVisible);
    // The item keeps owning its object.
    virtual int Insert(YAnnotation &item, UINT uFlags);
    virtual int SetWnd(HWND hWnd);
    virtual int SetLineStyle(UINT uStyle, UINT uFlags) { return YAnnotation::SetLineStyle(uStyle, uFlags); }
    virtual int SetLineWidth(double dWidth, UINT uFlags) { return YAnnotation::SetLineWidth(dWidth, uFlags); }
    virtual int SetPolyFillMode(UINT uMode, UINT uFlags) { return YAnnotation::SetPolyFillMode(uMode, uFlags); }
    virtual int SetFillPattern(UINT uPattern, UINT uFlags) { return YAnnotation::SetFillPattern(uPattern, uFlags); }
    virtual int SetText(char *pszText, UINT uFlags) { return YAnnotation::SetText(pszText, uFlags); }
    virtual int SetBitmap(struct_YORL_Bitmap *pBitmap, UINT uFlags) { return YAnnotation::SetBitmap(pBitmap, uFlags); }
    virtual int SetBitmap(YBitmapBase *pBitmap, UINT uFlags);
    virtual int SetSecondaryBitmap(struct_YORL_Bitmap *pBitmap, UINT uFlags) {
        return YAnnotation::SetSecondaryBitmap(pBitmap, uFlags);
    }
    virtual int SetSecondaryBitmap(YBitmapBase *pBitmap, UINT uFlags);
    virtual int SetDpiX(double dDpi, UINT uFlags) { return YAnnotation::SetDpiX(dDpi, uFlags); }
    virtual int SetDpiY(double dDpi, UINT uFlags) { return YAnnotation::SetDpiY(dDpi, uFlags); }
    virtual int SetTransparent(UINT uValue, UINT uFlags) { return YAnnotation::SetTransparent(uValue, uFlags); }
    virtual int CopyFromClipboard(HWND hWnd);
    virtual int Enumerate(UINT uFlags, char *pszUserList);
    virtual UINT GetSelectCount();
    virtual int GetSelectItems(void **phItems);
    virtual int GetSelectRect(RECT *pRect);
    virtual int SelectRect(RECT *pRect);
    virtual int SelectPoint(POINT *pPoint);
    virtual int HitTest(POINT *pPoint, UINT *puResult, void **phHit);
    // The wrapper of the object hit, which the caller deletes; null when
    // nothing is hit.
    virtual YAnnotation *HitTest(POINT *pPoint, UINT *puResult);
    virtual int GetItem(void **phItem);
    virtual YAnnotation *GetItem();
    virtual int Save(char *pszFile, UINT uFormat, UINT uFlags);
    // The number of bytes written.
    virtual ULONG SaveOffset(int nFile, long lOffset, UINT uFormat, UINT uFlags);
    virtual int SaveTag(UINT uFormat, UINT uFlags);
    virtual int SaveMemory(UINT uFormat, UINT uFlags, void **phMemory, ULONG *pulSize);
    // The loads take the new container only when it loaded.
    virtual int Load(char *pszFile, _LOADFILEOPTION *pOptions);
    virtual int LoadOffset(int nFile, long lOffset, ULONG ulLength, _LOADFILEOPTION *pOptions);
    virtual int LoadMemory(BYTE *pBuffer, ULONG ulSize);
    virtual int Realize(struct_YORL_Bitmap *pBitmap, RECT *pRect, UINT uFlag);
    virtual int Realize(YBitmapBase *pBitmap, RECT *pRect, UINT uFlag);
    virtual int Unrealize(struct_YORL_Bitmap *pBitmap, RECT *pRect, UINT uFlag);
    virtual int Unrealize(YBitmapBase *pBitmap, RECT *pRect, UINT uFlag);
    virtual int SetUserMode(UINT uMode);
    virtual double GetLineWidth() { return YAnnotation::GetLineWidth(); }
    virtual UINT GetLineStyle() { return YAnnotation::GetLineStyle(); }
    virtual UINT GetFillPattern() { return YAnnotation::GetFillPattern(); }
    virtual int SetTransparentColor(COLORREF crColor, UINT uFlags) {
        return YAnnotation::SetTransparentColor(crColor, uFlags);
    }
    virtual int GetObjectFromTag(ULONG ulTag, void **phObject, UINT uFlags) {
        return YAnnotation::GetObjectFromTag(ulTag, phObject, uFlags);
    }
    virtual int SetNodes(UINT uShow, UINT uGap, UINT uFlags) { return YAnnotation::SetNodes(uShow, uGap, uFlags); }
    using YAnnotation::Realize;

    static int EnumerateCS(void *hObject, void *pUserData);

private:
    // Takes a new engine container that a create, load or paste gave.
    // (by reference: read once the engine has filled it)
    int Took(int nStatus, ANNHANDLE &hNew);
};

// The automation object (kind 16): the engine's interactive editor over one
// container in a window, which it does not own.
class YXCL_API YAnnAutomation : public YAnnotation {
public:
    explicit YAnnAutomation(UINT uCreate);
    explicit YAnnAutomation(void *&hObject);
    ~YAnnAutomation() override;
    static YAnnAutomation *Yorl_CreateYAnnAutomation();

    virtual int Create();
    virtual int GetAutoContainer(void **phContainer);
    // The container wrapper then owns the automation's container.
    virtual int GetAutoContainer(YAnnContainer *pContainer);
    virtual UINT IsAutoDrawEnabled();
    virtual UINT IsAutoMenuEnabled();
    virtual int GetAutoText(UINT uId, char *pszText);
    virtual UINT GetAutoTextLen(UINT uId);
    virtual double GetDpiX();
    virtual double GetDpiY();
    virtual UINT IsHyperlinkMenuEnabled();
    virtual UINT GetTool();
    virtual int SetTransparent(UINT uValue, UINT uFlags) { return YAnnotation::SetTransparent(uValue, uFlags); }
    virtual int SetAutoContainer(void *hContainer);
    virtual int SetAutoContainer(YAnnContainer *pContainer);
    virtual int SetAutoDrawEnabled(UINT uEnable);
    virtual int SetAutoMenuEnabled(UINT uEnable);
    virtual int SetAutoText(UINT uId, char *pszText);
    virtual int SetDpiX(double dDpi, UINT uFlags) { return YAnnotation::SetDpiX(dDpi, uFlags); }
    virtual int SetDpiY(double dDpi, UINT uFlags) { return YAnnotation::SetDpiY(dDpi, uFlags); }
    virtual int SetHyperlinkMenuEnabled(UINT uEnable, UINT uFlags);
    virtual int SetTool(UINT uTool);
    virtual int SetUndoDepth(UINT uLevels);
    // Undoes up to that many levels, stopping at the first failure.
    virtual int Undo(UINT uLevels);
    virtual int SetBitmapDpiX(double dDpi, UINT uFlags);
    virtual int SetBitmapDpiY(double dDpi, UINT uFlags);
    virtual double GetBitmapDpiX();
    virtual double GetBitmapDpiY();
    virtual UINT GetFillPattern() { return YAnnotation::GetFillPattern(); }
    virtual int SetFillPattern(UINT uPattern, UINT uFlags) { return YAnnotation::SetFillPattern(uPattern, uFlags); }
    virtual UINT GetLineStyle() { return YAnnotation::GetLineStyle(); }
    virtual int SetLineStyle(UINT uStyle, UINT uFlags) { return YAnnotation::SetLineStyle(uStyle, uFlags); }
    virtual double GetLineWidth() { return YAnnotation::GetLineWidth(); }
    virtual int SetLineWidth(double dWidth, UINT uFlags) { return YAnnotation::SetLineWidth(dWidth, uFlags); }
    virtual int GetText(char *pszText) { return YAnnotation::GetText(pszText); }
    virtual UINT GetTextLen() { return YAnnotation::GetTextLen(); }
    virtual int SetText(char *pszText, UINT uFlags) { return YAnnotation::SetText(pszText, uFlags); }
    virtual UINT GetPolyFillMode() { return YAnnotation::GetPolyFillMode(); }
    virtual int SetPolyFillMode(UINT uMode, UINT uFlags) { return YAnnotation::SetPolyFillMode(uMode, uFlags); }
    virtual double GetGaugeLength() { return YAnnotation::GetGaugeLength(); }
    virtual int SetGaugeLength(double dLength, UINT uFlags) { return YAnnotation::SetGaugeLength(dLength, uFlags); }
    virtual int GetDistance(double *pdDistance, double *pdDistance2) {
        return YAnnotation::GetDistance(pdDistance, pdDistance2);
    }
    virtual UINT GetUnit(char *pszAbbreviation, UINT *puPrecision) {
        return YAnnotation::GetUnit(pszAbbreviation, puPrecision);
    }
    virtual UINT GetUnitLen() { return YAnnotation::GetUnitLen(); }
    virtual int SetUnit(UINT uUnit, char *pszAbbreviation, UINT uPrecision, UINT uFlags) {
        return YAnnotation::SetUnit(uUnit, pszAbbreviation, uPrecision, uFlags);
    }
    virtual int SetAutoOptions(UINT uOptions) { return YAnnotation::SetAutoOptions(uOptions); }
    virtual int GetAutoOptions(UINT *puOptions) { return YAnnotation::GetAutoOptions(puOptions); }
    virtual int GetUndoDepth(UINT *puUsed, UINT *puDepth) { return YAnnotation::GetUndoDepth(puUsed, puDepth); }
    virtual int SetTransparentColor(COLORREF crColor, UINT uFlags) {
        return YAnnotation::SetTransparentColor(crColor, uFlags);
    }
    virtual int GetTransparentColor(COLORREF *pcrColor) { return YAnnotation::GetTransparentColor(pcrColor); }
    virtual int SetNodes(UINT uShow, UINT uGap, UINT uFlags) { return YAnnotation::SetNodes(uShow, uGap, uFlags); }
    virtual int GetNodes(UINT *puShow, UINT *puGap) { return YAnnotation::GetNodes(puShow, puGap); }
    virtual int SetShowFlags(UINT uShowFlags, UINT uFlags) { return YAnnotation::SetShowFlags(uShowFlags, uFlags); }
    virtual int GetShowFlags(UINT *puShowFlags) { return YAnnotation::GetShowFlags(puShowFlags); }
};

#include <yx/classlib/annkinds.h>

#endif
