// Walking a GIF file's blocks: pages for loading (images and plain-text
// blocks) from a kept parse state, and image pages for editing.
#include "gif_internal.h"

#include <cstring>

namespace yx::gif {

using namespace yx::flt;

// The reader has to stand on a length byte. On success it stands behind the zero byte, at the next
// block.
int SkipSubBlocks(Reader &r) {
    for (;;) {
        const int len = r.Byte();
        if (len < 0) return YX_ERR_READ;
        if (len == 0) return YX_OK;
        if (r.Skip(len) != YX_OK) return YX_ERR_READ;
    }
}

namespace {

// Fills the header and global colours of the state and sets pos to the first block. Just the
// letters GIF are checked, not the version behind them.
int ReadHeader(Reader &r, ParseState &st, int64_t &pos) {
    if (r.Seek(0) != YX_OK) return YX_ERR_READ;
    if (r.Read(st.Header, 13) != YX_OK) return YX_ERR_READ;
    if (std::memcmp(st.Header, "GIF", 3) != 0) return YX_ERR_FORMAT;
    const int n = GlobalEntries(st.Header);
    // Room for the largest table: size bits 7 give 2 << 7 = 256 entries of 3 bytes.
    uint8_t rgb[768];
    if (n > 0 && r.Read(rgb, static_cast<size_t>(3 * n)) != YX_OK) return YX_ERR_READ;
    // The file stores red, green, blue; RGBQUAD starts with blue.
    for (int i = 0; i < n; ++i) st.Global[i] = RGBQUAD{rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0};
    pos = r.Tell();
    return YX_OK;
}

// Walks from pos with counter pages seen before it until page wanted starts
// or the trailer ends the file.
int Walk(Reader &r, ParseState &st, int64_t pos, int counter, int64_t pending, int wanted, int *pnTotal) {
    // pending is the position of a control block that waits for its page, 0 for none.
    if (r.Seek(pos) != YX_OK) return YX_ERR_READ;
    // The file ends where the trailer is, or where the bytes end after a
    // page (writers that leave the trailer out): the last page found stays
    // described, and describing agrees with loading.
    auto end = [&](int noPage) {
        if (counter == 0) return noPage;
        if (pnTotal) *pnTotal = counter;
        return YX_OK;
    };
    for (;;) {
        const int64_t at = r.Tell();
        const int intro = r.Byte();
        if (intro < 0) return end(YX_ERR_READ);
        if (intro == kTrailer || intro == 0) return end(YX_ERR_FORMAT);
        bool text = false;
        uint8_t block[12];
        if (intro == kExtension) {
            const int label = r.Byte();
            if (label < 0) return YX_ERR_READ;
            if (label == kLabelControl) {
                // The position of the block's size byte, behind the label. Comment and application
                // blocks in between do not clear it, and a second control block replaces it.
                pending = r.Tell();
                if (SkipSubBlocks(r) != YX_OK) return YX_ERR_READ;
                continue;
            }
            if (label == kLabelApp) {
                const int size = r.Byte();
                if (size < 0) return YX_ERR_READ;
                if (size > 11) return YX_ERR_FORMAT;
                uint8_t id[11];
                if (size > 0 && r.Read(id, static_cast<size_t>(size)) != YX_OK) return YX_ERR_READ;
                // The loop data is one 3-byte sub-block. The rest, normally just the terminator,
                // is skipped below.
                if (size == 11 && std::memcmp(id, "NETSCAPE2.0", 11) == 0) {
                    const int len = r.Byte();
                    if (len < 0) return YX_ERR_READ;
                    if (len != 3) return YX_ERR_FORMAT;
                    if (r.Read(st.Loop, 3) != YX_OK) return YX_ERR_READ;
                    st.bLooping = 1;
                }
                // Skipping here would take the next block's first byte for a length.
                if (size == 0) continue; // the block was its own terminator
                if (SkipSubBlocks(r) != YX_OK) return YX_ERR_READ;
                continue;
            }
            if (label != kLabelText) {
                if (SkipSubBlocks(r) != YX_OK) return YX_ERR_READ;
                continue;
            }
            const int size = r.Byte();
            if (size < 0) return YX_ERR_READ;
            if (size != 12) return YX_ERR_FORMAT;
            if (r.Read(block, 12) != YX_OK) return YX_ERR_READ;
            text = true;
        } else if (intro == kImage) {
            if (r.Read(block, 9) != YX_OK) return YX_ERR_READ;
        } else {
            return YX_ERR_FORMAT;
        }
        // a page starts
        ++counter;
        // The position of the introducer byte, so that a later walk can start again right at this
        // page.
        st.nStart = at;
        st.nControl = pending;
        // For an image this is where the local colour table or the code-size byte follows, for
        // text the first sub-block of characters.
        st.nAfterDescriptor = r.Tell();
        if (counter == 1) {
            // Kept for walks back to the start: the first page's control block lies before
            // nFirstStart and would not be met again.
            st.nFirstStart = at;
            st.nFirstControl = pending;
        }
        // A control block applies to one page only.
        pending = 0;
        st.nPageKind = text ? 1 : 0;
        if (text) {
            std::memcpy(st.TextHeader, block, 12);
            // The text grid's left, top, width and height are laid out like those of an image
            // descriptor. With the flags zeroed below, the page has no local table and is not
            // interlaced.
            std::memcpy(st.Descriptor, block, 8);
            st.Descriptor[8] = 0;
        } else {
            std::memcpy(st.Descriptor, block, 9);
        }
        st.nPage = counter;
        // Stops before the page's data, with the reader at nAfterDescriptor. *pnTotal is left
        // untouched, as the trailer has not been reached.
        if (counter == wanted) return YX_OK;
        // a page cut short is the last one: its own load says it is cut
        if (!text) {
            // Flags 0x81 mean 2 << 1 = 4 colours, so 12 table bytes and the code-size byte are
            // skipped.
            const int local = (block[8] & 0x80) ? 2 << (block[8] & 7) : 0;
            if (r.Skip(3 * local + 1) != YX_OK) return end(YX_ERR_READ); // table and code-size byte
        }
        if (SkipSubBlocks(r) != YX_OK) return end(YX_ERR_READ);
    }
}

} // namespace

// Chooses the shortest way from the kept state to the page, so that stepping through a file does
// not parse it from the start each time. Page numbers below 1 count as 1.
int FindPage(Reader &r, ParseState &st, int nPage, int *pnTotal) {
    if (nPage < 1) nPage = 1;
    if (st.nPage == 0) {
        int64_t pos = 0;
        const int status = ReadHeader(r, st, pos);
        if (status != YX_OK) return status;
        return Walk(r, st, pos, 0, 0, nPage, pnTotal);
    }
    // Nothing is read and the reader is not moved: callers have to go by the positions in the
    // state.
    if (nPage == st.nPage) return YX_OK;
    // With the end of the current page known, the walk starts there and need not skip its data
    // again.
    if (st.nAfterPage > 0 && nPage == st.nPage + 1) return Walk(r, st, st.nAfterPage, st.nPage, 0, nPage, pnTotal);
    // Going back starts over at the first page, with its control block handed in.
    if (nPage < st.nPage) return Walk(r, st, st.nFirstStart, 0, st.nFirstControl, nPage, pnTotal);
    // Walks over the current page once more, hence the count of one less: from page 3 it starts
    // with 2, and page 3 is counted again.
    return Walk(r, st, st.nStart, st.nPage - 1, st.nControl, nPage, pnTotal);
}

// Counts images only, unlike Walk: a plain-text block is passed over as an extension and falls
// into the span of the image behind it. A page number beyond the count still succeeds, with
// *pFound false.
int WalkForEdit(Reader &r, int nPage, PageSpan *pSpan, bool *pFound, int *pnCount, int64_t *pnTrailer) {
    uint8_t header[13];
    *pFound = false;
    *pnCount = 0;
    if (r.Seek(0) != YX_OK || r.Read(header, 13) != YX_OK) return YX_ERR_READ;
    if (std::memcmp(header, "GIF", 3) != 0) return YX_ERR_FORMAT;
    if (r.Skip(3 * GlobalEntries(header)) != YX_OK) return YX_ERR_READ;
    // Negative until the first block belonging to page 1 is met.
    int64_t start = -1;
    PageSpan last;
    for (;;) {
        const int64_t at = r.Tell();
        const int intro = r.Byte();
        // A file without a trailer fails here, though Walk accepts it, because no trailer position
        // can be given.
        if (intro < 0) return YX_ERR_READ;
        if (intro == kTrailer || intro == 0) {
            *pnTrailer = at;
            break;
        }
        if (intro == kExtension) {
            const int label = r.Byte();
            if (label < 0) return YX_ERR_READ;
            // Application blocks ahead of page 1, such as the loop count, stay outside its span.
            // Behind a page, start is already set, so there they belong to the next page.
            if (start < 0 && label != kLabelApp) start = at;
            if (SkipSubBlocks(r) != YX_OK) return YX_ERR_READ;
            continue;
        }
        if (intro != kImage) return YX_ERR_FORMAT;
        if (start < 0) start = at;
        uint8_t d[9];
        if (r.Read(d, 9) != YX_OK) return YX_ERR_READ;
        const int local = (d[8] & 0x80) ? 2 << (d[8] & 7) : 0;
        if (r.Skip(3 * local + 1) != YX_OK) return YX_ERR_READ;
        if (SkipSubBlocks(r) != YX_OK) return YX_ERR_READ;
        ++*pnCount;
        last.nStart = start;
        last.nEnd = r.Tell();
        if (*pnCount == nPage) {
            *pSpan = last;
            *pFound = true;
        }
        // The next page begins right behind this one, so spans leave no gap between them.
        start = last.nEnd;
    }
    // The last page is known only once the trailer has been reached.
    if (nPage == -1 && *pnCount > 0) {
        *pSpan = last;
        *pFound = true;
    }
    return YX_OK;
}

} // namespace yx::gif
