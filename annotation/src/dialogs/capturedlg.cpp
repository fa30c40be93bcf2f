// The capture dialog over the outside capture library: a driver chosen from
// the list, its dialogs, preview or overlay, and a synchronous capture into
// the work file whose status callback counts the frames and keeps the
// dialog answering (End Capture) while it runs.
#include "capturedlg.h"

#include "automation.h"
#include "media.h"

#include <yx/yxcapture.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef OFN_NOREADONLYRETURN
// A fallback for headers that lack this flag; Browse sets it for the save dialog.
#define OFN_NOREADONLYRETURN 0x00008000
#endif
#ifndef HWND_BOTTOM
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#endif

namespace yx::ann {
namespace {

// Control numbers.
constexpr int kDriverLabel = 26400, kDriverList = 26401, kFormatDlg = 26402, kDisplayDlg = 26403,
              kSourceDlg = 26404, kCompressionDlg = 26405, kDisplayGroup = 26410, kModeNone = 26411,
              kModePreview = 26412, kModeOverlay = 26413, kPreviewLabel = 26414, kPreviewRate = 26415,
              kStart = 26420, kEnd = 26421, kLimitOn = 26422, kLimit = 26423, kRateLabel = 26424, kRate = 26425,
              kSizeLabel = 26426, kSize = 26427, kOptionsGroup = 26430, kFileGroup = 26431, kCounter = 26432,
              kBrowse = 26433, kDriverGroup = 26434, kAudio = 26435, kSync = 26436, kAudioGroup = 26440,
              kAudioList = 26441, kFile = 26442, kCounterLabel = 26443, kStatus = 26444;

// WS_CHILD and WS_VISIBLE, the bits shared by all the styles below.
constexpr DWORD kStatic = 0x50000000u;
constexpr DWORD kGroup = 0x50000007u;       // BS_GROUPBOX
constexpr DWORD kPush = 0x50010000u;        // WS_TABSTOP
constexpr DWORD kCheck = 0x50010003u;       // BS_AUTOCHECKBOX
constexpr DWORD kRadio = 0x50000009u;       // BS_AUTORADIOBUTTON
constexpr DWORD kDropList = 0x50210003u;    // CBS_DROPDOWNLIST | WS_VSCROLL
constexpr DWORD kEdit = 0x50810080u;        // WS_BORDER | ES_AUTOHSCROLL
// The file name can be shown and selected but not typed, so it changes only through Browse.
constexpr DWORD kReadOnly = kEdit | ES_READONLY;

// Fills in the extended style (0) and the last field (null), the same for each control, so that a
// row of the table gives just what differs. Undefined again after the table.
#define ITEM(style, x, y, cx, cy, id, cls, text) {style, 0, x, y, cx, cy, id, cls, text, nullptr}
const YxDialogItem kCaptureItems[] = {
    ITEM(kStatic, 7, 8, 60, 8, kDriverLabel, "STATIC", "Capture Drivers"),
    ITEM(kDropList, 70, 6, 186, 80, kDriverList, "COMBOBOX", nullptr),
    ITEM(kPush | 1, 268, 6, 50, 14, IDOK, "BUTTON", "OK"), // BS_DEFPUSHBUTTON
    ITEM(kPush, 268, 23, 50, 14, IDCANCEL, "BUTTON", "Cancel"),
    ITEM(kGroup, 7, 24, 252, 32, kDriverGroup, "BUTTON", "Capture Driver Dialogs"),
    ITEM(kPush, 13, 36, 56, 14, kFormatDlg, "BUTTON", "Video Format"),
    ITEM(kPush, 73, 36, 56, 14, kDisplayDlg, "BUTTON", "Video Display"),
    ITEM(kPush, 133, 36, 56, 14, kSourceDlg, "BUTTON", "Video Source"),
    ITEM(kPush, 193, 36, 62, 14, kCompressionDlg, "BUTTON", "Video Compression"),
    ITEM(kGroup, 7, 60, 120, 64, kDisplayGroup, "BUTTON", "Display Mode"),
    ITEM(kRadio | WS_GROUP | WS_TABSTOP, 13, 72, 60, 10, kModeNone, "BUTTON", "None"),
    ITEM(kRadio, 13, 84, 60, 10, kModeOverlay, "BUTTON", "Overlay"),
    ITEM(kRadio, 13, 96, 60, 10, kModePreview, "BUTTON", "Preview"),
    ITEM(kEdit | WS_GROUP, 13, 108, 24, 12, kPreviewRate, "EDIT", nullptr),
    ITEM(kStatic, 41, 110, 60, 8, kPreviewLabel, "STATIC", "Frames Per Sec"),
    ITEM(kGroup, 133, 60, 186, 92, kOptionsGroup, "BUTTON", "Capture Options"),
    ITEM(kStatic, 139, 74, 60, 8, kRateLabel, "STATIC", "Frames Per Sec"),
    ITEM(kEdit, 214, 72, 30, 12, kRate, "EDIT", nullptr),
    ITEM(kCheck, 139, 88, 72, 10, kLimitOn, "BUTTON", "Time Limit (sec)"),
    ITEM(kEdit, 214, 87, 30, 12, kLimit, "EDIT", nullptr),
    ITEM(kPush, 139, 104, 60, 14, kStart, "BUTTON", "Start Capture"),
    ITEM(kPush, 205, 104, 60, 14, kEnd, "BUTTON", "End Capture"),
    ITEM(kStatic, 139, 126, 60, 8, kCounterLabel, "STATIC", "Frames Captured"),
    ITEM(kStatic, 205, 126, 40, 8, kCounter, "STATIC", "0"),
    ITEM(kStatic | SS_ICON, 290, 120, 16, 16, kStatus, "STATIC", nullptr),
    ITEM(kGroup, 7, 128, 120, 68, kAudioGroup, "BUTTON", "Audio Options"),
    ITEM(kCheck, 13, 140, 108, 10, kAudio, "BUTTON", "Capture Audio"),
    ITEM(kCheck, 13, 152, 108, 10, kSync, "BUTTON", "Sync Audio to Video"),
    ITEM(kDropList, 13, 166, 108, 80, kAudioList, "COMBOBOX", nullptr),
    ITEM(kGroup, 7, 200, 312, 36, kFileGroup, "BUTTON", "Capture File"),
    ITEM(kPush, 13, 214, 50, 14, kBrowse, "BUTTON", "Browse..."),
    ITEM(kReadOnly, 67, 215, 150, 12, kFile, "EDIT", nullptr),
    ITEM(kStatic, 223, 208, 64, 8, kSizeLabel, "STATIC", "File Size (bytes)"),
    ITEM(kEdit, 223, 218, 50, 12, kSize, "EDIT", nullptr),
};
#undef ITEM
// popup, visible, caption, system menu, modal frame
const YxDialogTemplate kCaptureTemplate = {DS_SETFONT | DS_MODALFRAME | 0x90C80000u,
                                           0, 0, 0, 326, 242, "Capture Dialog", 8, 400, "MS Sans Serif",
                                           static_cast<int>(sizeof kCaptureItems / sizeof kCaptureItems[0]),
                                           kCaptureItems};

// Texts of the controls (the automation's, else the built-in ones).
constexpr struct {
    // The text is the number that SetUp passes to Text; the caption (251) and the numbered audio
    // formats are fetched elsewhere.
    int id, text;
} kTexts[] = {{kDriverLabel, 252},  {kDriverGroup, 253},    {kFormatDlg, 254},    {kDisplayDlg, 255},
              {kSourceDlg, 256},    {kCompressionDlg, 257}, {kDisplayGroup, 258}, {kModeNone, 259},
              {kModeOverlay, 260},  {kModePreview, 261},    {kPreviewLabel, 262}, {kOptionsGroup, 263},
              {kLimitOn, 264},      {kRateLabel, 265},      {kStart, 266},        {kEnd, 267},
              {kCounterLabel, 268}, {kAudioGroup, 269},     {kAudio, 270},        {kSync, 271},
              {kFileGroup, 272},    {kBrowse, 273},         {kSizeLabel, 274},    {IDOK, 275},
              {IDCANCEL, 276}};

// Every control but OK and Cancel, for the capture's disabling.
constexpr int kAllControls[] = {kDriverLabel, kDriverList,   kDriverGroup, kFormatDlg,    kDisplayDlg,  kSourceDlg,
                                kCompressionDlg, kDisplayGroup, kModeNone,   kModeOverlay, kModePreview, kPreviewRate,
                                kPreviewLabel, kOptionsGroup, kRateLabel,   kRate,         kLimitOn,     kLimit,
                                kStart,       kStatus,       kAudioGroup,  kAudio,        kSync,        kAudioList,
                                kFileGroup,   kBrowse,       kFile,        kSizeLabel,    kSize};

// Entry points looked up by name at run time. Every one but createWin may be null, so a caller has
// to test the pointer before the call; BindCapture refuses the library when createWin is missing,
// and so Init calls that one untested.
struct CaptureTable {
    PFN_Y_CapCreateWin createWin;
    PFN_Y_CapEnumDrivers enumDrivers;
    PFN_Y_CapWinInt connect;
    PFN_Y_CapWin disconnect;
    PFN_Y_CapWinInt isOptionAvailable;
    PFN_Y_CapWinInt displayDlg;
    PFN_Y_CapGetVidFormat getVidFormat;
    PFN_Y_CapSetPreview setPreview;
    PFN_Y_CapWinInt setOverlay;
    PFN_Y_CapSetWorkFile setWorkFile;
    PFN_Y_CapOptions getOptions, setOptions;
    PFN_Y_CapGetAudFromID getAudFromId;
    PFN_Y_CapSetAudFormat setAudFormat;
    PFN_Y_CapSetStatusCB setStatusCb;
    PFN_Y_CapWin startCapture, stopCapture;
    PFN_Y_CapSetMMCallbacks setMmCallbacks;
};
// One table for the whole process, filled again by BindCapture at each AnnRunCapture and read by
// the dialog code below.
CaptureTable g_cap{};

// F is deduced from the field, so each pointer gets its own prototype. A name the library lacks
// makes GetProcAddress return null, and that null is what the callers test. Going through void *
// avoids the compilers' warning about casts between unlike function types.
template <class F>
void Take(HMODULE m, const char *name, F &f) {
    f = reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(m, name)));
}

