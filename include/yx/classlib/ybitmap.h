// YBitmap: the bitmap class applications use. It adds the image-processing
// library's filters, colour and intensity operations, histograms and
// document clean-up, and the display library's half-toning and window
// levelling; the clean-up callbacks become virtual methods.
#ifndef YX_CLASSLIB_YBITMAP_H
#define YX_CLASSLIB_YBITMAP_H

#include <yx/classlib/bitmap.h>
#include <yx/yximgproc.h>

// Wraps the image-processing library's operations on one bitmap as methods that answer an int
// status. The private Process template holds the steps the operations share and answers -1000 when
// the object has no image. For the operations that report what they find, the library needs a
// plain function, so a static method ending in CS stands beside a virtual one ending in CallBack,
// which a subclass overrides. Companion objects such as dialogs and files come from
// Yorl_ObjectManager, which works with a table of creator functions shared by the whole class.
class YXCL_API YBitmap : public YBitmapBase {
public:
    // An array such as YBitmap planes[3], the form ColorMerge and ColorSeparate take, needs this
    // constructor.
    YBitmap();
    // Takes the caller's image over; the caller's record is cleared.
    explicit YBitmap(struct_YORL_Bitmap *pBitmap);
    YBitmap(UINT uWidth, UINT uHeight, UINT uBitsPerPixel, UINT uOrder, RGBQUAD *pPalette, UINT uViewPerspective,
            unsigned long ulFillColor, UINT uMemory);
    YBitmap(BITMAPINFO *pInfo, BYTE *pBits);
    YBitmap(HDC hDC, HBITMAP hBitmap, HPALETTE hPalette);
    // An empty bitmap that copies the other through the virtual Copy.
    YBitmap(YBitmap &other);
    // The source is a non-const reference, as in the copy constructor, so neither a const bitmap
    // nor a temporary can be assigned. No move operations are generated either, because the class
    // declares its own copying.
    YBitmap &operator=(YBitmap &other);
    virtual ~YBitmap();
    static YBitmap *Yorl_CreateYBitmap();

    // The companions through this class's own manager.
    static YBase *Yorl_ObjectManager(tagYWRAPPEROBJECTTYPE nType, YBase *pOwner, YBase *(**ppfnCreate)());
    // The sixteen companion getters answer the base type YBase, so the caller has to cast the
    // result to the companion's own class.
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

    // What the clean-up operations find, one call each; the answer goes
    // back to the library unchanged (1 goes on).
    virtual int PicturizeCallBack(struct_YORL_Bitmap *pBitmap, int nLeft, int nTop);
    // An override must repeat these long types exactly. With int, as SmoothCS has, it would be a
    // separate overload that hides this method and is never called through it.
    virtual int SmoothCallBack(unsigned long ulBumpOrNick, long lStartRow, long lStartCol, long lLength,
                               unsigned long ulHorV);
    virtual int LineRemoveCallBack(HRGN hLine, long lStartRow, long lStartCol, long lLength);
    virtual int BorderRemoveCallBack(HRGN hRegion, unsigned long ulBorderRemoved, RECT *pBound);
    virtual int InvertedTextCallBack(HRGN hRegion, RECT *pBound, long lWhite, long lBlack);
    virtual int DotRemoveCallBack(HRGN hRegion, RECT *pBound, long lWhite, long lBlack);
    virtual int HolePunchRemoveCallBack(HRGN hRegion, RECT *pBound, long lHole, long lHoles, long lWhite,
                                        long lBlack);

