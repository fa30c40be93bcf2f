// Save and load entry points: memory blocks, files, stretches of open files
// and the annotation tag of TIFF files; recognition of the format.
//
// Numbers are written and read with std::to_chars / from_chars, which never
// look at the locale, so the process locale is left alone.
#include "bytedata.h"
#include "native.h"
#include "wang.h"

#include <yx/yxfile.h>

#include "safe_save.h"
#include "export_guard.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace yx::ann {
namespace {

// Turns annotation trees into bytes and back for the exported Y_Ann calls. A save resolves the
// handle to an object and sends it through the writer of the requested format, into a memory block
// or an open file. A load ends in AnnLoadStream, which tells the formats apart by their first
// bytes; data that starts like a TIFF goes by way of the annotation tag first. Status 1 means
// success throughout, and a handle is stored for the caller only then. The size of the last native
// save is the one piece of state kept here between calls.
constexpr int kTagNotFound = -404; // the TIFF plug-in's answer for a missing tag
constexpr uint16_t kTagWidth = 256, kTagLength = 257;

int RunWriter(AnnStream *s, AnnObject *p, uint32_t format, bool selectedOnly, bool checkMenu, int menuItem) {
    switch (format) {
    case ANN_FMT_NATIVE: return WriteTree(s, p, selectedOnly, false, checkMenu, menuItem);
    case ANN_FMT_ENCODED: return WriteTree(s, p, selectedOnly, true, checkMenu, menuItem);
    case ANN_FMT_TIFFTAG: return AnnWriteWang(s, p, selectedOnly, false, checkMenu, menuItem);
    case ANN_FMT_WANGTAG: return AnnWriteWang(s, p, selectedOnly, true, checkMenu, menuItem);
    case ANN_FMT_WMF: return AnnWriteMetafile(s, p, selectedOnly, checkMenu, menuItem);
    default: return YX_ERR_NOT_AVAILABLE;
    }
}

// Only the two byte-order letters are compared, not the number 42 that follows them in a TIFF
// header, so two readable bytes are enough and callers must make sure of them.
bool IsTiff(const uint8_t *b) { return (b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M'); }

} // namespace

namespace {

// A save into memory gathers its bytes in pieces and copies them once into
// a block of the exact size: growing one block copied it at every step and
// touched three or four times the memory of the result.
struct PieceWriter {
    AnnStream s; // first: the writers see only this
    std::vector<std::unique_ptr<uint8_t[]>> pieces;
    size_t lastUsed = 0;
    uint64_t total = 0;
    // below the allocator's mapping threshold, so pieces are reused, not mapped anew
    static constexpr size_t kPiece = size_t(1) << 16;

    // Fills the last piece before starting another, so a single call may span pieces: with 65000
    // bytes used, a write of 1000 puts 536 into the old piece and 464 into a new one. If no piece
    // can be allocated the count returned is short, and the caller has to treat that as a failed
    // write.
    static int Write(AnnStream *st, const void *src, uint32_t count) {
        auto *w = reinterpret_cast<PieceWriter *>(st);
        if (!src) return -1;
        // The total is 64 bits wide, so this sum cannot wrap. The cap keeps the final size within
        // the 32 bits that the allocation and the reported size use.
        if (w->total + count > 0xFFFFFFF0ull) return -1;
        const auto *in = static_cast<const uint8_t *>(src);
        uint32_t left = count;
        while (left) {
            if (w->pieces.empty() || w->lastUsed == kPiece) {
                std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kPiece]);
                if (!piece) break;
                w->pieces.push_back(std::move(piece));
                w->lastUsed = 0;
            }
            const size_t n = std::min<size_t>(left, kPiece - w->lastUsed);
            std::memcpy(w->pieces.back().get() + w->lastUsed, in, n);
            w->lastUsed += n;
            in += n;
            left -= static_cast<uint32_t>(n);
        }
        const uint32_t put = count - left;
        w->total += put;
        st->position += put;
        return static_cast<int>(put);
    }
    // Reading and seeking are refused, so a writer run through this stream has to put out its
    // bytes strictly in order and cannot go back to patch a length.
    static int Read(AnnStream *, void *, uint32_t) { return -1; }
    static int32_t Seek(AnnStream *, int32_t, int) { return -1; }
};

} // namespace

