/*
 * Writes an image into a compound file storage as a pyramid of tiled resolutions, and reads it
 * back. WriteImage stores a property set describing the levels, then goes from the full size down,
 * halving as it goes and writing a header stream and a data stream per level. Reading starts with
 * ReadLayout, which checks the property set; LevelReader::Open then matches one level's header
 * against that layout, and ReadTile fetches single tiles by way of its table. ReadLevel runs these
 * steps in order and joins the tiles into one picture. Level 0 is the smallest in both directions.
 */
#include "fpx_image.h"

#include "fpx_jpeg.h"

#include <flt_io.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace yx::fpx {

namespace {

// Compound files demand exclusive sharing for child storages and streams, so both modes carry it.
constexpr DWORD kWrite = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD kRead = STGM_SHARE_EXCLUSIVE | STGM_READ;
constexpr uint32_t kPrefix = 28;     // stream prefix ahead of a tile header or tile data
constexpr uint32_t kHeaderLen = 36;  // tile header after the prefix
constexpr uint32_t kEntryLen = 16;   // one tile table entry
constexpr uint32_t kMaxLevels = 32;
constexpr uint64_t kMaxJpegTile = 1u << 20; // far above any 64 x 64 tile

const CLSID kImageClass = {0x56616700, 0xC154, 0x11CE, {0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B}};
const CLSID kStoreClass = {0x56616000, 0xC154, 0x11CE, {0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B}};
const CLSID kResolutionClass = {0x56616100, 0xC154, 0x11CE, {0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B}};
const CLSID kContentsFmtid = {0x56616400, 0xC154, 0x11CE, {0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B}};

const char16_t kStore[] = u"Data Object Store 000001";
// The leading \005 is the compound file convention for the name of a property set stream.
const char16_t kContents[] = u"\005Image Contents";
const char16_t kHeader[] = u"Subimage 0000 Header";
const char16_t kData[] = u"Subimage 0000 Data";

void Put32(std::string &o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(static_cast<char>(v >> (8 * i)));
}
void Put16(std::string &o, uint16_t v) {
    o.push_back(static_cast<char>(v));
    o.push_back(static_cast<char>(v >> 8));
}
// Does no bounds check: the caller must know that at + 4 lies within the string. The unsigned
// pointer keeps bytes of 0x80 and above from being sign-extended.
uint32_t Get32(const std::string &s, size_t at) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data()) + at;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
std::string U32(uint32_t v) {
    std::string s;
    Put32(s, v);
    return s;
}
// A blob value carries its byte count in front, and ParsePropertySet keeps that count in
// Property::bytes, so offsets into a parsed blob start 4 bytes before its content.
std::string Blob(const std::string &b) { return U32(static_cast<uint32_t>(b.size())) + b; }

std::u16string ResolutionName(int r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Resolution %04d", r);
    return std::u16string(buf, buf + std::strlen(buf));
}

// RAII for interfaces.
template <class T> struct Ref {
    T *p = nullptr;
    ~Ref() {
        if (p) p->Release();
    }
    T *operator->() const { return p; }
};

// Rounds up: with 64-pixel tiles, 64 pixels need 1 tile and 100 need 2.
uint32_t Tiles(uint32_t n) { return (n + kTile - 1) / kTile; }

// Adds up to kPrefix bytes: 2 + 2 + 4 + 16 + 4 = 28. It is the opening of a property set with zero
// sections, so the length must stay in step with kPrefix.
std::string StreamPrefix() {
    std::string s;
    Put16(s, 0xFFFE);
    Put16(s, 0);
    Put32(s, 0x00020005);
    s.append(16, '\0');
    Put32(s, 0);
    return s;
}

uint32_t ColourCode(int channels, int c) { return channels == 1 ? 0x00010000u : 0x00030000u + static_cast<uint32_t>(c); }

} // namespace

