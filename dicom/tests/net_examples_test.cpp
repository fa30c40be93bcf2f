// The example programs against dcmtk, both ways: echoscu and storescu to
// yxdicomscp, yxdicomscu to storescp; stored data sets are compared with
// their sources through dcmdump.
#include <gtest/gtest.h>

#include "dicom_test_util.h"
#include "net_test_util.h"

#include <dirent.h>
#include <cstring>

#include <map>
#include <sstream>

using namespace nettest;

#if defined(YXDICOMSCP) && defined(YXDICOMSCU)
namespace {

// Returns what the command wrote to its standard output. The exit status is dropped, so a caller
// has to tell failure from the text; "" comes back when the shell could not be started or nothing
// was written.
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
    // +L prints long values in full, so that a difference deep inside pixel data is seen. Messages
    // on the error stream are merged into the listing and take part in the comparison.
    std::string dump = Run("dcmdump -q +L +uc '" + file + "' 2>&1");
    std::istringstream in(dump);
    std::string line, out;
    while (std::getline(in, line)) {
        // the meta group, and group lengths (the wire carries them, in items too)
        if (line.rfind("(0002,", 0) == 0 || line.empty() || line[0] == '#') continue;
        // Nested elements are indented, so offsets count from the first non-blank. In
        // "(0008,0000)" the comma is at 5 and the closing parenthesis at 10, hence the six
        // characters compared from tag + 5 and the length required first.
        const size_t tag = line.find_first_not_of(' ');
        if (tag != std::string::npos && line.size() > tag + 10 && line.compare(tag + 5, 6, ",0000)") == 0) continue;
        size_t hash = line.rfind('#');
        // Cuts dcmdump's trailing remark with length and element name. Taking the last '#' spares
        // one inside a value, and a line without any stays whole because substr accepts npos.
        line = line.substr(0, hash);
        // whether a sequence or item has a length or a delimiter is encoding, not content
        for (const char *how : {"with undefined length ", "with explicit length "}) {
            size_t at = line.find(how);
            // In "(Sequence with undefined length #=1)" this leaves "(Sequence #=1)", and the next
            // step takes " #=1" away to give "(Sequence)". The blank before '#' has to survive
            // here, because the count is found by it.
            if (at != std::string::npos) line.erase(at, strlen(how));
        }
        // nor is the count of elements a sequence or item says it holds (group lengths count)
        size_t count = line.find(" #=");
        if (count != std::string::npos) line.erase(count, line.find(')', count) - count);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // Delimiter lines go as a whole. The nesting still shows in the listing, since leading
        // blanks are kept and only trailing ones are removed.
        if (line.find("(ItemDelimitationItem") != std::string::npos ||
            line.find("(SequenceDelimitationItem") != std::string::npos)
            continue;
        out += line + "\n";
    }
    return out;
}

// Equal listings, or the first line that differs.
::testing::AssertionResult SameDataSet(const std::string &a, const std::string &b) {
    std::string da = DataSetDump(a), db = DataSetDump(b);
    // Two empty listings do not count as equal, so a comparison in which dcmdump printed nothing
    // for either file cannot pass.
    if (!da.empty() && da == db) return ::testing::AssertionSuccess();
    std::istringstream ia(da), ib(db);
    std::string la, lb;
    while (std::getline(ia, la) && std::getline(ib, lb))
        if (la != lb) break;
    // The lines are cut to 120 characters because one line can hold a whole pixel element.
    return ::testing::AssertionFailure() << a << " differs from " << b << ":\n  " << la.substr(0, 120) << "\n  "
                                         << lb.substr(0, 120);
}

// Full paths of the visible entries, sorted. A folder that cannot be opened gives an empty list,
// just like an empty one, so tests that expect files check the count.
std::vector<std::string> FilesIn(const std::string &dir) {
    std::vector<std::string> v;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            // the provider stages incoming data in the same folder (DIC*.tmp) until the association ends
            if (e->d_name[0] != '.' && !(strncmp(e->d_name, "DIC", 3) == 0 && strstr(e->d_name, ".tmp")))
                v.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    // readdir promises no order; sorting makes got[0] and the pairing of results repeatable.
    std::sort(v.begin(), v.end());
    return v;
}

// Gives each test a fresh folder with one CT object in three encodings and an empty store. The
// encodings share their instance UID, so to a receiver they are the same object.
class NetExamples : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(system("command -v storescp echoscu storescu dump2dcm dcmdump dcmconv >/dev/null"), 0)
            << "dcmtk is needed (scripts/setup)";
        // The store must exist before any provider starts, since its path is handed over on the
        // command line.
        mkdir(store.c_str(), 0755);
        // a CT image of 64 x 64 16-bit samples, in three encodings
        std::string d = "(0008,0016) UI =CTImageStorage\n(0008,0018) UI [1.2.826.0.1.3680043.9.7777.6.1]\n"
                        "(0010,0010) PN [Net^Test]\n(0010,0020) LO [NT1]\n(0020,000d) UI [1.2.826.0.1.3680043.9.7777.6.2]\n"
                        "(0020,000e) UI [1.2.826.0.1.3680043.9.7777.6.3]\n(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n"
                        "(0028,0010) US 64\n(0028,0011) US 64\n(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n"
                        "(0028,0103) US 0\n";
        dictest::WriteBytes(dir.File("ct.dump"), std::vector<uint8_t>(d.begin(), d.end()));
        std::vector<uint8_t> pixels(64 * 64 * 2);
        // The bytes step by 7 and wrap at 256, for example index 37 gives 259 - 256 = 3. The two
        // bytes of a sample differ, so swapped bytes change the listing.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
        dictest::WriteBytes(dir.File("pixels.raw"), pixels);
        // The pixel line is appended to ct.dump itself, so tests that read this dump again get it
        // too. It names pixels.raw without a path, which is why dump2dcm has to run inside the
        // folder.
        std::string cmd = "cd '" + dir.path + "' && echo '(7fe0,0010) OW =pixels.raw' >> ct.dump && dump2dcm +E '" +
                          dir.File("ct.dump") + "' '" + dir.File("ct.dcm") + "' 2>/dev/null";
        ASSERT_EQ(system(cmd.c_str()), 0);
        // Explicit little endian, explicit big endian and implicit little endian, in this order.
        // Tests take samples[0], the explicit little endian file, as their reference.
        for (const char *opt : {"+te", "+tb", "+ti"}) {
            std::string out = dir.File(std::string("ct") + opt + ".dcm");
            ASSERT_EQ(system(("dcmconv " + std::string(opt) + " '" + dir.File("ct.dcm") + "' '" + out + "'").c_str()), 0);
            samples.push_back(out);
        }
    }
    dictest::TempDir dir;
    // Built from dir, which must therefore stay declared before it: members are initialized in the
    // order of declaration.
    std::string store = dir.File("store");
    std::vector<std::string> samples;
};

