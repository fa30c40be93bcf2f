// YBitmapBase: rows, pixels, palette entries, coordinates, alpha, the
// dithering engine and colour reduction.
#include "bitmap_internal.h"

#include <yx/classlib/buffer.h>

using namespace yx::classlib;

namespace {

// Grows a buffer smaller than the size: -1018 when it cannot be.
int SizeBuffer(YBuffer *pBuffer, unsigned long ulSize) {
    // A buffer that is already large enough is left alone and never shrunk, so callers can reuse
    // one buffer for many rows.
    if (pBuffer->GetSize() >= ulSize) return 1;
    // Success needs both a status of 1 and a size that has really reached the request.
    return pBuffer->Reallocate(ulSize) == 1 && pBuffer->GetSize() >= ulSize ? 1 : kBufferNoMemory;
}

// The work buffer of the compressed forms: null when absent.
int SizeWork(YBuffer *pWork, unsigned long ulBytesPerLine, BYTE **ppData) {
    *ppData = nullptr;
    if (!pWork) return 1;
    // Sized before it is locked. On success a given buffer stays locked and the caller must unlock
    // it; on failure it is not locked, so the caller can simply return. An absent buffer is no
    // error: the kernel then gets null.
    if (SizeBuffer(pWork, ulBytesPerLine) != 1) return kBufferNoMemory;
    *ppData = pWork->Lock();
    return 1;
}

// A count or a status: recorded as 1 when positive.
int RowRecorded(int nResult) {
    // A row call that moved 300 bytes answers 300 but records 1. Zero and negative results are
    // recorded as they are.
    YBase::RecordError(nResult > 0 ? 1 : nResult);
    return nResult;
}

// The kernel's colour-reduction callback takes an unsigned row count.
int ColorResTrampoline(struct_YORL_Bitmap *pBitmap, uint8_t *pRows, uint32_t uRows, void *pUserData) {
    // Needed because the row count differs in type between the two sides. The user data passes
    // through unchanged; both ColorRes methods set it to the object, which is how the static
    // handler can find it.
    return YBitmapBase::ColorResBitmapCS(pBitmap, pRows, int(uRows), pUserData);
}

} // namespace

// Rows move with the image accessed; an object that was not gets it back
// released. With the change notification off nobody hears of the access, so
// the kernel's calls are made directly.
template <class Call> int YBitmapBase::Accessed(Call call) {
    // Access that the caller already holds is left in place, so a loop over many rows can access
    // the image once around all the calls.
    if (m_bAccessed) return call();
    // Both functions must be loaded before the direct way is taken, so that an access made here
    // can be released here too. Writes come this way when their kClearSwitch step has turned the
    // notification off.
    if (!m_bChangeNotification && _pY_AccessBitmap && _pY_ReleaseBitmap) {
        _pY_AccessBitmap(&m_Bitmap);
        const int result = call();
        _pY_ReleaseBitmap(&m_Bitmap);
        return result;
    }
    Access();
    const int result = call();
    Release();
    return result;
}

int YBitmapBase::GetRow(YBuffer *pBuffer, int nRow) {
    if (!HasImage()) return Recorded(kNotAllocated);
    if (!pBuffer || nRow < 0) return Recorded(kInvalidParameters);
    // Only an empty buffer is sized, to one full line. A buffer with a size keeps it, and that
    // size is passed to the kernel with the pointer.
    if (pBuffer->GetSize() == 0 && SizeBuffer(pBuffer, unsigned(m_Bitmap.nBytesPerLine)) != 1)
        return Recorded(kBufferNoMemory);
    // Locked after the sizing, and it must stay locked through the call: the kernel writes through
    // this pointer.
    BYTE *data = pBuffer->Lock();
    const int result = Accessed([&] {
        return CallCell(_pY_GetBitmapRow, kKernelNotLoaded, &m_Bitmap, static_cast<void *>(data), nRow,
                        uint32_t(pBuffer->GetSize()));
    });
    pBuffer->Unlock();
    return RowRecorded(result);
}

