/*
 * Converts between the bytes of a compound file and a tree of Node objects. Parse checks the
 * header, then fills one Reader step by step: the FAT first, then the directory found through it,
 * then the mini stream and its FAT, and only then builds the tree. Serialize goes the other way:
 * it numbers the nodes as directory entries, gives each chain a contiguous run of sectors, sizes
 * the FAT to cover the result, and writes the bytes last. CompareNames sets the sibling order in
 * both directions and also decides what Node::Find matches.
 */
#include "compound_file.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace yx::plat::cfb {

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Markers that share the number space of sectors. Chain stops cleanly only at kEnd; the other
// three lie beyond the table's end and make it fail.
constexpr uint32_t kFree = 0xFFFFFFFFu, kEnd = 0xFFFFFFFEu, kFatSect = 0xFFFFFFFDu, kDifSect = 0xFFFFFFFCu;
constexpr uint32_t kNoStream = 0xFFFFFFFFu;
// Serialize writes with these sizes; Parse takes the sector size and the cutoff from the header
// instead.
constexpr uint32_t kSector = 512, kMini = 64, kCutoff = 4096;

uint16_t Get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened to unsigned before its shift, since shifting it as an int could reach
// the sign bit.
uint32_t Get32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void Put16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t *p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Folds ASCII letters only, so other letters that differ in case count as different names in
// sorting and in Find.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The file's bytes as read or mapped.
struct Bytes {
    // Borrowed, not owned: the caller's buffer must stay alive while a Reader uses it.
    const uint8_t *p;
    size_t n;
    size_t size() const { return n; }
    const uint8_t *data() const { return p; }
};

// Parse must fill this in order: sectorSize and fat before ReadChain is used, ministream and
// miniFat before ReadMiniChain.
struct Reader {
    explicit Reader(Bytes f) : file(f) {}
    Bytes file;
    uint32_t sectorSize = kSector, miniSize = kMini, cutoff = kCutoff;
    std::vector<uint32_t> fat, miniFat;
    std::vector<uint8_t> ministream;

    // The header takes the first sector and a partial last sector is not counted: 1536 bytes with
    // 512-byte sectors give 2.
    uint64_t SectorCount() const { return file.size() <= sectorSize ? 0 : (file.size() - sectorSize) / sectorSize; }
    const uint8_t *Sector(uint32_t s) const {
        // Sector 0 starts right after the header, at byte 512 for 512-byte sectors. The 64-bit sum
        // keeps a huge sector number from wrapping round to a valid offset.
        const uint64_t at = (uint64_t{s} + 1) * sectorSize;
        return at + sectorSize <= file.size() ? file.data() + at : nullptr;
    }
    // Follows a chain of the FAT; false on a cycle, a bad link or a missing sector.
    bool Chain(uint32_t start, std::vector<uint32_t> &out, const std::vector<uint32_t> &table, uint64_t limit) const {
        out.clear();
        for (uint32_t s = start; s != kEnd;) {
            // A cycle never reaches kEnd, so it is caught when out has grown to limit. A start of
            // kEnd skips the loop and gives an empty chain with success.
            if (s >= table.size() || out.size() >= limit) return false;
            out.push_back(s);
            s = table[s];
        }
        return true;
    }
    bool ReadChain(uint32_t start, uint64_t size, std::vector<uint8_t> &out) const {
        std::vector<uint32_t> chain;
        if (!Chain(start, chain, fat, SectorCount() + 1)) return false;
        out.clear();
        out.reserve(chain.size() * sectorSize);
        for (uint32_t s : chain) {
            const uint8_t *p = Sector(s);
            if (!p) return false;
            out.insert(out.end(), p, p + sectorSize);
        }
        // Whole sectors are gathered and then trimmed, so a chain may be longer than size but not
        // shorter. A 5000-byte stream needs 10 sectors of 512, and the last 120 bytes are dropped.
        if (out.size() < size) return false;
        out.resize(size);
        return true;
    }
    bool ReadMiniChain(uint32_t start, uint64_t size, std::vector<uint8_t> &out) const {
        std::vector<uint32_t> chain;
        if (!Chain(start, chain, miniFat, ministream.size() / miniSize + 1)) return false;
        out.clear();
        out.reserve(chain.size() * miniSize);
        for (uint32_t s : chain) {
            // The mini stream has no header, so mini sector 3 starts at byte 192 with no extra
            // sector added, unlike in Sector.
            const uint64_t at = uint64_t{s} * miniSize;
            if (at + miniSize > ministream.size()) return false;
            out.insert(out.end(), ministream.begin() + static_cast<long>(at),
                       ministream.begin() + static_cast<long>(at + miniSize));
        }
        if (out.size() < size) return false;
        out.resize(size);
        return true;
    }
};

