// Memory, offset and feed loads against file loads for every format the
// plug-ins in the output folder can write, and the feed machinery itself:
// chunking, row callbacks on the caller's thread, stops and refusals.
#include "../../filters/tests/flt_test_util.h"
#include "loaded_bitmap.h"

#include <yx/yxfile.h>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using flttest::MakeBitmap;
using flttest::ReadFile;
using flttest::TempDir;
using flttest::WriteFile;
using yxtest::Capture;
using yxtest::Load;
using yxtest::Loaded;
using yxtest::TakeBlock;

// One file that a plug-in present in the output folder wrote.
struct Sample {
    int format, bits;
    std::string path;
    std::vector<uint8_t> bytes;
};

// Every format number any present plug-in saves, at the first depth it takes.
const std::vector<Sample> &Samples() {
    static std::vector<Sample> samples = [] {
        std::vector<Sample> out;
        const std::string dir = TempDir("feed_samples");
        struct_YORL_Bitmap src;
        MakeBitmap(src, 23, 13);
        for (int format = 1; format <= 260; ++format) {
            for (int bits : {24, 8, 1}) {
                // under the name the memory forms use: some formats store the name
                const std::string sub = dir + "/s" + std::to_string(format) + "_" + std::to_string(bits);
                std::system(("mkdir -p '" + sub + "'").c_str());
                const std::string path = sub + "/DUMMY";
                if (Y_SaveBitmap(path.c_str(), &src, format, bits, 0, nullptr) != YX_OK) continue;
                out.push_back({format, bits, path, ReadFile(path)});
                break;
            }
        }
        Y_FreeBitmap(&src);
        return out;
    }();
    return samples;
}

// Formats that cannot come through every route, and why. The routes still
// run (they must fail cleanly); only the comparison is left out.
struct Limit {
    int format;
    bool bMemory; // memory and offset loads, saving to memory
    bool bFeed;
    bool bRefused; // opened by name by an outside library: -16 on every redirected route
    const char *why;
};
const char kByName[] = "opened by name by its plug-in: refused under redirection";
const char kPdfByName[] = "poppler and the interpreter open the document by name: -9 elsewhere";
const Limit kLimits[] = {
    {FILE_CUT, false, false, false, "its palette lives in a companion file found by name"},
    {FILE_IFF_ILBM, true, false, false, "the reader wants the stream's length, unknown while it is fed"},
    {FILE_IFF_CAT, true, false, false, "the reader wants the stream's length, unknown while it is fed"},
    {FILE_AWD, false, false, true, kByName},     {FILE_AVI, false, false, true, kByName},
    {FILE_PCD, false, false, true, kByName},     {FILE_FPX, false, false, true, kByName},
    {FILE_FPX_SINGLE_COLOR, false, false, true, kByName}, {FILE_FPX_JPEG, false, false, true, kByName},
    {FILE_FPX_JPEG_QFACTOR, false, false, true, kByName},
    {FILE_RAS_PDF, false, false, false, kPdfByName},        {FILE_RAS_PDF_G3_1D, false, false, false, kPdfByName},
    {FILE_RAS_PDF_G3_2D, false, false, false, kPdfByName},  {FILE_RAS_PDF_G4, false, false, false, kPdfByName},
    {FILE_RAS_PDF_JPEG, false, false, false, kPdfByName},   {FILE_RAS_PDF_JPEG_422, false, false, false, kPdfByName},
    {FILE_RAS_PDF_JPEG_411, false, false, false, kPdfByName},
};
const Limit *LimitOf(int format) {
    for (const Limit &l : kLimits)
        if (l.format == format) return &l;
    return nullptr;
}

// The ways a stream is cut into the buffers handed to Y_FeedLoad.
struct Chunking {
    const char *name;
    std::function<size_t(size_t index, size_t left)> next;
};

