// Colour space conversion and the display record.
#include "display_testkit.h"

#include <array>
#include <thread>

TEST(ColorSpace, HsvOfPrimariesAndGray) {
    // Packed as value, saturation, hue from the third byte down: 255, 255, 0.
    EXPECT_EQ(Y_RGBtoHSV(RGB(255, 0, 0)), 0x00FFFF00u);
    // 120 degrees is 85.33 of 256 steps and rounds down to 85; blue's 240 degrees is 170.67 and
    // rounds up to 171.
    EXPECT_EQ(Y_RGBtoHSV(RGB(0, 255, 0)) & 0xFF, 85u);
    EXPECT_EQ(Y_RGBtoHSV(RGB(0, 0, 255)) & 0xFF, 171u);
    EXPECT_EQ(Y_RGBtoHSV(RGB(128, 128, 128)), 0x00800000u);
    // With saturation 0 the hue must have no effect, so each of these gives the same gray.
    for (uint32_t h : {0u, 77u, 200u, 255u}) EXPECT_EQ(Y_HSVtoRGB(h | (0u << 8) | (93u << 16)), RGB(93, 93, 93));
}

TEST(ColorSpace, ValuesOfTheIntegerFormulas) {
    // R=200 G=100 B=50: mn 50, S = 150*255/200 = 191, h = (100-50)*30720/(100+200-100) + 180 = 7860, H = 21
    EXPECT_EQ(Y_RGBtoHSV(RGB(200, 100, 50)), 21u | (191u << 8) | (200u << 16));
    // HSV (21, 191, 200): a = 21*360>>8 = 29; m = 64*200/255 = 50; d = 150; G = 50 + 150*29/91 = 97
    EXPECT_EQ(Y_HSVtoRGB(21u | (191u << 8) | (200u << 16)), RGB(200, 97, 50));
}

TEST(ColorSpace, ConvertFormats) {
    const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // The buffer starts as nines, so the zeros expected for white must have been written by the
    // call.
    ASSERT_EQ(Y_ConvertColorSpace(white, out, 1, CS_BGR, CS_CMYK), 1);
    EXPECT_EQ((std::array<int, 4>{out[0], out[1], out[2], out[3]}), (std::array<int, 4>{0, 0, 0, 0}));
    // Black comes out as the fourth channel alone, with the first three at 0.
    ASSERT_EQ(Y_ConvertColorSpace(black, out, 1, CS_BGR, CS_CMYK), 1);
    EXPECT_EQ((std::array<int, 4>{out[0], out[1], out[2], out[3]}), (std::array<int, 4>{0, 0, 0, 255}));
    // unknown codes: from is checked before any work, to after
    uint8_t dst[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(Y_ConvertColorSpace(white, dst, 1, 7, CS_BGR), -13);
    EXPECT_EQ(Y_ConvertColorSpace(white, dst, 1, CS_CMY, 7), -13);
    // Checked after both refusals, so an unknown target code must not leave partial output either.
    EXPECT_EQ((std::array<int, 6>{dst[0], dst[1], dst[2], dst[3], dst[4], dst[5]}),
              (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
}

TEST(ColorSpace, RoundTripsStayClose) {
    // BGR -> each space -> BGR over a grid: the integer formulas lose a few levels at most
    for (int to = 1; to <= 6; ++to) {
        int worst = 0;
        // Steps of 15, 17 and 51 each land on 255, so both ends of each channel are covered with
        // 18 * 16 * 6 = 1728 colours.
        for (int b = 0; b < 256; b += 15)
            for (int g = 0; g < 256; g += 17)
                for (int r = 0; r < 256; r += 51) {
                    const uint8_t px[3] = {uint8_t(b), uint8_t(g), uint8_t(r)};
                    uint8_t mid[6], back[3];
                    ASSERT_EQ(Y_ConvertColorSpace(px, mid, 1, CS_BGR, to), 1);
                    ASSERT_EQ(Y_ConvertColorSpace(mid, back, 1, to, CS_BGR), 1);
                    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(back[c]) - int(px[c])));
                }
        // hue is the rising channel's share, not a linear ramp: HSV strays most
        const int allowed = to == CS_HSV ? 12 : to == CS_HLS ? 8 : 3;
        EXPECT_LE(worst, allowed) << "space " << to;
    }
}

TEST(DisplayMode, PerThreadFlags) {
    // A new thread starts from the default flags, and what it changes ends with it, so other tests
    // are not affected.
    std::thread([] {
        EXPECT_EQ(Y_GetDisplayMode(), 0x0Cu);
        // The first argument selects the bits to change, the second gives their new values, and
        // the result is the previous mode.
        EXPECT_EQ(Y_SetDisplayMode(0x1, 0x1), 0x0Cu);
        EXPECT_EQ(Y_GetDisplayMode(), 0x0Du);
        EXPECT_EQ(Y_SetDisplayMode(0x800, 0x800), 0x0Du);
        EXPECT_EQ(Y_GetDisplayMode(), 0x80Du) << "bits outside the table are kept";
        EXPECT_EQ(Y_SetDisplayMode(0, 0), 0x80Du) << "mask 0 only reads";
        std::thread([] { EXPECT_EQ(Y_GetDisplayMode(), 0x0Cu) << "another thread is untouched"; }).join();
        // A full mask replaces the whole mode, which also clears 0x800.
        EXPECT_EQ(Y_SetDisplayMode(0xFFFFFFFFu, 0x0C), 0x80Du);
        EXPECT_EQ(Y_GetDisplayMode(), 0x0Cu);
    }).join();
}

TEST(DisplayMode, IndexTableRefilledOnlyWhenIndexedPaintComesBack) {
    std::thread([] {
        YorlDisplayThreadData *d = Y_GetDisplayThreadData();
        ASSERT_NE(d, nullptr);
        // The colour area is read as 16-bit palette indices, where entry i is expected to hold i.
        auto *idx = reinterpret_cast<uint16_t *>(d->ScreenInfo.bmiColors);
        EXPECT_EQ(d->ScreenInfo.bmiHeader.biSize, 40u);
        EXPECT_EQ(idx[200], 200);
        idx[200] = 7; // as a paint writing colours would
        Y_SetDisplayMode(0x4, 0x4);
        EXPECT_EQ(idx[200], 7) << "already set: the room is left alone";
        // Clearing the bit and then setting it again is the change that refills the table; the
        // call above found the bit already set in the default 0x0C.
        Y_SetDisplayMode(0x4, 0);
        Y_SetDisplayMode(0x4, 0x4);
        EXPECT_EQ(idx[200], 200);
    }).join();
}
