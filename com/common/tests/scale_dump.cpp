// Reads conversions from stdin, one a line, and prints each result: the
// single-precision check of the scale units (scale_oracle.py) drives it.
//   P mode sl st sw sh cx cy dpiX dpiY size axis pixels  -> the float
//   S mode sl st sw sh cx cy dpiX dpiY size axis value   -> the long and the overflow flag
//   R mode sl st sw sh cx cy dpiX dpiY left top width height -> the rectangle and the flag
#include "scale.h"

#include "yxplat_testing.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

using namespace yxcom;

int main() {
    std::string line;
    const ScaleErrorSource err{nullptr, nullptr};
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        char op;
        ScaleSettings s;
        int dpiX, dpiY;
        in >> op >> s.scaleMode >> s.scaleLeft >> s.scaleTop >> s.scaleWidth >> s.scaleHeight >> s.clientX >> s.clientY >>
            dpiX >> dpiY;
        YxTestSetScreenDpi(dpiX, dpiY);
        if (op == 'R') {
            float l, t, w, h;
            in >> l >> t >> w >> h;
            bool o = false;
            const RECT r = ScaleRectToPixels(s, l, t, w, h, nullptr, err, &o);
            std::printf("%ld %ld %ld %ld %d\n", static_cast<long>(r.left), static_cast<long>(r.top),
                        static_cast<long>(r.right), static_cast<long>(r.bottom), o ? 1 : 0);
            continue;
        }
        int size, axis;
        std::string value;
        in >> size >> axis >> value;
        const Axis a = axis ? Axis::Y : Axis::X;
        if (op == 'P') {
            const LONG p = std::strtol(value.c_str(), nullptr, 10);
            float f = size ? (axis ? PixelsToScaleHeight(s, p) : PixelsToScaleWidth(s, p))
                           : (axis ? PixelsToScaleTop(s, p) : PixelsToScaleLeft(s, p));
            std::printf("%.9g\n", static_cast<double>(f));
        } else {
            bool o = false;
            const LONG r = ScaleToPixels(s, std::strtof(value.c_str(), nullptr), size != 0, a, nullptr, err, &o);
            std::printf("%ld %d\n", static_cast<long>(r), o ? 1 : 0);
        }
    }
    return 0;
}
