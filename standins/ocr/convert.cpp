// The document converter: the recognized markup into text, RTF, HTML,
// PostScript, dBase IV and Excel 5.0 of our own, and into Word 97 and Excel 97 through
// LibreOffice's headless converter.
#include "ocrconv.h"
#include "files.h"

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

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

// One character of the markup as one 8-bit character of Windows' Western
// code page (Latin-1 above 0xA0), the markup's typographic codes as ASCII.
unsigned char Ansi(unsigned char c) {
    const std::string u = Utf8(c);
    if (u.size() == 1) return static_cast<unsigned char>(u[0]);
    return c;
}

// Latin-1 0xA0-0xFF in the Mac's Roman character set; '?' where it has none.
const unsigned char kMacRoman[96] = {
    0xCA, 0xC1, 0xA2, 0xA3, 0x3F, 0xB4, 0x3F, 0xA4, 0xAC, 0xA9, 0xBB, 0xC7,
    0xC2, 0x3F, 0xA8, 0xF8, 0xA1, 0xB1, 0x3F, 0x3F, 0xAB, 0xB5, 0xA6, 0xE1,
    0xFC, 0x3F, 0xBC, 0xC8, 0x3F, 0x3F, 0x3F, 0xC0, 0xCB, 0xE7, 0xE5, 0xCC,
    0x80, 0x81, 0xAE, 0x82, 0xE9, 0x83, 0xE6, 0xE8, 0xED, 0xEA, 0xEB, 0xEC,
    0x3F, 0x84, 0xF1, 0xEE, 0xEF, 0xCD, 0x85, 0x3F, 0xAF, 0xF4, 0xF2, 0xF3,
    0x86, 0x3F, 0x3F, 0xA7, 0x88, 0x87, 0x89, 0x8B, 0x8A, 0x8C, 0xBE, 0x8D,
    0x8F, 0x8E, 0x90, 0x91, 0x93, 0x92, 0x94, 0x95, 0x3F, 0x96, 0x98, 0x97,
    0x99, 0x9B, 0x9A, 0xD6, 0xBF, 0x9D, 0x9C, 0x9E, 0x9F, 0x3F, 0x3F, 0xD8,
};

// RTF for Windows (the code page named, as Word 97 and later write it), for
// the Mac (its own character set) and as Word 6.0 wrote it (ANSI without a
// code page, with a style sheet, document information and the page set up).
enum class RtfForm { Windows, Mac, Word6 };

std::string RtfChar(unsigned char c, RtfForm form) {
    unsigned char a = Ansi(c);
    if (a < 0x80) {
        if (a == '\\' || a == '{' || a == '}') return std::string("\\") + char(a);
        return std::string(1, char(a));
    }
    if (a < 0xA0) a = '?';
    else if (form == RtfForm::Mac) a = kMacRoman[a - 0xA0];
    if (a < 0x80) return std::string(1, char(a));
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\'%02x", a);
    return buf;
}

std::string RtfText(const std::string &s8, RtfForm form) {
    std::string out;
    for (unsigned char c : s8) out += RtfChar(c, form);
    return out;
}

std::string AsRtf(const std::vector<Piece> &doc, RtfForm form, const std::string &title) {
    std::string out;
    switch (form) {
    case RtfForm::Windows:
        out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\n\\f0\\fs24 ";
        break;
    case RtfForm::Mac: out = "{\\rtf1\\mac\\deff0{\\fonttbl{\\f0\\froman Times;}}\n\\f0\\fs24 "; break;
    case RtfForm::Word6:
        out = "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}}\n"
              "{\\colortbl;\\red0\\green0\\blue0;}\n{\\stylesheet{\\fs24\\lang1033 \\snext0 Normal;}}\n{\\info{\\title " +
              RtfText(title, form) +
              "}}\n\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\\widowctrl\\sectd\\pard\\plain\\f0\\fs24 ";
        break;
    }
    int size = 12;
    for (const Piece &p : doc) {
        switch (p.kind) {
        case Item::Text: out += RtfText(p.text, form); break;
        case Item::Space: out += ' '; break;
        case Item::Tab: out += "\\tab "; break;
        // a paragraph's lines flow: the reader wraps them to its own width
        case Item::SoftEnd: out += " "; break;
        case Item::HardEnd: case Item::Blank: out += "\\par\n"; break;
        case Item::Page: break;
        case Item::Size: {
            int sz = std::atoi(p.text.c_str());
            if (sz > 0 && sz < 800 && sz != size) {
                size = sz;
                out += "\\fs" + std::to_string(2 * sz) + ' ';
            }
            break;
        }
        }
    }
    out += "}\n";
    return out;
}

