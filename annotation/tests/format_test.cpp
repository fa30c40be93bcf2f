// The native annotation format: exact bytes of both forms, round trips of a
// tree of every kind, the six-bit lines against Python's uuencoder, numbers
// against the C library, and the streams and entry points.
#include "ann_testkit.h"

#include <yx/yxfile.h>
#include <yxplat_testing.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

// own namespace: the tests of a program are compiled as one unit
namespace format_test {

using namespace anntest;

namespace {

std::string Save(ANNHANDLE h, uint32_t format, int selected = 0) {
    HGLOBAL mem = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(Y_AnnSaveMemory(h, format, selected, &mem, &size), 1);
    if (!mem) return {};
    EXPECT_EQ(GlobalSize(mem), size); // exactly the bytes written
    const char *p = static_cast<const char *>(GlobalLock(mem));
    std::string s(p, size);
    GlobalUnlock(mem);
    GlobalFree(mem);
    return s;
}

int Load(const std::string &bytes, ANNHANDLE *out) {
    return Y_AnnLoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), out, nullptr);
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> v;
    size_t at = 0;
    while (at < text.size()) {
        const size_t e = text.find("\r\n", at);
        if (e == std::string::npos) {
            v.push_back(text.substr(at));
            break;
        }
        v.push_back(text.substr(at, e - at));
        at = e + 2;
    }
    return v;
}

std::string Hex(const std::string &s) {
    std::string h;
    char b[4];
    for (unsigned char c : s) std::snprintf(b, sizeof b, "%02X ", c), h += b;
    return h;
}

