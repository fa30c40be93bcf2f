// "SANE test": a source over libsane's `test` device. The capabilities set
// its options at each scan start; strips are what sane_read hands back, and
// three-pass frames become planes; files are TIFF through libtiff.
#include "dsm_internal.h"
#include "sane_option.h"

#include <sane/sane.h>
#include <tiffio.h>

#include <cstring>
#include <utility>

namespace yx::twainsim {
namespace {

// Option names and values to set on top of what the capabilities decide. YxTwainSaneOption fills
// the list, and Configure applies it last and in order, so an entry here overrides an earlier
// setting of the same name, and the later of two duplicates wins.
std::vector<std::pair<std::string, std::string>> g_extra;

// Turns a failed sane_start or sane_read into the condition code that the base hands to Fail.
// Cancellation is not mapped here: Read reports it as a ReadResult of its own.
TW_UINT16 ConditionOf(SANE_Status st) {
    switch (st) {
    case SANE_STATUS_JAMMED: return TWCC_PAPERJAM;
    case SANE_STATUS_NO_DOCS: return TWCC_OPERATIONERROR;
    case SANE_STATUS_COVER_OPEN: return TWCC_CHECKDEVICEONLINE;
    case SANE_STATUS_NO_MEM: return TWCC_LOWMEMORY;
    case SANE_STATUS_DEVICE_BUSY: return TWCC_MAXCONNECTIONS;
    default: return TWCC_BUMMER;
    }
}

// Maps the page and plane calls of the base onto SANE frames. Two flags carry the state between
// calls: m_started says that MorePages has already started the next frame, and m_eofSeen says that
// the current frame has nothing left to read.
class SaneSource : public Source {
public:
    SaneSource() {
        std::strcpy(Id.ProductName, "SANE test");
        std::strcpy(Id.Manufacturer, "SANE");
        std::strcpy(Id.ProductFamily, "test");
        Id.ProtocolMajor = 1;
        Id.ProtocolMinor = 9;
        Id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    }
    // the user interface follows the script, as the scripted source's does
    const char *UI() const override { return Script().szUI; }
    // Every setting goes back to its default here, so that nothing set during an earlier opening
    // reaches the next one.
    bool Open() override {
        SANE_Int version = 0;
        yx::standin::HoldSaneTestBackend();
        if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return false;
        if (sane_open("test", &m_h) != SANE_STATUS_GOOD) {
            // sane_init has succeeded by now, so it is balanced here. With m_h null again, a later
            // Close returns at once and does not call sane_exit a second time.
            sane_exit();
            m_h = nullptr;
            return false;
        }
        m_pixelType = TWPT_RGB;
        m_sampleBits = 8;
        m_res = 50;
        m_feeder = false;
        m_started = false;
        m_hasLayout = false;
        // No frame has begun, so Drain must find nothing to read.
        m_eofSeen = true;
        return true;
    }
    void Close() override {
        if (!m_h) return;
        // sane_cancel ends a backend's reader thread by asynchronous
        // cancellation: caught inside malloc it leaves the allocator's lock
        // taken, and a later scan's reader waits on it for ever (seen with
        // the test backend). A frame begun is read to its end first, so that
        // its reader has returned.
        Drain();
        // The order matters: the handle must be closed before sane_exit, which ends the library's
        // use altogether.
        sane_cancel(m_h);
        sane_close(m_h);
        sane_exit();
        m_h = nullptr;
    }

protected:
    // Makes MemXfer stop as soon as it holds one whole row, so that the size of a strip follows
    // what one sane_read returned instead of filling the caller's buffer.
    bool GreedyStrips() const override { return false; }
    // A set bit is black in 1-bit data. WriteFile says the same with PHOTOMETRIC_MINISWHITE, so
    // the two have to change together.
    int PixelFlavor() const override { return TWPF_VANILLA; }
    uint32_t Preferred(const PageShape &s) const override { return s.uBytesPerRow * 64; }

