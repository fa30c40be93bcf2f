// Staged comments and tags, and the in-place file operations on formats whose
// plug-ins lack the entries (BMP, PNM): the engine's dispatch and refusals.
#include "../../filters/tests/flt_test_util.h"

#include <yx/yxfile.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

using flttest::MakeBitmap;
using flttest::ReadFile;
using flttest::TempDir;

// Staged comments live in per-thread state that outlasts a test, and tests in this binary may run
// on the same thread, so each slot set here is cleared again before the end.
TEST(Staging, CommentsKeepTheirExactLength) {
    EXPECT_EQ(Y_SetComment(5, "abc", 3), 3);
    // A null buffer with size 0 asks for the length alone.
    EXPECT_EQ(Y_GetComment(5, nullptr, 0), 3);
    // The filler shows how far the copy goes: with a size of 2 the buffer must read "abx", so
    // neither a third character nor a terminator was written.
    char two[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(Y_GetComment(5, two, 2), 3) << "a short buffer gets what fits; the length is still reported";
    EXPECT_EQ(std::memcmp(two, "abx", 3), 0);
    // CMNT_LAST is still accepted, while 179 is refused by the setter and the getter alike.
    EXPECT_EQ(Y_SetComment(CMNT_LAST, "z", 1), 1);
    EXPECT_EQ(Y_SetComment(179, "z", 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetComment(179, nullptr, 0), YX_ERR_PARAMETER);
    // a null pointer clears and answers the given length
    EXPECT_EQ(Y_SetComment(5, nullptr, 9), 9);
    EXPECT_EQ(Y_GetComment(5, nullptr, 0), 0);
    Y_SetComment(CMNT_LAST, nullptr, 0);
    // per thread: another thread sees none
    Y_SetComment(CMNT_SZARTIST, "me", 2);
    // Starting from -1 means the 0 checked below must come from the other thread's call. The join
    // comes first, so the read does not race with it.
    int seen = -1;
    std::thread([&] { seen = Y_GetComment(CMNT_SZARTIST, nullptr, 0); }).join();
    EXPECT_EQ(seen, 0);
    Y_SetComment(CMNT_SZARTIST, nullptr, 0);
}

TEST(Staging, TagsOneNodePerNumberAndValueSizesByType) {
    // The count is in values, not in words: two rationals of two 32-bit words each make 2 * 8 = 16
    // bytes, which is what Y_GetTag returns.
    const uint32_t rational[4] = {1, 2, 3, 4};
    EXPECT_EQ(Y_SetTag(700, TAG_RATIONAL, 2, rational), YX_OK);
    uint16_t type = 0;
    uint32_t count = 0;
    uint32_t back[4] = {};
    EXPECT_EQ(Y_GetTag(700, &type, &count, back), 16);
    EXPECT_EQ(type, TAG_RATIONAL);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::memcmp(back, rational, 16), 0);
    // a second set replaces the value of the one node
    const uint16_t shorts[3] = {7, 8, 9};
    EXPECT_EQ(Y_SetTag(700, TAG_SHORT, 3, shorts), YX_OK);
    // With a null value pointer the type, the count and the byte size still come back: 3 shorts of
    // 2 bytes give 6, and nothing remains of the 16 bytes staged before.
    EXPECT_EQ(Y_GetTag(700, &type, &count, nullptr), 6);
    EXPECT_EQ(type, TAG_SHORT);
    // a type without value bytes: staged, but no bytes
    EXPECT_EQ(Y_SetTag(701, 13, 5, shorts), YX_OK);
    EXPECT_EQ(Y_GetTag(701, &type, &count, back), 0);
    EXPECT_EQ(type, 13);
    EXPECT_EQ(count, 5u);
    // A real type needs its value pointer; null is accepted below only because type 0 removes
    // instead of storing.
    EXPECT_EQ(Y_SetTag(702, TAG_LONG, 1, nullptr), YX_ERR_PARAMETER);
    // type 0 removes one tag, tag 0 empties the list
    EXPECT_EQ(Y_SetTag(701, 0, 0, nullptr), YX_OK);
    EXPECT_EQ(Y_GetTag(701, &type, &count, nullptr), 0);
    // The 77 is a marker. Tag 701 is gone by now, so the call must leave count alone rather than
    // set it to 0.
    count = 77;
    EXPECT_EQ(Y_GetTag(701, &type, &count, nullptr), 0);
    EXPECT_EQ(count, 77u) << "an unstaged tag reports nothing";
    // Tag 700 is still staged here, so the 0 read back afterwards shows that the whole list went.
    // It also keeps these tags out of later tests on this thread.
    EXPECT_EQ(Y_SetTag(0, 0, 0, nullptr), YX_OK);
    EXPECT_EQ(Y_GetTag(700, nullptr, nullptr, nullptr), 0);
}

// Gives each test fresh BMP, ICO and PPM files made from one 19 x 11 bitmap. The tests work on the
// paths only, so the bitmap is freed once the files are written.
class FileOperations : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = TempDir("metadata");
        struct_YORL_Bitmap src;
        MakeBitmap(src, 19, 11);
        bmp = dir + "/a.bmp";
        ico = dir + "/a.ico";
        ppm = dir + "/a.ppm";
        ASSERT_EQ(Y_SaveBitmap(bmp.c_str(), &src, FILE_BMP, 24, 0, nullptr), YX_OK);
        ASSERT_EQ(Y_SaveBitmap(ico.c_str(), &src, FILE_WIN_ICO, 24, 0, nullptr), YX_OK);
        ASSERT_EQ(Y_SaveBitmap(ppm.c_str(), &src, FILE_PPM_BINARY, 24, 0, nullptr), YX_OK);
        Y_FreeBitmap(&src);
    }
    std::string dir, bmp, ico, ppm;
};

