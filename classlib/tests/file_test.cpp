// YFile against the outside tools: pictures made by convert, cjpeg, tiffcp
// and gifsicle load to ImageMagick's pixels; row callbacks see each row once
// and plain; redirected reads are served from memory; pages, comments and
// tags are what tiffinfo, tiffset and exiftool see; feeds equal whole loads;
// the name rules; the Load and Save shortcuts of the bitmap object.
#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstring>
#include <random>
#include <regex>
#include <set>

namespace {

// googletest runs SetUp before the first test and TearDown after the last, so both libraries stay
// loaded across the whole program. Tests call kernel functions straight away and rely on this
// having happened.
class Loaded : public ::testing::Environment {
    void SetUp() override {
        const unsigned long want = YL_KERNEL | YL_FILE;
        // The answer is compared with the full mask, so a run in which just one of the two
        // libraries loads fails here and not later inside a test.
        ASSERT_EQ(YBase::LoadLibraries(want), want);
    }
    void TearDown() override { YBase::UnloadLibraries(YL_KERNEL | YL_FILE); }
};
// The registration has to happen before main runs the tests, and initialising a namespace-scope
// variable does that. googletest takes ownership of the environment object and deletes it itself,
// so no code here may delete it.
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

// A kernel function the class library binds no cell for.
template <class Fn> Fn *Kernel(const char *pszName) {
    // The cast goes through void * because GetProcAddress returns a generic function pointer type.
    // Nothing compares Fn with the exported function, so callers pass decltype of the very
    // function they name in the string.
    return reinterpret_cast<Fn *>(reinterpret_cast<void *>(GetProcAddress(YBase::m_hYxKrnDll, pszName)));
}

// A load that keeps the image as well as handing out its rows.
constexpr UINT kStore = LOAD_ALLOCATE | LOAD_STORE;

// tiffinfo prints one "TIFF Directory" line per page and grep counts those lines. A file that
// cannot be read gives a count of 0 and no error, so callers compare with the exact number of
// pages they expect.
int Pages(const std::string &file) {
    return std::atoi(Shell("tiffinfo '" + file + "' 2>/dev/null | grep -c 'TIFF Directory'").c_str());
}

// The thread has none of the file object's trampolines installed.
void ExpectNoFrame() {
    // The cells go in by address, so one call both passes nulls and brings back whatever is
    // installed on the thread at that moment.
    REDIRECTOPEN open = nullptr;
    REDIRECTREAD read = nullptr;
    REDIRECTWRITE write = nullptr;
    REDIRECTSEEK seek = nullptr;
    REDIRECTCLOSE close = nullptr;
    // null cells only ask
    Kernel<decltype(Y_FilterIO)>("Y_FilterIO")(&open, &read, &write, &seek, &close, nullptr);
    // The checks ask for "not ours" and not for null, because a handler installed by other code
    // would be no leftover of YFile. The user data below must be null, since a leftover pointer
    // there could outlive the object it names.
    EXPECT_NE(open, &YBaseFile::RedirectOpenCS);
    EXPECT_NE(read, &YBaseFile::RedirectReadCS);
    EXPECT_NE(write, &YBaseFile::RedirectWriteCS);
    EXPECT_NE(seek, &YBaseFile::RedirectSeekCS);
    EXPECT_NE(close, &YBaseFile::RedirectCloseCS);
    EXPECT_EQ(Kernel<decltype(Y_GetFilterIOData)>("Y_GetFilterIOData")(), nullptr);
    // Unlike the query above, this call sets the callback to null while handing back the earlier
    // one, so the check also leaves the thread without a load-info callback.
    LOADINFOCALLBACK info = _pY_SetLoadInfoCallback(nullptr, nullptr);
    EXPECT_EQ(info, nullptr);
}

// One callback's worth of rows, copied out because the buffer handed to the callback belongs to
// the running load. The width is read from the bitmap during the call, which shows what the object
// looked like at that moment.
struct Rows {
    int row, count;
    UINT flags;
    std::vector<uint8_t> bytes;
    int width;
};

// Logs the row groups of a load; answers `answer` on the group `stopAt`.
class RowFile : public YFile {
public:
    // Without a name the object keeps whatever name the bitmap supplies, which is enough for feeds
    // and for direct trampoline calls. The switch is turned on here because LoadFile hands out no
    // rows while it is off.
    RowFile(YBitmapBase *pBitmap, const std::string &name = "") : YFile(pBitmap) {
        if (!name.empty()) SetFileName(name.c_str());
        EnableCallBack(1);
    }
    int LoadFileCallBack(struct_file_information *, YBitmapBase *pBitmap, YBuffer *pRows, UINT uFlags, int nRow,
                         int nRows) override {
        const BYTE *p = pRows->Lock();
        // The whole buffer is copied and its size is not derived from nRows, so a test can check
        // for itself that the size fits the row count.
        groups.push_back({nRow, nRows, uFlags, std::vector<uint8_t>(p, p + pRows->GetSize()), pBitmap->GetWidth()});
        pRows->Unlock();
        // stopAt is an index counted from 0 and is compared after the push: with stopAt 0 the
        // first group makes the size 1, and 1 - 1 matches. The default -1 matches no group, so
        // each one is answered with 1.
        return int(groups.size()) - 1 == stopAt ? answer : 1;
    }
    int FeedLoadCallBack(struct_file_information *, YBitmapBase *, YBuffer *, UINT, int, int nRows) override {
        // Feeds are judged by their row total, and the images are compared afterwards, so no bytes
        // are kept here.
        fed += nRows;
        return 1;
    }
    std::vector<Rows> groups;
    int stopAt = -1, answer = 1;
    int fed = 0;
};

class Files : public Pictures {
protected:
    std::string Path(const std::string &name) { return m_dir + "/" + name; }
    // Runs a command inside the test's own directory, so commands can use bare file names. A
    // failing command is reported with its output but does not end the test, because EXPECT is
    // used and not ASSERT.
    std::string Sh(const std::string &command) {
        int rc = 0;
        const std::string out = Shell("cd '" + m_dir + "' && " + command + " 2>&1", &rc);
        EXPECT_EQ(rc, 0) << command << ": " << out;
        return out;
    }
    // The stored rows of the object, top row first as stored.
    static std::vector<uint8_t> StoredRows(YBitmapBase &b) {
        std::vector<uint8_t> out;
        YBuffer row;
        // Whole stored lines are appended, padding bytes included. Two results are therefore
        // comparable only if both images have the same line length.
        for (int y = 0; y < b.GetHandle()->nHeight; ++y) {
            EXPECT_GT(b.GetRow(&row, y), 0);
            const BYTE *p = row.Lock();
            out.insert(out.end(), p, p + b.GetBytesPerLine());
            row.Unlock();
        }
        return out;
    }
};

// Each picture is made by an outside tool, read once by ImageMagick as the reference, and then
// loaded twice through YFile: form 0 is LoadFile with kStore, form 1 is LoadBitmap. Both must give
// the same pixels within the case's tolerance.
TEST_F(Files, PicturesOfTheOutsideToolsLoadToImageMagicksPixels) {
    Convert("-size 37x23 gradient:red-blue -depth 8 -fill white -draw 'circle 18,11 22,14'", "src.ppm");
    const struct {
        const char *name;
        std::string make;
        // The largest difference allowed for a single colour value. Lossless formats must match
        // exactly, while JPEG decoders may round differently, so those two cases allow 2 and 1.
        int tolerance;
    } cases[] = {
        {"rgb.bmp", "convert src.ppm BMP3:rgb.bmp", 0},
        {"rgb.ppm", "convert src.ppm -compress none rgb.ppm", 0},
        {"base.jpg", "cjpeg -quality 90 -sample 1x1 src.ppm > base.jpg", 2},
        {"prog.jpg", "cjpeg -progressive -grayscale src.ppm > prog.jpg", 1},
        {"lzw.tif", "convert src.ppm t.tif && tiffcp -c lzw t.tif lzw.tif", 0},
        {"gray.tif", "convert src.ppm -colorspace gray -depth 8 g.tif && tiffcp -c packbits g.tif gray.tif", 0},
        {"mono.tif", "convert src.ppm -monochrome -depth 1 m.tif && tiffcp -c g4 m.tif mono.tif", 0},
        {"pal.gif", "convert src.ppm -colors 16 p.gif && gifsicle -O2 p.gif > pal.gif", 0},
        {"bmp4.bmp", "convert src.ppm -colors 12 -type palette BMP3:bmp4.bmp", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Sh(c.make);
        const auto want = Rgb(Path(c.name));
        for (int form = 0; form < 2; ++form) {
            YBitmapBase bitmap;
            // The string from Path is a temporary that dies at the end of this statement, yet the
            // name is used by the load below. The test thus relies on the object holding its own
            // copy.
            YFile file(&bitmap, const_cast<char *>(Path(c.name).c_str()));
            struct_file_information info{};
            const int status = form ? file.LoadBitmap(0, ORDER_RGB, nullptr, &info)
                                    : file.LoadFile(0, ORDER_RGB, kStore, static_cast<_LOADFILEOPTION *>(nullptr), &info);
            ASSERT_EQ(status, 1) << form;
            EXPECT_EQ(info.Width, 37);
            const auto got = ShownRgb(bitmap);
            // This has to be an assertion that ends the test, because the loop below indexes want
            // by the size of got.
            ASSERT_EQ(got.size(), want.size());
            int worst = 0;
            for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(int(got[i]) - int(want[i])));
            EXPECT_LE(worst, c.tolerance) << form;
        }
    }
}

TEST_F(Files, RowCallbacksSeeEveryRowOnceInOrder) {
    const std::string name = Convert("-size 41x33 plasma:fractal -seed 3", "rows.tif");
    YBitmapBase bitmap;
    RowFile file(&bitmap, name);
    ASSERT_EQ(file.LoadFile(24, ORDER_BGR, kStore, static_cast<_LOADFILEOPTION *>(nullptr), nullptr), 1);
    ASSERT_FALSE(file.groups.empty());
    int next = 0;
    std::vector<uint8_t> delivered;
    for (const auto &g : file.groups) {
        // next holds the sum of the counts so far. A group must start exactly there, so a skipped,
        // repeated or reordered row fails: after groups of 8 and 8 rows, the third must start at
        // row 16.
        EXPECT_EQ(g.row, next);
        EXPECT_EQ(g.width, 41); // the object shows the image being loaded
        next += g.count;
        delivered.insert(delivered.end(), g.bytes.begin(), g.bytes.end());
    }
    EXPECT_EQ(next, 33);
    // The two flags are looked for on the first and last groups. If the load delivers one single
    // group, that group has to carry both.
    EXPECT_TRUE(file.groups.front().flags & READ_FIRST_ROW);
    EXPECT_TRUE(file.groups.back().flags & READ_LAST_ROW);
    EXPECT_EQ(delivered, StoredRows(bitmap));
    ExpectNoFrame();

    // none with callbacks off
    RowFile quiet(&bitmap, name);
    // The constructor of RowFile switches callbacks on, so switching them off has to follow
    // construction.
    quiet.EnableCallBack(0);
    ASSERT_EQ(quiet.LoadFile(24, ORDER_BGR, kStore, static_cast<_LOADFILEOPTION *>(nullptr), nullptr), 1);
    EXPECT_TRUE(quiet.groups.empty());
}

TEST_F(Files, ACallbackAnswerOfZeroKeepsThePreviousImage) {
    const std::string before = Convert("-size 9x7 xc:orange", "before.bmp");
    const std::string name = Convert("-size 20x20 xc:navy", "after.bmp");
    YBitmapBase bitmap;
    Load(before, bitmap);
    const auto held = ShownRgb(bitmap);
    RowFile file(&bitmap, name);
    // With these two settings the very first group is answered with 0. LoadFile must then return
    // that 0 and no error code, must not call back again, and must leave the old pixels in the
    // bitmap.
    file.stopAt = 0;
    file.answer = 0;
    EXPECT_EQ(file.LoadFile(0, ORDER_RGB, kStore, static_cast<_LOADFILEOPTION *>(nullptr), nullptr), 0);
    EXPECT_EQ(file.groups.size(), 1u);
    EXPECT_EQ(ShownRgb(bitmap), held);
    ExpectNoFrame();
    // without a name nothing is tried
    bitmap.EnableFileName(0);
    // A new file object takes over the name its bitmap holds, and this bitmap still has one from
    // the earlier load. With names switched off above, the object really starts without one and
    // the load is refused with -1002.
    YFile unnamed(&bitmap);
    EXPECT_EQ(unnamed.LoadFile(0, ORDER_RGB, kStore, static_cast<_LOADFILEOPTION *>(nullptr), nullptr), -1002);
    EXPECT_EQ(ShownRgb(bitmap), held);
}

// Run-length rows (flag 0x10) reach the class's callback expanded, plain
// rows as they are: both as tiffcp's uncompressed strip.
TEST_F(Files, CompressedRowsArriveExpanded) {
    // A width of 123 is no multiple of 8 or 32, so each row ends in partly used bytes and padding.
    // The rectangle and the diagonal line give rows with differing numbers of runs.
    Convert("-size 123x45 xc:white -fill black -draw 'rectangle 3,4 60,30' -draw 'line 0,44 122,0' -monochrome"
            " -depth 1",
            "m.tif");
    Sh("tiffcp -c g4 m.tif g4.tif && tiffcp -c none m.tif plain.tif");
    YBitmapBase packed, plain;
    RowFile g4(&packed, Path("g4.tif"));
    RowFile none(&plain, Path("plain.tif"));
    ASSERT_EQ(g4.LoadFile(0, ORDER_RGB, kStore | LOAD_COMPRESSED_1BIT, static_cast<_LOADFILEOPTION *>(nullptr), nullptr),
              1);
    ASSERT_EQ(none.LoadFile(0, ORDER_RGB, kStore, static_cast<_LOADFILEOPTION *>(nullptr), nullptr), 1);
    // Joins the groups of one load into a single byte sequence, so the comparison does not depend
    // on how many rows each load puts into a group.
    auto joined = [](const RowFile &f) {
        std::vector<uint8_t> out;
        for (const auto &g : f.groups) {
            EXPECT_FALSE(g.flags & READ_COMPRESSED);
            // Worked through: 123 + 31 is 154, 154 / 32 is 4 words, and 4 words are 16 bytes per
            // row. A group of 45 rows would hold 720 bytes.
            EXPECT_EQ(g.bytes.size(), size_t(g.count) * 16); // (123 + 31) / 32 * 4
            out.insert(out.end(), g.bytes.begin(), g.bytes.end());
        }
        return out;
    };
    const std::vector<uint8_t> rows = joined(none);
    ASSERT_EQ(rows.size(), size_t(45 * 16));
    EXPECT_EQ(joined(g4), rows);

    // the trampoline given a group of runs, as a plug-in hands them over
    YBuffer runs(45 * (2 * 123 + 6));
    // The buffer allows for the worst row: one 2-byte run per pixel is 246 bytes, plus the 4-byte
    // count makes 250, and the size of 252 per row leaves room for one run more.
    const BYTE *r = runs.Lock();
    ASSERT_EQ(_pY_CompressRows(const_cast<BYTE *>(r), rows.data(), 123, 45), 1);
    // each row: a 32-bit count of 16-bit runs, then the runs
    size_t made = 0;
    for (int y = 0; y < 45; ++y) {
        // The count is copied out with memcpy because it may lie at an address that does not suit
        // a 32-bit read. A row with 3 runs takes 4 + 6 = 10 bytes, which puts the next count at
        // offset 10.
        int32_t n;
        memcpy(&n, r + made, 4);
        made += 4 + 2 * size_t(n);
    }
    ASSERT_LT(made, rows.size()); // runs are shorter than the rows: a copy of 45 rows would overread
    YBuffer shortRuns(r, unsigned(made));
    runs.Unlock();
    runs.Unlock();
    // The trampoline is given the handle of plain, while the target's own object is packed. The
    // object has to show the engine's bitmap during the callback and its own afterwards, which the
    // last two checks of this test confirm.
    struct_YORL_Bitmap engine = *plain.GetHandle();
    RowFile target(&packed);
    const UINT given = READ_COMPRESSED | READ_FIRST_ROW | READ_LAST_ROW;
    ASSERT_EQ(YFile::LoadFileCS(nullptr, &engine, shortRuns.Lock(), given, 0, 45, &target), 1);
    shortRuns.Unlock();
    ASSERT_EQ(target.groups.size(), 1u);
    // The compressed flag must be gone, because the callback receives expanded rows. The first-row
    // and last-row flags have to pass through unchanged.
    EXPECT_EQ(target.groups[0].flags, UINT(READ_FIRST_ROW | READ_LAST_ROW));
    EXPECT_EQ(target.groups[0].bytes, rows);
    // the object shows its own image again
    EXPECT_EQ(packed.GetWidth(), 123);
    EXPECT_EQ(StoredRows(packed), rows);
}

// Serves opens and reads of one file from memory and counts every call;
// the system closes and seeks.
class MemoryReads : public YFile {
public:
    using YFile::YFile;
    // Opens the real file and does not invent a handle. The reads below need a genuine one, since
    // they use the position the system keeps for it.
    YFILE RedirectOpenCallBack(const char *pszName, int nFlags, int nPermission) override {
        ++opens;
        return Kernel<decltype(Y_OsOpen)>("Y_OsOpen")(pszName, nFlags, nPermission);
    }
    int RedirectReadCallBack(YFILE hFile, void *pBuffer, uint32_t uCount) override {
        ++reads;
        auto *seek = Kernel<decltype(Y_OsSeek)>("Y_OsSeek");
        // A seek by 0 from the current position (1) asks where the file stands. The read is then
        // served from the same offset in memory.
        const int32_t at = seek(hFile, 0, 1);
        // A position beyond the data is refused before the subtraction below, which would
        // otherwise wrap round to a huge count.
        if (at < 0 || size_t(at) > bytes.size()) return -1;
        // The read is cut at the end of the data: with 10 bytes, a position of 8 and a request for
        // 4, n is 2. A position exactly at the end gives 0, the usual sign of end of file.
        const uint32_t n = std::min<uint32_t>(uCount, uint32_t(bytes.size() - size_t(at)));
        memcpy(pBuffer, bytes.data() + at, n);
        // The bytes came from memory, so the system's position has not moved. It is advanced by
        // hand, or the next read would serve the same bytes again and the engine's own relative
        // seeks would go wrong.
        seek(hFile, int32_t(n), 1);
        served += n;
        return int(n);
    }
    // This and the two functions below share one counter, as the test leaves these operations to
    // the system. Any call at all makes others differ from 0.
    int RedirectCloseCallBack(YFILE) override { return ++others; }
    int RedirectWriteCallBack(YFILE, const void *, uint32_t) override { return ++others; }
    int32_t RedirectSeekCallBack(YFILE, int32_t, int) override { return ++others; }
    std::vector<uint8_t> bytes;
    int opens = 0, reads = 0, others = 0;
    size_t served = 0;
};

TEST_F(Files, RedirectedOpensAndReadsAreServed) {
    const std::string name = Convert("-size 64x48 gradient:yellow-purple -depth 8", "r.tif", "TIFF:");
    YBitmapBase bitmap;
    MemoryReads file(&bitmap, const_cast<char *>(name.c_str()));
    file.bytes = ReadBytes(name);
    EXPECT_EQ(file.GetRedirectIOFlags(), YREDIRECT_ALL);
    // The default routes all operations to the object, as the line above checks. Narrowing it to
    // opens and reads keeps seeks and closes with the system, which the read callback depends on
    // for its position.
    file.SetRedirectIOFlags(YREDIRECT_OPEN | YREDIRECT_READ);
    EXPECT_EQ(file.EnableRedirectIO(1), 0u);
    ASSERT_EQ(file.LoadBitmap(0, ORDER_RGB, nullptr, nullptr), 1);
    EXPECT_GE(file.opens, 1);
    EXPECT_GE(file.reads, 1);
    EXPECT_GT(file.served, 0u);
    EXPECT_EQ(file.others, 0);
    ExpectNoFrame();
    const std::string info = Shell("tiffinfo '" + name + "' 2>/dev/null");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Image Width: (\\d+) Image Length: (\\d+)")));
    EXPECT_EQ(bitmap.GetWidth(), std::stoi(m[1]));
    EXPECT_EQ(bitmap.GetHeight(), std::stoi(m[2]));
    EXPECT_EQ(ShownRgb(bitmap), Rgb(name));
    // with redirection off the object serves nothing
    file.EnableRedirectIO(0);
    // The counters are reset after switching redirection off, so the final sum counts calls from
    // the second load alone.
    file.opens = file.reads = 0;
    ASSERT_EQ(file.LoadBitmap(0, ORDER_RGB, nullptr, nullptr), 1);
    EXPECT_EQ(file.opens + file.reads, 0);
}

TEST_F(Files, PageModesOfSaveBitmap) {
    const std::string three = Convert("-size 30x20 xc:red -size 30x20 xc:lime -size 30x20 xc:blue", "three.tif");
    ASSERT_EQ(Pages(three), 3);
    YBitmapBase yellow;
    Load(Convert("-size 30x20 xc:yellow", "y.bmp"), yellow);
    // Returns the first pixel of page p as 0xRRGGBB, or -1 if nothing could be read. Pages count
    // from 1 here but ImageMagick counts from 0, hence p - 1. One pixel is enough because each
    // page has a single colour.
    auto page = [&](const std::string &f, int p) {
        const auto rgb = Rgb(f + "[" + std::to_string(p - 1) + "]");
        return rgb.size() >= 3 ? (rgb[0] << 16 | rgb[1] << 8 | rgb[2]) : -1;
    };
    // Saving yellow at page 2 of a red, lime and blue file: mode 0 replaces the whole file, 1
    // appends at the end, 2 replaces page 2, and 3 inserts before page 2 so that lime moves to
    // page 3.
    const struct {
        UINT mode;
        int pages;
        std::vector<int> colours;
    } cases[] = {
        {0, 1, {0xFFFF00}},
        {1, 4, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}},
        {2, 3, {0xFF0000, 0xFFFF00, 0x0000FF}},
        {3, 4, {0xFF0000, 0xFFFF00, 0x00FF00, 0x0000FF}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string f = Path("m" + std::to_string(c.mode) + ".tif");
        // Each mode works on a fresh copy, so no case sees the pages another one changed.
        Sh("cp three.tif " + f);
        YFile file(&yellow, const_cast<char *>(f.c_str()));
        ASSERT_EQ(file.SaveBitmap(FILE_TIF, 24, 0, 2, c.mode), 1);
        ASSERT_EQ(Pages(f), c.pages);
        for (int p = 1; p <= c.pages; ++p) EXPECT_EQ(page(f, p), c.colours[p - 1]) << p;
    }
    // mode 1 is SaveFile with the engine's flag 4
    Sh("cp three.tif append.tif");
    YFile append(&yellow, const_cast<char *>(Path("append.tif").c_str()));
    _SAVEFILEOPTION option{};
    ASSERT_EQ(append.GetDefaultSaveFileOption(&option), 1);
    ASSERT_EQ(append.SaveFile(FILE_TIF, 24, 0, SAVE_APPEND_PAGE, &option), 1);
    // The files are compared byte for byte, so m1.tif must still be as the loop left it. The save
    // that overwrites it with a single page therefore has to stay below this line.
    EXPECT_EQ(ReadBytes(Path("append.tif")), ReadBytes(Path("m1.tif")));
    // without a record the mode is ignored
    YFile plain(&yellow, const_cast<char *>(Path("m1.tif").c_str()));
    ASSERT_EQ(plain.SaveBitmap(FILE_TIF, 24, 0, 1, nullptr), 1);
    EXPECT_EQ(Pages(Path("m1.tif")), 1);
}

TEST_F(Files, CommentsAndTagsMeetExiftoolAndTiffset) {
    YBitmapBase bitmap;
    Load(Convert("-size 8x8 xc:gray", "c.bmp"), bitmap);
    const std::string name = Path("c.tif");
    YFile file(&bitmap, const_cast<char *>(name.c_str()));
    ASSERT_EQ(file.SaveBitmap(FILE_TIF, 24, 0, 1, static_cast<_SAVEFILEOPTION *>(nullptr)), 1);
    const char text[] = "Ann Example";
    uint8_t *comment[] = {reinterpret_cast<uint8_t *>(const_cast<char *>(text))};
    // sizeof counts the closing zero: 11 characters and the zero make 12 bytes.
    uint32_t size[] = {sizeof text};
    _FILECOMMENTS fc{1, comment, size};
    ASSERT_EQ(file.WriteComment(CMNT_SZARTIST, &fc, nullptr), 1);
    EXPECT_EQ(Shell("exiftool -s3 -Artist '" + name + "'"), "Ann Example\n");

    Sh("exiftool -q -overwrite_original '-Artist=Someone Else' c.tif");
    YBuffer got(4);
    // A null buffer asks for the size alone. The assertion that it exceeds 4 shows that the buffer
    // really has to be enlarged before the second call fetches the text.
    const int n = file.ReadComment(CMNT_SZARTIST, nullptr, nullptr);
    ASSERT_GT(n, 4);
    ASSERT_EQ(got.Reallocate(n), 1);
    EXPECT_EQ(file.ReadComment(CMNT_SZARTIST, &got, nullptr), n);
    EXPECT_STREQ(reinterpret_cast<char *>(got.Lock()), "Someone Else");
    got.Unlock();

    Sh("tiffset -s 305 'Made by tiffset' c.tif");
    EXPECT_NE(Shell("tiffinfo c.tif 2>/dev/null; tiffinfo '" + name + "'").find("Software: Made by tiffset"),
              std::string::npos);
    unsigned short type = 0;
    unsigned long count = 0;
    YBuffer tag(1); // grown to the tag
    // "Made by tiffset" has 15 characters, and the closing zero makes 16. The returned size and
    // the count agree because TIFF type 2 is text with one byte per element.
    EXPECT_EQ(file.ReadTag(305, &type, &count, &tag, nullptr), 16);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(count, 16u);
    EXPECT_GE(tag.GetSize(), 16u);
    EXPECT_STREQ(reinterpret_cast<char *>(tag.Lock()), "Made by tiffset");
    tag.Unlock();
    // Nothing in this test writes tag 330, so the read must fail with a negative code. No frame
    // may remain on the thread after that failure either.
    EXPECT_LT(file.ReadTag(330, &type, &count, nullptr, nullptr), 0);
    ExpectNoFrame();
}

TEST_F(Files, FeedsInRandomChunksEqualAWholeLoad) {
    const std::string name = Convert("-size 77x55 plasma:fractal -seed 9 -quality 85", "feed.jpg");
    YBitmapBase whole;
    YFile file(&whole, const_cast<char *>(name.c_str()));
    ASSERT_EQ(file.LoadFile(24, ORDER_RGB, kStore, static_cast<_LOADFILEOPTION *>(nullptr), nullptr), 1);
    const auto bytes = ReadBytes(name);
    // Placed after whole and file, so those two are left out of the check and the objects made in
    // the rounds are covered.
    LiveCheck live;
    // The fixed seed cuts the same pieces in every run, so a failure can be repeated. The
    // generator is not reseeded between rounds, so the three rounds cut the file at different
    // places.
    std::mt19937 rng(120);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        YBitmapBase fed;
        RowFile feeder(&fed);
        YBuffer piece(1);
        // Outside a feed the two calls differ: handing over data is refused with -1021, but
        // stopping is harmless and answers 1. Starting a second time while a feed is open also
        // answers 1.
        EXPECT_EQ(feeder.FeedLoad(&piece), -1021);
        EXPECT_EQ(feeder.StopFeedLoad(), 1);
        ASSERT_EQ(feeder.StartFeedLoad(24, ORDER_RGB, kStore, nullptr, nullptr), 1);
        EXPECT_EQ(feeder.StartFeedLoad(24, ORDER_RGB, kStore, nullptr, nullptr), 1);
        for (size_t at = 0; at < bytes.size();) {
            // Pieces are 1 to 700 bytes long and are cut to what is left, so n is at least 1 and
            // the loop ends exactly at the last byte.
            const size_t n = std::min<size_t>(bytes.size() - at, 1 + rng() % 700);
            ASSERT_EQ(piece.Copy(bytes.data() + at, n), 1);
            // FeedLoad receives just the buffer, so the buffer's size must equal the piece.
            // Without this step a short piece after a long one could carry stale bytes behind it.
            ASSERT_EQ(piece.Reallocate(n), 1);
            ASSERT_EQ(feeder.FeedLoad(&piece), 1);
            at += n;
        }
        // The feed is ended before the pixels are compared, so the image is looked at once it is
        // complete.
        ASSERT_EQ(feeder.StopFeedLoad(), 1);
        EXPECT_EQ(feeder.fed, 55);
        EXPECT_EQ(ShownRgb(fed), ShownRgb(whole));
    }
}

