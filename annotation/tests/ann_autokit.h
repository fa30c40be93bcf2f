// Test helpers for the automation: the tree an automation object edits, and
// reaching into records (serial numbers, the automation's own fields).
#pragma once

#include "../src/ann_internal.h"

#include <gtest/gtest.h>

#include <vector>

namespace anntest {

inline yx::ann::AnnObject *Record(ANNHANDLE h) {
    auto *p = static_cast<yx::ann::AnnObject *>(GlobalLock(h));
    GlobalUnlock(h);
    return p;
}

// The automation object edits root, which reports to the window.
inline void AttachAutomation(ANNHANDLE automation, ANNHANDLE root, HWND window) {
    EXPECT_EQ(Y_AnnSetWnd(automation, window), 1);
    EXPECT_EQ(Y_AnnSetAutoContainer(automation, root), 1);
}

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
