// The example programs against dcmtk, both ways: echoscu and storescu to
// yxdicomscp, yxdicomscu to storescp; stored data sets are compared with
// their sources through dcmdump.
#include <gtest/gtest.h>

#include "dicom_test_util.h"
#include "net_test_util.h"

#include <dirent.h>
#include <cstring>

#include <sstream>

using namespace nettest;

#if defined(YXDICOMSCP) && defined(YXDICOMSCU)
namespace {

std::string Run(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, p)) > 0) out.append(b, n);
    pclose(p);
    return out;
}

// dcmdump's listing of the data set alone (meta group and lengths left out).
std::string DataSetDump(const std::string &file) {
    std::string dump = Run("dcmdump -q +L +uc '" + file + "' 2>&1");
    std::istringstream in(dump);
    std::string line, out;
    while (std::getline(in, line)) {
        // the meta group, and group lengths (the wire carries them)
        if (line.rfind("(0002,", 0) == 0 || line.empty() || line[0] == '#') continue;
        if (line.size() > 10 && line.compare(5, 6, ",0000)") == 0) continue;
        size_t hash = line.rfind('#');
        out += line.substr(0, hash) + "\n";
    }
    return out;
}

// Equal listings, or the first line that differs.
::testing::AssertionResult SameDataSet(const std::string &a, const std::string &b) {
    std::string da = DataSetDump(a), db = DataSetDump(b);
    if (!da.empty() && da == db) return ::testing::AssertionSuccess();
    std::istringstream ia(da), ib(db);
    std::string la, lb;
    while (std::getline(ia, la) && std::getline(ib, lb))
        if (la != lb) break;
    return ::testing::AssertionFailure() << a << " differs from " << b << ":\n  " << la.substr(0, 120) << "\n  "
                                         << lb.substr(0, 120);
}

std::vector<std::string> FilesIn(const std::string &dir) {
    std::vector<std::string> v;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            // the provider stages incoming data in the same folder (DIC*.tmp) until the association ends
            if (e->d_name[0] != '.' && !(strncmp(e->d_name, "DIC", 3) == 0 && strstr(e->d_name, ".tmp")))
                v.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(v.begin(), v.end());
    return v;
}

class NetExamples : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(system("command -v storescp echoscu storescu dump2dcm dcmdump dcmconv >/dev/null"), 0)
            << "dcmtk is needed (scripts/setup)";
        mkdir(store.c_str(), 0755);
        // a CT image of 64 x 64 16-bit samples, in three encodings
        std::string d = "(0008,0016) UI =CTImageStorage\n(0008,0018) UI [1.2.826.0.1.3680043.9.7777.6.1]\n"
                        "(0010,0010) PN [Net^Test]\n(0010,0020) LO [NT1]\n(0020,000d) UI [1.2.826.0.1.3680043.9.7777.6.2]\n"
                        "(0020,000e) UI [1.2.826.0.1.3680043.9.7777.6.3]\n(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n"
                        "(0028,0010) US 64\n(0028,0011) US 64\n(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n"
                        "(0028,0103) US 0\n";
        dictest::WriteBytes(dir.File("ct.dump"), std::vector<uint8_t>(d.begin(), d.end()));
        std::vector<uint8_t> pixels(64 * 64 * 2);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
        dictest::WriteBytes(dir.File("pixels.raw"), pixels);
        std::string cmd = "cd '" + dir.path + "' && echo '(7fe0,0010) OW =pixels.raw' >> ct.dump && dump2dcm +E '" +
                          dir.File("ct.dump") + "' '" + dir.File("ct.dcm") + "' 2>/dev/null";
        ASSERT_EQ(system(cmd.c_str()), 0);
        for (const char *opt : {"+te", "+tb", "+ti"}) {
            std::string out = dir.File(std::string("ct") + opt + ".dcm");
            ASSERT_EQ(system(("dcmconv " + std::string(opt) + " '" + dir.File("ct.dcm") + "' '" + out + "'").c_str()), 0);
            samples.push_back(out);
        }
    }
    dictest::TempDir dir;
    std::string store = dir.File("store");
    std::vector<std::string> samples;
};

TEST_F(NetExamples, DcmtkToOurProvider) {
    uint16_t port = FreePort();
    Child scp({YXDICOMSCP, std::to_string(port), store, "--aet", "YXSCP"}, dir.File("scp.log"));
    ASSERT_TRUE(WaitListening(port)) << scp.Output();
    // verification, and a title the provider does not answer to
    Child echo({"echoscu", "-aec", "YXSCP", "127.0.0.1", std::to_string(port)}, dir.File("echo.log"));
    EXPECT_EQ(echo.Finish(), 0) << echo.Output();
    Child wrong({"echoscu", "-aec", "OTHER", "127.0.0.1", std::to_string(port)}, dir.File("wrong.log"));
    EXPECT_NE(wrong.Finish(), 0);
    EXPECT_NE(wrong.Output().find("Called AE Title Not Recognized"), std::string::npos) << wrong.Output();
    // storage in each encoding and at both ends of the PDU sizes
    const std::vector<std::vector<std::string>> runs = {
        {"-xe", "--max-pdu", "4096"}, {"-xb", "--max-pdu", "131072"}, {"-xi"}};
    for (size_t r = 0; r < runs.size(); ++r) {
        std::string what;
        for (const auto &a : runs[r]) what += a + " ";
        for (const std::string &src : samples) {
            std::vector<std::string> args = {"storescu", "-aec", "YXSCP"};
            args.insert(args.end(), runs[r].begin(), runs[r].end());
            args.insert(args.end(), {"127.0.0.1", std::to_string(port), src});
            Child tool(args, dir.File("store.log"));
            EXPECT_EQ(tool.Finish(), 0) << what << src << tool.Output();
            std::vector<std::string> got = FilesIn(store);
            ASSERT_EQ(got.size(), 1u) << what << src;
            EXPECT_EQ(got[0], store + "/1.2.826.0.1.3680043.9.7777.6.1.dcm");
            EXPECT_TRUE(SameDataSet(got[0], src)) << what;
            unlink(got[0].c_str());
        }
    }
    kill(scp.pid, SIGTERM);
    EXPECT_EQ(scp.Finish(5000), 0) << scp.Output();
}

TEST_F(NetExamples, OurUserToDcmtk) {
    uint16_t port = FreePort();
    Child scp({"storescp", "-aet", "STORESCP", "-od", store, std::to_string(port)}, dir.File("scp.log"));
    ASSERT_TRUE(WaitListening(port));
    Child echo({YXDICOMSCU, "127.0.0.1", std::to_string(port), "echo", "--aec", "STORESCP"}, dir.File("echo.log"));
    EXPECT_EQ(echo.Finish(), 0) << echo.Output();
    EXPECT_NE(echo.Output().find("echo: status 0x0000"), std::string::npos) << echo.Output();
    for (const char *pdu : {"4096", "131072"}) {
        std::vector<std::string> args = {YXDICOMSCU, "127.0.0.1", std::to_string(port), "store", "--aec", "STORESCP",
                                         "--max-pdu", pdu};
        args.insert(args.end(), samples.begin(), samples.end());
        Child tool(args, dir.File("store.log"));
        EXPECT_EQ(tool.Finish(), 0) << tool.Output();
        std::vector<std::string> got = FilesIn(store);
        ASSERT_EQ(got.size(), 1u) << tool.Output(); // one instance, stored three times
        EXPECT_TRUE(SameDataSet(got[0], samples[0]));
        unlink(got[0].c_str());
    }
}

} // namespace
#endif
