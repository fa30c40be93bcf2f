// Stand-in for the outside capture library: fake drivers that tests
// describe, fed by ffmpeg's test sources; a capture window per client that
// previews on the platform's clock, captures synchronously into an AVI work
// file, grabs single frames and hands frames and sound to the callbacks.
#include "export_guard.h"

#include "av_capture.h"

#include <yx/yxcapture.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using yxcap::Stride;

// Ties each capture window to a CapWin in the map of State, found again by Of and Connected. A
// window is created, connected to a driver and then previews, grabs or captures; Connected turns
// away windows without a driver. Preview and single frames come from the window's own source
// through Grab, while Capture opens sources of its own and runs its whole loop inside
// Y_CapStartCapture. Callbacks in that loop may pump messages, so the capturing and stop flags
// keep other calls from disturbing it. The mutex of State guards the driver list, the window map
// and the class, not the fields of a CapWin.
constexpr const char *kWindowClass = "YxCaptureWindow";
constexpr UINT_PTR kPreviewTimer = 1;

// options has one bit for each option number, and waveBits uses the format bits 0x1 to 0x800. The
// defaults stand in for values that YxCapTestSetDrivers does not accept.
struct Driver {
    std::string name;
    uint32_t options = 0, waveBits = 0;
    int width = 160, height = 120, fps = 15, extra = 0;
};

// All that belongs to one capture window. The map owns it together with whatever call is running
// on it, so a callback may destroy the window while Capture still uses the object.
struct CapWin {
    YxCapTestState state{};
    YXCAPOPTIONS options{};
    YXCAPSTATUSPROC status = nullptr;
    void *statusUser = nullptr;
    YXCAPVIDEOPROC video = nullptr;
    void *videoUser = nullptr;
    YXCAPWAVEPROC wave = nullptr;
    void *waveUser = nullptr;
    Driver driver;
    int width = 0, height = 0; // the video format
    int offsetX = 0, offsetY = 0;
    bool capturing = false, stop = false;
    uint32_t frames = 0, dropped = 0, waveSamples = 0, elapsedMs = 0;
    int lastStatus = 1;
    HPALETTE palette = nullptr;
    std::vector<uint8_t> frame; // the current frame, a bottom-up DIB image
    uint32_t frameTime = 0;
    yxcap::VideoSource grab; // preview and single frames
    uint32_t grabbed = 0;
    // Set while a single-frame file is open; a capture and a change of video format are refused
    // meanwhile.
    std::unique_ptr<yxcap::AviWriter> single;
    ~CapWin() {
        if (palette) DeleteObject(reinterpret_cast<HGDIOBJ>(palette));
    }
};

struct State {
    std::mutex mu;
    std::vector<Driver> drivers;
    std::map<HWND, std::shared_ptr<CapWin>> windows;
    ATOM windowClass = 0;
    HWND last = nullptr;
};
// Made on first use and not destroyed, so calls made while the process shuts down still find it.
State &S() {
    static auto *s = new State;
    return *s;
}

// Null for a handle that is not in the map or is no longer a window. The caller's shared_ptr
// outlives the map entry.
std::shared_ptr<CapWin> Of(HWND h) {
    std::lock_guard<std::mutex> lock(S().mu);
    auto it = S().windows.find(h);
    return it == S().windows.end() || !IsWindow(h) ? nullptr : it->second;
}
// A window counts as connected when nConnected holds a driver index; -1 means none.
std::shared_ptr<CapWin> Connected(HWND h) {
    std::shared_ptr<CapWin> c = Of(h);
    return c && c->state.nConnected >= 0 ? c : nullptr;
}

// Rows are padded to 32 bits: a width of 162 needs 486 bytes and takes 488, so 120 rows make
// 58560.
uint32_t ImageBytes(const CapWin &c) { return uint32_t(Stride(c.width)) * uint32_t(c.height); }

// The positive height marks the image as bottom-up, as ToDib makes it, and the zeroed
// biCompression means plain RGB.
BITMAPINFOHEADER Header(const CapWin &c) {
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof bi;
    bi.biWidth = c.width;
    bi.biHeight = c.height;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    bi.biSizeImage = ImageBytes(c);
    return bi;
}

double GrabRate(const CapWin &c) {
    return c.state.bPreview && c.state.fPreviewRate > 0 ? c.state.fPreviewRate : double(c.driver.fps);
}

