// Stand-in for the outside media library: media decoded through ffmpeg's
// libraries into frames and samples, shown scaled in a child window, played
// on the virtual clock, edited in memory and saved as AVI, WAV or MPEG.
#include "av_media.h"
#include "export_guard.h"

#include <yx/yxkernel.h>
#include <yx/yxmedia.h>
#include <yx/yxmpeg.h>
#include <yx/yxplugin.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

using yxmm::Frame;
using yxmm::Stream;

namespace {

// Tags two kinds of block: a prepared handle carries it at byte 8, right after the record's
// pointer, and copied frames carry it first in their clipboard header. Of and Y_MMPasteFrames
// refuse a block without it.
constexpr uint32_t kMagic = 0x4D4D5859; // "YXMM"
constexpr const char *kWindowClass = "YxMediaPlayWindow";
constexpr const char *kClipboardFormat = "Yorvex media frames";

// The record behind one handle; the handle's own bytes hold a pointer to it and a published copy
// of some fields. Positions and clip marks are counted in frames of the active video, or in 1/25 s
// when there is only sound. clipEnd is exclusive: a clip of 10 to 20 plays frames 10 to 19.
struct Media {
    void *handle = nullptr; // the caller's record, given back to the callbacks
    bool allocated = false;
    // 1 means the media may be edited; the editing calls and the MPEG save refuse other values.
    // Y_MMLoadMemory installs 0, while Y_MMCreate, a bitmap list and a finished recording install
    // 1.
    int mode = 0;
    std::vector<Stream> streams;
    int video = -1, audio = -1; // active streams
    // pos is exact only while nothing plays. During playing the true frame comes from ClockPos,
    // and Hold writes it back here.
    int pos = 0, clipFirst = 0, clipEnd = 0;
    int balance = 0, volume = 50, timeFormat = YX_MM_TIME_FRAMES;
    double rate = 1.0;
    bool playing = false, paused = false;
    DWORD playTick = 0; // clock and frame when playing last started
    int playPos = 0;
    // Counted per channel, not in single values: one second of 22050 Hz stereo adds 22050 here and
    // 44100 values to the sink.
    size_t soundPlayed = 0; // samples of the active sound already sent to the sink
    UINT_PTR timer = 0;
    HWND window = nullptr, notify = nullptr, parent = nullptr;
    bool visible = true;
    // The right and bottom members hold a width and a height, not edges. A size of zero or less
    // makes the paint code use the whole frame or the whole client area.
    RECT src{0, 0, 0, 0}, dst{0, 0, 0, 0}; // left, top, width, height
    YXMMEVENTPROC callback = nullptr;
    void *user = nullptr;
};

// What the handles share. The mutex covers the sets, the common callback, the sink and the
// recording, but not the Media records, so one handle must not be used from two threads at once.
// It isn't recursive, and Of takes it, so no caller may hold it when it calls Of, Prepared, Notify
// or FeedSound.
struct State {
    std::mutex mu;
    std::set<Media *> live;
    std::map<UINT_PTR, Media *> timers;
    YXMMEVENTPROC callback = nullptr;
    void *user = nullptr;
    ATOM windowClass = 0;
    UINT clipFormat = 0;
    std::string lineInput;
    std::vector<int16_t> soundOut; // the null sink
    // the one recording
    Media *recording = nullptr;
    std::string recordFile;
    int recordDevice = 0, recordFormat = 0;
    DWORD recordTick = 0;
};
State &S() {
    // Allocated once and not deleted, so it outlives the static destructors and a call made late
    // in the program's exit still finds it.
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
    if (!S().live.count(m)) return nullptr;
    // Publish and Notify use this address, so when a handle has been copied, the copy used last is
    // the one that gets the fields and is named in events.
    m->handle = h; // the record may have moved (the class library copies it)
    return m;
}

// As Of; a handle of zeros (never prepared, or freed) is prepared first,
// so that the loads take a freed handle again.
Media *Prepared(void *h);

// The result points into the streams vector. Adding or deleting a stream can move the elements, so
// look it up again after either.
Stream *Video(Media *m) { return m->video >= 0 && m->video < int(m->streams.size()) ? &m->streams[size_t(m->video)] : nullptr; }
Stream *Audio(Media *m) { return m->audio >= 0 && m->audio < int(m->streams.size()) ? &m->streams[size_t(m->audio)] : nullptr; }

// With no active video, time is counted at 25 frames a second, which lets the position, clip and
// cut code serve sound alone.
double Fps(Media *m) {
    const Stream *v = Video(m);
    return v ? v->Fps() : 25.0;
}
double FrameMs(Media *m) { return 1000.0 / Fps(m); }

// Frames of the media: the active video's, or the sound's in 1/25 s frames.
int Length(Media *m) {
    if (const Stream *v = Video(m)) return int(v->frames.size());
    if (const Stream *a = Audio(m))
        return a->sampleRate > 0 ? int(std::ceil(double(a->samples.size() / size_t(a->channels)) * 25.0 / a->sampleRate))
                                 : 0;
    return 0;
}

// The handle's public fields from the record.
void Publish(Media *m) {
    void *h = m->handle;
    const Stream *v = Video(m);
    const Stream *a = Audio(m);
    PutU32(h, YX_MMH_WIDTH, v ? uint32_t(v->width) : 0);
    PutU32(h, YX_MMH_HEIGHT, v ? uint32_t(v->height) : 0);
    PutU32(h, YX_MMH_OPENMODE, uint32_t(m->mode));
    PutU32(h, YX_MMH_LENGTH, uint32_t(Length(m)));
    PutU32(h, YX_MMH_FLAGS, m->allocated ? 1u : 0u);
    tagEDITINFO e{};
    e.nActiveVideo = m->video, e.nActiveAudio = m->audio, e.nTimeFormat = m->timeFormat;
    e.nClipStart = m->clipFirst, e.nClipEnd = m->clipEnd;
    // Rounded to a whole number for the caller, so 29.97 shows as 30; the clock and the cuts go on
    // using the exact rate.
    e.nFrameRate = v ? int32_t(std::lround(v->Fps())) : 0;
    e.nSampleRate = a ? a->sampleRate : 0, e.nChannels = a ? a->channels : 0, e.nBitsPerSample = a ? a->bits : 0;
    e.nVolume = m->volume, e.nBalance = m->balance;
    e.nStreams = int32_t(m->streams.size());
    e.bVisible = m->visible;
    e.hNotifyWin = m->notify, e.hParentWin = m->parent;
    static_assert(sizeof e == YX_MEDIA_EDITINFO_SIZE, "edit information is 72 bytes");
    std::memcpy(static_cast<uint8_t *>(h) + YX_MMH_EDITINFO, &e, sizeof e);
}

// The handle's own callback runs first, then the common one. Both are copied beforehand and called
// without the lock, so a callback may call back into the library. It may even free the media: the
// record isn't read again here after the first call, and callers must likewise make this their
// last use of it.
void Notify(Media *m, int event) {
    YXMMEVENTPROC cb, own = m->callback;
    void *user, *ownUser = m->user;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        cb = S().callback, user = S().user;
    }
    void *h = m->handle;
    if (own) own(h, event, ownUser);
    if (cb) cb(h, event, user);
}

// The frame the clock has reached while playing.
int ClockPos(Media *m) {
    if (!m->playing) return m->pos;
    // Both ticks are unsigned 32-bit values, so the difference stays right when the counter wraps
    // past zero during playing.
    const double elapsed = static_cast<double>(GetTickCount() - m->playTick);
    // The small addition keeps a time that falls exactly on a frame boundary from being floored to
    // the frame before by rounding in the division.
    const double frames = std::floor(elapsed * m->rate / FrameMs(m) + 1e-9);
    const double at = m->playPos + frames;
    return static_cast<int>(std::min<double>(at, std::max(m->clipEnd - 1, 0)));
}

// Turns true one frame time after ClockPos first gives the last frame, so that frame is shown for
// its full length. With a clip of 0 to 50 at 25 fps, frame 49 appears at 1960 ms and the end comes
// at 2000 ms.
bool ReachedEnd(Media *m) {
    if (!m->playing) return false;
    const double elapsed = static_cast<double>(GetTickCount() - m->playTick);
    return m->playPos + elapsed * m->rate / FrameMs(m) + 1e-9 >= m->clipEnd;
}

// The sound of the frames played so far goes to the null sink, with the
// volume and balance applied.
void FeedSound(Media *m, int upTo) {
    Stream *a = Audio(m);
    if (!a || a->sampleRate <= 0) return;
    const size_t ch = size_t(a->channels);
    const size_t total = a->samples.size() / ch;
    const size_t until = std::min(total, size_t(std::max(0.0, upTo * double(a->sampleRate) / Fps(m))));
    if (until <= m->soundPlayed) return;
    std::lock_guard<std::mutex> lock(S().mu);
    auto &out = S().soundOut;
    // Balance only weakens the side it leans away from. Volume 50 with balance 40 gives left 0.5 *
    // 0.6 = 0.3 and right 0.5; balance -100 silences the right. Sound that isn't stereo takes the
    // left factor.
    const double left = m->volume / 100.0 * (m->balance > 0 ? (100 - m->balance) / 100.0 : 1.0);
    const double right = m->volume / 100.0 * (m->balance < 0 ? (100 + m->balance) / 100.0 : 1.0);
    // The sink holds about 16.7 million values. Once it is full, further sound is dropped but
    // still counted as played, so the position stays in step with the picture.
    for (size_t i = m->soundPlayed; i < until && out.size() < (size_t(1) << 24); ++i)
        for (size_t c = 0; c < ch; ++c)
            out.push_back(int16_t(a->samples[i * ch + c] * (ch == 2 && c == 0 ? left : ch == 2 ? right : left)));
    m->soundPlayed = until;
}

// UpdateWindow has the paint done before it returns, so the record must already be in its new
// state when this is called.
void Repaint(Media *m) {
    if (m->window && IsWindow(m->window)) {
        InvalidateRect(m->window, nullptr, FALSE);
        UpdateWindow(m->window);
    }
}

