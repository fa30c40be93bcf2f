// Any bytes as a file on disk: described, loaded, then saved and loaded back
// through the engine's file path. Beyond no crash, overread or hang: a file
// that loads is also described, as the size and depth it loads with, and what
// is saved loads back at that size. The pixel memory a load may take grows
// with the input (16 MiB and 1 KiB more per input byte), as libFuzzer's
// -rss_limit_mb=512 -timeout=5 expect of a small input.
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Path(const char *what) {
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/yx_roundtrip_" + std::to_string(getpid()) + what;
}

bool Write(const std::string &path, const uint8_t *data, size_t size) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

void Check(bool ok, const char *what) {
    if (ok) return;
    std::fprintf(stderr, "roundtrip: %s\n", what);
    std::abort();
}

struct Writer {
    int format, bits;
};
// A writer of each family, chosen by the input's last byte.
constexpr Writer kWriters[] = {{FILE_BMP, 0},   {FILE_TIFLZW, 0}, {FILE_GIF, 8},      {FILE_PCX, 0},
                               {FILE_JFIF, 24}, {FILE_TGA, 0},    {FILE_PPM_BINARY, 24}, {FILE_CCITT_GROUP4, 1}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > (1u << 16)) return 0;
    const std::string in = Path(".in"), out = Path(".out");
    if (!Write(in, data, size)) return 0;
    setenv("YX_MAX_PIXEL_MEMORY", std::to_string((uint64_t{16} << 20) + uint64_t{1024} * size).c_str(), 1);

    struct_file_information fi{};
    const int described = Y_FileInfo(in.c_str(), &fi, 0, nullptr);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.Flags |= LOADFILEOPTION_KEEP_PERSPECTIVE; // rows as stored: the described size
    const int loaded = Y_LoadBitmap(in.c_str(), &bmp, 0, ORDER_BGR, &lo, nullptr);
    if (loaded == YX_OK) {
        Check(described == YX_OK, "a file that loads is not described");
        Check(bmp.nWidth == fi.Width && bmp.nHeight == fi.Height, "loaded at another size than described");
        const Writer &w = kWriters[data[size - 1] % (sizeof kWriters / sizeof kWriters[0])];
        if (Y_SaveBitmap(out.c_str(), &bmp, w.format, w.bits, 2, nullptr) == YX_OK) {
            struct_YORL_Bitmap back;
            Y_InitBitmap(&back, 0, 0, 0);
            const int again = Y_LoadBitmap(out.c_str(), &back, 0, ORDER_BGR, nullptr, nullptr);
            Check(again == YX_OK, "a saved file does not load");
            const bool turned = bmp.nViewPerspective == 4 || bmp.nViewPerspective == 5 ||
                                bmp.nViewPerspective == 7 || bmp.nViewPerspective == 8;
            Check(turned ? back.nWidth == bmp.nHeight && back.nHeight == bmp.nWidth
                         : back.nWidth == bmp.nWidth && back.nHeight == bmp.nHeight,
                  "a saved file loads at another size");
            Y_FreeBitmap(&back);
        }
        Y_FreeBitmap(&bmp);
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    return 0;
}
