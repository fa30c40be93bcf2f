// docs_pictures OUTDIR: the pictures of docs/ drawn by the toolkit itself on
// the platform's virtual screen, as PPM files (scripts/docs_pictures makes
// PNG files of them):
//   transition.ppm  a circular wipe as a strip of frames, 0 to 100 %
//   annotated.ppm   a page of text under annotations of several kinds
//   gamma.ppm, noise.ppm, rotate.ppm, effect.ppm
//                   dialogs of the imaging dialogs library as the platform
//                   draws them
#include <yx/yxannotate.h>
#include <yx/yxdialogs.h>
#include <yx/yxeffects.h>

#include <yxplat_testing.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFrameW = 160, kFrameH = 120, kGap = 4;

// `rgb` holds w * h * 3 bytes, top line first and without padding. False means the file could not
// be opened, written in full or closed.
bool WritePpm(const std::string &path, int w, int h, const std::vector<BYTE> &rgb) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    // fclose stands first in the condition so that the file is closed after a short write too, and
    // an error while flushing still counts as a failure.
    return std::fclose(f) == 0 && ok;
}

// A memory DC with a bitmap of its own to draw on; the destructor frees both, so early returns
// need no clean-up.
struct Surface {
    HDC dc;
    HGDIOBJ bm, old;
    Surface(int w, int h) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // The bitmap is made from the screen DC: a new memory DC holds a monochrome bitmap, and
        // one compatible with that would be monochrome too.
        bm = reinterpret_cast<HGDIOBJ>(CreateCompatibleBitmap(screen, w, h));
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bm);
    }
    ~Surface() {
        // A bitmap can't be deleted while it is selected into a DC, so the original one goes back
        // first.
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
    // Filled with white, which is what remains in the gaps between the frames: five frames and
    // four gaps make 5 * 160 + 4 * 4 = 816 columns.
    std::vector<BYTE> strip(static_cast<size_t>(w) * kFrameH * 3, 255), rgb(static_cast<size_t>(kFrameW) * kFrameH * 3);
    for (int i = 0; i < n; ++i) {
        // Each frame starts again from the first picture, as the surface still holds the previous
        // frame's part of the wipe.
        BitBlt(frame.dc, 0, 0, kFrameW, kFrameH, from.dc, 0, 0, SRCCOPY);
        // The callback reads this variable through its address, so it must outlive the wipe; the
        // callback is removed before it goes out of scope.
        int share = shares[i];
        // Share 0 skips the wipe altogether, since a callback can stop it only once it has begun.
        // Share 100 runs without a callback, to the end.
        if (share > 0) {
            Y_SetStatusCallBack(share < 100 ? StopAt : nullptr, &share);
            Y_EfxEffectBlt(frame.dc, 0, 0, kFrameW, kFrameH, to.dc, 0, 0, EFX_EFFECT_WIPE_CIRCLE_CLASS, 1, 0, 1, 1, FALSE,
                           0, 0, 0, SRCCOPY);
            Y_SetStatusCallBack(nullptr, nullptr);
        }
        if (!YxTestReadDc(frame.dc, 0, 0, kFrameW, kFrameH, rgb.data())) return false;
        // Frame i starts at column i * 164, so frame 2 begins at column 328.
        for (int y = 0; y < kFrameH; ++y)
            std::copy_n(&rgb[static_cast<size_t>(y) * kFrameW * 3], kFrameW * 3,
                        &strip[(static_cast<size_t>(y) * w + i * (kFrameW + kGap)) * 3]);
    }
    return WritePpm(out, w, kFrameH, strip);
}

// The items are created under `root` and are not destroyed one by one; Annotated destroys the root
// alone.
ANNHANDLE Add(ANNHANDLE root, uint32_t kind, COLORREF fore, COLORREF back) {
    ANNHANDLE h = nullptr;
    Y_AnnCreateItem(root, kind, 1, &h);
    Y_AnnSetForeColor(h, fore, 0);
    Y_AnnSetBackColor(h, back, 0);
    return h;
}

