// Two peers of the net library in one process on loopback, hostile peers
// played by a Python script, and the wire read back by a reader written from
// the header's framing.
#include <gtest/gtest.h>

#include <yx/yxfile.h>
#include <yx/yxnet.h>
#include <yx/yxplugin.h>
#include <yx/yxmedia.h>

#include "flt_test_util.h"

#include <yxplat_testing.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One call of OnNet, kept after the library has returned from it. The payload is copied because
// buf is not relied on after the callback. For an image that arrived with err 1, data stays empty
// and only size tells how much was reported.
struct Event {
    HINET h;
    int msg, err;
    std::vector<uint8_t> data;
    uint32_t size;
};

// One command or response. Both kinds go into the same Peer list; a command is stored with status
// 0, while a response keeps the status it was sent with.
struct Command {
    HINET h;
    int cmd;
    uint32_t id;
    int status;
    std::vector<tagPARAMETER> params;
    // Runs parallel to params: bytes[i] belongs to params[i] and is empty for a numeric one. Read
    // texts from here, since the pointers inside params are those of the callback.
    std::vector<std::vector<uint8_t>> bytes; // texts and byte strings, copied
    std::vector<uint8_t> extra;
};

// Everything one side of a test has seen. Its address is the user pointer handed to the library,
// so a Peer must outlive every connection opened or accepted with it.
struct Peer {
    std::vector<Event> events;
    std::vector<Command> commands;
    bool accept = true;
    // Handle of the latest connection accepted in OnNet. Tests also use it as a flag: 0 means that
    // nothing has been accepted yet.
    HINET accepted = 0;
    // Must be set before the image message is pumped. From then on image belongs to the test, and
    // TearDown frees it.
    bool takeImage = false;
    struct_YORL_Bitmap image{};
    // a flood is counted, not kept
    bool quiet = false;
    // Counted only while quiet is set: IUSER1_RECEIVED messages with size 0.
    size_t emptyUser = 0;
    // The default err of 1 is the success status, so Has(msg) does not match a message that
    // reported an error. To look for a failure, pass its exact code.
    bool Has(int msg, int err = 1) const {
        for (const Event &e : events)
            if (e.msg == msg && e.err == err) return true;
        return false;
    }
    // Returns the first match whatever its err. The pointer goes into events, so it is good only
    // until the next pump or clear changes that vector.
    const Event *Find(int msg) const {
        for (const Event &e : events)
            if (e.msg == msg) return &e;
        return nullptr;
    }
};

int OnCommand(HINET h, int cmd, uint32_t id, int, uint32_t n, tagPARAMETER *p, uint32_t xs, void *x, void *user);
int OnResponse(HINET h, int cmd, uint32_t id, int, int status, uint32_t n, tagPARAMETER *p, uint32_t xs, void *x,
               void *user);

// The single network callback for all handles of a peer. The server and the connections it accepts
// share one user pointer, so their events land in one list and differ only by h.
int OnNet(HINET h, int msg, int err, void *buf, uint32_t size, void *user) {
    auto *peer = static_cast<Peer *>(user);
    if (peer->quiet && (msg == IUSER1_RECEIVED || msg == IDATA_START)) {
        // The comparison adds 1 or 0: an IUSER1_RECEIVED of size 0 counts, while an IDATA_START or
        // a non-empty message is dropped uncounted.
        peer->emptyUser += msg == IUSER1_RECEIVED && size == 0;
        return 1;
    }
    Event e{h, msg, err, {}, size};
    if (msg == IIMAGE_RECEIVED && buf && err == 1) {
        auto *bmp = static_cast<struct_YORL_Bitmap *>(buf);
        if (peer->takeImage) {
            // Taking the image means copying the record and zeroing the original while still
            // inside the callback. Without the memset both the library and the test would hold the
            // same pixels, and both would free them.
            peer->image = *bmp;
            memset(bmp, 0, sizeof *bmp);
        }
    } else if (buf && size && msg != ISOUND_RECEIVED) {
        e.data.assign(static_cast<uint8_t *>(buf), static_cast<uint8_t *>(buf) + size);
    } else if (buf && msg == ISOUND_RECEIVED) {
        e.data.assign(static_cast<uint8_t *>(buf), static_cast<uint8_t *>(buf) + size);
    }
    peer->events.push_back(std::move(e));
    // Accepting happens inside the request callback, after the event is stored. The new handle
    // gets the same callback and user pointer, and its command and response callbacks are set
    // before control goes back to the library.
    if (msg == ICONNECT_REQUEST && peer->accept) {
        HINET c = 0;
        if (Y_InetAcceptConnect(h, &c, OnNet, user) == 1) {
            peer->accepted = c;
            Y_InetSetCommandCallback(c, OnCommand, user);
            Y_InetSetResponseCallback(c, OnResponse, user);
        }
    }
    return 1;
}

