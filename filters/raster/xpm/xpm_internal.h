// Internals of the XPM plug-in: the text reader, colour values and codes.
#pragma once

#include "flt_io.h"

#include <cstdint>
#include <string>

namespace yx::xpm {

// Characters of the file with C comments outside strings skipped. Every
// double quote toggles the inside-a-string state; 0xFF reads as the end.
class TextReader {
public:
    explicit TextReader(flt::Reader &r) : m_r(r) {}
    // The next character, or -1 at the end of the file.
    int Get();
    // Gives one character back (the next Get answers it again).
    void Unget(int c);
    bool InString() const { return m_inString; }
    // Reads up to and including the next opening quote: false at the end.
    bool ToOpeningQuote();
    // Skips spaces and tabs; answers the first other character (not consumed).
    int SkipBlanks();

private:
    int Raw();
    flt::Reader &m_r;
    int m_pushed = -2; // -2: nothing pushed back
    bool m_inString = false;
};

struct Rgb {
    uint8_t r, g, b;
};
// A colour value of a colour line: "#" and 3, 6 or 12 hex digits, or a name.
Rgb ParseColor(const std::string &value);
// True for the name the format uses for a transparent colour.
bool IsNone(const std::string &value);

// The writer's 64 pixel characters.
constexpr char kAlphabet[] = ".#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Longest pixel code this reader takes.
constexpr int kMaxCode = 7;

} // namespace yx::xpm
