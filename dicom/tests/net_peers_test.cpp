// The example programs against peers that misbehave: yxdicomscu against a
// Python provider that answers wrongly, late or not at all; yxdicomscp
// against raw connections that it must refuse, time out and clean up after;
// both against what a user types wrongly.
#include <gtest/gtest.h>

#include "dicom_test_util.h"
#include "net_test_util.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <sstream>

using namespace nettest;

#if defined(YXDICOMSCP) && defined(YXDICOMSCU)
namespace {

// Runs the example programs as child processes and judges them by exit status, by the text in
// their output files and, for the provider, by what stays in its folder and descriptor table. The
// user program meets a scripted provider or a wrong command line, while the provider meets bytes
// written straight to a socket. A child must be seen listening, or its port file must have
// content, before a peer connects to it. Logs and stores lie in the fixture's temporary folder.
int Entries(const std::string &dir, const char *prefix = "") {
    int n = 0;
    // A folder that cannot be opened counts as 0, like an empty one. Names that begin with a dot
    // are left out, which drops . and .. from the count.
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            n += e->d_name[0] != '.' && strncmp(e->d_name, prefix, strlen(prefix)) == 0;
        closedir(d);
    }
    return n;
}

std::string Slurp(const std::string &path) {
    std::vector<uint8_t> b = dictest::ReadBytes(path);
    return std::string(b.begin(), b.end());
}

// A CT object made by dump2dcm, its instance UID given.
std::string MakeCt(const dictest::TempDir &dir, const std::string &name, const std::string &uid,
                   const std::string &syntax = "+te") {
    // The pixel data must fit the header: 2 rows by 2 columns by 16 bits are 8 bytes, the four
    // words in the last element.
    const std::string d = "(0008,0016) UI =CTImageStorage\n(0008,0018) UI [" + uid +
                          "]\n(0010,0010) PN [Peer^Test]\n(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n"
                          "(0028,0010) US 2\n(0028,0011) US 2\n(0028,0100) US 16\n(0028,0101) US 16\n"
                          "(0028,0102) US 15\n(0028,0103) US 0\n(7fe0,0010) OW 1\\2\\3\\4\n";
    dictest::WriteBytes(dir.File(name + ".dump"), std::vector<uint8_t>(d.begin(), d.end()));
    const std::string out = dir.File(name);
    // The quotes keep a path with spaces in one piece for the shell, so the path must not hold a
    // single quote itself.
    const std::string cmd = "dump2dcm " + syntax + " '" + dir.File(name + ".dump") + "' '" + out + "' 2>/dev/null";
    // An empty name stands for a failed dump2dcm, so a caller can check for it before using the
    // file.
    return system(cmd.c_str()) == 0 ? out : std::string();
}

class NetPeers : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so missing tools show up as
        // this message.
        ASSERT_EQ(system("command -v storescu echoscu dump2dcm python3 >/dev/null"), 0)
            << "dcmtk and python3 are needed (scripts/setup)";
    }
    dictest::TempDir dir;
};

