// Peer-to-peer net library over the platform's Windows Sockets: one hidden
// window per socket on the thread that made it, a send queue per connection
// and the framing written in yxnet.h.
#include <yx/yxnet.h>
#include <yx/yxfile.h>
#include <yx/yxmedia.h>

#include <dlfcn.h>

#include "export_guard.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// Y_InetStartUp registers the class under this name and MakeWindow creates from it.
const char kClassName[] = "YxNetSocketWindow";
// The three messages WndProc handles itself. Winsock sends the first for socket events; the
// library posts the other two to itself, so that sending and parsing run on the window's thread
// and not inside the call that asked for them.
constexpr UINT kSocketMessage = WM_USER + 0x51;
constexpr UINT kFlushMessage = WM_USER + 0x52;
constexpr UINT kParseMessage = WM_USER + 0x53;
// 4 bytes of mark, 2 each for version, kind, type and a zero, then 8 for the payload length: 4 + 2
// * 4 + 8 = 20. Header writes and Parse reads these offsets, so all three change together.
constexpr size_t kHeaderSize = 20;
constexpr uint16_t kVersion = 1;
constexpr unsigned kSlotBits = 10;
// Serves both as the highest slot number and as the mask that takes the slot out of a handle,
// which works because it is a power of two minus one.
constexpr unsigned kSlots = (1u << kSlotBits) - 1; // numbers 1..1023
constexpr size_t kRecvChunk = 64 * 1024;
// frames parsed per notification before the rest waits for the next message
constexpr int kFramesPerTurn = 4096;

// These numbers go over the wire. Parse refuses what lies above kResponse, so a further kind also
// needs that check changed.
enum Kind : uint16_t { kHello = 0, kData = 1, kCommand = 2, kResponse = 3 };

using Api = YxWinsockApi;

// One connection or listening server. Slots live in a fixed array, so a reference to one stays
// valid across callbacks, but its contents may have been closed or reset meanwhile. Code that has
// called back therefore asks Gone before it goes on.
struct Conn {
    // Counts the uses of this slot and survives the resets, so that a handle from an earlier use
    // no longer matches.
    uint16_t gen = 0;
    bool used = false;
    bool server = false;
    bool connected = false;   // ICONNECT reported or accepted
    bool closing = false;     // graceful close: the queue drains first
    bool dead = false;        // closed while a callback ran; freed afterwards
    bool autoProcess = true;
    int busy = 0;             // callbacks running on this connection
    SOCKET s = INVALID_SOCKET;
    HWND hwnd = nullptr;
    INETCALLBACK cb = nullptr;
    void *user = nullptr;
    INETCOMMANDCALLBACK cmdCb = nullptr;
    void *cmdUser = nullptr;
    INETRESPONSECALLBACK rspCb = nullptr;
    void *rspUser = nullptr;
    uint64_t maxLength = INET_DEFAULT_MAX_LENGTH;
    std::deque<std::vector<uint8_t>> queue;
    size_t frontSent = 0;     // bytes of queue.front() already sent
    // Bytes still to be sent, frame headers included. It grows in Enqueue and shrinks with each
    // successful send, so it has to be adjusted wherever the queue changes.
    uint64_t queued = 0;
    std::vector<uint8_t> in;  // bytes received, not yet parsed
    // The parsed part stays at the front of the buffer until Parse removes it in one go, which
    // saves moving the rest for each frame.
    size_t inPos = 0;
    uint64_t announced = ~uint64_t(0); // the frame whose IDATA_START went out
    std::string description;
};

struct State {
    // Guards the whole state. It is recursive so that a function holding it can call another that
    // locks. Report and Deliver unlock it once around a callback, which releases it only if it is
    // held exactly once at that point.
    std::recursive_mutex mu;
    Conn conns[kSlots + 1];
    // Counts the starts not yet matched by a shutdown; 0 means the socket functions are not bound.
    int started = 0;
    HMODULE lib = nullptr;
    Api api{};
};
State &S() {
    // Allocated once and never destroyed, so it is still there for code that runs while the
    // process exits.
    static auto *s = new State;
    return *s;
}
Api &A() { return S().api; }

// The media library beside this one, loaded when the first media arrive so
// that loading the net library does not bring in the codecs.
struct Media {
    PFN_Y_MMHandle init = nullptr, free = nullptr;
    int (*loadMemory)(const char *, void *, int32_t) = nullptr;
};
const Media &MediaLibrary() {
    // A static initialiser runs once, even with several threads arriving together. A failure is
    // kept as well: if the library cannot be loaded the first time, later calls get the same empty
    // record.
    static const Media m = [] {
        Media r;
        Dl_info info{};
        // The address of a function in this library tells from which file it was loaded, and the
        // media library is looked for in the same directory.
        if (!dladdr(reinterpret_cast<const void *>(&MediaLibrary), &info) || !info.dli_fname) return r;
        std::string path = info.dli_fname;
        const size_t slash = path.rfind('/');
        // A path without a slash leaves the bare file name, and dlopen then searches its usual
        // places.
        path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "yxmedia.so";
        void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) return r;
        r.init = reinterpret_cast<PFN_Y_MMHandle>(dlsym(h, "Y_MMInit"));
        r.free = reinterpret_cast<PFN_Y_MMHandle>(dlsym(h, "Y_MMFree"));
        r.loadMemory = reinterpret_cast<int (*)(const char *, void *, int32_t)>(dlsym(h, "Y_MMLoadMemory"));
        // All three functions or none, so callers need to test only one of the pointers.
        if (!r.init || !r.free || !r.loadMemory) r = Media();
        return r;
    }();
    return m;
}

// The generation sits above the ten slot bits: slot 3 in generation 2 gives 2 * 1024 + 3 = 2051.
// As slots start at 1, a handle is never 0.
HINET MakeHandle(unsigned slot, uint16_t gen) { return static_cast<HINET>((gen << kSlotBits) | slot); }

// Turns a handle back into its slot: 2051 & 1023 = 3 and 2051 >> 10 = 2. A handle that is
// outdated, or whose connection was closed during a callback, gives null. The result may be used
// only while the lock is held.
Conn *Find(HINET h) {
    unsigned slot = h & kSlots;
    if (!slot) return nullptr;
    Conn &c = S().conns[slot];
    if (!c.used || c.dead || c.gen != (h >> kSlotBits)) return nullptr;
    return &c;
}

// Takes the lowest free slot, or returns 0 when all 1023 are in use.
unsigned NewSlot() {
    for (unsigned i = 1; i <= kSlots; ++i) {
        Conn &c = S().conns[i];
        if (!c.used) {
            // Six bits remain for the generation, so it runs from 0 to 63 and then begins again.
            // The mask keeps handles within 16 bits.
            uint16_t gen = static_cast<uint16_t>((c.gen + 1) & ((1u << (16 - kSlotBits)) - 1));
            c = Conn();
            c.gen = gen;
            c.used = true;
            return i;
        }
    }
    return 0;
}

// A window belongs to the thread that creates it, so the callbacks of a connection run on the
// thread that opened it, and only while that thread fetches its messages.
HWND MakeWindow(unsigned slot) {
    HWND h = CreateWindowExA(0, kClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             YxModuleFromAddress(reinterpret_cast<const void *>(&MakeWindow)), nullptr);
    // The slot number is kept in the window's extra bytes, where WndProc finds it again. Slots
    // start at 1, so 0 means it was not set.
    if (h) SetWindowLongPtrA(h, 0, static_cast<LONG_PTR>(slot));
    return h;
}

// Releases the socket and the window; the slot stays in use while a
// callback on it runs.
void Release(Conn &c) {
    if (c.s != INVALID_SOCKET) {
        // Notifications are turned off before the socket is closed; messages already posted are
        // dropped by WndProc's checks of window and socket.
        if (c.hwnd) A().WSAAsyncSelect_(c.s, c.hwnd, 0, 0);
        A().closesocket_(c.s);
        c.s = INVALID_SOCKET;
    }
    if (c.hwnd) {
        DestroyWindow(c.hwnd);
        c.hwnd = nullptr;
    }
    c.queue.clear();
    c.queued = 0;
    // Swapping with an empty vector gives the memory back, which clear would keep.
    std::vector<uint8_t>().swap(c.in);
    c.inPos = 0;
    // A callback is still running on this slot further up the stack. The slot is only marked, so
    // it cannot be handed out again, and Gone frees it when the last callback has returned.
    if (c.busy) {
        c.dead = true;
        return;
    }
    // Everything goes back to its defaults except the generation, from which NewSlot derives the
    // next one.
    uint16_t gen = c.gen;
    c = Conn();
    c.gen = gen;
}

