// The two built-in button sets: their pictures (kept as letter art and
// registered as the module's bitmap resources), tool tips and identifiers,
// and the grey version of a button picture.
#include "state.h"

#include <cstring>

namespace yx::toolbar {
namespace {

// Turns the letter pictures into bitmap resources and hands either button set out as a ready
// layout record. RegisterImages expands each picture into pixels and registers it under an id
// counted from its position in the art arrays; LoadBuiltIn loads the bitmaps by the same counting,
// so registration has to come first, on the same module. The record it fills points into its own
// vectors and owns the loaded bitmaps until FreeBuiltIn. GreyBitmap stands apart: it reads one
// bitmap and returns a recoloured new one.
struct Art {
    // Register reads 18 letters from each of the 17 rows, so no string may be shorter than that.
    const char *rows[17];
};
#include "art.inc"

constexpr int kWidth = 18, kHeight = 17;
// Pictures are numbered by position: the 21 paint pictures take 29001 to 29021 and the vector set
// starts right behind. One more paint picture would collide with 29022 unless kVectorBitmap moves
// up.
constexpr int kPaintBitmap = 29001, kVectorBitmap = 29022;

// The sixteen standard colours (the paint set uses only these, so its
// pictures hold at four bits) and three more of the vector set.
struct Key {
    char letter;
    BYTE r, g, b;
};
constexpr Key kKeys[] = {
    {'k', 0, 0, 0},       {'r', 128, 0, 0},     {'g', 0, 128, 0},     {'y', 128, 128, 0},
    {'b', 0, 0, 128},     {'m', 128, 0, 128},   {'c', 0, 128, 128},   {'.', 192, 192, 192},
    {'d', 128, 128, 128}, {'R', 255, 0, 0},     {'G', 0, 255, 0},     {'Y', 255, 255, 0},
    {'B', 0, 0, 255},     {'M', 255, 0, 255},   {'C', 0, 255, 255},   {'w', 255, 255, 255},
    {'o', 255, 128, 0},   {'p', 255, 176, 208}, {'l', 64, 128, 224},
};

const Key &KeyOf(char c) {
    for (const Key &k : kKeys)
        if (k.letter == c) return k;
    // An unknown letter becomes entry 7, the '.' grey of 192. Reordering kKeys would change this
    // fallback.
    return kKeys[7];
}

struct Tool {
    uint32_t id;
    // Members of a group have to stand next to each other in kPaint: LoadBuiltIn opens a new group
    // whenever this number changes, so a number that came back later would make a second group.
    int group;
    const char *tip;
};
// The paint set: 8 groups; the vector set: one button a group.
constexpr Tool kPaint[] = {
    {30001, 0, "Paintbrush"},       {30002, 1, "Line Shape"},       {30003, 1, "Rect Shape"},
    {30004, 1, "RoundRect Shape"},  {30005, 1, "Ellipse Shape"},    {30006, 1, "Polygon Shape"},
    {30007, 1, "Curve Shape"},      {30008, 2, "Rect Region"},      {30009, 2, "RoundRect Region"},
    {30010, 2, "Ellipse Region"},   {30011, 2, "Polygon Region"},   {30012, 2, "Surface Region"},
    {30013, 2, "Border Region"},    {30014, 2, "Color Region"},     {30015, 3, "Surface Fill"},
    {30016, 3, "Border Fill"},      {30017, 3, "Color Replace"},    {30018, 4, "Text"},
    {30019, 5, "Zoom"},             {30020, 6, "Border Color Picker"}, {30021, 7, "Mover"},
};
constexpr const char *kVectorTips[] = {"None",    "Select", "Vertex", "Line",  "Rectangle", "Poly Line",
                                       "Poly Bezier", "Polygon", "Ellipse", "Circle", "Arc", "Text",
                                       "Pie",     "Chord",  "Raster", "Rotate", "Pan"};
// Button k of a set shows picture k, so art and table need equal lengths. The asserts catch a
// missing entry, not two entries in swapped order.
static_assert(sizeof kPaintArt / sizeof kPaintArt[0] == sizeof kPaint / sizeof kPaint[0]);
static_assert(sizeof kVectorArt / sizeof kVectorArt[0] == sizeof kVectorTips / sizeof kVectorTips[0]);

void Register(HINSTANCE module, int id, const Art &art) {
    BYTE bgr[kWidth * kHeight * 3];
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Key &k = KeyOf(art.rows[y][x]);
            // Rows are packed without padding, 18 * 3 = 54 bytes each, blue first: the pixel at x
            // = 2, y = 1 starts at byte (18 + 2) * 3 = 60.
            BYTE *p = bgr + (y * kWidth + x) * 3;
            p[0] = k.b, p[1] = k.g, p[2] = k.r;
        }
    YxRegisterBitmapResource(module, MAKEINTRESOURCE(id), kWidth, kHeight, bgr);
}

_YBUTTONINFO Button(HINSTANCE module, uint32_t id, int bitmap, const char *tip) {
    _YBUTTONINFO b{};
    b.uStructSize = YBUTTONINFO_SIZE;
    b.uID = id;
    b.uState = TBSTATE_ENABLED;
    b.hBitmap = LoadBitmapA(module, MAKEINTRESOURCE(bitmap));
    // b starts zeroed and the copy stops one byte short of the field, so a long tip is cut and
    // still terminated.
    std::strncpy(b.szToolTip, tip, TOOLBAR_TOOLTIP_MAX_TEXT - 1);
    return b;
}

} // namespace

