// AVI plug-in: frames of uncompressed streams written by ffmpeg and of
// RLE8/RLE4 and OpenDML files written here, each compared with ffmpeg's own
// decode; frame counts and delays against ffprobe; pages, the one-callback
// 8-bit delivery, and truncated or lying files.
#include "flt_test_util.h"
#include "plugin_call.h"

#include <yx/yxavifile.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>

using namespace flttest;

namespace {

// The Put helpers append a value with its lowest byte first, as RIFF files store numbers, whatever
// the byte order of the host. Put16 drops the bits above the sixteenth.
void Put16(std::vector<uint8_t> &b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t> &b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t> &b, uint64_t v) {
    Put32(b, static_cast<uint32_t>(v));
    Put32(b, static_cast<uint32_t>(v >> 32));
}
void PutId(std::vector<uint8_t> &b, const char *id) { b.insert(b.end(), id, id + 4); }
// Overwrites four bytes that are already in the buffer. It does not grow it, so at + 4 must not
// pass the end.
void Set32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Opens a chunk; Close fills its size and pads it.
size_t Open(std::vector<uint8_t> &b, const char *id, const char *list = nullptr) {
    PutId(b, id);
    // The returned position is that of the size field, not of the id: the id starts 4 bytes before
    // it and the chunk's data 4 bytes after it. The offsets worked out from Open's result in
    // WriteAvi count on this.
    const size_t at = b.size();
    Put32(b, 0);
    if (list) PutId(b, list);
    return at;
}
void Close(std::vector<uint8_t> &b, size_t at) {
    // The size leaves out the id and the size field itself, and it is set before the pad byte is
    // added. A chunk with 5 data bytes gets size 5 and takes 14 bytes in the file. The pad does
    // count in the size of the enclosing list, which is closed later.
    Set32(b, at, static_cast<uint32_t>(b.size() - at - 4));
    if (b.size() & 1) b.push_back(0);
}
// Looks at each byte position, not just at chunk starts, so an id that also occurs inside earlier
// data would be found there first. The result is the position of the id: the size field is at +4
// and the data at +8. Without a match it is npos.
size_t Find(const std::vector<uint8_t> &b, const char *id, size_t from = 0) {
    for (size_t i = from; i + 4 <= b.size(); ++i)
        if (std::memcmp(b.data() + i, id, 4) == 0) return i;
    return std::string::npos;
}

// One frame as its chunk stores it, already coded. The key flag does not change the data. It just
// sets the marks in the index, so the caller must have coded a frame with key set without
// reference to the one before.
struct Frame {
    std::vector<uint8_t> data;
    bool key = true;
};

// A one-stream AVI: idx1, or OpenDML (super index, a standard index in each
// RIFF, the frames past perRiff in RIFF AVIX forms).
struct AviSpec {
    // The compression takes the bitmap header's values: 0 for uncompressed, 1 for RLE8, 2 for
    // RLE4. A frame lasts scale / rate seconds, here 1/5. perRiff counts when odml is set and must
    // then not be 0, as it is a divisor.
    int w = 32, h = 24, bits = 8;
    uint32_t compression = 0;
    std::vector<RGBQUAD> palette;
    uint32_t scale = 1, rate = 5;
    bool odml = false;
    size_t perRiff = 2;
};

// Builds the whole file in memory, front to back. Chunks nest, and Close measures up to the
// current end of the buffer, so an inner chunk must be closed before the one around it. Values
// known only later, such as sizes and the super index, are first written as zeros and patched.
std::vector<uint8_t> WriteAvi(const AviSpec &s, const std::vector<Frame> &frames) {
    std::vector<uint8_t> b;
    const size_t riff = Open(b, "RIFF", "AVI ");
    const size_t hdrl = Open(b, "LIST", "hdrl");
    const size_t avih = Open(b, "avih");
    // Microseconds per frame: 1000000 * 1 / 5 = 200000.
    Put32(b, 1000000 * s.scale / s.rate);
    for (uint32_t v : {0u, 0u, 0x10u, static_cast<uint32_t>(frames.size()), 0u, 1u, 0u, uint32_t(s.w), uint32_t(s.h), 0u, 0u,
                       0u, 0u})
        Put32(b, v);
    Close(b, avih);
    const size_t strl = Open(b, "LIST", "strl");
    const size_t strh = Open(b, "strh");
    PutId(b, "vids");
    Put32(b, s.compression == 1 || s.compression == 2 ? 0x656C726Du : 0); // "mrle"
    // The rate lands 24 bytes into the chunk's data, after the type, the handler, three zeros and
    // the scale; the test with no rate patches it there. The sample size of 0 near the end says
    // that each chunk is one sample of its own length.
    for (uint32_t v : {0u, 0u, 0u, s.scale, s.rate, 0u, static_cast<uint32_t>(frames.size()), 0u, 0xFFFFFFFFu, 0u})
        Put32(b, v);
    for (int v : {0, 0, s.w, s.h}) Put16(b, static_cast<uint32_t>(v));
    Close(b, strh);
    const size_t strf = Open(b, "strf");
    // Rows are rounded up to whole groups of 4 bytes. 32 pixels take 32 bytes at 8 bits, 16 at 4
    // bits and 96 at 24 bits.
    const uint32_t stride = (s.w * s.bits + 31) / 32 * 4;
    for (uint32_t v : {40u, uint32_t(s.w), uint32_t(s.h)}) Put32(b, v);
    Put16(b, 1);
    Put16(b, s.bits);
    // The palette's entry count goes into the header, so a palette of 200 colours is read as 200
    // entries and not as the full 256 of an 8-bit image.
    for (uint32_t v : {s.compression, stride * s.h, 0u, 0u, static_cast<uint32_t>(s.palette.size()), 0u}) Put32(b, v);
    for (const RGBQUAD &q : s.palette) b.insert(b.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
    Close(b, strf);
    // Rounded up: 5 frames with 2 per RIFF need 3 RIFFs. The number is needed before any frame is
    // written, because the super index stands in the header and has to reserve one entry for each
    // RIFF.
    const size_t riffs = s.odml ? (frames.size() + s.perRiff - 1) / s.perRiff : 0;
    size_t indx = 0;
    if (s.odml) {
        indx = Open(b, "indx");
        // An index header of 24 bytes: 4 longs per entry, type 0 for an index of indexes, the
        // entry count, the chunk id and three reserved longs. Each 16-byte entry holds a 64-bit
        // offset, a size and a duration.
        Put16(b, 4);
        b.push_back(0);
        b.push_back(0);
        Put32(b, static_cast<uint32_t>(riffs));
        PutId(b, "00dc");
        for (int i = 0; i < 3; ++i) Put32(b, 0);
        for (size_t i = 0; i < riffs; ++i) Put64(b, 0), Put32(b, 0), Put32(b, 0);
        Close(b, indx);
    }
    Close(b, strl);
    Close(b, hdrl);
    std::vector<uint64_t> offsets;
    size_t form = riff, next = 0;
    // The test for r == 0 gives the loop one pass even without frames, so the file still gets its
    // movi list. The first pass continues the RIFF opened at the top; the later ones open a form
    // of their own.
    for (size_t r = 0; next < frames.size() || r == 0; ++r) {
        if (r > 0) form = Open(b, "RIFF", "AVIX");
        const size_t movi = Open(b, "LIST", "movi");
        const size_t first = next, last = s.odml ? std::min(frames.size(), next + s.perRiff) : frames.size();
        for (; next < last; ++next) {
            // The position of the frame's data, past the 8 bytes of id and size that Open is about
            // to write. The standard index points at the data, while idx1 points at the chunk and
            // takes the 8 off again.
            offsets.push_back(b.size() + 8);
            const size_t c = Open(b, "00dc");
            b.insert(b.end(), frames[next].data.begin(), frames[next].data.end());
            Close(b, c);
        }
        if (s.odml) {
            // offsets count from the movi list, base given in the index
            const size_t ixAt = b.size();
            const size_t ix = Open(b, "ix00");
            // Again a header of 24 bytes, now with 2 longs per entry and type 1 for an index of
            // chunks. The 64-bit base replaces two of the reserved longs.
            Put16(b, 2);
            b.push_back(0);
            b.push_back(1);
            Put32(b, static_cast<uint32_t>(last - first));
            PutId(b, "00dc");
            // The base is the position of the list's size field, as Open returned it. The entries
            // below subtract the same number, so base plus entry gives the frame data's position
            // in the file.
            Put64(b, movi);
            Put32(b, 0);
            for (size_t k = first; k < last; ++k) {
                Put32(b, static_cast<uint32_t>(offsets[k] - movi));
                // The top bit of the size marks a frame that is not a key frame, the reverse of
                // idx1, where a set flag of 0x10 marks one that is.
                Put32(b, static_cast<uint32_t>(frames[k].data.size()) | (frames[k].key ? 0 : 0x80000000u));
            }
            Close(b, ix);
            // The blank entry reserved for this RIFF: 4 bytes over the size field, 24 over the
            // index header, then 16 for each earlier entry. For r = 2 that is indx + 60.
            const size_t e = indx + 4 + 24 + 16 * r;
            // Sets the low half of the 64-bit offset; the high half keeps the zero written when
            // the entry was reserved. The offset counts from the start of the file and points at
            // the index chunk's id.
            Set32(b, e, static_cast<uint32_t>(ixAt));
            // The index chunk is closed by now, so the difference covers its 8-byte head as well
            // as its data.
            Set32(b, e + 8, static_cast<uint32_t>(b.size() - ixAt));
            Set32(b, e + 12, static_cast<uint32_t>(last - first));
        }
        Close(b, movi);
        if (!s.odml) {
            const size_t idx1 = Open(b, "idx1");
            for (size_t k = 0; k < frames.size(); ++k) {
                PutId(b, "00dc");
                Put32(b, frames[k].key ? 0x10 : 0);
                // Counts from the list type "movi", which stands 4 bytes after the size field, to
                // the chunk's id. The first frame therefore has offset 4.
                Put32(b, static_cast<uint32_t>(offsets[k] - 8 - (movi + 4)));
                Put32(b, static_cast<uint32_t>(frames[k].data.size()));
            }
            Close(b, idx1);
        }
        Close(b, form);
        if (!s.odml) break;
    }
    return b;
}

// RLE coding of bottom-up rows of indices (one per byte); a delta frame
// skips rows and leading pixels that match the previous frame.
std::vector<uint8_t> EncodeRle(const std::vector<uint8_t> &px, const std::vector<uint8_t> *prev, int w, int h,
                               int bits) {
    // An escape is a zero byte followed by 0 for the end of a row, 1 for the end of the picture, 2
    // for a move, or a count of 3 or more for literal pixels. Any other first byte is a run
    // length, followed by the colour.
    std::vector<uint8_t> o;
    auto literal = [&](const uint8_t *p, int n) {
        // Counts of 0, 1 and 2 after a zero byte are escapes, so one or two literal pixels cannot
        // be written as a literal stretch. They become runs of length one. At 4 bits the colour
        // belongs in the high half, which is drawn first.
        if (n < 3) {
            for (int i = 0; i < n; ++i) o.push_back(1), o.push_back(bits == 8 ? p[i] : static_cast<uint8_t>(p[i] << 4));
            return;
        }
        o.push_back(0);
        o.push_back(static_cast<uint8_t>(n));
        const size_t start = o.size();
        if (bits == 8) {
            o.insert(o.end(), p, p + n);
        } else {
            // Two pixels share a byte, the left one in the high half. With an odd count the last
            // low half is filled with 0.
            for (int i = 0; i < n; i += 2) o.push_back(static_cast<uint8_t>(p[i] << 4 | (i + 1 < n ? p[i + 1] : 0)));
        }
        // Literal data must end on a 16-bit boundary, counted from its own start. Five pixels at 4
        // bits take 3 bytes and get one pad byte; without it the decoder would read the next code
        // one byte off.
        if ((o.size() - start) & 1) o.push_back(0);
    };
    // Counts equal rows not yet written to the output. They produce no row ends of their own; the
    // next changed row moves over all of them at once, and equal rows at the bottom need nothing
    // but the end of the picture.
    int skipRows = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t *row = px.data() + static_cast<size_t>(y) * w;
        int x = 0;
        if (prev) {
            const uint8_t *pr = prev->data() + static_cast<size_t>(y) * w;
            if (std::memcmp(row, pr, w) == 0) {
                ++skipRows;
                continue;
            }
            while (x < w && row[x] == pr[x]) ++x;
        }
        if (skipRows || x) {
            // The move is relative, but the position is at column 0 here, at the start or after a
            // row end, so x is also the target column. Between frames 0 and 1 rows 0 to 4 are
            // equal and row 5 first differs at pixel 4, which gives 0, 2, 4, 5. Each distance must
            // fit in a byte.
            o.insert(o.end(), {0, 2, static_cast<uint8_t>(x), static_cast<uint8_t>(skipRows)});
            skipRows = 0;
        }
        while (x < w) {
            int run = 1;
            while (x + run < w && run < 255 && row[x + run] == row[x]) ++run;
            // A short run at the end of the row is written as a run too, since no pixels follow
            // that could join it in a literal stretch.
            if (run >= 3 || x + run == w) {
                o.push_back(static_cast<uint8_t>(run));
                // At 4 bits a run alternates between the high and low half of the byte, so one
                // colour has to stand in both.
                o.push_back(bits == 8 ? row[x] : static_cast<uint8_t>(row[x] << 4 | row[x]));
                x += run;
                continue;
            }
            // The count ends up at least 1: a run of three at x was taken above, so the loop
            // condition holds for n = 0. Without that x would stand still and the outer loop would
            // not end.
            int n = 0; // literal up to the next run of three
            while (x + n < w && n < 254 && !(x + n + 2 < w && row[x + n] == row[x + n + 1] && row[x + n] == row[x + n + 2]))
                ++n;
            literal(row + x, n);
            x += n;
        }
        // Row ends stand between rows; the last row is closed by the end-of-picture code below.
        if (y + 1 < h) o.insert(o.end(), {0, 0});
        else skipRows = 0;
    }
    o.insert(o.end(), {0, 1});
    return o;
}

// The expected results for one file, keyed by the file's short name in the suite's map.
struct Oracle {
    std::vector<Img> frames;
    std::vector<double> durations; // seconds, from ffprobe; empty when not asked
};

std::string Out(const std::string &cmd) {
    std::string s;
    FILE *f = popen(cmd.c_str(), "r");
    if (!f) return s;
    char buf[512];
    while (fgets(buf, sizeof buf, f)) s += buf;
    // Waits for the command and fails the test if it did not exit with 0. What it printed up to
    // then is still returned.
    EXPECT_EQ(pclose(f), 0) << cmd;
    return s;
}

// ffmpeg's frames of every file as PPM, in one run.
void Decode(const std::string &dir, const std::map<std::string, std::string> &files,
            std::map<std::string, Oracle> &out) {
    // The input number in each -map option is the file's place in the map. Names and numbers stay
    // in step because the inputs and the options are added in the same pass.
    std::string in, maps;
    int i = 0;
    for (const auto &[name, f] : files) {
        in += " -i " + f;
        // the kernel reads packed YUV with full-range luma
        const std::string range = name == "yuy2" ? " -vf scale=in_range=full" : "";
        maps += " -map " + std::to_string(i++) + ":v" + range + " -f image2 -pix_fmt rgb24 " + dir + "/o_" + name + "_%d.ppm";
    }
    Sh("ffmpeg -v error -y" + in + maps);
    for (const auto &[name, f] : files)
        for (int k = 1;; ++k) {
            // ffmpeg numbers the pictures from 1, and the first number that cannot be read ends
            // the list. A file that gave no pictures ends up with no frames, which the tests check
            // for before comparing.
            Img img;
            if (!ReadPnm(dir + "/o_" + name + "_" + std::to_string(k) + ".ppm", img)) break;
            out[name].frames.push_back(img);
        }
}

std::vector<double> Durations(const std::string &file) {
    std::vector<double> v;
    // The csv form without section names prints one bare number per packet, so each line converts
    // directly to seconds.
    std::istringstream in(Out("ffprobe -v error -select_streams v:0 -show_entries packet=duration_time -of csv=p=0 " + file));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) v.push_back(std::stod(line));
    return v;
}

