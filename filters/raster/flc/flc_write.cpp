// FLC writing: a new animation, a frame appended, inserted or replacing one
// in place, and deleting a frame; the animation stays playable from any
// frame, and a ring frame leads from the last image back to the first.
#include "flc_internal.h"
#include "save_session.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace yx::flc {

using namespace yx::flt;

namespace {

struct Image {
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> px;
    uint8_t cmap[768] = {};
};

// The image after frame k (k frames decoded from a black start).
int ImageAfter(Reader &r, const Header &hd, int k, Image &out) {
    // A temporary state is decoded from frame 0 on every call, so the cost grows with k. out is
    // filled only on success, and with k at 0 it gets the new state undecoded.
    FrameState *st = NewFrameState(hd.Width(), hd.Height());
    if (!st) return YX_ERR_NO_MEMORY;
    const int status = k > 0 ? DecodeFrames(r, hd, *st, 0, k) : YX_OK;
    if (status == YX_OK) {
        out.w = hd.Width();
        out.h = hd.Height();
        out.px.assign(st->pPixels, st->pPixels + static_cast<size_t>(out.w) * out.h);
        std::memcpy(out.cmap, st->ColorMap, 768);
    }
    FreeFrameState(st);
    return status;
}

// Puts bytes in place of [from, to) of the file, moving its tail.
int ReplaceRange(YFILE h, int64_t from, int64_t to, const std::vector<uint8_t> &bytes) {
    // INT32_MAX as the end of the range stands for everything up to the end of the file. In a file
    // of 1000 bytes, 150 bytes put over [200, 300) end at 350, so the tail at 300 is first moved
    // to 350; writing first would destroy its first 50 bytes.
    const int32_t size = Y_RedirectedSeek(h, 0, 2);
    if (size < 0) return YX_ERR_SEEK;
    const int64_t end = from + static_cast<int64_t>(bytes.size());
    if (end > INT32_MAX) return YX_ERR_WRITE;
    if (to < size) {
        const int status = ShiftFileData(h, static_cast<int32_t>(to), static_cast<int32_t>(end));
        if (status != YX_OK) return status;
    }
    if (Y_RedirectedSeek(h, static_cast<int32_t>(from), 0) != from) return YX_ERR_SEEK;
    if (!bytes.empty() && Y_RedirectedWrite(h, bytes.data(), static_cast<uint32_t>(bytes.size())) !=
                              static_cast<int>(bytes.size()))
        return YX_ERR_WRITE;
    // The position is now just behind the new bytes, and a write of zero length sets the end of
    // the file there. Without it, old data would remain whenever the new bytes are shorter than
    // what they replace.
    if (to >= size) Y_RedirectedWrite(h, bytes.data(), 0); // the file ends here
    return YX_OK;
}

// Frame count, size and the second frame's offset written back.
int UpdateHeader(YFILE fh, int frames) {
    // The file size and the first frame's length are read back from the file, so this must run
    // after the frames are in place. A first frame of 5000 bytes at 128 gives 5128 as the second
    // offset; with no frames it equals the first offset.
    Reader r(fh);
    Header hd;
    if (ReadHeader(r, hd) != YX_OK) return YX_ERR_READ;
    const int64_t size = r.FileSize();
    PutLe16(hd.raw + 6, static_cast<uint32_t>(frames));
    PutLe32(hd.raw, static_cast<uint32_t>(size));
    uint32_t second = hd.FirstOffset();
    uint8_t fr[4];
    if (frames > 0 && ReadAt(fh, hd.FirstOffset(), fr, 4) == YX_OK) second += Le32(fr);
    PutLe32(hd.raw + 80, hd.FirstOffset());
    PutLe32(hd.raw + 84, second);
    if (Y_RedirectedSeek(fh, 0, 0) != 0) return YX_ERR_SEEK;
    return Y_RedirectedWrite(fh, hd.raw, 128) == 128 ? YX_OK : YX_ERR_WRITE;
}

// Writes the ring frame behind the last of frames frames, in place of
// whatever followed it.
int RewriteRing(YFILE fh, int frames) {
    Reader r(fh);
    Header hd;
    if (ReadHeader(r, hd) != YX_OK) return YX_ERR_READ;
    std::vector<FrameSpan> spans;
    int status = ListFrames(r, hd, frames, spans);
    if (status != YX_OK) return status;
    if (static_cast<int>(spans.size()) < frames || frames < 1) return YX_ERR_FORMAT;
    Image first, last;
    status = ImageAfter(r, hd, 1, first);
    if (status == YX_OK) status = ImageAfter(r, hd, frames, last);
    if (status != YX_OK) return status;
    // Everything behind the last counted frame goes, an old ring included. The new ring carries
    // the first image's colour map only when the two maps differ.
    const int64_t end = spans.back().nStart + spans.back().nSize;
    const bool sameColors = std::memcmp(first.cmap, last.cmap, 768) == 0;
    return ReplaceRange(fh, end, INT32_MAX,
                        RingFrame(first.px.data(), last.px.data(), first.w, first.h, sameColors ? nullptr : first.cmap));
}

void NewHeader(uint8_t *hd, uint32_t w, uint32_t h) {
    // hd must have room for 128 bytes. The size covers the header alone and the frame count, speed
    // and second offset stay 0; SaveNew fills in size, count and second offset once the frames are
    // built.
    std::memset(hd, 0, 128);
    PutLe32(hd, 128);
    PutLe16(hd + 4, kMagicFlc);
    PutLe16(hd + 8, w);
    PutLe16(hd + 10, h);
    PutLe16(hd + 12, 8);
    PutLe16(hd + 14, 3);
    PutLe32(hd + 80, 128);
}

// The converted rows, top first, and the colour map.
int TakeImage(SaveSession &s, Image &img) {
    img.w = static_cast<uint32_t>(s.Width());
    img.h = static_cast<uint32_t>(s.Height());
    try {
        img.px.assign(static_cast<size_t>(img.w) * img.h, 0);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    for (uint32_t y = 0; y < img.h; ++y) {
        const int status = s.Row(s.TopDown(static_cast<int>(y)));
        if (status != YX_OK) return status;
        std::memcpy(img.px.data() + static_cast<size_t>(y) * img.w, s.Buffer(), img.w);
    }
    RGBQUAD pal[256];
    s.Palette(pal, 256);
    for (int i = 0; i < 256; ++i) {
        img.cmap[3 * i] = pal[i].rgbRed;
        img.cmap[3 * i + 1] = pal[i].rgbGreen;
        img.cmap[3 * i + 2] = pal[i].rgbBlue;
    }
    return YX_OK;
}

// The request's stamp, shrunk to fit 100 x 63 and put on the colour cube;
// false when there is none.
int MakeStamp(const FLTSAVEPARAMS *p, Stamp &out, bool &have) {
    have = false;
    if (!p->pStamp || !(p->pStamp->uFlags & BITMAP_ALLOCATED)) return YX_OK;
    struct_YORL_Bitmap st;
    Y_InitBitmap(&st, 0, 0, 0);
    // Sizing and recolouring change the bitmap they are given, so they work on a copy. Each later
    // step runs only while status is still good, and the copy is freed at the end either way.
    int status = Y_CopyBitmap(&st, p->pStamp);
    const int w = st.nWidth, h = st.nHeight;
    int nw = w, nh = h;
    if (h / 63 < w / 100 && w > 100) {
        nw = 100;
        nh = h * 100 / w;
    } else if (h > 63) {
        nw = w * 63 / h;
        nh = 63;
    }
    // A very flat stamp can come out with no rows: 2000 x 5 gives a height of 5 * 100 / 2000 = 0,
    // which is raised to 1.
    nw = std::max(nw, 1);
    nh = std::max(nh, 1);
    if (status == YX_OK && (nw != w || nh != h)) status = Y_SizeBitmap(&st, nw, nh, 2);
    RGBQUAD cube[256];
    CubePalette(cube);
    if (status == YX_OK) status = Y_ColorResBitmap(&st, &st, 8, 0x10010, cube, nullptr, 256, nullptr, nullptr);
    if (status == YX_OK) {
        out.w = static_cast<uint32_t>(st.nWidth);
        out.h = static_cast<uint32_t>(st.nHeight);
        out.px.assign(static_cast<size_t>(out.w) * out.h, 0);
        Y_AccessBitmap(&st);
        for (uint32_t y = 0; y < out.h; ++y) {
            const int stored = st.nViewPerspective == BOTTOM_LEFT ? static_cast<int>(out.h - 1 - y) : static_cast<int>(y);
            Y_GetBitmapRow(&st, out.px.data() + static_cast<size_t>(y) * out.w, stored, out.w);
        }
        Y_ReleaseBitmap(&st);
        have = true;
    }
    Y_FreeBitmap(&st);
    return status;
}

int SaveNew(FLTSAVEPARAMS *p, const Image &img, const Stamp *pStamp) {
    // The header stores width and height in 16 bits. The test stands before the open, so an image
    // that is too large creates no file.
    if (img.w > 0xFFFF || img.h > 0xFFFF) return YX_ERR_RANGE;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IREAD | Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    uint8_t hd[128];
    NewHeader(hd, img.w, img.h);
    std::vector<uint8_t> all(hd, hd + 128);
    const std::vector<uint8_t> frame = FullFrame(img.px.data(), img.cmap, img.w, img.h, true, pStamp);
    // The only image is both the first and the last, so the ring is a delta of the image against
    // itself. It starts at 128 + frame.size(), the value stored as the second offset.
    const std::vector<uint8_t> ring = RingFrame(img.px.data(), img.px.data(), img.w, img.h);
    all.insert(all.end(), frame.begin(), frame.end());
    all.insert(all.end(), ring.begin(), ring.end());
    PutLe32(all.data(), static_cast<uint32_t>(all.size()));
    PutLe16(all.data() + 6, 1);
    PutLe32(all.data() + 84, static_cast<uint32_t>(128 + frame.size()));
    if (all.size() > INT32_MAX) return YX_ERR_WRITE;
    return Y_RedirectedWrite(fh, all.data(), static_cast<uint32_t>(all.size())) == static_cast<int>(all.size())
               ? YX_OK
               : YX_ERR_WRITE;
}

// Append ignores the page, Replace clamps it to 1..count, and Insert puts the new frame in front
// of it or appends when the page is past the end.
enum class Mode { Append, Replace, Insert };

int Edit(YFILE fh, const Header &hd, Mode mode, int page, const Image &img, const Stamp *pStamp) {
    Reader r(fh);
    // This reader buffers while the writes go to the handle, so nothing is read through it once
    // ReplaceRange has run; UpdateHeader and RewriteRing make readers of their own. img must have
    // the header's size, which fltSave sees to.
    r.Buffer(0x10000);
    const int count = hd.Frames();
    std::vector<FrameSpan> spans;
    int status = ListFrames(r, hd, count, spans);
    if (status != YX_OK) return status;
    if (static_cast<int>(spans.size()) < count) return YX_ERR_READ;
    if (mode == Mode::Insert && page > count) mode = Mode::Append;
    if (mode != Mode::Append && count == 0) mode = Mode::Append;
    int frames = count;
    if (mode == Mode::Append) {
        // The new frame goes where the last one ends, over an old ring. With no frames yet there
        // is no image to compare with, so a full frame is written.
        const int64_t end = count > 0 ? spans.back().nStart + spans.back().nSize : hd.FirstOffset();
        std::vector<uint8_t> frame;
        if (count == 0) {
            frame = FullFrame(img.px.data(), img.cmap, img.w, img.h, true);
        } else {
            Image last;
            status = ImageAfter(r, hd, count, last);
            if (status != YX_OK) return status;
            frame = DeltaFrame(img.px.data(), last.px.data(), img.cmap, img.w, img.h);
        }
        status = ReplaceRange(fh, end, INT32_MAX, frame);
        ++frames;
    } else if (mode == Mode::Replace) {
        const int n = std::clamp(page, 1, count);
        std::vector<uint8_t> bytes = FullFrame(img.px.data(), img.cmap, img.w, img.h, false, n == 1 ? pStamp : nullptr);
        int64_t to = spans[n - 1].nStart + spans[n - 1].nSize;
        if (n < count) {
            // the next frame's base changes: it becomes a full frame
            Image next;
            // With 5 frames and page 2 replaced, the picture of frame 3 is decoded before the file
            // changes, and frames 2 and 3 are written together as full frames. Frame 4 still
            // builds on the same picture and can stay.
            status = ImageAfter(r, hd, n + 1, next);
            if (status != YX_OK) return status;
            const std::vector<uint8_t> full = FullFrame(next.px.data(), next.cmap, next.w, next.h, false);
            bytes.insert(bytes.end(), full.begin(), full.end());
            to = spans[n].nStart + spans[n].nSize;
        }
        status = ReplaceRange(fh, spans[n - 1].nStart, to, bytes);
    } else {
        const int n = std::max(page, 1);
        Image old;
        // Inserting at 3 of 5 puts two full frames, the new one and the old third, over the old
        // third's span. Old frames 4 and 5 still build on the same picture and become 5 and 6.
        status = ImageAfter(r, hd, n, old);
        if (status != YX_OK) return status;
        // the old frame is rewritten whole: a stamp it held goes
        std::vector<uint8_t> bytes = FullFrame(img.px.data(), img.cmap, img.w, img.h, false, n == 1 ? pStamp : nullptr);
        const std::vector<uint8_t> full = FullFrame(old.px.data(), old.cmap, old.w, old.h, false);
        bytes.insert(bytes.end(), full.begin(), full.end());
        status = ReplaceRange(fh, spans[n - 1].nStart, spans[n - 1].nStart + spans[n - 1].nSize, bytes);
        ++frames;
    }
    if (status == YX_OK) status = UpdateHeader(fh, frames);
    // the ring leads from the (new) last image to the (new) first one
    if (status == YX_OK) status = RewriteRing(fh, frames);
    // Rewriting the ring can change the file's length, so the size field is written a second time.
    if (status == YX_OK) status = UpdateHeader(fh, frames);
    return status;
}

} // namespace

} // namespace yx::flc

