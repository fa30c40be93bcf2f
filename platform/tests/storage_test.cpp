// Structured storage: compound files we write are read by olefile (Python)
// with every storage and stream; files read back to the same tree; broken
// files are refused; classes, renames, directory order, share modes and
// failed writes; ANSI names and file times against Python; DATEs and the
// system message texts.
#include <yx/yxcom.h>
#include <yx/yxplatform.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Widens one char to one code unit without decoding, so it fits ASCII names and paths. The UTF-8
// bytes of a name such as "ü" would become two wrong units, which is why
// NonAsciiNamesReachTheFileSystem converts its path with MultiByteToWideChar instead.
std::u16string W(const std::string &s) { return std::u16string(s.begin(), s.end()); }

// Byte i is i * 31 + seed, cut to 8 bits, so Bytes(100, 1) starts 1, 32, 63. As 31 is odd, the
// pattern repeats after 256 bytes, and the seed tells streams apart. The olefile script's want()
// repeats this formula, so the two must change together.
std::vector<uint8_t> Bytes(size_t n, int seed) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + seed);
    return b;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves this helper alone, and
// the calling test runs on with the failure recorded.
void PutStream(IStorage *stg, const std::string &name, const std::vector<uint8_t> &data) {
    IStream *s = nullptr;
    ASSERT_EQ(stg->CreateStream(W(name).c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s), S_OK);
    ULONG written = 0;
    // For an empty vector data() may be null and the count is 0. That write must also return S_OK.
    ASSERT_EQ(s->Write(data.data(), static_cast<ULONG>(data.size()), &written), S_OK);
    EXPECT_EQ(written, data.size());
    s->Release();
}

// Gives an empty vector both for a stream that cannot be opened and for one of length 0.
// FailedWritesKeepTheOldFileAndReachTheCaller relies on the first case to show that "old" is gone.
std::vector<uint8_t> GetStream(IStorage *stg, const std::string &name) {
    IStream *s = nullptr;
    if (stg->OpenStream(W(name).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s) != S_OK) return {};
    STATSTG st;
    // With STATFLAG_NONAME no name is allocated, so there is nothing to hand to CoTaskMemFree.
    s->Stat(&st, STATFLAG_NONAME);
    std::vector<uint8_t> b(st.cbSize.QuadPart);
    ULONG got = 0;
    s->Read(b.data(), static_cast<ULONG>(b.size()), &got);
    s->Release();
    // A short read shortens the result, so the caller's comparison fails instead of seeing zero
    // padding.
    b.resize(got);
    return b;
}

// Gives each test one file path and deletes that file afterwards. Tests in one process get the
// same path, so each must release its storages before it ends, or the next one meets a share
// violation.
class Storage : public ::testing::Test {
protected:
    // The process id in the name keeps test processes running side by side off each other's file.
    void SetUp() override {
        const char *base = std::getenv("TMPDIR");
        path = std::string(base ? base : "/tmp") + "/yx_storage_" + std::to_string(getpid()) + ".cfb";
    }
    // Runs after a failed ASSERT too. A test that left no file is fine, as the result of remove is
    // ignored.
    void TearDown() override { std::remove(path.c_str()); }
    std::string path;
};