// Loads one page through the kernel as 24-bit RGB and copies it into an Img with its top row
// first, the order of ffmpeg's pictures. If loading fails, img and delay keep their old values and
// the status is returned.
int LoadPage(const std::string &path, int page, Img &img, int *delay = nullptr, struct_file_information *fi = nullptr) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    _LOADFILEOPTION opt;
    Y_GetDefaultLoadFileOption(&opt);
    opt.PageNumber = page;
    struct_file_information info{};
    int status = Y_LoadBitmap(path.c_str(), &bmp, 24, ORDER_RGB, &opt, fi ? fi : &info);
    if (status != YX_OK) return status;
    if (delay) *delay = bmp.nDelay;
    img.w = bmp.nWidth;
    img.h = bmp.nHeight;
    img.channels = 3;
    img.maxval = 255;
    img.v.assign(static_cast<size_t>(img.w) * img.h * 3, 0);
    // A stored row can be longer than its pixels because of padding. The whole row is fetched, but
    // w * 3 bytes of it are kept, so padding does not reach the comparison.
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < img.h; ++y) {
        // In a bottom-up bitmap row 0 is the lowest: with 24 rows, the top row y = 0 is stored row
        // 23.
        const int stored = bmp.nViewPerspective == BOTTOM_LEFT ? img.h - 1 - y : y;
        Y_GetBitmapRow(&bmp, row.data(), stored, static_cast<uint32_t>(row.size()));
        for (int x = 0; x < img.w * 3; ++x) img.v[static_cast<size_t>(y) * img.w * 3 + x] = row[x];
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return YX_OK;
}

