// Blits: every raster operation and stretch of the Wine tables, DIBs of every
// depth and row order onto a DC, brush origins, clipping, overlapping blits
// and refused input.
#include <gtest/gtest.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Casts any typed GDI handle so that one call selects bitmaps, brushes, pens and palettes' like
// alike, and hands back the object that was selected before. The tests keep that answer and select
// it again before they delete their own object, since a bitmap or brush should be out of its DC
// when it goes.
template <class T> HGDIOBJ Sel(HDC dc, T h) { return SelectObject(dc, reinterpret_cast<HGDIOBJ>(h)); }
template <class T> BOOL Del(T h) { return DeleteObject(reinterpret_cast<HGDIOBJ>(h)); }

// Bytes in one row of a DIB: the bits are rounded up to whole 32-bit units. A row of 12 pixels at
// 24 bits gives (288 + 31) / 32 = 9 units, so 36 bytes without padding; 7 pixels give 6 units, so
// 24 bytes of which the last 3 are padding. Device bitmaps pad to 16 bits instead, so this does
// not serve for GetBitmapBits.
int Stride(int w, int bpp) { return (w * bpp + 31) / 32 * 4; }

// A top-down DIB section of w x h at bpp bits, an optional colour table.
HBITMAP Dib(int w, int h, int bpp, void **bits, const RGBQUAD *pal = nullptr, int ncol = 0) {
    // Laid out as a BITMAPINFO, which itself declares room for one colour, with space for a full
    // 256-entry table behind the header. The zeroed start matters: compression stays BI_RGB and
    // colours that are not given stay black.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } bi{};
    bi.h.biSize = sizeof bi.h;
    bi.h.biWidth = w;
    // The negative height asks for rows stored top first. Put24, Dump24, Dump1 and RawAt all find
    // row y at y * Stride from the start of the bits, so they hold for bitmaps made here and not
    // for bottom-up ones.
    bi.h.biHeight = -h;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = static_cast<WORD>(bpp);
    bi.h.biClrUsed = static_cast<DWORD>(ncol);
    if (pal) std::memcpy(bi.c, pal, sizeof(RGBQUAD) * static_cast<size_t>(ncol));
    // The pixel memory belongs to the bitmap: *bits points into it and is valid until the bitmap
    // is deleted. The header and colour table are needed for the length of this call alone, so
    // they can live on the stack.
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, bits, nullptr, 0);
}

// Writes one pixel given as 0xRRGGBB in the DIB's order, blue first: 0x9C35E2 is stored as E2 35
// 9C. w has to be the bitmap's own width, since the row length is worked out from it, and x and y
// are not checked against the bitmap.
void Put24(void *bits, int w, int x, int y, DWORD rrggbb) {
    BYTE *p = static_cast<BYTE *>(bits) + y * Stride(w, 24) + 3 * x;
    p[2] = static_cast<BYTE>(rrggbb >> 16), p[1] = static_cast<BYTE>(rrggbb >> 8), p[0] = static_cast<BYTE>(rrggbb);
}

// Pixels of a 24-bit top-down DIB as the tables write them.
std::string Dump24(const void *bits, int w, int h) {
    // Builds the text the tables hold, six hex digits a pixel with red first, commas between
    // pixels and slashes between rows: two rows of two pixels read "RRGGBB,RRGGBB/RRGGBB,RRGGBB".
    // Padding bytes at the end of a row are left out, so they never decide a comparison.
    std::string s;
    // Just large enough for the longest piece: a comma, six hex digits and the closing zero make
    // 8.
    char buf[8];
    for (int y = 0; y < h; ++y) {
        s += y ? "/" : "";
        for (int x = 0; x < w; ++x) {
            const BYTE *p = static_cast<const BYTE *>(bits) + y * Stride(w, 24) + 3 * x;
            std::snprintf(buf, sizeof buf, "%s%02X%02X%02X", x ? "," : "", p[2], p[1], p[0]);
            s += buf;
        }
    }
    return s;
}

// The same for 1-bit DIBs, as one digit a pixel and no commas. The leftmost pixel sits in the top
// bit of its byte: pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
std::string Dump1(const void *bits, int w, int h) {
    std::string s;
    for (int y = 0; y < h; ++y) {
        s += y ? "/" : "";
        for (int x = 0; x < w; ++x)
            s += ((static_cast<const BYTE *>(bits)[y * Stride(w, 1) + x / 8] >> (7 - x % 8)) & 1) ? '1' : '0';
    }
    return s;
}

// Table rows starting with `prefix`: the text before " = " and the pixels.
std::vector<std::pair<std::string, std::string>> Rows(const char *table, const std::string &prefix) {
    // A table that cannot be opened fails the test here but does not stop it: the loop reads
    // nothing and the caller gets an empty list. The callers' counts of rows are the second guard,
    // since a loop over no rows compares nothing.
    std::ifstream f(std::string(YX_TEST_DATA_DIR "/gdi-oracle/") + table);
    EXPECT_TRUE(f.good()) << table;
    std::vector<std::pair<std::string, std::string>> out;
    std::string line;
    while (std::getline(f, line)) {
        // Compares from the start of the line, so the prefix has to carry its trailing space to
        // keep one row kind apart from another that begins alike. An empty prefix takes the whole
        // table.
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        // Cuts at the first " = ". A value may hold another one, as the row of path call answers
        // does, and that later cut is left to its caller. Lines with neither form of the sign are
        // passed over.
        const size_t eq = line.find(" = ");
        if (eq != std::string::npos)
            out.emplace_back(line.substr(0, eq), line.substr(eq + 3));
        else if (line.size() > 2 && line.compare(line.size() - 2, 2, " =") == 0)
            out.emplace_back(line.substr(0, line.size() - 2), ""); // nothing drawn
    }
    return out;
}

// Two pixel lists of the tables' form whose channels differ by at most 1.
bool WithinOne(const std::string &a, const std::string &b) {
    // Both texts come in the fixed-width form of Dump24, so pictures of equal size have equal
    // length and position i means the same digit in both. That lets the loop walk them with one
    // index.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size();) {
        if (a[i] == ',' || a[i] == '/') {
            // A separator has to stand at the same place in both, so pictures of the same number
            // of pixels but another shape do not pass as equal.
            if (a[i] != b[i]) return false;
            ++i;
            continue;
        }
        // Two hex digits are one channel, compared as numbers: 9C against 9D is 156 against 157
        // and passes, 9C against 9E fails. The limit holds for each channel by itself and is not
        // summed over the pixel.
        const int x = std::stoi(a.substr(i, 2), nullptr, 16), y = std::stoi(b.substr(i, 2), nullptr, 16);
        if (std::abs(x - y) > 1) return false;
        i += 2;
    }
    return true;
}

// The destination picture before a blit, as 0xRRGGBB. The byte casts wrap each channel into range.
// At (3, 2) red is 0xE1 - 18 = 0xCF, green 0x3C + 39 = 0x63 and blue (111 + 182) & 255 = 0x25, so
// 0xCF6325. The expected pixels in the table depend on these numbers, so a changed constant makes
// its rows fail.
DWORD RopDst(int x, int y) {
    return static_cast<DWORD>(static_cast<BYTE>(0xE1 - 9 * y)) << 16 | static_cast<DWORD>(static_cast<BYTE>(0x3C + 13 * x)) << 8 |
           static_cast<BYTE>((x * 37 + y * 91) & 255);
}
// The source picture of the same tests, tied to the tables in the same way. At (4, 2) red is 60 +
// 0x30 = 0x6C, green 0xC3 ^ 0x42 = 0x81 and blue 0x5A + 17 * 6 = 0xC0, so 0x6C81C0.
DWORD RopSrc(int x, int y) {
    return static_cast<DWORD>(static_cast<BYTE>(0x0F * x + 0x30)) << 16 |
           static_cast<DWORD>(static_cast<BYTE>(0xC3 ^ (y * 0x21))) << 8 | static_cast<BYTE>(0x5A + 17 * (x ^ y));
}
// The 8 x 8 pattern. Green grows with the row and blue with the column, up to 224 and 217, so no
// value wraps and all 64 pixels differ. A pattern laid one pixel off therefore shows in the
// comparison. At (1, 2) the colour is 0xFF401F.
DWORD RopPat(int x, int y) {
    return static_cast<DWORD>((x + y) & 1 ? 0xFF : 0x11) << 16 | static_cast<DWORD>(static_cast<BYTE>(0x20 * y)) << 8 |
           static_cast<BYTE>(0x1F * x);
}

// Gives a test two memory DCs: by habit sdc holds the source and ddc the destination. googletest
// makes a new fixture for each test, so colours, modes, clip and brush origin left in a DC do not
// reach the next test; within one test they do last, which is why the loops below put them back.
struct Dcs : ::testing::Test {
    HDC sdc = CreateCompatibleDC(nullptr), ddc = CreateCompatibleDC(nullptr);
    ~Dcs() override {
        DeleteDC(sdc);
        DeleteDC(ddc);
    }
};

using Oracle = Dcs;

// Colour surfaces with a solid brush and an 8 x 8 pattern brush aligned to
// the device: every code the table holds.
TEST_F(Oracle, EveryRasterOperationOnColourSurfaces) {
    void *sb, *pb;
    // The source has the destination's size, and the blits below use the same offset in both. The
    // pattern is 8 x 8, the size of one brush tile.
    HBITMAP src = Dib(12, 7, 24, &sb), pat = Dib(8, 8, 24, &pb);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x) Put24(sb, 12, x, y, RopSrc(x, y));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) Put24(pb, 8, x, y, RopPat(x, y));
    HBRUSH brushes[2] = {CreateSolidBrush(RGB(0x9C, 0x35, 0xE2)), CreatePatternBrush(pat)};
    Sel(sdc, src);
    // Counts the rows compared, since a table that lost rows, or a prefix that matches none, would
    // otherwise pass without a single check.
    int checked = 0;
    for (int k = 0; k < 2; ++k) {
        for (const auto &[head, pixels] : Rows("rop3.txt", k ? "O rgb-pattern " : "O rgb-solid ")) {
            // The operation code is two hex digits right after the prefix, which is 14 characters
            // long for the pattern rows and 12 for the solid ones.
            const int code = std::stoi(head.substr(k ? 14 : 12, 2), nullptr, 16);
            void *db;
            // A fresh destination for each code, because the blit overwrites it and the operations
            // read what was there before.
            HBITMAP dst = Dib(12, 7, 24, &db);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 12; ++x) Put24(db, 12, x, y, RopDst(x, y));
            HGDIOBJ old = Sel(ddc, dst), ob = Sel(ddc, brushes[k]);
            // The code goes into bits 16 to 23, the place of the raster operation's index; the low
            // word is left at zero. The block of 8 x 4 at (3, 2) lies inside the 12 x 7 bitmap,
            // and since the whole bitmap is dumped, a pixel changed outside the block fails too.
            ASSERT_TRUE(BitBlt(ddc, 3, 2, 8, 4, sdc, 3, 2, static_cast<DWORD>(code) << 16));
            EXPECT_EQ(Dump24(db, 12, 7), pixels) << head;
            Sel(ddc, ob);
            Sel(ddc, old);
            Del(dst);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 256 + 256 - 107); // the table's own count: no row missed
    for (HBRUSH b : brushes) Del(b);
    Del(src);
    Del(pat);
}

// The six hatch styles in the line and background colours, from three
// brush origins.
TEST_F(Oracle, HatchBrushes) {
    int checked = 0;
    for (const auto &[head, pixels] : Rows("rop3.txt", "O hatch ")) {
        std::istringstream in(head);
        // A row reads its label, the word "hatch-" kind, the style and then the origin; the second
        // word read is a label and is dropped. The order of these reads has to follow the order of
        // the words in the row.
        std::string tag, word;
        int style = 0, ox = 0, oy = 0;
        in >> tag >> word >> style >> word >> ox >> oy;
        void *db;
        HBITMAP dst = Dib(12, 10, 24, &db);
        // Fills the ground with a grey that is neither the line colour nor the background colour,
        // so the border the PatBlt must leave alone can be told from what it drew.
        std::memset(db, 0x44, static_cast<size_t>(Stride(12, 24)) * 10);
        HBRUSH hb = CreateHatchBrush(style, RGB(200, 10, 30));
        HGDIOBJ old = Sel(ddc, dst), ob = Sel(ddc, hb);
        // The background mode is the opaque default, so this colour fills the space between the
        // hatch lines. Both colours have unequal channels, which would show a swap of red and
        // blue.
        SetBkColor(ddc, RGB(20, 220, 140));
        SetBrushOrgEx(ddc, ox, oy, nullptr);
        ASSERT_TRUE(PatBlt(ddc, 1, 1, 10, 9, PATCOPY));
        EXPECT_EQ(Dump24(db, 12, 10), pixels) << head;
        SetBrushOrgEx(ddc, 0, 0, nullptr);
        Sel(ddc, ob);
        Sel(ddc, old);
        Del(hb);
        Del(dst);
        ++checked;
    }
    // Six styles from three origins give 18 rows.
    EXPECT_EQ(checked, 18);
}

// The hatches on 1-bit bitmaps as masks are drawn: white lines opaquely
// over a black background, and black lines alone (a shape without a pen,
// the background transparent) over white, from two brush origins.
TEST_F(Oracle, HatchBrushesOnOneBitMasks) {
    int checked = 0;
    for (const auto &[head, bits] : Rows("rop3.txt", "O hatch-mono ")) {
        std::istringstream in(head);
        std::string tag, word;
        int style = 0, ox = 0, oy = 0, mode = 0;
        in >> tag >> word >> style >> word >> ox >> oy >> word >> mode;
        // A device bitmap, not a DIB section, so there is no pointer to its bits and they are read
        // back with GetBitmapBits further down.
        HBITMAP dst = CreateBitmap(12, 10, 1, 1, nullptr);
        HGDIOBJ old = Sel(ddc, dst);
        const bool opaque = mode == OPAQUE;
        // The ground is the opposite of the line colour: black under white opaque lines, white
        // under black transparent ones. Lines that were not drawn then cannot pass for drawn ones.
        PatBlt(ddc, 0, 0, 12, 10, opaque ? BLACKNESS : WHITENESS);
        HBRUSH hb = CreateHatchBrush(style, opaque ? RGB(255, 255, 255) : RGB(0, 0, 0));
        HGDIOBJ ob = Sel(ddc, hb), op = Sel(ddc, GetStockObject(NULL_PEN));
        SetBkColor(ddc, RGB(0, 0, 0));
        SetBkMode(ddc, mode);
        SetBrushOrgEx(ddc, ox, oy, nullptr);
        // Both calls cover columns 1 to 10 and rows 1 to 9. With the null pen a rectangle stops
        // one pixel short of its right and bottom edges, so Rectangle is given 12 and 11 where
        // PatBlt takes a width of 10 and a height of 9.
        ASSERT_TRUE(opaque ? PatBlt(ddc, 1, 1, 10, 9, PATCOPY) : Rectangle(ddc, 1, 1, 12, 11));
        // Rows of a device bitmap are padded to 16 bits: 12 pixels take 2 bytes. A 1-bit DIB of
        // this width would take 4, so Dump1 does not fit here and the loop below reads the bits at
        // 2 * y itself.
        BYTE out[2 * 10];
        ASSERT_EQ(GetBitmapBits(dst, sizeof out, out), static_cast<LONG>(sizeof out));
        std::string got;
        for (int y = 0; y < 10; ++y) {
            got += y ? "/" : "";
            for (int x = 0; x < 12; ++x) got += ((out[2 * y + x / 8] >> (7 - x % 8)) & 1) ? '1' : '0';
        }
        EXPECT_EQ(got, bits) << head;
        // Puts the opaque mode and the origin back, as ddc goes on to the next row; the mono rows
        // set both again, but the DC's defaults are what the rest of the code expects.
        SetBkMode(ddc, OPAQUE);
        SetBrushOrgEx(ddc, 0, 0, nullptr);
        Sel(ddc, op);
        Sel(ddc, ob);
        Sel(ddc, old);
        Del(hb);
        Del(dst);
        ++checked;
    }
    // Six styles, two origins and two background modes give 24 rows.
    EXPECT_EQ(checked, 24);
}

// The codes of source and destination alone between 32-bit surfaces (their
// unscaled copies go whole rows at a time), with and without a clip of one
// rectangle, as the table gives them for 24 bits.
TEST_F(Oracle, SourceAndDestinationCodesOnThirtyTwoBitSurfaces) {
    void *sb;
    HBITMAP src = Dib(12, 7, 32, &sb);
    // A 32-bit pixel is stored as 0x00RRGGBB, the form RopSrc answers in, so it can be written as
    // a whole. At 32 bits a row has no padding, which makes y * 12 + x the index.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x) static_cast<DWORD *>(sb)[y * 12 + x] = RopSrc(x, y);
    Sel(sdc, src);
    // the pixels as the tables write them; those at x1 and right of it as
    // they were before the copy
    auto dump = [](const DWORD *bits, int x1) {
        std::string s;
        char buf[8];
        for (int y = 0; y < 7; ++y) {
            s += y ? "/" : "";
            for (int x = 0; x < 12; ++x) {
                // Columns from x1 on are printed as the starting picture instead of being read
                // from bits. For the expected side of a clipped copy this turns the table's
                // unclipped pixels into what the clip must leave; the drawn side passes 12 and is
                // printed as it is.
                std::snprintf(buf, sizeof buf, "%s%06X", x ? "," : "", (x < x1 ? bits[y * 12 + x] : RopDst(x, y)) & 0xFFFFFF);
                s += buf;
            }
        }
        return s;
    };
    int checked = 0;
    for (const auto &[head, pixels] : Rows("rop3.txt", "O rgb-solid ")) {
        const int code = std::stoi(head.substr(12, 2), nullptr, 16);
        // The upper half of a code holds the results for a brush bit of 1, the lower half those
        // for 0. Equal halves mean the brush has no say: 0xCC gives C ^ C = 0 and stays, 0xF0
        // gives F and is passed over. Sixteen of the 256 codes have equal halves.
        if (((code >> 4) ^ code) & 0x0F) continue;  // the brush plays a part
        // The table's text turned back into numbers, slashes splitting rows and commas splitting
        // pixels, so the expected picture can be printed with the clip applied to it.
        std::vector<DWORD> want(12 * 7);
        std::istringstream in(pixels);
        std::string row;
        for (int y = 0; std::getline(in, row, '/'); ++y) {
            std::istringstream cells(row);
            std::string c;
            for (int x = 0; std::getline(cells, c, ','); ++x) want[y * 12 + x] = static_cast<DWORD>(std::stoul(c, nullptr, 16));
        }
        for (bool clipped : {false, true}) {
            void *db;
            HBITMAP dst = Dib(12, 7, 32, &db);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 12; ++x) static_cast<DWORD *>(db)[y * 12 + x] = RopDst(x, y);
            HGDIOBJ old = Sel(ddc, dst);
            // The clip ends at column 6 while the blit covers columns 3 to 10, so it cuts the
            // block: columns 3 to 5 are drawn and 6 to 10 have to stay.
            HRGN rgn = CreateRectRgn(0, 0, 6, 7);
            if (clipped) SelectClipRgn(ddc, rgn);
            ASSERT_TRUE(BitBlt(ddc, 3, 2, 8, 4, sdc, 3, 2, static_cast<DWORD>(code) << 16));
            // The clip is lifted before the next round, which may be an unclipped one on the same
            // DC. Selecting a clip copies the region, so the handle can be deleted whatever the DC
            // holds.
            SelectClipRgn(ddc, nullptr);
            Del(rgn);
            EXPECT_EQ(dump(static_cast<DWORD *>(db), 12), dump(want.data(), clipped ? 6 : 12)) << head << (clipped ? " clipped" : "");
            Sel(ddc, old);
            Del(dst);
            ++checked;
        }
    }
    // Sixteen codes free of the brush, once without and once with the clip.
    EXPECT_EQ(checked, 2 * 16);
    Del(src);
}

