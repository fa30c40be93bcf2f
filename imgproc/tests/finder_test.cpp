// The object finder through dot removal and inverted-text correction:
// objects, boxes and counts against OpenCV's connected components after
// scipy's hole filling, both polarities, regions handed back, and the
// stated cases.
#include "doc_testkit.h"

#include <map>
#include <set>

// own namespace: the tests of a program are compiled as one unit
namespace finder_test {

namespace {

using doct::Mask;
using ipt::Bitmap;

// A page of text, rings (one with an island), a U, specks, a diagonal pair
// and objects touching the edges; then, per connectivity and polarity, the
// objects the finder must report: box, black count, filled area.
const char *kOracle = R"PY(
import sys, subprocess, numpy as np, cv2
from scipy import ndimage as ndi
d = sys.argv[1]
h, w = 120, 200
m = np.zeros((h, w), np.uint8)
t = subprocess.run(['sh', '-c', 'pbmtext -builtin fixed "Ab9 @x" | pamenlarge 2 | pnmtoplainpnm'],
                   capture_output=True, text=True, check=True).stdout.split()
tw, th = int(t[1]), int(t[2])
txt = np.array([int(c) for c in ''.join(t[3:])], np.uint8).reshape(th, tw)
m[60:60 + th, 10:10 + tw] = txt
cv2.circle(m, (150, 30), 15, 1, 3)          # ring
cv2.circle(m, (150, 30), 3, 1, -1)          # island in it
m[10:30, 20:24] = 1; m[26:30, 20:40] = 1; m[10:30, 36:40] = 1   # U
for y, x in ((5, 60), (8, 80), (40, 90), (45, 97)):
    m[y, x] = 1                             # specks
m[50, 120] = m[51, 121] = 1                 # diagonal pair
m[52:54, 140:142] = 1                       # 2x2 speck
m[70, 150:153] = 1                          # 3-wide speck
m[0:5, 100:104] = 1                         # touches the top
m[110:120, 180:190] = 1                     # touches the bottom corner
open(d + '/page.txt', 'w').write('\n'.join(''.join(str(v) for v in r) for r in m) + '\n')
out = open(d + '/objects.txt', 'w')
for conn in (4, 8):
    dual = ndi.generate_binary_structure(2, 1 if conn == 8 else 2)
    filled = ndi.binary_fill_holes(m, structure=dual).astype(np.uint8)
    n, lab, st, _ = cv2.connectedComponentsWithStats(filled, connectivity=conn)
    for i in range(1, n):
        x, y, bw, bh, area = st[i]
        touches = x == 0 or y == 0 or x + bw == w or y + bh == h
        black = int(m[lab == i].sum())
        out.write('%d %d %d %d %d %d %d %d\n' % (conn, int(touches), x, y, x + bw, y + bh, black, area))
)PY";

// The box is half-open: right and bottom lie one past the last pixel, as the oracle writes x + bw
// and y + bh. White stands before black because the callback hands the counts over in that order.
struct Object {
    RECT box;
    int white, black;
    // Sorting goes by box alone and leaves both counts out. A wrong count therefore cannot move an
    // object in its list, and expected and reported objects still pair up index by index.
    bool operator<(const Object &o) const {
        return std::tie(box.top, box.left, box.right, box.bottom) < std::tie(o.box.top, o.box.left, o.box.right, o.box.bottom);
    }
};

// Collects what one call reports. A test may fill in answers first, passes the address of this
// struct as user data, and reads objects and nRegions afterwards. Nothing resets the lists, so a
// new call needs a new struct.
struct Reports {
    std::vector<Object> objects;
    std::vector<int> answers;  // answers by report number (1 otherwise)
    int nRegions = 0;
    // Static, so that it fits a plain function pointer; the struct comes back through u. The box
    // is copied, so the list does not depend on r after the return.
    static int Callback(HRGN h, RECT *r, int white, int black, void *u) {
        auto *rep = static_cast<Reports *>(u);
        rep->objects.push_back({*r, white, black});
        // A region handed to the callback belongs to the callback, which has to delete it.
        // Otherwise the GDI object count at the end of the first test would not return to its
        // start.
        if (h) {
            ++rep->nRegions;
            DeleteObject(reinterpret_cast<HGDIOBJ>(h));
        }
        // The report just stored has index size - 1. With answers {2, 2, 3} the first two reports
        // get 2, the third gets 3, and a fourth would get 1.
        const size_t i = rep->objects.size() - 1;
        return i < rep->answers.size() ? rep->answers[i] : 1;
    }
};

// The width is that of the last line read, so the lines must be equally long. A file that cannot
// be opened gives a mask without rows.
Mask ReadText(const std::string &file) {
    std::ifstream in(file);
    Mask m;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        m.w = int(line.size());
        ++m.h;
        for (char c : line) m.px.push_back(uint8_t(c == '1'));
    }
    return m;
}