// Numbers go out with the lowest byte first whatever the machine's own order: 0x0102 becomes 02
// 01. The Get functions below read them the same way.
void Put16(std::vector<uint8_t> &v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t> &v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void Put64(std::vector<uint8_t> &v, uint64_t x) {
    for (int i = 0; i < 8; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void PutBytes(std::vector<uint8_t> &v, const void *p, size_t n) {
    // The test keeps a null pointer with length 0 out of the pointer arithmetic and the insert.
    if (n) v.insert(v.end(), static_cast<const uint8_t *>(p), static_cast<const uint8_t *>(p) + n);
}
uint16_t Get16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened to 32 bits before the shift, because shifting a promoted int by 24 could
// run into its sign bit.
uint32_t Get32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t Get64(const uint8_t *p) { return Get32(p) | uint64_t(Get32(p + 4)) << 32; }

// A reader over one frame's payload: every read is checked against what is
// left, so no length from the wire reaches past the frame.
struct Reader {
    const uint8_t *p;
    size_t left;
    bool ok = true;
    // Compares with what is left instead of adding to the pointer, so a huge length cannot
    // overflow. Once a read has failed all later ones fail too, so a caller can read several
    // fields and test ok once at the end.
    bool Take(size_t n, const uint8_t **out) {
        if (!ok || n > left) return ok = false;
        *out = p;
        p += n;
        left -= n;
        return true;
    }
    // A failed read gives 0, which is also a valid value; only ok tells the two apart.
    uint32_t U16() {
        const uint8_t *q;
        return Take(2, &q) ? Get16(q) : 0;
    }
    uint32_t U32() {
        const uint8_t *q;
        return Take(4, &q) ? Get32(q) : 0;
    }
};

std::vector<uint8_t> Header(Kind kind, uint16_t type, uint64_t length) {
    std::vector<uint8_t> v;
    // Room for the payload is reserved here, so appending it does not move the header again.
    v.reserve(kHeaderSize + length);
    PutBytes(v, "YXNT", 4);
    Put16(v, kVersion);
    Put16(v, kind);
    Put16(v, type);
    Put16(v, 0);
    Put64(v, length);
    return v;
}

// Takes over the frame and leaves the sending to Flush. Callbacks about sending therefore do not
// run inside the caller's send function, which may be on another thread.
void Enqueue(Conn &c, std::vector<uint8_t> &&frame) {
    c.queued += frame.size();
    c.queue.push_back(std::move(frame));
    if (c.hwnd) PostMessageA(c.hwnd, kFlushMessage, 0, 0);
}

// Calls the connection's callback with the lock released; the slot outlives
// the call even if the callee closes it.
int Report(unsigned slot, int msg, int err, void *buf, uint32_t size) {
    Conn &c = S().conns[slot];
    // Without a callback the message is simply dropped, and a connection already closed reports
    // nothing more.
    if (!c.cb || c.dead) return 1;
    // Both are copied while the lock is held, since another thread may change them once it is
    // released. Such a change takes effect with the next report.
    INETCALLBACK cb = c.cb;
    void *user = c.user;
    HINET h = MakeHandle(slot, c.gen);
    // Raised before the unlock: from here on a close from the callback or from another thread
    // marks the slot dead instead of reusing it.
    ++c.busy;
    S().mu.unlock();
    cb(h, msg, err, buf, size, user);
    S().mu.lock();
    --c.busy;
    return 1;
}

// After a callback: a connection closed meanwhile is freed now.
bool Gone(unsigned slot) {
    Conn &c = S().conns[slot];
    if (!c.used) return true;
    // The last callback has returned, so the reset that Release put off is done here. The
    // generation is kept for the reason given there.
    if (c.dead && !c.busy) {
        uint16_t gen = c.gen;
        c = Conn();
        c.gen = gen;
        return true;
    }
    // Still dead with another callback running: the slot counts as gone for this caller, and the
    // outer call frees it.
    return c.dead;
}

// Ends a connection and tells its owner. An error other than 1 is reported first, then a final
// ICLOSE with 1 follows in any case, so after INET_ERROR_SOCKET the callback sees two ICLOSE
// messages. Either callback may close the handle itself, hence a check after each.
void CloseReported(unsigned slot, int err) {
    Conn &c = S().conns[slot];
    if (err != 1) Report(slot, ICLOSE, err, nullptr, 0);
    if (Gone(slot)) return;
    // The socket is closed before the final report, while the handle stays valid until that
    // callback returns.
    if (c.s != INVALID_SOCKET) {
        A().WSAAsyncSelect_(c.s, c.hwnd, 0, 0);
        A().closesocket_(c.s);
        c.s = INVALID_SOCKET;
    }
    Report(slot, ICLOSE, 1, nullptr, 0);
    if (Gone(slot)) return;
    Release(S().conns[slot]);
}

// A lying peer: the message it was carrying reports the error, then the
// connection closes.
void Violation(unsigned slot, int msg) {
    Report(slot, msg, INET_ERROR_PROTOCOL, nullptr, 0);
    if (Gone(slot)) return;
    // The error has already been reported under the given message, so the close passes 1 and adds
    // only the final ICLOSE.
    CloseReported(slot, 1);
}

// Sends from the front of the queue until it is empty or the socket takes no more. It runs for the
// posted message and for FD_WRITE. How far a frame got is kept in the connection, so the next call
// goes on in the middle of it.
void Flush(unsigned slot) {
    Conn &c = S().conns[slot];
    while (c.used && !c.dead && c.s != INVALID_SOCKET && !c.queue.empty()) {
        std::vector<uint8_t> &f = c.queue.front();
        size_t left = f.size() - c.frontSent;
        // The length parameter is an int, so one call offers at most 1048576 bytes. If each call
        // is accepted whole, a frame of 2500000 bytes reports IDATA_SENDING with 1048576 and
        // 2097152, then IDATA_SENT with 2500000.
        int n = A().send_(c.s, reinterpret_cast<const char *>(f.data() + c.frontSent),
                          static_cast<int>(left > (1u << 20) ? (1u << 20) : left), 0);
        if (n < 0) {
            if (A().WSAGetLastError_() == WSAEWOULDBLOCK) return; // FD_WRITE resumes
            CloseReported(slot, INET_ERROR_SOCKET);
            return;
        }
        c.frontSent += static_cast<size_t>(n);
        c.queued -= static_cast<uint64_t>(n);
        // Raw data from Y_InetSendRawData is told from a frame by the missing mark and gets no
        // IDATA_SENT. This and the total are worked out before pop_front destroys the buffer they
        // come from.
        const bool raw = f.size() < kHeaderSize || memcmp(f.data(), "YXNT", 4) != 0;
        const uint32_t total = static_cast<uint32_t>(f.size() > UINT32_MAX ? UINT32_MAX : f.size());
        if (c.frontSent < f.size()) {
            Report(slot, IDATA_SENDING, 1, nullptr, static_cast<uint32_t>(c.frontSent));
            if (Gone(slot)) return;
            continue;
        }
        // Removed before the report, so the callback already sees a queue without this frame and
        // may add to it or clear it.
        c.queue.pop_front();
        c.frontSent = 0;
        if (!raw) {
            Report(slot, IDATA_SENT, 1, nullptr, total);
            if (Gone(slot)) return;
        }
    }
    // This is where a graceful Y_InetClose ends: the last queued byte has been handed to the
    // socket, and with an empty queue it happens on the first flush.
    if (c.used && !c.dead && c.closing && c.queue.empty()) CloseReported(slot, 1);
}

// Decides between a value stored in the record and a pointer to separate bytes. It depends on the
// order of the PARAM_TYPE numbers: apart from the string type, whatever is up to PARAM_TYPE_INT16
// counts as a number.
bool IsNumeric(uint32_t t) { return t <= PARAM_TYPE_INT16 && t != PARAM_TYPE_STRING; }

// Parameters from the wire; texts and bytes point into the frame.
bool ReadParams(Reader &r, std::vector<tagPARAMETER> &params) {
    uint32_t n = r.U32();
    // each parameter needs at least 8 bytes: a count beyond that is a lie
    if (!r.ok || n > r.left / 8) return false;
    // The count is bounded by the bytes present, so a small frame cannot ask for a large
    // allocation: with 40 bytes left at most 5 parameters are accepted.
    params.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        tagPARAMETER &p = params[i];
        p.uType = r.U32();
        p.uLength = r.U32();
        if (!r.ok) return false;
        if (IsNumeric(p.uType)) {
            // A number takes 4 bytes on the wire whatever its stated length, 12 with type and
            // length.
            p.u.uValue = r.U32();
        } else if (p.uType == PARAM_TYPE_STRING || p.uType == PARAM_TYPE_USTRING) {
            const uint8_t *q;
            if (!r.Take(p.uLength, &q)) return false;
            // a text must end with its zero inside its length
            if (p.uType == PARAM_TYPE_STRING && (p.uLength == 0 || q[p.uLength - 1] != 0)) return false;
            // No copy is made, so the pointer is valid only as long as the payload in Parse, that
            // is until the callback returns.
            p.u.pValue = const_cast<uint8_t *>(q);
        } else {
            return false;
        }
        if (!r.ok) return false;
    }
    return true;
}

// Handles one whole payload. Hello is stored, commands and responses go to their own callbacks,
// and data is unpacked by type and reported. A malformed payload closes the connection, whereas an
// image or media file that cannot be decoded is only reported.
void Deliver(unsigned slot, Kind kind, uint16_t type, const uint8_t *p, size_t n) {
    Conn &c = S().conns[slot];
    if (kind == kHello) {
        // The limit matches SendHello, whose buffer yields at most 255 characters.
        if (n > 255) return Violation(slot, ICONNECT);
        c.description.assign(reinterpret_cast<const char *>(p), n);
        return;
    }
    if (kind == kCommand || kind == kResponse) {
        Reader r{p, n};
        // The reads follow the order in SendPacket. A command without parameters or extra bytes is
        // 2 + 4 + 4 + 4 = 14 bytes, a response 18 because of its status.
        uint32_t cmd = r.U16(), id = r.U32();
        int32_t status = kind == kResponse ? static_cast<int32_t>(r.U32()) : 0;
        std::vector<tagPARAMETER> params;
        const uint8_t *extra = nullptr;
        uint32_t extraSize = 0;
        if (r.ok && ReadParams(r, params)) {
            extraSize = r.U32();
            if (r.ok) r.Take(extraSize, &extra);
        }
        // Bytes left over are as wrong as missing ones: the lengths inside have to add up to
        // exactly the frame's length.
        if (!r.ok || r.left) return Violation(slot, IDATA_RECEIVING);
        HINET h = MakeHandle(slot, c.gen);
        // The count is raised for the same reason as in Report, since these callbacks too run
        // without the lock. With no callback set, the checked command or response is dropped.
        ++c.busy;
        if (kind == kCommand && c.cmdCb) {
            auto cb = c.cmdCb;
            void *u = c.cmdUser;
            S().mu.unlock();
            cb(h, static_cast<int>(cmd), id, 1, static_cast<uint32_t>(params.size()), params.data(), extraSize,
               const_cast<uint8_t *>(extra), u);
            S().mu.lock();
        } else if (kind == kResponse && c.rspCb) {
            auto cb = c.rspCb;
            void *u = c.rspUser;
            S().mu.unlock();
            cb(h, static_cast<int>(cmd), id, 1, status, static_cast<uint32_t>(params.size()), params.data(),
               extraSize, const_cast<uint8_t *>(extra), u);
            S().mu.lock();
        }
        --c.busy;
        return;
    }
    if (kind != kData) return Violation(slot, IDATA_RECEIVING);
    if (n > UINT32_MAX) return Violation(slot, IDATA_RECEIVING);
    const uint32_t size = static_cast<uint32_t>(n);
    switch (type) {
    case INETDATA_IMAGE: {
        struct_YORL_Bitmap bmp;
        memset(&bmp, 0, sizeof bmp);
        S().mu.unlock();
        int rc = Y_LoadBitmapMemory(p, &bmp, 0, ORDER_BGR, size, nullptr, nullptr);
        S().mu.lock();
        // The frame itself was well formed, so the loader's code is passed on and the connection
        // stays open.
        if (rc != 1) {
            Report(slot, IIMAGE_RECEIVED, rc, nullptr, 0);
            return;
        }
        // The record lives on this stack. A receiver that wants to keep the image copies the
        // record and zeroes this one, otherwise it is freed on return.
        Report(slot, IIMAGE_RECEIVED, 1, &bmp, sizeof bmp);
        // the receiver took the image when it zeroed the record
        if (bmp.pData || bmp.hData) Y_FreeBitmap(&bmp);
        return;
    }
    case INETDATA_MMEDIA: {
        uint8_t media[YX_MEDIA_HANDLE_SIZE];
        static const uint8_t kZero[YX_MEDIA_HANDLE_SIZE] = {};
        memset(media, 0, sizeof media);
        const Media &lib = MediaLibrary();
        // A missing media library shows as a null init and is reported as not started, without
        // closing the connection.
        int rc = lib.init ? lib.init(media) : INET_ERROR_NOT_STARTED;
        if (size > INT32_MAX) rc = INET_ERROR_TOO_LARGE;
        if (rc == 1) rc = lib.loadMemory(reinterpret_cast<const char *>(p), media, static_cast<int32_t>(size));
        if (rc != 1) {
            Report(slot, IMMEDIA_RECEIVED, rc, nullptr, 0);
            return;
        }
        Report(slot, IMMEDIA_RECEIVED, 1, media, sizeof media);
        // A handle that is still not all zeros was not taken over by the callback and is released
        // here.
        if (memcmp(media, kZero, sizeof media) != 0) lib.free(media);
        return;
    }
    case INETDATA_SOUND: {
        Reader r{p, n};
        const uint8_t *fmt = nullptr, *extra = nullptr, *samples = nullptr;
        // The sound layout: 16 bytes of format, a 16-bit count of extra bytes, those bytes, the
        // buffer length, the recorded length, and the samples. Failures are gathered in the reader
        // and tested once below, before fmt is read.
        r.Take(16, &fmt);
        uint32_t extraSize = r.U16();
        r.Take(extraSize, &extra);
        uint32_t bufferLength = r.U32(), recorded = r.U32();
        r.Take(bufferLength, &samples);
        // The samples must end the payload exactly, and no more may be called recorded than the
        // buffer holds.
        if (!r.ok || r.left || recorded > bufferLength) return Violation(slot, ISOUND_RECEIVED);
        // Plain PCM needs no extra format bytes, so they are left out of the block and their count
        // is set to 0.
        const bool pcm = Get16(fmt) == 1;
        const size_t fmtSize = INET_WAVEFORMAT_SIZE + (pcm ? 0 : extraSize);
        std::vector<uint8_t> buf;
        try {
            // The callback gets one block holding the format, the header and the samples one after
            // another.
            buf.resize(fmtSize + sizeof(tagYXWAVEHDR) + bufferLength);
        } catch (const std::bad_alloc &) {
            Report(slot, ISOUND_RECEIVED, -1, nullptr, 0);
            return;
        }
        memcpy(buf.data(), fmt, 16);
        buf[16] = uint8_t(pcm ? 0 : extraSize);
        buf[17] = uint8_t(pcm ? 0 : extraSize >> 8);
        if (!pcm && extraSize) memcpy(buf.data() + INET_WAVEFORMAT_SIZE, extra, extraSize);
        tagYXWAVEHDR hdr{};
        // Points into the same block, so a receiver that copies the block has to set this pointer
        // again in its copy.
        hdr.lpData = reinterpret_cast<char *>(buf.data() + fmtSize + sizeof hdr);
        hdr.dwBufferLength = bufferLength;
        hdr.dwBytesRecorded = recorded;
        hdr.dwFlags = 1;
        // Copied bytewise because the extra format bytes can leave the header at an unaligned
        // offset.
        memcpy(buf.data() + fmtSize, &hdr, sizeof hdr);
        if (bufferLength) memcpy(buf.data() + fmtSize + sizeof hdr, samples, bufferLength);
        Report(slot, ISOUND_RECEIVED, 1, buf.data(), static_cast<uint32_t>(buf.size()));
        return;
    }
    case INETDATA_USER1:
    case INETDATA_USER2:
    case INETDATA_USER3:
    case INETDATA_USER4:
        // The four user messages and the four user types have to be numbered in the same order
        // without gaps for this sum to hit the right message.
        Report(slot, IUSER1_RECEIVED + (type - INETDATA_USER1), 1, const_cast<uint8_t *>(p), size);
        return;
    default: return Violation(slot, IDATA_RECEIVING);
    }
}

// Parses the frames received so far. Work per turn is bounded; the rest
// waits for a message of its own.
void Parse(unsigned slot) {
    // Stays true when the loop ends by its turn limit, and then a message for the rest is posted
    // below.
    bool more = true;
    for (int turn = 0;; ++turn) {
        if (turn == kFramesPerTurn) break;
        Conn &c = S().conns[slot];
        // Checked for each frame, because the previous callback may have closed the connection or
        // switched to manual reading. In that case the remaining bytes stay in the buffer for
        // Y_InetReadData.
        if (!c.used || c.dead || !c.autoProcess) return;
        const size_t avail = c.in.size() - c.inPos;
        if (avail < kHeaderSize) {
            more = false;
            break;
        }
        const uint8_t *h = c.in.data() + c.inPos;
        // Offset 12 follows the mark, version, kind, type and zero. The length is taken as the
        // peer states it and is not used before the limit check below.
        const uint64_t length = Get64(h + 12);
        const uint16_t kind = Get16(h + 6), type = Get16(h + 8);
        if (memcmp(h, "YXNT", 4) != 0 || Get16(h + 4) != kVersion || kind > kResponse)
            return Violation(slot, IDATA_RECEIVING);
        // Refused from the header alone, before any of the payload is waited for or stored.
        if (length > c.maxLength) return Violation(slot, IDATA_START);
        if (avail - kHeaderSize < length) {
            // Only data frames that are not yet complete are announced, and each only once. If the
            // first read brings 65536 bytes of a frame with a payload of 100000, IDATA_START
            // reports 100000 and IDATA_RECEIVING then 65516. A frame that arrives whole goes
            // straight to Deliver.
            if (c.announced != c.inPos && kind == kData) {
                c.announced = c.inPos;
                Report(slot, IDATA_START, 1, nullptr, static_cast<uint32_t>(length > UINT32_MAX ? UINT32_MAX : length));
                if (Gone(slot)) return;
                // Starts over because the callback may have changed the buffer, so the header
                // pointer can no longer be trusted.
                continue;
            }
            if (kind == kData) {
                Report(slot, IDATA_RECEIVING, 1, nullptr, static_cast<uint32_t>(avail - kHeaderSize));
                if (Gone(slot)) return;
            }
            more = false;
            break;
        }
        // the frame is whole: take it out of the buffer before calling back
        std::vector<uint8_t> payload(h + kHeaderSize, h + kHeaderSize + length);
        // The payload was copied and the position moved on first, so a callback that reads data or
        // lets messages run does not meet this frame again.
        c.inPos += kHeaderSize + static_cast<size_t>(length);
        c.announced = ~uint64_t(0);
        Deliver(slot, static_cast<Kind>(kind), type, payload.data(), payload.size());
        if (Gone(slot)) return;
    }
    Conn &c = S().conns[slot];
    if (!c.used || c.dead) return;
    if (c.inPos) {
        c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(c.inPos));
        // The mark is a position in the buffer and moves with the bytes. Without this a
        // half-received frame would be announced a second time.
        if (c.announced != ~uint64_t(0)) c.announced -= c.inPos;
        c.inPos = 0;
    }
    // the turn ended with whole frames left: they wait for a message of their own
    if (more && c.hwnd) PostMessageA(c.hwnd, kParseMessage, 0, 0);
}

// Handles one FD_READ with a single recv of up to 64 KB; Winsock sends the message again while
// data remains.
void Receive(unsigned slot) {
    Conn &c = S().conns[slot];
    // With manual reading nothing is taken from the socket. The owner learns how much waits there
    // and fetches it with Y_InetReadData.
    if (!c.autoProcess) {
        uint32_t waiting = 0;
        A().ioctlsocket_(c.s, FIONREAD_WS, &waiting);
        Report(slot, IDATA_READY, 1, nullptr, waiting);
        return;
    }
    // the buffer holds at most one chunk beyond the frame being received
    const size_t old = c.in.size();
    // The buffer is enlarged before the read and cut back to what arrived on each path below, so
    // no unused bytes are ever parsed.
    c.in.resize(old + kRecvChunk);
    int n = A().recv_(c.s, reinterpret_cast<char *>(c.in.data() + old), static_cast<int>(kRecvChunk), 0);
    if (n <= 0) {
        c.in.resize(old);
        if (n < 0 && A().WSAGetLastError_() == WSAEWOULDBLOCK) return;
        // A result of 0 is the peer's orderly close and is reported without an error.
        return CloseReported(slot, n < 0 ? INET_ERROR_SOCKET : 1);
    }
    c.in.resize(old + static_cast<size_t>(n));
    Parse(slot);
}

void SendHello(Conn &c) {
    char name[256] = {};
    // One byte less than the buffer is offered, so the name stays ended by a zero. If the name
    // cannot be had, an empty hello is sent.
    if (A().gethostname_(name, sizeof name - 1) != 0) name[0] = 0;
    size_t n = strlen(name);
    std::vector<uint8_t> f = Header(kHello, 0, n);
    PutBytes(f, name, n);
    Enqueue(c, std::move(f));
}

// Runs on the thread that opened the connection, taking the lock for the whole message; only the
// callbacks run without it.
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != kSocketMessage && msg != kFlushMessage && msg != kParseMessage)
        return DefWindowProcA(hwnd, msg, wp, lp);
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    unsigned slot = static_cast<unsigned>(GetWindowLongPtrA(hwnd, 0));
    if (!slot || slot > kSlots) return 0;
    Conn &c = S().conns[slot];
    // A message may have been posted before its connection was closed, so window and slot have to
    // match each other.
    if (!c.used || c.dead || c.hwnd != hwnd) return 0;
    if (msg == kFlushMessage) {
        Flush(slot);
        return 0;
    }
    if (msg == kParseMessage) {
        Parse(slot);
        return 0;
    }
    // Drops notifications for a socket this slot no longer owns, for example after
    // Y_InetDetachFromSocket.
    if (static_cast<SOCKET>(wp) != c.s) return 0;
    const int err = WSAGETSELECTERROR(lp);
    switch (WSAGETSELECTEVENT(lp)) {
    case FD_CONNECT:
        // A failed connect is told by ICONNECT with an error, and no ICLOSE follows. The callback
        // may already have closed the handle, hence the check before the release.
        if (err) {
            Report(slot, ICONNECT, INET_ERROR_SOCKET, nullptr, 0);
            if (!Gone(slot)) Release(S().conns[slot]);
            return 0;
        }
        // Set before the report so that the callback can send at once; the hello is queued ahead
        // of whatever it sends.
        c.connected = true;
        SendHello(c);
        Report(slot, ICONNECT, 1, nullptr, 0);
        break;
    // The waiting connection is only announced here; the owner takes it with Y_InetAcceptConnect.
    case FD_ACCEPT: Report(slot, ICONNECT_REQUEST, 1, nullptr, 0); break;
    case FD_READ: Receive(slot); break;
    // The socket has room again, so the frame that met WSAEWOULDBLOCK goes on from where it
    // stopped.
    case FD_WRITE: Flush(slot); break;
    case FD_CLOSE:
        // what is still buffered in the socket is read first
        while (S().conns[slot].used && !S().conns[slot].dead && S().conns[slot].autoProcess &&
               S().conns[slot].s != INVALID_SOCKET) {
            Conn &k = S().conns[slot];
            size_t old = k.in.size();
            k.in.resize(old + kRecvChunk);
            int n = A().recv_(k.s, reinterpret_cast<char *>(k.in.data() + old), static_cast<int>(kRecvChunk), 0);
            k.in.resize(old + static_cast<size_t>(n > 0 ? n : 0));
            if (n <= 0) break;
            Parse(slot);
        }
        if (!Gone(slot)) {
            // frames left over at the end were cut short
            Conn &k = S().conns[slot];
            if (k.autoProcess && k.in.size() > k.inPos) {
                Violation(slot, IDATA_RECEIVING);
                return 0;
            }
            CloseReported(slot, err ? INET_ERROR_SOCKET : 1);
        }
        return 0;
    }
    // Frees the slot if one of the callbacks above closed it.
    Gone(slot);
    return 0;
}

