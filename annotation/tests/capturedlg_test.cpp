// The capture dialog opened by a video object's "Capture..." item, over the
// capture stand-in with fake drivers: the settings' ranges refuse what they
// must, a capture writes a work file that ffprobe reads with the dialog's
// rate and the driver's frame size, End Capture stops it, OK stores the
// file name as the video's text, and without drivers only Cancel is left.
#include "ann_autowin.h"
#include "ann_dlgkit.h"

#include <yx/yxcapture.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace capturedlg_test {

using namespace anntest;

namespace {

// The stand-in the engine binds: the same file, so the same drivers.
struct CaptureHooks {
    void *lib = nullptr;
    decltype(&YxCapTestSetDrivers) setDrivers = nullptr;
    decltype(&YxCapTestGetState) getState = nullptr;
    decltype(&YxCapTestLastWindow) lastWindow = nullptr;
    CaptureHooks() {
        Dl_info info{};
        EXPECT_NE(dladdr(reinterpret_cast<void *>(&Y_AnnCreate), &info), 0);
        std::string path = info.dli_fname;
        path = path.substr(0, path.rfind('/') + 1) + "yxcapture.so";
        lib = dlopen(path.c_str(), RTLD_NOW);
        EXPECT_NE(lib, nullptr) << path;
        if (lib) {
            setDrivers = reinterpret_cast<decltype(setDrivers)>(dlsym(lib, "YxCapTestSetDrivers"));
            getState = reinterpret_cast<decltype(getState)>(dlsym(lib, "YxCapTestGetState"));
            lastWindow = reinterpret_cast<decltype(lastWindow)>(dlsym(lib, "YxCapTestLastWindow"));
        }
        EXPECT_TRUE(setDrivers && getState && lastWindow);
    }
    // What the dialog's capture window was last told.
    YxCapTestState State() const {
        YxCapTestState st{};
        st.nConnected = -2;
        if (getState && lastWindow) getState(lastWindow(), &st);
        return st;
    }
    // Preview and overlay as "preview 8", "overlay", "off".
    std::string Display() const {
        const YxCapTestState st = State();
        if (st.bPreview) return "preview " + std::to_string(static_cast<int>(st.fPreviewRate));
        return st.bOverlay ? "overlay" : "off";
    }
    ~CaptureHooks() {
        if (setDrivers) setDrivers(nullptr, 0);
        if (lib) dlclose(lib);
    }
};

// The save-file dialog: what it was asked, and the path it answers.
struct SaveAnswer {
    std::vector<std::string> paths; // answered in turn
    std::string title, filter;
    DWORD flags = 0;
    SaveAnswer() { YxTestSetCommonDialogHook(&Hook, this); }
    ~SaveAnswer() { YxTestSetCommonDialogHook(nullptr, nullptr); }
    static BOOL Hook(int kind, void *p, char *out, int size, void *ctx) {
        auto *s = static_cast<SaveAnswer *>(ctx);
        if (kind != YX_COMMDLG_SAVE) return FALSE;
        auto *ofn = static_cast<OPENFILENAMEA *>(p);
        s->title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
        s->flags = ofn->Flags;
        if (s->paths.empty()) return FALSE;
        s->filter.clear();
        for (const char *f = ofn->lpstrFilter; f && *f; f += std::strlen(f) + 1) s->filter += std::string(f) + "|";
        std::snprintf(out, size, "%s", s->paths.front().c_str());
        s->paths.erase(s->paths.begin());
        return TRUE;
    }
};

struct TempDir {
    std::string path;
    std::string oldTmp;
    bool hadTmp = false;
    TempDir() {
        char t[] = "/tmp/yxcaptureXXXXXX";
        EXPECT_NE(mkdtemp(t), nullptr);
        path = t;
        if (const char *o = std::getenv("TMPDIR")) hadTmp = true, oldTmp = o;
        setenv("TMPDIR", path.c_str(), 1); // where the default capture file goes
    }
    ~TempDir() {
        if (hadTmp)
            setenv("TMPDIR", oldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        EXPECT_EQ(std::system(("rm -rf " + path).c_str()), 0);
    }
};

std::string Shell(const std::string &cmd) {
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        std::array<char, 256> buf{};
        while (fgets(buf.data(), static_cast<int>(buf.size()), p)) out += buf.data();
        pclose(p);
    }
    return out;
}

std::string VideoText(ANNHANDLE h) {
    char buf[300] = "";
    uint32_t n = 0;
    if (Y_AnnGetTextLen(h, &n) == 1 && n < sizeof buf) Y_AnnGetText(h, buf);
    return buf;
}

// A point of the window where the video object answers clicks (its icon).
POINT OnIcon(ANNHANDLE root, ANNHANDLE video) {
    for (int y = 100; y < 150; y += 2)
        for (int x = 100; x < 160; x += 2) {
            POINT pt{x, y};
            uint32_t hit = ANN_HIT_NONE;
            ANNHANDLE h = nullptr;
            if (Y_AnnHitTest(root, &pt, &hit, &h) == 1 && h == video) return POINT{x, y};
        }
    ADD_FAILURE() << "no point hits the video";
    return POINT{130, 120};
}

TEST(AnnCapture, CapturesIntoTheVideosFile) {
    CaptureHooks hooks;
    ASSERT_TRUE(hooks.setDrivers && hooks.getState && hooks.lastWindow);
    const YxCapTestDriver drivers[2] = {
        {"Fake A", (1u << 3) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 9), 0x1 | 0x4 | 0x800, 64, 48, 0, 0},
        {"Fake B", 1u << 7, 0x2, 32, 24, 0, 0},
    };
    hooks.setDrivers(drivers, 2);
    TempDir dir;
    Automated s;
    ANNHANDLE video = Placed(s.root, ANN_OBJECT_VIDEO, 100, 100, 160, 150);
    const POINT at = OnIcon(s.root, video);

