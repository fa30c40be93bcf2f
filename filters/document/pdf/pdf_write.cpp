// fltSave of yxfpdf: a bitmap as a one-page raster PDF 1.2 file, or as a page
// added to, inserted in or replacing a page of such a file (pdf_edit.cpp).
#include "pdf_write.h"

#include <flt_io.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace yx::pdf {

// ---- output ----------------------------------------------------------------------
int PdfOut::Text(const char *s) { return Write(s, std::strlen(s)); }

// The text is built in a 512-byte buffer, so 511 characters are the most one call can take. Longer
// text returns the parameter error and none of it is written, so a cut-off object never reaches
// the file.
int PdfOut::Format(const char *fmt, ...) {
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (n < 0 || n >= static_cast<int>(sizeof text)) return YX_ERR_PARAMETER;
    return Write(text, static_cast<size_t>(n));
}

int PdfOut::Put32At(int64_t nPos, uint32_t v) {
    uint8_t b[4];
    flt::PutLe32(b, v);
    return WriteAt(nPos, b, 4);
}

// ---- objects ---------------------------------------------------------------------
void BeginObject(PDFSAVESTATE &s, int n) { s.objects.push_back({s.out->Tell(), n, 1}); }

// W and H round up, so the MediaBox covers the whole bitmap; Wc and Hc round down and scale the
// image inside it. 101 pixels at 96 dpi are 75.75 points: W is 76 and Wc is 75. A resolution of
// zero or less counts as 96. The 64-bit products keep width times 72 from overflowing.
void PageSize(const PDFSAVESTATE &s, int &W, int &H, int &Wc, int &Hc) {
    const struct_YORL_Bitmap *r = s.rows->Rows();
    const int64_t X = r->nXResolution > 0 ? r->nXResolution : 96;
    const int64_t Y = r->nYResolution > 0 ? r->nYResolution : 96;
    const int64_t w = r->nWidth, h = r->nHeight;
    W = static_cast<int>((w * 72 + X - 1) / X);
    H = static_cast<int>((h * 72 + Y - 1) / Y);
    Wc = static_cast<int>(w * 72 / X);
    Hc = static_cast<int>(h * 72 / Y);
}

