// YInet over the net stand-in on loopback: two objects in one process, one
// listening and accepting in OnConnectRequest, the other connecting; the
// arguments the class refuses itself; data, commands and packets; the
// default image handler painting into a window and the default sound
// handler playing into the capture stand-in's sink; received sound buffers
// whose lengths lie; closing everything; the connection list window.
#include <yx/yxclasslib.h>

#include "shell.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Lets Peer objects talk over loopback in one process and compares what their handlers logged.
// Events arrive while messages are pumped, so a test acts, waits in PumpUntil for a log entry or a
// connection count, and then checks. The fixture starts srv and cli and leaves srv listening; its
// Connect joins two peers and Child fetches the connection object an end holds for the other. The
// Loaded environment must have run first: it loads the libraries and fills this pointer, which the
// playback test uses to name the file that receives played sound.
decltype(&YxCapTestSetSoundSink) g_setSink = nullptr;

class Loaded : public ::testing::Environment {
    void SetUp() override {
        const unsigned long want = YL_KERNEL | YL_DISPLAY | YL_FILE | YL_NET | YL_CAPTURE;
        ASSERT_EQ(YBase::LoadLibraries(want), want);
        // RTLD_NOLOAD gives a handle only if the module is already in the process, so the sink is
        // set in the very copy the class library uses and not in a second one. The dlclose below
        // gives back just this extra reference; the function pointer stays good until TearDown
        // unloads the libraries.
        void *m = dlopen(YX_CAPTURE_SO, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(m, nullptr) << "the class library's own capture module";
        g_setSink = reinterpret_cast<decltype(g_setSink)>(dlsym(m, "YxCapTestSetSoundSink"));
        dlclose(m);
        ASSERT_NE(g_setSink, nullptr);
    }
    void TearDown() override { YBase::UnloadLibraries(YL_KERNEL | YL_DISPLAY | YL_FILE | YL_NET | YL_CAPTURE); }
};
// Registered during static initialisation, so it is in place before the tests run. The test
// framework takes ownership of the object and deletes it, so nothing here may.
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

// The pump takes a plain function and a void pointer, so the address of the std::function is
// passed and the lambda casts it back. This works because done outlives the call. The result is
// false when the time ran out with the condition still unmet.
bool PumpUntil(const std::function<bool()> &done, int ms = 5000) {
    auto fn = [](void *p) -> BOOL { return (*static_cast<const std::function<bool()> *>(p))() ? TRUE : FALSE; };
    return YxTestPumpMessages(fn, const_cast<std::function<bool()> *>(&done), static_cast<DWORD>(ms)) != 0;
}

// The peer's description once its hello has arrived (the cached text is
// dropped while it is still empty).
std::string Description(YInet *c) {
    std::string d;
    PumpUntil([&] {
        const char *t = c->GetHostName(HOST_NAME_DESCRP);
        // The comma expression copies the text into d before it returns true, so the result no
        // longer depends on the connection's cached string. If the time runs out, d stays empty
        // and the caller's comparison fails.
        if (t && *t) return d = t, true;
        c->SetHandle(*c->GetHandle());
        return false;
    });
    return d;
}

struct Received {
    int message;
    // Serves for comparison only: after ICLOSE the class drops the connection, and an old entry
    // may then hold a pointer to an object that is gone.
    YInet *connection;
    std::vector<uint8_t> bytes;
};

// A peer that accepts every request and logs what reaches it; the image and
// sound handlers go on to the defaults.
class Peer : public YInet {
public:
    int OnConnect(YInet *c, int e) override {
        log.push_back({ICONNECT, c, {}});
        return YInet::OnConnect(c, e);
    }
    int OnConnectRequest(YInet *c, int e) override {
        log.push_back({ICONNECT_REQUEST, c, {}});
        if (!accept) return YInet::OnConnectRequest(c, e);
        // AcceptConnect answers 1 or a negative code such as -274, and the handler turns
        // everything but 1 into 0.
        return AcceptConnect(c) == 1 ? 1 : 0;
    }
    int OnClose(YInet *c, int e) override {
        log.push_back({ICLOSE, c, {}});
        return YInet::OnClose(c, e);
    }
    int OnUser2Received(YInet *c, int e, void *p, UINT n) override {
        auto *b = static_cast<uint8_t *>(p);
        // The bytes are copied before the default handler gets the buffer, so the log does not
        // depend on how long that buffer lives.
        log.push_back({IUSER2_RECEIVED, c, {b, b + n}});
        return YInet::OnUser2Received(c, e, p, n);
    }
    int OnDataReady(YInet *c, int e, void *p, UINT n) override {
        log.push_back({IDATA_READY, c, {}});
        return YInet::OnDataReady(c, e, p, n);
    }
    int OnMMediaReceived(YInet *c, int e, YMultimedia *m) override {
        // Read on entry, before the default handler can change the object, and kept in a member
        // because the test can only look after the event is over.
        mediaAllocated = m->IsAllocated();
        log.push_back({IMMEDIA_RECEIVED, c, {}});
        return YInet::OnMMediaReceived(c, e, m);
    }
    int OnImageReceived(YInet *c, int e, YBitmapBase *b) override {
        imageSize = {int(b->GetHandle()->nWidth), int(b->GetHandle()->nHeight)};
        log.push_back({IIMAGE_RECEIVED, c, {}});
        return YInet::OnImageReceived(c, e, b);
    }
    // The format size and samples are logged first, whatever happens to the sound. With playSound
    // off the handler stops there, so feeds gets no entry and no longer matches formatSizes index
    // by index. Otherwise the feed handle is read after the default handler, which starts or
    // restarts the player; it is null when the format was refused.
    int OnSoundReceived(YInet *c, int e, waveFormatData *f, UINT fs, waveData *d) override {
        log.push_back({ISOUND_RECEIVED, c, {d->lpData, d->lpData + d->dwBufferLength}});
        formatSizes.push_back(fs);
        if (!playSound) return 1;
        const int r = YInet::OnSoundReceived(c, e, f, fs, d);
        feeds.push_back(GetSoundPlayer()->GetFeedSoundHandle());
        return r;
    }
    int CommandCallBack(YInet *c, int cmd, UINT id, int, UINT n, tagPARAMETER *p, UINT xs, void *x) override {
        // Commands carry no status, so 0 is stored. Responses go into the same list through Keep,
        // which lets a test read both kinds in order of arrival.
        Keep(c, cmd, id, 0, n, p, xs, x);
        return 1;
    }
    int ResponseCallBack(YInet *c, int cmd, UINT id, int, int status, UINT n, tagPARAMETER *p, UINT xs,
                         void *x) override {
        Keep(c, cmd, id, status, n, p, xs, x);
        return 1;
    }
    // CloseAll goes through here
    int Close(YInet *c, int flag) override {
        closes.push_back(c);
        return YInet::Close(c, flag);
    }
    int Count(int message) const {
        int n = 0;
        for (const Received &r : log) n += r.message == message;
        return n;
    }
    // The pointer goes into the log vector, so it holds only until the next event is added; use it
    // before pumping again.
    const Received *Last(int message) const {
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->message == message) return &*it;
        return nullptr;
    }
    // Listening on port 0 lets the system choose a free port, so the real number has to be asked
    // from the library. n goes in as the buffer's size. A failed query gives 0, which the
    // fixture's check for a positive port catches.
    int Port() {
        char text[16] = "";
        uint32_t n = sizeof text;
        return _pY_InetGetHostName(*GetHandle(), text, HOST_NAME_PORT, &n) == 1 ? atoi(text) : 0;
    }
    static int StartedCount() { return m_nStartedCount; }

