// The frame model: the image attributes of a Pixel Data element, how its
// frames are counted and located (native, encapsulated, one compressed value),
// the basic offset table, deleting frames, and the public pixel-data methods.
#include "dicom_pixel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace dicpix;

namespace {

// Reads one number, giving 0 when the attribute is absent. pFound tells a missing attribute from a
// stored 0, which matters for rows and columns.
uint32_t GetLong(YDicomDS &ds, DICOMELEMENT *e, uint32_t tag, bool *pFound = nullptr) {
    uint32_t v = 0;
    const bool found = ds.FindGetValue(e, tag, &v, 0, 1, VALUE_KIND_LONG) == 1;
    if (pFound) *pFound = found;
    return found ? v : 0;
}

// The index into kNames is used directly as the DICOM_IMAGE_PHOTOMETRIC_ value, so the names must
// stay in the order of those constants. The match is exact; other names give -1 and later
// DICOM_ERROR_PHOTOMETRIC.
int Photometric(const char *t) {
    static const char *const kNames[] = {"MONOCHROME1", "MONOCHROME2", "PALETTE COLOR", "RGB",
                                         "ARGB",        "CMYK",        "YBR_FULL_422",  "YBR_FULL"};
    for (int i = 0; i < 8; ++i)
        if (std::strcmp(t, kNames[i]) == 0) return i;
    return -1;
}

// Turns a pixel spacing in millimetres into dots per inch, rounded: 0.1 gives 254, and 0.5 gives
// 50.8 and so 51. The negated test also catches NaN, and the upper bound keeps the cast within
// range; both cases report 0, meaning unknown.
uint32_t Dpi(double mm) {
    if (!(mm > 0)) return 0;
    const double d = std::floor(25.4 / mm + 0.5);
    return d > 1e9 ? 0 : static_cast<uint32_t>(d);
}

// A lookup table of the descriptor's length; entries the file lacks stay 0.
uint16_t *ReadTable(YDicomDS &ds, DICOMELEMENT *e, uint32_t tag, uint32_t entries, bool *pMemory) {
    // At least one entry is allocated, since calloc may return null for a size of 0 and that would
    // look like lack of memory. The caller owns the table and releases it through FreeInfoImage.
    auto *t = static_cast<uint16_t *>(std::calloc(entries ? entries : 1, sizeof(uint16_t)));
    if (!t) {
        *pMemory = false;
        return nullptr;
    }
    ds.FindGetValue(e, tag, t, 0, entries, VALUE_KIND_SHORT);
    return t;
}

} // namespace

// ---- describing a frame ------------------------------------------------------------

void DicomPixel::FreeInfoImage(IMAGEINFO *p) {
    std::free(p->pRed);
    std::free(p->pGreen);
    std::free(p->pBlue);
    // Clearing the pointers lets the same structure be freed twice without harm.
    p->pRed = p->pGreen = p->pBlue = nullptr;
}