// dcmtk plays the user and our provider is the one under test. One provider process serves the
// echoes and the nine stores, three proposals times three samples, and has to end by itself at the
// end.
TEST_F(NetExamples, DcmtkToOurProvider) {
    uint16_t port = FreePort();
    Child scp({YXDICOMSCP, std::to_string(port), store, "--aet", "YXSCP"}, dir.File("scp.log"));
    ASSERT_TRUE(WaitListening(port)) << scp.Output();
    // verification, and a title the provider does not answer to
    Child echo({"echoscu", "-aec", "YXSCP", "127.0.0.1", std::to_string(port)}, dir.File("echo.log"));
    EXPECT_EQ(echo.Finish(), 0) << echo.Output();
    Child wrong({"echoscu", "-aec", "OTHER", "127.0.0.1", std::to_string(port)}, dir.File("wrong.log"));
    // The tool has to report failure, and the reason text shows that it was the title that was
    // refused and not the connection that failed.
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
            // storescu has ended by now, and staged files are left out by FilesIn, so exactly the
            // one finished object may be there.
            ASSERT_EQ(got.size(), 1u) << what << src;
            // The provider names the file after the instance UID, whatever the name of the source.
            EXPECT_EQ(got[0], store + "/1.2.826.0.1.3680043.9.7777.6.1.dcm");
            // The proposed syntax may differ from the source's encoding. The comparison still
            // holds because DataSetDump shows values and not their encoding.
            EXPECT_TRUE(SameDataSet(got[0], src)) << what;
            // All sends carry the same instance UID. A file left here would make the provider
            // choose another name for the next one.
            unlink(got[0].c_str());
        }
    }
    kill(scp.pid, SIGTERM);
    // The provider is expected to handle SIGTERM and exit with 0; a process killed by the signal
    // would not do so.
    EXPECT_EQ(scp.Finish(5000), 0) << scp.Output();
}

TEST_F(NetExamples, OurUserToDcmtk) {
    uint16_t port = FreePort();
    Child scp({"storescp", "-aet", "STORESCP", "-od", store, std::to_string(port)}, dir.File("scp.log"));
    ASSERT_TRUE(WaitListening(port));
    Child echo({YXDICOMSCU, "127.0.0.1", std::to_string(port), "echo", "--aec", "STORESCP"}, dir.File("echo.log"));
    EXPECT_EQ(echo.Finish(), 0) << echo.Output();
    EXPECT_NE(echo.Output().find("echo: status 0x0000"), std::string::npos) << echo.Output();
    // A small and a large maximum PDU: 8192 bytes of pixels cannot fit into one PDU of 4096 but do
    // fit into one of 131072.
    for (const char *pdu : {"4096", "131072"}) {
        std::vector<std::string> args = {YXDICOMSCU, "127.0.0.1", std::to_string(port), "store", "--aec", "STORESCP",
                                         "--max-pdu", pdu};
        // All three encodings go out in a single run of our user, so it has to deal with several
        // transfer syntaxes at once.
        args.insert(args.end(), samples.begin(), samples.end());
        Child tool(args, dir.File("store.log"));
        EXPECT_EQ(tool.Finish(), 0) << tool.Output();
        std::vector<std::string> got = FilesIn(store);
        ASSERT_EQ(got.size(), 1u) << tool.Output(); // one instance, stored three times
        EXPECT_TRUE(SameDataSet(got[0], samples[0]));
        unlink(got[0].c_str());
    }
}

// The transfer syntax in a file's meta group, as dcmdump reads it.
std::string SyntaxOf(const std::string &file) {
    // -Un keeps dcmdump from replacing the UID by its name, so the number appears between
    // brackets.
    std::string out = Run("dcmdump -q -M -Un +P 0002,0010 '" + file + "' 2>&1");
    size_t a = out.find('['), b = out.find(']');
    // Without brackets the whole output is returned. It equals no UID, and a failed comparison
    // then prints what dcmdump had to say.
    return a == std::string::npos || b == std::string::npos ? out : out.substr(a + 1, b - a - 1);
}

// The stored file whose name holds the UID, or "".
std::string StoredFor(const std::string &folder, const std::string &uid) {
    // The UID is looked for anywhere in the path, because storescp puts a prefix of its own before
    // it. This needs UIDs of which none is contained in another, as those from MakeEncoded are.
    for (const std::string &f : FilesIn(folder))
        if (f.find(uid) != std::string::npos) return f;
    return std::string();
}

// CT objects in five syntaxes, each with its own instance UID: native, RLE,
// lossless JPEG, extended lossy JPEG and JPEG-LS (which the toolkit does not
// decode) made by dcmtk from the same samples.
struct Encoded {
    // syntax is what the file is meant to have; tests check it with SyntaxOf before they rely on
    // it.
    std::string file, uid, syntax, source; // source: the native file it was made from
};
// Needs SetUp to have run, since it reads ct.dump and pixels.raw from dir. An empty result means
// that some tool failed; callers check the count, 5 files or 6 with process14.
std::vector<Encoded> MakeEncoded(const dictest::TempDir &dir, bool process14 = false) {
    struct Kind {
        // name is the stem of the files written. An empty tool means that the native file is
        // simply copied.
        const char *name, *tool, *syntax;
    } kinds[] = {{"native", "", "1.2.840.10008.1.2.1"},
                 {"rle", "dcmcrle", "1.2.840.10008.1.2.5"},
                 {"jpeg-lossless", "dcmcjpeg", "1.2.840.10008.1.2.4.70"},
                 {"jpeg-extended", "dcmcjpeg +ee +un", "1.2.840.10008.1.2.4.51"},
                 {"jpeg-ls", "dcmcjpls", "1.2.840.10008.1.2.4.80"},
                 {"jpeg-process14", "dcmcjpeg +el", "1.2.840.10008.1.2.4.57"}};
    std::vector<Encoded> v;
    const std::vector<uint8_t> bytes = dictest::ReadBytes(dir.File("ct.dump"));
    const std::string dump(bytes.begin(), bytes.end());
    int n = 0;
    for (const Kind &k : kinds) {
        // Skipped before ++n, so the UIDs of the kinds that are made run on without a gap.
        if (!process14 && std::strcmp(k.syntax, "1.2.840.10008.1.2.4.57") == 0) continue;
        // The digit is appended to the last component: the first object gets ...7777.6.11, the
        // second ...7777.6.12. With at most six kinds it stays one digit.
        const std::string uid = "1.2.826.0.1.3680043.9.7777.6.1" + std::to_string(++n);
        std::string d = dump;
        // The closing bracket belongs to the search text, 30 characters of UID and 1 for ']', so
        // only the complete instance UID matches and not a longer one that starts the same way.
        d.replace(d.find("1.2.826.0.1.3680043.9.7777.6.1]"), 31, uid + "]");
        dictest::WriteBytes(dir.File(std::string(k.name) + ".dump"), std::vector<uint8_t>(d.begin(), d.end()));
        const std::string native = dir.File(std::string(k.name) + "-src.dcm"), out = dir.File(std::string(k.name) + ".dcm");
        std::string cmd = "cd '" + dir.path + "' && dump2dcm +E '" + k.name + ".dump' '" + native + "' 2>/dev/null";
        // The steps are chained with &&, so a dump2dcm or encoder that fails makes the whole
        // command fail and the list come back empty.
        cmd += *k.tool ? " && " + std::string(k.tool) + " '" + native + "' '" + out + "'" : " && cp '" + native + "' '" + out + "'";
        if (system(cmd.c_str()) != 0) return {};
        v.push_back(Encoded{out, uid, k.syntax, native});
    }
    return v;
}