// False when library 1 is unavailable or has no Y_CapCreateWin. Other missing entries do not fail
// the binding; they just switch off the step that would use them.
bool BindCapture() {
    if (!AnnLibraryAvailable(1)) return false;
    HMODULE m = AnnLibraryModule(1);
    CaptureTable &t = g_cap;
    Take(m, "Y_CapCreateWin", t.createWin);
    Take(m, "Y_CapEnumDrivers", t.enumDrivers);
    Take(m, "Y_CapConnect", t.connect);
    Take(m, "Y_CapDisconnect", t.disconnect);
    Take(m, "Y_CapIsOptionAvailable", t.isOptionAvailable);
    Take(m, "Y_CapDisplayDlg", t.displayDlg);
    Take(m, "Y_CapGetVidFormat", t.getVidFormat);
    Take(m, "Y_CapSetPreview", t.setPreview);
    Take(m, "Y_CapSetOverlay", t.setOverlay);
    Take(m, "Y_CapSetWorkFile", t.setWorkFile);
    Take(m, "Y_CapGetOptions", t.getOptions);
    Take(m, "Y_CapSetOptions", t.setOptions);
    Take(m, "Y_CapGetAudFromID", t.getAudFromId);
    Take(m, "Y_CapSetAudFormat", t.setAudFormat);
    Take(m, "Y_CapSetStatusCB", t.setStatusCb);
    Take(m, "Y_CapStartCapture", t.startCapture);
    Take(m, "Y_CapStopCapture", t.stopCapture);
    Take(m, "Y_CapSetMMCallbacks", t.setMmCallbacks);
    return t.createWin != nullptr;
}

