// The library's entries over the image layout of fpx_image: an open image
// keeps its page storage, reads tiles a strip at a time, and writes what
// changed (pixels of a new image, viewing parameters, summary information)
// when it closes.
#include "fpxlib.h"

#include "fpx_image.h"
#include "fpx_info.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>

using namespace yx::fpx;

namespace {

// Serves image handles that can be opened or created only after FPX_InitToolkit has set g_started.
// Rectangle reads choose a stored resolution, fetch tile rows through LevelRow into a small strip
// cache and resample them into the caller's planes. Pixel writes gather in `pending`, and the
// setters change only memory and raise a dirty flag, until FPX_CloseImage turns all of it into
// streams, commits and deletes the handle. The summary and image information getters answer with
// memory owned by the handle, which lasts until the same group is read again or the image is
// closed.
std::atomic<int> g_started{0};

const CLSID kSummaryFmtid = {0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};
const CLSID kTransformFmtid = {0x56616F00, 0xC154, 0x11CE, {0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B}};
const char16_t kSummary[] = u"\005SummaryInformation";
const char16_t kTransform[] = u"\005Transform 000000";
constexpr uint32_t kPidRatio = 0x10000000, kPidRoi = 0x10000001, kPidFiltering = 0x10000002,
                   kPidSpatial = 0x10000003, kPidTwist = 0x10000004, kPidContrast = 0x10000005;
constexpr uint64_t kMaxPropertySet = 1u << 24;
// With two tile rows cached, source rows that alternate across one tile boundary do not force a
// new decode at each switch.
constexpr int kStrips = 2;

// Steps of 5 hit elements 0, 5, 10 and 15, the diagonal of a 4 x 4 matrix.
void Identity(float *m) {
    for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}
// The comparison is exact: a matrix that is off by the smallest rounding error sends
// FPX_ReadImageRectangle down its transform path.
bool IsIdentity(const float *m) {
    for (int i = 0; i < 16; ++i)
        if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
    return true;
}
// Built byte by byte, so the result does not depend on the host's byte order: 0x01020304 gives 04
// 03 02 01.
std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}
// There is no bounds check, so callers first make sure that at + 4 bytes exist. The top byte is
// widened to unsigned before its shift, since a value of 128 or more would not fit a signed int.
uint32_t Get32(const std::string &s, size_t at) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data()) + at;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
float AsFloat(uint32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
uint32_t FloatBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}
// A counted vector as ReadViewing expects it: the element count, then the values, so 4 floats take
// 20 bytes.
std::string Floats(const float *v, uint32_t n) {
    std::string s = Le32(n);
    for (uint32_t i = 0; i < n; ++i) s += Le32(FloatBits(v[i]));
    return s;
}

// Summary information properties 2..19 in the group record's order.
enum class Kind { Text, Time, Int, Thumb };
// Entry k describes property id k + 2, so the thumbnail at index 15 is id 17. The flag and value
// arrays in FPX_GetSummaryInformation and FPX_SetSummaryInformation must keep this same order,
// because their void pointers are cast by the kind found here.
constexpr Kind kSummaryKinds[18] = {Kind::Text, Kind::Text, Kind::Text, Kind::Text, Kind::Text, Kind::Text,
                                    Kind::Text, Kind::Text, Kind::Time, Kind::Time, Kind::Time, Kind::Time,
                                    Kind::Int,  Kind::Int,  Kind::Int,  Kind::Thumb, Kind::Text, Kind::Int};

} // namespace

// State of one handle. An image is either created, with its pixels only in `pending` and no
// reader, or opened, with its pixels in the storage and `pending` filled only once a rectangle is
// written.
struct FPXImage {
    // Holds a reference taken by open or create and given back in the destructor.
    IStorage *page = nullptr;
    Layout layout;
    bool created = false;
    bool rewrite = false; // an opened image whose pixels were written
    // viewing parameters
    float ratio = 1, roi[4] = {0, 0, 1, 1}, filtering = 0, spatial[16], twist[16], contrast = 1;
    bool viewingDirty = false;
    std::string viewingAtOpen; // a change put back is no change
    // summary information: what the file holds and what a read answered
    std::vector<Property> summary;
    bool summaryDirty = false;
    // The getter hands out pointers into these strings. A deque does not move its elements on
    // push_back, whereas a vector could move short strings along with the characters stored inside
    // them.
    std::deque<std::string> answered; // stays in place as it grows
    // image information (groups 2 to 10) and what each group's read answered
    std::vector<Property> info;
    bool infoDirty = false;
    // Indexed by group number directly, so slots 0 and 1 stay empty.
    Keep infoAnswers[11];
    // a new image's rows
    Pixels pending;
    // Also the index of the row that the next FPX_WriteImageLine call fills.
    uint32_t rowsWritten = 0;
    int compression = 0, quality = 90;
    // tile rows of the level last read
    int level = -1;
    // Owned; it belongs to the resolution in `level`, and both change together with the strips.
    LevelReader *reader = nullptr;
    // `row` counts tile rows, not pixel rows; -1 marks a strip with nothing usable in it.
    struct Strip {
        int64_t row = -1;
        std::vector<uint8_t> px;
    } strips[kStrips];
    int nextStrip = 0;

    // The reader was opened on the page, so it goes before the page reference does.
    ~FPXImage() {
        delete reader;
        if (page) page->Release();
    }
    // Coordinates are in units of the image height: 600 x 400 pixels give a ratio of 1.5 and a
    // region of 0, 0, 1.5, 1. The layout must be filled in first, as its height is the divisor.
    void DefaultViewing() {
        const float w = static_cast<float>(layout.width) / static_cast<float>(layout.height);
        ratio = w;
        roi[0] = roi[1] = 0;
        roi[2] = w;
        roi[3] = 1;
        filtering = 0;
        Identity(spatial);
        Identity(twist);
        contrast = 1;
    }
};