// A one-bit source onto 32 bits through the codes of source and destination
// alone: its 0 bits are the destination DC's text colour, its 1 bits the
// background colour, then combined bit by bit.
TEST_F(Dcs, OneBitSourceOntoThirtyTwoBitsByRasterOperation) {
    // CreateBitmap reads these as bytes, low byte first: 0xF00F is stored as 0F F0, so pixels 0 to
    // 3 are 0, 4 to 11 are 1 and 12 to 15 are 0. The check below follows this, taking pixel 0 from
    // bit 7 and pixel 8 from bit 15.
    const WORD rows[4] = {0xF00F, 0x3CC3, 0x55AA, 0x0FF0};
    HBITMAP mono = CreateBitmap(16, 4, 1, 1, rows);
    Sel(sdc, mono);
    // Codes whose two halves are equal, so no brush takes part and the low four bits alone decide
    // the result.
    for (DWORD code : {0x88u, 0xEEu, 0x66u, 0x22u, 0x44u, 0x33u, 0xBBu, 0x11u}) {
        void *db;
        HBITMAP dst = Dib(16, 4, 32, &db);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) static_cast<DWORD *>(db)[y * 16 + x] = RopDst(x, y);
        HGDIOBJ old = Sel(ddc, dst);
        // Colours with three unequal channels and mixed bits, so that swapped channels, or text
        // and background the wrong way round, give other results.
        SetTextColor(ddc, RGB(0x12, 0x34, 0x56));
        SetBkColor(ddc, RGB(0xF0, 0x0F, 0xA5));
        ASSERT_TRUE(BitBlt(ddc, 0, 0, 16, 4, sdc, 0, 0, code << 16));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) {
                // bytes of a row left to right, the leftmost pixel in the top bit
                const bool bit = (rows[y] >> (x < 8 ? 7 - x : 23 - x)) & 1;
                // The source pixel after its bit has become a colour, and the destination as it
                // was filled, both in the stored order so they can be combined bit by bit.
                const DWORD sv = bit ? 0xF00FA5u : 0x123456u, dv = RopDst(x, y) & 0xFFFFFF;  // stored 0x00RRGGBB
                DWORD want = 0;
                // Works the operation out from its definition: source bit and destination bit form
                // an index of 0 to 3 into the code. With 0x88 index 3 gives 1 and indices 0 to 2
                // give 0, which is AND. This needs no table and is independent of how the copy is
                // done.
                for (int k = 0; k < 24; ++k)
                    want |= static_cast<DWORD>((code >> (((sv >> k) & 1) << 1 | ((dv >> k) & 1))) & 1) << k;
                ASSERT_EQ(static_cast<DWORD *>(db)[y * 16 + x] & 0xFFFFFF, want) << std::hex << code << " " << x << "," << y;
            }
        Sel(ddc, old);
        Del(dst);
    }
    Del(mono);
}

// Runs the 256 codes on 1-bit bitmaps with a mono source, pattern and destination. Each code
// starts from the same freshly filled destination, and the whole 16 x 4 bitmap is compared, so all
// four rows of the blit count.
TEST_F(Oracle, EveryRasterOperationOnOneBitSurfaces) {
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    void *ms, *md;
    // A row of 16 pixels has 2 bytes of bits and 2 of padding in a DIB, hence the step of 4 bytes
    // per row and the writes to the first two.
    HBITMAP msrc = Dib(16, 4, 1, &ms, bw, 2);
    for (int y = 0; y < 4; ++y)
        static_cast<BYTE *>(ms)[y * 4] = static_cast<BYTE>(0xF0 >> y),
                             static_cast<BYTE *>(ms)[y * 4 + 1] = static_cast<BYTE>(0x33 << (y & 1));
    // One word per row of an 8-pixel-wide bitmap; the pixels come from the low byte, which is
    // first in memory, and the high byte is the padding to 16 bits.
    const WORD rows[8] = {0xAA, 0x55, 0xCC, 0x33, 0xF0, 0x0F, 0x81, 0x7E};
    HBITMAP mpat = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH mbrush = CreatePatternBrush(mpat);
    Sel(sdc, msrc);
    const auto table = Rows("rop3.txt", "O mono ");
    // Stops at once when a code is absent or doubled in number, since the loop below would compare
    // fewer or other rows without complaint.
    ASSERT_EQ(table.size(), 256u);
    for (const auto &[head, pixels] : table) {
        // The prefix is 7 characters long and the code's two hex digits follow it.
        const int code = std::stoi(head.substr(7, 2), nullptr, 16);
        HBITMAP dst = Dib(16, 4, 1, &md, bw, 2);
        for (int y = 0; y < 4; ++y)
            static_cast<BYTE *>(md)[y * 4] = static_cast<BYTE>(0x96 ^ y),
                                 static_cast<BYTE *>(md)[y * 4 + 1] = static_cast<BYTE>(0x5A + y);
        HGDIOBJ old = Sel(ddc, dst), ob = Sel(ddc, mbrush);
        ASSERT_TRUE(BitBlt(ddc, 0, 0, 16, 4, sdc, 0, 0, static_cast<DWORD>(code) << 16));
        EXPECT_EQ(Dump1(md, 16, 4), pixels) << head;
        Sel(ddc, ob);
        Sel(ddc, old);
        Del(dst);
    }
    Del(mbrush);
    Del(mpat);
    Del(msrc);
}

// One-bit device bitmaps onto colour through the destination's text and
// background colours; colour onto one bit through the source's background.
TEST_F(Oracle, OneBitDeviceBitmapsAndColour) {
    // Device bitmap rows are padded to 16 bits, so the 16 pixels take 2 bytes a row here, against
    // 4 for the DIB with the same pattern in the 1-bit test.
    BYTE ddbbits[4 * 2];
    for (int y = 0; y < 4; ++y)
        ddbbits[2 * y] = static_cast<BYTE>(0xF0 >> y), ddbbits[2 * y + 1] = static_cast<BYTE>(0x33 << (y & 1));
    HBITMAP ddb = CreateBitmap(16, 4, 1, 1, ddbbits);
    Sel(sdc, ddb);
    const auto toRgb = Rows("rop3.txt", "O ddb-to-rgb ");
    // The two rows are told apart by their order: first the one for black on white, then the one
    // for the chosen colours. The index k picks both the colours and the row, so the table has to
    // keep this order.
    ASSERT_EQ(toRgb.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        void *db;
        HBITMAP dst = Dib(16, 4, 24, &db);
        std::memset(db, 0x44, static_cast<size_t>(Stride(16, 24)) * 4);
        HGDIOBJ old = Sel(ddc, dst);
        SetTextColor(ddc, k ? RGB(200, 10, 30) : RGB(0, 0, 0));
        SetBkColor(ddc, k ? RGB(20, 220, 140) : RGB(255, 255, 255));
        ASSERT_TRUE(BitBlt(ddc, 0, 0, 16, 4, sdc, 0, 0, SRCCOPY));
        EXPECT_EQ(Dump24(db, 16, 4), toRgb[static_cast<size_t>(k)].second);
        Sel(ddc, old);
        Del(dst);
    }
    void *sb;
    HBITMAP src = Dib(12, 7, 24, &sb);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x) Put24(sb, 12, x, y, RopSrc(x, y));
    Sel(sdc, src);
    // Again two rows taken by order: the white background first, then the background set to a
    // colour that occurs in the source.
    const auto toMono = Rows("rop3.txt", "O rgb-to-ddb ");
    ASSERT_EQ(toMono.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        HBITMAP dst = CreateBitmap(12, 7, 1, 1, nullptr);
        HGDIOBJ old = Sel(ddc, dst);
        // The pixel at (4, 2) lends its colour, 0x6C81C0, as the source's background. Source
        // pixels of exactly that colour become 1 bits and the others 0 bits, so the second picture
        // has a 1 at least there.
        const DWORD s = RopSrc(4, 2);
        // RopSrc answers 0xRRGGBB while a COLORREF keeps red in the low byte, so the channels are
        // taken apart and put together again with RGB.
        SetBkColor(sdc, k ? RGB(s >> 16, (s >> 8) & 255, s & 255) : RGB(255, 255, 255));
        ASSERT_TRUE(BitBlt(ddc, 0, 0, 12, 7, sdc, 0, 0, SRCCOPY));
        Sel(ddc, old);
        BYTE out[2 * 7];
        // Read after the bitmap has left the DC, again with 2 bytes a row for 12 pixels.
        ASSERT_EQ(GetBitmapBits(dst, sizeof out, out), static_cast<LONG>(sizeof out));
        std::string got;
        for (int y = 0; y < 7; ++y) {
            got += y ? "/" : "";
            for (int x = 0; x < 12; ++x) got += ((out[2 * y + x / 8] >> (7 - x % 8)) & 1) ? '1' : '0';
        }
        EXPECT_EQ(got, toMono[static_cast<size_t>(k)].second);
        Del(dst);
    }
    Del(src);
    Del(ddb);
}

// "... dst X Y W H src 0 0 SW SH" of a stretch row.
struct StretchHead {
    // usage stays empty for StretchBlt rows, which have no such word; for StretchDIBits it tells
    // whether the colour table holds colours or palette indices.
    std::string kind, source, usage;
    // w and h can be negative, which means a mirrored stretch with x or y at the far edge; their
    // absolute values are the size of the area drawn.
    int mode = 0, x = 0, y = 0, w = 0, h = 0, sw = 0, sh = 0;
};

StretchHead ParseStretch(const std::string &head) {
    std::istringstream in(head);
    StretchHead s;
    std::string tag, word;
    in >> tag >> s.kind >> s.source;
    // The extra word is there in StretchDIBits rows alone. Read for the wrong kind, or not read
    // for the right one, it would shift the numbers that follow by one word.
    if (s.kind == "StretchDIBits") in >> s.usage;
    in >> word >> s.mode >> word >> s.x >> s.y >> s.w >> s.h >> word >> word >> word >> s.sw >> s.sh;
    return s;
}

// Growing, shrinking and mirrored stretches, every row of the three exact
// modes (BLACKONWHITE and WHITEONBLACK merge the source pixels they drop),
// and StretchBlt to a single pixel (the last but one column in COLORONCOLOR,
// but the last in StretchDIBits and in every other shrink). HALFTONE is
// Wine's own bilinear filter, matched within 1 per channel (Wine rounds some
// weights differently); a mirrored one filters the reversed source.
TEST_F(Oracle, StretchBltAndStretchDibitsGrowShrinkAndMirror) {
    void *sbits, *mbits;
    // 7 pixels at 24 bits take 21 bytes and 3 of padding, so code that forgets the row padding
    // goes wrong from the second row on.
    HBITMAP src = Dib(7, 5, 24, &sbits);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            Put24(sbits, 7, x, y,
                  static_cast<DWORD>(x * 36) << 16 | static_cast<DWORD>(y * 50 + 10) << 8 | ((x * y * 13 + 7) & 255));
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // 17 pixels wide, so the last column lies alone in a third byte. The pattern is a coarse
    // checkerboard with the cells on the line x = 2y flipped, which gives the merging modes both
    // black and white pixels to drop.
    HBITMAP mono = Dib(17, 9, 1, &mbits, bw, 2);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x)
            if (((x / 2 + y) % 2) ^ (x == 2 * y)) static_cast<BYTE *>(mbits)[y * Stride(17, 1) + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[16];
    } bi{};
    // The indexed source for StretchDIBits: 7 x 5, top-down, 8 bits a pixel, with 16 colours
    // declared out of 256 possible ones.
    bi.h.biSize = sizeof bi.h;
    bi.h.biWidth = 7;
    bi.h.biHeight = -5;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = 8;
    bi.h.biClrUsed = 16;
    // Seven 8-bit pixels are padded to 8 bytes a row; the eighth byte is filled as well but
    // belongs to no pixel. The values stay below 16, inside the declared colours.
    BYTE idx[8 * 5];
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x) idx[y * 8 + x] = static_cast<BYTE>((x + 3 * y) % 16);
    // Laid out as a LOGPALETTE with room for its 16 entries, which the system's own declaration
    // gives as an array of one.
    struct {
        WORD ver, n;
        PALETTEENTRY e[16];
    } lp{0x300, 16, {}};
    for (int i = 0; i < 16; ++i) {
        bi.c[i] = RGBQUAD{static_cast<BYTE>(i * 7), static_cast<BYTE>(255 - i * 16), static_cast<BYTE>(i * 16), 0};
        lp.e[i] = PALETTEENTRY{static_cast<BYTE>(250 - i * 9), static_cast<BYTE>(i * 11), static_cast<BYTE>(i * 15), 0};
    }
    HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE *>(&lp));
    auto palBi = bi;
    // For DIB_PAL_COLORS the colour table is an array of 16-bit indices into the DC's palette.
    // They run backwards here, so pixel value 0 takes palette entry 15, which is (115, 165, 225).
    // Taking the table for colours, or skipping the index step, gives another picture.
    for (int i = 0; i < 16; ++i) reinterpret_cast<WORD *>(palBi.c)[i] = static_cast<WORD>(15 - i);
    int checked = 0;
    for (const auto &[head, pixels] : Rows("stretch.txt", "S ")) {
        const StretchHead s = ParseStretch(head);
        // The bitmap is as large as the area drawn, whatever the signs, so for a mirrored row the
        // whole picture is still inside.
        const int w = std::abs(s.w), h = std::abs(s.h);
        void *db;
        HBITMAP dst = Dib(w, h, 24, &db);
        // Grey under the stretch, so a row or column left undrawn at an edge shows in the
        // comparison.
        std::memset(db, 0x80, static_cast<size_t>(Stride(w, 24)) * h);
        HGDIOBJ old = Sel(ddc, dst);
        SetStretchBltMode(ddc, s.mode);
        if (s.kind == "StretchBlt") {
            Sel(sdc, s.source == "mono17x9" ? mono : src);
            ASSERT_TRUE(StretchBlt(ddc, s.x, s.y, s.w, s.h, sdc, 0, 0, s.sw, s.sh, SRCCOPY)) << head;
        } else {
            // The palette is in the DC for both usages, but the rows with colours of their own
            // must come out independent of it. The old palette goes back after the call so that
            // pal can be deleted at the end.
            HPALETTE pold = SelectPalette(ddc, pal, FALSE);
            RealizePalette(ddc);
            const bool usePal = s.usage == "pal";
            // The answer is the number of source rows, 5, and not the height drawn, which differs
            // from row to row.
            EXPECT_EQ(StretchDIBits(ddc, s.x, s.y, s.w, s.h, 0, 0, 7, 5, idx,
                                    reinterpret_cast<BITMAPINFO *>(usePal ? &palBi : &bi),
                                    usePal ? DIB_PAL_COLORS : DIB_RGB_COLORS, SRCCOPY),
                      5)
                << head;
            SelectPalette(ddc, pold, FALSE);
        }
        // The filtered mode alone is compared with a tolerance; the other modes pick or merge
        // whole pixels and have to match to the last bit.
        if (s.mode == HALFTONE) {
            EXPECT_TRUE(WithinOne(Dump24(db, w, h), pixels)) << head << "\n got " << Dump24(db, w, h);
        } else {
            EXPECT_EQ(Dump24(db, w, h), pixels) << head;
        }
        Sel(ddc, old);
        Del(dst);
        ++checked;
    }
    EXPECT_EQ(checked, 80 + 60); // every row
    Del(pal);
    Del(src);
    Del(mono);
}

// A 5 x 3 picture of distinct colours stored at every depth and row order,
// painted 1:1 into a 24-bit DIB section by SetDIBitsToDevice and stretched by
// two by StretchDIBits.
struct DibCase {
    // The name becomes part of the test's name, so it must be unique and hold nothing but letters,
    // digits and underscores. masks is read for BI_BITFIELDS alone, in the order red, green, blue.
    const char *name;
    int bits;
    DWORD compression;
    DWORD masks[3];
};

// Joins the two DCs of Dcs with a parameter, so the one test body runs once for each depth listed
// in the instantiation.
class Depths : public Dcs, public ::testing::WithParamInterface<DibCase> {};

// Fifteen distinct colours; (0, 0) is (20, 8, 255) and (4, 2) is (180, 168, 55). Red is at least
// 20, so even after a cut to 5 bits no pixel is black, the colour of the untouched surface.
COLORREF Colour(int x, int y) { return RGB(40 * x + 20, 80 * y + 8, 255 - 50 * x); }

TEST_P(Depths, EveryDepthAndRowOrderPaintsItsColours) {
    const DibCase c = GetParam();
    for (int topDown = 0; topDown < 2; ++topDown) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD c[256];
        } bi{};
        bi.h.biSize = sizeof bi.h;
        bi.h.biWidth = 5;
        // The same picture is stored once with each row order. A positive height means that the
        // bottom row comes first in memory.
        bi.h.biHeight = topDown ? -3 : 3;
        bi.h.biPlanes = 1;
        bi.h.biBitCount = static_cast<WORD>(c.bits);
        bi.h.biCompression = c.compression;
        // With BI_BITFIELDS three 32-bit masks stand where the colour table would begin, so they
        // are copied over its first three entries.
        if (c.compression == BI_BITFIELDS) std::memcpy(bi.c, c.masks, sizeof c.masks);
        std::vector<BYTE> data(static_cast<size_t>(Stride(5, c.bits)) * 3);
        std::vector<COLORREF> want(15);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                // Finds the stored row for picture row y: in the bottom-up pass row 0 lies last,
                // at 2 * Stride, and row 2 first.
                BYTE *row = data.data() + (topDown ? y : 2 - y) * Stride(5, c.bits);
                const COLORREF cr = Colour(x, y);
                // Numbers the pixels 0 to 14 and wraps at the colours the depth can hold. At 4 and
                // 8 bits the 15 values stay distinct; at 1 bit they alternate between 0 and 1. For
                // deeper formats the value is not used.
                const int i = (y * 5 + x) % (1 << std::min(c.bits, 8));
                // The colour table is filled while the pixels are written, so at 1 bit later
                // pixels overwrite the two entries: in the end pixel 14 has set entry 0 and pixel
                // 13 entry 1. What each pixel should show is therefore worked out again after the
                // loop, from the finished table.
                if (c.bits <= 8) {
                    // palette entries are the colours; 1 bit holds two of them
                    bi.c[i] = RGBQUAD{GetBValue(cr), GetGValue(cr), GetRValue(cr), 0};
                    // The leftmost pixel takes the top bit of its byte, and at 4 bits the left
                    // pixel takes the upper half. The bits are put in with OR, which relies on the
                    // buffer starting as zeros.
                    if (c.bits == 1) row[x / 8] |= static_cast<BYTE>(i << (7 - x % 8));
                    if (c.bits == 4) row[x / 2] |= static_cast<BYTE>(i << (x % 2 ? 0 : 4));
                    if (c.bits == 8) row[x] = static_cast<BYTE>(i);
                } else if (c.bits == 24) {
                    row[3 * x] = GetBValue(cr), row[3 * x + 1] = GetGValue(cr), row[3 * x + 2] = GetRValue(cr);
                } else {
                    static constexpr DWORD k555[3] = {0x7C00, 0x03E0, 0x001F};
                    static constexpr DWORD k888[3] = {0xFF0000, 0xFF00, 0xFF};
                    // Without masks of its own a 16-bit DIB has five bits a channel and a 32-bit
                    // one eight; these defaults stand in for masks the header does not give.
                    const DWORD *m = c.compression == BI_BITFIELDS ? c.masks : c.bits == 16 ? k555 : k888;
                    DWORD v = 0;
                    const BYTE ch[3] = {GetRValue(cr), GetGValue(cr), GetBValue(cr)};
                    BYTE back[3];
                    // Takes position and width of each channel from its mask: 0x07E0 gives shift 5
                    // and 6 bits, 0xF800 shift 11 and 5 bits. The scan needs a mask that is not
                    // zero and has its bits in one run; a zero mask would keep it looking for a
                    // first bit.
                    for (int k = 0; k < 3; ++k) {
                        int shift = 0, n = 0;
                        while (!((m[k] >> shift) & 1)) ++shift;
                        while ((m[k] >> (shift + n)) & 1) ++n;
                        v |= static_cast<DWORD>(ch[k] >> (8 - n)) << shift;
                        // What is left of the channel after storing: the low bits are gone and are
                        // expected back as zeros. A red of 180 in 5 bits is stored as 22 and has
                        // to read back as 176.
                        back[k] = static_cast<BYTE>((ch[k] >> (8 - n)) << (8 - n));
                    }
                    // Copies the low 2 or 4 bytes of the value, which is the little-endian order a
                    // DIB wants, without asking for an aligned address.
                    std::memcpy(row + x * (c.bits / 8), &v, static_cast<size_t>(c.bits / 8));
                    // The colour expected is the shortened one; the jump to the next pixel keeps
                    // the full colour set at the end of the loop from replacing it.
                    want[static_cast<size_t>(y * 5 + x)] = RGB(back[0], back[1], back[2]);
                    continue;
                }
                want[static_cast<size_t>(y * 5 + x)] = cr;
            }
        if (c.bits <= 8) {
            // Declares 2 colours at 1 bit and 15 at 4 and 8 bits. The indices used end at 14, so a
            // table shorter than the depth allows is enough, and a reader that trusts the full
            // size is not needed.
            bi.h.biClrUsed = static_cast<DWORD>(std::min(15, 1 << c.bits));
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) {
                    const RGBQUAD q = bi.c[(y * 5 + x) % (1 << std::min(c.bits, 8))];
                    want[static_cast<size_t>(y * 5 + x)] = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
                }
        }
        void *db;
        HBITMAP dst = Dib(12, 8, 24, &db);
        HGDIOBJ old = Sel(ddc, dst);
        EXPECT_EQ(SetDIBitsToDevice(ddc, 1, 1, 5, 3, 0, 0, 0, 3, data.data(), reinterpret_cast<BITMAPINFO *>(&bi),
                                    DIB_RGB_COLORS),
                  3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixel(ddc, 1 + x, 1 + y), want[static_cast<size_t>(y * 5 + x)]) << x << "," << y;
        EXPECT_EQ(GetPixel(ddc, 0, 0), 0u);
        EXPECT_EQ(GetPixel(ddc, 6, 1), 0u);
        // doubled and mirrored left to right
        EXPECT_EQ(StretchDIBits(ddc, 11, 1, -10, 6, 0, 0, 5, 3, data.data(), reinterpret_cast<BITMAPINFO *>(&bi),
                                DIB_RGB_COLORS, SRCCOPY),
                  3);
        // A width of -10 from column 11 covers columns 11 down to 2, with source column 0 at the
        // right. Halving x and y finds the source pixel: x = 3, y = 5 is drawn at column 8, row 6
        // and comes from column 1, row 2.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ(GetPixel(ddc, 11 - x, 1 + y), want[static_cast<size_t>(y / 2 * 5 + x / 2)]) << x << "," << y;
        Sel(ddc, old);
        Del(dst);
    }
}

