// The engine's page markup into elements: records are kept as they came or
// interpreted (boxes, sizes, line ends, spaces), text runs become one
// element per character with its share of the run's box.
#include "ocrdoc.h"

#include <cstring>

namespace yxocr {

namespace {

bool Blank(char c) { return c == '\t' || c == '\r' || c == '\n'; }

// The letters whose records stay in the page as elements.
bool Kept(char c) { return c && std::strchr("ABCDFKLMNPSTUZacdefgjmnoprstxy", c) != nullptr; }

struct Record {
    const char *begin = nullptr;
    const char *end = nullptr;  // past the "]"
    char letter = 0;
    static constexpr int kMaxFields = 16;
    std::string fields[kMaxFields];
    int count = 0;              // fields read (those past kMaxFields are checked, not kept)
    long long Number(int i) const {
        return i < count && i < kMaxFields ? std::strtoll(fields[i].c_str(), nullptr, 10) : 0;
    }
};

// One record from p ("[" at p); false when malformed.
bool ReadRecord(const char *&p, const char *end, Record &r) {
    r.begin = p;
    r.count = 0;
    ++p;
    if (p >= end) return false;
    r.letter = *p++;
    if (!((r.letter >= 'A' && r.letter <= 'Z') || (r.letter >= 'a' && r.letter <= 'z'))) return false;
    while (p < end && *p == ';') {
        ++p;
        std::string f;
        if (p < end && *p == '"') {
            for (++p;; ++p) {
                if (p >= end) return false;
                if (*p == '"') {
                    if (p + 1 < end && p[1] == '"') {
                        f += '"';
                        ++p;
                        continue;
                    }
                    ++p;
                    break;
                }
                f += *p;
            }
        } else if (p < end && (*p == '-' || (*p >= '0' && *p <= '9'))) {
            const char *s = p;
            if (*p == '-') ++p;
            while (p < end && *p >= '0' && *p <= '9') ++p;
            if (p - s > 10 || (p - s == 1 && *s == '-')) return false;
            f.assign(s, p);
        } else if (p < end && *p != ';' && *p != ']') {
            f = *p++;
        }
        if (p >= end || (*p != ';' && *p != ']')) return false;
        if (r.count < Record::kMaxFields) r.fields[r.count] = f;
        ++r.count;
    }
    if (p >= end || *p != ']') return false;
    ++p;
    r.end = p;
    return true;
}

char Replaced(unsigned char c) {
    switch (c) {
    case 129: return '`';
    case 131: case 132: return '"';
    case 133: return '-';
    case 134: return '*';
    case 135: case 136: case 137: return '@';
    case 130: case 138: case 139: return '\'';
    default: return char(c);
    }
}

struct CharBox {
    long long left = -1, top = -1, width = -1, height = -1, a = -1, b = 0;
};

const char kSpace[] = "[v;32][b;-1;-1;-1;-1;-1;0] ";

class Parser {
public:
    Parser(Page &page, int xres, int yres, const ParseCallback &cb)
        : page_(page), xres_(Resolution(xres)), yres_(Resolution(yres)), cb_(cb), calls_(cb.callback != nullptr) {}

    int Run(const char *p, const char *end) {
        std::string run;
        while (p < end) {
            char c = *p;
            if (Blank(c)) {
                ++p;
                continue;
            }
            if (c != '[' || (p + 1 < end && p[1] == '[')) {
                // a run of text up to the next record
                run.clear();
                while (p < end && run.size() < 255) {
                    if (*p == '[') {
                        if (p + 1 < end && p[1] == '[') {
                            run += '[';
                            p += 2;
                            continue;
                        }
                        break;
                    }
                    if (!Blank(*p)) run += Replaced(static_cast<unsigned char>(*p));
                    ++p;
                }
                TextRun(run);
                continue;
            }
            Record r;
            if (!ReadRecord(p, end, r)) return ERROR_OCR_INVALID_OUTPUT;
            OnRecord(r);
        }
        return 1;
    }

private:
    void Add(int kind, std::string text) { page_.elements.push_back(Element{kind, std::move(text)}); }

    // A post-processing call: false once the callback cancelled.
    void Post(const char *text, bool withBox) {
        if (!calls_) return;
        RECOGNIZEDATA d{};
        d.nStatus = OCRSTATUS_POSTPROCESS;
        d.nWordLeft = withBox ? int(box_.left) : -1;
        d.nWordTop = withBox ? int(box_.top) : -1;
        d.nWordWidth = withBox ? int(box_.width) : -1;
        d.nWordHeight = withBox ? int(box_.height) : -1;
        size_t n = strnlen(text, 255);
        memcpy(buf_, text, n);
        buf_[n] = 0;
        mask_[0] = 0;
        if (cb_.callback(&d, cb_.bitmap, buf_, mask_, cb_.userData) == OCRCMD_CANCEL) calls_ = false;
        buf_[255] = 0;
    }