// Copies what the callback was given. A numeric parameter still adds an empty entry to bytes, so
// that one index serves both lists: if params[7] is a text, its bytes are in bytes[7].
void Keep(Command &c, uint32_t n, const tagPARAMETER *p, uint32_t xs, const void *x) {
    c.params.assign(p, p + n);
    for (uint32_t i = 0; i < n; ++i) {
        if (p[i].uType == PARAM_TYPE_STRING || p[i].uType == PARAM_TYPE_USTRING) {
            const auto *b = static_cast<const uint8_t *>(p[i].u.pValue);
            c.bytes.emplace_back(b, b + p[i].uLength);
        } else {
            c.bytes.emplace_back();
        }
    }
    if (xs) c.extra.assign(static_cast<const uint8_t *>(x), static_cast<const uint8_t *>(x) + xs);
}

int OnCommand(HINET h, int cmd, uint32_t id, int, uint32_t n, tagPARAMETER *p, uint32_t xs, void *x, void *user) {
    Command c{h, cmd, id, 0, {}, {}, {}};
    Keep(c, n, p, xs, x);
    static_cast<Peer *>(user)->commands.push_back(std::move(c));
    return 1;
}

int OnResponse(HINET h, int cmd, uint32_t id, int, int status, uint32_t n, tagPARAMETER *p, uint32_t xs, void *x,
               void *user) {
    Command c{h, cmd, id, status, {}, {}, {}};
    Keep(c, n, p, xs, x);
    static_cast<Peer *>(user)->commands.push_back(std::move(c));
    return 1;
}

// Pumps this thread's messages until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()> &done, int ms = 5000) {
    // A lambda without captures converts to the plain function pointer the pump takes, and the
    // std::function travels through the void pointer. It stays alive because the pump call ends
    // before this function does.
    auto fn = [](void *p) -> BOOL { return (*static_cast<const std::function<bool()> *>(p))() ? TRUE : FALSE; };
    return YxTestPumpMessages(fn, const_cast<std::function<bool()> *>(&done), static_cast<DWORD>(ms)) != 0;
}

// Asks twice: a null buffer yields the needed size, then the second call fills the string and n is
// read again for the final length. A refused call gives "?", which differs from the empty string
// of a name that has not arrived yet.
std::string Text(HINET h, int kind) {
    uint32_t n = 0;
    if (Y_InetGetHostName(h, nullptr, kind, &n) != 1) return "?";
    std::string s(n, '\0');
    if (Y_InetGetHostName(h, s.data(), kind, &n) != 1) return "?";
    s.resize(n);
    return s;
}

// YX_NET_SCRIPTS is the directory in which the tests look for hostile_peer.py and wire_proxy.py.
std::string Here() { return YX_NET_SCRIPTS; }

class Net : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(Y_InetStartUp(), 1);
        // Port 0 lets the system pick a free port, so runs side by side do not collide. The number
        // is then read back from the server handle.
        ASSERT_EQ(Y_InetServerInit(0, &server, OnNet, &srv), 1);
        port = std::stoi(Text(server, HOST_NAME_PORT));
        ASSERT_GT(port, 0);
    }
    void TearDown() override {
        // Closing goes by the pair of callback and user pointer: &srv covers the server and what
        // it accepted, &cli the client. It comes before the bitmap is freed and before the peers
        // are destroyed, since OnNet writes into them.
        Y_InetCloseByCallback(OnNet, &srv, 0);
        Y_InetCloseByCallback(OnNet, &cli, 0);
        if (srv.takeImage) Y_FreeBitmap(&srv.image);
        EXPECT_EQ(Y_InetShutDown(), 1);
    }
    // a client connected to the server, both ends ready
    void Connect() {
        ASSERT_EQ(Y_InetConnect(nullptr, port, &client, OnNet, &cli), 1);
        Y_InetSetCommandCallback(client, OnCommand, &cli);
        Y_InetSetResponseCallback(client, OnResponse, &cli);
        ASSERT_TRUE(PumpUntil([&] { return cli.Has(ICONNECT) && srv.accepted; }));
    }
    Peer srv, cli;
    HINET server = 0, client = 0;
    int port = 0;
};

TEST_F(Net, ConnectAcceptAndCloseReportBothEnds) {
    Connect();
    // the handles fit 16 bits, are not 0 and differ
    EXPECT_NE(client, 0);
    EXPECT_NE(srv.accepted, client);
    EXPECT_TRUE(srv.Has(ICONNECT_REQUEST));
    // the description is the peer's own name, sent at connect
    char name[256] = {};
    // One byte less than the buffer keeps the last zero in place, as gethostname need not
    // terminate a name it had to cut.
    gethostname(name, sizeof name - 1);
    ASSERT_TRUE(PumpUntil([&] { return Text(srv.accepted, HOST_NAME_DESCRP) == name; }));
    EXPECT_EQ(Text(client, HOST_NAME_IP), "127.0.0.1");
    EXPECT_EQ(Text(client, HOST_NAME_PORT), std::to_string(port));
    // Kind 3 is not a known name kind. -13 is the status these tests expect for refused arguments
    // and for handles that are no longer valid.
    EXPECT_EQ(Y_InetGetHostName(client, nullptr, 3, nullptr), -13);

    // a graceful close reports ICLOSE on both ends; the number is then refused
    ASSERT_EQ(Y_InetClose(client, 1), 1);
    ASSERT_TRUE(PumpUntil([&] { return cli.Has(ICLOSE) && srv.Has(ICLOSE); }));
    uint32_t q;
    EXPECT_EQ(Y_InetGetQueueSize(client, &q), -13);
    // a new connection in the same slot gets another number
    HINET old = client;
    ASSERT_EQ(Y_InetConnect("127.0.0.1", port, &client, OnNet, &cli), 1);
    EXPECT_NE(client, old);
    // The stale number must be refused even though its slot is in use again; otherwise this call
    // would close the new connection.
    EXPECT_EQ(Y_InetClose(old, 0), -13);
}