// The map entry goes along with the timer, so a timer message still waiting in the queue finds no
// record in Tick and is ignored.
void StopTimer(Media *m) {
    if (!m->timer) return;
    KillTimer(nullptr, m->timer);
    std::lock_guard<std::mutex> lock(S().mu);
    S().timers.erase(m->timer);
    m->timer = 0;
}

// Runs from the message loop of the thread that started playing. Without such a loop the position
// still advances, since it is computed from the clock, but sound, repaints and the stop event
// don't come by themselves.
void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    Media *m = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        auto it = S().timers.find(id);
        if (it != S().timers.end()) m = it->second;
    }
    if (!m || !m->playing) return;
    // The end test and the position are both taken while playing is still true, as ClockPos would
    // otherwise return the old pos. At the end the sound is fed up to clipEnd, not to the last
    // frame's start, so the last frame's sound is included.
    const bool end = ReachedEnd(m);
    m->pos = ClockPos(m);
    FeedSound(m, end ? m->clipEnd : m->pos);
    Repaint(m);
    if (end) {
        m->playing = false;
        StopTimer(m);
        // Comes last because a callback may free the media or start it again.
        Notify(m, YX_MM_EVENT_STOP);
    }
}

// The period is one frame's time at the current speed: 40 ms for 25 fps at rate 1, 20 ms at rate
// 2. It is held between 10 and 1000 ms, and rate 0 takes 1000. It only sets how often the window
// and the sound are brought up to date, so the limits don't affect speed. An earlier timer is
// removed first, which keeps one timer per record.
void StartTimer(Media *m) {
    StopTimer(m);
    const double ms = m->rate > 0 ? FrameMs(m) / m->rate : 1000.0;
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
    m->pos = ClockPos(m);
    FeedSound(m, m->pos);
    m->playing = false;
    StopTimer(m);
}

void StartPlaying(Media *m) {
    m->playing = true, m->paused = false;
    m->playPos = m->pos, m->playTick = GetTickCount();
    const Stream *a = Audio(m);
    // Sound before the starting frame counts as already played, so starting in the middle doesn't
    // send the earlier part. Frame 50 at 25 fps and 22050 Hz starts at sample 44100.
    m->soundPlayed = a ? size_t(m->pos * double(a->sampleRate) / Fps(m)) : 0;
    StartTimer(m);
}

LRESULT CALLBACK PlayWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        // The window's extra bytes hold the record's pointer. They are zero in the clipboard's
        // owner window and in a play window not yet tied to its record; such a window is only
        // painted black.
        auto *m = reinterpret_cast<Media *>(GetWindowLongPtrA(h, 0));
        RECT r;
        GetClientRect(h, &r);
        FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const Stream *v = m ? Video(m) : nullptr;
        // The frame comes from the clock, so any repaint, also one caused by another window moving
        // away, shows the current picture and not the one of the last tick.
        const int at = m ? ClockPos(m) : 0;
        if (v && at >= 0 && at < int(v->frames.size())) {
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof bi.bmiHeader;
            bi.bmiHeader.biWidth = v->width;
            // A negative height marks the DIB as top-down, matching the frames, whose first row is
            // the top one.
            bi.bmiHeader.biHeight = -v->height;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 24;
            // rows of a DIB are whole words
            const int stride = (v->width * 3 + 3) & ~3;
            std::vector<uint8_t> dib(size_t(stride) * size_t(v->height));
            for (int y = 0; y < v->height; ++y)
                std::memcpy(dib.data() + size_t(y) * size_t(stride), v->frames[size_t(at)]->data() + size_t(y) * size_t(v->width) * 3,
                            size_t(v->width) * 3);
            RECT s = m->src, d = m->dst;
            if (s.right <= 0 || s.bottom <= 0) s = RECT{0, 0, v->width, v->height};
            if (d.right <= 0 || d.bottom <= 0) d = RECT{0, 0, r.right, r.bottom};
            SetStretchBltMode(dc, COLORONCOLOR);
            // a top-down DIB: the source's rows count from the top
            StretchDIBits(dc, d.left, d.top, d.right, d.bottom, s.left, s.top, s.right, s.bottom,
                          dib.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
        }
        EndPaint(h, &ps);
        return 0;
    }
    // Reports the background as erased. The paint code fills the whole client area itself, and a
    // separate erase would only add flicker.
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProcA(h, msg, w, l);
}

// Registers the class on first need; a failed attempt leaves windowClass at 0, so the next call
// tries again. The extra bytes asked for here are where the record's pointer is stored.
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

// Drops the content but keeps what belongs to the handle: window, volume, balance, rate,
// visibility and callbacks survive a new load. The handle's fields aren't updated, so the caller
// must publish afterwards. With dst zeroed, the next picture fills the client area.
void Clear(Media *m) {
    Hold(m);
    m->streams.clear();
    m->video = m->audio = -1;
    m->allocated = false;
    m->mode = 0;
    m->pos = m->clipFirst = m->clipEnd = 0;
    m->paused = false;
    m->src = m->dst = RECT{0, 0, 0, 0};
}

// The first stream of each type wins, and -1 stays where there is none. Type 1 is video and 2 is
// sound.
void ChooseActive(Media *m) {
    m->video = m->audio = -1;
    for (size_t i = 0; i < m->streams.size(); ++i) {
        if (m->streams[i].type == 1 && m->video < 0) m->video = int(i);
        if (m->streams[i].type == 2 && m->audio < 0) m->audio = int(i);
    }
}

// After a load, a creation or an edit: clip, rectangles, fields.
void Refresh(Media *m, bool newMedia) {
    const int length = Length(m);
    if (newMedia) {
        m->pos = 0, m->clipFirst = 0, m->clipEnd = length;
        if (const Stream *v = Video(m)) m->src = RECT{0, 0, v->width, v->height};
        m->timeFormat = Video(m) ? YX_MM_TIME_FRAMES : YX_MM_TIME_MS;
    } else {
        m->clipFirst = std::min(m->clipFirst, length);
        m->clipEnd = length;
        m->pos = std::clamp(m->pos, 0, std::max(length - 1, 0));
    }
    Publish(m);
    Repaint(m);
}

// Takes the streams out of c, leaving it without them. Callers build the content fully before
// calling, so a failed decode or a cancelled conversion leaves the former media in place.
int Install(Media *m, yxmm::Content &c, int mode) {
    Clear(m);
    m->streams = std::move(c.streams);
    m->allocated = true;
    m->mode = mode;
    ChooseActive(m);
    Refresh(m, true);
    return 1;
}

// The bitmap as a frame of the video's size (24-bit BGR).
int FrameFromBitmap(struct_YORL_Bitmap *bm, int w, int h, Frame &out) {
    if (!bm || !(bm->uFlags & BITMAP_ALLOCATED) || bm->nWidth <= 0 || bm->nHeight <= 0) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap work{};
    struct_YORL_Bitmap *src = bm;
    if (bm->nBitsPerPixel != 24 || bm->nOrder != ORDER_BGR) {
        if (Y_ColorResBitmap(bm, &work, 24, 0, nullptr, nullptr, 0, nullptr, nullptr) != 1) return YX_MM_ERR_FRAME_SIZE;
        src = &work;
    }
    const int bw = src->nWidth, bh = src->nHeight;
    std::vector<uint8_t> rows(size_t(bw) * size_t(bh) * 3);
    int status = 1;
    for (int y = 0; y < bh && status == 1; ++y)
        if (Y_GetBitmapRow(src, rows.data() + size_t(y) * size_t(bw) * 3, y, uint32_t(bw) * 3) < 0) status = YX_MM_ERR_FRAME_SIZE;
    // The order is looked at again after the conversion, and red and blue are exchanged if the
    // rows came out as RGB, since frames are kept as BGR.
    if (src->nOrder == ORDER_RGB)
        for (size_t i = 0; i + 2 < rows.size(); i += 3) std::swap(rows[i], rows[i + 2]);
    // Only the private copy is released, and before the status is examined, so a failed row read
    // doesn't leak it.
    if (src == &work) Y_FreeBitmap(&work);
    if (status != 1) return status;
    out = yxmm::Scale(rows.data(), bw, bh, bw * 3, w > 0 ? w : bw, h > 0 ? h : bh);
    return out ? 1 : YX_ERR_NO_MEMORY;
}

