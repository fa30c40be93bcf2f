// Row access over every storage form and depth: whole rows, row parts, the
// bytes of one pixel and segment writes, checked against the stored bytes
// read by another route (views, tiles, the file itself) and against a
// bit-level model of the row layout.
#include <yx/yxkernel.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Declared by hand with C linkage, so a change of its parameters has to be repeated here. It takes
// row before column and writes only the bytes that hold the pixel, up to eight, so the output
// buffer must fit the depth.
extern "C" int YxTestReadPixelBytes(struct_YORL_Bitmap *pBitmap, void *pOut, int nRow, int nCol);

namespace {

using Bytes = std::vector<uint8_t>;

// Each value selects one branch of the StoredBitmap constructor and one of Raw(). A new form needs
// both, a name below, and an entry in AllForms() to be tested.
enum class Storage { kOneBlock, kTiles, kTilesOnly, kCaller, kGlobal, kFile, kCompressed };

// The text becomes part of a GoogleTest case name, which may hold only letters, digits and
// underscores, so these strings carry no spaces or dashes.
const char *Name(Storage s) {
    switch (s) {
    case Storage::kOneBlock: return "OneBlock";
    case Storage::kTiles: return "Tiles";
    case Storage::kTilesOnly: return "TilesOnly";
    case Storage::kCaller: return "Caller";
    case Storage::kGlobal: return "Global";
    case Storage::kFile: return "File";
    case Storage::kCompressed: return "Compressed";
    }
    return "?";
}

// Bytes in front of the image inside the global block. Being nonzero, it shows whether the row
// functions honour nDataOffset: ignoring it would move each row by 40 bytes.
constexpr int kGlobalHeader = 40;

// A bitmap in one storage form; the stored bytes can be read back without the
// row functions.
class StoredBitmap {
public:
    // Builds the storage by the kernel's own allocator where there is one, and by filling in the
    // handle, offset and flags by hand for global memory and files. Checks are EXPECT and not
    // ASSERT because a constructor cannot return early with a fatal failure.
    StoredBitmap(Storage storage, int nWidth, int nHeight, int nBits) : m_storage(storage) {
        EXPECT_EQ(Y_InitBitmap(&b, nWidth, nHeight, nBits), YX_OK);
        switch (storage) {
        case Storage::kOneBlock:
            EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_NOTILES), YX_OK);
            break;
        case Storage::kTiles: {
            // One block is refused and tiles halve to a few rows each.
            YxTestSetSectionLimit(9ull * static_cast<uint32_t>(b.nBytesPerLine));
            EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
            // The limit outlives this object, so it is lifted at once; otherwise later allocations
            // in the same process would be split as well.
            YxTestSetSectionLimit(0);
            EXPECT_TRUE(b.uFlags & BITMAP_TILED);
            // For tiled storage pData points to a table and not to pixels. Its first 32-bit number
            // is the tile count, and the test is worth little unless there are at least two.
            if (b.pData) {
                EXPECT_GE(static_cast<uint32_t *>(b.pData)[0], 2u) << "several tiles";
            }
            break;
        }
        case Storage::kTilesOnly:
            EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_TILESONLY), YX_OK);
            EXPECT_TRUE(b.uFlags & BITMAP_TILED);
            break;
        case Storage::kCaller:
            EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_CALLERMEMORY), YX_OK);
            // The bitmap only borrows this memory. The vector must not be resized afterwards,
            // since that could move the bytes away from the pointer handed over on the next line.
            m_caller.assign(b.uDataSize, 0);
            EXPECT_EQ(Y_SetBitmapDataPointer(&b, m_caller.data(), b.uDataSize), YX_OK);
            break;
        case Storage::kGlobal:
            // GHND gives a movable, zero-filled block, so there is only a handle at first. The
            // lock below has to come after handle, offset and flags are set, and leaves pData at
            // the image bytes that Raw() reads.
            b.hData = GlobalAlloc(GHND, kGlobalHeader + b.uDataSize);
            b.nDataOffset = kGlobalHeader;
            b.uFlags |= BITMAP_ALLOCATED | BITMAP_INMEMORY | BITMAP_GLOBALMEMORY;
            EXPECT_EQ(Y_LockBitmap(&b), 0);
            break;
        case Storage::kFile: {
            auto *pszName = static_cast<char *>(Y_OsAlloc(MAX_PATH));
            EXPECT_EQ(Y_OsGetTempName(pszName), 0);
            // The name is copied into a string of its own, because the buffer itself is handed to
            // the bitmap through pData and belongs to it from then on.
            m_fileName = pszName;
            b.hData = reinterpret_cast<HANDLE>(Y_OsCreat(pszName, 0));
            // In file storage pData holds the file name and hData the open file, so code that
            // takes pData for pixels must check the storage flags first.
            b.pData = pszName;
            b.uFlags |= BITMAP_ALLOCATED | BITMAP_INFILE;
            break;
        }
        case Storage::kCompressed:
            EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_COMPRESSED), YX_OK);
            break;
        }
    }
    // Runs before the members are destroyed, so the caller's memory is still there while the
    // bitmap is being released.
    ~StoredBitmap() { Y_FreeBitmap(&b); }
    // A copy would hold the same handles and pointers, and both destructors would then free them.
    StoredBitmap(const StoredBitmap &) = delete;
    StoredBitmap &operator=(const StoredBitmap &) = delete;

    uint32_t Line() const { return static_cast<uint32_t>(b.nBytesPerLine); }
    // Image bytes only: rows times stride, without the header that global storage puts in front.
    uint32_t Size() const { return Line() * static_cast<uint32_t>(b.nHeight); }

    // The stored image bytes, read past the row functions; none for runs.
    std::optional<Bytes> Raw() const {
        // Gives the tests a second way to the bytes. If put and get had the same mistake in their
        // row address, reading back through them would hide it, while this copy would not match.
        switch (m_storage) {
        case Storage::kOneBlock:
        case Storage::kCaller:
        case Storage::kGlobal: {
            const auto *p = static_cast<const uint8_t *>(b.pData);
            return Bytes(p, p + Size());
        }
        case Storage::kTiles:
        case Storage::kTilesOnly: {
            const auto *pTable = static_cast<const uint32_t *>(b.pData);
            const uint32_t uCount = pTable[0], uRowsPerTile = pTable[1];
            // The tile entries follow the two leading 32-bit numbers directly, each a handle and
            // then the address of the tile's view. This cast depends on that layout and must
            // change together with it.
            const auto *pTiles = reinterpret_cast<const std::pair<HANDLE, uint8_t *> *>(pTable + 2);
            Bytes out;
            for (uint32_t i = 0; i < uCount; ++i) {
                // The last tile is cut to the rows that remain. With six rows to a tile, 23 rows
                // give 6, 6, 6 and 5; copying a full tile there would take in rows that the image
                // does not have.
                const uint32_t uRows = std::min<uint32_t>(uRowsPerTile, b.nHeight - i * uRowsPerTile);
                out.insert(out.end(), pTiles[i].second, pTiles[i].second + uRows * Line());
            }
            return out;
        }
        case Storage::kFile: {
            std::ifstream in(m_fileName, std::ios::binary);
            Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A file ends at the last byte written, so it can be shorter than the image. The tail
            // is padded with zeros to let the result be compared at full size.
            out.resize(Size(), 0);
            return out;
        }
        // Runs are not laid out like plain rows, so there is nothing to compare. Callers must test
        // the optional before using it.
        case Storage::kCompressed:
            return std::nullopt;
        }
        return std::nullopt;
    }

    struct_YORL_Bitmap b;

