// The barcode library: writing through libzint (draw.cpp), reading through
// zxing-cpp, results as arrays of BARCODEDATA the caller gives back.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <ZXing/ZXVersion.h>

#include <yx/yxbarcode.h>
#include <yx/yxdisplay.h>

#include "draw.h"
#include "export_guard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using yxbar::Symbol;

// Ties each type flag to its writer symbol and reader format. Y_BarCodeWrite wants an exact match
// with one row, while Y_BarCodeRead tests the types as bits and can pick several, so a row added
// here is offered both ways.
const struct {
    uint32_t type;
    Symbol symbol;
    ZXing::BarcodeFormat format;
} kTypes[] = {
    {BARCODE_1D_EAN_13, Symbol::Ean13, ZXing::BarcodeFormat::EAN13},
    {BARCODE_1D_EAN_8, Symbol::Ean8, ZXing::BarcodeFormat::EAN8},
    {BARCODE_1D_UPC_A, Symbol::UpcA, ZXing::BarcodeFormat::UPCA},
    {BARCODE_1D_UPC_E, Symbol::UpcE, ZXing::BarcodeFormat::UPCE},
    {BARCODE_1D_CODE_3_OF_9, Symbol::Code39, ZXing::BarcodeFormat::Code39},
    {BARCODE_1D_CODE_128, Symbol::Code128, ZXing::BarcodeFormat::Code128},
    {BARCODE_1D_CODE_I2_OF_5, Symbol::Interleaved25, ZXing::BarcodeFormat::ITF},
    {BARCODE_1D_CODA_BAR, Symbol::Codabar, ZXing::BarcodeFormat::Codabar},
    {BARCODE_PDF417, Symbol::Pdf417, ZXing::BarcodeFormat::PDF417},
};
// Bits 14 to 30, for the write types. The read types in kCodeOneRead are other bits, 9 to 12, so
// the two masks must not be mixed.
constexpr uint32_t kCodeOneWrite = 0x7FFFC000u; // DEF through S30
constexpr uint32_t kCodeOneRead = 0x1E00u;

// Code One's write type as zint's version: A..H, S kinds, T kinds, automatic.
int CodeOneVersion(uint32_t type) {
    // The types are successive bits from BARCODE_CODEONE_A: shifts 0 to 7 give versions 1 to 8,
    // shifts 8 to 10 the T kinds, shift 11 up to S30 the S kinds. What matches none gives 0, the
    // automatic choice.
    for (int i = 0; i < 8; ++i)
        if (type == BARCODE_CODEONE_A << i) return i + 1;
    if (type == BARCODE_CODEONE_SDEF || (type >= BARCODE_CODEONE_A << 11 && type <= BARCODE_CODEONE_S30)) return 9;
    if (type == BARCODE_CODEONE_TDEF || (type >= BARCODE_CODEONE_A << 8 && type <= BARCODE_CODEONE_A << 10)) return 10;
    return 0;
}

int Log2(uint32_t v) {
    int n = 0;
    while (v > 1) v >>= 1, ++n;
    return n;
}

bool HasImage(const struct_YORL_Bitmap *b) { return b && (b->uFlags & 1) && b->nWidth > 0 && b->nHeight > 0; }

