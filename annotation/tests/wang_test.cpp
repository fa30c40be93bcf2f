// Wang annotation blocks: our marks decoded by an independent Python reader
// of the published layout, blocks in other programs' style loaded, file
// names in the data never opened without the caller's callback, and lying
// picture blocks refused.
#include "ann_testkit.h"
#include "ann_dlgkit.h"

#include <yx/yxkernel.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace wang_test {

using namespace anntest;

namespace {

// The length goes in separately, so zero bytes inside the block reach the loader. Returns the
// loader's own code, 1 on success in the tests below.
int LoadBytes(const std::string &b, ANNHANDLE *out) {
    return Y_AnnLoadMemory(b.data(), static_cast<uint32_t>(b.size()), out, nullptr);
}

// Python's view of a block: one line per record.
const char *kPyReader = R"PY(
import sys, struct
d = open(sys.argv[1], "rb").read()
assert struct.unpack_from("<II", d, 0) == (0, 1)
at = 8
while at + 4 <= len(d):
    t, size = struct.unpack_from("<II", d, at); at += 8
    if t == 5:
        a = d[at:at+164]; at += 164
        mt, l, tp, r, b = struct.unpack_from("<Iiiii", a, 0)
        c1, c2 = a[20:23], a[24:27]
        hl, tr, ls = struct.unpack_from("<III", a, 28)
        face = a[48+28:48+60].split(b"\0")[0].decode("latin-1")
        vis, perm = struct.unpack_from("<II", a, 116)
        print("mark", mt, l, tp, r, b, c1.hex(), c2.hex(), hl, tr, ls, face or "-", vis, hex(perm))
    else:
        name = d[at:at+8].split(b"\0")[0].decode(); n, = struct.unpack_from("<I", d, at+8); at += 12
        data = d[at:at+n]; at += n
        if name == "OiIndex": print("block", name, data.split(b"\0")[0].decode())
        elif name == "OiGroup": print("block", name, data.decode("latin-1"))
        elif name == "OiAnoDat" and n >= 8 and n == 8 + 8 * struct.unpack_from("<I", data, 0)[0]:
            m, c = struct.unpack_from("<II", data, 0)
            print("block", name, c, " ".join("%d,%d" % struct.unpack_from("<ii", data, 8 + 8*i) for i in range(c)))
        elif name == "OiAnText": print("block", name, data[16:].split(b"\0")[0].decode("latin-1"))
        elif name == "YorlDat": print("block", name, data.split(b"\r\n")[0].decode(), data.split(b"\r\n")[1].decode())
        else: print("block", name, n)
)PY";

// Runs the reader over the bytes and splits its output on newlines, so entry i is the i-th record
// of the block. If the reader prints nothing, the result is empty and must not be indexed.
std::vector<std::string> Records(const std::string &bytes) {
    std::istringstream in(Python(kPyReader, bytes));
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// Owns the 400 x 300 container the tests fill, and destroys it at the end of the test, also when
// an ASSERT returns early.
struct Tree {
    ANNHANDLE root = nullptr;
    Tree() {
        ANNRECT all{0, 0, 400, 300};
        EXPECT_EQ(Y_AnnCreateContainer(nullptr, &all, 1, &root), 1);
    }
    ~Tree() { Y_AnnDestroy(root, 0); }
    ANNHANDLE Rect(uint32_t kind, double l, double t, double r, double b) {
        ANNHANDLE h = Item(root, kind);
        const ANNRECT rc{l, t, r, b};
        EXPECT_EQ(Y_AnnSetRect(h, &rc), 1);
        return h;
    }
};

// Little-endian pieces of hand-made blocks.
std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); }
// Builds a type 5 record: the type, the length 164, then the fixed attributes. The pieces add up:
// 20 bytes of mark type and rectangle, 8 of colours, five words (20), 60 zeros, four words (16)
// and 40 zeros make 164. Changing the size of one piece shifts the fields after it and makes the
// stated length wrong.
std::string MarkRecord(uint32_t type, int l, int t, int r, int b, bool highlight = false) {
    std::string a = U32(type) + U32(l) + U32(t) + U32(r) + U32(b);
    // The explicit length 4 keeps the closing zero byte, which a plain C string conversion would
    // drop.
    a += std::string("\x10\x20\x30\x00", 4) + std::string("\x40\x50\x60\x00", 4);
    a += U32(highlight) + U32(0) + U32(2) + U32(0) + U32(0);
    a += std::string(60, '\0') + U32(0) + U32(0) + U32(1) + U32(0x000FF83F) + std::string(40, '\0');
    return U32(5) + U32(164) + a;
}
// A type 6 record whose 12 bytes are an 8-byte name and the data length; the data follows and is
// not counted in the 12. Short names are padded with zeros ("OiDIB" gets three), and an 8-letter
// name such as "OiAnoDat" has no terminator.
std::string Named(const char *name, const std::string &data) {
    std::string n(name);
    n.resize(8, '\0');
    return U32(6) + U32(12) + n + U32(static_cast<uint32_t>(data.size())) + data;
}
const std::string kHeader = U32(0) + U32(1);

