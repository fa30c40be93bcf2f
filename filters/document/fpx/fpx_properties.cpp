// The comment entries: sizes, reads and writes of FlashPix properties by
// comment number or group mask.
#include "fpx_comments.h"
#include "fpx_session.h"

#include <yx/yxplugin.h>

#include <algorithm>

using namespace yx::fpxplugin;

namespace {

// What a request touches: the groups (bit g - 1 for group g) and, for one
// comment, that comment (else 0). False when nothing.
bool Touched(int32_t index, uint32_t *groups, int *single) {
    *groups = 0;
    *single = 0;
    // A single comment selects its group's bit as well: one in group 3 gives 1u << 2 = 4.
    if (index >= kFirstComment && index <= kLastComment) {
        *single = index;
        *groups = 1u << (GroupOf(index) - 1);
        return true;
    }
    // Bit 0x8000 marks a mask whose low ten bits are the groups: 0x8005 selects groups 1 and 3,
    // while 0x8000 alone selects nothing and is refused.
    if (index & 0x8000) *groups = static_cast<uint32_t>(index) & 0x3FF;
    return *groups != 0;
}

bool Touches(int c, int single) { return single == 0 || c == single; }

} // namespace

// Adds up ReplySize for the same present comments that fltGetComment writes, so the result is the
// buffer size to bring there for the same index.
extern "C" YX_EXPORT int fltSizeComment(FLTSIZECOMMENTPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    uint32_t groups;
    int single;
    if (!Touched(p->nIndex, &groups, &single)) return Status(kFailure);
    OpenedPage op;
    if (int st = op.Open(p->pszFile, false, p->LoadOptions.PageNumber); st != 1) return st;
    p->nSize = 0;
    uint64_t size = 0;
    for (int g = 1; g <= kGroups; ++g) {
        if (!(groups & (1u << (g - 1)))) continue;
        GroupRecords r{};
        if (int e = ReadGroup(op.im.h, g, &r)) return Status(e);
        for (int c = FirstOf(g); c <= LastOf(g); ++c)
            if (Touches(c, single) && Present(c, r)) size += ReplySize(c, r);
    }
    // The sum is kept in 64 bits and capped, so a huge total cannot wrap round to a small size.
    p->nSize = static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFFu));
    return 1;
}

// Handles one group at a time: reads it, adds its size to the total, checks the room, and only
// then writes its records.
extern "C" YX_EXPORT int fltGetComment(FLTGETCOMMENTPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    uint32_t groups;
    int single;
    if (!Touched(p->nIndex, &groups, &single)) return Status(kFailure);
    OpenedPage op;
    if (int st = op.Open(p->pszFile, false, p->LoadOptions.PageNumber); st != 1) return st;
    // A null buffer counts as no room, so the first present comment ends the call before anything
    // is written through the null pointer.
    const uint64_t room = p->pBuffer ? p->nSize : 0;
    p->nSize = 0;
    uint64_t used = 0;
    auto *at = static_cast<uint8_t *>(p->pBuffer);
    YorlCommentTable *t = p->pCommentTable;
    for (int g = 1; g <= kGroups; ++g) {
        if (!(groups & (1u << (g - 1)))) continue;
        GroupRecords r{};
        if (int e = ReadGroup(op.im.h, g, &r)) return Status(e);
        for (int c = FirstOf(g); c <= LastOf(g); ++c)
            if (Touches(c, single) && Present(c, r)) used += ReplySize(c, r);
        // Set before the room check, so a caller with too little room learns the size needed up to
        // and including this group; later groups are not counted yet.
        p->nSize = static_cast<uint32_t>(std::min<uint64_t>(used, 0xFFFFFFFFu));
        // the groups before this one stay written
        if (room < used) return Status(7);
        for (int c = FirstOf(g); c <= LastOf(g); ++c) {
            if (!Touches(c, single)) continue;
            if (!Present(c, r)) {
                // Clearing the entry keeps the caller from following a pointer left by an earlier
                // call.
                if (t) t->pComments[c] = nullptr, t->nCommentSizes[c] = 0;
                continue;
            }
            const uint64_t size = ReplySize(c, r);
            WriteRecord(c, r, at);
            // Table entries point into the caller's buffer and are valid only as long as it is.
            if (t) t->pComments[c] = at, t->nCommentSizes[c] = static_cast<uint32_t>(size);
            // Advances by the size already counted in used, which keeps the writes within the
            // checked room.
            at += size;
        }
    }
    return 1;
}

extern "C" YX_EXPORT int fltSetComment(FLTSETCOMMENTPARAMS *p) {
    if (!p || !p->pCommentTable) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    uint32_t groups;
    int single;
    if (!Touched(p->nIndex, &groups, &single)) return Status(kFailure);
    OpenedPage op;
    if (int st = op.Open(p->pszFile, true, p->SaveOptions.PageNumber); st != 1) return st;
    for (int g = 1; g <= kGroups; ++g) {
        if (!(groups & (1u << (g - 1)))) continue;
        GroupRecords r{};
        // Holds the copies that r may point to, so it must outlive WriteGroup; each group gets a
        // fresh one.
        GroupBuild build;
        if (single) {
            // the group as stored, with this one property set
            if (int e = ReadGroup(op.im.h, g, &r)) return Status(e);
            SetFromTable(single, p->pCommentTable, &r, &build);
        } else {
            // The record starts zeroed and is not read from the file, so a mask request replaces
            // the whole group: properties the table lacks become absent.
            for (int c = FirstOf(g); c <= LastOf(g); ++c) SetFromTable(c, p->pCommentTable, &r, &build);
        }
        if (int e = WriteGroup(op.im.h, g, &r)) return Status(e);
    }
    // the close stores the changes: a failed one is the answer
    return op.Finish();
}
