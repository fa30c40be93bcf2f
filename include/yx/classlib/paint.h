// YDraw binds a bitmap object to a device context; YPaint paints the bitmap
// there through the display library, with the bitmap's paint rectangles,
// palette and local settings.
#ifndef YX_CLASSLIB_PAINT_H
#define YX_CLASSLIB_PAINT_H

#include <yx/classlib/bitmap.h>
#include <yx/yxdisplay.h>

class YXCL_API YDraw : public YBase {
public:
    YDraw();
    virtual ~YDraw();
    static YDraw *Yorl_CreateYDraw();

    // Answers the previous one.
    HDC SetDC(HDC hDC);
    HDC GetDC();
    void SetBitmap(YBitmapBase *pBitmap);
    // 1 with a device context and a live bitmap object.
    int IsValid();

protected:
    YBitmapBase *m_pBitmap;
    HDC m_hDC;
};

class YXCL_API YPaint : public YDraw {
public:
    YPaint();
    YPaint(YBitmapBase *pBitmap, HDC hDC);
    virtual ~YPaint();
    static YPaint *Yorl_CreateYPaint();

    virtual int FrameRgn(UINT uFrameType, RGNXFORM *pXForm);
    virtual int ColorRgn(unsigned long ulColor, RGNXFORM *pXForm);
    virtual int PaintDCBuffer(YBuffer &rows, int nRow, int nCount, unsigned long ulROP);
    virtual int PaintDC(unsigned long ulROP);
    virtual int PaintRgnDC(unsigned long ulROP);
    virtual int PaintRgnDCBuffer(YBuffer &rows, int nRow, int nCount, unsigned long ulROP);
};

#endif
