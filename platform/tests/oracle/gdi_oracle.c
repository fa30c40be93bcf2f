/* Prints the pixels of GDI regions, for the region tables under
 * platform/tests/data/gdi-oracle. Built with x86_64-w64-mingw32-gcc and run
 * under wine64 by make-tables; never part of the build itself.
 *
 * Output, one shape per line:
 *   KIND args... = CLASS BANDS
 * CLASS is GetRgnBox's answer (or CombineRgn's for combines); BANDS is a
 * list of "top,bottom:x0-x1,x2-x3..." (rows [top, bottom) share the spans). */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Prints as text what the GDI it runs on makes of shapes, blits, pens, fonts, paths, metafiles and
   mapping modes. The program's first argument selects a table, and regions are the default. A
   generator prints a row's label and inputs, makes the GDI calls and hands the result to a printer
   for region bands, bitmap pixels, path points or raw bytes, which ends the line. Drawing goes
   mostly to DIB sections, whose memory is read directly. Random shapes come from one shared,
   fixed-seed sequence, so the order of the generators is part of the output. */
static void print_rgn(HRGN h, int cls) {
    /* Called without a buffer, GetRegionData returns the size it needs. When that is 0 a minimal
       block is allocated all the same, and the test below then prints the class without bands. */
    DWORD n = GetRegionData(h, 0, NULL);
    RGNDATA *d = (RGNDATA *)malloc(n ? n : sizeof(RGNDATA));
    printf("= %d", cls);
    if (d && n && GetRegionData(h, n, d)) {
        RECT *r = (RECT *)d->Buffer;
        DWORD i = 0;
        /* GDI lists a region's rectangles from top to bottom and from left to right within a band,
           so neighbours with equal top and bottom form one band. The rectangles (0,0,2,1),
           (5,0,7,1) and (0,1,7,3) come out as "0,1:0-2,5-7 1,3:0-7". */
        while (i < d->rdh.nCount) {
            DWORD j = i;
            printf(" %ld,%ld:", r[i].top, r[i].bottom);
            while (j < d->rdh.nCount && r[j].top == r[i].top && r[j].bottom == r[i].bottom) {
                printf("%s%ld-%ld", j == i ? "" : ",", r[j].left, r[j].right);
                ++j;
            }
            i = j;
        }
    }
    printf("\n");
    free(d);
}

/* Finishes a row whose label the caller has already printed, and takes ownership: the region is
   deleted here, so callers can pass the result of a Create call directly. A null handle, the
   answer of a failed call, becomes the row "= -1". */
static void shape(HRGN h) {
    RECT box;
    int cls = h ? GetRgnBox(h, &box) : -1;
    if (!h) {
        printf("= -1\n");
        return;
    }
    print_rgn(h, cls);
    DeleteObject(h);
}

/* The seed is a constant, so each run prints the same shapes. One more or one fewer call of rnd
   changes every random row after it, unless the state is put back as in combines. */
static unsigned rng_state = 12345u;
/* A linear congruential step; the lowest 8 bits are dropped because they repeat with short
   periods. From the seed the first state is 3554416254, shifted 13884438, which modulo 8 is 6: the
   first rnd(3, 10) of the region table gives 9. The range must not be empty, since its size is the
   divisor. */
static int rnd(int lo, int hi) { /* inclusive */
    rng_state = rng_state * 1103515245u + 12345u;
    return lo + (int)((rng_state >> 8) % (unsigned)(hi - lo + 1));
}

static void rects(void) {
    /* Besides plain boxes the list has empty ones, boxes with reversed corners such as
       (5,5)-(2,2), negative coordinates and single pixels. The row prints the corners as passed,
       so the reordering is visible in the bands. */
    static const int c[][4] = {{0, 0, 0, 0},    {0, 0, 1, 1},     {5, 5, 2, 2},    {3, 7, 3, 12},
                               {-5, -3, 4, 6},  {10, 0, 0, 10},   {0, 10, 10, 0},  {2, 3, 9, 4},
                               {0, 0, 40, 40},  {7, 2, 8, 30},    {-1, -1, 0, 0},  {4, 4, 4, 4}};
    for (unsigned i = 0; i < sizeof c / sizeof c[0]; ++i) {
        printf("R %d %d %d %d ", c[i][0], c[i][1], c[i][2], c[i][3]);
        shape(CreateRectRgn(c[i][0], c[i][1], c[i][2], c[i][3]));
    }
}

static void ellipses(void) {
    /* Sizes 0 to 40 in both directions make 1681 rows, the empty ellipses of width or height 0
       included. */
    for (int w = 0; w <= 40; ++w)
        for (int h = 0; h <= 40; ++h) {
            printf("E 0 0 %d %d ", w, h);
            shape(CreateEllipticRgn(0, 0, w, h));
        }
    /* position and corner order must not change the shape */
    for (int w = 0; w <= 12; ++w)
        for (int h = 0; h <= 12; ++h) {
            /* The first row of each pair moves the w by h box to (-3, 5). The second names the
               lower right corner first, for a box of the same size at (1, 2). */
            printf("E -3 5 %d %d ", w - 3, h + 5);
            shape(CreateEllipticRgn(-3, 5, w - 3, h + 5));
            printf("E %d %d 1 2 ", w + 1, h + 2);
            shape(CreateEllipticRgn(w + 1, h + 2, 1, 2));
        }
}

static void roundrects(void) {
    static const int sz[] = {0, 1, 2, 3, 4, 5, 7, 10, 17, 30, 40};
    /* Corner ellipses range from none to larger than the largest rectangle, and one is negative.
       With 11 sizes and 13 corner diameters in either direction the loops print 11 x 11 x 13 x 13
       = 20449 rows. */
    static const int el[] = {0, 1, 2, 3, 4, 5, 6, 8, 12, 19, 30, 45, -4};
    const int ns = sizeof sz / sizeof sz[0], ne = sizeof el / sizeof el[0];
    for (int a = 0; a < ns; ++a)
        for (int b = 0; b < ns; ++b)
            for (int c = 0; c < ne; ++c)
                for (int d = 0; d < ne; ++d) {
                    printf("Q 0 0 %d %d %d %d ", sz[a], sz[b], el[c], el[d]);
                    shape(CreateRoundRectRgn(0, 0, sz[a], sz[b], el[c], el[d]));
                }
    /* Here the corners are reversed: the box is 18 by 13 with its upper left at (2, 3), while the
       corner ellipse grows from 0 x 1 to 15 x 11. */
    for (int i = 0; i < 6; ++i) {
        printf("Q 20 16 2 3 %d %d ", 3 * i, 2 * i + 1);
        shape(CreateRoundRectRgn(20, 16, 2, 3, 3 * i, 2 * i + 1));
    }
}

/* The row repeats the mode, the number of points and the points themselves, so it can be replayed
   without knowing the lists or the random sequence behind it. */
static void polygon(const POINT *p, int n, int mode) {
    printf("P %d %d", mode, n);
    for (int i = 0; i < n; ++i) printf(" %ld %ld", p[i].x, p[i].y);
    printf(" ");
    shape(CreatePolygonRgn(p, n, mode));
}

static void polygons(void) {
    static const POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
    static const POINT tri2[] = {{5, 0}, {12, 9}, {0, 14}};
    static const POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    static const POINT bowtie[] = {{0, 0}, {12, 10}, {12, 0}, {0, 10}};
    static const POINT square[] = {{2, 2}, {9, 2}, {9, 9}, {2, 9}};
    /* Degenerate shapes: three points on one diagonal and, in the next list, only two points. They
       enclose no area, and the row records what GDI answers for them. */
    static const POINT line[] = {{0, 0}, {5, 5}, {10, 10}};
    static const POINT hline[] = {{0, 3}, {9, 3}};
    static const POINT concave[] = {{0, 0}, {12, 0}, {12, 12}, {6, 4}, {0, 12}};
    static const POINT spiral[] = {{0, 0}, {20, 0}, {20, 20}, {4, 20}, {4, 4}, {16, 4}, {16, 16}, {8, 16}, {8, 8}, {24, 8}, {24, 24}, {0, 24}};
    static const POINT neg[] = {{-7, -3}, {3, -9}, {6, 4}, {-2, 8}};
    static const POINT thin[] = {{0, 0}, {1, 0}, {1, 20}, {0, 20}};
    static const POINT steep[] = {{0, 0}, {3, 30}, {1, 0}};
    static const POINT flat[] = {{0, 0}, {30, 3}, {0, 1}};
    struct { const POINT *p; int n; } fixed[] = {
        {tri, 3}, {tri2, 3}, {star, 5}, {bowtie, 4}, {square, 4}, {line, 3}, {hline, 2}, {concave, 5},
        {spiral, 12}, {neg, 4}, {thin, 4}, {steep, 3}, {flat, 3}};
    for (unsigned i = 0; i < sizeof fixed / sizeof fixed[0]; ++i)
        for (int mode = ALTERNATE; mode <= WINDING; ++mode) polygon(fixed[i].p, fixed[i].n, mode);
    /* Each random polygon is printed under both fill modes from the same points, which gives 600
       rows. The first 150 are crowded into coordinates up to 12, where edges cross often; the rest
       spread up to 40. */
    for (int k = 0; k < 300; ++k) {
        /* Ten points are the most that rnd(3, 10) can ask for, so the array and that bound have to
           change together. */
        POINT p[10];
        const int n = rnd(3, 10);
        const int span = k < 150 ? 12 : 40;
        for (int i = 0; i < n; ++i) {
            p[i].x = rnd(-2, span);
            p[i].y = rnd(-2, span);
        }
        for (int mode = ALTERNATE; mode <= WINDING; ++mode) polygon(p, n, mode);
    }
}

static void polypolygons(void) {
    static const POINT a[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {15, 5}, {15, 15}, {5, 15}};
    /* Both nested lists have a square within a square and differ in the inner one's direction.
       Under WINDING the inner area counts 2 with equal directions and stays filled, and counts 0
       with opposite ones and becomes a hole. ALTERNATE leaves a hole in both. */
    static const POINT nest_same[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}, {15, 5}, {15, 15}, {5, 15}};
    static const POINT nest_opp[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}, {5, 15}, {15, 15}, {15, 5}};
    static const INT two4[] = {4, 4};
    const struct { const POINT *p; const INT *c; int n; } fixed[] = {{a, two4, 2}, {nest_same, two4, 2}, {nest_opp, two4, 2}};
    for (unsigned i = 0; i < sizeof fixed / sizeof fixed[0]; ++i)
        for (int mode = ALTERNATE; mode <= WINDING; ++mode) {
            int total = 0;
            printf("M %d %d", mode, fixed[i].n);
            /* The points of all polygons lie one after another in a single array, so the number to
               print is the sum of the counts. */
            for (int j = 0; j < fixed[i].n; ++j) printf(" %d", fixed[i].c[j]), total += fixed[i].c[j];
            for (int j = 0; j < total; ++j) printf(" %ld %ld", fixed[i].p[j].x, fixed[i].p[j].y);
            printf(" ");
            shape(CreatePolyPolygonRgn(fixed[i].p, fixed[i].c, fixed[i].n, mode));
        }
    for (int k = 0; k < 60; ++k) {
        /* Room for 4 polygons of 6 points, the largest that the two rnd ranges below can produce.
           total is the offset at which the next polygon's points begin. */
        POINT p[24];
        INT c[4];
        const int n = rnd(1, 4);
        int total = 0;
        for (int j = 0; j < n; ++j) {
            c[j] = rnd(3, 6);
            for (int i = 0; i < c[j]; ++i) {
                p[total + i].x = rnd(0, 25);
                p[total + i].y = rnd(0, 25);
            }
            total += c[j];
        }
        for (int mode = ALTERNATE; mode <= WINDING; ++mode) {
            printf("M %d %d", mode, n);
            for (int j = 0; j < n; ++j) printf(" %d", c[j]);
            for (int j = 0; j < total; ++j) printf(" %ld %ld", p[j].x, p[j].y);
            printf(" ");
            shape(CreatePolyPolygonRgn(p, c, n, mode));
        }
    }
}

/* A region made of random rectangles and ellipses, its recipe printed. */
static HRGN random_region(void) {
    /* Starts empty and joins up to five shapes into it. A count of 0 leaves the region empty, so
       combines also covers empty operands. The recipe is printed as the shapes are made, so the
       caller's label must already be out. */
    HRGN h = CreateRectRgn(0, 0, 0, 0);
    const int n = rnd(0, 5);
    printf(" %d", n);
    for (int i = 0; i < n; ++i) {
        const int kind = rnd(0, 1);
        /* ellipses at least 8 wide: Wine draws narrower tall ones wrongly */
        const int l = rnd(0, 30), t = rnd(0, 30), r = l + (kind ? rnd(8, 22) : rnd(0, 14)),
                  b = t + (kind ? rnd(8, 22) : rnd(0, 14));
        HRGN s = kind ? CreateEllipticRgn(l, t, r, b) : CreateRectRgn(l, t, r, b);
        printf(" %c %d %d %d %d", kind ? 'E' : 'R', l, t, r, b);
        CombineRgn(h, h, s, RGN_OR);
        DeleteObject(s);
    }
    return h;
}

static void combines(void) {
    for (int k = 0; k < 150; ++k) {
        for (int mode = RGN_AND; mode <= RGN_COPY; ++mode) {
            /* The state is put back after each mode but the last. After RGN_COPY it runs on, so
               the next round gets a new pair: 150 pairs in 5 modes are 750 rows. */
            unsigned keep = rng_state;
            printf("C %d", mode);
            /* The two calls stay in separate statements because both print and both draw random
               numbers. As arguments of one call their order would be unspecified. */
            HRGN a = random_region();
            HRGN b = random_region();
            /* CombineRgn needs an existing region as its destination; what it holds beforehand
               does not matter. */
            HRGN out = CreateRectRgn(0, 0, 0, 0);
            const int cls = CombineRgn(out, a, b, mode);
            printf(" ");
            print_rgn(out, cls);
            DeleteObject(a);
            DeleteObject(b);
            DeleteObject(out);
            if (mode != RGN_COPY) rng_state = keep; /* the same pair in every mode */
        }
    }
}

/* ---- drawing tables ------------------------------------------------------ */

/* A top-down DIB section; 8 bits and less take the colour table given. */
static HBITMAP dib(int w, int h, int bpp, void **bits, const RGBQUAD *pal, int ncol) {
    /* The structure is a BITMAPINFO with room for the 256 colours of an 8-bit bitmap, so ncol may
       be at most 256. The pixel memory returned through bits belongs to the bitmap and goes away
       when that is deleted. */
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } bi;
    memset(&bi, 0, sizeof bi);
    bi.h.biSize = sizeof bi.h;
    bi.h.biWidth = w;
    /* A negative height makes the DIB top-down, so row y begins at y times the stride, as the dump
       functions assume. */
    bi.h.biHeight = -h;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = (WORD)bpp;
    bi.h.biCompression = BI_RGB;
    bi.h.biClrUsed = (DWORD)ncol;
    if (pal) memcpy(bi.c, pal, sizeof(RGBQUAD) * (size_t)ncol);
    return CreateDIBSection(NULL, (BITMAPINFO *)&bi, DIB_RGB_COLORS, bits, NULL, 0);
}

/* DIB rows are padded to whole 32-bit units. A width of 7 at 24 bits is 168 bits, which rounds up
   to 6 units or 24 bytes; 17 pixels at 1 bit take 4 bytes. */
static int stride(int w, int bpp) { return ((w * bpp + 31) / 32) * 4; }

/* Pixels of a 24-bit top-down DIB as RRGGBB, rows separated by '/'. */
static void dump24(const BYTE *bits, int w, int h) {
    const int st = stride(w, 24);
    printf("=");
    for (int y = 0; y < h; ++y) {
        printf("%s", y ? "/" : " ");
        for (int x = 0; x < w; ++x) {
            /* A 24-bit pixel lies in memory as blue, green, red, so the bytes are printed in
               reverse to read RRGGBB. */
            const BYTE *p = bits + y * st + 3 * x;
            printf("%s%02X%02X%02X", x ? "," : "", p[2], p[1], p[0]);
        }
    }
    printf("\n");
}

/* Bits of a 1-bit top-down DIB, one character a pixel, rows separated by '/'. */
static void dump1(const BYTE *bits, int w, int h) {
    const int st = stride(w, 1);
    printf("=");
    for (int y = 0; y < h; ++y) {
        printf("%s", y ? "/" : " ");
        /* The leftmost pixel is the highest bit of its byte: x = 9 is in byte 1 at shift 6. */
        for (int x = 0; x < w; ++x) printf("%d", (bits[y * st + x / 8] >> (7 - x % 8)) & 1);
    }
    printf("\n");
}