namespace {

// The caller gets a handle, not a pointer: the handle is found from the block's address and one
// lock is dropped, so the address must not be used afterwards without GlobalLock. The size is
// optional, the handle is not.
HGLOBAL HandOut(uint8_t *block, uint32_t n, HGLOBAL *mem, uint32_t *size) {
    HGLOBAL h = GlobalHandle(block);
    GlobalUnlock(h);
    *mem = h;
    if (size) *size = n;
    return h;
}

// Both forms are written straight into one growing block, which is handed
// out as it is: no piece is gathered or copied afterwards.
int SaveNativeToMemory(AnnObject *p, bool coded, bool selectedOnly, HGLOBAL *mem, uint32_t *size, bool checkMenu,
                       int menuItem) {
    // the last save of the same form sizes the block first: saving a tree
    // again then writes into one block that never grows (grown step by
    // step, a large block went to fresh mappings, whose first touch of each
    // page cost more than the copy this saves)
    static std::atomic<uint32_t> lastSize[2];
    // The remembered size is only a hint, kept apart for text (index 0) and coded (index 1).
    // Relaxed order is enough, because a stale value from another thread merely makes the first
    // block larger or smaller than needed.
    RecordWriter w = RecordWriter::IntoBlock(coded, lastSize[coded].load(std::memory_order_relaxed));
    const int st = WriteTreeWith(w, p, selectedOnly, checkMenu, menuItem);
    if (st != 1) return st;
    const uint64_t n = w.Total();
    // An empty result counts as success, with the null handle and zero size that AnnSaveToMemory
    // has already set.
    if (n == 0) return 1;
    if (n > 0xFFFFFFF0ull) return YX_ERR_NO_MEMORY;
    // Stored only after a complete save of acceptable size, so a failed one does not disturb the
    // hint for the next.
    lastSize[coded].store(static_cast<uint32_t>(n), std::memory_order_relaxed);
    uint8_t *out = w.TakeBlock();
    if (!out) return YX_ERR_NO_MEMORY;
    HandOut(out, static_cast<uint32_t>(n), mem, size);
    return 1;
}

} // namespace

int AnnSaveToMemory(AnnObject *p, uint32_t format, bool selectedOnly, HGLOBAL *mem, uint32_t *size,
                    bool checkMenu, int menuItem) {
    // On a parameter error the outputs are left untouched. Past this point they are cleared first,
    // so a later failure leaves a null handle and size 0.
    if (!p || !mem || format > ANN_FMT_ENCODED) return YX_ERR_PARAMETER;
    *mem = nullptr;
    if (size) *size = 0;
    // The native forms have a writer that builds the final block itself. The remaining formats
    // write through an AnnStream and are gathered in pieces below.
    if (format == ANN_FMT_ENCODED || format == ANN_FMT_NATIVE)
        return SaveNativeToMemory(p, format == ANN_FMT_ENCODED, selectedOnly, mem, size, checkMenu, menuItem);
    PieceWriter w;
    InitMemoryWriter(&w.s);
    w.s.writeProc = PieceWriter::Write;
    w.s.readProc = PieceWriter::Read;
    w.s.seekProc = PieceWriter::Seek;
    const int st = RunWriter(&w.s, p, format, selectedOnly, checkMenu, menuItem);
    if (st != 1 && st != 2) return st;
    // Callers must therefore test the handle as well as the status: 1 with a null handle means
    // there was nothing to save.
    if (st == 2 || w.total == 0) return 1; // no mark at all: nothing to hand out
    auto *out = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(w.total)));
    if (!out) return YX_ERR_NO_MEMORY;
    size_t at = 0;
    for (size_t i = 0; i < w.pieces.size(); ++i) {
        // A new piece is begun only when the last one is full, so every piece but the last holds
        // exactly kPiece bytes. A save of 150000 bytes has pieces of 65536, 65536 and 18928, the
        // last figure being lastUsed.
        const size_t n = i + 1 < w.pieces.size() ? PieceWriter::kPiece : w.lastUsed;
        std::memcpy(out + at, w.pieces[i].get(), n);
        at += n;
    }
    HGLOBAL h = GlobalHandle(out);
    GlobalUnlock(h);
    *mem = h;
    if (size) *size = static_cast<uint32_t>(w.total);
    return 1;
}