private:
    Storage m_storage;
    Bytes m_caller;
    std::string m_fileName;
};

// The C++ standard fixes the output of mt19937 for a given seed, so a failure can be repeated with
// the same bytes on another platform.
Bytes RandomBytes(size_t n, uint32_t uSeed) {
    std::mt19937 rng(uSeed);
    Bytes out(n);
    for (auto &v : out) v = static_cast<uint8_t>(rng());
    return out;
}

// Bits of the row past the last pixel: compressed rows do not keep them.
void ClearPadding(Bytes &image, uint32_t uLine, int nWidth, int nBits) {
    // Works for packed depths, where the leftmost pixel is in the top bit. For 37 pixels of 1 bit,
    // byte 4 keeps its upper five bits, mask 0xF8, and the bytes after it become zero.
    const uint64_t uUsed = static_cast<uint64_t>(nWidth) * nBits;
    for (size_t r = 0; r < image.size() / uLine; ++r)
        for (uint64_t bit = uUsed; bit < uLine * 8ull; ++bit)
            image[r * uLine + bit / 8] &= static_cast<uint8_t>(~(0x80u >> (bit % 8)));
}

// Where a pixel's bits lie in a row, one (byte, mask) per bit, written from
// the layout rules: packed depths as an MSB-first bit stream, 12 bits as the
// little-endian 24-bit p0 + p1 * 4096, the rest whole bytes.
struct BitPos {
    // Byte index counted from the start of the row and not from the start of the pixel. IsAlphaBit
    // needs the latter, so ModelSegments subtracts the pixel's first byte.
    uint64_t uByte;
    uint8_t uMask;
};
// The order of the bits is the same for any pixel of one depth, so entry j of a source pixel
// belongs to entry j of its target. ModelSegments relies on this to copy between different bit
// phases.
std::vector<BitPos> PixelBits(int nBits, uint64_t i) {
    std::vector<BitPos> out;
    if (nBits < 8) {
        for (int k = 0; k < nBits; ++k) {
            // Pixel 2 at 3 bits has positions 6, 7 and 8: the two lowest bits of byte 0 and the
            // top bit of byte 1.
            const uint64_t pos = i * nBits + k;
            out.push_back({pos / 8, static_cast<uint8_t>(0x80u >> (pos % 8))});
        }
    } else if (nBits == 12) {
        for (int j = 0; j < 12; ++j) {
            // Pixel 3 is the second of its pair, so t runs from 12 to 23. That gives the upper
            // half of byte 4 and the whole of byte 5, lowest bit first.
            const uint64_t t = 12 * (i % 2) + j;
            out.push_back({3 * (i / 2) + t / 8, static_cast<uint8_t>(1u << (t % 8))});
        }
    } else {
        for (int k = 0; k < nBits / 8; ++k)
            for (int m = 0; m < 8; ++m) out.push_back({i * (nBits / 8) + k, static_cast<uint8_t>(1u << m)});
    }
    return out;
}

// Bits that a kept alpha protects.
bool IsAlphaBit(int nBits, bool bGray, uint64_t uByteInPixel, uint8_t uMask) {
    // At 16 bits only the top bit of the second byte counts, and only when the pixel is a colour.
    // At 32 bits it is the fourth byte and at 64 bits the last two. Other depths, 48 bits among
    // them, have nothing to protect.
    switch (nBits) {
    case 16: return !bGray && uByteInPixel == 1 && uMask == 0x80;
    case 32: return uByteInPixel == 3;
    case 64: return uByteInPixel >= 6;
    default: return false;
    }
}

