// The plug-in's requests: information from the headers, raster loads by
// playing, vector loads and saves through the vector kernel bound by name,
// raster saves as one stretched DIB.
#include "wmf_filter.h"

#include <flt_io.h>
#include <save_session.h>
#include <yx/yxfile.h>
#include <yx/yxplatform.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace yx::flt;
using namespace yx::wmf;

namespace {

// A load parses the headers, copies the metafile's data into memory and closes the file before
// anything is decoded; the source kind then picks playing into a white bitmap or conversion to a
// drawing. An information request stops at the headers and reports a size worked out from them.
// Saving a drawing lets the kernel build the metafile and copies its bytes out, while saving a
// bitmap assembles the records by hand around the pixel rows. In that hand-built path the sizes
// are computed from the pieces, so a record added or resized there means changing the totals too.
constexpr uint64_t kMaxData = uint64_t{1} << 28; // bytes of metafile data read at most

void Put16(std::vector<uint8_t> &v, uint32_t x) {
    // Low byte first, the order both metafile kinds use: 0x0F43 is stored as 43 0F. Bits above the
    // sixteenth are dropped.
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t> &v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
void Set32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    // Overwrites bytes that are already there, so the vector must hold at least at + 4 of them.
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// One of the vector kernel's conversions, bound by name for one request.
template <class F> F As(FARPROC p) {
    F f;
    static_assert(sizeof f == sizeof p);
    // The bits are copied because the function types are unrelated; F must match the exported
    // function's real signature, which the compiler cannot check here.
    std::memcpy(&f, &p, sizeof f);
    return f;
}

// Holds the kernel library for as long as the object lives, so fn must not be called after it is
// gone. A missing library and a missing name both leave fn null, which is the one thing callers
// test. Copying is deleted because a second destructor would release the same module again.
struct KernelCall {
    HMODULE mod = nullptr;
    FARPROC fn = nullptr;
    explicit KernelCall(const char *name) {
        mod = LoadLibraryA("libyxveckernel");
        if (mod) fn = GetProcAddress(mod, name);
    }
    ~KernelCall() {
        if (mod) FreeLibrary(mod);
    }
    KernelCall(const KernelCall &) = delete;
    KernelCall &operator=(const KernelCall &) = delete;
};

// The metafile's data, read whole: 1 or a status. A Windows metafile that
// ends early is taken when the bytes missing are one of the amounts other
// writers are known to get wrong.
int ReadData(YFILE f, const Header &h, std::vector<uint8_t> &data) {
    // The length comes from the file, so it is bounded before memory is reserved for it.
    if (h.length > kMaxData) return YX_ERR_FORMAT;
    if (Y_RedirectedSeek(f, h.emf ? 0 : h.start, SEEK_SET) < 0) return YX_ERR_READ;
    uint64_t length = h.length;
    data.assign(static_cast<size_t>(length) + 2, 0);
    uint64_t got = 0;
    while (got < length) {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(32767, length - got));
        // A short count is not the end: the loop goes on until the length is reached or a read
        // returns 0 or an error.
        const int r = Y_RedirectedRead(f, data.data() + got, piece);
        if (r <= 0) break;
        got += static_cast<uint64_t>(r);
    }
    if (got < length) {
        const uint64_t missing = length - got;
        if (h.emf) return YX_ERR_FORMAT;
        const uint64_t start = static_cast<uint64_t>(h.start);
        // With start 22 and length 1000, a shortfall of 22, 1, 500, 522 or 8 bytes is accepted and
        // one of 100 is refused. Half the length is missing when the header counts bytes instead
        // of words, because ReadHeader doubles the field; adding start covers a count that also
        // includes the placeable header.
        if (missing != start && missing != 1 && missing != length / 2 && missing != length / 2 + start && missing != 8)
            return YX_ERR_FORMAT;
        length = got;
    }
    data.resize(static_cast<size_t>(length));
    uint8_t two[2];
    // Two zero bytes directly after the stated length are kept with the data; other bytes found
    // there are left out.
    if (Y_RedirectedRead(f, two, 2) == 2 && two[0] == 0 && two[1] == 0) data.insert(data.end(), two, two + 2);
    // PatchTextMode begins its walk 18 bytes in, which fits because the read started at the
    // standard header and not at the placeable one.
    if (!h.emf && (h.flags & kFlagMmText)) PatchTextMode(data.data(), data.size());
    return YX_OK;
}

// The picture's size and resolution as the information request reports it.
void Describe(const Header &h, int wanted, struct_file_information *fi, int64_t &w, int64_t &hgt) {
    if (h.emf) {
        const int res = wanted > 0 ? wanted : h.xres;
        // The width is rescaled from the header's resolution to the requested one: 960 pixels at
        // 96 with 300 requested gives 3000. The clamp keeps the value within the int that MulDiv
        // takes, and ReadHeader never leaves xres or yres at 0.
        w = MulDiv(static_cast<int>(std::min<int64_t>(h.width, INT32_MAX)), res, h.xres);
        hgt = MulDiv(static_cast<int>(std::min<int64_t>(h.height, INT32_MAX)), wanted > 0 ? wanted : h.yres, h.yres);
        fi->XResolution = h.xres, fi->YResolution = h.yres;
    } else {
        // No scaling here: ReadHeader has already applied the requested resolution to the viewport
        // extents where it applies.
        w = h.vpW, hgt = h.vpH;
        fi->XResolution = fi->YResolution = h.upi;
    }
}

// The depth an EMF's palette stands for, as the load reports it: 2, 4, 16,
// 256 and 2^24 entries give 1, 2, 4, 8 and 24 bits; any other count 32.
int PaletteDepth(UINT entries) {
    switch (entries) {
    case 2: return 1;
    case 4: return 2;
    case 16: return 4;
    case 256: return 8;
    case 16777216: return 24;
    // An enhanced metafile without a palette has 0 entries and so lands here.
    default: return 32;
    }
}

int PlayInto(const Header &h, const std::vector<uint8_t> &data, struct_YORL_Bitmap &b, struct_file_information *fi) {
    HDC dc = Y_CreateYorlDC(&b);
    if (!dc) return YX_ERR_NO_MEMORY;
    // Window and viewport extents can be set freely in this mode, which is what stretches the
    // picture to the bitmap. An MM_TEXT record inside a Windows metafile would switch that off,
    // hence the patching in ReadData.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetStretchBltMode(dc, HALFTONE);
    int status = YX_OK;
    if (h.emf) {
        HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(data.size()), data.data());
        if (!mf) {
            status = YX_ERR_FORMAT;
        } else {
            SetWindowOrgEx(dc, 0, 0, nullptr), SetViewportOrgEx(dc, 0, 0, nullptr);
            SetWindowExtEx(dc, b.nWidth, b.nHeight, nullptr), SetViewportExtEx(dc, b.nWidth, b.nHeight, nullptr);
            // the metafile's own palette, when it has a usable one
            HPALETTE pal = nullptr, old = nullptr;
            const UINT n = GetEnhMetaFilePaletteEntries(mf, 0, nullptr);
            if (fi) fi->BitsPerPixel = PaletteDepth(n);
            if (n >= 1 && n <= 255) {
                // LOGPALETTE is two 16-bit fields followed by four-byte entries, so 1 + n words
                // hold it: 16 entries take 17 words, 68 bytes. The element type also gives the
                // alignment.
                std::vector<uint32_t> mem(1 + n);
                auto *lp = reinterpret_cast<LOGPALETTE *>(mem.data());
                lp->palVersion = 0x300;
                lp->palNumEntries = static_cast<WORD>(GetEnhMetaFilePaletteEntries(mf, n, lp->palPalEntry));
                // The palette is created when the second query returns the same count; otherwise
                // pal stays null and the clean-up below is skipped.
                if (lp->palNumEntries == n && (pal = CreatePalette(lp))) {
                    old = SelectPalette(dc, pal, FALSE);
                    RealizePalette(dc);
                }
            }
            const RECT all{0, 0, b.nWidth, b.nHeight};
            PlayEnhMetaFile(dc, mf, &all);
            if (pal) {
                // The old palette goes back first, since a palette still selected into a device
                // context must not be deleted.
                SelectPalette(dc, old, FALSE);
                DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
            }
            DeleteEnhMetaFile(mf);
        }
    } else {
        HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(data.size()), data.data());
        if (!mf) {
            status = YX_ERR_FORMAT;
        } else {
            // The window from the header is laid over the whole bitmap: with a window 2000 units
            // wide and a bitmap of 200 columns, the point at orgX + 1000 falls on column 100.
            SetWindowOrgEx(dc, static_cast<int>(h.orgX), static_cast<int>(h.orgY), nullptr);
            SetWindowExtEx(dc, static_cast<int>(h.winW), static_cast<int>(h.winH), nullptr);
            SetViewportOrgEx(dc, 0, 0, nullptr);
            SetViewportExtEx(dc, b.nWidth, b.nHeight, nullptr);
            PlayMetaFile(dc, mf);
            DeleteMetaFile(mf);
        }
    }
    Y_DeleteYorlDC(dc);
    return status;
}

