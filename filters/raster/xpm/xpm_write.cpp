// XPM: saving 8-bit images with one or two characters per pixel, and 16-,
// 24- and 32-bit images in this system's deep form (256 gray code lines, one
// code per byte of each pixel).
#include "save_session.h"
#include "xpm_internal.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace yx::xpm;
using namespace yx::flt;

namespace {

// The file's title without its folder and from its first dot on, at most 40
// characters.
std::string ArrayName(const char *file) {
    const char *base = file;
    for (const char *q = file; *q; ++q)
        if (*q == '/' || *q == '\\') base = q + 1;
    std::string name(base);
    if (name.size() > 40) name.resize(40);
    if (const size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
    return name;
}

} // namespace

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    const int bits = p->nBitsPerPixel;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return YX_ERR_BPP;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    SaveSession s(p);
    int status = s.Start(bits);
    if (status < 1) return status;
    Writer out(fh);
    if (out.Start() != YX_OK) return YX_ERR_NO_MEMORY;

    const bool deep = bits > 8;
    RGBQUAD pal[256];
    int colors = 256;
    if (!deep) {
        colors = s.Colors(8);
        s.Palette(pal, colors);
    }
    const int chars = deep || colors > 64 ? 2 : 1;
    const uint64_t declared = deep ? uint64_t{1} << (bits - 1) : static_cast<uint64_t>(colors);
    const int w = s.Width(), h = s.Height();

    char text[160];
    std::string head = "/* XPM */\nstatic char *" + ArrayName(p->pszFile) + "[] = {\n" +
                       "/* width height num_colors chars_per_pixel */\n";
    std::snprintf(text, sizeof(text), "\"   %3d   %3d   %llu            %1d\",\n", w, h,
                  static_cast<unsigned long long>(declared), chars);
    head += text;
    head += "/* colors */\n";
    for (int i = 0; i < colors; ++i) {
        const uint8_t r = deep ? static_cast<uint8_t>(i) : pal[i].rgbRed;
        const uint8_t g = deep ? static_cast<uint8_t>(i) : pal[i].rgbGreen;
        const uint8_t b = deep ? static_cast<uint8_t>(i) : pal[i].rgbBlue;
        // 16-bit components as v * 257, so that other readers see 255 as 255
        if (chars == 1)
            std::snprintf(text, sizeof(text), "\"%c c #%02x%02x%02x%02x%02x%02x\",\n", kAlphabet[i], r, r, g, g, b, b);
        else
            std::snprintf(text, sizeof(text), "\"%c%c c #%02x%02x%02x%02x%02x%02x\",\n", kAlphabet[i / 64],
                          kAlphabet[i % 64], r, r, g, g, b, b);
        head += text;
    }
    head += "/* pixels */\n";
    status = out.Write(head.data(), head.size());
    if (status != YX_OK) return status;

    const int bytes = bits / 8;
    std::string line;
    line.reserve(static_cast<size_t>(w) * bytes * 2 + 8);
    const bool topDown = p->pBitmap->nViewPerspective == TOP_LEFT;
    for (int i = 0; i < h; ++i) {
        if (s.Row(topDown ? i : h - 1 - i) != YX_OK) return YX_ERR_FORMAT;
        const uint8_t *px = s.Buffer();
        line.assign(1, '"');
        for (size_t k = 0; k < static_cast<size_t>(w) * bytes; ++k) {
            // 8-bit values past the colour count wrap, as one-character codes must
            const unsigned v = deep ? px[k] : px[k] % static_cast<unsigned>(colors);
            if (chars == 2) line += kAlphabet[v / 64];
            line += kAlphabet[v % 64];
        }
        line += i + 1 < h ? "\",\n" : "\"\n};\n";
        status = out.Write(line.data(), line.size());
        if (status != YX_OK) return status;
    }
    return out.Flush();
}