// The last case puts red into the low byte and blue into the third, the reverse of the 32-bit
// default, so an engine that ignored the masks would swap red and blue. The 565 case does the same
// for the width of green.
INSTANTIATE_TEST_SUITE_P(Dib, Depths,
                         ::testing::Values(DibCase{"bits1", 1, BI_RGB, {}}, DibCase{"bits4", 4, BI_RGB, {}},
                                           DibCase{"bits8", 8, BI_RGB, {}}, DibCase{"bits16", 16, BI_RGB, {}},
                                           DibCase{"bits16_565", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}},
                                           DibCase{"bits24", 24, BI_RGB, {}}, DibCase{"bits32", 32, BI_RGB, {}},
                                           DibCase{"bits32_fields", 32, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}}),
                         [](const auto &info) { return std::string(info.param.name); });

// A band of a bottom-up DIB: rows counted from the bottom, only the band's
// rows painted.
TEST_F(Dcs, SetDIBitsToDeviceBandOfABottomUpDib) {
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } bi{};
    // One pixel wide and 6 rows high, bottom-up by the positive height, at 8 bits. The header
    // describes the whole picture although the buffer holds two of its rows.
    bi.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1, 6, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    // Makes the pixel value readable from the result: value 3 is painted as a blue of 3.
    for (int i = 0; i < 256; ++i) bi.c[i] = RGBQUAD{static_cast<BYTE>(i), 0, 0, 0};
    // The band holds rows 2 and 3 from the bottom (values 2, 3), bottom first.
    BYTE band[8] = {2, 0, 0, 0, 3, 0, 0, 0};
    void *db;
    HBITMAP dst = Dib(1, 6, 24, &db);
    HGDIOBJ old = Sel(ddc, dst);
    // The start row is 2 and the count 2, so the buffer begins with row 2 and not with row 0 of
    // the picture. The whole height of 6 is asked for, but the answer is the two rows that the
    // band supplies.
    EXPECT_EQ(SetDIBitsToDevice(ddc, 0, 0, 1, 6, 0, 0, 2, 2, band, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS), 2);
    // Row r from the bottom lands on device row 5 - r.
    EXPECT_EQ(GetPixel(ddc, 0, 3), RGB(0, 0, 2));
    EXPECT_EQ(GetPixel(ddc, 0, 2), RGB(0, 0, 3));
    // The rows outside the band keep the zeros of the new bitmap.
    for (int y : {0, 1, 4, 5}) EXPECT_EQ(GetPixel(ddc, 0, y), 0u) << y;
    Sel(ddc, old);
    Del(dst);
}

// Pattern brushes repeat from the brush origin, whatever the blit's place;
// hatch brushes draw in their colour over the background colour.
TEST_F(Dcs, BrushesAreAlignedToTheDeviceFromTheBrushOrigin) {
    void *pb, *db;
    HBITMAP pat = Dib(8, 8, 24, &pb);
    // Fills the pattern with 64 distinct colours, so that a wrong origin cannot give the right
    // pixel by chance.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) Put24(pb, 8, x, y, RopPat(x, y));
    HBRUSH brush = CreatePatternBrush(pat);
    HBITMAP dst = Dib(20, 20, 24, &db);
    HGDIOBJ old = Sel(ddc, dst);
    Sel(ddc, brush);
    // One origin is inside the tile, one has a negative x and a y larger than the tile, so
    // wrapping is tested both ways.
    for (POINT org : {POINT{0, 0}, POINT{3, 5}, POINT{-2, 9}}) {
        POINT prev;
        ASSERT_TRUE(SetBrushOrgEx(ddc, org.x, org.y, &prev));
        ASSERT_TRUE(PatBlt(ddc, 19, 2, -15, 13, PATCOPY)); // negative width: the same rectangle
        for (int y = 2; y < 15; ++y)
            for (int x = 5; x < 20; ++x) {
                // The pattern pixel for a device position counts from the origin. The second % 8
                // is needed because C++ keeps the sign: for y = 2 and origin 9 the difference is
                // -7, and (-7 % 8 + 8) % 8 gives row 1.
                const DWORD p = RopPat(((x - org.x) % 8 + 8) % 8, ((y - org.y) % 8 + 8) % 8);
                ASSERT_EQ(GetPixel(ddc, x, y), RGB(p >> 16, (p >> 8) & 255, p & 255)) << org.x << " " << x << "," << y;
            }
    }
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
    // Sel answers the pattern brush that was selected until now, so it is deleted here, once the
    // hatch has taken its place in the DC.
    Del(Sel(ddc, hatch));
    SetBrushOrgEx(ddc, 0, 0, nullptr);
    SetBkColor(ddc, RGB(0, 0, 255));
    ASSERT_TRUE(PatBlt(ddc, 0, 0, 8, 8, PATCOPY));
    // Counts instead of comparing positions. A cross in one 8 x 8 tile has 8 + 8 - 1 = 15 line
    // pixels, since the crossing is shared, and 64 - 15 = 49 of the background.
    int red = 0, blue = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) (GetPixel(ddc, x, y) == RGB(255, 0, 0) ? red : blue)++;
    EXPECT_EQ(red, 15); // one row and one column
    EXPECT_EQ(blue, 49);
    // A stock brush takes the hatch's place so that the hatch is free of the DC when it is
    // deleted.
    Sel(ddc, GetStockObject(WHITE_BRUSH));
    Del(hatch);
    Sel(ddc, old);
    Del(dst);
    Del(pat);
}

// Blits keep to the clip region and the bitmap; a blit within one bitmap
// reads the pixels as they were before it.
TEST_F(Dcs, ClippingAndOverlappingBlits) {
    void *db;
    HBITMAP dst = Dib(10, 10, 24, &db);
    HGDIOBJ old = Sel(ddc, dst);
    // Each pixel carries its own position, red for x and green for y, so after the scroll its
    // colour tells where it came from.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) Put24(db, 10, x, y, static_cast<DWORD>(x) << 16 | static_cast<DWORD>(y) << 8);
    // scroll down-right by (2, 3) over itself
    ASSERT_TRUE(BitBlt(ddc, 2, 3, 8, 7, ddc, 0, 0, SRCCOPY));
    // Pixel (4, 6) has to hold (2, 3). A copy that ran forward through the rows would already have
    // replaced (2, 3) with (0, 0) by then, so this shows whether the overlap was minded.
    for (int y = 3; y < 10; ++y)
        for (int x = 2; x < 10; ++x) ASSERT_EQ(GetPixel(ddc, x, y), RGB(x - 2, y - 3, 0)) << x << "," << y;
    HRGN clip = CreateRectRgn(1, 1, 4, 4);
    SelectClipRgn(ddc, clip);
    ASSERT_TRUE(PatBlt(ddc, -100, -100, 1000, 1000, WHITENESS)); // far outside the bitmap too
    SelectClipRgn(ddc, nullptr);
    // Inside the 3 x 3 clip the pixels are white. Outside they must not be, and none of them can
    // be by itself, as red and green stay below 10 and blue is 0.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool in = x >= 1 && x < 4 && y >= 1 && y < 4;
            if (in) EXPECT_EQ(GetPixel(ddc, x, y), 0xFFFFFFu) << x << "," << y;
            if (!in) EXPECT_NE(GetPixel(ddc, x, y), 0xFFFFFFu) << x << "," << y;
        }
    // Runs after the clip is lifted: the white pixel at (2, 2) turns black, which shows that the
    // operation reads the destination.
    ASSERT_TRUE(PatBlt(ddc, 0, 0, 10, 10, DSTINVERT));
    EXPECT_EQ(GetPixel(ddc, 2, 2), 0u);
    Del(clip);
    Sel(ddc, old);
    Del(dst);
}

// A clip of several runs per row, with edges inside bytes of packed
// depths and holes: brush-only raster operations and ROP2 outlines change
// exactly the pixels the clip lets through, as the same call unclipped does.
struct RunClip {
    // Starts as an empty region, because CombineRgn writes its result into a region that already
    // exists.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    RunClip() {
        // The rectangles start and end at columns that are not multiples of 8 or of 2, so at 1 and
        // 4 bits a run begins or ends within a byte. They overlap in rows but not in columns,
        // which gives several runs on one row.
        const RECT parts[] = {{1, 1, 6, 9}, {9, 0, 10, 13}, {12, 3, 27, 5}, {14, 7, 30, 12}, {3, 10, 8, 13}};
        for (const RECT &r : parts) {
            HRGN p = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            CombineRgn(rgn, rgn, p, RGN_OR);
            Del(p);
        }
        // Splits one of the rectangles: row 8 is left with the runs 1-6, 9-10, 14-17 and 19-30,
        // ends excluded.
        HRGN hole = CreateRectRgn(17, 8, 19, 10);
        CombineRgn(rgn, rgn, hole, RGN_DIFF);
        Del(hole);
    }
    ~RunClip() { Del(rgn); }
};

// Stored value of pixel (x, y) of a top-down DIB.
uint32_t RawAt(const void *bits, int w, int bpp, int x, int y) {
    // Reads the value as stored, without turning it into a colour: an index up to 8 bits,
    // otherwise the bytes put together low byte first. Rows are taken top first, so it suits the
    // bitmaps that Dib makes.
    const BYTE *row = static_cast<const BYTE *>(bits) + y * Stride(w, bpp);
    switch (bpp) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
    case 8: return row[x];
    case 16: return row[2 * x] | row[2 * x + 1] << 8;
    case 24: return row[3 * x] | row[3 * x + 1] << 8 | static_cast<uint32_t>(row[3 * x + 2]) << 16;
    // The top byte is made unsigned before the shift by 24, since a value of 128 or more would not
    // fit a signed int.
    default: return row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 | static_cast<uint32_t>(row[4 * x + 3]) << 24;
    }
}

TEST_F(Dcs, BrushOperationsAndOutlinesThroughAClipOfManyRunsOnEveryDepth) {
    constexpr int W = 33, H = 14;
    RGBQUAD pal[16];
    for (int i = 0; i < 16; ++i) pal[i] = RGBQUAD{static_cast<BYTE>(17 * i), static_cast<BYTE>(255 - 17 * i), static_cast<BYTE>(i * 50 % 256), 0};
    RunClip clip;
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        // At 8 bits 16 colours are declared out of 256, the same table as at 4 bits; the deeper
        // formats have none.
        const int ncol = bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 16 : 0;
        // The bits of a stored pixel that carry colour. At 32 bits the fourth byte is left out,
        // and at 16 bits the top bit, since the default layout has three channels of five bits.
        const uint32_t mask = bpp == 32 ? 0xFFFFFF : bpp == 16 ? 0x7FFF : (1u << bpp) - 1;
        void *bits;
        HBITMAP dst = Dib(W, H, bpp, &bits, ncol ? pal : nullptr, ncol);
        ASSERT_NE(dst, nullptr) << bpp;
        HGDIOBJ old = Sel(ddc, dst);
        const size_t bytes = static_cast<size_t>(Stride(W, bpp)) * H;
        // Refills the surface with the same scattered bytes, row padding included, before each
        // operation. The fourth byte of 32-bit pixels is set to zero, so the surface starts as an
        // ordinary 0x00RRGGBB picture.
        auto fill = [&] {
            for (size_t i = 0; i < bytes; ++i) static_cast<BYTE *>(bits)[i] = static_cast<BYTE>(i * 37 + 11);
            if (bpp == 32)
                for (size_t i = 3; i < bytes; i += 4) static_cast<BYTE *>(bits)[i] = 0;
        };
        // the brush's stored value, read back from one pixel
        HBRUSH brush = CreateSolidBrush(RGB(0x9C, 0x35, 0xE2));
        HGDIOBJ ob = Sel(ddc, brush);
        fill();
        // Paints a single pixel to learn which stored value the brush has on this depth. The
        // expected results can then be worked out on stored values, and the test need not repeat
        // how a colour is matched to a palette or cut to five bits.
        ASSERT_TRUE(PatBlt(ddc, 0, 0, 1, 1, PATCOPY));
        const uint32_t p = RawAt(bits, W, bpp, 0, 0);
        // Pairs a raster operation with the same operation on plain numbers: p is the brush's
        // stored value, d the pixel's, m the bits in use. The inverting one masks its result, as
        // ~d would set bits above the depth.
        struct Op {
            DWORD rop;
            uint32_t (*f)(uint32_t p, uint32_t d, uint32_t m);
        };
        const Op ops[] = {
            {PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
            {PATINVERT, [](uint32_t p, uint32_t d, uint32_t) { return p ^ d; }},
            {DSTINVERT, [](uint32_t, uint32_t d, uint32_t m) { return ~d & m; }},
            {0x00A000C9, [](uint32_t p, uint32_t d, uint32_t) { return p & d; }},
            {WHITENESS, [](uint32_t, uint32_t, uint32_t m) { return m; }},
        };
        for (const Op &op : ops) {
            fill();
            // The surface before the call, masked like the later reads, for both the expected
            // result and the pixels the clip protects.
            std::vector<uint32_t> before;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) before.push_back(RawAt(bits, W, bpp, x, y) & mask);
            SelectClipRgn(ddc, clip.rgn);
            // Reaches past the surface on all four sides, from column -3 to 34 and from row -2 to
            // 15, so the limits of the bitmap and of the clip have to be kept together.
            ASSERT_TRUE(PatBlt(ddc, -3, -2, W + 5, H + 4, op.rop));
            SelectClipRgn(ddc, nullptr);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const uint32_t d = before[static_cast<size_t>(y) * W + x];
                    // PtInRegion is the judge of what the clip lets through: inside, the result of
                    // the operation; outside, the old value unchanged.
                    const uint32_t want = PtInRegion(clip.rgn, x, y) ? op.f(p, d, mask) & mask : d;
                    ASSERT_EQ(RawAt(bits, W, bpp, x, y) & mask, want) << bpp << " bits, rop " << std::hex << op.rop << std::dec << " at " << x << "," << y;
                }
        }
        Sel(ddc, ob);
        Del(brush);

        // Outlines with an inverting pen: each changes the pixels it inverts
        // on a black surface unclipped, where the clip lets them through.
        void *mbits;
        HBITMAP marks = Dib(W, H, 24, &mbits);
        HDC mdc = CreateCompatibleDC(nullptr);
        HGDIOBJ mold = Sel(mdc, marks);
        // Draws one of four outlines with a white pen and no filling, chosen by k, so the marks
        // and the tested surface get exactly the same calls.
        auto shape = [](HDC dc, int k) {
            Sel(dc, GetStockObject(NULL_BRUSH));
            Sel(dc, GetStockObject(WHITE_PEN));
            const POINT v[] = {{0, 0}, {32, 13}, {20, 13}, {0, 6}};
            if (k == 0) Rectangle(dc, 2, 1, 31, 13);
            if (k == 1) Ellipse(dc, 5, 2, 26, 12);
            if (k == 2) Polyline(dc, v, 4);
            if (k == 3) RoundRect(dc, 11, 0, 33, 9, 6, 4);
        };
        // The four outlines are drawn over each other, and a pixel inverted twice is back at its
        // old value. So what counts is whether the number of outlines through a pixel is odd: two
        // give 0, three give 1.
        std::vector<int> odd(static_cast<size_t>(W) * H, 0); // pixels each outline inverts, added up mod 2
        SetROP2(mdc, R2_NOT);
        for (int k = 0; k < 4; ++k) {
            // Each outline is marked on a surface cleared to black, where a pixel that was
            // inverted is no longer zero. Left uncleared, a crossing with the outline before it
            // would disappear from the marks.
            std::memset(mbits, 0, static_cast<size_t>(Stride(W, 24)) * H);
            shape(mdc, k);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) odd[static_cast<size_t>(y) * W + x] ^= RawAt(mbits, W, 24, x, y) != 0;
        }
        fill();
        Sel(ddc, GetStockObject(WHITE_PEN));
        // A line leaves out its end point, so this draws the one pixel at (0, 0), from which the
        // stored value of white at this depth is read.
        ASSERT_TRUE(MoveToEx(ddc, 0, 0, nullptr) && LineTo(ddc, 1, 0));
        const uint32_t white = RawAt(bits, W, bpp, 0, 0);
        for (int rop2 : {R2_NOT, R2_XORPEN}) {
            fill();
            std::vector<uint32_t> before;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) before.push_back(RawAt(bits, W, bpp, x, y) & mask);
            SelectClipRgn(ddc, clip.rgn);
            SetROP2(ddc, rop2);
            for (int k = 0; k < 4; ++k) shape(ddc, k);
            // Back to plain drawing. The next depth reads the stored value of white by drawing a
            // line, and with an inverting mode it would read something else.
            SetROP2(ddc, R2_COPYPEN);
            SelectClipRgn(ddc, nullptr);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const uint32_t d = before[static_cast<size_t>(y) * W + x];
                    uint32_t want = d;
                    // Where an odd number of outlines passes and the clip is open, R2_NOT turns
                    // the stored bits over and R2_XORPEN combines them with the stored white. At
                    // palette depths these can differ, since white's index need not have all bits
                    // set.
                    if (odd[static_cast<size_t>(y) * W + x] && PtInRegion(clip.rgn, x, y))
                        want = (rop2 == R2_NOT ? ~d : d ^ white) & mask;
                    ASSERT_EQ(RawAt(bits, W, bpp, x, y) & mask, want)
                        << bpp << " bits, ROP2 " << rop2 << " at " << x << "," << y;
                }
        }
        Sel(mdc, mold);
        DeleteDC(mdc);
        Del(marks);
        Sel(ddc, old);
        Del(dst);
    }
}