// Making and decoding the files is slow, so it is done once for the suite and the tests share the
// results through static pointers. A test must leave the shared files as they are; the damaged
// ones are written under another name.
class Avi : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new std::string(TempDir("avi"));
        files = new std::map<std::string, std::string>;
        oracles = new std::map<std::string, Oracle>;
        mjpeg = new std::string;
        yuy2 = new std::string;
        // 5 frames a second for 0.8 seconds make 4 frames, which is where the page counts and the
        // last page in the tests come from. One command writes all the outputs from this single
        // input.
        std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=32x24:rate=5:duration=0.8";
        for (const char *fmt : {"bgr24", "pal8", "rgb555le", "bgra"}) {
            (*files)[fmt] = *dir + "/" + fmt + ".avi";
            cmd += std::string(" -c:v rawvideo -pix_fmt ") + fmt + " -f avi " + (*files)[fmt];
        }
        (*files)["bgr24_up"] = *dir + "/bgr24_up.avi";
        // The option stores a positive height, which declares the rows bottom-up, without turning
        // the rows themselves. The picture thus reads upside down, and the expected frames do too,
        // since they are decoded from the same file.
        cmd += " -c:v rawvideo -pix_fmt bgr24 -flipped_raw_rgb 1 -f avi " + (*files)["bgr24_up"];
        (*files)["one"] = *dir + "/one.avi";
        cmd += " -c:v rawvideo -pix_fmt pal8 -frames:v 1 -f avi " + (*files)["one"];
        *mjpeg = *dir + "/mjpeg.avi";
        cmd += " -c:v mjpeg -q:v 2 -frames:v 2 -f avi " + *mjpeg;
        *yuy2 = *dir + "/yuy2.avi";
        cmd += " -c:v rawvideo -pix_fmt yuyv422 -frames:v 2 -f avi " + *yuy2;
        Sh(cmd);
        // Has to run before the map is copied, because it adds its files to it, and after the map
        // and the directory exist.
        MakeRle();
        // small committed files: a palette change chunk over top-down rows, RLE4 deltas
        (*files)["palette_change"] = YX_TEST_DATA_DIR "/fuzz-avi/seed_raw8_pc.avi";
        (*files)["rle4_small"] = YX_TEST_DATA_DIR "/fuzz-avi/seed_rle4.avi";
        (*files)["rle8_small_odml"] = YX_TEST_DATA_DIR "/fuzz-avi/seed_rle8_odml.avi";
        // The two coded files join a copy only. They are decoded with the rest but stay out of
        // files, whose frames must match exactly.
        std::map<std::string, std::string> all = *files;
        all["mjpeg"] = *mjpeg;
        all["yuy2"] = *yuy2;
        Decode(*dir, all, *oracles);
        for (const char *name : {"bgr24", "pal8", "one", "rle8", "odml24"})
            (*oracles)[name].durations = Durations((*files)[name]);
    }
    static void TearDownTestSuite() {
        std::system(("rm -rf '" + *dir + "'").c_str());
        delete dir;
        delete files;
        delete oracles;
        delete mjpeg;
        delete yuy2;
    }

    // Frames of a moving block over banded rows, as indices.
    static std::vector<std::vector<uint8_t>> Pictures(int w, int h, int colors, int n) {
        // The bands give long runs and rows that do not change between frames. The 8 by 8 block
        // moves 3 pixels a frame, from x = 4..11 to 7..14 and on, so a delta frame must also
        // restore what the block uncovered.
        std::vector<std::vector<uint8_t>> v;
        for (int k = 0; k < n; ++k) {
            std::vector<uint8_t> px(static_cast<size_t>(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint8_t c = static_cast<uint8_t>((y / 3) % colors);
                    if (x >= 4 + 3 * k && x < 12 + 3 * k && y >= 5 && y < 13) c = static_cast<uint8_t>(colors - 1);
                    // Neighbouring pixels differ by 7 modulo the colour count, so no run of three
                    // forms and the encoder takes its literal path. The + k changes the whole row
                    // in each frame, so delta frames contain it as well.
                    if (y == 20) c = static_cast<uint8_t>((x * 7 + k) % colors); // literal stretches
                    px[static_cast<size_t>(y) * w + x] = c;
                }
            v.push_back(px);
        }
        return v;
    }

    static void MakeRle() {
        for (int bits : {8, 4}) {
            // 200 colours leave the 8-bit palette shorter than 256, which tests that its length is
            // taken from the header. StreamService relies on this number for the format's size.
            const int colors = bits == 8 ? 200 : 16;
            AviSpec s;
            s.bits = bits;
            s.compression = bits == 8 ? 1 : 2;
            for (int i = 0; i < colors; ++i)
                s.palette.push_back(RGBQUAD{static_cast<BYTE>(i * 37), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 11), 0});
            const auto pics = Pictures(s.w, s.h, colors, 5);
            std::vector<Frame> frames;
            for (size_t k = 0; k < pics.size(); ++k) {
                // Frames 0 and 3 are key frames. The sample searches in StreamService expect
                // exactly these positions, so changing them here means changing the results there.
                const bool key = k == 0 || k == 3;
                frames.push_back({EncodeRle(pics[k], key ? nullptr : &pics[k - 1], s.w, s.h, bits), key});
            }
            // The same coded frames go out once with idx1 and once with an OpenDML index, so both
            // ways of finding a frame are tested on equal data.
            for (bool odml : {false, true}) {
                s.odml = odml;
                const std::string name = std::string("rle") + std::to_string(bits) + (odml ? "_odml" : "");
                const std::string f = *dir + "/" + name + ".avi";
                WriteFile(f, WriteAvi(s, frames));
                (*files)[name] = f;
            }
        }
        // uncompressed 24-bit frames behind an OpenDML index over three RIFFs
        AviSpec s;
        s.bits = 24;
        s.perRiff = 2;
        s.odml = true;
        std::vector<Frame> frames;
        for (int k = 0; k < 5; ++k) {
            Frame f;
            for (int y = 0; y < s.h; ++y) {
                // Blue gives the column, green the row and red the frame, so a shifted, flipped or
                // wrong page shows up as different colours. The largest values, 248, 230 and 200,
                // fit in a byte. A row is 96 bytes, a multiple of 4, and needs no padding.
                for (int x = 0; x < s.w; ++x) f.data.insert(f.data.end(), {uint8_t(x * 8), uint8_t(y * 10), uint8_t(k * 50)});
            }
            frames.push_back(f);
        }
        const std::string f = *dir + "/odml24.avi";
        WriteFile(f, WriteAvi(s, frames));
        (*files)["odml24"] = f;
    }

    static std::string *dir;
    static std::map<std::string, std::string> *files;
    static std::map<std::string, Oracle> *oracles;
    static std::string *mjpeg, *yuy2;
};
std::string *Avi::dir;
std::map<std::string, std::string> *Avi::files;
std::map<std::string, Oracle> *Avi::oracles;
std::string *Avi::mjpeg;
std::string *Avi::yuy2;

