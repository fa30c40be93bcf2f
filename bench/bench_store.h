// C-STORE between the example programs (yxdicomscu, yxdicomscp) and dcmtk's
// storescu and storescp, as processes on loopback: one provider runs for the
// whole benchmark, one iteration is one user process sending every file (after
// one untimed run).
#pragma once

#include "dicom_classes.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace benchstore {

// Source files of one CT object of rows x columns 16-bit samples (12 stored),
// each with its own instance UID under root, in a folder of their own.
struct CtFiles {
    std::string dir;
    std::vector<std::string> paths;
    bool ok = false;
    CtFiles(uint32_t rows, uint32_t columns, int count, const std::string &root) {
        char t[] = "/tmp/yxdicstoreXXXXXX";
        if (!mkdtemp(t)) return;
        dir = t;
        YDicomDS ds;
        auto put = [&](uint32_t tag, const std::string &text) {
            return ds.FindSetValue(nullptr, tag, text.c_str(), static_cast<uint32_t>(text.size()), VALUE_KIND_CHAR);
        };
        put(0x00020010, "1.2.840.10008.1.2.1");
        put(0x00080016, "1.2.840.10008.5.1.4.1.1.2");
        put(0x00100010, "Bench^Store");
        put(0x0020000D, root + ".1");
        put(0x0020000E, root + ".2");
        put(0x00280004, "MONOCHROME2");
        const uint32_t one = 1, sixteen = 16, twelve = 12, eleven = 11, zero = 0;
        ds.FindSetValue(nullptr, 0x00280002, &one, 1, VALUE_KIND_LONG);
        ds.FindSetValue(nullptr, 0x00280010, &rows, 1, VALUE_KIND_LONG);
        ds.FindSetValue(nullptr, 0x00280011, &columns, 1, VALUE_KIND_LONG);
        ds.FindSetValue(nullptr, 0x00280100, &sixteen, 1, VALUE_KIND_LONG);
        ds.FindSetValue(nullptr, 0x00280101, &twelve, 1, VALUE_KIND_LONG);
        ds.FindSetValue(nullptr, 0x00280102, &eleven, 1, VALUE_KIND_LONG);
        ds.FindSetValue(nullptr, 0x00280103, &zero, 1, VALUE_KIND_LONG);
        std::vector<uint16_t> px(size_t(rows) * columns);
        for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint16_t>((i * 7 + i / columns * 3) & 0xFFF);
        DICOMELEMENT *p = ds.InsertElement(nullptr, 0, 0x7FE00010, VR_OW, 0, ELEMENT_INDEX_MAX);
        if (!p || !ds.SetBinaryValue(p, px.data(), static_cast<uint32_t>(px.size() * 2))) return;
        for (int i = 0; i < count; ++i) {
            const std::string uid = root + ".3." + std::to_string(i + 1);
            put(0x00080018, uid);
            put(0x00020003, uid);
            paths.push_back(dir + "/src" + std::to_string(i) + ".dcm");
            if (ds.SaveDS(paths.back().c_str(), DS_METAHEADER_PRESENT) != DICOM_SUCCESS) return;
        }
        ok = true;
    }
    ~CtFiles() {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
};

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

// A program with its output dropped; pinned to core 1 when asked, with
// TCP_NODELAY for dcmtk (which leaves Nagle's algorithm on unless told).
inline pid_t Spawn(std::vector<std::string> args, bool pinned) {
    if (pinned) args.insert(args.begin(), {"taskset", "-c", "1"});
    pid_t pid = fork();
    if (pid == 0) {
        setenv("TCP_NODELAY", "1", 1);
        int fd = open("/dev/null", O_WRONLY);
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

inline bool Listening(uint16_t port) {
    for (int i = 0; i < 250; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool up = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        close(fd);
        if (up) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Every file stored by the user into the provider's folder under dir, each
// iteration; pdu empty leaves both sides at their default maximum.
inline void Store(benchmark::State &st, const std::string &dir, const std::vector<std::string> &paths, bool ourUser,
                  bool ourProvider, const std::string &pdu, bool pinned) {
    const uint16_t port = FreePort();
    const std::string out = dir + "/received";
    std::system(("rm -rf '" + out + "' && mkdir '" + out + "'").c_str());
    std::vector<std::string> scp = ourProvider
        ? std::vector<std::string>{YXDICOMSCP, std::to_string(port), out, "--aet", "BENCHSCP"}
        : std::vector<std::string>{"storescp", "-aet", "BENCHSCP", "-od", out, std::to_string(port)};
    std::vector<std::string> user =
        ourUser ? std::vector<std::string>{YXDICOMSCU, "127.0.0.1", std::to_string(port), "store", "--aec", "BENCHSCP"}
                : std::vector<std::string>{"storescu", "-aec", "BENCHSCP", "127.0.0.1", std::to_string(port)};
    if (!pdu.empty()) {
        scp.insert(ourProvider ? scp.end() : scp.begin() + 1, {"--max-pdu", pdu});
        user.insert(ourUser ? user.end() : user.begin() + 1, {"--max-pdu", pdu});
    }
    user.insert(user.end(), paths.begin(), paths.end());
    pid_t provider = Spawn(scp, pinned);
    // the probe connection of Listening is one the provider sees and drops
    if (!Listening(port)) {
        kill(provider, SIGTERM);
        waitpid(provider, nullptr, 0);
        return st.SkipWithError("the provider did not start");
    }
    // one untimed run first: a provider's first association pays for what
    // it sets up once (storescp before it listens, ours on first use)
    {
        int status = 0;
        waitpid(Spawn(user, pinned), &status, 0);
        std::system(("rm -f '" + out + "'/*").c_str());
    }
    for (auto _ : st) {
        int status = 0;
        waitpid(Spawn(user, pinned), &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            st.SkipWithError("the user failed");
            break;
        }
        st.PauseTiming();
        std::system(("rm -f '" + out + "'/*").c_str());
        st.ResumeTiming();
    }
    kill(provider, SIGTERM);
    waitpid(provider, nullptr, 0);
}

} // namespace benchstore
