// JBIG: the coder and the plug-in against jbigkit's pbmtojbg and jbgtopbm.
#include "jbg_internal.h"

#include "flt_test_util.h"
#include "plugin_call.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace flttest;

namespace {

// A bi-level picture: rows of ceil(w / 8) bytes, most significant bit first,
// 1 = black.
struct Bits {
    int w = 0, h = 0;
    std::vector<uint8_t> v;
    int Bpl() const { return (w + 7) / 8; }
    int Get(int x, int y) const { return (v[static_cast<size_t>(y) * Bpl() + x / 8] >> (7 - x % 8)) & 1; }
    void Set(int x, int y, int b) {
        uint8_t &c = v[static_cast<size_t>(y) * Bpl() + x / 8];
        c = static_cast<uint8_t>(b ? c | (0x80 >> (x % 8)) : c & ~(0x80 >> (x % 8)));
    }
};

// Something like a page of text: glyph-sized blots on lines, a band of
// noise, rules and blank space (typical lines).
Bits TextPage(int w, int h, unsigned seed) {
    Bits b;
    b.w = w;
    b.h = h;
    b.v.assign(static_cast<size_t>(b.Bpl()) * h, 0);
    std::mt19937 rng(seed);
    for (int y0 = 4; y0 + 12 < h; y0 += 16)
        for (int x0 = 3; x0 + 8 < w; x0 += 9 + static_cast<int>(rng() % 3)) {
            if (rng() % 7 == 0) continue;
            const uint32_t glyph = rng();
            for (int dy = 0; dy < 10; ++dy)
                for (int dx = 0; dx < 7; ++dx)
                    if ((glyph >> ((dy * 3 + dx) % 29)) & 1 && (dx + dy) % 5 != 0) b.Set(x0 + dx, y0 + dy, 1);
        }
    for (int y = h / 2; y < h / 2 + 6 && y < h; ++y)
        for (int x = 0; x < w; ++x) b.Set(x, y, rng() & 1);
    for (int x = 0; x < w; ++x) b.Set(x, h - 2, 1);
    return b;
}

void WritePbm(const std::string &path, const Bits &b) {
    std::string head = "P4\n" + std::to_string(b.w) + " " + std::to_string(b.h) + "\n";
    std::vector<uint8_t> f(head.begin(), head.end());
    f.insert(f.end(), b.v.begin(), b.v.end());
    WriteFile(path, f);
}

// Binary PBM or PGM as netpbm writes them: header fields, one byte of space.
bool ReadNetpbm(const std::string &path, int &w, int &h, int &maxval, std::vector<uint8_t> &data) {
    std::vector<uint8_t> f = ReadFile(path);
    if (f.size() < 3 || f[0] != 'P' || (f[1] != '4' && f[1] != '5')) return false;
    size_t i = 2;
    auto num = [&] {
        while (i < f.size() && (isspace(f[i]) || f[i] == '#')) {
            if (f[i] == '#')
                while (i < f.size() && f[i] != '\n') ++i;
            else
                ++i;
        }
        int v = 0;
        while (i < f.size() && isdigit(f[i])) v = v * 10 + (f[i++] - '0');
        return v;
    };
    w = num();
    h = num();
    maxval = f[1] == '4' ? 1 : num();
    ++i;
    data.assign(f.begin() + static_cast<long>(i), f.end());
    return true;
}

Bits ReadPbmBits(const std::string &path) {
    Bits b;
    int mv = 0;
    EXPECT_TRUE(ReadNetpbm(path, b.w, b.h, mv, b.v)) << path;
    return b;
}

using LoadBufferFn = int (*)(const void *, uint32_t, void *, uint32_t, int32_t, int32_t, void *, void *, void *);
using SaveBufferFn = int (*)(const void *, BITMAPINFOHEADER *, void *, uint32_t *, void *, void *, void *, void *,
                             void *);

class JbigTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new std::string(TempDir("jbg"));
        plugin = new Plugin("jbg");
    }
    static void TearDownTestSuite() {
        std::system(("rm -rf '" + *dir + "'").c_str());
        delete plugin;
        delete dir;
    }
    static std::string *dir;
    static Plugin *plugin;
    std::string Path(const std::string &n) const { return *dir + "/" + n; }
    LoadBufferFn LoadBuffer() const { return plugin->Entry<LoadBufferFn>("fltLoadBuffer"); }
    SaveBufferFn SaveBuffer() const { return plugin->Entry<SaveBufferFn>("fltSaveBuffer"); }
};
std::string *JbigTest::dir = nullptr;
Plugin *JbigTest::plugin = nullptr;

// Files that jbigkit writes with its options load to the picture it was given.
TEST_F(JbigTest, LoadsWhatPbmtojbgWrites) {
    const Bits src = TextPage(203, 157, 1);
    WritePbm(Path("src.pbm"), src);
    const char *kOptions[] = {"-q", "-q -s 1", "-q -s 7 -m 0", "-q -p 0", "-q -p 8", "-q -p 72", "-q -r",
                              "-q -C hello", "-q -Y 300", "-q -o 0", "-q -c", "-q -m 32", "-q -s 200"};
    for (const char *opt : kOptions) {
        SCOPED_TRACE(opt);
        const std::string jbg = Path("o.jbg");
        Sh(std::string("pbmtojbg ") + opt + " " + Path("src.pbm") + " " + jbg);
        const std::vector<uint8_t> f = ReadFile(jbg);
        std::vector<uint8_t> out(src.v.size() + 16, 0xAA);
        const int st = LoadBuffer()(f.data(), static_cast<uint32_t>(f.size()), out.data(),
                                    static_cast<uint32_t>(src.v.size()), 0, 0, nullptr, nullptr, nullptr);
        EXPECT_EQ(st, YX_OK);
        out.resize(src.v.size());
        EXPECT_TRUE(out == src.v);
    }
}

} // namespace

namespace {

// Our entities decode with jbgtopbm to the picture coded.
TEST_F(JbigTest, JbgtopbmDecodesWhatSaveBufferWrites) {
    struct Case {
        int w, h;
        unsigned seed;
    };
    for (const Case c : {Case{203, 157, 2}, Case{8, 8, 3}, Case{64, 300, 4}, Case{1001, 40, 5}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Bits src = TextPage(c.w, c.h, c.seed);
        const int stride = (c.w + 31) / 32 * 4;
        std::vector<uint8_t> pixels(static_cast<size_t>(stride) * c.h, 0);
        for (int y = 0; y < c.h; ++y) std::memcpy(&pixels[static_cast<size_t>(y) * stride], &src.v[y * src.Bpl()], src.Bpl());
        BITMAPINFOHEADER bi{};
        bi.biSize = 40;
        bi.biWidth = c.w;
        bi.biHeight = -c.h;
        bi.biBitCount = 1;
        std::vector<uint8_t> out(200000);
        uint32_t size = static_cast<uint32_t>(out.size());
        ASSERT_EQ(SaveBuffer()(pixels.data(), &bi, out.data(), &size, nullptr, nullptr, nullptr, nullptr, nullptr),
                  YX_OK);
        EXPECT_EQ(bi.biHeight, c.h);
        out.resize(size);
        WriteFile(Path("ours.jbg"), out);
        Sh("jbgtopbm " + Path("ours.jbg") + " " + Path("ours.pbm"));
        const Bits back = ReadPbmBits(Path("ours.pbm"));
        EXPECT_EQ(back.w, c.w);
        EXPECT_EQ(back.h, c.h);
        EXPECT_TRUE(back.v == src.v);
    }
}

} // namespace
