// Encapsulated PostScript as pictures: a small PostScript reader for the one
// hexadecimal image that this plug-in writes (formats 16), and binary EPS
// files whose TIFF or metafile preview is read by the TIFF or WMF plug-in
// through a byte-range window over the file (63, 64). Saves write an 8-bit
// grey bitmap as a PostScript program.
#include "eps_reader.h"

#include <flt_io.h>
#include <save_session.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>
#include <yx/yxplugin.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

using namespace yx::flt;
using namespace yx::eps;

namespace {

using InfoFn = int (*)(FLTINFOPARAMS *);
using LoadFn = int (*)(FLTLOADPARAMS *);

// ---- preview plug-ins ------------------------------------------------------
struct Preview {
    HMODULE mod = nullptr;
    // Either pointer stays null when the module or its export is not found, so BinaryInfo tests
    // info and BinaryLoad tests load before the call.
    InfoFn info = nullptr;
    LoadFn load = nullptr;
};
Preview g_tif, g_wmf;
int g_attached = 0;

constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
uint32_t g_slot = kNoSlot;

// The module beside this one with the given file name.
void LoadPreview(Preview &p, const char *file) {
    // The address of this very function leads dladdr to the path this module was loaded from. Its
    // directory part, separator included, goes in front of the file name: /opt/flt/a.so and
    // yxftif.so make /opt/flt/yxftif.so.
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void *>(&LoadPreview), &self) || !self.dli_fname) return;
    std::string path(self.dli_fname);
    if (path.size() > 512) return;
    const size_t cut = path.find_last_of("/\\:");
    path = (cut == std::string::npos ? std::string() : path.substr(0, cut + 1)) + file;
    // The error mode is changed for this one load and put back whether or not the load succeeded.
    const UINT old = SetErrorMode(0x8001);
    HMODULE m = LoadLibraryA(path.c_str());
    SetErrorMode(old);
    if (!m) return;
    p.mod = m;
    p.info = reinterpret_cast<InfoFn>(reinterpret_cast<void *>(GetProcAddress(m, "fltInfo")));
    p.load = reinterpret_cast<LoadFn>(reinterpret_cast<void *>(GetProcAddress(m, "fltLoad")));
}

void FreePreview(Preview &p) {
    if (p.mod) FreeLibrary(p.mod);
    p = Preview{};
}

// ---- the per-thread preview window -----------------------------------------
struct Window {
    // Borrowed from the caller: WindowClose leaves this handle open.
    YFILE file = -1;
    uint32_t length = 0;
    uint32_t offset = 0;
    REDIRECTOPEN open = nullptr; // the callbacks in force before the window
    REDIRECTSEEK seek = nullptr;
    REDIRECTCLOSE close = nullptr;
};

// The slot is cleared after the delete because Detach calls this directly as well; a second call
// on the thread then finds null and not a dangling pointer.
void ThreadDetach() {
    if (g_slot == kNoSlot) return;
    delete reinterpret_cast<Window *>(Y_TlsGetValue(g_slot));
    Y_TlsSetValue(g_slot, 0);
}

__attribute__((constructor)) void Attach() {
    g_slot = Y_TlsAlloc();
    if (g_slot != kNoSlot) YxRegisterThreadDetach(ThreadDetach, YX_DETACH_ORDER_DEFAULT);
    if (g_attached++ == 0) {
        LoadPreview(g_tif, "yxftif.so");
        LoadPreview(g_wmf, "yxfwmf.so");
    }
}

__attribute__((destructor)) void Detach() {
    if (--g_attached == 0) {
        FreePreview(g_tif);
        FreePreview(g_wmf);
    }
    // The callback is unregistered first, then this thread's window is deleted through the slot,
    // and the slot is freed last, since ThreadDetach needs a valid g_slot to find the window.
    if (g_slot == kNoSlot) return;
    YxUnregisterThreadDetach(ThreadDetach);
    ThreadDetach();
    Y_TlsFree(g_slot);
    g_slot = kNoSlot;
}

// The calling thread's window, made on first use; null when it cannot be
// (the caller fails rather than share one window between threads).
Window *ThreadWindow() {
    if (g_slot == kNoSlot) return nullptr;
    auto *w = reinterpret_cast<Window *>(Y_TlsGetValue(g_slot));
    if (w) return w;
    w = new (std::nothrow) Window;
    // A window that could not be stored would be lost on the next call, so it is deleted and the
    // caller gets null.
    if (w && Y_TlsSetValue(g_slot, reinterpret_cast<intptr_t>(w)) != YX_OK) {
        delete w;
        w = nullptr;
    }
    return w;
}

