// Virtual printers: tests describe them (name, driver, resolution, depth,
// page size, calls that fail); CreateDCA opens a DC on one, and the
// document calls keep each finished page as a surface in a job record that
// tests read back and dump to PNM.
#include "gdi.h"

#include <yxplat_testing.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace yx::plat {
namespace {

// The strings are owned here, because the pointers in desc are cleared when the printer is
// registered.
struct PrinterSpec {
    YxTestPrinter desc{};
    std::string name, driver;
    UINT failing = 0; // YX_PRINTFAIL_* bits
};

// Pages are shared surfaces in the order they were ended. The record outlives the DC that printed
// it, until YxTestClearPrinters drops it.
struct Job {
    std::string printer, document;
    int state = YX_JOB_PRINTING;
    std::vector<std::shared_ptr<Bitmap>> pages;
};

// One lock covers both vectors. Jobs are only appended or cleared together, so an index into them
// stays good until a clear.
struct Spooler {
    std::mutex mu;
    std::vector<PrinterSpec> printers;
    std::vector<Job> jobs;
};

// Allocated once and never destroyed, so it can still be used while static objects are torn down
// at exit.
Spooler &TheSpooler() {
    static auto *s = new Spooler;
    return *s;
}

// A DC's printing: its printer, its open job and page. Kept beside the DC.
struct PrintState {
    std::string printer;
    UINT failing = 0;
    int job = -1;      // index into the spooler's jobs while a document is open
    bool inPage = false;
};

std::mutex &StatesMutex() {
    static auto *m = new std::mutex;
    return *m;
}
// Pairs of DC handle and print state. Hold StatesMutex for every access.
std::vector<std::pair<uintptr_t, PrintState>> &States() {
    static auto *v = new std::vector<std::pair<uintptr_t, PrintState>>;
    return *v;
}

// The pointer aims into the vector, so it is valid only while StatesMutex stays held; adding or
// removing a DC can move the entries.
PrintState *StateOf(uintptr_t dc) {
    for (auto &p : States())
        if (p.first == dc) return &p.second;
    return nullptr;
}

// A device name, when given, decides alone; the driver is compared only if device is null. Case is
// ignored and the first match in order of registration wins. The result points into the vector, so
// the spooler lock must be held while it is used.
const PrinterSpec *Find(const std::vector<PrinterSpec> &printers, const char *driver, const char *device) {
    for (const PrinterSpec &p : printers)
        if ((device && strcasecmp(device, p.name.c_str()) == 0) ||
            (!device && driver && strcasecmp(driver, p.driver.c_str()) == 0))
            return &p;
    return nullptr;
}

// A fresh white page of the printer's format on the DC's device.
void NewPage(Dc &dc) {
    Device &dev = *dc.device;
    std::lock_guard<std::mutex> lock(dev.mu);
    dev.surface = MakeSurface(dev.bits, dev.width, dev.height, dev.bits <= 8 ? &dev.system : nullptr);
    const uint8_t white = 0xFF;
    // All bits set is white in both supported depths: in 24 bits each channel is 255, and in one
    // bit each pixel is index 1, the white entry of the device's system colours.
    std::fill(dev.surface->owned.begin(), dev.surface->owned.end(), white);
    // The DC draws on the device's surface, so both must point at the same bitmap after the
    // change.
    dc.bitmap = dev.surface;
}

} // namespace

HDC CreatePrinterDc(const char *driver, const char *device) {
    Spooler &sp = TheSpooler();
    PrinterSpec spec;
    {
        std::lock_guard<std::mutex> lock(sp.mu);
        const PrinterSpec *p = Find(sp.printers, driver, device);
        if (!p || (p->failing & YX_PRINTFAIL_CREATEDC)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // Copied so the lock can be released here; a pointer into the vector would not survive a
        // later registration or clear.
        spec = *p;
    }
    auto dev = std::make_shared<Device>();
    dev->technology = DT_RASPRINTER;
    dev->bits = spec.desc.nBitsPerPixel;
    dev->width = spec.desc.nWidth;
    dev->height = spec.desc.nHeight;
    dev->dpiX = dev->dpiY = spec.desc.nDpi;
    // Index 0 is black and index 1 is white. NewPage's white fill depends on this order, and the
    // table must be in place before NewPage passes it to the surface.
    if (dev->bits == 1) dev->system = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    dev->claimed.assign(dev->system.size(), 0);
    auto dc = std::make_shared<Dc>();
    dc->dcKind = DcKind::Device;
    dc->device = dev;
    dc->created = true;
    // No DC lock is needed yet, since no handle to this DC exists until the insert below.
    NewPage(*dc);
    const uintptr_t h = InsertGdiObject(dc);
    if (!h) return nullptr;
    PrintState st;
    st.printer = spec.name;
    // The DC takes its own copy of the failure bits; YxTestFailPrinterCalls updates these copies
    // for DCs that are already open.
    st.failing = spec.failing;
    std::lock_guard<std::mutex> lock(StatesMutex());
    // This entry is what marks the handle as a printer DC: WithPrint refuses DCs without one.
    States().emplace_back(h, st);
    return reinterpret_cast<HDC>(h);
}

// A printer DC going away ends an open document as aborted.
void ForgetPrinterDc(uintptr_t h) {
    std::lock_guard<std::mutex> lock(StatesMutex());
    auto &v = States();
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].first == h) {
            if (v[i].second.job >= 0) {
                Spooler &sp = TheSpooler();
                std::lock_guard<std::mutex> slock(sp.mu);
                // Only the state changes; pages ended before the DC went away remain in the job
                // and can still be read.
                sp.jobs[static_cast<size_t>(v[i].second.job)].state = YX_JOB_ABORTED;
            }
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            // A handle has one entry, and the erase has shifted the indices, so the loop must not
            // go on.
            return;
        }
}

} // namespace yx::plat

