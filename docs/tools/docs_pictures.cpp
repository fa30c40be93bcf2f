// docs_pictures OUTDIR: the pictures of docs/ drawn by the toolkit itself on
// the platform's virtual screen, as PPM files (scripts/docs_pictures makes
// PNG files of them):
//   transition.ppm  a circular wipe as a strip of frames, 0 to 100 %
//   gamma.ppm       the gamma dialog as the platform draws it
#include <yx/yxdialogs.h>
#include <yx/yxeffects.h>

#include <yxplat_testing.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kFrameW = 160, kFrameH = 120, kGap = 4;

bool WritePpm(const std::string &path, int w, int h, const std::vector<BYTE> &rgb) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    return std::fclose(f) == 0 && ok;
}

struct Surface {
    HDC dc;
    HGDIOBJ bm, old;
    Surface(int w, int h) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bm = reinterpret_cast<HGDIOBJ>(CreateCompatibleBitmap(screen, w, h));
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bm);
    }
    ~Surface() {
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
};

// The transition stops where the progress passes the frame's share.
int StopAt(int nPercent, void *user) { return nPercent >= *static_cast<int *>(user) ? 0 : 1; }

bool Transition(const std::string &out) {
    const RECT all = {0, 0, kFrameW, kFrameH};
    Surface from(kFrameW, kFrameH), to(kFrameW, kFrameH), frame(kFrameW, kFrameH);
    if (Y_EfxGradientFillRect(from.dc, &all, EFX_GRADIENT_LINE_CLASS, RGB(20, 40, 120), RGB(140, 200, 255), 64) != 1 ||
        Y_EfxGradientFillRect(to.dc, &all, EFX_GRADIENT_ELLIPSE_CLASS, RGB(250, 190, 40), RGB(150, 30, 20), 64) != 1)
        return false;
    const int shares[] = {0, 25, 50, 75, 100};
    const int n = sizeof shares / sizeof shares[0];
    const int w = n * kFrameW + (n - 1) * kGap;
    std::vector<BYTE> strip(static_cast<size_t>(w) * kFrameH * 3, 255), rgb(static_cast<size_t>(kFrameW) * kFrameH * 3);
    for (int i = 0; i < n; ++i) {
        BitBlt(frame.dc, 0, 0, kFrameW, kFrameH, from.dc, 0, 0, SRCCOPY);
        int share = shares[i];
        if (share > 0) {
            Y_SetStatusCallBack(share < 100 ? StopAt : nullptr, &share);
            Y_EfxEffectBlt(frame.dc, 0, 0, kFrameW, kFrameH, to.dc, 0, 0, EFX_EFFECT_WIPE_CIRCLE_CLASS, 1, 0, 1, 1, FALSE,
                           0, 0, 0, SRCCOPY);
            Y_SetStatusCallBack(nullptr, nullptr);
        }
        if (!YxTestReadDc(frame.dc, 0, 0, kFrameW, kFrameH, rgb.data())) return false;
        for (int y = 0; y < kFrameH; ++y)
            std::copy_n(&rgb[static_cast<size_t>(y) * kFrameW * 3], kFrameW * 3,
                        &strip[(static_cast<size_t>(y) * w + i * (kFrameW + kGap)) * 3]);
    }
    return WritePpm(out, w, kFrameH, strip);
}

struct Shot {
    std::string path;
    bool written = false;
};

// The dialog's script: read what the platform drew, then cancel.
BOOL TakeShot(HWND hDlg, void *context) {
    auto *shot = static_cast<Shot *>(context);
    RECT r;
    GetClientRect(hDlg, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<BYTE> rgb(static_cast<size_t>(w) * h * 3);
    // the dialog with its controls, each drawn in its own window
    shot->written = w > 0 && h > 0 && YxTestReadWindowTree(hDlg, 0, 0, w, h, rgb.data()) &&
                    WritePpm(shot->path, w, h, rgb);
    return FALSE;
}

bool Dialog(const std::string &out) {
    Shot shot{out};
    YxTestSetDialogScript(TakeShot, &shot);
    uint32_t gamma = 100;
    Y_DlgGetGamma(nullptr, nullptr, &gamma, 0, nullptr, nullptr);
    YxTestSetDialogScript(nullptr, nullptr);
    return shot.written;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: docs_pictures OUTDIR\n");
        return 2;
    }
    YxTestSetScreen(24, 1024, 768, nullptr, 0);
    const std::string dir = argv[1];
    bool ok = true;
    if (!Transition(dir + "/transition.ppm")) {
        std::fprintf(stderr, "docs_pictures: the transition strip failed\n");
        ok = false;
    }
    if (!Dialog(dir + "/gamma.ppm")) {
        std::fprintf(stderr, "docs_pictures: the gamma dialog was not drawn\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