// The preview plug-in opens its file by name, but the name is ignored: it gets the handle that is
// already open, moved to the first byte of the preview. The seek uses the saved callback because
// the offset is absolute in the file.
YFILE WindowOpen(const char *, int, int, void *user) {
    Window *w = ThreadWindow();
    if (!w) return -1;
    w->seek(w->file, static_cast<int32_t>(w->offset), SEEK_SET, user);
    return w->file;
}

// Translates between positions in the preview and positions in the file. With offset 1000 and
// length 500, a seek of -20 from the end goes to 1480 in the file and answers 480. A seek from the
// current position is passed on unchanged and just its result is shifted.
int32_t WindowSeek(YFILE h, int32_t offset, int origin, void *user) {
    Window *w = ThreadWindow();
    if (!w) return -1;
    if (h != w->file) return w->seek(h, offset, origin, user);
    int64_t to = offset;
    if (origin == SEEK_SET) {
        to += w->offset;
    } else if (origin == SEEK_END) {
        to += int64_t{w->offset} + w->length;
        origin = SEEK_SET;
    }
    // The callback takes 32 bits, so the sum is made in 64 and a target that does not fit is
    // refused before the cast.
    if (origin == SEEK_SET && (to < 0 || to > INT32_MAX)) return -1;
    const int32_t at = w->seek(h, static_cast<int32_t>(to), origin, user);
    return at < 0 ? at : at - static_cast<int32_t>(w->offset);
}

// Closing the windowed file is answered with success and closes nothing, as the code that opened
// it still owns the handle.
int WindowClose(YFILE h, void *user) {
    Window *w = ThreadWindow();
    if (w && h != w->file) return w->close(h, user);
    return 0;
}

// Installs the window over a byte range of the open file for one call into
// a preview plug-in; removed when the scope ends.
class WindowScope {
public:
    WindowScope(Window *w, YFILE file, uint32_t offset, uint32_t length) : m_w(w) {
        // The fields must be set before Y_FilterIO, which puts the window's functions in force and
        // hands back the former ones in the same three fields; WindowSeek can then call w->seek
        // without calling itself. There is one Window per thread, so scopes must not nest: a
        // second would overwrite the range and callbacks of the first.
        w->file = file, w->offset = offset, w->length = length;
        w->open = WindowOpen, w->seek = WindowSeek, w->close = WindowClose;
        Y_FilterIO(&w->open, nullptr, nullptr, &w->seek, &w->close, nullptr);
    }
    ~WindowScope() { Y_FilterIO(&m_w->open, nullptr, nullptr, &m_w->seek, &m_w->close, nullptr); }
    WindowScope(const WindowScope &) = delete;
    WindowScope &operator=(const WindowScope &) = delete;

private:
    Window *m_w;
};

// The binary header: 1, or -7 when fewer than 30 bytes are there.
struct Binary {
    uint32_t wmfOffset, wmfLength, tifOffset, tifLength;
};
// fltInfo looks for %!PS in these same 30 bytes, so a shorter file is not recognised as plain
// PostScript either.
int ReadBinary(YFILE h, uint8_t head[30]) {
    if (Y_RedirectedSeek(h, 0, SEEK_SET) != 0) return YX_ERR_READ;
    return Y_RedirectedRead(h, head, 30) == 30 ? YX_OK : YX_ERR_READ;
}
// The file starts with the bytes C5 D0 D3 C6, compared here as one little-endian number.
bool IsBinary(const uint8_t *head) { return Le32(head) == 0xC6D3D0C5u; }
Binary BinaryOf(const uint8_t *head) { return Binary{Le32(head + 12), Le32(head + 16), Le32(head + 20), Le32(head + 24)}; }

// Lets the preview's own plug-in describe the picture, then replaces the format it reported, so
// that a later fltLoad comes to BinaryLoad with the same choice of preview. TIFF wins when both
// offsets are set. No preview, no plug-in or a failure inside it gives 0.
int BinaryInfo(FLTINFOPARAMS *p, const Binary &b) {
    const bool tif = b.tifOffset != 0;
    if (!tif && !b.wmfOffset) return 0;
    const Preview &pv = tif ? g_tif : g_wmf;
    if (!pv.info) return 0;
    Window *w = ThreadWindow();
    if (!w) return YX_ERR_NO_MEMORY;
    int s;
    {
        WindowScope scope(w, p->hFile, tif ? b.tifOffset : b.wmfOffset, tif ? b.tifLength : b.wmfLength);
        // The window is in force here, so position 0 is the first byte of the preview.
        Y_RedirectedSeek(p->hFile, 0, SEEK_SET);
        s = pv.info(p);
    }
    if (s != YX_OK) return 0;
    p->pFileInfo->Format = tif ? FILE_EPSTIFF : FILE_EPSWMF;
    return YX_OK;
}

