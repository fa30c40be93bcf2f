// The presenter on an Xvfb of its own (1920 x 1080): a full-screen window
// repainted fully, frames per second, beside plain XPutImage of the same
// pixels from a small C program (xputimage_peer.c); the time from an X
// button press (XTest) to the window procedure's WM_LBUTTONDOWN, median of
// 1,000; and how late GIF frames reach the screen, median.
#include <yx/yxdisplay.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>
#include <yxplat_xvfb.h>

#include <X11/Xlib.h>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Four benchmarks share one virtual X server, started on first use, and each skips with an error
// if it is not up. The repaint and button benchmarks also share one full-screen window whose
// procedure paints a computed picture and stamps button events into globals. They drive that
// procedure from their own thread, by UpdateWindow or a message loop, so the globals need no lock.
// The XPutImage peer runs as a separate process and reports its own rate, and the GIF benchmark
// makes its own small window. A frame counts as shown once YxTestPresentSync has returned.
constexpr int kW = 1920, kH = 1080;

struct Screen {
    yxtest::Xvfb x;
    bool ok = false;
    Screen() {
        // The && keeps the presenter from opening the display of a server that did not start. On
        // either failure ok stays false, which the benchmarks read as a reason to skip.
        ok = x.Start(kW, kH) && YxPresentOpen(x.Display().c_str());
        if (!ok) fprintf(stderr, "present_bench: Xvfb could not be started or opened\n");
    }
};
// The local static starts the server at the first call and keeps it for the whole run, so later
// benchmarks do not pay for it again.
Screen &TheScreen() {
    static Screen s;
    return s;
}

// Counts repaints and is mixed into the pixels, so two frames in a row differ: pixel 0 is 0x010203
// in frame 1 and 0x020406 in frame 2.
int g_frame = 0;
std::vector<uint32_t> g_pixels;
// Zero means not seen yet. Both are reset before each injected event.
uint64_t g_downAt = 0, g_upAt = 0; // when the procedure saw the button go down, up

// The monotonic clock does not jump when the wall time is set, so differences stay meaningful. 2 s
// and 5,000,000 ns give 2,005,000.
uint64_t NowUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        // the peer's pixels
        g_pixels.resize(static_cast<size_t>(kW) * kH);
        // In frame 0 the last pixel, 2,073,599 * 7 = 14,515,193, still fits in 24 bits. The mask
        // matters for later frames, where the added frame term carries past them.
        for (long i = 0; i < static_cast<long>(kW) * kH; ++i)
            g_pixels[static_cast<size_t>(i)] = static_cast<uint32_t>(i * 7 + g_frame * 0x010203) & 0xFFFFFF;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = kW;
        // A negative height makes the rows run top-down, so g_pixels[0] is the top left pixel.
        bi.bmiHeader.biHeight = -kH;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        StretchDIBits(dc, 0, 0, kW, kH, 0, 0, kW, kH, g_pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
        EndPaint(h, &ps);
        return 0;
    }
    // Only the first press after a reset is stamped, so a repeated message cannot move the time.
    if (m == WM_LBUTTONDOWN && !g_downAt) g_downAt = NowUs();
    if (m == WM_LBUTTONUP && !g_upAt) g_upAt = NowUs();
    return DefWindowProcA(h, m, w, l);
}

// Registers the class and creates the window once. Call it after TheScreen() has come up, as the
// benchmarks here do.
HWND Window() {
    static HWND h = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "YxPresentBench";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "YxPresentBench", "present bench", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr,
                               nullptr, nullptr, nullptr);
    }();
    return h;
}

