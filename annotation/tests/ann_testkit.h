// Shared helpers of the annotation tests: a window that records the
// annotation events it receives and answers the vetoes it is told to.
#pragma once

#include <yx/yxannotate.h>
#include <yx/yxplatform.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

namespace anntest {

// For ANN_EVENT_AUTOITEMCHANGING, param holds the object's handle, not the pointer that came with
// the message; for other codes it is the raw LPARAM.
struct Event {
    WPARAM code;
    LPARAM param;
};

// Proc is static and finds its recorder through Current(), so events go to the EventWindow
// constructed last, whichever hwnd received them. Once a destructor has run, nothing is recorded
// until another EventWindow is constructed.
struct EventWindow {
    HWND hwnd = nullptr;
    std::vector<Event> events;
    // answer to ANN_EVENT_AUTOITEMCHANGING, by object handle; 1 by default
    std::function<int(ANNHANDLE)> changing;

    EventWindow() {
        // The static initialiser registers the class once per process; registering the same name
        // again would fail.
        static bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = "YxAnnTestWindow";
            return RegisterClassA(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        Current() = this;
        hwnd = CreateWindowExA(0, "YxAnnTestWindow", nullptr, 0, 0, 0, 1000, 800, nullptr, nullptr, nullptr,
                               nullptr);
    }
    ~EventWindow() {
        // The window is destroyed while Current() is still set, so events sent during its
        // destruction are still recorded.
        DestroyWindow(hwnd);
        Current() = nullptr;
    }
    std::vector<ANNHANDLE> Objects(WPARAM code) const {
        std::vector<ANNHANDLE> v;
        for (const Event &e : events)
            if (e.code == code) v.push_back(reinterpret_cast<ANNHANDLE>(e.param));
        return v;
    }
    static EventWindow *&Current() {
        static EventWindow *w = nullptr;
        return w;
    }
    static LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        EventWindow *self = Current();
        if (msg == WM_ANNEVENT && self) {
            if (wp == ANN_EVENT_AUTOITEMCHANGING) {
                auto *cp = reinterpret_cast<ANNCHANGEPARAM *>(lp);
                // Storing the handle from the structure lets Objects() cast param the same way for
                // this code as for the others.
                self->events.push_back(Event{wp, reinterpret_cast<LPARAM>(cp->hObject)});
                // The event is recorded before the callback runs, so vetoed changes are listed
                // too. With no callback, nResult keeps the value the sender put there.
                if (self->changing) cp->nResult = self->changing(cp->hObject);
            } else {
                self->events.push_back(Event{wp, lp});
            }
            return 0;
        }
        return DefWindowProcA(h, msg, wp, lp);
    }
};

// A memory DC over a white top-down 32-bit DIB section; Bytes() its rows
// (blue, green, red, unused per pixel).
struct DibCanvas {
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
    void *bits = nullptr;
    int w, h;
    DibCanvas(int w_, int h_) : w(w_), h(h_) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        // The negative height puts the top row first in memory. At 32 bits per pixel the rows need
        // no padding, which Bytes() relies on.
        bi.bmiHeader.biWidth = w, bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 32;
        bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
        const RECT all{0, 0, w, h};
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~DibCanvas() {
        // The bitmap must be deselected first, because GDI does not delete one that is still
        // selected into a DC.
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteDC(dc);
    }
    std::vector<uint8_t> Bytes() const {
        const auto *b = static_cast<const uint8_t *>(bits);
        // Copies w * h * 4 bytes, so a 400 by 300 canvas gives 480000; later drawing does not
        // alter the copy.
        return std::vector<uint8_t>(b, b + static_cast<size_t>(w) * h * 4);
    }
};

// A failed creation is reported without ending the test, so callers still get a handle back,
// possibly null.
inline ANNHANDLE Make(uint32_t kind) {
    ANNHANDLE h = nullptr;
    EXPECT_EQ(Y_AnnCreate(kind, &h), 1);
    return h;
}

inline ANNHANDLE Item(ANNHANDLE container, uint32_t kind, int visible = 1) {
    ANNHANDLE h = nullptr;
    EXPECT_EQ(Y_AnnCreateItem(container, kind, visible, &h), 1);
    return h;
}

inline std::vector<ANNHANDLE> Children(ANNHANDLE container) {
    std::vector<ANNHANDLE> v;
    // The lambda captures nothing, so it can serve as a plain callback; the vector travels through
    // the user pointer.
    Y_AnnEnumerate(
        container,
        [](ANNHANDLE h, void *u) {
            static_cast<std::vector<ANNHANDLE> *>(u)->push_back(h);
            return 1;
        },
        &v, ANN_FLAG_NOTTHIS, nullptr);
    return v;
}

inline bool Alive(ANNHANDLE h) {
    uint32_t kind;
    return Y_AnnGetType(h, &kind) == 1;
}

// The stored defining points of an object that is not a container (corners,
// points or pointer ends), read back from the last POINTS record of its coded
// form (a parent is written around it).
inline std::vector<ANNPOINT> StoredPoints(ANNHANDLE h) {
    HGLOBAL mem = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(Y_AnnSaveMemory(h, ANN_FMT_ENCODED, 0, &mem, &n), 1);
    // The length is passed explicitly because the coded form is binary and may contain zero bytes.
    // The copy is made before the memory is unlocked and freed.
    std::string s(static_cast<const char *>(GlobalLock(mem)), n);
    GlobalUnlock(mem);
    GlobalFree(mem);
    std::vector<ANNPOINT> out;
    // Records start after the first newline. Without one, npos + 1 wraps to 0 and the scan starts
    // at the beginning.
    size_t at = s.find('\n') + 1;
    // Each record is a 2-byte little-endian token, a 4-byte length and that many payload bytes, so
    // a payload of 36 moves on by 42.
    while (at + 6 <= s.size()) {
        const unsigned token = static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8;
        uint32_t len;
        std::memcpy(&len, s.data() + at + 2, 4);
        // The payload is a 4-byte count, then 16 bytes per point: two points take 36 bytes. A
        // later record replaces an earlier one, so the last wins.
        if (token == 36) { // POINTS
            uint32_t count;
            std::memcpy(&count, s.data() + at + 6, 4);
            out.resize(count);
            std::memcpy(out.data(), s.data() + at + 10, 16 * count);
        }
        at += 6 + len;
    }
    if (out.empty()) ADD_FAILURE() << "no points record";
    return out;
}

// Runs a python3 script with a file of the given input as its argument.
inline std::string Python(const std::string &script, const std::string &input) {
    char inPath[] = "/tmp/yxann_pyinXXXXXX";
    const int fd = mkstemp(inPath);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fd);
    FILE *pipe = popen(("/usr/bin/python3 -c '" + script + "' " + inPath).c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    while (pipe && (n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    // pclose waits for the script to end, so the input file is removed only after that.
    EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << "python3 failed";
    unlink(inPath);
    return out;
}

} // namespace anntest
