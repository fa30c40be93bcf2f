// Loading and saving through memory blocks and windows of open files, against
// the same operations on plain files (BMP and PNM plug-ins beside the engine).
#include "../../filters/tests/flt_test_util.h"
#include "loaded_bitmap.h"

#include <yx/yxfile.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using flttest::MakeBitmap;
using flttest::ReadFile;
using flttest::TempDir;
using flttest::WriteFile;
using yxtest::Load;
using yxtest::Loaded;
using yxtest::TakeBlock;

struct Form {
    int format;
    int bits;
};
const Form kForms[] = {{FILE_BMP, 24},        {FILE_BMP, 8},        {FILE_BMP_RLE, 8},   {FILE_PPM_BINARY, 24},
                       {FILE_PPM_ASCII, 24},  {FILE_PGM_BINARY, 8}, {FILE_PBM_BINARY, 1}};

class MemoryIo : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = TempDir("memory_io");
        MakeBitmap(src, 37, 21);
    }
    void TearDown() override { Y_FreeBitmap(&src); }
    std::string dir;
    struct_YORL_Bitmap src;
};

TEST_F(MemoryIo, MemoryAndOffsetFormsMatchTheFileForms) {
    for (const Form &f : kForms) {
        SCOPED_TRACE("format " + std::to_string(f.format) + " at " + std::to_string(f.bits));
        const std::string file = dir + "/f" + std::to_string(f.format) + "_" + std::to_string(f.bits);
        ASSERT_EQ(Y_SaveBitmap(file.c_str(), &src, f.format, f.bits, 0, nullptr), YX_OK);
        const std::vector<uint8_t> bytes = ReadFile(file);

        // saving into a new block gives the file's bytes, shrunk to fit
        HGLOBAL h = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(Y_SaveBitmapMemory(&h, &src, f.format, f.bits, 0, &size, nullptr), YX_OK);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GlobalSize(h), size);
        EXPECT_EQ(TakeBlock(h, size), bytes);

        // the file form with the same arguments as the flag-taking forms below
        const std::string plain = file + ".plain";
        ASSERT_EQ(Y_SaveFile(plain.c_str(), &src, f.format, f.bits, 0, 0, nullptr, nullptr, nullptr), YX_OK);
        const std::vector<uint8_t> plainBytes = ReadFile(plain);

        // into a caller's larger block: written from its start, length reported
        h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 5000);
        std::memset(GlobalLock(h), 0xEE, bytes.size() + 5000);
        GlobalUnlock(h);
        ASSERT_EQ(Y_SaveFileMemory(&h, &src, f.format, f.bits, 0, 0, nullptr, nullptr, &size, nullptr), YX_OK);
        EXPECT_EQ(TakeBlock(h, size), plainBytes);

        const Loaded fromFile =
            Load([&](auto *b) { return Y_LoadBitmap(file.c_str(), b, 0, ORDER_BGR, nullptr, nullptr); });
        ASSERT_EQ(fromFile.status, YX_OK);
        const Loaded fromMemory = Load([&](auto *b) {
            return Y_LoadBitmapMemory(bytes.data(), b, 0, ORDER_BGR, static_cast<uint32_t>(bytes.size()), nullptr,
                                      nullptr);
        });
        EXPECT_TRUE(fromMemory == fromFile);
        const Loaded viaLoadMemory = Load([&](auto *b) {
            return Y_LoadMemory(bytes.data(), b, 0, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, nullptr, nullptr,
                                static_cast<uint32_t>(bytes.size()), nullptr, nullptr);
        });
        EXPECT_TRUE(viaLoadMemory == fromFile);

        struct_file_information a{}, b{};
        ASSERT_EQ(Y_FileInfo(file.c_str(), &a, 0, nullptr), YX_OK);
        ASSERT_EQ(Y_FileInfoMemory(bytes.data(), &b, static_cast<uint32_t>(bytes.size()), 0, nullptr), YX_OK);
        EXPECT_EQ(b.Format, a.Format);
        EXPECT_EQ(b.Width, a.Width);
        EXPECT_EQ(b.Height, a.Height);
        EXPECT_EQ(b.BitsPerPixel, a.BitsPerPixel);

        // embedded at 1000 inside a larger file, with foreign bytes after it
        std::vector<uint8_t> wrapped(1000, 'x');
        wrapped.insert(wrapped.end(), bytes.begin(), bytes.end());
        wrapped.insert(wrapped.end(), 700, 0x5A);
        const std::string outer = file + ".outer";
        WriteFile(outer, wrapped);
        YFILE fh = Y_OsOpen(outer.c_str(), Y_O_RDONLY | Y_O_BINARY, 0);
        ASSERT_NE(fh, -1);
        const Loaded fromOffset = Load([&](auto *bm) {
            return Y_LoadFileOffset(fh, 1000, static_cast<int32_t>(bytes.size()), bm, 0, ORDER_BGR,
                                    LOAD_ALLOCATE | LOAD_STORE, nullptr, nullptr, nullptr, nullptr);
        });
        EXPECT_TRUE(fromOffset == fromFile);
        Y_OsClose(fh);

        // saving at an offset writes the same bytes after the caller's prefix
        const std::string target = file + ".target";
        WriteFile(target, std::vector<uint8_t>(300, 'p'));
        fh = Y_OsOpen(target.c_str(), Y_O_RDWR | Y_O_BINARY, 0);
        ASSERT_NE(fh, -1);
        int32_t written = -1;
        EXPECT_EQ(Y_SaveFileOffset(fh, 300, &written, &src, f.format, f.bits, 0, 0, nullptr, nullptr, nullptr),
                  YX_OK);
        Y_OsClose(fh);
        EXPECT_EQ(written, static_cast<int32_t>(plainBytes.size()));
        std::vector<uint8_t> expect(300, 'p');
        expect.insert(expect.end(), plainBytes.begin(), plainBytes.end());
        EXPECT_EQ(ReadFile(target), expect);
    }
}

