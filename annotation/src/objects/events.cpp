// The event message sent to a tree's window.
#include "ann_internal.h"

namespace yx::ann {

// Sends WM_ANNEVENT to an object's window, for one object or a whole subtree; an object without a
// window sends nothing.
void SendObjectEvent(AnnObject *p, uint32_t code) {
    if (p->window) SendMessageA(p->window, WM_ANNEVENT, code, reinterpret_cast<LPARAM>(HandleOf(p)));
}

void SendObjectEventTree(AnnObject *p, uint32_t code) {
    SendObjectEvent(p, code);
    for (AnnObject *c = p->firstChild; c;) {
        // The sibling is read first because the window may destroy c while it handles the event.
        AnnObject *next = c->nextSibling;
        SendObjectEventTree(c, code);
        c = next;
    }
}

int SendChanging(AnnObject *p, uint32_t changeCode, double angle) {
    ANNCHANGEPARAM param{HandleOf(p), changeCode, 1, angle};
    // SendMessageA returns only after the window has handled the message, so param can live on the
    // stack and carry the answer back.
    if (p->window) SendMessageA(p->window, WM_ANNEVENT, ANN_EVENT_AUTOITEMCHANGING, reinterpret_cast<LPARAM>(&param));
    return param.nResult;
}

} // namespace yx::ann
