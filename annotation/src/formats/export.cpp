// Annotations as a picture (a placeable Windows metafile painted as the
// print walk paints them), the clipboard formats, and the selection lists.
#include "draw.h"
#include "native.h"
#include "resources.h"
#include "stream.h"
#include "export_guard.h"

#include <yx/yxkernel.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace yx::ann {
namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr uint32_t kPiece = 0xFFFE;

struct MetaFilter {
    bool selectedOnly;
    bool checkMenu;
    int menuItem;
};

// The print walk with an identity mapping: an invisible object is left out
// with its subtree; one that the filter leaves out still has its children walked.
void MetaWalk(HDC dc, const RECT &clip, AnnObject *first, const MetaFilter &f) {
    for (AnnObject *p = first; p; p = p->nextSibling) {
        if (!p->visible) continue;
        if ((!f.selectedOnly || p->selected) && (!f.checkMenu || MenuItemEnabled(p, f.menuItem)))
            PaintObject(dc, &clip, p, p->matrix);
        if (p->firstChild) MetaWalk(dc, clip, p->firstChild, f);
    }
}

// A memory metafile of the objects from p on; null when the system refuses one.
HMETAFILE PaintMetafile(AnnObject *p, const MetaFilter &f) {
    HDC dc = CreateMetaFileA(nullptr);
    if (!dc) return nullptr;
    const RECT r = RootOf(p)->pixelBounds;
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, r.left, r.top, nullptr);
    SetWindowExtEx(dc, r.right - r.left, r.bottom - r.top, nullptr);
    MetaWalk(dc, p->pixelBounds, p, f);
    return CloseMetaFile(dc);
}

void PutLE16(uint8_t *b, uint16_t v) {
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}

const char *const kFormats[3] = {"Yorvex 11.0 Annotation", "Yorvex 10.0 Annotation", "Yorvex 9.0 Annotation"};
// the numbers start-up registered; a host that stopped the library still
// finds the formats by name
UINT Format(int i) {
    const UINT f = AnnClipboardFormat(i);
    return f ? f : RegisterClipboardFormatA(kFormats[i]);
}

void Selected(AnnObject *p, std::vector<AnnObject *> &out) {
    if (p->selected) out.push_back(p);
    for (AnnObject *c = p->firstChild; c; c = c->nextSibling) Selected(c, out);
}

} // namespace

int AnnWriteMetafile(AnnStream *s, AnnObject *p, bool selectedOnly, bool checkMenu, int menuItem) {
    HMETAFILE mf = PaintMetafile(p, MetaFilter{selectedOnly, checkMenu, menuItem});
    if (!mf) return YX_ERR_NO_MEMORY;
    const RECT r = RootOf(p)->pixelBounds;
    uint8_t head[22] = {};
    const uint32_t key = kPlaceableKey;
    for (int i = 0; i < 4; ++i) head[i] = static_cast<uint8_t>(key >> (8 * i));
    const LONG box[4] = {r.left, r.top, r.right, r.bottom};
    for (int i = 0; i < 4; ++i) PutLE16(head + 6 + 2 * i, static_cast<uint16_t>(box[i]));
    PutLE16(head + 14, 96);
    uint16_t sum = 0;
    for (int i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(head[i] | head[i + 1] << 8);
    PutLE16(head + 20, sum);
    int st = YX_ERR_NO_MEMORY;
    const UINT n = GetMetaFileBitsEx(mf, 0, nullptr);
    HGLOBAL block = n ? GlobalAlloc(GMEM_MOVEABLE, n) : nullptr;
    if (block) {
        auto *bits = static_cast<uint8_t *>(GlobalLock(block));
        if (bits && GetMetaFileBitsEx(mf, n, bits) == n) {
            st = WriteAll(s, head, sizeof head);
            for (UINT at = 0; at < n && st == 1; at += kPiece) st = WriteAll(s, bits + at, std::min(kPiece, n - at));
        }
        GlobalUnlock(block);
        GlobalFree(block);
    }
    DeleteMetaFile(mf);
    return st;
}

int AnnClipboardCopy(AnnObject *p, uint32_t format, bool selectedOnly, bool emptyFirst, bool checkMenu,
                     int menuItem) {
    if (!OpenClipboard(p->window)) return 0;
    if (emptyFirst) EmptyClipboard();
    int st;
    if (format == ANN_FMT_NATIVE || format == ANN_FMT_ENCODED) {
        HGLOBAL mem = nullptr;
        uint32_t size = 0;
        st = AnnSaveToMemory(p, format, selectedOnly, &mem, &size, checkMenu, menuItem);
        if (st == 1 && mem && !SetClipboardData(Format(0), mem)) {
            GlobalFree(mem);
            st = YX_ERR_NO_MEMORY;
        }
    } else if (format == ANN_FMT_WMF) {
        st = YX_ERR_NO_MEMORY;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
        if (block) {
            const RECT r = RootOf(p)->pixelBounds;
            HMETAFILE mf = PaintMetafile(p, MetaFilter{selectedOnly, checkMenu, menuItem});
            auto *pict = static_cast<METAFILEPICT *>(GlobalLock(block));
            if (mf && pict) {
                pict->mm = MM_TEXT;
                pict->xExt = r.right - r.left;
                pict->yExt = r.bottom - r.top;
                pict->hMF = mf;
                GlobalUnlock(block);
                if (SetClipboardData(CF_METAFILEPICT, block)) {
                    st = 1;
                } else {
                    DeleteMetaFile(mf);
                    GlobalFree(block);
                }
            } else {
                if (pict) GlobalUnlock(block);
                if (mf) DeleteMetaFile(mf);
                GlobalFree(block);
            }
        }
    } else {
        st = YX_ERR_NOT_AVAILABLE;
    }
    CloseClipboard();
    return st;
}

} // namespace yx::ann

