// The file format engine's plug-in for DICOM files: every frame of every
// Pixel Data element is a page; comments are a few patient, study and series
// attributes. Each call works on a data set of its own.
#include "dicom_pixel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <string>

using namespace dicpix;

namespace {

// A file is taken only when its top level holds pixel data, and deflated
// data sets are refused, so a file without the pixel data tag in either byte
// order cannot be one: it is answered without parsing, which would fill the
// dictionaries. Reads from the current position to the end.
bool MayHoldPixelData(YDicomFile &f) {
    // The tag 7FE0,0010 as it lies in a file: group, then element, each a 16-bit number in the
    // byte order of the data set.
    static const char kLittle[4] = {'\xE0', '\x7F', '\x10', '\x00'}, kBig[4] = {'\x7F', '\xE0', '\x00', '\x10'};
    constexpr uint32_t kChunk = 1u << 16;
    // The three extra bytes hold the tail of the previous read in front of a full chunk, so kept +
    // n never exceeds the buffer.
    std::vector<char> buf(kChunk + 3);
    size_t kept = 0;
    // Unsigned subtraction would wrap if the position lay past the end, so that case counts as
    // nothing left to read.
    uint32_t left = f.GetSize() > f.Tell() ? f.GetSize() - f.Tell() : 0;
    while (left) {
        const uint32_t n = std::min(left, kChunk);
        if (!f.Read(buf.data() + kept, n)) return true; // cannot tell: the parser decides
        const size_t have = kept + n;
        if (memmem(buf.data(), have, kLittle, 4) || memmem(buf.data(), have, kBig, 4)) return true;
        kept = std::min<size_t>(3, have); // a tag may straddle two reads
        // Example: a chunk ending in E0 7F 10 leaves these three bytes at the front, and a 00 at
        // the start of the next read completes the tag. Three bytes alone can't match again. The
        // ranges may overlap when the last read is short, hence memmove.
        std::memmove(buf.data(), buf.data() + have - kept, kept);
        left -= n;
    }
    return false;
}

constexpr int kNoMemory = -1;
constexpr int kCannotStore = -5;
constexpr int kCannotDecode = -9;
constexpr int kNotDicom = -14;

// Indexed by comment number minus 10, by both fltSave and fltComment, so the order must follow the
// CMNT_ constants. The last entry, the series number, is handled as a number; the others are text.
const uint32_t kCommentTags[11] = {0x00100010, 0x00100020, 0x00100030, 0x00100040, 0x0020000D, 0x00080020,
                                   0x00080030, 0x00080090, 0x00080060, 0x0020000E, 0x00200011};

// Turns any exception from the construction into a null pointer, which each entry point answers
// with kNoMemory.
std::unique_ptr<YDicomDS> NewDS() {
    try {
        return std::make_unique<YDicomDS>();
    } catch (...) {
        return nullptr;
    }
}

// The page's frame in the global numbering, cut to the frames there are.
uint32_t Frame(int32_t page, uint32_t frames) {
    // Pages count from 1 and frames from 0. Page 0 or below means the first; page 9 of 4 is cut to
    // 4 and gives frame 3. With no frames there is no upper cut.
    uint32_t p = page < 1 ? 1u : static_cast<uint32_t>(page);
    if (frames && p > frames) p = frames;
    return p - 1;
}

// A UID of the 2.25 form: a 127-bit number in decimal, here a hash of what
// the file holds (the picture, its size and the comments) and of the UID's
// role, so that saving the same picture twice writes the same bytes.
struct Hash128 {
    uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    void Add(const void *p, size_t n) {
        const auto *q = static_cast<const uint8_t *>(p);
        for (size_t i = 0; i < n; ++i) {
            // The first half is a 64-bit FNV-1a hash. The second starts from another seed and
            // mixes in high bits of the already updated first half, so the order of these two
            // statements affects the result.
            a = (a ^ q[i]) * 0x100000001b3ull;
            b = (b ^ q[i]) * 0x100000001b3ull + (a >> 29);
        }
    }
};

// The hash is taken by value: adding the role changes only this copy, so one picture hash yields
// separate instance, study and series UIDs.
std::string UidOf(Hash128 h, const char *role) {
    h.Add(role, std::strlen(role));
    unsigned __int128 v = static_cast<unsigned __int128>(h.a) << 64 | h.b;
    // Clearing the top bit leaves at most 39 decimal digits, so with the "2.25." prefix the UID
    // has at most 44 characters, within DICOM's limit of 64.
    v &= ~(static_cast<unsigned __int128>(1) << 127);
    char digits[48];
    int n = 0;
    do {
        // Digits come out lowest first and are appended in reverse below. The do-while gives "0"
        // for a zero value.
        digits[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v);
    std::string s = "2.25.";
    while (n) s += digits[--n];
    return s;
}

Hash128 HashOf(struct_YORL_Bitmap *b, YorlCommentTable *comments, int format) {
    Hash128 h;
    const int32_t head[4] = {b->nWidth, b->nHeight, b->nBitsPerPixel, format};
    h.Add(head, sizeof head);
    std::vector<uint8_t> row(static_cast<size_t>(b->nBytesPerLine > 0 ? b->nBytesPerLine : 1));
    for (int y = 0; y < b->nHeight; ++y)
        if (Y_GetBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size())) > 0) h.Add(row.data(), row.size());
    // The terminating zero is hashed too, so that "AB" followed by "C" differs from "A" followed
    // by "BC".
    if (comments)
        for (int c = CMNT_SZPATIENTNAME; c <= CMNT_SZSERIESNUMBER; ++c)
            if (const char *t = static_cast<const char *>(comments->pComments[c])) h.Add(t, std::strlen(t) + 1);
    return h;
}

