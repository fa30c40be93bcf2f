// 256 MiB sent with Y_InetSendData in 1 MiB pieces from this process to a
// receiver process (this program run again) on loopback, interleaved with
// socat relaying the same volume between two loopback sockets (a writer and
// a reader thread here). Counters: MiB/s of each and their ratio. Pin the
// run to one core (taskset -c N) so that both pairs share it alike.
// YX_NET_BENCH_MB sets the volume (default 256).
#include <benchmark/benchmark.h>

#include <yx/yxnet.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Measures the throughput of a Y_Inet connection and of a socat relay in alternating passes over
// the same volume. The program starts itself again with an extra environment variable, and that
// copy becomes the receiver before main is reached. OnNet records events in a Side, and Pump runs
// the message loop until a predicate over that state holds. The receiver's one-byte answer closes
// each Y_Inet pass, and SocatPass then times its own transfer with plain sockets.
extern char **environ;

namespace {

constexpr uint32_t kPiece = 1u << 20;

// The cast comes before the shift, so large volumes don't overflow an int: 256 gives 268435456.
// The receiver inherits the variable and so arrives at the same total, which is a whole number of
// pieces.
uint64_t Volume() {
    const char *e = getenv("YX_NET_BENCH_MB");
    return uint64_t(e ? atoi(e) : 256) << 20;
}

// The wait is limited to 5 ms, so the predicate is tested again even when no message arrives.
void Pump(const std::function<bool()> &done) {
    while (!done()) {
        MSG m;
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&m);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
}

struct Side {
    uint64_t received = 0;
    bool connected = false, acked = false, closed = false;
    HINET peer = 0;
};

// Serves both ends: the receiver counts USER1 data, the sender takes USER2 data as the answer. An
// accepted connection gets the same user pointer, so its events land in the Side that the
// receiver's loop watches.
int OnNet(HINET h, int msg, int err, void *, uint32_t size, void *user) {
    auto *s = static_cast<Side *>(user);
    if (msg == ICONNECT && err == 1) s->connected = true;
    if (msg == ICONNECT_REQUEST) Y_InetAcceptConnect(h, &s->peer, OnNet, user);
    if (msg == IUSER1_RECEIVED) s->received += size;
    if (msg == IUSER2_RECEIVED) s->acked = true;
    if (msg == ICLOSE) s->closed = true;
    return 1;
}

// The receiver: prints its port, counts the bytes, answers with one byte.
int Receiver() {
    const uint64_t total = Volume();
    Side s;
    HINET server = 0;
    if (Y_InetStartUp() != 1 || Y_InetServerInit(0, &server, OnNet, &s) != 1) return 1;
    char port[16];
    uint32_t n = sizeof port;
    Y_InetGetHostName(server, port, HOST_NAME_PORT, &n);
    printf("%s\n", port);
    // Standard output is a pipe here and therefore buffered; without the flush the parent would
    // keep waiting in fscanf for the port.
    fflush(stdout);
    for (;;) {
        Pump([&] { return s.received >= total || s.closed; });
        if (s.closed) break;
        // Subtracting rather than clearing keeps bytes that already belong to the next pass.
        s.received -= total;
        uint32_t one = 1;
        Y_InetSendData(s.peer, "!", &one, INETDATA_USER2);
    }
    Y_InetShutDown();
    return 0;
}

// This initializer runs before main, so the receiver copy never gets to the benchmarks; _exit also
// skips static destructors.
const int kReceiverRan = [] {
    if (getenv("YX_NET_BENCH_RECEIVER")) _exit(Receiver());
    return 0;
}();

struct Child {
    pid_t pid = 0;
    FILE *out = nullptr;
};

Child Spawn(const std::vector<std::string> &argv, const char *env) {
    int fd[2];
    if (pipe(fd) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
    posix_spawn_file_actions_addclose(&fa, fd[0]);
    std::vector<char *> args;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char *> envs;
    for (char **e = environ; *e; ++e) envs.push_back(*e);
    // The variable goes into a copy of the environment, so this process and later children such as
    // socat don't see it.
    if (env) envs.push_back(const_cast<char *>(env));
    envs.push_back(nullptr);
    Child c;
    if (posix_spawnp(&c.pid, args[0], &fa, nullptr, args.data(), envs.data()) != 0) c.pid = 0;
    posix_spawn_file_actions_destroy(&fa);
    // With the parent's write end closed, a read reports end of file once the child is gone
    // instead of blocking.
    close(fd[1]);
    c.out = fdopen(fd[0], "r");
    return c;
}

// The port in the zeroed address is 0, so the system picks a free one, and getsockname reads it
// back.
int Listen(int *port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(s, 1);
    socklen_t l = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &l);
    *port = ntohs(a.sin_port);
    return s;
}

// Retries for about a second (500 tries, 2 ms apart) while the listener starts up. Each try takes
// a new socket, as one whose connect failed can't be relied on for another.
int ConnectTo(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    for (int tries = 0; tries < 500; ++tries) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) return s;
        close(s);
        usleep(2000);
    }
    return -1;
}