int BinaryLoad(FLTLOADPARAMS *p, bool tif) {
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    uint8_t head[30];
    if (ReadBinary(h, head) != YX_OK) return YX_ERR_READ;
    const Preview &pv = tif ? g_tif : g_wmf;
    if (!pv.load) return YX_ERR_NOT_AVAILABLE;
    const Binary b = BinaryOf(head);
    Window *w = ThreadWindow();
    if (!w) return YX_ERR_NO_MEMORY;
    // Declared after closer and so destroyed before it: the former callbacks are back by the time
    // the file is closed. In the other order a redirected close would reach WindowClose and leave
    // the file open.
    WindowScope scope(w, h, tif ? b.tifOffset : b.wmfOffset, tif ? b.tifLength : b.wmfLength);
    return pv.load(p);
}

// ---- the PostScript image ---------------------------------------------------
int PostScriptLoad(FLTLOADPARAMS *p) {
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    Reader r(h);
    if (!r.Buffer(p->nReadBufferSize > 1024 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x10000))
        return YX_ERR_NO_MEMORY;
    if (r.Seek(0) != YX_OK) return YX_ERR_READ;
    Source in(r);
    Image img;
    // On success the source stands where the hexadecimal data begins. The data must go on being
    // read through in and not r, because in may hold a byte already taken as look-ahead.
    if (!FindImage(in, img)) return YX_ERR_FORMAT;
    uint64_t rowBytes;
    // Bytes of a row as the file stores them, without padding: 10 pixels take 2 bytes at 1 bit,
    // and 5 pixels take 3 bytes at 4 bits.
    switch (img.bits) {
    case 1: rowBytes = (uint64_t{img.width} + 7) / 8; break;
    case 4: rowBytes = (uint64_t{img.width} + 1) / 2; break;
    case 8: rowBytes = img.width; break;
    case 24: rowBytes = uint64_t{img.width} * 3; break;
    case 32: rowBytes = uint64_t{img.width} * 4; break;
    default: return YX_ERR_FORMAT;
    }
    int s = CheckImageSize(img.width, img.height, img.bits);
    if (s != YX_OK) return s;
    struct_YORL_Bitmap *b = p->pBitmap;
    // A bitmap that already has a width is filled as the caller made it.
    if (!b->nWidth && Y_InitBitmap(b, static_cast<int>(img.width), static_cast<int>(img.height), img.bits) != YX_OK)
        return YX_ERR_NO_MEMORY;
    if (img.bits <= 8) {
        RGBQUAD pal[256];
        const int n = 1 << img.bits;
        for (int i = 0; i < n; ++i) {
            const auto g = static_cast<uint8_t>(img.bits == 1 ? i * 255 : img.bits == 4 ? i * 16 : i);
            pal[i] = RGBQUAD{g, g, g, 0};
        }
        s = SetBitmapPalette(b, pal, n);
        if (s != YX_OK) return s;
    }
    b->nViewPerspective = TOP_LEFT;
    if (b->nOrder != ORDER_RGB && b->nOrder != ORDER_BGR) b->nOrder = ORDER_RGB;
    // the engine takes whole rows of the bitmap, padded to 32 bits
    std::string row(static_cast<size_t>(std::max<uint64_t>(rowBytes, PaddedRowBytes(img.width, img.bits))), '\0');
    for (uint32_t y = 0; y < img.height; ++y) {
        for (uint64_t i = 0; i < rowBytes; ++i) {
            int v = 0;
            // White space does not advance nibble, so a line break may fall between the two digits
            // of a byte. For 3F, v is 3 and then 3 * 16 + 15 = 63.
            for (int nibble = 0; nibble < 2;) {
                const int c = in.Get();
                if (c < 0) return YX_ERR_READ; // the data ends before the last row
                if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
                int d = c >= 'a' ? c - 'a' + 10 : c >= 'A' ? c - 'A' + 10 : c - '0';
                v = v << 4 | (d & 15);
                ++nibble;
            }
            row[i] = static_cast<char>(v);
        }
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y + 1 == img.height) flags |= READ_LAST_ROW;
        s = p->pfnReadCallback(p->pFileInfo, b, reinterpret_cast<uint8_t *>(row.data()), flags, static_cast<int>(y),
                               1, p->pUserData);
        if (s != YX_OK) return s;
    }
    return YX_OK;
}

