// Outputs pinned by hash: a test gathers "name hash" pairs and compares them
// with a committed table, so that a faster loop is shown to give the bytes
// the plain one gave. YX_PRINT_HASHES=1 prints the table anew.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace hashtable {

inline uint64_t Fnv(const void *p, size_t n, uint64_t h = 1469598103934665603ull) {
    const auto *c = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
    return h;
}

inline void ExpectTable(const std::map<std::string, uint64_t> &got, const std::string &table) {
    if (std::getenv("YX_PRINT_HASHES"))
        for (const auto &[k, h] : got) std::printf("%s %016llx\n", k.c_str(), (unsigned long long)h);
    FILE *f = std::fopen(table.c_str(), "r");
    ASSERT_NE(f, nullptr) << table;
    char key[160];
    unsigned long long h;
    size_t seen = 0;
    while (std::fscanf(f, "%159s %llx", key, &h) == 2) {
        ++seen;
        const auto it = got.find(key);
        if (it == got.end()) {
            ADD_FAILURE() << "not made: " << key;
            continue;
        }
        EXPECT_EQ(it->second, uint64_t(h)) << key;
    }
    std::fclose(f);
    EXPECT_EQ(seen, got.size());
}

} // namespace hashtable
