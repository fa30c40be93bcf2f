// The capture stand-in against ffmpeg: a capture's work file holds
// testsrc2's frames and sine's samples as ffmpeg makes them, with the
// counts, size, rate and PCM format asked for; single frames, saved frames
// and the clipboard show the same picture; sound output reaches the sink's
// WAV file unchanged, recording hands sine buffers over on a thread of the
// library's own, and the mixer keeps what is set.
#include <yx/yxcapture.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs a shell command and returns its standard output byte for byte, so binary video and sound
// can be compared. For a pipeline the status checked is that of the last command.
std::string Shell(const std::string &cmd) {
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    if (!p) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // EXPECT rather than ASSERT because gtest's fatal assertions need a function returning void; a
    // failing command marks the test failed, yet its output still goes back to the caller.
    EXPECT_EQ(pclose(p), 0) << cmd;
    return out;
}

// Reads in binary mode so nothing is translated. A file that cannot be opened gives an empty
// string.
std::string ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Bottom-up DIB rows (padded) as top-down packed BGR.
std::string TopDown(const uint8_t *bits, int w, int h) {
    // DIB rows fill up to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16,
    // while 160 needs 480 and has no padding.
    const int stride = (w * 3 + 3) / 4 * 4;
    std::string out;
    // The last row in memory is the top one, so the walk goes from h - 1 down to 0 and copies w *
    // 3 bytes of each row, leaving the padding out.
    for (int y = h - 1; y >= 0; --y) out.append(reinterpret_cast<const char *>(bits) + y * stride, size_t(w) * 3);
    return out;
}

// testsrc2's frames as ffmpeg makes them, packed BGR.
std::string Testsrc2(int w, int h, int fps, int frames) {
    // Raw video has no headers between frames, so frame k starts at byte k * w * h * 3; the tests
    // cut single frames out by that offset.
    return Shell("ffmpeg -v error -f lavfi -i testsrc2=s=" + std::to_string(w) + "x" + std::to_string(h) +
                 ":r=" + std::to_string(fps) + " -frames:v " + std::to_string(frames) + " -f rawvideo -pix_fmt bgr24 -");
}
// The format name also picks the sample width: "u8" at 11025 Hz for 2 seconds gives 22050 bytes,
// one for each sample.
std::string Sine(int rate, const char *fmt, double seconds) {
    char cmd[256];
    std::snprintf(cmd, sizeof cmd, "ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=%d -t %g -f %s -ac 1 -",
                  rate, seconds, fmt);
    return Shell(cmd);
}

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Entry i of the three vectors belongs to the same frame, since OnFrame pushes to each once per
// call. Unlike Waves there is no mutex, so read it only when no frames are being delivered.
struct Frames {
    std::vector<std::string> data;
    std::vector<uint32_t> times, bytes;
};
int OnFrame(videoData *v, void *user) {
    auto *f = static_cast<Frames *>(user);
    // Copies dwBytesUsed bytes, not the size the format implies, so surplus bytes from a driver
    // are kept and can be counted.
    f->data.emplace_back(reinterpret_cast<const char *>(v->lpData), v->dwBytesUsed);
    f->times.push_back(v->dwTimeCaptured);
    f->bytes.push_back(v->dwBytesUsed);
    return 1;
}
// OnWave fills this on another thread than the test's, so every access while sound is still
// arriving has to hold mu.
struct Waves {
    std::mutex mu;
    std::string data;
    std::vector<std::thread::id> threads;
    int buffers = 0;
};
int OnWave(waveData *w, void *user) {
    auto *s = static_cast<Waves *>(user);
    std::lock_guard<std::mutex> lock(s->mu);
    s->data.append(reinterpret_cast<const char *>(w->lpData), w->dwBytesRecorded);
    // The calling thread is noted here and compared only later, in the test body, with the test's
    // own thread.
    s->threads.push_back(std::this_thread::get_id());
    ++s->buffers;
    return 1;
}

