// What every entry of the plug-in shares: the counted start of the FlashPix
// library under the plug-in lock, the open page and image, the status of a
// library error and the row layout handed to the library.
#pragma once

#include "flt_io.h"
#include "fpx_storage.h"
#include "fpxlib.h"

#include <mutex>

namespace yx::fpxplugin {

extern std::mutex g_lock; // the library's start and stop, and every pixel transfer
extern int g_started;

inline int Status(int e) { return -(e + 100); }

// The counted start of the library for one entry call.
struct Session {
    bool ok = false;
    Session() {
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_started > 0) {
            ++g_started;
            ok = true;
            return;
        }
        FPX_InitSystem();
        const uint32_t limit = 6000000;
        FPX_SetMemoryLimit(&limit);
        if (FPX_InitToolkit(0) != FPX_OK) {
            FPX_ClearSystem();
            return;
        }
        FPX_SetWarnings(1);
        g_started = 1;
        ok = true;
    }
    ~Session() {
        if (!ok) return;
        std::lock_guard<std::mutex> hold(g_lock);
        if (--g_started == 0) FPX_ClearSystem();
    }
};

// An open library image, closed (once) on every way out.
struct Image {
    FPXImage *h = nullptr;
    uint32_t w = 0, hgt = 0, minW = 0, minH = 0;
    FpxColorSpace colours{};
    int Open(FpxPageHandle &page) {
        return FPX_OpenImageByStorage(page.page->storage, 0, &w, &hgt, &minW, &minH, &colours, &h);
    }
    int Close() {
        const int e = h ? FPX_CloseImage(h) : FPX_OK;
        h = nullptr;
        return e;
    }
    ~Image() { Close(); }
};

// What every entry opens: the started library, the page, its image; let go
// in the reverse order.
struct OpenedPage {
    Session session;
    FpxPageHandle page;
    Image im;
    // 1 when all is open, else the entry's answer (0: the library did not start)
    int Open(const char *file, bool write, int32_t number) {
        if (!session.ok) return 0;
        if (OpenPage(file, write, number, &page)) return Status(kFailure);
        if (int e = im.Open(page)) return Status(e);
        return 1;
    }
    // Closes the image and writes the file: 1, or the status of what failed.
    int Finish() {
        int e = im.Close();
        if (!e && !page.tree.Free()) e = FPX_ERR_WRITE;
        return e ? Status(e) : 1;
    }
};

// Rows of w pixels at 8 or 24 bits, each padded to 4 bytes, as the library's
// row layout.
inline FpxRowLayout RowLayout(uint8_t *buffer, uint32_t w, int bits) {
    FpxRowLayout l{};
    const int32_t stride = static_cast<int32_t>(yx::flt::PaddedRowBytes(w, static_cast<uint64_t>(bits)));
    if (bits == 8) {
        l.uComponents = 1;
        l.Plane[0] = {FPX_MONOCHROME, 0, 1, 1, 1, stride, buffer};
    } else {
        l.uComponents = 3;
        for (uint32_t c = 0; c < 3; ++c) l.Plane[c] = {FPX_RED + c, 0, 1, 1, 3, stride, buffer + c};
    }
    return l;
}

} // namespace yx::fpxplugin