// Describes frame nIndex of e. Fields are filled step by step, and callers read them even after an
// error status: GetCountImage takes nFrames alone, and the public GetInfoImage copies everything.
// With bPalette set, the caller owns the three tables and must call FreeInfoImage after success.
uint16_t DicomPixel::GetInfoImage(YDicomDS &ds, DICOMELEMENT *e, IMAGEINFO *p, uint32_t nIndex, int bPalette) {
    // Early returns depend on this: they leave a frame count of 0 and null table pointers.
    std::memset(p, 0, sizeof *p);
    uint16_t comp = DICOM_IMAGE_COMPRESSION_NONE;
    ds.GetTS(nullptr, &comp);
    p->nCompression = comp;
    bool haveRows, haveColumns;
    p->nRows = GetLong(ds, e, kRows, &haveRows);
    p->nColumns = GetLong(ds, e, kColumns, &haveColumns);
    if (!haveRows || !haveColumns) return DICOM_ERROR_RANGE;

    // Each pointer is used as an array of three, so in IMAGEINFO a colour's entry count, first
    // value and bits must stay next to each other in that order.
    uint32_t *entries[3] = {&p->nRedEntries, &p->nGreenEntries, &p->nBlueEntries};
    uint16_t **tables[3] = {&p->pRed, &p->pGreen, &p->pBlue};
    for (int c = 0; c < 3; ++c) {
        uint32_t d[3] = {0, 0, 0};
        // The green and blue tags follow the red one directly, hence the + c. A descriptor that is
        // present with a count of 0 means 65536 entries, which don't fit in 16 bits; an absent one
        // gives 0.
        const uint32_t nd = ds.FindGetValue(e, kRedDescriptor + c, d, 0, 3, VALUE_KIND_LONG);
        // values may be stored as SS: their 16 bits count
        entries[c][0] = nd == 0 ? 0 : (d[0] & 0xFFFF) ? (d[0] & 0xFFFF) : 65536u;
        entries[c][1] = d[1] & 0xFFFF;
        entries[c][2] = d[2] & 0xFFFF;
    }
    p->nPaletteEntries = std::max({p->nRedEntries, p->nGreenEntries, p->nBlueEntries});
    p->nPaletteFirst = std::min({p->nRedFirst, p->nGreenFirst, p->nBlueFirst});
    if (bPalette && p->nPaletteEntries) {
        bool ok = true;
        // Colours without a descriptor keep a null table. If one allocation fails, the tables
        // already read are released before returning.
        for (int c = 0; c < 3; ++c)
            if (entries[c][0]) *tables[c] = ReadTable(ds, e, kRedData + c, entries[c][0], &ok);
        if (!ok) {
            FreeInfoImage(p);
            return DICOM_ERROR_MEMORY;
        }
    }
    p->nBitsStored = GetLong(ds, e, kBitsStored);
    p->nBitsAllocated = GetLong(ds, e, kBitsAllocated);
    p->nHighBit = GetLong(ds, e, kHighBit);
    p->nPixelRepresentation = GetLong(ds, e, kPixelRepresentation);
    const bool isSigned = p->nPixelRepresentation == 1;
    // The first pass reads the smallest value, the second the largest. The image's own value is
    // preferred, and the valid-range attribute is asked only when that is missing.
    for (int k = 0; k < 2; ++k) {
        uint16_t v = 0;
        const uint32_t tags[2] = {k ? kLargestImage : kSmallestImage, k ? kLargestValid : kSmallestValid};
        bool found = ds.FindGetValue(e, tags[0], &v, 0, 1, VALUE_KIND_SHORT) == 1 ||
                     ds.FindGetValue(e, tags[1], &v, 0, 1, VALUE_KIND_SHORT) == 1;
        // Signed images get the 16 bits sign-extended: 0xFFFE becomes 0xFFFFFFFE, which is -2 when
        // read as a signed number, but stays 65534 for unsigned images.
        const uint32_t value = isSigned ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))) : v;
        (k ? p->nLargest : p->nSmallest) = found ? value : 0;
        (k ? p->bLargest : p->bSmallest) = found ? 1 : 0;
    }
    p->nSamplesPerPixel = GetLong(ds, e, kSamples);
    if (p->nSamplesPerPixel == 0) p->nSamplesPerPixel = 1;
    if (p->nSamplesPerPixel > 1) p->nPlanarConfiguration = GetLong(ds, e, kPlanar);
    char text[32] = {};
    ds.FindGetValue(e, kPhotometric, text, 0, sizeof text, VALUE_KIND_CHAR);
    // The read may fill the whole buffer, so the end is set by hand before strcmp sees it.
    text[31] = 0;
    std::memcpy(p->szPhotometric, text, sizeof text);
    double spacing[2] = {0, 0};
    // Pixel Spacing lists the distance between rows first, then between columns, so the second
    // number gives the horizontal resolution. A spacing of 0.5\0.1 yields 254 across and 51 down.
    if (ds.FindGetValue(e, kPixelSpacing, spacing, 0, 2, VALUE_KIND_DOUBLE) == 2) {
        p->nResolutionX = Dpi(spacing[1]);
        p->nResolutionY = Dpi(spacing[0]);
    }
    // An absent photometric interpretation is taken as MONOCHROME1, while an unknown one is an
    // error. That error is held in status until the end, so the frames are still counted.
    const int photometric = text[0] ? Photometric(text) : DICOM_IMAGE_PHOTOMETRIC_MONOCHROME1;
    const bool deep = p->nBitsAllocated == 12 || p->nBitsAllocated == 16;
    uint32_t status = DICOM_SUCCESS;
    if (photometric < 0) {
        status = DICOM_ERROR_PHOTOMETRIC;
    } else {
        p->nPhotometric = static_cast<uint32_t>(photometric);
        switch (photometric) {
        case DICOM_IMAGE_PHOTOMETRIC_PALETTE_COLOR:
            // Up to 256 palette entries fit an 8-bit index. Larger palettes can't be indexed that
            // way, so such frames are described as 24-bit colour.
            p->nBitsPerPixel = p->nPaletteEntries <= 256 ? 8 : 24;
            break;
        case DICOM_IMAGE_PHOTOMETRIC_RGB: case DICOM_IMAGE_PHOTOMETRIC_ARGB: case DICOM_IMAGE_PHOTOMETRIC_CMYK:
            p->nBitsPerPixel = 24;
            break;
        case DICOM_IMAGE_PHOTOMETRIC_YBR_FULL_422: case DICOM_IMAGE_PHOTOMETRIC_YBR_FULL:
            // YBR data with a sample count other than 3 is treated as gray, with the same depth
            // rule as the monochrome types.
            if (p->nSamplesPerPixel == 3) {
                p->nBitsPerPixel = 24;
            } else {
                p->bGray = 1;
                p->nBitsPerPixel = deep ? 16 : 8;
            }
            break;
        default:
            p->bGray = 1;
            p->nBitsPerPixel = deep ? 16 : 8;
            break;
        }
    }
    p->nOrder = p->nBitsPerPixel == 16 ? ORDER_GRAY : p->nBitsPerPixel == 24 ? ORDER_BGR : ORDER_RGB;
    // native frame size; packed 12-bit samples take a byte and a half, and
    // YBR_FULL_422 carries two chroma samples for every two pixels
    const uint64_t samples = uint64_t(p->nRows) * p->nColumns * p->nSamplesPerPixel;
    if (p->nBitsAllocated == 12) {
        // Rounds the bit total up to whole bytes: three samples take 36 bits and so 5 bytes. The
        // product is 64-bit because rows times columns times samples can pass 32 bits.
        p->nFrameSize = (samples * 12 + 7) / 8;
    } else {
        // Bytes per sample, rounded up: 1 to 8 bits take one byte, 9 to 16 take two. A missing bit
        // count is taken as one byte, so the size isn't zero for that reason.
        const uint64_t bytes = p->nBitsAllocated ? (p->nBitsAllocated - 1) / 8 + 1 : 1;
        // Two pixels share four samples, and an odd last column still takes a full group: 5
        // columns need 3 groups, 12 samples per row. This holds for uncompressed data alone, as a
        // compressed frame's length comes from its own element.
        if (photometric == DICOM_IMAGE_PHOTOMETRIC_YBR_FULL_422 && p->nSamplesPerPixel == 3 &&
            comp == DICOM_IMAGE_COMPRESSION_NONE)
            p->nFrameSize = bytes * p->nRows * ((uint64_t(p->nColumns) + 1) / 2 * 4);
        else
            p->nFrameSize = bytes * samples;
    }
    // Placed after the attributes so that a call without a Pixel Data element still gets them,
    // which the public GetInfoImage makes use of.
    if (!IsPixelData(e)) return DICOM_ERROR_IMAGE;

    // count the frames and locate the asked one
    bool found = false;
    // Encapsulated data: the first item is the offset table and each later item counts as one
    // frame. A child that isn't a plain item makes the whole element unusable.
    if (IsNode(e)) {
        uint32_t items = 0;
        for (DICOMLINK *l = e->Link.pFirstChild; l; l = l->pNext) {
            auto *it = reinterpret_cast<DICOMELEMENT *>(l);
            if (it->nTag != kItem || IsNode(it)) return DICOM_ERROR_IMAGE;
            ++items;
        }
        auto *first = reinterpret_cast<DICOMELEMENT *>(e->Link.pFirstChild);
        // With a single item there is no separate table: the item itself counts as the frame if it
        // holds at least 4 bytes, otherwise there are no frames.
        if (items == 1) {
            p->nFrames = first->nLength >= 4 ? 1 : 0;
            if (p->nFrames && nIndex == 0) {
                p->pFrame = first;
                found = true;
            }
        } else if (items > 1) {
            // Four items make three frames. Frame 0 is the item right behind the table, reached by
            // the single step before the loop; the loop then takes nIndex more.
            p->nFrames = items - 1;
            if (nIndex < p->nFrames) {
                DICOMLINK *l = first->Link.pNext;
                for (uint32_t i = 0; i < nIndex; ++i) l = l->pNext;
                p->pFrame = reinterpret_cast<DICOMELEMENT *>(l);
                found = true;
            }
        }
    } else if (comp != DICOM_IMAGE_COMPRESSION_NONE) {
        // A compressed value without items is one frame as a whole, so no index but 0 can be
        // found.
        p->nFrames = e->nLength ? 1 : 0;
        if (p->nFrames && nIndex == 0) {
            p->pFrame = e;
            found = true;
        }
    } else if (p->nFrameSize) {
        // Whole frames that fit: 1572864 bytes at 524288 per frame make 3, and index 2 starts at
        // 1048576. A value shorter than one frame still counts as 1, so nFrameOffset plus
        // nFrameSize may reach past its end and must be checked against nLength before reading.
        const uint64_t n = e->nLength / p->nFrameSize;
        p->nFrames = static_cast<uint32_t>(n ? n : (e->nLength ? 1 : 0));
        if (nIndex < p->nFrames) {
            p->pFrame = e;
            p->nFrameOffset = uint64_t(nIndex) * p->nFrameSize;
            found = true;
        }
    }
    // An unknown photometric interpretation outranks the frame search, yet nFrames and pFrame are
    // already filled in.
    if (status != DICOM_SUCCESS) return static_cast<uint16_t>(status);
    return found ? DICOM_SUCCESS : DICOM_ERROR_IMAGE;
}

