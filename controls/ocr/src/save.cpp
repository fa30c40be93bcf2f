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
const char kBase[] = "$$$$$$$$";

// Converter codes of the formats 200-239.
const int kConverterCodes[40] = {102, 101, 104, 103, 127, 105, 106, 107, 108, 112, 113, 114, 136, 137,
                                 109, 132, 134, 133, 110, 111, 138, 117, 118, 119, 120, 140, 115, 116,
                                 129, 122, 123, 130, 135, 124, 125, 128, 131, 141, 126, 139};

using ConvertEntry = int (*)(const char *, const char *, const int32_t *);

ConvertEntry Converter() {
    static ConvertEntry entry = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        HMODULE m = LoadLibraryA("libyxocrconv.so");
        if (m) entry = reinterpret_cast<ConvertEntry>(reinterpret_cast<void *>(GetProcAddress(m, "cventry")));
    });
    return entry;
}

std::string Markup(const _OCRDOC &doc) {
    std::string out = std::string("[a;\"") + kMarkupVersion + "\";P;\"" + kMarkupProducer + "\"]\n[d;\"\"]\n";
    for (const Page &p : doc.pages) {
        if (doc.edited)
            for (const Element &e : p.elements) out += e.text;
        else
            out += p.text;
    }
    return out;
}

}  // namespace

ScratchFolder::ScratchFolder() {
    char tmp[MAX_PATH + 1] = {};
    DWORD n = GetTempPathA(sizeof tmp, tmp);
    std::string dir = n > 0 && n < sizeof tmp ? std::string(tmp, n) : std::string("/tmp/");
    if (dir.empty() || dir.back() != '/') dir += '/';
    std::string pattern = dir + "yxocr-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (mkdtemp(buf.data())) path_ = buf.data();
}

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

}  // namespace yxocr

using namespace yxocr;

YX_OCR_API int Y_SaveDoc(const char *pszFile, HOCRDOC *phDoc, int nFormat) try {
    int status = CheckDoc(phDoc, false);
    if (status != 1) return status;
    if (!pszFile) return -14;
    if (nFormat < FILE_AMI_PRO_20 || nFormat > FILE_XDOC) return YX_ERR_FORMAT;
    status = CheckDoc(phDoc, true);
    if (status != 1) return status;
    _OCRDOC &doc = **phDoc;
    ScratchFolder folder;
    if (!folder.ok()) return YX_ERR_WRITE;
    const EngineCalls *e = Engine();
    int token = e->makeToken(doc.engine, ICR_TOKEN_WRITEFILE, folder.File("$$$$$$$$.@fa").c_str());
    if (token < 0) return EngineError(doc);
    status = e->saveFormat(doc.engine, token) < 0 ? EngineError(doc) : WaitEngine(doc);
    e->freeToken(doc.engine, token);
    if (status != 1) return status;
    const std::string xdoc = nFormat == FILE_XDOC ? std::string(pszFile) : folder.File("$$$$$$$$.xdc");
    if (!icrfiles::WriteWhole(xdoc, Markup(doc))) return -14;
    if (nFormat == FILE_XDOC) return 1;
    ConvertEntry convert = Converter();
    if (!convert) return YX_ERR_WRITE;
    const int32_t code = kConverterCodes[nFormat - FILE_AMI_PRO_20];
    return convert(folder.File(kBase).c_str(), pszFile, &code) != 0 ? YX_ERR_WRITE : 1;
} YX_CATCH(-1)

YX_OCR_API int Y_EditDoc(HOCRDOC *phDoc) try {
    int status = CheckDoc(phDoc, false);
    if (status != 1) return status;
    _OCRDOC &doc = **phDoc;
    ScratchFolder folder;
    if (!folder.ok()) return -14;
    const std::string rtfName = folder.File("$$$$$$$$.RTF");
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
    try {
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) rtf.append(buf, n);
    } catch (...) {
        std::fclose(f);
        unlink(rtfName.c_str());
        return YX_ERR_NO_MEMORY;
    }
    std::fclose(f);
    unlink(rtfName.c_str());
    if (rtf.empty()) return ERROR_DOC_EMPTY;
    int width = 758;
    if (!doc.pages.empty() && !doc.pages.front().elements.empty()) {
        const std::string &first = doc.pages.front().elements.front().text;
        size_t semi = first.find(';');
        if (semi != std::string::npos && semi + 1 < first.size() && first[semi + 1] == 'P') width = 585;
    }
    status = RunEditDialog(doc, rtf, width);
    return status == 1 ? 1 : status;
} YX_CATCH(-1)
