// Helpers of the network tests: a connection that records its events (the
// loopback peers are in net_peers.h).
#pragma once

#include "dicom_classes.h"
#include "net_classes.h"
// the platform's socket header before the system's, which net_peers.h includes
#include <yx/yxwinsock.h>

#include "net_peers.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nettest {

// Records the callbacks of a connection so a test can check them afterwards, as lines in log,
// counters and saved values. As a server, OnAccept makes a new Rec for the caller and keeps it in
// accepted, which owns it until the test or a derived class erases it. The overrides answer
// nothing themselves: a reply goes out only if a hook such as onRequest sends it. That hook runs
// after its event is logged, so it can already find the line there.
struct Rec : YDicomNet {
    explicit Rec(const char *folder = nullptr) : YDicomNet(folder) {}
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Rec>> accepted; // for a server
    std::vector<std::vector<uint8_t>> pdus;      // whole PDUs received with status 0
    std::vector<uint16_t> receiveErrors;
    bool acceptCalls = true;
    std::function<void(Rec *)> onRequest, onAccept, onAcceptedClient, onReleaseRequest;
    std::function<void(Rec *, uint8_t)> onSent;
    int closes = 0;
    Rec *lastClosed = nullptr;
    uint8_t rejectResult = 0, rejectSource = 0, rejectReason = 0;
    // 0xFF means no abort heard yet, since 0 is a valid source and a valid reason.
    uint8_t abortSource = 0xFF, abortReason = 0xFF;
    int sends = 0;

    void Log(const std::string &s) { log.push_back(s); }
    void OnConnect(uint16_t st) override { Log("connect " + std::to_string(st)); }
    void OnAccept(uint16_t st) override {
        Log("accept " + std::to_string(st));
        // The event is logged even when the call is not taken, so a test can wait for "accept 0"
        // and then call Accept with a connection of its own.
        if (!acceptCalls) return;
        auto c = std::make_unique<Rec>();
        if (Accept(c.get()) == 0) {
            // The hook runs before the push, so the new connection is not in accepted yet.
            if (onAcceptedClient) onAcceptedClient(c.get());
            accepted.push_back(std::move(c));
        }
    }
    void OnClose(uint16_t st, YDicomNet *who) override {
        Log("close " + std::to_string(st));
        ++closes;
        // The cast needs who to be a Rec. The pointer dangles once the owner erases that
        // connection, so compare it but do not follow it.
        lastClosed = static_cast<Rec *>(who);
    }
    void OnReceive(uint16_t st, uint8_t type, const uint8_t *p, uint32_t n) override {
        Log("receive " + std::to_string(st) + " " + std::to_string(type));
        if (st == 0)
            pdus.emplace_back(p, p + n);
        else
            receiveErrors.push_back(st);
    }
    void OnSend(uint16_t st, uint8_t type, uint32_t) override {
        ++sends;
        // Only failed sends are logged, while sends counts both kinds.
        if (st) Log("send " + std::to_string(st) + " " + std::to_string(type));
        if (!st && onSent) onSent(this, type);
    }
    void OnReceiveAssociateRequest(YDicomAssociate *) override {
        Log("request");
        if (onRequest) onRequest(this);
    }
    void OnReceiveAssociateAccept(YDicomAssociate *) override {
        Log("accepted");
        if (onAccept) onAccept(this);
    }
    void OnReceiveAssociateReject(uint8_t r, uint8_t s, uint8_t why) override {
        Log("rejected");
        rejectResult = r;
        rejectSource = s;
        rejectReason = why;
    }
    void OnReceiveReleaseRequest() override {
        Log("release request");
        if (onReleaseRequest) onReleaseRequest(this);
    }
    void OnReceiveReleaseResponse() override { Log("release response"); }
    void OnReceiveAbort(uint8_t s, uint8_t r) override {
        Log("abort");
        abortSource = s;
        abortReason = r;
    }
    bool Has(const std::string &s) const {
        for (const auto &l : log)
            if (l == s) return true;
        return false;
    }
    int CountOf(const std::string &s) const {
        int n = 0;
        // Whole lines are compared, so "close" alone finds nothing; the status belongs to the
        // text, as in "close 0".
        for (const auto &l : log) n += l == s;
        return n;
    }
};

inline uint16_t PortOf(const YDicomNet &n) {
    uint16_t port = 0;
    // Gives the port really bound, which a test needs after listening on port 0.
    n.GetHostInfo(nullptr, &port);
    return port;
}

} // namespace nettest