    void LineEnd() { Post("\n", false); }

    void OnRecord(const Record &r) {
        if (Kept(r.letter)) Add(1, std::string(r.begin, r.end));
        switch (r.letter) {
        case 'b': {
            long long l = r.Number(0) * xres_ / 254, t = r.Number(1) * yres_ / 254;
            long long rt = r.Number(2) * xres_ / 254, bt = r.Number(3) * yres_ / 254;
            box_ = CharBox{l, t, rt - l + 1, bt - t + 1, r.Number(4), r.Number(5)};
            break;
        }
        case 'v': points_ = r.Number(0); break;
        case 'N':
            LineEnd();
            if (r.end - r.begin > 3 && r.begin[3] == 'S') Add(2, kSpace);
            break;
        case 'V': {
            long long n = r.Number(1) / 2 - 1;
            for (long long i = 0; i < n && i < 1000; ++i) {
                LineEnd();
                Add(1, "[N;H]");
            }
            break;
        }
        case 'h':
            Post(" ", false);
            Add(2, kSpace);
            break;
        case 'E': tilde_ = true; break;
        default: break;
        }
    }

    void TextRun(std::string run) {
        if (tilde_) {
            run.insert(run.begin(), '~');
            if (run.size() > 255) run.resize(255);
            tilde_ = false;
        }
        if (run.empty()) return;
        if (calls_) {
            Post(run.c_str(), true);
            run = buf_;
        }
        long long n = 0;
        for (char c : run) n += c != ' ';
        char text[160];
        for (size_t i = 0; i < run.size(); ++i) {
            char c = run[i];
            if (c == ' ') {
                Add(2, kSpace);
                continue;
            }
            long long left = box_.left + (long long)i * box_.width / n;
            snprintf(text, sizeof text, "[v;%lld][b;%lld;%lld;%lld;%lld;%lld;%lld]", points_, left, box_.top,
                     box_.width / n, box_.height, box_.a, box_.b);
            std::string el = text;
            el += c;
            if (c == '[') el += '[';
            Add(2, el);
        }
        points_ = 32;
        box_ = CharBox{};
    }

    Page &page_;
    long long xres_, yres_;
    const ParseCallback &cb_;
    bool calls_;
    bool tilde_ = false;
    long long points_ = 32;
    CharBox box_;
    char buf_[256] = {};
    char mask_[256] = {};
};

}  // namespace

bool RecordFields(const std::string &record, char &letter, std::string fields[], int maxFields, int &count) {
    const char *p = record.data();
    const char *end = p + record.size();
    if (p == end || *p != '[') return false;
    Record r;
    if (!ReadRecord(p, end, r)) return false;
    letter = r.letter;
    count = std::min(r.count, std::min(maxFields, Record::kMaxFields));
    for (int i = 0; i < count; ++i) fields[i] = r.fields[i];
    return true;
}

int ParseMarkup(Page &page, const char *text, size_t length, int xres, int yres, const ParseCallback &cb) {
    Parser parser(page, xres, yres, cb);
    return parser.Run(text, text + length);
}

int BuildPage(_OCRDOC &doc, const struct_YORL_Bitmap *bitmap, const char *text, size_t length,
              const ParseCallback &cb) {
    const char *start = nullptr;
    for (size_t i = 0; i + 1 < length; ++i)
        if (text[i] == '[' && text[i + 1] == 'p') {
            start = text + i;
            break;
        }
    if (!start) return ERROR_OCR_INVALID_OUTPUT;
    const size_t rest = length - size_t(start - text);
    doc.pages.emplace_back();
    Page &page = doc.pages.back();
    doc.current = std::prev(doc.pages.end());
    Y_InitBitmap(&page.bitmap, 0, 0, 1);
    if (bitmap && (bitmap->uFlags & BITMAP_ALLOCATED)) {
        int status = Y_CopyBitmap(&page.bitmap, const_cast<struct_YORL_Bitmap *>(bitmap));
        if (status != 1) return status;
    }
    page.text.assign(start, rest);
    return ParseMarkup(page, start, rest, bitmap ? bitmap->nXResolution : 0, bitmap ? bitmap->nYResolution : 0, cb);
}

}  // namespace yxocr