/* Runs of pixels other than white: y:x0-x1=RRGGBB,... */
static void dumpruns(const BYTE *bits, int w, int h) {
    /* Prints only what differs from white, so callers clear the surface to 0xFF or paint a
       background first. The end of a run is exclusive: pixels 5 to 29 of row 4 in RGB(200, 0, 0)
       print as "4:5-30=C80000". A surface left white prints just "=". */
    const int st = stride(w, 24);
    printf("=");
    for (int y = 0; y < h; ++y) {
        int x = 0, first = 1;
        while (x < w) {
            const BYTE *p = bits + y * st + 3 * x;
            const DWORD c = (DWORD)p[2] << 16 | (DWORD)p[1] << 8 | p[0];
            int e = x + 1;
            /* The run grows while the colour stays the same and stops at the row's end, so a run
               does not continue on the next row. White runs are measured in the same way and
               skipped. */
            while (e < w) {
                const BYTE *q = bits + y * st + 3 * e;
                if (((DWORD)q[2] << 16 | (DWORD)q[1] << 8 | q[0]) != c) break;
                ++e;
            }
            if (c != 0xFFFFFF) {
                printf("%s%d:%d-%d=%06lX", first ? " " : ",", y, x, e, (unsigned long)c);
                first = 0;
            }
            x = e;
        }
    }
    printf("\n");
}

/* Destination sizes for the 7 x 5 and 17 x 9 sources: smaller, equal, larger and doubled. Negative
   sizes ask for a mirrored image. */
static const int stretch_sizes[][2] = {{3, 2}, {7, 5}, {13, 9}, {14, 10}, {4, 7}, {1, 1}, {20, 3},
                                       {-7, 5}, {7, -5}, {-13, -9}};

static void stretches(void) {
    /* a 7 x 5 colour source, every pixel its own colour */
    void *sbits;
    HBITMAP src = dib(7, 5, 24, &sbits, NULL, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            BYTE *p = (BYTE *)sbits + y * stride(7, 24) + 3 * x;
            /* Red follows the column and green the row, so each pixel of a result tells which
               source pixel it came from. The largest values are 216 and 210, so neither wraps. */
            p[2] = (BYTE)(x * 36), p[1] = (BYTE)(y * 50 + 10), p[0] = (BYTE)((x * y * 13 + 7) & 255);
        }
    /* a 17 x 9 one-bit source: a checkerboard crossed by a diagonal */
    void *mbits;
    /* Index 1 is white, so a bit set in the one-bit source is a white pixel. */
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    HBITMAP mono = dib(17, 9, 1, &mbits, bw, 2);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x)
            if (((x / 2 + y) % 2) ^ (x == 2 * y))
                ((BYTE *)mbits)[y * stride(17, 1) + x / 8] |= (BYTE)(0x80 >> (x % 8));
    HDC sdc = CreateCompatibleDC(NULL), ddc = CreateCompatibleDC(NULL);
    for (int kind = 0; kind < 2; ++kind) {
        HGDIOBJ old = SelectObject(sdc, kind ? mono : src);
        const int sw = kind ? 17 : 7, sh = kind ? 9 : 5;
        for (int mode = BLACKONWHITE; mode <= HALFTONE; ++mode)
            for (unsigned i = 0; i < sizeof stretch_sizes / sizeof stretch_sizes[0]; ++i) {
                const int dw = stretch_sizes[i][0], dh = stretch_sizes[i][1];
                const int w = dw < 0 ? -dw : dw, h = dh < 0 ? -dh : dh;
                void *dbits;
                HBITMAP dst = dib(w, h, 24, &dbits, NULL, 0);
                /* The destination starts as grey 0x80, so pixels that the stretch does not touch
                   can be seen in the row. */
                memset(dbits, 0x80, (size_t)stride(w, 24) * (size_t)h);
                HGDIOBJ dold = SelectObject(ddc, dst);
                SetStretchBltMode(ddc, mode);
                /* A mirrored blit starts at the far edge and runs backwards. For a width of -7 the
                   bitmap is 7 wide and x is 6, so the columns 6 down to 0 are covered. */
                const int x = dw < 0 ? w - 1 : 0, y = dh < 0 ? h - 1 : 0;
                StretchBlt(ddc, x, y, dw, dh, sdc, 0, 0, sw, sh, SRCCOPY);
                /* GDI may keep drawing calls in a batch. They have to be carried out before the
                   program reads the DIB's memory itself, or the dump could miss them. */
                GdiFlush();
                printf("S StretchBlt %s mode %d dst %d %d %d %d src 0 0 %d %d ", kind ? "mono17x9" : "rgb7x5", mode,
                       x, y, dw, dh, sw, sh);
                dump24(dbits, w, h);
                /* The old bitmap goes back into the DC first, because a bitmap cannot be deleted
                   while it is selected. */
                SelectObject(ddc, dold);
                DeleteObject(dst);
            }
        SelectObject(sdc, old);
    }
    /* StretchDIBits of an 8-bit source through the colour table and through
       the palette selected in the destination (DIB_PAL_COLORS) */
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[16];
    } bi;
    /* Seven pixels of 8 bits are padded to 8 bytes a row, hence 8 columns here for a bitmap 7
       wide. */
    BYTE idx[8 * 5];
    memset(&bi, 0, sizeof bi);
    bi.h.biSize = sizeof bi.h;
    bi.h.biWidth = 7;
    bi.h.biHeight = -5;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = 8;
    bi.h.biClrUsed = 16;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x) idx[y * 8 + x] = (BYTE)((x + 3 * y) % 16);
    /* The layout of LOGPALETTE, which declares just one entry, with room for 16. */
    struct {
        WORD ver, n;
        PALETTEENTRY e[16];
    } lp;
    lp.ver = 0x300;
    lp.n = 16;
    for (int i = 0; i < 16; ++i) {
        /* The colour table and the palette hold different colours at the same index, so a row
           shows which of the two was used. */
        bi.c[i].rgbRed = (BYTE)(i * 16), bi.c[i].rgbGreen = (BYTE)(255 - i * 16), bi.c[i].rgbBlue = (BYTE)(i * 7);
        lp.e[i].peRed = (BYTE)(250 - i * 9), lp.e[i].peGreen = (BYTE)(i * 11), lp.e[i].peBlue = (BYTE)(i * 15), lp.e[i].peFlags = 0;
    }
    HPALETTE pal = CreatePalette((LOGPALETTE *)&lp);
    for (int usage = DIB_RGB_COLORS; usage <= DIB_PAL_COLORS; ++usage) {
        if (usage == DIB_PAL_COLORS) {
            /* With DIB_PAL_COLORS the table after the header is an array of 16-bit palette
               indices, written here over the RGB entries. The RGB pass has to come first, since
               its colours are gone afterwards. */
            WORD *w = (WORD *)bi.c;
            for (int i = 0; i < 16; ++i) w[i] = (WORD)(15 - i); /* reversed indices into the palette */
        }
        /* This table stops at COLORONCOLOR; HALFTONE is covered by the StretchBlt rows alone. */
        for (int mode = BLACKONWHITE; mode <= COLORONCOLOR; ++mode)
            for (unsigned i = 0; i < sizeof stretch_sizes / sizeof stretch_sizes[0]; ++i) {
                const int dw = stretch_sizes[i][0], dh = stretch_sizes[i][1];
                const int w = dw < 0 ? -dw : dw, h = dh < 0 ? -dh : dh;
                void *dbits;
                HBITMAP dst = dib(w, h, 24, &dbits, NULL, 0);
                memset(dbits, 0x80, (size_t)stride(w, 24) * (size_t)h);
                HGDIOBJ dold = SelectObject(ddc, dst);
                /* The indices of DIB_PAL_COLORS refer to the palette selected in the destination
                   DC, so it is selected and realized before the call. It is taken out again in
                   each round, which lets it be deleted after the loops. */
                HPALETTE pold = SelectPalette(ddc, pal, FALSE);
                RealizePalette(ddc);
                SetStretchBltMode(ddc, mode);
                const int x = dw < 0 ? w - 1 : 0, y = dh < 0 ? h - 1 : 0;
                StretchDIBits(ddc, x, y, dw, dh, 0, 0, 7, 5, idx, (BITMAPINFO *)&bi, (UINT)usage, SRCCOPY);
                GdiFlush();
                printf("S StretchDIBits idx7x5 %s mode %d dst %d %d %d %d src 0 0 7 5 ",
                       usage == DIB_PAL_COLORS ? "pal" : "rgb", mode, x, y, dw, dh);
                dump24(dbits, w, h);
                SelectPalette(ddc, pold, FALSE);
                SelectObject(ddc, dold);
                DeleteObject(dst);
            }
    }
    DeleteObject(pal);
    DeleteDC(sdc);
    DeleteDC(ddc);
    DeleteObject(src);
    DeleteObject(mono);
}

/* Every ROP3 code on colour surfaces (an 8 x 8 pattern brush, blitted at an
   offset so the brush's alignment to the device shows) and on one-bit ones. */
/* ROP3: bit (P << 2 | S << 1 | D) of the code, bit by bit. */
static DWORD rop3_bits(int code, DWORD p, DWORD s, DWORD d, int nbits) {
    DWORD v = 0;
    for (int i = 0; i < nbits; ++i) {
        /* The three input bits select one bit of the code. For 0xCC, binary 11001100, the bits set
           are 2, 3, 6 and 7, exactly the indices where S is 1, so the result is the source. Each
           bit position of the pixel is worked out by itself, so the order of the colour channels
           does not matter. */
        const int idx = (int)(((p >> i) & 1) << 2 | ((s >> i) & 1) << 1 | ((d >> i) & 1));
        v |= (DWORD)((code >> idx) & 1) << i;
    }
    return v;
}

/* These three functions give a pixel's colour as RRGGBB from its position, and serve both to fill
   the bitmaps and to work out the expected result. The casts wrap to a byte: at (11, 6) red is
   0xAB, green 0xCB and blue 953 & 255 = 0xB9. */
static DWORD rop_dst(int x, int y) {
    return (DWORD)(BYTE)(0xE1 - 9 * y) << 16 | (DWORD)(BYTE)(0x3C + 13 * x) << 8 | (BYTE)((x * 37 + y * 91) & 255);
}
static DWORD rop_src(int x, int y) {
    return (DWORD)(BYTE)(0x0F * x + 0x30) << 16 | (DWORD)(BYTE)(0xC3 ^ (y * 0x21)) << 8 | (BYTE)(0x5A + 17 * (x ^ y));
}
/* Defined for the 8 x 8 pattern; callers reduce larger coordinates modulo 8 first. */
static DWORD rop_pat(int x, int y) {
    return (DWORD)((x + y) & 1 ? 0xFF : 0x11) << 16 | (DWORD)(BYTE)(0x20 * y) << 8 | (BYTE)(0x1F * x);
}

/* One code on a 12 x 7 colour destination: 8 x 4 blitted at (3, 2) from the
   same place of the source; the row says whether the pixels are the code's
   truth table of destination, source and brush (Wine 8.0 misaligns pattern
   brushes in the codes that also read a source: such rows say "wrong"). */
static void rop3_rgb(const char *label, HDC sdc, HDC ddc, HBRUSH brush, DWORD solid, int code) {
    void *db;
    /* Each code gets a freshly filled destination, since the blit overwrites part of it and many
       codes read it as an operand. */
    HBITMAP dst = dib(12, 7, 24, &db, NULL, 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x) {
            BYTE *p = (BYTE *)db + y * stride(12, 24) + 3 * x;
            const DWORD d = rop_dst(x, y);
            p[2] = (BYTE)(d >> 16), p[1] = (BYTE)(d >> 8), p[0] = (BYTE)d;
        }
    HGDIOBJ old = SelectObject(ddc, dst), ob = SelectObject(ddc, brush);
    /* BitBlt takes the ROP3 code from bits 16 to 23 of its last argument, so 0xCC goes in as
       0x00CC0000. The low word is left at zero. */
    BitBlt(ddc, 3, 2, 8, 4, sdc, 3, 2, (DWORD)code << 16);
    GdiFlush();
    int ok = 1;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x) {
            const BYTE *p = (const BYTE *)db + y * stride(12, 24) + 3 * x;
            const DWORD got = (DWORD)p[2] << 16 | (DWORD)p[1] << 8 | p[0];
            DWORD want = rop_dst(x, y);
            /* Pixels outside columns 3 to 10 and rows 2 to 5 must keep their old value, so they
               are compared as well. The value 0xFFFFFFFF for solid is no RRGGBB colour and means
               the pattern brush. Its tiles start at the surface's corner and not at the blit's,
               hence x % 8 and y % 8. */
            if (x >= 3 && x < 11 && y >= 2 && y < 6)
                want = rop3_bits(code, solid != 0xFFFFFFFF ? solid : rop_pat(x % 8, y % 8), rop_src(x, y), want, 24);
            ok &= got == want;
        }
    printf("O %s %02X %s ", label, code, ok ? "ok" : "wrong");
    dump24(db, 12, 7);
    SelectObject(ddc, ob);
    SelectObject(ddc, old);
    DeleteObject(dst);
}

/* Every ROP3 code on colour surfaces with a solid brush and with an 8 x 8
   pattern brush aligned to the device, and on one-bit DIB sections. */