TEST_F(Net, UserDataArrivesWithItsTypeAndSize) {
    Connect();
    // An odd length, 3145745 bytes, so the end does not fall on a round block size. i * 7 alone
    // repeats every 256 bytes; the shifted term adds 1 every 2048, so byte 0 is 0 and byte 2048 is
    // 1, and swapped or repeated blocks show up.
    std::vector<uint8_t> big(3 * 1024 * 1024 + 17);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7 + (i >> 11));
    const struct {
        int type;
        std::vector<uint8_t> bytes;
    } kCases[] = {{INETDATA_USER1, {1, 2, 3}}, {INETDATA_USER4, {}}, {INETDATA_USER2, big}};
    for (const auto &c : kCases) {
        uint32_t n = static_cast<uint32_t>(c.bytes.size());
        ASSERT_EQ(Y_InetSendData(client, c.bytes.data(), &n, c.type), 1);
    }
    // The large USER2 payload is sent last and data arrives in sending order, so waiting for it is
    // enough to have all three.
    ASSERT_TRUE(PumpUntil([&] { return srv.Has(IUSER2_RECEIVED); }));
    std::vector<const Event *> got;
    for (const Event &e : srv.events)
        if (e.msg >= IUSER1_RECEIVED) got.push_back(&e);
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The message number of user data is its type plus 8.
        EXPECT_EQ(got[i]->msg, kCases[i].type + 8);
        EXPECT_EQ(got[i]->size, kCases[i].bytes.size());
        EXPECT_EQ(got[i]->data, kCases[i].bytes);
    }
    // the big frame was announced and reported while it arrived
    EXPECT_TRUE(srv.Has(IDATA_START));
    EXPECT_TRUE(srv.Has(IDATA_RECEIVING));
    EXPECT_TRUE(cli.Has(IDATA_SENT));
    // Starts at 1 so that a call which leaves q untouched cannot pass for an empty queue.
    uint32_t q = 1;
    ASSERT_TRUE(PumpUntil([&] { return Y_InetGetQueueSize(client, &q) == 1 && q == 0; }));

    // sound, command and response types are not plain data; neither is an unknown one
    uint32_t n = 1;
    for (int t : {INETDATA_SOUND, INETDATA_COMMAND, INETDATA_RESPONSE, 9, -1})
        EXPECT_EQ(Y_InetSendData(client, big.data(), &n, t), -13) << t;
    // a server number sends nothing
    EXPECT_EQ(Y_InetSendData(server, big.data(), &n, INETDATA_USER1), INET_ERROR_NOT_CONNECTED);
}

TEST_F(Net, QueueSizeAndClear) {
    Connect();
    // Nothing pumps messages between these sends and the size query, and the exact total below
    // holds only while no byte has left the queue.
    std::vector<uint8_t> piece(1 << 20, 0x5A);
    for (int i = 0; i < 8; ++i) {
        uint32_t n = static_cast<uint32_t>(piece.size());
        ASSERT_EQ(Y_InetSendData(client, piece.data(), &n, INETDATA_USER1), 1);
    }
    uint32_t q = 0;
    ASSERT_EQ(Y_InetGetQueueSize(client, &q), 1);
    // Each frame costs 20 bytes on top of its payload: 8 * (1048576 + 20) = 8388768.
    EXPECT_EQ(q, 8u * (piece.size() + 20));
    ASSERT_EQ(Y_InetClearQueue(client), 1);
    ASSERT_EQ(Y_InetGetQueueSize(client, &q), 1);
    EXPECT_EQ(q, 0u);
    // A wait that is meant to fail: it uses up its full 300 ms to show that none of the cleared
    // frames arrives.
    ASSERT_FALSE(PumpUntil([&] { return srv.Has(IUSER1_RECEIVED); }, 300));
}

