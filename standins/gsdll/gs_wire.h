// The messages between the interpreter stand-in (yxgsdll.so) and its job
// helper (yxgshelper): a stream socket, each message a header and its bytes.
// A page's pixels travel in a memory file whose descriptor rides with the
// page message.
#pragma once

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace yx::gs {

enum Message : uint32_t {
    // stand-in -> helper
    kInit = 1,   // arguments, each ended by a null byte
    kBegin,      // start the run of strings
    kContinue,   // text to run
    kEnd,        // end the run of strings
    kExit,       // leave the interpreter and stop
    kPageDone,   // int32: the caller's answer to the page
    // helper -> stand-in
    kResult = 100, // int32: the interpreter's code for the request
    kOutput,       // standard output text
    kDevice,       // int32: 1 opened, 0 closed
    kPage,         // PageInfo, with the memory file's descriptor
    kSync,
};

struct Header {
    uint32_t type;
    uint32_t length;
};

struct PageInfo {
    int32_t width;
    int32_t height;
    int32_t raster;  // bytes from one row to the next (rows top first)
    int32_t bits;    // bits per pixel of the rows
    uint64_t bytes;  // raster * height, the pixels in the memory file
};

// Codes of the interpreter the stand-in relies on.
constexpr int kNeedInput = -106;
constexpr int kQuit = -101;
constexpr int kFatal = -100;

inline bool WriteAll(int fd, const void *p, size_t n) {
    const auto *b = static_cast<const uint8_t *>(p);
    while (n) {
        const ssize_t w = ::send(fd, b, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        b += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

inline bool ReadAll(int fd, void *p, size_t n) {
    auto *b = static_cast<uint8_t *>(p);
    while (n) {
        const ssize_t r = ::recv(fd, b, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        b += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// A message, optionally with one descriptor passed along.
inline bool Send(int fd, uint32_t type, const void *p, uint32_t n, int passFd = -1) {
    Header h{type, n};
    if (passFd < 0) return WriteAll(fd, &h, sizeof h) && (n == 0 || WriteAll(fd, p, n));
    iovec io{&h, sizeof h};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr *c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &passFd, sizeof(int));
    ssize_t w;
    do {
        w = ::sendmsg(fd, &m, MSG_NOSIGNAL);
    } while (w < 0 && errno == EINTR);
    if (w != static_cast<ssize_t>(sizeof h)) return false;
    return n == 0 || WriteAll(fd, p, n);
}

inline bool SendInt(int fd, uint32_t type, int32_t v) { return Send(fd, type, &v, sizeof v); }

// Reads a header, taking a descriptor that came with it (-1 when none).
inline bool ReceiveHeader(int fd, Header &h, int &passedFd) {
    passedFd = -1;
    iovec io{&h, sizeof h};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    ssize_t r;
    do {
        r = ::recvmsg(fd, &m, MSG_CMSG_CLOEXEC);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return false;
    for (cmsghdr *c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) std::memcpy(&passedFd, CMSG_DATA(c), sizeof(int));
    if (static_cast<size_t>(r) < sizeof h &&
        !ReadAll(fd, reinterpret_cast<uint8_t *>(&h) + r, sizeof h - static_cast<size_t>(r))) {
        if (passedFd >= 0) ::close(passedFd);
        passedFd = -1;
        return false;
    }
    return true;
}

} // namespace yx::gs