    // first run: the ranges, then a capture of 1 s at 5 frames a second
    struct Bad {
        int id;
        const char *text, *good;
    };
    const Bad bad[] = {{26415, "0", "12"},     {26415, "100", "12"},     {26425, "0", "5"},
                       {26425, "100", "5"},    {26425, "5x", "5"},      {26423, "1000", "1"},
                       {26423, "\b", "1"},       {26427, "1000000", "2048"}};
    std::vector<std::string> seen, refused, display;
    YxCapTestState atStart{}, afterCapture{};
    bool okBefore = true, okAfter = false, endBefore = true, formatOnB = true, overlayOnB = true;
    int audioSelOnB = -1;
    std::string audioOnB;
    {
        Script o([&](HWND dlg) {
            char caption[64] = "";
            GetWindowTextA(dlg, caption, sizeof caption);
            seen = {caption, ComboItem(dlg, 26401, 0), ComboItem(dlg, 26401, 1), Text(dlg, 26442),
                    Text(dlg, 26415), Text(dlg, 26425), Text(dlg, 26423), Text(dlg, 26427)};
            okBefore = Enabled(dlg, IDOK);
            endBefore = Enabled(dlg, 26421);
            atStart = hooks.State();
            // display modes: the preview rate follows the preview button
            display.push_back(hooks.Display());
            YxTestDlgClick(dlg, 26413);
            display.push_back(hooks.Display() + (Enabled(dlg, 26415) ? " rate on" : " rate off"));
            YxTestDlgClick(dlg, 26411);
            display.push_back(hooks.Display());
            YxTestDlgClick(dlg, 26412);
            YxTestDlgType(dlg, 26415, "12");
            display.push_back(hooks.Display() + (Enabled(dlg, 26415) ? " rate on" : " rate off"));
            // the driver's own dialogs
            YxTestDlgClick(dlg, 26402);
            YxTestDlgClick(dlg, 26405);
            YxTestUserLogClear();
            YxTestDlgClick(dlg, 26422); // the time limit on: its edit takes input
            for (const Bad &b : bad) {
                const int before = Beeps();
                YxTestDlgType(dlg, b.id, b.text);
                YxTestDlgClick(dlg, 26420);
                DWORD from = 9, to = 0;
                SendDlgItemMessageA(dlg, b.id, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                                    reinterpret_cast<LPARAM>(&to));
                const bool focused = GetFocus() == GetDlgItem(dlg, b.id) && from == 0 &&
                                     to == static_cast<DWORD>(Text(dlg, b.id).size());
                if (Beeps() != before + 1 || !focused || Enabled(dlg, IDOK))
                    refused.push_back(std::to_string(b.id) + "=" + b.text + " (" + std::to_string(Beeps() - before) +
                                      (focused ? " focused)" : " not focused and selected)"));
                YxTestDlgType(dlg, b.id, b.good);
            }
            YxTestDlgChoose(dlg, 26441, 2, FALSE);
            YxTestDlgClick(dlg, 26420);
            seen.push_back(Text(dlg, 26432));
            okAfter = Enabled(dlg, IDOK);
            afterCapture = hooks.State();
            // another driver: its own options and audio formats
            YxTestDlgChoose(dlg, 26401, 1, FALSE);
            formatOnB = Enabled(dlg, 26402);
            overlayOnB = Enabled(dlg, 26413);
            audioSelOnB = static_cast<int>(SendDlgItemMessageA(dlg, 26441, CB_GETCURSEL, 0, 0));
            audioOnB = ComboItem(dlg, 26441, 0);
            YxTestDlgChoose(dlg, 26401, 0, FALSE);
            YxTestDlgClick(dlg, IDOK);
        });
        s.win.events.clear();
        const std::string menu = s.RightClick(at.x, at.y, "Capture...");
        EXPECT_NE(menu.find("Capture..."), std::string::npos) << menu;
    }
    ASSERT_EQ(seen.size(), 9u);
    EXPECT_EQ(seen[0], "Capture Dialog");
    EXPECT_EQ(seen[1], "( 0) Fake A");
    EXPECT_EQ(seen[2], "( 1) Fake B");
    EXPECT_EQ(seen[3], dir.path + "/capture.avi") << "the default name, in the temporary folder";
    EXPECT_EQ((std::vector<std::string>{seen[4], seen[5], seen[6], seen[7]}),
              (std::vector<std::string>{"8", "10", "7", "128"}));
    EXPECT_EQ(atStart.nConnected, 0);
    EXPECT_EQ(std::string(atStart.szWorkFile), dir.path + "/capture.avi");
    EXPECT_EQ(display, (std::vector<std::string>{"preview 8", "overlay rate off", "off", "preview 12 rate on"}));
    EXPECT_EQ(afterCapture.nDialogs[6], 1) << "Video Format";
    EXPECT_EQ(afterCapture.nDialogs[3], 1) << "Video Compression";
    EXPECT_EQ(afterCapture.nFileSize, 2048);
    // the third format offered (0x800): 44.1 kHz, stereo, 16 bits
    EXPECT_EQ(afterCapture.audio.nSamplesPerSec, 44100u);
    EXPECT_EQ(afterCapture.audio.nChannels, 2);
    EXPECT_EQ(afterCapture.audio.wBitsPerSample, 16);
    EXPECT_TRUE(afterCapture.bPreview) << "the display mode comes back after the capture";
    EXPECT_FALSE(okBefore) << "OK waits for a capture";
    EXPECT_FALSE(endBefore);
    std::string refusedList;
    for (const std::string &r : refused) refusedList += r + " ";
    EXPECT_TRUE(refused.empty()) << "not refused as they should be: " << refusedList;
    EXPECT_EQ(seen[8], "5") << "frames counted";
    EXPECT_TRUE(okAfter);
    EXPECT_FALSE(formatOnB);
    EXPECT_FALSE(overlayOnB);
    EXPECT_EQ(audioSelOnB, 0) << "another driver starts at its first format";
    EXPECT_EQ(audioOnB, "11.025 kHz, Stereo,  8-bit");
    EXPECT_EQ(VideoText(video), dir.path + "/capture.avi");
    EXPECT_EQ(s.win.Objects(ANN_EVENT_AUTOITEMCHANGED), (std::vector<ANNHANDLE>{video}));
    EXPECT_EQ(s.win.Objects(ANN_EVENT_AUTOCHANGED).size(), 1u);

