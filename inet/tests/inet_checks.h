// What the internet tests share: browse results collected, and the engine's
// first-save set-up made before handles and blocks are counted.
#pragma once

#include <yx/yxinet.h>

#include "yxplat_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace inetcheck {

struct Entry {
    std::string name;
    FTPFILEINFO info;
};

inline int Collect(const char *name, FTPFILEINFO *info, void *user) {
    static_cast<std::vector<Entry> *>(user)->push_back({name, *info});
    return 1;
}

inline int64_t UnixOf(const FTPFILEINFO &i) {
    uint64_t ft = (static_cast<uint64_t>(i.dwLastWriteTimeHigh) << 32) | i.dwLastWriteTimeLow;
    return static_cast<int64_t>(ft / 10000000ull) - 11644473600LL;
}

// The engine keeps what its first save sets up.
inline void WarmUpEngine() {
    struct_YORL_Bitmap warm;
    memset(&warm, 0, sizeof warm);
    if (Y_CreateBitmap(&warm, 1, 2, 2, 24, 0, nullptr, 0, nullptr, 0) == 1) {
        HGLOBAL mem = nullptr;
        uint32_t size = 0;
        if (Y_SaveBitmapMemory(&mem, &warm, FILE_BMP, 24, 0, &size, nullptr) == 1) GlobalFree(mem);
        Y_FreeBitmap(&warm);
    }
}

// Platform handles and global blocks counted before a connection, checked
// again once it is gone (the record, session, connection, requests, listings).
struct Live {
    YxLiveCounts before{};
    void Take() { YxTestLiveCounts(&before); }
    void ExpectReleased() const {
        YxLiveCounts now;
        YxTestLiveCounts(&now);
        EXPECT_EQ(now.nHandles, before.nHandles);
        EXPECT_EQ(now.nGlobalBlocks, before.nGlobalBlocks);
    }
};

} // namespace inetcheck