// The pages' lines, as the standard text form breaks them, in the markup's
// 8-bit characters; each page starts a new list.
std::vector<std::vector<std::string>> PageLines(const std::vector<Piece> &doc) {
    std::vector<std::vector<std::string>> pages;
    std::vector<Piece> page;
    auto flush = [&] {
        std::vector<std::string> lines;
        std::string line;
        for (const Piece &p : page) {
            switch (p.kind) {
            case Item::Text:
                for (unsigned char c : p.text) line += char(Ansi(c));
                break;
            case Item::Space: line += ' '; break;
            case Item::Tab: line += '\t'; break;
            case Item::SoftEnd: case Item::HardEnd:
                lines.push_back(line);
                line.clear();
                break;
            case Item::Blank:
                if (!line.empty()) lines.push_back(line);
                line.clear();
                lines.emplace_back();
                break;
            case Item::Page: case Item::Size: break;
            }
        }
        if (!line.empty()) lines.push_back(line);
        if (!lines.empty() || pages.empty()) pages.push_back(lines);
        page.clear();
    };
    for (const Piece &p : doc) {
        if (p.kind == Item::Page && !page.empty()) flush();
        page.push_back(p);
    }
    flush();
    return pages;
}

// PostScript of our own: the lines in Times at 11 points on A4 pages,
// Latin-1 through a re-encoded font, each recognized page on a new sheet.
std::string AsPostScript(const std::vector<Piece> &doc, const std::string &title) {
    const int kTop = 800, kBottom = 60, kLeft = 60, kLead = 14;
    std::vector<std::vector<std::string>> sheets;
    for (const auto &lines : PageLines(doc)) {
        sheets.emplace_back();
        int y = kTop;
        for (const std::string &l : lines) {
            if (y < kBottom) sheets.emplace_back(), y = kTop;
            sheets.back().push_back(l);
            y -= kLead;
        }
    }
    auto str = [](const std::string &s) {
        std::string o = "(";
        for (unsigned char c : s) {
            if (c == '(' || c == ')' || c == '\\') o += '\\', o += char(c);
            else if (c == '\t') o += "    ";
            else if (c < 0x20 || c >= 0x7F) {
                char b[8];
                std::snprintf(b, sizeof b, "\\%03o", c);
                o += b;
            } else o += char(c);
        }
        return o + ")";
    };
    std::string t;
    for (unsigned char c : title) t += c >= 0x20 && c < 0x7F ? char(c) : '?';
    std::string out = "%!PS-Adobe-3.0\n%%Title: " + (t.empty() ? std::string("Document") : t) +
                      "\n%%Creator: yxocrconv\n%%Pages: " + std::to_string(sheets.size()) +
                      "\n%%BoundingBox: 0 0 595 842\n%%DocumentNeededResources: font Times-Roman\n%%EndComments\n"
                      "%%BeginProlog\n/Latin /Times-Roman findfont dup length dict begin\n"
                      "{1 index /FID ne {def} {pop pop} ifelse} forall /Encoding ISOLatin1Encoding def currentdict end "
                      "definefont pop\n/L {" + std::to_string(kLeft) + " exch moveto show} bind def\n%%EndProlog\n";
    int n = 0;
    for (const auto &lines : sheets) {
        ++n;
        out += "%%Page: " + std::to_string(n) + " " + std::to_string(n) + "\n/Latin 11 selectfont\n";
        int y = kTop;
        for (const std::string &l : lines) {
            if (!l.empty()) out += str(l) + " " + std::to_string(y) + " L\n";
            y -= kLead;
        }
        out += "showpage\n";
    }
    return out + "%%EOF\n";
}

