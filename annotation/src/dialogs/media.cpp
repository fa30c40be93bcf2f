// The outside media and capture libraries, bound on first need from the
// engine's own folder, and the video player dialog over the media library.
#include "media.h"

#include "ann_internal.h"
#include "automation.h"

#if __has_include(<yx/yxcommctl.h>)
#include <yx/yxcommctl.h> // tooltips
#endif
#include <yx/yxmedia.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef SM_CXEDGE
// The standard GetSystemMetrics indexes, defined for headers that lack them; FitVideo adds these
// edge widths to the border it keeps round the video.
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#endif

namespace yx::ann {
namespace {

// ---- binding ----

enum class Bound { NotTried, Failed, Loaded };

// Entry points of the media library, filled by TakeMedia. A name the library does not export
// leaves its field null. AnnRunPlayer refuses to start without init and load, so InitPlayer calls
// those two directly; the other fields are tested before each call, and a new call must do the
// same.
struct MediaTable {
    PFN_Y_MMInit init;
    PFN_Y_MMLoad load;
    PFN_Y_MMSetPlayExt setPlayExt;
    PFN_Y_MMGetInt getBalance, getVolume;
    PFN_Y_MMGetRate getRate;
    PFN_Y_MMSetInt setBalance, setVolume;
    PFN_Y_MMSetRate setRate;
    PFN_Y_MMConvertTime convertTime;
    PFN_Y_MMSetEventCallback setEventCallback;
    PFN_Y_MMHandle isPlaying;
    PFN_Y_MMPlay play;
    PFN_Y_MMHandle pause, stop;
    PFN_Y_MMMarkClip markClip;
    PFN_Y_MMGetInt getCurrentPos;
    PFN_Y_MMSetInt setCurrentPos;
    PFN_Y_MMHandle free;
};

// One library and the outcome of binding it. Failed is remembered apart from NotTried, so a
// library that could not be loaded is not looked for again until AnnReleaseLibraries resets the
// state.
struct Library {
    const char *file;
    Bound state = Bound::NotTried;
    HMODULE module = nullptr;
};
// The index is the "which" of the public functions: 0 media, 1 capture. The order matters, since
// AnnLibraryAvailable fills the media table for index 0 only.
Library g_libs[2] = {{"yxmedia.so"}, {"yxcapture.so"}};
MediaTable g_media{};

// F is deduced from the table field, so the field's declared type alone decides the signature used
// for the call; nothing compares it with the library's real function. The field is written even
// when the name is not found, and is then null.
template <class F>
void Take(HMODULE m, const char *name, F &f) {
    f = reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(m, name)));
}

// The library beside the engine, by its absolute path: no search of other
// folders and no change of the current directory.
HMODULE LoadBeside(const char *file) {
    char path[4096];
    HMODULE self = YxModuleFromAddress(reinterpret_cast<const void *>(&LoadBeside));
    // GetModuleFileNameA returns 0 on failure and the buffer size when the path was cut short.
    // Both end the attempt, because a truncated path would name another file.
    const DWORD n = GetModuleFileNameA(self, path, sizeof path);
    if (!n || n >= sizeof path) return nullptr;
    std::string full(path, n);
    const size_t slash = full.rfind('/');
    if (slash == std::string::npos) return nullptr;
    // Keeps the slash itself: "/opt/app/engine.so" is cut to "/opt/app/", and appending
    // "yxmedia.so" gives "/opt/app/yxmedia.so".
    full.resize(slash + 1);
    full += file;
    // A missing library is an ordinary outcome here, so the system's error boxes are held back
    // during the load. The mode belongs to the whole process, hence the old value is put back
    // straight after, whether or not the load worked.
    const UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE m = LoadLibraryA(full.c_str());
    SetErrorMode(old);
    return m;
}

