/*
 * Fills a caller's record with the product name, version numbers and build date and time, working
 * in a zeroed local copy first so that unused bytes are 0 and the caller's memory is written by
 * one final copy.
 */
#include "kernel_internal.h"
#include "export_guard.h"

#include <cstring>

static_assert(sizeof(struct_version_information) == 104, "version record is a fixed 104-byte layout");

namespace {
constexpr int kLevel = 2;
constexpr int kMajor = 0;
constexpr int kMinor = 1;
} // namespace

YX_API int Y_VersionInfo(struct_version_information *pVersion) try {
    if (!pVersion) return YX_ERR_PARAMETER;
    struct_version_information v;
    std::memset(&v, 0, sizeof v);
    std::strncpy(v.szProduct, "Yorvex Imaging Toolkit", sizeof v.szProduct - 1);
    v.nLevel = kLevel;
    v.nMajor = kMajor;
    v.nMinor = kMinor;
    // __DATE__ is "Mmm dd yyyy" with a blank-padded day; fold the padding.
    const char *date = __DATE__;
    char *out = v.szDate;
    for (const char *p = date; *p; ++p) {
        // A blank is skipped at the start or after another blank.
        if (*p == ' ' && (out > v.szDate && out[-1] == ' ')) continue;
        *out++ = *p;
    }
    std::strncpy(v.szTime, __TIME__, sizeof v.szTime - 1);
    std::memcpy(pVersion, &v, sizeof v);
    return 1;
} YX_CATCH(-1)
