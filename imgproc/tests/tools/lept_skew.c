/* Prints leptonica's skew angle of an image file (pixFindSkew), degrees. */
#include <leptonica/allheaders.h>
#include <stdio.h>

int main(int argc, char **argv) {
    if (argc != 2) return 1;
    setMsgSeverity(L_SEVERITY_NONE);
    PIX *pix = pixRead(argv[1]);
    if (!pix) return 2;
    l_float32 angle = 0, conf = 0;
    const int failed = pixFindSkew(pix, &angle, &conf);
    pixDestroy(&pix);
    if (failed) return 3;
    printf("%.3f\n", angle);
    return 0;
}
