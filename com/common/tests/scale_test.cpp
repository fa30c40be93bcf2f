// Scale units: the cases a client meets first, the overflow report, and the
// device that decides the units.
#include "scale.h"

#include "yxplat_testing.h"

#include <gtest/gtest.h>

namespace {

using namespace yxcom;

// Checks the conversions between a client's scale units and pixels, in pixel, twip and user mode,
// against numbers worked out by hand. Two things outlive a call and are shared by the tests: the
// screen resolution set for testing and the thread's error information. The fixture therefore
// resets both before each test.
const ScaleErrorSource kNoSource{nullptr, nullptr};

// GetErrorInfo takes the error off the thread, so a second call gives "" until another one is
// reported. SetUp uses this to drop leftovers.
std::string TakeDescription() {
    IErrorInfo *info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return "";
    BSTR b = nullptr;
    info->GetDescription(&b);
    std::string s(b, b + SysStringLen(b));
    SysFreeString(b);
    info->Release();
    return s;
}

class ScaleUnits : public testing::Test {
protected:
    void SetUp() override {
        YxTestSetScreenDpi(96, 96);
        TakeDescription();
    }
    void TearDown() override { YxTestSetScreenDpi(96, 96); }
};

// Fractions are cut toward zero, so -2.9 gives -2, not -3. Near 123456789 neighbouring floats lie
// 8 apart, and the nearest is 123456792.
TEST_F(ScaleUnits, PixelModeIsTheIdentityAndTruncates) {
    const ScaleSettings s;
    EXPECT_EQ(ScaleToPixels(s, 2.9f, false, Axis::X, nullptr, kNoSource), 2);
    EXPECT_EQ(ScaleToPixels(s, -2.9f, true, Axis::Y, nullptr, kNoSource), -2);
    EXPECT_EQ(PixelsToScaleTop(s, -7), -7.0f);
    EXPECT_EQ(PixelsToScaleWidth(s, 123456789), 123456792.0f); // single precision
}

// A twip is 1/1440 inch: at 96 dpi a pixel is 1440 / 96 = 15 twips, at 120 dpi 12, and at 48 dpi
// 30.
TEST_F(ScaleUnits, TwipsOnTheScreen) {
    ScaleSettings s;
    s.scaleMode = kScaleTwip;
    EXPECT_EQ(ScaleToPixels(s, 15, true, Axis::X, nullptr, kNoSource), 1);
    EXPECT_EQ(ScaleToPixels(s, 1440, false, Axis::Y, nullptr, kNoSource), 96);
    EXPECT_EQ(PixelsToScaleWidth(s, 1), 15.0f);
    // the device decides: another screen, or a device context given
    YxTestSetScreenDpi(120, 48);
    EXPECT_EQ(PixelsToScaleWidth(s, 1), 12.0f);
    EXPECT_EQ(PixelsToScaleHeight(s, 1), 30.0f);
    EXPECT_EQ(ScaleToPixels(s, 1440, true, Axis::Y, nullptr, kNoSource), 48);
}

// 100 pixels over 50 units make 2 pixels a unit, so position 35 lands on (35 - 10) * 2 = 50. A
// size ignores the origin: 0.4 becomes 0.8 pixels and is rounded up.
TEST_F(ScaleUnits, UserScale) {
    ScaleSettings s;
    s.scaleMode = kScaleUser;
    s.scaleLeft = 10, s.scaleWidth = 50, s.clientX = 100;
    EXPECT_EQ(ScaleToPixels(s, 35, false, Axis::X, nullptr, kNoSource), 50);
    EXPECT_EQ(PixelsToScaleLeft(s, 50), 35.0f);
    EXPECT_EQ(ScaleToPixels(s, 0.4f, true, Axis::X, nullptr, kNoSource), 1); // ceiling
    EXPECT_EQ(PixelsToScaleWidth(s, 2), 1.0f);
    // An empty client area gives 0, without the origin of 10 added.
    s.clientX = 0;
    EXPECT_EQ(PixelsToScaleLeft(s, 50), 0.0f);
}

TEST_F(ScaleUnits, OverflowIsReportedAndTheMemberGoesOnWithZero) {
    ScaleSettings s;
    s.scaleMode = kScaleUser; // ScaleWidth 0
    struct Case {
        float value;
        bool size;
    } cases[] = {{1, false}, {1, true}, {0, false}, {-1, true}};
    for (const Case &c : cases) {
        bool overflow = false;
        EXPECT_EQ(ScaleToPixels(s, c.value, c.size, Axis::X, nullptr, kNoSource, &overflow), 0) << c.value;
        EXPECT_TRUE(overflow) << c.value;
        // Taking the text also clears it, so each case has to report its own overflow.
        EXPECT_EQ(TakeDescription(), "Overflow in converting float to long/int");
    }
    // on the edge of the 32-bit range: 2^31 itself still converts (clamped)
    ScaleSettings p;
    bool overflow = true;
    EXPECT_EQ(ScaleToPixels(p, 2147483648.0f, false, Axis::X, nullptr, kNoSource, &overflow), 2147483647);
    EXPECT_FALSE(overflow);
    // The next float above 2^31, which is 256 higher, is the first to overflow.
    EXPECT_EQ(ScaleToPixels(p, 2147483904.0f, false, Axis::X, nullptr, kNoSource, &overflow), 0);
    EXPECT_TRUE(overflow);
    EXPECT_EQ(TakeDescription(), "Overflow in converting float to long/int");
    EXPECT_EQ(ScaleToPixels(p, -2147483648.0f, false, Axis::X, nullptr, kNoSource, &overflow), -2147483647 - 1);
    EXPECT_FALSE(overflow);
    // The text of the overflow was taken above, so an empty one shows that the conversion that
    // fits reported nothing.
    EXPECT_EQ(TakeDescription(), "");
}

// The expected edges are 2 pixels a unit. Rounding up happens before scaling: 20.25 becomes 21 and
// then 42, where scaling first would give 40.5 and at most 41.
TEST_F(ScaleUnits, RectangleTakesCeilingsInScaleUnitsAndIsNormalised) {
    ScaleSettings s;
    s.scaleMode = kScaleUser;
    s.scaleWidth = 50, s.scaleHeight = 50;
    bool overflow = true;
    const RECT r = ScaleRectToPixels(s, 10, 20, -5.5f, 0.25f, nullptr, kNoSource, &overflow);
    EXPECT_FALSE(overflow);
    // right = position(ceil(4.5)) = 10 pixels, left = 20, bottom = position(ceil(20.25)) = 42
    EXPECT_EQ(r.left, 10);
    // The negative width puts the computed right edge left of the start, so the two are swapped.
    EXPECT_EQ(r.right, 20);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.bottom, 42);
}

} // namespace
