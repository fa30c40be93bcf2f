// The processing sequence shared by the processing, clean-up, colour and
// levelling members (included by their sources only).
#pragma once

#include "ocx.h"

namespace yxocx {

// Steps 2-3 of the sequence (progress, the call), and step 4 with restore
// when `end` is set; otherwise the caller ends the progress itself.
template <class F> int CYorlCtrl::RunGuarded(STATUSCALLBACK callback, bool backup, bool end, F &&op) {
    BeginProgress(callback, backup);
    m_proc.running = true;
    int status = op(m_bitmap);
    m_proc.running = false;
    if (!end) return status;
    const int ended = EndProgress(status, true);
    // a cancel put the backup's pixels in place: the list item names them too
    if (status == -100) Sync();
    return ended;
}

template <class F> HRESULT CYorlCtrl::RunProcess(uint32_t flags, bool mark, SHORT *r, F &&op) {
    // a handler of this control's events may not start another operation:
    // it would overwrite the running one's backup and saved callback
    if (m_proc.running) return ReportStatus(-16, false, false, r);
    int status = CheckBitmap(false);
    if (status == 1) {
        status = RunGuarded(&CYorlCtrl::ProgressCallback, true, true, op);
        if (mark) MarkChanged(flags, false);
    }
    return ReportStatus(status, false, false, r);
}

} // namespace yxocx