class Capture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char t[] = "/tmp/yxcapXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir_ = t;
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "CaptureTestHost";
        // SetUp runs before each test. Under Win32 rules registering the same class name again in
        // one process fails, but the first registration stays usable, so CreateWindowExA still
        // finds the class.
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "CaptureTestHost", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
        // A driver's position here is the index given to Y_CapConnect. The tests rely on the frame
        // size, the rate, and the last value, which is the number of extra bytes each frame
        // carries.
        const YxCapTestDriver drivers[2] = {{"Test Pattern", 1u << 5 | 1u << 6 | 1u << 7, 0xFFF, 320, 240, 15, 0},
                                            {"Oversized Frames", 1u << 7, 0x1, 64, 48, 10, 4096}};
        YxCapTestSetDrivers(drivers, 2);
        cap_ = Y_CapCreateWin("Capture", 0, 0, 0, 320, 240, host_);
        ASSERT_NE(cap_, nullptr);
    }
    // gtest calls this even when an ASSERT ends a test early. Drivers and sound sink are settings
    // outside the fixture, so they are put back here or the next test would start with them.
    void TearDown() override {
        DestroyWindow(cap_);
        DestroyWindow(host_);
        YxCapTestSetDrivers(nullptr, 0);
        YxCapTestSetSoundSink(nullptr);
        Shell("rm -rf " + dir_);
    }
    std::string File(const char *name) const { return dir_ + "/" + name; }
    std::string dir_;
    HWND host_ = nullptr, cap_ = nullptr;
};

// Two seconds at 15 frames a second with 11.025 kHz mono 8-bit sound: the
// file, the callbacks and the status agree with ffmpeg's own sources.
TEST_F(Capture, WorkFileHoldsTheSourcesFrames) {
    ASSERT_EQ(Y_CapConnect(cap_, 0), 1);
    YXCAPOPTIONS o{};
    ASSERT_EQ(Y_CapGetOptions(cap_, &o), 1);
    EXPECT_EQ(o.fFramesPerSec, 15.0f) << "the driver's rate";
    // The two-second limit ends the capture by itself, and it fixes all counts below: 15 * 2 = 30
    // frames and 11025 * 2 = 22050 samples.
    o.fLimitEnabled = 1, o.wTimeLimit = 2, o.fCaptureAudio = 1;
    ASSERT_EQ(Y_CapSetOptions(cap_, &o), 1);
    waveFormatData wf{};
    ASSERT_EQ(Y_CapGetAudFromID(&wf, 0x1), 1);
    ASSERT_EQ(Y_CapSetAudFormat(cap_, &wf, 18), 1);
    ASSERT_EQ(Y_CapSetWorkFile(cap_, File("work.avi").c_str(), -1), 1);
    Frames frames;
    Waves waves;
    ASSERT_EQ(Y_CapSetMMCallbacks(cap_, reinterpret_cast<void *>(&OnFrame), &frames, reinterpret_cast<void *>(&OnWave),
                                  &waves),
              1);
    // Returns only once the capture is over; the checks below read the file and the callback data
    // straight away, without waiting.
    ASSERT_EQ(Y_CapStartCapture(cap_), 1);

    // ffprobe prints fields in its own order, not the order asked for, so the codec name comes
    // before the type. The sound's 30 frames hold 22050 samples, on average 735, which is one
    // video frame's worth.
    EXPECT_EQ(Shell("ffprobe -v error -count_frames -show_entries "
                    "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames,sample_rate,channels,"
                    "sample_fmt -of csv=p=0 " + File("work.avi")),
              "rawvideo,video,320,240,15/1,30\npcm_u8,audio,u8,11025,1,0/0,30\n");
    const std::string want = Testsrc2(320, 240, 15, 30);
    // Catches an empty or short result from ffmpeg first; otherwise two empty strings could
    // compare equal below.
    ASSERT_EQ(want.size(), size_t(320 * 240 * 3 * 30));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch, and
    // each is 6,912,000 bytes long.
    EXPECT_TRUE(Shell("ffmpeg -v error -i " + File("work.avi") + " -map 0:v -f rawvideo -pix_fmt bgr24 -") == want)
        << "frames byte for byte";
    const std::string sine = Sine(11025, "u8", 2);
    EXPECT_TRUE(Shell("ffmpeg -v error -i " + File("work.avi") + " -map 0:a -f u8 -") == sine) << "the sound";

    ASSERT_EQ(frames.data.size(), 30u);
    std::string seen;
    // The callback gets bottom-up DIB rows, so each frame is turned over before it is joined to
    // the others and compared with ffmpeg's top-down output.
    for (const std::string &f : frames.data) seen += TopDown(reinterpret_cast<const uint8_t *>(f.data()), 320, 240);
    EXPECT_TRUE(seen == want) << "the video callback's frames";
    // Times are milliseconds rounded to the nearest: frame 1 is at 1000 / 15 = 66.67, so 67, and
    // frame 29 at 29000 / 15 = 1933.33, so 1933.
    EXPECT_EQ(frames.times[1], 67u);
    EXPECT_EQ(frames.times[29], 1933u);
    EXPECT_TRUE(waves.data == sine) << "the audio callback's buffers";
    for (std::thread::id t : waves.threads) EXPECT_NE(t, std::this_thread::get_id()) << "a thread of the library's";

    tagCAPSTATUSINFO st{};
    ASSERT_EQ(Y_CapGetStatus(cap_, &st), 1);
    EXPECT_EQ(st.uiImageWidth, 320u);
    EXPECT_EQ(st.dwCurrentVideoFrame, 30u);
    EXPECT_EQ(st.dwCurrentWaveSamples, 22050u);
    EXPECT_EQ(st.dwCurrentTimeElapsedMS, 2000u);
    PALETTEENTRY pe[2];
    // Asks for entries 254 and 255, so pe[1] is the last colour of a 256-entry palette.
    ASSERT_EQ(GetPaletteEntries(st.hPalCurrent, 254, 2, pe), 2u);
    EXPECT_EQ(pe[1].peRed, 255);

    ASSERT_EQ(Y_CapCopyFileAs(cap_, File("copy.avi").c_str()), 1);
    EXPECT_TRUE(ReadFile(File("copy.avi")) == ReadFile(File("work.avi")));
    EXPECT_EQ(Y_CapCopyFileAs(cap_, (dir_ + "/none/copy.avi").c_str()), YX_ERR_OPEN);
}