namespace {

// Stored viewing parameters over the defaults; a value of the wrong type or
// count is left at its default.
void ReadViewing(FPXImage *im) {
    // Defaults come first, so a missing or unreadable stream, or a single bad property, still
    // leaves a complete set of values.
    im->DefaultViewing();
    std::string bytes;
    std::vector<Property> props;
    if (!ReadStream(im->page, kTransform, kMaxPropertySet, &bytes) || !ParsePropertySet(bytes, &props)) return;
    // A scalar must be exactly 4 bytes; a vector must carry the expected count and exactly that
    // many values, so a 16-element matrix is 68 bytes. If an id occurs twice, the later valid one
    // wins.
    auto floats = [&](uint32_t id, float *to, uint32_t n) {
        for (const Property &p : props) {
            if (p.id != id) continue;
            if (n == 1 && p.type == kVtR4 && p.bytes.size() == 4) *to = AsFloat(Get32(p.bytes, 0));
            if (n > 1 && p.type == (kVtVector | kVtR4) && p.bytes.size() == 4 + 4 * size_t{n} && Get32(p.bytes, 0) == n)
                for (uint32_t i = 0; i < n; ++i) to[i] = AsFloat(Get32(p.bytes, 4 + 4 * size_t{i}));
        }
    };
    floats(kPidRatio, &im->ratio, 1);
    floats(kPidRoi, im->roi, 4);
    floats(kPidFiltering, &im->filtering, 1);
    floats(kPidSpatial, im->spatial, 16);
    floats(kPidTwist, im->twist, 16);
    floats(kPidContrast, &im->contrast, 1);
}

// Serves both as the stream's contents and as the snapshot that the close compares with, so a new
// viewing parameter has to be added here and in ReadViewing together.
std::string ViewingBytes(const FPXImage *im) {
    return PropertySetBytes(kTransformFmtid, {{kPidRatio, kVtR4, Le32(FloatBits(im->ratio))},
                                              {kPidRoi, kVtVector | kVtR4, Floats(im->roi, 4)},
                                              {kPidFiltering, kVtR4, Le32(FloatBits(im->filtering))},
                                              {kPidSpatial, kVtVector | kVtR4, Floats(im->spatial, 16)},
                                              {kPidTwist, kVtVector | kVtR4, Floats(im->twist, 16)},
                                              {kPidContrast, kVtR4, Le32(FloatBits(im->contrast))}});
}

// Results are ignored on purpose of opening: an image without these streams opens with empty
// property lists. The image information is loaded here as well as the summary.
void ReadSummary(FPXImage *im) {
    im->summary.clear();
    std::string bytes;
    if (ReadStream(im->page, kSummary, kMaxPropertySet, &bytes)) ParsePropertySet(bytes, &im->summary);
    im->info.clear();
    if (ReadStream(im->page, kImageInfoStream, kMaxPropertySet, &bytes)) ParsePropertySet(bytes, &im->info);
}

// Pixels x0 .. x0 + n - 1 of row y of the image being written, from line
// `line` of a row layout.
void TakeRow(FPXImage *im, const FpxRowLayout *l, uint32_t y, uint32_t x0, uint32_t n, uint32_t line) {
    Pixels &p = im->pending;
    const size_t ch = static_cast<size_t>(p.channels);
    // The caller has already sized p.data to include row y.
    uint8_t *row = &p.data[(size_t{y} * p.width + x0) * ch];
    for (uint32_t k = 0; k < l->uComponents; ++k) {
        const FpxPlane &pl = l->Plane[k];
        int c;
        // Planes whose colour has no place in the stored pixels are skipped. A channel that no
        // plane supplies keeps what `pending` had: zero in a new row, the stored value in a
        // rewritten image.
        if (ch == 1) c = pl.uColor == FPX_MONOCHROME ? 0 : -1;
        else c = pl.uColor >= FPX_RED && pl.uColor <= FPX_BLUE ? static_cast<int>(pl.uColor - FPX_RED) : -1;
        if (c < 0) continue;
        // Signed arithmetic lets strides be negative, for example for rows stored bottom up.
        const uint8_t *src = pl.pFirst + static_cast<ptrdiff_t>(line) * pl.nLineStride;
        for (uint32_t x = 0; x < n; ++x)
            row[size_t{x} * ch + static_cast<size_t>(c)] = src[static_cast<ptrdiff_t>(x) * pl.nColumnStride];
    }
}

// Checks the plane count and pointers only; strides, and buffers large enough for them, are the
// caller's responsibility.
bool ValidLayout(const FpxRowLayout *l) {
    if (!l || l->uComponents < 1 || l->uComponents > 4) return false;
    for (uint32_t k = 0; k < l->uComponents; ++k)
        if (!l->Plane[k].pFirst) return false;
    return true;
}

// Row y of the level being read, decoded a tile row at a time.
const uint8_t *LevelRow(FPXImage *im, uint32_t y, int *error) {
    // Needs an open reader. The returned pointer leads into a strip and lasts until that strip is
    // reused, so callers finish with a row before they ask for others.
    LevelReader &r = *im->reader;
    const int64_t strip = y / kTile;
    const size_t ch = static_cast<size_t>(im->layout.channels), stride = size_t{r.Width()} * ch;
    for (auto &s : im->strips)
        if (s.row == strip) return s.px.data() + (y % kTile) * stride;
    // Strips are replaced in turn, the older fill first.
    auto &s = im->strips[im->nextStrip];
    im->nextStrip = (im->nextStrip + 1) % kStrips;
    // Marked empty before decoding, so that a tile failing halfway does not leave a mixed strip
    // that a later call would take for a finished one.
    s.row = -1;
    s.px.resize(stride * kTile);
    std::vector<uint8_t> tile(size_t{kTile} * kTile * ch);
    for (uint32_t i = 0; i < r.TilesAcross(); ++i) {
        // Tiles are numbered left to right, then top to bottom, hence the row times the tiles
        // across.
        if (int e = r.ReadTile(static_cast<uint32_t>(strip) * r.TilesAcross() + i, tile.data())) {
            *error = e;
            return nullptr;
        }
        // The last column may be narrower than a tile: a level kTile + 10 pixels wide takes 10
        // columns from its second tile. Height needs no such cut, because the strip has room for
        // kTile full rows.
        const uint32_t cw = std::min(kTile, r.Width() - i * kTile);
        for (uint32_t yy = 0; yy < kTile; ++yy)
            std::memcpy(&s.px[yy * stride + size_t{i} * kTile * ch], &tile[size_t{yy} * kTile * ch], cw * ch);
    }
    s.row = strip;
    return s.px.data() + (y % kTile) * stride;
}

// Which channel of the stored pixels a component takes; -1 grey from colour,
// -2 opaque.
int ChannelOf(uint32_t colour, int channels) {
    // Opacity is tested before the channel count, so it is answered for grey images too. After
    // that, a grey image gives its one channel for whatever colour is asked, which fills red,
    // green and blue alike.
    if (colour == FPX_OPACITY) return -2;
    if (channels == 1) return 0;
    if (colour >= FPX_RED && colour <= FPX_BLUE) return static_cast<int>(colour - FPX_RED);
    return -1;
}

void Put(const FpxRowLayout *l, uint32_t x, uint32_t j, const uint8_t *px, int channels) {
    for (uint32_t k = 0; k < l->uComponents; ++k) {
        const FpxPlane &pl = l->Plane[k];
        const int c = ChannelOf(pl.uColor, channels);
        // The grey weights 77, 150 and 29 add up to 256 and 128 rounds, so white stays white: (255
        // * 256 + 128) >> 8 is 255. This branch needs three channels, which holds because
        // ChannelOf answers -1 only for colour images.
        uint8_t v = c >= 0 ? px[c] : c == -2 ? 255 : static_cast<uint8_t>((px[0] * 77 + px[1] * 150 + px[2] * 29 + 128) >> 8);
        pl.pFirst[static_cast<ptrdiff_t>(j) * pl.nLineStride + static_cast<ptrdiff_t>(x) * pl.nColumnStride] = v;
    }
}

// A layout of the stored channels in their order, interleaved, in one run.
bool Packed(const FpxRowLayout *l, int channels) {
    if (l->uComponents != static_cast<uint32_t>(channels)) return false;
    for (int k = 0; k < channels; ++k) {
        const FpxPlane &pl = l->Plane[k];
        // For colour this means planes at offsets 0, 1 and 2 with a column stride of 3, so a whole
        // row can be copied with one memcpy.
        if (ChannelOf(pl.uColor, channels) != k || pl.nColumnStride != channels || pl.pFirst != l->Plane[0].pFirst + k ||
            pl.nLineStride != l->Plane[0].nLineStride)
            return false;
    }
    return true;
}

// Source pixels whose centres lie in [a, b), at least the nearest one.
std::pair<uint32_t, uint32_t> Span(double a, double b, uint32_t n) {
    // Rounding up after taking off one half makes neighbouring ranges meet without overlap: [0,
    // 2.5) gives pixels 0 and 1, and [2.5, 5) gives 2, 3 and 4, since the centre of pixel 2 is at
    // 2.5.
    int64_t s = static_cast<int64_t>(std::ceil(a - 0.5)), e = static_cast<int64_t>(std::ceil(b - 0.5));
    // The start is limited to n - 1 first, so that s + 1 is a valid lower bound for the end. The
    // count is thus at least 1, even when enlarging, and ranges beyond the image repeat its edge
    // pixel. n must not be 0.
    s = std::clamp<int64_t>(s, 0, n - 1);
    e = std::clamp<int64_t>(e, s + 1, n);
    return {static_cast<uint32_t>(s), static_cast<uint32_t>(e - s)};
}

} // namespace