TEST_F(Files, FileConvertGivesImageMagicksPixels) {
    const std::string source = Convert("-size 25x19 gradient:green-white", "conv.bmp");
    const std::string target = Path("conv.bmp");
    EXPECT_EQ(YFile::FileConvert(const_cast<char *>(target.c_str()), const_cast<char *>(source.c_str()), FILE_BMP, 0,
                                 0, 24, 0, nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(Rgb(target), Rgb(source));
    EXPECT_EQ(Shell("identify -format %m '" + target + "'").substr(0, 3), "BMP");
}

TEST(FileNames, RulesOfTheName) {
    YBitmapBase bitmap;
    YFile file(&bitmap);
    EXPECT_EQ(file.IsValid(), 0);
    EXPECT_EQ(file.SetFileName(nullptr), -1002);
    EXPECT_EQ(file.SetFileName(""), -1002);
    const std::string longName(300, 'n');
    ASSERT_EQ(file.SetFileName(longName.c_str()), 1);
    // A name of 300 characters is cut to 260 and still accepted with 1, so a caller is not told of
    // the cut by the return value.
    EXPECT_EQ(std::string(file.GetFileName()), longName.substr(0, 260));
    EXPECT_EQ(file.IsValid(), 1);
    // the bitmap object keeps the name too, and a new file object takes it
    char kept[300] = {};
    UINT size = sizeof kept;
    bitmap.GetFileName(kept, &size);
    EXPECT_EQ(std::string(kept), longName.substr(0, 260));
    YFile other(&bitmap);
    EXPECT_EQ(std::string(other.GetFileName()), longName.substr(0, 260));

    ASSERT_EQ(file.SetFileName("abcde"), 1);
    // A null buffer returns 0 and stores the needed size, 5 characters plus a zero, so 6. With a
    // buffer the result is the bytes written, the smaller of the given size and 6, and the size
    // stays as passed. Size 3 gives "ab" and a zero.
    const struct {
        bool buffer;
        UINT size;
        UINT result;
        UINT sizeAfter;
        const char *text;
    } cases[] = {
        {false, 0, 0, 6, ""}, {true, 3, 3, 3, "ab"}, {true, 6, 6, 6, "abcde"}, {true, 50, 6, 50, "abcde"},
        {true, 1, 1, 1, ""},  {true, 0, 0, 0, ""},
    };
    for (const auto &c : cases) {
        char buf[64];
        // Cleared first so that the rows in which nothing is written also compare equal to the
        // empty string.
        memset(buf, 0, sizeof buf);
        UINT s = c.size;
        EXPECT_EQ(file.GetFileName(c.buffer ? buf : nullptr, &s), c.result) << c.size;
        EXPECT_EQ(s, c.sizeAfter) << c.size;
        EXPECT_STREQ(buf, c.text) << c.size;
    }
    EXPECT_EQ(file.GetFileName(nullptr, nullptr), 0u);
    YFile empty;
    char buf[8] = "x";
    UINT s = sizeof buf;
    EXPECT_EQ(empty.GetFileName(buf, &s), 0u);
    EXPECT_EQ(empty.IsValid(), 0);
}

TEST(FileNames, ProperQualityFactors) {
    // The left number is the format passed in and the right one the expected factor. The last two
    // rows cover formats for which the answer must be 0.
    const int table[][2] = {{3, 3}, {25, 3}, {11, 2}, {22, 4}, {27, 4}, {24, 6}, {29, 6}, {28, 5}, {10, 0}, {0, 0}};
    for (const auto &t : table) EXPECT_EQ(YFile::GetProperQualityFactor(t[0]), t[1]) << t[0];
}

TEST(FileNames, SwitchesAndChecksBeforeTheEngine) {
    YFile file;
    // The switches answer with their earlier state: turning redirection on gives 0, and turning it
    // off again gives 1. The object here has neither a name nor a bitmap, so the file calls below
    // must stop at -1002.
    EXPECT_EQ(file.EnableLoadInfoCallBack(1), 0u);
    EXPECT_EQ(file.IsLoadInfoCallBackEnabled(), 1u);
    EXPECT_EQ(file.EnableRedirectIO(1), 0u);
    EXPECT_EQ(file.EnableRedirectIO(0), 1u);
    struct_file_information info{};
    EXPECT_EQ(file.GetInfo(&info, 0, nullptr), -1002);
    EXPECT_EQ(file.SaveFile(FILE_BMP, 24, 0, 0, nullptr), -1002);
    long written = 0;
    EXPECT_EQ(file.SaveOffset(-1, 0, &written, FILE_BMP, 24, 0, 0, nullptr), -1002);
    EXPECT_EQ(file.LoadOffset(-1, 0, 0, 24, ORDER_RGB, 0, nullptr, nullptr), -1002);
    YBitmapBase empty;
    YFile named(&empty, const_cast<char *>("/tmp/never-written.bmp"));
    EXPECT_EQ(named.SaveBitmap(FILE_BMP, 24, 0, 0u, nullptr), -1002); // no image
    // the thumbnail library is not loaded here
    EXPECT_EQ(named.BrowseDir(const_cast<char *>("/tmp"), nullptr, 80, 80, 24, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1060);
}

TEST_F(Files, LoadAndSaveShortcutsOfTheBitmapObject) {
    const std::string first = Convert("-size 12x10 xc:teal", "first.bmp");
    const std::string second = Convert("-size 6x5 xc:maroon", "second.bmp");
    YBitmapBase bitmap;
    ASSERT_EQ(bitmap.Load(const_cast<char *>(first.c_str()), 0, ORDER_RGB, static_cast<_LOADFILEOPTION *>(nullptr),
                          nullptr),
              1);
    EXPECT_EQ(ShownRgb(bitmap), Rgb(first));
    EXPECT_GE(bitmap.GetXResolution(), 1);
    // File() hands out one companion object per bitmap, so asking twice must give the same
    // pointer. It returns the base type, which is why the tests cast it to YFile.
    YBase *file = bitmap.File();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(bitmap.File(), file);
    EXPECT_EQ(static_cast<YFile *>(file)->GetBitmap(), &bitmap);
    // a failed load keeps the image and the name
    EXPECT_LT(bitmap.Load(const_cast<char *>(Path("missing.bmp").c_str()), 0, ORDER_RGB, 1, nullptr), 0);
    EXPECT_EQ(ShownRgb(bitmap), Rgb(first));
    EXPECT_EQ(std::string(static_cast<YFile *>(bitmap.File())->GetFileName()), first);
    // A missing name is refused with -1002, whereas the missing file above merely has to give some
    // negative code.
    EXPECT_EQ(bitmap.Load(nullptr, 0, ORDER_RGB, 1, nullptr), -1002);
    // the page form
    ASSERT_EQ(bitmap.Load(const_cast<char *>(second.c_str()), 0, ORDER_RGB, 1, nullptr), 1);
    EXPECT_EQ(ShownRgb(bitmap), Rgb(second));
    // saving under a new name, then under the name it has
    const std::string saved = Path("saved.bmp");
    ASSERT_EQ(bitmap.Save(const_cast<char *>(saved.c_str()), FILE_BMP, 24, 0, 0u, nullptr), 1);
    EXPECT_EQ(Rgb(saved), Rgb(second));
    EXPECT_EQ(bitmap.Save(nullptr, FILE_BMP, 24, 0, 0u, nullptr), -1002);
    const std::string tif = Path("pages.tif");
    ASSERT_EQ(bitmap.Save(const_cast<char *>(tif.c_str()), FILE_TIF, 24, 0, 1, 0u), 1);
    // This form takes no name and uses the one left by the save above, so the order of the two
    // saves matters. The last argument is the page mode, and 1 appends.
    ASSERT_EQ(bitmap.Save(FILE_TIF, 24, 0, 2, 1u), 1); // appended
    EXPECT_EQ(Pages(tif), 2);
}

} // namespace

namespace {

// Logs LoadMemory's rows and collects a compression run's pieces.
class MemoryLog : public YMemoryFile {
public:
    using YMemoryFile::YMemoryFile;
    // Adds up rows and bytes separately, so the test can check the line length as well as the
    // height.
    int LoadMemoryCallBack(struct_file_information *, YBitmapBase *, YBuffer *pRows, UINT, int, int nRows) override {
        rows += nRows;
        bytes += pRows->GetSize();
        return 1;
    }
    int CompressBufferCallBack(YBitmapBase *pBitmap, YBuffer *pCompressed) override {
        EXPECT_EQ(pBitmap, GetBitmap());
        const BYTE *p = pCompressed->Lock();
        // The pieces are appended in the order they arrive. Together they form one JPEG stream, so
        // losing or swapping one would spoil the file the test writes from them.
        compressed.insert(compressed.end(), p, p + pCompressed->GetSize());
        pCompressed->Unlock();
        return 1;
    }
    int rows = 0;
    unsigned long bytes = 0;
    std::vector<uint8_t> compressed;
};

// The buffer is allocated with new and belongs to the caller, which should put it straight into a
// smart pointer.
YBuffer *BufferOf(const std::vector<uint8_t> &bytes) { return new YBuffer(bytes.data(), bytes.size()); }

} // namespace

TEST_F(Files, MemoryFileSavesIntoABufferThatIdentifyReads) {
    YBitmapBase bitmap;
    Load(Convert("-size 31x17 gradient:orange-cyan -depth 8", "mem.bmp"), bitmap);
    // the companion of kind 7 is bound to its owner
    auto *companion = static_cast<YMemoryFile *>(bitmap.MemoryFile());
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(companion->GetBitmap(), &bitmap);
    EXPECT_EQ(bitmap.MemoryFile(), companion);
    // what the test makes from here on is gone at its end
    LiveCheck live;
    MemoryLog memory(&bitmap);
    // The buffer starts with text so that the save has to replace its contents and fit its size.
    // Leftover text in front of the image would keep identify from recognising it.
    YBuffer target("old contents of the buffer");
    ASSERT_EQ(memory.SaveBitmap(&target, FILE_TIF, 24, 0, nullptr), 1);
    const std::string file = Path("from-memory.tif");
    {
        FILE *out = popen(("identify - > '" + file + ".txt'").c_str(), "w");
        ASSERT_NE(out, nullptr);
        fwrite(target.Lock(), 1, target.GetSize(), out);
        target.Unlock();
        // pclose waits for identify to finish, so the text file is complete before it is read
        // below.
        ASSERT_EQ(pclose(out), 0);
    }
    EXPECT_NE(ReadBytes(file + ".txt").size(), 0u);
    const auto said = ReadBytes(file + ".txt");
    EXPECT_NE(std::string(said.begin(), said.end()).find("TIFF 31x17"), std::string::npos);

    // loaded back, with rows for the callback whatever its switch says
    YBitmapBase back;
    MemoryLog loader(&back);
    // The switch is off, yet the row total below must be 17: LoadMemory calls its virtual without
    // regard to the switch, unlike LoadFile.
    EXPECT_EQ(loader.IsCallBackEnabled(), 0u);
    struct_file_information info{};
    ASSERT_EQ(loader.GetInfo(target, &info, 0, nullptr), 1);
    EXPECT_EQ(info.Width, 31);
    ASSERT_EQ(loader.LoadMemory(target, 24, ORDER_RGB, kStore, nullptr, nullptr), 1);
    EXPECT_EQ(loader.rows, 17);
    // A row of 31 pixels takes 93 bytes and is padded to 96, so the 17 rows make 1632 bytes.
    EXPECT_EQ(loader.bytes, 17ul * 96);
    EXPECT_EQ(ShownRgb(back), ShownRgb(bitmap));
    YBitmapBase other;
    MemoryLog plain(&other);
    ASSERT_EQ(plain.LoadBitmap(target, 24, ORDER_RGB, nullptr, nullptr), 1);
    EXPECT_EQ(ShownRgb(other), ShownRgb(bitmap));
    // an empty memory image touches nothing
    YBuffer empty;
    EXPECT_EQ(plain.LoadMemory(empty, 24, ORDER_RGB, kStore, nullptr, nullptr), -1002);
    EXPECT_EQ(plain.LoadBitmap(empty, 24, ORDER_RGB, nullptr, nullptr), -1002);
    EXPECT_EQ(ShownRgb(other), ShownRgb(bitmap));
}

TEST_F(Files, MemoryCommentsAndTagsInTwoPasses) {
    YBitmapBase bitmap;
    Load(Convert("-size 8x8 xc:gray", "mc.bmp"), bitmap);
    const std::string name = Path("mc.tif");
    YFile file(&bitmap, const_cast<char *>(name.c_str()));
    ASSERT_EQ(file.SaveBitmap(FILE_TIF, 24, 0, 1, static_cast<_SAVEFILEOPTION *>(nullptr)), 1);
    // 99 characters plus the closing zero give the 100 that the comment and tag reads below must
    // return.
    const std::string artist(99, 'a');
    Sh("exiftool -q -overwrite_original '-Artist=" + artist + "' mc.tif");
    std::unique_ptr<YBuffer> data(BufferOf(ReadBytes(name)));
    MemoryLog memory(&bitmap);
    EXPECT_EQ(memory.ReadComment(*data, nullptr, CMNT_SZARTIST, nullptr), 100);
    YBuffer comment(4);
    EXPECT_EQ(memory.ReadComment(*data, &comment, CMNT_SZARTIST, nullptr), 100);
    // The buffer started with 4 bytes and must end at exactly the size of the text, so the memory
    // form does the resizing itself.
    EXPECT_EQ(comment.GetSize(), 100u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(comment.Lock())), artist);
    comment.Unlock();

    // a target that cannot grow: refused, and nothing stays installed
    memory.EnableRedirectIO(1);
    memory.EnableLoadInfoCallBack(1);
    // A locked buffer cannot be resized, and 4 bytes are too few for 100. Redirection and the info
    // callback are switched on first so that hooks are there to be removed when the call is
    // refused.
    YBuffer locked(4);
    locked.Lock();
    EXPECT_EQ(memory.ReadComment(*data, &locked, CMNT_SZARTIST, nullptr), -1002);
    ExpectNoFrame();
    unsigned short type = 0;
    unsigned long count = 0;
    EXPECT_EQ(memory.ReadTag(*data, &locked, 315, &type, &count, nullptr), -1002);
    ExpectNoFrame();
    locked.Unlock();
    memory.EnableRedirectIO(0);

    YBuffer tag(1);
    EXPECT_EQ(memory.ReadTag(*data, &tag, 315, &type, &count, nullptr), 100);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(tag.Lock())), artist);
    tag.Unlock();
    EXPECT_LT(memory.ReadTag(*data, nullptr, 330, &type, &count, nullptr), 0);
}