// A 24-bit DIB of w x h whose every pixel is the colour bgr.
std::string Dib(int w, int h, uint32_t bitCount = 24, uint32_t used = 0, int claimedW = 0) {
    // Rows are padded to a multiple of 4 bytes: w = 2 needs 6 bytes and gets (6 + 3) / 4 * 4 = 8.
    const int stride = (w * 3 + 3) / 4 * 4;
    // The header can be made to disagree with the pixels: claimedW, bitCount and used change just
    // these 40 bytes, while the rows below stay 24-bit and w pixels wide.
    std::string d = U32(40) + U32(claimedW ? claimedW : w) + U32(h) + std::string("\x01\x00", 2) +
                    std::string(1, static_cast<char>(bitCount)) + std::string(1, '\0') + U32(0) +
                    U32(stride * h) + U32(2835) + U32(2835) + U32(used) + U32(0);
    for (int y = 0; y < h; ++y) {
        std::string row;
        // The bytes go in as blue, green, red and tell the position: x = 1, y = 0 gives blue 40,
        // green 0, red 7. The stamp test uses this to see which pixel went where.
        for (int x = 0; x < w; ++x) row += std::string({static_cast<char>(x * 40), static_cast<char>(y * 80), 7});
        row.resize(stride, '\0');
        d += row;
    }
    return d;
}

} // namespace

TEST(AnnWang, PlainMarksDecodeAndLoad) {
    Tree t;
    ANNHANDLE r = t.Rect(ANN_OBJECT_RECT, 10, 20, 110, 70);
    Y_AnnSetForeColor(r, RGB(0x11, 0x22, 0x33), 0);
    const std::string bytes = Saved(t.root, ANN_FMT_WANGTAG);
    const std::vector<std::string> rec = Records(bytes);
    // the container has no mark of its own in plain Wang form
    ASSERT_EQ(rec.size(), 3u) << bytes.size();
    // The mark's rectangle is one unit larger on each side than the object's: 10,20,110,70 becomes
    // 9,19,111,71. The colour is stored blue first, hence 332211.
    EXPECT_EQ(rec[0].substr(0, 26), "mark 5 9 19 111 71 332211 ");
    EXPECT_EQ(rec[1].rfind("block OiGroup [Untitled]", 0), 0u);
    EXPECT_EQ(rec[2], "block OiIndex 0");
    Y_AnnSetFillMode(r, ANN_MODE_OPAQUE, 0);
    EXPECT_EQ(Records(Saved(t.root, ANN_FMT_WANGTAG))[0].substr(0, 7), "mark 6 ");
    // a polygon of three points writes four, the first repeated
    ANNHANDLE poly = Item(t.root, ANN_OBJECT_POLYGON);
    const ANNPOINT p[3] = {{50, 50}, {90, 60}, {60, 95}};
    Y_AnnSetPoints(poly, p, 3);
    bool found = false;
    for (const std::string &l : Records(Saved(t.root, ANN_FMT_WANGTAG)))
        if (l.rfind("block OiAnoDat 4 ", 0) == 0) found = true;
    EXPECT_TRUE(found);
    Y_AnnDestroy(poly, 0);

    // loading: a new container of 32000 x 32000 holding a rectangle
    ANNHANDLE back = nullptr;
    // These bytes were saved before the opaque fill and the polygon were added, so one plain
    // rectangle is expected.
    ASSERT_EQ(LoadBytes(bytes, &back), 1);
    uint32_t kind = 99;
    Y_AnnGetType(back, &kind);
    EXPECT_EQ(kind, static_cast<uint32_t>(ANN_OBJECT_CONTAINER));
    ANNRECT ext{};
    Y_AnnGetRect(back, &ext);
    EXPECT_EQ(ext.right, 31999);
    EXPECT_EQ(ext.bottom, 31999);
    const std::vector<ANNHANDLE> kids = Children(back);
    ASSERT_EQ(kids.size(), 1u);
    Y_AnnGetType(kids[0], &kind);
    EXPECT_EQ(kind, static_cast<uint32_t>(ANN_OBJECT_RECT));
    COLORREF fore = 0;
    Y_AnnGetForeColor(kids[0], &fore);
    EXPECT_EQ(fore, RGB(0x11, 0x22, 0x33));
    Y_AnnDestroy(back, 0);
}