// Directory and page are static, so the Python script runs once for the suite and its tests share
// the result. The tests do not change page; they draw their own bitmaps from it.
struct FinderFixture : testing::Test {
    static inline ipt::ScratchDir *dir = nullptr;
    static inline Mask page;
    // The order matters: the directory must exist before the script is written there, and page.txt
    // exists once the script has run. objects.txt stays on disk, and the tests that need it parse
    // it with their own filter.
    static void SetUpTestSuite() {
        dir = new ipt::ScratchDir;
        ipt::WriteFile(dir->File("oracle.py"), kOracle);
        ipt::Run(std::string(ipt::Python()) + " " + dir->File("oracle.py") + " " + dir->path);
        page = ReadText(dir->File("page.txt"));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
};

TEST_F(FinderFixture, ObjectsEqualConnectedComponentsWithHolesFilled) {
    // Stops if the oracle left no usable page, before empty lists could compare as equal.
    ASSERT_EQ(page.w, 200);
    // Taken before the first bitmap of the loops. The bitmaps and regions of a pass are gone when
    // it ends, so the counts after the loops must match these.
    const auto before = doct::Live();
    for (int conn : {4, 8})
        for (int polarity : {1, 2})
            for (bool compressed : {false, true}) {
                SCOPED_TRACE(testing::Message() << "conn " << conn << " polarity " << polarity << " compressed "
                                                << compressed);
                std::vector<Object> want;
                std::ifstream in(dir->File("objects.txt"));
                // The fields are connectivity, edge flag, box, black count and filled area. Edge
                // objects are dropped for polarity 1, where the finder leaves them alone. The
                // filled area holds black and enclosed white, so white is the difference: the 2x2
                // speck has area 4 and black 4, which leaves 0.
                for (int c, touches, l, t, r, b, black, area; in >> c >> touches >> l >> t >> r >> b >> black >> area;)
                    if (c == conn && !(touches && polarity == 1))
                        want.push_back({RECT{l, t, r, b}, area - black, black});
                Bitmap bmp;
                doct::MakePage(bmp, page, polarity, compressed);
                // The page is 200 by 120, so limits of 1 and 500 exclude nothing and the whole
                // oracle list is expected. DOT_CALLBACK_REGION makes the call pass a region with
                // each report, which the nRegions check relies on.
                tagDOTREMOVE rec{32, DOT_USE_SIZE | DOT_CALLBACK_REGION | (conn == 8 ? DOT_USE_DIAGONALS : 0u),
                                 1, 1, 500, 500, nullptr, nullptr};
                Reports rep;
                ASSERT_EQ(Y_DotRemoveBitmap(bmp.get(), &rec, Reports::Callback, &rep), YX_OK);
                EXPECT_EQ(rep.nRegions, int(rep.objects.size()));
                // The order of the reports is not under test, so both lists are sorted before they
                // are compared.
                std::sort(want.begin(), want.end());
                std::sort(rep.objects.begin(), rep.objects.end());
                // Must be an assertion, because the loop below indexes both lists up to the size
                // of want.
                ASSERT_EQ(rep.objects.size(), want.size());
                for (size_t i = 0; i < want.size(); ++i) {
                    const Object &g = rep.objects[i], &e = want[i];
                    EXPECT_EQ(g.box.left, e.box.left) << i;
                    EXPECT_EQ(g.box.top, e.box.top) << i;
                    EXPECT_EQ(g.box.right, e.box.right) << i;
                    EXPECT_EQ(g.box.bottom, e.box.bottom) << i;
                    EXPECT_EQ(g.black, e.black) << i;
                    // 8-connected outlines pass through the white corners of diagonal steps
                    if (conn == 4) EXPECT_EQ(g.white, e.white) << i;
                    else EXPECT_GE(g.white, e.white) << i;
                }
                // every reported object is gone; objects under polarity 1 touching the edge stay
                const Mask got = doct::ReadPage(bmp.get());
                // Under polarity 1 the two edge objects remain: 4 by 5 pixels at the top and 10 by
                // 10 in the corner, 120 black pixels in all. Under polarity 2 the page ends up
                // empty.
                EXPECT_EQ(doct::Count(got), polarity == 1 ? size_t(4 * 5 + 10 * 10) : size_t(0));
            }
    const auto after = doct::Live();
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
    EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks);
}