// A dBase IV table of our own: one record a line, PAGE (numeric, 4) and
// TEXT (character, 254, Windows' Western code page); longer lines go on in
// the next record of the same page.
std::string AsDbase(const std::vector<Piece> &doc) {
    const int kText = 254;
    std::vector<std::pair<int, std::string>> rows;
    int page = 0;
    for (const auto &lines : PageLines(doc)) {
        ++page;
        for (const std::string &l : lines) {
            std::string rest = l;
            for (char &c : rest)
                if (c == '\t') c = ' ';
            do {
                rows.emplace_back(page, rest.substr(0, kText));
                rest.erase(0, std::min(rest.size(), size_t(kText)));
            } while (!rest.empty());
        }
    }
    const uint16_t headerSize = 32 + 2 * 32 + 1, recordSize = 1 + 4 + kText;
    std::string out(32, '\0');
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    out[0] = 0x03; // dBase III+ and IV, no memo
    out[1] = char(tm.tm_year % 256), out[2] = char(tm.tm_mon + 1), out[3] = char(tm.tm_mday);
    const uint32_t count = uint32_t(rows.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = char((count >> (8 * i)) & 0xFF);
    out[8] = char(headerSize & 0xFF), out[9] = char(headerSize >> 8);
    out[10] = char(recordSize & 0xFF), out[11] = char(recordSize >> 8);
    out[29] = 0x03; // language driver: Windows ANSI
    auto field = [&out](const char *name, char type, int length) {
        std::string f(32, '\0');
        std::memcpy(&f[0], name, std::strlen(name));
        f[11] = type;
        f[16] = char(length);
        out += f;
    };
    field("PAGE", 'N', 4);
    field("TEXT", 'C', kText);
    out += '\r';
    for (const auto &[p, text] : rows) {
        char num[8];
        std::snprintf(num, sizeof num, "%4d", p % 10000);
        out += ' ';
        out += num;
        out += text;
        out.append(size_t(kText) - text.size(), ' ');
    }
    out += '\x1A';
    return out;
}

// The lines as tab-separated rows of quoted cells (UTF-8), for the
// spreadsheet converter: a tab of the page starts a new cell.
std::string AsCells(const std::vector<Piece> &doc) {
    std::string out;
    bool first = true;
    for (const auto &lines : PageLines(doc)) {
        if (!first) out += "\n";
        first = false;
        for (const std::string &l : lines) {
            std::string cell = "\"";
            for (unsigned char c : l) {
                if (c == '\t') cell += "\"\t\"";
                else if (c == '"') cell += "\"\"";
                else cell += c < 0x80 ? std::string(1, char(c)) : Utf8(c);
            }
            out += cell + "\"\n";
        }
    }
    return out;
}

// ---- Excel 5.0 of our own: BIFF5 records in a compound file ----

void Put16(std::string &o, uint32_t v) { o += char(v & 0xFF), o += char((v >> 8) & 0xFF); }
void Put32(std::string &o, uint32_t v) { Put16(o, v & 0xFFFF), Put16(o, v >> 16); }

void Record(std::string &o, uint16_t type, const std::string &body) {
    Put16(o, type);
    Put16(o, uint32_t(body.size()));
    o += body;
}

std::string Bof(uint16_t kind) {
    std::string b;
    Put16(b, 0x0500); // BIFF5
    Put16(b, kind);
    Put16(b, 0x0DBB), Put16(b, 0x07CC); // build and year, as Excel 5.0 wrote them
    return b;
}

// One worksheet "Page": a row a line, a cell between tabs, the text in
// Windows' Western code page; cells hold at most 255 characters, so a longer
// one goes on in the cells to its right. False when the lines do not fit a
// BIFF5 sheet (16384 rows, 256 columns).
bool AsExcel5Book(const std::vector<Piece> &doc, std::string &book) {
    std::string cells;
    uint32_t rows = 0, cols = 0;
    bool first = true;
    for (const auto &lines : PageLines(doc)) {
        if (!first) ++rows; // a blank row between pages
        first = false;
        for (const std::string &l : lines) {
            uint32_t col = 0;
            size_t start = 0;
            for (;;) {
                const size_t tab = l.find('\t', start);
                std::string cell = l.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
                do {
                    const std::string part = cell.substr(0, 255);
                    cell.erase(0, part.size());
                    if (!part.empty()) {
                        if (rows >= 16384 || col >= 256) return false;
                        std::string b;
                        Put16(b, rows), Put16(b, col), Put16(b, 0), Put16(b, uint32_t(part.size()));
                        Record(cells, 0x0204, b + part); // LABEL
                    }
                    ++col;
                } while (!cell.empty());
                cols = std::max(cols, col);
                if (tab == std::string::npos) break;
                start = tab + 1;
            }
            ++rows;
        }
    }
    if (rows > 16384 || cols > 256) return false;
    std::string globals;
    Record(globals, 0x0809, Bof(0x0005));
    std::string cp;
    Put16(cp, 1252);
    Record(globals, 0x0042, cp); // CODEPAGE
    const std::string name = "Page";
    std::string sheetAt;
    // BOUNDSHEET: the sheet's offset is known once the globals' size is
    const size_t boundAt = globals.size() + 4;
    Put32(sheetAt, 0), Put16(sheetAt, 0), sheetAt += char(name.size()), sheetAt += name;
    Record(globals, 0x0085, sheetAt);
    Record(globals, 0x000A, "");
    const uint32_t offset = uint32_t(globals.size());
    for (int i = 0; i < 4; ++i) globals[boundAt + size_t(i)] = char((offset >> (8 * i)) & 0xFF);
    std::string sheet;
    Record(sheet, 0x0809, Bof(0x0010));
    std::string dim;
    Put16(dim, 0), Put16(dim, rows), Put16(dim, 0), Put16(dim, cols), Put16(dim, 0);
    Record(sheet, 0x0000, dim); // DIMENSIONS
    sheet += cells;
    Record(sheet, 0x000A, "");
    book = globals + sheet;
    return true;
}

// A compound file (version 3, 512-byte sectors) holding one stream, "Book",
// of at least 4096 bytes so that it needs no short-stream table: the data,
// then the directory, then the allocation table. False when it would need
// more table sectors than the header lists.
bool CompoundFile(std::string stream, std::string &out) {
    const uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    if (stream.size() < 4096) stream.append(4096 - stream.size(), '\0');
    const uint32_t size = uint32_t(stream.size());
    const uint32_t data = (size + 511) / 512;
    uint32_t fats = 1;
    while ((data + 1 + fats + 127) / 128 > fats) ++fats;
    if (fats > 109) return false;
    const uint32_t dirAt = data, fatAt = data + 1;
    std::string h;
    h += "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    h.append(16, '\0');
    Put16(h, 0x003E), Put16(h, 0x0003), Put16(h, 0xFFFE), Put16(h, 9), Put16(h, 6);
    h.append(6, '\0');
    Put32(h, 0), Put32(h, fats), Put32(h, dirAt), Put32(h, 0), Put32(h, 4096);
    Put32(h, kEnd), Put32(h, 0), Put32(h, kEnd), Put32(h, 0);
    for (uint32_t i = 0; i < 109; ++i) Put32(h, i < fats ? fatAt + i : kFree);
    stream.append(size_t(data) * 512 - size, '\0');
    auto entry = [](const char *name, uint8_t type, uint32_t child, uint32_t start, uint32_t bytes) {
        std::string e;
        size_t n = 0;
        for (; name[n]; ++n) e += name[n], e += '\0';
        e.append(64 - e.size(), '\0');
        Put16(e, n ? uint32_t(2 * n + 2) : 0);
        e += char(type), e += char(type ? 1 : 0); // black
        Put32(e, 0xFFFFFFFF), Put32(e, 0xFFFFFFFF), Put32(e, child);
        e.append(16 + 4 + 16, '\0'); // class, state, times
        Put32(e, start), Put32(e, bytes), Put32(e, 0);
        return e;
    };
    std::string dir = entry("Root Entry", 5, 1, kEnd, 0) + entry("Book", 2, 0xFFFFFFFF, 0, size) +
                      entry("", 0, 0xFFFFFFFF, 0, 0) + entry("", 0, 0xFFFFFFFF, 0, 0);
    std::string fat;
    for (uint32_t i = 0; i < data; ++i) Put32(fat, i + 1 < data ? i + 1 : kEnd);
    Put32(fat, kEnd);
    for (uint32_t i = 0; i < fats; ++i) Put32(fat, kFatSector);
    while (fat.size() < size_t(fats) * 512) Put32(fat, kFree);
    out = h + stream + dir + fat;
    return true;
}

// ---- LibreOffice's converter for the Office formats ----

int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) {
    std::remove(path);
    return 0;
}