// Every frame of every file against ffmpeg's decode, the page count and the
// delays against ffprobe.
TEST_F(Avi, FramesMatchFfmpeg) {
    for (const auto &[name, f] : *files) {
        SCOPED_TRACE(name);
        const Oracle &o = (*oracles)[name];
        // Without this an empty list would let the loop below pass with nothing compared.
        ASSERT_FALSE(o.frames.empty());
        struct_file_information fi{};
        ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, FILE_AVI);
        EXPECT_EQ(fi.TotalPages, static_cast<int>(o.frames.size()));
        if (!o.durations.empty()) {
            EXPECT_EQ(o.durations.size(), o.frames.size());
        }
        for (size_t k = 0; k < o.frames.size(); ++k) {
            SCOPED_TRACE(k);
            Img img;
            int delay = -1;
            ASSERT_EQ(LoadPage(f, static_cast<int>(k + 1), img, &delay), YX_OK);
            EXPECT_TRUE(SameImage(img, o.frames[k]));
            if (o.durations.empty()) continue;
            // Seconds become whole milliseconds, rounded: 0.2 gives 200. A file with a single
            // frame is not an animation and must report 0, whatever duration ffprobe gives.
            const int want = o.frames.size() == 1 ? 0 : static_cast<int>(o.durations[k] * 1000 + 0.5);
            EXPECT_EQ(delay, want);
        }
    }
}