std::string RunPython(const std::string &script, const std::string &input = {}) {
    char inPath[] = "/tmp/yxann_pyXXXXXX";
    const int fd = mkstemp(inPath);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fd);
    const std::string cmd = "/usr/bin/python3 -c '" + script + "' " + inPath;
    FILE *pipe = popen(cmd.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    while (pipe && (n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << "python3 failed: " << script;
    unlink(inPath);
    return out;
}

struct Root {
    ANNHANDLE h = Make(ANN_OBJECT_CONTAINER);
    ~Root() {
        if (h) Y_AnnDestroy(h, 0);
    }
};

TEST(AnnFormat, EmptyRootContainerText) {
    Root r;
    const std::vector<std::string> want = {
        "YxANNBEGIN", "BEGINOBJECT", "0", "VISIBLE", "0", "TAG", "0", "SCALARX", "1", "SCALARY", "1", "OFFSETX",
        "0", "OFFSETY", "0", "FORECOLOR", "0", "BACKCOLOR", "16777215", "FONTSIZE", "13.3333333", "FONTBOLD", "0",
        "FONTITALIC", "0", "FONTSTRIKETHROUGH", "0", "FONTUNDERLINE", "0", "LINEWIDTH", "0", "LINESTYLE", "5",
        "FILLPATTERN", "0", "FILLMODE", "0", "GROUPING", "0", "POINTS", "3", "0", "0", "0", "0", "0", "0",
        "ENDOBJECT", "YxANNEND"};
    const std::string text = Save(r.h, ANN_FMT_NATIVE);
    EXPECT_EQ(Lines(text), want);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(AnnFormat, NumbersAndPoints) {
    Root r;
    ANNHANDLE poly = Item(r.h, ANN_OBJECT_POLYLINE);
    const ANNPOINT pts[3] = {{1.0 / 3, 2}, {1.5e20, -0.25}, {1e-7, 123456789012.0}};
    ASSERT_EQ(Y_AnnSetPoints(poly, pts, 3), 1);
    ASSERT_EQ(Y_AnnSetLineWidth(poly, 2.5, 0), 1);
    const std::vector<std::string> lines = Lines(Save(poly, ANN_FMT_NATIVE));
    auto after = [&](const std::string &kw, size_t from = 0) {
        for (size_t i = from; i + 1 < lines.size(); ++i)
            if (lines[i] == kw) return i + 1;
        return lines.size();
    };
    // the polyline's record comes in the block after its container's
    const size_t block = after("BLOCKBEGIN");
    ASSERT_LT(after("LINEWIDTH", block), lines.size());
    EXPECT_EQ(lines[after("LINEWIDTH", block)], "2.5");
    const size_t at = after("POINTS", block);
    ASSERT_LT(at + 6, lines.size());
    const std::vector<std::string> want = {"3", "0.333333333", "2", "1.5E+020", "-0.25", "1E-007", "1.23456789E+011"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + at, lines.begin() + at + 7), want);
}

// Doubles as the C library's "%.9G" prints them in the "C" locale (with its
// exponent widened to three digits), read back by strtod; all while the
// process runs under a locale with a decimal comma, which the engine leaves as it is.
TEST(AnnFormat, NumbersMatchTheCLibraryUnderACommaLocale) {
    const char *old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the locales-all package is needed";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");

    std::mt19937_64 rng(7);
    std::vector<double> values = {1.5,  -2.25, 0.1,  1e300, -1e-300, 123456789, 1.0 / 3, 5e-324, 0,     42,
                                  -0.0, 999999999, -999999999, 1e9, -1e9, 100000000, 1e15, -7, 4503599627370497.0, 0.5,
                                  // short digits at the edges of the fixed and exponent forms
                                  0.0001234, -0.00001234, 12345678.9, 123456789.5, 1.25e-7, 2.5e9, 99999.5, 1e-4};
    for (int i = 0; i < 40; ++i) {
        uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, 8);
        if (std::isfinite(d)) values.push_back(d);
    }
    Root r;
    ANNHANDLE poly = Item(r.h, ANN_OBJECT_POLYLINE);
    std::vector<ANNPOINT> pts;
    for (size_t i = 0; i + 1 < values.size(); i += 2) pts.push_back({values[i], values[i + 1]});
    ASSERT_EQ(Y_AnnSetPoints(poly, pts.data(), static_cast<uint32_t>(pts.size())), 1);
    const std::vector<std::string> lines = Lines(Save(poly, ANN_FMT_NATIVE));
    std::vector<std::string> got;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "POINTS" && lines[i + 1] == std::to_string(pts.size()))
            got.assign(lines.begin() + i + 2, lines.begin() + i + 2 + 2 * pts.size());
    ASSERT_EQ(got.size(), 2 * pts.size());

    locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t prev = uselocale(c);
    for (size_t i = 0; i < got.size(); ++i) {
        const double v = i % 2 ? pts[i / 2].y : pts[i / 2].x;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.9G", v);
        std::string want = buf;
        const size_t e = want.find('E');
        if (e != std::string::npos && want.size() - e - 2 < 3) want.insert(e + 2, 3 - (want.size() - e - 2), '0');
        EXPECT_EQ(got[i], want);
        EXPECT_EQ(std::strtod(got[i].c_str(), nullptr), std::strtod(buf, nullptr));
    }
    uselocale(prev);
    freelocale(c);

    // loading reads them back the same, still under the comma locale
    ANNHANDLE back = nullptr;
    ASSERT_EQ(Load(Save(poly, ANN_FMT_NATIVE), &back), 1);
    EXPECT_EQ(Save(back, ANN_FMT_NATIVE), Save(poly, ANN_FMT_NATIVE));
    // each number read is exactly the double strtod makes of its text
    const std::vector<ANNHANDLE> kids = Children(back);
    ASSERT_EQ(kids.size(), 1u);
    const std::vector<ANNPOINT> read = StoredPoints(kids[0]);
    ASSERT_EQ(read.size(), pts.size());
    uselocale(c = newlocale(LC_ALL_MASK, "C", nullptr));
    for (size_t i = 0; i < got.size(); ++i) {
        const double want = std::strtod(got[i].c_str(), nullptr), have = i % 2 ? read[i / 2].y : read[i / 2].x;
        EXPECT_EQ(std::memcmp(&want, &have, 8), 0) << got[i];
    }
    uselocale(prev);
    freelocale(c);
    Y_AnnDestroy(back, 0);
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "de_DE.UTF-8");
    std::setlocale(LC_ALL, saved.c_str());
}

