// Y_SaveDoc and Y_EditDoc: the document's markup, converted by the
// document converter, through a private folder that is removed afterwards.
#include "ocrdoc.h"

#include "ocrconv.h"
#include "files.h"
#include "export_guard.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace yxocr {

namespace {

// Our own header texts of the saved markup.
const char kMarkupVersion[] = "YXDOC.1.0";
const char kMarkupProducer[] = "YXOCR1.0";
// File stem shared inside the private folder. Y_SaveDoc writes the engine's file as this stem plus
// .@fa and the markup as the stem plus .xdc, then hands the converter the bare stem, so the three
// spellings must stay the same.
const char kBase[] = "$$$$$$$$";

// Converter codes of the formats 200-239.
const int kConverterCodes[40] = {102, 101, 104, 103, 127, 105, 106, 107, 108, 112, 113, 114, 136, 137,
                                 109, 132, 134, 133, 110, 111, 138, 117, 118, 119, 120, 140, 115, 116,
                                 129, 122, 123, 130, 135, 124, 125, 128, 131, 141, 126, 139};

// The formats 200-239 by their constants' names and what they are.
const char *const kFormatNames[40] = {
    "FILE_AMI_PRO_20 (Ami Pro 2.0)", "FILE_AMI_PRO_30 (Ami Pro 3.0)", "FILE_ASCII_SMART (text, lines joined)",
    "FILE_ASCII_STANDARD (text)", "FILE_ASCII_STANDARD_DOS (DOS text)", "FILE_ASCII_STRIPPED (text without layout)",
    "FILE_DBASE_IV_10 (dBase IV)", "FILE_DCA_RFT (DCA RFT)", "FILE_DCA_RFT_DW_5 (DCA RFT for DisplayWrite 5)",
    "FILE_EXCEL_MAC (Excel for the Mac)", "FILE_EXCEL_30 (Excel 3.0)", "FILE_EXCEL_40 (Excel 4.0)",
    "FILE_EXCEL_50 (Excel 5.0)", "FILE_EXCEL_OFFICE97 (Excel 97)", "FILE_FRAMEMAKER (FrameMaker)",
    "FILE_HTML_20 (HTML 2.0)", "FILE_HTML_EDITOR_20 (HTML 2.0 for editors)",
    "FILE_HTML_NETSCAPE_20 (HTML 2.0 for Netscape)", "FILE_INTERLEAF (Interleaf)", "FILE_LOTUS123 (Lotus 1-2-3)",
    "FILE_LOTUS_WORD_PRO (Lotus Word Pro)", "FILE_MULTIMATE_ADV_II (MultiMate Advantage II)",
    "FILE_POSTSCRIPT (PostScript)", "FILE_PROFESSIONAL_WRITE_20 (Professional Write 2.0)",
    "FILE_PROFESSIONAL_WRITE_22 (Professional Write 2.2)", "FILE_QUATTRA_PRO (Quattro Pro)", "FILE_RTF (RTF)",
    "FILE_RTF_MAC (RTF for the Mac)", "FILE_RTF_WORD_60 (RTF for Word 6.0)", "FILE_WINDOWS_WRITE (Windows Write)",
    "FILE_WORD_WINDOWS_2X (Word for Windows 2.x)", "FILE_WORD_WINDOWS_60 (Word for Windows 6.0)",
    "FILE_WORD_OFFICE97 (Word 97)", "FILE_WORDPERFECT_DOS_42 (WordPerfect 4.2 for DOS)",
    "FILE_WORDPERFECT_WINDOWS (WordPerfect for Windows)", "FILE_WORDPERFECT_WINDOWS_60 (WordPerfect 6.0 for Windows)",
    "FILE_WORDPERFECT_WINDOWS_61 (WordPerfect 6.1 for Windows)",
    "FILE_WORDPERFECT_WINDOWS_7X (WordPerfect 7 for Windows)", "FILE_WORDSTAR_WINDOWS_1X (WordStar for Windows 1.x)",
    "FILE_WORKS (Works)"};

// The converter's answer for a format it does not write.
constexpr int kNotWritten = 3;

// Belongs to the calling thread. Each Y_SaveDoc call clears it first, and it is filled when the
// converter answers kNotWritten, so it has to be read on the thread that saved and before that
// thread saves again.
thread_local std::string t_refusal;

using ConvertEntry = int (*)(const char *, const char *, const int32_t *);

// Loads the library on the first call and keeps the answer for the life of the process. A failed
// load is kept too: call_once does not run again after a normal return, so later calls get null
// without another try.
ConvertEntry Converter() {
    static ConvertEntry entry = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        HMODULE m = LoadLibraryA("libyxocrconv.so");
        if (m) entry = reinterpret_cast<ConvertEntry>(reinterpret_cast<void *>(GetProcAddress(m, "cventry")));
    });
    return entry;
}