// The bitmap's flags are read first and an allocated image is released, so bm must be either
// zeroed or a valid bitmap. On success the caller owns the new image; if a row fails, it is freed
// here and the error is returned. The caller must have checked that at is a frame of v.
int BitmapFromFrame(const Stream &v, int at, struct_YORL_Bitmap *bm) {
    if (bm->uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(bm);
    std::memset(bm, 0, sizeof *bm);
    int r = Y_CreateBitmap(bm, ALLOC_MAPPED, v.width, v.height, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0);
    if (r != 1) return r;
    for (int y = 0; y < v.height && r >= 0; ++y)
        r = Y_PutBitmapRow(bm, v.frames[size_t(at)]->data() + size_t(y) * size_t(v.width) * 3, y, uint32_t(v.width) * 3);
    if (r < 0) {
        Y_FreeBitmap(bm);
        return r;
    }
    return 1;
}

// Sound samples of frame f (as a sample index of the stream).
size_t SampleAt(const Stream &a, double fps, long f) {
    return size_t(std::max(0.0, std::floor(f * double(a.sampleRate) / fps + 0.5)));
}

// ---- the clipboard: frames and their sound in a block of our own ----
struct ClipHeader {
    uint32_t magic, width, height, frames, rate, channels, samples, parts;
};

// Win32 gives the clipboard only to a window that owns it.
HWND ClipOwner() {
    static HWND owner = nullptr;
    if (!owner && EnsureClass())
        owner = CreateWindowExA(0, kWindowClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                YxModuleFromAddress(reinterpret_cast<const void *>(&PlayWindowProc)), nullptr);
    return owner;
}

// Registering the same name gives the same number in each process of the session, so frames can be
// pasted by another program that uses this library.
UINT ClipFormat() {
    State &s = S();
    if (!s.clipFormat) s.clipFormat = RegisterClipboardFormatA(kClipboardFormat);
    return s.clipFormat;
}

// ---- the MPEG encoder of the toolkit, bound from beside this library ----
struct MpegApi {
    int (*setParams)(_MPEGENCODER *, struct_YORL_Bitmap *, _MPEGENCODEOPTION *, int) = nullptr;
    int (*initialize)(_MPEGENCODER *) = nullptr;
    int (*initBits)(const char *, _MPEGENCODER *) = nullptr;
    int (*putSeq)(_MPEGENCODER *, _MPEGENCODEOPTION *, MPEGFRAMECALLBACK, void *) = nullptr;
    void (*freeParams)(_MPEGENCODER *) = nullptr;
};
// The encoder is looked for once, in the directory this library was loaded from, and the outcome
// is remembered: a failed try isn't repeated. Null is returned unless all five functions were
// found, so callers needn't test the pointers singly. The library stays loaded, which keeps the
// pointers valid.
const MpegApi *Mpeg() {
    static MpegApi api;
    static bool tried = false;
    static std::mutex mu;
    std::lock_guard<std::mutex> lock(mu);
    if (!tried) {
        tried = true;
        Dl_info info{};
        void *lib = nullptr;
        if (dladdr(reinterpret_cast<const void *>(&Mpeg), &info) && info.dli_fname) {
            std::string dir(info.dli_fname);
            // Keeps the path up to and including the last slash. With no slash, rfind gives npos,
            // npos + 1 is 0, and the bare file name is left to the loader's own search.
            dir.resize(dir.rfind('/') + 1);
            lib = dlopen((dir + "yxfmpg.so").c_str(), RTLD_NOW);
        }
        if (lib) {
            api.setParams = reinterpret_cast<decltype(api.setParams)>(dlsym(lib, "Y_EncodeSetParams"));
            api.initialize = reinterpret_cast<decltype(api.initialize)>(dlsym(lib, "Y_InitializeEncoder"));
            api.initBits = reinterpret_cast<decltype(api.initBits)>(dlsym(lib, "Y_InitBits"));
            api.putSeq = reinterpret_cast<decltype(api.putSeq)>(dlsym(lib, "Y_PutSeq"));
            api.freeParams = reinterpret_cast<decltype(api.freeParams)>(dlsym(lib, "Y_FreeEncodeParams"));
        }
    }
    return api.setParams && api.initialize && api.initBits && api.putSeq && api.freeParams ? &api : nullptr;
}

struct MpegFrames {
    const Stream *v;
};
// Answers two questions: with a null bitmap it gives the number of frames through count, otherwise
// it fills bm with frame n.
int MpegFrame(struct_YORL_Bitmap *bm, int n, void *user, int *count) {
    const auto *f = static_cast<MpegFrames *>(user);
    if (!bm) {
        *count = int(f->v->frames.size());
        return 1;
    }
    if (n < 0 || n >= int(f->v->frames.size())) return YX_ERR_PARAMETER;
    // Zeroed first because BitmapFromFrame would otherwise read leftover bytes as flags and might
    // try to free an image that isn't there.
    std::memset(bm, 0, sizeof *bm);
    return BitmapFromFrame(*f->v, n, bm);
}

struct MpegProgress {
    STATUSCALLBACK cb = nullptr;
    void *user = nullptr;
    bool stopped = false;
};
int MpegReport(int percent, void *user) {
    auto *p = static_cast<MpegProgress *>(user);
    if (p->cb(percent, p->user) == 1) return 1;
    p->stopped = true;
    return -100;
}

// The MPEG frame-rate code nearest the video's rate.
int MpegRateCode(double fps) {
    static const double kRates[5] = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30};
    int best = 3;
    for (int i = 0; i < 5; ++i)
        if (std::fabs(kRates[i] - fps) < std::fabs(kRates[best - 1] - fps)) best = i + 1;
    return best;
}

// The options' aspect (1 square, 2 4:3, 3 16:9, 4 2.11:1 display; 8 and 9
// the CCIR 601 625- and 525-line pels) as the stream's code: MPEG-2 codes
// the display aspect (CCIR 601 is 4:3), MPEG-1 the pel's height over width.
int MpegAspect(int aspect, bool mpeg1, int w, int h) {
    // MPEG-2 accepts 1 to 4 as they are, and the two CCIR 601 choices become 2. The default option
    // 8 is thus saved as 4:3.
    if (!mpeg1) return aspect >= 1 && aspect <= 4 ? aspect : 2;
    if (aspect == 1) return 1;
    if (aspect == 8) return 8;
    if (aspect == 9) return 12;
    static const double kPel[14] = {1.0,    0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
                                    0.9157, 0.9815, 1.0255, 1.0695, 1.0950, 1.1575, 1.2015};
    const double display = aspect == 2 ? 4.0 / 3 : aspect == 3 ? 16.0 / 9 : 2.11;
    // The frame's width over height divided by the display's gives the pel's height over width.
    // For 352 x 288 shown at 4:3 that is 1.2222 / 1.3333 = 0.9167; the nearest entry is 0.9157 at
    // index 7, so the code is 8. For 352 x 240 it is 1.1, nearest to 1.0950, code 12.
    const double pel = (double(w) / h) / display;
    int best = 0;
    for (int i = 1; i < 14; ++i)
        if (std::fabs(kPel[i] - pel) < std::fabs(kPel[best] - pel)) best = i;
    return best + 1;
}

// Runs the encoder's steps in order: parameters, initialising, output file, sequence. Each step
// runs only if the one before returned 1, and that step's code becomes the result. Only the active
// video is passed on; the media's sound isn't used.
int SaveMpeg(const char *file, Media *m, int type, const tagCOMPRESSIONOPTS &o) {
    const Stream *v = Video(m);
    if (!v || v->frames.empty()) return YX_MM_ERR_NO_VIDEO;
    const MpegApi *api = Mpeg();
    if (!api) return YX_MM_ERR_MPEG_ENCODER;
    _MPEGENCODEOPTION eo;
    // Fills every number with -1, so options not set below reach the encoder as -1 and not as
    // stray values. The user text is filled too, which is why it is copied whole and ended with a
    // zero afterwards.
    std::memset(&eo, 0xFF, sizeof eo);
    eo.nConstrainedParameters = o.nConstrained;
    eo.nFieldPictures = o.nFieldPictures;
    // A rate named by the caller goes in as it is; -1, the default, picks the code nearest the
    // video's own rate.
    eo.nFrameRateCode = o.nMpegFrameRate > 0 ? o.nMpegFrameRate : MpegRateCode(v->Fps());
    eo.nN = o.nFramesGOP > 0 ? o.nFramesGOP : -1;
    eo.nAspectRatio = MpegAspect(o.nAspectRatio, type == FILE_MPEG1, v->width, v->height);
    eo.nProfile = o.nProfile, eo.nLevel = o.nLevel;
    eo.nChromaFormat = o.nChromaFormat;
    eo.nVideoFormat = o.nVideoFormat;
    eo.nIntraDcPrecision = o.nIntraDcPrecision;
    eo.nBitRate = o.nBitRate > 0 ? o.nBitRate : -1;
    std::memcpy(eo.szUserData, o.szUserInfo, sizeof eo.szUserData);
    eo.szUserData[sizeof eo.szUserData - 1] = 0;
    struct_YORL_Bitmap sample{};
    // The encoder is given the first frame as a sample for its parameters. It is a copy and is
    // freed right after setParams.
    int r = BitmapFromFrame(*v, 0, &sample);
    if (r != 1) return r;
    _MPEGENCODER enc;
    std::memset(&enc, 0, sizeof enc);
    enc.nScaleStream = 1, enc.nScaleSource = 1;
    r = api->setParams(&enc, &sample, &eo, type);
    Y_FreeBitmap(&sample);
    if (r == 1) r = api->initialize(&enc);
    if (r == 1) r = api->initBits(file, &enc);
    if (r == 1) {
        enc.nScaleStream = 1, enc.nScaleSource = 1;
        MpegFrames frames{v};
        // the thread's callback is asked through a wrapper that turns any
        // answer but 1 into -100, which the encoder ends with
        MpegProgress p;
        p.cb = Y_GetStatusCallBack(&p.user);
        // The thread's callback is replaced only if there is one, and it is put back straight
        // after the encoding, whatever the result, because MpegReport is given p, which lives in
        // this block.
        if (p.cb) Y_SetStatusCallBack(MpegReport, &p);
        r = api->putSeq(&enc, &eo, MpegFrame, &frames);
        if (p.cb) Y_SetStatusCallBack(p.cb, p.user);
        // A stop asked for by the caller is reported as -100 whatever code the encoder itself
        // returned for it.
        if (p.stopped) r = -100;
    }
    // Reached after each outcome of the steps above, a failed setParams included, so the encoder's
    // parameters are released on every path that handed enc to it.
    api->freeParams(&enc);
    return r;
}

// The calling thread's kernel status callback as the save's progress.
struct Progress {
    STATUSCALLBACK cb;
    void *user;
};
// Without a callback it answers 1, which means go on.
int ReportProgress(int percent, void *user) {
    auto *p = static_cast<Progress *>(user);
    return p->cb ? p->cb(percent, p->user) : 1;
}

// Accepts -1 where the save picks a value itself, as for the MPEG frame rate and the GOP length.
// The bit rate isn't limited here, as SaveMpeg passes anything not above 0 on as -1. The user text
// must contain its ending zero within the field.
bool OptionsValid(const tagCOMPRESSIONOPTS *o) {
    auto in = [](int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); };
    return o->nQuality >= -1 && o->nQuality <= 10000 && o->nKeyFrameEvery >= 0 &&
           (o->nAudioFormat == 0 || yxmm::WavFormatName(o->nAudioFormat)) && (o->nConstrained == 0 || o->nConstrained == 1) &&
           (o->nFieldPictures == 0 || o->nFieldPictures == 1) && in(o->nMpegFrameRate, {-1, 1, 2, 3, 4, 5}) &&
           o->nFramesGOP >= -1 && in(o->nAspectRatio, {1, 2, 3, 4, 8, 9}) && in(o->nProfile, {1, 2, 3, 4, 5}) &&
           in(o->nLevel, {4, 6, 8, 10}) && in(o->nChromaFormat, {1, 2, 3}) && o->nVideoFormat >= 0 &&
           o->nVideoFormat <= 5 && o->nIntraDcPrecision >= 0 && o->nIntraDcPrecision <= 3 &&
           std::memchr(o->szUserInfo, 0, sizeof o->szUserInfo) != nullptr;
}