// Recognises the format from the stream's current position and leaves the stream where the chosen
// reader expects to start. Eight bytes are the least that can be recognised; anything shorter is a
// read error.
int AnnLoadStream(AnnStream *s, AnnObject **root, uint32_t imageWidth, uint32_t imageHeight) {
    uint8_t head[8];
    if (s->readProc(s, head, 8) != 8) return YX_ERR_READ;
    // Bytes 4 to 7 as a little-endian number, whatever the host's order. A text header has letters
    // there (NBEG in YxANNBEGIN), which can never give 0 or 1, so the two families do not collide.
    const uint32_t second = head[4] | head[5] << 8 | static_cast<uint32_t>(head[6]) << 16 |
                            static_cast<uint32_t>(head[7]) << 24;
    if (second == 0 || second == 1) { // Wang blocks
        // The Wang reader wants its data from the first byte, so the eight bytes just examined are
        // given back.
        if (s->seekProc(s, -8, 1) < 0) return YX_ERR_SEEK;
        const int st = AnnReadWang(s, root, imageWidth, imageHeight);
        if (st == 1)
            for (AnnObject *p = *root; p; p = p->nextSibling) UpdateGeometryTree(p);
        return st;
    }
    uint8_t more[80];
    // A short count is fine here, since the whole annotation may be smaller than this buffer; only
    // a negative answer is an error.
    const int got = s->readProc(s, more, sizeof more);
    if (got < 0) return YX_ERR_READ;
    std::string header(reinterpret_cast<const char *>(head), 8);
    int i = 0;
    while (i < got && more[i] >= 32) header.push_back(static_cast<char>(more[i++]));
    // The control characters that end the header line are skipped, but a zero byte is not, as it
    // may already belong to the records.
    int end = i;
    while (end < got && more[end] != 0 && more[end] < 32) ++end;
    // Gives back what was read beyond the header line. For YxANNBEGIN with CR LF and a full
    // buffer, i is 2, end is 4 and the seek is 4 - 80 = -76, which leaves the stream at byte 12.
    if (end < got && s->seekProc(s, end - got, 1) < 0) return YX_ERR_SEEK;
    bool coded;
    if (header == "YxANNBEGIN")
        coded = false;
    else if (header == "YxANNBEGINCODED")
        coded = true;
    else
        return YX_ERR_READ;
    return ReadTree(s, coded, root);
}