// Whether pydicom decodes the same samples from both files.
bool SamePixels(const dictest::TempDir &dir, const std::string &a, const std::string &b) {
    // The script exits with 0 only for equal shape and samples. If pydicom cannot read or decode
    // either file, python ends with an error, and that counts as not the same.
    const std::string cmd = dictest::ToolEnv(dir) +
                            "/usr/bin/python3 -c \"import sys,numpy,pydicom\n"
                            "a,b=(pydicom.dcmread(f).pixel_array for f in sys.argv[1:])\n"
                            "sys.exit(0 if a.shape==b.shape and numpy.array_equal(a,b) else 1)\" '" +
                            a + "' '" + b + "' 2>&1";
    return system(cmd.c_str()) == 0;
}

// Each file goes on a context of its own syntax: storescp +xa keeps every
// syntax; a default storescp takes the native files and the run-length and
// lossless JPEG ones made explicit little endian, and the rest fail one by
// one with a message while the others go on.
TEST_F(NetExamples, OurUserSendsEachFileInItsOwnSyntax) {
    std::vector<Encoded> files = MakeEncoded(dir, true);
    ASSERT_EQ(files.size(), 6u);
    // colour frames too: pydicom's two RGB frames, lossless JPEG
    const std::string rgb = dir.File("rgb-src.dcm"), rgbJpeg = dir.File("rgb.dcm");
    // The run-length file is first decoded into rgb, which serves as the source for the pixel
    // comparison, and then encoded again as lossless JPEG.
    ASSERT_EQ(system(("dcmdrle /usr/lib/python3/dist-packages/pydicom/data/test_files/SC_rgb_rle_2frame.dcm '" + rgb +
                      "' && dcmcjpeg '" + rgb + "' '" + rgbJpeg + "'").c_str()),
              0);
    files.push_back(Encoded{rgbJpeg, "1.2.826.0.1.3680043.8.498.49043964482360854182530167603505525116",
                            "1.2.840.10008.1.2.4.70", rgb});
    // The expectations below are chosen by e.syntax, so it is first confirmed that the tools
    // really wrote the syntaxes listed.
    for (const Encoded &e : files) ASSERT_EQ(SyntaxOf(e.file), e.syntax);
    for (const bool everything : {true, false}) {
        // A folder per round, because both rounds send the same UIDs and the second must not find
        // what the first stored.
        const std::string folder = dir.File(everything ? "all" : "native");
        mkdir(folder.c_str(), 0755);
        const uint16_t port = FreePort();
        std::vector<std::string> scpArgs = {"storescp", "-aet", "STORESCP", "-od", folder, std::to_string(port)};
        if (everything) scpArgs.insert(scpArgs.begin() + 1, "+xa");
        Child scp(scpArgs, dir.File("scp.log"));
        ASSERT_TRUE(WaitListening(port));
        std::vector<std::string> args = {YXDICOMSCU, "127.0.0.1", std::to_string(port), "store", "--aec", "STORESCP"};
        for (const Encoded &e : files) args.push_back(e.file);
        Child tool(args, dir.File("store.log"));
        // One file that cannot be sent is enough for exit code 1, even though the others were
        // delivered in the same run.
        EXPECT_EQ(tool.Finish(), everything ? 0 : 1) << tool.Output();
        for (const Encoded &e : files) {
            const std::string got = StoredFor(folder, e.uid);
            const bool rle = e.syntax == "1.2.840.10008.1.2.5";
            // The syntaxes our user makes uncompressed when the peer does not take them:
            // run-length and the two lossless JPEG ones. Extended lossy JPEG and JPEG-LS are not
            // among them.
            const bool decoded = rle || e.syntax == "1.2.840.10008.1.2.4.70" || e.syntax == "1.2.840.10008.1.2.4.57";
            // storescp +xa leaves out process 14
            if ((everything && e.syntax != "1.2.840.10008.1.2.4.57") || e.syntax == "1.2.840.10008.1.2.1") {
                ASSERT_FALSE(got.empty()) << e.syntax << tool.Output();
                // The syntax of the stored file shows that it went over the wire as it was and was
                // not converted on the way.
                EXPECT_EQ(SyntaxOf(got), e.syntax);
                EXPECT_TRUE(SameDataSet(got, e.file)) << e.syntax;
            } else if (decoded) {
                // the samples it was made from, and the other elements of what
                // dcmtk decodes it to (which writes 8-bit samples as OW, we as OB)
                ASSERT_FALSE(got.empty()) << e.syntax << tool.Output();
                EXPECT_EQ(SyntaxOf(got), "1.2.840.10008.1.2.1") << e.syntax;
                EXPECT_TRUE(SamePixels(dir, got, e.source)) << e.syntax;
                const std::string plain = e.file + ".plain", rest = got + ".rest";
                // The pixel element is erased from both files before they are listed, since the
                // samples were already compared above. This works on a copy, so the received file
                // stays as storescp wrote it.
                ASSERT_EQ(system((std::string(rle ? "dcmdrle" : "dcmdjpeg") + " '" + e.file + "' '" + plain +
                                  "' && cp '" + got + "' '" + rest + "' && dcmodify -q -nb -ea '(7fe0,0010)' '" +
                                  plain + "' '" + rest + "'").c_str()),
                          0);
                EXPECT_TRUE(SameDataSet(rest, plain)) << e.syntax;
                // The copy lies in the receiving folder and its name contains the UID, so a later
                // look into this folder could take it for a stored object.
                unlink(rest.c_str());
            } else {
                // Nothing may arrive for such a file, and the message has to name the file, its
                // class and its syntax.
                EXPECT_TRUE(got.empty()) << e.syntax;
                EXPECT_NE(tool.Output().find(e.file + ": not sent, the peer accepted 1.2.840.10008.5.1.4.1.1.2 in no "
                                                      "context of its transfer syntax " + e.syntax +
                                                      " (its frames cannot be made uncompressed without loss)"),
                          std::string::npos)
                    << tool.Output();
            }
        }
    }
}