// Frames that need a decoder of another kind: motion JPEG through the codec
// plug-in, and packed YUV (which has no decoder here) read raw and turned into
// a bitmap by the kernel. Close to ffmpeg's decode (the conversions may round
// differently), colours in their places.
TEST_F(Avi, CodedFramesCloseToFfmpeg) {
    for (const std::string *f : {mjpeg, yuy2}) {
        const std::string name = f == mjpeg ? "mjpeg" : "yuy2";
        SCOPED_TRACE(name);
        const Oracle &o = (*oracles)[name];
        // Both files were written with two frames. A failed decode stops here, before the frames
        // are indexed.
        ASSERT_EQ(o.frames.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            Img img;
            struct_file_information fi{};
            ASSERT_EQ(LoadPage(*f, k + 1, img, nullptr, &fi), YX_OK);
            EXPECT_STREQ(fi.Compression, f == mjpeg ? "MJPG" : "YUY2");
            EXPECT_EQ(fi.BitsPerPixel, 24);
            ASSERT_EQ(img.w, o.frames[k].w);
            ASSERT_EQ(img.h, o.frames[k].h);
            // chroma is upsampled differently at colour edges: a few large
            // differences, small on average
            uint32_t worst = 0;
            double sum = 0;
            for (size_t i = 0; i < img.v.size(); ++i) {
                // The values are unsigned, so the smaller is taken from the larger; a plain
                // difference could wrap around.
                const uint32_t d = img.v[i] > o.frames[k].v[i] ? img.v[i] - o.frames[k].v[i] : o.frames[k].v[i] - img.v[i];
                worst = std::max(worst, d);
                sum += d;
            }
            EXPECT_LE(worst, 32u) << "frame " << k;
            // The two limits work together. The maximum alone would accept a picture that is off
            // by a little everywhere, and the mean alone would hide a few badly wrong pixels.
            EXPECT_LE(sum / img.v.size(), 2.0) << "frame " << k;
        }
    }
}

struct Call {
    uint32_t flags;
    int row, rows;
};
struct Calls {
    std::vector<Call> calls;
    std::vector<uint8_t> first; // the first buffer's bytes
};
// The read callback. It logs each delivery and copies the bytes of the first, so that the contents
// can be compared after the load has returned and the bitmap is freed.
int Record(struct_file_information *, struct_YORL_Bitmap *bm, void *buf, uint32_t flags, int row, int rows, void *ud) {
    auto *c = static_cast<Calls *>(ud);
    if (c->calls.empty()) {
        const auto *b = static_cast<const uint8_t *>(buf);
        c->first.assign(b, b + static_cast<size_t>(bm->nBytesPerLine) * rows);
    }
    c->calls.push_back({flags, row, rows});
    return 1;
}

