// The block the undo backups of this server's operations copy into: one
// spare kept between operations, so that a backup reuses memory that
// already has its pages instead of paying for fresh ones each time.
#pragma once

#include <cstddef>

namespace yxproc {

// A block of at least `bytes`, 64-byte aligned: the spare when it is free
// and large enough (a smaller spare is replaced), fresh memory while another
// operation holds the spare. Only the first `bytes` may be used. Null when
// no memory is to be had.
void *TakeSpare(size_t bytes);
// The block back after the operation: the spare stays for the next one,
// fresh memory is freed.
void GiveSpare(void *block);

// A process object lives: the spare is kept while one does, and freed with
// the last (or when the server unloads).
void SpareUserBegins();
void SpareUserEnds();

// `bytes` from `src` to `dst` (64-byte aligned), with stores that bypass the
// cache where that copies faster: the backup is read again only on undo.
void CopyToSpare(void *dst, const void *src, size_t bytes);

} // namespace yxproc