// Does not report missing names; callers find out by testing the fields. A new entry needs a field
// in MediaTable and a line here.
void TakeMedia(HMODULE m) {
    MediaTable &t = g_media;
    Take(m, "Y_MMInit", t.init);
    Take(m, "Y_MMLoad", t.load);
    Take(m, "Y_MMSetPlayExt", t.setPlayExt);
    Take(m, "Y_MMGetBalance", t.getBalance);
    Take(m, "Y_MMGetVolume", t.getVolume);
    Take(m, "Y_MMGetRate", t.getRate);
    Take(m, "Y_MMSetBalance", t.setBalance);
    Take(m, "Y_MMSetVolume", t.setVolume);
    Take(m, "Y_MMSetRate", t.setRate);
    Take(m, "Y_MMConvertTime", t.convertTime);
    Take(m, "Y_MMSetEventCallback", t.setEventCallback);
    Take(m, "Y_MMIsPlaying", t.isPlaying);
    Take(m, "Y_MMPlay", t.play);
    Take(m, "Y_MMPause", t.pause);
    Take(m, "Y_MMStop", t.stop);
    Take(m, "Y_MMMarkClip", t.markClip);
    Take(m, "Y_MMGetCurrentPos", t.getCurrentPos);
    Take(m, "Y_MMSetCurrentPos", t.setCurrentPos);
    Take(m, "Y_MMFree", t.free);
}

// ---- the player ----

constexpr int kBalance = 26321, kVolume = 26322, kSpeed = 26323, kFrame = 26336;
// FitVideo moves the ids 26340 to 26350 as one block, the right-hand column. A control added to
// that column needs an id within the range, or it stays behind when the dialog grows.
constexpr int kPlay = 26341, kStop = 26342, kRewind = 26343, kForward = 26344, kToSelStart = 26345,
              kToSelEnd = 26346, kPrevFrame = 26347, kNextFrame = 26348, kSetSelStart = 26349, kSetSelEnd = 26350;
// These form the bottom rows, which FitVideo moves as the block 26360 to 26367; the same rule
// holds for additions.
constexpr int kPosition = 26360, kSelStartTime = 26361, kSelStartFrame = 26362, kSelEndTime = 26363,
              kSelEndFrame = 26364, kCurTime = 26365, kCurFrame = 26366, kStatus = 26367;
constexpr UINT_PTR kTimer = 1;
constexpr DWORD kSlider = 0x50010000u; // WS_CHILD | WS_VISIBLE | WS_TABSTOP
constexpr DWORD kStatic = 0x50000000u;
constexpr DWORD kGrayFrame = 8;        // SS_GRAYFRAME
constexpr DWORD kReadOnlyEdit = 0x50810800u; // WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY | WS_TABSTOP

// Buttons in two columns: id, icon, tool tip text.
struct PlayerButton {
    int id, icon, tip;
};
// InitPlayer walks this table to give the buttons their icons and tips, and ShowPlaying walks it
// to enable or disable them. Each id must also exist in kPlayerItems. The icon and tip of kPlay
// are those of the stopped state; ShowPlaying swaps them while the media plays.
constexpr PlayerButton kButtons[10] = {{kPlay, 26153, 202},      {kStop, 26150, 204},       {kRewind, 26155, 205},
                                       {kForward, 26156, 206},   {kToSelStart, 26154, 207}, {kToSelEnd, 26158, 208},
                                       {kPrevFrame, 26161, 210}, {kNextFrame, 26160, 209},  {kSetSelStart, 26159, 211},
                                       {kSetSelEnd, 26157, 212}};

