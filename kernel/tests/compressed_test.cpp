// Compressed 1-bit rows: the run-list coder, the buffer operations, compressed
// bitmaps and their row heap, and the run-list calls on plain 1-bit bitmaps.
#include <yx/yxkernel.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Runs = std::vector<uint16_t>;
using Bytes = std::vector<uint8_t>;

// ---- run lists and bit rows ----------------------------------------------------

void AppendList(Bytes &out, const Runs &runs, int32_t nCount) {
    // The layout is a 4-byte count in native byte order followed by 2-byte runs, with no padding,
    // so the next list starts right behind: {2, 3, 5} takes 10 bytes and a second list begins at
    // offset 10. Later lists can therefore sit at unaligned offsets, which is why values move
    // through memcpy. The count is written as passed and not checked against the runs, so a test
    // can build a list whose count is false.
    const size_t at = out.size();
    out.resize(at + 4 + 2 * runs.size());
    std::memcpy(out.data() + at, &nCount, 4);
    for (size_t i = 0; i < runs.size(); ++i) std::memcpy(out.data() + at + 4 + 2 * i, &runs[i], 2);
}
void AppendList(Bytes &out, const Runs &runs) { AppendList(out, runs, static_cast<int32_t>(runs.size())); }

Bytes List(const Runs &runs) {
    Bytes b;
    AppendList(b, runs);
    return b;
}

// Reads the list at *pAt and moves past it.
Runs ReadList(const uint8_t *p, size_t *pAt) {
    // memcpy is needed because *pAt may be unaligned. A negative count fails the expectation but
    // is then read as an empty list, so the vector is never sized by it; *pAt still moves past the
    // 4 count bytes.
    int32_t n;
    std::memcpy(&n, p + *pAt, 4);
    EXPECT_GE(n, 0);
    Runs r(static_cast<size_t>(n > 0 ? n : 0));
    for (size_t i = 0; i < r.size(); ++i) std::memcpy(&r[i], p + *pAt + 4 + 2 * i, 2);
    *pAt += 4 + 2 * r.size();
    return r;
}
Runs ReadList(const Bytes &b) {
    // Reads the first list and ignores the bytes behind it, so callers can pass buffers larger
    // than the list.
    size_t at = 0;
    return ReadList(b.data(), &at);
}

// "0011100000" as packed bits, most significant first.
Bytes Bits(const std::string &s) {
    // One spare zero byte is added, so even "" gives a buffer with a valid address; "0011100000"
    // takes two bytes plus the spare one.
    Bytes b((s.size() + 7) / 8 + 1, 0);
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '1') b[i / 8] |= 0x80 >> (i % 8);
    return b;
}
std::string BitString(const uint8_t *p, size_t nBits) {
    std::string s;
    for (size_t i = 0; i < nBits; ++i) s += (p[i / 8] & (0x80 >> (i % 8))) ? '1' : '0';
    return s;
}
bool Bit(const uint8_t *p, size_t i) { return (p[i / 8] >> (7 - i % 8)) & 1; }
void SetBit(uint8_t *p, size_t i, bool v) {
    // Sets or clears the one bit and leaves the other seven alone, so it can overwrite old content
    // as well as fill a zeroed row.
    if (v) p[i / 8] |= 0x80 >> (i % 8);
    else p[i / 8] &= ~(0x80 >> (i % 8));
}

// Bytes of a row rounded up to whole 32-bit words: width 32 gives 4, width 33 gives 8.
int Stride(int nWidth) { return ((nWidth + 31) / 32) * 4; }

// Sum of a list's pixels.
uint64_t Pixels(const Runs &r) {
    // The sum is 64 bits wide because several 16-bit runs together can pass 65535, as in {65535,
    // 0, 4465} with 70000 pixels.
    uint64_t s = 0;
    for (auto v : r) s += v;
    return s;
}

// ---- tools ---------------------------------------------------------------------

