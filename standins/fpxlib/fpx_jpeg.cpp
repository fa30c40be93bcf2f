// One 64 x 64 tile as a whole baseline JPEG stream (its own tables), through
// libjpeg: grey for one channel, YCbCr inside for three.
#include "fpx_jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>

namespace yx::fpx {

namespace {

// Turns one tile of pixels into a JPEG stream held in a string, and back. Both directions point
// libjpeg at a Failure and call setjmp before any other library work, so a fatal error returns
// there, the codec object is destroyed and the caller gets false. Compression writes into a buffer
// that libjpeg allocates and EncodeJpegTile copies and frees; decompression fills the caller's
// pixel buffer directly.
struct Failure {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// The cast from the error manager to Failure holds because mgr is its first member; moving it
// would make the jump read the wrong memory.
void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Failure *>(cinfo->err)->jump, 1); }
void NoMessage(j_common_ptr) {}
// Errors jump back to the caller's setjmp; warnings stay silent.
jpeg_error_mgr *Silent(Failure &f) {
    jpeg_std_error(&f.mgr);
    f.mgr.error_exit = OnError;
    f.mgr.output_message = NoMessage;
    return &f.mgr;
}

// Only plain locals live across setjmp here.
bool Compress(const uint8_t *pixels, int channels, int quality, unsigned char **out, unsigned long *size) {
    jpeg_compress_struct c;
    Failure f;
    c.err = Silent(f);
    if (setjmp(f.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, out, size);
    c.image_width = kJpegTile;
    c.image_height = kJpegTile;
    c.input_components = channels;
    c.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    // libjpeg's defaults halve the chroma planes in both directions; factors of 1 keep colour at
    // full resolution.
    if (channels == 3)
        for (int i = 0; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t{c.next_scanline} * kJpegTile * static_cast<size_t>(channels));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

} // namespace

bool EncodeJpegTile(const uint8_t *pixels, int channels, int quality, std::string *out) {
    unsigned char *buf = nullptr;
    unsigned long size = 0;
    const bool ok = Compress(pixels, channels, quality < 1 ? 1 : quality > 100 ? 100 : quality, &buf, &size);
    if (ok) out->assign(reinterpret_cast<const char *>(buf), size);
    // jpeg_mem_dest obtained the buffer with malloc, so it goes back through free once its bytes
    // are copied.
    std::free(buf);
    return ok;
}

bool DecodeJpegTile(const std::string &bytes, int channels, uint8_t *pixels) {
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return false;
    jpeg_decompress_struct d;
    Failure f;
    d.err = Silent(f);
    if (setjmp(f.jump)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    // The size and channel count are checked before any row is decoded, because the caller's
    // buffer holds just 64 * 64 * channels bytes.
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK || d.image_width != kJpegTile || d.image_height != kJpegTile ||
        d.num_components != channels) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    d.out_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&d);
    if (d.output_components != channels) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = pixels + size_t{d.output_scanline} * kJpegTile * static_cast<size_t>(channels);
        if (jpeg_read_scanlines(&d, &row, 1) != 1) break;
    }
    // a stream that ends early leaves its rows grey, as libjpeg fills them
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

} // namespace yx::fpx
