// Opening and closing documents, options, zones, queries and clearing.
#include "ocrdoc.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace yxocr {

namespace {

struct Ordinal {
    int number;
    const char *name;
};
// ordinal -> name, made from the engine's ordinals.txt at build time
const Ordinal kOrdinals[] = {
#include "ocrengine_ordinals.inc"
};

const char *NameOf(int ordinal) {
    for (const Ordinal &o : kOrdinals)
        if (o.number == ordinal) return o.name;
    return nullptr;
}

template <typename F>
bool Bind(HMODULE m, int ordinal, F &cell) {
    const char *name = NameOf(ordinal);
    FARPROC p = name ? GetProcAddress(m, name) : nullptr;
    cell = reinterpret_cast<F>(reinterpret_cast<void *>(p));
    return p != nullptr;
}

EngineCalls gCalls;
bool gBound = false;
std::once_flag gOnce;

void BindEngine() {
    HMODULE m = LoadLibraryA("libyxocrengine.so");
    if (!m) return;
    EngineCalls &c = gCalls;
    bool ok = Bind(m, 102, c.version) & Bind(m, 3, c.open) & Bind(m, 151, c.start) & Bind(m, 8, c.reset) &
              Bind(m, 22, c.end) & Bind(m, 5, c.close) & Bind(m, 18, c.lastError) & Bind(m, 6, c.setValue) &
              Bind(m, 19, c.getValue) & Bind(m, 13, c.setPreprocess) & Bind(m, 12, c.getPreprocess) &
              Bind(m, 49, c.setStrings) & Bind(m, 50, c.getStrings) & Bind(m, 7, c.loadLanguage) &
              Bind(m, 48, c.unloadLanguage) & Bind(m, 14, c.makeToken) & Bind(m, 15, c.freeToken) &
              Bind(m, 27, c.loadLexicon) & Bind(m, 28, c.unloadLexicon) & Bind(m, 41, c.saveTraining) &
              Bind(m, 42, c.loadTraining) & Bind(m, 32, c.saveFormat) & Bind(m, 10, c.setSource) &
              Bind(m, 25, c.setImageInfo) & Bind(m, 9, c.beginImage) & Bind(m, 24, c.writeImage) &
              Bind(m, 21, c.getPageInfo) & Bind(m, 20, c.makePageToken) & Bind(m, 23, c.read) &
              Bind(m, 17, c.setOutput) & Bind(m, 4, c.recognize) & Bind(m, 16, c.getState) &
              Bind(m, 11, c.stop) & Bind(m, 101, c.progress) & Bind(m, 38, c.getQuestion) &
              Bind(m, 37, c.getQuestionBoxes) & Bind(m, 39, c.putAnswer) & Bind(m, 40, c.command) &
              Bind(m, 29, c.makeRegion) & Bind(m, 43, c.setRegion) & Bind(m, 30, c.freeRegion) &
              Bind(m, 44, c.endDocument);
    gBound = ok;
}

void CloseEngine(_OCRDOC &doc) {
    const EngineCalls *e = Engine();
    if (e && doc.engine != -1) {
        e->end(doc.engine);
        e->close(doc.engine);
    }
    doc.engine = -1;
}

int SetValue(_OCRDOC &doc, int setting, int value) {
    return Engine()->setValue(doc.engine, setting, value) < 0 ? EngineError(doc) : 1;
}

int GetValue(_OCRDOC &doc, int setting, int *value) {
    return Engine()->getValue(doc.engine, setting, value) < 0 ? EngineError(doc) : 1;
}

// Strings up to 59 characters; longer ones are cut.
void CopyName(char (&dst)[DOCDEF_MAX_STRING], const char *src) {
    size_t n = strnlen(src, DOCDEF_MAX_STRING - 1);
    memcpy(dst, src, n);
    dst[n] = 0;
}

}  // namespace

const EngineCalls *Engine() {
    std::call_once(gOnce, BindEngine);
    return gBound ? &gCalls : nullptr;
}