TEST_F(Net, ImageArrivesAsARecordFreedUnlessTaken) {
    Connect();
    struct_YORL_Bitmap src;
    ASSERT_EQ(Y_CreateBitmap(&src, ALLOC_MAPPED, 19, 11, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0), 1);
    // The channels peak at 234, 230 and 243, so none wraps past 255. They follow x, y and x ^ y,
    // so shifted pixels, swapped axes or swapped channels change the colours.
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 19; ++x) Y_PutPixelColor(&src, y, x, RGB(x * 13, y * 23, (x ^ y) * 9));
    srv.takeImage = true;
    uint32_t n = 0;
    ASSERT_EQ(Y_InetSendBitmap(client, &src, FILE_TIF, 24, 0, &n), 1);
    // n comes back as the size sent. The payload is a whole TIFF file, so it must be larger than
    // the 19 * 11 * 3 = 627 bytes of bare pixels.
    EXPECT_GT(n, 19u * 11u * 3u);
    ASSERT_TRUE(PumpUntil([&] { return srv.Has(IIMAGE_RECEIVED); }));
    ASSERT_EQ(srv.image.nWidth, 19);
    ASSERT_EQ(srv.image.nHeight, 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 19; ++x)
            ASSERT_EQ(Y_GetPixelColor(&srv.image, y, x), Y_GetPixelColor(&src, y, x)) << x << "," << y;

    // the magnifier colours: the pixels under the set bits of the rows
    const uint8_t mask[2 * 3] = {0x80, 0x00, 0x20, 0x00, 0x01, 0x00};
    uint32_t need = 0;
    // With no colour buffer the call only reports the room needed: three set bits at 4 bytes each,
    // 12 in all. The last two arguments are the first and last row, both included.
    ASSERT_EQ(Y_InetMagGlassColors(&src, &need, nullptr, mask, 4, 5), 1);
    ASSERT_EQ(need, 3u * 4u);
    uint32_t colors[3];
    // Room for two colours where three are needed: the call is refused, not cut short.
    uint32_t small = 8;
    EXPECT_EQ(Y_InetMagGlassColors(&src, &small, colors, mask, 4, 5), -13);
    ASSERT_EQ(Y_InetMagGlassColors(&src, &need, colors, mask, 4, 5), 1);
    EXPECT_EQ(colors[0], Y_GetPixelColor(&src, 4, 0));
    EXPECT_EQ(colors[1], Y_GetPixelColor(&src, 4, 18));
    EXPECT_EQ(colors[2], Y_GetPixelColor(&src, 5, 15));
    // The image has rows 0 to 10, so a last row of 11 is refused even when only the size is asked
    // for.
    EXPECT_EQ(Y_InetMagGlassColors(&src, &need, nullptr, mask, 4, 11), -13);
    Y_FreeBitmap(&src);

    // a payload that is no image reports the file engine's status
    uint32_t three = 3;
    ASSERT_EQ(Y_InetSendData(client, "abc", &three, INETDATA_IMAGE), 1);
    // The good image from before is still in the list, so the search goes on to one with an err
    // other than 1. The exact failure code is left open.
    ASSERT_TRUE(PumpUntil([&] {
        for (const Event &e : srv.events)
            if (e.msg == IIMAGE_RECEIVED && e.err != 1) return true;
        return false;
    }));
}

// A mono 8 kHz 16-bit WAV file of n samples.
std::vector<uint8_t> Wav(uint32_t n) {
    std::vector<uint8_t> v;
    // Writes the low byte first, as WAV requires: 8000 in 4 bytes becomes 40 1F 00 00.
    auto put = [&](uint32_t x, int bytes) {
        for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
    };
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: the 44-byte header minus 8, plus 2 bytes per
    // sample. For 8000 samples that is 16036 in a file of 16044 bytes.
    put(36 + 2 * n, 4);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The format chunk in order: length 16, PCM, one channel, 8000 samples and 16000 bytes a
    // second, 2 bytes per sample frame, 16 bits.
    put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(16000, 4), put(2, 2), put(16, 2);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    put(2 * n, 4);
    // A sawtooth of 40 samples, 200 Hz, from -16000 up to 15200. The sum is unsigned and wraps for
    // the lower half; the cast to int16_t brings the negative value back.
    for (uint32_t i = 0; i < n; ++i) put(uint16_t(int16_t((i % 40) * 800 - 16000)), 2);
    return v;
}

TEST_F(Net, MediaArriveAsAMediaHandle) {
    Connect();
    const std::vector<uint8_t> wav = Wav(8000);
    uint32_t n = static_cast<uint32_t>(wav.size());
    ASSERT_EQ(Y_InetSendMMData(client, wav.data(), &n), 1);
    // Three bytes that are no media file. The message must still come, with a negative err, so the
    // wait counts two messages instead of using Has, which would stop at the first.
    n = 3;
    ASSERT_EQ(Y_InetSendMMData(client, "abc", &n), 1);
    ASSERT_TRUE(PumpUntil([&] {
        int k = 0;
        for (const Event &e : srv.events) k += e.msg == IMMEDIA_RECEIVED;
        return k == 2;
    }));
    std::vector<const Event *> got;
    for (const Event &e : srv.events)
        if (e.msg == IMMEDIA_RECEIVED) got.push_back(&e);
    ASSERT_EQ(got[0]->err, 1);
    ASSERT_EQ(got[0]->size, static_cast<uint32_t>(YX_MEDIA_HANDLE_SIZE));
    uint32_t flags;
    // data is a plain byte copy made during the callback, so the flags are copied out by offset.
    // Pointers inside this copied handle must not be followed once the library has freed it.
    memcpy(&flags, got[0]->data.data() + YX_MMH_FLAGS, 4);
    EXPECT_EQ(flags & 1, 1u); // loaded, and freed by the library after the callback
    EXPECT_LT(got[1]->err, 0);
}

