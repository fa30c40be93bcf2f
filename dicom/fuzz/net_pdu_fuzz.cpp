// Upper-layer PDUs from any bytes. An even first byte: the rest is read as
// an A-ASSOCIATE-RQ/AC and written again. An odd one: the rest is a byte
// stream from a peer into a connection that this side accepted, received
// with a per-call cap chosen by the first byte, until the peer's end; the
// connection answers association requests with an accept, so that data
// PDUs reach the message reassembly too. Nothing may read outside the
// bytes, loop, leak or crash.
#include "dicom_classes.h"
#include "net_classes.h"
#include "net_fuzz_util.h"
#include "yxplat_testing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Acceptor : YDicomNet {
    bool ended = false;
    void OnReceiveAssociateRequest(YDicomAssociate *rq) override {
        AcceptEveryContext(*this, rq);
    }
};

struct Server : YDicomNet {
    std::unique_ptr<Acceptor> client;
    bool closed = false;
    void OnAccept(uint16_t st) override {
        if (st) return;
        client = std::make_unique<Acceptor>();
        if (Accept(client.get())) client.reset();
    }
    void OnClose(uint16_t, YDicomNet *) override { closed = true; }
};

void Stream(const uint8_t *data, size_t size, int cap) {
    static Server *server = [] {
        YDicomNet::StartUp();
        auto *s = new Server;
        s->Listen("127.0.0.1", 0, 4);
        return s;
    }();
    const int fd = ConnectTo(*server);
    if (fd < 0) return;
    server->closed = false;
    YxTestSetSocketChunks(0, cap);
    if (size) send(fd, data, size, MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    struct Ctx {
        Server *s;
    } ctx{server};
    auto done = [](void *p) -> BOOL {
        auto *c = static_cast<Ctx *>(p);
        return c->s->closed || (c->s->client && !c->s->client->IsActivated());
    };
    YxTestPumpMessages(done, &ctx, 5000);
    YxTestSetSocketChunks(0, 0);
    close(fd);
    server->client.reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > (1u << 18)) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (!(mode & 1)) {
        YDicomAssociate a(0);
        if (a.SetBinary(data, static_cast<uint32_t>(size)) == 0) {
            uint32_t n = 0;
            a.GetBinary(nullptr, &n);
            std::vector<uint8_t> out(n);
            a.GetBinary(out.data(), &n);
            YDicomAssociate b(1);
            b.SetBinary(out.data(), n);
        }
        return 0;
    }
    static const int kCaps[] = {0, 1, 7, 4096};
    Stream(data, size, kCaps[(mode >> 1) & 3]);
    return 0;
}