// The expected row after a segment write, pixel by pixel and bit by bit.
Bytes ModelSegments(Bytes row, const Bytes &buffer, int nBits, bool bGray, int nOffset,
                    const std::vector<int32_t> &segs, bool bKeepAlpha) {
    // Segments are pairs of start and end with the end excluded. The condition k + 1 < size drops
    // an unpaired last number, and a pair whose end is not above its start copies nothing.
    for (size_t k = 0; k + 1 < segs.size(); k += 2) {
        for (int64_t s = segs[k]; s < segs[k + 1]; ++s) {
            // The offset moves only the target: buffer pixel s goes to row pixel nOffset + s.
            // Source and target can therefore start at different bits of a byte.
            const auto src = PixelBits(nBits, s);
            const auto dst = PixelBits(nBits, nOffset + s);
            for (size_t j = 0; j < src.size(); ++j) {
                // Zero is enough for packed and 12-bit depths, because IsAlphaBit answers false
                // for them whatever byte it is given.
                const uint64_t uFirst = nBits >= 8 && nBits != 12 ? (nOffset + s) * (nBits / 8) : 0;
                if (bKeepAlpha && IsAlphaBit(nBits, bGray, dst[j].uByte - uFirst, dst[j].uMask)) continue;
                const bool bit = buffer[src[j].uByte] & src[j].uMask;
                row[dst[j].uByte] = static_cast<uint8_t>(bit ? row[dst[j].uByte] | dst[j].uMask
                                                             : row[dst[j].uByte] & ~dst[j].uMask);
            }
        }
    }
    return row;
}

// Does no range check: uStart + n must not exceed the size of v.
Bytes Slice(const Bytes &v, uint64_t uStart, uint64_t n) { return Bytes(v.begin() + uStart, v.begin() + uStart + n); }

// Rounds down to the byte where the column begins: column 13 at 1 bit is in byte 1, and column 3
// at 12 bits starts at bit 36, in byte 4.
uint64_t ColumnByte(int nBits, int nCol) { return static_cast<uint64_t>(nCol) * nBits / 8; }

// ---- every storage form and depth --------------------------------------------------------

struct FormCase {
    Storage storage;
    int nBits;
};

// Gives names such as Tiles_12. They have to be unique within a suite, so a form must not be
// listed twice with the same depth.
std::string CaseName(const ::testing::TestParamInfo<FormCase> &info) {
    return std::string(Name(info.param.storage)) + "_" + std::to_string(info.param.nBits);
}

// Five forms at fourteen depths, three directly tiled cases and one compressed case make 74 in
// total. Compression is listed at 1 bit only.
std::vector<FormCase> AllForms() {
    std::vector<FormCase> out;
    for (Storage s : {Storage::kOneBlock, Storage::kTiles, Storage::kCaller, Storage::kGlobal, Storage::kFile})
        for (int nBits : {1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 48, 64}) out.push_back({s, nBits});
    // Tiles asked for directly: a small image is one tile.
    for (int nBits : {1, 12, 24}) out.push_back({Storage::kTilesOnly, nBits});
    out.push_back({Storage::kCompressed, 1});
    return out;
}

constexpr int kWidth = 37;  // rows with padding bits at every depth
constexpr int kHeight = 23; // several tiles, the last one short

// Keeps two copies of the same image: the bitmap under test and m_image, the bytes it is expected
// to hold. A test that writes must change both, or its final comparison fails.
class RowForms : public ::testing::TestWithParam<FormCase> {
protected:
    void SetUp() override {
        // The bitmap is built here and not as a plain member, because it has no default
        // constructor. Emplacing it in the optional also avoids a copy, which StoredBitmap
        // forbids.
        m_bitmap.emplace(GetParam().storage, kWidth, kHeight, GetParam().nBits);
        m_image = RandomBytes(m_bitmap->Size(), 1234 + GetParam().nBits);
        // Must happen before the rows are stored. Random padding bits would be lost in the runs,
        // and the image read back could then never equal m_image.
        if (IsCompressed()) ClearPadding(m_image, Line(), kWidth, 1);
        // Stores one row per call. Put and get return the number of bytes moved, so success is the
        // stride and not YX_OK.
        for (int r = 0; r < kHeight; ++r)
            ASSERT_EQ(Y_PutBitmapRow(B(), m_image.data() + r * Line(), r, Line()), static_cast<int>(Line()));
    }
    struct_YORL_Bitmap *B() { return &m_bitmap->b; }
    uint32_t Line() const { return m_bitmap->Line(); }
    bool IsCompressed() const { return GetParam().storage == Storage::kCompressed; }
    // Reads row by row through the function under test. It works for compressed storage too, where
    // Raw() has nothing to offer.
    Bytes Stored() {
        Bytes out(m_bitmap->Size());
        for (int r = 0; r < kHeight; ++r) EXPECT_EQ(Y_GetBitmapRow(B(), out.data() + r * Line(), r, Line()), static_cast<int>(Line()));
        return out;
    }

    std::optional<StoredBitmap> m_bitmap;
    // Expected bytes of the whole image. Write tests update it as they go, so that it also catches
    // damage to rows they did not mean to touch.
    Bytes m_image;
};

TEST_P(RowForms, WholeRowsLandWhereTheLayoutSays) {
    // Tested first, since it tells a wrong write from a wrong read: if this holds and the next
    // check fails, the fault lies in reading.
    if (auto raw = m_bitmap->Raw()) {
        EXPECT_EQ(*raw, m_image) << "stored bytes, read past the row functions";
    }
    EXPECT_EQ(Stored(), m_image);
    // Two rows per call, from every row: crosses every tile boundary.
    Bytes two(2 * Line());
    for (int r = 0; r + 1 < kHeight; ++r) {
        ASSERT_EQ(Y_GetBitmapRow(B(), two.data(), r, 2 * Line()), static_cast<int>(2 * Line()));
        ASSERT_EQ(two, Slice(m_image, r * Line(), 2 * Line())) << "rows " << r << "-" << r + 1;
    }
}

// Plain storage only: compressed row parts have their own test below.
class PlainRowForms : public RowForms {};