// Checks one tree twice: olefile reads it as an independent judge of the format, then this library
// opens it again. An error made alike in the writer and the reader would pass the second check but
// not the first.
TEST_F(Storage, WrittenTreeReadsBackHereAndInOlefile) {
    IStorage *root = nullptr;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
    IStorage *docs = nullptr;
    ASSERT_EQ(root->CreateStorage(u"Documents", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &docs), S_OK);
    // small streams live in the mini stream, large ones in sectors; many
    // entries need several directory sectors
    PutStream(docs, "small", Bytes(100, 1));
    // 4095 and 4096 lie on either side of the format's mini stream cutoff: a stream below 4096
    // bytes goes to the mini stream, one of 4096 or more to ordinary sectors.
    PutStream(docs, "edge", Bytes(4095, 2));
    PutStream(docs, "big", Bytes(4096, 3));
    // 300000 bytes fill 586 sectors of 512 bytes. One FAT sector describes 128 sectors, so this
    // chain alone runs through at least five of them.
    PutStream(docs, "huge", Bytes(300000, 4));
    PutStream(docs, "empty", {});
    // Sizes step by 700 from 0, so s5 with 3500 bytes is the last in the mini stream and s6 with
    // 4200 the first outside it. With the root, Documents and its five streams the directory has
    // 27 entries, at four to a sector seven sectors.
    for (int i = 0; i < 20; ++i) PutStream(root, "s" + std::to_string(i), Bytes(static_cast<size_t>(i) * 700, i));
    docs->Release();
    ASSERT_EQ(root->Commit(0), S_OK);
    root->Release();

    // A failed assert makes Python exit with a nonzero status, which is what the test looks at.
    // listdir() lists streams and leaves out storages, so 25 is the 5 in Documents plus the 20 in
    // the root.
    const std::string script =
        "import olefile,sys\n"
        "o=olefile.OleFileIO(sys.argv[1])\n"
        "def want(n,s): return bytes((i*31+s)&255 for i in range(n))\n"
        "assert o.openstream('Documents/small').read()==want(100,1)\n"
        "assert o.openstream('Documents/edge').read()==want(4095,2)\n"
        "assert o.openstream('Documents/big').read()==want(4096,3)\n"
        "assert o.openstream('Documents/huge').read()==want(300000,4)\n"
        "assert o.get_size('Documents/empty')==0\n"
        "for i in range(20): assert o.openstream('s%d'%i).read()==want(i*700,i)\n"
        "assert len(o.listdir())==25, o.listdir()\n";
    // The temporary ofstream is destroyed at the end of this statement, so the script is flushed
    // and closed before Python starts.
    std::ofstream(path + ".py") << script;
    EXPECT_EQ(std::system(("/usr/bin/python3 " + path + ".py " + path).c_str()), 0);
    std::remove((path + ".py").c_str());

    ASSERT_EQ(StgIsStorageFile(W(path).c_str()), S_OK);
    ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root), S_OK);
    // Asks for "documents" though it was created as "Documents", and below for "SMALL": lookup
    // ignores case.
    ASSERT_EQ(root->OpenStorage(u"documents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &docs), S_OK);
    EXPECT_EQ(GetStream(docs, "huge"), Bytes(300000, 4));
    EXPECT_EQ(GetStream(docs, "SMALL"), Bytes(100, 1));
    IEnumSTATSTG *e = nullptr;
    ASSERT_EQ(docs->EnumElements(0, nullptr, 0, &e), S_OK);
    int n = 0;
    STATSTG st;
    // The count pointer may be null because one element is asked for at a time. Each returned name
    // belongs to the caller and is freed in the loop.
    while (e->Next(1, &st, nullptr) == S_OK) {
        EXPECT_EQ(st.type, static_cast<DWORD>(STGTY_STREAM));
        CoTaskMemFree(st.pwcsName);
        ++n;
    }
    EXPECT_EQ(n, 5);
    e->Release();
    // a read-only document refuses writes
    IStream *s = nullptr;
    EXPECT_EQ(docs->CreateStream(u"new", STGM_READWRITE, 0, 0, &s), STG_E_ACCESSDENIED);
    docs->Release();
    root->Release();
}

TEST_F(Storage, BrokenFilesAreRefused) {
    IStorage *root = nullptr;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | STGM_READWRITE, 0, &root), S_OK);
    PutStream(root, "a", Bytes(9000, 1));
    // There was no Commit, so this last release is what writes the file that is read next.
    root->Release();
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Overwrites the file with the given bytes and returns what StgOpenStorage says. If the
    // document opens, stream "a" is tried too, without judging the result, so that damage met
    // later is walked through as well. Everything is released before the next call rewrites the
    // file.
    auto open = [&](const std::vector<uint8_t> &b) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), static_cast<long>(b.size()));
        IStorage *r = nullptr;
        const HRESULT hr = StgOpenStorage(W(path).c_str(), nullptr, STGM_READ, nullptr, 0, &r);
        if (r) {
            IStream *s = nullptr;
            if (r->OpenStream(u"a", nullptr, STGM_READ, 0, &s) == S_OK) s->Release();
            r->Release();
        }
        return hr;
    };
    EXPECT_EQ(open(good), S_OK);
    // 100 bytes cannot hold the 512-byte header.
    EXPECT_EQ(open(std::vector<uint8_t>(good.begin(), good.begin() + 100)), STG_E_INVALIDHEADER);
    // 2000 bytes hold the header, two whole sectors and part of a third, so the header can be read
    // but sectors it leads to are missing. Which error comes back is left open.
    EXPECT_NE(open(std::vector<uint8_t>(good.begin(), good.begin() + 2000)), S_OK);
    // a FAT whose chains loop
    std::vector<uint8_t> loop = good;
    // Offset 76 of the header holds the number of the first FAT sector, little-endian. The low 16
    // bits are enough for a file this small.
    const uint32_t fat = loop[76] | loop[77] << 8;
    for (int i = 0; i < 128; ++i) {
        // The header takes the first 512 bytes, so sector n starts at 512 * (n + 1). The 128
        // entries of 4 bytes fill the sector exactly.
        uint8_t *p = loop.data() + 512 * (fat + 1) + 4 * i;
        // Entry i now names sector i as its own successor, so a reader that follows a chain
        // without a bound would not come to an end.
        p[0] = static_cast<uint8_t>(i);
        p[1] = p[2] = p[3] = 0;
    }
    EXPECT_EQ(open(loop), STG_E_DOCFILECORRUPT);
    // Without STGM_CREATE an existing file is not replaced, not even this one, which still holds
    // the looping FAT.
    EXPECT_EQ(StgCreateDocfile(W(path).c_str(), STGM_READWRITE, 0, &root), STG_E_FILEALREADYEXISTS);
}

