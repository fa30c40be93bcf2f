// The control library as a whole: start-up and exit, the annotation engine
// beside it, the hidden window class, container recognition, registration
// and the three class factories.
#include "ocx.h"
#include "interact.h"

#include <atomic>
#include <cstring>
#include <mutex>

// Sets the library up when it is loaded and takes it down when it is unloaded. Startup registers
// the hidden window class and loads the annotation engine from the library's own folder; a missing
// engine leaves AnnotationEngine null and the rest goes on. A hidden window passes palette
// broadcasts to the control whose address it keeps in its user data. Object creation runs from
// DllGetClassObject through the kClasses table, and registration from kServer through the scripts.
// Shutdown ends the engine before it frees it.
YX_COM_DEFINE_MODULE()

namespace yxocx {

// A constant at namespace scope is normally private to its source file; the extern declaration in
// ocx.h gives this one external linkage, so other sources can create windows of the class.
const char kHiddenClass[] = "YORLHIDDENWINDOW";

// The position of a name is its binding index: Y_AnnCreate, the fifth, has index 4. Inserting or
// moving a name shifts the indices after it, and kAnnEntryCount has to grow with the list, since
// surplus names do not compile.
const char *const kAnnEntryNames[kAnnEntryCount] = {
    "Y_AnnClipboardReady", "Y_AnnCopy", "Y_AnnCopyFromClipboard", "Y_AnnCopyToClipboard", "Y_AnnCreate",
    "Y_AnnCreateItem", "Y_AnnCreateContainer", "Y_AnnDestroy", "Y_AnnDraw", "Y_AnnFlip", "Y_AnnGetItem",
    "Y_AnnGetTag", "Y_AnnGetType", "Y_AnnInsert", "Y_AnnLoad", "Y_AnnLoadOffset", "Y_AnnLoadMemory", "Y_AnnPrint",
    "Y_AnnRealize", "Y_AnnReverse", "Y_AnnRotate", "Y_AnnSave", "Y_AnnSaveMemory", "Y_AnnSetActiveState",
    "Y_AnnGetActiveState", "Y_AnnSetAutoContainer", "Y_AnnSetDpiX", "Y_AnnSetDpiY", "Y_AnnSetOffsetX",
    "Y_AnnSetOffsetY", "Y_AnnSetScalarX", "Y_AnnSetScalarY", "Y_AnnSetTag", "Y_AnnSetTool", "Y_AnnSetUserMode",
    "Y_AnnSetVisible", "Y_AnnSetWnd", "Y_AnnSetAutoText", "Y_AnnGetAutoText", "Y_AnnGetAutoTextLen",
    "Y_AnnGetAutoMenuEnable", "Y_AnnSetAutoMenuEnable", "Y_AnnGetAutoDrawEnable", "Y_AnnSetAutoDrawEnable",
    "Y_AnnGetPointCount", "Y_AnnGetPoints", "Y_AnnGetSelectCount", "Y_AnnGetSelectItems", "Y_AnnSetRect",
    "Y_AnnMove", "Y_AnnSetSelected", "Y_AnnLock", "Y_AnnUnlock", "Y_AnnGetLocked", "Y_AnnUnrealize",
    "Y_AnnShowLockedIcon", "Y_AnnSetHyperlink", "Y_AnnGetHyperlink", "Y_AnnGetHyperlinkLen",
    "Y_AnnSetHyperlinkMenuEnable", "Y_AnnSetBitmapDpiX", "Y_AnnSetBitmapDpiY", "Y_AnnSetUndoDepth",
    "Y_AnnEnumerate", "Y_AnnCreateToolBar", "Y_AnnGetToolBarButtonVisible", "Y_AnnGetToolBarChecked",
    "Y_AnnSetToolBarButtonVisible", "Y_AnnSetToolBarChecked", "Y_AnnGetToolBarInfo", "Y_AnnSetToolBarColumns",
    "Y_AnnSetToolBarRows", "Y_AnnSetToolBarButtons", "Y_AnnGetToolBarButtons", "Y_AnnFreeToolBarButtons",
    "Y_AnnDefine", "Y_AnnSetAutoDefaults", "Y_AnnSetUser", "Y_AnnGetVisible", "Y_AnnGroup", "Y_AnnUngroup",
    "Y_AnnGetObjectFromTag", "Y_AnnGetRect", "Y_AnnResize", "Y_AnnSetAutoOptions", "Y_AnnSetAutoMenuItemEnable",
    "Y_AnnGetAutoMenuItemEnable", "Y_AnnSetGrouping", "Y_AnnGetGrouping", "Y_AnnSetAutoBackColor",
    "Y_AnnGetAutoBackColor", "Y_AnnAddUndoNode", "Y_AnnSetAutoUndoEnable", "Y_AnnGetAutoUndoEnable",
    "Y_AnnGetUndoDepth", "Y_AnnUndo", "Y_AnnSetAutoDialogFontSize", "Y_AnnGetAutoDialogFontSize"};

namespace {

constexpr char kEngineName[] = "libyxannotate.so";
HMODULE g_engine = nullptr;
bool g_classRegistered = false;

// Relays the palette broadcast, which only top-level windows get, to the control window.
LRESULT CALLBACK HiddenProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PALETTECHANGED) {
        // The user data is 0 until an address is stored in it, so messages that arrive while the
        // window is being created find no control here.
        auto *ctl = reinterpret_cast<CYorlCtrl *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        // Posted rather than sent, so the broadcast does not wait for the control to handle its
        // palette. MapMessage picks the message up later.
        if (ctl && ctl->Window() && IsWindowVisible(ctl->Window())) PostMessageA(ctl->Window(), msg, wp, lp);
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

HMODULE LoadEngine() {
    const std::string path = EnginePathBeside(ModulePath());
    // never by plain name and never by changing the current directory: only the copy beside us
    if (path.empty() || access(path.c_str(), F_OK) != 0) return nullptr;
    // Null, here or above, means no engine: Startup then skips the initialisation and Shutdown the
    // release.
    return LoadLibraryA(path.c_str());
}

// The loader runs this before the exported functions can be called, so the class and the engine
// are settled before the first object is made.
__attribute__((constructor)) void Startup() {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = HiddenProc;
    // The module is found from the address of a function inside it. Shutdown uses the same lookup,
    // because a class is unregistered under the instance that registered it.
    wc.hInstance = YxModuleFromAddress(reinterpret_cast<const void *>(&HiddenProc));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = kHiddenClass;
    g_classRegistered = RegisterClassA(&wc) != 0;
    g_engine = LoadEngine();
    if (g_engine) {
        // The entry is optional: an engine that does not export it stays loaded without this call.
        if (auto init = reinterpret_cast<int (*)(HMODULE)>(reinterpret_cast<void *>(GetProcAddress(g_engine, "Y_AnnInitLibrary")))) init(g_engine);
    }
}

__attribute__((destructor)) void Shutdown() {
    if (g_classRegistered) UnregisterClassA(kHiddenClass, YxModuleFromAddress(reinterpret_cast<const void *>(&HiddenProc)));
    g_classRegistered = false;
    if (g_engine) {
        // The engine's own clean-up has to run while its code is still mapped, so it comes before
        // FreeLibrary.
        if (auto term = reinterpret_cast<void (*)()>(reinterpret_cast<void *>(GetProcAddress(g_engine, "Y_AnnTermLibrary")))) term();
        if (!KeepEngineAtExit(GetVersion())) FreeLibrary(g_engine);
        g_engine = nullptr;
    }
}

} // namespace

HMODULE AnnotationEngine() { return g_engine; }

std::string ModulePath() {
    HMODULE m = YxModuleFromAddress(reinterpret_cast<const void *>(&HiddenProc));
    char buf[4096];
    const DWORD n = m ? GetModuleFileNameA(m, buf, sizeof buf) : 0;
    // GetModuleFileNameA returns the buffer size when it had to cut the path, so 4096 is treated
    // like a failure and gives an empty string, which leads to no engine.
    return std::string(buf, n < sizeof buf ? n : 0);
}

std::string EnginePathBeside(const std::string &modulePath) {
    // The last slash wins and a colon is tried only without one. For "/opt/a/ctl.so" the result is
    // "/opt/a/libyxannotate.so".
    size_t sep = modulePath.find_last_of('/');
    if (sep == std::string::npos) sep = modulePath.find_last_of(':');
    if (sep == std::string::npos) return {};
    std::string p = modulePath.substr(0, sep + 1) + kEngineName;
    // The limit counts the terminating zero. The engine name has 16 characters, so the folder with
    // its separator may take up to 243: 243 + 16 + 1 = 260.
    return p.size() + 1 <= 260 ? p : std::string();
}

bool KeepEngineAtExit(DWORD version) {
    // the old system that could not free the engine: platform 1, 4.0 to 4.9
    const bool win9x = (version & 0x80000000u) != 0;
    // GetVersion keeps the major number in the lowest byte and the minor in the next. 0xC0000004
    // reads as 4.0 and gives true; 0xC0000A04 reads as 4.10 and gives false.
    const unsigned major = version & 0xFF, minor = (version >> 8) & 0xFF;
    return win9x && major == 4 && minor < 10;
}

int ContainerKind(HWND control) {
    // Room for 13 characters and the zero, so GetClassNameA cuts longer names: "ThunderPictureBox"
    // arrives as "ThunderPictur". The names compared below are cut to the same length, and a
    // longer one here would not match.
    char name[14];
    HWND w = control ? GetParent(control) : nullptr;
    for (;;) {
        // Reset in each round, so a failed GetClassNameA cannot leave the previous name standing
        // and make the loop skip a window it knows nothing about.
        name[0] = 0;
        if (w) GetClassNameA(w, name, sizeof name);
        name[13] = 0;
        if (!w || std::strcmp(name, "AfxOleControl") != 0) break;
        w = GetParent(w);
    }
    auto is = [&](const char *s) { return std::strcmp(name, s) == 0; };
    if (is("ThunderPictur") || is("ThunderRT6Pic")) return 3;
    if (is("ThunderForm") || is("ThunderFormDC") || is("ThunderRT6For")) return 2;
    if (is("Internet Expl")) return 0;
    if (is("VFP66400000")) return 4;
    // Also the answer when there is no parent at all, since the name is then empty.
    return 6;
}

// ---- the control and its annotation tool bar and menu objects ----
namespace {

HRESULT CreateYorl(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<CYorlCtrl>(outer, iid, ppv); }
HRESULT CreateMenu(IUnknown *outer, const IID &iid, void **ppv) { return CreateAnnMenuObject(outer, iid, ppv); }
HRESULT CreateToolbar(IUnknown *outer, const IID &iid, void **ppv) { return CreateAnnToolbarObject(outer, iid, ppv); }

// The null row ends the table, so new classes go above it. A class also needs its row in kScripts
// to be registered.
const YxComClassEntry kClasses[] = {{&CLSID_Yorl, CreateYorl},
                                    {&CLSID_AnnToolbar, CreateToolbar},
                                    {&CLSID_AnnMenu, CreateMenu},
                                    {nullptr, nullptr}};

// The class registrations: no component categories are claimed (the control's
// members write and delete files and take integers as handles).
const char kControlScript[] = R"(HKCR
{
    Yorl.YorlCtrl.121 = s 'Yorl Main Control (12.1)'
    {
        CLSID = s '%CLSID%'
        Insertable
    }
    NoRemove CLSID
    {
        ForceRemove %CLSID% = s 'Yorl Main Control (12.1)'
        {
            ProgID = s 'Yorl.YorlCtrl.121'
            Control
            Insertable
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            ToolboxBitmap32 = s '%MODULE%, 1'
            MiscStatus = s '0'
            {
                '1' = s '229777'
            }
            TypeLib = s '%LIBID%'
            Version = s '1.0'
        }
    }
}
)";
// Unlike the main control's script this one has no Insertable key, the mark by which a class is
// offered for insertion as an object.
const char kToolbarScript[] = R"(HKCR
{
    Yorl.AnnToolbar.121 = s 'Annotation tool bar control'
    {
        CLSID = s '%CLSID%'
    }
    NoRemove CLSID
    {
        ForceRemove %CLSID% = s 'Annotation tool bar control'
        {
            ProgID = s 'Yorl.AnnToolbar.121'
            Control
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            TypeLib = s '%LIBID%'
            Version = s '1.0'
        }
    }
}
)";
// The menu is a plain object: its script carries neither the Control nor the Insertable key.
const char kMenuScript[] = R"(HKCR
{
    Yorl.AnnMenu.121 = s 'Annotation menu object'
    {
        CLSID = s '%CLSID%'
    }
    NoRemove CLSID
    {
        ForceRemove %CLSID% = s 'Annotation menu object'
        {
            ProgID = s 'Yorl.AnnMenu.121'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            TypeLib = s '%LIBID%'
        }
    }
}
)";

// registration as data: the layer fills %MODULE%, %CLSID% and %LIBID%
const YxComServerClass kScripts[] = {{&CLSID_Yorl, kControlScript, nullptr},
                                     {&CLSID_AnnToolbar, kToolbarScript, nullptr},
                                     {&CLSID_AnnMenu, kMenuScript, nullptr},
                                     {nullptr, nullptr, nullptr}};
const YxComServer kServer = {&YxComLib_YorlLib, kScripts, nullptr, 0, nullptr};

} // namespace

} // namespace yxocx

using namespace yxocx;

YX_EXTERN_C YX_EXPORT HRESULT DllGetClassObject(const CLSID &clsid, const IID &iid, void **ppv) {
    return YxComGetClassObject(kClasses, clsid, iid, ppv);
}
// S_OK allows the host to unload the library, which runs Shutdown; S_FALSE keeps it loaded.
YX_EXTERN_C YX_EXPORT HRESULT DllCanUnloadNow() { return YxComThisModule().CanUnloadNow(); }
YX_COM_DEFINE_REGISTRATION(kServer)
