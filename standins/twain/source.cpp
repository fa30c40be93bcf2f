// The protocol side every stand-in source shares, and the scripted source.
#include "dsm_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::twainsim {

namespace {
// One script and one log serve the whole process. The sources read the script afresh on each call,
// so a change made through YxTwainScriptGet applies from the next call on.
YxTwainScript g_script;
YxTwainLog g_log;

// Stores the first 64 sets but goes on counting, so nSets may exceed the number of entries in
// aSets and a reader must limit its index.
void LogSet(TW_UINT16 cap, TW_UINT16 type, uint32_t item) {
    if (g_log.nSets < 64) g_log.aSets[g_log.nSets] = {cap, type, item};
    ++g_log.nSets;
}

// Takes a value out of the 32-bit item of a container by its type: 0x0000FFFF is -1 as TWTY_INT16
// but 65535 as TWTY_UINT16. For TWTY_FIX32 only the whole part is kept.
int32_t OneValueItem(TW_UINT16 type, uint32_t item) {
    switch (type) {
    case TWTY_INT8: return static_cast<int8_t>(item);
    case TWTY_INT16: return static_cast<int16_t>(item);
    case TWTY_UINT8: return item & 0xFF;
    case TWTY_UINT16: case TWTY_BOOL: return item & 0xFFFF;
    case TWTY_FIX32: return static_cast<int16_t>(item & 0xFFFF);
    default: return static_cast<int32_t>(item);
    }
}
} // namespace

YxTwainScript &Script() { return g_script; }
YxTwainLog &Log() { return g_log; }

// Puts back what belongs to a session. The user interface fields are left alone because
// MSG_ENABLEDS sets them anew, and clearing m_layoutSet is enough to make the old m_layout
// unreachable through MSG_GET.
void Source::ResetState() {
    m_xferCount = -1;
    m_mech = TWSX_NATIVE;
    std::memset(&m_file, 0, sizeof m_file);
    m_layoutSet = false;
    m_cc = 0;
    m_enabled = false;
    m_inPage = false;
    m_pagesDone = 0;
    m_pending = 0;
    m_carry.clear();
}

// Returns a new, unlocked global handle, or null when memory is short. Entry passes such a handle
// on in hContainer, so the source keeps no copy and does not free it.
TW_HANDLE Source::OneValue(TW_UINT16 itemType, uint32_t item) {
    HGLOBAL h = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    if (!h) return nullptr;
    auto *ov = static_cast<TW_ONEVALUE *>(GlobalLock(h));
    ov->ItemType = itemType;
    ov->Item = item;
    GlobalUnlock(h);
    return h;
}

TW_HANDLE Source::GetCap(TW_UINT16 cap, TW_UINT16, TW_UINT16 *pContype, TW_UINT16 *pCode) {
    *pContype = TWON_ONEVALUE;
    switch (cap) {
    // The cast to 16 bits keeps the upper half of the item zero: the count -1 is stored as
    // 0x0000FFFF and not as 0xFFFFFFFF.
    case CAP_XFERCOUNT: return OneValue(TWTY_INT16, static_cast<uint16_t>(m_xferCount));
    case ICAP_XFERMECH: return OneValue(TWTY_UINT16, static_cast<uint32_t>(m_mech));
    case ICAP_PIXELFLAVOR:
        // A negative flavor makes the capability unsupported, which lets a script play a source
        // that does not know it.
        if (PixelFlavor() < 0) break;
        return OneValue(TWTY_UINT16, static_cast<uint32_t>(PixelFlavor()));
    default: break;
    }
    *pCode = TWCC_CAPUNSUPPORTED;
    return nullptr;
}

TW_SETUPFILEXFER Source::DefaultFile() const {
    TW_SETUPFILEXFER f{};
    f.Format = TWFF_TIFF;
    return f;
}

// Sends a TWAIN message through the Windows message queue. It reaches the application only when
// that passes the message back through DAT_EVENT, where Entry reads the code from wParam.
void Source::Post(TW_UINT16 twMsg) {
    // the calling thread's queue exists once it was looked at
    MSG peek;
    PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE);
    // Without a parent window, or once it has been destroyed, the message goes to the queue of the
    // calling thread instead.
    if (m_parent && IsWindow(m_parent)) PostMessageA(m_parent, EventMessage(), twMsg, 0);
    else PostThreadMessageA(GetCurrentThreadId(), EventMessage(), twMsg, 0);
}