TEST_F(Net, SoundArrivesAsFormatHeaderAndSamples) {
    Connect();
    const struct {
        uint16_t tag;
        std::vector<uint8_t> extra;
    } kCases[] = {{1, {}}, {2, {7, 8, 9, 10}}};
    std::vector<uint8_t> samples(4000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 31);
    for (const auto &c : kCases) {
        // Without this, the second round would find the sound event of the first at once and
        // compare against the wrong format.
        srv.events.clear();
        uint8_t fmt[18 + 4] = {};
        fmt[0] = uint8_t(c.tag);
        fmt[2] = 2;                                    // channels
        fmt[4] = 0x44, fmt[5] = 0xAC;                  // 44100
        fmt[12] = 4, fmt[14] = 16;                     // align, bits
        // The last field of the 18-byte format header says how many extra bytes follow it. In the
        // second case that is 4, so the header grows to 22 bytes.
        fmt[16] = uint8_t(c.extra.size());
        if (!c.extra.empty()) memcpy(fmt + 18, c.extra.data(), c.extra.size());
        tagYXWAVEHDR hdr{};
        hdr.lpData = reinterpret_cast<char *>(samples.data());
        hdr.dwBufferLength = hdr.dwBytesRecorded = static_cast<uint32_t>(samples.size());
        ASSERT_EQ(Y_InetSendSound(client, fmt, &hdr, nullptr), 1);
        ASSERT_TRUE(PumpUntil([&] { return srv.Has(ISOUND_RECEIVED); }));
        const Event *e = srv.Find(ISOUND_RECEIVED);
        const size_t fs = 18 + c.extra.size();
        // The message is one block: format header with its extra bytes, then the wave header, then
        // the samples. The wave header starts at offset 18 or 22, hence the memcpy below.
        ASSERT_EQ(e->data.size(), fs + sizeof(tagYXWAVEHDR) + samples.size());
        EXPECT_EQ(0, memcmp(e->data.data(), fmt, fs));
        tagYXWAVEHDR got;
        memcpy(&got, e->data.data() + fs, sizeof got);
        EXPECT_EQ(got.dwBytesRecorded, samples.size());
        EXPECT_EQ(0, memcmp(e->data.data() + fs + sizeof got, samples.data(), samples.size()));
    }
    tagYXWAVEHDR lie{};
    uint8_t fmt[18] = {1};
    lie.lpData = reinterpret_cast<char *>(samples.data());
    lie.dwBufferLength = 4;
    // Claims 5 recorded bytes in a buffer of 4. The sender must refuse this, as sending it would
    // read past the buffer.
    lie.dwBytesRecorded = 5;
    EXPECT_EQ(Y_InetSendSound(client, fmt, &lie, nullptr), -13);
}

TEST_F(Net, CommandsAndResponsesCarryTypedParameters) {
    Connect();
    uint32_t count = 0;
    tagPARAMETER *params = nullptr;
    const uint8_t blob[5] = {0, 1, 2, 254, 255};
    // One letter for each parameter, but p takes two arguments, a length and a pointer, so ten
    // values follow for nine letters.
    ASSERT_EQ(Y_InetGetParameters(&count, &params, "ducblwhsp", -7, 4000000000u, -3, 250, 123456, 65535, -32768,
                                  "text", 5u, blob),
              1);
    ASSERT_EQ(count, 9u);
    // An unknown letter is refused. count and params are used again below, so the failed call must
    // leave them as they were.
    EXPECT_EQ(Y_InetGetParameters(&count, &params, "x"), -13);
    HINETPACKET pk = nullptr;
    const char extra[] = "extra";
    ASSERT_EQ(Y_InetCreatePacketFromParams(&pk, 5, extra, count, params), 1);
    // Freed before the packet is used, which holds only if the packet has its own copy of the
    // parameters.
    ASSERT_EQ(Y_InetFreeParameters(params, count), 1);
    ASSERT_EQ(Y_InetSendCmd(client, INETCMD_USER_CUSTOM, 77, pk), 1);
    ASSERT_EQ(Y_InetSendRsp(srv.accepted, INETCMD_USER_REG, 78, pk, -5), 1);
    // The packet goes out twice, as a command and as a response, and is freed before any message
    // is pumped. Sending must therefore neither consume it nor depend on it later.
    ASSERT_EQ(Y_InetFreePacket(pk), 1);
    EXPECT_EQ(Y_InetFreePacket(pk), -13);
    EXPECT_EQ(Y_InetSendCmd(client, 1, 1, pk), -13);

    ASSERT_TRUE(PumpUntil([&] { return srv.commands.size() == 1 && cli.commands.size() == 1; }));
    for (const Command *c : {&srv.commands[0], &cli.commands[0]}) {
        ASSERT_EQ(c->params.size(), 9u);
        // Type numbers in the order of the format letters: s is type 4 but stands at index 7,
        // after l, w and h with 5, 6 and 7.
        const uint32_t types[9] = {0, 1, 2, 3, 5, 6, 7, 4, 8};
        for (int i = 0; i < 9; ++i) EXPECT_EQ(c->params[i].uType, types[i]) << i;
        EXPECT_EQ(c->params[0].u.nValue, -7);
        EXPECT_EQ(c->params[1].u.uValue, 4000000000u);
        EXPECT_EQ(c->params[2].u.nValue, -3);
        EXPECT_EQ(c->params[3].u.uValue, 250u);
        EXPECT_EQ(c->params[4].u.nValue, 123456);
        EXPECT_EQ(c->params[5].u.uValue, 65535u);
        EXPECT_EQ(c->params[6].u.nValue, -32768);
        // A text travels with its terminating zero; the byte string after it has just the length
        // it was given.
        EXPECT_EQ(c->bytes[7], std::vector<uint8_t>({'t', 'e', 'x', 't', 0}));
        EXPECT_EQ(c->bytes[8], std::vector<uint8_t>(blob, blob + 5));
        EXPECT_EQ(c->extra, std::vector<uint8_t>(extra, extra + 5));
    }
    EXPECT_EQ(srv.commands[0].cmd, INETCMD_USER_CUSTOM);
    EXPECT_EQ(srv.commands[0].id, 77u);
    EXPECT_EQ(cli.commands[0].cmd, INETCMD_USER_REG);
    EXPECT_EQ(cli.commands[0].status, -5);
}

