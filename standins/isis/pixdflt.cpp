// Stand-in for the ISIS driver manager: the nine entry points, and one driver
// with tags, paper and an options dialog, whose zone run sends each page to
// the linked element in blocks: pages of a pattern (compressed by libtiff
// when the compression tag asks) or of libsane's test device.
#include "isis_script.h"
#include "sane_option.h"

#include <yx/yxisis.h>

#include <sane/sane.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// One tag of the driver. With step 0, a non-empty allowed list holds the exact values a set may
// choose from. With another step the list is not checked on a set, and index -3 of message 0x411
// reports the step. The text flag makes the text messages work and makes 0x410 count choices
// instead of allowed.
struct Tag {
    int32_t cur = 0, def = 0;
    std::vector<int32_t> allowed;
    int32_t step = 0;
    bool text = false;
    std::string curText, defText;
    std::vector<std::string> choices;
};

struct Driver {
    std::map<uint32_t, Tag> tags;
    std::map<uint32_t, int32_t> lastSet;
    int pages = 1, left = 1, scanned = 0;
    bool feeder = false;
    int source = YXIS_PAGES_PATTERN;
    int block = 8192;
    int shortRows = 0, extraBytes = 0;
    bool cancel = false;
    std::string scanner = "Stand-in Scanner";
    bool hasScanner = true;
    YxIsisPipe *element = nullptr;
    ISISELEMENTPROC elementProc = nullptr;
    int driverHandle = 1;
};

// Built on the first call and not destroyed, so it can be used from the load-time constructor and
// during process exit, whatever the order of static objects.
Driver &D() {
    static Driver *d = new Driver;
    return *d;
}

void Defaults() {
    Driver &d = D();
    // Assigned in place: pipes hold the addresses of members of this object, and those stay the
    // same over a reset. The linked element and its procedure are cleared with the rest.
    d = Driver{};
    auto set = [&](uint32_t t, int32_t v) { d.tags[t].cur = d.tags[t].def = v; };
    set(256, 64);
    set(257, 48);
    set(258, 8);
    set(277, 1);
    set(259, 1);
    set(262, 0);
    set(284, 1);
    set(282, 100);
    set(283, 100);
    set(1283, 0);
    set(1293, 0);
    set(286, 0);
    set(287, 0);
}

int32_t Deliver(uint32_t msg, intptr_t a, intptr_t b) {
    Driver &d = D();
    // With no element linked the answer is 0, which callers take as success: a run then uses up
    // its page and the bytes go nowhere.
    if (!d.element || !d.elementProc) return 0;
    return d.elementProc(d.element, msg, a, b);
}

