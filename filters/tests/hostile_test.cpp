// Hostile files through every plug-in. A header that claims the largest
// picture its format can express, over almost no data, is refused or fails
// within one second of processor time and 64 MB of memory (measured with
// getrusage on a process of its own); the same header with a small picture is
// described, so the refusal is about the size, not the format. A file cut in
// the middle never loads as a success.
#include "flt_test_util.h"

#include <yx/yxannotate.h>
#include <yx/yxdic.h>
#include <yx/yxveckernel.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>

// Probe hands this to posix_spawn, so the child runs with the environment this process has at that
// moment, including changes made with setenv.
extern char **environ;

using namespace flttest;

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low 16 bits, low byte first, and drops the rest: 0xAF12 becomes 12 AF. A width above
// 65535 would lose its upper half here, so the builders with 16-bit size fields are listed in
// Formats with claims of 65535 or less.
void Le16(Bytes &b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Le32(Bytes &b, uint32_t v) {
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}
void Be16(Bytes &b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
// High half first, each half high byte first: 0x59A66A95 becomes 59 A6 6A 95.
void Be32(Bytes &b, uint32_t v) {
    Be16(b, v >> 16);
    Be16(b, v & 0xFFFF);
}
// Appends the characters without the terminating zero. The length comes from strlen, so a string
// with a zero byte inside would be cut there; such bytes have to be pushed one by one.
void Put(Bytes &b, const char *s) { b.insert(b.end(), s, s + std::strlen(s)); }
// The argument is the total size to reach, not a number of bytes to add: with 26 bytes in the
// buffer, Pad(b, 512) adds 486. A buffer already that long is left as it is.
void Pad(Bytes &b, size_t to, uint8_t v = 0) {
    if (b.size() < to) b.resize(to, v);
}
// Pixel bytes: all of a small picture, a few of a large one.
void Data(Bytes &b, uint64_t need, uint8_t v = 0x55) {
    // The builders work out the need in 64 bits, since the large claims go far beyond 32. A 16 x
    // 16 picture at 24 bits needs 768 bytes and gets them all; a need of 4097 or more gets 48
    // bytes, which keeps the file tiny whatever its header says.
    b.insert(b.end(), static_cast<size_t>(need <= 4096 ? need : 48), v);
}

// A little-endian TIFF of one page: 8-bit gray or 1-bit, one strip of data.
Bytes Tiff(uint32_t w, uint32_t h, int compression, int bits, const Bytes &strip) {
    Bytes b;
    Put(b, "II");
    Le16(b, 42);
    Le32(b, 8);
    // The strip starts right behind the directory: 8 bytes of header, 2 of entry count, 10 entries
    // of 12 bytes and 4 for the next directory's offset, 134 in all. The 10 must match the number
    // of entries in the table below, or tag 273 points to the wrong place.
    const uint32_t data = 8 + 2 + 10 * 12 + 4;
    struct E {
        uint16_t tag, type;
        uint32_t v;
    };
    // TIFF wants the entries in ascending tag order. Rows per strip (278) equals the height, so
    // one strip covers the picture, and 279 gives the true number of strip bytes; the width and
    // height are what a large claim overstates.
    const std::vector<E> e = {{256, 4, w},   {257, 4, h},       {258, 3, static_cast<uint32_t>(bits)},
                              {259, 3, static_cast<uint32_t>(compression)},
                              {262, 3, 1u},  {273, 4, data},    {277, 3, 1u},
                              {278, 4, h},   {279, 4, static_cast<uint32_t>(strip.size())}, {284, 3, 1u}};
    Le16(b, static_cast<uint32_t>(e.size()));
    for (const E &x : e) {
        Le16(b, x.tag);
        Le16(b, x.type);
        Le32(b, 1);
        // A single value of type 3 (16 bits) sits in the first two bytes of the four-byte field
        // and the rest is zero; type 4 fills the field.
        if (x.type == 3) {
            Le16(b, x.v);
            Le16(b, 0);
        } else {
            Le32(b, x.v);
        }
    }
    // A next-directory offset of zero ends the chain, so the file has one page.
    Le32(b, 0);
    b.insert(b.end(), strip.begin(), strip.end());
    return b;
}

// A baseline JPEG of cjpeg's whose frame header claims w x h, cut to a few
// bytes of scan data (or left whole for a small claim of the same size).
Bytes Jpeg(uint32_t w, uint32_t h, const Bytes &src) {
    // The first two bytes are the start marker, which has no length field. They are copied on
    // their own so that the walk below begins at the first segment that has one.
    Bytes out(src.begin(), src.begin() + 2);
    size_t i = 2;
    // Each step copies one segment: FF, the marker, then a big-endian length that counts its own
    // two bytes but not the marker. A segment of length 11 thus takes 13 bytes, and i moves on by
    // 2 + len.
    while (i + 4 <= src.size() && src[i] == 0xFF) {
        const uint8_t m = src[i + 1];
        const size_t len = (src[i + 2] << 8) | src[i + 3];
        Bytes seg(src.begin() + static_cast<long>(i), src.begin() + static_cast<long>(i + 2 + len));
        // In a baseline frame header the sample precision is at offset 4, then come the height and
        // the width, both big-endian. Only these four bytes change, so the tables and the
        // component list stay those of the real picture.
        if (m == 0xC0) {
            seg[5] = static_cast<uint8_t>(h >> 8);
            seg[6] = static_cast<uint8_t>(h);
            seg[7] = static_cast<uint8_t>(w >> 8);
            seg[8] = static_cast<uint8_t>(w);
        }
        out.insert(out.end(), seg.begin(), seg.end());
        i += 2 + len;
        // Behind the scan header come coded bits, not segments with lengths, so the walk has to
        // end here. A 16 x 16 claim gives 256, within 4096, and keeps the whole scan; 65535 x
        // 65535 gives 4294836225, which still fits 32 bits, and keeps 40 bytes.
        if (m == 0xDA) {
            const size_t keep = w * h <= 64 * 64 ? src.size() - i : 40;
            out.insert(out.end(), src.begin() + static_cast<long>(i), src.begin() + static_cast<long>(i + keep));
            break;
        }
    }
    return out;
}

// One builder makes both files of a format: called with a small size it gives a file the engine
// must describe, called with w and h the one it must refuse. The two therefore differ in nothing
// but the size and what follows from it.
struct Format {
    const char *code; // the plug-in, yxf<code>.so
    const char *what;
    uint32_t w, h;    // the largest picture the header can claim
    std::function<Bytes(uint32_t, uint32_t)> make;
};

// The order matters to HugeClaimsOverAlmostNoDataAreRefusedCheaply, which takes entry 1, the
// binary PPM, as its baseline file. An entry put in front of it would change what the memory
// figures are measured against.
std::vector<Format> Formats(const Bytes &jpeg) {
    std::vector<Format> f;
    f.push_back({"bmp", "BMP 24-bit", 0x7FFFFFFF, 0x7FFFFFFF, [](uint32_t w, uint32_t h) {
                     Bytes b;
                     Put(b, "BM");
                     Le32(b, 0);
                     Le32(b, 0);
                     Le32(b, 54);
                     Le32(b, 40);
                     Le32(b, w);
                     Le32(b, h);
                     Le16(b, 1);
                     Le16(b, 24);
                     for (int i = 0; i < 6; ++i) Le32(b, 0);
                     // BMP rows are padded to four bytes. For a width of 16 that is (16 * 24 + 31)
                     // / 32 = 12 words, 48 bytes a row and 768 for 16 rows. Widening w first keeps
                     // the product for the largest claim within 64 bits.
                     Data(b, ((uint64_t{w} * 24 + 31) / 32) * 4 * h);
                     return b;
                 }});
    f.push_back({"pnm", "binary PPM", 0x7FFFFFFF, 0x7FFFFFFF, [](uint32_t w, uint32_t h) {
                     Bytes b;
                     Put(b, ("P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n").c_str());
                     Data(b, uint64_t{w} * h * 3);
                     return b;
                 }});
    f.push_back({"ras", "Sun raster 24-bit", 0x7FFFFFFF, 0x7FFFFFFF, [](uint32_t w, uint32_t h) {
                     Bytes b;
                     Be32(b, 0x59A66A95);
                     Be32(b, w);
                     Be32(b, h);
                     Be32(b, 24);
                     Be32(b, 0);
                     Be32(b, 1);
                     Be32(b, 0);
                     Be32(b, 0);
                     Data(b, uint64_t{(w * 3 + 1) & ~1u} * h);
                     return b;
                 }});
    f.push_back({"sgi", "SGI verbatim RGB", 65535, 65535, [](uint32_t w, uint32_t h) {
                     Bytes b;
                     Be16(b, 474);
                     b.push_back(0);
                     b.push_back(1);
                     Be16(b, 3);
                     Be16(b, w);
                     Be16(b, h);
                     Be16(b, 3);
                     Be32(b, 0);
                     Be32(b, 255);
                     // The pixel data of an SGI file starts at byte 512, so the rest of the header
                     // is filled with zeros up to there.
                     Pad(b, 512);
                     Data(b, uint64_t{w} * h * 3);
                     return b;
                 }});
    f.push_back({"xbm", "X bitmap", 0x7FFFFFFF, 0x7FFFFFFF, [](uint32_t w, uint32_t h) {
                     Bytes b;
                     Put(b, ("#define x_width " + std::to_string(w) + "\n#define x_height " + std::to_string(h) +
                             "\nstatic char x_bits[] = {\n")
                                .c_str());
                     // At most 16 byte values are written, even for the 16 x 16 claim, whose rows
                     // would take 2 * 16 = 32. That is enough there, because the test asks
                     // Y_FileInfo about the small file and does not load its pixels.
                     const uint64_t n = std::min<uint64_t>((uint64_t{w} + 7) / 8 * h, 16);
                     for (uint64_t i = 0; i < n; ++i) Put(b, "0x55,");
                     Put(b, "};\n");
                     return b;
                 }});
    f.push_back({"xpm", "X pixmap", 0x7FFFFFFF, 0x7FFFFFFF, [](uint32_t w, uint32_t h) {
                     Bytes b;
                     Put(b, ("/* XPM */\nstatic char *x[] = {\n\"" + std::to_string(w) + " " + std::to_string(h) +
                             " 2 1\",\n\"a c #000000\",\n\"b c #FFFFFF\",\n")
                                .c_str());
                     // At most 4 rows of at most 8 characters are written, so the 16 x 16 file is
                     // short of pixels as well. The colour table in front of them is complete.
                     const uint64_t rows = std::min<uint64_t>(h, 4);
                     for (uint64_t y = 0; y < rows; ++y)
                         Put(b, ("\"" + std::string(std::min<uint32_t>(w, 8), 'a') + "\",\n").c_str());
                     Put(b, "};\n");
                     return b;
                 }});
    f.push_back({"ymb", "YMB long header", 0x7FFFFFFF, 0x7FFFFFFF, [](uint32_t w, uint32_t h) {
                     Bytes b;
                     Put(b, "YxRi");
                     Le32(b, 40);
                     Le32(b, 1);
                     Le16(b, 1);
                     Le32(b, w);
                     Le32(b, h);
                     Le32(b, 200);
                     Le32(b, 200);
                     Le16(b, 0);
                     Le16(b, 2);
                     Le32(b, 0);
                     Le32(b, 0xFFFFFF);
                     b.insert(b.end(), 8, 0);
                     return b;
                 }});
    f.push_back({"ymb", "YMB short header", 65535, 65535, [](uint32_t w, uint32_t h) {
                     Bytes b;
                     Put(b, "YxRI");
                     Le32(b, 1);
                     Le16(b, 1);
                     Le16(b, w);
                     Le16(b, h);
                     Le16(b, 200);
                     Le16(b, 200);
                     Le16(b, 2);
                     Le32(b, 0);
                     Le32(b, 0xFFFFFF);
                     b.insert(b.end(), 8, 0);
                     return b;
                 }});
    f.push_back({"yma", "YMA", 65535, 65535, [](uint32_t w, uint32_t h) {
                     Bytes b;
                     Put(b, "YORL");
                     Pad(b, 16);
                     Le16(b, w);
                     Le16(b, h);
                     b.push_back(1);
                     b.push_back(0x20);
                     Le16(b, 0);
                     b.insert(b.end(), 6, 0);
                     return b;
                 }});
    f.push_back({"pcx", "PCX 24-bit", 65535, 65535, [](uint32_t w, uint32_t h) {
                     Bytes b = {0x0A, 5, 1, 8};
                     Le16(b, 0);
                     Le16(b, 0);
                     // PCX stores the last column and row, not a count: a width of 16 is written
                     // as 15, and 65535 as 65534.
                     Le16(b, w - 1);
                     Le16(b, h - 1);
                     Le16(b, 72);
                     Le16(b, 72);
                     Pad(b, 65);
                     b.push_back(3);
                     Le16(b, (w + 1) & ~1u);
                     Le16(b, 1);
                     Pad(b, 128);
                     // In PCX run coding a byte whose top two bits are not both set stands for
                     // itself, so 0x01 is one literal sample and the data holds no runs.
                     Data(b, uint64_t{w} * h * 3, 0x01);
                     return b;
                 }});
    f.push_back({"tga", "TGA 32-bit", 65535, 65535, [](uint32_t w, uint32_t h) {
                     Bytes b = {0, 0, 2, 0, 0, 0, 0, 0};
                     Le16(b, 0);
                     Le16(b, 0);
                     Le16(b, w);
                     Le16(b, h);
                     b.push_back(32);
                     b.push_back(0x28);
                     Data(b, uint64_t{w} * h * 4);
                     return b;
                 }});
    f.push_back({"psd", "PSD RGB", 30000, 30000, [](uint32_t w, uint32_t h) {
                     Bytes b;
                     Put(b, "8BPS");
                     Be16(b, 1);
                     b.insert(b.end(), 6, 0);
                     Be16(b, 3);
                     // This header has the height before the width, the other way round from the
                     // builder's arguments.
                     Be32(b, h);
                     Be32(b, w);
                     Be16(b, 8);
                     Be16(b, 3);
                     Be32(b, 0);
                     Be32(b, 0);
                     Be32(b, 0);
                     Be16(b, 0);
                     Data(b, uint64_t{w} * h * 3);
                     return b;
                 }});
    f.push_back({"gif", "GIF", 65535, 65535, [](uint32_t w, uint32_t h) {
                     Bytes b;
                     Put(b, "GIF89a");
                     Le16(b, w);
                     Le16(b, h);
                     b.push_back(0x80);
                     b.push_back(0);
                     b.push_back(0);
                     b.insert(b.end(), {0, 0, 0, 255, 255, 255});
                     b.push_back(0x2C);
                     Le16(b, 0);
                     Le16(b, 0);
                     Le16(b, w);
                     Le16(b, h);
                     b.push_back(0);
                     b.push_back(2);
                     // A minimum code size of 2 makes the first codes three bits wide, taken from
                     // the low end. The bytes 0x44 and 0x01 then read as 4 (clear), 0 (one pixel)
                     // and 5 (end). The 2 in front is the length of the block, the 0 behind it
                     // closes the data; one pixel arrives whatever size was claimed.
                     b.insert(b.end(), {2, 0x44, 0x01, 0}); // clear, 0, end
                     b.push_back(0x3B);
                     return b;
                 }});
    f.push_back({"flc", "FLC", 65535, 65535, [](uint32_t w, uint32_t h) {
                     Bytes b;
                     // The total length counts the 128-byte header and the one frame of 16 bytes,
                     // so it agrees with what is really written. The frame's own offset, 128, goes
                     // in at byte 80.
                     Le32(b, 128 + 16);
                     Le16(b, 0xAF12);
                     Le16(b, 1);
                     Le16(b, w);
                     Le16(b, h);
                     Le16(b, 8);
                     Le16(b, 0);
                     Le32(b, 70);
                     Pad(b, 80);
                     Le32(b, 128);
                     Pad(b, 128);
                     Le32(b, 16); // one empty frame
                     Le16(b, 0xF1FA);
                     Le16(b, 0);
                     b.insert(b.end(), 8, 0);
                     return b;
                 }});
    f.push_back({"tif", "TIFF uncompressed 8-bit", 0xFFFFFFFF, 0xFFFFFFFF, [](uint32_t w, uint32_t h) {
                     Bytes strip;
                     Data(strip, uint64_t{w} * h);
                     return Tiff(w, h, 1, 8, strip);
                 }});
    f.push_back({"tif", "TIFF LZW 8-bit", 65000, 65000, [](uint32_t w, uint32_t h) {
                     // Read from the high bit, 0x80 and the zeros behind it begin with the nine
                     // bits 100000000, which is 256, the LZW clear code. The decoder starts
                     // properly and then meets nothing but zero bits.
                     Bytes strip = {0x80};
                     // With 65000 on both sides the product is 4225000000, which still fits 32
                     // bits, so the comparison picks the 800-byte strip for the large claim and 64
                     // bytes for 16 x 16.
                     strip.resize(w * h <= 64 * 64 ? 64 : 800, 0);
                     return Tiff(w, h, 5, 8, strip);
                 }});
    f.push_back({"tif", "TIFF Group 4", 0xFFFFFFFF, 0xFFFFFFFF, [](uint32_t w, uint32_t h) {
                     // Both claims get the same 800 zero bytes. With the 134 bytes in front the
                     // file is 934 long, below the 1024 the test allows.
                     return Tiff(w, h, 4, 1, Bytes(800, 0));
                 }});
    f.push_back({"tif", "TIFF Group 4 within the fax width", 65500, 0xFFFFFFFF, [](uint32_t w, uint32_t h) {
                     // The entry before this one can be turned down for its width alone. Here the
                     // width is kept lower and the height stays at its maximum, so the height has
                     // to be dealt with too.
                     return Tiff(w, h, 4, 1, Bytes(800, 0));
                 }});
    // The JPEG is captured by value, so the builder owns its copy and stays usable after Formats
    // has returned.
    f.push_back({"cmp", "JPEG baseline", 65535, 65535,
                 [jpeg](uint32_t w, uint32_t h) { return Jpeg(w, h, jpeg); }});
    f.push_back({"jbg", "JBIG", 65535, 65535, [](uint32_t w, uint32_t h) {
                     Bytes b = {0, 0, 1, 0};
                     Be32(b, w);
                     Be32(b, h);
                     Be32(b, 128);
                     b.insert(b.end(), {0, 0, 3, 0});
                     b.insert(b.end(), 16, 0);
                     b.insert(b.end(), {0xFF, 0x02});
                     return b;
                 }});
    f.push_back({"iff", "IFF ILBM 24 planes", 65535, 65535, [](uint32_t w, uint32_t h) {
                     Bytes body;
                     // ILBM stores each row plane by plane, each plane padded to 16 bits. For a
                     // width of 16 that is 2 bytes a plane, 48 for 24 planes and 768 for 16 rows.
                     Data(body, (uint64_t{w} + 15) / 16 * 2 * 24 * h);
                     Bytes b;
                     Put(b, "FORM");
                     // The FORM length counts what follows it: 4 bytes for ILBM, 28 for the BMHD
                     // chunk (8 of chunk header and 20 of content), 8 for the BODY chunk's header,
                     // and the body itself.
                     Be32(b, static_cast<uint32_t>(4 + 28 + 8 + body.size()));
                     Put(b, "ILBMBMHD");
                     Be32(b, 20);
                     Be16(b, w);
                     Be16(b, h);
                     Be32(b, 0);
                     b.insert(b.end(), {24, 0, 0, 0});
                     Be16(b, 0);
                     b.insert(b.end(), {1, 1});
                     Be16(b, w);
                     Be16(b, h);
                     Put(b, "BODY");
                     Be32(b, static_cast<uint32_t>(body.size()));
                     b.insert(b.end(), body.begin(), body.end());
                     if (b.size() & 1) b.push_back(0);
                     return b;
                 }});
    f.push_back({"img", "GEM IMG", 65535, 65535, [](uint32_t w, uint32_t h) {
                     Bytes b;
                     Be16(b, 1);
                     Be16(b, 8);
                     Be16(b, 1);
                     Be16(b, 2);
                     Be16(b, 85);
                     Be16(b, 85);
                     Be16(b, w);
                     Be16(b, h);
                     b.insert(b.end(), {0x80, 0x02, 0x00, 0x00}); // a run of literal bytes, then nothing
                     return b;
                 }});
    f.push_back({"msp", "MS Paint 1", 65535, 65535, [](uint32_t w, uint32_t h) {
                     Bytes b;
                     Put(b, "DanM");
                     Le16(b, w);
                     Le16(b, h);
                     Le16(b, 1);
                     Le16(b, 1);
                     Le16(b, 1);
                     Le16(b, 1);
                     Le16(b, 0);
                     Le16(b, 0);
                     Le16(b, w);
                     Le16(b, h);
                     uint16_t sum = 0;
                     // The checksum is the exclusive or of the 16-bit words written so far, 24
                     // bytes or 12 words. It has to be taken after the sizes are in and before the
                     // padding, and a field added above must keep the byte count even, since the
                     // loop reads pairs.
                     for (size_t i = 0; i < b.size(); i += 2) sum ^= static_cast<uint16_t>(b[i] | (b[i + 1] << 8));
                     Le16(b, sum);
                     Pad(b, 32);
                     Data(b, (uint64_t{w} + 7) / 8 * h);
                     return b;
                 }});
    f.push_back({"fax", "LaserData", 65535, 65535, [](uint32_t w, uint32_t h) {
                     Bytes b = {0xDC, 0xDC, 0, 0, 0, 0};
                     // The height goes in front of the width in this header.
                     Le16(b, h);
                     Le16(b, w);
                     Le16(b, 0);
                     b.push_back(4);
                     b.push_back(1);
                     Le16(b, 0);
                     Le16(b, 200);
                     Le16(b, 200);
                     Pad(b, 512);
                     b.insert(b.end(), {0x26, 0xA0, 0x00, 0x10, 0x01});
                     return b;
                 }});
    return f;
}

// Stands for a probe that gave no answer. It has to lie outside the statuses a load can return: a
// crashed probe also differs from YX_OK, and without a value of its own it would pass for a
// refusal.
constexpr int kUnfinished = -1000000;

// The defaults describe a probe that did not finish, so Probe can return early at any failure
// without setting anything. On Linux ru_maxrss is already in kilobytes.
struct Usage {
    int status = kUnfinished;
    double cpu = 0;  // seconds of processor time
    long rssKB = 0;  // peak resident memory
};

// Runs the probe program on a file and measures it.
Usage Probe(const std::string &file) {
    // The load runs in a process of its own because peak memory never goes down again: measured in
    // the test process, one expensive file would hide the cost of those after it. A failed pipe or
    // spawn, a death by signal or a non-zero exit all return kUnfinished.
    Usage u;
    int fd[2];
    if (pipe(fd) != 0) return u;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's standard output becomes the pipe, through which it reports the load's status as
    // text.
    posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
    posix_spawn_file_actions_addclose(&fa, fd[0]);
    const std::string probe = std::string(YX_OUT_DIR) + "/yxload_probe";
    char *argv[] = {const_cast<char *>(probe.c_str()), const_cast<char *>(file.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, probe.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must give up its own write end before it reads. While a copy is open here, read
    // would not see the end of the output after the child exits, and the loop below would wait for
    // ever.
    close(fd[1]);
    std::string out;
    char buf[64];
    ssize_t n;
    while (spawned == 0 && (n = read(fd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fd[0]);
    if (spawned != 0) return u;
    int wstatus = 0;
    rusage ru{};
    // The output has been read to its end by now, so the child cannot be stuck on a full pipe
    // while it is waited for. wait4 fills in the usage of this one child, where getrusage for all
    // children would mix in the earlier probes.
    if (wait4(pid, &wstatus, 0, &ru) != pid || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) return u;
    u.status = std::atoi(out.c_str());
    // User and system time together: 0.25 s in the one and 50000 microseconds in the other give
    // 0.3.
    u.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    u.rssKB = ru.ru_maxrss;
    return u;
}

// A picture of one pixel: what a load costs at the least.
std::string OnePixel(const std::string &dir) {
    WriteFile(dir + "/small.ppm", Bytes{'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3});
    return dir + "/small.ppm";
}

#if defined(__SANITIZE_ADDRESS__)
// the instrumented build runs slower and keeps freed memory in quarantine; the limits still show a runaway
constexpr double kCpuBudget = 4.0;
// Like its counterpart below, this is the growth allowed over the baseline probe, not a limit on
// the whole process.
constexpr long kMemoryBudgetKB = 192 * 1024;
#else
// Compared with the probe's whole processor time, start-up included; no baseline is subtracted
// from it as it is from the memory.
constexpr double kCpuBudget = 1.0;
constexpr long kMemoryBudgetKB = 64 * 1024;
#endif

// TempDir names the folder after the process and empties it first, so the tests of one run use the
// same path in turn, each from a clean start, while runs side by side keep apart.
class Hostile : public ::testing::Test {
protected:
    void SetUp() override { dir = TempDir("hostile"); }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string dir;
};

TEST_F(Hostile, HugeClaimsOverAlmostNoDataAreRefusedCheaply) {
    Sh("pgmnoise -randomseed=5 16 16 > " + dir + "/seed.pgm && cjpeg -quality 90 " + dir + "/seed.pgm > " + dir +
       "/seed.jpg");
    const Bytes jpeg = ReadFile(dir + "/seed.jpg");
    // A failed ASSERT inside Sh leaves Sh, not the test that called it. This check stops the test
    // here when the seed came out too small to be cut and patched.
    ASSERT_GT(jpeg.size(), 100u);

    // what the probe costs on a small good file
    const std::string small = dir + "/small.ppm";
    // Entry 1 is the binary PPM. At 8 x 8 it needs 192 bytes of pixels and gets them all, so it is
    // a complete file that must load.
    WriteFile(small, Formats(jpeg)[1].make(8, 8));
    const Usage base = Probe(small);
    ASSERT_EQ(base.status, YX_OK) << "the probe program does not load a small file";

    int i = 0;
    for (const Format &fm : Formats(jpeg)) {
        SCOPED_TRACE(std::string(fm.code) + ": " + fm.what);
        // The names are numbered because several formats share a code, and they carry no
        // extension.
        const std::string good = dir + "/good" + std::to_string(i), bomb = dir + "/bomb" + std::to_string(i);
        ++i;
        // the header is this format's: a small claim is described
        WriteFile(good, fm.make(16, 16));
        struct_file_information fi;
        ASSERT_EQ(Y_FileInfo(good.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Width, 16);
        const Bytes bytes = fm.make(fm.w, fm.h);
        // Guards the test itself: a builder that wrote the claimed pixels after all would make the
        // file large, and the cost measured below would no longer be that of an empty claim.
        EXPECT_LT(bytes.size(), 1024u);
        WriteFile(bomb, bytes);
        const Usage u = Probe(bomb);
        // Two separate checks, because a probe that was killed also reports something other than
        // YX_OK.
        EXPECT_NE(u.status, kUnfinished) << "the probe did not finish";
        EXPECT_NE(u.status, YX_OK);
        EXPECT_LT(u.cpu, kCpuBudget) << "status " << u.status;
        // Loading a tiny good file already takes memory for the program and its libraries. That
        // share is subtracted, so the limit applies to what the claimed size adds.
        EXPECT_LT(u.rssKB - base.rssKB, kMemoryBudgetKB) << "status " << u.status;
    }
}

// The files of the report, each with the status it must now answer, at no
// more cost than a refusal.
TEST_F(Hostile, ReportedFilesAnswerTheirStatus) {
    Sh("pgmnoise -randomseed=5 16 16 > " + dir + "/seed.pgm && cjpeg -quality 90 " + dir + "/seed.pgm > " + dir +
       "/seed.jpg && cjpeg -progressive -quality 90 " + dir + "/seed.pgm > " + dir + "/seedp.jpg");
    const Bytes jpeg = ReadFile(dir + "/seed.jpg"), progressive = ReadFile(dir + "/seedp.jpg");
    // Does what Jpeg does, with two differences: it also patches the frame header of a progressive
    // file (0xC2), and it keeps a given number of scan bytes whatever the size. The seed must have
    // at least that many bytes behind its first scan header, as the count is not clamped.
    auto cutJpeg = [](const Bytes &src, uint32_t w, uint32_t h, size_t scan) {
        Bytes out(src.begin(), src.begin() + 2);
        size_t i = 2;
        while (i + 4 <= src.size() && src[i] == 0xFF) {
            const uint8_t m = src[i + 1];
            const size_t len = (src[i + 2] << 8) | src[i + 3];
            Bytes seg(src.begin() + static_cast<long>(i), src.begin() + static_cast<long>(i + 2 + len));
            if (m == 0xC0 || m == 0xC2) {
                seg[5] = static_cast<uint8_t>(h >> 8);
                seg[6] = static_cast<uint8_t>(h);
                seg[7] = static_cast<uint8_t>(w >> 8);
                seg[8] = static_cast<uint8_t>(w);
            }
            out.insert(out.end(), seg.begin(), seg.end());
            i += 2 + len;
            if (m == 0xDA) {
                out.insert(out.end(), src.begin() + static_cast<long>(i), src.begin() + static_cast<long>(i + scan));
                break;
            }
        }
        return out;
    };
    Bytes rgbTiff = Tiff(18900, 18900, 1, 8, Bytes(900, 0x7F));
    // three samples of 8 bits, RGB, a byte count as large as the picture
    {
        Bytes t;
        Put(t, "II");
        Le16(t, 42);
        Le32(t, 8);
        // Three 16-bit depths do not fit an entry's four-byte field, so they stand behind the
        // directory and entry 258 holds their offset. With 11 entries that is 8 + 2 + 132 + 4 =
        // 146, and the pixels follow 6 bytes later at 152.
        const uint32_t bits = 8 + 2 + 11 * 12 + 4, data = bits + 6;
        Le16(t, 11);
        auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t v) {
            Le16(t, tag);
            Le16(t, type);
            Le32(t, count);
            // A lone 16-bit value is stored in the field itself. Otherwise the four bytes are a
            // 32-bit value or, as for the three depths, an offset.
            if (type == 3 && count == 1) {
                Le16(t, v);
                Le16(t, 0);
            } else {
                Le32(t, v);
            }
        };
        entry(256, 4, 1, 18900);
        entry(257, 4, 1, 18900);
        entry(258, 3, 3, bits);
        entry(259, 3, 1, 1);
        entry(262, 3, 1, 2);
        entry(273, 4, 1, data);
        entry(277, 3, 1, 3);
        entry(278, 4, 1, 18900);
        // The strip claims 1071630000 bytes, just what the picture needs and still within 32 bits.
        // The header is therefore consistent, and the shortage shows when the data is read; hence
        // the expected YX_ERR_READ instead of a refusal over the size.
        entry(279, 4, 1, 18900u * 18900u * 3u);
        entry(284, 3, 1, 1);
        entry(296, 3, 1, 2);
        Le32(t, 0);
        Le16(t, 8);
        Le16(t, 8);
        Le16(t, 8);
        t.insert(t.end(), 900, 0x7F);
        rgbTiff = t;
    }
    Bytes ymbLong;
    Put(ymbLong, "YxRi");
    Le32(ymbLong, 40);
    Le32(ymbLong, 1);
    Le16(ymbLong, 1);
    Le32(ymbLong, 29999);
    Le32(ymbLong, 1000000);
    Le32(ymbLong, 200);
    Le32(ymbLong, 200);
    Le16(ymbLong, 0);
    Le16(ymbLong, 2);
    // The fields above take 34 bytes; the rest up to 62 is zero.
    ymbLong.resize(62, 0);
    Bytes ymbShort;
    Put(ymbShort, "YxRI");
    Le32(ymbShort, 1);
    Le16(ymbShort, 1);
    Le16(ymbShort, 65535);
    Le16(ymbShort, 65535);
    ymbShort.resize(171, 0);
    // Both 16-bit sizes are FF FF, which is 65535 each way.
    Bytes laser = {0xDC, 0xDC, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 4, 1};
    laser.resize(600, 0);
    struct Case {
        const char *what;
        Bytes bytes;
        int status;
    };
    // The order matters: the loop below exempts entry 7, the progressive JPEG, from the cost
    // limits by comparing its bytes. A case put in front of it means that index has to move too.
    const Case cases[] = {
        {"1 KB LZW TIFF of 65000 x 65000: beyond the pixel-memory limit", Tiff(65000, 65000, 5, 8, Bytes(900, 0)),
         YX_ERR_NO_MEMORY},
        {"18900 x 18900 RGB TIFF whose only strip holds 900 bytes", rgbTiff, YX_ERR_READ},
        {"G4 TIFF of 100000 x 100000: beyond the fax codec's width", Tiff(100000, 100000, 4, 1, Bytes(900, 0)),
         YX_ERR_RANGE},
        {"LaserData of 65535 x 65535: beyond the fax codec's width", laser, YX_ERR_RANGE},
        {"62-byte YMB of 29999 x 1000000", ymbLong, YX_ERR_NO_MEMORY},
        {"171-byte YMB short header 65535 wide", ymbShort, YX_ERR_RANGE},
        {"18900 x 18900 JPEG with 200 bytes of scan data", cutJpeg(jpeg, 18900, 18900, 200), YX_ERR_READ},
        {"18900 x 18900 progressive JPEG with 200 bytes of scan data", cutJpeg(progressive, 18900, 18900, 200),
         YX_ERR_READ},
    };
    const Usage base = Probe(OnePixel(dir));
    ASSERT_EQ(base.status, YX_OK);
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = dir + "/reported" + std::to_string(i++);
        WriteFile(f, c.bytes);
        const Usage u = Probe(f);
        // The exact status is asked for, unlike in the test above, where any answer but success
        // will do.
        EXPECT_EQ(u.status, c.status);
        // the progressive picture is shown whole from what arrived: its rows cost what the picture does
        if (c.bytes == cases[7].bytes) continue;
        EXPECT_LT(u.cpu, kCpuBudget);
        EXPECT_LT(u.rssKB - base.rssKB, kMemoryBudgetKB);
    }
}

// The limit on one load's pixel memory follows YX_MAX_PIXEL_MEMORY; 0 lifts it.
TEST_F(Hostile, PixelMemoryLimitIsAdjustable) {
    struct_YORL_Bitmap src;
    MakeBitmap(src, 1000, 600); // 1.8 MB at 24 bits
    const std::string f = dir + "/limit.bmp";
    ASSERT_EQ(Y_SaveBitmap(f.c_str(), &src, FILE_BMP, 24, 0, nullptr), YX_OK);
    Y_FreeBitmap(&src);
    struct Case {
        const char *value;
        int status;
    };
    // The pixels take 1000 * 600 * 3 = 1800000 bytes. That is more than 1M, which is 1048576, and
    // less than 2000000 or 2M. A value that is not a number must not get in the way of this load.
    for (const Case &c : {Case{"1M", YX_ERR_NO_MEMORY}, Case{"2000000", YX_OK}, Case{"2M", YX_OK},
                          Case{"1048576", YX_ERR_NO_MEMORY}, Case{"0", YX_OK}, Case{"junk", YX_OK}}) {
        SCOPED_TRACE(c.value);
        // Refusals and successes alternate within one process, so the limit has to be taken from
        // the environment anew at each load; a value remembered from the first case would fail the
        // second.
        setenv("YX_MAX_PIXEL_MEMORY", c.value, 1);
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        const int status = Y_LoadBitmap(f.c_str(), &bmp, 0, ORDER_BGR, nullptr, nullptr);
        if (status == YX_OK) Y_FreeBitmap(&bmp);
        EXPECT_EQ(status, c.status);
    }
    // Later tests and the probes they start inherit the environment, so the variable must not stay
    // set.
    unsetenv("YX_MAX_PIXEL_MEMORY");
}

// Drawings whose few bytes ask for a world of work: refused within the
// processor time and memory of a refusal of a raster header; pages that
// are only many are loaded within that time.
TEST_F(Hostile, HugeDrawingsCostWhatARefusalCosts) {
    // One block holding a single line, inserted as a grid: group 70 gives the columns, 71 the
    // rows, 44 and 45 the spacing. With 3 and 4 it makes 12 copies; with 30000 and 30000 it asks
    // for 900 million, from a file only a few digits longer.
    auto insert = [](int rows, int cols) {
        std::string t = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n"
                        "11\n1\n21\n1\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nB\n10\n0\n"
                        "20\n0\n70\n" +
                        std::to_string(cols) + "\n71\n" + std::to_string(rows) + "\n44\n2\n45\n2\n0\nENDSEC\n0\nEOF\n";
        return Bytes(t.begin(), t.end());
    };
    std::string pages = "IN;SP1;";
    // Each page adds nine characters, so the file is some 900 KB long. Its size is in proportion
    // to its content, unlike the grid's, and for that reason the case is not marked as one to be
    // refused.
    for (int i = 0; i < 100000; ++i) pages += "PG;PD1,1;";
    struct Case {
        const char *what, *ext;
        Bytes small, bomb;
        bool refused;
    };
    const Case cases[] = {
        {"DXF INSERT of 30000 x 30000 clones", ".dxf", insert(3, 4), insert(30000, 30000), true},
        {"HP-GL of 100,000 PG pages", ".plt", Bytes{'I', 'N', ';', 'P', 'D', '1', ',', '1', ';'},
         Bytes(pages.begin(), pages.end()), false},
    };
    const Usage base = Probe(OnePixel(dir));
    ASSERT_EQ(base.status, YX_OK);
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string small = dir + "/small" + std::to_string(i) + c.ext,
                          bomb = dir + "/drawing" + std::to_string(i) + c.ext;
        ++i;
        WriteFile(small, c.small);
        // The small drawing must load first. It shows that the syntax is accepted, so a failure of
        // the large one is not due to a malformed file.
        _VECTORHANDLE h{};
        Y_VecInit(&h);
        EXPECT_EQ(Y_VecLoadFile(small.c_str(), &h, nullptr, nullptr), YX_OK);
        Y_VecFree(&h);
        WriteFile(bomb, c.bomb);
        const Usage u = Probe(bomb);
        EXPECT_NE(u.status, kUnfinished);
        if (c.refused) EXPECT_NE(u.status, YX_OK);
        // the pages' 100,000 points are the file's own content: they cost what they are
        EXPECT_LT(u.cpu, c.refused ? kCpuBudget : 2 * kCpuBudget) << "status " << u.status;
        if (c.refused) EXPECT_LT(u.rssKB - base.rssKB, kMemoryBudgetKB) << "status " << u.status;
        Y_VecInit(&h);
        // The same file again in this process, straight through the vector call and without
        // measuring. The handle is set up afresh after the earlier Y_VecFree and freed whether or
        // not the load succeeds.
        const int status = Y_VecLoadFile(bomb.c_str(), &h, nullptr, nullptr);
        if (c.refused) EXPECT_NE(status, YX_OK);
        Y_VecFree(&h);
    }
}

// Every writer's output, cut in the middle, never loads as a success.
TEST_F(Hostile, CutFilesNeverLoadAsSuccess) {
    struct Form {
        int format, bits;
    };
    const Form forms[] = {{FILE_BMP, 24},         {FILE_PPM_BINARY, 24}, {FILE_RAS, 24},   {FILE_SGI, 24},
                          {FILE_SGI_RLE, 24},     {FILE_XWD11, 24},      {FILE_XPM, 8},    {FILE_XBM, 1},
                          {FILE_YORL1BIT, 1},     {FILE_PCT, 24},        {FILE_PCX, 24},   {FILE_TGA, 24},
                          {FILE_PSD, 24},         {FILE_CLP, 24},        {FILE_GIF, 8},    {FILE_FLC, 8},
                          {FILE_TIF, 24},         {FILE_TIFLZW, 24},     {FILE_TIF_PACKBITS, 24},
                          {FILE_CCITT_GROUP4, 1}, {FILE_JFIF, 24},       {FILE_JBIG, 1},   {FILE_IFF_ILBM, 24},
                          {FILE_IMG, 1},          {FILE_MSP, 1},         {FILE_CUT, 8},    {FILE_WPG, 8},
                          {FILE_ICA_G4, 1},       {FILE_AWD, 1}};
    struct_YORL_Bitmap src;
    MakeBitmap(src, 200, 150);
    for (const Form &f : forms) {
        SCOPED_TRACE("format " + std::to_string(f.format) + " at " + std::to_string(f.bits));
        const std::string file = dir + "/cut_" + std::to_string(f.format);
        ASSERT_EQ(Y_SaveBitmap(file.c_str(), &src, f.format, f.bits, 0, nullptr), YX_OK);
        Bytes b = ReadFile(file);
        // The first half stays as written, header included, so the file still looks like its
        // format and the loss lies in what follows.
        b.resize(b.size() / 2);
        WriteFile(file, b);
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        const int status = Y_LoadBitmap(file.c_str(), &bmp, 0, ORDER_BGR, nullptr, nullptr);
        // An unexpected success hands over a bitmap, which is freed before the check reports it.
        if (status == YX_OK) Y_FreeBitmap(&bmp);
        EXPECT_NE(status, YX_OK);
    }
    Y_FreeBitmap(&src);
}

// The statuses a load of a damaged file may answer: the engine's own, each
// with a text in the wrappers' tables, and the GIF plug-in's corrupt data.
bool EngineStatus(int s) {
    // A status missing from this set makes CutFixturesAnswerEngineStatuses fail, so a new one has
    // to be added here before a plug-in may answer it.
    static const std::set<int> known = {YX_OK,          YX_ERR_NO_MEMORY, YX_ERR_SEEK,   YX_ERR_READ,
                                        YX_ERR_FORMAT,  YX_ERR_OPEN,      YX_ERR_RANGE,  YX_ERR_PARAMETER,
                                        YX_ERR_NOT_AVAILABLE, YX_ERR_BPP, YX_ERR_TILE_RANGE, -77};
    return known.count(s) != 0;
}

// The first n bytes of a file, loaded from memory (the plug-ins read them
// through the same redirected file path as a file's).
// For the span of a scope every plug-in stays loaded once loaded: a cut file
// is offered to most of them, and with the engine's default cache of ten each
// load would open and close dozens of modules again.
struct KeepEveryPlugin {
    // Pairing the two calls in constructor and destructor makes the second one run however the
    // test ends, also when an ASSERT returns early.
    KeepEveryPlugin() { Y_PreLoadFilters(0, 1000, nullptr); }
    ~KeepEveryPlugin() { Y_PreLoadFilters(0, -1, nullptr); }
};

int LoadCut(const Bytes &whole, size_t n) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    const uint8_t one = 0;
    // An empty vector may have a null data pointer, so for a length of 0 the address of a local
    // byte is passed. The case then tests empty input and not a null pointer.
    const int status = Y_LoadBitmapMemory(n ? whole.data() : &one, &bmp, 0, ORDER_BGR, static_cast<uint32_t>(n),
                                          nullptr, nullptr);
    if (status == YX_OK) Y_FreeBitmap(&bmp);
    return status;
}

// A JPEG cut at every length answers -7 (or -9 where the cut leaves no
// JPEG): never one of the codec's own codes.
TEST_F(Hostile, CutJpegsAnswerEngineStatuses) {
    // Three noise images with different seeds become the colour channels. Noise compresses badly,
    // which gives scans long enough to be cut at many places.
    Sh("pgmnoise -randomseed=3 32 24 > " + dir + "/seed.pgm");
    Sh("pgmnoise -randomseed=4 32 24 > " + dir + "/g.pgm && pgmnoise -randomseed=5 32 24 > " + dir +
       "/b.pgm && rgb3toppm " + dir + "/seed.pgm " + dir + "/g.pgm " + dir + "/b.pgm > " + dir + "/seed.ppm");
    KeepEveryPlugin keep;
    for (const char *opts : {"-quality 90", "-progressive -quality 75", "-optimize -restart 1", "-grayscale"}) {
        SCOPED_TRACE(opts);
        const std::string jpg = dir + "/whole.jpg";
        Sh(std::string("cjpeg ") + opts + " " + dir + "/seed.ppm > " + jpg);
        const Bytes whole = ReadFile(jpg);
        ASSERT_GT(whole.size(), 500u);
        const bool progressive = std::strstr(opts, "progressive") != nullptr;
        // the end of the first scan's header: a cut before it leaves no picture
        size_t scan = 2;
        // Walks the segments by their lengths until the first FF DA. For a segment of length 67 at
        // offset 20 the next one is looked for at 20 + 2 + 67 = 89. The step after the loop also
        // skips the scan header, so scan ends at the first coded byte.
        while (scan + 4 <= whole.size() && !(whole[scan] == 0xFF && whole[scan + 1] == 0xDA))
            scan += 2 + size_t(whole[scan + 2] << 8 | whole[scan + 3]);
        ASSERT_LT(scan + 4, whole.size());
        scan += 2 + size_t(whole[scan + 2] << 8 | whole[scan + 3]);
        std::map<int, size_t> seen; // status: first length answering it
        // Two ranges with different rules. Before scan only YX_ERR_READ and YX_ERR_FORMAT are
        // accepted. From there on YX_ERR_FORMAT is not, and success is accepted for a progressive
        // file, or for others within the last 8 bytes: a file of 1000 bytes may load from n = 992.
        for (size_t n = 1; n < whole.size(); ++n) {
            const int status = LoadCut(whole, n);
            // emplace keeps the entry already there, and n rises, so the map holds the shortest
            // cut for each status.
            seen.emplace(status, n);
            // only the last bytes (the end marker) may be missing from a whole picture; a
            // progressive one is shown from the scans that arrived whole
            if (n < scan) EXPECT_TRUE(status == YX_ERR_READ || status == YX_ERR_FORMAT) << "cut at " << n << ": " << status;
            else EXPECT_TRUE(status == YX_ERR_READ || (status == YX_OK && (n + 8 >= whole.size() || progressive)))
                << "cut at " << n << ": " << status;
        }
        // At least one cut must have been answered with a read error, and the whole file must
        // load; otherwise the failures above could come from the picture and not from the cut.
        EXPECT_EQ(seen.count(YX_ERR_READ), 1u);
        EXPECT_EQ(LoadCut(whole, whole.size()), YX_OK);
    }
}

// Every plug-in's fixtures, cut short at every length of their first bytes
// and at points spread over the rest, answer only the engine's statuses.
TEST_F(Hostile, CutFixturesAnswerEngineStatuses) {
    std::vector<std::string> files;
    const std::string root = YX_SOURCE_DIR "/filters";
    std::string names;
    // find rounds sizes up to whole units of 1 KB before comparing, so the largest file taken has
    // 63 * 1024 = 64512 bytes. Sorting keeps the order of failures the same from run to run.
    if (FILE *p = popen(("find '" + root + "' -path '*tests/data*' -type f -size -64k | sort").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) names.append(buf, n);
        pclose(p);
    }
    std::istringstream list(names);
    for (std::string f; std::getline(list, f);) files.push_back(f);
    // With a wrong path or no find at all the list would be empty and the loop would pass without
    // testing anything.
    ASSERT_GT(files.size(), 100u);
    KeepEveryPlugin keep;
    for (const std::string &f : files) {
        const Bytes whole = ReadFile(f);
        const bool vector = f.find("/vector/") != std::string::npos;
        std::set<size_t> lengths;
        // Vector fixtures are cut at each of the first 16 lengths, the others at the first 64, and
        // fewer when the file is shorter than that.
        const size_t every = std::min<size_t>(whole.size(), vector ? 16 : 64);
        for (size_t n = 0; n < every; ++n) lengths.insert(n);
        // Adds fifteen cuts spread over the file: for 1600 bytes these are 100, 200 and so on to
        // 1500. The full length is not among them, and the set drops lengths already listed above.
        for (size_t i = 1; i < 16; ++i) lengths.insert(whole.size() * i / 16);
        // Keeping one length per status means a plug-in that gives the same wrong answer at fifty
        // cuts is reported once for the file, at the shortest cut.
        std::map<int, size_t> odd; // a status outside the engine's, first length answering it
        for (size_t n : lengths) {
            int status;
            if (vector) {
                _VECTORHANDLE h{};
                Y_VecInit(&h);
                const uint8_t one = 0;
                status = Y_VecLoadMemory(n ? whole.data() : &one, &h, static_cast<uint32_t>(n), nullptr, nullptr);
                Y_VecFree(&h);
            } else {
                status = LoadCut(whole, n);
            }
            if (!EngineStatus(status)) odd.emplace(status, n);
        }
        for (const auto &[status, n] : odd) ADD_FAILURE() << f << " cut at " << n << " answers " << status;
    }
}

// Files in a folder, dot files included.
std::set<std::string> Listing(const std::string &dir) {
    // Compared as a whole before and after a save, so a temporary file left behind shows up even
    // when its name starts with a dot. A folder that cannot be opened gives an empty set.
    std::set<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// For the span of a scope, this process may write no file past n bytes (the
// write fails as on a full disk, SIGXFSZ ignored).
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t n) {
        getrlimit(RLIMIT_FSIZE, &old);
        // The signal has to be ignored before the limit is lowered, since its default action ends
        // the process. Once it is ignored, a write past the limit returns an error the writer can
        // handle.
        oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit now = old;
        // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
        // one again without special rights.
        now.rlim_cur = n;
        setrlimit(RLIMIT_FSIZE, &now);
    }
    ~FileSizeLimit() {
        // The limit holds for the whole process, not just for the file under test, so the scope
        // should cover the one failing call and nothing more. The old limit comes back before the
        // old signal handler does.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
    }
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
};

// A save over a good file that cannot be completed (the disk is full) fails,
// leaves the good file as it was and leaves nothing else behind; so does a page
// appended to a file. Every writer, through the engine's own file path.
TEST_F(Hostile, FailedSavesKeepTheOldFile) {
    struct Form {
        int format, bits;
    };
    const Form forms[] = {{FILE_BMP, 24},      {FILE_PPM_BINARY, 24}, {FILE_RAS, 24},     {FILE_SGI_RLE, 24},
                          {FILE_XWD11, 24},    {FILE_XPM, 8},         {FILE_XBM, 1},      {FILE_YORL1BIT, 1},
                          {FILE_PCT, 24},      {FILE_PCX, 24},        {FILE_TGA, 24},     {FILE_PSD, 24},
                          {FILE_CLP, 24},      {FILE_GIF, 8},         {FILE_FLC, 8},      {FILE_TIF, 24},
                          {FILE_TIFLZW, 24},   {FILE_CCITT_GROUP4, 1}, {FILE_JFIF, 24},   {FILE_JBIG, 8},
                          {FILE_IFF_ILBM, 24}, {FILE_IMG, 1},         {FILE_MSP, 1},      {FILE_CUT, 8},
                          {FILE_WPG, 8},       {FILE_ICA_G4, 1},      {FILE_AWD, 1}};
    struct_YORL_Bitmap src, other;
    MakeBitmap(src, 320, 240);
    // The second picture differs in size and row order, so a save that got through even in part
    // would leave bytes unlike the old file's.
    MakeBitmap(other, 300, 200, BOTTOM_LEFT);
    for (const Form &f : forms) {
        SCOPED_TRACE("format " + std::to_string(f.format) + " at " + std::to_string(f.bits));
        // Each format gets its own folder, so the listing shows what this one writer left there.
        const std::string sub = dir + "/f" + std::to_string(f.format);
        Sh("mkdir -p '" + sub + "'");
        const std::string file = sub + "/picture";
        ASSERT_EQ(Y_SaveBitmap(file.c_str(), &src, f.format, f.bits, 0, nullptr), YX_OK);
        const Bytes good = ReadFile(file);
        // The good file must be larger than the 512 bytes allowed below. A writer whose output
        // fitted the limit would succeed, and the test would show nothing.
        ASSERT_GT(good.size(), 600u);
        const std::set<std::string> before = Listing(sub); // with a companion file the format keeps
        int status;
        {
            FileSizeLimit full(512);
            status = Y_SaveBitmap(file.c_str(), &other, f.format, f.bits, 0, nullptr);
        }
        EXPECT_NE(status, YX_OK);
        EXPECT_TRUE(ReadFile(file) == good) << "the old file was damaged";
        EXPECT_EQ(Listing(sub), before);
    }
    // a page appended in place: the copy being edited runs out of room
    const std::string multi = dir + "/pages.tif";
    ASSERT_EQ(Y_SaveBitmap(multi.c_str(), &src, FILE_TIFLZW, 24, 0, nullptr), YX_OK);
    const Bytes one = ReadFile(multi);
    _SAVEFILEOPTION so;
    Y_GetDefaultSaveFileOption(&so);
    so.PageNumber = 2;
    int status;
    {
        // The old content fits under the limit with 200 bytes to spare, so the failure comes while
        // the new page is being added and not at the start.
        FileSizeLimit full(one.size() + 200);
        status = Y_SaveBitmap(multi.c_str(), &other, FILE_TIFLZW, 24, 0, &so);
    }
    EXPECT_NE(status, YX_OK);
    EXPECT_TRUE(ReadFile(multi) == one);
    // with room, the page is appended
    ASSERT_EQ(Y_SaveBitmap(multi.c_str(), &other, FILE_TIFLZW, 24, 0, &so), YX_OK);
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(multi.c_str(), &fi, FILEINFO_TOTALPAGES, nullptr), YX_OK);
    // The same call that failed above now gives two pages, so it was the limit that stopped it and
    // not the option or the format.
    EXPECT_EQ(fi.TotalPages, 2);
    // a deleted page likewise
    const Bytes two = ReadFile(multi);
    {
        FileSizeLimit full(two.size() / 2);
        status = Y_DeletePage(multi.c_str(), 1, 0, nullptr);
    }
    EXPECT_NE(status, YX_OK);
    EXPECT_TRUE(ReadFile(multi) == two);
    EXPECT_EQ(Listing(dir).count("pages.tif"), 1u);
    Y_FreeBitmap(&src);
    Y_FreeBitmap(&other);
}

// A drawing of n lines (DXF text, read through the vector load).
bool MakeDrawing(_VECTORHANDLE *h, int n, int seed) {
    // The same n and seed give the same text. For i = 0 and seed 1, a is 11 and b is 7, a line
    // from (11.25, 7.5) to (7.75, 11.125). Another seed shifts the coordinates, which makes two
    // drawings tell apart.
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < n; ++i) {
        const int a = (i * 37 + seed * 11) % 997, b = (i * 53 + seed * 7) % 991;
        dxf += "0\nLINE\n8\n0\n10\n" + std::to_string(a) + ".25\n20\n" + std::to_string(b) + ".5\n11\n" +
               std::to_string(b) + ".75\n21\n" + std::to_string(a + i) + ".125\n";
    }
    dxf += "0\nENDSEC\n0\nEOF\n";
    // The handle is set up before the load, and && skips the load when that fails. On success the
    // caller has to release it with Y_VecFree.
    return Y_VecInit(h) == YX_OK &&
           Y_VecLoadMemory(dxf.data(), h, static_cast<uint32_t>(dxf.size()), nullptr, nullptr) == YX_OK;
}

// An annotation container with n lines.
ANNHANDLE MakeAnnotations(int n) {
    // These calls report success as 1. Without a container the result is null; when a polygon
    // cannot be created the loop stops and the container is returned with those inserted so far.
    // The caller destroys the root.
    ANNHANDLE root = nullptr;
    const ANNRECT all{0, 0, 640, 480};
    if (Y_AnnCreateContainer(nullptr, &all, 1, &root) != 1) return nullptr;
    for (int i = 0; i < n; ++i) {
        ANNHANDLE poly = nullptr;
        if (Y_AnnCreate(ANN_OBJECT_POLYGON, &poly) != 1) break;
        ANNPOINT pts[8];
        // The remainders keep the points inside the container's 640 x 480 rectangle: for i = 1 and
        // k = 7 the point is (510, 288).
        for (int k = 0; k < 8; ++k) pts[k] = {double((i * 13 + k * 71) % 640), double((i * 29 + k * 37) % 480)};
        Y_AnnSetPoints(poly, pts, 8);
        Y_AnnSetVisible(poly, 1, 0, nullptr);
        Y_AnnInsert(root, poly, 0);
    }
    return root;
}

// The writers of drawings, annotations and DICOM data sets keep the engine's
// rule: a save over a good file that cannot be completed fails, leaves the
// good file as it was and leaves nothing else behind.
TEST_F(Hostile, FailedSavesOfDrawingsAnnotationsAndDataSetsKeepTheOldFile) {
    _VECTORHANDLE good{}, other{};
    // The replacement has more content than the good one, 300 lines against 60 here and 200
    // polygons against 20 below, so its output is sure to run into the 512 bytes.
    ASSERT_TRUE(MakeDrawing(&good, 60, 1));
    ASSERT_TRUE(MakeDrawing(&other, 300, 2));
    ANNHANDLE annGood = MakeAnnotations(20), annOther = MakeAnnotations(200);
    ASSERT_TRUE(annGood && annOther);
    // The data sets come from an installed pydicom package; without its sample files the loads
    // below end the test.
    const std::string samples = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";
    HDICOMDS dsGood = Y_DicomCreateDS(nullptr), dsOther = Y_DicomCreateDS(nullptr);
    ASSERT_TRUE(dsGood && dsOther);
    ASSERT_EQ(Y_DicomLoadDS(dsGood, (samples + "CT_small.dcm").c_str(), 0), 0);
    ASSERT_EQ(Y_DicomLoadDS(dsOther, (samples + "MR_small.dcm").c_str(), 0), 0);
    struct Writer {
        const char *what;
        std::function<int(const std::string &, bool)> save; // the good content, or the other
    };
    // The returned function captures format by value, because that parameter is gone once vec has
    // returned. The two drawings are captured by reference and outlive the table.
    auto vec = [&](int format) {
        return [&, format](const std::string &f, bool first) {
            return Y_VecSaveFile(f.c_str(), first ? &good : &other, format, nullptr);
        };
    };
    auto ann = [&](uint32_t format) {
        return [&, format](const std::string &f, bool first) {
            return Y_AnnSave(f.c_str(), first ? annGood : annOther, format, 0);
        };
    };
    const Writer writers[] = {
        {"DXF", vec(FILE_DXF)},
        {"DRW", vec(FILE_DRW)},
        {"PLT", vec(FILE_PLT)},
        {"CGM", vec(FILE_CGM)},
        {"DWF", vec(FILE_DWF)},
        {"vector dump", vec(FILE_VECTOR_DUMP)},
        {"annotations, text", ann(ANN_FMT_NATIVE)},
        {"annotations, coded", ann(ANN_FMT_ENCODED)},
        {"annotations, WMF", ann(ANN_FMT_WMF)},
        {"DICOM file",
         [&](const std::string &f, bool first) {
             // Y_DicomSaveDS reports success as 0, so its answer is turned into the YX_OK the loop
             // compares with. A failure becomes 0, which here means nothing more than not YX_OK.
             return Y_DicomSaveDS(first ? dsGood : dsOther, f.c_str(), DS_METAHEADER_PRESENT) == 0 ? YX_OK : 0;
         }},
    };
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.what);
        // Three letters of the title are not unique, as the three annotation writers all give
        // "ann", so the position in the table is added: ann6, ann7, ann8.
        const std::string sub = dir + "/" + std::string(w.what).substr(0, 3) + std::to_string(&w - writers);
        Sh("mkdir -p '" + sub + "'");
        const std::string file = sub + "/drawing";
        ASSERT_EQ(w.save(file, true), YX_OK);
        const Bytes old = ReadFile(file);
        ASSERT_GT(old.size(), 600u);
        const std::set<std::string> before = Listing(sub);
        int status;
        {
            FileSizeLimit full(512);
            status = w.save(file, false);
        }
        EXPECT_NE(status, YX_OK);
        EXPECT_TRUE(ReadFile(file) == old) << "the old file was damaged";
        EXPECT_EQ(Listing(sub), before);
        // with room the save goes through
        ASSERT_EQ(w.save(file, false), YX_OK);
        // The content must change now. A writer that reported success without replacing the file
        // would otherwise pass.
        EXPECT_FALSE(ReadFile(file) == old);
    }
    // a data set that cannot be written whole (pixel data cut short) answers
    // a write error and writes nothing over the old file
    HDICOMDS cut = Y_DicomCreateDS(nullptr);
    // The truncated data set loads without an error; it is the save that must notice that the
    // pixel data is short.
    ASSERT_EQ(Y_DicomLoadDS(cut, (samples + "MR_truncated.dcm").c_str(), 0), 0);
    const std::string file = dir + "/dicom/picture.dcm";
    Sh("mkdir -p '" + dir + "/dicom'");
    ASSERT_EQ(Y_DicomSaveDS(dsGood, file.c_str(), DS_METAHEADER_PRESENT), 0);
    const Bytes old = ReadFile(file);
    EXPECT_EQ(Y_DicomSaveDS(cut, file.c_str(), DS_METAHEADER_PRESENT), DICOM_ERROR_WRITE);
    EXPECT_TRUE(ReadFile(file) == old);
    EXPECT_EQ(Listing(dir + "/dicom"), std::set<std::string>{"picture.dcm"});
    // Here no file existed before. The error must be the same, and no partial new.dcm may stay
    // behind.
    EXPECT_EQ(Y_DicomSaveDS(cut, (dir + "/dicom/new.dcm").c_str(), DS_METAHEADER_PRESENT), DICOM_ERROR_WRITE);
    EXPECT_EQ(Listing(dir + "/dicom"), std::set<std::string>{"picture.dcm"});
    Y_DicomFreeDS(cut);
    Y_DicomFreeDS(dsGood);
    Y_DicomFreeDS(dsOther);
    Y_AnnDestroy(annGood, 0);
    Y_AnnDestroy(annOther, 0);
    Y_VecFree(&good);
    Y_VecFree(&other);
}

} // namespace
