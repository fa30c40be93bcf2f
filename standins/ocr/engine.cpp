// The recognition engine's entry points: handles, settings, tokens,
// languages, lexicons, training, the image hand-over and regions.
// Recognition itself and the verifier are in recognize.cpp.
#include "engine_internal.h"
#include "files.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace icr {

// The worker is joined first because it works on this Engine, and because destroying a std::thread
// that is still joinable ends the program. Page, Tesseract instance and scratch folder go only
// after that.
Engine::~Engine() {
    if (worker.joinable()) worker.join();
    if (page) pixDestroy(&page);
    if (api) api->End();
    // scratch is set once EnsureApi has made a folder for user words. rmdir takes only an empty
    // folder, so any further file put there must be unlinked here too.
    if (!scratch.empty()) {
        std::string words = scratch + "/user.words";
        unlink(words.c_str());
        rmdir(scratch.c_str());
    }
}

namespace {

// Guards only the handle table and gNextHandle. The state of an engine is guarded by its own mu,
// so slow work on one handle does not hold up calls on another.
std::mutex gTableMutex;
std::map<int, std::shared_ptr<Engine>> gEngines;
int gNextHandle = 1;

// Returns shared ownership, so an engine stays alive for a call already using it even when
// IcrClose removes the handle meanwhile. An unknown handle gives null.
std::shared_ptr<Engine> Find(int h) {
    std::lock_guard<std::mutex> lock(gTableMutex);
    auto it = gEngines.find(h);
    return it == gEngines.end() ? nullptr : it->second;
}

// Failure: the code is kept for IcrLastError, the entry answers -1.
int Fail(Engine &e, int code) {
    e.lastError = code;
    return -1;
}

// Engine calls other than state queries refuse while recognition runs.
bool Busy(Engine &e) {
    // BLOCKED counts as running: the recognition is then waiting for the caller's answer and goes
    // on after IcrCommand.
    return e.state == ICR_STATE_BUSY || e.state == ICR_STATE_BLOCKED;
}

// Asks a running worker to stop and waits for it. The caller's lock is released during the join,
// so a worker that needs the mutex to finish can take it; state read before this call may
// therefore have changed afterwards.
void JoinWorker(Engine &e, std::unique_lock<std::mutex> &lock) {
    if (!e.worker.joinable()) return;
    e.stop = true;
    e.cv.notify_all();
    // The thread is moved out while the lock is still held, so another caller arriving during the
    // join finds nothing joinable and does not join the same thread twice.
    std::thread t = std::move(e.worker);
    lock.unlock();
    t.join();
    lock.lock();
}

// One bit of the caller's mask and the Tesseract codes it stands for, joined by '+'. Bits 11 and
// 31 have no entry, so CodesOfMask refuses a mask containing them.
struct LanguageBit {
    uint32_t mask;
    const char *codes;
};
// Single languages, then the pairs and sets of the mask.
const LanguageBit kLanguages[] = {
    {1u << 0, "eng"}, {1u << 1, "deu"}, {1u << 2, "fra"}, {1u << 3, "spa"}, {1u << 4, "ita"},
    {1u << 5, "nld"}, {1u << 6, "swe"}, {1u << 7, "nor"}, {1u << 8, "fin"}, {1u << 9, "dan"},
    {1u << 10, "por"}, {1u << 12, "rus"}, {1u << 13, "eng+deu"}, {1u << 14, "eng+fra"},
    {1u << 15, "eng+spa"}, {1u << 16, "eng+ita"}, {1u << 17, "deu+fra"}, {1u << 18, "deu+spa"},
    {1u << 19, "deu+ita"}, {1u << 20, "fra+spa"}, {1u << 21, "fra+ita"}, {1u << 22, "ita+spa"},
    {1u << 23, "fra+ita+deu"}, {1u << 24, "spa+por"}, {1u << 25, "fra+nld"}, {1u << 26, "eng"},
    {1u << 27, "fra"}, {1u << 28, "ita"}, {1u << 29, "deu"}, {1u << 30, "spa"},
};

std::string TessdataDir() {
    const char *env = getenv("TESSDATA_PREFIX");
    if (env && *env) return env;
    return "/usr/share/tesseract-ocr/5/tessdata";
}

// Looks for the language's data file before Tesseract is started, so a missing language is
// reported as ICR_ERR_NOLANG without building an instance.
bool Installed(const std::string &code) {
    std::string path = TessdataDir() + "/" + code + ".traineddata";
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The language codes of a mask ("eng+deu"), each once; 0 answers the error.
int CodesOfMask(uint32_t mask, std::string &out) {
    // Codes are gathered in table order, not in the order within a pair. Mask 0x2002 (bits 1 and
    // 13) meets "deu" first, then "eng+deu", whose "deu" is already there, and gives "deu+eng".
    std::vector<std::string> codes;
    for (const LanguageBit &l : kLanguages) {
        if (!(mask & l.mask)) continue;
        // Handled bits are cleared, so whatever is left at the end is a bit the table does not
        // know.
        mask &= ~l.mask;
        std::stringstream ss(l.codes);
        std::string c;
        while (std::getline(ss, c, '+')) {
            bool seen = false;
            for (auto &k : codes) seen |= k == c;
            if (!seen) codes.push_back(c);
        }
    }
    // An unknown bit fails the whole mask, and so does a mask of 0, which collects no codes.
    if (mask || codes.empty()) return ICR_ERR_BADID;
    out.clear();
    for (auto &c : codes) {
        // out may already hold some of the codes when this returns, so callers may use it only
        // after a result of 0.
        if (!Installed(c)) return ICR_ERR_NOLANG;
        if (!out.empty()) out += '+';
        out += c;
    }
    return 0;
}

// The words of the loaded lexicons, one a line. The same string is the content of the user words
// file and the key by which EnsureApi notices a changed lexicon.
std::string LexiconWords(const Engine &e) {
    std::string words;
    for (auto &l : e.lexicons)
        for (auto &w : l.second) words += w + "\n";
    return words;
}

}  // namespace

// A Tesseract instance for the loaded languages and user words, made again
// only when either changed. Called with the lock held.
int EnsureApi(Engine &e) {
    if (e.languageCodes.empty()) return ICR_ERR_NOLANG;
    std::string words = LexiconWords(e);
    // Loading or unloading a lexicon does not touch Tesseract itself; the difference shows up here
    // at the next call that needs the instance.
    if (e.api && e.apiCodes == e.languageCodes && e.apiWords == words) return 0;
    std::vector<std::string> names, values;
    if (!words.empty()) {
        if (e.scratch.empty()) {
            // a private folder for the words file, removed with the handle
            const char *tmpdir = getenv("TMPDIR");
            // mkdtemp replaces the six X in place, hence the writable, zero-terminated copy of the
            // pattern.
            std::string t = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/yxocr-XXXXXX";
            std::vector<char> buf(t.begin(), t.end());
            buf.push_back(0);
            if (!mkdtemp(buf.data())) return ICR_ERR_WRFAIL;
            e.scratch = buf.data();
        }
        std::string file = e.scratch + "/user.words";
        if (!icrfiles::WriteWhole(file, words)) return ICR_ERR_WRFAIL;
        // The file name is handed to Init as a variable because Tesseract loads user words while
        // it initializes; setting it afterwards would have no effect.
        names.push_back("user_words_file");
        values.push_back(file);
    }
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // With the variable unset or empty, Init gets a null path and Tesseract falls back on its own
    // default folder.
    const char *prefix = getenv("TESSDATA_PREFIX");
    if (api->Init(prefix && *prefix ? prefix : nullptr, e.languageCodes.c_str(), tesseract::OEM_DEFAULT,
                  nullptr, 0, names.empty() ? nullptr : &names, names.empty() ? nullptr : &values,
                  false) != 0)
        return ICR_ERR_NOLANG;
    api->SetVariable("debug_file", "/dev/null");
    api->SetPageSegMode(tesseract::PSM_AUTO);
    // The old instance is given up only now that the new one has initialized, so a failed Init
    // leaves the engine with the one it had.
    if (e.api) e.api->End();
    e.api = std::move(api);
    e.apiCodes = e.languageCodes;
    e.apiWords = words;
    // The new instance has not been given the page yet, even when e.page holds one.
    e.imageSet = false;
    return 0;
}

int StartRecognition(Engine &e);  // recognize.cpp

}  // namespace icr