// A last error of 0 or 1 after a failed call is still a failure: both give
// the general failure 0.
int MappedError(int code) {
    if (code == 0 || code == 1) return 0;
    if (code == ICR_ERR_RPCMEM) return ERROR_OCR_RPCMEM;
    if (code >= 667) return 467 - code;
    return code;
}

int EngineError(const _OCRDOC &doc) {
    return MappedError(Engine()->lastError(doc.engine));
}

int StopEngine(const _OCRDOC &doc, int status) {
    Sleep(1000);
    Engine()->stop(doc.engine);
    return status;
}

int WaitEngine(const _OCRDOC &doc) {
    const EngineCalls *e = Engine();
    for (;;) {
        IcrState s{};
        if (e->getState(doc.engine, &s) < 0) return EngineError(doc);
        if (s.nState == ICR_STATE_BLOCKED) return StopEngine(doc, EngineError(doc));
        if (s.nState == ICR_STATE_IDLE || s.nState == ICR_STATE_DONE) return 1;
    }
}

int CheckDoc(HOCRDOC *phDoc, bool needEngine) {
    if (!phDoc) return ERROR_DOC_HANDLE;
    if (!*phDoc) return ERROR_DOC_NOT_INITIALIZED;
    if (needEngine && ((*phDoc)->engine == -1 || !Engine())) return ERROR_OCR_NOT_INITIALIZED;
    return 1;
}

int LoadLanguage(_OCRDOC &doc) {
    if (!doc.language) return 1;
    const EngineCalls *e = Engine();
    int status = e->loadLanguage(doc.engine, doc.language) < 0 ? EngineError(doc) : WaitEngine(doc);
    if (status != 1) doc.language = 0;
    return status;
}

void UnloadLanguage(_OCRDOC &doc) {
    if (doc.language) Engine()->unloadLanguage(doc.engine, doc.language);
    doc.language = 0;
}

int LoadLexicon(_OCRDOC &doc) {
    if (!doc.language || !doc.lexiconName[0]) return 1;
    const EngineCalls *e = Engine();
    int token = e->makeToken(doc.engine, ICR_TOKEN_READFILE, doc.lexiconName);
    if (token < 0) {
        doc.lexicon = -1;
        return EngineError(doc);
    }
    int status = 1;
    int handle = e->loadLexicon(doc.engine, token);
    if (handle < 0) status = EngineError(doc);
    else status = WaitEngine(doc);
    e->freeToken(doc.engine, token);
    doc.lexicon = status == 1 ? handle : -1;
    return status;
}

void UnloadLexicon(_OCRDOC &doc) {
    if (doc.lexicon >= 0) Engine()->unloadLexicon(doc.engine, doc.lexicon);
    doc.lexicon = -1;
}

int LoadTraining(_OCRDOC &doc) {
    if (!doc.trainingName[0]) return 1;
    const EngineCalls *e = Engine();
    int token = e->makeToken(doc.engine, ICR_TOKEN_READFILE, doc.trainingName);
    if (token < 0) return 1;  // nothing trained yet
    int status = e->loadTraining(doc.engine, token) < 0 ? EngineError(doc) : WaitEngine(doc);
    e->freeToken(doc.engine, token);
    return status;
}

int SaveTraining(_OCRDOC &doc) {
    if (!doc.trainingName[0]) return 1;
    const EngineCalls *e = Engine();
    int token = e->makeToken(doc.engine, ICR_TOKEN_UPDATEFILE, doc.trainingName);
    if (token < 0) token = e->makeToken(doc.engine, ICR_TOKEN_WRITEFILE, doc.trainingName);
    if (token < 0) return EngineError(doc);
    int status = e->saveTraining(doc.engine, token) < 0 ? EngineError(doc) : WaitEngine(doc);
    e->freeToken(doc.engine, token);
    return status;
}

