// Multi-page writers add pages to existing files; a file that is there but
// is not of the format must never be replaced by a new one.
#pragma once

#include <cstdint>

namespace yx::flt {

// Size of an existing file through the redirected I/O, or -1 when it cannot
// be opened (it does not exist). A new file may be created when this is -1 or 0.
int64_t ExistingFileSize(const char *pszFile);

} // namespace yx::flt
