// The document converter: the recognized markup into text, RTF or HTML.
#include "ocrconv.h"
#include "files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the markup says, in reading order.
enum class Item { Text, Space, Tab, SoftEnd, HardEnd, Blank, Page, Size };
struct Piece {
    Item kind;
    std::string text;  // Text: 8-bit characters; Size: the point size
};

bool Field(const std::string &s, size_t &i, std::string &out) {
    out.clear();
    if (i < s.size() && s[i] == '"') {
        for (++i; i < s.size(); ++i) {
            if (s[i] == '"') {
                if (i + 1 < s.size() && s[i + 1] == '"') {
                    out += '"';
                    ++i;
                    continue;
                }
                ++i;
                return true;
            }
            out += s[i];
        }
        return false;
    }
    while (i < s.size() && s[i] != ';' && s[i] != ']') out += s[i++];
    return true;
}

// Malformed markup ends the reading where it goes wrong.
std::vector<Piece> Read(const std::string &s) {
    std::vector<Piece> out;
    std::string run;
    auto flush = [&] {
        if (!run.empty()) out.push_back({Item::Text, run});
        run.clear();
    };
    // the space that follows a line end inside a paragraph is that line end
    // itself (an edited page keeps one there)
    bool afterSoftEnd = false;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\n' || c == '\r' || c == '\t') {
            ++i;
            continue;
        }
        if (c != '[') {
            if (!(afterSoftEnd && c == ' ')) run += c;
            afterSoftEnd = false;
            ++i;
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '[') {
            run += '[';
            afterSoftEnd = false;
            i += 2;
            continue;
        }
        flush();
        if (i + 1 >= s.size()) break;
        char letter = s[i + 1];
        i += 2;
        std::vector<std::string> fields;
        bool ok = true;
        while (i < s.size() && s[i] == ';') {
            ++i;
            std::string f;
            if (!Field(s, i, f)) {
                ok = false;
                break;
            }
            fields.push_back(f);
        }
        if (!ok || i >= s.size() || s[i] != ']') break;
        ++i;
        if (letter != 'v' && letter != 'b') afterSoftEnd = false;
        switch (letter) {
        case 'p': out.push_back({Item::Page, {}}); break;
        case 'h':
            if (!afterSoftEnd) out.push_back({Item::Space, {}});
            afterSoftEnd = false;
            break;
        case 'T': case 'z': out.push_back({Item::Tab, {}}); break;
        case 'N':
            out.push_back({!fields.empty() && fields[0] == "H" ? Item::HardEnd : Item::SoftEnd, {}});
            afterSoftEnd = out.back().kind == Item::SoftEnd;
            break;
        case 'V': {
            long n = fields.size() > 1 ? std::strtol(fields[1].c_str(), nullptr, 10) / 2 - 1 : 0;
            for (long k = 0; k < n && k < 100; ++k) out.push_back({Item::Blank, {}});
            break;
        }
        case 'v':
            if (!fields.empty()) out.push_back({Item::Size, fields[0]});
            break;
        case 'b':
            // a character made by editing has no box and takes the size around it
            if (!fields.empty() && fields[0] == "-1" && !out.empty() && out.back().kind == Item::Size) out.pop_back();
            break;
        default: break;
        }
    }
    flush();
    return out;
}