static void rop3(void) {
    void *sb, *db;
    HBITMAP src = dib(12, 7, 24, &sb, NULL, 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x) {
            BYTE *p = (BYTE *)sb + y * stride(12, 24) + 3 * x;
            const DWORD v = rop_src(x, y);
            p[2] = (BYTE)(v >> 16), p[1] = (BYTE)(v >> 8), p[0] = (BYTE)v;
        }
    void *pb;
    HBITMAP pat = dib(8, 8, 24, &pb, NULL, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            BYTE *p = (BYTE *)pb + y * stride(8, 24) + 3 * x;
            const DWORD v = rop_pat(x, y);
            p[2] = (BYTE)(v >> 16), p[1] = (BYTE)(v >> 8), p[0] = (BYTE)v;
        }
    HBRUSH brush = CreatePatternBrush(pat);
    /* The same colour twice: this constant is compared with pixels in RRGGBB order, while the RGB
       macro puts red into the lowest byte. Change both together. */
    const DWORD solid = 0x9C35E2; /* RRGGBB */
    HBRUSH sbrush = CreateSolidBrush(RGB(0x9C, 0x35, 0xE2));
    HDC sdc = CreateCompatibleDC(NULL), ddc = CreateCompatibleDC(NULL);
    SelectObject(sdc, src);
    for (int code = 0; code < 256; ++code) rop3_rgb("rgb-solid", sdc, ddc, sbrush, solid, code);
    for (int code = 0; code < 256; ++code) rop3_rgb("rgb-pattern", sdc, ddc, brush, 0xFFFFFFFF, code);
    /* one-bit surfaces: source, destination and an 8 x 8 one-bit pattern */
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    void *ms, *md;
    HBITMAP msrc = dib(16, 4, 1, &ms, bw, 2);
    /* A one-bit DIB row takes 4 bytes, of which 16 pixels use the first two; so row y starts at y
       * 4. */
    for (int y = 0; y < 4; ++y) ((BYTE *)ms)[y * 4] = (BYTE)(0xF0 >> y), ((BYTE *)ms)[y * 4 + 1] = (BYTE)(0x33 << (y & 1));
    /* CreateBitmap wants rows aligned to 16 bits, so each 8-pixel row takes a WORD and its pixels
       are in the low byte. */
    const WORD rows[8] = {0xAA, 0x55, 0xCC, 0x33, 0xF0, 0x0F, 0x81, 0x7E};
    HBITMAP mpat = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH mbrush = CreatePatternBrush(mpat);
    SelectObject(sdc, msrc);
    for (int code = 0; code < 256; ++code) {
        HBITMAP dst = dib(16, 4, 1, &md, bw, 2);
        DWORD d0[4];
        for (int y = 0; y < 4; ++y) {
            ((BYTE *)md)[y * 4] = (BYTE)(0x96 ^ y), ((BYTE *)md)[y * 4 + 1] = (BYTE)(0x5A + y);
            /* The destination is kept before the blit as a 16-bit number with the leftmost pixel
               on top. The source, pattern and result below are put into the same form, so
               rop3_bits can work on a whole row. */
            d0[y] = (DWORD)((BYTE *)md)[y * 4] << 8 | ((BYTE *)md)[y * 4 + 1];
        }
        HGDIOBJ old = SelectObject(ddc, dst), ob = SelectObject(ddc, mbrush);
        BitBlt(ddc, 0, 0, 16, 4, sdc, 0, 0, (DWORD)code << 16);
        GdiFlush();
        int ok = 1;
        for (int y = 0; y < 4; ++y) {
            const DWORD s16 = (DWORD)((BYTE *)ms)[y * 4] << 8 | ((BYTE *)ms)[y * 4 + 1];
            /* The 8-pixel pattern repeats twice across the 16 columns. The surface is 4 rows high,
               so the first four pattern rows are the ones compared. */
            const DWORD p16 = (DWORD)(rows[y] & 0xFF) << 8 | (rows[y] & 0xFF);
            const DWORD got = (DWORD)((BYTE *)md)[y * 4] << 8 | ((BYTE *)md)[y * 4 + 1];
            ok &= got == rop3_bits(code, p16, s16, d0[y], 16);
        }
        printf("O mono %02X %s ", code, ok ? "ok" : "wrong");
        dump1(md, 16, 4);
        SelectObject(ddc, ob);
        SelectObject(ddc, old);
        DeleteObject(dst);
    }
    /* a one-bit device bitmap (not a DIB section) onto colour takes the
       destination's text and background colours, and colour onto a one-bit
       device bitmap takes the source's background colour as white */
    BYTE ddbbits[4 * 2];
    /* The same pixels as the one-bit DIB above, but in a device bitmap, whose rows take 2 bytes
       instead of 4. */
    for (int y = 0; y < 4; ++y) ddbbits[2 * y] = (BYTE)(0xF0 >> y), ddbbits[2 * y + 1] = (BYTE)(0x33 << (y & 1));
    HBITMAP ddb = CreateBitmap(16, 4, 1, 1, ddbbits);
    SelectObject(sdc, ddb);
    for (int k = 0; k < 2; ++k) {
        HBITMAP dst = dib(16, 4, 24, &db, NULL, 0);
        memset(db, 0x44, (size_t)stride(16, 24) * 4);
        HGDIOBJ old = SelectObject(ddc, dst);
        /* In this conversion a 0 bit becomes the text colour and a 1 bit the background colour.
           The first round uses black and white, the second two colours that cannot be mistaken for
           them. */
        SetTextColor(ddc, k ? RGB(200, 10, 30) : RGB(0, 0, 0));
        SetBkColor(ddc, k ? RGB(20, 220, 140) : RGB(255, 255, 255));
        BitBlt(ddc, 0, 0, 16, 4, sdc, 0, 0, SRCCOPY);
        GdiFlush();
        /* The two colours are printed as COLORREF values, with blue on top, unlike the pixels
           after them: RGB(200, 10, 30) reads 1E0AC8 here and C80A1E in the dump. */
        printf("O ddb-to-rgb text-colorref %06lX bk-colorref %06lX ", (unsigned long)GetTextColor(ddc),
               (unsigned long)GetBkColor(ddc));
        dump24(db, 16, 4);
        SelectObject(ddc, old);
        DeleteObject(dst);
    }
    SelectObject(sdc, src);
    for (int k = 0; k < 2; ++k) {
        HBITMAP dst = CreateBitmap(12, 7, 1, 1, NULL);
        HGDIOBJ old = SelectObject(ddc, dst);
        /* Points at the source pixel in column 4 of row 2. In the second round its colour is the
           background, so this pixel becomes 1 and pixels of other colours become 0. */
        BYTE *p = (BYTE *)sb + 2 * stride(12, 24) + 3 * 4;
        const COLORREF bk = k ? RGB(p[2], p[1], p[0]) : RGB(255, 255, 255);
        SetBkColor(sdc, bk);
        BitBlt(ddc, 0, 0, 12, 7, sdc, 0, 0, SRCCOPY);
        GdiFlush();
        SelectObject(ddc, old);
        /* Twelve one-bit pixels fill two bytes a row, already a multiple of 16 bits. A device
           bitmap gives no pointer to its pixels, so GetBitmapBits copies them out. */
        BYTE out[2 * 7];
        GetBitmapBits(dst, sizeof out, out);
        printf("O rgb-to-ddb src-bk-colorref %06lX =", (unsigned long)bk);
        for (int y = 0; y < 7; ++y) {
            printf("%s", y ? "/" : " ");
            for (int x = 0; x < 12; ++x) printf("%d", (out[2 * y + x / 8] >> (7 - x % 8)) & 1);
        }
        printf("\n");
        DeleteObject(dst);
    }
    DeleteObject(ddb);
    /* the six hatch styles, line and background colours, brush origins */
    for (int hs = HS_HORIZONTAL; hs <= HS_DIAGCROSS; ++hs)
        for (int org = 0; org < 3; ++org) {
            HBITMAP dst = dib(12, 10, 24, &db, NULL, 0);
            memset(db, 0x44, (size_t)stride(12, 24) * 10);
            HGDIOBJ old = SelectObject(ddc, dst);
            HBRUSH hb = CreateHatchBrush(hs, RGB(200, 10, 30));
            HGDIOBJ ob = SelectObject(ddc, hb);
            SetBkColor(ddc, RGB(20, 220, 140));
            SetBrushOrgEx(ddc, org * 3, org * 5, NULL);
            /* The fill covers columns 1 to 10 and rows 1 to 9. The top row and the two outer
               columns keep the grey 0x44, which would show a hatch that ran over its area. */
            PatBlt(ddc, 1, 1, 10, 9, PATCOPY);
            GdiFlush();
            printf("O hatch %d org %d %d ", hs, org * 3, org * 5);
            dump24(db, 12, 10);
            SelectObject(ddc, ob);
            SelectObject(ddc, old);
            /* The origin is state of the DC, which later rows share, so it goes back to zero. */
            SetBrushOrgEx(ddc, 0, 0, NULL);
            DeleteObject(hb);
            DeleteObject(dst);
        }
    /* hatches on a 1-bit bitmap as masks take them: white lines over a
       black background, filled opaquely by PatBlt; black lines alone by a
       shape without a pen over white with the background transparent */
    for (int hs = HS_HORIZONTAL; hs <= HS_DIAGCROSS; ++hs)
        for (int k = 0; k < 4; ++k) {
            /* k packs two choices: below 2 the hatch is opaque on black, from 2 on it is
               transparent on white, and odd values move the brush origin to (3, 5). */
            HBITMAP dst = CreateBitmap(12, 10, 1, 1, NULL);
            HGDIOBJ old = SelectObject(ddc, dst);
            PatBlt(ddc, 0, 0, 12, 10, k < 2 ? BLACKNESS : WHITENESS);
            HBRUSH hb = CreateHatchBrush(hs, k < 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
            HGDIOBJ ob = SelectObject(ddc, hb), op = SelectObject(ddc, GetStockObject(NULL_PEN));
            SetBkColor(ddc, RGB(0, 0, 0));
            SetBkMode(ddc, k < 2 ? OPAQUE : TRANSPARENT);
            SetBrushOrgEx(ddc, (k % 2) * 3, (k % 2) * 5, NULL);
            /* Both calls fill the same pixels. Without a pen a rectangle is one pixel smaller in
               width and height, so (1,1)-(12,11) fills 10 x 9, as PatBlt does. */
            if (k < 2) PatBlt(ddc, 1, 1, 10, 9, PATCOPY);
            else Rectangle(ddc, 1, 1, 12, 11);
            GdiFlush();
            BYTE out[2 * 10];
            GetBitmapBits(dst, sizeof out, out);
            printf("O hatch-mono %d org %d %d mode %d =", hs, (k % 2) * 3, (k % 2) * 5, k < 2 ? OPAQUE : TRANSPARENT);
            for (int y = 0; y < 10; ++y) {
                printf("%s", y ? "/" : " ");
                for (int x = 0; x < 12; ++x) printf("%d", (out[2 * y + x / 8] >> (7 - x % 8)) & 1);
            }
            printf("\n");
            /* Mode, origin and objects are put back before the next round, because PatBlt and
               Rectangle take them from the DC. */
            SetBkMode(ddc, OPAQUE);
            SetBrushOrgEx(ddc, 0, 0, NULL);
            SelectObject(ddc, op);
            SelectObject(ddc, ob);
            SelectObject(ddc, old);
            DeleteObject(hb);
            DeleteObject(dst);
        }
    DeleteDC(sdc);
    DeleteDC(ddc);
    DeleteObject(brush);
    DeleteObject(sbrush);
    DeleteObject(mbrush);
    DeleteObject(pat);
    DeleteObject(mpat);
    DeleteObject(src);
    DeleteObject(msrc);
}

static void pens(void) {
    static const struct { int style, width; } pen[] = {
        {PS_SOLID, 1}, {PS_DASH, 1}, {PS_DOT, 1}, {PS_DASHDOT, 1}, {PS_DASHDOTDOT, 1}, {PS_NULL, 1},
        {PS_SOLID, 2}, {PS_SOLID, 3}, {PS_SOLID, 5}, {PS_INSIDEFRAME, 3},
        /* cosmetic dash styles asked for at widths above 1 */
        {PS_DASH, 3}, {PS_DOT, 2}, {PS_DASHDOT, 3}, {PS_DASHDOTDOT, 4}, {PS_INSIDEFRAME, 4}};
    static const POINT star[] = {{20, 2}, {28, 27}, {6, 11}, {34, 11}, {12, 27}};
    static const POINT zig[] = {{2, 2}, {12, 25}, {20, 5}, {37, 28}};
    HDC dc = CreateCompatibleDC(NULL);
    for (unsigned p = 0; p < sizeof pen / sizeof pen[0]; ++p)
        for (int b = 0; b < 4; ++b)
            for (int shape = 0; shape < 9; ++shape) {
                /* The shapes skipped here are drawn with the null brush only. That leaves 9 rows
                   for brush 0 and 6 for each of the other three, 27 for a pen and 405 for the 15
                   pens. */
                if (b && (shape == 0 || shape == 6 || shape == 7)) continue; /* lines take no brush */
                void *bits;
                HBITMAP bm = dib(40, 30, 24, &bits, NULL, 0);
                memset(bits, 0xFF, (size_t)stride(40, 24) * 30);
                HGDIOBJ old = SelectObject(dc, bm);
                HPEN hp = CreatePen(pen[p].style, pen[p].width, RGB(200, 0, 0));
                /* Brush 0 is a stock object and the others are created here, which is why the
                   clean-up deletes the brush only when b is not 0. */
                HBRUSH hb = b == 0 ? (HBRUSH)GetStockObject(NULL_BRUSH)
                            : b == 1 ? CreateSolidBrush(RGB(0, 0, 255))
                            : b == 2 ? CreateHatchBrush(HS_CROSS, RGB(0, 128, 0))
                                     : CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0));
                HGDIOBJ op = SelectObject(dc, hp), ob = SelectObject(dc, hb);
                /* The background mode is opaque by default, so yellow appears wherever GDI fills
                   the gaps of a dashed pen or of a hatch. */
                SetBkColor(dc, RGB(255, 255, 0));
                static const char *names[] = {"lines", "rectangle", "ellipse", "roundrect", "pie", "chord",
                                              "arc", "polyline", "polygon"};
                switch (shape) {
                case 0:
                    MoveToEx(dc, 2, 2, NULL), LineTo(dc, 37, 9), LineTo(dc, 30, 28), LineTo(dc, 3, 27), LineTo(dc, 2, 2);
                    MoveToEx(dc, 20, 3, NULL), LineTo(dc, 20, 26), MoveToEx(dc, 5, 15, NULL), LineTo(dc, 36, 15);
                    break;
                case 1: Rectangle(dc, 5, 4, 30, 20); break;
                case 2: Ellipse(dc, 3, 2, 33, 25); break;
                case 3: RoundRect(dc, 4, 3, 35, 26, 10, 8); break;
                case 4: Pie(dc, 3, 2, 33, 25, 30, 4, 6, 20); break;
                case 5: Chord(dc, 3, 2, 33, 25, 30, 4, 6, 20); break;
                case 6: Arc(dc, 3, 2, 33, 25, 30, 4, 6, 20); break;
                case 7: Polyline(dc, zig, 4); break;
                /* The star crosses itself, so its centre depends on the fill mode. WINDING is used
                   with brush 3 and ALTERNATE with the others. */
                default: SetPolyFillMode(dc, b == 3 ? WINDING : ALTERNATE), Polygon(dc, star, 5); break;
                }
                GdiFlush();
                printf("D %s pen %d %d brush %d ", names[shape], pen[p].style, pen[p].width, b);
                dumpruns(bits, 40, 30);
                SelectObject(dc, op);
                SelectObject(dc, ob);
                DeleteObject(hp);
                if (b) DeleteObject(hb);
                SelectObject(dc, old);
                DeleteObject(bm);
            }
    /* single cosmetic lines in every direction, ties between two pixels
       included, each on its own surface */
    for (int k = 0; k < 32; ++k) {
        static const int ends[32][2] = {
            {30, 15}, {30, 20}, {30, 25}, {26, 27}, {25, 25}, {24, 27}, {20, 25}, {16, 27}, {15, 25}, {14, 27},
            {10, 25}, {10, 20}, {10, 15}, {10, 10}, {10, 5},  {14, 3},  {15, 5},  {16, 3},  {20, 5},  {24, 3},
            {25, 5},  {26, 3},  {30, 5},  {30, 10}, {38, 16}, {38, 14}, {2, 16},  {2, 14},  {21, 28}, {19, 2},
            {21, 15}, {20, 15}};
        /* All lines start at (20, 15). Going to (30, 20) the slope is one half, so every second
           column lies exactly between two pixels; the last end point equals the start and asks for
           a line without length. */
        for (int style = 0; style < 2; ++style) {
            void *bits;
            HBITMAP bm = dib(40, 30, 24, &bits, NULL, 0);
            memset(bits, 0xFF, (size_t)stride(40, 24) * 30);
            HGDIOBJ old = SelectObject(dc, bm);
            HPEN hp = CreatePen(style ? PS_DOT : PS_SOLID, 1, RGB(200, 0, 0));
            HGDIOBJ op = SelectObject(dc, hp);
            SetBkColor(dc, RGB(255, 255, 0));
            MoveToEx(dc, 20, 15, NULL);
            LineTo(dc, ends[k][0], ends[k][1]);
            GdiFlush();
            printf("D line pen %d 1 to %d %d ", style ? PS_DOT : PS_SOLID, ends[k][0], ends[k][1]);
            dumpruns(bits, 40, 30);
            SelectObject(dc, op);
            DeleteObject(hp);
            SelectObject(dc, old);
            DeleteObject(bm);
        }
    }
    /* arcs, chords and pies of even and odd boxes, radials through the
       centre pixel, along its axes and on outline pixels, a thin box */
    for (int k = 0; k < 30; ++k) {
        static const RECT box[] = {{4, 3, 35, 26}, {5, 5, 25, 16}, {6, 3, 17, 10}, {3, 12, 38, 15}, {10, 2, 21, 29}};
        static const POINT rad[][2] = {{{40, 14}, {19, 0}}, {{19, 30}, {0, 14}}, {{36, 3}, {2, 25}},
                                       {{19, 14}, {19, 14}}, {{49, 3}, {40, 14}}, {{-5, 14}, {40, 15}}};
        /* k runs over 5 boxes and 6 pairs of radials: k = 8 is box 1 with pair 2. Each combination
           is drawn as arc, chord and pie, 90 rows in all. */
        const RECT b = box[k / 6];
        const POINT *r = rad[k % 6];
        for (int kind = 0; kind < 3; ++kind) {
            void *bits;
            HBITMAP bm = dib(40, 30, 24, &bits, NULL, 0);
            memset(bits, 0xFF, (size_t)stride(40, 24) * 30);
            HGDIOBJ old = SelectObject(dc, bm);
            HPEN hp = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
            HBRUSH hb = CreateSolidBrush(RGB(0, 0, 255));
            HGDIOBJ op = SelectObject(dc, hp), ob = SelectObject(dc, hb);
            if (kind == 0) Arc(dc, b.left, b.top, b.right, b.bottom, r[0].x, r[0].y, r[1].x, r[1].y);
            if (kind == 1) Chord(dc, b.left, b.top, b.right, b.bottom, r[0].x, r[0].y, r[1].x, r[1].y);
            if (kind == 2) Pie(dc, b.left, b.top, b.right, b.bottom, r[0].x, r[0].y, r[1].x, r[1].y);
            GdiFlush();
            printf("D arcs %s box %ld %ld %ld %ld rad %ld %ld %ld %ld ", kind == 0 ? "arc" : kind == 1 ? "chord" : "pie",
                   b.left, b.top, b.right, b.bottom, r[0].x, r[0].y, r[1].x, r[1].y);
            dumpruns(bits, 40, 30);
            SelectObject(dc, op);
            SelectObject(dc, ob);
            DeleteObject(hp);
            DeleteObject(hb);
            SelectObject(dc, old);
            DeleteObject(bm);
        }
    }
    /* pies of quarters, halves and three quarters: the radials' end points
       on the box's edges (the top and bottom ones left of the middle, the
       side ones above it) */
    for (int k = 0; k < 2 * 12; ++k) {
        static const RECT box[] = {{4, 3, 35, 26}, {6, 2, 29, 25}};
        static const int pair[12][2] = {{0, 1}, {1, 3}, {2, 0}, {3, 2}, {0, 3}, {3, 0},
                                        {2, 1}, {1, 2}, {1, 0}, {3, 1}, {0, 2}, {2, 3}};
        const RECT b = box[k / 12];
        /* The sizes count both edges. For the box (4,3)-(35,26) they are 32 and 24, which puts the
           ends at (19,3), (4,14), (35,14) and (19,26): top, left, right and bottom, in the order
           that pair refers to. */
        const long w = b.right - b.left + 1, h = b.bottom - b.top + 1;
        const POINT ends[4] = {{b.left + w / 2 - 1, b.top}, {b.left, b.top + h / 2 - 1},
                               {b.right, b.top + h / 2 - 1}, {b.left + w / 2 - 1, b.bottom}};
        /* Arcs run counter-clockwise by default. From top to left is therefore a quarter, and the
           first four pairs are quarters, the next four halves and the last four three quarters. */
        const POINT r0 = ends[pair[k % 12][0]], r1 = ends[pair[k % 12][1]];
        void *bits;
        HBITMAP bm = dib(40, 30, 24, &bits, NULL, 0);
        memset(bits, 0xFF, (size_t)stride(40, 24) * 30);
        HGDIOBJ old = SelectObject(dc, bm);
        HPEN hp = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
        HBRUSH hb = CreateSolidBrush(RGB(0, 0, 255));
        HGDIOBJ op = SelectObject(dc, hp), ob = SelectObject(dc, hb);
        Pie(dc, b.left, b.top, b.right, b.bottom, r0.x, r0.y, r1.x, r1.y);
        GdiFlush();
        printf("D arcs pie box %ld %ld %ld %ld rad %ld %ld %ld %ld ", b.left, b.top, b.right, b.bottom, r0.x, r0.y,
               r1.x, r1.y);
        dumpruns(bits, 40, 30);
        SelectObject(dc, op);
        SelectObject(dc, ob);
        DeleteObject(hp);
        DeleteObject(hb);
        SelectObject(dc, old);
        DeleteObject(bm);
    }
    /* wide geometric pens: joins at sharp, right and shallow corners, open
       and closed, every cap and join */
    for (int k = 0; k < 3 * 2 * 3; ++k) {
        /* The first two figures have three points and are padded to four; counts holds the number
           to draw. */
        static const POINT figs[][4] = {{{5, 27}, {20, 4}, {35, 27}, {0}}, {{6, 5}, {33, 5}, {33, 25}, {0}},
                                        {{8, 26}, {8, 8}, {36, 12}, {4, 16}}};
        static const int counts[] = {3, 3, 4};
        static const DWORD geo[] = {PS_ENDCAP_FLAT | PS_JOIN_MITER, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL,
                                    PS_ENDCAP_FLAT | PS_JOIN_BEVEL};
        /* k is taken apart into figure, closed flag and pen style. k = 10 gives figure 1, closed,
           style 1: a pen 5 wide with square caps and bevel joins. */
        const int f = k / 6, closed = k / 3 % 2, g = k % 3;
        void *bits;
        HBITMAP bm = dib(40, 30, 24, &bits, NULL, 0);
        memset(bits, 0xFF, (size_t)stride(40, 24) * 30);
        HGDIOBJ old = SelectObject(dc, bm);
        LOGBRUSH lb = {BS_SOLID, RGB(200, 0, 0), 0};
        HPEN hp = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | geo[g], 4 + f, &lb, 0, NULL);
        HGDIOBJ op = SelectObject(dc, hp), ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
        if (closed) Polygon(dc, figs[f], counts[f]);
        else Polyline(dc, figs[f], counts[f]);
        GdiFlush();
        printf("D joins figure %d closed %d caps %lu width %d ", f, closed, (unsigned long)geo[g], 4 + f);
        dumpruns(bits, 40, 30);
        SelectObject(dc, op);
        SelectObject(dc, ob);
        DeleteObject(hp);
        SelectObject(dc, old);
        DeleteObject(bm);
    }
    /* Bezier curves, poly-polygons, geometric pens with their caps and joins,
       FillRect, FrameRect and InvertRect */
    for (int k = 0; k < 12; ++k) {
        static const POINT bez[] = {{2, 27}, {8, -5}, {30, 40}, {37, 3}, {30, 3}, {20, 28}, {5, 12}};
        /* The two squares overlap and run in the same direction, so the overlap counts 2: a hole
           under ALTERNATE, filled under WINDING. */
        static const POINT pp[] = {{3, 3}, {25, 3}, {25, 20}, {3, 20}, {12, 8}, {36, 8}, {36, 27}, {12, 27}};
        static const INT ppc[] = {4, 4};
        static const POINT zig[] = {{4, 4}, {14, 25}, {22, 6}, {36, 24}};
        static const DWORD geo[] = {PS_ENDCAP_FLAT | PS_JOIN_MITER, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL,
                                    PS_ENDCAP_ROUND | PS_JOIN_ROUND};
        void *bits;
        HBITMAP bm = dib(40, 30, 24, &bits, NULL, 0);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                BYTE *q = (BYTE *)bits + y * stride(40, 24) + 3 * x;
                q[0] = q[1] = q[2] = 0xFF;
                /* For the last three shapes the white surface is replaced by a gradient.
                   InvertRect then has many different pixels to turn over, and the untouched ones
                   are printed too. */
                if (k >= 9) q[0] = (BYTE)(x * 6), q[1] = (BYTE)(y * 8), q[2] = (BYTE)(x < 20 ? 0xF0 : 0x0F);
            }
        HGDIOBJ old = SelectObject(dc, bm);
        HPEN hp = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
        if (k >= 3 && k < 9) {
            LOGBRUSH lb = {BS_SOLID, RGB(200, 0, 0), 0};
            /* The thin pen made above is not needed for these rounds. It is deleted before the
               handle is overwritten, or it would leak. */
            DeleteObject(hp);
            hp = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | geo[k % 3], k < 6 ? 5 : 4, &lb, 0, NULL);
        }
        HBRUSH hb = CreateSolidBrush(RGB(0, 0, 255));
        HGDIOBJ op = SelectObject(dc, hp), ob = SelectObject(dc, hb);
        const RECT r = {5, 4, 30, 22};
        const char *name = "";
        switch (k) {
        case 0: name = "bezier"; PolyBezier(dc, bez, 7); break;
        case 1: name = "polypolygon-alternate"; SetPolyFillMode(dc, ALTERNATE); PolyPolygon(dc, pp, ppc, 2); break;
        case 2: name = "polypolygon-winding"; SetPolyFillMode(dc, WINDING); PolyPolygon(dc, pp, ppc, 2); break;
        /* The style repeats every three values of k, first at width 5 for k = 3 to 5 and then at
           width 4 for 6 to 8. The names follow the order of geo and have to be changed with it. */
        case 3: case 4: case 5: case 6: case 7: case 8:
            name = k % 3 == 0 ? "geometric-flat-miter" : k % 3 == 1 ? "geometric-square-bevel" : "geometric-round-round";
            Polyline(dc, zig, 4);
            break;
        case 9: name = "fillrect"; FillRect(dc, &r, hb); break;
        case 10: name = "framerect"; FrameRect(dc, &r, hb); break;
        default: name = "invertrect"; InvertRect(dc, &r); break;
        }
        GdiFlush();
        printf("D %s pen %d %d brush 1 ", name, k >= 3 && k < 9 ? PS_GEOMETRIC : PS_SOLID, k >= 3 && k < 6 ? 5 : k < 9 && k >= 6 ? 4 : 1);
        dumpruns(bits, 40, 30);
        SelectObject(dc, op);
        SelectObject(dc, ob);
        DeleteObject(hp);
        DeleteObject(hb);
        SelectObject(dc, old);
        DeleteObject(bm);
    }
    /* DrawEdge in the default system colours */
    printf("C syscolors");
    /* The edges below are drawn in these colours, so the table states them. They are COLORREF
       values with blue on top, while the dumped pixels read RRGGBB. */
    for (int i = COLOR_BTNFACE; i <= COLOR_3DLIGHT; ++i) printf(" %d=%06lX", i, (unsigned long)GetSysColor(i));
    printf(" %d=%06lX %d=%06lX\n", COLOR_WINDOW, (unsigned long)GetSysColor(COLOR_WINDOW), COLOR_WINDOWFRAME,
           (unsigned long)GetSysColor(COLOR_WINDOWFRAME));
    {
        static const UINT edges[] = {EDGE_RAISED, EDGE_SUNKEN, EDGE_ETCHED, EDGE_BUMP, BDR_RAISEDOUTER, BDR_SUNKENINNER};
        static const UINT flags[] = {BF_RECT, BF_RECT | BF_MIDDLE, BF_RECT | BF_SOFT | BF_MIDDLE, BF_TOPLEFT,
                                     BF_BOTTOMRIGHT | BF_ADJUST, BF_RECT | BF_FLAT, BF_RECT | BF_MONO,
                                     BF_DIAGONAL_ENDTOPRIGHT, BF_DIAGONAL_ENDBOTTOMLEFT | BF_MIDDLE,
                                     BF_DIAGONAL_ENDTOPLEFT | BF_MIDDLE, BF_DIAGONAL_ENDBOTTOMRIGHT | BF_MIDDLE | BF_ADJUST};
        for (unsigned e = 0; e < sizeof edges / sizeof edges[0]; ++e)
            for (unsigned f = 0; f < sizeof flags / sizeof flags[0]; ++f) {
                void *bits;
                HBITMAP bm = dib(40, 30, 24, &bits, NULL, 0);
                memset(bits, 0xFF, (size_t)stride(40, 24) * 30);
                HGDIOBJ old = SelectObject(dc, bm);
                /* The rectangle is made anew in each round and is not constant, because DrawEdge
                   shrinks it when BF_ADJUST is given. The row prints it after the call, so the
                   adjusted size is part of the result. */
                RECT r = {5, 4, 30, 22};
                DrawEdge(dc, &r, edges[e], flags[f]);
                GdiFlush();
                printf("D drawedge %u %u rect %ld %ld %ld %ld ", edges[e], flags[f], r.left, r.top, r.right, r.bottom);
                dumpruns(bits, 40, 30);
                SelectObject(dc, old);
                DeleteObject(bm);
            }
    }
    /* region painting and clipping: a rectangle joined with an ellipse */
    for (int k = 0; k < 10; ++k) {
        void *bits;
        HBITMAP bm = dib(40, 30, 24, &bits, NULL, 0);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                BYTE *q = (BYTE *)bits + y * stride(40, 24) + 3 * x;
                q[0] = (BYTE)(x * 6), q[1] = (BYTE)(y * 8), q[2] = (BYTE)(x < 20 ? 0xF0 : 0x0F);
            }
        HGDIOBJ old = SelectObject(dc, bm);
        /* A rectangle and an ellipse that overlap, joined so that the region is made of many
           bands. Only the joined region is painted; the ellipse is kept just to be deleted. */
        HRGN rgn = CreateRectRgn(3, 4, 20, 14), e = CreateEllipticRgn(12, 8, 36, 27);
        CombineRgn(rgn, rgn, e, RGN_OR);
        HBRUSH hb = CreateSolidBrush(RGB(0, 0, 255));
        HGDIOBJ ob = SelectObject(dc, hb);
        static const char *names[] = {"fillrgn", "paintrgn", "invertrgn", "framergn-1-1", "framergn-3-2",
                                      "clip-copy", "clip-and", "clip-diff", "clip-intersect-exclude", "clip-savedc"};
        HRGN other = CreateRectRgn(8, 2, 30, 20);
        /* The first five cases paint at once. The others only set the clip region, and the fill
           after the switch makes it visible. */
        switch (k) {
        case 0: FillRgn(dc, rgn, hb); break;
        case 1: PaintRgn(dc, rgn); break;
        case 2: InvertRgn(dc, rgn); break;
        case 3: FrameRgn(dc, rgn, hb, 1, 1); break;
        case 4: FrameRgn(dc, rgn, hb, 3, 2); break;
        case 5: ExtSelectClipRgn(dc, rgn, RGN_COPY); break;
        case 6: SelectClipRgn(dc, rgn); ExtSelectClipRgn(dc, other, RGN_AND); break;
        case 7: SelectClipRgn(dc, rgn); ExtSelectClipRgn(dc, other, RGN_DIFF); break;
        case 8: IntersectClipRect(dc, 5, 5, 33, 25); ExcludeClipRect(dc, 10, 10, 15, 20); break;
        default:
            /* Both the clip region and the brush are changed after SaveDC. If RestoreDC brings
               both back, the fill below is blue and limited to rgn, not black and limited to the
               other region. */
            SelectClipRgn(dc, rgn);
            SaveDC(dc);
            SelectClipRgn(dc, other);
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            RestoreDC(dc, -1);
            break;
        }
        if (k >= 5) {
            HRGN got = CreateRectRgn(0, 0, 0, 0);
            /* GetClipRgn copies the clip region into an existing one and answers 1 when there is
               one, 0 when there is none and -1 on an error. Region and box are read before the
               fill. */
            int r = GetClipRgn(dc, got);
            RECT box;
            GetRgnBox(got, &box);
            PatBlt(dc, 0, 0, 40, 30, PATCOPY);
            printf("D %s getcliprgn %d box %ld %ld %ld %ld ", names[k], r, box.left, box.top, box.right, box.bottom);
            /* The DC is shared by all rounds, so the clip has to be lifted. Left in place, it
               would cut off the drawing of the next round and of the pen rows further down. */
            SelectClipRgn(dc, NULL);
            DeleteObject(got);
        } else {
            printf("D %s ", names[k]);
        }
        GdiFlush();
        dumpruns(bits, 40, 30);
        SelectObject(dc, ob);
        DeleteObject(hb);
        DeleteObject(rgn);
        DeleteObject(e);
        DeleteObject(other);
        SelectObject(dc, old);
        DeleteObject(bm);
    }
    /* raster operations of the pen */
    for (int rop2 = R2_BLACK; rop2 <= R2_WHITE; ++rop2) {
        void *bits;
        HBITMAP bm = dib(40, 30, 24, &bits, NULL, 0);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                BYTE *q = (BYTE *)bits + y * stride(40, 24) + 3 * x;
                q[0] = (BYTE)(x * 6), q[1] = (BYTE)(y * 8), q[2] = (BYTE)(x < 20 ? 0xFF : 0x0F);
            }
        HGDIOBJ old = SelectObject(dc, bm);
        HPEN hp = CreatePen(PS_SOLID, 3, RGB(0x9C, 0x35, 0xE2));
        HBRUSH hb = CreateSolidBrush(RGB(0x1B, 0xA7, 0x66));
        HGDIOBJ op = SelectObject(dc, hp), ob = SelectObject(dc, hb);
        /* The operation also applies to the brush that fills the rectangle, not only to the pen.
           It stays set from round to round; whatever is drawn on this DC after the loop would need
           R2_COPYPEN set again. */
        SetROP2(dc, rop2);
        Rectangle(dc, 5, 4, 30, 20);
        MoveToEx(dc, 0, 29, NULL), LineTo(dc, 39, 0);
        GdiFlush();
        printf("D rop2 %d ", rop2);
        dumpruns(bits, 40, 30);
        SelectObject(dc, op);
        SelectObject(dc, ob);
        DeleteObject(hp);
        DeleteObject(hb);
        SelectObject(dc, old);
        DeleteObject(bm);
    }
    DeleteDC(dc);
}

