// Recognition of pages rendered here by ImageMagick, beside what the
// tesseract command reads of the same pages; the saved forms read back by
// unrtf, tidy and a reader of the markup; verifier, options, zones, languages.
#include "ocrdoc.h"
#include "ocr_pages.h"
#include "yxplat_testing.h"

#include <yx/yxcommctl.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Capture(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

void Shell(const std::string &cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }

std::vector<std::string> Words(const std::string &text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string w;
    while (ss >> w) out.push_back(w);
    return out;
}

// Word-level edit distance.
size_t Distance(const std::vector<std::string> &a, const std::vector<std::string> &b) {
    std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

struct TsvBox {
    int left, top, width, height;
    std::string text;
};

// Rows of one level of `tesseract ... tsv`.
std::vector<TsvBox> Tsv(const std::string &file, int level) {
    std::vector<TsvBox> out;
    std::stringstream ss(Slurp(file));
    std::string line;
    while (std::getline(ss, line)) {
        std::vector<std::string> f;
        std::stringstream ls(line);
        std::string c;
        while (std::getline(ls, c, '\t')) f.push_back(c);
        if (f.size() < 11 || f[0] != std::to_string(level)) continue;
        out.push_back({std::atoi(f[6].c_str()), std::atoi(f[7].c_str()), std::atoi(f[8].c_str()),
                       std::atoi(f[9].c_str()), f.size() > 11 ? f[11] : ""});
    }
    return out;
}

const char kCol1[] = "The quick brown fox jumps over\nthe lazy dog while the farmer\nwatches quietly from the barn.";
const char kCol2[] = "Seven ships sailed into harbour\nbefore the storm arrived early.\nTheir captains counted crates.";

class OcrPages : public ::testing::Test {
protected:
    static std::string dir;

    static void SetUpTestSuite() {
        char t[] = "/tmp/yxocrtest-XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        ASSERT_EQ(mkdir((dir + "/tmp").c_str(), 0700), 0);
        setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
        setenv("OMP_THREAD_LIMIT", "1", 1);
        const std::string render = "convert -density 300 -units PixelsPerInch -font Liberation-Serif -fill black ";
        auto text = [](const char *s) { return std::string("'") + s + "'"; };
        // two columns, bilevel
        Shell(render + "-size 2000x420 xc:white -pointsize 10 -annotate +60+110 " + text(kCol1) +
            " -annotate +1150+110 " + text(kCol2) + " -threshold 50% -type Bilevel " + dir + "/cols.png");
        // 8-bit gray with smooth edges
        Shell(render + "-size 1500x330 xc:white -pointsize 12 -annotate +60+110 " +
            text("Grey pages are read after\nthe hand-over makes them binary.") + " -type Grayscale -depth 8 " +
            dir + "/gray.png");
        // turned by two degrees
        Shell(render + "-size 1500x360 xc:white -pointsize 11 -annotate +80+120 " +
            text("A page that lies a little askew\nis still read line by line here.") +
            " -background white -rotate 2 -threshold 50% -type Bilevel +repage " + dir + "/turned.png");
        // two short lines for the verifier, options and zones
        Shell(render + "-size 1300x300 xc:white -pointsize 12 -interline-spacing 45 -annotate +60+100 " +
            text("Bright morning over water\nCalm evening under stars") + " -threshold 50% -type Bilevel " + dir +
            "/small.png");
        // English and German
        Shell(render + "-size 1500x300 xc:white -pointsize 12 -annotate +60+100 " +
            text("The weather is fine today.\nDie Größe der Brücke ist schön.") + " -threshold 50% -type Bilevel " +
            dir + "/mixed.png");
        // one word longer than a question's buffers
        std::string longWord;
        for (int i = 0; i < 25; ++i) longWord += "verylongword";
        Shell(render + "-size 3900x120 xc:white -pointsize 7 -annotate +20+70 " + longWord +
              " -threshold 50% -type Bilevel " + dir + "/long.png");
        for (const char *p : {"cols", "turned", "small", "mixed", "long"})
            Shell("convert " + dir + "/" + p + ".png " + dir + "/" + p + ".pbm");
        Shell("convert " + dir + "/gray.png -depth 8 " + dir + "/gray.pgm");
        for (const char *p : {"cols", "gray", "turned"})
            Shell("tesseract " + dir + "/" + p + ".png " + dir + "/" + p + " -l eng txt tsv >/dev/null 2>&1");
        Shell("tesseract " + dir + "/mixed.png " + dir + "/mixed -l eng+deu >/dev/null 2>&1");
        // a private data folder with English and German only
        ASSERT_EQ(mkdir((dir + "/tessdata").c_str(), 0700), 0);
        for (const char *l : {"eng", "deu"}) {
            std::string src = std::string(getenv("TESSDATA_PREFIX") ? getenv("TESSDATA_PREFIX")
                                                                    : "/usr/share/tesseract-ocr/5/tessdata") +
                              "/" + l + ".traineddata";
            ASSERT_EQ(symlink(src.c_str(), (dir + "/tessdata/" + l + ".traineddata").c_str()), 0);
        }
    }

    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }

    void SetUp() override {
        Y_InitDoc(&doc);
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(doc->engine, -1);
    }
    void TearDown() override {
        Y_FreeDoc(&doc);
        if (bmp.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&bmp);
        // nothing stays behind in the temporary folder or beside the library
        EXPECT_EQ(Capture("ls -A '" + dir + "/tmp'"), "");
        char exe[4096] = {};
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string folder = std::string(exe, n > 0 ? size_t(n) : 0);
        folder = folder.substr(0, folder.rfind('/'));
        EXPECT_EQ(Capture("ls -A '" + folder + "' | grep -F '$$$$' || true"), "");
    }

    int Recognize(const char *page, RECOGNIZECALLBACK cb = nullptr, void *user = nullptr, int flags = 0) {
        if (bmp.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&bmp);
        EXPECT_TRUE(LoadPnm(dir + "/" + page + (std::string(page) == "gray" ? ".pgm" : ".pbm"), bmp));
        return Y_RecognizeOCR(&bmp, &doc, flags, cb, user);
    }

    std::string Saved(int format) {
        std::string out = dir + "/saved.out";
        unlink(out.c_str());
        EXPECT_EQ(Y_SaveDoc(out.c_str(), &doc, format), 1) << format;
        return Slurp(out);
    }

    HOCRDOC doc = nullptr;
    struct_YORL_Bitmap bmp{};
};
std::string OcrPages::dir;

