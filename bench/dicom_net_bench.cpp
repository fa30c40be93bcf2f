// P-DATA-TF PDUs of 16 KB through the connection's send queue and PDU
// reassembly, requester and acceptor on one thread driven by the message
// loop, next to the physical limit: a plain blocking send and recv pair on
// loopback (two threads). YX_NET_BENCH_MB sets the volume (default 1024).
// Then C-STORE of 300 files of 39 KB, both directions against dcmtk: the
// receive pair (storescu to storescp, storescu to yxdicomscp) and the send
// pair (storescu to storescp, yxdicomscu to storescp), each process pinned
// to one core (the same one), TCP_NODELAY on both sides.
#include <benchmark/benchmark.h>

#include "bench_store.h"
#include "dicom_classes.h"
#include "net_classes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kPdu = 16384;

uint64_t Volume() {
    const char *e = getenv("YX_NET_BENCH_MB");
    return uint64_t(e ? atoi(e) : 1024) << 20;
}

struct Sink : YDicomNet {
    uint64_t bytes = 0;
    void OnReceive(uint16_t st, uint8_t, const uint8_t *, uint32_t n) override {
        if (!st) bytes += n;
    }
};
struct Server : YDicomNet {
    std::unique_ptr<Sink> client;
    void OnAccept(uint16_t) override {
        client = std::make_unique<Sink>();
        Accept(client.get());
    }
};
struct Source : YDicomNet {
    bool connected = false;
    void OnConnect(uint16_t st) override { connected = st == 0; }
};

void Pump() {
    MSG m;
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        GetMessageA(&m, nullptr, 0, 0);
    }
    DispatchMessageA(&m);
}

void BM_DicomNetPData16K(benchmark::State &state) {
    YDicomNet::StartUp();
    Server server;
    server.Listen("127.0.0.1", 0, 4);
    uint16_t port = 0;
    server.GetHostInfo(nullptr, &port);
    Source source;
    source.Connect(nullptr, 0, "127.0.0.1", port);
    while (!source.connected || !server.client) Pump();
    std::vector<uint8_t> pdu(kPdu);
    pdu[0] = PDU_DATA_TRANSFER;
    uint32_t body = kPdu - 6;
    pdu[2] = uint8_t(body >> 24), pdu[3] = uint8_t(body >> 16), pdu[4] = uint8_t(body >> 8), pdu[5] = uint8_t(body);
    uint32_t pdv = body - 4;
    pdu[6] = uint8_t(pdv >> 24), pdu[7] = uint8_t(pdv >> 16), pdu[8] = uint8_t(pdv >> 8), pdu[9] = uint8_t(pdv);
    pdu[10] = 1;
    const uint64_t total = Volume() / kPdu * kPdu;
    for (auto _ : state) {
        Sink &sink = *server.client;
        uint64_t start = sink.bytes, queued = 0;
        while (sink.bytes - start < total) {
            // keep about 1 MB in flight in the queue
            while (queued < total && source.GetQueueSend() < (1u << 20)) {
                source.Send(pdu.data(), kPdu);
                queued += kPdu;
            }
            Pump();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
    source.Close();
    server.Close();
}
BENCHMARK(BM_DicomNetPData16K)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both ends on one thread, like the connection pair: send 16 KB, receive it.
void BM_PlainLoopbackOneThread16K(benchmark::State &state) {
    int l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(l, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(l, 1);
    socklen_t len = sizeof a;
    getsockname(l, reinterpret_cast<sockaddr *>(&a), &len);
    int c = socket(AF_INET, SOCK_STREAM, 0);
    connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
    int s = accept(l, nullptr, nullptr);
    int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const uint64_t total = Volume() / kPdu * kPdu;
    std::vector<char> out(kPdu), in(kPdu);
    for (auto _ : state) {
        for (uint64_t done = 0; done < total; done += kPdu) {
            size_t sent = 0;
            while (sent < kPdu) sent += static_cast<size_t>(send(c, out.data() + sent, kPdu - sent, 0));
            size_t got = 0;
            while (got < kPdu) {
                ssize_t r = recv(s, in.data() + got, kPdu - got, 0);
                if (r <= 0) break;
                got += static_cast<size_t>(r);
            }
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
    close(c);
    close(s);
    close(l);
}
BENCHMARK(BM_PlainLoopbackOneThread16K)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two ends on two threads: the most loopback gives.
void BM_PlainLoopbackPair16K(benchmark::State &state) {
    int l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(l, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(l, 1);
    socklen_t len = sizeof a;
    getsockname(l, reinterpret_cast<sockaddr *>(&a), &len);
    int c = socket(AF_INET, SOCK_STREAM, 0);
    connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
    int s = accept(l, nullptr, nullptr);
    int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const uint64_t total = Volume() / kPdu * kPdu;
    std::vector<char> out(kPdu), in(kPdu);
    for (auto _ : state) {
        std::thread sender([&] {
            for (uint64_t sent = 0; sent < total; sent += kPdu) {
                size_t done = 0;
                while (done < kPdu) done += static_cast<size_t>(send(c, out.data() + done, kPdu - done, 0));
            }
        });
        uint64_t got = 0;
        while (got < total) {
            ssize_t r = recv(s, in.data(), in.size(), 0);
            if (r <= 0) break;
            got += static_cast<uint64_t>(r);
        }
        sender.join();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
    close(c);
    close(s);
    close(l);
}
BENCHMARK(BM_PlainLoopbackPair16K)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- C-STORE of many small files, both directions ---------------------------

constexpr int kSmallFiles = 300;

void SmallStore(benchmark::State &st, bool ourUser, bool ourProvider) {
    // a CT object of 128 x 150 16-bit samples: 39 KB with its header
    static benchstore::CtFiles files(150, 128, kSmallFiles, "1.2.826.0.1.3680043.9.7777.21");
    if (!files.ok) return st.SkipWithError("the source files could not be made");
    benchstore::Store(st, files.dir, files.paths, ourUser, ourProvider, std::string(), true);
    st.SetItemsProcessed(int64_t(st.iterations()) * kSmallFiles);
}

// receiving: the same user, the two providers
void BM_Receive300_Storescu_Storescp(benchmark::State &st) { SmallStore(st, false, false); }
void BM_Receive300_Storescu_OurProvider(benchmark::State &st) { SmallStore(st, false, true); }
// sending: the same provider, the two users
void BM_Send300_Storescu_Storescp(benchmark::State &st) { SmallStore(st, false, false); }
void BM_Send300_OurUser_Storescp(benchmark::State &st) { SmallStore(st, true, false); }
BENCHMARK(BM_Receive300_Storescu_Storescp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Receive300_Storescu_OurProvider)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Send300_Storescu_Storescp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Send300_OurUser_Storescp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