// Runs a Python script with arguments; its standard output.
std::string Python(const std::string &script, const std::string &args) {
    const char *base = std::getenv("TMPDIR");
    const std::string file = std::string(base ? base : "/tmp") + "/yx_storage_py_" + std::to_string(getpid()) + ".py";
    std::ofstream(file) << script;
    // a scratch home and temporary folder for the tool
    std::string scratch = std::string(base ? base : "/tmp") + "/yx_storage_home_XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs the string's own buffer. On failure
    // the empty result fails the caller's comparison.
    if (!mkdtemp(scratch.data())) return {};
    const std::string env = "env HOME=" + scratch + " XDG_CONFIG_HOME=" + scratch + " XDG_CACHE_HOME=" + scratch +
                            " TMPDIR=" + scratch + " ";
    std::string out;
    if (FILE *p = popen((env + "/usr/bin/python3 " + file + " " + args).c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        // pclose returns the exit status, so a script that raises is reported with its text,
        // besides whatever the output comparison says.
        EXPECT_EQ(pclose(p), 0) << script;
    }
    std::remove(file.c_str());
    // rmdir succeeds on an empty folder alone, so this also checks that the script left nothing in
    // its home or temporary folder.
    EXPECT_EQ(rmdir(scratch.c_str()), 0);
    return out;
}

// Keeps the order of enumeration, which the directory order tests compare. Each UTF-16 unit is cut
// to one char, so names must be ASCII. A storage that cannot be enumerated gives an empty list.
std::vector<std::string> Names(IStorage *stg) {
    std::vector<std::string> names;
    IEnumSTATSTG *e = nullptr;
    if (stg->EnumElements(0, nullptr, 0, &e) != S_OK) return names;
    STATSTG st;
    while (e->Next(1, &st, nullptr) == S_OK) {
        std::string n;
        for (const OLECHAR *c = st.pwcsName; *c; ++c) n.push_back(static_cast<char>(*c));
        names.push_back(n);
        CoTaskMemFree(st.pwcsName);
    }
    e->Release();
    return names;
}

// A file that cannot be opened gives an empty string, so a caller using the result as a baseline
// should first check that it is not empty.
std::string FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The two ids differ in their first field alone, so comparing the later fields would not tell them
// apart.
const CLSID kImage = {0x56616700, 0xC154, 0x11CE, {0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B}};
const CLSID kOther = {0x56616000, 0xC154, 0x11CE, {0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B}};

TEST_F(Storage, ClassesRenamesAndDirectoryOrder) {
    IStorage *root = nullptr;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
    ASSERT_EQ(root->SetClass(kImage), S_OK);
    // made out of order; enumeration hands them out by length, then by name
    // without case, new ones included
    for (const char *n : {"FPX Image 000010", "b", "FPX Image 000002", "aa", "C"}) {
        IStorage *c = nullptr;
        ASSERT_EQ(root->CreateStorage(W(n).c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &c), S_OK);
        // The other storages get no class, which the script below prints as "-" for "b".
        if (n[0] == 'F') EXPECT_EQ(c->SetClass(kOther), S_OK);
        c->Release();
    }
    // Comparing without case puts "b" before "C"; by character code "C" (0x43) would come before
    // "b" (0x62).
    EXPECT_EQ(Names(root), (std::vector<std::string>{"b", "C", "aa", "FPX Image 000002", "FPX Image 000010"}));
    EXPECT_EQ(root->RenameElement(u"FPX Image 000010", u"FPX Image 000001"), S_OK);
    // "aA" equals the existing "aa" when case is ignored, so the name counts as taken.
    EXPECT_EQ(root->RenameElement(u"b", u"aA"), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(root->RenameElement(u"missing", u"x"), STG_E_FILENOTFOUND);
    EXPECT_EQ(root->RenameElement(u"b", u"a/b"), STG_E_INVALIDNAME);
    // The renamed storage moved ahead of "FPX Image 000002", and the three refused renames changed
    // nothing.
    EXPECT_EQ(Names(root), (std::vector<std::string>{"b", "C", "aa", "FPX Image 000001", "FPX Image 000002"}));
    STATSTG st;
    ASSERT_EQ(root->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(std::memcmp(&st.clsid, &kImage, sizeof kImage), 0);
    ASSERT_EQ(root->Commit(0), S_OK);
    root->Release();

    // sorted() compares by character code, so the last line has 'C' first and 'b' at the end,
    // unlike the storage's own order.
    EXPECT_EQ(Python("import olefile,sys\n"
                     "o=olefile.OleFileIO(sys.argv[1])\n"
                     "print(o.root.clsid)\n"
                     "print(o.getclsid('FPX Image 000001'), o.getclsid('b') or '-')\n"
                     "print(sorted(e[0] for e in o.listdir(streams=False,storages=True)))\n",
                     path),
              "56616700-C154-11CE-8553-00AA00A1F95B\n"
              "56616000-C154-11CE-8553-00AA00A1F95B -\n"
              "['C', 'FPX Image 000001', 'FPX Image 000002', 'aa', 'b']\n");

    ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root), S_OK);
    ASSERT_EQ(root->Stat(&st, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(std::memcmp(&st.clsid, &kImage, sizeof kImage), 0);
    // STATFLAG_DEFAULT, unlike STATFLAG_NONAME, returns an allocated name that the caller must
    // free.
    CoTaskMemFree(st.pwcsName);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"b", "C", "aa", "FPX Image 000001", "FPX Image 000002"}));
    IStorage *c = nullptr;
    ASSERT_EQ(root->OpenStorage(u"FPX Image 000002", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &c), S_OK);
    ASSERT_EQ(c->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(std::memcmp(&st.clsid, &kOther, sizeof kOther), 0);
    EXPECT_EQ(c->SetClass(kImage), STG_E_ACCESSDENIED);
    c->Release();
    root->Release();
}

TEST_F(Storage, ShareModesHoldWithinTheProcess) {
    IStorage *root = nullptr;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
    IStorage *again = nullptr;
    // the same file under another spelling of its path
    const size_t slash = path.rfind('/');
    // "/tmp/x" becomes "/tmp/./x": the same file but a different string, so comparing path text
    // would miss the conflict.
    const std::string other = path.substr(0, slash) + "/./" + path.substr(slash + 1);
    EXPECT_EQ(StgOpenStorage(W(other).c_str(), nullptr, STGM_READ, nullptr, 0, &again), STG_E_SHAREVIOLATION);
    EXPECT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &again),
              STG_E_SHAREVIOLATION);
    EXPECT_EQ(again, nullptr);
    // Ends the exclusive hold and writes the document, so the cases below have a file to open.
    root->Release();

    struct Case {
        DWORD first, second;
        HRESULT want;
    };
    // A mode without a share flag denies nothing to others. The check runs both ways: the second
    // opener must respect what the first denies, and may not deny what the first already has.
    // Hence a reader that denies writing is refused after a writer, just as a writer is refused
    // after such a reader.
    const Case cases[] = {
        {STGM_READ | STGM_SHARE_EXCLUSIVE, STGM_READ | STGM_SHARE_EXCLUSIVE, STG_E_SHAREVIOLATION},
        {STGM_READ, STGM_READ | STGM_SHARE_EXCLUSIVE, STG_E_SHAREVIOLATION},
        {STGM_READ | STGM_SHARE_DENY_WRITE, STGM_READ | STGM_SHARE_DENY_WRITE, S_OK},
        {STGM_READ | STGM_SHARE_DENY_WRITE, STGM_READWRITE, STG_E_SHAREVIOLATION},
        {STGM_READWRITE, STGM_READ | STGM_SHARE_DENY_WRITE, STG_E_SHAREVIOLATION},
        {STGM_READ, STGM_READ, S_OK},
    };
    for (const Case &c : cases) {
        IStorage *a = nullptr, *b = nullptr;
        ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, c.first, nullptr, 0, &a), S_OK);
        EXPECT_EQ(StgOpenStorage(W(path).c_str(), nullptr, c.second, nullptr, 0, &b), c.want)
            << std::hex << c.first << " " << c.second;
        if (b) b->Release();
        // Both must be gone before the next case, or their modes would count against it.
        a->Release();
    }
    // released, the file opens again
    ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root), S_OK);
    root->Release();
}