// The recorded sound: device 0 a 1 kHz tone, device 1 the line-in file.
int Recorded(int device, int format, double seconds, Stream &out) {
    int rate, channels, bits;
    if (!yxmm::WavFormat(format, rate, channels, bits)) return YX_ERR_PARAMETER;
    out = Stream();
    out.type = 2, out.sampleRate = rate, out.channels = channels, out.bits = bits;
    const size_t n = size_t(std::lround(seconds * rate));
    if (device == YX_MM_RECORD_TONE) {
        out.samples.resize(n * size_t(channels));
        // A sine of height 16000, about half of the 16-bit range, with the same value in each
        // channel.
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                out.samples[i * size_t(channels) + size_t(c)] = int16_t(std::lround(16000.0 * std::sin(2 * M_PI * 1000.0 * double(i) / rate)));
        return 1;
    }
    std::string line;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        // Copied under the lock so that the slow decoding below can run without holding up other
        // calls.
        line = S().lineInput;
    }
    yxmm::Content c;
    int r = yxmm::Decode(line.c_str(), nullptr, 0, c);
    if (r != 1) return r;
    // The first sound stream of the file is used. It is converted to the recording's format before
    // looping, so the loop works on finished values: a 1 s file recorded for 2.5 s is heard two
    // and a half times.
    for (Stream &s : c.streams)
        if (s.type == 2) {
            out.samples = yxmm::Resample(s.samples, s.sampleRate, s.channels, rate, channels);
            // the line plays for as long as the recording runs, looping
            if (!out.samples.empty()) {
                std::vector<int16_t> looped(n * size_t(channels));
                for (size_t i = 0; i < looped.size(); ++i) looped[i] = out.samples[i % out.samples.size()];
                out.samples.swap(looped);
            }
            return 1;
        }
    return YX_MM_ERR_NO_AUDIO;
}

// Each name is handed over in a writable copy that lives only during the call, so the callback
// must copy what it wants to keep. Any answer but 1 ends the listing early, and the result is
// still 1.
int EnumNames(const std::vector<std::string> &names, YXMMCOMPPROC pfn, void *user) {
    if (!pfn) return YX_ERR_PARAMETER;
    for (const std::string &n : names) {
        std::vector<char> copy(n.begin(), n.end());
        copy.push_back(0);
        if (pfn(copy.data(), user) != 1) break;
    }
    return 1;
}

// A null name counts as not listed, so callers may build a string from the name once this has
// returned true.
bool Listed(const std::vector<std::string> &names, const char *name) {
    return name && std::find(names.begin(), names.end(), std::string(name)) != names.end();
}

// Builds a video from the list and installs it as editable media. All frames are converted before
// the media or the list is touched, so an error or a cancel (-100) leaves the handle's old content
// and the list as they were. The caller's rate must be 1 to 120.
int ConvertList(void *pMedia, int nRate, HBITMAPLIST hList, bool take) {
    Media *m = Prepared(pMedia);
    if (!m || !hList) return YX_ERR_PARAMETER;
    if (nRate < 1 || nRate > 120) return YX_MM_ERR_RATE;
    uint32_t count = 0;
    int r = Y_GetBitmapListCount(hList, &count);
    if (r != 1) return r;
    if (count == 0) return YX_MM_ERR_EMPTY;
    Stream v;
    v.type = 1, v.rateNum = nRate, v.rateDen = 1;
    STATUSCALLBACK cb;
    void *cbUser = nullptr;
    cb = Y_GetStatusCallBack(&cbUser);
    for (uint32_t i = 0; i < count; ++i) {
        struct_YORL_Bitmap item{};
        r = Y_GetBitmapListItem(hList, i, &item);
        if (r != 1) return r;
        // The first bitmap sets the video's size, and the later ones are scaled to it.
        if (i == 0) v.width = item.nWidth, v.height = item.nHeight;
        Frame f;
        r = FrameFromBitmap(&item, v.width, v.height, f);
        if (r != 1) return r;
        v.frames.push_back(f);
        // The percentage counts finished bitmaps: three of them report 33, 66 and 100. Any answer
        // but 1 cancels.
        if (cb && cb(int((i + 1) * 100 / count), cbUser) != 1) return -100;
    }
    if (take) Y_DestroyBitmapList(hList);
    yxmm::Content c;
    c.streams.push_back(std::move(v));
    return Install(m, c, 1);
}

} // namespace

// ---- life ----

namespace {
Media *Prepared(void *h) {
    if (Media *m = Of(h)) return m;
    if (!h) return nullptr;
    const auto *b = static_cast<const uint8_t *>(h);
    // Only a handle of zeros is prepared. One with other bytes might be damaged or not a handle at
    // all, so it is refused and left as it is.
    if (std::any_of(b, b + YX_MEDIA_HANDLE_SIZE, [](uint8_t c) { return c != 0; })) return nullptr;
    return Y_MMInit(h) == 1 ? Of(h) : nullptr;
}
} // namespace

