// fltInfo and the first half of fltLoad: the check for the EPS plug-in's own
// files, detection of PDF, PostScript and EPS, page sizes and page numbers.
#include "dsc_scan.h"
#include "pdf_internal.h"

#include <flt_io.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <cstdint>
#include <cstring>

namespace yx::pdf {
namespace {

using yx::flt::FileCloser;

// The EPS plug-in writes "/dopic" and "/picstr" once each near the start of
// its files: such a file is left to it (-9). 1 otherwise, -7 on a failed read.
int OwnEpsCheck(YFILE h) {
    char buf[256] = {};
    if (Y_RedirectedSeek(h, 0, 0) != 0) return YX_ERR_READ;
    const int got = Y_RedirectedRead(h, buf, 255);
    if (got < 0) return YX_ERR_READ;
    // every byte but the last, as text
    buf[got > 0 ? got - 1 : 0] = 0;
    const size_t n = std::strlen(buf);
    int count = 0;
    bool first = true;
    for (size_t at = 0; at < n;) {
        const size_t end = std::strcspn(buf + at, "\n ");
        if (end > 0) {
            const std::string token(buf + at, end);
            if (!first && (token == "/dopic" || token == "/picstr")) ++count;
            first = false;
        }
        at += end + 1;
    }
    return count == 2 ? YX_ERR_FORMAT : YX_OK;
}

enum Kind { kNone, kPdf, kPostScript, kEps, kProbe };

Kind KindOf(const uint8_t *b) {
    if (std::memcmp(b, "%PDF-1.", 7) == 0) return kPdf;
    if (std::memcmp(b, "%!PS-Adobe", 10) == 0) return std::memcmp(b + 15, "EPSF", 4) == 0 ? kEps : kPostScript;
    if (std::memcmp(b, "%!", 2) == 0) return kProbe;
    return kNone;
}

// The integer part, plus one only above an exact half.
bool RoundSize(float v, int32_t &out) {
    if (!std::isfinite(v) || std::fabs(v) > 2147483647.0f) return false;
    const double whole = std::trunc(double(v));
    double r = whole;
    if (double(v) - whole > 0.5) r += 1.0;
    if (r > 2147483647.0 || r < -2147483648.0) return false;
    out = static_cast<int32_t>(r);
    return true;
}

// The first bytes of a "%!" file on the interpreter: -7, -9, -1 or 1.
int Probe(YFILE h) {
    const int32_t size = Y_RedirectedSeek(h, 0, 2);
    if (size < 0 || Y_RedirectedSeek(h, 0, 0) != 0) return YX_ERR_READ;
    const int n = size < 512 ? size : 512;
    char text[512];
    if (Y_RedirectedRead(h, text, static_cast<uint32_t>(n)) != n) return YX_ERR_READ;
    const int s = InterpProbe(text, n);
    if (s == YX_ERR_NO_MEMORY) return YX_ERR_NO_MEMORY;
    return s == 0 ? YX_OK : YX_ERR_FORMAT;
}

// A number of PostScript text at s[at]: an optional sign, digits and one
// point; at moves past it.
bool ReadNumber(const std::string &s, size_t &at, double &v) {
    size_t i = at;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const size_t digits = i;
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
    if (i == digits) return false;
    char *end = nullptr;
    const std::string text = s.substr(at, i - at);
    v = std::strtod(text.c_str(), &end);
    if (!end || *end || !std::isfinite(v)) return false;
    at = i;
    return true;
}

// "/PageSize [w h]" ahead of a setpagedevice in the document's first 64 KB.
bool PageSizeRequest(YFILE h, double &w, double &hgt) {
    std::string text(65536, '\0');
    if (Y_RedirectedSeek(h, 0, 0) != 0) return false;
    const int got = Y_RedirectedRead(h, text.data(), static_cast<uint32_t>(text.size()));
    if (got <= 0) return false;
    text.resize(static_cast<size_t>(got));
    const size_t request = text.rfind("setpagedevice");
    for (size_t at = text.find("/PageSize"); at != std::string::npos && at < request;
         at = text.find("/PageSize", at + 1)) {
        size_t i = at + 9;
        auto blanks = [&] {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        };
        blanks();
        if (i >= text.size() || text[i] != '[') continue;
        ++i;
        blanks();
        double a = 0, b = 0;
        if (!ReadNumber(text, i, a)) continue;
        blanks();
        if (!ReadNumber(text, i, b)) continue;
        blanks();
        if (i >= text.size() || text[i] != ']') continue;
        w = a;
        hgt = b;
        return true;
    }
    return false;
}

// The page size in points that a PostScript document asks for: the DSC
// media of the page (or the document's default media), else a PageSize
// given to setpagedevice. False when it names none, or none usable.
bool DocumentPageSize(YFILE h, const DSCDOCUMENT *doc, int page, double &w, double &hgt) {
    bool named = false;
    if (doc) {
        int m = doc->defaultMedia;
        if (page >= 1 && static_cast<size_t>(page) <= doc->pages.size() && doc->pages[size_t(page) - 1].media >= 0)
            m = doc->pages[size_t(page) - 1].media;
        if (m >= 0 && static_cast<size_t>(m) < doc->media.size()) {
            w = doc->media[size_t(m)].width;
            hgt = doc->media[size_t(m)].height;
            named = true;
        }
    }
    if (!named) named = PageSizeRequest(h, w, hgt);
    // what the interpreter takes for a page: at most 200 inches a side
    return named && w >= 1 && hgt >= 1 && w <= 14400 && hgt <= 14400;
}

// Pixels of a side in points, rounded as the interpreter rounds its device.
int64_t PagePixels(double points, int32_t resolution) {
    return static_cast<int64_t>(std::floor(points * resolution / 72.0 + 0.5));
}

} // namespace

int PdfInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo) return YX_ERR_PARAMETER;
    const YFILE h = p->hFile;
    int s = OwnEpsCheck(h);
    if (s != YX_OK) return s;
    uint8_t head[64];
    if (Y_RedirectedSeek(h, 0, 0) != 0 || Y_RedirectedRead(h, head, sizeof head) != int(sizeof head))
        return YX_ERR_READ;
    Kind kind = KindOf(head);
    if (kind == kNone) return YX_ERR_FORMAT;
    if (kind == kProbe) {
        s = Probe(h);
        if (s != YX_OK) return s;
        kind = kPostScript;
    }
    const FILEPDFOPTIONS &o = p->PdfOptions;
    struct_file_information *fi = p->pFileInfo;
    int32_t width = 0, height = 0, total = 0, format = 0;
    if (kind == kPdf) {
        if (!p->pszFile) return YX_ERR_PARAMETER;
        PdfPage page;
        s = PdfPageBox(p->pszFile, p->LoadOptions.PageNumber, page);
        if (s != YX_OK) return s;
        constexpr double k = 1.0 / 72.0;
        float w = static_cast<float>(std::fabs(page.x2 - page.x1) * o.nXResolution * k);
        float hgt = static_cast<float>(std::fabs(page.y2 - page.y1) * o.nYResolution * k);
        if (page.bTurned) std::swap(w, hgt);
        // a box too large for the size fields is no page to load
        if (!RoundSize(w, width) || !RoundSize(hgt, height)) return YX_ERR_FORMAT;
        total = page.nPages;
        format = FILE_RAS_PDF;
    } else {
        DSCDOCUMENT *doc = DscScan(h);
        total = doc ? static_cast<int32_t>(std::min<size_t>(doc->pages.size(), INT32_MAX)) : 1;
        // US Letter, unless a document other than EPS names its page size:
        // then that size, so that nothing of a larger page is cut away
        int64_t w = (int64_t{17} * o.nXResolution + 1) / 2, hh = int64_t{11} * o.nYResolution;
        double wpt = 0, hpt = 0;
        const int asked = std::clamp<int32_t>(p->LoadOptions.PageNumber, 1, std::max<int32_t>(total, 1));
        if (kind != kEps && DocumentPageSize(h, doc, asked, wpt, hpt)) {
            w = PagePixels(wpt, o.nXResolution);
            hh = PagePixels(hpt, o.nYResolution);
        }
        DscRelease(doc);
        if (w > INT32_MAX || w < INT32_MIN || hh > INT32_MAX || hh < INT32_MIN) return YX_ERR_FORMAT;
        width = static_cast<int32_t>(w);
        height = static_cast<int32_t>(hh);
        format = kind == kEps ? FILE_EPS : FILE_POSTSCRIPT;
    }
    int32_t page = p->LoadOptions.PageNumber;
    if (page > total) page = total;
    else if (page < 1) page = 1;
    p->LoadOptions.PageNumber = page;
    fi->Format = format;
    fi->Width = width;
    fi->Height = height;
    fi->PageNumber = page;
    fi->TotalPages = total;
    fi->XResolution = o.nXResolution;
    fi->YResolution = o.nYResolution;
    fi->BitsPerPixel = o.nDisplayDepth;
    fi->ViewPerspective = BOTTOM_LEFT;
    fi->SizeMem = yx::flt::ImageBytes32(width, height, o.nDisplayDepth);
    return YX_OK;
}

int PdfLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pFileInfo) return YX_ERR_PARAMETER;
    {
        const YFILE h = p->pszFile ? Y_RedirectedOpen(p->pszFile, yx::flt::kOpenRead, Y_S_IREAD) : -1;
        if (h < 0) return YX_ERR_OPEN;
        FileCloser closer{h};
        const int s = OwnEpsCheck(h);
        if (s != YX_OK) return s;
    }
    return p->pFileInfo->Format == FILE_RAS_PDF ? PdfJob(p) : PostScriptJob(p);
}

} // namespace yx::pdf
