// The multipart parser over browser-like bodies and hostile ones: parts,
// names, file names and content offsets; bodies that would stall or
// overrun a naive scan end with a status in time linear in their size.
#include "multipart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using yxupload::Part;
using yxupload::PartWalker;

// Owns copies of a part's strings plus the content bytes cut from the body, so a test compares
// bytes instead of offsets. Walk fills it by position, so the member order must match the braces
// there.
struct Seen {
    std::string name, fileName, content;
    bool hasName, hasFileName;
};

// Runs the parser over a body and collects one Seen for each part the visitor is given. The walk's
// own status is returned, so a test can check the parts delivered and the way the walk ended
// separately.
HRESULT Walk(const std::string &body, std::vector<Seen> *out) {
    const auto *p = reinterpret_cast<const uint8_t *>(body.data());
    return PartWalker(p, body.size()).Walk([&](const Part &part) -> HRESULT {
        // The offsets are checked against each other and the body before substr uses them; substr
        // throws when its start lies past the end of the string.
        EXPECT_LE(part.contentBegin, part.contentEnd);
        EXPECT_LE(part.contentEnd, body.size());
        out->push_back({part.name, part.fileName, body.substr(part.contentBegin, part.Size()), part.hasName,
                        part.hasFileName});
        return S_OK;
    });
}

// The delimiter as it stands in a body, with its two leading hyphens; the closing one is B + "--".
const std::string B = "--XyZ";

// Builds one complete part: delimiter line, disposition, further header lines, blank line,
// content, CRLF. Text given as extra must end in its own CRLF, or it would fuse with the blank
// line that ends the headers.
std::string Field(const std::string &disposition, const std::string &content,
                  const std::string &extra = std::string()) {
    return B + "\r\nContent-Disposition: " + disposition + "\r\n" + extra + "\r\n" + content + "\r\n";
}

TEST(MultipartParser, BrowserBody) {
    // The photo's seven bytes are NUL, CR, LF, two hyphens, X and 0xFF: a NUL and then the start
    // of a delimiter that does not finish as one. The length 7 is passed because a string built
    // from the bare literal would stop at the NUL.
    const std::string body = Field("form-data; name=\"title\"", "abc") +
                             Field("form-data; name=\"photo\"; filename=\"C:\\pics\\a.jpg\"", std::string("\0\r\n--X\xff", 7),
                                   "Content-Type: image/jpeg\r\n") +
                             Field("form-data; name=\"tag\"", "") + B + "--\r\n";
    std::vector<Seen> parts;
    ASSERT_EQ(Walk(body, &parts), S_OK);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].name, "title");
    EXPECT_FALSE(parts[0].hasFileName);
    EXPECT_EQ(parts[0].content, "abc");
    EXPECT_EQ(parts[1].name, "photo");
    EXPECT_EQ(parts[1].fileName, "C:\\pics\\a.jpg");
    EXPECT_EQ(parts[1].content, std::string("\0\r\n--X\xff", 7));
    EXPECT_EQ(parts[2].content, "");
    EXPECT_EQ(yxupload::BaseName(parts[1].fileName), "a.jpg");
}

// Content-Disposition parameters: at parameter boundaries only, the first
// of each, quoted or token values; a missing or empty value is none.
TEST(MultipartParser, DispositionParameters) {
    struct Case {
        const char *disposition;
        bool hasName;
        const char *name;
        bool hasFile;
        const char *file;
    } cases[] = {
        {"form-data; filename=\"f.txt\"; name=\"n\"", true, "n", true, "f.txt"},
        {"form-data; name=\"a;filename=x\"", true, "a;filename=x", false, ""},
        {"form-data;name=\"tight\"", true, "tight", false, ""},
        {"form-data; name=token; filename=\"\"", true, "token", false, ""},
        {"form-data; name=\"first\"; name=\"second\"", true, "first", false, ""},
        {"form-data; xname=\"no\"; myfilename=\"no\"", false, "", false, ""},
        {"form-data; name=\"open", false, "", false, ""},
        {"form-data; name=\"\"", false, "", false, ""},
        {"form-data", false, "", false, ""},
        {"form-data; name = \"spaced\" ;\tfilename=\"../../etc/x\"", true, "spaced", true, "../../etc/x"},
    };
    // Each disposition becomes a body of one part with a closing delimiter. A part without a
    // usable name is still delivered, with hasName false, so the count is 1 in each case.
    for (const Case &c : cases) {
        std::vector<Seen> parts;
        ASSERT_EQ(Walk(Field(c.disposition, "v") + B + "--", &parts), S_OK) << c.disposition;
        ASSERT_EQ(parts.size(), 1u) << c.disposition;
        EXPECT_EQ(parts[0].hasName, c.hasName) << c.disposition;
        EXPECT_EQ(parts[0].name, c.name) << c.disposition;
        EXPECT_EQ(parts[0].hasFileName, c.hasFile) << c.disposition;
        EXPECT_EQ(parts[0].fileName, c.file) << c.disposition;
    }
    // the header is found whatever its case; other headers are not read for names
    std::vector<Seen> parts;
    // This body ends in a bare delimiter without the closing hyphens, and its part is expected all
    // the same.
    ASSERT_EQ(Walk(B + "\r\nX-Note: name=\"wrong\"\r\ncontent-disposition: form-data; name=\"right\"\r\n\r\nv\r\n" + B,
                   &parts),
              S_OK);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, "right");
}