bool Empty(YDicomDS &ds, uint32_t tag) {
    // Only the returned count decides; the text itself is dropped, so a tiny buffer will do. A
    // count of 0 or 1 is taken as no value.
    char b[4] = {};
    return ds.FindGetValue(nullptr, tag, b, 0, sizeof b, VALUE_KIND_CHAR) <= 1;
}

void SetText(YDicomDS &ds, uint32_t tag, const std::string &t) {
    ds.FindSetValue(nullptr, tag, t.data(), static_cast<uint32_t>(t.size()), VALUE_KIND_CHAR);
}

// Fills a gap only: a study UID or modality that fltSave took from the comments stays as it is.
void Ensure(YDicomDS &ds, uint32_t tag, const std::string &t) {
    if (Empty(ds, tag)) SetText(ds, tag, t);
}

// What a storage peer and a validator ask of a Secondary Capture file: its
// instance UIDs, the meta group's Type 1 elements, and the Type 1 and 2
// attributes of the class's modules (Type 2 ones present, maybe empty).
void CompleteForStorage(YDicomDS &ds, const Hash128 &h) {
    const std::string sc = "1.2.840.10008.5.1.4.1.1.7";
    Ensure(ds, 0x00080016, sc);
    Ensure(ds, 0x00080018, UidOf(h, "instance"));
    Ensure(ds, 0x0020000D, UidOf(h, "study"));
    Ensure(ds, 0x0020000E, UidOf(h, "series"));
    Ensure(ds, 0x00080060, "OT");
    Ensure(ds, 0x00080064, "WSD");
    // Read back rather than reused from above, because Ensure may have kept values that were
    // already there. The meta group has to name the same class and instance as the data set, so
    // it's overwritten with SetText.
    char sop[80] = {}, cls[80] = {};
    ds.FindGetValue(nullptr, 0x00080018, sop, 0, sizeof sop, VALUE_KIND_CHAR);
    ds.FindGetValue(nullptr, 0x00080016, cls, 0, sizeof cls, VALUE_KIND_CHAR);
    const uint8_t version[2] = {0, 1};
    ds.FindSetValue(nullptr, 0x00020001, version, 2, VALUE_KIND_CHAR);
    SetText(ds, 0x00020002, cls);
    SetText(ds, 0x00020003, sop);
    Ensure(ds, 0x00020012, "1.2.826.0.1.3680043.10.1138.1");
    Ensure(ds, 0x00020013, "YORVEX");
    // Used twice: these tags are spared at the top level when empty elements are removed, and
    // those absent are added empty at the end.
    static const uint32_t kType2[] = {0x00080020, 0x00080030, 0x00080050, 0x00080090, 0x00100010, 0x00100020,
                                      0x00100030, 0x00100040, 0x00200010, 0x00200011, 0x00200013, 0x00200020,
                                      0x00200060};
    // the class skeleton holds every attribute its modules may have; the
    // empty optional ones (an empty Pixel Data Provider URL, icon images
    // without pixels) make peers refuse the file, so they go
    std::vector<DICOMELEMENT *> empty;
    // Collects first and deletes afterwards, because the walk needs the current element to find
    // the next one. Meta group elements are left alone, and inside a sequence even a tag from
    // kType2 goes when empty.
    for (DICOMELEMENT *e = ds.GetFirstElement(nullptr, 0, 1); e; e = ds.GetNextElement(e, 0, 1))
        if (e->nLength == 0 && (e->nTag >> 16) != 0x0002 &&
            (e->Link.pParent || std::find(std::begin(kType2), std::end(kType2), e->nTag) == std::end(kType2)))
            empty.push_back(e);
    for (auto it = empty.rbegin(); it != empty.rend(); ++it) ds.DeleteElement(*it);
    // Removing the last item of a sequence leaves the sequence itself childless, so passes repeat
    // until one finds nothing. A sequence with one emptied item takes three: the item goes, then
    // the sequence, then a pass without a find. Each pass restarts at the first element since the
    // current one was deleted. Pixel Data is exempt.
    for (bool again = true; again;) {
        again = false;
        for (DICOMELEMENT *e = ds.GetFirstElement(nullptr, 0, 1); e; e = ds.GetNextElement(e, 0, 1))
            if (e->nLength == ELEMENT_LENGTH_MAX && !e->Link.pFirstChild && e->nTag != kPixelData) {
                ds.DeleteElement(e);
                again = true;
                break;
            }
    }
    for (uint32_t t : kType2)
        if (!ds.FindFirstElement(nullptr, t, 1)) ds.FindSetValue(nullptr, t, nullptr, 0, VALUE_KIND_CHAR);
}

} // namespace