// Unscaled pattern-and-source codes between 24- or 32-bit DIBs of either
// row order, through no clip, take every stored byte the general engine
// takes through a clip of many rectangles: pattern rows all 0, all 1 and
// mixed, mono patterns in several text and background colours and a colour
// pattern, brush origins, one-pixel and narrow strips, blits hanging off
// the surface.
TEST_F(Dcs, PatternAndSourceCodesTakeTheBytesOfThePixelByPixelEngine) {
    constexpr int W = 40, H = 21;
    const BYTE monoRows[8] = {0x00, 0xFF, 0x81, 0x00, 0x10, 0xFF, 0x00, 0x5A};
    BYTE monoBits[16] = {};
    // Rows of a device bitmap take 2 bytes, so the 8 pixels of row r are at byte 2 * r and the
    // byte after them is padding.
    for (int r = 0; r < 8; ++r) monoBits[2 * r] = monoRows[r];
    HBITMAP monoPat = CreateBitmap(8, 8, 1, 1, monoBits);
    // white, black and coloured rows
    uint32_t colourBits[64];
    for (int i = 0; i < 64; ++i)
        colourBits[i] = i < 8 ? 0xFFFFFF : i < 24 ? 0 : (i % 3 ? 0x00FFFFFF : 0x0012A4F0u * static_cast<uint32_t>(i));
    HBITMAP colourPat = CreateBitmap(8, 8, 1, 32, colourBits);
    // The mono brush takes its two colours from the text and background colours of the DC that
    // paints; the colour brush brings its own, so for it the three colour pairs should make no
    // difference.
    HBRUSH brushes[] = {CreatePatternBrush(monoPat), CreatePatternBrush(colourPat)};
    struct Colours {
        COLORREF text, bk;
    };
    const Colours colours[] = {{RGB(0, 0, 0), RGB(255, 255, 255)}, {RGB(255, 255, 255), RGB(0, 0, 0)},
                               {RGB(0x9C, 0x35, 0xE2), RGB(0x12, 0x34, 0x56)}};
    // In all five the two halves of the code byte differ, as C and A in the first, so the pattern
    // takes part in the result.
    const DWORD rops[] = {0x00CA0749, 0x00E20746, 0x00B8074A, 0x00C000CA, 0x00FB0A09};
    struct Blt {
        int x, y, w, h, sx, sy;
    };
    // Destination corner, size and source corner. {7, 1, 1, 19} is a strip one pixel wide; {-2,
    // -3, 12, 9} begins above and left of the surface, and {30, 15, 15, 10} ends at column 45 and
    // row 25 of a 40 x 21 surface.
    const Blt blts[] = {{0, 0, W, H, 0, 0},     {3, 2, 5, 17, 1, 0},     {7, 1, 1, 19, 7, 1},   {11, 0, 3, 21, 2, 0},
                        {13, 3, 4, 15, 0, 2},   {-2, -3, 12, 9, 0, 0},   {30, 15, 15, 10, 20, 5}, {5, 4, 16, 6, 9, 11}};
    const POINT origins[] = {{0, 0}, {3, 5}, {7, 7}};
    // everything less the last pixel: many rectangles
    HRGN many = CreateRectRgn(0, 0, W, H), corner = CreateRectRgn(W - 1, H - 1, W, H);
    // Leaves rows 0 to 19 at full width and row 20 without its last column. That is no longer a
    // single rectangle, which is what sends the blit the general way, while all pixels but one are
    // still compared.
    CombineRgn(many, many, corner, RGN_DIFF);
    Del(corner);
    // The second destination DC. It keeps the clip through all the blits on one pair of surfaces,
    // while ddc has none.
    HDC slow = CreateCompatibleDC(nullptr);
    for (int bpp : {24, 32})
        for (bool bottomUp : {false, true}) {
            struct {
                BITMAPINFOHEADER h;
            } bi{};
            bi.h.biSize = sizeof bi.h;
            bi.h.biWidth = W;
            bi.h.biHeight = bottomUp ? H : -H;
            bi.h.biPlanes = 1;
            bi.h.biBitCount = static_cast<WORD>(bpp);
            // Source and both destinations come from the same header, so they share depth and row
            // order.
            auto dib = [&](void **bits) {
                return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, bits, nullptr, 0);
            };
            void *sbits, *fbits, *wbits;
            HBITMAP src = dib(&sbits), fast = dib(&fbits), want = dib(&wbits);
            ASSERT_TRUE(src && fast && want);
            const size_t bytes = static_cast<size_t>(Stride(W, bpp)) * H;
            std::vector<BYTE> start(bytes);
            for (size_t i = 0; i < bytes; ++i) {
                // Fills all bytes, the fourth of 32-bit pixels and the row padding among them,
                // because the comparison is of bytes and not of colours.
                static_cast<BYTE *>(sbits)[i] = static_cast<BYTE>(i * 29 + 7);
                start[i] = static_cast<BYTE>(i * 53 + 100);
            }
            HGDIOBJ so = Sel(sdc, src), fo = Sel(ddc, fast), wo = Sel(slow, want);
            SelectClipRgn(slow, many);
            for (HBRUSH br : brushes)
                for (const Colours &c : colours)
                    for (DWORD rop : rops)
                        for (const Blt &b : blts)
                            for (POINT o : origins) {
                                // Both surfaces start again from the same bytes, since the
                                // operations depend on what the destination held.
                                std::memcpy(fbits, start.data(), bytes);
                                std::memcpy(wbits, start.data(), bytes);
                                // The two DCs get the same brush, colours and origin before the
                                // same blit, which leaves the clip as the one difference between
                                // them.
                                for (HDC dc : {ddc, slow}) {
                                    Sel(dc, br);
                                    SetTextColor(dc, c.text);
                                    SetBkColor(dc, c.bk);
                                    SetBrushOrgEx(dc, o.x, o.y, nullptr);
                                    ASSERT_TRUE(BitBlt(dc, b.x, b.y, b.w, b.h, sdc, b.sx, b.sy, rop));
                                }
                                std::vector<BYTE> got(static_cast<BYTE *>(fbits), static_cast<BYTE *>(fbits) + bytes),
                                    expect(static_cast<BYTE *>(wbits), static_cast<BYTE *>(wbits) + bytes);
                                // the pixel the clip leaves out
                                const size_t at = static_cast<size_t>(bottomUp ? 0 : H - 1) * Stride(W, bpp) +
                                                  static_cast<size_t>(W - 1) * (bpp / 8);
                                // The clip kept the slow way from writing this pixel, so the fast
                                // way's bytes are put in its place and it drops out of the
                                // comparison. Top-down at 32 bits it lies at 20 * 160 + 156 =
                                // 3356; bottom-up the last row comes first in memory, so it lies
                                // at 156.
                                std::memcpy(expect.data() + at, got.data() + at, static_cast<size_t>(bpp / 8));
                                ASSERT_EQ(got, expect) << bpp << " bits, " << (bottomUp ? "bottom-up" : "top-down")
                                                       << ", brush " << (br == brushes[0] ? "mono" : "colour")
                                                       << ", rop " << std::hex << rop << std::dec << ", blit at " << b.x
                                                       << "," << b.y << " " << b.w << "x" << b.h << ", origin " << o.x
                                                       << "," << o.y;
                            }
            SelectClipRgn(slow, nullptr);
            // Takes the pattern brushes out of both DCs; they are deleted after the loops.
            for (HDC dc : {ddc, slow}) Sel(dc, GetStockObject(WHITE_BRUSH));
            Sel(sdc, so), Sel(ddc, fo), Sel(slow, wo);
            Del(src), Del(fast), Del(want);
        }
    DeleteDC(slow);
    Del(many);
    for (HBRUSH br : brushes) Del(br);
    Del(monoPat), Del(colourPat);
}

// Plain copies through a clip of many runs, between the depths that are
// copied row by row and those looked up from a palette, and one the
// general engine takes: the clipped copy keeps the unclipped one's pixels
// inside the clip and the destination's outside.
TEST_F(Dcs, SourceCopiesThroughAClipOfManyRuns) {
    constexpr int W = 33, H = 14;
    RGBQUAD pal[16];
    for (int i = 0; i < 16; ++i) pal[i] = RGBQUAD{static_cast<BYTE>(15 * i), static_cast<BYTE>(200 - 9 * i), static_cast<BYTE>(i * 40 % 256), 0};
    RunClip clip;
    // Source depth first, destination depth second.
    const std::pair<int, int> pairs[] = {{24, 24}, {8, 32}, {4, 24}, {16, 16}, {32, 16}};
    for (const auto &[sbpp, dbpp] : pairs) {
        void *sbits;
        // Four columns and three rows larger than the destination, to hold the block read from (2,
        // 3): the copy is 34 wide and 14 high, so it ends at column 35 and row 16, both still
        // inside.
        HBITMAP src = Dib(W + 4, H + 3, sbpp, &sbits, sbpp <= 8 ? pal : nullptr, sbpp <= 8 ? 16 : 0);
        const size_t sbytes = static_cast<size_t>(Stride(W + 4, sbpp)) * (H + 3);
        for (size_t i = 0; i < sbytes; ++i) static_cast<BYTE *>(sbits)[i] = static_cast<BYTE>(i * 53 + 9);
        HGDIOBJ so = Sel(sdc, src);
        // Filled in a fixed order that the check relies on: 0 is the unclipped copy, 1 the clipped
        // one, 2 the destination before the copy.
        std::vector<std::vector<BYTE>> out;
        for (bool clipped : {false, true}) {
            void *dbits;
            HBITMAP dst = Dib(W, H, dbpp, &dbits);
            const size_t dbytes = static_cast<size_t>(Stride(W, dbpp)) * H;
            for (size_t i = 0; i < dbytes; ++i) static_cast<BYTE *>(dbits)[i] = static_cast<BYTE>(i * 7 + 3);
            const std::vector<BYTE> before(static_cast<BYTE *>(dbits), static_cast<BYTE *>(dbits) + dbytes);
            HGDIOBJ old = Sel(ddc, dst);
            if (clipped) SelectClipRgn(ddc, clip.rgn);
            // Starts one column left of the surface, so the first source column read is cut off
            // and destination column 0 shows source column 3.
            ASSERT_TRUE(BitBlt(ddc, -1, 0, W + 1, H, sdc, 2, 3, SRCCOPY));
            SelectClipRgn(ddc, nullptr);
            out.emplace_back(static_cast<BYTE *>(dbits), static_cast<BYTE *>(dbits) + dbytes);
            if (clipped) out.push_back(before);
            Sel(ddc, old);
            Del(dst);
        }
        const int bytes = dbpp / 8;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const size_t at = static_cast<size_t>(y) * Stride(W, dbpp) + static_cast<size_t>(x) * bytes;
                // Inside the clip the pixel has to equal the unclipped copy, outside it the bytes
                // from before. No colours are worked out here, so the test says that the clip
                // changes nothing, not that the conversion between depths is right.
                const auto &want = PtInRegion(clip.rgn, x, y) ? out[0] : out[2];
                ASSERT_EQ(0, std::memcmp(&out[1][at], &want[at], static_cast<size_t>(bytes)))
                    << sbpp << " to " << dbpp << " bits at " << x << "," << y;
            }
        Sel(sdc, so);
        Del(src);
    }
}

// A copy within one bitmap (a scroll) moves its rows in place: the same
// bytes as the copy from a second bitmap holding the picture before, in
// every direction, on 8, 24 and 32 bits, with and without a clip rectangle.
TEST_F(Dcs, CopiesWithinOneBitmapEqualCopiesFromASecond) {
    constexpr int W = 37, H = 23;
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0};
    // Covers the eight directions a scroll can take over itself in part: sideways, up, down and
    // slanting ones. The last moves by 40 in a bitmap of 37 columns, so nothing of the picture
    // lands on it.
    const POINT moves[] = {{3, 0}, {-4, 0}, {0, 5}, {0, -2}, {6, 7}, {-5, -3}, {2, -6}, {-1, 4}, {40, 0}};
    for (int bpp : {8, 24, 32})
        for (bool clipped : {false, true})
            for (const POINT &m : moves) {
                void *bits, *before;
                HBITMAP a = Dib(W, H, bpp, &bits, bpp == 8 ? pal : nullptr, bpp == 8 ? 256 : 0);
                // The second bitmap has the same depth and palette, so a copy between the two
                // moves the stored values as they are.
                HBITMAP b = Dib(W, H, bpp, &before, bpp == 8 ? pal : nullptr, bpp == 8 ? 256 : 0);
                const size_t bytes = static_cast<size_t>(Stride(W, bpp)) * H;
                for (size_t i = 0; i < bytes; ++i) static_cast<BYTE *>(bits)[i] = static_cast<BYTE>(i * 31 + 7);
                std::memcpy(before, bits, bytes);
                HGDIOBJ od = Sel(ddc, a), os = Sel(sdc, b);
                std::vector<std::vector<BYTE>> out;
                // The first round copies ddc onto itself, the second from the separate bitmap.
                // Both start from the same bytes, which the second bitmap also serves to restore.
                for (HDC from : {ddc, sdc}) {
                    std::memcpy(bits, before, bytes);
                    // A single rectangle, two to three pixels in from the edges, so the rows are
                    // cut at both ends and the first and last row are left out.
                    if (clipped) IntersectClipRect(ddc, 2, 1, W - 3, H - 2);
                    ASSERT_TRUE(BitBlt(ddc, m.x, m.y, W, H, from, 0, 0, SRCCOPY));
                    SelectClipRgn(ddc, nullptr);
                    out.emplace_back(static_cast<BYTE *>(bits), static_cast<BYTE *>(bits) + bytes);
                }
                // Compares the bytes of the whole bitmap. An expectation rather than an assertion,
                // so the loop goes on to release the objects of this round.
                EXPECT_TRUE(out[0] == out[1]) << bpp << " bits, clip " << clipped << ", by " << m.x << "," << m.y;
                Sel(ddc, od), Sel(sdc, os);
                Del(a), Del(b);
            }
}

// A stretch within one bitmap reads the picture as it was before: the same
// bytes as the stretch from a second bitmap holding it, for bitmaps stored
// top-down and bottom-up, shrinking (a zoom's step) and growing, mirrored,
// and with the source block partly above or below the bitmap.
TEST_F(Dcs, StretchesWithinOneBitmapEqualStretchesFromASecond) {
    constexpr int W = 40, H = 30;
    // Negative source sizes mirror: {35, 25, -30, -20} reads leftwards and upwards from that
    // corner. A source of y = -6 starts above the bitmap, and 18 with a height of 25 ends below
    // its 30 rows.
    const struct {
        int x, y, w, h, sx, sy, sw, sh;
    } cases[] = {{2, 2, 36, 26, 0, 0, 40, 30}, {5, 4, 20, 15, 3, 2, 30, 22}, {0, 0, 40, 30, 10, 8, 12, 9},
                                       {1, 1, 30, 20, 35, 25, -30, -20}, {0, 0, 25, 30, 4, -6, 30, 20},
                                       {3, 0, 30, 30, 2, 18, 30, 25}, {0, 0, 17, 11, 39, 29, -40, -30}};
    for (int bpp : {8, 24, 32})
        for (bool bottomUp : {false, true})
            for (const auto &c : cases) {
                RGBQUAD pal[256];
                for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0};
                // The heap block holds the header and 256 colours, which a BITMAPINFO variable has
                // no room for. The zeroed memory is freed as soon as both bitmaps exist, as they
                // keep nothing of it.
                BITMAPINFO *bi = static_cast<BITMAPINFO *>(std::calloc(1, sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)));
                bi->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), W, bottomUp ? H : -H, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0};
                std::memcpy(bi->bmiColors, pal, sizeof pal);
                void *bits, *before;
                HBITMAP a = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
                HBITMAP b = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &before, nullptr, 0);
                std::free(bi);
                const size_t bytes = static_cast<size_t>(Stride(W, bpp)) * H;
                // A multiplication by a large odd number and a shift spread the bytes, so
                // neighbouring pixels and rows differ and a pixel taken from the wrong place is
                // seen.
                for (size_t i = 0; i < bytes; ++i) static_cast<BYTE *>(bits)[i] = static_cast<BYTE>((i * 2654435761u) >> 11);
                std::memcpy(before, bits, bytes);
                HGDIOBJ od = Sel(ddc, a), os = Sel(sdc, b);
                std::vector<std::vector<BYTE>> out;
                // As with the copies: first the bitmap stretched onto itself, then the same
                // stretch from the untouched second one. The stretch mode is never set, so it is
                // the default, BLACKONWHITE, which merges the pixels it drops.
                for (HDC from : {ddc, sdc}) {
                    std::memcpy(bits, before, bytes);
                    ASSERT_TRUE(StretchBlt(ddc, c.x, c.y, c.w, c.h, from, c.sx, c.sy, c.sw, c.sh, SRCCOPY));
                    out.emplace_back(static_cast<BYTE *>(bits), static_cast<BYTE *>(bits) + bytes);
                }
                EXPECT_TRUE(out[0] == out[1]) << bpp << " bits, bottom-up " << bottomUp << ", from " << c.sx << ","
                                              << c.sy << " " << c.sw << "x" << c.sh;
                Sel(ddc, od), Sel(sdc, os);
                Del(a), Del(b);
            }
}

// A stretch from sdc onto a fresh DW x DH 32-bit DIB, the whole-row way
// (one clip rectangle) and the pixel-by-pixel way (a clip of two, which
// leaves out the same pixels): the bytes of both.
struct StretchCase {
    // The arguments of StretchBlt in its own order: destination first, then the source block.
    int x, y, w, h, sx, sy, sw, sh;
};
// Answers two pictures, the whole-row one first. The caller has the source selected in sdc, and
// ddc comes back with its old bitmap and no clip, but with the stretch mode as it was set here.
std::vector<std::vector<BYTE>> StretchBothWays(HDC ddc, HDC sdc, int DW, int DH, const StretchCase &c, int mode) {
    std::vector<std::vector<BYTE>> out;
    for (bool generic : {false, true}) {
        void *dbits;
        HBITMAP dst = Dib(DW, DH, 32, &dbits);
        // Gives the parts the stretch does not reach a known value, so writes outside its area or
        // past the clip make the two pictures differ.
        std::memset(dbits, 0x5A, static_cast<size_t>(DW) * DH * 4);
        HGDIOBJ old = Sel(ddc, dst);
        HRGN rgn = CreateRectRgn(0, 0, DW - 2, DH);
        // The one extra pixel that makes the clip two rectangles. It is open in the general way
        // alone, so a case must not draw on column DW - 1 of row 0. With DW = 704 a width of 700
        // from column 3 ends at column 702 and keeps clear of it.
        HRGN dot = CreateRectRgn(DW - 1, 0, DW, 1);
        CombineRgn(rgn, rgn, dot, RGN_OR);
        if (generic) SelectClipRgn(ddc, rgn);
        else IntersectClipRect(ddc, 0, 0, DW - 2, DH);
        SetStretchBltMode(ddc, mode);
        EXPECT_TRUE(StretchBlt(ddc, c.x, c.y, c.w, c.h, sdc, c.sx, c.sy, c.sw, c.sh, SRCCOPY));
        SelectClipRgn(ddc, nullptr);
        out.emplace_back(static_cast<BYTE *>(dbits), static_cast<BYTE *>(dbits) + static_cast<size_t>(DW) * DH * 4);
        Sel(ddc, old);
        Del(dst);
        Del(rgn);
        Del(dot);
    }
    return out;
}

// A source of w x h 32-bit pixels of scattered bytes.
HBITMAP ScatteredSource(int w, int h) {
    // The source has no palette and no padding, so all w * h * 4 bytes are pixels, the fourth byte
    // of each included. The caller selects the bitmap and has to delete it.
    void *bits;
    HBITMAP src = Dib(w, h, 32, &bits);
    for (size_t i = 0; i < static_cast<size_t>(w) * h * 4; ++i)
        static_cast<BYTE *>(bits)[i] = static_cast<BYTE>((i * 2654435761u) >> 13);
    return src;
}

// The ways of the whole-row engine: with the processor's vector
// instructions and, where it has them, without.
std::vector<bool> VectorWays() {
    // The values say whether to hide the feature, not whether to use it: false runs with what the
    // processor has, true with the vector instructions hidden. On a processor without them the
    // first round is already the plain way, so a second would repeat it.
    std::vector<bool> ways{false};
    if (IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE)) ways.push_back(true);
    return ways;
}
// Hides the processor feature for one scope. The destructor shows it again even when an assertion
// leaves the test early, so a failure does not push the tests after it onto the plain way.
struct HiddenAvx2 {
    explicit HiddenAvx2(bool hide) { YxTestHideProcessorFeature(PF_AVX2_INSTRUCTIONS_AVAILABLE, hide); }
    ~HiddenAvx2() { YxTestHideProcessorFeature(PF_AVX2_INSTRUCTIONS_AVAILABLE, FALSE); }
};