// The engine's own form: every object a mark with its record; nesting,
// kinds and properties come back.
TEST(AnnWang, PrivateRecordsRoundTrip) {
    Tree t;
    ANNHANDLE r = t.Rect(ANN_OBJECT_RECT, 10, 20, 110, 70);
    Y_AnnSetLineWidth(r, 3, 0);
    Y_AnnSetFillPattern(r, ANN_PATTERN_CROSS, 0);
    ANNHANDLE turned = t.Rect(ANN_OBJECT_RECT, 150, 40, 230, 90);
    ANNPOINT c{190, 65};
    // Turned about its centre: (150 + 230) / 2 = 190 and (40 + 90) / 2 = 65. At 30 degrees the
    // corners fall on fractions, which the whole-number rectangle of a mark cannot hold, so they
    // have to come from the private record.
    Y_AnnRotate(turned, 30, &c, 0);
    ANNHANDLE text = t.Rect(ANN_OBJECT_TEXT, 20, 150, 200, 190);
    Y_AnnSetText(text, "Checked", 0);
    ANNHANDLE poly = Item(t.root, ANN_OBJECT_POLYGON);
    const ANNPOINT p[3] = {{50, 50}, {90, 60}, {60, 95}};
    Y_AnnSetPoints(poly, p, 3);
    ANNHANDLE ruler = Item(t.root, ANN_OBJECT_RULER);
    const ANNPOINT rp[2] = {{300, 200}, {380, 260}};
    Y_AnnSetPoints(ruler, rp, 2);
    const std::string bytes = Saved(t.root, ANN_FMT_TIFFTAG);
    const std::vector<std::string> rec = Records(bytes);
    int marks = 0, own = 0;
    for (const std::string &l : rec) {
        marks += l.rfind("mark ", 0) == 0;
        own += l.rfind("block YorlDat BEGINOBJECT", 0) == 0;
    }
    // Five items plus the container, which gets a mark here though it has none in the
    // ANN_FMT_WANGTAG form.
    EXPECT_EQ(marks, 6);
    EXPECT_EQ(own, 6);

    ANNHANDLE back = nullptr;
    ASSERT_EQ(LoadBytes(bytes, &back), 1);
    const std::vector<ANNHANDLE> kids = Children(back);
    ASSERT_EQ(kids.size(), 5u);
    const uint32_t want[5] = {ANN_OBJECT_RECT, ANN_OBJECT_RECT, ANN_OBJECT_TEXT, ANN_OBJECT_POLYGON,
                              ANN_OBJECT_RULER};
    for (size_t i = 0; i < 5; ++i) {
        uint32_t k = 99;
        Y_AnnGetType(kids[i], &k);
        EXPECT_EQ(k, want[i]) << i;
    }
    double w = 0;
    Y_AnnGetLineWidth(kids[0], &w);
    EXPECT_EQ(w, 3);
    uint32_t pat = 0;
    Y_AnnGetFillPattern(kids[0], &pat);
    EXPECT_EQ(pat, static_cast<uint32_t>(ANN_PATTERN_CROSS));
    // the turned rectangle's corners come back from its record
    const std::vector<ANNPOINT> a = StoredPoints(turned), b = StoredPoints(kids[1]);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-6);
        EXPECT_NEAR(a[i].y, b[i].y, 1e-6);
    }
    // Y_AnnGetText is given no size, so the buffer has to be large enough for the text; "Checked"
    // needs 8 bytes.
    char buf[32] = {};
    Y_AnnGetText(kids[2], buf);
    EXPECT_STREQ(buf, "Checked");
    EXPECT_EQ(StoredPoints(kids[3]).size(), 4u); // the mark's closed list remains
    Y_AnnDestroy(back, 0);
}

