// The http client of data paths: one GET over a socket, the answer's
// status, headers and body (by length, chunked, or to the end), every size
// checked before it is used. Only loopback addresses are reached.
#pragma once

#include <yx/yxcomctl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace yx::com {

// Reads a loopback http:// URL; each part of the body goes to emit. Only
// numeric loopback hosts and "localhost" are reached.
class HttpReader {
public:
    // Keeps a reference, so the flag must outlive the reader.
    explicit HttpReader(const std::atomic<bool> &cancel) : m_cancel(cancel) {}
    // Told the body's length when the answer gives one (not chunked).
    void OnLength(std::function<void(uint64_t)> length) { m_length = std::move(length); }
    // The one place the socket is closed, which is why the early returns elsewhere don't close it.
    // Get and Response overwrite m_fd, so a reader serves one request.
    ~HttpReader() {
        if (m_fd >= 0) close(m_fd);
    }
    template <class Emit> HRESULT Get(const std::string &url, Emit emit) {
        std::string rest = url.substr(7);
        const size_t slash = rest.find('/');
        std::string host = rest.substr(0, slash), path = slash == std::string::npos ? "/" : rest.substr(slash);
        // A space or line break here would end the path early in the request line.
        if (path.find_first_of("\r\n ") != std::string::npos) return INET_E_INVALID_URL;
        int port = 80;
        // host keeps brackets and port for the Host header; name becomes the bare address.
        std::string name = host;
        if (!host.empty() && host[0] == '[') {
            const size_t close = host.find(']');
            if (close == std::string::npos) return INET_E_INVALID_URL;
            name = host.substr(1, close - 1);
            // For "[::1]:8080" the bracket is at 4, name is "::1" and the port text starts at 6.
            // Anything but a colon after the bracket is refused.
            if (close + 1 < host.size()) {
                if (host[close + 1] != ':') return INET_E_INVALID_URL;
                port = ParsePort(host.substr(close + 2));
            }
        } else if (host.find(':') != std::string::npos) {
            // An IPv6 address without brackets fails here: "::1" leaves ":1" as the port, which
            // ParsePort refuses.
            name = host.substr(0, host.find(':'));
            port = ParsePort(host.substr(host.find(':') + 1));
        }
        if (port <= 0) return INET_E_INVALID_URL;
        sockaddr_storage sa{};
        socklen_t len = 0;
        // Mapped by hand because inet_pton takes numeric addresses only. No name lookup is made;
        // other names end in E_ACCESSDENIED.
        if (name == "localhost") name = "127.0.0.1";
        auto *v4 = reinterpret_cast<sockaddr_in *>(&sa);
        auto *v6 = reinterpret_cast<sockaddr_in6 *>(&sa);
        if (inet_pton(AF_INET, name.c_str(), &v4->sin_addr) == 1) {
            if ((ntohl(v4->sin_addr.s_addr) >> 24) != 127) return E_ACCESSDENIED;
            v4->sin_family = AF_INET;
            v4->sin_port = htons(static_cast<uint16_t>(port));
            len = sizeof *v4;
        } else if (inet_pton(AF_INET6, name.c_str(), &v6->sin6_addr) == 1) {
            if (!IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) return E_ACCESSDENIED;
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(static_cast<uint16_t>(port));
            len = sizeof *v6;
        } else {
            return E_ACCESSDENIED;
        }
        m_fd = socket(sa.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0 || connect(m_fd, reinterpret_cast<sockaddr *>(&sa), len) != 0) return INET_E_DOWNLOAD_FAILURE;
        const std::string req = "GET " + path + " HTTP/1.1\r\nHost: " + host +
                                "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
        // send may take only part of the request, so the rest is sent in further rounds.
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
        for (size_t off = 0; off < req.size();) {
            const ssize_t n = send(m_fd, req.data() + off, req.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return INET_E_DOWNLOAD_FAILURE;
            off += static_cast<size_t>(n);
        }
        return ReadAnswer(emit);
    }

    // The answer on a connected socket (the reader closes it): status,
    // headers, then a body by its length, in chunks, or up to the end.
    template <class Emit> HRESULT Response(int fd, Emit emit) {
        m_fd = fd;
        return ReadAnswer(emit);
    }

private:
    template <class Emit> HRESULT ReadAnswer(Emit emit) {
        // status line and headers
        size_t end;
        while ((end = m_buf.find("\r\n\r\n")) == std::string::npos) {
            // Bounds an answer whose headers never end. The size is tested before each read, so
            // the buffer can pass the limit by one read.
            if (m_buf.size() > 65536) return INET_E_DOWNLOAD_FAILURE;
            const int r = Fill();
            if (r < 0) return r == -2 ? E_ABORT : INET_E_DOWNLOAD_FAILURE;
            if (r == 0) return INET_E_DOWNLOAD_FAILURE;
        }
        const std::string head = m_buf.substr(0, end);
        // What stays in m_buf is the start of the body, read along with the headers.
        m_buf.erase(0, end + 4);
        int status = 0;
        if (std::sscanf(head.c_str(), "HTTP/%*d.%*d %d", &status) != 1) return INET_E_DOWNLOAD_FAILURE;
        if (status == 404 || status == 410) return INET_E_RESOURCE_NOT_FOUND;
        if (status != 200) return INET_E_DOWNLOAD_FAILURE;
        // Header names may come in any case, so they are searched in a lowered copy.
        std::string lower = head;
        for (char &ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const bool chunked = lower.find("\r\ntransfer-encoding: chunked") != std::string::npos;
        // -1 means that no length was given, and the body then runs to the end of the stream.
        long long length = -1;
        const size_t cl = lower.find("\r\ncontent-length:");
        if (cl != std::string::npos) {
            char *stop = nullptr;
            // 17 is the length of the searched text, line break included; strtoll skips the blanks
            // before the number.
            length = std::strtoll(lower.c_str() + cl + 17, &stop, 10);
            if (length < 0) return INET_E_DOWNLOAD_FAILURE;
        }
        // Chunked wins over a length given beside it, and m_length is then not called.
        if (chunked) return Chunked(emit);
        if (length >= 0 && m_length) m_length(static_cast<uint64_t>(length));
        uint64_t got = 0;
        for (;;) {
            if (!m_buf.empty()) {
                std::string part;
                part.swap(m_buf);
                // Cuts what exceeds the announced length: with length 10, 8 bytes passed on and a
                // part of 5, the part shrinks to 2.
                if (length >= 0 && got + part.size() > static_cast<uint64_t>(length))
                    part.resize(static_cast<size_t>(static_cast<uint64_t>(length) - got));
                got += part.size();
                if (!part.empty() && !emit(std::move(part))) return E_ABORT;
            }
            // Tested before the next read, so an empty or complete body does not wait for the
            // server to close.
            if (length >= 0 && got >= static_cast<uint64_t>(length)) return S_OK;
            const int r = Fill();
            if (r == -2) return E_ABORT;
            if (r < 0) return INET_E_DOWNLOAD_FAILURE;
            // The end of the stream completes a body without a length, but breaks off one that is
            // still short.
            if (r == 0) return length < 0 ? S_OK : INET_E_DOWNLOAD_FAILURE;
        }
    }

    static int ParsePort(const std::string &s) {
        if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return -1;
        const int p = std::atoi(s.c_str());
        return p > 0 && p < 65536 ? p : -1;
    }
    // 1 more bytes, 0 end of stream, -1 failure or silence, -2 cancelled.
    int Fill() {
        // Waits in slices of 50 ms so that a cancel is noticed soon; 600 of them, 30 seconds of
        // silence, count as failure. Each call starts the count afresh.
        for (int waited = 0; waited < 30000; waited += 50) {
            if (m_cancel) return -2;
            pollfd p{m_fd, POLLIN, 0};
            const int r = poll(&p, 1, 50);
            if (r < 0 && errno != EINTR) return -1;
            if (r <= 0) continue;
            char tmp[16384];
            const ssize_t n = recv(m_fd, tmp, sizeof tmp, 0);
            // An interrupted recv answers 1 without adding bytes, so callers must look at m_buf
            // again instead of relying on new data.
            if (n < 0) return errno == EINTR ? 1 : -1;
            if (n == 0) return 0;
            m_buf.append(tmp, static_cast<size_t>(n));
            return 1;
        }
        return -1;
    }
    // Takes one line out of m_buf without its line break. False covers failure, end of stream,
    // excess length and cancel alike, so Chunked reads m_cancel to tell the last apart.
    bool Line(std::string *line) {
        size_t e;
        while ((e = m_buf.find("\r\n")) == std::string::npos) {
            if (m_buf.size() > 4096 || Fill() <= 0) return false;
        }
        *line = m_buf.substr(0, e);
        m_buf.erase(0, e + 2);
        return true;
    }
    template <class Emit> HRESULT Chunked(Emit emit) {
        for (;;) {
            std::string line;
            if (!Line(&line)) return m_cancel ? E_ABORT : INET_E_DOWNLOAD_FAILURE;
            char *stop = nullptr;
            // The size is hex and parsing stops at the first other character: "1a;x=1" gives 26. A
            // number too large for the type comes back as its maximum and fails the limit below.
            const unsigned long long size = std::strtoull(line.c_str(), &stop, 16);
            if (stop == line.c_str() || size > (1ull << 40)) return INET_E_DOWNLOAD_FAILURE;
            if (size == 0) return S_OK;
            uint64_t left = size;
            while (left) {
                if (m_buf.empty()) {
                    const int r = Fill();
                    if (r == -2) return E_ABORT;
                    if (r <= 0) return INET_E_DOWNLOAD_FAILURE;
                }
                // m_buf may already hold the next chunk's size line, so no more than this chunk's
                // remainder is taken.
                const size_t take = static_cast<size_t>(std::min<uint64_t>(left, m_buf.size()));
                std::string part = m_buf.substr(0, take);
                m_buf.erase(0, take);
                left -= take;
                if (!emit(std::move(part))) return E_ABORT;
            }
            // A line break follows the data of each chunk, so the line read here must be empty;
            // otherwise size and data are out of step.
            if (!Line(&line) || !line.empty()) return INET_E_DOWNLOAD_FAILURE;
        }
    }
    const std::atomic<bool> &m_cancel;
    std::function<void(uint64_t)> m_length;
    int m_fd = -1;
    // Bytes received but not yet used. Fill appends at the end, and the header, line and body code
    // takes from the front.
    std::string m_buf;
};

} // namespace yx::com
