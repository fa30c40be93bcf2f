// The converter over a small markup file: every text form, the RTF forms
// and HTML (the other forms are read back by outside readers in ocr_test).
#include "ocrconv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Slurp(const std::string &n) {
    std::ifstream in(n, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Converter : public ::testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/yxocrconv-XXXXXX";
        ASSERT_TRUE(mkdtemp(t));
        dir = t;
        base = dir + "/doc";
        std::ofstream(base + ".xdc", std::ios::binary)
            << "[a;\"X\";P;\"Y\"]\n[d;\"\"]\n[p;P;2100;2970;300;300]\n"
               "[t;1;0;0;0;0;0;0;0;10;10;500;40][v;12][b;1;2;3;4;90;0]Hello[h][v;12][b;1;2;3;4;90;0]wor-[N;S]\n"
               "[v;12][b;1;2;3;4;90;0]ld[[1] \x84" "a\x85" "b\xe4[N;H]\n[V;0;4]\n"
               "[v;18][b;1;2;3;4;90;0]A&B<c>[T]x\\{y}[N;H]\n";
        std::ofstream(base + ".@fa") << "17=My <Doc>\n";
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string Convert(int code, int *rc = nullptr) {
        std::string out = dir + "/out";
        unlink(out.c_str());
        int32_t c = code;
        int r = cventry(base.c_str(), out.c_str(), &c);
        if (rc) *rc = r;
        return r == 0 ? Slurp(out) : std::string("<none>");
    }
    std::string dir, base;
};

