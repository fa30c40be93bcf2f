// The library's entries over a table of open images. An image keeps its pack
// open, the current resolution, format and orientation, and the picture last
// decoded for them, so that reading a picture band by band decodes it once.
#include "pcd_image.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

using namespace yx::pcd;

namespace {

// Shared between the table and the calls in progress. res, format and orient are the requested
// settings; the cached fields record which settings pic was made with.
struct Image {
    std::mutex mu; // one caller at a time on the settings and the decoded picture
    Pack pack;
    int res = PCD_BASE;
    int format = PCD_FORMAT_RGB;
    int orient = PCD_ORIENT_STORED;
    // False until a decode has fully succeeded; Current trusts pic only while this is true and all
    // three cached settings match.
    bool cached = false;
    int cachedRes = -1, cachedFormat = -1, cachedOrient = -1;
    Picture pic;
};

// mu guards the map and next, not the images, which have their own lock.
struct Table {
    std::mutex mu;
    std::map<uint32_t, std::shared_ptr<Image>> open;
    uint32_t next = 1;
};
// Allocated once and never deleted, so the table stays usable while other static objects are being
// destroyed at exit.
Table &Images() {
    static auto *t = new Table;
    return *t;
}

// PcdOpen copies this into the new image, so changing it leaves images that are already open as
// they were.
thread_local int32_t t_defaultFormat = PCD_FORMAT_RGB;

bool KnownFormat(int32_t f) { return f == PCD_FORMAT_RGB || f == PCD_FORMAT_LUMA || f == PCD_FORMAT_GRAY; }

// The code that shows the stored picture upright.
int Upright(const Pack &p) {
    // Turns() is masked to 0..3. A count of 1 on a 768 x 512 picture gives PCD_ORIENT_LEFT and a
    // delivered picture of 512 x 768.
    switch (p.Turns()) {
    case 1: return PCD_ORIENT_LEFT;
    case 2: return PCD_ORIENT_HALF;
    case 3: return PCD_ORIENT_RIGHT;
    default: return PCD_ORIENT_STORED;
    }
}

// Returns a counted reference and releases the table lock on return, so a slow decode doesn't hold
// up calls on other images, and a concurrent PcdClose can't destroy the image in use.
std::shared_ptr<Image> Find(uint32_t h) {
    Table &t = Images();
    std::lock_guard<std::mutex> lock(t.mu);
    auto it = t.open.find(h);
    return it == t.open.end() ? nullptr : it->second;
}

// The picture at the image's current settings, decoded when they changed.
int Current(Image &im, const Picture *&out) {
    if (!im.cached || im.cachedRes != im.res || im.cachedFormat != im.format || im.cachedOrient != im.orient) {
        // Cleared first because Render sets the size fields of pic before its last allocation;
        // after a failure there, pic must not pass for a finished picture.
        im.cached = false;
        Planes planes;
        if (int st = im.pack.Read(im.res, planes); st != PCD_OK) return st;
        if (int st = Render(planes, im.format, im.orient, im.pic); st != PCD_OK) return st;
        im.cached = true;
        im.cachedRes = im.res;
        im.cachedFormat = im.format;
        im.cachedOrient = im.orient;
    }
    // Points into the image, so it may be used only while the caller holds im.mu.
    out = &im.pic;
    return PCD_OK;
}

// Bounds are those of the turned picture, with exclusive ends. Empty regions fail, so callers can
// rely on at least one row and one column.
bool RegionInside(const PCDREGION *r, const Picture &p) {
    return r && r->uFirstRow < r->uEndRow && r->uEndRow <= p.h && r->uFirstColumn < r->uEndColumn &&
           r->uEndColumn <= p.w;
}

int16_t S(int st) { return static_cast<int16_t>(st); }

} // namespace