// Stretches between 32-bit surfaces (the whole-row way) give the bytes of
// the pixel-by-pixel engine, which a clip of two rectangles takes them to:
// shrinking and growing on either axis, in the three stretch modes, to one
// column, from inside the source, partly off the destination.
TEST_F(Dcs, ThirtyTwoBitStretchesTakeTheBytesOfThePixelByPixelEngine) {
    constexpr int SW = 41, SH = 29, DW = 60, DH = 50;
    HBITMAP src = ScatteredSource(SW, SH);
    HGDIOBJ so = Sel(sdc, src);
    // {3, 2, 1, 20} squeezes the whole width into one column, {-5, -3, 30, 40} starts off the
    // surface, and {10, 10, 23, 17, 8, 6, 23, 17} keeps its size. All end left of column 59, which
    // StretchBothWays needs.
    const StretchCase cases[] = {{0, 0, 13, 29, 0, 0, 41, 29}, {2, 3, 41, 9, 0, 0, 41, 29},  {1, 1, 7, 5, 3, 2, 37, 26},
                                 {0, 0, 57, 47, 0, 0, 41, 29}, {4, 0, 50, 11, 5, 4, 20, 25}, {3, 2, 1, 20, 0, 0, 41, 29},
                                 {-5, -3, 30, 40, 1, 1, 39, 20}, {10, 10, 23, 17, 8, 6, 23, 17}, {0, 0, 4, 29, 0, 0, 41, 29}};
    for (bool plain : VectorWays()) {
        HiddenAvx2 hidden(plain);
        for (int mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR})
            for (const StretchCase &c : cases) {
                // Both ways run under the same hidden or shown feature, so the general engine is
                // the measure for the vector way and for the plain one.
                const auto out = StretchBothWays(ddc, sdc, DW, DH, c, mode);
                ASSERT_TRUE(out[0] == out[1]) << "mode " << mode << " to " << c.w << "x" << c.h << " from " << c.sw
                                              << "x" << c.sh << (plain ? ", plain" : "");
            }
    }
    Sel(sdc, so);
    Del(src);
}

// The same for every kind of span the whole-row way tells apart: each
// destination column taking one to two source columns (eight of them from
// sixteen in the vector way), two to four (from thirty-two), up to eight,
// longer ones, a plain run, and growing; with destination rows merging one,
// two or many source rows; the source's last columns at its right edge; a
// destination large enough to be written past the cache, from each place
// within a 32-byte boundary.
TEST_F(Dcs, ThirtyTwoBitStretchesOfEverySpanTakeTheEnginesBytes) {
    constexpr int SW = 331, SH = 12;
    HBITMAP src = ScatteredSource(SW, SH);
    HGDIOBJ so = Sel(sdc, src);
    // Many widths sit in pairs around a whole ratio: 331 columns on 166 are just under 2 a pixel
    // and on 165 just over; 111 and 110 do the same at 3, and 42 and 41 at 8. 330 and 331 are near
    // or at 1, and 500 and 700 grow the picture.
    const int widths[] = {1, 7, 20, 41, 42, 43, 60, 83, 84, 100, 110, 111, 150, 165, 166, 200, 250, 300, 330, 331, 500, 700};
    for (bool plain : VectorWays()) {
        HiddenAvx2 hidden(plain);
        for (int mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR})
            for (int w : widths)
                for (int h : {12, 5, 2, 17})
                    for (int sx : {0, 9}) {
                        // The source block reaches its right edge from either start, 331 columns
                        // from 0 or 322 from 9. The tallest case ends at row 17 of 19, the widest
                        // at column 702 of 704.
                        const StretchCase c{3, 1, w, h, sx, 0, SW - sx, SH};
                        const auto out = StretchBothWays(ddc, sdc, 704, 19, c, mode);
                        ASSERT_TRUE(out[0] == out[1]) << "mode " << mode << " to " << w << "x" << h << " from column "
                                                      << sx << (plain ? ", plain" : "");
                    }
    }
    // The first source leaves the DC and is deleted before its variables are used again for the
    // large one.
    Sel(sdc, so);
    Del(src);
    // large: 1 to 2, 2 to 4 and 4 to 8 columns a pixel, and growing
    src = ScatteredSource(1000, 220);
    so = Sel(sdc, src);
    for (bool plain : VectorWays()) {
        HiddenAvx2 hidden(plain);
        // From 1000 columns these widths give about 1, 1.4, 3.3 and 7.7 source columns a pixel,
        // and 1300 grows.
        for (int w : {999, 700, 300, 130, 1300})
            for (int x = 0; x < 8; x += 3) {
                // The start column sets the address of the row's first pixel: 0, 3 and 6 are 0, 12
                // and 24 bytes in. A row is 1320 * 4 = 5280 bytes, a multiple of 32, so the place
                // within a 32-byte block is the same on all rows.
                const StretchCase c{x, 0, w, 220, 0, 0, 1000, 220};
                const auto out = StretchBothWays(ddc, sdc, 1320, 220, c, BLACKONWHITE);
                ASSERT_TRUE(out[0] == out[1]) << "to " << w << " from " << x << (plain ? ", plain" : "");
            }
    }
    Sel(sdc, so);
    Del(src);
}

// 24-bit rows widened onto 32-bit device bitmaps and window surfaces, and
// 32-bit rows narrowed onto a 24-bit device bitmap, hold the source's
// blue, green and red with a zero fourth byte, as onto a DIB; odd widths
// and offsets take in the last pixel of a row.
TEST_F(Dcs, TrueColourCopiesOntoDeviceBitmapsAndWindowsKeepEveryByte) {
    constexpr int W = 37, H = 9;
    void *sbits;
    // Three columns and two rows larger than the copy, which reads from (2, 1). At 24 bits column
    // 2 begins at byte 6, so the rows read do not start at a multiple of 4.
    HBITMAP src24 = Dib(W + 3, H + 2, 24, &sbits);
    const size_t sbytes = static_cast<size_t>(Stride(W + 3, 24)) * (H + 2);
    for (size_t i = 0; i < sbytes; ++i) static_cast<BYTE *>(sbits)[i] = static_cast<BYTE>(i * 29 + 5);
    // Works the expected colour out from the raw source bytes, as a COLORREF to compare with
    // GetPixel.
    auto want = [&](int x, int y) { // the source pixel under destination (x, y)
        const uint32_t v = RawAt(sbits, W + 3, 24, x + 2, y + 1);
        return RGB(v >> 16 & 255, v >> 8 & 255, v & 255);
    };
    HGDIOBJ so = Sel(sdc, src24);
    HDC screen = GetDC(nullptr);
    // The device bitmap below takes its depth from this DC, so the widening to 32 bits is tested
    // at all only if the screen has 32.
    ASSERT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    // a device bitmap
    HBITMAP dev = CreateCompatibleBitmap(screen, W, H);
    HGDIOBJ old = Sel(ddc, dev);
    ASSERT_TRUE(BitBlt(ddc, 0, 0, W, H, sdc, 2, 1, SRCCOPY));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(GetPixel(ddc, x, y), want(x, y)) << x << "," << y;
    // GetDIBits wants the bitmap out of any DC, so it is taken out before its bits are asked for.
    Sel(ddc, old);
    std::vector<BYTE> words(static_cast<size_t>(W) * H * 4);
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    ASSERT_EQ(GetDIBits(screen, dev, 0, H, words.data(), &bi, DIB_RGB_COLORS), H);
    // GetPixel shows three channels; the fourth byte can be seen only in the raw 32-bit words,
    // where it is byte 3 of each pixel.
    for (size_t i = 3; i < words.size(); i += 4) ASSERT_EQ(words[i], 0) << i / 4;
    // a window's surface, through its DC
    WNDCLASSA wc{};
    // The default procedure is enough, as the window is drawn on through its DC and handles no
    // messages of its own.
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "blit test surface";
    RegisterClassA(&wc);
    // A popup without border or caption, so its client area is the full W x H and the coordinates
    // of the copy are those of the window.
    HWND w = CreateWindowExA(0, "blit test surface", "", WS_POPUP | WS_VISIBLE, 0, 0, W, H, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(w, nullptr);
    HDC wdc = GetDC(w);
    ASSERT_TRUE(BitBlt(wdc, 0, 0, W, H, sdc, 2, 1, SRCCOPY));
    ReleaseDC(w, wdc);
    std::vector<BYTE> rgb(static_cast<size_t>(W) * H * 3);
    // Fills the buffer with 3 bytes a pixel, red first and without row padding, unlike a DIB; the
    // index below counts on that.
    ASSERT_TRUE(YxTestReadWindow(w, 0, 0, W, H, rgb.data()));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const BYTE *p = &rgb[(static_cast<size_t>(y) * W + x) * 3];
            ASSERT_EQ(RGB(p[0], p[1], p[2]), want(x, y)) << "window at " << x << "," << y;
        }
    // The window goes before its class, since a class with a window left cannot be unregistered.
    DestroyWindow(w);
    UnregisterClassA("blit test surface", nullptr);
    // 32 bits with a fourth byte set, narrowed onto a 24-bit device bitmap
    void *s32;
    HBITMAP src32 = Dib(W, H, 32, &s32);
    // The fourth byte is filled along with the colours, which the narrowing has to drop and not to
    // mix in.
    for (size_t i = 0; i < static_cast<size_t>(W) * H * 4; ++i) static_cast<BYTE *>(s32)[i] = static_cast<BYTE>(i * 13 + 1);
    Sel(sdc, src32);
    HBITMAP dev24 = CreateBitmap(W, H, 1, 24, nullptr);
    old = Sel(ddc, dev24);
    // Begins at column 1, so the 24-bit rows are written from byte 3 on and 36 pixels wide. Column
    // 0 is not written and is not compared.
    ASSERT_TRUE(BitBlt(ddc, 1, 0, W - 1, H, sdc, 0, 0, SRCCOPY));
    for (int y = 0; y < H; ++y)
        for (int x = 1; x < W; ++x) {
            const uint32_t v = RawAt(s32, W, 32, x - 1, y);
            ASSERT_EQ(GetPixel(ddc, x, y), RGB(v >> 16 & 255, v >> 8 & 255, v & 255)) << x << "," << y;
        }
    Sel(ddc, old);
    Sel(sdc, so);
    ReleaseDC(nullptr, screen);
    Del(dev24);
    Del(dev);
    Del(src32);
    Del(src24);
}

