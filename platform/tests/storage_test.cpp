// Structured storage: compound files we write are read by olefile (Python)
// with every storage and stream; files read back to the same tree; broken
// files are refused.
#include <yx/yxplatform.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::u16string W(const std::string &s) { return std::u16string(s.begin(), s.end()); }

std::vector<uint8_t> Bytes(size_t n, int seed) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + seed);
    return b;
}

void PutStream(IStorage *stg, const std::string &name, const std::vector<uint8_t> &data) {
    IStream *s = nullptr;
    ASSERT_EQ(stg->CreateStream(W(name).c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s), S_OK);
    ULONG written = 0;
    ASSERT_EQ(s->Write(data.data(), static_cast<ULONG>(data.size()), &written), S_OK);
    EXPECT_EQ(written, data.size());
    s->Release();
}

std::vector<uint8_t> GetStream(IStorage *stg, const std::string &name) {
    IStream *s = nullptr;
    if (stg->OpenStream(W(name).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s) != S_OK) return {};
    STATSTG st;
    s->Stat(&st, STATFLAG_NONAME);
    std::vector<uint8_t> b(st.cbSize.QuadPart);
    ULONG got = 0;
    s->Read(b.data(), static_cast<ULONG>(b.size()), &got);
    s->Release();
    b.resize(got);
    return b;
}

class Storage : public ::testing::Test {
protected:
    void SetUp() override {
        const char *base = std::getenv("TMPDIR");
        path = std::string(base ? base : "/tmp") + "/yx_storage_" + std::to_string(getpid()) + ".cfb";
    }
    void TearDown() override { std::remove(path.c_str()); }
    std::string path;
};

TEST_F(Storage, WrittenTreeReadsBackHereAndInOlefile) {
    IStorage *root = nullptr;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
    IStorage *docs = nullptr;
    ASSERT_EQ(root->CreateStorage(u"Documents", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &docs), S_OK);
    // small streams live in the mini stream, large ones in sectors; many
    // entries need several directory sectors
    PutStream(docs, "small", Bytes(100, 1));
    PutStream(docs, "edge", Bytes(4095, 2));
    PutStream(docs, "big", Bytes(4096, 3));
    PutStream(docs, "huge", Bytes(300000, 4));
    PutStream(docs, "empty", {});
    for (int i = 0; i < 20; ++i) PutStream(root, "s" + std::to_string(i), Bytes(static_cast<size_t>(i) * 700, i));
    docs->Release();
    ASSERT_EQ(root->Commit(0), S_OK);
    root->Release();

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
    std::ofstream(path + ".py") << script;
    EXPECT_EQ(std::system(("/usr/bin/python3 " + path + ".py " + path).c_str()), 0);
    std::remove((path + ".py").c_str());

    ASSERT_EQ(StgIsStorageFile(W(path).c_str()), S_OK);
    ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root), S_OK);
    ASSERT_EQ(root->OpenStorage(u"documents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &docs), S_OK);
    EXPECT_EQ(GetStream(docs, "huge"), Bytes(300000, 4));
    EXPECT_EQ(GetStream(docs, "SMALL"), Bytes(100, 1));
    IEnumSTATSTG *e = nullptr;
    ASSERT_EQ(docs->EnumElements(0, nullptr, 0, &e), S_OK);
    int n = 0;
    STATSTG st;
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
    root->Release();
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    EXPECT_EQ(open(std::vector<uint8_t>(good.begin(), good.begin() + 100)), STG_E_INVALIDHEADER);
    EXPECT_NE(open(std::vector<uint8_t>(good.begin(), good.begin() + 2000)), S_OK);
    // a FAT whose chains loop
    std::vector<uint8_t> loop = good;
    const uint32_t fat = loop[76] | loop[77] << 8;
    for (int i = 0; i < 128; ++i) {
        uint8_t *p = loop.data() + 512 * (fat + 1) + 4 * i;
        p[0] = static_cast<uint8_t>(i);
        p[1] = p[2] = p[3] = 0;
    }
    EXPECT_EQ(open(loop), STG_E_DOCFILECORRUPT);
    EXPECT_EQ(StgCreateDocfile(W(path).c_str(), STGM_READWRITE, 0, &root), STG_E_FILEALREADYEXISTS);
}

} // namespace