// A pixel as 0x00BBGGRR; palette and gray values through a 24-bit copy.
class Pixels {
public:
    // Depths other than 24 and 32 are read from a 24-bit copy. If the conversion fails, m_use
    // stays on the original bitmap.
    explicit Pixels(struct_YORL_Bitmap *b) : m_b(b) {
        if (b->nBitsPerPixel != 24 && b->nBitsPerPixel != 32 &&
            Y_ColorResBitmap(b, &m_copy, 24, 0, nullptr, nullptr, 0, nullptr, nullptr) == 1)
            m_use = &m_copy;
    }
    ~Pixels() {
        if (m_copy.uFlags & 1) Y_FreeBitmap(&m_copy);
    }
    uint8_t Gray(int row, int col) const {
        const uint32_t c = Y_GetPixelColor(m_use, row, col);
        // A set high byte marks a value that is not plain colour: with 0x04000000 the gray level
        // is the upper byte of the low 16 bits, and other kinds count as white.
        if (c & 0xFF000000u) return (c & 0x04000000u) ? uint8_t((c & 0xFFFF) >> 8) : 255;
        // The weights add up to 100, so white stays 255; pure red gives 255 * 30 / 100 = 76.
        return uint8_t(((c & 0xFF) * 30 + ((c >> 8) & 0xFF) * 59 + ((c >> 16) & 0xFF) * 11) / 100);
    }
    // count pixels of a row from col; 24-bit rows in bulk
    void Row(int row, int col, int count, uint8_t *out) {
        const int bpp = m_use->nBitsPerPixel;
        if (bpp == 24 && (m_use->nOrder == ORDER_RGB || m_use->nOrder == ORDER_BGR)) {
            m_row.resize(size_t(count) * 3);
            // When the bulk read fails, control falls through to the pixel loop, which uses the
            // same weights.
            if (Y_GetBitmapRowCol(m_use, m_row.data(), row, col, uint32_t(m_row.size())) > 0) {
                const bool rgb = m_use->nOrder == ORDER_RGB;
                for (int i = 0; i < count; ++i) {
                    const uint8_t *p = &m_row[size_t(i) * 3];
                    const unsigned r = rgb ? p[0] : p[2], b = rgb ? p[2] : p[0];
                    out[i] = uint8_t((r * 30 + p[1] * 59 + b * 11) / 100);
                }
                return;
            }
        }
        for (int i = 0; i < count; ++i) out[i] = Gray(row, col + i);
    }

private:
    struct_YORL_Bitmap *m_b;
    // Needs m_b declared before it, as members are initialised in order of declaration. It can
    // point at m_copy inside this same object, so a Pixels must not be copied.
    struct_YORL_Bitmap *m_use = m_b;
    struct_YORL_Bitmap m_copy{};
    std::vector<uint8_t> m_row;
};

// Compares lengths and bytes rather than C strings, so a zero byte inside the data does not cut
// the comparison short.
bool SameCode(const BARCODEDATA &a, const BARCODEDATA &b) {
    return a.ulType == b.ulType && a.nSizeofBarCodeData == b.nSizeofBarCodeData &&
           (a.nSizeofBarCodeData == 0 ||
            std::memcmp(a.pszBarCodeData, b.pszBarCodeData, size_t(a.nSizeofBarCodeData)) == 0);
}

constexpr uint32_t kVertical = BARCODE_DIR_TOP_TO_BOTTOM | BARCODE_DIR_BOTTOM_TO_TOP;

// the directions of a found code, from its orientation in degrees
uint32_t DirectionOf(int degrees) {
    // The shift by 45 centres a quarter turn on each direction, and adding 360 lifts negative
    // angles. 350 becomes 35 and index 0, left to right; -90 becomes 315 and index 3, bottom to
    // top.
    const int d = ((degrees % 360) + 360 + 45) % 360 / 90;
    static const uint32_t kDirs[] = {BARCODE_DIR_LEFT_TO_RIGHT, BARCODE_DIR_TOP_TO_BOTTOM, BARCODE_DIR_RIGHT_TO_LEFT,
                                     BARCODE_DIR_BOTTOM_TO_TOP};
    return kDirs[d];
}

