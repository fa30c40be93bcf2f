// A clipboard DIB block (and the same block as the region mask) pasted.
#include <yx/yxdisplay.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

// Puts the input on the clipboard as CF_DIB and again as the region format, then pastes both
// through Y_CopyFromClipboard.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const UINT region = RegisterClipboardFormatA("Yorvex 8.0 Region");
    static HWND owner = reinterpret_cast<HWND>(uintptr_t{1});
    if (!OpenClipboard(owner)) return 0;
    EmptyClipboard();
    for (UINT f : {static_cast<UINT>(CF_DIB), region}) {
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
        if (size) std::memcpy(GlobalLock(g), data, size), GlobalUnlock(g);
        // The clipboard owns the block once SetClipboardData succeeds, so it is freed here only on
        // failure.
        if (!SetClipboardData(f, g)) GlobalFree(g);
    }
    CloseClipboard();
    struct_YORL_Bitmap b{};
    if (Y_CopyFromClipboard(nullptr, &b) == 1) Y_FreeBitmap(&b);
    return 0;
}
