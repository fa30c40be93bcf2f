// YBuffer: the class library's byte buffer, a block of global memory locked
// for the buffer's whole life, and the kernel's row helpers that work on it
// (1-bit run-length rows, depth and order conversion, the resize engine, the
// display library's colour-space conversion).
#ifndef YX_CLASSLIB_BUFFER_H
#define YX_CLASSLIB_BUFFER_H

#include <yx/classlib/base.h>
#include <yx/yxkernel.h>

class YXCL_API YBuffer : public YBase {
public:
    YBuffer();
    explicit YBuffer(unsigned long ulSize);
    // The text without its terminating zero.
    explicit YBuffer(const char *pszText);
    YBuffer(const void *pData, unsigned long ulSize);
    YBuffer(YBuffer &other);

    // Ends a running resize, unlocks and frees the memory.
    virtual ~YBuffer();

    // dst = runs of the source's 1-bit row; sized 2 x width + 6 first.
    virtual int CompressRow(YBuffer &source, int nCol, UINT uWidth);
    virtual int CompressRows(YBuffer &source, UINT uWidth, UINT uRows);
    // The kernel's row conversion in place: flags 0 is the plain form.
    virtual int ConvertBuffer(int nWidth, int nBitsPerPixel, int nNewBitsPerPixel, int nOrder, int nNewOrder,
                              RGBQUAD *pPalette, RGBQUAD *pNewPalette, UINT uFlags, int nLowBit, int nHighBit);
    virtual int ExpandRow(YBuffer &source, int nCol, UINT uWidth);
    virtual int ExpandRows(YBuffer &source, UINT uWidth, UINT uRows);
    virtual int ConvertColorSpace(YBuffer &source, int nCount, int nFrom, int nTo);
    virtual int StartResize(int nOldWidth, int nOldHeight, int nNewWidth, int nNewHeight);
    virtual int Resize(int nRow, int nLines, int *pnWidth, int *pnCount);
    virtual int StopResize();

    // New locked memory of that size; 1 or 0. Frees nothing it held.
    int Initialize(unsigned long ulSize);
    // Takes the caller's block (the caller's handle is cleared).
    int SetHandle(HGLOBAL *phMemory, unsigned long ulSize);
    // A copy of the bytes in a new block that the caller owns.
    HGLOBAL GetHandle();
    UINT IsValid();
    unsigned long GetSize();
    // The data pointer, counted: while any lock is out the memory stays put.
    BYTE *Lock();
    void Unlock();
    int Fill(BYTE byValue);
    int Reallocate(unsigned long ulSize);
    int Free();
    int Copy(const void *pData, unsigned long ulLength);
    int Copy(const char *pszText);
    int Copy(YBuffer *pOther);
    YBuffer &operator=(YBuffer &other);
    YBuffer &operator=(const char *pszText);

protected:
    HGLOBAL m_hMemory;
    BYTE *m_pData;
    HRESIZE m_hResize;
    unsigned long m_ulSize;
    int m_nLockCount;
    UINT m_bValid;

private:
    // Grows the buffer to at least that size (-1029 on failure).
    int EnsureSize(unsigned long ulSize);
};

#endif