// ---- the offset table ----------------------------------------------------------------

uint16_t DicomPixel::RefreshImage(YDicomDS &ds, DICOMELEMENT *e) {
    // Brings an element into a consistent state after its frames changed: encapsulated data gets a
    // new offset table, and an element left without frames is deleted. After success, e may
    // therefore no longer exist.
    if (!IsPixelData(e)) return DICOM_ERROR_PARAMETER;
    if (IsNode(e)) {
        std::vector<uint32_t> table;
        DICOMLINK *first = e->Link.pFirstChild;
        // Nothing stands behind the table, so no frame is left and the element goes as a whole.
        if (!first || !first->pNext) {
            ds.DeleteElement(e);
            return DICOM_SUCCESS;
        }
        // every item has an 8-byte header whatever the encoding
        uint32_t at = 0;
        try {
            // Offsets count from the header of the first frame item, not from the table. Frames of
            // 100, 50 and 200 bytes get 0, 108 and 166.
            for (DICOMLINK *l = first->pNext; l; l = l->pNext) {
                table.push_back(at);
                at += 8 + reinterpret_cast<DICOMELEMENT *>(l)->nLength;
            }
        } catch (...) {
            return DICOM_ERROR_MEMORY;
        }
        std::vector<uint8_t> bytes(table.size() * 4);
        // Written byte by byte, lowest first, so the table is little endian whatever the host: 108
        // becomes 6C 00 00 00.
        for (size_t i = 0; i < table.size(); ++i)
            for (int k = 0; k < 4; ++k) bytes[i * 4 + k] = static_cast<uint8_t>(table[i] >> (8 * k));
        if (!ds.SetBinaryValue(reinterpret_cast<DICOMELEMENT *>(first), bytes.data(),
                               static_cast<uint32_t>(bytes.size())))
            return DICOM_ERROR_WRITE;
        return DICOM_SUCCESS;
    }
    // Native data has no table to rebuild; an empty value is the one case that needs work.
    if (e->nLength == 0) ds.DeleteElement(e);
    return DICOM_SUCCESS;
}