int WritePageSet(PDFSAVESTATE &s, int P, int I) {
    PdfOut &o = *s.out;
    const int w = s.rows->Width(), h = s.rows->Height();
    int W, H, Wc, Hc;
    PageSize(s, W, H, Wc, Hc);
    const bool color = s.bits > 8;
    const bool text = s.encoding != kEncNone;

    BeginObject(s, P);
    o.Format("%d 0 obj\n<<\n/Type /Page\n/MediaBox [ 0 0 %d %d ]\n/Parent 3 0 R\n/Resources <<\n/XObject <<\n"
             "/Im%d %d 0 R\n>>\n/ProcSet [ /PDF /Image%s ]\n>>\n/Contents %d 0 R\n>>\nendobj\n",
             P, W, H, I, P + 3, color ? "C" : "I", P + 1);
    // The matrix stretches the unit-square image to Wc by Hc points. The count goes into object
    // P+2 and must match these bytes exactly: 75 by 75 points with image 1 gives 29.
    char content[128];
    const int contentLength = std::snprintf(content, sizeof content, "q\n%d 0 0 %d 0 0 cm\n/Im%d Do\nQ\n", Wc, Hc, I);
    BeginObject(s, P + 1);
    o.Format("%d 0 obj\n<<\n/Length %d 0 R\n>>\nstream\n%sendstream\nendobj\n", P + 1, P + 2, content);
    BeginObject(s, P + 2);
    o.Format("%d 0 obj\n%d\nendobj\n", P + 2, contentLength);
    if (o.Status() != YX_OK) return o.Status();

    // palette
    BeginObject(s, P + 5);
    o.Format("%d 0 obj\n<<\n/Length %d 0 R\n%s>>\nstream\n", P + 5, P + 6,
             s.encoding == kEncNone ? "\n"
             : s.encoding == kEncAscii85 ? "/Filter [ /ASCII85Decode ]\n"
                                         : "/Filter [ /ASCIIHexDecode ]\n");
    // A colour image has no palette, but P+5 and P+6 are still written, with a one-byte stream, so
    // that every page set uses the same seven numbers.
    uint64_t paletteLength = 1;
    int status = color ? o.Text("A") : WritePaletteData(s, &paletteLength);
    if (status != YX_OK) return status;
    o.Text("\nendstream\nendobj\n");
    BeginObject(s, P + 6);
    o.Format("%d 0 obj\n%llu\nendobj\n", P + 6, static_cast<unsigned long long>(paletteLength));

    // image
    BeginObject(s, P + 3);
    // Colour and 8-bit DCT images name a device colour space. The others index the palette in P+5,
    // whose highest index is (1 << bits) - 1: 1 for 1 bit, 15 for 4 bits.
    if (color || (s.bits == 8 && s.kind == kDct))
        o.Format("%d 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Name /Im%d\n/Width %d\n/Height %d\n"
                 "/BitsPerComponent %d\n/Length %d 0 R\n/ColorSpace %s\n",
                 P + 3, I, w, h, 8, P + 4, color ? "/DeviceRGB" : "/DeviceGray");
    else
        o.Format("%d 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Name /Im%d\n/Width %d\n/Height %d\n"
                 "/BitsPerComponent %d\n/Length %d 0 R\n/ColorSpace [ /Indexed /DeviceRGB %d %d 0 R ]\n",
                 P + 3, I, w, h, s.bits, P + 4, (1 << s.bits) - 1, P + 5);
    // DecodeParms runs parallel to the Filter array, so a text encoding, which comes first there,
    // needs a null entry ahead of the fax parameters.
    const char *parmsNull = text ? "null" : " ";
    if (s.kind == kG31D) o.Format("/DecodeParms [ %s <<\n/Columns %d\n>> ]\n", parmsNull, w);
    else if (s.kind == kG32D) o.Format("/DecodeParms [ %s <<\n/K 1\n/Columns %d\n>> ]\n", parmsNull, w);
    else if (s.kind == kG4) o.Format("/DecodeParms [ %s <<\n/K -1\n/Columns %d\n>> ]\n", parmsNull, w);
    const bool filtered = text || s.kind != kUncompressed;
    // Filters are listed in decoding order: the text encoding is undone first, then DCT or fax.
    o.Format("%s%s%s%sstream\n", filtered ? "/Filter [" : " ",
             s.encoding == kEncAscii85 ? " /ASCII85Decode  " : s.encoding == kEncHex ? " /ASCIIHexDecode " : " ",
             s.kind == kDct ? " /DCTDecode " : s.kind == kUncompressed ? " " : " /CCITTFaxDecode ",
             filtered ? "]\n>>\n" : ">>\n");
    if (o.Status() != YX_OK) return o.Status();
    uint64_t imageLength = 0;
    status = WriteImageData(s, &imageLength);
    if (status != YX_OK) return status;
    o.Text("\rendstream\nendobj\n");
    BeginObject(s, P + 4);
    o.Format("%d 0 obj\n%llu\nendobj\n", P + 4, static_cast<unsigned long long>(imageLength));
    return o.Status();
}

namespace {

// Kind and DCT variant of a format and depth; false when the pair is not taken.
bool KindOf(int format, int bits, int &kind, int &variant) {
    variant = 0;
    switch (format) {
    case FILE_RAS_PDF:
        kind = kUncompressed;
        return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 24;
    case FILE_RAS_PDF_G3_1D: kind = kG31D; return bits == 1;
    case FILE_RAS_PDF_G3_2D: kind = kG32D; return bits == 1;
    case FILE_RAS_PDF_G4: kind = kG4; return bits == 1;
    case FILE_RAS_PDF_JPEG: case FILE_RAS_PDF_JPEG_422: case FILE_RAS_PDF_JPEG_411:
        kind = kDct;
        // Relies on the three JPEG format constants being consecutive, giving variants 0, 1 and 2.
        variant = format - FILE_RAS_PDF_JPEG;
        return bits == 8 || bits == 24;
    default: return false;
    }
}

int NewFile(PDFSAVESTATE &s) {
    PdfOut &o = *s.out;
    o.Write(kPdfHead, kPdfHeadSize);
    uint8_t block[17] = {};
    flt::PutLe32(block + 4, 4);
    flt::PutLe32(block + 8, 11);
    flt::PutLe32(block + 12, 11);
    block[16] = '\n';
    o.Write(block, sizeof block);
    BeginObject(s, 1);
    o.Text("1 0 obj\n<<\n/Producer ( )\n>>\nendobj\n");
    BeginObject(s, 2);
    o.Text("2 0 obj\n<<\n/Type /Catalog\n/Pages 3 0 R\n>>\nendobj\n");
    int status = WritePageSet(s, 4, 1);
    if (status != YX_OK) return status;
    // Taken just before object 3 starts, so the value stored at kTreeAt is the offset of the page
    // tree.
    s.offset3 = o.Tell();
    if (o.Put32At(kTreeAt, static_cast<uint32_t>(s.offset3)) != YX_OK) return o.Status();
    BeginObject(s, 3);
    o.Text("3 0 obj\n<<\n/Type /Pages\n/Count 1\n/Kids [4 0 R ]\n>>\nendobj\n");
    // The objects were recorded in writing order (3 comes last), while the xref table is indexed
    // by number. Its single section starting at 0 allows no gaps: here 1 to 10, so Size is 11.
    std::vector<PdfObjectOffset> byNumber = s.objects;
    std::sort(byNumber.begin(), byNumber.end(),
              [](const PdfObjectOffset &a, const PdfObjectOffset &b) { return a.number < b.number; });
    const int64_t xref = o.Tell();
    const int n = static_cast<int>(byNumber.size());
    o.Format("xref\n0 %d\n0000000000 65535 f \n", n + 1);
    // Each entry must be exactly 20 bytes, including the space before the line end.
    for (const PdfObjectOffset &e : byNumber) o.Format("%010lld 00000 n \n", static_cast<long long>(e.offset));
    o.Format("trailer\n<<\n/Size %d\n/Root 2 0 R\n/Info 1 0 R\n>>\nstartxref\n%lld\n%%%%EOF\n", n + 1,
             static_cast<long long>(xref));
    return o.Status();
}

} // namespace