const Chunking kChunkings[] = {
    {"one byte", [](size_t, size_t) { return size_t{1}; }},
    {"primes", [](size_t i, size_t) {
         static const size_t p[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 1021};
         return p[i % std::size(p)];
     }},
    {"random", [](size_t i, size_t) {
         std::mt19937 rng(static_cast<uint32_t>(i * 2654435761u + 17));
         return static_cast<size_t>(1 + rng() % 3000);
     }},
    {"whole file", [](size_t, size_t left) { return left; }},
};

struct RowLog {
    pthread_t thread = pthread_self();
    int calls = 0;
    int offThread = 0;
    int stopAt = -1; // answer 0 at this call
};

int LogRow(struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t, int, int, void *pUser) {
    auto *log = static_cast<RowLog *>(pUser);
    if (!pthread_equal(log->thread, pthread_self())) ++log->offThread;
    ++log->calls;
    return log->calls == log->stopAt ? 0 : YX_OK;
}

// Feeds the bytes in chunks; the statuses of the feed calls go to feedStatus.
Loaded FeedLoad(const std::vector<uint8_t> &bytes, const Chunking &c, RowLog *log = nullptr,
                std::vector<int> *feedStatus = nullptr) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    HFEEDLOAD h = nullptr;
    int status = Y_StartFeedLoad(&bmp, 0, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, log ? LogRow : nullptr, log, &h,
                                 nullptr, nullptr);
    if (status != YX_OK) return Capture(status, bmp);
    size_t pos = 0;
    for (size_t i = 0; pos < bytes.size(); ++i) {
        const size_t n = std::min(std::max<size_t>(c.next(i, bytes.size() - pos), 1), bytes.size() - pos);
        const int s = Y_FeedLoad(h, bytes.data() + pos, static_cast<uint32_t>(n));
        if (feedStatus) feedStatus->push_back(s);
        pos += n;
    }
    status = Y_StopFeedLoad(h);
    return Capture(status, bmp);
}

TEST(EveryFormat, MemoryOffsetAndFeedLoadsMatchTheFileLoad) {
    const auto &samples = Samples();
    ASSERT_FALSE(samples.empty());
    const std::string dir = TempDir("feed_every");
    for (const Sample &s : samples) {
        SCOPED_TRACE("format " + std::to_string(s.format) + " at " + std::to_string(s.bits));
        const Limit *limit = LimitOf(s.format);
        const bool memory = !limit || limit->bMemory;
        const bool feed = !limit || limit->bFeed;
        if (limit) std::printf("format %d: %s\n", s.format, limit->why);
        const Loaded fromFile =
            Load([&](auto *b) { return Y_LoadBitmap(s.path.c_str(), b, 0, ORDER_BGR, nullptr, nullptr); });
        const auto size = static_cast<uint32_t>(s.bytes.size());
        const Loaded fromMemory =
            Load([&](auto *b) { return Y_LoadBitmapMemory(s.bytes.data(), b, 0, ORDER_BGR, size, nullptr, nullptr); });
        const bool refused = limit && limit->bRefused;
        if (memory) {
            EXPECT_TRUE(fromFile == fromMemory) << "file " << fromFile.status << ", memory " << fromMemory.status;
        }
        if (refused) {
            EXPECT_EQ(fromMemory.status, YX_ERR_NOT_AVAILABLE);
        }

        // embedded at 777 inside a larger file
        std::vector<uint8_t> outer(777 + s.bytes.size() + 333, 0x5A);
        std::fill_n(outer.begin(), 777, uint8_t{0xA5});
        std::copy(s.bytes.begin(), s.bytes.end(), outer.begin() + 777);
        const std::string outerPath = dir + "/outer";
        WriteFile(outerPath, outer);
        YFILE fh = Y_OsOpen(outerPath.c_str(), Y_O_RDONLY | Y_O_BINARY, 0);
        ASSERT_NE(fh, -1);
        const Loaded fromOffset = Load([&](auto *b) {
            return Y_LoadFileOffset(fh, 777, static_cast<int32_t>(size), b, 0, ORDER_BGR,
                                    LOAD_ALLOCATE | LOAD_STORE | LOAD_COMPRESSED_1BIT, nullptr, nullptr, nullptr,
                                    nullptr);
        });
        if (memory) {
            EXPECT_TRUE(fromFile == fromOffset) << "file " << fromFile.status << ", offset " << fromOffset.status;
        }
        if (refused) {
            EXPECT_EQ(fromOffset.status, YX_ERR_NOT_AVAILABLE);
        }
        Y_OsClose(fh);

        for (const Chunking &c : kChunkings) {
            SCOPED_TRACE(c.name);
            const Loaded fed = FeedLoad(s.bytes, c);
            if (feed) {
                EXPECT_TRUE(fromFile == fed) << "file " << fromFile.status << ", fed " << fed.status;
            }
            if (refused) {
                EXPECT_EQ(fed.status, YX_ERR_NOT_AVAILABLE);
            }
        }

        // saving into memory writes the file's bytes
        struct_YORL_Bitmap src;
        MakeBitmap(src, 23, 13);
        HGLOBAL hMem = nullptr;
        uint32_t memSize = 0;
        const int saved = Y_SaveBitmapMemory(&hMem, &src, s.format, s.bits, 0, &memSize, nullptr);
        const std::vector<uint8_t> block = TakeBlock(hMem, memSize);
        if (memory) {
            EXPECT_EQ(saved, YX_OK);
            EXPECT_EQ(block, s.bytes);
        }
        if (refused) {
            EXPECT_EQ(saved, YX_ERR_NOT_AVAILABLE);
        }
        Y_FreeBitmap(&src);
    }
}

