// AWD plug-in: fax documents in structured storage, read through the viewer
// library and written through the encoder library, both loaded by name for
// each call.
#include "faxdoc.h"
#include "flt_io.h"
#include "page_files.h"
#include "save_session.h"

#include <yx/yxkernel.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace yx::flt;

namespace {

// One outside library, its entries bound by name; freed when the scope ends.
class Library {
public:
    // A missing entry is still stored as null, so the positions in m_entries keep matching the
    // name list. One failed lookup, or a library that didn't load, makes the whole object
    // incomplete.
    Library(const char *name, std::initializer_list<const char *> entries) : m_h(LoadLibraryA(name)) {
        for (const char *e : entries) {
            FARPROC f = m_h ? GetProcAddress(m_h, e) : nullptr;
            if (!f) m_complete = false;
            m_entries.push_back(f);
        }
        m_complete = m_complete && m_h;
    }
    ~Library() {
        if (m_h) FreeLibrary(m_h);
    }
    // Has to be true before an Entry() result is called, as an incomplete library holds null
    // entries.
    bool Present() const { return m_complete; }
    template <class F> F Entry(size_t i) const { return reinterpret_cast<F>(reinterpret_cast<void *>(m_entries[i])); }

private:
    HMODULE m_h;
    std::vector<FARPROC> m_entries;
    bool m_complete = true;
};

// The number given to Entry() is the position in the constructor's name list, so the list and the
// accessors must change together.
struct ViewerLib : Library {
    ViewerLib() : Library("awview32", {"ViewerOpen", "ViewerSetPage", "ViewerGetBand", "ViewerClose"}) {}
    AWVIEWEROPEN Open() const { return Entry<AWVIEWEROPEN>(0); }
    AWVIEWERSETPAGE SetPage() const { return Entry<AWVIEWERSETPAGE>(1); }
    AWVIEWERGETBAND GetBand() const { return Entry<AWVIEWERGETBAND>(2); }
    AWVIEWERCLOSE Close() const { return Entry<AWVIEWERCLOSE>(3); }
};

struct EncoderLib : Library {
    EncoderLib()
        : Library("awdenc32", {"ImageCreate", "ImageSetBand", "ImageClose", "AWDCreate", "AWDAddImage", "AWDClose"}) {}
    AWIMAGECREATE ImageCreate() const { return Entry<AWIMAGECREATE>(0); }
    AWIMAGESETBAND ImageSetBand() const { return Entry<AWIMAGESETBAND>(1); }
    AWIMAGECLOSE ImageClose() const { return Entry<AWIMAGECLOSE>(2); }
    AWDCREATE Create() const { return Entry<AWDCREATE>(3); }
    AWDADDIMAGE AddImage() const { return Entry<AWDADDIMAGE>(4); }
    AWDCLOSE Close() const { return Entry<AWDCLOSE>(5); }
};

// Owns one interface pointer and releases it at scope end. To hand the pointer on, copy p and set
// the source to null, as Document::Open does; otherwise both owners would release it.
template <class T> struct Released {
    T *p = nullptr;
    ~Released() {
        if (p) p->Release();
    }
};

// The streams of the first sub-storage that has viewable ones.
struct Document {
    // Members are destroyed in reverse order, so the sub-storage is released before the root it
    // was opened from.
    Released<IStorage> root, storage;
    std::vector<std::u16string> streams;
    std::vector<int> pages;
    int total = 0;

