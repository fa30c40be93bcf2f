// What the file classes share: the operation frame (load information and
// redirected I/O installed for one call) and the row trampolines' steps.
#ifndef YX_CLASSLIB_FILE_INTERNAL_H
#define YX_CLASSLIB_FILE_INTERNAL_H

#include "bitmap_internal.h"

#include <yx/classlib/file.h>

namespace yx::classlib {

constexpr int kFeedNotStarted = -1021;
constexpr int kCompressNotStarted = -1022;
constexpr int kThumbnailNotLoaded = -1060;

// Installs the object's load-information callback (reads only) and its
// redirected I/O on the calling thread; clears both again on every path.
class FileFrame {
public:
    FileFrame(YBaseFile *pFile, bool bInfo);
    ~FileFrame();
    FileFrame(const FileFrame &) = delete;
    FileFrame &operator=(const FileFrame &) = delete;

private:
    bool m_bInfo;
};

// A missing argument, recorded.
inline int Refused() { return Recorded(kInvalidParameters); }

// Bytes of one stored row: whole 32-bit words.
inline unsigned long RowBytes(const struct_YORL_Bitmap &b) {
    return (static_cast<unsigned long>(b.nWidth) * static_cast<unsigned long>(b.nBitsPerPixel) + 31) / 32 * 4;
}

// A loaded record moves into the bitmap object, or is freed when the object
// is gone.
void HandOver(YBitmapBase *pBitmap, struct_YORL_Bitmap &loaded);

// The engine's rows as plain rows in the buffer: run-length rows (flag
// READ_COMPRESSED) are expanded and the flag cleared. 1 or a status.
int PlainRows(const struct_YORL_Bitmap &engine, const void *pRows, int nRows, uint32_t *puFlags, YBuffer &rows);

// Steps of the load row trampolines: the bound bitmap object shows the
// engine's image while the callback runs, its own afterwards.
template <class Self, class Callback>
int DeliverLoadRows(Self *pSelf, YBitmapBase *pBound, struct_file_information *pInfo, struct_YORL_Bitmap *pEngine,
                    void *pRows, uint32_t uFlags, int nRow, int nRows, Callback callback);

// The file object's row buffer, reused from group to group; a callback that
// loads again meanwhile gets a buffer of its own.
struct FileRows {
    static YBuffer *Take(YBaseFile *pFile) {
        if (pFile->m_bRowBufferBusy) return nullptr;
        pFile->m_bRowBufferBusy = 1;
        return &pFile->m_RowBuffer;
    }
    static void Give(YBaseFile *pFile) { pFile->m_bRowBufferBusy = 0; }
};

} // namespace yx::classlib

// Swaps the record of a bitmap object for the length of a row callback.
struct RowView {
    RowView(YBitmapBase *pBitmap, const struct_YORL_Bitmap &engine) : m_pBitmap(pBitmap), m_saved(pBitmap->m_Bitmap) {
        pBitmap->m_Bitmap = engine;
    }
    ~RowView() { m_pBitmap->m_Bitmap = m_saved; }
    RowView(const RowView &) = delete;
    RowView &operator=(const RowView &) = delete;

private:
    YBitmapBase *m_pBitmap;
    struct_YORL_Bitmap m_saved;
};

template <class Self, class Callback>
int yx::classlib::DeliverLoadRows(Self *pSelf, YBitmapBase *pBound, struct_file_information *pInfo,
                                  struct_YORL_Bitmap *pEngine, void *pRows, uint32_t uFlags, int nRow, int nRows,
                                  Callback callback) {
    if (!pSelf || !pEngine || !pRows || nRows < 0 || !IsLiveBitmap(pBound)) return 1;
    YBuffer *kept = FileRows::Take(pSelf);
    YBuffer own;
    YBuffer &rows = kept ? *kept : own;
    int status = PlainRows(*pEngine, pRows, nRows, &uFlags, rows);
    if (status == 1) {
        RowView view(pBound, *pEngine);
        status = (pSelf->*callback)(pInfo, pBound, &rows, uFlags, nRow, nRows);
    }
    if (kept) FileRows::Give(pSelf);
    return status;
}

#endif