// Single frames, the current frame saved and on the clipboard, a video
// format change, and a driver whose frames carry more than the format.
TEST_F(Capture, FramesAndFormats) {
    EXPECT_EQ(Y_CapGetFrame(cap_), YX_ERR_PARAMETER) << "not connected";
    ASSERT_EQ(Y_CapConnect(cap_, 0), 1);
    uint8_t format[44] = {};
    uint32_t size = 0;
    // A null buffer asks for the size only; the second call then fills a buffer of that size.
    ASSERT_EQ(Y_CapGetVidFormat(cap_, nullptr, &size), 1);
    EXPECT_EQ(size, 44u);
    ASSERT_EQ(Y_CapGetVidFormat(cap_, format, &size), 1);
    BITMAPINFOHEADER bi;
    // The header is copied out and back with memcpy because the byte array has no guaranteed
    // alignment for a struct.
    std::memcpy(&bi, format, sizeof bi);
    bi.biWidth = 160, bi.biHeight = 120;
    std::memcpy(format, &bi, sizeof bi);
    ASSERT_EQ(Y_CapSetVidFormat(cap_, format, 44), 1);
    BITMAPINFOHEADER bad = bi;
    bad.biBitCount = 8;
    EXPECT_EQ(Y_CapSetVidFormat(cap_, &bad, 44), YX_ERR_PARAMETER);
    bad = bi, bad.biWidth = 5000;
    EXPECT_EQ(Y_CapSetVidFormat(cap_, &bad, 44), YX_ERR_PARAMETER);
    tagCAPSTATUSINFO st{};
    // Read after two refused formats: a refusal must leave the 160x120 set before it in force.
    ASSERT_EQ(Y_CapGetStatus(cap_, &st), 1);
    EXPECT_EQ(st.uiImageWidth, 160u);
    EXPECT_EQ(st.uiImageHeight, 120u);

    ASSERT_EQ(Y_CapSetWorkFile(cap_, File("single.avi").c_str(), -1), 1);
    Frames frames;
    ASSERT_EQ(Y_CapSetMMCallbacks(cap_, reinterpret_cast<void *>(&OnFrame), &frames, nullptr, nullptr), 1);
    EXPECT_EQ(Y_CapSingleFrame(cap_), YX_ERR_PARAMETER) << "not started";
    // From here until Y_CapStopSingleFrame the window is in single-frame mode: Y_CapSingleFrame
    // works only inside it, and Y_CapStartCapture is refused.
    ASSERT_EQ(Y_CapStartSingleFrame(cap_), 1);
    EXPECT_EQ(Y_CapStartCapture(cap_), YX_ERR_PARAMETER) << "single frames go on";
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Y_CapSingleFrame(cap_), 1);
    ASSERT_EQ(Y_CapStopSingleFrame(cap_), 1);
    EXPECT_EQ(Shell("ffprobe -v error -count_frames -show_entries stream=width,height,nb_read_frames -of csv=p=0 " +
                    File("single.avi")),
              "160,120,3\n");
    // Four frames: three for the single-frame calls and a fourth for the Y_CapGetFrame that
    // follows them.
    const std::string want = Testsrc2(160, 120, 15, 4);
    const size_t one = 160 * 120 * 3;
    ASSERT_EQ(frames.data.size(), 3u);
    // The third frame starts at 2 * 57600 = 115200. A match shows that each call moved the source
    // on by exactly one frame.
    EXPECT_TRUE(TopDown(reinterpret_cast<const uint8_t *>(frames.data[2].data()), 160, 120) == want.substr(2 * one, one));
    // Works outside single-frame mode, continues the same count with frame 3, and reports through
    // the same callback.
    ASSERT_EQ(Y_CapGetFrame(cap_), 1);
    ASSERT_EQ(frames.data.size(), 4u);
    EXPECT_TRUE(TopDown(reinterpret_cast<const uint8_t *>(frames.data[3].data()), 160, 120) == want.substr(3 * one, one));

    // the current frame (the fourth) through the file engine and the clipboard
    ASSERT_EQ(Y_CapSaveFrame(cap_, File("frame.bmp").c_str(), FILE_BMP, 24, 0, 0), 1);
    const std::string ppm = Shell("bmptopnm " + File("frame.bmp") + " 2>/dev/null");
    // The backslash keeps the comma inside eq(n,3) from ending the filter; n counts from 0, so 3
    // is the fourth frame.
    const std::string rgb = Shell("ffmpeg -v error -f lavfi -i testsrc2=s=160x120:r=15 -vf 'select=eq(n\\,3)' -frames:v 1 "
                                  "-f rawvideo -pix_fmt rgb24 -");
    // Must hold before the subtraction in the next line, which would wrap around if the output
    // were shorter than the pixels. Comparing only the tail skips the PPM header whatever its
    // length.
    ASSERT_GT(ppm.size(), rgb.size());
    EXPECT_TRUE(ppm.substr(ppm.size() - rgb.size()) == rgb) << "bmptopnm reads the frame";
    // JPEG loses detail, so pixels are not compared; the P6 mark only shows that djpeg decodes the
    // file as a colour picture.
    ASSERT_EQ(Y_CapSaveFrame(cap_, File("frame.jpg").c_str(), FILE_JFIF, 24, 2, 0), 1);
    EXPECT_EQ(Shell("djpeg -pnm " + File("frame.jpg") + " | head -c 2"), "P6");
    EXPECT_EQ(Y_CapSaveFrame(cap_, nullptr, FILE_BMP, 24, 0, 0), YX_ERR_PARAMETER);
    ASSERT_EQ(Y_CapCopyToClipboard(cap_), 1);
    ASSERT_TRUE(OpenClipboard(host_));
    // The clipboard owns this handle: it is not freed here, and it has to be unlocked before the
    // clipboard is closed.
    HGLOBAL g = GetClipboardData(CF_DIB);
    ASSERT_NE(g, nullptr);
    const auto *p = static_cast<const uint8_t *>(GlobalLock(g));
    BITMAPINFOHEADER clip;
    std::memcpy(&clip, p, sizeof clip);
    EXPECT_EQ(clip.biWidth, 160);
    EXPECT_EQ(clip.biBitCount, 24);
    // A 24-bit DIB of this kind has no colour table, so the pixels follow the 40-byte header
    // directly.
    EXPECT_TRUE(TopDown(p + 40, 160, 120) == want.substr(3 * one, one));
    GlobalUnlock(g);
    CloseClipboard();

    // frames larger than the format are handed over as the driver gives them
    ASSERT_EQ(Y_CapConnect(cap_, 1), 1);
    ASSERT_EQ(Y_CapGetFrame(cap_), 1);
    ASSERT_EQ(frames.bytes.size(), 5u);
    // Rows of 64 * 3 = 192 bytes need no padding, so the frame is 9216 bytes plus 4096 extra,
    // 13312 in all.
    EXPECT_EQ(frames.bytes[4], uint32_t(64 * 3 * 48 + 4096));
}

