// Format detection by the first bytes of a file.
#include "detect.h"

#include <cstring>

namespace yx::file {
namespace {

uint32_t Le32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint32_t Be32(const uint8_t *p) { return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool ReadAt(YFILE h, int32_t pos, void *buf, uint32_t n) {
    if (Y_RedirectedSeek(h, pos, 0) != pos) return false;
    return Y_RedirectedRead(h, buf, n) == static_cast<int>(n);
}

// Icon and cursor files: the first entry's image must be a 40-byte DIB header.
bool IconDeepTest(YFILE h, const uint8_t *b) {
    if (!(b[0] == 0 && b[1] == 0 && b[3] == 0 && (b[2] == 1 || b[2] == 2) && Le16(b + 4) > 0)) return false;
    uint8_t off[4];
    if (!ReadAt(h, 18, off, 4)) return false;
    uint32_t pos = Le32(off);
    if (pos > 0x7FFFFFFFu) return false;
    uint8_t size[4];
    if (!ReadAt(h, static_cast<int32_t>(pos), size, 4)) return false;
    return Le32(size) == 40;
}

} // namespace

int DetectFormatSignature(YFILE h) {
    uint8_t b[8];
    if (Y_RedirectedSeek(h, 0, 0) != 0) return kDetectNone;
    int got = Y_RedirectedRead(h, b, 8);
    if (got == 0) return kDetectEmpty;
    if (got != 8) return kDetectNone;
    const uint32_t dw = Le32(b);
    auto is = [&](const char *s) { return std::memcmp(b, s, std::strlen(s)) == 0; };

    if (b[0] == 0x4C && b[1] == 0 && b[2] == 0 && b[3] == 0) return kDetectShortcut;
    if (is("II") || is("MM")) return kTIF;
    if (is("BM")) return kBMP;
    if (IconDeepTest(h, b)) return kBMP;
    if (is("%PDF")) return kPDF;
    if (dw == 0x0000DCDCu) return kFAX;
    if (is("8BPS")) return kPSD;
    if (is("%!PS")) return kDetectPostScript;
    if (dw == 0x956AA659u) return kRAS;
    if (dw == 0xC6D3D0C5u) return kEPS;
    if (is("GIF")) return kGIF;
    if (dw == 0x3ADE68B1u) return kPCX;
    if (b[0] == 0x0A && b[1] <= 5 &&
        (b[3] == 1 || b[3] == 2 || b[3] == 3 || b[3] == 4 || b[3] == 8 || b[3] == 24))
        return kPCX;
    if (std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return kPNG;
    if ((is("Da") || is("Li")) && (std::memcmp(b + 2, "nM", 2) == 0 || std::memcmp(b + 2, "nS", 2) == 0))
        return kMSP;
    if (b[0] == 0x0B && b[1] == '#' && (b[2] == 100 || b[2] == 200)) return kWFX;
    if (is("Yorl") || (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)) return kCMP;
    if (is("YxRI") || is("YxRi")) return kYMB;
    if (is("YORL")) {
        uint8_t more[18];
        if (Y_RedirectedSeek(h, 4, 0) == 4) {
            if (Y_RedirectedRead(h, more, 18) != 18) return kDetectNone;
            return more[16] == 1 ? kYMA : kCMP;
        }
    }
    if (dw == 0xFFFFFFFFu && Le32(b + 4) == 0xFFFFFFFFu) {
        uint8_t pcd[4];
        if (Y_RedirectedSeek(h, 2048, 0) == 2048) {
            if (Y_RedirectedRead(h, pcd, 4) != 4) return kDetectNone;
            if (std::memcmp(pcd, "PCD_", 4) == 0) return kPCD;
        }
    }
    if (std::memcmp(b, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0 ||
        std::memcmp(b, "\x0E\x11\xFC\x0D\xD0\xCF\x11\xE0", 8) == 0)
        return kDetectCompound;
    if (is("VECDUMP1") || is("RASDUMP1")) return kVEC;
    if (b[0] == 0 && (b[1] & 0xE0) == 0x20) return kCGM;
    if (is("%!")) return kPDF;
    if (b[0] == 0x08 && b[1] == 0x09) return kDetectIntergraph;
    if (b[0] == 0x50 && b[1] == 0xC3) return kCLP;
    if (b[0] == 0x01 && b[1] == 0xDA) return kSGI;
    if (b[0] == 0x01 && b[1] == 0xFF) return kDRW;
    if (Le16(b + 4) == 0xAF11 || Le16(b + 4) == 0xAF12) return kFLC;
    if (b[4] == 0 && b[5] == 0 && b[6] == 0 && ((b[7] == 7 && Be32(b) >= 100) || (b[7] == 6 && Be32(b) >= 40)))
        return kXWD;
    if (is("RIFF")) return kDetectRiff;
    if (is("CAT ") || is("FORM") || is("LIST")) return kIFF;
    if (is("AC101") && (b[5] == '2' || b[5] == '3' || b[5] == '4')) return kDWG;
    if (is("(DWF V")) return kDWF;

    uint8_t t[22];
    if (!ReadAt(h, 0, t, 18)) return kDetectNone;
    if ((t[1] == 0 || t[1] == 1) &&
        (t[2] == 1 || t[2] == 2 || t[2] == 3 || t[2] == 9 || t[2] == 10 || t[2] == 11) && Le16(t + 12) != 0 &&
        Le16(t + 14) != 0 && (t[16] == 8 || t[16] == 16 || t[16] == 24 || t[16] == 32))
        return kTGA;

    if (!ReadAt(h, 0, t, 22)) return kDetectNone;
    if (Le32(t) != 0x9AC6CDD7u && Y_RedirectedSeek(h, 0, 0) != 0) return kDetectNone;
    uint8_t w[18];
    if (Y_RedirectedRead(h, w, 18) != 18) return kDetectNone;
    if (Le16(w + 4) == 0x0300 || Le16(w + 2) == 9) return kWMF;

    uint8_t g[16];
    if (!ReadAt(h, 0, g, 16)) return kDetectNone;
    if (g[0] == 0xFF && g[1] == 0x57 && g[2] == 0x50 && g[3] == 0x43 && g[10] == 1) return kWPG;
    return kDetectNone;
}

int ProbeHint(YFILE h) {
    uint8_t b[20];
    if (!ReadAt(h, 0, b, 20)) return kNoSlot;
    auto space = [](uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#'; };
    if (b[0] == 'P' && b[1] >= '1' && b[1] <= '7' && space(b[2])) return kPNM;
    if (std::memcmp(b, "/* XPM */", 9) == 0) return kXPM;
    if (std::memcmp(b, "#define ", 8) == 0) return kXBM;
    // a JBIG header: no fill byte, lowest layer <= highest, a known plane count, both sides set
    const uint8_t p = b[2];
    if (b[3] == 0 && b[0] <= b[1] && ((p >= 1 && p <= 8) || p == 12 || p == 16 || p == 24 || p == 32) &&
        Be32(b + 4) != 0 && Be32(b + 8) != 0 && b[17] == 0 && b[18] <= 3)
        return kJBG;
    // MPEG video: a sequence header or a pack first, or transport stream
    // packets (188 bytes, or 192 with a time stamp ahead of each)
    if (b[0] == 0 && b[1] == 0 && b[2] == 1 && (b[3] == 0xB3 || b[3] == 0xBA)) return kMPG;
    auto sync = [&](int32_t first, int32_t step) {
        for (int k = 0; k < 3; ++k) {
            uint8_t c = 0;
            if (!ReadAt(h, first + k * step, &c, 1) || c != 0x47) return false;
        }
        return true;
    };
    if ((b[0] == 0x47 && sync(0, 188)) || (b[4] == 0x47 && sync(4, 192))) return kMPG;
    return kNoSlot;
}

} // namespace yx::file
