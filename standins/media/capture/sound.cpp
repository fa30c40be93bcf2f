// The capture library's sound side: output to a null sink (a WAV file a
// test names), recording from the sine source on a thread of its own, the
// sound formats with their chooser, and the null device's mixer lines.
#include "export_guard.h"

#include "../av_media.h"
#include "av_capture.h"

#include <yx/yxcapture.h>
#include <yx/yxkernel.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Keeps feeds and records in the maps of one SoundState, whose mutex also guards the sink path and
// the mixer lines. Entry points look a handle up under that mutex, take a shared_ptr and release
// the mutex before they run user callbacks or join a thread. Fed bytes go from Y_CapFeedSound
// through Play into memory and become WAV files when Y_CapStopFeedSound runs. A record opens its
// source once; Y_CapStartRecord then runs Record::Loop on a thread until Stop or the callback's
// result ends it. Formats are named by one of twelve bits, from 0x1 to 0x800.
struct Feed {
    std::string file;
    waveFormatData format{};
    int flags = 0;
    YXCAPFEEDPROC pfn = nullptr;
    void *user = nullptr;
    // saved takes all that is fed, paused or not, when a save flag is set; played takes what has
    // passed through Play.
    std::vector<uint8_t> saved, played, held; // held: fed while paused
    bool paused = false;
};

// One open recording. mu guards run, which both the owner and the thread write; the other fields
// are set before the thread starts and stay as they are while it runs.
struct Record {
    waveFormatData format{};
    size_t bufferBytes = 0;
    YXCAPWAVEPROC pfn = nullptr;
    void *user = nullptr;
    yxcap::SoundSource source;
    std::thread thread;
    std::mutex mu;
    std::condition_variable cv;
    bool run = false;
    // Ends the thread and waits for it, so the callback is not running once this returns. It does
    // nothing much when no thread was started. Call it from a thread other than the recording one,
    // because a thread cannot join itself.
    void Stop() {
        {
            // run changes under mu so that Loop cannot check it, miss the change and then sleep
            // through the notify. The lock ends before the join, since Loop needs mu to finish.
            std::lock_guard<std::mutex> lock(mu);
            run = false;
        }
        cv.notify_all();
        if (thread.joinable()) thread.join();
    }
    // Reads a buffer, passes it to pfn and waits for the next due time. mu is held while run is
    // looked at and released during the read and the callback, so Stop can clear run in the
    // meantime.
    void Loop() {
        std::vector<uint8_t> buf(bufferBytes);
        // The playing time of one buffer: 2205 bytes at 11025 bytes a second give 200000
        // microseconds.
        const auto period = std::chrono::microseconds(int64_t(1e6 * double(bufferBytes) / format.nAvgBytesPerSec));
        // Due times are added up from this start, not measured from the end of each callback, so
        // slow callbacks do not make the pace drift.
        auto due = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(mu);
        while (run) {
            lock.unlock();
            bool go = source.Read(buf.data(), buf.size());
            if (go) {
                waveData wd{};
                wd.lpData = buf.data();
                wd.dwBufferLength = wd.dwBytesRecorded = uint32_t(buf.size());
                wd.dwFlags = 1; // done
                go = pfn(&wd, user) == 1;
            }
            lock.lock();
            // A failed read or a callback result other than 1 ends the loop without Stop. The
            // thread then stays joinable until the next Stop, which Y_CapStartRecord relies on.
            if (!go) run = false;
            // a device hands buffers over as they fill
            due += period;
            // The wait ends at the due time or as soon as Stop clears run, so stopping does not
            // have to sit out a long period.
            cv.wait_until(lock, due, [this] { return !run; });
        }
    }
};

// A mixer line with its settings. Volumes run from 0 to 0xFFFF, and 49152 is three quarters of
// 65536. mute and select are held as 0 or 1.
struct Line {
    int kinds; // YX_CAP_ENUM_ bits
    _MIXERLINEINFO info;
    uint32_t left = 49152, right = 49152, mute = 0, select = 0;
};