// Preview runs on the window's timer and paints the current frame.
TEST_F(Capture, PreviewFollowsTheClock) {
    ASSERT_EQ(Y_CapConnect(cap_, 1), 1);
    // A rate of zero is refused when preview is switched on, but accepted at the end of the test
    // when it is switched off.
    EXPECT_EQ(Y_CapSetPreview(cap_, TRUE, 0.0f, 0), YX_ERR_PARAMETER);
    ASSERT_EQ(Y_CapSetPreview(cap_, TRUE, 10.0f, 0), 1);
    ShowWindow(cap_, SW_SHOW);
    // At 10 frames a second 250 ms covers the ticks at 100 and 200 ms; the pump then handles the
    // timer and paint messages.
    YxTestAdvanceClock(250);
    YxTestPump();
    std::vector<BYTE> rgb(64 * 48 * 3);
    ASSERT_TRUE(YxTestReadWindow(cap_, 0, 0, 64, 48, rgb.data()));
    const std::string frames = Shell("ffmpeg -v error -f lavfi -i testsrc2=s=64x48:r=10 -frames:v 4 -f rawvideo "
                                     "-pix_fmt rgb24 -");
    bool found = false;
    // Any of the first four frames will do, so the test does not depend on how many ticks are
    // merged or which frame was current at the start.
    for (size_t k = 0; k < 4; ++k)
        found |= std::memcmp(frames.data() + k * rgb.size(), rgb.data(), rgb.size()) == 0;
    EXPECT_TRUE(found) << "a preview frame is shown";
    ASSERT_EQ(Y_CapSetPreview(cap_, FALSE, 0.0f, 0), 1);
}