// One pass of socat: writer -> socat -> reader; seconds from the first byte
// written to the last byte read.
double SocatPass(const std::vector<uint8_t> &piece, uint64_t total) {
    int sinkPort = 0;
    int lst = Listen(&sinkPort);
    int relayPort = 0;
    close(Listen(&relayPort)); // a free port for socat to listen on
    Child socat = Spawn({"socat", "-u", "TCP-LISTEN:" + std::to_string(relayPort) + ",bind=127.0.0.1,reuseaddr",
                         "TCP:127.0.0.1:" + std::to_string(sinkPort)},
                        nullptr);
    int w = ConnectTo(relayPort);
    // socat opens its second address only after a client has reached the first, so this accept has
    // to follow ConnectTo.
    int r = accept(lst, nullptr, nullptr);
    const auto start = std::chrono::steady_clock::now();
    // Reading needs its own thread: once the socket buffers were full, a single thread would block
    // in send with nobody draining the other end.
    std::thread reader([&] {
        std::vector<char> buf(1 << 20);
        uint64_t got = 0;
        while (got < total) {
            ssize_t n = recv(r, buf.data(), buf.size(), 0);
            if (n <= 0) break;
            got += static_cast<uint64_t>(n);
        }
    });
    for (uint64_t sent = 0; sent < total; sent += piece.size()) {
        size_t off = 0;
        while (off < piece.size()) {
            ssize_t n = send(w, piece.data() + off, piece.size() - off, MSG_NOSIGNAL);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
    }
    reader.join();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Closing the writer gives socat its end of file, so it exits and the waitpid below can
    // return.
    close(w);
    close(r);
    close(lst);
    int st;
    waitpid(socat.pid, &st, 0);
    fclose(socat.out);
    return secs;
}

void BM_NetSendDataBesideSocat(benchmark::State &state) {
    const uint64_t total = Volume();
    std::vector<uint8_t> piece(kPiece);
    for (size_t i = 0; i < piece.size(); ++i) piece[i] = uint8_t(i * 131);
    // The link is resolved in the child before it is replaced, where it still names this same
    // program.
    Child rx = Spawn({"/proc/self/exe"}, "YX_NET_BENCH_RECEIVER=1");
    int port = 0;
    if (!rx.out || fscanf(rx.out, "%d", &port) != 1) {
        state.SkipWithError("receiver did not start");
        return;
    }
    Side s;
    HINET h = 0;
    Y_InetStartUp();
    Y_InetConnect(nullptr, port, &h, OnNet, &s);
    Pump([&] { return s.connected; });
    double yx = 0, sc = 0;
    for (auto _ : state) {
        // Cleared before sending, or the previous pass's answer would end the wait below at once.
        s.acked = false;
        const auto start = std::chrono::steady_clock::now();
        for (uint64_t sent = 0; sent < total; sent += kPiece) {
            uint32_t q = 0;
            // keep a few pieces queued, not the whole volume
            Pump([&] { return Y_InetGetQueueSize(h, &q) != 1 || q < 4 * kPiece; });
            uint32_t n = kPiece;
            Y_InetSendData(h, piece.data(), &n, INETDATA_USER1);
        }
        // Stops the clock at the receiver's answer, not when the last piece was merely queued.
        Pump([&] { return s.acked || s.closed; });
        yx += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sc += SocatPass(piece, total);
    }
    Y_InetClose(h, 0);
    Y_InetShutDown();
    kill(rx.pid, SIGTERM);
    int st;
    waitpid(rx.pid, &st, 0);
    fclose(rx.out);
    const double mib = double(total >> 20) * double(state.iterations());
    state.counters["yxnet_MiBps"] = mib / yx;
    state.counters["socat_MiBps"] = mib / sc;
    // Above 1 means Y_Inet was faster: 768 MiB in 0.5 s against 1 s gives 1536 / 768 = 2.
    state.counters["ratio"] = (mib / yx) / (mib / sc);
}
BENCHMARK(BM_NetSendDataBesideSocat)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