// The next frame of the window's own source as the current frame.
bool Grab(CapWin &c) {
    // A new size from Y_CapSetVidFormat or Y_CapConnect takes effect here, at the next grab, by
    // opening the source again.
    if (c.grab.Width() != c.width || c.grab.Height() != c.height) {
        if (!c.grab.Open(c.width, c.height, GrabRate(c))) return false;
        // Frame times begin again at 0 with a new source.
        c.grabbed = 0;
    }
    if (!c.grab.Next(c.frame)) return false;
    // The time is worked out from the frame number, not from a clock: frame 3 at 15 a second is at
    // 200 ms.
    c.frameTime = uint32_t(std::lround(c.grabbed * 1000.0 / GrabRate(c)));
    ++c.grabbed;
    return true;
}
// The size tells whether there is an image. Connecting and changing the format clear the frame, so
// an image from before does not pass. An existing frame is kept and no new one is drawn from the
// source.
bool HaveFrame(CapWin &c) { return c.frame.size() == ImageBytes(c) || Grab(c); }

// The frame to the video callback: the format's bytes and, for a driver
// that a test makes misbehave, more.
int DeliverFrame(CapWin &c, uint32_t time) {
    // 1 means go on, so a missing callback does not end a capture.
    if (!c.video) return 1;
    // The callback gets a copy, so it may change the bytes, or grab another frame, without
    // touching what is painted or saved.
    std::vector<uint8_t> data(c.frame);
    data.resize(data.size() + size_t(c.driver.extra), 0xA5);
    videoData v{};
    v.lpData = data.data();
    v.dwBytesUsed = v.dwBufferLength = uint32_t(data.size());
    v.dwTimeCaptured = time;
    return c.video(&v, c.videoUser);
}

// BeginPaint and EndPaint run even when there is nothing to draw; otherwise the area would stay
// invalid and Windows would keep sending WM_PAINT.
void Paint(HWND h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    std::shared_ptr<CapWin> c = Of(h);
    // The size check keeps SetDIBitsToDevice from reading past a frame that is empty or has other
    // dimensions.
    if (c && c->state.nConnected >= 0 && c->frame.size() == ImageBytes(*c)) {
        BITMAPINFO bi{};
        bi.bmiHeader = Header(*c);
        SetDIBitsToDevice(dc, c->offsetX, c->offsetY, DWORD(c->width), DWORD(c->height), 0, 0, 0, UINT(c->height),
                          c->frame.data(), &bi, DIB_RGB_COLORS);
    }
    EndPaint(h, &ps);
}

LRESULT CALLBACK CapWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_TIMER:
        if (w == kPreviewTimer) {
            std::shared_ptr<CapWin> c = Of(h);
            // No preview during a capture: messages pumped by a callback can bring the timer here,
            // and a grab would overwrite the frame the capture works on.
            if (c && c->state.bPreview && c->state.nConnected >= 0 && !c->capturing && Grab(*c))
                InvalidateRect(h, nullptr, FALSE);
            return 0;
        }
        break;
    case WM_PAINT:
        Paint(h);
        return 0;
    case WM_DESTROY: {
        KillTimer(h, kPreviewTimer);
        std::shared_ptr<CapWin> c;
        {
            // The entry leaves the map under the mutex, but c keeps the object until the mutex is
            // released, so closing the file and freeing the CapWin happen unlocked.
            std::lock_guard<std::mutex> lock(S().mu);
            auto it = S().windows.find(h);
            if (it != S().windows.end()) c = it->second, S().windows.erase(it);
        }
        // A single-frame file still open is finished, not abandoned.
        if (c && c->single) c->single->Close(1);
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(h, msg, w, l);
}