// The page's bytes as the driver sends them: uncompressed in the planar
// configuration of tag 284, or one strip of the compression of tag 259.
std::vector<uint8_t> PatternPage(int page, bool *pOk) {
    Driver &d = D();
    // The tags are read anew for each page, so a host's change between two runs shows in the next
    // page.
    const int w = d.tags[256].cur, h = d.tags[257].cur, bps = d.tags[258].cur, spp = d.tags[277].cur;
    const int planar = d.tags[284].cur, compression = d.tags[259].cur;
    // 3-bit pixels go two to a byte
    const size_t row = bps * spp == 3 ? (size_t(w) * 3 + 5) / 6 : (size_t(w) * bps * spp + 7) / 8;
    // Rows are cut short here just for uncompressed data. A compressed page is encoded at its full
    // height, as the strip below is declared with h rows.
    const int rows = d.shortRows > 0 && (compression == 1 || compression == 0) ? std::min(h, d.shortRows) : h;
    std::vector<uint8_t> chunky(row * size_t(rows));
    // The index counts through the page and does not restart at each row, so a test can compute
    // the byte at any offset with the same function.
    for (size_t i = 0; i < chunky.size(); ++i) chunky[i] = YxIsisPatternByte(page, i);
    *pOk = true;
    if (compression != 1 && compression != 0) {
        // a scanner's compression costs the host nothing: each page is made once
        static std::map<std::string, std::vector<uint8_t>> made;
        const std::string key = std::to_string(page) + "/" + std::to_string(w) + "x" + std::to_string(h) + "x" +
                                std::to_string(bps * spp) + "/" + std::to_string(compression);
        // The key names the page number, size, bits per pixel and compression. Resolution is left
        // out because it does not change the encoded bytes.
        if (auto it = made.find(key); it != made.end()) return it->second;
        char name[] = "/tmp/yxisisstandinXXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) {
            *pOk = false;
            return {};
        }
        // mkstemp is used to get a unique name. libtiff opens the file by that name itself, so
        // this descriptor is not needed.
        close(fd);
        TIFF *t = TIFFOpen(name, "w");
        // Values 2 to 5 map to their own coder, and every other value that gets here ends as
        // PackBits.
        int c = compression == 2 ? COMPRESSION_CCITTRLE : compression == 3 ? COMPRESSION_CCITTFAX3
                : compression == 4 ? COMPRESSION_CCITTFAX4 : compression == 5 ? COMPRESSION_LZW
                                                                               : COMPRESSION_PACKBITS;
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(t, TIFFTAG_COMPRESSION, c);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spp == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // One strip covers the page, so strip 0 read back raw is the complete compressed page.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
        TIFFWriteEncodedStrip(t, 0, chunky.data(), static_cast<tmsize_t>(chunky.size()));
        TIFFClose(t);
        // Closing wrote the file out. It is opened again to fetch the strip as stored, without
        // decoding, because those are the bytes a compressing scanner would send.
        t = TIFFOpen(name, "r");
        std::vector<uint8_t> raw;
        if (t) {
            const tmsize_t n = static_cast<tmsize_t>(TIFFRawStripSize(t, 0));
            raw.resize(static_cast<size_t>(std::max<tmsize_t>(n, 0)));
            if (n > 0) TIFFReadRawStrip(t, 0, raw.data(), n);
            TIFFClose(t);
        }
        unlink(name);
        // Bounds the cache: the check comes before the insert, so it holds at most 65 pages and is
        // then emptied as a whole.
        if (made.size() > 64) made.clear();
        made[key] = raw;
        return raw;
    }
    // Just 24-bit pixels are rearranged. Grey, bilevel and 3-bit pages go out as they are,
    // whatever tag 284 says.
    if (bps * spp != 24 || planar == 1) return chunky;
    // three planes: one after the other (2), or their rows in turn (5000)
    std::vector<uint8_t> out(chunky.size());
    const int hh = rows;
    const size_t plane = size_t(w) * size_t(h);
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const uint8_t v = chunky[size_t(y) * row + size_t(x) * 3 + size_t(c)];
                // On a full 64 x 48 page a plane is 3072 bytes, so the second sample of pixel 1 in
                // row 0 lands at 3073. In the other layout the third sample of row 1 begins at (1
                // * 3 + 2) * 64 = 320.
                if (planar == 2) out[size_t(c) * plane + size_t(y) * w + size_t(x)] = v;
                else out[(size_t(y) * 3 + size_t(c)) * w + size_t(x)] = v;
            }
    return out;
}