// The provider takes every syntax it can read a data set of and stores the
// object as it came; it never writes over a file, and it refuses an
// instance UID longer than 64 characters rather than store it under
// another name.
TEST_F(NetExamples, OurProviderStoresWhatItIsSentAsItCame) {
    std::vector<Encoded> files = MakeEncoded(dir);
    ASSERT_EQ(files.size(), 5u);
    const std::string j2k = dir.File("j2k.dcm");
    ASSERT_EQ(system(("gdcmconv --j2k '" + files[0].file + "' '" + j2k + "'").c_str()), 0);
    // Appended last on purpose: the loop sends in this order, so the native object takes the plain
    // name and this one, with the same UID, is the second to arrive.
    files.push_back(Encoded{j2k, files[0].uid, "1.2.840.10008.1.2.4.90", files[0].source});
    ASSERT_EQ(SyntaxOf(j2k), "1.2.840.10008.1.2.4.90");
    // a name that an earlier run left, which the counter must step over
    dictest::WriteBytes(store + "/received-1.dcm", {'k', 'e', 'e', 'p'});
    const uint16_t port = FreePort();
    Child scp({YXDICOMSCP, std::to_string(port), store}, dir.File("scp.log"));
    ASSERT_TRUE(WaitListening(port)) << scp.Output();
    // storescu proposes a compressed syntax only when told which
    const std::map<std::string, std::string> propose = {
        {"1.2.840.10008.1.2.1", "-xe"},    {"1.2.840.10008.1.2.5", "-xr"},    {"1.2.840.10008.1.2.4.70", "-xs"},
        {"1.2.840.10008.1.2.4.51", "-xx"}, {"1.2.840.10008.1.2.4.80", "-xt"}, {"1.2.840.10008.1.2.4.90", "-xv"}};
    for (const Encoded &e : files) {
        // One storescu per file gives one association each, which the count at the end relies on.
        // -R limits the proposal to what the file needs, and at() throws for a syntax without an
        // option in the table.
        Child tool({"storescu", propose.at(e.syntax), "-R", "127.0.0.1", std::to_string(port), e.file},
                   dir.File("s.log"));
        EXPECT_EQ(tool.Finish(), 0) << e.syntax << tool.Output();
    }
    // the native file and the JPEG 2000 one share their UID: the second gets a name of its own
    const std::string first = store + "/" + files[0].uid + ".dcm", second = store + "/" + files[0].uid + "-1.dcm";
    for (const Encoded &e : files) {
        // Only the JPEG 2000 object is expected under the "-1" name; the others have UIDs of their
        // own and keep the plain one.
        const std::string got = e.syntax == "1.2.840.10008.1.2.4.90" ? second : store + "/" + e.uid + ".dcm";
        EXPECT_EQ(SyntaxOf(got), e.syntax);
        EXPECT_TRUE(SameDataSet(got, e.file)) << e.syntax;
    }
    // The native file still has its own syntax after the second object with its UID came in, so it
    // was not written over.
    EXPECT_EQ(SyntaxOf(first), files[0].syntax);
    // an instance UID that is no UID goes under the counter, past what is there
    const std::string odd = dir.File("odd.dcm");
    const std::vector<uint8_t> bytes = dictest::ReadBytes(dir.File("ct.dump"));
    std::string d(bytes.begin(), bytes.end());
    // The letter makes "1.2.3.x" an invalid UID. d keeps this change, and the next replacement
    // below searches for it.
    d.replace(d.find("1.2.826.0.1.3680043.9.7777.6.1]"), 31, "1.2.3.x]");
    dictest::WriteBytes(dir.File("odd.dump"), std::vector<uint8_t>(d.begin(), d.end()));
    ASSERT_EQ(system(("cd '" + dir.path + "' && dump2dcm +E odd.dump odd.dcm 2>/dev/null").c_str()), 0);
    Child oddStore({"storescu", "127.0.0.1", std::to_string(port), odd}, dir.File("o.log"));
    EXPECT_EQ(oddStore.Finish(), 0) << oddStore.Output();
    // received-1.dcm must still hold its four bytes, and the object takes the next free number, 2.
    EXPECT_EQ(dictest::ReadBytes(store + "/received-1.dcm"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(SameDataSet(store + "/received-2.dcm", odd));
    // 70 characters: refused with 0xA900, nothing stored
    const std::string longUid = "1.2.826.0.1.3680043.9.7777.6.99." + std::string(38, '7');
    d.replace(d.find("1.2.3.x]"), 8, longUid + "]");
    dictest::WriteBytes(dir.File("long.dump"), std::vector<uint8_t>(d.begin(), d.end()));
    ASSERT_EQ(system(("cd '" + dir.path + "' && dump2dcm +E long.dump long.dcm 2>/dev/null").c_str()), 0);
    // Counted just before the send: the kept file, six objects and received-2.dcm make 8, and it
    // must stay 8.
    const size_t before = FilesIn(store).size();
    Child longStore({"storescu", "-v", "127.0.0.1", std::to_string(port), dir.File("long.dcm")}, dir.File("l.log"));
    // The exit code is left aside here; what counts is the error status that storescu prints and
    // the unchanged folder.
    longStore.Finish();
    EXPECT_NE(longStore.Output().find("Error: DataSetDoesNotMatchSOPClass"), std::string::npos) << longStore.Output();
    EXPECT_EQ(FilesIn(store).size(), before);
    kill(scp.pid, SIGTERM);
    EXPECT_EQ(scp.Finish(5000), 0);
    // one line per association and per object, the second name said
    const std::string log = scp.Output();
    EXPECT_NE(log.find("stored as " + files[0].uid + "-1.dcm, its instance UID was stored before as " + files[0].uid +
                       ".dcm"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("not stored, its SOP Instance UID is longer than 64 characters"), std::string::npos) << log;
    size_t associations = 0;
    // Counts the lines of accepted associations; ++at moves past each hit so that the next search
    // does not find it again. Six files, the odd UID and the long one make 8.
    for (size_t at = 0; (at = log.find(": accepted, ", at)) != std::string::npos; ++at) ++associations;
    EXPECT_EQ(associations, files.size() + 2);
}

// A machine whose own name resolves nowhere still serves and connects to
// numeric addresses: both examples run with an unresolvable host name.
TEST_F(NetExamples, AnUnresolvableHostNameDecidesNothing) {
    const char *asan = getenv("ASAN_OPTIONS");
    // the sanitizer runtime would refuse to start behind a preloaded library
    const std::string asanOptions =
        std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0";
    // Takes the arguments by value and puts env with its settings in front, so the preloaded
    // library affects that one child and neither this process nor echoscu.
    auto unresolvable = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"env", "LD_PRELOAD=" YX_HOSTNAME_SHIM, asanOptions});
        return args;
    };
    // Shows first that the replaced host name takes effect. Without this check the rest could pass
    // on a normal name and prove nothing.
    Child name(unresolvable({"hostname"}), dir.File("hostname.log"));
    ASSERT_EQ(name.Finish(), 0) << name.Output();
    ASSERT_EQ(name.Output(), "yx-nowhere.invalid\n");
    const uint16_t port = FreePort();
    Child scp(unresolvable({YXDICOMSCP, std::to_string(port), store}), dir.File("scp.log"));
    ASSERT_TRUE(WaitListening(port)) << scp.Output();
    Child echo({"echoscu", "127.0.0.1", std::to_string(port)}, dir.File("echo.log"));
    EXPECT_EQ(echo.Finish(), 0) << echo.Output();
    Child ours(unresolvable({YXDICOMSCU, "127.0.0.1", std::to_string(port), "store", samples[0]}), dir.File("u.log"));
    EXPECT_EQ(ours.Finish(), 0) << ours.Output();
    EXPECT_EQ(FilesIn(store).size(), 1u);
}

