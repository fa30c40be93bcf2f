/* The peer of the presenter benchmark: the same 1920 x 1080 pixels put by
 * plain XPutImage, each frame waited for; prints frames per second. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char **argv) {
    const int w = 1920, h = 1080, frames = argc > 1 ? atoi(argv[1]) : 60;
    Display *d = XOpenDisplay(NULL);
    if (!d) return 1;
    int s = DefaultScreen(d);
    XSetWindowAttributes a = {0};
    a.override_redirect = True;
    Window win = XCreateWindow(d, RootWindow(d, s), 0, 0, w, h, 0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
    XMapRaised(d, win);
    unsigned *px = malloc((size_t)w * h * 4);
    XImage *im = XCreateImage(d, DefaultVisual(d, s), 24, ZPixmap, 0, (char *)px, w, h, 32, w * 4);
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (int f = 0; f < frames; ++f) {
        for (long i = 0; i < (long)w * h; ++i) px[i] = (unsigned)(i * 7 + f * 0x010203);
        XPutImage(d, win, DefaultGC(d, s), im, 0, 0, 0, 0, w, h);
        XSync(d, False);
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    printf("%.2f\n", frames / ((t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9));
    return 0;
}