// Strings of 1 to 200 bytes, as the six-bit lines of a note's text, against
// binascii.b2a_uu per 45-byte line without its length character and padding.
TEST(AnnFormat, SixBitLinesMatchUuencode) {
    std::mt19937 rng(11);
    std::string all;
    std::vector<std::string> texts;
    for (int n : {1, 2, 3, 4, 44, 45, 46, 47, 90, 91, 200}) {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(1 + rng() % 255));
        texts.push_back(s);
        all += std::to_string(n) + ":" + s;
    }
    // python: for each string, its b2a_uu lines trimmed to the characters that carry bytes
    const std::string py =
        "import sys,binascii\n"
        "d=open(sys.argv[1],\"rb\").read()\n"
        "out=[]\n"
        "while d:\n"
        "  c=d.index(b\":\"); n=int(d[:c]); s=d[c+1:c+1+n]; d=d[c+1+n:]\n"
        "  for i in range(0,n,45):\n"
        "    ch=s[i:i+45]; k=len(ch)//3*4+(len(ch)%3+1 if len(ch)%3 else 0)\n"
        "    out.append(binascii.b2a_uu(ch)[1:1+k].decode())\n"
        "  out.append(\"--\")\n"
        "sys.stdout.write(chr(10).join(out))\n";
    std::vector<std::string> oracle;
    std::stringstream ss(RunPython(py, all));
    for (std::string l; std::getline(ss, l);) oracle.push_back(l);

    // the packed lines (where the CPU has them) and the portable ones
    for (const char *portable : {"0", "1"}) {
        SCOPED_TRACE(portable);
        setenv("YX_ANN_PORTABLE", portable, 1);
        Root r;
        std::vector<std::string> ours;
        for (const std::string &s : texts) {
            ANNHANDLE note = Item(r.h, ANN_OBJECT_NOTE);
            ASSERT_EQ(Y_AnnSetText(note, s.c_str(), 0), 1);
            const std::string saved = Save(note, ANN_FMT_NATIVE);
            const std::vector<std::string> lines = Lines(saved);
            size_t i = 0;
            while (i < lines.size() && lines[i] != "TEXT") ++i;
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(lines[i + 1], std::to_string(s.size()));
            const size_t count = (s.size() + 44) / 45;
            for (size_t k = 0; k < count; ++k) ours.push_back(lines[i + 2 + k]);
            ours.push_back("--");
            // and the text comes back from its lines
            ANNHANDLE back = nullptr;
            ASSERT_EQ(Load(saved, &back), 1);
            uint32_t n = 0;
            ASSERT_EQ(Y_AnnGetTextLen(Children(back)[0], &n), 1);
            std::vector<char> text(n + 1);
            ASSERT_EQ(Y_AnnGetText(Children(back)[0], text.data()), 1);
            EXPECT_EQ(std::string(text.data(), n), s);
            Y_AnnDestroy(back, 0);
            Y_AnnDestroy(note, 0);
        }
        EXPECT_EQ(ours, oracle);
    }
    unsetenv("YX_ANN_PORTABLE");
}

// The byte examples of both forms, through a tree the text form describes.
TEST(AnnFormat, ByteExamples) {
    const std::string text = "YxANNBEGIN\r\nBEGINOBJECT\r\n0\r\nENDOBJECT\r\nBLOCKBEGIN\r\n"
                             "BEGINOBJECT\r\n12\r\nVISIBLE\r\n1\r\nNAME\r\n3\r\n86)C\r\nENDOBJECT\r\n"
                             "BEGINOBJECT\r\n12\r\nNAME\r\n1\r\n_P\r\nENDOBJECT\r\n"
                             "BLOCKEND\r\nYxANNEND\r\n";
    ANNHANDLE root = nullptr;
    ASSERT_EQ(Load(text, &root), 1);
    const auto kids = Children(root);
    ASSERT_EQ(kids.size(), 2u);
    const std::string coded = Save(kids[0], ANN_FMT_ENCODED);
    EXPECT_EQ(coded.compare(0, 17, "YxANNBEGINCODED\r\n"), 0);
    EXPECT_NE(coded.find(std::string("\x02\x00\x01\x00\x00\x00\x01", 7)), std::string::npos) << Hex(coded);
    EXPECT_NE(coded.find(std::string("\x26\x00\x00\x00\x00\x00", 6)), std::string::npos);
    EXPECT_NE(coded.find(std::string("\x30\x00\x03\x00\x00\x00" "abc", 9)), std::string::npos);
    // a single object of a container: the container, a block with the object, the end
    const std::vector<std::string> lines = Lines(Save(kids[1], ANN_FMT_NATIVE));
    int blocks = 0, objects = 0;
    for (const std::string &l : lines) blocks += l == "BLOCKBEGIN" || l == "BLOCKEND", objects += l == "BEGINOBJECT";
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(objects, 2);
    EXPECT_EQ(lines[lines.size() - 2], "BLOCKEND");
    for (size_t i = 0; i + 2 < lines.size(); ++i)
        if (lines[i] == "NAME") EXPECT_EQ(lines[i + 2], "_P"); // the byte 0xFF
    ANNHANDLE back = nullptr;
    ASSERT_EQ(Load(Save(kids[1], ANN_FMT_NATIVE), &back), 1);
    EXPECT_EQ(Children(back).size(), 1u);
    Y_AnnDestroy(back, 0);
    Y_AnnDestroy(root, 0);
}

TEST(AnnFormat, UnknownRecords) {
    // coded: a record of token 60 and length 7 inside an object is skipped
    std::string coded = "YxANNBEGINCODED\r\n";
    coded += std::string("\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00", 10); // BEGINOBJECT 0
    coded += std::string("\x3C\x00\x07\x00\x00\x00" "1234567", 13);      // token 60
    coded += std::string("\x1C\x00\x05\x00\x00\x00\x01\x02\x00\x00\x00", 11); // HANDLES
    coded += std::string("\x25\x00\x00\x00\x00\x00", 6);                // ENDOBJECT
    coded += std::string("\x28\x00\x00\x00\x00\x00", 6);                // YxANNEND
    ANNHANDLE root = nullptr;
    ASSERT_EQ(Load(coded, &root), 1);
    Y_AnnDestroy(root, 0);
    const std::string text = "YxANNBEGIN\r\nBEGINOBJECT\r\n0\r\nSHAPE\r\n1\r\nENDOBJECT\r\nYxANNEND\r\n";
    root = reinterpret_cast<ANNHANDLE>(0x55);
    EXPECT_EQ(Load(text, &root), YX_ERR_READ);
    EXPECT_EQ(root, reinterpret_cast<ANNHANDLE>(0x55)); // left as it was
}