// Replaces a stream of the same name. Bytes go out in pieces of at most 16 MiB, and a piece
// written only in part fails the whole call; empty input leaves an empty stream.
bool WriteStream(IStorage *stg, const char16_t *name, const std::string &bytes) {
    Ref<IStream> s;
    if (FAILED(stg->CreateStream(name, kWrite | STGM_CREATE, 0, 0, &s.p))) return false;
    for (size_t at = 0; at < bytes.size();) {
        const ULONG n = static_cast<ULONG>(std::min<size_t>(bytes.size() - at, 1u << 24));
        ULONG put = 0;
        if (FAILED(s->Write(bytes.data() + at, n, &put)) || put != n) return false;
        at += n;
    }
    return true;
}

// The whole stream when it is at most limit bytes.
bool ReadStream(IStorage *stg, const char16_t *name, uint64_t limit, std::string *out) {
    Ref<IStream> s;
    if (FAILED(stg->OpenStream(name, nullptr, kRead, 0, &s.p))) return false;
    STATSTG st;
    // The size is compared before anything is allocated, so the limit also bounds the memory used.
    if (FAILED(s->Stat(&st, STATFLAG_NONAME)) || st.cbSize.QuadPart > limit) return false;
    out->assign(static_cast<size_t>(st.cbSize.QuadPart), '\0');
    ULONG got = 0;
    return out->empty() || (SUCCEEDED(s->Read(out->data(), static_cast<ULONG>(out->size()), &got)) && got == out->size());
}

// Halves, rounding up, until both sides fit in one tile, then reverses so that the full size comes
// last. 200 x 100 gives 50 x 25, 100 x 50, 200 x 100. The rounding must match Halve, because the
// property set takes its sizes from here and the level headers take theirs from the halved
// pictures.
std::vector<std::pair<uint32_t, uint32_t>> LevelSizes(uint32_t w, uint32_t h) {
    std::vector<std::pair<uint32_t, uint32_t>> v{{w, h}};
    while (std::max(w, h) > kTile) {
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        v.emplace_back(w, h);
    }
    std::reverse(v.begin(), v.end());
    return v;
}

// Averages blocks of 2 x 2 pixels, channel by channel. At an odd edge only the pixels inside the
// source count: a width of 5 gives 3 columns, the last made from column 4 alone.
Pixels Halve(const Pixels &p) {
    Pixels o;
    o.width = (p.width + 1) / 2;
    o.height = (p.height + 1) / 2;
    o.channels = p.channels;
    const size_t ch = static_cast<size_t>(p.channels);
    o.data.resize(size_t{o.width} * o.height * ch);
    for (uint32_t y = 0; y < o.height; ++y)
        for (uint32_t x = 0; x < o.width; ++x)
            for (size_t c = 0; c < ch; ++c) {
                unsigned sum = 0, n = 0;
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx) {
                        const uint32_t sx = 2 * x + dx, sy = 2 * y + dy;
                        if (sx >= p.width || sy >= p.height) continue;
                        sum += p.data[(size_t{sy} * p.width + sx) * ch + c];
                        ++n;
                    }
                // n is at least 1, since 2 * x and 2 * y always lie inside the source. Adding n /
                // 2 rounds to nearest: samples 1, 2, 2, 2 sum to 7, and (7 + 2) / 4 is 2.
                o.data[(size_t{y} * o.width + x) * ch + c] = static_cast<uint8_t>((sum + n / 2) / n);
            }
    return o;
}

