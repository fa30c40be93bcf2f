// Every encode and decode form pinned by hash: a table of encodes (each
// colour kind and input unit, sampling, quality, odd size, restart interval,
// progressive and lossless streams, the engine's save forms) and the rows our
// decoder makes of the fixtures and of those encodes in every output unit, on
// the plain and on the packed path. Faster loops must give these bytes.
#include "cmp_internal.h"

#include <yx/yxfile.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace yx::cmp;

// Each byte is xored in before the multiply, so the result depends on order as well as content.
// With n = 0 the loop is skipped and h comes back as it went in: an empty stream hashes to the
// start value, and p may then be null. Passing an earlier result as h carries a hash on.
uint64_t Fnv(const uint8_t *p, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
uint64_t Fnv(const std::vector<uint8_t> &v) { return Fnv(v.data(), v.size()); }

// Bytes of a picture: smooth shading, hard edges and grain ("photo"), full
// noise (long codes, many 0xFF bytes to stuff) or one flat value.
std::vector<uint8_t> Bytes(const std::string &kind, size_t n, int w, uint32_t seed) {
    // Position is counted in lines of 3 * w bytes whatever the caller's real stride is, so the
    // pattern slants when the stride differs. The pinned hashes rest on that layout, on the seed
    // and on one generator step for each byte. w must not be zero, as it divides.
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>(i % static_cast<size_t>(w * 3)), y = static_cast<int>(i / static_cast<size_t>(w * 3));
        int v;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        if (kind == "noise") v = static_cast<int>(seed >> 24);
        else if (kind == "flat") v = 0xFF;
        else {
            // Shading spans 38 to 218 and grain adds -8 to 7, so v lies between 30 and 225 before
            // the edges are made.
            v = static_cast<int>(128 + 90 * std::sin(x / 9.0) * std::cos(y / 7.0)) + static_cast<int>((seed >> 27) & 15) - 8;
            // Blocks 12 bytes wide and 10 lines high, one in three along a line, are inverted and
            // squeezed into the bright end to give hard edges: v = 128 becomes 255 - 42 = 213. The
            // pattern moves on by one block every 10 lines.
            if ((x / 12 + y / 10) % 3 == 0) v = 255 - v / 3;
        }
        b[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    return b;
}

// Everything the encoder has written so far. StreamSink has no context of its own to write to, so
// Encode clears this before it starts and returns a copy at the end; two encodes cannot overlap.
std::vector<uint8_t> g_stream;
uint8_t g_block[4096];
// Takes the filled part of the buffer and hands g_block back with its full 4096 bytes as the next
// one. The copy is made first, so a single block can go round again and again. This sink can only
// append: a call with nPosition of zero or more is refused, with buffer and count left alone.
int StreamSink(uint8_t **ppBuffer, int32_t nPosition, int32_t *pnCount, int32_t *) {
    if (nPosition >= 0) return kErrWrite;
    if (*pnCount > 0) g_stream.insert(g_stream.end(), *ppBuffer, *ppBuffer + *pnCount);
    *ppBuffer = g_block;
    *pnCount = sizeof g_block;
    return kCmpOk;
}

// One encode through the codec's own entry points.
struct Enc {
    int row = 3;         // sampling row
    int kind = 2;        // colour kind (input unit follows from it)
    int quality = 25;
    int w = 61, h = 45;
    int restart = 0;
    bool progressive = false;
    bool lossless = false;
    int predictor = 1;
    std::string picture = "photo";
};

// The name of an entry in the hash table file, for example enc/r3/k2/q25/61x45/rst0/photo. It must
// hold no white space, because the file is read back with %s, and a new field of Enc has to show
// up here or two entries will share one key. Lossless entries carry their row too, though Encode
// does not use it.
std::string Key(const Enc &e) {
    char b[160];
    std::snprintf(b, sizeof b, "enc/r%d/k%d/q%d/%dx%d/rst%d/%s%s%s", e.row, e.kind, e.quality, e.w, e.h, e.restart,
                  e.picture.c_str(), e.progressive ? "/prog" : "", e.lossless ? ("/ll" + std::to_string(e.predictor)).c_str() : "");
    return b;
}

// Bytes in one input row without padding. Kind 6 packs 12 bits a pixel and rounds up: 61 pixels
// give (183 + 1) / 2 = 92 bytes. Kind 9 stores 4 bytes for each pair of pixels and completes an
// odd pair: 61 pixels give 31 * 4 = 124.
int32_t RowBytes(int kind, int w) {
    switch (kind) {
    case 0: return w;
    case 1: return 2 * w;
    case 3: case 5: return 4 * w;
    case 6: return (3 * w + 1) / 2;
    case 7: return 2 * w;
    case 9: return (w + 1) / 2 * 4;
    default: return 3 * w;
    }
}

// Runs one whole encode on the thread's codec data; variant 0 is the plain path, and the test
// passes CmpDetectCpu's result for the packed one. A failure is not asserted here: the status goes
// back with whatever bytes came out, and the caller pins both.
std::vector<uint8_t> Encode(const Enc &e, int variant, int *pStatus) {
    YorlCmpThreadData *t = CmpThread();
    CmpCodecParams p;
    // A lossless entry picks its sampling row by input kind, and its colour kind and pixel
    // description stay as CmpInitParams set them for that row. Lossy entries get both from e.kind
    // below.
    const int initRow = e.lossless ? (e.kind == 0 ? 9 : e.kind == 6 ? 10 : e.kind == 7 ? 11 : 12) : e.row;
    CmpInitParams(*t, p, initRow);
    p.nSamplingRow = e.lossless ? initRow : e.row;
    for (int i = 0; i < 4; ++i) {
        p.nHFactor[i] = t->sampling[p.nSamplingRow].h[i];
        p.nVFactor[i] = t->sampling[p.nSamplingRow].v[i];
    }
    if (!e.lossless) {
        p.nColourKind = e.kind;
        std::memcpy(p.nPixelDesc, kColourKinds[e.kind].desc, sizeof(p.nPixelDesc));
    }
    if (e.lossless) p.uFlags |= kFlagLossless;
    if (e.progressive) p.uFlags |= kFlagProgressive;
    p.nWidth = e.w;
    p.nHeight = p.nFullHeight = e.h;
    p.nQuality = e.quality;
    p.nRestartInterval = e.restart;
    p.nDensityUnit = 1;
    p.nXDensity = p.nYDensity = 96;
    p.pfnSink = StreamSink;
    // The 8 extra bytes after each row are filled with picture data too, and they keep a read
    // slightly past the end of the last row inside the buffer.
    const int32_t stride = RowBytes(e.kind, e.w) + 8;
    std::vector<uint8_t> px = Bytes(e.picture, static_cast<size_t>(stride) * e.h, e.w, 77u + e.kind);
    std::vector<uint8_t *> rows;
    for (int y = 0; y < e.h; ++y) rows.push_back(px.data() + static_cast<size_t>(y) * stride);
    g_stream.clear();
    t->nStreamPosition = 0;
    t->nVariant = variant;
    t->enc.nPredictor = e.predictor;
    int status = CmpStartEncode(*t, p);
    // The rectangle starts out empty (rect[2] < rect[0]). The first call passes no rows and brings
    // back the first band wanted; each later call gets the row pointers from that band's top,
    // rect[1], and brings back the next. An empty rectangle ends the loop.
    int32_t rect[4] = {1, 0, 0, 0};
    if (status == kCmpOk) status = CmpEncodeNextRows(*t, nullptr, rect);
    while (status == kCmpOk && rect[2] >= rect[0]) status = CmpEncodeNextRows(*t, rows.data() + rect[1], rect);
    CmpEndOperation(*t);
    // The predictor lives in the thread's data, not in the parameters, so it is put back to 1 or a
    // lossless entry would leave its own behind for later work on this thread.
    t->enc.nPredictor = 1;
    *pStatus = status;
    return g_stream;
}

// The first block alone gives 4 rows * 5 kinds * 8 qualities * 4 sizes = 640 entries. A new entry
// needs a new line in the table file, as the test compares the two counts.
std::vector<Enc> EncodeTable() {
    std::vector<Enc> v;
    const int qualities[] = {2, 3, 15, 25, 50, 75, 100, 255};
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{1, 1}, {17, 9}, {61, 45}, {130, 33}};
    // every sampling row with every input unit the codec takes
    for (int row : {0, 1, 2, 3})
        for (int kind : {0, 1, 2, 3, 9})
            for (int q : qualities)
                for (const Size &s : sizes) {
                    Enc e;
                    e.row = row;
                    e.kind = kind;
                    e.quality = q;
                    e.w = s.w;
                    e.h = s.h;
                    v.push_back(e);
                }
    // 12-bit gray
    for (int q : qualities)
        for (const Size &s : sizes) {
            Enc e;
            e.row = 0;
            e.kind = 6;
            e.quality = q;
            e.w = s.w;
            e.h = s.h;
            v.push_back(e);
        }
    // restart intervals, pictures that stuff and that are flat, progressive
    for (int row : {0, 1, 2, 3})
        for (int kind : {0, 2, 3}) {
            for (int rst : {1, 3, 7}) {
                Enc e;
                e.row = row;
                e.kind = kind;
                e.restart = rst;
                v.push_back(e);
            }
            for (const char *pic : {"noise", "flat"})
                for (int q : {2, 25, 255}) {
                    Enc e;
                    e.row = row;
                    e.kind = kind;
                    e.quality = q;
                    e.picture = pic;
                    e.w = 97;
                    e.h = 31;
                    v.push_back(e);
                }
            for (int q : {2, 25, 100}) {
                Enc e;
                e.row = row;
                e.kind = kind;
                e.quality = q;
                e.progressive = true;
                v.push_back(e);
                // The entry just pushed is a copy, so this makes a second one that differs only in
                // its picture.
                e.picture = "noise";
                v.push_back(e);
            }
        }
    // lossless: every depth and predictor
    for (int kind : {0, 6, 7, 8})
        for (int pred = 1; pred <= 7; ++pred) {
            Enc e;
            e.kind = kind;
            e.lossless = true;
            e.predictor = pred;
            e.quality = 0;
            e.w = 23;
            e.h = 11;
            v.push_back(e);
            // One extra entry for each depth covers restart intervals in lossless streams; the
            // other predictors go without.
            if (pred == 1) {
                e.restart = 30;
                v.push_back(e);
            }
        }
    return v;
}

// ---- decoding -----------------------------------------------------------------------------
// Every row our decoder makes of a stream in output unit `kind` (0: the
// stream's own), with the status.
std::vector<uint8_t> Decode(const std::vector<uint8_t> &b, int kind, int variant, int *pStatus) {
    YorlCmpThreadData &t = *CmpThread();
    t.nChunkSize = 4096;
    CmpSetMemorySource(t, b.data(), static_cast<int32_t>(b.size()));
    CmpCodecParams p;
    std::vector<uint8_t> out;
    int status = CmpOpenStreamOn(t, p);
    if (status == kCmpOk) {
        // 65535 is the largest side a JPEG frame header can state, so the crop takes in the whole
        // picture.
        p.nCropRight = p.nCropBottom = 65535;
        p.nOutputKind = kind;
        t.nVariant = variant;
        status = CmpStartDecode(t, p);
        // Set a second time so that the row loop runs on the wanted path whatever CmpStartDecode
        // left here.
        t.nVariant = variant;
    }
    if (status == kCmpOk) {
        const int bits = CmpOutputBits(p.nComponents, p.nPixelDesc, p.nColourKind, p.nOutputKind);
        // Rounded up to whole bytes: 61 pixels at 12 bits are 732 bits, or 92 bytes. If no
        // positive depth comes back, 32 bits are assumed.
        const size_t rowBytes = (static_cast<size_t>(p.nWidth) * static_cast<size_t>(bits > 0 ? bits : 32) + 7) / 8;
        // There are pointers for 64 rows, so a call must not deliver more than that; the std::min
        // below limits only what is copied out.
        const size_t band = 64;
        std::vector<uint8_t> buf(rowBytes * band + 64);
        std::vector<uint8_t *> rows(band);
        for (size_t i = 0; i < band; ++i) rows[i] = buf.data() + rowBytes * i;
        out.push_back(static_cast<uint8_t>(bits));
        // The bound ends the test even if the decoder never reports an empty rectangle or an
        // error.
        for (int guard = 0; guard < 1 << 20; ++guard) {
            int32_t r[4];
            // Cleared before each band, so a byte the decoder leaves unwritten hashes as zero and
            // not as a leftover of the band before.
            std::fill(buf.begin(), buf.end(), 0);
            status = CmpDecodeNextRows(t, rows.data(), r);
            if (status != kCmpOk || r[2] < r[0]) break;
            const int32_t head[4] = {r[0], r[1], r[2], r[3]};
            out.insert(out.end(), reinterpret_cast<const uint8_t *>(head), reinterpret_cast<const uint8_t *>(head + 4));
            const size_t n = static_cast<size_t>(r[3] - r[1] + 1);
            out.insert(out.end(), buf.begin(), buf.begin() + static_cast<long>(rowBytes * std::min(n, band)));
        }
    }
    CmpEndOperation(t);
    CmpCloseStream(t);
    *pStatus = status;
    return out;
}

std::vector<std::string> Fixtures() {
    std::vector<std::string> v;
    for (const std::string &dir : {std::string(YX_TEST_DATA_DIR), std::string(YX_TEST_DATA_DIR) + "/fuzz-cmp_decode",
                                  std::string(YX_TEST_DATA_DIR) + "/pin"}) {
        DIR *d = opendir(dir.c_str());
        // A directory that is not there is skipped; if the table has lines for its files, the test
        // fails on those keys.
        if (!d) continue;
        while (dirent *e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && (n.compare(n.size() - 4, 4, ".jpg") == 0 || n.compare(n.size() - 4, 4, ".cmp") == 0))
                v.push_back(dir + "/" + n);
        }
        closedir(d);
    }
    // readdir gives no fixed order; sorting makes the decodes run in the same order everywhere.
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<uint8_t> ReadAll(const std::string &path) {
    std::vector<uint8_t> b;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
        std::fclose(f);
    }
    return b;
}