extern "C" {

int FPX_InitSystem(void) { return FPX_OK; }
int FPX_ClearSystem(void) {
    // Only opening and creating look at this flag, so handles that are already open keep working.
    g_started = 0;
    return FPX_OK;
}
int FPX_InitToolkit(int32_t) {
    g_started = 1;
    return FPX_OK;
}
int FPX_SetWarnings(int32_t) { return FPX_OK; }
int FPX_SetMemoryLimit(const uint32_t *puBytes) { return puBytes ? FPX_OK : FPX_ERR_ARGUMENT; }

int FPX_OpenImageByStorage(IStorage *pStorage, int32_t, uint32_t *puWidth, uint32_t *puHeight, uint32_t *puMinWidth,
                           uint32_t *puMinHeight, FpxColorSpace *pColors, FPXImage **ppImage) try {
    if (!ppImage) return FPX_ERR_ARGUMENT;
    *ppImage = nullptr;
    // The caller's handle is already null at this point, so every failure below leaves it null.
    if (!g_started) return FPX_ERR_NOT_OPEN;
    if (!pStorage || !puWidth || !puHeight || !puMinWidth || !puMinHeight || !pColors) return FPX_ERR_ARGUMENT;
    // Owned here until the release at the end, so each early return also drops the storage
    // reference.
    std::unique_ptr<FPXImage> im(new (std::nothrow) FPXImage);
    if (!im) return FPX_ERR_MEMORY;
    im->page = pStorage;
    pStorage->AddRef();
    // Must precede ReadViewing, whose defaults are computed from the layout's width and height.
    if (int e = ReadLayout(pStorage, &im->layout)) return e;
    ReadViewing(im.get());
    // Taken after stored values have replaced the defaults, so it reflects what the file says at
    // this moment.
    im->viewingAtOpen = ViewingBytes(im.get());
    ReadSummary(im.get());
    *puWidth = im->layout.width;
    *puHeight = im->layout.height;
    *puMinWidth = im->layout.levels.front().first;
    *puMinHeight = im->layout.levels.front().second;
    *pColors = FpxColorSpace{};
    pColors->uComponents = static_cast<uint16_t>(im->layout.channels);
    if (im->layout.channels == 1) pColors->Component[0] = {FPX_MONOCHROME, 0};
    else
        for (uint32_t c = 0; c < 3; ++c) pColors->Component[c] = {FPX_RED + c, 0};
    *ppImage = im.release();
    return FPX_OK;
} catch (const std::bad_alloc &) {
    return FPX_ERR_MEMORY;
}

int FPX_CreateImageByStorage(IStorage *pStorage, int32_t, uint32_t uWidth, uint32_t uHeight, uint32_t uTileWidth,
                             uint32_t uTileHeight, FpxColorSpace Colors, uint32_t, uint32_t, uint32_t, uint32_t,
                             int32_t nCompression, FPXImage **ppImage) {
    if (!ppImage) return FPX_ERR_ARGUMENT;
    *ppImage = nullptr;
    if (!g_started) return FPX_ERR_NOT_OPEN;
    if (!pStorage || !uWidth || !uHeight || uWidth > (1u << 20) || uHeight > (1u << 20) || uTileWidth != kTile ||
        uTileHeight != kTile || (Colors.uComponents != 1 && Colors.uComponents != 3) || nCompression < 0 ||
        nCompression > FPX_JPEG_QUALITY)
        return FPX_ERR_ARGUMENT;
    // Computed in 64 bits, as the permitted sides alone can multiply to 2^40. The cap is 1 GiB of
    // pixels: 20000 x 20000 in colour needs 1.2 billion bytes and is refused.
    const uint64_t bytes = uint64_t{uWidth} * uHeight * Colors.uComponents;
    if (bytes > (uint64_t{1} << 30)) return FPX_ERR_MEMORY;
    auto *im = new (std::nothrow) FPXImage;
    if (!im) return FPX_ERR_MEMORY;
    im->page = pStorage;
    pStorage->AddRef();
    // Makes the close write the image even if no row ever arrives, and makes rectangle reads
    // refuse the handle.
    im->created = true;
    im->layout.width = uWidth;
    im->layout.height = uHeight;
    im->layout.channels = Colors.uComponents;
    // Worked out now so that FPX_GetNumResolutions can answer before anything is stored.
    im->layout.levels = LevelSizes(uWidth, uHeight);
    im->compression = nCompression;
    im->pending.width = uWidth;
    im->pending.height = uHeight;
    im->pending.channels = Colors.uComponents;
    // Reserving everything here brings a memory shortage to light at creation. The resize in
    // FPX_WriteImageLine then stays within this capacity and does not allocate.
    try {
        // grown a row at a time as rows come (the rest is cleared at the close)
        im->pending.data.reserve(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc &) {
        delete im;
        return FPX_ERR_MEMORY;
    }
    // viewingAtOpen stays empty for a new image, so once a viewing setter has run the parameters
    // are written at the close, even if they equal these defaults.
    im->DefaultViewing();
    *ppImage = im;
    return FPX_OK;
}

int FPX_CloseImage(FPXImage *image) try {
    if (!image) return FPX_ERR_ARGUMENT;
    std::unique_ptr<FPXImage> im(image); // goes whatever happens
    int e = FPX_OK;
    bool wrote = false;
    // Pixels go first, then viewing parameters, summary and image information. The first failure
    // sets e, which skips the remaining steps and the commit.
    if (im->created || im->rewrite) {
        // Both JPEG settings lead to the same encoding; values other than those and single colour
        // are stored uncompressed.
        const Compression c = im->compression == FPX_JPEG || im->compression == FPX_JPEG_QUALITY ? kJpeg
                              : im->compression == FPX_SINGLE_COLOR                              ? kSingleColour
                                                                                                 : kUncompressed;
        Pixels &p = im->pending;
        // Rows that never came become zeros: with 40 of 100 rows written, the last 60 are filled
        // here. A rewritten image is already at full size and is unchanged by this.
        p.data.resize(size_t{p.width} * p.height * static_cast<size_t>(p.channels), 0);
        if (WriteImage(im->page, p, c, im->quality) != kOk) e = FPX_ERR_WRITE;
        wrote = true;
    }
    if (!e && im->viewingDirty && ViewingBytes(im.get()) != im->viewingAtOpen) {
        if (!WriteStream(im->page, kTransform, ViewingBytes(im.get()))) e = FPX_ERR_WRITE;
        wrote = true;
    }
    if (!e && im->summaryDirty) {
        if (!WriteStream(im->page, kSummary, PropertySetBytes(kSummaryFmtid, im->summary))) e = FPX_ERR_WRITE;
        wrote = true;
    }
    if (!e && im->infoDirty) {
        if (!WriteStream(im->page, kImageInfoStream, PropertySetBytes(kImageInfoFmtid, im->info))) e = FPX_ERR_WRITE;
        wrote = true;
    }
    // Nothing is committed when nothing changed, so closing an image that was only read leaves its
    // storage alone.
    if (!e && wrote && FAILED(im->page->Commit(0))) e = FPX_ERR_WRITE;
    return e;
} catch (const std::bad_alloc &) {
    // The handle was deleted while the exception unwound, so the caller must not use or close it
    // again after this result either.
    return FPX_ERR_MEMORY;
}

int FPX_GetNumResolutions(FPXImage *im, uint32_t *puCount) {
    if (!im || !puCount) return FPX_ERR_ARGUMENT;
    *puCount = static_cast<uint32_t>(im->layout.levels.size());
    return FPX_OK;
}

int FPX_ReadImageRectangle(FPXImage *im, float x0, float y0, float x1, float y1, uint32_t uWidth, uint32_t uRows,
                           const FpxRowLayout *pLayout) try {
    // A created image has no stored levels to read yet. For an opened one the pixels come from the
    // storage, so rectangles written through this handle do not show up before it is closed.
    if (!im || im->created || !ValidLayout(pLayout) || !uWidth || !uRows || uWidth > (1u << 20) || uRows > (1u << 20))
        return FPX_ERR_ARGUMENT;
    // The negated comparisons also turn away empty and reversed rectangles; non-finite corners
    // would spoil the arithmetic below.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || !(x1 > x0) ||
        !(y1 > y0))
        return FPX_ERR_ARGUMENT;
    const Layout &lay = im->layout;
    const double aspect = static_cast<double>(lay.width) / lay.height;
    // the smallest level at or above the density asked for
    const double needX = uWidth / (double{x1} - x0), needY = uRows / (double{y1} - y0);
    // Levels run from smallest to largest, so the first that suffices is the cheapest. If none
    // does, the full-size level remains chosen and is enlarged.
    int level = static_cast<int>(lay.levels.size()) - 1;
    for (int l = 0; l < level; ++l) {
        const auto [lw, lh] = lay.levels[static_cast<size_t>(l)];
        // The small tolerance keeps float rounding in the corners from rejecting a level that fits
        // exactly: a 150 x 100 level at aspect 1.5 gives 100, which meets a need of 100.
        if (lw / aspect >= needX * (1 - 1e-6) && lh >= needY * (1 - 1e-6)) {
            level = l;
            break;
        }
    }
    if (level != im->level) {
        delete im->reader;
        im->reader = new (std::nothrow) LevelReader;
        // Stays -1 until Open succeeds, so a failed open is tried again by the next read. The
        // strips are emptied because their row numbers refer to the previous level.
        im->level = -1;
        for (auto &s : im->strips) s.row = -1;
        if (!im->reader) return FPX_ERR_MEMORY;
        if (int e = im->reader->Open(im->page, lay, level)) return e;
        im->level = level;
    }
    const uint32_t lw = im->reader->Width(), lh = im->reader->Height();
    const double sx = lw / aspect, sy = lh; // level pixels per unit
    const int ch = lay.channels;
    int error = FPX_OK;
    if (IsIdentity(im->spatial)) {
        std::vector<std::pair<uint32_t, uint32_t>> cols(uWidth);
        const double dx = (double{x1} - x0) / uWidth, dy = (double{y1} - y0) / uRows;
        // Each end uses the same expression as the next start, so rounding cannot open a gap
        // between neighbouring columns. The spans are the same for every output row and are
        // computed once.
        for (uint32_t i = 0; i < uWidth; ++i) cols[i] = Span((x0 + i * dx) * sx, (x0 + (i + 1) * dx) * sx, lw);
        std::vector<uint32_t> sum(size_t{uWidth} * static_cast<size_t>(ch));
        uint8_t px[3];
        // one stored pixel to one pixel, stored left to right: rows are copied
        bool oneToOne = true;
        // Every column must take one source pixel, each directly after the last; a single repeated
        // or skipped pixel rules out straight copying.
        for (uint32_t i = 0; i < uWidth && oneToOne; ++i) oneToOne = cols[i].second == 1 && cols[i].first == cols[0].first + i;
        const bool packed = Packed(pLayout, ch);
        for (uint32_t j = 0; j < uRows; ++j) {
            const auto [ry, rn] = Span((y0 + j * dy) * sy, (y0 + (j + 1) * dy) * sy, lh);
            // Decided per output row, since row spans can differ in height even when the columns
            // match one to one.
            if (oneToOne && rn == 1) {
                const uint8_t *row = LevelRow(im, ry, &error);
                if (!row) return error;
                row += size_t{cols[0].first} * static_cast<size_t>(ch);
                if (packed) {
                    std::memcpy(pLayout->Plane[0].pFirst + static_cast<ptrdiff_t>(j) * pLayout->Plane[0].nLineStride, row,
                                size_t{uWidth} * static_cast<size_t>(ch));
                } else {
                    // Same pixels, but the caller's planes have another order, spacing or colour
                    // set, so each value is placed on its own.
                    for (uint32_t i = 0; i < uWidth; ++i) Put(pLayout, i, j, row + size_t{i} * static_cast<size_t>(ch), ch);
                }
                continue;
            }
            std::fill(sum.begin(), sum.end(), 0);
            // Rows of the span are added up one at a time, so only the current row pointer has to
            // be valid.
            for (uint32_t y = ry; y < ry + rn; ++y) {
                const uint8_t *row = LevelRow(im, y, &error);
                if (!row) return error;
                for (uint32_t i = 0; i < uWidth; ++i) {
                    const auto [cx, cn] = cols[i];
                    for (int c = 0; c < ch; ++c) {
                        uint32_t s = 0;
                        for (uint32_t x = cx; x < cx + cn; ++x) s += row[size_t{x} * static_cast<size_t>(ch) + static_cast<size_t>(c)];
                        sum[size_t{i} * static_cast<size_t>(ch) + static_cast<size_t>(c)] += s;
                    }
                }
            }
            for (uint32_t i = 0; i < uWidth; ++i) {
                // A plain average over the covered source pixels, with n / 2 added to round: 10,
                // 10, 11 and 11 sum to 42, and (42 + 2) / 4 gives 11. Span's minimum of one pixel
                // keeps n above zero.
                const uint32_t n = rn * cols[i].second;
                for (int c = 0; c < ch; ++c)
                    px[c] = static_cast<uint8_t>((sum[size_t{i} * static_cast<size_t>(ch) + static_cast<size_t>(c)] + n / 2) / n);
                Put(pLayout, i, j, px, ch);
            }
        }
        return FPX_OK;
    }
    // a viewing transform: each pixel's centre taken back through the
    // inverse of the affine part, the nearest stored pixel; white outside
    const float *m = im->spatial;
    // The matrix is read by rows: x' = a x + b y + tx and y' = c x + d y + ty. The third and
    // fourth rows and the z column play no part.
    const double a = m[0], b = m[1], tx = m[3], c = m[4], d = m[5], ty = m[7];
    const double det = a * d - b * c;
    // A matrix that flattens the image to a line or a point has no inverse to sample through.
    if (det == 0 || !std::isfinite(det)) return FPX_ERR_FAILURE;
    // Three values, so the same array serves grey and colour images.
    const uint8_t white[3] = {255, 255, 255};
    for (uint32_t j = 0; j < uRows; ++j)
        for (uint32_t i = 0; i < uWidth; ++i) {
            const double u = x0 + (i + 0.5) * (double{x1} - x0) / uWidth - tx;
            const double v = y0 + (j + 0.5) * (double{y1} - y0) / uRows - ty;
            // The translation is already taken off, so this applies the inverse 2 x 2 part and
            // then scales to level pixels. With a = d = 2 and b = c = 0, det is 4 and u = 1 comes
            // back as 0.5.
            const double su = (d * u - b * v) / det * sx, sv = (-c * u + a * v) / det * sy;
            const uint8_t *px = white;
            // Tested before the conversion to unsigned, which would be undefined for negative
            // values. A NaN fails every comparison and so stays white.
            if (su >= 0 && sv >= 0 && su < lw && sv < lh) {
                // Under a rotation sv can change tile row within one output row, which is where
                // the second cached strip helps.
                const uint8_t *row = LevelRow(im, static_cast<uint32_t>(sv), &error);
                if (!row) return error;
                px = row + size_t{static_cast<uint32_t>(su)} * static_cast<size_t>(ch);
            }
            Put(pLayout, i, j, px, ch);
        }
    return FPX_OK;
} catch (const std::bad_alloc &) {
    return FPX_ERR_MEMORY;
}

int FPX_WriteImageLine(FPXImage *im, const FpxRowLayout *pLayout) {
    if (!im || !ValidLayout(pLayout)) return FPX_ERR_ARGUMENT;
    // Rows can be appended only to a new image; an opened one is changed through
    // FPX_WriteImageRectangle.
    if (!im->created) return FPX_ERR_READ_ONLY;
    Pixels &p = im->pending;
    // The row count is fixed at creation, so a row past the last is refused and not stored.
    if (im->rowsWritten >= p.height) return FPX_ERR_ARGUMENT;
    // The added row starts as zeros, which remain in any channel the layout does not supply.
    p.data.resize(size_t{im->rowsWritten + 1} * p.width * static_cast<size_t>(p.channels));
    TakeRow(im, pLayout, im->rowsWritten, 0, p.width, 0);
    ++im->rowsWritten;
    return FPX_OK;
}

int FPX_WriteImageRectangle(FPXImage *im, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                            const FpxRowLayout *pLayout) try {
    // Right and bottom edges are exclusive, so x1 may equal the width and y1 the height.
    if (!im || !ValidLayout(pLayout) || im->created || x0 >= x1 || y0 >= y1 || x1 > im->layout.width ||
        y1 > im->layout.height)
        return FPX_ERR_ARGUMENT;
    // Only the first rectangle loads the stored pixels; later ones build on the same buffer and so
    // keep earlier changes.
    if (!im->rewrite) {
        // the stored pixels at full size, the rectangle written over them
        if (int e = ReadLevel(im->page, static_cast<int>(im->layout.levels.size()) - 1, &im->pending)) return e;
        // Set only after the load succeeded. After a failure the close writes no pixels, and the
        // next call loads again.
        im->rewrite = true;
        // The whole image is written anew at the close, not just the rectangle, so leaving out
        // compression spares untouched pixels another lossy pass.
        im->compression = FPX_NONE;
    }
    // The layout's first line belongs to y0 and its first column to x0, not to the image's corner.
    for (uint32_t y = y0; y < y1; ++y) TakeRow(im, pLayout, y, x0, x1 - x0, y - y0);
    return FPX_OK;
} catch (const std::bad_alloc &) {
    return FPX_ERR_MEMORY;
}

int FPX_SetJPEGQuality(FPXImage *im, int32_t nQuality) {
    if (!im || nQuality < 0 || nQuality > 100) return FPX_ERR_ARGUMENT;
    // 0 is accepted but kept as 1. The value is used when the image is written at the close, so
    // the last setting applies to all rows.
    im->quality = std::max(1, nQuality);
    return FPX_OK;
}

int FPX_GetImageResultAspectRatio(FPXImage *im, float *pRatio) {
    if (!im || !pRatio) return FPX_ERR_ARGUMENT;
    *pRatio = im->ratio;
    return FPX_OK;
}

int FPX_GetImageROI(FPXImage *im, FpxRect *pRect) {
    if (!im || !pRect) return FPX_ERR_ARGUMENT;
    *pRect = FpxRect{im->roi[0], im->roi[1], im->roi[2], im->roi[3]};
    return FPX_OK;
}

int FPX_GetImageAffineMatrix(FPXImage *im, float *pMatrix) {
    if (!im || !pMatrix) return FPX_ERR_ARGUMENT;
    // Copies all 16 floats, so the caller's array must have room for them.
    std::memcpy(pMatrix, im->spatial, sizeof im->spatial);
    return FPX_OK;
}

int FPX_SetImageAffineMatrix(FPXImage *im, const float *pMatrix) {
    if (!im || !pMatrix) return FPX_ERR_ARGUMENT;
    // Takes effect on the next rectangle read as well as at the close: anything but the exact
    // identity switches reading to nearest-pixel sampling.
    std::memcpy(im->spatial, pMatrix, sizeof im->spatial);
    im->viewingDirty = true;
    return FPX_OK;
}

int FPX_GetImageColorTwistMatrix(FPXImage *im, float *pMatrix) {
    if (!im || !pMatrix) return FPX_ERR_ARGUMENT;
    std::memcpy(pMatrix, im->twist, sizeof im->twist);
    return FPX_OK;
}

int FPX_SetImageColorTwistMatrix(FPXImage *im, const float *pMatrix) {
    if (!im || !pMatrix) return FPX_ERR_ARGUMENT;
    // Stored only; rectangle reads apply the affine matrix but neither this one nor the contrast.
    std::memcpy(im->twist, pMatrix, sizeof im->twist);
    im->viewingDirty = true;
    return FPX_OK;
}

int FPX_GetImageContrastAdjustment(FPXImage *im, float *pContrast) {
    if (!im || !pContrast) return FPX_ERR_ARGUMENT;
    *pContrast = im->contrast;
    return FPX_OK;
}

int FPX_SetImageContrastAdjustment(FPXImage *im, const float *pContrast) {
    if (!im || !pContrast) return FPX_ERR_ARGUMENT;
    im->contrast = *pContrast;
    im->viewingDirty = true;
    return FPX_OK;
}

int FPX_GetImageFilteringValue(FPXImage *im, float *pFiltering) {
    if (!im || !pFiltering) return FPX_ERR_ARGUMENT;
    *pFiltering = im->filtering;
    return FPX_OK;
}

int FPX_GetSummaryInformation(FPXImage *im, FpxSummaryGroup *g) try {
    if (!im || !g) return FPX_ERR_ARGUMENT;
    *g = FpxSummaryGroup{};
    // Ends the life of the text and thumbnail pointers that an earlier call answered.
    im->answered.clear();
    // each entry: a presence flag, then the value; walk the record in order
    int32_t *flag[18];
    void *value[18];
    {
        FpxSummaryGroup &r = *g;
        int32_t *f[18] = {&r.bTitle,     &r.bSubject,   &r.bAuthor,   &r.bKeywords,   &r.bComments, &r.bTemplate,
                          &r.bLastAuthor, &r.bRevision, &r.bEditTime, &r.bLastPrinted, &r.bCreated, &r.bLastSaved,
                          &r.bPageCount, &r.bWordCount, &r.bCharCount, &r.bThumbnail, &r.bAppName, &r.bSecurity};
        void *v[18] = {&r.Title,      &r.Subject,    &r.Author,    &r.Keywords,    &r.Comments, &r.Template,
                       &r.LastAuthor, &r.Revision,   &r.EditTime,  &r.LastPrinted, &r.Created,  &r.LastSaved,
                       &r.nPageCount, &r.nWordCount, &r.nCharCount, &r.Thumbnail,  &r.AppName,  &r.nSecurity};
        std::copy(f, f + 18, flag);
        std::copy(v, v + 18, value);
    }
    // A property of an unexpected type or size leaves its flag at zero, so the caller sees it as
    // absent and the read still succeeds.
    for (const Property &p : im->summary) {
        if (p.id < 2 || p.id > 19) continue;
        const size_t k = p.id - 2;
        switch (kSummaryKinds[k]) {
        case Kind::Text:
            if (p.type != kVtLpstr || p.bytes.size() < 4) break;
            {
                // as stored, a terminating zero included
                const uint64_t n = std::min<uint64_t>(Get32(p.bytes, 0), p.bytes.size() - 4);
                // The stored length is cut to the bytes really present: a length of 100 with 10
                // bytes behind it answers 10.
                im->answered.push_back(p.bytes.substr(4, static_cast<size_t>(n)));
                auto *t = static_cast<FpxText *>(value[k]);
                t->uLength = static_cast<uint32_t>(im->answered.back().size());
                t->pBytes = reinterpret_cast<uint8_t *>(im->answered.back().data());
                *flag[k] = 1;
            }
            break;
        case Kind::Time:
            if (p.type != kVtFiletime || p.bytes.size() != 8) break;
            std::memcpy(value[k], p.bytes.data(), 8);
            *flag[k] = 1;
            break;
        case Kind::Int:
            // Either signedness is read, but FPX_SetSummaryInformation writes the value back as
            // kVtI4.
            if ((p.type != kVtI4 && p.type != kVtUi4) || p.bytes.size() != 4) break;
            *static_cast<int32_t *>(value[k]) = static_cast<int32_t>(Get32(p.bytes, 0));
            *flag[k] = 1;
            break;
        case Kind::Thumb:
            // stored: size, then the clipboard tag, format and packed bitmap
            if (p.type != kVtCf || p.bytes.size() < 4 + 8) break;
            {
                im->answered.push_back(p.bytes.substr(4));
                auto *t = static_cast<FpxThumbnail *>(value[k]);
                // The answered length is 4 more than the bytes behind pData, and the setter counts
                // the same way. A 100-byte bitmap gives 108 bytes of data and a length of 112,
                // from which the setter takes 112 - 12 = 100.
                t->uLength = static_cast<uint32_t>(im->answered.back().size() + 4);
                t->uFormat = 0;
                t->pData = reinterpret_cast<uint8_t *>(im->answered.back().data());
                *flag[k] = 1;
            }
            break;
        }
    }
    return FPX_OK;
} catch (const std::bad_alloc &) {
    return FPX_ERR_MEMORY;
}

int FPX_SetSummaryInformation(FPXImage *im, const FpxSummaryGroup *g) try {
    if (!im || !g) return FPX_ERR_ARGUMENT;
    const FpxSummaryGroup &r = *g;
    const int32_t f[18] = {r.bTitle,     r.bSubject,   r.bAuthor,   r.bKeywords,   r.bComments, r.bTemplate,
                           r.bLastAuthor, r.bRevision, r.bEditTime, r.bLastPrinted, r.bCreated, r.bLastSaved,
                           r.bPageCount, r.bWordCount, r.bCharCount, r.bThumbnail, r.bAppName, r.bSecurity};
    const void *v[18] = {&r.Title,      &r.Subject,    &r.Author,    &r.Keywords,    &r.Comments, &r.Template,
                         &r.LastAuthor, &r.Revision,   &r.EditTime,  &r.LastPrinted, &r.Created,  &r.LastSaved,
                         &r.nPageCount, &r.nWordCount, &r.nCharCount, &r.Thumbnail,  &r.AppName,  &r.nSecurity};
    // Built aside and moved in at the end, so an invalid entry returns with the image's summary
    // unchanged.
    std::vector<Property> props;
    // what the record marks absent is removed; other ids stay
    for (const Property &p : im->summary)
        if (p.id < 2 || p.id > 19) props.push_back(p);
    for (size_t k = 0; k < 18; ++k) {
        if (!f[k]) continue;
        const uint32_t id = static_cast<uint32_t>(k + 2);
        switch (kSummaryKinds[k]) {
        case Kind::Text: {
            const auto *t = static_cast<const FpxText *>(v[k]);
            if (t->uLength && !t->pBytes) return FPX_ERR_ARGUMENT;
            std::string s(reinterpret_cast<const char *>(t->pBytes), t->uLength);
            // Stored text ends in a zero that its length counts: "abc" is stored with length 4.
            // Text that already ends in one, as the getter answers it, does not gain another.
            if (s.empty() || s.back() != '\0') s.push_back('\0');
            props.push_back({id, kVtLpstr, Le32(static_cast<uint32_t>(s.size())) + s});
            break;
        }
        case Kind::Time:
            props.push_back({id, kVtFiletime, std::string(static_cast<const char *>(v[k]), 8)});
            break;
        case Kind::Int:
            props.push_back({id, kVtI4, Le32(static_cast<uint32_t>(*static_cast<const int32_t *>(v[k])))});
            break;
        case Kind::Thumb: {
            const auto *t = static_cast<const FpxThumbnail *>(v[k]);
            // 12 is the 4 counted beyond the data plus the 8 bytes of tag and format, so a smaller
            // length would make the subtraction below wrap.
            if (t->uLength < 12 || !t->pData) return FPX_ERR_ARGUMENT;
            // the 8 bytes ahead of the bitmap are the clipboard tag and format
            std::string cf = Le32(0xFFFFFFFFu) + Le32(8);
            cf.append(reinterpret_cast<const char *>(t->pData) + 8, t->uLength - 12);
            props.push_back({id, kVtCf, Le32(static_cast<uint32_t>(cf.size())) + cf});
            break;
        }
        }
    }
    // The kept ids were put in first, so sorting restores ascending order across both sets.
    std::sort(props.begin(), props.end(), [](const Property &a, const Property &b) { return a.id < b.id; });
    im->summary = std::move(props);
    im->summaryDirty = true;
    return FPX_OK;
} catch (const std::bad_alloc &) {
    return FPX_ERR_MEMORY;
}

// Defines the getter and setter of one group. A read clears only its own group's answers, so
// pointers from other groups stay valid, and a failed write does not mark the information as
// changed.
#define INFO_GROUP(Get, Set, Record, g)                                                                               \
    int Get(FPXImage *im, Record *r) {                                                                                \
        if (!im || !r) return FPX_ERR_ARGUMENT;                                                                       \
        im->infoAnswers[g].Clear();                                                                                   \
        return ReadInfoGroup(g, im->info, r, &im->infoAnswers[g]);                                                    \
    }                                                                                                                 \
    int Set(FPXImage *im, const Record *r) {                                                                          \
        if (!im || !r) return FPX_ERR_ARGUMENT;                                                                       \
        const int e = WriteInfoGroup(g, r, &im->info);                                                                \
        if (!e) im->infoDirty = true;                                                                                 \
        return e;                                                                                                     \
    }
// The number must match the record type: the record travels as a void pointer, so the compiler
// cannot notice a mix-up.
INFO_GROUP(FPX_GetFileSourceGroup, FPX_SetFileSourceGroup, FpxFileSourceGroup, 2)
INFO_GROUP(FPX_GetIntellectualPropGroup, FPX_SetIntellectualPropGroup, FpxIntellectualPropertyGroup, 3)
INFO_GROUP(FPX_GetContentDescriptionGroup, FPX_SetContentDescriptionGroup, FpxContentDescriptionGroup, 4)
INFO_GROUP(FPX_GetCameraInformationGroup, FPX_SetCameraInformationGroup, FpxCameraInfoGroup, 5)
INFO_GROUP(FPX_GetPerPictureGroup, FPX_SetPerPictureGroup, FpxPerPictureGroup, 6)
INFO_GROUP(FPX_GetDigitalCameraGroup, FPX_SetDigitalCameraGroup, FpxDigitalCameraGroup, 7)
INFO_GROUP(FPX_GetFilmDescriptionGroup, FPX_SetFilmDescriptionGroup, FpxFilmGroup, 8)
INFO_GROUP(FPX_GetOriginalDocScanGroup, FPX_SetOriginalDocScanGroup, FpxDocumentScanGroup, 9)
INFO_GROUP(FPX_GetScanDevicePropGroup, FPX_SetScanDevicePropGroup, FpxScanDeviceGroup, 10)
#undef INFO_GROUP

int FPX_AllocWideTextList(FpxWideTextList *pList, uint32_t n) {
    if (!pList) return FPX_ERR_ARGUMENT;
    // Emptied first, so a failed call leaves a list that can still be passed to
    // FPX_FreeWideTextList. An array already in the list is not freed here.
    pList->uLength = 0;
    pList->pItems = nullptr;
    if (n > (1u << 24)) return FPX_ERR_MEMORY;
    // An empty list still gets a real pointer, as calloc of zero items may answer null and look
    // like a failure. Items start zeroed.
    auto *items = static_cast<FpxWideText *>(std::calloc(n ? n : 1, sizeof(FpxWideText)));
    if (!items) return FPX_ERR_MEMORY;
    pList->uLength = n;
    pList->pItems = items;
    return FPX_OK;
}

int FPX_FreeWideTextList(FpxWideTextList *pList) {
    if (!pList) return FPX_ERR_ARGUMENT;
    // Frees the array itself, not anything its items point to. Clearing the pointer afterwards
    // makes a second call harmless.
    std::free(pList->pItems);
    pList->pItems = nullptr;
    pList->uLength = 0;
    return FPX_OK;
}

int FPX_TestSetViewing(FPXImage *im, float fRatio, const FpxRect *pRect, float fFiltering) {
    if (!im) return FPX_ERR_ARGUMENT;
    im->ratio = fRatio;
    // Without a rectangle the region keeps its present value, while ratio and filtering are always
    // replaced.
    if (pRect) {
        im->roi[0] = pRect->fLeft;
        im->roi[1] = pRect->fTop;
        im->roi[2] = pRect->fWidth;
        im->roi[3] = pRect->fHeight;
    }
    im->filtering = fFiltering;
    im->viewingDirty = true;
    return FPX_OK;
}

} // extern "C"
