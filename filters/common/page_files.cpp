/*
 * Measures a file by opening it for reading only, seeking to its end and closing it again.
 */
#include "page_files.h"

#include "flt_io.h"

namespace yx::flt {

int64_t ExistingFileSize(const char *pszFile) {
    if (!pszFile) return -1;
    const YFILE h = Y_RedirectedOpen(pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return -1;
    const int32_t size = Y_RedirectedSeek(h, 0, 2);
    Y_RedirectedClose(h);
    return size < 0 ? 0 : size;
}

} // namespace yx::flt
