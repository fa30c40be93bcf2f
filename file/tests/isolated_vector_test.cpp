// Vector loads through the vector kernel beside a private engine, with a
// test plug-in under the vector dump code that marks the drawings it loads.
#include "isolated_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The types come from the header's own declarations, but the addresses are looked up at run time,
// so calls go to the private engine's library rather than to one linked into the test.
struct Api {
    decltype(&Y_VecLoadFile) LoadFile;
    decltype(&Y_VecSaveFile) SaveFile;
    decltype(&Y_VecLoadMemory) LoadMemory;
    decltype(&Y_VecSaveMemory) SaveMemory;
    decltype(&Y_VecStartFeedLoad) StartFeed;
    decltype(&Y_VecFeedLoad) Feed;
    decltype(&Y_VecStopFeedLoad) StopFeed;
};

// Built on first use and deliberately not deleted, so no destructor runs at exit while the
// looked-up function pointers still exist.
yxtest::Engine &TheEngine() {
    static yxtest::Engine *e = [] {
        auto *engine = new yxtest::Engine();
        const fs::path plugins = YXT_PLUGIN_DIR;
        engine->Open({plugins / "vector" / "yxfplt.so", plugins / "cache" / "yxfcal.so",
                      fs::path(YX_OUT_DIR) / "libyxveckernel.so"});
        return engine;
    }();
    return *e;
}

// Throws with the symbol's name if the lookup fails, so a missing export ends the test there
// instead of as a call through null.
template <class T> T Sym(const char *name) {
    auto fn = reinterpret_cast<T>(dlsym(TheEngine().file, name));
    if (!fn) throw std::runtime_error(name);
    return fn;
}

// Filled by position: the lookups must stand in the order of Api's members.
Api &A() {
    static Api api{Sym<decltype(&Y_VecLoadFile)>("Y_VecLoadFile"), Sym<decltype(&Y_VecSaveFile)>("Y_VecSaveFile"),
                   Sym<decltype(&Y_VecLoadMemory)>("Y_VecLoadMemory"),
                   Sym<decltype(&Y_VecSaveMemory)>("Y_VecSaveMemory"),
                   Sym<decltype(&Y_VecStartFeedLoad)>("Y_VecStartFeedLoad"),
                   Sym<decltype(&Y_VecFeedLoad)>("Y_VecFeedLoad"),
                   Sym<decltype(&Y_VecStopFeedLoad)>("Y_VecStopFeedLoad")};
    return api;
}

// Each drawing gets its own log. The tests read events without the mutex, which is sound only once
// the load has returned.
struct EventLog {
    std::mutex m;
    std::vector<std::pair<int, int>> events; // phase, result
    int answerBefore = YX_OK;
};

// The value returned for the "before" event decides whether the load goes on; answerBefore lets a
// test refuse it.
int LogEvent(_VECTORHANDLE *, uint32_t, _VECTOREVENT *e, void *pUser) {
    auto *log = static_cast<EventLog *>(pUser);
    std::lock_guard<std::mutex> g(log->m);
    // Unary plus yields a temporary, since EXPECT_EQ binds its arguments by reference and a packed
    // field can't be bound so.
    EXPECT_EQ(+e->nSize, 56);
    EXPECT_EQ(+e->nEvent, 10050);
    log->events.emplace_back(e->nStatus, e->nErrorCode);
    return e->nStatus == VECTOREVENT_STATUS_BEFORE ? log->answerBefore : YX_OK;
}

// A drawing whose events go to the log; its record starts uninitialised.
_VECTORHANDLE Drawing(EventLog &log) {
    _VECTORHANDLE v;
    // Clears the bytes Marked() looks at too, so a drawing counts as unmarked until a load writes
    // there.
    std::memset(&v, 0, sizeof v);
    v.dwSignature = VECTOR_SIGNATURE;
    v.nSize = 737;
    v.pfnCallback = LogEvent;
    // Only the address is stored, so the log must outlive every load made with this drawing.
    v.pUserData = &log;
    return v;
}

// Offset 100 and the six letters, compared without a terminator, must match what the test plug-in
// writes into the record.
bool Marked(const _VECTORHANDLE &v) { return std::memcmp(reinterpret_cast<const uint8_t *>(&v) + 100, "LOADED", 6) == 0; }