// A move to a destination we know that is down says so (not "unknown").
TEST_F(NetExamples, MoveToADestinationThatIsDown) {
    // The provider needs an object that matches; otherwise the move would have nothing to send and
    // no failure to count.
    ASSERT_EQ(system(("cp '" + samples[0] + "' '" + store + "/'").c_str()), 0);
    // Nothing is started on the second port, so a connection to it is refused at once.
    const uint16_t port = FreePort(), down = FreePort();
    Child scp({YXDICOMSCP, std::to_string(port), store, "--dest", "DOWN=127.0.0.1:" + std::to_string(down)},
              dir.File("scp.log"));
    ASSERT_TRUE(WaitListening(port)) << scp.Output();
    // DOWN is known through --dest, NOWHERE is not. The first ends with status 0xa702 and one
    // failed sub-operation for the one object, the second with 0xa801.
    for (const char *dest : {"DOWN", "NOWHERE"}) {
        Child move({YXDICOMSCU, "127.0.0.1", std::to_string(port), "move", "--dest", dest, "-k", "0008,0052=STUDY"},
                   dir.File("m.log"));
        EXPECT_EQ(move.Finish(), 1) << move.Output();
        const std::string want = !strcmp(dest, "DOWN")
                                     ? "move: status 0xa702 (out of resources: cannot perform the sub-operations), "
                                       "remaining 0, completed 0, failed 1"
                                     : "move: status 0xa801 (move destination unknown)";
        EXPECT_NE(move.Output().find(want), std::string::npos) << move.Output();
        // The peer's explanation belongs to the failed connection, so it is looked for only with
        // the known destination.
        if (!strcmp(dest, "DOWN"))
            EXPECT_NE(move.Output().find("the peer says: destination DOWN cannot be reached: connection refused"),
                      std::string::npos)
                << move.Output();
    }
    kill(scp.pid, SIGTERM);
    // Waits for the provider to end so that its own account of the failed connection is complete
    // before it is searched.
    scp.Finish(5000);
    EXPECT_NE(scp.Output().find("move to DOWN at 127.0.0.1:" + std::to_string(down) + ": cannot connect, connection refused"),
              std::string::npos)
        << scp.Output();
}

// ---- find, move and get ------------------------------------------------------