/* Prints measurements and no pixels: for 6 faces, 6 heights and 3 styles, 108 rows. The heights of
   both signs matter, since a negative one sets the character height and a positive one the whole
   cell's. */
static void text(void) {
    static const char *faces[] = {"Arial", "Times New Roman", "Courier New", "Liberation Sans", "Liberation Serif",
                                  "Liberation Mono"};
    static const int heights[] = {-7, -12, -16, 20, 32, 40};
    HDC dc = CreateCompatibleDC(NULL);
    for (unsigned f = 0; f < sizeof faces / sizeof faces[0]; ++f)
        for (unsigned h = 0; h < sizeof heights / sizeof heights[0]; ++h)
            for (int style = 0; style < 3; ++style) {
                HFONT font = CreateFontA(heights[h], 0, 0, 0, style == 1 ? FW_BOLD : FW_NORMAL, style == 2, 0, 0,
                                         ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                         DEFAULT_PITCH, faces[f]);
                HGDIOBJ old = SelectObject(dc, font);
                /* Receives the name of the font GDI really chose, so the row shows when the face
                   asked for was replaced by another. */
                char face[64] = "";
                TEXTMETRICA tm;
                SIZE sz;
                /* One width for each character from 32 to 126, both included, which makes 95. */
                INT widths[95];
                GetTextFaceA(dc, sizeof face, face);
                GetTextMetricsA(dc, &tm);
                /* The length is passed as a number and has to follow the text when that changes. */
                GetTextExtentPoint32A(dc, "Yorvex 8.0 Region", 17, &sz);
                GetCharWidth32A(dc, 32, 126, widths);
                printf("T \"%s\" %d %s = \"%s\" h %ld a %ld d %ld il %ld el %ld ave %ld max %ld w %ld oh %ld "
                       "first %d last %d def %d brk %d it %d pf %d cs %d ext %ld %ld widths",
                       faces[f], heights[h], style == 0 ? "normal" : style == 1 ? "bold" : "italic", face,
                       tm.tmHeight, tm.tmAscent, tm.tmDescent, tm.tmInternalLeading, tm.tmExternalLeading,
                       tm.tmAveCharWidth, tm.tmMaxCharWidth, tm.tmWeight, tm.tmOverhang, tm.tmFirstChar,
                       tm.tmLastChar, tm.tmDefaultChar, tm.tmBreakChar, tm.tmItalic, tm.tmPitchAndFamily,
                       tm.tmCharSet, sz.cx, sz.cy);
                for (int i = 0; i < 95; ++i) printf(" %d", widths[i]);
                printf("\n");
                SelectObject(dc, old);
                DeleteObject(font);
            }
    DeleteDC(dc);
}