std::vector<uint8_t> Bytes(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Every test starts from a freshly saved drawing.plt and needs the vector kernel unloaded on
// entry, so each must leave it that way.
class VectorLoads : public ::testing::Test {
  protected:
    void SetUp() override {
        file = TheEngine().folder / "drawing.plt";
        EventLog log;
        _VECTORHANDLE v = Drawing(log);
        ASSERT_EQ(A().SaveFile(file.c_str(), &v, FILE_PLT, nullptr), YX_OK);
        EXPECT_TRUE(log.events.empty()) << "saving raises no event";
        EXPECT_FALSE(TheEngine().IsLoaded("libyxveckernel.so")) << "nor loads the vector kernel";
    }
    fs::path file;
};

TEST_F(VectorLoads, ALoadIsBracketedByItsEvents) {
    EventLog log;
    _VECTORHANDLE v = Drawing(log);
    ASSERT_EQ(A().LoadFile(file.c_str(), &v, nullptr, nullptr), YX_OK);
    EXPECT_TRUE(Marked(v));
    // Pairs are phase and result: {0, 1} before the load, {1, 1} after it with the load's success.
    EXPECT_EQ(log.events, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
    EXPECT_EQ(+v.nNesting, 0);
    EXPECT_FALSE(TheEngine().IsLoaded("libyxveckernel.so")) << "unloaded at the end of the load";
}

TEST_F(VectorLoads, RefusalsAndOtherFormats) {
    EventLog log;
    // LoadFile hands this 0 back as its own result, and no "after" event follows, hence the single
    // entry below.
    log.answerBefore = 0;
    _VECTORHANDLE v = Drawing(log);
    EXPECT_EQ(A().LoadFile((TheEngine().folder / "missing").c_str(), &v, nullptr, nullptr), 0)
        << "refused before the file is opened";
    EXPECT_EQ(log.events.size(), 1u);

    // a raster file of another plug-in: probed, then not a vector format
    const fs::path raster = TheEngine().folder / "raster.cal";
    {
        // The inner block closes the stream, so the bytes are on disk before the load reads them.
        std::ofstream f(raster, std::ios::binary);
        // Nineteen values are given; the other 11 of the 30 bytes are zero.
        const uint8_t hd[26 + 4] = {'Y', 'X', 'T', 'C', 'A', 'L', 1, 0, 0, 0, 1, 0, 0, 0, 24, 0, 0, 0, 1};
        f.write(reinterpret_cast<const char *>(hd), sizeof hd);
    }
    EventLog log2;
    _VECTORHANDLE w = Drawing(log2);
    EXPECT_EQ(A().LoadFile(raster.c_str(), &w, nullptr, nullptr), YX_ERR_FORMAT);
    EXPECT_EQ(log2.events, (std::vector<std::pair<int, int>>{{0, 1}, {1, YX_ERR_FORMAT}}));
    EXPECT_FALSE(Marked(w));
    EXPECT_EQ(A().SaveFile((TheEngine().folder / "x").c_str(), &w, FILE_BMP, nullptr), YX_ERR_NOT_AVAILABLE);
}

TEST_F(VectorLoads, MemoryAndFeedForms) {
    const std::vector<uint8_t> bytes = Bytes(file);
    EventLog log;
    _VECTORHANDLE v = Drawing(log);
    EXPECT_EQ(A().LoadMemory(bytes.data(), &v, static_cast<uint32_t>(bytes.size()), nullptr, nullptr), YX_OK);
    EXPECT_TRUE(Marked(v));
    EXPECT_EQ(A().LoadMemory(nullptr, &v, 5, nullptr, nullptr), YX_ERR_PARAMETER);
    HGLOBAL h = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(A().SaveMemory(&h, &v, FILE_PLT, &size, nullptr), YX_OK);
    // Must hold before the memcmp below, which reads size bytes from both buffers.
    ASSERT_EQ(size, bytes.size());
    // the platform layer of the private engine
    auto lock = Sym<decltype(&GlobalLock)>("GlobalLock");
    auto unlock = Sym<decltype(&GlobalUnlock)>("GlobalUnlock");
    auto free = Sym<decltype(&GlobalFree)>("GlobalFree");
    EXPECT_EQ(std::memcmp(lock(h), bytes.data(), size), 0);
    unlock(h);
    free(h);

    EventLog fedLog;
    _VECTORHANDLE fed = Drawing(fedLog);
    HFEEDLOAD feed = nullptr;
    ASSERT_EQ(A().StartFeed(&fed, &feed, nullptr, nullptr), YX_OK);
    // One byte per call, so whatever recognises the format must cope with a signature split over
    // many calls.
    for (uint8_t b : bytes) EXPECT_EQ(A().Feed(feed, &b, 1), YX_OK);
    EXPECT_EQ(A().StopFeed(feed), YX_OK);
    EXPECT_TRUE(Marked(fed));
    // Two events for the whole feed, however many pieces it came in.
    EXPECT_EQ(fedLog.events, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
}

// Loads on several threads share the vector kernel: none may unload it while
// another is still raising its events.
TEST_F(VectorLoads, ConcurrentLoadsKeepTheKernelLoadedWhileInUse) {
    // Shared by the workers, which count failures here; the total is checked once, after the
    // joins.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads make 40 loads each, 160 in all, sharing the engine and the input file
            // but not the log or the drawing.
            for (int i = 0; i < 40; ++i) {
                EventLog log;
                _VECTORHANDLE v = Drawing(log);
                if (A().LoadFile(file.c_str(), &v, nullptr, nullptr) != YX_OK || !Marked(v)) ++failures;
            }
        });
    // The joins must come first: the threads use locals by reference, and the kernel can be
    // expected gone only after the last load ends.
    for (auto &t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(TheEngine().IsLoaded("libyxveckernel.so"));
}

} // namespace