// A BMP and a PNM sample: the formats every build has (made alone, without
// trying every format number).
const Sample &SampleOf(int format) {
    static std::deque<Sample> made; // references stay valid as it grows
    for (const Sample &s : made)
        if (s.format == format) return s;
    const std::string dir = TempDir(("feed_sample_" + std::to_string(format)).c_str());
    struct_YORL_Bitmap src;
    MakeBitmap(src, 23, 13);
    const std::string path = dir + "/DUMMY";
    const int st = Y_SaveBitmap(path.c_str(), &src, format, 24, 0, nullptr);
    Y_FreeBitmap(&src);
    if (st != YX_OK) throw std::runtime_error("no sample of format " + std::to_string(format));
    made.push_back({format, 24, path, ReadFile(path)});
    return made.back();
}

TEST(FeedLoad, RowCallbacksRunOnTheCallersThreadInsideTheFeedCalls) {
    for (int format : {FILE_BMP, FILE_PPM_BINARY}) {
        const Sample &s = SampleOf(format);
        SCOPED_TRACE(format);
        for (const Chunking &c : kChunkings) {
            SCOPED_TRACE(c.name);
            RowLog log;
            std::vector<int> statuses;
            const Loaded fed = FeedLoad(s.bytes, c, &log, &statuses);
            EXPECT_EQ(fed.status, YX_OK);
            EXPECT_EQ(log.offThread, 0);
            EXPECT_EQ(log.calls, 13);
            for (int st : statuses) EXPECT_EQ(st, YX_OK);
        }
    }
}

// A caller held to one processor: the worker then shares it and the two
// hand over by sleeping, not spinning; the load is the same.
TEST(FeedLoad, ACallerOnOneProcessorSharesItWithTheWorker) {
    const Sample &s = SampleOf(FILE_BMP);
    const Loaded fromFile =
        Load([&](auto *b) { return Y_LoadBitmap(s.path.c_str(), b, 0, ORDER_BGR, nullptr, nullptr); });
    std::thread caller([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        for (const Chunking &c : kChunkings) {
            SCOPED_TRACE(c.name);
            RowLog log;
            const Loaded fed = FeedLoad(s.bytes, c, &log);
            EXPECT_EQ(fed.status, YX_OK);
            EXPECT_TRUE(fed == fromFile);
            EXPECT_EQ(log.calls, 13);
            EXPECT_EQ(log.offThread, 0);
        }
    });
    caller.join();
}

