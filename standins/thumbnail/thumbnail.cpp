// The thumbnail library: a walk over a folder that makes each matching
// file's thumbnail through the file engine and hands it to the caller.
#include "export_guard.h"

#include <yx/yxthumbnail.h>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The ";"-separated patterns, or none for every file.
std::vector<std::string> Patterns(const char *pszFilter) {
    // An empty result means no filtering, which is how Matches reads it; a null filter and one of
    // only blanks and semicolons both end that way.
    std::vector<std::string> out;
    if (!pszFilter) return out;
    std::string part;
    // The loop also handles the terminating zero, so the last pattern is stored without needing a
    // semicolon after it. For example " *.TIF ; *.txt" gives "*.TIF" and "*.txt".
    for (const char *p = pszFilter;; ++p) {
        if (*p == ';' || !*p) {
            const size_t b = part.find_first_not_of(" \t"), e = part.find_last_not_of(" \t");
            // A part that is empty or all blanks is dropped, so a doubled or trailing semicolon
            // adds no pattern.
            if (b != std::string::npos) out.push_back(part.substr(b, e - b + 1));
            part.clear();
            if (!*p) break;
        } else {
            part += *p;
        }
    }
    return out;
}

// One matching pattern is enough. The test sees the bare name, not the path, and ignores case, so
// *.PNG takes b.png.
bool Matches(const std::vector<std::string> &patterns, const char *pszName) {
    if (patterns.empty()) return true;
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string &p) { return fnmatch(p.c_str(), pszName, FNM_CASEFOLD) == 0; });
}

// The folder's regular files in byte order of their names, then each real
// sub-folder's (links are never followed), when asked.
void Collect(const std::string &folder, const std::vector<std::string> &patterns, bool bSub,
             std::vector<std::string> &files) {
    DIR *dir = opendir(folder.c_str());
    // A folder that can't be opened adds no files, and the walk goes on with the others.
    if (!dir) return;
    std::vector<std::string> names, folders;
    while (const dirent *e = readdir(dir)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat st;
        // lstat describes a link itself, so a link to a file is left out as well as a link to a
        // folder, and a link back to a parent can't make the recursion endless.
        if (lstat(path.c_str(), &st) != 0) continue;
        // The filter applies to files alone; sub-folders are kept whatever their name, so *.jpg
        // still finds pictures below them.
        if (S_ISREG(st.st_mode) && Matches(patterns, e->d_name))
            names.push_back(e->d_name);
        else if (S_ISDIR(st.st_mode))
            folders.push_back(e->d_name);
    }
    // Closed before the recursion, so one directory handle is open at a time however deep the tree
    // is.
    closedir(dir);
    std::sort(names.begin(), names.end());
    std::sort(folders.begin(), folders.end());
    for (const auto &n : names) files.push_back(folder + "/" + n);
    if (!bSub) return;
    for (const auto &f : folders) Collect(folder + "/" + f, patterns, bSub, files);
}

} // namespace

// Returns 1 after a full walk, even over no files. A callback answer other than 1 ends the walk
// and is returned unchanged; with bStopOnError the status of the first failed file is returned.
YX_API int Y_BrowseDir(const char *pszFolder, const char *pszFilter, int nWidth, int nHeight, int nBitsPerPixel,
                       ULONG uColorResFlags, UINT bMaintainAspect, UINT bForceSize, COLORREF crBackground,
                       UINT bLoadStamp, UINT bResample, UINT bStopOnError, UINT bIncludeSubDirectories,
                       UINT bExpandMultipage, LONG nMaxSizeDisk, LONG nMaxSizeMem, BROWSEDIRCALLBACK pfnCallback,
                       void *pUserData) try {
    if (!pszFolder || !*pszFolder || !pfnCallback) return YX_ERR_PARAMETER;
    struct stat st;
    if (stat(pszFolder, &st) != 0 || !S_ISDIR(st.st_mode)) return YX_ERR_OPEN;
    // Trailing slashes are cut so that the paths built from the root hold a single separator; a
    // lone "/" is kept.
    std::string root = pszFolder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::vector<std::string> files;
    // The list is complete before the first callback, which gives the total for the percentages;
    // files added during the walk are not visited.
    Collect(root, Patterns(pszFilter), bIncludeSubDirectories != 0, files);

    THUMBOPTIONS options{};
    options.nWidth = nWidth;
    options.nHeight = nHeight;
    options.nBits = nBitsPerPixel;
    options.uCRFlags = static_cast<uint32_t>(uColorResFlags);
    options.bMaintainAspect = bMaintainAspect != 0;
    options.bForceSize = bForceSize != 0;
    options.crBackColor = crBackground;
    options.bLoadStamp = bLoadStamp != 0;
    options.bResample = bResample != 0;

    const size_t total = files.size();
    for (size_t i = 0; i < total; ++i) {
        // The callback takes a non-const name, so it gets a writable, zero-terminated copy and the
        // list stays as it was.
        std::vector<char> name(files[i].begin(), files[i].end());
        name.push_back(0);
        // Progress at the start and the end of this file: with three files the pairs are 0 and 33,
        // 33 and 66, 66 and 100.
        const int before = static_cast<int>(i * 100 / total), after = static_cast<int>((i + 1) * 100 / total);
        struct_file_information info{};
        int status = Y_FileInfo(name.data(), &info, FILEINFO_TOTALPAGES, nullptr);
        // A limit of zero or less is off, and a file exactly at the limit is still processed.
        if (status == 1 && ((nMaxSizeDisk > 0 && info.SizeDisk > nMaxSizeDisk) ||
                            (nMaxSizeMem > 0 && info.SizeMem > nMaxSizeMem))) {
            const int answer = pfnCallback(nullptr, name.data(), &info, BROWSE_SKIPPED, after, pUserData);
            if (answer != 1) return answer;
            continue;
        }
        const int pages = status == 1 && bExpandMultipage && info.TotalPages > 1 ? info.TotalPages : 1;
        for (int page = 1; page <= pages && status == 1; ++page) {
            int answer = pfnCallback(nullptr, name.data(), &info, BROWSE_LOADING, before, pUserData);
            if (answer != 1) return answer;
            // The options are reset for each page; page numbers start at 1.
            _LOADFILEOPTION load{};
            Y_GetDefaultLoadFileOption(&load);
            load.PageNumber = page;
            struct_YORL_Bitmap thumbnail{};
            status = Y_CreateThumbnailFromFile(name.data(), &thumbnail, &options, nullptr, nullptr, &load, &info);
            // Leaves the remaining pages and falls to the report below, which also serves a failed
            // Y_FileInfo, so a file's failure is reported once.
            if (status != 1) break;
            // The higher percentage is given with the last page only: three pages in the second of
            // three files report 33, 33 and 66.
            answer = pfnCallback(&thumbnail, name.data(), &info, BROWSE_DONE, page == pages ? after : before,
                                 pUserData);
            // Freed before the answer is looked at, so a callback that ends the walk doesn't leak
            // the bitmap. A callback that wants the pixels later has to copy them.
            Y_FreeBitmap(&thumbnail);
            if (answer != 1) return answer;
        }
        if (status != 1) {
            const int answer = pfnCallback(nullptr, name.data(), &info, status, after, pUserData);
            if (answer != 1) return answer;
            // The callback has already heard of the failure; if it answered other than 1, that
            // answer was returned instead of this status.
            if (bStopOnError) return status;
        }
    }
    return 1;
} YX_CATCH(-1)
