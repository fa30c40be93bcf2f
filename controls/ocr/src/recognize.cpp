// Y_RecognizeOCR: the image hand-over, recognition with progress and the
// verifier's questions, and the new page.
#include "ocrdoc.h"
#include "export_guard.h"

#include <cstring>
#include <vector>

namespace yxocr {

namespace {

struct DibHeader {  // BITMAPINFOHEADER, field by field
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(DibHeader) == 40, "the DIB header is 40 bytes");

// Stage 1: the caller's bitmap goes to the engine as 1 bit per pixel and
// comes back as the engine's preprocessed page.
int HandOver(_OCRDOC &doc, struct_YORL_Bitmap *bitmap) {
    const EngineCalls *e = Engine();
    const int h = doc.engine;
    int token = e->makeToken(h, ICR_TOKEN_IMAGE, "");
    if (token < 0) return EngineError(doc);
    if (e->setSource(h, 74, token, 100) != 0) {
        int s = EngineError(doc);
        e->freeToken(h, token);
        return s;
    }
    int inverted = 0;
    if (bitmap->nBitsPerPixel == 1) {
        RGBQUAD pal[2] = {};
        Y_GetBitmapColors(bitmap, 0, 2, pal);
        const bool whiteBlack = pal[0].rgbRed == 255 && pal[0].rgbGreen == 255 && pal[0].rgbBlue == 255 &&
                                pal[1].rgbRed == 0 && pal[1].rgbGreen == 0 && pal[1].rgbBlue == 0;
        inverted = !whiteBlack;
    } else {
        RGBQUAD pal[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
        int s = Y_ColorResBitmap(bitmap, bitmap, 1, 0x10010, pal, nullptr, 2, nullptr, nullptr);
        if (s != 1) {
            e->freeToken(h, token);
            return s;
        }
    }
    HGLOBAL dib = Y_ConvertToDIB(bitmap);
    if (!dib) {
        e->freeToken(h, token);
        return ERROR_OCR_CONVERT_DIB;
    }
    const uint8_t *block = static_cast<const uint8_t *>(GlobalLock(dib));
    DibHeader hdr;
    memcpy(&hdr, block, sizeof hdr);
    const int bytesPerLine = int(((int64_t(hdr.biWidth) * hdr.biBitCount + 31) / 32) * 4);
    const uint32_t colors = hdr.biClrUsed ? hdr.biClrUsed : (hdr.biBitCount <= 8 ? 1u << hdr.biBitCount : 0);
    const uint8_t *bits = block + hdr.biSize + colors * 4;
    IcrImageInfo info{hdr.biWidth,
                      hdr.biHeight,
                      bytesPerLine,
                      hdr.biBitCount,
                      int(int64_t(hdr.biXPelsPerMeter) * 100 / 3937),
                      int(int64_t(hdr.biYPelsPerMeter) * 100 / 3937),
                      inverted,
                      2};
    const int64_t size = int64_t(hdr.biHeight < 0 ? -int64_t(hdr.biHeight) : hdr.biHeight) * bytesPerLine;
    int status = 1;
    if (e->setImageInfo(h, &info) != 0 || e->beginImage(h, 0, 1) != 0 ||
        size > 0x7FFFFFFF || e->writeImage(h, token, bits, int(size)) < 0)
        status = EngineError(doc);
    else
        status = WaitEngine(doc);
    GlobalUnlock(dib);
    GlobalFree(dib);
    e->freeToken(h, token);
    if (status != 1) return status;

    IcrImageInfo page{};
    if (e->getPageInfo(h, &page) != 0) return EngineError(doc);
    int out = e->makePageToken(h, 0, 0, page.nWidth, page.nHeight, page.nWidth, page.nHeight, 0, &page);
    if (out < 0) return EngineError(doc);
    const int64_t imageSize = int64_t(page.nBytesPerLine) * page.nHeight;
    if (page.nWidth <= 0 || page.nHeight <= 0 || imageSize > 0x7FFFFFFF - 48) {
        e->freeToken(h, out);
        return ERROR_OCR_CONVERT_DIB;
    }
    HGLOBAL hPage = GlobalAlloc(GMEM_MOVEABLE, size_t(48 + imageSize));
    if (!hPage) {
        e->freeToken(h, out);
        return YX_ERR_NO_MEMORY;
    }
    uint8_t *p = static_cast<uint8_t *>(GlobalLock(hPage));
    status = e->read(h, out, p + 48, int(imageSize)) < 0 ? EngineError(doc) : WaitEngine(doc);
    e->freeToken(h, out);
    if (status == 1) {
        DibHeader o{40, page.nWidth, -page.nHeight, 1, uint16_t(page.nBitsPerPixel), 0, uint32_t(imageSize),
                    int32_t(int64_t(page.nXResolution) * 3937 / 100), int32_t(int64_t(page.nYResolution) * 3937 / 100),
                    0, 0};
        memcpy(p, &o, 40);
        const uint8_t pal[8] = {255, 255, 255, 0, 0, 0, 0, 0};
        memcpy(p + 40, pal, 8);
        Y_FreeBitmap(bitmap);
        Y_InitBitmap(bitmap, 0, 0, 1);
        status = Y_ConvertFromDIB(bitmap, p, p + 48);
    }
    GlobalUnlock(hPage);
    GlobalFree(hPage);
    return status;
}

// The caller's callback with the record, a text and its mask.
struct Caller {
    RECOGNIZECALLBACK callback;
    void *userData;
    struct_YORL_Bitmap *bitmap;
    char text[256];
    char mask[256];
    int Call(RECOGNIZEDATA &data) { return callback(&data, bitmap, text, mask, userData); }
};

int Cancelled(_OCRDOC &doc) { return StopEngine(doc, ERROR_OCR_CANCELED); }

// One progress report when the count grew: 1 to go on, or the cancel status.
int Progress(_OCRDOC &doc, Caller &c, int &last) {
    int count = Engine()->progress(doc.engine);
    if (count <= last) return 1;
    last = count;
    RECOGNIZEDATA d{};
    d.nStatus = OCRSTATUS_RECOGNIZE;
    d.nPercent = count;
    c.text[0] = c.mask[0] = 0;
    return c.Call(d) == OCRCMD_CANCEL ? Cancelled(doc) : 1;
}

int ProgressLoop(_OCRDOC &doc, Caller &c) {
    const EngineCalls *e = Engine();
    int last = -1;
    for (;;) {
        IcrState s{};
        if (e->getState(doc.engine, &s) < 0) return EngineError(doc);
        if (s.nState == ICR_STATE_BLOCKED) return StopEngine(doc, EngineError(doc));
        int st = Progress(doc, c, last);
        if (st != 1) return st;
        if (s.nState == ICR_STATE_DONE || s.nState == ICR_STATE_IDLE) return 1;
    }
}

int EngineCommand(int answer) {
    static const int kCommands[10] = {ICR_CMD_ACCEPT_GROUP,    ICR_CMD_ACCEPT,    ICR_CMD_ACCEPT_LEXICON,
                                      ICR_CMD_ACCEPT_NOTRAINING, ICR_CMD_JOIN_LEFT, ICR_CMD_JOIN_RIGHT,
                                      ICR_CMD_MOVE_LEFT,       ICR_CMD_MOVE_RIGHT, ICR_CMD_UNDO,
                                      ICR_CMD_ACCEPT_NOTRAINING};
    // an answer outside the table (a dialog that could not be shown) keeps the word
    return answer >= 0 && answer <= 9 ? kCommands[answer] : ICR_CMD_ACCEPT_NOTRAINING;
}

int VerifierLoop(_OCRDOC &doc, Caller &c) {
    const EngineCalls *e = Engine();
    const int h = doc.engine;
    int lastAnswer = OCRCMD_ACCEPT_WORD;
    int last = -1;
    std::vector<uint32_t> chars(1024);
    for (;;) {
        IcrState s{};
        if (e->getState(h, &s) < 0) return EngineError(doc);
        if (s.nState == ICR_STATE_DONE || s.nState == ICR_STATE_IDLE) return 1;
        if (s.nState != ICR_STATE_BLOCKED) {
            int st = Progress(doc, c, last);
            if (st != 1) return st;
            continue;
        }
        if (s.nReason != ICR_BLOCK_QUESTION) return StopEngine(doc, ERROR_OCR_BLOCKED);
        int count = e->getQuestion(h, chars.data(), 1024);
        if (count < 0) return EngineError(doc);
        if (count > 0 && lastAnswer != OCRCMD_SKIP) {
            // the callback's buffers hold 255 characters with the terminator
            const int n = count < 254 ? count : 254;
            for (int i = 0; i < n; ++i) {
                c.text[i] = char(chars[size_t(i)] & 0xFF);
                c.mask[i] = char(((chars[size_t(i)] >> ICR_CHAR_SHIFT) & 0xF) | 0x80);
            }
            c.text[n] = c.mask[n] = 0;
            IcrBoxes boxes{};
            e->getQuestionBoxes(h, &boxes);
            RECOGNIZEDATA d{};
            d.nStatus = OCRSTATUS_QUESTION;
            d.nPercent = e->progress(h);
            d.nWordLeft = boxes.nWordLeft;
            d.nWordTop = boxes.nWordTop;
            d.nWordWidth = boxes.nWordWidth;
            d.nWordHeight = boxes.nWordHeight;
            d.nGroupLeft = boxes.nGroupLeft;
            d.nGroupTop = boxes.nGroupTop;
            d.nGroupWidth = boxes.nGroupWidth;
            d.nGroupHeight = boxes.nGroupHeight;
            int flags = OCRVERIFY_ALWAYS;
            if (doc.trainingName[0]) flags |= OCRVERIFY_TRAINING;
            if (doc.lexiconName[0]) flags |= OCRVERIFY_LEXICON;
            int byWords = 0;
            e->getValue(h, ICR_SET_VERIFY_WORDS, &byWords);
            flags |= byWords ? OCRVERIFY_BY_WORD : OCRVERIFY_BY_CHARACTER;
            d.nVerifierFlags = flags;
            lastAnswer = c.Call(d);
            if (lastAnswer == OCRCMD_CANCEL) return Cancelled(doc);
            switch (lastAnswer) {
            case 0: case 1: case 2: case 3: case 6: case 7: {
                c.text[255] = 0;
                uint32_t wide[256];
                int len = int(strlen(c.text));
                for (int i = 0; i < len; ++i) wide[i] = uint8_t(c.text[i]);
                e->putAnswer(h, wide, 4 * len);
                break;
            }
            default: break;
            }
        }
        IcrCommandRecord cmd{EngineCommand(lastAnswer), 0};
        if (e->command(h, &cmd) != 0) return EngineError(doc);
    }
}

// Stage 2: recognition into a text token, then the new page from its text.
int Recognize(_OCRDOC &doc, struct_YORL_Bitmap *bitmap, RECOGNIZECALLBACK callback, void *userData) {
    const EngineCalls *e = Engine();
    const int h = doc.engine;
    int token = e->makeToken(h, ICR_TOKEN_TEXT, "");
    if (token < 0) return EngineError(doc);
    int status = 1;
    if (e->setOutput(h, token) != 0 || e->recognize(h) != 0) {
        status = EngineError(doc);
    } else if (!callback) {
        e->setValue(h, ICR_SET_VERIFY, 0);  // verification stays off afterwards
        status = WaitEngine(doc);
    } else {
        Caller c{callback, userData, bitmap, {}, {}};
        int verify = 0;
        e->getValue(h, ICR_SET_VERIFY, &verify);
        status = verify ? VerifierLoop(doc, c) : ProgressLoop(doc, c);
    }
    std::vector<char> text;
    if (status == 1) {
        IcrState s{};
        e->getState(h, &s);
        try {
            text.resize(size_t(s.nOutputSize < 0 ? 0 : s.nOutputSize) + 1);
        } catch (...) {
            status = YX_ERR_NO_MEMORY;
        }
        if (status == 1) {
            int n = e->read(h, token, text.data(), s.nOutputSize);
            status = n < 0 ? EngineError(doc) : WaitEngine(doc);
            text.resize(n < 0 ? 0 : size_t(n));
        }
    }
    e->freeToken(h, token);
    if (status != 1) return status;
    ParseCallback cb{callback, userData, bitmap};
    return BuildPage(doc, bitmap, text.data(), text.size(), cb);
}

}  // namespace

}  // namespace yxocr

using namespace yxocr;

YX_OCR_API int Y_RecognizeOCR(struct_YORL_Bitmap *pBitmap, HOCRDOC *phDoc, int nFlags,
                              RECOGNIZECALLBACK pfnCallback, void *pUserData) try {
    int status = CheckDoc(phDoc, true);
    if (status != 1) return status;
    if (!pBitmap) return YX_ERR_PARAMETER;
    if (!(pBitmap->uFlags & BITMAP_ALLOCATED)) return YX_ERR_BITMAP;
    _OCRDOC &doc = **phDoc;
    if (!doc.language) {
        doc.language = OCRLNG_ENGLISH;
        LoadLanguage(doc);
    }
    RECOGNIZECALLBACK cb = pfnCallback;
    void *ud = pUserData;
    if (nFlags & OCRFLAG_CALLBACK_AUTO) {
        cb = VerifyCallback;
        ud = nullptr;
    }
    status = HandOver(doc, pBitmap);
    if (status == 1) status = Recognize(doc, pBitmap, cb, ud);
    Engine()->endDocument(doc.engine, -777);
    return status;
} YX_CATCH(-1)