// ---- the engine's save forms ---------------------------------------------------------------
struct Save {
    const char *name;
    int format, bits, quality, passes;
};

// order: the bitmap's; an R G B one holds the same colours as the B G R one.
std::vector<uint8_t> EngineSave(const Save &s, int *pStatus, int order = ORDER_BGR) {
    const int w = 77, h = 51;
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    RGBQUAD gray[256];
    for (int i = 0; i < 256; ++i) gray[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    const int bits = s.bits;
    *pStatus = Y_CreateBitmap(&bmp, ALLOC_MAPPED, w, h, bits, bits == 24 ? order : ORDER_BGR, bits == 8 ? gray : nullptr,
                              TOP_LEFT, nullptr, 0);
    if (*pStatus != YX_OK) return {};
    std::vector<uint8_t> px = Bytes("photo", static_cast<size_t>(bmp.nBytesPerLine) * h, w, 5);
    // Both orders start from the same bytes; swapping the first and third of each pixel makes the
    // R G B bitmap show the same colours.
    if (bits == 24 && order == ORDER_RGB)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t *q = px.data() + static_cast<size_t>(y) * bmp.nBytesPerLine + 3 * x;
                std::swap(q[0], q[2]);
            }
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < h; ++y)
        Y_PutBitmapRow(&bmp, const_cast<uint8_t *>(px.data()) + static_cast<size_t>(y) * bmp.nBytesPerLine, y,
                       static_cast<uint32_t>(bmp.nBytesPerLine));
    Y_ReleaseBitmap(&bmp);
    _SAVEFILEOPTION opt;
    Y_GetDefaultSaveFileOption(&opt);
    opt.Passes = s.passes;
    HGLOBAL mem = nullptr;
    uint32_t size = 0;
    *pStatus = Y_SaveBitmapMemory(&mem, &bmp, s.format, s.bits, s.quality, &size, &opt);
    std::vector<uint8_t> bytes;
    // The bytes are copied out by the size the save reported, before the handle is freed. The
    // handle is freed on a failed save as well, if one was given.
    if (*pStatus == YX_OK && mem) {
        const auto *p = static_cast<const uint8_t *>(GlobalLock(mem));
        if (p) bytes.assign(p, p + size);
        GlobalUnlock(mem);
    }
    if (mem) GlobalFree(mem);
    Y_FreeBitmap(&bmp);
    return bytes;
}