// One 128-byte directory record. left, right and child are indexes into the entry list, with
// kNoStream for none.
struct Entry {
    std::u16string name;
    int type = 0;
    uint32_t left = kNoStream, right = kNoStream, child = kNoStream, start = kEnd;
    uint64_t size = 0;
    CLSID clsid{};
};

} // namespace

// Looks at direct children only. The pointer still belongs to the tree and lasts only as long as
// that child does.
Node *Node::Find(const std::u16string &n) const {
    for (const auto &c : children)
        if (CompareNames(c->name, n) == 0) return c.get();
    return nullptr;
}

int CompareNames(const std::u16string &a, const std::u16string &b) {
    // Length decides before any letter does, so "Z" sorts ahead of "AA".
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = Upper(a[i]), y = Upper(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

HRESULT Parse(const std::vector<uint8_t> &file, Node &root) { return Parse(file.data(), file.size(), root); }

HRESULT Parse(const uint8_t *data, size_t size, Node &root) {
    const Bytes file{data, size};
    // The header fields read below end at 76 + 4 * 109 = 512, so this one size check covers them
    // all.
    if (file.size() < kSector || std::memcmp(file.data(), kSignature, 8) != 0) return STG_E_INVALIDHEADER;
    const uint8_t *h = file.data();
    Reader r(file);
    const uint16_t shift = Get16(h + 30), miniShift = Get16(h + 32);
    // The shifts are powers of two: 9 means 512-byte sectors, 12 means 4096, and 6 means the
    // 64-byte mini sectors that Reader assumes.
    if (Get16(h + 28) != 0xFFFE || (shift != 9 && shift != 12) || miniShift != 6) return STG_E_INVALIDHEADER;
    r.sectorSize = 1u << shift;
    r.cutoff = Get32(h + 56);
    if (file.size() < r.sectorSize) return STG_E_INVALIDHEADER;
    const uint64_t sectors = r.SectorCount();
    // the FAT, from the header's list and the DIFAT chain
    std::vector<uint32_t> fatSectors;
    for (int i = 0; i < 109; ++i) {
        const uint32_t s = Get32(h + 76 + 4 * i);
        if (s != kFree) fatSectors.push_back(s);
    }
    uint32_t dif = Get32(h + 68);
    // The counter ends a DIFAT chain that loops, as a chain without repeats cannot have more links
    // than the file has sectors.
    for (uint64_t n = 0; dif != kEnd && dif != kFree; ++n) {
        const uint8_t *p = r.Sector(dif);
        if (!p || n > sectors) return STG_E_DOCFILECORRUPT;
        // The last slot of a DIFAT sector links to the next one, which leaves 127 FAT sector
        // numbers in a 512-byte sector.
        const uint32_t per = r.sectorSize / 4 - 1;
        for (uint32_t i = 0; i < per; ++i) {
            const uint32_t s = Get32(p + 4 * i);
            if (s != kFree) fatSectors.push_back(s);
        }
        dif = Get32(p + 4 * per);
    }
    // Bounds the list before loading, since each entry, even a repeated one, adds a full sector of
    // links to the FAT.
    if (fatSectors.size() > sectors + 1) return STG_E_DOCFILECORRUPT;
    for (uint32_t s : fatSectors) {
        const uint8_t *p = r.Sector(s);
        if (!p) return STG_E_DOCFILECORRUPT;
        // A link's position in fat is the sector number it describes, so the FAT sectors must be
        // appended in list order.
        for (uint32_t i = 0; i < r.sectorSize / 4; ++i) r.fat.push_back(Get32(p + 4 * i));
    }
    // the directory
    std::vector<uint32_t> chain;
    if (!r.Chain(Get32(h + 48), chain, r.fat, sectors + 1)) return STG_E_DOCFILECORRUPT;
    std::vector<Entry> entries;
    for (uint32_t s : chain) {
        const uint8_t *p = r.Sector(s);
        if (!p) return STG_E_DOCFILECORRUPT;
        // Unused records are kept too, because left, right and child refer to entries by position.
        for (uint32_t off = 0; off + 128 <= r.sectorSize; off += 128) {
            const uint8_t *e = p + off;
            Entry en;
            // The stored length counts bytes and is capped at the 64-byte name field, so a bad
            // value cannot make the loop read into the fields after it.
            const uint16_t bytes = std::min<uint16_t>(Get16(e + 64), 64);
            for (uint16_t i = 0; i + 1 < bytes; i += 2) {
                const char16_t c = static_cast<char16_t>(Get16(e + i));
                if (!c) break;
                en.name.push_back(c);
            }
            en.type = e[66];
            en.left = Get32(e + 68);
            en.right = Get32(e + 72);
            en.child = Get32(e + 76);
            std::memcpy(&en.clsid, e + 80, 16);
            en.start = Get32(e + 116);
            // With 512-byte sectors only the low half of the size is used; the high half is
            // ignored.
            en.size = r.sectorSize == 512 ? Get32(e + 120) : (Get32(e + 120) | uint64_t{Get32(e + 124)} << 32);
            entries.push_back(en);
        }
    }
    if (entries.empty() || entries[0].type != STGTY_ROOT) return STG_E_DOCFILECORRUPT;
    // the mini stream and its FAT
    if (!r.ReadChain(entries[0].start, entries[0].size, r.ministream) && entries[0].size) return STG_E_DOCFILECORRUPT;
    std::vector<uint8_t> miniFatBytes;
    const uint32_t miniFatStart = Get32(h + 60);
    if (miniFatStart != kEnd && miniFatStart != kFree) {
        // The chain is walked first to learn its length, which gives ReadChain the byte size to
        // ask for.
        if (!r.Chain(miniFatStart, chain, r.fat, sectors + 1)) return STG_E_DOCFILECORRUPT;
        if (!r.ReadChain(miniFatStart, uint64_t{chain.size()} * r.sectorSize, miniFatBytes)) return STG_E_DOCFILECORRUPT;
        for (size_t i = 0; i + 4 <= miniFatBytes.size(); i += 4) r.miniFat.push_back(Get32(miniFatBytes.data() + i));
    }
    // the tree: every entry is visited at most once
    std::vector<bool> seen(entries.size(), false);
    // Adds the sibling tree rooted at id to parent. Siblings go through an explicit stack, so a
    // long, lopsided sibling tree does not deepen the recursion; only nested storages do. seen is
    // shared by all levels, so an entry reached twice, by a cycle or from two parents, fails the
    // parse.
    std::function<HRESULT(uint32_t, Node &)> fill = [&](uint32_t id, Node &parent) -> HRESULT {
        std::vector<uint32_t> stack{id};
        while (!stack.empty()) {
            const uint32_t i = stack.back();
            stack.pop_back();
            if (i == kNoStream) continue;
            if (i >= entries.size() || seen[i]) return STG_E_DOCFILECORRUPT;
            seen[i] = true;
            const Entry &e = entries[i];
            // Pushed before the type check, so an entry of another type is skipped while its
            // siblings are still visited.
            stack.push_back(e.left);
            stack.push_back(e.right);
            if (e.type != STGTY_STORAGE && e.type != STGTY_STREAM) continue;
            auto n = std::make_unique<Node>();
            n->name = e.name;
            n->type = e.type;
            n->clsid = e.clsid;
            if (e.type == STGTY_STREAM) {
                // With a cutoff of 4096, a stream of 4095 bytes comes from the mini stream and one
                // of 4096 from regular sectors.
                const bool ok = e.size < r.cutoff ? r.ReadMiniChain(e.start, e.size, n->data)
                                                  : r.ReadChain(e.start, e.size, n->data);
                if (!ok && e.size) return STG_E_DOCFILECORRUPT;
            } else if (HRESULT hr = fill(e.child, *n); FAILED(hr)) {
                return hr;
            }
            parent.children.push_back(std::move(n));
        }
        return S_OK;
    };
    // The caller's tree is replaced only here, so an earlier failure leaves it as it was; a
    // failure in fill leaves it partly built.
    root = Node{};
    root.type = STGTY_ROOT;
    root.name = entries[0].name;
    root.clsid = entries[0].clsid;
    // Marks the root as visited, so a link back to entry 0 is reported as corruption.
    seen[0] = true;
    if (HRESULT hr = fill(entries[0].child, root); FAILED(hr)) return hr;
    // siblings in the format's order, as enumeration hands them out
    std::function<void(Node &)> order = [&](Node &n) {
        std::sort(n.children.begin(), n.children.end(),
                  [](const auto &a, const auto &b) { return CompareNames(a->name, b->name) < 0; });
        for (auto &c : n.children) order(*c);
    };
    order(root);
    return S_OK;
}

std::vector<uint8_t> Serialize(const Node &root) {
    // flatten: directory ids in visiting order, siblings as balanced trees
    struct Flat {
        const Node *node;
        uint32_t left = kNoStream, right = kNoStream, child = kNoStream, start = kEnd;
        uint64_t size = 0;
    };
    std::vector<Flat> flat{{&root}};
    std::function<uint32_t(std::vector<const Node *> &, size_t, size_t)> tree;
    std::function<void(uint32_t)> addChildren = [&](uint32_t id) {
        std::vector<const Node *> kids;
        for (const auto &c : flat[id].node->children) kids.push_back(c.get());
        std::sort(kids.begin(), kids.end(), [](const Node *a, const Node *b) { return CompareNames(a->name, b->name) < 0; });
        // tree appends to flat and may move its storage. The assignment works because C++17
        // evaluates the right side before flat[id]; a reference to the element held across the
        // call would dangle.
        flat[id].child = tree(kids, 0, kids.size());
    };
    tree = [&](std::vector<const Node *> &kids, size_t lo, size_t hi) -> uint32_t {
        if (lo >= hi) return kNoStream;
        // The middle name becomes the parent of both halves: of three sorted children, number 1 is
        // the top, 0 its left and 2 its right.
        const size_t mid = (lo + hi) / 2;
        const uint32_t id = static_cast<uint32_t>(flat.size());
        flat.push_back({kids[mid]});
        flat[id].left = tree(kids, lo, mid);
        flat[id].right = tree(kids, mid + 1, hi);
        if (kids[mid]->type != STGTY_STREAM) addChildren(id);
        return id;
    };
    addChildren(0);

    // the mini stream holds the small streams in 64-byte mini sectors
    std::vector<uint8_t> mini;
    std::vector<uint32_t> miniFat;
    for (auto &f : flat) {
        if (f.node->type != STGTY_STREAM) continue;
        f.size = f.node->data.size();
        // Empty streams take no sectors in either place and keep start at kEnd.
        if (f.size >= kCutoff || f.size == 0) continue;
        const uint32_t first = static_cast<uint32_t>(miniFat.size());
        const uint32_t n = static_cast<uint32_t>((f.size + kMini - 1) / kMini);
        // A 100-byte stream takes (100 + 63) / 64 = 2 mini sectors: the first links to the second,
        // and the second holds kEnd.
        for (uint32_t i = 0; i < n; ++i) miniFat.push_back(i + 1 < n ? first + i + 1 : kEnd);
        f.start = first;
        mini.insert(mini.end(), f.node->data.begin(), f.node->data.end());
        // Padding keeps mini at 64 bytes per miniFat entry, so the next stream's first number
        // matches the place where its bytes land.
        mini.resize(static_cast<size_t>(miniFat.size()) * kMini, 0);
    }
    auto sectorsFor = [](uint64_t bytes) { return static_cast<uint32_t>((bytes + kSector - 1) / kSector); };
    // sector layout: big streams, mini stream, mini FAT, directory, FAT, DIFAT
    uint32_t next = 0;
    std::vector<std::pair<uint32_t, uint32_t>> runs; // (first sector, count) per chain, in order
    std::vector<const std::vector<uint8_t> *> payload;
    for (auto &f : flat) {
        if (f.node->type != STGTY_STREAM || f.size < kCutoff) continue;
        f.start = next;
        runs.push_back({next, sectorsFor(f.size)});
        payload.push_back(&f.node->data);
        next += sectorsFor(f.size);
    }
    const uint32_t miniAt = next, miniSectors = sectorsFor(mini.size());
    next += miniSectors;
    std::vector<uint8_t> miniFatBytes(miniFat.size() * 4);
    for (size_t i = 0; i < miniFat.size(); ++i) Put32(miniFatBytes.data() + 4 * i, miniFat[i]);
    // Filling with 0xFF turns the spare slots of the last sector into kFree.
    miniFatBytes.resize(static_cast<size_t>(sectorsFor(miniFatBytes.size())) * kSector, 0xFF);
    const uint32_t miniFatAt = next, miniFatSectors = sectorsFor(miniFatBytes.size());
    next += miniFatSectors;
    const uint32_t dirAt = next, dirSectors = sectorsFor(flat.size() * 128);
    next += dirSectors;
    uint32_t fatSectors = 0, difSectors = 0;
    // Adding FAT sectors can itself call for more, so this repeats until the counts settle. With
    // next = 128 the passes give 1, then 2 for a total of 129, then 2 again for 130, and stop. A
    // 110th FAT sector brings in the first DIFAT sector.
    for (;;) { // the FAT covers itself and the DIFAT
        const uint32_t total = next + fatSectors + difSectors;
        const uint32_t needFat = (total + 127) / 128;
        const uint32_t needDif = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatSectors && needDif == difSectors) break;
        fatSectors = needFat;
        difSectors = needDif;
    }
    const uint32_t fatAt = next, difAt = fatAt + fatSectors, total = difAt + difSectors;

    std::vector<uint32_t> fat(static_cast<size_t>(fatSectors) * 128, kFree);
    auto link = [&](uint32_t first, uint32_t count) {
        // A run of 3 at sector 5 becomes 6, 7, kEnd. A count of 0 writes nothing, which matters
        // because an empty run has the same first sector as the run after it.
        for (uint32_t i = 0; i < count; ++i) fat[first + i] = i + 1 < count ? first + i + 1 : kEnd;
    };
    for (auto &r : runs) link(r.first, r.second);
    link(miniAt, miniSectors);
    link(miniFatAt, miniFatSectors);
    link(dirAt, dirSectors);
    for (uint32_t i = 0; i < fatSectors; ++i) fat[fatAt + i] = kFatSect;
    for (uint32_t i = 0; i < difSectors; ++i) fat[difAt + i] = kDifSect;

    // The extra sector is the header. Zero filling supplies the header fields not set below and
    // the tails of partly used sectors.
    std::vector<uint8_t> out((uint64_t{total} + 1) * kSector, 0);
    uint8_t *h = out.data();
    std::memcpy(h, kSignature, 8);
    Put16(h + 24, 0x3E);
    Put16(h + 26, 3);
    Put16(h + 28, 0xFFFE);
    Put16(h + 30, 9);
    Put16(h + 32, 6);
    Put32(h + 44, fatSectors);
    Put32(h + 48, dirAt);
    Put32(h + 56, kCutoff);
    Put32(h + 60, miniFatSectors ? miniFatAt : kEnd);
    Put32(h + 64, miniFatSectors);
    Put32(h + 68, difSectors ? difAt : kEnd);
    Put32(h + 72, difSectors);
    for (uint32_t i = 0; i < 109; ++i) Put32(h + 76 + 4 * i, i < fatSectors ? fatAt + i : kFree);
    auto sector = [&](uint32_t s) { return out.data() + (uint64_t{s} + 1) * kSector; };
    // runs and payload were filled together, so index i names the same stream in both.
    for (size_t i = 0; i < runs.size(); ++i) std::memcpy(sector(runs[i].first), payload[i]->data(), payload[i]->size());
    if (!mini.empty()) std::memcpy(sector(miniAt), mini.data(), mini.size());
    if (miniFatSectors) std::memcpy(sector(miniFatAt), miniFatBytes.data(), miniFatBytes.size());
    // directory: unused entries have no siblings or child
    std::memset(sector(dirAt), 0, static_cast<size_t>(dirSectors) * kSector);
    for (uint32_t i = 0; i < dirSectors * 4; ++i) {
        uint8_t *e = sector(dirAt) + 128 * i;
        Put32(e + 68, kNoStream);
        Put32(e + 72, kNoStream);
        Put32(e + 76, kNoStream);
    }
    for (size_t i = 0; i < flat.size(); ++i) {
        const Flat &f = flat[i];
        uint8_t *e = sector(dirAt) + 128 * i;
        const std::u16string &n = f.node->name;
        // 31 units and the terminator exactly fill the 64-byte name field; the terminator is
        // already there from the zeroed sector.
        const size_t chars = std::min<size_t>(n.size(), 31);
        for (size_t k = 0; k < chars; ++k) Put16(e + 2 * k, n[k]);
        Put16(e + 64, static_cast<uint32_t>((chars + 1) * 2));
        e[66] = static_cast<uint8_t>(i == 0 ? STGTY_ROOT : f.node->type);
        e[67] = 1; // black
        Put32(e + 68, f.left);
        Put32(e + 72, f.right);
        Put32(e + 76, f.child);
        std::memcpy(e + 80, &f.node->clsid, 16);
        // As Parse expects, the root's record carries the mini stream's location and padded length
        // rather than data of its own.
        if (i == 0) {
            Put32(e + 116, miniSectors ? miniAt : kEnd);
            Put32(e + 120, static_cast<uint32_t>(mini.size()));
        } else if (f.node->type == STGTY_STREAM) {
            Put32(e + 116, f.size ? f.start : kEnd);
            Put32(e + 120, static_cast<uint32_t>(f.size));
        }
    }
    for (uint32_t i = 0; i < fatSectors; ++i)
        for (uint32_t k = 0; k < 128; ++k) Put32(sector(fatAt + i) + 4 * k, fat[uint64_t{i} * 128 + k]);
    for (uint32_t d = 0; d < difSectors; ++d) {
        uint8_t *p = sector(difAt + d);
        for (uint32_t k = 0; k < 127; ++k) {
            // The header lists FAT sectors 0 to 108, so DIFAT sector 0 continues at 109 and sector
            // 1 at 236.
            const uint64_t idx = 109 + uint64_t{d} * 127 + k;
            Put32(p + 4 * k, idx < fatSectors ? fatAt + static_cast<uint32_t>(idx) : kFree);
        }
        Put32(p + 4 * 127, d + 1 < difSectors ? difAt + d + 1 : kEnd);
    }
    return out;
}

} // namespace yx::plat::cfb
