// Stand-in for the outside capture library: fake drivers that tests
// describe, a capture window per client, and a synchronous capture of
// test-pattern frames written as an uncompressed AVI work file.
#include "export_guard.h"

#include <yx/yxcapture.h>
#include <yx/yxkernel.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr const char *kWindowClass = "YxCaptureWindow";

// One fake device. In options, bit n stands for option or dialog number n, while waveBits holds
// the wave format bits themselves. A test that gives no usable width or height leaves the 160 x
// 120 default in place.
struct Driver {
    std::string name;
    uint32_t options = 0, waveBits = 0;
    int width = 160, height = 120;
};

// What one capture window remembers between calls. It is held by shared_ptr, so a call that
// fetched it through Of can go on using it after WM_DESTROY has dropped the map's reference, for
// instance when the status callback destroys the window in mid-capture.
struct CapWin {
    YxCapTestState state{};
    YXCAPOPTIONS options{};
    YXCAPSTATUSPROC status = nullptr;
    void *statusUser = nullptr;
    bool capturing = false, stop = false;
};

// mu guards the driver list, the window map, the class atom and last. It is not recursive: code
// that holds it must not call Of or DriverOf, nor anything that sends WM_DESTROY to a capture
// window.
struct State {
    std::mutex mu;
    std::vector<Driver> drivers;
    std::map<HWND, std::shared_ptr<CapWin>> windows;
    ATOM windowClass = 0;
    HWND last = nullptr;
};
State &S() {
    // Allocated once and not deleted, so a window destroyed while static objects are being torn
    // down still finds a live mutex and map.
    static auto *s = new State;
    return *s;
}

// Looks up a window's record and gives null for a handle that was not created here or no longer
// exists. The lock ends with the call, so callers may lock mu again afterwards.
std::shared_ptr<CapWin> Of(HWND h) {
    std::lock_guard<std::mutex> lock(S().mu);
    auto it = S().windows.find(h);
    return it == S().windows.end() || !IsWindow(h) ? nullptr : it->second;
}

// Copies the connected driver, so the caller works on its own data even if a test replaces the
// list meanwhile. It fails when nothing is connected (-1) or when the index lies beyond a list
// that has become shorter.
bool DriverOf(const CapWin &c, Driver *out) {
    std::lock_guard<std::mutex> lock(S().mu);
    const int i = c.state.nConnected;
    if (i < 0 || i >= static_cast<int>(S().drivers.size())) return false;
    *out = S().drivers[static_cast<size_t>(i)];
    return true;
}

LRESULT CALLBACK CapWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // Drops the record however the window goes away, including when its parent is destroyed.
    if (msg == WM_DESTROY) {
        std::lock_guard<std::mutex> lock(S().mu);
        S().windows.erase(h);
    }
    return DefWindowProcA(h, msg, w, l);
}

// ---- the work file: RIFF AVI, one uncompressed 24-bit video stream ----

void Put32(std::vector<uint8_t> &b, uint32_t v) {
    // Lowest byte first, as RIFF wants it whatever the host's byte order: 0x10 becomes 10 00 00
    // 00.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t> &b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutCC(std::vector<uint8_t> &b, const char *cc) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(cc[i]));
}
// Overwrites four bytes that Put32 has already appended; at must be an offset recorded from the
// same buffer.
void Patch32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Headers up to and including the movi list's type; the offsets to patch.
struct AviLayout {
    size_t riffSize, avihFrames, strhLength, moviSize, moviType;
};