// Describes one page without decoding it: a raw scan for the tag, a full parse, then the frame's
// description copied into the caller's file information.
extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo) return YX_ERR_PARAMETER;
    YDicomFile file;
    if (!file.SetHandle(p->hFile, DICOM_FILE_REDIRECTED) || !file.Seek(0, 0)) return kNotDicom;
    if (!MayHoldPixelData(file)) return kNotDicom;
    // The scan has moved the file position, and the parser must start at the beginning.
    if (!file.Seek(0, 0)) return kNotDicom;
    auto ds = NewDS();
    if (!ds) return kNoMemory;
    if (ds->LoadDS(&file, 0, 1) != DICOM_SUCCESS) return kNotDicom;
    const uint32_t frames = ds->GetCountImage(nullptr);
    const uint32_t frame = Frame(p->LoadOptions.PageNumber, frames);
    DICOMIMAGE d;
    ds->GetInfoImage(nullptr, &d, frame);
    struct_file_information *fi = p->pFileInfo;
    // Both tables are indexed by the compression code. Codes 2 and 3, lossless and lossy JPEG,
    // share one format; for a code above 3 the Format field is left unchanged.
    static const int kGray[4] = {FILE_DICOM_GRAY, FILE_DICOM_RLE_GRAY, FILE_DICOM_JPEG_GRAY, FILE_DICOM_JPEG_GRAY};
    static const int kColour[4] = {FILE_DICOM_COLOR, FILE_DICOM_RLE_COLOR, FILE_DICOM_JPEG_COLOR,
                                   FILE_DICOM_JPEG_COLOR};
    if (d.Compression < 4) fi->Format = d.Gray ? kGray[d.Compression] : kColour[d.Compression];
    fi->Width = static_cast<int32_t>(d.Columns);
    fi->Height = static_cast<int32_t>(d.Rows);
    fi->BitsPerPixel = static_cast<int32_t>(d.BitsPerPixel);
    fi->ViewPerspective = TOP_LEFT;
    fi->PageNumber = static_cast<int32_t>(frame + 1);
    fi->TotalPages = static_cast<int32_t>(frames);
    fi->XResolution = static_cast<int32_t>(d.ResolutionX);
    fi->YResolution = static_cast<int32_t>(d.ResolutionY);
    // Each row is padded to a multiple of four bytes: 5 columns of 8 bits are 40 bits, (40 + 31) /
    // 32 * 4 = 8 bytes. The arithmetic is done in 64 bits and the result capped, since SizeMem is
    // a signed 32-bit field.
    const uint64_t size = (uint64_t(d.BitsPerPixel) * d.Columns + 31) / 32 * 4 * d.Rows;
    fi->SizeMem = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size);
    fi->Order = d.BitsPerPixel == 16 ? ORDER_GRAY : d.BitsPerPixel == 24 ? ORDER_BGR : ORDER_RGB;
    static const char *const kText[] = {"None", "Run Length", "JPEG Lossless", "JPEG Lossy"};
    std::memset(fi->Compression, 0, sizeof fi->Compression);
    // strncpy doesn't terminate a text it cuts, so the cleared last byte is kept out of its reach.
    std::strncpy(fi->Compression, d.Compression < 4 ? kText[d.Compression] : "Unknown", sizeof fi->Compression - 1);
    return YX_OK;
}