namespace {

// Every load ends here (the readers bring the geometry up to date), no window yet.
int FinishLoad(int st, AnnObject *root, ANNHANDLE *out) {
    if (st != 1) return st;
    *out = HandleOf(root);
    return 1;
}

// The width and height matter only to the Wang branch of AnnLoadStream; callers without image
// dimensions pass 0 for both.
int LoadFromStream(AnnStream *s, ANNHANDLE *out, uint32_t width, uint32_t height) {
    AnnObject *root = nullptr;
    const int st = AnnLoadStream(s, &root, width, height);
    return FinishLoad(st, root, out);
}

// A dimension tag of 1 to 4 bytes: SHORT and SSHORT as 16 bits, LONG and SLONG as 32.
uint32_t ReadDimension(const char *file, uint16_t tag, _LOADFILEOPTION *opts) {
    uint16_t type = 0;
    uint32_t count = 0;
    // The first call has no buffer and only asks for the size. Anything over four bytes is refused
    // before the second call fills buf. A missing tag, a failed read or another type gives 0, the
    // same as an unknown dimension.
    const int bytes = Y_ReadFileTag(file, tag, &type, &count, nullptr, opts);
    if (bytes < 1 || bytes > 4) return 0;
    uint8_t buf[8] = {};
    if (Y_ReadFileTag(file, tag, &type, &count, buf, opts) < 1) return 0;
    if (type == 3 || type == 8) {
        uint16_t v;
        std::memcpy(&v, buf, 2);
        return v;
    }
    if (type == 4 || type == 9) {
        uint32_t v;
        std::memcpy(&v, buf, 4);
        return v;
    }
    return 0;
}

int LoadTiffTag(const char *file, ANNHANDLE *out, void *options) {
    auto *opts = static_cast<_LOADFILEOPTION *>(options);
    uint16_t type = 0;
    uint32_t count = 0;
    const int size = Y_ReadFileTag(file, ANN_TAG_TIFF, &type, &count, nullptr, opts);
    // A TIFF without the tag is a successful load with a null handle, so status 1 alone does not
    // prove that there is an object.
    if (size == kTagNotFound) { // no annotations in the file
        *out = nullptr;
        return 1;
    }
    if (size < 1) return size == 0 ? YX_ERR_READ : size;
    void *bytes = Y_OsAlloc(static_cast<uint32_t>(size));
    if (!bytes) return YX_ERR_NO_MEMORY;
    const int got = Y_ReadFileTag(file, ANN_TAG_TIFF, &type, &count, bytes, opts);
    if (got < 1) {
        Y_OsFree(bytes);
        return got == 0 ? YX_ERR_READ : got;
    }
    const uint32_t width = ReadDimension(file, kTagWidth, opts);
    const uint32_t height = ReadDimension(file, kTagLength, opts);
    AnnStream s;
    // The smaller of the announced size and the count actually read bounds the stream, so the
    // reader never runs into bytes that were not filled.
    InitMemoryReader(&s, bytes, static_cast<uint32_t>(got < size ? got : size));
    const int st = LoadFromStream(&s, out, width, height);
    // The tag's bytes go as soon as the load returns, whether it succeeded or not; nothing in a
    // loaded tree may point into them.
    Y_OsFree(bytes);
    return st;
}

int SaveToFile(YFILE h, int32_t offset, uint32_t *written, AnnObject *p, uint32_t format, bool selectedOnly) {
    // The stream does no seek of its own when it is set up, so the file has to stand at the offset
    // before the first write.
    if (Y_RedirectedSeek(h, offset, 0) != offset) return YX_ERR_SEEK;
    AnnStream s;
    InitFileStream(&s, h, static_cast<uint32_t>(offset), 0xFFFFFFFFu);
    const int st = RunWriter(&s, p, format, selectedOnly, false, kNoMenuItem);
    if (st != 1) return st;
    if (written) {
        // The size comes from where the file stands after the save: starting at 100 and ending at
        // 350 reports 250. It is set only on success.
        const int32_t end = Y_RedirectedSeek(h, 0, 1);
        *written = end >= offset ? static_cast<uint32_t>(end - offset) : 0;
    }
    return 1;
}

// The two tag forms are refused for files; they are reached through the memory and tag saves.
bool FileFormat(uint32_t format) {
    return format == ANN_FMT_NATIVE || format == ANN_FMT_WMF || format == ANN_FMT_ENCODED;
}

} // namespace
} // namespace yx::ann

using namespace yx::ann;

YX_API int Y_AnnSaveMemory(ANNHANDLE hObject, uint32_t uFormat, int bSelected, HGLOBAL *phMem, uint32_t *puSize) try {
    AnnObject *p = Resolve(hObject);
    if (!p) return YX_ERR_PARAMETER;
    return AnnSaveToMemory(p, uFormat, bSelected != 0, phMem, puSize, false, kNoMenuItem);
} YX_CATCH(-1)

YX_API int Y_AnnSave(const char *pszFile, ANNHANDLE hObject, uint32_t uFormat, int bSelected) try {
    if (!pszFile) return YX_ERR_PARAMETER;
    AnnObject *p = Resolve(hObject);
    if (!p || !FileFormat(uFormat)) return YX_ERR_PARAMETER;
    // a save that cannot complete leaves the old file as it was
    yx::SafeTarget target;
    // Arguments are checked before this, so a bad call never touches the target. From here on both
    // the failed open and the finished save report their status to End, and the file is closed
    // before that.
    target.Begin(pszFile);
    const YFILE h = Y_RedirectedOpen(pszFile, 0x8302, 0x80);
    if (h < 0) return target.End(YX_ERR_ANN_OPEN);
    const int st = SaveToFile(h, 0, nullptr, p, uFormat, bSelected != 0);
    Y_RedirectedClose(h);
    return target.End(st);
} YX_CATCH(-1)

YX_API int Y_AnnSaveOffset(YFILE hFile, int32_t nOffset, uint32_t *puSizeWritten, ANNHANDLE hObject,
                           uint32_t uFormat, int bSelected) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !FileFormat(uFormat)) return YX_ERR_PARAMETER;
    // The handle belongs to the caller: it stays open, and bytes already written stay in the file
    // if the save fails part way.
    return SaveToFile(hFile, nOffset, puSizeWritten, p, uFormat, bSelected != 0);
} YX_CATCH(-1)

