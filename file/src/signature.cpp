// Reading the plug-ins' signatures from beside their modules and matching
// them against a file's first bytes.
#include "signature.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace yx::file {
namespace {

// One token's set of byte values: a byte, a range or "??".
bool ByteSet(const std::string &tok, uint64_t bits[4]) {
    // The set is a 256-bit map: value v is bit v & 63 of word v >> 6. MayBeFormat looks it up the
    // same way.
    std::memset(bits, 0, 4 * sizeof bits[0]);
    if (tok == "??") {
        std::memset(bits, 0xFF, 4 * sizeof bits[0]);
        return true;
    }
    unsigned lo = 0, hi = 0;
    char dash = 0, rest = 0;
    // The count of converted items tells the forms apart: "4A" gives 1, and "30-39" gives 3 with
    // lo 0x30 and hi 0x39. The trailing %c catches extra characters, and the length checks below
    // refuse shortened forms such as "4" or "3-39".
    const int got = std::sscanf(tok.c_str(), "%2x%c%2x%c", &lo, &dash, &hi, &rest);
    if (got == 1 && tok.size() == 2) hi = lo;
    else if (got != 3 || dash != '-' || tok.size() != 5 || hi < lo) return false;
    for (unsigned v = lo; v <= hi; ++v) bits[v >> 6] |= uint64_t{1} << (v & 63);
    return true;
}

bool ParseWay(const std::string &line, SignatureWay &way) {
    bool placed = false;
    uint32_t at = 0;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        if (line[i] == '@') {
            size_t end = i + 1;
            uint64_t v = 0;
            // The bound on v stops the digits before the number can overflow; a value that reached
            // the limit is then refused.
            while (end < line.size() && line[end] >= '0' && line[end] <= '9' && v < (1u << 20))
                v = v * 10 + static_cast<unsigned>(line[end++] - '0');
            if (end == i + 1 || v >= (1u << 20)) return false;
            at = static_cast<uint32_t>(v);
            placed = true;
            i = end;
            continue;
        }
        // A test needs a position, so the line must give an '@' before its first one.
        if (!placed) return false;
        SignatureTest t{};
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos || close == i + 1) return false;
            for (size_t k = i + 1; k < close; ++k) {
                const auto v = static_cast<uint8_t>(line[k]);
                t = {at++, {}};
                t.bits[v >> 6] = uint64_t{1} << (v & 63);
                way.push_back(t);
            }
            i = close + 1;
            continue;
        }
        if (line[i] == '[') {
            const size_t close = line.find(']', i);
            if (close == std::string::npos) return false;
            t.offset = at++;
            std::string part;
            // Runs up to and including the closing bracket, which ends the last part just as a
            // space does.
            for (size_t k = i + 1; k <= close; ++k) {
                if (k < close && line[k] != ' ') {
                    part += line[k];
                    continue;
                }
                if (part.empty()) continue;
                uint64_t b[4];
                if (part == "??" || !ByteSet(part, b)) return false;
                for (int w = 0; w < 4; ++w) t.bits[w] |= b[w];
                part.clear();
            }
            way.push_back(t);
            i = close + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
        t.offset = at++;
        if (!ByteSet(line.substr(i, end - i), t.bits)) return false;
        way.push_back(t);
        i = end;
    }
    return !way.empty();
}

struct Known {
    std::once_flag once;
    std::vector<SignatureWay> ways; // empty: no signature
    size_t reach = 0;
};

// Freed at the last detach (FreeSignatures), like the plug-in table.
std::atomic<Known *> g_known{nullptr};

// The table is made on first use without a lock. Threads may each build one, but the exchange
// publishes a single table; a loser deletes its own and goes on with the winner's, which the
// failed exchange has put in known. The per-slot once flag then makes one thread read the file
// while others wait for it.
Known &KnownFor(int nSlot) {
    Known *known = g_known.load(std::memory_order_acquire);
    if (!known) {
        auto *made = new Known[kSlotCount];
        if (g_known.compare_exchange_strong(known, made, std::memory_order_acq_rel)) known = made;
        else delete[] made;
    }
    Known &k = known[nSlot];
    std::call_once(k.once, [&] {
        std::string text;
        if (FILE *f = std::fopen(SignaturePath(nSlot).c_str(), "rb")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < 65536) text.append(buf, n);
            std::fclose(f);
        }
        std::vector<SignatureWay> ways;
        // Leaving here keeps ways empty and reach 0, so a missing or malformed text counts as no
        // signature. The local vector matters, as ParseSignature can leave ways behind when it
        // fails.
        if (text.empty() || !ParseSignature(text, CodeForSlot(nSlot), ways)) return;
        k.ways = std::move(ways);
        for (const SignatureWay &w : k.ways)
            for (const SignatureTest &t : w) k.reach = std::max<size_t>(k.reach, t.offset + size_t{1});
    });
    return k;
}

} // namespace

bool ParseSignature(const std::string &text, const char *pszCode, std::vector<SignatureWay> &ways) {
    ways.clear();
    bool named = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline ends at the end of the text; start then passes the size
        // and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        line = line.substr(first);
        if (!named) {
            if (!pszCode || line != pszCode) return false;
            named = true;
            continue;
        }
        SignatureWay way;
        if (!ParseWay(line, way)) return false;
        ways.push_back(std::move(way));
    }
    return named && !ways.empty();
}

size_t SignatureReach(int nSlot) {
    if (nSlot < 0 || nSlot >= kSlotCount) return 0;
    return KnownFor(nSlot).reach;
}

bool MayBeFormat(int nSlot, const uint8_t *head, size_t n) {
    // True is the answer that rules nothing out, so an unknown slot is left for the plug-in to
    // decide.
    if (nSlot < 0 || nSlot >= kSlotCount) return true;
    const Known &k = KnownFor(nSlot);
    if (k.ways.empty()) return true;
    return std::any_of(k.ways.begin(), k.ways.end(), [&](const SignatureWay &w) {
        return std::all_of(w.begin(), w.end(), [&](const SignatureTest &t) {
            // A file too short for a test fails that way, even where the test allows all byte
            // values.
            if (t.offset >= n) return false;
            const uint8_t v = head[t.offset];
            return ((t.bits[v >> 6] >> (v & 63)) & 1) != 0;
        });
    });
}

// References handed out by KnownFor point into this array, so no other thread may still be using a
// signature when it is freed.
void FreeSignatures() { delete[] g_known.exchange(nullptr, std::memory_order_acq_rel); }

} // namespace yx::file