// Decodes the page into a bitmap of its own, moves the description, palette and lookup table to
// the request's bitmap, then hands the pixels to the read callback row by row.
extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pszFile || !p->pBitmap) return YX_ERR_PARAMETER;
    auto ds = NewDS();
    if (!ds) return kNoMemory;
    if (ds->LoadDS(p->pszFile, DS_LOAD_CLOSE) != DICOM_SUCCESS) return kNotDicom;
    const uint32_t frame = Frame(p->LoadOptions.PageNumber, ds->GetCountImage(nullptr));
    struct_YORL_Bitmap own;
    // Zeroed so that the flag test after a failed GetImage reads a defined value and frees only
    // what was allocated.
    std::memset(&own, 0, sizeof own);
    if (ds->GetImage(nullptr, &own, frame, p->pBitmap->nBitsPerPixel, p->pBitmap->nOrder, nullptr, nullptr) !=
        DICOM_SUCCESS) {
        if (own.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&own);
        return kCannotDecode;
    }
    // Frees the decoded bitmap on every return from here on, including one forced by the callback.
    struct Own {
        struct_YORL_Bitmap *b;
        ~Own() { Y_FreeBitmap(b); }
    } release{&own};
    const uint32_t line = static_cast<uint32_t>(own.nBytesPerLine);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[line + 16]);
    if (!row) return kNoMemory;
    struct_YORL_Bitmap *rb = p->pBitmap;
    // The request's old palette and table are released and cleared before the fields are replaced;
    // otherwise they would leak. The new values are assigned after Y_InitBitmap, so that it can't
    // overwrite them.
    if (rb->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(rb->hPalette));
    if (rb->pLUT) Y_OsFree(rb->pLUT);
    rb->hPalette = nullptr;
    rb->pLUT = nullptr;
    if (!(rb->uFlags & BITMAP_ALLOCATED)) Y_InitBitmap(rb, own.nWidth, own.nHeight, own.nBitsPerPixel);
    rb->nColors = own.nColors;
    rb->hPalette = own.hPalette;
    rb->nViewPerspective = own.nViewPerspective;
    rb->nOrder = own.nOrder;
    rb->nLowBit = own.nLowBit;
    rb->nHighBit = own.nHighBit;
    rb->pLUT = own.pLUT;
    rb->nLUTLength = own.nLUTLength;
    // Only the lookup table bit comes from the decoded bitmap. The other flags, BITMAP_ALLOCATED
    // among them, describe the request's own memory and must stay.
    rb->uFlags = (rb->uFlags & ~BITMAP_USELUT) | (own.uFlags & BITMAP_USELUT);
    rb->nMinVal = own.nMinVal;
    rb->nMaxVal = own.nMaxVal;
    rb->nDataLowBit = own.nDataLowBit;
    rb->nDataHighBit = own.nDataHighBit;
    // these now belong to the request's bitmap
    own.hPalette = nullptr;
    own.pLUT = nullptr;
    own.uFlags &= ~BITMAP_USELUT;
    for (int y = 0; y < own.nHeight; ++y) {
        Y_GetBitmapRow(&own, row.get(), y, line);
        // The first row adds 4 and the last adds 8: three rows get 7, 3 and 11, and a single row
        // gets 15.
        const uint32_t flags = 3 | (y == 0 ? 4u : 0u) | (y + 1 == own.nHeight ? 8u : 0u);
        if (!p->pfnReadCallback) continue;
        const int r = p->pfnReadCallback(p->pFileInfo, rb, row.get(), flags, y, 1, p->pUserData);
        if (r != YX_OK) return r; // the callback's own answer
    }
    return YX_OK;
}