    // Only stores the values; the device sees them when Configure runs. For a capability not
    // listed, TWCC_CAPUNSUPPORTED lets Entry try the ones that the base keeps, such as the
    // transfer count.
    TW_UINT16 SetCap(TW_UINT16 cap, TW_UINT16 type, uint32_t item) override {
        switch (cap) {
        case ICAP_PIXELTYPE: {
            const int v = static_cast<int>(item & 0xFFFF);
            if (v < 0 || v > 2) return TWCC_BADVALUE;
            m_pixelType = v;
            // Depth follows the pixel type: black and white forces 1 bit, and leaving it goes back
            // to 8, while a depth of 16 survives a change between gray and colour.
            if (v == TWPT_BW) m_sampleBits = 1;
            else if (m_sampleBits == 1) m_sampleBits = 8;
            return 0;
        }
        case ICAP_BITDEPTH: {
            int v = static_cast<int>(item & 0xFFFF);
            // The depth may come as bits of a whole colour pixel, but m_sampleBits counts one
            // sample: 24 becomes 8 and 48 becomes 16. GetCap multiplies by 3 again for RGB.
            if (v == 24) v = 8;
            if (v == 48) v = 16;
            if (v != 1 && v != 8 && v != 16) return TWCC_BADVALUE;
            m_sampleBits = v;
            return 0;
        }
        case ICAP_XRESOLUTION:
        case ICAP_YRESOLUTION: {
            // The low half of the item is the whole part of a TW_FIX32, and the fraction is
            // dropped. Read as signed, 0xFFFF is -1 and is refused. Both axes share m_res, so the
            // one set last counts for both.
            const int v = static_cast<int16_t>(item & 0xFFFF);
            if (v < 1 || v > 1200) return TWCC_BADVALUE;
            m_res = v;
            return 0;
        }
        case CAP_FEEDERENABLED:
            m_feeder = (item & 0xFFFF) != 0;
            return 0;
        case CAP_AUTOFEED:
            return 0;
        default:
            return TWCC_CAPUNSUPPORTED;
        }
    }
    TW_HANDLE GetCap(TW_UINT16 cap, TW_UINT16 msg, TW_UINT16 *pContype, TW_UINT16 *pCode) override {
        *pContype = TWON_ONEVALUE;
        switch (cap) {
        case ICAP_PIXELTYPE: return OneValue(TWTY_UINT16, static_cast<uint32_t>(m_pixelType));
        case ICAP_BITDEPTH:
            return OneValue(TWTY_UINT16, static_cast<uint32_t>(m_sampleBits * (m_pixelType == TWPT_RGB ? 3 : 1)));
        case ICAP_XRESOLUTION:
        case ICAP_YRESOLUTION: return OneValue(TWTY_FIX32, static_cast<uint16_t>(m_res));
        case CAP_FEEDERENABLED: return OneValue(TWTY_BOOL, m_feeder ? 1 : 0);
        case ICAP_IMAGEFILEFORMAT: return OneValue(TWTY_UINT16, TWFF_TIFF);
        default: return Source::GetCap(cap, msg, pContype, pCode);
        }
    }
    // This m_layout belongs to the class and hides the base's member. Configure reads this copy,
    // while Entry keeps the base's for answering MSG_GET.
    TW_UINT16 SetLayout(const TW_IMAGELAYOUT &l) override {
        m_layout = l;
        m_hasLayout = true;
        return 0;
    }