using namespace icr;

// Opens an entry point: finds the engine or returns -1, then holds its mutex to the end of the
// function. ep is declared before lock, so the mutex is released before the last reference to the
// engine can go.
#define ENGINE(h)                        \
    std::shared_ptr<Engine> ep = Find(h); \
    if (!ep) return -1;                  \
    Engine &e = *ep;                     \
    std::unique_lock<std::mutex> lock(e.mu)

ICR_API const char *IcrVersion(void) { return ICR_VERSION_TEXT; }

ICR_API int IcrOpen(const IcrSetup *pSetup) {
    if (!pSetup) return -1;
    auto e = std::make_shared<Engine>();
    e->settings[ICR_SET_MIN_POINT] = 6;
    e->settings[ICR_SET_MAX_POINT] = 72;
    e->settings[ICR_SET_VERIFY_LIMIT] = 50;
    e->settings[ICR_SET_RECOGNITION] = 1;
    std::lock_guard<std::mutex> lock(gTableMutex);
    // Handles count up from 1 and are not used again after IcrClose, so a stale handle cannot
    // reach a newer engine. The call refuses before the counter would overflow.
    if (gNextHandle == 0x7FFFFFFF) return -1;
    int h = gNextHandle++;
    gEngines[h] = e;
    return h;
}

ICR_API int IcrStart(int h) {
    ENGINE(h);
    e.session = true;
    return 0;
}

// Clears the regions and the last error for a fresh start, but leaves tokens, page, languages and
// lexicons in place.
ICR_API int IcrReset(int h, int nKind, const char *pszName) {
    ENGINE(h);
    if (Busy(e)) return Fail(e, ICR_ERR_NOTIDL);
    e.session = true;
    e.regions.clear();
    e.state = ICR_STATE_IDLE;
    e.lastError = 0;
    return 0;
}

