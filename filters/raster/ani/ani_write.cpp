// ANI: a new file, a frame appended, inserted or replacing one in place, and
// deleting a frame. Each frame is written as a one-image cursor resource
// whose AND mask comes from the bitmap's region.
#include "ani_internal.h"
#include "icon_mask.h"
#include "save_session.h"

#include <algorithm>
#include <vector>

namespace yx::ani {

using namespace yx::flt;

namespace {

// Keeps an offset instead of a pointer, since growing the vector may move its data.
void Put32(std::vector<uint8_t> &o, uint32_t v) {
    const size_t at = o.size();
    o.resize(at + 4);
    PutLe32(o.data() + at, v);
}
void Put16(std::vector<uint8_t> &o, uint32_t v) {
    o.push_back(static_cast<uint8_t>(v));
    o.push_back(static_cast<uint8_t>(v >> 8));
}
void Id(std::vector<uint8_t> &o, const char *id) { o.insert(o.end(), id, id + 4); }

// The "icon" chunk of the converted image and its mask.
int IconChunk(SaveSession &s, int bits, const struct_YORL_Bitmap &mask, bool bottomUp, std::vector<uint8_t> &o) {
    const int w = s.Width(), h = s.Height();
    const int colors = bits <= 8 ? 1 << bits : 0;
    // Colour and mask rows are both padded to 32 bits. For 32 x 32 at 4 bits that is 16 and 4
    // bytes a row, so image is 40 + 64 + 20 * 32 = 744.
    const uint32_t bpl = static_cast<uint32_t>(PaddedRowBytes(static_cast<uint64_t>(w), static_cast<uint64_t>(bits)));
    const uint32_t mbpl = static_cast<uint32_t>(PaddedRowBytes(static_cast<uint64_t>(w), 1));
    const uint32_t image = 40 + 4 * colors + (mbpl + bpl) * static_cast<uint32_t>(h);
    Id(o, "icon");
    // The resource is a 6-byte directory, one 16-byte entry and the image: 766 bytes in the
    // example, 774 with the chunk header.
    Put32(o, 22 + image);
    Put16(o, 0);
    Put16(o, 2);
    Put16(o, 1);
    // Width and height have one byte each here, which is why fltSave refuses sizes above 255.
    o.push_back(static_cast<uint8_t>(w));
    o.push_back(static_cast<uint8_t>(h));
    // 256 colours do not fit the byte, so 8 bits and more store 0.
    o.push_back(static_cast<uint8_t>(bits >= 8 ? 0 : colors));
    o.push_back(0);
    Put16(o, 0);
    Put16(o, 0); // hot spot
    Put32(o, image);
    // The image's offset from the start of the resource, the same place where ReadImage looks for
    // a lone image.
    Put32(o, 22);
    Put32(o, 40);
    Put32(o, static_cast<uint32_t>(w));
    // Doubled to include the mask rows; FrameImage::Height halves it again.
    Put32(o, static_cast<uint32_t>(2 * h));
    Put16(o, 1);
    Put16(o, static_cast<uint32_t>(bits));
    Put32(o, 0);
    Put32(o, bpl * static_cast<uint32_t>(h));
    // These 16 bytes complete the 40-byte header. With a colour count of zero, fltLoad reads a
    // full palette, which is what follows here.
    o.insert(o.end(), 16, 0); // resolutions and colour counts
    if (colors) {
        RGBQUAD pal[256];
        s.Palette(pal, colors);
        for (int i = 0; i < colors; ++i) o.insert(o.end(), {pal[i].rgbBlue, pal[i].rgbGreen, pal[i].rgbRed, 0});
    }
    // colour rows bottom row first, then the mask rows inverted
    for (int i = 0; i < h; ++i) {
        // A bottom-up bitmap already has its bottom row at index 0; otherwise the index is
        // reversed.
        const int status = s.Row(bottomUp ? i : h - 1 - i);
        if (status != YX_OK) return status;
        const size_t at = o.size();
        // Copies no more than the session's row holds and then fills up with zeros, so each row
        // takes exactly the bpl bytes counted in the sizes above.
        o.insert(o.end(), s.Buffer(), s.Buffer() + std::min<uint32_t>(bpl, static_cast<uint32_t>(s.BytesPerLine())));
        o.resize(at + bpl, 0);
    }
    std::vector<uint8_t> mrow(mbpl + 8);
    struct_YORL_Bitmap *m = const_cast<struct_YORL_Bitmap *>(&mask);
    // The mask has a row order of its own, which need not be that of the image.
    const bool maskUp = mask.nViewPerspective == BOTTOM_LEFT;
    Y_AccessBitmap(m);
    for (int i = 0; i < h; ++i) {
        // Cleared for each row, so nothing of the previous one remains where the call writes less
        // than mbpl bytes.
        std::fill(mrow.begin(), mrow.end(), 0);
        Y_GetBitmapRow(m, mrow.data(), maskUp ? i : h - 1 - i, mbpl);
        InvertBytes(mrow.data(), mbpl);
        o.insert(o.end(), mrow.begin(), mrow.begin() + mbpl);
    }
    Y_ReleaseBitmap(m);
    return YX_OK;
}

// Seeks take 32-bit positions. One that does not fit comes back different from pos and ends as a
// seek error, before anything is written.
int WriteAt(YFILE h, int64_t pos, const void *p, uint32_t n) {
    if (Y_RedirectedSeek(h, static_cast<int32_t>(pos), 0) != pos) return YX_ERR_SEEK;
    return Y_RedirectedWrite(h, p, n) == static_cast<int>(n) ? YX_OK : YX_ERR_WRITE;
}

int Put32At(YFILE h, int64_t pos, uint32_t v) {
    uint8_t b[4];
    PutLe32(b, v);
    return WriteAt(h, pos, b, 4);
}

// RIFF size = file size - 8; "fram" list size = everything behind its header.
int FixSizes(YFILE h, const Layout &lay) {
    // Seeking to the end yields the file size. With 854 bytes and the list at 68, the RIFF size
    // becomes 846 and the list size 778. This has to run after the last shift and with lay.nFram
    // up to date.
    const int32_t size = Y_RedirectedSeek(h, 0, 2);
    if (size < 0) return YX_ERR_SEEK;
    int status = Put32At(h, 4, static_cast<uint32_t>(size - 8));
    if (status == YX_OK) status = Put32At(h, lay.nFram + 4, static_cast<uint32_t>(size - lay.nFram - 8));
    return status;
}

// Builds the file in memory and writes it in one call. The list header lands at 68 and the first
// frame at 80.
int NewFile(const char *name, int bits, const std::vector<uint8_t> &chunk) {
    YFILE h = Y_RedirectedOpen(name, kOpenCreate, Y_S_IREAD | Y_S_IWRITE);
    if (h < 0) return -14;
    FileCloser closer{h};
    std::vector<uint8_t> o;
    Id(o, "RIFF");
    // A placeholder, filled in below once the total size is known.
    Put32(o, 0);
    Id(o, "ACON");
    Id(o, "anih");
    Put32(o, 36);
    // The nine "anih" values in the order of Layout::Anih: one frame, one step, a display rate of
    // 10.
    for (uint32_t v : {36u, 1u, 1u, 0u, 0u, static_cast<uint32_t>(bits), 1u, 10u, 1u}) Put32(o, v);
    Id(o, "rate");
    Put32(o, 4);
    Put32(o, 0);
    Id(o, "LIST");
    // The list size includes the 4 bytes of its "fram" type.
    Put32(o, static_cast<uint32_t>(4 + chunk.size()));
    Id(o, "fram");
    o.insert(o.end(), chunk.begin(), chunk.end());
    PutLe32(o.data() + 4, static_cast<uint32_t>(o.size() - 8));
    return Y_RedirectedWrite(h, o.data(), static_cast<uint32_t>(o.size())) == static_cast<int>(o.size())
               ? YX_OK
               : YX_ERR_WRITE;
}

// One more frame in the counts and one more rate value (6) behind the others.
int CountFrame(YFILE h, Layout &lay) {
    // The file and lay are changed together, because Edit goes on to use lay for finding frames
    // and fixing sizes. The counts lie 12 and 16 bytes behind the start of the chunk: 8 of header,
    // then the header size field.
    lay.Anih[1] += 1;
    lay.Anih[2] += 1;
    int status = Put32At(h, lay.nAnih + 12, lay.Anih[1]);
    if (status == YX_OK) status = Put32At(h, lay.nAnih + 16, lay.Anih[2]);
    // Without a "rate" chunk nothing moves and the layout stays valid.
    if (status != YX_OK || lay.nRate < 0) return status;
    const int64_t end = lay.nRate + 8 + lay.nRateSize;
    // Moves everything behind the rates back by 4 bytes to make room for the new value. The frame
    // list lies behind them, so nFram moves by the same 4.
    status = ShiftFileData(h, static_cast<int32_t>(end), static_cast<int32_t>(end + 4));
    if (status == YX_OK) status = Put32At(h, end, 6);
    lay.nRateSize += 4;
    if (status == YX_OK) status = Put32At(h, lay.nRate + 4, lay.nRateSize);
    lay.nFram += 4;
    return status;
}

// Puts the finished chunk into an existing file, then repairs the sizes. Steps already written are
// not undone if a later one fails.
int Edit(YFILE h, const FLTSAVEPARAMS *p, const std::vector<uint8_t> &chunk) {
    Reader r(h);
    Layout lay;
    int status = ParseLayout(r, lay);
    if (status != YX_OK) return YX_ERR_FORMAT;
    const uint32_t opt = p->SaveOptions.Flags;
    const int page = p->SaveOptions.PageNumber;
    // Appending wins over inserting, and inserting over replacing. With none of these flags, page
    // 3 appends, page 1 replaces the first frame and page 0 replaces the last.
    const bool insert = !(p->uFlags & SAVE_APPEND_PAGE) && (opt & SAVEFILEOPTION_INSERTPAGE);
    const bool replace = !(p->uFlags & SAVE_APPEND_PAGE) && !insert &&
                         ((opt & SAVEFILEOPTION_REPLACEPAGE) || page <= 1);
    const int frames = static_cast<int>(lay.Anih[1]);
    const auto size = static_cast<uint32_t>(chunk.size());
    if (replace) {
        const int n = (page < 1 || page > frames) ? frames : page;
        const int64_t at = FindFrame(r, lay, n);
        uint8_t c[8];
        if (ReadAt(h, at, c, 8) != YX_OK || !Is(c, "icon")) return YX_ERR_FORMAT;
        const int64_t oldEnd = at + 8 + int64_t{Le32(c + 4)};
        // The tail is moved to where the new chunk will end before that chunk is written;
        // otherwise a larger chunk would overwrite the next frame. Replacing 774 bytes at 80 by
        // 900 moves the tail from 854 to 980.
        status = ShiftFileData(h, static_cast<int32_t>(oldEnd), static_cast<int32_t>(at + size));
        if (status == YX_OK) status = WriteAt(h, at, chunk.data(), size);
    } else {
        // Must come before the search for the frame, since the added rate value shifts the frames
        // by 4 bytes.
        status = CountFrame(h, lay);
        if (status != YX_OK) return status;
        // frames is the count from before the new frame, so inserting at a page beyond it appends.
        if (insert && page >= 1 && page <= frames) {
            Reader again(h);
            const int64_t at = FindFrame(again, lay, page);
            status = ShiftFileData(h, static_cast<int32_t>(at), static_cast<int32_t>(at + size));
            if (status == YX_OK) status = WriteAt(h, at, chunk.data(), size);
        } else {
            const int32_t end = Y_RedirectedSeek(h, 0, 2);
            status = end < 0 ? YX_ERR_SEEK : WriteAt(h, end, chunk.data(), size);
        }
    }
    if (status == YX_OK) status = FixSizes(h, lay);
    return status;
}

} // namespace

} // namespace yx::ani