TEST_F(Storage, FailedWritesKeepTheOldFileAndReachTheCaller) {
    IStorage *root = nullptr;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | STGM_READWRITE, 0, &root), S_OK);
    PutStream(root, "old", Bytes(5000, 1));
    root->Release();
    const std::string old = FileBytes(path);
    ASSERT_FALSE(old.empty());
    // True if no entry in the file's folder starts with the file's name plus ".tmp". Comparing by
    // prefix also catches names with something added after that.
    auto noTemporaries = [&] {
        const size_t slash = path.rfind('/');
        const std::string dir = path.substr(0, slash), base = path.substr(slash + 1) + ".tmp";
        DIR *d = opendir(dir.c_str());
        bool none = true;
        while (dirent *e = d ? readdir(d) : nullptr)
            if (std::strncmp(e->d_name, base.c_str(), base.size()) == 0) none = false;
        if (d) closedir(d);
        return none;
    };

    // a new file over the old one: nothing is replaced before it is written
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
    EXPECT_EQ(FileBytes(path), old);
    PutStream(root, "new", Bytes(70000, 2));
    // Makes one write fail. The Commit below uses the failure up, so the later release can write
    // the same data.
    YxStorageFailNextWrite();
    EXPECT_EQ(root->Commit(0), STG_E_WRITEFAULT);
    EXPECT_EQ(FileBytes(path), old);
    EXPECT_TRUE(noTemporaries());
    // the last release writes what is pending
    SetLastError(ERROR_GEN_FAILURE);
    // Release returns just the reference count, so the outcome of the write is passed through
    // GetLastError. The error code set beforehand shows that a successful release really resets
    // it.
    EXPECT_EQ(root->Release(), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root), S_OK);
    EXPECT_EQ(GetStream(root, "new"), Bytes(70000, 2));
    EXPECT_TRUE(GetStream(root, "old").empty());
    const std::string second = FileBytes(path);

    // a change whose write fails at the last release: the caller learns it
    PutStream(root, "more", Bytes(10, 3));
    IStream *s = nullptr;
    ASSERT_EQ(root->OpenStream(u"new", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s), S_OK);
    root->Release(); // the stream still holds the document
    // Set after the root's release and before the stream's, so the failure must hit the write made
    // by the last reference, here a stream opened for reading.
    YxStorageFailNextWrite();
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
    // The file is unchanged byte for byte, so the stream "more" is lost and the last error is the
    // caller's sign of it.
    EXPECT_EQ(FileBytes(path), second);
    EXPECT_TRUE(noTemporaries());

    // a folder that does not exist, and a folder in the file's place
    EXPECT_EQ(StgCreateDocfile(W(path + ".d/x.cfb").c_str(), STGM_CREATE | STGM_READWRITE, 0, &root), STG_E_PATHNOTFOUND);
    // root still held the pointer released above, so null here shows that the failed call clears
    // its output.
    EXPECT_EQ(root, nullptr);
    ASSERT_EQ(mkdir((path + ".d").c_str(), 0700), 0);
    EXPECT_NE(StgCreateDocfile(W(path + ".d").c_str(), STGM_CREATE | STGM_READWRITE, 0, &root), S_OK);
    EXPECT_EQ(root, nullptr);
    // TearDown removes the file path alone, so the folder has to go here.
    rmdir((path + ".d").c_str());
}

