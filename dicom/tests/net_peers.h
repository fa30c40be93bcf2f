// Loopback peers for the network tests: a bounded message pump, raw
// sockets, free ports and outside programs run as children, ended by pid.
#pragma once

#include "yxplat_testing.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

// Pumps the thread's messages until done() or ms pass.
inline bool PumpUntil(const std::function<bool()> &done, int ms = 5000) {
    auto fn = [](void *p) -> BOOL { return (*static_cast<const std::function<bool()> *>(p))() ? TRUE : FALSE; };
    return YxTestPumpMessages(fn, const_cast<std::function<bool()> *>(&done), static_cast<DWORD>(ms)) != 0;
}
inline void PumpFor(int ms) { YxTestPumpMessages(nullptr, nullptr, static_cast<DWORD>(ms)); }

// A plain blocking loopback socket for raw peers, with bounded waits.
struct RawPeer {
    int fd = -1;
    RawPeer() = default;
    explicit RawPeer(uint16_t port) { Connect(port); }
    ~RawPeer() {
        if (fd >= 0) close(fd);
    }
    bool Connect(uint16_t port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    bool Write(const std::vector<uint8_t> &v) {
        return send(fd, v.data(), v.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(v.size());
    }
    // Reads exactly n bytes while pumping the thread's messages (the other
    // side may be ours, on this thread); empty on timeout or end.
    std::vector<uint8_t> Read(size_t n, int ms = 3000) {
        std::vector<uint8_t> v;
        int fl = fcntl(fd, F_GETFL);
        fcntl(fd, F_SETFL, fl | O_NONBLOCK);
        bool ended = false;
        PumpUntil(
            [&] {
                uint8_t b[4096];
                while (v.size() < n) {
                    ssize_t r = recv(fd, b, std::min(sizeof b, n - v.size()), 0);
                    if (r == 0) ended = true;
                    if (r <= 0) break;
                    v.insert(v.end(), b, b + r);
                }
                return v.size() >= n || ended;
            },
            ms);
        fcntl(fd, F_SETFL, fl);
        if (v.size() < n) v.clear();
        return v;
    }
    // True when the other side closed (after whatever bytes remain).
    bool SeesEnd(int ms = 3000) {
        int fl = fcntl(fd, F_GETFL);
        fcntl(fd, F_SETFL, fl | O_NONBLOCK);
        bool ended = false;
        PumpUntil(
            [&] {
                uint8_t b[4096];
                ssize_t r;
                while ((r = recv(fd, b, sizeof b, 0)) > 0) {
                }
                ended = r == 0;
                return ended;
            },
            ms);
        fcntl(fd, F_SETFL, fl);
        return ended;
    }
};

inline std::vector<uint8_t> Fixed(uint8_t type, uint8_t b7, uint8_t b8, uint8_t b9) {
    return {type, 0, 0, 0, 0, 4, 0, b7, b8, b9};
}

// A free loopback port (the kernel's choice, released again).
inline uint16_t FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t l = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &l);
    close(fd);
    return ntohs(a.sin_port);
}

// A dcmtk program as a child, its output in a file; ended by its pid.
struct Child {
    pid_t pid = -1;
    std::string out;
    int status = -1;
    Child(const std::vector<std::string> &args, const std::string &outFile, const std::string &dir = "") : out(outFile) {
        pid = fork();
        if (pid == 0) {
            int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
            std::vector<char *> argv;
            for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    bool Running() {
        if (pid < 0) return false;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) pid = -1;
        return pid > 0;
    }
    // Waits (pumping messages) until the child ends or ms pass; then ends it.
    int Finish(int ms = 10000) {
        PumpUntil([&] { return !Running(); }, ms);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
            pid = -1;
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
        }
    }
    std::string Output() const {
        std::string s;
        FILE *f = fopen(out.c_str(), "rb");
        if (!f) return s;
        char b[4096];
        size_t n;
        while ((n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
        fclose(f);
        return s;
    }
};

// Waits until something listens on the port (a child that starts up),
// without connecting to it.
inline bool WaitListening(uint16_t port, int ms = 5000) {
    char want[16];
    snprintf(want, sizeof want, ":%04X", port);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        FILE *f = fopen("/proc/net/tcp", "r");
        char line[512];
        bool found = false;
        while (f && fgets(line, sizeof line, f)) {
            char local[64], remote[64], state[8];
            if (sscanf(line, "%*d: %63s %63s %7s", local, remote, state) == 3 && strstr(local, want) &&
                strcmp(state, "0A") == 0)
                found = true;
        }
        if (f) fclose(f);
        if (found) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace nettest