void FreePage(_OCRDOC &doc, std::list<Page>::iterator page) {
    if (page->bitmap.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&page->bitmap);
    bool wasCurrent = doc.current == page;
    auto next = doc.pages.erase(page);
    if (wasCurrent) {
        if (next != doc.pages.end()) doc.current = next;
        else doc.current = doc.pages.empty() ? doc.pages.end() : std::prev(doc.pages.end());
    }
}

int PageCount(HOCRDOC *phDoc, int *pnCount) {
    int status = CheckDoc(phDoc, false);
    if (status != 1) return status;
    if (!pnCount) return YX_ERR_PARAMETER;
    *pnCount = int((*phDoc)->pages.size());
    return 1;
}

int SelectPage(HOCRDOC *phDoc, int nPage) {
    int status = CheckDoc(phDoc, false);
    if (status != 1) return status;
    _OCRDOC &doc = **phDoc;
    if (nPage < 1) nPage = 1;
    if (size_t(nPage) > doc.pages.size()) return ERROR_DOC_INVALID_PAGE;
    doc.current = std::next(doc.pages.begin(), nPage - 1);
    return 1;
}

int ZoneInfo(HOCRDOC *phDoc, int nZone, int *pnType, int *pnLeft, int *pnTop, int *pnWidth, int *pnHeight) {
    int status = CheckDoc(phDoc, false);
    if (status != 1) return status;
    _OCRDOC &doc = **phDoc;
    if (doc.current == doc.pages.end()) return ERROR_DOC_INVALID_ZONE;
    const Page &page = *doc.current;
    int seen = 0;
    for (const Element &el : page.elements) {
        if (el.kind != 1 || el.text.size() < 2 || (el.text[1] != 't' && el.text[1] != 'x')) continue;
        if (++seen != nZone) continue;
        char letter;
        std::string f[16];
        int count = 0;
        if (!RecordFields(el.text, letter, f, 16, count)) return ERROR_DOC_INVALID_ZONE;
        const bool text = letter == 't';
        const int idx[4] = {text ? 9 : 2, text ? 8 : 3, text ? 10 : 4, text ? 11 : 5};
        long v[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k)
            v[k] = idx[k] < count ? strtol(f[idx[k]].c_str(), nullptr, 10) : 0;
        const int64_t xr = Resolution(page.bitmap.nXResolution), yr = Resolution(page.bitmap.nYResolution);
        int64_t left = v[0] * xr / 254, top = v[1] * yr / 254, right = v[2] * xr / 254, bottom = v[3] * yr / 254;
        if (pnType) *pnType = text ? DOCZONE_TEXT : DOCZONE_IMAGE;
        if (pnLeft) *pnLeft = int(left);
        if (pnTop) *pnTop = int(top);
        if (pnWidth) *pnWidth = int(right - left + 1);
        if (pnHeight) *pnHeight = int(bottom - top + 1);
        return 1;
    }
    return ERROR_DOC_INVALID_ZONE;
}

int PageInfo(HOCRDOC *phDoc, const char **ppText, int *pnLength, struct_YORL_Bitmap **ppBitmap, int *pnZones) {
    int status = CheckDoc(phDoc, false);
    if (status != 1) return status;
    _OCRDOC &doc = **phDoc;
    if (doc.current == doc.pages.end()) return ERROR_DOC_INVALID_PAGE;
    Page &page = *doc.current;
    if (ppText) *ppText = page.text.data();
    if (pnLength) *pnLength = int(page.text.size());
    if (ppBitmap) *ppBitmap = (page.bitmap.uFlags & BITMAP_ALLOCATED) ? &page.bitmap : nullptr;
    if (pnZones) {
        int n = 0;
        while (ZoneInfo(phDoc, n + 1, nullptr, nullptr, nullptr, nullptr, nullptr) == 1) ++n;
        *pnZones = n;
    }
    return 1;
}

