// The container's state record and the routines its two halves share: the
// handle and exports (container.cpp) and the objects, mouse and outline
// (object.cpp).
#pragma once

#include <yx/yxcontainer.h>

#include <vector>

namespace yx::container {

enum Mode : int { kDraw = 0, kEdit = 1, kBusy = 2 };

// The angle tracker: a correction of 0, +360 or -360 and the previous move.
struct Tracker {
    int correction = 0;
    int dx = 0, dy = 0;
};

struct State {
    HCONTAINER back = nullptr;
    HWND owner = nullptr;
    WNDPROC previous = nullptr;
    _CONTAINERMETRICS metrics{};
    int kind = CONTAINER_OBJECT_TYPE_POINT;
    HCURSOR cursors[CONTAINER_OBJECT_TYPE_COUNT] = {};
    BOOL enabled = FALSE, ownerDraw = FALSE, updates = TRUE;
    CONTAINERCALLBACK callback = nullptr, automation = nullptr;
    void *callbackUser = nullptr, *automationUser = nullptr;
    uint32_t userValue = 0;

    // interaction
    int mode = kDraw;
    bool buttonDown = false;
    POINT last{0, 0};
    bool overHandle = false;
    int handle = -1;
    bool bezierStart = false;
    bool arcA = false, arcB = false;
    Tracker startTracker, sweepTracker;
    bool textDragging = false, textEditing = false;
    HWND edit = nullptr;
    int savedKind = CONTAINER_OBJECT_TYPE_POINT, savedMode = kDraw;

    HPEN solidPen = nullptr, dottedPen = nullptr, handlePen = nullptr;
    HCURSOR moveCursor = nullptr, crossCursor = nullptr;
    std::vector<POINT> points; // container coordinates
    _CONTAINERARCDATA arc{};
    _CONTAINERTEXTDATA text{};
    HFONT font = nullptr;

    double offsetGiven[3] = {0, 0, 0};
    int offX = 0, offY = 0;
    int num[3] = {1, 1, 1}, den[3] = {1, 1, 1};

    // Calls and messages running on the state: a free meanwhile (from a
    // callback) releases everything at once and leaves the record to the
    // outermost of them.
    int depth = 0;
    bool freed = false;
};

struct Guard {
    State *s;
    explicit Guard(State *st) : s(st) {
        if (s) ++s->depth;
    }
    ~Guard() {
        if (s && --s->depth == 0 && s->freed) delete s;
    }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
};

// Mapping between window and container coordinates.
POINT ToWindow(const State &s, POINT p);
POINT ToContainer(const State &s, POINT p);
bool InLimits(const State &s, POINT p);

// Sends an event: automation callback first, then (not for MSG) the user's.
// False when a callback freed the container.
bool Send(State &s, CONTAINEREVENTTYPE type, void *data);

// The owner's messages while bound (object.cpp).
LRESULT OwnerMessage(State &s, HWND h, UINT m, WPARAM w, LPARAM l);
// Drops the object being made or edited (ABORT events as due); false when
// a callback freed the container.
bool Abandon(State &s);
// Loads an object for editing; the interaction has been reset.
int EditObject(State &s, const _CONTAINEROBJECTDATA &o);
void EmptyText(State &s);

// Routines of container.cpp used by object.cpp.
int ResetInteraction(State &s);
void FreeState(State *s);

} // namespace yx::container
