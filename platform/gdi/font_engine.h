// Outline fonts through fontconfig and FreeType: faces found once per name
// and style, sized instances with GDI's text metrics, glyph advances, glyph
// images and glyph outlines (font_engine.cpp).
#pragma once

#include <yx/yxplatform.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace yx::plat {

// Face names the built-in fixed-pitch face keeps serving (raster faces of
// the system and fonts without a face name).
bool UsesBuiltinFace(const LOGFONTA &lf);

// Glyph coverage, 0..255 per pixel, placed relative to the pen on the
// baseline: column 0 is at pen x + left, row 0 at pen y - top (y down).
struct GlyphImage {
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> cover;
    std::vector<int> inked; // per row its first inked column and one past its last
};

// One contour element in device pixels (y down) relative to the pen:
// kind 0 move, 1 line, 3 cubic (three points: two controls, the end).
struct OutlinePoint {
    double x, y;
};
struct OutlineSink {
    std::function<void(OutlinePoint)> move, line;
    std::function<void(OutlinePoint, OutlinePoint, OutlinePoint)> cubic;
    std::function<void()> close;
};

// A face at one device size and escapement. Everything it answers is in
// device pixels; it is shared and safe to use from any thread.
class SizedFont {
public:
    struct Key {
        std::string file;
        int index = 0;
        int ppem = 0, xppem = 0, escapement = 0;
        bool fakeBold = false, fakeItalic = false;
        bool operator<(const Key &o) const;
    };
    // The instance for a logical font whose height and width are already in
    // device pixels (GDI's sign rules: > 0 cell, < 0 character, 0 default).
    // Null when no scalable face exists at all.
    static std::shared_ptr<SizedFont> Get(const LOGFONTA &lf, int deviceHeight, int deviceWidth);

    const TEXTMETRICA &Metrics() const { return tm_; }
    const std::string &Family() const { return family_; }
    int Ppem() const { return key_.ppem; }
    // Underline and strike-out: top row below (+) or above (-) the baseline
    // and thickness, in pixels.
    int underlineTop = 0, underlineSize = 1, strikeTop = 0, strikeSize = 1;

    // Advance of a code point (or a glyph index) in pixels.
    int Advance(uint32_t code, bool glyphIndex = false);
    // Renders a glyph with the pen at (penX, penY) in 26.6 fractions of a
    // device pixel; spans of coverage inside [clip) go to span(x, y, len,
    // cover). Small sizes are cached as images; large ones are rendered
    // straight into the clip box so that no bitmap grows with the size.
    void Render(uint32_t code, bool glyphIndex, bool mono, int penX, int penY, const RECT &clip,
                const std::function<void(int x, int y, int len, const uint8_t *cover)> &span);
    // The glyph's outline with the pen at the origin (y down, pixels).
    bool Outline(uint32_t code, bool glyphIndex, const OutlineSink &sink);
    // The same outline appended as ops (0 move, 1 line, 3 cubic with three
    // points, 4 close) and their points.
    bool OutlineOps(uint32_t code, bool glyphIndex, std::vector<uint8_t> &ops, std::vector<OutlinePoint> &pts);

    ~SizedFont();
    SizedFont(const SizedFont &) = delete;
    SizedFont &operator=(const SizedFont &) = delete;

private:
    SizedFont() = default;
    struct Impl;
    bool ReadOutline(Impl &im, uint32_t code, bool glyphIndex, std::vector<uint8_t> &ops,
                     std::vector<OutlinePoint> &pts);
    struct CachedOutline;
    const CachedOutline *Cached(uint32_t code, bool glyphIndex, CachedOutline &fresh);
    std::unique_ptr<Impl> impl_;
    Key key_;
    TEXTMETRICA tm_{};
    std::string family_;
};

// Whether a face name asked for is a common name whose metric-compatible
// face `family` stands in for it (Arial for Liberation Sans and so on):
// such fonts keep the name asked for.
bool MetricAliasOf(const std::string &asked, const std::string &family);

// Windows-1252 to Unicode (control codes and the unassigned five map to
// themselves).
uint32_t AnsiToUnicode(unsigned char c);

} // namespace yx::plat
