// The page markup the engine answers: records "[letter;field;...]" with the
// recognized text between them.
//   [p;P|L;width;height;xdpi;ydpi]           the page, sizes in 1/254 inch
//   [x;n;0;left;top;right;bottom]            an image zone
//   [t;n;0;0;0;0;0;0;0;top;left;right;bottom] a text zone (one text line)
//   [v;points][b;left;top;right;bottom;confidence;0]word
//   [h] a space, [N;S] a line end inside a paragraph, [N;H] a paragraph end,
//   [V;0;4] the blank line between blocks; "[[" is a "[" of the text.
#include "engine_internal.h"

#include <cstdio>

namespace icr {

namespace {

// Inclusive edges in 1/254 inch; rounded up so that the reader's
// truncating conversion back to pixels lands within a pixel.
long Units(long px, int dpi) {
    if (dpi <= 0) dpi = 300;
    return (px * 254 + dpi - 1) / dpi;
}

void BoxFields(std::string &out, const Box &b, int xres, int yres) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%ld;%ld;%ld;%ld", Units(b.left, xres), Units(b.top, yres),
                  Units(b.right - 1 < b.left ? b.left : b.right - 1, xres),
                  Units(b.bottom - 1 < b.top ? b.top : b.bottom - 1, yres));
    out += buf;
}

void Text(std::string &out, const std::string &s) {
    for (char c : s) {
        if (c == '[') out += '[';
        out += c;
    }
}

}  // namespace

std::string ToMarkupCharacters(const char *utf8) {
    std::string out;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8);
    while (p && *p) {
        uint32_t cp;
        int n;
        if (*p < 0x80) { cp = *p; n = 1; }
        else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; n = 2; }
        else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; n = 3; }
        else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; n = 4; }
        else { ++p; out += '?'; continue; }
        int i = 1;
        for (; i < n && (p[i] & 0xC0) == 0x80; ++i) cp = (cp << 6) | (p[i] & 0x3F);
        p += i;
        if (i < n) { out += '?'; continue; }
        if (cp == '\n' || cp == '\r' || cp == '\t') continue;
        switch (cp) {
        case 0x2018: out += char(129); break;
        case 0x2019: out += char(130); break;
        case 0x201C: out += char(131); break;
        case 0x201D: out += char(132); break;
        case 0x2013: case 0x2014: out += char(133); break;
        case 0x2022: out += char(134); break;
        case 0xFB01: out += "fi"; break;
        case 0xFB02: out += "fl"; break;
        default:
            if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) break;
            out += cp < 0x100 ? char(cp) : '?';
        }
    }
    return out;
}

std::string WriteMarkup(const std::vector<Block> &blocks, int width, int height, int xres, int yres) {
    std::string out;
    char buf[160];
    std::snprintf(buf, sizeof buf, "[p;%c;%ld;%ld;%d;%d]\n", width > height ? 'L' : 'P',
                  Units(width, xres), Units(height, yres), xres, yres);
    out += buf;
    int zone = 0;
    bool first = true;
    for (const Block &bl : blocks) {
        if (bl.image) {
            std::snprintf(buf, sizeof buf, "[x;%d;0;", ++zone);
            out += buf;
            BoxFields(out, bl.box, xres, yres);
            out += "]\n";
            continue;
        }
        if (bl.lines.empty()) continue;
        if (!first) out += "[V;0;4]\n";
        first = false;
        for (const Line &ln : bl.lines) {
            std::snprintf(buf, sizeof buf, "[t;%d;0;0;0;0;0;0;0;%ld;%ld;%ld;%ld]", ++zone, Units(ln.box.top, yres),
                          Units(ln.box.left, xres), Units(ln.box.right - 1, xres), Units(ln.box.bottom - 1, yres));
            out += buf;
            bool firstWord = true;
            for (const Word &w : ln.words) {
                if (w.text.empty()) continue;
                if (!firstWord) out += "[h]";
                firstWord = false;
                std::snprintf(buf, sizeof buf, "[v;%d][b;", w.points);
                out += buf;
                BoxFields(out, w.box, xres, yres);
                std::snprintf(buf, sizeof buf, ";%d;0]", w.conf);
                out += buf;
                Text(out, w.text);
            }
            out += ln.paragraphEnd ? "[N;H]\n" : "[N;S]\n";
        }
    }
    return out;
}

}  // namespace icr