// What the dialog keeps: the automation record, the working copy of the
// settings, and whether a capture is running.
struct Session {
    // Borrowed from the caller through the dialog's lParam and not freed here. The texts and the
    // stored settings are both reached through it.
    AnnObject *automation;
    // Edited freely while the dialog is open: OK copies it back to the automation, Cancel drops
    // it. Its address goes to the status callback during a capture, so the session must neither
    // move nor be deleted meanwhile.
    CaptureSettings work;
    // The outcome of the latest Connect, from which EnableControls and RebuildAudioList take their
    // decisions.
    bool connected = false;
    // True while RunCapture waits in startCapture. Messages are still dispatched then, so Start,
    // OK, Cancel and Close each test this flag.
    bool capturing = false;
};

// Null until Init has stored the session, and again once WM_DESTROY has cleared it, so CaptureProc
// tests it before use.
Session *SessionOf(HWND dlg) { return reinterpret_cast<Session *>(GetWindowLongPtrA(dlg, DWLP_USER)); }
HWND Cap(const Session &s) { return s.work.captureWindow; }
const char *Text(const Session &s, int n) { return AutoText(s.automation, n); }

// The icons are loaded from the module found by the address of a function in this code, not from
// the program's executable.
HICON Icon(int id) {
    return LoadIconA(YxModuleFromAddress(reinterpret_cast<const void *>(&BindCapture)), MAKEINTRESOURCEA(id));
}
// RunCapture shows 26162 while a capture runs and goes back to 26163 afterwards.
void ShowStatus(HWND dlg, int icon) {
    SendDlgItemMessageA(dlg, kStatus, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(Icon(icon)));
}

void Enable(HWND dlg, int id, bool on) { EnableWindow(GetDlgItem(dlg, id), on ? TRUE : FALSE); }
bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
// Sixteen characters hold the longest 32-bit value, "-2147483648", with its terminator.
void SetNumber(HWND dlg, int id, int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", v);
    SetDlgItemTextA(dlg, id, buf);
}

// Only an answer of exactly 1 counts as available. Without the query entry nothing is, so the
// drivers' dialogs and overlay stay disabled and the audio list stays empty.
bool Option(const Session &s, int option) {
    return g_cap.isOptionAvailable && g_cap.isOptionAvailable(Cap(s), option) == 1;
}

// The display mode chosen by the radio buttons (none when none is checked).
int ModeOf(HWND dlg) {
    // The answer is a control number, the same form in which displayMode is stored, so it can go
    // straight back to CheckRadioButton.
    if (Checked(dlg, kModePreview)) return kModePreview;
    if (Checked(dlg, kModeOverlay)) return kModeOverlay;
    return kModeNone;
}

// Both calls are made for each mode, so that choosing one switches the other off: kModeOverlay
// gives preview off and overlay on, kModeNone turns both off.
void ApplyDisplayMode(const Session &s, int mode) {
    if (g_cap.setPreview)
        g_cap.setPreview(Cap(s), mode == kModePreview, static_cast<float>(s.work.previewRate), 0);
    if (g_cap.setOverlay) g_cap.setOverlay(Cap(s), mode == kModeOverlay);
}

