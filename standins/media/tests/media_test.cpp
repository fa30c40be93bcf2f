// The media and capture stand-ins: AVI files made by ffmpeg (testsrc as
// rawvideo and motion JPEG) open with ffprobe's size and length, a stepped
// frame shows what ffmpeg decodes, playing follows the virtual clock with
// its events; a capture writes an AVI that ffprobe reads with the rate and
// size asked for.
#include <yx/yxcapture.h>
#include <yx/yxkernel.h>
#include <yx/yxmedia.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The shell script, the expected sizes and the pixel buffers are built from these numbers.
// Positions count from 0, so kStep has to stay below kFrames: 7 is the eighth of 12 frames. The
// clip of frames 3 to 9 in PlaysOnTheVirtualClock is written as literals and needs at least 9
// frames.
constexpr int kW = 64, kH = 48, kFrames = 12, kStep = 7;

// Returns what the command prints on its standard output. An exit status other than 0 records a
// failure in the running test, yet the text read so far is still returned, and a pipe that cannot
// be made gives an empty string.
std::string Shell(const std::string &cmd) {
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << cmd;
    return out;
}

// A file that cannot be opened reads as an empty vector, so callers compare the size before they
// look at the bytes.
std::vector<uint8_t> ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Copied with memcpy because a field inside a byte array need not be aligned for a 32-bit read.
uint32_t U32(const uint8_t *h, size_t at) {
    uint32_t v;
    std::memcpy(&v, h + at, 4);
    return v;
}

// What OnEvent saw: the codes in order of arrival and the handle of the latest event. The test
// passes its address as the user pointer, so it has to outlive the callback's registration.
struct Events {
    std::vector<int> codes;
    void *media = nullptr;
};
void OnEvent(void *media, int code, void *user) {
    auto *e = static_cast<Events *>(user);
    e->codes.push_back(code);
    e->media = media;
}

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class Media : public testing::Test {
protected:
    static std::string dir_;
    static std::string probe_; // "name width height frames" lines from ffprobe

    // ffmpeg makes the files and decodes frame kStep of each; ffprobe reads them.
    static void SetUpTestSuite() {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/yxmediaXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        const std::string src = "-f lavfi -i testsrc=size=" + std::to_string(kW) + "x" + std::to_string(kH) +
                                ":rate=10 -frames:v " + std::to_string(kFrames);
        // With set -e the first ffmpeg that fails ends the script with its status, and Shell turns
        // that into a failure.
        std::string sh = "set -e; cd " + dir_ + "; ";
        sh += "ffmpeg -v error " + src + " -c:v rawvideo -pix_fmt bgr24 raw.avi; ";
        sh += "ffmpeg -v error " + src + " -c:v mjpeg -pix_fmt yuvj444p -q:v 2 mjpeg.avi; ";
        for (const char *f : {"raw", "mjpeg"}) {
            // The filter's n counts frames from 0, the same way as the player's positions. The C++
            // string yields a backslash before the comma, which keeps ffmpeg from reading that
            // comma as the end of the filter.
            sh += std::string("ffmpeg -v error -i ") + f + ".avi -vf 'select=eq(n\\," + std::to_string(kStep) +
                  ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 " + f + ".rgb; ";
            // The echo puts the file's name before ffprobe's numbers and tr turns its commas into
            // spaces, giving a line such as "raw 64 48 12" that the test can read with stream
            // operators.
            sh += std::string("echo ") + f + " $(ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                  "stream=width,height,nb_read_frames -of csv=p=0 " + f + ".avi | tr , ' '); ";
        }
        // This file exists but holds plain text, so opening it succeeds and only recognising the
        // format can fail.
        sh += "printf 'not a video' > bad.avi\n";
        std::ofstream(dir_ + "/make.sh") << sh;
        // Error output is joined to the probe text, so a failed assertion that prints probe_ also
        // shows what ffmpeg complained about.
        probe_ = Shell("sh " + dir_ + "/make.sh 2>&1");
    }
    static void TearDownTestSuite() { Shell("rm -rf " + dir_); }

    void SetUp() override {
        YxTestSetScreen(24, 640, 480, nullptr, 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x70000));
        wc.lpszClassName = "YxMediaHost";
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "YxMediaHost", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr,
                                wc.hInstance, nullptr);
        ASSERT_NE(host_, nullptr);
    }
    void TearDown() override {
        // The window goes first, since Windows refuses to unregister a class that still has
        // windows. The instance value has to equal the one used in SetUp for the class to be
        // found.
        DestroyWindow(host_);
        UnregisterClassA("YxMediaHost", reinterpret_cast<HINSTANCE>(uintptr_t(0x70000)));
        // The event callback is set without a handle and so is shared by all tests, while the
        // Events it points to lives on one test's stack. Clearing it here keeps a later test from
        // reaching that dead object.
        Y_MMSetEventCallback(nullptr, nullptr);
    }

    static std::string File(const char *name) { return dir_ + "/" + name; }
    HWND host_ = nullptr;
};
std::string Media::dir_, Media::probe_;