TEST(AnnFormat, TreeRecordsAndGrouping) {
    struct Case {
        const char *text;
        int status;
    };
    const Case cases[] = {
        {"YxANNBEGIN\r\nYxANNEND\r\n", 1},
        {"YxANNBEGIN\r\n", YX_ERR_READ},
        {"YxANNBEGIN\r\nBLOCKEND\r\n", YX_ERR_READ},
        {"YxANNBEGIN\r\nBEGINOBJECT\r\n12\r\nENDOBJECT\r\nYxANNEND\r\n", YX_ERR_READ}, // no container first
        {"YxANNBEGIN\r\nBLOCKBEGIN\r\nBLOCKEND\r\nYxANNEND\r\n", YX_ERR_READ},
        {"YxANNBEGIN\r\nBEGINOBJECT\r\n0\r\nENDOBJECT\r\nBLOCKBEGIN\r\nYxANNEND\r\n", YX_ERR_READ},
        {"YxANNBEGIN\r\nBEGINOBJECT\r\n24\r\nENDOBJECT\r\nYxANNEND\r\n", YX_ERR_READ}, // no such kind
        {"YxANNBEGIN\r\nBEGINOBJECT\r\n0\r\nTAG\r\n1x\r\nENDOBJECT\r\nYxANNEND\r\n", YX_ERR_READ},
        {"YxANNBEGIN\r\nBEGINOBJECT\r\n0\r\nTAG\r\n  -1\r\nENDOBJECT\r\nBLOCKEND\r\n", 1},
        {"YxANNBEGINX\r\nYxANNEND\r\n", YX_ERR_READ},
        {"YxANNBEG", YX_ERR_READ},
        {"Yx", YX_ERR_READ},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ANNHANDLE root = nullptr;
        EXPECT_EQ(Load(c.text, &root), c.status);
        if (root) Y_AnnDestroy(root, 0);
    }
    // without GROUPING records the root groups nothing and nested containers group
    ANNHANDLE root = nullptr;
    ASSERT_EQ(Load("YxANNBEGIN\r\nBEGINOBJECT\r\n0\r\nENDOBJECT\r\nBLOCKBEGIN\r\nBEGINOBJECT\r\n0\r\nENDOBJECT\r\n"
                   "BLOCKBEGIN\r\nBEGINOBJECT\r\n12\r\nVISIBLE\r\n1\r\nENDOBJECT\r\nBEGINOBJECT\r\n4\r\nVISIBLE\r\n1\r\n"
                   "ENDOBJECT\r\nBLOCKEND\r\nBLOCKEND\r\nYxANNEND\r\n",
                   &root),
              1);
    uint32_t tag = 0;
    const std::string again = Save(root, ANN_FMT_NATIVE);
    const std::vector<std::string> l = Lines(again);
    std::vector<std::string> grouping;
    for (size_t i = 0; i + 1 < l.size(); ++i)
        if (l[i] == "GROUPING") grouping.push_back(l[i + 1]);
    EXPECT_EQ(grouping, (std::vector<std::string>{"0", "1"}));
    // a grouped container spreads a selection to all its children
    ANNHANDLE group = Children(root)[0];
    const auto members = Children(group);
    ASSERT_EQ(members.size(), 2u);
    ASSERT_EQ(Y_AnnSetSelected(members[0], 1, 0), 1);
    int sel = 0;
    Y_AnnGetSelected(members[1], &sel);
    EXPECT_EQ(sel, 1);
    EXPECT_EQ(Y_AnnGetTag(root, &tag), 1);
    Y_AnnDestroy(root, 0);
}