int YBitmapBase::GetRowCol(YBuffer *pBuffer, int nRow, UINT uCol) {
    if (!HasImage()) return Recorded(kNotAllocated);
    // The cast catches columns above the largest int, which would turn negative when passed to the
    // kernel.
    if (!pBuffer || nRow < 0 || int(uCol) < 0) return Recorded(kInvalidParameters);
    if (pBuffer->GetSize() == 0) {
        // Signed arithmetic, so a column beyond the right edge gives a negative count and not a
        // huge one. It then needs 0 bytes and is refused with kBufferNoMemory.
        const long pixels = long(GetWidth()) - long(uCol);
        // The bytes from the column to the end of the row, rounded up. At 24 bits, width 100 and
        // column 90 leave 10 pixels: (240 + 7) / 8 = 30. At 1 bit, 7 remaining pixels need (7 + 7)
        // / 8 = 1.
        const unsigned long need = pixels > 0 ? (unsigned long)(pixels * m_Bitmap.nBitsPerPixel + 7) / 8 : 0;
        if (need == 0 || SizeBuffer(pBuffer, need) != 1) return Recorded(kBufferNoMemory);
    }
    BYTE *data = pBuffer->Lock();
    const int result = Accessed([&] {
        return CallCell(_pY_GetBitmapRowCol, kKernelNotLoaded, &m_Bitmap, static_cast<void *>(data), nRow, int(uCol),
                        uint32_t(pBuffer->GetSize()));
    });
    pBuffer->Unlock();
    return RowRecorded(result);
}

int YBitmapBase::GetRowCompressed(YBuffer *pBuffer, int nRow, int nLines, YBuffer *pWork) {
    if (!HasImage()) return Recorded(kNotAllocated);
    if (!pBuffer || nLines < 1 || nRow < 0 || nRow > GetHeight()) return Recorded(kInvalidParameters);
    // Room reserved for each line is twice the width plus 6 bytes: two lines of width 100 need 2 *
    // 206 = 412. Unlike GetRow, this also grows a buffer that has a size but is too small, as the
    // kernel is not told the size.
    if (SizeBuffer(pBuffer, (unsigned long)nLines * (2ul * unsigned(GetWidth()) + 6)) != 1)
        return Recorded(kBufferNoMemory);
    BYTE *work;
    // Done before the main buffer is locked, so a failure here leaves nothing to unlock.
    if (SizeWork(pWork, unsigned(m_Bitmap.nBytesPerLine), &work) != 1) return Recorded(kBufferNoMemory);
    BYTE *data = pBuffer->Lock();
    const int result = Accessed([&] {
        return CallCell(_pY_GetBitmapRowCompressed, kKernelNotLoaded, &m_Bitmap, static_cast<void *>(work),
                        static_cast<void *>(data), uint32_t(nRow), uint32_t(nLines));
    });
    pBuffer->Unlock();
    if (pWork) pWork->Unlock();
    return RowRecorded(result);
}

int YBitmapBase::GetRowColCompressed(YBuffer *pBuffer, int nRow, int nCol, unsigned long ulCount, YBuffer *pWork) {
    if (!HasImage()) return Recorded(kNotAllocated);
    if (!pBuffer || ulCount == 0 || ulCount > unsigned(GetWidth()) || nRow < 0 || nCol < 0)
        return Recorded(kInvalidParameters);
    // The same reserve as for a whole line, counted for the pixels asked for: 10 pixels need 2 *
    // 13 = 26 bytes.
    if (SizeBuffer(pBuffer, 2 * (ulCount + 3)) != 1) return Recorded(kBufferNoMemory);
    BYTE *work;
    if (SizeWork(pWork, unsigned(m_Bitmap.nBytesPerLine), &work) != 1) return Recorded(kBufferNoMemory);
    BYTE *data = pBuffer->Lock();
    const int result = Accessed([&] {
        return CallCell(_pY_GetBitmapRowColCompressed, kKernelNotLoaded, &m_Bitmap, static_cast<void *>(work),
                        static_cast<void *>(data), nRow, nCol, uint32_t(ulCount));
    });
    pBuffer->Unlock();
    if (pWork) pWork->Unlock();
    return RowRecorded(result);
}

// Writes: the protocol, with the image accessed for the call only when it
// was not already.
int YBitmapBase::PutRow(YBuffer &buffer, int nRow) {
    if (!HasImage()) return Recorded(kNotAllocated);
    // A negative row answers kInvalidBufferSize here and in PutRowCol, while the reading methods
    // answer kInvalidParameters.
    if (nRow < 0) return Recorded(kInvalidBufferSize);
    BYTE *data = buffer.Lock();
    // Access sits inside the operation, so the image is accessed only after the start notification
    // has agreed. kCount makes the notification and the recorded status see 1, while the caller
    // still gets the byte count.
    const int result = Operate(27, YCC_PIXELS, kClearSwitch | kWriteBack | kCount, [&] {
        return Accessed([&] {
            return CallCell(_pY_PutBitmapRow, kKernelNotLoaded, &m_Bitmap, static_cast<const void *>(data), nRow,
                            uint32_t(buffer.GetSize()));
        });
    });
    // Reached on a refusal too, since Operate answers it as an ordinary result. The lock is
    // therefore always matched.
    buffer.Unlock();
    return result;
}