// Size and length as ffprobe counts them; frame kStep stepped to shows
// ffmpeg's decode of it: exact from rawvideo, within 2 from motion JPEG.
TEST_F(Media, OpensAndStepsLikeFfmpeg) {
    struct Case {
        const char *name;
        int tolerance;
    };
    for (const Case &c : {Case{"raw", 0}, Case{"mjpeg", 2}}) {
        std::istringstream probe(probe_);
        std::string word;
        // The zeros stay when the name is not found in the probe text, so a failed preparation
        // shows up in the first assertion below.
        int w = 0, h = 0, n = 0;
        while (probe >> word)
            if (word == c.name && (probe >> w >> h >> n)) break;
        ASSERT_EQ(w, kW) << probe_;
        ASSERT_EQ(h, kH);
        ASSERT_EQ(n, kFrames);

        uint8_t handle[YX_MEDIA_HANDLE_SIZE];
        ASSERT_EQ(Y_MMInit(handle), 1);
        ASSERT_EQ(Y_MMLoad(File((std::string(c.name) + ".avi").c_str()).c_str(), handle, 0), 1) << c.name;
        // The handle's bytes 20, 24 and 32 carry width, height and frame count for callers to read
        // directly, so their offsets are part of what is tested.
        EXPECT_EQ(U32(handle, 20), uint32_t(w));
        EXPECT_EQ(U32(handle, 24), uint32_t(h));
        EXPECT_EQ(U32(handle, 32), uint32_t(n));
        ASSERT_EQ(Y_MMSetPlayExt(handle, host_, 0, 0, kW, kH, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS), 1);
        // Each round reads the position and asks for the next one, starting from 0 after the load,
        // so seven rounds end on frame 7.
        for (int k = 0; k < kStep; ++k) {
            int pos = -1;
            Y_MMGetCurrentPos(handle, &pos);
            ASSERT_EQ(Y_MMSetCurrentPos(handle, pos + 1), 1);
        }
        int pos = -1;
        EXPECT_EQ(Y_MMGetCurrentPos(handle, &pos), 1);
        EXPECT_EQ(pos, kStep);
        YxTestPump();
        std::vector<uint8_t> shown(kW * kH * 3);
        ASSERT_TRUE(YxTestReadWindowTree(host_, 0, 0, kW, kH, shown.data()));
        // The reference is 64 * 48 * 3 = 9216 bytes of RGB without a header, the same layout as
        // the window read above.
        const std::vector<uint8_t> want = ReadFile(File((std::string(c.name) + ".rgb").c_str()));
        ASSERT_EQ(want.size(), shown.size());
        int worst = 0;
        // Keeps the largest difference of a single colour byte over the whole picture, so one
        // wrong pixel is enough to exceed the tolerance.
        for (size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(int(want[i]) - int(shown[i])));
        EXPECT_LE(worst, c.tolerance) << c.name;
        int ms = -1;
        // Frame 5 at 10 frames a second begins at 5 * 100 = 500 ms.
        EXPECT_EQ(Y_MMConvertTime(handle, &ms, YX_MM_TIME_MS, 5, YX_MM_TIME_FRAMES), 1);
        EXPECT_EQ(ms, 500);
        EXPECT_EQ(Y_MMFree(handle), 1);
        EXPECT_EQ(Y_MMFree(handle), YX_ERR_PARAMETER) << "freed";
    }
}

