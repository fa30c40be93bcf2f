// Helpers of the internet tests: scratch folders, child processes stopped by
// their PID (the loopback servers, curl, Python), files read and written.
// Shared by the tests and the internet benchmark.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace inettest {

inline const char *kPython = "/usr/bin/python3";
inline const char *kCurl = "/usr/bin/curl";
inline std::string ServersScript() { return std::string(YX_SOURCE_DIR) + "/platform/tests/net/servers.py"; }

// Creates a uniquely named folder, under /tmp when TMPDIR is unset or empty. mkdtemp fills in the
// X's in place, so the template must be a writable string. A failure gives an empty string, which
// RemoveTree ignores.
inline std::string MakeScratch(const char *tag) {
    const char *tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/yxinet-" + tag + "-XXXXXX";
    char *made = mkdtemp(tmpl.data());
    return made ? std::string(made) : std::string();
}

inline void RemoveTree(const std::string &path) {
    if (path.empty()) return;
    // FTW_DEPTH visits a folder after its contents, so it is empty when remove reaches it.
    // FTW_PHYS keeps the walk from following symbolic links: the link goes, its target stays. The
    // callback returns 0 whatever remove says, so one failure does not end the walk.
    nftw(
        path.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return remove(p), 0; }, 32,
        FTW_DEPTH | FTW_PHYS);
}

// A file that cannot be opened reads as an empty string, just like an empty file; use Exists to
// tell them apart.
inline std::string ReadAll(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string &path, const std::string &data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline bool Exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline std::string RandomBytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    // The same length and seed give the same bytes again. The + 1 keeps seed 0 from starting at
    // state 0, which the xor and shift steps could never leave.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

// The pointers borrow the strings in args, which must stay alive and unchanged while the result is
// used. The closing null marks the end of the list for posix_spawn.
inline std::vector<char *> Argv(const std::vector<std::string> &args) {
    std::vector<char *> v;
    for (const auto &a : args) v.push_back(const_cast<char *>(a.c_str()));
    v.push_back(nullptr);
    return v;
}

// Runs a program to its end; its exit status, its output in *out.
inline int RunTool(const std::vector<std::string> &args, std::string *out = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    pid_t pid;
    auto argv = Argv(args);
    // posix_spawn does not search PATH, so the first argument has to be the program's path.
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent's copy of the write end must go, or the read loop below would never see end of
    // file.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waiting comes only after the output is drained; a child blocked on a full pipe would
    // otherwise never exit.
    waitpid(pid, &status, 0);
    if (out) *out = text;
    // Death by a signal gives -1, the same as a program that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A server child: started with its arguments, stopped by its PID.
struct Child {
    pid_t pid = -1;
    int port = 0;
    Child() = default;
    // A copy would hold the same PID, and both destructors would signal and reap it.
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child() { Stop(); }

    // Reads the "PORT n" line the servers script prints first.
    bool StartAnnounced(const std::vector<std::string> &args) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        if (!Spawn(args, fds[1], fds[0])) return false;
        close(fds[1]);
        std::string line;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            // The short poll lets the loop recheck its 20 second limit while the child is silent.
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char ch;
            // End of file ends the wait early, for instance when the child exits without
            // announcing a port.
            if (read(fds[0], &ch, 1) != 1) break;
            line += ch;
        }
        close(fds[0]);
        // "PORT 8080" yields 8080, as atoi starts after the five-character prefix and stops at the
        // newline. When this returns false the child may still be running; Stop or the destructor
        // ends it.
        if (line.compare(0, 5, "PORT ") != 0) return false;
        port = atoi(line.c_str() + 5);
        return port > 0;
    }

    // A program that listens on a port chosen beforehand.
    bool StartOnPort(const std::vector<std::string> &args, int knownPort) {
        // No descriptors are passed, so the child writes to the caller's own standard output.
        if (!Spawn(args, -1, -1)) return false;
        port = knownPort;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            // Each attempt uses a fresh socket; an accepted connection is the sign that the server
            // is ready, and it is closed at once.
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bool ok = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
            close(fd);
            if (ok) return true;
            // A child that has already exited, say over a bad configuration, ends the wait at
            // once. This waitpid has reaped it, so pid is cleared to keep Stop from signalling a
            // number the system may reuse.
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Blocks until the child has exited, so its files are no longer in use afterwards. Clearing
    // pid makes a second call, or the destructor after an explicit Stop, do nothing.
    void Stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

private:
    // Overwrites pid, so a child still running must be stopped before another start. closeFd is
    // the parent's end of the pipe, which the child has no use for.
    bool Spawn(const std::vector<std::string> &args, int outFd, int closeFd) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        if (outFd >= 0) posix_spawn_file_actions_adddup2(&fa, outFd, 1);
        if (closeFd >= 0) posix_spawn_file_actions_addclose(&fa, closeFd);
        auto argv = Argv(args);
        int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) pid = -1;
        return rc == 0;
    }
};