// Accepts a block with any content, unlike Prepared, and overwrites all YX_MEDIA_HANDLE_SIZE bytes
// unless they already form a live handle. In that case only the media is cleared, while window,
// settings and callbacks stay. Each handle prepared here must be given to Y_MMFree to release its
// record.
YX_EXTERN_C YX_EXPORT int Y_MMInit(void *pMedia) try {
    if (!pMedia) return YX_ERR_PARAMETER;
    // a handle prepared before is prepared again in place
    if (Media *old = Of(pMedia)) {
        Clear(old);
        Publish(old);
        return 1;
    }
    std::memset(pMedia, 0, YX_MEDIA_HANDLE_SIZE);
    auto *m = new Media;
    m->handle = pMedia;
    std::memcpy(pMedia, &m, sizeof m);
    PutU32(pMedia, 8, kMagic);
    {
        std::lock_guard<std::mutex> lock(S().mu);
        S().live.insert(m);
    }
    Publish(m);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMLoad(const char *pszFile, void *pMedia, int nMode) try {
    Media *m = Prepared(pMedia);
    if (!m || !pszFile || !*pszFile || (nMode != 0 && nMode != 1)) return YX_ERR_PARAMETER;
    // Playing stops before the file is decoded, so a file that can't be read leaves the old media
    // loaded but halted at the frame it had reached.
    Hold(m);
    yxmm::Content c;
    const int r = yxmm::Decode(pszFile, nullptr, 0, c);
    if (r != 1) return r;
    return Install(m, c, nMode);
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMLoadMemory(const char *pBuffer, void *pMedia, int32_t lSize) try {
    Media *m = Prepared(pMedia);
    if (!m || !pBuffer || lSize <= 0) return YX_ERR_PARAMETER;
    Hold(m);
    yxmm::Content c;
    const int r = yxmm::Decode(nullptr, reinterpret_cast<const uint8_t *>(pBuffer), size_t(lSize), c);
    if (r != 1) return r;
    // Installed with mode 0, so media loaded from memory can be played and copied from but not
    // edited.
    return Install(m, c, 0);
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMCreate(void *pMedia) try {
    Media *m = Prepared(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    yxmm::Content c;
    return Install(m, c, 1);
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMFree(void *pMedia) try {
    Media *m = Of(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    // The timer and the window both lead back to the record, so they go before it is deleted; a
    // later tick or paint would otherwise read freed memory. No stop event is sent.
    StopTimer(m);
    if (m->window && IsWindow(m->window)) DestroyWindow(m->window);
    {
        std::lock_guard<std::mutex> lock(S().mu);
        S().live.erase(m);
        // A running recording that was to end in this media is dropped, so Y_MMStopRecord won't
        // install sound into a deleted record.
        if (S().recording == m) S().recording = nullptr;
    }
    delete m;
    // The zeros make the handle acceptable to Prepared again, so it can be loaded anew without a
    // call to Y_MMInit.
    std::memset(pMedia, 0, YX_MEDIA_HANDLE_SIZE);
    return 1;
} YX_CATCH(-1)

// ---- window ----

YX_EXTERN_C YX_EXPORT int Y_MMSetPlayExt(void *pMedia, HWND hParent, int x, int y, int cx, int cy, DWORD dwStyle) try {
    Media *m = Of(pMedia);
    if (!m || !IsWindow(hParent) || cx < 0 || cy < 0) return YX_ERR_PARAMETER;
    // A window under another parent is destroyed, after which the test below fails and a new one
    // is made. Under the same parent the window is kept and only moved, and dwStyle has no effect.
    if (m->window && IsWindow(m->window) && GetParent(m->window) != hParent) DestroyWindow(m->window);
    if (m->window && IsWindow(m->window)) {
        MoveWindow(m->window, x, y, cx, cy, TRUE);
    } else {
        if (!EnsureClass()) return YX_ERR_NO_MEMORY;
        m->window = CreateWindowExA(0, kWindowClass, "", (dwStyle | WS_CHILD) & ~WS_VISIBLE, x, y, cx, cy, hParent,
                                    nullptr, YxModuleFromAddress(reinterpret_cast<const void *>(&PlayWindowProc)), nullptr);
        if (!m->window) return YX_ERR_NO_MEMORY;
        // Tied to the record before it is shown. The window is created without WS_VISIBLE for that
        // reason, so its first paint already finds the media.
        SetWindowLongPtrA(m->window, 0, reinterpret_cast<LONG_PTR>(m));
        if ((dwStyle & WS_VISIBLE) || m->visible) ShowWindow(m->window, SW_SHOWNA);
    }
    m->parent = hParent;
    m->dst = RECT{0, 0, cx, cy};
    Publish(m);
    Repaint(m);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMAdjustWin(void *pMedia, int x, int y, int cx, int cy) try {
    Media *m = Of(pMedia);
    if (!m || cx < 0 || cy < 0) return YX_ERR_PARAMETER;
    if (!m->window || !IsWindow(m->window)) return YX_MM_ERR_WINDOW;
    RECT r;
    GetWindowRect(m->window, &r);
    // The window's place is known in screen coordinates, while x and y are relative to the parent,
    // so it is converted before the comparison.
    POINT p{r.left, r.top};
    if (HWND parent = GetParent(m->window)) ScreenToClient(parent, &p);
    // Only a real change moves the window and resets the target rectangle. Repeating the same
    // place and size therefore keeps a rectangle set with Y_MMSetDstRect.
    if (p.x != x || p.y != y || r.right - r.left != cx || r.bottom - r.top != cy) {
        MoveWindow(m->window, x, y, cx, cy, TRUE);
        m->dst = RECT{0, 0, cx, cy};
    }
    Repaint(m);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMSetParentWin(void *pMedia, HWND hParent) try {
    Media *m = Of(pMedia);
    if (!m || (hParent && !IsWindow(hParent))) return YX_ERR_PARAMETER;
    m->parent = hParent;
    // A null parent is only recorded; the window stays where it is.
    if (hParent && m->window && IsWindow(m->window) && GetParent(m->window) != hParent) SetParent(m->window, hParent);
    Publish(m);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMSetMessageWin(void *pMedia, HWND hWnd) try {
    Media *m = Of(pMedia);
    if (!m || (hWnd && !IsWindow(hWnd))) return YX_ERR_PARAMETER;
    m->notify = hWnd;
    Publish(m);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMSetWinVisible(void *pMedia, int bVisible) try {
    Media *m = Of(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    // Remembered even without a window, as Y_MMSetPlayExt looks at it when it creates one.
    m->visible = bVisible != 0;
    if (m->window && IsWindow(m->window)) ShowWindow(m->window, m->visible ? SW_SHOWNA : SW_HIDE);
    Publish(m);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMSetSrcRect(void *pMedia, int x, int y, int cx, int cy) try {
    Media *m = Of(pMedia);
    if (!m || x < 0 || y < 0 || cx <= 0 || cy <= 0) return YX_ERR_PARAMETER;
    if (!m->allocated) return YX_MM_ERR_NO_MEDIA;
    const Stream *v = Video(m);
    if (!v) return YX_MM_ERR_NO_VIDEO;
    // x and cx are both at most INT_MAX: their sum is taken wide
    if (int64_t(x) + cx > v->width || int64_t(y) + cy > v->height) return YX_ERR_RANGE;
    m->src = RECT{x, y, cx, cy};
    Repaint(m);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMSetDstRect(void *pMedia, int x, int y, int cx, int cy) try {
    Media *m = Of(pMedia);
    if (!m || cx <= 0 || cy <= 0) return YX_ERR_PARAMETER;
    if (!m->allocated) return YX_MM_ERR_NO_MEDIA;
    m->dst = RECT{x, y, cx, cy};
    Repaint(m);
    return 1;
} YX_CATCH(-1)

// ---- settings ----

YX_EXTERN_C YX_EXPORT int Y_MMGetBalance(void *pMedia, int *pnBalance) try {
    Media *m = Of(pMedia);
    if (!m || !pnBalance) return YX_ERR_PARAMETER;
    *pnBalance = m->balance;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMGetVolume(void *pMedia, int *pnVolume) try {
    Media *m = Of(pMedia);
    if (!m || !pnVolume) return YX_ERR_PARAMETER;
    *pnVolume = m->volume;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMGetRate(void *pMedia, double *pdRate) try {
    Media *m = Of(pMedia);
    if (!m || !pdRate) return YX_ERR_PARAMETER;
    *pdRate = m->rate;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMSetBalance(void *pMedia, int nBalance) try {
    Media *m = Of(pMedia);
    if (!m || nBalance < -100 || nBalance > 100) return YX_ERR_PARAMETER;
    m->balance = nBalance;
    Publish(m);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMSetVolume(void *pMedia, int nVolume) try {
    Media *m = Of(pMedia);
    if (!m || nVolume < 0 || nVolume > 100) return YX_ERR_PARAMETER;
    m->volume = nVolume;
    Publish(m);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMSetRate(void *pMedia, double dRate) try {
    Media *m = Of(pMedia);
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too. Rate
    // 0 is allowed and freezes the picture while the media still counts as playing.
    if (!m || !(dRate >= 0.0 && dRate <= 2.0)) return YX_ERR_PARAMETER;
    // the clock restarts from the frame reached, at the new speed
    const bool was = m->playing;
    if (was) {
        // The frame must be read at the old speed before the rate changes, else the new speed
        // would apply to time already passed. At 25 fps, 2 s in at rate 1 is frame 50, and one
        // more second at rate 2 leads to frame 100; without the restart the clock would say 150.
        m->pos = ClockPos(m);
        FeedSound(m, m->pos);
        m->playPos = m->pos, m->playTick = GetTickCount();
    }
    m->rate = dRate;
    // The timer's period depends on the rate, so it is set again.
    if (was) StartTimer(m);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMSetTimeFormat(void *pMedia, int nFormat) try {
    Media *m = Of(pMedia);
    if (!m || (nFormat != YX_MM_TIME_FRAMES && nFormat != YX_MM_TIME_MS)) return YX_ERR_PARAMETER;
    // Frames make no sense for loaded sound without video. Before anything is loaded either format
    // is taken, but loading chooses one afresh.
    if (nFormat == YX_MM_TIME_FRAMES && m->allocated && !Video(m)) return YX_MM_ERR_NO_VIDEO;
    m->timeFormat = nFormat;
    Publish(m);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMGetTimeFormat(void *pMedia, int *pnFormat) try {
    Media *m = Of(pMedia);
    if (!m || !pnFormat) return YX_ERR_PARAMETER;
    *pnFormat = m->timeFormat;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMConvertTime(void *pMedia, int32_t *plTarget, int nTargetFormat, int32_t lSource,
                                          int nSourceFormat) try {
    Media *m = Of(pMedia);
    auto known = [](int f) { return f == YX_MM_TIME_FRAMES || f == YX_MM_TIME_MS; };
    if (!m || !plTarget || !known(nTargetFormat) || !known(nSourceFormat)) return YX_ERR_PARAMETER;
    if (!m->allocated) return YX_MM_ERR_NO_MEDIA;
    // Times refer to normal speed; the playing rate has no part in it. At 25 fps frame 3 becomes
    // 120 ms, and 120 to 159 ms all become frame 3, since a time is floored to the frame then
    // showing.
    const double ms = FrameMs(m);
    if (nTargetFormat == nSourceFormat) *plTarget = lSource;
    else if (nTargetFormat == YX_MM_TIME_MS) *plTarget = int32_t(std::lround(lSource * ms));
    else *plTarget = int32_t(std::floor(lSource / ms + 1e-9));
    return 1;
} YX_CATCH(-1)

// ---- playing ----

YX_EXTERN_C YX_EXPORT int Y_MMSetEventCallback(YXMMEVENTPROC pfn, void *pUser) try {
    // One callback serves all handles and is called in addition to a handle's own. A null pointer
    // removes it.
    std::lock_guard<std::mutex> lock(S().mu);
    S().callback = pfn, S().user = pUser;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMSetHandleEventCallback(void *pMedia, YXMMEVENTPROC pfn, void *pUser) try {
    // Prepares a zeroed handle, so the callback can be set before the first load, and it stays in
    // place through later loads.
    Media *m = Prepared(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    m->callback = pfn, m->user = pUser;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMIsPlaying(void *pMedia) try {
    Media *m = Of(pMedia);
    // The clock may have passed the end before a tick has run to clear playing, so the end is
    // checked here as well.
    return m && m->playing && !ReachedEnd(m) ? 1 : 0;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMPlay(void *pMedia, const char *pszHow) try {
    (void)pszHow;
    Media *m = Of(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    if (!m->allocated || Length(m) == 0) return YX_MM_ERR_NO_MEDIA;
    // Brings pos up to date if the media is already playing, so a second call goes on from the
    // current frame. A position outside the clip moves to the clip's first frame.
    Hold(m);
    if (m->pos < m->clipFirst || m->pos >= m->clipEnd) m->pos = m->clipFirst;
    // An empty clip is no error: nothing starts and no event is sent.
    if (m->clipEnd <= m->clipFirst) return 1; // nothing to play
    StartPlaying(m);
    Notify(m, YX_MM_EVENT_PLAY);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMPause(void *pMedia) try {
    Media *m = Of(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    if (!m->playing) return 1;
    Hold(m);
    m->paused = true;
    Repaint(m);
    Notify(m, YX_MM_EVENT_PAUSE);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMResume(void *pMedia) try {
    Media *m = Of(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    // Only a paused media resumes; in other states this does nothing and returns 1. Playing goes
    // on from pos, which Y_MMSetCurrentPos may have moved during the pause.
    if (!m->paused || m->playing) return 1;
    StartPlaying(m);
    Notify(m, YX_MM_EVENT_RESUME);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMStop(void *pMedia) try {
    Media *m = Of(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    // Recorded before Hold clears playing, so that stopping media already at rest sends no event.
    // The position stays at the frame reached; it isn't rewound.
    const bool was = m->playing || m->paused;
    Hold(m);
    m->paused = false;
    Repaint(m);
    if (was) Notify(m, YX_MM_EVENT_STOP);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMMarkClip(void *pMedia, int nFirst, int nEnd) try {
    Media *m = Of(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    const int length = Length(m);
    // Values out of range are pulled in, not refused. With 100 frames, 90 to 200 becomes 90 to
    // 100, and 50 to 10 becomes the empty clip 50 to 50. The clock reads clipEnd as it runs, so a
    // new end acts at once during playing.
    m->clipFirst = std::clamp(nFirst, 0, length);
    m->clipEnd = std::clamp(nEnd, m->clipFirst, length);
    Publish(m);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMGetCurrentPos(void *pMedia, int32_t *plFrame) try {
    Media *m = Of(pMedia);
    if (!m || !plFrame) return YX_ERR_PARAMETER;
    *plFrame = ClockPos(m);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMSetCurrentPos(void *pMedia, int32_t lFrame) try {
    Media *m = Of(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    // Limited to the media's length, not to the clip. For empty media the result is 0.
    m->pos = std::clamp(int(lFrame), 0, std::max(Length(m) - 1, 0));
    if (m->playing) {
        // The clock and the sound both restart from the new frame. Without this the next tick
        // would go back to the old course and send the sound skipped over.
        m->playPos = m->pos, m->playTick = GetTickCount();
        const Stream *a = Audio(m);
        m->soundPlayed = a ? size_t(m->pos * double(a->sampleRate) / Fps(m)) : 0;
    }
    Repaint(m);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMGetBitmap(void *pMedia, struct_YORL_Bitmap *pBitmap, int32_t lPos) try {
    Media *m = Of(pMedia);
    if (!m || !pBitmap) return YX_ERR_PARAMETER;
    if (!m->allocated) return YX_MM_ERR_NO_MEDIA;
    const Stream *v = Video(m);
    if (!v) return YX_MM_ERR_NO_VIDEO;
    if (v->frames.empty()) return YX_MM_ERR_FRAME;
    // the frame count itself names the last frame
    const int at = std::min(int(lPos), int(v->frames.size()) - 1);
    if (lPos < 0) return YX_MM_ERR_FRAME;
    return BitmapFromFrame(*v, at, pBitmap);
} YX_CATCH(-1)

// ---- editing ----

namespace {
// Serves both replacing and inserting, and scales the bitmap to the video's size. The bitmap stays
// the caller's. Only the active video changes; the sound isn't shifted to match, so frames
// inserted before a sound move the picture relative to it.
int PutFrame(void *pMedia, int32_t lFrame, struct_YORL_Bitmap *pBitmap, bool insert) {
    Media *m = Of(pMedia);
    if (!m || !pBitmap) return YX_ERR_PARAMETER;
    if (!m->allocated) return YX_MM_ERR_NO_MEDIA;
    if (m->mode != 1) return YX_MM_ERR_NOT_EDIT;
    Stream *v = Video(m);
    if (!v) return YX_MM_ERR_NO_VIDEO;
    const int n = int(v->frames.size());
    // Inserting takes 0 to n, where n appends. Replacing takes 0 to n - 1, except that an empty
    // video accepts 0 and gets its first frame that way.
    if (lFrame < 0 || lFrame > n || (!insert && lFrame == n && n > 0)) return YX_MM_ERR_FRAME;
    Hold(m);
    Frame f;
    const int r = FrameFromBitmap(pBitmap, v->width, v->height, f);
    if (r != 1) return r;
    // A video without a size takes that of its first bitmap, which FrameFromBitmap has left
    // unscaled because the width was 0.
    if (v->width == 0) v->width = pBitmap->nWidth, v->height = pBitmap->nHeight;
    if (insert || lFrame == n) v->frames.insert(v->frames.begin() + lFrame, f);
    else v->frames[size_t(lFrame)] = f;
    Refresh(m, false);
    return 1;
}

// At least one of the two lowest bits must be set and no higher one, as the parts are tested as
// flags.
bool PartsValid(uint32_t u) { return u >= 1 && u <= 3; }
} // namespace

YX_EXTERN_C YX_EXPORT int Y_MMReplaceFrame(void *pMedia, int32_t lFrame, struct_YORL_Bitmap *pBitmap) try {
    return PutFrame(pMedia, lFrame, pBitmap, false);
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMInsertFrame(void *pMedia, int32_t lFrame, struct_YORL_Bitmap *pBitmap) try {
    return PutFrame(pMedia, lFrame, pBitmap, true);
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMDeleteFrames(void *pMedia, int32_t lFrame, int32_t lCount, uint32_t uParts) try {
    Media *m = Of(pMedia);
    if (!m || !PartsValid(uParts) || lCount < 0) return YX_ERR_PARAMETER;
    if (!m->allocated) return YX_MM_ERR_NO_MEDIA;
    if (m->mode != 1) return YX_MM_ERR_NOT_EDIT;
    const int length = Length(m);
    // Written as a subtraction so that a large lCount can't overflow an addition; lFrame is
    // already known to be at most length.
    if (lFrame < 0 || lFrame > length || lCount > length - lFrame) return YX_MM_ERR_FRAME;
    Hold(m);
    const double fps = Fps(m);
    if (Stream *v = Video(m); v && (uParts & YX_MM_EDIT_VIDEO))
        v->frames.erase(v->frames.begin() + lFrame, v->frames.begin() + lFrame + lCount);
    if (Stream *a = Audio(m); a && (uParts & YX_MM_EDIT_AUDIO)) {
        const size_t ch = size_t(a->channels), total = a->samples.size() / ch;
        // The cut in the sound covers the same time as the frames. Deleting 25 frames from frame
        // 50 at 25 fps and 22050 Hz removes samples 44100 to 66150. Both ends are limited to the
        // sound's length, so shorter sound loses only what it has.
        const size_t from = std::min(total, SampleAt(*a, fps, lFrame)), to = std::min(total, SampleAt(*a, fps, lFrame + lCount));
        a->samples.erase(a->samples.begin() + long(from * ch), a->samples.begin() + long(to * ch));
    }
    Refresh(m, false);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMCopyFrames(void *pMedia, int32_t lFrame, int32_t lCount, uint32_t uParts) try {
    Media *m = Of(pMedia);
    if (!m || !PartsValid(uParts) || lCount <= 0) return YX_ERR_PARAMETER;
    if (!m->allocated) return YX_MM_ERR_NO_MEDIA;
    const int length = Length(m);
    if (lFrame < 0 || lFrame >= length || lCount > length - lFrame) return YX_MM_ERR_FRAME;
    const Stream *v = (uParts & YX_MM_EDIT_VIDEO) ? Video(m) : nullptr;
    const Stream *a = (uParts & YX_MM_EDIT_AUDIO) ? Audio(m) : nullptr;
    ClipHeader hd{kMagic, 0, 0, 0, 0, 0, 0, uParts};
    size_t from = 0, to = 0;
    if (v) hd.width = uint32_t(v->width), hd.height = uint32_t(v->height), hd.frames = uint32_t(lCount);
    if (a) {
        const size_t total = a->samples.size() / size_t(a->channels);
        from = std::min(total, SampleAt(*a, Fps(m), lFrame)), to = std::min(total, SampleAt(*a, Fps(m), lFrame + lCount));
        hd.rate = uint32_t(a->sampleRate), hd.channels = uint32_t(a->channels), hd.samples = uint32_t(to - from);
    }
    const size_t frameBytes = size_t(hd.width) * hd.height * 3;
    // One 320 x 240 frame with its mono sound at 22050 Hz and 25 fps takes 32 + 230400 + 882 * 2 =
    // 232196 bytes.
    const size_t bytes = sizeof hd + frameBytes * hd.frames + size_t(hd.samples) * hd.channels * 2;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!g) return YX_ERR_NO_MEMORY;
    auto *p = static_cast<uint8_t *>(GlobalLock(g));
    std::memcpy(p, &hd, sizeof hd);
    uint8_t *at = p + sizeof hd;
    for (uint32_t i = 0; i < hd.frames; ++i, at += frameBytes) std::memcpy(at, v->frames[size_t(lFrame) + i]->data(), frameBytes);
    if (a && hd.samples) std::memcpy(at, a->samples.data() + from * size_t(a->channels), size_t(hd.samples) * hd.channels * 2);
    GlobalUnlock(g);
    if (!OpenClipboard(ClipOwner())) {
        GlobalFree(g);
        return YX_MM_ERR_CLIPBOARD;
    }
    EmptyClipboard();
    const bool put = SetClipboardData(ClipFormat(), g) != nullptr;
    CloseClipboard();
    if (!put) {
        // The block is freed only if the clipboard refused it. Once SetClipboardData succeeds, the
        // system owns the memory and it must not be freed or written here.
        GlobalFree(g);
        return YX_MM_ERR_CLIPBOARD;
    }
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMIsClipboardReady(void) try {
    return IsClipboardFormatAvailable(ClipFormat()) ? 1 : 0;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMPasteFrames(void *pMedia, int32_t lFrame, int32_t lCount, uint32_t uParts) try {
    (void)lCount; // the clipboard's frames are pasted whole
    Media *m = Of(pMedia);
    if (!m || !PartsValid(uParts)) return YX_ERR_PARAMETER;
    if (!m->allocated) return YX_MM_ERR_NO_MEDIA;
    if (m->mode != 1) return YX_MM_ERR_NOT_EDIT;
    const int length = Length(m);
    if (lFrame < 0 || lFrame > length) return YX_MM_ERR_FRAME;
    // From here on the clipboard is open, so the rest leads through a single exit that unlocks the
    // block and closes it; other programs can't use the clipboard until then.
    if (!OpenClipboard(ClipOwner())) return YX_MM_ERR_CLIPBOARD;
    int status = YX_MM_ERR_CLIPBOARD;
    HANDLE g = GetClipboardData(ClipFormat());
    const size_t size = g ? GlobalSize(g) : 0;
    const auto *p = g ? static_cast<const uint8_t *>(GlobalLock(g)) : nullptr;
    ClipHeader hd{};
    // A block shorter than the header leaves hd zeroed, so the magic test fails and the clipboard
    // error stands.
    if (p && size >= sizeof hd) std::memcpy(&hd, p, sizeof hd);
    // the block is checked before any size is formed from it
    const bool sane = hd.width <= 16384 && hd.height <= 16384 && hd.frames <= (1u << 20) && hd.channels <= 2;
    const size_t frameBytes = sane ? size_t(hd.width) * hd.height * 3 : 0;
    const bool whole = p && sane && hd.magic == kMagic && (hd.frames == 0 || frameBytes > 0) &&
                       frameBytes <= size / std::max<size_t>(hd.frames, 1) &&
                       size >= sizeof hd + frameBytes * hd.frames + size_t(hd.samples) * hd.channels * 2;
    if (whole) {
        Hold(m);
        status = 1;
        Stream *v = Video(m);
        if (hd.frames && (uParts & YX_MM_EDIT_VIDEO)) {
            // Media without video gets a stream of the copied frames' size; otherwise the frames
            // are scaled to the existing video. The stream is looked up again after push_back,
            // which may have moved the vector's elements.
            if (!v) {
                Stream s;
                s.type = 1, s.width = int(hd.width), s.height = int(hd.height);
                m->streams.push_back(std::move(s));
                m->video = int(m->streams.size()) - 1;
                v = Video(m);
            }
            const uint8_t *at = p + sizeof hd;
            // The frames are gathered apart and inserted together, so if one can't be made the
            // video gets none of them.
            std::vector<Frame> frames;
            for (uint32_t i = 0; i < hd.frames; ++i, at += frameBytes) {
                Frame f = yxmm::Scale(at, int(hd.width), int(hd.height), int(hd.width) * 3, v->width, v->height);
                if (!f) status = YX_ERR_NO_MEMORY;
                frames.push_back(f);
            }
            if (status == 1) v->frames.insert(v->frames.begin() + std::min<long>(lFrame, long(v->frames.size())), frames.begin(), frames.end());
        }
        // Looked up only now, since the video part may have added a stream and moved the others.
        Stream *a = Audio(m);
        if (status == 1 && hd.samples && (uParts & YX_MM_EDIT_AUDIO)) {
            std::vector<int16_t> in(size_t(hd.samples) * hd.channels);
            std::memcpy(in.data(), p + sizeof hd + frameBytes * hd.frames, in.size() * 2);
            if (!a) {
                Stream s;
                s.type = 2, s.sampleRate = int(hd.rate), s.channels = int(hd.channels);
                m->streams.push_back(std::move(s));
                m->audio = int(m->streams.size()) - 1;
                a = Audio(m);
            }
            const std::vector<int16_t> conv = yxmm::Resample(in, int(hd.rate), int(hd.channels), a->sampleRate, a->channels);
            // The place is the start of frame lFrame in the target's own sample rate, at most its
            // end, then multiplied by the channels so that the insertion never splits a sample
            // group. The sound after it moves back.
            const size_t at = std::min(a->samples.size() / size_t(a->channels), SampleAt(*a, Fps(m), lFrame)) * size_t(a->channels);
            a->samples.insert(a->samples.begin() + long(at), conv.begin(), conv.end());
        }
        Refresh(m, false);
    }
    if (p) GlobalUnlock(g);
    CloseClipboard();
    return status;
} YX_CATCH(-1)

// ---- streams ----

YX_EXTERN_C YX_EXPORT int Y_MMSetActive(void *pMedia, int nStream) try {
    Media *m = Of(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    if (!m->allocated) return YX_MM_ERR_NO_MEDIA;
    if (nStream < 0 || nStream >= int(m->streams.size())) return YX_MM_ERR_STREAM;
    Hold(m);
    if (m->streams[size_t(nStream)].type == 1) m->video = nStream;
    else m->audio = nStream;
    // Treated like new media because the length and picture size may differ: the position returns
    // to 0, and clip, source rectangle and time format are set afresh.
    Refresh(m, true);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMAddStream(void *pMedia, unsigned uType, void *pFormat, const char *pszCompressor,
                                        int nRate, tagCOMPRESSIONOPTS *pOpts) try {
    (void)pszCompressor, (void)pOpts; // held decoded; the compressor is chosen at saving
    Media *m = Of(pMedia);
    if (!m || !pFormat || (uType != YX_MM_STREAM_VIDEO && uType != YX_MM_STREAM_AUDIO)) return YX_ERR_PARAMETER;
    if (!m->allocated) return YX_MM_ERR_NO_MEDIA;
    if (m->mode != 1) return YX_MM_ERR_NOT_EDIT;
    Hold(m);
    Stream s;
    s.type = int(uType);
    if (uType == YX_MM_STREAM_VIDEO) {
        BITMAPINFOHEADER bi;
        std::memcpy(&bi, pFormat, sizeof bi);
        // A negative height only tells the row order in a DIB, so its absolute value is taken. The
        // limit of 16384 matches the one used in pasting.
        if (bi.biWidth <= 0 || bi.biHeight == 0 || bi.biWidth > 16384 || std::abs(bi.biHeight) > 16384) return YX_ERR_PARAMETER;
        if (nRate < 1 || nRate > 120) return YX_MM_ERR_RATE;
        s.width = bi.biWidth, s.height = std::abs(bi.biHeight), s.rateNum = nRate, s.rateDen = 1;
    } else {
        int32_t flag;
        std::memcpy(&flag, pFormat, sizeof flag);
        if (!yxmm::WavFormat(flag, s.sampleRate, s.channels, s.bits)) return YX_MM_ERR_AUDIO_FORMAT;
    }
    m->streams.push_back(std::move(s));
    const int index = int(m->streams.size()) - 1;
    if (uType == YX_MM_STREAM_VIDEO && m->video < 0) m->video = index;
    if (uType == YX_MM_STREAM_AUDIO && m->audio < 0) m->audio = index;
    Refresh(m, false);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMGetStreamType(void *pMedia, int nStream, unsigned *puType) try {
    Media *m = Of(pMedia);
    if (!m || !puType) return YX_ERR_PARAMETER;
    if (!m->allocated) return YX_MM_ERR_NO_MEDIA;
    if (nStream < 0 || nStream >= int(m->streams.size())) return YX_MM_ERR_STREAM;
    *puType = unsigned(m->streams[size_t(nStream)].type);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMDeleteStream(void *pMedia, int nStream) try {
    Media *m = Of(pMedia);
    if (!m) return YX_ERR_PARAMETER;
    if (!m->allocated) return YX_MM_ERR_NO_MEDIA;
    if (m->mode != 1) return YX_MM_ERR_NOT_EDIT;
    if (nStream < 0 || nStream >= int(m->streams.size())) return YX_MM_ERR_STREAM;
    Hold(m);
    m->streams.erase(m->streams.begin() + nStream);
    // Erasing shifts the later indexes, so the active streams are chosen anew. A choice made with
    // Y_MMSetActive is lost, and the first stream of each type is taken.
    ChooseActive(m);
    Refresh(m, true);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMAddSoundFile(const char *pszFile, void *pMedia, int32_t lSrcFrame, int32_t lDstFrame,
                                           int32_t lCount) try {
    Media *m = Of(pMedia);
    if (!m || !pszFile || lSrcFrame < 0 || lDstFrame < 0 || lCount <= 0) return YX_ERR_PARAMETER;
    if (!m->allocated) return YX_MM_ERR_NO_MEDIA;
    if (m->mode != 1) return YX_MM_ERR_NOT_EDIT;
    // as the other edits, a frame past the end is refused (the stream
    // would be grown by whatever the caller names)
    if (lDstFrame > Length(m)) return YX_MM_ERR_FRAME;
    yxmm::Content c;
    int r = yxmm::Decode(pszFile, nullptr, 0, c);
    if (r != 1) return r;
    // Points into c, which must stay alive and unchanged until the sound has been copied out
    // below.
    const Stream *in = nullptr;
    for (const Stream &s : c.streams)
        if (s.type == 2) {
            in = &s;
            break;
        }
    if (!in) return YX_MM_ERR_NO_AUDIO;
    // Playing is halted only once the file has proved usable; a bad file doesn't interrupt it.
    Hold(m);
    Stream *a = Audio(m);
    if (!a) {
        Stream s;
        s.type = 2, s.sampleRate = in->sampleRate, s.channels = in->channels, s.bits = in->bits;
        m->streams.push_back(std::move(s));
        m->audio = int(m->streams.size()) - 1;
        a = Audio(m);
    }
    const double fps = Fps(m);
    const size_t ich = size_t(in->channels), itotal = in->samples.size() / ich;
    // The source range is measured in frames of this media's rate, not of the file's. The sum is
    // taken as long, since two large int32_t values could overflow. A range beyond the file's
    // sound is cut short, down to nothing.
    const size_t from = std::min(itotal, SampleAt(*in, fps, lSrcFrame)), to = std::min(itotal, SampleAt(*in, fps, long(lSrcFrame) + lCount));
    const std::vector<int16_t> part(in->samples.begin() + long(from * ich), in->samples.begin() + long(to * ich));
    const std::vector<int16_t> conv = yxmm::Resample(part, in->sampleRate, in->channels, a->sampleRate, a->channels);
    // the sound is laid over the frames from lDstFrame, the stream grown with silence
    const size_t ch = size_t(a->channels);
    const size_t at = SampleAt(*a, fps, lDstFrame) * ch;
    if (a->samples.size() < at + conv.size()) a->samples.resize(at + conv.size(), 0);
    // Replaces what was there; it doesn't mix, and sound after the range keeps its place. Frame 50
    // at 25 fps in 22050 Hz stereo begins at sample 44100, which is value 88200.
    std::copy(conv.begin(), conv.end(), a->samples.begin() + long(at));
    Refresh(m, false);
    return 1;
} YX_CATCH(-1)

// ---- saving ----

YX_EXTERN_C YX_EXPORT int Y_MMSaveFile(const char *pszFile, void *pMedia, int nType, const char *pszVideo,
                                       const char *pszAudio, const char *pszAudioFormat, tagCOMPRESSIONOPTS *pOpts) try {
    Media *m = Of(pMedia);
    if (!m || !pszFile || !*pszFile) return YX_ERR_PARAMETER;
    if (!m->allocated) return YX_MM_ERR_NO_MEDIA;
    tagCOMPRESSIONOPTS opts;
    // Filled in first, so a null pOpts saves with the defaults. Options given by the caller
    // replace them all at once, not field by field.
    Y_MMGetDefaultCompressionOpts(&opts);
    if (pOpts) {
        if (!OptionsValid(pOpts)) return YX_MM_ERR_OPTIONS;
        opts = *pOpts;
    }
    if (nType == FILE_MPEG1 || nType == FILE_MPEG2) {
        // The MPEG path needs media in editing mode. It returns before the compressor and format
        // names are looked at, so they have no effect there.
        if (m->mode != 1) return YX_MM_ERR_NOT_EDIT;
        Hold(m);
        return SaveMpeg(pszFile, m, nType, opts);
    }
    if (nType != FILE_AVI && nType != FILE_WAV) return YX_MM_ERR_FILE_TYPE;
    Hold(m);
    yxmm::SaveRequest req;
    // The request points into the media's streams without copying them, so a status callback must
    // not edit or free this media while the save runs.
    req.video = Video(m);
    req.audio = Audio(m);
    if (nType == FILE_WAV && !req.audio) return YX_MM_ERR_NO_AUDIO;
    if (pszVideo && *pszVideo) {
        if (!Listed(yxmm::VideoCompressors(), pszVideo)) return YX_MM_ERR_VIDEO_COMPRESSOR;
        req.videoCodec = pszVideo;
    }
    if (pszAudio && *pszAudio) {
        if (!Listed(yxmm::AudioCompressors(), pszAudio)) return YX_MM_ERR_AUDIO_COMPRESSOR;
        req.audioCodec = pszAudio;
    }
    req.audioFormat = opts.nAudioFormat;
    // A format given by name takes precedence over the number in the options; an unknown name is
    // an error, not a fall back to that number.
    if (pszAudioFormat && *pszAudioFormat) {
        req.audioFormat = yxmm::WavFormatByName(pszAudioFormat);
        if (!req.audioFormat) return YX_MM_ERR_AUDIO_FORMAT;
    }
    req.quality = opts.nQuality;
    req.keyEvery = opts.nKeyFrameEvery;
    Progress p;
    p.cb = Y_GetStatusCallBack(&p.user);
    req.progress = ReportProgress;
    req.user = &p;
    return yxmm::Encode(pszFile, nType == FILE_WAV, req);
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMConvertFromBitmapList(void *pMedia, const char *pszFile, int nRate, int nReserved,
                                                    HBITMAPLIST hList, const char *pszVideo,
                                                    tagCOMPRESSIONOPTS *pOpts) try {
    (void)pszFile, (void)nReserved, (void)pszVideo, (void)pOpts;
    // Nothing is written to disk: the video is held in the media until Y_MMSaveFile. The list
    // remains the caller's to destroy.
    return ConvertList(pMedia, nRate, hList, false);
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMTakeBitmapList(void *pMedia, const char *pszFile, int nRate, int nReserved,
                                             HBITMAPLIST hList, const char *pszVideo, tagCOMPRESSIONOPTS *pOpts) try {
    (void)pszFile, (void)nReserved, (void)pszVideo, (void)pOpts;
    // Differs in that the list is destroyed once all its bitmaps are converted. After an error or
    // a cancel it still belongs to the caller.
    return ConvertList(pMedia, nRate, hList, true);
} YX_CATCH(-1)

// ---- compressors and options ----

YX_EXTERN_C YX_EXPORT int Y_MMEnumVideoCompressors(void *pMedia, YXMMCOMPPROC pfn, void *pUser) try {
    (void)pMedia;
    return EnumNames(yxmm::VideoCompressors(), pfn, pUser);
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMEnumAudioCompressors(void *pMedia, YXMMCOMPPROC pfn, void *pUser) try {
    (void)pMedia;
    return EnumNames(yxmm::AudioCompressors(), pfn, pUser);
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMEnumAudioFormats(void *pMedia, const char *pszCompressor, YXMMCOMPPROC pfn,
                                               void *pUser) try {
    (void)pMedia;
    // A null or empty name sets no filter, so all formats are listed; an unknown name is an error.
    const std::string c = pszCompressor ? pszCompressor : "";
    if (!c.empty() && !Listed(yxmm::AudioCompressors(), pszCompressor)) return YX_MM_ERR_AUDIO_COMPRESSOR;
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        const int flag = 1 << i;
        int rate, channels, bits;
        yxmm::WavFormat(flag, rate, channels, bits);
        // PCM keeps its width; the coders take 16-bit sound, mp2 only 22050 and 44100 Hz
        if (c == "pcm_u8" && bits != 8) continue;
        if (c == "pcm_s16le" && bits != 16) continue;
        if ((c == "adpcm_ms" || c == "adpcm_ima_wav" || c == "mp2") && bits != 16) continue;
        if (c == "mp2" && rate == 11025) continue;
        names.push_back(yxmm::WavFormatName(flag));
    }
    return EnumNames(names, pfn, pUser);
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMIsOptionAvailable(const char *pszCompressor, int nType, int nOption) try {
    const bool video = nType == YX_MM_COMPRESSOR_VIDEO;
    // Rejects null too, so the string below is built from a valid name.
    if (!Listed(video ? yxmm::VideoCompressors() : yxmm::AudioCompressors(), pszCompressor)) return 0;
    const std::string c = pszCompressor;
    switch (nOption) {
    case YX_MM_OPTION_QUALITY: return video && c != "rawvideo" && c != "huffyuv" && c != "ffv1" && c != "png" ? 1 : 0;
    case YX_MM_OPTION_KEYFRAMES: return video && (c == "mpeg4" || c == "msmpeg4v2") ? 1 : 0;
    case YX_MM_OPTION_ABOUT: return 1;
    case YX_MM_OPTION_CONFIGURE: return 0;
    default: return 0;
    }
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMDisplayDlg(HWND hWnd, const char *pszCompressor, int nType, int nDlg) try {
    const bool video = nType == YX_MM_COMPRESSOR_VIDEO;
    if (!Listed(video ? yxmm::VideoCompressors() : yxmm::AudioCompressors(), pszCompressor))
        return video ? YX_MM_ERR_VIDEO_COMPRESSOR : YX_MM_ERR_AUDIO_COMPRESSOR;
    std::string text;
    if (nDlg == YX_MM_DLG_ABOUT) {
        text = std::string(pszCompressor) + (video ? ": a video compressor" : ": a sound compressor") + " of ffmpeg's libavcodec";
    } else if (nDlg == YX_MM_DLG_CONFIGURE) {
        text = std::string(pszCompressor) + " has no settings beyond the compression options";
    } else {
        return YX_ERR_PARAMETER;
    }
    MessageBoxA(hWnd, text.c_str(), nDlg == YX_MM_DLG_ABOUT ? "About" : "Configure", MB_OK | MB_ICONINFORMATION);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMGetDefaultCompressionOpts(tagCOMPRESSIONOPTS *pOpts) try {
    if (!pOpts) return YX_ERR_PARAMETER;
    static_assert(sizeof(tagCOMPRESSIONOPTS) == YX_MEDIA_OPTIONS_SIZE, "options are 316 bytes");
    std::memset(pOpts, 0, sizeof *pOpts);
    pOpts->nSize = YX_MEDIA_OPTIONS_SIZE;
    pOpts->nQuality = 7500;
    pOpts->nKeyFrameEvery = 12;
    pOpts->nAudioFormat = FILE_WAV_1M08;
    pOpts->nConstrained = 1;
    pOpts->nFieldPictures = 0;
    pOpts->nMpegFrameRate = -1;
    pOpts->nFramesGOP = 12;
    pOpts->nAspectRatio = 8;
    pOpts->nProfile = 4;
    pOpts->nLevel = 8;
    pOpts->nChromaFormat = 1;
    pOpts->nVideoFormat = 1;
    pOpts->nIntraDcPrecision = 0;
    pOpts->nBitRate = 1152000;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMCheckCompressionOpts(void *pMedia, tagCOMPRESSIONOPTS *pOpts) try {
    // The handle may be null, since the check needs no media, but one that is given must be live.
    if (pMedia && !Of(pMedia)) return YX_ERR_PARAMETER;
    if (!pOpts) return YX_ERR_PARAMETER;
    return OptionsValid(pOpts) ? 1 : YX_MM_ERR_OPTIONS;
} YX_CATCH(-1)

// ---- recording ----

YX_EXTERN_C YX_EXPORT int Y_MMStartRecord(const char *pszFile, void *pMedia, int nDevice, int nFormat) try {
    // Must come before the lock below: Prepared takes the same mutex, and locking it twice would
    // hang the thread.
    Media *m = Prepared(pMedia);
    if (!m || !pszFile || !*pszFile || !yxmm::WavFormatName(nFormat)) return YX_ERR_PARAMETER;
    if (nDevice != YX_MM_RECORD_TONE && nDevice != YX_MM_RECORD_LINE) return YX_MM_ERR_DEVICE;
    std::lock_guard<std::mutex> lock(S().mu);
    // One recording at a time for the whole process, whichever handle started it.
    if (S().recording) return YX_MM_ERR_RECORDING;
    if (nDevice == YX_MM_RECORD_LINE && S().lineInput.empty()) return YX_MM_ERR_DEVICE;
    // Starting only notes the target, the format and the time. The sound itself is made in
    // Y_MMStopRecord from the time passed.
    S().recording = m;
    S().recordFile = pszFile;
    S().recordDevice = nDevice, S().recordFormat = nFormat;
    S().recordTick = GetTickCount();
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMStopRecord(void) try {
    Media *m;
    std::string file;
    int device, format;
    DWORD elapsed;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        m = S().recording;
        if (!m) return YX_MM_ERR_NOT_RECORDING;
        // Cleared while still locked, so of two stops only one gets the recording. It has then
        // ended even if a later step fails, and a new one can start.
        S().recording = nullptr;
        file = S().recordFile, device = S().recordDevice, format = S().recordFormat;
        elapsed = GetTickCount() - S().recordTick;
    }
    Stream s;
    int r = Recorded(device, format, elapsed / 1000.0, s);
    if (r != 1) return r;
    // A recording stopped in the same tick has no length: no file is written and the media keeps
    // its old content.
    if (s.samples.empty()) return YX_MM_ERR_EMPTY;
    yxmm::SaveRequest req;
    // The save reads s through this pointer, so s may be moved into the media only after Encode
    // has returned.
    req.audio = &s;
    req.audioFormat = format;
    r = yxmm::Encode(file.c_str(), true, req);
    if (r != 1) return r;
    yxmm::Content c;
    c.streams.push_back(std::move(s));
    // The media then holds the recorded sound in editing mode, in place of anything it had before.
    return Install(m, c, 1);
} YX_CATCH(-1)

// ---- test hooks ----

YX_EXTERN_C YX_EXPORT int Y_MMTestSetLineInput(const char *pszWavFile) try {
    std::lock_guard<std::mutex> lock(S().mu);
    S().lineInput = pszWavFile ? pszWavFile : "";
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_MMTestReadSoundOut(int16_t *pBuffer, int32_t nMax, int32_t *pnCount, int bClear) try {
    if (!pnCount || nMax < 0 || (nMax > 0 && !pBuffer)) return YX_ERR_PARAMETER;
    std::lock_guard<std::mutex> lock(S().mu);
    auto &out = S().soundOut;
    const size_t n = std::min(out.size(), size_t(nMax));
    if (n) std::memcpy(pBuffer, out.data(), n * 2);
    *pnCount = int32_t(pBuffer ? n : out.size());
    if (bClear) out.clear();
    return 1;
} YX_CATCH(-1)