void ClearDoc(HOCRDOC *phDoc) {
    if (CheckDoc(phDoc, false) != 1) return;
    _OCRDOC &doc = **phDoc;
    if (doc.engine != -1 && Engine()) {
        const EngineCalls *e = Engine();
        uint32_t language = doc.language;
        SaveTraining(doc);
        UnloadLexicon(doc);
        UnloadLanguage(doc);
        e->end(doc.engine);
        e->reset(doc.engine, 4, "");
        doc.language = language;
        LoadTraining(doc);
        LoadLanguage(doc);
        LoadLexicon(doc);
    }
    doc.edited = 0;
    while (!doc.pages.empty()) FreePage(doc, doc.pages.begin());
    doc.current = doc.pages.end();
}

}  // namespace yxocr

using namespace yxocr;

YX_OCR_API void Y_InitDoc(HOCRDOC *phDoc) try {
    if (!phDoc) return;
    _OCRDOC *doc = new (std::nothrow) _OCRDOC;
    *phDoc = doc;
    if (!doc) return;
    doc->current = doc->pages.end();
    const EngineCalls *e = Engine();
    if (!e) return;
    const char *version = e->version();
    if (!version || strcmp(version, ICR_VERSION_TEXT) != 0) return;
    IcrSetup setup{{0, 0, 1124, -1, 4, 10, 0}};
    int h = e->open(&setup);
    if (h == -1) return;
    doc->engine = h;
    if (e->start(h) != 0 || e->reset(h, 4, "") != 0) {
        CloseEngine(*doc);
        return;
    }
    static const int kSettings[10][2] = {{26, 1}, {5, 32}, {13, 1}, {14, 0}, {15, 0},
                                         {11, 999}, {12, 0}, {35, 0}, {6, 0}, {7, 0}};
    for (const auto &s : kSettings) e->setValue(h, s[0], s[1]);
} YX_CATCH()

YX_OCR_API void Y_FreeDoc(HOCRDOC *phDoc) try {
    if (CheckDoc(phDoc, false) != 1) return;
    _OCRDOC *doc = *phDoc;
    if (doc->engine != -1 && Engine()) {
        SaveTraining(*doc);
        UnloadLexicon(*doc);
        UnloadLanguage(*doc);
        CloseEngine(*doc);
    }
    while (!doc->pages.empty()) FreePage(*doc, doc->pages.begin());
    delete doc;
    *phDoc = nullptr;
} YX_CATCH()

