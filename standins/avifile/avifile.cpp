// AVIFile: streams of AVI files opened by name, their samples, and frames
// decoded to packed DIBs. Stream and decoder objects are checked against
// the live set before use, so a stale or forged pointer is refused.
#include "avi_decode.h"
#include "avi_reader.h"

#include <yx/yxavifile.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <unistd.h>
#include <unordered_set>

// An open stream, shared by its opener and the frame decoders made from it. Each holds one count
// in refs; the release that brings it to 0 closes fd and deletes the object.
struct YxAVIStream {
    int fd = -1;
    uint64_t fileSize = 0;
    yx::avi::Stream s;
    yx::avi::VideoFormat v; // for video streams
    bool video = false;
    std::atomic<ULONG> refs{1};
};

// The motion-JPEG decoder of the codec plug-in (its buffer entry).
using LoadBufferFn = int (*)(const void *pIn, uint32_t uInSize, void *pDest, int nFormat, int nWidth, int nHeight,
                             int nBits, const void *pRaw, uint32_t uMode);

// A decoder bound to one stream, on which it holds a reference. It keeps the last decoded frame
// for repeated and sequential requests, and owns the DIB last handed out.
struct YxGetFrame {
    YxAVIStream *stream = nullptr;
    yx::avi::VideoFormat v;
    enum class Kind { Raw, Rle, Jpeg } kind = Kind::Raw;
    std::vector<uint8_t> pixels; // the decoded frame, bottom-up
    std::vector<uint8_t> data;   // one sample as read
    int64_t decoded = -1;        // sample index the pixels hold
    uint32_t outBits = 0;
    HGLOBAL dib = nullptr;
    HMODULE codec = nullptr;
    LoadBufferFn loadBuffer = nullptr;
};

namespace {

using namespace yx::avi;

std::mutex g_mu;
// Holds streams and decoders alike, entered once fully built and taken out before the delete.
std::unordered_set<const void *> g_live;
int g_init = 0;

void Track(const void *p) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_live.insert(p);
}
void Untrack(const void *p) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_live.erase(p);
}
// Compares the address and never reads through it, so it can be asked about a pointer whose object
// is already gone.
bool Live(const void *p) {
    std::lock_guard<std::mutex> lock(g_mu);
    return p && g_live.count(p) != 0;
}

uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The sample index of a stream position, or -1.
int64_t IndexOf(const YxAVIStream *s, LONG pos) {
    // Widened to 64 bits so that extreme positions cannot wrap. With start 5, position 7 gives 2
    // and position 4 gives -1.
    const int64_t i = int64_t{pos} - s->s.start;
    return i >= 0 && i < static_cast<int64_t>(s->s.samples.size()) ? i : -1;
}

// One sample's bytes, its chunk header checked against the index entry.
HRESULT ReadSample(const YxAVIStream *s, size_t i, std::vector<uint8_t> &out) {
    const Sample &e = s->s.samples[i];
    // The chunk header takes the 8 bytes before the data, so a smaller offset would wrap below.
    // The size is compared with what is left after offset, since their sum could overflow.
    if (e.offset < 8 || e.offset > s->fileSize || e.size > s->fileSize - e.offset) return AVIERR_FILEREAD;
    uint8_t h[8];
    if (!ReadAt(s->fd, e.offset - 8, h, 8)) return AVIERR_FILEREAD;
    if (Le32(h + 4) != e.size) return AVIERR_BADFORMAT;
    try {
        out.resize(e.size);
    } catch (const std::bad_alloc &) {
        return AVIERR_MEMORY;
    }
    if (e.size && !ReadAt(s->fd, e.offset, out.data(), e.size)) return AVIERR_FILEREAD;
    return AVIERR_OK;
}

// The format at a sample: the stored one with the palette changes up to it.
std::vector<uint8_t> FormatAt(const YxAVIStream *s, int64_t index) {
    std::vector<uint8_t> f = s->s.format;
    if (!s->video || s->v.bits > 8 || s->s.palettes.empty()) return f;
    const uint32_t hsize = Le32(f.data());
    for (const PaletteChange &c : s->s.palettes) {
        // Stopping at the first later change relies on palettes being sorted by sample.
        if (c.sample > index) break;
        // The colour table follows the header, four bytes a colour. With a 40-byte header, 16
        // colours from entry 240 need 40 + 256 * 4 = 1064 bytes; a shorter table is grown with
        // black entries.
        const size_t need = hsize + size_t{c.first + static_cast<uint32_t>(c.entries.size())} * 4;
        if (f.size() < need) f.resize(need, 0);
        for (size_t k = 0; k < c.entries.size(); ++k) {
            uint8_t *e = f.data() + hsize + (c.first + k) * 4;
            e[0] = c.entries[k].rgbBlue, e[1] = c.entries[k].rgbGreen, e[2] = c.entries[k].rgbRed, e[3] = 0;
        }
    }
    return f;
}