// The same objects through leptonica: pixConnComp after pixHolesByFilling.
TEST_F(FinderFixture, ObjectsEqualLeptonicaComponents) {
    doct::SavePbm(dir->File("page.pbm"), page);
    for (int conn : {4, 8}) {
        // Tuples hold top before left, although the tool prints left first. Both lists use this
        // order, so they can be sorted and compared whole.
        std::vector<std::tuple<int, int, int, int, int>> want;
        std::istringstream in(ipt::Capture(std::string(YX_LEPT_CONNCOMP) + " " + std::to_string(conn) + " " +
                                           dir->File("page.pbm")));
        for (int l, t, r, b, black; in >> l >> t >> r >> b >> black;) want.emplace_back(t, l, r, b, black);
        Bitmap bmp;
        // Polarity 2 reports edge objects too, so the component list needs no filter for them.
        doct::MakePage(bmp, page, 2);
        tagDOTREMOVE rec{32, DOT_USE_SIZE | (conn == 8 ? DOT_USE_DIAGONALS : 0u), 1, 1, 500, 500, nullptr, nullptr};
        Reports rep;
        ASSERT_EQ(Y_DotRemoveBitmap(bmp.get(), &rec, Reports::Callback, &rep), YX_OK);
        std::vector<std::tuple<int, int, int, int, int>> got;
        for (const Object &o : rep.objects)
            got.emplace_back(o.box.top, o.box.left, o.box.right, o.box.bottom, o.black);
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << conn;
    }
}