ICR_API int IcrEnd(int h) {
    ENGINE(h);
    // The join comes before the clearing, so the tokens and the page are not taken from under a
    // running recognition.
    JoinWorker(e, lock);
    e.session = false;
    e.state = ICR_STATE_IDLE;
    // Languages, lexicons, training and settings stay loaded for the next session on this handle;
    // token numbers are not restarted.
    e.tokens.clear();
    e.regions.clear();
    e.regionBoxes.clear();
    // pixDestroy also sets the pointer to null, which is what the later tests of e.page rely on.
    if (e.page) pixDestroy(&e.page);
    e.sourceSet = e.imageBegun = false;
    return 0;
}

ICR_API int IcrClose(int h) {
    std::shared_ptr<Engine> e;
    {
        std::lock_guard<std::mutex> lock(gTableMutex);
        auto it = gEngines.find(h);
        if (it == gEngines.end()) return -1;
        e = it->second;
        // The handle leaves the table first, so no new call can find the engine while the worker
        // is being stopped. The table mutex is released before the join, and the engine itself
        // goes with its last shared_ptr.
        gEngines.erase(it);
    }
    std::unique_lock<std::mutex> lock(e->mu);
    JoinWorker(*e, lock);
    return 0;
}

ICR_API int IcrLastError(int h) {
    ENGINE(h);
    // A successful call does not reset the code, so it means something only right after a failure.
    // An unknown handle answers -1 as well, with no code kept anywhere.
    return e.lastError;
}

ICR_API int IcrSetValue(int h, int nSetting, int nValue) {
    ENGINE(h);
    if (nSetting < 0 || nSetting >= ICR_SET_COUNT) return Fail(e, ICR_ERR_BADTAG);
    e.settings[nSetting] = nValue;
    return 0;
}

ICR_API int IcrGetValue(int h, int nSetting, int *pnValue) {
    ENGINE(h);
    if (nSetting < 0 || nSetting >= ICR_SET_COUNT) return Fail(e, ICR_ERR_BADTAG);
    if (!pnValue) return Fail(e, ICR_ERR_BADVAL);
    *pnValue = e.settings[nSetting];
    return 0;
}

ICR_API int IcrSetPreprocess(int h, int nMode) {
    ENGINE(h);
    e.preprocess = nMode;
    return 0;
}

ICR_API int IcrGetPreprocess(int h, int *pnMode) {
    ENGINE(h);
    if (!pnMode) return Fail(e, ICR_ERR_BADVAL);
    *pnMode = e.preprocess;
    return 0;
}

ICR_API int IcrSetStrings(int h, int nCount, const IcrStringSetting *pSettings) {
    ENGINE(h);
    if (nCount < 0 || (nCount && !pSettings)) return Fail(e, ICR_ERR_BADVAL);
    // Settings are stored one by one: when a later entry is refused, the earlier ones remain set.
    for (int i = 0; i < nCount; ++i) {
        const IcrStringSetting &s = pSettings[i];
        if (s.nSetting < ICR_SET_STRING_FIRST || s.nSetting > ICR_SET_STRING_LAST) return Fail(e, ICR_ERR_BADTAG);
        if (!s.pBuffer || s.nLength <= 0) return Fail(e, ICR_ERR_BADVAL);
        // nLength is the size of the buffer; the value ends at the first zero byte or at nLength,
        // so the buffer need not be terminated.
        e.strings[s.nSetting] = std::string(s.pBuffer, strnlen(s.pBuffer, size_t(s.nLength)));
    }
    return 0;
}

ICR_API int IcrGetStrings(int h, int nCount, IcrStringSetting *pSettings) {
    ENGINE(h);
    if (nCount < 0 || (nCount && !pSettings)) return Fail(e, ICR_ERR_BADVAL);
    for (int i = 0; i < nCount; ++i) {
        IcrStringSetting &s = pSettings[i];
        if (s.nSetting < ICR_SET_STRING_FIRST || s.nSetting > ICR_SET_STRING_LAST) return Fail(e, ICR_ERR_BADTAG);
        if (!s.pBuffer || s.nLength <= 0) return Fail(e, ICR_ERR_BADVAL);
        const std::string &v = e.strings[s.nSetting];
        // One byte is kept for the terminator and a longer value is cut without an error: "Report"
        // in a buffer of 5 comes back as "Repo".
        size_t n = std::min(v.size(), size_t(s.nLength) - 1);
        memcpy(s.pBuffer, v.data(), n);
        s.pBuffer[n] = 0;
    }
    return 0;
}

ICR_API int IcrLoadLanguage(int h, uint32_t uMask) {
    ENGINE(h);
    if (Busy(e)) return Fail(e, ICR_ERR_NOTIDL);
    std::string codes;
    int err = CodesOfMask(uMask, codes);
    if (err) return Fail(e, err);
    std::string old = e.languageCodes;
    // EnsureApi reads languageCodes, so the new codes go in before the call and the old ones come
    // back if it fails. e.languages changes only on success.
    e.languageCodes = codes;
    err = EnsureApi(e);
    if (err) {
        e.languageCodes = old;
        return Fail(e, err);
    }
    e.languages = uMask;
    return 0;
}