TEST_P(PlainRowForms, RowPartsStartAtTheColumnsByte) {
    const int nBits = GetParam().nBits;
    for (int nCol : {0, 1, 2, 5, 7, 8, 13, kWidth - 1}) {
        // The last start is kHeight - 3 because a part can run on into later rows. It starts less
        // than one stride into its row and is at most a stride and five bytes long, so it stays
        // within three rows.
        for (int nRow : {0, 4, kHeight - 3}) {
            const uint64_t uStart = nRow * Line() + ColumnByte(nBits, nCol);
            for (uint64_t n : {uint64_t{1}, uint64_t{3}, uint64_t{Line()}, uint64_t{Line() + 5}}) {
                Bytes got(n);
                // The column only picks the starting byte. At 1 bit, columns 8 and 13 both read
                // from byte 1, and no bits are shifted into place.
                ASSERT_EQ(Y_GetBitmapRowCol(B(), got.data(), nRow, nCol, static_cast<uint32_t>(n)),
                          static_cast<int>(n));
                ASSERT_EQ(got, Slice(m_image, uStart, n)) << "row " << nRow << " col " << nCol << " n " << n;
            }
        }
    }
    // Writes of row parts, across the end of a row into the next.
    for (int nRow : {0, 3, 9, kHeight - 3}) {
        // Spreads the starting columns without a random generator: rows 0, 3, 9 and 20 start at
        // columns 0, 21, 26 and 29.
        const int nCol = (nRow * 7) % kWidth;
        const uint64_t uStart = nRow * Line() + ColumnByte(nBits, nCol);
        const uint64_t n = Line() + 3;
        const Bytes part = RandomBytes(n, nRow);
        ASSERT_EQ(Y_PutBitmapRowCol(B(), part.data(), nRow, nCol, static_cast<uint32_t>(n)), static_cast<int>(n));
        // The copy works on whole bytes. At packed depths the write also replaces pixels that lie
        // before the column in the same byte.
        std::copy(part.begin(), part.end(), m_image.begin() + uStart);
    }
    if (auto raw = m_bitmap->Raw()) {
        EXPECT_EQ(*raw, m_image);
    }
    EXPECT_EQ(Stored(), m_image);
}

TEST_P(RowForms, PixelBytesAreTheBytesThatHoldThePixel) {
    const int nBits = GetParam().nBits;
    for (int nRow : {0, 11, kHeight - 1}) {
        for (int nCol = 0; nCol < kWidth; ++nCol) {
            // Starts as zeros, so that a byte written beyond the pixel shows up in the check on
            // the rest of the buffer, provided it is not zero itself.
            uint8_t out[8] = {};
            ASSERT_EQ(YxTestReadPixelBytes(B(), out, nRow, nCol), YX_OK);
            if (IsCompressed()) {
                // The byte of eight pixels that holds the column.
                EXPECT_EQ(out[0], m_image[nRow * Line() + nCol / 8]) << nRow << "," << nCol;
                continue;
            }
            const auto bits = PixelBits(nBits, nCol);
            // The bit list does not promise rising byte order, so the last byte is searched for
            // instead of taken from the end of the list.
            const uint64_t uFirst = bits.front().uByte, uLast = std::max_element(bits.begin(), bits.end(), [](auto a, auto b) { return a.uByte < b.uByte; })->uByte;
            const uint64_t uFrom = ColumnByte(nBits, nCol);
            ASSERT_EQ(uFrom, std::min(uFirst, uLast));
            // One byte for a pixel that fits, two when it straddles or has 12 bits, and otherwise
            // the full pixel size. Column 2 at 3 bits covers bits 6 to 8 and so needs two bytes.
            const uint64_t n = std::max(uFirst, uLast) - uFrom + 1;
            EXPECT_EQ(Bytes(out, out + n), Slice(m_image, nRow * Line() + uFrom, n)) << nRow << "," << nCol;
            EXPECT_EQ(Bytes(out + n, out + 8), Bytes(8 - n, 0)) << "no more bytes than the pixel's";
        }
    }
}

// Random segment lists are written to the kernel and to ModelSegments, and the complete image is
// compared after each write. The tries build on one another, so a failure late in the loop depends
// on the earlier writes.
TEST_P(RowForms, SegmentsWriteOnlyTheirPixels) {
    const int nBits = GetParam().nBits;
    const bool bGray = B()->nOrder == ORDER_GRAY;
    std::mt19937 rng(99 + nBits);
    for (int nTry = 0; nTry < 24; ++nTry) {
        const int nRow = static_cast<int>(rng() % kHeight);
        const int nOffset = static_cast<int>(rng() % 9);
        const bool bKeepAlpha = rng() & 1;
        // Rising segments inside the row (an empty one now and then).
        std::vector<int32_t> segs;
        int32_t x = static_cast<int32_t>(rng() % 3);
        while (true) {
            const int32_t e = x + static_cast<int32_t>(rng() % 9);
            // The limit applies to the target, offset included. The first segment ends at pixel 18
            // at the latest, so each try writes at least one pair before this stops the loop.
            if (nOffset + e > kWidth) break;
            segs.push_back(x);
            segs.push_back(e);
            // The gap may be zero, which gives two segments that touch; the shared boundary pixel
            // must be written by the second one only.
            x = e + static_cast<int32_t>(rng() % 6);
        }
        const Bytes buffer = RandomBytes(Line() + 8, nTry);
        // Taken through the row functions just before the write, so the model starts from what is
        // really stored, padding bits included.
        const Bytes before = Slice(Stored(), nRow * Line(), Line());
        ASSERT_EQ(Y_PutBitmapRowSegments(B(), buffer.data(), nRow, nOffset, segs.data(),
                                         static_cast<uint32_t>(segs.size()), bKeepAlpha),
                  YX_OK);
        Bytes want = ModelSegments(before, buffer, nBits, bGray, nOffset, segs, bKeepAlpha);
        if (IsCompressed()) ClearPadding(want, Line(), kWidth, 1);
        const Bytes all = Stored();
        ASSERT_EQ(Slice(all, nRow * Line(), Line()), want)
            << "row " << nRow << " offset " << nOffset << " alpha " << bKeepAlpha << " segments " << segs.size() / 2;
        // Carries the expected row into m_image, after which the complete image must agree. A
        // write that spills into a neighbouring row fails there.
        std::copy(want.begin(), want.end(), m_image.begin() + nRow * Line());
        ASSERT_EQ(all, m_image) << "other rows unchanged";
    }
    if (auto raw = m_bitmap->Raw()) {
        EXPECT_EQ(*raw, m_image);
    }
}