    int Open(const ViewerLib &v, const char *file) {
        std::u16string name;
        // The cast through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9
        // becomes 0x00E9, not 0xFFE9.
        for (const char *c = file; *c; ++c) name.push_back(static_cast<unsigned char>(*c));
        if (StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root.p) != S_OK)
            return -14;
        Released<IEnumSTATSTG> top;
        if (root.p->EnumElements(0, nullptr, 0, &top.p) != S_OK) return -14;
        STATSTG st;
        while (top.p->Next(1, &st, nullptr) == S_OK) {
            // Name and type are copied out first: the name is memory the caller must free, and the
            // inner loop below reuses st.
            const std::u16string sub = st.pwcsName ? std::u16string(st.pwcsName) : std::u16string();
            const DWORD type = st.type;
            CoTaskMemFree(st.pwcsName);
            if (type != STGTY_STORAGE) continue;
            Released<IStorage> stg;
            if (root.p->OpenStorage(sub.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &stg.p) != S_OK)
                continue;
            Released<IEnumSTATSTG> inner;
            if (stg.p->EnumElements(0, nullptr, 0, &inner.p) != S_OK) continue;
            while (inner.p->Next(1, &st, nullptr) == S_OK) {
                const std::u16string sname = st.pwcsName ? std::u16string(st.pwcsName) : std::u16string();
                const DWORD stype = st.type;
                CoTaskMemFree(st.pwcsName);
                if (stype != STGTY_STREAM) continue;
                Released<IStream> s;
                if (stg.p->OpenStream(sname.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s.p) != S_OK) continue;
                HANDLE h = nullptr;
                AWD_BANDSIZE band{};
                AWD_PAGEINFO page{};
                DWORD out = 0;
                (void)out;
                // A stream counts as viewable when the viewer opens it. It is closed again at
                // once; only its name and page count are kept, and OpenPage reopens it by name
                // later.
                if (v.Open()(s.p, 16, &h, &band, &page)) {
                    streams.push_back(sname);
                    pages.push_back(page.wPages);
                    total += page.wPages;
                    v.Close()(h);
                }
            }
            if (!streams.empty()) {
                // Ownership moves to the member, so stg's destructor finds null and the
                // sub-storage stays open for the later OpenStream calls.
                storage.p = stg.p;
                stg.p = nullptr;
                return 1;
            }
        }
        return -14;
    }
};

// An open page of a document: its viewer, stream and records.
struct OpenPage {
    // Only a reference: the ViewerLib must outlive the page. The callers declare the library
    // first, so it is freed last.
    const ViewerLib &v;
    Released<IStream> stream;
    HANDLE h = nullptr;
    AWD_BANDSIZE band{};
    AWD_PAGEINFO info{};
    int number = 0;
    explicit OpenPage(const ViewerLib &lib) : v(lib) {}
    // The viewer handle is closed in the body, before the stream member it was opened on is
    // released.
    ~OpenPage() {
        if (h) v.Close()(h);
    }
    // Page n (from 1) of the document, clamped to its last page.
    int Open(Document &d, int n) {
        int first = 1;
        size_t i = 0;
        for (; i + 1 < d.streams.size() && n >= first + d.pages[i]; ++i) first += d.pages[i];
        if (n >= first + d.pages[i]) n = first + d.pages[i] - 1;
        if (n < 1) n = 1;
        if (d.storage.p->OpenStream(d.streams[i].c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream.p) != S_OK)
            return -14;
        if (!v.Open()(stream.p, 16, &h, &band, &info)) return -14;
        if (v.SetPage()(h, static_cast<UINT>(n - first)) != 1) return -14;
        // Set only after every step worked; fltInfo reports it as the page really opened, which
        // may differ from the one asked for.
        number = n;
        return 1;
    }
};