TEST(AnnFormat, SelectedOnly) {
    Root r;
    ANNHANDLE g1 = Item(r.h, ANN_OBJECT_CONTAINER);
    ANNHANDLE g2 = Item(g1, ANN_OBJECT_CONTAINER);
    Item(g2, ANN_OBJECT_RECT);
    ANNHANDLE other = Item(r.h, ANN_OBJECT_CONTAINER);
    ANNHANDLE sel = Item(other, ANN_OBJECT_LINE);
    Item(other, ANN_OBJECT_TEXT);
    // nothing selected: the root and an empty block
    std::vector<std::string> l = Lines(Save(r.h, ANN_FMT_NATIVE, 1));
    std::vector<std::string> tree;
    for (const std::string &s : l)
        if (s == "BEGINOBJECT" || s == "BLOCKBEGIN" || s == "BLOCKEND") tree.push_back(s);
    EXPECT_EQ(tree, (std::vector<std::string>{"BEGINOBJECT", "BLOCKBEGIN", "BLOCKEND"}));
    ANNHANDLE back = nullptr;
    ASSERT_EQ(Load(Save(r.h, ANN_FMT_NATIVE, 1), &back), 1);
    EXPECT_TRUE(Children(back).empty());
    Y_AnnDestroy(back, 0);
    // a selected container with a selected object below is written whole
    Y_AnnSetSelected(other, 1, 0);
    Y_AnnSetSelected(sel, 1, 0);
    ASSERT_EQ(Load(Save(r.h, ANN_FMT_NATIVE, 1), &back), 1);
    ASSERT_EQ(Children(back).size(), 1u);
    EXPECT_EQ(Children(Children(back)[0]).size(), 2u);
    Y_AnnDestroy(back, 0);
}