struct SoundState {
    std::mutex mu;
    std::map<void *, std::shared_ptr<Feed>> feeds;
    std::map<void *, std::shared_ptr<Record>> records;
    std::string sink;
    std::vector<Line> lines;
    uintptr_t next = 0; // handles are small numbers, so that scripts can hold them in 32 bits
};
// The state is made on first use and not destroyed. At exit, a record still open would otherwise
// be destroyed with a joinable thread, which ends the process through std::terminate.
SoundState &Sound() {
    static auto *s = new SoundState;
    return *s;
}
// Callers lock Sound().mu.
void *NewHandle() { return reinterpret_cast<void *>(++Sound().next); }

// The shared_ptr keeps the feed alive for the caller even when another call takes it out of the
// map meanwhile. Null means an unknown or stopped handle.
std::shared_ptr<Feed> FeedOf(void *h) {
    std::lock_guard<std::mutex> lock(Sound().mu);
    auto it = Sound().feeds.find(h);
    return it == Sound().feeds.end() ? nullptr : it->second;
}
std::shared_ptr<Record> RecordOf(void *h) {
    std::lock_guard<std::mutex> lock(Sound().mu);
    auto it = Sound().records.find(h);
    return it == Sound().records.end() ? nullptr : it->second;
}

// Buffers reach the sink at once; the output then asks for more.
void Play(void *h, Feed &f, const uint8_t *p, size_t n) {
    // Without the play flag the bytes are dropped here, but the callback still runs.
    if (f.flags & YX_CAP_FEED_PLAYDATA) f.played.insert(f.played.end(), p, p + n);
    // The callback may call Y_CapFeedSound, which comes back into Play one level deeper, so it has
    // to stop feeding at some point. For the same reason Sound().mu must not be held here.
    if (f.pfn) f.pfn(h, YX_CAP_FEED_EMPTY, f.user);
}

// snprintf cuts a name that is too long and still ends it with a null.
void Name(char *to, size_t size, const char *from) {
    std::snprintf(to, size, "%s", from);
}

// The source id given here is what LineOf looks for, so it must be unique among the lines.
Line MakeLine(int kinds, const char *dst, int dstType, int dstId, const char *dstTarget, int dstTargetType,
              const char *src, int srcType, int srcId, const char *srcTarget, int srcTargetType) {
    Line l{};
    l.kinds = kinds;
    l.left = l.right = 49152;
    Name(l.info.szDeviceName, sizeof l.info.szDeviceName, "Null Audio Mixer");
    l.info.lDeviceId = 0;
    Name(l.info.szDstName, sizeof l.info.szDstName, dst);
    l.info.lDstType = dstType, l.info.lDstId = dstId;
    Name(l.info.szDstTargetName, sizeof l.info.szDstTargetName, dstTarget);
    l.info.lDstTargetType = dstTargetType, l.info.lDstTargetId = 0;
    Name(l.info.szSrcName, sizeof l.info.szSrcName, src);
    l.info.lSrcType = srcType, l.info.lSrcId = srcId;
    Name(l.info.szSrcTargetName, sizeof l.info.szSrcTargetName, srcTarget);
    l.info.lSrcTargetType = srcTargetType, l.info.lSrcTargetId = 0;
    return l;
}