int YBitmapBase::PutRowCol(YBuffer &buffer, int nRow, int nCol) {
    if (!HasImage()) return Recorded(kNotAllocated);
    if (buffer.GetSize() == 0 || nRow < 0 || nCol < 0) return Recorded(kInvalidBufferSize);
    BYTE *data = buffer.Lock();
    const int result = Operate(28, YCC_PIXELS, kClearSwitch | kWriteBack | kCount, [&] {
        return Accessed([&] {
            return CallCell(_pY_PutBitmapRowCol, kKernelNotLoaded, &m_Bitmap, static_cast<const void *>(data), nRow,
                            nCol, uint32_t(buffer.GetSize()));
        });
    });
    buffer.Unlock();
    return result;
}

int YBitmapBase::PutRowCompressed(YBuffer &buffer, int nRow, int nLines, YBuffer *pWork) {
    if (!HasImage()) return Recorded(kNotAllocated);
    // The buffer is input here, so a short one is refused and not grown. The limit is the reserve
    // GetRowCompressed makes: for two lines of width 100, 411 bytes are refused and 412 pass.
    if (nLines < 1 || nRow < 0 || buffer.GetSize() < (unsigned long)nLines * (2ul * unsigned(GetWidth()) + 6))
        return Recorded(kInvalidParameters);
    BYTE *work;
    if (SizeWork(pWork, unsigned(m_Bitmap.nBytesPerLine), &work) != 1) return Recorded(kBufferNoMemory);
    BYTE *data = buffer.Lock();
    const int result = Operate(29, YCC_PIXELS, kClearSwitch | kWriteBack | kCount, [&] {
        return Accessed([&] {
            return CallCell(_pY_PutBitmapRowCompressed, kKernelNotLoaded, &m_Bitmap, static_cast<void *>(work),
                            static_cast<const void *>(data), uint32_t(nRow), uint32_t(nLines));
        });
    });
    buffer.Unlock();
    // The work buffer was locked by SizeWork, and only if one was given.
    if (pWork) pWork->Unlock();
    return result;
}

int YBitmapBase::PutRowColCompressed(YBuffer &buffer, int nRow, int nCol, unsigned long ulCount, YBuffer *pWork) {
    if (!HasImage()) return Recorded(kNotAllocated);
    if (buffer.GetSize() == 0 || nRow < 0 || nCol < 0 || ulCount == 0) return Recorded(kInvalidParameters);
    BYTE *work;
    if (SizeWork(pWork, unsigned(m_Bitmap.nBytesPerLine), &work) != 1) return Recorded(kBufferNoMemory);
    BYTE *data = buffer.Lock();
    const int result = Operate(30, YCC_PIXELS, kClearSwitch | kWriteBack | kCount, [&] {
        return Accessed([&] {
            return CallCell(_pY_PutBitmapRowColCompressed, kKernelNotLoaded, &m_Bitmap, static_cast<void *>(work),
                            static_cast<const void *>(data), nRow, nCol, uint32_t(ulCount));
        });
    });
    buffer.Unlock();
    if (pWork) pWork->Unlock();
    return result;
}

// ---- pixels, palette, coordinates ---------------------------------------------

unsigned long YBitmapBase::GetPixelColor(int nRow, int nCol) {
    if (!HasImage()) return Recorded(kNotAllocated), 0;
    if (nRow < 0 || nCol < 0) return Recorded(kInvalidParameters), 0;
    // Turns view coordinates into the image's stored ones, with the column as x and the row as y;
    // both variables are changed in place. It records a status of its own, which the 1 recorded
    // below replaces.
    PointToBitmap(0, &nCol, &nRow);
    // Failures answer 0, which is also a colour value. The recorded status tells the two apart.
    if (!_pY_GetPixelColor) return Recorded(kKernelNotLoaded), 0;
    RecordError(1);
    return _pY_GetPixelColor(&m_Bitmap, nRow, nCol);
}

int YBitmapBase::PutPixelColor(int nRow, int nCol, unsigned long ulColor) {
    if (nRow < 0 || nCol < 0) return Recorded(kInvalidParameters);
    if (!HasImage()) return Recorded(kNotAllocated);
    // Translated before the operation starts, so the kernel call inside it uses the stored
    // position and not the one the caller gave.
    PointToBitmap(0, &nCol, &nRow);
    return Operate(33, YCC_PIXELS, kWriteBack, [&] {
        return CallCell(_pY_PutPixelColor, kKernelNotLoaded, &m_Bitmap, nRow, nCol, uint32_t(ulColor));
    });
}