/* Device caps of the screen and of memory DCs made from it, with and
   without bitmaps of every depth selected. */
static void caps_line(const char *name, HDC dc) {
    /* The values are printed without names, so this order is the format of the row. A new index
       belongs at the end if existing columns are to keep their places. */
    static const int idx[] = {TECHNOLOGY, BITSPIXEL, PLANES, NUMCOLORS, RASTERCAPS, SIZEPALETTE,
                              HORZRES,    VERTRES,   LOGPIXELSX, LOGPIXELSY, HORZSIZE, VERTSIZE};
    printf("K %s =", name);
    for (unsigned i = 0; i < sizeof idx / sizeof idx[0]; ++i) printf(" %d", GetDeviceCaps(dc, idx[i]));
    printf("\n");
}

static void devices(void) {
    HDC screen = GetDC(NULL);
    caps_line("screen", screen);
    /* At this point the memory DC holds the one-pixel monochrome bitmap that every new memory DC
       starts with. The second row therefore shows the values before a bitmap is chosen. */
    HDC mem = CreateCompatibleDC(screen);
    caps_line("memory", mem);
    static const int bpp[] = {1, 4, 8, 16, 24, 32};
    for (unsigned i = 0; i < sizeof bpp / sizeof bpp[0]; ++i) {
        void *bits;
        HBITMAP bm = dib(8, 8, bpp[i], &bits, NULL, 0);
        HGDIOBJ old = SelectObject(mem, bm);
        char name[32];
        sprintf(name, "memory-dib%d", bpp[i]);
        caps_line(name, mem);
        SelectObject(mem, old);
        DeleteObject(bm);
    }
    /* A compatible bitmap takes its format from the DC given. It is made from the screen and not
       from mem, which at this moment would give a one-bit bitmap. */
    HBITMAP ddb = CreateCompatibleBitmap(screen, 8, 8);
    HGDIOBJ old = SelectObject(mem, ddb);
    caps_line("memory-ddb", mem);
    SelectObject(mem, old);
    DeleteObject(ddb);
    DeleteDC(mem);
    ReleaseDC(NULL, screen);
}

/* GetDIBits of device bitmaps of every depth (made with CreateBitmap from
   known bytes, and with CreateCompatibleBitmap then drawn on) into 24-bit
   DIBs and into their own depth with the colour table GDI answers. */
static void dibs(void) {
    static const int bpp[] = {1, 4, 8, 16, 24, 32};
    HDC screen = GetDC(NULL), mem = CreateCompatibleDC(screen);
    for (unsigned i = 0; i < sizeof bpp / sizeof bpp[0]; ++i) {
        const int w = 7, h = 3, b = bpp[i];
        /* CreateBitmap expects rows padded to 16 bits, unlike the 32 bits of a DIB. Seven pixels
           of 24 bits are 168 bits, which round up to 11 words or 22 bytes. */
        const int rowBytes = (w * b + 15) / 16 * 2;
        /* The widest case is 28 bytes a row at 32 bits, 84 for the three rows, which fits in 96.
           The output buffer below has the same size and the same worst case. */
        BYTE data[3 * 32];
        for (int k = 0; k < rowBytes * h; ++k) data[k] = (BYTE)(k * 37 + 11);
        HBITMAP bm = CreateBitmap(w, h, 1, (UINT)b, data);
        /* The first pass asks for 24 bits and the second for the bitmap's own depth, so a 24-bit
           bitmap gives the same request twice. */
        for (int depth = 0; depth < 2; ++depth) {
            struct {
                BITMAPINFOHEADER h;
                RGBQUAD c[256];
            } bi;
            BYTE out[4 * 8 * 3];
            memset(&bi, 0, sizeof bi);
            /* The buffers are cleared because the whole rows are printed, padding included. Bytes
               that GetDIBits does not write then print as zero and not as leftovers. */
            memset(out, 0, sizeof out);
            bi.h.biSize = sizeof bi.h;
            bi.h.biWidth = w;
            bi.h.biHeight = -h;
            bi.h.biPlanes = 1;
            bi.h.biBitCount = (WORD)(depth ? b : 24);
            const int lines = GetDIBits(mem, bm, 0, (UINT)h, out, (BITMAPINFO *)&bi, DIB_RGB_COLORS);
            printf("G %d to %d lines %d clrused %lu =", b, bi.h.biBitCount, lines, (unsigned long)bi.h.biClrUsed);
            const int st = stride(w, bi.h.biBitCount);
            for (int k = 0; k < st * h; ++k) printf("%s%02X", k ? "," : " ", out[k]);
            /* Up to 8 bits a pixel is an index, so the bytes above mean nothing without the table
               GDI returned. It has 2, 16 or 256 entries. */
            if (bi.h.biBitCount <= 8) {
                printf(" colours");
                for (int k = 0; k < (1 << bi.h.biBitCount); ++k)
                    printf(" %02X%02X%02X", bi.c[k].rgbRed, bi.c[k].rgbGreen, bi.c[k].rgbBlue);
            }
            printf("\n");
        }
        BITMAP info;
        GetObjectA(bm, sizeof info, &info);
        printf("B %d = %ld %ld %ld %d %d\n", b, info.bmWidth, info.bmHeight, info.bmWidthBytes, info.bmPlanes,
               info.bmBitsPixel);
        DeleteObject(bm);
    }
    /* a compatible bitmap of the screen, drawn on and read back */
    HBITMAP cb = CreateCompatibleBitmap(screen, 5, 2);
    HGDIOBJ old = SelectObject(mem, cb);
    for (int x = 0; x < 5; ++x) SetPixel(mem, x, 0, RGB(x * 50, 255 - x * 50, 7)), SetPixel(mem, x, 1, RGB(9, 9, x));
    /* GetDIBits requires that the bitmap is not selected into a DC, so it is taken out after
       drawing. */
    SelectObject(mem, old);
    BITMAP info;
    GetObjectA(cb, sizeof info, &info);
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } bi;
    BYTE out[64];
    memset(&bi, 0, sizeof bi);
    bi.h.biSize = sizeof bi.h;
    /* With no buffer and a bit count of 0 this is a question: GDI fills in the header with the
       bitmap's own format and copies no pixels. */
    const int got = GetDIBits(mem, cb, 0, 2, NULL, (BITMAPINFO *)&bi, DIB_RGB_COLORS);
    printf("H compatible %ld %ld %ld %d query %d bitcount %d compression %lu sizeimage %lu\n", info.bmWidth,
           info.bmHeight, info.bmWidthBytes, info.bmBitsPixel, got, bi.h.biBitCount, (unsigned long)bi.h.biCompression,
           (unsigned long)bi.h.biSizeImage);
    /* The question filled the header with the screen's format. It is cleared, so that nothing of
       that, such as the compression, carries over into the 24-bit request. */
    memset(&bi, 0, sizeof bi);
    bi.h.biSize = sizeof bi.h;
    bi.h.biWidth = 5;
    bi.h.biHeight = 2; /* bottom-up */
    bi.h.biPlanes = 1;
    bi.h.biBitCount = 24;
    /* The DIB is bottom-up, so scan 0 is the bottom row and scan 1 of two is the top one, the row
       drawn at y = 0. */
    const int lines = GetDIBits(mem, cb, 1, 1, out, (BITMAPINFO *)&bi, DIB_RGB_COLORS);
    printf("H compatible scan 1 lines %d =", lines);
    /* Five pixels of 3 bytes; the sixteenth byte of the row is padding and is not printed. */
    for (int k = 0; k < 15; ++k) printf("%s%02X", k ? "," : " ", out[k]);
    printf("\n");
    DeleteObject(cb);
    DeleteDC(mem);
    ReleaseDC(NULL, screen);
}

/* ---- paths ----------------------------------------------------------------- */

/* Drawing calls made inside a path, by recipe; the names are the tables'. */
static const char *path_names[] = {"lines", "bezierto", "polygon", "rectangle", "ellipse", "roundrect", "arc",
                                   "chord", "pie", "overlap", "polydraw", "polypolygon", "open", "reversed",
                                   "mapped", "moves"};
/* The count comes from the name list, and path_recipe has a case for each name in the same order,
   with default for the last. A new name needs its case before the one that default stands for. */
enum { PATH_RECIPES = sizeof path_names / sizeof path_names[0] };

/* Makes the drawing calls only; the caller opens and closes the path around them. The result
   depends on the current position and on the mapping, so path_reset has to run beforehand, and the
   "mapped" recipe leaves its mapping set on return. */
static void path_recipe(HDC dc, int k) {
    static const POINT bez[] = {{8, -5}, {30, 40}, {37, 3}, {30, 3}, {20, 28}, {5, 12}};
    static const POINT star[] = {{20, 2}, {28, 27}, {6, 11}, {34, 11}, {12, 27}};
    static const POINT pp[] = {{3, 3}, {25, 3}, {25, 20}, {3, 20}, {12, 8}, {36, 8}, {36, 27}, {12, 27}};
    static const INT ppc[] = {4, 4};
    static const POINT zig[] = {{2, 2}, {12, 25}, {20, 5}, {37, 28}};
    static const POINT pd[] = {{4, 26}, {4, 4}, {14, -2}, {34, 8}, {36, 20}, {20, 27}, {30, 16}, {10, 16}, {20, 6}};
    /* One type for each of the nine points in pd. Bezier points come in threes, two controls and
       an end, and the flag on the sixth point closes the first figure. */
    static const BYTE pdt[] = {PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_LINETO | PT_CLOSEFIGURE,
                               PT_MOVETO, PT_LINETO, PT_LINETO};
    switch (k) {
    case 0:
        MoveToEx(dc, 4, 3, NULL), LineTo(dc, 34, 6), LineTo(dc, 28, 27), LineTo(dc, 6, 22), CloseFigure(dc);
        MoveToEx(dc, 10, 10, NULL), LineTo(dc, 30, 14), LineTo(dc, 14, 24);
        break;
    /* Six points are two curves. PolyBezierTo takes its starting point from the current position,
       hence the move just before it. */
    case 1: MoveToEx(dc, 2, 27, NULL), PolyBezierTo(dc, bez, 6), CloseFigure(dc); break;
    case 2: Polygon(dc, star, 5); break;
    case 3: Rectangle(dc, 5, 4, 30, 20); break;
    case 4: Ellipse(dc, 3, 2, 33, 25); break;
    case 5: RoundRect(dc, 4, 3, 35, 26, 10, 8); break;
    case 6: Arc(dc, 3, 2, 33, 25, 30, 4, 6, 20); break;
    case 7: Chord(dc, 3, 2, 33, 25, 30, 4, 6, 20); break;
    case 8: Pie(dc, 3, 2, 33, 25, 30, 4, 6, 20); break;
    case 9: Rectangle(dc, 3, 3, 25, 20), Rectangle(dc, 12, 8, 36, 27); break;
    case 10: PolyDraw(dc, pd, pdt, 9); break;
    case 11: PolyPolygon(dc, pp, ppc, 2); break;
    case 12: {
        static const POINT to[] = {{30, 20}, {6, 26}};
        static const POINT b2[] = {{3, 5}, {15, -4}, {25, 12}, {37, 2}};
        /* Polyline and PolyBezier neither use nor change the current position, but PolylineTo and
           LineTo do both. After path_reset the second call thus starts at (0, 0), and the last
           line leaves from (6, 26), not from the end of the curve. */
        Polyline(dc, zig, 4);
        PolylineTo(dc, to, 2);
        PolyBezier(dc, b2, 4);
        LineTo(dc, 38, 28);
        break;
    }
    case 13: Rectangle(dc, 30, 20, 5, 4), Ellipse(dc, 36, 27, 12, 9); break;
    case 14:
        /* Twenty window units become 40 pixels across and 30 down, with the origin at (2, 1). The
           rectangle's left edge at 3 lands on device column (3 - 2) * 2 = 2, while its top at 2
           comes to 1.5 and has to be rounded. */
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 20, 20, NULL);
        SetViewportExtEx(dc, 40, 30, NULL);
        SetWindowOrgEx(dc, 2, 1, NULL);
        Rectangle(dc, 3, 2, 15, 11);
        Ellipse(dc, 6, 4, 20, 19);
        MoveToEx(dc, 2, 18, NULL), LineTo(dc, 19, 12);
        break;
    default:
        /* Moves that draw nothing: one replaced by the next move and one at the very end. The row
           shows whether they leave points in the path. */
        MoveToEx(dc, 5, 5, NULL), MoveToEx(dc, 10, 10, NULL), LineTo(dc, 20, 20), LineTo(dc, 30, 8);
        MoveToEx(dc, 30, 5, NULL), LineTo(dc, 35, 25), MoveToEx(dc, 2, 27, NULL);
        break;
    }
}

/* Undoes what a recipe may have changed. MM_TEXT brings back the extents but not the origins, so
   these are set by hand. The move comes last because its coordinates are logical and would go
   through the old mapping. */
static void path_reset(HDC dc) {
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, NULL);
    SetViewportOrgEx(dc, 0, 0, NULL);
    MoveToEx(dc, 0, 0, NULL);
}

static void print_path(HDC dc) {
    POINT pts[400];
    BYTE types[400];
    /* Asked with a size of 0, GetPath returns the number of points. An empty path or an error is
       printed as that answer, 0 or -1, without points. */
    int n = GetPath(dc, NULL, NULL, 0);
    int got = n > 0 && n <= 400 ? GetPath(dc, pts, types, n) : n;
    printf("= %d", got);
    for (int i = 0; i < got; ++i) printf(" %ld,%ld,%d", pts[i].x, pts[i].y, types[i]);
    printf("\n");
}

/* Each call returns a new pen that the caller has to delete. The index is what the rows print
   after "pen": thin solid, dotted, 3 wide, then three geometric ones that differ in caps and
   joins. */
static HPEN path_pen(int p) {
    LOGBRUSH lb = {BS_SOLID, RGB(200, 0, 0), 0};
    switch (p) {
    case 0: return CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
    case 1: return CreatePen(PS_DOT, 1, RGB(200, 0, 0));
    case 2: return CreatePen(PS_SOLID, 3, RGB(200, 0, 0));
    case 3: return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 5, &lb, 0, NULL);
    case 4: return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 4, &lb, 0, NULL);
    default: return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 5, &lb, 0, NULL);
    }
}