// fltInfo then fltLoad of one page, with the context the caller keeps.
int InfoLoad(const Plugin &pl, const std::string &path, int page, FLTLOADCONTEXT *ctx, struct_file_information &fi,
             Calls &calls, int bits = 0) {
    // Calls the plug-in's entries directly, without the kernel. Here success is 1, not YX_OK. The
    // description must come first, since the bitmap is sized from the fi it fills in.
    FLTINFOPARAMS ip{};
    ip.pszFile = path.c_str();
    ip.hFile = -1;
    ip.pFileInfo = &fi;
    ip.LoadOptions.PageNumber = page;
    ip.pLoadContext = ctx;
    int status = pl.info(&ip);
    if (status != 1) return status;
    struct_YORL_Bitmap bm;
    // With bits = 0 the bitmap gets the frame's own depth. Another value makes the plug-in
    // convert.
    Y_InitBitmap(&bm, fi.Width, fi.Height, bits ? bits : fi.BitsPerPixel);
    FLTLOADPARAMS lp{};
    lp.pszFile = path.c_str();
    lp.pBitmap = &bm;
    lp.pfnReadCallback = Record;
    lp.pUserData = &calls;
    lp.LoadOptions.PageNumber = page;
    lp.pFileInfo = &fi;
    // The same context as in the description, so what the first call left in it is there for the
    // load. The caller keeps it and has to release it with fltFreeData.
    lp.pLoadContext = ctx;
    status = pl.load(&lp);
    Y_FreeBitmap(&bm);
    return status;
}

TEST_F(Avi, PagesAndDeliveries) {
    Plugin pl("avi");
    ASSERT_TRUE(pl.Ok());
    const std::string pal8 = (*files)["pal8"];
    const auto freeData = pl.Entry<int (*)(void *, int)>("fltFreeData");
    ASSERT_NE(freeData, nullptr);

    // an 8-bit frame into an 8-bit bitmap: one call with every row
    FLTLOADCONTEXT ctx{};
    struct_file_information fi{};
    Calls first;
    ASSERT_EQ(InfoLoad(pl, pal8, 1, &ctx, fi, first), 1);
    ASSERT_EQ(first.calls.size(), 1u);
    // 15 has the bits of both 7 and 11, the flags of the first and last call in the row-by-row
    // load below: a single call is the first and the last at once.
    EXPECT_EQ(first.calls[0].flags, 15u);
    EXPECT_EQ(first.calls[0].row, 0);
    EXPECT_EQ(first.calls[0].rows, 24);
    EXPECT_EQ(fi.TotalPages, 4);
    EXPECT_EQ(fi.ViewPerspective, BOTTOM_LEFT);
    EXPECT_EQ(fi.Order, 0);
    EXPECT_NE(ctx.pFilterData, nullptr); // kept for the next page

    // page 0 is page 1; beyond the last is the last, which it reports
    Calls zero, last, beyond;
    struct_file_information fz{}, fl{}, fb{};
    ASSERT_EQ(InfoLoad(pl, pal8, 0, &ctx, fz, zero), 1);
    EXPECT_EQ(fz.PageNumber, 1);
    EXPECT_EQ(zero.first, first.first);
    ASSERT_EQ(InfoLoad(pl, pal8, 4, &ctx, fl, last), 1);
    ASSERT_EQ(InfoLoad(pl, pal8, 99, &ctx, fb, beyond), 1);
    EXPECT_EQ(fb.PageNumber, 4);
    EXPECT_EQ(beyond.first, last.first);
    // Makes the comparison above mean something: if all pages gave the same bytes, page 99 would
    // match page 4 even when the wrong one was loaded.
    EXPECT_NE(last.first, first.first);
    EXPECT_EQ(freeData(ctx.pFilterData, 0), 1);

    // a depth other than the frame's: converted rows, one a call
    FLTLOADCONTEXT c24{};
    Calls rows;
    struct_file_information f24{};
    ASSERT_EQ(InfoLoad(pl, pal8, 2, &c24, f24, rows, 24), 1);
    // The picture has 24 rows, which here also happens to be the number of bits per pixel.
    ASSERT_EQ(rows.calls.size(), 24u);
    EXPECT_EQ(rows.calls.front().flags, 7u);
    EXPECT_EQ(rows.calls.back().flags, 11u);
    EXPECT_EQ(freeData(c24.pFilterData, 0), 1);

    // without a page context the description closes the stream; a load has
    // nowhere to keep one
    struct_file_information fn{};
    Calls none;
    // The status comes from the load, not the description: fn is filled in, as the format check on
    // the next line shows.
    EXPECT_EQ(InfoLoad(pl, pal8, 1, nullptr, fn, none), -16);
    EXPECT_EQ(fn.Format, FILE_AVI);
    EXPECT_EQ(freeData(nullptr, 0), 1);
    const auto save = pl.Entry<int (*)(FLTSAVEPARAMS *)>("fltSave");
    ASSERT_NE(save, nullptr);
    FLTSAVEPARAMS sp{};
    EXPECT_EQ(save(&sp), -16);
}