YX_API int Y_AnnSaveTag(ANNHANDLE hObject, uint32_t uFormat, int bSelected) try {
    HGLOBAL mem = nullptr;
    uint32_t size = 0;
    const int st = Y_AnnSaveMemory(hObject, uFormat, bSelected, &mem, &size);
    if (st != 1) return st;
    void *bytes = mem ? GlobalLock(mem) : nullptr;
    if (!bytes) {
        if (mem) GlobalFree(mem);
        return YX_ERR_NO_MEMORY;
    }
    // The tag is set as type 1 (BYTE), so its count is the size in bytes. The block is released
    // whatever the answer, and the answer is passed on.
    const int r = Y_SetTag(ANN_TAG_TIFF, 1, size, bytes);
    GlobalUnlock(mem);
    GlobalFree(mem);
    return r;
} YX_CATCH(-1)

YX_API int Y_AnnLoadMemory(const void *pBuffer, uint32_t uSize, ANNHANDLE *phObject, void *pLoadOptions) try {
    if (!pBuffer || !phObject) return YX_ERR_PARAMETER;
    if (uSize >= 2 && IsTiff(static_cast<const uint8_t *>(pBuffer))) {
        REDIRECTMEMORY rec{};
        // A TIFF in memory is loaded by the file path: while the redirection is on, the name is a
        // placeholder and the opens and tag reads are served from this buffer. Once started it has
        // to be stopped on success and failure alike.
        int st = Y_StartRedirectMemory(&rec, const_cast<void *>(pBuffer), uSize);
        if (st != 1) return st;
        st = Y_AnnLoad("DUMMY", phObject, pLoadOptions);
        Y_StopRedirectMemory(&rec, nullptr, nullptr, st);
        return st;
    }
    AnnStream s;
    InitMemoryReader(&s, pBuffer, uSize);
    return LoadFromStream(&s, phObject, 0, 0);
} YX_CATCH(-1)

YX_API int Y_AnnLoad(const char *pszFile, ANNHANDLE *phObject, void *pLoadOptions) try {
    if (!pszFile || !phObject) return YX_ERR_PARAMETER;
    const YFILE h = Y_RedirectedOpen(pszFile, 0x8000, 0x100);
    if (h < 0) return YX_ERR_ANN_OPEN;
    uint8_t two[2];
    if (Y_RedirectedRead(h, two, 2) != 2) {
        Y_RedirectedClose(h);
        return YX_ERR_READ;
    }
    if (IsTiff(two)) {
        // The tag is read by file name, not through this handle, so the handle is closed first.
        Y_RedirectedClose(h);
        return LoadTiffTag(pszFile, phObject, pLoadOptions);
    }
    int st = YX_ERR_SEEK;
    // Goes back over the two bytes already read, because AnnLoadStream needs the data from its
    // start.
    if (Y_RedirectedSeek(h, 0, 0) == 0) {
        AnnStream s;
        InitFileStream(&s, h, 0, 0xFFFFFFFFu);
        st = LoadFromStream(&s, phObject, 0, 0);
    }
    Y_RedirectedClose(h);
    return st;
} YX_CATCH(-1)

YX_API int Y_AnnLoadOffset(YFILE hFile, int32_t nOffset, uint32_t uSize, ANNHANDLE *phObject, void *pReserved) try {
    if (!phObject || nOffset < 0) return YX_ERR_PARAMETER;
    if (Y_RedirectedSeek(hFile, nOffset, 0) != nOffset) return YX_ERR_SEEK;
    // Added in 64 bits so that a large uSize cannot wrap. The limit is an absolute file position:
    // offset 1000 with size 500 ends reading at 1500. No TIFF test is made here.
    const uint64_t limit = static_cast<uint64_t>(nOffset) + uSize;
    AnnStream s;
    InitFileStream(&s, hFile, static_cast<uint32_t>(nOffset), limit > 0xFFFFFFFEull ? 0xFFFFFFFEu
                                                                                     : static_cast<uint32_t>(limit));
    return LoadFromStream(&s, phObject, 0, 0);
} YX_CATCH(-1)

YX_API int Y_AnnSetScrambleKey(int nKey) try {
    const int old = ScrambleKey();
    // A value outside 0 to 255 changes nothing, so passing -1 simply asks for the current key.
    if (nKey >= 0 && nKey <= 255) SetScrambleKey(static_cast<uint8_t>(nKey));
    return old;
} YX_CATCH(-1)