// The controls as the connection allows (the drivers' own options, the
// check boxes and the display mode decide the rest).
void EnableControls(HWND dlg, Session &s) {
    const bool on = s.connected;
    for (int id : {kDriverLabel, kDriverList, kDriverGroup, kDisplayGroup, kModeNone, kModePreview, kOptionsGroup,
                   kRateLabel, kRate, kLimitOn, kCounterLabel, kCounter, kStatus, kFileGroup, kBrowse, kFile,
                   kSizeLabel, kSize, kAudioGroup, kAudio, kStart})
        Enable(dlg, id, on);
    Enable(dlg, kFormatDlg, on && Option(s, YX_CAP_DLG_FORMAT));
    Enable(dlg, kDisplayDlg, on && Option(s, YX_CAP_DLG_DISPLAY));
    Enable(dlg, kSourceDlg, on && Option(s, YX_CAP_DLG_SOURCE));
    Enable(dlg, kCompressionDlg, on && Option(s, YX_CAP_DLG_COMPRESSION));
    Enable(dlg, kModeOverlay, on && Option(s, YX_CAP_OVERLAY));
    // The dependent fields follow the present state of the radio buttons and check boxes, so those
    // have to be set before this function runs.
    const bool preview = ModeOf(dlg) == kModePreview;
    Enable(dlg, kPreviewRate, on && preview);
    Enable(dlg, kPreviewLabel, on && preview);
    Enable(dlg, kLimit, on && Checked(dlg, kLimitOn));
    Enable(dlg, kSync, on && Checked(dlg, kAudio));
    Enable(dlg, kAudioList, on && Checked(dlg, kAudio));
    Enable(dlg, kEnd, !on);
}

// Keeps the list and audioFormats in step: entry n of the list is audioFormats[n], which is how
// RunCapture gets from the selection to the format bit. The list must therefore stay unsorted.
void RebuildAudioList(HWND dlg, Session &s) {
    CaptureSettings &w = s.work;
    SendDlgItemMessageA(dlg, kAudioList, CB_RESETCONTENT, 0, 0);
    w.audioFormatCount = 0;
    if (s.connected) {
        // Bits 1 to 2048 go with the texts 277 to 288. If the driver offers only 1 and 4 (i = 0
        // and 2), the list shows texts 277 and 279 at positions 0 and 1, and the count is 2.
        for (int i = 0; i < 12; ++i) {
            const uint32_t bit = 1u << i;
            if (!Option(s, static_cast<int>(bit))) continue;
            const char *text = Text(s, 277 + i);
            SendDlgItemMessageA(dlg, kAudioList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            w.audioFormats[w.audioFormatCount++] = CaptureAudioFormat{bit, text};
        }
    }
    // A position in the list means something only for the driver it was chosen with, so another
    // driver starts at the first entry. Reconnecting the same driver keeps the choice.
    if (w.driverIndex != w.audioListDriver) {
        w.audioFormatIndex = 0;
        w.audioListDriver = w.driverIndex;
    }
    // On an empty list this selects nothing; Validate then reads CB_ERR and stores 0.
    SendDlgItemMessageA(dlg, kAudioList, CB_SETCURSEL, static_cast<WPARAM>(w.audioFormatIndex), 0);
}

// The capture window sized to the driver's frames, behind the dialog.
void FitCaptureWindow(const Session &s) {
    // Leaves the window as it is when there is no window, no entry point or no usable format.
    if (!g_cap.getVidFormat || !Cap(s)) return;
    uint32_t size = 0;
    // The first call, without a buffer, asks for the size alone. The block must reach 12 bytes,
    // since the width lies at offset 4 and the height at 8; the upper bound of 1 MB keeps an
    // absurd answer from being allocated.
    if (g_cap.getVidFormat(Cap(s), nullptr, &size) != 1 || size < 12 || size > (1u << 20)) return;
    std::string block(size, '\0');
    if (g_cap.getVidFormat(Cap(s), block.data(), &size) != 1) return;
    int32_t w = 0, h = 0;
    std::memcpy(&w, block.data() + 4, 4);
    std::memcpy(&h, block.data() + 8, 4);
    // A bitmap header marks top-down rows with a negative height; the window needs the magnitude.
    if (h < 0) h = -h;
    // The frame and caption are added so that the client area matches the picture: 320 x 240 with
    // a 4 pixel frame and a 19 pixel caption gives 328 x 267. The position is kept, and the dialog
    // keeps the activation.
    SetWindowPos(Cap(s), HWND_BOTTOM, 0, 0, w + 2 * GetSystemMetrics(SM_CXFRAME),
                 h + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION),
                 SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void Connect(HWND dlg, Session &s) {
    // A missing connect entry counts as a failed connection. The flag is set first because both
    // calls below read it.
    s.connected = g_cap.connect && g_cap.connect(Cap(s), s.work.driverIndex) == 1;
    EnableControls(dlg, s);
    RebuildAudioList(dlg, s);
}

// Travels through enumDrivers as the user pointer, so that AddDriver can fill the list and count
// its entries.
struct DriverList {
    HWND list;
    int count;
};

// Called by the library for each driver; index 3 shows as "( 3) name", and a very long name is cut
// to the buffer. The position in the list, not the printed number, later becomes driverIndex.
int AddDriver(int index, const char *name, void *, void *user) {
    auto *d = static_cast<DriverList *>(user);
    char item[300];
    std::snprintf(item, sizeof item, "(%2d) %s", index, name ? name : "");
    SendMessageA(d->list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    ++d->count;
    return 1;
}

// Needs the capture window to exist already, since the work file, the connection and the display
// mode are all set on it. Shows the settings first, then lists the drivers and connects the chosen
// one.
void SetUp(HWND dlg, Session &s) {
    CaptureSettings &w = s.work;
    w.captureMade = 0;
    ShowStatus(dlg, 26163);
    SetWindowTextA(dlg, Text(s, 251));
    for (const auto &t : kTexts) SetDlgItemTextA(dlg, t.id, Text(s, t.text));
    SetNumber(dlg, kPreviewRate, w.previewRate);
    SetNumber(dlg, kRate, w.captureRate);
    SetNumber(dlg, kLimit, w.timeLimit);
    CheckDlgButton(dlg, kLimitOn, w.timeLimitOn ? BST_CHECKED : BST_UNCHECKED);
    SetNumber(dlg, kCounter, w.framesCaptured);
    SetNumber(dlg, kSize, w.fileSize);
    CheckDlgButton(dlg, kAudio, w.captureAudio ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, kSync, w.syncAudio ? BST_CHECKED : BST_UNCHECKED);
    // Makes sure the stored name is terminated before it is used as a string.
    w.fileName[sizeof w.fileName - 1] = '\0';
    if (g_cap.setWorkFile) g_cap.setWorkFile(Cap(s), w.fileName, -1);
    SetDlgItemTextA(dlg, kFile, w.fileName);
    // The range runs from 26411 to 26413 and so takes in kModePreview (26412): one call checks the
    // chosen button and clears the other two.
    CheckRadioButton(dlg, kModeNone, kModeOverlay, w.displayMode);
    SendDlgItemMessageA(dlg, kAudioList, CB_SETCURSEL, static_cast<WPARAM>(w.audioFormatIndex), 0);

    HWND list = GetDlgItem(dlg, kDriverList);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    DriverList drivers{list, 0};
    if (g_cap.enumDrivers) g_cap.enumDrivers(&AddDriver, &drivers);
    w.driverCount = drivers.count;
    if (drivers.count > 0) {
        // The stored index may come from a time with more drivers: 5 with two drivers present
        // falls back to 0.
        if (w.driverIndex < 0 || w.driverIndex >= drivers.count) w.driverIndex = 0;
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(w.driverIndex), 0);
        Connect(dlg, s);
        if (s.connected) {
            CheckRadioButton(dlg, kModeNone, kModeOverlay, w.displayMode);
            EnableControls(dlg, s);
            ApplyDisplayMode(s, w.displayMode);
        }
    } else {
        // With no driver the list shows a single message in place of a name. driverCount is 0
        // then, so Command does not try to connect when that entry is picked.
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(s, 290)));
        SendMessageA(list, CB_SETCURSEL, 0, 0);
        s.connected = false;
        for (int id : kAllControls) Enable(dlg, id, false);
        // kAllControls holds neither End Capture nor the counter and its label, so they are
        // disabled one by one.
        Enable(dlg, kEnd, false);
        Enable(dlg, kCounter, false);
        Enable(dlg, kCounterLabel, false);
    }
    Enable(dlg, IDCANCEL, true);
    // captureMade was reset above, so OK starts disabled and opens only after a capture that
    // succeeded.
    Enable(dlg, IDOK, w.captureMade != 0);
}