TEST_P(RowForms, RangesOutsideTheImageAreRefused) {
    Bytes buf(3 * Line(), 0xAB);
    // Compressed rows report a bad column as a parameter error and plain storage reports it as a
    // range error. A bad row number gives YX_ERR_RANGE in both.
    const int nColError = IsCompressed() ? YX_ERR_PARAMETER : YX_ERR_RANGE;
    EXPECT_EQ(Y_GetBitmapRow(B(), buf.data(), -1, Line()), YX_ERR_RANGE);
    EXPECT_EQ(Y_GetBitmapRow(B(), buf.data(), kHeight, Line()), YX_ERR_RANGE);
    EXPECT_EQ(Y_PutBitmapRow(B(), buf.data(), kHeight, Line()), YX_ERR_RANGE);
    EXPECT_EQ(Y_GetBitmapRowCol(B(), buf.data(), 0, -1, 1), nColError);
    EXPECT_EQ(Y_PutBitmapRowCol(B(), buf.data(), 0, -8, 1), nColError);
    if (!IsCompressed()) {
        // The starting row is valid in these calls, and only the length runs over the end of the
        // image. One byte too many is enough to refuse the whole call.
        EXPECT_EQ(Y_GetBitmapRow(B(), buf.data(), kHeight - 1, 2 * Line()), YX_ERR_RANGE);
        EXPECT_EQ(Y_PutBitmapRow(B(), buf.data(), kHeight - 1, Line() + 1), YX_ERR_RANGE);
        EXPECT_EQ(Y_PutBitmapRowCol(B(), buf.data(), kHeight - 1, kWidth - 1, Line()), YX_ERR_RANGE);
        // The column times the depth no longer fits 32 bits at the deeper formats. A product that
        // wrapped round could look like a small offset inside the row and be accepted.
        EXPECT_EQ(Y_GetBitmapRowCol(B(), buf.data(), 0, 1 << 30, 1), YX_ERR_RANGE);
        EXPECT_EQ(Y_GetBitmapRowCol(B(), buf.data(), 0, kWidth, 1), YX_ERR_RANGE) << "a column past the pixels";
    } else {
        EXPECT_EQ(Y_GetBitmapRowCol(B(), buf.data(), 0, kWidth, 1), YX_ERR_PARAMETER);
    }
    uint8_t px[8];
    EXPECT_LT(YxTestReadPixelBytes(B(), px, kHeight, 0), 0);
    EXPECT_LT(YxTestReadPixelBytes(B(), px, 0, kWidth), 0);
    // The first pair is valid and the second ends at 38 in a row of 37 pixels. Since nothing may
    // be stored, the complete list has to be checked before the first pixel is written.
    const int32_t outside[] = {0, 2, kWidth - 2, kWidth + 1};
    EXPECT_EQ(Y_PutBitmapRowSegments(B(), buf.data(), 1, 0, outside, 4, 0), YX_ERR_RANGE);
    EXPECT_EQ(Y_PutBitmapRowSegments(B(), buf.data(), 1, 3, outside, 2 * 1 + 2, 0), YX_ERR_RANGE);
    // With offset 4 the target would start at pixel 2, inside the row. The refusal is due to the
    // source, which would begin two pixels before the buffer.
    const int32_t negative[] = {-2, 3};
    EXPECT_EQ(Y_PutBitmapRowSegments(B(), buf.data(), 1, 4, negative, 2, 0), YX_ERR_RANGE);
    EXPECT_EQ(Y_PutBitmapRowSegments(B(), buf.data(), kHeight, 0, outside, 2, 0), YX_ERR_RANGE);
    EXPECT_EQ(Stored(), m_image) << "nothing was written";
}

INSTANTIATE_TEST_SUITE_P(Forms, RowForms, ::testing::ValuesIn(AllForms()), CaseName);

// Derived from AllForms() by taking out the compressed case, so that a form added there is tested
// in both suites without a second list to maintain.
std::vector<FormCase> PlainForms() {
    std::vector<FormCase> out = AllForms();
    out.erase(std::remove_if(out.begin(), out.end(), [](const FormCase &c) { return c.storage == Storage::kCompressed; }),
              out.end());
    return out;
}
INSTANTIATE_TEST_SUITE_P(Forms, PlainRowForms, ::testing::ValuesIn(PlainForms()), CaseName);

// ---- single behaviours ----------------------------------------------------------------------

TEST(RowsTest, ColumnByteExamples) {
    struct Case {
        int nBits, nCol;
        uint32_t uByte;
    };
    // The expected byte is nBits * nCol / 8, rounded down: 3 bits at column 3 is bit 9, in byte 1,
    // and 2 bits at column 15 is bit 30, in byte 3.
    for (const Case &c : {Case{1, 13, 1}, Case{12, 3, 4}, Case{4, 5, 2}, Case{3, 3, 1}, Case{24, 2, 6},
                          Case{48, 1, 6}, Case{2, 15, 3}}) {
        StoredBitmap sb(Storage::kOneBlock, 40, 2, c.nBits);
        const Bytes image = RandomBytes(sb.Size(), c.nBits);
        Y_PutBitmapRow(&sb.b, image.data(), 0, sb.Size());
        uint8_t got[2];
        // Reads from row 1 and not from row 0, so the stride has to be added to the column's byte
        // as well.
        ASSERT_EQ(Y_GetBitmapRowCol(&sb.b, got, 1, c.nCol, 2), 2);
        EXPECT_EQ(Bytes(got, got + 2), Slice(image, sb.Line() + c.uByte, 2)) << c.nBits << " bits, col " << c.nCol;
    }
}