// A small archive: two patients, three studies, four series, five CT objects;
// one study carries a long comment (an identifier larger than a small PDU).
class NetQueryRetrieve : public NetExamples {
protected:
    void SetUp() override {
        // The base fixture comes first: it makes the store and the samples.
        NetExamples::SetUp();
        ASSERT_EQ(system("command -v dcmqrscp dcmqridx findscu movescu getscu wlmscpfs >/dev/null"), 0)
            << "dcmtk is needed (scripts/setup)";
        mkdir(archive.c_str(), 0755);
        mkdir(db.c_str(), 0755);
        struct Row {
            const char *name, *id, *date, *accession, *modality;
            // These numbers become UIDs through Uid. Study 1 holds images 1 and 2 in series 1 and
            // image 3 in series 2, study 2 holds image 4, study 3 image 5; the counts expected in
            // the tests follow from this.
            int study, series, image;
        } rows[] = {{"Doe^Jane", "P1", "20200305", "A1", "CT", 1, 1, 1}, {"Doe^Jane", "P1", "20200305", "A1", "CT", 1, 1, 2},
                    {"Doe^Jane", "P1", "20200305", "A1", "MR", 1, 2, 3}, {"Doe^Jane", "P1", "20210710", "A2", "CT", 2, 3, 4},
                    {"Roe^Rick", "P2", "20190101", "A3", "CT", 3, 4, 5}};
        for (const Row &r : rows) {
            std::ostringstream d;
            d << "(0008,0016) UI =CTImageStorage\n(0008,0018) UI [" << Uid(8, r.image) << "]\n(0008,0020) DA ["
              << r.date << "]\n(0008,0050) SH [" << r.accession << "]\n(0008,0060) CS [" << r.modality
              << "]\n(0010,0010) PN [" << r.name << "]\n(0010,0020) LO [" << r.id << "]\n(0020,000d) UI ["
              << Uid(7, r.study) << "]\n(0020,000e) UI [" << Uid(9, r.series) << "]\n(0020,0011) IS [" << r.series
              << "]\n(0020,0013) IS [" << r.image << "]\n";
            // Only study 2 gets the comment. At 6000 characters it does not fit into a PDU of
            // 4096.
            if (r.study == 2) d << "(0032,4000) LT [" << std::string(6000, 'c') << "]\n";
            d << "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US 4\n(0028,0011) US 4\n"
                 "(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n(0028,0103) US 0\n(7fe0,0010) OW ";
            // Sixteen samples for the 4 x 4 image. Adding the image number makes the pixels of
            // each object different, so a mixed-up object fails the comparison.
            for (int k = 0; k < 16; ++k) d << (k ? "\\" : "") << (k * 13 + r.image);
            d << "\n";
            const std::string text = d.str(), dump = dir.File("im.dump");
            dictest::WriteBytes(dump, std::vector<uint8_t>(text.begin(), text.end()));
            const std::string file = archive + "/im" + std::to_string(r.image) + ".dcm";
            // +l raises the longest line dump2dcm accepts, which the line with the 6000-character
            // comment needs.
            ASSERT_EQ(system(("dump2dcm +E +l 16384 '" + dump + "' '" + file + "' 2>/dev/null").c_str()), 0);
            files.push_back(file);
        }
        // The index is built over the files where they lie, so dcmqrscp and our provider answer
        // from the same objects.
        std::string idx = "dcmqridx '" + db + "'";
        for (const auto &f : files) idx += " '" + f + "'";
        ASSERT_EQ(system(idx.c_str()), 0);
    }
    // The kind keeps the numbers apart: 7 for studies, 8 for images, 9 for series and 10 for the
    // studies of the worklist. Uid(7, 1) ends in 7777.7.1, which kQueries spells out by hand.
    static std::string Uid(int kind, int n) {
        return "1.2.826.0.1.3680043.9.7777." + std::to_string(kind) + "." + std::to_string(n);
    }
    // dcmqrscp over the archive; moves go to STORESCP at the given port.
    std::vector<std::string> QrScp(uint16_t port, uint16_t storePort) {
        // Writes the configuration and returns the command line for it. The host table ties the
        // title STORESCP to storePort, because a move request carries only the title of its
        // destination.
        std::ostringstream c;
        c << "NetworkTCPPort = " << port << "\nMaxPDUSize = 16384\nMaxAssociations = 16\nHostTable BEGIN\n"
          << "STORESCP = (STORESCP, 127.0.0.1, " << storePort << ")\nHostTable END\nVendorTable BEGIN\n"
          << "VendorTable END\nAETable BEGIN\nQRSCP " << db << " RW (200, 1024mb) ANY\nAETable END\n";
        const std::string text = c.str(), cfg = dir.File("qr.cfg");
        dictest::WriteBytes(cfg, std::vector<uint8_t>(text.begin(), text.end()));
        return {"dcmqrscp", "-c", cfg, std::to_string(port)};
    }
    // The answers in a folder of find responses: their listings, sorted,
    // without the retrieve title (each provider names itself).
    std::vector<std::string> Answers(const std::string &folder) {
        // Listings are compared instead of files, since the two providers may answer in a
        // different order and file names say nothing about content. Sorting the texts removes the
        // order.
        std::vector<std::string> v;
        for (const std::string &f : FilesIn(folder)) {
            std::istringstream in(DataSetDump(f));
            std::string line, keep;
            while (std::getline(in, line))
                if (line.rfind("(0008,0054)", 0) != 0) keep += line + "\n";
            v.push_back(keep);
        }
        std::sort(v.begin(), v.end());
        return v;
    }
    ::testing::AssertionResult SameObjects(const std::string &folder, const std::vector<int> &images) {
        std::vector<std::string> got = FilesIn(folder);
        // With equal counts and every wanted image found, the folder can hold nothing extra. An
        // additional object fails here.
        if (got.size() != images.size())
            return ::testing::AssertionFailure() << got.size() << " objects in " << folder << ", " << images.size()
                                                 << " wanted";
        for (int i : images) {
            const std::string src = archive + "/im" + std::to_string(i) + ".dcm";
            bool found = false;
            for (const std::string &g : got)
                if (g.find(Uid(8, i)) != std::string::npos) {
                    found = true;
                    ::testing::AssertionResult same = SameDataSet(g, src);
                    // The first object that differs ends the comparison, and its message names
                    // both files and the line.
                    if (!same) return same;
                }
            if (!found) return ::testing::AssertionFailure() << "image " << i << " missing in " << folder;
        }
        return ::testing::AssertionSuccess();
    }
    void Clear(const std::string &folder) {
        for (const std::string &f : FilesIn(folder)) unlink(f.c_str());
    }
    // These use dir and are initialized after it, because the base class is constructed first.
    std::string archive = dir.File("archive"), db = dir.File("db");
    std::vector<std::string> files;
};

// Queries: the first word is findscu's model option.
const std::vector<std::vector<std::string>> kQueries = {
    {"-S", "0008,0052=STUDY", "0020,000D", "0010,0020", "0010,0010", "0008,0020", "0008,0050"},
    {"-S", "0008,0052=SERIES", "0020,000D=1.2.826.0.1.3680043.9.7777.7.1", "0020,000E", "0008,0060", "0020,0011"},
    {"-P", "0008,0052=PATIENT", "0010,0010=Doe*", "0010,0020"},
    {"-S", "0008,0052=STUDY", "0008,0020=20200101-20211231", "0020,000D", "0010,0020"},
    {"-S", "0008,0052=IMAGE", "0020,000D=1.2.826.0.1.3680043.9.7777.7.1", "0020,000E=1.2.826.0.1.3680043.9.7777.9.1",
     "0008,0018", "0020,0013"},
    {"-P", "0008,0052=STUDY", "0010,0020=P1", "0020,000D", "0008,0050"},
    {"-S", "0008,0052=STUDY", "0020,000D=1.2.826.0.1.3680043.9.7777.7.3\\1.2.826.0.1.3680043.9.7777.7.2", "0010,0020"},
};
// Runs parallel to kQueries: a new query needs its count at the same position. For example, the
// date range 20200101-20211231 takes in studies 1 and 2 but not the one of 2019, hence 2.
const size_t kAnswers[] = {3, 2, 1, 2, 2, 2, 2};

std::vector<std::string> FindArgs(const std::vector<std::string> &q, const std::string &title, uint16_t port,
                                  const std::string &out) {
    // q[0] is the model option and the rest become -k keys. -X with -od makes findscu write each
    // response to a file in out, where Answers reads them.
    std::vector<std::string> a = {"findscu", q[0], "-aec", title, "-X", "-od", out};
    for (size_t i = 1; i < q.size(); ++i) a.insert(a.end(), {"-k", q[i]});
    a.insert(a.end(), {"127.0.0.1", std::to_string(port)});
    return a;
}