// Rejected input: the beep, the focus, the whole text selected.
bool Refuse(HWND dlg, int id) {
    // The fixed false lets Validate refuse a field and return in one statement.
    MessageBeep(MB_ICONINFORMATION);
    HWND c = GetDlgItem(dlg, id);
    SetFocus(c);
    SendMessageA(c, EM_SETSEL, 0, -1);
    return false;
}

// An unsigned whole number of digits only, within [lo, hi].
bool ReadNumber(HWND dlg, int id, int lo, int hi, int32_t *out) {
    // Text too long for the buffer is cut but still exceeds nine characters, so it is refused as
    // well.
    char buf[32] = "";
    const int n = GetDlgItemTextA(dlg, id, buf, sizeof buf);
    // Nine digits at most (999999999) fit a 32-bit long, so strtol cannot overflow. Empty text is
    // refused here, and *out is untouched on every failure. "007" reads as 7, "+5" is refused, and
    // so is "100" where hi is 99.
    if (n <= 0 || n > 9) return false;
    for (int i = 0; i < n; ++i)
        if (buf[i] < '0' || buf[i] > '9') return false;
    const long v = std::strtol(buf, nullptr, 10);
    if (v < lo || v > hi) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// Copies the controls into the working settings in turn and stops at the first bad number, with
// the focus on it. Fields read before that one keep their new values, so a false answer does not
// mean that nothing changed.
bool Validate(HWND dlg, Session &s) {
    CaptureSettings &w = s.work;
    w.displayMode = ModeOf(dlg);
    if (!ReadNumber(dlg, kPreviewRate, 1, 99, &w.previewRate)) return Refuse(dlg, kPreviewRate);
    // the preview runs at the rate read, in preview mode only
    if (g_cap.setPreview && w.displayMode == kModePreview)
        g_cap.setPreview(Cap(s), TRUE, static_cast<float>(w.previewRate), 0);
    if (!ReadNumber(dlg, kRate, 1, 99, &w.captureRate)) return Refuse(dlg, kRate);
    w.timeLimitOn = Checked(dlg, kLimitOn) ? 1 : 0;
    // The limit must be a valid number even while its check box is off.
    if (!ReadNumber(dlg, kLimit, 1, 999, &w.timeLimit)) return Refuse(dlg, kLimit);
    GetDlgItemTextA(dlg, kFile, w.fileName, sizeof w.fileName);
    if (g_cap.setWorkFile) g_cap.setWorkFile(Cap(s), w.fileName, -1);
    if (!ReadNumber(dlg, kSize, 1, 999999, &w.fileSize)) return Refuse(dlg, kSize);
    w.captureAudio = Checked(dlg, kAudio) ? 1 : 0;
    w.syncAudio = Checked(dlg, kSync) ? 1 : 0;
    const LRESULT sel = SendDlgItemMessageA(dlg, kAudioList, CB_GETCURSEL, 0, 0);
    w.audioFormatIndex = sel == CB_ERR ? 0 : static_cast<int32_t>(sel);
    return true;
}

// Runs inside startCapture, on the settings RunCapture passed as the user pointer.
int OnCaptureStatus(void *, void *user) {
    auto *w = static_cast<CaptureSettings *>(user);
    // The count goes from 32767 back to 1, so it never shows 0 once a frame has been reported.
    w->framesCaptured = w->framesCaptured >= 32767 ? 1 : w->framesCaptured + 1;
    HWND dlg = w->dialog;
    SetNumber(dlg, kCounter, w->framesCaptured);
    // the thread's messages go on, so that End Capture can be pressed
    MSG m;
    // Commands dispatched here re-enter CaptureProc while RunCapture is still waiting further up
    // the stack; that is why the capturing flag and the disabled controls matter.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageA(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    return 1;
}

// 1 when a capture ran and wrote its file, else 0.
int RunCapture(HWND dlg, Session &s) {
    // Invalid input ends here, before any option is set or control disabled.
    if (!Validate(dlg, s)) return 0;
    CaptureSettings &w = s.work;
    // Starts from the library's present options, so that the fields not set below keep their
    // values; without getOptions they are zero.
    YXCAPOPTIONS o{};
    if (g_cap.getOptions) g_cap.getOptions(Cap(s), &o);
    o.fCaptureAudio = w.captureAudio;
    o.fLimitEnabled = w.timeLimitOn;
    o.wTimeLimit = w.timeLimit;
    o.fFramesPerSec = static_cast<float>(w.captureRate);
    o.fSyncAudio = w.syncAudio;
    // Mouse clicks must not end the capture, because End Capture itself is pressed with the mouse.
    o.fAbortLeftMouse = o.fAbortRightMouse = 0;
    if (g_cap.setWorkFile) g_cap.setWorkFile(Cap(s), nullptr, w.fileSize);
    // The range test also covers an empty audio list: index 0 with a count of 0 leaves the format
    // alone.
    if (w.audioFormatIndex >= 0 && w.audioFormatIndex < w.audioFormatCount && g_cap.getAudFromId) {
        YXWAVEFORMATEX format{};
        // The lookup goes by the format's bit, not by its position: with bits 1 and 4 listed,
        // selection 1 asks for 4.
        if (g_cap.getAudFromId(&format, w.audioFormats[w.audioFormatIndex].bit) == 1 && g_cap.setAudFormat)
            g_cap.setAudFormat(Cap(s), &format, 18);
    }
    if (g_cap.setOptions) g_cap.setOptions(Cap(s), &o);

    // The dialog goes on answering during the capture, so everything that could change the driver
    // or the settings is disabled first.
    for (int id : kAllControls) Enable(dlg, id, false);
    Enable(dlg, kEnd, true);
    Enable(dlg, kCounter, true);
    Enable(dlg, kCounterLabel, true);
    Enable(dlg, IDOK, false);
    Enable(dlg, IDCANCEL, false);
    s.capturing = true; // closing is refused meanwhile (the system menu's Close)
    ShowStatus(dlg, 26162);
    // The callback is installed for the length of startCapture only and removed right after, so
    // the library keeps no pointer into a session that ends with the dialog.
    if (g_cap.setStatusCb) g_cap.setStatusCb(Cap(s), &OnCaptureStatus, &w);
    w.framesCaptured = 0;
    SetNumber(dlg, kCounter, 0);
    // Blocks until the capture is over. A missing entry yields a status too, so the restoring
    // steps below run either way.
    const int st = g_cap.startCapture ? g_cap.startCapture(Cap(s)) : YX_ERR_NOT_AVAILABLE;
    if (g_cap.setStatusCb) g_cap.setStatusCb(Cap(s), nullptr, nullptr);

    // Puts back the mode that Validate read before the start.
    CheckRadioButton(dlg, kModeNone, kModeOverlay, w.displayMode);
    ApplyDisplayMode(s, w.displayMode);
    ShowStatus(dlg, 26163);
    s.capturing = false;
    EnableControls(dlg, s);
    // a capture the library answered with a failure made no file to keep
    const int made = st >= 0 ? 1 : 0;
    // captureMade still holds the previous result here, as Command stores the new one after the
    // return. A failure right after a good capture therefore leaves OK enabled.
    Enable(dlg, IDOK, made || w.captureMade);
    Enable(dlg, IDCANCEL, true);
    return made;
}

void Browse(HWND dlg, Session &s) {
    // The filter is a run of text and pattern pairs, each string ended by a null, with one more
    // null after the last. Appending a literal drops its terminator, hence the explicit ones; the
    // final extra null is the one c_str() supplies.
    std::string filter = Text(s, 249);
    filter.push_back('\0');
    filter += "*.avi";
    filter.push_back('\0');
    filter += "All Files (*.*)";
    filter.push_back('\0');
    filter += "*.*";
    filter.push_back('\0');
    // Starts with the name now shown, so the save dialog opens on it.
    char file[260] = "";
    GetDlgItemTextA(dlg, kFile, file, sizeof file);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dlg;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = Text(s, 248);
    ofn.Flags = OFN_NOREADONLYRETURN | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (s.work.promptOverwrite) ofn.Flags |= OFN_OVERWRITEPROMPT;
    // Only the control changes here, and not at all on Cancel; Validate later takes the name into
    // the settings and hands it to the library.
    if (GetSaveFileNameA(&ofn)) SetDlgItemTextA(dlg, kFile, file);
}

// The common end for OK, Cancel and Close. The library is stopped, loses its callbacks and is
// disconnected while the capture window still exists. EndDialog does not destroy the dialog until
// the procedure has returned, so the session stays valid for the caller.
void Finish(HWND dlg, Session &s, INT_PTR result) {
    if (g_cap.stopCapture) g_cap.stopCapture(Cap(s));
    if (g_cap.setMmCallbacks) g_cap.setMmCallbacks(Cap(s), nullptr, nullptr, nullptr, nullptr);
    if (g_cap.disconnect) g_cap.disconnect(Cap(s));
    EndDialog(dlg, result);
}

BOOL Init(HWND dlg, AnnObject *a) {
    CaptureSettings *stored = a ? CaptureSettingsOf(a) : nullptr;
    // Ends with 3 when there are no settings to work on. No session is stored yet, so WM_DESTROY
    // finds nothing to release.
    if (!stored || !a->kindData.automation) {
        EndDialog(dlg, 3);
        return TRUE;
    }
    // Owned by the dialog window from the next line on and deleted in WM_DESTROY.
    auto *s = new Session{a, *stored};
    SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
    s->work.dialog = dlg;
    RECT r{};
    GetWindowRect(dlg, &r);
    // Made before SetUp, which works on it. It starts at 1 x 1 beside the dialog's right edge and
    // gets its real size from FitCaptureWindow.
    s->work.captureWindow = g_cap.createWin(Text(*s, 250), 0, r.right, r.top, 1, 1, dlg);
    SetUp(dlg, *s);
    SetChildrenFont(dlg, AutoData(a).dialogFont);
    if (s->connected) FitCaptureWindow(*s);
    return TRUE;
}

void Command(HWND dlg, Session &s, int id, int code) {
    CaptureSettings &w = s.work;
    switch (id) {
    case kDriverList:
        // CBN_SELENDOK comes when a choice is accepted, so moving through the open list does not
        // connect each driver on the way.
        if (code == CBN_SELENDOK && w.driverCount > 0) {
            const LRESULT sel = SendDlgItemMessageA(dlg, kDriverList, CB_GETCURSEL, 0, 0);
            if (sel == CB_ERR) break;
            w.driverIndex = static_cast<int32_t>(sel);
            Connect(dlg, s);
        }
        break;
    case kFormatDlg:
        if (g_cap.displayDlg) g_cap.displayDlg(Cap(s), YX_CAP_DLG_FORMAT);
        // The format dialog can change the frame size, so the window is fitted again.
        FitCaptureWindow(s);
        break;
    case kDisplayDlg:
        if (g_cap.displayDlg) g_cap.displayDlg(Cap(s), YX_CAP_DLG_DISPLAY);
        break;
    case kSourceDlg:
        if (g_cap.displayDlg) g_cap.displayDlg(Cap(s), YX_CAP_DLG_SOURCE);
        break;
    case kCompressionDlg:
        if (g_cap.displayDlg) g_cap.displayDlg(Cap(s), YX_CAP_DLG_COMPRESSION);
        break;
    case kModeNone:
    case kModePreview:
    case kModeOverlay: {
        if (code != BN_CLICKED) break;
        // The buttons are automatic, so by the time of the click message they already show the new
        // choice.
        const int mode = ModeOf(dlg);
        Enable(dlg, kPreviewRate, mode == kModePreview);
        Enable(dlg, kPreviewLabel, mode == kModePreview);
        ApplyDisplayMode(s, mode);
        break;
    }
    case kPreviewRate: {
        int32_t rate = 0;
        // Follows the typing: text that is empty or out of range is passed over without a beep, as
        // the user may not have finished. The rate is only applied to the preview here; Validate
        // is what stores it.
        if (ModeOf(dlg) == kModePreview && ReadNumber(dlg, kPreviewRate, 1, 99, &rate) && g_cap.setPreview)
            g_cap.setPreview(Cap(s), TRUE, static_cast<float>(rate), 0);
        break;
    }
    case kLimitOn: Enable(dlg, kLimit, Checked(dlg, kLimitOn)); break;
    case kAudio:
        Enable(dlg, kSync, Checked(dlg, kAudio));
        Enable(dlg, kAudioList, Checked(dlg, kAudio));
        break;
    case kBrowse: Browse(dlg, s); break;
    case kStart:
        // Returns only when the capture has ended.
        if (!s.capturing) w.captureMade = RunCapture(dlg, s);
        break;
    case kEnd:
        // During a capture this arrives through the message loop in OnCaptureStatus. It only asks
        // for the stop; RunCapture tidies up once startCapture returns.
        if (g_cap.stopCapture) g_cap.stopCapture(Cap(s));
        break;
    case IDOK:
        // The controls may have changed since the capture, so they are read again; a refused field
        // keeps the dialog open.
        if (s.capturing || !Validate(dlg, s)) break;
        if (CaptureSettings *stored = CaptureSettingsOf(s.automation)) {
            *stored = w;
            // the windows end with the dialog
            stored->dialog = nullptr;
            stored->captureWindow = nullptr;
        }
        Finish(dlg, s, IDOK);
        break;
    case IDCANCEL:
        // The working copy is dropped, so the automation keeps the settings it had.
        if (!s.capturing) Finish(dlg, s, IDCANCEL);
        break;
    default: break;
    }
}

INT_PTR CALLBACK CaptureProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    Session *s = SessionOf(dlg);
    switch (msg) {
    // lParam is the automation that AnnRunCapture passed to DialogBoxParamA.
    case WM_INITDIALOG: return Init(dlg, reinterpret_cast<AnnObject *>(lParam));
    case WM_COMMAND:
        if (s) Command(dlg, *s, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_CLOSE:
        // During a capture the message is swallowed, so the dialog stays until startCapture has
        // returned.
        if (s && !s->capturing) Finish(dlg, *s, IDCANCEL);
        return TRUE;
    case WM_DESTROY:
        if (s) {
            // IsWindow covers a capture window that has already been destroyed.
            if (s->work.captureWindow && IsWindow(s->work.captureWindow)) DestroyWindow(s->work.captureWindow);
            // Cleared before the delete, so that messages arriving after this one find null and
            // not a freed session.
            SetWindowLongPtrA(dlg, DWLP_USER, 0);
            delete s;
        }
        return FALSE;
    default: return FALSE;
    }
}

} // namespace