// ---- deleting ------------------------------------------------------------------------

uint16_t DicomPixel::DeleteImage(YDicomDS &ds, DICOMELEMENT *e, uint32_t nIndex, bool *pbGone) {
    *pbGone = false;
    IMAGEINFO ii;
    const uint16_t status = GetInfoImage(ds, e, &ii, nIndex, 0);
    // An index at or past the frame count is no error, there is just nothing to delete. For an
    // existing frame the status is passed on and the element stays as it is.
    if (status != DICOM_SUCCESS || !ii.pFrame) return nIndex >= ii.nFrames ? DICOM_SUCCESS : status;
    // A frame element other than e itself means encapsulated data, where deleting the frame is
    // deleting its item.
    if (ii.pFrame != e) {
        ds.DeleteElement(ii.pFrame);
        // Worked out before RefreshImage, which deletes e when at most the table is left; reading
        // e's children afterwards would touch a dead element.
        const bool last = !e->Link.pFirstChild || !e->Link.pFirstChild->pNext;
        if (RefreshImage(ds, e) == DICOM_SUCCESS && last) *pbGone = true;
        // an encapsulated frame's item gone: the count follows, as for native frames
        if (!*pbGone && ii.nFrames > 1) {
            const uint32_t left = ii.nFrames - 1;
            ds.FindSetValue(e, kNumberOfFrames, &left, 1, VALUE_KIND_LONG);
        }
        return DICOM_SUCCESS;
    }
    if (ii.nFrames > 1) {
        // Cuts the frame out of the shared value, and the frames behind it move down by one place.
        if (!ds.DeleteBinaryValue(e, static_cast<uint32_t>(ii.nFrameOffset), static_cast<uint32_t>(ii.nFrameSize)))
            return DICOM_ERROR_WRITE;
        // bytes behind the last whole frame (an odd length's pad) never make a frame
        const uint64_t keep = uint64_t(ii.nFrames - 1) * ii.nFrameSize;
        // Three frames of 15 bytes stored in 46 leave 31 after the cut; keep is 30, so the
        // leftover byte is removed too.
        if (e->nLength > keep && !ds.DeleteBinaryValue(e, static_cast<uint32_t>(keep), static_cast<uint32_t>(e->nLength - keep)))
            return DICOM_ERROR_WRITE;
        // the frame count says what is left, as inserting keeps it
        const uint32_t left = ii.nFrames - 1;
        ds.FindSetValue(e, kNumberOfFrames, &left, 1, VALUE_KIND_LONG);
        return DICOM_SUCCESS;
    }
    // The only frame is going, and the element with it. pbGone warns the caller not to use e
    // again.
    ds.DeleteElement(e);
    *pbGone = true;
    return DICOM_SUCCESS;
}

