// YDicomFile: plain, temporary, memory and redirected storage.
#include "dicom_test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace dictest;

// A directory counts as present too, and a path stat cannot reach, for whatever reason, counts as
// absent.
bool Exists(const std::string &p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// i * 7 alone would repeat every 256 bytes once cut to a byte. Adding i >> 8 shifts each further
// block of 256 by one, so a read that lands a whole block off gives different bytes: index 0 holds
// 0, index 256 holds 1.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return b;
}

TEST(DicomFile, SeekReadWriteLimits) {
    TempDir dir;
    const std::string path = dir.File("f");
    ASSERT_TRUE(WriteBytes(path, Pattern(1000)));
    // The same limits must hold for the plain and the redirected file, so both go through one
    // body. Nothing is written here, and the second pass finds the same 1000 bytes.
    for (uint16_t extra : {uint16_t(0), uint16_t(DICOM_FILE_REDIRECTED)}) {
        YDicomFile f;
        ASSERT_TRUE(f.Open(path.c_str(), DICOM_FILE_READ | DICOM_FILE_WRITE | DICOM_FILE_OWNER | extra));
        EXPECT_EQ(f.GetSize(), 1000u);
        EXPECT_TRUE(f.Seek(1000, 0));
        // The position may stand at the size but not beyond it, and the refused seek leaves it at
        // 1000.
        EXPECT_FALSE(f.Seek(1001, 0));
        EXPECT_EQ(f.Tell(), 1000u);
        // From 1000 the first seek steps back to 999 and the second asks for 1001. The seek that
        // follows counts from the end, so it does not depend on where this pair leaves the
        // position.
        EXPECT_FALSE(f.Seek(-1, 1) && f.Seek(2, 1)); // past the end again
        EXPECT_TRUE(f.Seek(-5, 2));
        uint8_t b[10];
        EXPECT_FALSE(f.Read(b, 10)); // 5 remain: delivered, and the call fails
        EXPECT_EQ(f.Tell(), 1000u);
        // Seeking 5 back from the end gives 995, and byte 995 is 995 * 7 + 3 = 6968, which is 56
        // once cut to a byte.
        EXPECT_EQ(b[0], Pattern(1000)[995]);
        // Origins are 0 for the start, 1 for the current position and 2 for the end; another value
        // is refused.
        EXPECT_FALSE(f.Seek(0, 3));
    }
    {
        YDicomFile f;
        ASSERT_TRUE(f.Open(path.c_str(), DICOM_FILE_READ | DICOM_FILE_WRITE | DICOM_FILE_OWNER));
        // The cut falls at the current position, so this seek decides the new size of 100.
        ASSERT_TRUE(f.Seek(100, 0));
        EXPECT_TRUE(f.Write(nullptr, 0)); // truncates
        EXPECT_EQ(f.GetSize(), 100u);
    }
    EXPECT_EQ(ReadBytes(path).size(), 100u);
    {
        // the redirected callbacks cannot cut a file: refused, the file stays open
        YDicomFile f;
        ASSERT_TRUE(f.Open(path.c_str(), DICOM_FILE_READ | DICOM_FILE_WRITE | DICOM_FILE_REDIRECTED | DICOM_FILE_OWNER));
        ASSERT_TRUE(f.Seek(10, 0));
        EXPECT_FALSE(f.Write(nullptr, 0));
        EXPECT_EQ(f.GetSize(), 100u);
        uint8_t b[4];
        EXPECT_TRUE(f.Read(b, 4));
        // Byte 10 shows that the refused cut left the position where the seek had put it.
        EXPECT_EQ(b[0], Pattern(1000)[10]);
    }
    EXPECT_EQ(ReadBytes(path).size(), 100u);
}

