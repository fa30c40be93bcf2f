// Stand-in for the outside media library: a video file's first video stream
// through the AVIFile stand-in, shown scaled in a child window, with
// playing, pausing and positions on the virtual clock.
#include <yx/yxavifile.h>
#include <yx/yxkernel.h>
#include <yx/yxmedia.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace {

constexpr uint32_t kMagic = 0x4D4D5859; // "YXMM"
constexpr const char *kWindowClass = "YxMediaPlayWindow";

struct Media {
    void *handle = nullptr; // the caller's record, given back to the callback
    PAVISTREAM stream = nullptr;
    PGETFRAME frames = nullptr;
    int width = 0, height = 0, length = 0;
    double frameMs = 40.0;
    int pos = 0, clipFirst = 0, clipEnd = 0;
    int balance = 0, volume = 50;
    double rate = 1.0;
    bool playing = false;
    bool aviOpen = false; // AVIFileInit called for this record
    DWORD playTick = 0; // clock and frame when playing last started
    int playPos = 0;
    UINT_PTR timer = 0;
    HWND window = nullptr;
};

struct State {
    std::mutex mu;
    std::set<Media *> live;
    std::map<UINT_PTR, Media *> timers;
    YXMMEVENTPROC callback = nullptr;
    void *user = nullptr;
    ATOM windowClass = 0;
};
State &S() {
    static auto *s = new State;
    return *s;
}

void PutU32(void *h, size_t at, uint32_t v) { std::memcpy(static_cast<uint8_t *>(h) + at, &v, 4); }

// The live record behind a caller's handle, or null.
Media *Of(void *h) {
    if (!h) return nullptr;
    uint32_t magic;
    Media *m;
    std::memcpy(&m, h, sizeof m);
    std::memcpy(&magic, static_cast<uint8_t *>(h) + 8, 4);
    if (magic != kMagic) return nullptr;
    std::lock_guard<std::mutex> lock(S().mu);
    return S().live.count(m) ? m : nullptr;
}

void Notify(Media *m, int event) {
    YXMMEVENTPROC cb;
    void *user;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        cb = S().callback, user = S().user;
    }
    if (cb) cb(m->handle, event, user);
}

void Close(Media *m) {
    if (m->frames) AVIStreamGetFrameClose(m->frames);
    if (m->stream) AVIStreamRelease(m->stream);
    m->frames = nullptr, m->stream = nullptr;
    m->width = m->height = m->length = 0;
}

// The frame the clock has reached while playing.
int ClockPos(const Media &m) {
    if (!m.playing) return m.pos;
    const double elapsed = static_cast<double>(GetTickCount() - m.playTick);
    const double frames = std::floor(elapsed * m.rate / m.frameMs + 1e-9);
    const double at = m.playPos + frames;
    return static_cast<int>(std::min<double>(at, std::max(m.clipEnd - 1, 0)));
}

bool ReachedEnd(const Media &m) {
    if (!m.playing) return false;
    const double elapsed = static_cast<double>(GetTickCount() - m.playTick);
    return m.playPos + elapsed * m.rate / m.frameMs + 1e-9 >= m.clipEnd;
}

void Repaint(Media *m) {
    if (m->window) {
        InvalidateRect(m->window, nullptr, FALSE);
        UpdateWindow(m->window);
    }
}

void StopTimer(Media *m) {
    if (!m->timer) return;
    KillTimer(nullptr, m->timer);
    std::lock_guard<std::mutex> lock(S().mu);
    S().timers.erase(m->timer);
    m->timer = 0;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    Media *m = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        auto it = S().timers.find(id);
        if (it != S().timers.end()) m = it->second;
    }
    if (!m || !m->playing) return;
    const bool end = ReachedEnd(*m);
    m->pos = ClockPos(*m);
    Repaint(m);
    if (end) {
        m->playing = false;
        StopTimer(m);
        Notify(m, YX_MM_EVENT_END);
    }
}

void StartTimer(Media *m) {
    StopTimer(m);
    const double ms = m->rate > 0 ? m->frameMs / m->rate : 1000.0;
    const UINT period = static_cast<UINT>(std::clamp(ms, 10.0, 1000.0));
    m->timer = SetTimer(nullptr, 0, period, Tick);
    if (m->timer) {
        std::lock_guard<std::mutex> lock(S().mu);
        S().timers[m->timer] = m;
    }
}

// Freezes the clock's position into pos.
void Hold(Media *m) {
    if (!m->playing) return;
    m->pos = ClockPos(*m);
    m->playing = false;
    StopTimer(m);
}

