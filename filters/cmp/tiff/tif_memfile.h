// A memory block as the thread's redirected file for the span of a scope:
// TIFF bodies held in memory (Exif segments) are walked and written with the
// same chain routines as files.
#pragma once

#include <yx/yxplugin.h>

#include <cstdint>
#include <vector>

namespace yx::cmp {

class TifMemoryFile {
public:
    // Reads a block that stays the caller's (writes are refused), or, with a
    // null block, an empty file that grows as it is written.
    TifMemoryFile(const uint8_t *pData, uint32_t nSize);
    ~TifMemoryFile();
    TifMemoryFile(const TifMemoryFile &) = delete;
    TifMemoryFile &operator=(const TifMemoryFile &) = delete;
    // The handle every open answers.
    static constexpr YFILE kHandle = 5;
    const std::vector<uint8_t> &Bytes() const { return m_grown; }

private:
    static YFILE Open(const char *, int, int, void *);
    static int Read(YFILE, void *, uint32_t, void *);
    static int Write(YFILE, const void *, uint32_t, void *);
    static int32_t Seek(YFILE, int32_t, int, void *);
    static int Close(YFILE, void *);
    const uint8_t *m_data;
    uint32_t m_size;
    uint32_t m_pos = 0;
    bool m_writable;
    std::vector<uint8_t> m_grown;
    REDIRECTOPEN m_open;
    REDIRECTREAD m_read;
    REDIRECTWRITE m_write;
    REDIRECTSEEK m_seek;
    REDIRECTCLOSE m_close;
    void *m_user;
};

} // namespace yx::cmp