TEST_F(FinderFixture, DefaultSizesDiagonalsAndAnswers) {
    // null record: 1x1 to 2x2 specks go, the 3-wide one stays
    for (int polarity : {1, 2}) {
        Bitmap b;
        doct::MakePage(b, page, polarity);
        ASSERT_EQ(Y_DotRemoveBitmap(b.get(), nullptr, nullptr, nullptr), YX_OK);
        const Mask got = doct::ReadPage(b.get());
        // The diagonal pair is in the list because, without DOT_USE_DIAGONALS, its two pixels are
        // separate 1x1 objects.
        for (auto [y, x] : std::vector<std::pair<int, int>>{{5, 60}, {8, 80}, {40, 90}, {45, 97}, {52, 140}, {53, 141},
                                                            {50, 120}, {51, 121}})
            EXPECT_EQ(got.at(y, x), 0) << y << "," << x;
        EXPECT_EQ(got.at(70, 151), 1);
        // The black pixels lost must equal the sum over the small 4-connected objects of the
        // oracle. The drawn specks give 4 + 2 + 4 = 10, but a doubled text dot that meets its
        // neighbours only at corners is a 2x2 object as well, so the total is computed and not
        // written as a constant.
        size_t small = 0;
        std::ifstream in(dir->File("objects.txt"));
        for (int c, touches, l, t, r, b, black, area; in >> c >> touches >> l >> t >> r >> b >> black >> area;)
            if (c == 4 && r - l <= 2 && b - t <= 2 && !(touches && polarity == 1)) small += size_t(black);
        EXPECT_EQ(doct::Count(page) - doct::Count(got), small);
    }
    // bottom-up storage finds the same specks; a region limits the search
    {
        Bitmap b;
        doct::MakePage(b, page, 1, false, BOTTOM_LEFT);
        ASSERT_EQ(Y_DotRemoveBitmap(b.get(), nullptr, nullptr, nullptr), YX_OK);
        Bitmap c;
        doct::MakePage(c, page, 1);
        ASSERT_EQ(Y_DotRemoveBitmap(c.get(), nullptr, nullptr, nullptr), YX_OK);
        EXPECT_EQ(doct::ReadPage(b.get()).px, doct::ReadPage(c.get()).px);
        Bitmap r;
        doct::MakePage(r, page, 2);
        const RECT rc{70, 0, 200, 120};  // holds the specks right of column 70 only
        ASSERT_EQ(Y_SetBitmapRgnRect(r.get(), nullptr, &rc, 1), YX_OK);
        ASSERT_EQ(Y_DotRemoveBitmap(r.get(), nullptr, nullptr, nullptr), YX_OK);
        const Mask got = doct::ReadPage(r.get());
        EXPECT_EQ(got.at(5, 60), 1);
        // Pixels are 0 or 1, so the sum is 0 only if all three are white.
        EXPECT_EQ(got.at(8, 80) + got.at(40, 90) + got.at(52, 140), 0);
    }
    // the diagonal pair: one 2x2 object with diagonals, two 1x1 without
    Mask pair = doct::Blank(10, 10);
    pair.at(4, 4) = pair.at(5, 5) = 1;
    for (uint32_t flags : {0u, uint32_t(DOT_USE_DIAGONALS)}) {
        Bitmap b;
        doct::MakePage(b, pair, 2);
        // Without DOT_USE_SIZE the zero limits are not applied. The default sizes hold, and the
        // 2x2 box of the joined pair just fits them.
        tagDOTREMOVE rec{32, flags, 0, 0, 0, 0, nullptr, nullptr};
        Reports rep;
        ASSERT_EQ(Y_DotRemoveBitmap(b.get(), &rec, Reports::Callback, &rep), YX_OK);
        ASSERT_EQ(rep.objects.size(), flags ? 1u : 2u);
        if (flags) {
            EXPECT_EQ(rep.objects[0].box.right - rep.objects[0].box.left, 2);
            EXPECT_EQ(rep.objects[0].black, 2);
        }
    }
    // a ring: one object, its white inside counted
    Mask ring = doct::Blank(12, 12);
    // The outline spans rows and columns 2 to 8, a 7x7 square: 4 * 7 - 4 = 24 black pixels around
    // 5 * 5 = 25 white ones.
    for (int i = 2; i < 9; ++i) ring.at(2, i) = ring.at(8, i) = ring.at(i, 2) = ring.at(i, 8) = 1;
    Bitmap rb;
    doct::MakePage(rb, ring, 1);
    // DOT_USE_SIZE is needed here, as a 7x7 box exceeds the default limit of 2x2.
    tagDOTREMOVE big{32, DOT_USE_SIZE, 1, 1, 20, 20, nullptr, nullptr};
    Reports rr;
    ASSERT_EQ(Y_DotRemoveBitmap(rb.get(), &big, Reports::Callback, &rr), YX_OK);
    ASSERT_EQ(rr.objects.size(), 1u);
    EXPECT_EQ(rr.objects[0].black, 24);
    EXPECT_EQ(rr.objects[0].white, 25);
    // answers: 2 keeps the object, 3 stops with 3
    Bitmap k;
    doct::MakePage(k, page, 2);
    Reports keep;
    // The third answer both ends the search and becomes the return value. Its own object is not
    // removed either, so the page must equal the original afterwards.
    keep.answers = {2, 2, 3};
    EXPECT_EQ(Y_DotRemoveBitmap(k.get(), nullptr, Reports::Callback, &keep), 3);
    EXPECT_EQ(keep.objects.size(), 3u);
    EXPECT_EQ(doct::ReadPage(k.get()).px, page.px);
    // record checks
    Bitmap c;
    doct::MakePage(c, page, 2);
    struct_YORL_Bitmap out{};
    // Each row breaks one rule: struct size 31, flag bit 0x40, DOT_YORL_REGION without a record to
    // fill, the same flag without DOT_SINGLE_REGION, then a least size above the largest in one
    // direction and in the other. The last two are refused although DOT_USE_SIZE is not set.
    const tagDOTREMOVE bad[] = {{31, 0, 1, 1, 2, 2, nullptr, nullptr},
                                {32, 0x40, 1, 1, 2, 2, nullptr, nullptr},
                                {32, DOT_YORL_REGION | DOT_SINGLE_REGION, 1, 1, 2, 2, nullptr, nullptr},
                                {32, DOT_YORL_REGION, 1, 1, 2, 2, &out, nullptr},
                                {32, 0, 3, 1, 2, 2, nullptr, nullptr},
                                {32, 0, 1, 3, 2, 2, nullptr, nullptr}};
    for (const auto &r : bad) {
        // The call takes a record it may write to, such as hRgn, so the const entry is copied
        // first.
        tagDOTREMOVE copy = r;
        EXPECT_EQ(Y_DotRemoveBitmap(c.get(), &copy, nullptr, nullptr), YX_ERR_PARAMETER) << r.uStructSize << " " << r.uFlags;
    }
    EXPECT_EQ(doct::ReadPage(c.get()).px, page.px);
    Bitmap g;
    ipt::MakeGray8(g, 4, 4, std::vector<uint8_t>(16, 0));
    EXPECT_EQ(Y_DotRemoveBitmap(g.get(), nullptr, nullptr, nullptr), YX_ERR_BPP);
    EXPECT_EQ(Y_DotRemoveBitmap(nullptr, nullptr, nullptr, nullptr), YX_ERR_BITMAP);
}