using namespace yx::ann;

YX_API int Y_AnnCopyToClipboard(ANNHANDLE hObject, uint32_t uFormat, int bSelected, int bEmptyFirst, int bCheckMenu) try {
    AnnObject *p = Resolve(hObject);
    if (!p) return YX_ERR_PARAMETER;
    return AnnClipboardCopy(p, uFormat, bSelected != 0, bEmptyFirst != 0, bCheckMenu != 0, ANN_AUTOTEXT_MENU_COPY);
} YX_CATCH(-1)

YX_API int Y_AnnClipboardReady(int *pbReady) try {
    if (!pbReady) return YX_ERR_PARAMETER;
    *pbReady = 0;
    for (int i = 0; i < 3; ++i)
        if (IsClipboardFormatAvailable(Format(i))) {
            *pbReady = 1;
            break;
        }
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnCopyFromClipboard(HWND hWnd, ANNHANDLE *phObject) try {
    if (!phObject) return YX_ERR_PARAMETER;
    if (!OpenClipboard(hWnd)) return 0;
    HANDLE data = nullptr;
    for (int i = 0; i < 3; ++i)
        if ((data = GetClipboardData(Format(i)))) break;
    if (!data) {
        CloseClipboard();
        return YX_ERR_NOT_AVAILABLE;
    }
    int st = YX_ERR_READ;
    *phObject = nullptr;
    const auto size = static_cast<uint32_t>(GlobalSize(data));
    if (const void *bytes = GlobalLock(data)) {
        // a TIFF file goes through the annotation tag, anything else through a memory stream
        st = Y_AnnLoadMemory(bytes, size, phObject, nullptr);
        GlobalUnlock(data);
    }
    CloseClipboard();
    return st;
} YX_CATCH(-1)

YX_API int Y_AnnGetSelectCount(ANNHANDLE hObject, uint32_t *puCount) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !puCount) return YX_ERR_PARAMETER;
    std::vector<AnnObject *> v;
    Selected(p, v);
    *puCount = static_cast<uint32_t>(v.size());
    return 1;
} YX_CATCH(-1)

// The union of the selected objects' pixel bounds (empty: nothing selected).
YX_API int Y_AnnGetSelectRect(ANNHANDLE hObject, RECT *pRect) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !pRect) return YX_ERR_PARAMETER;
    std::vector<AnnObject *> v;
    Selected(p, v);
    RECT r{0, 0, 0, 0};
    for (size_t i = 0; i < v.size(); ++i) {
        const RECT &b = v[i]->pixelBounds;
        r = i == 0 ? b
                   : RECT{std::min(r.left, b.left), std::min(r.top, b.top), std::max(r.right, b.right),
                          std::max(r.bottom, b.bottom)};
    }
    *pRect = r;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetSelectItems(ANNHANDLE hObject, ANNHANDLE *phItems) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !phItems) return YX_ERR_PARAMETER;
    std::vector<AnnObject *> v;
    Selected(p, v);
    for (size_t i = 0; i < v.size(); ++i) phItems[i] = HandleOf(v[i]);
    return 1;
} YX_CATCH(-1)
