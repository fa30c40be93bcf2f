// Outline fonts: fontconfig finds the face for a name and style (its
// metric aliases send Arial, Times New Roman and Courier New to the
// Liberation faces), FreeType sizes and rasterises it. Faces, matches and
// sized instances are cached; every FreeType call runs under one lock.
#include "font_engine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_GLYPH_H
#include FT_TRUETYPE_TABLES_H

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <type_traits>
#include <unordered_map>

// FreeType and fontconfig are opened at the first font call rather than
// linked: a process that draws no text maps neither (nor the PNG, Brotli and
// expat libraries they bring).
#define YX_FREETYPE_CALLS(X) \
    X(FT_Activate_Size) \
    X(FT_Done_Face) \
    X(FT_Done_Size) \
    X(FT_Get_Char_Index) \
    X(FT_Get_Sfnt_Table) \
    X(FT_Init_FreeType) \
    X(FT_Load_Glyph) \
    X(FT_Matrix_Multiply) \
    X(FT_MulFix) \
    X(FT_New_Face) \
    X(FT_New_Size) \
    X(FT_Outline_Decompose) \
    X(FT_Outline_EmboldenXY) \
    X(FT_Outline_Render) \
    X(FT_Outline_Translate) \
    X(FT_Render_Glyph) \
    X(FT_Select_Charmap) \
    X(FT_Set_Pixel_Sizes) \
    X(FT_Set_Transform)
// The two lists drive the member declarations and the dlsym binding below. A further library call
// needs an entry in its list and a matching #define after Libraries(), or it would be left as a
// direct reference to a library that is not linked.
#define YX_FONTCONFIG_CALLS(X) \
    X(FcConfigSubstitute) \
    X(FcDefaultSubstitute) \
    X(FcFontMatch) \
    X(FcInit) \
    X(FcPatternAddBool) \
    X(FcPatternAddInteger) \
    X(FcPatternAddString) \
    X(FcPatternCreate) \
    X(FcPatternDestroy) \
    X(FcPatternGetInteger) \
    X(FcPatternGetString)
namespace {
// A table of function pointers, one per listed call and named after it. Test ok before calling
// through any of them: after a failed load some or all of the pointers are null.
struct FontLibraries {
    bool ok = false; // every call bound
// decltype takes the pointer type from the library header's own declaration, so a call through the
// member is type-checked like a direct call.
#define YX_MEMBER(n) decltype(&::n) n = nullptr;
    YX_FREETYPE_CALLS(YX_MEMBER)
    YX_FONTCONFIG_CALLS(YX_MEMBER)
#undef YX_MEMBER
};
// Loads both libraries on the first call and returns the same table from then on. The static local
// makes that first load happen once even when several threads arrive together. A failed load is
// kept as well and not tried again.
const FontLibraries &Libraries() {
    static const FontLibraries libs = [] {
        FontLibraries l;
        // RTLD_NOW resolves the library's own references here, so a broken installation fails at
        // dlopen and not in the middle of drawing. RTLD_LOCAL keeps its symbols out of the lookup
        // of libraries loaded later.
        void *ft = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
        void *fc = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!ft || !fc) return l;
        bool all = true;
// Makes a binder for one library handle. The generic lambda takes each member by reference and
// casts the dlsym result to that member's own type; a single missing symbol turns all to false for
// good.
#define YX_BIND(lib) [&](auto &fn, const char *name) { \
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name)); \
            all = all && fn != nullptr; }
        auto bindFt = YX_BIND(ft);
        auto bindFc = YX_BIND(fc);
#undef YX_BIND
#define YX_FT(n) bindFt(l.n, #n);
#define YX_FC(n) bindFc(l.n, #n);
        YX_FREETYPE_CALLS(YX_FT)
        YX_FONTCONFIG_CALLS(YX_FC)
#undef YX_FT
#undef YX_FC
        l.ok = all;
        return l;
    }();
    return libs;
}
} // namespace
// From here on the plain library names go through the table. These defines must stay below the
// struct and Libraries(): placed earlier, they would rewrite the names in the member declarations.
// A macro is not expanded again inside its own expansion, so the member name on the right stays as
// written.
#define FT_Activate_Size Libraries().FT_Activate_Size
#define FT_Done_Face Libraries().FT_Done_Face
#define FT_Done_Size Libraries().FT_Done_Size
#define FT_Get_Char_Index Libraries().FT_Get_Char_Index
#define FT_Get_Sfnt_Table Libraries().FT_Get_Sfnt_Table
#define FT_Init_FreeType Libraries().FT_Init_FreeType
#define FT_Load_Glyph Libraries().FT_Load_Glyph
#define FT_Matrix_Multiply Libraries().FT_Matrix_Multiply
#define FT_MulFix Libraries().FT_MulFix
#define FT_New_Face Libraries().FT_New_Face
#define FT_New_Size Libraries().FT_New_Size
#define FT_Outline_Decompose Libraries().FT_Outline_Decompose
#define FT_Outline_EmboldenXY Libraries().FT_Outline_EmboldenXY
#define FT_Outline_Render Libraries().FT_Outline_Render
#define FT_Outline_Translate Libraries().FT_Outline_Translate
#define FT_Render_Glyph Libraries().FT_Render_Glyph
#define FT_Select_Charmap Libraries().FT_Select_Charmap
#define FT_Set_Pixel_Sizes Libraries().FT_Set_Pixel_Sizes
#define FT_Set_Transform Libraries().FT_Set_Transform
#define FcConfigSubstitute Libraries().FcConfigSubstitute
#define FcDefaultSubstitute Libraries().FcDefaultSubstitute
#define FcFontMatch Libraries().FcFontMatch
#define FcInit Libraries().FcInit
#define FcPatternAddBool Libraries().FcPatternAddBool
#define FcPatternAddInteger Libraries().FcPatternAddInteger
#define FcPatternAddString Libraries().FcPatternAddString
#define FcPatternCreate Libraries().FcPatternCreate
#define FcPatternDestroy Libraries().FcPatternDestroy
#define FcPatternGetInteger Libraries().FcPatternGetInteger
#define FcPatternGetString Libraries().FcPatternGetString


