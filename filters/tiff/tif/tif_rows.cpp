// The row pipeline: strips and tiles are decoded band by band (a strip, or
// one row of tiles), separate planes side by side so that they interleave
// row by row, and each row is turned into a row of the bitmap and delivered.
#include "bit_reverse.h"
#include "packbits.h"
#include "tif_load.h"

#ifdef YX_TIF_FAX
#include "fax_codec.h"
#endif

#include <algorithm>
#include <cstring>
#include <memory>

namespace yx::tif {
namespace {

// Largest decoded band the pipeline takes.
constexpr uint64_t kMaxBandBytes = uint64_t{1} << 28;
// Rows of a strip decoded in one go.
constexpr size_t kChunkBytes = 256 * 1024;

// How the bytes of a strip or tile are reached: kRaw is fetched from the file as rows are asked
// for, while kLzw, kPackBits and kFax work from a copy of the coded data in memory. kEmpty is what
// Start sets before it has found data; Read answers it with zero rows and YX_ERR_READ.
enum class Kind { kEmpty, kRaw, kLzw, kPackBits, kFax };

// Filled once by Pipeline::Plan and only read afterwards. Image rows and stored rows are different
// units: for YCbCr data one stored row carries vsub image rows, otherwise the two are equal.
struct Geometry {
    uint32_t width = 0, height = 0;
    uint32_t tw = 0;          // pixels across one strip or tile
    uint32_t across = 1;      // tiles across
    uint32_t rowsPerUnit = 0; // image rows of one strip or tile
    // Stored rows of a full strip or tile: rowsPerUnit, or for YCbCr that number divided by vsub
    // and rounded up.
    uint32_t storedPerUnit = 0;
    uint32_t down = 0;
    int planes = 1;
    int planeBits = 0;        // bits of one pixel within a plane
    int planeSamples = 1;
    // Bytes of one stored row of one strip or tile, within one plane.
    size_t unitRowBytes = 0;
    // Distance between stored rows in a band buffer: unitRowBytes times across, so the tiles of a
    // row lie side by side.
    size_t bandStride = 0;
    bool tiled = false;
    bool ycc = false;
    // Pixels that share one chroma pair, across and down. They stay 1 unless the page is YCbCr.
    int hsub = 1, vsub = 1;
};

// One strip or tile being decoded.
class Unit {
public:
    // Can be called again for the next strip or tile: position and kind are reset, while the LZW
    // and fax decoder objects are kept and restarted. Coded data is read completely here;
    // uncompressed data is left in the file until Read.
    int Start(const LoadJob &job, const Geometry &g, uint32_t index) {
        const TiffPageInfo &pg = *job.pg;
        m_h = job.c->hFile;
        m_kind = Kind::kEmpty;
        m_pos = 0;
        m_len = 0;
        // a strip or tile that is not in the file ends the load: the rows
        // after it are missing, not blank
        if (index >= static_cast<uint32_t>(pg.nStripCount) || index >= pg.offsets.size() ||
            index >= pg.counts.size())
            return YX_ERR_READ;
        const uint32_t off = pg.offsets[index];
        const uint32_t size = job.c->uFileSize;
        if (off == 0 || off >= size || pg.counts[index] == 0) return YX_ERR_READ;
        m_off = off;
        // A byte count that runs past the end of the file is cut to what is there: offset 900 and
        // count 300 in a file of 1000 bytes give 100. The shortage shows up in Read, and only if
        // the rows need the lost bytes.
        m_len = std::min<uint32_t>(pg.counts[index], size - off);
        // A tile can be marked as stored uncompressed even though the page names a compression, so
        // the kind belongs to each tile. Prepare therefore asks kind() and not only the page.
        const bool raw = index < pg.tileRaw.size() && pg.tileRaw[index];
        switch (raw ? kNone : pg.nCompression) {
        case kNone: m_kind = Kind::kRaw; return YX_OK;
        case kLzw: m_kind = Kind::kLzw; break;
        case kPackBits: m_kind = Kind::kPackBits; break;
        case kHuffman: case kGroup3: case kGroup4: m_kind = Kind::kFax; break;
        default: return -15;
        }
        m_data.resize(m_len);
        const int st = flt::ReadAt(m_h, m_off, m_data.data(), m_len);
        if (st != YX_OK) return YX_ERR_READ;
        if (m_kind == Kind::kLzw) {
            if (!m_lzw) m_lzw = std::make_unique<LzwDecoder>();
            m_lzw->Start(m_data.data(), m_data.size());
        } else if (m_kind == Kind::kPackBits) {
            // This reverses the coded bytes, before any packet is parsed. It is separate from the
            // nFillOrder reversal in Prepare, which works on the decoded rows.
            if (pg.bOiG) flt::ReverseBits(m_data.data(), m_data.size());
        } else if (m_kind == Kind::kFax) {
#ifdef YX_TIF_FAX
            fax::CodingParams cp;
            // Bit 0 of the Group 3 options selects two-dimensional coding. A kHuffman page also
            // ends up with FILE_FAX_G4 here; the modifiedHuffman flag set next is what tells it
            // apart from a kGroup4 page.
            cp.format = pg.nCompression == kGroup3 ? ((pg.nGroup3Options & 1) ? FILE_FAX_G3_2D : FILE_FAX_G3_1D)
                                                   : FILE_FAX_G4;
            cp.modifiedHuffman = pg.nCompression == kHuffman;
            cp.width = g.tw;
            // The decoder takes care of the bit order itself, so Prepare leaves fax rows alone;
            // reversing them there as well would mirror the pixels in each byte.
            cp.lsbFirst = pg.nFillOrder == 2;
            if (!m_fax) m_fax = std::make_unique<fax::Decoder>();
            const int fs = m_fax->StartMemory(cp, m_data.data(), m_data.size());
            if (fs != YX_OK) return fs;
#else
            (void)g;
            return YX_ERR_NOT_AVAILABLE;
#endif
        }
        return YX_OK;
    }