// zxing-cpp gives the scan line a linear code was read on: the code is the
// band of lines beside it that match that line (rows around a horizontal
// scan line, columns around a vertical one), leaving out guard bars and the
// text beside them.
RECT Band(const std::vector<uint8_t> &gray, int w, int h, const RECT &line, bool vertical) {
    auto dark = [&](int x, int y) { return gray[size_t(y) * size_t(w) + size_t(x)] < 128; };
    // Grows outwards from the scan line, one line at a time each way, until a line fails the test
    // or the picture ends. right and bottom are exclusive.
    RECT r = line;
    if (!vertical) {
        const int scan = (line.top + line.bottom) / 2, n = line.right - line.left;
        auto same = [&](int y) {
            int differ = 0;
            for (int x = line.left; x < line.right; ++x) differ += dark(x, y) != dark(x, scan);
            // In whole numbers: over 200 pixels up to 10 may differ, and under 20 pixels none may.
            return differ * 20 <= n; // within 5%
        };
        while (r.top > 0 && same(r.top - 1)) --r.top;
        while (r.bottom < h && same(r.bottom)) ++r.bottom;
    } else {
        const int scan = (line.left + line.right) / 2, n = line.bottom - line.top;
        auto same = [&](int x) {
            int differ = 0;
            for (int y = line.top; y < line.bottom; ++y) differ += dark(x, y) != dark(scan, y);
            return differ * 20 <= n;
        };
        while (r.left > 0 && same(r.left - 1)) --r.left;
        while (r.right < w && same(r.right)) ++r.right;
    }
    return r;
}

// Rectangles and positions are the picture's as it is seen (top left first),
// whatever order its rows are stored in.
struct Seen {
    explicit Seen(struct_YORL_Bitmap *b) : bitmap(b) {
        // The seen size is taken from the converted rectangle, not from nWidth and nHeight, which
        // describe the stored layout.
        RECT r{0, 0, b->nWidth, b->nHeight};
        Y_RectFromBitmap(b, TOP_LEFT, &r);
        width = r.right - r.left, height = r.bottom - r.top;
    }
    // the stored row and column of a seen point
    void Stored(int x, int y, int *row, int *col) const {
        Y_PointToBitmap(bitmap, TOP_LEFT, &x, &y);
        *row = y, *col = x;
    }
    // seen rows are stored rows, in the same or the reverse order
    bool RowsWhole() const { return bitmap->nViewPerspective == TOP_LEFT || bitmap->nViewPerspective == BOTTOM_LEFT; }
    struct_YORL_Bitmap *bitmap;
    int width = 0, height = 0;
};

} // namespace

int Y_BarCodeInit(int) try { return 1; } YX_CATCH(-1)
int Y_BarCodeExit(void) try { return 1; } YX_CATCH(-1)

int Y_BarCodeVersionInfo(BARCODEVERSION *pVersion) try {
    if (!pVersion) return -13;
    std::memset(pVersion, 0, sizeof *pVersion);
    const std::string v = "yxbarcode 1.0 (zint " + yxbar::DrawVersion() + ", zxing-cpp " +
                          std::to_string(ZXING_VERSION_MAJOR) + "." + std::to_string(ZXING_VERSION_MINOR) + ")";
    // Copies one byte less than the field holds; the memset has left the last byte zero, so a long
    // text is cut but still terminated.
    std::strncpy(pVersion->szVersion, v.c_str(), sizeof pVersion->szVersion - 1);
    return 1;
} YX_CATCH(-1)