TEST_F(OcrPages, PagesReadAsTheTesseractCommandReadsThem) {
    for (const char *page : {"cols", "gray", "turned"}) {
        SCOPED_TRACE(page);
        yxocr::ClearDoc(&doc);
        ASSERT_EQ(Recognize(page), 1);
        // the bitmap is the engine's preprocessed page now
        EXPECT_EQ(bmp.nBitsPerPixel, 1);
        std::vector<std::string> ours = Words(Saved(FILE_ASCII_STANDARD));
        std::vector<std::string> theirs = Words(Slurp(dir + "/" + page + ".txt"));
        ASSERT_FALSE(theirs.empty());
        EXPECT_LE(Distance(ours, theirs), theirs.size() / 100) << Saved(FILE_ASCII_STANDARD);
        // text zones are the lines the command finds
        int pages = 0, zones = 0;
        ASSERT_EQ(yxocr::PageCount(&doc, &pages), 1);
        ASSERT_EQ(yxocr::SelectPage(&doc, pages), 1);
        ASSERT_EQ(yxocr::PageInfo(&doc, nullptr, nullptr, nullptr, &zones), 1);
        std::vector<TsvBox> lines = Tsv(dir + "/" + page + ".tsv", 4);
        ASSERT_EQ(size_t(zones), lines.size());
        for (int z = 1; z <= zones; ++z) {
            int type = -1, l, t, w, h;
            ASSERT_EQ(yxocr::ZoneInfo(&doc, z, &type, &l, &t, &w, &h), 1);
            const TsvBox &b = lines[size_t(z - 1)];
            EXPECT_EQ(type, DOCZONE_TEXT);
            EXPECT_LE(std::abs(l - b.left), 2) << z;
            EXPECT_LE(std::abs(t - b.top), 2) << z;
            EXPECT_LE(std::abs(w - b.width), 2) << z;
            EXPECT_LE(std::abs(h - b.height), 2) << z;
        }
    }
    int pages = 0;
    EXPECT_EQ(yxocr::PageCount(&doc, &pages), 1);
    EXPECT_EQ(pages, 1);
    int type, l, t, w, h;
    EXPECT_EQ(yxocr::SelectPage(&doc, 2), ERROR_DOC_INVALID_PAGE);
    EXPECT_EQ(yxocr::SelectPage(&doc, 1), 1);
    EXPECT_EQ(yxocr::ZoneInfo(&doc, 99, &type, &l, &t, &w, &h), ERROR_DOC_INVALID_ZONE);
}

// The saved forms, each read back by its own reader.
TEST_F(OcrPages, SavedFormsHoldTheSameText) {
    ASSERT_EQ(Recognize("cols"), 1);
    const std::vector<std::string> words = Words(Saved(FILE_ASCII_STANDARD));
    ASSERT_GT(words.size(), 20u);
    // the markup: header lines, then records whose word boxes are the command's
    std::string xdoc = Saved(FILE_XDOC);
    EXPECT_EQ(xdoc.rfind("[a;\"", 0), 0u);
    std::vector<TsvBox> tsvWords = Tsv(dir + "/cols.tsv", 5);
    std::vector<std::string> markupWords;
    size_t i = 0;
    int within = 0;
    while ((i = xdoc.find("[b;", i)) != std::string::npos) {
        long v[4];
        ASSERT_EQ(sscanf(xdoc.c_str() + i, "[b;%ld;%ld;%ld;%ld;", &v[0], &v[1], &v[2], &v[3]), 4);
        size_t textStart = xdoc.find(']', i) + 1;
        size_t textEnd = xdoc.find('[', textStart);
        std::string word = xdoc.substr(textStart, textEnd - textStart);
        if (markupWords.size() < tsvWords.size()) {
            const TsvBox &b = tsvWords[markupWords.size()];
            within += std::abs(int(v[0] * 300 / 254) - b.left) <= 2 && std::abs(int(v[1] * 300 / 254) - b.top) <= 2 &&
                      std::abs(int(v[2] * 300 / 254) - (b.left + b.width - 1)) <= 2 &&
                      std::abs(int(v[3] * 300 / 254) - (b.top + b.height - 1)) <= 2;
        }
        markupWords.push_back(word);
        i = textEnd;
    }
    EXPECT_EQ(markupWords, words);
    EXPECT_EQ(size_t(within), tsvWords.size());
    // DOS line ends, paragraphs joined, layout stripped: the same words
    std::string dos = Saved(FILE_ASCII_STANDARD_DOS);
    EXPECT_NE(dos.find("\r\n"), std::string::npos);
    for (int f : {FILE_ASCII_STANDARD_DOS, FILE_ASCII_SMART, FILE_ASCII_STRIPPED})
        EXPECT_EQ(Words(Saved(f)), words) << f;
    // RTF through unrtf, HTML through tidy
    std::string out = dir + "/saved.rtf";
    ASSERT_EQ(Y_SaveDoc(out.c_str(), &doc, FILE_RTF), 1);
    std::string rtfText = Capture("unrtf --text '" + out + "' 2>/dev/null | grep -v -e '^###' -e '^-----'");
    EXPECT_EQ(Words(rtfText), words);
    out = dir + "/saved.html";
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_DOCUMENT_NAME, 0, "Columns & more"), 1);
    for (int f : {FILE_HTML_20, FILE_HTML_EDITOR_20, FILE_HTML_NETSCAPE_20}) {
        ASSERT_EQ(Y_SaveDoc(out.c_str(), &doc, f), 1);
        EXPECT_EQ(Capture("tidy -errors -q '" + out + "' 2>&1"), "") << f;
    }
    std::string html = Slurp(out);
    EXPECT_NE(html.find("<title>Columns &amp; more</title>"), std::string::npos);
    std::vector<std::string> htmlWords = Words(Capture("tr '\\n' ' ' < '" + out +
                                                       "' | sed -e 's/.*<body>//' -e 's/<[^>]*>/ /g'"));
    EXPECT_EQ(htmlWords, words);
}