    // Decodes rows of rowBytes each, stride apart; data that ends before the
    // rows do gives -7 (the rows are still filled, zero or as the decoder
    // ends them).
    int Read(uint8_t *dst, uint32_t rows, size_t rowBytes, size_t stride) {
        switch (m_kind) {
        case Kind::kEmpty:
            for (uint32_t r = 0; r < rows; ++r) std::memset(dst + r * stride, 0, rowBytes);
            return YX_ERR_READ;
        case Kind::kRaw: {
            bool full = true;
            // With no gap between rows the whole block is one file read instead of one per row.
            if (stride == rowBytes) return ReadRaw(dst, rows * rowBytes) ? YX_OK : YX_ERR_READ;
            // ReadRaw stands in front of the && so that it still runs after a short row: the later
            // rows get zeroed and the position keeps advancing. The LZW loop below is ordered the
            // same way.
            for (uint32_t r = 0; r < rows; ++r) full = ReadRaw(dst + r * stride, rowBytes) && full;
            return full ? YX_OK : YX_ERR_READ;
        }
        case Kind::kLzw: {
            bool full = true;
            if (stride == rowBytes) {
                full = m_lzw->Decode(dst, rows * rowBytes) == rows * rowBytes;
            } else {
                for (uint32_t r = 0; r < rows; ++r)
                    full = m_lzw->Decode(dst + r * stride, rowBytes) == rowBytes && full;
            }
            return full ? YX_OK : YX_ERR_READ;
        }
        case Kind::kPackBits:
            for (uint32_t r = 0; r < rows; ++r) {
                uint8_t *row = dst + r * stride;
                size_t used = 0;
                // Here m_pos counts coded bytes consumed, not decoded ones. Each row starts where
                // the packets of the previous row ended.
                const size_t left = m_pos < m_data.size() ? m_data.size() - m_pos : 0;
                // a packet stream that runs short leaves the rest of the row zero
                std::memset(row, 0, rowBytes);
                const int got = flt::PackBitsDecode(m_data.data() + m_pos, left, &used, row, rowBytes);
                m_pos += used;
                if (got != YX_OK) return YX_ERR_READ;
            }
            return YX_OK;
        case Kind::kFax: {
#ifdef YX_TIF_FAX
            // The result is the number of rows decoded, or a negative error that is passed on.
            // Rows from n on are zeroed, and a decoder that ran out of data counts as short even
            // when it returned every row.
            const int n = m_fax->DecodePacked(dst, stride, static_cast<int>(rows));
            if (n < 0) return n;
            for (uint32_t r = static_cast<uint32_t>(n); r < rows; ++r) std::memset(dst + r * stride, 0, rowBytes);
            if (static_cast<uint32_t>(n) < rows || m_fax->Starved()) return YX_ERR_READ;
#endif
            return YX_OK;
        }
        }
        return YX_OK;
    }