// Playing on the virtual clock at 10 frames a second: events 6 (play), 8
// (pause), 7 (the end of the marked clip stops); a current frame outside the clip
// starts at its first frame; twice the rate, twice the frames.
TEST_F(Media, PlaysOnTheVirtualClock) {
    uint8_t handle[YX_MEDIA_HANDLE_SIZE];
    ASSERT_EQ(Y_MMInit(handle), 1);
    ASSERT_EQ(Y_MMLoad(File("raw.avi").c_str(), handle, 0), 1);
    Events ev;
    Y_MMSetEventCallback(OnEvent, &ev);
    int pos = -1;
    // The end of the clip is exclusive: 3 to 9 plays frames 3 to 8, which the check for position 8
    // further down relies on.
    ASSERT_EQ(Y_MMMarkClip(handle, 3, 9), 1);
    ASSERT_EQ(Y_MMPlay(handle, 0), 1);
    EXPECT_EQ(Y_MMIsPlaying(handle), 1);
    Y_MMGetCurrentPos(handle, &pos);
    EXPECT_EQ(pos, 3) << "frame 0 lies before the clip";
    // 250 ms at 100 ms a frame is two whole frames and a half, so the position goes from 3 to 5
    // and not to 6.
    YxTestAdvanceClock(250);
    YxTestPump();
    Y_MMGetCurrentPos(handle, &pos);
    EXPECT_EQ(pos, 5);
    ASSERT_EQ(Y_MMPause(handle), 1);
    // Ten frame times pass while paused, and the position has to stay where it was.
    YxTestAdvanceClock(1000);
    YxTestPump();
    Y_MMGetCurrentPos(handle, &pos);
    EXPECT_EQ(pos, 5) << "paused";
    EXPECT_EQ(Y_MMIsPlaying(handle), 0);
    // At twice the rate a frame lasts 50 ms, so the next 100 ms bring two frames, 5 to 7. The half
    // frame left from before the pause cannot change this: 5.5 + 2 still lies in frame 7.
    ASSERT_EQ(Y_MMSetRate(handle, 2.0), 1);
    ASSERT_EQ(Y_MMPlay(handle, 0), 1);
    YxTestAdvanceClock(100);
    YxTestPump();
    Y_MMGetCurrentPos(handle, &pos);
    EXPECT_EQ(pos, 7);
    // 500 ms are ten frame times at this rate, far more than the clip has left, so playing must
    // have stopped by itself.
    for (int i = 0; i < 10; ++i) {
        YxTestAdvanceClock(50);
        YxTestPump();
    }
    EXPECT_EQ(Y_MMIsPlaying(handle), 0);
    Y_MMGetCurrentPos(handle, &pos);
    EXPECT_EQ(pos, 8) << "the last frame of the clip";
    EXPECT_EQ(ev.codes, (std::vector<int>{YX_MM_EVENT_PLAY, YX_MM_EVENT_PAUSE, YX_MM_EVENT_PLAY, YX_MM_EVENT_STOP}));
    EXPECT_EQ(ev.media, static_cast<void *>(handle));
    ASSERT_EQ(Y_MMPlay(handle, 0), 1);
    ASSERT_EQ(Y_MMStop(handle), 1);
    EXPECT_EQ(ev.codes.back(), YX_MM_EVENT_STOP);
    double rate = 0;
    int v = -1;
    EXPECT_EQ(Y_MMGetRate(handle, &rate), 1);
    EXPECT_EQ(rate, 2.0);
    EXPECT_EQ(Y_MMSetVolume(handle, 70), 1);
    EXPECT_EQ(Y_MMGetVolume(handle, &v), 1);
    EXPECT_EQ(v, 70);
    // A refused value must leave the old balance in place, which is why 0 is read back afterwards.
    EXPECT_EQ(Y_MMSetBalance(handle, 101), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_MMGetBalance(handle, &v), 1);
    EXPECT_EQ(v, 0);
    Y_MMFree(handle);
}