// Gives the address in network byte order. A missing or empty name means this machine, a dotted
// address is converted directly, and only other names are looked up, taking the first address
// found.
int Resolve(const char *name, uint32_t *addr) {
    if (!name || !*name) {
        static const uint8_t kLoop[4] = {127, 0, 0, 1};
        memcpy(addr, kLoop, 4);
        return 1;
    }
    uint32_t a = A().inet_addr_(name);
    if (a != INADDR_NONE) {
        *addr = a;
        return 1;
    }
    HOSTENT *he = A().gethostbyname_(name);
    if (!he || !he->h_addr_list || !he->h_addr_list[0]) return INET_ERROR_SOCKET;
    memcpy(addr, he->h_addr_list[0], 4);
    return 1;
}

// A slot with a socket and its window, selected for the given events.
int Open(SOCKET s, long events, INETCALLBACK pfn, void *user, HINET *ph, unsigned *pSlot) {
    // Takes over the socket: it is closed here if no slot or window can be had or the selection
    // fails, so callers must not close it again after an error.
    unsigned slot = NewSlot();
    if (!slot) {
        A().closesocket_(s);
        return -1;
    }
    Conn &c = S().conns[slot];
    c.s = s;
    c.cb = pfn;
    c.user = user;
    c.hwnd = MakeWindow(slot);
    // Selecting events also makes the socket non-blocking, which the send and receive code relies
    // on when it waits for messages.
    if (!c.hwnd || A().WSAAsyncSelect_(s, c.hwnd, kSocketMessage, events) != 0) {
        Release(c);
        return c.hwnd ? INET_ERROR_SOCKET : -1;
    }
    *ph = MakeHandle(slot, c.gen);
    if (pSlot) *pSlot = slot;
    return 1;
}

