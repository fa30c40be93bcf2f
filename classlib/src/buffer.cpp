// YBuffer: global memory kept locked for the buffer's life, a logical lock
// count that pins it, and the kernel's row helpers.
#include "bitmap_internal.h"

#include <cstring>

using namespace yx::classlib;

namespace {

constexpr int kInvalidBufferHandle = -1020;
constexpr int kInvalidBuffer = -1028;
constexpr int kReallocFailed = -1029;
constexpr int kCopyFailed = -1030;
constexpr int kResizeNotStarted = -1031;
constexpr int kBufferLocked = -1032;

int BufferRecorded(int nStatus) {
    YBase::RecordError(nStatus);
    return nStatus;
}

// A count or a status from a row helper: recorded as 1 when positive.
int RecordCount(int nResult) {
    YBase::RecordError(nResult > 0 ? 1 : nResult);
    return nResult;
}

} // namespace

YBuffer::YBuffer() { Initialize(0); }
YBuffer::YBuffer(unsigned long ulSize) { Initialize(ulSize); }

YBuffer::YBuffer(const char *pszText) {
    const unsigned long n = pszText ? strlen(pszText) : 0;
    if (Initialize(n) && n) memcpy(m_pData, pszText, n);
}

YBuffer::YBuffer(const void *pData, unsigned long ulSize) {
    if (Initialize(pData ? ulSize : 0) && pData && ulSize) memcpy(m_pData, pData, ulSize);
}

YBuffer::YBuffer(YBuffer &other) : YBase() {
    const unsigned long n = other.m_bValid ? other.m_ulSize : 0;
    if (Initialize(n) && n) memcpy(m_pData, other.m_pData, n);
}

YBuffer::~YBuffer() {
    YBuffer::StopResize();
    if (m_hMemory) {
        if (m_pData) GlobalUnlock(m_hMemory);
        GlobalFree(m_hMemory);
    }
}

int YBuffer::Initialize(unsigned long ulSize) {
    m_hMemory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ulSize);
    m_pData = m_hMemory && ulSize ? static_cast<BYTE *>(GlobalLock(m_hMemory)) : nullptr;
    if (m_hMemory && ulSize && !m_pData) {
        GlobalFree(m_hMemory);
        m_hMemory = nullptr;
    }
    m_hResize = nullptr;
    m_ulSize = m_hMemory ? ulSize : 0;
    m_nLockCount = 0;
    m_bValid = m_hMemory ? 1 : 0;
    return int(m_bValid);
}

int YBuffer::SetHandle(HGLOBAL *phMemory, unsigned long ulSize) {
    if (m_nLockCount > 0) return BufferRecorded(kBufferLocked);
    if (!phMemory || !*phMemory) return BufferRecorded(kInvalidBufferHandle);
    const unsigned long block = GlobalSize(*phMemory);
    BYTE *data = block ? static_cast<BYTE *>(GlobalLock(*phMemory)) : nullptr;
    if (block && !data) return BufferRecorded(kInvalidBufferHandle);
    if (m_hMemory) {
        if (m_pData) GlobalUnlock(m_hMemory);
        GlobalFree(m_hMemory);
    }
    m_hMemory = *phMemory;
    *phMemory = nullptr;
    m_pData = data;
    m_ulSize = ulSize != 0 && ulSize <= block ? ulSize : block;
    m_bValid = 1;
    return BufferRecorded(1);
}

HGLOBAL YBuffer::GetHandle() {
    if (!m_bValid) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, m_ulSize);
    if (copy && m_ulSize) {
        void *p = GlobalLock(copy);
        if (!p) {
            GlobalFree(copy);
            copy = nullptr;
        } else {
            memcpy(p, m_pData, m_ulSize);
            GlobalUnlock(copy);
        }
    }
    RecordError(copy ? 1 : 0);
    return copy;
}

UINT YBuffer::IsValid() { return m_bValid; }
unsigned long YBuffer::GetSize() { return m_ulSize; }