    // Passes rows by without decoding them (uncompressed data only).
    bool Skip(uint32_t rows, size_t rowBytes) {
        // Moving m_pos is enough for raw data because rows have a fixed size. Coded rows do not,
        // so false tells the caller to decode them even if nobody wants them.
        if (m_kind != Kind::kRaw && m_kind != Kind::kEmpty) return false;
        m_pos += static_cast<uint64_t>(rows) * rowBytes;
        return true;
    }

    Kind kind() const { return m_kind; }

private:
    // Clips the read to the strip, zeroes what could not be read and moves m_pos by the full n in
    // either case, so the next row starts at its proper place even after a failed read. True only
    // if all n bytes came from the file.
    bool ReadRaw(uint8_t *dst, size_t n) {
        size_t got = 0;
        if (m_pos < m_len) {
            const size_t want = std::min<uint64_t>(n, m_len - m_pos);
            if (flt::ReadAt(m_h, int64_t{m_off} + static_cast<int64_t>(m_pos), dst, static_cast<uint32_t>(want)) ==
                YX_OK)
                got = want;
        }
        if (got < n) std::memset(dst + got, 0, n - got);
        m_pos += n;
        return got == n;
    }

    YFILE m_h = -1;
    Kind m_kind = Kind::kEmpty;
    // Start keeps m_off + m_len within the file size.
    uint32_t m_off = 0, m_len = 0;
    // For raw data an offset into the strip, for PackBits an offset into m_data; the LZW and fax
    // decoders keep their own position.
    uint64_t m_pos = 0;
    std::vector<uint8_t> m_data;
    std::unique_ptr<LzwDecoder> m_lzw;
#ifdef YX_TIF_FAX
    std::unique_ptr<fax::Decoder> m_fax;
#endif
};

// A page without sample sizes gives false, so callers do not treat it as uniform.
bool AllSamples(const TiffPageInfo &pg, int bits) {
    if (pg.nSampleSizes < 1) return false;
    for (int i = 0; i < pg.nSampleSizes; ++i)
        if (pg.nSampleBits[i] != bits) return false;
    return true;
}

// Plan fixes the geometry and the buffers, then Run repeats decode, Prepare and Emit for each
// band. Prepare works on a single plane's strip or tile; Emit joins the planes, converts the row
// and hands it to the callback.
class Pipeline {
public:
    Pipeline(LoadJob &job) : m_job(job), m_pg(*job.pg), m_rb(job.rb) {}