std::string FileUrl(const std::string &path) {
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/._-~", c)) url += char(c);
        else {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", c);
            url += b;
        }
    }
    return url;
}

// A private folder for one run of the converter, removed with all it holds.
class RunFolder {
public:
    RunFolder() {
        const char *t = std::getenv("TMPDIR");
        std::string pattern = std::string(t && *t ? t : "/tmp") + "/yxocrconv-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        if (mkdtemp(buf.data())) path_ = buf.data();
    }
    ~RunFolder() {
        if (!path_.empty()) nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;
    bool ok() const { return !path_.empty(); }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// Runs soffice headless on a file of our own in the private folder, with a
// profile and a temporary folder of its own there; the caller's file name
// never reaches it. At most five minutes, then its process group is killed.
// The converted bytes, or false.
bool Office(const std::string &input, const char *inExt, const char *outExt, const char *filter,
            const char *inFilter, std::string &converted) {
    RunFolder run;
    if (!run.ok()) return false;
    const std::string in = run.path() + "/page." + inExt, outDir = run.path() + "/out";
    if (!icrfiles::WriteWhole(in, input)) return false;
    std::vector<std::string> args = {"soffice",
                                     "-env:UserInstallation=" + FileUrl(run.path() + "/profile"),
                                     "--headless",
                                     "--norestore",
                                     "--nolockcheck"};
    if (inFilter) args.push_back(std::string("--infilter=") + inFilter);
    args.insert(args.end(), {"--convert-to", std::string(outExt) + ":" + filter, "--outdir", outDir, in});
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0 && std::strncmp(*e, "LD_PRELOAD=", 11) != 0) env.emplace_back(*e);
    env.push_back("TMPDIR=" + run.path());
    std::vector<char *> argv, envp;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(null, 0), dup2(null, 1), dup2(null, 2);
        execvpe("soffice", argv.data(), envp.data());
        _exit(127);
    }
    close(null);
    if (pid < 0) return false;
    int status = 0;
    for (int waited = 0;; waited += 20) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0) return false;
        if (waited >= 300000) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        struct timespec ts{0, 20 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return icrfiles::ReadWhole(outDir + "/page." + outExt, converted) && !converted.empty();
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
    case 115: out = AsRtf(doc, RtfForm::Windows, title); break;
    case 116: out = AsRtf(doc, RtfForm::Mac, title); break;
    case 129: out = AsRtf(doc, RtfForm::Word6, title); break;
    case 132: case 133: case 134: out = AsHtml(doc, title); break;
    case 118: out = AsPostScript(doc, title); break;
    case 106: out = AsDbase(doc); break;
    case 135:
        if (!Office(AsRtf(doc, RtfForm::Windows, title), "rtf", "doc", "MS Word 97", nullptr, out)) return 5;
        break;
    case 136: {
        std::string book;
        if (!AsExcel5Book(doc, book) || !CompoundFile(book, out)) return 6;
        break;
    }
    case 137:
        // tab-separated, quoted, UTF-8, from the first line; quoted cells as text
        if (!Office(AsCells(doc), "csv", "xls", "MS Excel 97", "CSV:9,34,76,1,,1033,true,false", out)) return 5;
        break;
    default: return 3;
    }
    return icrfiles::WriteWhole(pszOutput, out) ? 0 : 4;
}