// Files cut short and files whose sizes or counts lie: a status, and the
// stream is closed and dropped from the context.
TEST_F(Avi, TruncatedAndLyingFiles) {
    const std::vector<uint8_t> raw = ReadFile((*files)["bgr24"]);
    const std::vector<uint8_t> odml = ReadFile((*files)["odml24"]);
    const std::vector<uint8_t> rle = ReadFile((*files)["rle8"]);
    ASSERT_FALSE(raw.empty());
    // Each position is that of a chunk's id, so the cases add 8 to reach its data. For strl the
    // search finds the list type, and the LIST id stands 8 bytes before it.
    const size_t strh = Find(raw, "strh"), strf = Find(raw, "strf"), strl = Find(raw, "strl") - 8;
    const size_t idx1 = Find(raw, "idx1"), movi = Find(raw, "movi");
    const size_t indx = Find(odml, "indx"), ix00 = Find(odml, "ix00");
    const size_t ridx1 = Find(rle, "idx1");
    ASSERT_NE(idx1, std::string::npos);
    ASSERT_NE(ix00, std::string::npos);
    // lie damages a copy of base; page is then loaded and must give status. A case tests one thing
    // only if its page reaches the damage: the third idx1 entry, at idx1 + 8 + 16 * 2, is tested
    // with page 3.
    struct Case {
        const char *name;
        const std::vector<uint8_t> *base;
        std::function<void(std::vector<uint8_t> &)> lie;
        int page, status;
    };
    // The 1000 bytes before idx1 lie within the last frame, which has 32 * 3 * 24 = 2304. That cut
    // takes the index away too, so page 1 has to load without one, while page 4 lacks part of its
    // data.
    const Case cases[] = {
        {"cut in the headers", &raw, [](auto &b) { b.resize(100); }, 1, YX_ERR_FORMAT},
        {"cut in the last frame, earlier frames load", &raw, [&](auto &b) { b.resize(idx1 - 1000); }, 1, YX_OK},
        {"cut in the last frame", &raw, [&](auto &b) { b.resize(idx1 - 1000); }, 4, YX_ERR_READ},
        {"cut OpenDML file", &odml, [](auto &b) { b.resize(b.size() - 200); }, 1, YX_ERR_FORMAT},
        {"no rate", &raw, [&](auto &b) { Set32(b, strh + 8 + 24, 0); }, 1, YX_ERR_FORMAT},
        {"format header longer than its chunk", &raw, [&](auto &b) { Set32(b, strf + 8, 5000); }, 1, YX_ERR_FORMAT},
        {"frame too large", &raw, [&](auto &b) { Set32(b, strf + 12, 1 << 20), Set32(b, strf + 16, 1 << 20); }, 1, YX_ERR_FORMAT},
        {"no height", &raw, [&](auto &b) { Set32(b, strf + 16, 0); }, 1, YX_ERR_FORMAT},
        {"stream list past its parent", &raw, [&](auto &b) { Set32(b, strl + 4, 0x7FFFFFF0); }, 1, YX_ERR_FORMAT},
        {"RIFF size past the file", &raw, [](auto &b) { Set32(b, 4, 0xFFFFFFF0u); }, 2, YX_OK},
        {"index entry longer than its chunk", &raw, [&](auto &b) { Set32(b, idx1 + 8 + 16 * 2 + 12, 5000); }, 3, YX_ERR_READ},
        {"index entry past the file", &raw, [&](auto &b) { Set32(b, idx1 + 8 + 16 * 3 + 8, 0x7FFFFF00); }, 4, YX_ERR_READ},
        {"first index entry nowhere", &raw, [&](auto &b) { Set32(b, idx1 + 8 + 8, 0x7FFFFF00); }, 1, YX_ERR_FORMAT},
        {"frame shorter than the format", &raw,
         [&](auto &b) {
             // the first chunk and its index entry both say 100 bytes
             Set32(b, movi + 8, 100);
             // Index and chunk must agree, or the load could fail on their difference. This way
             // the one thing wrong is that the format needs 2304 bytes.
             Set32(b, idx1 + 8 + 12, 100);
         },
         1, YX_ERR_READ},
        {"super index entries past its chunk", &odml, [&](auto &b) { Set32(b, indx + 8 + 4, 0x10000000); }, 1, YX_ERR_FORMAT},
        {"super index entry nowhere", &odml, [&](auto &b) { Set32(b, indx + 8 + 24, 0x7FFFFF00); }, 1, YX_ERR_FORMAT},
        {"chunk index entries past its chunk", &odml, [&](auto &b) { Set32(b, ix00 + 8 + 4, 0x10000000); }, 1, YX_ERR_FORMAT},
        {"chunk index entry past the file", &odml, [&](auto &b) { Set32(b, ix00 + 8 + 24, 0x7FFFFF00); }, 1, YX_ERR_READ},
        {"RLE frame with lying runs", &rle,
         [&](auto &b) {
             // absolute runs and deltas that point far outside the frame
             const size_t data = Find(b, "00dc") + 8;
             for (size_t i = data; i + 4 < data + 200; i += 4) b[i] = 0, b[i + 1] = static_cast<uint8_t>(i & 1 ? 2 : 250);
         },
         1, YX_OK},
        {"RLE index of lies", &rle, [&](auto &b) { Set32(b, ridx1 + 4, 0xFFFFFFF0u); }, 2, YX_OK},
    };
    Plugin pl("avi");
    ASSERT_TRUE(pl.Ok());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that damage does not add up from one to the next.
        std::vector<uint8_t> b = *c.base;
        c.lie(b);
        const std::string f = *dir + "/lie.avi";
        WriteFile(f, b);
        Img img;
        EXPECT_EQ(LoadPage(f, c.page, img), c.status);
        // a failed load leaves nothing in the context
        FLTLOADCONTEXT ctx{};
        struct_file_information fi{};
        Calls calls;
        const int direct = InfoLoad(pl, f, c.page, &ctx, fi, calls);
        // Kernel and plug-in give the same numbers for errors but differ on success, so YX_OK is
        // turned into the plug-in's 1.
        EXPECT_EQ(direct, c.status == YX_OK ? 1 : c.status);
        if (direct != 1) {
            EXPECT_EQ(ctx.pFilterData, nullptr);
        } else {
            pl.Entry<int (*)(void *, int)>("fltFreeData")(ctx.pFilterData, 0);
        }
    }
}

