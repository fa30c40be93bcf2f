// Loads one file as an application would (Y_LoadBitmap at the file's own
// depth) and prints the status, so that a test can measure the load's time
// and memory on a process of its own.
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: yxload_probe FILE\n");
        return 2;
    }
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    const int status = Y_LoadBitmap(argv[1], &bmp, 0, ORDER_BGR, nullptr, nullptr);
    if (status == YX_OK) Y_FreeBitmap(&bmp);
    std::printf("%d\n", status);
    return 0;
}