// Each query goes to dcmqrscp and to our provider over the same archive, and the answers must
// agree. Moves and gets are then checked against the archive files themselves.
TEST_F(NetQueryRetrieve, DcmtkToOurProviderAnswersAsDcmqrscp) {
    const uint16_t qr = FreePort(), ours = FreePort(), dest = FreePort();
    Child qrscp(QrScp(qr, dest), dir.File("qrscp.log"));
    Child scp({YXDICOMSCP, std::to_string(ours), archive, "--aet", "YXSCP", "--dest",
               "STORESCP=127.0.0.1:" + std::to_string(dest)},
              dir.File("scp.log"));
    Child storescp({"storescp", "-aet", "STORESCP", "-od", store, std::to_string(dest)}, dir.File("storescp.log"));
    ASSERT_TRUE(WaitListening(qr) && WaitListening(ours) && WaitListening(dest)) << qrscp.Output() << scp.Output();
    const std::string a = dir.File("a"), b = dir.File("b");
    mkdir(a.c_str(), 0755);
    mkdir(b.c_str(), 0755);
    for (size_t q = 0; q < kQueries.size(); ++q) {
        // Both folders are emptied before each query, since Answers would otherwise count
        // responses of the query before.
        Clear(a);
        Clear(b);
        Child want(FindArgs(kQueries[q], "QRSCP", qr, a), dir.File("fa.log"));
        ASSERT_EQ(want.Finish(), 0) << want.Output();
        Child got(FindArgs(kQueries[q], "YXSCP", ours, b), dir.File("fb.log"));
        ASSERT_EQ(got.Finish(), 0) << got.Output();
        std::vector<std::string> wanted = Answers(a);
        // The fixed count guards the comparison below, which two equally wrong or empty sets of
        // answers would pass.
        EXPECT_EQ(wanted.size(), kAnswers[q]) << q;
        EXPECT_EQ(Answers(b), wanted) << q;
    }
    // a large identifier through PDUs of 4 KiB (the provider cuts by the requester's maximum)
    Clear(b);
    std::vector<std::string> big = FindArgs({"-S", "0008,0052=STUDY", "0020,000D=" + Uid(7, 2), "0032,4000"}, "YXSCP",
                                            ours, b);
    // Position 1 lies behind the program name, so the option comes before the address and port at
    // the end.
    big.insert(big.begin() + 1, {"--max-pdu", "4096"});
    Child large(big, dir.File("fl.log"));
    ASSERT_EQ(large.Finish(), 0) << large.Output();
    std::vector<std::string> got = FilesIn(b);
    ASSERT_EQ(got.size(), 1u);
    // Looks for the whole value up to its closing bracket, so a comment cut off or joined wrongly
    // between PDUs is noticed.
    EXPECT_NE(::Run("dcmdump -q +L '" + got[0] + "'").find("(0032,4000) LT [" + std::string(6000, 'c') + "]"),
              std::string::npos);

    // move a study to storescp, with the sub-operation counts
    Child move({"movescu", "-d", "-S", "-aec", "YXSCP", "-aem", "STORESCP", "-k", "0008,0052=STUDY", "-k",
                "0020,000D=" + Uid(7, 1), "127.0.0.1", std::to_string(ours)},
               dir.File("move.log"));
    // The wait covers the sub-operations too: the provider opens an association to storescp and
    // sends three objects before the final response.
    ASSERT_EQ(move.Finish(20000), 0) << move.Output();
    EXPECT_NE(move.Output().find("Completed Suboperations       : 3"), std::string::npos) << move.Output();
    EXPECT_NE(move.Output().find("Failed Suboperations          : 0"), std::string::npos);
    EXPECT_TRUE(SameObjects(store, {1, 2, 3}));
    Child nowhere({"movescu", "-d", "-S", "-aec", "YXSCP", "-aem", "NOWHERE", "-k", "0008,0052=STUDY", "-k",
                   "0020,000D=" + Uid(7, 1), "127.0.0.1", std::to_string(ours)},
                  dir.File("nowhere.log"));
    nowhere.Finish(20000);
    // Only the status is looked for: the title is not known to the provider, so the move has to be
    // answered with 0xa801.
    EXPECT_NE(nowhere.Output().find("0xa801"), std::string::npos) << nowhere.Output();

    // get a series back on the same association
    const std::string got2 = dir.File("got");
    mkdir(got2.c_str(), 0755);
    // A series is asked for together with the UID of its study, the level above. Series 1 of study
    // 1 holds images 1 and 2.
    Child get({"getscu", "-v", "-S", "-aec", "YXSCP", "-od", got2, "-k", "0008,0052=SERIES", "-k",
               "0020,000D=" + Uid(7, 1), "-k", "0020,000E=" + Uid(9, 1), "127.0.0.1", std::to_string(ours)},
              dir.File("get.log"));
    ASSERT_EQ(get.Finish(20000), 0) << get.Output();
    EXPECT_NE(get.Output().find("Number of Completed Suboperations : 2"), std::string::npos) << get.Output();
    EXPECT_TRUE(SameObjects(got2, {1, 2}));
    kill(scp.pid, SIGTERM);
    EXPECT_EQ(scp.Finish(5000), 0) << scp.Output();
}

