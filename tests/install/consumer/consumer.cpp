// consumer IN OUT: tells IN's size and depth, loads it as 24-bit colour and
// saves it as a plain-text PPM.
#include <yx/yxfile.h>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    struct_file_information info{};
    int status = Y_FileInfo(argv[1], &info, 0, nullptr);
    if (status != YX_OK) {
        std::fprintf(stderr, "consumer: Y_FileInfo: status %d\n", status);
        return 1;
    }
    std::printf("%d x %d, %d bits per pixel\n", info.Width, info.Height, info.BitsPerPixel);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    status = Y_LoadBitmap(argv[1], &bmp, 24, ORDER_BGR, nullptr, nullptr);
    if (status == YX_OK) status = Y_SaveBitmap(argv[2], &bmp, FILE_PPM_ASCII, 24, 0, nullptr);
    Y_FreeBitmap(&bmp);
    if (status != YX_OK) std::fprintf(stderr, "consumer: status %d\n", status);
    return status == YX_OK ? 0 : 1;
}