TEST_F(FileOperations, FormatsWithoutTheEntryAreRefusedAndTheFileStaysAsItWas) {
    // Kept for the comparison near the end, which covers the refused comment, tag, stamp and
    // transform calls together.
    const auto before = ReadFile(bmp);
    char buf[16];
    EXPECT_EQ(Y_ReadFileComment(bmp.c_str(), CMNT_SZARTIST, buf, sizeof buf, nullptr), YX_ERR_NOT_AVAILABLE);
    EXPECT_EQ(Y_ReadFileComment(ppm.c_str(), CMNT_SZARTIST, nullptr, 0, nullptr), YX_ERR_NOT_AVAILABLE);
    // Set to 99 so that the later check for 0 proves the call resets the size even when it refuses
    // the format.
    uint32_t size = 99;
    EXPECT_EQ(Y_GetFileCommentSize(bmp.c_str(), 0, &size, nullptr), YX_ERR_NOT_AVAILABLE);
    EXPECT_EQ(size, 0u);
    size = 99;
    _FILECOMMENTS fc{0, nullptr, nullptr};
    EXPECT_EQ(Y_ReadFileCommentExt(bmp.c_str(), 0, &fc, buf, &size, nullptr), YX_ERR_NOT_AVAILABLE);
    EXPECT_EQ(size, 0u);
    // With a comment staged, the refusal of the write cannot be put down to there being nothing to
    // write.
    Y_SetComment(CMNT_SZARTIST, "me", 2);
    EXPECT_EQ(Y_WriteFileComment(bmp.c_str(), nullptr), YX_ERR_NOT_AVAILABLE);
    Y_SetComment(CMNT_SZARTIST, nullptr, 0);
    EXPECT_EQ(Y_WriteFileCommentExt(bmp.c_str(), 0, &fc, nullptr), YX_ERR_NOT_AVAILABLE);
    uint16_t type = 0;
    uint32_t count = 0;
    EXPECT_EQ(Y_ReadFileTag(bmp.c_str(), 305, &type, &count, nullptr, nullptr), YX_ERR_NOT_AVAILABLE);
    // Stamps have a status of their own: reading and writing both answer YX_ERR_NO_STAMP here, not
    // the YX_ERR_NOT_AVAILABLE of the calls above.
    struct_YORL_Bitmap stamp;
    Y_InitBitmap(&stamp, 0, 0, 0);
    EXPECT_EQ(Y_ReadFileStamp(bmp.c_str(), &stamp, nullptr), YX_ERR_NO_STAMP);
    EXPECT_EQ(Y_WriteFileStamp(bmp.c_str(), &stamp, nullptr), YX_ERR_NO_STAMP);
    // the transforms go to the FlashPix plug-in only, without probing
    EXPECT_EQ(Y_ReadFileTransforms(bmp.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(Y_WriteFileTransforms(bmp.c_str(), nullptr, 0, nullptr), 0);
    EXPECT_EQ(ReadFile(bmp), before);
    // a missing file: the probe's status
    EXPECT_EQ(Y_ReadFileComment((dir + "/none").c_str(), 0, nullptr, 0, nullptr), YX_ERR_OPEN);
}

// The three calls fix the order of the checks: staged tags first, then opening the file, then
// whether the format can take tags.
TEST_F(FileOperations, WritingTagsNeedsStagedTags) {
    // nothing staged: refused before the file is even looked at
    EXPECT_EQ(Y_WriteFileTag((dir + "/none").c_str(), nullptr), YX_ERR_NOTHING_TO_DO);
    const uint16_t v = 1;
    ASSERT_EQ(Y_SetTag(305, TAG_SHORT, 1, &v), YX_OK);
    EXPECT_EQ(Y_WriteFileTag(bmp.c_str(), nullptr), YX_ERR_NOT_AVAILABLE);
    EXPECT_EQ(Y_WriteFileTag((dir + "/none").c_str(), nullptr), YX_ERR_OPEN);
    // Empties this thread's tag list, since a later test that expects nothing staged would
    // otherwise fail.
    Y_SetTag(0, 0, 0, nullptr);
}

TEST_F(FileOperations, DeletePageChecksThePageAndRestoresTheOptions) {
    _SAVEFILEOPTION so;
    Y_GetDefaultSaveFileOption(&so);
    // A marker for the caller's own page number. It must still be 7 after the page checks fail and
    // after the plug-in has been asked.
    so.PageNumber = 7;
    // Page 0 is a bad argument, whereas page 3 is a valid number that the one-image icon file does
    // not have.
    EXPECT_EQ(Y_DeletePage(ico.c_str(), 0, 0, &so), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DeletePage(ico.c_str(), 3, 0, &so), YX_ERR_PAGE_NOT_FOUND);
    EXPECT_EQ(so.PageNumber, 7);
    // icons go to the BMP plug-in, which has no page deletion; plain BMP is not served
    EXPECT_EQ(Y_DeletePage(ico.c_str(), 1, 0, &so), YX_ERR_NOT_AVAILABLE);
    // Page -1 passes the page check just as page 1 does and gets as far as the format's refusal.
    // The options may be null.
    EXPECT_EQ(Y_DeletePage(ico.c_str(), -1, 0, nullptr), YX_ERR_NOT_AVAILABLE);
    EXPECT_EQ(Y_DeletePage(bmp.c_str(), 1, 0, nullptr), YX_ERR_NOT_AVAILABLE);
    EXPECT_EQ(so.PageNumber, 7);
}

TEST_F(FileOperations, MemoryFormsReachTheSameDispatch) {
    const auto bytes = ReadFile(bmp);
    const auto n = static_cast<uint32_t>(bytes.size());
    EXPECT_EQ(Y_ReadFileCommentMemory(bytes.data(), 0, nullptr, 0, n, nullptr), YX_ERR_NOT_AVAILABLE);
    // A length of 0 is refused as a bad argument before any format is looked at, as is the null
    // block below.
    EXPECT_EQ(Y_ReadFileCommentMemory(bytes.data(), 0, nullptr, 0, 0, nullptr), YX_ERR_PARAMETER);
    uint16_t type;
    uint32_t count;
    EXPECT_EQ(Y_ReadFileTagMemory(bytes.data(), 305, &type, &count, nullptr, n, nullptr), YX_ERR_NOT_AVAILABLE);
    EXPECT_EQ(Y_ReadFileTagMemory(nullptr, 305, &type, &count, nullptr, n, nullptr), YX_ERR_PARAMETER);
}

} // namespace