YX_OCR_API int Y_SetOptionOCR(HOCRDOC *phDoc, int nOption, int nValue, const char *pszValue) try {
    int status = CheckDoc(phDoc, true);
    if (status != 1) return status;
    _OCRDOC &doc = **phDoc;
    const EngineCalls *e = Engine();
    switch (nOption) {
    case OCROPT_LANGUAGE:
        if (uint32_t(nValue) == doc.language) return 1;
        UnloadLexicon(doc);
        UnloadLanguage(doc);
        doc.language = uint32_t(nValue);
        status = LoadLanguage(doc);
        if (status == 1) status = LoadLexicon(doc);
        else LoadLexicon(doc);
        return status;
    case OCROPT_LEXICON:
        if (!pszValue) return YX_ERR_PARAMETER;
        UnloadLexicon(doc);
        CopyName(doc.lexiconName, pszValue);
        return LoadLexicon(doc);
    case OCROPT_TRAINING:
        if (!pszValue) return YX_ERR_PARAMETER;
        SaveTraining(doc);
        CopyName(doc.trainingName, pszValue);
        return LoadTraining(doc);
    case OCROPT_PREPROCESSING_MODE:
        if (nValue & OCRPP_ORIENTATION) nValue = YxSatAdd(nValue, 0x3000000); // a script's value: no wrap
        return e->setPreprocess(doc.engine, nValue) < 0 ? EngineError(doc) : 1;
    case OCROPT_RECOGNITION_MODE:
        return SetValue(doc, ICR_SET_RECOGNITION, nValue == 0 ? 1 : nValue == 1 ? 2 : 3);
    case OCROPT_VERIFIER_MODE:
        if (nValue == OCRVER_CHAR || nValue == OCRVER_WORD) {
            status = SetValue(doc, ICR_SET_VERIFY, 1);
            return status == 1 ? SetValue(doc, ICR_SET_VERIFY_WORDS, nValue == OCRVER_WORD) : status;
        }
        return SetValue(doc, ICR_SET_VERIFY, 0);
    case OCROPT_VERIFIER_THRESHOLD: return SetValue(doc, ICR_SET_VERIFY_LIMIT, nValue);
    case OCROPT_MIN_POINT_SIZE: return SetValue(doc, ICR_SET_MIN_POINT, nValue);
    case OCROPT_MAX_POINT_SIZE: return SetValue(doc, ICR_SET_MAX_POINT, nValue);
    case OCROPT_HEADER_FOOTER_PROCESS: return SetValue(doc, 28, ~nValue);
    case OCROPT_SLOPPY_MANUAL: return SetValue(doc, 29, ~nValue);
    case OCROPT_TEXT_ORIENT_LIMIT: return SetValue(doc, 32, nValue);
    default:
        if (nOption >= OCROPT_DOCUMENT_NAME && nOption <= OCROPT_THOUSANDS) {
            if (!pszValue) return YX_ERR_PARAMETER;
            char buf[DOCDEF_MAX_STRING];
            CopyName(buf, pszValue);
            IcrStringSetting s{nOption + 8, 0, int(strlen(buf)) + 1, buf};
            return e->setStrings(doc.engine, 1, &s) < 0 ? EngineError(doc) : 1;
        }
        return ERROR_OCR_OPTION;
    }
} YX_CATCH(-1)

YX_OCR_API int Y_GetOptionOCR(HOCRDOC *phDoc, int nOption, int *pnValue, char *pszValue) try {
    int status = CheckDoc(phDoc, true);
    if (status != 1) return status;
    _OCRDOC &doc = **phDoc;
    const EngineCalls *e = Engine();
    const bool isString = nOption == OCROPT_LEXICON || nOption == OCROPT_TRAINING ||
                          (nOption >= OCROPT_DOCUMENT_NAME && nOption <= OCROPT_THOUSANDS);
    if (nOption < 0 || nOption > OCROPT_TEXT_ORIENT_LIMIT) return ERROR_OCR_OPTION;
    if (isString ? !pszValue : !pnValue) return YX_ERR_PARAMETER;
    int v = 0;
    switch (nOption) {
    case OCROPT_LANGUAGE: *pnValue = doc.language ? int(doc.language) : 1; return 1;
    case OCROPT_LEXICON: strcpy(pszValue, doc.lexiconName); return 1;
    case OCROPT_TRAINING: strcpy(pszValue, doc.trainingName); return 1;
    case OCROPT_PREPROCESSING_MODE:
        if (e->getPreprocess(doc.engine, pnValue) < 0) return EngineError(doc);
        return 1;
    case OCROPT_RECOGNITION_MODE:
        status = GetValue(doc, ICR_SET_RECOGNITION, &v);
        if (status == 1) *pnValue = v == 1 ? 0 : v == 2 ? 1 : 2;
        return status;
    case OCROPT_VERIFIER_MODE:
        status = GetValue(doc, ICR_SET_VERIFY, &v);
        if (status != 1) return status;
        if (v == 0) {
            *pnValue = OCRVER_NONE;
            return 1;
        }
        status = GetValue(doc, ICR_SET_VERIFY_WORDS, &v);
        if (status == 1) *pnValue = v == 0 ? OCRVER_CHAR : OCRVER_WORD;
        return status;
    case OCROPT_VERIFIER_THRESHOLD: return GetValue(doc, ICR_SET_VERIFY_LIMIT, pnValue);
    case OCROPT_MIN_POINT_SIZE: return GetValue(doc, ICR_SET_MIN_POINT, pnValue);
    case OCROPT_MAX_POINT_SIZE: return GetValue(doc, ICR_SET_MAX_POINT, pnValue);
    case OCROPT_HEADER_FOOTER_PROCESS:
    case OCROPT_SLOPPY_MANUAL:
        status = GetValue(doc, nOption == OCROPT_HEADER_FOOTER_PROCESS ? 28 : 29, &v);
        if (status == 1) *pnValue = ~v;
        return status;
    case OCROPT_TEXT_ORIENT_LIMIT: return GetValue(doc, 32, pnValue);
    default: {
        IcrStringSetting s{nOption + 8, 0, DOCDEF_MAX_STRING, pszValue};
        return e->getStrings(doc.engine, 1, &s) < 0 ? EngineError(doc) : 1;
    }
    }
} YX_CATCH(-1)

