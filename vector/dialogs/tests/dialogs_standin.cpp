// A test-only stand-in for the imaging dialogs' extended file-open dialog:
// the common file dialog (answered by the test's hook) names the file, and
// the file engine loads it.
#include "../fileopen.h"

#include <yx/yxfile.h>

#include <cstring>

namespace {
uint32_t g_flags = 0;
int32_t g_options[3] = {};
char g_title[64] = {};
int g_calls = 0;
} // namespace

extern "C" YX_EXPORT int Y_DlgFileOpen(HWND hOwner, OPENFILENAMEA *pOfn, _FILEOPENPARM *pParm, uint32_t dwFlags,
                                       YDLGHELPCALLBACK, void *) {
    if (!pOfn || !pParm) return YX_ERR_PARAMETER;
    if ((dwFlags & DLG_FO_AUTOPROCESS) && !pParm->pBitmap) return YX_ERR_PARAMETER;
    ++g_calls;
    g_flags = dwFlags;
    std::memcpy(g_options, pParm->nOptions, sizeof g_options);
    std::strncpy(g_title, pOfn->lpstrTitle ? pOfn->lpstrTitle : "", sizeof g_title - 1);
    if (!pOfn->lpstrFilter || !*pOfn->lpstrFilter) pOfn->lpstrFilter = "All Files (*.*)\0*.*\0";
    pOfn->hwndOwner = hOwner;
    // the caller's record has the old documented size (76): the system
    // dialog gets one of its own
    OPENFILENAMEA sys = *pOfn;
    sys.lStructSize = sizeof sys;
    if (!GetOpenFileNameA(&sys)) return CommDlgExtendedError() ? -151 : -150;
    pOfn->nFilterIndex = sys.nFilterIndex;
    pOfn->nFileOffset = sys.nFileOffset;
    pOfn->nFileExtension = sys.nFileExtension;
    if (dwFlags & DLG_FO_AUTOPROCESS) {
        const int r = Y_LoadBitmap(pOfn->lpstrFile, pParm->pBitmap, 24, ORDER_BGR, nullptr, pParm->pFileInfo);
        if (r != YX_OK) return r;
    }
    ++pParm->nOptions[0]; // shows the caller keeps what the dialog leaves
    return YX_OK;
}

// What the last call was given.
extern "C" YX_EXPORT int YxStandinLast(uint32_t *pFlags, int32_t *pOptions, char *pszTitle) {
    *pFlags = g_flags;
    std::memcpy(pOptions, g_options, sizeof g_options);
    std::strcpy(pszTitle, g_title);
    return g_calls;
}