// Builds a new data set in a fixed order: comments, picture, the attributes storage needs, then
// the file.
extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    const char *name = p->pszFile;
    struct_YORL_Bitmap *bitmap = p->pBitmap;
    const int bits = p->nBitsPerPixel, format = p->nFormat, quality = p->nQFactor;
    YorlCommentTable *comments = p->pThreadData;
    if (!name || !bitmap) return YX_ERR_PARAMETER;
    auto ds = NewDS();
    if (!ds) return kNoMemory;
    ds->InitDS(9, DS_LITTLE_ENDIAN | DS_EXPLICIT_VR);
    if (comments) {
        // Stops before the series number, which is stored as a number below; there strtol makes
        // text without leading digits 0.
        for (int c = CMNT_SZPATIENTNAME; c < CMNT_SZSERIESNUMBER; ++c) {
            const char *t = static_cast<const char *>(comments->pComments[c]);
            if (t) ds->FindSetValue(nullptr, kCommentTags[c - 10], t, static_cast<uint32_t>(std::strlen(t)), VALUE_KIND_CHAR);
        }
        if (const char *t = static_cast<const char *>(comments->pComments[CMNT_SZSERIESNUMBER])) {
            const uint32_t n = static_cast<uint32_t>(std::strtol(t, nullptr, 10));
            ds->FindSetValue(nullptr, kCommentTags[10], &n, 1, VALUE_KIND_LONG);
        }
    }
    uint16_t comp, photo;
    // Judged by the depth of the source bitmap, not by the requested bits. For uncompressed and
    // run-length colour, an 8-bit bitmap gives photo 2 and a 24-bit one 3; JPEG colour uses 3 at
    // any depth.
    const bool colour = bitmap->nBitsPerPixel > 8;
    switch (format) {
    case FILE_DICOM_GRAY: comp = 0, photo = 1; break;
    case FILE_DICOM_COLOR: comp = 0, photo = colour ? 3 : 2; break;
    case FILE_DICOM_RLE_GRAY: comp = 1, photo = 1; break;
    case FILE_DICOM_RLE_COLOR: comp = 1, photo = colour ? 3 : 2; break;
    // Quality 0 selects lossless JPEG (2), any other value lossy (3).
    case FILE_DICOM_JPEG_GRAY: comp = quality ? 3 : 2, photo = 1; break;
    case FILE_DICOM_JPEG_COLOR: comp = quality ? 3 : 2, photo = 3; break;
    default: return kCannotStore;
    }
    const uint16_t stored = ds->SetImage(nullptr, bitmap, comp, photo, bits, quality, nullptr, nullptr);
    // a depth the compression does not hold (16-bit gray as lossy JPEG) says so
    if (stored == DICOM_ERROR_BITSPERPIXEL) return YX_ERR_BPP;
    if (stored != DICOM_SUCCESS) return kCannotStore;
    // Has to follow SetImage and the comments: it deletes elements that are still empty, and keeps
    // the UIDs already supplied.
    CompleteForStorage(*ds, HashOf(bitmap, comments, format));
    if (ds->SaveDS(name, DS_METAHEADER_PRESENT | DS_GROUP_LENGTHS) != DICOM_SUCCESS) return kCannotStore;
    return YX_OK;
}

// Returns the text's length with its terminator, 0 when there is nothing to give, or an error
// code. A null buffer asks for the size only.
extern "C" YX_EXPORT int fltComment(FLTCOMMENTPARAMS *p) {
    if (!p || !p->pszFile) return YX_ERR_PARAMETER;
    const int index = p->nIndex;
    char *buffer = static_cast<char *>(p->pBuffer);
    const int32_t size = p->nBufferSize;
    auto ds = NewDS();
    if (!ds) return kNoMemory;
    if (ds->LoadDS(p->pszFile, 0) != DICOM_SUCCESS) return kNotDicom;
    // Tested after loading, so a file that can't be parsed gives kNotDicom even for an index out
    // of range.
    if (index < CMNT_SZPATIENTNAME || index > CMNT_SZSERIESNUMBER) return 0;
    if (index == CMNT_SZSERIESNUMBER) {
        int32_t n = 0;
        ds->FindGetValue(nullptr, kCommentTags[10], &n, 0, 1, VALUE_KIND_LONG);
        char text[16];
        std::snprintf(text, sizeof text, "%d", n);
        if (!buffer) return static_cast<int>(std::strlen(text) + 1);
        if (size <= 0) return 0;
        // Cut to fit and still terminated: "1234" into 3 bytes becomes "12", and the result is 3,
        // the size stored rather than the size needed.
        std::snprintf(buffer, static_cast<size_t>(size), "%s", text);
        return static_cast<int>(std::strlen(buffer) + 1);
    }
    const uint32_t tag = kCommentTags[index - 10];
    if (!buffer) return static_cast<int>(ds->FindGetValue(nullptr, tag, nullptr, 0, 0xFFFFFFFFu, VALUE_KIND_CHAR));
    if (size <= 0) return 0;
    // Clearing first makes a value that isn't found read as an empty string, with result 1. The
    // last byte is set to zero afterwards because a value may fill the whole buffer.
    std::memset(buffer, 0, static_cast<size_t>(size));
    ds->FindGetValue(nullptr, tag, buffer, 0, static_cast<uint32_t>(size), VALUE_KIND_CHAR);
    buffer[size - 1] = 0;
    return static_cast<int>(std::strlen(buffer) + 1);
}