// Builds the 224 header bytes with zeros where the frame count and sizes are not yet known, and
// records those places in at. Fields must stay in this order, since each chunk's declared length
// counts exactly the bytes put after it. fps must be above zero, because it is a divisor.
std::vector<uint8_t> AviHeaders(int w, int h, float fps, AviLayout &at) {
    // Rows are padded to a multiple of four bytes: a width of 5 takes 15 bytes of pixels and 16 in
    // the file.
    const uint32_t frameBytes = static_cast<uint32_t>((w * 3 + 3) / 4 * 4 * h);
    // The rate is stored as a fraction over 1000, which keeps three decimals: 29.97 becomes
    // 29970/1000.
    const uint32_t scale = 1000, rate = static_cast<uint32_t>(std::lround(fps * 1000.0));
    std::vector<uint8_t> b;
    PutCC(b, "RIFF");
    at.riffSize = b.size();
    Put32(b, 0);
    PutCC(b, "AVI ");
    PutCC(b, "LIST");
    // Length of the hdrl list, 192 bytes: its type, the avih chunk, then the nested strl list with
    // strh and strf. Adding or dropping a field means changing this sum and the strl sum below.
    Put32(b, 4 + 8 + 56 + 8 + 4 + 8 + 56 + 8 + 40);
    PutCC(b, "hdrl");
    PutCC(b, "avih");
    Put32(b, 56);
    // Microseconds per frame, 66667 at 15 frames a second.
    Put32(b, static_cast<uint32_t>(std::lround(1e6 / fps)));
    Put32(b, static_cast<uint32_t>(frameBytes * fps));
    Put32(b, 0);
    Put32(b, 0x10); // has an index
    at.avihFrames = b.size();
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 1);
    Put32(b, frameBytes);
    Put32(b, static_cast<uint32_t>(w));
    Put32(b, static_cast<uint32_t>(h));
    for (int i = 0; i < 4; ++i) Put32(b, 0);
    PutCC(b, "LIST");
    Put32(b, 4 + 8 + 56 + 8 + 40);
    PutCC(b, "strl");
    PutCC(b, "strh");
    Put32(b, 56);
    PutCC(b, "vids");
    PutCC(b, "DIB ");
    Put32(b, 0);
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, 0);
    Put32(b, scale);
    Put32(b, rate);
    Put32(b, 0);
    at.strhLength = b.size();
    Put32(b, 0);
    Put32(b, frameBytes);
    Put32(b, 0xFFFFFFFFu);
    Put32(b, 0);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, static_cast<uint16_t>(w));
    Put16(b, static_cast<uint16_t>(h));
    PutCC(b, "strf");
    Put32(b, 40);
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(w));
    // A positive height declares bottom-up rows, which is the order Pattern writes.
    Put32(b, static_cast<uint32_t>(h));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, frameBytes);
    for (int i = 0; i < 4; ++i) Put32(b, 0);
    PutCC(b, "LIST");
    at.moviSize = b.size();
    Put32(b, 0);
    at.moviType = b.size();
    PutCC(b, "movi");
    return b;
}

// Frame k of the test pattern: eight colour bars moving one bar width
// every eight frames, a frame counter band along the bottom; bottom-up rows.
void Pattern(int w, int h, int k, std::vector<uint8_t> &out) {
    static const uint8_t bars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                       {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};
    // The same padded row length as in AviHeaders; the two must agree, or the frame data would not
    // match the declared size.
    const size_t stride = static_cast<size_t>((w * 3 + 3) / 4 * 4);
    out.assign(stride * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        // y counts from the top of the picture, so y = 0 lands in the last row of the buffer.
        uint8_t *row = &out[static_cast<size_t>(h - 1 - y) * stride];
        for (int x = 0; x < w; ++x) {
            // At width 160 a bar is 20 pixels wide, so x = 20 shows bar 1 in frames 0 to 7 and bar
            // 2 from frame 8: the bars move left.
            const uint8_t *c = bars[((x * 8 / std::max(w, 1)) + k / 8) % 8];
            if (y >= h - h / 8) {
                // The grey at x = 0 is k * 37 modulo 256. As 37 is odd, 256 successive frames all
                // get different values, so a test can tell them apart. A picture lower than 8 rows
                // has no band.
                const uint8_t v = static_cast<uint8_t>((k * 37 + x) & 0xFF);
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
            } else {
                row[3 * x] = c[2], row[3 * x + 1] = c[1], row[3 * x + 2] = c[0]; // BGR
            }
        }
    }
}

} // namespace