static void paths(void) {
    HDC dc = CreateCompatibleDC(NULL);
    void *bits;
    HBITMAP bm = dib(40, 30, 24, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(dc, bm);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ ob = SelectObject(dc, blue);
    SetBkColor(dc, RGB(255, 255, 0));
    /* the points and types a path holds, and the current position after it;
       then the same path flattened */
    for (int k = 0; k < PATH_RECIPES; ++k) {
        POINT pos;
        /* The reset has to come before BeginPath, since the move it makes would otherwise be
           recorded as part of the path. */
        path_reset(dc);
        BeginPath(dc);
        path_recipe(dc, k);
        EndPath(dc);
        GetCurrentPositionEx(dc, &pos);
        printf("G %s pos %ld %ld ", path_names[k], pos.x, pos.y);
        print_path(dc);
        printf("F %s ", path_names[k]);
        /* Replaces the curves of the path by short lines in place. This is why the original points
           are printed first; reading a path does not use it up. */
        FlattenPath(dc);
        print_path(dc);
        /* Neither printing nor flattening discards the path, so it is dropped explicitly before
           the next recipe. */
        AbortPath(dc);
    }
    path_reset(dc);
    /* paths as regions, both fill modes */
    for (int k = 0; k < PATH_RECIPES; ++k)
        for (int mode = ALTERNATE; mode <= WINDING; ++mode) {
            path_reset(dc);
            SetPolyFillMode(dc, mode);
            BeginPath(dc);
            path_recipe(dc, k);
            EndPath(dc);
            printf("R %s mode %d ", path_names[k], mode);
            /* PathToRegion uses the path up and reads the fill mode of the DC. The shape function
               prints the region, deletes it, and prints -1 if there is none. */
            shape(PathToRegion(dc));
        }
    /* stroked, filled and both, on a 40 x 30 white surface */
    for (int k = 0; k < PATH_RECIPES; ++k)
        for (int op = 0; op < 3; ++op)
            for (int p = 0; p < 6; ++p)
                for (int mode = ALTERNATE; mode <= WINDING; ++mode) {
                    /* Combinations that would only repeat a row are left out: 6 strokes, 2 fills
                       and 6 rows of both remain for each recipe, 224 rows for the 16 recipes. */
                    if (op == 0 && mode == WINDING) continue; /* strokes take no fill mode */
                    if (op == 1 && p) continue;               /* fills take no pen */
                    if (op == 2 && p != 0 && p != 2 && p != 3) continue;
                    path_reset(dc);
                    /* One bitmap serves all rows, so it is made white again before each drawing. */
                    memset(bits, 0xFF, (size_t)stride(40, 24) * 30);
                    HPEN hp = path_pen(p);
                    HGDIOBJ op0 = SelectObject(dc, hp);
                    SetPolyFillMode(dc, mode);
                    BeginPath(dc);
                    path_recipe(dc, k);
                    EndPath(dc);
                    /* Each of the three calls ends the path by using it up, so no AbortPath is
                       needed here. The strokes use the pen and the fills the blue brush selected
                       at the start. */
                    BOOL ok = op == 0 ? StrokePath(dc) : op == 1 ? FillPath(dc) : StrokeAndFillPath(dc);
                    GdiFlush();
                    printf("D %s %s pen %d mode %d ok %d ", op == 0 ? "stroke" : op == 1 ? "fill" : "strokefill",
                           path_names[k], p, mode, ok);
                    dumpruns(bits, 40, 30);
                    SelectObject(dc, op0);
                    DeleteObject(hp);
                }
    /* paths as clip regions */
    for (int k = 0; k < 3; ++k)
        for (int how = 0; how < 4; ++how) {
            static const int recipes[] = {4, 9, 1};
            static const int modes[] = {RGN_COPY, RGN_AND, RGN_DIFF, RGN_XOR};
            path_reset(dc);
            memset(bits, 0xFF, (size_t)stride(40, 24) * 30);
            SetPolyFillMode(dc, k == 1 ? WINDING : ALTERNATE);
            /* Gives the modes something to combine with: a clip of rows 10 to 24. It is set before
               the path begins. */
            IntersectClipRect(dc, 0, 10, 40, 25);
            BeginPath(dc);
            path_recipe(dc, recipes[k]);
            EndPath(dc);
            BOOL ok = SelectClipPath(dc, modes[how]);
            /* The clip itself cannot be seen, so the whole surface is filled through it and the
               blue pixels show its shape. */
            PatBlt(dc, 0, 0, 40, 30, PATCOPY);
            GdiFlush();
            printf("D clippath %s how %d ok %d ", path_names[recipes[k]], modes[how], ok);
            dumpruns(bits, 40, 30);
            /* Removes the clip, because the next IntersectClipRect would otherwise cut it down
               further instead of starting from the whole surface. */
            SelectClipRgn(dc, NULL);
        }
    /* answers of the path calls in and out of order */
    {
        POINT pts[8];
        BYTE types[8];
        /* Exactly 24 answers are stored below, so the array is full; a further one needs more
           room. */
        int r[24], n = 0;
        path_reset(dc);
        /* Some of the calls below draw, and the pixels are printed after the answers. They show
           which strokes and fills really happened. */
        memset(bits, 0xFF, (size_t)stride(40, 24) * 30);
        r[n++] = EndPath(dc);
        r[n++] = StrokePath(dc);
        r[n++] = FillPath(dc);
        r[n++] = CloseFigure(dc);
        r[n++] = GetPath(dc, NULL, NULL, 0);
        r[n++] = AbortPath(dc);
        r[n++] = BeginPath(dc);
        r[n++] = LineTo(dc, 30, 20);
        r[n++] = StrokePath(dc);         /* still open */
        r[n++] = GetPath(dc, NULL, NULL, 0);
        r[n++] = BeginPath(dc);          /* starts over */
        r[n++] = GetPath(dc, NULL, NULL, 0);
        MoveToEx(dc, 1, 1, NULL);
        LineTo(dc, 5, 9);
        r[n++] = CloseFigure(dc);
        r[n++] = EndPath(dc);
        r[n++] = GetPath(dc, pts, types, 1); /* too small */
        r[n++] = GetPath(dc, pts, types, 8);
        r[n++] = StrokePath(dc);
        r[n++] = GetPath(dc, NULL, NULL, 0); /* gone */
        BeginPath(dc);
        Rectangle(dc, 2, 2, 9, 9);
        r[n++] = AbortPath(dc);
        r[n++] = GetPath(dc, NULL, NULL, 0);
        BeginPath(dc);
        Rectangle(dc, 2, 2, 9, 9);
        EndPath(dc);
        /* Saving the DC saves the path with it. FillPath then uses up the current one, and
           restoring brings the saved copy back, which the last answer checks through its number of
           points. */
        r[n++] = SaveDC(dc);
        r[n++] = FillPath(dc);
        r[n++] = RestoreDC(dc, -1);
        r[n++] = GetPath(dc, NULL, NULL, 0); /* the saved path is back */
        AbortPath(dc);
        GdiFlush();
        printf("S answers =");
        for (int i = 0; i < n; ++i) printf(" %d", r[i]);
        printf(" ");
        dumpruns(bits, 40, 30);
    }
    SelectObject(dc, ob);
    DeleteObject(blue);
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}

/* ---- metafiles ------------------------------------------------------------ */

/* The calls of one metafile scene, the same on a recording DC and any other. */
static void meta_scene(HDC dc, int scene) {
    /* The objects are made by each call and not shared, so a metafile records their creation
       within the scene. The function may leave selections, clips and modes changed on the DC;
       callers drawing on a real surface wrap it in SaveDC and RestoreDC. */
    HPEN red = CreatePen(PS_SOLID, 1, RGB(200, 0, 0)), wide = CreatePen(PS_SOLID, 3, RGB(0, 100, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255)), green = CreateSolidBrush(RGB(0, 160, 0));
    static const POINT star[] = {{20, 2}, {28, 27}, {6, 11}, {34, 11}, {12, 27}};
    static const POINT zig[] = {{2, 2}, {12, 25}, {20, 5}, {37, 28}};
    switch (scene) {
    case 0: /* shapes */
        SelectObject(dc, red), SelectObject(dc, blue);
        Rectangle(dc, 3, 3, 15, 12);
        Ellipse(dc, 18, 3, 35, 14);
        SelectObject(dc, green);
        SetPolyFillMode(dc, WINDING);
        Polygon(dc, star, 5);
        SelectObject(dc, wide);
        Polyline(dc, zig, 4);
        MoveToEx(dc, 1, 28, NULL), LineTo(dc, 38, 20);
        break;
    case 1: /* objects made, selected again and deleted */
        SelectObject(dc, red), SelectObject(dc, blue);
        Rectangle(dc, 2, 2, 12, 10);
        SelectObject(dc, wide);
        DeleteObject(red);
        /* The pen has been deleted in the middle of the scene, after another was selected. The
           null keeps the clean-up at the end from deleting the handle a second time, when it may
           already name a new object. */
        red = NULL;
        Rectangle(dc, 14, 2, 24, 10);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, green);
        Rectangle(dc, 26, 2, 36, 10);
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, blue);
        Rectangle(dc, 2, 14, 20, 28);
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        break;
    case 2: /* state: levels, mapping, ROP2, colours */
        SelectObject(dc, red), SelectObject(dc, blue);
        /* The mapping is set between SaveDC and RestoreDC, so it holds for one rectangle only.
           Both directions are doubled: (1,1)-(9,7) is drawn as (2,2)-(18,14). */
        SaveDC(dc);
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 20, 15, NULL);
        SetViewportExtEx(dc, 40, 30, NULL);
        Rectangle(dc, 1, 1, 9, 7);
        RestoreDC(dc, -1);
        /* An operation that reads the destination, so the second rectangle mixes with what the
           first has left there. */
        SetROP2(dc, R2_NOTXORPEN);
        Rectangle(dc, 5, 5, 30, 25);
        SetROP2(dc, R2_COPYPEN);
        /* With the window origin at (-3, -2), logical (0, 0) lands on device (3, 2), and the
           second pixel on (33, 22). */
        SetWindowOrgEx(dc, -3, -2, NULL);
        SetPixel(dc, 0, 0, RGB(1, 2, 3));
        SetPixel(dc, 30, 20, RGB(250, 128, 7));
        SetWindowOrgEx(dc, 0, 0, NULL);
        SelectObject(dc, green);
        PatBlt(dc, 32, 2, 6, 8, PATCOPY);
        PatBlt(dc, 30, 4, 8, 3, DSTINVERT);
        break;
    case 3: /* clipping */
        SelectObject(dc, GetStockObject(NULL_PEN)), SelectObject(dc, green);
        IntersectClipRect(dc, 5, 4, 33, 26);
        ExcludeClipRect(dc, 12, 10, 20, 18);
        /* Without a pen the shape is one pixel smaller, so 41 by 31 covers the whole 40 x 30
           surface. Only the clip limits what is seen. */
        Rectangle(dc, 0, 0, 41, 31);
        SelectObject(dc, blue);
        SaveDC(dc);
        IntersectClipRect(dc, 0, 0, 20, 15);
        Ellipse(dc, 2, 2, 38, 28);
        RestoreDC(dc, -1);
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        break;
    case 4: { /* DIBs and blits */
        static const BYTE px[3][12] = {{0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0},
                                       {255, 255, 255, 0, 255, 255, 255, 0, 255, 128, 128, 128},
                                       {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}};
        /* The height is positive, so the first row of px is the bottom one. Four pixels of 3 bytes
           are 12 bytes, a multiple of 4, so the rows need no padding. */
        BITMAPINFO bi;
        memset(&bi, 0, sizeof bi);
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = 4, bi.bmiHeader.biHeight = 3, bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 24;
        StretchDIBits(dc, 2, 2, 16, 12, 0, 0, 4, 3, px, &bi, DIB_RGB_COLORS, SRCCOPY);
        SetDIBitsToDevice(dc, 22, 3, 4, 3, 0, 0, 0, 3, px, &bi, DIB_RGB_COLORS);
        void *bits;
        /* The source is always a memory DC with its own bitmap, even when dc records a metafile. A
           recorded blit has to carry these pixels with it, because the bitmap is deleted before
           the scene ends. */
        HDC src = CreateCompatibleDC(NULL);
        HBITMAP sb = dib(6, 5, 24, &bits, NULL, 0);
        for (int i = 0; i < stride(6, 24) * 5; ++i) ((BYTE *)bits)[i] = (BYTE)(i * 29 + 7);
        HGDIOBJ old = SelectObject(src, sb);
        BitBlt(dc, 28, 20, 6, 5, src, 0, 0, SRCCOPY);
        StretchBlt(dc, 2, 18, 12, 10, src, 0, 0, 6, 5, SRCCOPY);
        SelectObject(src, old);
        DeleteObject(sb);
        DeleteDC(src);
        break;
    }
    case 5: { /* regions */
        HRGN a = CreateRectRgn(3, 3, 20, 14), b = CreateEllipticRgn(12, 8, 36, 27);
        CombineRgn(a, a, b, RGN_OR);
        FillRgn(dc, a, green);
        SelectObject(dc, blue);
        PaintRgn(dc, b);
        FrameRgn(dc, a, (HBRUSH)GetStockObject(BLACK_BRUSH), 2, 1);
        InvertRgn(dc, b);
        /* The clip stays set when the scene ends. Directly drawn scenes lose it through RestoreDC;
           in a metafile it is part of the recording. */
        SelectClipRgn(dc, b);
        PatBlt(dc, 0, 0, 40, 15, BLACKNESS);
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(a), DeleteObject(b);
        break;
    }
    case 6: { /* text: records only, the glyphs are anti-aliased */
        LOGFONTA lf;
        memset(&lf, 0, sizeof lf);
        lf.lfHeight = -12;
        strcpy(lf.lfFaceName, "Liberation Sans");
        HFONT f = CreateFontIndirectA(&lf);
        HGDIOBJ old = SelectObject(dc, f);
        SetTextColor(dc, RGB(0, 0, 160));
        SetBkMode(dc, TRANSPARENT);
        SetTextAlign(dc, TA_LEFT | TA_TOP);
        TextOutA(dc, 2, 2, "Yx", 2);
        SelectObject(dc, old);
        DeleteObject(f);
        break;
    }
    }
    if (red) DeleteObject(red);
    DeleteObject(wide), DeleteObject(blue), DeleteObject(green);
}

static void hexdump(const BYTE *p, UINT n) {
    printf("=");
    printf(" ");
    for (UINT i = 0; i < n; ++i) printf("%02X", p[i]);
    printf("\n");
}

/* Each scene recorded by WMF and EMF DCs: the record sequence, the bytes, and
 * the pixels each plays to on a 40 x 30 white surface; D: drawn directly. */
static void metafiles(void) {
    static const char *names[] = {"shapes", "objects", "state", "clip", "dib", "regions", "text"};
    HDC screen = GetDC(NULL);
    /* The frame is in hundredths of a millimetre, so 256 x 192 pixels are converted by way of the
       screen's size in millimetres. With 1024 pixels on 320 mm the width would be 256 * 320 * 100
       / 1024 = 8000. The screen's values are part of the result, so the EMF bytes depend on them. */
    const RECT frame = {0, 0, 256 * GetDeviceCaps(screen, HORZSIZE) * 100 / GetDeviceCaps(screen, HORZRES),
                        192 * GetDeviceCaps(screen, VERTSIZE) * 100 / GetDeviceCaps(screen, VERTRES)};
    ReleaseDC(NULL, screen);
    HDC dc = CreateCompatibleDC(NULL);
    for (int s = 0; s < 7; ++s) {
        void *bits;
        HBITMAP bm = dib(40, 30, 24, &bits, NULL, 0);
        HGDIOBJ old = SelectObject(dc, bm);
        /* directly */
        memset(bits, 0xFF, (size_t)stride(40, 24) * 30);
        /* The scene may change any state of the DC. Save and restore keep it from reaching the
           playbacks below, which share the DC and must start from the same defaults. */
        SaveDC(dc);
        meta_scene(dc, s);
        RestoreDC(dc, -1);
        printf("D %s ", names[s]);
        dumpruns(bits, 40, 30);
        /* WMF */
        HDC rec = CreateMetaFileA(NULL);
        meta_scene(rec, s);
        HMETAFILE mf = CloseMetaFile(rec);
        /* The first call gives the size, the second copies the bytes; the metafile itself stays
           valid and is played afterwards. */
        UINT n = GetMetaFileBitsEx(mf, 0, NULL);
        BYTE *b = (BYTE *)malloc(n);
        GetMetaFileBitsEx(mf, n, b);
        printf("W %s =", names[s]);
        /* The records begin after the 18-byte header. Each starts with its size in 16-bit words,
           as 32 bits, followed by the 16-bit function number, which is what the row lists. */
        for (UINT at = 18; at + 6 <= n;) {
            const DWORD words = b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (DWORD)b[at + 3] << 24;
            printf("%s%04X", at == 18 ? " " : ",", b[at + 4] | b[at + 5] << 8);
            /* Size and function alone take 3 words, so a smaller size is no valid record. A size
               of 0 would keep the loop at the same place for good. */
            if (words < 3) break;
            at += words * 2;
        }
        printf("\n");
        if (s != 6) { /* text: Wine leaves parts of the font record uninitialised */
            printf("BW %s ", names[s]);
            hexdump(b, n);
        }
        free(b);
        /* The surface still shows the direct drawing and has to be white again, or a playback that
           drew nothing would look right. */
        memset(bits, 0xFF, (size_t)stride(40, 24) * 30);
        SaveDC(dc);
        PlayMetaFile(dc, mf);
        RestoreDC(dc, -1);
        printf("PW %s ", names[s]);
        dumpruns(bits, 40, 30);
        DeleteMetaFile(mf);
        /* EMF: the frame is 256 x 192 pixels of the screen, played 1:1 */
        rec = CreateEnhMetaFileA(NULL, NULL, &frame, NULL);
        meta_scene(rec, s);
        HENHMETAFILE emf = CloseEnhMetaFile(rec);
        n = GetEnhMetaFileBits(emf, 0, NULL);
        b = (BYTE *)malloc(n);
        GetEnhMetaFileBits(emf, n, b);
        printf("E %s =", names[s]);
        /* EMF records start with a 32-bit type and a 32-bit size that counts bytes, not words as
           in a WMF. The file header is itself the first record, so the walk begins at 0. */
        for (UINT at = 0; at + 8 <= n;) {
            const DWORD type = *(const DWORD *)(b + at), size = *(const DWORD *)(b + at + 4);
            printf("%s%lu", at ? "," : " ", (unsigned long)type);
            /* The same guard as for the WMF: a record is at least its own 8 bytes long, and a
               smaller size would not move the walk on properly. */
            if (size < 8) break;
            at += size;
        }
        printf("\n");
        if (s != 6) {
            printf("BE %s ", names[s]);
            hexdump(b, n);
        }
        free(b);
        memset(bits, 0xFF, (size_t)stride(40, 24) * 30);
        /* The rectangle has the frame's size in pixels, so the picture is played without scaling.
           Only the part within the 40 x 30 bitmap is seen. */
        const RECT all = {0, 0, 256, 192};
        SaveDC(dc);
        PlayEnhMetaFile(dc, emf, &all);
        RestoreDC(dc, -1);
        printf("PE %s ", names[s]);
        dumpruns(bits, 40, 30);
        DeleteEnhMetaFile(emf);
        SelectObject(dc, old);
        DeleteObject(bm);
    }
    DeleteDC(dc);
}