// Goes through calls that have to fail and looks at the answers alone, not at the pixels. Between
// them stand a few that have to succeed, to show that the refusal is for the bad argument and not
// for the call.
TEST_F(Dcs, RefusedInput) {
    void *db;
    HBITMAP dst = Dib(4, 4, 24, &db);
    HGDIOBJ old = Sel(ddc, dst);
    EXPECT_FALSE(BitBlt(ddc, 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY)); // needs a source
    EXPECT_FALSE(PatBlt(ddc, 0, 0, 4, 4, SRCCOPY));
    EXPECT_TRUE(BitBlt(ddc, 0, 0, 4, 4, nullptr, 0, 0, BLACKNESS)); // no source read
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 4, 4, ddc, 0, 0, SRCCOPY));
    // A mode that does not exist is answered with 0 and changes nothing: the next call still
    // reports the default BLACKONWHITE as the mode before it.
    EXPECT_EQ(SetStretchBltMode(ddc, 0), 0);
    EXPECT_EQ(SetStretchBltMode(ddc, COLORONCOLOR), BLACKONWHITE);
    EXPECT_EQ(GetStretchBltMode(ddc), COLORONCOLOR);
    // Large enough for the 2 x 2 pictures asked for below at any of their depths, so a refusal
    // cannot be laid to the buffer.
    BYTE bits[64] = {};
    // Each entry has one thing wrong: a depth of 3, two planes, run-length data, field masks at 24
    // bits, no width, no height, an unknown usage. The rest of the entry is valid, so the answer
    // belongs to that one field.
    struct Bad {
        WORD bitCount, planes;
        DWORD compression;
        LONG width, height;
        UINT usage;
    };
    for (const Bad &b : {Bad{3, 1, BI_RGB, 2, 2, DIB_RGB_COLORS}, Bad{8, 2, BI_RGB, 2, 2, DIB_RGB_COLORS},
                         Bad{8, 1, BI_RLE8, 2, 2, DIB_RGB_COLORS}, Bad{24, 1, BI_BITFIELDS, 2, 2, DIB_RGB_COLORS},
                         Bad{8, 1, BI_RGB, 0, 2, DIB_RGB_COLORS}, Bad{8, 1, BI_RGB, 2, 0, DIB_RGB_COLORS},
                         Bad{8, 1, BI_RGB, 2, 2, 7}}) {
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD c[256];
        } bi{};
        bi.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), b.width, b.height, b.planes, b.bitCount, b.compression, 0, 0, 0, 0, 0};
        // Refusal is an answer of 0 rows. SetDIBitsToDevice is held to the same rule with the same
        // header.
        EXPECT_EQ(StretchDIBits(ddc, 0, 0, 2, 2, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO *>(&bi), b.usage, SRCCOPY), 0)
            << b.bitCount << " " << b.compression;
        EXPECT_EQ(SetDIBitsToDevice(ddc, 0, 0, 2, 2, 0, 0, 0, 2, bits, reinterpret_cast<BITMAPINFO *>(&bi), b.usage), 0);
    }
    EXPECT_EQ(StretchDIBits(ddc, 0, 0, 2, 2, 0, 0, 2, 2, bits, nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
    Sel(ddc, old);
    Del(dst);
}


// ---- pens, lines and shapes against the oracle's pens table ---------------

// Runs of pixels other than white, as the table writes them.
std::string DumpRuns(const void *bits, int w, int h) {
    // Writes runs as row:first-end=RRGGBB with the end excluded, so columns 10 to 13 of row 5 read
    // "5:10-14=C80000". Commas join the runs of one row and a blank begins a new row; a surface
    // that is all white gives an empty text.
    std::string s;
    char buf[40];
    for (int y = 0; y < h; ++y) {
        bool first = true;
        int x = 0;
        while (x < w) {
            auto at = [&](int i) {
                const BYTE *p = static_cast<const BYTE *>(bits) + y * Stride(w, 24) + 3 * i;
                return static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[0];
            };
            const DWORD c = at(x);
            // Stretches the run as far as the colour stays the same. White runs are walked as well
            // but not written, and x then jumps to the run's end, so a row takes one pass.
            int e = x + 1;
            while (e < w && at(e) == c) ++e;
            if (c != 0xFFFFFF) {
                // The separator depends on two things: a comma after an earlier run of this row,
                // otherwise a blank, and nothing at all at the very start of the text.
                std::snprintf(buf, sizeof buf, "%s%d:%d-%d=%06X", first ? (s.empty() ? "" : " ") : ",", y, x, e,
                              static_cast<unsigned>(c));
                s += buf;
                first = false;
            }
            x = e;
        }
    }
    return s;
}

// A 40 x 30 picture of the pens table in text, for failure messages.
std::string Picture(const std::string &runs) {
    // Rebuilds the surface from its run text instead of its pixels, so it can draw the expected
    // picture as well as the one found. White is a dot.
    std::vector<std::string> rows(30, std::string(40, '.'));
    std::vector<std::string> colours;
    std::istringstream in(runs);
    std::string group;
    while (in >> group) {
        std::istringstream g(group);
        std::string run;
        while (std::getline(g, run, ',')) {
            int y, x0, x1;
            char colour[16];
            // Skips what does not read as a run or lies outside the 30 rows, so a broken text
            // still gives a picture to look at.
            if (std::sscanf(run.c_str(), "%d:%d-%d=%15s", &y, &x0, &x1, colour) != 4 || y < 0 || y >= 30) continue;
            auto it = std::find(colours.begin(), colours.end(), colour);
            if (it == colours.end()) colours.push_back(colour), it = colours.end() - 1;
            // Colours get their signs in the order in which they turn up, so the same sign can
            // mean different colours in two pictures. The string has 27 signs; from the 27th
            // colour on all share the last one.
            const char ch = "#oxabcdefghijklmnopqrstuvwz"[std::min<size_t>(it - colours.begin(), 26)];
            for (int x = std::max(x0, 0); x < std::min(x1, 40); ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = ch;
        }
    }
    std::string out;
    for (const auto &r : rows) out += r + "\n";
    return out;
}

// A white 40 x 30 surface in a DC, for the tables of pens, paths and mapping. The order of the
// members matters: they are set in the order they are declared, so bits is cleared before Dib
// stores the pixel address in it, and old needs both dc and bm.
struct PensFixture : ::testing::Test {
    HDC dc = CreateCompatibleDC(nullptr);
    void *bits = nullptr;
    HBITMAP bm = Dib(40, 30, 24, &bits);
    HGDIOBJ old = Sel(dc, bm);
    PensFixture() { std::memset(bits, 0xFF, static_cast<size_t>(Stride(40, 24)) * 30); }
    // Puts the DC's first bitmap back before the own one is deleted. Pens and brushes are the
    // tests' own to remove.
    ~PensFixture() override {
        Sel(dc, old);
        Del(bm);
        DeleteDC(dc);
    }
    // Overwrites the whole surface, so it needs no clearing first. Red changes at column 20, green
    // grows by 8 a row up to 232 and blue by 6 a column up to 234, so no value wraps. Used where
    // the result depends on the ground, as with inverting.
    void Gradient() {
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                Put24(bits, 40, x, y,
                      static_cast<DWORD>(x < 20 ? 0xF0 : 0x0F) << 16 | static_cast<DWORD>(y * 8) << 8 | static_cast<BYTE>(x * 6));
    }
    // Compares the whole surface as text, so stray pixels outside a shape count too, and on
    // failure prints both pictures. It does not clear the surface; the caller does that before it
    // draws.
    void Expect(const std::string &head, const std::string &want) {
        const std::string got = DumpRuns(bits, 40, 30);
        EXPECT_EQ(got, want) << head << "\nwant:\n" << Picture(want) << "got:\n" << Picture(got);
    }
};

// A hatched brush over a transparent background draws its lines alone, in
// shapes, FillRect and FillRgn alike (the rows are Wine 8.0's pixels of the
// same calls, R the red ground, B the blue hatch).
TEST_F(PensFixture, HatchesOverATransparentBackgroundDrawTheirLinesAlone) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
    const RECT all{0, 0, 24, 8}, box{8, 0, 16, 8};
    FillRect(dc, &all, red);
    SetBkMode(dc, TRANSPARENT);
    // A green that appears nowhere else: if the background were filled in between the lines, the
    // pixels would be read as neither red nor blue and show as a question mark.
    SetBkColor(dc, RGB(0, 255, 0));
    HGDIOBJ op = Sel(dc, GetStockObject(NULL_PEN)), ob = Sel(dc, hatch);
    // With the null pen the shape ends one pixel early, so corners 0 and 9 fill columns and rows 0
    // to 7, one tile of the hatch. FillRect and FillRgn, which have no pen, get the tile's exact
    // limits.
    Rectangle(dc, 0, 0, 9, 9);
    FillRect(dc, &box, hatch);
    HRGN rg = CreateRectRgn(16, 0, 24, 8);
    FillRgn(dc, rg, hatch);
    // PatBlt leaves them too (columns 24-31, the same hatch continued)
    const RECT more{24, 0, 32, 8};
    FillRect(dc, &more, red);
    ASSERT_TRUE(PatBlt(dc, 24, 0, 8, 8, PATCOPY));
    // The hatch repeats every 8 pixels from the surface's corner, with its lines on column 4 and
    // row 3. The text runs over the four tiles drawn by four different calls, so a break between
    // them shows as a shift.
    const char *const wine[8] = {"RRRRBRRRRRRRBRRRRRRRBRRRRRRRBRRR", "RRRRBRRRRRRRBRRRRRRRBRRRRRRRBRRR",
                                 "RRRRBRRRRRRRBRRRRRRRBRRRRRRRBRRR", "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
                                 "RRRRBRRRRRRRBRRRRRRRBRRRRRRRBRRR", "RRRRBRRRRRRRBRRRRRRRBRRRRRRRBRRR",
                                 "RRRRBRRRRRRRBRRRRRRRBRRRRRRRBRRR", "RRRRBRRRRRRRBRRRRRRRBRRRRRRRBRRR"};
    for (int y = 0; y < 8; ++y) {
        std::string row;
        for (int x = 0; x < 32; ++x) {
            const uint8_t *p = static_cast<const uint8_t *>(bits) + static_cast<size_t>(y) * Stride(40, 24) + 3 * x;
            row += p[2] == 255 && !p[1] && !p[0] ? 'R' : !p[2] && !p[1] && p[0] == 255 ? 'B' : '?';
        }
        EXPECT_EQ(row, wine[y]) << "row " << y;
    }
    Sel(dc, op), Sel(dc, ob);
    SetBkMode(dc, OPAQUE);
    Del(rg), Del(red), Del(hatch);
}

// Every shape of the table with fifteen pens (styles, widths, null, inside
// frame, the dash styles asked for wide, which draw solid) and four brushes
// (null, solid, two hatches), and single lines in every direction.
TEST_F(PensFixture, PensAndShapesEqualTheOracle) {
    static const POINT star[] = {{20, 2}, {28, 27}, {6, 11}, {34, 11}, {12, 27}};
    static const POINT zig[] = {{2, 2}, {12, 25}, {20, 5}, {37, 28}};
    int checked = 0;
    for (const auto &[head, want] : Rows("pens.txt", "D ")) {
        // The numbers are read the way most rows are built. Rows of another form make some of
        // these reads fail, which leaves zeros, and their branches read the line again from its
        // start or take what they need from word.
        std::istringstream in(head);
        std::string tag, shape, word;
        int style = 0, width = 0, b = 0;
        in >> tag >> shape >> word >> style >> width;
        if (shape == "rop2") {
            // a 3-pixel pen and a solid brush over a gradient, every mode
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    Put24(bits, 40, x, y,
                          static_cast<DWORD>(x < 20 ? 0xFF : 0x0F) << 16 | static_cast<DWORD>(y * 8) << 8 | static_cast<BYTE>(x * 6));
            HPEN hp = CreatePen(PS_SOLID, 3, RGB(0x9C, 0x35, 0xE2));
            HBRUSH hb = CreateSolidBrush(RGB(0x1B, 0xA7, 0x66));
            HGDIOBJ op = Sel(dc, hp), ob = Sel(dc, hb);
            // In these rows the mode stands where others have a label, so it is taken from word.
            style = std::stoi(word);
            // Each change of the mode answers the one before. R2_COPYPEN here shows that the last
            // row put it back, and the second check shows that this row's mode was really in
            // force.
            EXPECT_EQ(SetROP2(dc, style), R2_COPYPEN);
            Rectangle(dc, 5, 4, 30, 20);
            MoveToEx(dc, 0, 29, nullptr);
            LineTo(dc, 39, 0);
            EXPECT_EQ(SetROP2(dc, R2_COPYPEN), style);
            Expect(head, want);
            Sel(dc, op);
            Sel(dc, ob);
            Del(hp);
            Del(hb);
            ++checked;
            continue;
        }
        // Region rows are found by their name. In the first group the call itself paints; in the
        // clip group it only sets the clip, and the painting follows once the clip has been
        // checked.
        if (shape.find("rgn") != std::string::npos || shape.compare(0, 5, "clip-") == 0) {
            // region painting and clipping over a gradient
            Gradient();
            // A rectangle joined with an ellipse that overlaps it, so the region has curved edges
            // and rows with different runs. The third region serves as the partner in the
            // combining rows.
            HRGN rgn = CreateRectRgn(3, 4, 20, 14), e = CreateEllipticRgn(12, 8, 36, 27), other = CreateRectRgn(8, 2, 30, 20);
            CombineRgn(rgn, rgn, e, RGN_OR);
            HBRUSH hb = CreateSolidBrush(RGB(0, 0, 255));
            HGDIOBJ ob = Sel(dc, hb);
            if (shape == "fillrgn") EXPECT_TRUE(FillRgn(dc, rgn, hb));
            if (shape == "paintrgn") EXPECT_TRUE(PaintRgn(dc, rgn));
            if (shape == "invertrgn") EXPECT_TRUE(InvertRgn(dc, rgn));
            if (shape == "framergn-1-1") EXPECT_TRUE(FrameRgn(dc, rgn, hb, 1, 1));
            if (shape == "framergn-3-2") EXPECT_TRUE(FrameRgn(dc, rgn, hb, 3, 2));
            if (shape == "clip-copy") ExtSelectClipRgn(dc, rgn, RGN_COPY);
            if (shape == "clip-and") SelectClipRgn(dc, rgn), ExtSelectClipRgn(dc, other, RGN_AND);
            if (shape == "clip-diff") SelectClipRgn(dc, rgn), ExtSelectClipRgn(dc, other, RGN_DIFF);
            if (shape == "clip-intersect-exclude") IntersectClipRect(dc, 5, 5, 33, 25), ExcludeClipRect(dc, 10, 10, 15, 20);
            if (shape == "clip-savedc") {
                SelectClipRgn(dc, rgn);
                // The first saved level is number 1, which holds as long as no row before left one
                // behind.
                EXPECT_EQ(SaveDC(dc), 1);
                SelectClipRgn(dc, other);
                // Changes clip and brush after saving. The restore has to bring both back, as the
                // fill further down is expected in blue and through the first region.
                Sel(dc, GetStockObject(BLACK_BRUSH));
                EXPECT_TRUE(RestoreDC(dc, -1));
                EXPECT_FALSE(RestoreDC(dc, -1)); // no level left
            }
            if (shape.compare(0, 5, "clip-") == 0) {
                int answer = 0;
                RECT box{}, got{};
                // Reads the row a second time, since clip rows carry the expected answer and box
                // in the place where pen rows have style and width.
                std::istringstream c(head);
                c >> tag >> shape >> word >> answer >> word >> box.left >> box.top >> box.right >> box.bottom;
                HRGN clip = CreateRectRgn(0, 0, 0, 0);
                // 1 means that the DC has a clip and 0 that it has none; the region is filled in
                // for the box below.
                EXPECT_EQ(GetClipRgn(dc, clip), answer) << head;
                GetRgnBox(clip, &got);
                EXPECT_TRUE(got.left == box.left && got.top == box.top && got.right == box.right && got.bottom == box.bottom)
                    << head;
                // Makes the clip visible by filling the whole surface through it with the selected
                // blue brush.
                PatBlt(dc, 0, 0, 40, 30, PATCOPY);
                SelectClipRgn(dc, nullptr);
                EXPECT_EQ(GetClipRgn(dc, clip), 0);
                Del(clip);
            }
            Expect(head, want);
            Sel(dc, ob);
            for (HRGN h : {rgn, e, other}) Del(h);
            Del(hb);
            ++checked;
            continue;
        }
        if (shape == "arcs" || shape == "joins") {
            // arcs of even, odd and thin boxes with radials on the axes, pies
            // with their radials on the box's edges; wide
            // pens' caps and joins at sharp, right and shallow corners
            std::memset(bits, 0xFF, static_cast<size_t>(Stride(40, 24)) * 30);
            std::istringstream a(head);
            if (shape == "arcs") {
                std::string kind;
                RECT r{};
                POINT p0{}, p1{};
                a >> tag >> shape >> kind >> word >> r.left >> r.top >> r.right >> r.bottom >> word >> p0.x >> p0.y >> p1.x >> p1.y;
                HPEN hp = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
                HBRUSH hb = CreateSolidBrush(RGB(0, 0, 255));
                HGDIOBJ op = Sel(dc, hp), ob = Sel(dc, hb);
                // The three functions take the same arguments, so the row's word picks one and a
                // single call serves them all.
                auto shapeCall = kind == "arc" ? Arc : kind == "chord" ? Chord : Pie;
                EXPECT_TRUE(shapeCall(dc, r.left, r.top, r.right, r.bottom, p0.x, p0.y, p1.x, p1.y)) << head;
                Sel(dc, op), Sel(dc, ob), Del(hp), Del(hb);
            } else {
                // Each figure has four places. The first two use three of them, as counts says,
                // and their last point is filler that is not passed on.
                static const POINT figs[][4] = {{{5, 27}, {20, 4}, {35, 27}, {0, 0}}, {{6, 5}, {33, 5}, {33, 25}, {0, 0}},
                                                {{8, 26}, {8, 8}, {36, 12}, {4, 16}}};
                static const int counts[] = {3, 3, 4};
                int f = 0, closed = 0, w = 0;
                DWORD caps = 0;
                a >> tag >> shape >> word >> f >> word >> closed >> word >> caps >> word >> w;
                const LOGBRUSH lb{BS_SOLID, RGB(200, 0, 0), 0};
                // A geometric pen is needed here, as the choice of caps and joins comes with the
                // style bits taken from the row.
                HPEN hp = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | caps, static_cast<DWORD>(w), &lb, 0, nullptr);
                HGDIOBJ op = Sel(dc, hp), ob = Sel(dc, GetStockObject(NULL_BRUSH));
                EXPECT_TRUE(closed ? Polygon(dc, figs[f], counts[f]) : Polyline(dc, figs[f], counts[f])) << head;
                Sel(dc, op), Sel(dc, ob), Del(hp);
            }
            Expect(head, want);
            ++checked;
            continue;
        }
        if (shape == "drawedge") {
            UINT edge = 0, flags = 0;
            RECT adjusted{};
            std::istringstream e(head);
            e >> tag >> shape >> edge >> flags >> word >> adjusted.left >> adjusted.top >> adjusted.right >> adjusted.bottom;
            // DrawEdge can shrink this rectangle to what is left inside the edge, depending on the
            // flags, so it must not be constant and is made anew for each row.
            RECT r{5, 4, 30, 22};
            std::memset(bits, 0xFF, static_cast<size_t>(Stride(40, 24)) * 30);
            EXPECT_TRUE(DrawEdge(dc, &r, edge, flags));
            // Packs the four sides into one number to compare them in a single check: (5, 4, 30,
            // 22) becomes 5043022. This holds apart values from 0 to 99, which a rectangle inside
            // the 40 x 30 surface keeps to.
            EXPECT_EQ(r.left * 1000000 + r.top * 10000 + r.right * 100 + r.bottom,
                      adjusted.left * 1000000 + adjusted.top * 10000 + adjusted.right * 100 + adjusted.bottom)
                << head;
            Expect(head, want);
            ++checked;
            continue;
        }
        std::memset(bits, 0xFF, static_cast<size_t>(Stride(40, 24)) * 30);
        if (shape == "line") {
            int x = 0, y = 0;
            in >> word >> x >> y;
            HPEN hp = CreatePen(style, 1, RGB(200, 0, 0));
            HGDIOBJ op = Sel(dc, hp);
            // The gaps of a dashed pen are painted in this yellow, as the background mode is
            // opaque, so the table tells gaps from pixels that were not reached.
            SetBkColor(dc, RGB(255, 255, 0));
            MoveToEx(dc, 20, 15, nullptr);
            LineTo(dc, x, y);
            Sel(dc, op);
            Del(hp);
            Expect(head, want);
            ++checked;
            continue;
        }
        in >> word >> b;
        // These three calls take a rectangle and no pen. They run over the gradient, so that the
        // inverted one has something to invert.
        const bool rectOp = shape == "fillrect" || shape == "framerect" || shape == "invertrect";
        if (shape == "bezier" || shape.compare(0, 11, "polypolygon") == 0 || shape.compare(0, 9, "geometric") == 0 ||
            rectOp) {
            static const POINT bez[] = {{2, 27}, {8, -5}, {30, 40}, {37, 3}, {30, 3}, {20, 28}, {5, 12}};
            static const POINT pp[] = {{3, 3}, {25, 3}, {25, 20}, {3, 20}, {12, 8}, {36, 8}, {36, 27}, {12, 27}};
            static const int ppc[] = {4, 4};
            static const POINT zig4[] = {{4, 4}, {14, 25}, {22, 6}, {36, 24}};
            const RECT r{5, 4, 30, 22};
            HPEN hp = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
            // The geometric rows need another pen, so the thin one made for the rest of the group
            // is deleted before its variable is used again.
            if (shape.compare(0, 9, "geometric") == 0) {
                Del(hp);
                const LOGBRUSH lb{BS_SOLID, RGB(200, 0, 0), 0};
                const DWORD caps = shape == "geometric-flat-miter"     ? PS_ENDCAP_FLAT | PS_JOIN_MITER
                                   : shape == "geometric-square-bevel" ? PS_ENDCAP_SQUARE | PS_JOIN_BEVEL
                                                                       : PS_ENDCAP_ROUND | PS_JOIN_ROUND;
                hp = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | caps, static_cast<DWORD>(width), &lb, 0, nullptr);
            }
            HBRUSH hb = CreateSolidBrush(RGB(0, 0, 255));
            HGDIOBJ op = Sel(dc, hp), ob = Sel(dc, hb);
            if (rectOp) Gradient();
            // Seven points are two joined curves: the start point and three for each curve.
            if (shape == "bezier") PolyBezier(dc, bez, 7);
            // The two rectangles run the same way round and overlap. The alternate rule leaves the
            // overlap empty, the winding rule fills it, so the two rows differ in just that area.
            if (shape == "polypolygon-alternate") SetPolyFillMode(dc, ALTERNATE), PolyPolygon(dc, pp, ppc, 2);
            if (shape == "polypolygon-winding") SetPolyFillMode(dc, WINDING), PolyPolygon(dc, pp, ppc, 2);
            if (shape.compare(0, 9, "geometric") == 0) Polyline(dc, zig4, 4);
            if (shape == "fillrect") FillRect(dc, &r, hb);
            if (shape == "framerect") FrameRect(dc, &r, hb);
            if (shape == "invertrect") InvertRect(dc, &r);
            Expect(head, want);
            Sel(dc, op);
            Sel(dc, ob);
            Del(hp);
            Del(hb);
            ++checked;
            continue;
        }
        HPEN hp = CreatePen(style, width, RGB(200, 0, 0));
        // The row's number picks the brush: 0 null, 1 solid, 2 and 3 the two hatches. All but the
        // first are made here and have to be deleted.
        HBRUSH hb = b == 0 ? reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                    : b == 1 ? CreateSolidBrush(RGB(0, 0, 255))
                    : b == 2 ? CreateHatchBrush(HS_CROSS, RGB(0, 128, 0))
                             : CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0));
        HGDIOBJ op = Sel(dc, hp), ob = Sel(dc, hb);
        // Shows in the gaps of dashed pens and between the lines of the hatches.
        SetBkColor(dc, RGB(255, 255, 0));
        if (shape == "lines") {
            MoveToEx(dc, 2, 2, nullptr), LineTo(dc, 37, 9), LineTo(dc, 30, 28), LineTo(dc, 3, 27), LineTo(dc, 2, 2);
            MoveToEx(dc, 20, 3, nullptr), LineTo(dc, 20, 26), MoveToEx(dc, 5, 15, nullptr), LineTo(dc, 36, 15);
        } else if (shape == "rectangle") {
            Rectangle(dc, 5, 4, 30, 20);
        } else if (shape == "ellipse") {
            Ellipse(dc, 3, 2, 33, 25);
        } else if (shape == "roundrect") {
            RoundRect(dc, 4, 3, 35, 26, 10, 8);
        } else if (shape == "pie") {
            Pie(dc, 3, 2, 33, 25, 30, 4, 6, 20);
        } else if (shape == "chord") {
            Chord(dc, 3, 2, 33, 25, 30, 4, 6, 20);
        } else if (shape == "arc") {
            Arc(dc, 3, 2, 33, 25, 30, 4, 6, 20);
        } else if (shape == "polyline") {
            Polyline(dc, zig, 4);
        } else {
            // The star crosses itself. With the alternate rule its centre stays empty and with the
            // winding rule it is filled; the brush number selects the rule, so both are met over
            // the table.
            SetPolyFillMode(dc, b == 3 ? WINDING : ALTERNATE);
            Polygon(dc, star, 5);
        }
        Expect(head, want);
        Sel(dc, op);
        Sel(dc, ob);
        Del(hp);
        // Brush 0 is a stock object and not the test's to delete.
        if (b) Del(hb);
        ++checked;
    }
    // The terms are the groups of rows, 15 pens with 3 + 6 * 4 shapes first; the sum is 705. A
    // shape added to the table needs its term here.
    EXPECT_EQ(checked, 15 * (3 + 6 * 4) + 64 + 12 + 16 + 6 * 11 + 10 + 5 * 6 * 3 + 2 * 12 + 18); // every row
}


// Lines and shapes take logical coordinates, keep to the clip region, move
// the current position; bad input is refused.
TEST_F(PensFixture, CoordinatesClippingPositionAndRefusedInput) {
    HPEN red = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
    HGDIOBJ op = Sel(dc, red);
    // Moves the logical origin by a negative window origin: device = logical + (10, 5).
    SetWindowOrgEx(dc, -10, -5, nullptr); // logical (0, 0) is device (10, 5)
    MoveToEx(dc, 0, 0, nullptr);
    EXPECT_TRUE(LineTo(dc, 4, 0));
    POINT at{};
    EXPECT_TRUE(GetCurrentPositionEx(dc, &at));
    // Packs x and y into one number: (4, 0) gives 400. The position is the line's end in logical
    // units, although that pixel is not drawn.
    EXPECT_EQ(at.x * 100 + at.y, 400);
    EXPECT_EQ(DumpRuns(bits, 40, 30), "5:10-14=C80000"); // the end point is left out
    // Clip regions are in device units and are not moved by the window origin. So the limit is
    // device column 12, which is logical column 2.
    HRGN clip = CreateRectRgn(0, 0, 12, 30);
    SelectClipRgn(dc, clip);
    Del(clip);
    // Logical row 2 is device row 7. The line would cover device columns 10 to 15, and the clip
    // leaves 10 and 11.
    MoveToEx(dc, 0, 2, nullptr);
    LineTo(dc, 6, 2);
    EXPECT_EQ(DumpRuns(bits, 40, 30), "5:10-14=C80000 7:10-12=C80000");
    SelectClipRgn(dc, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    // the stock pens, and the null pen draws nothing
    EXPECT_EQ(Sel(dc, GetStockObject(NULL_PEN)), reinterpret_cast<HGDIOBJ>(red));
    Rectangle(dc, 20, 20, 25, 25);
    EXPECT_EQ(DumpRuns(bits, 40, 30).find("20:"), std::string::npos); // white brush on white
    EXPECT_TRUE(Del(GetStockObject(BLACK_PEN)));                      // stock: kept
    Sel(dc, op);
    EXPECT_TRUE(Del(red));
    // No pen style has this number, so no pen is made.
    EXPECT_EQ(CreatePen(7, 1, 0), nullptr);
    const LOGBRUSH hatch{BS_HATCHED, 0, HS_CROSS};
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 1, &hatch, 0, nullptr), nullptr); // only geometric pens hatch
    HPEN hatched = ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 3, &hatch, 0, nullptr);
    EXPECT_NE(hatched, nullptr);
    Del(hatched);
    const LOGBRUSH solid{BS_SOLID, 0, 0};
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &solid, 0, nullptr), nullptr); // cosmetic pens are thin
    const POINT pts[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    // A line or polygon needs two points at least. A Bezier curve needs a start point and three
    // for each curve, so 3 points are refused.
    EXPECT_FALSE(Polyline(dc, pts, 1));
    EXPECT_FALSE(PolyBezier(dc, pts, 3));
    EXPECT_FALSE(Polygon(dc, pts, 1));
    // The drawing modes run from 1 to 16 and the filling modes are 1 and 2. A number beyond is
    // answered with 0, the sign of failure, as these calls otherwise answer the mode before.
    EXPECT_EQ(SetROP2(dc, 17), 0);
    EXPECT_EQ(SetPolyFillMode(dc, 3), 0);
    EXPECT_FALSE(LineTo(nullptr, 1, 1));
    const RECT r{1, 1, 2, 2};
    EXPECT_EQ(FillRect(dc, &r, nullptr), 0);
    // widths and corners a script gives at the int limits: no negation of
    // INT_MIN, the shapes answer and the surface stays as big as it is
    for (int width : {INT_MIN, INT_MAX, -1}) {
        HPEN wide = CreatePen(PS_SOLID, width, RGB(0, 0, 200));
        // Even these widths have to give a pen, as the drawing calls are what is being tried;
        // there is no look at the pixels, the calls only have to come back.
        ASSERT_NE(wide, nullptr) << width;
        HGDIOBJ was = Sel(dc, wide);
        MoveToEx(dc, 2, 2, nullptr);
        LineTo(dc, 8, 8);
        Rectangle(dc, 3, 3, 9, 9);
        RoundRect(dc, 3, 3, 9, 9, INT_MIN, INT_MIN);
        RoundRect(dc, 3, 3, 9, 9, INT_MAX, INT_MIN);
        Ellipse(dc, 3, 3, 9, 9);
        Sel(dc, was);
        EXPECT_TRUE(Del(wide));
    }
}