const Save kSaves[] = {
    {"jfif444_q15", FILE_JFIF, 24, 15, 0},          {"jfif420_q15", FILE_YORL1JFIF, 24, 15, 0},
    {"jfif422_q15", FILE_YORL2JFIF, 24, 15, 0},     {"jfif_gray_q15", FILE_JFIF, 8, 15, 0},
    {"jfif420_q2", FILE_YORL1JFIF, 24, 2, 0},       {"jfif420_q255", FILE_YORL1JFIF, 24, 255, 0},
    {"jfif420_optimised", FILE_YORL1JFIF, 24, 25, 1}, {"jfif420_progressive", FILE_YORL1JFIF, 24, 25, 3},
    {"jfif_lossless", FILE_JFIF, 24, 0, 0},         {"jfif12", FILE_JFIF, 12, 25, 0},
    {"exif", FILE_EXIF_JPEG, 24, 25, 0},            {"exif411", FILE_EXIF_JPEG_411, 24, 25, 0},
    {"jtif420", FILE_YORL1JTIF, 24, 25, 0},         {"jtif444", FILE_JTIF, 24, 25, 0},
    {"cmp_q2", FILE_CMP, 24, 2, 0},                 {"cmp_q30", FILE_CMP, 24, 30, 0},
    {"cmp_q60", FILE_CMP, 24, 60, 0},               {"cmp_q97", FILE_CMP, 24, 97, 0},
    {"cmp_q150", FILE_CMP, 24, 150, 0},             {"cmp_preset1", FILE_CMP, 24, -1, 0},
    {"cmp_preset5", FILE_CMP, 24, -5, 0},           {"cmp_preset7", FILE_CMP, 24, -7, 0},
    {"cmp_gray", FILE_CMP, 8, 30, 0},               {"tifcmp", FILE_TIF_CMP, 24, 30, 0},
};