    TW_UINT16 BeginPage(int nPage, PageShape *s) override {
        // When MorePages has already started this page's frame, a second sane_start would skip
        // past it. Otherwise the old frame is read out first, and the options are set only for the
        // first page of a batch.
        if (!m_started) {
            Drain();
            if (nPage == 0) Configure();
            const SANE_Status st = sane_start(m_h);
            if (st != SANE_STATUS_GOOD) return ConditionOf(st);
        }
        m_started = false;
        // From here Drain has a frame to finish, until Read or Drain itself meets its end.
        m_eofSeen = false;
        SANE_Parameters p;
        if (sane_get_parameters(m_h, &p) != SANE_STATUS_GOOD) return TWCC_BUMMER;
        // A frame that holds a single colour means that three frames make the page, and the base
        // asks for the second and third through StartPlane.
        m_threePass = p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE;
        s->nWidth = p.pixels_per_line;
        s->nHeight = p.lines;
        s->nPixelType = p.format == SANE_FRAME_GRAY ? (p.depth == 1 ? TWPT_BW : TWPT_GRAY) : TWPT_RGB;
        s->nPlanes = m_threePass ? 3 : 1;
        // SANE's depth is per sample: 8-bit RGB gives 24 here, also when the three colours come in
        // separate frames. bytes_per_line then covers one colour only, as PageShape expects for
        // planes.
        s->nBitsPerPixel = p.depth * (s->nPixelType == TWPT_RGB ? 3 : 1);
        s->uBytesPerRow = static_cast<uint32_t>(p.bytes_per_line);
        s->nXRes = s->nYRes = m_res;
        return 0;
    }
    // the next frame of a three-pass scan
    TW_UINT16 StartPlane(int) override {
        // MemXfer and WholePage stop once they have all the rows, often before sane_read has
        // reported EOF, so the rest of the frame is read before the next one starts.
        Drain();
        const SANE_Status st = sane_start(m_h);
        m_eofSeen = false;
        return st == SANE_STATUS_GOOD ? 0 : ConditionOf(st);
    }
    ReadResult Read(uint8_t *pBuf, uint32_t uMax, uint32_t *pGot, TW_UINT16 *pCode) override {
        *pGot = 0;
        SANE_Int len = 0;
        const SANE_Status st = sane_read(m_h, pBuf, static_cast<SANE_Int>(uMax), &len);
        // EOF arrives without data, so the count stays 0 and the caller only learns that the plane
        // is over.
        if (st == SANE_STATUS_EOF) {
            m_eofSeen = true;
            return ReadResult::EndOfPlane;
        }
        if (st == SANE_STATUS_CANCELLED) return ReadResult::Cancelled;
        if (st != SANE_STATUS_GOOD) {
            *pCode = ConditionOf(st);
            return ReadResult::Failed;
        }
        *pGot = static_cast<uint32_t>(len);
        return ReadResult::Data;
    }
    // Whether the feeder holds another sheet shows only when a scan is started. A successful start
    // is therefore kept in m_started for BeginPage to use, and any failure counts as no more
    // pages.
    bool MorePages(int) override {
        Drain();
        if (!m_feeder) return false;
        const SANE_Status st = sane_start(m_h);
        m_started = st == SANE_STATUS_GOOD;
        return m_started;
    }
    TW_UINT16 WriteFile(const char *pszName, int, const PageShape &s, const std::vector<uint8_t> &data) override {
        TIFF *t = TIFFOpen(pszName, "w");
        if (!t) return TWCC_BUMMER;
        const int spp = s.nPixelType == TWPT_RGB ? 3 : 1;
        // 48 bits per RGB pixel gives 16 bits per sample.
        const int bps = s.nBitsPerPixel / spp;
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.nWidth);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.nHeight);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                     spp == 3 ? PHOTOMETRIC_RGB : (bps == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // The whole image is one strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.nHeight);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(s.nXRes));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(s.nYRes));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        const size_t planeBytes = size_t(s.uBytesPerRow) * size_t(s.nHeight);
        // The file is always written chunky, so for planar input a row has to hold all three
        // colours.
        std::vector<uint8_t> row(size_t(s.uBytesPerRow) * (s.nPlanes == 3 ? 3 : 1));
        bool ok = true;
        for (int y = 0; y < s.nHeight && ok; ++y) {
            const uint8_t *src = data.data() + size_t(y) * s.uBytesPerRow;
            if (s.nPlanes == 3) {
                // Interleaves the planes. With 8-bit samples, pixel 2 of the second colour is read
                // at planeBytes + 2 within the row and written to byte 2 * 3 + 1 = 7.
                const int sb = bps / 8;
                for (int x = 0; x < s.nWidth; ++x)
                    for (int c = 0; c < 3; ++c)
                        std::memcpy(&row[(size_t(x) * 3 + size_t(c)) * sb], src + size_t(c) * planeBytes + size_t(x) * sb,
                                    static_cast<size_t>(sb));
            } else {
                std::memcpy(row.data(), src, s.uBytesPerRow);
            }
            ok = TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) == 1;
        }
        TIFFClose(t);
        return ok ? 0 : TWCC_BUMMER;
    }

private:
    // Reads a frame's end that the last strip did not reach.
    void Drain() {
        uint8_t buf[4096];
        // The count bounds the loop at about 400 MB, so a device that never reports an end cannot
        // hold it for ever. Any status but GOOD ends it too, errors included.
        for (int i = 0; i < 100000 && !m_eofSeen; ++i) {
            SANE_Int len = 0;
            if (sane_read(m_h, buf, sizeof buf, &len) != SANE_STATUS_GOOD) m_eofSeen = true;
        }
        m_eofSeen = true;
    }
    void SetOption(const char *name, const std::string &value) { yx::standin::SetSaneOption(m_h, name, value); }
    // TWAIN frames are in inches here and SANE geometry is in millimetres: Whole 1 with Frac 32768
    // is 1.5 inches, or 38.1 mm.
    static double Mm(TW_FIX32 f) { return (f.Whole + f.Frac / 65536.0) * 25.4; }
    void Configure() {
        // Black and white has no mode of its own: it is "Gray" with the depth of 1 that SetCap
        // stored.
        SetOption("mode", m_pixelType == TWPT_RGB ? "Color" : "Gray");
        SetOption("depth", std::to_string(m_sampleBits));
        SetOption("resolution", std::to_string(m_res));
        SetOption("source", m_feeder ? "Automatic Document Feeder" : "Flatbed");
        SetOption("test-picture", "Color pattern");
        if (m_hasLayout) {
            SetOption("tl-x", std::to_string(Mm(m_layout.Frame.Left)));
            SetOption("tl-y", std::to_string(Mm(m_layout.Frame.Top)));
            SetOption("br-x", std::to_string(Mm(m_layout.Frame.Right)));
            SetOption("br-y", std::to_string(Mm(m_layout.Frame.Bottom)));
        }
        for (const auto &o : g_extra) SetOption(o.first.c_str(), o.second);
    }

    SANE_Handle m_h = nullptr;
    int m_pixelType = TWPT_RGB;
    int m_sampleBits = 8;
    int m_res = 50;
    bool m_feeder = false;
    bool m_started = false;
    bool m_threePass = false;
    bool m_eofSeen = true;
    bool m_hasLayout = false;
    TW_IMAGELAYOUT m_layout{};
};

} // namespace

std::unique_ptr<Source> MakeSaneSource() { return std::make_unique<SaneSource>(); }

} // namespace yx::twainsim

// A null name empties the list. Otherwise the pair is added without a check, and takes effect when
// the first page of a batch is next configured.
YXPLAT_API void YxTwainSaneOption(const char *pszName, const char *pszValue) {
    if (!pszName) {
        yx::twainsim::g_extra.clear();
        return;
    }
    yx::twainsim::g_extra.emplace_back(pszName, pszValue ? pszValue : "");
}