// The null device: speakers fed by wave output and CD audio, recording fed
// by the microphone and line in. Callers lock Sound().mu.
std::vector<Line> &Lines() {
    std::vector<Line> &t = Sound().lines;
    // The table is filled once and does not grow after that, so pointers from LineOf stay good.
    // Source ids are 1, 2, 4 and 5; the ids 0 and 3 belong to the two destinations.
    if (t.empty()) {
        t.push_back(MakeLine(YX_CAP_ENUM_WAVE_OUT, "Master Volume", 4, 0, "Null Audio Out", 1, "Wave", 8, 1,
                             "Null Audio Out", 1));
        t.push_back(MakeLine(YX_CAP_ENUM_AUX, "Master Volume", 4, 0, "Null Audio Out", 1, "CD Audio", 5, 2, "", 0));
        t.push_back(MakeLine(YX_CAP_ENUM_WAVE_IN, "Recording Control", 7, 3, "Null Audio In", 2, "Microphone", 3, 4,
                             "Null Audio In", 2));
        t.push_back(MakeLine(YX_CAP_ENUM_WAVE_IN, "Recording Control", 7, 3, "Null Audio In", 2, "Line In", 2, 5,
                             "Null Audio In", 2));
        // Index 2 is the microphone, selected at first. Reordering the pushes above would select
        // another line.
        t[2].select = 1;
    }
    return t;
}
// Finds a line by its source id on device 0, the one device there is. Callers lock Sound().mu and
// keep it while they use the pointer. An id of 3 gives null, as it names a destination.
Line *LineOf(uint32_t device, uint32_t line) {
    if (device != 0) return nullptr;
    for (Line &l : Lines())
        if (uint32_t(l.info.lSrcId) == line) return &l;
    return nullptr;
}

// The bit whose format equals f, or 0 when none does. Tag, rate, channels, sample size and block
// size must all agree; nAvgBytesPerSec and cbSize are not compared.
int FlagOf(const waveFormatData &f) {
    for (uint32_t bit = 1; bit <= 0x800; bit <<= 1) {
        int rate, channels, bits;
        if (yxmm::WavFormat(int(bit), rate, channels, bits) && f.wFormatTag == 1 && f.nSamplesPerSec == uint32_t(rate) &&
            f.nChannels == channels && f.wBitsPerSample == bits && f.nBlockAlign == channels * bits / 8)
            return int(bit);
    }
    return 0;
}

