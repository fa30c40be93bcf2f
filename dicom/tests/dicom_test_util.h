// Helpers of the DICOM tests: temporary folders, hand-made files, crc32 as
// zlib computes it, and the normalised text of element values that the
// oracle test compares with pydicom's.
#pragma once

#include "dicom_classes.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace dictest {

inline uint32_t Crc32(const uint8_t *p, size_t n) {
    static uint32_t table[256];
    if (!table[1])
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline std::string CrcText(const void *p, size_t n) {
    char b[32];
    std::snprintf(b, sizeof b, "%zu:%08x", n, Crc32(static_cast<const uint8_t *>(p), n));
    return b;
}

// A folder of its own under the system temporary folder, removed at the end.
struct TempDir {
    std::string path;
    TempDir() {
        char t[] = "/tmp/yxdicXXXXXX";
        path = mkdtemp(t) ? t : "";
    }
    ~TempDir() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string File(const std::string &name) const { return path + "/" + name; }
};

// What an outside tool a test starts runs under: a fixed locale (the scratch
// home is the test program's own, cmake/test_home.cpp).
inline std::string ToolEnv(const TempDir &) { return "env LC_ALL=C "; }

inline bool WriteBytes(const std::string &path, const std::vector<uint8_t> &b) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

inline std::vector<uint8_t> ReadBytes(const std::string &path) {
    std::vector<uint8_t> b;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return b;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
    return b;
}

// Element encoders for hand-made files.
struct Writer {
    std::vector<uint8_t> b;
    bool big = false;
    void U16(uint32_t v) {
        if (big) b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v));
        else b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        if (big) U16(v >> 16), U16(v & 0xFFFF);
        else U16(v & 0xFFFF), U16(v >> 16);
    }
    void Tag(uint32_t t) { U16(t >> 16), U16(t & 0xFFFF); }
    void Bytes(const std::string &s) { b.insert(b.end(), s.begin(), s.end()); }
    // explicit VR element with a value
    void Explicit(uint32_t tag, const char *vr, const std::string &value) {
        Tag(tag);
        Bytes(std::string(vr, 2));
        if (DicomLongFormVR(uint16_t(vr[0] << 8 | vr[1]))) U16(0), U32(uint32_t(value.size()));
        else U16(uint32_t(value.size()));
        Bytes(value);
    }
    void ExplicitHeader(uint32_t tag, const char *vr, uint32_t length) {
        Tag(tag);
        Bytes(std::string(vr, 2));
        if (DicomLongFormVR(uint16_t(vr[0] << 8 | vr[1]))) U16(0), U32(length);
        else U16(length);
    }
    void Implicit(uint32_t tag, const std::string &value) {
        Tag(tag);
        U32(uint32_t(value.size()));
        Bytes(value);
    }
    void ImplicitHeader(uint32_t tag, uint32_t length) { Tag(tag), U32(length); }
    // little-endian meta group with the given transfer syntax after a preamble
    void Meta(const std::string &ts) {
        b.assign(128, 0);
        Bytes("DICM");
        bool was = big;
        big = false;
        std::string uid = ts;
        if (uid.size() & 1) uid += '\0';
        Explicit(0x00020010, "UI", uid);
        big = was;
    }
};

inline std::string Le16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }
inline std::string Le32(uint32_t v) { return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16)); }

inline std::string VRText(uint16_t vr) {
    if (vr == 0) return "00";
    return std::string{char(vr >> 8), char(vr & 0xFF)};
}

} // namespace dictest
