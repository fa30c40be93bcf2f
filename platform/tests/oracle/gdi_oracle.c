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

static void print_rgn(HRGN h, int cls) {
    DWORD n = GetRegionData(h, 0, NULL);
    RGNDATA *d = (RGNDATA *)malloc(n ? n : sizeof(RGNDATA));
    printf("= %d", cls);
    if (d && n && GetRegionData(h, n, d)) {
        RECT *r = (RECT *)d->Buffer;
        DWORD i = 0;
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

static unsigned rng_state = 12345u;
static int rnd(int lo, int hi) { /* inclusive */
    rng_state = rng_state * 1103515245u + 12345u;
    return lo + (int)((rng_state >> 8) % (unsigned)(hi - lo + 1));
}

static void rects(void) {
    static const int c[][4] = {{0, 0, 0, 0},    {0, 0, 1, 1},     {5, 5, 2, 2},    {3, 7, 3, 12},
                               {-5, -3, 4, 6},  {10, 0, 0, 10},   {0, 10, 10, 0},  {2, 3, 9, 4},
                               {0, 0, 40, 40},  {7, 2, 8, 30},    {-1, -1, 0, 0},  {4, 4, 4, 4}};
    for (unsigned i = 0; i < sizeof c / sizeof c[0]; ++i) {
        printf("R %d %d %d %d ", c[i][0], c[i][1], c[i][2], c[i][3]);
        shape(CreateRectRgn(c[i][0], c[i][1], c[i][2], c[i][3]));
    }
}

static void ellipses(void) {
    for (int w = 0; w <= 40; ++w)
        for (int h = 0; h <= 40; ++h) {
            printf("E 0 0 %d %d ", w, h);
            shape(CreateEllipticRgn(0, 0, w, h));
        }
    /* position and corner order must not change the shape */
    for (int w = 0; w <= 12; ++w)
        for (int h = 0; h <= 12; ++h) {
            printf("E -3 5 %d %d ", w - 3, h + 5);
            shape(CreateEllipticRgn(-3, 5, w - 3, h + 5));
            printf("E %d %d 1 2 ", w + 1, h + 2);
            shape(CreateEllipticRgn(w + 1, h + 2, 1, 2));
        }
}

static void roundrects(void) {
    static const int sz[] = {0, 1, 2, 3, 4, 5, 7, 10, 17, 30, 40};
    static const int el[] = {0, 1, 2, 3, 4, 5, 6, 8, 12, 19, 30, 45, -4};
    const int ns = sizeof sz / sizeof sz[0], ne = sizeof el / sizeof el[0];
    for (int a = 0; a < ns; ++a)
        for (int b = 0; b < ns; ++b)
            for (int c = 0; c < ne; ++c)
                for (int d = 0; d < ne; ++d) {
                    printf("Q 0 0 %d %d %d %d ", sz[a], sz[b], el[c], el[d]);
                    shape(CreateRoundRectRgn(0, 0, sz[a], sz[b], el[c], el[d]));
                }
    for (int i = 0; i < 6; ++i) {
        printf("Q 20 16 2 3 %d %d ", 3 * i, 2 * i + 1);
        shape(CreateRoundRectRgn(20, 16, 2, 3, 3 * i, 2 * i + 1));
    }
}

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
    for (int k = 0; k < 300; ++k) {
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
    static const POINT nest_same[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}, {15, 5}, {15, 15}, {5, 15}};
    static const POINT nest_opp[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}, {5, 15}, {15, 15}, {15, 5}};
    static const INT two4[] = {4, 4};
    const struct { const POINT *p; const INT *c; int n; } fixed[] = {{a, two4, 2}, {nest_same, two4, 2}, {nest_opp, two4, 2}};
    for (unsigned i = 0; i < sizeof fixed / sizeof fixed[0]; ++i)
        for (int mode = ALTERNATE; mode <= WINDING; ++mode) {
            int total = 0;
            printf("M %d %d", mode, fixed[i].n);
            for (int j = 0; j < fixed[i].n; ++j) printf(" %d", fixed[i].c[j]), total += fixed[i].c[j];
            for (int j = 0; j < total; ++j) printf(" %ld %ld", fixed[i].p[j].x, fixed[i].p[j].y);
            printf(" ");
            shape(CreatePolyPolygonRgn(fixed[i].p, fixed[i].c, fixed[i].n, mode));
        }
    for (int k = 0; k < 60; ++k) {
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
            unsigned keep = rng_state;
            printf("C %d", mode);
            HRGN a = random_region();
            HRGN b = random_region();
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

int main(void) {
    typedef const char *(CDECL * version_fn)(void);
    version_fn v = (version_fn)(void *)GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version");
    printf("# wine %s\n", v ? v() : "unknown");
    rects();
    ellipses();
    roundrects();
    polygons();
    polypolygons();
    combines();
    return 0;
}