using namespace yx::ani;
using namespace yx::flt;

// The session, the mask and the whole chunk are finished in memory before the file is opened, so a
// failure in converting the image leaves an existing file untouched.
extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnStartRows || !p->pfnGetRows || !p->pfnEndRows) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    const YorlDispatchTable disp = DisplayTable();
    const int bits = p->nBitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return YX_ERR_BPP;
    if (p->pBitmap->nWidth > 255 || p->pBitmap->nHeight > 255 || p->pBitmap->nWidth < 1 || p->pBitmap->nHeight < 1)
        return YX_ERR_RANGE;
    // 24-bit rows are stored blue first. The flag has to be set before the session is made from p.
    if (bits > 8) p->uFlags |= SAVE_ORDER_BGR;
    SaveSession s(p);
    int status = s.Start(bits);
    if (status < 1) return status;
    auto create = reinterpret_cast<CreateMaskProc>(reinterpret_cast<void *>(disp.pfnCreateMaskFromBitmapRgn));
    struct_YORL_Bitmap mask;
    Y_InitBitmap(&mask, 0, 0, 0);
    // The mask is freed on this path as well as after IconChunk, its last user.
    if (!create || create(p->pBitmap, &mask) != YX_OK) {
        Y_FreeBitmap(&mask);
        return YX_ERR_NO_MEMORY;
    }
    std::vector<uint8_t> chunk;
    status = IconChunk(s, bits, mask, p->pBitmap->nViewPerspective == BOTTOM_LEFT, chunk);
    Y_FreeBitmap(&mask);
    if (status != YX_OK) return status;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenEdit, Y_S_IREAD | Y_S_IWRITE);
    // A file that cannot be opened for editing is treated as one to create.
    if (h < 0) return NewFile(p->pszFile, bits, chunk);
    const int32_t size = Y_RedirectedSeek(h, 0, 2);
    // The handle is closed before NewFile opens the same path again.
    if (size == 0) {
        // an empty file is written afresh
        Y_RedirectedClose(h);
        return NewFile(p->pszFile, bits, chunk);
    }
    // an existing file that is not an animated cursor is refused and kept
    status = Edit(h, p, chunk);
    Y_RedirectedClose(h);
    return status;
}