    // Process is private, so a subclass that extends an operation calls the YBitmap version, here
    // YBitmap::HalfTone, from its override. The order of these virtual methods is part of the
    // binary interface: inserting one in the middle means rebuilding the programs that use the
    // class.
    virtual int HalfTone(UINT uType, long lAngle);
    virtual int AddNoise(UINT uRange, UINT uChannel);
    virtual int AutoTrim(int nThreshold);
    virtual int AverageFilter(UINT uDimension);
    virtual int BinaryFilter(tagBINARYFLT *pFilter);
    virtual int ChangeContrast(int nChange);
    virtual int ChangeHue(int nChange);
    virtual int ChangeIntensity(int nChange);
    virtual int ChangeSaturation(int nChange);
    // planes: three YBitmap objects, four when the flags are 1.
    virtual int ColorMerge(YBitmap *pPlanes, unsigned long ulFlags);
    // The planes are consecutive objects of exactly this class. An array of a larger subclass
    // would be stepped through with the wrong element size.
    virtual int ColorSeparate(YBitmap *pPlanes, unsigned long ulFlags);
    virtual int Deskew(long *plAngle);
    virtual int Despeckle();
    virtual int Smooth(tagSMOOTH *pSmooth);
    virtual int LineRemove(tagLINEREMOVE *pLineRemove);
    virtual int BorderRemove(tagBORDERREMOVE *pBorderRemove);
    virtual int InvertedText(tagINVERTEDTEXT *pInvertedText);
    virtual int DotRemove(tagDOTREMOVE *pDotRemove);
    virtual int HolePunchRemove(tagHOLEPUNCH *pHolePunch);
    virtual int Emboss(UINT uDirection, UINT uDepth);
    virtual int GammaCorrect(UINT uGamma);
    virtual int GetAutoTrimRect(UINT uThreshold, RECT *pRect);
    // No array length is passed, so the caller must provide room for the whole histogram of the
    // chosen channel.
    virtual int GetHistogram(unsigned long *pulHistogram, UINT uChannel);
    virtual int Invert();
    virtual int HistoContrast(int nChange);
    virtual int HistoEqualize();
    virtual int IntensityDetect(UINT uLow, UINT uHigh);
    virtual int MaxFilter(UINT uDimension);
    virtual int MedianFilter(UINT uDimension);
    virtual int MinFilter(UINT uDimension);
    virtual int Oilify(UINT uDimension);
    virtual int Posterize(UINT uLevels);
    virtual int Solarize(UINT uThreshold);
    virtual int SpatialFilter(tagSPATIALFLT *pFilter);
    virtual int StretchIntensity();
    virtual int GetMinMaxBits(int *pnLowBit, int *pnHighBit);
    virtual int GetMinMaxVal(UINT *puMin, UINT *puMax);
    virtual int RemapIntensity(BYTE *pTable, UINT uChannel);
    virtual int Mosaic(UINT uDimension);
    virtual int Sharpen(int nChange);
    virtual int Picturize(char *pszDirectory, UINT uFlags, int nCellWidth, int nCellHeight);
    virtual int WindowLevel(int nLowBit, int nHighBit, RGBQUAD *pTable, UINT uLength, UINT uFlags);
    // Differs from WindowLevel only in the last argument, an order instead of flags. Both are
    // integers, so the compiler accepts one in place of the other without an error.
    virtual int WindowLevelBitmap(int nLowBit, int nHighBit, RGBQUAD *pTable, UINT uLength, int nOrder);
    // The first three arguments are short: an int of 40000 would arrive as -25536.
    virtual int ContourFilter(short nThreshold, short nDeltaDirection, short nMaximumError, int nOption);

    static int WindowLevelFillLUT(RGBQUAD *pTable, unsigned long ulLength, unsigned long ulStart, unsigned long ulEnd,
                                  UINT uLow, UINT uHigh, UINT uLowBit, UINT uHighBit, UINT uMinValue, UINT uMaxValue,
                                  UINT uFlags);

    // A static method has no this, so the object whose virtual method is to run can only travel in
    // pUserData.
    static int PicturizeCS(struct_YORL_Bitmap *pBitmap, int nLeft, int nTop, void *pUserData);
    static int SmoothCS(uint32_t uBumpOrNick, int nStartRow, int nStartCol, int nLength, uint32_t uHorV,
                        void *pUserData);
    static int LineRemoveCS(HRGN hLine, int nStartRow, int nStartCol, int nLength, void *pUserData);
    static int BorderRemoveCS(HRGN hRegion, uint32_t uBorderRemoved, RECT *pBound, void *pUserData);
    static int InvertedTextCS(HRGN hRegion, RECT *pBound, int nWhite, int nBlack, void *pUserData);
    static int DotRemoveCS(HRGN hRegion, RECT *pBound, int nWhite, int nBlack, void *pUserData);
    static int HolePunchRemoveCS(HRGN hRegion, RECT *pBound, int nHole, int nHoles, int nWhite, int nBlack,
                                 void *pUserData);

protected:
    // An array of sixteen pointers to functions that take nothing and answer a YBase, as many as
    // there are companion getters. It has the type Yorl_ObjectManager expects for ppfnCreate.
    // Being static, it is shared with subclasses too, so changing an entry affects more than one
    // object.
    static YBase *(*m_pfnCreate[16])();

private:
    // The protocol of a processing operation on the image (-1000 without).
    template <class Call> int Process(UINT uOperation, UINT uClass, bool bProgress, Call call);
};

#endif
