// Deep copies of object trees and the automation's undo levels.
#pragma once

#include "ann_internal.h"

namespace yx::ann {

// A deep copy of p and all its descendants (a root: no parent); 1 and the
// copy in *out, or the failing status with nothing left allocated.
int CopyTree(const AnnObject *p, AnnObject **out);

// Records one level of the automation's container whatever bit 32 says:
// -406 without a list, -13 when the container does not resolve, the copy's
// status, else 1.
int PushUndoLevel(AnnObject *automation);

// The snapshot the automation takes before each change: -406 without a
// list, -407 while automatic recording is off, else the push. Callers go on
// whatever it answers.
int Snapshot(AnnObject *automation);

} // namespace yx::ann