int YBitmapBase::GetColors(int nFirst, int nCount, RGBQUAD *pPalette) {
    if (!HasImage()) return Recorded(kNotAllocated);
    if (!pPalette || nCount < 1 || nFirst < 0) return Recorded(kInvalidParameters);
    return Recorded(CallCell(_pY_GetBitmapColors, kKernelNotLoaded, static_cast<const struct_YORL_Bitmap *>(&m_Bitmap),
                             nFirst, nCount, pPalette));
}

int YBitmapBase::PutColors(int nFirst, int nCount, RGBQUAD *pPalette) {
    if (nFirst < 0 || nCount < 0 || !pPalette) return Recorded(kInvalidParameters);
    return Operate(32, YCC_PIXELS, kWriteBack, [&] {
        return CallCell(_pY_PutBitmapColors, kKernelNotLoaded, &m_Bitmap, nFirst, nCount,
                        static_cast<const RGBQUAD *>(pPalette));
    });
}

int YBitmapBase::IsGrayScale() {
    if (!HasImage()) return Recorded(kNotAllocated);
    const int answer =
        CallCell(_pY_IsGrayScaleBitmap, kKernelNotLoaded, static_cast<const struct_YORL_Bitmap *>(&m_Bitmap));
    // Any answer from 0 up is a valid one, so 0 is recorded as success too. Only negative answers
    // are recorded as errors.
    RecordError(answer >= 0 ? 1 : answer);
    return answer;
}

int YBitmapBase::GetColorCount(unsigned long *pulCount) {
    if (!pulCount) return Recorded(kInvalidParameters);
    if (!HasImage()) return Recorded(kNotAllocated);
    // The kernel writes a 32-bit count, so it gets a variable of that type and not the caller's
    // unsigned long. The caller's value is changed only on success.
    uint32_t count = 0;
    const int status = CallCell(_pY_GetBitmapColorCount, kImgProcNotLoaded, &m_Bitmap, &count);
    if (status == 1) *pulCount = count;
    return Recorded(status);
}

unsigned long YBitmapBase::TranslateColor(YBitmapBase &other, unsigned long ulColor) {
    if (!other.HasImage()) return Recorded(kInvalidParameters), 0;
    RecordError(1);
    if (!_pY_TranslateBitmapColor) return Recorded(kKernelNotLoaded), 0;
    return _pY_TranslateBitmapColor(&m_Bitmap, other.GetHandle(), COLORREF(ulColor));
}

int YBitmapBase::PointFromBitmap(int nViewPerspective, int *pX, int *pY) {
    if (!pX || !pY) return Recorded(kInvalidParameters);
    return Recorded(CallCell(_pY_PointFromBitmap, kKernelNotLoaded, &m_Bitmap, nViewPerspective, pX, pY));
}

int YBitmapBase::PointToBitmap(int nViewPerspective, int *pX, int *pY) {
    if (!pX || !pY) return Recorded(kInvalidParameters);
    // The caller's two coordinates are both input and output, so keep a copy if the old point is
    // still needed. The three other coordinate methods work the same way.
    return Recorded(CallCell(_pY_PointToBitmap, kKernelNotLoaded, &m_Bitmap, nViewPerspective, pX, pY));
}

int YBitmapBase::RectFromBitmap(int nViewPerspective, RECT *pRect) {
    if (!pRect) return Recorded(kInvalidParameters);
    return Recorded(CallCell(_pY_RectFromBitmap, kKernelNotLoaded, &m_Bitmap, nViewPerspective, pRect));
}

int YBitmapBase::RectToBitmap(int nViewPerspective, RECT *pRect) {
    if (!pRect) return Recorded(kInvalidParameters);
    return Recorded(CallCell(_pY_RectToBitmap, kKernelNotLoaded, &m_Bitmap, nViewPerspective, pRect));
}

int YBitmapBase::SetAlpha(YBitmapBase &alpha) {
    // The alpha image is checked first, so when both images are absent the answer is
    // kInvalidParameters.
    if (!alpha.HasImage()) return Recorded(kInvalidParameters);
    if (!HasImage()) return Recorded(kNotAllocated);
    return Operate(34, YCC_PIXELS, kWriteBack,
                   [&] { return CallCell(_pY_SetBitmapAlpha, kKernelNotLoaded, &m_Bitmap, alpha.GetHandle()); });
}

