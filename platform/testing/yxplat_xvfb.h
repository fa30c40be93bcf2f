/* Tests of the presenter: a virtual X server of their own (Xvfb, no window
 * manager), its screen read back with xwd, input made with
 * xdotool. Every wait has a time limit. Test programs only. */
#ifndef YX_PLATFORM_XVFB_H
#define YX_PLATFORM_XVFB_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "yxplat_shell.h"

extern char **environ;

namespace yxtest {

inline uint64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

/* Xvfb -screen 0 1280x800x24 (or another size) on a display number the
 * server picks itself (-displayfd), so that tests run side by side never
 * meet on one. */
class Xvfb {
public:
    static constexpr int kWidth = 1280, kHeight = 800;
    bool Start(int width = kWidth, int height = kHeight) {
        width_ = width, height_ = height;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        if (!HaveProgram("Xvfb")) return false;
        int fds[2];
        if (pipe(fds) != 0) return false;
        // the number comes on descriptor 3 once the server listens
        const char *argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset", nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 1, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", 1, 0);
        // (the read end first: it may be descriptor 3 itself)
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
        if (fds[1] != 3) posix_spawn_file_actions_addclose(&fa, fds[1]);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, "Xvfb", &fa, nullptr, const_cast<char **>(argv), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        for (uint64_t until = NowMs() + 10000; NowMs() < until && number.find('\n') == std::string::npos;) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[16];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break; // the server ended
            number.append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (number.empty() || number[0] < '0' || number[0] > '9') {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return false;
        }
        pid_ = pid;
        display_ = ":" + std::to_string(atoi(number.c_str()));
        return true;
    }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (uint64_t until = NowMs() + 3000; NowMs() < until;) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = 0;
                return;
            }
            usleep(10000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    ~Xvfb() { Stop(); }
    const std::string &Display() const { return display_; }
    pid_t Pid() const { return pid_; }

    /* The whole screen as RGB, read by xwd. Its dump is decoded here: a
     * screen read is a test's most frequent outside call, and ImageMagick's
     * start-up cost three times xwd's own. */
    bool ReadScreen(std::vector<uint8_t> &rgb) const {
        const std::string dump = Output("timeout 10 xwd -root -silent -display " + display_);
        return DecodeXwd(dump, width_, height_, rgb);
    }
    /* A TrueColor ZPixmap dump of width x height as RGB: the header and
     * colour entries big-endian, the pixels in the dump's own byte order. */
    static bool DecodeXwd(const std::string &d, int width, int height, std::vector<uint8_t> &rgb) {
        auto card = [&](size_t at) -> uint32_t {
            const auto *p = reinterpret_cast<const unsigned char *>(d.data()) + at;
            return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
        };
        if (d.size() < 100) return false;
        const uint32_t headerSize = card(0), format = card(8), w = card(16), h = card(20), byteOrder = card(28),
                       bpp = card(44), stride = card(48), visual = card(52), ncolors = card(76);
        const uint32_t masks[3] = {card(56), card(60), card(64)};
        // ZPixmap (2) of TrueColor (4) or DirectColor (5), 24 or 32 bits a pixel
        if (card(4) != 7 || format != 2 || (visual != 4 && visual != 5) || (bpp != 24 && bpp != 32) ||
            w != static_cast<uint32_t>(width) || h != static_cast<uint32_t>(height) || stride < w * (bpp / 8))
            return false;
        const uint64_t pixels = uint64_t{headerSize} + uint64_t{ncolors} * 12;
        if (pixels + uint64_t{stride} * h > d.size()) return false;
        rgb.assign(static_cast<size_t>(w) * h * 3, 0);
        const size_t step = bpp / 8;
        for (uint32_t y = 0; y < h; ++y) {
            const auto *row = reinterpret_cast<const unsigned char *>(d.data()) + pixels + size_t{stride} * y;
            uint8_t *out = rgb.data() + size_t{y} * w * 3;
            for (uint32_t x = 0; x < w; ++x, row += step) {
                uint32_t v = 0;
                for (size_t b = 0; b < step; ++b)
                    v |= uint32_t{row[byteOrder == 0 ? b : step - 1 - b]} << (8 * b);
                for (int c = 0; c < 3; ++c) {
                    const uint32_t m = masks[c];
                    if (!m) return false;
                    const int shift = __builtin_ctz(m);
                    const uint32_t top = m >> shift, value = (v & m) >> shift;
                    *out++ = static_cast<uint8_t>(top == 255 ? value : value * 255 / top);
                }
            }
        }
        return true;
    }
    /* xdotool with the given arguments (10 s at most); its output. */
    std::string Tool(const std::string &args, int *status = nullptr) const {
        return Output("DISPLAY=" + display_ + " timeout 10 xdotool " + args + " 2>/dev/null", status);
    }

private:
    pid_t pid_ = 0;
    int width_ = kWidth, height_ = kHeight;
    std::string display_;
};

/* A program on the test's display, its standard output and errors into
 * files, a sanitized build's settings passed on; killed when it goes. */
class Program {
public:
    bool Start(const Xvfb &x, const std::vector<std::string> &args, const std::vector<std::string> &extraEnv,
               const std::string &out, const std::string &err) {
        std::vector<std::string> a = args;
        std::vector<char *> argv;
        for (std::string &s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        std::vector<std::string> env{"DISPLAY=" + x.Display()};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        for (const char *keep : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char *v = getenv(keep)) env.push_back(std::string(keep) + "=" + v);
        std::vector<char *> envp;
        for (std::string &e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) pid_ = 0;
        return rc == 0;
    }
    /* Waits for it to end by itself: its exit status, -1 on a signal or a time-out. */
    int Wait(int ms) {
        for (uint64_t until = NowMs() + static_cast<uint64_t>(ms); pid_ > 0 && NowMs() < until;) {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            }
            usleep(10000);
        }
        return -1;
    }
    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    ~Program() { Stop(); }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = 0;
};

/* Polls pred every few milliseconds, calling pump in between, for up to ms. */
template <class Pred, class Pump> bool WaitFor(Pred pred, Pump pump, int ms) {
    for (uint64_t until = NowMs() + static_cast<uint64_t>(ms); NowMs() < until;) {
        pump();
        if (pred()) return true;
        usleep(5000);
    }
    pump();
    return pred();
}

} // namespace yxtest

#endif