bool IsJpegCodec(uint32_t c) {
    return c == FourCC('M', 'J', 'P', 'G') || c == FourCC('m', 'j', 'p', 'g') || c == FourCC('J', 'P', 'E', 'G') ||
           c == FourCC('d', 'm', 'b', '1') || c == FourCC('A', 'V', 'R', 'n');
}

void FlipInto(uint8_t *dst, const uint8_t *src, uint64_t stride, uint32_t rows) {
    for (uint32_t y = 0; y < rows; ++y) std::memcpy(dst + (rows - 1 - y) * stride, src + y * stride, stride);
}

// Decodes sample i into g->pixels (sample i itself; earlier ones for delta
// frames). False when the frame cannot be had.
bool Decode(YxGetFrame *g, int64_t i) {
    const YxAVIStream *s = g->stream;
    // sized on first use, so that a raw frame shorter than its format is
    // refused before the frame is allocated
    if (g->pixels.empty() && g->kind == YxGetFrame::Kind::Raw) {
        while (i > 0 && s->s.samples[static_cast<size_t>(i)].size == 0) --i;
        // Uses the size from the index, so nothing has been read yet. Empty samples were stepped
        // over because they show the frame before them.
        if (s->s.samples[static_cast<size_t>(i)].size < g->v.frameBytes) return false;
    }
    if (g->pixels.empty()) {
        try {
            g->pixels.assign(g->v.frameBytes, 0);
        } catch (const std::bad_alloc &) {
            return false;
        }
    }
    const auto &samples = s->s.samples;
    // The height is widened before negation, since the lowest 32-bit value has no positive
    // counterpart.
    const uint32_t rows = static_cast<uint32_t>(g->v.height < 0 ? -int64_t{g->v.height} : g->v.height);
    if (g->kind == YxGetFrame::Kind::Rle) {
        // from the decoded frame when no key frame lies between, else from
        // the nearest key frame before (or the first sample)
        int64_t from = i;
        while (from > 0 && !samples[static_cast<size_t>(from)].key) --from;
        // With a key frame at 10 and frame 12 in pixels, a request for 15 continues at 13. If
        // pixels held 8 or 20, the buffer is cleared and 10 to 15 are decoded. Asking for 15 again
        // leaves the loop nothing to do.
        if (g->decoded >= 0 && g->decoded <= i && g->decoded >= from) {
            from = g->decoded + 1;
        } else {
            std::fill(g->pixels.begin(), g->pixels.end(), 0);
        }
        // Marked as holding nothing while the buffer changes, so after a failed read halfway the
        // next call starts afresh instead of building on a half-updated picture.
        g->decoded = -1;
        for (int64_t k = from; k <= i; ++k) {
            if (ReadSample(s, static_cast<size_t>(k), g->data) != AVIERR_OK) return false;
            DecodeRle(g->data.data(), g->data.size(), g->pixels.data(), static_cast<uint32_t>(g->v.width), rows,
                      g->v.stride, static_cast<int>(g->v.bits));
        }
        g->decoded = i;
        return true;
    }
    // an empty sample repeats the frame before it
    while (i > 0 && samples[static_cast<size_t>(i)].size == 0) --i;
    // The index now names the sample that holds the data, so a run of empty samples after it is
    // answered from the buffer without another read.
    if (i == g->decoded) return true;
    g->decoded = -1;
    if (ReadSample(s, static_cast<size_t>(i), g->data) != AVIERR_OK) return false;
    if (g->kind == YxGetFrame::Kind::Raw) {
        // Tested on the data as read, because the check above is made only before the first
        // allocation and later samples can be shorter.
        if (g->data.size() < g->v.frameBytes) return false;
        if (g->v.height < 0) FlipInto(g->pixels.data(), g->data.data(), g->v.stride, rows);
        else std::memcpy(g->pixels.data(), g->data.data(), g->v.frameBytes);
    } else {
        if (g->data.empty() || g->data.size() > UINT32_MAX) return false;
        // colour first; a one-component stream refuses 24 bits and comes as 8
        int bits = 24;
        int r = g->loadBuffer(g->data.data(), static_cast<uint32_t>(g->data.size()), g->pixels.data(), 0, g->v.width,
                              -static_cast<int>(rows), bits, nullptr, 0);
        // The gray retry. Its rows are padded to 4 bytes, so a width of 10 gives stride8 12, and
        // each gray value fills all three bytes of a pixel to keep the frame at 24 bits.
        if (r == -27) {
            bits = 8;
            const uint64_t stride8 = (uint64_t(uint32_t(g->v.width)) + 3) / 4 * 4;
            std::vector<uint8_t> gray(stride8 * rows);
            r = g->loadBuffer(g->data.data(), static_cast<uint32_t>(g->data.size()), gray.data(), 0, g->v.width,
                              -static_cast<int>(rows), 8, nullptr, 0);
            if (r == 1)
                for (uint32_t y = 0; y < rows; ++y)
                    for (uint32_t x = 0; x < static_cast<uint32_t>(g->v.width); ++x)
                        std::memset(g->pixels.data() + y * g->v.stride + 3 * x, gray[y * stride8 + x], 3);
        }
        if (r != 1) return false;
    }
    g->decoded = i;
    return true;
}

} // namespace

