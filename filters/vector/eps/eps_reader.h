// The PostScript reader of the EPS plug-in: logical lines with definitions
// joined, and the search for the one image the program draws.
#pragma once

#include <flt_io.h>

#include <cstdint>
#include <string>

namespace yx::eps {

// Bytes of a file with one byte of look-ahead.
class Source {
public:
    explicit Source(yx::flt::Reader &r) : m_r(r) {}
    int Get() {
        if (m_back != kNone) {
            const int c = m_back;
            m_back = kNone;
            return c;
        }
        return m_r.Byte();
    }
    int Peek() {
        if (m_back == kNone) m_back = m_r.Byte();
        return m_back;
    }

private:
    static constexpr int kNone = -2;
    yx::flt::Reader &m_r;
    int m_back = kNone;
};

struct Image {
    uint32_t width = 0, height = 0;
    int bits = 0; // bits per pixel
};

// Seeks to the start, skips the first line and searches for the image
// operator; true with its size and depth, the source just after the line
// that invoked it.
bool FindImage(Source &in, Image &img);

} // namespace yx::eps
