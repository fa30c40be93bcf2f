// The metafile players: bytes taken as an EMF when they carry its signature,
// else as a WMF, played into a small surface and into a recording DC.
#include <yx/yxplatform.h>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static HDC dc = [] {
        HDC screen = GetDC(nullptr);
        HDC m = CreateCompatibleDC(screen);
        HBITMAP bm = CreateCompatibleBitmap(screen, 48, 48);
        ReleaseDC(nullptr, screen);
        SelectObject(m, reinterpret_cast<HGDIOBJ>(bm));
        return m;
    }();
    const RECT r{0, 0, 48, 48};
    const bool emf = size >= 44 && std::memcmp(data + 40, " EMF", 4) == 0;
    if (emf) {
        HENHMETAFILE h = SetEnhMetaFileBits(static_cast<UINT>(size), data);
        if (!h) return 0;
        SaveDC(dc);
        PlayEnhMetaFile(dc, h, &r);
        RestoreDC(dc, -1);
        HDC rec = CreateMetaFileA(nullptr);
        PlayEnhMetaFile(rec, h, &r);
        DeleteMetaFile(CloseMetaFile(rec));
        DeleteEnhMetaFile(h);
    } else {
        HMETAFILE h = SetMetaFileBitsEx(static_cast<UINT>(size), data);
        if (!h) return 0;
        SaveDC(dc);
        SetMapMode(dc, MM_ANISOTROPIC);
        SetViewportExtEx(dc, 48, 48, nullptr);
        PlayMetaFile(dc, h);
        RestoreDC(dc, -1);
        HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
        PlayMetaFile(rec, h);
        DeleteEnhMetaFile(CloseEnhMetaFile(rec));
        DeleteMetaFile(h);
    }
    return 0;
}