// Builds a property set with one section. Values are laid out first because the table ahead of
// them needs their offsets, which count from the start of the section. With 3 properties the table
// ends at 32, so the first value starts there, and if it is a 4-byte integer the next starts at
// 40.
std::string PropertySetBytes(const CLSID &fmtid, const std::vector<Property> &props) {
    std::string values;
    std::vector<uint32_t> offsets;
    const uint32_t table = 8 + 8 * static_cast<uint32_t>(props.size());
    for (const Property &p : props) {
        offsets.push_back(table + static_cast<uint32_t>(values.size()));
        Put32(values, p.type);
        values += p.bytes;
        // Pads to a multiple of 4 so that the next type field is aligned; the padding is not part
        // of the value's own length.
        values.append((4 - values.size() % 4) % 4, '\0');
    }
    std::string s;
    Put16(s, 0xFFFE);
    Put16(s, 0);
    Put32(s, 0x00020005);
    s.append(16, '\0');
    Put32(s, 1);
    s.append(reinterpret_cast<const char *>(&fmtid), 16);
    // The section starts right after this field: 28 bytes of prefix, 16 of format id and 4 for the
    // offset make 48.
    Put32(s, 48);
    Put32(s, table + static_cast<uint32_t>(values.size()));
    Put32(s, static_cast<uint32_t>(props.size()));
    for (size_t i = 0; i < props.size(); ++i) {
        Put32(s, props[i].id);
        Put32(s, offsets[i]);
    }
    return s + values;
}

// Reads the first section only. A broken header, table or offset rejects the set, while a value
// that merely overruns its room is dropped. Lengths and offsets are held in 64 bits so that sums
// of 32-bit fields cannot wrap.
bool ParsePropertySet(const std::string &s, std::vector<Property> *out) {
    out->clear();
    if (s.size() < 48 || Get32(s, 0) != 0x0000FFFEu || Get32(s, 24) < 1) return false;
    const uint64_t at = Get32(s, 44);
    if (at + 8 > s.size()) return false;
    const uint64_t size = Get32(s, at);
    const uint64_t count = Get32(s, at + 4);
    // Each table entry takes 8 bytes after the two leading fields, so the count is bounded by the
    // section's size before any entry is read.
    if (size < 8 || at + size > s.size() || count > (size - 8) / 8) return false;
    // a value reaches at most to the next one's start or the section's end
    std::vector<uint64_t> starts;
    // Offsets need not come in table order, so they are sorted to find where a value's room ends.
    for (uint64_t i = 0; i < count; ++i) starts.push_back(Get32(s, at + 12 + 8 * i));
    std::sort(starts.begin(), starts.end());
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t id = Get32(s, at + 8 + 8 * i);
        const uint64_t off = Get32(s, at + 12 + 8 * i);
        if (off < 8 || off + 4 > size) return false;
        const uint64_t v = at + off + 4;
        // The first start strictly above this one, so entries that share an offset get the same
        // room.
        const auto next = std::upper_bound(starts.begin(), starts.end(), off);
        const uint64_t end = at + (next == starts.end() ? size : std::min<uint64_t>(*next, size));
        const uint32_t type = Get32(s, v - 4);
        uint64_t len;
        switch (type) {
        case kVtI4:
        case kVtUi4:
        case kVtR4:
            len = 4;
            break;
        case kVtFiletime:
            len = 8;
            break;
        case kVtI2:
            len = 2;
            break;
        case kVtBlob:
        case kVtLpstr:
        case kVtCf:
        case kVtLpwstr:
        case kVtVector | kVtUi4:
        case kVtVector | kVtI4:
        case kVtVector | kVtR4: {
            if (v + 4 > end) return false;
            const uint64_t n = Get32(s, v);
            // The count is in elements: 2 bytes for a wide character, 4 for a vector item, 1 for
            // the rest. A vector of 3 items takes 4 + 3 * 4 = 16 bytes with its count.
            len = 4 + n * (type == kVtLpwstr ? 2 : type & kVtVector ? 4 : 1);
            break;
        }
        default:
            len = v <= end ? end - v : 0; // what lies up to the next value, read within it
        }
        if (v + len > end) continue; // a value past its bounds is left out, the others kept
        out->push_back({id, type, s.substr(static_cast<size_t>(v), static_cast<size_t>(len))});
    }
    return true;
}

