// Picturize: the bitmap rebuilt as a mosaic of the pictures of a folder, each
// cell taking the picture that differs least from it.
#include "imgproc_internal.h"
#include "export_guard.h"

#include <yx/yxfile.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace yx::imgproc {
namespace {

// A candidate's pixels, blue-green-red, rows from its displayed top.
struct Picture {
    // Rows are packed without line padding: row r starts at byte nWidth * 3 * r.
    int nWidth = 0, nHeight = 0;
    std::vector<uint8_t> pixels;
};

// Expects 24-bit pixels. False stands for a failed allocation of the pixels as well as for an
// unreadable row; the callers report both as YX_ERR_NO_MEMORY.
bool ReadPicture(struct_YORL_Bitmap *b, Picture &p) {
    p.nWidth = b->nWidth;
    p.nHeight = b->nHeight;
    const size_t uRow = size_t(b->nWidth) * 3;
    std::vector<uint8_t> row(size_t(b->nBytesPerLine));
    try {
        p.pixels.resize(uRow * size_t(b->nHeight));
    } catch (...) {
        return false;
    }
    for (int y = 0; y < b->nHeight; ++y) {
        // Any view but TOP_LEFT is read from the last stored row upwards: with 10 rows, y = 0
        // takes stored row 9.
        const int nStored = b->nViewPerspective == TOP_LEFT ? y : b->nHeight - 1 - y;
        if (Y_GetBitmapRow(b, row.data(), nStored, uint32_t(row.size())) < 0) return false;
        std::memcpy(&p.pixels[uRow * size_t(y)], row.data(), uRow);
    }
    return true;
}

// The folder's files in name order, so ties and neighbour identities are stable.
std::vector<std::string> ListFolder(const std::string &folder) {
    std::vector<std::string> names;
    DIR *d = opendir(folder.empty() ? "." : folder.c_str());
    // A folder that cannot be opened looks like an empty one; the error comes later, when no
    // picture can be chosen.
    if (!d) return names;
    while (const dirent *e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        names.emplace_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

struct UsageEntry {
    std::string name;
    uint32_t uCount;
};

// The names used so far with their counts.
class UsageRecord {
public:
    bool Has(const std::string &name) const { return Find(name) >= 0; }
    void Add(const std::string &name) {
        const int i = Find(name);
        if (i >= 0) {
            ++entries[size_t(i)].uCount;
            return;
        }
        if (entries.size() == entries.capacity()) entries.reserve(entries.size() + 5);
        entries.push_back({name, 1});
    }
    void Clear() { entries.clear(); }

private:
    int Find(const std::string &name) const {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name) return int(i);
        return -1;
    }
    std::vector<UsageEntry> entries;
};

// Scoring and copying use the cut size, loading uses the full one, so a cell at the right or
// bottom edge shows part of a normally sized picture instead of a squeezed one.
struct Cell {
    int x, y, w, h;  // cut to the work rectangle
    int nWidth, nHeight;  // before the cut
};

// Sums the absolute differences per channel between the cell and the top left part of the picture,
// which must be at least c.w by c.h. The band starts at bitmap row nBandTop, hence the
// subtraction, while c.x is used as it is.
uint64_t Score(const std::vector<uint8_t> &band, size_t uBandRow, const Cell &c, int nBandTop, const Picture &p) {
    uint64_t s[3] = {0, 0, 0};
    for (int r = 0; r < c.h; ++r) {
        const uint8_t *a = &band[uBandRow * size_t(c.y - nBandTop + r) + size_t(c.x) * 3];
        const uint8_t *b = &p.pixels[size_t(p.nWidth) * 3 * size_t(r)];
        for (int i = 0; i < c.w; ++i)
            for (int k = 0; k < 3; ++k) s[k] += uint64_t(std::abs(int(a[i * 3 + k]) - int(b[i * 3 + k])));
    }
    // Each sum is divided on its own and truncated: 10, 7 and 3 give 2 + 1 + 0 = 3. A score of 0
    // therefore also covers sums of up to 3 per channel.
    return s[0] / 4 + s[1] / 4 + s[2] / 4;
}

// Serves one Run. Pictures come either from a list filled beforehand (PICTURIZE_LOADALL) or from
// the files, loaded anew for each cell. Picture numbers such as nPrev and nAbove index
// listPictures in the first case and files in the second.
class Picturizer {
public:
    Picturizer(struct_YORL_Bitmap *b, const char *pszFolder, uint32_t f, PICTURIZECALLBACK pfn, void *pUser)
        : pBitmap(b), folder(pszFolder), uFlags(f), pfnCallback(pfn), pUserData(pUser) {}
    Picturizer(const Picturizer &) = delete;
    Picturizer &operator=(const Picturizer &) = delete;
    int Run(int nCellWidth, int nCellHeight);
    ~Picturizer() {
        if (hList) Y_DestroyBitmapList(hList);
        RowEngineEnd(s);
    }

private:
    struct_YORL_Bitmap *pBitmap;
    std::string folder;
    uint32_t uFlags;
    PICTURIZECALLBACK pfnCallback;
    void *pUserData;

    bool Has(uint32_t f) const { return (uFlags & f) != 0; }
    // Loads file i for a cell of the given size; false when it is passed over.
    bool LoadFile(size_t i, int nWidth, int nHeight, struct_YORL_Bitmap &bmp);
    int LoadAll(int nWideCells, int nWidth, int nHeight);
    int ChooseFromFolder(const Cell &c, int nPrev, int nAbove, int &nChosen, struct_YORL_Bitmap &chosen);
    int ChooseFromList(const Cell &c, int nPrev, int nAbove, int &nChosen);
    bool RecordFull() const;

    YorlRowEngineState *s = nullptr;
    // hList, listPictures and listUse share one index, so an insertion or removal has to touch all
    // three.
    HBITMAPLIST hList = nullptr;
    std::vector<Picture> listPictures;
    std::vector<uint32_t> listUse;
    std::vector<std::string> files;
    std::vector<int> loadable;  // per file: -1 unknown, 0 no, 1 yes
    // Used only when choosing from the folder; the list keeps its counts in listUse.
    UsageRecord usage;
    // The rows of the current row of cells: source pixels at first, overwritten cell by cell with
    // the chosen pictures.
    std::vector<uint8_t> band;
    size_t uBandRow = 0;
    int nBandTop = 0;
};

// On true the caller owns bmp and has to free it or pass it on; on false nothing is left to free.
// A failure sets loadable to 0, which keeps ChooseFromFolder from trying the file again.
bool Picturizer::LoadFile(size_t i, int nWidth, int nHeight, struct_YORL_Bitmap &bmp) {
    std::memset(&bmp, 0, sizeof bmp);
    const std::string path = folder + files[i];
    if (Y_LoadBitmap(path.c_str(), &bmp, 24, ORDER_BGR, nullptr, nullptr) != YX_OK) {
        loadable[i] = 0;
        return false;
    }
    if (bmp.nWidth != nWidth && bmp.nHeight != nHeight) {
        // With neither flag set this status stands, and the file is passed over.
        // PICTURIZE_RESAMPLE wins when both are set.
        int nStatus = YX_ERR_PARAMETER;
        if (Has(PICTURIZE_RESAMPLE)) nStatus = Y_SizeBitmap(&bmp, nWidth, nHeight, RESIZE_RESAMPLE);
        else if (Has(PICTURIZE_RESIZE)) nStatus = Y_SizeBitmap(&bmp, nWidth, nHeight, RESIZE_NORMAL);
        if (nStatus != YX_OK) {
            Y_FreeBitmap(&bmp);
            loadable[i] = 0;
            return false;
        }
    }
    loadable[i] = 1;
    return true;
}

// A file not yet tried (-1) counts as usable, so the record is not full before it is used or
// refused. With loadable 1, 0, -1 and only the first file used, the answer is false because of the
// third.
bool Picturizer::RecordFull() const {
    for (size_t i = 0; i < files.size(); ++i)
        if (loadable[i] != 0 && !usage.Has(files[i])) return false;
    return true;
}

int Picturizer::LoadAll(int nWideCells, int nWidth, int nHeight) {
    int nStatus = Y_CreateBitmapList(&hList);
    if (nStatus != YX_OK) return nStatus;
    for (size_t i = 0; i < files.size(); ++i) {
        const int nCount = int(listPictures.size());
        struct_YORL_Bitmap bmp;
        // The first nWideCells pictures that load are made one pixel wider, for the wider cells of
        // a best fit. The index counts loaded pictures, not files, so a refused file does not use
        // up a wide one.
        if (!LoadFile(i, nCount < nWideCells ? nWidth + 1 : nWidth, nHeight, bmp)) continue;
        Picture p;
        if (!ReadPicture(&bmp, p)) {
            Y_FreeBitmap(&bmp);
            return YX_ERR_NO_MEMORY;
        }
        // Once inserted, bmp is left to the list; it is freed here only when the insertion fails.
        nStatus = Y_InsertBitmapListItem(hList, uint32_t(nCount), &bmp);
        if (nStatus != YX_OK) {
            Y_FreeBitmap(&bmp);
            return nStatus;
        }
        listPictures.push_back(std::move(p));
        listUse.push_back(0);
    }
    if (listPictures.empty()) return YX_ERR_OPEN;
    // One picture cannot fill two adjoining cells, since a cell may not repeat its left or upper
    // neighbour, and PICTURIZE_ONCE would use it up at the first cell.
    if (listPictures.size() == 1) return YX_ERR_NOT_ENOUGH_IMAGES;
    return YX_OK;
}

// Scores the pictures that are allowed for the cell and leaves the index of the best in nChosen;
// on equal scores the lower index wins. With PICTURIZE_EQUALUSAGE only the least used pictures
// compete. For counts 0, 1, 1 with picture 0 to the left, the first pass finds nothing and raises
// picture 0 to 1; the second pass then compares pictures 1 and 2.
int Picturizer::ChooseFromList(const Cell &c, int nPrev, int nAbove, int &nChosen) {
    const bool bOnce = Has(PICTURIZE_ONCE), bEqual = Has(PICTURIZE_EQUALUSAGE);
    // Raising the count of a picture the neighbours hold back lets the others
    // catch up; a cell whose every picture is held back ends without one.
    const size_t uLimit = 2 * listPictures.size() + 2;
    // The limit ends a search that cannot succeed: with two pictures, one to the left and one
    // above, their counts would rise in turn for ever. Here uLimit is 6, so seven passes are made
    // at most.
    for (size_t uRepeat = 0; uRepeat <= uLimit; ++uRepeat) {
        nChosen = -1;
        uint64_t uBest = 0;
        int nHeldBack = -1;
        uint32_t uLowest = UINT32_MAX;
        if (bEqual)
            for (uint32_t u : listUse) uLowest = std::min(uLowest, u);
        for (size_t i = 0; i < listPictures.size(); ++i) {
            const Picture &p = listPictures[i];
            if (bEqual && listUse[i] > uLowest) continue;
            // Not needed with PICTURIZE_ONCE: a used picture has left the list, and the removal
            // shifts the indices, so nPrev and nAbove no longer name the same pictures.
            if (!bOnce && (int(i) == nPrev || int(i) == nAbove)) {
                nHeldBack = int(i);
                continue;
            }
            // Score reads c.w by c.h pixels from the picture and would run past a smaller one.
            if (p.nWidth < c.w || p.nHeight < c.h) continue;
            const uint64_t uScore = Score(band, uBandRow, c, nBandTop, p);
            // Cleared by every scored picture, so after the loop it names a neighbour only if none
            // was scored after it.
            nHeldBack = -1;
            if (nChosen < 0 || uScore < uBest) {
                nChosen = int(i);
                uBest = uScore;
                if (!uScore) break;
            }
        }
        if (!bEqual || nHeldBack < 0) break;
        ++listUse[size_t(nHeldBack)];
    }
    return nChosen >= 0 ? YX_OK : (bOnce ? YX_ERR_NOT_ENOUGH_IMAGES : YX_ERR_OPEN);
}

// Same choice as ChooseFromList, but each candidate is loaded, scored and released again, with
// only the best so far kept in chosen. On YX_OK the caller frees chosen.
int Picturizer::ChooseFromFolder(const Cell &c, int nPrev, int nAbove, int &nChosen, struct_YORL_Bitmap &chosen) {
    const bool bOnce = Has(PICTURIZE_ONCE), bEqual = Has(PICTURIZE_EQUALUSAGE);
    const size_t uLimit = 2 * files.size() + 2;
    // Y_FreeBitmap is called on chosen even before a first choice has been made, so it must not
    // hold stray values.
    std::memset(&chosen, 0, sizeof chosen);
    for (size_t uRepeat = 0; uRepeat <= uLimit; ++uRepeat) {
        nChosen = -1;
        uint64_t uBest = 0;
        int nHeldBack = -1;
        for (size_t i = 0; i < files.size(); ++i) {
            if (loadable[i] == 0) continue;
            if ((bOnce || bEqual) && usage.Has(files[i])) continue;
            if (!bOnce && (int(i) == nPrev || int(i) == nAbove)) {
                nHeldBack = int(i);
                continue;
            }
            struct_YORL_Bitmap bmp;
            if (!LoadFile(i, c.nWidth, c.nHeight, bmp)) continue;
            Picture p;
            const bool bFits = bmp.nWidth >= c.w && bmp.nHeight >= c.h;
            if (bFits && !ReadPicture(&bmp, p)) {
                Y_FreeBitmap(&bmp);
                Y_FreeBitmap(&chosen);
                return YX_ERR_NO_MEMORY;
            }
            if (!bFits) {
                Y_FreeBitmap(&bmp);
                continue;
            }
            const uint64_t uScore = Score(band, uBandRow, c, nBandTop, p);
            nHeldBack = -1;
            if (nChosen < 0 || uScore < uBest) {
                Y_FreeBitmap(&chosen);
                // Ownership moves with this plain copy; bmp must not be freed after it.
                chosen = bmp;
                nChosen = int(i);
                uBest = uScore;
                if (!uScore) break;
            } else {
                Y_FreeBitmap(&bmp);
            }
        }
        if (!bEqual || nHeldBack < 0) break;
        Y_FreeBitmap(&chosen);
        // Marking the neighbour as used lets the round finish. With files A, B and C, A and B used
        // and C to the left, C is added, the record is full and gets cleared, and the next pass
        // can take A or B.
        usage.Add(files[size_t(nHeldBack)]);
        if (RecordFull()) usage.Clear();
    }
    if (nChosen < 0) {
        Y_FreeBitmap(&chosen);
        return bOnce ? YX_ERR_NOT_ENOUGH_IMAGES : YX_ERR_OPEN;
    }
    return YX_OK;
}

// Works through the region's bounds one row of cells at a time: read the rows into the band,
// choose and copy a picture for each cell, then write the band back.
int Picturizer::Run(int w, int h) {
    const int W = pBitmap->nWidth, H = pBitmap->nHeight;
    int nWideX = 0, nTallY = 0;
    if (Has(PICTURIZE_BESTFIT)) {
        while (w > 1 && W / w < W % w) --w;
        while (h > 1 && H / h < H % h) --h;
        nWideX = W % w;
        nTallY = H % h;
    }
    // Without best fit the last cell may be a partial one, so the division rounds up: 100 pixels
    // in cells of 30 make 4.
    const int nAcross = Has(PICTURIZE_BESTFIT) ? W / w : int((int64_t{W} + w - 1) / w);

    // LoadFile joins folder and file name directly, so the separator has to be there. An empty
    // folder stays empty and means the current directory.
    if (!folder.empty() && folder.back() != '/' && folder.back() != ':') folder += '/';
    files = ListFolder(folder);
    loadable.assign(files.size(), -1);

    // Row y then counts from the displayed top, as the rows of a Picture do.
    Y_ChangeBitmapViewPerspective(nullptr, pBitmap, TOP_LEFT);
    int nStatus = RowEngineBegin(pBitmap, &s, ROWENGINE_COLOR | ROWENGINE_FULLBITMAP | ROWENGINE_NO48);
    if (nStatus != YX_OK) return nStatus;
    RECT rc{};
    nStatus = RgnBounds(pBitmap, &rc);
    if (nStatus != YX_OK) return nStatus;

    const bool bLoadAll = Has(PICTURIZE_LOADALL);
    if (bLoadAll) {
        nStatus = LoadAll(nWideX, w, h + (nTallY ? 1 : 0));
        if (nStatus != YX_OK) return nStatus;
    }
    uBandRow = size_t(W) * 3;
    // One row more when some rows of cells are taller by a pixel.
    const int nBandRows = h + (nTallY ? 1 : 0);
    try {
        band.resize(uBandRow * size_t(nBandRows) + 8);
    } catch (...) {
        return YX_ERR_NO_MEMORY;
    }
    uint8_t *pRow = RowEngineAllocRow(s);
    if (!pRow) return YX_ERR_NO_MEMORY;
    // The row buffer goes when Run returns, before the destructor of Picturizer ends the engine.
    std::unique_ptr<uint8_t, void (*)(void *)> rowOwner(pRow, RowEngineFree);

    Progress progress;
    const int64_t nCells = int64_t{nAcross} * ((int64_t{H} + h - 1) / h);
    nStatus = progress.Start(0, 100, uint32_t(std::min<int64_t>(nCells, UINT32_MAX)));
    if (nStatus != YX_OK) return nStatus;

    std::vector<int> above, current;
    // Not reset between rows of cells, so the first cell of a row also avoids the picture of the
    // last cell before it.
    int nPrev = -1;
    for (int y = rc.top, nBand = 0; y < rc.bottom; ++nBand) {
        const int nTall = h + (nBand < nTallY ? 1 : 0);
        const int nRows = std::min(nTall, int(rc.bottom - y));
        nBandTop = y;
        for (int r = 0; r < nRows; ++r) {
            RowEngineReadRow(s, pRow, y + r, nullptr, nullptr);
            std::memcpy(&band[uBandRow * size_t(r)], pRow, uBandRow);
        }
        current.clear();
        for (int x = rc.left, i = 0; x < rc.right; ++i) {
            const int nWide = w + (i < nWideX ? 1 : 0);
            const Cell c{x, y, std::min(nWide, int(rc.right - x)), nRows, nWide, nTall};
            // The columns are laid out alike in every row of cells, so index i is the cell
            // directly above; the first row has none.
            const int nAbove = size_t(i) < above.size() ? above[size_t(i)] : -1;
            int nChosen = -1;
            struct_YORL_Bitmap chosen{};
            const Picture *pPicture = nullptr;
            Picture loaded;
            if (bLoadAll) {
                nStatus = ChooseFromList(c, nPrev, nAbove, nChosen);
                if (nStatus != YX_OK) return nStatus;
                pPicture = &listPictures[size_t(nChosen)];
                Y_GetBitmapListItem(hList, uint32_t(nChosen), &chosen);
            } else {
                nStatus = ChooseFromFolder(c, nPrev, nAbove, nChosen, chosen);
                if (nStatus != YX_OK) return nStatus;
                if (!ReadPicture(&chosen, loaded)) {
                    Y_FreeBitmap(&chosen);
                    return YX_ERR_NO_MEMORY;
                }
                pPicture = &loaded;
            }
            // Overwrites only this cell's columns; the cells to its right still compare with
            // source pixels.
            for (int r = 0; r < c.h; ++r)
                std::memcpy(&band[uBandRow * size_t(r) + size_t(c.x) * 3],
                            &pPicture->pixels[size_t(pPicture->nWidth) * 3 * size_t(r)], size_t(c.w) * 3);
            // The callback gets the whole picture, not the cut one. Its status is acted on only
            // after the bookkeeping below, so that chosen is released first.
            if (pfnCallback) nStatus = pfnCallback(&chosen, c.x, c.y, pUserData);
            if (bLoadAll) {
                if (Has(PICTURIZE_ONCE)) {
                    Y_DeleteBitmapListItems(hList, uint32_t(nChosen), 1);
                    listPictures.erase(listPictures.begin() + nChosen);
                    listUse.erase(listUse.begin() + nChosen);
                } else if (Has(PICTURIZE_EQUALUSAGE)) {
                    ++listUse[size_t(nChosen)];
                }
            } else {
                if (Has(PICTURIZE_ONCE) || Has(PICTURIZE_EQUALUSAGE)) usage.Add(files[size_t(nChosen)]);
                // Once every usable file has been used, a new round begins. With PICTURIZE_ONCE
                // the record is never cleared, so the files can run out.
                if (Has(PICTURIZE_EQUALUSAGE) && RecordFull()) usage.Clear();
                Y_FreeBitmap(&chosen);
            }
            if (nStatus != YX_OK) return nStatus;
            nStatus = progress.Step();
            if (nStatus != YX_OK) return nStatus;
            current.push_back(nChosen);
            nPrev = nChosen;
            x += nWide;
            const bool bMore = x < rc.right || y + nTall < rc.bottom;
            // Using up the last picture is an error only if cells remain.
            if (bLoadAll && Has(PICTURIZE_ONCE) && listPictures.empty() && bMore) return YX_ERR_NOT_ENOUGH_IMAGES;
        }
        // The band is written only after all its cells are filled; a return from the loop above
        // leaves these rows unwritten, while earlier rows of cells stay replaced.
        for (int r = nRows - 1; r >= 0; --r) {
            std::memcpy(pRow, &band[uBandRow * size_t(r)], uBandRow);
            RowEngineWriteRow(s, pRow, y + r, nullptr, 0);
        }
        // This row's choices become the upper neighbours of the next; current is cleared before it
        // is used again.
        above.swap(current);
        y += nTall;
    }
    return YX_OK;
}

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_PicturizeBitmap(struct_YORL_Bitmap *pBitmap, const char *pszFolder, uint32_t uFlags, int nCellWidth,
                             int nCellHeight, PICTURIZECALLBACK pfnCallback, void *pUserData) try {
    // Cell sizes of at least 1 keep the divisions in Run defined, and the folder must not be null
    // because a std::string is built from it. The callback may be null.
    if (!IsValid(pBitmap) || !pszFolder || nCellWidth < 1 || nCellHeight < 1) return YX_ERR_PARAMETER;
    // One forbids any repeat, the other spreads repeats evenly, so they cannot be combined.
    if ((uFlags & PICTURIZE_ONCE) && (uFlags & PICTURIZE_EQUALUSAGE)) return YX_ERR_PARAMETER;
    try {
        Picturizer p(pBitmap, pszFolder, uFlags, pfnCallback, pUserData);
        return p.Run(nCellWidth, nCellHeight);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
} YX_CATCH(-1)
