// Hole-punch removal on 150-dpi pages with punch marks drawn by
// ImageMagick: the removed pixels are the drawn discs, and the count rules.
#include "doc_testkit.h"

#include <map>

// own namespace: the tests of a program are compiled as one unit
namespace holepunch_test {

namespace {

using doct::Mask;
using ipt::Bitmap;

// Pages of a bar near the middle and discs of radius 17 (centres as
// viewed), drawn by numpy in one run (ImageMagick takes a second a page).
const char *kPages = R"PY(
import sys, numpy as np
d = sys.argv[1]
specs = {'text': [], 'three': [(40, 150), (40, 400), (40, 650)], 'two': [(40, 150), (40, 650)],
         'four': [(40, 100), (40, 300), (40, 500), (40, 700)], 'ring': [(40, 150), (40, 400)],
         'top': [(100, 40), (300, 40), (500, 40)]}
for name, discs in specs.items():
    yy, xx = np.mgrid[0:800, 0:600]
    m = np.zeros((800, 600), np.uint8)
    for x, y in discs:
        m[(xx - x) ** 2 + (yy - y) ** 2 <= 17 * 17] = 1
    if name == 'ring':
        r2 = (xx - 40) ** 2 + (yy - 650) ** 2
        m[(r2 <= 17 * 17) & (r2 >= 13 * 13)] = 1
    m[300:321, 250:401] = 1
    open(d + '/' + name + '.pbm', 'wb').write(b'P4\n600 800\n' + np.packbits(m, axis=1).tobytes())
)PY";

struct PageSet {
    std::map<std::string, Mask> pages;
    PageSet() {
        ipt::ScratchDir dir;
        ipt::WriteFile(dir.File("pages.py"), kPages);
        EXPECT_TRUE(ipt::Run(std::string(ipt::Python()) + " " + dir.File("pages.py") + " " + dir.path));
        for (const char *name : {"text", "three", "two", "four", "ring", "top"})
            pages[name] = doct::LoadPbm(dir.File(std::string(name) + ".pbm"));
    }
};

const Mask &Page(const std::string &name) {
    static PageSet set;
    return set.pages[name];
}

struct Holes {
    std::vector<RECT> boxes;
    std::vector<int> index, total;
    int answerFor = -1, answer = 1;
    static int Callback(HRGN h, RECT *r, int i, int n, int, int, void *u) {
        auto *k = static_cast<Holes *>(u);
        k->boxes.push_back(*r);
        k->index.push_back(i);
        k->total.push_back(n);
        if (h) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
        return i == k->answerFor ? k->answer : 1;
    }
};

TEST(HolePunch, ThreeMarksAlongTheLeftEdgeAreWhitened) {
    const Mask &page = Page("three");
    const Mask &text = Page("text");
    const auto before = doct::Live();
    for (int polarity : {1, 2})
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(testing::Message() << polarity << " " << compressed);
            Bitmap b;
            doct::MakePage(b, page, polarity, compressed);
            Holes h;
            tagHOLEPUNCH r{44, HOLEPUNCH_SINGLE_REGION | HOLEPUNCH_CALLBACK_REGION, 0, 0, 0, 0, 0, 0, 0, nullptr,
                           nullptr};
            ASSERT_EQ(Y_HolePunchRemoveBitmap(b.get(), &r, Holes::Callback, &h), YX_OK);
            EXPECT_EQ(h.index, (std::vector<int>{1, 2, 3}));
            EXPECT_EQ(h.total, (std::vector<int>{3, 3, 3}));
            // what is left is the page without its discs
            EXPECT_EQ(doct::ReadPage(b.get()).px, text.px);
            ASSERT_NE(r.hRgn, nullptr);
            for (int y = 0; y < page.h; ++y)
                for (int x = 0; x < 150; ++x)
                    if (page.at(y, x) != text.at(y, x)) ASSERT_TRUE(PtInRegion(r.hRgn, x, y)) << x << "," << y;
            DeleteObject(reinterpret_cast<HGDIOBJ>(r.hRgn));
        }
    const auto after = doct::Live();
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
    EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks);
}