struct FeedLog {
    std::vector<unsigned> msgs;
};
int OnFeed(void *, unsigned int msg, void *user) {
    static_cast<FeedLog *>(user)->msgs.push_back(msg);
    return 1;
}

// One second of a 16-bit sine played into the sink's WAV file, kept in the
// save file, and saved on error only when playing failed.
TEST_F(Capture, SoundOutputReachesTheSink) {
    waveFormatData wf{};
    ASSERT_EQ(Y_CapGetAudFromID(&wf, 0x4), 1); // 11.025 kHz mono 16-bit
    std::vector<int16_t> pcm(11025);
    // The peak of 20000 stays within the 16-bit range, so no sample is clipped or wraps.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(std::lround(20000 * std::sin(2 * M_PI * 300 * i / 11025.0)));
    YxCapTestSetSoundSink(File("sink.wav").c_str());
    void *h = nullptr;
    FeedLog log;
    ASSERT_EQ(Y_CapStartFeedSound(&h, File("saved.wav").c_str(), YX_CAP_WAVE_MAPPER, &wf, 4,
                                  YX_CAP_FEED_SAVEDATA | YX_CAP_FEED_PLAYDATA, OnFeed, &log),
              1);
    for (int part = 0; part < 4; ++part) {
        waveData d{};
        // Multiplying before dividing makes the parts meet without gaps: they start at 0, 2756,
        // 5512 and 8268, and the last takes 2757 samples to reach 11025. Lengths are given in
        // bytes, hence the factor of 2.
        const size_t from = pcm.size() * part / 4, to = pcm.size() * (part + 1) / 4;
        d.lpData = reinterpret_cast<uint8_t *>(pcm.data() + from);
        d.dwBufferLength = uint32_t((to - from) * 2);
        ASSERT_EQ(Y_CapFeedSound(h, &d), 1);
    }
    ASSERT_EQ(Y_CapPauseFeedSound(h, 1), 1);
    // Neither the pause nor the reset may lose data already fed; both files are expected to hold
    // all 11025 samples.
    ASSERT_EQ(Y_CapFeedResetSound(h), 1);
    ASSERT_EQ(Y_CapStopFeedSound(h, 1), 1);
    // One message 0 for each of the four buffers fed, then a single 1 once the feed is stopped.
    EXPECT_EQ(log.msgs, (std::vector<unsigned>{0, 0, 0, 0, 1}));
    EXPECT_EQ(Y_CapStopFeedSound(h, 0), YX_ERR_PARAMETER) << "closed";
    const std::string bytes(reinterpret_cast<const char *>(pcm.data()), pcm.size() * 2);
    for (const char *f : {"sink.wav", "saved.wav"}) {
        std::string info;
        // One soxi call per option gives one line each in a fixed order: rate, channels, bits,
        // samples.
        for (const char *o : {"-r", "-c", "-b", "-s"}) info += Shell(std::string("soxi ") + o + " " + File(f));
        EXPECT_EQ(info, "11025\n1\n16\n11025\n") << f;
        EXPECT_TRUE(Shell("sox " + File(f) + " -t raw -") == bytes) << f;
    }

    // playing into a folder that does not exist fails; the data are saved
    YxCapTestSetSoundSink((dir_ + "/none/sink.wav").c_str());
    for (int flags : {YX_CAP_FEED_PLAYDATA | YX_CAP_FEED_SAVEONERROR, YX_CAP_FEED_PLAYDATA}) {
        // Removes what the first round saved; otherwise the second round, without the save flag,
        // would find that file and fail.
        unlink(File("onerror.wav").c_str());
        ASSERT_EQ(Y_CapStartFeedSound(&h, File("onerror.wav").c_str(), 0, &wf, 2, flags, nullptr, nullptr), 1);
        waveData d{};
        d.lpData = reinterpret_cast<uint8_t *>(pcm.data());
        d.dwBufferLength = 200;
        ASSERT_EQ(Y_CapFeedSound(h, &d), 1);
        // Starting and feeding both succeed; the sink that could not be opened is reported only
        // here, when the feed is stopped.
        EXPECT_EQ(Y_CapStopFeedSound(h, 0), YX_ERR_OPEN);
        EXPECT_EQ(access(File("onerror.wav").c_str(), F_OK) == 0, (flags & YX_CAP_FEED_SAVEONERROR) != 0) << flags;
    }
    waveFormatData odd = wf;
    // PCM has format tag 1; any other tag is refused, here and in Y_CapGetAudioPeak.
    odd.wFormatTag = 2;
    EXPECT_EQ(Y_CapStartFeedSound(&h, nullptr, 0, &odd, 2, YX_CAP_FEED_PLAYDATA, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CapStartFeedSound(&h, nullptr, 0, &wf, 2, YX_CAP_FEED_SAVEDATA, nullptr, nullptr), YX_ERR_PARAMETER)
        << "nowhere to save";
}

// Recording hands over sine buffers on its own thread; their peak.
TEST_F(Capture, RecordingGivesTheSineSource) {
    waveFormatData wf{};
    ASSERT_EQ(Y_CapGetAudFromID(&wf, 0x1), 1);
    void *h = nullptr;
    Waves waves;
    EXPECT_EQ(Y_CapOpenRecord(&h, 0, &wf, 4, 0, OnWave, &waves), YX_ERR_PARAMETER);
    // In 8-bit mono 441 bytes are 441 samples, so each buffer lasts 441 / 11025 = 40 ms. The call
    // above passes a size of 0 and is refused.
    ASSERT_EQ(Y_CapOpenRecord(&h, YX_CAP_WAVE_MAPPER, &wf, 4, 441, OnWave, &waves), 1);
    ASSERT_EQ(Y_CapStartRecord(h), 1);
    // Waits at most 200 * 10 ms = 2 seconds for five buffers. The lock's inner scope ends before
    // the sleep, since OnWave needs the same mutex to add a buffer.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard<std::mutex> lock(waves.mu);
            if (waves.buffers >= 5) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(Y_CapStopRecord(h), 1);
    ASSERT_EQ(Y_CapCloseRecord(h), 1);
    EXPECT_EQ(Y_CapCloseRecord(h), YX_ERR_PARAMETER);
    // Read without the lock from here on, which relies on no callback arriving once recording is
    // stopped and closed.
    ASSERT_GE(waves.buffers, 5);
    EXPECT_EQ(waves.data.size(), size_t(waves.buffers) * 441);
    const std::string sine = Sine(11025, "u8", 1);
    // What was recorded must be a prefix of the sine. One second has room for 25 buffers of 441
    // samples, far more than the loop waits for.
    EXPECT_TRUE(sine.compare(0, waves.data.size(), waves.data) == 0) << "sine's samples in order";
    for (std::thread::id t : waves.threads) EXPECT_NE(t, std::this_thread::get_id());

    waveData d{};
    d.lpData = reinterpret_cast<uint8_t *>(waves.data.data());
    d.dwBytesRecorded = uint32_t(waves.data.size());
    int peak = -1, want = 0;
    // 8-bit PCM is unsigned with silence at 128, so the cast to uint8_t has to come before the
    // subtraction; a byte of 112 gives 16.
    for (char c : waves.data) want = std::max(want, std::abs(int(uint8_t(c)) - 128));
    ASSERT_EQ(Y_CapGetAudioPeak(&wf, &d, &peak), 1);
    EXPECT_EQ(peak, want);
    EXPECT_EQ(peak, 16) << "sine's amplitude of one eighth";
    // The negative extreme tests the width of the result: its magnitude, 32768, does not fit in an
    // int16_t.
    const int16_t s16[3] = {100, -32768, 5};
    waveFormatData w16{};
    ASSERT_EQ(Y_CapGetAudFromID(&w16, 0x4), 1);
    d.lpData = reinterpret_cast<uint8_t *>(const_cast<int16_t *>(s16));
    d.dwBytesRecorded = sizeof s16;
    ASSERT_EQ(Y_CapGetAudioPeak(&w16, &d, &peak), 1);
    EXPECT_EQ(peak, 32768);
    w16.wFormatTag = 2;
    EXPECT_EQ(Y_CapGetAudioPeak(&w16, &d, &peak), YX_ERR_PARAMETER) << "PCM only";
}

void OnLine(_MIXERLINEINFO *l, void *user) {
    static_cast<std::vector<std::string> *>(user)->push_back(std::string(l->szDstName) + "/" + l->szSrcName + "/" +
                                                             std::to_string(l->lSrcType) + "/" +
                                                             std::to_string(l->lSrcId));
}

TEST_F(Capture, MixerKeepsWhatIsSet) {
    std::vector<std::string> lines;
    EXPECT_EQ(Y_CapEnumMixerLines(YX_CAP_ENUM_WAVE_IN, OnLine, &lines), 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"Recording Control/Microphone/3/4", "Recording Control/Line In/2/5"}));
    lines.clear();
    EXPECT_EQ(Y_CapEnumMixerLines(YX_CAP_ENUM_ALL, OnLine, &lines), 4);
    // Fails the build, not the test run, if a change in the struct moves either field.
    static_assert(offsetof(_MIXERLINEINFO, szSrcName) == 148 && offsetof(_MIXERLINEINFO, lSrcTargetId) == 256);
    ASSERT_EQ(Y_CapSetVolume(0, 1, 1000, 65535), 1);
    // b starts at 7 so that a getter that writes nothing is noticed.
    uint32_t l = 0, r = 0, b = 7;
    ASSERT_EQ(Y_CapGetVolume(0, 1, &l, &r), 1);
    EXPECT_EQ(l, 1000u);
    EXPECT_EQ(r, 65535u);
    EXPECT_EQ(Y_CapSetVolume(0, 1, 65536, 0), YX_ERR_PARAMETER);
    // Any non-zero value counts as on: 5 is set and 1 is read back.
    ASSERT_EQ(Y_CapSetMute(0, 2, 5), 1);
    ASSERT_EQ(Y_CapGetMute(0, 2, &b), 1);
    EXPECT_EQ(b, 1u);
    ASSERT_EQ(Y_CapSetSelect(0, 5, 1), 1);
    ASSERT_EQ(Y_CapGetSelect(0, 5, &b), 1);
    EXPECT_EQ(b, 1u);
    EXPECT_EQ(Y_CapSetSelect(0, 1, 1), YX_ERR_PARAMETER) << "not a recording source";
    EXPECT_EQ(Y_CapGetMute(1, 2, &b), YX_ERR_PARAMETER) << "no such device";
    EXPECT_EQ(Y_CapGetVolume(0, 9, &l, &r), YX_ERR_PARAMETER) << "no such line";
}