// The markup's own codes for typographic characters, then Latin-1.
std::string Utf8(unsigned char c) {
    switch (c) {
    case 129: return "`";
    case 130: case 138: case 139: return "'";
    case 131: case 132: return "\"";
    case 133: return "-";
    case 134: return "*";
    case 135: case 136: case 137: return "@";
    default: break;
    }
    if (c < 0x80) return std::string(1, char(c));
    if (c < 0xA0) return "?";
    return std::string{char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
}

enum class TextForm { Standard, Smart, Stripped };

std::string AsText(const std::vector<Piece> &doc, TextForm form, const char *eol) {
    std::string out, line;
    bool pageSeen = false;
    auto endLine = [&] {
        out += line;
        out += eol;
        line.clear();
    };
    for (const Piece &p : doc) {
        switch (p.kind) {
        case Item::Text:
            for (unsigned char c : p.text) line += Utf8(c);
            break;
        case Item::Space: line += ' '; break;
        case Item::Tab: line += form == TextForm::Stripped ? ' ' : '\t'; break;
        case Item::SoftEnd:
            if (form == TextForm::Standard) endLine();
            else if (!line.empty() && line.back() == '-' && form == TextForm::Smart) line.pop_back();
            else if (!line.empty() && line.back() != ' ') line += ' ';
            break;
        case Item::HardEnd:
            while (form != TextForm::Standard && !line.empty() && line.back() == ' ') line.pop_back();
            endLine();
            break;
        case Item::Blank:
            if (!line.empty()) endLine();
            if (form != TextForm::Stripped) out += eol;
            break;
        case Item::Page:
            if (!line.empty()) endLine();
            if (pageSeen && form != TextForm::Stripped) out += eol;
            pageSeen = true;
            break;
        case Item::Size: break;
        }
    }
    if (!line.empty()) endLine();
    if (form == TextForm::Stripped) {
        // runs of spaces become one
        std::string s;
        for (char c : out)
            if (!(c == ' ' && !s.empty() && (s.back() == ' ' || s.back() == '\n'))) s += c;
        out = s;
    }
    return out;
}

std::string RtfChar(unsigned char c) {
    std::string u = Utf8(c);
    if (u.size() == 1) {
        char a = u[0];
        if (a == '\\' || a == '{' || a == '}') return std::string("\\") + a;
        return u;
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\'%02x", c);
    return buf;
}

std::string AsRtf(const std::vector<Piece> &doc) {
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\n\\f0\\fs24 ";
    int size = 12;
    for (const Piece &p : doc) {
        switch (p.kind) {
        case Item::Text:
            for (unsigned char c : p.text) out += RtfChar(c);
            break;
        case Item::Space: out += ' '; break;
        case Item::Tab: out += "\\tab "; break;
        // a paragraph's lines flow: the reader wraps them to its own width
        case Item::SoftEnd: out += " "; break;
        case Item::HardEnd: case Item::Blank: out += "\\par\n"; break;
        case Item::Page: break;
        case Item::Size: {
            int s = std::atoi(p.text.c_str());
            if (s > 0 && s < 800 && s != size) {
                size = s;
                out += "\\fs" + std::to_string(2 * s) + ' ';
            }
            break;
        }
        }
    }
    out += "}\n";
    return out;
}

std::string HtmlText(const std::string &s8) {
    std::string out;
    for (unsigned char c : s8) {
        std::string u = Utf8(c);
        if (u == "&") out += "&amp;";
        else if (u == "<") out += "&lt;";
        else if (u == ">") out += "&gt;";
        else if (u == "\"") out += "&quot;";
        else out += u;
    }
    return out;
}

std::string AsHtml(const std::vector<Piece> &doc, const std::string &title) {
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                      HtmlText(title.empty() ? std::string("Document") : title) + "</title>\n</head>\n<body>\n";
    std::string para;
    bool open = false;
    auto close = [&] {
        if (open) out += "<p>" + para + "</p>\n";
        para.clear();
        open = false;
    };
    for (const Piece &p : doc) {
        switch (p.kind) {
        case Item::Text: para += HtmlText(p.text); open = true; break;
        case Item::Space: case Item::Tab: para += ' '; break;
        case Item::SoftEnd: if (open) para += "<br>\n"; break;
        case Item::HardEnd: case Item::Blank: case Item::Page: close(); break;
        case Item::Size: break;
        }
    }
    close();
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace

extern "C" int cventry(const char *pszBase, const char *pszOutput, const int32_t *pCode) {
    if (!pszBase || !pszOutput || !pCode || !*pszOutput) return 1;
    std::string markup;
    if (!icrfiles::ReadWhole(std::string(pszBase) + ".xdc", markup)) return 2;
    std::string settings, title;
    if (icrfiles::ReadWhole(std::string(pszBase) + ".@fa", settings)) {
        std::stringstream ss(settings);
        std::string line;
        while (std::getline(ss, line))
            if (line.rfind("17=", 0) == 0) title = line.substr(3);
    }
    std::vector<Piece> doc = Read(markup);
    std::string out;
    switch (*pCode) {
    case 103: out = AsText(doc, TextForm::Standard, "\n"); break;
    case 127: out = AsText(doc, TextForm::Standard, "\r\n"); break;
    case 104: out = AsText(doc, TextForm::Smart, "\n"); break;
    case 105: out = AsText(doc, TextForm::Stripped, "\n"); break;
    case 115: out = AsRtf(doc); break;
    case 132: case 133: case 134: out = AsHtml(doc, title); break;
    default: return 3;
    }
    return icrfiles::WriteWhole(pszOutput, out) ? 0 : 4;
}