// A port that was free a moment ago.
inline int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // sin_port stays 0, which lets the kernel choose a port; getsockname then reports which one.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// nginx in a scratch folder of its own: static files under www/, and /dav/
// behind basic authentication from an htpasswd file, taking PUT.
struct Nginx {
    // Its destructor stops the server; the folder is left for the caller to remove.
    Child child;
    std::string dir;
    // tls: a certificate of its own, signed by itself, that no client trusts
    bool Start(const std::string &scratch, const std::string &user, const std::string &password, bool tls = false) {
        // The folder must already exist, since only its subfolders are made here.
        dir = scratch;
        if (tls && RunTool({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                            dir + "/key.pem", "-out", dir + "/cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1"}) != 0)
            return false;
        mkdir((dir + "/www").c_str(), 0755);
        mkdir((dir + "/www/dav").c_str(), 0755);
        mkdir((dir + "/tmp").c_str(), 0755);
        if (RunTool({"/usr/bin/htpasswd", "-b", "-c", dir + "/htpasswd", user, password}) != 0) return false;
        int port = FreePort();
        std::ostringstream c;
        // Started as root, nginx would run its workers as an unprivileged user, who cannot enter a
        // folder made by mkdtemp with mode 0700.
        if (geteuid() == 0) c << "user root root;\n";
        // With "daemon off" nginx stays the direct child, so the PID held in child is the one to
        // stop. The temporary paths are all moved into the scratch folder, away from the system's
        // defaults.
        c << "daemon off;\nworker_processes 1;\npid " << dir << "/nginx.pid;\nerror_log " << dir
          << "/error.log;\nevents { worker_connections 64; }\nhttp {\n"
          << "  log_format t '$request_method $uri $status $content_length $request_length';\n"
          << "  access_log " << dir << "/access.log t;\n"
          << "  client_body_temp_path " << dir << "/tmp/body;\n  proxy_temp_path " << dir << "/tmp/proxy;\n"
          << "  fastcgi_temp_path " << dir << "/tmp/fcgi;\n  uwsgi_temp_path " << dir << "/tmp/uwsgi;\n"
          << "  scgi_temp_path " << dir << "/tmp/scgi;\n  sendfile on;\n"
          << "  server {\n    listen 127.0.0.1:" << port << (tls ? " ssl" : "") << ";\n    root " << dir << "/www;\n";
        if (tls) c << "    ssl_certificate " << dir << "/cert.pem;\n    ssl_certificate_key " << dir << "/key.pem;\n";
        // With the root above, a PUT to /dav/a is stored as www/dav/a. A body size of 0 turns
        // nginx's upload limit off.
        c << "    location /dav/ {\n      auth_basic \"dav\";\n      auth_basic_user_file " << dir
          << "/htpasswd;\n      dav_methods PUT;\n      client_max_body_size 0;\n    }\n  }\n}\n";
        WriteAll(dir + "/nginx.conf", c.str());
        // -e directs errors to the scratch folder even before the configuration has been read.
        return child.StartOnPort({"/usr/sbin/nginx", "-p", dir, "-c", dir + "/nginx.conf", "-e", dir + "/error.log"},
                                 port);
    }
    int port() const { return child.port; }
    std::string Www() const { return dir + "/www"; }
    // One line per request in the format set by Start, such as "PUT /dav/a 201 5 230". nginx logs
    // a request when it finishes, so the line can appear slightly after the client has its answer.
    std::vector<std::string> AccessLog() const {
        std::vector<std::string> lines;
        std::istringstream in(ReadAll(dir + "/access.log"));
        std::string l;
        while (std::getline(in, l)) lines.push_back(l);
        return lines;
    }
};

} // namespace inettest