HPALETTE GreyPalette() {
    // LOGPALETTE already contains one entry, so 255 more make 256.
    std::vector<uint8_t> mem(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto *lp = reinterpret_cast<LOGPALETTE *>(mem.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
        // Equal red, green and blue give the greys from black at 0 to white at 255.
        lp->palPalEntry[i].peRed = lp->palPalEntry[i].peGreen = lp->palPalEntry[i].peBlue = BYTE(i);
        lp->palPalEntry[i].peFlags = 0;
    }
    return CreatePalette(lp);
}

// Sound buffers of a capture go to the callback on a thread of their own.
class WaveThread {
public:
    WaveThread(YXCAPWAVEPROC pfn, void *user) : pfn_(pfn), user_(user), thread_([this] { Run(); }) {}
    // Returns after the queue has been worked off, so the buffers posted before it are dealt with
    // first. pfn and user must stay valid until then.
    ~WaveThread() {
        {
            std::lock_guard<std::mutex> lock(mu_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    // Does not wait for the callback. The queue has no limit, so a slow callback makes it grow
    // while the capture runs on.
    void Post(std::vector<uint8_t> data) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            queue_.push_back(std::move(data));
        }
        cv_.notify_all();
    }

private:
    // Takes buffers in the order they were posted, with the mutex released during the callback so
    // that Post is not held up.
    void Run() {
        std::unique_lock<std::mutex> lock(mu_);
        bool go = true;
        for (;;) {
            cv_.wait(lock, [this] { return done_ || !queue_.empty(); });
            // Empty after the wait can only mean done_, so buffers still queued are handled before
            // the thread ends.
            if (queue_.empty()) return;
            std::vector<uint8_t> b = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            // After a result other than 1 the remaining buffers are taken out but no longer passed
            // on. The capture itself does not stop for it.
            if (go) {
                waveData wd{};
                wd.lpData = b.data();
                wd.dwBufferLength = wd.dwBytesRecorded = uint32_t(b.size());
                wd.dwFlags = 1; // done
                go = pfn_(&wd, user_) == 1;
            }
            lock.lock();
        }
    }
    YXCAPWAVEPROC pfn_;
    void *user_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::vector<uint8_t>> queue_;
    bool done_ = false;
    // Declared last because members are built in this order: the thread starts at once and uses
    // the mutex, the queue and done_.
    std::thread thread_;
};

// Writes the whole work file before it returns. Frames are made as fast as they can be written,
// and their times come from the frame number. The result is 1 or the status that ended the
// capture.
int Capture(HWND hCap, CapWin &c) {
    // A copy, so options changed by a callback count for the next capture and not for this one.
    const YXCAPOPTIONS o = c.options;
    const double fps = o.fFramesPerSec > 0 ? o.fFramesPerSec : 15.0;
    // A time limit turns into a number of frames: 15 a second for 2 seconds makes 30. Without it
    // the frame limit counts, and 0 there means 100.
    const long frames = o.fLimitEnabled ? std::lround(fps * o.wTimeLimit)
                                        : static_cast<long>(o.dwFramesLimit ? o.dwFramesLimit : 100);
    const waveFormatData wf = c.state.audio;
    // Sound in a format the sources cannot make is left out, and the capture goes on with video
    // alone.
    const bool sound = o.fCaptureAudio && yxcap::PlainPcm(wf);
    yxcap::VideoSource src;
    yxcap::SoundSource audio;
    // The sources are opened before the file, so a failure here leaves an earlier work file
    // untouched.
    if (!src.Open(c.width, c.height, fps) || (sound && !audio.Open(int(wf.nSamplesPerSec), wf.nChannels, wf.wBitsPerSample)))
        return YX_ERR_NOT_AVAILABLE;
    yxcap::AviWriter file;
    int st = file.Open(c.state.szWorkFile, c.width, c.height, fps, sound ? &wf : nullptr);
    if (st != 1) return file.Close(st);
    std::unique_ptr<WaveThread> waves;
    // The thread is there for the callback alone; without one the sound still goes to the file.
    if (sound && c.wave) waves.reset(new WaveThread(c.wave, c.waveUser));
    c.frames = c.dropped = c.waveSamples = c.elapsedMs = 0;
    // stop is cleared here, so a Y_CapStopCapture from before the start has no effect. capturing
    // makes a second start, a connect or a format change from a callback fail.
    c.capturing = true, c.stop = false;
    std::vector<uint8_t> chunk;
    uint64_t samplesDone = 0;
    bool go = true;
    // stop is looked at between frames, so the frame in progress is completed.
    for (long k = 0; st == 1 && go && k < frames && !c.stop; ++k) {
        if (!src.Next()) {
            st = YX_ERR_NOT_AVAILABLE;
            break;
        }
        // the image of a frame is made only for those who see it
        if (c.video) src.ToDib(c.frame);
        st = file.PutVideo(src.Last());
        const uint32_t time = uint32_t(std::lround(k * 1000.0 / fps));
        c.frameTime = time;
        if (sound && st == 1) {
            // the sound up to the end of this frame
            const uint64_t upTo = uint64_t(std::llround(double(k + 1) * wf.nSamplesPerSec / fps));
            chunk.resize(size_t(upTo - samplesDone) * wf.nBlockAlign);
            if (!audio.Read(chunk.data(), chunk.size())) st = YX_ERR_NOT_AVAILABLE;
            if (st == 1) st = file.PutAudio(chunk.data(), chunk.size());
            // Post takes its vector by value, so the thread has its own copy and chunk can be
            // reused for the next frame.
            if (waves && !chunk.empty()) waves->Post(chunk);
            samplesDone = upTo;
            c.waveSamples = uint32_t(samplesDone);
        }
        ++c.frames;
        // The end of this frame, where time above is its start: at 15 a second the first frame has
        // time 0 and elapsed 67 ms.
        c.elapsedMs = uint32_t(std::lround((k + 1) * 1000.0 / fps));
        // A result other than 1 ends the capture after this frame, which is already in the file,
        // and is not treated as an error.
        if (c.video) go = DeliverFrame(c, time) == 1;
        char text[64];
        std::snprintf(text, sizeof text, "Captured %u frames", c.frames);
        // the callback may dispatch messages that stop the capture
        if (go && c.status && !c.status(text, c.statusUser)) break;
        // A callback may have destroyed the window. c is still valid, because Y_CapStartCapture
        // holds a shared_ptr to it.
        if (!IsWindow(hCap)) break;
    }
    // Waits for the queued sound, so the wave callback is not called any more once the capture has
    // returned.
    waves.reset();
    if (c.frames && !c.video) src.ToDib(c.frame); // the current frame is the last one
    c.capturing = false;
    return file.Close(st);
}

} // namespace

YX_EXTERN_C YX_EXPORT HWND Y_CapCreateWin(const char *pszTitle, DWORD dwStyle, int x, int y, int cx, int cy,
                                          HWND hParent) try {
    // The module this code lives in, which need not be the program, owns the class and the window.
    HINSTANCE self = YxModuleFromAddress(reinterpret_cast<const void *>(&CapWindowProc));
    {
        std::lock_guard<std::mutex> lock(S().mu);
        // The class is registered once and shared by all capture windows. After a failure
        // windowClass stays 0, so the next call tries again.
        if (!S().windowClass) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = CapWindowProc;
            wc.hInstance = self;
            wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            wc.lpszClassName = kWindowClass;
            S().windowClass = RegisterClassA(&wc);
            if (!S().windowClass) return nullptr;
        }
    }
    // Created without the mutex, because Windows calls CapWindowProc during creation and its
    // handlers lock it. The window is not in the map yet, so Of gives null for those messages.
    HWND h = CreateWindowExA(0, kWindowClass, pszTitle ? pszTitle : "", dwStyle, x, y, cx, cy, hParent, nullptr,
                             self, nullptr);
    if (!h) return nullptr;
    auto c = std::make_shared<CapWin>();
    c->state.nConnected = -1;
    c->options.fFramesPerSec = 15.0f;
    c->options.wTimeLimit = 1;
    c->options.wNumVideoRequested = 32;
    c->options.fCaptureAudio = 1;
    c->options.wPercentDropForError = 10;
    c->options.fAbortLeftMouse = 1;
    // Sound starts out as 11025 Hz, mono, 8-bit.
    Y_CapGetAudFromID(&c->state.audio, 0x1);
    c->palette = GreyPalette();
    std::lock_guard<std::mutex> lock(S().mu);
    S().windows[h] = std::move(c);
    S().last = h;
    return h;
} YX_CATCH(0)

