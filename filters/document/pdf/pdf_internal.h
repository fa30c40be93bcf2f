// The PDF plug-in's shared pieces: the per-thread record, the interpreter
// binding and the page sizes of PDF files.
#pragma once

#include <gsdll.h>
#include <yx/yxplugin.h>

#include <string>
#include <vector>

namespace yx::pdf {

// One record per thread (a kernel virtual thread slot; a static record when
// none can be made). The bound entry points and the active request that jobs
// use are the process-wide interpreter state's: a job may run on any thread.
struct YorlPdfThreadData {
    void *pfnEntries[10]; // gsdll_revision ... gsdll_get_bitmap_row
    FLTLOADPARAMS *pActiveRequest;
    uint32_t uReserved;
    void *pParserState; // unused: the PDF parser keeps no per-thread state here
};

YorlPdfThreadData *ThreadRecord();
YorlPdfThreadData *CurrentRecord();

// ---- probing and loading (pdf_info.cpp) ---------------------------------
int PdfInfo(FLTINFOPARAMS *p);
int PdfLoad(FLTLOADPARAMS *p);

// ---- PDF page sizes (pdf_pages.cpp) -----------------------------------------
struct PdfPage {
    int nPages = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // the chosen page's MediaBox, in points
    bool bTurned = false;                  // rotated by 90 or 270 degrees
};
// Opens the document by name: 1, -1 when no parser can be made, -9 when the
// document is not valid, locked or has no pages. nPage is clamped to 1..pages.
int PdfPageBox(const char *pszFile, int nPage, PdfPage &out);

// ---- the interpreter (pdf_interp.cpp) --------------------------------------
// Job primitives of the process-wide interpreter.
int InterpLoad();
int InterpStart(int argc, char **argv);
int InterpFeed(const char *pText, int nLength);
int InterpFinish();
void InterpUnload();
// The probe of a "%!" file's first bytes: 0 accepted, -9 refused, -1 when
// no job can be started.
int InterpProbe(const char *pText, int nLength);
// The two load jobs.
int PdfJob(FLTLOADPARAMS *p);
int PostScriptJob(FLTLOADPARAMS *p);

// The run command for a file: its name as a PostScript string, then "run".
std::string RunCommand(const char *pszFile);
// The argument vector of a job; bPdf picks the last two entries.
std::vector<std::string> JobArguments(const FLTLOADPARAMS *p, bool bPdf);
// The fonts folder through the shell, else the Windows folder's "Fonts".
std::string FontsFolder();

} // namespace yx::pdf
