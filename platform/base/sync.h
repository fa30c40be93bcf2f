// Kernel objects that WaitForSingleObject can wait on.
#pragma once

#include "handles.h"

#include <condition_variable>

namespace yx::plat {

struct Waitable : KernelObject {
    using KernelObject::KernelObject;
    std::mutex mu;
    std::condition_variable cv;
    // Both called with mu held: whether a wait would end now, and what ending
    // it does to the object (an auto-reset event resets).
    virtual bool Signalled() const = 0;
    virtual void Consume() {}
};

} // namespace yx::plat
