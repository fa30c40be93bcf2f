// Test helpers that reach into the automation object's record: the tree
// an automation object edits, and the serial numbers of a tree.
#pragma once

#include "../src/ann_internal.h"

#include <vector>

namespace anntest {

inline yx::ann::AnnObject *Record(ANNHANDLE h) {
    auto *p = static_cast<yx::ann::AnnObject *>(GlobalLock(h));
    GlobalUnlock(h);
    return p;
}

// The automation object edits root, which reports to the window.
inline void AttachAutomation(ANNHANDLE automation, ANNHANDLE root, HWND window) {
    yx::ann::AnnObject *a = Record(automation);
    a->kindData.automation->autoContainer = root;
    a->window = window;
    Record(root)->automation = automation;
}

inline void SetRecording(ANNHANDLE automation, bool on) {
    uint32_t &f = Record(automation)->kindData.automation->autoFlags;
    f = on ? f | 32u : f & ~32u;
}

inline bool Recording(ANNHANDLE automation) { return Record(automation)->kindData.automation->autoFlags & 32u; }

// Serial numbers of the tree, depth first.
inline void CollectSerials(const yx::ann::AnnObject *p, std::vector<uint32_t> &out) {
    out.push_back(p->serial);
    for (const yx::ann::AnnObject *c = p->firstChild; c; c = c->nextSibling) CollectSerials(c, out);
}
inline std::vector<uint32_t> Serials(ANNHANDLE h) {
    std::vector<uint32_t> v;
    CollectSerials(Record(h), v);
    return v;
}

} // namespace anntest