// Every other format a recognized page is saved in, each file read back by
// an outside reader: LibreOffice for the RTF forms, Word 97 and both Excels,
// GDAL for dBase IV, Ghostscript for PostScript, `file` and olefile for what
// they are. Formats nothing here writes answer -5 with a text naming them.
TEST_F(OcrPages, EveryFormatWrittenOrRefused) {
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_LANGUAGE, OCRLNG_ENGLISH_GERMAN, nullptr), 1);
    ASSERT_EQ(Recognize("mixed"), 1);
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_DOCUMENT_NAME, 0, "Weather"), 1);
    const std::vector<std::string> words = Words(Saved(FILE_ASCII_STANDARD));
    ASSERT_NE(std::find(words.begin(), words.end(), "Größe"), words.end());
    const std::string office = "soffice -env:UserInstallation=file://" + dir + "/reader --headless --convert-to ";
    const std::string noBom = " | sed '1s/^\\xef\\xbb\\xbf//'"; // LibreOffice's text starts with one
    const struct {
        int format;
        const char *name;   // the saved file's name
        const char *read;   // a reader's text of $F (then $D/<name less extension>.<ext> where it writes one)
        const char *kind;   // what `file -b` says, from the start
        const char *inside; // a text the file's bytes hold, or the OLE streams olefile lists
    } cases[] = {
        {FILE_RTF_MAC, "mac.rtf", "$O'txt:Text (encoded):UTF8' --outdir $D $F >/dev/null 2>&1 && cat $D/mac.txt",
         "Rich Text Format data, version 1, Apple Macintosh", "Gr\\'9a\\'a7e"},
        {FILE_RTF_WORD_60, "word6.rtf",
         "$O'txt:Text (encoded):UTF8' --outdir $D $F >/dev/null 2>&1 && cat $D/word6.txt",
         "Rich Text Format data, version 1, ANSI", "{\\stylesheet"},
        {FILE_POSTSCRIPT, "page.ps", "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- $F",
         "PostScript document text conforming DSC level 3.0", "%%Pages: 1"},
        {FILE_DBASE_IV_10, "lines.dbf",
         "ogr2ogr -f CSV /vsistdout/ $F 2>/dev/null | tail -n +2 | cut -d, -f2- | tr -d '\"'",
         "FoxBase+/dBase III DBF", "TEXT"},
        {FILE_WORD_OFFICE97, "page.doc",
         "$O'txt:Text (encoded):UTF8' --outdir $D $F >/dev/null 2>&1 && cat $D/page.txt",
         "Composite Document File V2 Document", "WordDocument"},
        {FILE_EXCEL_50, "book.xls",
         "$O'csv:Text - txt - csv (StarCalc):44,34,76' --outdir $D $F >/dev/null 2>&1 && tr -d '\"' < $D/book.csv",
         "CDFV2 Microsoft Excel", "Book"},
        {FILE_EXCEL_OFFICE97, "page.xls",
         "$O'csv:Text - txt - csv (StarCalc):44,34,76' --outdir $D $F >/dev/null 2>&1 && tr -d '\"' < $D/page.csv",
         "Composite Document File V2 Document", "Workbook"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir + "/" + c.name;
        unlink(file.c_str());
        ASSERT_EQ(Y_SaveDoc(file.c_str(), &doc, c.format), 1);
        EXPECT_EQ(yxocr::SaveRefusal(), nullptr);
        std::string cmd = c.read;
        for (auto [from, to] : {std::pair<std::string, std::string>{"$O", office}, {"$F", "'" + file + "'"},
                                {"$D", "'" + dir + "'"}})
            for (size_t at; (at = cmd.find(from)) != std::string::npos;) cmd.replace(at, from.size(), to);
        if (cmd.find("soffice") != std::string::npos) cmd += noBom;
        EXPECT_EQ(Words(Capture(cmd)), words) << cmd;
        EXPECT_EQ(Capture("file -b '" + file + "'").rfind(c.kind, 0), 0u) << Capture("file -b '" + file + "'");
        const std::string bytes = c.format == FILE_WORD_OFFICE97 || c.format == FILE_EXCEL_OFFICE97 ||
                                          c.format == FILE_EXCEL_50
                                      ? Capture("/usr/bin/python3 -c \"import olefile, sys; "
                                                "print(olefile.OleFileIO(sys.argv[1]).listdir())\" '" + file + "'")
                                      : Slurp(file);
        EXPECT_NE(bytes.find(c.inside), std::string::npos) << bytes.substr(0, 400);
    }
    // the rest: -5, no file, and the format named
    const std::vector<int> written = {FILE_ASCII_SMART,     FILE_ASCII_STANDARD, FILE_ASCII_STANDARD_DOS,
                                      FILE_ASCII_STRIPPED,  FILE_DBASE_IV_10,    FILE_EXCEL_50,
                                      FILE_EXCEL_OFFICE97,
                                      FILE_HTML_20,         FILE_HTML_EDITOR_20, FILE_HTML_NETSCAPE_20,
                                      FILE_POSTSCRIPT,      FILE_RTF,            FILE_RTF_MAC,
                                      FILE_RTF_WORD_60,     FILE_WORD_OFFICE97,  FILE_XDOC};
    int refused = 0;
    for (int f = FILE_AMI_PRO_20; f < FILE_XDOC; ++f) {
        if (std::find(written.begin(), written.end(), f) != written.end()) continue;
        SCOPED_TRACE(f);
        const std::string none = dir + "/none.out";
        EXPECT_EQ(Y_SaveDoc(none.c_str(), &doc, f), YX_ERR_WRITE);
        struct stat st;
        EXPECT_NE(stat(none.c_str(), &st), 0);
        ASSERT_NE(yxocr::SaveRefusal(), nullptr);
        ++refused;
    }
    EXPECT_EQ(refused, 25);
    ASSERT_EQ(Y_SaveDoc((dir + "/none.out").c_str(), &doc, FILE_AMI_PRO_20), YX_ERR_WRITE);
    EXPECT_STREQ(yxocr::SaveRefusal(), "FILE_AMI_PRO_20 (Ami Pro 2.0) files cannot be written");
    ASSERT_EQ(Y_SaveDoc((dir + "/none.out").c_str(), &doc, FILE_WORDSTAR_WINDOWS_1X), YX_ERR_WRITE);
    EXPECT_STREQ(yxocr::SaveRefusal(), "FILE_WORDSTAR_WINDOWS_1X (WordStar for Windows 1.x) files cannot be written");
}