// Plays the next letter of the interface script: 's' announces a transfer, and anything else asks
// to be closed. Past the end it acts as 'c', so a script "s" gives one scan and then a close
// request. Without a shown interface nothing is posted.
void Source::NextUIAction() {
    if (!m_enabled) return;
    if (!m_showUI) return;
    const char *ui = UI();
    const char a = m_uiStep < static_cast<int>(std::strlen(ui)) ? ui[m_uiStep++] : 'c';
    // The next scan is a new batch, so its pages count from 0 again.
    m_pagesDone = 0;
    Post(a == 's' ? MSG_XFERREADY : MSG_CLOSEDSREQ);
}

// Begins a page at most once, whichever of image info, buffer setup or transfer comes first. A
// failure is remembered in m_pageError and returned again until EndPage, so that repeated calls do
// not start the device anew.
TW_UINT16 Source::StartPageIfNeeded() {
    if (m_inPage) return m_pageError;
    m_inPage = true;
    m_plane = 0;
    m_rowInPlane = 0;
    m_strip = 0;
    // BeginPage also begins the first plane, so EnsurePlane must not call StartPlane for it.
    m_planeStarted = true;
    m_carry.clear();
    // Script pages count from 1 and m_pagesDone from 0, hence the addition.
    m_pageCancelled = Cancels(m_pagesDone + 1);
    m_pageError = BeginPage(m_pagesDone, &m_shape);
    return m_pageError;
}

void Source::EndPage() { m_inPage = false; }

// Starts a later plane only when its data is wanted. MemXfer clears the flag at the end of a
// plane, so the next frame begins with the following strip call.
TW_UINT16 Source::EnsurePlane() {
    if (m_planeStarted) return 0;
    m_planeStarted = true;
    return StartPlane(m_plane);
}