// Expects an empty or replaceable page storage and tightly packed pixels, 1 or 3 bytes each. A
// failure midway leaves what was already written in the storage.
int WriteImage(IStorage *page, const Pixels &full, Compression compression, int quality) {
    if (!page || (full.channels != 1 && full.channels != 3) || !full.width || !full.height ||
        full.width > flt::kMaxDimension || full.height > flt::kMaxDimension ||
        full.data.size() != size_t{full.width} * full.height * static_cast<size_t>(full.channels))
        return kFailure;
    const auto sizes = LevelSizes(full.width, full.height);
    const int count = static_cast<int>(sizes.size());
    const size_t ch = static_cast<size_t>(full.channels);
    if (FAILED(page->SetClass(kImageClass))) return kNotCreated;
    Ref<IStorage> store;
    if (FAILED(page->CreateStorage(kStore, kWrite | STGM_CREATE, 0, 0, &store.p)) || FAILED(store->SetClass(kStoreClass)))
        return kNotCreated;

    std::vector<Property> props{{0x01000000, kVtUi4, U32(static_cast<uint32_t>(count))},
                                {0x01000002, kVtUi4, U32(full.width)},
                                {0x01000003, kVtUi4, U32(full.height)}};
    // The blob holds 1, the channel count and one code per channel; the format vector holds its
    // item count, then one type per channel.
    std::string colour = U32(1) + U32(static_cast<uint32_t>(ch)), format = U32(static_cast<uint32_t>(ch));
    for (size_t c = 0; c < ch; ++c) {
        colour += U32(ColourCode(full.channels, static_cast<int>(c)));
        format += U32(17); // VT_UI1
    }
    for (int r = 0; r < count; ++r) {
        // The level number sits in the upper half of the property id: the width of level 2 is
        // 0x02020000.
        const uint32_t id = static_cast<uint32_t>(r) << 16;
        props.push_back({0x02000000 | id, kVtUi4, U32(sizes[r].first)});
        props.push_back({0x02000001 | id, kVtUi4, U32(sizes[r].second)});
        props.push_back({0x02000002 | id, kVtBlob, Blob(colour)});
        props.push_back({0x02000003 | id, kVtVector | kVtUi4, format});
        props.push_back({0x02000004 | id, kVtI4, U32(r == count - 1 ? 0 : 4)});
    }
    if (!WriteStream(store.p, kContents, PropertySetBytes(kContentsFmtid, props))) return kNotCreated;

    // the full picture is not copied: each smaller level halves the last
    Pixels smaller;
    const Pixels *cur = &full;
    for (int r = count - 1; r >= 0; --r) {
        if (r != count - 1) {
            // Halve returns a new picture before the assignment takes place, so cur may already
            // point at smaller while it is being read.
            smaller = Halve(*cur);
            cur = &smaller;
        }
        const Pixels &level = *cur;
        Ref<IStorage> res;
        if (FAILED(store->CreateStorage(ResolutionName(r).c_str(), kWrite | STGM_CREATE, 0, 0, &res.p)) ||
            FAILED(res->SetClass(kResolutionClass)))
            return kNotCreated;
        const uint32_t tx = Tiles(level.width), ty = Tiles(level.height);
        std::string header = StreamPrefix(), data = StreamPrefix();
        // Covers the case where no tile collapses to a single colour, so appending tiles never has
        // to move the buffer.
        if (compression != kJpeg) data.reserve(data.size() + size_t{tx} * ty * kTile * kTile * ch);
        // Nine fields of 4 bytes make up kHeaderLen. The last two give the table's offset, counted
        // from the end of the prefix, and the entry size; LevelReader::Open reads them back at 28
        // and 32.
        for (uint32_t v : {kHeaderLen, level.width, level.height, tx * ty, kTile, kTile, static_cast<uint32_t>(ch),
                           kHeaderLen, kEntryLen})
            Put32(header, v);
        std::string tile(kTile * kTile * ch, '\0');
        for (uint32_t j = 0; j < ty; ++j)
            for (uint32_t i = 0; i < tx; ++i) {
                // a padded 64 x 64 tile; edges repeat the last column and row
                const uint32_t inside = std::min(kTile, level.width - i * kTile);
                for (uint32_t y = 0; y < kTile; ++y) {
                    const uint32_t sy = std::min(j * kTile + y, level.height - 1);
                    char *to = &tile[size_t{y} * kTile * ch];
                    const uint8_t *from = &level.data[(size_t{sy} * level.width + size_t{i} * kTile) * ch];
                    std::memcpy(to, from, inside * ch);
                    for (uint32_t x = inside; x < kTile; ++x) std::memcpy(to + size_t{x} * ch, to + size_t{inside - 1} * ch, ch);
                }
                bool single = compression == kSingleColour;
                // Compares each byte with the same channel of the first pixel. A tile that varies
                // falls through to uncompressed storage, so one level can mix both kinds.
                for (size_t k = ch; single && k < tile.size(); ++k) single = tile[k] == tile[k % ch];
                // Offsets count from the end of the data prefix, so the first tile is at 0 and
                // ReadTile adds kPrefix back. The four fields written per tile add up to
                // kEntryLen.
                Put32(header, static_cast<uint32_t>(data.size() - kPrefix));
                std::string jpeg;
                if (compression == kJpeg) {
                    if (!EncodeJpegTile(reinterpret_cast<const uint8_t *>(tile.data()), full.channels, quality, &jpeg))
                        return kMemory;
                    // subtype: no interleave flag, 1:1 chroma, YCbCr inside for colour, no shared tables
                    Put32(header, static_cast<uint32_t>(jpeg.size()));
                    Put32(header, kJpeg);
                    Put32(header, 0x11u << 8 | (ch == 3 ? 1u : 0u) << 16);
                    data += jpeg;
                } else if (single) {
                    uint32_t value = 0;
                    // Channel c goes into bits 8c and up: bytes 0x10, 0x20, 0x30 give 0x302010.
                    // ReadTile unpacks with the same shift.
                    for (size_t c = 0; c < ch; ++c) value |= static_cast<uint32_t>(static_cast<uint8_t>(tile[c])) << (8 * c);
                    Put32(header, 0);
                    Put32(header, kSingleColour);
                    Put32(header, value);
                } else {
                    Put32(header, static_cast<uint32_t>(tile.size()));
                    Put32(header, kUncompressed);
                    Put32(header, 0);
                    data += tile;
                }
            }
        // Both streams are built in memory and written once the level is complete, since table and
        // data grow together.
        if (!WriteStream(res.p, kHeader, header) || !WriteStream(res.p, kData, data)) return kNotCreated;
    }
    return kOk;
}