YX_EXTERN_C YX_EXPORT int Y_CapEnumDrivers(YXCAPENUMPROC pfn, void *pUser) try {
    std::vector<Driver> drivers;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        // The list is copied so that pfn runs without the mutex and may call functions that lock
        // it.
        drivers = S().drivers;
    }
    // Without a callback the call just counts the drivers.
    if (!pfn) return static_cast<int>(drivers.size());
    int n = 0;
    char version[] = "Version: 1.0";
    for (const Driver &d : drivers) {
        ++n;
        // The driver at which pfn stops is counted too: stopping at the second of three returns 2.
        if (!pfn(n - 1, d.name.c_str(), version, pUser)) break;
    }
    return n;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapConnect(HWND hCap, int nDriver) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c || c->capturing) return YX_ERR_PARAMETER;
    Driver d;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        if (nDriver < 0 || nDriver >= static_cast<int>(S().drivers.size())) {
            // A bad index also disconnects the window from the driver it had.
            c->state.nConnected = -1;
            return YX_ERR_PARAMETER;
        }
        d = S().drivers[size_t(nDriver)];
    }
    c->state.nConnected = nDriver;
    // The window keeps its own copy, so a later YxCapTestSetDrivers does not change a connected
    // driver.
    c->driver = d;
    c->width = d.width, c->height = d.height;
    // Connecting resets the size and the frame rate to the driver's; the other options stay as
    // they were set.
    c->options.fFramesPerSec = float(d.fps);
    c->frame.clear();
    c->grab.Reset();
    c->frames = c->dropped = c->waveSamples = c->elapsedMs = 0;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapDisconnect(HWND hCap) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c) return YX_ERR_PARAMETER;
    c->state.nConnected = -1;
    c->state.bPreview = c->state.bOverlay = FALSE;
    KillTimer(hCap, kPreviewTimer);
    // A single-frame file in progress is finished here, since Y_CapStopSingleFrame needs a
    // connected window.
    if (c->single) {
        c->single->Close(1);
        c->single.reset();
    }
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapIsOptionAvailable(HWND hCap, int nOption) try {
    std::shared_ptr<CapWin> c = Connected(hCap);
    if (!c) return 0;
    const Driver &d = c->driver;
    if (nOption == YX_CAP_AUD_SUPPORT) return d.waveBits ? 1 : 0;
    // powers of two are the wave format bits 0x1 .. 0x800; the dialog and
    // overlay options (3, 5, 6, 7, 9, 17) are not
    const uint32_t bit = static_cast<uint32_t>(nOption);
    // One number range serves two kinds of question. 4 is a power of two and asks for wave format
    // bit 0x4, while 6 is not (6 & 5 is 4) and asks for bit 6 of the options.
    if (nOption > 0 && !(bit & (bit - 1))) return bit <= 0x800 && (d.waveBits & bit) ? 1 : 0;
    // The upper limit keeps the shift within 32 bits.
    return nOption > 0 && nOption < 32 && (d.options >> nOption) & 1 ? 1 : 0;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapDisplayDlg(HWND hCap, int nDialog) try {
    std::shared_ptr<CapWin> c = Connected(hCap);
    if (!c || nDialog < 0 || nDialog > 9 || !((c->driver.options >> nDialog) & 1)) return YX_ERR_PARAMETER;
    // No dialog is shown; the count can be read through YxCapTestGetState.
    ++c->state.nDialogs[nDialog];
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapGetVidFormat(HWND hCap, void *pBuffer, uint32_t *pnSize) try {
    std::shared_ptr<CapWin> c = Connected(hCap);
    if (!c || !pnSize) return YX_ERR_PARAMETER;
    constexpr uint32_t kSize = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD);
    if (!pBuffer) {
        *pnSize = kSize;
        return 1;
    }
    // A buffer for the header alone is enough; one of 40 bytes gets no colour entry. A larger one
    // has its size set to 44, the bytes written.
    if (*pnSize < sizeof(BITMAPINFOHEADER)) return YX_ERR_BUFFER_TOO_SMALL;
    uint8_t out[kSize] = {};
    const BITMAPINFOHEADER bi = Header(*c);
    std::memcpy(out, &bi, sizeof bi);
    *pnSize = std::min(*pnSize, kSize);
    std::memcpy(pBuffer, out, *pnSize);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetVidFormat(HWND hCap, const void *pFormat, uint32_t uSize) try {
    std::shared_ptr<CapWin> c = Connected(hCap);
    // Refused while a file is being written, because its frame size was fixed when it was opened.
    if (!c || !pFormat || uSize < sizeof(BITMAPINFOHEADER) || c->capturing || c->single) return YX_ERR_PARAMETER;
    BITMAPINFOHEADER bi;
    // Copied out because the caller's pointer may not be aligned.
    std::memcpy(&bi, pFormat, sizeof bi);
    // A negative height, which marks a top-down image, fails the lower limit as well.
    if (bi.biBitCount != 24 || bi.biCompression != 0 || bi.biWidth < 16 || bi.biWidth > 4096 || bi.biHeight < 16 ||
        bi.biHeight > 4096 || (bi.biWidth & 1) || (bi.biHeight & 1))
        return YX_ERR_PARAMETER;
    c->width = bi.biWidth, c->height = bi.biHeight;
    // The old image has the old size. The source is not touched here; Grab sees the difference and
    // opens it again.
    c->frame.clear();
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetPreview(HWND hCap, BOOL bOn, float fFramesPerSec, int nReserved) try {
    (void)nReserved;
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c) return YX_ERR_PARAMETER;
    // Written as a negated range so that a NaN is refused too.
    if (bOn && !(fFramesPerSec > 0 && fFramesPerSec <= 1000)) return YX_ERR_PARAMETER;
    const bool rateChanged = bOn && (!c->state.bPreview || c->state.fPreviewRate != fFramesPerSec);
    c->state.bPreview = bOn ? TRUE : FALSE;
    if (bOn) c->state.fPreviewRate = fFramesPerSec;
    if (rateChanged) c->grab.Reset(); // the source follows the preview rate
    if (bOn)
        SetTimer(hCap, kPreviewTimer, UINT(std::max(1L, std::lround(1000.0 / fFramesPerSec))), nullptr);
    else
        KillTimer(hCap, kPreviewTimer);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetOverlay(HWND hCap, BOOL bOn) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c) return YX_ERR_PARAMETER;
    // Switching off works in any state; switching on needs a connected driver that has the overlay
    // option.
    if (bOn && (c->state.nConnected < 0 || !((c->driver.options >> YX_CAP_OVERLAY) & 1))) return YX_ERR_NOT_AVAILABLE;
    c->state.bOverlay = bOn ? TRUE : FALSE;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetVidOffset(HWND hCap, int nX, int nY) try {
    std::shared_ptr<CapWin> c = Connected(hCap);
    if (!c) return YX_ERR_PARAMETER;
    c->offsetX = nX, c->offsetY = nY;
    // The background is erased, since moving the image uncovers parts where the old one still
    // shows.
    InvalidateRect(hCap, nullptr, TRUE);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetWorkFile(HWND hCap, const char *pszFile, int nSize) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c) return YX_ERR_PARAMETER;
    if (pszFile) {
        // An equal length is refused as well, because the terminating null needs a place.
        if (std::strlen(pszFile) >= sizeof c->state.szWorkFile) return YX_ERR_PARAMETER;
        std::strcpy(c->state.szWorkFile, pszFile);
    } else {
        if (nSize < 0) return YX_ERR_PARAMETER;
        c->state.nFileSize = nSize;
    }
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapCopyFileAs(HWND hCap, const char *pszFile) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    // Refused during a capture, when the work file is not finished yet.
    if (!c || !pszFile || !*pszFile || !c->state.szWorkFile[0] || c->capturing) return YX_ERR_PARAMETER;
    return yxcap::CopyWhole(c->state.szWorkFile, pszFile);
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapGetOptions(HWND hCap, YXCAPOPTIONS *pOptions) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c || !pOptions) return YX_ERR_PARAMETER;
    *pOptions = c->options;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetOptions(HWND hCap, YXCAPOPTIONS *pOptions) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c || !pOptions) return YX_ERR_PARAMETER;
    // The checks come before the assignment, so refused options leave the old ones in full. The
    // negated range also refuses a NaN.
    if (!(pOptions->fFramesPerSec > 0 && pOptions->fFramesPerSec <= 1000) || pOptions->wTimeLimit < 0 ||
        pOptions->wPercentDropForError > 100)
        return YX_ERR_PARAMETER;
    c->options = *pOptions;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapGetStatus(HWND hCap, tagCAPSTATUSINFO *pStatus) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c || !pStatus) return YX_ERR_PARAMETER;
    // Works during a capture too: the status callback can read frames and elapsed time here as
    // they advance.
    tagCAPSTATUSINFO s{};
    s.uiImageWidth = uint32_t(c->width);
    s.uiImageHeight = uint32_t(c->height);
    s.dwCurrentVideoFrame = c->frames;
    s.dwCurrentVideoFramesDropped = c->dropped;
    s.dwCurrentWaveSamples = c->waveSamples;
    s.dwCurrentTimeElapsedMS = c->elapsedMs;
    // The palette still belongs to the window and is deleted with it, so the caller must not
    // delete it.
    s.hPalCurrent = c->palette;
    s.fLiveWindow = c->state.bPreview;
    s.fOverlayWindow = c->state.bOverlay;
    s.fCapturingNow = c->capturing;
    s.nLastStatus = c->lastStatus;
    *pStatus = s;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapGetAudFromID(YXWAVEFORMATEX *pFormat, uint32_t uFormatBit) try {
    // Exactly one bit from 0x1 to 0x800 is accepted, which also makes sure that the search below
    // ends.
    if (!pFormat || !uFormatBit || (uFormatBit & (uFormatBit - 1)) || uFormatBit > 0x800) return YX_ERR_PARAMETER;
    int n = 0;
    while (!(uFormatBit >> n & 1)) ++n;
    static const uint32_t rates[3] = {11025, 22050, 44100};
    YXWAVEFORMATEX f{};
    f.wFormatTag = 1; // PCM
    // The bit number holds the format: its lowest bit is stereo, the next is 16-bit, and the rest
    // picks the rate. 0x40 is number 6, so mono, 16-bit and rates[1], which is 22050, with 2 bytes
    // a frame and 44100 bytes a second.
    f.nChannels = static_cast<uint16_t>(n & 1 ? 2 : 1);
    f.wBitsPerSample = static_cast<uint16_t>(n & 2 ? 16 : 8);
    f.nSamplesPerSec = rates[n / 4];
    f.nBlockAlign = static_cast<uint16_t>(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    *pFormat = f;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetAudFormat(HWND hCap, const YXWAVEFORMATEX *pFormat, int cbFormat) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c || !pFormat || cbFormat < 16 || c->capturing) return YX_ERR_PARAMETER;
    YXWAVEFORMATEX f{};
    // Reads no more than the caller says is there and writes no more than f holds; fields not
    // given stay 0.
    std::memcpy(&f, pFormat, std::min<size_t>(sizeof f, size_t(cbFormat)));
    // The two bytes of cbSize end at 18, so a shorter format cannot hold it whole.
    if (cbFormat < 18) f.cbSize = 0;
    if (!yxcap::PlainPcm(f)) return YX_ERR_PARAMETER;
    f.cbSize = 0;
    c->state.audio = f;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapGetAudFormat(HWND hCap, waveFormatData *pFormat, uint32_t *puSize) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c || !puSize) return YX_ERR_PARAMETER;
    if (!pFormat) {
        *puSize = sizeof(waveFormatData);
        return 1;
    }
    if (*puSize < sizeof(waveFormatData)) return YX_ERR_BUFFER_TOO_SMALL;
    *pFormat = c->state.audio;
    *puSize = sizeof(waveFormatData);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetStatusCB(HWND hCap, YXCAPSTATUSPROC pfn, void *pUser) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c) return YX_ERR_PARAMETER;
    c->status = pfn, c->statusUser = pUser;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapStartCapture(HWND hCap) try {
    std::shared_ptr<CapWin> c = Connected(hCap);
    if (!c || c->capturing || c->single || !c->state.szWorkFile[0]) return YX_ERR_PARAMETER;
    // Does not return until the capture is over. c keeps the CapWin alive even if a callback
    // destroys the window, so the status can still be stored.
    c->lastStatus = Capture(hCap, *c);
    return c->lastStatus;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapStopCapture(HWND hCap) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c) return YX_ERR_PARAMETER;
    // Only a flag: the capture loop sees it before the next frame and then finishes the file as
    // usual. It has to be set from a callback or from a message pumped by one, as the capture
    // occupies the calling thread.
    c->stop = true;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetMMCallbacks(HWND hCap, void *p1, void *p2, void *p3, void *p4) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    // Fixed during a capture, because the wave thread was given its callback at the start.
    if (!c || c->capturing) return YX_ERR_PARAMETER;
    c->video = reinterpret_cast<YXCAPVIDEOPROC>(p1), c->videoUser = p2;
    c->wave = reinterpret_cast<YXCAPWAVEPROC>(p3), c->waveUser = p4;
    return 1;
} YX_CATCH(-1)

