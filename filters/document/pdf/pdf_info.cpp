// fltInfo and the first half of fltLoad: the check for the EPS plug-in's own
// files, detection of PDF, PostScript and EPS, page sizes and page numbers.
#include "dsc_scan.h"
#include "pdf_internal.h"

#include <flt_io.h>

#include <cmath>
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
        DscRelease(doc);
        const int64_t w = (int64_t{17} * o.nXResolution + 1) / 2, hh = int64_t{11} * o.nYResolution;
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
