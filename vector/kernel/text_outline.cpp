// Glyph outlines of text lines, as a GDI path of the text would hold them:
// device units (y down), the cell's top at the line's y, quadratic pieces
// raised to cubic ones, every contour closed. Faces come from the
// metric-compatible Liberation fonts for the common face names.
#include "text_outline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

namespace yx::vec {

namespace {

constexpr const char *kFontDir = "/usr/share/fonts/truetype/liberation/";

std::string FontFile(const LOGFONTA &lf) {
    const char *face = lf.lfFaceName;
    std::string family = "LiberationSans";
    auto is = [&](const char *n) { return strncasecmp(face, n, std::strlen(n)) == 0; };
    if (is("Times") || is("Liberation Serif") || is("Serif") || is("Georgia")) family = "LiberationSerif";
    else if (is("Courier") || is("Liberation Mono") || is("Mono") || is("Consolas") || is("Lucida Console"))
        family = "LiberationMono";
    const bool bold = lf.lfWeight >= 600, italic = lf.lfItalic != 0;
    const char *style = bold && italic ? "-BoldItalic" : bold ? "-Bold" : italic ? "-Italic" : "-Regular";
    return std::string(kFontDir) + family + style + ".ttf";
}

// One FreeType library and one open face per font file for the process;
// faces are used unscaled, so sharing them needs only the lock.
struct Library {
    FT_Library lib = nullptr;
    std::mutex mu;
    std::map<std::string, FT_Face> faces;
    Library() {
        if (FT_Init_FreeType(&lib)) lib = nullptr;
    }
    ~Library() {
        if (lib) FT_Done_FreeType(lib); // the faces go with it
    }
    FT_Face Face(const std::string &file) { // caller holds mu
        auto it = faces.find(file);
        if (it != faces.end()) return it->second;
        FT_Face f = nullptr;
        if (FT_New_Face(lib, file.c_str(), 0, &f)) return nullptr;
        faces.emplace(file, f);
        return f;
    }
};

Library &Lib() {
    static Library l;
    return l;
}

struct Sink {
    std::vector<double> x, y;
    std::vector<uint8_t> t;
    double ox = 0, oy = 0, sx = 1, sy = 1; // font units to device
    double cx = 0, cy = 0;                 // current point, device
    bool open = false;
    void Close() {
        if (open && !t.empty()) t.back() |= VECTOR_PT_CLOSEFIGURE;
        open = false;
    }
    void Add(double px, double py, uint8_t type) {
        x.push_back(px);
        y.push_back(py);
        t.push_back(type);
        cx = px;
        cy = py;
    }
    double X(const FT_Vector *v) const { return ox + v->x * sx; }
    double Y(const FT_Vector *v) const { return oy - v->y * sy; }
};

int MoveTo(const FT_Vector *to, void *user) {
    auto *s = static_cast<Sink *>(user);
    s->Close();
    s->Add(s->X(to), s->Y(to), VECTOR_PT_MOVETO);
    s->open = true;
    return 0;
}

int LineTo(const FT_Vector *to, void *user) {
    auto *s = static_cast<Sink *>(user);
    s->Add(s->X(to), s->Y(to), VECTOR_PT_LINETO);
    return 0;
}

int ConicTo(const FT_Vector *c, const FT_Vector *to, void *user) {
    auto *s = static_cast<Sink *>(user);
    const double x0 = s->cx, y0 = s->cy, qx = s->X(c), qy = s->Y(c), x3 = s->X(to), y3 = s->Y(to);
    s->Add(x0 + 2.0 / 3 * (qx - x0), y0 + 2.0 / 3 * (qy - y0), VECTOR_PT_BEZIERTO);
    s->Add(x3 + 2.0 / 3 * (qx - x3), y3 + 2.0 / 3 * (qy - y3), VECTOR_PT_BEZIERTO);
    s->Add(x3, y3, VECTOR_PT_BEZIERTO);
    return 0;
}

int CubicTo(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user) {
    auto *s = static_cast<Sink *>(user);
    s->Add(s->X(c1), s->Y(c1), VECTOR_PT_BEZIERTO);
    s->Add(s->X(c2), s->Y(c2), VECTOR_PT_BEZIERTO);
    s->Add(s->X(to), s->Y(to), VECTOR_PT_BEZIERTO);
    return 0;
}

} // namespace

TextFace::~TextFace() = default; // the face stays open for the process

// Opens the face and sizes it as CreateFont(height, width) would; false
// when no face can be had.
bool OpenTextFace(const LOGFONTA &lf, int height, int width, TextFace *tf) {
    Library &l = Lib();
    if (!l.lib) return false;
    std::lock_guard<std::mutex> lock(l.mu);
    FT_Face f = l.Face(FontFile(lf));
    if (!f) return false;
    tf->face = f;
    const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    const double winAscent = os2 ? os2->usWinAscent : f->ascender;
    const double winDescent = os2 ? os2->usWinDescent : -f->descender;
    const double avg = os2 && os2->xAvgCharWidth ? os2->xAvgCharWidth : f->max_advance_width / 2.0;
    const double cellUnits = winAscent + winDescent;
    // positive heights name the cell, negative ones the em; 0 a default of 16
    double scale;
    if (height > 0) scale = height / cellUnits;
    else if (height < 0) scale = -height / static_cast<double>(f->units_per_EM);
    else scale = 16 / cellUnits;
    tf->scaleY = scale;
    tf->scaleX = scale;
    if (width > 0 && avg > 0) tf->scaleX = width / avg;
    tf->ascent = std::round(winAscent * scale);
    tf->height = std::round(cellUnits * scale);
    tf->aveWidth = std::round(avg * tf->scaleX);
    return true;
}

// Appends the outline of one line of text whose cell top is at (x, y).
bool AppendTextOutline(TextFace *tf, const char *text, size_t n, double x, double y, std::vector<double> *xs,
                       std::vector<double> *ys, std::vector<uint8_t> *types) {
    std::lock_guard<std::mutex> lock(Lib().mu);
    FT_Face f = static_cast<FT_Face>(tf->face);
    Sink s;
    s.sx = tf->scaleX;
    s.sy = tf->scaleY;
    FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    // TextOut places glyphs by their advances alone, without kerning
    double pen = x;
    for (size_t i = 0; i < n; ++i) {
        const FT_UInt g = FT_Get_Char_Index(f, static_cast<unsigned char>(text[i]));
        if (FT_Load_Glyph(f, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) return false;
        if (f->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            s.ox = pen;
            s.oy = y + tf->ascent;
            if (FT_Outline_Decompose(&f->glyph->outline, &funcs, &s)) return false;
            s.Close();
        }
        pen += f->glyph->metrics.horiAdvance * tf->scaleX;
    }
    xs->insert(xs->end(), s.x.begin(), s.x.end());
    ys->insert(ys->end(), s.y.begin(), s.y.end());
    types->insert(types->end(), s.t.begin(), s.t.end());
    return true;
}

} // namespace yx::vec