TEST_F(Converter, TextForms) {
    struct Case {
        int code;
        const char *text;
    } cases[] = {
        {103, "Hello wor-\nld[1] \"a-b\xc3\xa4\n\nA&B<c>\tx\\{y}\n"},
        {127, "Hello wor-\r\nld[1] \"a-b\xc3\xa4\r\n\r\nA&B<c>\tx\\{y}\r\n"},
        {104, "Hello world[1] \"a-b\xc3\xa4\n\nA&B<c>\tx\\{y}\n"},
        {105, "Hello wor- ld[1] \"a-b\xc3\xa4\nA&B<c> x\\{y}\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(Convert(c.code), c.text) << c.code;
}

TEST_F(Converter, RtfAndHtml) {
    std::string rtf = Convert(115);
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(rtf.find("wor- ld"), std::string::npos);  // the paragraph flows
    EXPECT_NE(rtf.find("\\'e4"), std::string::npos);
    EXPECT_NE(rtf.find("\\fs36 A&B<c>\\tab x\\\\\\{y\\}"), std::string::npos);
    // the Mac's character set, and the header Word 6.0 wrote (no code page)
    const struct {
        int code;
        const char *head, *a;  // the header's start, the a-umlaut
        const char *also;
    } forms[] = {{115, "{\\rtf1\\ansi\\ansicpg1252\\", "\\'e4", "\\fonttbl"},
                 {116, "{\\rtf1\\mac\\deff0", "\\'8a", "\\fonttbl"},
                 {129, "{\\rtf1\\ansi\\deff0\\deftab720", "\\'e4", "{\\stylesheet{\\fs24\\lang1033 \\snext0 Normal;}}\n{\\info{\\title My <Doc>}}"}};
    for (const auto &f : forms) {
        const std::string r = Convert(f.code);
        EXPECT_EQ(r.rfind(f.head, 0), 0u) << r;
        EXPECT_NE(r.find(std::string("\"a-b") + f.a + "\\par"), std::string::npos) << r;
        EXPECT_NE(r.find(f.also), std::string::npos) << r;
    }
    std::string html = Convert(133);
    EXPECT_NE(html.find("<title>My &lt;Doc&gt;</title>"), std::string::npos);
    EXPECT_NE(html.find("<p>A&amp;B&lt;c&gt; x\\{y}</p>"), std::string::npos);
}

// An edited page keeps a space element after each line end inside a
// paragraph: every form reads as the page did before the edit.
TEST_F(Converter, EditedLineEndsReadAsTheEngines) {
    const std::string head = "[a;\"X\";P;\"Y\"]\n[d;\"\"]\n[p;P;2100;2970;300;300]\n";
    const std::string space = "[v;32][b;-1;-1;-1;-1;-1;0] ";
    std::ofstream(base + ".xdc", std::ios::binary) << head << "[v;12][b;1;2;3;4;90;0]Hello[h]wor-[N;S]\nld[N;H]\n";
    const std::string engine[] = {Convert(103), Convert(104), Convert(115)};
    std::ofstream(base + ".xdc", std::ios::binary)
        << head << "[v;12][b;1;2;3;4;90;0]H[v;12][b;1;2;3;4;90;0]i" << space << "[N;S]" << space << "x[N;H]";
    EXPECT_EQ(Convert(103), "Hi \nx\n");
    std::ofstream(base + ".xdc", std::ios::binary)
        << head << "[v;12][b;1;2;3;4;90;0]Hello" << space << "wor-[N;S]" << space << "ld[N;H]";
    EXPECT_EQ(Convert(103), engine[0]);
    EXPECT_EQ(Convert(104), engine[1]);
    EXPECT_EQ(engine[1], "Hello world\n");
    // the edit's characters take the size around them
    EXPECT_NE(Convert(115).find("\\fs24 Hello wor- ld\\par"), std::string::npos) << Convert(115);
}

// Our own writers at their limits: a dBase line longer than its field goes
// on in the next record; an Excel 5.0 cell longer than 255 characters goes
// on to its right, and more lines than a sheet's rows write nothing.
TEST_F(Converter, OwnWritersAtTheirLimits) {
    const std::string head = "[a;\"X\";P;\"Y\"]\n[d;\"\"]\n[p;P;2100;2970;300;300]\n";
    std::ofstream(base + ".xdc", std::ios::binary) << head << std::string(300, 'w') << "[N;H]x[N;H]";
    const std::string dbf = Convert(106);
    ASSERT_GT(dbf.size(), 32u);
    EXPECT_EQ(uint8_t(dbf[4]) | uint8_t(dbf[5]) << 8, 3);  // records
    EXPECT_EQ(uint8_t(dbf[10]) | uint8_t(dbf[11]) << 8, 259);  // record size
    EXPECT_EQ(dbf.size(), 97u + 3 * 259 + 1);
    EXPECT_EQ(dbf.substr(97 + 259, 5 + 46), "    1" + std::string(46, 'w'));
    const std::string xls = Convert(136);
    // a LABEL record: type, size, row, column, format, length, then the text
    auto label = [](int col, int n) {
        const int size = 8 + n;
        const char h[12] = {4, 2, char(size & 0xFF), char(size >> 8), 0, 0, char(col), 0, 0, 0, char(n), 0};
        return std::string(h, sizeof h) + std::string(size_t(n), 'w');
    };
    EXPECT_NE(xls.find(label(0, 255) + label(1, 45)), std::string::npos);
    std::string many = head;
    for (int i = 0; i < 16385; ++i) many += "a[N;H]";
    std::ofstream(base + ".xdc", std::ios::binary) << many;
    int rc = 0;
    EXPECT_EQ(Convert(136, &rc), "<none>");
    EXPECT_NE(rc, 0);
    EXPECT_NE(Convert(106), "<none>");
}

// Without LibreOffice on the PATH the Office forms fail cleanly: no output
// and nothing left in the temporary folder.
TEST_F(Converter, OfficeFormsWithoutTheConverterWriteNothing) {
    const std::string tmp = dir + "/tmp";
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    const char *oldPath = getenv("PATH"), *oldTmp = getenv("TMPDIR");
    const std::string path = oldPath ? oldPath : "", tmpdir = oldTmp ? oldTmp : "";
    setenv("PATH", (dir + "/nothing").c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    for (int code : {135, 137}) {
        int rc = 0;
        EXPECT_EQ(Convert(code, &rc), "<none>") << code;
        EXPECT_NE(rc, 0);
    }
    setenv("PATH", path.c_str(), 1);
    if (oldTmp) setenv("TMPDIR", tmpdir.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_EQ(rmdir(tmp.c_str()), 0); // empty
}

TEST_F(Converter, OtherCodesWriteNothing) {
    for (int code : {0, 102, 107, 112, 141, 240}) {
        int rc = 0;
        EXPECT_EQ(Convert(code, &rc), "<none>");
        EXPECT_EQ(rc, 3) << code; // a form it does not write
        struct stat st;
        EXPECT_NE(stat((dir + "/out").c_str(), &st), 0);
    }
    int32_t c = 103;
    EXPECT_NE(cventry((dir + "/missing").c_str(), (dir + "/out").c_str(), &c), 0);
    EXPECT_NE(cventry(nullptr, (dir + "/out").c_str(), &c), 0);
}

}  // namespace