// ---- the format chooser ----
constexpr int kList = 100;
struct Chooser {
    int choice;
};
// Fills the list with one row for each format bit and stores the chosen row in the Chooser passed
// through the dialog parameter. Row i stands for bit 1 << i, so the list must not be sorted.
INT_PTR CALLBACK ChooserProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_INITDIALOG: {
        // Kept with the dialog because later messages do not carry the pointer.
        SetWindowLongPtrA(dlg, GWLP_USERDATA, l);
        auto *c = reinterpret_cast<Chooser *>(l);
        for (int i = 0; i < 12; ++i) {
            int rate, channels, bits;
            yxmm::WavFormat(1 << i, rate, channels, bits);
            char text[64];
            // The rate is split into thousands and a three-digit rest: 22050 gives "22.050 kHz".
            std::snprintf(text, sizeof text, "%d.%03d kHz, %s, %d-bit", rate / 1000, rate % 1000,
                          channels == 2 ? "Stereo" : "Mono", bits);
            SendDlgItemMessageA(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
        SendDlgItemMessageA(dlg, kList, LB_SETCURSEL, WPARAM(c->choice), 0);
        return TRUE;
    }
    case WM_COMMAND: {
        auto *c = reinterpret_cast<Chooser *>(GetWindowLongPtrA(dlg, GWLP_USERDATA));
        const int id = LOWORD(w), code = HIWORD(w);
        if (id == IDOK || (id == kList && code == LBN_DBLCLK)) {
            const LRESULT sel = SendDlgItemMessageA(dlg, kList, LB_GETCURSEL, 0, 0);
            // With no row selected the list box answers -1; the dialog then stays open.
            if (sel < 0 || sel >= 12) return TRUE;
            c->choice = int(sel);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

} // namespace

// ---- sound output ----

YX_EXTERN_C YX_EXPORT int Y_CapStartFeedSound(void **phSound, const char *pszFile, int nDevice,
                                              const waveFormatData *pFormat, int nBuffers, int nFlags,
                                              YXCAPFEEDPROC pfn, void *pUser) try {
    // A null pfn is allowed here, unlike in Y_CapOpenRecord. Of the flags, only the low three bits
    // may be set.
    if (!phSound || !pFormat || !yxcap::PlainPcm(*pFormat) || (nDevice != YX_CAP_WAVE_MAPPER && nDevice != 0) ||
        nBuffers < 0 || nBuffers > 64 || (nFlags & ~7))
        return YX_ERR_PARAMETER;
    // Both save flags need a file name now, as the file is not written until the stop.
    if ((nFlags & (YX_CAP_FEED_SAVEDATA | YX_CAP_FEED_SAVEONERROR)) && (!pszFile || !*pszFile)) return YX_ERR_PARAMETER;
    auto f = std::make_shared<Feed>();
    f->file = pszFile ? pszFile : "";
    f->format = *pFormat;
    // The extra bytes a cbSize may announce are not copied, so the stored format must not announce
    // them.
    f->format.cbSize = 0;
    f->flags = nFlags;
    f->pfn = pfn, f->user = pUser;
    std::lock_guard<std::mutex> lock(Sound().mu);
    void *h = NewHandle();
    Sound().feeds[h] = std::move(f);
    *phSound = h;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapFeedSound(void *hSound, waveData *pData) try {
    std::shared_ptr<Feed> f = FeedOf(hSound);
    if (!f || !pData || (!pData->lpData && pData->dwBufferLength)) return YX_ERR_PARAMETER;
    const uint8_t *p = pData->lpData;
    const size_t n = pData->dwBufferLength;
    // Saved at feed time and before the pause check, so bytes that are later dropped by a reset
    // still reach the saved file.
    if (f->flags & (YX_CAP_FEED_SAVEDATA | YX_CAP_FEED_SAVEONERROR)) f->saved.insert(f->saved.end(), p, p + n);
    if (f->paused)
        f->held.insert(f->held.end(), p, p + n);
    else
        Play(hSound, *f, p, n);
    pData->dwFlags |= 1; // done
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapPauseFeedSound(void *hSound, int bPause) try {
    std::shared_ptr<Feed> f = FeedOf(hSound);
    if (!f) return YX_ERR_PARAMETER;
    // A resume plays what was held as one piece, so the callback gets one empty notice for it,
    // however many buffers were fed during the pause.
    f->paused = bPause != 0;
    if (!f->paused && !f->held.empty()) {
        // The bytes are moved out first because the callback inside Play may pause again and feed,
        // which appends to f->held.
        std::vector<uint8_t> held = std::move(f->held);
        // A moved-from vector has no promised content; clearing makes it surely empty.
        f->held.clear();
        Play(hSound, *f, held.data(), held.size());
    }
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapFeedResetSound(void *hSound) try {
    std::shared_ptr<Feed> f = FeedOf(hSound);
    if (!f) return YX_ERR_PARAMETER;
    // Bytes already played or saved stay, and the pause state does not change.
    f->held.clear(); // what waits is dropped
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapStopFeedSound(void *hSound, int bWhenReady) try {
    std::shared_ptr<Feed> f;
    std::string sink;
    {
        std::lock_guard<std::mutex> lock(Sound().mu);
        auto it = Sound().feeds.find(hSound);
        if (it == Sound().feeds.end()) return YX_ERR_PARAMETER;
        f = it->second;
        // Taken out of the map before any callback runs, so a callback that feeds or stops this
        // handle gets YX_ERR_PARAMETER. f keeps the feed alive to the end of the call.
        Sound().feeds.erase(it);
        sink = Sound().sink;
    }
    // When bWhenReady is 0, held bytes are left out of the played sound.
    if (bWhenReady && !f->held.empty()) {
        // the buffers queued play out first
        f->paused = false;
        Play(hSound, *f, f->held.data(), f->held.size());
    }
    int status = 1;
    // The sink file comes first because its status decides whether the save-on-error file is
    // written. If the sink fails, the saved data goes to f->file and the sink's status is the one
    // returned.
    if ((f->flags & YX_CAP_FEED_PLAYDATA) && !sink.empty()) status = yxcap::WriteWav(sink.c_str(), f->format, f->played);
    if ((f->flags & YX_CAP_FEED_SAVEDATA) || ((f->flags & YX_CAP_FEED_SAVEONERROR) && status != 1)) {
        const int saved = yxcap::WriteWav(f->file.c_str(), f->format, f->saved);
        if (status == 1) status = saved;
    }
    // The closed notice comes last, after the files are written, and also when a write failed.
    if (f->pfn) f->pfn(hSound, YX_CAP_FEED_CLOSED, f->user);
    return status;
} YX_CATCH(-1)

// ---- recording ----

YX_EXTERN_C YX_EXPORT int Y_CapOpenRecord(void **phRecord, int nDevice, const waveFormatData *pFormat, int nBuffers,
                                          long lBufferSize, YXCAPWAVEPROC pfn, void *pUser) try {
    if (!phRecord || !pFormat || !pfn || !yxcap::PlainPcm(*pFormat) || (nDevice != YX_CAP_WAVE_MAPPER && nDevice != 0) ||
        nBuffers < 0 || nBuffers > 64 || lBufferSize < pFormat->nBlockAlign || lBufferSize > (1L << 20))
        return YX_ERR_PARAMETER;
    auto r = std::make_shared<Record>();
    r->format = *pFormat;
    // Rounded down to whole sample frames: 1001 bytes with 4-byte frames become 1000. The check
    // above ensures at least one frame.
    r->bufferBytes = size_t(lBufferSize) / pFormat->nBlockAlign * pFormat->nBlockAlign;
    r->pfn = pfn, r->user = pUser;
    // Opened once here and not at each start, so a record that is stopped and started again reads
    // on from the same source.
    if (!r->source.Open(int(pFormat->nSamplesPerSec), pFormat->nChannels, pFormat->wBitsPerSample))
        return YX_ERR_NOT_AVAILABLE;
    std::lock_guard<std::mutex> lock(Sound().mu);
    void *h = NewHandle();
    Sound().records[h] = std::move(r);
    *phRecord = h;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapStartRecord(void *hRecord) try {
    std::shared_ptr<Record> r = RecordOf(hRecord);
    if (!r) return YX_ERR_PARAMETER;
    // A second start while the thread runs succeeds and changes nothing. A thread that ended by
    // itself has run false but is still joinable, and falls through to Stop.
    if (r->thread.joinable()) {
        std::lock_guard<std::mutex> lock(r->mu);
        if (r->run) return 1;
    }
    // Joins a finished thread; assigning a new one to a joinable std::thread would call
    // std::terminate.
    r->Stop();
    r->run = true;
    Record *p = r.get();
    r->thread = std::thread([p] { p->Loop(); });
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapStopRecord(void *hRecord) try {
    std::shared_ptr<Record> r = RecordOf(hRecord);
    if (!r) return YX_ERR_PARAMETER;
    r->Stop();
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapCloseRecord(void *hRecord) try {
    std::shared_ptr<Record> r;
    {
        std::lock_guard<std::mutex> lock(Sound().mu);
        auto it = Sound().records.find(hRecord);
        if (it == Sound().records.end()) return YX_ERR_PARAMETER;
        r = it->second;
        Sound().records.erase(it);
    }
    // Stopped after Sound().mu is released: the recording callback may be waiting for that mutex,
    // and joining while holding it would deadlock.
    r->Stop();
    return 1;
} YX_CATCH(-1)

// ---- formats ----

YX_EXTERN_C YX_EXPORT int Y_CapGetIDFromAud(const waveFormatData *pFormat, uint32_t *puFlag) try {
    // A format without a bit is not an error: the call returns 1 and the flag is 0.
    if (!pFormat || !puFlag) return YX_ERR_PARAMETER;
    *puFlag = uint32_t(FlagOf(*pFormat));
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapGetDefaultAudFormat(waveFormatData *pFormat, uint32_t *puSize, const char *pszReserved1,
                                                   const char *pszReserved2) try {
    (void)pszReserved1, (void)pszReserved2;
    if (!puSize) return YX_ERR_PARAMETER;
    // A null pFormat asks for the size alone.
    if (!pFormat) {
        *puSize = sizeof(waveFormatData);
        return 1;
    }
    if (*puSize < sizeof(waveFormatData)) return YX_ERR_BUFFER_TOO_SMALL;
    *puSize = sizeof(waveFormatData);
    // Bit 0x1 is 11025 Hz, mono, 8-bit.
    return Y_CapGetAudFromID(pFormat, 0x1);
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapChooseAudFormat(HWND hParent, waveFormatData *pFormat, uint32_t *puSize,
                                               const char *pszReserved1, const char *pszReserved2, uint32_t uFlags) try {
    (void)pszReserved1, (void)pszReserved2;
    if (!pFormat || !puSize || (hParent && !IsWindow(hParent))) return YX_ERR_PARAMETER;
    if (*puSize < sizeof(waveFormatData)) return YX_ERR_BUFFER_TOO_SMALL;
    Chooser c{0};
    // With this bit set, the caller's format picks the first selection. A format that has no bit
    // leaves row 0 selected.
    if (uFlags & 0x40) {
        const int flag = FlagOf(*pFormat);
        for (int i = 0; i < 12; ++i)
            if (flag == 1 << i) c.choice = i;
    }
    // LBS_NOTIFY is needed for the double-click message that ChooserProc handles.
    static const YxDialogItem kItems[] = {
        {WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 0, 7, 7, 150, 100, kList, "LISTBOX", nullptr, nullptr},
        {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 164, 7, 50, 14, IDOK, "BUTTON", "OK", nullptr},
        {WS_VISIBLE | WS_TABSTOP, 0, 164, 24, 50, 14, IDCANCEL, "BUTTON", "Cancel", nullptr},
    };
    static const YxDialogTemplate kTemplate = {DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                               0, 0, 0, 221, 114, "Sound Selection", 8, 400, "MS Sans Serif", 3, kItems};
    HINSTANCE self = YxModuleFromAddress(reinterpret_cast<const void *>(&ChooserProc));
    const INT_PTR r = DialogBoxIndirectParamA(self, &kTemplate, hParent, ChooserProc, reinterpret_cast<LPARAM>(&c));
    if (r != IDOK) return YX_CAP_ERR_CANCELLED;
    *puSize = sizeof(waveFormatData);
    // pFormat is written only after OK. The row texts come from WavFormat and the result from
    // Y_CapGetAudFromID, so both must number the formats alike.
    return Y_CapGetAudFromID(pFormat, 1u << c.choice);
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapGetMetrics(uint32_t uWhich, void *pOut) try {
    if (!pOut || uWhich != YX_CAP_METRIC_MAX_AUDIO_FORMAT) return YX_ERR_PARAMETER;
    // a format with room for 32 extra bytes
    const uint32_t size = sizeof(waveFormatData) + 32;
    // Copied as bytes, since pOut is untyped and may not be aligned.
    std::memcpy(pOut, &size, sizeof size);
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapGetAudioPeak(const waveFormatData *pFormat, const waveData *pData, int *pnPeak) try {
    if (!pFormat || !pData || !pnPeak || !yxcap::PlainPcm(*pFormat)) return YX_ERR_PARAMETER;
    // The recorded length counts when it is set; otherwise the whole buffer does. Zero bytes give
    // a peak of 0.
    const size_t n = pData->dwBytesRecorded ? pData->dwBytesRecorded : pData->dwBufferLength;
    if (n && !pData->lpData) return YX_ERR_PARAMETER;
    int peak = 0;
    if (pFormat->wBitsPerSample == 8) {
        // Silence is 128 in 8-bit PCM, so byte 0 gives 128 and byte 255 gives 127.
        for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(int(pData->lpData[i]) - 128));
    } else {
        for (size_t i = 0; i + 1 < n; i += 2) {
            // Low byte first: 00 80 gives -32768. It is widened to int before abs, so the peak can
            // be 32768. An odd last byte is ignored.
            const int16_t s = int16_t(uint16_t(pData->lpData[i] | pData->lpData[i + 1] << 8));
            peak = std::max(peak, std::abs(int(s)));
        }
    }
    *pnPeak = peak;
    return 1;
} YX_CATCH(-1)

// ---- the mixer ----

YX_EXTERN_C YX_EXPORT int Y_CapEnumMixerLines(int nKinds, YXCAPMIXERPROC pfn, void *pUser) try {
    if (!pfn) return YX_ERR_PARAMETER;
    // Copies are collected first and the callbacks run unlocked, so pfn may call the volume and
    // mute functions, which take the same mutex. Changes pfn makes to a copy do not reach the
    // line.
    std::vector<_MIXERLINEINFO> found;
    {
        std::lock_guard<std::mutex> lock(Sound().mu);
        for (const Line &l : Lines())
            if (l.kinds & nKinds) found.push_back(l.info);
    }
    for (_MIXERLINEINFO &i : found) pfn(&i, pUser);
    return int(found.size());
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetVolume(uint32_t uDevice, uint32_t uLine, uint32_t uLeft, uint32_t uRight) try {
    std::lock_guard<std::mutex> lock(Sound().mu);
    Line *l = LineOf(uDevice, uLine);
    // Volumes above 0xFFFF are refused, not clamped, and then neither side changes.
    if (!l || uLeft > 0xFFFF || uRight > 0xFFFF) return YX_ERR_PARAMETER;
    l->left = uLeft, l->right = uRight;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapGetVolume(uint32_t uDevice, uint32_t uLine, uint32_t *puLeft, uint32_t *puRight) try {
    std::lock_guard<std::mutex> lock(Sound().mu);
    Line *l = LineOf(uDevice, uLine);
    if (!l || !puLeft || !puRight) return YX_ERR_PARAMETER;
    *puLeft = l->left, *puRight = l->right;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetMute(uint32_t uDevice, uint32_t uLine, uint32_t bMute) try {
    std::lock_guard<std::mutex> lock(Sound().mu);
    Line *l = LineOf(uDevice, uLine);
    if (!l) return YX_ERR_PARAMETER;
    l->mute = bMute ? 1 : 0;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapGetMute(uint32_t uDevice, uint32_t uLine, uint32_t *pbMute) try {
    std::lock_guard<std::mutex> lock(Sound().mu);
    Line *l = LineOf(uDevice, uLine);
    if (!l || !pbMute) return YX_ERR_PARAMETER;
    *pbMute = l->mute;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetSelect(uint32_t uDevice, uint32_t uLine, uint32_t bSelect) try {
    std::lock_guard<std::mutex> lock(Sound().mu);
    Line *l = LineOf(uDevice, uLine);
    // only recording sources can be selected
    if (!l || !(l->kinds & YX_CAP_ENUM_WAVE_IN)) return YX_ERR_PARAMETER;
    l->select = bSelect ? 1 : 0;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapGetSelect(uint32_t uDevice, uint32_t uLine, uint32_t *pbSelect) try {
    std::lock_guard<std::mutex> lock(Sound().mu);
    Line *l = LineOf(uDevice, uLine);
    if (!l || !pbSelect) return YX_ERR_PARAMETER;
    *pbSelect = l->select;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT void YxCapTestSetSoundSink(const char *pszFile) {
    std::lock_guard<std::mutex> lock(Sound().mu);
    // Read when a feed stops, so a path set now also applies to feeds already open. Null turns the
    // sink file off.
    Sound().sink = pszFile ? pszFile : "";
}