// Removes a frame's chunk and one rate value, closing each gap by moving the tail forward. Page -1
// stands for the last frame, and a file's only frame cannot be deleted.
extern "C" YX_EXPORT int fltDeletePage(FLTDELETEPAGEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenEdit, Y_S_IREAD | Y_S_IWRITE);
    if (h < 0) return -14;
    FileCloser closer{h};
    if (Y_RedirectedSeek(h, 0, 0) != 0) return YX_ERR_SEEK;
    Reader r(h);
    Layout lay;
    if (ParseLayout(r, lay) != YX_OK) return YX_ERR_FORMAT;
    const int frames = static_cast<int>(lay.Anih[1]);
    const int page = p->nPage == -1 ? frames : p->nPage;
    if (page == 1 && frames <= 1) return -311;
    if (page < 1 || page > frames) return YX_ERR_PAGE_NOT_FOUND;
    uint8_t c[8];
    // Frame positions are worked out before anything moves, and they hold only until the rates are
    // shortened.
    const int64_t at = FindFrame(r, lay, page);
    if (ReadAt(h, at, c, 8) != YX_OK || !Is(c, "icon")) return YX_ERR_FORMAT;
    const int64_t end = at + 8 + int64_t{Le32(c + 4)};
    int status = Put32At(h, lay.nAnih + 12, lay.Anih[1] - 1);
    // Stops at zero, as the unsigned count would otherwise wrap around.
    if (status == YX_OK) status = Put32At(h, lay.nAnih + 16, lay.Anih[2] > 0 ? lay.Anih[2] - 1 : 0);
    // the frame's chunk first (it lies behind the rates), then the last rate
    if (status == YX_OK) status = ShiftFileData(h, static_cast<int32_t>(end), static_cast<int32_t>(at));
    if (status == YX_OK && lay.nRate >= 0 && lay.nRateSize >= 4) {
        // The tail is moved over the last 4 bytes of the table. Doing this before the frame's
        // chunk was removed would leave at and end 4 bytes too high.
        const int64_t rateEnd = lay.nRate + 8 + lay.nRateSize;
        status = ShiftFileData(h, static_cast<int32_t>(rateEnd), static_cast<int32_t>(rateEnd - 4));
        lay.nRateSize -= 4;
        if (status == YX_OK) status = Put32At(h, lay.nRate + 4, lay.nRateSize);
        // The list header has moved forward with the tail, and FixSizes writes its size through
        // this position.
        lay.nFram -= 4;
    }
    if (status == YX_OK) status = FixSizes(h, lay);
    return status;
}
