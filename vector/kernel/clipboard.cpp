// Drawings on the clipboard: a vector dump under the format
// "YorlVectorClipboard", carried through a temporary file.
#include "veckernel_internal.h"
#include "export_guard.h"

#include <yx/yxplatform.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

namespace yx::vec {
namespace {

constexpr char kFormat[] = "YorlVectorClipboard";
constexpr int kNoTempName = -14; // no temporary file name can be made
constexpr int kCreate = Y_O_BINARY | Y_O_RDWR | Y_O_CREAT | Y_O_TRUNC;

// Registering the same name again gives the same format number, in other processes too, so nothing
// needs to be kept between calls.
UINT Format() { return RegisterClipboardFormatA(kFormat); }

// A fresh temporary file name: 1, or -14.
int TempName(char (&name)[MAX_PATH]) {
    char dir[MAX_PATH];
    const DWORD n = GetTempPathA(MAX_PATH, dir);
    // A result of MAX_PATH or more is the length that would have been needed, not a path that was
    // written.
    if (n == 0 || n >= MAX_PATH) return kNoTempName;
    // With a unique number of 0 the call also creates the file, so whoever gets a name has to
    // delete it.
    return GetTempFileNameA(dir, "Vec", 0, name) ? YX_OK : kNoTempName;
}

// A drawing on the heap, initialised, freed when the scope ends.
struct Temp {
    _VECTORHANDLE h{};
    Temp() { Y_VecInit(&h); }
    ~Temp() {
        h.bLocked = 0;
        Y_VecFree(&h);
    }
};

} // namespace
} // namespace yx::vec

using namespace yx::vec;

YX_API int Y_VecClipboardReady(void) try { return IsClipboardFormatAvailable(Format()) ? 1 : 0; } YX_CATCH(-1)

YX_API int Y_VecCopyToClipboard(HWND hOwner, _VECTORHANDLE *pVector, uint32_t dwFlags) try {
    if (!pVector) return YX_ERR_PARAMETER;
    auto temp = std::make_unique<Temp>();
    int s = Y_VecCopy(&temp->h, pVector, dwFlags);
    // A skipped copy counts as success here, and the emptiness test that follows decides whether
    // there is anything to put on the clipboard.
    if (s == YX_VEC_SKIPPED) s = YX_OK;
    if (s == YX_OK && Y_VecIsEmpty(&temp->h)) s = YX_ERR_VEC_NOTHING_TO_COPY;
    char name[MAX_PATH] = {};
    bool made = false;
    if (s == YX_OK) s = TempName(name);
    if (s == YX_OK) {
        made = true;
        YFILE f = Y_RedirectedOpen(name, kCreate, Y_S_IWRITE | Y_S_IREAD);
        if (f < 0) {
            s = YX_ERR_VEC_CLIPBOARD;
        } else {
            s = Y_VecDumpSaveVector(f, &temp->h);
            Y_RedirectedClose(f);
        }
    }
    // The copied drawing is let go before the clipboard block is allocated, so the two do not take
    // memory at the same time.
    temp.reset();
    if (s == YX_OK) {
        YFILE f = Y_RedirectedOpen(name, Y_O_BINARY, Y_S_IREAD);
        const int32_t size = f < 0 ? -1 : Y_RedirectedSeek(f, 0, SEEK_END);
        if (f < 0 || size <= 0 || Y_RedirectedSeek(f, 0, SEEK_SET) != 0) {
            s = YX_ERR_VEC_CLIPBOARD;
        } else {
            // The clipboard takes movable memory only, and the block has to be unlocked again
            // before it is handed over.
            HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, static_cast<size_t>(size));
            void *p = mem ? GlobalLock(mem) : nullptr;
            if (!p) {
                s = YX_ERR_NO_MEMORY;
            } else if (Y_RedirectedRead(f, p, static_cast<uint32_t>(size)) != size) {
                s = YX_ERR_VEC_CLIPBOARD;
            }
            if (p) GlobalUnlock(mem);
            if (s == YX_OK) {
                if (!OpenClipboard(hOwner)) {
                    s = YX_ERR_VEC_CLIPBOARD;
                } else {
                    if (!SetClipboardData(Format(), mem)) s = YX_ERR_VEC_CLIPBOARD;
                    CloseClipboard();
                }
            }
            // Once SetClipboardData succeeds, the system owns the block. It is freed here only
            // when the hand-over did not happen.
            if (s != YX_OK && mem) GlobalFree(mem);
        }
        if (f >= 0) Y_RedirectedClose(f);
    }
    if (made) DeleteFileA(name);
    return s;
} YX_CATCH(-1)

YX_API int Y_VecCopyFromClipboard(HWND hOwner, _VECTORHANDLE *pVector, uint32_t dwFlags) try {
    if (!pVector) return YX_ERR_PARAMETER;
    if (!Y_VecClipboardReady()) return YX_ERR_VEC_NO_CLIPBOARD_DATA;
    if (!OpenClipboard(hOwner)) return YX_ERR_VEC_CLIPBOARD;
    // Before may refuse the operation, and the clipboard is then closed without being read.
    // Otherwise the result goes out through After.
    Event ev(pVector, VECTOREVENT_COPYFROMCLIPBOARD, dwFlags);
    int s = ev.Before();
    if (s != YX_OK) {
        CloseClipboard();
        return s;
    }
    char name[MAX_PATH] = {};
    bool written = false;
    HANDLE data = GetClipboardData(Format());
    if (!data) {
        s = YX_ERR_VEC_CLIPBOARD;
    } else {
        const void *p = GlobalLock(data);
        // The block may be larger than what was put in, since the system can round sizes up. The
        // loader stops after its last item, so extra bytes at the end do not matter.
        const size_t size = p ? GlobalSize(data) : 0;
        if (!p) s = YX_ERR_NO_MEMORY;
        else if (size == 0 || size > INT32_MAX) s = YX_ERR_VEC_CLIPBOARD;
        if (s == YX_OK) s = TempName(name);
        if (s == YX_OK) {
            YFILE f = Y_RedirectedOpen(name, kCreate, Y_S_IWRITE | Y_S_IREAD);
            if (f < 0) {
                s = YX_ERR_VEC_CLIPBOARD;
            } else {
                written = Y_RedirectedWrite(f, p, static_cast<uint32_t>(size)) == static_cast<int>(size);
                Y_RedirectedClose(f);
                if (!written) {
                    DeleteFileA(name);
                    s = YX_ERR_VEC_CLIPBOARD;
                }
            }
        }
        if (p) GlobalUnlock(data);
    }
    // The data is in the file by now, so other programs get the clipboard back before the dump is
    // parsed.
    CloseClipboard();
    if (written) {
        YFILE f = Y_RedirectedOpen(name, Y_O_BINARY, Y_S_IREAD);
        if (f < 0) {
            s = YX_ERR_VEC_CLIPBOARD;
        } else {
            // Loading empties its target, so the dump goes into a drawing of its own first. One
            // that fails to load never reaches pVector.
            auto temp = std::make_unique<Temp>();
            s = Y_VecDumpLoadVector(f, &temp->h);
            Y_RedirectedClose(f);
            if (s == YX_OK) s = Y_VecCopy(pVector, &temp->h, dwFlags);
        }
        DeleteFileA(name);
    }
    return ev.After(s);
} YX_CATCH(-1)