HINSTANCE ThisModule() { return YxModuleFromAddress(reinterpret_cast<const void *>(&Y_TBInit)); }

void RegisterImages(HINSTANCE module) {
    int k = 0;
    for (const Art &a : kPaintArt) Register(module, kPaintBitmap + k++, a);
    k = 0;
    for (const Art &a : kVectorArt) Register(module, kVectorBitmap + k++, a);
}

bool LoadBuiltIn(HINSTANCE module, int kind, BuiltIn &out) {
    out = BuiltIn{};
    std::vector<int> firsts; // index of each group's first button
    if (kind == TOOLBAR_PAINT) {
        int k = 0, group = -1;
        for (const Tool &t : kPaint) {
            if (t.group != group) firsts.push_back(k), group = t.group;
            out.buttons.push_back(Button(module, t.id, kPaintBitmap + k, t.tip));
            ++k;
        }
    } else if (kind == TOOLBAR_VECTOR) {
        int k = 0;
        for (const char *tip : kVectorTips) {
            firsts.push_back(k);
            out.buttons.push_back(Button(module, 30101 + uint32_t(k), kVectorBitmap + k, tip));
            ++k;
        }
    } else {
        return false;
    }
    // The total is an end mark, so the last group's size is a difference like the others. For the
    // paint set firsts is 0, 1, 7, 14, 17, 18, 19, 20, 21, and the second group gets 7 - 1 = 6
    // buttons.
    firsts.push_back(static_cast<int>(out.buttons.size()));
    for (size_t g = 0; g + 1 < firsts.size(); ++g) {
        _YBUTTONGROUPINFO gi{};
        gi.uStructSize = YBUTTONGROUPINFO_SIZE;
        gi.uButtonCount = static_cast<uint32_t>(firsts[g + 1] - firsts[g]);
        // Raw pointers into out.buttons: the group records are made only once that vector has
        // stopped growing, since a reallocation would leave them dangling.
        gi.pButtons = out.buttons.data() + firsts[g];
        out.groups.push_back(gi);
    }
    out.info.uStructSize = YTOOLBARINFO_SIZE;
    out.info.nBitmapWidth = kWidth;
    out.info.nBitmapHeight = kHeight;
    out.info.uGroupCount = static_cast<uint32_t>(out.groups.size());
    out.info.pGroups = out.groups.data();
    return true;
}

void FreeBuiltIn(BuiltIn &b) {
    for (_YBUTTONINFO &bi : b.buttons)
        if (bi.hBitmap) DeleteObject(reinterpret_cast<HGDIOBJ>(bi.hBitmap));
    b = BuiltIn{};
}

// Read at four bits through the default palette; every coloured table entry
// (black aside) becomes the grey r/6 + g/2 + b/3.
HBITMAP GreyBitmap(HBITMAP bm) {
    BITMAP info{};
    if (!bm || GetObjectA(reinterpret_cast<HGDIOBJ>(bm), sizeof info, &info) != int(sizeof info) ||
        info.bmWidth <= 0 || info.bmHeight <= 0)
        return nullptr;
    // BITMAPINFO declares room for a single colour, while a four-bit read fills a table of
    // sixteen.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[16];
    } bmi{};
    bmi.h.biSize = sizeof(BITMAPINFOHEADER);
    bmi.h.biWidth = info.bmWidth;
    bmi.h.biHeight = info.bmHeight;
    bmi.h.biPlanes = 1;
    bmi.h.biBitCount = 4;
    bmi.h.biCompression = BI_RGB;
    // DIB rows are padded to whole 32-bit words: 18 pixels are 72 bits, which rounds up to 3 words
    // or 12 bytes.
    const size_t stride = (size_t(info.bmWidth) * 4 + 31) / 32 * 4;
    std::vector<BYTE> bits(stride * size_t(info.bmHeight));
    HDC dc = GetDC(nullptr);
    HPALETTE old = SelectPalette(dc, reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    auto *pbmi = reinterpret_cast<BITMAPINFO *>(&bmi);
    HBITMAP grey = nullptr;
    if (GetDIBits(dc, bm, 0, UINT(info.bmHeight), bits.data(), pbmi, DIB_RGB_COLORS) > 0) {
        // Only the colour table is changed; the pixels keep their indexes into it.
        for (RGBQUAD &q : bmi.colours) {
            uint32_t v;
            std::memcpy(&v, &q, 4);
            if (v == 0 || (q.rgbRed == q.rgbGreen && q.rgbGreen == q.rgbBlue)) continue;
            // The weights add up to one, so the level fits a byte: red 255, 0, 0 gives 42, yellow
            // 255, 255, 0 gives 42 + 127 = 169.
            const BYTE level = static_cast<BYTE>(q.rgbRed / 6 + q.rgbGreen / 2 + q.rgbBlue / 3);
            q.rgbRed = q.rgbGreen = q.rgbBlue = level;
        }
        grey = CreateDIBitmap(dc, &bmi.h, CBM_INIT, bits.data(), pbmi, DIB_RGB_COLORS);
    }
    if (old) SelectPalette(dc, old, FALSE);
    ReleaseDC(nullptr, dc);
    return grey;
}

} // namespace yx::toolbar