int Save(FLTSAVEPARAMS *p) {
    if (p->nBitsPerPixel != 8) return YX_ERR_BPP;
    // The drawn size in PostScript units, cut to a whole number: 650 pixels become 487.
    const auto pixwidth = static_cast<uint32_t>(p->pBitmap->nWidth * 0.75);
    const auto pixheight = static_cast<uint32_t>(p->pBitmap->nHeight * 0.75);
    SaveSession rows(p);
    rows.Flags() |= SAVE_GRAY_PALETTE;
    int s = rows.Start(8);
    if (s <= 0) return s;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (h < 0) return -14;
    FileCloser closer{h};
    Writer out(h);
    if (out.Start() != YX_OK) return YX_ERR_NO_MEMORY;
    const unsigned w = static_cast<unsigned>(rows.Width()), hgt = static_cast<unsigned>(rows.Height());
    char head[1024];
    // This is the program PostScriptLoad must read back: FindImage expands dopic, drops grestore
    // from its end, meets image and takes the three operands after gsave. New wording or another
    // order here must still suit that search.
    const int n = std::snprintf(
        head, sizeof head,
        "%%!PS-Adobe-3.0 EPSF-3.0\r\n%%%%TemplateBox:0 0 %u %u\r\n%%%%BoundingBox: 0 0 %d %d\r\n"
        "%%%%PageOrigin:0 0\r\n/width %u def\r\n/height %u def\r\n/pixwidth %u def\r\n/pixheight %u def\r\n"
        "/picstr width string def\r\n/dopic {\r\ngsave\r\nwidth height 8\r\n[width 0 0 height neg 0 height]\r\n"
        "{currentfile picstr readhexstring pop}\r\nimage\r\ngrestore\r\n} def\r\npixwidth pixheight scale\r\n"
        "dopic\r\n",
        w, hgt, static_cast<int>(pixwidth), static_cast<int>(pixheight), w, hgt, pixwidth, pixheight);
    s = out.Write(head, static_cast<size_t>(n));
    static const char kHex[] = "0123456789ABCDEF";
    std::string line;
    for (int i = 0; i < rows.Height() && s == YX_OK; ++i) {
        s = rows.Row(rows.TopDown(i));
        if (s != YX_OK) return s;
        const uint8_t *px = rows.Buffer();
        line.clear();
        for (int x = 0; x < rows.Width(); ++x) {
            line += kHex[px[x] >> 4];
            line += kHex[px[x] & 15];
            // A break comes after 60 pixels, or 120 digits; a row of 130 pixels makes lines of
            // 120, 120 and 20 digits.
            if ((x + 1) % 60 == 0) line += "\r\n";
        }
        line += "\r\n"; // so a row of whole lines is followed by an empty one
        s = out.Write(line.data(), line.size());
    }
    const char tail[] = "%%Trailer\r\nshowpage\r\n";
    // The trailer is written and flushed even after a failed write of a row, but the first failure
    // is the one returned.
    const int t = out.Write(tail, sizeof tail - 1);
    if (s == YX_OK) s = t;
    const int f = out.Flush();
    return s == YX_OK ? f : s;
}

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo) return 0;
    uint8_t head[30];
    if (ReadBinary(p->hFile, head) != YX_OK) return 0;
    if (IsBinary(head)) return BinaryInfo(p, BinaryOf(head));
    if (std::memcmp(head, "%!PS", 4) != 0) return 0;
    Reader r(p->hFile);
    if (!r.Buffer(0x10000)) return YX_ERR_NO_MEMORY;
    // ReadBinary has moved the file 30 bytes on, and FindImage needs the program from its first
    // line.
    if (r.Seek(0) != YX_OK) return 0;
    Source in(r);
    Image img;
    if (!FindImage(in, img)) return 0;
    struct_file_information *fi = p->pFileInfo;
    fi->Format = FILE_EPS;
    fi->Width = static_cast<int32_t>(img.width);
    fi->Height = static_cast<int32_t>(img.height);
    fi->BitsPerPixel = img.bits;
    fi->SizeMem = ImageBytes32(img.width, img.height, img.bits);
    fi->ViewPerspective = TOP_LEFT;
    std::strcpy(fi->Compression, "None");
    return YX_OK;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pFileInfo) return YX_ERR_PARAMETER;
    // The format left by fltInfo selects the reader; the file's signature is not examined again.
    switch (p->pFileInfo->Format) {
    case FILE_EPS:
        if (!p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
        return PostScriptLoad(p);
    case FILE_EPSTIFF: return BinaryLoad(p, true);
    case FILE_EPSWMF: return BinaryLoad(p, false);
    default: return YX_ERR_FORMAT;
    }
}

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (p->pVector) return YX_ERR_FORMAT; // drawings are not saved as EPS
    return Save(p);
}
