// PlaySound without a sound device: a request for a wave file is checked as
// the system would check it (a regular file that starts as RIFF/WAVE with a
// format chunk before its data) and logged; nothing is heard. Playing takes
// no time, so a synchronous request is over when the call returns.
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct SoundLog {
    std::mutex mu;
    std::vector<YxTestSoundLogEntry> entries;
};

SoundLog &Log() {
    static auto *l = new SoundLog;
    return *l;
}

uint32_t U32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Reads the wave header of a regular file into the entry; false when it is
// not one the system would play.
bool ReadWave(const char *path, YxTestSoundLogEntry *e) {
    struct stat st{};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    FILE *f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = false, haveFormat = false;
    unsigned char head[12];
    if (std::fread(head, 1, 12, f) == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) {
        const uint64_t riffEnd = std::min<uint64_t>(8ull + U32(head + 4), static_cast<uint64_t>(st.st_size));
        uint64_t at = 12;
        // chunks in order; a handful at most in real files, a bound keeps lying sizes cheap
        for (int n = 0; n < 64 && at + 8 <= riffEnd; ++n) {
            unsigned char ch[8];
            if (std::fseek(f, static_cast<long>(at), SEEK_SET) != 0 || std::fread(ch, 1, 8, f) != 8) break;
            const uint32_t size = U32(ch + 4);
            if (std::memcmp(ch, "fmt ", 4) == 0) {
                unsigned char fmt[16];
                if (size < 16 || std::fread(fmt, 1, 16, f) != 16) break;
                e->nFormatTag = U16(fmt);
                e->nChannels = U16(fmt + 2);
                e->nSamplesPerSec = U32(fmt + 4);
                e->nBitsPerSample = U16(fmt + 14);
                haveFormat = e->nChannels > 0 && e->nSamplesPerSec > 0;
            } else if (std::memcmp(ch, "data", 4) == 0) {
                // a data chunk past the end of the file is cut to what is there
                e->nDataBytes = static_cast<DWORD>(std::min<uint64_t>(size, riffEnd - (at + 8)));
                ok = haveFormat;
                break;
            }
            at += 8ull + size + (size & 1);
        }
    }
    std::fclose(f);
    return ok;
}

} // namespace

YXPLAT_API BOOL PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound) {
    (void)hmod;
    YxTestSoundLogEntry e{};
    e.fdwSound = fdwSound;
    if (!pszSound) {
        // stops what plays: nothing does
        e.bStop = TRUE;
        e.bPlayed = TRUE;
    } else if (fdwSound & (SND_MEMORY | SND_RESOURCE | SND_ALIAS)) {
        // no sound memory images, resources or system aliases here
        std::snprintf(e.szName, sizeof e.szName, "%s", (fdwSound & SND_MEMORY) ? "" : pszSound);
    } else {
        std::snprintf(e.szName, sizeof e.szName, "%s", pszSound);
        e.bPlayed = ReadWave(pszSound, &e) ? TRUE : FALSE;
    }
    // the default sound stands in for one that cannot be played unless told not to
    e.bDefault = !e.bPlayed && !e.bStop && !(fdwSound & SND_NODEFAULT);
    SoundLog &l = Log();
    std::lock_guard<std::mutex> lock(l.mu);
    l.entries.push_back(e);
    return e.bPlayed;
}

YXPLAT_API int YxTestSoundLogCount(void) {
    SoundLog &l = Log();
    std::lock_guard<std::mutex> lock(l.mu);
    return static_cast<int>(l.entries.size());
}

YXPLAT_API BOOL YxTestSoundLogGet(int nIndex, YxTestSoundLogEntry *pEntry) {
    SoundLog &l = Log();
    std::lock_guard<std::mutex> lock(l.mu);
    if (!pEntry || nIndex < 0 || nIndex >= static_cast<int>(l.entries.size())) return FALSE;
    *pEntry = l.entries[static_cast<size_t>(nIndex)];
    return TRUE;
}

YXPLAT_API void YxTestSoundLogClear(void) {
    SoundLog &l = Log();
    std::lock_guard<std::mutex> lock(l.mu);
    l.entries.clear();
}