// Every kind with values away from the defaults, saved in both forms: the
// text re-saved from the loaded tree is byte-identical, the coded form
// carries the same tree, and the fields read back equal.
TEST(AnnFormat, RoundTripOfEveryKind) {
    Root r;
    struct_YORL_Bitmap bmp8{}, bmp24{};
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
    ASSERT_EQ(Y_CreateBitmap(&bmp8, 1, 7, 3, 8, 0, pal, TOP_LEFT, nullptr, 0), 1);
    ASSERT_EQ(Y_CreateBitmap(&bmp24, 1, 5, 4, 24, 1, nullptr, BOTTOM_LEFT, nullptr, 0), 1);
    for (int y = 0; y < 4; ++y) {
        uint8_t row[16];
        for (int i = 0; i < 16; ++i) row[i] = static_cast<uint8_t>(y * 31 + i * 5);
        Y_PutBitmapRow(&bmp24, row, y, 16);
        if (y < 3) Y_PutBitmapRow(&bmp8, row, y, 8);
    }
    ANNHANDLE inner = Item(r.h, ANN_OBJECT_CONTAINER);
    for (uint32_t k = 1; k < ANN_OBJECT_LAST; ++k) { // (an empty nested container is never written)
        ANNHANDLE h = Item(k % 2 ? inner : r.h, k);
        Y_AnnSetTag(h, 1000 + k, 0);
        Y_AnnSetForeColor(h, 0x010203 * (k + 1), 0);
        Y_AnnSetBackColor(h, 0x302010 + k, 0);
        Y_AnnSetFontSize(h, 7.25 + k, 0);
        Y_AnnSetFontBold(h, 1, 0);
        Y_AnnSetFontItalic(h, k & 1, 0);
        Y_AnnSetFontUnderline(h, 1, 0);
        Y_AnnSetFontStrikeThrough(h, 1, 0);
        Y_AnnSetFontName(h, "Liberation Serif", 0);
        Y_AnnSetScalarX(h, 1.5, 0);
        Y_AnnSetOffsetY(h, -3.125, 0);
        Y_AnnSetLineWidth(h, 3.75, 0);
        Y_AnnSetLineStyle(h, ANN_LINE_DASHDOT, 0);
        Y_AnnSetFillPattern(h, ANN_PATTERN_CROSS, 0);
        Y_AnnSetFillMode(h, ANN_MODE_OPAQUE, 0);
        Y_AnnSetROP2(h, ANN_ROP2_XOR, 0);
        Y_AnnSetPolyFillMode(h, ANN_POLYFILL_ALTERNATE, 0);
        Y_AnnSetTransparent(h, 1, 0);
        Y_AnnSetTransparentColor(h, 0x00FF00, 0);
        Y_AnnSetText(h, "Text with\ttabs and \xB0 signs", 0);
        Y_AnnSetBitmap(h, k == ANN_OBJECT_STAMP ? &bmp24 : &bmp8, 0);
        const ANNRECT rc{10.5 + k, 20, 110, 220.75};
        Y_AnnSetRect(h, &rc);
        const ANNPOINT pts[5] = {{1, 2}, {3.5, 4}, {5, 6.25}, {7, 8}, {9, 10}};
        Y_AnnSetPoints(h, pts, 1);
        Y_AnnSetPoints(h, pts, 2);
        Y_AnnSetPoints(h, pts, 3);
        Y_AnnSetPoints(h, pts, 5);
        Y_AnnSetVisible(h, 1, 0, nullptr);
    }
    Y_FreeBitmap(&bmp8);
    Y_FreeBitmap(&bmp24);

    const std::string text = Save(r.h, ANN_FMT_NATIVE);
    const std::string coded = Save(r.h, ANN_FMT_ENCODED);
    ANNHANDLE fromText = nullptr, fromCoded = nullptr;
    ASSERT_EQ(Load(text, &fromText), 1);
    ASSERT_EQ(Load(coded, &fromCoded), 1);
    EXPECT_EQ(Save(fromText, ANN_FMT_NATIVE), text);
    EXPECT_EQ(Save(fromCoded, ANN_FMT_NATIVE), text);
    // the text keeps nine digits, the coded form all of a double: only the coded form is exact
    ANNHANDLE again = nullptr;
    ASSERT_EQ(Load(Save(fromCoded, ANN_FMT_ENCODED), &again), 1);
    EXPECT_EQ(Save(again, ANN_FMT_ENCODED), coded);
    Y_AnnDestroy(again, 0);

    // field by field through the getters, over both trees
    std::vector<ANNHANDLE> a, b;
    auto collect = [](ANNHANDLE h, void *u) {
        static_cast<std::vector<ANNHANDLE> *>(u)->push_back(h);
        return 1;
    };
    Y_AnnEnumerate(r.h, collect, &a, ANN_FLAG_RECURSE, nullptr);
    Y_AnnEnumerate(fromCoded, collect, &b, ANN_FLAG_RECURSE, nullptr);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        uint32_t ka, kb, ua, ub;
        double da, db;
        int ia, ib;
        char sa[256], sb[256];
        Y_AnnGetType(a[i], &ka);
        Y_AnnGetType(b[i], &kb);
        SCOPED_TRACE(ka);
        ASSERT_EQ(ka, kb);
#define SAME(getter, x, y)                                                                                        \
    EXPECT_EQ(getter(a[i], &x), getter(b[i], &y));                                                               \
    EXPECT_EQ(x, y) << #getter;
        SAME(Y_AnnGetTag, ua, ub)
        SAME(Y_AnnGetForeColor, ua, ub)
        SAME(Y_AnnGetBackColor, ua, ub)
        SAME(Y_AnnGetFontSize, da, db)
        SAME(Y_AnnGetFontItalic, ia, ib)
        SAME(Y_AnnGetVisible, ia, ib)
        SAME(Y_AnnGetScalarX, da, db)
        SAME(Y_AnnGetOffsetY, da, db)
        SAME(Y_AnnGetLineWidth, da, db)
        SAME(Y_AnnGetFillMode, ua, ub)
        SAME(Y_AnnGetROP2, ua, ub)
        SAME(Y_AnnGetTransparentColor, ua, ub)
#undef SAME
        EXPECT_EQ(Y_AnnGetFontName(a[i], sa), Y_AnnGetFontName(b[i], sb));
        EXPECT_STREQ(sa, sb);
        if (Y_AnnGetText(a[i], sa) == 1) {
            Y_AnnGetText(b[i], sb);
            EXPECT_STREQ(sa, sb);
        }
        ANNRECT ra, rb;
        Y_AnnGetRect(a[i], &ra);
        Y_AnnGetRect(b[i], &rb);
        EXPECT_EQ(std::memcmp(&ra, &rb, sizeof ra), 0)
            << ra.left << " " << ra.top << " " << ra.right << " " << ra.bottom << " / " << rb.left << " " << rb.top
            << " " << rb.right << " " << rb.bottom;
        struct_YORL_Bitmap ba, bb;
        if (Y_AnnGetBitmap(a[i], &ba) == 1) {
            ASSERT_EQ(Y_AnnGetBitmap(b[i], &bb), 1);
            ASSERT_EQ(ba.nBytesPerLine, bb.nBytesPerLine);
            EXPECT_EQ(ba.nViewPerspective, bb.nViewPerspective);
            EXPECT_EQ(ba.nOrder, bb.nOrder);
            std::vector<uint8_t> ra2(ba.nBytesPerLine), rb2(bb.nBytesPerLine);
            for (int y = 0; y < ba.nHeight; ++y) {
                Y_GetBitmapRow(&ba, ra2.data(), y, ba.nBytesPerLine);
                Y_GetBitmapRow(&bb, rb2.data(), y, bb.nBytesPerLine);
                EXPECT_EQ(ra2, rb2) << "row " << y;
            }
        }
    }
    Y_AnnDestroy(fromText, 0);
    Y_AnnDestroy(fromCoded, 0);
}

