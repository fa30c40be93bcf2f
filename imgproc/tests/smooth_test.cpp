// Smoothing of bumps and nicks: the stated cases in both polarities and
// storage orders, the order of reports, and the single region.
#include "doc_testkit.h"

namespace {

using doct::Mask;
using ipt::Bitmap;

struct Element {
    uint32_t kind;
    int row, col, length;
    uint32_t hv;
    bool operator==(const Element &o) const {
        return kind == o.kind && row == o.row && col == o.col && length == o.length && hv == o.hv;
    }
};

struct Log {
    std::vector<Element> all;
    int answer = 1;
    static int Callback(uint32_t kind, int row, int col, int length, uint32_t hv, void *u) {
        auto *l = static_cast<Log *>(u);
        l->all.push_back({kind, row, col, length, hv});
        return l->answer;
    }
};

// A black bar with a 1-long bump on its top edge, a 2-long one, and a
// 1-deep nick in its left edge.
Mask Bar() {
    Mask m = doct::Blank(40, 30);
    for (int y = 10; y < 20; ++y)
        for (int x = 5; x < 35; ++x) m.at(y, x) = 1;
    m.at(9, 12) = 1;                    // bump, length 1
    m.at(9, 20) = m.at(9, 21) = 1;      // bump, length 2
    m.at(15, 5) = 0;                    // nick in the left edge
    return m;
}

TEST(Smooth, BumpsAndNicksInEveryForm) {
    const Mask bar = Bar();
    for (int polarity : {1, 2})
        for (bool compressed : {false, true})
            for (int vp : {TOP_LEFT, BOTTOM_LEFT}) {
                SCOPED_TRACE(testing::Message() << polarity << " " << compressed << " " << vp);
                Bitmap b;
                doct::MakePage(b, bar, polarity, compressed, vp);
                Log log;
                ASSERT_EQ(Y_SmoothBitmap(b.get(), nullptr, Log::Callback, &log), YX_OK);
                Mask want = bar;
                want.at(9, 12) = 0;
                want.at(15, 5) = 1;
                EXPECT_EQ(doct::ReadPage(b.get()).px, want.px);
                EXPECT_EQ(b->nViewPerspective, vp);
                EXPECT_EQ(b->nWidth, 40);
                // one bump (a horizontal element) and one nick (vertical) reported
                ASSERT_EQ(log.all.size(), 2u);
                const int row12 = vp == BOTTOM_LEFT ? 29 - 9 : 9, row15 = vp == BOTTOM_LEFT ? 29 - 15 : 15;
                EXPECT_EQ(log.all[0], (Element{SMOOTH_BUMP, row12, 12, 1, SMOOTH_HORIZONTAL_ELEMENT}));
                EXPECT_EQ(log.all[1].kind, SMOOTH_NICK);
                EXPECT_EQ(log.all[1].row, row15);
                EXPECT_EQ(log.all[1].col, 5);
                EXPECT_EQ(log.all[1].hv, SMOOTH_VERTICAL_ELEMENT);
            }
    // a longer limit takes the 2-long bump too
    Bitmap b;
    doct::MakePage(b, bar, 2);
    tagSMOOTH r{20, 0, 2, nullptr, nullptr};
    ASSERT_EQ(Y_SmoothBitmap(b.get(), &r, nullptr, nullptr), YX_OK);
    const Mask got = doct::ReadPage(b.get());
    EXPECT_EQ(got.at(9, 20) + got.at(9, 21) + got.at(9, 12), 0);
}

TEST(Smooth, OrderOfReportsAndCancelledNeighbours) {
    // bumps of lengths 3, 1, 2 on one edge
    Mask m = doct::Blank(40, 12);
    for (int y = 5; y < 10; ++y)
        for (int x = 2; x < 38; ++x) m.at(y, x) = 1;
    for (int x : {5, 6, 7, 12, 20, 21}) m.at(4, x) = 1;
    for (uint32_t flags : {0u, uint32_t(SMOOTH_FAVOR_LONG)}) {
        Bitmap b;
        doct::MakePage(b, m, 2);
        tagSMOOTH r{20, flags | SMOOTH_IMAGE_UNCHANGED, 3, nullptr, nullptr};
        Log log;
        ASSERT_EQ(Y_SmoothBitmap(b.get(), &r, Log::Callback, &log), YX_OK);
        std::vector<int> lengths;
        for (const Element &e : log.all)
            if (e.row == 4) lengths.push_back(e.length);
        EXPECT_EQ(lengths, flags ? (std::vector<int>{3, 2, 1}) : (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(doct::ReadPage(b.get()).px, m.px);
    }
    // a one-long nick right beside a one-long bump on the same edge row: the
    // bump, found later, is handled first and cancels the nick
    Mask n = doct::Blank(40, 12);
    for (int y = 5; y < 10; ++y)
        for (int x = 0; x < 40; ++x) n.at(y, x) = 1;
    for (int x : {10, 11, 12, 13, 14, 16}) n.at(4, x) = 1;
    Bitmap c;
    doct::MakePage(c, n, 2);
    Log log;
    ASSERT_EQ(Y_SmoothBitmap(c.get(), nullptr, Log::Callback, &log), YX_OK);
    std::vector<Element> row4;
    for (const Element &e : log.all)
        if (e.hv == SMOOTH_HORIZONTAL_ELEMENT && e.row == 4) row4.push_back(e);
    ASSERT_EQ(row4.size(), 1u);
    EXPECT_EQ(row4[0], (Element{SMOOTH_BUMP, 4, 16, 1, SMOOTH_HORIZONTAL_ELEMENT}));
    const Mask got = doct::ReadPage(c.get());
    EXPECT_EQ(got.at(4, 16), 0);
    EXPECT_EQ(got.at(4, 15), 0);
}

TEST(Smooth, SingleRegionArgumentsAndEdgeCases) {
    const Mask bar = Bar();
    for (bool record : {false, true}) {
        Bitmap b;
        doct::MakePage(b, bar, 1);
        struct_YORL_Bitmap holder{};
        tagSMOOTH r{20, SMOOTH_SINGLE_REGION | SMOOTH_IMAGE_UNCHANGED | (record ? SMOOTH_YORL_REGION : 0u), 1,
                    record ? &holder : nullptr, nullptr};
        const auto before = doct::Live();
        ASSERT_EQ(Y_SmoothBitmap(b.get(), &r, nullptr, nullptr), YX_OK);
        EXPECT_EQ(doct::ReadPage(b.get()).px, bar.px);
        auto in = [&](int y, int x) {
            return record ? Y_IsPtInBitmapRgn(&holder, y, x) != 0 : PtInRegion(r.hRgn, x, y) != 0;
        };
        EXPECT_TRUE(in(9, 12));
        EXPECT_TRUE(in(15, 5));
        EXPECT_FALSE(in(9, 20));
        EXPECT_FALSE(in(12, 12));
        if (record) Y_FreeBitmapRgn(&holder);
        else DeleteObject(reinterpret_cast<HGDIOBJ>(r.hRgn));
        EXPECT_EQ(doct::Live().nGdiObjects, before.nGdiObjects);
    }
    // 2 x 100: nothing to do; a palette that is not black and white
    Bitmap thin;
    doct::MakePage(thin, doct::Blank(2, 100), 2);
    EXPECT_EQ(Y_SmoothBitmap(thin.get(), nullptr, nullptr, nullptr), YX_OK);
    Bitmap odd;
    RGBQUAD pal[2] = {{0, 0, 0, 0}, {255, 255, 254, 0}};
    ipt::Make(odd, 8, 8, 1, 0, pal);
    EXPECT_EQ(Y_SmoothBitmap(odd.get(), nullptr, nullptr, nullptr), YX_ERR_BPP);
    Bitmap b;
    doct::MakePage(b, bar, 2);
    const tagSMOOTH bad[] = {{19, 0, 1, nullptr, nullptr}, {20, 0x8, 1, nullptr, nullptr},
                             {20, SMOOTH_YORL_REGION | SMOOTH_SINGLE_REGION, 1, nullptr, nullptr},
                             {20, 0, 0, nullptr, nullptr}};
    for (const auto &r : bad) {
        tagSMOOTH copy = r;
        EXPECT_EQ(Y_SmoothBitmap(b.get(), &copy, nullptr, nullptr), YX_ERR_PARAMETER) << r.uFlags;
    }
    // a stop answer in the turned passes comes back with the bitmap turned back
    Log stop;
    stop.answer = 0;
    Mask nick = doct::Blank(30, 20);
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 25; ++x) nick.at(y, x) = 1;
    nick.at(10, 5) = 0;
    Bitmap s;
    doct::MakePage(s, nick, 2);
    EXPECT_EQ(Y_SmoothBitmap(s.get(), nullptr, Log::Callback, &stop), 0);
    EXPECT_EQ(s->nWidth, 30);
    EXPECT_EQ(doct::ReadPage(s.get()).px, nick.px);
}

} // namespace