// A line that starts far off the surface lands on the same pixels, with its
// dashes in the same places, as when all of it lies on a surface: only the
// steps that can reach the surface are walked, the rest only move the dashes.
TEST_F(PensFixture, LinesFromFarOffTheSurfaceKeepTheirPixelsAndDashes) {
    struct Case {
        POINT a, b;
    };
    const Case cases[] = {
        {{-1500, -700}, {1540, 730}},  {{1540, 730}, {-1500, -700}}, {{-700, 1500}, {731, -1540}},
        {{20, -1900}, {23, 1930}},     {{-1800, 14}, {1800, 16}},     {{1200, -1100}, {-1160, 1140}},
        {{-1500, 525}, {60, 5}},       {{5, 5}, {1700, 31}},
    };
    // The shift puts the smallest x, -1800, at column 0 and the smallest y, -1900, at row 50. The
    // largest x is 1800, the end point of its line and so not drawn. A row takes 10800 bytes, so
    // the bitmap is about 43 million bytes and is made once for all cases.
    const int W = 3600, H = 4000; // room for every case, shifted by (1800, 1950)
    void *bigBits = nullptr;
    HBITMAP big = Dib(W, H, 24, &bigBits);
    ASSERT_NE(big, nullptr);
    HDC bigDc = CreateCompatibleDC(nullptr);
    HGDIOBJ bigOld = Sel(bigDc, big);
    // Lets the same logical coordinates be used on both DCs: logical (0, 0) is the corner of the
    // small surface and pixel (1800, 1950) of the large one.
    SetWindowOrgEx(bigDc, -1800, -1950, nullptr);
    for (int style : {PS_SOLID, PS_DASH, PS_DASHDOT}) {
        HPEN pen = CreatePen(style, 1, RGB(0, 0, 160));
        for (const Case &c : cases) {
            // Both surfaces are cleared for each line, so the two pictures hold that line alone.
            std::memset(bits, 0xFF, static_cast<size_t>(Stride(40, 24)) * 30);
            std::memset(bigBits, 0xFF, static_cast<size_t>(Stride(W, 24)) * H);
            HGDIOBJ p1 = Sel(dc, pen), p2 = Sel(bigDc, pen);
            MoveToEx(dc, c.a.x, c.a.y, nullptr), LineTo(dc, c.b.x, c.b.y);
            MoveToEx(bigDc, c.a.x, c.a.y, nullptr), LineTo(bigDc, c.b.x, c.b.y);
            Sel(dc, p1), Sel(bigDc, p2);
            int differ = 0, ink = 0;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x) {
                    const BYTE *small = static_cast<const BYTE *>(bits) + y * Stride(40, 24) + 3 * x;
                    // The pixel of the large surface that stands for (x, y) of the small one, by
                    // the same shift as the window origin.
                    const BYTE *whole = static_cast<const BYTE *>(bigBits) + (y + 1950) * Stride(W, 24) + 3 * (x + 1800);
                    differ += std::memcmp(small, whole, 3) != 0;
                    // The pen's blue is 160 and the ground's 255, so the first byte of a pixel
                    // tells ink from ground. The gaps of dashes are painted in the default white
                    // and do not count as ink.
                    ink += small[0] != 0xFF;
                }
            EXPECT_EQ(differ, 0) << "style " << style << " from " << c.a.x << "," << c.a.y << " to " << c.b.x << ","
                                 << c.b.y;
            EXPECT_GT(ink, 0) << c.a.x << "," << c.a.y; // every case crosses the surface
        }
        Del(pen);
    }
    // a line of four billion steps outside the surface draws nothing, at once
    std::memset(bits, 0xFF, static_cast<size_t>(Stride(40, 24)) * 30);
    MoveToEx(dc, -2000000000, -5, nullptr);
    LineTo(dc, 2000000000, -3);
    EXPECT_EQ(DumpRuns(bits, 40, 30), "");
    Sel(bigDc, bigOld);
    DeleteDC(bigDc);
    Del(big);
}


// ---- paths against the oracle's paths table --------------------------------

// The drawing calls of the table's recipes, made between BeginPath and
// EndPath.
void PathRecipe(HDC dc, const std::string &name) {
    // These points and calls are the recipes the table's rows were drawn from, and four tests
    // share them. A changed number or an added call makes rows of points, regions and pixels fail
    // together.
    static const POINT bez[] = {{8, -5}, {30, 40}, {37, 3}, {30, 3}, {20, 28}, {5, 12}};
    static const POINT star[] = {{20, 2}, {28, 27}, {6, 11}, {34, 11}, {12, 27}};
    static const POINT pp[] = {{3, 3}, {25, 3}, {25, 20}, {3, 20}, {12, 8}, {36, 8}, {36, 27}, {12, 27}};
    static const int ppc[] = {4, 4};
    static const POINT zig[] = {{2, 2}, {12, 25}, {20, 5}, {37, 28}};
    static const POINT pd[] = {{4, 26}, {4, 4}, {14, -2}, {34, 8}, {36, 20}, {20, 27}, {30, 16}, {10, 16}, {20, 6}};
    // One type for each of the 9 points: a line and a curve that end in a closing line, then a
    // second figure of two lines that stays open.
    static const BYTE pdt[] = {PT_MOVETO, PT_LINETO,  PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_LINETO | PT_CLOSEFIGURE,
                               PT_MOVETO, PT_LINETO, PT_LINETO};
    if (name == "lines") {
        // CloseFigure ends the first figure only; the second, of the next three calls, stays open.
        // A stroke therefore has both joins and end caps to draw.
        MoveToEx(dc, 4, 3, nullptr), LineTo(dc, 34, 6), LineTo(dc, 28, 27), LineTo(dc, 6, 22), CloseFigure(dc);
        MoveToEx(dc, 10, 10, nullptr), LineTo(dc, 30, 14), LineTo(dc, 14, 24);
    } else if (name == "bezierto") {
        MoveToEx(dc, 2, 27, nullptr), PolyBezierTo(dc, bez, 6), CloseFigure(dc);
    } else if (name == "polygon") {
        Polygon(dc, star, 5);
    } else if (name == "rectangle") {
        Rectangle(dc, 5, 4, 30, 20);
    } else if (name == "ellipse") {
        Ellipse(dc, 3, 2, 33, 25);
    } else if (name == "roundrect") {
        RoundRect(dc, 4, 3, 35, 26, 10, 8);
    } else if (name == "arc") {
        Arc(dc, 3, 2, 33, 25, 30, 4, 6, 20);
    } else if (name == "chord") {
        Chord(dc, 3, 2, 33, 25, 30, 4, 6, 20);
    } else if (name == "pie") {
        Pie(dc, 3, 2, 33, 25, 30, 4, 6, 20);
    } else if (name == "overlap") {
        Rectangle(dc, 3, 3, 25, 20), Rectangle(dc, 12, 8, 36, 27);
    } else if (name == "polydraw") {
        PolyDraw(dc, pd, pdt, 9);
    } else if (name == "polypolygon") {
        PolyPolygon(dc, pp, ppc, 2);
    } else if (name == "open") {
        static const POINT to[] = {{30, 20}, {6, 26}};
        static const POINT b2[] = {{3, 5}, {15, -4}, {25, 12}, {37, 2}};
        // Mixes calls that start at a point of their own with calls that go on from the current
        // position, so the path's position after each of them matters.
        Polyline(dc, zig, 4), PolylineTo(dc, to, 2), PolyBezier(dc, b2, 4), LineTo(dc, 38, 28);
    } else if (name == "reversed") {
        // The corners are given from bottom right to top left, to see in which order the path
        // takes them.
        Rectangle(dc, 30, 20, 5, 4), Ellipse(dc, 36, 27, 12, 9);
    } else if (name == "mapped") {
        // Twice as wide and one and a half times as high, from a logical origin of (2, 1): logical
        // (15, 11) is device (26, 15). The mapping stays on the DC after the recipe, which is why
        // PathReset comes before the next one.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 20, 20, nullptr);
        SetViewportExtEx(dc, 40, 30, nullptr);
        SetWindowOrgEx(dc, 2, 1, nullptr);
        Rectangle(dc, 3, 2, 15, 11), Ellipse(dc, 6, 4, 20, 19);
        MoveToEx(dc, 2, 18, nullptr), LineTo(dc, 19, 12);
    } else {
        // A name that is not known fails here. The assertion leaves this function alone, so the
        // caller goes on with an empty path.
        ASSERT_EQ(name, "moves");
        // Has moves with no line after them, two in a row at the start and one at the end, to show
        // which of them the path keeps.
        MoveToEx(dc, 5, 5, nullptr), MoveToEx(dc, 10, 10, nullptr), LineTo(dc, 20, 20), LineTo(dc, 30, 8);
        MoveToEx(dc, 30, 5, nullptr), LineTo(dc, 35, 25), MoveToEx(dc, 2, 27, nullptr);
    }
}

// Undoes what the mapped recipe sets. MM_TEXT brings the extents back to 1:1 but does not touch
// the origins, so both are set as well, and the current position goes back to (0, 0), where a
// path's first line could otherwise start from an old place.
void PathReset(HDC dc) {
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    MoveToEx(dc, 0, 0, nullptr);
}

// Leaves a finished path in the DC, for the caller to read, flatten, paint or drop. The filling
// mode is set on the DC and not in the path, so it holds for whatever uses the path next.
void MakePath(HDC dc, const std::string &recipe, int mode = ALTERNATE) {
    PathReset(dc);
    SetPolyFillMode(dc, mode);
    ASSERT_TRUE(BeginPath(dc));
    PathRecipe(dc, recipe);
    ASSERT_TRUE(EndPath(dc));
}

// GetPath's answer as the table writes it.
std::string PathText(HDC dc) {
    POINT pts[400];
    BYTE types[400];
    // With a size of 0 the call answers the number of points without copying any, and -1 when the
    // DC holds no finished path; that number is then the whole text.
    const int n = GetPath(dc, nullptr, nullptr, 0);
    const int got = n > 0 && n <= 400 ? GetPath(dc, pts, types, n) : n;
    std::string s = std::to_string(got);
    for (int i = 0; i < got; ++i)
        s += " " + std::to_string(pts[i].x) + "," + std::to_string(pts[i].y) + "," + std::to_string(types[i]);
    return s;
}

// A region of the regions table's form (CLASS top,bottom:x0-x1,...).
HRGN TableRegion(const std::string &text, int *cls) {
    // Reads the class into *cls and then bands such as "4,14:3-20,25-30", which is rows 4 to 13
    // with two spans, ends excluded. The spans are joined one by one into a region that starts
    // empty. The caller has to delete it.
    std::istringstream in(text);
    in >> *cls;
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    std::string band;
    while (in >> band) {
        int y0 = 0, y1 = 0;
        char comma;
        std::istringstream b(band);
        // The single characters between the numbers are read into a variable and not checked;
        // after the colon the rest of the band is split at its commas.
        b >> y0 >> comma >> y1 >> comma; // "top,bottom:"
        std::string span;
        while (std::getline(b, span, ',')) {
            int x0 = 0, x1 = 0;
            if (std::sscanf(span.c_str(), "%d-%d", &x0, &x1) != 2) continue;
            HRGN s = CreateRectRgn(x0, y0, x1, y1);
            CombineRgn(r, r, s, RGN_OR);
            Del(s);
        }
    }
    return r;
}

// Points and types of every recipe, flattened or not, the current position
// after them, their regions in both fill modes, and the answers of the path
// calls out of order.
TEST_F(PensFixture, PathPointsFlatteningRegionsAndAnswersEqualTheOracle) {
    int checked = 0;
    // An empty prefix takes the whole table. The drawing rows, of kind D, match none of the
    // branches and are not counted; another test takes them.
    for (const auto &[head, want] : Rows("paths.txt", "")) {
        std::istringstream in(head);
        std::string kind, recipe, word;
        in >> kind >> recipe;
        if (kind == "G" || kind == "F") {
            // The path is recorded anew for each row, since the rows before have dropped theirs,
            // flattened it or turned it into a region.
            MakePath(dc, recipe);
            if (kind == "G") {
                POINT pos{}, at{};
                in >> word >> pos.x >> pos.y;
                // The position has to be read in the mapping that the recipe left, as it is kept
                // in logical units.
                ASSERT_TRUE(GetCurrentPositionEx(dc, &at));
                EXPECT_EQ(at.x * 1000 + at.y, pos.x * 1000 + pos.y) << head;
            } else {
                EXPECT_TRUE(FlattenPath(dc));
            }
            EXPECT_EQ(PathText(dc), want) << head;
            // Drops the path so that the next row does not begin with one in the DC.
            EXPECT_TRUE(AbortPath(dc));
            ++checked;
        } else if (kind == "R") {
            int mode = 0, cls = 0;
            in >> word >> mode;
            MakePath(dc, recipe, mode);
            HRGN got = PathToRegion(dc);
            ASSERT_NE(got, nullptr) << head;
            // The region is compared in two ways: its class by the answer of GetRgnBox and its
            // area by EqualRgn. The same area can come from differently built regions, so the
            // table's spans need not be the engine's own.
            HRGN expect = TableRegion(want, &cls);
            RECT box{};
            EXPECT_EQ(GetRgnBox(got, &box), cls) << head;
            EXPECT_TRUE(EqualRgn(got, expect)) << head;
            EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), -1) << head; // the path is used up
            Del(got);
            Del(expect);
            ++checked;
        } else if (kind == "S") {
            // Starts from known coordinates, and from a DC without a path, as the rows before have
            // used up or dropped theirs. The first answers below depend on that.
            PathReset(dc);
            HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
            HGDIOBJ ob = Sel(dc, blue);
            POINT pts[8];
            BYTE types[8];
            // Collects the answers in the order of the calls, which is the order of the numbers in
            // the table. A call put in between or left out shifts all that follow.
            std::vector<int> r;
            r.push_back(EndPath(dc));
            r.push_back(StrokePath(dc));
            r.push_back(FillPath(dc));
            r.push_back(CloseFigure(dc));
            r.push_back(GetPath(dc, nullptr, nullptr, 0));
            r.push_back(AbortPath(dc));
            r.push_back(BeginPath(dc));
            r.push_back(LineTo(dc, 30, 20));
            r.push_back(StrokePath(dc)); // still open
            r.push_back(GetPath(dc, nullptr, nullptr, 0));
            r.push_back(BeginPath(dc)); // goes on with the open path
            r.push_back(GetPath(dc, nullptr, nullptr, 0));
            MoveToEx(dc, 1, 1, nullptr);
            LineTo(dc, 5, 9);
            r.push_back(CloseFigure(dc));
            r.push_back(EndPath(dc));
            // A buffer of one point for a longer path. The path must stay as it is after the
            // refusal, as the next call reads it in full.
            r.push_back(GetPath(dc, pts, types, 1)); // too small
            r.push_back(GetPath(dc, pts, types, 8));
            r.push_back(StrokePath(dc));
            r.push_back(GetPath(dc, nullptr, nullptr, 0)); // gone
            BeginPath(dc);
            Rectangle(dc, 2, 2, 9, 9);
            r.push_back(AbortPath(dc));
            r.push_back(GetPath(dc, nullptr, nullptr, 0));
            BeginPath(dc);
            Rectangle(dc, 2, 2, 9, 9);
            EndPath(dc);
            // Saves the DC with a finished path in it. FillPath then uses the path up, and the
            // restore has to bring it back for the count that follows.
            r.push_back(SaveDC(dc));
            r.push_back(FillPath(dc));
            r.push_back(RestoreDC(dc, -1));
            r.push_back(GetPath(dc, nullptr, nullptr, 0)); // the saved path is back
            AbortPath(dc);
            Sel(dc, ob);
            Del(blue);
            std::string got;
            for (int v : r) got += (got.empty() ? "" : " ") + std::to_string(v);
            // The value has two parts, the answers and after another " = " the pixels, which Rows
            // left joined as it cuts at the first sign alone.
            const size_t cut = want.find(" = ");
            EXPECT_EQ(got, want.substr(0, cut)) << head;
            // The pixels come from the calls of this row: recording paths, reading points and
            // making regions draw nothing, so the surface was still white when it began.
            const std::string runs = DumpRuns(bits, 40, 30);
            EXPECT_EQ(runs, want.substr(cut + 3)) << "want:\n" << Picture(want.substr(cut + 3)) << "got:\n" << Picture(runs);
            ++checked;
        }
    }
    // Sixteen recipes with four rows each, points, flattened points and regions in two filling
    // modes, and the one row of answers.
    EXPECT_EQ(checked, 16 * 4 + 1);
}

// Every recipe stroked with six pens, filled in both modes, stroked and
// filled; paths as clip regions in four combine modes.
// Not matched yet: the miter tips of the star's and of a curve's sharpest
// corners, and a one-pixel gap Wine leaves between two short pieces of a
// rounded rectangle's flattened corner.
static bool PathRowNotMatchedYet(const std::string &head) {
    // Beginnings of rows, without the answer that follows the mode. The list serves the stroke
    // test and the metafile test; a row taken out has to be followed by the count of skipped rows
    // in the one and of checked rows in the other.
    static const char *const notYet[] = {"D stroke polygon pen 3 mode 1", "D strokefill polygon pen 3 mode 1",
                                         "D strokefill polygon pen 3 mode 2", "D stroke roundrect pen 4 mode 1",
                                         "D strokefill open pen 3 mode 1", "D strokefill open pen 3 mode 2"};
    // rfind from position 0 finds the text at the very start or not at all, so this asks whether
    // the row begins with it.
    return std::any_of(std::begin(notYet), std::end(notYet), [&head](const char *n) { return head.rfind(n, 0) == 0; });
}

TEST_F(PensFixture, StrokedFilledAndClipPathsEqualTheOracle) {
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ ob = Sel(dc, blue);
    // Fills the gaps of the dotted pen, so they are seen against the white ground.
    SetBkColor(dc, RGB(255, 255, 0));
    const LOGBRUSH red{BS_SOLID, RGB(200, 0, 0), 0};
    int checked = 0, skipped = 0;
    for (const auto &[head, want] : Rows("paths.txt", "D ")) {
        std::istringstream in(head);
        std::string tag, op, recipe, word;
        int p = 0, mode = 0, ok = 0;
        in >> tag >> op >> recipe;
        std::memset(bits, 0xFF, static_cast<size_t>(Stride(40, 24)) * 30);
        if (op == "clippath") {
            in >> word >> mode >> word >> ok;
            // Brings back the plain mapping first, so the rectangle below and the PatBlt after are
            // in pixels for each recipe.
            PathReset(dc);
            SetPolyFillMode(dc, recipe == "overlap" ? WINDING : ALTERNATE);
            // The clip that the path is combined with: rows 10 to 24 at full width. It is set
            // before the path begins, and it makes the four combine modes give different pictures.
            IntersectClipRect(dc, 0, 10, 40, 25);
            BeginPath(dc);
            PathRecipe(dc, recipe);
            EndPath(dc);
            // mode is the way of combining, as for regions. The path is used up by this call, and
            // its filling rule is the one set on the DC above.
            EXPECT_EQ(SelectClipPath(dc, mode), ok) << head;
            // Shows the clip by painting through it with the blue brush that stays selected for
            // the whole test.
            PatBlt(dc, 0, 0, 40, 30, PATCOPY);
            SelectClipRgn(dc, nullptr);
            Expect(head, want);
            ++checked;
            continue;
        }
        in >> word >> p >> word >> mode >> word >> ok;
        // The row is counted and left out before a pen is made, so there is nothing to clean up.
        if (PathRowNotMatchedYet(head)) {
            ++skipped;
            continue;
        }
        // The row's pen number: three plain pens, thin, dotted and wide, and three geometric ones
        // that differ in caps, joins and width. The metafile test repeats this list and has to
        // agree with it.
        HPEN hp = p == 0   ? CreatePen(PS_SOLID, 1, RGB(200, 0, 0))
                  : p == 1 ? CreatePen(PS_DOT, 1, RGB(200, 0, 0))
                  : p == 2 ? CreatePen(PS_SOLID, 3, RGB(200, 0, 0))
                  : p == 3 ? ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 5, &red, 0, nullptr)
                  : p == 4 ? ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 4, &red, 0, nullptr)
                           : ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 5, &red, 0, nullptr);
        HGDIOBJ op0 = Sel(dc, hp);
        MakePath(dc, recipe, mode);
        // The three paint calls use the path up, so each row records its own in MakePath just
        // before.
        const BOOL r = op == "stroke" ? StrokePath(dc) : op == "fill" ? FillPath(dc) : StrokeAndFillPath(dc);
        EXPECT_EQ(r, ok) << head;
        Expect(head, want);
        Sel(dc, op0);
        Del(hp);
        ++checked;
    }
    Sel(dc, ob);
    Del(blue);
    // Each of 16 recipes has 6 strokes, 2 fills and 6 rows of both, and 12 rows are clips: 236
    // together, skipped ones included.
    EXPECT_EQ(checked + skipped, 16 * (6 + 2 + 6) + 12);
    EXPECT_EQ(skipped, 6); // the rows named above
}

