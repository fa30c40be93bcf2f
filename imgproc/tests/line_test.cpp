// Line removal on pages of rules, steps, gaps, crossing strokes and text:
// removed pixels lie in OpenCV's opening with a long line element, crossing
// strokes keep their pixels, and the stated cases.
#include "doc_testkit.h"

// own namespace: the tests of a program are compiled as one unit
namespace line_test {

namespace {

using doct::Mask;
using ipt::Bitmap;

// page: rules; open_h/open_v: cv2 openings with 1x41 and 41x1 lines.
const char *kPages = R"PY(
import sys, subprocess, numpy as np, cv2
d = sys.argv[1]
h, w = 240, 400
m = np.zeros((h, w), np.uint8)
t = subprocess.run(['sh', '-c', 'pbmtext -builtin fixed "Rules" | pamenlarge 2 | pnmtoplainpnm'],
                   capture_output=True, text=True, check=True).stdout.split()
tw, th = int(t[1]), int(t[2])
m[180:180 + th, 250:250 + tw] = np.array([int(c) for c in ''.join(t[3:])], np.uint8).reshape(th, tw)
m[50:52, 10:390] = 1            # a 2-pixel rule...
m[40:61, 200:204] = 1           # ...crossed by a 21-pixel stroke
for k in range(3):              # a rule stepping down a row every 100 columns
    m[100 + k:102 + k, 20 + 100 * k:120 + 100 * k] = 1
m[150:152, 10:150] = 1; m[150:152, 152:300] = 1    # broken by 2 columns
m[200:202, 10:100] = 1; m[200:202, 105:200] = 1    # broken by 5
m[20:22, 300:330] = 1           # too short
m[30:200, 380:382] = 1          # a vertical rule
open(d + '/page.pbm', 'wb').write(b'P4\n%d %d\n' % (w, h) + np.packbits(m, axis=1).tobytes())
oh = cv2.morphologyEx(m, cv2.MORPH_OPEN, np.ones((1, 41), np.uint8))
ov = cv2.morphologyEx(m, cv2.MORPH_OPEN, np.ones((41, 1), np.uint8))
open(d + '/open_h.pbm', 'wb').write(b'P4\n%d %d\n' % (w, h) + np.packbits(oh, axis=1).tobytes())
open(d + '/open_v.pbm', 'wb').write(b'P4\n%d %d\n' % (w, h) + np.packbits(ov, axis=1).tobytes())
)PY";

// The masks are made once for the suite and shared by its tests, which may read them but must not
// write them: a changed page would alter the tests that run later. page is the input, while openH
// and openV mark where long horizontal and vertical runs lie.
struct LineFixture : testing::Test {
    static inline Mask page, openH, openV;
    static void SetUpTestSuite() {
        ipt::ScratchDir dir;
        ipt::WriteFile(dir.File("pages.py"), kPages);
        ipt::Run(std::string(ipt::Python()) + " " + dir.File("pages.py") + " " + dir.path);
        // The masks are read into memory here because dir is local to this function and its files
        // are not used again once it returns.
        page = doct::LoadPbm(dir.File("page.pbm"));
        openH = doct::LoadPbm(dir.File("open_h.pbm"));
        openV = doct::LoadPbm(dir.File("open_v.pbm"));
    }
};

struct Lines {
    struct L {
        int row, col, length;
    };
    std::vector<L> all;
    // 1 lets the search go on; a test sets 0 to stop it.
    int answer = 1;
    // u carries the Lines object given as the last argument of Y_LineRemoveBitmap. A region handed
    // over in h belongs to the callback, so it is deleted here; if kept, it would raise the GDI
    // object count that RemovedPixelsLieInTheOpening compares at its end. The test of h covers
    // calls that bring no region.
    static int Callback(HRGN h, int row, int col, int length, void *u) {
        auto *s = static_cast<Lines *>(u);
        s->all.push_back({row, col, length});
        if (h) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
        return s->answer;
    }
};

TEST_F(LineFixture, RemovedPixelsLieInTheOpening) {
    ASSERT_EQ(page.w, 400);
    // Taken before the first bitmap exists. Each pass gives up its bitmap and its regions, so the
    // counts must be the same after the loops.
    const auto before = doct::Live();
    for (int polarity : {1, 2})
        for (uint32_t flags : {0u, uint32_t(LINE_REMOVE_ENTIRE)})
            for (uint32_t dir : {LINEREMOVE_HORIZONTAL, LINEREMOVE_VERTICAL}) {
                SCOPED_TRACE(testing::Message() << polarity << " " << flags << " " << dir);
                const Mask &open = dir == LINEREMOVE_HORIZONTAL ? openH : openV;
                Bitmap b;
                doct::MakePage(b, page, polarity, polarity == 1);
                tagLINEREMOVE r{44, flags | LINE_CALLBACK_REGION, 50, 4, 10, 10, 0, 0, dir, nullptr, nullptr};
                Lines ls;
                ASSERT_EQ(Y_LineRemoveBitmap(b.get(), &r, Lines::Callback, &ls), YX_OK);
                const Mask got = doct::ReadPage(b.get());
                size_t removed = 0;
                for (int y = 0; y < page.h; ++y)
                    for (int x = 0; x < page.w; ++x)
                        if (page.at(y, x) && !got.at(y, x)) {
                            ++removed;
                            // Columns 200 to 203 are the crossing stroke. Its width of 4 and
                            // height of 21 are below the 41 of the line elements, so off the
                            // rule's rows it is in neither opening, and with LINE_REMOVE_ENTIRE
                            // its pixels are exempted.
                            ASSERT_TRUE(open.at(y, x) || (flags && x >= 200 && x < 204)) << x << "," << y;
                        }
                // Guards against a call that removes nothing, which would pass the loop above
                // without testing it.
                EXPECT_GT(removed, 0u);
                if (dir == LINEREMOVE_HORIZONTAL) {
                    // the stroke keeps its pixels across the rule unless the whole line goes
                    EXPECT_EQ(got.at(50, 201), flags ? 0 : 1);
                    // Row 45 is five rows above the rule, so this part of the stroke stays with
                    // either flag value.
                    EXPECT_EQ(got.at(45, 201), 1);
                    EXPECT_EQ(got.at(50, 150), 0);
                    EXPECT_EQ(got.at(101, 150), 0);  // the steps are followed
                    EXPECT_EQ(got.at(103, 250), 0);
                    // Columns 60 and 250 lie on either side of the 2-column break, so both parts
                    // must go even with no gap allowed.
                    EXPECT_EQ(got.at(150, 60), 0);
                    EXPECT_EQ(got.at(150, 250), 0);
                    EXPECT_EQ(got.at(20, 310), 1);   // too short
                    EXPECT_EQ(got.at(100, 381), 1);  // vertical
                    for (int y = 180; y < 200; ++y)
                        for (int x = 250; x < 330; ++x) ASSERT_EQ(got.at(y, x), page.at(y, x)) << x << "," << y;
                } else {
                    EXPECT_EQ(got.at(100, 381), 0);
                    EXPECT_EQ(got.at(50, 150), 1);
                    ASSERT_FALSE(ls.all.empty());
                    bool found = false;
                    // The vertical rule fills rows 30 to 199 and columns 380 and 381, so it is
                    // reported by its top row, its left column and a length of 200 - 30 = 170. One
                    // match among all reported lines is enough.
                    for (const auto &l : ls.all) found |= l.row == 30 && l.col == 380 && l.length == 170;
                    EXPECT_TRUE(found);
                }
            }
    EXPECT_EQ(doct::Live().nGdiObjects, before.nGdiObjects);
    EXPECT_EQ(doct::Live().nGlobalBlocks, before.nGlobalBlocks);
}

TEST_F(LineFixture, GapsAreBridgedUpToTheirLength) {
    // a gap of 3 bridges the break of 2 (one line) but not that of 5 (two)
    Bitmap b;
    doct::MakePage(b, page, 2);
    // The 3 is the allowed gap, in force because LINE_USE_GAP is set. The blank columns 150 and
    // 151 fit in it, the five from 100 to 104 do not.
    tagLINEREMOVE r{44, LINE_USE_GAP, 50, 4, 10, 10, 3, 0, LINEREMOVE_HORIZONTAL, nullptr, nullptr};
    Lines ls;
    ASSERT_EQ(Y_LineRemoveBitmap(b.get(), &r, Lines::Callback, &ls), YX_OK);
    int n150 = 0, n200 = 0;
    // Lines are told apart by their reported top row, so a rule that stays split at its break adds
    // one to its counter for each part.
    for (const auto &l : ls.all) n150 += l.row == 150, n200 += l.row == 200;
    EXPECT_EQ(n150, 1);
    EXPECT_EQ(n200, 2);
    const Mask got = doct::ReadPage(b.get());
    // The sum is 0 just when all four samples are gone, one on each side of both breaks: a rule
    // that is not bridged is still removed in its two parts.
    EXPECT_EQ(got.at(150, 60) + got.at(150, 250) + got.at(200, 50) + got.at(200, 150), 0);
    // without gaps the break of 2 makes two lines
    Bitmap c;
    doct::MakePage(c, page, 2);
    // The gap is still 3, but with LINE_USE_GAP off it has no effect.
    tagLINEREMOVE none{44, 0, 50, 4, 10, 10, 3, 0, LINEREMOVE_HORIZONTAL, nullptr, nullptr};
    Lines l2;
    ASSERT_EQ(Y_LineRemoveBitmap(c.get(), &none, Lines::Callback, &l2), YX_OK);
    n150 = 0;
    for (const auto &l : l2.all) n150 += l.row == 150;
    EXPECT_EQ(n150, 2);
}

TEST_F(LineFixture, RegionsAnswersAndChecks) {
    for (bool record : {false, true}) {
        Bitmap b;
        doct::MakePage(b, page, 2);
        struct_YORL_Bitmap holder{};
        // One region for all lines is asked for and the pixels are left alone. record chooses
        // where it is returned: in holder through the last member, or as a Windows region in
        // r.hRgn.
        tagLINEREMOVE r{44, LINE_SINGLE_REGION | LINE_IMAGE_UNCHANGED | (record ? LINE_YORL_REGION : 0u), 50, 4, 10,
                        10, 0, 0, LINEREMOVE_HORIZONTAL, nullptr, record ? &holder : nullptr};
        ASSERT_EQ(Y_LineRemoveBitmap(b.get(), &r, nullptr, nullptr), YX_OK);
        EXPECT_EQ(doct::ReadPage(b.get()).px, page.px);
        // The two queries take their coordinates in opposite order, row first for the bitmap
        // region and x first for PtInRegion; the lambda hides that from the checks below.
        auto in = [&](int y, int x) {
            return record ? Y_IsPtInBitmapRgn(&holder, y, x) != 0 : PtInRegion(r.hRgn, x, y) != 0;
        };
        EXPECT_TRUE(in(50, 100));
        EXPECT_TRUE(in(51, 300));
        EXPECT_FALSE(in(45, 201));
        EXPECT_FALSE(in(185, 260));
        // The region belongs to the caller after the call, and its kind decides how it is
        // released.
        if (record) Y_FreeBitmapRgn(&holder);
        else DeleteObject(reinterpret_cast<HGDIOBJ>(r.hRgn));
    }
    // a stop answer in the vertical search
    Bitmap b;
    doct::MakePage(b, page, 2);
    tagLINEREMOVE v{44, 0, 50, 4, 10, 10, 0, 0, LINEREMOVE_VERTICAL, nullptr, nullptr};
    Lines stop;
    stop.answer = 0;
    // The callback's 0 comes back as the result, and the page must come back whole: a bitmap left
    // turned on its side would be 240 wide instead of 400.
    EXPECT_EQ(Y_LineRemoveBitmap(b.get(), &v, Lines::Callback, &stop), 0);
    EXPECT_EQ(b->nWidth, 400);
    EXPECT_EQ(doct::ReadPage(b.get()).px, page.px);
    // The records follow the pattern 44, 0, 50, 4, 10, 10, 0, 0, 1 and spoil one point each, such
    // as a size of 43, a negative gap or variance under its own flag, a direction of 3, or
    // LINE_YORL_REGION with no holder to write to.
    const tagLINEREMOVE bad[] = {
        {43, 0, 50, 4, 10, 10, 0, 0, 1, nullptr, nullptr},  {44, 0x100, 50, 4, 10, 10, 0, 0, 1, nullptr, nullptr},
        {44, 0, 0, 4, 10, 10, 0, 0, 1, nullptr, nullptr},   {44, 0, 50, 0, 10, 10, 0, 0, 1, nullptr, nullptr},
        {44, 0, 50, 101, 10, 10, 0, 0, 1, nullptr, nullptr}, {44, LINE_USE_GAP, 50, 4, 10, 10, -1, 0, 1, nullptr, nullptr},
        {44, LINE_USE_VARIANCE, 50, 4, 10, 10, 0, -1, 1, nullptr, nullptr},
        {44, 0, 50, 4, 10, 101, 0, 0, 1, nullptr, nullptr}, {44, 0, 50, 4, 10, 10, 0, 0, 3, nullptr, nullptr},
        {44, LINE_YORL_REGION, 50, 4, 10, 10, 0, 0, 1, nullptr, nullptr}};
    for (const auto &r : bad) {
        // The call takes a record it can write to, as it does with hRgn above, so a constant entry
        // has to be copied first.
        tagLINEREMOVE copy = r;
        EXPECT_EQ(Y_LineRemoveBitmap(b.get(), &copy, nullptr, nullptr), YX_ERR_PARAMETER) << r.uStructSize << " "
                                                                                          << r.uFlags;
    }
    // variance: a rule thickened where it touches text keeps the bump
    Mask m = doct::Blank(200, 40);
    for (int x = 10; x < 190; ++x) m.at(20, x) = m.at(21, x) = 1;
    // The bump is 6 columns wide and 4 rows high and sits on the rule, so columns 90 to 95 are 6
    // pixels thick where the rest of the rule is 2.
    for (int x = 90; x < 96; ++x)
        for (int y = 16; y < 20; ++y) m.at(y, x) = 1;
    Bitmap t;
    doct::MakePage(t, m, 2);
    tagLINEREMOVE var{44, LINE_USE_VARIANCE, 50, 4, 10, 10, 0, 1, 1, nullptr, nullptr};
    ASSERT_EQ(Y_LineRemoveBitmap(t.get(), &var, nullptr, nullptr), YX_OK);
    const Mask got = doct::ReadPage(t.get());
    EXPECT_EQ(got.at(20, 50), 0);
    EXPECT_EQ(got.at(17, 92), 1);
    // Row 21 belongs to the rule itself, yet under the bump it stays too.
    EXPECT_EQ(got.at(21, 92), 1);
}

} // namespace

} // namespace line_test
