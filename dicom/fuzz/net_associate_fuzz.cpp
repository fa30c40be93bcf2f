// A-ASSOCIATE-RQs from any bytes: the input is the body of the request
// (what follows the 6-byte header) sent to a connection that this side
// accepted. Whatever it holds, the peer gets one answer (an A-ASSOCIATE-AC
// when the request reached the application, else an A-ASSOCIATE-RJ or
// A-ABORT), the connection ends and the application hears it ended.
#include "dicom_classes.h"
#include "net_classes.h"
#include "net_fuzz_util.h"
#include "yxplat_testing.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Acceptor : YDicomNet {
    bool asked = false;
    void OnReceiveAssociateRequest(YDicomAssociate *rq) override {
        asked = true;
        AcceptEveryContext(*this, rq);
    }
};

struct Server : YDicomNet {
    std::unique_ptr<Acceptor> client;
    bool asked = false;
    int closes = 0;
    void OnAccept(uint16_t st) override {
        if (st) return;
        client = std::make_unique<Acceptor>();
        if (Accept(client.get())) client.reset();
    }
    // as an application does: the connection that ended is freed
    void OnClose(uint16_t, YDicomNet *who) override {
        ++closes;
        if (client && who == client.get()) {
            asked = client->asked;
            client.reset();
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16)) return 0;
    static Server *server = [] {
        YDicomNet::StartUp();
        auto *s = new Server;
        s->Listen("127.0.0.1", 0, 4);
        return s;
    }();
    const int fd = ConnectTo(*server);
    if (fd < 0) return 0;
    const int closes = server->closes;
    server->asked = false;
    std::vector<uint8_t> pdu = {PDU_ASSOCIATE_REQUEST, 0, uint8_t(size >> 24), uint8_t(size >> 16),
                                uint8_t(size >> 8), uint8_t(size)};
    pdu.insert(pdu.end(), data, data + size);
    send(fd, pdu.data(), pdu.size(), MSG_NOSIGNAL);
    // the first answer's type, read while the connection runs
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    struct Ctx {
        int fd;
        uint8_t first;
        bool any;
    } ctx{fd, 0, false};
    auto answered = [](void *p) -> BOOL {
        auto *c = static_cast<Ctx *>(p);
        uint8_t b[4096];
        ssize_t r;
        while ((r = recv(c->fd, b, sizeof b, 0)) > 0)
            if (!c->any) c->any = true, c->first = b[0];
        return c->any;
    };
    YxTestPumpMessages(answered, &ctx, 5000);
    // a request that got an accept ends when we leave; any other has ended already
    if (ctx.any && ctx.first == PDU_ASSOCIATE_ACCEPT) shutdown(fd, SHUT_WR);
    struct Done {
        Server *s;
        int closes;
    } done{server, closes};
    YxTestPumpMessages([](void *p) -> BOOL {
        auto *d = static_cast<Done *>(p);
        return d->s->closes > d->closes;
    }, &done, 5000);
    close(fd);
    const bool ended = server->closes > closes;
    const bool rightAnswer = ctx.any && (server->asked ? ctx.first == PDU_ASSOCIATE_ACCEPT
                                                       : ctx.first == PDU_ASSOCIATE_REJECT || ctx.first == PDU_ABORT);
    if (!ended || !rightAnswer) abort();
    return 0;
}