TEST_F(OcrPages, EmptyAndEditedDocumentsSave) {
    // an empty document: the two header lines only
    std::string xdoc = Saved(FILE_XDOC);
    EXPECT_EQ(std::count(xdoc.begin(), xdoc.end(), '\n'), 2);
    EXPECT_EQ(xdoc.substr(xdoc.find('\n') + 1), "[d;\"\"]\n");
    EXPECT_EQ(Y_EditDoc(&doc), 1);  // the dialog closed at once
    ASSERT_EQ(Recognize("small"), 1);
    // the edited flag writes the elements: their characters are the text
    doc->edited = 1;
    for (Element &e : doc->pages.front().elements)
        if (e.kind == 2 && e.text.back() == 'B') e.text.back() = 'X';
    EXPECT_NE(Saved(FILE_ASCII_STANDARD).find("Xright"), std::string::npos);
}

// The edit dialog driven as a person types: an insertion, a replacement
// (overwriting), a deletion, a refused paste and a range that collapses.
struct EditScript {
    int step = 0;
    std::string text;
    CHARRANGE after{-1, -1};
    size_t viewBlack = 0, viewBlackBefore = 0;
};

size_t BlackIn(HWND w) {
    RECT rc{};
    GetClientRect(w, &rc);
    std::vector<BYTE> rgb(size_t(rc.right) * size_t(rc.bottom) * 3);
    YxTestReadWindow(w, 0, 0, rc.right, rc.bottom, rgb.data());
    size_t n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += rgb[i] < 64 && rgb[i + 1] < 64 && rgb[i + 2] < 64;
    return n;
}

BOOL EditDialogScript(HWND dlg, void *ctx) {
    EditScript &s = *static_cast<EditScript *>(ctx);
    HWND rich = GetDlgItem(dlg, 88);
    if (!rich) return FALSE;
    SetFocus(rich);
    auto caret = [&](LONG a, LONG b) {
        CHARRANGE cr{a, b};
        SendMessageA(rich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    };
    switch (s.step++) {
    case 0:
        s.viewBlackBefore = BlackIn(GetDlgItem(dlg, 1001));  // no word looked up yet
        caret(0, 0);
        YxTestKey('Z', 'Z');
        return TRUE;
    case 1:
        caret(1, 1);
        YxTestKey(VK_INSERT, 0);
        YxTestKey('X', 'X');
        YxTestKey(VK_INSERT, 0);
        return TRUE;
    case 2: caret(2, 2); YxTestKey(VK_DELETE, 0); return TRUE;
    case 3:
        // a click on the word shows it in the page view
        YxTestMouse(rich, WM_LBUTTONDOWN, 30, 2, MK_LBUTTON);
        YxTestMouse(rich, WM_LBUTTONUP, 30, 2, 0);
        return TRUE;
    case 4: s.viewBlack = BlackIn(GetDlgItem(dlg, 1001)); return TRUE;
    default: {
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 5);
        memcpy(GlobalLock(mem), "junk", 5);
        GlobalUnlock(mem);
        if (OpenClipboard(dlg)) {
            EmptyClipboard();
            SetClipboardData(CF_TEXT, mem);
            CloseClipboard();
        }
        caret(0, 0);
        SendMessageA(rich, WM_PASTE, 0, 0);
        caret(3, 6);
        SendMessageA(rich, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&s.after));
        char buf[512] = {};
        SendMessageA(rich, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
        s.text = buf;
        return FALSE;  // closed
    }
    }
}