// Builds two header records followed by the text of the pages in order, with nothing put between
// pages. A document without pages still gives the headers.
std::string Markup(const _OCRDOC &doc) {
    std::string out = std::string("[a;\"") + kMarkupVersion + "\";P;\"" + kMarkupProducer + "\"]\n[d;\"\"]\n";
    for (const Page &p : doc.pages) {
        // After an edit the element texts are the current ones, otherwise the page text is used.
        // Y_EditDoc sets this flag for a moment to force the element path.
        if (doc.edited)
            for (const Element &e : p.elements) out += e.text;
        else
            out += p.text;
    }
    return out;
}

}  // namespace

// path_ is filled only when mkdtemp succeeds. On failure it stays empty and the destructor has
// nothing to remove.
ScratchFolder::ScratchFolder() {
    char tmp[MAX_PATH + 1] = {};
    // GetTempPathA gives 0 on failure and the needed size when the buffer is too small; both cases
    // fall back to /tmp/.
    DWORD n = GetTempPathA(sizeof tmp, tmp);
    std::string dir = n > 0 && n < sizeof tmp ? std::string(tmp, n) : std::string("/tmp/");
    if (dir.empty() || dir.back() != '/') dir += '/';
    std::string pattern = dir + "yxocr-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable copy with its own
    // terminator.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (mkdtemp(buf.data())) path_ = buf.data();
}

// Removes one level of plain files and then the folder. unlink does not remove directories and
// rmdir needs an empty folder, so code that uses the folder must not create subfolders in it.
ScratchFolder::~ScratchFolder() {
    if (path_.empty()) return;
    if (DIR *d = opendir(path_.c_str())) {
        while (dirent *e = readdir(d)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
            unlink((path_ + "/" + e->d_name).c_str());
        }
        closedir(d);
    }
    rmdir(path_.c_str());
}

// The pointer refers to the thread's own string and holds until the next Y_SaveDoc on this thread.
// Null means that the last save was not refused for its format.
const char *SaveRefusal() { return t_refusal.empty() ? nullptr : t_refusal.c_str(); }

}  // namespace yxocr

using namespace yxocr;

