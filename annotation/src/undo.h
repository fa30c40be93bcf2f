// Deep copies of object trees, the automation's undo levels, and the two
// services undo needs: the comparison of two records and the search by serial.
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

// 1 when the two records differ in a property the undo report compares.
bool ObjectsDiffer(const AnnObject *a, const AnnObject *b);

// The first object of root's subtree (root first, depth first) with that serial.
AnnObject *FindBySerial(AnnObject *root, uint32_t serial);

} // namespace yx::ann