// An element with items but none inside it doesn't pass the empty test: it has no frame 0 and so
// counts as faulty.
bool DicomPixel::ImageFaults(YDicomDS &ds, DICOMELEMENT *e) {
    // an empty value (a skeleton's) holds nothing to describe
    if (!IsNode(e) && e->nLength == 0) return false;
    // every frame of an element shares its attributes, and describing one
    // checks every item: the first frame stands for all of them
    IMAGEINFO ii;
    return GetInfoImage(ds, e, &ii, 0, 0) != DICOM_SUCCESS;
}

// ---- the global numbering ------------------------------------------------------------

DICOMELEMENT *DicomPixel::FirstPixel(YDicomDS &ds) {
    // Walks the tree's elements rather than one level, so Pixel Data inside sequences takes part
    // in the global numbering too.
    for (DICOMLINK *l = TreeFirst(ds); l; l = TreeNext(ds, l))
        if (reinterpret_cast<DICOMELEMENT *>(l)->nTag == kPixelData) return reinterpret_cast<DICOMELEMENT *>(l);
    return nullptr;
}

// Continues from e, which must still be in the tree. Code that deletes while walking has to fetch
// the next element first.
DICOMELEMENT *DicomPixel::NextPixel(YDicomDS &ds, DICOMELEMENT *e) {
    for (DICOMLINK *l = TreeNext(ds, reinterpret_cast<DICOMLINK *>(e)); l; l = TreeNext(ds, l))
        if (reinterpret_cast<DICOMELEMENT *>(l)->nTag == kPixelData) return reinterpret_cast<DICOMELEMENT *>(l);
    return nullptr;
}

// Turns a frame number for the whole data set into an element and an index within it. With
// elements of 3, 0 and 2 frames, index 4 becomes 1 after the first, passes the empty one and ends
// as frame 1 of the third. pnLocal is left alone when nothing is found.
DICOMELEMENT *DicomPixel::Locate(YDicomDS &ds, uint32_t nIndex, uint32_t *pnLocal) {
    for (DICOMELEMENT *e = FirstPixel(ds); e; e = NextPixel(ds, e)) {
        const uint32_t n = ds.GetCountImage(e);
        if (nIndex < n) {
            *pnLocal = nIndex;
            return e;
        }
        nIndex -= n;
    }
    return nullptr;
}

// ---- public methods ------------------------------------------------------------------

