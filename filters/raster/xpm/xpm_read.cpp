// XPM: recognising files and loading them. Palette images of up to 256
// colours take one byte per pixel; larger colour counts are this system's
// deep form, one 2-character code per byte of each pixel.
#include "xpm_internal.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace yx::xpm {
namespace {

using namespace yx::flt;

// "/*" then "XPM" (any case) then "*/", blanks allowed before each part.
bool Signature(Reader &r) {
    if (r.Seek(0) != YX_OK) return false;
    // Takes the first byte that is neither space nor tab. Line breaks are not skipped, so a file
    // that starts with an empty line is not recognised.
    auto next = [&]() {
        int c;
        do c = r.Byte();
        while (c == ' ' || c == '\t');
        return c;
    };
    if (next() != '/') return false;
    if (r.Byte() != '*') return false;
    int c = next();
    if (c != 'X' && c != 'x') return false;
    c = r.Byte();
    if (c != 'P' && c != 'p') return false;
    c = r.Byte();
    if (c != 'M' && c != 'm') return false;
    if (next() != '*') return false;
    return r.Byte() == '/';
}

struct SizeLine {
    long long nWidth = 0, nHeight = 0, nColors = 0, nChars = 0;
};

// The first string of the file: 1, or -1 when longer than 80 characters or
// unterminated.
int ReadSizeLine(TextReader &t, SizeLine &s) {
    if (!t.ToOpeningQuote()) return -1;
    // Room for 81 characters and the closing zero.
    char line[82];
    int n = 0;
    for (;;) {
        const int c = t.Get();
        // The length is tested before the store: an 81st character is still stored, but the next
        // one, even the closing quote, then finds n at 81 and fails.
        if (c < 0 || n > 80) return -1;
        if (c == '"') break;
        line[n++] = static_cast<char>(c);
    }
    line[n] = 0;
    long long v[4] = {0, 0, 0, 0};
    const char *p = line;
    // Stops at the first missing number and leaves the rest 0, which callers reject through
    // nColors or nChars. Numbers after the fourth are ignored: "16 8 2 1 3 4" gives width 16,
    // height 8, 2 colours and 1 character.
    for (long long &x : v) {
        char *end = nullptr;
        x = std::strtoll(p, &end, 10);
        if (end == p) break;
        p = end;
    }
    s = {v[0], v[1], v[2], v[3]};
    return YX_OK;
}

// Depth from the declared colour count. The writer declares 2 to the power of bits - 1 for deep
// images, and those counts map back: 32768 gives 16, 8388608 gives 24 and 2147483648 gives 32.
int BitsFor(long long colors) {
    if (colors <= 256) return 8;
    if (colors <= 65535) return 16;
    if (colors > 2147483646LL) return 32;
    return 24;
}

// One word of a colour line: up to a blank or the closing quote.
int Word(TextReader &t, std::string &out, size_t max) {
    out.clear();
    for (;;) {
        const int c = t.Get();
        if (c < 0) return YX_ERR_READ;
        if (c == ' ' || c == '\t' || c == '"') {
            // The terminator goes back so that ColorLines can tell a closing quote from a blank.
            t.Unget(c);
            return YX_OK;
        }
        // Characters past max are read but dropped, so an overlong word neither fails nor spills
        // into the next one.
        if (out.size() < max) out += static_cast<char>(c);
    }
}

// State shared by the colour lines and the pixel rows: ColorLines fills codes, then Load looks up
// each code it reads with Code. The reader must therefore stay in file order.
struct Loader {
    FLTLOADPARAMS *p;
    TextReader &t;
    std::unordered_map<std::string, int> codes;

    // Reads n characters of a pixel code.
    int Code(int n, std::string &code) {
        code.clear();
        for (int i = 0; i < n; ++i) {
            const int c = t.Get();
            if (c < 0) return YX_ERR_READ;
            code += static_cast<char>(c);
        }
        return YX_OK;
    }