YXPLAT_API void AVIFileInit(void) {
    std::lock_guard<std::mutex> lock(g_mu);
    ++g_init;
}

YXPLAT_API void AVIFileExit(void) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_init > 0) --g_init;
}

YXPLAT_API HRESULT AVIStreamOpenFromFileA(PAVISTREAM *ppavi, LPCSTR szFile, DWORD fccType, LONG lParam, UINT mode,
                                          CLSID *pclsidHandler) {
    if (!ppavi) return AVIERR_BADPARAM;
    *ppavi = nullptr;
    // The output is already null here, so no failure below leaves the caller a stale pointer.
    if (!szFile || (mode & 3) != OF_READ) return AVIERR_BADPARAM;
    auto *s = new (std::nothrow) YxAVIStream;
    if (!s) return AVIERR_MEMORY;
    HRESULT hr = OpenStream(szFile, fccType, lParam, s->fd, s->fileSize, s->s);
    // Parsed once here for the decoders to copy. For other stream types video stays false, and
    // AVIStreamGetFrameOpen refuses them.
    if (hr == AVIERR_OK && fccType == streamtypeVIDEO) {
        s->video = true;
        ParseVideoFormat(s->s.format, s->v);
    }
    if (hr != AVIERR_OK) {
        delete s;
        return hr;
    }
    // Entered last, when the object is complete: from here on the other calls accept the pointer.
    Track(s);
    *ppavi = s;
    return AVIERR_OK;
}

YXPLAT_API ULONG AVIStreamRelease(PAVISTREAM pavi) {
    if (!Live(pavi)) return 0;
    const ULONG left = --pavi->refs;
    if (left == 0) {
        // Must come before the delete; a new object at the same address could otherwise be entered
        // and then struck out here.
        Untrack(pavi);
        if (pavi->fd >= 0) close(pavi->fd);
        delete pavi;
    }
    return left;
}

YXPLAT_API LONG AVIStreamStart(PAVISTREAM pavi) { return Live(pavi) ? static_cast<LONG>(pavi->s.start) : -1; }

YXPLAT_API LONG AVIStreamLength(PAVISTREAM pavi) {
    return Live(pavi) ? static_cast<LONG>(pavi->s.samples.size()) : -1;
}

// Walks from lPos one sample at a time until wanted accepts one. With start 0 and key frames at 0
// and 10, a key search from 7 gives 0 backwards and 10 forwards.
YXPLAT_API LONG AVIStreamFindSample(PAVISTREAM pavi, LONG lPos, LONG lFlags) {
    if (!Live(pavi)) return -1;
    const auto &samples = pavi->s.samples;
    const int64_t n = static_cast<int64_t>(samples.size());
    if (n == 0) return -1;
    const bool next = (lFlags & FIND_NEXT) != 0 || (lFlags & FIND_FROM_START) != 0;
    int64_t i = (lFlags & FIND_FROM_START) ? 0 : int64_t{lPos} - pavi->s.start;
    // A position outside the stream is pulled in when the search runs towards the samples:
    // forwards from before the first, backwards from past the last. In the other two cases nothing
    // is found and the answer is -1.
    if (next && i < 0) i = 0;
    if (!next && i >= n) i = n - 1;
    auto wanted = [&](int64_t k) {
        if (lFlags & FIND_KEY) return samples[static_cast<size_t>(k)].key;
        if (lFlags & FIND_FORMAT) {
            if (k == 0) return true;
            for (const PaletteChange &c : pavi->s.palettes)
                if (c.sample == k) return true;
            return false;
        }
        return true; // FIND_ANY
    };
    for (; i >= 0 && i < n; i += next ? 1 : -1)
        if (wanted(i)) break;
    if (i < 0 || i >= n) return -1;
    switch (lFlags & 0xF000) {
    case FIND_LENGTH: return 1;
    case FIND_OFFSET: return static_cast<LONG>(std::min<uint64_t>(samples[static_cast<size_t>(i)].offset, INT32_MAX));
    case FIND_SIZE: return static_cast<LONG>(std::min<uint32_t>(samples[static_cast<size_t>(i)].size, INT32_MAX));
    default: return static_cast<LONG>(i + pavi->s.start);
    }
}