// Checks everything a reader relies on later: level count, sizes, channels and total bytes. On
// failure out may be partly filled.
int ReadLayout(IStorage *page, Layout *out) {
    *out = Layout{};
    Ref<IStorage> store;
    if (!page || FAILED(page->OpenStorage(kStore, nullptr, kRead, nullptr, 0, &store.p))) return kFailure;
    std::string bytes;
    std::vector<Property> props;
    if (!ReadStream(store.p, kContents, 1u << 20, &bytes) || !ParsePropertySet(bytes, &props)) return kFailure;
    // Takes the first property with that id. Reading 4 bytes is sound, as ParsePropertySet keeps
    // these two types only with exactly 4 bytes.
    auto u32 = [&](uint32_t id, uint32_t *v) {
        for (const Property &p : props)
            if (p.id == id && (p.type == kVtUi4 || p.type == kVtI4)) {
                *v = Get32(p.bytes, 0);
                return true;
            }
        return false;
    };
    uint32_t count = 0;
    if (!u32(0x01000000, &count) || !u32(0x01000002, &out->width) || !u32(0x01000003, &out->height)) return kFailure;
    if (!count || count > kMaxLevels || !out->width || !out->height || out->width > flt::kMaxDimension ||
        out->height > flt::kMaxDimension)
        return kFailure;
    const std::string *colour = nullptr;
    // The channel count comes from the full-size level alone; Open later compares it with the
    // header of the level it opens.
    for (const Property &p : props)
        if (p.id == (0x02000002 | (count - 1) << 16) && p.type == kVtBlob) colour = &p.bytes;
    if (!colour || colour->size() < 12) return kFailure;
    // With the blob's length at 0 and the leading 1 at 4, the channel count is at 8 and the codes
    // start at 12. Grey needs 16 bytes, colour 24.
    const uint32_t ch = Get32(*colour, 8);
    if ((ch != 1 && ch != 3) || colour->size() < 12 + 4 * ch) return kFailure;
    out->channels = static_cast<int>(ch);
    for (uint32_t r = 0; r < count; ++r) {
        uint32_t w = 0, h = 0;
        if (!u32(0x02000000 | r << 16, &w) || !u32(0x02000001 | r << 16, &h)) return kFailure;
        // each level within the full size and no smaller than the one below
        if (!w || !h || w > out->width || h > out->height ||
            (r && (w < out->levels.back().first || h < out->levels.back().second)))
            return kFailure;
        out->levels.emplace_back(w, h);
    }
    if (out->levels.back() != std::make_pair(out->width, out->height)) return kFailure;
    // Multiplied in 64 bits, so large sides cannot wrap below the limit.
    const uint64_t bytesFull = uint64_t{out->width} * out->height * ch;
    if (bytesFull > flt::kMaxImageBytes) return kFailure;
    return kOk;
}

