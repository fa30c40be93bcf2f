// PostScript as far as the EPS plug-in reads it: definitions are kept as
// text and followed by name; the last operator of a line is looked for from
// its end until an image operator turns up.
#include "eps_reader.h"

#include <cctype>
#include <map>
#include <vector>

namespace yx::eps {

namespace {

constexpr size_t kMaxLine = 4998;
constexpr int kMaxFollow = 64;     // definitions followed for one name
constexpr int kMaxSteps = 100000;  // tokens looked at on one line

// The word must be the whole text or follow a space, so xdef does not end in def. An empty word
// matches nothing, which keeps an unset abbreviation from ending definitions.
bool EndsWithWord(const std::string &s, const std::string &w) {
    if (w.empty() || s.size() < w.size() || s.compare(s.size() - w.size(), w.size(), w) != 0) return false;
    return s.size() == w.size() || s[s.size() - w.size() - 1] == ' ';
}

std::vector<std::string> Tokens(const std::string &s) {
    std::vector<std::string> t;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        const size_t j = s.find(' ', i);
        if (i < s.size()) t.push_back(s.substr(i, j == std::string::npos ? std::string::npos : j - i));
        i = j == std::string::npos ? s.size() : j;
    }
    return t;
}

class Lines {
public:
    explicit Lines(Source &in) : m_in(in) {}
    std::string abbreviation; // a name whose definition stands for "def"

    // The next logical line; false at the end of the file or on a bare
    // carriage return outside a definition.
    bool Next(std::string &line) {
        if (m_failed) return false;
        std::string buf = std::move(m_carry);
        m_carry.clear();
        for (;;) {
            int c = m_in.Get();
            // A last line without a line end is still delivered once; the next call then answers
            // false through m_failed.
            if (c < 0) {
                m_failed = true;
                if (!HasLetter(buf)) return false;
                line = Trim(buf);
                return true;
            }
            bool end = false;
            // Inside a definition a line end is just a space, so a procedure spread over several
            // lines comes out as one logical line.
            if (m_inDef) {
                if (c == '\r' || c == '\n') c = ' ';
            } else if (c == '\n') {
                end = true;
            } else if (c == '\r') {
                if (m_in.Peek() != '\n') {
                    m_failed = true;
                    return false;
                }
                m_in.Get();
                end = true;
            }
            if (end) {
                // Text without a letter, such as operands alone on a line, has no operator yet. It
                // stays in buf, so 640 480 8 followed by a line with image becomes 640 480 8
                // image.
                if (HasLetter(buf)) {
                    line = Trim(buf);
                    return true;
                }
                if (!buf.empty() && buf.back() != ' ') buf += ' '; // kept in front of the next line
                continue;
            }
            if (c == ' ' || c == '\t') {
                if (!buf.empty() && buf.back() != ' ') buf += ' ';
                continue;
            }
            // Braces are counted but not kept: the stored text of a procedure is its bare words,
            // which FindImage can split at spaces.
            if (c == '{') {
                ++m_depth;
                continue;
            }
            if (c == '}') {
                if (m_depth > 0) --m_depth;
                continue;
            }
            // A slash opens a definition unless a digit follows. Further slashes inside it are
            // plain text, and the depth starts again from 0.
            if (c == '/' && !m_inDef && !std::isdigit(m_in.Peek())) m_inDef = true, m_depth = 0;
            buf += static_cast<char>(c);
            if (buf.size() >= kMaxLine) {
                line = Trim(buf);
                return true;
            }
            // At depth 0 the word def closes the definition; one inside a nested procedure does
            // not. The look-ahead keeps a longer word that merely begins with def, such as
            // definefont, from closing it.
            if (m_inDef && m_depth == 0 && (EndsWithWord(buf, "def") || EndsWithWord(buf, abbreviation))) {
                const int next = m_in.Peek();
                if (next >= 0 && (std::isalnum(next) || next == '_')) continue;
                m_inDef = false;
                // the rest of the physical line, when there is any, is the next line
                if (m_in.Peek() == '\r') m_in.Get();
                if (m_in.Peek() == '\n') m_in.Get();
                line = Trim(buf);
                return true;
            }
        }
    }

private:
    static bool HasLetter(const std::string &s) {
        for (char ch : s)
            if (std::isalpha(static_cast<unsigned char>(ch))) return true;
        return false;
    }
    static std::string Trim(const std::string &s) {
        size_t a = 0, b = s.size();
        while (a < b && s[a] == ' ') ++a;
        while (b > a && s[b - 1] == ' ') --b;
        return s.substr(a, b - a);
    }
    Source &m_in;
    std::string m_carry;
    bool m_inDef = false;
    int m_depth = 0;
    bool m_failed = false;
};

using Definitions = std::map<std::string, std::string>; // name -> value text

// A number operand, or a name followed through its definitions' first
// value token.
bool Operand(const Definitions &defs, std::string tok, uint32_t &out) {
    // The limit ends definitions that refer to each other, as when a stands for b and b for a.
    for (int i = 0; i < kMaxFollow; ++i) {
        std::string digits;
        for (char ch : tok)
            if (ch != '[' && ch != ']') digits += ch;
        bool number = !digits.empty();
        for (char ch : digits) number = number && std::isdigit(static_cast<unsigned char>(ch));
        if (number) {
            // Nine digits are at most 999999999, which fits 32 bits and cannot make stoul throw.
            if (digits.size() > 9) return false;
            out = static_cast<uint32_t>(std::stoul(digits));
            return true;
        }
        const auto it = defs.find(tok);
        if (it == defs.end()) return false;
        const auto value = Tokens(it->second);
        if (value.empty()) return false;
        tok = value[0];
    }
    return false;
}

// Takes width, height and depth from three tokens in a row, starting at offset and one further on
// after a leading gsave. The index check in at turns a line that is too short into a plain
// failure.
bool Operands(const Definitions &defs, const std::string &line, int offset, int components, Image &img) {
    const auto t = Tokens(line);
    if (!t.empty() && t[0] == "gsave") ++offset;
    auto at = [&](int i, uint32_t &v) { return i >= 0 && static_cast<size_t>(i) < t.size() && Operand(defs, t[i], v); };
    uint32_t w = 0, h = 0, bits = 0;
    if (!at(offset, w) || !at(offset + 1, h) || !at(offset + 2, bits)) return false;
    // A zero size is looked up in the matrix behind the operands. In 0 0 8 [640 0 0 -480 0 480]
    // token 3 gives the width 640 and token 8 the height 480; Operand strips the brackets.
    if (w == 0 && !at(offset + 3, w)) return false;
    if (h == 0 && !at(offset + 8, h)) return false;
    img.width = w, img.height = h;
    img.bits = bits == 8 ? static_cast<int>(bits) * components : static_cast<int>(bits);
    return w > 0 && h > 0;
}

} // namespace

