// Fax-coded pages: modified Huffman rows coded here, one row per strip;
// group 3 and group 4 data from the fax codec, in one strip or, past 65500
// pixels across, in tiles; and the 12622 variant with its private tags.
#include "tif_save_pages.h"

#include "save_session.h"

#include <yx/yxfax.h>

namespace yx::tif {
namespace {

// Index 0 is white and index 1 black, so the pages laid out here declare 0 bits as white whatever
// the bitmap's own palette says.
constexpr uint8_t kWhiteBlack[6] = {255, 255, 255, 0, 0, 0};
constexpr int32_t kFaxMaxWidth = 65500;
constexpr int32_t kTileWidth = 8192;

// The option bits are a parameter, not read from p, because SaveCoded adds bits of its own for the
// 12622 variant.
PlaceRequest Place(const FLTSAVEPARAMS *p, uint32_t opt, uint16_t magic) {
    PlaceRequest rq;
    rq.pszFile = p->pszFile;
    rq.nPage = p->SaveOptions.PageNumber;
    rq.uOptFlags = opt;
    rq.uIfd = p->SaveOptions.IFD;
    rq.uReqFlags = p->uFlags;
    rq.uMagic = magic;
    return rq;
}

// Size and resolution come from rows, but the view perspective comes from p->pBitmap; SaveCoded
// overwrites it afterwards. Strip count, expected sizes and rows per strip are left for the caller
// to set.
DirectoryLayout Layout(const FLTSAVEPARAMS *p, const struct_YORL_Bitmap *rows, uint32_t opt, int compression) {
    DirectoryLayout d;
    d.nWidth = rows->nWidth;
    d.nHeight = rows->nHeight;
    d.nBits = 1;
    d.pPalette = kWhiteBlack;
    d.nCompression = compression;
    d.nViewPerspective = p->pBitmap->nViewPerspective;
    d.nXRes = rows->nXResolution;
    d.nYRes = rows->nYResolution;
    d.pComments = p->pThreadData;
    d.uOptFlags = opt;
    d.pTags = p->pTags;
    return d;
}

// The directory goes out first with estimated strip sizes, then the coded rows, then the real
// sizes through FinishStripTable. CommitPage comes last, so a failure on the way returns before
// the page is committed.
int SaveHuffman(FLTSAVEPARAMS *p) {
    const uint32_t opt = p->SaveOptions.Flags;
    TiffWriteCursor w;
    int st = OpenPageForWriting(Place(p, opt, 42), w);
    if (st != YX_OK) return st;
    flt::FileCloser closer{w.hFile};
    flt::SaveSession ss(p);
    st = ss.Start(1);
    if (st <= 0) return st;
    const int h = ss.Height();
    const uint32_t rowBytes = (static_cast<uint32_t>(ss.Width()) + 7) / 8;
    // The uncompressed row size stands in as each strip's expected size until the row is coded. At
    // least one element is kept, so data() points at an element even for a height of zero.
    std::vector<uint32_t> sizes(static_cast<size_t>(std::max(h, 1)), rowBytes);
    DirectoryLayout d = Layout(p, ss.Rows(), opt, kHuffman);
    d.nStrips = h;
    d.pExpected = sizes.data();
    d.nRowsPerStrip = 1;
    st = WriteDirectory(w, d);
    if (st != YX_OK) return st;
    RGBQUAD pal[256];
    ss.Palette(pal, 2);
    // The second argument is true when the picture's entry 0 is not white, since the directory has
    // already declared 0 as white.
    MhEncoder enc(static_cast<uint32_t>(ss.Width()), !flt::ZeroIsWhite(pal));
    for (int i = 0; i < h; ++i) {
        st = ss.Row(ss.TopDown(i));
        if (st != YX_OK) return st;
        enc.EncodeRow(ss.Buffer());
        if (WriteAll(w.hFile, enc.Data(), enc.Size()) != YX_OK) return YX_ERR_WRITE;
        // Strip i holds row i from the top, so the row index is also the index in the strip table.
        sizes[static_cast<size_t>(i)] = static_cast<uint32_t>(enc.Size());
    }
    st = FinishStripTable(w.hFile, w.cOrder, w.uIfd, sizes.data(), h);
    if (st != YX_OK) return st;
    return CommitPage(w, opt);
}

// Group 3 / group 4 through the fax codec; bCals: the 12622 variant.
int SaveCoded(FLTSAVEPARAMS *p, int format) {
    const bool cals = format == FILE_CALS3;
    uint32_t opt = p->SaveOptions.Flags;
    if (cals) opt |= kOptNoSubfileType | kOptNoPageNumber;
    struct_YORL_Bitmap *bmp = p->pBitmap;
    // Group 4 is the default: a format that is neither of the two group 3 kinds, the 12622 variant
    // included, is coded that way.
    int compression = kGroup4, faxFormat = FILE_FAX_G4, g3 = 0;
    if (format == FILE_CCITT_GROUP3_1DIM) compression = kGroup3, faxFormat = FILE_FAX_G3_1D;
    if (format == FILE_CCITT_GROUP3_2DIM) compression = kGroup3, faxFormat = FILE_FAX_G3_2D, g3 = 1;

    // the 12622 variant stores no flip: a flipped picture is coded bottom up
    int vp = bmp->nViewPerspective;
    bool flip = false;
    if (cals) {
        int f = 0, angle = 0;
        Y_GetChangeViewPerspectiveParams(vp, TOP_LEFT, &f, &angle);
        if (f) {
            flip = true;
            // Keeps the rotation and drops the flip: 90 degrees becomes RIGHT_TOP, and an angle
            // other than 0, 90 or 180 becomes LEFT_BOTTOM. The directory gets this value; the flip
            // itself is done by the coding order.
            vp = angle == 0 ? TOP_LEFT : angle == 90 ? RIGHT_TOP : angle == 180 ? BOTTOM_RIGHT : LEFT_BOTTOM;
        }
    }

    TiffWriteCursor w;
    int st = OpenPageForWriting(Place(p, opt, cals ? 12622 : 42), w);
    if (st != YX_OK) return st;
    flt::FileCloser closer{w.hFile};
    if (cals) w.uFlags |= kWriteCals;
    const int32_t width = bmp->nWidth, height = bmp->nHeight;
    const bool tiled = !cals && width > kFaxMaxWidth;
    // Rounded up so the last tile covers the remainder: 70000 pixels give (70000 + 8191) / 8192 =
    // 9 tiles, 73728 pixels across. Tiles are as tall as the page, so there is a single row of
    // them.
    const int32_t tiles = tiled ? (width + kTileWidth - 1) / kTileWidth : 1;
    std::vector<uint32_t> sizes(static_cast<size_t>(tiles), 0), offsets(static_cast<size_t>(tiles), 0);
    if (tiled) w.uFlags |= kWriteTiled;

    DirectoryLayout d = Layout(p, bmp, opt, compression);
    d.nViewPerspective = vp;
    d.nStrips = tiles;
    d.pExpected = sizes.data();
    d.nRowsPerStrip = height;
    d.nG3Options = g3;
    d.nTileWidth = tiled ? kTileWidth : 0;
    st = WriteDirectory(w, d);
    if (st != YX_OK) return st;

    // Puts the caller's view perspective back on every return after this point. It must be built
    // before the assignment below, because it captures the value that assignment replaces.
    struct Restore {
        struct_YORL_Bitmap *b;
        int vp;
        bool on;
        ~Restore() {
            if (on) b->nViewPerspective = vp;
        }
    } restore{bmp, bmp->nViewPerspective, flip};
    if (flip) bmp->nViewPerspective = BOTTOM_LEFT;
    const uint32_t lsb = opt & kOptFillOrder2;
    if (tiled) {
        // The codec gets the same sizes array that FinishStripTable reads below, so the vectors
        // must outlive both calls.
        FaxTileLayout layout{kTileWidth, height, offsets.data(), sizes.data(), tiles};
        uint32_t total = 0;
        st = Y_SaveTiledFax(p, w.hFile, bmp, &layout, nullptr, 0, 1, faxFormat, p->uFlags, p->pfnSaveCallback,
                            p->pUserData, &total, lsb, nullptr, nullptr);
    } else {
        st = Y_SaveRawFax(p, w.hFile, bmp, 1, faxFormat, p->uFlags, p->pfnSaveCallback, p->pUserData, &sizes[0], lsb,
                          nullptr, nullptr);
    }
    if (st != YX_OK) return st;
    st = FinishStripTable(w.hFile, w.cOrder, w.uIfd, sizes.data(), tiles);
    if (st != YX_OK) return st;
    return CommitPage(w, opt);
}

} // namespace

int SaveFaxPage(FLTSAVEPARAMS *p, int nFormat) {
    if (nFormat == FILE_CCITT) return SaveHuffman(p);
    return SaveCoded(p, nFormat);
}

// The directory must be written before the drawing: SiblingSave takes the current file position as
// the start of the strip and measures its byte count from there to the end of the file.
int SaveDxfPage(FLTSAVEPARAMS *p) {
    const uint32_t opt = p->SaveOptions.Flags;
    TiffWriteCursor w;
    int st = OpenPageForWriting(Place(p, opt, 42), w);
    if (st != YX_OK) return st;
    flt::FileCloser closer{w.hFile};
    st = WriteVectorDirectory(w, p->pThreadData, opt, p->pTags);
    if (st != YX_OK) return st;
    uint32_t bytes = 0;
    st = SiblingSave(p, w.hFile, true, bytes);
    if (st != YX_OK) return st;
    st = FinishStripTable(w.hFile, w.cOrder, w.uIfd, &bytes, 1);
    if (st != YX_OK) return st;
    return CommitPage(w, opt);
}

} // namespace yx::tif
