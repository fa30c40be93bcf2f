// Print jobs, the window's device context and the printer's scale.
#include "devices.h"
#include "viewcore.h"

#include <algorithm>
#include <cstring>

namespace yxview {

// Opens the profile's default printer, runs print jobs on it and counts the uses of a window's
// device context. A job's handle stays in m_jobs from Start until End or AbortAll, and NewPage and
// End refuse a handle that is not in there. Jobs still open when the object goes are aborted by
// its destructor.
HDC DefaultPrinterDC() {
    char device[81] = {};
    GetProfileStringA("windows", "device", "", device, sizeof device);
    // The string is cut in place at its commas: "Office,winspool,Ne00:" becomes name, driver and
    // port. Without an entry the default is empty, no comma is found and the result is null.
    char *name = device, *driver = std::strchr(name, ',');
    if (!driver) return nullptr;
    *driver++ = 0;
    char *port = std::strchr(driver, ',');
    if (!port) return nullptr;
    *port++ = 0;
    return CreateDCA(driver, name, port, nullptr);
}

HDC PrintJobs::Start() {
    HDC dc = DefaultPrinterDC();
    if (!dc) return nullptr;
    DOCINFOA di{};
    di.cbSize = sizeof di;
    di.lpszDocName = "YORL GRAPHIC";
    if (StartDocA(dc, &di) <= 0) {
        DeleteDC(dc);
        return nullptr;
    }
    StartPage(dc);
    m_jobs.push_back(dc);
    return dc;
}

bool PrintJobs::NewPage(HDC dc) {
    if (std::find(m_jobs.begin(), m_jobs.end(), dc) == m_jobs.end()) return false;
    EndPage(dc);
    StartPage(dc);
    return true;
}

bool PrintJobs::End(HDC dc) {
    auto it = std::find(m_jobs.begin(), m_jobs.end(), dc);
    if (it == m_jobs.end()) return false;
    m_jobs.erase(it);
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    return true;
}

void PrintJobs::AbortAll() {
    for (HDC dc : m_jobs) {
        AbortDoc(dc);
        DeleteDC(dc);
    }
    m_jobs.clear();
}

HDC ClientDC::Get(HWND w) {
    // Without a window nothing is fetched, and the null return below leaves the count alone, so it
    // needs no Release.
    if (count == 0 && w) dc = GetDC(w);
    if (!dc) return nullptr;
    ++count;
    return dc;
}

void ClientDC::Release(HWND w) {
    if (count > 0 && --count == 0 && dc) {
        ReleaseDC(w, dc);
        dc = nullptr;
    }
}

void ClientDC::Drop(HWND w) {
    // the count goes to 0: a later Release finds nothing to release
    count = 0;
    if (dc) ReleaseDC(w, dc);
    dc = nullptr;
}

bool PrinterScale(ViewCore &core, SHORT mode, bool vertical, double *out) {
    HDC dc = DefaultPrinterDC();
    if (!dc) return false;
    // The offset is taken off twice, once for each side: 5100 pixels of paper with an offset of
    // 100 leave 4900.
    const int px = GetDeviceCaps(dc, vertical ? PHYSICALHEIGHT : PHYSICALWIDTH) -
                   2 * GetDeviceCaps(dc, vertical ? PHYSICALOFFSETY : PHYSICALOFFSETX);
    // pixels of the printer in the scale units: physical units follow its resolution
    if (mode >= 1 && mode <= 7 && mode != 3) {
        // 4900 pixels at 600 dpi become 784 on a 96 ppi screen; PixelsToScale divides by the same
        // 96, so mode 5 gives 8.17, which is 4900 / 600.
        const int dpi = GetDeviceCaps(dc, vertical ? LOGPIXELSY : LOGPIXELSX);
        *out = core.PixelsToScale(dpi > 0 ? double(px) * core.ScreenPpi(vertical) / dpi : px, true, vertical);
    } else {
        *out = core.PixelsToScale(px, true, vertical);
    }
    DeleteDC(dc);
    return true;
}

} // namespace yxview