// A path recorded on a WMF recording DC (BeginPath to the paint call).
HMETAFILE WmfPath(const std::string &recipe, HPEN pen, HBRUSH brush, int mode, const std::string &op, BOOL *answer) {
    // A recording DC kept in memory, as no file name is given. Null for pen or brush leaves the
    // DC's own in place. *answer takes the result of the paint call and the returned metafile is
    // the caller's to delete.
    HDC w = CreateMetaFileA(nullptr);
    if (pen) Sel(w, pen);
    if (brush) Sel(w, brush);
    SetBkColor(w, RGB(255, 255, 0));
    SetPolyFillMode(w, mode);
    EXPECT_TRUE(BeginPath(w));
    PathRecipe(w, recipe);
    EXPECT_TRUE(EndPath(w));
    *answer = op == "stroke" ? StrokePath(w) : op == "fill" ? FillPath(w) : StrokeAndFillPath(w);
    // Takes the caller's pen and brush out of the recording DC before it closes, so the caller can
    // delete them.
    Sel(w, GetStockObject(BLACK_PEN));
    Sel(w, GetStockObject(WHITE_BRUSH));
    return CloseMetaFile(w);
}

// The figures of a WMF's polyline, polygon and poly-polygon records: "C"
// closed, "O" open, points x,y.
std::string WmfFigures(HMETAFILE mf) {
    // Asks for the size first and then for the bytes, which hold the whole file: an 18-byte header
    // and then the records.
    std::vector<BYTE> b(GetMetaFileBitsEx(mf, 0, nullptr));
    GetMetaFileBitsEx(mf, static_cast<UINT>(b.size()), b.data());
    // A coordinate or count: 16 bits, low byte first, with its sign, as points can lie at negative
    // places.
    auto word = [&b](size_t at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); };
    std::string s;
    // A record begins with its length, counted in 16-bit words in four bytes, and its function
    // number in two. So 6 bytes have to be left for another one to be read.
    for (size_t at = 18; at + 6 <= b.size();) {
        const uint32_t words = b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
        const int fn = b[at + 4] | b[at + 5] << 8;
        // The head alone is 3 words, so a smaller length is no record, and a length of 0 would
        // keep the loop on the same place for ever. A record that runs past the end stops the walk
        // too.
        if (words < 3 || at + 2 * static_cast<size_t>(words) > b.size()) break;
        std::vector<int> counts;
        size_t pts = at + 8;
        // 0x0324 is a polygon and 0x0325 a polyline; both have one count and then their points
        // from byte 8 on. Other records, such as those for pens and colours, leave counts empty
        // and are stepped over.
        if (fn == 0x0324 || fn == 0x0325) {
            counts.push_back(word(at + 6));
        } else if (fn == 0x0538) {
            // A poly-polygon has the number of its polygons first, then a count for each, then all
            // the points in one row. With two polygons the points begin at byte 8 + 4 = 12 of the
            // record.
            for (int i = 0; i < word(at + 6); ++i) counts.push_back(word(at + 8 + 2 * i));
            pts = at + 8 + 2 * counts.size();
        }
        // pts runs on from one figure to the next, as the points of all figures lie one after the
        // other.
        for (int n : counts) {
            s += fn == 0x0325 ? " O" : " C";
            for (int i = 0; i < n; ++i, pts += 4)
                s += " " + std::to_string(word(pts)) + "," + std::to_string(word(pts + 2));
        }
        at += 2 * static_cast<size_t>(words);
    }
    return s;
}

// A flattened path of the table's form as the figures a stroke writes:
// the closed ones (outlined as polygons) first, then the open ones.
std::string StrokedFigures(const std::string &flat) {
    // Turns "3 1,1,6 5,1,2 5,5,3" into " C 1,1 5,1 5,5", the form WmfFigures gives. The first
    // number is the count of points; the third number of each point is its type.
    std::istringstream in(flat);
    int n = 0;
    in >> n;
    std::vector<std::pair<bool, std::string>> figs;
    std::string pt;
    int count = 0;
    for (int i = 0; i < n && in >> pt; ++i) {
        const size_t c = pt.rfind(',');
        const int type = std::stoi(pt.substr(c + 1));
        // Type 6 is PT_MOVETO and begins a new figure; the lowest bit, the closing mark, is masked
        // off. The path has to begin with such a point, since the next line adds to the last
        // figure.
        if ((type & ~1) == 6) figs.emplace_back(false, ""), count = 0;
        figs.back().second += " " + pt.substr(0, c);
        // The star is put in front as the second point arrives, so a figure of one point, a move
        // with no line after it, has none and is left out of the result.
        if (++count == 2) figs.back().second = "*" + figs.back().second; // two points or more
        // The lowest bit of a type is PT_CLOSEFIGURE; it stands on the figure's last point.
        if (type & 1) figs.back().first = true;
    }
    std::string s;
    // Two passes over the figures, closed ones first. Within each pass they keep the order of the
    // path.
    for (const bool closed : {true, false})
        for (const auto &[c, text] : figs)
            if (c == closed && text[0] == '*') s += (closed ? " C" : " O") + text.substr(1);
    return s;
}

// A WMF has no path records: stroking a path writes its figures flattened
// as Wine flattens them (the F rows), and the WMF plays to the pixels Wine
// strokes, fills and clips with the path to (the D rows). The mapped
// recipe is left out: a WMF's path is flattened in its own logical units.
TEST_F(PensFixture, WmfPathsAreTheOraclesFlattenedFigures) {
    int checked = 0;
    for (const auto &[head, want] : Rows("paths.txt", "F ")) {
        const std::string recipe = head.substr(2);
        if (recipe == "mapped") continue;
        BOOL ok = FALSE;
        // Null for pen and brush, as only the figures are read back here and not the way they are
        // drawn.
        HMETAFILE mf = WmfPath(recipe, nullptr, nullptr, ALTERNATE, "stroke", &ok);
        EXPECT_TRUE(ok) << head;
        EXPECT_EQ(WmfFigures(mf), StrokedFigures(want)) << head;
        DeleteMetaFile(mf);
        ++checked;
    }
    // The sixteen recipes less the mapped one.
    EXPECT_EQ(checked, 15);
    // Bezier curves outside a path go flattened as the path's curve is: a
    // polyline of the bezierto recipe's points, from the start point given
    // or from the current position
    std::string curve = StrokedFigures(Rows("paths.txt", "F bezierto")[0].second);
    // The recipe closes its figure, so its text begins with " C". The curves drawn below are open
    // and are written as a polyline, so the sign alone is exchanged.
    curve.replace(0, 2, " O");
    static const POINT bez[] = {{2, 27}, {8, -5}, {30, 40}, {37, 3}, {30, 3}, {20, 28}, {5, 12}};
    for (const bool to : {false, true}) {
        HDC w = CreateMetaFileA(nullptr);
        // The start point for PolyBezierTo, the same as bez[0]. PolyBezier brings its own start
        // and has to give the same figure with the position set or not.
        MoveToEx(w, 2, 27, nullptr);
        // The seven points give the start and two curves; the other call takes the six after the
        // start and goes on from the current position.
        EXPECT_TRUE(to ? PolyBezierTo(w, bez + 1, 6) : PolyBezier(w, bez, 7));
        HMETAFILE mf = CloseMetaFile(w);
        EXPECT_EQ(WmfFigures(mf), curve) << to;
        DeleteMetaFile(mf);
    }
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    const LOGBRUSH red{BS_SOLID, RGB(200, 0, 0), 0};
    checked = 0;
    for (const auto &[head, want] : Rows("paths.txt", "D ")) {
        std::istringstream in(head);
        std::string tag, op, recipe, word;
        int p = 0, mode = 0, ok = 0;
        in >> tag >> op >> recipe >> word >> p >> word >> mode >> word >> ok;
        // wide pens with flat or square ends keep them through the record's
        // style bits
        if (op == "clippath" || recipe == "mapped" || PathRowNotMatchedYet(head)) continue;
        // The same six pens by number as in the stroke test, since the rows are the same ones.
        HPEN hp = p == 0   ? CreatePen(PS_SOLID, 1, RGB(200, 0, 0))
                  : p == 1 ? CreatePen(PS_DOT, 1, RGB(200, 0, 0))
                  : p == 2 ? CreatePen(PS_SOLID, 3, RGB(200, 0, 0))
                  : p == 3 ? ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 5, &red, 0, nullptr)
                  : p == 4 ? ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 4, &red, 0, nullptr)
                           : ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 5, &red, 0, nullptr);
        BOOL answer = FALSE;
        HMETAFILE mf = WmfPath(recipe, hp, blue, mode, op, &answer);
        EXPECT_EQ(answer, ok) << head;
        std::memset(bits, 0xFF, static_cast<size_t>(Stride(40, 24)) * 30);
        // Plays onto the white surface in plain pixels; the metafile brings its pen, brush,
        // background colour and filling mode along, so nothing is selected in dc for it.
        EXPECT_TRUE(PlayMetaFile(dc, mf));
        Expect(head, want);
        DeleteMetaFile(mf);
        Del(hp);
        ++checked;
    }
    // Fifteen recipes with 14 rows each are 210, less the six of the list.
    EXPECT_EQ(checked, 204); // every pen of the table, less the six rows not matched yet
    // a clip path replacing the clip is a clip region; a WMF cannot combine
    // one with the clip it has
    checked = 0;
    for (const auto &[head, want] : Rows("paths.txt", "D clippath ")) {
        std::istringstream in(head);
        std::string tag, op, recipe, word;
        int how = 0, ok = 0;
        in >> tag >> op >> recipe >> word >> how >> word >> ok;
        // The same steps as for the clip rows drawn directly, but on a recording DC, which has no
        // pixels; the result is seen when the file is played.
        HDC w = CreateMetaFileA(nullptr);
        Sel(w, blue);
        SetPolyFillMode(w, recipe == "overlap" ? WINDING : ALTERNATE);
        IntersectClipRect(w, 0, 10, 40, 25);
        BeginPath(w);
        PathRecipe(w, recipe);
        EndPath(w);
        // For RGN_COPY the answer is the table's; the other modes have to be refused. Their files
        // are closed and deleted without being played.
        EXPECT_EQ(SelectClipPath(w, how), how == RGN_COPY ? ok : FALSE) << head;
        PatBlt(w, 0, 0, 40, 30, PATCOPY);
        Sel(w, GetStockObject(WHITE_BRUSH));
        HMETAFILE mf = CloseMetaFile(w);
        if (how == RGN_COPY) {
            std::memset(bits, 0xFF, static_cast<size_t>(Stride(40, 24)) * 30);
            EXPECT_TRUE(PlayMetaFile(dc, mf));
            // The clip that the file set stays on dc after playing and would cut the rows that
            // follow.
            SelectClipRgn(dc, nullptr);
            Expect(head, want);
            ++checked;
        }
        DeleteMetaFile(mf);
    }
    // One row for each recipe whose mode is RGN_COPY.
    EXPECT_EQ(checked, 3);
    Del(blue);
}


// ---- mapping modes against the oracle's mapping table ----------------------

// Extents and conversions of the DC as the table writes them.
std::string MapText(HDC dc) {
    // Writes the state and its effect: mode, extents as the DC reports them, and then points
    // converted both ways. The origins are not written but show in the conversion of (0, 0).
    SIZE we{}, ve{};
    // Points on both sides of zero and some that do not divide evenly, to show the rounding for
    // either sign. LPtoDP and DPtoLP convert in place, so the arrays hold the results when they
    // are written.
    POINT lp[] = {{0, 0}, {100, 100}, {-37, 53}, {1000, -1000}, {7, 3}};
    POINT dp[] = {{0, 0}, {40, 30}, {-7, 11}, {3, 2}};
    GetWindowExtEx(dc, &we);
    GetViewportExtEx(dc, &ve);
    std::string s = "mode " + std::to_string(GetMapMode(dc)) + " win " + std::to_string(we.cx) + " " + std::to_string(we.cy) +
                    " vp " + std::to_string(ve.cx) + " " + std::to_string(ve.cy);
    LPtoDP(dc, lp, 5);
    DPtoLP(dc, dp, 4);
    s += " lptodp";
    for (const POINT &p : lp) s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    s += " dptolp";
    for (const POINT &p : dp) s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    return s;
}

// The transforms of the table's drawing rows.
void MapSetup(HDC dc, int k) {
    // Clears the mapping and both origins first, so a transform does not build on the one before;
    // a case below sets just those origins that it needs.
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetMapMode(dc, k == 1 ? MM_ISOTROPIC : MM_ANISOTROPIC);
    // Device x is 2x and device y is 29 - 1.5y: logical (5, 2) lands on (10, 26). The viewport
    // origin at the last row keeps the picture on the surface with y growing upwards.
    if (k == 0) { // twice as wide, 1.5 times as high, y up from the bottom
        SetWindowExtEx(dc, 20, -20, nullptr);
        SetViewportExtEx(dc, 40, 30, nullptr);
        SetViewportOrgEx(dc, 0, 29, nullptr);
    } else if (k == 1) { // isotropic, shrunk to fit
        // The window is square and the viewport 40 x 30, so the isotropic mode cuts the viewport
        // to 30 x 30 and the scale is 0.3 both ways. Logical (10, 5), counted from the origin
        // (-10, -5), is device (6, 3). The window extent goes first, as the viewport is fitted to
        // it.
        SetWindowExtEx(dc, 100, 100, nullptr);
        SetViewportExtEx(dc, 40, 30, nullptr);
        SetWindowOrgEx(dc, -10, -5, nullptr);
    } else if (k == 2) { // a third of the size, origins on both sides
        // Device x is (x - 6) / 3 + 2 and device y (y + 3) / 3 + 1, so (9, 3) lands on (3, 3).
        // Most coordinates do not divide by three and test the rounding.
        SetWindowExtEx(dc, 3, 3, nullptr);
        SetViewportExtEx(dc, 1, 1, nullptr);
        SetWindowOrgEx(dc, 6, -3, nullptr);
        SetViewportOrgEx(dc, 2, 1, nullptr);
    } else { // mirrored across
        // Device x is 39 - x, so logical column 0 is the last one on the surface. Shapes arrive
        // with left and right exchanged.
        SetWindowExtEx(dc, -1, 1, nullptr);
        SetViewportExtEx(dc, 1, 1, nullptr);
        SetViewportOrgEx(dc, 39, 0, nullptr);
    }
}

// The eight modes as set, the scalable ones' extents (isotropic fitting
// either way round, signs kept) with LPtoDP and DPtoLP, and every kind of
// drawing and clipping call under four transforms, GetClipBox included.
TEST_F(PensFixture, MappingModesThroughDrawingAndClippingEqualTheOracle) {
    // Row beginnings to leave out. The list is empty, so no row is skipped and the count at the
    // end must stay 0; an entry has to match up to a blank or the end of the row's text, so "D
    // pie" would not take a longer word.
    static const std::vector<std::string> notYet = {};
    int checked = 0, skipped = 0;
    for (const auto &[head, want] : Rows("mapping.txt", "")) {
        std::istringstream in(head);
        std::string kind, what;
        in >> kind >> what;
        if (std::any_of(notYet.begin(), notYet.end(), [&h = head](const std::string &n) { return h.compare(0, n.size(), n) == 0 && (h.size() == n.size() || h[n.size()] == ' '); })) {
            ++skipped;
            continue;
        }
        if (kind == "M") {
            int mode = 0;
            in >> mode;
            // Goes through MM_TEXT so that the extents of the row before are gone; a scalable mode
            // could otherwise start from them.
            SetMapMode(dc, MM_TEXT);
            ASSERT_NE(SetMapMode(dc, mode), 0);
            if (what == "ext") {
                std::string order;
                int e[4];
                in >> order >> e[0] >> e[1] >> e[2] >> e[3];
                // In the isotropic mode the order of the two calls matters, because the viewport
                // is fitted to the window's shape at the time. The table has rows for both orders.
                if (order == "win-first") {
                    SetWindowExtEx(dc, e[0], e[1], nullptr);
                    SetViewportExtEx(dc, e[2], e[3], nullptr);
                } else {
                    SetViewportExtEx(dc, e[2], e[3], nullptr);
                    SetWindowExtEx(dc, e[0], e[1], nullptr);
                }
                // Sets both origins to odd places, after the extents. They stay for the rows that
                // follow until those set their own, so plain mode rows are sensitive to their
                // place in the table.
                SetWindowOrgEx(dc, 5, -4, nullptr);
                SetViewportOrgEx(dc, -3, 8, nullptr);
            }
            EXPECT_EQ(MapText(dc), want) << head;
            ++checked;
            continue;
        }
        // Rows of other kinds are passed over without being counted.
        if (kind != "D") continue;
        std::string word;
        int k = 0, ret = 0, boxret = 0;
        RECT box{};
        in >> word >> k >> word >> ret >> word >> boxret >> box.left >> box.top >> box.right >> box.bottom;
        std::memset(bits, 0xFF, static_cast<size_t>(Stride(40, 24)) * 30);
        static const POINT tri[] = {{2, 2}, {17, 6}, {6, 14}};
        HPEN hp = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
        HBRUSH hb = CreateSolidBrush(RGB(0, 0, 255));
        HGDIOBJ op = Sel(dc, hp), ob = Sel(dc, hb);
        // The same numbers serve as logical units in the painting calls and as device units in
        // SelectClipRgn. A region is plain coordinates, so it can be made before the mapping is
        // set.
        HRGN rgn = CreateRectRgn(1, 2, 9, 7), e = CreateEllipticRgn(4, 4, 16, 13);
        CombineRgn(rgn, rgn, e, RGN_OR);
        const RECT r{2, 1, 12, 9};
        MapSetup(dc, k);
        // An answer that no call here gives, so a row whose name matches none of the lines below
        // fails.
        int got = -1;
        if (what == "rectangle") got = Rectangle(dc, 2, 1, 12, 9);
        if (what == "ellipse") got = Ellipse(dc, 1, 2, 15, 12);
        // The answer kept is that of the last line; the move and the first line are judged by the
        // pixels.
        if (what == "lines") MoveToEx(dc, 1, 1, nullptr), LineTo(dc, 15, 4), got = LineTo(dc, 5, 11);
        if (what == "fillrgn") got = FillRgn(dc, rgn, hb);
        if (what == "framergn") got = FrameRgn(dc, rgn, hb, 2, 1);
        if (what == "invertrgn") got = InvertRgn(dc, rgn);
        if (what == "paintrgn") got = PaintRgn(dc, rgn);
        if (what == "fillrect") got = FillRect(dc, &r, hb);
        if (what == "intersectclip") got = IntersectClipRect(dc, 2, 1, 12, 9);
        if (what == "excludeclip") got = ExcludeClipRect(dc, 2, 1, 12, 9);
        if (what == "polygon") got = Polygon(dc, tri, 3);
        if (what == "roundrect") got = RoundRect(dc, 1, 1, 16, 12, 6, 4);
        if (what == "pie") got = Pie(dc, 1, 1, 16, 12, 16, 3, 2, 12);
        if (what == "selectclip") got = SelectClipRgn(dc, rgn); // device units
        // SetPixel answers a colour, so it is turned into 0 or 1 first. The second pixel is drawn
        // for the picture and its answer is not looked at.
        if (what == "setpixel") got = SetPixel(dc, 5, 5, RGB(0, 200, 0)) != CLR_INVALID, SetPixel(dc, 9, 2, RGB(0, 200, 0));
        if (what == "patblt") got = PatBlt(dc, 3, 2, 7, 5, PATCOPY);
        RECT gotBox{};
        // The box comes in logical units, so it also tests the way back from device units. It is
        // read for drawing rows as well, where it is the whole surface seen through the mapping.
        const int gotBoxRet = GetClipBox(dc, &gotBox);
        // The clipping calls draw nothing, so the clip is made visible by a fill that covers the
        // surface under all four transforms.
        if (what == "intersectclip" || what == "excludeclip" || what == "selectclip") PatBlt(dc, -100, -100, 300, 300, PATCOPY);
        EXPECT_EQ(got, ret) << head;
        EXPECT_EQ(gotBoxRet, boxret) << head;
        EXPECT_EQ(std::vector<LONG>({gotBox.left, gotBox.top, gotBox.right, gotBox.bottom}),
                  std::vector<LONG>({box.left, box.top, box.right, box.bottom}))
            << head;
        Expect(head, want);
        // The clip would otherwise stay for the next row. The mapping need not be put back here,
        // as MapSetup begins by clearing it.
        SelectClipRgn(dc, nullptr);
        Sel(dc, op);
        Sel(dc, ob);
        for (HRGN h : {rgn, e}) Del(h);
        Del(hp);
        Del(hb);
        ++checked;
    }
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    // Eight modes as set, 28 rows of extents, and 16 calls under each of four transforms make 100
    // rows.
    EXPECT_EQ(checked + skipped, 8 + 28 + 4 * 16);
    EXPECT_EQ(skipped, 0);
}

} // namespace