// Zero and negative page numbers mean the first page.
int Wanted(int page) { return page > 0 ? page : 1; }

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || !p->pszFile) return 0;
    ViewerLib v;
    if (!v.Present()) return 0;
    Document d;
    if (int st = d.Open(v, p->pszFile); st != 1) return st;
    struct_file_information *fi = p->pFileInfo;
    if (p->pLoadContext && (p->pLoadContext->uContextFlags & LOADCONTEXT_COUNT_PAGES)) {
        // Asking for a page far past the end opens the last one, and its number is the page count.
        // The block closes it before pg opens, which may need the same stream, and streams are
        // opened for exclusive use.
        OpenPage last(v);
        if (int st = last.Open(d, 0xFFFF); st != 1) return st;
        fi->TotalPages = last.number;
    }
    OpenPage pg(v);
    if (int st = pg.Open(d, Wanted(p->LoadOptions.PageNumber)); st != 1) return st;
    std::vector<uint8_t> buf(65536);
    AWD_BAND band{};
    band.pData = buf.data();
    // The width is taken from a band, not from the page record, so one band has to be fetched even
    // when only information is wanted.
    if (!v.GetBand()(pg.h, &band)) return -7;
    DescribeImage(fi, FILE_AWD, band.dwWidth, pg.info.wHeight, 1);
    std::snprintf(fi->Compression, sizeof fi->Compression, "None");
    fi->ViewPerspective = TOP_LEFT;
    fi->Order = 1;
    fi->PageNumber = pg.number;
    fi->XResolution = pg.info.wXRes;
    fi->YResolution = pg.info.wYRes;
    return 1;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    // A missing file name answers -8 even when the bitmap is missing too; the other missing
    // arguments give the parameter error.
    if (!p || !p->pBitmap || !p->pszFile) return p && !p->pszFile ? -8 : YX_ERR_PARAMETER;
    ViewerLib v;
    if (!v.Present()) return 0;
    Document d;
    if (int st = d.Open(v, p->pszFile); st != 1) return st;
    OpenPage pg(v);
    if (int st = pg.Open(d, Wanted(p->LoadOptions.PageNumber)); st != 1) return st;
    struct_YORL_Bitmap *bmp = p->pBitmap;
    const uint64_t stride = PaddedRowBytes(static_cast<uint64_t>(bmp->nWidth), 1);
    std::vector<uint8_t> buf;
    try {
        // A band size of zero counts as one line, so the buffer is never sized from zero lines.
        buf.assign(static_cast<size_t>(pg.band.wLinesPerBand ? pg.band.wLinesPerBand : 1) * stride, 0);
    } catch (...) {
        return -1;
    }
    // A 0 bit is white and a 1 bit is black. fltSave inverts its rows to fit the same convention.
    const RGBQUAD pal[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    if (int st = SetBitmapPalette(bmp, pal, 2); st != 1) return st;
    bmp->nViewPerspective = TOP_LEFT;
    int rows = 0;
    const int height = pg.info.wHeight;
    bool first = true;
    while (rows < height) {
        AWD_BAND band{};
        band.pData = buf.data();
        if (!v.GetBand()(pg.h, &band)) return -7;
        // never more rows than the buffer holds or the bitmap has
        if (band.dwWidth != static_cast<DWORD>(bmp->nWidth) || band.dwLines > pg.band.wLinesPerBand) return -7;
        const int lines = static_cast<int>(band.dwLines);
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (first) flags |= READ_FIRST_ROW;
        if (lines == 0 || rows + lines >= bmp->nHeight) flags |= READ_LAST_ROW;
        first = false;
        // A band without lines marks the end of the page, even if fewer rows than its height have
        // come.
        if (lines == 0) break;
        const int st = p->pfnReadCallback(p->pFileInfo, bmp, buf.data(), flags, rows, lines, p->pUserData);
        if (st != 1) return st;
        rows += lines;
    }
    return 1;
}