using namespace yx::flc;
using namespace yx::flt;

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnStartRows || !p->pfnGetRows || !p->pfnEndRows) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    if (p->nBitsPerPixel != 8) return YX_ERR_BPP;
    if (p->nFormat != FILE_FLC) return YX_ERR_FORMAT;
    const uint32_t opt = p->SaveOptions.Flags & (SAVEFILEOPTION_REPLACEPAGE | SAVEFILEOPTION_INSERTPAGE);
    const int page = p->SaveOptions.PageNumber;
    Mode mode = Mode::Append;
    bool fresh = false;
    // SAVE_APPEND_PAGE overrides the replace and insert options. When neither option applies, a
    // page below 2 starts a new file and page 2 or above appends.
    if (!(p->uFlags & SAVE_APPEND_PAGE)) {
        if (opt == SAVEFILEOPTION_REPLACEPAGE) mode = Mode::Replace;
        else if (opt == SAVEFILEOPTION_INSERTPAGE) mode = Mode::Insert;
        else fresh = page < 2;
    }
    YFILE fh = fresh ? -1 : Y_RedirectedOpen(p->pszFile, kOpenEdit, Y_S_IREAD | Y_S_IWRITE);
    Header hd;
    if (fh >= 0) {
        Reader r(fh);
        const int status = ReadHeader(r, hd);
        if (status != YX_OK || hd.Magic() != kMagicFlc || !hd.Valid()) {
            // an existing file that is not an animation of ours stays untouched;
            // an empty one is written afresh
            const bool empty = r.FileSize() == 0;
            Y_RedirectedClose(fh);
            if (!empty) return status == YX_OK || status == YX_ERR_READ ? YX_ERR_FORMAT : status;
            fh = -1;
        }
    }
    // the rows are taken from a copy at the animation's size: the caller's
    // bitmap is never resized
    struct_YORL_Bitmap copy;
    Y_InitBitmap(&copy, 0, 0, 0);
    // Only the bitmap pointer of this shallow copy is switched below, so the request itself stays
    // as the caller passed it.
    FLTSAVEPARAMS q = *p;
    if (fh >= 0 && (p->pBitmap->nWidth != hd.Width() || p->pBitmap->nHeight != hd.Height())) {
        int status = Y_CopyBitmap(&copy, p->pBitmap);
        if (status == YX_OK) status = Y_SizeBitmap(&copy, hd.Width(), hd.Height(), 2);
        if (status != YX_OK) {
            Y_FreeBitmap(&copy);
            Y_RedirectedClose(fh);
            return status;
        }
        q.pBitmap = &copy;
    }
    int status;
    {
        // The session was given q, which may point to copy, so the inner block ends it before copy
        // is freed. Image and stamp are complete before Edit or SaveNew runs, so a failed
        // conversion leaves the file unchanged.
        SaveSession s(&q);
        status = s.Start(8);
        Image img;
        Stamp stamp;
        bool haveStamp = false;
        if (status >= 1) status = TakeImage(s, img);
        if (status == YX_OK) status = MakeStamp(p, stamp, haveStamp);
        const Stamp *ps = haveStamp ? &stamp : nullptr;
        if (status == YX_OK) status = fh >= 0 ? Edit(fh, hd, mode, page, img, ps) : SaveNew(p, img, ps);
    }
    Y_FreeBitmap(&copy);
    if (fh >= 0) Y_RedirectedClose(fh);
    return status;
}