// Reads and writes at scattered positions through the read-ahead give the
// file's bytes, in every storage kind.
TEST(DicomFile, ScatteredAccessMatchesTheBytes) {
    TempDir dir;
    const std::string path = dir.File("g");
    std::vector<uint8_t> want = Pattern(300000);
    ASSERT_TRUE(WriteBytes(path, want));
    // The passes build on each other: overwrites of the first pass stay in the file and in want,
    // so the second pass opens a file that already matches. The memory pass is filled from want as
    // it stands by then.
    for (uint16_t kind : {uint16_t(0), uint16_t(DICOM_FILE_REDIRECTED), uint16_t(DICOM_FILE_MEMORY)}) {
        YDicomFile f;
        if (kind == DICOM_FILE_MEMORY) {
            ASSERT_TRUE(f.Open(nullptr, DICOM_FILE_MEMORY | DICOM_FILE_OWNER));
            ASSERT_TRUE(f.Write(want.data(), static_cast<uint32_t>(want.size())));
        } else {
            ASSERT_TRUE(f.Open(path.c_str(), DICOM_FILE_READ | DICOM_FILE_WRITE | DICOM_FILE_OWNER | kind));
        }
        // The seed starts again at 1 for each kind, so all kinds see the same positions and a
        // failure can be repeated. The unsigned product wraps modulo 2^32.
        uint32_t seed = 1;
        std::vector<uint8_t> b;
        for (int i = 0; i < 400; ++i) {
            seed = seed * 1103515245 + 12345;
            uint32_t at = (seed >> 8) % 300000;
            // Every seventh access asks for 70000 bytes, the others for 0 to 299. The next line
            // cuts this to what is left: at 299900 a request for 70000 becomes 100.
            uint32_t n = (i % 7 == 0) ? 70000 : (seed >> 3) % 300;
            n = std::min<uint32_t>(n, 300000 - at);
            b.assign(n, 0);
            ASSERT_TRUE(f.Seek(static_cast<int32_t>(at), 0));
            // An empty access must not become a write, since a null pointer with length 0 is the
            // request to cut the file.
            if (i % 11 == 0 && n) { // an overwrite, kept in both
                for (auto &c : b) c = static_cast<uint8_t>(seed);
                ASSERT_TRUE(f.Write(b.data(), n));
                std::copy(b.begin(), b.end(), want.begin() + at);
                continue;
            }
            ASSERT_TRUE(f.Read(b.data(), n));
            ASSERT_TRUE(std::equal(b.begin(), b.end(), want.begin() + at)) << "kind " << kind << " at " << at;
        }
    }
}

TEST(DicomFile, MemoryBlockGrowsAndIsFreed) {
    YDicomFile f;
    ASSERT_TRUE(f.Open(nullptr, DICOM_FILE_MEMORY | DICOM_FILE_READ | DICOM_FILE_WRITE | DICOM_FILE_OWNER));
    EXPECT_TRUE(f.Write("abc", 3));
    EXPECT_EQ(f.GetSize(), 3u);
    EXPECT_TRUE(f.Seek(1, 0));
    EXPECT_TRUE(f.Write("XYZ", 3));
    // Three bytes written at position 1 replace "bc" and add one byte, so the size grows from 3 to
    // 4.
    EXPECT_EQ(f.GetSize(), 4u);
    EXPECT_EQ(std::memcmp(f.m_pMemory, "aXYZ", 4), 0);
    EXPECT_TRUE(f.Seek(0, 0));
    EXPECT_TRUE(f.Write(nullptr, 0));
    // Cutting at position 0 gives the block up altogether instead of keeping an empty one.
    EXPECT_EQ(f.m_pMemory, nullptr);
    EXPECT_EQ(f.GetSize(), 0u);
    // an adopted block is sized from its global block
    void *p = Y_OsAlloc(64);
    ASSERT_TRUE(f.SetHandle(reinterpret_cast<intptr_t>(p), DICOM_FILE_MEMORY | DICOM_FILE_OWNER));
    // An allocator may round a request up, hence at least 64 and not exactly 64.
    EXPECT_GE(f.GetSize(), 64u);
}

TEST(DicomFile, TemporaryFileDeletedOnClose) {
    YDicomFile f;
    ASSERT_TRUE(f.Open(nullptr, DICOM_FILE_CREATE | DICOM_FILE_READ | DICOM_FILE_WRITE | DICOM_FILE_TEMPORARY |
                                    DICOM_FILE_OWNER | DICOM_FILE_DELETE));
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    // Copied into a string because the name is needed after Close.
    const std::string name = f.GetName();
    EXPECT_EQ(name.compare(0, std::strlen(tmp), tmp), 0) << name;
    // The path from GetTempPathA ends in a separator, so the prefix of the file name starts right
    // behind it.
    EXPECT_EQ(name.compare(std::strlen(tmp), 3, "DIC"), 0) << name;
    EXPECT_TRUE(Exists(name));
    EXPECT_TRUE(f.Write("12", 2));
    f.Close(0);
    EXPECT_FALSE(Exists(name));
    // without delete on close it stays; in a named folder
    TempDir dir;
    YDicomFile g;
    // With the temporary flag the first argument names the folder, and the file name is made up
    // inside it.
    ASSERT_TRUE(g.Open(dir.path.c_str(), DICOM_FILE_CREATE | DICOM_FILE_WRITE | DICOM_FILE_TEMPORARY | DICOM_FILE_OWNER));
    const std::string kept = g.GetName();
    EXPECT_EQ(kept.compare(0, dir.path.size() + 4, dir.path + "/DIC"), 0) << kept;
    g.Close(0);
    EXPECT_TRUE(Exists(kept));
}