TEST(RowsTest, RowCacheFollowsSequentialAndRandomAccess) {
    for (Storage s : {Storage::kOneBlock, Storage::kFile}) {
        StoredBitmap sb(s, 10, 120, 24);
        const Bytes image = RandomBytes(sb.Size(), 5);
        ASSERT_EQ(Y_PutBitmapRow(&sb.b, image.data(), 0, sb.Size()), static_cast<int>(sb.Size()));
        Bytes row(sb.Line());
        // The order mixes steps to the next row, steps back and long jumps, so the cached offset
        // is moved both ways and also worked out afresh.
        for (int nRow : {5, 6, 7, 6, 100, 99, 0}) {
            ASSERT_EQ(Y_GetBitmapRow(&sb.b, row.data(), nRow, sb.Line()), static_cast<int>(sb.Line()));
            EXPECT_EQ(row, Slice(image, nRow * sb.Line(), sb.Line())) << Name(s) << " row " << nRow;
            EXPECT_EQ(sb.b.nCachedRow, nRow);
            // Cached row and cached offset form a pair: the offset is the byte where that row
            // begins. Changing one without the other would send a later access to a neighbouring
            // row to the wrong place.
            EXPECT_EQ(sb.b.nCachedRowOffset, static_cast<int32_t>(nRow * sb.Line()));
        }
    }
}

// A cache taken from an outside record image cannot move an access out of
// the block, and extreme cached rows are plain numbers.
TEST(RowsTest, ForeignRowCacheStaysInsideTheBlock) {
    StoredBitmap sb(Storage::kOneBlock, 10, 8, 8);
    const Bytes image = RandomBytes(sb.Size(), 3);
    Y_PutBitmapRow(&sb.b, image.data(), 0, sb.Size());
    Bytes row(sb.Line());
    // The distance from row 3 to INT32_MIN does not fit in 32 bits. Neither value is near row 3,
    // so the false offset must be ignored and the row found from its number.
    for (int32_t nCached : {INT32_MAX, INT32_MIN}) {
        sb.b.nCachedRow = nCached;
        sb.b.nCachedRowOffset = 0x7FFFFFF0;
        ASSERT_EQ(Y_GetBitmapRow(&sb.b, row.data(), 3, sb.Line()), static_cast<int>(sb.Line()));
        EXPECT_EQ(row, Slice(image, 3 * sb.Line(), sb.Line()));
    }
    // Row 2 is next to row 3, so the cached offset is used here and leads far outside the block.
    // The bounds check therefore has to look at the final offset, not only at the row number.
    sb.b.nCachedRow = 2;
    sb.b.nCachedRowOffset = 0x7FFFFFF0;
    EXPECT_EQ(Y_GetBitmapRow(&sb.b, row.data(), 3, sb.Line()), YX_ERR_RANGE);
    // Row 1 is valid in itself, so this refusal also shows that the failed read before it left the
    // cached pair as it was.
    EXPECT_EQ(Y_PutBitmapRow(&sb.b, row.data(), 1, sb.Line()), YX_ERR_RANGE);
}

TEST(RowsTest, ThreeBitPixelBytes) {
    StoredBitmap sb(Storage::kOneBlock, 16, 1, 3);
    const uint8_t row[8] = {0b10100101, 0b11000011, 0x5A, 0, 0, 0, 0, 0};
    Y_PutBitmapRow(&sb.b, row, 0, 8);
    uint8_t out[2] = {0xEE, 0xEE};
    ASSERT_EQ(YxTestReadPixelBytes(&sb.b, out, 0, 2), YX_OK) << "bits 6-8 straddle a byte";
    EXPECT_EQ(out[0], row[0]);
    EXPECT_EQ(out[1], row[1]);
    // The marker is set again because the previous call stored a real byte there; without it the
    // last check would fail.
    out[1] = 0xEE;
    ASSERT_EQ(YxTestReadPixelBytes(&sb.b, out, 0, 1), YX_OK) << "bits 3-5 lie in one byte";
    EXPECT_EQ(out[0], row[0]);
    EXPECT_EQ(out[1], 0xEE);
}

