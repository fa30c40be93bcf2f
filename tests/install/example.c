/* example IN OUT: loads IN (any format a plug-in reads), converts it to 24 bits
 * per pixel and saves a binary PPM; ORDER_BGRORGRAY keeps deep gray gray. */
#include <yx/yxfile.h>

int main(int argc, char **argv) {
    struct_YORL_Bitmap bmp, deep;
    if (argc != 3) return 2;
    Y_InitBitmap(&bmp, 0, 0, 0);
    Y_InitBitmap(&deep, 0, 0, 0);
    int status = Y_LoadBitmap(argv[1], &bmp, 0, ORDER_BGRORGRAY, NULL, NULL);
    if (status == YX_OK) status = Y_ColorResBitmap(&bmp, &deep, 24, CRP_BYTEORDERBGR, NULL, NULL, 0, NULL, NULL);
    if (status == YX_OK) status = Y_SaveBitmap(argv[2], &deep, FILE_PPM_BINARY, 24, 0, NULL);
    Y_FreeBitmap(&bmp);
    Y_FreeBitmap(&deep);
    return status == YX_OK ? 0 : 1;
}