YX_EXTERN_C YX_EXPORT HWND Y_CapCreateWin(const char *pszTitle, DWORD dwStyle, int x, int y, int cx, int cy,
                                          HWND hParent) try {
    // The class belongs to the module that contains CapWindowProc, which need not be the
    // executable.
    HINSTANCE self = YxModuleFromAddress(reinterpret_cast<const void *>(&CapWindowProc));
    {
        std::lock_guard<std::mutex> lock(S().mu);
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
    // Created without the lock, because CreateWindowExA calls CapWindowProc before it returns, and
    // a WM_DESTROY arriving there takes the same mutex.
    HWND h = CreateWindowExA(0, kWindowClass, pszTitle ? pszTitle : "", dwStyle, x, y, cx, cy, hParent, nullptr,
                             self, nullptr);
    if (!h) return nullptr;
    auto c = std::make_shared<CapWin>();
    // The zeroed state would mean driver 0, so a new window must be marked unconnected explicitly.
    c->state.nConnected = -1;
    c->options.fFramesPerSec = 15.0f;
    c->options.wTimeLimit = 1;
    c->options.wNumVideoRequested = 32;
    std::lock_guard<std::mutex> lock(S().mu);
    S().windows[h] = std::move(c);
    S().last = h;
    return h;
} YX_CATCH(0)

YX_EXTERN_C YX_EXPORT int Y_CapEnumDrivers(YXCAPENUMPROC pfn, void *pUser) try {
    std::vector<Driver> drivers;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        // The callback runs on a copy without the lock, so it may call the other functions here,
        // even one that locks mu.
        drivers = S().drivers;
    }
    // Without a callback the call just counts the drivers.
    if (!pfn) return static_cast<int>(drivers.size());
    int n = 0;
    for (const Driver &d : drivers) {
        // Counted before the callback is asked, so the driver at which it stops is included: a
        // stop at index 1 returns 2.
        ++n;
        if (!pfn(n - 1, d.name.c_str(), nullptr, pUser)) break;
    }
    return n;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapConnect(HWND hCap, int nDriver) try {
    // Of locks mu itself and so has to come before the lock below.
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c) return YX_ERR_PARAMETER;
    std::lock_guard<std::mutex> lock(S().mu);
    if (nDriver < 0 || nDriver >= static_cast<int>(S().drivers.size())) {
        // A bad index also ends an existing connection; the window does not keep its former
        // driver.
        c->state.nConnected = -1;
        return YX_ERR_PARAMETER;
    }
    c->state.nConnected = nDriver;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapDisconnect(HWND hCap) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c) return YX_ERR_PARAMETER;
    c->state.nConnected = -1;
    c->state.bPreview = c->state.bOverlay = FALSE;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapIsOptionAvailable(HWND hCap, int nOption) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    Driver d;
    if (!c || !DriverOf(*c, &d)) return 0;
    // powers of two are the wave format bits 0x1 .. 0x800; the dialog and
    // overlay options (3, 5, 6, 7, 9) are not
    const uint32_t bit = static_cast<uint32_t>(nOption);
    // A power of two is looked up in waveBits, any other number as a bit position in options. So 4
    // tests wave bit 0x4, while 5 tests bit 5 of options.
    if (nOption > 0 && !(bit & (bit - 1))) return bit <= 0x800 && (d.waveBits & bit) ? 1 : 0;
    return nOption > 0 && nOption < 32 && (d.options >> nOption) & 1 ? 1 : 0;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapDisplayDlg(HWND hCap, int nDialog) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    Driver d;
    // The range test comes before the shift and before nDialog is used as an index.
    if (!c || !DriverOf(*c, &d) || nDialog < 0 || nDialog > 9 || !((d.options >> nDialog) & 1)) return YX_ERR_PARAMETER;
    // No dialog appears; the call is counted so that a test can read it through YxCapTestGetState.
    ++c->state.nDialogs[nDialog];
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapGetVidFormat(HWND hCap, void *pBuffer, uint32_t *pnSize) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    Driver d;
    if (!c || !pnSize || !DriverOf(*c, &d)) return YX_ERR_PARAMETER;
    // A null buffer asks for the size needed, so a caller can call twice: once for the size, once
    // for the header.
    if (!pBuffer) {
        *pnSize = sizeof(BITMAPINFOHEADER);
        return 1;
    }
    if (*pnSize < sizeof(BITMAPINFOHEADER)) return YX_ERR_BUFFER_TOO_SMALL;
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof bi;
    bi.biWidth = d.width;
    bi.biHeight = d.height;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    // For the default 160 x 120 this is 480 * 120 = 57600 bytes.
    bi.biSizeImage = static_cast<DWORD>((d.width * 3 + 3) / 4 * 4 * d.height);
    std::memcpy(pBuffer, &bi, sizeof bi);
    *pnSize = sizeof bi;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetPreview(HWND hCap, BOOL bOn, float fFramesPerSec, int nReserved) try {
    (void)nReserved;
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c) return YX_ERR_PARAMETER;
    // Written as a negated comparison so that NaN is refused along with zero and negative rates.
    // Switching off ignores the rate and leaves the stored one as it was.
    if (bOn && !(fFramesPerSec > 0)) return YX_ERR_PARAMETER;
    c->state.bPreview = bOn ? TRUE : FALSE;
    if (bOn) c->state.fPreviewRate = fFramesPerSec;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetOverlay(HWND hCap, BOOL bOn) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    Driver d;
    if (!c) return YX_ERR_PARAMETER;
    // Switching on needs a connected driver that offers overlay; switching off works without one.
    if (bOn && (!DriverOf(*c, &d) || !((d.options >> YX_CAP_OVERLAY) & 1))) return YX_ERR_NOT_AVAILABLE;
    c->state.bOverlay = bOn ? TRUE : FALSE;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetWorkFile(HWND hCap, const char *pszFile, int nSize) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c) return YX_ERR_PARAMETER;
    // One call sets either the name or the size: nSize is ignored when a name is given.
    if (pszFile) {
        // A name as long as the buffer is refused too, since the terminator needs a byte; this
        // bounds the strcpy below.
        if (std::strlen(pszFile) >= sizeof c->state.szWorkFile) return YX_ERR_PARAMETER;
        std::strcpy(c->state.szWorkFile, pszFile);
    } else {
        if (nSize < 0) return YX_ERR_PARAMETER;
        c->state.nFileSize = nSize;
    }
    return 1;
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
    // Checked before anything is stored, so a refused call leaves the former options whole. The
    // negated form refuses NaN as well.
    if (!(pOptions->fFramesPerSec > 0 && pOptions->fFramesPerSec <= 1000) || pOptions->wTimeLimit < 0)
        return YX_ERR_PARAMETER;
    c->options = *pOptions;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapGetAudFromID(YXWAVEFORMATEX *pFormat, uint32_t uFormatBit) try {
    // Exactly one bit, 0x800 at most. This ends the search for n below and keeps n / 4 within the
    // three rates.
    if (!pFormat || !uFormatBit || (uFormatBit & (uFormatBit - 1)) || uFormatBit > 0x800) return YX_ERR_PARAMETER;
    int n = 0;
    while (!(uFormatBit >> n & 1)) ++n;
    static const uint32_t rates[3] = {11025, 22050, 44100};
    // The position of the bit encodes the format: bit 0 of n is stereo, bit 1 is 16-bit, and the
    // rest picks the rate. For 0x400, n is 10, giving 44100 Hz, mono, 16-bit, 2 bytes a block and
    // 88200 bytes a second.
    YXWAVEFORMATEX f{};
    f.wFormatTag = 1; // PCM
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
    if (!c || !pFormat || cbFormat < 16) return YX_ERR_PARAMETER;
    c->state.audio = *pFormat;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetStatusCB(HWND hCap, YXCAPSTATUSPROC pfn, void *pUser) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c) return YX_ERR_PARAMETER;
    // A null pfn turns the status calls off.
    c->status = pfn, c->statusUser = pUser;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapStartCapture(HWND hCap) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    Driver d;
    // capturing refuses a second start from within the status callback, which runs on this same
    // thread while the work file is open.
    if (!c || c->capturing || !DriverOf(*c, &d) || !c->state.szWorkFile[0]) return YX_ERR_PARAMETER;
    // A copy, so options changed by the callback take effect with the next capture.
    const YXCAPOPTIONS o = c->options;
    const float fps = o.fFramesPerSec > 0 ? o.fFramesPerSec : 15.0f;
    // With the time limit on, the count is rate times seconds: 15 frames for the defaults of 15
    // and 1. Otherwise the frame limit counts, or 100 if that is zero.
    const long frames = o.fLimitEnabled ? std::lround(static_cast<double>(fps) * o.wTimeLimit)
                                        : static_cast<long>(o.dwFramesLimit ? o.dwFramesLimit : 100);
    FILE *f = std::fopen(c->state.szWorkFile, "wb");
    if (!f) return YX_ERR_OPEN;
    AviLayout at{};
    std::vector<uint8_t> head = AviHeaders(d.width, d.height, fps, at), frame, index;
    // A first copy with zero sizes reserves the space; the patched headers overwrite it at the
    // end.
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
    // Clearing stop here means that a stop requested before the start has no effect.
    c->capturing = true, c->stop = false;
    // The movi size includes the 4 bytes of its type, so the count starts at 4. It also serves as
    // the index offset of the next chunk, measured from that type: 4, then 4 + 8 + 57600 = 57612
    // for default frames.
    uint32_t moviBytes = 4, n = 0;
    for (long k = 0; ok && k < frames && !c->stop; ++k) {
        Pattern(d.width, d.height, static_cast<int>(k), frame);
        std::vector<uint8_t> chunk;
        PutCC(chunk, "00db");
        Put32(chunk, static_cast<uint32_t>(frame.size()));
        ok = std::fwrite(chunk.data(), 1, 8, f) == 8 && std::fwrite(frame.data(), 1, frame.size(), f) == frame.size();
        PutCC(index, "00db");
        Put32(index, 0x10);
        Put32(index, moviBytes);
        Put32(index, static_cast<uint32_t>(frame.size()));
        moviBytes += 8 + static_cast<uint32_t>(frame.size());
        ++n;
        // the callback may dispatch messages that stop the capture
        if (c->status && !c->status(nullptr, c->statusUser)) break;
    }
    c->capturing = false;
    std::vector<uint8_t> tail;
    PutCC(tail, "idx1");
    Put32(tail, static_cast<uint32_t>(index.size()));
    tail.insert(tail.end(), index.begin(), index.end());
    ok = ok && std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
    // Everything after the first 8 bytes of the file. The 4 is taken off because the movi type is
    // counted in both head and moviBytes. Two default frames give 216 + 115220 - 4 + 40 = 115472.
    Patch32(head, at.riffSize, static_cast<uint32_t>(head.size() - 8 + moviBytes - 4 + tail.size()));
    Patch32(head, at.avihFrames, n);
    Patch32(head, at.strhLength, n);
    Patch32(head, at.moviSize, moviBytes);
    ok = ok && std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(head.data(), 1, head.size(), f) == head.size();
    // fclose stands first so that the file is closed even after an error, and a failure to flush
    // at this point still counts.
    ok = std::fclose(f) == 0 && ok;
    return ok ? static_cast<int>(n) : YX_ERR_WRITE;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapStopCapture(HWND hCap) try {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c) return YX_ERR_PARAMETER;
    // Read before the next frame, so a frame already under way is completed and the file still
    // gets its index and sizes.
    c->stop = true;
    return 1;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT int Y_CapSetMMCallbacks(HWND hCap, void *p1, void *p2, void *p3, void *p4) try {
    (void)p1, (void)p2, (void)p3, (void)p4;
    return Of(hCap) ? 1 : YX_ERR_PARAMETER;
} YX_CATCH(-1)

