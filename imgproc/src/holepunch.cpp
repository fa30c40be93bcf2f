// Hole-punch removal: solid round objects in the quarter of the page next
// to one edge, the largest group of about equal ones spread along it.
#include "finder.h"
#include "export_guard.h"

#include <algorithm>

namespace yx::imgproc {
namespace {

// Finds punched holes in a 1-bit page and whitens them, reports them or returns their region. One
// finder pass over the quarter beside the chosen edge feeds Collector, which answers keep to every
// object, so nothing is erased while scanning. The candidates are then sorted by size, split into
// runs of similar area, and one run is chosen by length and spread. Only the holes of that run
// reach the caller's callback and the fill. Region handles belong to Collector until they are
// handed over.
struct Candidate {
    HRGN hRgn;
    RECT box;
    int nWhite, nBlack;
    int64_t Area() const { return int64_t{box.right - box.left} * (box.bottom - box.top); }
};

struct Collector {
    std::vector<Candidate> list;
    static int Callback(HRGN h, RECT *pBox, int nWhite, int nBlack, void *pUser) {
        auto *c = static_cast<Collector *>(pUser);
        const double dAll = double(nWhite) + double(nBlack);
        const double dBox = double(pBox->right - pBox->left) * double(pBox->bottom - pBox->top);
        // Pixels must cover more than about 63 percent of the box, and at least 90 percent of them
        // must be black. A 20 x 20 box needs 252 pixels, 227 of them black.
        const bool bRound = dAll > 0.6283185307 * dBox && dAll > 0 && double(nBlack) / dAll >= 0.9;
        // The cap equals the largest hole count a caller may ask for. Each region not stored is
        // deleted here, since the list's destructor sees only stored ones.
        if (bRound && c->list.size() < 300) c->list.push_back({h, *pBox, nWhite, nBlack});
        else if (h) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
        return DOCCLEAN_KEEP;
    }
    ~Collector() {
        for (Candidate &k : list)
            if (k.hRgn) DeleteObject(reinterpret_cast<HGDIOBJ>(k.hRgn));
    }
};

// In these views the stored width and height change places, which matters for the strip because
// the scan rectangle is given as viewed.
bool Turned(const struct_YORL_Bitmap *b) {
    const int vp = b->nViewPerspective;
    return vp == RIGHT_TOP || vp == LEFT_TOP || vp == RIGHT_BOTTOM || vp == LEFT_BOTTOM;
}

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_HolePunchRemoveBitmap(struct_YORL_Bitmap *pBitmap, tagHOLEPUNCH *pHolePunch,
                                   HOLEPUNCHREMOVECALLBACK pfnCallback, void *pUserData) try {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (pBitmap->nBitsPerPixel != 1) return YX_ERR_BPP;
    const int nPolarity = DocCleanPolarity(pBitmap);
    if (!nPolarity) return YX_ERR_BW_PALETTE;
    tagHOLEPUNCH r{44, 0xC0, 3, 3, 0, 0, 0, 0, 1, nullptr, nullptr};
    // Work goes on in a copy, so the defaults filled in below never show up in the caller's
    // record.
    if (pHolePunch) r = *pHolePunch;
    if (r.uStructSize != 44 || r.uFlags > HOLEPUNCH_ALLFLAGS) return YX_ERR_PARAMETER;
    if ((r.uFlags & HOLEPUNCH_YORL_REGION) && (!(r.uFlags & HOLEPUNCH_SINGLE_REGION) || !r.pBitmapRegion))
        return YX_ERR_PARAMETER;
    if ((r.uFlags & HOLEPUNCH_USE_COUNT) &&
        (r.iMaxHoleCount < r.iMinHoleCount || r.iMaxHoleCount > 300 || r.iMinHoleCount < 2))
        return YX_ERR_PARAMETER;
    if ((r.uFlags & HOLEPUNCH_USE_SIZE) && (r.iMaxHoleWidth < r.iMinHoleWidth || r.iMaxHoleHeight < r.iMinHoleHeight))
        return YX_ERR_PARAMETER;
    if ((r.uFlags & HOLEPUNCH_USE_LOCATION) && (r.uLocation < 1 || r.uLocation > 4)) return YX_ERR_PARAMETER;

    // The bitmap is left uncompressed afterwards; nothing here toggles it back.
    if (pBitmap->uFlags & BITMAP_COMPRESSED) {
        const int nStatus = Y_ToggleBitmapCompression(pBitmap);
        if (nStatus != YX_OK) return nStatus;
    }
    if (!(r.uFlags & HOLEPUNCH_USE_LOCATION)) {
        r.uLocation = HOLEPUNCH_LEFT;
        r.uFlags |= HOLEPUNCH_USE_LOCATION;
    }
    const uint32_t uSizeBits = r.uFlags & 0x21;
    if (uSizeBits == 0) {
        // The sizes follow the shorter side: a 1700 x 2200 page accepts holes from 24 to 99
        // pixels.
        const int s = std::min(pBitmap->nWidth, pBitmap->nHeight);
        r.iMinHoleWidth = r.iMinHoleHeight = int(s * 0.0147);
        r.iMaxHoleWidth = r.iMaxHoleHeight = int(s * 0.0588);
        r.uFlags |= HOLEPUNCH_USE_SIZE;
    } else if (uSizeBits == 0x01) {
        r.iMinHoleWidth = r.iMinHoleHeight = 125;
        r.iMaxHoleWidth = r.iMaxHoleHeight = 375;
        r.uFlags |= HOLEPUNCH_USE_SIZE;
    }
    if (!(r.uFlags & HOLEPUNCH_USE_COUNT)) {
        r.iMinHoleCount = r.iMaxHoleCount = 3;
        r.uFlags |= HOLEPUNCH_USE_COUNT;
    }

    const int W = Turned(pBitmap) ? pBitmap->nHeight : pBitmap->nWidth;
    const int H = Turned(pBitmap) ? pBitmap->nWidth : pBitmap->nHeight;
    RECT rc{0, 0, W / 4, H};
    if (r.uLocation == HOLEPUNCH_RIGHT) rc = RECT{3 * W / 4, 0, W, H};
    else if (r.uLocation == HOLEPUNCH_TOP) rc = RECT{0, 0, W, H / 4};
    else if (r.uLocation == HOLEPUNCH_BOTTOM) rc = RECT{0, 3 * H / 4, W, H};

    // The finder normalises its record in place, hence a separate one. DOT_CALLBACK_REGION is
    // added because each candidate's region is needed later for the fill.
    tagDOTREMOVE f{32, (r.uFlags & 0x31) | DOT_CALLBACK_REGION, r.iMinHoleWidth, r.iMinHoleHeight,
                   r.iMaxHoleWidth, r.iMaxHoleHeight, nullptr, nullptr};
    Collector found;
    int nStatus = DocCleanFindObjects(pBitmap, &f, &rc, Collector::Callback, &found, nPolarity, false);
    // The finder's combined region is not used, and is released before the status check so that
    // failures free it too.
    if (f.hRgn) DeleteObject(reinterpret_cast<HGDIOBJ>(f.hRgn));
    if (nStatus != YX_OK) return nStatus == 0 ? YX_ERR_PARAMETER : nStatus;

    // the holes: the best run of about equal candidates along the edge
    std::vector<Candidate> &c = found.list;
    size_t uBestFirst = 0, uBestLength = 1;
    if (c.size() >= size_t(r.iMinHoleCount)) {
        const uint32_t loc = r.uLocation;
        auto edge = [loc](const Candidate &k) {
            return loc == HOLEPUNCH_LEFT ? k.box.left : loc == HOLEPUNCH_RIGHT ? k.box.right
                                                 : loc == HOLEPUNCH_TOP  ? k.box.top
                                                                         : k.box.bottom;
        };
        std::stable_sort(c.begin(), c.end(), [&](const Candidate &a, const Candidate &b) {
            if (a.Area() != b.Area()) return a.Area() > b.Area();
            const int64_t pa = int64_t{a.nWhite} + a.nBlack, pb = int64_t{b.nWhite} + b.nBlack;
            if (pa != pb) return pa > pb;
            if (edge(a) != edge(b)) return edge(a) < edge(b);
            return a.nWhite < b.nWhite;
        });
        auto centre = [loc](const Candidate &k) {
            return loc == HOLEPUNCH_LEFT || loc == HOLEPUNCH_RIGHT ? (k.box.top + k.box.bottom) / 2
                                                                   : (k.box.left + k.box.right) / 2;
        };
        int64_t nBestSpread = 0;
        size_t uFirst = 0;
        for (size_t i = 1; i <= c.size(); ++i) {
            bool bEnds = i == c.size();
            if (!bEnds) {
                // Each area is compared with its neighbour, not with the first of the run: 1000,
                // 950 and 860 stay together at ratios 0.95 and 0.905, although 860 is only 0.86 of
                // 1000.
                const double q = double(c[i].Area()) / double(std::max<int64_t>(1, c[i - 1].Area()));
                bEnds = q < 0.9 || q > 1.1;
            }
            if (!bEnds) continue;
            const size_t uLength = i - uFirst;
            const int64_t nSpread = std::abs(int64_t{centre(c[uFirst])} - centre(c[i - 1]));
            // A later run replaces the best one only if it is both longer and more spread out. A
            // best length still at 1 after the loop means no run qualified, and nothing is
            // removed.
            if (nSpread > nBestSpread && uLength > uBestLength && uLength >= size_t(r.iMinHoleCount) &&
                uLength <= size_t(r.iMaxHoleCount)) {
                nBestSpread = nSpread;
                uBestLength = uLength;
                uBestFirst = uFirst;
            }
            uFirst = i;
        }
    }
    // CombineRgn needs an existing destination, so this starts as an empty region. It stays empty
    // when no hole is taken.
    HRGN hSingle = CreateRectRgn(0, 0, 0, 0);
    if (!hSingle) return YX_ERR_NO_MEMORY;
    const bool bTake = uBestLength >= 2 && uBestLength >= size_t(r.iMinHoleCount) &&
                       uBestLength <= size_t(r.iMaxHoleCount) && c.size() >= size_t(r.iMinHoleCount);
    for (size_t i = 0; bTake && nStatus == YX_OK && i < uBestLength; ++i) {
        Candidate &k = c[uBestFirst + i];
        struct_YORL_Bitmap copy;
        Y_CopyBitmapHandle(&copy, pBitmap);
        // The copy drops the page's region and gets the hole's instead, so the fill is confined to
        // the hole and the page keeps its own region.
        copy.pRgn = nullptr;
        const int nVp = copy.nViewPerspective;
        copy.nViewPerspective = TOP_LEFT;  // the regions are in stored coordinates
        Y_SetBitmapRgnHandle(&copy, nullptr, k.hRgn, Y_RGN_SET);
        copy.nViewPerspective = nVp;
        int nAnswer = DOCCLEAN_REMOVE;
        const bool bHand = pfnCallback && (r.uFlags & HOLEPUNCH_CALLBACK_REGION);
        // Holes are numbered from 1 in order of falling area, not by position along the edge.
        if (pfnCallback)
            nAnswer = pfnCallback(bHand ? k.hRgn : nullptr, &k.box, int(i + 1), int(uBestLength), k.nWhite, k.nBlack,
                                  pUserData);
        if (nAnswer == DOCCLEAN_REMOVE) {
            if (!(r.uFlags & HOLEPUNCH_IMAGE_UNCHANGED) && copy.pRgn) MutedWhiteFill(&copy);
            if ((r.uFlags & HOLEPUNCH_SINGLE_REGION) && copy.pRgn) {
                HRGN h = GdiRegionFromRgn(pBitmap, copy.pRgn);
                if (h) {
                    CombineRgn(hSingle, hSingle, h, RGN_OR);
                    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
                }
            }
        } else if (nAnswer != DOCCLEAN_KEEP) {
            // Any other answer ends the loop and becomes the return value. Holes already filled
            // stay filled, and the region gathered so far is still delivered.
            nStatus = nAnswer;
        }
        // Clearing the handle keeps the destructor of Collector from deleting it.
        if (bHand) k.hRgn = nullptr;  // the callback's now
        Y_FreeBitmapRgn(&copy);
    }
    struct_YORL_Bitmap *pOut = pHolePunch ? pHolePunch->pBitmapRegion : nullptr;
    HRGN hOut = nullptr;
    if ((r.uFlags & HOLEPUNCH_SINGLE_REGION) && (r.uFlags & HOLEPUNCH_YORL_REGION)) {
        // A converted record that cannot be handed over is deleted. hOut stays null in this mode,
        // so the caller's hRgn is set to null.
        YorlRgn *pRec = nullptr;
        if (RgnFromGdiRegion(hSingle, &pRec) == YX_OK && pOut) HandRecordToCopy(pBitmap, pRec, pOut);
        else if (pRec) Y_DeleteYorlRgn(pRec);
        DeleteObject(reinterpret_cast<HGDIOBJ>(hSingle));
    } else if (r.uFlags & HOLEPUNCH_SINGLE_REGION) {
        hOut = hSingle;
    } else {
        DeleteObject(reinterpret_cast<HGDIOBJ>(hSingle));
    }
    if (pHolePunch) pHolePunch->hRgn = hOut;
    else if (hOut) DeleteObject(reinterpret_cast<HGDIOBJ>(hOut));
    return nStatus;
} YX_CATCH(-1)