TEST(AnsiNames, Utf8DecodesAsPythonDoes) {
    // Whole sequences of two, three and four bytes stand beside cut ones, overlong forms, an
    // encoded surrogate, a value above U+10FFFF, bytes that UTF-8 does not use and a byte order
    // mark. A cut sequence such as F0 9F 98 becomes one U+FFFD, while E0 80 80 becomes three. The
    // literal before "e" is split because \x9F would otherwise take the e as another hex digit.
    const std::vector<std::string> cases = {
        "plain", "Gr\xC3\xBC\xC3\x9F" "e", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80!", "\xC3", "\xE0\x80\x80",
        "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xF0\x9F\x98", "\xC0\xAF", "\xFF\xFE", "\xEF\xBB\xBF" "x",
    };
    std::string hex, want;
    for (const std::string &c : cases) {
        // unsigned char keeps bytes above 0x7F from being sign-extended, which would print more
        // than two digits. Hex also carries invalid bytes unharmed through the shell.
        for (unsigned char b : c) {
            char h[3];
            std::snprintf(h, sizeof h, "%02x", b);
            hex += h;
        }
        hex += " ";
    }
    const std::string oracle =
        Python("import sys\n"
               "for h in sys.argv[1:]:\n"
               "  t=bytes.fromhex(h).decode('utf-8','replace').encode('utf-16-le')\n"
               "  print(' '.join('%04x'%int.from_bytes(t[i:i+2],'little') for i in range(0,len(t),2)))\n",
               hex);
    std::string got;
    for (const std::string &c : cases) {
        // The order matters: the CP_ACP line is appended to got, and the CP_UTF8 line is then
        // compared with the end of got.
        for (UINT cp : {static_cast<UINT>(CP_ACP), static_cast<UINT>(CP_UTF8)}) {
            // A null buffer of size 0 asks for the room needed. The length is given without the
            // terminator, so the count has none either.
            const int need = MultiByteToWideChar(cp, MB_PRECOMPOSED, c.data(), static_cast<int>(c.size()), nullptr, 0);
            std::vector<WCHAR> w(static_cast<size_t>(need));
            ASSERT_EQ(MultiByteToWideChar(cp, MB_PRECOMPOSED, c.data(), static_cast<int>(c.size()), w.data(), need),
                      need);
            std::string line;
            for (WCHAR u : w) {
                char h[6];
                std::snprintf(h, sizeof h, "%s%04x", line.empty() ? "" : " ", static_cast<unsigned>(u));
                line += h;
            }
            if (cp == CP_ACP) got += line + "\n";
            else EXPECT_EQ(line + "\n", got.substr(got.size() - line.size() - 1));
        }
    }
    EXPECT_EQ(got, oracle);

    // strict decoding, the terminator, room, other code pages
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "a\xC3", -1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    std::array<WCHAR, 8> w{};
    // A length of -1 includes the terminator: é, t, é and the zero make 4 units. With room for 3
    // the call below fails instead of cutting the text.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xC3\xA9t\xC3\xA9", -1, w.data(), 8), 4);
    EXPECT_EQ(std::u16string(w.data()), u"\u00e9t\u00e9");
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xC3\xA9t\xC3\xA9", -1, w.data(), 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Under this code page each byte becomes one unit, so C3 A9 gives two, the first still 0xC3,
    // where UTF-8 gives a single é.
    EXPECT_EQ(MultiByteToWideChar(28591, 0, "\xC3\xA9", 2, w.data(), 8), 2);
    EXPECT_EQ(w[0], 0xC3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, 3, w.data(), 8), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, w.data(), 8), 0);
}