// A page of libsane's test device in the mode the tags ask; 8-bit grey goes
// out as white-is-zero, as ISIS drivers send it.
std::vector<uint8_t> SanePage(bool *pOk) {
    Driver &d = D();
    *pOk = false;
    SANE_Int version;
    yx::standin::HoldSaneTestBackend();
    if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return {};
    SANE_Handle h;
    std::vector<uint8_t> data;
    if (sane_open("test", &h) == SANE_STATUS_GOOD) {
        const int spp = d.tags[277].cur, bps = d.tags[258].cur, res = d.tags[282].cur;
        yx::standin::SetSaneOption(h, "mode", spp == 3 ? "Color" : "Gray");
        yx::standin::SetSaneOption(h, "depth", std::to_string(bps));
        yx::standin::SetSaneOption(h, "resolution", std::to_string(res));
        yx::standin::SetSaneOption(h, "test-picture", "Color pattern");
        SANE_Parameters p;
        // The parameters are asked for after the start, when SANE reports those of the running
        // scan and no longer an estimate.
        if (sane_start(h) == SANE_STATUS_GOOD && sane_get_parameters(h, &p) == SANE_STATUS_GOOD) {
            uint8_t buf[65536];
            SANE_Int len = 0;
            while (sane_read(h, buf, sizeof buf, &len) == SANE_STATUS_GOOD) data.insert(data.end(), buf, buf + len);
            // The device decides the size, so the current tags are corrected to match. PixRunZone
            // calls this before it sends 0x600, so an element that asks for the size from then on
            // gets the real one. The defaults stay as they were.
            d.tags[256].cur = p.pixels_per_line;
            d.tags[257].cur = p.lines;
            // Inverts 8-bit grey, so 0 becomes 255. Colour and other depths pass unchanged.
            if (p.format == SANE_FRAME_GRAY && p.depth == 8)
                for (auto &b : data) b = static_cast<uint8_t>(255 - b);
            *pOk = true;
        }
        // SANE wants a started scan cancelled before the handle is closed. This also runs when the
        // start failed.
        sane_cancel(h);
        sane_close(h);
    }
    sane_exit();
    return data;
}