TEST(RowsTest, SegmentExampleOnEightBits) {
    StoredBitmap sb(Storage::kOneBlock, 24, 1, 8);
    Bytes row(24, 0), buffer(24);
    for (int i = 0; i < 24; ++i) buffer[i] = static_cast<uint8_t>(100 + i);
    Y_PutBitmapRow(&sb.b, row.data(), 0, 24);
    const int32_t segs[] = {2, 5, 8, 9};
    ASSERT_EQ(Y_PutBitmapRowSegments(&sb.b, buffer.data(), 0, 10, segs, 4, 0), YX_OK);
    Bytes got(24);
    Y_GetBitmapRow(&sb.b, got.data(), 0, 24);
    Bytes want(24, 0);
    // Buffer pixels 2, 3 and 4 go to 12, 13 and 14, and pixel 8 goes to 18. The values come from
    // the source index: 102 at position 12, not 112.
    want[12] = 102, want[13] = 103, want[14] = 104, want[18] = 108;
    EXPECT_EQ(got, want);
    // No segments, odd counts and empty segments change nothing.
    EXPECT_EQ(Y_PutBitmapRowSegments(&sb.b, buffer.data(), 0, 0, segs, 0, 0), YX_OK);
    // A null buffer and a null list are accepted when there are no segments. The calls further
    // down show that each is refused once there is a pair to write.
    EXPECT_EQ(Y_PutBitmapRowSegments(&sb.b, nullptr, 0, 0, nullptr, 0, 0), YX_OK);
    EXPECT_EQ(Y_PutBitmapRowSegments(&sb.b, buffer.data(), 0, 0, segs, 1, 0), YX_OK);
    // The second pair runs backwards, from 9 to 3, and counts as empty just like 5 to 5, instead
    // of being an error.
    const int32_t empty[] = {5, 5, 9, 3};
    EXPECT_EQ(Y_PutBitmapRowSegments(&sb.b, buffer.data(), 0, 0, empty, 4, 0), YX_OK);
    Y_GetBitmapRow(&sb.b, got.data(), 0, 24);
    EXPECT_EQ(got, want);
    EXPECT_EQ(Y_PutBitmapRowSegments(&sb.b, nullptr, 0, 0, segs, 2, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_PutBitmapRowSegments(&sb.b, buffer.data(), 0, 0, nullptr, 2, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_PutBitmapRowSegments(nullptr, buffer.data(), 0, 0, segs, 2, 0), YX_ERR_BITMAP);
}

TEST(RowsTest, KeptAlphaByDepthAndOrder) {
    struct Case {
        int nBits;
        int nOrder;
        Bytes kept; // per pixel byte: the mask of bits the destination keeps
    };
    // The two 16-bit cases differ only in nOrder, and that alone decides whether the top bit is
    // alpha or part of a gray value.
    const Case cases[] = {
        {16, ORDER_BGR, {0x00, 0x80}},
        {16, ORDER_GRAY, {0x00, 0x00}},
        {32, ORDER_BGR, {0, 0, 0, 0xFF}},
        {48, ORDER_BGR, {0, 0, 0, 0, 0, 0}},
        {64, ORDER_RGB, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
    };
    for (const Case &c : cases) {
        StoredBitmap sb(Storage::kOneBlock, 8, 1, c.nBits);
        sb.b.nOrder = c.nOrder;
        const uint32_t uUnit = c.nBits / 8;
        const Bytes dst = RandomBytes(sb.Line(), 1), src = RandomBytes(sb.Line(), 2);
        Y_PutBitmapRow(&sb.b, dst.data(), 0, sb.Line());
        // Source pixels 1 and 2 go to target pixels 3 and 4. The pixels around them must stay as
        // they were, which the comparison of the whole row covers.
        const int32_t segs[] = {1, 3};
        ASSERT_EQ(Y_PutBitmapRowSegments(&sb.b, src.data(), 0, 2, segs, 2, 1), YX_OK);
        Bytes got(sb.Line());
        Y_GetBitmapRow(&sb.b, got.data(), 0, sb.Line());
        Bytes want = dst;
        for (uint32_t px = 1; px < 3; ++px)
            for (uint32_t k = 0; k < uUnit; ++k) {
                const uint8_t m = c.kept[k];
                // Takes the bits under the mask from the old target and the others from the
                // source. With 0x80, the top bit stays and the seven lower ones are replaced.
                want[(px + 2) * uUnit + k] = static_cast<uint8_t>((dst[(px + 2) * uUnit + k] & m) | (src[px * uUnit + k] & ~m));
            }
        EXPECT_EQ(got, want) << c.nBits << " bits, order " << c.nOrder;
    }
}

// Unaligned bit phases of packed depths: every offset against every start.
TEST(RowsTest, PackedSegmentsAtEveryBitPhase) {
    for (int nBits : {1, 2, 3, 5, 7}) {
        StoredBitmap sb(Storage::kOneBlock, 48, 1, nBits);
        for (int nOffset = 0; nOffset < 9; ++nOffset) {
            for (int s = 0; s < 9; ++s) {
                // The lengths include one short of a byte, exactly a byte and one more, so runs
                // inside a byte and runs across whole bytes both occur. The farthest write ends at
                // 8 + 8 + 17 = 33 pixels, within the row of 48.
                for (int nLen : {1, 2, 7, 8, 9, 17}) {
                    const Bytes dst = RandomBytes(sb.Line(), s * 7 + nOffset), src = RandomBytes(sb.Line(), nLen);
                    Y_PutBitmapRow(&sb.b, dst.data(), 0, sb.Line());
                    const std::vector<int32_t> segs = {s, s + nLen};
                    ASSERT_EQ(Y_PutBitmapRowSegments(&sb.b, src.data(), 0, nOffset, segs.data(), 2, 0), YX_OK);
                    Bytes got(sb.Line());
                    Y_GetBitmapRow(&sb.b, got.data(), 0, sb.Line());
                    ASSERT_EQ(got, ModelSegments(dst, src, nBits, false, nOffset, segs, false))
                        << nBits << " bits, offset " << nOffset << ", start " << s << ", length " << nLen;
                }
            }
        }
    }
}

TEST(RowsTest, MissingStorageAndArguments) {
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 8, 2, 8);
    uint8_t row[8];
    // The row functions report absent storage as YX_ERR_NO_MEMORY and keep YX_ERR_BITMAP for a
    // null bitmap, so a caller can tell the two apart.
    EXPECT_EQ(Y_GetBitmapRow(&b, row, 0, 8), YX_ERR_NO_MEMORY) << "never allocated";
    EXPECT_EQ(Y_PutBitmapRow(&b, row, 0, 8), YX_ERR_NO_MEMORY);
    EXPECT_EQ(YxTestReadPixelBytes(&b, row, 0, 0), YX_ERR_NO_MEMORY);
    const int32_t segs[] = {0, 1};
    EXPECT_EQ(Y_PutBitmapRowSegments(&b, row, 0, 0, segs, 2, 0), YX_ERR_NO_MEMORY);
    EXPECT_EQ(Y_GetBitmapRow(nullptr, row, 0, 8), YX_ERR_BITMAP);
    EXPECT_EQ(Y_PutBitmapRowCol(nullptr, row, 0, 0, 8), YX_ERR_BITMAP);
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
    EXPECT_EQ(Y_GetBitmapRow(&b, nullptr, 0, 8), YX_ERR_PARAMETER);
    // A count of zero moves nothing and returns 0, even with a null buffer; the buffer is required
    // only when there are bytes to move.
    EXPECT_EQ(Y_GetBitmapRow(&b, nullptr, 0, 0), 0);
    // The count comes back as an int, which cannot hold 0x80000000. Such a result would look like
    // an error code, so the count itself is refused.
    EXPECT_EQ(Y_GetBitmapRow(&b, row, 0, 0x80000000u), YX_ERR_PARAMETER);
    Y_FreeBitmap(&b);
}

// File storage reports its seek, read and write failures; a short read
// returns what it moved.
TEST(RowsTest, FileStorageFailures) {
    StoredBitmap sb(Storage::kFile, 8, 4, 8);
    Bytes row(8, 1);
    EXPECT_EQ(Y_GetBitmapRow(&sb.b, row.data(), 0, 8), 0) << "nothing stored yet";
    // Writing row 1 of an empty file leaves it 16 bytes long. The next read asks for 16 bytes from
    // offset 8, finds only 8 and returns that count instead of an error.
    ASSERT_EQ(Y_PutBitmapRow(&sb.b, row.data(), 1, 8), 8);
    EXPECT_EQ(Y_GetBitmapRow(&sb.b, row.data(), 1, 16), 8) << "short read";

    // The handle is swapped several times below. The original must be put back at the end, or the
    // destructor would be left with a false handle and the real file would stay open.
    const HANDLE hFile = sb.b.hData;
    const std::string name = static_cast<const char *>(sb.b.pData);
    sb.b.hData = reinterpret_cast<HANDLE>(Y_OsOpen(name.c_str(), Y_O_RDONLY, Y_S_IREAD | Y_S_IWRITE));
    EXPECT_EQ(Y_PutBitmapRow(&sb.b, row.data(), 2, 8), YX_ERR_WRITE);
    const int32_t segs[] = {0, 3};
    // A segment write reads the row, changes it and writes it back. With a read-only file the
    // first step succeeds and the last one fails, hence YX_ERR_WRITE.
    EXPECT_EQ(Y_PutBitmapRowSegments(&sb.b, row.data(), 1, 0, segs, 2, 0), YX_ERR_WRITE);
    Y_OsClose(reinterpret_cast<YFILE>(sb.b.hData));
    sb.b.hData = reinterpret_cast<HANDLE>(Y_OsOpen(name.c_str(), Y_O_WRONLY, Y_S_IREAD | Y_S_IWRITE));
    EXPECT_EQ(Y_GetBitmapRow(&sb.b, row.data(), 1, 8), YX_ERR_READ);
    uint8_t px;
    EXPECT_EQ(YxTestReadPixelBytes(&sb.b, &px, 1, 0), YX_ERR_READ);
    // Now the file can only be written, so the same call already fails at its first step and
    // reports the read.
    EXPECT_EQ(Y_PutBitmapRowSegments(&sb.b, row.data(), 1, 0, segs, 2, 0), YX_ERR_READ);
    Y_OsClose(reinterpret_cast<YFILE>(sb.b.hData));
    sb.b.hData = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x7FFF0001));
    EXPECT_EQ(Y_GetBitmapRow(&sb.b, row.data(), 1, 8), YX_ERR_SEEK) << "a handle that is no file";
    EXPECT_EQ(Y_PutBitmapRow(&sb.b, row.data(), 1, 8), YX_ERR_SEEK);
    sb.b.hData = hFile;
}

