// The page markup into elements, zone queries, and the engine status mapping.
#include "ocrdoc.h"

#include "status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Elements(const Page &p) {
    std::vector<std::string> out;
    for (const Element &e : p.elements) out.push_back(std::to_string(e.kind) + ":" + e.text);
    return out;
}

TEST(OcrMarkup, RecordsAndRunsBecomeElements) {
    struct Case {
        const char *markup;
        int status;
        std::vector<std::string> elements;
    } cases[] = {
        // a box in 1/254 inch at 254 dpi is pixels; the run shares its width
        {"[p;P][v;10][b;100;20;129;39;77;5]ab", 1,
         {"1:[p;P]", "2:[v;10][b;100;20;15;20;77;5]a", "2:[v;10][b;115;20;15;20;77;5]b"}},
        // spaces take the fixed space element and no share of the width (positions count them);
        // size and box reset after a run
        {"[v;9][b;0;0;29;9;1;2]a b[h]c", 1,
         {"2:[v;9][b;0;0;15;10;1;2]a", "2:[v;32][b;-1;-1;-1;-1;-1;0] ", "2:[v;9][b;30;0;15;10;1;2]b",
          "2:[v;32][b;-1;-1;-1;-1;-1;0] ", "2:[v;32][b;-1;-1;-1;-1;-1;0]c"}},
        // "[[" is one "[" (written twice in its element); line ends; V gives hard breaks
        {"x[[[N;S][V;0;6][N;H]", 1,
         {"2:[v;32][b;-1;-1;0;-1;-1;0]x", "2:[v;32][b;-1;-1;0;-1;-1;0][[", "1:[N;S]",
          "2:[v;32][b;-1;-1;-1;-1;-1;0] ", "1:[N;H]", "1:[N;H]", "1:[N;H]"}},
        // the replacements, and "E" puts a tilde before the next run
        {"[E]\x81\x82\x83\x84\x85\x86\x87\x8a", 1,
         {"2:[v;32][b;-1;-1;0;-1;-1;0]~", "2:[v;32][b;-1;-1;0;-1;-1;0]`", "2:[v;32][b;-1;-1;0;-1;-1;0]'",
          "2:[v;32][b;-1;-1;0;-1;-1;0]\"", "2:[v;32][b;-1;-1;0;-1;-1;0]\"", "2:[v;32][b;-1;-1;0;-1;-1;0]-",
          "2:[v;32][b;-1;-1;0;-1;-1;0]*", "2:[v;32][b;-1;-1;0;-1;-1;0]@", "2:[v;32][b;-1;-1;0;-1;-1;0]'"}},
        // only the listed letters are kept; quoted fields with doubled quotes; tabs and line ends skipped
        {"[q;1]\t[d;\"a\"\"b\"]\r\n[w][t;1;-22]", 1, {"1:[d;\"a\"\"b\"]", "1:[t;1;-22]"}},
        // malformed: ten characters at most in a number, a record without its letter, an open quote
        {"[t;12345678901]", ERROR_OCR_INVALID_OUTPUT, {}},
        {"[t;-123456789]", 1, {"1:[t;-123456789]"}},
        {"[p][", ERROR_OCR_INVALID_OUTPUT, {"1:[p]"}},
        {"[p;\"open]", ERROR_OCR_INVALID_OUTPUT, {}},
        {"[p;ab]", ERROR_OCR_INVALID_OUTPUT, {}},
        {"[p;1", ERROR_OCR_INVALID_OUTPUT, {}},
    };
    for (const Case &c : cases) {
        Page page;
        std::string m = c.markup;
        EXPECT_EQ(yxocr::ParseMarkup(page, m.data(), m.size(), 254, 254, {}), c.status) << c.markup;
        EXPECT_EQ(Elements(page), c.elements) << c.markup;
    }
}

struct Calls {
    std::vector<std::string> texts;
    int answer = OCRCMD_ACCEPT_WORD;
};

int Post(RECOGNIZEDATA *d, struct_YORL_Bitmap *, char *text, char *, void *user) {
    Calls &c = *static_cast<Calls *>(user);
    EXPECT_EQ(d->nStatus, OCRSTATUS_POSTPROCESS);
    c.texts.push_back(text);
    if (std::string(text) == "old") strcpy(text, "new!");
    return c.answer;
}

TEST(OcrMarkup, PostProcessingMayReplaceRunsAndCancelsOnlyItsCalls) {
    Calls calls;
    yxocr::ParseCallback cb{Post, &calls, nullptr};
    Page page;
    std::string m = "old[N;S][h]x";
    ASSERT_EQ(yxocr::ParseMarkup(page, m.data(), m.size(), 300, 300, cb), 1);
    EXPECT_EQ(calls.texts, (std::vector<std::string>{"old", "\n", " ", "x"}));
    ASSERT_GE(page.elements.size(), 4u);
    EXPECT_EQ(std::next(page.elements.begin(), 3)->text, "[v;32][b;-1;-1;0;-1;-1;0]!");
    Calls cancel;
    cancel.answer = OCRCMD_CANCEL;
    yxocr::ParseCallback cb2{Post, &cancel, nullptr};
    Page page2;
    ASSERT_EQ(yxocr::ParseMarkup(page2, m.data(), m.size(), 300, 300, cb2), 1);
    EXPECT_EQ(cancel.texts.size(), 1u);
    EXPECT_EQ(page2.elements.size(), 8u);  // the page is still built, with the replaced run
}

