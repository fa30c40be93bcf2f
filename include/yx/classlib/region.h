// YBitmapRgn: a bitmap object's region through the display library, with a
// combine mode and an optional transform for every call, and the bitmap's
// change notification around every change.
#ifndef YX_CLASSLIB_REGION_H
#define YX_CLASSLIB_REGION_H

#include <yx/classlib/bitmap.h>
#include <yx/yxregion.h>

class YXCL_API YBitmapRgn : public YBase {
public:
    YBitmapRgn();
    YBitmapRgn(YBitmapBase *pBitmap, UINT uCombineMode);
    virtual ~YBitmapRgn();
    static YBitmapRgn *Yorl_CreateYBitmapRgn();

    // A registered bitmap object with an allocated image (not recorded).
    virtual int IsValid();
    virtual void SetBitmap(YBitmapBase *pBitmap);
    virtual int Free();
    virtual int CreateMaskFromBitmapRgn(YBitmapBase *pMask);
    virtual int IsPtInRgn(int nRow, int nCol);
    // The point's y is the row, its x the column.
    virtual int IsPtInRgn(POINT *pPoint);
    virtual int Offset(int nRowOffset, int nColOffset);
    virtual int SetRgnColor(COLORREF crColor);
    virtual int SetRgnMagicWand(int nX, int nY, UINT uTolerance);
    virtual int SetRgnEllipse(RECT *pRect);
    virtual int SetRgnFromMask(YBitmapBase &mask);
    virtual int SetRgnPolygon(POINT *pPoints, UINT uCount, UINT uFillMode);
    virtual int SetRgnRect(RECT *pRect);
    virtual int SetRgnRoundRect(RECT *pRect, int nWidthEllipse, int nHeightEllipse);
    virtual int GetRgnBounds(RECT *pRect);
    virtual int GetRgnArea(unsigned long *pulArea);
    // The caller keeps and deletes the handle.
    virtual int SetRgnHandle(HRGN hRgn);
    // A new region the caller deletes; null on failure.
    virtual HRGN GetRgnHandle();
    virtual int BitmapHasRgn();

    UINT GetRgnCombineMode();
    UINT SetRgnCombineMode(UINT uMode);
    // Null: the identity transform from now on (the record stays).
    int SetRgnXForm(_RGNXFORM *pXForm);
    int GetRgnXForm(_RGNXFORM *pXForm);

protected:
    YBitmapBase *m_pBitmap;
    UINT m_uCombineMode;
    _RGNXFORM m_XForm;
    UINT m_bUseXForm;

private:
    _RGNXFORM *XForm();
    template <class Call> int Change(UINT uType, Call call);
};

#endif
