// State of the drawing, effect, animation and scanning members of the
// control, held by the control through one pointer.
#pragma once

#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>
#include <yx/yxtwain.h>

#include "handover.h"
#include "viewcore.h"

#include <string>
#include <vector>

namespace yxocx {

// A text argument as the libraries take it (characters past Latin-1 as '?').
std::string NarrowText(BSTR s);
// An OLE colour as RGB (system colours through their table).
COLORREF ColourOf(OLE_COLOR ole);

// The effects library's calls (a recording table in tests), shared with the view core.
using yxview::EffectCalls;
using yxview::LibraryEffectCalls;
using yxview::TransitionType;


using yxview::ValidEffectCode;
using yxview::ValidGradientStyle;
// The extent of text turned by angle (tenths of a degree) with the shadow
// depths added.
SIZE TurnedExtent(SIZE extent, int angle, int shadowX, int shadowY);
// The option word of the turned 3D text.
uint32_t TextOptionWord(int style, int align, bool wordWrap);

// A bitmap record that an OLE_HANDLE value names: a hand-over block or a bare
// record the hand-over table knows. Locked while the object lives.
class ResolvedBitmap {
public:
    explicit ResolvedBitmap(OLE_HANDLE value);
    ~ResolvedBitmap();
    ResolvedBitmap(const ResolvedBitmap &) = delete;
    ResolvedBitmap &operator=(const ResolvedBitmap &) = delete;
    struct_YORL_Bitmap *get() const { return m_bitmap; }

private:
    yxcom::HandOverView m_view;
    struct_YORL_Bitmap *m_bitmap = nullptr;
};

// A bitmap record in global memory that the control gives out by handle.
struct OwnedRecord {
    HGLOBAL mem = nullptr;
    struct_YORL_Bitmap *bitmap = nullptr;
    bool Make();
    void Free();      // the image only
    void Release();   // the image and the record
    bool Allocated() const { return bitmap && (bitmap->uFlags & 1); }
};

struct DrawFx {
    // ---- drawing context ----
    HDC dc = nullptr;
    bool persistent = false, text = false;
    int saved = 0;
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HDC bitmapDC = nullptr;
    int bitmapOpen = 0;
    HDC windowDC = nullptr;
    int windowUses = 0;
    // ---- effects ----
    bool transparentSet = false;
    // the alpha channel read out of the bitmap
    OwnedRecord alpha;
    // ---- animation ----
    HPLAYBACK playback = nullptr;
    struct_YORL_Bitmap canvas{};
    OwnedRecord background;
    VARIANT_BOOL loop = VARIANT_FALSE;
    SHORT progressivePasses = 0;
    bool loading = false; // a load is in progress (the load sets it)
    int infoWidth = 0, infoHeight = 0;
    bool infoAnimated = false;
    // ---- scanning ----
    tagTWAINPROPERTIES twain{};
    struct_YORL_Bitmap scan{}; // the page the library transfers into
    SHORT twainFlags = 0;
    LONG twainFormatStatus = -1;
    std::vector<std::string> sources;
    bool twainDefaults = false;
};

} // namespace yxocx
