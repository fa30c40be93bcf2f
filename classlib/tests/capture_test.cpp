// YMMCapture over the capture stand-in: the class's own checks as one table,
// the window, connection and feed rules, what destruction closes, and the
// seven trampolines with their forwarding rules (frames, sound buffers on
// the library's thread, status texts that stop a capture, mixer lines).
#include <yx/yxclasslib.h>

#include "shell.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The stand-in's test hooks, from the module the class library loaded (the
// library is not linked: it comes in as an application's would).
struct Hooks {
    // The types are taken from the declarations in the testing header, so a changed hook signature
    // is carried over to these pointers at compile time.
    decltype(&YxCapTestSetDrivers) setDrivers = nullptr;
    decltype(&YxCapTestGetState) getState = nullptr;
    decltype(&YxCapTestSetSoundSink) setSink = nullptr;
};
// Empty until the environment below fills it, which happens before the first test runs.
Hooks g_hooks;

class Loaded : public ::testing::Environment {
    void SetUp() override {
        const unsigned long want = YL_KERNEL | YL_FILE | YL_CAPTURE;
        ASSERT_EQ(YBase::LoadLibraries(want), want);
        // RTLD_NOLOAD yields a handle just for a module that is already loaded. The hooks
        // therefore act on the very copy whose state the class library uses, and a null here means
        // that it loaded something else.
        void *m = dlopen(YX_CAPTURE_SO, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(m, nullptr) << "the class library's own module";
        g_hooks.setDrivers = reinterpret_cast<decltype(g_hooks.setDrivers)>(dlsym(m, "YxCapTestSetDrivers"));
        g_hooks.getState = reinterpret_cast<decltype(g_hooks.getState)>(dlsym(m, "YxCapTestGetState"));
        g_hooks.setSink = reinterpret_cast<decltype(g_hooks.setSink)>(dlsym(m, "YxCapTestSetSoundSink"));
        // This gives back the one reference taken above. The class library's own reference keeps
        // the module mapped, so the hook addresses hold until TearDown unloads it.
        dlclose(m);
        ASSERT_TRUE(g_hooks.setDrivers && g_hooks.getState && g_hooks.setSink);
    }
    void TearDown() override { YBase::UnloadLibraries(YL_KERNEL | YL_FILE | YL_CAPTURE); }
};
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

// An application's derived class that writes down what each callback receives. The answer 1 means
// go on; the recording and status callbacks can answer 0 after a set number of calls to stop the
// flow.
class Logging : public YMMCapture {
public:
    // The index and the name are joined, so one comparison checks both and the order: the first
    // driver is logged as 0:Camera.
    int EnumDriverCallBack(int nIndex, char *pszName, char *) override {
        drivers.push_back(std::to_string(nIndex) + ":" + pszName);
        return 1;
    }
    int VideoDataCallBack(videoData *p) override {
        frames.push_back(p->dwBytesUsed);
        return 1;
    }
    int FeedSoundCallBack(unsigned int uMsg) override {
        feed.push_back(uMsg);
        return 1;
    }
    // Runs on the library's thread while the test reads the same vectors, hence the lock. With
    // stopRecordAfter at 2, the first buffer is answered with 1 and the second with 0.
    int RecordCallBack(waveData *p) override {
        std::lock_guard<std::mutex> lock(mu);
        recorded.push_back(p->dwBytesRecorded);
        threads.push_back(std::this_thread::get_id());
        return int(recorded.size()) >= stopRecordAfter ? 0 : 1;
    }
    void EnumMixerLineCallBack(_MIXERLINEINFO *p) override { lines.push_back(p->szSrcName); }
    int StatusCallBack(char *pszStatus) override {
        statuses.push_back(pszStatus);
        return int(statuses.size()) >= stopCaptureAfter ? 0 : 1;
    }
    std::vector<std::string> drivers, lines, statuses;
    std::vector<uint32_t> frames;
    std::vector<unsigned> feed;
    // Guards recorded and threads, the two logs filled from the library's thread. The other logs
    // are used without it.
    std::mutex mu;
    std::vector<uint32_t> recorded;
    std::vector<std::thread::id> threads;
    // The limits are far above what the tests deliver, so the callbacks answer 1 unless a test
    // lowers them.
    int stopRecordAfter = 1000, stopCaptureAfter = 1000;
};

// Reads in binary, so sound and video files compare byte for byte. A file that cannot be opened
// gives an empty string.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Gives each test a temporary directory, a visible host window to hold capture windows, and two
// simulated drivers. The driver list and the sound sink belong to the loaded module and outlive a
// test, so TearDown resets them.
class Capture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char dir[] = "/tmp/yxclcapXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "YxCapHost";
        // The result is not checked, because from the second test on the class name is already
        // registered and the existing class serves.
        RegisterClassA(&wc);
        m_host = CreateWindowExA(0, "YxCapHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr, nullptr,
                                 nullptr);
        // The two drivers differ in their values, so a mix-up shows. The Camera's 64, 48 and 10
        // come back in the tests as frames of 64 * 3 * 48 bytes and a rate of 10.0.
        const YxCapTestDriver drivers[2] = {{"Camera", 1u << 5 | 1u << 7, 0x1 | 0x4, 64, 48, 10, 0},
                                            {"Board", 1u << 6, 0x1, 32, 24, 5, 0}};
        g_hooks.setDrivers(drivers, 2);
    }
    void TearDown() override {
        DestroyWindow(m_host);
        g_hooks.setDrivers(nullptr, 0);
        g_hooks.setSink(nullptr);
        int rc = 0;
        Shell("rm -rf '" + m_dir + "'", &rc);
    }
    std::string File(const char *name) const { return m_dir + "/" + name; }
    std::string m_dir;
    HWND m_host = nullptr;
};