    // Maps the code of line i to i. For palette images it also fills pal[i] and sets transparent
    // to the index of a "None" colour; for deep images i is itself the byte value, so the colours
    // are parsed but not kept. The caller's pal must hold at least lines entries.
    int ColorLines(int lines, int chars, bool palette, RGBQUAD *pal, int &transparent) {
        std::string code, key, value;
        for (int i = 0; i < lines; ++i) {
            if (!t.ToOpeningQuote()) return YX_ERR_READ;
            // The code is read by count and not as a word, because a blank is a valid code
            // character.
            int status = Code(chars, code);
            if (status != YX_OK) return status;
            for (;;) {
                int c = t.SkipBlanks();
                if (c < 0) return YX_ERR_READ;
                if (c == '"') {
                    // SkipBlanks pushed the quote back; taking it here moves the reader outside
                    // the string.
                    t.Get();
                    break;
                }
                if ((status = Word(t, key, 2)) != YX_OK) return status;
                if (t.SkipBlanks() < 0) return YX_ERR_READ;
                if ((status = Word(t, value, 39)) != YX_OK) return status;
                if (t.SkipBlanks() < 0) return YX_ERR_READ;
                // An "s" key carries a symbolic name, not a colour.
                if (key.empty() || key[0] == 's') continue;
                const Rgb rgb = ParseColor(value);
                if (palette) {
                    pal[i] = {rgb.b, rgb.g, rgb.r, 0};
                    // A later key on the same line overrides an earlier one: "m None c #000000"
                    // first marks the line transparent, then takes the mark back.
                    if (IsNone(value)) transparent = i;
                    else if (transparent == i) transparent = -1;
                }
                // A code that occurs again on a later line takes that line's index.
                codes[code] = i;
                if (key[0] == 'c') {
                    // the colour key ends the line
                    do c = t.Get();
                    while (c >= 0 && c != '"');
                    if (c < 0) return YX_ERR_READ;
                    break;
                }
            }
        }
        return YX_OK;
    }
};

int Load(FLTLOADPARAMS *p, Reader &r) {
    TextReader t(r);
    SizeLine sz;
    // Callers see a bad size line as a parameter error here, while fltInfo reports it as a format
    // error.
    if (r.Seek(0) != YX_OK || ReadSizeLine(t, sz) != YX_OK) return YX_ERR_PARAMETER;
    if (sz.nColors <= 0 || sz.nChars <= 0) return YX_ERR_BPP;
    if (sz.nChars > kMaxCode) return YX_ERR_FORMAT;
    const bool palette = sz.nColors <= 256;
    const int bits = BitsFor(sz.nColors);
    if (CheckImageSize(sz.nWidth, sz.nHeight, bits) != YX_OK) return YX_ERR_FORMAT;
    struct_YORL_Bitmap *rb = p->pBitmap;
    // The bitmap must already have the size and depth that fltInfo reports for this file; nothing
    // is resized here.
    if (rb->nWidth != sz.nWidth || rb->nHeight != sz.nHeight || rb->nBitsPerPixel != bits) return YX_ERR_FORMAT;
    // In the deep form the declared count is not the number of lines: a 16-bit file may declare
    // 32768 colours, yet 256 lines with 2-character codes are read.
    const int chars = palette ? static_cast<int>(sz.nChars) : 2;
    const int lines = palette ? static_cast<int>(sz.nColors) : 256;
    const int bytes = bits / 8;

    Loader ld{p, t, {}};
    RGBQUAD pal[256] = {};
    int transparent = -1;
    int status = ld.ColorLines(lines, chars, palette, pal, transparent);
    if (status != YX_OK) return status;
    if (palette) {
        status = SetBitmapPalette(rb, pal, lines);
        if (status != YX_OK) return status;
        if (transparent >= 0) {
            // pixels of the colour "None" are the transparent ones
            rb->uFlags |= BITMAP_TRANSPARENCY;
            rb->crTransparency = 0x01000000u | static_cast<uint32_t>(transparent);
        }
    }
    rb->nOrder = ORDER_RGB;
    rb->nViewPerspective = TOP_LEFT;

    const size_t w = static_cast<size_t>(sz.nWidth);
    // At least as long as the bitmap's own row, so a callback that takes nBytesPerLine bytes stays
    // inside the buffer.
    std::vector<uint8_t> row(std::max<size_t>(w * bytes, static_cast<size_t>(std::max(rb->nBytesPerLine, 0))) + 4, 0);
    std::string code;
    for (long long y = 0; y < sz.nHeight; ++y) {
        if (!t.ToOpeningQuote()) return YX_ERR_READ;
        // One code per byte, not per pixel: a 24-bit row of 2 pixels has 6 codes, 12 characters.
        for (size_t i = 0; i < w * bytes; ++i) {
            status = ld.Code(chars, code);
            if (status != YX_OK) return status;
            const auto it = ld.codes.find(code);
            // A code that no colour line defined ends the load; rows already delivered stay with
            // the callback.
            if (it == ld.codes.end()) return YX_ERR_READ;
            row[i] = static_cast<uint8_t>(it->second);
        }
        int c;
        // Skips the rest of the row up to its comma. The last row may have none, so reaching the
        // end of the file is no error.
        do c = t.Get();
        while (c >= 0 && c != ',');
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y + 1 == sz.nHeight) flags |= READ_LAST_ROW;
        status = p->pfnReadCallback(p->pFileInfo, rb, row.data(), flags, static_cast<int>(y), 1, p->pUserData);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}

} // namespace
} // namespace yx::xpm

using namespace yx::xpm;
using namespace yx::flt;

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return YX_ERR_FORMAT;
    Reader r(p->hFile);
    // Signature moves the read position, so the file is rewound before the size line is read from
    // its start.
    if (!Signature(r) || r.Seek(0) != YX_OK) return YX_ERR_FORMAT;
    r.Buffer(4096);
    TextReader t(r);
    SizeLine sz;
    if (ReadSizeLine(t, sz) != YX_OK || sz.nColors <= 0 || sz.nChars <= 0) return YX_ERR_FORMAT;
    const int bits = BitsFor(sz.nColors);
    const int status = CheckImageSize(sz.nWidth, sz.nHeight, bits);
    if (status != YX_OK) return status;
    struct_file_information *fi = p->pFileInfo;
    fi->Format = FILE_XPM;
    fi->Width = static_cast<int32_t>(sz.nWidth);
    fi->Height = static_cast<int32_t>(sz.nHeight);
    fi->BitsPerPixel = bits;
    fi->Order = ORDER_RGB;
    fi->ViewPerspective = TOP_LEFT;
    fi->SizeMem = ImageBytes32(sz.nWidth, sz.nHeight, bits);
    std::memset(fi->Compression, 0, sizeof(fi->Compression));
    return YX_OK;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return -14;
    FileCloser closer{h};
    Reader r(h);
    r.Buffer(32767);
    // Strings, the map and the row buffer can throw; exceptions become status codes here and do
    // not cross the C interface.
    try {
        return Load(p, r);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    } catch (...) {
        return YX_ERR_FORMAT;
    }
}