TEST_F(Files, CompressionRunDecodesWithDjpeg) {
    const std::string source = Convert("-size 64x48 plasma:fractal -seed 5 -blur 0x1 -depth 8", "run.tif", "TIFF:");
    YBitmapBase bitmap;
    struct_YORL_Bitmap loaded{};
    ASSERT_EQ(_pY_LoadBitmap(source.c_str(), &loaded, 24, ORDER_BGR, nullptr, nullptr), 1);
    ASSERT_EQ(bitmap.SetHandle(&loaded, 1), 1);
    const std::vector<uint8_t> rows = StoredRows(bitmap);
    LiveCheck live;
    // Eight rows of 64 pixels at 3 bytes make 1536 bytes, and 48 rows give six full bands. A row
    // of 192 bytes needs no padding, so the stored rows can be cut straight into bands.
    const unsigned long band = 8ul * 64 * 3;
    MemoryLog memory(&bitmap);
    YBuffer piece(band);
    // Before a run starts, compressing is refused with -1022 while ending answers 1. A band size
    // of 0 is refused with -1002 and opens no run, so the proper start that follows still works.
    EXPECT_EQ(memory.CompressBuffer(&piece), -1022);
    EXPECT_EQ(memory.EndCompressBuffer(), 1);
    EXPECT_EQ(memory.StartCompressBuffer(0, 4096, 1, 90, nullptr), -1002);
    ASSERT_EQ(memory.StartCompressBuffer(band, 4096, 1, 2, nullptr), 1);
    EXPECT_EQ(memory.StartCompressBuffer(band, 4096, 1, 2, nullptr), 1);
    for (size_t at = 0; at < rows.size(); at += band) {
        ASSERT_EQ(piece.Copy(rows.data() + at, band), 1);
        ASSERT_EQ(memory.CompressBuffer(&piece), 1);
    }
    // The run is ended before the collected bytes are written out, as the stream is not finished
    // until then.
    ASSERT_EQ(memory.EndCompressBuffer(), 1);
    ASSERT_GT(memory.compressed.size(), 100u);
    const std::string jpeg = Path("run.jpg");
    {
        // The inner block closes the file at its end, so all bytes are on disk before djpeg opens
        // it.
        std::ofstream out(jpeg, std::ios::binary);
        out.write(reinterpret_cast<const char *>(memory.compressed.data()), std::streamsize(memory.compressed.size()));
    }
    Sh("djpeg -pnm run.jpg > run.ppm");
    const auto decoded = Rgb(Path("run.ppm"));
    const auto want = Rgb(source);
    ASSERT_EQ(decoded.size(), want.size());
    double se = 0;
    for (size_t i = 0; i < want.size(); ++i) se += double(int(decoded[i]) - int(want[i])) * (int(decoded[i]) - int(want[i]));
    // The mean squared error is se divided by the number of colour values. The limit of 35 dB
    // allows a mean squared error of about 20.6, or roughly 4.5 steps out of 255, because the
    // compression loses detail.
    const double psnr = 10 * std::log10(255.0 * 255.0 / (se / double(want.size())));
    EXPECT_GE(psnr, 35.0);
}