// Compressed rows read and written as plain bits at byte columns, also several
// rows in one call, and never-stored rows read as 0-bits.
TEST(RowsTest, CompressedRowParts) {
    StoredBitmap sb(Storage::kCompressed, 64, 5, 1);
    Bytes zero(8, 0), got(16, 0xEE);
    // The buffer was filled with 0xEE before, so the zeros must really have been written by the
    // call and not just left over.
    ASSERT_EQ(Y_GetBitmapRow(&sb.b, got.data(), 3, 8), 8);
    EXPECT_EQ(Slice(got, 0, 8), zero);
    uint8_t px = 0xEE;
    ASSERT_EQ(YxTestReadPixelBytes(&sb.b, &px, 3, 60), YX_OK);
    EXPECT_EQ(px, 0) << "a never-stored row holds 0-bits";
    Bytes image = RandomBytes(40, 7);
    for (int r = 0; r < 5; ++r) ASSERT_EQ(Y_PutBitmapRow(&sb.b, image.data() + 8 * r, r, 8), 8);
    ASSERT_EQ(Y_GetBitmapRow(&sb.b, got.data(), 1, 16), 16);
    EXPECT_EQ(got, Slice(image, 8, 16)) << "two consecutive rows";
    ASSERT_EQ(Y_GetBitmapRowCol(&sb.b, got.data(), 2, 21, 3), 3) << "column 21 is read from byte 2";
    // Row 2 begins at byte 16 of the image, and column 21 lies in byte 2 of its row, so the
    // expected bytes start at 18.
    EXPECT_EQ(Slice(got, 0, 3), Slice(image, 16 + 2, 3));
    const Bytes part = RandomBytes(3, 8);
    ASSERT_EQ(Y_PutBitmapRowCol(&sb.b, part.data(), 4, 40, 3), 3);
    // Row 4 begins at byte 32 and column 40 at byte 5. Only three bytes in the middle are
    // replaced, so the rest of the compressed row has to survive being coded again.
    std::copy(part.begin(), part.end(), image.begin() + 32 + 5);
    Bytes all(40);
    ASSERT_EQ(Y_GetBitmapRow(&sb.b, all.data(), 0, 40), 40);
    EXPECT_EQ(all, image);
    EXPECT_EQ(Y_GetBitmapRowCol(&sb.b, got.data(), 0, 64, 1), YX_ERR_PARAMETER);
}

} // namespace
