// The launcher run as a program with a recording xdg-open first on PATH.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("yxlauncher." + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        log_ = dir_ / "args";
        // the stub writes its argument count, then each argument on a line of its own
        std::ofstream s(dir_ / "bin" / "xdg-open");
        s << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" << (log_.string() + ".tmp")
          << "\"\nmv \"" << log_.string() << ".tmp\" \"" << log_.string() << "\"\n";
        s.close();
        fs::permissions(dir_ / "bin" / "xdg-open", fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(dir_); }

    int Run(const std::vector<std::string> &args, const std::string &path) {
        std::vector<std::string> env = {"PATH=" + path, "HOME=" + dir_.string()};
        std::vector<char *> envp, argv;
        for (auto &e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string prog = YXLAUNCHER;
        argv.push_back(prog.data());
        std::vector<std::string> copy = args;
        for (auto &a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // What the stub recorded, once it has run (it is not waited for).
    std::vector<std::string> Recorded(int waitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (!fs::exists(log_) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    std::string StubPath() const { return (dir_ / "bin").string() + ":/usr/bin:/bin"; }

    fs::path dir_, log_;
};

TEST_F(Launcher, HandsTheJoinedCommandLineAsOneArgument) {
    struct Case {
        std::vector<std::string> words;
        std::string text;
    };
    const Case cases[] = {
        {{"/tmp/report.pdf"}, "/tmp/report.pdf"},
        // the quotes and the further words stay part of the one name
        {{"\"My", "File.txt\"", "--flag"}, "\"My File.txt\" --flag"},
        // nothing is read by a shell
        {{"a;", "touch", "pwned", "$(id)", "`id`", "|", "x"}, "a; touch pwned $(id) `id` | x"},
        {{"https://example.org/?a=1&b=2"}, "https://example.org/?a=1&b=2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        fs::remove(log_);
        EXPECT_EQ(Run(c.words, StubPath()), 0);
        const std::vector<std::string> got = Recorded(5000);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0], "1");
        EXPECT_EQ(got[1], c.text);
    }
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(Launcher, EmptyCommandLineRunsNothingAndExitsZero) {
    EXPECT_EQ(Run({}, StubPath()), 0);
    EXPECT_TRUE(Recorded(300).empty());
}

TEST_F(Launcher, NoOpenerStillExitsZero) {
    // a PATH with no xdg-open on it: the shell fails and the launcher says nothing
    EXPECT_EQ(Run({"/tmp/x.png"}, (dir_ / "none").string()), 0);
}

} // namespace