bool FindImage(Source &in, Image &img) {
    Lines lines(in);
    Definitions defs;
    std::string line;
    if (!lines.Next(line)) return false; // the header comment
    while (lines.Next(line)) {
        if (line.empty() || line[0] == '%') continue;
        if (line[0] == '/' && line.size() >= 4 && line.compare(line.size() - 3, 3, "def") == 0) {
            // For /width 640 def this leaves width 640, split below into the name width and the
            // value 640.
            std::string text = line.substr(1, line.size() - 4);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            const size_t sp = text.find(' ');
            const std::string name = text.substr(0, sp);
            // Such a name is treated as another word for def. Lines keeps one abbreviation, so the
            // latest of them is in force.
            if (line.find(" bind def") != std::string::npos || line.find(" load def") != std::string::npos) {
                defs[name] = "def";
                lines.abbreviation = name;
            } else {
                defs[name] = sp == std::string::npos ? std::string() : text.substr(sp + 1);
            }
            continue;
        }
        std::string cur = line;
        int offset = 0;
        // Works from the end of the line: an unknown last word is dropped, a defined one is
        // replaced by its text, until an image operator is last. The step limit ends a definition
        // that leads back to itself.
        for (int step = 0; step < kMaxSteps && !cur.empty(); ++step) {
            const size_t sp = cur.rfind(' ');
            const std::string last = sp == std::string::npos ? cur : cur.substr(sp + 1);
            if (last == "image") return Operands(defs, cur, offset, 1, img);
            if (last == "colorimage") {
                // The number of components is the single digit before the operator: in false 3
                // colorimage it stands 12 characters from the end, and 8 bits times 3 makes 24.
                if (cur.size() < 12 || !std::isdigit(static_cast<unsigned char>(cur[cur.size() - 12]))) return false;
                return Operands(defs, cur, offset, cur[cur.size() - 12] - '0', img);
            }
            const auto it = defs.find(last);
            if (it != defs.end()) {
                const auto value = Tokens(it->second);
                cur = value.size() == 2 ? value[1] : it->second;
                if (cur == "image") ++offset;
                continue;
            }
            if (sp == std::string::npos) break;
            cur.erase(sp);
        }
    }
    return false;
}

} // namespace yx::eps