// Three marks of another program (line, highlighting, typed text), no
// private blocks; a stamp whose rotation code 6 turns it and mirrors it.
TEST(AnnWang, OtherWritersBlocks) {
    // The points are offsets from the mark's top left corner: the second one, 50,30, added to
    // 10,10 gives the 60,40 checked below. The first word sizes the block (8 + 8 * 2 bytes) and
    // the second counts the points.
    std::string line = MarkRecord(3, 10, 10, 60, 40) + Named("OiAnoDat", U32(2) + U32(2) + U32(0) + U32(0) +
                                                                            U32(50) + U32(30));
    // Mark type 6 is also what an opaque rectangle is saved as; with the highlight flag set it
    // loads as ANN_OBJECT_HILITE.
    std::string hl = MarkRecord(6, 100, 10, 150, 40, true);
    // The text follows four words (16 bytes); the last of them, 6, is the length of "Hello" with
    // its terminator.
    std::string tx = MarkRecord(7, 10, 100, 200, 140) +
                     Named("OiAnText", U32(0) + U32(1000) + U32(1000) + U32(6) + std::string("Hello", 6));
    ANNHANDLE back = nullptr;
    ASSERT_EQ(LoadBytes(kHeader + line + hl + tx, &back), 1);
    const std::vector<ANNHANDLE> kids = Children(back);
    ASSERT_EQ(kids.size(), 3u);
    const uint32_t want[3] = {ANN_OBJECT_LINE, ANN_OBJECT_HILITE, ANN_OBJECT_TEXT};
    for (size_t i = 0; i < 3; ++i) {
        uint32_t k = 99;
        Y_AnnGetType(kids[i], &k);
        EXPECT_EQ(k, want[i]);
    }
    const std::vector<ANNPOINT> lp = StoredPoints(kids[0]);
    ASSERT_EQ(lp.size(), 2u);
    EXPECT_EQ(lp[1].x, 60);
    EXPECT_EQ(lp[1].y, 40);
    char buf[16] = {};
    Y_AnnGetText(kids[2], buf);
    EXPECT_STREQ(buf, "Hello");
    Y_AnnDestroy(back, 0);

    // a stamp: rotation code 6 is a quarter turn and a mirror of the picture
    std::string stamp = MarkRecord(1, 0, 0, 40, 20) + Named("OiAnoDat", U32(6) + U32(1000) + std::string(48, '\0')) +
                        Named("OiDIB", Dib(2, 1));
    ASSERT_EQ(LoadBytes(kHeader + stamp, &back), 1);
    ANNHANDLE s = Children(back)[0];
    ANNRECT ext{};
    Y_AnnGetRect(s, &ext);
    EXPECT_NEAR(ext.right - ext.left, 20, 1e-9);
    EXPECT_NEAR(ext.bottom - ext.top, 40, 1e-9);
    struct_YORL_Bitmap pic{};
    ASSERT_EQ(Y_AnnGetBitmap(s, &pic), 1);
    // the right pixel (blue 40) is now on the left
    EXPECT_EQ(Y_GetPixelColor(&pic, 0, 0) & 0xFFFFFF, static_cast<uint32_t>(RGB(7, 0, 40)));
    EXPECT_EQ(Y_GetPixelColor(&pic, 0, 1) & 0xFFFFFF, static_cast<uint32_t>(RGB(7, 0, 0)));
    Y_AnnDestroy(back, 0);
}

namespace {
// names collects what the loader asked for; answer is the path to hand back, and an empty answer
// means refusal.
struct FileRefLog {
    std::vector<std::string> names;
    std::string answer;
};
// Called by the loader with a name from the data. Returns 1 with the path in file, or 0 when there
// is no answer or it does not fit into size bytes together with its terminator.
int FileRef(const char *name, char *file, uint32_t size, void *user) {
    auto *log = static_cast<FileRefLog *>(user);
    log->names.push_back(name);
    if (log->answer.empty() || log->answer.size() + 1 > size) return 0;
    std::memcpy(file, log->answer.c_str(), log->answer.size() + 1);
    return 1;
}
} // namespace