int Y_BarCodeWrite(struct_YORL_Bitmap *pBitmap, BARCODEDATA *pData, BARCODECOLOR *pColor, uint32_t ulFlags,
                   BARCODE1D *p1D, BARCODEWRITECODEONE *pCodeOne, BARCODEWRITEPDF *pWritePDF) try {
    if (!pData) return ERROR_BARCODE_NO_DATA;
    if (!HasImage(pBitmap)) return -2;
    if (pData->nUnits < 0 || pData->nUnits > 2) return ERROR_BARCODE_UNITS;
    if (pData->nSizeofBarCodeData < 0 || (pData->nSizeofBarCodeData > 0 && !pData->pszBarCodeData))
        return ERROR_BARCODE_STRING_LENGTH;
    const std::string data(pData->pszBarCodeData ? pData->pszBarCodeData : "",
                           size_t(pData->nSizeofBarCodeData));
    if (data.find('\0') != std::string::npos) return ERROR_BARCODE_STRING_LENGTH;
    yxbar::DrawOptions o;
    Symbol symbol{};
    const uint32_t type = pData->ulType;
    bool found = false, twoD = false;
    for (const auto &t : kTypes)
        if (t.type == type) symbol = t.symbol, found = true, twoD = type == BARCODE_PDF417;
    // Code One types are not in kTypes. type & (type - 1) is 0 only when at most one bit is set,
    // so a combination of versions is refused.
    if (!found && (type & kCodeOneWrite) && !(type & (type - 1))) {
        symbol = Symbol::CodeOne, found = twoD = true;
        o.codeOneVersion = CodeOneVersion(type);
    }
    if (!found) return ERROR_BARCODE_INVALID_TYPE;
    const RECT r = pData->rcBarCodeRect;
    if (r.right <= r.left) return ERROR_BARCODE_WIDTH;
    if (r.bottom <= r.top) return ERROR_BARCODE_HEIGHT;
    const Seen view(pBitmap);
    // The rectangle must lie wholly in the picture, since the drawing loop below stays inside it
    // and makes no further range checks.
    if (r.left < 0 || r.top < 0 || r.right > view.width || r.bottom > view.height) return ERROR_BARCODE_LOCATION;
    uint32_t align = 0;
    if (p1D) o.text = p1D->bOutShowText != 0, o.checkDigit = p1D->bErrorCheck != 0;
    if (symbol == Symbol::Pdf417 && pWritePDF) {
        const uint16_t level = pWritePDF->nEccLevel;
        // The level is a flag with one bit set, up to 256, and is passed on as its bit position:
        // 32 becomes 5. Anything else, a percentage included, leaves the default of DrawOptions.
        if (level && level != BARCODE_PDF417_ECCUSE_PERCENT && !(level & (level - 1)) && level <= 256)
            o.pdfEccLevel = Log2(level);
        o.pdfColumns = std::min<int>(pWritePDF->nColumns, 30);
        o.pdfRows = pWritePDF->nRows >= 3 ? std::min<int>(pWritePDF->nRows, 90) : 0;
        align = pWritePDF->ulAlign;
    }
    if (symbol == Symbol::CodeOne && pCodeOne) align = pCodeOne->ulAlign;
    yxbar::Modules m;
    if (int s = yxbar::Draw(symbol, data, o, &m); s != 1) return s;
    // Integer division gives the modules equal widths, which readers depend on: 100 modules in a
    // 350-pixel rectangle get 3 pixels each, 300 in all, and the alignment places the 50 left
    // over.
    const int rw = r.right - r.left, rh = r.bottom - r.top;
    // whole pixels a module across; linear codes stretch to the height
    int sx = rw / m.width, sy = twoD ? rh / m.height : 0;
    if (sx < 1) return ERROR_BARCODE_WIDTH;
    if (twoD) {
        // Modules of a two-dimensional code stay square, so the tighter side decides.
        sx = sy = std::min(sx, sy);
        if (sy < 1) return ERROR_BARCODE_HEIGHT;
    }
    const int w = m.width * sx, h = twoD ? m.height * sy : rh;
    int x0 = r.left, y0 = r.top;
    if (align & BARCODE_JUSTIFY_RIGHT) x0 = r.right - w;
    else if (align & BARCODE_JUSTIFY_H_CENTER) x0 = r.left + (rw - w) / 2;
    if (align & BARCODE_JUSTIFY_BOTTOM) y0 = r.bottom - h;
    else if (align & BARCODE_JUSTIFY_V_CENTER) y0 = r.top + (rh - h) / 2;
    const bool colors = (ulFlags & BARCODE_USECOLORS) && pColor;
    const uint32_t bar = colors ? pColor->crBar & 0xFFFFFF : 0, space = colors ? pColor->crSpace & 0xFFFFFF : 0xFFFFFF;
    const bool transparent = ulFlags & BARCODE_TRANSPARENT;
    for (int y = 0; y < h; ++y) {
        // A linear code has its module rows spread over the whole height: with 2 rows and h 100, y
        // 49 takes row 0 and y 50 row 1.
        const int my = twoD ? y / sy : int(int64_t(y) * m.height / h);
        for (int x = 0; x < w; ++x) {
            const bool dark = m.dark[size_t(my) * size_t(m.width) + size_t(x / sx)];
            if (!dark && transparent) continue;
            int row, col;
            view.Stored(x0 + x, y0 + y, &row, &col);
            Y_PutPixelColor(pBitmap, row, col, dark ? bar : space);
        }
    }
    return 1;
} YX_CATCH(-1)