TEST_F(OcrPages, EditDialogChangesTheDocument) {
    ASSERT_EQ(Recognize("small"), 1);
    EditScript script;
    YxTestSetDialogScript(EditDialogScript, &script);
    EXPECT_EQ(Y_EditDoc(&doc), 1);
    YxTestSetDialogScript(nullptr, nullptr);
    EXPECT_EQ(script.text.substr(0, 6), "ZXight");
    EXPECT_EQ(script.after.cpMin, 3);
    EXPECT_EQ(script.after.cpMax, 3);
    EXPECT_EQ(script.viewBlackBefore, 0u);
    EXPECT_GT(script.viewBlack, 100u);
    EXPECT_EQ(doc->edited, 1);
    const std::vector<std::string> words = Words(Saved(FILE_ASCII_STANDARD));
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], "ZXight");
    EXPECT_EQ(words.size(), 8u);  // nothing pasted
}

// A paragraph the engine gave in short lines: after a change its line ends
// follow the rich edit's wrapping, so the saved lines are the lines the user
// saw; the next paragraph keeps the engine's.
struct WrapScript {
    int step = 0;
    std::vector<std::string> lines;
};

BOOL WrapDialogScript(HWND dlg, void *ctx) {
    WrapScript &s = *static_cast<WrapScript *>(ctx);
    HWND rich = GetDlgItem(dlg, 88);
    if (!rich) return FALSE;
    if (s.step++ == 0) {
        SetFocus(rich);
        CHARRANGE cr{0, 0};
        SendMessageA(rich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        YxTestKey('Z', 'Z');
        return TRUE;
    }
    char buf[4096] = {};
    SendMessageA(rich, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
    const std::string text = buf;
    const LONG count = LONG(SendMessageA(rich, EM_GETLINECOUNT, 0, 0));
    for (LONG i = 0; i < count; ++i) {
        const LONG a = LONG(SendMessageA(rich, EM_LINEINDEX, WPARAM(i), 0));
        const LONG b = i + 1 < count ? LONG(SendMessageA(rich, EM_LINEINDEX, WPARAM(i + 1), 0)) : LONG(text.size());
        std::string line = text.substr(size_t(a), size_t(b - a));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        s.lines.push_back(line);
    }
    while (!s.lines.empty() && s.lines.back().empty()) s.lines.pop_back();  // after the last paragraph end
    return FALSE;
}

TEST_F(OcrPages, EditedParagraphsFollowTheWrapping) {
    const char *words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india",
                           "juliet", "kilo", "lima", "mike", "november", "oscar", "papa", "quebec", "romeo",
                           "sierra", "tango", "uniform", "victor", "whiskey", "xray"};
    std::string markup = "[p;P;2100;2970;300;300]\n";
    for (int i = 0; i < 24; ++i)
        markup += std::string("[v;12][b;10;10;40;20;90;0]") + words[i] + (i == 23 ? "[N;H]\n" : i % 3 == 2 ? "[N;S]\n" : "[h]");
    markup += "[v;12][b;10;10;40;20;90;0]one[h]two[N;S]\nthree[h]four[N;H]\n";
    ASSERT_EQ(yxocr::BuildPage(*doc, nullptr, markup.data(), markup.size(), {}), 1);
    WrapScript script;
    YxTestSetDialogScript(WrapDialogScript, &script);
    EXPECT_EQ(Y_EditDoc(&doc), 1);
    YxTestSetDialogScript(nullptr, nullptr);
    // the paragraph wraps into fewer, longer lines than the engine's eight
    ASSERT_GE(script.lines.size(), 3u);
    const size_t wrapped = script.lines.size() - 1;
    EXPECT_GT(wrapped, 1u);
    EXPECT_LT(wrapped, 8u);
    EXPECT_EQ(script.lines.back(), "one two three four");
    EXPECT_EQ(script.lines[0].substr(0, 11), "Zalpha brav");
    std::vector<std::string> saved;
    std::stringstream ss(Saved(FILE_ASCII_STANDARD));
    std::string line;
    while (std::getline(ss, line)) saved.push_back(line);
    std::vector<std::string> expected(script.lines.begin(), script.lines.begin() + long(wrapped));
    expected.push_back("one two");
    expected.push_back("three four");
    EXPECT_EQ(saved, expected);
}

struct Verifier {
    int questions = 0;
    int progressAfterQuestion = 0;
    int answer = OCRCMD_ACCEPT_WORD;
    int firstAnswer = OCRCMD_ACCEPT_WORD;
    const char *replacement = nullptr;
    std::string firstText, firstMask;
    int flags = 0;
};

int VerifierCallback(RECOGNIZEDATA *d, struct_YORL_Bitmap *bmp, char *text, char *mask, void *user) {
    Verifier &v = *static_cast<Verifier *>(user);
    EXPECT_NE(bmp, nullptr);
    if (d->nStatus == OCRSTATUS_RECOGNIZE && v.questions) ++v.progressAfterQuestion;
    if (d->nStatus != OCRSTATUS_QUESTION) return OCRCMD_ACCEPT_WORD;
    EXPECT_LT(strlen(text), 255u);
    EXPECT_EQ(strlen(text), strlen(mask));
    EXPECT_GT(d->nWordWidth, 0);
    if (v.questions++ == 0) {
        v.firstText = text;
        v.firstMask = mask;
        v.flags = d->nVerifierFlags;
        if (v.replacement) strcpy(text, v.replacement);
        return v.firstAnswer;
    }
    return v.answer;
}

TEST_F(OcrPages, VerifierAsksEveryWordBelowTheThreshold) {
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_VERIFIER_MODE, OCRVER_WORD, nullptr), 1);
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_VERIFIER_THRESHOLD, 101, nullptr), 1);
    Verifier v;
    v.replacement = "Zebra";
    ASSERT_EQ(Recognize("small", VerifierCallback, &v), 1);
    EXPECT_EQ(v.questions, 8);
    EXPECT_EQ(v.firstText, "Bright");
    ASSERT_EQ(v.firstMask.size(), 6u);
    EXPECT_EQ(uint8_t(v.firstMask[0]), 0x80 | OCRCHAR_CURRENT_WORD | OCRCHAR_CURRENT_GROUP | OCRCHAR_BEGIN_GROUP |
                                           OCRCHAR_QUESTIONABLY);
    EXPECT_EQ(v.flags, OCRVERIFY_ALWAYS | OCRVERIFY_BY_WORD);
    std::vector<std::string> words = Words(Saved(FILE_ASCII_STANDARD));
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], "Zebra");
    // "Accept All": no more questions, progress still reported
    Verifier skip;
    skip.firstAnswer = OCRCMD_SKIP;
    ASSERT_EQ(Recognize("small", VerifierCallback, &skip), 1);
    EXPECT_EQ(skip.questions, 1);
    EXPECT_GT(skip.progressAfterQuestion, 0);
    // cancel
    Verifier cancel;
    cancel.firstAnswer = OCRCMD_CANCEL;
    EXPECT_EQ(Recognize("small", VerifierCallback, &cancel), ERROR_OCR_CANCELED);
    int pages = 0;
    yxocr::PageCount(&doc, &pages);
    EXPECT_EQ(pages, 2);
    // without a callback verification goes off for later recognitions too
    ASSERT_EQ(Recognize("small"), 1);
    int mode = -1;
    ASSERT_EQ(Y_GetOptionOCR(&doc, OCROPT_VERIFIER_MODE, &mode, nullptr), 1);
    EXPECT_EQ(mode, OCRVER_NONE);
    // accepted corrections are trained and applied on the next recognition
    std::string training = dir + "/training.txt";
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_TRAINING, 0, training.c_str()), 1);
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_VERIFIER_MODE, OCRVER_CHAR, nullptr), 1);
    Verifier train;
    train.replacement = "Shiny";
    ASSERT_EQ(Recognize("small", VerifierCallback, &train), 1);
    EXPECT_EQ(train.flags, OCRVERIFY_ALWAYS | OCRVERIFY_BY_CHARACTER | OCRVERIFY_TRAINING);
    yxocr::ClearDoc(&doc);
    ASSERT_EQ(Recognize("small"), 1);
    EXPECT_EQ(Words(Saved(FILE_ASCII_STANDARD))[0], "Shiny");
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_TRAINING, 0, "") , 1);  // saves the old file
    EXPECT_EQ(Slurp(training), "Bright\tShiny\n");
}