namespace yx::plat {

// A glyph outline as ops (0 move, 1 line, 3 cubic, 4 close) and points.
struct SizedFont::CachedOutline {
    // False records that the glyph could not be read as an outline, so the failure is cached too.
    // A blank glyph such as a space can be true with both vectors empty.
    bool ok = false;
    std::vector<uint8_t> ops;
    std::vector<OutlinePoint> pts;
};

// The state of one sized instance. It owns size, which the destructor releases, but borrows face
// from the engine's map, where several instances may share it. The caches are read and changed
// under E().mu.
struct SizedFont::Impl {
    FT_Face face = nullptr;
    FT_Size size = nullptr;
    // The identity in 16.16 fixed point, where 0x10000 is 1.0.
    FT_Matrix matrix{0x10000, 0, 0, 0x10000};
    bool transformed = false;
    int boldStrength = 0; // 26.6, fake bold only
    std::unordered_map<uint64_t, int> advances;
    std::unordered_map<uint64_t, GlyphImage> images;
    // Sum of the coverage bytes held in images, compared with kMaxImageBytes. It has to be reset
    // whenever images is cleared.
    size_t imageBytes = 0;
    std::unordered_map<uint64_t, CachedOutline> outlines;
    size_t outlinePoints = 0;
};

namespace {

// Glyph images are cached up to this size; larger glyphs are rendered
// straight into the clip box.
constexpr int kMaxCachedPpem = 256;
// This limit applies to each sized instance, not to the whole process.
constexpr size_t kMaxImageBytes = 8u << 20;
// Sizes beyond this are clamped (GDI's own limit on a font's height).
constexpr int kMaxPpem = 16384;
// A soft limit: instances still in use elsewhere are not evicted, so the map can grow beyond it.
constexpr size_t kMaxInstances = 64;
// Outline points kept per sized instance (16 bytes each).
constexpr size_t kMaxOutlinePoints = 1u << 20;

// The outcome of a font search. file and index name a face within a font file; the fake flags say
// which parts of the requested style the face lacks and have to be synthesised.
struct Match {
    bool ok = false;
    std::string file, family;
    int index = 0;
    bool fakeBold = false, fakeItalic = false;
};

// Process-wide state under one mutex. A FreeType face has one active size, one transform and one
// glyph slot, and instances share faces, so the steps from activating a size to reading the slot
// must run under mu without a break.
struct Engine {
    std::mutex mu;
    FT_Library lib = nullptr;
    bool fontconfig = false;
    std::map<std::string, Match> matches;
    // Null is stored for files that could not be used. Open faces stay open, because sized
    // instances keep raw pointers to them.
    std::map<std::pair<std::string, int>, FT_Face> faces;
    std::map<SizedFont::Key, std::shared_ptr<SizedFont>> sized;
};

// Lives for the whole process: fonts may be used from destructors of other
// statics.
Engine &E() {
    static Engine *e = [] {
        auto *n = new Engine;
        // ok must be tested first, since FT_Init_FreeType is itself a call through the table. A
        // null lib makes OpenFace fail for each file, which callers see as no font.
        if (!Libraries().ok || FT_Init_FreeType(&n->lib)) n->lib = nullptr;
        n->fontconfig = Libraries().ok && FcInit() == FcTrue;
        return n;
    }();
    return *e;
}

// Lowers byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values other than EOF, which bytes from 0x80 up would be where char is signed.
std::string Lower(const char *s) {
    std::string r;
    for (; *s; ++s) r += static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
    return r;
}

// Caller holds E().mu.
Match FindFace(const std::string &name, int weight, bool italic) {
    Engine &e = E();
    // Weights collapse to two classes, so 700 and 900 share one match and 500 counts as regular.
    const bool bold = weight >= 600;
    // The key is the lowered name plus style letters: bold italic Arial gives "arial|bi", plain
    // Arial "arial|".
    const std::string key = Lower(name.c_str()) + (bold ? "|b" : "|") + (italic ? "i" : "");
    auto it = e.matches.find(key);
    if (it != e.matches.end()) return it->second;
    Match m;
    if (e.fontconfig) {
        FcPattern *p = FcPatternCreate();
        if (!name.empty()) FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.c_str()));
        FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(p, FC_SCALABLE, FcTrue);
        // fontconfig expects this order: the configuration's substitutions (which bring in the
        // aliases), then the defaults for what is still unset, then the match.
        FcConfigSubstitute(nullptr, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult r;
        FcPattern *found = FcFontMatch(nullptr, p, &r);
        FcPatternDestroy(p);
        if (found) {
            FcChar8 *file = nullptr, *family = nullptr;
            int index = 0, w = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
                m.ok = true;
                // The strings returned by FcPatternGetString belong to found, so they are copied
                // before found is destroyed.
                m.file = reinterpret_cast<const char *>(file);
                FcPatternGetInteger(found, FC_INDEX, 0, &index);
                m.index = index;
                if (FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch && family)
                    m.family = reinterpret_cast<const char *>(family);
                FcPatternGetInteger(found, FC_WEIGHT, 0, &w);
                FcPatternGetInteger(found, FC_SLANT, 0, &slant);
                // Bold is made up when the best match is lighter than demibold. An oblique face
                // counts as italic below, since only a roman slant asks for the shear.
                m.fakeBold = bold && w < FC_WEIGHT_DEMIBOLD;
                m.fakeItalic = italic && slant == FC_SLANT_ROMAN;
            }
            FcPatternDestroy(found);
        }
    }
    // Failed searches are stored too, so a name without a match costs one search and not one per
    // call.
    e.matches.emplace(key, m);
    return m;
}