TEST_F(Storage, NonAsciiNamesReachTheFileSystem) {
    const std::string name = path + "-\xC3\xBC\xE2\x82\xAC.cfb";
    WCHAR wide[300];
    // The length -1 also converts the terminator, which the storage calls need to find the end of
    // the path.
    ASSERT_GT(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, name.c_str(), -1, wide, 300), 0);
    IStorage *root = nullptr;
    ASSERT_EQ(StgCreateDocfile(wide, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
    PutStream(root, "x", Bytes(10, 1));
    root->Release();
    EXPECT_EQ(StgIsStorageFile(wide), S_OK);
    struct stat st;
    // stat with the original UTF-8 bytes shows that the wide path was turned back into exactly
    // that name.
    EXPECT_EQ(stat(name.c_str(), &st), 0);
    std::remove(name.c_str());
}

TEST(FileTimes, AgreeWithPython) {
    // Units of 100 ns since 1601, chosen at edges: 9999 and 10000 lie around the first
    // millisecond, the fifth ends the first day, 116444736000000000 is the start of 1970,
    // 2650467743999999999 the last tick of year 9999, and the last value the largest that is
    // accepted.
    const std::vector<uint64_t> times = {
        0, 1, 9999, 10000, 864000000000ULL - 1, 116444736000000000ULL, 125911584000000000ULL,
        125912448000000000ULL - 10000, 0x01D9000000000000ULL, 2650467743999999999ULL, 0x7FFFFFFFFFFFFFFFULL,
    };
    std::string args;
    for (uint64_t t : times) args += std::to_string(t) + " ";
    // Python counts weekdays from Monday as 0, so (weekday() + 1) % 7 turns them into SYSTEMTIME's
    // count from Sunday.
    const std::string oracle =
        Python("import sys,datetime\n"
               "for a in sys.argv[1:]:\n"
               "  t=int(a); e=datetime.datetime(1601,1,1)\n"
               "  d=t//864000000000; r=t%864000000000\n"
               "  k=max(0,-(-(d-3000000)//146097))  # near 9999 and past it, shift by 400-year cycles (146097 days)\n"
               "  x=e+datetime.timedelta(days=d-146097*k); y=x.year+400*k; mo=x.month; dd=x.day; wd=(x.weekday()+1)%7\n"
               "  print(y,mo,wd,dd,r//36000000000,r//600000000%60,r//10000000%60,r%10000000//10000)\n",
               args);
    std::string got;
    for (uint64_t t : times) {
        FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
        SYSTEMTIME st{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << t;
        got += std::to_string(st.wYear) + " " + std::to_string(st.wMonth) + " " + std::to_string(st.wDayOfWeek) + " " +
               std::to_string(st.wDay) + " " + std::to_string(st.wHour) + " " + std::to_string(st.wMinute) + " " +
               std::to_string(st.wSecond) + " " + std::to_string(st.wMilliseconds) + "\n";
        // back again, to the millisecond
        FILETIME back{};
        // The largest time falls in year 30828, which SystemTimeToFileTime refuses, as the last
        // entry of the refused list shows.
        if (st.wYear <= 30827) {
            ASSERT_TRUE(SystemTimeToFileTime(&st, &back)) << t;
            // SYSTEMTIME stops at milliseconds, so the rest is cut and not rounded: 9999 comes
            // back as 0.
            EXPECT_EQ(static_cast<uint64_t>(back.dwHighDateTime) << 32 | back.dwLowDateTime, t - t % 10000) << t;
        }
    }
    EXPECT_EQ(got, oracle);

    // The top bit alone is 0x8000000000000000, one above the largest time in the list.
    FILETIME bad{0, 0x80000000u};
    SYSTEMTIME st{};
    EXPECT_FALSE(FileTimeToSystemTime(&bad, &st));
    struct Parts {
        WORD y, mo, d, h, mi, s, ms;
    };
    // Each entry breaks one rule: a date before 1601, 29 February in a common year, month 13, day
    // 0, then hour, minute, second and millisecond one past their ranges, and the first year that
    // is too late.
    const Parts refused[] = {{1600, 12, 31, 0, 0, 0, 0}, {2001, 2, 29, 0, 0, 0, 0}, {2000, 13, 1, 0, 0, 0, 0},
                             {2000, 1, 0, 0, 0, 0, 0},    {2000, 1, 1, 24, 0, 0, 0}, {2000, 1, 1, 0, 60, 0, 0},
                             {2000, 1, 1, 0, 0, 60, 0},   {2000, 1, 1, 0, 0, 0, 1000}, {30828, 1, 1, 0, 0, 0, 0}};
    for (const Parts &p : refused) {
        SYSTEMTIME in{p.y, p.mo, 0, p.d, p.h, p.mi, p.s, p.ms};
        FILETIME out{};
        EXPECT_FALSE(SystemTimeToFileTime(&in, &out)) << p.y << "-" << p.mo << "-" << p.d;
    }
    SYSTEMTIME leap{2000, 2, 0, 29, 12, 0, 0, 0};
    FILETIME out{};
    EXPECT_TRUE(SystemTimeToFileTime(&leap, &out));
}

// DATEs as Excel and OLE count them: days since 30 December 1899, the time
// as the fraction (of the absolute value before the epoch).
TEST(VariantTime, KnownDatesBothWays) {
    struct Case {
        WORD y, mo, d, h, mi, s;
        double date;
        WORD dow;
    };
    // 29 December 1899, 06:00 is -1.25: day -1 with a quarter day added to its size, not -0.75.
    // The last two rows are the ends of the range, and 23:59:59 checks that the fraction does not
    // round into the next day.
    const Case cases[] = {{1899, 12, 30, 0, 0, 0, 0.0, 6},       {1900, 1, 1, 0, 0, 0, 2.0, 1},
                          {2000, 1, 1, 12, 0, 0, 36526.5, 6},    {1899, 12, 29, 6, 0, 0, -1.25, 5},
                          {2024, 2, 29, 23, 59, 59, 45351.0 + 86399.0 / 86400.0, 4},
                          {100, 1, 1, 0, 0, 0, -657434.0, 5},     {9999, 12, 31, 0, 0, 0, 2958465.0, 5}};
    for (const Case &c : cases) {
        // The weekday 3 fits none of the cases, and 999 ms would shift the result by about 1.2e-5
        // days, far beyond the tolerance of 1e-9. Both fields must therefore be ignored.
        SYSTEMTIME st{c.y, c.mo, 3, c.d, c.h, c.mi, c.s, 999};
        double date = 0;
        ASSERT_TRUE(SystemTimeToVariantTime(&st, &date)) << c.y;
        EXPECT_NEAR(date, c.date, 1e-9) << c.y << "-" << c.mo << "-" << c.d;
        SYSTEMTIME back{};
        ASSERT_TRUE(VariantTimeToSystemTime(c.date, &back)) << c.date;
        EXPECT_EQ(back.wYear, c.y);
        EXPECT_EQ(back.wMonth, c.mo);
        EXPECT_EQ(back.wDay, c.d);
        EXPECT_EQ(back.wHour, c.h);
        EXPECT_EQ(back.wMinute, c.mi);
        EXPECT_EQ(back.wSecond, c.s);
        EXPECT_EQ(back.wMilliseconds, 0);
        EXPECT_EQ(back.wDayOfWeek, c.dow) << c.y;
    }
    SYSTEMTIME bad{99, 12, 0, 31, 0, 0, 0, 0}, out{};
    double date = 0;
    EXPECT_FALSE(SystemTimeToVariantTime(&bad, &date));
    bad = {2001, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToVariantTime(&bad, &date));
    // One day past 31 December 9999; the next line is one day before 1 January 100.
    EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &out));
    EXPECT_FALSE(VariantTimeToSystemTime(-657435.0, &out));
    EXPECT_FALSE(SystemTimeToVariantTime(nullptr, &date));
}

