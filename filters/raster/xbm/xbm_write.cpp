// XBM: saving 1-bit images as a char array, black pixels as set bits, the
// leftmost pixel in each value's least significant bit.
#include "flt_io.h"
#include "bit_reverse.h"
#include "save_session.h"

#include <cstdio>
#include <string>

using namespace yx::flt;

namespace {

// The file's name without its folder (split at '\' and '/'), spaces and dots
// turned into underscores.
std::string ImageName(const char *file) {
    const char *base = file;
    for (const char *q = file; *q; ++q)
        if (*q == '/' || *q == '\\') base = q + 1;
    std::string name(base);
    for (char &c : name)
        if (c == ' ' || c == '.') c = '_';
    return name;
}

} // namespace

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    const std::string name = ImageName(p->pszFile);
    if (p->nBitsPerPixel != 1) return YX_ERR_BPP;
    SaveSession s(p);
    int status = s.Start(1);
    if (status < 1) return status;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    Writer out(fh);
    if (out.Start(1024) != YX_OK) return -3;

    const int w = s.Width(), h = s.Height();
    std::string head = "#define " + name + "_width " + std::to_string(w) + " \n" + "#define " + name + "_height " +
                       std::to_string(h) + " \n" + "static unsigned char " + name + "_bits[] = { ";
    status = out.Write(head.data(), head.size());
    if (status != YX_OK) return status;

    RGBQUAD pal[256];
    s.Palette(pal, 2);
    const uint8_t flip = pal[0].rgbRed < 127 ? 0xFF : 0x00; // black pixels are set bits
    const size_t bytes = (static_cast<size_t>(w) + 7) / 8;
    std::string line;
    char value[16];
    const bool topDown = p->pBitmap->nViewPerspective == TOP_LEFT;
    for (int i = 0; i < h; ++i) {
        status = s.Row(topDown ? i : h - 1 - i);
        if (status != YX_OK) return status;
        line.assign(1, '\n');
        for (size_t k = 0; k < bytes; ++k) {
            std::snprintf(value, sizeof(value), " 0x%02x ,", kBitReverse[s.Buffer()[k] ^ flip]);
            line += value;
        }
        if (i + 1 == h) {
            line.pop_back();
            line += "}; \n";
        }
        status = out.Write(line.data(), line.size());
        if (status != YX_OK) return status;
    }
    return out.Flush();
}