#define ITEM(style, x, y, cx, cy, id, cls, text) {style, 0, x, y, cx, cy, id, cls, text, nullptr}
// Positions and sizes are in dialog units and so scale with the font. Labels with id -1 are not
// addressed later, while the captions 26324 to 26326 have ids because InitPlayer replaces their
// text. The English strings stand only until then.
const YxDialogItem kPlayerItems[] = {
    ITEM(0x50000007u, 4, 2, 64, 120, 26320, "BUTTON", nullptr), // group
    ITEM(kStatic, 8, 12, 56, 8, 26324, "STATIC", "Balance:"),
    ITEM(kSlider | TBS_HORZ | TBS_AUTOTICKS, 8, 22, 56, 14, kBalance, TRACKBAR_CLASSA, nullptr),
    ITEM(kStatic, 8, 37, 16, 8, -1, "STATIC", "-100"),
    ITEM(kStatic | 1, 28, 37, 12, 8, -1, "STATIC", "0"),
    ITEM(kStatic | 2, 44, 37, 20, 8, -1, "STATIC", "100"),
    ITEM(kStatic, 8, 50, 28, 8, 26325, "STATIC", "Volume:"),
    ITEM(kSlider | TBS_VERT | TBS_AUTOTICKS, 10, 60, 14, 56, kVolume, TRACKBAR_CLASSA, nullptr),
    ITEM(kStatic, 24, 60, 12, 8, -1, "STATIC", "100"),
    ITEM(kStatic, 24, 84, 12, 8, -1, "STATIC", "50"),
    ITEM(kStatic, 24, 108, 12, 8, -1, "STATIC", "0"),
    ITEM(kStatic, 38, 50, 26, 8, 26326, "STATIC", "Speed:"),
    ITEM(kSlider | TBS_VERT | TBS_AUTOTICKS, 38, 60, 14, 56, kSpeed, TRACKBAR_CLASSA, nullptr),
    ITEM(kStatic, 52, 60, 12, 8, -1, "STATIC", "2.0"),
    ITEM(kStatic, 52, 84, 12, 8, -1, "STATIC", "1.0"),
    ITEM(kStatic, 52, 108, 12, 8, -1, "STATIC", "0.0"),
    ITEM(kStatic | kGrayFrame, 72, 4, 160, 118, kFrame, "STATIC", nullptr),
    ITEM(0x50000007u, 236, 2, 65, 120, 26340, "BUTTON", nullptr),
    ITEM(0x50010040u, 242, 12, 26, 18, kPlay, "BUTTON", nullptr), // BS_ICON
    ITEM(0x50010040u, 270, 12, 26, 18, kStop, "BUTTON", nullptr),
    ITEM(0x50010040u, 242, 34, 26, 18, kRewind, "BUTTON", nullptr),
    ITEM(0x50010040u, 270, 34, 26, 18, kForward, "BUTTON", nullptr),
    ITEM(0x50010040u, 242, 56, 26, 18, kToSelStart, "BUTTON", nullptr),
    ITEM(0x50010040u, 270, 56, 26, 18, kToSelEnd, "BUTTON", nullptr),
    ITEM(0x50010040u, 242, 78, 26, 18, kPrevFrame, "BUTTON", nullptr),
    ITEM(0x50010040u, 270, 78, 26, 18, kNextFrame, "BUTTON", nullptr),
    ITEM(0x50010040u, 242, 100, 26, 18, kSetSelStart, "BUTTON", nullptr),
    ITEM(0x50010040u, 270, 100, 26, 18, kSetSelEnd, "BUTTON", nullptr),
    ITEM(kSlider | TBS_HORZ | TBS_ENABLESELRANGE, 4, 126, 297, 16, kPosition, TRACKBAR_CLASSA, nullptr),
    ITEM(kReadOnlyEdit, 4, 148, 34, 12, kSelStartTime, "EDIT", nullptr),
    ITEM(kReadOnlyEdit, 40, 148, 30, 12, kSelStartFrame, "EDIT", nullptr),
    ITEM(kReadOnlyEdit, 108, 148, 34, 12, kCurTime, "EDIT", nullptr),
    ITEM(kReadOnlyEdit, 144, 148, 30, 12, kCurFrame, "EDIT", nullptr),
    ITEM(kStatic | SS_ICON, 180, 146, 16, 16, kStatus, "STATIC", nullptr),
    ITEM(kReadOnlyEdit, 231, 148, 34, 12, kSelEndTime, "EDIT", nullptr),
    ITEM(kReadOnlyEdit, 267, 148, 34, 12, kSelEndFrame, "EDIT", nullptr),
};
#undef ITEM
// The title is null because InitPlayer sets it from text 198.
const YxDialogTemplate kPlayerTemplate = {DS_SETFONT | DS_MODALFRAME | 0x90C80000u /* popup, caption, sysmenu */,
                                          0, 0, 0, 305, 167, nullptr, 8, 400, "MS Sans Serif",
                                          static_cast<int>(sizeof kPlayerItems / sizeof kPlayerItems[0]),
                                          kPlayerItems};

// What the dialog keeps beside the record it is given.
struct Player {
    // The caller's record, not owned. It carries the media handle, file name, tool tip window and
    // result, and outlives the dialog.
    PlayerState *state;
    AnnObject *automation = nullptr;
    // The clip's length in frames, and also the highest slider position: the valid positions are 0
    // to length, both included.
    int length = 0;
    bool loaded = false; // the media handle holds a file until Release
};

void *Handle(Player *p) { return p->state->media; }
const MediaTable &M() { return g_media; }

