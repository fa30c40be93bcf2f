/* Erodes or dilates the black pixels of a PBM with a brick:
 * lept_morph erode|dilate W H in.pbm out.pbm */
#include <leptonica/allheaders.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
    if (argc != 6) return 2;
    const int w = atoi(argv[2]), h = atoi(argv[3]);
    PIX *pix = pixRead(argv[4]);
    if (!pix) return 3;
    PIX *done = strcmp(argv[1], "erode") == 0 ? pixErodeBrick(NULL, pix, w, h) : pixDilateBrick(NULL, pix, w, h);
    const int rc = done && pixWrite(argv[5], done, IFF_PNM) == 0 ? 0 : 4;
    pixDestroy(&pix);
    pixDestroy(&done);
    return rc;
}