// Each row: the call, what it gives and the newest entry of the error list.
TEST_F(Capture, ChecksAndStatuses) {
    YMMCapture c;
    waveFormatData f{};
    unsigned size = 0, id = 0;
    tagCAPTUREOPTIONS o{};
    struct Row {
        const char *what;
        int got, want;
    };
    // The calls run while the table is built, from top to bottom, so the rows are a script: no
    // window, then a window without a driver, then connected. Moving a row changes the state it
    // meets, and with it the expected status: Disconnect gives -299 without a window but 1 with
    // one.
    const Row before[] = {
        {"Connect without a window", c.Connect(0), -299},
        {"SetWorkFile without a window", c.SetWorkFile(const_cast<char *>("x.avi"), 0), -299},
        {"EnumDrivers without a window", c.EnumDrivers(), -299},
        {"IsOptionAvailable without a window", c.IsOptionAvailable(5), -299},
        {"Disconnect without a window", c.Disconnect(), -299},
        {"DestroyWin without a window", c.DestroyWin(), 0},
        {"GetAudFromID 0", c.GetAudFromID(&f, 0), -1002},
        {"GetAudFromID null", c.GetAudFromID(nullptr, 1), -1002},
        {"GetIDFromAud null", c.GetIDFromAud(&f, nullptr), -1002},
        {"FeedSound null", c.FeedSound(nullptr), -1002},
        {"FeedSound without a feed", c.FeedSound(reinterpret_cast<waveData *>(&o)), -1017},
        {"FeedResetSound without a feed", c.FeedResetSound(), -1017},
        {"PauseFeedSound without a feed", c.PauseFeedSound(1), -1017},
        {"StopFeedSound without a feed", c.StopFeedSound(0), 1},
        {"CloseRecord without a recording", c.CloseRecord(), -1017},
        {"OpenRecord null", c.OpenRecord(0, nullptr, 2, 100), -1002},
        {"ChooseAudFormat without a window", c.ChooseAudFormat(nullptr, &f, &size, nullptr, nullptr, 0), -1002},
        {"GetMetrics null", c.GetMetrics(50, nullptr), -1002},
        {"GetVolume null", c.GetVolume(0, 1, &size, nullptr), -1002},
        {"GetAudioPeak null", c.GetAudioPeak(&f, nullptr, nullptr), -1002},
        {"GetAudFromID", c.GetAudFromID(&f, 4), 1},
        {"GetIDFromAud", c.GetIDFromAud(&f, &id), 1},
        {"CreateWin with no parent goes on", c.CreateWin(nullptr, const_cast<char *>("cap"), 0, 0, 0, 64, 48), 1},
        {"CreateWin again", c.CreateWin(m_host, nullptr, 0, 0, 0, 64, 48), -1012},
        {"DisplayDlg(7) unconnected", c.DisplayDlg(7), -272},
        {"StartCapture unconnected", c.StartCapture(), -272},
        {"EnableMMCallbacks unconnected", c.EnableMMCallbacks(1, 1), -272},
        {"EnableStatusCallback unconnected", c.EnableStatusCallback(1), -272},
        {"Disconnect unconnected", c.Disconnect(), 1},
        {"Connect to no driver", c.Connect(7), -13},
        {"Connect", c.Connect(0), 1},
        {"Connect again", c.Connect(1), -277},
        {"DisplayDlg(4)", c.DisplayDlg(4), -1002},
        {"DisplayDlg(7)", c.DisplayDlg(7), 1},
        {"GetOptions null", c.GetOptions(nullptr), -1002},
        {"CopyFileAs null", c.CopyFileAs(nullptr), -1002},
        {"SaveFrame null", c.SaveFrame(nullptr, 6, 24, 0, 0), -1002},
        {"GetOptions", c.GetOptions(&o), 1},
    };
    for (const Row &r : before) {
        EXPECT_EQ(r.got, r.want) << r.what;
    }
    // Format 4 was turned into a format description and back into its number, which checks both
    // directions at once.
    EXPECT_EQ(id, 4u);
    EXPECT_EQ(c.IsOptionAvailable(5), 1);
    EXPECT_EQ(YBase::GetErrorFromList(0), 1) << "IsOptionAvailable records 1";
    YxCapTestState st{};
    ASSERT_TRUE(g_hooks.getState(c.GetHwnd(), &st));
    // nConnected is the index of the driver, and it is still 0, although the refused call asked
    // for driver 1.
    EXPECT_EQ(st.nConnected, 0) << "the second Connect did not reach the library";
    // The table calls DisplayDlg(7) twice, and the count is 1: the unconnected call was stopped
    // before it reached the library.
    EXPECT_EQ(st.nDialogs[7], 1);
    EXPECT_EQ(o.fFramesPerSec, 10.0f);
    EXPECT_EQ(c.Disconnect(), 1);
    // The status tells the two states apart: -272 means a window without a driver, while a missing
    // window would give -299.
    EXPECT_EQ(c.StartCapture(), -272) << "Disconnect leaves the window";
    EXPECT_TRUE(c.IsValid());
    // The handle is kept aside because the object forgets it in DestroyWin, and the window itself
    // has to be checked afterwards.
    HWND w = c.GetHwnd();
    EXPECT_EQ(c.DestroyWin(), 1);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(c.GetHwnd(), nullptr);
}

