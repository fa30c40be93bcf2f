// PNM: saving PBM, PGM and PPM as text or binary. The maximum value written is
// that of the samples' depth (255, or 65535 for 16-bit samples).
#include "pnm_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace yx::pnm {
namespace {

using namespace yx::flt;

struct Form {
    int nType;
    int nSamples; // per pixel in the file
    bool bWide;   // 16-bit samples
};

// Format and depth pairs that can be written: 1, or -27.
int FormFor(int format, int bits, Form &f) {
    switch (format) {
    case FILE_PBM_ASCII: case FILE_PBM_BINARY:
        if (bits != 1) return YX_ERR_BPP;
        f = {format == FILE_PBM_ASCII ? 1 : 4, 1, false};
        return YX_OK;
    case FILE_PGM_ASCII: case FILE_PGM_BINARY:
        if (bits != 8 && bits != 16) return YX_ERR_BPP;
        f = {format == FILE_PGM_ASCII ? 2 : 5, 1, bits == 16};
        return YX_OK;
    case FILE_PPM_ASCII: case FILE_PPM_BINARY:
        if (bits != 24 && bits != 48) return YX_ERR_BPP;
        f = {format == FILE_PPM_ASCII ? 3 : 6, 3, bits == 48};
        return YX_OK;
    default:
        return YX_ERR_BPP;
    }
}

// Appends the decimal text of v and a space.
inline size_t PutNumber(char *out, uint32_t v) {
    char tmp[12];
    size_t n = 0;
    do tmp[n++] = static_cast<char>('0' + v % 10);
    while ((v /= 10) != 0);
    for (size_t i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
    out[n] = ' ';
    return n + 1;
}

} // namespace
} // namespace yx::pnm

