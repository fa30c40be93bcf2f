// Pages appended, inserted, replaced and deleted in place, as incremental
// updates of a file this writer made; its private block says where the page
// tree is, so no parser is needed.
#include "pdf_write.h"

#include <flt_io.h>
#include <yx/yxkernel.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace yx::pdf {
namespace {

uint32_t Le32(const uint8_t *b) { return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24; }

bool Separator(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// Value of a token's leading digits (0 for none), at most ten digits.
int64_t TokenValue(const char *p, size_t n) {
    int64_t v = 0;
    for (size_t i = 0; i < n && i < 10 && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + (p[i] - '0');
    return v;
}

int WriteObject1(PDFSAVESTATE &s) {
    s.offset1 = s.out->Tell();
    return s.out->Text("1 0 obj\r<< \r/Producer ( )\r>> \rendobj\r");
}

int XrefEntry(PdfOut &o, int64_t offset) { return o.Format("%010lld 00000 n\r\n", static_cast<long long>(offset)); }

int Trailer(PDFSAVESTATE &s, int size, int64_t xref) {
    return s.out->Format("trailer\r<<\r/Size %d\r/Info 1 0 R \r/Root 2 0 R \r/Prev %lld \r>>\rstartxref\r%lld\r%%%%EOF\r",
                        size, static_cast<long long>(s.prevXref), static_cast<long long>(xref));
}

// The new page tree at the end, recorded in the private block.
int WritePageTree(PDFSAVESTATE &s, const std::vector<int> &kids) {
    PdfOut &o = *s.out;
    s.offset3 = o.Tell();
    if (o.Put32At(kTreeAt, static_cast<uint32_t>(s.offset3)) != YX_OK) return o.Status();
    o.Format("3 0 obj\r<<\r/Type /Pages\r/Count %d\r/Kids [", static_cast<int>(kids.size()));
    for (int k : kids) o.Format("%d 0 R ", k);
    return o.Text("]\r>>\rendobj\r");
}

// A section's start: objects 1 and 3 (the new page tree); its offset.
int64_t XrefWithTree(PDFSAVESTATE &s) {
    PdfOut &o = *s.out;
    const int64_t xref = o.Tell();
    o.Format("xref\r0 %d\r0000000000 65535 f\r\n", 2);
    XrefEntry(o, s.offset1);
    o.Text("3 1 \r");
    XrefEntry(o, s.offset3);
    return xref;
}

// Entries of the page object set N to N + 6, in number order.
void PageSetEntries(PDFSAVESTATE &s, int N) {
    for (int n = N; n <= N + 6; ++n)
        for (const PdfObjectOffset &e : s.objects)
            if (e.number == n) XrefEntry(*s.out, e.offset);
}

} // namespace

int ReadExisting(PDFSAVESTATE &s) {
    const YFILE h = s.file;
    uint8_t head[kPdfHeadSize + 16];
    if (flt::ReadAt(h, 0, head, kPdfHeadSize) != YX_OK) return YX_ERR_READ;
    if (std::memcmp(head, kPdfHead, kPdfHeadSize) != 0) return YX_ERR_FORMAT;
    const int32_t size = Y_RedirectedSeek(h, 0, 2);
    if (size < 40) return YX_ERR_FORMAT;
    if (flt::ReadAt(h, kTreeAt, head + kTreeAt, 16) != YX_OK) return YX_ERR_READ;
    // another program's change leaves the recorded length unequal to the size
    if (Le32(head + kLengthAt) != static_cast<uint32_t>(size)) return YX_ERR_FORMAT;
    const uint32_t tree = Le32(head + kTreeAt);
    s.newest = static_cast<int>(Le32(head + kNewestAt));
    s.xrefSize = static_cast<int>(Le32(head + kSizeAt));
    if (tree < 40 || tree + 31u + 6u > static_cast<uint32_t>(size) || s.newest < 4 || s.newest > kMaxObject ||
        s.xrefSize < 11 || s.xrefSize > kMaxObject + 1)
        return YX_ERR_FORMAT;

    // the page tree: the count 31 bytes in, the kids 8 bytes past its last digit
    char count[6];
    if (flt::ReadAt(h, tree + 31, count, 6) != YX_OK) return YX_ERR_READ;
    int digits = 0;
    while (digits < 6 && count[digits] >= '0' && count[digits] <= '9') ++digits;
    const int64_t c = TokenValue(count, static_cast<size_t>(digits));
    if (digits == 0 || c < 1) return YX_ERR_FORMAT;
    const int64_t kidsAt = tree + 31 + digits + 8;
    const int64_t want = c * 10 + 1;
    if (kidsAt + want > size) return YX_ERR_FORMAT;
    std::unique_ptr<char[]> kids(new (std::nothrow) char[static_cast<size_t>(want)]);
    if (!kids) return YX_ERR_NO_MEMORY;
    if (flt::ReadAt(h, kidsAt, kids.get(), static_cast<uint32_t>(want)) != YX_OK) return YX_ERR_READ;
    s.pages.clear();
    for (int64_t i = 0; i < want;) {
        while (i < want && Separator(kids[i])) ++i;
        const int64_t t = i;
        while (i < want && !Separator(kids[i])) ++i;
        if (i == t) break;
        if (kids[t] == ']') break;
        const int64_t v = TokenValue(kids.get() + t, static_cast<size_t>(i - t));
        if (v != 0) s.pages.push_back(static_cast<int>(v));
    }
    // a damaged tree must not let a change index past its list
    if (static_cast<int64_t>(s.pages.size()) != c) return YX_ERR_FORMAT;
    s.pageCount = static_cast<int>(c);

    // the previous cross-reference section: the last 20 bytes' first nonzero token
    char tail[20];
    const int32_t tailAt = size - 20;
    if (flt::ReadAt(h, tailAt, tail, 20) != YX_OK) return YX_ERR_READ;
    s.prevXref = 0;
    for (int i = 0; i < 20 && s.prevXref == 0;) {
        while (i < 20 && (tail[i] == '\r' || tail[i] == '\n')) ++i;
        const int t = i;
        while (i < 20 && tail[i] != '\r' && tail[i] != '\n') ++i;
        s.prevXref = TokenValue(tail + t, static_cast<size_t>(i - t));
    }
    if (s.prevXref <= 0 || s.prevXref >= size) return YX_ERR_FORMAT;
    return YX_OK;
}

int EditSave(PDFSAVESTATE &s) {
    FLTSAVEPARAMS *p = s.req;
    const int page = p->SaveOptions.PageNumber;
    const uint32_t options = p->SaveOptions.Flags;
    const int c = s.pageCount;
    if ((p->uFlags & SAVE_APPEND_PAGE) || page == -1) s.mode = 0;
    else if (options & SAVEFILEOPTION_INSERTPAGE) s.mode = 1;
    else if (options & SAVEFILEOPTION_REPLACEPAGE) s.mode = 2;
    else s.mode = 0;
    s.page = page;
    if (s.mode == 2 && (page > c || page < 1)) return YX_ERR_PARAMETER;
    if (s.mode == 1 && page > c) s.mode = 0;
    if (s.mode == 1 && page < 1) s.page = 1;
    const int N = s.newest + 7;
    // a page tree past five-digit object numbers cannot be read back
    if (N + 6 > kMaxObject) return YX_ERR_PARAMETER;

    const int32_t end = Y_RedirectedSeek(s.file, 0, 2);
    if (end < 0) return YX_ERR_WRITE;
    PdfOut o(s.file, end);
    s.out = &o;
    WriteObject1(s);
    if (s.mode == 2) {
        const int Q = s.pages[static_cast<size_t>(s.page - 1)];
        int W, H, Wc, Hc;
        PageSize(s, W, H, Wc, Hc);
        s.offsetPage = o.Tell();
        o.Format("%d 0 obj\r<<\r/Type /Page\r/MediaBox [ 0 0 %d %d ]\r/Parent 3 0 R\r/Resources <<\r/XObject <<\r"
                 "/Im%d %d 0 R\r>>\r/ProcSet [ /PDF /Image%s ]\r>>\r/Contents %d 0 R\r>>\rendobj\r",
                 Q, W, H, 1, N + 3, s.bits > 8 ? "C" : "I", N + 1);
        const int status = WritePageSet(s, N, 1);
        if (status != YX_OK) return status;
        const int64_t xref = o.Tell();
        o.Format("xref\r0 %d\r0000000000 65535 f\r\n", 2);
        XrefEntry(o, s.offset1);
        o.Format("%d 2\r", Q);
        XrefEntry(o, s.offsetPage);
        o.Text("0000000000 00001 f\r\n");
        o.Format("%d 7\r", N);
        PageSetEntries(s, N);
        Trailer(s, s.xrefSize + 7, xref);
    } else {
        std::vector<int> kids = s.pages;
        if (s.mode == 0) kids.push_back(N);
        else kids.insert(kids.begin() + (s.page - 1), N);
        const int status0 = WritePageTree(s, kids);
        if (status0 != YX_OK) return status0;
        const int status = WritePageSet(s, N, c + 1);
        if (status != YX_OK) return status;
        const int64_t xref = XrefWithTree(s);
        o.Format("%d 7 \r", N);
        PageSetEntries(s, N);
        Trailer(s, s.xrefSize + 7, xref);
    }
    if (o.Flush() != YX_OK) return o.Status();
    o.Put32At(kNewestAt, static_cast<uint32_t>(N));
    return o.Put32At(kSizeAt, static_cast<uint32_t>(s.xrefSize + 7));
}

int PdfDeletePage(FLTDELETEPAGEPARAMS *p) {
    if (!p || !p->pszFile) return kErrNoFileName;
    const int requested = p->nPage;
    PDFSAVESTATE s;
    s.file = Y_RedirectedOpen(p->pszFile, flt::kOpenEdit, 0x80);
    if (s.file < 0) return kErrCreate;
    flt::FileCloser closer{s.file};
    if (Y_RedirectedSeek(s.file, 0, 0) != 0) return YX_ERR_READ;
    int status = ReadExisting(s);
    if (status != YX_OK) return status;
    const int c = s.pageCount;
    if (c == 1) return YX_ERR_PARAMETER;
    const int b = requested < 1 || requested > c ? c : requested;
    const int removed = s.pages[static_cast<size_t>(b - 1)];
    std::vector<int> kids = s.pages;
    kids.erase(kids.begin() + (b - 1));

    const int32_t end = Y_RedirectedSeek(s.file, 0, 2);
    if (end < 0) return YX_ERR_WRITE;
    PdfOut o(s.file, end);
    s.out = &o;
    WriteObject1(s);
    status = WritePageTree(s, kids);
    if (status != YX_OK) return status;
    const int64_t xref = XrefWithTree(s);
    o.Format("%d 1 \r", removed);
    o.Text("0000000000 00001 f\r\n");
    Trailer(s, s.xrefSize, xref);
    if (o.Flush() != YX_OK) return o.Status();
    return o.Put32At(kLengthAt, static_cast<uint32_t>(o.Tell()));
}

} // namespace yx::pdf