// Each way a provider can fail the user ends the run within its timeout,
// with exit status 1 and a message that says what happened.
TEST_F(NetPeers, OurUserAgainstMisbehavingProviders) {
    const std::string ct = MakeCt(dir, "ct.dcm", "1.2.826.0.1.3680043.9.7777.30.1");
    ASSERT_FALSE(ct.empty());
    // The text in says may stand anywhere in the output. Where it is just the program's name, as
    // for garbage and huge, some message is required but its wording is left open.
    struct Case {
        const char *mode, *command;
        int exit;
        const char *says;
    } cases[] = {
        {"silent", "echo", 1, "no association answer within 1 s"},
        {"garbage", "echo", 1, "yxdicomscu: "},
        {"huge", "echo", 1, "yxdicomscu: "},
        {"close", "echo", 1, "closed the connection"},
        {"ac-garbage", "echo", 1, "the peer sent unexpected or unknown PDU"},
        {"ac-silent", "echo", 1, "no answer within 1 s"},
        {"no-status", "echo", 1, "an answer without a status"},
        {"wrong-id", "echo", 1, "an answer to message 8, not to 1"},
        {"wrong-context", "echo", 1, "an answer on presentation context 3, not on 1"},
        {"wrong-command", "store", 1, "an answer of command field 0x8030 to a request of 0x0001"},
        {"no-release", "echo", 1, "no release answer within 1 s"},
        {"good", "echo", 0, "echo: status 0x0000 (success)"},
        {"good", "store", 0, "status 0x0000 (success)"},
    };
    for (const Case &c : cases) {
        // The name holds mode and command because good runs twice. With one shared name, the
        // second run could read the port left by the first and connect to a provider that is gone.
        const std::string portFile = dir.File(std::string("port-") + c.mode + c.command);
        Child peer({"python3", YX_SOURCE_DIR "/dicom/tests/net_fake_scp.py", portFile, c.mode}, portFile + ".log");
        std::string port;
        // The condition also fills port on each poll, so the value that ends the wait is the one
        // used below.
        PumpUntil([&] { return !(port = Slurp(portFile)).empty(); }, 20000);
        ASSERT_FALSE(port.empty()) << c.mode << peer.Output();
        // Both limits are 1 s, and the expected messages quote that number, so the two must change
        // together.
        std::vector<std::string> args = {YXDICOMSCU, "127.0.0.1", port, c.command, "--acse-timeout", "1",
                                         "--dimse-timeout", "1"};
        if (!strcmp(c.command, "store")) args.push_back(ct);
        const auto start = std::chrono::steady_clock::now();
        // Child truncates its output file when it starts, so user.log holds the output of this
        // case alone although the name is reused.
        Child user(args, dir.File("user.log"));
        // Finish returns -1 when it has to end the child itself, which matches neither 0 nor 1, so
        // a hanging user program fails the next check.
        const int rc = user.Finish(15000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(rc, c.exit) << c.mode << " " << c.command << ": " << user.Output();
        EXPECT_NE(user.Output().find(c.says), std::string::npos) << c.mode << " " << c.command << ": " << user.Output();
        // well before the peer itself gives up (10 s): the user did not wait for it
        EXPECT_LT(seconds, 9.0) << c.mode;
    }
}

// The provider's folder and descriptors, counted before and after 100
// connections that it aborted or rejected itself (20 of each of five kinds,
// 40 of them in the middle of a C-STORE), are the same.
TEST_F(NetPeers, OurProviderCleansUpAfterAbortedConnections) {
    const std::string store = dir.File("store");
    mkdir(store.c_str(), 0755);
    const uint16_t port = FreePort();
    Child scp({YXDICOMSCP, std::to_string(port), store}, dir.File("scp.log"));
    // WaitListening reads the kernel's socket table and makes no connection, so it adds nothing to
    // the log lines counted at the end.
    ASSERT_TRUE(WaitListening(port, 20000)) << scp.Output();
    // Linux lists one entry here for each open descriptor of the process, so a leaked socket or
    // file raises the count.
    const std::string fdDir = "/proc/" + std::to_string(scp.pid) + "/fd";
    // one association first, so that everything made once is made
    Child echo({"echoscu", "127.0.0.1", std::to_string(port)}, dir.File("echo.log"));
    ASSERT_EQ(echo.Finish(), 0) << echo.Output();
    // Gives the provider time to close the echo connection; otherwise the baseline below could
    // include its descriptor.
    PumpFor(200);
    const int fds = Entries(fdDir), files = Entries(store);
    EXPECT_EQ(Entries(store, "DIC"), 0);

    // a valid request for CT storage in explicit little endian
    const std::string abstract = "1.2.840.10008.5.1.4.1.1.2", ts = "1.2.840.10008.1.2.1";
    // An item is its type, a zero byte and a 16-bit length, high byte first, then the text. The
    // transfer syntax has 19 characters, so it starts 40 00 00 13.
    auto item = [](uint8_t t, const std::string &b) {
        std::vector<uint8_t> v = {t, 0, uint8_t(b.size() >> 8), uint8_t(b.size())};
        v.insert(v.end(), b.begin(), b.end());
        return v;
    };
    // Protocol version 1 in two bytes, then two reserved ones. With the two titles and 32 reserved
    // bytes, the fixed part is 4 + 32 + 32 = 68 bytes.
    std::vector<uint8_t> body = {0, 1, 0, 0};
    // Each title must be exactly 16 characters, padded with spaces, because 16 are copied whatever
    // the literal's length.
    for (const char *t : {"ANY-SCP         ", "RAWPEER         "}) body.insert(body.end(), t, t + 16);
    body.resize(body.size() + 32, 0);
    for (const auto &x : {item(0x10, "1.2.840.10008.3.1.1.1")}) body.insert(body.end(), x.begin(), x.end());
    // Context ID 1 and three reserved bytes, then the abstract and transfer syntax items: 4 + 29 +
    // 23 = 56 bytes in all.
    std::vector<uint8_t> ctx = {1, 0, 0, 0};
    for (const auto &x : {item(0x30, abstract), item(0x40, ts)}) ctx.insert(ctx.end(), x.begin(), x.end());
    std::vector<uint8_t> c = {0x20, 0, uint8_t(ctx.size() >> 8), uint8_t(ctx.size())};
    c.insert(c.end(), ctx.begin(), ctx.end());
    body.insert(body.end(), c.begin(), c.end());
    // User information of 8 bytes that holds one maximum length item, whose value 0x00004000 is
    // 16384.
    const std::vector<uint8_t> user = {0x50, 0, 0, 8, 0x51, 0, 0, 4, 0, 0, 0x40, 0};
    body.insert(body.end(), user.begin(), user.end());
    // The length is 32 bits, high byte first, and leaves out the 6 header bytes. The request body
    // of 165 bytes thus gives 00 00 00 A5.
    auto pdu = [](uint8_t type, const std::vector<uint8_t> &b) {
        const uint32_t n = static_cast<uint32_t>(b.size());
        std::vector<uint8_t> p = {type, 0, uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        p.insert(p.end(), b.begin(), b.end());
        return p;
    };
    const std::vector<uint8_t> request = pdu(1, body);
    // The version follows the 6-byte header, so its low byte is at index 7. Versions are bits: 1
    // is version 1, and 2 leaves that bit clear.
    std::vector<uint8_t> broken = request;
    broken[7] = 2; // protocol version 2 only: rejected
    // a C-STORE command (implicit little endian), then part of its data set
    std::vector<uint8_t> cmd;
    // Group 0000, the element and the length are written low byte first. The upper half of the
    // length is fixed at zero, so a value must stay below 65536 bytes.
    auto el = [&](uint16_t e, const std::string &v) {
        const uint8_t h[8] = {0, 0, uint8_t(e), uint8_t(e >> 8), uint8_t(v.size()), uint8_t(v.size() >> 8), 0, 0};
        cmd.insert(cmd.end(), h, h + 8);
        cmd.insert(cmd.end(), v.begin(), v.end());
    };
    // Values need an even length: the 25 characters of the class UID get one NUL and become 26.
    el(0x0002, abstract + std::string(abstract.size() % 2, '\0'));
    // The length is passed because the value holds a NUL, at which a plain literal would be cut.
    el(0x0100, std::string("\x01\x00", 2));
    el(0x0110, std::string("\x01\x00", 2));
    el(0x0700, std::string("\x00\x00", 2));
    // Any value but 0x0101 announces a data set, so the provider goes on to expect one after this
    // command.
    el(0x0800, std::string("\x00\x00", 2));
    el(0x1000, std::string("1.2.3.4\0", 8));
    // The inner length also counts the context ID and the control byte, hence the + 2. Control 3
    // marks the last piece of a command, 0 a piece of a data set with more to come.
    auto pdv = [&](uint8_t control, const std::vector<uint8_t> &b) {
        std::vector<uint8_t> v = {uint8_t((b.size() + 2) >> 24), uint8_t((b.size() + 2) >> 16),
                                  uint8_t((b.size() + 2) >> 8), uint8_t(b.size() + 2), 1, control};
        v.insert(v.end(), b.begin(), b.end());
        return pdu(4, v);
    };
    // No data set here has its last piece, so no store completes. The first kind ends in a header
    // that announces 0x100000 bytes; the last kind has an inner length of 9 where 4 bytes are left
    // in the PDU.
    const std::vector<std::vector<std::vector<uint8_t>>> kinds = {
        {request, pdv(3, cmd), pdv(0, std::vector<uint8_t>(3000, 0x20)), {4, 0, 0x10, 0, 0, 0}}, // over the maximum
        {broken},                                                                              // rejected
        {{0x42, 0, 0, 0, 0, 1, 0}},                                                            // garbage
        {request, {1, 0, 0, 0, 0, 2, 0, 0}},                                                   // unexpected PDU
        {request, pdv(3, cmd), pdv(0, std::vector<uint8_t>(100, 0x20)), {4, 0, 0, 0, 0, 8, 0, 0, 0, 9, 1, 0, 0, 0}},
    };
    for (int i = 0; i < 100; ++i) {
        RawPeer raw(port);
        for (const auto &p : kinds[i % kinds.size()]) ASSERT_TRUE(raw.Write(p)) << i;
        // SeesEnd discards any reply and waits for the close, so the next connection starts after
        // the provider has ended this one.
        EXPECT_TRUE(raw.SeesEnd(5000)) << i; // answered and closed
    }
    PumpFor(300);
    // Must be counted while the provider still runs, since its descriptors go away with the
    // process.
    EXPECT_EQ(Entries(fdDir), fds);
    EXPECT_EQ(Entries(store), files);
    EXPECT_EQ(Entries(store, "DIC"), 0);
    EXPECT_EQ(scp.Running(), true);
    kill(scp.pid, SIGTERM);
    // A zero needs a normal exit: a process killed by the signal has no exit status, and Finish
    // reports that as -1.
    EXPECT_EQ(scp.Finish(5000), 0);
    // one line per connection: refused before an association, or the association's own
    std::istringstream log(scp.Output());
    std::string line;
    int refused = 0, accepted = 0;
    while (std::getline(log, line)) {
        refused += line.find(": refused, ") != std::string::npos;
        accepted += line.find(": accepted, 1 of 1 presentation contexts") != std::string::npos;
    }
    // Two of the five kinds, the wrong version and the garbage, fail before an association: 2
    // times 20.
    EXPECT_EQ(refused, 40) << scp.Output().substr(0, 2000);
    // The other three kinds get their association first, 3 times 20, and the extra one is
    // echoscu's.
    EXPECT_EQ(accepted, 60 + 1) << scp.Output().substr(0, 2000);
}

// A silent connection is aborted at the ACSE timeout before its association
// and at the idle timeout after it, and freed.
TEST_F(NetPeers, OurProviderTimesOutSilentConnections) {
    const std::string store = dir.File("store");
    mkdir(store.c_str(), 0755);
    const uint16_t port = FreePort();
    Child scp({YXDICOMSCP, std::to_string(port), store, "--acse-timeout", "1", "--idle-timeout", "2"},
              dir.File("scp.log"));
    ASSERT_TRUE(WaitListening(port, 20000)) << scp.Output();
    RawPeer raw(port);
    const auto start = std::chrono::steady_clock::now();
    // The raw peer sends nothing, so the 1 s ACSE limit applies. The expected abort is 10 bytes
    // with source 2, the service provider, and reason 0; on a timeout Read returns nothing and the
    // comparison fails.
    EXPECT_EQ(raw.Read(10, 6000), Fixed(PDU_ABORT, 0, 2, 0));
    EXPECT_TRUE(raw.SeesEnd(2000));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The clock starts after the connection is made, so the provider's own second may have begun
    // slightly earlier; 0.9 allows for that.
    EXPECT_GT(seconds, 0.9);
    EXPECT_LT(seconds, 4.0);
    kill(scp.pid, SIGTERM);
    EXPECT_EQ(scp.Finish(5000), 0);
    // The message quotes the limit that ran out, which tells the 1 s ACSE limit from the 2 s idle
    // one.
    EXPECT_NE(scp.Output().find("aborted, nothing received for 1 s"), std::string::npos) << scp.Output();
}

// What a user types wrongly is refused at start, with a message.
TEST_F(NetPeers, CommandLinesThatMakeNoSense) {
    const std::string ct = MakeCt(dir, "ct.dcm", "1.2.826.0.1.3680043.9.7777.30.2");
    struct Case {
        std::vector<std::string> args;
        const char *says;
    } cases[] = {
        {{YXDICOMSCP, "10x4", dir.path}, "the port must be a number"},
        {{YXDICOMSCP, "70000", dir.path}, "the port must be a number"},
        {{YXDICOMSCP, "11112", dir.File("nowhere")}, "no such folder"},
        {{YXDICOMSCP, "11112", dir.path, "--frobnicate"}, "unknown option --frobnicate"},
        {{YXDICOMSCP, "11112", dir.path, "--aet"}, "a value is needed after --aet"},
        {{YXDICOMSCP, "11112", dir.path, "--max-pdu", "big"}, "--max-pdu wants"},
        {{YXDICOMSCU, "127.0.0.1", "port", "echo"}, "the port must be a number"},
        {{YXDICOMSCU, "127.0.0.1", "104", "fetch"}, "unknown command fetch"},
        {{YXDICOMSCU, "127.0.0.1", "104", "store", ct, "--verbose"}, "unknown option --verbose"},
        {{YXDICOMSCU, "127.0.0.1", "104", "echo", "extra"}, "unexpected argument extra"},
        {{YXDICOMSCU, "127.0.0.1", "104", "get", "-k", "0008,0052=STUDY"}, "get needs --out FOLDER"},
        {{YXDICOMSCU, "127.0.0.1", "104", "move"}, "move needs --dest"},
        {{YXDICOMSCU, "127.0.0.1", "104", "find", "--out", dir.File("nowhere")}, "no such folder"},
    };
    for (const Case &c : cases) {
        Child p(c.args, dir.File("cl.log"));
        // Status 2 marks a refused command line, unlike the 1 of a failed connection. A program
        // that started to work instead would be ended after 10 s and give -1.
        EXPECT_EQ(p.Finish(), 2) << c.args[1] << " " << c.args.back() << ": " << p.Output();
        EXPECT_NE(p.Output().find(c.says), std::string::npos) << p.Output();
    }
    // a port nobody listens on, and a name that does not resolve, say so
    Child refused({YXDICOMSCU, "127.0.0.1", std::to_string(FreePort()), "echo"}, dir.File("r.log"));
    EXPECT_EQ(refused.Finish(), 1);
    EXPECT_NE(refused.Output().find("cannot connect: connection refused"), std::string::npos) << refused.Output();
    // The top-level name invalid is reserved and does not resolve, so the result does not depend
    // on the network.
    Child unknown({YXDICOMSCU, "no-such-host.invalid", "104", "echo"}, dir.File("u.log"));
    EXPECT_EQ(unknown.Finish(), 1);
    EXPECT_NE(unknown.Output().find("host not found"), std::string::npos) << unknown.Output();
}

} // namespace
#endif