TEST(DicomFile, LongNamesAndLargeFiles) {
    TempDir dir;
    // Each "/." stays in the same folder, so the path passes 270 characters and still leads to the
    // file x.
    std::string longName = dir.path;
    while (longName.size() < 270) longName += "/.";
    longName += "/x";
    ASSERT_TRUE(WriteBytes(dir.File("x"), {1, 2}));
    YDicomFile f;
    ASSERT_TRUE(f.Open(longName.c_str(), DICOM_FILE_READ | DICOM_FILE_OWNER));
    // A path of this length opens, but GetName gives an empty string and not a shortened path.
    EXPECT_STREQ(f.GetName(), "");
    EXPECT_EQ(f.GetSize(), 2u);
    // positions are 32-bit and signed: a file past 2 GiB is refused (sparse here)
    const std::string big = dir.File("big");
    int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 2^31 + 10 is 2147483658, while a signed 32-bit position ends at 2147483647.
    ASSERT_EQ(ftruncate(fd, (int64_t{1} << 31) + 10), 0);
    close(fd);
    for (uint16_t extra : {uint16_t(0), uint16_t(DICOM_FILE_REDIRECTED)}) {
        YDicomFile g;
        EXPECT_FALSE(g.Open(big.c_str(), DICOM_FILE_READ | DICOM_FILE_OWNER | extra));
    }
    YDicomDS ds;
    EXPECT_EQ(ds.LoadDS(big.c_str(), 0), DICOM_ERROR_OPEN);
}

// Files opened by name follow the calling thread's redirection.
struct Redirect {
    // The data is shared by all calls, while the read position lives in the caller's variable
    // behind the user pointer.
    static std::vector<uint8_t> bytes;
    static int opens;
    // The name is ignored and the handle is a fixed 7; the count shows how often the loader opened
    // something.
    static YFILE Open(const char *, int, int, void *) { return ++opens, 7; }
    // Cuts the request to the bytes left and returns 0 at the end. The subtraction cannot wrap,
    // because Seek keeps the position within the size.
    static int Read(YFILE, void *p, uint32_t n, void *u) {
        auto &pos = *static_cast<uint32_t *>(u);
        n = std::min<uint32_t>(n, static_cast<uint32_t>(bytes.size()) - pos);
        std::memcpy(p, bytes.data() + pos, n);
        pos += n;
        return static_cast<int>(n);
    }
    static int Write(YFILE, const void *, uint32_t, void *) { return -1; }
    static int32_t Seek(YFILE, int32_t off, int origin, void *u) {
        auto &pos = *static_cast<uint32_t *>(u);
        // Computed in 64 bits, so that a negative target or one past the end is seen before it is
        // narrowed to the position's type.
        int64_t t = origin == 0 ? off : origin == 1 ? int64_t(pos) + off : int64_t(bytes.size()) + off;
        if (t < 0 || t > int64_t(bytes.size())) return -1;
        return static_cast<int32_t>(pos = static_cast<uint32_t>(t));
    }
    static int Close(YFILE, void *) { return 0; }
};
std::vector<uint8_t> Redirect::bytes;
int Redirect::opens = 0;

TEST(DicomFile, LoadByNameGoesThroughRedirection) {
    Writer w;
    w.Implicit(0x00100010, "Doe^John");
    w.Implicit(0x00100020, "1234");
    // Two elements only, without preamble or file meta information, which is why the flags below
    // report the meta header as absent.
    Redirect::bytes = w.b;
    uint32_t pos = 0;
    Y_RedirectIO(Redirect::Open, Redirect::Read, Redirect::Write, Redirect::Seek, Redirect::Close, &pos);
    YDicomDS ds;
    const uint16_t r = ds.LoadDS("no such file anywhere", 0);
    // Taken back before the first ASSERT, which would leave the test at once: later opens on this
    // thread would then still go to these callbacks, with a pointer to a pos that no longer
    // exists.
    Y_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(r, DICOM_SUCCESS);
    EXPECT_EQ(Redirect::opens, 1);
    DICOMELEMENT *e = ds.FindFirstElement(nullptr, 0x00100010, 1);
    ASSERT_TRUE(e);
    // Implicit VR stores no VR in the data, so PN has to be looked up from the tag.
    EXPECT_EQ(e->nVR, VR_PN);
    EXPECT_EQ(ds.GetFlags(), DS_METAHEADER_ABSENT | DS_LITTLE_ENDIAN | DS_IMPLICIT_VR);
}

} // namespace