// Delivers one strip of whole rows. Reads need not end on a row boundary, so bytes accumulate in
// m_carry and an unfinished row waits there for the next call. Planes follow each other, and
// TWRC_XFERDONE comes with the last strip of the last one.
TW_UINT16 Source::MemXfer(TW_IMAGEMEMXFER *x) {
    if (TW_UINT16 cc = StartPageIfNeeded()) {
        Fail(cc);
        return TWRC_FAILURE;
    }
    // The page stays begun, so further strip calls give the same answer until MSG_ENDXFER or
    // MSG_RESET ends it.
    if (m_pageCancelled) return TWRC_CANCEL;
    if (TW_UINT16 cc = EnsurePlane()) {
        EndPage();
        Fail(cc);
        return TWRC_FAILURE;
    }
    const uint32_t bpr = m_shape.uBytesPerRow;
    // At least one row must fit, the same minimum that DAT_SETUPMEMXFER reports. The test for zero
    // also protects the division below.
    if (!x->Memory.TheMem || bpr == 0 || x->Memory.Length < bpr) {
        Fail(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    // The least of three limits: what fits the buffer, what the script allows for this strip, and
    // what is left of the plane. A buffer of 1000 bytes with rows of 300 takes 3 rows.
    uint32_t want = x->Memory.Length / bpr;
    if (int rows = StripRows(m_strip)) want = std::min<uint32_t>(want, static_cast<uint32_t>(rows));
    want = std::min<uint32_t>(want, static_cast<uint32_t>(m_shape.nHeight - m_rowInPlane));
    bool planeEnded = false;
    bool first = true;
    // A greedy source reads until the strip is full. Any other reads once, and again only while no
    // whole row is there: with rows of 100 bytes, a read of 250 gives a strip of 2 rows and
    // carries 50 bytes over.
    while (!planeEnded && m_carry.size() < size_t(want) * bpr && (first || GreedyStrips() || m_carry.size() < bpr)) {
        first = false;
        const size_t have = m_carry.size();
        const uint32_t room = static_cast<uint32_t>(size_t(want) * bpr - have);
        m_carry.resize(have + room);
        uint32_t got = 0;
        TW_UINT16 code = TWCC_BUMMER;
        const ReadResult r = Read(m_carry.data() + have, room, &got, &code);
        // Cut back to what arrived before the result is examined, because a source may return its
        // last bytes together with EndOfPlane.
        m_carry.resize(have + got);
        if (r == ReadResult::Cancelled) {
            EndPage();
            return TWRC_CANCEL;
        }
        if (r == ReadResult::Failed) {
            EndPage();
            Fail(code);
            return TWRC_FAILURE;
        }
        if (r == ReadResult::EndOfPlane) planeEnded = true;
    }
    const uint32_t rows = std::min<uint32_t>(static_cast<uint32_t>(m_carry.size() / bpr), want);
    std::memcpy(x->Memory.TheMem, m_carry.data(), size_t(rows) * bpr);
    // Only the delivered rows leave the buffer; the rest is the start of the next strip.
    m_carry.erase(m_carry.begin(), m_carry.begin() + static_cast<std::ptrdiff_t>(size_t(rows) * bpr));
    x->Compression = 0;
    x->BytesPerRow = bpr;
    x->Columns = static_cast<uint32_t>(m_shape.nWidth);
    x->Rows = rows;
    x->XOffset = 0;
    x->YOffset = static_cast<uint32_t>(m_rowInPlane);
    x->BytesWritten = rows * bpr;
    // Changes only the reported figures. The position below advances by the real number of rows,
    // so a false report does not disturb the later strips.
    LieAbout(*x);
    ++m_strip;
    m_rowInPlane += static_cast<int>(rows);
    // A plane ends when all its rows are delivered, even if the source has not reported its end
    // yet, or when the data ran out early. Bytes short of a whole row are then dropped, so that
    // they do not shift the next plane.
    if (m_rowInPlane >= m_shape.nHeight || (planeEnded && m_carry.size() < bpr)) {
        m_carry.clear();
        m_rowInPlane = 0;
        m_planeStarted = false;
        if (++m_plane >= m_shape.nPlanes) {
            EndPage();
            return TWRC_XFERDONE;
        }
    }
    return TWRC_SUCCESS;
}

// Every plane of the page, one after the other.
TW_UINT16 Source::WholePage(std::vector<uint8_t> *pData) {
    if (TW_UINT16 cc = StartPageIfNeeded()) {
        Fail(cc);
        return TWRC_FAILURE;
    }
    if (m_pageCancelled) return TWRC_CANCEL;
    const size_t plane = size_t(m_shape.uBytesPerRow) * size_t(m_shape.nHeight);
    // The zeros stay wherever a plane ends early, so the page keeps its full size and callers can
    // index any row.
    pData->assign(plane * size_t(m_shape.nPlanes), 0);
    for (int p = 0; p < m_shape.nPlanes; ++p) {
        size_t have = 0;
        m_plane = p;
        // The first plane was begun by BeginPage; for the others EnsurePlane calls StartPlane.
        m_planeStarted = p == 0;
        if (TW_UINT16 cc = EnsurePlane()) {
            EndPage();
            Fail(cc);
            return TWRC_FAILURE;
        }
        while (have < plane) {
            uint32_t got = 0;
            TW_UINT16 code = TWCC_BUMMER;
            // Reads ask for at most 1 MiB each, which also keeps the size within the 32 bits that
            // Read takes.
            const uint32_t room = static_cast<uint32_t>(std::min<size_t>(plane - have, 1u << 20));
            const ReadResult r = Read(pData->data() + size_t(p) * plane + have, room, &got, &code);
            // Counted before the result is looked at, since EndOfPlane may come with data.
            have += got;
            if (r == ReadResult::Cancelled) {
                EndPage();
                return TWRC_CANCEL;
            }
            if (r == ReadResult::Failed) {
                EndPage();
                Fail(code);
                return TWRC_FAILURE;
            }
            if (r == ReadResult::EndOfPlane) break;
        }
    }
    EndPage();
    return TWRC_SUCCESS;
}

// Builds a packed DIB, meaning header, palette and bottom-up rows in one global block, from the
// top-down data of WholePage. The handle goes to the caller, and on failure *ph is left untouched.
TW_UINT16 Source::NativeXfer(TW_HANDLE *ph) {
    std::vector<uint8_t> data;
    TW_UINT16 rc = WholePage(&data);
    if (rc != TWRC_SUCCESS) return rc;
    const PageShape &s = m_shape;
    const int sample = s.nBitsPerPixel / (s.nPixelType == TWPT_RGB ? 3 : 1);
    // DIBs hold 1, 8 or 24 bits: 16-bit samples give their high byte
    const int dibBits = s.nPixelType == TWPT_RGB ? 24 : (s.nBitsPerPixel == 1 ? 1 : 8);
    // DIB rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, which take 8 words or 32
    // bytes.
    const uint32_t stride = ((uint32_t(s.nWidth) * dibBits + 31) / 32) * 4;
    const int colors = dibBits <= 8 ? 1 << dibBits : 0;
    const size_t size = 40 + size_t(colors) * 4 + size_t(stride) * size_t(s.nHeight);
    // GHND gives zeroed memory, so the header fields not written below, such as the compression,
    // are 0, which means an uncompressed DIB.
    HGLOBAL h = GlobalAlloc(GHND, size);
    if (!h) {
        Fail(TWCC_LOWMEMORY);
        return TWRC_FAILURE;
    }
    auto *p = static_cast<uint8_t *>(GlobalLock(h));
    auto put32 = [](uint8_t *d, uint32_t v) { std::memcpy(d, &v, 4); };
    put32(p, 40);
    put32(p + 4, static_cast<uint32_t>(s.nWidth));
    put32(p + 8, static_cast<uint32_t>(s.nHeight));
    p[12] = 1;
    p[14] = static_cast<uint8_t>(dibBits);
    // Dots per inch become pixels per metre: 100 dpi gives 3937.
    put32(p + 24, static_cast<uint32_t>(s.nXRes * 10000 / 254));
    put32(p + 28, static_cast<uint32_t>(s.nYRes * 10000 / 254));
    put32(p + 32, static_cast<uint32_t>(colors));
    uint8_t *pal = p + 40;
    for (int i = 0; i < colors; ++i) {
        // In 1-bit data the palette carries the flavor and the bits stay as they are: vanilla
        // makes index 0 white, otherwise index 0 is black. With 256 colours it is a plain gray
        // ramp.
        uint8_t g = static_cast<uint8_t>(colors == 2 ? (PixelFlavor() == TWPF_VANILLA ? 255 * (1 - i) : 255 * i) : i);
        pal[4 * i] = pal[4 * i + 1] = pal[4 * i + 2] = g;
    }
    uint8_t *bits = pal + colors * 4;
    const size_t planeBytes = size_t(s.uBytesPerRow) * size_t(s.nHeight);
    for (int y = 0; y < s.nHeight; ++y) {
        // The first row of the page goes to the end of the block, since DIB rows run from bottom
        // to top.
        uint8_t *d = bits + size_t(s.nHeight - 1 - y) * stride;
        for (int x = 0; x < s.nWidth; ++x) {
            if (dibBits == 1) {
                // Eight pixels are copied at once, at the first pixel of each byte.
                if (x % 8 == 0) d[x / 8] = data[size_t(y) * s.uBytesPerRow + size_t(x / 8)];
                continue;
            }
            const int n = dibBits / 8;
            for (int c = 0; c < n; ++c) {
                size_t at;
                // Planar data has one plane per colour, chunky data has the colours side by side.
                // For chunky 16-bit RGB, pixel 2 and colour 1 start at byte (2 * 3 + 1) * 2 = 14
                // of the row.
                if (s.nPlanes == 3) at = size_t(c) * planeBytes + size_t(y) * s.uBytesPerRow + size_t(x) * (sample / 8);
                else at = size_t(y) * s.uBytesPerRow + (size_t(x) * n + size_t(c)) * (sample / 8);
                // little-endian 16-bit samples: the high byte follows
                const uint8_t v = data[at + (sample == 16 ? 1 : 0)];
                // The source order is red, green, blue and a DIB wants blue first, so the index
                // within the pixel is mirrored. With one colour it stays 0.
                d[size_t(x) * n + size_t(n - 1 - c)] = v;
            }
        }
    }
    GlobalUnlock(h);
    *ph = h;
    return TWRC_XFERDONE;
}

TW_UINT16 Source::FileXfer() {
    std::vector<uint8_t> data;
    TW_UINT16 rc = WholePage(&data);
    if (rc != TWRC_SUCCESS) return rc;
    // Logged once the page has been read and before the file is written, so a failed write still
    // shows. After 16 files neither the list nor the count grows.
    if (g_log.nFiles < 16) g_log.aFiles[g_log.nFiles++] = m_file;
    if (TW_UINT16 cc = WriteFile(m_file.FileName, m_file.Format, m_shape, data)) {
        Fail(cc);
        return TWRC_FAILURE;
    }
    return TWRC_XFERDONE;
}

// Takes each triplet meant for this source and picks the work by dat. Failures leave their
// condition code through Fail, to be fetched with Condition. A message that its case does not
// handle breaks out of the switch and ends as TWCC_BADPROTOCOL.
TW_UINT16 Source::Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void *data) {
    const YxTwainScript &sc = g_script;
    // The scripted failure comes before any state changes, so the call behaves as if it had not
    // been made. A code of 0 turns it off, and it concerns only the source whose Id is 1.
    if (sc.uFailDat == dat && sc.uFailMsg == msg && sc.uFailCode && Id.Id == 1) {
        Fail(sc.uFailCode);
        return TWRC_FAILURE;
    }
    switch (dat) {
    case DAT_EVENT: {
        auto *ev = static_cast<TW_EVENT *>(data);
        const MSG *m = static_cast<const MSG *>(ev->pEvent);
        ev->TWMessage = MSG_NULL;
        // Only the manager's own message belongs to the source. For any other, TWMessage stays
        // MSG_NULL and the application goes on to handle it itself.
        if (m && m->message == EventMessage()) {
            ev->TWMessage = static_cast<TW_UINT16>(m->wParam);
            // The transfer counts as ready when the application has seen the message, not when it
            // was posted. Page numbers start from 0 here, also when no interface is shown.
            if (ev->TWMessage == MSG_XFERREADY) {
                m_pending = 1;
                m_pagesDone = 0;
            }
            return TWRC_DSEVENT;
        }
        return TWRC_NOTDSEVENT;
    }
    case DAT_USERINTERFACE: {
        auto *ui = static_cast<TW_USERINTERFACE *>(data);
        if (msg == MSG_ENABLEDS) {
            // These fields have to be set before anything is posted: NextUIAction does nothing
            // while disabled, and Post picks its target from m_parent.
            m_enabled = true;
            m_showUI = ui->ShowUI != 0;
            m_parent = static_cast<HWND>(ui->hParent);
            m_uiStep = 0;
            ++g_log.nEnable;
            if (m_showUI) NextUIAction();
            else Post(MSG_XFERREADY);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_DISABLEDS) {
            m_enabled = false;
            ++g_log.nDisable;
            return TWRC_SUCCESS;
        }
        break;
    }
    case DAT_CAPABILITY: {
        auto *c = static_cast<TW_CAPABILITY *>(data);
        if (msg == MSG_SET) {
            if (c->ConType != TWON_ONEVALUE || !c->hContainer) {
                Fail(TWCC_BADVALUE);
                return TWRC_FAILURE;
            }
            // Copied out so that the block can be unlocked at once. It remains the caller's and is
            // not freed here.
            TW_ONEVALUE ov = *static_cast<TW_ONEVALUE *>(GlobalLock(c->hContainer));
            GlobalUnlock(c->hContainer);
            // Logged before the source decides, so refused settings appear as well.
            LogSet(c->Cap, ov.ItemType, ov.Item);
            TW_UINT16 cc = SetCap(c->Cap, ov.ItemType, ov.Item);
            // The source is asked first, and only a capability it does not know falls back to the
            // base. A source that answers 0 or another code for the transfer count therefore keeps
            // the base's value from changing.
            if (cc == TWCC_CAPUNSUPPORTED) {
                // what every source keeps for itself
                if (c->Cap == CAP_XFERCOUNT) {
                    m_xferCount = OneValueItem(TWTY_INT16, ov.Item);
                    cc = 0;
                } else if (c->Cap == ICAP_XFERMECH) {
                    // Only remembered for MSG_GET. Which transfer runs depends on the dat of the
                    // call.
                    m_mech = OneValueItem(TWTY_UINT16, ov.Item);
                    cc = 0;
                } else if (c->Cap == CAP_INDICATORS) {
                    cc = 0;
                }
            }
            if (cc) {
                Fail(cc);
                return TWRC_FAILURE;
            }
            return TWRC_SUCCESS;
        }
        if (msg == MSG_GET || msg == MSG_GETCURRENT) {
            TW_UINT16 code = TWCC_CAPUNSUPPORTED, type = TWON_ONEVALUE;
            TW_HANDLE h = GetCap(c->Cap, msg, &type, &code);
            if (!h) {
                Fail(code);
                return TWRC_FAILURE;
            }
            c->ConType = type;
            c->hContainer = h;
            return TWRC_SUCCESS;
        }
        break;
    }
    case DAT_IMAGELAYOUT: {
        auto *l = static_cast<TW_IMAGELAYOUT *>(data);
        if (msg == MSG_SET) {
            // The log shows what was asked for, even if SetLayout refuses it. The layout returned
            // by MSG_GET changes only on success.
            g_log.LastLayout = *l;
            g_log.bLayoutSet = 1;
            if (TW_UINT16 cc = SetLayout(*l)) {
                Fail(cc);
                return TWRC_FAILURE;
            }
            m_layout = *l;
            m_layoutSet = true;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_GET) {
            // There is no default layout: until one has been set, asking for it fails.
            if (!m_layoutSet) {
                Fail(TWCC_CAPUNSUPPORTED);
                return TWRC_FAILURE;
            }
            *l = m_layout;
            return TWRC_SUCCESS;
        }
        break;
    }
    case DAT_IMAGEINFO: {
        // Asking for the image info begins the page, because its shape is known only then. The
        // transfer that follows uses the page already begun.
        if (TW_UINT16 cc = StartPageIfNeeded()) {
            Fail(cc);
            return TWRC_FAILURE;
        }
        auto *info = static_cast<TW_IMAGEINFO *>(data);
        std::memset(info, 0, sizeof *info);
        info->XResolution.Whole = static_cast<TW_INT16>(m_shape.nXRes);
        info->YResolution.Whole = static_cast<TW_INT16>(m_shape.nYRes);
        info->ImageWidth = m_shape.nWidth;
        info->ImageLength = m_shape.nHeight;
        info->SamplesPerPixel = m_shape.nPixelType == TWPT_RGB ? 3 : 1;
        // The bits of the whole pixel are shared out evenly: 24 bits with 3 samples gives 8 for
        // each.
        for (int i = 0; i < info->SamplesPerPixel; ++i)
            info->BitsPerSample[i] = static_cast<TW_INT16>(m_shape.nBitsPerPixel / info->SamplesPerPixel);
        info->BitsPerPixel = static_cast<TW_INT16>(m_shape.nBitsPerPixel);
        info->Planar = m_shape.nPlanes == 3;
        info->PixelType = static_cast<TW_INT16>(m_shape.nPixelType);
        return TWRC_SUCCESS;
    }
    case DAT_SETUPMEMXFER: {
        if (TW_UINT16 cc = StartPageIfNeeded()) {
            Fail(cc);
            return TWRC_FAILURE;
        }
        auto *s = static_cast<TW_SETUPMEMXFER *>(data);
        // One row, below which MemXfer refuses the buffer. The maximum of 16 MiB is only reported.
        s->MinBufSize = m_shape.uBytesPerRow;
        s->MaxBufSize = 1u << 24;
        s->Preferred = Preferred(m_shape);
        return TWRC_SUCCESS;
    }
    case DAT_IMAGEMEMXFER:
        return MemXfer(static_cast<TW_IMAGEMEMXFER *>(data));
    case DAT_IMAGENATIVEXFER:
        return NativeXfer(static_cast<TW_HANDLE *>(data));
    case DAT_IMAGEFILEXFER:
        return FileXfer();
    case DAT_PALETTE8: {
        if (TW_UINT16 cc = Palette(static_cast<TW_PALETTE8 *>(data))) {
            Fail(cc);
            return TWRC_FAILURE;
        }
        return TWRC_SUCCESS;
    }
    case DAT_SETUPFILEXFER: {
        auto *f = static_cast<TW_SETUPFILEXFER *>(data);
        if (msg == MSG_GETDEFAULT) {
            *f = DefaultFile();
            return TWRC_SUCCESS;
        }
        if (msg == MSG_SET) {
            m_file = *f;
            // The name comes from the caller and may fill the whole field, so the last byte is
            // made the terminator before the name is used as a string.
            m_file.FileName[sizeof m_file.FileName - 1] = 0;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_GET) {
            *f = m_file;
            return TWRC_SUCCESS;
        }
        break;
    }
    case DAT_PENDINGXFERS: {
        auto *p = static_cast<TW_PENDINGXFERS *>(data);
        if (msg == MSG_ENDXFER) {
            EndPage();
            ++m_pagesDone;
            // The count is tested first and MorePages is skipped when it is reached, which matters
            // for a source that starts the next scan to find out. With a count of 2, MorePages is
            // asked after page 1 but not after page 2; a negative count sets no limit.
            const bool more = (m_xferCount < 0 || m_pagesDone < m_xferCount) && MorePages(m_pagesDone);
            // 0xFFFF tells the application that more pages follow, but not how many.
            m_pending = more ? 0xFFFF : 0;
            p->Count = m_pending;
            // NextUIAction sets m_pagesDone to 0, so it may run only when the batch is over.
            if (!more) NextUIAction();
            return TWRC_SUCCESS;
        }
        if (msg == MSG_RESET) {
            EndPage();
            ++g_log.nReset;
            m_pending = 0;
            p->Count = 0;
            NextUIAction();
            return TWRC_SUCCESS;
        }
        break;
    }
    default:
        break;
    }
    Fail(TWCC_BADPROTOCOL);
    return TWRC_FAILURE;
}

// ---- the scripted source --------------------------------------------------------
namespace {

// Produces pages from the script and YxTwainTestByte without a device. Its m_plane, m_offset and
// m_shape are its own reading position, separate from the private members of the base that track
// delivery.
class TestSource : public Source {
public:
    TestSource() {
        std::strcpy(Id.ProductName, "Test Source");
        std::strcpy(Id.Manufacturer, "Yorvex");
        std::strcpy(Id.ProductFamily, "Stand-in");
        Id.ProtocolMajor = 1;
        Id.ProtocolMinor = 9;
        Id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    }
    bool Open() override { return true; }
    void Close() override {}

protected:
    TW_UINT16 BeginPage(int nPage, PageShape *s) override {
        const YxTwainScript &sc = g_script;
        m_page = nPage;
        m_plane = 0;
        m_offset = 0;
        s->nWidth = sc.nWidth;
        s->nHeight = sc.nHeight;
        s->nBitsPerPixel = sc.nBitsPerPixel;
        s->nPixelType = sc.nPixelType;
        s->nPlanes = sc.bPlanar ? 3 : 1;
        s->nXRes = s->nYRes = sc.nXRes;
        // With planes each row holds one colour: 24 bits per pixel are 8 bits in a plane. The row
        // is then rounded up to whole bytes, so 10 pixels of 1 bit take 2 bytes.
        const int rowBits = sc.bPlanar ? sc.nBitsPerPixel / 3 : sc.nBitsPerPixel;
        s->uBytesPerRow = static_cast<uint32_t>((uint64_t(sc.nWidth) * rowBits + 7) / 8);
        m_shape = *s;
        return 0;
    }
    ReadResult Read(uint8_t *pBuf, uint32_t uMax, uint32_t *pGot, TW_UINT16 *) override {
        const size_t plane = size_t(m_shape.uBytesPerRow) * size_t(m_shape.nHeight);
        uint32_t n = 0;
        while (n < uMax && m_offset < plane) {
            // The row and byte come from the offset, so the content does not depend on how the
            // reads are cut. The loop condition keeps an empty plane from reaching this division
            // by the row size.
            pBuf[n++] = YxTwainTestByte(m_page, m_plane, static_cast<int>(m_offset / m_shape.uBytesPerRow),
                                        static_cast<int>(m_offset % m_shape.uBytesPerRow));
            ++m_offset;
        }
        *pGot = n;
        // The last bytes and EndOfPlane come in the same call, so a caller must take the count
        // before it acts on the result.
        return m_offset < plane ? ReadResult::Data : ReadResult::EndOfPlane;
    }
    TW_UINT16 StartPlane(int nPlane) override {
        m_plane = nPlane;
        m_offset = 0;
        return 0;
    }
    // The count includes the page just ended: with 3 pages in the script, 2 done means that one
    // more follows.
    bool MorePages(int nDone) override { return nDone < g_script.nPages; }
    int StripRows(int nStrip) const override {
        // A strip beyond the table has no limit of its own, as has one with an entry of 0.
        return nStrip < YXTW_MAX_STRIPS ? g_script.aStripRows[nStrip] : 0;
    }
    uint32_t Preferred(const PageShape &s) const override {
        return g_script.uPreferred ? g_script.uPreferred : s.uBytesPerRow;
    }
    bool Cancels(int nPage) const override { return g_script.nCancelPage == nPage; }
    int PixelFlavor() const override { return g_script.nPixelFlavor; }
    const char *UI() const override { return g_script.szUI; }
    void LieAbout(TW_IMAGEMEMXFER &x) override {
        x.Columns += g_script.uExtraColumns;
        const uint32_t bytesPerRow = x.BytesPerRow;
        // The subtraction stops at 0: a row of 4 bytes shortened by 10 is reported as 0 and does
        // not wrap round to a huge number.
        x.BytesPerRow = bytesPerRow - std::min(bytesPerRow, g_script.uShortRow);
        x.BytesWritten += g_script.uExtraWritten;
    }
    TW_UINT16 Palette(TW_PALETTE8 *p) override {
        p->NumColors = static_cast<TW_UINT16>(g_script.nPaletteColors);
        p->PaletteType = g_script.uPaletteType;
        std::memcpy(p->Colors, g_script.aPalette, sizeof p->Colors);
        return 0;
    }
    TW_SETUPFILEXFER DefaultFile() const override {
        TW_SETUPFILEXFER f{};
        std::memcpy(f.FileName, g_script.szDefaultFile, sizeof f.FileName);
        f.Format = g_script.uDefaultFormat;
        return f;
    }
    // the names and formats are logged; nothing is written
    TW_UINT16 WriteFile(const char *, int, const PageShape &, const std::vector<uint8_t> &) override { return 0; }
    // The first entry wins if a capability appears twice.
    const YxTwainCapScript *Scripted(TW_UINT16 cap) const {
        for (int i = 0; i < g_script.nCaps && i < YXTW_MAX_CAPS; ++i)
            if (g_script.aCaps[i].uCap == cap) return &g_script.aCaps[i];
        return nullptr;
    }
    TW_UINT16 SetCap(TW_UINT16 cap, TW_UINT16, uint32_t) override {
        // A refusal code of 0 accepts the set, but the value is not stored: a later get still
        // answers with the scripted items.
        if (const YxTwainCapScript *c = Scripted(cap)) return c->uRefuseCode;
        return TWCC_CAPUNSUPPORTED;
    }
    TW_HANDLE GetCap(TW_UINT16 cap, TW_UINT16 msg, TW_UINT16 *pContype, TW_UINT16 *pCode) override {
        const YxTwainCapScript *c = Scripted(cap);
        if (!c) return Source::GetCap(cap, msg, pContype, pCode);
        // Container type 0 marks a capability that cannot be read, with the scripted code if there
        // is one.
        if (c->uConType == 0) {
            *pCode = c->uRefuseCode ? c->uRefuseCode : TWCC_CAPUNSUPPORTED;
            return nullptr;
        }
        *pContype = c->uConType;
        const int isz = c->uItemType == TWTY_INT8 || c->uItemType == TWTY_UINT8 ? 1
                        : c->uItemType == TWTY_INT16 || c->uItemType == TWTY_UINT16 || c->uItemType == TWTY_BOOL ? 2
                                                                                                                  : 4;
        if (c->uConType == TWON_ONEVALUE) return OneValue(c->uItemType, static_cast<uint32_t>(c->aItems[0]));
        if (c->uConType == TWON_RANGE) {
            HGLOBAL h = GlobalAlloc(GHND, sizeof(TW_RANGE));
            auto *r = static_cast<TW_RANGE *>(GlobalLock(h));
            r->ItemType = c->uItemType;
            r->MinValue = static_cast<uint32_t>(c->aItems[0]);
            r->MaxValue = static_cast<uint32_t>(c->aItems[1]);
            r->StepSize = static_cast<uint32_t>(c->aItems[2]);
            r->DefaultValue = static_cast<uint32_t>(c->aItems[3]);
            r->CurrentValue = static_cast<uint32_t>(c->aItems[4]);
            GlobalUnlock(h);
            return h;
        }
        // The items follow the fixed fields directly, so the size is counted up to ItemList. The
        // sizeof would include the placeholder item of the declaration.
        const size_t header = c->uConType == TWON_ARRAY ? offsetof(TW_ARRAY, ItemList) : offsetof(TW_ENUMERATION, ItemList);
        const uint32_t count = std::min<uint32_t>(c->uCount, YXTW_MAX_ITEMS);
        HGLOBAL h = GlobalAlloc(GHND, header + size_t(count) * isz);
        auto *p = static_cast<uint8_t *>(GlobalLock(h));
        if (c->uConType == TWON_ARRAY) {
            TW_ARRAY a{c->uItemType, count, {0}};
            std::memcpy(p, &a, header);
        } else {
            TW_ENUMERATION e{c->uItemType, count, c->uCurrent, 0, {0}};
            std::memcpy(p, &e, header);
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t v = static_cast<uint32_t>(c->aItems[i]);
            // Copies the low bytes of the value, which come first in little-endian memory. The
            // items are packed by their own size, so three TWTY_UINT16 values take 6 bytes.
            std::memcpy(p + header + size_t(i) * isz, &v, static_cast<size_t>(isz));
        }
        GlobalUnlock(h);
        return h;
    }

private:
    int m_page = 0;
    int m_plane = 0;
    size_t m_offset = 0;
    PageShape m_shape;
};

} // namespace

std::unique_ptr<Source> MakeTestSource() { return std::make_unique<TestSource>(); }

} // namespace yx::twainsim