YXPLAT_API LONG AVIStreamSampleToTime(PAVISTREAM pavi, LONG lSample) {
    if (!Live(pavi) || lSample < 0) return -1;
    // Milliseconds are sample * scale * 1000 / rate, taken in 128 bits because the product can
    // pass 64. Adding half the rate rounds to nearest: scale 1, rate 30, sample 20 gives 20015 /
    // 30 = 667.
    const unsigned __int128 num = static_cast<unsigned __int128>(static_cast<uint64_t>(lSample)) * pavi->s.scale * 1000u;
    const unsigned __int128 t = (num + pavi->s.rate / 2) / pavi->s.rate;
    return t > INT32_MAX ? INT32_MAX : static_cast<LONG>(t);
}

YXPLAT_API HRESULT AVIStreamReadFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG *lpcbFormat) {
    if (!Live(pavi) || !lpcbFormat) return AVIERR_BADPARAM;
    int64_t i = IndexOf(pavi, lPos);
    // Positions outside the stream still get a format: before the start that of sample 0, past the
    // end the one with the later palette changes applied.
    if (i < 0) i = lPos < static_cast<LONG>(pavi->s.start) ? 0 : static_cast<int64_t>(pavi->s.samples.size());
    const std::vector<uint8_t> f = FormatAt(pavi, i);
    if (!lpFormat) {
        *lpcbFormat = static_cast<LONG>(f.size());
        return AVIERR_OK;
    }
    if (*lpcbFormat < 0) return AVIERR_BADPARAM;
    // A short buffer is no error: the format is cut to fit and *lpcbFormat tells how much was
    // copied.
    const size_t n = std::min<size_t>(f.size(), static_cast<size_t>(*lpcbFormat));
    std::memcpy(lpFormat, f.data(), n);
    *lpcbFormat = static_cast<LONG>(n);
    return AVIERR_OK;
}

// Delivers at most one sample a call, whatever nonzero count lSamples holds, so callers loop over
// positions. A null lpBuffer asks for the size alone.
YXPLAT_API HRESULT AVIStreamRead(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer,
                                 LONG *plBytes, LONG *plSamples) {
    if (plBytes) *plBytes = 0;
    if (plSamples) *plSamples = 0;
    if (!Live(pavi)) return AVIERR_BADHANDLE;
    const int64_t i = IndexOf(pavi, lStart);
    if (i < 0) return AVIERR_BADPARAM;
    if (lSamples == 0) return AVIERR_OK;
    const Sample &e = pavi->s.samples[static_cast<size_t>(i)];
    if (e.size > INT32_MAX) return AVIERR_BADFORMAT;
    if (!lpBuffer) {
        if (plBytes) *plBytes = static_cast<LONG>(e.size);
        if (plSamples) *plSamples = 1;
        return AVIERR_OK;
    }
    if (cbBuffer < 0 || e.size > static_cast<uint32_t>(cbBuffer)) return AVIERR_BUFFERTOOSMALL;
    // Read into a buffer of its own first, so a failed read leaves lpBuffer untouched.
    std::vector<uint8_t> b;
    HRESULT hr = ReadSample(pavi, static_cast<size_t>(i), b);
    if (hr != AVIERR_OK) return hr;
    if (!b.empty()) std::memcpy(lpBuffer, b.data(), b.size());
    if (plBytes) *plBytes = static_cast<LONG>(b.size());
    if (plSamples) *plSamples = 1;
    return AVIERR_OK;
}