TEST_F(Media, RefusesBadFilesAndHandles) {
    uint8_t handle[YX_MEDIA_HANDLE_SIZE];
    // Neither zeros nor a prepared handle: loading must refuse such memory, while the zeroed one
    // further down is prepared by the load itself.
    std::memset(handle, 0x5A, sizeof handle);
    EXPECT_EQ(Y_MMLoad(File("raw.avi").c_str(), handle, 0), YX_ERR_PARAMETER) << "not prepared";
    std::memset(handle, 0, sizeof handle);
    ASSERT_EQ(Y_MMLoad(File("raw.avi").c_str(), handle, 0), 1) << "zeros: prepared by the load";
    ASSERT_EQ(Y_MMFree(handle), 1);
    ASSERT_EQ(Y_MMLoad(File("raw.avi").c_str(), handle, 0), 1) << "freed: prepared again";
    ASSERT_EQ(Y_MMFree(handle), 1);
    ASSERT_EQ(Y_MMInit(handle), 1);
    EXPECT_EQ(Y_MMLoad(File("missing.avi").c_str(), handle, 0), YX_ERR_OPEN);
    EXPECT_EQ(Y_MMLoad(File("bad.avi").c_str(), handle, 0), YX_ERR_FORMAT);
    EXPECT_EQ(Y_MMLoad(nullptr, handle, 0), YX_ERR_PARAMETER);
    // The two failed loads left the handle prepared but empty, so the answer is the code for
    // missing media and not the one for a bad handle.
    EXPECT_EQ(Y_MMPlay(handle, 0), YX_MM_ERR_NO_MEDIA) << "nothing loaded";
    uint8_t forged[YX_MEDIA_HANDLE_SIZE];
    std::memcpy(forged, handle, sizeof forged);
    // One flipped bit in an otherwise exact copy is enough for the handle to be refused.
    forged[0] ^= 0x40;
    EXPECT_EQ(Y_MMSetCurrentPos(forged, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_MMInit(nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_MMFree(handle), 1);
}

// ---- capture ----

struct Status {
    // With stopAt left at 0 the capture is never stopped from the callback, because calls is
    // already 1 when OnStatus first compares them.
    int calls = 0, stopAt = 0;
    HWND cap = nullptr;
};
int OnStatus(void *, void *user) {
    auto *s = static_cast<Status *>(user);
    if (++s->calls == s->stopAt) Y_CapStopCapture(s->cap);
    return 1;
}
int OnDriver(int index, const char *name, void *, void *user) {
    static_cast<std::vector<std::string> *>(user)->push_back(std::to_string(index) + ":" + name);
    return 1;
}

// Fake drivers as tests describe them; options and wave formats; a capture
// of 2 s at 5 frames a second gives 10 frames, one stopped from the status
// callback fewer; ffprobe reads both files with the size and rate, and so
// does the media stand-in.
TEST_F(Media, CapturesToAnAviFfprobeReads) {
    // The first driver is the one connected below. Its wave formats 0x1 and 0x800 are expected as
    // available, while 0x4 belongs to the second driver and must be answered with 0.
    const YxCapTestDriver drivers[2] = {{"Fake Camera", 1u << 5 | 1u << 7, 0x1 | 0x800, 96, 64, 0, 0},
                                        {"Fake Board", 1u << 3 | 1u << 5 | 1u << 6 | 1u << 7 | 1u << 9, 0x4, 32, 16, 0, 0}};
    YxCapTestSetDrivers(drivers, 2);
    HWND cap = Y_CapCreateWin("Capture Window", 0, 10, 10, 1, 1, host_);
    ASSERT_NE(cap, nullptr);
    std::vector<std::string> names;
    EXPECT_EQ(Y_CapEnumDrivers(OnDriver, &names), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"0:Fake Camera", "1:Fake Board"}));
    EXPECT_EQ(Y_CapIsOptionAvailable(cap, YX_CAP_DLG_SOURCE), 0) << "not connected";
    // Two drivers have the indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_EQ(Y_CapConnect(cap, 2), YX_ERR_PARAMETER);
    ASSERT_EQ(Y_CapConnect(cap, 0), 1);
    struct {
        int option, want;
    } const options[] = {{YX_CAP_DLG_FORMAT, 0}, {YX_CAP_DLG_DISPLAY, 1}, {YX_CAP_DLG_SOURCE, 1},
                         {YX_CAP_DLG_COMPRESSION, 0}, {YX_CAP_OVERLAY, 0}, {0x1, 1}, {0x2, 0}, {0x800, 1}, {0x4, 0}};
    for (const auto &o : options) EXPECT_EQ(Y_CapIsOptionAvailable(cap, o.option), o.want) << o.option;
    EXPECT_EQ(Y_CapDisplayDlg(cap, YX_CAP_DLG_FORMAT), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CapDisplayDlg(cap, YX_CAP_DLG_SOURCE), 1);
    EXPECT_EQ(Y_CapSetOverlay(cap, TRUE), YX_ERR_NOT_AVAILABLE);
    uint32_t size = 0;
    // Without a buffer the call only gives the size needed; the second call fills a buffer of that
    // size. The width and height are then read at offsets 4 and 8.
    ASSERT_EQ(Y_CapGetVidFormat(cap, nullptr, &size), 1);
    std::vector<uint8_t> format(size);
    ASSERT_EQ(Y_CapGetVidFormat(cap, format.data(), &size), 1);
    EXPECT_EQ(U32(format.data(), 4), 96u);
    EXPECT_EQ(U32(format.data(), 8), 64u);
    YXWAVEFORMATEX wf{};
    ASSERT_EQ(Y_CapGetAudFromID(&wf, 0x800), 1);
    EXPECT_EQ(wf.nSamplesPerSec, 44100u);
    EXPECT_EQ(wf.nChannels, 2);
    EXPECT_EQ(wf.wBitsPerSample, 16);
    // 0x3 has two bits set and so names no single wave format.
    EXPECT_EQ(Y_CapGetAudFromID(&wf, 0x3), YX_ERR_PARAMETER);

    YXCAPOPTIONS o{};
    // Reading the options first keeps the other fields at the values the window already had.
    ASSERT_EQ(Y_CapGetOptions(cap, &o), 1);
    o.fLimitEnabled = 1, o.wTimeLimit = 2, o.fFramesPerSec = 5.0f;
    ASSERT_EQ(Y_CapSetOptions(cap, &o), 1);
    ASSERT_EQ(Y_CapSetWorkFile(cap, File("cap1.avi").c_str(), -1), 1);
    Status st;
    st.cap = cap;
    ASSERT_EQ(Y_CapSetStatusCB(cap, OnStatus, &st), 1);
    // The call returns when the capture has ended, so the count can be checked at once: 2 s * 5
    // frames a second = 10 status calls.
    EXPECT_EQ(Y_CapStartCapture(cap), 1);
    EXPECT_EQ(st.calls, 10);
    // The callback still holds the address of st, so assigning to it resets the counter and sets
    // the stop at the third call without registering again.
    st = Status{0, 3, cap};
    ASSERT_EQ(Y_CapSetWorkFile(cap, File("cap2.avi").c_str(), -1), 1);
    EXPECT_EQ(Y_CapStartCapture(cap), 1) << "stopped from the callback";
    EXPECT_EQ(st.calls, 3);
    YxCapTestState ts{};
    ASSERT_TRUE(YxCapTestGetState(cap, &ts));
    EXPECT_EQ(ts.nConnected, 0);
    // Only the source dialog opened; the refused format dialog above it is not expected in this
    // count.
    EXPECT_EQ(ts.nDialogs[YX_CAP_DLG_SOURCE], 1);
    EXPECT_EQ(Y_CapDisconnect(cap), 1);
    EXPECT_EQ(Y_CapStartCapture(cap), YX_ERR_PARAMETER) << "no driver";

    // Each file gives one line of width, height, rate and counted frames. The 3 in the second line
    // shows that the frames taken before the stop were written out as a readable file.
    const std::string probe = Shell("cd " + dir_ + " && for f in cap1 cap2; do ffprobe -v error -count_frames "
                                  "-select_streams v:0 -show_entries stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 $f.avi; done");
    EXPECT_EQ(probe, "96,64,5/1,10\n96,64,5/1,3\n");
    uint8_t handle[YX_MEDIA_HANDLE_SIZE];
    Y_MMInit(handle);
    ASSERT_EQ(Y_MMLoad(File("cap1.avi").c_str(), handle, 0), 1);
    EXPECT_EQ(U32(handle, 32), 10u);
    Y_MMFree(handle);
    DestroyWindow(cap);
    EXPECT_EQ(Y_CapConnect(cap, 0), YX_ERR_PARAMETER) << "window gone";
    // The driver list is shared by the tests, so it is emptied before this one ends.
    YxCapTestSetDrivers(nullptr, 0);
}

} // namespace
