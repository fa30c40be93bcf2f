// Pasting: any bytes on the clipboard under the engine's format are read as
// the native form, Wang blocks or a TIFF file with an annotation tag; a tree
// that pastes is saved and loaded again. Nothing may read outside the bytes,
// loop, leak or crash.
#include <yx/yxannotate.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// The clipboard takes data only from a window that owns it.
HWND Owner() {
    static const HWND owner = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "YxAnnPasteFuzz";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "YxAnnPasteFuzz", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }();
    return owner;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    static const UINT format = RegisterClipboardFormatA("Yorvex 11.0 Annotation");
    const HWND owner = Owner();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return 0;
    std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    if (!OpenClipboard(owner)) std::abort();
    EmptyClipboard();
    if (!SetClipboardData(format, block)) std::abort();
    CloseClipboard();
    ANNHANDLE root = nullptr;
    if (Y_AnnCopyFromClipboard(owner, &root) == 1 && root) {
        HGLOBAL mem = nullptr;
        uint32_t n = 0;
        if (Y_AnnSaveMemory(root, ANN_FMT_ENCODED, 0, &mem, &n) != 1) std::abort();
        ANNHANDLE again = nullptr;
        if (Y_AnnLoadMemory(GlobalLock(mem), n, &again, nullptr) != 1) std::abort();
        Y_AnnDestroy(again, 0);
        GlobalUnlock(mem);
        GlobalFree(mem);
        Y_AnnDestroy(root, 0);
    }
    OpenClipboard(owner);
    EmptyClipboard();
    CloseClipboard();
    return 0;
}
