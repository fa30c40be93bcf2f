// The engine's refusals: what callers map to statuses.
#include "ocrengine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

int Open() {
    IcrSetup s{{0, 0, 1124, -1, 4, 10, 0}};
    int h = IcrOpen(&s);
    EXPECT_GT(h, 0);
    EXPECT_EQ(IcrStart(h), 0);
    EXPECT_EQ(IcrReset(h, 4, ""), 0);
    return h;
}

TEST(OcrEngine, RefusalsLeaveTheirCodes) {
    int h = Open();
    EXPECT_STREQ(IcrVersion(), ICR_VERSION_TEXT);
    // languages: an unknown bit, then none installed under a folder without data
    EXPECT_LT(IcrLoadLanguage(h, 1u << 11), 0);
    EXPECT_EQ(IcrLastError(h), ICR_ERR_BADID);
    const char *old = getenv("TESSDATA_PREFIX");
    std::string saved = old ? old : "";
    setenv("TESSDATA_PREFIX", "/nonexistent-tessdata", 1);
    EXPECT_LT(IcrLoadLanguage(h, 1), 0);
    EXPECT_EQ(IcrLastError(h), ICR_ERR_NOLANG);
    if (old) setenv("TESSDATA_PREFIX", saved.c_str(), 1);
    else unsetenv("TESSDATA_PREFIX");
    // files that are not there, and tokens that were never made
    EXPECT_LT(IcrMakeToken(h, ICR_TOKEN_READFILE, "/nonexistent/lexicon.txt"), 0);
    EXPECT_EQ(IcrLastError(h), ICR_ERR_NOFILE);
    EXPECT_LT(IcrMakeToken(h, 9, ""), 0);
    EXPECT_EQ(IcrLastError(h), ICR_ERR_BADTYPE);
    EXPECT_LT(IcrFreeToken(h, 12345), 0);
    EXPECT_EQ(IcrLastError(h), ICR_ERR_BADTOK);
    // settings out of range, recognition without a page, verifier calls while idle
    EXPECT_LT(IcrSetValue(h, ICR_SET_COUNT, 1), 0);
    EXPECT_EQ(IcrLastError(h), ICR_ERR_BADTAG);
    int t = IcrMakeToken(h, ICR_TOKEN_TEXT, "");
    ASSERT_GT(t, 0);
    EXPECT_EQ(IcrSetOutput(h, t), 0);
    EXPECT_LT(IcrRecognize(h), 0);
    EXPECT_EQ(IcrLastError(h), ICR_ERR_NOIMG);
    IcrCommandRecord c{1, 0};
    EXPECT_LT(IcrCommand(h, &c), 0);
    EXPECT_EQ(IcrLastError(h), ICR_ERR_NOVER);
    EXPECT_EQ(IcrMakeRegion(h, 0, 0, 0, 10), 0);
    EXPECT_EQ(IcrLastError(h), ICR_ERR_BADPLGN);
    IcrImageInfo bad{10, 10, 2, 8, 300, 300, 0, 2};
    EXPECT_LT(IcrSetImageInfo(h, &bad), 0);
    EXPECT_EQ(IcrLastError(h), ICR_ERR_NOISRC);
    EXPECT_EQ(IcrEnd(h), 0);
    EXPECT_EQ(IcrClose(h), 0);
    EXPECT_LT(IcrLastError(h), 0);  // a closed handle is unknown
}

}  // namespace