// The service itself: sample search, times, formats and reads.
TEST_F(Avi, StreamService) {
    // Paired with AVIFileExit at the end of the test, after the streams have been released.
    AVIFileInit();
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIStreamOpenFromFileA(&s, (*files)["rle8"].c_str(), streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
    EXPECT_EQ(AVIStreamStart(s), 0);
    EXPECT_EQ(AVIStreamLength(s), 5);
    // The key frames are 0 and 3. A search includes its starting sample, clamps a start past the
    // end when going back, and gives -1 when nothing lies in its direction.
    EXPECT_EQ(AVIStreamFindSample(s, 2, FIND_KEY | FIND_PREV), 0);
    EXPECT_EQ(AVIStreamFindSample(s, 4, FIND_KEY | FIND_PREV), 3);
    EXPECT_EQ(AVIStreamFindSample(s, 1, FIND_KEY | FIND_NEXT), 3);
    EXPECT_EQ(AVIStreamFindSample(s, 4, FIND_KEY | FIND_NEXT), -1);
    EXPECT_EQ(AVIStreamFindSample(s, 9, FIND_ANY | FIND_PREV), 4);
    EXPECT_EQ(AVIStreamFindSample(s, 5, FIND_ANY | FIND_NEXT), -1);
    // Three frames at 5 a second: 3 * 1000 / 5 = 600 milliseconds.
    EXPECT_EQ(AVIStreamSampleToTime(s, 3), 600);
    LONG n = 0;
    ASSERT_EQ(AVIStreamReadFormat(s, 0, nullptr, &n), AVIERR_OK);
    // A null buffer asks for the size: the 40-byte bitmap header and 200 palette entries of 4
    // bytes.
    EXPECT_EQ(n, 40 + 200 * 4);
    LONG bytes = 0, samples = 0;
    ASSERT_EQ(AVIStreamRead(s, 1, 1, nullptr, 0, &bytes, &samples), AVIERR_OK);
    std::vector<uint8_t> buf(static_cast<size_t>(bytes));
    EXPECT_EQ(AVIStreamRead(s, 1, 1, buf.data(), bytes - 1, &bytes, &samples), AVIERR_BUFFERTOOSMALL);
    // The size now comes from the buffer and no longer from bytes, which the refused call was free
    // to overwrite.
    EXPECT_EQ(AVIStreamRead(s, 1, 1, buf.data(), static_cast<LONG>(buf.size()), &bytes, &samples), AVIERR_OK);
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(AVIStreamRead(s, 5, 1, buf.data(), static_cast<LONG>(buf.size()), &bytes, &samples), AVIERR_BADPARAM);
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_NE(g, nullptr);
    // frames out of order decode from their key frame: the same bytes as in order
    std::vector<std::vector<uint8_t>> inOrder, backwards(5);
    for (LONG k = 0; k < 5; ++k) {
        const auto *d = static_cast<const uint8_t *>(AVIStreamGetFrame(g, k));
        ASSERT_NE(d, nullptr);
        // A decoded frame is a packed bitmap: header, palette and 8-bit pixels, 40 + 800 + 768 =
        // 1608 bytes. It is copied at once because the next AVIStreamGetFrame may reuse the
        // memory.
        inOrder.emplace_back(d, d + 40 + 200 * 4 + 32 * 24);
    }
    // Going backwards breaks the chain of deltas at every step: frame 2 needs 0 and 1 decoded
    // again after frame 3 was shown.
    for (LONG k = 4; k >= 0; --k) {
        const auto *d = static_cast<const uint8_t *>(AVIStreamGetFrame(g, k));
        ASSERT_NE(d, nullptr);
        backwards[static_cast<size_t>(k)].assign(d, d + 40 + 200 * 4 + 32 * 24);
    }
    EXPECT_EQ(inOrder, backwards);
    EXPECT_EQ(AVIStreamGetFrame(g, 5), nullptr);
    EXPECT_EQ(AVIStreamGetFrameClose(g), AVIERR_OK);
    EXPECT_EQ(AVIStreamGetFrameClose(g), AVIERR_BADHANDLE); // a closed decoder is refused
    EXPECT_EQ(AVIStreamRelease(s), 0u);
    // A released stream is refused with -1 instead of being used.
    EXPECT_EQ(AVIStreamLength(s), -1);
    // motion JPEG decodes through the codec plug-in's buffer entry: 24-bit frames
    ASSERT_EQ(AVIStreamOpenFromFileA(&s, mjpeg->c_str(), streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
    g = AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_NE(g, nullptr);
    const auto *d = static_cast<const uint8_t *>(AVIStreamGetFrame(g, 1));
    ASSERT_NE(d, nullptr);
    BITMAPINFOHEADER h;
    // Copied out, because the returned bytes need not be aligned for the structure.
    std::memcpy(&h, d, sizeof h);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biHeight, 24);
    EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(AVIStreamGetFrameClose(g), AVIERR_OK);
    EXPECT_EQ(AVIStreamRelease(s), 0u);
    // no video stream, no file
    PAVISTREAM none = nullptr;
    EXPECT_EQ(AVIStreamOpenFromFileA(&none, (*files)["rle8"].c_str(), mmioFOURCC('a', 'u', 'd', 's'), 0, OF_READ, nullptr),
              AVIERR_NODATA);
    EXPECT_EQ(AVIStreamOpenFromFileA(&none, (*dir + "/missing.avi").c_str(), streamtypeVIDEO, 0, OF_READ, nullptr),
              AVIERR_FILEOPEN);
    // Neither failed open may leave a stream in the output pointer.
    EXPECT_EQ(none, nullptr);
    AVIFileExit();
}

} // namespace