uint32_t YDicomDS::GetCountImage(DICOMELEMENT *e) {
    // A null e asks for the sum over the elements that FirstPixel and NextPixel visit.
    if (e && Foreign(e)) return 0;
    if (!e) {
        uint32_t n = 0;
        for (DICOMELEMENT *p = DicomPixel::FirstPixel(*this); p; p = DicomPixel::NextPixel(*this, p))
            n += GetCountImage(p);
        return n;
    }
    IMAGEINFO ii;
    // The status is ignored on purpose of the count: an unknown photometric interpretation still
    // gives the real number, while missing rows or columns give 0.
    DicomPixel::GetInfoImage(*this, e, &ii, 0, 0);
    return ii.nFrames;
}

// With e given, nIndex counts within that element, otherwise across the data set. pInfo is filled
// even when an error is returned, so callers must look at the status before relying on the frame.
uint16_t YDicomDS::GetInfoImage(DICOMELEMENT *e, DICOMIMAGE *pInfo, uint32_t nIndex) {
    if (e && Foreign(e)) return DICOM_ERROR_PARAMETER;
    if (!pInfo) return DICOM_ERROR_PARAMETER;
    uint32_t local = nIndex;
    DICOMELEMENT *pixel = e ? e : DicomPixel::Locate(*this, nIndex, &local);
    // The index lies past the last frame. The first element still supplies the attributes, and as
    // it doesn't have that many frames either, the call ends with an error status.
    if (!pixel) pixel = DicomPixel::FirstPixel(*this), local = nIndex;
    IMAGEINFO ii;
    uint16_t status = DICOM_ERROR_IMAGE;
    if (pixel) {
        // Called without palette tables, so there is nothing to free in ii afterwards.
        status = DicomPixel::GetInfoImage(*this, pixel, &ii, local, 0);
    } else {
        // no Pixel Data at all: still report the attributes
        DicomPixel::GetInfoImage(*this, nullptr, &ii, 0, 0);
    }
    std::memset(pInfo, 0, sizeof *pInfo);
    pInfo->Compression = ii.nCompression;
    // The length is that of the target, so szPhotometric must never become shorter than
    // PhotometricString.
    std::memcpy(pInfo->PhotometricString, ii.szPhotometric, sizeof pInfo->PhotometricString);
    pInfo->Photometric = ii.nPhotometric;
    pInfo->SamplesPerPixel = ii.nSamplesPerPixel;
    pInfo->Rows = ii.nRows;
    pInfo->Columns = ii.nColumns;
    pInfo->BitsAllocated = ii.nBitsAllocated;
    pInfo->BitsStored = ii.nBitsStored;
    pInfo->HighBit = ii.nHighBit;
    pInfo->PixelRepresentation = ii.nPixelRepresentation;
    pInfo->PlanarConfiguration = ii.nPlanarConfiguration;
    pInfo->ResolutionX = ii.nResolutionX;
    pInfo->ResolutionY = ii.nResolutionY;
    pInfo->SmallestImagePixelValue = ii.nSmallest;
    pInfo->SmallestImagePixelValueFlag = ii.bSmallest;
    pInfo->LargestImagePixelValue = ii.nLargest;
    pInfo->LargestImagePixelValueFlag = ii.bLargest;
    pInfo->RedEntries = ii.nRedEntries, pInfo->RedFirst = ii.nRedFirst, pInfo->RedBits = ii.nRedBits;
    pInfo->GreenEntries = ii.nGreenEntries, pInfo->GreenFirst = ii.nGreenFirst, pInfo->GreenBits = ii.nGreenBits;
    pInfo->BlueEntries = ii.nBlueEntries, pInfo->BlueFirst = ii.nBlueFirst, pInfo->BlueBits = ii.nBlueBits;
    pInfo->PaletteEntries = ii.nPaletteEntries;
    pInfo->PaletteFirst = ii.nPaletteFirst;
    pInfo->BitsPerPixel = ii.nBitsPerPixel;
    pInfo->Gray = ii.bGray;
    pInfo->Frames = ii.nFrames;
    return status;
}

// The two unnamed numbers, passed by GetImageList as bits and order, have no effect here: the
// frame is loaded as LoadImage delivers it.
uint16_t YDicomDS::GetImage(DICOMELEMENT *e, struct_YORL_Bitmap *pBitmap, uint32_t nIndex, int, int,
                            FILEREADCALLBACK pfn, void *pUser) {
    if (e && Foreign(e)) return DICOM_ERROR_PARAMETER;
    if (!pBitmap) return DICOM_ERROR_PARAMETER;
    uint32_t local = nIndex;
    if (!e) {
        e = DicomPixel::Locate(*this, nIndex, &local);
        if (!e) return DICOM_ERROR_IMAGE;
    }
    return DicomPixel::LoadImage(*this, e, pBitmap, local, pfn, pUser);
}