const char *Text(Player *p, int n) { return AutoText(p->automation, n); }

// The icons are resources of the module that contains this code, found through the address of one
// of its functions. LoadIconA hands out shared icons, so nobody destroys them.
HICON Icon(int id) {
    return LoadIconA(YxModuleFromAddress(reinterpret_cast<const void *>(&LoadBeside)), MAKEINTRESOURCEA(id));
}

// Writes a frame number and its time into a pair of edits. The time goes through milliseconds and
// drops the fraction: 75400 ms gives s = 75 and the text "01:15". Without convertTime, ms stays 0
// and the time reads "00:00".
void ShowFrame(HWND dlg, Player *p, int timeEdit, int frameEdit, int frame) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", frame);
    SetDlgItemTextA(dlg, frameEdit, buf);
    int ms = 0;
    if (M().convertTime) M().convertTime(Handle(p), &ms, YX_MM_TIME_MS, frame, YX_MM_TIME_FRAMES);
    const int s = ms / 1000;
    std::snprintf(buf, sizeof buf, "%02d:%02d", s / 60, s % 60);
    SetDlgItemTextA(dlg, timeEdit, buf);
}

// The position slider is the only store of the selection. Command and InitPlayer write it with
// TBM_SETSEL, and these two read it back.
int SelStart(HWND dlg) { return static_cast<int>(SendDlgItemMessageA(dlg, kPosition, TBM_GETSELSTART, 0, 0)); }
int SelEnd(HWND dlg) { return static_cast<int>(SendDlgItemMessageA(dlg, kPosition, TBM_GETSELEND, 0, 0)); }

// Moves the slider, the current time display and the media together. Out-of-range frames are
// clamped, so callers may pass cur - 1 or cur + 1 unchecked: with length 250, frame 251 becomes
// 250 and -1 becomes 0.
void MoveTo(HWND dlg, Player *p, int frame) {
    if (frame < 0) frame = 0;
    if (frame > p->length) frame = p->length;
    SendDlgItemMessageA(dlg, kPosition, TBM_SETPOS, TRUE, frame);
    ShowFrame(dlg, p, kCurTime, kCurFrame, frame);
    if (M().setCurrentPos) M().setCurrentPos(Handle(p), frame);
}

void SetTip(Player *p, HWND dlg, int id, int text) {
#ifdef TTM_UPDATETIPTEXTA
    if (!p->state->tooltip) return;
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = dlg;
    // With TTF_IDISHWND a tool is identified by its window handle. The hwnd and uId pair must
    // equal the one InitPlayer registered, or the tool tip control finds no tool to update.
    ti.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dlg, id));
    ti.lpszText = const_cast<char *>(Text(p, text));
    SendMessageA(p->state->tooltip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
#else
    (void)p, (void)dlg, (void)id, (void)text;
#endif
}

// Brings the buttons in line with what the library reports, not with what was last asked of it, so
// it is called after each play, pause or stop and from the event callback. Play stays enabled
// because it doubles as pause; Stop works only while playing, and the seek and selection buttons
// only while not playing.
void ShowPlaying(HWND dlg, Player *p) {
    const bool playing = M().isPlaying && M().isPlaying(Handle(p));
    for (const PlayerButton &b : kButtons)
        EnableWindow(GetDlgItem(dlg, b.id), b.id == kPlay || (b.id == kStop ? playing : !playing));
    SendDlgItemMessageA(dlg, kPlay, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(Icon(playing ? 26151 : 26153)));
    SetTip(p, dlg, kPlay, playing ? 203 : 202);
    SendDlgItemMessageA(dlg, kStatus, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(Icon(playing ? 26164 : 26163)));
}

// The user pointer is the dialog handle that InitPlayer passed at registration; the Player is
// fetched from the window. Codes outside 6 to 9 are ignored.
void OnMediaEvent(void *, int code, void *user) {
    auto dlg = static_cast<HWND>(user);
    auto *p = reinterpret_cast<Player *>(GetWindowLongPtrA(dlg, DWLP_USER));
    if (p && code >= 6 && code <= 9) ShowPlaying(dlg, p);
}

