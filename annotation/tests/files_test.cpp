// Annotations in files: redirected files and stretches of them, the TIFF
// tag (checked with tiffdump and PIL), and data that lies or ends early.
#include "ann_testkit.h"

#include <yx/yxfile.h>
#include <yx/yxplugin.h>
#include <yxplat_testing.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

// own namespace: the tests of a program are compiled as one unit
namespace files_test {

using namespace anntest;

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        char t[] = "/tmp/yxann_XXXXXX";
        path = mkdtemp(t);
    }
    ~TempDir() { std::system(("rm -rf " + path).c_str()); }
    std::string File(const char *name) const { return path + "/" + name; }
};

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Capture(const std::string &cmd) {
    FILE *p = popen(cmd.c_str(), "r");
    EXPECT_NE(p, nullptr) << cmd;
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(p ? pclose(p) : -1, 0) << cmd;
    return out;
}

std::string SaveMem(ANNHANDLE h, uint32_t format) {
    HGLOBAL mem = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(Y_AnnSaveMemory(h, format, 0, &mem, &size), 1);
    std::string s(static_cast<const char *>(GlobalLock(mem)), size);
    GlobalUnlock(mem);
    GlobalFree(mem);
    return s;
}

// A small tree with a bitmap, a string and points of each shape.
ANNHANDLE SampleTree() {
    ANNHANDLE root = nullptr;
    const ANNRECT all{0, 0, 64, 48};
    EXPECT_EQ(Y_AnnCreateContainer(nullptr, &all, 1, &root), 1);
    ANNHANDLE note = Item(root, ANN_OBJECT_NOTE);
    Y_AnnSetText(note, "Checked by QA", 0);
    const ANNRECT rc{4, 5, 30, 20};
    Y_AnnSetRect(note, &rc);
    ANNHANDLE line = Item(root, ANN_OBJECT_POLYGON);
    const ANNPOINT pts[4] = {{1, 1}, {20.5, 3}, {9, 17.25}, {2, 30}};
    Y_AnnSetPoints(line, pts, 4);
    ANNHANDLE redact = Item(root, ANN_OBJECT_REDACT);
    struct_YORL_Bitmap b{};
    EXPECT_EQ(Y_CreateBitmap(&b, 1, 10, 2, 1, 0, nullptr, TOP_LEFT, nullptr, 0), 1);
    const uint8_t rows[2][4] = {{0xA5, 0xC0, 0, 0}, {0x5A, 0x40, 0, 0}};
    Y_PutBitmapRow(&b, rows[0], 0, 4);
    Y_PutBitmapRow(&b, rows[1], 1, 4);
    Y_AnnSetBitmap(redact, &b, 0);
    Y_FreeBitmap(&b);
    return root;
}