class TempDir {
public:
    // mkdtemp replaces the six X characters inside the string itself, so the template must be
    // writable and m_path can be set only after the call.
    TempDir() {
        std::string t = (fs::temp_directory_path() / "yxcompXXXXXX").string();
        EXPECT_NE(mkdtemp(t.data()), nullptr);
        m_path = t;
    }
    ~TempDir() {
        // The error_code overload reports failure without throwing, which matters in a destructor.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    fs::path operator/(const std::string &name) const { return m_path / name; }

private:
    fs::path m_path;
};

// A fatal assertion leaves just this helper: the test is marked as failed, but the caller carries
// on after Shell returns. For a pipeline the status is normally that of its last command.
void Shell(const std::string &cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }

Bytes ReadFile(const fs::path &p) {
    // A file that cannot be opened gives an empty result, so callers find it through their own
    // size and content checks.
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// A raw PBM page as rows padded to 32 bits.
struct Page {
    // Holds nHeight rows of Stride(nWidth) bytes each, the row layout that the buffer calls in
    // these tests read and write.
    int nWidth = 0, nHeight = 0;
    Bytes rows;
    const uint8_t *Row(int y) const { return rows.data() + static_cast<size_t>(y) * Stride(nWidth); }
};

Page ReadPbm(const fs::path &p) {
    const Bytes b = ReadFile(p);
    Page page;
    size_t at = 2;
    // Reads one decimal header field. Blanks and # comment lines may follow one another in any
    // order, so the loop repeats until the next byte is neither.
    auto number = [&]() {
        for (;;) {
            while (at < b.size() && std::isspace(b[at])) ++at;
            if (at < b.size() && b[at] == '#')
                while (at < b.size() && b[at] != '\n') ++at;
            else break;
        }
        int v = 0;
        while (at < b.size() && std::isdigit(b[at])) v = v * 10 + (b[at++] - '0');
        return v;
    };
    EXPECT_TRUE(b.size() > 2 && b[0] == 'P' && b[1] == '4') << p;
    page.nWidth = number();
    page.nHeight = number();
    // Exactly one whitespace byte stands between the height and the pixels. Skipping more would
    // eat pixel bytes that happen to have the value of a blank.
    ++at;
    const size_t line = (static_cast<size_t>(page.nWidth) + 7) / 8;
    EXPECT_EQ(b.size() - at, line * page.nHeight) << p;
    // The file pads its rows to whole bytes, the page to 32 bits: width 97 has 13 bytes in the
    // file and 16 in memory. The extra bytes start as 0 so that whole pages can be compared byte
    // for byte with expanded ones.
    page.rows.assign(static_cast<size_t>(Stride(page.nWidth)) * page.nHeight, 0);
    // The second condition ends the copy at the last complete line of a short file.
    for (int y = 0; y < page.nHeight && at + line <= b.size(); ++y, at += line)
        std::memcpy(page.rows.data() + static_cast<size_t>(y) * Stride(page.nWidth), b.data() + at, line);
    return page;
}

// Independent oracle: the rows' run lists computed by numpy.
const char *kRunsScript = R"PY(
import sys, numpy as np
data = open(sys.argv[1], 'rb').read()
fields, at = [], 2
while len(fields) < 2:
    while data[at:at+1].isspace(): at += 1
    if data[at:at+1] == b'#':
        at = data.index(b'\n', at)
        continue
    end = at
    while data[end:end+1].isdigit(): end += 1
    fields.append(int(data[at:end])); at = end
w, h = fields
at += 1
line = (w + 7) // 8
bits = np.unpackbits(np.frombuffer(data[at:at + line * h], np.uint8).reshape(h, line), axis=1)[:, :w]
out = bytearray()
for row in bits:
    edges = np.flatnonzero(np.diff(row.astype(np.int8))) + 1
    bounds = np.concatenate(([0], edges, [w]))
    runs = np.diff(bounds).tolist()
    if row[0] == 1: runs.insert(0, 0)
    assert max(runs) <= 65535
    out += np.int32(len(runs)).tobytes() + np.array(runs, '<u2').tobytes()
open(sys.argv[2], 'wb').write(out)
)PY";

// ---- bitmaps -------------------------------------------------------------------

// An allocated bitmap, freed at the end of its scope.
struct Bitmap : struct_YORL_Bitmap {
    // The C structure is zeroed before the calls. Y_InitBitmap must run first, since it receives
    // the dimensions and depth and Y_AllocateBitmap is given just the structure and the kind. A
    // failure is recorded without stopping the test.
    Bitmap(int nWidth, int nHeight, int nKind, int nBits = 1) : struct_YORL_Bitmap{} {
        EXPECT_EQ(Y_InitBitmap(this, nWidth, nHeight, nBits), YX_OK);
        EXPECT_EQ(Y_AllocateBitmap(this, nKind), YX_OK);
    }
    ~Bitmap() { Y_FreeBitmap(this); }
    // The destructor frees the storage, so a copy of the structure would free the same storage a
    // second time.
    Bitmap(const Bitmap &) = delete;
    Bitmap &operator=(const Bitmap &) = delete;
    Runs GetList(int nRow) {
        // nWidth is the structure's own field. Alternating pixels that start with a 1-bit need the
        // most runs, nWidth + 1 of them counting the leading 0, so nWidth + 8 leaves some room.
        Bytes out(4 + 2 * (static_cast<size_t>(nWidth) + 8));
        EXPECT_EQ(Y_GetBitmapRowCompressed(this, nullptr, out.data(), static_cast<uint32_t>(nRow), 1), YX_OK);
        return ReadList(out);
    }
    Bytes GetRow(int nRow) {
        Bytes row(static_cast<size_t>(nBytesPerLine));
        // The plain row calls return the number of bytes moved, not a status, so success is
        // checked against the row's size.
        EXPECT_EQ(Y_GetBitmapRow(this, row.data(), nRow, static_cast<uint32_t>(row.size())),
                  static_cast<int>(row.size()));
        return row;
    }
};

// Flags for a run-list bitmap; ALLOC_MAPPED alone gives the plain bitmaps that some tests use for
// comparison.
constexpr int kCompressed = ALLOC_MAPPED | ALLOC_COMPRESSED;

// ================================================================================
// The coder

struct CompressCase {
    std::string bits;
    Runs runs;
};

TEST(RunCoder, CompressRowGivesTheListsOfTheFormat) {
    // Runs alternate between 0-bits and 1-bits and start with 0-bits, so a row that begins with a
    // 1-bit gets a leading empty run: "1100000000" becomes {0, 2, 8}. Even a row of no pixels has
    // one run, {0}, not an empty list.
    const std::vector<CompressCase> cases = {
        {"0011100000", {2, 3, 5}},
        {"1100000000", {0, 2, 8}},
        {"0000000000", {10}},
        {"1111111111", {0, 10}},
        {"1", {0, 1}},
        {"0", {1}},
        {"", {0}},
        {"0101010101010101010", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"11111111000000001111111100000000111", {0, 8, 8, 8, 8, 3}},
        {"0000000000000000000000000000000000000000000000000000000000000000000000000001", {75, 1}},
    };
    for (const auto &c : cases) {
        const Bytes in = Bits(c.bits);
        const Bytes before = in;
        // The 0xEE filling makes a count or run that was not written show up as a wrong value
        // instead of a believable zero.
        Bytes out(4 + 2 * (c.bits.size() + 4), 0xEE);
        EXPECT_EQ(Y_CompressRow(out.data(), in.data(), 0, static_cast<int>(c.bits.size())),
                  static_cast<int>(c.bits.size()));
        EXPECT_EQ(ReadList(out), c.runs) << c.bits;
        EXPECT_EQ(in, before) << "the buffer stays as it was";
    }
}

TEST(RunCoder, LongRunsAreCutBeforeTheyPass65535) {
    struct Case {
        int nPixels;
        uint8_t fill;
        Runs runs;
    };
    // A run grows by 8 pixels per whole byte. After 8191 bytes it is 65528, and another 8 would
    // make 65536, too large for 16 bits. The run is then written, followed by an empty run of the
    // other colour so that the alternation holds, and counting restarts: 70000 gives 65528, 0,
    // 4472. With 65535 pixels the last piece is 7 and still fits.
    const std::vector<Case> cases = {
        {70000, 0x00, {65528, 0, 4472}},
        {70000, 0xFF, {0, 65528, 0, 4472}},
        {65535, 0x00, {65535}},  // the last partial byte still fits
        {65528, 0x00, {65528}},
        {140000, 0x00, {65528, 0, 65528, 0, 8944}},
    };
    for (const auto &c : cases) {
        Bytes in((c.nPixels + 7) / 8, c.fill);
        Bytes out(64);
        ASSERT_EQ(Y_CompressRow(out.data(), in.data(), 0, c.nPixels), c.nPixels);
        EXPECT_EQ(ReadList(out), c.runs) << c.nPixels;
    }
    // The cut falls where the run passes 65535 as it grows a byte of the
    // buffer at a time: after the run's piece of its first byte.
    struct Shifted {
        int nCol, nPixels;
        bool bFirstBlack;
        Runs runs;
    };
    // Starting at bit 3, the first byte gives 5 pixels and 8191 more bytes bring the run to 65533;
    // the next 8 would pass the limit, so 4467 follow the cut. With one leading 1-bit the 0-run
    // begins with 7 pixels and reaches exactly 65535. From bit 5 it stands at 65531, and the last
    // 5 pixels no longer fit.
    const std::vector<Shifted> shifted = {
        {3, 70000, false, {65533, 0, 4467}},
        {0, 70000, true, {0, 1, 65535, 0, 4464}},
        {5, 65536, false, {65531, 0, 5}},
        {5, 65531, false, {65531}},
    };
    for (const auto &c : shifted) {
        // The columns here are below 8, so the pointer stays at the first byte and the buffer must
        // also cover the skipped bits before the column.
        Bytes in((c.nCol + c.nPixels + 7) / 8, 0);
        if (c.bFirstBlack) SetBit(in.data(), c.nCol, true);
        Bytes out(64);
        ASSERT_EQ(Y_CompressRow(out.data(), in.data(), c.nCol, c.nPixels), c.nPixels);
        EXPECT_EQ(ReadList(out), c.runs) << c.nCol << "+" << c.nPixels;
    }
}

TEST(RunCoder, CompressRowStartsAtTheColumnsBit) {
    // The caller points at the byte holding the column; bits before it do not count.
    const Bytes in = Bits("11101100111100001");
    struct Case {
        int nCol, nPixels;
        Runs runs;
    };
    const std::vector<Case> cases = {
        {3, 5, {1, 2, 2}},       // 01100
        {11, 6, {0, 1, 4, 1}},   // pointer at byte 1: bits 11-16 are 100001
        {2, 1, {0, 1}},          // 1
        {7, 9, {1, 4, 4}},       // 0 1111 0000
    };
    for (const auto &c : cases) {
        Bytes out(64);
        // The pointer has already been moved by nCol / 8 bytes, while nCol is passed whole, so
        // just its position within the byte counts. Column 11 passes byte 1 and starts at bit 3 of
        // it.
        ASSERT_EQ(Y_CompressRow(out.data(), in.data() + c.nCol / 8, c.nCol, c.nPixels), c.nPixels);
        EXPECT_EQ(ReadList(out), c.runs) << c.nCol;
    }
}

TEST(RunCoder, ExpandRowSetsOnlyTheRequestedPixels) {
    struct Case {
        Runs runs;
        int nStart, nPixels;
        std::string bits;
    };
    // nStart pixels of the list are skipped and output begins at the first bit of the buffer. In
    // {2, 3, 5} pixels 1 to 4 are 0111. In the last case 65535 + 4465 zeros put the first 1-bit at
    // pixel 70000, so two pixels from 69999 read as 01.
    const std::vector<Case> cases = {
        {{2, 3, 5}, 1, 4, "0111"},
        {{2, 3, 5}, 0, 10, "0011100000"},
        {{0, 10}, 3, 5, "11111"},
        {{0, 2, 8}, 0, 10, "1100000000"},
        {{3, 20, 1}, 1, 22, "0011111111111111111111"},
        {{5}, 0, 9, "000000000"},      // a list shorter than asked reads as 0-bits
        {{0, 3}, 2, 4, "1000"},
        {{65535, 0, 4465, 2}, 69999, 2, "01"},
    };
    for (const auto &c : cases) {
        const size_t nBytes = (c.nPixels + 7) / 8;
        // Two bytes beyond the result serve as guards; the 0xAA filling also shows whether unused
        // bits of the last byte were cleared.
        Bytes out(nBytes + 2, 0xAA);
        ASSERT_EQ(Y_ExpandRow(List(c.runs).data(), out.data(), c.nStart, c.nPixels), YX_OK);
        EXPECT_EQ(BitString(out.data(), c.nPixels), c.bits);
        // Cleared up to the last byte touched, and nothing after it.
        for (size_t i = c.nPixels; i < nBytes * 8; ++i) EXPECT_FALSE(Bit(out.data(), i));
        EXPECT_EQ(out[nBytes], 0xAA);
        EXPECT_EQ(out[nBytes + 1], 0xAA);
    }
}

// Runs of a bit row counted one pixel at a time (rows short enough that no
// run needs cutting).
Runs NaiveRuns(const uint8_t *p, size_t nBits) {
    // Starting with colour 0 makes a leading 1-bit push an empty run at once, which matches the
    // format. The last run is pushed after the loop, so a row of no bits gives {0}.
    Runs r;
    uint32_t cur = 0;
    bool colour = false;
    for (size_t i = 0; i < nBits; ++i) {
        if (Bit(p, i) != colour) {
            r.push_back(static_cast<uint16_t>(cur));
            cur = 0;
            colour = !colour;
        }
        ++cur;
    }
    r.push_back(static_cast<uint16_t>(cur));
    return r;
}

TEST(RunCoder, RandomRowsRoundTripAndMatchPixelCounts) {
    // The fixed seed makes every run of the test use the same rows, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int nWidth : {1, 7, 8, 9, 31, 32, 33, 64, 65, 100, 1000, 4099}) {
        const int nRows = 9;
        Bytes page(static_cast<size_t>(Stride(nWidth)) * nRows, 0);
        for (int y = 0; y < nRows; ++y) {
            // Stretches of varying length, some rows plain noise.
            bool v = rng() & 1;
            for (int x = 0; x < nWidth; ++x) {
                // Rows 0, 3 and 6 change colour with an even chance at each pixel, giving very
                // short runs; the others change about once in 23 pixels.
                if (y % 3 == 0 ? (rng() & 1) : (rng() % 23 == 0)) v = !v;
                SetBit(page.data() + y * Stride(nWidth), x, v);
            }
        }
        // A row can have at most nWidth + 1 runs at these widths, so there is room for the worst
        // case. The lists are packed without gaps, and the loop below has to carry its offset from
        // one row to the next.
        Bytes runs(static_cast<size_t>(nRows) * (4 + 2 * (nWidth + 2)));
        ASSERT_EQ(Y_CompressRows(runs.data(), page.data(), nWidth, nRows), YX_OK);
        size_t at = 0;
        for (int y = 0; y < nRows; ++y)
            EXPECT_EQ(ReadList(runs.data(), &at), NaiveRuns(page.data() + y * Stride(nWidth), nWidth)) << nWidth;
        // The filling differs from the page's zero padding, so the comparison of whole buffers
        // also proves that the padding bytes behind each row are cleared.
        Bytes back(page.size(), 0x55);
        ASSERT_EQ(Y_ExpandRows(runs.data(), back.data(), nWidth, nRows), YX_OK);
        EXPECT_EQ(back, page) << nWidth;
    }
}