TEST_F(MemoryIo, BadArgumentsAndFailedSaves) {
    const uint8_t byte = 0;
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    HGLOBAL h = nullptr;
    uint32_t size = 7;
    struct_file_information fi{};
    EXPECT_EQ(Y_LoadBitmapMemory(nullptr, &bmp, 0, ORDER_BGR, 10, nullptr, nullptr), -13);
    EXPECT_EQ(Y_LoadBitmapMemory(&byte, &bmp, 0, ORDER_BGR, 0, nullptr, nullptr), -13);
    EXPECT_EQ(Y_LoadMemory(nullptr, &bmp, 0, ORDER_BGR, LOAD_ALLOCATE, nullptr, nullptr, 1, nullptr, nullptr), -13);
    EXPECT_EQ(Y_FileInfoMemory(&byte, &fi, 0, 0, nullptr), -13);
    EXPECT_EQ(Y_SaveBitmapMemory(nullptr, &src, FILE_BMP, 24, 0, &size, nullptr), -13);
    EXPECT_EQ(Y_SaveBitmapMemory(&h, &src, FILE_BMP, 24, 0, nullptr, nullptr), -13);
    EXPECT_EQ(Y_SaveFileMemory(&h, &src, FILE_BMP, 24, 0, 0, nullptr, nullptr, nullptr, nullptr), -13);

    // bytes that are no image: the file form's status, the callbacks restored
    const std::vector<uint8_t> junk(64, 0x01);
    void *before = Y_GetFilterIOData();
    EXPECT_LT(Y_LoadBitmapMemory(junk.data(), &bmp, 0, ORDER_BGR, 64, nullptr, nullptr), 0);
    EXPECT_EQ(Y_GetFilterIOData(), before);

    // a failed save into an engine block hands back nothing
    size = 7;
    EXPECT_LT(Y_SaveBitmapMemory(&h, &src, 99999, 24, 0, &size, nullptr), 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(Y_GetFilterIOData(), before);
}

// Formats whose plug-ins open the file by name would see "DUMMY": refused.
TEST_F(MemoryIo, FormatsOpenedByNameAreRefusedUnderRedirection) {
    for (int format : {FILE_AVI, FILE_PCD, FILE_FPX, FILE_AWD}) {
        SCOPED_TRACE(format);
        HGLOBAL h = nullptr;
        uint32_t size = 9;
        EXPECT_EQ(Y_SaveBitmapMemory(&h, &src, format, 24, 0, &size, nullptr), -16);
        EXPECT_EQ(h, nullptr);
        int32_t written = 0;
        EXPECT_EQ(Y_SaveFileOffset(-1, 0, &written, &src, format, 24, 0, 0, nullptr, nullptr, nullptr), -16);
    }
}

// Loads too: an AVI (RIFF) or a compound file would go to a plug-in that opens
// "DUMMY" by name, through the memory forms and through a caller's own start
// of the memory redirection alike.
TEST_F(MemoryIo, LoadsOfFormatsOpenedByNameAreRefusedUnderRedirection) {
    std::vector<uint8_t> riff = {'R', 'I', 'F', 'F', 64, 0, 0, 0, 'A', 'V', 'I', ' ', 'L', 'I', 'S', 'T'};
    riff.resize(72, 0);
    std::vector<uint8_t> compound = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    compound.resize(512, 0);
    for (const auto *bytes : {&riff, &compound}) {
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        const auto n = static_cast<uint32_t>(bytes->size());
        EXPECT_EQ(Y_LoadBitmapMemory(bytes->data(), &bmp, 0, ORDER_BGR, n, nullptr, nullptr), -16);
        struct_file_information fi{};
        EXPECT_EQ(Y_FileInfoMemory(bytes->data(), &fi, n, 0, nullptr), -16);
        REDIRECTMEMORY rd;
        Y_StartRedirectMemory(&rd, const_cast<uint8_t *>(bytes->data()), n);
        EXPECT_EQ(Y_LoadBitmap("DUMMY", &bmp, 0, ORDER_BGR, nullptr, nullptr), -16);
        Y_StopRedirectMemory(&rd, nullptr, nullptr, YX_OK);
        // as a plain file the plug-ins are asked as usual
        const std::string file = dir + "/opened_by_name";
        WriteFile(file, *bytes);
        EXPECT_NE(Y_LoadBitmap(file.c_str(), &bmp, 0, ORDER_BGR, nullptr, nullptr), -16);
        Y_FreeBitmap(&bmp);
    }
}

TEST(MemoryRedirection, BlockGrowthGapsAndNesting) {
    void *before = Y_GetFilterIOData();

    // reading an empty block: the first read gives 0 bytes
    REDIRECTMEMORY rd;
    Y_StartRedirectMemory(&rd, nullptr, 0);
    EXPECT_EQ(Y_GetFilterIOData(), &rd);
    YFILE f = Y_RedirectedOpen("anything", Y_O_RDONLY, 0);
    EXPECT_EQ(f, MEMORY_FILE_HANDLE);
    uint8_t buf[16];
    EXPECT_EQ(Y_RedirectedRead(f, buf, sizeof buf), 0);
    EXPECT_EQ(Y_RedirectedRead(f + 1, buf, sizeof buf), -1);

    // an offset redirection nested inside: undone first, LIFO
    REDIRECTOFFSET off;
    Y_StartRedirectOffset(&off, 0, 10, 20);
    EXPECT_EQ(Y_GetFilterIOData(), &off);
    int32_t n = -1;
    Y_StopRedirectOffset(&off, &n);
    EXPECT_EQ(n, 20);
    EXPECT_EQ(Y_GetFilterIOData(), &rd);
    Y_StopRedirectMemory(&rd, nullptr, nullptr, YX_OK);
    EXPECT_EQ(Y_GetFilterIOData(), before);

    // saving: 40000 bytes grow the block to 65536, the close shrinks it
    REDIRECTMEMORY wr;
    HGLOBAL h = nullptr;
    Y_StartSaveRedirectMemory(&wr, &h, nullptr);
    f = Y_RedirectedOpen("DUMMY", Y_O_WRONLY | Y_O_CREAT | Y_O_TRUNC, 0);
    std::vector<uint8_t> data(40000, 0x33);
    EXPECT_EQ(Y_RedirectedWrite(f, data.data(), 40000), 40000);
    EXPECT_EQ(wr.uCapacity, 65536u);
    EXPECT_EQ(Y_RedirectedSeek(f, 0, 2), 40000);
    EXPECT_EQ(Y_RedirectedSeek(f, 0, 7), -1);
    EXPECT_EQ(Y_RedirectedClose(f), 0);
    uint32_t size = 0;
    Y_StopRedirectMemory(&wr, &h, &size, YX_OK);
    EXPECT_EQ(Y_GetFilterIOData(), before);
    EXPECT_EQ(size, 40000u);
    EXPECT_EQ(GlobalSize(h), 40000u);
    EXPECT_EQ(TakeBlock(h, size), data);

    // a seek past the end then a write: the gap is zeros, not the block's old bytes
    h = GlobalAlloc(GMEM_MOVEABLE, 256);
    std::memset(GlobalLock(h), 0xAA, 256);
    GlobalUnlock(h);
    Y_StartSaveRedirectMemory(&wr, &h, nullptr);
    f = Y_RedirectedOpen("DUMMY", Y_O_WRONLY | Y_O_CREAT | Y_O_TRUNC, 0);
    EXPECT_EQ(Y_RedirectedWrite(f, "ab", 2), 2);
    EXPECT_EQ(Y_RedirectedSeek(f, 100, 0), 100);
    EXPECT_EQ(Y_RedirectedRead(f, buf, 1), -1) << "reading past the end";
    EXPECT_EQ(Y_RedirectedWrite(f, "cd", 2), 2);
    Y_RedirectedClose(f);
    Y_StopRedirectMemory(&wr, &h, &size, YX_OK);
    ASSERT_EQ(size, 102u);
    std::vector<uint8_t> expect(102, 0);
    expect[0] = 'a', expect[1] = 'b', expect[100] = 'c', expect[101] = 'd';
    EXPECT_EQ(TakeBlock(h, size), expect);
}

TEST(OffsetRedirection, WindowBoundsAndPositions) {
    const std::string dir = TempDir("offset_io");
    std::vector<uint8_t> content(3000);
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7);
    WriteFile(dir + "/o", content);
    YFILE fh = Y_OsOpen((dir + "/o").c_str(), Y_O_RDONLY | Y_O_BINARY, 0);
    ASSERT_NE(fh, -1);
    REDIRECTOFFSET off;
    Y_StartRedirectOffset(&off, fh, 1000, 500);
    YFILE f = Y_RedirectedOpen("DUMMY", Y_O_RDONLY, 0);
    EXPECT_EQ(f, MEMORY_FILE_HANDLE);
    uint8_t buf[64];
    ASSERT_EQ(Y_RedirectedRead(f, buf, 4), 4);
    EXPECT_EQ(0, std::memcmp(buf, &content[1000], 4));
    EXPECT_EQ(Y_RedirectedSeek(f, 0, 2), 500);
    EXPECT_EQ(off.nPosition, 1500);
    EXPECT_EQ(Y_RedirectedSeek(f, -10, 2), 490);
    EXPECT_EQ(Y_RedirectedRead(f, buf, 64), 10) << "a read stops at the window's end";
    EXPECT_EQ(0, std::memcmp(buf, &content[1490], 10));
    EXPECT_EQ(Y_RedirectedRead(f, buf, 64), 0);
    EXPECT_EQ(Y_RedirectedClose(f), 0);
    Y_StopRedirectOffset(&off, nullptr);
    // the caller's handle stays open
    EXPECT_EQ(Y_OsSeek(fh, 0, 0), 0);
    EXPECT_EQ(Y_OsClose(fh), 0);
}

} // namespace

namespace {

// A save must never put a plain file in the place of a device or link.
TEST_F(MemoryIo, SavesThroughALinkKeepTheLink) {
    const std::string plain = dir + "/plain.ppm";
    ASSERT_EQ(Y_SaveFile(plain.c_str(), &src, FILE_PPM_BINARY, 24, 0, 0, nullptr, nullptr, nullptr), YX_OK);
    const std::vector<uint8_t> expected = ReadFile(plain);

    // the link stays, its target takes the bytes
    const std::string target = dir + "/target.ppm", link = dir + "/link.ppm";
    WriteFile(target, std::vector<uint8_t>{1, 2, 3});
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(Y_SaveFile(link.c_str(), &src, FILE_PPM_BINARY, 24, 0, 0, nullptr, nullptr, nullptr), YX_OK);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(target), expected);
}

} // namespace
