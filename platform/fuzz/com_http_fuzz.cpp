// Answers of an http server as the data paths read them: status, headers,
// lengths and chunks from bytes nobody checked.
#include "../com/http_reader.h"

#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536) size = 65536; // what a socket buffers while nobody reads
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
    size_t off = 0;
    while (off < size) {
        const ssize_t n = send(fds[1], data + off, size - off, MSG_NOSIGNAL);
        if (n <= 0) break;
        off += static_cast<size_t>(n);
    }
    close(fds[1]);
    std::atomic<bool> cancel{false};
    yx::com::HttpReader reader(cancel);
    uint64_t total = 0;
    reader.Response(fds[0], [&](std::string part) {
        total += part.size();
        return total <= size;
    });
    return 0;
}