TEST(RunCoder, BufferOperationsRefuseNullAndNegativeArguments) {
    // The zeroed runs buffer is itself a valid list with no runs, so a refusal here comes from the
    // null pointer or the negative start alone.
    uint8_t runs[64] = {}, bits[16] = {};
    EXPECT_EQ(Y_ExpandRow(nullptr, bits, 0, 8), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ExpandRow(runs, nullptr, 0, 8), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ExpandRow(runs, bits, -1, 8), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ExpandRows(nullptr, bits, 8, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ExpandRows(runs, nullptr, 8, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CompressRow(nullptr, bits, 0, 8), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CompressRow(runs, nullptr, 0, 8), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CompressRows(runs, nullptr, 8, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CompressRows(nullptr, bits, 8, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_MirrorCompressedBuffer(nullptr, runs, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_MirrorCompressedBuffer(runs, nullptr, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_FlipCompressedBuffer(nullptr, runs, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_FlipCompressedBuffer(runs, nullptr, 1), YX_ERR_PARAMETER);
    // A negative count is a lie, not a list.
    const Bytes bad = List({}), neg = [] {
        // The buffer ends right after the count, so the calls have to refuse it before they look
        // for any run.
        Bytes b(4);
        const int32_t n = -3;
        std::memcpy(b.data(), &n, 4);
        return b;
    }();
    (void)bad;
    EXPECT_EQ(Y_ExpandRow(neg.data(), bits, 0, 8), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ExpandRows(neg.data(), bits, 8, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_MirrorCompressedBuffer(neg.data(), runs, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_FlipCompressedBuffer(neg.data(), runs, 1), YX_ERR_PARAMETER);
}

// ================================================================================
// Mirror and flip of run-list buffers

TEST(RunBuffers, MirrorReversesEachRowAndStartsWithAZeroRun) {
    struct Case {
        Runs in, out;
    };
    // Mirroring writes the runs backwards. An odd count then starts with a 0-run as it should. An
    // even count would start with a 1-run, so an empty run is put in front: {3, 7} becomes {0, 7,
    // 3}. A leading empty run would end up last and is dropped: {0, 2, 8} becomes {8, 2}. In {0,
    // 10} both happen and the list stays as it is.
    const std::vector<Case> cases = {
        {{2, 3, 5}, {5, 3, 2}},
        {{0, 2, 8}, {8, 2}},
        {{3, 7}, {0, 7, 3}},
        {{0, 10}, {0, 10}},
        {{10}, {10}},
        {{0, 2, 3, 5}, {0, 5, 3, 2}},
        {{65535, 0, 4465}, {4465, 0, 65535}},
    };
    Bytes src, expect;
    for (const auto &c : cases) {
        AppendList(src, c.in);
        AppendList(expect, c.out);
    }
    // Each list may grow by one run, so the destination has 2 more bytes per row than the source.
    // A changed length also shifts the rows behind it, which the comparison of the packed buffers
    // checks.
    Bytes dst(src.size() + 2 * cases.size() + 8, 0xEE);
    ASSERT_EQ(Y_MirrorCompressedBuffer(src.data(), dst.data(), static_cast<int>(cases.size())), YX_OK);
    // Cuts off the filling behind the expected lists so that the two buffers can be compared
    // whole.
    dst.resize(expect.size());
    EXPECT_EQ(dst, expect);

    // Mirrored bits equal the bits read backwards.
    for (const auto &c : cases) {
        const int w = static_cast<int>(Pixels(c.in));
        // The 70000-pixel row is covered by the list comparison above.
        if (w > 4096) continue;
        Bytes a((w + 7) / 8 + 1), b((w + 7) / 8 + 1);
        Bytes m(4 + 2 * (c.in.size() + 1));
        ASSERT_EQ(Y_MirrorCompressedBuffer(List(c.in).data(), m.data(), 1), YX_OK);
        Y_ExpandRow(List(c.in).data(), a.data(), 0, w);
        Y_ExpandRow(m.data(), b.data(), 0, w);
        std::string s = BitString(a.data(), w);
        EXPECT_EQ(BitString(b.data(), w), std::string(s.rbegin(), s.rend()));
    }
}

TEST(RunBuffers, FlipReversesTheRowOrderInTheSameSpace) {
    const std::vector<Runs> rows = {{10}, {2, 3, 5}, {0, 4, 1, 1, 4}, {0, 10}};
    // The four lists take 6, 10, 14 and 8 bytes, 38 together. Flipped, they start at 0, 8, 22 and
    // 32, last row first. The runs inside a list keep their order, so the total size cannot
    // change.
    Bytes src, expect;
    for (const auto &r : rows) AppendList(src, r);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) AppendList(expect, *it);
    Bytes dst(src.size() + 6, 0xEE);
    ASSERT_EQ(Y_FlipCompressedBuffer(src.data(), dst.data(), static_cast<int>(rows.size())), YX_OK);
    EXPECT_EQ(Bytes(dst.begin(), dst.begin() + static_cast<long>(src.size())), expect);
    EXPECT_EQ(dst[src.size()], 0xEE) << "same total size";
    // Zero rows is nothing to do.
    EXPECT_EQ(Y_FlipCompressedBuffer(src.data(), dst.data(), 0), YX_OK);
}

TEST(RunBuffers, OverlappingSourceAndDestinationAreRefused) {
    // The two lists take 10 and 8 bytes, so a destination 4 bytes in lies inside the source. The
    // extra 16 bytes keep the whole destination within the buffer, which leaves the overlap as the
    // reason for refusal.
    Bytes buf;
    AppendList(buf, {2, 3, 5});
    AppendList(buf, {3, 7});
    buf.resize(buf.size() + 16);
    EXPECT_EQ(Y_FlipCompressedBuffer(buf.data(), buf.data(), 2), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_MirrorCompressedBuffer(buf.data(), buf.data() + 4, 2), YX_ERR_PARAMETER);
}

// ================================================================================
// Pages made by netpbm, against run lists computed by numpy

class NetpbmPages : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test has its own directory, removed with
    // the fixture.
    TempDir dir;

    fs::path Make(const std::string &name, const std::string &cmd) {
        const fs::path p = dir / name;
        // The redirection belongs to the last command of a pipeline, so the file receives the
        // final image.
        Shell(cmd + " > '" + p.string() + "'");
        return p;
    }
    std::vector<fs::path> Pages() {
        // The text ends in pbmtext, so what is added behind it either continues the pipeline, as
        // pnminvert does, or becomes an option of pbmtext, as -space does. The doubled backslashes
        // leave \n for the shell's printf to turn into line ends.
        const std::string text = "printf 'Yorvex keeps scanned pages as runs.\\n"
                                 "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789\\n"
                                 "the quick brown fox jumps over the lazy dog !?;:()[]{}\\n' | pbmtext";
        return {
            Make("text.pbm", text),
            Make("inverted.pbm", text + " | pnminvert"),
            Make("gray.pbm", "pbmmake -gray 333 41"),
            Make("black.pbm", "pbmmake -black 97 5"),
            Make("white.pbm", "pbmmake -white 2480 60"),
            Make("wide.pbm", text + " -space 40"),
        };
    }
    Bytes Oracle(const fs::path &pbm) {
        const fs::path script = dir / "runs.py", out = pbm.string() + ".runs";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the script before Python opens it.
        std::ofstream(script) << kRunsScript;
        Shell("/usr/bin/python3 '" + script.string() + "' '" + pbm.string() + "' '" + out.string() + "'");
        // The result holds the lists of all rows, packed as AppendList packs them, so it can be
        // compared byte for byte and also be passed to the calls as input.
        return ReadFile(out);
    }
};

TEST_F(NetpbmPages, CompressRowsMatchesNumpyAndExpandsBack) {
    for (const auto &pbm : Pages()) {
        const Page page = ReadPbm(pbm);
        ASSERT_GT(page.nWidth, 0) << pbm;
        const Bytes expect = Oracle(pbm);
        Bytes runs(static_cast<size_t>(page.nHeight) * (4 + 2 * (page.nWidth + 2)));
        ASSERT_EQ(Y_CompressRows(runs.data(), page.rows.data(), page.nWidth, page.nHeight), YX_OK);
        // The buffer was sized for the worst case; it is cut to the oracle's length so that the
        // unused rest does not count.
        runs.resize(expect.size());
        EXPECT_EQ(runs, expect) << pbm;
        Bytes back(page.rows.size(), 0x33);
        // Expands numpy's lists rather than the ones just made, so an error in the coder cannot be
        // hidden by a matching error in the expander.
        ASSERT_EQ(Y_ExpandRows(expect.data(), back.data(), page.nWidth, page.nHeight), YX_OK);
        EXPECT_EQ(back, page.rows) << pbm;
    }
}

TEST_F(NetpbmPages, PagesPassThroughCompressedBitmapRowsUnchanged) {
    for (const auto &pbm : Pages()) {
        const Page page = ReadPbm(pbm);
        const Bytes expect = Oracle(pbm);
        const auto uLine = static_cast<uint32_t>(Stride(page.nWidth));

        // Plain rows in, plain rows and run lists out.
        Bitmap a(page.nWidth, page.nHeight, kCompressed);
        for (int y = 0; y < page.nHeight; ++y)
            ASSERT_EQ(Y_PutBitmapRow(&a, page.Row(y), y, uLine), static_cast<int>(uLine));
        Bytes lists(expect.size() + 64);
        // One call for all rows writes their lists one behind the other, the same form as the
        // oracle's file.
        ASSERT_EQ(Y_GetBitmapRowCompressed(&a, nullptr, lists.data(), 0, static_cast<uint32_t>(page.nHeight)), YX_OK);
        lists.resize(expect.size());
        EXPECT_EQ(lists, expect) << pbm;
        Bytes whole(page.rows.size());
        // A size of several rows makes the call run on from row 0 to the last one; the returned
        // count covers them all.
        ASSERT_EQ(Y_GetBitmapRow(&a, whole.data(), 0, static_cast<uint32_t>(whole.size())),
                  static_cast<int>(whole.size()));
        EXPECT_EQ(whole, page.rows) << pbm;

        // Run lists in (the numpy ones), plain rows out; also on a plain 1-bit bitmap.
        for (int nKind : {kCompressed, ALLOC_MAPPED}) {
            Bitmap b(page.nWidth, page.nHeight, nKind);
            // The whole page goes in with one call: the lists have no offsets, so a row's start is
            // known only from the counts of the rows before it.
            ASSERT_EQ(Y_PutBitmapRowCompressed(&b, nullptr, expect.data(), 0, static_cast<uint32_t>(page.nHeight)),
                      YX_OK);
            for (int y = 0; y < page.nHeight; ++y) ASSERT_EQ(b.GetRow(y), Bytes(page.Row(y), page.Row(y) + uLine));
            Bytes again(expect.size() + 64);
            ASSERT_EQ(Y_GetBitmapRowCompressed(&b, nullptr, again.data(), 0, static_cast<uint32_t>(page.nHeight)),
                      YX_OK);
            again.resize(expect.size());
            EXPECT_EQ(again, expect) << pbm << " kind " << nKind;
        }
    }
}

// ================================================================================
// Compressed bitmaps

TEST(CompressedBitmap, NeverStoredRowsReadAsZeroBits) {
    struct Case {
        int nWidth;
        Runs runs;
    };
    // A row that was never stored is cut at 65535 exactly, not at 65528 as the coder does, since
    // no bytes are counted: 70000 gives 65535, 0, 4465, and 131071 needs a third piece of 1. Code
    // that compares lists of wide rows must allow for both forms.
    const std::vector<Case> cases = {
        {100, {100}},
        {1, {1}},
        {65535, {65535}},
        {70000, {65535, 0, 4465}},
        {131070, {65535, 0, 65535}},
        {131071, {65535, 0, 65535, 0, 1}},
    };
    for (const auto &c : cases) {
        Bitmap bmp(c.nWidth, 3, kCompressed);
        ASSERT_TRUE(bmp.uFlags & BITMAP_COMPRESSED);
        EXPECT_EQ(bmp.GetList(1), c.runs) << c.nWidth;
        Bytes row = bmp.GetRow(2);
        EXPECT_EQ(row, Bytes(row.size(), 0));
        // A column range of a never-stored row.
        Bytes out(64);
        // The last column is asked for, so in the wide cases the call has to pass the cut pieces
        // and their empty runs to reach it.
        ASSERT_EQ(Y_GetBitmapRowColCompressed(&bmp, nullptr, out.data(), 0, c.nWidth - 1, 1), YX_OK);
        EXPECT_EQ(ReadList(out), Runs{1});
    }
}

TEST(CompressedBitmap, ColumnRangesAreCutFromTheStoredRuns) {
    Bitmap bmp(10, 3, kCompressed);
    ASSERT_EQ(Y_PutBitmapRowCompressed(&bmp, nullptr, List({2, 3, 5}).data(), 0, 1), YX_OK);
    ASSERT_EQ(Y_PutBitmapRowCompressed(&bmp, nullptr, List({0, 10}).data(), 1, 1), YX_OK);
    struct Case {
        int nRow, nCol;
        uint32_t uPixels;
        std::vector<Runs> lists;
    };
    // One list is written per row touched. Columns 3 to 6 of {2, 3, 5} are 1100, which gives {0,
    // 2, 2}. From column 8, 14 pixels are 2 of row 0, all 10 of row 1 and 2 of row 2. A count
    // beyond the last row is cut without an error.
    const std::vector<Case> cases = {
        {0, 3, 4, {{0, 2, 2}}},
        {0, 0, 10, {{2, 3, 5}}},
        {0, 2, 3, {{0, 3}}},
        {0, 9, 1, {{1}}},
        {0, 8, 14, {{2}, {0, 10}, {2}}},   // continues into the next rows from column 0
        {1, 5, 100, {{0, 5}, {10}}},       // cut at the last row
    };
    for (const auto &c : cases) {
        Bytes out(256, 0xEE);
        ASSERT_EQ(Y_GetBitmapRowColCompressed(&bmp, nullptr, out.data(), c.nRow, c.nCol, c.uPixels), YX_OK);
        size_t at = 0;
        for (const auto &expect : c.lists) EXPECT_EQ(ReadList(out.data(), &at), expect) << c.nRow << "," << c.nCol;
    }
}

TEST(CompressedBitmap, PartialListsAreSplicedIntoTheRow) {
    Bitmap bmp(10, 1, kCompressed);
    // The row starts as ten 0-bits. Three 1-bits at column 2 split it into 2, 3 and 5; clearing
    // column 3 next splits the middle run into 1, 1, 1.
    ASSERT_EQ(Y_PutBitmapRowColCompressed(&bmp, nullptr, List({0, 3}).data(), 0, 2, 3), YX_OK);
    EXPECT_EQ(bmp.GetList(0), (Runs{2, 3, 5}));
    ASSERT_EQ(Y_PutBitmapRowColCompressed(&bmp, nullptr, List({1}).data(), 0, 3, 1), YX_OK);
    EXPECT_EQ(bmp.GetList(0), (Runs{2, 1, 1, 1, 5}));
    // Equal colours merge with the kept runs on both sides.
    ASSERT_EQ(Y_PutBitmapRowColCompressed(&bmp, nullptr, List({0, 1}).data(), 0, 3, 1), YX_OK);
    EXPECT_EQ(bmp.GetList(0), (Runs{2, 3, 5}));
    ASSERT_EQ(Y_PutBitmapRowColCompressed(&bmp, nullptr, List({0, 8}).data(), 0, 2, 8), YX_OK);
    EXPECT_EQ(bmp.GetList(0), (Runs{2, 8}));
    // The new 1-bits at columns 0 and 1 join the run of 8 behind them, and the 0-run in front
    // shrinks to the empty one that the format requires.
    ASSERT_EQ(Y_PutBitmapRowColCompressed(&bmp, nullptr, List({0, 2}).data(), 0, 0, 2), YX_OK);
    EXPECT_EQ(bmp.GetList(0), (Runs{0, 10}));
    // A whole row given as a list is stored as given.
    ASSERT_EQ(Y_PutBitmapRowColCompressed(&bmp, nullptr, List({4, 0, 6}).data(), 0, 0, 10), YX_OK);
    // The inner empty run survives, so two rows with the same pixels can have different stored
    // lists; comparing lists is not the same as comparing pixels.
    EXPECT_EQ(bmp.GetList(0), (Runs{4, 0, 6}));
}

TEST(CompressedBitmap, PlainRowCallsAddressBytesOfTheRows) {
    Bitmap bmp(40, 4, kCompressed);
    // 40 pixels fill 5 bytes and the row is padded to 8, so bytes 5 to 7 belong to no pixel.
    const uint32_t uLine = static_cast<uint32_t>(bmp.nBytesPerLine);
    ASSERT_EQ(uLine, 8u);
    Bytes two(2 * uLine);
    for (size_t i = 0; i < two.size(); ++i) two[i] = static_cast<uint8_t>(0x11 * (i + 1));
    two[5] = two[6] = two[7] = two[13] = two[14] = two[15] = 0; // padding reads back as 0
    // 16 bytes from row 1 fill rows 1 and 2, as row calls go on into the next row.
    ASSERT_EQ(Y_PutBitmapRow(&bmp, two.data(), 1, 2 * uLine), static_cast<int>(2 * uLine));
    Bytes back(2 * uLine);
    ASSERT_EQ(Y_GetBitmapRow(&bmp, back.data(), 1, 2 * uLine), static_cast<int>(2 * uLine));
    EXPECT_EQ(back, two);
    // Column 13 starts at byte 1 (column 8).
    Bytes part(3);
    ASSERT_EQ(Y_GetBitmapRowCol(&bmp, part.data(), 1, 13, 3), 3);
    EXPECT_EQ(part, (Bytes{two[1], two[2], two[3]}));
    // A partial write changes only its bytes' pixels.
    const uint8_t patch[2] = {0xF0, 0x0F};
    // Column 17 lies in byte 2, so the two patch bytes replace columns 16 to 31 and the rest of
    // the row must stay.
    ASSERT_EQ(Y_PutBitmapRowCol(&bmp, patch, 2, 17, 2), 2);
    Bytes row = bmp.GetRow(2);
    Bytes expect(two.begin() + uLine, two.end());
    expect[2] = 0xF0;
    expect[3] = 0x0F;
    EXPECT_EQ(row, expect);
    EXPECT_EQ(Y_GetBitmapRowCol(&bmp, part.data(), 1, 40, 1), YX_ERR_PARAMETER);
}

// Every way of writing a compressed row, checked against plain bits.
TEST(CompressedBitmap, RandomWritesAgreeWithAPlainModel) {
    std::mt19937 rng(2026);
    // The widths cover less than one word, exactly two words, an odd width, and one whose runs can
    // pass 65535 pixels.
    for (int nWidth : {13, 64, 333, 70001}) {
        const int nHeight = 6;
        Bitmap bmp(nWidth, nHeight, kCompressed);
        const uint32_t uLine = static_cast<uint32_t>(bmp.nBytesPerLine);
        std::vector<Bytes> model(nHeight, Bytes(uLine, 0));
        // density is the chance in percent that the colour changes at a pixel: low values give
        // long runs, high ones give noise.
        auto randomBits = [&](uint8_t *p, size_t n, int density) {
            bool v = false;
            for (size_t i = 0; i < n; ++i) {
                if (static_cast<int>(rng() % 100) < density) v = !v;
                SetBit(p, i, v);
            }
        };
        for (int step = 0; step < 300; ++step) {
            const int y = static_cast<int>(rng() % nHeight);
            const int density = static_cast<int>(rng() % 60) + 1;
            switch (rng() % 4) {
            case 0: { // whole row
                Bytes row(uLine, 0);
                randomBits(row.data(), nWidth, density);
                ASSERT_EQ(Y_PutBitmapRow(&bmp, row.data(), y, uLine), static_cast<int>(uLine));
                model[y] = row;
                break;
            }
            case 1: { // bytes from a column
                const int c = static_cast<int>(rng() % nWidth);
                // The write starts at byte c / 8, so this limit keeps it within the row.
                const uint32_t n = 1 + rng() % (uLine - c / 8);
                Bytes part(n, 0);
                randomBits(part.data(), n * 8, density);
                ASSERT_EQ(Y_PutBitmapRowCol(&bmp, part.data(), y, c, n), static_cast<int>(n));
                // The bits land from the start of the byte holding c, not from c itself. Bits past
                // nWidth are left out of the model because the bitmap reads its padding back as 0.
                for (uint32_t i = 0; i < n * 8 && (c / 8) * 8 + i < static_cast<uint32_t>(nWidth); ++i)
                    SetBit(model[y].data(), (c / 8) * 8 + i, Bit(part.data(), i));
                break;
            }
            case 2: { // a run list at a column
                const int c = static_cast<int>(rng() % nWidth);
                const uint32_t n = 1 + rng() % (nWidth - c);
                Bytes bits((n + 7) / 8 + 1, 0);
                randomBits(bits.data(), n, density);
                Bytes list(4 + 2 * (n + 4));
                ASSERT_EQ(Y_CompressRow(list.data(), bits.data(), 0, static_cast<int>(n)), static_cast<int>(n));
                ASSERT_EQ(Y_PutBitmapRowColCompressed(&bmp, nullptr, list.data(), y, c, n), YX_OK);
                // Unlike the byte write above, a run list on a compressed bitmap begins exactly at
                // column c, so no rounding to a byte is done here.
                for (uint32_t i = 0; i < n; ++i) SetBit(model[y].data(), c + i, Bit(bits.data(), i));
                break;
            }
            case 3: { // segments
                Bytes src(uLine + 8, 0);
                randomBits(src.data(), (uLine + 8) * 8, density);
                const int off = static_cast<int>(rng() % 20);
                // The segments are pairs of start and end, the end not included. Source bit i goes
                // to row pixel off + i, and pixels between the pairs keep their value.
                std::vector<int32_t> seg;
                int32_t s = static_cast<int32_t>(rng() % 10);
                // At most six pairs are made. A start can equal the end before it, so touching
                // segments occur as well. Since off + s is below nWidth, the clamped end is still
                // above s and no segment is empty.
                while (off + s < nWidth && seg.size() < 12) {
                    const int32_t e = std::min<int32_t>(s + 1 + static_cast<int32_t>(rng() % (nWidth / 3 + 1)),
                                                        nWidth - off);
                    seg.push_back(s);
                    seg.push_back(e);
                    s = e + static_cast<int32_t>(rng() % 9);
                }
                // With 13 pixels the offset or first start can already lie past the row. Nothing
                // is written then, and the row is still compared below.
                if (seg.empty()) break;
                ASSERT_EQ(Y_PutBitmapRowSegments(&bmp, src.data(), y, off, seg.data(),
                                                 static_cast<uint32_t>(seg.size()), 0),
                          YX_OK);
                for (size_t k = 0; k < seg.size(); k += 2)
                    for (int32_t i = seg[k]; i < seg[k + 1]; ++i) SetBit(model[y].data(), off + i, Bit(src.data(), i));
                break;
            }
            }
            // Comparing after every step ties a failure to the write that caused it.
            ASSERT_EQ(bmp.GetRow(y), model[y]) << "width " << nWidth << " step " << step;
        }
        // The stored lists are the lists of the model's bits (on wide rows a
        // long run may be cut at another place, so only their sum is fixed).
        for (int y = 0; y < nHeight; ++y) {
            Bytes list(4 + 2 * (nWidth + 4));
            ASSERT_EQ(Y_CompressRow(list.data(), model[y].data(), 0, nWidth), nWidth);
            // Below 65528 no run is ever cut, so equal pixels must give equal lists here.
            if (nWidth < 65528) {
                EXPECT_EQ(bmp.GetList(y), ReadList(list));
            } else {
                EXPECT_EQ(Pixels(bmp.GetList(y)), static_cast<uint64_t>(nWidth));
            }
        }
    }
}

TEST(CompressedBitmap, ReversingMirrorsTheStoredRuns) {
    // Mirroring in place keeps the first run a 0-run: an even list starting
    // with 1-bits grows by one run, an odd one starting with 0 loses it.
    struct Case {
        Runs in, out;
    };
    const std::vector<Case> cases = {
        {{2, 3, 5}, {5, 3, 2}},
        {{0, 2, 8}, {8, 2}},
        {{3, 7}, {0, 7, 3}},
        {{0, 2, 3, 5}, {0, 5, 3, 2}},
        {{0, 10}, {0, 10}},
    };
    // The extra last row is never written, to show that reversing passes over rows without stored
    // runs.
    Bitmap bmp(10, static_cast<int>(cases.size()) + 1, kCompressed);
    for (size_t i = 0; i < cases.size(); ++i)
        ASSERT_EQ(Y_PutBitmapRowCompressed(&bmp, nullptr, List(cases[i].in).data(), static_cast<uint32_t>(i), 1),
                  YX_OK);
    ASSERT_EQ(Y_ReverseBitmap(&bmp), YX_OK);
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(bmp.GetList(static_cast<int>(i)), cases[i].out) << i;
    EXPECT_EQ(bmp.GetList(static_cast<int>(cases.size())), Runs{10}) << "a never-stored row stays empty";
}

// ================================================================================
// Refusals

TEST(CompressedBitmap, LyingRunListsAreRefusedAndTheRowKept) {
    // At width 40 the false lists sum to 30, 50 or 0 pixels, or claim a count that does not fit:
    // 43 runs are refused as too many for this width.
    const int nWidth = 40;
    struct Case {
        const char *what;
        Runs runs;
        int32_t nCount;
    };
    const std::vector<Case> cases = {
        {"short of the width", {10, 20}, 2},
        {"past the width", {30, 20}, 2},
        {"a negative count", {}, -1},
        {"more runs than the scratch holds", {40}, 43},
        {"a count far past the list", {40}, 0x7FFFFFFF},
        {"only zero runs", {0, 0, 0}, 3},
    };
    for (int nKind : {kCompressed, ALLOC_MAPPED}) {
        Bitmap bmp(nWidth, 2, nKind);
        // A good row is stored first, so the checks after each refusal can show that the old list
        // is still there. Plain bitmaps must refuse the same lists.
        ASSERT_EQ(Y_PutBitmapRowCompressed(&bmp, nullptr, List({5, 30, 5}).data(), 0, 1), YX_OK);
        for (const auto &c : cases) {
            Bytes list;
            AppendList(list, c.runs, c.nCount); // exactly as long as its runs: no reading past it
            EXPECT_EQ(Y_PutBitmapRowCompressed(&bmp, nullptr, list.data(), 0, 1), YX_ERR_PARAMETER) << c.what;
            EXPECT_EQ(Y_PutBitmapRowColCompressed(&bmp, nullptr, list.data(), 0, 0, nWidth), YX_ERR_PARAMETER)
                << c.what;
            EXPECT_EQ(bmp.GetList(0), (Runs{5, 30, 5})) << c.what;
        }
        // A partial list must cover exactly the pixels asked, inside the row.
        EXPECT_EQ(Y_PutBitmapRowColCompressed(&bmp, nullptr, List({0, 3}).data(), 0, 2, 4), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_PutBitmapRowColCompressed(&bmp, nullptr, List({0, 5}).data(), 0, 38, 5), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_PutBitmapRowColCompressed(&bmp, nullptr, List({0, 5}).data(), 0, 40, 5), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_PutBitmapRowColCompressed(&bmp, nullptr, List({0, 5}).data(), 2, 0, 5), YX_ERR_PARAMETER);
        EXPECT_EQ(bmp.GetList(0), (Runs{5, 30, 5}));
        // A bad row among good ones stops the call there.
        Bytes rows;
        // Rows are stored one by one as their lists pass the check. Row 0 is already replaced when
        // the 41-pixel list of row 1 is refused, so an error does not mean that nothing changed.
        AppendList(rows, {0, 40});
        AppendList(rows, {41});
        EXPECT_EQ(Y_PutBitmapRowCompressed(&bmp, nullptr, rows.data(), 0, 2), YX_ERR_PARAMETER);
        EXPECT_EQ(bmp.GetList(0), (Runs{0, 40}));
        EXPECT_EQ(bmp.GetList(1), (Runs{40}));
    }
}

TEST(CompressedBitmap, CallsRefuseWrongBitmapsAndPositions) {
    Bytes list = List({10});
    Bytes out(64);
    // Described but given no storage; the bitmap error is expected although the other arguments
    // are valid.
    struct_YORL_Bitmap none{};
    Y_InitBitmap(&none, 10, 2, 1);
    EXPECT_EQ(Y_PutBitmapRowCompressed(&none, nullptr, list.data(), 0, 1), YX_ERR_BITMAP) << "not allocated";
    EXPECT_EQ(Y_GetBitmapRowCompressed(nullptr, nullptr, out.data(), 0, 1), YX_ERR_BITMAP);
    EXPECT_EQ(Y_TrimBitmapHeap(&none), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_TrimBitmapHeap(nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GrowBitmapHeap(nullptr, 10), YX_ERR_PARAMETER);

    // With 8 bits per pixel the run-list calls have their own error code, while the heap calls
    // report a plain parameter error.
    Bitmap eight(10, 2, ALLOC_MAPPED, 8);
    EXPECT_EQ(Y_PutBitmapRowCompressed(&eight, nullptr, list.data(), 0, 1), YX_ERR_BPP);
    EXPECT_EQ(Y_TrimBitmapHeap(&eight), YX_ERR_PARAMETER) << "not compressed";
    EXPECT_EQ(Y_GrowBitmapHeap(&eight, 10), YX_ERR_PARAMETER);

    Bitmap bmp(10, 2, kCompressed);
    EXPECT_EQ(Y_PutBitmapRowCompressed(&bmp, nullptr, nullptr, 0, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetBitmapRowColCompressed(&bmp, nullptr, out.data(), 0, 10, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetBitmapRowColCompressed(&bmp, nullptr, out.data(), 0, -1, 1), YX_ERR_PARAMETER);
    // A column call refuses a start row equal to the height, where the row calls further down
    // accept it and do nothing.
    EXPECT_EQ(Y_GetBitmapRowColCompressed(&bmp, nullptr, out.data(), 2, 0, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GrowBitmapHeap(&bmp, -1), YX_ERR_PARAMETER);
    // Row counts are cut at the height; a start at the height does nothing.
    Bytes two;
    // Three lists are offered from row 1 of a two-row bitmap; one is used and the count of 5 is
    // cut to 1. Row 0 must stay unstored.
    AppendList(two, {0, 10});
    AppendList(two, {0, 10});
    AppendList(two, {0, 10});
    EXPECT_EQ(Y_PutBitmapRowCompressed(&bmp, nullptr, two.data(), 1, 5), YX_OK);
    EXPECT_EQ(bmp.GetList(1), (Runs{0, 10}));
    EXPECT_EQ(bmp.GetList(0), Runs{10});
    EXPECT_EQ(Y_PutBitmapRowCompressed(&bmp, nullptr, two.data(), 2, 1), YX_OK);
    EXPECT_EQ(Y_GetBitmapRowCompressed(&bmp, nullptr, out.data(), 2, 1), YX_OK);
    EXPECT_EQ(Y_PutBitmapRowCompressed(&bmp, nullptr, two.data(), 3, 1), YX_ERR_PARAMETER);
}

// ================================================================================
// The row heap

TEST(RowHeap, TrimAfterAllocationLeaves188Bytes) {
    Bitmap bmp(100, 10, kCompressed);
    EXPECT_EQ(Y_TrimBitmapHeap(&bmp), YX_OK);
    // The free block of a new 262144-byte heap starts after 12 bytes and a 24-byte block header,
    // so it holds 262108. A trim leaves total - free size + 152, here 262144 - 262108 + 152 = 188.
    EXPECT_EQ(bmp.uDataSize, 188u);
    // With nothing left to give back, a second trim reports failure and changes nothing. Callers
    // should read that as already trimmed, not as a damaged heap.
    EXPECT_EQ(Y_TrimBitmapHeap(&bmp), YX_FAILURE);
    EXPECT_EQ(bmp.uDataSize, 188u);
    // The trimmed heap still takes rows: small ones in place, a big one by growing.
    ASSERT_EQ(Y_PutBitmapRowCompressed(&bmp, nullptr, List({0, 100}).data(), 0, 1), YX_OK);
    EXPECT_EQ(bmp.uDataSize, 188u);
    Runs many;
    // 100 runs of one pixel take 200 bytes, more than the trimmed heap has free. It then grows to
    // a multiple of 262144 instead of adding that amount to 188.
    for (int i = 0; i < 100; ++i) many.push_back(1);
    ASSERT_EQ(Y_PutBitmapRowCompressed(&bmp, nullptr, List(many).data(), 1, 1), YX_OK);
    EXPECT_EQ(bmp.uDataSize, 262144u);
    EXPECT_EQ(bmp.GetList(0), (Runs{0, 100}));
    EXPECT_EQ(bmp.GetList(1), many);
}

TEST(RowHeap, StartsAt256KiBOr4MiBAndGrowsIn256KiBSteps) {
    struct Case {
        int nWidth, nHeight;
        uint32_t uStart;
        int nGrow;
        uint32_t uAfter;
    };
    // The 262080 free bytes are 262144 less 12, two headers of 24 and the 4-byte block. One byte
    // more adds a step, and 600000 needs three steps in all. For the start size, width 2480 has
    // 312 bytes per row: 312 x 6721 / 8 + 12 is 262131, within 256 KiB, while 6722 rows give
    // 262170.
    const std::vector<Case> cases = {
        // A fresh heap's free end already holds what is asked.
        // (one 4-byte row block is in use, so the free end holds 262080 bytes)
        {100, 10, 262144, 1000, 262144},
        {100, 10, 262144, 262080, 262144},
        {100, 10, 262144, 262081, 524288},
        {100, 10, 262144, 600000, 786432},
        // nBytesPerLine x nHeight / 8 + 12 past 256 KiB starts at 4 MiB.
        {2480, 6721, 262144, 0, 262144},
        {2480, 6722, 4194304, 0, 4194304},
    };
    for (const auto &c : cases) {
        Bitmap bmp(c.nWidth, c.nHeight, kCompressed);
        // uDataSize shows the heap once a row is stored.
        ASSERT_EQ(Y_PutBitmapRow(&bmp, Bytes(bmp.nBytesPerLine, 0).data(), 0, bmp.nBytesPerLine),
                  bmp.nBytesPerLine);
        EXPECT_EQ(bmp.uDataSize, c.uStart) << c.nWidth << "x" << c.nHeight;
        if (c.nGrow) {
            // The argument is the free space wanted, not an amount to add, so a request that
            // already fits leaves the size alone.
            EXPECT_EQ(Y_GrowBitmapHeap(&bmp, c.nGrow), YX_OK);
        }
        EXPECT_EQ(bmp.uDataSize, c.uAfter) << c.nGrow;
    }
}

// Lists of N alternating runs of one pixel and the rest, for a 100-pixel row.
Bytes ListOfCount(int n) {
    // All runs are 1 except the last, which brings the sum to 100: n = 2 gives {1, 99}, n = 50
    // ends in 51. n must lie between 1 and 100 for the last run to stay positive. A row's block
    // holds 2 * n bytes.
    Runs r(static_cast<size_t>(n), 1);
    r.back() = static_cast<uint16_t>(100 - (n - 1));
    return List(r);
}

// Block sizes follow from the allocator: a trim reports the free last block
// (new total = total - its size + 152), so each step below pins how blocks
// were split, grown into their free neighbour and merged when freed.
TEST(RowHeap, BlocksSplitGrowAndMergeAsLaidOut) {
    Bitmap bmp(100, 3, kCompressed);
    auto put = [&](int nRow, int nCount) {
        ASSERT_EQ(Y_PutBitmapRowCompressed(&bmp, nullptr, ListOfCount(nCount).data(), static_cast<uint32_t>(nRow), 1),
                  YX_OK);
    };
    // Each block has a 24-byte header, so the next one starts at offset + 24 + size: 12 + 24 + 4 =
    // 40, 40 + 24 + 100 = 164, 164 + 24 + 4 = 192. The free rest is 262144 - 192 - 24 = 261928.
    // The order of these calls fixes the layout that the rest of the test counts on.
    put(0, 2);  // 4 bytes at 12, split off the free rest
    put(1, 50); // 100 bytes at 40
    put(2, 2);  // 4 bytes at 164, rest at 192 (261928 bytes)
    ASSERT_EQ(Y_TrimBitmapHeap(&bmp), YX_OK);
    EXPECT_EQ(bmp.uDataSize, 262144u - 261928u + 152u);
    // Row 2 grows into the free block after it (4 + 24 + 128 = 156, 120 used,
    // 12 split off): no growth of the heap.
    put(2, 60);
    // The 36 bytes left over are enough for a new header and 12 free bytes. Those 12 are too few
    // for a trim to gain anything, hence the failure below.
    EXPECT_EQ(bmp.uDataSize, 368u);
    EXPECT_EQ(Y_TrimBitmapHeap(&bmp), YX_FAILURE);
    // Back to 4 bytes: the surplus (92) joins the 12 free bytes after it (128).
    put(2, 2);
    // Freed space stays in the heap: the total falls only when a trim is asked for.
    EXPECT_EQ(bmp.uDataSize, 368u);
    // Dropping rows 1 and 2 frees row 1 (100 bytes), then row 2, which takes
    // in the free block after it and is merged into row 1's block before it:
    // one free block of 100 + 24 + 4 + 24 + 128 = 280 bytes at the end.
    ASSERT_EQ(Y_ChangeBitmapHeight(&bmp, 1), YX_OK);
    ASSERT_EQ(Y_TrimBitmapHeap(&bmp), YX_OK);
    // That is 240 bytes. Row 0 lies before the freed blocks and must come through unchanged.
    EXPECT_EQ(bmp.uDataSize, 368u - 280u + 152u);
    EXPECT_EQ(bmp.GetList(0), (Runs{1, 99}));
}

// A text-like page row: a few black strokes on white.
void TextRow(uint8_t *p, int nWidth, int y, int nSeed) {
    // A pixel is 1 in rows 10 to 29 of every 30, in 4 of every 29 columns, and outside the last 50
    // of every 200 columns. nSeed shifts the strokes sideways, so pages differ in content but have
    // about the same number of runs.
    for (int x = 0; x < nWidth; ++x)
        SetBit(p, x, (y / 10) % 3 != 0 && ((x * 7 + y * 3 + nSeed) % 29) < 4 && (x / 50) % 4 != 3);
}

TEST(RowHeap, RewrittenPagesReuseTheirSpace) {
    const int nWidth = 2480, nHeight = 600;
    Bitmap bmp(nWidth, nHeight, kCompressed);
    const uint32_t uLine = static_cast<uint32_t>(bmp.nBytesPerLine);
    Bytes row(uLine);
    auto writePage = [&](int nSeed) {
        for (int y = 0; y < nHeight; ++y) {
            // TextRow writes just the pixels, so the padding bytes behind column 2480 have to be
            // cleared here.
            std::fill(row.begin(), row.end(), 0);
            TextRow(row.data(), nWidth, y, nSeed);
            ASSERT_EQ(Y_PutBitmapRow(&bmp, row.data(), y, uLine), static_cast<int>(uLine));
        }
    };
    writePage(0);
    // The size after the first page is the measure for the rewrites that follow.
    const uint32_t uFirst = bmp.uDataSize;
    EXPECT_GT(uFirst, 262144u) << "the page needs more than the first heap";
    for (int i = 0; i < 3; ++i) {
        writePage(0);
        EXPECT_EQ(bmp.uDataSize, uFirst) << "a rewrite re-uses the blocks it frees";
    }
    // Other pages of the same kind fit in what is there, give or take a step.
    for (int nSeed : {1, 2, 5}) {
        writePage(nSeed);
        // Different strokes give blocks of other sizes that may not fit the old gaps, so one step
        // of 256 KiB is allowed.
        EXPECT_LE(bmp.uDataSize, uFirst + 262144u) << nSeed;
    }
    const uint32_t uBeforeTrim = bmp.uDataSize;
    ASSERT_EQ(Y_TrimBitmapHeap(&bmp), YX_OK);
    EXPECT_LT(bmp.uDataSize, uBeforeTrim);
    EXPECT_EQ(Y_TrimBitmapHeap(&bmp), YX_FAILURE);
    // Still a working page after the trim.
    writePage(3);
    // A step of 37 has no factor in common with the 30-row pattern, so the sample meets both blank
    // rows and rows with strokes.
    for (int y = 0; y < nHeight; y += 37) {
        std::fill(row.begin(), row.end(), 0);
        TextRow(row.data(), nWidth, y, 3);
        EXPECT_EQ(bmp.GetRow(y), row) << y;
    }
}

TEST(RowHeap, PartialWritesGrowAndShrinkBlocksInPlace) {
    // Alternate growing and shrinking one row among neighbours; contents stay right.
    Bitmap bmp(512, 3, kCompressed);
    const uint32_t uLine = static_cast<uint32_t>(bmp.nBytesPerLine);
    // 0x55 alternates 0 and 1, the worst case for run lists: row 1 swings between one run and 448
    // runs, or 896 bytes, with stored rows around it.
    Bytes dense(uLine, 0x55), blank(uLine, 0), back(uLine);
    for (int y = 0; y < 3; ++y) ASSERT_EQ(Y_PutBitmapRow(&bmp, blank.data(), y, uLine), static_cast<int>(uLine));
    const uint32_t uSize = bmp.uDataSize;
    for (int i = 0; i < 50; ++i) {
        const Bytes &a = i % 2 ? blank : dense;
        // Column 64 is byte 8, so the write covers the remaining 56 bytes of the row and the first
        // 64 pixels must stay 0.
        ASSERT_EQ(Y_PutBitmapRowCol(&bmp, a.data(), 1, 64, uLine - 8), static_cast<int>(uLine - 8));
        ASSERT_EQ(Y_GetBitmapRow(&bmp, back.data(), 1, uLine), static_cast<int>(uLine));
        Bytes expect(uLine, 0);
        std::copy(a.begin(), a.begin() + (uLine - 8), expect.begin() + 8);
        EXPECT_EQ(back, expect);
        EXPECT_EQ(bmp.GetRow(0), blank);
        EXPECT_EQ(bmp.GetRow(2), blank);
    }
    // After 50 changes the heap has its starting size, so the growing and shrinking of row 1 was
    // met from space it already had.
    EXPECT_EQ(bmp.uDataSize, uSize);
}

TEST(RowHeap, FreeingACompressedBitmapReleasesEveryBlock) {
    YxLiveCounts before, after;
    // The count is taken before the bitmap exists and again after its scope has ended, so the
    // destructor must have run in between.
    YxTestLiveCounts(&before);
    {
        Bitmap bmp(70000, 20, kCompressed);
        // 0xA5 gives about six runs per byte, some 105000 bytes of runs per row. Twenty rows
        // outgrow the first heap, so the release is tested on a heap that has grown and been
        // trimmed.
        Bytes row(bmp.nBytesPerLine, 0xA5);
        for (int y = 0; y < 20; ++y) Y_PutBitmapRow(&bmp, row.data(), y, row.size());
        Y_TrimBitmapHeap(&bmp);
    }
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks);
}

// ================================================================================
// The run-list calls on a plain 1-bit bitmap

TEST(PlainOneBit, RunListCallsGoThroughThePlainRows) {
    Bitmap bmp(20, 3, ALLOC_MAPPED);
    ASSERT_FALSE(bmp.uFlags & BITMAP_COMPRESSED);
    ASSERT_EQ(Y_PutBitmapRowCompressed(&bmp, nullptr, List({2, 3, 15}).data(), 1, 1), YX_OK);
    EXPECT_EQ(BitString(bmp.GetRow(1).data(), 20), "00111000000000000000");
    // Columns are cut from the row's bits, the bits before the column dropped.
    Bytes out(64);
    // Columns 3 to 6 of 00111000 are 1100, the same {0, 2, 2} that a compressed bitmap gives for
    // these runs.
    ASSERT_EQ(Y_GetBitmapRowColCompressed(&bmp, nullptr, out.data(), 1, 3, 4), YX_OK);
    EXPECT_EQ(ReadList(out), (Runs{0, 2, 2}));
    // Continuing into the next row.
    ASSERT_EQ(Y_GetBitmapRowColCompressed(&bmp, nullptr, out.data(), 1, 18, 5), YX_OK);
    // Two pixels are left in row 1 from column 18, and the other three come from the start of row
    // 2 as a list of their own.
    size_t at = 0;
    EXPECT_EQ(ReadList(out.data(), &at), Runs{2});
    EXPECT_EQ(ReadList(out.data(), &at), Runs{3});
    // A caller's scratch row serves as well as none.
    Bytes scratch(bmp.nBytesPerLine);
    ASSERT_EQ(Y_GetBitmapRowCompressed(&bmp, scratch.data(), out.data(), 1, 1), YX_OK);
    EXPECT_EQ(ReadList(out), (Runs{2, 3, 15}));
    // Plain storage writes whole bytes from the byte holding the column.
    ASSERT_EQ(Y_PutBitmapRowColCompressed(&bmp, scratch.data(), List({0, 3}).data(), 2, 13, 3), YX_OK);
    // Column 13 lies in byte 1, so the three 1-bits appear at columns 8 to 10. On a compressed
    // bitmap the list would begin at the column itself, so callers that serve both kinds should
    // pass a column that is a multiple of 8.
    EXPECT_EQ(BitString(bmp.GetRow(2).data(), 20), "00000000111000000000");
}

} // namespace