TEST(FeedLoad, WholeFileInOneBufferThenTheStop) {
    const Sample &s = SampleOf(FILE_BMP);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    RowLog log;
    HFEEDLOAD h = nullptr;
    ASSERT_EQ(Y_StartFeedLoad(&bmp, 0, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, LogRow, &log, &h, nullptr, nullptr),
              YX_OK);
    EXPECT_EQ(log.calls, 0) << "no data yet: the load waits at its first read";
    EXPECT_EQ(Y_FeedLoad(h, s.bytes.data(), static_cast<uint32_t>(s.bytes.size())), YX_OK);
    // a reader that asks for more than the stream holds waits for the end of the data
    EXPECT_EQ(Y_StopFeedLoad(h), YX_OK);
    EXPECT_EQ(log.calls, 13);
    EXPECT_EQ(log.offThread, 0);
    const Loaded fromFile =
        Load([&](auto *b) { return Y_LoadBitmap(s.path.c_str(), b, 0, ORDER_BGR, nullptr, nullptr); });
    EXPECT_TRUE(Capture(YX_OK, bmp) == fromFile);
}

TEST(FeedLoad, ARowCallbackThatStopsEndsTheLoadWithItsAnswer) {
    const Sample &s = SampleOf(FILE_PPM_BINARY);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    RowLog log;
    log.stopAt = 3;
    HFEEDLOAD h = nullptr;
    ASSERT_EQ(Y_StartFeedLoad(&bmp, 0, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, LogRow, &log, &h, nullptr, nullptr),
              YX_OK);
    int status = YX_OK;
    size_t pos = 0;
    while (status == YX_OK && pos < s.bytes.size()) status = Y_FeedLoad(h, &s.bytes[pos++], 1);
    if (status == YX_OK) status = Y_StopFeedLoad(h), h = nullptr; // a reader that waited for the end
    EXPECT_EQ(status, 0);
    EXPECT_EQ(log.calls, 3);
    if (h) {
        EXPECT_EQ(Y_FeedLoad(h, s.bytes.data(), 16), 0) << "later feeds answer 0 without work";
        // bytes fed after the end are dropped unread: the final status comes back
        EXPECT_EQ(Y_FeedLoad(h, nullptr, 0x7FFFFFFF), 0);
        EXPECT_EQ(log.calls, 3);
        EXPECT_EQ(Y_StopFeedLoad(h), 0);
    }
    Y_FreeBitmap(&bmp);
}

TEST(FeedLoad, StoppingEarlyEndsTheWorkerWithATruncatedFilesStatus) {
    const Sample &s = SampleOf(FILE_BMP);
    // no data at all: the load's error for an empty stream
    {
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        HFEEDLOAD h = nullptr;
        ASSERT_EQ(Y_StartFeedLoad(&bmp, 0, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, nullptr, nullptr, &h, nullptr,
                                  nullptr),
                  YX_OK);
        EXPECT_EQ(Y_StopFeedLoad(h), YX_ERR_FORMAT);
        Y_FreeBitmap(&bmp);
    }
    // cut in the header and in the rows: the stop call returns whatever the
    // plug-in makes of it, and everything the worker held is released
    for (size_t cut : {size_t{10}, size_t{60}, s.bytes.size() / 2}) {
        SCOPED_TRACE(cut);
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        RowLog log;
        HFEEDLOAD h = nullptr;
        ASSERT_EQ(Y_StartFeedLoad(&bmp, 0, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, LogRow, &log, &h, nullptr, nullptr),
                  YX_OK);
        EXPECT_EQ(Y_FeedLoad(h, s.bytes.data(), static_cast<uint32_t>(cut)), YX_OK);
        const int status = Y_StopFeedLoad(h);
        EXPECT_EQ(log.offThread, 0);
        EXPECT_LT(status, 0) << "a truncated stream is an error, as a truncated buffer is";
        struct_YORL_Bitmap direct;
        Y_InitBitmap(&direct, 0, 0, 0);
        EXPECT_LT(Y_LoadBitmapMemory(s.bytes.data(), &direct, 0, ORDER_BGR, static_cast<uint32_t>(cut), nullptr,
                                     nullptr),
                  0);
        Y_FreeBitmap(&direct);
        Y_FreeBitmap(&bmp);
    }
}