int RasterLoad(FLTLOADPARAMS *p, const Header &h, const std::vector<uint8_t> &data) {
    struct_YORL_Bitmap *t = p->pBitmap;
    if (!t || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    // An enhanced metafile takes the size the caller has set in its bitmap; a Windows metafile
    // takes the one ReadHeader worked out.
    const int64_t w = h.emf ? t->nWidth : h.vpW, hgt = h.emf ? t->nHeight : h.vpH;
    const int size = CheckImageSize(w, hgt, 24);
    if (size != YX_OK) return size;
    int res = p->nWMFResolution > 0 ? p->nWMFResolution : h.emf ? h.xres : h.upi;
    // With a fixed mode or a viewport record ReadHeader ignores the requested resolution when it
    // sets the size, so the file's own units per inch are reported to match.
    if (h.placeable && (h.flags & (kFlagFixedMode | kFlagViewport))) res = h.upi;
    t->nXResolution = t->nYResolution = res;
    t->nOrder = ORDER_BGR;
    struct_YORL_Bitmap b{};
    if (Y_InitBitmap(&b, static_cast<int>(w), static_cast<int>(hgt), 24) != YX_OK) return YX_ERR_FORMAT;
    b.nOrder = ORDER_BGR;
    b.nViewPerspective = BOTTOM_LEFT;
    int s = Y_AllocateBitmap(&b, 1);
    if (s != YX_OK) return s;
    // A metafile paints just what it draws, so the ground has to be there before it is played.
    Y_FillBitmap(&b, 0xFFFFFF);
    s = PlayInto(h, data, b, p->pFileInfo);
    std::vector<uint8_t> line(static_cast<size_t>(b.nBytesPerLine));
    // If playing failed the loop is skipped, and the bitmap is still freed below.
    for (int r = 0; r < b.nHeight && s == YX_OK; ++r) {
        Y_GetBitmapRow(&b, line.data(), r, static_cast<uint32_t>(line.size()));
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (r == 0) flags |= READ_FIRST_ROW;
        if (r == b.nHeight - 1) flags |= READ_LAST_ROW;
        s = p->pfnReadCallback(p->pFileInfo, t, line.data(), flags, r, 1, p->pUserData);
    }
    Y_FreeBitmap(&b);
    return s;
}

int VectorLoad(FLTLOADPARAMS *p, const Header &h, const std::vector<uint8_t> &data) {
    if (!p->pVector) return YX_ERR_PARAMETER;
    KernelCall k(h.emf ? "Y_VecConvertFromEMF" : "Y_VecConvertFromWMF");
    // Tested before a device context or metafile handle exists, so there is nothing to release on
    // this path.
    if (!k.fn) return YX_ERR_NO_VECTOR_KERNEL;
    HDC screen = GetDC(nullptr);
    if (!screen) return YX_ERR_NO_MEMORY;
    int s;
    if (h.emf) {
        HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(data.size()), data.data());
        // The handle belongs to this function: the kernel uses it during the call and it is
        // deleted straight after, whatever the conversion returned.
        s = mf ? As<int (*)(HDC, void *, HENHMETAFILE)>(k.fn)(screen, p->pVector, mf) : YX_ERR_FORMAT;
        if (mf) DeleteEnhMetaFile(mf);
    } else {
        HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(data.size()), data.data());
        s = mf ? As<int (*)(HDC, void *, HMETAFILE)>(k.fn)(screen, p->pVector, mf) : YX_ERR_FORMAT;
        if (mf) DeleteMetaFile(mf);
    }
    ReleaseDC(nullptr, screen);
    return s;
}