// The window-making constructor; captures with the status texts and frames;
// the callbacks forwarded only as the switches allow.
TEST_F(Capture, CallbacksFollowTheirSwitches) {
    Logging c;
    EXPECT_EQ(c.EnumDrivers(), -299);
    {
        // A constructor has no result, so the failure shows in the error list and in IsValid. A
        // null parent is refused here, whereas CreateWin in the table above goes on without one.
        YMMCapture bad(nullptr, 0, nullptr, 0, 0, 0, 64, 48);
        EXPECT_EQ(YBase::GetErrorFromList(0), -1002);
        EXPECT_FALSE(bad.IsValid());
    }
    ASSERT_EQ(c.CreateWin(m_host, const_cast<char *>("cap"), WS_CHILD, 0, 0, 64, 48), 1);
    // The count is returned whether or not the callbacks are on; the switch decides just about the
    // calls to EnumDriverCallBack.
    EXPECT_EQ(c.EnumDrivers(), 2);
    EXPECT_TRUE(c.drivers.empty()) << "callbacks are off";
    c.EnableCallBack(1);
    EXPECT_EQ(c.EnumDrivers(), 2);
    EXPECT_EQ(c.drivers, (std::vector<std::string>{"0:Camera", "1:Board"}));
    ASSERT_EQ(c.Connect(0), 1);

    EXPECT_EQ(c.GetFrame(), 1);
    EXPECT_TRUE(c.frames.empty()) << "no media callbacks yet";
    // Frames need a second switch besides EnableCallBack, which is already on. GetFrame itself
    // succeeds with and without it.
    ASSERT_EQ(c.EnableMMCallbacks(1, 0), 1);
    EXPECT_EQ(c.GetFrame(), 1);
    // One uncompressed frame of 48 lines, each with 64 pixels of 3 bytes, makes 9216 bytes.
    EXPECT_EQ(c.frames, (std::vector<uint32_t>{64 * 3 * 48}));

    tagCAPTUREOPTIONS o{};
    // The options are read first and then changed in part, so the other settings keep the values
    // the driver gave.
    ASSERT_EQ(c.GetOptions(&o), 1);
    o.fLimitEnabled = 1, o.wTimeLimit = 1, o.fCaptureAudio = 0;
    ASSERT_EQ(c.SetOptions(&o), 1);
    ASSERT_EQ(c.SetWorkFile(const_cast<char *>(File("a.avi").c_str()), 0), 1);
    ASSERT_EQ(c.EnableStatusCallback(1), 1);
    c.stopCaptureAfter = 3;
    // Drops the frame from GetFrame, so the count below belongs to the capture alone.
    c.frames.clear();
    // A capture stopped by the callback still counts as a success. The logs are read right after
    // the call, so the capture must have ended by the time it returns.
    EXPECT_EQ(c.StartCapture(), 1);
    EXPECT_EQ(c.statuses, (std::vector<std::string>{"Captured 1 frames", "Captured 2 frames", "Captured 3 frames"}))
        << "an answer other than 1 stops the capture";
    EXPECT_EQ(c.frames.size(), 3u);
    int rc = 0;
    // The finished file is checked by an outside reader: the three frames told to the callbacks
    // must be the ones that can be decoded from it.
    EXPECT_EQ(Shell("ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 '" + File("a.avi") +
                        "'",
                    &rc),
              "3\n");
    ASSERT_EQ(c.CopyFileAs(const_cast<char *>(File("b.avi").c_str())), 1);
    EXPECT_EQ(ReadAll(File("b.avi")), ReadAll(File("a.avi")));

    c.lines.clear();
    EXPECT_EQ(c.EnumMixerLines(YX_CAP_ENUM_WAVE_IN), 1);
    EXPECT_EQ(c.lines, (std::vector<std::string>{"Microphone", "Line In"}));
    unsigned l = 0, r = 0;
    // The two channels get different values, so a swap of left and right would show.
    ASSERT_EQ(c.SetVolume(0, 5, 100, 200), 1);
    ASSERT_EQ(c.GetVolume(0, 5, &l, &r), 1);
    EXPECT_EQ(l, 100u);
    EXPECT_EQ(r, 200u);
    EXPECT_EQ(c.SetVolume(0, 99, 1, 1), -13);
}