// Releases the children before the storages that contain them; after a failed Open only the
// pointers that were set are released.
LevelReader::~LevelReader() {
    if (m_data) m_data->Release();
    if (m_res) m_res->Release();
    if (m_store) m_store->Release();
}

// Works once per object: a second call fails as soon as m_store is set, even if the first attempt
// failed later on. The layout must come from ReadLayout for the same page.
int LevelReader::Open(IStorage *page, const Layout &lay, int level) {
    if (m_store || !page || level < 0 || static_cast<size_t>(level) >= lay.levels.size()) return kFailure;
    m_w = lay.levels[static_cast<size_t>(level)].first;
    m_h = lay.levels[static_cast<size_t>(level)].second;
    m_channels = lay.channels;
    const uint32_t ch = static_cast<uint32_t>(lay.channels);
    if (FAILED(page->OpenStorage(kStore, nullptr, kRead, nullptr, 0, &m_store)) ||
        FAILED(m_store->OpenStorage(ResolutionName(level).c_str(), nullptr, kRead, nullptr, 0, &m_res)))
        return kFailure;
    m_tx = Tiles(m_w);
    m_ty = Tiles(m_h);
    const uint64_t tiles = uint64_t{m_tx} * m_ty;
    // The limit allows the largest accepted entry, 64 bytes, for each tile, plus 64 spare bytes.
    if (!ReadStream(m_res, kHeader, kPrefix + kHeaderLen + 64 + tiles * 64, &m_header) ||
        m_header.size() < kPrefix + kHeaderLen)
        return kFailure;
    // For a header from WriteImage this is 28 + 36 = 64, so with 16-byte entries the one for tile
    // 3 starts at 112.
    m_tableAt = uint64_t{kPrefix} + Get32(m_header, kPrefix + 28);
    m_entry = Get32(m_header, kPrefix + 32);
    // The header must agree with the layout, and the table must fit in the stream, because
    // ReadTile indexes it unchecked. Entries longer than 16 bytes are accepted and their extra
    // bytes skipped.
    if (Get32(m_header, kPrefix + 4) != m_w || Get32(m_header, kPrefix + 8) != m_h ||
        Get32(m_header, kPrefix + 12) != tiles || Get32(m_header, kPrefix + 16) != kTile ||
        Get32(m_header, kPrefix + 20) != kTile || Get32(m_header, kPrefix + 24) != ch || m_entry < kEntryLen ||
        m_entry > 64 || m_tableAt + tiles * m_entry > m_header.size())
        return kFailure;
    if (FAILED(m_res->OpenStream(kData, nullptr, kRead, 0, &m_data))) return kFailure;
    STATSTG st;
    if (FAILED(m_data->Stat(&st, STATFLAG_NONAME))) return kFailure;
    m_dataSize = st.cbSize.QuadPart;
    return kOk;
}