int Y_BarCodeRead(struct_YORL_Bitmap *pBitmap, const RECT *pSearch, uint32_t ulSearchType, int nUnits, uint32_t,
                  int nMaxCount, BARCODE1D *p1D, BARCODEREADPDF *pReadPDF, BARCODECOLOR *,
                  BARCODEDATA **ppResult) try {
    if (!ppResult) return -13;
    *ppResult = nullptr;
    if (!HasImage(pBitmap)) return -2;
    if (nUnits < 0 || nUnits > 2) return ERROR_BARCODE_UNITS;
    if (nMaxCount < 1 || nMaxCount > 255) return ERROR_BARCODE_MULTIPLEMAXCOUNT;
    const Seen view(pBitmap);
    RECT area{0, 0, view.width, view.height};
    // An explicit search rectangle takes precedence; the bitmap's region counts just when none is
    // given.
    const bool inRegion = !pSearch && pBitmap->pRgn;
    if (pSearch) {
        area = *pSearch;
        if (area.left < 0 || area.top < 0 || area.right > view.width || area.bottom > view.height ||
            area.right <= area.left || area.bottom <= area.top)
            return ERROR_BARCODE_LOCATION;
    } else if (inRegion) {
        // the region lies on the stored rows
        if (Y_GetBitmapRgnBounds(pBitmap, nullptr, &area) != 1) return ERROR_BARCODE_LOCATION;
        Y_RectFromBitmap(pBitmap, TOP_LEFT, &area);
    }
    ZXing::BarcodeFormats formats;
    // 0 searches for all types. BARCODE_1D_READ_ANYTYPE adds the linear ones but not PDF417, which
    // needs its own bit. Asking for Code One alone ends as not found rather than as an invalid
    // type.
    const uint32_t any = ulSearchType == 0 ? 0xFFFFFFFFu : ulSearchType;
    for (const auto &t : kTypes)
        if ((any & t.type) || (t.type != BARCODE_PDF417 && (any & BARCODE_1D_READ_ANYTYPE))) formats |= t.format;
    // Code One has no reader here
    if (formats.empty()) return (any & kCodeOneRead) ? ERROR_BARCODE_NOTFOUND : ERROR_BARCODE_INVALID_TYPE;
    const int w = area.right - area.left, h = area.bottom - area.top;
    std::vector<uint8_t> gray(size_t(w) * size_t(h), 255);
    {
        Pixels px(pBitmap);
        for (int y = 0; y < h; ++y) {
            uint8_t *row = &gray[size_t(y) * size_t(w)];
            int storedRow, storedCol;
            if (view.RowsWhole()) {
                view.Stored(area.left, area.top + y, &storedRow, &storedCol);
                px.Row(storedRow, area.left, w, row);
            }
            // Runs only where single pixels are needed: to read them when seen rows are not stored
            // rows, and to whiten those outside the region. Otherwise the bulk read above has
            // filled the row.
            for (int x = 0; x < w && (inRegion || !view.RowsWhole()); ++x) {
                view.Stored(area.left + x, area.top + y, &storedRow, &storedCol);
                if (!view.RowsWhole()) row[x] = px.Gray(storedRow, storedCol);
                if (inRegion && Y_IsPtInBitmapRgn(pBitmap, storedRow, storedCol) != 1) row[x] = 255;
            }
        }
    }
    uint32_t dirs1D = p1D ? p1D->ulDirection & 15 : 0, dirsPDF = pReadPDF ? pReadPDF->ulDirection & 15 : 0;
    if (!dirs1D) dirs1D = 15;
    if (!dirsPDF) dirsPDF = 15;
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    hints.setTryRotate(((dirs1D | dirsPDF) & (BARCODE_DIR_TOP_TO_BOTTOM | BARCODE_DIR_BOTTOM_TO_TOP)) != 0);
    // one code a pass: zxing-cpp 1.4 asserts when it merges copies of a
    // linear code found side by side
    hints.setMaxNumberOfSymbols(1);
    hints.setReturnCodabarStartEnd(true);
    // every pass blanks what it found, so the next finds the copies; each
    // pass takes a code or blanks one, so they are bounded by the codes
    std::vector<BARCODEDATA> out;
    std::vector<RECT> seen;
    auto overlaps = [&](const RECT &a) {
        for (const RECT &b : seen)
            if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) return true;
        return false;
    };
    // Band measures on this untouched copy, because in gray the codes found earlier are blanked
    // with a margin that can cut into a neighbour.
    const std::vector<uint8_t> original = gray;
    for (int pass = 0; pass < 2 * 255 && int(out.size()) < nMaxCount; ++pass) {
        const ZXing::ImageView view(gray.data(), w, h, ZXing::ImageFormat::Lum);
        const ZXing::Results found = ZXing::ReadBarcodes(view, hints);
        bool added = false;
        for (const auto &res : found) {
            if (!res.isValid()) continue;
            const auto &q = res.position();
            // The four corners of a tilted code do not form an upright box, so their bounding
            // rectangle is taken. It is clamped as pixel indexes, then made exclusive by adding 1.
            int l = q[0].x, t = q[0].y, rr = q[0].x, b = q[0].y;
            for (int i = 1; i < 4; ++i) {
                l = std::min(l, q[i].x), rr = std::max(rr, q[i].x);
                t = std::min(t, q[i].y), b = std::max(b, q[i].y);
            }
            l = std::clamp(l, 0, w - 1), rr = std::clamp(rr, 0, w - 1);
            t = std::clamp(t, 0, h - 1), b = std::clamp(b, 0, h - 1);
            RECT box{l, t, rr + 1, b + 1};
            if (res.format() != ZXing::BarcodeFormat::PDF417)
                box = Band(original, w, h, box, (DirectionOf(res.orientation()) & kVertical) != 0);
            // blank the code with a margin, whatever it is
            const RECT blank{std::max(0, box.left - 8), std::max(0, box.top - 8), std::min(w, box.right + 8),
                             std::min(h, box.bottom + 8)};
            // Done before any test can skip the result, since a code left in gray would be found
            // again by the next pass.
            for (int y = blank.top; y < blank.bottom; ++y)
                std::memset(&gray[size_t(y) * size_t(w) + size_t(blank.left)], 255, size_t(blank.right - blank.left));
            if (overlaps(box)) continue; // more rows of a code already taken
            // Entered with its margin, so a later box reaching into that margin counts as already
            // taken. Columns 100 to 300 are entered as 92 to 308.
            seen.push_back(blank);
            // Set before the direction filter: a code running the wrong way is dropped but must
            // not end the search, as a pass that adds nothing does.
            added = true;
            uint32_t type = 0;
            for (const auto &k : kTypes)
                if (k.format == res.format()) type = k.type;
            const uint32_t dirs = type == BARCODE_PDF417 ? dirsPDF : dirs1D;
            if (!type || !(dirs & DirectionOf(res.orientation()))) continue;
            const std::string text = res.text();
            if (int(out.size()) >= nMaxCount) break;
            BARCODEDATA d{};
            d.ulType = type;
            d.nUnits = int16_t(nUnits);
            // box is relative to the searched area; adding the area's corner gives positions in
            // the whole seen picture.
            d.rcBarCodeRect =
                RECT{area.left + box.left, area.top + box.top, area.left + box.right, area.top + box.bottom};
            // Counts bytes, not characters, and leaves out the terminating zero for which the
            // allocation has one more byte.
            d.nSizeofBarCodeData = int32_t(text.size());
            d.pszBarCodeData = static_cast<char *>(std::malloc(text.size() + 1));
            if (!d.pszBarCodeData) {
                for (auto &e : out) std::free(e.pszBarCodeData);
                return -1;
            }
            std::memcpy(d.pszBarCodeData, text.c_str(), text.size() + 1);
            out.push_back(d);
        }
        if (!added) break;
    }
    if (out.empty()) return ERROR_BARCODE_NOTFOUND;
    // Allocated with calloc, and the texts with malloc, to match the free calls in Y_BarCodeFree.
    // The copies below are shallow, so the array handed to the caller takes over the texts.
    auto *result = static_cast<BARCODEDATA *>(std::calloc(out.size(), sizeof(BARCODEDATA)));
    if (!result) {
        for (auto &e : out) std::free(e.pszBarCodeData);
        return -1;
    }
    for (size_t i = 0; i < out.size(); ++i) {
        // Counts the other results equal to this one: three copies of a code get 2 each, a unique
        // one gets -1.
        int same = 0;
        for (size_t j = 0; j < out.size(); ++j)
            if (j != i && SameCode(out[i], out[j])) ++same;
        out[i].nDuplicated = same ? same : -1;
        out[i].nTotalCount = int32_t(out.size());
        result[i] = out[i];
    }
    *ppResult = result;
    return 1;
} YX_CATCH(-1)