// The roles are turned round: our user asks the dcmtk providers, with findscu as the reference for
// queries and the archive files for moved and retrieved objects.
TEST_F(NetQueryRetrieve, OurUserAgainstDcmqrscpAndWlmscpfs) {
    const uint16_t qr = FreePort(), dest = FreePort();
    Child qrscp(QrScp(qr, dest), dir.File("qrscp.log"));
    Child storescp({"storescp", "-aet", "STORESCP", "-od", store, std::to_string(dest)}, dir.File("storescp.log"));
    ASSERT_TRUE(WaitListening(qr) && WaitListening(dest)) << qrscp.Output();
    const std::string a = dir.File("a"), b = dir.File("b");
    mkdir(a.c_str(), 0755);
    mkdir(b.c_str(), 0755);
    Child echo({YXDICOMSCU, "127.0.0.1", std::to_string(qr), "echo", "--aec", "QRSCP"}, dir.File("echo.log"));
    EXPECT_EQ(echo.Finish(), 0) << echo.Output();
    for (size_t q = 0; q < kQueries.size(); ++q) {
        Clear(a);
        Clear(b);
        Child want(FindArgs(kQueries[q], "QRSCP", qr, a), dir.File("fa.log"));
        ASSERT_EQ(want.Finish(), 0) << want.Output();
        std::vector<std::string> ours = {YXDICOMSCU, "127.0.0.1", std::to_string(qr), "find", "--aec", "QRSCP",
                                         "--out", b, "--root", kQueries[q][0] == "-P" ? "patient" : "study"};
        for (size_t i = 1; i < kQueries[q].size(); ++i) ours.insert(ours.end(), {"-k", kQueries[q][i]});
        Child got(ours, dir.File("fb.log"));
        ASSERT_EQ(got.Finish(), 0) << got.Output();
        // The number of matches our user prints is checked besides the files it wrote, so the
        // summary line cannot drift from the answers.
        EXPECT_NE(got.Output().find("find: status 0x0000 (success), " + std::to_string(kAnswers[q]) + " matches"),
                  std::string::npos) << got.Output();
        EXPECT_EQ(Answers(b), Answers(a)) << q;
    }
    Child move({YXDICOMSCU, "127.0.0.1", std::to_string(qr), "move", "--aec", "QRSCP", "--dest", "STORESCP", "-k",
                "0008,0052=STUDY", "-k", "0020,000D=" + Uid(7, 1)},
               dir.File("move.log"));
    ASSERT_EQ(move.Finish(20000), 0) << move.Output();
    EXPECT_NE(move.Output().find("move: status 0x0000 (success), remaining 0, completed 3, failed 0"), std::string::npos)
        << move.Output();
    EXPECT_TRUE(SameObjects(store, {1, 2, 3}));
    const std::string got = dir.File("got");
    mkdir(got.c_str(), 0755);
    // In the patient model the patient ID has to come along with the study UID. Study 2 has one
    // object, image 4, which is also the one with the long comment.
    Child get({YXDICOMSCU, "127.0.0.1", std::to_string(qr), "get", "--aec", "QRSCP", "--out", got, "--root", "patient",
               "-k", "0008,0052=STUDY", "-k", "0010,0020=P1", "-k", "0020,000D=" + Uid(7, 2)},
              dir.File("get.log"));
    ASSERT_EQ(get.Finish(20000), 0) << get.Output();
    EXPECT_NE(get.Output().find("get: status 0x0000 (success), remaining 0, completed 1, failed 0"), std::string::npos)
        << get.Output();
    EXPECT_TRUE(SameObjects(got, {4}));

    // the worklist: wlmscpfs over a worklist file, our find next to findscu -W
    const std::string wl = dir.File("wl"), ae = wl + "/WLSCP";
    mkdir(wl.c_str(), 0755);
    mkdir(ae.c_str(), 0755);
    // The file stays empty; wlmscpfs needs it in the folder to lock the worklist while it reads.
    dictest::WriteBytes(ae + "/lockfile", {});
    // The two entries differ in every value a query below asks for, so an answer taken from the
    // wrong entry shows in the listing.
    for (int n = 1; n <= 2; ++n) {
        std::ostringstream d;
        // wlmscpfs ignores files without the attributes a worklist entry must have
        d << "(0008,0005) CS [ISO_IR 100]\n(0008,0050) SH [W" << n << "]\n(0010,0010) PN [Wl^Patient" << n
          << "]\n(0010,0020) LO [WP" << n << "]\n(0010,0030) DA [1970010" << n << "]\n(0010,0040) CS [F]\n"
          << "(0020,000d) UI [" << Uid(10, n) << "]\n(0032,1060) LO [Scan " << n << "]\n(0040,1001) SH [R" << n
          << "]\n(0040,0100) SQ (Sequence with undefined length)\n"
          << "(fffe,e000) na (Item with undefined length)\n(0008,0060) CS [" << (n == 1 ? "CT" : "MR")
          << "]\n(0040,0001) AE [STATION" << n << "]\n(0040,0002) DA [2024010" << n << "]\n(0040,0003) TM [080000]\n"
          << "(0040,0006) PN [Doc^Tor]\n(0040,0007) LO [Step " << n << "]\n(0040,0009) SH [S" << n
          << "]\n(fffe,e00d) na (ItemDelimitationItem)\n(fffe,e0dd) na (SequenceDelimitationItem)\n";
        const std::string text = d.str(), dump = dir.File("wl.dump");
        dictest::WriteBytes(dump, std::vector<uint8_t>(text.begin(), text.end()));
        ASSERT_EQ(system(("dump2dcm -q '" + dump + "' '" + ae + "/wl" + std::to_string(n) + ".wl'").c_str()), 0);
    }
    const uint16_t wport = FreePort();
    Child wlm({"wlmscpfs", "-dfp", wl, std::to_string(wport)}, dir.File("wlm.log"));
    ASSERT_TRUE(WaitListening(wport)) << wlm.Output();
    // The first set has only keys without a value, which match both entries. The second fixes the
    // patient ID to WP2 and so leaves one.
    for (const std::vector<std::string> &keys :
         {std::vector<std::string>{"0010,0010", "0010,0020", "0008,0050", "0032,1060"},
          std::vector<std::string>{"0010,0020=WP2", "0010,0010", "0020,000D"}}) {
        Clear(a);
        Clear(b);
        std::vector<std::string> want = {"findscu", "-W", "-aec", "WLSCP", "-X", "-od", a};
        std::vector<std::string> ours = {YXDICOMSCU, "127.0.0.1", std::to_string(wport), "find", "--aec", "WLSCP",
                                         "--root", "worklist", "--out", b};
        for (const std::string &k : keys) {
            // Both command lines get the same keys in the same loop, so the two queries cannot
            // come apart.
            want.insert(want.end(), {"-k", k});
            ours.insert(ours.end(), {"-k", k});
        }
        // findscu wants the address after its options, whereas our user was given it in front.
        want.insert(want.end(), {"127.0.0.1", std::to_string(wport)});
        Child w(want, dir.File("wa.log"));
        ASSERT_EQ(w.Finish(), 0) << w.Output();
        Child o(ours, dir.File("wb.log"));
        ASSERT_EQ(o.Finish(), 0) << o.Output();
        std::vector<std::string> wanted = Answers(a);
        // Here too the count is checked apart from the comparison, so two empty results cannot
        // pass as agreement.
        EXPECT_EQ(wanted.size(), keys[0] == "0010,0020=WP2" ? 1u : 2u);
        EXPECT_EQ(Answers(b), wanted);
    }
}

} // namespace
#endif