// Holds the lock to the end of the enclosing block.
#define LOCKED std::lock_guard<std::recursive_mutex> lock_(S().mu)
// Declares c and may return from the function, so it is used once per scope and after LOCKED;
// without the lock the connection could be freed behind the pointer.
#define CONN(h)                                                                                                    \
    if (!S().started) return INET_ERROR_NOT_STARTED;                                                               \
    Conn *c = Find(h);                                                                                             \
    if (!c) return -13

// A result of 1 means the frame was queued, not that it was sent; that is told later by
// IDATA_SENT.
int SendFrame(HINET h, Kind kind, uint16_t type, const std::vector<uint8_t> &payload) {
    LOCKED;
    CONN(h);
    // After a graceful close has been asked for, no new frames are accepted, so the queue can run
    // empty.
    if (c->server || !c->connected || c->closing) return INET_ERROR_NOT_CONNECTED;
    std::vector<uint8_t> f = Header(kind, type, payload.size());
    PutBytes(f, payload.data(), payload.size());
    Enqueue(*c, std::move(f));
    return 1;
}

// Writes the layout that ReadParams expects: the count, then type, length and value for each.
void PutParams(std::vector<uint8_t> &v, uint32_t count, const tagPARAMETER *p) {
    Put32(v, count);
    for (uint32_t i = 0; i < count; ++i) {
        Put32(v, p[i].uType);
        if (IsNumeric(p[i].uType)) {
            // The value always takes 4 bytes, also for a 16-bit number whose length says 2.
            Put32(v, p[i].uLength);
            Put32(v, p[i].u.uValue);
        } else {
            Put32(v, p[i].u.pValue ? p[i].uLength : 0);
            PutBytes(v, p[i].u.pValue, p[i].u.pValue ? p[i].uLength : 0);
        }
    }
}

// The library's packet: its own copy of the parameters and the extra bytes.
struct Packet {
    uint32_t magic = 0x504B4E59; // "YNKP"
    // The pointers inside belong to the packet, and deleting it does not free them, so FreeParams
    // has to come first.
    std::vector<tagPARAMETER> params;
    std::vector<uint8_t> extra;
};
std::vector<Packet *> &Packets() {
    // The list of packets now alive, against which handles from callers are checked.
    static auto *v = new std::vector<Packet *>;
    return *v;
}
Packet *FindPacket(HINETPACKET h) {
    // Compares addresses without reading through the handle, so a freed or made-up one is refused
    // instead of followed.
    for (Packet *p : Packets())
        if (p == h) return p;
    return nullptr;
}

// Makes a copy that no longer depends on the caller's memory: numbers are copied with the record,
// texts and bytes get a malloc block each. On failure nothing is left allocated and out is empty.
int CopyParams(std::vector<tagPARAMETER> &out, uint32_t count, const tagPARAMETER *in) {
    if (count && !in) return -13;
    // The plain copy still holds the caller's pointers; the loop below replaces each of them.
    out.assign(in, in + count);
    for (uint32_t i = 0; i < count; ++i) {
        tagPARAMETER &p = out[i];
        if (IsNumeric(p.uType)) continue;
        // A type that is neither number, text nor bytes loses its pointer, so that freeing the
        // copy later never touches the caller's memory.
        if (p.uType != PARAM_TYPE_STRING && p.uType != PARAM_TYPE_USTRING) {
            p.u.pValue = nullptr;
            p.uLength = 0;
            continue;
        }
        void *q = nullptr;
        if (in[i].u.pValue && p.uLength) {
            q = malloc(p.uLength);
            if (!q) {
                // Frees only the entries before i, since the later ones still carry the caller's
                // pointers.
                for (uint32_t j = 0; j < i; ++j)
                    if (!IsNumeric(out[j].uType)) free(out[j].u.pValue);
                out.clear();
                return -1;
            }
            memcpy(q, in[i].u.pValue, p.uLength);
        } else {
            p.uLength = 0;
        }
        p.u.pValue = q;
    }
    return 1;
}
// Only for lists made by CopyParams, whose pointers come from malloc or are null.
void FreeParams(std::vector<tagPARAMETER> &v) {
    for (auto &p : v)
        if (!IsNumeric(p.uType)) free(p.u.pValue);
    v.clear();
}