PCDLIB_API int16_t PcdOpen(const char *pszFile, uint32_t *phImage) {
    if (!pszFile || !phImage) return PCD_ERR_ARGUMENT;
    *phImage = 0;
    std::shared_ptr<Image> im;
    try {
        im = std::make_shared<Image>();
    } catch (const std::bad_alloc &) {
        return PCD_ERR_MEMORY;
    }
    // Done before the table lock is taken, so file access doesn't block other handles. On failure
    // the shared pointer drops the image and its destructor closes the file.
    if (int st = im->pack.Open(pszFile); st != PCD_OK) return S(st);
    im->format = t_defaultFormat;
    im->orient = Upright(im->pack);
    Table &t = Images();
    std::lock_guard<std::mutex> lock(t.mu);
    // Zero is never handed out, as it marks a failed open. After handle 0xFFFFFFFF next wraps to
    // 0, and the loop moves on to 1 or the first number not in use.
    uint32_t h = t.next;
    while (h == 0 || t.open.count(h)) ++h;
    t.next = h + 1;
    try {
        t.open.emplace(h, std::move(im));
    } catch (const std::bad_alloc &) {
        return PCD_ERR_MEMORY;
    }
    *phImage = h;
    return PCD_OK;
}

PCDLIB_API int16_t PcdClose(uint32_t hImage) {
    Table &t = Images();
    std::lock_guard<std::mutex> lock(t.mu);
    // Drops only the table's reference; a call that already found the image finishes normally, and
    // the file closes with the last reference.
    return t.open.erase(hImage) ? PCD_OK : PCD_ERR_HANDLE;
}

PCDLIB_API int16_t PcdSetResolution(uint32_t hImage, int32_t nResolution) {
    // Declared before the lock so that it is destroyed after it: the mutex lives inside the image,
    // which this may be the last reference to.
    auto im = Find(hImage);
    if (!im) return PCD_ERR_HANDLE;
    std::lock_guard<std::mutex> lock(im->mu);
    // A refused resolution leaves the current one in place. An accepted one is only recorded; the
    // next read does the decoding.
    if (int st = im->pack.Offers(nResolution); st != PCD_OK) return S(st);
    im->res = nResolution;
    return PCD_OK;
}

PCDLIB_API int16_t PcdGetResolution(uint32_t hImage, int32_t *pnResolution) {
    auto im = Find(hImage);
    if (!im) return PCD_ERR_HANDLE;
    std::lock_guard<std::mutex> lock(im->mu);
    if (!pnResolution) return PCD_ERR_ARGUMENT;
    *pnResolution = im->res;
    return PCD_OK;
}

PCDLIB_API int16_t PcdGetFormat(uint32_t hImage, int32_t *pnFormat) {
    auto im = Find(hImage);
    if (!im) return PCD_ERR_HANDLE;
    std::lock_guard<std::mutex> lock(im->mu);
    if (!pnFormat) return PCD_ERR_ARGUMENT;
    *pnFormat = im->format;
    return PCD_OK;
}

// Answers from the pack's own turn count, so the result doesn't change after PcdSetOrientation.
PCDLIB_API int16_t PcdGetOrientation(uint32_t hImage, int32_t *pnOrientation) {
    auto im = Find(hImage);
    if (!im) return PCD_ERR_HANDLE;
    std::lock_guard<std::mutex> lock(im->mu);
    if (!pnOrientation) return PCD_ERR_ARGUMENT;
    *pnOrientation = Upright(im->pack);
    return PCD_OK;
}

PCDLIB_API int16_t PcdSetOrientation(uint32_t hImage, int32_t nOrientation) {
    auto im = Find(hImage);
    if (!im) return PCD_ERR_HANDLE;
    std::lock_guard<std::mutex> lock(im->mu);
    // The valid codes are 0, 2 and 4 to 7, hence the two gaps tested inside the range.
    if (nOrientation < PCD_ORIENT_STORED || nOrientation > PCD_ORIENT_RIGHT || nOrientation == 1 || nOrientation == 3)
        return PCD_ERR_ORIENTATION;
    im->orient = nOrientation;
    return PCD_OK;
}