// tile must have room for kTile * kTile * channels bytes, even at the edges, where the padding is
// delivered too. Tiles are numbered row by row and may be read in any order.
int LevelReader::ReadTile(uint32_t t, uint8_t *tile) {
    if (!m_data || uint64_t{t} >= uint64_t{m_tx} * m_ty) return kFailure;
    const size_t ch = static_cast<size_t>(m_channels), bytes = kTile * kTile * ch;
    const size_t e = static_cast<size_t>(m_tableAt + t * m_entry);
    const uint64_t off = Get32(m_header, e), len = Get32(m_header, e + 4);
    const uint32_t kind = Get32(m_header, e + 8), value = Get32(m_header, e + 12);
    auto readAt = [&](void *to, uint64_t n) {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<int64_t>(kPrefix + off);
        ULONG got = 0;
        return SUCCEEDED(m_data->Seek(at, STREAM_SEEK_SET, nullptr)) &&
               SUCCEEDED(m_data->Read(to, static_cast<ULONG>(n), &got)) && got == n;
    };
    // The colour comes from the table entry itself; offset and length are ignored and the data
    // stream is not touched.
    if (kind == kSingleColour) {
        for (size_t k = 0; k < bytes; ++k) tile[k] = static_cast<uint8_t>(value >> (8 * (k % ch)));
        return kOk;
    }
    if (kind == kUncompressed) {
        // An uncompressed tile has exactly one possible length: 64 * 64 * 3 = 12288 bytes in
        // colour.
        if (len != bytes || kPrefix + off + len > m_dataSize || !readAt(tile, len)) return kFailure;
        return kOk;
    }
    if (kind == kJpeg) {
        // The length is bounded before the buffer grows to it; m_jpeg is kept between calls so its
        // memory is reused.
        if (!len || len > kMaxJpegTile || kPrefix + off + len > m_dataSize) return kFailure;
        m_jpeg.resize(static_cast<size_t>(len));
        if (!readAt(m_jpeg.data(), len) || !DecodeJpegTile(m_jpeg, m_channels, tile)) return kFailure;
        return kOk;
    }
    return kFailure;
}

// Stops at the first tile that fails, leaving out with the tiles copied so far and zeros
// elsewhere.
int ReadLevel(IStorage *page, int level, Pixels *out) {
    Layout lay;
    if (int e = ReadLayout(page, &lay)) return e;
    LevelReader r;
    if (int e = r.Open(page, lay, level)) return e;
    const uint32_t w = r.Width(), h = r.Height();
    const size_t ch = static_cast<size_t>(lay.channels);
    out->width = w;
    out->height = h;
    out->channels = lay.channels;
    out->data.assign(size_t{w} * h * ch, 0);
    std::vector<uint8_t> tile(kTile * kTile * ch);
    const uint32_t tiles = r.TilesAcross() * Tiles(h);
    for (uint32_t t = 0; t < tiles; ++t) {
        if (int e = r.ReadTile(t, tile.data())) return e;
        // Turns the tile number into a pixel position: with 3 tiles across, tile 5 starts at x
        // 128, y 64.
        const uint32_t x0 = (t % r.TilesAcross()) * kTile, y0 = (t / r.TilesAcross()) * kTile;
        // Cuts off the padding at the right and bottom edges: a level 150 wide takes 22 columns
        // from its third tile.
        const uint32_t cw = std::min(kTile, w - x0), chh = std::min(kTile, h - y0);
        for (uint32_t y = 0; y < chh; ++y)
            std::memcpy(&out->data[((size_t{y0} + y) * w + x0) * ch], &tile[size_t{y} * kTile * ch], cw * ch);
    }
    return kOk;
}

} // namespace yx::fpx