extern "C" YX_EXPORT int fltDeletePage(FLTDELETEPAGEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenEdit, Y_S_IREAD | Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    Reader r(fh);
    Header hd;
    if (Y_RedirectedSeek(fh, 0, 0) != 0) return YX_ERR_SEEK;
    int status = ReadHeader(r, hd);
    if (status != YX_OK) return status;
    if (hd.Magic() != kMagicFlc || !hd.Valid()) return YX_ERR_FORMAT;
    const int count = hd.Frames();
    const int n = p->nPage == -1 ? count : p->nPage;
    if (n < 1 || n > count) return YX_ERR_PAGE_NOT_FOUND; // nothing is deleted for a missing page
    std::vector<FrameSpan> spans;
    // One span more than the frame count is asked for: if it comes back, the file has a ring
    // frame.
    status = ListFrames(r, hd, count + 1, spans);
    if (status != YX_OK) return status;
    if (static_cast<int>(spans.size()) < count) return YX_ERR_READ;
    if (count == 1 || n == count) {
        // the file ends at the frame's start; the ring frame goes with it
        status = ReplaceRange(fh, spans[n - 1].nStart, INT32_MAX, {});
        if (status == YX_OK) status = UpdateHeader(fh, count - 1);
        return status;
    }
    // the following frame loses its base: it becomes a full frame
    Image next;
    status = ImageAfter(r, hd, n + 1, next);
    if (status != YX_OK) return status;
    // Deleting 2 of 5 puts the full picture of frame 3 over the spans of 2 and 3; old frames 4 and
    // 5 go on from it as 3 and 4.
    status = ReplaceRange(fh, spans[n - 1].nStart, spans[n].nStart + spans[n].nSize,
                          FullFrame(next.px.data(), next.cmap, next.w, next.h, false));
    const bool ring = static_cast<int>(spans.size()) > count;
    if (status == YX_OK) status = UpdateHeader(fh, count - 1);
    // The ring leads from the last image to the first. Deleting a middle frame changes neither, so
    // the old ring, moved along with the tail, still fits; deleting frame 1 changes the image it
    // must lead to.
    if (status == YX_OK && ring && n == 1) status = RewriteRing(fh, count - 1);
    if (status == YX_OK) status = UpdateHeader(fh, count - 1);
    return status;
}
