// The buffered writer of the text-based vector writers: a heap buffer
// handed to an output procedure whenever it is full.
#include "veckernel_internal.h"
#include "export_guard.h"

#include <climits>
#include <cstdlib>

namespace {

// Hands the filled bytes to the procedure. An answer of 0 or less empties the buffer, as does
// having no procedure; a positive answer is the number of bytes to grow by, and the contents stay.
// With capacity 100, 90 bytes filled and an answer of 50, the capacity becomes 150 and the free
// room 60.
int Flush(_VECTORWRITER *w) {
    if (!w->pStart) return YX_ERR_PARAMETER;
    const int32_t filled = w->nCapacity - w->nFree;
    const int answer = w->pfnOutput ? w->pfnOutput(w->pStart, filled, w->pUserData) : 0;
    if (answer <= 0) {
        w->pPos = w->pStart;
        w->nFree = w->nCapacity;
        return YX_OK;
    }
    // the procedure keeps the bytes and asks for a larger buffer
    if (w->nCapacity > INT32_MAX - answer) return YX_ERR_NO_MEMORY;
    // Taken before realloc, which may move the block and leave pPos dangling. If realloc fails,
    // the old block and the fields stay as they were.
    const ptrdiff_t at = w->pPos - w->pStart;
    auto *p = static_cast<uint8_t *>(std::realloc(w->pStart, static_cast<size_t>(w->nCapacity) + answer));
    if (!p) return YX_ERR_NO_MEMORY;
    w->pStart = p;
    w->pPos = p + at;
    w->nCapacity += answer;
    w->nFree += answer;
    return YX_OK;
}

} // namespace

YX_API _VECTORWRITER *Y_VecWriterReset(_VECTORWRITER *pWriter) try {
    if (pWriter) std::memset(pWriter, 0, sizeof *pWriter);
    return pWriter;
} YX_CATCH(nullptr)

YX_API int Y_VecWriterOpen(_VECTORWRITER *pWriter, int32_t nCapacity, VECWRITERPROC pfnOutput, void *pUserData) try {
    if (!pWriter || nCapacity <= 0) return YX_ERR_PARAMETER;
    // A writer that is still open must be closed first: the reset forgets its buffer without
    // freeing it.
    Y_VecWriterReset(pWriter);
    pWriter->pUserData = pUserData;
    pWriter->nCapacity = nCapacity;
    pWriter->pStart = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(nCapacity)));
    if (!pWriter->pStart) {
        Y_VecWriterReset(pWriter);
        return YX_ERR_NO_MEMORY;
    }
    pWriter->pPos = pWriter->pStart;
    pWriter->nFree = nCapacity;
    pWriter->pfnOutput = pfnOutput;
    return YX_OK;
} YX_CATCH(-1)

YX_API _VECTORWRITER *Y_VecWriterClose(_VECTORWRITER *pWriter) try {
    if (!pWriter) return pWriter;
    if (pWriter->pStart) {
        // This last handover may carry 0 bytes.
        Flush(pWriter);
        std::free(pWriter->pStart);
    }
    return Y_VecWriterReset(pWriter);
} YX_CATCH(nullptr)

YX_API int Y_VecWriterAdd(_VECTORWRITER *pWriter, const void *pData, int32_t nLength) try {
    if (!pWriter || !pWriter->pStart || nLength < 0 || (!pData && nLength > 0)) return YX_ERR_PARAMETER;
    // A piece is never split between two handovers: with capacity 8 and 6 bytes filled, adding 3
    // hands out the 6 first. An exact fit stays in the buffer.
    if (pWriter->nFree < nLength) {
        const int r = Flush(pWriter);
        if (r != YX_OK) return r;
        if (pWriter->nFree < nLength) return YX_ERR_PARAMETER; // longer than the buffer
    }
    if (nLength > 0) std::memcpy(pWriter->pPos, pData, static_cast<size_t>(nLength));
    pWriter->pPos += nLength;
    pWriter->nFree -= nLength;
    return YX_OK;
} YX_CATCH(-1)