using namespace yx::plat;

namespace {

// Runs f on the printer state of a DC; SP_ERROR-like failures answer -1.
template <class F> int WithPrint(HDC hDC, F f) {
    std::shared_ptr<Dc> dc = GetGdiObject<Dc>(hDC, GdiKind::Dc);
    if (!dc) return -1;
    std::lock_guard<std::mutex> lock(StatesMutex());
    PrintState *st = StateOf(FromHandle(hDC));
    // A valid DC that is not a printer's ends here, for example a window DC.
    if (!st) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    return f(*dc, *st);
}

} // namespace

// The record's size may be the documented 20 (what callers written for the
// 32-bit layout pass) or this record's own; answers the job's number.
YXPLAT_API int StartDocA(HDC hDC, const DOCINFOA *pDocInfo) {
    if (!pDocInfo || (pDocInfo->cbSize != 20 && pDocInfo->cbSize != sizeof(DOCINFOA))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const char *name = pDocInfo->lpszDocName;
    return WithPrint(hDC, [name](Dc &, PrintState &st) {
        // A second document on the same DC is refused while one is open, and the open one is left
        // as it was.
        if (st.job >= 0 || (st.failing & YX_PRINTFAIL_STARTDOC)) return -1;
        Spooler &sp = TheSpooler();
        std::lock_guard<std::mutex> lock(sp.mu);
        Job job;
        job.printer = st.printer;
        // A null name becomes an empty one, since a std::string cannot be built from null.
        job.document = name ? name : "";
        sp.jobs.push_back(std::move(job));
        st.job = static_cast<int>(sp.jobs.size()) - 1;
        // The caller gets a number from 1, while the state and the test calls count from 0: the
        // first job returns 1 here and is read back as job 0.
        return st.job + 1;
    });
}

YXPLAT_API int StartPage(HDC hDC) {
    return WithPrint(hDC, [](Dc &dc, PrintState &st) {
        if (st.job < 0 || st.inPage || (st.failing & YX_PRINTFAIL_STARTPAGE)) return -1;
        std::lock_guard<std::mutex> lock(dc.mu);
        // Each page starts white, so anything drawn between pages or before the first one is not
        // part of the output.
        NewPage(dc);
        st.inPage = true;
        return 1;
    });
}

YXPLAT_API int EndPage(HDC hDC) {
    return WithPrint(hDC, [](Dc &dc, PrintState &st) {
        // A failure leaves the page open, so the same page can be ended by a later call.
        if (st.job < 0 || !st.inPage || (st.failing & YX_PRINTFAIL_ENDPAGE)) return -1;
        std::shared_ptr<Bitmap> page;
        {
            std::lock_guard<std::mutex> lock(dc.mu);
            // The surface itself is handed to the job without copying pixels. It has to be fetched
            // before NewPage puts another in its place.
            page = dc.device->surface;
            NewPage(dc); // drawing after the page goes to a fresh one
        }
        Spooler &sp = TheSpooler();
        std::lock_guard<std::mutex> lock(sp.mu);
        sp.jobs[static_cast<size_t>(st.job)].pages.push_back(page);
        st.inPage = false;
        return 1;
    });
}

YXPLAT_API int EndDoc(HDC hDC) {
    return WithPrint(hDC, [](Dc &, PrintState &st) {
        if (st.job < 0 || (st.failing & YX_PRINTFAIL_ENDDOC)) return -1;
        Spooler &sp = TheSpooler();
        std::lock_guard<std::mutex> lock(sp.mu);
        // A page that was started but not ended is not added to the job.
        sp.jobs[static_cast<size_t>(st.job)].state = YX_JOB_DONE;
        // With -1 the DC is free for another StartDocA, which opens a new record.
        st.job = -1;
        st.inPage = false;
        return 1;
    });
}

// Unlike the other document calls, this one ignores the failure bits, so a job can be aborted
// while those are set. Pages already ended stay in the record.
YXPLAT_API int AbortDoc(HDC hDC) {
    return WithPrint(hDC, [](Dc &, PrintState &st) {
        if (st.job < 0) return -1;
        Spooler &sp = TheSpooler();
        std::lock_guard<std::mutex> lock(sp.mu);
        sp.jobs[static_cast<size_t>(st.job)].state = YX_JOB_ABORTED;
        st.job = -1;
        st.inPage = false;
        return 1;
    });
}

YXPLAT_API BOOL YxTestAddPrinter(const YxTestPrinter *pPrinter) {
    // Only 1 and 24 bits are accepted, which NewPage's fill and the dump formats rely on. At the
    // size limit a 24-bit page takes 20000 * 20000 * 3 = 1,200,000,000 bytes, still within a
    // signed 32-bit int.
    if (!pPrinter || !pPrinter->pszName || !*pPrinter->pszName || (pPrinter->nBitsPerPixel != 1 && pPrinter->nBitsPerPixel != 24) ||
        pPrinter->nDpi <= 0 || pPrinter->nWidth <= 0 || pPrinter->nHeight <= 0 || pPrinter->nWidth > 20000 ||
        pPrinter->nHeight > 20000)
        return FALSE;
    Spooler &sp = TheSpooler();
    std::lock_guard<std::mutex> lock(sp.mu);
    PrinterSpec p;
    p.desc = *pPrinter;
    p.name = pPrinter->pszName;
    p.driver = pPrinter->pszDriver ? pPrinter->pszDriver : "winspool";
    // These pointers belong to the caller and may not outlive the call; the names were copied
    // above.
    p.desc.pszName = nullptr, p.desc.pszDriver = nullptr;
    for (PrinterSpec &q : sp.printers)
        if (strcasecmp(q.name.c_str(), p.name.c_str()) == 0) {
            // Registering a known name replaces the whole entry, which also resets its failure
            // bits to 0. DCs already open keep the device they were created with.
            q = p;
            return TRUE;
        }
    sp.printers.push_back(p);
    return TRUE;
}

YXPLAT_API void YxTestClearPrinters(void) {
    Spooler &sp = TheSpooler();
    std::lock_guard<std::mutex> lock(sp.mu);
    sp.printers.clear();
    sp.jobs.clear();
    std::lock_guard<std::mutex> slock(StatesMutex());
    // Indices into the emptied vector must not be used again; with -1 the page and document calls
    // on those DCs fail until a new StartDocA.
    for (auto &s : States()) s.second.job = -1; // their jobs are gone
}

YXPLAT_API BOOL YxTestFailPrinterCalls(LPCSTR pszName, UINT uCalls) {
    Spooler &sp = TheSpooler();
    std::lock_guard<std::mutex> lock(sp.mu);
    for (PrinterSpec &p : sp.printers)
        if (pszName && strcasecmp(p.name.c_str(), pszName) == 0) {
            // The mask replaces the earlier one and is not merged with it, so passing 0 lets all
            // calls work again.
            p.failing = uCalls;
            std::lock_guard<std::mutex> slock(StatesMutex());
            // Open DCs hold copies of the mask, so they are updated too; without this, the change
            // would reach only DCs created later.
            for (auto &s : States())
                if (s.second.printer == p.name) s.second.failing = uCalls;
            return TRUE;
        }
    return FALSE;
}

YXPLAT_API int YxTestPrintJobCount(void) {
    Spooler &sp = TheSpooler();
    std::lock_guard<std::mutex> lock(sp.mu);
    return static_cast<int>(sp.jobs.size());
}

YXPLAT_API BOOL YxTestGetPrintJob(int nJob, YxTestPrintJob *pJob) {
    Spooler &sp = TheSpooler();
    std::lock_guard<std::mutex> lock(sp.mu);
    if (!pJob || nJob < 0 || static_cast<size_t>(nJob) >= sp.jobs.size()) return FALSE;
    const Job &j = sp.jobs[static_cast<size_t>(nJob)];
    // A job without pages therefore reports 0 for width, height and depth.
    std::memset(pJob, 0, sizeof *pJob);
    // Names too long for the fixed arrays are cut off and still end in a null character.
    std::snprintf(pJob->szPrinter, sizeof pJob->szPrinter, "%s", j.printer.c_str());
    std::snprintf(pJob->szDocument, sizeof pJob->szDocument, "%s", j.document.c_str());
    pJob->nState = j.state;
    pJob->nPages = static_cast<int>(j.pages.size());
    if (!j.pages.empty()) {
        pJob->nWidth = j.pages[0]->width;
        pJob->nHeight = j.pages[0]->height;
        pJob->nBitsPerPixel = j.pages[0]->bits;
    }
    return TRUE;
}

// Writes nWidth * nHeight * 3 bytes, row by row from the top, as red, green, blue without padding.
// A 10 by 2 area needs a buffer of 60 bytes.
YXPLAT_API BOOL YxTestReadPrintPage(int nJob, int nPage, int x, int y, int nWidth, int nHeight, BYTE *pRGB) {
    std::shared_ptr<Bitmap> page;
    {
        Spooler &sp = TheSpooler();
        std::lock_guard<std::mutex> lock(sp.mu);
        if (nJob < 0 || static_cast<size_t>(nJob) >= sp.jobs.size()) return FALSE;
        const Job &j = sp.jobs[static_cast<size_t>(nJob)];
        if (nPage < 0 || static_cast<size_t>(nPage) >= j.pages.size()) return FALSE;
        // Sharing the page lets the pixels be read without the spooler lock, and keeps them alive
        // if the jobs are cleared meanwhile.
        page = j.pages[static_cast<size_t>(nPage)];
    }
    // Subtracting x from the width avoids the overflow that x + nWidth could have. On a page 100
    // wide with x = 90, a width of 10 passes and 11 fails. An area of zero width or height
    // succeeds and writes nothing.
    if (!pRGB || x < 0 || y < 0 || nWidth < 0 || nHeight < 0 || nWidth > page->width - x || nHeight > page->height - y)
        return FALSE;
    for (int j = 0; j < nHeight; ++j)
        for (int i = 0; i < nWidth; ++i) {
            const COLORREF c = page->Read(x + i, y + j);
            *pRGB++ = GetRValue(c), *pRGB++ = GetGValue(c), *pRGB++ = GetBValue(c);
        }
    return TRUE;
}

// P4 for one-bit pages (1 is black), P6 otherwise.
YXPLAT_API BOOL YxTestDumpPrintPage(int nJob, int nPage, LPCSTR pszPath) {
    std::shared_ptr<Bitmap> page;
    {
        Spooler &sp = TheSpooler();
        std::lock_guard<std::mutex> lock(sp.mu);
        if (nJob < 0 || static_cast<size_t>(nJob) >= sp.jobs.size() || !pszPath) return FALSE;
        const Job &j = sp.jobs[static_cast<size_t>(nJob)];
        if (nPage < 0 || static_cast<size_t>(nPage) >= j.pages.size()) return FALSE;
        page = j.pages[static_cast<size_t>(nPage)];
    }
    FILE *f = std::fopen(pszPath, "wb");
    if (!f) return FALSE;
    const bool mono = page->bits == 1;
    // P4 has no maximum value in its header, while P6 needs the 255 before its samples.
    std::fprintf(f, "%s\n%d %d\n%s", mono ? "P4" : "P6", page->width, page->height, mono ? "" : "255\n");
    std::vector<uint8_t> row;
    bool ok = true;
    for (int y = 0; y < page->height && ok; ++y) {
        // One-bit rows are padded to whole bytes: a width of 10 gives (10 + 7) / 8 = 2 bytes. The
        // row is zeroed each time because the loop below only sets bits and never clears them.
        row.assign(mono ? static_cast<size_t>((page->width + 7) / 8) : static_cast<size_t>(page->width) * 3, 0);
        for (int x = 0; x < page->width; ++x) {
            const COLORREF c = page->Read(x, y);
            if (mono) {
                // The leftmost pixel is the highest bit: x = 9 sets 0x80 >> 1 = 0x40 in byte 1.
                // Only pure black sets a bit.
                if (!(c & 0xFFFFFF)) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
            } else {
                row[3 * static_cast<size_t>(x)] = GetRValue(c);
                row[3 * static_cast<size_t>(x) + 1] = GetGValue(c);
                row[3 * static_cast<size_t>(x) + 2] = GetBValue(c);
            }
        }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    // fclose comes first in the expression so the file is closed even after a failed write. Its
    // result counts too, since buffered data may fail to reach the disk only at this point.
    return std::fclose(f) == 0 && ok;
}
