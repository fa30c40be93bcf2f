// Saves that cannot lose the file they replace, shared by every library that
// writes a file by name (the file format engine, the annotation engine, the
// DICOM engine); never installed.
#pragma once

#include <yx/yxkernel.h>

namespace yx {

// The thread's file I/O is the default one (no caller's or engine's redirection).
bool OwnFilePath();

// For the span of a save or an in-place edit through the default file path,
// the thread's opens of the target that write go to a temporary file in its
// folder (a copy of the target when the open keeps the content); End renames
// it over the target only when the save succeeded and removes it otherwise.
// Elsewhere (memory, feed, a caller's redirection) nothing changes.
class SafeTarget {
public:
    SafeTarget() = default;
    SafeTarget(const SafeTarget &) = delete;
    SafeTarget &operator=(const SafeTarget &) = delete;
    ~SafeTarget();
    // Always 1: where no temporary file can be made the target is written.
    int Begin(const char *pszFile);
    // The save's status (1 for success), or -5 when the finished file cannot
    // take the target's name.
    int End(int nStatus);
    // Once the writer has opened the target: the thread's opens go where
    // they would again, and End may come in a later call (the name is kept).
    void Release();

private:
    static YFILE MapOpen(const char *pszName, int nFlags, int nPermission, void *pUserData);
    void Unmap();
    const char *m_pszTarget = nullptr;
    char m_szTemp[4096] = {};
    char m_szName[4096] = {}; // the target's name once released
    bool m_bWritten = false;
    bool m_bReserved = false; // the temporary file exists, made by Begin
    bool m_bMapped = false;
    REDIRECTOPEN m_pfnOpen = nullptr;
    REDIRECTREAD m_pfnRead = nullptr;
    REDIRECTWRITE m_pfnWrite = nullptr;
    REDIRECTSEEK m_pfnSeek = nullptr;
    REDIRECTCLOSE m_pfnClose = nullptr;
    void *m_pUser = nullptr;
};

} // namespace yx