TEST(HolePunch, CountsRingsAnswersAndOtherEdges) {
    // two marks when three are wanted; four equal marks for three to three
    for (const char *name : {"two", "four"}) {
        const Mask &page = Page(name);
        Bitmap b;
        doct::MakePage(b, page, 2);
        ASSERT_EQ(Y_HolePunchRemoveBitmap(b.get(), nullptr, nullptr, nullptr), YX_OK);
        EXPECT_EQ(doct::ReadPage(b.get()).px, page.px) << name;
    }
    // a ring of hole size is no candidate: two discs and a ring stay
    {
        const Mask &page = Page("ring");
        Bitmap b;
        doct::MakePage(b, page, 1);
        ASSERT_EQ(Y_HolePunchRemoveBitmap(b.get(), nullptr, nullptr, nullptr), YX_OK);
        EXPECT_EQ(doct::ReadPage(b.get()).px, page.px);
    }
    // an answer of 2 for hole 2 keeps it and keeps it out of the region
    {
        const Mask &page = Page("three");
        Bitmap b;
        doct::MakePage(b, page, 2);
        struct_YORL_Bitmap holder{};
        Holes h;
        h.answerFor = 2;
        h.answer = 2;
        tagHOLEPUNCH r{44, HOLEPUNCH_SINGLE_REGION | HOLEPUNCH_YORL_REGION, 0, 0, 0, 0, 0, 0, 0, &holder, nullptr};
        ASSERT_EQ(Y_HolePunchRemoveBitmap(b.get(), &r, Holes::Callback, &h), YX_OK);
        ASSERT_EQ(h.boxes.size(), 3u);
        const RECT kept = h.boxes[1];
        const int cy = (kept.top + kept.bottom) / 2, cx = (kept.left + kept.right) / 2;
        EXPECT_EQ(doct::ReadPage(b.get()).at(cy, cx), 1);
        EXPECT_EQ(r.hRgn, nullptr);
        ASSERT_NE(holder.pRgn, nullptr);
        EXPECT_FALSE(Y_IsPtInBitmapRgn(&holder, cy, cx));
        const RECT first = h.boxes[0];
        EXPECT_TRUE(Y_IsPtInBitmapRgn(&holder, (first.top + first.bottom) / 2, (first.left + first.right) / 2));
        Y_FreeBitmapRgn(&holder);
        // a stop answer ends after that hole
        Bitmap c;
        doct::MakePage(c, page, 2);
        Holes s;
        s.answerFor = 1;
        s.answer = -7;
        EXPECT_EQ(Y_HolePunchRemoveBitmap(c.get(), nullptr, Holes::Callback, &s), -7);
        EXPECT_EQ(s.boxes.size(), 1u);
    }
    // the top edge, asked for with the location
    {
        const Mask &page = Page("top");
        const Mask &text = Page("text");
        Bitmap b;
        doct::MakePage(b, page, 1);
        tagHOLEPUNCH r{44, HOLEPUNCH_USE_LOCATION, 0, 0, 0, 0, 0, 0, HOLEPUNCH_TOP, nullptr, nullptr};
        ASSERT_EQ(Y_HolePunchRemoveBitmap(b.get(), &r, nullptr, nullptr), YX_OK);
        EXPECT_EQ(doct::ReadPage(b.get()).px, text.px);
    }
    // record checks
    Bitmap b;
    doct::MakePage(b, doct::Blank(40, 40), 2);
    const tagHOLEPUNCH bad[] = {
        {43, 0, 3, 3, 0, 0, 0, 0, 1, nullptr, nullptr},
        {44, 0x100, 3, 3, 0, 0, 0, 0, 1, nullptr, nullptr},
        {44, HOLEPUNCH_YORL_REGION, 3, 3, 0, 0, 0, 0, 1, nullptr, nullptr},
        {44, HOLEPUNCH_USE_COUNT, 1, 3, 0, 0, 0, 0, 1, nullptr, nullptr},
        {44, HOLEPUNCH_USE_COUNT, 4, 3, 0, 0, 0, 0, 1, nullptr, nullptr},
        {44, HOLEPUNCH_USE_COUNT, 3, 301, 0, 0, 0, 0, 1, nullptr, nullptr},
        {44, HOLEPUNCH_USE_SIZE, 3, 3, 5, 5, 4, 9, 1, nullptr, nullptr},
        {44, HOLEPUNCH_USE_LOCATION, 3, 3, 0, 0, 0, 0, 5, nullptr, nullptr},
    };
    for (const auto &r : bad) {
        tagHOLEPUNCH copy = r;
        EXPECT_EQ(Y_HolePunchRemoveBitmap(b.get(), &copy, nullptr, nullptr), YX_ERR_PARAMETER) << r.uStructSize << " "
                                                                                               << r.uFlags;
    }
}

} // namespace

} // namespace holepunch_test