YXPLAT_API PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM pavi, LPBITMAPINFOHEADER lpbiWanted) {
    if (!Live(pavi) || !pavi->video) return nullptr;
    auto *g = new (std::nothrow) YxGetFrame;
    if (!g) return nullptr;
    g->v = pavi->v;
    const uint32_t c = g->v.compression;
    if (c == BI_RGB) {
        g->kind = YxGetFrame::Kind::Raw;
    } else if (c == BI_RLE8 || c == BI_RLE4) {
        g->kind = YxGetFrame::Kind::Rle;
    } else if (IsJpegCodec(c)) {
        // the codec plug-in's buffer decoder, found beside this library
        g->kind = YxGetFrame::Kind::Jpeg;
        g->codec = LoadLibraryA("yxfcmp");
        g->loadBuffer = g->codec ? reinterpret_cast<LoadBufferFn>(reinterpret_cast<void *>(GetProcAddress(g->codec, "fltLoadBuffer"))) : nullptr;
    }
    // JPEG frames are handed out as 24-bit colour whatever depth the format states; the others
    // keep theirs.
    g->outBits = g->kind == YxGetFrame::Kind::Jpeg ? 24 : g->v.bits;
    const bool decodable = c == BI_RGB || c == BI_RLE8 || c == BI_RLE4 || g->loadBuffer;
    if (!decodable) {
        if (g->codec) FreeLibrary(g->codec);
        delete g;
        return nullptr;
    }
    // Taken after the last failure exit, so those exits have no reference to give back.
    // AVIStreamGetFrameClose releases it.
    ++pavi->refs;
    g->stream = pavi;
    Track(g);
    return g;
}

// Returns a packed DIB: header, colour table, then rows. The memory belongs to pg and is replaced
// by the next frame or freed by the close, so callers must neither free nor keep it.
YXPLAT_API LPVOID AVIStreamGetFrame(PGETFRAME pg, LONG lPos) {
    if (!Live(pg)) return nullptr;
    const int64_t i = IndexOf(pg->stream, lPos);
    if (i < 0 || !Decode(pg, i)) return nullptr;
    const std::vector<uint8_t> f = FormatAt(pg->stream, i);
    // the stream's colours, and those palette changes have added
    uint32_t colors = 0;
    if (pg->outBits <= 8) {
        colors = pg->v.colors;
        for (const PaletteChange &c : pg->stream->s.palettes)
            if (c.sample <= i) colors = std::max<uint32_t>(colors, c.first + static_cast<uint32_t>(c.entries.size()));
        colors = std::min(colors, 1u << pg->outBits);
    }
    // For 320 by 240 at 8 bits with 256 colours: 40 + 1024 + 76800 = 77864 bytes.
    const size_t total = 40 + size_t{colors} * 4 + pg->v.frameBytes;
    // The old block goes only after decoding has succeeded, so a frame that cannot be decoded
    // leaves the earlier pointer valid.
    if (pg->dib) {
        GlobalUnlock(pg->dib);
        GlobalFree(pg->dib);
        pg->dib = nullptr;
    }
    pg->dib = GlobalAlloc(GMEM_MOVEABLE, total);
    auto *p = pg->dib ? static_cast<uint8_t *>(GlobalLock(pg->dib)) : nullptr;
    if (!p) return nullptr;
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = pg->v.width;
    h.biHeight = pg->v.height < 0 ? -pg->v.height : pg->v.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(pg->outBits);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(pg->v.frameBytes);
    h.biXPelsPerMeter = static_cast<LONG>(Le32(f.data() + 24));
    h.biYPelsPerMeter = static_cast<LONG>(Le32(f.data() + 28));
    h.biClrUsed = colors;
    std::memcpy(p, &h, 40);
    const uint32_t hsize = Le32(f.data());
    // Zeroed first because the stored table can be shorter than colors; the copy then takes the
    // smaller length and does not read past f.
    std::memset(p + 40, 0, size_t{colors} * 4);
    std::memcpy(p + 40, f.data() + hsize, std::min<size_t>(size_t{colors} * 4, f.size() - hsize));
    std::memcpy(p + 40 + size_t{colors} * 4, pg->pixels.data(), pg->v.frameBytes);
    return p;
}

YXPLAT_API HRESULT AVIStreamGetFrameClose(PGETFRAME pg) {
    if (!Live(pg)) return AVIERR_BADHANDLE;
    Untrack(pg);
    if (pg->dib) {
        GlobalUnlock(pg->dib);
        GlobalFree(pg->dib);
    }
    if (pg->codec) FreeLibrary(pg->codec);
    // Deletes the stream if its opener has already released it. It needs pg->stream, so it comes
    // before the delete.
    AVIStreamRelease(pg->stream);
    delete pg;
    return AVIERR_OK;
}