// Records the engine has no setter for yet (lock, user, name, hyperlink, menu
// states), written by Python in the text form, load and save back unchanged;
// the scrambled strings unscramble with the default key.
TEST(AnnFormat, ScrambledAndByteRecords) {
    const std::string py =
        "import sys,binascii\n"
        "K=0x59\n"
        "def enc(b):\n"
        "  out=[]\n"
        "  for i in range(0,len(b),45):\n"
        "    ch=b[i:i+45]; k=len(ch)//3*4+(len(ch)%3+1 if len(ch)%3 else 0)\n"
        "    out.append(binascii.b2a_uu(ch)[1:1+k].decode()+chr(13)+chr(10))\n"
        "  return \"\".join(out)\n"
        "def scr(b):\n"
        "  p=K; o=bytearray()\n"
        "  for c in b:\n"
        "    p=c^p; o.append(p)\n"
        "  return bytes(o)\n"
        "def s(kw,b,scram=False):\n"
        "  return kw+chr(13)+chr(10)+str(len(b))+chr(13)+chr(10)+enc(scr(b) if scram else b)\n"
        "L=lambda *a: \"\".join(x+chr(13)+chr(10) for x in a)\n"
        "vals=bytes([0x80]+[0]*36); mask=bytes([0xC8]+[0]*35+[0x01])\n"
        "seg=[s(\"LOCK\",b\"secret key\",True)+s(\"USER\",b\"alice\",True),\n"
        "     L(\"HYPERLINK\",\"3\",\"7\",\"9\")+s(\"HYPERLINKTEXT\",b\"notepad.exe\"),\n"
        "     s(\"NAME\",b\"Region A\")+L(\"SHOWNAME\",\"0\",\"MENUSTATE\",\"292\")+enc(vals)+enc(mask)]\n"
        "t=L(\"YxANNBEGIN\",\"BEGINOBJECT\",\"0\",\"ENDOBJECT\",\"BLOCKBEGIN\",\"BEGINOBJECT\",\"12\",\"VISIBLE\",\"1\")\n"
        "t+=\"\".join(seg)+L(\"ENDOBJECT\",\"BLOCKEND\",\"YxANNEND\")\n"
        "sys.stdout.write(chr(0).join([t]+seg))\n";
    std::vector<std::string> parts;
    {
        const std::string out = RunPython(py);
        size_t at = 0;
        for (size_t z; (z = out.find('\0', at)) != std::string::npos; at = z + 1) parts.push_back(out.substr(at, z - at));
        parts.push_back(out.substr(at));
    }
    ASSERT_EQ(parts.size(), 4u);
    const std::string fixture = parts[0];
    ANNHANDLE root = nullptr;
    ASSERT_EQ(Load(fixture, &root), 1) << fixture;
    ANNHANDLE rect = Children(root).at(0);
    // a locked object cannot be selected; the user list decides who sees it
    EXPECT_EQ(Y_AnnSetSelected(rect, 1, 0), 1);
    int sel = 1;
    Y_AnnGetSelected(rect, &sel);
    EXPECT_EQ(sel, 0);
    std::vector<ANNHANDLE> seen;
    auto cb = [](ANNHANDLE h, void *u) {
        static_cast<std::vector<ANNHANDLE> *>(u)->push_back(h);
        return 1;
    };
    Y_AnnEnumerate(root, cb, &seen, ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE | ANN_FLAG_USER, "alice, bob");
    EXPECT_EQ(seen.size(), 1u);
    seen.clear();
    Y_AnnEnumerate(root, cb, &seen, ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE | ANN_FLAG_USER, "carol,alice ");
    EXPECT_TRUE(seen.empty()); // "alice " is another entry
    Y_AnnSetVisible(rect, 0, 0, nullptr);
    Y_AnnSetVisible(rect, 1, 0, "bob");
    int vis = 1;
    Y_AnnGetVisible(rect, &vis);
    EXPECT_EQ(vis, 0); // only its user may show it
    Y_AnnSetVisible(rect, 1, 0, "bob,alice");
    Y_AnnGetVisible(rect, &vis);
    EXPECT_EQ(vis, 1);
    // menu states: item 0 enabled by the object's own bit, item 1 disabled
    EXPECT_EQ(Y_AnnSetForeColor(rect, 0x42, ANN_FLAG_CHECKMENU), 1);
    COLORREF c = 0;
    Y_AnnGetForeColor(rect, &c);
    EXPECT_EQ(c, 0x42u); // the foreground colour item has no mask bit: enabled
    EXPECT_EQ(Y_AnnDestroy(rect, ANN_FLAG_CHECKMENU), 1);
    EXPECT_TRUE(Alive(rect)); // "Delete" (item 4) is masked off for this object

    // written back, each record comes out as Python wrote it
    const std::string text = Save(root, ANN_FMT_NATIVE);
    for (size_t i = 1; i < parts.size(); ++i) EXPECT_NE(text.find(parts[i]), std::string::npos) << parts[i];
    // the coded form keeps every record too
    ANNHANDLE back = nullptr;
    ASSERT_EQ(Load(Save(root, ANN_FMT_ENCODED), &back), 1);
    EXPECT_EQ(Save(back, ANN_FMT_NATIVE), text);
    Y_AnnDestroy(back, 0);
    // another key does not read the same lock
    const int old = Y_AnnSetScrambleKey(0x12);
    EXPECT_EQ(old, 0x59);
    ASSERT_EQ(Load(fixture, &back), 1);
    Y_AnnSetScrambleKey(old);
    EXPECT_EQ(Save(back, ANN_FMT_NATIVE).find(parts[1]), std::string::npos);
    Y_AnnDestroy(back, 0);
    Y_AnnDestroy(root, 0);
}