LRESULT CALLBACK PlayWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        auto *m = reinterpret_cast<Media *>(GetWindowLongPtrA(h, 0));
        RECT r;
        GetClientRect(h, &r);
        const void *dib = m && m->frames ? AVIStreamGetFrame(m->frames, ClockPos(*m)) : nullptr;
        if (dib) {
            const auto *bi = static_cast<const BITMAPINFOHEADER *>(dib);
            const uint32_t colours = bi->biBitCount <= 8 ? (bi->biClrUsed ? bi->biClrUsed : 1u << bi->biBitCount) : 0;
            const uint8_t *bits = static_cast<const uint8_t *>(dib) + bi->biSize + 4 * colours +
                                  (bi->biCompression == BI_BITFIELDS ? 12 : 0);
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchDIBits(dc, 0, 0, r.right, r.bottom, 0, 0, bi->biWidth, std::abs(bi->biHeight), bits,
                          static_cast<const BITMAPINFO *>(dib), DIB_RGB_COLORS, SRCCOPY);
        } else {
            FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        EndPaint(h, &ps);
        return 0;
    }
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProcA(h, msg, w, l);
}

bool EnsureClass() {
    State &s = S();
    if (s.windowClass) return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlayWindowProc;
    wc.cbWndExtra = sizeof(void *);
    wc.hInstance = YxModuleFromAddress(reinterpret_cast<const void *>(&PlayWindowProc));
    wc.lpszClassName = kWindowClass;
    s.windowClass = RegisterClassA(&wc);
    return s.windowClass != 0;
}

} // namespace