    // Rows go out from top to bottom. The first status other than YX_OK, from decoding or from the
    // callback, ends the run; rows delivered before that stay delivered.
    int Run() {
        int st = Plan();
        if (st != YX_OK) return st;
        // One unit per plane, because the planes of a strip advance in step and each needs its own
        // decoder state. Tiles are decoded to their end one after another, so units[0] serves them
        // all.
        std::vector<Unit> units(static_cast<size_t>(m_g.planes));
        for (uint32_t d = 0; d < m_g.down; ++d) {
            const uint32_t y0 = d * m_g.rowsPerUnit;
            // The last strip or row of tiles may reach past the image. With height 100 and 32 rows
            // per unit, d = 3 starts at row 96 and only 4 rows are decoded.
            const uint32_t imgRows = std::min(m_g.rowsPerUnit, m_g.height - y0);
            const uint32_t stored = m_g.ycc ? (imgRows + m_g.vsub - 1) / m_g.vsub : imgRows;
            if (m_g.tiled) {
                for (int p = 0; p < m_g.planes; ++p) {
                    for (uint32_t a = 0; a < m_g.across; ++a) {
                        st = units[0].Start(m_job, m_g, Index(p, d, a));
                        if (st != YX_OK) return st;
                        uint8_t *dst = m_band[p].data() + a * m_g.unitRowBytes;
                        st = units[0].Read(dst, stored, m_g.unitRowBytes, m_g.bandStride);
                        if (st != YX_OK) return st;
                        Prepare(units[0].kind(), dst, stored);
                    }
                }
                st = Emit(y0, 0, stored);
                if (st != YX_OK) return st;
                continue;
            }
            for (int p = 0; p < m_g.planes; ++p) {
                st = units[p].Start(m_job, m_g, Index(p, d, 0));
                if (st != YX_OK) return st;
            }
            for (uint32_t r = 0; r < stored; r += m_chunk) {
                const uint32_t n = std::min(m_chunk, stored - r);
                bool skipped = false;
                // YCbCr is left out because r counts stored rows there, so y0 + r would not be an
                // image row. Its unwanted rows are decoded and then dropped by Deliver.
                if (m_job.bArea && !m_g.ycc) {
                    const uint32_t first = y0 + r, last = first + n;
                    // nBottom is exclusive, like last. With nTop = 100 a chunk of rows 0 to 99 has
                    // last = 100 and is passed over.
                    if (last <= static_cast<uint32_t>(m_job.nTop) || first >= static_cast<uint32_t>(m_job.nBottom)) {
                        skipped = true;
                        for (int p = 0; p < m_g.planes; ++p)
                            if (!units[p].Skip(n, m_g.unitRowBytes)) skipped = false;
                    }
                }
                if (skipped) continue;
                for (int p = 0; p < m_g.planes; ++p) {
                    st = units[p].Read(m_band[p].data(), n, m_g.unitRowBytes, m_g.bandStride);
                    if (st != YX_OK) return st;
                    Prepare(units[p].kind(), m_band[p].data(), n);
                }
                st = Emit(y0, r, n);
                if (st != YX_OK) return st;
            }
        }
        return YX_OK;
    }

private:
    uint32_t Index(int p, uint32_t d, uint32_t a) const {
        // With separate planes the table lists all units of plane 0, then all of plane 1. For 3
        // tiles across and 2 down, plane 1, d = 1, a = 2 gives 6 + 3 + 2 = 11.
        return static_cast<uint32_t>(p) * m_g.across * m_g.down + d * m_g.across + a;
    }

