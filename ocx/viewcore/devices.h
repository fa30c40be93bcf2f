// The device contexts both imaging controls hand to their clients: print
// jobs on the profile's default printer, the window's own device context
// with its use count, and the printable size in scale units.
#pragma once

#include <yx/yxcom.h>

#include <vector>

namespace yxview {

class ViewCore;

// The default printer of the user's profile ("device" in "windows": name,
// driver, port), or null.
HDC DefaultPrinterDC();

// The jobs a control started: only those are touched again, so an integer
// that is no open job of its own is refused.
class PrintJobs {
public:
    PrintJobs() = default;
    PrintJobs(const PrintJobs &) = delete;
    PrintJobs &operator=(const PrintJobs &) = delete;
    ~PrintJobs() { AbortAll(); }
    // StartDoc "YORL GRAPHIC" and the first page on the default printer; null without one
    HDC Start();
    bool NewPage(HDC dc);
    bool End(HDC dc);
    void AbortAll();

private:
    std::vector<HDC> m_jobs;
};

// The control window's device context, fetched on the first Get and
// released when the count of Gets drops to 0 again.
class ClientDC {
public:
    HDC Get(HWND w);
    void Release(HWND w);
    // the window goes: released whatever the count
    void Drop(HWND w);
    HDC dc = nullptr;
    int count = 0;
};

// The default printer's printable width (or height) in the view's scale
// units; false without a printer.
bool PrinterScale(ViewCore &core, SHORT scaleMode, bool vertical, double *out);

} // namespace yxview
