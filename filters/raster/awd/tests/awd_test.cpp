// AWD: pages saved and appended through the encoder stand-in load back to
// their source; the document is a compound file olefile reads; temporary
// files never outlive a save; foreign files and missing libraries.
#include "flt_test_util.h"

#include <yx/yxkernel.h>

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

using namespace flttest;

namespace {

class Awd : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TempDir("awd");
        tmp = dir + "/tmp";
        Sh("mkdir -p " + tmp);
        setenv("TMPDIR", tmp.c_str(), 1);
        for (int i = 0; i < 3; ++i) {
            const std::string f = dir + "/p" + std::to_string(i) + ".pbm";
            Sh("pgmnoise -randomseed=" + std::to_string(i + 1) + " " + std::to_string(300 + 40 * i) +
               " 97 | pamditherbw -threshold | pamtopnm > " + f);
            srcs.push_back(f);
        }
    }
    void TearDown() override { unsetenv("TMPDIR"); }
    int Save(const std::string &src, const std::string &file, int page) {
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        EXPECT_EQ(Y_LoadBitmap(src.c_str(), &bmp, 1, ORDER_BGR, nullptr, nullptr), YX_OK);
        _SAVEFILEOPTION opt{};
        opt.uStructSize = sizeof opt;
        opt.PageNumber = page;
        const int st = Y_SaveBitmap(file.c_str(), &bmp, FILE_AWD, 1, 0, &opt);
        Y_FreeBitmap(&bmp);
        return st;
    }
    int TempCount() {
        int n = 0;
        if (DIR *d = opendir(tmp.c_str())) {
            while (dirent *e = readdir(d)) n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    }
    std::string dir, tmp;
    std::vector<std::string> srcs;
};

TEST_F(Awd, PagesSavedAppendedAndLoaded) {
    const std::string f = dir + "/doc.awd";
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Save(srcs[static_cast<size_t>(i)], f, i + 1), YX_OK);
    EXPECT_EQ(TempCount(), 0);
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, FILEINFO_TOTALPAGES, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_AWD);
    EXPECT_EQ(fi.TotalPages, 3);
    for (int i = 0; i < 3; ++i) Sh("cmp -s " + PageAsPbm(f, i + 1) + " " + srcs[static_cast<size_t>(i)]);
    // a page beyond the end is the last one
    _LOADFILEOPTION opt{};
    opt.uStructSize = sizeof opt;
    opt.PageNumber = 9;
    ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, 0, &opt), YX_OK);
    EXPECT_EQ(fi.PageNumber, 3);
    EXPECT_EQ(fi.Width, 380);
    // the document is a compound file: two copied streams and the new page
    const std::string py = dir + "/list.py";
    Sh("printf 'import olefile,sys\\no=olefile.OleFileIO(sys.argv[1])\\ns=sorted(\"/\".join(e) for e in "
       "o.listdir())\\nassert s==[\"Documents/Page0001\",\"Documents/Page0002\",\"Documents/Page0003\"], s\\n' > " +
       py + " && /usr/bin/python3 " + py + " " + f);
}

TEST_F(Awd, ForeignFilesStayAndMissingLibrariesAnswerZero) {
    const std::string foreign = dir + "/foreign.awd";
    WriteFile(foreign, std::vector<uint8_t>(700, 'q'));
    EXPECT_EQ(Save(srcs[0], foreign, 2), YX_ERR_FORMAT);
    EXPECT_EQ(ReadFile(foreign), std::vector<uint8_t>(700, 'q'));
    EXPECT_EQ(TempCount(), 0);
    // an empty file is a new document
    WriteFile(dir + "/empty.awd", {});
    EXPECT_EQ(Save(srcs[0], dir + "/empty.awd", 2), YX_OK);

    // the libraries and the plug-in alone in a folder without the viewer and
    // encoder, run in a child that loads them from there
    const std::string lone = dir + "/lone";
    Sh("mkdir -p " + lone + " && for f in " YX_OUT_DIR "/*.so*; do case $(basename $f) in awview32.so|awdenc32.so) ;; "
       "*) cp -L $f " + lone + "/ ;; esac; done");
    Sh("LD_LIBRARY_PATH=" + lone + " YX_AWD_LONE=" + lone +
       " /proc/" + std::to_string(getpid()) + "/exe --gtest_filter=AwdLone.* > " + dir + "/lone.txt 2>&1 || "
       "(cat " + dir + "/lone.txt; false)");
}

TEST(AwdLone, EveryEntryAnswersZeroWithoutTheLibraries) {
    const char *lone = std::getenv("YX_AWD_LONE");
    if (!lone) return; // only in the child of the test above
    void *lib = dlopen((std::string(lone) + "/yxfawd.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(lib) << dlerror();
    auto *info = reinterpret_cast<int (*)(FLTINFOPARAMS *)>(dlsym(lib, "fltInfo"));
    auto *load = reinterpret_cast<int (*)(FLTLOADPARAMS *)>(dlsym(lib, "fltLoad"));
    auto *save = reinterpret_cast<int (*)(FLTSAVEPARAMS *)>(dlsym(lib, "fltSave"));
    ASSERT_TRUE(info && load && save);
    const std::string f = std::string(lone) + "/none.awd";
    struct_file_information fi{};
    FLTINFOPARAMS ip{};
    ip.pszFile = f.c_str();
    ip.hFile = -1;
    ip.pFileInfo = &fi;
    EXPECT_EQ(info(&ip), 0);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    FLTLOADPARAMS lp{};
    lp.pszFile = f.c_str();
    lp.pBitmap = &bmp;
    EXPECT_EQ(load(&lp), 0);
    FLTSAVEPARAMS sp{};
    sp.pszFile = f.c_str();
    sp.pBitmap = &bmp;
    sp.nBitsPerPixel = 1;
    EXPECT_EQ(save(&sp), 0);
    dlclose(lib);
}

} // namespace
