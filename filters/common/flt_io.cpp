// Reader, writer, size guards and row helpers shared by the plug-ins.
#include "flt_io.h"

#include <algorithm>
#include <cstring>

namespace yx::flt {

// Bad dimensions give YX_ERR_RANGE, a bad depth or too large an image YX_ERR_FORMAT. Dimensions
// are tested first, so the unsigned casts below never see a negative value.
int CheckImageSize(int64_t w, int64_t h, int bpp) {
    if (w < 1 || h < 1 || w > kMaxDimension || h > kMaxDimension) return YX_ERR_RANGE;
    if (bpp < 1 || bpp > 64) return YX_ERR_FORMAT;
    if (PaddedRowBytes(static_cast<uint64_t>(w), static_cast<uint64_t>(bpp)) * static_cast<uint64_t>(h) >
        kMaxImageBytes)
        return YX_ERR_FORMAT;
    return YX_OK;
}

// ---- Reader ------------------------------------------------------------------------

Reader::~Reader() { Y_OsFree(m_buf); }

// A second call keeps the existing buffer, whatever size it asks for. Failure is not fatal, as
// ReadSome also works without a buffer.
bool Reader::Buffer(uint32_t nSize) {
    if (m_buf) return true;
    if (nSize < 1024) nSize = 1024;
    for (;;) {
        m_buf = static_cast<uint8_t *>(Y_OsAlloc(nSize));
        if (m_buf) {
            m_cap = nSize;
            return true;
        }
        if (nSize <= 1024) return false;
        // Retries with 1024 bytes less: a request of 3000 goes on to 1976 and then 952 before
        // giving up.
        nSize -= 1024;
    }
}

int Reader::Seek(int64_t nPos) {
    if (nPos < 0 || nPos > INT32_MAX) return YX_ERR_SEEK;
    // m_pos is the reader's logical position and m_off its place in the buffer, so the difference
    // is the file position of the first buffered byte. With m_pos 1500 and m_off 500 the buffer
    // starts at 1000; if it holds 800 bytes, targets 1000 to 1800 need no file access.
    const int64_t bufStart = m_pos - m_off;
    if (m_buf && nPos >= bufStart && nPos <= bufStart + m_len) {
        m_off = static_cast<uint32_t>(nPos - bufStart);
        m_pos = nPos;
        return YX_OK;
    }
    m_len = m_off = 0;
    m_eof = false;
    const int32_t got = Y_RedirectedSeek(m_h, static_cast<int32_t>(nPos), 0);
    if (got != nPos) {
        // The handle's place is now unknown; -1 never equals m_pos, so the next read seeks first.
        m_filePos = -1;
        return YX_ERR_SEEK;
    }
    m_pos = m_filePos = nPos;
    return YX_OK;
}

// Call it with the buffer used up, since unread bytes are overwritten. m_pos stays put, while
// m_filePos moves ahead by the bytes fetched.
bool Reader::Fill() {
    if (m_eof) return false;
    if (m_filePos != m_pos) {
        if (Y_RedirectedSeek(m_h, static_cast<int32_t>(m_pos), 0) != m_pos) return false;
        m_filePos = m_pos;
    }
    const int got = Y_RedirectedRead(m_h, m_buf, m_cap);
    m_off = 0;
    m_len = got > 0 ? static_cast<uint32_t>(got) : 0;
    m_filePos += m_len;
    // An error counts as the end too. No further read is tried until a Seek clears the flag.
    if (m_len == 0) m_eof = true;
    return m_len > 0;
}

// Returns the bytes delivered, fewer than n at the end of the file or on an error; the two are not
// told apart.
size_t Reader::ReadSome(void *p, size_t n) {
    auto *out = static_cast<uint8_t *>(p);
    size_t done = 0;
    if (!m_buf) {
        if (m_filePos != m_pos) {
            if (Y_RedirectedSeek(m_h, static_cast<int32_t>(m_pos), 0) != m_pos) return 0;
            m_filePos = m_pos;
        }
        while (done < n) {
            // Requests are capped at 1 GiB, because the read result is an int.
            const uint32_t ask = static_cast<uint32_t>(std::min<size_t>(n - done, 0x40000000));
            const int got = Y_RedirectedRead(m_h, out + done, ask);
            if (got <= 0) break;
            done += static_cast<size_t>(got);
            if (static_cast<uint32_t>(got) < ask) break;
        }
        m_pos += static_cast<int64_t>(done);
        m_filePos = m_pos;
        return done;
    }
    while (done < n) {
        if (m_off < m_len) {
            const size_t k = std::min<size_t>(n - done, m_len - m_off);
            std::memcpy(out + done, m_buf + m_off, k);
            m_off += static_cast<uint32_t>(k);
            m_pos += static_cast<int64_t>(k);
            done += k;
            continue;
        }
        // The buffer is empty here, so a rest at least as large as the buffer skips the extra
        // copy.
        if (n - done >= m_cap) {
            // a long stretch goes straight to the caller
            if (m_filePos != m_pos) {
                if (Y_RedirectedSeek(m_h, static_cast<int32_t>(m_pos), 0) != m_pos) break;
                m_filePos = m_pos;
            }
            const uint32_t ask = static_cast<uint32_t>(std::min<size_t>(n - done, 0x40000000));
            const int got = Y_RedirectedRead(m_h, out + done, ask);
            // The old bytes no longer lie just before m_pos. Keeping them would make Seek compute
            // a wrong buffer start.
            m_len = m_off = 0;
            if (got <= 0) break;
            done += static_cast<size_t>(got);
            m_pos += got;
            m_filePos = m_pos;
            if (static_cast<uint32_t>(got) < ask) break;
            continue;
        }
        if (!Fill()) break;
    }
    return done;
}

// On failure, part of the target may be filled and the position has moved past those bytes.
int Reader::Read(void *p, size_t n) { return ReadSome(p, n) == n ? YX_OK : YX_ERR_READ; }

int Reader::Byte() {
    if (m_buf && m_off < m_len) {
        ++m_pos;
        return m_buf[m_off++];
    }
    uint8_t b;
    // -1 lies outside the byte range 0 to 255, so it can mark the end or an error.
    return ReadSome(&b, 1) == 1 ? b : -1;
}

// Moves the handle but not m_pos; the changed m_filePos makes the next file read seek back. If the
// seek fails, the result is INT32_MAX, not a negative size.
int64_t Reader::FileSize() {
    const int32_t end = Y_RedirectedSeek(m_h, 0, 2);
    m_filePos = -1;
    if (m_buf) {
        // keep the buffered bytes: only the handle moved
        m_filePos = end >= 0 ? end : -1;
    }
    return end < 0 ? INT32_MAX : end;
}

// Moves the handle itself; a Reader on the same handle does not learn of it.
int ReadAt(YFILE h, int64_t nPos, void *p, uint32_t n) {
    if (nPos < 0 || nPos > INT32_MAX) return YX_ERR_SEEK;
    if (Y_RedirectedSeek(h, static_cast<int32_t>(nPos), 0) != nPos) return YX_ERR_SEEK;
    return Y_RedirectedRead(h, p, n) == static_cast<int>(n) ? YX_OK : YX_ERR_READ;
}

// ---- Writer ------------------------------------------------------------------------

Writer::~Writer() { Y_OsFree(m_buf); }

int Writer::Start(uint32_t nSize) {
    if (m_buf) return YX_OK;
    m_buf = static_cast<uint8_t *>(Y_OsAlloc(nSize));
    if (!m_buf) return YX_ERR_NO_MEMORY;
    m_cap = nSize;
    return YX_OK;
}

// Must be called before the writer is destroyed, because the destructor frees the buffer without
// writing it. The first error sticks in m_status and later calls return it.
int Writer::Flush() {
    if (m_status != YX_OK) return m_status;
    if (m_len == 0) return YX_OK;
    const int got = Y_RedirectedWrite(m_h, m_buf, m_len);
    if (got != static_cast<int>(m_len)) m_status = YX_ERR_WRITE;
    m_len = 0;
    return m_status;
}

int Writer::Write(const void *p, size_t n) {
    if (m_status != YX_OK) return m_status;
    const auto *in = static_cast<const uint8_t *>(p);
    // Counts bytes when they are accepted, so m_pos includes those still in the buffer.
    m_pos += static_cast<int64_t>(n);
    if (!m_buf || n >= m_cap) {
        // Buffered bytes come earlier in the file and must go out before a direct write.
        if (Flush() != YX_OK) return m_status;
        while (n > 0) {
            const uint32_t k = static_cast<uint32_t>(std::min<size_t>(n, 0x40000000));
            if (Y_RedirectedWrite(m_h, in, k) != static_cast<int>(k)) return m_status = YX_ERR_WRITE;
            in += k;
            n -= k;
        }
        return YX_OK;
    }
    while (n > 0) {
        const size_t k = std::min<size_t>(n, m_cap - m_len);
        std::memcpy(m_buf + m_len, in, k);
        m_len += static_cast<uint32_t>(k);
        in += k;
        n -= k;
        // Flushing as soon as the buffer is full leaves free space for the next round, so k is
        // never zero.
        if (m_len == m_cap && Flush() != YX_OK) return m_status;
    }
    return YX_OK;
}

// Patches bytes already written, such as a length field. The flush comes first because buffered
// bytes belong at the handle's current place; the last seek returns to m_pos so that later output
// continues there.
int Writer::WriteAt(int64_t nPos, const void *p, uint32_t n) {
    if (Flush() != YX_OK) return m_status;
    if (Y_RedirectedSeek(m_h, static_cast<int32_t>(nPos), 0) != nPos) return m_status = YX_ERR_WRITE;
    if (Y_RedirectedWrite(m_h, p, n) != static_cast<int>(n)) return m_status = YX_ERR_WRITE;
    if (Y_RedirectedSeek(m_h, static_cast<int32_t>(m_pos), 0) != m_pos) return m_status = YX_ERR_WRITE;
    return YX_OK;
}

// Later output continues at nPos. A position out of range also becomes a lasting write error.
int Writer::Rebase(int64_t nPos) {
    if (Flush() != YX_OK) return m_status;
    if (nPos < 0 || nPos > INT32_MAX || Y_RedirectedSeek(m_h, static_cast<int32_t>(nPos), 0) != nPos)
        return m_status = YX_ERR_WRITE;
    m_pos = nPos;
    return YX_OK;
}

// ---- files ---------------------------------------------------------------------------

int ShiftFileData(YFILE h, int32_t nFrom, int32_t nTo) {
    // Equal or negative offsets mean nothing to move and count as success.
    if (nFrom == nTo || nFrom < 0 || nTo < 0) return YX_OK;
    const int32_t size = Y_RedirectedSeek(h, 0, 2);
    if (size < 0) return YX_ERR_SEEK;
    if (nFrom >= size) return YX_OK;
    uint8_t piece[1024];
    if (nTo > nFrom) {
        const int64_t grow = int64_t{nTo} - nFrom;
        if (size + grow > INT32_MAX) return YX_ERR_SEEK;
        std::memset(piece, 0, sizeof(piece));
        // The size query left the handle at the end, so these zeros lengthen the file before data
        // is moved into the new space.
        for (int64_t left = grow; left > 0;) {
            const uint32_t k = static_cast<uint32_t>(std::min<int64_t>(left, sizeof(piece)));
            if (Y_RedirectedWrite(h, piece, k) != static_cast<int>(k)) return YX_ERR_WRITE;
            left -= k;
        }
        // Copies from the end backwards, since the target overlaps data not yet read. Moving 3000
        // bytes from 0 to 100 first takes 1976 to 2999 and writes it at 2076.
        for (int64_t pos = size; pos > nFrom;) {
            const uint32_t k = static_cast<uint32_t>(std::min<int64_t>(pos - nFrom, sizeof(piece)));
            pos -= k;
            int status = ReadAt(h, pos, piece, k);
            if (status != YX_OK) return status;
            if (Y_RedirectedSeek(h, static_cast<int32_t>(pos + grow), 0) != pos + grow) return YX_ERR_SEEK;
            if (Y_RedirectedWrite(h, piece, k) != static_cast<int>(k)) return YX_ERR_WRITE;
        }
        return YX_OK;
    }
    const int32_t back = nFrom - nTo;
    // Moving down works from the front: each piece lands below bytes still to be read. With 3000
    // bytes moved from 200 to 100, the reads start at 200, 1224 and 2248; the last gives 752
    // bytes, and the data ends at 2900.
    for (int64_t pos = nFrom;;) {
        if (Y_RedirectedSeek(h, static_cast<int32_t>(pos), 0) != pos) return YX_ERR_SEEK;
        const int got = Y_RedirectedRead(h, piece, sizeof(piece));
        if (got < 0) return YX_ERR_READ;
        if (got > 0) {
            if (Y_RedirectedSeek(h, static_cast<int32_t>(pos - back), 0) != pos - back) return YX_ERR_SEEK;
            if (Y_RedirectedWrite(h, piece, static_cast<uint32_t>(got)) != got) return YX_ERR_WRITE;
        }
        pos += got;
        if (got < static_cast<int>(sizeof(piece))) {
            if (Y_RedirectedSeek(h, static_cast<int32_t>(pos - back), 0) != pos - back) return YX_ERR_SEEK;
            Y_RedirectedWrite(h, piece, 0);
            return YX_OK;
        }
    }
}

// ---- rows ----------------------------------------------------------------------------

void InvertBytes(uint8_t *p, size_t n) {
    size_t i = 0;
    // eight bytes a step: rows of a page are hundreds of bytes
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        // memcpy allows p to have any alignment.
        std::memcpy(&v, p + i, 8);
        v = ~v;
        std::memcpy(p + i, &v, 8);
    }
    for (; i < n; ++i) p[i] = static_cast<uint8_t>(~p[i]);
}

// Needs at least three bytes per pixel; a fourth is left alone. Row padding is not skipped, so
// call it row by row.
void SwapRedBlue(uint8_t *p, size_t nPixels, int nBytesPerPixel) {
    for (size_t i = 0; i < nPixels; ++i, p += nBytesPerPixel) std::swap(p[0], p[2]);
}

int SetBitmapPalette(struct_YORL_Bitmap *pBitmap, const RGBQUAD *pEntries, int n) {
    // The new palette is made before the old one is deleted, so a failure leaves the bitmap
    // unchanged. The bitmap then holds the new handle, which the next call deletes.
    HPALETTE pal = Y_CreatePalette(pEntries, n);
    if (!pal) return YX_ERR_NO_MEMORY;
    if (pBitmap->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(pBitmap->hPalette));
    pBitmap->hPalette = pal;
    pBitmap->nColors = n;
    return YX_OK;
}

} // namespace yx::flt