int LongQuestion(RECOGNIZEDATA *d, struct_YORL_Bitmap *, char *text, char *mask, void *user) {
    if (d->nStatus != OCRSTATUS_QUESTION) return OCRCMD_ACCEPT_WORD;
    *static_cast<size_t *>(user) = strlen(text) * 1000 + strlen(mask);
    return OCRCMD_ACCEPT_WORD;
}

// A question of more characters than the callback's buffers hold is cut to fit them.
TEST_F(OcrPages, LongQuestionsAreCutToTheBuffers) {
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_VERIFIER_MODE, OCRVER_WORD, nullptr), 1);
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_VERIFIER_THRESHOLD, 101, nullptr), 1);
    size_t lengths = 0;
    ASSERT_EQ(Recognize("long", LongQuestion, &lengths), 1);
    EXPECT_EQ(lengths, 254u * 1000 + 254u);
    // what the callback leaves in its buffer is the word the engine keeps
    EXPECT_EQ(Words(Saved(FILE_ASCII_STANDARD)).at(0).size(), 254u);
}

// Without a temporary folder to work in nothing is saved or edited.
TEST_F(OcrPages, NoPrivateFolderNoSave) {
    const std::string tmp = getenv("TMPDIR");
    setenv("TMPDIR", (dir + "/missing").c_str(), 1);
    EXPECT_EQ(Y_SaveDoc((dir + "/x.txt").c_str(), &doc, FILE_ASCII_STANDARD), YX_ERR_WRITE);
    EXPECT_EQ(Y_SaveDoc((dir + "/x.xdc").c_str(), &doc, FILE_XDOC), YX_ERR_WRITE);
    EXPECT_EQ(Y_EditDoc(&doc), -14);
    setenv("TMPDIR", tmp.c_str(), 1);
    struct stat st;
    EXPECT_NE(stat((dir + "/x.txt").c_str(), &st), 0);
}