    // Must run before anything else in the class. It refuses layouts the later steps cannot
    // handle, so they rely on its results without checking again, for example on separate planes
    // having 8 or 16 bits.
    int Plan() {
        const TiffPageInfo &pg = m_pg;
        Geometry &g = m_g;
        g.width = static_cast<uint32_t>(pg.nWidth);
        g.height = static_cast<uint32_t>(pg.nHeight);
        g.ycc = pg.nPhotometric == kYCbCr;
        if (g.ycc) {
            g.hsub = pg.nSubH;
            g.vsub = pg.nSubV;
        }
        // A page marked as having separate planes but with a single strip is handled as chunky,
        // since there is no second strip to take another plane from.
        const bool planar = pg.nPlanar == 2 && pg.nSampleSizes > 1 && pg.nStripCount > 1;
        if (planar) {
            g.planes = pg.nSampleSizes;
            g.planeBits = pg.nSampleBits[0];
            for (int i = 1; i < g.planes; ++i)
                if (pg.nSampleBits[i] != g.planeBits) return -12;
            if (g.planeBits != 8 && g.planeBits != 16) return -12;
            const int colorPlanes = pg.nPhotometric == kSeparated ? 4
                                    : (pg.nPhotometric == kRgb || pg.nPhotometric == kLab) ? 3
                                                                                            : 1;
            if (pg.nSampleSizes < colorPlanes) return -12;
            g.planeSamples = 1;
        } else {
            g.planes = 1;
            g.planeBits = pg.nSumBits;
            g.planeSamples = std::max(pg.nSamplesPerPixel, 1);
        }
        // Tiles as wide as the image take the strip path, where they can be decoded in chunks and
        // rows outside the area can be skipped.
        g.tiled = pg.nTileWidth > 0 && static_cast<uint32_t>(pg.nTileWidth) != g.width;
        g.tw = g.tiled ? static_cast<uint32_t>(pg.nTileWidth) : g.width;
        if (g.tw > flt::kMaxDimension) return YX_ERR_FORMAT;
        // tiles are at least 16 pixels across (TIFF 6.0 wants multiples of 16):
        // narrower ones would let a small file ask for millions of tiles
        if (g.tiled && g.tw < 16) return -12;
        g.across = (g.width + g.tw - 1) / g.tw;
        // no or zero RowsPerStrip: the whole image is one strip
        g.rowsPerUnit = pg.nRowsPerStrip > 0 ? static_cast<uint32_t>(pg.nRowsPerStrip) : g.height;
        if (g.rowsPerUnit > g.height) g.rowsPerUnit = g.height;
        // A strip must hold whole chroma blocks, or the next y0 would fall inside one. With vsub =
        // 2, 9 rows become 10. A strip covering the whole image is left as it is, as no other
        // follows.
        if (g.ycc && g.rowsPerUnit % g.vsub != 0 && g.rowsPerUnit != g.height)
            g.rowsPerUnit = (g.rowsPerUnit + g.vsub - 1) / g.vsub * g.vsub;
        g.down = (g.height + g.rowsPerUnit - 1) / g.rowsPerUnit;
        g.storedPerUnit = g.ycc ? (g.rowsPerUnit + g.vsub - 1) / g.vsub : g.rowsPerUnit;
        if (g.ycc) {
            // Each block stores hsub * vsub luma bytes plus Cb and Cr. At tw = 100 with 2 x 2
            // subsampling that is 50 blocks of 6 bytes, 300 bytes for two image rows.
            g.unitRowBytes = static_cast<size_t>((g.tw + g.hsub - 1) / g.hsub) * (g.hsub * g.vsub + 2);
        } else {
            const uint64_t bits = uint64_t{g.tw} * static_cast<uint32_t>(g.planeBits);
            if (g.tiled && bits % 8 != 0) return -12; // tiles must meet on whole bytes
            g.unitRowBytes = static_cast<size_t>((bits + 7) / 8);
        }
        g.bandStride = g.unitRowBytes * g.across;
        // Tiles need the full band, since each one is decoded to its end before the next. Strips
        // take as many rows as fit into kChunkBytes, but at least one: a stride of 3000 bytes
        // gives 87 rows.
        const uint64_t bandRows = g.tiled ? g.storedPerUnit : std::max<uint64_t>(1, std::min<uint64_t>(
                                                                  g.storedPerUnit, kChunkBytes / g.bandStride));
        if (bandRows * g.bandStride * g.planes > kMaxBandBytes) return YX_ERR_NO_MEMORY;
        m_chunk = static_cast<uint32_t>(bandRows);
        m_band.resize(static_cast<size_t>(g.planes));
        for (auto &b : m_band) b.assign(static_cast<size_t>(bandRows * g.bandStride) + 16, 0);

        m_b555 = pg.nSamplesPerPixel == 3 && pg.nSampleBits[0] == 5 && pg.nSampleBits[1] == 5 &&
                 pg.nSampleBits[2] == 5;
        m_swap16 = m_job.c->Big() && (AllSamples(pg, 16) || m_b555);
        m_predictor = pg.nCompression == kLzw && pg.nPredictor == 2;

        // the chunky row and the delivered row
        const uint64_t w = g.width;
        m_chunkyBytes = planar ? static_cast<size_t>(w * g.planes * (g.planeBits / 8))
                               : static_cast<size_t>((w * static_cast<uint32_t>(pg.nSumBits) + 7) / 8);
        m_outBytes = static_cast<size_t>(m_rb->nBytesPerLine);
        // Convert works in place and may widen a row, so the buffer must hold the largest of the
        // stored row, the bitmap row and 8 bytes per pixel.
        const size_t cap = std::max({m_chunkyBytes, m_outBytes, static_cast<size_t>(w * 8)}) + 16;
        m_row.assign(cap, 0);
        if (g.ycc) {
            BuildYcc(pg, m_ycc);
            m_yccRows.assign(static_cast<size_t>(g.vsub) * m_outBytes + 16, 0);
        }
        m_lastRow = m_job.bArea ? static_cast<uint32_t>(m_job.nBottom) - 1 : g.height - 1;
        m_firstRow = m_job.bArea ? static_cast<uint32_t>(m_job.nTop) : 0;
        return YX_OK;
    }

