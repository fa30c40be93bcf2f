// Neighbourhood filters against outside references: scipy's correlate,
// rank, minimum and maximum filters, OpenCV's box filter and median, numpy
// of the weighted minimum/maximum rule, leptonica's brick erosion and
// dilation on 1-bit pages; each case also inside a region.
#include "imgproc_testkit.h"

#include <yx/yxdisplay.h>

#include <cctype>
#include <climits>
#include <functional>
#include <thread>

// own namespace: the tests of a program are compiled as one unit
namespace filter_test {

namespace {

using ipt::Bitmap;

// Filter records of n × n weights held in plain words: the header, then the weights.
template <class Rec, int kHead>
struct Record {
    // Zero-filled, so a field or weight a test leaves unset is 0. A Spatial record of n = 3 takes
    // 3 + 9 = 12 words.
    std::vector<int32_t> words;
    explicit Record(int n) : words(size_t(kHead + n * n), 0) {}
    // The returned pointer looks into words, so it is good only as long as this Record lives and
    // the vector keeps its storage.
    Rec *get() { return reinterpret_cast<Rec *>(words.data()); }
    // kHead has to equal the number of 32-bit words before the weights in Rec; otherwise the
    // weights written here would land in the header or be shifted by some places.
    int32_t *w() { return words.data() + kHead; }
};
using Spatial = Record<tagSPATIALFLT, 3>;
using Binary = Record<tagBINARYFLT, 2>;

// Writes the pictures and, per case, the expected result and a line of the
// manifest: kind image n result [numbers].
const char *kOracle = R"PY(
import sys
import numpy as np, cv2
from scipy import ndimage as ndi
d = sys.argv[1]
rng = np.random.default_rng(11)
imgs = {'g8': rng.integers(0, 256, (19, 23), dtype=np.uint8),
        'rgb': rng.integers(0, 256, (13, 17, 3), dtype=np.uint8),
        'g16': rng.integers(0, 65536, (11, 15), dtype=np.uint16)}
# flat patches so that medians, modes and extremes meet ties
imgs['g8'][3:9, 4:12] = 77
imgs['rgb'][2:7, 5:9, 1] = 200
def save(name, a):
    a = np.asarray(a)
    if a.dtype == np.uint16 or a.max() > 255:
        open(d + '/' + name, 'wb').write(b'P5\n%d %d\n65535\n' % (a.shape[1], a.shape[0]) + a.astype('>u2').tobytes())
    elif a.ndim == 3:
        open(d + '/' + name, 'wb').write(b'P6\n%d %d\n255\n' % (a.shape[1], a.shape[0]) + a.astype(np.uint8).tobytes())
    else:
        open(d + '/' + name, 'wb').write(b'P5\n%d %d\n255\n' % (a.shape[1], a.shape[0]) + a.astype(np.uint8).tobytes())
for k, a in imgs.items():
    save(k + ('.ppm' if a.ndim == 3 else '.pgm'), a)
man = open(d + '/cases.txt', 'w')
count = [0]
def emit(kind, img, n, out, extra=''):
    count[0] += 1
    name = '%s_%s_%d_%d%s' % (kind, img, n, count[0], '.ppm' if out.ndim == 3 else '.pgm')
    a = imgs[img]
    save(name, out.astype(a.dtype))
    man.write('%s %s %d %s %s\n' % (kind, img, n, name, extra))
def per(f, a):
    return np.stack([f(a[:, :, c]) for c in range(3)], axis=2) if a.ndim == 3 else f(a)
def org(n): return 0 if n % 2 else -1
def padded(c, n):
    h = (n - 1) // 2
    return np.pad(c, ((h, n - 1 - h), (h, n - 1 - h)), mode='edge')
for img, a in imgs.items():
    wide = a.dtype == np.uint16
    top, scale = (65535, 257) if wide else (255, 1)
    for n in range(1, 8):
        m = rng.integers(-3, 4, (n, n))
        div = int(rng.choice([1, 3, -2, 7]))
        bias = int(rng.integers(-20, 60))
        def conv(c):
            s = ndi.correlate(c.astype(np.int64), m, mode='nearest', origin=org(n))
            q = s if div == 1 else np.sign(s) * np.sign(div) * (np.abs(s) // abs(div))
            return np.clip(q + bias * scale, 0, top)
        emit('conv', img, n, per(conv, a), '%d %d %s' % (div, bias, ' '.join(str(v) for v in m.flatten())))
        emit('min', img, n, per(lambda c: ndi.minimum_filter(c, size=n, mode='nearest', origin=org(n)), a))
        emit('max', img, n, per(lambda c: ndi.maximum_filter(c, size=n, mode='nearest', origin=org(n)), a))
        box = per(lambda c: cv2.boxFilter(c.astype(np.float64), -1, (n, n), anchor=((n - 1) // 2, (n - 1) // 2),
                                          normalize=False, borderType=cv2.BORDER_REPLICATE), a)
        emit('average', img, n, np.floor(box / (n * n) + 1e-9))
        if not wide or n == 3:
            rank = per(lambda c: ndi.rank_filter(c, rank=(n * n + 1) // 2 - 1, size=n, mode='nearest', origin=org(n)), a)
            emit('median', img, n, rank)
            if n % 2 and not wide:
                cvm = cv2.medianBlur(a[:, :, ::-1].copy() if a.ndim == 3 else a, n)
                emit('median', img, n, cvm[:, :, ::-1] if a.ndim == 3 else cvm)
        if n in (3, 4):
            for bmax in (0, 1):
                w = rng.choice([0, 0, 256, -5, 10, 300, -400], (n, n))
                def weighted(c):
                    p = padded(c.astype(np.int64), n)
                    H, W = c.shape
                    res = np.full(c.shape, 0 if bmax else top, np.int64)
                    for r in range(n):
                        for cc in range(n):
                            if w[r, cc] == 256: continue
                            v = np.clip(p[r:r + H, cc:cc + W] + w[r, cc] * scale, 0, top)
                            res = np.maximum(res, v) if bmax else np.minimum(res, v)
                    return res
                emit('weighted', img, n, per(weighted, a), '%d %s' % (bmax, ' '.join(str(v) for v in w.flatten())))
    for n in (1, 2, 3, 4, 6):
        def mosaic(c):
            out = c.astype(np.int64).copy()
            H, W = c.shape
            for y in range(0, H, n):
                for x in range(0, W, n):
                    t = c[y:y + n, x:x + n].astype(np.int64)
                    out[y:y + n, x:x + n] = t.sum() // t.size
            return out
        emit('mosaic', img, n, per(mosaic, a))
    if not wide:
        for n in (1, 2, 3, 5):
            def oilify(c):
                p = padded(c, n)
                H, W = c.shape
                out = np.zeros_like(c)
                for y in range(H):
                    cnt = [0] * 256; mode = 0
                    for r in range(n):
                        for cc in range(n):
                            v = int(p[y + r, cc]); cnt[v] += 1
                            if v != mode and cnt[mode] < cnt[v]: mode = v
                    out[y, 0] = mode
                    for x in range(1, W):
                        for r in range(n):
                            u = int(p[y + r, x - 1]); v = int(p[y + r, x + n - 1])
                            cnt[u] -= 1; cnt[v] += 1
                            if u == mode:
                                mode = 0
                                for k in range(1, 256):
                                    if cnt[mode] < cnt[k]: mode = k
                            elif v != mode and cnt[mode] < cnt[v]: mode = v
                        out[y, x] = mode
                return out
            emit('oilify', img, n, per(oilify, a))
# windows larger than the picture: the edge pixels repeat far beyond it
few = np.array([10, 20, 30, 200], np.uint8)
imgs['gtiny'] = rng.choice(few, (4, 5))
imgs['rgbtiny'] = rng.choice(few, (5, 4, 3))
for k in ('gtiny', 'rgbtiny'):
    a = imgs[k]
    save(k + ('.ppm' if a.ndim == 3 else '.pgm'), a)
    def windows(c, n):
        p = padded(c.astype(np.int64), n)
        H, W = c.shape
        return [[p[y:y + n, x:x + n] for x in range(W)] for y in range(H)]
    for n in (6, 7, 16, 33):
        emit('average', k, n, per(lambda c: np.array([[w.sum() // (n * n) for w in r] for r in windows(c, n)]), a))
        emit('median', k, n, per(lambda c: np.array([[np.sort(w, axis=None)[(n * n + 1) // 2 - 1] for w in r]
                                                      for r in windows(c, n)]), a))
        emit('oilify', k, n, per(oilify, a))
# a 1-bit page, white 1: blobs, lines and single pixels
page = np.ones((41, 150), np.uint8)
for _ in range(40):
    y, x = rng.integers(0, 41), rng.integers(0, 150)
    page[y:y + rng.integers(1, 6), x:x + rng.integers(1, 9)] = 0
page[20, :] = 0; page[20, 70] = 1; page[5, 149] = 0; page[0, 0] = 0
page.tofile(d + '/page.bin')
# leptonica gets the page with its edge pixels repeated 4 times around it
big = np.pad(page, 4, mode='edge')
open(d + '/page.pbm', 'wb').write(b'P4\n158 49\n' + np.packbits(1 - big, axis=1).tobytes())
for n in (1, 2, 3, 4, 5, 7):
    for kind, f in (('min', ndi.minimum_filter), ('max', ndi.maximum_filter)):
        f(page, size=n, mode='nearest', origin=org(n)).astype(np.uint8).tofile(d + '/page_%s_%d.bin' % (kind, n))
)PY";

struct Picture {
    std::string file;
    int order;
};

// The script runs once for the whole suite, and both oracle tests read what it left in the
// directory. The inputs and references are only read there; the one file a test adds is lept.pbm.
class FilterOracle : public ::testing::Test {
protected:
    // The order matters: the directory must exist before the script is written into it, and the
    // script gets that same directory as its argument, where it puts pictures, references and
    // cases.txt.
    static void SetUpTestSuite() {
        dir = new ipt::ScratchDir;
        ipt::WriteFile(dir->File("oracle.py"), kOracle);
        ipt::Run(std::string(ipt::Python()) + " " + dir->File("oracle.py") + " " + dir->path);
    }
    static void TearDownTestSuite() {
        // The suite owns the directory through a plain pointer, so it is released here and not by
        // a destructor of the fixture, which gtest builds anew for each test.
        delete dir;
        dir = nullptr;
    }
    static ipt::ScratchDir *dir;
};
ipt::ScratchDir *FilterOracle::dir = nullptr;

// Samples of a bitmap in PNM order (red first), displayed rows.
std::vector<uint32_t> Samples(struct_YORL_Bitmap *b) {
    // One entry per sample, not per byte: a 16-bit gray pixel gives one value, a colour pixel
    // three. That is the layout ReadPnm is compared against, so index i means the same sample in
    // both vectors.
    std::vector<uint32_t> out;
    for (int y = 0; y < b->nHeight; ++y) {
        // Row y here counts from the displayed top. With BOTTOM_LEFT and a height of 10, displayed
        // row 0 is read from stored row 9.
        const int sy = b->nViewPerspective == BOTTOM_LEFT ? b->nHeight - 1 - y : y;
        const auto r = ipt::Row(b, sy);
        for (int x = 0; x < b->nWidth; ++x) {
            // The 16-bit branch joins the low byte first: 0x34 0x12 gives 0x1234. The last branch
            // takes three bytes per pixel and walks them from 2 down to 0, which turns stored
            // blue, green, red into the red, green, blue of a PPM. Other depths are not handled,
            // so new pictures must keep to 8, 16 or 24 bits.
            if (b->nBitsPerPixel == 8) out.push_back(r[size_t(x)]);
            else if (b->nBitsPerPixel == 16) out.push_back(uint32_t(r[2 * size_t(x)]) | uint32_t(r[2 * size_t(x) + 1]) << 8);
            else
                for (int c = 2; c >= 0; --c) out.push_back(r[3 * size_t(x) + size_t(c)]);
        }
    }
    return out;
}

int LoadPicture(const std::string &file, Bitmap &b) {
    // The file name selects the order: g16 is loaded as ORDER_GRAY, the rest as ORDER_BGR, which
    // Samples counts on when it reverses the three channels.
    return ipt::Load(file, b, 0, file.find("g16") != std::string::npos ? ORDER_GRAY : ORDER_BGR);
}

// An ellipse with a hole: rows of one, two or no segments.
void OddRegion(struct_YORL_Bitmap *b) {
    // The rectangles scale with the picture. At 23 × 19 the ellipse fits {2, 1, 21, 18} and the
    // hole is {9, 6, 13, 11}. At 5 × 4 the ellipse rectangle {2, 1, 3, 3} lies wholly within the
    // hole {0, 1, 4, 4}, so nothing of it is left.
    const RECT e{2, 1, b->nWidth - 2, b->nHeight - 1};
    // The ellipse must be set first, since the hole is then taken out of the region that exists.
    // The ASSERT macros need a void function and leave only this helper, not the test that called
    // it.
    ASSERT_EQ(Y_SetBitmapRgnEllipse(b, nullptr, &e, Y_RGN_SET), YX_OK);
    const RECT hole{b->nWidth / 2 - 2, b->nHeight / 3, b->nWidth / 2 + 2, b->nHeight / 2 + 2};
    ASSERT_EQ(Y_SetBitmapRgnRect(b, nullptr, &hole, Y_RGN_ANDNOTRGN), YX_OK);
}

std::vector<int32_t> Numbers(std::istringstream &in) {
    // Reading stops at the first failure of the stream, so a manifest line without trailing
    // numbers gives an empty vector, as for min, max or mosaic.
    std::vector<int32_t> v;
    int32_t x;
    while (in >> x) v.push_back(x);
    return v;
}

// Turns one manifest line into one call. The layout of extra must match what the script emits:
// divisor, bias and n × n weights for conv, the maximum flag and n × n weights for weighted,
// nothing for the others. The bitmap is changed in place.
int RunCase(const std::string &kind, int n, const std::vector<int32_t> &extra, struct_YORL_Bitmap *b) {
    if (kind == "conv") {
        Spatial rec(n);
        rec.get()->nDivisor = extra[0];
        rec.get()->nBias = extra[1];
        rec.get()->uDim = uint32_t(n);
        // For n = 3 extra holds 11 numbers and the 9 after divisor and bias fill the record
        // exactly. The copy takes its length from extra, so a longer line would write past the
        // record.
        std::copy(extra.begin() + 2, extra.end(), rec.w());
        return Y_SpatialFilterBitmap(b, rec.get());
    }
    if (kind == "weighted") {
        Binary rec(n);
        rec.get()->bMaximum = extra[0];
        rec.get()->uDim = uint32_t(n);
        // Only one number precedes the weights here, hence the offset 1 where the convolution has
        // 2.
        std::copy(extra.begin() + 1, extra.end(), rec.w());
        return Y_BinaryFilterBitmap(b, rec.get());
    }
    if (kind == "min") return Y_MinFilterBitmap(b, n);
    if (kind == "max") return Y_MaxFilterBitmap(b, n);
    if (kind == "average") return Y_AverageFilterBitmap(b, n);
    if (kind == "median") return Y_MedianFilterBitmap(b, n);
    if (kind == "mosaic") return Y_MosaicBitmap(b, n);
    if (kind == "oilify") return Y_OilifyBitmap(b, n);
    // ADD_FAILURE rather than an ASSERT, because a function that returns a value cannot use the
    // fatal macros. An unknown kind is thus reported by name whatever the caller makes of the 0.
    ADD_FAILURE() << kind;
    return 0;
}

// Every case of the manifest, on the whole picture and inside a region
// (outside it the picture stays; inside, the neighbours outside count).
TEST_F(FilterOracle, EveryCaseEqualsItsReference) {
    std::ifstream man(dir->File("cases.txt"));
    std::string line;
    int nCases = 0;
    while (std::getline(man, line)) {
        std::istringstream in(line);
        std::string kind, img, out;
        int n = 0;
        in >> kind >> img >> n >> out;
        // Must come after the four named fields have been read, since it consumes the rest of the
        // same stream.
        const auto extra = Numbers(in);
        // A prefix test, so that rgb and rgbtiny both count as colour. It must agree with the
        // script, which gives three-channel pictures the extension .ppm and the others .pgm.
        const bool bRgb = img.rfind("rgb", 0) == 0;
        const std::string src = dir->File(img + (bRgb ? ".ppm" : ".pgm"));
        const auto want = ipt::ReadPnm(dir->File(out)).samples;
        // The picture is loaded afresh in each round because the filter overwrites it; a second
        // round on the first result would compare a doubly filtered picture.
        for (bool bRegion : {false, true}) {
            SCOPED_TRACE(line + (bRegion ? " (region)" : ""));
            Bitmap b;
            ASSERT_EQ(LoadPicture(src, b), YX_OK);
            // Taken before the filter runs: these samples are the expected values for pixels
            // outside the region.
            const auto before = Samples(b.get());
            if (bRegion) OddRegion(b.get());
            ASSERT_EQ(RunCase(kind, n, extra, b.get()), YX_OK);
            const auto got = Samples(b.get());
            // Fatal, because the loop below indexes want and before with positions of got.
            ASSERT_EQ(got.size(), want.size());
            const int C = bRgb ? 3 : 1;
            size_t nBad = 0, nFirst = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                // Dividing by C goes from sample to pixel. In the 17 pixels wide colour picture
                // sample 50 is pixel 16, so x = 16, y = 0; sample 52 is pixel 17, so x = 0, y = 1.
                const int x = int(i / size_t(C)) % b->nWidth, y = int(i / size_t(C)) / b->nWidth;
                const bool bIn = !bRegion || Y_IsPtInBitmapRgn(b.get(), y, x);
                // The count is raised only on a mismatch, as && stops before it otherwise, and it
                // is still 0 just for the first one, so nFirst keeps the earliest bad sample. One
                // message per case then replaces thousands.
                if (got[i] != (bIn ? want[i] : before[i]) && nBad++ == 0) nFirst = i;
            }
            EXPECT_EQ(nBad, 0u) << "first at sample " << nFirst << ": " << got[nFirst] << " want "
                                << want[nFirst];
        }
        ++nCases;
    }
    // Without this an empty or cut-off manifest would pass, as the loop would have little or
    // nothing to compare. The script emits 166 cases: 52 each for g8 and rgb, 38 for g16 and 24
    // for the two tiny pictures.
    EXPECT_GT(nCases, 100);
}

// Packs a page of brightness values (1 white) into a 1-bit bitmap whose
// palette is rising (index 0 black) or falling.
void MakePage(Bitmap &b, const std::vector<uint8_t> &light, int w, int h, bool bFalling) {
    // RGBQUAD starts with blue, but black and white have equal channels, so the order does not
    // show here. Both palettes describe the same picture with opposite bits, which checks that the
    // filters go by colour and not by bit value.
    const RGBQUAD rising[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    const RGBQUAD falling[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    ipt::Make(b, w, h, 1, 0, bFalling ? falling : rising);
    for (int y = 0; y < h; ++y) {
        // A bit is the palette index of its pixel: with the rising palette it equals the
        // brightness, with the falling one its opposite, hence the comparison with bFalling. The
        // leftmost pixel is the top bit, so pixel 10 is mask 0x20 in byte 1. Bits after the width
        // stay 0.
        std::vector<uint8_t> r(size_t(b->nBytesPerLine), 0);
        for (int x = 0; x < w; ++x)
            if (light[size_t(y) * w + x] != uint8_t(bFalling)) r[size_t(x) >> 3] |= uint8_t(0x80 >> (x & 7));
        ipt::PutRow(b.get(), y, r);
    }
}

// The pixels of a raw PBM (1 black) as brightness; its header may hold comments.
std::vector<uint8_t> PbmLight(const std::string &file, int w, int h) {
    const auto bytes = ipt::ReadBytes(file);
    std::vector<uint8_t> out;
    size_t pos = 0;
    // The three fields are the magic, the width and the height. They are only skipped, not read,
    // so w and h must be what the file was written with.
    int nFields = 0;
    while (pos < bytes.size() && nFields < 3) {
        if (bytes[pos] == '#') {
            while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
        } else if (std::isspace(bytes[pos])) {
            ++pos;
        } else {
            while (pos < bytes.size() && !std::isspace(bytes[pos])) ++pos;
            // The loop ends with pos on the white space behind the third field. For a header of
            // "P4", "158 49" and a line end each, that is position 9, and the pixels start at 10.
            ++nFields;
        }
    }
    ++pos;  // the single white space after the height
    // Rows of a raw PBM fill whole bytes: 158 pixels take (158 + 7) / 8 = 20 bytes.
    const size_t stride = (size_t(w) + 7) / 8;
    EXPECT_GE(bytes.size(), pos + stride * size_t(h)) << file;
    // A short file has already been reported above; the empty result then fails the caller's size
    // check instead of the loop reading past the end.
    if (bytes.size() < pos + stride * size_t(h)) return out;
    // The leftmost pixel is the top bit, so pixel 10 is bit 5 of byte 1. A set bit is black in PBM
    // and becomes brightness 0.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back((bytes[pos + size_t(y) * stride + size_t(x) / 8] >> (7 - x % 8)) & 1 ? 0 : 1);
    return out;
}

std::vector<uint8_t> Light(struct_YORL_Bitmap *b) {
    std::vector<uint8_t> out;
    // Goes through the palette colours, so pages with a rising and a falling palette give the same
    // vector and can be compared with one reference. Any colour other than 0 counts as white.
    for (uint32_t c : ipt::PaletteColours(b)) out.push_back(c ? 1 : 0);
    return out;
}

// The word-wise 1-bit passes equal scipy's minimum and maximum of the
// unpacked page for both palette orders, with and without a region; the
// 3 × 3 and 5 × 5 erosion and dilation also equal leptonica's bricks.
TEST_F(FilterOracle, OneBitPagesEqualScipyAndLeptonica) {
    // Must match the shape (41, 150) of the page in the script. The width is no multiple of 32 or
    // 64, so a pass over words also meets a partly filled last word, here with 22 pixels.
    const int w = 150, h = 41;
    const auto page = ipt::ReadBytes(dir->File("page.bin"));
    ASSERT_EQ(page.size(), size_t(w) * h);
    for (int n : {1, 2, 3, 4, 5, 7})
        for (bool bMax : {false, true})
            for (bool bFalling : {false, true})
                for (bool bRegion : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "n " << n << " max " << bMax << " falling " << bFalling
                                                    << " region " << bRegion);
                    // The reference is one byte per pixel in brightness, not in bits, so the same
                    // file serves both palettes.
                    const auto want = ipt::ReadBytes(dir->File("page_" + std::string(bMax ? "max" : "min") + "_" +
                                                               std::to_string(n) + ".bin"));
                    Bitmap b;
                    MakePage(b, page, w, h, bFalling);
                    if (bRegion) OddRegion(b.get());
                    ASSERT_EQ(bMax ? Y_MaxFilterBitmap(b.get(), n) : Y_MinFilterBitmap(b.get(), n), YX_OK);
                    const auto got = Light(b.get());
                    size_t nBad = 0;
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            const size_t i = size_t(y) * w + x;
                            const bool bIn = !bRegion || Y_IsPtInBitmapRgn(b.get(), y, x);
                            // Adds 1 for each wrong pixel. Outside the region the untouched page
                            // is the expected value.
                            nBad += got[i] != (bIn ? want[i] : page[i]);
                        }
                    EXPECT_EQ(nBad, 0u);
                }
    // leptonica works on black: its erosion is our maximum; the border it was
    // given stands for the repeated edges
    for (int n : {3, 5})
        for (bool bErode : {true, false}) {
            // Each of the four runs overwrites this file, so it has to be read before the next run
            // starts.
            const std::string out = dir->File("lept.pbm");
            // Fatal, since after a failed run the file of the previous round would still be there
            // and would be compared instead.
            ASSERT_TRUE(ipt::Run(std::string(YX_LEPT_MORPH) + (bErode ? " erode " : " dilate ") + std::to_string(n) +
                                 " " + std::to_string(n) + " " + dir->File("page.pbm") + " " + out));
            Bitmap b;
            MakePage(b, page, w, h, false);
            ASSERT_EQ(bErode ? Y_MaxFilterBitmap(b.get(), n) : Y_MinFilterBitmap(b.get(), n), YX_OK);
            // The result has the size of the padded page, 150 + 8 by 41 + 8, because 4 pixels were
            // added on every side.
            const auto big = PbmLight(out, w + 8, h + 8);
            ASSERT_EQ(big.size(), size_t(w + 8) * (h + 8));
            std::vector<uint8_t> want;
            // Cuts the border off again; the first pixel kept is 4 × 158 + 4 = 636. A 5 × 5 brick
            // reaches 2 pixels, less than the border of 4, so the way leptonica treats its own
            // picture edge cannot show in the part compared.
            for (int y = 4; y < h + 4; ++y)
                want.insert(want.end(), big.begin() + (y * (w + 8) + 4), big.begin() + (y * (w + 8) + 4 + w));
            EXPECT_EQ(Light(b.get()), want) << n << (bErode ? " erode" : " dilate");
        }
}

// The built-in directional records on a 1-bit page against the general rule
// applied to 8-bit gray copies of it (same matrices, 0 and 255 levels).
TEST(Morphology, BuiltinRecordsOnBitsMatchTheGrayPath) {
    // 70 pixels need more than one 64-bit word, so neighbours across a word boundary are covered,
    // as is a last word that is mostly empty.
    const int w = 70, h = 9;
    std::vector<uint8_t> light(size_t(w) * h, 1);
    uint32_t seed = 5;
    for (auto &v : light) {
        // A fixed seed gives the same page in each run, and unsigned overflow wraps by definition.
        // The value is taken from the upper bits because the low bits of such a generator repeat
        // after a short period.
        seed = seed * 1103515245u + 12345u;
        v = (seed >> 16) % 3 ? 1 : 0;
    }
    // Odd numbers use the falling palette and even ones the rising, so each palette is met by four
    // of the eight records, but no record by both.
    for (int f = 0; f < 8; ++f) {
        Bitmap bits, gray;
        MakePage(bits, light, w, h, f % 2 == 1);
        std::vector<uint8_t> levels(light.size());
        // Only the levels 0 and 255 occur, so the gray result can be compared with the bits by a
        // plain factor of 255.
        for (size_t i = 0; i < light.size(); ++i) levels[i] = light[i] ? 255 : 0;
        ipt::MakeGray8(gray, w, h, levels);
        ASSERT_EQ(Y_BinaryFilterBitmap(bits.get(), YX_BINARYFLT(f)), YX_OK);
        ASSERT_EQ(Y_BinaryFilterBitmap(gray.get(), YX_BINARYFLT(f)), YX_OK);
        const auto got = Light(bits.get());
        const auto ref = ipt::PixelBytes(gray.get());
        for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i] * 255, ref[i]) << "filter " << f << " at " << i;
    }
}

TEST(Morphology, StatedCases) {
    const RGBQUAD rising[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    const RGBQUAD falling[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    // one black dot on white: the maximum removes it, the minimum makes it 3 × 3
    std::vector<uint8_t> dot(81, 1);
    dot[4 * 9 + 4] = 0;
    for (bool bFalling : {false, true}) {
        // Three copies, as each filter works in place and every check has to start from the same
        // dot.
        Bitmap a, b, c;
        MakePage(a, dot, 9, 9, bFalling);
        MakePage(b, dot, 9, 9, bFalling);
        MakePage(c, dot, 9, 9, bFalling);
        ASSERT_EQ(Y_MaxFilterBitmap(a.get(), 3), YX_OK);
        EXPECT_EQ(Light(a.get()), std::vector<uint8_t>(81, 1));
        ASSERT_EQ(Y_BinaryFilterBitmap(c.get(), nullptr), YX_OK);  // erosion omni
        EXPECT_EQ(Light(c.get()), std::vector<uint8_t>(81, 1));
        ASSERT_EQ(Y_MinFilterBitmap(b.get(), 3), YX_OK);
        const auto got = Light(b.get());
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) EXPECT_EQ(got[size_t(y) * 9 + x], std::abs(x - 4) <= 1 && std::abs(y - 4) <= 1 ? 0 : 1);
    }
    // horizontal erosion widens a one-pixel white gap in a black row to three, in that row only
    std::vector<uint8_t> rows(5 * 11, 0);
    rows[2 * 11 + 5] = 1;
    Bitmap gap;
    MakePage(gap, rows, 11, 5, false);
    ASSERT_EQ(Y_BinaryFilterBitmap(gap.get(), YX_BINARYFLT(BFLT_EROSION_HORZ)), YX_OK);
    auto want = rows;
    // The rows above and below stay black in the expected page, so a record that also looked up or
    // down would fail.
    want[2 * 11 + 4] = want[2 * 11 + 6] = 1;
    EXPECT_EQ(Light(gap.get()), want);
    // a weight above 127 makes the maximum white everywhere; all skipped makes it black
    Binary rec(3);
    // The weights not set below are 0 and so still take part; only 256 leaves a position out.
    rec.get()->bMaximum = 1;
    rec.get()->uDim = 3;
    rec.w()[5] = 200;
    Bitmap forced;
    MakePage(forced, dot, 9, 9, true);
    ASSERT_EQ(Y_BinaryFilterBitmap(forced.get(), rec.get()), YX_OK);
    EXPECT_EQ(Light(forced.get()), std::vector<uint8_t>(81, 1));
    // With 256 in all nine places no pixel takes part, and a maximum over nothing keeps its
    // starting level 0. The bitmap is all white from the call before, so the black page can only
    // come from this one.
    for (int i = 0; i < 9; ++i) rec.w()[i] = 256;
    ASSERT_EQ(Y_BinaryFilterBitmap(forced.get(), rec.get()), YX_OK);
    EXPECT_EQ(Light(forced.get()), std::vector<uint8_t>(81, 0));
    // weight 10 on the maximum: a flat 100 becomes 110
    for (int i = 0; i < 9; ++i) rec.w()[i] = 0;
    // The other eight weights are back at 0, so they offer 100, and this one offers 100 + 10. The
    // maximum flag is still set from above.
    rec.w()[0] = 10;
    Bitmap flat;
    ipt::MakeGray8(flat, 6, 4, std::vector<uint8_t>(24, 100));
    ASSERT_EQ(Y_BinaryFilterBitmap(flat.get(), rec.get()), YX_OK);
    EXPECT_EQ(ipt::PixelBytes(flat.get()), std::vector<uint8_t>(24, 110));
    // refusals
    Bitmap colour;
    // The entries are red and green in the blue, green, red order of RGBQUAD. A 1-bit picture with
    // a palette that is not black and white is refused.
    const RGBQUAD redgreen[2] = {{0, 0, 255, 0}, {0, 255, 0, 0}};
    ipt::Make(colour, 8, 2, 1, 0, redgreen);
    EXPECT_EQ(Y_BinaryFilterBitmap(colour.get(), nullptr), YX_ERR_PARAMETER);
    // A null bitmap gives a different code here than in the next call; both codes are pinned, so
    // sharing the argument check between the two functions would change one of them.
    EXPECT_EQ(Y_MinFilterBitmap(nullptr, 3), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_BinaryFilterBitmap(nullptr, nullptr), YX_ERR_BITMAP);
    // The built-in records run from 0 to 7, so 8 is the first number refused.
    EXPECT_EQ(Y_BinaryFilterBitmap(flat.get(), YX_BINARYFLT(8)), YX_ERR_PARAMETER);
    (void)rising;
    (void)falling;
}

// Refusals, the fault mends (negative and huge sizes, 64-bit sums) and the
// stated small results of the convolution, average, median and artistic filters.
TEST(Filters, ArgumentsAndStatedValues) {
    Bitmap g;
    ipt::MakeGray8(g, 5, 4, std::vector<uint8_t>(20, 9));
    // INT_MIN is listed because it cannot be negated in an int, and -7 because an odd negative
    // size could slip past a check for 0 alone.
    for (int n : {0, -1, -7, INT_MIN}) {
        EXPECT_EQ(Y_AverageFilterBitmap(g.get(), n), YX_ERR_PARAMETER) << n;
        EXPECT_EQ(Y_MedianFilterBitmap(g.get(), n), YX_ERR_PARAMETER) << n;
        EXPECT_EQ(Y_MinFilterBitmap(g.get(), n), YX_ERR_PARAMETER) << n;
        EXPECT_EQ(Y_MaxFilterBitmap(g.get(), n), YX_ERR_PARAMETER) << n;
        EXPECT_EQ(Y_OilifyBitmap(g.get(), n), YX_ERR_PARAMETER) << n;
        EXPECT_EQ(Y_MosaicBitmap(g.get(), n), YX_ERR_PARAMETER) << n;
    }
    // The square of 1 << 30 is 2^60, far beyond 32 bits. Such sizes are answered as a lack of
    // memory and not as a wrong argument, unlike the sizes below 1.
    for (int n : {INT_MAX, 1 << 30}) {
        EXPECT_EQ(Y_AverageFilterBitmap(g.get(), n), YX_ERR_NO_MEMORY);
        EXPECT_EQ(Y_MedianFilterBitmap(g.get(), n), YX_ERR_NO_MEMORY);
        EXPECT_EQ(Y_MaxFilterBitmap(g.get(), n), YX_ERR_NO_MEMORY);
        EXPECT_EQ(Y_OilifyBitmap(g.get(), n), YX_ERR_NO_MEMORY);
    }
    // The mosaic has no such limit: a tile is cut to the picture, and the mean of twenty pixels of
    // 9 is 9.
    EXPECT_EQ(Y_MosaicBitmap(g.get(), INT_MAX), YX_OK);  // one tile
    EXPECT_EQ(ipt::PixelBytes(g.get()), std::vector<uint8_t>(20, 9));
    EXPECT_EQ(Y_AverageFilterBitmap(nullptr, 3), YX_ERR_BITMAP);
    EXPECT_EQ(Y_MedianFilterBitmap(nullptr, 3), YX_ERR_BITMAP);
    EXPECT_EQ(Y_SpatialFilterBitmap(nullptr, nullptr), YX_ERR_BITMAP);
    EXPECT_EQ(Y_SpatialFilterBitmap(g.get(), YX_SPATIALFLT(33)), YX_ERR_PARAMETER);
    Spatial rec(3);
    // Only the dimension is set; the record starts as zeros, which leaves nDivisor at 0.
    rec.get()->uDim = 3;
    EXPECT_EQ(Y_SpatialFilterBitmap(g.get(), rec.get()), YX_ERR_PARAMETER);  // divisor 0
    // 1001 is one past the largest amount: 1000 is accepted for sharpening and embossing in
    // SharpenAndEmbossRecords and for noise in NoiseFromTheThreadsGenerator. Emboss directions end
    // at 7 and channels at 3.
    EXPECT_EQ(Y_SharpenBitmap(g.get(), 1001), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_EmbossBitmap(g.get(), 8, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_EmbossBitmap(g.get(), 0, 1001), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AddBitmapNoise(g.get(), 1001, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AddBitmapNoise(g.get(), 0, 4), YX_ERR_PARAMETER);
    {
        ipt::ProgressLog log;
        EXPECT_EQ(Y_SharpenBitmap(g.get(), 0), YX_OK);
        // An amount of 0 succeeds without reporting any progress.
        EXPECT_TRUE(log.percents.empty());
    }

    // the average of a 2 × 2 with n = 3 repeats the edges: 28 top left, 113 bottom right
    Bitmap two;
    // The top left window sees the 255 once, so 255 / 9 = 28. The two pixels beside the corner see
    // it twice, 510 / 9 = 56, and the bottom right one four times, 1020 / 9 = 113. Fractions are
    // dropped.
    ipt::MakeGray8(two, 2, 2, {0, 0, 0, 255});
    ASSERT_EQ(Y_AverageFilterBitmap(two.get(), 3), YX_OK);
    EXPECT_EQ(ipt::PixelBytes(two.get()), (std::vector<uint8_t>{28, 56, 56, 113}));
    // 16-bit sums of a big square would leave 32 bits: a flat 65535 stays
    Bitmap deep;
    ipt::Make(deep, 4, 3, 16, ORDER_GRAY, nullptr);
    for (int y = 0; y < 3; ++y) ipt::PutRow(deep.get(), y, std::vector<uint8_t>(size_t(deep->nBytesPerLine), 0xFF));
    // 300 × 300 × 65535 is 5898150000, while 32 bits end at 4294967295. Rows filled with 0xFF make
    // the expected value the same in either byte order.
    ASSERT_EQ(Y_AverageFilterBitmap(deep.get(), 300), YX_OK);
    for (uint8_t v : ipt::PixelBytes(deep.get())) ASSERT_EQ(v, 0xFF);

    // a 1 × 1 picture under the 8-neighbour Laplacian is 0; a flat one under east emboss 128
    Bitmap one;
    // With the edges repeated all nine samples are 200, and the weights of the matrix cancel, so
    // nothing is left.
    ipt::MakeGray8(one, 1, 1, {200});
    ASSERT_EQ(Y_SpatialFilterBitmap(one.get(), YX_SPATIALFLT(FLT_LAPLACE_2)), YX_OK);
    EXPECT_EQ(ipt::PixelBytes(one.get()), std::vector<uint8_t>{0});
    Bitmap flat;
    ipt::MakeGray8(flat, 6, 5, std::vector<uint8_t>(30, 31));
    // The opposite weights cancel on a flat picture and only the bias remains, whatever the level
    // 31 is.
    ASSERT_EQ(Y_SpatialFilterBitmap(flat.get(), YX_SPATIALFLT(FLT_EMBOSS_E)), YX_OK);
    EXPECT_EQ(ipt::PixelBytes(flat.get()), std::vector<uint8_t>(30, 128));
    // 48 bits: flat areas at 128 × 257
    Bitmap wide;
    ipt::Make(wide, 3, 2, 48, ORDER_BGR, nullptr);
    ASSERT_EQ(Y_SpatialFilterBitmap(wide.get(), nullptr), YX_OK);
    for (int y = 0; y < 2; ++y) {
        const auto r = ipt::Row(wide.get(), y);
        // Nine samples per row, three pixels of three channels with two bytes each. 128 × 257 =
        // 32896 is 0x8080, the 8-bit bias carried to 16 bits.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(r[2 * size_t(i)] | r[2 * size_t(i) + 1] << 8, 32896);
    }
}

// Sharpen and emboss build the stated records: the same as handing those
// records to the convolution.
TEST(Filters, SharpenAndEmbossRecords) {
    std::vector<uint8_t> levels(17 * 11);
    uint32_t seed = 3;
    for (auto &v : levels) {
        seed = seed * 1103515245u + 12345u;
        v = uint8_t(seed >> 16);
    }
    // For a sharpen case a is the amount and b is unused; for an emboss case a is the direction
    // and b the depth. The last three fields describe the record expected for it.
    struct Case {
        int kind;  // 0 sharpen, 1 emboss
        int a, b;
        int divisor, centre, k;
    };
    // In the sharpen cases centre + 8 × k equals the divisor, so flat areas keep their level: 80 -
    // 8 = 72 and 36 + 8 = 44. In the emboss cases k / divisor grows from 1/17 at depth 0 through 1
    // at 500 and 501 to 17 at 1000.
    const Case cases[] = {
        {0, 1000, 0, 1, 9, -1}, {0, 1, 0, 72, 80, -1}, {0, -1000, 0, 9, 1, 1}, {0, -500, 0, 44, 36, 1},
        {1, 2, 0, 17, 0, 1},    {1, 2, 500, 1, 0, 1},  {1, 2, 501, 1, 0, 1},  {1, 5, 1000, 1, 0, 17},
    };
    for (const Case &c : cases) {
        Bitmap a, b;
        ipt::MakeGray8(a, 17, 11, levels);
        ipt::MakeGray8(b, 17, 11, levels);
        Spatial rec(3);
        rec.get()->uDim = 3;
        rec.get()->nDivisor = c.divisor;
        if (c.kind == 0) {
            // All nine weights are filled first and the centre is overwritten after; the other way
            // round the centre would be lost.
            for (int i = 0; i < 9; ++i) rec.w()[i] = c.k;
            rec.w()[4] = c.centre;
            ASSERT_EQ(Y_SharpenBitmap(a.get(), c.a), YX_OK);
        } else {
            // Maps a direction to its place in the 3 × 3 matrix, clockwise from the top middle. 8
            // minus the place is the opposite one through the centre: direction 2 is place 5 at
            // the right, with place 3 at the left taking the negative weight.
            static constexpr int kPos[8] = {1, 2, 5, 8, 7, 6, 3, 0};
            rec.get()->nBias = 128;
            rec.w()[kPos[c.a]] = c.k;
            rec.w()[8 - kPos[c.a]] = -c.k;
            ASSERT_EQ(Y_EmbossBitmap(a.get(), uint32_t(c.a), uint32_t(c.b)), YX_OK);
        }
        ASSERT_EQ(Y_SpatialFilterBitmap(b.get(), rec.get()), YX_OK);
        EXPECT_EQ(ipt::PixelBytes(a.get()), ipt::PixelBytes(b.get())) << c.kind << " " << c.a << " " << c.b;
    }
}

// A picture stored bottom-up gives, displayed, what the top-down one gives,
// for asymmetric matrices and for the tiles of the mosaic.
TEST(Filters, BottomUpGivesTheDisplayedResult) {
    // Neither side is a multiple of the mosaic's 4, so the last tiles are cut: the rows split into
    // 4 + 4 + 2. The tile of 2 must be at the displayed bottom, which goes wrong if tiles are
    // counted from the first stored row of a bottom-up picture.
    const int w = 13, h = 10;
    std::vector<uint8_t> levels(size_t(w) * h);
    uint32_t seed = 17;
    for (auto &v : levels) {
        seed = seed * 1103515245u + 12345u;
        v = uint8_t(seed >> 16);
    }
    // Both pictures show the same levels; only the stored order differs. For BOTTOM_LEFT stored
    // row 0 gets displayed row 9.
    auto make = [&](Bitmap &b, int vp) {
        ipt::Make(b, w, h, 0, 0, nullptr, vp);
        for (int y = 0; y < h; ++y) {
            std::vector<uint8_t> r(size_t(b->nBytesPerLine), 0);
            std::memcpy(r.data(), levels.data() + size_t(vp == BOTTOM_LEFT ? h - 1 - y : y) * w, size_t(w));
            ipt::PutRow(b.get(), y, r);
        }
    };
    Spatial five(5);
    five.get()->nDivisor = 3;
    five.get()->uDim = 5;
    // (i * 7) % 5 - 2 gives -2, 0, 2, -1, 1 in each of the five rows, so the matrix alone would
    // look the same upside down. The 3 added to the first row makes it differ from top to bottom,
    // and a picture processed in the wrong vertical sense then shows.
    for (int i = 0; i < 25; ++i) five.w()[i] = (i * 7) % 5 - 2 + (i < 5 ? 3 : 0);
    // The third operation refers to five by reference, so the record must outlive this array.
    const std::function<int(struct_YORL_Bitmap *)> ops[] = {
        [](struct_YORL_Bitmap *b) { return Y_SpatialFilterBitmap(b, YX_SPATIALFLT(FLT_SOBEL_HORZ)); },
        [](struct_YORL_Bitmap *b) { return Y_SpatialFilterBitmap(b, YX_SPATIALFLT(FLT_GRADIENT_NE)); },
        [&](struct_YORL_Bitmap *b) { return Y_SpatialFilterBitmap(b, five.get()); },
        [](struct_YORL_Bitmap *b) { return Y_EmbossBitmap(b, EMBOSS_N, 700); },
        [](struct_YORL_Bitmap *b) { return Y_BinaryFilterBitmap(b, YX_BINARYFLT(BFLT_EROSION_DIAG)); },
        [](struct_YORL_Bitmap *b) { return Y_MosaicBitmap(b, 4); },
    };
    for (size_t i = 0; i < std::size(ops); ++i) {
        Bitmap down, up;
        make(down, TOP_LEFT);
        make(up, BOTTOM_LEFT);
        ASSERT_EQ(ops[i](down.get()), YX_OK);
        ASSERT_EQ(ops[i](up.get()), YX_OK);
        EXPECT_EQ(ipt::DisplayedBytes(up.get()), ipt::DisplayedBytes(down.get())) << "operation " << i;
    }
}

// The generator: a new thread's first pixel at range 1000 gets -111; range 0
// changes nothing but still draws; the state goes on from call to call.
TEST(Artistic, NoiseFromTheThreadsGenerator) {
    // Each call runs in a thread of its own, because the generator keeps its state per thread and
    // a new one starts from the beginning. On the test's thread the result would depend on how
    // much noise was drawn before.
    auto first = [](uint32_t uRange, int nBefore) {
        // -1 is no pixel value, so if the ASSERT in the thread leaves the lambda early, the
        // comparison outside still fails.
        int v = -1;
        std::thread t([&] {
            Bitmap b;
            ipt::MakeGray8(b, 1, 1, {128});
            // These calls advance the state while the pixel stays at 128, so the next call with a
            // real range shows how many draws have gone before.
            for (int i = 0; i < nBefore; ++i) Y_AddBitmapNoise(b.get(), 0, CHANNEL_MASTER);
            EXPECT_EQ(ipt::PixelBytes(b.get()), std::vector<uint8_t>{128});
            ASSERT_EQ(Y_AddBitmapNoise(b.get(), uRange, CHANNEL_MASTER), YX_OK);
            v = ipt::PixelBytes(b.get())[0];
        });
        // The join must come before v is read: it ends the writing thread and makes its value
        // visible here.
        t.join();
        return v;
    };
    // The first state is 150889, and 150889 mod 511 = 144, which less the half width 255 is -111;
    // the pixel becomes 17.
    EXPECT_EQ(first(1000, 0), 128 - 111);
    // after one draw the state is (150889 × 1366 + 150889) mod 714025
    const uint64_t s2 = (150889ull * 1366 + 150889) % 714025;
    // Here the state is 626063, and 626063 mod 511 = 88 gives 88 - 255 = -167. 128 - 167 is below
    // 0, so this case also checks the clamp.
    EXPECT_EQ(first(1000, 1), std::clamp<int>(128 + int(s2 % 511) - 255, 0, 255));
    // range 200: half 51; one channel only touches that channel
    std::thread t([] {
        Bitmap b;
        ipt::Make(b, 4, 1, 24, ORDER_BGR, nullptr);
        ipt::PutRow(b.get(), 0, std::vector<uint8_t>(size_t(b->nBytesPerLine), 100));
        ASSERT_EQ(Y_AddBitmapNoise(b.get(), 200, CHANNEL_RED), YX_OK);
        const auto r = ipt::Row(b.get(), 0);
        // The model starts at 0 like the generator of a new thread, and it steps once per pixel,
        // not once per channel.
        uint32_t s = 0;
        for (int x = 0; x < 4; ++x) {
            s = uint32_t((uint64_t{s} * 1366 + 150889) % 714025);
            EXPECT_EQ(r[3 * size_t(x)], 100);
            EXPECT_EQ(r[3 * size_t(x) + 1], 100);
            // Byte 2 is red in the BGR order. The first pixel gets 150889 mod 103 = 97, so 100 +
            // 97 - 51 = 146. All results lie between 49 and 151, so no clamp is needed in the
            // expectation.
            EXPECT_EQ(r[3 * size_t(x) + 2], 100 + int(s % 103) - 51);
        }
    });
    t.join();
}

// A window far larger than the picture costs what the picture costs: a
// single pixel stays, and a row of 65535 pixels averaged over 65537 is each
// pixel's mean over the row with its edge pixels repeated.
TEST(Filters, WindowsLargerThanThePicture) {
    // The squares do not fit 32 bits: 65536 × 65536 would wrap to 0 and 65537 × 65537 to 131073,
    // so a pixel count kept in 32 bits would give a wrong mean or rank.
    for (int n : {65537, 65536}) {
        Bitmap one;
        ipt::MakeGray8(one, 1, 1, {77});
        EXPECT_EQ(Y_MedianFilterBitmap(one.get(), n), YX_OK);
        EXPECT_EQ(Y_OilifyBitmap(one.get(), n), YX_OK);
        EXPECT_EQ(Y_AverageFilterBitmap(one.get(), n), YX_OK);
        EXPECT_EQ(ipt::PixelBytes(one.get()), std::vector<uint8_t>{77});
    }
    const int W = 65535, n = 65537, h = (n - 1) / 2;
    std::vector<uint8_t> ramp(W);
    // The value wraps at 256: it climbs to 255, falls back to 0 at x = 36572 and ends at 202. The
    // row is therefore not monotone, and the two repeated edge levels, 0 and 202, differ.
    for (int x = 0; x < W; ++x) ramp[size_t(x)] = uint8_t(x * 7 / 1000);
    Bitmap row;
    ipt::MakeGray8(row, W, 1, ramp);
    ASSERT_EQ(Y_AverageFilterBitmap(row.get(), n), YX_OK);
    const auto got = ipt::PixelBytes(row.get());
    // Only the ends, their neighbours and two inner pixels are checked, because the direct sum
    // takes 65537 steps for each.
    for (int x : {0, 1, 100, W / 2, W - 2, W - 1}) {
        uint64_t sum = 0;
        for (int c = x - h; c < x - h + n; ++c) sum += ramp[size_t(std::clamp(c, 0, W - 1))];
        // The picture has one row, so the window holds n copies of it and its sum is sum × n over
        // n × n pixels. The product passes 32 bits, hence the 64-bit sum.
        EXPECT_EQ(got[size_t(x)], sum * n / (uint64_t(n) * n)) << x;
    }
    Bitmap row2;
    ipt::MakeGray8(row2, W, 1, ramp);
    // For the median and the oil filter on this row only the return code is checked, not the
    // pixels.
    EXPECT_EQ(Y_MedianFilterBitmap(row2.get(), n), YX_OK);
    EXPECT_EQ(Y_OilifyBitmap(row2.get(), n), YX_OK);
}

TEST(Artistic, OilifyStatedNeighbourhoods) {
    Bitmap a;
    ipt::MakeGray8(a, 3, 3, {1, 1, 2, 2, 3, 3, 3, 4, 5});
    ASSERT_EQ(Y_OilifyBitmap(a.get(), 3), YX_OK);
    // The window of the middle pixel is the whole picture, where 3 occurs three times and 1 and 2
    // twice each.
    EXPECT_EQ(ipt::PixelBytes(a.get())[4], 3);
    // column 0 of a 1 × 9 strip with n = 3 sees 7 7 7 / 7 7 9 ... : the first to lead keeps ties
    Bitmap b;
    ipt::MakeGray8(b, 3, 3, {7, 9, 1, 7, 9, 2, 6, 5, 4});
    ASSERT_EQ(Y_OilifyBitmap(b.get(), 3), YX_OK);
    // The window of the corner pixel repeats row 0 and column 0, so it holds 7 7 9 three times:
    // six times 7 against three times 9.
    EXPECT_EQ(ipt::PixelBytes(b.get())[0], 7);
}

} // namespace

} // namespace filter_test