// The built-in verification dialog answered by a script: the word shown,
// the zoom, a corrected word, then "Accept All".
struct DialogScript {
    int dialogs = 0, step = 0;
    bool ended = true;
    std::string word;
    std::vector<std::vector<BYTE>> pictures;
    bool enabled80 = true, enabled82 = true;
};

BOOL AnswerDialog(HWND dlg, void *ctx) {
    DialogScript &s = *static_cast<DialogScript *>(ctx);
    if (s.ended) {
        s.ended = false;
        ++s.dialogs;
        s.step = 0;
    }
    if (s.dialogs > 1) {
        s.ended = true;
        return YxTestDlgClick(dlg, 87);
    }
    HWND picture = GetDlgItem(dlg, 1001);
    RECT rc{};
    GetClientRect(picture, &rc);
    std::vector<BYTE> rgb(size_t(rc.right) * size_t(rc.bottom) * 3);
    YxTestReadWindow(picture, 0, 0, rc.right, rc.bottom, rgb.data());
    if (s.step == 0) {
        char buf[256] = {};
        GetDlgItemTextA(dlg, 1000, buf, sizeof buf);
        s.word = buf;
        s.enabled80 = IsWindowEnabled(GetDlgItem(dlg, 80));
        s.enabled82 = IsWindowEnabled(GetDlgItem(dlg, 82));
    }
    s.pictures.push_back(rgb);
    if (s.step++ < 4) return YxTestDlgClick(dlg, 92);  // "Zoom In"
    YxTestDlgType(dlg, 1000, "Zebra");
    s.ended = true;
    return YxTestDlgClick(dlg, 81);  // "Accept Word"
}

TEST_F(OcrPages, VerificationDialogAnsweredByAScript) {
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_VERIFIER_MODE, OCRVER_WORD, nullptr), 1);
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_VERIFIER_THRESHOLD, 101, nullptr), 1);
    DialogScript script;
    YxTestSetDialogScript(AnswerDialog, &script);
    ASSERT_EQ(Recognize("small", nullptr, nullptr, OCRFLAG_CALLBACK_AUTO), 1);
    YxTestSetDialogScript(nullptr, nullptr);
    EXPECT_EQ(script.dialogs, 2);  // after "Accept All" no more questions
    EXPECT_EQ(script.word, "Bright");
    EXPECT_FALSE(script.enabled80);  // by word: no group or character commands
    EXPECT_FALSE(script.enabled82);  // no lexicon
    ASSERT_EQ(script.pictures.size(), 5u);
    // 100, 70, 40, 10 percent, and a fourth press keeps 10
    EXPECT_NE(script.pictures[2], script.pictures[3]);
    EXPECT_EQ(script.pictures[3], script.pictures[4]);
    EXPECT_NE(std::count(script.pictures[0].begin(), script.pictures[0].end(), 0), 0);
    EXPECT_EQ(Words(Saved(FILE_ASCII_STANDARD))[0], "Zebra");
}