// The drawing as a metafile from the kernel, its bytes written through the
// redirected I/O (so that saves to memory get them too).
int VectorSave(FLTSAVEPARAMS *p) {
    const bool emf = p->nFormat == FILE_EMF;
    KernelCall k(emf ? "Y_VecConvertToEMF" : "Y_VecConvertToWMF");
    if (!k.fn) return YX_ERR_NO_VECTOR_KERNEL;
    HDC screen = GetDC(nullptr);
    if (!screen) return YX_ERR_NO_MEMORY;
    std::vector<uint8_t> bytes;
    if (emf) {
        HENHMETAFILE mf = As<HENHMETAFILE (*)(HDC, void *, const RECT *)>(k.fn)(screen, p->pVector, nullptr);
        if (mf) {
            // The first call, with no buffer, returns the size; the second fills the bytes.
            bytes.resize(GetEnhMetaFileBits(mf, 0, nullptr));
            GetEnhMetaFileBits(mf, static_cast<UINT>(bytes.size()), bytes.data());
            DeleteEnhMetaFile(mf);
        }
    } else {
        HMETAFILE mf = As<HMETAFILE (*)(HDC, void *, const RECT *)>(k.fn)(screen, p->pVector, nullptr);
        if (mf) {
            bytes.resize(GetMetaFileBitsEx(mf, 0, nullptr));
            GetMetaFileBitsEx(mf, static_cast<UINT>(bytes.size()), bytes.data());
            DeleteMetaFile(mf);
        }
    }
    ReleaseDC(nullptr, screen);
    // Covers a failed conversion as well as an empty result, and comes before the target is
    // opened, so an existing file is left alone.
    if (bytes.empty()) return YX_ERR_FORMAT;
    YFILE f = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (f < 0) return -14;
    FileCloser closer{f};
    Writer out(f);
    if (out.Start() != YX_OK) return YX_ERR_NO_MEMORY;
    const int s = out.Write(bytes.data(), bytes.size());
    return s == YX_OK ? out.Flush() : s;
}

