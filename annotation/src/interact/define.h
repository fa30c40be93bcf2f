// Working state of interactive definitions and drags, kept out of the
// object record (only objects that were drawn or dragged have one).
#pragma once

#include "ann_internal.h"

namespace yx::ann {

struct DefineState {
    POINT start;        // window point where the operation began
    POINT current;      // last window point received
    double refBox[4];   // left, top, right, bottom in window pixels (selection rotate, resize)
    Matrix drag;        // what the operation in progress would apply, in annotation units
    int32_t step;       // -1 none, 0 definition, 1 move, 2 rotate, 3 resize, 4 selection, 8-10 selected, 11 point move
    int32_t index;      // part grabbed by a move or a point move
    uint32_t capacity;  // points the definition's list has room for
    const ANNPOINT *list; // the list that capacity belongs to
};

void FreeDefineState(AnnObject *p);
// The ruler-line test of a hit (line and gauges, without the label).
bool HitRulerLine(const AnnObject *p, const ANNPOINT &a, const ANNPOINT &b, POINT pt);

} // namespace yx::ann