TEST(OcrMarkup, ZonesAreTextAndImageRecordsInPixels) {
    HOCRDOC doc = new _OCRDOC;
    doc->current = doc->pages.end();
    struct_YORL_Bitmap bmp{};
    ASSERT_EQ(Y_CreateBitmap(&bmp, 1, 8, 8, 1, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0), 1);
    bmp.nXResolution = 254;
    bmp.nYResolution = 508;
    std::string m = "junk[p;P][t;1;0;0;0;0;0;0;0;20;10;109;49][x;2;0;5;6;14;16][T][b;1;2;3;4;5;6]";
    EXPECT_EQ(yxocr::BuildPage(*doc, &bmp, m.data(), m.size(), {}), 1);
    EXPECT_EQ(doc->pages.front().text, m.substr(4));
    struct Zone {
        int n, status, type, left, top, width, height;
    } zones[] = {{1, 1, DOCZONE_TEXT, 10, 40, 100, 59},
                 {2, 1, DOCZONE_IMAGE, 5, 12, 10, 21},
                 {3, ERROR_DOC_INVALID_ZONE, 0, 0, 0, 0, 0},
                 {0, ERROR_DOC_INVALID_ZONE, 0, 0, 0, 0, 0}};
    for (const Zone &z : zones) {
        int type = 0, l = 0, t = 0, w = 0, h = 0;
        EXPECT_EQ(yxocr::ZoneInfo(&doc, z.n, &type, &l, &t, &w, &h), z.status) << z.n;
        if (z.status == 1) EXPECT_EQ((std::vector<int>{type, l, t, w, h}),
                                     (std::vector<int>{z.type, z.left, z.top, z.width, z.height})) << z.n;
    }
    int zonesCount = 0, len = 0;
    const char *text = nullptr;
    struct_YORL_Bitmap *pb = nullptr;
    EXPECT_EQ(yxocr::PageInfo(&doc, &text, &len, &pb, &zonesCount), 1);
    EXPECT_EQ(zonesCount, 2);
    EXPECT_EQ(len, int(m.size() - 4));
    EXPECT_NE(pb, nullptr);
    // page numbers below 1 select the first page, beyond the last -184
    int count = 0;
    EXPECT_EQ(yxocr::PageCount(&doc, &count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(yxocr::SelectPage(&doc, 0), 1);
    EXPECT_EQ(yxocr::SelectPage(&doc, -5), 1);
    EXPECT_EQ(yxocr::SelectPage(&doc, 2), ERROR_DOC_INVALID_PAGE);
    // no "[p" at all: no page
    std::string none = "[t;1]";
    EXPECT_EQ(yxocr::BuildPage(*doc, &bmp, none.data(), none.size(), {}), ERROR_OCR_INVALID_OUTPUT);
    EXPECT_EQ(doc->pages.size(), 1u);
    Y_FreeBitmap(&bmp);
    while (!doc->pages.empty()) yxocr::FreePage(*doc, doc->pages.begin());
    delete doc;
}

TEST(OcrStatus, EngineCodesMapAndFailuresStayFailures) {
    struct Case {
        int code, status;
    } cases[] = {{0, 0}, {1, 0}, {1001, ERROR_OCR_RPCMEM}, {700, ERROR_OCR_NOSRC}, {500, 500},
                 {667, ERROR_OCR_FATAL}, {677, ERROR_OCR_NOLANG}, {712, ERROR_OCR_BADUOR}, {2, 2}};
    for (const Case &c : cases) EXPECT_EQ(yxocr::MappedError(c.code), c.status) << c.code;
    // the statuses carry the texts the controls report
    EXPECT_STREQ(yxcom::kStatusTexts[180], "Document not initialized");
    EXPECT_STREQ(yxcom::kStatusTexts[197], "Invalid OCR output format");
    EXPECT_STREQ(yxcom::kStatusTexts[215], "OCR not blocked on  progress draw");
    EXPECT_STREQ(yxcom::kStatusTexts[245], "Invalid UOR passed to the server");
}

TEST(OcrDocument, HandlesAndArgumentsAreChecked) {
    EXPECT_EQ(Y_SetOptionOCR(nullptr, 0, 1, nullptr), ERROR_DOC_HANDLE);
    HOCRDOC none = nullptr;
    EXPECT_EQ(Y_SetOptionOCR(&none, 0, 1, nullptr), ERROR_DOC_NOT_INITIALIZED);
    EXPECT_EQ(Y_SaveDoc("x", &none, FILE_ASCII_STANDARD), ERROR_DOC_NOT_INITIALIZED);
    EXPECT_EQ(Y_EditDoc(nullptr), ERROR_DOC_HANDLE);
    Y_InitDoc(nullptr);  // nothing happens
    Y_FreeDoc(&none);
    // a document whose engine did not open answers -192 wherever the engine is needed
    HOCRDOC doc = new _OCRDOC;
    doc->current = doc->pages.end();
    int v = 0;
    EXPECT_EQ(Y_GetOptionOCR(&doc, 0, &v, nullptr), ERROR_OCR_NOT_INITIALIZED);
    EXPECT_EQ(Y_SaveDoc("x", &doc, FILE_ASCII_STANDARD), ERROR_OCR_NOT_INITIALIZED);
    EXPECT_EQ(Y_SaveDoc(nullptr, &doc, FILE_ASCII_STANDARD), -14);
    EXPECT_EQ(Y_SaveDoc("x", &doc, 199), YX_ERR_FORMAT);
    EXPECT_EQ(Y_SaveDoc("x", &doc, 241), YX_ERR_FORMAT);
    Y_FreeDoc(&doc);
    EXPECT_EQ(doc, nullptr);
}

}  // namespace