// Answers the host's and the element's messages. For tag messages the low half of a is the tag and
// the high half an index or a buffer size, while b is a value or a pointer. Results are 0 or a
// negative code, except 0x606, which returns its count directly.
int32_t DriverMessage(void *, uint32_t msg, intptr_t a, intptr_t b) {
    Driver &d = D();
    const uint32_t tag = static_cast<uint32_t>(a) & 0xFFFF;
    // The high half is read as signed: a = 0xFFFD011A means tag 282 with index -3.
    const int index = static_cast<int16_t>((static_cast<uint32_t>(a) >> 16) & 0xFFFF);
    auto out = reinterpret_cast<int32_t *>(b);
    // Looked up for every message, though for 0x110 a is a pointer and the result means nothing
    // there. Cases that use it first compare it with end().
    auto known = d.tags.find(tag);
    switch (msg) {
    case 0x110:
        // Links the element that PixRunZone will deliver to. The back links let the element send
        // its own questions to this driver. A null pointer unlinks.
        d.element = reinterpret_cast<YxIsisPipe *>(a);
        if (d.element) {
            d.element->pfnPrevMessage = DriverMessage;
            d.element->pPrevPipe = &d;
        }
        return 0;
    case 0x120: return d.cancel ? -4526 : 0;
    case 0x346: case 0x347: return 0;
    case 0x310: case 0x330:
        if (known == d.tags.end() || !out) return -4513;
        *out = msg == 0x310 ? known->second.cur : known->second.def;
        return 0;
    case 0x311: case 0x331:
        if (known == d.tags.end() || !out) return -4513;
        // The fraction form writes two integers, so b needs room for both: a resolution of 100 is
        // answered as 100 and 1.
        out[0] = msg == 0x311 ? known->second.cur : known->second.def;
        out[1] = 1;
        return 0;
    case 0x321: case 0x322: {
        if (known == d.tags.end()) return -4513;
        // 0x321 carries the value in b itself, 0x322 carries a pointer to it.
        const int32_t v = msg == 0x321 ? static_cast<int32_t>(b) : out[0];
        const Tag &t = known->second;
        // A refused value returns here, before the current value and the last-set record change. A
        // tag with a step takes values outside its list.
        if (!t.allowed.empty() && t.step == 0 && std::find(t.allowed.begin(), t.allowed.end(), v) == t.allowed.end())
            return -4513;
        known->second.cur = v;
        // Recorded for numeric sets alone. Text sets and the return to defaults leave the record
        // as it is.
        d.lastSet[tag] = v;
        return 0;
    }
    case 0x340:
        if (known == d.tags.end()) return -4513;
        known->second.cur = known->second.def;
        known->second.curText = known->second.defText;
        return 0;
    case 0x410:
        if (known == d.tags.end() || (known->second.allowed.empty() && known->second.choices.empty())) return -4513;
        *out = static_cast<int32_t>(known->second.text ? known->second.choices.size() : known->second.allowed.size());
        return 0;
    case 0x411:
        if (known == d.tags.end()) return -4513;
        // The one negative index with a meaning: it asks for the step, and fails when the tag has
        // none.
        if (index == -3) {
            if (known->second.step <= 0) return -4513;
            *out = known->second.step;
            return 0;
        }
        if (index < 0 || size_t(index) >= known->second.allowed.size()) return -4513;
        *out = known->second.allowed[size_t(index)];
        return 0;
    case 0x314: case 0x333:
        // The reported length counts the closing zero, so "Color" gives 6, the size of buffer to
        // allocate.
        if (known == d.tags.end() || !known->second.text) return -4513;
        *out = static_cast<int32_t>((msg == 0x314 ? known->second.curText : known->second.defText).size() + 1);
        return 0;
    case 0x320:
        if (known == d.tags.end() || !known->second.text) return -4513;
        // The text is copied and is not compared with the choices.
        known->second.curText = reinterpret_cast<const char *>(b);
        return 0;
    case 0x332: {
        if (known == d.tags.end() || !known->second.text) return -4513;
        // Here the high half is the buffer size, taken unsigned, so the signed index above is not
        // used. Size 4 with the text "Gray" yields "Gra" and a zero.
        const size_t size = (static_cast<uint32_t>(a) >> 16) & 0xFFFF;
        auto *buf = reinterpret_cast<char *>(b);
        if (size == 0) return -4513;
        const std::string &s = known->second.curText;
        const size_t n = std::min(s.size(), size - 1);
        std::memcpy(buf, s.data(), n);
        buf[n] = 0;
        return 0;
    }
    case 0x413: case 0x414: {
        if (known == d.tags.end() || index < 0 || size_t(index) >= known->second.choices.size()) return -4513;
        const std::string &s = known->second.choices[size_t(index)];
        // 0x413 copies without knowing the buffer's size, so a caller has to make room for the
        // length that 0x414 reports, closing zero included.
        if (msg == 0x414) *out = static_cast<int32_t>(s.size() + 1);
        else std::memcpy(reinterpret_cast<char *>(b), s.c_str(), s.size() + 1);
        return 0;
    }
    case 0x604:
        *out = d.left > 0 ? 2 : 0;
        return 0;
    case 0x606: return d.scanned;
    default: return -4513;
    }
}

} // namespace