BYTE *YBuffer::Lock() {
    if (!m_bValid) return nullptr;
    ++m_nLockCount;
    return m_pData;
}

void YBuffer::Unlock() {
    if (m_nLockCount > 0) --m_nLockCount;
}

int YBuffer::Fill(BYTE byValue) {
    if (!m_bValid) return BufferRecorded(kInvalidBuffer);
    if (m_ulSize) memset(m_pData, byValue, m_ulSize);
    return BufferRecorded(1);
}

int YBuffer::Reallocate(unsigned long ulSize) {
    if (!m_bValid) return BufferRecorded(kInvalidBuffer);
    if (m_nLockCount > 0) return BufferRecorded(kBufferLocked);
    if (ulSize == m_ulSize) return 1;
    if (m_pData) GlobalUnlock(m_hMemory);
    HGLOBAL moved = GlobalReAlloc(m_hMemory, ulSize, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!moved) {
        // the old block is untouched: lock it again
        m_pData = m_ulSize ? static_cast<BYTE *>(GlobalLock(m_hMemory)) : nullptr;
        return kReallocFailed;
    }
    BYTE *data = ulSize ? static_cast<BYTE *>(GlobalLock(moved)) : nullptr;
    m_hMemory = moved;
    if (ulSize && !data) {
        m_pData = nullptr;
        m_ulSize = 0;
        return kReallocFailed;
    }
    m_pData = data;
    m_ulSize = ulSize;
    return 1;
}

int YBuffer::Free() { return Reallocate(0); }

int YBuffer::EnsureSize(unsigned long ulSize) {
    if (m_ulSize >= ulSize) return 1;
    return Reallocate(ulSize) == 1 ? 1 : kReallocFailed;
}

int YBuffer::Copy(const void *pData, unsigned long ulLength) {
    if (!m_bValid) return BufferRecorded(kInvalidBuffer);
    if (!pData) return BufferRecorded(kCopyFailed);
    if (EnsureSize(ulLength) != 1) return kReallocFailed;
    if (ulLength) memmove(m_pData, pData, ulLength);
    return 1;
}

int YBuffer::Copy(const char *pszText) {
    if (!pszText) return BufferRecorded(kCopyFailed);
    return Copy(pszText, strlen(pszText));
}

int YBuffer::Copy(YBuffer *pOther) {
    if (pOther == this) return 1;
    if (!pOther) return BufferRecorded(kCopyFailed);
    if (!pOther->m_bValid) return BufferRecorded(kInvalidBuffer);
    const unsigned long n = pOther->m_ulSize;
    const BYTE *src = pOther->Lock();
    // an empty source has no memory to point at
    static const BYTE none = 0;
    int status = Copy(n ? src : &none, n);
    if (status == 1 && m_ulSize != n) status = Reallocate(n) == 1 ? 1 : kReallocFailed;
    pOther->Unlock();
    return status;
}

YBuffer &YBuffer::operator=(YBuffer &other) {
    Copy(&other);
    return *this;
}

YBuffer &YBuffer::operator=(const char *pszText) {
    Copy(pszText);
    return *this;
}

// ---- row helpers ------------------------------------------------------------

namespace {

// Both buffers valid, this one grown to the size; the source pinned while
// the kernel works on it.
template <class Call>
int RunsHelper(YBuffer &self, YBuffer &source, unsigned long ulNeed, Call call) {
    if (!self.IsValid() || !source.IsValid()) return BufferRecorded(kInvalidBuffer);
    if (self.GetSize() < ulNeed && self.Reallocate(ulNeed) != 1) return kReallocFailed;
    BYTE *src = source.Lock();
    BYTE *dst = self.Lock();
    const int result = call(dst, src);
    self.Unlock();
    source.Unlock();
    return RecordCount(result);
}

} // namespace