// File names inside the data: no file is opened without the callback; with
// it, the BMP the callback names becomes the stamp's picture.
TEST(AnnWang, FileNamesNeedTheCallback) {
    char bmp[] = "/tmp/yxann_refXXXXXX";
    const int fd = mkstemp(bmp);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string cmd = std::string("printf 'P6 3 2 255\\n") + std::string(18, 'A') + "' | ppmtobmp > " + bmp +
                            " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "netpbm's ppmtobmp is needed";
    const std::string longName(300, 'x');
    // The first name is a BMP that really exists, so the failure below cannot come from a missing
    // file; the last is longer than the 260 bytes that are kept.
    for (const std::string &name : {std::string(bmp), std::string("../../etc/passwd"), longName}) {
        const std::string data = kHeader + MarkRecord(9, 0, 0, 30, 20) + Named("OiFilNam", name);
        ANNHANDLE back = nullptr;
        ASSERT_EQ(LoadBytes(data, &back), 1);
        struct_YORL_Bitmap pic{};
        EXPECT_NE(Y_AnnGetBitmap(Children(back)[0], &pic), 1) << name; // nothing opened
        Y_AnnDestroy(back, 0);

        FileRefLog log;
        // The callback gives this path whatever name it is asked for, so the picture has to come
        // from the answer and not from the name in the data.
        log.answer = bmp;
        Y_AnnSetFileRefCallback(FileRef, &log);
        ASSERT_EQ(LoadBytes(data, &back), 1);
        // Cleared at once: log ends with this round of the loop, and the next round's first load
        // has to run without a callback.
        Y_AnnSetFileRefCallback(nullptr, nullptr);
        ASSERT_EQ(log.names.size(), 1u);
        EXPECT_EQ(log.names[0], name.substr(0, 260)); // terminated at 260 bytes
        ASSERT_EQ(Y_AnnGetBitmap(Children(back)[0], &pic), 1);
        EXPECT_EQ(pic.nWidth, 3);
        EXPECT_EQ(pic.nHeight, 2);
        Y_AnnDestroy(back, 0);
    }
    unlink(bmp);
}

// Lying sizes in the data: -7, nothing left over.
TEST(AnnWang, LyingBlocksAreRefused) {
    // A well-formed mark, so that in the cases built on it the part after it is the reason for the
    // refusal.
    const std::string mark = MarkRecord(1, 0, 0, 30, 20);
    // Several entries state a size their bytes do not back. A width of 5000 at 24 bits needs 15000
    // bytes a row where the two rows hold 16 in all, 300 colours need a table of 1200 bytes, and
    // 1000 points need 8000 bytes where 4 follow.
    const struct {
        const char *what;
        std::string data;
    } cases[] = {
        {"DIB wider than its bytes", kHeader + mark + Named("OiDIB", Dib(2, 2, 24, 0, 5000))},
        {"DIB bit count 7", kHeader + mark + Named("OiDIB", Dib(2, 2, 7))},
        {"colour table past its bits", kHeader + mark + Named("OiDIB", Dib(2, 2, 8, 300))},
        {"DIB header only", kHeader + mark + Named("OiDIB", Dib(2, 2).substr(0, 30))},
        {"attributes of 100 bytes", kHeader + U32(5) + U32(100) + std::string(100, '\0')},
        {"block longer than the data", kHeader + mark + U32(6) + U32(12) + std::string("OiAnText", 8) + U32(1u << 30)},
        {"text header cut", kHeader + MarkRecord(7, 0, 0, 9, 9) + Named("OiAnText", std::string(10, '\0'))},
        {"index of 40 bytes", kHeader + mark + Named("OiIndex", std::string(40, '1'))},
        {"points count lying", kHeader + MarkRecord(4, 0, 0, 9, 9) + Named("OiAnoDat", U32(1000) + U32(1000) + U32(1))},
        {"unknown record type", kHeader + mark + U32(9) + U32(0)},
    };
    for (const auto &c : cases) {
        ANNHANDLE back = nullptr;
        EXPECT_EQ(LoadBytes(c.data, &back), YX_ERR_READ) << c.what;
        // The handle stays null, so a refused load leaves the caller nothing to destroy.
        EXPECT_EQ(back, nullptr) << c.what;
    }
    // a private block naming a kind the engine does not have keeps the mark's object
    const std::string odd = kHeader + MarkRecord(5, 0, 0, 9, 9) + Named("YorlDat", "BEGINOBJECT\r\n99\r\nENDOBJECT\r\n");
    ANNHANDLE back = nullptr;
    ASSERT_EQ(LoadBytes(odd, &back), 1);
    uint32_t k = 0;
    Y_AnnGetType(Children(back)[0], &k);
    EXPECT_EQ(k, static_cast<uint32_t>(ANN_OBJECT_RECT));
    Y_AnnDestroy(back, 0);
}

} // namespace wang_test