    struct Command {
        YInet *connection;
        int command;
        UINT id;
        int status;
        std::vector<std::pair<UINT, std::string>> params; // type, value as text
        std::string extra;
    };
    void Keep(YInet *c, int cmd, UINT id, int status, UINT n, tagPARAMETER *p, UINT xs, void *x) {
        // The extra data is taken by its length xs, since it need not end in a zero: "tail" is
        // sent as 4 bytes. String parameters do end in one, and other types are read through
        // nValue and kept as decimal text, so one comparison covers all parameters.
        Command k{c, cmd, id, status, {}, x ? std::string(static_cast<char *>(x), xs) : ""};
        for (UINT i = 0; i < n; ++i)
            k.params.push_back({p[i].uType, p[i].uType == PARAM_TYPE_STRING
                                                ? std::string(static_cast<char *>(p[i].u.pValue))
                                                : std::to_string(p[i].u.nValue)});
        commands.push_back(std::move(k));
    }

    bool accept = true;
    bool playSound = true;
    std::vector<Received> log;
    std::vector<Command> commands;
    std::vector<UINT> formatSizes;
    std::vector<void *> feeds;
    std::vector<YInet *> closes;
    std::pair<int, int> imageSize{};
    int mediaAllocated = -1;
};

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class Inet : public ::testing::Test {
protected:
    void SetUp() override {
        YxTestSetScreen(32, 640, 480, nullptr, 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "YxInetHost";
        RegisterClassA(&wc);
        m_host = CreateWindowExA(0, "YxInetHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        // Both peers are members of the fixture, which is built anew for each test, so their logs
        // and lists start empty.
        ASSERT_EQ(srv.StartUp(), 1);
        ASSERT_EQ(cli.StartUp(), 1);
        ASSERT_EQ(srv.ServerInit(0), 1);
        m_port = srv.Port();
        ASSERT_GT(m_port, 0);
    }
    void TearDown() override { DestroyWindow(m_host); }
    // cli connected to srv, both children there
    void Connect(Peer &from, Peer &to, int port) {
        const int before = from.GetItemsCount(), beforeTo = to.GetItemsCount();
        ASSERT_EQ(from.Connect(const_cast<char *>("127.0.0.1"), port), 1);
        ASSERT_TRUE(PumpUntil([&] { return from.GetItemsCount() == before + 1 && to.GetItemsCount() == beforeTo + 1; }));
    }
    YInet *Child(Peer &p, int i = 0) { return p.GetItem(i); }

    HWND m_host = nullptr;
    int m_port = 0;
    Peer srv, cli;
};

// Connect, accept, types, lookups, the shared start count and a close seen
// at both ends.
TEST_F(Inet, ConnectAcceptAndClose) {
    EXPECT_EQ(Peer::StartedCount(), 2) << "two objects hold the library, started once";
    Connect(cli, srv, m_port);
    YInet *server = Child(cli), *client = Child(srv);
    // The type names the far end: cli holds a server, srv holds a client.
    EXPECT_EQ(server->GetType(), UINT(YINET_SERVER));
    EXPECT_EQ(client->GetType(), UINT(YINET_CLIENT));
    EXPECT_TRUE(server->IsValid() && client->IsValid()) << "the accepted child got its handle";
    EXPECT_EQ(cli.GetItem(server->GetHandle()), server);
    EXPECT_EQ(srv.GetItem(client->GetHandle()), client);
    EXPECT_EQ(std::string(server->GetHostName(HOST_NAME_IP)), "127.0.0.1");
    // This compares the two pointers and not the texts, so the second call must hand out the same
    // stored string.
    EXPECT_EQ(server->GetHostName(HOST_NAME_IP), server->GetHostName(HOST_NAME_IP)) << "cached";
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    EXPECT_EQ(Description(client), name);
    EXPECT_EQ(client->GetHostName(7), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1002);

    // the Part's own refusals
    const HINET listening = *srv.GetHandle();
    EXPECT_EQ(srv.ServerInit(m_port + 1), 1);
    EXPECT_EQ(*srv.GetHandle(), listening) << "a second ServerInit calls nothing";
    // An object that listens keeps its handle: the new value is refused with 0, and the next line
    // checks that nothing changed.
    EXPECT_EQ(srv.SetHandle(HINET(listening + 1)), 0);
    EXPECT_EQ(*srv.GetHandle(), listening);
    EXPECT_EQ(cli.Connect(const_cast<char *>("127.0.0.1"), 0), -1002);
    EXPECT_EQ(cli.Connect(nullptr, m_port), -1002);
    EXPECT_EQ(cli.AcceptConnect(server), -274) << "cli does not listen";
    EXPECT_EQ(srv.AcceptConnect(nullptr), -1002);
    // Stranger has no handle and belongs to no list. Closing it through cli is a bad argument,
    // -1002, while its own queries fail with -1017 for the missing handle.
    YInet stranger;
    EXPECT_EQ(cli.Close(&stranger, 0), -1002);
    EXPECT_EQ(stranger.GetQueueSize(), 0u);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1017);
    EXPECT_EQ(stranger.GetHostName(HOST_NAME_IP), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1017);

    // the walk of the list, by type
    EXPECT_EQ(cli.GetFirstItem(nullptr), server);
    EXPECT_EQ(cli.GetLastItem(server), server);
    EXPECT_EQ(cli.GetNextItem(server, 0), nullptr);
    // 0 means found here and -1 means not found, so the answer must not be used as a truth value.
    EXPECT_EQ(cli.ExistsItem(server), 0);
    EXPECT_EQ(cli.ExistsItem(client), -1);

    // a close that lets the queue go: both ends hear ICLOSE and drop the child
    const HINET gone = *server->GetHandle();
    ASSERT_EQ(cli.Close(server, 1), 1);
    EXPECT_EQ(cli.GetItemsCount(), 1) << "kept until ICLOSE";
    ASSERT_TRUE(PumpUntil([&] { return cli.GetItemsCount() == 0 && srv.GetItemsCount() == 0; }));
    EXPECT_EQ(cli.Count(ICLOSE), 1);
    EXPECT_EQ(srv.Count(ICLOSE), 1);
    HINET h = gone;
    EXPECT_EQ(cli.GetItem(&h), nullptr);

    // the last object to shut down stops the library
    EXPECT_EQ(cli.ShutDown(), 1);
    EXPECT_EQ(Peer::StartedCount(), 1);
    EXPECT_EQ(srv.ShutDown(), 1);
    EXPECT_EQ(Peer::StartedCount(), 0);
    EXPECT_FALSE(srv.IsServer());
    // Calls the library directly, past the class, to prove that the count reaching 0 really
    // stopped it. h is only a place for the result.
    EXPECT_EQ(_pY_InetServerInit(0, &h, &YInet::InetCS, nullptr), INET_ERROR_NOT_STARTED);
}

// A refused connect reaches OnConnect with its error; the default handler's
// answer drops the child.
TEST_F(Inet, RefusedConnectDropsTheChild) {
    Peer gone;
    // Opening a listener and shutting it down again gives a port number that nobody listens on any
    // more, which makes the connect below fail without a guessed number.
    ASSERT_EQ(gone.ServerInit(0), 1);
    const int port = gone.Port();
    ASSERT_EQ(gone.ServerShutdown(), 1);
    ASSERT_EQ(cli.Connect(const_cast<char *>("127.0.0.1"), port), 1);
    ASSERT_TRUE(PumpUntil([&] { return cli.Count(ICONNECT) == 1; }));
    EXPECT_EQ(cli.GetItemsCount(), 0);
    EXPECT_LT(YBase::GetErrorFromList(0), 0);
}

// A request the default handler answers is kept without being accepted.
TEST_F(Inet, DefaultConnectRequestKeepsTheChildUnaccepted) {
    srv.accept = false;
    ASSERT_EQ(cli.Connect(const_cast<char *>("127.0.0.1"), m_port), 1);
    ASSERT_TRUE(PumpUntil([&] { return srv.GetItemsCount() == 1; }));
    EXPECT_FALSE(Child(srv)->IsValid());
    EXPECT_EQ(Child(srv)->GetType(), UINT(YINET_CLIENT));
    // without a handle neither text can be had: the item has none
    tagCONLISTOPTIONS options{3, nullptr, nullptr};
    ASSERT_EQ(srv.CreateWnd(m_host, &options, 1, 0, 0, 0, 100, 100), 1);
    ASSERT_NE(Child(srv)->GetTreeItem(), nullptr);
    // Starts as "?" so that an empty text written by the tree can be told from a buffer that was
    // never touched.
    char text[32] = "?";
    TVITEMA t{};
    t.mask = TVIF_TEXT;
    t.hItem = Child(srv)->GetTreeItem();
    t.pszText = text;
    t.cchTextMax = sizeof text;
    ASSERT_TRUE(SendMessageA(srv.GetWnd(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&t)));
    EXPECT_STREQ(text, "");
}

// What the class refuses before calling the library.
TEST_F(Inet, SendingRefusesBadArguments) {
    Connect(cli, srv, m_port);
    YInet *c = Child(cli);
    YInet empty;
    uint8_t data[4] = {1, 2, 3, 4};
    UINT size = sizeof data;
    YBitmapBase picture(4, 3, 24, ORDER_RGB, nullptr, TOP_LEFT, 0x123456, 1, nullptr, 0);
    waveFormatData format{1, 1, 8000, 8000, 1, 8, 0};
    waveData wave{};
    // The calls run while the table is being built, in the order written, and the loop only
    // compares. The last row sends the same data over the same connection with an allowed type and
    // gets 1, so the refusals above it come from the argument each row names.
    struct Case {
        const char *what;
        int got, want;
    } cases[] = {
        {"SendData type 2 (sound)", cli.SendData(c, data, &size, INETDATA_SOUND), -1002},
        {"SendData type 7 (command)", cli.SendData(c, data, &size, INETDATA_COMMAND), -1002},
        {"SendData type 8 (response)", cli.SendData(c, data, &size, INETDATA_RESPONSE), -1002},
        {"SendData type 9", cli.SendData(c, data, &size, 9), -1002},
        {"SendData type -1", cli.SendData(c, data, &size, -1), -1002},
        {"SendData no size", cli.SendData(c, data, nullptr, INETDATA_USER1), -1002},
        {"SendData no connection", cli.SendData(nullptr, data, &size, INETDATA_USER1), -1002},
        {"SendData connection without handle", cli.SendData(&empty, data, &size, INETDATA_USER1), -1002},
        {"SendBitmap 0 bits", cli.SendBitmap(c, picture.GetHandle(), FILE_TIF, 0, 1, &size), -1002},
        {"SendBitmap format 0", cli.SendBitmap(c, picture.GetHandle(), 0, 24, 1, &size), -1002},
        {"SendBitmap no bitmap", cli.SendBitmap(c, nullptr, FILE_TIF, 24, 1, &size), -1002},
        {"SendSound no format", cli.SendSound(c, nullptr, &wave, &size), -1002},
        {"SendSound no data", cli.SendSound(c, &format, nullptr, &size), -1002},
        {"SendMMData no data", cli.SendMMData(c, nullptr, &size), -1002},
        {"SendRawData no size", cli.SendRawData(c, data, nullptr), -1002},
        {"ReadData no buffer", cli.ReadData(c, nullptr, &size), -1002},
        {"SendCmd no connection", cli.SendCmd(nullptr, INETCMD_LOAD, 1, nullptr), -1002},
        {"SendLoadCmd connection without handle", cli.SendLoadCmd(&empty, 1, nullptr, 24, 0, 0), -1002},
        {"ExpandWnd without a window", cli.ExpandWnd(1), -1057},
        {"CreateWnd without options", cli.CreateWnd(m_host, nullptr, 1, 0, 0, 0, 10, 10), -1002},
        {"SetImageWindow not a window", cli.SetImageWindow(reinterpret_cast<HWND>(uintptr_t(0x7777))), -1002},
        {"SendData type 3", cli.SendData(c, data, &size, INETDATA_USER1), 1},
    };
    for (const Case &k : cases) EXPECT_EQ(k.got, k.want) << k.what;
}

// User data arrives as given; commands, responses and packets carry their
// parameters and extra data.
TEST_F(Inet, DataCommandsAndPackets) {
    Connect(cli, srv, m_port);
    YInet *toServer = Child(cli);
    std::vector<uint8_t> bytes(3000);
    // Multiplying by 7 and cutting to a byte gives a pattern that repeats only after 256 bytes
    // (byte 37 is 259 - 256 = 3), so lost or shifted data shows in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
    UINT size = UINT(bytes.size());
    ASSERT_EQ(cli.SendData(toServer, bytes.data(), &size, INETDATA_USER2), 1);
    ASSERT_TRUE(PumpUntil([&] { return srv.Count(IUSER2_RECEIVED) == 1; }));
    EXPECT_EQ(srv.Last(IUSER2_RECEIVED)->bytes, bytes);
    EXPECT_EQ(srv.Last(IUSER2_RECEIVED)->connection, Child(srv));

    ASSERT_EQ(cli.SendLoadCmd(toServer, 41, const_cast<char *>("a.tif"), 8, 1, 2), 1);
    ASSERT_EQ(cli.SendSetRectCmd(toServer, 42, 5, DISPLAY_RECT_DST, 1, 2, 30, 40), 1);
    char extra[] = "tail";
    // The 4 is the length of the extra data without its closing zero. Each letter of "dsu" tells
    // how to read one of the arguments behind it: signed, string, unsigned. The arguments are
    // variadic and not converted, so their types must fit the letters, hence 77u.
    YInetPacket packet(4, extra, "dsu", -9, "name", 77u);
    ASSERT_NE(packet.GetHandle(), nullptr);
    EXPECT_EQ(packet.GetParamCount(), 3u);
    ASSERT_EQ(cli.SendCmd(toServer, INETCMD_USER_CUSTOM, 43, &packet), 1);
    ASSERT_TRUE(PumpUntil([&] { return srv.commands.size() == 3; }));
    using P = std::vector<std::pair<UINT, std::string>>;
    EXPECT_EQ(srv.commands[0].command, INETCMD_LOAD);
    EXPECT_EQ(srv.commands[0].id, 41u);
    EXPECT_EQ(srv.commands[0].params, (P{{PARAM_TYPE_STRING, "a.tif"}, {0, "8"}, {0, "1"}, {0, "2"}}));
    EXPECT_EQ(srv.commands[1].command, INETCMD_SET_RECT);
    EXPECT_EQ(srv.commands[1].params, (P{{0, "5"}, {0, "2"}, {0, "1"}, {0, "2"}, {0, "30"}, {0, "40"}}));
    EXPECT_EQ(srv.commands[2].command, INETCMD_USER_CUSTOM);
    EXPECT_EQ(srv.commands[2].params,
              (P{{PARAM_TYPE_INT32, "-9"}, {PARAM_TYPE_STRING, "name"}, {PARAM_TYPE_UINT32, "77"}}));
    EXPECT_EQ(srv.commands[2].extra, "tail");

    // a response from the other side, its packet rebuilt with new extra data
    char other[] = "longer extra";
    // 12 is the length of "longer extra" without the closing zero. The packet is used again for
    // the response, so this also checks that new extra data leaves the three parameters alone.
    ASSERT_EQ(packet.SetExtraData(12, other), 1);
    ASSERT_EQ(srv.SendRsp(Child(srv), INETCMD_USER_CUSTOM, 43, &packet, -5), 1);
    ASSERT_EQ(srv.SendSaveRsp(Child(srv), 44, 4, extra, 1), 1);
    ASSERT_TRUE(PumpUntil([&] { return cli.commands.size() == 2; }));
    EXPECT_EQ(cli.commands[0].status, -5);
    EXPECT_EQ(cli.commands[0].params.size(), 3u) << "the parameters survive the rebuild";
    EXPECT_EQ(cli.commands[0].extra, "longer extra");
    EXPECT_EQ(cli.commands[1].command, INETCMD_SAVE);
    EXPECT_EQ(cli.commands[1].extra, "tail");

    // new formats replace the parameters
    ASSERT_EQ(packet.SetFormats("w", 65535), 1);
    EXPECT_EQ(packet.GetParamCount(), 1u);
    EXPECT_EQ(packet.GetParams()[0].uType, UINT(PARAM_TYPE_UINT16));
    EXPECT_EQ(cli.GetQueueSize(), 0u) << "the local object has no handle";
    EXPECT_EQ(Child(cli)->GetQueueSize(), 0u);
    EXPECT_EQ(Child(cli)->ClearQueue(), 1);
}

// With automatic processing off the bytes wait for ReadData; media arrive
// lent to a multimedia object and stay the library's.
TEST_F(Inet, ReadDataAndMedia) {
    Connect(cli, srv, m_port);
    YInet *in = Child(srv);
    // The hello has to be handled while automatic processing is still on, so that what ReadData
    // gives afterwards can be compared byte for byte with the raw data.
    ASSERT_NE(Description(in), "") << "the peer's hello first";
    ASSERT_EQ(in->EnableAutoProcess(0), 1);
    EXPECT_EQ(in->IsAutoProcessEnabled(), 0u);
    char raw[] = "raw bytes, unframed";
    UINT size = sizeof raw;
    ASSERT_EQ(cli.SendRawData(Child(cli), raw, &size), 1);
    ASSERT_TRUE(PumpUntil([&] { return srv.Count(IDATA_READY) > 0; }));
    std::string got;
    // The bytes may come in several pieces, so they are gathered until all 20 are there, closing
    // zero included. n is set anew each round because ReadData takes the room in it and gives back
    // the number read.
    ASSERT_TRUE(PumpUntil([&] {
        char buf[64];
        UINT n = sizeof buf;
        if (srv.ReadData(in, buf, &n) == 1) got.append(buf, n);
        return got.size() >= sizeof raw;
    }));
    EXPECT_EQ(got, std::string(raw, sizeof raw));
    // Has to be on again before the media is sent, as that must arrive as an event and not wait as
    // raw bytes.
    ASSERT_EQ(in->EnableAutoProcess(1), 1);

    // a WAV file: 8 kHz, mono, 8 bits, 800 samples
    std::vector<uint8_t> wav(44 + 800);
    auto put32 = [&](size_t at, uint32_t v) { memcpy(&wav[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { memcpy(&wav[at], &v, 2); };
    memcpy(&wav[0], "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes: 844 - 8 = 836. The later fields must agree with
    // each other: 8000 samples of 1 byte each give 8000 bytes a second, block size 1 and a data
    // size of 800.
    put32(4, uint32_t(wav.size() - 8));
    memcpy(&wav[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 8000);
    put32(28, 8000);
    put16(32, 1);
    put16(34, 8);
    memcpy(&wav[36], "data", 4);
    put32(40, 800);
    for (size_t i = 44; i < wav.size(); ++i) wav[i] = uint8_t(128 + (i % 16) * 4);
    size = UINT(wav.size());
    ASSERT_EQ(cli.SendMMData(Child(cli), wav.data(), &size), 1);
    ASSERT_TRUE(PumpUntil([&] { return srv.Count(IMMEDIA_RECEIVED) == 1; }, 10000));
    EXPECT_EQ(srv.mediaAllocated, 1);
}

// The default image handler paints the received image into the
// connection's image window, which the image then fills.
TEST_F(Inet, DefaultImageHandlerPaintsTheWindow) {
    Connect(cli, srv, m_port);
    // The window is exactly as large as the picture, 8 x 6, so filling it maps each pixel to one
    // pixel and the colours can be compared exactly.
    HWND view = CreateWindowExA(0, "YxInetHost", "", WS_CHILD | WS_VISIBLE, 10, 10, 8, 6, m_host, nullptr, nullptr,
                                nullptr);
    ASSERT_EQ(Child(srv)->SetImageWindow(view), 1);
    YBitmapBase picture(8, 6, 24, ORDER_RGB, nullptr, TOP_LEFT, 0x000000, 1, nullptr, 0);
    // Every position gets its own colour, so swapped axes or a flipped image would show. All parts
    // stay within a byte: at most 210 and 200, and at least 115. PutPixelColor takes the row
    // first, GetPixel the column.
    auto colour = [](int x, int y) -> unsigned long { return RGB(x * 30, y * 40, 255 - x * 20); };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(picture.PutPixelColor(y, x, colour(x, y)), 1);
    UINT size = 0;
    ASSERT_EQ(cli.SendBitmap(Child(cli), picture.GetHandle(), FILE_TIF, 24, 1, &size), 1);
    ASSERT_TRUE(PumpUntil([&] { return srv.Count(IIMAGE_RECEIVED) == 1; }));
    EXPECT_EQ(srv.imageSize, std::make_pair(8, 6));
    HDC dc = GetDC(view);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(GetPixel(dc, x, y), colour(x, y)) << x << "," << y;
    ReleaseDC(view, dc);

    // without an image window nothing is painted and the handler says so
    YBitmapBase lent;
    // The qualified name calls the default handler directly, past Peer's override, so nothing is
    // logged. A connection without an image window and no connection at all give the same error.
    EXPECT_EQ(srv.YInet::OnImageReceived(Child(cli), 1, &lent), -1002);
    EXPECT_EQ(srv.YInet::OnImageReceived(nullptr, 1, &lent), -1002);
    DestroyWindow(view);
}

// Received sound plays through the embedded player into the capture
// stand-in's sink; a second sound in the same format goes to the running
// feed, another format restarts it.
TEST_F(Inet, DefaultSoundHandlerPlaysWithoutRestart) {
    // Must be a writable array, since mkdtemp replaces the X letters in place.
    char dir[] = "/tmp/yxclinetXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string sink = std::string(dir) + "/sink.wav";
    g_setSink(sink.c_str());
    Connect(cli, srv, m_port);
    waveFormatData format{1, 1, 8000, 16000, 2, 16, 0};
    std::vector<int16_t> first(400), second(300);
    // A square wave on a slow ramp, so hardly any stretch looks like another: sample 0 is 3000 and
    // sample 20 is -2980. A lost, doubled or reordered block therefore changes the file.
    for (size_t i = 0; i < first.size(); ++i) first[i] = int16_t(3000 * ((i % 40) < 20 ? 1 : -1) + int(i));
    for (size_t i = 0; i < second.size(); ++i) second[i] = int16_t(-7 * int(i));
    auto send = [&](waveFormatData &f, std::vector<int16_t> &samples) {
        waveData w{};
        w.lpData = reinterpret_cast<uint8_t *>(samples.data());
        w.dwBufferLength = w.dwBytesRecorded = uint32_t(samples.size() * 2);
        UINT size = 0;
        return cli.SendSound(Child(cli), &f, &w, &size);
    };
    ASSERT_EQ(send(format, first), 1);
    ASSERT_EQ(send(format, second), 1);
    ASSERT_TRUE(PumpUntil([&] { return srv.Count(ISOUND_RECEIVED) == 2; }));
    // 18 is the format structure alone; PCM has no extra bytes behind it.
    EXPECT_EQ(srv.formatSizes, (std::vector<UINT>{18, 18}));
    ASSERT_EQ(srv.feeds.size(), 2u);
    EXPECT_NE(srv.feeds[0], nullptr);
    EXPECT_EQ(srv.feeds[1], srv.feeds[0]) << "the same format plays on";

    // another format: the first feed stops and writes the sink
    waveFormatData mono8{1, 1, 11025, 11025, 1, 8, 0};
    // Each 16-bit value is two equal bytes, so the same send helper gives 100 valid samples of 8
    // bits.
    std::vector<int16_t> third(50, 0x4040);
    ASSERT_EQ(send(mono8, third), 1);
    ASSERT_TRUE(PumpUntil([&] { return srv.Count(ISOUND_RECEIVED) == 3; }));
    EXPECT_NE(srv.feeds[2], srv.feeds[0]);
    std::ifstream in(sink, std::ios::binary);
    const std::string wav{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(wav.size(), 44u);
    // 400 and 300 samples of 2 bytes make 1400 bytes, which must follow the 44-byte header without
    // a gap.
    std::string want(reinterpret_cast<char *>(first.data()), first.size() * 2);
    want.append(reinterpret_cast<char *>(second.data()), second.size() * 2);
    EXPECT_EQ(wav.substr(44), want) << "both sounds reached one feed, samples equal";
    // The sink is taken away before its directory is deleted, so a feed that stops later has no
    // path there to write to.
    g_setSink(nullptr);
    int rc = 0;
    Shell(std::string("rm -rf '") + dir + "'", &rc);
}

// A format the player refuses is kept: the same format again is not offered
// to it, another one is.
TEST_F(Inet, RefusedSoundFormatIsNotRetried) {
    Connect(cli, srv, m_port);
    // The extra bytes must stand directly behind the format, because SendSound gets only the
    // address of f and its last field says that 2 more bytes follow. The receiver then reports 18
    // + 2 = 20.
    struct {
        waveFormatData f;
        uint8_t extra[2];
    } adpcm{{2, 1, 8000, 4096, 256, 4, 2}, {0xF4, 0x01}};
    std::vector<uint8_t> samples(64, 0x5A);
    auto send = [&](waveFormatData *f) {
        waveData w{};
        w.lpData = samples.data();
        w.dwBufferLength = w.dwBytesRecorded = uint32_t(samples.size());
        UINT size = 0;
        return cli.SendSound(Child(cli), f, &w, &size);
    };
    // Counts the parameter errors in the whole list and not just the newest entry, since calls
    // made after the refusal add entries of their own. The depth is raised to 64 below so that the
    // refusal is not pushed out, and the list is cleared before each round so that it is counted
    // once.
    auto refusals = [] {
        int n = 0;
        for (UINT i = 0; i < YBase::GetErrorsNumber(); ++i) n += YBase::GetErrorFromList(i) == YX_ERR_PARAMETER;
        return n;
    };
    const UINT depth = YBase::GetErrorListDepth();
    YBase::SetErrorListDepth(64);
    for (int round = 0; round < 2; ++round) {
        YBase::ClearErrorList();
        ASSERT_EQ(send(&adpcm.f), 1);
        ASSERT_TRUE(PumpUntil([&] { return srv.Count(ISOUND_RECEIVED) == round + 1; }));
        EXPECT_EQ(srv.formatSizes.back(), 20u);
        EXPECT_EQ(srv.feeds.back(), nullptr) << "not played";
        EXPECT_EQ(refusals(), round == 0 ? 1 : 0) << "offered to the player only once";
    }
    // The error list belongs to the whole process, so its depth is put back for the tests that
    // follow.
    YBase::SetErrorListDepth(depth);
    waveFormatData pcm{1, 1, 8000, 8000, 1, 8, 0};
    ASSERT_EQ(send(&pcm), 1);
    ASSERT_TRUE(PumpUntil([&] { return srv.Count(ISOUND_RECEIVED) == 3; }));
    EXPECT_NE(srv.feeds.back(), nullptr);
}

// Sound buffers whose extra size or lengths reach past the handed buffer
// give no event and the protocol error; a sound that fits gets through.
TEST_F(Inet, ReceivedSoundLengthsStayInsideTheBuffer) {
    Connect(cli, srv, m_port);
    // The handler then only logs, so the made-up formats never reach the player. The buffers are
    // handed straight to InetCS with the handle of a live connection, which it needs to find the
    // child.
    srv.playSound = false;
    const HINET h = *Child(srv)->GetHandle();
    struct Case {
        const char *what;
        uint16_t tag, extra;  // format tag, cbSize
        int64_t start;        // samples' offset from the header's end
        uint32_t length, recorded;
        uint32_t size;        // the buffer's size as handed over (0: all of it)
        int want;
    } cases[] = {
        {"fits", 1, 0, 0, 64, 64, 0, 1},
        {"non-PCM with extra bytes fits", 2, 6, 0, 64, 64, 0, 1},
        {"shorter than a format", 1, 0, 0, 0, 0, 10, INET_ERROR_PROTOCOL},
        {"extra size beyond the buffer", 2, 0xFFFF, 0, 64, 64, 0, INET_ERROR_PROTOCOL},
        {"header cut off", 1, 0, 0, 64, 64, 18 + 20, INET_ERROR_PROTOCOL},
        {"bytes recorded beyond the buffer", 1, 0, 0, 64, 0xFFFFFFF0u, 0, INET_ERROR_PROTOCOL},
        {"buffer length beyond the buffer", 1, 0, 0, 0xFFFFFFFFu, 64, 0, INET_ERROR_PROTOCOL},
        {"samples before the header", 1, 0, -40, 8, 8, 0, INET_ERROR_PROTOCOL},
        {"samples far outside", 1, 0, int64_t(1) << 40, 8, 8, 0, INET_ERROR_PROTOCOL},
    };
    for (const Case &k : cases) {
        // PCM takes 18 bytes whatever its extra field says. Tag 2 with 6 extra bytes takes 24. The
        // row that claims 0xFFFF also gets room for just 6, so its claim reaches far past the end.
        const size_t fmt = 18 + (k.tag == 1 ? 0 : (k.extra == 0xFFFF ? 6 : k.extra));
        std::vector<uint8_t> buf(fmt + sizeof(waveData) + 64, 0x11);
        waveFormatData f{k.tag, 1, 8000, 8000, 1, 8, k.extra};
        memcpy(buf.data(), &f, 18);
        waveData w{};
        // The address is worked out as an integer because some rows point outside the buffer,
        // where pointer arithmetic is undefined. A start of -40 becomes a huge unsigned number,
        // and the addition wraps round to 40 bytes earlier.
        w.lpData = reinterpret_cast<uint8_t *>(reinterpret_cast<uintptr_t>(buf.data() + fmt + sizeof w) +
                                               uintptr_t(k.start));
        w.dwBufferLength = k.length;
        w.dwBytesRecorded = k.recorded;
        // Copied in bytes because an offset of 18 need not be aligned for waveData.
        memcpy(buf.data() + fmt, &w, sizeof w);
        const size_t before = srv.formatSizes.size();
        const uint32_t size = k.size ? k.size : uint32_t(buf.size());
        EXPECT_EQ(YInet::InetCS(h, ISOUND_RECEIVED, 1, buf.data(), size, &srv), k.want) << k.what;
        // Success is recorded as well: a buffer that is taken leaves 1 as the newest entry, so one
        // check covers both outcomes.
        EXPECT_EQ(YBase::GetErrorFromList(0), k.want) << k.what;
        EXPECT_EQ(srv.formatSizes.size(), before + (k.want == 1)) << k.what;
        if (k.want == 1) EXPECT_EQ(srv.formatSizes.back(), fmt) << k.what;
    }
    // an unknown computer, no user data, no buffer
    EXPECT_EQ(YInet::InetCS(HINET(h + 1), ISOUND_RECEIVED, 1, nullptr, 0, &srv), 0);
    EXPECT_EQ(YInet::InetCS(h, ISOUND_RECEIVED, 1, nullptr, 0, nullptr), 0);
    EXPECT_EQ(YInet::InetCS(h, ISOUND_RECEIVED, 1, nullptr, 0, &srv), 1);
    EXPECT_EQ(YInet::InetCS(h, IIMAGE_RECEIVED, 1, nullptr, 0, &srv), 1);
}

// CloseAll with a close flag closes each connection once and returns; the
// connections then go as their ICLOSE arrives.
TEST_F(Inet, CloseAllWithAFlagReturns) {
    Peer other;
    ASSERT_EQ(other.StartUp(), 1);
    ASSERT_EQ(other.ServerInit(0), 1);
    Connect(cli, srv, m_port);
    Connect(cli, srv, m_port);
    Connect(srv, other, other.Port());
    ASSERT_EQ(srv.GetItemsCount(), 3);
    // The third connection made, so index 2: the first two are cli's and this one leads to other.
    // It is fetched now because the list is empty later.
    YInet *server = Child(srv, 2);
    ASSERT_EQ(server->GetType(), UINT(YINET_SERVER));
    ASSERT_EQ(srv.CloseAll(YINET_CLOSE_CLIENTS | YINET_CLOSE_SERVERS, 1), 1);
    // Connections closed with a flag stay in the list until ICLOSE, so a loop that took the first
    // item until none was left would never end. The log must hold three entries, one for each
    // connection.
    EXPECT_EQ(srv.closes, (std::vector<YInet *>{Child(srv, 0), Child(srv, 1), server}))
        << "each once, the clients first";
    EXPECT_EQ(srv.GetItemsCount(), 3) << "kept until ICLOSE";
    ASSERT_TRUE(PumpUntil([&] { return srv.GetItemsCount() == 0 && cli.GetItemsCount() == 0; }));
    EXPECT_EQ(srv.Count(ICLOSE), 3);
    ASSERT_TRUE(PumpUntil([&] { return other.GetItemsCount() == 0; }));

    // closing one kind leaves the other
    Connect(cli, srv, m_port);
    Connect(srv, other, other.Port());
    // With flag 0 the connection leaves the list during the call; the count is checked without
    // pumping in between.
    ASSERT_EQ(srv.CloseServers(0), 1);
    ASSERT_EQ(srv.GetItemsCount(), 1);
    EXPECT_EQ(Child(srv)->GetType(), UINT(YINET_CLIENT));
}

// Gives "?" when the tree refuses the item, so a failure differs from an empty label. The state
// comes back only for bits set in stateMask, so all 16 are asked for. image and state are left
// untouched on failure.
std::string ItemText(HWND tree, HTREEITEM it, int *image = nullptr, UINT *state = nullptr) {
    char buf[300] = "";
    TVITEMA t{};
    t.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_STATE;
    t.hItem = it;
    t.pszText = buf;
    t.cchTextMax = sizeof buf;
    t.stateMask = 0xFFFF;
    if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&t))) return "?";
    if (image) *image = t.iImage;
    if (state) *state = t.state;
    return buf;
}

// The code picks the relation. For TVGN_ROOT and TVGN_CARET the starting item plays no part, so
// callers pass null there.
HTREEITEM Next(HWND tree, UINT code, HTREEITEM from) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
}

// The list window of an object that listens and connects: its two roots,
// a server and a client in name mode 3, the icons, and connections
// coming and going with the automatic window.
TEST_F(Inet, ConnectionListWindow) {
    Peer other;
    ASSERT_EQ(other.StartUp(), 1);
    ASSERT_EQ(other.ServerInit(0), 1);
    Connect(srv, other, other.Port()); // a server of srv
    Connect(cli, srv, m_port);         // a client of srv
    // GetFirstItem takes an item as a sample of the type wanted, so it is handed whichever of the
    // two connections is a server.
    YInet *server = srv.GetFirstItem(Child(srv)->GetType() == YINET_SERVER ? Child(srv) : Child(srv, 1));
    ASSERT_EQ(server->GetType(), UINT(YINET_SERVER));
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    const std::string label = std::string(name) + "   127.0.0.1";
    // The labels need both host names, so both hellos must be in before the window is filled.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(Description(Child(srv, i)), name);

    tagCONLISTOPTIONS options{3, nullptr, nullptr};
    ASSERT_EQ(srv.CreateWnd(m_host, &options, 9, WS_VISIBLE | WS_CAPTION, 0, 0, 200, 150), 1);
    HWND tree = srv.GetWnd();
    ASSERT_TRUE(IsWindow(tree));
    EXPECT_EQ(GetDlgCtrlID(tree), 9);
    EXPECT_EQ(GetWindowLongPtrA(tree, GWL_STYLE) & (WS_CHILD | WS_CAPTION), LONG_PTR(WS_CHILD)) << "no caption, a child";
    EXPECT_EQ(srv.CreateWnd(m_host, &options, 9, 0, 0, 0, 10, 10), 1) << "an existing window answers 1";

    HTREEITEM servers = Next(tree, TVGN_ROOT, nullptr), clients = Next(tree, TVGN_NEXT, servers);
    int image = -1;
    UINT state = 0;
    EXPECT_EQ(ItemText(tree, servers, &image, &state), "Servers");
    EXPECT_EQ(image, 0);
    EXPECT_TRUE(state & TVIS_BOLD);
    EXPECT_TRUE(state & TVIS_EXPANDED);
    EXPECT_EQ(Next(tree, TVGN_CARET, nullptr), servers) << "Servers is selected";
    EXPECT_EQ(ItemText(tree, clients, &image, &state), "Clients");
    EXPECT_EQ(image, 1);
    EXPECT_TRUE(state & TVIS_BOLD);
    HTREEITEM s = Next(tree, TVGN_CHILD, servers), c = Next(tree, TVGN_CHILD, clients);
    EXPECT_EQ(ItemText(tree, s, &image), label);
    EXPECT_EQ(image, 0);
    EXPECT_EQ(server->GetTreeItem(), s);
    EXPECT_EQ(ItemText(tree, c, &image), label);
    EXPECT_EQ(image, 1);
    EXPECT_EQ(Next(tree, TVGN_NEXT, s), nullptr);

    // the icons: 102 for servers and 103 for clients, drawn at 16 x 16
    auto *list = reinterpret_cast<HIMAGELIST>(SendMessageA(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    HDC screen = GetDC(nullptr);
    // The two icons are drawn side by side into a bitmap in memory, the second starting at x = 16.
    // The middles are then (8, 8) and (16 + 8, 8).
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 32, 16);
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(bm));
    ImageList_Draw(list, 0, mem, 0, 0, 0);
    ImageList_Draw(list, 1, mem, 16, 0, 0);
    EXPECT_EQ(GetPixel(mem, 8, 8), RGB(0xC0, 0x80, 0x40)) << "icon 102";
    EXPECT_EQ(GetPixel(mem, 24, 8), RGB(0x40, 0xA0, 0x40)) << "icon 103";
    // The first bitmap goes back in before ours is deleted, because a bitmap still selected into a
    // device context can't be deleted.
    SelectObject(mem, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);

    // shown connections, the automatic window and a rebuild
    EXPECT_EQ(srv.IsWndItem(server), 0) << "shown";
    EXPECT_EQ(srv.AddWndItem(server), 1);
    EXPECT_EQ(srv.AddWndItem(&other), 0) << "not a connection of srv";
    EXPECT_EQ(YBase::GetErrorFromList(0), -1002);
    EXPECT_EQ(srv.RemoveWndItem(server), 1);
    // 1 means not shown and 0 means shown, the reverse of a truth value.
    EXPECT_EQ(srv.IsWndItem(server), 1);
    EXPECT_EQ(Next(tree, TVGN_CHILD, servers), nullptr);
    srv.EnableAutoWnd(1);
    Connect(cli, srv, m_port);
    EXPECT_NE(Next(tree, TVGN_NEXT, c), nullptr) << "a new client comes in last";
    ASSERT_EQ(srv.RemoveAllWndItems(), 1);
    // Removing all items rebuilds the two roots, so the item handles fetched before are no longer
    // valid and Servers has to be looked up again.
    servers = Next(tree, TVGN_ROOT, nullptr);
    EXPECT_EQ(ItemText(tree, servers), "Servers");
    EXPECT_EQ(Next(tree, TVGN_CHILD, servers), nullptr);
    // Mode 2 labels a connection with its address alone, where mode 3 put the host name in front.
    // It also brings back the server that was removed by hand above, which the close below relies
    // on.
    ASSERT_EQ(srv.FillWnd(2), 1);
    EXPECT_EQ(ItemText(tree, Next(tree, TVGN_CHILD, servers)), "127.0.0.1");
    EXPECT_EQ(srv.ExpandWnd(0), 1);
    ItemText(tree, servers, nullptr, &state);
    EXPECT_FALSE(state & TVIS_EXPANDED);

    // a closed connection leaves the window
    const int before = int(SendMessageA(tree, TVM_GETCOUNT, 0, 0));
    ASSERT_EQ(srv.Close(server, 0), 1);
    // Checked without pumping: a close with flag 0 takes the item out of the tree within the call,
    // and just that one.
    EXPECT_EQ(int(SendMessageA(tree, TVM_GETCOUNT, 0, 0)), before - 1);
    EXPECT_EQ(srv.DestroyWnd(), 1);
    EXPECT_FALSE(IsWindow(tree));
}

} // namespace