// Caller holds E().mu.
FT_Face OpenFace(const std::string &file, int index) {
    Engine &e = E();
    auto key = std::make_pair(file, index);
    auto it = e.faces.find(key);
    if (it != e.faces.end()) return it->second;
    FT_Face f = nullptr;
    // Besides files that fail to open, this rejects faces without scalable outlines and those with
    // a zero em, which the size arithmetic in Get relies on. f is still null if FT_New_Face itself
    // failed, hence the check before FT_Done_Face.
    if (!e.lib || FT_New_Face(e.lib, file.c_str(), index, &f) || !FT_IS_SCALABLE(f) || f->units_per_EM == 0) {
        if (f) FT_Done_Face(f);
        f = nullptr;
    } else {
        FT_Select_Charmap(f, FT_ENCODING_UNICODE);
    }
    e.faces.emplace(key, f);
    return f;
}

// Computes a * b / c rounded to nearest, halves away from zero, for a positive c: 7 * 1 / 2 gives
// 4 and -7 * 1 / 2 gives -4. A zero c yields 0, and the result is clamped to the int range.
int MulDivRound(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    const int64_t n = a * b;
    const int64_t q = n >= 0 ? (n + c / 2) / c : -((-n + c / 2) / c);
    return static_cast<int>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// Font units to rounded pixels at a 16.16 scale.
int Scale(FT_Long v, FT_Fixed scale) { return static_cast<int>((FT_MulFix(v, scale) + 32) >> 6); }

// Windows-1252's 0x80-0x9F.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Embedded bitmaps are refused so that glyphs arrive as outlines, which emboldening, the transform
// and path output need. Above 1000 ppem the mono target is dropped together with hinting.
int LoadFlags(bool mono, int ppem) {
    int flags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;
    // hinting programs at huge sizes only cost time
    if (ppem > 1000) flags |= FT_LOAD_NO_HINTING;
    else if (mono) flags |= FT_LOAD_TARGET_MONO;
    return flags;
}

} // namespace

// The character set outranks the name: OEM_CHARSET picks the bitmap face even for "Arial". An
// empty name picks it too. The name comparison ignores case.
bool UsesBuiltinFace(const LOGFONTA &lf) {
    if (lf.lfCharSet == OEM_CHARSET) return true;
    // The extra byte keeps the copy terminated when the name fills all LF_FACESIZE bytes.
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
    const std::string n = Lower(name);
    static const char *const raster[] = {"", "fixed", "system", "terminal", "fixedsys", "ms sans serif", "ms serif",
                                         "small fonts"};
    for (const char *r : raster)
        if (n == r) return true;
    return false;
}

bool MetricAliasOf(const std::string &asked, const std::string &family) {
    static const char *const pairs[][2] = {
        {"arial", "liberation sans"},           {"helvetica", "liberation sans"},
        {"arial narrow", "liberation sans narrow"}, {"times new roman", "liberation serif"},
        {"times", "liberation serif"},          {"courier new", "liberation mono"},
        {"courier", "liberation mono"}};
    const std::string a = Lower(asked.c_str()), f = Lower(family.c_str());
    if (a == f) return true;
    for (const auto &p : pairs)
        if (a == p[0] && f == p[1]) return true;
    return false;
}

// Only 0x80-0x9F differ from Latin-1: 0x80 becomes 0x20AC, while 0xE9 stays 0xE9.
uint32_t AnsiToUnicode(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c; }

// The order used by the cache of sized instances. A field added to Key must join both lists, or
// instances differing in that field alone would be taken for the same one.
bool SizedFont::Key::operator<(const Key &o) const {
    return std::tie(file, index, ppem, xppem, escapement, fakeBold, fakeItalic) <
           std::tie(o.file, o.index, o.ppem, o.xppem, o.escapement, o.fakeBold, o.fakeItalic);
}

// Takes E().mu, so the last reference to a sized instance must not be released while that lock is
// held. The face stays with the engine.
SizedFont::~SizedFont() {
    if (impl_ && impl_->size) {
        std::lock_guard<std::mutex> lock(E().mu);
        FT_Done_Size(impl_->size);
    }
}