// Recording: buffers reach RecordCallBack on the library's thread until it
// answers other than 1; a second OpenRecord closes the first.
TEST_F(Capture, RecordOnTheLibrarysThread) {
    Logging c;
    c.EnableCallBack(1);
    waveFormatData f{};
    ASSERT_EQ(c.GetAudFromID(&f, 1), 1);
    c.stopRecordAfter = 2;
    ASSERT_EQ(c.OpenRecord(unsigned(-1), &f, 2, 220), 1);
    // Kept to find out later, through the library's own function, whether this recording was
    // closed.
    void *first = c.GeRecordSoundHandle();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(c.StartRecord(), 1);
    // Waits for the second buffer for at most 200 * 10 milliseconds, about two seconds. The lock
    // is released before each sleep, otherwise the callback would have to wait for it.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard<std::mutex> lock(c.mu);
            if (c.recorded.size() >= 2) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Leaves time for a third buffer to arrive, so that the exact comparison below can show that
    // the answer 0 really stopped the flow.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(c.StopRecord(), 1);
    {
        std::lock_guard<std::mutex> lock(c.mu);
        EXPECT_EQ(c.recorded, (std::vector<uint32_t>{220, 220})) << "0 from the callback stops the flow";
        for (std::thread::id t : c.threads) EXPECT_NE(t, std::this_thread::get_id());
    }
    ASSERT_EQ(c.OpenRecord(0, &f, 2, 220), 1);
    EXPECT_NE(c.GeRecordSoundHandle(), first);
    // The bare library function is called with the old handle, as the object no longer knows it.
    // Its refusal shows that the handle was closed and not just replaced.
    EXPECT_EQ(_pY_CapStartRecord(first), YX_ERR_PARAMETER) << "the first recording was closed";
    EXPECT_EQ(c.CloseRecord(), 1);
    EXPECT_EQ(c.GeRecordSoundHandle(), nullptr);
}