    // Byte order, fill order and predictor of freshly decoded rows of one
    // strip or tile (coded fax runs keep their bit values: the palette
    // carries the photometric sense, as for uncompressed data).
    void Prepare(Kind kind, uint8_t *dst, uint32_t rows) {
        // The order matters: the predictor adds up whole samples, so 16-bit values must be in the
        // machine's byte order before it is undone. Tiles stored raw in an LZW page skip the
        // predictor because their kind is kRaw.
        const size_t n = m_g.unitRowBytes;
        for (uint32_t r = 0; r < rows; ++r) {
            uint8_t *row = dst + r * m_g.bandStride;
            if ((kind == Kind::kRaw || kind == Kind::kPackBits) && m_pg.nFillOrder == 2) flt::ReverseBits(row, n);
            if (m_g.ycc) continue;
            if (m_swap16)
                for (size_t i = 0; i + 1 < n; i += 2) std::swap(row[i], row[i + 1]);
            if (m_predictor && kind == Kind::kLzw) {
                const int bits = m_g.planes > 1 ? m_g.planeBits : m_pg.nSampleBits[0];
                if (m_b555 || (m_g.planes > 1 ? true : AllSamples(m_pg, bits)))
                    UndoPredictor(row, m_g.tw, m_g.planeSamples, bits, m_b555);
            }
        }
    }

    // Stored rows r0 .. r0 + n - 1 of the strip or tile row starting at image
    // row y0 go out; the band buffers hold them from their first row on.
    int Emit(uint32_t y0, uint32_t r0, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            const size_t at = static_cast<size_t>(i) * m_g.bandStride;
            const uint32_t sr = r0 + i;
            if (m_g.ycc) {
                const uint32_t y = y0 + sr * m_g.vsub;
                // The last block row may reach below the image: with height 5 and vsub = 2, the
                // row at y = 4 yields one line, not two.
                const int rows = static_cast<int>(std::min<uint32_t>(m_g.vsub, m_g.height - y));
                YccToRgb(m_ycc, m_band[0].data() + at, m_g.width, m_g.hsub, m_g.vsub, m_yccRows.data(), m_outBytes,
                         rows);
                for (int k = 0; k < rows; ++k) {
                    const int st = Deliver(m_yccRows.data() + static_cast<size_t>(k) * m_outBytes, y + k);
                    if (st != YX_OK) return st;
                }
                continue;
            }
            const uint32_t y = y0 + sr;
            if (m_job.bArea && (y < m_firstRow || y > m_lastRow)) continue;
            if (m_g.planes == 1) {
                // The copy is needed because Convert can make a row longer, which inside the band
                // would overwrite the next row.
                std::memcpy(m_row.data(), m_band[0].data() + at, m_chunkyBytes);
            } else {
                Interleave(at);
            }
            Convert(m_row.data());
            const int st = Deliver(m_row.data(), y);
            if (st != YX_OK) return st;
        }
        return YX_OK;
    }