/* ---- world transforms, user-styled pens and widened paths in EMFs ------- */

/* The scenes of wide pens, text, bitmaps, regions and pattern pens under
 * world transforms (xform_scene 7 and on). */
static void set_xform(HDC dc, float m11, float m12, float m21, float m22, float dx, float dy) {
    XFORM x;
    x.eM11 = m11, x.eM12 = m12, x.eM21 = m21, x.eM22 = m22, x.eDx = dx, x.eDy = dy;
    /* World transforms are accepted only in the advanced graphics mode, so it has to be set first.
       A point then goes to x' = m11 x + m21 y + dx and y' = m12 x + m22 y + dy. */
    SetGraphicsMode(dc, GM_ADVANCED);
    SetWorldTransform(dc, &x);
}

/* A wide pen made here goes back through pen and is deleted by xform_scene, once that has selected
   stock objects in its place. Scenes that leave pen alone delete what they create themselves. */
static void xform_scene2(HDC dc, int s, HPEN *pen) {
    static const POINT zig[] = {{2, 2}, {10, 22}, {18, 6}, {30, 20}};
    LOGBRUSH lb = {BS_SOLID, RGB(0, 120, 0), 0};
    switch (s) {
    case 7: /* a wide flat, mitred pen and a cosmetic one under a rotation */
        /* A rotation by 30 degrees: the first point (2, 2) goes to x = 1.73 - 1 + 14 = 14.73 and y
           = 1 + 1.73 + 1 = 3.73. */
        set_xform(dc, 0.8660254f, 0.5f, -0.5f, 0.8660254f, 14, 1);
        *pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 4, &lb, 0, NULL);
        SelectObject(dc, *pen);
        Polyline(dc, zig, 4);
        Rectangle(dc, 4, 26, 24, 34);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        MoveToEx(dc, 30, 2, NULL);
        LineTo(dc, 30, 30);
        break;
    case 8: /* a wide round pen under a shear and a scale */
        /* Across, the scale of 1.5 and half of y add up; down, only the offset is added. The point
           (10, 22) goes to x = 15 + 11 + 1 = 27 and y = 23. */
        set_xform(dc, 1.5f, 0, 0.5f, 1, 1, 1);
        *pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 3, &lb, 0, NULL);
        SelectObject(dc, *pen);
        Polyline(dc, zig, 4);
        Rectangle(dc, 2, 26, 18, 36);
        break;
    case 9: /* text under a rotation, on an opaque clipping box (aligned on the baseline:
             * Wine 8.0 moves turned text for TA_TOP along the device's y axis) */
    case 10: { /* text under a shear, with an escapement of its own (transparent: Wine 8.0 puts
              * the cell of an opaque background elsewhere under a transform) */
        HFONT f = CreateFontA(-14, 0, s == 10 ? 900 : 0, s == 10 ? 900 : 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0,
                              NONANTIALIASED_QUALITY, 0, "Liberation Sans");
        /* Scene 10 has an escapement and an orientation of 900 tenths of a degree, so its text
           runs upwards before the transform is applied. Smoothing is off, so the glyphs are made
           of plain text colour. */
        HGDIOBJ of = SelectObject(dc, f);
        if (s == 9) set_xform(dc, 0.8660254f, 0.5f, -0.5f, 0.8660254f, 12, 2);
        else set_xform(dc, 1, 0, -0.5f, 1, 20, 0);
        SetTextColor(dc, RGB(0, 0, 200));
        SetBkColor(dc, RGB(255, 255, 0));
        if (s == 9) {
            const RECT box = {0, 4, 22, 19};
            SetBkMode(dc, TRANSPARENT);
            SetTextAlign(dc, TA_BASELINE);
            /* ETO_OPAQUE fills the box with the background colour even though the background mode
               is transparent, and ETO_CLIPPED cuts the text at the box. The text coordinate is the
               baseline because of the alignment set before. */
            ExtTextOutA(dc, 2, 16, ETO_OPAQUE | ETO_CLIPPED, &box, "Yxa", 3, NULL);
        } else {
            SetBkMode(dc, TRANSPARENT);
            TextOutA(dc, 8, 36, "Yxa", 3);
        }
        SelectObject(dc, of);
        DeleteObject(f);
        break;
    }
    case 11: { /* bitmaps under a rotation */
        static const BYTE px[4][6] = {{1, 1, 2, 2, 3, 3}, {1, 0, 0, 0, 0, 3}, {4, 0, 0, 0, 0, 2}, {4, 4, 5, 5, 2, 2}};
        static const COLORREF pal[6] = {0xFFFFFF, RGB(200, 0, 0), RGB(0, 0, 200), RGB(0, 120, 0), RGB(0, 0, 0),
                                        RGB(200, 0, 200)};
        /* At 32 bits without compression there is no colour table, so the pixels follow the header
           directly and the structure can pass as a BITMAPINFO. */
        struct {
            BITMAPINFOHEADER h;
            DWORD bits[6 * 4];
        } bi;
        memset(&bi, 0, sizeof bi);
        bi.h.biSize = sizeof bi.h, bi.h.biWidth = 6, bi.h.biHeight = -4, bi.h.biPlanes = 1, bi.h.biBitCount = 32;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const COLORREF c = pal[px[y][x]];
                /* A COLORREF has red in its lowest byte and a DIB pixel has blue there, so the
                   channels are moved: RGB(200, 0, 0), which is 0x0000C8, becomes 0xC80000. */
                bi.bits[y * 6 + x] = (DWORD)GetRValue(c) << 16 | (DWORD)GetGValue(c) << 8 | GetBValue(c);
            }
        set_xform(dc, 0.8660254f, 0.5f, -0.5f, 0.8660254f, 16, 0);
        StretchDIBits(dc, 2, 2, 18, 12, 0, 0, 6, 4, bi.bits, (BITMAPINFO *)&bi, DIB_RGB_COLORS, SRCCOPY);
        SetDIBitsToDevice(dc, 22, 20, 6, 4, 0, 0, 0, 4, bi.bits, (BITMAPINFO *)&bi, DIB_RGB_COLORS);
        break;
    }
    case 12: { /* regions under a rotation */
        HRGN a = CreateRectRgn(2, 2, 14, 10), b = CreateRectRgn(8, 6, 20, 16), c = CreateRectRgn(24, 4, 32, 22);
        HBRUSH g = CreateSolidBrush(RGB(0, 120, 0));
        CombineRgn(a, a, b, RGN_OR);
        /* The regions are made and joined before the transform is set; the painting calls then
           take their coordinates as logical ones and turn them. */
        set_xform(dc, 0.8660254f, 0.5f, -0.5f, 0.8660254f, 14, 2);
        FillRgn(dc, a, g);
        FrameRgn(dc, c, g, 2, 1);
        PaintRgn(dc, b);
        /* Moves the region itself, so it may only follow the fill that needed the old place. The
           inversion then falls 18 units lower. */
        OffsetRgn(a, 0, 18);
        InvertRgn(dc, a);
        DeleteObject(a), DeleteObject(b), DeleteObject(c), DeleteObject(g);
        break;
    }
    case 15: { /* clipping rectangles and pixels under a rotation */
        HBRUSH g = CreateSolidBrush(RGB(0, 120, 0));
        set_xform(dc, 0.8660254f, 0.5f, -0.5f, 0.8660254f, 14, 1);
        IntersectClipRect(dc, 2, 2, 30, 30);
        ExcludeClipRect(dc, 8, 8, 16, 14);
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, g);
        Rectangle(dc, 0, 0, 40, 40);
        /* The clip is lifted so that the two pixels test the transform of a single point and do
           not depend on the edges of the clip. */
        SelectClipRgn(dc, NULL);
        SetPixelV(dc, 20, 10, RGB(200, 0, 0));
        SetPixelV(dc, 2, 20, RGB(0, 0, 200));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(g);
        break;
    }
    case 16: /* a one-bit DIB pattern brush: its colour table */
    case 17: { /* a one-bit bitmap's pattern brush: the text and background colours */
        static const WORD checker[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
        /* A packed DIB: header, colour table and pixels without gaps, as the brush function
           expects them. A row of 8 one-bit pixels is padded to 32 bits, hence one DWORD each. */
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD c[2];
            DWORD rows[8];
        } pk;
        HBITMAP mono = CreateBitmap(8, 8, 1, 1, checker);
        HBRUSH b;
        RECT r = {2, 3, 30, 21};
        memset(&pk, 0, sizeof pk);
        pk.h.biSize = sizeof pk.h, pk.h.biWidth = 8, pk.h.biHeight = 8, pk.h.biPlanes = 1, pk.h.biBitCount = 1;
        pk.c[0].rgbRed = 200, pk.c[1].rgbBlue = 200;
        /* The pixels of a row are in the lowest byte, which comes first in memory. Three rows
           differ from the other five, so it can be seen that the DIB is bottom-up and these three
           are the lowest. */
        for (int i = 0; i < 8; ++i) pk.rows[i] = i < 3 ? 0xF0 : 0x3C;
        b = s == 16 ? CreateDIBPatternBrushPt(&pk, DIB_RGB_COLORS) : CreatePatternBrush(mono);
        SetTextColor(dc, RGB(0, 120, 0));
        SetBkColor(dc, RGB(255, 255, 0));
        FillRect(dc, &r, b);
        DeleteObject(b), DeleteObject(mono);
        break;
    }
    case 13: /* pens of pattern brushes, straight and under a rotation */
    case 14: {
        static const WORD checker[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD c[2];
            DWORD rows[4];
        } pk;
        memset(&pk, 0, sizeof pk);
        pk.h.biSize = sizeof pk.h, pk.h.biWidth = 4, pk.h.biHeight = 4, pk.h.biPlanes = 1, pk.h.biBitCount = 1;
        pk.c[0].rgbRed = 200, pk.c[1].rgbBlue = 200;
        /* Of each row only the top four bits count: 0x30 is 0011 and 0xC0 is 1100, which makes a
           checkerboard of 2 x 2 squares in red and blue. */
        pk.rows[0] = pk.rows[1] = 0x30, pk.rows[2] = pk.rows[3] = 0xC0;
        HBITMAP mono = CreateBitmap(8, 8, 1, 1, checker);
        /* For a packed DIB the last field holds its address and the colour field says how to read
           its table; for a bitmap pattern the last field is the handle. Both sources stay alive
           until the pens have been made and used. */
        LOGBRUSH dibb = {BS_DIBPATTERNPT, DIB_RGB_COLORS, (ULONG_PTR)&pk}, patb = {BS_PATTERN, 0, (ULONG_PTR)mono};
        HPEN p1 = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 6, &dibb, 0, NULL);
        HPEN p2 = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 5, &patb, 0, NULL);
        SetTextColor(dc, RGB(0, 120, 0));
        SetBkColor(dc, RGB(255, 255, 0));
        /* The two scenes share everything else, so their rows differ by this rotation alone. */
        if (s == 14) set_xform(dc, 0.8660254f, 0.5f, -0.5f, 0.8660254f, 14, 1);
        SelectObject(dc, p1);
        Polyline(dc, zig, 4);
        SelectObject(dc, p2);
        MoveToEx(dc, 4, 32, NULL);
        LineTo(dc, 40, 32);
        { /* a hatched pen, its background transparent */
            LOGBRUSH hb = {BS_HATCHED, RGB(0, 0, 255), HS_DIAGCROSS};
            HPEN p3 = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 7, &hb, 0, NULL);
            SetBkMode(dc, TRANSPARENT);
            SelectObject(dc, p3);
            MoveToEx(dc, 34, 4, NULL);
            LineTo(dc, 44, 24);
            SelectObject(dc, GetStockObject(BLACK_PEN));
            DeleteObject(p3);
        }
        /* The pens have to leave the DC before they are deleted. The bitmap goes last, after the
           pen made from it. */
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(p1), DeleteObject(p2), DeleteObject(mono);
        break;
    }
    }
}

/* Selects a thin red pen and a blue brush, then draws scene s; from 7 on the drawing is done by
   xform_scene2. The transform stays set on return, so a caller with a real surface restores the DC
   itself. */
static void xform_scene(HDC dc, int s) {
    static const POINT zig[] = {{3, 3}, {14, 30}, {26, 8}, {44, 34}};
    static const POINT tri[] = {{4, 18}, {20, 16}, {10, 28}};
    HPEN red = CreatePen(PS_SOLID, 1, RGB(200, 0, 0)), pen = NULL;
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    LOGBRUSH lb = {BS_SOLID, RGB(0, 120, 0), 0};
    XFORM x;
    SelectObject(dc, red);
    SelectObject(dc, blue);
    switch (s) {
    case 0: /* rotated 30 degrees, moved right */
        SetGraphicsMode(dc, GM_ADVANCED);
        x.eM11 = 0.8660254f, x.eM12 = 0.5f, x.eM21 = -0.5f, x.eM22 = 0.8660254f, x.eDx = 20, x.eDy = 1;
        SetWorldTransform(dc, &x);
        Rectangle(dc, 2, 2, 24, 14);
        Polygon(dc, tri, 3);
        MoveToEx(dc, 0, 30, NULL);
        LineTo(dc, 26, 34);
        break;
    case 1: { /* sheared (Wine 8.0 draws ellipses and arcs unsheared: none here) */
        static const POINT bez[] = {{2, 20}, {10, 10}, {20, 36}, {30, 24}};
        SetGraphicsMode(dc, GM_ADVANCED);
        x.eM11 = 1, x.eM12 = 0, x.eM21 = 0.5f, x.eM22 = 1, x.eDx = 2, x.eDy = 2;
        SetWorldTransform(dc, &x);
        Rectangle(dc, 1, 1, 26, 14);
        Polygon(dc, tri, 3);
        PolyBezier(dc, bez, 4);
        break;
    }
    case 2: /* a scale, then a rotation of 90 degrees multiplied on the right */
        SetGraphicsMode(dc, GM_ADVANCED);
        x.eM11 = 1.25f, x.eM12 = 0, x.eM21 = 0, x.eM22 = 1, x.eDx = 0, x.eDy = 0;
        SetWorldTransform(dc, &x);
        x.eM11 = 0, x.eM12 = 1, x.eM21 = -1, x.eM22 = 0, x.eDx = 40, x.eDy = 2;
        /* Multiplying on the right applies the new matrix after the one already set. The corner
           (20, 12) is first scaled to (25, 12) and then turned to (-12 + 40, 25 + 2) = (28, 27).
           In the other order the rotated picture would be stretched. */
        ModifyWorldTransform(dc, &x, MWT_RIGHTMULTIPLY);
        Rectangle(dc, 1, 1, 20, 12);
        Polyline(dc, zig, 3);
        break;
    case 3: { /* a cosmetic pen of a user style */
        /* Lengths of dash, gap, dash, gap. The count passed to ExtCreatePen has to match the
           array. */
        static const DWORD style[] = {3, 2, 1, 2};
        pen = ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &lb, 4, style);
        SelectObject(dc, pen);
        Polyline(dc, zig, 4);
        MoveToEx(dc, 2, 38, NULL);
        LineTo(dc, 46, 38);
        break;
    }
    case 4: { /* a wide pen of a user style, flat ends */
        /* For a geometric pen the lengths are logical units: 6 drawn, 3 left out. The flat caps
           matter, since wider ones would grow into the gaps. */
        static const DWORD style[] = {6, 3};
        pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, 3, &lb, 2, style);
        SelectObject(dc, pen);
        MoveToEx(dc, 2, 5, NULL);
        LineTo(dc, 46, 5);
        MoveToEx(dc, 4, 12, NULL);
        LineTo(dc, 4, 38);
        MoveToEx(dc, 10, 14, NULL);
        LineTo(dc, 44, 36);
        break;
    }
    case 5: /* a path widened by a round pen, filled */
        pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 5, &lb, 0, NULL);
        SelectObject(dc, pen);
        BeginPath(dc);
        Polyline(dc, zig, 4);
        EndPath(dc);
        /* WidenPath replaces the path by the outline that the selected pen would draw. The pen
           therefore has to be selected before this call. The fill then uses the blue brush, so the
           green of the pen does not appear. */
        WidenPath(dc);
        FillPath(dc);
        break;
    case 6: /* widened by a flat, mitred pen, then stroked thin */
        pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 6, &lb, 0, NULL);
        SelectObject(dc, pen);
        BeginPath(dc);
        Polyline(dc, zig, 4);
        EndPath(dc);
        WidenPath(dc);
        /* The thin pen is selected only after the widening, which still needed the wide one. The
           outline of the widened path is then stroked in red. */
        SelectObject(dc, red);
        StrokeAndFillPath(dc);
        break;
    default:
        xform_scene2(dc, s, &pen);
        break;
    }
    /* Puts stock objects into the DC so that the ones made here are free to be deleted. On a
       recording DC these selections become records too. */
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    if (pen) DeleteObject(pen);
    DeleteObject(red), DeleteObject(blue);
}