// The video fitted into the frame (the dialog grows when it does not fit);
// the rectangle to show it in, in the dialog's client coordinates.
RECT FitVideo(HWND dlg, int w, int h) {
    HWND frame = GetDlgItem(dlg, kFrame);
    RECT fr;
    GetWindowRect(frame, &fr);
    POINT a{fr.left, fr.top}, b{fr.right, fr.bottom};
    ScreenToClient(dlg, &a);
    ScreenToClient(dlg, &b);
    RECT f{a.x, a.y, b.x, b.y};
    // The margin on each side between the frame's outer edge and the video. It is taken off twice
    // for the inner size and added back twice when the frame is rebuilt below.
    const int bx = GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CXEDGE) + 1,
              by = GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYEDGE) + 1;
    int iw = f.right - f.left - 2 * bx, ih = f.bottom - f.top - 2 * by;
    int extraW = 0, extraH = 0;
    if (w > iw || h > ih) {
        RECT work{};
        if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
            work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        RECT dr;
        GetWindowRect(dlg, &dr);
        // How far the dialog can still grow before it is larger than the work area. A negative
        // value means it is larger already, and the scaling for that direction is then skipped.
        const int roomW = (work.right - work.left) - (dr.right - dr.left),
                  roomH = (work.bottom - work.top) - (dr.bottom - dr.top);
        // Shrinks the video in proportion, first to the available width, then to the height. In
        // each line the other side is computed before its own side is overwritten. Take 800 x 600,
        // an inner area of 300 x 200 and room for 200 x 100: the width is cut to 500 and the
        // height to 375, then the height to 300 and the width to 400. The dialog grows by 100 each
        // way.
        if (w - iw > roomW && roomW >= 0) h = MulDiv(h, iw + roomW, w), w = iw + roomW;
        if (h - ih > roomH && roomH >= 0) w = MulDiv(w, ih + roomH, h), h = ih + roomH;
        extraW = std::max(0, w - iw), extraH = std::max(0, h - ih);
        if (extraW || extraH) {
            SetWindowPos(dlg, nullptr, 0, 0, dr.right - dr.left + extraW, dr.bottom - dr.top + extraH,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            auto move = [&](int id, int dx, int dy) {
                HWND c = GetDlgItem(dlg, id);
                RECT r;
                if (!c || !GetWindowRect(c, &r)) return;
                POINT o{r.left, r.top};
                ScreenToClient(dlg, &o);
                SetWindowPos(c, nullptr, o.x + dx, o.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            };
            // The right column moves by the full extra width. The bottom rows move down by the
            // full height but sideways by half the width, which keeps them centred. The left
            // column stays where it is.
            for (int id = 26340; id <= 26350; ++id) move(id, extraW, 0);
            for (int id = 26360; id <= 26367; ++id) move(id, extraW / 2, extraH);
            f.right += extraW, f.bottom += extraH;
            iw += extraW, ih += extraH;
        }
    }
    // the frame around the video, centred in its area
    const int cx = (f.left + f.right) / 2, cy = (f.top + f.bottom) / 2;
    // Right and bottom are derived from left and top plus the full size, so an odd width loses
    // nothing to w / 2: a width of 321 still yields an inner area of exactly 321.
    const RECT nf{cx - w / 2 - bx, cy - h / 2 - by, cx - w / 2 - bx + w + 2 * bx, cy - h / 2 - by + h + 2 * by};
    SetWindowPos(frame, nullptr, nf.left, nf.top, nf.right - nf.left, nf.bottom - nf.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return RECT{nf.left + bx, nf.top + by, nf.left + bx + w, nf.top + by + h};
}

// The media handle, timer, callback and tool tips let go (once).
void Release(HWND dlg, Player *p) {
    // The timer stops first so that no further tick asks about a handle that is being freed. The
    // callback is likewise removed before the free.
    KillTimer(dlg, kTimer);
    // Close runs this and WM_DESTROY runs it again. The flag turns the second pass into a no-op,
    // and does the same when the file never loaded.
    if (!p->loaded) return;
    p->loaded = false;
    if (M().setEventCallback) M().setEventCallback(nullptr, nullptr);
    if (M().free) M().free(Handle(p));
    if (p->state->tooltip && IsWindow(p->state->tooltip)) DestroyWindow(p->state->tooltip);
    p->state->tooltip = nullptr;
}

void Close(HWND dlg, Player *p, INT_PTR result) {
    Release(dlg, p);
    EndDialog(dlg, result);
}

BOOL InitPlayer(HWND dlg, Player *p) {
    PlayerState &st = *p->state;
    if (p->automation) SetChildrenFont(dlg, AutoData(p->automation).dialogFont, false);
    SetWindowTextA(dlg, Text(p, 198));
    SetDlgItemTextA(dlg, 26324, Text(p, 199));
    SetDlgItemTextA(dlg, 26325, Text(p, 200));
    SetDlgItemTextA(dlg, 26326, Text(p, 201));
    // Nothing has been prepared at this point, so this exit has nothing to free. The caller learns
    // the reason from st.result.
    if (!st.fileName || !*st.fileName) {
        st.result = -8;
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // init prepares the handle that load then fills, so the order is fixed. Any result other than
    // 1 counts as failure. Release would skip the handle then, as loaded is still false, which is
    // why the failure branch frees it itself.
    M().init(st.media);
    st.result = M().load(st.fileName, st.media, 0);
    SetCursor(old);
    if (st.result != 1) {
        // the handle was prepared: let it go before leaving
        if (M().free) M().free(st.media);
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    uint32_t w, h, len;
    // Width, height and length in frames, read from the loaded media record. They mean something
    // only after load has succeeded. The copy by memcpy assumes nothing about alignment.
    std::memcpy(&w, st.media + 20, 4);
    std::memcpy(&h, st.media + 24, 4);
    std::memcpy(&len, st.media + 32, 4);
    p->length = static_cast<int>(len);
    // From here on Release owns the clean-up of the handle.
    p->loaded = true;
    const RECT video = FitVideo(dlg, static_cast<int>(w), static_cast<int>(h));
    // A width or height of 0 gives an empty rectangle, and then no video window is requested.
    if (video.right > video.left && video.bottom > video.top && M().setPlayExt)
        M().setPlayExt(st.media, dlg, video.left, video.top, video.right - video.left, video.bottom - video.top,
                       0x54000000u);
    // the frame goes under the video window made inside it
    SetWindowPos(GetDlgItem(dlg, kFrame), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    int v = 0;
    double rate = 1.0;
    // MAKELPARAM packs two 16-bit halves, so -100 is cut to a word to keep its sign bits out of
    // the upper half.
    SendDlgItemMessageA(dlg, kBalance, TBM_SETRANGE, TRUE, MAKELPARAM(static_cast<WORD>(-100), 100));
    // The value read counts only when the call returns 1; otherwise the slider shows a default: 0
    // for balance, 50 for volume, 100 for speed.
    SendDlgItemMessageA(dlg, kBalance, TBM_SETPOS, TRUE, M().getBalance && M().getBalance(st.media, &v) == 1 ? v : 0);
    SendDlgItemMessageA(dlg, kVolume, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendDlgItemMessageA(dlg, kVolume, TBM_SETPOS, TRUE, M().getVolume && M().getVolume(st.media, &v) == 1 ? v : 50);
    SendDlgItemMessageA(dlg, kSpeed, TBM_SETRANGE, TRUE, MAKELPARAM(0, 200));
    // The slider holds hundredths of the rate, and the added 0.5 rounds: 1.25 becomes 125.
    // WM_VSCROLL divides the same way back.
    SendDlgItemMessageA(dlg, kSpeed, TBM_SETPOS, TRUE,
                        M().getRate && M().getRate(st.media, &rate) == 1 ? static_cast<LPARAM>(rate * 100 + 0.5) : 100);
    SendDlgItemMessageA(dlg, kPosition, TBM_SETRANGE, TRUE, MAKELPARAM(0, p->length));
    // At first the whole clip is selected, so Play runs from start to end. The range has to be set
    // before the selection and the position, because the slider confines both to its range.
    SendDlgItemMessageA(dlg, kPosition, TBM_SETSEL, TRUE, MAKELPARAM(0, p->length));
    SendDlgItemMessageA(dlg, kPosition, TBM_SETTIC, 0, 0);
    SendDlgItemMessageA(dlg, kPosition, TBM_SETTIC, 0, p->length);
    MoveTo(dlg, p, 0);
    ShowFrame(dlg, p, kSelStartTime, kSelStartFrame, 0);
    ShowFrame(dlg, p, kSelEndTime, kSelEndFrame, p->length);
    // Ten ticks a second drive the position display and the blinking status icon in PlayerProc.
    SetTimer(dlg, kTimer, 100, nullptr);
    if (M().setEventCallback) M().setEventCallback(OnMediaEvent, dlg);
    st.tooltip = CreateWindowExA(0, "tooltips_class32", nullptr, WS_POPUP, 0, 0, 0, 0, dlg, nullptr,
                                 reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dlg, GWLP_HINSTANCE)), nullptr);
    for (const PlayerButton &b : kButtons) {
        SendDlgItemMessageA(dlg, b.id, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(Icon(b.icon)));
#ifdef TTM_ADDTOOLA
        if (st.tooltip) {
            TOOLINFOA ti{};
            ti.cbSize = sizeof ti;
            ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            ti.hwnd = dlg;
            ti.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dlg, b.id));
            ti.lpszText = const_cast<char *>(Text(p, b.tip));
            SendMessageA(st.tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
        }
#endif
    }
    // Comes after the loop because it may replace the play button's icon and tip, and the tip can
    // be updated only once its tool has been added.
    ShowPlaying(dlg, p);
    st.iconPhase = 0;
    return TRUE;
}

void Command(HWND dlg, Player *p, int id) {
    void *h = Handle(p);
    int cur = static_cast<int>(SendDlgItemMessageA(dlg, kPosition, TBM_GETPOS, 0, 0));
    switch (id) {
    case kPlay:
        if (M().isPlaying && M().isPlaying(h)) {
            if (M().pause) M().pause(h);
        } else {
            const int s = SelStart(dlg), e = SelEnd(dlg);
            // Play continues from the current frame if that lies inside the selection, and
            // otherwise from its start. With the selection 20 to 80, frame 50 plays 50 to 80,
            // while frame 80 or 10 jumps to 20 first. The end itself counts as outside, since
            // nothing would be left to play.
            if (cur < s || cur >= e) MoveTo(dlg, p, cur = s);
            if (M().markClip) M().markClip(h, cur, e);
            if (M().play) M().play(h, 0);
        }
        ShowPlaying(dlg, p);
        break;
    case kStop:
        if (M().stop) M().stop(h);
        // Stop returns to the start of the selection, not to frame 0; Rewind does the latter.
        MoveTo(dlg, p, SelStart(dlg));
        ShowPlaying(dlg, p);
        break;
    case kRewind: MoveTo(dlg, p, 0); break;
    case kForward: MoveTo(dlg, p, p->length); break;
    case kToSelStart: MoveTo(dlg, p, SelStart(dlg)); break;
    case kToSelEnd: MoveTo(dlg, p, SelEnd(dlg)); break;
    case kPrevFrame: MoveTo(dlg, p, cur - 1); break;
    case kNextFrame: MoveTo(dlg, p, cur + 1); break;
    case kSetSelStart:
    case kSetSelEnd: {
        // Only the chosen end takes the current frame; the other is read back from the slider. At
        // frame 40 with 0 to 250 selected, setting the start gives 40 to 250.
        int s = id == kSetSelStart ? cur : SelStart(dlg), e = id == kSetSelEnd ? cur : SelEnd(dlg);
        s = std::clamp(s, 0, p->length), e = std::clamp(e, 0, p->length);
        SendDlgItemMessageA(dlg, kPosition, TBM_SETSEL, TRUE, MAKELPARAM(s, e));
        // The old marks are removed without a redraw, then the two new ends are marked.
        SendDlgItemMessageA(dlg, kPosition, TBM_CLEARTICS, FALSE, 0);
        SendDlgItemMessageA(dlg, kPosition, TBM_SETTIC, 0, s);
        SendDlgItemMessageA(dlg, kPosition, TBM_SETTIC, 0, e);
        ShowFrame(dlg, p, kSelStartTime, kSelStartFrame, s);
        ShowFrame(dlg, p, kSelEndTime, kSelEndFrame, e);
        break;
    }
    case IDOK:
    case IDCANCEL: Close(dlg, p, id); break;
    default: break;
    }
}

INT_PTR PlayerProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
    // Null until WM_INITDIALOG has stored the pointer. Messages can arrive before that, hence the
    // tests of p in the branches below.
    auto *p = reinterpret_cast<Player *>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, l);
        return InitPlayer(dlg, reinterpret_cast<Player *>(l));
    case WM_COMMAND:
        if (p) Command(dlg, p, LOWORD(w));
        return TRUE;
    case WM_TIMER:
        if (p && w == kTimer && M().isPlaying && M().isPlaying(Handle(p))) {
            int pos = 0;
            if (M().getCurrentPos) M().getCurrentPos(Handle(p), &pos);
            // Sets the slider directly instead of calling MoveTo, which would also seek the media
            // and so disturb playback on every tick.
            SendDlgItemMessageA(dlg, kPosition, TBM_SETPOS, TRUE, pos);
            ShowFrame(dlg, p, kCurTime, kCurFrame, pos);
            p->state->iconPhase = !p->state->iconPhase;
            SendDlgItemMessageA(dlg, kStatus, STM_SETIMAGE, IMAGE_ICON,
                                reinterpret_cast<LPARAM>(Icon(p->state->iconPhase ? 26162 : 26164)));
        }
        return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        if (!p) return FALSE;
        HWND c = reinterpret_cast<HWND>(l);
        // The position is asked from the slider because the scroll message carries it only for
        // thumb movements, not for arrow keys or page steps.
        const int v = static_cast<int>(SendMessageA(c, TBM_GETPOS, 0, 0));
        switch (GetDlgCtrlID(c)) {
        case kPosition: MoveTo(dlg, p, v); break;
        case kBalance:
            if (M().setBalance) M().setBalance(Handle(p), v);
            break;
        case kVolume:
            if (M().setVolume) M().setVolume(Handle(p), v);
            break;
        case kSpeed:
            // Slider 150 sets the rate 1.5.
            if (M().setRate) M().setRate(Handle(p), v * 0.01);
            break;
        default: break;
        }
        return TRUE;
    }
    case WM_CLOSE:
        if (p) Close(dlg, p, IDCANCEL);
        return TRUE;
    case WM_DESTROY: // ended without OK or Cancel
        if (p) Release(dlg, p);
        return FALSE;
    default: return FALSE;
    }
}

} // namespace