YX_EXTERN_C YX_EXPORT void YxCapTestSetDrivers(const YxCapTestDriver *pDrivers, int nCount) {
    // Built in full before locking, so the lock covers just the swap. Windows keep their connected
    // index, which from then on refers to the new list.
    std::vector<Driver> drivers;
    for (int i = 0; pDrivers && i < nCount; ++i) {
        Driver d;
        d.name = pDrivers[i].pszName ? pDrivers[i].pszName : "";
        d.options = pDrivers[i].uOptions, d.waveBits = pDrivers[i].uWaveBits;
        // Each dimension is judged separately: 320 x 0 gives 320 x 120.
        if (pDrivers[i].nWidth > 0 && pDrivers[i].nWidth <= 4096) d.width = pDrivers[i].nWidth;
        if (pDrivers[i].nHeight > 0 && pDrivers[i].nHeight <= 4096) d.height = pDrivers[i].nHeight;
        drivers.push_back(d);
    }
    std::lock_guard<std::mutex> lock(S().mu);
    S().drivers = std::move(drivers);
}

YX_EXTERN_C YX_EXPORT BOOL YxCapTestGetState(HWND hCap, YxCapTestState *pState) {
    std::shared_ptr<CapWin> c = Of(hCap);
    if (!c || !pState) return FALSE;
    *pState = c->state;
    return TRUE;
}

// The window created last, even if it has since been destroyed; the other calls then refuse its
// handle through Of.
YX_EXTERN_C YX_EXPORT HWND YxCapTestLastWindow(void) {
    std::lock_guard<std::mutex> lock(S().mu);
    return S().last;
}