int Y_BarCodeFree(BARCODEDATA **ppResult) try {
    if (!ppResult) return -13;
    if (BARCODEDATA *r = *ppResult) {
        // The count comes from the first entry, so the pointer must be the start of an array from
        // Y_BarCodeRead with that entry's total unchanged.
        const int n = r[0].nTotalCount;
        for (int i = 0; i < n; ++i) std::free(r[i].pszBarCodeData);
        std::free(r);
        *ppResult = nullptr;
    }
    return 1;
} YX_CATCH(-1)

int Y_BarCodeIsDuplicated(BARCODEDATA *pData) try {
    if (!pData) return ERROR_BARCODE_NO_DATA;
    // A unique result holds -1, so the test has to be for more than 0 and not for nonzero.
    return pData->nDuplicated > 0 ? 1 : 0;
} YX_CATCH(-1)

int Y_BarCodeGetDuplicated(BARCODEDATA *pData) try {
    if (!pData) return ERROR_BARCODE_NO_DATA;
    return pData->nDuplicated > 0 ? pData->nDuplicated : ERROR_BARCODE_NOTFOUND_DUPLICATED;
} YX_CATCH(-1)

int Y_BarCodeGetFirstDuplicated(BARCODEDATA *pResult, int nIndex) try {
    if (!pResult) return ERROR_BARCODE_NO_DATA;
    const int n = pResult[0].nTotalCount;
    if (nIndex < 0 || nIndex >= n) return -13;
    if (pResult[nIndex].nDuplicated <= 0) return ERROR_BARCODE_NOTFOUND_DUPLICATED;
    for (int i = 0; i < n; ++i)
        if (SameCode(pResult[i], pResult[nIndex])) return i;
    return ERROR_BARCODE_NOTFOUND_DUPLICATED;
} YX_CATCH(-1)

int Y_BarCodeGetNextDuplicated(BARCODEDATA *pResult, int nIndex) try {
    if (!pResult) return ERROR_BARCODE_NO_DATA;
    const int n = pResult[0].nTotalCount;
    if (nIndex < 0 || nIndex >= n) return -13;
    if (pResult[nIndex].nDuplicated <= 0) return ERROR_BARCODE_NOTFOUND_DUPLICATED;
    // Looks only behind nIndex, so feeding each answer back in visits the copies once each, in
    // array order.
    for (int i = nIndex + 1; i < n; ++i)
        if (SameCode(pResult[i], pResult[nIndex])) return i;
    return ERROR_BARCODE_LAST_DUPLICATED;
} YX_CATCH(-1)
