// The OCR document: its record, pages and elements, the bound engine, and
// the document operations the control calls directly.
#ifndef YX_OCRDOC_H
#define YX_OCRDOC_H

#include <yx/yxocr.h>

#include "ocrengine.h"

#include <cstddef>
#include <list>
#include <string>

struct Element {
    int kind = 1;          // 1 a markup record as it came, 2 one character
    std::string text;
};

struct Page {
    struct_YORL_Bitmap bitmap{};
    std::string text;      // the page's markup from its "[p" on
    std::list<Element> elements;
    std::list<Element>::iterator current;
};

struct _OCRDOC {
    std::list<Page> pages;
    std::list<Page>::iterator current;   // pages.end() while empty
    int engine = -1;
    uint32_t language = 0;
    int lexicon = -1;
    char lexiconName[DOCDEF_MAX_STRING] = {};
    char trainingName[DOCDEF_MAX_STRING] = {};
    int edited = 0;
    struct {
        int position = 0;
        char character = 0;
    } cursor;
};

namespace yxocr {

// The engine's entries, bound by name through its ordinal table.
struct EngineCalls {
    const char *(*version)();
    int (*open)(const IcrSetup *);
    int (*start)(int);
    int (*reset)(int, int, const char *);
    int (*end)(int);
    int (*close)(int);
    int (*lastError)(int);
    int (*setValue)(int, int, int);
    int (*getValue)(int, int, int *);
    int (*setPreprocess)(int, int);
    int (*getPreprocess)(int, int *);
    int (*setStrings)(int, int, const IcrStringSetting *);
    int (*getStrings)(int, int, IcrStringSetting *);
    int (*loadLanguage)(int, uint32_t);
    int (*unloadLanguage)(int, uint32_t);
    int (*makeToken)(int, int, const char *);
    int (*freeToken)(int, int);
    int (*loadLexicon)(int, int);
    int (*unloadLexicon)(int, int);
    int (*saveTraining)(int, int);
    int (*loadTraining)(int, int);
    int (*saveFormat)(int, int);
    int (*setSource)(int, int, int, int);
    int (*setImageInfo)(int, const IcrImageInfo *);
    int (*beginImage)(int, int, int);
    int (*writeImage)(int, int, const void *, int);
    int (*getPageInfo)(int, IcrImageInfo *);
    int (*makePageToken)(int, int, int, int, int, int, int, int, const IcrImageInfo *);
    int (*read)(int, int, void *, int);
    int (*setOutput)(int, int);
    int (*recognize)(int);
    int (*getState)(int, IcrState *);
    int (*stop)(int);
    int (*progress)(int);
    int (*getQuestion)(int, uint32_t *, int);
    int (*getQuestionBoxes)(int, IcrBoxes *);
    int (*putAnswer)(int, const uint32_t *, int);
    int (*command)(int, const IcrCommandRecord *);
    int (*makeRegion)(int, int, int, int, int);
    int (*setRegion)(int, int, int, const IcrAttribute *, int);
    int (*freeRegion)(int, int);
    int (*endDocument)(int, int);
};

// Null when the engine library or one of its entries cannot be had.
const EngineCalls *Engine();

// The status of a failed engine call, from the engine's last error.
int MappedError(int code);
int EngineError(const _OCRDOC &doc);
// After a pause the engine's work is stopped; answers the status given.
int StopEngine(const _OCRDOC &doc, int status);
// Polls the engine until it is no longer busy: 1, or the mapped error.
int WaitEngine(const _OCRDOC &doc);

// Checks of every call: -181, -180, and -192 when the engine is needed.
int CheckDoc(HOCRDOC *phDoc, bool needEngine);

// Language, lexicon and training steps of the document.
int LoadLanguage(_OCRDOC &doc);
void UnloadLanguage(_OCRDOC &doc);
int LoadLexicon(_OCRDOC &doc);
void UnloadLexicon(_OCRDOC &doc);
int LoadTraining(_OCRDOC &doc);
int SaveTraining(_OCRDOC &doc);

// Stage 3: a new page at the end from the engine's markup. With a callback
// each run and line end is offered to it as post-processing.
struct ParseCallback {
    RECOGNIZECALLBACK callback = nullptr;
    void *userData = nullptr;
    struct_YORL_Bitmap *bitmap = nullptr;
};
int BuildPage(_OCRDOC &doc, const struct_YORL_Bitmap *bitmap, const char *text, size_t length,
              const ParseCallback &cb);
// The parsing of one page's markup into elements (no page node).
int ParseMarkup(Page &page, const char *text, size_t length, int xres, int yres, const ParseCallback &cb);
// The fields of one element's record text ("[t;1;...]"); false when malformed.
bool RecordFields(const std::string &record, char &letter, std::string fields[], int maxFields, int &count);

// A bitmap's resolution as the markup's conversions use it (kept in a range
// whose products with ten-digit fields cannot overflow).
inline long long Resolution(int dpi) { return dpi < 0 ? 0 : dpi > 100000 ? 100000 : dpi; }

void FreePage(_OCRDOC &doc, std::list<Page>::iterator page);

// The operations the control uses.
int PageCount(HOCRDOC *phDoc, int *pnCount);
int SelectPage(HOCRDOC *phDoc, int nPage);
int PageInfo(HOCRDOC *phDoc, const char **ppText, int *pnLength, struct_YORL_Bitmap **ppBitmap, int *pnZones);
int ZoneInfo(HOCRDOC *phDoc, int nZone, int *pnType, int *pnLeft, int *pnTop, int *pnWidth, int *pnHeight);
void ClearDoc(HOCRDOC *phDoc);

// The edit dialog over the document's RTF text at a display width.
int RunEditDialog(_OCRDOC &doc, const std::string &rtf, int width);

// The built-in verification callback (the verification dialog).
int VerifyCallback(RECOGNIZEDATA *pData, struct_YORL_Bitmap *pBitmap, char *pszText, char *pszMask, void *pUserData);

// After a Y_SaveDoc on this thread that answered -5 because no converter
// here writes the format: a text naming the format; otherwise null.
const char *SaveRefusal();

// A private folder in the temporary folder, removed with what it holds.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    bool ok() const { return !path_.empty(); }
    std::string File(const char *name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace yxocr

#endif
