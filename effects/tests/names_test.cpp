// The table of effect names: the committed files are what the generator
// makes, the classes and the header's class constants agree with it, and
// every named code runs to its end.
#include "efx_fixture.h"
#include "pnm_oracle.h"

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

// own namespace: the tests of a program are compiled as one unit
namespace names_test {

namespace {

struct Named {
    uint32_t code;
    const char *name;
};
const Named kNames[] = {
#include "effect_names.inc"
};

std::string Slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace

TEST(EffectNames, CommittedFilesAreTheGeneratorsOutput) {
    pnm_oracle::ScratchDir dir;
    const std::string names = std::string(YX_SOURCE_DIR) + "/effects/names/";
    ASSERT_TRUE(pnm_oracle::Run("/usr/bin/python3 '" + names + "gen_effect_names.py' '" + dir.path + "'"));
    for (const char *f : {"effect_names.txt", "effect_names.inc"}) {
        const std::string made = Slurp(dir.File(f));
        EXPECT_FALSE(made.empty()) << f;
        EXPECT_EQ(made, Slurp(names + f)) << f << " is out of date: run gen_effect_names.py";
    }
}

// Codes ascend, each class's names start with its word, and its first and
// last codes are the header's _CLASS and _MAX constants.
TEST(EffectNames, ClassesAgreeWithTheHeader) {
    ASSERT_EQ(sizeof kNames / sizeof kNames[0], 2018u);
    const std::map<uint32_t, std::pair<const char *, std::pair<uint32_t, uint32_t>>> classes = {
        {1, {"No ", {EFX_EFFECT_NONE_CLASS, EFX_EFFECT_NO_PICTURE}}},
        {2, {"Wipe", {EFX_EFFECT_WIPE_CLASS, EFX_EFFECT_WIPE_MAX}}},
        {3, {"Wipe rectangle ", {EFX_EFFECT_WIPE_RECTANGLE_CLASS, 3005}}},
        {4, {"Wipe circle", {EFX_EFFECT_WIPE_CIRCLE_CLASS, 4029}}},
        {5, {"Push", {EFX_EFFECT_PUSH_CLASS, EFX_EFFECT_PUSH_MAX}}},
        {6, {"Slide", {EFX_EFFECT_SLIDE_CLASS, EFX_EFFECT_SLIDE_MAX}}},
        {7, {"Roll", {EFX_EFFECT_ROLL_CLASS, EFX_EFFECT_ROLL_MAX}}},
        {8, {"Rotate", {EFX_EFFECT_ROTATE_CLASS, EFX_EFFECT_ROTATE_MAX}}},
        {9, {"Zoom ", {EFX_EFFECT_ZOOM_TO_C, EFX_EFFECT_ZOOM_FROM_C}}},
        {10, {"Drip ", {EFX_EFFECT_DRIP_T_TO_B, EFX_EFFECT_DRIP_R_TO_L}}},
        {11, {"Blind", {EFX_EFFECT_BLIND_CLASS, 11006}}},
        {12, {"Random ", {EFX_EFFECT_RANDOM_CLASS, 12009}}},
        {13, {"Checkerboard ", {EFX_EFFECT_CHECKERBOARD_CLASS, 13007}}},
        {14, {"Blocks ", {EFX_EFFECT_BLOCKS_CLASS, 14007}}},
        {15, {"Circle", {EFX_EFFECT_CIRCLE_CLASS, EFX_EFFECT_CIRCLE_MAX}}},
        {16, {"Ellipse", {EFX_EFFECT_ELLIPSE_CLASS, EFX_EFFECT_ELLIPSE_MAX}}},
    };
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> seen;
    uint32_t last = 0;
    for (const Named &n : kNames) {
        ASSERT_GT(n.code, last);
        last = n.code;
        const auto c = classes.find(n.code / 1000);
        ASSERT_NE(c, classes.end()) << n.code;
        EXPECT_EQ(std::strncmp(n.name, c->second.first, std::strlen(c->second.first)), 0) << n.code << " " << n.name;
        auto &range = seen.try_emplace(n.code / 1000, n.code, n.code).first->second;
        range.second = n.code;
    }
    for (const auto &[cls, c] : classes) EXPECT_EQ(seen[cls], c.second) << "class " << cls;
    // the wipe class holds the fixed wipes and the four-quarter ones, with
    // no gap between them
    EXPECT_EQ(seen[2].second - seen[2].first + 1, 43u + 512u);
}

// Every named code ends with the new picture in the area.
TEST(EffectNames, EveryNamedCodeRunsToItsEnd) {
    Surface src(9, 7), dst(9, 7), old(9, 7);
    src.Fill(31), old.Fill(32);
    const auto want = src.Read();
    for (const Named &n : kNames) {
        if (n.code == EFX_EFFECT_NO_PICTURE) continue;
        BitBlt(dst.dc, 0, 0, 9, 7, old.dc, 0, 0, SRCCOPY);
        ASSERT_EQ(Y_EfxEffectBlt(dst.dc, 0, 0, 9, 7, src.dc, 0, 0, n.code, 2, 0, 1, 1, FALSE, 0, 1, RGB(9, 9, 9),
                                 SRCCOPY), 1)
            << n.code << " - " << n.name;
        ASSERT_EQ(dst.Read(), want) << n.code << " - " << n.name;
    }
}

} // namespace names_test
