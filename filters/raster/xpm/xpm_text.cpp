// The XPM text reader: characters with comments outside strings skipped.
#include "xpm_internal.h"

namespace yx::xpm {

int TextReader::Raw() {
    // The byte value 0xFF and the end of input cannot be told apart, so a 0xFF inside a file also
    // ends the text.
    const int c = m_r.Byte();
    return c == 0xFF ? -1 : c;
}

int TextReader::Get() {
    if (m_pushed != -2) {
        const int c = m_pushed;
        m_pushed = -2;
        // Unget undid the toggle of a quote, so handing it out again repeats the toggle.
        if (c == '"') m_inString = !m_inString;
        return c;
    }
    for (;;) {
        int c = Raw();
        if (c < 0) return -1;
        if (c == '"') {
            m_inString = !m_inString;
            return c;
        }
        if (c != '/' || m_inString) return c;
        const int next = Raw();
        if (next != '*') {
            // Stored directly and not through Unget: Raw has not toggled the quote state, so there
            // is nothing to undo.
            m_pushed = next < 0 ? -2 : next;
            return '/';
        }
        // a comment: skip to its end and go on with what follows
        int prev = 0;
        for (;;) {
            const int k = Raw();
            if (k < 0) return -1;
            if (prev == '*' && k == '/') break;
            prev = k;
        }
    }
}

void TextReader::Unget(int c) {
    if (c < 0) return;
    // There is one slot, so a second Unget before the next Get would replace the first character.
    if (c == '"') m_inString = !m_inString;
    m_pushed = c;
}

bool TextReader::ToOpeningQuote() {
    for (;;) {
        const int c = Get();
        if (c < 0) return false;
        // Get toggles before it returns, so a quote seen with m_inString set is an opening one;
        // closing quotes are passed over.
        if (c == '"' && m_inString) return true;
    }
}

int TextReader::SkipBlanks() {
    for (;;) {
        const int c = Get();
        if (c != ' ' && c != '\t') {
            Unget(c);
            return c;
        }
    }
}

} // namespace yx::xpm