TEST(FormatMessage, SystemTextsOfTheReportedErrors) {
    char buf[256];
    const struct {
        DWORD id;
        const char *text;
    } known[] = {{0x80004005u, "Unspecified error\r\n"},
                 {0x8007000Eu, "Not enough storage is available to complete this operation.\r\n"},
                 {0x80004003u, "Invalid pointer\r\n"},
                 {0x80070057u, "The parameter is incorrect.\r\n"},
                 {0x8000000Au, "The data necessary to complete this operation is not yet available.\r\n"},
                 {static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)), "The file exists.\r\n"},
                 {ERROR_FILE_EXISTS, "The file exists.\r\n"},
                 {static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_DISK_FULL)), "There is not enough space on the disk.\r\n"}};
    for (const auto &k : known) {
        const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, k.id,
                                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, sizeof buf, nullptr);
        // The returned length counts the closing \r\n but not the terminator.
        EXPECT_EQ(n, std::strlen(k.text)) << std::hex << k.id;
        EXPECT_STREQ(buf, k.text);
    }
    // unknown ids, a facility other than Win32, a buffer too small, no system flag
    SetLastError(0);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x80040200u, 0, buf, sizeof buf, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
    // The low 16 bits are 0x50, the code of ERROR_FILE_EXISTS, but the facility is 3 and not 7, so
    // the Win32 text must not be used.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x80030050u, 0, buf, sizeof buf, nullptr), 0u);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x80004005u, 0, buf, 5, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(FormatMessageA(0, nullptr, 0x80004005u, 0, buf, sizeof buf, nullptr), 0u);
    EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
    // A positive code is put under the Win32 facility: 80 is 0x50 and becomes 0x80070050. Zero,
    // and values that are already failure HRESULTs such as E_FAIL, pass through unchanged.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), static_cast<HRESULT>(0x80070050u));
    EXPECT_EQ(HRESULT_FROM_WIN32(E_FAIL), E_FAIL);
}

} // namespace