TEST(AnnFiles, SaveAndLoadThroughRedirectedFiles) {
    TempDir dir;
    ANNHANDLE root = SampleTree();
    for (uint32_t format : {ANN_FMT_NATIVE, ANN_FMT_ENCODED}) {
        SCOPED_TRACE(format);
        const std::string file = dir.File("a.ann");
        ASSERT_EQ(Y_AnnSave(file.c_str(), root, format, 0), 1);
        EXPECT_EQ(ReadFile(file), SaveMem(root, format));
        ANNHANDLE back = nullptr;
        ASSERT_EQ(Y_AnnLoad(file.c_str(), &back, nullptr), 1);
        EXPECT_EQ(SaveMem(back, format), SaveMem(root, format));
        Y_AnnDestroy(back, 0);

        // at offset 100 of a file, between other bytes; loading a stretch
        // shorter than the data fails, since reading stops at its end
        const YFILE h = Y_RedirectedOpen(file.c_str(), 0x8302, 0x80);
        ASSERT_GE(h, 0);
        const std::string pad(100, 'p');
        ASSERT_EQ(Y_RedirectedWrite(h, pad.data(), 100), 100);
        uint32_t written = 0;
        ASSERT_EQ(Y_AnnSaveOffset(h, 100, &written, root, format, 0), 1);
        EXPECT_EQ(written, SaveMem(root, format).size());
        ASSERT_EQ(Y_RedirectedWrite(h, "tail", 4), 4);
        ASSERT_EQ(Y_AnnLoadOffset(h, 100, written, &back, nullptr), 1);
        EXPECT_EQ(SaveMem(back, format), SaveMem(root, format));
        Y_AnnDestroy(back, 0);
        back = nullptr;
        EXPECT_EQ(Y_AnnLoadOffset(h, 100, written - 10, &back, nullptr), YX_ERR_READ);
        EXPECT_EQ(back, nullptr);
        Y_RedirectedClose(h);
    }
    EXPECT_EQ(Y_AnnSaveOffset(0, 0, nullptr, root, ANN_FMT_TIFFTAG, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSaveOffset(0, 0, nullptr, root, ANN_FMT_WANGTAG, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSave(dir.File("w.ann").c_str(), root, ANN_FMT_WANGTAG, 0), YX_ERR_PARAMETER);
    EXPECT_NE(access(dir.File("w.ann").c_str(), F_OK), 0); // nothing written
    EXPECT_EQ(Y_AnnSave(nullptr, root, ANN_FMT_NATIVE, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSave((dir.path + "/no/such/dir/x").c_str(), root, ANN_FMT_NATIVE, 0), YX_ERR_ANN_OPEN);
    // a device takes a save although it cannot be cut to nothing first
    for (uint32_t format : {ANN_FMT_NATIVE, ANN_FMT_ENCODED}) EXPECT_EQ(Y_AnnSave("/dev/null", root, format, 0), 1);
    ANNHANDLE back = nullptr;
    EXPECT_EQ(Y_AnnLoad(dir.File("missing").c_str(), &back, nullptr), YX_ERR_ANN_OPEN);
    WriteFile(dir.File("one"), "Y");
    EXPECT_EQ(Y_AnnLoad(dir.File("one").c_str(), &back, nullptr), YX_ERR_READ);
    Y_AnnDestroy(root, 0);
}

// The tag of a TIFF save: tiffdump and PIL see our bytes; a TIFF that PIL
// writes with them loads back from a file and from memory.
TEST(AnnFiles, TiffTag) {
    TempDir dir;
    ANNHANDLE root = SampleTree();
    const std::string coded = SaveMem(root, ANN_FMT_ENCODED);
    struct_YORL_Bitmap page{};
    ASSERT_EQ(Y_CreateBitmap(&page, 1, 64, 48, 8, 0, nullptr, TOP_LEFT, nullptr, 0), 1);
    ASSERT_EQ(Y_AnnSaveTag(root, ANN_FMT_ENCODED, 0), 1);
    const std::string ours = dir.File("ours.tif");
    ASSERT_EQ(Y_SaveBitmap(ours.c_str(), &page, FILE_TIF, 8, 0, nullptr), 1);
    Y_SetTag(0, 0, 0, nullptr);
    const std::string dump = Capture("tiffdump " + ours);
    EXPECT_NE(dump.find("32932 (0x80a4) BYTE (1) " + std::to_string(coded.size()) + "<"), std::string::npos) << dump;
    const std::string pil = dir.File("pil.bin");
    Capture("/usr/bin/python3 -c 'import sys; from PIL import Image; "
            "open(sys.argv[2],\"wb\").write(bytes(Image.open(sys.argv[1]).tag_v2[32932]))' " +
            ours + " " + pil);
    EXPECT_EQ(ReadFile(pil), coded);

    // PIL writes the tag, we read it
    const std::string text = SaveMem(root, ANN_FMT_NATIVE);
    WriteFile(dir.File("tag.bin"), text);
    const std::string theirs = dir.File("theirs.tif");
    Capture("/usr/bin/python3 -c 'import sys; from PIL import Image, TiffImagePlugin as T; "
            "d=T.ImageFileDirectory_v2(); d[32932]=open(sys.argv[1],\"rb\").read(); d.tagtype[32932]=1; "
            "Image.new(\"L\",(64,48)).save(sys.argv[2], tiffinfo=d)' " +
            dir.File("tag.bin") + " " + theirs);
    ANNHANDLE back = nullptr;
    ASSERT_EQ(Y_AnnLoad(theirs.c_str(), &back, nullptr), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(SaveMem(back, ANN_FMT_NATIVE), text);
    Y_AnnDestroy(back, 0);
    const std::string bytes = ReadFile(theirs);
    back = nullptr;
    ASSERT_EQ(Y_AnnLoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &back, nullptr), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(SaveMem(back, ANN_FMT_NATIVE), text);
    Y_AnnDestroy(back, 0);

    // a TIFF without the tag: success and no tree
    const std::string plain = dir.File("plain.tif");
    ASSERT_EQ(Y_SaveBitmap(plain.c_str(), &page, FILE_TIF, 8, 0, nullptr), 1);
    back = reinterpret_cast<ANNHANDLE>(0x1);
    EXPECT_EQ(Y_AnnLoad(plain.c_str(), &back, nullptr), 1);
    EXPECT_EQ(back, nullptr);
    const std::string plainBytes = ReadFile(plain);
    back = reinterpret_cast<ANNHANDLE>(0x1);
    EXPECT_EQ(Y_AnnLoadMemory(plainBytes.data(), static_cast<uint32_t>(plainBytes.size()), &back, nullptr), 1);
    EXPECT_EQ(back, nullptr);
    // a damaged TIFF is an error of its own, not "no annotations"
    std::string broken = plainBytes.substr(0, 8);
    back = reinterpret_cast<ANNHANDLE>(0x1);
    EXPECT_LT(Y_AnnLoadMemory(broken.data(), static_cast<uint32_t>(broken.size()), &back, nullptr), 0);
    EXPECT_EQ(back, reinterpret_cast<ANNHANDLE>(0x1));
    Y_FreeBitmap(&page);
    Y_AnnDestroy(root, 0);
}

// Every prefix of both forms, bytes flipped at random and lying counts fail
// with a status of the format, never a crash, and leave nothing behind.
TEST(AnnFiles, BadInputFailsCleanly) {
    ANNHANDLE root = SampleTree();
    const std::string forms[2] = {SaveMem(root, ANN_FMT_NATIVE), SaveMem(root, ANN_FMT_ENCODED)};
    Y_AnnDestroy(root, 0);
    YxLiveCounts before{}, after{};
    YxTestLiveCounts(&before);
    auto attempt = [](const std::string &bytes) {
        ANNHANDLE h = nullptr;
        const int st = Y_AnnLoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &h, nullptr);
        if (st == 1) {
            Y_AnnDestroy(h, 0);
        } else {
            EXPECT_TRUE(st == YX_ERR_READ || st == YX_ERR_SEEK || st == YX_ERR_NO_MEMORY ||
                        st == YX_ERR_NOT_AVAILABLE)
                << st;
            EXPECT_EQ(h, nullptr);
        }
        return st;
    };
    for (const std::string &form : forms) {
        // the text form's last "YxANNEND\r\n" may lose its line end and still load
        for (size_t n = 0; n + 2 < form.size(); ++n) EXPECT_NE(attempt(form.substr(0, n)), 1) << n;
        std::mt19937 rng(3);
        for (int i = 0; i < 400; ++i) {
            std::string bad = form;
            for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] = static_cast<char>(rng());
            attempt(bad);
        }
    }
    // lying counts in the coded form: each checked before memory is sized from it
    auto coded = [](const std::string &records) {
        return std::string("YxANNBEGINCODED\r\n") + std::string("\0\0\x04\0\0\0\0\0\0\0", 10) + records +
               std::string("\x25\0\0\0\0\0\x28\0\0\0\0\0", 12);
    };
    const std::string lies[] = {
        std::string("\x2C\0\xFF\xFF\xFF\x7F", 6) + "Arial",                             // string longer than the data
        std::string("\x24\0\x14\0\0\0\xFF\xFF\xFF\x0F", 10),                          // POINTS count vs length
        std::string("\x24\0\x04\0\0\0\xFF\xFF\xFF\x0F", 10),                          // POINTS count, no points
        std::string("\x23\0\x4E\0\0\0\xF0\xFF\xFF\xFF", 10),                          // MENUSTATE bit count
        std::string("\x18\0\x34\0\0\0\x08\0\0\0\xFF\xFF\0\0\xFF\xFF\0\0\0\0\0\0\0\0\0\0", 26), // BITMAP size
        std::string("\x18\0\x24\0\0\0\x01\0\0\0\x0A\0\0\0\x02\0\0\0\0\0\0\0\x06\0\0\0", 26),  // bad view perspective
        std::string("\x21\0\x0D\0\0\0\x01\x60\0\0\0\x60\0\0\0\xFF\xFF\xFF\x7F", 19),       // METABITMAP bytes
        std::string("\x02\0\x09\0\0\0\x01", 7),                                        // VISIBLE of 9 bytes
    };
    for (const std::string &lie : lies) EXPECT_EQ(attempt(coded(lie)), YX_ERR_READ) << lie.size();
    // and the kind of an object
    EXPECT_EQ(attempt(std::string("YxANNBEGINCODED\r\n") + std::string("\0\0\x04\0\0\0\x63\0\0\0", 10)), YX_ERR_READ);
    // text: a string length larger than the data
    EXPECT_EQ(attempt("YxANNBEGIN\r\nBEGINOBJECT\r\n0\r\nFONTNAME\r\n4000000000\r\n!!\r\nENDOBJECT\r\nYxANNEND\r\n"),
              YX_ERR_READ);
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
}

} // namespace

} // namespace files_test