uint16_t YDicomDS::GetImageList(DICOMELEMENT *e, HBITMAPLIST hList, uint32_t nIndex, uint32_t nCount, int nBits,
                                int nOrder) {
    if (e && Foreign(e)) return DICOM_ERROR_PARAMETER;
    const uint32_t total = GetCountImage(e);
    // The difference is compared instead of nIndex + nCount, which could wrap: start 2 with count
    // 0xFFFFFFFF would give 1 and load nothing. So a huge count simply means "to the end".
    for (uint32_t i = nIndex; i < total && i - nIndex < nCount; ++i) {
        struct_YORL_Bitmap b;
        std::memset(&b, 0, sizeof b);
        const uint16_t status = GetImage(e, &b, i, nBits, nOrder, nullptr, nullptr);
        if (status != DICOM_SUCCESS) return status;
        uint32_t n = 0;
        // The current count is the insert position, so frames are appended in order behind what
        // the list already holds.
        Y_GetBitmapListCount(hList, &n);
        // A bitmap the list didn't take is freed here. Those added by earlier passes stay in the
        // list when an error ends the loop.
        if (Y_InsertBitmapListItem(hList, n, &b) != YX_OK) {
            Y_FreeBitmap(&b);
            return DICOM_ERROR_MEMORY;
        }
    }
    return DICOM_SUCCESS;
}

uint16_t YDicomDS::InsertImage(DICOMELEMENT *e, struct_YORL_Bitmap *pBitmap, uint32_t nIndex, uint16_t nCompression,
                               uint16_t nPhotometric, int nBits, int nQuality, FILESAVECALLBACK pfn, void *pUser) {
    if (e && Foreign(e)) return DICOM_ERROR_PARAMETER;
    if (!pBitmap) return DICOM_ERROR_PARAMETER;
    uint32_t local = nIndex;
    if (!e) {
        e = DicomPixel::Locate(*this, nIndex, &local);
        if (!e) {
            // past the last frame: the last element gets it appended
            for (DICOMELEMENT *p = DicomPixel::FirstPixel(*this); p; p = DicomPixel::NextPixel(*this, p)) e = p;
            local = ELEMENT_INDEX_MAX;
        }
    }
    // Here e is still null if the data set has no Pixel Data element at all; SaveImage has to deal
    // with that case.
    return DicomPixel::SaveImage(*this, e, pBitmap, local, nCompression, nPhotometric, nBits, nQuality, pfn, pUser);
}

uint16_t YDicomDS::InsertImageList(DICOMELEMENT *e, HBITMAPLIST hList, uint32_t nIndex, uint16_t nCompression,
                                   uint16_t nPhotometric, int nBits, int nQuality) {
    if (e && Foreign(e)) return DICOM_ERROR_PARAMETER;
    uint32_t n = 0;
    if (Y_GetBitmapListCount(hList, &n) != YX_OK) return DICOM_ERROR_IMAGE;
    for (uint32_t i = 0; i < n; ++i) {
        struct_YORL_Bitmap b;
        if (Y_GetBitmapListItem(hList, i, &b) != YX_OK) return DICOM_ERROR_IMAGE;
        // The position moves along with i to keep the list's order: three bitmaps at index 2 go to
        // 2, 3 and 4. ELEMENT_INDEX_MAX means append and is passed on unchanged, since adding to
        // it would wrap.
        const uint16_t status = InsertImage(e, &b, nIndex == ELEMENT_INDEX_MAX ? nIndex : nIndex + i, nCompression,
                                            nPhotometric, nBits, nQuality, nullptr, nullptr);
        if (status != DICOM_SUCCESS) return status;
    }
    return DICOM_SUCCESS;
}