TEST_F(Net, RemoteDisplayCommandsCarryTheirArguments) {
    Connect();
    // No terminating zero, so the calls below must go by the length passed beside the pointer.
    const char x[2] = {'x', 'y'};
    HINET c = client;
    ASSERT_EQ(Y_InetSendLoadCmd(c, 1, "a.tif", 24, 1, 3), 1);
    // The null name still takes its place as a text parameter and arrives as an empty string.
    ASSERT_EQ(Y_InetSendSaveCmd(c, 2, nullptr, 9, FILE_PNG, 8, 50, 4), 1);
    ASSERT_EQ(Y_InetSendCreateWinCmd(c, 3, "cls", "win", 0x10, 1, 2, 3, 4, 5), 1);
    ASSERT_EQ(Y_InetSendSizeWinCmd(c, 4, 6, 7, 8, 9, 10), 1);
    ASSERT_EQ(Y_InetSendCloseWinCmd(c, 5, 6), 1);
    ASSERT_EQ(Y_InetSendShowWinCmd(c, 6, 6, 5), 1);
    ASSERT_EQ(Y_InetSendSetRectCmd(c, 7, 6, DISPLAY_RECT_DSTCLIP, -1, -2, 30, 40), 1);
    ASSERT_EQ(Y_InetSendAttachBitmapCmd(c, 8, 11, 6), 1);
    ASSERT_EQ(Y_InetSendFreeBitmapCmd(c, 9, 11), 1);
    ASSERT_EQ(Y_InetSendMagGlassCmd(c, 10, 11, 2, x, 3, 4), 1);
    ASSERT_EQ(Y_InetSendLoadRsp(c, 11, 12, 2, x, 1), 1);
    ASSERT_EQ(Y_InetSendCreateWinRsp(c, 12, 13, 0, nullptr, -2), 1);
    ASSERT_EQ(Y_InetSendSetRectRsp(c, 13, 2, x, 1), 1);
    ASSERT_EQ(Y_InetSendMagGlassRsp(c, 14, 2, x, 1, x, 0, 0, 0, nullptr, 1), 1);
    // The last four calls are responses sent by the client. They reach the server side through
    // OnResponse, which fills the same list, so all 14 are counted together.
    ASSERT_TRUE(PumpUntil([&] { return srv.commands.size() == 14; }));
    struct Want {
        int cmd;
        std::vector<int32_t> numbers; // numeric parameters in order
        std::vector<std::string> texts;
        int status;
        size_t extra;
    };
    const Want kWant[] = {
        {INETCMD_LOAD, {24, 1, 3}, {"a.tif"}, 0, 0},
        {INETCMD_SAVE, {9, FILE_PNG, 8, 50, 4}, {""}, 0, 0},
        {INETCMD_CREATE_WIN, {0x10, 1, 2, 3, 4, 5}, {"cls", "win"}, 0, 0},
        {INETCMD_SIZE_WIN, {6, 7, 8, 9, 10}, {}, 0, 0},
        {INETCMD_CLOSE_WIN, {6}, {}, 0, 0},
        {INETCMD_SHOW_WIN, {6, 5}, {}, 0, 0},
        {INETCMD_SET_RECT, {6, DISPLAY_RECT_DSTCLIP, -1, -2, 30, 40}, {}, 0, 0},
        {INETCMD_ATTACH_BITMAP, {11, 6}, {}, 0, 0},
        {INETCMD_FREE_BITMAP, {11}, {}, 0, 0},
        {INETCMD_GET_MAGGLASS_DATA, {11, 3, 4}, {"xy"}, 0, 0},
        {INETCMD_LOAD, {12}, {}, 1, 2},
        {INETCMD_CREATE_WIN, {13}, {}, -2, 0},
        {INETCMD_SET_RECT, {}, {}, 1, 2},
        {INETCMD_GET_MAGGLASS_DATA, {0, 0}, {"xy", "x"}, 1, 0},
    };
    for (size_t i = 0; i < 14; ++i) {
        const Command &got = srv.commands[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(got.cmd, kWant[i].cmd);
        EXPECT_EQ(got.id, i + 1);
        EXPECT_EQ(got.status, kWant[i].status);
        EXPECT_EQ(got.extra.size(), kWant[i].extra);
        // Numbers and texts are gathered separately, so the order within each kind is checked but
        // not how the two are interleaved. A STRING is read up to its zero, a USTRING by its
        // length.
        std::vector<int32_t> numbers;
        std::vector<std::string> texts;
        for (size_t k = 0; k < got.params.size(); ++k) {
            if (got.params[k].uType == PARAM_TYPE_STRING)
                texts.emplace_back(reinterpret_cast<const char *>(got.bytes[k].data()));
            else if (got.params[k].uType == PARAM_TYPE_USTRING)
                texts.emplace_back(got.bytes[k].begin(), got.bytes[k].end());
            else
                numbers.push_back(got.params[k].u.nValue);
        }
        EXPECT_EQ(numbers, kWant[i].numbers);
        EXPECT_EQ(texts, kWant[i].texts);
    }
}

TEST_F(Net, WithoutAutomaticProcessingTheBytesWaitForReadData) {
    Connect();
    // the hello is parsed first; then the bytes stay unframed
    ASSERT_TRUE(PumpUntil([&] { return Text(srv.accepted, HOST_NAME_DESCRP) != ""; }));
    // Has to come before the raw bytes are sent, or they would be taken for the start of a frame.
    ASSERT_EQ(Y_InetAutoProcess(srv.accepted, 0), 1);
    uint32_t n = 6;
    ASSERT_EQ(Y_InetSendRawData(client, "raw!!\n", &n), 1);
    ASSERT_TRUE(PumpUntil([&] { return srv.Has(IDATA_READY); }));
    char buf[16] = {};
    // Goes in as the room in buf and comes back as the number of bytes read.
    uint32_t got = sizeof buf;
    ASSERT_EQ(Y_InetReadData(srv.accepted, buf, &got), 1);
    EXPECT_EQ(std::string(buf, got), "raw!!\n");
    EXPECT_FALSE(srv.Has(IUSER1_RECEIVED));
}

TEST_F(Net, ASetMaximumCutsOffALongerFrame) {
    Connect();
    // The limit is inclusive and counts the payload alone: 100 bytes pass although their frame is
    // 20 bytes longer, and 101 are cut off.
    ASSERT_EQ(Y_InetSetMaxLength(srv.accepted, 100), 1);
    uint64_t max = 0;
    ASSERT_EQ(Y_InetGetMaxLength(srv.accepted, &max), 1);
    EXPECT_EQ(max, 100u);
    std::vector<uint8_t> bytes(101, 1);
    uint32_t n = 100;
    ASSERT_EQ(Y_InetSendData(client, bytes.data(), &n, INETDATA_USER1), 1);
    ASSERT_TRUE(PumpUntil([&] { return srv.Has(IUSER1_RECEIVED); }));
    n = 101;
    ASSERT_EQ(Y_InetSendData(client, bytes.data(), &n, INETDATA_USER1), 1);
    ASSERT_TRUE(PumpUntil([&] { return srv.Has(ICLOSE) && cli.Has(ICLOSE); }));
    // The error comes with the announcement of the frame, so the length is judged before the
    // payload is taken in.
    EXPECT_TRUE(srv.Has(IDATA_START, INET_ERROR_PROTOCOL));
}

TEST_F(Net, ClosingByCallbackKeepsOtherOwners) {
    Connect();
    Peer other;
    HINET second = 0;
    ASSERT_EQ(Y_InetConnect(nullptr, port, &second, OnNet, &other), 1);
    ASSERT_TRUE(PumpUntil([&] { return other.Has(ICONNECT); }));
    // Both clients use the function OnNet and differ only in the user pointer, so this shows that
    // an owner is the pair, not the callback alone.
    ASSERT_EQ(Y_InetCloseByCallback(OnNet, &cli, 0), 1);
    uint32_t q;
    EXPECT_EQ(Y_InetGetQueueSize(client, &q), -13);
    EXPECT_EQ(Y_InetGetQueueSize(second, &q), 1);
    // the server and what it accepted belong to another owner and stay
    EXPECT_EQ(Y_InetGetQueueSize(server, &q), 1);
    // other is local to this test and unknown to TearDown, so its connection must be closed before
    // it goes out of scope.
    Y_InetCloseByCallback(OnNet, &other, 0);
}

// ---- hostile peers and the wire ------------------------------------------

long RssKiB() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

TEST_F(Net, HostilePeersAreCutOffWithAnError) {
    const struct {
        const char *name;
        int msg; // the message that reports the error (-1: only the close)
    } kCases[] = {
        {"huge", IDATA_START},           {"extra", ISOUND_RECEIVED}, {"recorded", ISOUND_RECEIVED},
        {"truncated", IDATA_RECEIVING}, {"params", IDATA_RECEIVING}, {"magic", IDATA_RECEIVING},
        {"empty", -1},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        srv.events.clear();
        srv.accepted = 0;
        // A million stored events would themselves fill the memory that is measured below, so the
        // flood is only counted. ICLOSE is still recorded and ends the wait.
        srv.quiet = c.msg < 0;
        const long before = RssKiB();
        // Run in the background so that system returns at once and this thread can pump messages
        // for the peer. The 0 checked below therefore says nothing of how the script itself ends.
        const std::string cmd = "/usr/bin/python3 " + Here() + "/hostile_peer.py " + std::to_string(port) + " " +
                                c.name + " &";
        ASSERT_EQ(system(cmd.c_str()), 0);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(PumpUntil([&] { return srv.Has(ICLOSE); }, 20000));
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (c.msg >= 0) {
            EXPECT_TRUE(srv.Has(c.msg, INET_ERROR_PROTOCOL));
            EXPECT_LT(ms, 5000); // within a second on a quiet machine
        } else {
            // a million empty frames are a million empty messages, and no more memory
            EXPECT_EQ(srv.emptyUser, 1000000u);
            EXPECT_FALSE(srv.Has(IDATA_RECEIVING, INET_ERROR_PROTOCOL));
        }
        // Growth must stay under 64 MiB in each case, so memory may follow neither an announced
        // length nor the number of frames.
        EXPECT_LT(RssKiB() - before, 64 * 1024);
    }
}

TEST_F(Net, TheWireIsTheFramingOfTheHeader) {
    const std::string out = flttest::TempDir("net_wire") + "/wire";
    const std::string cmd = "/usr/bin/python3 " + Here() + "/wire_proxy.py " + std::to_string(port) + " " + out;
    // The client goes through the proxy, which prints its port first. fscanf blocks until that
    // number is there, and the rest of the output is kept for the report at the end.
    FILE *proxy = popen(cmd.c_str(), "r");
    ASSERT_NE(proxy, nullptr);
    int proxyPort = 0;
    ASSERT_EQ(fscanf(proxy, "%d", &proxyPort), 1);
    ASSERT_EQ(Y_InetConnect(nullptr, proxyPort, &client, OnNet, &cli), 1);
    // Only a response travels to the client in this test, so no command callback is set here.
    Y_InetSetResponseCallback(client, OnResponse, &cli);
    ASSERT_TRUE(PumpUntil([&] { return cli.Has(ICONNECT) && srv.accepted; }));

    struct_YORL_Bitmap src;
    ASSERT_EQ(Y_CreateBitmap(&src, ALLOC_MAPPED, 23, 7, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0), 1);
    Y_FillBitmap(&src, RGB(10, 200, 30));
    ASSERT_EQ(Y_InetSendBitmap(client, &src, FILE_TIF, 24, 0, nullptr), 1);
    Y_FreeBitmap(&src);
    uint32_t n = 4;
    ASSERT_EQ(Y_InetSendData(client, "user", &n, INETDATA_USER3), 1);
    // PCM, one channel, and 0x1F40 = 8000 as the rate, low byte first. With three 2-byte samples
    // this gives the rate=8000 and recorded=6 looked for in the report.
    uint8_t fmt[18] = {1, 0, 1, 0, 0x40, 0x1F};
    int16_t samples[3] = {1, -1, 300};
    tagYXWAVEHDR hdr{};
    hdr.lpData = reinterpret_cast<char *>(samples);
    hdr.dwBufferLength = hdr.dwBytesRecorded = sizeof samples;
    ASSERT_EQ(Y_InetSendSound(client, fmt, &hdr, nullptr), 1);
    ASSERT_EQ(Y_InetSendLoadCmd(client, 5, "f.tif", 8, 0, 3), 1);
    ASSERT_EQ(Y_InetSendSaveRsp(srv.accepted, 6, 2, "ok", -4), 1);
    ASSERT_TRUE(PumpUntil([&] {
        return srv.Has(IIMAGE_RECEIVED) && srv.Has(ISOUND_RECEIVED) && srv.commands.size() == 1 &&
               cli.commands.size() == 1;
    }));
    // The connection is closed at both ends before the report is read: the fgets loop blocks
    // without pumping until the proxy ends its output.
    ASSERT_EQ(Y_InetClose(client, 1), 1);
    ASSERT_TRUE(PumpUntil([&] { return srv.Has(ICLOSE) && cli.Has(ICLOSE); }));

    std::string report;
    char line[512];
    while (fgets(line, sizeof line, proxy)) report += line;
    // pclose waits for the script and returns its exit status, so a failure inside the proxy fails
    // the test and prints what it reported.
    ASSERT_EQ(pclose(proxy), 0) << report;
    // every byte of both directions belongs to a frame, the payloads read as written
    EXPECT_NE(report.find("a->b hello data:0 data:5 data:2 command:0"), std::string::npos) << report;
    // The client's frames are listed in sending order: image, user data, sound, command. The other
    // direction carries just the save response after its hello.
    EXPECT_NE(report.find("b->a hello response:1"), std::string::npos) << report;
    EXPECT_NE(report.find("sound tag=1 channels=1 rate=8000 recorded=6"), std::string::npos) << report;
    EXPECT_NE(report.find("identify: TIFF 23x7"), std::string::npos) << report;
}

} // namespace