    // Each plane is written with a step of one whole pixel. With three 16-bit planes, plane 1 of
    // pixel 2 lands at byte 2 + 2 * 6 = 14. Bytes were already swapped by Prepare, so they are
    // copied in order.
    void Interleave(size_t at) {
        const int planes = m_g.planes;
        const uint32_t w = m_g.width;
        if (m_g.planeBits == 8) {
            for (int p = 0; p < planes; ++p) {
                const uint8_t *s = m_band[p].data() + at;
                uint8_t *d = m_row.data() + p;
                for (uint32_t x = 0; x < w; ++x, d += planes) *d = s[x];
            }
        } else {
            for (int p = 0; p < planes; ++p) {
                const uint8_t *s = m_band[p].data() + at;
                uint8_t *d = m_row.data() + 2 * p;
                for (uint32_t x = 0; x < w; ++x, d += 2 * planes) {
                    d[0] = s[2 * x];
                    d[1] = s[2 * x + 1];
                }
            }
        }
    }

    // One chunky row of samples into a row of the bitmap, in place.
    void Convert(uint8_t *row) {
        const TiffPageInfo &pg = m_pg;
        const uint32_t w = m_g.width;
        const int spp = std::max(pg.nSamplesPerPixel, 1);
        if (pg.nBitsPerPixel == 12 && pg.nSampleBits[0] == 12 && spp - pg.nExtraSamples <= 1) {
            // big-end-first 12-bit pairs into the bitmap's pairs (low sample in the low bits)
            for (uint32_t x = 0; x + 1 < w + 1; x += 2) {
                uint8_t *q = row + 3 * static_cast<size_t>(x / 2);
                const uint32_t a = (q[0] << 4) | (q[1] >> 4);
                const uint32_t b = ((q[1] & 0x0F) << 8) | q[2];
                // Bytes 12 34 56 (hex) give a = 123 and b = 456, so v = 456123 and the bytes
                // become 23 61 45. With an odd width the last pair has no second pixel and its
                // upper 12 bits are zero.
                const uint32_t v = a | (x + 1 < w ? b << 12 : 0);
                q[0] = static_cast<uint8_t>(v);
                q[1] = static_cast<uint8_t>(v >> 8);
                q[2] = static_cast<uint8_t>(v >> 16);
            }
            return;
        }
        if (m_job.bDeep32) {
            const int step = std::max(pg.nSumBits / 8, 2);
            // Runs from the last pixel to the first because the output is wider: with step 2,
            // pixel 0 writes bytes 0 to 3, where pixel 1 is still waiting at 2 and 3. Both source
            // bytes are fetched before the first write for the same reason.
            for (uint32_t i = w; i-- > 0;) {
                const uint8_t g = row[static_cast<size_t>(i) * step], a = row[static_cast<size_t>(i) * step + 1];
                uint8_t *d = row + 4 * static_cast<size_t>(i);
                const RGBQUAD &c = m_job.palette[g];
                d[0] = c.rgbBlue;
                d[1] = c.rgbGreen;
                d[2] = c.rgbRed;
                d[3] = a;
            }
            return;
        }
        const bool separated = pg.nPhotometric == kSeparated, lab = pg.nPhotometric == kLab;
        // Closes the gaps left by extra samples: with 32 bits per pixel of which 8 are extra,
        // pixel 1 moves from byte 4 to byte 3. CMYK and Lab rows keep theirs, as their converters
        // are given the full sample count spp.
        if (pg.nExtraBits > 0 && !separated && !lab && pg.nSumBits % 8 == 0 && pg.nExtraBits % 8 == 0) {
            const int px = pg.nSumBits / 8, keep = (pg.nSumBits - pg.nExtraBits) / 8;
            if (keep == 1 || keep == 2 || keep == 3 || keep == 4 || keep == 6 || keep == 8)
                for (uint32_t x = 1; x < w; ++x) std::memmove(row + static_cast<size_t>(x) * keep, row + static_cast<size_t>(x) * px, keep);
        }
        // Negative samples become 0 unless the caller wants them kept. This has to come before the
        // color conversions, which read 16-bit rows as unsigned.
        if ((pg.uFlags & kPageSigned) && !m_job.bKeepSigned) {
            if (pg.nSampleBits[0] == 16) {
                auto *v = reinterpret_cast<int16_t *>(row);
                const size_t n = m_chunkyBytes / 2;
                for (size_t i = 0; i < n; ++i)
                    if (v[i] < 0) v[i] = 0;
            } else if (pg.nSampleBits[0] == 8) {
                for (size_t i = 0; i < m_chunkyBytes; ++i)
                    if (row[i] & 0x80) row[i] = 0;
            }
        }
        const bool alpha = pg.nBitsPerPixel == 32 || pg.nBitsPerPixel == 64;
        if (separated && pg.nBitsPerPixel >= 24) {
            if (AllSamples(pg, 8)) CmykToRgb8(row, w, spp, alpha);
            else if (AllSamples(pg, 16)) CmykToRgb16(reinterpret_cast<uint16_t *>(row), w, spp, alpha);
        } else if (lab && m_rb->nBitsPerPixel >= 24) {
            if (AllSamples(pg, 8)) LabToRgb8(row, w, spp, alpha);
            else if (AllSamples(pg, 16)) LabToRgb16(reinterpret_cast<uint16_t *>(row), w, spp, alpha);
        } else if (pg.nPhotometric == kWhiteIsZero && pg.nBitsPerPixel == 16 && PageOrder(pg) == ORDER_GRAY) {
            // deep gray has no palette to carry the sense: white becomes the top value
            auto *v = reinterpret_cast<uint16_t *>(row);
            for (uint32_t x = 0; x < w; ++x) v[x] = static_cast<uint16_t>(0xFFFF - v[x]);
        }
    }