int SendPacket(HINET h, Kind kind, int cmd, uint32_t id, int status, uint32_t count, const tagPARAMETER *params,
               uint32_t extraSize, const void *extra) {
    if (extraSize && !extra) return -13;
    std::vector<uint8_t> v;
    // The command number travels as 16 bits, so only its low half reaches the peer.
    Put16(v, static_cast<uint32_t>(cmd));
    Put32(v, id);
    // Deliver reads a status only for responses, so a command must not carry one.
    if (kind == kResponse) Put32(v, static_cast<uint32_t>(status));
    PutParams(v, count, params);
    Put32(v, extraSize);
    PutBytes(v, extra, extraSize);
    // The receiver chooses by kind; the type is written for completeness of the header and not
    // read for commands and responses.
    return SendFrame(h, kind, kind == kCommand ? INETDATA_COMMAND : INETDATA_RESPONSE, v);
}

tagPARAMETER Num(int32_t v) {
    tagPARAMETER p{};
    p.uType = PARAM_TYPE_INT32;
    p.uLength = 4;
    p.u.nValue = v;
    return p;
}
tagPARAMETER Text(const char *s) {
    // A null text is sent as an empty one of length 1, because ReadParams refuses a text of length
    // 0.
    static char empty[1] = {0};
    tagPARAMETER p{};
    p.uType = PARAM_TYPE_STRING;
    p.u.pValue = s ? const_cast<char *>(s) : empty;
    // The closing zero is counted, as the receiver demands it: "abc" has length 4.
    p.uLength = static_cast<uint32_t>(strlen(static_cast<char *>(p.u.pValue)) + 1);
    return p;
}
// Only refers to the caller's bytes, like Text; they are copied when the frame or parameter list
// is built. A null pointer gives length 0 whatever n says.
tagPARAMETER Bytes(uint32_t n, const void *q) {
    tagPARAMETER p{};
    p.uType = PARAM_TYPE_USTRING;
    p.uLength = q ? n : 0;
    p.u.pValue = const_cast<void *>(q);
    return p;
}

// Builds a command from a braced list. The list lives until the call returns, which is long enough
// since SendPacket copies the values into its own buffer.
int Cmd(HINET h, int cmd, uint32_t id, std::initializer_list<tagPARAMETER> params) {
    return SendPacket(h, kCommand, cmd, id, 0, static_cast<uint32_t>(params.size()), params.begin(), 0, nullptr);
}
int Rsp(HINET h, int cmd, uint32_t id, std::initializer_list<tagPARAMETER> params, uint32_t extraSize,
        const void *extra, int status) {
    return SendPacket(h, kResponse, cmd, id, status, static_cast<uint32_t>(params.size()), params.begin(),
                      extraSize, extra);
}

} // namespace

// ---- start ----------------------------------------------------------------