TEST(AnnFormat, MemoryBlockSizes) {
    // 50000 bytes of text: the block grows as it is written and ends exactly
    Root small;
    const std::string tiny = Save(small.h, ANN_FMT_ENCODED);
    Root r;
    ANNHANDLE note = Item(r.h, ANN_OBJECT_NOTE);
    std::string big(50000, 'x');
    ASSERT_EQ(Y_AnnSetText(note, big.c_str(), 0), 1);
    const std::string bytes = Save(r.h, ANN_FMT_ENCODED);
    EXPECT_GT(bytes.size(), 50000u);
    ANNHANDLE back = nullptr;
    ASSERT_EQ(Load(bytes, &back), 1);
    uint32_t n = 0;
    EXPECT_EQ(Y_AnnGetTextLen(Children(back)[0], &n), 1);
    EXPECT_EQ(n, 50000u);
    Y_AnnDestroy(back, 0);
    // a save starts from the size of the last one of its form: the same
    // again, then a much smaller one, still end exactly (Save checks the
    // block's size) with the same bytes
    EXPECT_EQ(Save(r.h, ANN_FMT_ENCODED), bytes);
    EXPECT_EQ(Save(small.h, ANN_FMT_ENCODED), tiny);
    // bad arguments
    HGLOBAL mem = nullptr;
    EXPECT_EQ(Y_AnnSaveMemory(r.h, 5, 0, &mem, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSaveMemory(r.h, ANN_FMT_NATIVE, 0, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSaveMemory(nullptr, ANN_FMT_NATIVE, 0, &mem, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnLoadMemory(nullptr, 4, &back, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnLoadMemory("x", 1, nullptr, nullptr), YX_ERR_PARAMETER);
}

} // namespace

// Metafile records of stamps: Windows and enhanced metafiles made by the
// platform's recorder load into handles and are written back byte for byte,
// in both forms.
TEST(AnnFormat, MetafileRecordsRoundTrip) {
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); };
    auto head = [&](uint16_t token, uint32_t length) {
        return std::string(reinterpret_cast<const char *>(&token), 2) + u32(length);
    };
    for (bool enhanced : {false, true}) {
        HDC rec = enhanced ? CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr) : CreateMetaFileA(nullptr);
        ASSERT_NE(rec, nullptr);
        Rectangle(rec, 2, 3, 40, 30);
        Ellipse(rec, 5, 5, 20, 25);
        std::string bits;
        if (enhanced) {
            HENHMETAFILE mf = CloseEnhMetaFile(rec);
            bits.resize(GetEnhMetaFileBits(mf, 0, nullptr));
            GetEnhMetaFileBits(mf, static_cast<UINT>(bits.size()), reinterpret_cast<BYTE *>(bits.data()));
            DeleteEnhMetaFile(mf);
        } else {
            HMETAFILE mf = CloseMetaFile(rec);
            bits.resize(GetMetaFileBitsEx(mf, 0, nullptr));
            GetMetaFileBitsEx(mf, static_cast<UINT>(bits.size()), bits.data());
            DeleteMetaFile(mf);
        }
        ASSERT_FALSE(bits.empty());
        std::string body(1, enhanced ? '\1' : '\0');
        if (!enhanced)
            for (uint32_t v : {0u, 0u, 40u, 30u, 38u, 27u}) body += u32(v);
        body += u32(96) + u32(96) + u32(static_cast<uint32_t>(bits.size())) + bits;
        const std::string record = head(33, static_cast<uint32_t>(body.size())) + body;
        const std::string file = std::string("YxANNBEGINCODED\r\n") + head(0, 4) + u32(ANN_OBJECT_CONTAINER) +
                                 head(37, 0) + head(38, 0) + head(0, 4) + u32(ANN_OBJECT_STAMP) + record +
                                 head(37, 0) + head(39, 0) + head(40, 0);
        ANNHANDLE root = nullptr;
        ASSERT_EQ(Load(file, &root), 1) << enhanced;
        const std::string coded = Save(root, ANN_FMT_ENCODED);
        EXPECT_NE(coded.find(record), std::string::npos) << enhanced;
        ANNHANDLE again = nullptr;
        ASSERT_EQ(Load(Save(root, ANN_FMT_NATIVE), &again), 1);
        EXPECT_NE(Save(again, ANN_FMT_ENCODED).find(record), std::string::npos) << enhanced;
        Y_AnnDestroy(again, 0);
        Y_AnnDestroy(root, 0);
    }
}

} // namespace format_test
