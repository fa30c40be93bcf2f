// Bitmap resources: pictures a module registers as data beside its dialog
// templates, cursors and icons; LoadBitmapA makes a new bitmap of one.
#include "user.h"

#include <yx/yxplatform.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace yx::plat {
namespace {

// Keeps 24-bit pictures in one process-wide table, keyed by module and resource name, and builds
// bitmaps from them on request. Registering copies the caller's pixels in, loading copies them out
// into a fresh DIB section, and dropping a module erases its entries. One mutex guards the table
// in all three, so they can run on different threads.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr; // rows top-down, 3 bytes a pixel, no padding
};

struct Store {
    std::mutex mu;
    std::map<std::pair<HINSTANCE, std::string>, Picture> pictures;
};
// Allocated once and never freed, so calls made while the process exits still find it.
Store &Bitmaps() {
    static auto *s = new Store;
    return *s;
}

} // namespace

void DropModuleBitmaps(HINSTANCE inst) {
    Store &s = Bitmaps();
    std::lock_guard<std::mutex> lock(s.mu);
    for (auto it = s.pictures.begin(); it != s.pictures.end();) {
        if (it->first.first == inst) it = s.pictures.erase(it);
        else ++it;
    }
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API BOOL YxRegisterBitmapResource(HINSTANCE hInstance, LPCSTR pszName, int nWidth, int nHeight,
                                         const void *pvBits) {
    // With both sides capped at 4096 the byte count stays at or below 4096 * 4096 * 3 = 50331648.
    if (!hInstance || !pszName || !pvBits || nWidth <= 0 || nHeight <= 0 || nWidth > 4096 || nHeight > 4096)
        return FALSE;
    Picture p;
    p.width = nWidth, p.height = nHeight;
    const auto *b = static_cast<const uint8_t *>(pvBits);
    p.bgr.assign(b, b + static_cast<size_t>(nWidth) * nHeight * 3);
    Store &s = Bitmaps();
    std::lock_guard<std::mutex> lock(s.mu);
    // Registering the same module and name again replaces the earlier picture.
    s.pictures[{hInstance, ResourceKey(pszName)}] = std::move(p);
    return TRUE;
}

YXPLAT_API HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR pszBitmapName) {
    Picture p;
    {
        Store &s = Bitmaps();
        std::lock_guard<std::mutex> lock(s.mu);
        auto it = pszBitmapName ? s.pictures.find({hInstance, ResourceKey(pszBitmapName)}) : s.pictures.end();
        if (it == s.pictures.end()) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        // Copied under the lock, so the bitmap is built after the lock is released.
        p = it->second;
    }
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = p.width;
    // A negative height makes the DIB top-down, the row order of Picture::bgr.
    bmi.bmiHeader.biHeight = -p.height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bm || !bits) return bm;
    // DIB rows are padded to 4 bytes, the stored ones are not: 5 pixels take 15 bytes in bgr but
    // 16 here, hence the copy row by row.
    const size_t stride = (static_cast<size_t>(p.width) * 3 + 3) & ~static_cast<size_t>(3);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(static_cast<uint8_t *>(bits) + stride * y, &p.bgr[static_cast<size_t>(y) * p.width * 3],
                    static_cast<size_t>(p.width) * 3);
    return bm;
}