/* Each scene drawn directly (D) and recorded into an EMF (BE, its bytes) on a
 * 48 x 40 white surface; PE: the EMF played (frame 256 x 192 screen pixels). */
static void metaxform(void) {
    static const char *names[] = {"rotate",     "shear",     "modify",      "userstyle",  "widestyle",
                                  "widen-round", "widen-miter", "widepen-rotate", "widepen-shear", "text-rotate",
                                  "text-shear", "bitmap-rotate", "region-rotate", "patternpen", "patternpen-rotate",
                                  "clip-rotate", "dibbrush", "monobrush"};
    HDC screen = GetDC(NULL);
    const RECT frame = {0, 0, 256 * GetDeviceCaps(screen, HORZSIZE) * 100 / GetDeviceCaps(screen, HORZRES),
                        192 * GetDeviceCaps(screen, VERTSIZE) * 100 / GetDeviceCaps(screen, VERTRES)};
    ReleaseDC(NULL, screen);
    HDC dc = CreateCompatibleDC(NULL);
    /* The names and the case numbers of the two scene functions go together; 18 is the length of
       the list. */
    for (int s = 0; s < 18; ++s) {
        void *bits;
        HBITMAP bm = dib(48, 40, 24, &bits, NULL, 0);
        HGDIOBJ old = SelectObject(dc, bm);
        memset(bits, 0xFF, (size_t)stride(48, 24) * 40);
        /* Restoring the DC also takes back the world transform and the graphics mode, without
           which the next drawing would still be turned. */
        SaveDC(dc);
        xform_scene(dc, s);
        RestoreDC(dc, -1);
        printf("D %s ", names[s]);
        dumpruns(bits, 48, 40);
        HDC rec = CreateEnhMetaFileA(NULL, NULL, &frame, NULL);
        xform_scene(rec, s);
        HENHMETAFILE emf = CloseEnhMetaFile(rec);
        UINT n = GetEnhMetaFileBits(emf, 0, NULL);
        BYTE *b = (BYTE *)malloc(n);
        GetEnhMetaFileBits(emf, n, b);
        /* Wine leaves the bytes after the LOGFONTW of EMR_EXTCREATEFONTINDIRECTW
         * unset: zeroed, so that the table is the same on every run */
        for (UINT at = 0; at + 8 <= n;) {
            const DWORD type = *(const DWORD *)(b + at), size = *(const DWORD *)(b + at + 4);
            /* A size below 8 would stall the walk, and one beyond the remaining bytes would let
               the clearing below write past the buffer. */
            if (size < 8 || size > n - at) break;
            /* Type, size and object index take 12 bytes and the LOGFONTW after them 92, so the
               clearing starts at offset 104 of the record. It changes only the copy to be printed;
               the metafile played below keeps its own bytes. */
            if (type == 82 && size > 12 + 92) memset(b + at + 12 + 92, 0, size - 12 - 92);
            at += size;
        }
        printf("BE %s ", names[s]);
        hexdump(b, n);
        free(b);
        memset(bits, 0xFF, (size_t)stride(48, 24) * 40);
        const RECT all = {0, 0, 256, 192};
        SaveDC(dc);
        PlayEnhMetaFile(dc, emf, &all);
        RestoreDC(dc, -1);
        printf("PE %s ", names[s]);
        dumpruns(bits, 48, 40);
        DeleteEnhMetaFile(emf);
        SelectObject(dc, old);
        DeleteObject(bm);
    }
    DeleteDC(dc);
}

/* ---- mapping modes ------------------------------------------------------- */

static void print_pts(const char *tag, POINT *p, int n) {
    printf(" %s", tag);
    for (int i = 0; i < n; ++i) printf(" %ld,%ld", p[i].x, p[i].y);
}

static void print_map(HDC dc) {
    SIZE we, ve;
    POINT lp[] = {{0, 0}, {100, 100}, {-37, 53}, {1000, -1000}, {7, 3}};
    POINT dp[] = {{0, 0}, {40, 30}, {-7, 11}, {3, 2}};
    GetWindowExtEx(dc, &we);
    GetViewportExtEx(dc, &ve);
    printf("= mode %d win %ld %ld vp %ld %ld", GetMapMode(dc), we.cx, we.cy, ve.cx, ve.cy);
    /* Both conversions overwrite their arrays with the results, so the inputs do not appear in the
       row. They are the fixed lists above, chosen with negative and uneven values so that rounding
       shows. */
    LPtoDP(dc, lp, 5);
    DPtoLP(dc, dp, 4);
    print_pts("lptodp", lp, 5);
    print_pts("dptolp", dp, 4);
    printf("\n");
}

/* One of the transforms the drawing rows use, by number. */
static void map_setup(HDC dc, int k) {
    /* Starts from the plain mapping, so that the four setups do not build on each other: MM_TEXT
       resets the extents and the next two calls the origins. */
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, NULL);
    SetViewportOrgEx(dc, 0, 0, NULL);
    switch (k) {
    case 0: /* twice as wide, 1.5 times as high, y up from the bottom */
        /* Across, x' = 2x; down, y' = 29 - 1.5y, since the window height is negative and the
           viewport origin is the bottom row. The logical point (2, 2) lands on (4, 26). */
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 20, -20, NULL);
        SetViewportExtEx(dc, 40, 30, NULL);
        SetViewportOrgEx(dc, 0, 29, NULL);
        break;
    case 1: /* isotropic, shrunk to fit */
        /* The ratios would be 0.4 across and 0.3 down. An isotropic mode needs one scale for both,
           so GDI shrinks the viewport to 30 x 30 and uses 0.3. The window extent is set first,
           because the fit is made against it. */
        SetMapMode(dc, MM_ISOTROPIC);
        SetWindowExtEx(dc, 100, 100, NULL);
        SetViewportExtEx(dc, 40, 30, NULL);
        SetWindowOrgEx(dc, -10, -5, NULL);
        break;
    case 2: /* a third of the size, origins on both sides */
        SetMapMode(dc, MM_ANISOTROPIC);
        /* Here x' = (x - 6) / 3 + 2 and y' = (y + 3) / 3 + 1, so (12, 9) lands on (4, 5).
           Coordinates that are no multiples of 3 show how GDI rounds. */
        SetWindowExtEx(dc, 3, 3, NULL);
        SetViewportExtEx(dc, 1, 1, NULL);
        SetWindowOrgEx(dc, 6, -3, NULL);
        SetViewportOrgEx(dc, 2, 1, NULL);
        break;
    default: /* mirrored across */
        SetMapMode(dc, MM_ANISOTROPIC);
        /* Here x' = 39 - x, so left and right change places and a rectangle's left edge ends up on
           the right in device units. */
        SetWindowExtEx(dc, -1, 1, NULL);
        SetViewportExtEx(dc, 1, 1, NULL);
        SetViewportOrgEx(dc, 39, 0, NULL);
        break;
    }
}

static void mapping(void) {
    HDC dc = CreateCompatibleDC(NULL);
    void *bits;
    HBITMAP bm = dib(40, 30, 24, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(dc, bm);
    /* every mode as set, then the extents asked of the scalable ones */
    for (int mode = MM_TEXT; mode <= MM_ANISOTROPIC; ++mode) {
        /* Goes through MM_TEXT first because MM_ANISOTROPIC keeps the extents it finds; without
           this step its row would depend on the mode before it. */
        SetMapMode(dc, MM_TEXT);
        SetMapMode(dc, mode);
        printf("M set %d ", mode);
        print_map(dc);
    }
    {
        static const int ext[][4] = {{100, 50, 40, 30}, {100, 50, 40, -30}, {-20, 100, 40, 30}, {10, 10, -300, 20},
                                     {1, 1, 1, 1},      {7, 3, 2, 9},       {40, 30, 100, 50}};
        /* Both orders are printed because an isotropic mode fits the viewport to the window as
           extents are set, so the result may depend on which one comes last. */
        for (int order = 0; order < 2; ++order)
            for (unsigned i = 0; i < sizeof ext / sizeof ext[0]; ++i)
                for (int mode = MM_ISOTROPIC; mode <= MM_ANISOTROPIC; ++mode) {
                    SetMapMode(dc, MM_TEXT);
                    SetMapMode(dc, mode);
                    if (order == 0) {
                        SetWindowExtEx(dc, ext[i][0], ext[i][1], NULL);
                        SetViewportExtEx(dc, ext[i][2], ext[i][3], NULL);
                    } else {
                        SetViewportExtEx(dc, ext[i][2], ext[i][3], NULL);
                        SetWindowExtEx(dc, ext[i][0], ext[i][1], NULL);
                    }
                    SetWindowOrgEx(dc, 5, -4, NULL);
                    SetViewportOrgEx(dc, -3, 8, NULL);
                    printf("M ext %d %s %d %d %d %d ", mode, order ? "vp-first" : "win-first", ext[i][0], ext[i][1],
                           ext[i][2], ext[i][3]);
                    print_map(dc);
                }
    }
    SetMapMode(dc, MM_TEXT);
    /* drawing and clipping calls through four transforms */
    static const char *names[] = {"rectangle", "ellipse", "lines", "fillrgn", "framergn", "invertrgn", "paintrgn",
                                  "fillrect", "intersectclip", "excludeclip", "polygon", "roundrect", "pie",
                                  "selectclip", "setpixel", "patblt"};
    for (int k = 0; k < 4; ++k)
        for (unsigned s = 0; s < sizeof names / sizeof names[0]; ++s) {
            static const POINT tri[] = {{2, 2}, {17, 6}, {6, 14}};
            memset(bits, 0xFF, (size_t)stride(40, 24) * 30);
            HPEN hp = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
            HBRUSH hb = CreateSolidBrush(RGB(0, 0, 255));
            HGDIOBJ op = SelectObject(dc, hp), ob = SelectObject(dc, hb);
            /* The regions are made for every call, used or not, which keeps the clean-up at the
               end of the round the same for all. They are created from plain numbers before the
               mapping is set. */
            HRGN rgn = CreateRectRgn(1, 2, 9, 7), e = CreateEllipticRgn(4, 4, 16, 13);
            CombineRgn(rgn, rgn, e, RGN_OR);
            RECT r = {2, 1, 12, 9}, box = {0, 0, 0, 0};
            int ret = 0, boxret = 0;
            map_setup(dc, k);
            switch (s) {
            case 0: ret = Rectangle(dc, 2, 1, 12, 9); break;
            case 1: ret = Ellipse(dc, 1, 2, 15, 12); break;
            /* Only the answer of the last line is kept for the row. */
            case 2: MoveToEx(dc, 1, 1, NULL), LineTo(dc, 15, 4), ret = LineTo(dc, 5, 11); break;
            case 3: ret = FillRgn(dc, rgn, hb); break;
            case 4: ret = FrameRgn(dc, rgn, hb, 2, 1); break;
            case 5: ret = InvertRgn(dc, rgn); break;
            case 6: ret = PaintRgn(dc, rgn); break;
            case 7: ret = FillRect(dc, &r, hb); break;
            case 8: ret = IntersectClipRect(dc, 2, 1, 12, 9); break;
            case 9: ret = ExcludeClipRect(dc, 2, 1, 12, 9); break;
            case 10: ret = Polygon(dc, tri, 3); break;
            case 11: ret = RoundRect(dc, 1, 1, 16, 12, 6, 4); break;
            case 12: ret = Pie(dc, 1, 1, 16, 12, 16, 3, 2, 12); break;
            /* Unlike the painting calls, a clip region is taken as it is and is not scaled by the
               mapping, so the same region covers another area here than in the fillrgn row. */
            case 13: ret = SelectClipRgn(dc, rgn); break; /* device units */
            case 14: ret = SetPixel(dc, 5, 5, RGB(0, 200, 0)) != CLR_INVALID; SetPixel(dc, 9, 2, RGB(0, 200, 0)); break;
            default: ret = PatBlt(dc, 3, 2, 7, 5, PATCOPY); break;
            }
            boxret = GetClipBox(dc, &box);
            /* The clip calls draw nothing themselves, so a fill makes their area visible. Its 300
               units from -100 cover the whole bitmap under each of the four transforms, even the
               one that shrinks to a third. */
            if (s == 8 || s == 9 || s == 13) PatBlt(dc, -100, -100, 300, 300, PATCOPY);
            GdiFlush();
            printf("D %s map %d ret %d clipbox %d %ld %ld %ld %ld ", names[s], k, ret, boxret, box.left, box.top,
                   box.right, box.bottom);
            dumpruns(bits, 40, 30);
            /* Clears the clip for the next round. The mapping is left alone, since map_setup
               resets it before the next drawing. */
            SelectClipRgn(dc, NULL);
            SelectObject(dc, op);
            SelectObject(dc, ob);
            DeleteObject(hp);
            DeleteObject(hb);
            DeleteObject(rgn);
            DeleteObject(e);
        }
    SetMapMode(dc, MM_TEXT);
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}

int main(int argc, char **argv) {
    typedef const char *(CDECL * version_fn)(void);
    /* Wine's ntdll exports this function and the one of Windows does not, so the pointer may be
       null and the first line then says "unknown". The cast by way of void * avoids a warning
       about unlike function types. */
    version_fn v = (version_fn)(void *)GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version");
    /* Without an argument the region table is printed. So it is for a name that matches none of
       the tests below, without a message, so a misspelt table name gives regions. */
    const char *table = argc > 1 ? argv[1] : "regions";
    printf("# wine %s\n", v ? v() : "unknown");
    if (!strcmp(table, "stretch")) {
        stretches();
    } else if (!strcmp(table, "rop3")) {
        rop3();
    } else if (!strcmp(table, "pens")) {
        pens();
    } else if (!strcmp(table, "devices")) {
        /* Two generators share this table, the device values first and then the bitmaps read back
           through GetDIBits. */
        devices();
        dibs();
    } else if (!strcmp(table, "text")) {
        text();
    } else if (!strcmp(table, "paths")) {
        paths();
    } else if (!strcmp(table, "mapping")) {
        mapping();
    } else if (!strcmp(table, "metafiles")) {
        metafiles();
    } else if (!strcmp(table, "metaxform")) {
        metaxform();
    } else {
        /* The last three generators draw from the shared random sequence. Changing their order, or
           taking one out, changes the random shapes of those after it even if their own code stays
           the same. */
        rects();
        ellipses();
        roundrects();
        polygons();
        polypolygons();
        combines();
    }
    return 0;
}