std::shared_ptr<SizedFont> SizedFont::Get(const LOGFONTA &lf, int deviceHeight, int deviceWidth) {
    Engine &e = E();
    // instances evicted here are freed after the lock is let go (their
    // destructor takes it)
    std::vector<std::shared_ptr<SizedFont>> dropped;
    std::lock_guard<std::mutex> lock(e.mu);
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
    const Match m = FindFace(name, lf.lfWeight, lf.lfItalic != 0);
    if (!m.ok) return nullptr;
    FT_Face face = OpenFace(m.file, m.index);
    if (!face) return nullptr;

    const TT_OS2 *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const TT_HoriHeader *hhea = static_cast<TT_HoriHeader *>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const TT_Postscript *post = static_cast<TT_Postscript *>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    const int upem = face->units_per_EM;
    // These descents are positive downwards, whereas FreeType's descender and the hhea Descender
    // are normally negative, hence the sign changes. The OS/2 value is already positive.
    int winAscent = face->ascender, winDescent = -face->descender;
    // A version of 0xFFFF is FreeType's mark for a font without an OS/2 table, so the other fields
    // are not read then.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
        winAscent = os2->usWinAscent, winDescent = os2->usWinDescent;
    else if (hhea)
        winAscent = hhea->Ascender, winDescent = -hhea->Descender;
    if (winAscent + winDescent <= 0) winAscent = upem, winDescent = 0;

    // a positive height is the cell (ascent + descent), a negative one the
    // character height (the em); 0 asks for the default
    int64_t height = deviceHeight == 0 ? 16 : deviceHeight;
    // With an em of 2048 and a cell of 2300 units, a height of 16 gives 2048 * 16 / 2300, rounded
    // to 14 ppem, while a height of -16 gives 16 ppem directly. The 64-bit height keeps the
    // negation of the smallest int from overflowing.
    int64_t ppem = height > 0 ? MulDivRound(upem, height, winAscent + winDescent) : -height;
    ppem = std::clamp<int64_t>(ppem, 1, kMaxPpem);
    int64_t xppem = ppem;
    const int avg = os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
    // Picks the horizontal ppem at which the average character is deviceWidth pixels wide: width 8
    // with an average of 1024 units in a 2048 em gives 16. The sign is ignored, and 0 keeps the
    // font's own proportions.
    if (deviceWidth != 0) xppem = std::clamp<int64_t>(MulDivRound(std::abs(int64_t{deviceWidth}), upem, avg), 1, kMaxPpem);

    Key key;
    key.file = m.file, key.index = m.index;
    key.ppem = static_cast<int>(ppem), key.xppem = static_cast<int>(xppem);
    // The remainder keeps its sign: 3700 and 100 share an instance, but -100 and 3500 get one each
    // although they turn the text the same way.
    key.escapement = static_cast<int>(lf.lfEscapement % 3600);
    key.fakeBold = m.fakeBold, key.fakeItalic = m.fakeItalic;
    auto it = e.sized.find(key);
    if (it != e.sized.end()) return it->second;
    if (e.sized.size() >= kMaxInstances) {
        for (auto i = e.sized.begin(); i != e.sized.end();) {
            // A count of 1 means the map holds the only reference. The pointer is moved to dropped
            // before the entry is erased, so the instance outlives the erase and is destroyed
            // after the unlock.
            if (i->second.use_count() == 1) {
                dropped.push_back(std::move(i->second));
                i = e.sized.erase(i);
            } else {
                ++i;
            }
        }
    }

    std::shared_ptr<SizedFont> sf(new SizedFont);
    sf->impl_ = std::make_unique<Impl>();
    Impl &im = *sf->impl_;
    im.face = face;
    if (FT_New_Size(face, &im.size)) return nullptr;
    // FT_Set_Pixel_Sizes works on the face's active size, so the new size has to be activated
    // first. The scales read from face->size further down then belong to this instance.
    FT_Activate_Size(im.size);
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(xppem), static_cast<FT_UInt>(ppem))) return nullptr;
    sf->key_ = key;
    sf->family_ = m.family;
    const FT_Fixed xs = face->size->metrics.x_scale, ys = face->size->metrics.y_scale;

    // the glyph transform: shear for a made-up italic, then the escapement
    // (tenths of a degree, counter-clockwise on the screen)
    FT_Matrix mat{0x10000, m.fakeItalic ? 0x3333 : 0, 0, 0x10000};
    if (key.escapement) {
        // 900 tenths of a degree become pi / 2.
        const double a = key.escapement * M_PI / 1800.0;
        const FT_Matrix rot{static_cast<FT_Fixed>(std::lround(std::cos(a) * 65536)),
                            static_cast<FT_Fixed>(std::lround(-std::sin(a) * 65536)),
                            static_cast<FT_Fixed>(std::lround(std::sin(a) * 65536)),
                            static_cast<FT_Fixed>(std::lround(std::cos(a) * 65536))};
        FT_Matrix_Multiply(&rot, &mat); // mat = rot * mat
    }
    im.matrix = mat;
    im.transformed = m.fakeItalic || key.escapement;
    // The strength is ppem / 32 pixels in 26.6 units but at least one pixel: 16 ppem gives 32,
    // raised to 64 (one pixel), and 64 ppem gives 128 (two pixels).
    if (m.fakeBold) im.boldStrength = std::max<int>(64, static_cast<int>(ppem * 2));

    TEXTMETRICA &tm = sf->tm_;
    std::memset(&tm, 0, sizeof tm);
    tm.tmAscent = Scale(winAscent, ys);
    tm.tmDescent = Scale(winDescent, ys);
    // Summed from the rounded parts, so that height equals ascent plus descent exactly. Rounding
    // the sum separately could be a pixel off.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max(0, Scale(winAscent + winDescent - upem, ys));
    // The line gap counts only as far as the cell does not already contain it. With a gap of 67
    // units and a Windows cell 50 units taller than the hhea one, 17 units remain; a negative rest
    // becomes 0.
    if (hhea)
        tm.tmExternalLeading =
            std::max(0, Scale(hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender)), ys));
    tm.tmAveCharWidth = std::max(1, Scale(avg, xs));
    tm.tmMaxCharWidth = std::max(1, Scale(face->bbox.xMax - face->bbox.xMin, xs));
    tm.tmWeight = os2 && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000
                      ? os2->usWeightClass
                      : ((face->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL);
    if (m.fakeBold) {
        tm.tmWeight = FW_BOLD;
        ++tm.tmAveCharWidth, ++tm.tmMaxCharWidth;
    }
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    // GDI's narrow range for text fonts: two before the first character of
    // the face up to 255, the default and break characters after it
    const int first = os2 && os2->version != 0xFFFF ? os2->usFirstCharIndex : 32;
    const int last = os2 && os2->version != 0xFFFF ? os2->usLastCharIndex : 255;
    // For a face starting at 32 this gives first 30, default 31 and break 32. The clamps make the
    // values fit a byte, so a last character of 0xFFFF is reported as 255.
    tm.tmFirstChar = static_cast<BYTE>(std::clamp(first - 2, 0, 255));
    tm.tmDefaultChar = static_cast<BYTE>(std::clamp(first - 1, 0, 255));
    tm.tmBreakChar = static_cast<BYTE>(std::clamp(first, 0, 255));
    tm.tmLastChar = static_cast<BYTE>(std::clamp(last, 0, 255));
    tm.tmItalic = (m.fakeItalic || (face->style_flags & FT_STYLE_FLAG_ITALIC)) ? 255 : 0;
    // the pitch bit set means variable pitch; the family from the PANOSE
    // classification
    const bool monospaced = FT_IS_FIXED_WIDTH(face) || (os2 && os2->version != 0xFFFF && os2->panose[3] == 9);
    BYTE pf = monospaced ? 0 : 1;
    if (monospaced)
        pf = FF_MODERN;
    else if (os2 && os2->version != 0xFFFF && os2->panose[0] == 3)
        pf |= 0x40; // FF_SCRIPT
    else if (os2 && os2->version != 0xFFFF && (os2->panose[0] == 4 || os2->panose[0] == 5))
        pf |= 0x50; // FF_DECORATIVE
    else if (os2 && os2->version != 0xFFFF && os2->panose[1] >= 2 && os2->panose[1] <= 10)
        pf |= 0x10; // FF_ROMAN
    else if (os2 && os2->version != 0xFFFF && os2->panose[1] >= 11 && os2->panose[1] <= 13)
        pf |= 0x20; // FF_SWISS
    pf |= 0x02;                                    // TMPF_VECTOR
    if (FT_IS_SFNT(face)) pf |= 0x04;              // TMPF_TRUETYPE
    tm.tmPitchAndFamily = pf;
    tm.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;

    // underline from the post table, strike-out from OS/2, at least a pixel
    if (post && post->underlineThickness > 0) {
        sf->underlineSize = std::max(1, Scale(post->underlineThickness, ys));
        // Table positions grow upwards from the baseline while underlineTop and strikeTop grow
        // downwards, hence the negation.
        sf->underlineTop = -Scale(post->underlinePosition, ys) - sf->underlineSize / 2;
    } else {
        // Without usable table values the thickness follows the size: 28 ppem gives 2 pixels, and
        // 16 ppem gives 1.
        sf->underlineSize = std::max(1, static_cast<int>(ppem / 14));
        sf->underlineTop = 1;
    }
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        sf->strikeSize = std::max(1, Scale(os2->yStrikeoutSize, ys));
        sf->strikeTop = -Scale(os2->yStrikeoutPosition, ys) - sf->strikeSize / 2;
    } else {
        sf->strikeSize = sf->underlineSize;
        sf->strikeTop = -tm.tmAscent / 3;
    }
    // Stored once it is completely filled in, so a failure above leaves no half-built instance in
    // the cache.
    e.sized.emplace(key, sf);
    return sf;
}