namespace {

// Logs each visit of BrowseDir with the thumbnail's size.
class Browser : public YFile {
public:
    int BrowseDirCallBack(YBitmapBase *pThumbnail, char *pszFile, struct_file_information *, int nStatus,
                          int) override {
        // Some visits may come without a thumbnail, so the pointer is tested before use and the
        // size is then logged as 0 x 0.
        visits.push_back({pszFile, nStatus, pThumbnail ? pThumbnail->GetWidth() : 0,
                          pThumbnail ? pThumbnail->GetHeight() : 0});
        if (pThumbnail) EXPECT_TRUE(pThumbnail->IsAllocated());
        // stopAt is compared with the number of visits and so counts from 1, unlike in RowFile: 1
        // stops at the first visit. The default -1 lets the browse run to its end.
        return int(visits.size()) == stopAt ? 0 : 1;
    }
    struct Visit {
        std::string file;
        int status, width, height;
    };
    std::vector<Visit> visits;
    int stopAt = -1;
};

} // namespace

TEST_F(Files, BrowseDirHandsEachFileToTheVirtual) {
    // The library is loaded for this test alone and unloaded at its end.
    // SwitchesAndChecksBeforeTheEngine expects BrowseDir to fail without it, so it must not join
    // the shared environment.
    ASSERT_TRUE(YBase::LoadLibraries(YL_THUMBNAIL) & YL_THUMBNAIL);
    Convert("-size 120x60 xc:red", "b.tif");
    Convert("-size 30x90 xc:blue", "a.bmp");
    Sh("printf text > c.txt && mkdir -p deeper && convert -size 10x10 xc:white deeper/z.bmp");
    Browser browser;
    // The mask holds two patterns split by a semicolon. "*.TIF" has to find b.tif, so letter case
    // must not matter, c.txt has to be left out, and the picture in the subdirectory has to be
    // found as well.
    EXPECT_EQ(browser.BrowseDir(const_cast<char *>(m_dir.c_str()), const_cast<char *>("*.bmp;*.TIF"), 80, 80, 24, 0,
                                1, 0, 0, 0, 0, 0, 1, 0, 0, 0),
              1);
    std::vector<std::string> done;
    for (const auto &v : browser.visits)
        if (v.status == 1) {
            // Cuts off the directory and the slash after it, leaving paths such as "deeper/z.bmp"
            // that do not depend on where the test runs.
            done.push_back(v.file.substr(m_dir.size() + 1));
            EXPECT_LE(v.width, 80);
            EXPECT_LE(v.height, 80);
        }
    EXPECT_EQ(done, (std::vector<std::string>{"a.bmp", "b.tif", "deeper/z.bmp"}));
    // a thumbnail of 120 x 60 kept in proportion
    for (const auto &v : browser.visits)
        if (v.status == 1 && v.file.find("b.tif") != std::string::npos) EXPECT_EQ(v.height, 40);
    Browser stopped;
    stopped.stopAt = 1;
    // A callback that answers 0 ends the browse, and BrowseDir returns 0. The single logged visit
    // shows that no further file was handed over.
    EXPECT_EQ(stopped.BrowseDir(const_cast<char *>(m_dir.c_str()), nullptr, 80, 80, 24, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0,
                                0),
              0);
    EXPECT_EQ(stopped.visits.size(), 1u);
    YBase::UnloadLibraries(YL_THUMBNAIL);
}