YX_OCR_API int Y_SetZoneOCR(HOCRDOC *phDoc, int nZone, int nType, const OCRPOINT *pPoints, int nPoints,
                            int nLanguage, int nLexiconClass, int nUserLexicon, int nLexiconMode, int nStacking) try {
    int status = CheckDoc(phDoc, true);
    if (status != 1) return status;
    _OCRDOC &doc = **phDoc;
    if (nPoints < 0 || (nPoints > 0 && !pPoints)) return YX_ERR_PARAMETER;
    int left = 32767, top = 32767, right = -1, bottom = -1;
    for (int i = 0; i < nPoints; ++i) {
        left = std::min<int>(left, pPoints[i].x);
        top = std::min<int>(top, pPoints[i].y);
        right = std::max<int>(right, pPoints[i].x);
        bottom = std::max<int>(bottom, pPoints[i].y);
    }
    static const int kTypes[][2] = {{OCRZONE_TYPE_IGNORE, ICR_RGN_IGNORE},
                                    {OCRZONE_TYPE_TEXT, ICR_RGN_TEXT},
                                    {OCRZONE_TYPE_IMAGE, ICR_RGN_IMAGE},
                                    {OCRZONE_TYPE_VERTICAL_RULE, ICR_RGN_VRULE},
                                    {OCRZONE_TYPE_HORIZONTAL_RULE, ICR_RGN_HRULE}};
    static const int kFlavors[][2] = {{OCRZONE_SUBTYPE_TABLE, 1},
                                      {OCRZONE_SUBTYPE_CELLTABLE, 13},
                                      {OCRZONE_SUBTYPE_CELL, 14},
                                      {OCRZONE_SUBTYPE_HEADLINE, 2}};
    int type = ICR_RGN_ANY, flavor = 0;
    for (const auto &t : kTypes)
        if (nType & t[0]) type = t[1];
    for (const auto &f : kFlavors)
        if (nType & f[0]) flavor = f[1];
    const EngineCalls *e = Engine();
    int region = e->makeRegion(doc.engine, left, top, right - left + 1, bottom - top + 1);
    if (region == 0) return EngineError(doc);
    const int mode = (nLexiconClass || nUserLexicon) ? nLexiconMode : 0;
    const IcrAttribute attrs[7] = {{ICR_ATTR_TYPE, type, {0, 0}},      {ICR_ATTR_FLAVOR, flavor, {0, 0}},
                                   {ICR_ATTR_LANGUAGE, nLanguage, {0, 0}}, {ICR_ATTR_LEXCLASS, nLexiconClass, {0, 0}},
                                   {ICR_ATTR_USERLEX, nUserLexicon, {0, 0}}, {ICR_ATTR_LEXMODE, mode, {0, 0}},
                                   {ICR_ATTR_STACKING, nStacking, {0, 0}}};
    status = e->setRegion(doc.engine, nZone, 7, attrs, region) == -1 ? EngineError(doc) : 1;
    e->freeRegion(doc.engine, region);
    return status;
} YX_CATCH(-1)