// R G B pictures go to the encoder as they are where it can take them, and
// are reordered where it cannot: either way the file is the B G R twin's.
TEST(CodecHash, RgbPicturesSaveAsTheirBgrTwins) {
    for (const Save &s : kSaves) {
        if (s.bits != 24) continue;
        SCOPED_TRACE(s.name);
        int status[2] = {0, 0};
        const std::vector<uint8_t> bgr = EngineSave(s, &status[0]), rgb = EngineSave(s, &status[1], ORDER_RGB);
        EXPECT_EQ(status[0], YX_OK);
        EXPECT_EQ(status[1], status[0]);
        // Compared as a bool so that a failure prints the two sizes and not both files.
        EXPECT_TRUE(rgb == bgr) << rgb.size() << " bytes from R G B, " << bgr.size() << " from B G R";
    }
}

TEST(CodecHash, EveryEncodeAndDecodeAsBefore) {
    __builtin_cpu_init();
    const int packed = CmpDetectCpu();
    // the fused colour step is on wherever the packed forms are, so the table checks it
    if (packed) EXPECT_NE(CmpFetch420Bgr16(), nullptr);
    std::map<std::string, uint64_t> got;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> streams;
    for (const Enc &e : EncodeTable()) {
        int status = 0;
        const std::vector<uint8_t> b = Encode(e, 0, &status);
        // The status is mixed into the low 32 bits, so an encode that is refused is pinned by its
        // error code as well.
        const uint64_t h = Fnv(b) ^ static_cast<uint32_t>(status);
        got[Key(e)] = h;
        // The packed encoder must match the plain one byte for byte and so needs no key of its
        // own. The packed decoder is held to its own lines, under /packed, and is not compared
        // with the plain rows.
        if (packed) {
            int status2 = 0;
            const std::vector<uint8_t> b2 = Encode(e, packed, &status2);
            EXPECT_EQ(Fnv(b2) ^ static_cast<uint32_t>(status2), h) << Key(e) << ": the packed path differs";
        }
        // the decoder on a spread of them (every form, the photo at quality 25)
        if (status == kCmpOk && (e.quality == 25 || e.lossless || e.restart || e.progressive) && e.w > 1)
            streams.push_back({Key(e), b});
    }
    for (const Save &s : kSaves) {
        int status = 0;
        const std::vector<uint8_t> b = EngineSave(s, &status);
        got[std::string("save/") + s.name] = Fnv(b) ^ static_cast<uint32_t>(status);
        // The forms left out here are still pinned by their save hash; they are just not given to
        // Decode.
        if (status == YX_OK && s.format != FILE_JTIF && s.format != FILE_YORL1JTIF && s.format != FILE_TIF_CMP)
            streams.push_back({std::string("save/") + s.name, b});
    }
    // Only what follows /tests/data/ (12 characters) goes into the key, so the table does not
    // depend on where the tree lies: /src/tests/data/pin/a.jpg becomes file/pin/a.jpg.
    for (const std::string &f : Fixtures())
        streams.push_back({"file/" + f.substr(f.find("/tests/data/") + 12), ReadAll(f)});
    for (const auto &[name, b] : streams)
        for (int kind : {0, 1, 2, 3, 4, 10, 11}) {
            int status = 0;
            const std::vector<uint8_t> rows = Decode(b, kind, 0, &status);
            const uint64_t h = Fnv(rows) ^ static_cast<uint32_t>(status);
            const std::string key = "dec/" + name + "/u" + std::to_string(kind);
            got[key] = h;
            if (packed) {
                int status2 = 0;
                const std::vector<uint8_t> rows2 = Decode(b, kind, packed, &status2);
                got[key + "/packed"] = Fnv(rows2) ^ static_cast<uint32_t>(status2);
            }
        }
    const std::string table = YX_TEST_DATA_DIR "/codec_hashes.txt";
    // Printed before the table is opened, so it works with no table there yet. Print on a
    // processor with the packed forms: elsewhere the /packed lines are absent, and the count check
    // would then fail where those forms exist.
    if (std::getenv("YX_PRINT_HASHES")) // to make the table anew
        for (const auto &[k, h] : got) std::printf("%s %016llx\n", k.c_str(), static_cast<unsigned long long>(h));
    FILE *f = std::fopen(table.c_str(), "r");
    ASSERT_NE(f, nullptr) << table;
    char key[256];
    unsigned long long h;
    size_t seen = 0, checked = 0;
    while (std::fscanf(f, "%255s %llx", key, &h) == 2) {
        ++seen;
        const std::string k = key;
        // the packed lines only where the processor has the packed forms
        if (k.size() > 7 && k.compare(k.size() - 7, 7, "/packed") == 0 && !packed) continue;
        ++checked;
        // Looked up with count first, because got[k] would insert a missing key and upset the size
        // compared below.
        ASSERT_TRUE(got.count(k)) << k;
        EXPECT_EQ(got[k], static_cast<uint64_t>(h)) << k;
    }
    std::fclose(f);
    // The loop finds table lines that nothing produced; this finds the reverse, results with no
    // line in the table, and also a table that stops parsing early.
    EXPECT_EQ(checked, got.size());
    EXPECT_GT(seen, 1000u);
}

} // namespace