namespace {

// Turns every saved row into its negative.
class NegativeSaver : public YFile {
public:
    using YFile::YFile;
    int SaveFileCallBack(YBitmapBase *pBitmap, YBuffer *pRows, int nRow, int nRows) override {
        // insert reports false in second when a row is already in the set, so a row asked for
        // twice fails. The order is left open because a format may write its rows from the bottom
        // up.
        for (int r = 0; r < nRows; ++r) EXPECT_TRUE(asked.insert(nRow + r).second) << nRow + r;
        next += nRows;
        BYTE *p = pRows->Lock();
        // Only pixel bytes are inverted, while the step from row to row uses the full line length.
        // With 33 pixels that is 99 bytes of colour, and the padding after them stays as it was.
        const unsigned long n = (unsigned long)(pBitmap->GetWidth() * 3);
        for (int r = 0; r < nRows; ++r)
            for (unsigned long i = 0; i < n; ++i) p[r * pBitmap->GetBytesPerLine() + long(i)] ^= 0xFF;
        pRows->Unlock();
        return 1;
    }
    int next = 0;
    std::set<int> asked; // each row once, in the order the format writes them
};

} // namespace

TEST_F(Files, SaveFileCallBackChangesTheRowsWritten) {
    const std::string source = Convert("-size 33x21 gradient:red-navy -depth 8", "neg.ppm");
    YBitmapBase bitmap;
    Load(source, bitmap);
    const auto before = ShownRgb(bitmap);
    const std::string saved = Path("neg.bmp");
    NegativeSaver saver(&bitmap, const_cast<char *>(saved.c_str()));
    saver.EnableCallBack(1);
    ASSERT_EQ(saver.SaveFile(FILE_BMP, 24, 0, 0, nullptr), 1);
    EXPECT_EQ(saver.next, 21);
    // ImageMagick negates the source on its own as the reference. The check of the bitmap that
    // follows shows that the callback worked on a copy of the rows and not on the image.
    EXPECT_EQ(Rgb(saved), Rgb(source, "-negate"));
    // the bitmap itself is untouched
    EXPECT_EQ(ShownRgb(bitmap), before);
    // with callbacks off the rows are the bitmap's own
    NegativeSaver plain(&bitmap, const_cast<char *>(saved.c_str()));
    // This object never calls EnableCallBack, so it relies on callbacks being off by default. A
    // next of 0 proves that the virtual was not reached.
    ASSERT_EQ(plain.SaveFile(FILE_BMP, 24, 0, 0, nullptr), 1);
    EXPECT_EQ(plain.next, 0);
    EXPECT_EQ(Rgb(saved), Rgb(source));
    // a callback that changes nothing writes the bitmap's rows: the engine
    // asks its callback for them, and the trampoline hands over the source's
    YFile base(&bitmap, const_cast<char *>(saved.c_str()));
    base.EnableCallBack(1);
    ASSERT_EQ(base.SaveFile(FILE_BMP, 24, 0, 0, nullptr), 1);
    EXPECT_EQ(Rgb(saved), Rgb(source));
}