    // second run: the stored settings come back; a capture that cannot
    // write its file leaves OK off; a file from Browse, a capture stopped
    // by End Capture after its first frame, then Cancel
    SaveAnswer save;
    const std::string stopped = dir.path + "/stopped.avi";
    // a folder where the file should be: the library cannot write it
    ASSERT_EQ(mkdir((dir.path + "/busy.avi").c_str(), 0700), 0);
    save.paths = {dir.path + "/busy.avi", stopped};
    bool okAfterFailure = true;
    std::vector<std::string> again;
    {
        Script o([&](HWND dlg) {
            again = {Text(dlg, 26425), Text(dlg, 26423), IsDlgButtonChecked(dlg, 26422) ? "on" : "off",
                     Enabled(dlg, IDOK) ? "ok" : "no ok"};
            YxTestDlgChoose(dlg, 26401, 1, FALSE);
            YxTestDlgClick(dlg, 26433);
            YxTestDlgClick(dlg, 26420);
            okAfterFailure = Enabled(dlg, IDOK);
            YxTestDlgClick(dlg, 26433);
            again.push_back(Text(dlg, 26442));
            // the click on End Capture waits in the queue until the capture
            // dispatches the thread's messages
            PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(26421, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dlg, 26421)));
            YxTestDlgClick(dlg, 26420);
            again.push_back(Text(dlg, 26432));
            YxTestDlgClick(dlg, IDCANCEL);
        });
        s.win.events.clear();
        s.RightClick(at.x, at.y, "Capture...");
    }
    ASSERT_EQ(again.size(), 6u);
    EXPECT_EQ(again[0], "5");
    EXPECT_EQ(again[1], "1");
    EXPECT_EQ(again[2], "on");
    EXPECT_EQ(again[3], "no ok");
    EXPECT_FALSE(okAfterFailure) << "a failed capture makes no file to keep";
    EXPECT_EQ(again[4], stopped);
    EXPECT_EQ(again[5], "1") << "stopped after one frame";
    EXPECT_EQ(save.title, "Choose a File Name");
    EXPECT_EQ(save.filter, "AVI Files (*.AVI)|*.avi|All Files (*.*)|*.*|");
    EXPECT_EQ(save.flags, DWORD(OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | 0x8000));
    EXPECT_EQ(VideoText(video), dir.path + "/capture.avi") << "Cancel keeps the text";
    EXPECT_TRUE(s.win.Objects(ANN_EVENT_AUTOCHANGED).empty());

    // both work files as ffprobe reads them: size, rate, frames
    const std::string probe =
        Shell("cd " + dir.path +
            " && for f in capture.avi stopped.avi; do ffprobe -v error -select_streams v:0 -count_frames "
            "-show_entries stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 $f; done");
    EXPECT_EQ(probe, "64,48,5/1,5\n32,24,5/1,1\n");
}

