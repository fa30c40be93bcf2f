// What the network fuzz targets share: a blocking loopback connection to
// the port of a listener of ours.
#pragma once

#include "net_classes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A connected socket to the listener, or -1.
inline int ConnectTo(const YDicomNet &listener) {
    uint16_t port = 0;
    listener.GetHostInfo(nullptr, &port);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// Accepts every context of the request in its first transfer syntax.
inline void AcceptEveryContext(YDicomNet &net, YDicomAssociate *rq) {
    YDicomAssociate ac(0);
    for (uint32_t i = 0; i < rq->GetPresentationCount(); ++i) {
        uint8_t id = rq->GetPresentation(i);
        ac.AddPresentation(id, 0, "");
        if (rq->GetTransferCount(id)) ac.AddTransfer(id, rq->GetTransfer(id, 0));
    }
    net.SendAssociateAccept(&ac);
}