struct Pick {
    int index;
    bool cancel;
    // Stays -1 until the dialog has been seen. LB_GETCURSEL also gives -1 when nothing is
    // selected, so a test expecting a row fails in both cases.
    int shown = -1;
};
// Plays the user: notes the row selected at the start, then picks a row and presses OK, or
// cancels. TRUE reports that it acted; once shown is set it leaves later calls alone.
BOOL PickScript(HWND dlg, void *ctx) {
    auto *p = static_cast<Pick *>(ctx);
    if (p->shown >= 0) return FALSE;
    p->shown = int(SendDlgItemMessageA(dlg, 100, LB_GETCURSEL, 0, 0));
    if (p->cancel) {
        YxTestDlgClick(dlg, IDCANCEL);
    } else {
        YxTestDlgChoose(dlg, 100, p->index, FALSE);
        YxTestDlgClick(dlg, IDOK);
    }
    return TRUE;
}

TEST_F(Capture, FormatsAndTheChooser) {
    // Doubles from 0x1 to 0x800, twelve flags in all, and checks that each survives the trip to a
    // format and back.
    for (uint32_t bit = 1; bit <= 0x800; bit <<= 1) {
        waveFormatData f{};
        uint32_t back = 0;
        ASSERT_EQ(Y_CapGetAudFromID(&f, bit), 1);
        ASSERT_EQ(Y_CapGetIDFromAud(&f, &back), 1);
        EXPECT_EQ(back, bit);
    }
    waveFormatData f{};
    // flag starts at a value that is not a valid answer, so the 0 expected below must have been
    // written by the call.
    uint32_t size = 0, flag = 9;
    f.wFormatTag = 2;
    ASSERT_EQ(Y_CapGetIDFromAud(&f, &flag), 1);
    EXPECT_EQ(flag, 0u) << "no flag fits";
    ASSERT_EQ(Y_CapGetDefaultAudFormat(nullptr, &size, nullptr, nullptr), 1);
    EXPECT_EQ(size, 18u);
    ASSERT_EQ(Y_CapGetDefaultAudFormat(&f, &size, nullptr, nullptr), 1);
    EXPECT_EQ(f.nSamplesPerSec, 11025u);
    uint32_t metric = 0;
    ASSERT_EQ(Y_CapGetMetrics(YX_CAP_METRIC_MAX_AUDIO_FORMAT, &metric), 1);
    EXPECT_GE(metric, 18u);
    EXPECT_EQ(Y_CapGetMetrics(1, &metric), YX_ERR_PARAMETER);

    ASSERT_EQ(Y_CapGetAudFromID(&f, 0x40), 1);
    Pick pick{5, false};
    // Has to be set before the chooser opens, because the script is what answers the dialog.
    YxTestSetDialogScript(PickScript, &pick);
    size = 18;
    EXPECT_EQ(Y_CapChooseAudFormat(host_, &f, &size, nullptr, nullptr, 0x40), 1);
    // Rows follow the flag bits: 0x40 is 1 << 6, so row 6 is selected at first, and choosing row 5
    // gives 1 << 5 = 0x20.
    EXPECT_EQ(pick.shown, 6) << "started on the format given";
    ASSERT_EQ(Y_CapGetIDFromAud(&f, &flag), 1);
    EXPECT_EQ(flag, 0x20u);
    // Assigning a new Pick sets shown back to -1, without which the script would not act again;
    // the registered pointer stays valid because the object is the same.
    pick = Pick{0, true};
    EXPECT_EQ(Y_CapChooseAudFormat(host_, &f, &size, nullptr, nullptr, 0), YX_CAP_ERR_CANCELLED);
    // With 0 as the last argument the list starts at row 0, although f still holds the format of
    // row 5.
    EXPECT_EQ(pick.shown, 0);
    // pick is a local variable, so the script must be removed before the test returns and the
    // pointer dangles.
    YxTestSetDialogScript(nullptr, nullptr);
    size = 10;
    EXPECT_EQ(Y_CapChooseAudFormat(host_, &f, &size, nullptr, nullptr, 0), YX_ERR_BUFFER_TOO_SMALL);
}

} // namespace