YX_OCR_API int Y_SaveDoc(const char *pszFile, HOCRDOC *phDoc, int nFormat) try {
    t_refusal.clear();
    // The document is checked twice with the arguments tested in between, so a null file name or a
    // format out of range is reported ahead of whatever the stricter second check finds.
    int status = CheckDoc(phDoc, false);
    if (status != 1) return status;
    if (!pszFile) return -14;
    if (nFormat < FILE_AMI_PRO_20 || nFormat > FILE_XDOC) return YX_ERR_FORMAT;
    status = CheckDoc(phDoc, true);
    if (status != 1) return status;
    _OCRDOC &doc = **phDoc;
    // Declared before any file is made, so each return below, early or not, removes the
    // intermediate files through the destructor.
    ScratchFolder folder;
    if (!folder.ok()) return YX_ERR_WRITE;
    const EngineCalls *e = Engine();
    int token = e->makeToken(doc.engine, ICR_TOKEN_WRITEFILE, folder.File("$$$$$$$$.@fa").c_str());
    if (token < 0) return EngineError(doc);
    // A start that fails is turned into an error at once; otherwise the engine is waited for. The
    // token is freed after that wait and before the status is looked at, so a failed save does not
    // leak it.
    status = e->saveFormat(doc.engine, token) < 0 ? EngineError(doc) : WaitEngine(doc);
    e->freeToken(doc.engine, token);
    if (status != 1) return status;
    // FILE_XDOC is the markup itself: it goes straight to the caller's file and the converter is
    // not needed. Other formats get it in the private folder as converter input.
    const std::string xdoc = nFormat == FILE_XDOC ? std::string(pszFile) : folder.File("$$$$$$$$.xdc");
    if (!icrfiles::WriteWhole(xdoc, Markup(doc))) return -14;
    if (nFormat == FILE_XDOC) return 1;
    ConvertEntry convert = Converter();
    if (!convert) return YX_ERR_WRITE;
    // The converter code and the format name share one index. Format 207 gives 207 - 200 = 7,
    // hence code 107 and the FILE_DCA_RFT name, so both tables must keep the same order.
    const int32_t code = kConverterCodes[nFormat - FILE_AMI_PRO_20];
    const int answer = convert(folder.File(kBase).c_str(), pszFile, &code);
    // Only this answer leaves a text for SaveRefusal; other non-zero answers return the same
    // YX_ERR_WRITE without one.
    if (answer == kNotWritten)
        t_refusal = std::string(kFormatNames[nFormat - FILE_AMI_PRO_20]) + " files cannot be written";
    return answer != 0 ? YX_ERR_WRITE : 1;
} YX_CATCH(-1)

YX_OCR_API int Y_EditDoc(HOCRDOC *phDoc) try {
    int status = CheckDoc(phDoc, false);
    if (status != 1) return status;
    _OCRDOC &doc = **phDoc;
    ScratchFolder folder;
    if (!folder.ok()) return -14;
    const std::string rtfName = folder.File("$$$$$$$$.RTF");
    // Markup must take the element texts for the editor, so the flag is forced for the save. It is
    // put back before the status is tested, which leaves a failed save without effect on it.
    const int edited = doc.edited;
    doc.edited = 1;
    status = Y_SaveDoc(rtfName.c_str(), phDoc, FILE_RTF);
    doc.edited = edited;
    if (status != 1) return -14;
    FILE *f = std::fopen(rtfName.c_str(), "rb");
    if (!f) return -14;
    std::string rtf;
    char buf[65536];
    size_t n;
    // append can throw when memory runs out, and the plain FILE pointer has no owner to close it,
    // so it is closed here before the error is returned.
    try {
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) rtf.append(buf, n);
    } catch (...) {
        std::fclose(f);
        unlink(rtfName.c_str());
        return YX_ERR_NO_MEMORY;
    }
    std::fclose(f);
    // Removed before the dialog opens, so the text does not lie on disk while the user edits; the
    // empty folder itself stays until this function returns.
    unlink(rtfName.c_str());
    if (rtf.empty()) return ERROR_DOC_EMPTY;
    // The width is 758 unless the first element's text has a P right after its first semicolon: a
    // text starting "[a;P" gives 585. A text that ends at the semicolon keeps 758.
    int width = 758;
    if (!doc.pages.empty() && !doc.pages.front().elements.empty()) {
        const std::string &first = doc.pages.front().elements.front().text;
        size_t semi = first.find(';');
        if (semi != std::string::npos && semi + 1 < first.size() && first[semi + 1] == 'P') width = 585;
    }
    status = RunEditDialog(doc, rtf, width);
    return status == 1 ? 1 : status;
} YX_CATCH(-1)
