// Border removal on pages of text framed by jittered black bands drawn by
// numpy: what is removed equals the drawn bands; side mapping, answers and
// the single region.
#include "doc_testkit.h"

namespace {

using doct::Mask;
using ipt::Bitmap;

// text.pbm: text in the middle; page.pbm: the same with bands whose widths
// jitter within the variance; a stroke leaves the left band on row 100.
const char *kPages = R"PY(
import sys, subprocess, numpy as np
d = sys.argv[1]
t = subprocess.run(['sh', '-c', 'pbmtext -builtin fixed "BORDER TEST" | pamenlarge 3 | pnmtoplainpnm'],
                   capture_output=True, text=True, check=True).stdout.split()
tw, th = int(t[1]), int(t[2])
txt = np.array([int(c) for c in ''.join(t[3:])], np.uint8).reshape(th, tw)
h, w = 240, 360
text = np.zeros((h, w), np.uint8)
text[100:100 + th, 40:40 + tw] = txt
rng = np.random.default_rng(4)
page = text.copy()
for y in range(h):
    page[y, :12 + rng.integers(0, 4)] = 1
    page[y, w - 8 - rng.integers(0, 3):] = 1
for x in range(w):
    page[:10 + rng.integers(0, 3), x] = 1
    page[h - 6 - rng.integers(0, 3):, x] = 1
page[5, 14:16] = 0          # a break within the noise length
def save(name, a):
    open(d + '/' + name, 'wb').write(b'P4\n%d %d\n' % (w, h) + np.packbits(a, axis=1).tobytes())
save('text.pbm', text)
save('page.pbm', page)
stroke = page.copy()
stroke[60, :60] = 1
save('stroke.pbm', stroke)
)PY";

// The three pages are drawn and loaded once for the suite and then shared, so a test must treat
// these masks as read-only. Each test builds its own Bitmap from a mask and lets the removal
// change that copy.
struct BorderFixture : testing::Test {
    static inline Mask text, page, stroke;
    static void SetUpTestSuite() {
        ipt::ScratchDir dir;
        ipt::WriteFile(dir.File("pages.py"), kPages);
        ipt::Run(std::string(ipt::Python()) + " " + dir.File("pages.py") + " " + dir.path);
        text = doct::LoadPbm(dir.File("text.pbm"));
        page = doct::LoadPbm(dir.File("page.pbm"));
        stroke = doct::LoadPbm(dir.File("stroke.pbm"));
    }
};

// Records each callback in order, so sides[i] and boxes[i] describe the same band. A fresh one is
// needed per call because nothing clears the vectors.
struct Sides {
    std::vector<uint32_t> sides;
    std::vector<RECT> boxes;
    // Bit mask of sides whose bands are to stay; with 0 each band is given up for removal.
    uint32_t keep = 0;
    static int Callback(HRGN h, uint32_t side, RECT *box, void *u) {
        auto *s = static_cast<Sides *>(u);
        s->sides.push_back(side);
        s->boxes.push_back(*box);
        // The callback owns the region it is handed. Without this delete, the GDI object count
        // compared at the end of BandsAreRemovedInEveryForm would grow.
        if (h) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
        return side & s->keep ? 2 : 1;
    }
};

TEST_F(BorderFixture, BandsAreRemovedInEveryForm) {
    ASSERT_EQ(page.w, 360);
    // Taken before the first bitmap exists. Each pass destroys its own bitmap, so equal counts at
    // the end mean that neither the removal nor the callback left a handle or global block behind.
    const auto before = doct::Live();
    for (int polarity : {1, 2})
        for (bool compressed : {false, true})
            for (int vp : {TOP_LEFT, BOTTOM_LEFT, TOP_RIGHT}) {
                SCOPED_TRACE(testing::Message() << polarity << " " << compressed << " " << vp);
                Bitmap b;
                // TOP_RIGHT pages are laid out as TOP_LEFT and merely relabelled on the next line,
                // so the removal sees a mirrored view of the same stored pixels.
                doct::MakePage(b, page, polarity, compressed, vp == TOP_RIGHT ? TOP_LEFT : vp);
                b->nViewPerspective = vp;
                Sides s;
                tagBORDERREMOVE r{32, BORDER_CALLBACK_REGION | BORDER_USE_VARIANCE, BORDER_ALL, 20, 3, 3, nullptr,
                                  nullptr};
                ASSERT_EQ(Y_BorderRemoveBitmap(b.get(), &r, Sides::Callback, &s), YX_OK);
                // Put back the perspective the page was laid out with; otherwise ReadPage would
                // read the relabelled page mirrored and it could not match text.
                b->nViewPerspective = vp == TOP_RIGHT ? TOP_LEFT : vp;
                EXPECT_EQ(doct::ReadPage(b.get()).px, text.px);
                // One call per side: the two-pixel break in the top band at row 5 must not split
                // it into two reports.
                EXPECT_EQ(s.sides.size(), 4u);
            }
    EXPECT_EQ(doct::Live().nGdiObjects, before.nGdiObjects);
    EXPECT_EQ(doct::Live().nGlobalBlocks, before.nGlobalBlocks);
}

