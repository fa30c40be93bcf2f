// CLP: text entries measured with the screen font and drawn into a bitmap.
#include "clp_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::clp {

using namespace yx::flt;

// Turns a text entry into a 1-bit picture. ReadText cuts the text at its first 0 byte, MeasureText
// and ScreenFontCell give the figures from which the picture's size is computed, and LoadText
// draws the lines at that same cell height. MeasureText and LoadText split lines separately, so a
// change to how line feeds or returns are treated must be made in both.
int ReadText(YFILE h, const Entry &e, std::vector<char> &text) {
    text.clear();
    try {
        // The extra zero byte ends the strlen below even when the entry has no 0 of its own.
        text.resize(static_cast<size_t>(e.uLength) + 1, 0);
    } catch (...) {
        return YX_ERR_NO_MEMORY;
    }
    if (e.uLength > 0) {
        const int status = ReadAt(h, e.uOffset, text.data(), e.uLength);
        if (status != YX_OK) return YX_ERR_READ;
    }
    text.resize(std::strlen(text.data()));
    return YX_OK;
}

// Counting starts at one line, so an empty text is one line of width 0 and a final line feed adds
// an empty line. "ab\r\ncde" gives 3 and 2.
void MeasureText(const std::vector<char> &text, int64_t &nLongest, int64_t &nLines) {
    nLongest = 0;
    nLines = 1;
    int64_t line = 0;
    for (char c : text) {
        if (c == '\n') {
            ++nLines;
            line = 0;
        } else if (c != '\r') {
            nLongest = std::max(nLongest, ++line);
        }
    }
}

int ScreenFontCell(int &nWidth, int &nHeight) {
    HDC dc = GetDC(nullptr);
    if (!dc) return 0;
    TEXTMETRICA tm{};
    const BOOL ok = GetTextMetricsA(dc, &tm);
    ReleaseDC(nullptr, dc);
    if (!ok) return 0;
    nWidth = tm.tmAveCharWidth;
    nHeight = tm.tmHeight;
    return 1;
}

int LoadText(FLTLOADPARAMS *p, const std::vector<char> &text) {
    struct_YORL_Bitmap *rb = p->pBitmap;
    // Index 0 is white and 1 is black. Both bitmaps get this table, so the drawn bits can be
    // copied across as they are.
    const RGBQUAD wb[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    int status = SetBitmapPalette(rb, wb, 2);
    if (status != YX_OK) return status;
    rb->nViewPerspective = BOTTOM_LEFT;
    int cw = 0, ch = 0;
    if (!ScreenFontCell(cw, ch)) return 0;

    struct_YORL_Bitmap work;
    Y_InitBitmap(&work, 0, 0, 0);
    status = Y_CreateBitmap(&work, ALLOC_MAPPED, rb->nWidth, rb->nHeight, 1, ORDER_RGB, wb, BOTTOM_LEFT, nullptr, 0);
    if (status != YX_OK) return status;
    struct FreeWork {
        struct_YORL_Bitmap *b;
        HDC dc = nullptr;
        // Runs on every return below; the drawing context goes before the bitmap it draws on.
        ~FreeWork() {
            if (dc) Y_DeleteYorlDC(dc);
            Y_FreeBitmap(b);
        }
    } release{&work};
    Y_FillBitmap(&work, 0xFFFFFFu);
    release.dc = Y_CreateYorlDC(&work);
    if (!release.dc) return 0;
    // a line ends at a line feed or where the text ends; returns are dropped
    std::vector<char> line;
    int n = 0;
    // The index runs one past the last character so that a last line without a line feed is drawn
    // too.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            if (!line.empty()) TextOutA(release.dc, 0, n * ch, line.data(), static_cast<int>(line.size()));
            line.clear();
            ++n;
        } else if (text[i] != '\r') {
            line.push_back(text[i]);
        }
    }
    const uint32_t bpl = static_cast<uint32_t>(work.nBytesPerLine);
    auto *row = static_cast<uint8_t *>(Y_OsAllocInit(std::max<uint32_t>(bpl, static_cast<uint32_t>(rb->nBytesPerLine)) + 4, 1));
    if (!row) return 0;
    Y_AccessBitmap(&work);
    const int h = rb->nHeight;
    status = YX_OK;
    for (int y = 0; y < h && status == YX_OK; ++y) {
        Y_GetBitmapRow(&work, row, y, bpl);
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS | READ_TILE_ROWS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y == h - 1) flags |= READ_LAST_ROW;
        status = p->pfnReadCallback(p->pFileInfo, rb, row, flags, y, 1, p->pUserData);
    }
    Y_ReleaseBitmap(&work);
    Y_OsFree(row);
    return status;
}

} // namespace yx::clp