    // Hands over one row and returns the callback's answer, which lets the callback stop the load.
    // The row number counts from the top of the area: with nTop = 100, image row 100 is delivered
    // as row 0. The buffer is reused, so its content lasts only until the next row is prepared.
    int Deliver(uint8_t *row, uint32_t y) {
        if (m_job.bArea && (y < m_firstRow || y > m_lastRow)) return YX_OK;
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (y == m_firstRow) flags |= READ_FIRST_ROW;
        if (y == m_lastRow) flags |= READ_LAST_ROW;
        if (m_job.bArea) flags |= READ_TILE_ROWS;
        // the padding of the row stays clean
        const size_t used = flt::PackedRowBytes(m_g.width, static_cast<uint32_t>(m_rb->nBitsPerPixel));
        if (used < m_outBytes) std::memset(row + used, 0, m_outBytes - used);
        const int row0 = static_cast<int>(y - m_firstRow);
        return m_job.p->pfnReadCallback(m_job.p->pFileInfo, m_rb, row, flags, row0, 1, m_job.p->pUserData);
    }

    LoadJob &m_job;
    const TiffPageInfo &m_pg;
    struct_YORL_Bitmap *m_rb;
    Geometry m_g;
    uint32_t m_chunk = 1;
    std::vector<std::vector<uint8_t>> m_band;
    std::vector<uint8_t> m_row, m_yccRows;
    size_t m_chunkyBytes = 0, m_outBytes = 0;
    bool m_b555 = false, m_swap16 = false, m_predictor = false;
    YccTables m_ycc{};
    uint32_t m_firstRow = 0, m_lastRow = 0;
};

} // namespace

// Runs the whole load before returning. The pipeline keeps references into job, so its page info,
// cursor, bitmap and callback parameters must be set beforehand and stay valid during the call.
int RunRows(LoadJob &job) {
    Pipeline p(job);
    return p.Run();
}

} // namespace yx::tif