extern "C" {

YX_EXPORT int32_t PixDrvLoad(intptr_t, const void *pWhat, YxIsisPipe *pPipe, int32_t nKind) {
    Driver &d = D();
    if (!pPipe) return -4400;
    // Cleared before anything can fail, so after a wrong name the pipe has no hDriver and
    // PixRunZone refuses it.
    std::memset(pPipe, 0, sizeof *pPipe);
    // Kind 1 registers an element's procedure, and any other kind opens the driver by name. Later
    // calls tell the two apart by hDriver: the address of elementProc marks an element, that of
    // driverHandle the driver.
    if (nKind == 1) {
        d.elementProc = reinterpret_cast<ISISELEMENTPROC>(const_cast<void *>(pWhat));
        pPipe->hDriver = &d.elementProc;
        pPipe->pPipe = pPipe;
        return 0;
    }
    const char *name = static_cast<const char *>(pWhat);
    if (!name || d.scanner != name) return -4400;
    pPipe->pfnMessage = DriverMessage;
    pPipe->hDriver = &d.driverHandle;
    pPipe->pPipe = &d;
    // Loading the driver refills the paper and starts the page numbers at 0 again.
    d.left = d.pages;
    d.scanned = 0;
    return 0;
}

YX_EXPORT int32_t PixDrvInitialize(YxIsisPipe *pPipe, intptr_t nValue, intptr_t) {
    Driver &d = D();
    // Just an element pipe is told 0x520 and may refuse through its result. For the driver's own
    // pipe there is nothing to do.
    if (pPipe && pPipe->hDriver == &d.elementProc && d.elementProc) return d.elementProc(pPipe, 0x520, nValue, 0);
    return 0;
}

YX_EXPORT int32_t PixDrvUnload(YxIsisPipe *pPipe) {
    Driver &d = D();
    if (!pPipe) return 0;
    if (pPipe->hDriver == &d.elementProc && d.elementProc) {
        // Sent while the pipe still has its contents, which are cleared below. As that also clears
        // hDriver, a second unload sends nothing.
        d.elementProc(pPipe, 0x530, 0, 0);
        // Forgets the link so that a later run does not deliver into an unloaded pipe.
        if (d.element == pPipe) d.element = nullptr;
    }
    std::memset(pPipe, 0, sizeof *pPipe);
    return 0;
}

YX_EXPORT int32_t PixRunZone(YxIsisPipe *pPipe, void *, int32_t) {
    Driver &d = D();
    if (!pPipe || !pPipe->hDriver) return -4400;
    if (d.left <= 0) return -4401;
    bool ok = false;
    // scanned still counts the earlier pages here, so it is the 0-based number of this one.
    std::vector<uint8_t> data = d.source == YXIS_PAGES_SANE ? SanePage(&ok) : PatternPage(d.scanned, &ok);
    // A page that could not be made leaves the counters alone, so the sheet is still there for
    // another run.
    if (!ok) return -4400;
    const int w = d.tags[256].cur, bps = d.tags[258].cur, spp = d.tags[277].cur;
    if (d.shortRows > 0 && d.tags[259].cur == 1) {
        const size_t row = bps * spp == 3 ? (size_t(w) * 3 + 5) / 6 : (size_t(w) * bps * spp + 7) / 8;
        // Needed for pages of the test device, which arrive whole. A pattern page was already made
        // short, and the minimum keeps it from growing.
        data.resize(std::min(data.size(), row * size_t(d.shortRows)));
    }
    data.resize(data.size() + size_t(d.extraBytes), 0x5A);
    // Counted before the first message, so an element asking 0x604 during the run learns whether
    // pages remain after this one. A run the element breaks off has used up its sheet too.
    --d.left;
    ++d.scanned;
    int32_t r = Deliver(0x600, 0, 0);
    if (r < 0) return r;
    // A page of 3072 bytes with blocks of 1000 goes out as 1000, 1000, 1000 and 72. The pointers
    // are into a local buffer, so the element must copy what it keeps. After a negative answer
    // neither further blocks nor 0x532 follow.
    for (size_t at = 0; at < data.size(); at += size_t(d.block)) {
        const size_t n = std::min(data.size() - at, size_t(d.block));
        r = Deliver(0x602, static_cast<intptr_t>(n), reinterpret_cast<intptr_t>(data.data() + at));
        if (r < 0) return r;
    }
    r = Deliver(0x532, 0, 0);
    return r < 0 ? r : 0;
}

YX_EXPORT int32_t PixDrvGetScanName(intptr_t, char *pszName) {
    Driver &d = D();
    if (!d.hasScanner) return -4525;
    // The caller's buffer must hold 256 bytes, and a longer name is cut. A null pointer just asks
    // whether a scanner is selected.
    if (pszName) std::snprintf(pszName, 256, "%s", d.scanner.c_str());
    return 0;
}

YX_EXPORT int32_t PixDrvSetScanName(HWND) {
    Driver &d = D();
    // No window is shown. Cancelling is tested first, so it wins over a missing scanner.
    if (d.cancel) return -4526;
    return d.hasScanner ? 0 : -4525;
}

YX_EXPORT int32_t PixDrvDefault(YxIsisPipe *, uint32_t, intptr_t, intptr_t) { return 0; }
YX_EXPORT int32_t PixDrvLoadInitPipe(void) { return 0; }
YX_EXPORT int32_t PixDrvUnloadPipe(void) { return 0; }

YXPLAT_API void YxIsisScriptReset(void) { Defaults(); }

YXPLAT_API void YxIsisSetTag(uint32_t uTag, int32_t nCurrent, int32_t nDefault) {
    // Creates the tag when it is new, which makes the driver answer for it. The value is not
    // checked against the allowed list and does not count as a set by the host.
    Tag &t = D().tags[uTag];
    t.cur = nCurrent;
    t.def = nDefault;
}

YXPLAT_API void YxIsisSetAllowed(uint32_t uTag, const int32_t *pValues, int nCount, int32_t nStep) {
    Tag &t = D().tags[uTag];
    // Replaces the former list, and a negative count is taken as 0.
    t.allowed.assign(pValues, pValues + std::max(nCount, 0));
    t.step = nStep;
}

YXPLAT_API void YxIsisSetText(uint32_t uTag, const char *pszCurrent, const char *pszDefault, const char *pszChoices) {
    Tag &t = D().tags[uTag];
    // Stays set until the next reset, so the tag goes on answering as text.
    t.text = true;
    t.curText = pszCurrent ? pszCurrent : "";
    t.defText = pszDefault ? pszDefault : "";
    t.choices.clear();
    // choices separated by '|'
    std::string all = pszChoices ? pszChoices : "";
    // "a||b" gives three choices, the middle one empty, and "a|" gives two, because the loop still
    // runs when at equals the length. Null gives none.
    for (size_t at = 0; !all.empty() && at <= all.size();) {
        const size_t bar = all.find('|', at);
        t.choices.push_back(all.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
}

YXPLAT_API void YxIsisSetPages(int nPages, int bFeeder, int nSource) {
    Driver &d = D();
    // Takes effect at once, and later loads of the driver start from the same number.
    d.pages = d.left = nPages;
    d.scanned = 0;
    d.feeder = bFeeder != 0;
    d.source = nSource;
    d.tags[1283].cur = d.feeder ? 0x10000 : 0;
}

// At least 1, because the delivery loop advances by this amount and would not end with 0.
YXPLAT_API void YxIsisSetBlock(int nBytes) { D().block = std::max(nBytes, 1); }

YXPLAT_API void YxIsisSetShortPage(int nRows, int nExtraBytes) {
    D().shortRows = nRows;
    D().extraBytes = nExtraBytes;
}

YXPLAT_API void YxIsisSetDialogCancels(int bCancel) { D().cancel = bCancel != 0; }

YXPLAT_API void YxIsisSetScanner(const char *pszName) {
    D().hasScanner = pszName != nullptr;
    D().scanner = pszName ? pszName : "";
}

YXPLAT_API uint8_t YxIsisPatternByte(int nPage, uint64_t uByte) {
    // Computed in 64 bits and cut to the low byte. Page 1, byte 7 is 37 + 11 + 21 = 69, and page
    // 0, byte 100 is 220 + 300 = 520, which leaves 8.
    return static_cast<uint8_t>(nPage * 37 + (uByte / 5) * 11 + uByte * 3);
}

YXPLAT_API int32_t YxIsisLastSet(uint32_t uTag) {
    auto it = D().lastSet.find(uTag);
    return it == D().lastSet.end() ? -1 : it->second;
}

YXPLAT_API int YxIsisPagesScanned(void) { return D().scanned; }

} // extern "C"

namespace {
// Runs when the library is loaded, so the driver has its tags even if a test calls no hook first.
__attribute__((constructor)) void Start() { Defaults(); }
} // namespace