namespace {

// Temporary image files in the temporary folder, made unique and removed on
// every path.
struct TempFiles {
    std::vector<std::string> names;
    ~TempFiles() {
        for (const auto &n : names) std::remove(n.c_str());
    }
    const char *Make() {
        const char *dir = std::getenv("TMPDIR");
        std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/yxawdXXXXXX";
        // mkstemp creates the file and writes the chosen name into tmpl. The descriptor is closed
        // at once because the encoder takes the file by name; the file itself keeps the name
        // reserved.
        const int fd = mkstemp(tmpl.data());
        if (fd < 0) return nullptr;
        close(fd);
        names.push_back(tmpl);
        // The pointer belongs to the string in names, so use it before the next Make(), which may
        // move the strings.
        return names.back().c_str();
    }
};

// Copies every page of an existing document into temporary image files.
int CopyExisting(const ViewerLib &v, const EncoderLib &e, const char *file, TempFiles &temps) {
    Document d;
    if (d.Open(v, file) != 1) return YX_ERR_FORMAT; // an existing file that is not a document stays as it is
    std::vector<uint8_t> buf;
    for (size_t i = 0; i < d.streams.size(); ++i) {
        // Filled by hand rather than through OpenPage::Open, since here each stream is wanted in
        // turn and not a page number. The destructor still closes the viewer and stream before the
        // next round.
        OpenPage pg(v);
        if (d.storage.p->OpenStream(d.streams[i].c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &pg.stream.p) !=
                S_OK ||
            !v.Open()(pg.stream.p, 16, &pg.h, &pg.band, &pg.info))
            return -7;
        // One temporary file for each stream, not for each page: all pages of a stream go into the
        // same image.
        const char *name = temps.Make();
        if (!name) return -14;
        AWD_IMAGEINFO info{16, 1024, pg.info.wXRes, pg.info.wYRes};
        HANDLE im = e.ImageCreate()(name, &info);
        if (!im) return -14;
        int st = 1;
        for (UINT k = 0; k < pg.info.wPages && st == 1; ++k) {
            if (!v.SetPage()(pg.h, k)) {
                st = -7;
                break;
            }
            for (;;) {
                AWD_BAND band{};
                // a band of whole rows of the widest page
                buf.resize(static_cast<size_t>(pg.band.wLinesPerBand) * 8192 + 8192);
                band.pData = buf.data();
                if (!v.GetBand()(pg.h, &band)) {
                    st = -7;
                    break;
                }
                band.wPlanes = band.wBitsPerPixel = 1;
                if (!e.ImageSetBand()(im, &band)) {
                    st = -5;
                    break;
                }
                // Tested after ImageSetBand, so the encoder also receives the empty band that ends
                // the page.
                if (band.dwLines == 0) break;
            }
        }
        // The image is closed after a failure too, and an earlier error is kept over the one from
        // closing.
        if (!e.ImageClose()(im) && st == 1) st = -5;
        if (st != 1) return st;
    }
    return 1;
}

} // namespace

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap || !p->pszFile) return YX_ERR_PARAMETER;
    if (p->nBitsPerPixel != 1) return -27;
    ViewerLib v;
    EncoderLib e;
    if (!v.Present() || !e.Present()) return 0;
    TempFiles temps;
    const bool append = p->SaveOptions.PageNumber > 1 || (p->uFlags & 0x04) ||
                        (p->SaveOptions.Flags & (SAVEFILEOPTION_REPLACEPAGE | SAVEFILEOPTION_INSERTPAGE));
    // A missing or empty file has no pages to keep and simply becomes a new document.
    if (append && ExistingFileSize(p->pszFile) > 0) {
        if (int st = CopyExisting(v, e, p->pszFile, temps); st != 1) return st;
    }
    const struct_YORL_Bitmap *bmp = p->pBitmap;
    const char *name = temps.Make();
    if (!name) return -14;
    AWD_IMAGEINFO info{16, 1024, static_cast<WORD>(bmp->nXResolution), static_cast<WORD>(bmp->nYResolution)};
    HANDLE im = e.ImageCreate()(name, &info);
    if (!im) return -14;
    int st;
    {
        SaveSession session(p);
        st = session.Start(1);
        if (st >= 1) {
            // Start may answer more than 1; the loop and the checks below compare with exactly 1.
            st = 1;
            const bool invert = Y_IsGrayScaleBitmap(session.Rows()) != GRAY_ORDEREDINVERSE;
            const int w = session.Width(), h = session.Height();
            const size_t bytes = (static_cast<size_t>(w) + 7) / 8;
            for (int i = 0; i < h && st == 1; ++i) {
                if ((st = session.Row(session.TopDown(i))) != 1) break;
                uint8_t *row = session.Buffer();
                if (invert) InvertBytes(row, bytes);
                // Padding is cleared after the inversion, which would otherwise leave it as black
                // bits. For w = 300, bytes is 38 and w % 8 is 4, so the mask 0xFF00 >> 4 ends in
                // 0xF0 and keeps the four real pixels of the last byte.
                std::memset(row + bytes, 0, static_cast<size_t>(session.BytesPerLine()) - bytes);
                if (w % 8) row[bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (w % 8));
                AWD_BAND band{0, static_cast<DWORD>(w), 1, static_cast<DWORD>(session.BytesPerLine()), 1, 1, row};
                if (!e.ImageSetBand()(im, &band)) st = -5;
            }
            if (st == 1) {
                // A band of zero lines ends the page, the same mark CopyExisting passes on from
                // the viewer.
                AWD_BAND end{0, static_cast<DWORD>(w), 0, static_cast<DWORD>(session.BytesPerLine()), 1, 1, nullptr};
                e.ImageSetBand()(im, &end);
            }
        }
    }
    if (!e.ImageClose()(im) && st == 1) st = -5;
    if (st != 1) return st;
    // The encoder gets the target's name only now. The old pages must already be in temporary
    // files, because the new document is created under the same name.
    HANDLE doc = e.Create()(p->pszFile, 0);
    if (!doc) return -14;
    bool all = true;
    for (const auto &t : temps.names) {
        // AddImage stands on the left of && so that it runs for each file even after one failed.
        // The names are in order of creation: copied streams first, the new page last.
        all = e.AddImage()(doc, t.c_str()) && all;
        std::remove(t.c_str());
    }
    // The files are already removed, so the list is emptied to keep the destructor from removing
    // the same names again.
    temps.names.clear();
    if (!e.Close()(doc)) all = false;
    return all ? 1 : -5;
}