// Null for anything but an automation with its data, or when memory runs out. The first call
// creates the settings with their defaults; later calls return the same block, so changes made
// through the pointer last.
CaptureSettings *CaptureSettingsOf(AnnObject *a) {
    if (!a || a->kind != ANN_OBJECT_AUTOMATION || !a->kindData.automation) return nullptr;
    AutomationData &ad = AutoData(a);
    if (!ad.captureSettings) {
        // Zeroed memory supplies the remaining defaults: driver 0, an empty file name, no time
        // limit and no windows. A block from calloc has to be released with free.
        auto *s = static_cast<CaptureSettings *>(std::calloc(1, sizeof(CaptureSettings)));
        if (!s) return nullptr;
        s->displayMode = kModePreview;
        s->previewRate = 8;
        s->captureRate = 10;
        s->timeLimit = 7;
        s->fileSize = 128;
        s->promptOverwrite = 1;
        s->captureAudio = 1;
        s->syncAudio = 1;
        // Matches no driver index, so the first RebuildAudioList starts at the first format.
        s->audioListDriver = -99;
        ad.captureSettings = s;
    }
    return static_cast<CaptureSettings *>(ad.captureSettings);
}

void DefaultCaptureName(AnnObject *a, char *out, size_t size) {
    // With no room even for a terminator, out is left untouched.
    if (!size) return;
    const char *text = AutoText(a, ANN_AUTOTEXT_CAPTURE_DEFAULTNAME);
    // Setting bit 0x20 folds the case, so "C:\" and "c:\" both match. The tests stop at the first
    // mismatch, so a text shorter than three characters is not read past its end.
    const bool drive = ((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z') && text[1] == ':' && text[2] == '\\';
    if (!drive) {
        std::snprintf(out, size, "%s", text);
        return;
    }
    // "c:\capture.avi" names no place here: the same file in the temporary folder
    char dir[260] = "";
    const DWORD n = GetTempPathA(sizeof dir, dir);
    // GetTempPathA answers 0 on failure and the needed length when the buffer is too small; both
    // lead to the fixed folder. Either folder ends in a separator, so the name can follow
    // directly.
    if (!n || n >= sizeof dir) std::snprintf(dir, sizeof dir, "/tmp/");
    // The test above found a backslash at position 2, so strrchr cannot return null:
    // "c:\video\a.avi" gives "a.avi".
    const char *base = std::strrchr(text, '\\') + 1;
    std::snprintf(out, size, "%s%s", dir, base);
}

// Registers the template under 26142, the number AnnRunCapture opens, so this has to run before
// the dialog is first shown.
void AnnRegisterCaptureDialog(HINSTANCE module) {
    YxRegisterDialogTemplate(module, MAKEINTRESOURCEA(26142), &kCaptureTemplate);
}

// Runs the dialog modally and returns IDOK or IDCANCEL, 3 when the automation has no settings, or
// -1 when the capture library cannot be bound. Binding comes first because Init calls createWin
// without a test.
INT_PTR AnnRunCapture(HWND owner, AnnObject *automation) {
    if (!BindCapture()) return -1;
    HINSTANCE module = YxModuleFromAddress(reinterpret_cast<const void *>(&BindCapture));
    return DialogBoxParamA(module, MAKEINTRESOURCEA(26142), owner, CaptureProc, reinterpret_cast<LPARAM>(automation));
}

} // namespace yx::ann