TEST_F(BorderFixture, StrokeTouchingTheBandIsCutBack) {
    Bitmap b;
    doct::MakePage(b, stroke, 2);
    // A null record and a null callback are accepted, and the bands on all four sides still go.
    ASSERT_EQ(Y_BorderRemoveBitmap(b.get(), nullptr, nullptr, nullptr), YX_OK);
    // On row 60 the left band is 12 to 15 pixels wide and the stroke runs to column 59. The checks
    // start at 20 to stay clear of the jittered edge, and columns 1 to 19 are left unchecked.
    const Mask got = doct::ReadPage(b.get());
    // the band's own pixels on that row go, the stroke beyond them stays
    for (int x = 20; x < 60; ++x) EXPECT_EQ(got.at(60, x), 1) << x;
    EXPECT_EQ(got.at(60, 0), 0);
    for (int y = 0; y < got.h; ++y)
        if (y != 60)
            for (int x = 0; x < got.w; ++x) ASSERT_EQ(got.at(y, x), text.at(y, x)) << x << "," << y;
}

TEST_F(BorderFixture, SidesAnswersAndRegions) {
    // viewed left of a TOP_RIGHT bitmap is the stored right
    {
        Bitmap b;
        doct::MakePage(b, page, 2);
        b->nViewPerspective = TOP_RIGHT;
        Sides s;
        tagBORDERREMOVE r{32, 0, BORDER_LEFT, 20, 3, 3, nullptr, nullptr};
        ASSERT_EQ(Y_BorderRemoveBitmap(b.get(), &r, Sides::Callback, &s), YX_OK);
        ASSERT_EQ(s.sides, std::vector<uint32_t>{BORDER_LEFT});
        // The box is in stored coordinates, not viewed ones: the right band starts between columns
        // 350 and 352 and ends at 360, although the side is reported as BORDER_LEFT.
        EXPECT_EQ(s.boxes[0].right, 360);
        EXPECT_GT(s.boxes[0].left, 200);
        b->nViewPerspective = TOP_LEFT;
        const Mask got = doct::ReadPage(b.get());
        EXPECT_EQ(got.at(120, 355), 0);
        EXPECT_EQ(got.at(120, 2), 1);
    }
    // answer 2 for the left band keeps it; the right one goes
    {
        Bitmap b;
        doct::MakePage(b, page, 1);
        Sides s;
        s.keep = BORDER_LEFT;
        tagBORDERREMOVE r{32, 0, BORDER_LEFT | BORDER_RIGHT, 20, 3, 3, nullptr, nullptr};
        ASSERT_EQ(Y_BorderRemoveBitmap(b.get(), &r, Sides::Callback, &s), YX_OK);
        const Mask got = doct::ReadPage(b.get());
        EXPECT_EQ(got.at(120, 2), 1);
        EXPECT_EQ(got.at(120, 357), 0);
    }
    // the single region is what was removed (both forms); with the page
    // untouched the corners, found only once a side is gone, stay out
    for (bool unchanged : {false, true})
        for (bool record : {false, true}) {
            SCOPED_TRACE(testing::Message() << unchanged << " " << record);
            Bitmap b;
            doct::MakePage(b, page, 2);
            struct_YORL_Bitmap holder{};
            tagBORDERREMOVE r{32, BORDER_SINGLE_REGION | (unchanged ? BORDER_IMAGE_UNCHANGED : 0u) |
                                      (record ? BORDER_YORL_REGION : 0u),
                              BORDER_ALL, 20, 3, 3, nullptr, record ? &holder : nullptr};
            ASSERT_EQ(Y_BorderRemoveBitmap(b.get(), &r, nullptr, nullptr), YX_OK);
            const Mask got = doct::ReadPage(b.get());
            EXPECT_EQ(got.px == page.px, unchanged);
            for (int y = 0; y < page.h; ++y)
                for (int x = 0; x < page.w; ++x) {
                    // A band pixel is one set in page but not in text, so the expected region
                    // needs no separate drawing.
                    const bool band = page.at(y, x) && !text.at(y, x);
                    // The two lookups take their coordinates in opposite order: row first for the
                    // bitmap region, x first for the GDI region.
                    const bool in = record ? Y_IsPtInBitmapRgn(&holder, y, x) != 0 : PtInRegion(r.hRgn, x, y) != 0;
                    if (!unchanged && page.at(y, x)) ASSERT_EQ(in, band) << x << "," << y;
                    // Weaker than the check above: no text pixel may be in the region, but band
                    // pixels may be missing from it.
                    if (unchanged && page.at(y, x)) ASSERT_TRUE(!in || band) << x << "," << y;
                }
            // A point well inside the left band. An empty region would pass the unchanged check,
            // and this rules it out.
            const bool mid = record ? Y_IsPtInBitmapRgn(&holder, 120, 3) != 0 : PtInRegion(r.hRgn, 3, 120) != 0;
            EXPECT_TRUE(mid);
            // Either form of the region belongs to the caller once the call returns.
            if (record) Y_FreeBitmapRgn(&holder);
            else DeleteObject(reinterpret_cast<HGDIOBJ>(r.hRgn));
        }
    // a stop answer keeps everything of that pass
    {
        Bitmap b;
        doct::MakePage(b, page, 2);
        auto stop = [](HRGN, uint32_t, RECT *, void *) { return 0; };
        // The callback's 0 is also what the call returns.
        EXPECT_EQ(Y_BorderRemoveBitmap(b.get(), nullptr, stop, nullptr), 0);
        EXPECT_EQ(doct::ReadPage(b.get()).px, page.px);
    }
    // a percent limit below the bands' widths finds none
    {
        Bitmap b;
        doct::MakePage(b, page, 2);
        // 2 percent of the 360 columns is about 7, while the left band is at least 12 wide on
        // every row.
        tagBORDERREMOVE r{32, 0, BORDER_LEFT, 2, 3, 3, nullptr, nullptr};
        ASSERT_EQ(Y_BorderRemoveBitmap(b.get(), &r, nullptr, nullptr), YX_OK);
        EXPECT_EQ(doct::ReadPage(b.get()).px, page.px);
    }
    Bitmap b;
    doct::MakePage(b, page, 2);
    // Each entry departs from a valid record in one respect: structure size, an unaccepted flag, a
    // bitmap region requested with no holder, a side bit above 15, a percentage of 0 or 101, and a
    // negative value in either of the last two numbers.
    const tagBORDERREMOVE bad[] = {{31, 0, 15, 20, 3, 3, nullptr, nullptr}, {32, 0x1, 15, 20, 3, 3, nullptr, nullptr},
                                   {32, BORDER_YORL_REGION, 15, 20, 3, 3, nullptr, nullptr},
                                   {32, 0, 16, 20, 3, 3, nullptr, nullptr},  {32, 0, 15, 0, 3, 3, nullptr, nullptr},
                                   {32, 0, 15, 101, 3, 3, nullptr, nullptr}, {32, 0, 15, 20, -1, 3, nullptr, nullptr},
                                   {32, 0, 15, 20, 3, -1, nullptr, nullptr}};
    for (const auto &r : bad) {
        // The call takes a writable record, in which it can also return a region, so the const
        // table entry is copied first.
        tagBORDERREMOVE copy = r;
        EXPECT_EQ(Y_BorderRemoveBitmap(b.get(), &copy, nullptr, nullptr), YX_ERR_PARAMETER) << r.uStructSize << " "
                                                                                            << r.uFlags;
    }
}

} // namespace
