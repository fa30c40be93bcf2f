// Memory blocks as redirected files.
#include "tif_memfile.h"

#include <cstring>

namespace yx::cmp {

// Serves a memory block through the redirected-I/O callbacks, so code that opens, reads and seeks
// files works on memory unchanged. The constructor hands its static callbacks to Y_FilterIO with
// this object as user pointer, and the destructor hands in the same six fields again to end the
// redirection. Position and data live in the object, so handles opened in its scope share one
// position and Open rewinds it.
TifMemoryFile::TifMemoryFile(const uint8_t *pData, uint32_t nSize)
    : m_data(pData), m_size(pData ? nSize : 0), m_writable(pData == nullptr) {
    m_open = Open;
    m_read = Read;
    m_write = Write;
    m_seek = Seek;
    m_close = Close;
    m_user = this;
    Y_FilterIO(&m_open, &m_read, &m_write, &m_seek, &m_close, &m_user);
}

TifMemoryFile::~TifMemoryFile() { Y_FilterIO(&m_open, &m_read, &m_write, &m_seek, &m_close, &m_user); }

YFILE TifMemoryFile::Open(const char *, int nFlags, int, void *u) {
    auto *m = static_cast<TifMemoryFile *>(u);
    m->m_pos = 0;
    if (m->m_writable && (nFlags & Y_O_TRUNC)) m->m_grown.clear();
    return kHandle;
}

int TifMemoryFile::Read(YFILE h, void *p, uint32_t n, void *u) {
    auto *m = static_cast<TifMemoryFile *>(u);
    if (h != kHandle || !p) return -1;
    const uint8_t *base = m->m_writable ? m->m_grown.data() : m->m_data;
    const uint32_t size = m->m_writable ? static_cast<uint32_t>(m->m_grown.size()) : m->m_size;
    // Seek may leave the position past the end: reading there fails with -1, while reading exactly
    // at the end returns 0.
    if (m->m_pos > size) return -1;
    uint32_t k = size - m->m_pos;
    if (k > n) k = n;
    if (k) std::memcpy(p, base + m->m_pos, k);
    m->m_pos += k;
    return static_cast<int>(k);
}

int TifMemoryFile::Write(YFILE h, const void *p, uint32_t n, void *u) {
    auto *m = static_cast<TifMemoryFile *>(u);
    if (h != kHandle || !p || !m->m_writable) return -1;
    const uint64_t end = static_cast<uint64_t>(m->m_pos) + n;
    if (end > 0x7FFFFFF0u) return -1;
    // Zeros fill a gap left by seeking: with 4 bytes held, writing 2 at position 10 gives 12
    // bytes, 4 to 9 zero.
    if (end > m->m_grown.size()) m->m_grown.resize(static_cast<size_t>(end), 0);
    std::memcpy(m->m_grown.data() + m->m_pos, p, n);
    m->m_pos += n;
    return static_cast<int>(n);
}

int32_t TifMemoryFile::Seek(YFILE h, int32_t nOffset, int nOrigin, void *u) {
    auto *m = static_cast<TifMemoryFile *>(u);
    if (h != kHandle) return -1;
    const int64_t size = m->m_writable ? static_cast<int64_t>(m->m_grown.size()) : m->m_size;
    int64_t to;
    switch (nOrigin) {
    case 0: to = nOffset; break;
    case 1: to = static_cast<int64_t>(m->m_pos) + nOffset; break;
    case 2: to = size + nOffset; break;
    default: return -1;
    }
    if (to < 0 || to > 0x7FFFFFF0) return -1;
    m->m_pos = static_cast<uint32_t>(to);
    return static_cast<int32_t>(to);
}

int TifMemoryFile::Close(YFILE h, void *) { return h == kHandle ? 0 : -1; }

} // namespace yx::cmp