// Loads on the first call and answers from the stored state afterwards. A result of 1 says that
// the library is loaded, not that every entry point was found. An unknown index gives 0.
int AnnLibraryAvailable(int which) {
    if (which != 0 && which != 1) return 0;
    Library &lib = g_libs[which];
    if (lib.state == Bound::NotTried) {
        lib.module = LoadBeside(lib.file);
        lib.state = lib.module ? Bound::Loaded : Bound::Failed;
        if (lib.module && which == 0) TakeMedia(lib.module);
    }
    return lib.state == Bound::Loaded ? 1 : 0;
}

// Does not load anything: the result is null until AnnLibraryAvailable has succeeded for that
// index.
HMODULE AnnLibraryModule(int which) {
    return (which == 0 || which == 1) && g_libs[which].state == Bound::Loaded ? g_libs[which].module : nullptr;
}

// Clears the table together with the modules, as its pointers lead into the unloaded library. The
// state goes back to NotTried, so the next request binds again, including one that failed before.
// No player may be open at this time.
void AnnReleaseLibraries() {
    for (Library &lib : g_libs) {
        if (lib.module) FreeLibrary(lib.module);
        lib.module = nullptr;
        lib.state = Bound::NotTried;
    }
    g_media = MediaTable{};
}

void AnnRegisterMediaDialogs(HINSTANCE module) {
    YxRegisterDialogTemplate(module, MAKEINTRESOURCEA(26139), &kPlayerTemplate);
}

// Returns -1 without a state record, and IDCANCEL with the reason in state->result when the
// library or its init or load is absent. After a successful load, state->result is 1 however the
// dialog was closed.
INT_PTR AnnRunPlayer(HWND owner, PlayerState *state, AnnObject *automation) {
    if (!state) return -1;
    if (!AnnLibraryAvailable(0) || !g_media.init || !g_media.load) {
        state->result = YX_ERR_NOT_AVAILABLE;
        return IDCANCEL;
    }
    // Lives on the stack while its address sits in the dialog's user data. That works because
    // DialogBoxParamA is modal and returns only after the dialog has been destroyed, and so after
    // the last Release.
    Player p{state, automation, 0};
    HINSTANCE module = YxModuleFromAddress(reinterpret_cast<const void *>(&LoadBeside));
    return DialogBoxParamA(module, MAKEINTRESOURCEA(26139), owner, PlayerProc, reinterpret_cast<LPARAM>(&p));
}

} // namespace yx::ann