ICR_API int IcrUnloadLanguage(int h, uint32_t uMask) {
    ENGINE(h);
    if (Busy(e)) return Fail(e, ICR_ERR_NOTIDL);
    // Only the exact mask of the last successful load is accepted; part of a loaded set cannot be
    // unloaded.
    if (e.languages != uMask) return Fail(e, ICR_ERR_NOLANG);
    e.languages = 0;
    // The Tesseract instance is kept. Loading the same languages again with unchanged words finds
    // it still matching and costs no new Init.
    e.languageCodes.clear();
    return 0;
}

ICR_API int IcrMakeToken(int h, int nKind, const char *pszName) {
    ENGINE(h);
    std::string name = pszName ? pszName : "";
    switch (nKind) {
    case ICR_TOKEN_READFILE:
    // A file to be read or updated must exist as a regular file already, while a file to be
    // written needs only a name. The contents are not opened until the token is used.
    case ICR_TOKEN_UPDATEFILE: {
        struct stat st;
        if (name.empty() || stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Fail(e, ICR_ERR_NOFILE);
        break;
    }
    case ICR_TOKEN_WRITEFILE:
        if (name.empty()) return Fail(e, ICR_ERR_NOFILE);
        break;
    case ICR_TOKEN_IMAGE:
    case ICR_TOKEN_TEXT:
        break;
    default:
        return Fail(e, ICR_ERR_BADTYPE);
    }
    if (e.tokens.size() >= 4096 || e.nextToken == 0x7FFFFFFF) return Fail(e, ICR_ERR_MEMERR);
    int t = e.nextToken++;
    e.tokens[t] = Token{nKind, name, {}, false};
    return t;
}

ICR_API int IcrFreeToken(int h, int nToken) {
    ENGINE(h);
    if (!e.tokens.erase(nToken)) return Fail(e, ICR_ERR_BADTOK);
    // Without this the engine would go on naming a token that is gone; 0 means no output, and
    // IcrRecognize then refuses.
    if (e.output == nToken) e.output = 0;
    return 0;
}

// Reads a word list, one word a line, and returns its id. A language must be loaded first. The
// words reach Tesseract when EnsureApi next runs, for instance from IcrWriteImage or IcrRecognize.
ICR_API int IcrLoadLexicon(int h, int nToken) {
    ENGINE(h);
    auto it = e.tokens.find(nToken);
    if (it == e.tokens.end()) return Fail(e, ICR_ERR_BADTOK);
    if (it->second.kind != ICR_TOKEN_READFILE) return Fail(e, ICR_ERR_BADTYPE);
    if (e.languageCodes.empty()) return Fail(e, ICR_ERR_NOLANG);
    if (e.lexicons.size() >= 30) return Fail(e, ICR_ERR_LEXOVFL);
    std::string data;
    if (!icrfiles::ReadWhole(it->second.name, data)) return Fail(e, ICR_ERR_NOFILE);
    std::vector<std::string> words;
    std::stringstream ss(data);
    std::string w;
    while (std::getline(ss, w)) {
        while (!w.empty() && (w.back() == '\r' || w.back() == ' ' || w.back() == '\t')) w.pop_back();
        size_t b = w.find_first_not_of(" \t");
        if (b == std::string::npos) continue;
        w = w.substr(b);
        // After trimming, a blank inside the line or more than 64 bytes refuses the whole file.
        // Nothing has been stored by then, so no half-read lexicon remains.
        if (w.size() > 64 || w.find_first_of(" \t") != std::string::npos) return Fail(e, ICR_ERR_BADFILE);
        words.push_back(w);
    }
    int id = e.nextLexicon++;
    e.lexicons[id] = std::move(words);
    return id;
}

ICR_API int IcrUnloadLexicon(int h, int nLexicon) {
    ENGINE(h);
    if (!e.lexicons.erase(nLexicon)) return Fail(e, ICR_ERR_BADID);
    return 0;
}

// Training: one "recognized<TAB>corrected" line per accepted correction.
ICR_API int IcrSaveTraining(int h, int nToken) {
    ENGINE(h);
    auto it = e.tokens.find(nToken);
    if (it == e.tokens.end()) return Fail(e, ICR_ERR_BADTOK);
    if (it->second.kind != ICR_TOKEN_WRITEFILE && it->second.kind != ICR_TOKEN_UPDATEFILE)
        return Fail(e, ICR_ERR_BADTYPE);
    std::string data;
    for (auto &t : e.training) data += t.first + "\t" + t.second + "\n";
    if (!icrfiles::WriteWhole(it->second.name, data)) return Fail(e, ICR_ERR_WRFAIL);
    return 0;
}

ICR_API int IcrLoadTraining(int h, int nToken) {
    ENGINE(h);
    auto it = e.tokens.find(nToken);
    if (it == e.tokens.end()) return Fail(e, ICR_ERR_BADTOK);
    if (it->second.kind != ICR_TOKEN_READFILE) return Fail(e, ICR_ERR_BADTYPE);
    std::string data;
    if (!icrfiles::ReadWhole(it->second.name, data)) return Fail(e, ICR_ERR_NOFILE);
    // Filled aside and moved in at the end, so a bad line leaves the present training untouched. A
    // good file replaces that training rather than adding to it.
    std::map<std::string, std::string> map;
    std::stringstream ss(data);
    std::string line;
    while (std::getline(ss, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        size_t tab = line.find('\t');
        // The text before the first tab is the key and must not be empty; the correction after it
        // may be. When a key occurs twice, the later line wins.
        if (tab == std::string::npos || tab == 0) return Fail(e, ICR_ERR_BADFILE);
        map[line.substr(0, tab)] = line.substr(tab + 1);
    }
    e.training = std::move(map);
    return 0;
}

// The document's string settings, "number=value" a line, for the converter.
ICR_API int IcrSaveFormat(int h, int nToken) {
    ENGINE(h);
    auto it = e.tokens.find(nToken);
    if (it == e.tokens.end()) return Fail(e, ICR_ERR_BADTOK);
    if (it->second.kind != ICR_TOKEN_WRITEFILE) return Fail(e, ICR_ERR_BADTYPE);
    // The converter looks for a line starting with "17=" and takes the rest as the title, so
    // nothing may stand before the number or around the equals sign.
    std::string data;
    for (int s = ICR_SET_STRING_FIRST; s <= ICR_SET_STRING_LAST; ++s)
        data += std::to_string(s) + "=" + e.strings[s] + "\n";
    if (!icrfiles::WriteWhole(it->second.name, data)) return Fail(e, ICR_ERR_WRFAIL);
    return 0;
}

ICR_API int IcrSetSource(int h, int nSourceKind, int nToken, int nPercent) {
    ENGINE(h);
    if (Busy(e)) return Fail(e, ICR_ERR_NOTIDL);
    auto it = e.tokens.find(nToken);
    if (it == e.tokens.end()) return Fail(e, ICR_ERR_BADTOK);
    if (it->second.kind != ICR_TOKEN_IMAGE) return Fail(e, ICR_ERR_BADTYPE);
    e.sourceSet = true;
    // The image hand-over runs in order: IcrSetSource, IcrSetImageInfo, IcrBeginImage,
    // IcrWriteImage. A new source therefore needs IcrBeginImage again before data is taken.
    e.imageBegun = false;
    return 0;
}

ICR_API int IcrSetImageInfo(int h, const IcrImageInfo *pInfo) {
    ENGINE(h);
    if (!pInfo) return Fail(e, ICR_ERR_BADVAL);
    if (!e.sourceSet) return Fail(e, ICR_ERR_NOISRC);
    const IcrImageInfo &i = *pInfo;
    if (i.nBitsPerPixel != 1) return Fail(e, ICR_ERR_BADFMT);
    // A negative height is allowed and stands for that many rows stored top-down; zero is not.
    if (i.nWidth <= 0 || i.nHeight == 0 || i.nWidth > 65535 || i.nHeight > 65535 || i.nHeight < -65535)
        return Fail(e, ICR_ERR_BADVAL);
    // Rows are rounded up to whole bytes, with up to 64 bytes of padding accepted: a width of 1700
    // needs 213 bytes, so 213 to 277 pass. IcrWriteImage relies on the lower bound when it copies
    // each row.
    int64_t minBytes = (int64_t(i.nWidth) + 7) / 8;
    if (i.nBytesPerLine < minBytes || i.nBytesPerLine > minBytes + 64) return Fail(e, ICR_ERR_BADVAL);
    e.source = i;
    return 0;
}

ICR_API int IcrBeginImage(int h, int nPage, int nPages) {
    ENGINE(h);
    if (!e.sourceSet || e.source.nWidth <= 0) return Fail(e, ICR_ERR_NOISRC);
    e.imageBegun = true;
    return 0;
}

// The whole image at once; thresholded by Tesseract, then deskewed and
// turned upright when the preprocessing mode asks.
ICR_API int IcrWriteImage(int h, int nToken, const void *pData, int nSize) {
    ENGINE(h);
    if (Busy(e)) return Fail(e, ICR_ERR_NOTIDL);
    auto it = e.tokens.find(nToken);
    if (it == e.tokens.end()) return Fail(e, ICR_ERR_BADTOK);
    if (!e.imageBegun) return Fail(e, ICR_ERR_NOISRC);
    const IcrImageInfo &s = e.source;
    int rows = s.nHeight < 0 ? -s.nHeight : s.nHeight;
    // Computed in 64 bits, since rows times bytes per line may exceed an int. Padding counts for
    // the last row too.
    int64_t need = int64_t(rows) * s.nBytesPerLine;
    if (!pData || nSize < need) return Fail(e, ICR_ERR_BADMATCH);
    Pix *pix = pixCreate(s.nWidth, rows, 1);
    if (!pix) return Fail(e, ICR_ERR_MEMERR);
    // The row order is looked at only for a positive height, because a negative one already says
    // top-down.
    bool bottomUp = s.nRowOrder == 2 && s.nHeight > 0;
    const uint8_t *src = static_cast<const uint8_t *>(pData);
    l_uint32 *data = pixGetData(pix);
    int wpl = pixGetWpl(pix);
    int bytes = (s.nWidth + 7) / 8;
    for (int y = 0; y < rows; ++y) {
        const uint8_t *row = src + int64_t(bottomUp ? rows - 1 - y : y) * s.nBytesPerLine;
        l_uint32 *line = data + int64_t(y) * wpl;
        for (int b = 0; b < bytes; ++b) {
            uint8_t v = s.nInverted ? uint8_t(~row[b]) : row[b];
            // Leptonica keeps pixels in 32-bit words with the leftmost pixel in the highest bit.
            // The macro puts each byte where that order wants it on either byte order; a plain
            // memcpy would swap bytes on little-endian machines.
            SET_DATA_BYTE(line, b, v);
        }
    }
    // bits past the width stay white
    if (s.nWidth % 32) {
        // For a width of 1700 the remainder is 4 and the mask 0xF0000000, which keeps the four
        // leftmost pixels of the last word. Inverted input needs this most, as its zero padding
        // has just become black.
        l_uint32 mask = ~((1u << (32 - s.nWidth % 32)) - 1);
        for (int y = 0; y < rows; ++y) data[int64_t(y) * wpl + wpl - 1] &= mask;
    }
    int xres = s.nXResolution > 0 ? s.nXResolution : 300;
    int yres = s.nYResolution > 0 ? s.nYResolution : 300;
    pixSetResolution(pix, xres, yres);
    int err = EnsureApi(e);
    if (err) {
        pixDestroy(&pix);
        return Fail(e, err);
    }
    e.api->SetImage(pix);
    // Has to follow SetImage, which sets the resolution anew.
    e.api->SetSourceResolution(xres);
    Pix *thr = e.api->GetThresholdedImage();
    // Tesseract has its own copy of the image, so ours can go before the result is checked. The
    // thresholded Pix belongs to us and ends up as e.page.
    pixDestroy(&pix);
    if (!thr) return Fail(e, ICR_ERR_PREPROC);
    bool changed = false;
    if (e.preprocess & 0x8000) {  // skew
        Pix *d = pixDeskew(thr, 0);
        // A null result keeps the undeskewed image, so a failed deskew does not fail the page. The
        // orientation step below works the same way.
        if (d) {
            pixDestroy(&thr);
            thr = d;
            changed = true;
        }
    }
    // Any one bit of the mask is enough to ask for this step.
    if (e.preprocess & 0x3004000) {  // orientation
        l_int32 rotation = 0;
        Pix *o = pixOrientCorrect(thr, 0.0f, 0.0f, nullptr, nullptr, &rotation, 0);
        if (o) {
            pixDestroy(&thr);
            thr = o;
            changed |= rotation != 0;
        }
    }
    // The steps above may have made a new Pix; the resolution is set on whichever came out, so
    // that the SetImage below finds it there.
    pixSetResolution(thr, xres, yres);
    if (e.page) pixDestroy(&e.page);
    e.page = thr;
    e.xres = xres;
    e.yres = yres;
    // Tesseract still holds the image from before the corrections. Without this, its boxes would
    // not fit the page that IcrRead hands out.
    if (changed) e.api->SetImage(e.page);
    e.imageSet = true;
    e.state = ICR_STATE_DONE;
    return int(need > 0x7FFFFFFF ? 0x7FFFFFFF : need);
}

ICR_API int IcrGetPageInfo(int h, IcrImageInfo *pInfo) {
    ENGINE(h);
    if (!pInfo) return Fail(e, ICR_ERR_BADVAL);
    if (!e.page) return Fail(e, ICR_ERR_NOIMG);
    IcrImageInfo i{};
    i.nWidth = pixGetWidth(e.page);
    i.nHeight = pixGetHeight(e.page);
    // Whole 32-bit words, which can be more than the caller's own rows had: a width of 1700 takes
    // 54 words, so 216 bytes. This times the height is the buffer IcrRead needs.
    i.nBytesPerLine = pixGetWpl(e.page) * 4;
    i.nBitsPerPixel = 1;
    i.nXResolution = e.xres;
    i.nYResolution = e.yres;
    *pInfo = i;
    return 0;
}

ICR_API int IcrMakePageToken(int h, int nLeft, int nTop, int nWidth, int nHeight, int nOutWidth, int nOutHeight,
                             int nFlags, const IcrImageInfo *pInfo) {
    ENGINE(h);
    if (!e.page) return Fail(e, ICR_ERR_NOIMG);
    // Only the whole page at its own size can be asked for; any crop or scaling is refused.
    if (nLeft != 0 || nTop != 0 || nWidth != pixGetWidth(e.page) || nHeight != pixGetHeight(e.page) ||
        nOutWidth != nWidth || nOutHeight != nHeight)
        return Fail(e, ICR_ERR_NOSUPPORT);
    if (e.tokens.size() >= 4096) return Fail(e, ICR_ERR_MEMERR);
    int t = e.nextToken++;
    // The token is only marked as a page and holds no pixels. IcrRead copies whatever e.page is at
    // that time, so a later IcrWriteImage changes what an older token gives.
    e.tokens[t] = Token{ICR_TOKEN_IMAGE, {}, {}, true};
    return t;
}

// The page token gives the preprocessed page (top-down rows of
// IcrGetPageInfo's bytes per line, a set bit black); the text token the
// markup of the last recognition.
ICR_API int IcrRead(int h, int nToken, void *pBuffer, int nSize) {
    ENGINE(h);
    auto it = e.tokens.find(nToken);
    if (it == e.tokens.end()) return Fail(e, ICR_ERR_BADTOK);
    if (!pBuffer || nSize < 0) return Fail(e, ICR_ERR_BADVAL);
    uint8_t *out = static_cast<uint8_t *>(pBuffer);
    if (it->second.page) {
        if (!e.page) return Fail(e, ICR_ERR_NOIMG);
        int rows = pixGetHeight(e.page), wpl = pixGetWpl(e.page);
        int64_t size = int64_t(rows) * wpl * 4;
        // A page is read whole or not at all, unlike text, which is cut to the buffer.
        if (nSize < size) return Fail(e, ICR_ERR_IMBUFOVFL);
        const l_uint32 *data = pixGetData(e.page);
        for (int y = 0; y < rows; ++y)
            for (int b = 0; b < wpl * 4; ++b) out[int64_t(y) * wpl * 4 + b] = GET_DATA_BYTE(data + int64_t(y) * wpl, b);
        e.state = ICR_STATE_DONE;
        return int(size);
    }
    if (it->second.kind != ICR_TOKEN_TEXT) return Fail(e, ICR_ERR_BADTYPE);
    if (Busy(e)) return Fail(e, ICR_ERR_NOTIDL);
    const std::string &t = it->second.text;
    if (t.empty()) return Fail(e, ICR_ERR_NOMORE);
    size_t n = std::min(t.size(), size_t(nSize));
    // Each call copies from the start of the text and adds no terminator. IcrGetState reports the
    // full size as nOutputSize once recognition is done.
    memcpy(out, t.data(), n);
    return int(n);
}

ICR_API int IcrSetOutput(int h, int nToken) {
    ENGINE(h);
    if (Busy(e)) return Fail(e, ICR_ERR_NOTIDL);
    auto it = e.tokens.find(nToken);
    if (it == e.tokens.end()) return Fail(e, ICR_ERR_BADTOK);
    if (it->second.kind != ICR_TOKEN_TEXT) return Fail(e, ICR_ERR_NOSINK);
    e.output = nToken;
    return 0;
}

ICR_API int IcrRecognize(int h) {
    ENGINE(h);
    if (Busy(e)) return Fail(e, ICR_ERR_NOTIDL);
    // The output token may have been dropped by IcrEnd since it was set, so its number is looked
    // up again.
    if (!e.output || !e.tokens.count(e.output)) return Fail(e, ICR_ERR_NOSINK);
    if (!e.page) return Fail(e, ICR_ERR_NOIMG);
    int err = EnsureApi(e);
    if (err) return Fail(e, err);
    // A thread that has finished stays joinable until it is joined, and assigning a new one over
    // it would end the program.
    JoinWorker(e, lock);
    return StartRecognition(e) ? -1 : 0;
}

ICR_API int IcrGetState(int h, IcrState *pState) {
    ENGINE(h);
    if (!pState) return Fail(e, ICR_ERR_BADVAL);
    // a poller waits up to a millisecond for a change instead of spinning
    if (e.state == ICR_STATE_BUSY) {
        int before = e.state, progress = e.progress;
        e.cv.wait_for(lock, std::chrono::milliseconds(1),
                      [&] { return e.state != before || e.progress != progress; });
    }
    // Notes the progress this caller is being shown and wakes whoever waits on the condition
    // variable for it.
    e.observedProgress = e.progress;
    e.cv.notify_all();
    IcrState s{};
    s.nState = e.state;
    s.nReason = e.state == ICR_STATE_BLOCKED ? e.reason : 0;
    s.nProgress = e.progress;
    auto it = e.tokens.find(e.output);
    // The size stays 0 in any other state, or when the output token no longer exists.
    if (e.state == ICR_STATE_DONE && it != e.tokens.end()) s.nOutputSize = int(it->second.text.size());
    *pState = s;
    return 0;
}

ICR_API int IcrStop(int h) {
    ENGINE(h);
    e.stop = true;
    e.cv.notify_all();
    JoinWorker(e, lock);
    // Set after the join, so it replaces whatever state the worker left behind.
    e.state = ICR_STATE_IDLE;
    return 0;
}

ICR_API int IcrProgress(int h) {
    ENGINE(h);
    return e.progress;
}

ICR_API int IcrGetQuestion(int h, uint32_t *pChars, int nMax) {
    ENGINE(h);
    if (!pChars || nMax < 0) return Fail(e, ICR_ERR_BADVAL);
    if (e.state != ICR_STATE_BLOCKED || e.reason != ICR_BLOCK_QUESTION) return Fail(e, ICR_ERR_NOVER);
    // The result counts characters, each a 32-bit value; a question longer than nMax is cut.
    int n = int(std::min(e.question.size(), size_t(nMax)));
    memcpy(pChars, e.question.data(), size_t(n) * 4);
    return n;
}

ICR_API int IcrGetQuestionBoxes(int h, IcrBoxes *pBoxes) {
    ENGINE(h);
    if (!pBoxes) return Fail(e, ICR_ERR_BADVAL);
    if (e.state != ICR_STATE_BLOCKED || e.reason != ICR_BLOCK_QUESTION) return Fail(e, ICR_ERR_NOVER);
    *pBoxes = e.questionBoxes;
    return 0;
}

ICR_API int IcrPutAnswer(int h, const uint32_t *pChars, int nBytes) {
    ENGINE(h);
    if (nBytes < 0 || (nBytes && !pChars)) return Fail(e, ICR_ERR_BADVAL);
    if (e.state != ICR_STATE_BLOCKED || e.reason != ICR_BLOCK_QUESTION) return Fail(e, ICR_ERR_NOVER);
    std::string s;
    // nBytes counts bytes, four to a character, so 12 bytes are three characters. Only the low
    // byte of each is kept, and a zero character ends the answer early.
    for (int i = 0; i < nBytes / 4; ++i) {
        char c = char(pChars[i] & 0xFF);
        if (!c) break;
        s += c;
    }
    // Only stores the text; IcrCommand is what lets recognition go on. The answer must come first,
    // because after the command the state is no longer BLOCKED and this call is refused.
    e.answer = s;
    e.haveAnswer = true;
    return 0;
}

ICR_API int IcrCommand(int h, const IcrCommandRecord *pCommand) {
    ENGINE(h);
    if (!pCommand) return Fail(e, ICR_ERR_BADVAL);
    if (e.state != ICR_STATE_BLOCKED || e.reason != ICR_BLOCK_QUESTION) return Fail(e, ICR_ERR_NOVER);
    if (pCommand->nCommand < 0 || pCommand->nCommand > ICR_CMD_ACCEPT_NOTRAINING) return Fail(e, ICR_ERR_BADVAL);
    e.command = pCommand->nCommand;
    e.answered = true;
    // Changed under the same lock that hands over the command, so a second command for the same
    // question is refused and a poller does not see the old question again.
    e.state = ICR_STATE_BUSY;
    e.cv.notify_all();
    return 0;
}

ICR_API int IcrMakeRegion(int h, int nLeft, int nTop, int nWidth, int nHeight) {
    ENGINE(h);
    if (nWidth <= 0 || nHeight <= 0 || nLeft < 0 || nTop < 0 || nLeft > 65535 || nTop > 65535 ||
        nWidth > 65536 || nHeight > 65536) {
        // Failure is reported as 0 here, not as the -1 of the other calls, with the reason left
        // for IcrLastError.
        e.lastError = ICR_ERR_BADPLGN;
        return 0;
    }
    if (e.regionBoxes.size() >= ICR_MAX_REGIONS) {
        e.lastError = ICR_ERR_BADRGN;
        return 0;
    }
    int r = e.nextRegion++;
    // Stored as edges rather than sizes: left 100, top 50, width 200, height 30 become 100, 50,
    // 300, 80.
    e.regionBoxes[r] = icr::Box{nLeft, nTop, nLeft + nWidth, nTop + nHeight};
    return r;
}

ICR_API int IcrSetRegion(int h, int nIndex, int nCount, const IcrAttribute *pAttributes, int nRegion) {
    ENGINE(h);
    auto it = e.regionBoxes.find(nRegion);
    if (it == e.regionBoxes.end()) return Fail(e, ICR_ERR_BADRGN);
    if (nIndex < 0 || nIndex > ICR_MAX_REGIONS) return Fail(e, ICR_ERR_BADRGN);
    if (nCount < 0 || (nCount && !pAttributes)) return Fail(e, ICR_ERR_BADVAL);
    Region r;
    // The box is copied, so IcrFreeRegion on its number later does not remove the region set here.
    r.box = it->second;
    for (int i = 0; i < nCount; ++i) {
        const IcrAttribute &a = pAttributes[i];
        switch (a.nAttribute) {
        case ICR_ATTR_TYPE:
            if (a.nValue < ICR_RGN_ANY || a.nValue > ICR_RGN_HRULE) return Fail(e, ICR_ERR_BADVAL);
            r.type = a.nValue;
            break;
        case ICR_ATTR_FLAVOR: r.flavor = a.nValue; break;
        // These attributes are accepted without effect, while an attribute not listed fails the
        // call.
        case ICR_ATTR_LANGUAGE: case ICR_ATTR_LEXCLASS: case ICR_ATTR_USERLEX:
        case ICR_ATTR_LEXMODE: case ICR_ATTR_STACKING:
            break;
        default:
            return Fail(e, ICR_ERR_BADTAG);
        }
    }
    // Reached only when all attributes were accepted, so a refused call leaves the index as it
    // was. Using an index again replaces its region.
    e.regions[nIndex] = r;
    return 0;
}

ICR_API int IcrFreeRegion(int h, int nRegion) {
    ENGINE(h);
    // Frees the number and its box only. Regions already set stay until IcrReset, IcrEnd or
    // IcrEndDocument clears them.
    if (!e.regionBoxes.erase(nRegion)) return Fail(e, ICR_ERR_BADRGN);
    return 0;
}

ICR_API int IcrEndDocument(int h, int nMagic) {
    ENGINE(h);
    JoinWorker(e, lock);
    // Only the regions set for the document go; the page, the tokens and the boxes made by
    // IcrMakeRegion remain for the next one.
    e.regions.clear();
    e.state = ICR_STATE_IDLE;
    // JoinWorker or an earlier IcrStop may have raised the flag, so it is lowered once no worker
    // is left to read it.
    e.stop = false;
    return 0;
}