// A new feed stops the old one with flag 0 (its sink file is written and its
// close reported); destruction closes the window and the feed, not a recording.
TEST_F(Capture, FeedsAndDestruction) {
    const std::string sink = File("sink.wav");
    // The path is set before the first feed starts, as that feed's sound is what the file must
    // hold.
    g_hooks.setSink(sink.c_str());
    waveFormatData f{};
    // The handles are declared outside the block so that they can be tried after the object is
    // gone.
    void *feed = nullptr, *record = nullptr;
    HWND window = nullptr;
    {
        Logging c;
        c.EnableCallBack(1);
        ASSERT_EQ(c.GetAudFromID(&f, 1), 1);
        ASSERT_EQ(c.StartFeedSound(nullptr, unsigned(-1), &f, 2, YX_CAP_FEED_PLAYDATA), 1);
        uint8_t data[100];
        // The rising bytes 0 to 99 make a lost, repeated or shifted part of the sound visible in
        // the sink file.
        for (int i = 0; i < 100; ++i) data[i] = uint8_t(i);
        waveData w{};
        w.lpData = data;
        w.dwBufferLength = sizeof data;
        ASSERT_EQ(c.FeedSound(&w), 1);
        void *old = c.GetFeedSoundHandle();
        // This feed is started without the play flag, so the events logged here come from the old
        // feed, which reports that it is empty and then closed.
        ASSERT_EQ(c.StartFeedSound(nullptr, 0, &f, 2, 0), 1);
        EXPECT_EQ(c.feed, (std::vector<unsigned>{YX_CAP_FEED_EMPTY, YX_CAP_FEED_CLOSED})) << "the old feed stopped";
        EXPECT_NE(c.GetFeedSoundHandle(), old);
        EXPECT_EQ(_pY_CapFeedSound(old, &w), YX_ERR_PARAMETER);
        // The first 44 bytes are the header of the WAV file; after them the 100 bytes fed in must
        // follow unchanged.
        EXPECT_EQ(ReadAll(sink).substr(44), std::string(reinterpret_cast<char *>(data), sizeof data));
        ASSERT_EQ(c.FeedSound(&w), 1);
        EXPECT_EQ(c.feed.size(), 2u) << "no callback without the play flag";

        // With the feed already running, the recording and the window opened here mean that all
        // three are live when the block ends and the destructor runs.
        ASSERT_EQ(c.OpenRecord(0, &f, 2, 100), 1);
        ASSERT_EQ(c.CreateWin(m_host, nullptr, WS_CHILD, 0, 0, 64, 48), 1);
        feed = c.GetFeedSoundHandle();
        record = c.GeRecordSoundHandle();
        window = c.GetHwnd();
    }
    EXPECT_FALSE(IsWindow(window));
    waveData w{};
    EXPECT_EQ(_pY_CapFeedSound(feed, &w), YX_ERR_PARAMETER) << "the feed is closed";
    EXPECT_EQ(_pY_CapStartRecord(record), 1) << "the recording stays open";
    // The destructor left the recording open, so the test has to close it through the bare handle.
    EXPECT_EQ(_pY_CapCloseRecord(record), 1);
}

} // namespace