bool Annotated(const std::string &out) {
    constexpr int w = 420, h = 300;
    Surface page(w, h);
    const RECT all = {0, 0, w, h};
    Y_EfxPatternFillRect(page.dc, &all, EFX_PATTERN_SOLID, RGB(255, 255, 255), 0);
    // a page of text for the annotations to mark
    const char *lines[] = {"Quarterly report", "", "Sales rose in every region but the north,",
                           "where the new depot opened late. Costs of", "transport fell by a fifth; the figures",
                           "below are in thousands.", "", "  North     412     398", "  South     655     701",
                           "  East      530     587"};
    // Line i of the text has its top at 16 + 18 * i. The annotation rectangles below are fixed
    // numbers that rely on this, so a changed margin, spacing or line order means moving them too.
    int y = 16;
    for (const char *line : lines) {
        TextOutA(page.dc, 20, y, line, static_cast<int>(std::strlen(line)));
        y += 18;
    }
    ANNRECT area = {0, 0, w - 1, h - 1};
    ANNHANDLE root = nullptr;
    if (Y_AnnCreateContainer(nullptr, &area, 1, &root) != 1) return false;
    ANNHANDLE hilite = Add(root, ANN_OBJECT_HILITE, RGB(255, 255, 0), RGB(255, 255, 0));
    // Covers the fourth line of text, whose top is at 16 + 18 * 3 = 70.
    const ANNRECT under = {18, 68, 330, 86};
    Y_AnnSetRect(hilite, &under);
    ANNHANDLE box = Add(root, ANN_OBJECT_RECT, RGB(200, 0, 0), RGB(255, 255, 255));
    // Frames the three lines of figures, whose tops are at 142, 160 and 178.
    const ANNRECT figures = {14, 140, 226, 200};
    Y_AnnSetRect(box, &figures);
    Y_AnnSetLineWidth(box, 2, 0);
    ANNHANDLE note = Add(root, ANN_OBJECT_NOTE, RGB(0, 0, 0), RGB(255, 240, 150));
    const ANNRECT noteAt = {250, 130, 400, 200};
    Y_AnnSetRect(note, &noteAt);
    Y_AnnSetText(note, "Check the north figures with the depot.", 0);
    ANNHANDLE arrow = Add(root, ANN_OBJECT_POINTER, RGB(0, 90, 200), RGB(0, 90, 200));
    // Bridges the space between the right edge of the box at 226 and the left edge of the note at
    // 250.
    const ANNRECT arrowAt = {228, 160, 250, 170};
    Y_AnnSetRect(arrow, &arrowAt);
    ANNHANDLE ruler = Add(root, ANN_OBJECT_RULER, RGB(0, 140, 60), RGB(255, 255, 255));
    const ANNPOINT ends[] = {{20, 240}, {330, 240}};
    Y_AnnSetPoints(ruler, ends, 2);
    ANNHANDLE stamp = Add(root, ANN_OBJECT_STAMP, RGB(200, 0, 0), RGB(255, 255, 255));
    const ANNRECT stampAt = {300, 10, 410, 50};
    Y_AnnSetRect(stamp, &stampAt);
    Y_AnnSetText(stamp, "REVIEWED", 0);
    Y_AnnSetFontSize(stamp, 14, 0);
    Y_AnnSetFontBold(stamp, 1, 0);
    // The result is kept in a variable so that the annotations can be destroyed on success and
    // failure alike before the function returns.
    const bool drawn = Y_AnnDraw(page.dc, nullptr, root) == 1;
    Y_AnnDestroy(root, 0);
    std::vector<BYTE> rgb(static_cast<size_t>(w) * h * 3);
    // The chain stops at the first failure, so no file is written for a page that was not drawn or
    // could not be read.
    return drawn && YxTestReadDc(page.dc, 0, 0, w, h, rgb.data()) && WritePpm(out, w, h, rgb);
}