TEST(FeedLoad, SeveralFeedsOnOneThreadKeepSeparateWorkers) {
    const Sample &a = SampleOf(FILE_BMP);
    const Sample &b = SampleOf(FILE_PPM_BINARY);
    const Loaded fileA = Load([&](auto *x) { return Y_LoadBitmap(a.path.c_str(), x, 0, ORDER_BGR, nullptr, nullptr); });
    const Loaded fileB = Load([&](auto *x) { return Y_LoadBitmap(b.path.c_str(), x, 0, ORDER_BGR, nullptr, nullptr); });
    struct_YORL_Bitmap ba, bb;
    Y_InitBitmap(&ba, 0, 0, 0);
    Y_InitBitmap(&bb, 0, 0, 0);
    HFEEDLOAD ha = nullptr, hb = nullptr;
    ASSERT_EQ(Y_StartFeedLoad(&ba, 0, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, nullptr, nullptr, &ha, nullptr, nullptr),
              YX_OK);
    ASSERT_EQ(Y_StartFeedLoad(&bb, 0, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, nullptr, nullptr, &hb, nullptr, nullptr),
              YX_OK);
    for (size_t i = 0; i < std::max(a.bytes.size(), b.bytes.size()); i += 97) {
        if (i < a.bytes.size()) {
            EXPECT_EQ(Y_FeedLoad(ha, &a.bytes[i], static_cast<uint32_t>(std::min<size_t>(97, a.bytes.size() - i))),
                      YX_OK);
        }
        if (i < b.bytes.size()) {
            EXPECT_EQ(Y_FeedLoad(hb, &b.bytes[i], static_cast<uint32_t>(std::min<size_t>(97, b.bytes.size() - i))),
                      YX_OK);
        }
    }
    EXPECT_TRUE(Capture(Y_StopFeedLoad(hb), bb) == fileB);
    EXPECT_TRUE(Capture(Y_StopFeedLoad(ha), ba) == fileA);
}

TEST(FeedLoad, BadHandlesAndArguments) {
    EXPECT_EQ(Y_FeedLoad(nullptr, "x", 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_StopFeedLoad(nullptr), YX_ERR_PARAMETER);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    EXPECT_EQ(Y_StartFeedLoad(&bmp, 0, ORDER_BGR, LOAD_ALLOCATE, nullptr, nullptr, nullptr, nullptr, nullptr),
              YX_ERR_PARAMETER);
    // a load that ends at once gives no handle
    HFEEDLOAD h = nullptr;
    EXPECT_EQ(Y_StartFeedLoad(nullptr, 0, ORDER_BGR, LOAD_ALLOCATE, nullptr, nullptr, &h, nullptr, nullptr),
              YX_ERR_PARAMETER);
    EXPECT_EQ(h, nullptr);
    // a null buffer with bytes while the load goes on
    ASSERT_EQ(Y_StartFeedLoad(&bmp, 0, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, nullptr, nullptr, &h, nullptr, nullptr),
              YX_OK);
    EXPECT_EQ(Y_FeedLoad(h, nullptr, 5), YX_ERR_PARAMETER);
    Y_StopFeedLoad(h);
    Y_FreeBitmap(&bmp);
}

TEST(FeedLoad, DocumentFeedRunsTheDocumentLoad) {
    // a raster file is no document: the document load's answer, through the worker
    const Sample &s = SampleOf(FILE_BMP);
    int document = 0;
    HFEEDLOAD h = nullptr;
    ASSERT_EQ(Y_DocStartFeedLoad(&document, &h, nullptr), YX_OK);
    EXPECT_EQ(Y_DocFeedLoad(h, s.bytes.data(), static_cast<uint32_t>(s.bytes.size())), YX_ERR_FORMAT);
    EXPECT_EQ(Y_DocStopFeedLoad(h), YX_ERR_FORMAT);
}

} // namespace