TEST_F(OcrPages, OptionsAsTheTableSays) {
    int v = 0;
    char s[DOCDEF_MAX_STRING] = {};
    const yxocr::EngineCalls *engine = yxocr::Engine();
    ASSERT_NE(engine, nullptr);
    // language: 1 while none is loaded; the same language again touches nothing
    ASSERT_EQ(Y_GetOptionOCR(&doc, OCROPT_LANGUAGE, &v, nullptr), 1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(doc->language, 0u);
    // a lexicon set before a language waits for it
    std::string lex = dir + "/lexicon.txt";
    std::ofstream(lex) << "Brightish\nZyzzogeton\n";
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_LEXICON, 0, lex.c_str()), 1);
    EXPECT_EQ(doc->lexicon, -1);
    ASSERT_EQ(Y_GetOptionOCR(&doc, OCROPT_LEXICON, nullptr, s), 1);
    EXPECT_EQ(std::string(s), lex);
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_LANGUAGE, OCRLNG_ENGLISH, nullptr), 1);
    EXPECT_GE(doc->lexicon, 0);
    EXPECT_EQ(Y_SetOptionOCR(&doc, OCROPT_LANGUAGE, OCRLNG_ENGLISH, nullptr), 1);
    // a missing lexicon file fails
    EXPECT_NE(Y_SetOptionOCR(&doc, OCROPT_LEXICON, 0, (dir + "/missing.txt").c_str()), 1);
    EXPECT_EQ(doc->lexicon, -1);
    struct Case {
        int option, set, get, setting, engineValue;
    } cases[] = {
        {OCROPT_VERIFIER_MODE, 3, OCRVER_NONE, ICR_SET_VERIFY, 0},
        {OCROPT_VERIFIER_MODE, OCRVER_CHAR, OCRVER_CHAR, ICR_SET_VERIFY_WORDS, 0},
        {OCROPT_VERIFIER_MODE, OCRVER_WORD, OCRVER_WORD, ICR_SET_VERIFY_WORDS, 1},
        {OCROPT_HEADER_FOOTER_PROCESS, -1, -1, 28, 0},
        {OCROPT_SLOPPY_MANUAL, 0, 0, 29, -1},
        {OCROPT_RECOGNITION_MODE, 0, 0, ICR_SET_RECOGNITION, 1},
        {OCROPT_RECOGNITION_MODE, 1, 1, ICR_SET_RECOGNITION, 2},
        {OCROPT_RECOGNITION_MODE, 7, 2, ICR_SET_RECOGNITION, 3},
        {OCROPT_VERIFIER_THRESHOLD, 42, 42, ICR_SET_VERIFY_LIMIT, 42},
        {OCROPT_MIN_POINT_SIZE, 5, 5, ICR_SET_MIN_POINT, 5},
        {OCROPT_MAX_POINT_SIZE, 40, 40, ICR_SET_MAX_POINT, 40},
        {OCROPT_TEXT_ORIENT_LIMIT, 3, 3, 32, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(Y_SetOptionOCR(&doc, c.option, c.set, nullptr), 1);
        ASSERT_EQ(Y_GetOptionOCR(&doc, c.option, &v, nullptr), 1);
        EXPECT_EQ(v, c.get);
        int e = 12345;
        ASSERT_EQ(engine->getValue(doc->engine, c.setting, &e), 0);
        EXPECT_EQ(e, c.engineValue);
    }
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_PREPROCESSING_MODE, OCRPP_ORIENTATION, nullptr), 1);
    ASSERT_EQ(Y_GetOptionOCR(&doc, OCROPT_PREPROCESSING_MODE, &v, nullptr), 1);
    EXPECT_EQ(v, OCRPP_ORIENTATION + 0x3000000);
    // strings: stored by the engine, cut at 59 characters; a null string is refused
    const std::string longName(80, 'n');
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_THOUSANDS, 0, longName.c_str()), 1);
    ASSERT_EQ(Y_GetOptionOCR(&doc, OCROPT_THOUSANDS, nullptr, s), 1);
    EXPECT_EQ(std::string(s), longName.substr(0, 59));
    EXPECT_EQ(Y_SetOptionOCR(&doc, OCROPT_DECIMAL, 0, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetOptionOCR(&doc, OCROPT_MIN_POINT_SIZE, nullptr, s), YX_ERR_PARAMETER);
    for (int other : {-1, 21, 1000}) {
        EXPECT_EQ(Y_SetOptionOCR(&doc, other, 0, "x"), ERROR_OCR_OPTION);
        EXPECT_EQ(Y_GetOptionOCR(&doc, other, &v, s), ERROR_OCR_OPTION);
    }
}

TEST_F(OcrPages, ZonesLeaveOutAndReport) {
    // the second line ignored, an image zone reported
    const OCRPOINT ignore[4] = {{0, 135}, {1299, 135}, {1299, 299}, {0, 299}};
    const OCRPOINT image[3] = {{1100, 10}, {1250, 10}, {1175, 60}};
    ASSERT_EQ(Y_SetZoneOCR(&doc, 1, OCRZONE_TYPE_IGNORE, ignore, 4, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(Y_SetZoneOCR(&doc, 2, OCRZONE_TYPE_IMAGE | OCRZONE_SUBTYPE_TABLE, image, 3, 0, 0, 0, 5, 0), 1);
    ASSERT_EQ(Recognize("small"), 1);
    EXPECT_EQ(Words(Saved(FILE_ASCII_STANDARD)), (std::vector<std::string>{"Bright", "morning", "over", "water"}));
    int type = -1, l, t, w, h;
    ASSERT_EQ(yxocr::ZoneInfo(&doc, 1, &type, &l, &t, &w, &h), 1);
    EXPECT_EQ(type, DOCZONE_IMAGE);
    EXPECT_LE(std::abs(l - 1100) + std::abs(t - 10) + std::abs(w - 151) + std::abs(h - 51), 4);
    // zones hold for one recognition only
    yxocr::ClearDoc(&doc);
    ASSERT_EQ(Recognize("small"), 1);
    EXPECT_EQ(Words(Saved(FILE_ASCII_STANDARD)).size(), 8u);
    // a polygon without points is refused by the engine
    EXPECT_EQ(Y_SetZoneOCR(&doc, 1, OCRZONE_TYPE_TEXT, nullptr, 0, 0, 0, 0, 0, 0), ERROR_OCR_BADPLGN);
}

TEST_F(OcrPages, LanguagesByMaskOverTheInstalledData) {
    Y_FreeDoc(&doc);
    const char *old = getenv("TESSDATA_PREFIX");
    const std::string saved = old ? old : "";
    setenv("TESSDATA_PREFIX", (dir + "/tessdata").c_str(), 1);
    Y_InitDoc(&doc);
    EXPECT_EQ(Y_SetOptionOCR(&doc, OCROPT_LANGUAGE, OCRLNG_FRENCH, nullptr), ERROR_OCR_NOLANG);
    EXPECT_EQ(doc->language, 0u);
    ASSERT_EQ(Y_SetOptionOCR(&doc, OCROPT_LANGUAGE, OCRLNG_ENGLISH_GERMAN, nullptr), 1);
    ASSERT_EQ(Recognize("mixed"), 1);
    std::vector<std::string> ours = Words(Saved(FILE_ASCII_STANDARD));
    std::vector<std::string> theirs = Words(Slurp(dir + "/mixed.txt"));
    EXPECT_EQ(ours, theirs);
    EXPECT_NE(std::find(ours.begin(), ours.end(), "Größe"), ours.end());
    if (old) setenv("TESSDATA_PREFIX", saved.c_str(), 1);
    else unsetenv("TESSDATA_PREFIX");
}

}  // namespace