using namespace yx::pnm;
using namespace yx::flt;

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    if (p->nSourceKind != 0) return YX_ERR_FORMAT;
    Form form{};
    int status = FormFor(p->nFormat, p->nBitsPerPixel, form);
    if (status != YX_OK) return status;
    const bool gray16 = form.nType == 2 || form.nType == 5 ? form.bWide : false;
    uint32_t flags = p->uFlags;
    if (gray16) flags |= SAVE_ORDER_GRAY;
    struct_YORL_Bitmap *rows = nullptr;
    uint8_t *buffer = nullptr;
    void *state = nullptr;
    struct End {
        FLTSAVEPARAMS *p;
        struct_YORL_Bitmap **rows;
        uint32_t *flags;
        uint8_t **buffer;
        void **state;
        ~End() { p->pfnEndRows(p->pBitmap, rows, flags, buffer, state); }
    } end{p, &rows, &flags, &buffer, &state};
    status = p->pfnStartRows(p->pBitmap, &rows, p->nBitsPerPixel, &flags, &buffer, 1, p->pfnSaveCallback,
                             p->pUserData, &state);
    if (status < 1) return status;

    const int64_t w = rows->nWidth, h = rows->nHeight;
    // palette rows: gray level of each index, and which bit value is white
    uint8_t levels[256] = {};
    bool oneIsWhite = true;
    if (p->nBitsPerPixel <= 8) {
        RGBQUAD pal[256] = {};
        const int n = 1 << p->nBitsPerPixel;
        if (rows->hPalette) Y_GetPaletteEntries(rows->hPalette, 0, n, pal);
        else if (state) std::memcpy(pal, static_cast<YorlSaveRowState *>(state)->Palette, sizeof(RGBQUAD) * n);
        for (int i = 0; i < n; ++i)
            levels[i] = static_cast<uint8_t>((2 * pal[i].rgbRed + 5 * pal[i].rgbGreen + pal[i].rgbBlue + 4) >> 3);
        if (n == 2) oneIsWhite = levels[1] >= levels[0];
    }
    // an 8-bit gray ramp: the samples are the levels
    bool ramp = p->nBitsPerPixel == 8;
    for (int i = 0; ramp && i < 256; ++i) ramp = levels[i] == i;

    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    Writer out(fh);
    if (out.Start() != YX_OK) return YX_ERR_NO_MEMORY;
    char header[96];
    int n;
    if (form.nType == 1 || form.nType == 4)
        n = std::snprintf(header, sizeof(header), "P%d%c%c Yorl Labs.%c%u %u%c", form.nType, '\n', '#', '\n',
                          static_cast<unsigned>(w), static_cast<unsigned>(h), '\n');
    else
        n = std::snprintf(header, sizeof(header), "P%d%c%c Yorl Labs.%c%u %u%c%03u%c", form.nType, '\n', '#', '\n',
                          static_cast<unsigned>(w), static_cast<unsigned>(h), '\n', form.bWide ? 65535u : 255u, '\n');
    status = out.Write(header, static_cast<size_t>(n));
    if (status != YX_OK) return status;

    const uint64_t samples = static_cast<uint64_t>(w) * form.nSamples;
    const uint64_t fileRow = form.nType == 4 ? (static_cast<uint64_t>(w) + 7) / 8
                             : form.nType == 1 ? 2 * static_cast<uint64_t>(w)
                             : form.nType <= 3 ? samples * 6
                                               : samples * (form.bWide ? 2 : 1);
    if (fileRow > 0x7FFFFFF0u) return YX_ERR_NO_MEMORY;
    auto *text = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(fileRow + 16)));
    if (!text) return YX_ERR_NO_MEMORY;
    struct FreeText {
        uint8_t *t;
        ~FreeText() { Y_OsFree(t); }
    } freeText{text};

    const bool up = p->pBitmap->nViewPerspective == BOTTOM_LEFT;
    const bool asIs = !form.bWide && (form.nType == 6 || (form.nType == 5 && ramp));
    if (asIs && !up && static_cast<uint64_t>(rows->nBytesPerLine) == samples) {
        // raw 8-bit RGB or gray-ramp rows without padding: many at a time, written past the buffer
        const int64_t batch = std::min<int64_t>(h, std::max<uint64_t>(1, (uint64_t{256} << 10) / samples));
        const OsBlock block(samples * static_cast<uint64_t>(batch));
        if (uint8_t *many = block.p) {
            for (int64_t i = 0; i < h; i += batch) {
                const int64_t n = std::min(batch, h - i);
                status = p->pfnGetRows(p->pBitmap, rows, many, static_cast<int>(i), static_cast<int>(n), flags,
                                       p->pfnSaveCallback, p->pUserData, state);
                if (status != YX_OK) return status;
                status = out.Write(many, static_cast<size_t>(samples * static_cast<uint64_t>(n)));
                if (status != YX_OK) return status;
            }
            return out.Flush();
        }
    }
    for (int64_t i = 0; i < h; ++i) {
        status = p->pfnGetRows(p->pBitmap, rows, buffer, static_cast<int>(up ? h - 1 - i : i), 1, flags,
                               p->pfnSaveCallback, p->pUserData, state);
        if (status != YX_OK) return status;
        size_t len = 0;
        switch (form.nType) {
        case 1:
            for (int64_t x = 0; x < w; ++x) {
                const bool white = GetPackedPixel(buffer, static_cast<uint32_t>(x), 1) == (oneIsWhite ? 1u : 0u);
                text[len++] = white ? '0' : '1';
                text[len++] = ' ';
            }
            break;
        case 4:
            len = static_cast<size_t>(fileRow);
            std::memcpy(text, buffer, len);
            if (oneIsWhite) InvertBytes(text, len);
            if (w % 8) text[len - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
            break;
        default:
            if (asIs) { // raw 8-bit RGB or a gray ramp: the row as it is
                status = out.Write(buffer, static_cast<size_t>(samples));
                if (status != YX_OK) return status;
                continue;
            }
            if (form.nType == 5 && !form.bWide) {
                for (uint64_t s = 0; s < samples; ++s) text[s] = levels[buffer[s]];
                len = static_cast<size_t>(samples);
                break;
            }
            for (uint64_t s = 0; s < samples; ++s) {
                uint32_t v;
                if (form.bWide) v = Le16(buffer + 2 * s);
                else if (form.nSamples == 1) v = levels[buffer[s]];
                else v = buffer[s];
                if (form.nType <= 3) {
                    len += PutNumber(reinterpret_cast<char *>(text) + len, v);
                } else if (form.bWide) {
                    text[len++] = static_cast<uint8_t>(v >> 8);
                    text[len++] = static_cast<uint8_t>(v);
                } else {
                    text[len++] = static_cast<uint8_t>(v);
                }
            }
            break;
        }
        status = out.Write(text, len);
        if (status != YX_OK) return status;
    }
    return out.Flush();
}