// ---- dithering -----------------------------------------------------------------

int YBitmapBase::StartDithering(RGBQUAD *pPalette, UINT uColors) {
    if (!HasImage()) return Recorded(kNotAllocated);
    // Starting twice is no error: the second call answers 1, sends no notification and ignores its
    // palette. To change the palette, stop first.
    if (m_bDithering) return Recorded(1);
    if (uColors < 2 || uColors > 256) return Recorded(kInvalidParameters);
    return Operate(58, YCC_DITHERING, 0, [&] {
        const int status = CallCell(_pY_StartDithering, kKernelNotLoaded, &m_Bitmap,
                                    static_cast<const RGBQUAD *>(pPalette), uint32_t(uColors));
        // Set only when the kernel has started, and before the end notification, so a handler
        // already finds the engine running. DitherLine and StopDithering rely on this flag.
        if (status == 1) m_bDithering = 1;
        return status;
    });
}

int YBitmapBase::DitherLine(YBuffer *pSource, YBuffer *pDestination) {
    if (!HasImage()) return Recorded(kNotAllocated);
    // Lines are accepted only between StartDithering and StopDithering.
    if (!m_bDithering) return Recorded(kDitherNotStarted);
    if (!pSource || !pDestination || pSource->GetSize() == 0 || pDestination->GetSize() == 0)
        return Recorded(kInvalidParameters);
    // Both buffers stay locked through the notifications and the kernel call. The call gets no
    // sizes, so the caller must make each buffer long enough for a full line.
    BYTE *src = pSource->Lock();
    BYTE *dst = pDestination->Lock();
    const int status = Operate(59, YCC_DITHERING, 0, [&] {
        return CallCell(_pY_DitherLine, kKernelNotLoaded, &m_Bitmap, static_cast<const void *>(src),
                        static_cast<void *>(dst));
    });
    pDestination->Unlock();
    pSource->Unlock();
    return status;
}

int YBitmapBase::StopDithering() {
    if (!HasImage()) return Recorded(kNotAllocated);
    if (!m_bDithering) return Recorded(1);
    return Operate(60, YCC_DITHERING, 0, [&] {
        const int status = CallCell(_pY_StopDithering, kKernelNotLoaded, &m_Bitmap);
        // A stop that is refused or fails leaves the flag set, so StopDithering can be called
        // again. Stopping an engine that is not running answers 1 at once.
        if (status == 1) m_bDithering = 0;
        return status;
    });
}

// ---- colour resolution ---------------------------------------------------------

int YBitmapBase::ColorRes(int nBitsPerPixel, unsigned long ulFlags, RGBQUAD *pPalette, HPALETTE hPalette,
                          UINT uColors) {
    if (nBitsPerPixel < 0) return Recorded(kInvalidParameters);
    if (!HasImage()) return Recorded(kNotAllocated);
    // Null when callbacks are off, so the kernel then calls nothing back.
    COLORRESCALLBACK callback = m_uCallBackEnabled ? &ColorResTrampoline : nullptr;
    return Operate(35, YCC_PIXELS, kClearSwitch | kWriteBack, [&] {
        // The same record is source and destination, so the reduction is made in place.
        // kClearSwitch keeps the notification off during the call, and the outer start and end
        // notifications are the only ones from this operation.
        return CallCell(_pY_ColorResBitmap, kKernelNotLoaded, &m_Bitmap, &m_Bitmap, nBitsPerPixel, uint32_t(ulFlags),
                        pPalette, hPalette, int(uColors), callback, static_cast<void *>(this));
    });
}

int YBitmapBase::ColorRes(YBitmapBase &source, int nBitsPerPixel, unsigned long ulFlags, RGBQUAD *pPalette,
                          HPALETTE hPalette, UINT uColors) {
    if (nBitsPerPixel < 0 || !source.HasImage()) return Recorded(kInvalidParameters);
    COLORRESCALLBACK callback = m_uCallBackEnabled ? &ColorResTrampoline : nullptr;
    // The source keeps its image; the result is built here and handed over only on success.
    // Passing this same object as the source works as well, since its record is read before
    // SetHandle replaces it.
    struct_YORL_Bitmap local{};
    const int status = CallCell(_pY_ColorResBitmap, kKernelNotLoaded, source.GetHandle(), &local, nBitsPerPixel,
                                uint32_t(ulFlags), pPalette, hPalette, int(uColors), callback,
                                static_cast<void *>(this));
    if (status == 1) SetHandle(&local, 1);
    return Recorded(status);
}