YX_EXTERN_C YX_EXPORT int Y_MMInit(void *pMedia) {
    if (!pMedia) return YX_ERR_PARAMETER;
    std::memset(pMedia, 0, YX_MEDIA_HANDLE_SIZE);
    auto *m = new Media;
    m->handle = pMedia;
    std::memcpy(pMedia, &m, sizeof m);
    PutU32(pMedia, 8, kMagic);
    std::lock_guard<std::mutex> lock(S().mu);
    S().live.insert(m);
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMLoad(const char *pszFile, void *pMedia, int nFlags) {
    (void)nFlags;
    Media *m = Of(pMedia);
    if (!m || !pszFile || !*pszFile) return YX_ERR_PARAMETER;
    Hold(m);
    Close(m);
    if (!m->aviOpen) AVIFileInit(), m->aviOpen = true;
    PAVISTREAM st = nullptr;
    const HRESULT hr = AVIStreamOpenFromFileA(&st, pszFile, streamtypeVIDEO, 0, OF_READ, nullptr);
    if (hr != AVIERR_OK || !st) return hr == AVIERR_FILEOPEN ? YX_ERR_OPEN : YX_ERR_FORMAT;
    LONG size = 0;
    BITMAPINFOHEADER bi{};
    LONG cb = sizeof bi;
    PGETFRAME gf = AVIStreamGetFrameOpen(st, nullptr);
    const LONG length = AVIStreamLength(st);
    if (!gf || length <= 0 || AVIStreamReadFormat(st, 0, nullptr, &size) != AVIERR_OK ||
        AVIStreamReadFormat(st, 0, &bi, &cb) != AVIERR_OK || bi.biWidth <= 0 || bi.biHeight == 0) {
        if (gf) AVIStreamGetFrameClose(gf);
        AVIStreamRelease(st);
        return YX_ERR_FORMAT;
    }
    m->stream = st, m->frames = gf;
    m->width = bi.biWidth, m->height = std::abs(bi.biHeight), m->length = length;
    const LONG total = AVIStreamSampleToTime(st, AVIStreamStart(st) + length) - AVIStreamSampleToTime(st, AVIStreamStart(st));
    m->frameMs = total > 0 ? static_cast<double>(total) / length : 40.0;
    m->pos = 0, m->clipFirst = 0, m->clipEnd = length;
    PutU32(pMedia, 20, static_cast<uint32_t>(m->width));
    PutU32(pMedia, 24, static_cast<uint32_t>(m->height));
    PutU32(pMedia, 32, static_cast<uint32_t>(m->length));
    Repaint(m);
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMSetPlayExt(void *pMedia, HWND hParent, int x, int y, int cx, int cy, DWORD dwStyle) {
    Media *m = Of(pMedia);
    if (!m || !IsWindow(hParent) || cx < 0 || cy < 0) return YX_ERR_PARAMETER;
    if (m->window && IsWindow(m->window) && GetParent(m->window) != hParent) DestroyWindow(m->window);
    if (m->window && IsWindow(m->window)) {
        MoveWindow(m->window, x, y, cx, cy, TRUE);
    } else {
        if (!EnsureClass()) return YX_ERR_NO_MEMORY;
        m->window = CreateWindowExA(0, kWindowClass, "", dwStyle | WS_CHILD, x, y, cx, cy, hParent, nullptr,
                                    YxModuleFromAddress(reinterpret_cast<const void *>(&PlayWindowProc)), nullptr);
        if (!m->window) return YX_ERR_NO_MEMORY;
        SetWindowLongPtrA(m->window, 0, reinterpret_cast<LONG_PTR>(m));
    }
    Repaint(m);
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMGetBalance(void *pMedia, int *pnBalance) {
    Media *m = Of(pMedia);
    if (!m || !pnBalance) return YX_ERR_PARAMETER;
    *pnBalance = m->balance;
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMGetVolume(void *pMedia, int *pnVolume) {
    Media *m = Of(pMedia);
    if (!m || !pnVolume) return YX_ERR_PARAMETER;
    *pnVolume = m->volume;
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMGetRate(void *pMedia, double *pdRate) {
    Media *m = Of(pMedia);
    if (!m || !pdRate) return YX_ERR_PARAMETER;
    *pdRate = m->rate;
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMSetBalance(void *pMedia, int nBalance) {
    Media *m = Of(pMedia);
    if (!m || nBalance < -100 || nBalance > 100) return YX_ERR_PARAMETER;
    m->balance = nBalance;
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMSetVolume(void *pMedia, int nVolume) {
    Media *m = Of(pMedia);
    if (!m || nVolume < 0 || nVolume > 100) return YX_ERR_PARAMETER;
    m->volume = nVolume;
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMSetRate(void *pMedia, double dRate) {
    Media *m = Of(pMedia);
    if (!m || !(dRate >= 0.0 && dRate <= 2.0)) return YX_ERR_PARAMETER;
    // the clock restarts from the frame reached, at the new speed
    const bool was = m->playing;
    if (was) {
        m->pos = ClockPos(*m);
        m->playPos = m->pos, m->playTick = GetTickCount();
    }
    m->rate = dRate;
    if (was) StartTimer(m);
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMConvertTime(void *pMedia, int *pnResult, int nFrom, int nValue, int nTo) {
    Media *m = Of(pMedia);
    if (!m || !pnResult || !m->stream) return YX_ERR_PARAMETER;
    if (nFrom == nTo) {
        *pnResult = nValue;
    } else if (nFrom == YX_MM_TIME_FRAMES && nTo == YX_MM_TIME_MS) {
        *pnResult = static_cast<int>(std::lround(nValue * m->frameMs));
    } else if (nFrom == YX_MM_TIME_MS && nTo == YX_MM_TIME_FRAMES) {
        *pnResult = static_cast<int>(std::floor(nValue / m->frameMs + 1e-9));
    } else {
        return YX_ERR_PARAMETER;
    }
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMSetEventCallback(YXMMEVENTPROC pfn, void *pUser) {
    std::lock_guard<std::mutex> lock(S().mu);
    S().callback = pfn, S().user = pUser;
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMIsPlaying(void *pMedia) {
    Media *m = Of(pMedia);
    return m && m->playing && !ReachedEnd(*m) ? 1 : 0;
}

YX_EXTERN_C YX_EXPORT int Y_MMPlay(void *pMedia, int nFlags) {
    (void)nFlags;
    Media *m = Of(pMedia);
    if (!m || !m->stream) return YX_ERR_PARAMETER;
    Hold(m);
    if (m->pos < m->clipFirst || m->pos >= m->clipEnd) m->pos = m->clipFirst;
    if (m->clipEnd <= m->clipFirst) return 1; // nothing to play
    m->playing = true;
    m->playPos = m->pos, m->playTick = GetTickCount();
    StartTimer(m);
    Notify(m, YX_MM_EVENT_PLAY);
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMPause(void *pMedia) {
    Media *m = Of(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    if (!m->playing) return 1;
    Hold(m);
    Repaint(m);
    Notify(m, YX_MM_EVENT_PAUSE);
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMStop(void *pMedia) {
    Media *m = Of(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    const bool was = m->playing;
    Hold(m);
    Repaint(m);
    if (was) Notify(m, YX_MM_EVENT_STOP);
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMMarkClip(void *pMedia, int nFirst, int nEnd) {
    Media *m = Of(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    m->clipFirst = std::clamp(nFirst, 0, m->length);
    m->clipEnd = std::clamp(nEnd, m->clipFirst, m->length);
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMGetCurrentPos(void *pMedia, int *pnFrame) {
    Media *m = Of(pMedia);
    if (!m || !pnFrame) return YX_ERR_PARAMETER;
    *pnFrame = ClockPos(*m);
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMSetCurrentPos(void *pMedia, int nFrame) {
    Media *m = Of(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    m->pos = std::clamp(nFrame, 0, std::max(m->length - 1, 0));
    if (m->playing) m->playPos = m->pos, m->playTick = GetTickCount();
    Repaint(m);
    return 1;
}

YX_EXTERN_C YX_EXPORT int Y_MMFree(void *pMedia) {
    Media *m = Of(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    StopTimer(m);
    if (m->window && IsWindow(m->window)) DestroyWindow(m->window);
    Close(m);
    if (m->aviOpen) AVIFileExit();
    {
        std::lock_guard<std::mutex> lock(S().mu);
        S().live.erase(m);
    }
    delete m;
    std::memset(pMedia, 0, YX_MEDIA_HANDLE_SIZE);
    return 1;
}