// Objects destroyed in the middle of a feed or a compression run end it:
// nothing is written into them afterwards (the sanitizer watches).
TEST_F(Files, RunsLeftOpenEndWithTheirObject) {
    const std::string name = Convert("-size 64x64 plasma:fractal -seed 2 -quality 80", "half.jpg");
    const auto bytes = ReadBytes(name);
    YBitmapBase bitmap;
    {
        YFile feeder(&bitmap);
        ASSERT_EQ(feeder.StartFeedLoad(24, ORDER_RGB, kStore, nullptr, nullptr), 1);
        // Half of the file leaves the decoder waiting for more data when the block ends, and
        // StopFeedLoad is left out on purpose, so the destructor has to end the feed.
        YBuffer half(bytes.data(), bytes.size() / 2);
        ASSERT_EQ(feeder.FeedLoad(&half), 1);
    }
    {
        // a new feed on the thread starts clean
        YFile feeder(&bitmap);
        // If the first feed were still open on this thread, its half image could get mixed up with
        // this one. The full file is therefore fed in one piece, and the width is checked after
        // it.
        ASSERT_EQ(feeder.StartFeedLoad(24, ORDER_RGB, kStore, nullptr, nullptr), 1);
        YBuffer all(bytes.data(), bytes.size());
        ASSERT_EQ(feeder.FeedLoad(&all), 1);
        ASSERT_EQ(feeder.StopFeedLoad(), 1);
    }
    EXPECT_EQ(bitmap.GetWidth(), 64);
    // the codec compresses BGR rows
    struct_YORL_Bitmap bgr{};
    ASSERT_EQ(_pY_LoadBitmap(name.c_str(), &bgr, 24, ORDER_BGR, nullptr, nullptr), 1);
    ASSERT_EQ(bitmap.SetHandle(&bgr, 1), 1);
    {
        YMemoryFile memory(&bitmap);
        // The run is open but has received no band when the object goes out of scope, so ending it
        // falls to the destructor.
        ASSERT_EQ(memory.StartCompressBuffer(8ul * 64 * 3, 4096, 1, 2, nullptr), 1);
    }
    // and the next run of the thread starts and ends
    MemoryLog memory(&bitmap);
    ASSERT_EQ(memory.StartCompressBuffer(8ul * 64 * 3, 4096, 1, 2, nullptr), 1);
    const auto rows = StoredRows(bitmap);
    // 64 rows of 192 bytes are 12288 bytes, which is exactly eight bands of 1536, so the last band
    // is a full one and the buffer does not read past the rows.
    for (size_t at = 0; at < rows.size(); at += 8 * 64 * 3) {
        YBuffer band(rows.data() + at, 8 * 64 * 3);
        ASSERT_EQ(memory.CompressBuffer(&band), 1);
    }
    EXPECT_EQ(memory.EndCompressBuffer(), 1);
    EXPECT_GT(memory.compressed.size(), 100u);
}