TEST(AnnCapture, WithoutDriversOnlyCancel) {
    CaptureHooks hooks;
    ASSERT_NE(hooks.setDrivers, nullptr);
    hooks.setDrivers(nullptr, 0);
    Automated s;
    ANNHANDLE video = Placed(s.root, ANN_OBJECT_VIDEO, 100, 100, 160, 150);
    const POINT at = OnIcon(s.root, video);
    ASSERT_EQ(Y_AnnSetText(video, "kept.avi", 0), 1);
    std::string first;
    std::vector<int> enabled;
    {
        Script o([&](HWND dlg) {
            first = ComboItem(dlg, 26401, 0);
            for (int id : {26401, 26402, 26410, 26412, 26420, 26421, 26425, 26433, 26435, IDOK, IDCANCEL})
                if (Enabled(dlg, id)) enabled.push_back(id);
            YxTestDlgClick(dlg, IDCANCEL);
        });
        s.win.events.clear();
        s.RightClick(at.x, at.y, "Capture...");
    }
    EXPECT_EQ(first, "No Capture Drivers Available");
    EXPECT_EQ(enabled, (std::vector<int>{IDCANCEL}));
    EXPECT_EQ(VideoText(video), "kept.avi");
    EXPECT_TRUE(s.win.Objects(ANN_EVENT_AUTOCHANGED).empty());
}

} // namespace

} // namespace capturedlg_test