namespace {
// Empties the data set's images down to one empty Pixel Data element (or none).
DICOMELEMENT *EmptyImages(YDicomDS &ds) {
    // the image of the data set itself, rather than an icon in a sequence
    DICOMELEMENT *keep = ds.FindFirstElement(nullptr, kPixelData, 1);
    if (!keep) keep = DicomPixel::FirstPixel(ds);
    if (!keep) return nullptr;
    // The following element is looked up before p is deleted, because the walk can't go on from a
    // deleted one.
    for (DICOMELEMENT *p = DicomPixel::FirstPixel(ds); p;) {
        DICOMELEMENT *next = DicomPixel::NextPixel(ds, p);
        if (p != keep) ds.DeleteElement(p);
        p = next;
    }
    // For encapsulated data the offset table goes along with the frames, leaving an element
    // without children.
    if (IsNode(keep)) {
        while (keep->Link.pFirstChild) ds.DeleteElement(reinterpret_cast<DICOMELEMENT *>(keep->Link.pFirstChild));
    } else {
        ds.SetBinaryValue(keep, nullptr, 0);
    }
    return keep;
}
} // namespace

uint16_t YDicomDS::SetImage(DICOMELEMENT *e, struct_YORL_Bitmap *pBitmap, uint16_t nCompression,
                            uint16_t nPhotometric, int nBits, int nQuality, FILESAVECALLBACK pfn, void *pUser) {
    if (e && Foreign(e)) return DICOM_ERROR_PARAMETER;
    if (!pBitmap) return DICOM_ERROR_PARAMETER;
    // With e given, just that element is emptied and other images stay. Without it, the data set
    // is cut down to one image. Either way the old frames are gone before saving starts, and a
    // failed save doesn't bring them back.
    if (e) {
        if (IsNode(e)) {
            while (e->Link.pFirstChild) DeleteElement(reinterpret_cast<DICOMELEMENT *>(e->Link.pFirstChild));
        } else {
            SetBinaryValue(e, nullptr, 0);
        }
    } else {
        e = EmptyImages(*this);
    }
    return DicomPixel::SaveImage(*this, e, pBitmap, 0, nCompression, nPhotometric, nBits, nQuality, pfn, pUser);
}

uint16_t YDicomDS::SetImageList(DICOMELEMENT *e, HBITMAPLIST hList, uint16_t nCompression, uint16_t nPhotometric,
                                int nBits, int nQuality) {
    if (e && Foreign(e)) return DICOM_ERROR_PARAMETER;
    uint32_t n = 0;
    if (Y_GetBitmapListCount(hList, &n) != YX_OK) return DICOM_ERROR_IMAGE;
    for (uint32_t i = 0; i < n; ++i) {
        struct_YORL_Bitmap b;
        if (Y_GetBitmapListItem(hList, i, &b) != YX_OK) return DICOM_ERROR_IMAGE;
        // The first bitmap replaces the old content and the others follow at their list index,
        // where i frames already stand, so each one lands at the end. An empty list changes
        // nothing and still succeeds.
        const uint16_t status = i == 0 ? SetImage(e, &b, nCompression, nPhotometric, nBits, nQuality, nullptr, nullptr)
                                       : InsertImage(e, &b, i, nCompression, nPhotometric, nBits, nQuality, nullptr,
                                                     nullptr);
        if (status != DICOM_SUCCESS) return status;
    }
    return DICOM_SUCCESS;
}

// Deletes up to nCount frames from nIndex on. The index isn't raised, because later frames move
// down: index 2 with count 3 removes frames 2, 3 and 4.
uint16_t YDicomDS::DeleteImage(DICOMELEMENT *e, uint32_t nIndex, uint32_t nCount) {
    if (e && Foreign(e)) return DICOM_ERROR_PARAMETER;
    for (uint32_t i = 0; i < nCount; ++i) {
        uint32_t local = nIndex;
        // Looked up anew in each pass, so a global range may run across elements. With 2 and 3
        // frames, index 1 and count 2 remove the last frame of the first element and then the
        // first frame of the second.
        DICOMELEMENT *p = e ? e : DicomPixel::Locate(*this, nIndex, &local);
        // Running past the last frame ends the loop quietly, so a count that is too large still
        // returns success.
        if (!p || local >= GetCountImage(p)) break;
        bool gone = false;
        const uint16_t status = DicomPixel::DeleteImage(*this, p, local, &gone);
        if (status != DICOM_SUCCESS) return status;
        // The caller's element no longer exists, so another pass must not touch e. With a null e
        // the next pass finds a live element by itself.
        if (gone && e) break;
    }
    return DICOM_SUCCESS;
}
