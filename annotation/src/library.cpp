// Library start and stop: the process-wide state every tree shares.
#include "ann_internal.h"
#include "properties.h"
#include "resources.h"
#include "media.h"
#include "keydlg.h"
#include "capturedlg.h"
#include "propdlg.h"
#include "toolbar.h"
#include "export_guard.h"

#include <cstring>

namespace yx::ann {
namespace {

HINSTANCE g_module = nullptr;
int g_attachCount = 0;
ATOM g_atom = 0; // the name of the automation's window property
UINT g_formats[3] = {};

__attribute__((constructor)) void ProcessAttach() {
    if (g_attachCount++ == 0) Y_AnnInitLibrary(YxModuleFromAddress(reinterpret_cast<const void *>(&ProcessAttach)));
}

__attribute__((destructor)) void ProcessDetach() {
    if (--g_attachCount == 0) Y_AnnTermLibrary();
}

} // namespace

UINT AnnClipboardFormat(int i) { return i >= 0 && i < 3 ? g_formats[i] : 0; }

void FreeMetaBitmap(AnnMetaBitmap *m) {
    if (m->hMetafile) {
        if (m->bEnhanced)
            DeleteEnhMetaFile(reinterpret_cast<HENHMETAFILE>(m->hMetafile));
        else
            DeleteMetaFile(reinterpret_cast<HMETAFILE>(m->hMetafile));
    }
    std::memset(m, 0, sizeof *m);
}

} // namespace yx::ann

using namespace yx::ann;

YX_API int Y_AnnInitLibrary(HINSTANCE hModule) try {
    if (g_module) return 0;
    // a host that passes no module still gets a mark of initialisation
    g_module = hModule ? hModule : reinterpret_cast<HINSTANCE>(1);
    LoadPictures();
    g_atom = GlobalAddAtomA("YxANN11NOBJECT");
    // newest first: the order the clipboard code looks for them
    g_formats[0] = RegisterClipboardFormatA("Yorvex 11.0 Annotation");
    g_formats[1] = RegisterClipboardFormatA("Yorvex 10.0 Annotation");
    g_formats[2] = RegisterClipboardFormatA("Yorvex 9.0 Annotation");
    RegisterToolBarClass(YxModuleFromAddress(reinterpret_cast<const void *>(&ProcessAttach)));
    AnnRegisterMediaDialogs(YxModuleFromAddress(reinterpret_cast<const void *>(&ProcessAttach)));
    AnnRegisterKeyDialog(YxModuleFromAddress(reinterpret_cast<const void *>(&ProcessAttach)));
    AnnRegisterCaptureDialog(YxModuleFromAddress(reinterpret_cast<const void *>(&ProcessAttach)));
    RegisterPropertyDialogs(YxModuleFromAddress(reinterpret_cast<const void *>(&ProcessAttach)));
    InitUserLocale();
    return 1;
} YX_CATCH(-1)

YX_API void Y_AnnTermLibrary(void) try {
    if (!g_module) return;
    g_module = nullptr;
    FreePictures();
    if (g_atom) GlobalDeleteAtom(g_atom);
    g_atom = 0;
    // a later start-up registers the class again
    UnregisterToolBarClass(YxModuleFromAddress(reinterpret_cast<const void *>(&ProcessAttach)));
    AnnReleaseLibraries();
    FreeUserLocale();
} YX_CATCH()