// ---- single frames ----

YX_EXTERN_C YX_EXPORT int Y_CapGetFrame(HWND hCap) try {
    std::shared_ptr<CapWin> c = Connected(hCap);
    if (!c || c->capturing) return YX_ERR_PARAMETER;
    if (!Grab(*c)) return YX_ERR_NOT_AVAILABLE;
    InvalidateRect(hCap, nullptr, FALSE);
    // The callback's result is not used here, as there is no capture to end.
    DeliverFrame(*c, c->frameTime);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapStartSingleFrame(HWND hCap) try {
    std::shared_ptr<CapWin> c = Connected(hCap);
    if (!c || c->capturing || c->single || !c->state.szWorkFile[0]) return YX_ERR_PARAMETER;
    auto w = std::make_unique<yxcap::AviWriter>();
    const double fps = c->options.fFramesPerSec > 0 ? c->options.fFramesPerSec : 15.0;
    const int st = w->Open(c->state.szWorkFile, c->width, c->height, fps, nullptr);
    if (st != 1) return w->Close(st);
    // Stored only after the file was opened, so a failed start leaves no single-frame session
    // behind.
    c->single = std::move(w);
    c->frames = 0;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSingleFrame(HWND hCap) try {
    std::shared_ptr<CapWin> c = Connected(hCap);
    if (!c || !c->single) return YX_ERR_PARAMETER;
    if (!Grab(*c)) return YX_ERR_NOT_AVAILABLE;
    // The file takes the source's own frame, while c->frame is its DIB copy for painting and the
    // callback. If the write fails the session stays open until it is stopped.
    const int st = c->single->PutVideo(c->grab.Last());
    if (st != 1) return st;
    ++c->frames;
    DeliverFrame(*c, c->frameTime);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapStopSingleFrame(HWND hCap) try {
    std::shared_ptr<CapWin> c = Connected(hCap);
    if (!c || !c->single) return YX_ERR_PARAMETER;
    // Moved out before closing, so the session is over whatever Close returns and a new one can
    // begin.
    std::unique_ptr<yxcap::AviWriter> w = std::move(c->single);
    return w->Close(1);
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSaveFrame(HWND hCap, const char *pszFile, int nFormat, int nBitsPerPixel, int nQuality,
                                         int nMultipage) try {
    std::shared_ptr<CapWin> c = Connected(hCap);
    if (!c || !pszFile || !*pszFile) return YX_ERR_PARAMETER;
    if (!HaveFrame(*c)) return YX_ERR_NOT_AVAILABLE;
    const BITMAPINFOHEADER bi = Header(*c);
    struct_YORL_Bitmap bm{};
    int st = Y_ConvertFromDIB(&bm, &bi, c->frame.data());
    if (st != 1) return st;
    st = Y_SaveFile(pszFile, &bm, nFormat, nBitsPerPixel, nQuality, nMultipage ? 4u : 0u, nullptr, nullptr, nullptr);
    // Freed whether or not the save worked; its status is what the caller gets.
    Y_FreeBitmap(&bm);
    return st;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapCopyToClipboard(HWND hCap) try {
    std::shared_ptr<CapWin> c = Connected(hCap);
    if (!c) return YX_ERR_PARAMETER;
    if (!HaveFrame(*c)) return YX_ERR_NOT_AVAILABLE;
    const BITMAPINFOHEADER bi = Header(*c);
    // CF_DIB is the header followed directly by the pixels; 24-bit images have no colour table
    // between them.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof bi + c->frame.size());
    if (!g) return YX_ERR_NO_MEMORY;
    auto *p = static_cast<uint8_t *>(GlobalLock(g));
    std::memcpy(p, &bi, sizeof bi);
    std::memcpy(p + sizeof bi, c->frame.data(), c->frame.size());
    GlobalUnlock(g);
    if (!OpenClipboard(hCap)) {
        GlobalFree(g);
        return YX_ERR_NOT_AVAILABLE;
    }
    EmptyClipboard();
    const bool put = SetClipboardData(CF_DIB, g) != nullptr;
    CloseClipboard();
    // After a successful SetClipboardData the memory belongs to the system and must not be freed;
    // after a failure it is still ours.
    if (!put) GlobalFree(g);
    return put ? 1 : YX_ERR_NOT_AVAILABLE;
} YX_CATCH(-1)

// ---- test hooks ----

YX_EXTERN_C YX_EXPORT void YxCapTestSetDrivers(const YxCapTestDriver *pDrivers, int nCount) {
    std::vector<Driver> drivers;
    // A null pDrivers gives an empty list, whatever nCount says.
    for (int i = 0; pDrivers && i < nCount; ++i) {
        Driver d;
        const YxCapTestDriver &t = pDrivers[i];
        d.name = t.pszName ? t.pszName : "";
        d.options = t.uOptions, d.waveBits = t.uWaveBits;
        // testsrc2 draws even sizes
        if (t.nWidth >= 16 && t.nWidth <= 4096) d.width = t.nWidth & ~1;
        // Clearing the lowest bit rounds down to even: 121 becomes 120. Values outside the range
        // keep the default of Driver.
        if (t.nHeight >= 16 && t.nHeight <= 4096) d.height = t.nHeight & ~1;
        if (t.nFramesPerSec > 0 && t.nFramesPerSec <= 120) d.fps = t.nFramesPerSec;
        if (t.nExtraBytes > 0 && t.nExtraBytes <= (1 << 20)) d.extra = t.nExtraBytes;
        drivers.push_back(d);
    }
    std::lock_guard<std::mutex> lock(S().mu);
    // Swapped in whole under the mutex. Windows already connected go on with their own copies.
    S().drivers = std::move(drivers);
}

YX_EXTERN_C YX_EXPORT BOOL YxCapTestGetState(HWND hCap, YxCapTestState *pState) {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c || !pState) return FALSE;
    *pState = c->state;
    return TRUE;
}

YX_EXTERN_C YX_EXPORT HWND YxCapTestLastWindow(void) {
    std::lock_guard<std::mutex> lock(S().mu);
    // The window may have been destroyed since, because WM_DESTROY does not reset it.
    return S().last;
}