void BM_PresentFullRepaint1920x1080(benchmark::State &state) {
    if (!TheScreen().ok) {
        state.SkipWithError("no Xvfb");
        return;
    }
    HWND h = Window();
    // Lets the window's first drawing finish before timing starts, so it is not charged to the
    // first iteration.
    YxTestPresentSync(5000);
    for (auto _ : state) {
        ++g_frame;
        InvalidateRect(h, nullptr, FALSE);
        // UpdateWindow sends WM_PAINT straight to Proc because the whole window was just
        // invalidated, so no message loop is needed. The sync below then holds the iteration open
        // until the frame is out.
        UpdateWindow(h);
        if (!YxTestPresentSync(5000)) {
            state.SkipWithError("the frame did not reach the screen");
            return;
        }
    }
    // kIsRate divides by the elapsed time, which UseRealTime makes wall time: 400 repaints in 2 s
    // show as 200.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresentFullRepaint1920x1080)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_XPutImagePeer1920x1080(benchmark::State &state) {
    if (!TheScreen().ok) {
        state.SkipWithError("no Xvfb");
        return;
    }
    double fps = 0;
    for (auto _ : state) {
        // The timeout stops a hung peer after 60 s. The iteration time includes starting the
        // process, so the fps counter is the figure to compare.
        const std::string cmd = "DISPLAY=" + TheScreen().x.Display() + " timeout 60 " XPUTIMAGE_PEER " 120";
        FILE *f = popen(cmd.c_str(), "r");
        // A peer that prints no number leaves 0 in the counter instead of an old value.
        if (!f || fscanf(f, "%lf", &fps) != 1) fps = 0;
        if (f) pclose(f);
    }
    state.counters["fps"] = fps;
}
BENCHMARK(BM_XPutImagePeer1920x1080)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A real device-like press through the XTest extension of a connection of our own.
using FakeButton = int (*)(Display *, unsigned, int, unsigned long);
using FakeMotion = int (*)(Display *, int, int, int, unsigned long);