// The bitmap as a metafile of one stretched DIB.
int RasterSave(FLTSAVEPARAMS *p) {
    const int bits = p->nBitsPerPixel;
    if (bits != 8 && bits != 24) return YX_ERR_BPP;
    SaveSession s(p);
    // A 24-bit DIB stores blue first, so the session is told before it starts to deliver rows in
    // that order.
    if (bits == 24) s.Flags() |= SAVE_ORDER_BGR;
    int status = s.Start(bits);
    if (status < 1) return status;
    const int w = s.Width(), h = s.Height();
    // Coordinates in Windows metafile records are signed 16-bit numbers; the same bound is applied
    // to enhanced saves.
    if (w <= 0 || h <= 0 || w > 0x7FFF || h > 0x7FFF) return YX_ERR_RANGE;
    const int colours = bits == 8 ? s.Colors(8) : 0;
    RGBQUAD pal[256];
    s.Palette(pal, colours);
    // DIB rows end on a four-byte boundary: 5 pixels of 24 bits need 15 bytes and take 16.
    const uint32_t line = static_cast<uint32_t>(PaddedRowBytes(static_cast<uint64_t>(w), static_cast<uint64_t>(bits)));
    const uint32_t image = line * static_cast<uint32_t>(h);
    std::vector<uint8_t> bmi;
    for (uint32_t v : {40u, static_cast<uint32_t>(w), static_cast<uint32_t>(h)}) Put32(bmi, v);
    Put16(bmi, 1), Put16(bmi, static_cast<uint32_t>(bits));
    for (uint32_t v : {0u, image, 0u, 0u, static_cast<uint32_t>(colours), static_cast<uint32_t>(colours)}) Put32(bmi, v);
    // The DIB colour table runs blue, green, red, while the palette record of the Windows metafile
    // further down runs red, green, blue.
    for (int i = 0; i < colours; ++i) bmi.insert(bmi.end(), {pal[i].rgbBlue, pal[i].rgbGreen, pal[i].rgbRed, 0});

    YFILE f = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (f < 0) return -14;
    FileCloser closer{f};
    Writer out(f);
    if (out.Start() != YX_OK) return YX_ERR_NO_MEMORY;
    std::vector<uint8_t> head;
    const bool emf = p->nFormat == FILE_EMF;
    if (emf) {
        HDC dc = Y_CreateYorlDC(p->pBitmap);
        HDC caps = dc ? dc : GetDC(nullptr);
        // The lower bound of 1 keeps the divisions in the frame fields below from dividing by
        // zero.
        const int hr = std::max(1, GetDeviceCaps(caps, HORZRES)), vr = std::max(1, GetDeviceCaps(caps, VERTRES));
        const int hs = GetDeviceCaps(caps, HORZSIZE), vs = GetDeviceCaps(caps, VERTSIZE);
        if (dc) Y_DeleteYorlDC(dc);
        else ReleaseDC(nullptr, caps);
        head.assign(100, 0);
        // The frame is in hundredths of a millimetre, using whole-number division per pixel: 320
        // mm over 1920 pixels gives 32000 / 1920 = 16, so a width of 100 becomes 1600.
        const uint32_t fields[] = {1, 100, 0, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0, 0,
                                   static_cast<uint32_t>(hs * 100 / hr * w), static_cast<uint32_t>(vs * 100 / vr * h),
                                   0x464D4520u, 0x10000u};
        for (size_t i = 0; i < std::size(fields); ++i) Set32(head, 4 * i, fields[i]);
        Set32(head, 72, static_cast<uint32_t>(hr)), Set32(head, 76, static_cast<uint32_t>(vr));
        Set32(head, 80, static_cast<uint32_t>(hs)), Set32(head, 84, static_cast<uint32_t>(vs));
        auto rec = [&head](std::initializer_list<uint32_t> v) {
            for (uint32_t x : v) Put32(head, x);
        };
        rec({17, 12, MM_ANISOTROPIC});
        rec({12, 16, 0, 0});
        rec({11, 16, static_cast<uint32_t>(h), static_cast<uint32_t>(w)});
        rec({10, 16, 0, 0});
        rec({9, 16, static_cast<uint32_t>(h), static_cast<uint32_t>(w)});
        // Twenty 32-bit fields make the fixed part of 80 bytes; the DIB header follows at once and
        // the pixels after it. With 256 colours the header takes 40 + 1024 = 1064 bytes, which
        // puts the pixels at 1144 within the record.
        const uint32_t off = 80, total = 80 + static_cast<uint32_t>(bmi.size()) + image;
        rec({81, total, 0, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0, 0, 0, 0, static_cast<uint32_t>(w),
             static_cast<uint32_t>(h), off, static_cast<uint32_t>(bmi.size()), off + static_cast<uint32_t>(bmi.size()), image,
             0, 0xCC0020u, static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
        head.insert(head.end(), bmi.begin(), bmi.end());
    } else {
        // The placeable header makes one unit one pixel and gives the bitmap's resolution as units
        // per inch, so a width of 300 at 300 is one inch. Its last word is the XOR of the ten
        // before it.
        const uint16_t box[] = {0xCDD7, 0x9AC6, 0, 0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                                static_cast<uint16_t>(std::clamp(p->pBitmap->nXResolution, 1, 0xFFFF)), 0, 0};
        uint16_t sum = 0;
        for (uint16_t v : box) Put16(head, v), sum ^= v;
        Put16(head, sum);
        const size_t std0 = head.size();
        for (uint16_t v : {uint16_t{1}, uint16_t{9}, uint16_t{0x300}}) Put16(head, v);
        Put32(head, 0), Put16(head, colours ? 1 : 0), Put32(head, 0), Put16(head, 0);
        auto rec = [&head](uint16_t fn, std::initializer_list<uint16_t> v) {
            // A record's size counts 16-bit words, including two for the size itself and one for
            // the function: two parameters give 5.
            Put32(head, static_cast<uint32_t>(3 + v.size()));
            Put16(head, fn);
            for (uint16_t x : v) Put16(head, x);
        };
        rec(0x0103, {MM_ANISOTROPIC});
        rec(0x020B, {0, 0});
        rec(0x020C, {static_cast<uint16_t>(h), static_cast<uint16_t>(w)});
        if (colours) {
            // Three words of head, a version and a count make 5, plus two words a colour: 517 for
            // 256 colours.
            Put32(head, static_cast<uint32_t>(2 * colours + 5));
            Put16(head, 0x00F7), Put16(head, 0x300), Put16(head, static_cast<uint32_t>(colours));
            for (int i = 0; i < colours; ++i) head.insert(head.end(), {pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue, 0});
            rec(0x0234, {0});
            rec(0x0035, {});
        }
        // The fixed 34 words are 3 of head, 11 parameters and the 20 of the 40-byte DIB header;
        // the colour table and the pixels come on top.
        const uint32_t words = 34 + 2 * static_cast<uint32_t>(colours) + image / 2;
        Put32(head, words), Put16(head, 0x0F43);
        for (uint16_t v : std::initializer_list<uint16_t>{0x0020, 0x00CC, 0, static_cast<uint16_t>(h), static_cast<uint16_t>(w), 0, 0,
                           static_cast<uint16_t>(h), static_cast<uint16_t>(w), 0, 0})
            Put16(head, v);
        head.insert(head.end(), bmi.begin(), bmi.end());
        // sizes: the file in words, the largest record
        const size_t total = (head.size() - std0) + image + 6;
        // Counted from the standard header, so the placeable one is left out, while the pixels and
        // the 6-byte closing record still to be written are included. A 2 by 2 image of 24 bits
        // gives 114 + 16 + 6 = 136 bytes, 68 words.
        Set32(head, std0 + 6, static_cast<uint32_t>(total / 2));
        Set32(head, std0 + 12, std::max<uint32_t>(words, colours ? 2 * colours + 5 : 5));
    }
    if (out.Write(head.data(), head.size()) != YX_OK) return YX_ERR_WRITE;
    uint8_t *buf = s.Buffer();
    std::vector<uint8_t> row(line, 0);
    for (int r = 0; r < h; ++r) { // the bottom row first
        // The positive DIB height means bottom-up storage: three rows are requested as top-down
        // rows 2, 1, 0.
        status = s.Row(s.TopDown(h - 1 - r));
        if (status != YX_OK) return status;
        // The two row lengths can differ, so the shorter one is copied; padding beyond it stays
        // zero from the initial fill.
        std::memcpy(row.data(), buf, std::min<size_t>(line, static_cast<size_t>(s.BytesPerLine())));
        if (out.Write(row.data(), line) != YX_OK) return YX_ERR_WRITE;
    }
    std::vector<uint8_t> tail;
    if (emf) {
        const uint32_t entries = colours ? 256 : 0, size = 20 + 4 * entries;
        Put32(tail, 14), Put32(tail, size), Put32(tail, entries), Put32(tail, entries ? 16 : 0);
        for (uint32_t i = 0; i < entries; ++i)
            tail.insert(tail.end(), {pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue, 0});
        // The closing record repeats its size in its last four bytes, so a reader can find its
        // start from the end of the file.
        Put32(tail, size);
        status = out.Write(tail.data(), tail.size());
        const uint32_t fileSize = static_cast<uint32_t>(head.size()) + image + size;
        uint8_t fix[12];
        for (int i = 0; i < 4; ++i) fix[i] = static_cast<uint8_t>(fileSize >> (8 * i));
        for (int i = 0; i < 4; ++i) fix[4 + i] = static_cast<uint8_t>(7u >> (8 * i));
        const uint16_t handles = 6;
        fix[8] = static_cast<uint8_t>(handles), fix[9] = 0, fix[10] = 0, fix[11] = 0;
        if (status == YX_OK) status = out.WriteAt(48, fix, 12);
    } else {
        // The closing record is three words with function 0, the 6 bytes already counted in the
        // header's total.
        Put32(tail, 3), Put16(tail, 0);
        status = out.Write(tail.data(), tail.size());
    }
    if (status == YX_OK) status = out.Flush();
    return status == YX_OK ? YX_OK : YX_ERR_WRITE;
}

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo) return YX_ERR_PARAMETER;
    Header h;
    const int s = ReadHeader(p->hFile, p->nWMFResolution, h);
    if (s != YX_OK) return s;
    // Handing the file's resolution back also makes it the requested one for both axes below: a
    // height of 480 at 48 with a horizontal 96 is reported as 960.
    if (h.emf && p->nWMFResolution <= 0) p->nWMFResolution = h.xres;
    struct_file_information *fi = p->pFileInfo;
    int64_t w = 0, hgt = 0;
    Describe(h, p->nWMFResolution, fi, w, hgt);
    const int size = CheckImageSize(w, hgt, 24);
    if (size != YX_OK) return size;
    DescribeImage(fi, h.emf ? FILE_EMF : FILE_WMF, w, hgt, 24);
    fi->ViewPerspective = BOTTOM_LEFT;
    fi->Order = ORDER_BGR;
    std::strcpy(fi->Compression, "None");
    return YX_OK;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (p->nSourceKind != 0 && p->nSourceKind != 1) return YX_ERR_FORMAT;
    YFILE f = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (f < 0) return -14;
    Header h;
    std::vector<uint8_t> data;
    int s = ReadHeader(f, p->nWMFResolution, h);
    if (s == YX_OK) s = ReadData(f, h, data);
    // Closed before the status is looked at, so failed reads release the file too; both loads work
    // from memory.
    Y_RedirectedClose(f);
    if (s != YX_OK) return s;
    return p->nSourceKind == 1 ? VectorLoad(p, h, data) : RasterLoad(p, h, data);
}

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pszFile) return YX_ERR_PARAMETER;
    // A drawing wins when the request carries a bitmap as well.
    if (p->pVector) return VectorSave(p);
    if (!p->pBitmap) return YX_ERR_PARAMETER;
    return RasterSave(p);
}