using namespace yx::twainsim;

// Puts the script back to one gray page of 16 by 8 pixels at 8 bits and clears the log. As
// everything else becomes 0, no failure, cancellation, strip limit or false report is in force.
YXPLAT_API void YxTwainScriptReset(void) {
    std::memset(&g_script, 0, sizeof g_script);
    g_script.nPixelType = TWPT_GRAY;
    g_script.nBitsPerPixel = 8;
    g_script.nWidth = 16;
    g_script.nHeight = 8;
    g_script.nXRes = 100;
    g_script.nPixelFlavor = TWPF_CHOCOLATE;
    g_script.nPages = 1;
    g_script.uDefaultFormat = TWFF_TIFF;
    std::memset(&g_log, 0, sizeof g_log);
}

YXPLAT_API YxTwainScript *YxTwainScriptGet(void) { return &g_script; }
YXPLAT_API const YxTwainLog *YxTwainLogGet(void) { return &g_log; }

// A fixed pattern that a test can compute for itself to check each byte it received. The factors
// differ, so a swapped page, plane, row or column tends to show. Page 1, plane 2, row 3, byte 4
// gives 61 + 166 + 21 + 52 + 1 = 301, which is cut to 45.
YXPLAT_API uint8_t YxTwainTestByte(int nPage, int nPlane, int nRow, int nByte) {
    return static_cast<uint8_t>(nPage * 61 + nPlane * 83 + nRow * 7 + nByte * 13 + 1);
}