void BM_ButtonPressToLButtonDown(benchmark::State &state) {
    if (!TheScreen().ok) {
        state.SkipWithError("no Xvfb");
        return;
    }
    // Loading the library at run time lets the benchmark skip where XTest is absent instead of
    // failing to link or start.
    void *xtst = dlopen("libXtst.so.6", RTLD_NOW);
    auto button = xtst ? reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent")) : nullptr;
    auto motion = xtst ? reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent")) : nullptr;
    Display *d = XOpenDisplay(TheScreen().x.Display().c_str());
    if (!button || !motion || !d) {
        state.SkipWithError("no XTest");
        return;
    }
    HWND h = Window();
    YxTestPresentSync(5000);
    // Screen -1 means the one the pointer is on, and (500, 400) lies inside the full-screen
    // window. XSync waits until the server has moved the pointer, so the first press lands there.
    motion(d, -1, 500, 400, 0);
    XSync(d, False);
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < 1000; ++i) {
            // Each press is followed by its release, which is waited for too. Otherwise the button
            // would still be down at the next press.
            for (int press = 1; press >= 0; --press) {
                // Must come before the event is sent: an old stamp would end the wait below at
                // once, and Proc would not overwrite it.
                g_downAt = g_upAt = 0;
                const uint64_t t0 = NowUs();
                button(d, 1, press, 0);
                // Without the flush the request could stay in Xlib's buffer while the loop waits
                // for its result.
                XFlush(d);
                // the window's thread waits for its messages as a program's loop does
                for (uint64_t until = t0 + 2000000; NowUs() < until;) {
                    MSG m;
                    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                        usleep(20); // a bounded wait: a lost press must not hang the run
                        continue;
                    }
                    DispatchMessageA(&m);
                    if (press ? g_downAt != 0 : g_upAt != 0) break;
                }
                // A press not seen within 2 s adds no sample, so the presses counter falls below
                // 1,000.
                if (press && g_downAt) ms.push_back(static_cast<double>(g_downAt - t0) / 1000.0);
            }
        }
        (void)h;
    }
    XCloseDisplay(d);
    // The percentiles are picked by index, which needs sorted data: of 1,000 samples, numbers 500
    // and 900 counted from 0.
    std::sort(ms.begin(), ms.end());
    state.counters["presses"] = static_cast<double>(ms.size());
    state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["p90_ms"] = ms.empty() ? 0 : ms[ms.size() * 9 / 10];
}
BENCHMARK(BM_ButtonPressToLButtonDown)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A GIF of ImageMagick (-delay 10) played through the display library's
// playback on real timers; each frame's lateness on the screen against the
// one before plus its delay.
void BM_GifAnimationLateness(benchmark::State &state) {
    if (!TheScreen().ok) {
        state.SkipWithError("no Xvfb");
        return;
    }
    // The process id keeps runs at the same time from sharing a file.
    const std::string gif = "/tmp/yxpresentbench" + std::to_string(getpid()) + ".gif";
    std::string cmd = "convert -delay 10 -size 320x240";
    // Every frame gets its own colour, from rgb(0,80,255) to rgb(228,80,27), so each one changes
    // the picture.
    for (int i = 0; i < 20; ++i) cmd += " xc:'rgb(" + std::to_string(i * 12) + ",80," + std::to_string(255 - i * 12) + ")'";
    cmd += " '" + gif + "'";
    if (system(cmd.c_str()) != 0) {
        state.SkipWithError("convert failed");
        return;
    }
    std::vector<double> late;
    for (auto _ : state) {
        HBITMAPLIST list = nullptr;
        struct_YORL_Bitmap canvas;
        Y_InitBitmap(&canvas, 0, 0, 0);
        if (Y_LoadBitmapList(gif.c_str(), &list, 24, ORDER_BGR, nullptr, nullptr) != 1 ||
            Y_CreateBitmap(&canvas, 1, 320, 240, 24, ORDER_BGR, nullptr, 2, nullptr, 0) != 1) {
            state.SkipWithError("load failed");
            return;
        }
        HWND h = CreateWindowExA(0, "STATIC", "gif", WS_POPUP | WS_VISIBLE, 100, 100, 320, 240, nullptr, nullptr, nullptr, nullptr);
        HPLAYBACK pb = nullptr;
        Y_CreatePlayback(&pb, &canvas, list);
        uint64_t lastShown = 0;
        uint32_t lastDelay = 0;
        for (int frames = 0; frames < 20;) {
            uint32_t st = 0;
            Y_ProcessPlayback(pb, &st);
            if (st == PLAYBACK_STATE_RENDERED) {
                HDC dc = GetDC(h);
                Y_PaintDC(dc, &canvas, nullptr, nullptr, nullptr, nullptr, SRCCOPY);
                ReleaseDC(h, dc);
                YxTestPresentSync(2000);
                const uint64_t now = NowUs();
                // Frames shown 103 ms apart with a delay of 100 ms give 3 ms, and an early frame
                // gives a negative value. The first frame has none before it and adds no sample.
                if (lastShown) late.push_back((static_cast<double>(now - lastShown) - lastDelay * 1000.0) / 1000.0);
                lastShown = now;
                lastDelay = 0;
                ++frames;
            } else if (st == PLAYBACK_STATE_WAITDELAY) {
                // a timer of the delay left, as a program's loop runs it
                uint32_t left = 0;
                Y_GetPlaybackDelay(pb, &left);
                // The wait state can come up several times for one frame with ever less time left,
                // so only the first value is kept. Rendering a frame sets it back to 0.
                if (!lastDelay) lastDelay = left; // the frame's whole delay, as the wait begins
                SetTimer(h, 1, std::max<uint32_t>(left, 1), nullptr);
                MSG m;
                while (GetMessageA(&m, nullptr, 0, 0) > 0) {
                    const bool tick = m.message == WM_TIMER && m.hwnd == h;
                    DispatchMessageA(&m);
                    // Other messages are dispatched too, but only this window's timer ends the
                    // wait. The playback is then asked again whether the delay has passed.
                    if (tick) break;
                }
                KillTimer(h, 1);
            } else if (st == PLAYBACK_STATE_END) {
                break;
            } else if (st == PLAYBACK_STATE_WAITINPUT) {
                // Nobody is there to give input, so the wait is cancelled to let the animation go
                // on.
                Y_CancelPlaybackWait(pb);
            }
        }
        Y_DestroyPlayback(pb, nullptr);
        Y_DestroyBitmapList(list);
        Y_FreeBitmap(&canvas);
        DestroyWindow(h);
    }
    remove(gif.c_str());
    std::sort(late.begin(), late.end());
    state.counters["frames"] = static_cast<double>(late.size());
    state.counters["median_late_ms"] = late.empty() ? 0 : late[late.size() / 2];
}
BENCHMARK(BM_GifAnimationLateness)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