int YBuffer::CompressRow(YBuffer &source, int nCol, UINT uWidth) {
    return RunsHelper(*this, source, 2ul * uWidth + 6, [&](BYTE *dst, BYTE *src) {
        return CallCell(_pY_CompressRow, kKernelNotLoaded, static_cast<void *>(dst), static_cast<const void *>(src),
                        nCol, int(uWidth));
    });
}

int YBuffer::CompressRows(YBuffer &source, UINT uWidth, UINT uRows) {
    return RunsHelper(*this, source, (unsigned long)uRows * (2ul * uWidth + 6), [&](BYTE *dst, BYTE *src) {
        return CallCell(_pY_CompressRows, kKernelNotLoaded, static_cast<void *>(dst), static_cast<const void *>(src),
                        int(uWidth), int(uRows));
    });
}

int YBuffer::ExpandRow(YBuffer &source, int nCol, UINT uWidth) {
    return RunsHelper(*this, source, (uWidth + 7ul) / 8, [&](BYTE *dst, BYTE *src) {
        return CallCell(_pY_ExpandRow, kKernelNotLoaded, static_cast<const void *>(src), static_cast<void *>(dst),
                        nCol, int(uWidth));
    });
}

int YBuffer::ExpandRows(YBuffer &source, UINT uWidth, UINT uRows) {
    return RunsHelper(*this, source, (unsigned long)uRows * 4ul * ((uWidth + 31ul) / 32), [&](BYTE *dst, BYTE *src) {
        return CallCell(_pY_ExpandRows, kKernelNotLoaded, static_cast<const void *>(src), static_cast<void *>(dst),
                        int(uWidth), int(uRows));
    });
}

int YBuffer::ConvertBuffer(int nWidth, int nBitsPerPixel, int nNewBitsPerPixel, int nOrder, int nNewOrder,
                           RGBQUAD *pPalette, RGBQUAD *pNewPalette, UINT uFlags, int nLowBit, int nHighBit) {
    const int status =
        uFlags == 0 ? CallCell(_pY_ConvertBuffer, kKernelNotLoaded, m_pData, nWidth, nBitsPerPixel, nNewBitsPerPixel,
                               nOrder, nNewOrder, static_cast<const RGBQUAD *>(pPalette),
                               static_cast<const RGBQUAD *>(pNewPalette))
                    : CallCell(_pY_ConvertBufferExt, kKernelNotLoaded, m_pData, nWidth, nBitsPerPixel,
                               nNewBitsPerPixel, nOrder, nNewOrder, static_cast<const RGBQUAD *>(pPalette),
                               static_cast<const RGBQUAD *>(pNewPalette), uint32_t(uFlags), nLowBit, nHighBit);
    return BufferRecorded(status);
}

int YBuffer::ConvertColorSpace(YBuffer &source, int nCount, int nFrom, int nTo) {
    return BufferRecorded(CallCell(_pY_ConvertColorSpace, kDisplayNotLoaded, static_cast<const void *>(source.m_pData),
                                   static_cast<void *>(m_pData), nCount, nFrom, nTo));
}

int YBuffer::StartResize(int nOldWidth, int nOldHeight, int nNewWidth, int nNewHeight) {
    if (m_hResize) return 1;
    return BufferRecorded(
        CallCell(_pY_StartResize, kKernelNotLoaded, nOldWidth, nOldHeight, nNewWidth, nNewHeight, &m_hResize));
}

int YBuffer::Resize(int nRow, int nLines, int *pnWidth, int *pnCount) {
    if (!m_hResize) return BufferRecorded(kResizeNotStarted);
    return BufferRecorded(CallCell(_pY_Resize, kKernelNotLoaded, m_pData, nRow, nLines, pnWidth, pnCount, m_hResize));
}

int YBuffer::StopResize() {
    if (!m_hResize) return 1;
    const int status = CallCell(_pY_StopResize, kKernelNotLoaded, m_hResize);
    m_hResize = nullptr;
    return BufferRecorded(status);
}