namespace {

// Turns a character code or a glyph index into a glyph index. An index beyond the face becomes 0,
// the missing glyph. In a symbol charmap, codes below 0x100 are tried again in the range at
// 0xF000, so 0x41 is looked up as 0xF041.
FT_UInt GlyphOf(FT_Face face, uint32_t code, bool glyphIndex) {
    if (glyphIndex) return code < static_cast<uint32_t>(face->num_glyphs) ? code : 0;
    FT_UInt g = FT_Get_Char_Index(face, code);
    if (!g && code < 0x100 && face->charmap && face->charmap->encoding == FT_ENCODING_MS_SYMBOL)
        g = FT_Get_Char_Index(face, 0xF000 | code);
    return g;
}

} // namespace

// Returns the advance in whole pixels along the baseline. The transform is cleared first, so
// rotated text gets the same advance as level text. A glyph that fails to load counts as 0, and
// that is cached as well.
int SizedFont::Advance(uint32_t code, bool glyphIndex) {
    std::lock_guard<std::mutex> lock(E().mu);
    Impl &im = *impl_;
    // Bit 32 keeps glyph index 65 apart from character code 65.
    const uint64_t k = (static_cast<uint64_t>(glyphIndex) << 32) | code;
    auto it = im.advances.find(k);
    if (it != im.advances.end()) return it->second;
    FT_Activate_Size(im.size);
    FT_Set_Transform(im.face, nullptr, nullptr);
    int adv = 0;
    if (!FT_Load_Glyph(im.face, GlyphOf(im.face, code, glyphIndex), LoadFlags(false, key_.ppem)))
        adv = static_cast<int>((im.face->glyph->advance.x + 32) >> 6) + ((im.boldStrength + 32) >> 6);
    im.advances.emplace(k, adv);
    return adv;
}