// Everything that can be refused from the request, and the start of the row session, comes before
// the file is opened, so such a failure leaves an existing file untouched.
int PdfSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnStartRows || !p->pfnGetRows || !p->pfnEndRows) return YX_ERR_PARAMETER;
    PDFSAVESTATE s;
    s.req = p;
    s.bits = p->nBitsPerPixel;
    if (!KindOf(p->nFormat, s.bits, s.kind, s.dctVariant)) return YX_ERR_PARAMETER;
    const uint32_t enc = p->SaveOptions.Flags & 0x300000u;
    // 0x200000 alone selects hex; 0x100000, alone or with it, selects ASCII85.
    s.encoding = enc == 0 ? kEncNone : enc == 0x200000u ? kEncHex : kEncAscii85;
    // This changes the caller's own request, and the flag stays set after the save.
    if (s.kind == kDct && s.bits == 24) p->uFlags = p->uFlags | SAVE_ORDER_BGR;
    if (!p->pszFile) return kErrNoFileName;

    flt::SaveSession session(p);
    s.rows = &session;
    int status = session.Start(s.bits);
    if (status < 1) return status;

    YFILE h = Y_RedirectedOpen(p->pszFile, flt::kOpenEdit, 0x80);
    if (h >= 0) {
        // an empty file at the name holds nothing to keep: it is written anew
        s.newFile = Y_RedirectedSeek(h, 0, 2) == 0;
    } else {
        h = Y_RedirectedOpen(p->pszFile, flt::kOpenCreate, 0x80);
        if (h < 0) return kErrCreate;
        s.newFile = true;
    }
    flt::FileCloser closer{h};
    s.file = h;
    if (s.newFile) {
        if (Y_RedirectedSeek(h, 0, 0) != 0) return YX_ERR_WRITE;
        // This writer lives only in this block, so s.out must not be used after it. Its flush has
        // to precede the seek below that measures the file.
        PdfOut out(h, 0);
        s.out = &out;
        status = NewFile(s);
        if (status == YX_OK) status = out.Flush();
    } else {
        status = ReadExisting(s);
        if (status == YX_OK) status = EditSave(s);
    }
    if (status != YX_OK) return status;
    // the length is written last: a save that stops before leaves the old one
    const int32_t end = Y_RedirectedSeek(h, 0, 2);
    if (end < 0) return YX_ERR_WRITE;
    PdfOut out(h, end);
    return out.Put32At(kLengthAt, static_cast<uint32_t>(end));
}

} // namespace yx::pdf

extern "C" {

// A null request is answered by PdfSave with the parameter error.
YX_EXPORT int fltSave(FLTSAVEPARAMS *p) { return yx::pdf::PdfSave(p); }

YX_EXPORT int fltDeletePage(FLTDELETEPAGEPARAMS *p) { return yx::pdf::PdfDeletePage(p); }

} // extern "C"