PCDLIB_API int16_t PcdReadRows(uint32_t hImage, const PCDREGION *pRegion, void *pBuffer, int32_t nRowBytes) {
    auto im = Find(hImage);
    if (!im) return PCD_ERR_HANDLE;
    std::lock_guard<std::mutex> lock(im->mu);
    const Picture *pic = nullptr;
    // Decoding comes before the region check because the check needs the turned picture's size.
    if (int st = Current(*im, pic); st != PCD_OK) return S(st);
    if (!pBuffer || !RegionInside(pRegion, *pic)) return PCD_ERR_ARGUMENT;
    const size_t span = static_cast<size_t>(pRegion->uEndColumn - pRegion->uFirstColumn) * pic->bytes;
    if (nRowBytes < 0 || static_cast<size_t>(nRowBytes) < span) return PCD_ERR_ARGUMENT;
    auto *dst = static_cast<uint8_t *>(pBuffer);
    // Rows 10 to 13 (end exclusive) are written as 12, 11, 10. Only span bytes of each row are
    // written; any remainder up to nRowBytes keeps its contents.
    for (int r = pRegion->uEndRow - 1; r >= pRegion->uFirstRow; --r, dst += nRowBytes)
        std::memcpy(dst, &pic->px[(static_cast<size_t>(r) * pic->w + pRegion->uFirstColumn) * pic->bytes], span);
    return PCD_OK;
}

PCDLIB_API int16_t PcdReadPicture(uint32_t hImage, const PCDREGION *pRegion, HGLOBAL *phDib) {
    if (!phDib) return PCD_ERR_ARGUMENT;
    *phDib = nullptr;
    auto im = Find(hImage);
    if (!im) return PCD_ERR_HANDLE;
    std::lock_guard<std::mutex> lock(im->mu);
    const Picture *pic = nullptr;
    if (int st = Current(*im, pic); st != PCD_OK) return S(st);
    if (!RegionInside(pRegion, *pic)) return PCD_ERR_ARGUMENT;
    const int w = pRegion->uEndColumn - pRegion->uFirstColumn, h = pRegion->uEndRow - pRegion->uFirstRow;
    const int colours = pic->bytes == 1 ? 256 : 0;
    // Rounds up to a multiple of 4: 5 pixels of 3 bytes take 15 bytes and get a stride of 16.
    const size_t stride = (static_cast<size_t>(w) * pic->bytes + 3) & ~size_t{3};
    // The pixels start at 40 for colour and at 40 + 4 * 256 = 1064 for the one-byte formats.
    const size_t head = 40 + 4 * static_cast<size_t>(colours);
    // Zero filling matters: header fields not set below, the upper bytes of the 16-bit ones and
    // the row padding all rely on it.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, head + stride * h);
    if (!g) return PCD_ERR_MEMORY;
    auto *p = static_cast<uint8_t *>(GlobalLock(g));
    if (!p) {
        GlobalFree(g);
        return PCD_ERR_MEMORY;
    }
    // Writes byte by byte, low byte first, whatever the host's byte order.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(w));
    put32(8, static_cast<uint32_t>(h)); // positive: bottom row first
    p[12] = 1;                          // planes
    p[14] = static_cast<uint8_t>(pic->bytes * 8);
    put32(20, static_cast<uint32_t>(stride * h));
    put32(32, static_cast<uint32_t>(colours));
    // Gray ramp: entry 128 becomes 0x00808080, equal in all three colours with the fourth byte
    // zero.
    for (int i = 0; i < colours; ++i) put32(40 + 4 * static_cast<size_t>(i), static_cast<uint32_t>(i * 0x010101));
    // Region row 0 lands in the last slot, h - 1, which gives the bottom-up order the positive
    // height announces.
    for (int r = 0; r < h; ++r)
        std::memcpy(p + head + stride * (h - 1 - r),
                    &pic->px[(static_cast<size_t>(pRegion->uFirstRow + r) * pic->w + pRegion->uFirstColumn) * pic->bytes],
                    static_cast<size_t>(w) * pic->bytes);
    // Unlocked before it is handed over; from here the caller owns the block and releases it with
    // PcdFreePicture.
    GlobalUnlock(g);
    *phDib = g;
    return PCD_OK;
}

PCDLIB_API int16_t PcdFreePicture(HGLOBAL hDib) {
    if (!hDib) return PCD_ERR_ARGUMENT;
    // GlobalFree returns null on success and the handle itself on failure.
    return GlobalFree(hDib) == nullptr ? PCD_OK : PCD_ERR_HANDLE;
}

PCDLIB_API int16_t PcdSetDefaultFormat(int32_t nFormat) {
    if (!KnownFormat(nFormat)) return PCD_ERR_FORMAT;
    t_defaultFormat = nFormat;
    return PCD_OK;
}
