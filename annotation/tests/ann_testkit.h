// Shared helpers of the annotation tests: a window that records the
// annotation events it receives and answers the vetoes it is told to.
#pragma once

#include <yx/yxannotate.h>
#include <yx/yxplatform.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace anntest {

struct Event {
    WPARAM code;
    LPARAM param;
};

struct EventWindow {
    HWND hwnd = nullptr;
    std::vector<Event> events;
    // answer to ANN_EVENT_AUTOITEMCHANGING, by object handle; 1 by default
    std::function<int(ANNHANDLE)> changing;

    EventWindow() {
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
                self->events.push_back(Event{wp, reinterpret_cast<LPARAM>(cp->hObject)});
                if (self->changing) cp->nResult = self->changing(cp->hObject);
            } else {
                self->events.push_back(Event{wp, lp});
            }
            return 0;
        }
        return DefWindowProcA(h, msg, wp, lp);
    }
};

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

} // namespace anntest