// Carries the path into the script and the outcome back. `written` starts false, so a dialog whose
// script never runs counts as failed.
struct Shot {
    std::string path;
    bool written = false;
};

// The dialog's script: read what the platform drew, then cancel.
BOOL TakeShot(HWND hDlg, void *context) {
    auto *shot = static_cast<Shot *>(context);
    RECT r;
    // The picture is the client area, without the frame and title bar.
    GetClientRect(hDlg, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<BYTE> rgb(static_cast<size_t>(w) * h * 3);
    // the dialog with its controls, each drawn in its own window
    shot->written = w > 0 && h > 0 && YxTestReadWindowTree(hDlg, 0, 0, w, h, rgb.data()) &&
                    WritePpm(shot->path, w, h, rgb);
    return FALSE;
}

// Runs one dialog call with the script that takes its picture.
template <class Call> bool Dialog(const std::string &out, Call call) {
    Shot shot{out};
    // The script must be in place before the call, because it runs while the dialog is up. It
    // holds the address of a local, so it is removed again before this function returns.
    YxTestSetDialogScript(TakeShot, &shot);
    call();
    YxTestSetDialogScript(nullptr, nullptr);
    return shot.written;
}

bool Dialogs(const std::string &dir) {
    bool ok = Dialog(dir + "/gamma.ppm", [] {
        // The dialogs work on locals of each lambda, so whatever they store there is dropped; the
        // picture is the sole result.
        uint32_t gamma = 100;
        Y_DlgGetGamma(nullptr, nullptr, &gamma, 0, nullptr, nullptr);
    });
    // The call stands left of `&& ok` so that it still runs when an earlier dialog failed.
    ok = Dialog(dir + "/noise.ppm", [] {
        uint32_t range = 20, channel = 0;
        Y_DlgGetNoise(nullptr, nullptr, &range, &channel, 0, nullptr, nullptr);
    }) && ok;
    ok = Dialog(dir + "/rotate.ppm", [] {
        int32_t angle = 4500;
        uint32_t resize = 1, quality = 2;
        COLORREF back = RGB(255, 255, 255);
        Y_DlgGetAngle(nullptr, nullptr, &angle, &resize, &quality, &back, 3, nullptr, nullptr);
    }) && ok;
    ok = Dialog(dir + "/effect.ppm", [] {
        // The first member is the size of the structure itself.
        EFXDLGPARM p = {sizeof(EFXDLGPARM), EFX_EFFECT_WIPE_CIRCLE_CLASS, 1, 20, 1, FALSE, 0, 0, 0};
        Y_DlgGetEffect(nullptr, nullptr, &p, DLG_EFX_CLASS_CIRCLE | DLG_EFX_CLASS_BLIND | DLG_EFX_CLASS_CHECK,
                       nullptr, nullptr);
    }) && ok;
    return ok;
}

} // namespace

// Exits with 2 for wrong usage, 1 if at least one picture failed and 0 otherwise. OUTDIR must
// exist, as fopen creates no directories.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: docs_pictures OUTDIR\n");
        return 2;
    }
    // The virtual screen is set up before the first Surface asks for the screen's DC.
    YxTestSetScreen(24, 1024, 768, nullptr, 0);
    const std::string dir = argv[1];
    // A failure is reported and remembered, but the remaining pictures are still made.
    bool ok = true;
    if (!Transition(dir + "/transition.ppm")) {
        std::fprintf(stderr, "docs_pictures: the transition strip failed\n");
        ok = false;
    }
    if (!Annotated(dir + "/annotated.ppm")) {
        std::fprintf(stderr, "docs_pictures: the annotated page failed\n");
        ok = false;
    }
    if (!Dialogs(dir)) {
        std::fprintf(stderr, "docs_pictures: a dialog was not drawn\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
