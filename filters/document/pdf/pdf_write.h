// The raster PDF writer: one save's state, the output over the redirected
// file calls, the page object set, the image stream encoders and the page
// editor of files this writer made.
#pragma once

#include <flt_io.h>
#include <save_session.h>
#include <yx/yxplugin.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace yx::pdf {

// The first 23 bytes of every file this writer makes: the header line and
// the marker line that later edits recognise.
constexpr char kPdfHead[] = "%PDF-1.2\n%YorvexRasPDF\n";
constexpr int kPdfHeadSize = 23;
// Private block fields.
constexpr int kTreeAt = 23, kNewestAt = 27, kSizeAt = 31, kLengthAt = 35;
// Object numbers past this cannot be read back from a page tree.
constexpr int kMaxObject = 99999;
// Statuses of this plug-in without a kernel name.
constexpr int kErrNoFileName = -8, kErrCreate = -14;

enum PdfKind { kUncompressed = 0, kG31D = 1, kG32D = 2, kG4 = 3, kDct = 4 };
enum PdfEncoding { kEncNone = 0, kEncAscii85 = 1, kEncHex = 2 };

// Buffered output that knows its file offset; any short write makes every
// later call answer -5.
class PdfOut : public flt::Writer {
public:
    explicit PdfOut(YFILE h = -1, int64_t pos = 0) : flt::Writer(h, pos) { Start(); }
    int Text(const char *s);
    int Format(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    int Put32At(int64_t nPos, uint32_t v);
};

// ASCII85 over bytes given in pieces; line breaks after 73 characters.
class Ascii85 {
public:
    Ascii85(PdfOut &out, int nLine) : m_out(out), m_line(nLine) {}
    void Put(const uint8_t *p, size_t n);
    // The partial group, the end mark and its line feed: the output status.
    int Finish();
    uint64_t Written() const { return m_written; }

private:
    void Char(char c);
    void Group();
    PdfOut &m_out;
    uint32_t m_acc = 0;
    int m_count = 0;
    int m_line;
    uint64_t m_written = 0;
};

// ASCIIHex of n bytes (lowercase, high nibble first) into dst (2n chars).
void HexDigits(const uint8_t *p, size_t n, char *dst);
// A buffer as hex in pieces of 2048 characters, no line feeds.
int HexBuffer(PdfOut &out, const uint8_t *p, size_t n);

struct PdfObjectOffset {
    int64_t offset;
    int number;
    int one; // always 1
};

// One save (fltSave) or page deletion.
struct PDFSAVESTATE {
    FLTSAVEPARAMS *req = nullptr;
    // the converted description, the palette record and the row buffer
    yx::flt::SaveSession *rows = nullptr;
    int mode = 0;       // 0 append, 1 insert, 2 replace
    int page = 0;
    int pageCount = 0;
    int kind = kUncompressed;
    int encoding = kEncAscii85;
    bool newFile = false;
    YFILE file = -1;
    std::vector<PdfObjectOffset> objects;
    int imageNumber = 1;
    std::vector<int> pages;
    int newest = 4;
    int64_t offset1 = 0, offset3 = 0, offsetPage = 0;
    int64_t prevXref = 0;
    int xrefSize = 11;
    int dctVariant = 0;
    int bits = 0;
    PdfOut *out = nullptr; // set once a file is open
};

// Begins object n at the current offset.
void BeginObject(PDFSAVESTATE &s, int n);
// The seven objects of one page, P to P + 6.
int WritePageSet(PDFSAVESTATE &s, int P, int I);
// Page size in points: rounded up (MediaBox) or truncated (content).
void PageSize(const PDFSAVESTATE &s, int &W, int &H, int &Wc, int &Hc);

// ---- image streams (pdf_write_image.cpp) ------------------------------------
// The image data of the page; *pLength gets the bytes written.
int WriteImageData(PDFSAVESTATE &s, uint64_t *pLength);
int WritePaletteData(PDFSAVESTATE &s, uint64_t *pLength);
// Absolute path of a module beside this plug-in.
std::string BesidePlugin(const char *pszName);

// ---- edits (pdf_edit.cpp) ------------------------------------------------------
// The checks on an existing file of ours: fills pages, prevXref, newest,
// xrefSize. 1, -7 or -9.
int ReadExisting(PDFSAVESTATE &s);
// Append, insert or replace on an existing file (after ReadExisting).
int EditSave(PDFSAVESTATE &s);
int PdfDeletePage(FLTDELETEPAGEPARAMS *p);

int PdfSave(FLTSAVEPARAMS *p);

} // namespace yx::pdf
