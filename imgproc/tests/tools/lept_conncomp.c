/* The objects of a PBM as the page clean-up sees them: black components
 * (4 or 8) with their holes filled, one line each: left top right bottom
 * black-count. lept_conncomp 4|8 in.pbm */
#include <leptonica/allheaders.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    const int conn = atoi(argv[1]);
    PIX *pix = pixRead(argv[2]);
    if (!pix) return 3;
    /* holes are the white parts the border cannot reach with the dual connectivity */
    PIX *holes = pixHolesByFilling(pix, conn == 4 ? 8 : 4);
    PIX *filled = pixOr(NULL, pix, holes);
    PIXA *pixa = NULL;
    BOXA *boxa = pixConnComp(filled, &pixa, conn);
    const int n = boxaGetCount(boxa);
    for (int i = 0; i < n; ++i) {
        l_int32 x, y, w, h, black = 0;
        boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h);
        PIX *mask = pixaGetPix(pixa, i, L_CLONE);
        BOX *box = boxaGetBox(boxa, i, L_CLONE);
        PIX *part = pixClipRectangle(pix, box, NULL);
        boxDestroy(&box);
        PIX *both = pixAnd(NULL, part, mask);
        pixCountPixels(both, &black, NULL);
        printf("%d %d %d %d %d\n", x, y, x + w, y + h, black);
        pixDestroy(&both);
        pixDestroy(&part);
        pixDestroy(&mask);
    }
    boxaDestroy(&boxa);
    pixaDestroy(&pixa);
    pixDestroy(&filled);
    pixDestroy(&holes);
    pixDestroy(&pix);
    return 0;
}