// The single region equals the pixels removed (before/after), holes of the
// objects included; the same when the page must stay untouched.
TEST_F(FinderFixture, SingleRegionCoversWhatWasRemoved) {
    Bitmap ref;
    doct::MakePage(ref, page, 2);
    // The reference run and the four passes share these limits and flags; only the way the result
    // is handed back differs. Copies are used because a call writes its region into the record.
    tagDOTREMOVE base{32, DOT_USE_SIZE | DOT_USE_DIAGONALS, 1, 1, 40, 40, nullptr, nullptr};
    tagDOTREMOVE r0 = base;
    ASSERT_EQ(Y_DotRemoveBitmap(ref.get(), &r0, nullptr, nullptr), YX_OK);
    const Mask after = doct::ReadPage(ref.get());
    // Taken while ref is alive. It still exists at the second count, so it cancels out and only
    // the passes are measured.
    const auto before = doct::Live();
    for (bool unchanged : {false, true})
        for (bool record : {false, true}) {
            SCOPED_TRACE(testing::Message() << unchanged << " " << record);
            Bitmap b;
            doct::MakePage(b, page, 2);
            struct_YORL_Bitmap holder{};
            tagDOTREMOVE r = base;
            r.uFlags |= DOT_SINGLE_REGION | (unchanged ? DOT_IMAGE_UNCHANGED : 0u) | (record ? DOT_YORL_REGION : 0u);
            // DOT_YORL_REGION is refused without a record to fill, so flag and pointer are set
            // together.
            r.pBitmapRegion = record ? &holder : nullptr;
            // keep the first object: it stays out of the region
            Reports rep;
            // Only the first report is answered with 2; later ones fall back to 1. At least three
            // objects are required below, so the region has something to hold besides the one left
            // out.
            rep.answers = {2};
            ASSERT_EQ(Y_DotRemoveBitmap(b.get(), &r, Reports::Callback, &rep), YX_OK);
            ASSERT_GE(rep.objects.size(), 3u);
            const RECT kept = rep.objects[0].box;
            EXPECT_EQ(doct::ReadPage(b.get()).px == page.px, unchanged);
            if (record) {
                // The region goes to one place: with a record to fill, hRgn stays null.
                EXPECT_EQ(r.hRgn, nullptr);
                ASSERT_NE(holder.pRgn, nullptr);
                // The record points at the pixels of b and holds no copy, so it has to be used
                // before b goes away.
                EXPECT_EQ(holder.pData, b->pData);
            } else {
                ASSERT_NE(r.hRgn, nullptr);
            }
            for (int y = 0; y < page.h; ++y)
                for (int x = 0; x < page.w; ++x) {
                    // Removal is judged by the reference run, because in the unchanged passes b
                    // itself shows no difference.
                    const bool removed = page.at(y, x) && !after.at(y, x);
                    const bool inKept = x >= kept.left && x < kept.right && y >= kept.top && y < kept.bottom;
                    // The argument order differs: Y_IsPtInBitmapRgn takes row then column,
                    // PtInRegion takes x then y.
                    const bool in = record ? Y_IsPtInBitmapRgn(&holder, y, x) != 0 : PtInRegion(r.hRgn, x, y) != 0;
                    // Pixels inside the kept box are skipped: the reference run removed that
                    // object, but this run did not.
                    if (removed && !inKept) ASSERT_TRUE(in) << x << "," << y;
                    // White pixels outside the removed set are not tested, since holes of removed
                    // objects belong to the region.
                    if (!removed && page.at(y, x)) ASSERT_FALSE(in) << x << "," << y;  // black and kept
                }
            if (record) Y_FreeBitmapRgn(&holder);
            else DeleteObject(reinterpret_cast<HGDIOBJ>(r.hRgn));
        }
    const auto afterLive = doct::Live();
    EXPECT_EQ(afterLive.nGdiObjects, before.nGdiObjects);
    EXPECT_EQ(afterLive.nGlobalBlocks, before.nGlobalBlocks);
}