namespace {

// Carries the caller's span function and a reusable coverage row through FreeType's untyped user
// pointer.
struct SpanTarget {
    const std::function<void(int, int, int, const uint8_t *)> *span;
    bool mono;
    std::vector<uint8_t> row;
};

// Receives one scanline from FreeType's rasteriser and passes on its covered runs. For mono
// output, coverage is cut at 128 into 0 or 255. FreeType's rows count upwards with row 0 just
// above the baseline, which is screen row -1, hence -y - 1.
void GraySpans(int y, int count, const FT_Span *spans, void *user) {
    auto *t = static_cast<SpanTarget *>(user);
    for (int i = 0; i < count; ++i) {
        const uint8_t c = t->mono ? (spans[i].coverage >= 128 ? 255 : 0) : spans[i].coverage;
        if (!c) continue;
        t->row.assign(spans[i].len, c);
        (*t->span)(spans[i].x, -y - 1, spans[i].len, t->row.data());
    }
}

} // namespace

// Draws one glyph as horizontal coverage runs inside clip. span is called with E().mu held, so it
// must not call back into functions that take this lock, and it must use the coverage pointer
// before it returns.
void SizedFont::Render(uint32_t code, bool glyphIndex, bool mono, int penX, int penY, const RECT &clip,
                       const std::function<void(int, int, int, const uint8_t *)> &span) {
    Impl &im = *impl_;
    // The pen position is in 26.6 units and is rounded to a whole pixel, which lets one cached
    // image serve all positions: 95 gives pixel 1 and 96 gives pixel 2.
    const int px = (penX + 32) >> 6, py = (penY + 32) >> 6;
    if (clip.left >= clip.right || clip.top >= clip.bottom) return;
    if (key_.ppem > kMaxCachedPpem) {
        // large glyphs: the outline is rasterised into the clip box only
        std::lock_guard<std::mutex> lock(E().mu);
        FT_Activate_Size(im.size);
        FT_Set_Transform(im.face, im.transformed ? &im.matrix : nullptr, nullptr);
        if (FT_Load_Glyph(im.face, GlyphOf(im.face, code, glyphIndex), LoadFlags(mono, key_.ppem))) return;
        FT_GlyphSlot slot = im.face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
        if (im.boldStrength) FT_Outline_EmboldenXY(&slot->outline, im.boldStrength, 0);
        // Moves the outline to its place on the device, with y negated because FreeType's axis
        // points up. The rasteriser then delivers device coordinates and can clip against them.
        FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(px) * 64, -static_cast<FT_Pos>(py) * 64);
        SpanTarget t{&span, mono, {}};
        FT_Raster_Params params;
        std::memset(&params, 0, sizeof params);
        // DIRECT sends the result to gray_spans and not into a bitmap, and CLIP makes the
        // rasteriser respect clip_box, so the work stays bounded by the clip even for huge glyphs.
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
        params.gray_spans = GraySpans;
        params.user = &t;
        // spans carry 16-bit x
        params.clip_box.xMin = std::max<FT_Pos>(clip.left, -32768);
        params.clip_box.xMax = std::min<FT_Pos>(clip.right, 32767);
        // Negating y swaps the edges: a clip from 10 to 30 becomes yMin -30 and yMax -10.
        params.clip_box.yMin = std::max<FT_Pos>(-static_cast<FT_Pos>(clip.bottom), -32768);
        params.clip_box.yMax = std::min<FT_Pos>(-static_cast<FT_Pos>(clip.top), 32767);
        if (params.clip_box.xMin >= params.clip_box.xMax || params.clip_box.yMin >= params.clip_box.yMax) return;
        FT_Outline_Render(E().lib, &slot->outline, &params);
        return;
    }
    const GlyphImage *img = nullptr;
    {
        std::lock_guard<std::mutex> lock(E().mu);
        // The code takes the low 32 bits, mono bit 32 and glyphIndex bit 33. Mono needs its own
        // entry because hinting and coverage both differ.
        const uint64_t k = (static_cast<uint64_t>(glyphIndex) << 33) | (static_cast<uint64_t>(mono) << 32) | code;
        auto it = im.images.find(k);
        if (it == im.images.end()) {
            GlyphImage g;
            FT_Activate_Size(im.size);
            FT_Set_Transform(im.face, im.transformed ? &im.matrix : nullptr, nullptr);
            FT_GlyphSlot slot = im.face->glyph;
            if (!FT_Load_Glyph(im.face, GlyphOf(im.face, code, glyphIndex), LoadFlags(mono, key_.ppem)) &&
                slot->format == FT_GLYPH_FORMAT_OUTLINE) {
                if (im.boldStrength) FT_Outline_EmboldenXY(&slot->outline, im.boldStrength, 0);
                if (!FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL)) {
                    const FT_Bitmap &b = slot->bitmap;
                    // left and top are read after FT_Render_Glyph, which sets them for the bitmap
                    // it made. If loading or rendering fails, g stays empty and is cached like
                    // that, so the glyph is not tried again and draws nothing.
                    g.left = slot->bitmap_left, g.top = slot->bitmap_top;
                    g.width = static_cast<int>(b.width), g.rows = static_cast<int>(b.rows);
                    g.cover.resize(static_cast<size_t>(g.width) * g.rows);
                    g.inked.assign(static_cast<size_t>(g.rows) * 2, 0);
                    for (int y = 0; y < g.rows; ++y) {
                        // Rows are stepped by pitch, which may include padding or be negative,
                        // while the cached copy is packed to exactly width bytes per row.
                        const uint8_t *src = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
                        uint8_t *dst = g.cover.data() + static_cast<size_t>(y) * g.width;
                        int first = g.width, last = 0;
                        for (int x = 0; x < g.width; ++x) {
                            // Mono bitmaps hold eight pixels per byte, leftmost in the top bit: x
                            // = 10 is bit 5 of byte 1. They are widened to 0 or 255 so that both
                            // modes share the drawing code below.
                            dst[x] = b.pixel_mode == FT_PIXEL_MODE_MONO ? (((src[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0)
                                                                        : src[x];
                            if (dst[x]) first = std::min(first, x), last = x + 1;
                        }
                        // The range is half open. A blank row keeps first = width and last = 0,
                        // which makes an empty run when drawing.
                        g.inked[2 * static_cast<size_t>(y)] = first, g.inked[2 * static_cast<size_t>(y) + 1] = last;
                    }
                }
            }
            // The whole image cache is emptied when the next glyph would exceed the limit. This
            // must come before the emplace, so that the new entry survives and img stays valid.
            if (im.imageBytes + g.cover.size() > kMaxImageBytes) im.images.clear(), im.imageBytes = 0;
            im.imageBytes += g.cover.size();
            it = im.images.emplace(k, std::move(g)).first;
        }
        img = &it->second;
        // top is the distance from the baseline up to the first row, so it is subtracted. The sums
        // are 64-bit so that far-off pen positions cannot overflow before clipping.
        const int64_t x0 = static_cast<int64_t>(px) + img->left, y0 = static_cast<int64_t>(py) - img->top;
        const int64_t cx0 = std::max<int64_t>(x0, clip.left), cx1 = std::min<int64_t>(x0 + img->width, clip.right);
        const int64_t cy0 = std::max<int64_t>(y0, clip.top), cy1 = std::min<int64_t>(y0 + img->rows, clip.bottom);
        if (cx0 >= cx1 || cy0 >= cy1) return;
        // a row at a time from its first to its last inked pixel: the
        // blending skips the uncovered ones within
        for (int64_t y = cy0; y < cy1; ++y) {
            const size_t row = static_cast<size_t>(y - y0);
            // The inked range of the row is cut to the clip. The coverage pointer is then advanced
            // by x - x0, so its first byte belongs to pixel x.
            const int64_t x = std::max<int64_t>(cx0, x0 + img->inked[2 * row]);
            const int64_t e = std::min<int64_t>(cx1, x0 + img->inked[2 * row + 1]);
            if (e > x)
                span(static_cast<int>(x), static_cast<int>(y), static_cast<int>(e - x),
                     img->cover.data() + row * img->width + (x - x0));
        }
    }
}

// The glyph's cached outline (read from FreeType the first time); `fresh`
// holds it when the cache is full. Caller holds E().mu.
const SizedFont::CachedOutline *SizedFont::Cached(uint32_t code, bool glyphIndex, CachedOutline &fresh) {
    Impl &im = *impl_;
    // text paths ask for the same glyphs over and over: each outline is read
    // from FreeType once
    const uint64_t k = (static_cast<uint64_t>(glyphIndex) << 32) | code;
    auto it = im.outlines.find(k);
    if (it != im.outlines.end()) return &it->second;
    fresh.ok = ReadOutline(im, code, glyphIndex, fresh.ops, fresh.pts);
    // A full cache keeps what it has and stores nothing that would exceed the limit; such outlines
    // are read anew each time. The result then points to fresh, which must outlive its use by the
    // caller.
    if (im.outlinePoints + fresh.pts.size() > kMaxOutlinePoints) return &fresh;
    im.outlinePoints += fresh.pts.size();
    return &im.outlines.emplace(k, std::move(fresh)).first->second;
}

// Replays the recorded outline into the sink's callbacks, with E().mu held while they run. Returns
// false without calling any of them when the glyph has no outline.
bool SizedFont::Outline(uint32_t code, bool glyphIndex, const OutlineSink &sink) {
    std::lock_guard<std::mutex> lock(E().mu);
    CachedOutline fresh;
    const CachedOutline *o = Cached(code, glyphIndex, fresh);
    if (!o->ok) return false;
    size_t at = 0;
    for (uint8_t op : o->ops) {
        switch (op) {
        case 0:
            // The point index advances even when a callback is unset, or the later operations
            // would read the wrong points.
            if (sink.move) sink.move(o->pts[at]);
            ++at;
            break;
        case 1:
            if (sink.line) sink.line(o->pts[at]);
            ++at;
            break;
        case 3:
            if (sink.cubic) sink.cubic(o->pts[at], o->pts[at + 1], o->pts[at + 2]);
            at += 3;
            break;
        default:
            if (sink.close) sink.close();
            break;
        }
    }
    return true;
}

// Appends to ops and pts and keeps what they already hold, so several glyphs can be gathered in
// one pair of vectors. Both stay unchanged on false.
bool SizedFont::OutlineOps(uint32_t code, bool glyphIndex, std::vector<uint8_t> &ops, std::vector<OutlinePoint> &pts) {
    std::lock_guard<std::mutex> lock(E().mu);
    CachedOutline fresh;
    const CachedOutline *o = Cached(code, glyphIndex, fresh);
    if (!o->ok) return false;
    ops.insert(ops.end(), o->ops.begin(), o->ops.end());
    pts.insert(pts.end(), o->pts.begin(), o->pts.end());
    return true;
}

// The glyph's outline from FreeType, recorded. Caller holds E().mu.
bool SizedFont::ReadOutline(Impl &im, uint32_t code, bool glyphIndex, std::vector<uint8_t> &ops,
                            std::vector<OutlinePoint> &pts) {
    FT_Activate_Size(im.size);
    FT_Set_Transform(im.face, im.transformed ? &im.matrix : nullptr, nullptr);
    if (FT_Load_Glyph(im.face, GlyphOf(im.face, code, glyphIndex), LoadFlags(false, key_.ppem))) return false;
    FT_GlyphSlot slot = im.face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    if (im.boldStrength) FT_Outline_EmboldenXY(&slot->outline, im.boldStrength, 0);
    // State shared by the callbacks: last is the current point, needed to convert quadratic
    // pieces, and open tells whether a contour still has to be closed.
    struct Ctx {
        std::vector<uint8_t> *ops;
        std::vector<OutlinePoint> *pts;
        OutlinePoint last{0, 0};
        bool open = false;
        void Put(uint8_t op, std::initializer_list<OutlinePoint> p) {
            ops->push_back(op);
            pts->insert(pts->end(), p);
        }
    } ctx{&ops, &pts};
    FT_Outline_Funcs f;
    std::memset(&f, 0, sizeof f);
    f.move_to = [](const FT_Vector *to, void *u) -> int {
        auto *c = static_cast<Ctx *>(u);
        // FreeType reports no end of a contour, so the close is recorded when the next one starts.
        // Two triangles of three points each, closed by a line back to the start, come out as 0 1
        // 1 1 4 0 1 1 1 4.
        if (c->open) c->ops->push_back(4);
        // Converts 26.6 units to pixels and turns y to point down: (96, 128) becomes (1.5, -2).
        c->last = OutlinePoint{to->x / 64.0, -to->y / 64.0};
        c->open = true;
        c->Put(0, {c->last});
        return 0;
    };
    f.line_to = [](const FT_Vector *to, void *u) -> int {
        auto *c = static_cast<Ctx *>(u);
        c->last = OutlinePoint{to->x / 64.0, -to->y / 64.0};
        c->Put(1, {c->last});
        return 0;
    };
    // a quadratic piece is the cubic with controls two thirds of the way to
    // its control point
    f.conic_to = [](const FT_Vector *ctl, const FT_Vector *to, void *u) -> int {
        auto *c = static_cast<Ctx *>(u);
        const OutlinePoint q{ctl->x / 64.0, -ctl->y / 64.0}, e{to->x / 64.0, -to->y / 64.0};
        // From (0, 0) to (6, 0) with control point (3, 3), the cubic controls become (2, 2) and
        // (4, 2). last must still be the start of the piece here, so it is updated after the Put.
        const OutlinePoint c1{c->last.x + 2.0 / 3 * (q.x - c->last.x), c->last.y + 2.0 / 3 * (q.y - c->last.y)};
        const OutlinePoint c2{e.x + 2.0 / 3 * (q.x - e.x), e.y + 2.0 / 3 * (q.y - e.y)};
        c->Put(3, {c1, c2, e});
        c->last = e;
        return 0;
    };
    f.cubic_to = [](const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *u) -> int {
        auto *c = static_cast<Ctx *>(u);
        c->last = OutlinePoint{to->x / 64.0, -to->y / 64.0};
        c->Put(3, {OutlinePoint{c1->x / 64.0, -c1->y / 64.0}, OutlinePoint{c2->x / 64.0, -c2->y / 64.0}, c->last});
        return 0;
    };
    // A failure part way may leave operations in the vectors; the false result makes Outline and
    // OutlineOps ignore them.
    if (FT_Outline_Decompose(&slot->outline, &f, &ctx)) return false;
    // Closes the last contour, which has no following move to do it. A glyph without contours gets
    // no close.
    if (ctx.open) ops.push_back(4);
    return true;
}

} // namespace yx::plat