// Bodies that stall, overrun or mislead a scan that trusts them.
TEST(MultipartParser, HostileBodies) {
    // hr is the status of the whole walk and parts the number delivered. The two are independent:
    // a body cut off in its headers gives S_OK and no part.
    struct Case {
        const char *what;
        std::string body;
        HRESULT hr;
        size_t parts;
    };
    std::string many;
    // 100000 lines of 7 bytes make 700000 bytes. A scan that went back to the start or on to the
    // end for each line would take billions of steps here.
    for (int i = 0; i < 100000; ++i) many += B + "\r\n";
    std::string manyEmpty;
    for (int i = 0; i < 100000; ++i) manyEmpty += B + "\r\n\r\n\r\n";
    const Case cases[] = {
        {"CRLF first", "\r\n" + Field("form-data; name=\"a\"", "x"), E_FAIL, 0},
        {"no line break", B + " form-data; name=\"a\"", E_FAIL, 0},
        {"a delimiter without hyphens", "XyZ\r\n\r\n\r\nx\r\nXyZ", E_FAIL, 0},
        {"a single hyphen", "-\r\n\r\n\r\n", E_FAIL, 0},
        {"the boundary alone", B + "\r\n", S_OK, 0},
        {"the closing boundary alone", B + "--", E_FAIL, 0},
        {"a part without a header end", B + "\r\nContent-Disposition: form-data; name=\"a\"\r\nabc", S_OK, 0},
        {"a header end touching the next delimiter", B + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n" + B,
         S_OK, 1},
        {"a header end one byte before it", B + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx" + B, S_OK, 1},
        {"a body cut inside the headers", Field("form-data; name=\"a\"", "x").substr(0, 30), S_OK, 0},
        {"100000 delimiter lines", many, S_OK, 0},
        {"100000 empty parts", manyEmpty, S_OK, 100000},
    };
    // EXPECT lets the remaining cases run after one fails. Content is at most one byte because the
    // longest sent above is a single x. The cut body keeps 30 bytes: 7 of delimiter line, 21 up to
    // the disposition's value and the 2 letters "fo".
    for (const Case &c : cases) {
        std::vector<Seen> parts;
        EXPECT_EQ(Walk(c.body, &parts), c.hr) << c.what;
        EXPECT_EQ(parts.size(), c.parts) << c.what;
        for (const Seen &s : parts) EXPECT_TRUE(s.content.size() <= 1) << c.what;
    }
    // content of a part whose header end lies within 2 bytes of its end is empty
    std::vector<Seen> parts;
    Walk(B + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n" + B, &parts);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].content, "");
    // a visitor's failure ends the walk with it
    const std::string two = Field("form-data; name=\"a\"", "1") + Field("form-data; name=\"b\"", "2");
    // Two good parts are sent and the visitor fails on the first, so a count of 1 shows that the
    // second was not offered.
    int visited = 0;
    EXPECT_EQ(PartWalker(reinterpret_cast<const uint8_t *>(two.data()), two.size()).Walk([&](const Part &) {
        ++visited;
        return E_OUTOFMEMORY;
    }),
              E_OUTOFMEMORY);
    EXPECT_EQ(visited, 1);
}

TEST(MultipartParser, BaseNames) {
    // base is what follows the last slash or backslash, and may be empty as for "dir/". writable
    // tells whether that remainder may name a file: empty, ".", ".." and names holding a control
    // byte or 0x7F are refused, while the UTF-8 bytes of "caf\xc3\xa9.png" pass.
    struct Case {
        const char *sent, *base;
        bool writable;
    } cases[] = {{"C:\\pics\\a.jpg", "a.jpg", true},    {"../../etc/passwd", "passwd", true},
                 {"a\\..\\..", "..", false},            {"dir/", "", false},
                 {".", ".", false},                     {"x/\x01name", "\x01name", false},
                 {"tab\there", "tab\there", false},     {"plain.txt", "plain.txt", true},
                 {"del\x7f", "del\x7f", false},         {"caf\xc3\xa9.png", "caf\xc3\xa9.png", true}};
    for (const Case &c : cases) {
        EXPECT_EQ(yxupload::BaseName(c.sent), c.base) << c.sent;
        EXPECT_EQ(yxupload::WritableBaseName(yxupload::BaseName(c.sent)), c.writable) << c.sent;
    }
}

} // namespace