extern "C" int Y_InetStartUp(void) try {
    LOCKED;
    // Further starts only count up, and each needs its own Y_InetShutDown.
    if (S().started) {
        ++S().started;
        return 1;
    }
    HMODULE h = LoadLibraryA("WS2_32.DLL");
    if (!h) return INET_ERROR_SOCKET;
    // The table has to be filled before the first socket function is called, WSAStartup included.
    if (!YxBindWinsock(h, &S().api)) {
        FreeLibrary(h);
        return INET_ERROR_SOCKET;
    }
    WSADATA data;
    if (S().api.WSAStartup_(0x0202, &data) != 0) {
        FreeLibrary(h);
        return INET_ERROR_SOCKET;
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = &WndProc;
    // Space for the slot number that MakeWindow stores at index 0.
    wc.cbWndExtra = sizeof(LONG_PTR);
    // The same module as in MakeWindow, because a class is found by its name together with its
    // module.
    wc.hInstance = YxModuleFromAddress(reinterpret_cast<const void *>(&MakeWindow));
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc); // already registered by an earlier start is fine
    S().lib = h;
    S().started = 1;
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetShutDown(void) try {
    LOCKED;
    if (!S().started) return INET_ERROR_NOT_STARTED;
    // Only the last shutdown closes anything.
    if (--S().started) return 1;
    // Open connections end here without an ICLOSE, and before WSACleanup, while the socket
    // functions can still be called. A slot marked dead has already given up its socket and
    // window.
    for (unsigned i = 1; i <= kSlots; ++i)
        if (S().conns[i].used && !S().conns[i].dead) Release(S().conns[i]);
    S().api.WSACleanup_();
    FreeLibrary(S().lib);
    S().lib = nullptr;
    return 1;
} YX_CATCH(-1)

// ---- connections -------------------------------------------------------------

extern "C" int Y_InetConnect(const char *pszComputer, int nPort, HINET *ph, INETCALLBACK pfn, void *pUser) try {
    LOCKED;
    if (!S().started) return INET_ERROR_NOT_STARTED;
    // A port of 0 names nothing one could connect to, while Y_InetServerInit accepts it.
    if (!ph || nPort <= 0 || nPort > 65535) return -13;
    uint32_t addr;
    int rc = Resolve(pszComputer, &addr);
    if (rc != 1) return rc;
    SOCKET s = A().socket_(AF_INET_WS, SOCK_STREAM_WS, 0);
    if (s == INVALID_SOCKET) return INET_ERROR_SOCKET;
    unsigned slot;
    HINET h;
    // The events are selected before connect is called, so the result cannot be missed.
    if ((rc = Open(s, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE, pfn, pUser, &h, &slot)) != 1) return rc;
    SOCKADDR_IN sin{};
    sin.sin_family = AF_INET_WS;
    sin.sin_port = A().htons_(static_cast<uint16_t>(nPort));
    sin.sin_addr.s_addr_ws = addr;
    // On a non-blocking socket WSAEWOULDBLOCK is the normal answer: the attempt is under way and
    // FD_CONNECT brings the outcome, which the callback sees as ICONNECT.
    if (A().connect_(s, reinterpret_cast<SOCKADDR *>(&sin), sizeof sin) != 0 &&
        A().WSAGetLastError_() != WSAEWOULDBLOCK) {
        Release(S().conns[slot]);
        return INET_ERROR_SOCKET;
    }
    *ph = h;
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetServerInit(int nPort, HINET *ph, INETCALLBACK pfn, void *pUser) try {
    LOCKED;
    if (!S().started) return INET_ERROR_NOT_STARTED;
    // Port 0 lets the system pick a free port; Y_InetGetHostName with HOST_NAME_PORT then tells
    // which.
    if (!ph || nPort < 0 || nPort > 65535) return -13;
    SOCKET s = A().socket_(AF_INET_WS, SOCK_STREAM_WS, 0);
    if (s == INVALID_SOCKET) return INET_ERROR_SOCKET;
    SOCKADDR_IN sin{};
    sin.sin_family = AF_INET_WS;
    sin.sin_port = A().htons_(static_cast<uint16_t>(nPort));
    sin.sin_addr.s_addr_ws = INADDR_ANY;
    // No slot exists yet at this point, so the socket is closed by hand.
    if (A().bind_(s, reinterpret_cast<SOCKADDR *>(&sin), sizeof sin) != 0 || A().listen_(s, 16) != 0) {
        A().closesocket_(s);
        return INET_ERROR_SOCKET;
    }
    unsigned slot;
    HINET h;
    int rc = Open(s, FD_ACCEPT | FD_CLOSE, pfn, pUser, &h, &slot);
    if (rc != 1) return rc;
    // Marks a handle that only accepts: sending and reading data are refused on it, and its name
    // functions give the local address.
    S().conns[slot].server = true;
    *ph = h;
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetAcceptConnect(HINET hServer, HINET *ph, INETCALLBACK pfn, void *pUser) try {
    LOCKED;
    CONN(hServer);
    if (!ph || !c->server) return -13;
    // The listening socket is non-blocking, so with nobody waiting this fails at once instead of
    // blocking.
    SOCKET s = A().accept_(c->s, nullptr, nullptr);
    if (s == INVALID_SOCKET) return INET_ERROR_SOCKET;
    unsigned slot;
    HINET h;
    int rc = Open(s, FD_READ | FD_WRITE | FD_CLOSE, pfn, pUser, &h, &slot);
    if (rc != 1) return rc;
    // There is no FD_CONNECT for an accepted socket, so the connection counts as made here and its
    // hello is queued right away.
    S().conns[slot].connected = true;
    SendHello(S().conns[slot]);
    *ph = h;
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetClose(HINET h, int nFlag) try {
    LOCKED;
    CONN(h);
    // These close at once, dropping what is still queued and giving no ICLOSE.
    if (nFlag == 0 || c->server || !c->connected) {
        Release(*c);
        return 1;
    }
    // The graceful way: sends are refused from now on, and Flush closes the connection and reports
    // ICLOSE when the queue is empty. The posted message makes this happen even if nothing is
    // queued.
    c->closing = true;
    if (c->hwnd) PostMessageA(c->hwnd, kFlushMessage, 0, 0);
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetCloseByCallback(INETCALLBACK pfn, void *pUser, int nFlag) try {
    // The handles are gathered first and closed after the lock is released. One that closes by
    // itself in between is no longer found and is skipped without an error.
    std::vector<HINET> list;
    {
        LOCKED;
        if (!S().started) return INET_ERROR_NOT_STARTED;
        for (unsigned i = 1; i <= kSlots; ++i) {
            Conn &c = S().conns[i];
            // Function and user pointer both have to match, so connections sharing a callback can
            // be told apart by their user pointer.
            if (c.used && !c.dead && c.cb == pfn && c.user == pUser) list.push_back(MakeHandle(i, c.gen));
        }
    }
    for (HINET h : list) Y_InetClose(h, nFlag);
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetAttachToSocket(HINET *ph, SOCKET s, INETCALLBACK pfn, void *pUser) try {
    LOCKED;
    if (!S().started) return INET_ERROR_NOT_STARTED;
    if (!ph || s == INVALID_SOCKET) return -13;
    unsigned slot;
    HINET h;
    int rc = Open(s, FD_READ | FD_WRITE | FD_CLOSE, pfn, pUser, &h, &slot);
    if (rc != 1) return rc;
    // The socket is taken as connected already and ICONNECT is not reported. Unlike a connected or
    // accepted one it sends no hello, so the peer's description of this side stays empty.
    S().conns[slot].connected = true;
    *ph = h;
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetDetachFromSocket(HINET h, SOCKET *ps) try {
    LOCKED;
    CONN(h);
    if (!ps) return -13;
    *ps = c->s;
    if (c->hwnd) A().WSAAsyncSelect_(c->s, c->hwnd, 0, 0);
    // Forgetting the socket before the release is what keeps it open, as Release would close it.
    // That is also why the notifications are turned off by hand above.
    c->s = INVALID_SOCKET;
    Release(*c);
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetSetCallback(HINET h, INETCALLBACK pfn, void *pUser) try {
    LOCKED;
    CONN(h);
    // A connection made by Y_InetAcceptConnect has its own callback, so changing the server's here
    // does not affect it.
    c->cb = pfn;
    c->user = pUser;
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetGetCallback(HINET h, INETCALLBACK *ppfn, void **ppUser) try {
    LOCKED;
    CONN(h);
    if (ppfn) *ppfn = c->cb;
    if (ppUser) *ppUser = c->user;
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetSetCommandCallback(HINET h, INETCOMMANDCALLBACK pfn, void *pUser) try {
    LOCKED;
    CONN(h);
    // Commands do not go through the general callback; until one is set here they are checked and
    // dropped.
    c->cmdCb = pfn;
    c->cmdUser = pUser;
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetSetResponseCallback(HINET h, INETRESPONSECALLBACK pfn, void *pUser) try {
    LOCKED;
    CONN(h);
    c->rspCb = pfn;
    c->rspUser = pUser;
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetGetHostName(HINET h, char *pszBuffer, int nKind, uint32_t *puLength) try {
    LOCKED;
    CONN(h);
    if (!puLength || nKind < HOST_NAME_DESCRP || nKind > HOST_NAME_PORT) return -13;
    std::string text;
    if (nKind == HOST_NAME_DESCRP) {
        // The name the peer sent in its hello, empty until that has arrived.
        text = c->description;
    } else {
        SOCKADDR_IN sin{};
        int len = sizeof sin;
        // A listening socket has no peer, so a server is asked for its own address instead.
        const bool local = c->server;
        int rc = local ? A().getsockname_(c->s, reinterpret_cast<SOCKADDR *>(&sin), &len)
                       : A().getpeername_(c->s, reinterpret_cast<SOCKADDR *>(&sin), &len);
        if (rc != 0) return INET_ERROR_NOT_CONNECTED;
        if (nKind == HOST_NAME_IP) {
            const char *a = A().inet_ntoa_(sin.sin_addr);
            text = a ? a : "";
        } else {
            text = std::to_string(A().ntohs_(sin.sin_port));
        }
    }
    const uint32_t need = static_cast<uint32_t>(text.size() + 1);
    if (!pszBuffer) {
        *puLength = need;
        return 1;
    }
    if (*puLength < need) return -13;
    memcpy(pszBuffer, text.c_str(), need);
    *puLength = need - 1;
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetAutoProcess(HINET h, int nFlag) try {
    LOCKED;
    CONN(h);
    c->autoProcess = nFlag != 0;
    // Bytes already in the buffer bring no new FD_READ, so switching back on has to start the
    // parsing itself.
    if (c->autoProcess && c->hwnd) PostMessageA(c->hwnd, kParseMessage, 0, 0);
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetReadData(HINET h, void *pBuffer, uint32_t *puSize) try {
    LOCKED;
    CONN(h);
    if (!pBuffer || !puSize || c->server) return -13;
    // recv takes its length as an int, so larger requests are cut.
    const uint32_t want = *puSize > INT32_MAX ? INT32_MAX : *puSize;
    // bytes received but not parsed come first
    if (c->in.size() > c->inPos) {
        const size_t n = std::min<size_t>(want, c->in.size() - c->inPos);
        memcpy(pBuffer, c->in.data() + c->inPos, n);
        c->inPos += n;
        if (c->inPos == c->in.size()) {
            c->in.clear();
            c->inPos = 0;
        }
        *puSize = static_cast<uint32_t>(n);
        return 1;
    }
    int n = A().recv_(c->s, static_cast<char *>(pBuffer), static_cast<int>(want), 0);
    if (n < 0) {
        *puSize = 0;
        // Nothing waiting is no failure: the answer is 1 with a size of 0.
        return A().WSAGetLastError_() == WSAEWOULDBLOCK ? 1 : INET_ERROR_SOCKET;
    }
    *puSize = static_cast<uint32_t>(n);
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetSetMaxLength(HINET h, uint64_t uMax) try {
    LOCKED;
    CONN(h);
    // 0 restores the default. The limit applies to the payload length in a frame's header, and a
    // longer frame makes Parse close the connection.
    c->maxLength = uMax ? uMax : INET_DEFAULT_MAX_LENGTH;
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetGetMaxLength(HINET h, uint64_t *puMax) try {
    LOCKED;
    CONN(h);
    if (!puMax) return -13;
    *puMax = c->maxLength;
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetGetQueueSize(HINET h, uint32_t *puSize) try {
    LOCKED;
    CONN(h);
    if (!puSize) return -13;
    *puSize = static_cast<uint32_t>(c->queued > UINT32_MAX ? UINT32_MAX : c->queued);
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetClearQueue(HINET h) try {
    LOCKED;
    CONN(h);
    // A frame of which some bytes are already out must be finished, or the peer would take the
    // next header for its payload. With three frames queued and the first partly sent, one
    // remains; with nothing sent, none.
    while (c->queue.size() > (c->frontSent ? 1u : 0u)) {
        // Only the front can be partly sent, so the frames dropped from the back count with their
        // full size.
        c->queued -= c->queue.back().size();
        c->queue.pop_back();
    }
    return 1;
} YX_CATCH(-1)

// ---- sending -----------------------------------------------------------------

extern "C" int Y_InetSendData(HINET h, const void *pData, uint32_t *puSize, int nType) try {
    if (!puSize || (!pData && *puSize)) return -13;
    // Sound is refused here because its payload needs the layout that Y_InetSendSound builds.
    if (nType < INETDATA_IMAGE || nType > INETDATA_USER4 || nType == INETDATA_SOUND) return -13;
    std::vector<uint8_t> payload;
    try {
        PutBytes(payload, pData, *puSize);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    // The data is copied, so the caller may reuse its memory as soon as this returns.
    return SendFrame(h, kData, static_cast<uint16_t>(nType), payload);
} YX_CATCH(-1)

extern "C" int Y_InetSendBitmap(HINET h, struct_YORL_Bitmap *pBitmap, int nFormat, int nBitsPerPixel, int nQFactor,
                                uint32_t *puSize) try {
    if (!pBitmap) return -13;
    {
        // A bad handle is found before the costly encoding. The block ends here so that the lock
        // is not held while encoding; Y_InetSendData checks the handle again.
        LOCKED;
        CONN(h);
        (void)c;
    }
    HGLOBAL hMem = nullptr;
    uint32_t size = 0;
    int rc = Y_SaveBitmapMemory(&hMem, pBitmap, nFormat, nBitsPerPixel, nQFactor, &size, nullptr);
    if (rc != 1) return rc;
    const void *p = GlobalLock(hMem);
    rc = p ? Y_InetSendData(h, p, &size, INETDATA_IMAGE) : -1;
    GlobalUnlock(hMem);
    GlobalFree(hMem);
    // Tells the encoded size, and leaves the caller's value alone on failure.
    if (rc == 1 && puSize) *puSize = size;
    return rc;
} YX_CATCH(-1)

extern "C" int Y_InetSendMMData(HINET h, const void *pData, uint32_t *puSize) try {
    if (!pData || !puSize) return -13;
    return Y_InetSendData(h, pData, puSize, INETDATA_MMEDIA);
} YX_CATCH(-1)

extern "C" int Y_InetSendRawData(HINET h, const void *pData, uint32_t *puSize) try {
    if (!pData || !puSize) return -13;
    LOCKED;
    CONN(h);
    if (c->server || !c->connected) return INET_ERROR_NOT_CONNECTED;
    // Queued without a header, so the peer has to read it with automatic processing off. It keeps
    // its place among the frames in the queue.
    std::vector<uint8_t> f(static_cast<const uint8_t *>(pData), static_cast<const uint8_t *>(pData) + *puSize);
    Enqueue(*c, std::move(f));
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetSendSound(HINET h, const void *pFormat, const tagYXWAVEHDR *pHeader, uint32_t *puSize) try {
    if (!pFormat || !pHeader || (!pHeader->lpData && pHeader->dwBufferLength)) return -13;
    if (pHeader->dwBytesRecorded > pHeader->dwBufferLength) return -13;
    const auto *f = static_cast<const uint8_t *>(pFormat);
    // The format must hold at least 18 bytes; the last two count the extra bytes that follow it.
    const uint32_t extra = Get16(f + 16);
    std::vector<uint8_t> v;
    try {
        PutBytes(v, f, 18);
        PutBytes(v, f + 18, extra);
        // Only the recorded part is sent, so both lengths are the same. A buffer of 8192 bytes
        // with 3000 recorded and no extra format bytes gives a payload of 18 + 4 + 4 + 3000 =
        // 3026, which is also the size reported back.
        Put32(v, pHeader->dwBytesRecorded);
        Put32(v, pHeader->dwBytesRecorded);
        PutBytes(v, pHeader->lpData, pHeader->dwBytesRecorded);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    int rc = SendFrame(h, kData, INETDATA_SOUND, v);
    if (rc == 1 && puSize) *puSize = static_cast<uint32_t>(v.size());
    return rc;
} YX_CATCH(-1)

// ---- packets -------------------------------------------------------------------

extern "C" int Y_InetCreatePacketFromParams(HINETPACKET *ph, uint32_t uExtraSize, const void *pExtra,
                                            uint32_t uParams, const tagPARAMETER *pParams) try {
    if (!ph || (uExtraSize && !pExtra) || (uParams && !pParams)) return -13;
    auto *p = new (std::nothrow) Packet;
    if (!p) return -1;
    int rc = CopyParams(p->params, uParams, pParams);
    if (rc == 1) {
        try {
            PutBytes(p->extra, pExtra, uExtraSize);
            // From here on the handle is known to FindPacket. It is added last, so a packet that
            // failed to build never appears in the list.
            Packets().push_back(p);
        } catch (const std::bad_alloc &) {
            rc = -1;
        }
    }
    if (rc != 1) {
        // Does nothing after a failed CopyParams, which leaves the list empty, but is needed when
        // a later step ran out of memory.
        FreeParams(p->params);
        delete p;
        return rc;
    }
    *ph = p;
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetCreatePacket(HINETPACKET *ph, uint32_t uExtraSize, const void *pExtra, uint32_t) try {
    return Y_InetCreatePacketFromParams(ph, uExtraSize, pExtra, 0, nullptr);
} YX_CATCH(-1)

extern "C" int Y_InetFreePacket(HINETPACKET h) try {
    Packet *p = FindPacket(h);
    if (!p) return -13;
    auto &v = Packets();
    // Taken off the list before it is deleted, so the handle is refused from then on.
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == p) {
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    FreeParams(p->params);
    delete p;
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetGetParameters(uint32_t *puParams, tagPARAMETER **ppParams, const char *pszFormat, ...) try {
    if (!puParams || !ppParams || !pszFormat) return -13;
    std::vector<tagPARAMETER> v;
    va_list ap;
    va_start(ap, pszFormat);
    bool ok = true;
    // Each letter takes its value from the argument list, so letters and arguments must agree in
    // order and type. An unknown letter ends the loop, because the size of its argument is not
    // known.
    for (const char *f = pszFormat; *f && ok; ++f) {
        tagPARAMETER p{};
        switch (*f) {
        case 'd': p = Num(va_arg(ap, int)); break;
        case 'u': p.uType = PARAM_TYPE_UINT32, p.uLength = 4, p.u.uValue = va_arg(ap, unsigned); break;
        // Small integers are passed through a variable argument list as int, so they are fetched
        // as that and then narrowed.
        case 'c': p.uType = PARAM_TYPE_CHAR, p.uLength = 1, p.u.nValue = static_cast<signed char>(va_arg(ap, int)); break;
        case 'b': p.uType = PARAM_TYPE_UCHAR, p.uLength = 1, p.u.uValue = static_cast<uint8_t>(va_arg(ap, unsigned)); break;
        case 'l': p.uType = PARAM_TYPE_LONG, p.uLength = 4, p.u.nValue = va_arg(ap, int); break;
        case 'w': p.uType = PARAM_TYPE_UINT16, p.uLength = 2, p.u.uValue = static_cast<uint16_t>(va_arg(ap, unsigned)); break;
        case 'h': p.uType = PARAM_TYPE_INT16, p.uLength = 2, p.u.nValue = static_cast<int16_t>(va_arg(ap, int)); break;
        case 's': p = Text(va_arg(ap, const char *)); break;
        case 'p': {
            // Two arguments, the length and then the pointer. The length is fetched in a statement
            // of its own, since the order in which function arguments are evaluated is not fixed.
            uint32_t n = va_arg(ap, uint32_t);
            p = Bytes(n, va_arg(ap, const void *));
            break;
        }
        default: ok = false;
        }
        if (ok) v.push_back(p);
    }
    va_end(ap);
    if (!ok) return -13;
    // At least one record is allocated, so an empty format still gives a pointer that can be
    // freed.
    auto *out = static_cast<tagPARAMETER *>(calloc(v.empty() ? 1 : v.size(), sizeof(tagPARAMETER)));
    if (!out) return -1;
    std::vector<tagPARAMETER> copy;
    // The list so far points to the caller's texts; the copy gives each its own block, which
    // Y_InetFreeParameters frees.
    int rc = CopyParams(copy, static_cast<uint32_t>(v.size()), v.data());
    if (rc != 1) {
        free(out);
        return rc;
    }
    // Copying the records hands their blocks over to the result, so they must not be freed through
    // the vector as well.
    if (!copy.empty()) memcpy(out, copy.data(), copy.size() * sizeof(tagPARAMETER));
    *puParams = static_cast<uint32_t>(copy.size());
    *ppParams = out;
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetCopyParameters(tagPARAMETER **ppCopy, uint32_t uParams, const tagPARAMETER *pParams) try {
    if (!ppCopy || (uParams && !pParams)) return -13;
    std::vector<tagPARAMETER> copy;
    int rc = CopyParams(copy, uParams, pParams);
    if (rc != 1) return rc;
    auto *out = static_cast<tagPARAMETER *>(calloc(uParams ? uParams : 1, sizeof(tagPARAMETER)));
    if (!out) {
        // The records could not be handed over, so their blocks are still owned here.
        FreeParams(copy);
        return -1;
    }
    if (uParams) memcpy(out, copy.data(), uParams * sizeof(tagPARAMETER));
    *ppCopy = out;
    return 1;
} YX_CATCH(-1)

extern "C" int Y_InetFreeParameters(tagPARAMETER *pParams, uint32_t uParams) try {
    // Null with a count of 0 counts as an empty list and succeeds.
    if (!pParams) return uParams ? -13 : 1;
    // Uses the same test as CopyParams, so it is the type that decides whether a pointer is freed.
    // A caller must not change a type in between.
    for (uint32_t i = 0; i < uParams; ++i)
        if (!IsNumeric(pParams[i].uType)) free(pParams[i].u.pValue);
    free(pParams);
    return 1;
} YX_CATCH(-1)

// ---- commands and responses ----------------------------------------------

extern "C" int Y_InetSendCmd(HINET h, int nCommand, uint32_t uId, HINETPACKET hPacket) try {
    // No packet at all sends a command without parameters or extra bytes, while an unknown handle
    // is refused.
    Packet *p = hPacket ? FindPacket(hPacket) : nullptr;
    if (hPacket && !p) return -13;
    return SendPacket(h, kCommand, nCommand, uId, 0, p ? static_cast<uint32_t>(p->params.size()) : 0,
                      p ? p->params.data() : nullptr, p ? static_cast<uint32_t>(p->extra.size()) : 0,
                      p ? p->extra.data() : nullptr);
} YX_CATCH(-1)

extern "C" int Y_InetSendRsp(HINET h, int nCommand, uint32_t uId, HINETPACKET hPacket, int nStatus) try {
    Packet *p = hPacket ? FindPacket(hPacket) : nullptr;
    if (hPacket && !p) return -13;
    return SendPacket(h, kResponse, nCommand, uId, nStatus, p ? static_cast<uint32_t>(p->params.size()) : 0,
                      p ? p->params.data() : nullptr, p ? static_cast<uint32_t>(p->extra.size()) : 0,
                      p ? p->extra.data() : nullptr);
} YX_CATCH(-1)

extern "C" int Y_InetSendLoadCmd(HINET h, uint32_t uId, const char *pszFile, int nBits, int nOrder, uint32_t uFlags) try {
    // Parameters carry no names on the wire, so the receiver tells them apart by position. The
    // order in this and the following commands is part of the protocol.
    return Cmd(h, INETCMD_LOAD, uId, {Text(pszFile), Num(nBits), Num(nOrder), Num(static_cast<int32_t>(uFlags))});
} YX_CATCH(-1)
extern "C" int Y_InetSendLoadRsp(HINET h, uint32_t uId, uint32_t uBitmapId, uint32_t uExtraSize, const void *pExtra,
                                 int nStatus) try {
    // An answer repeats the command number and the caller's id, by which the receiver can match it
    // to its command.
    return Rsp(h, INETCMD_LOAD, uId, {Num(static_cast<int32_t>(uBitmapId))}, uExtraSize, pExtra, nStatus);
} YX_CATCH(-1)
extern "C" int Y_InetSendSaveCmd(HINET h, uint32_t uId, const char *pszFile, uint32_t uBitmapId, int nFormat,
                                 int nBits, int nQFactor, uint32_t uFlags) try {
    return Cmd(h, INETCMD_SAVE, uId,
               {Text(pszFile), Num(static_cast<int32_t>(uBitmapId)), Num(nFormat), Num(nBits), Num(nQFactor),
                Num(static_cast<int32_t>(uFlags))});
} YX_CATCH(-1)
extern "C" int Y_InetSendSaveRsp(HINET h, uint32_t uId, uint32_t uExtraSize, const void *pExtra, int nStatus) try {
    // Nothing but the status and the optional extra bytes: an empty list still puts a count of 0
    // into the payload.
    return Rsp(h, INETCMD_SAVE, uId, {}, uExtraSize, pExtra, nStatus);
} YX_CATCH(-1)
extern "C" int Y_InetSendCreateWinCmd(HINET h, uint32_t uId, const char *pszClass, const char *pszName, uint32_t uFlags,
                                      int nLeft, int nTop, int nWidth, int nHeight, uint32_t uParentId) try {
    return Cmd(h, INETCMD_CREATE_WIN, uId,
               {Text(pszClass), Text(pszName), Num(static_cast<int32_t>(uFlags)), Num(nLeft), Num(nTop), Num(nWidth),
                Num(nHeight), Num(static_cast<int32_t>(uParentId))});
} YX_CATCH(-1)
extern "C" int Y_InetSendCreateWinRsp(HINET h, uint32_t uId, uint32_t uWindowId, uint32_t uExtraSize,
                                      const void *pExtra, int nStatus) try {
    return Rsp(h, INETCMD_CREATE_WIN, uId, {Num(static_cast<int32_t>(uWindowId))}, uExtraSize, pExtra, nStatus);
} YX_CATCH(-1)
extern "C" int Y_InetSendSizeWinCmd(HINET h, uint32_t uId, uint32_t uWindowId, int nLeft, int nTop, int nWidth,
                                    int nHeight) try {
    // Ids and coordinates alike go as signed 32-bit numbers. The cast keeps all bits, so an id
    // above 2147483647 comes back unchanged when read as unsigned.
    return Cmd(h, INETCMD_SIZE_WIN, uId,
               {Num(static_cast<int32_t>(uWindowId)), Num(nLeft), Num(nTop), Num(nWidth), Num(nHeight)});
} YX_CATCH(-1)
extern "C" int Y_InetSendSizeWinRsp(HINET h, uint32_t uId, uint32_t uExtraSize, const void *pExtra, int nStatus) try {
    return Rsp(h, INETCMD_SIZE_WIN, uId, {}, uExtraSize, pExtra, nStatus);
} YX_CATCH(-1)
extern "C" int Y_InetSendAttachBitmapCmd(HINET h, uint32_t uId, uint32_t uBitmapId, uint32_t uWindowId) try {
    return Cmd(h, INETCMD_ATTACH_BITMAP, uId,
               {Num(static_cast<int32_t>(uBitmapId)), Num(static_cast<int32_t>(uWindowId))});
} YX_CATCH(-1)
extern "C" int Y_InetSendAttachBitmapRsp(HINET h, uint32_t uId, uint32_t uExtraSize, const void *pExtra,
                                         int nStatus) try {
    return Rsp(h, INETCMD_ATTACH_BITMAP, uId, {}, uExtraSize, pExtra, nStatus);
} YX_CATCH(-1)
extern "C" int Y_InetSendCloseWinCmd(HINET h, uint32_t uId, uint32_t uWindowId) try {
    return Cmd(h, INETCMD_CLOSE_WIN, uId, {Num(static_cast<int32_t>(uWindowId))});
} YX_CATCH(-1)
extern "C" int Y_InetSendCloseWinRsp(HINET h, uint32_t uId, uint32_t uExtraSize, const void *pExtra, int nStatus) try {
    return Rsp(h, INETCMD_CLOSE_WIN, uId, {}, uExtraSize, pExtra, nStatus);
} YX_CATCH(-1)
extern "C" int Y_InetSendFreeBitmapCmd(HINET h, uint32_t uId, uint32_t uBitmapId) try {
    return Cmd(h, INETCMD_FREE_BITMAP, uId, {Num(static_cast<int32_t>(uBitmapId))});
} YX_CATCH(-1)
extern "C" int Y_InetSendFreeBitmapRsp(HINET h, uint32_t uId, uint32_t uExtraSize, const void *pExtra, int nStatus) try {
    return Rsp(h, INETCMD_FREE_BITMAP, uId, {}, uExtraSize, pExtra, nStatus);
} YX_CATCH(-1)
extern "C" int Y_InetSendShowWinCmd(HINET h, uint32_t uId, uint32_t uWindowId, int nCmdShow) try {
    return Cmd(h, INETCMD_SHOW_WIN, uId, {Num(static_cast<int32_t>(uWindowId)), Num(nCmdShow)});
} YX_CATCH(-1)
extern "C" int Y_InetSendShowWinRsp(HINET h, uint32_t uId, uint32_t uExtraSize, const void *pExtra, int nStatus) try {
    return Rsp(h, INETCMD_SHOW_WIN, uId, {}, uExtraSize, pExtra, nStatus);
} YX_CATCH(-1)
extern "C" int Y_InetSendSetRectCmd(HINET h, uint32_t uId, uint32_t uWindowId, int nRectType, int nLeft, int nTop,
                                    int nWidth, int nHeight) try {
    return Cmd(h, INETCMD_SET_RECT, uId,
               {Num(static_cast<int32_t>(uWindowId)), Num(nRectType), Num(nLeft), Num(nTop), Num(nWidth),
                Num(nHeight)});
} YX_CATCH(-1)
extern "C" int Y_InetSendSetRectRsp(HINET h, uint32_t uId, uint32_t uExtraSize, const void *pExtra, int nStatus) try {
    return Rsp(h, INETCMD_SET_RECT, uId, {}, uExtraSize, pExtra, nStatus);
} YX_CATCH(-1)

// ---- magnifier ------------------------------------------------------------------

extern "C" int Y_InetSendMagGlassCmd(HINET h, uint32_t uId, uint32_t uBitmapId, uint32_t uMaskSize, const void *pMask,
                                     int nMaskStart, int nMaskEnd) try {
    if (uMaskSize && !pMask) return -13;
    // The mask goes as a bytes parameter with its own length and not as the extra data, which
    // leaves its position between the numbers fixed.
    return Cmd(h, INETCMD_GET_MAGGLASS_DATA, uId,
               {Num(static_cast<int32_t>(uBitmapId)), Bytes(uMaskSize, pMask), Num(nMaskStart), Num(nMaskEnd)});
} YX_CATCH(-1)

extern "C" int Y_InetSendMagGlassRsp(HINET h, uint32_t uId, uint32_t uColorSize, const void *pColors,
                                     uint32_t uMaskSize, const void *pMask, int nMaskStart, int nMaskEnd,
                                     uint32_t uExtraSize, const void *pExtra, int nStatus) try {
    // Checked here because Bytes would quietly turn a null pointer with a size into an empty
    // parameter.
    if ((uColorSize && !pColors) || (uMaskSize && !pMask)) return -13;
    return Rsp(h, INETCMD_GET_MAGGLASS_DATA, uId,
               {Bytes(uColorSize, pColors), Bytes(uMaskSize, pMask), Num(nMaskStart), Num(nMaskEnd)}, uExtraSize,
               pExtra, nStatus);
} YX_CATCH(-1)

extern "C" int Y_InetMagGlassColors(struct_YORL_Bitmap *pBitmap, uint32_t *puSize, void *pBuffer, const void *pMask,
                                    int nMaskStart, int nMaskEnd) try {
    // The rows run from nMaskStart up to and including nMaskEnd, so the end must lie below the
    // height.
    if (!pBitmap || !puSize || !pMask || pBitmap->nWidth <= 0 || nMaskStart < 0 || nMaskEnd < nMaskStart ||
        nMaskEnd >= pBitmap->nHeight)
        return -13;
    const auto *mask = static_cast<const uint8_t *>(pMask);
    // One bit per pixel, each row filled up to whole bytes: a width of 10 takes 2 bytes.
    const size_t rowBytes = (static_cast<size_t>(pBitmap->nWidth) + 7) / 8;
    uint64_t count = 0;
    for (int y = nMaskStart; y <= nMaskEnd; ++y) {
        // The mask holds only the chosen rows, so its first byte belongs to nMaskStart and not to
        // row 0.
        const uint8_t *m = mask + static_cast<size_t>(y - nMaskStart) * rowBytes;
        // The highest bit is the leftmost pixel. For x = 9 this looks at byte 1, bit 7 - 1 = 6.
        for (int x = 0; x < pBitmap->nWidth; ++x) count += (m[x >> 3] >> (7 - (x & 7))) & 1;
    }
    // Tested in 64 bits before the narrowing below, as the size is given back in 32.
    if (count * 4 > UINT32_MAX) return INET_ERROR_TOO_LARGE;
    const uint32_t need = static_cast<uint32_t>(count * 4);
    if (!pBuffer) {
        *puSize = need;
        return 1;
    }
    // The count was made first so that a buffer that is too small is refused before anything is
    // written to it.
    if (*puSize < need) return -13;
    auto *out = static_cast<uint8_t *>(pBuffer);
    for (int y = nMaskStart; y <= nMaskEnd; ++y) {
        const uint8_t *m = mask + static_cast<size_t>(y - nMaskStart) * rowBytes;
        for (int x = 0; x < pBitmap->nWidth; ++x) {
            // The same test as in the count, which is what keeps the writing within the size
            // checked above.
            if (!((m[x >> 3] >> (7 - (x & 7))) & 1)) continue;
            uint32_t c = Y_GetPixelColor(pBitmap, y, x);
            // Colours are packed in row order without gaps, 4 bytes each: 3 set bits give 12
            // bytes. memcpy is used as the caller's buffer need not be aligned.
            memcpy(out, &c, 4);
            out += 4;
        }
    }
    *puSize = need;
    return 1;
} YX_CATCH(-1)
