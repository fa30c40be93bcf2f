// A library that still uses the platform's process-wide state from its
// destructor, as the control libraries do when a host that loaded the
// platform itself (an interpreter, say) exits. Any table torn down by then
// is a use after free; the exit status tells a wrong answer.
#include <yx/yxcom.h>
#include <yx/yxcomobj.h>
#include <yx/yxplatform.h>

#include <cstring>
#include <string>

#include <unistd.h>

namespace {

ATOM g_atom;
UINT g_format;
std::string *g_folder; // freed by the destructor

int CALLBACK PlayBack(HDC dc, HANDLETABLE *table, const ENHMETARECORD *rec, int n, LPARAM) {
    PlayEnhMetaFileRecord(dc, table, rec, static_cast<UINT>(n));
    return 1;
}

void Fail(int code) { _exit(code); }

__attribute__((constructor)) void Attach() {
    g_atom = GlobalAddAtomA("YxLateAtom");
    g_format = RegisterClipboardFormatA("YxLateFormat");
}

__attribute__((destructor)) void Detach() {
    char name[32];
    if (GlobalGetAtomNameA(g_atom, name, sizeof name) != 10 || std::strcmp(name, "YxLateAtom") != 0) Fail(10);
    if (GlobalDeleteAtom(g_atom) != 0 || GlobalFindAtomA("YxLateAtom") != 0) Fail(11);
    if (RegisterClipboardFormatA("yxlateformat") != g_format) Fail(12);

    if (!OpenClipboard(nullptr) || !EmptyClipboard()) Fail(13);
    CloseClipboard();

    // the thread's error cell: its destructor has run, nothing set now is kept
    YxComRaise(E_FAIL, u"late", u"late");
    IErrorInfo *info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) info->Release();

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, 32, 32);
    HGDIOBJ oldBm = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
    HPEN pen = CreatePen(PS_DASHDOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, reinterpret_cast<HGDIOBJ>(pen));
    if (!MoveToEx(dc, 0, 5, nullptr) || !LineTo(dc, 31, 5)) Fail(14);
    const RECT box{0, 10, 4, 14};
    if (!FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW))) Fail(15);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    const int format = ChoosePixelFormat(dc, &pfd);
    if (format && !SetPixelFormat(dc, format, &pfd)) Fail(16);

    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    if (!rec) Fail(17);
    MoveToEx(rec, 0, 0, nullptr);
    LineTo(rec, 10, 10);
    HENHMETAFILE emf = CloseEnhMetaFile(rec);
    const RECT all{0, 0, 32, 32};
    if (!emf || !EnumEnhMetaFile(dc, emf, PlayBack, nullptr, &all)) Fail(18);
    DeleteEnhMetaFile(emf);

    SelectObject(dc, oldPen);
    SelectObject(dc, oldBm);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
    DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    DeleteDC(dc);

    if (g_folder) {
        const std::string path = *g_folder + "/late.stg";
        std::u16string wide(path.begin(), path.end());
        IStorage *stg = nullptr;
        if (FAILED(StgCreateDocfile(reinterpret_cast<LPCOLESTR>(wide.c_str()),
                                    STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg)))
            Fail(19);
        stg->Release();
        unlink(path.c_str());
        delete g_folder;
        g_folder = nullptr;
    }
}

} // namespace

// The folder for the storage file written at exit.
extern "C" YX_EXPORT void YxLateSetFolder(const char *pszFolder) { g_folder = new std::string(pszFolder); }