TEST(InvertedText, BannersAreInvertedSolidBlocksLeft) {
    // a page with a black banner of white words (pnminvert of text) and a solid block
    ipt::ScratchDir dir;
    // The padding is white before the inversion, so it becomes a black border 4 pixels wide around
    // the white words.
    ASSERT_TRUE(ipt::Run("pbmtext -builtin fixed 'INVERTED WORDS' | pamenlarge 2 | pnmpad -white -left 4 -right 4 "
                         "-top 4 -bottom 4 | pnminvert > " + dir.File("banner.pbm")));
    const Mask banner = doct::LoadPbm(dir.File("banner.pbm"));
    Mask m = doct::Blank(400, 300);
    for (int y = 0; y < banner.h; ++y)
        for (int x = 0; x < banner.w; ++x) m.at(40 + y, 30 + x) = banner.at(y, x);
    // The block measures 80 by 50, large enough for the size limits below, so its share of black
    // is what keeps it from being inverted.
    for (int y = 150; y < 200; ++y)
        for (int x = 100; x < 180; ++x) m.at(y, x) = 1;
    for (int polarity : {1, 2}) {
        SCOPED_TRACE(polarity);
        Bitmap b;
        doct::MakePage(b, m, polarity);
        // The least sizes are 50 and 30, and the share of black must lie between 60 and 95
        // percent.
        tagINVERTEDTEXT r{32, INVERTEDTEXT_SINGLE_REGION, 400 / 8, 300 / 10, 60, 95, nullptr, nullptr};
        ASSERT_EQ(Y_InvertedTextBitmap(b.get(), &r, nullptr, nullptr), YX_OK);
        const Mask got = doct::ReadPage(b.get());
        for (int y = 0; y < banner.h; ++y)
            for (int x = 0; x < banner.w; ++x) ASSERT_EQ(got.at(40 + y, 30 + x), !banner.at(y, x)) << x << "," << y;
        EXPECT_EQ(got.at(170, 140), 1);  // 100 % black: left alone
        ASSERT_NE(r.hRgn, nullptr);
        RECT box{};
        // The region must cover the whole banner with its border, starting where it was pasted at
        // (30, 40).
        GetRgnBox(r.hRgn, &box);
        EXPECT_EQ(box.left, 30);
        EXPECT_EQ(box.top, 40);
        EXPECT_EQ(box.right, 30 + banner.w);
        EXPECT_EQ(box.bottom, 40 + banner.h);
        DeleteObject(reinterpret_cast<HGDIOBJ>(r.hRgn));
    }
    // image unchanged: nothing inverted, the region still holds the banner;
    // a callback answering 2 keeps it out
    Bitmap b;
    // One bitmap serves both calls below. The second can start from the original page because the
    // first leaves the pixels alone.
    doct::MakePage(b, m, 2);
    tagINVERTEDTEXT r{32, INVERTEDTEXT_SINGLE_REGION | INVERTEDTEXT_IMAGE_UNCHANGED, 50, 30, 60, 95, nullptr, nullptr};
    ASSERT_EQ(Y_InvertedTextBitmap(b.get(), &r, nullptr, nullptr), YX_OK);
    EXPECT_EQ(doct::ReadPage(b.get()).px, m.px);
    ASSERT_NE(r.hRgn, nullptr);
    EXPECT_TRUE(PtInRegion(r.hRgn, 31, 41));
    DeleteObject(reinterpret_cast<HGDIOBJ>(r.hRgn));
    tagINVERTEDTEXT k{32, INVERTEDTEXT_SINGLE_REGION, 50, 30, 60, 95, nullptr, nullptr};
    // The lambda captures nothing, so it converts to the plain callback pointer.
    auto keep = [](HRGN, RECT *, int, int, void *) { return 2; };
    ASSERT_EQ(Y_InvertedTextBitmap(b.get(), &k, keep, nullptr), YX_OK);
    EXPECT_EQ(doct::ReadPage(b.get()).px, m.px);
    RECT box{};
    // With the banner kept, a region still comes back, but an empty one, and it has to be deleted
    // all the same.
    EXPECT_EQ(GetRgnBox(k.hRgn, &box), NULLREGION);
    DeleteObject(reinterpret_cast<HGDIOBJ>(k.hRgn));
    // record checks
    tagINVERTEDTEXT bad{32, 0, 0, 30, 60, 95, nullptr, nullptr};
    EXPECT_EQ(Y_InvertedTextBitmap(b.get(), &bad, nullptr, nullptr), YX_ERR_PARAMETER);
    bad = {32, 0, 5, 5, 80, 70, nullptr, nullptr};
    EXPECT_EQ(Y_InvertedTextBitmap(b.get(), &bad, nullptr, nullptr), YX_ERR_PARAMETER);
    bad = {32, 0x20, 5, 5, 60, 95, nullptr, nullptr};
    EXPECT_EQ(Y_InvertedTextBitmap(b.get(), &bad, nullptr, nullptr), YX_ERR_PARAMETER);
}

} // namespace

} // namespace finder_test
