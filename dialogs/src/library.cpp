// Library start and stop, the text table and the dialog font.
#include "dialogs_internal.h"
#include "family.h"
#include "export_guard.h"

#include <yx/yxdialogfont.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace yxdlg {

namespace {

int g_attachCount = 0;
HINSTANCE g_module = nullptr;
HMODULE g_commonControls = nullptr;
HFONT g_defaultFont = nullptr;
std::once_flag g_defaultFontOnce;
HFONT g_callerFont = nullptr;
char *g_texts[kTextCount] = {};

void FreeTexts() {
    for (char *&t : g_texts) {
        std::free(t);
        t = nullptr;
    }
}

// Made on first use: the screen device is large, and loading the library
// must not make it.
void MakeDefaultFont() { g_defaultFont = YxCreateDialogFont(); }

bool FirstAttach() {
    g_callerFont = nullptr;
    for (int i = 0; i < kTextCount; ++i) {
        if (Y_DlgSetString(static_cast<uint32_t>(i), kDefaultTexts[i] ? kDefaultTexts[i] : "") != YX_OK) {
            FreeTexts();
            return false;
        }
    }
    return true;
}

__attribute__((constructor)) void ProcessAttach() {
    g_module = YxModuleFromAddress(reinterpret_cast<const void *>(&ProcessAttach));
    g_commonControls = LoadLibraryA("comctl32.dll");
    // A default text that cannot be copied leaves the library unstarted
    // (count 0, no texts) rather than ending the process from a loader.
    if (g_attachCount == 0 && !FirstAttach()) return;
    ++g_attachCount;
}

__attribute__((destructor)) void ProcessDetach() {
    if (g_attachCount > 0 && --g_attachCount == 0) {
        if (g_defaultFont) DeleteObject(reinterpret_cast<HGDIOBJ>(g_defaultFont));
        g_defaultFont = nullptr;
        FreeTexts();
        if (g_module) YxUnregisterModuleResources(g_module);
    }
    if (g_commonControls) FreeLibrary(g_commonControls);
    g_commonControls = nullptr;
}

} // namespace

HINSTANCE Module() { return g_module; }

// The templates, bitmaps and cursors are registered before the first dialog
// runs, not at load: loading the library must stay cheap.
void EnsureTemplates() {
    static std::once_flag once;
    std::call_once(once, [] { RegisterTemplates(g_module); });
}
int AttachCount() { return g_attachCount; }

const char *Text(int nSlot) {
    if (nSlot < 0 || nSlot >= kTextCount || !g_texts[nSlot]) return "";
    return g_texts[nSlot];
}

HFONT DialogFont() {
    if (g_callerFont) return g_callerFont;
    std::call_once(g_defaultFontOnce, MakeDefaultFont);
    return g_defaultFont;
}

} // namespace yxdlg

using namespace yxdlg;

YX_API int Y_DlgGetStringLen(uint32_t uIndex, uint32_t *puLength) try {
    if (uIndex >= static_cast<uint32_t>(kTextCount) || !puLength) return YX_ERR_PARAMETER;
    *puLength = g_texts[uIndex] ? static_cast<uint32_t>(std::strlen(g_texts[uIndex])) : 0;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_DlgGetString(uint32_t uIndex, char *pszBuffer) try {
    if (uIndex >= static_cast<uint32_t>(kTextCount) || !pszBuffer) return YX_ERR_PARAMETER;
    const char *t = g_texts[uIndex] ? g_texts[uIndex] : "";
    std::memcpy(pszBuffer, t, std::strlen(t) + 1);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_DlgSetString(uint32_t uIndex, const char *pszText) try {
    if (uIndex >= static_cast<uint32_t>(kTextCount) || !pszText) return YX_ERR_PARAMETER;
    std::free(g_texts[uIndex]);
    g_texts[uIndex] = nullptr;
    if (!*pszText) return YX_OK;
    const size_t n = std::strlen(pszText) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    if (!copy) return YX_ERR_NO_MEMORY;
    std::memcpy(copy, pszText, n);
    g_texts[uIndex] = copy;
    return YX_OK;
} YX_CATCH(-1)

YX_API HFONT Y_DlgSetFont(HFONT hFont) try {
    HFONT old = g_callerFont;
    g_callerFont = hFont;
    return old;
} YX_CATCH(0)
