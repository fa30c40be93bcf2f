// The engine's own records, defaults and argument checks (no plug-in needed).
#include <yx/yxfile.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <thread>

#include <unistd.h>
#include <cstdlib>

namespace {

// Code built separately finds these fields by fixed offsets, so adding, reordering or repacking a
// field breaks callers that were not rebuilt. A changed number here means a changed binary
// interface.
TEST(Records, LayoutsThatCrossTheLibraryBoundary) {
    EXPECT_EQ(sizeof(struct_file_information), 1132u);
    EXPECT_EQ(offsetof(struct_file_information, Compression), 40u);
    EXPECT_EQ(offsetof(struct_file_information, Flags), 84u);
    EXPECT_EQ(offsetof(struct_file_information, Palette), 104u);
    EXPECT_EQ(sizeof(_LOADFILEOPTION), 32u);
    // An odd size is possible only without tail padding, so this also checks that the record stays
    // packed.
    EXPECT_EQ(sizeof(_SAVEFILEOPTION), 1379u);
    EXPECT_EQ(offsetof(_SAVEFILEOPTION, Palette), 40u);
    EXPECT_EQ(offsetof(_SAVEFILEOPTION, StampBits), 1072u);
    EXPECT_EQ(sizeof(_LOADINFO), 1056u);
    // The distance equals the 1132 bytes of the file information record above. Only the difference
    // is checked, so fields ahead of LastFileInfo may move.
    EXPECT_EQ(offsetof(FLTLOADCONTEXT, nPageLimit) - offsetof(FLTLOADCONTEXT, LastFileInfo), 1132u);
}

TEST(Options, DefaultsAndNullRecords) {
    _LOADFILEOPTION lo;
    // The 0xAB fill exposes a field the call leaves unset: Flags would then read 0xABABABAB and
    // not 0.
    std::memset(&lo, 0xAB, sizeof lo);
    ASSERT_EQ(Y_GetDefaultLoadFileOption(&lo), 1);
    EXPECT_EQ(lo.uStructSize, 32u);
    EXPECT_EQ(lo.XResolution, 150);
    EXPECT_EQ(lo.YResolution, 150);
    EXPECT_EQ(lo.Flags, 0u);
    EXPECT_EQ(lo.PageNumber, 0);
    EXPECT_EQ(lo.uPluginParam, 1);
    _SAVEFILEOPTION so;
    std::memset(&so, 0xAB, sizeof so);
    ASSERT_EQ(Y_GetDefaultSaveFileOption(&so), 1);
    EXPECT_EQ(+so.uStructSize, 1379u); // packed: read by value
    EXPECT_EQ(+so.Flags, 0x1000u);
    EXPECT_EQ(+so.IFD, 0u);
    EXPECT_EQ(Y_GetDefaultLoadFileOption(nullptr), -13);
    EXPECT_EQ(Y_GetDefaultSaveFileOption(nullptr), -13);
}

TEST(Options, PdfOptionsArePerThread) {
    FILEPDFOPTIONS o{};
    ASSERT_EQ(Y_GetPDFOptions(&o, sizeof o), 1);
    EXPECT_EQ(o.uStructSize, 28u);
    EXPECT_EQ(o.nXResolution, 96);
    EXPECT_EQ(o.nDisplayDepth, 24);
    // One byte short of the 28-byte record, so the size argument is checked.
    EXPECT_EQ(Y_GetPDFOptions(&o, 27), -13);
    o.nXResolution = 300;
    ASSERT_EQ(Y_SetPDFOptions(&o), 1);
    // Started after this thread has set 300, and joined before going on, so a shared record would
    // show 300 here.
    std::thread([] {
        FILEPDFOPTIONS other{};
        Y_GetPDFOptions(&other, sizeof other);
        EXPECT_EQ(other.nXResolution, 96) << "another thread keeps its own record";
    }).join();
    FILEPDFOPTIONS back{};
    Y_GetPDFOptions(&back, sizeof back);
    EXPECT_EQ(back.nXResolution, 300);
    // Null brings back the defaults, which also keeps the 300 from reaching later tests on this
    // thread.
    Y_SetPDFOptions(nullptr);
    Y_GetPDFOptions(&back, sizeof back);
    EXPECT_EQ(back.nXResolution, 96);
}

TEST(Requests, ArgumentErrors) {
    struct_file_information fi;
    EXPECT_EQ(Y_FileInfo(nullptr, &fi, 0, nullptr), -13);
    EXPECT_EQ(Y_FileInfo("/nonexistent/x.bmp", &fi, 0, nullptr), -10);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 4, 4, 24);
    EXPECT_EQ(Y_LoadBitmap("/nonexistent/x.bmp", &bmp, 0, ORDER_BGR, nullptr, nullptr), -10);
    EXPECT_EQ(Y_IgnoreFilters(nullptr), -13);
    EXPECT_EQ(Y_StartSaveData(nullptr, "x", 1, 1, 1, 1, 0, 0, nullptr, 0, 0, 0, 0, nullptr), -13);
    HSAVEDATA h = nullptr;
    // The handle pointer is valid here, so the unknown format number is what gets refused.
    EXPECT_EQ(Y_StartSaveData(&h, "x", 12345, 1, 1, 1, 0, 0, nullptr, 0, 0, 0, 0, nullptr), -16);
    EXPECT_EQ(Y_SaveData(nullptr, "", 0), -13);
    EXPECT_EQ(Y_StopSaveData(nullptr), -13);
    // no plug-in serves format 999
    EXPECT_EQ(Y_SaveFile("/tmp/never-written.x", &bmp, 999, 24, 0, 0, nullptr, nullptr, nullptr), -16);
}

// Counts its calls through ud and describes the data as 3 by 2 pixels of 24 bits; the two flags
// come back as TOP_LEFT and ORDER_RGB.
int CountingLoadInfo(YFILE, _LOADINFO *info, void *ud) {
    ++*static_cast<int *>(ud);
    info->Format = FILE_RAW;
    info->Width = 3;
    info->Height = 2;
    info->BitsPerPixel = 24;
    info->Flags = LOADINFO_TOPLEFT | LOADINFO_ORDERRGB;
    return 1;
}

TEST(Requests, LoadInformationCallbackDescribesHeaderlessData) {
    char path[] = "/tmp/yxfile_raw_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // bytes no signature and no probing plug-in claims
    const char data[] = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF\x10\x20\x30\x40\x50";
    // Writes 20 bytes, leaving out the literal's closing zero.
    ASSERT_EQ(write(fd, data, 20), 20);
    close(fd);
    int calls = 0;
    // The setter returns the callback it replaces, so null shows that none was set before.
    EXPECT_EQ(Y_SetLoadInfoCallback(CountingLoadInfo, &calls), nullptr);
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(path, &fi, 0, nullptr), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fi.Format, FILE_RAW);
    EXPECT_EQ(fi.Width, 3);
    EXPECT_EQ(fi.Order, ORDER_RGB);
    EXPECT_EQ(fi.ViewPerspective, TOP_LEFT);
    // A row is 3 pixels of 3 bytes, 9 in all, padded to a multiple of four: 12 bytes, times two
    // rows.
    EXPECT_EQ(fi.SizeMem, 2 * 12);
    // Must be cleared before the test ends, since the user pointer refers to the local calls.
    EXPECT_EQ(Y_SetLoadInfoCallback(nullptr, nullptr), CountingLoadInfo);
    EXPECT_EQ(Y_FileInfo(path, &fi, 0, nullptr), -9) << "without a callback nobody knows the bytes";
    unlink(path);
}

} // namespace
