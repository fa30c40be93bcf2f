// The properties record, capability reads and writes, the brightness and
// contrast scaling, and the orders of negotiation and read-back.
#include "twain_internal.h"
#include "export_guard.h"

#include <cstdlib>
#include <cstring>

namespace yx::twain {
namespace {

constexpr int kTwips = 1440;
constexpr int kLegalTwips = 15840; // 11 inches

// Bytes one item takes in a container; TWAIN's BOOL is 16 bits wide. The 0 for other types makes
// the callers reject the container before they step through it.
int ItemSize(TW_UINT16 type) {
    switch (type) {
    case TWTY_INT8: case TWTY_UINT8: return 1;
    case TWTY_INT16: case TWTY_UINT16: case TWTY_BOOL: return 2;
    case TWTY_INT32: case TWTY_UINT32: case TWTY_FIX32: return 4;
    default: return 0;
    }
}

// One item converted by its type; false for a type above FIX32.
bool ConvertItem(const uint8_t *p, TW_UINT16 type, int32_t *pValue) {
    // Items lie packed behind a header and may be unaligned, so wider ones are copied out instead
    // of being read through a cast pointer. Of a FIX32 the whole part is kept: 1.5 gives 1. A
    // UINT32 above 2147483647 comes out negative.
    switch (type) {
    case TWTY_INT8: *pValue = static_cast<int8_t>(p[0]); return true;
    case TWTY_UINT8: *pValue = p[0]; return true;
    case TWTY_INT16: { int16_t v; std::memcpy(&v, p, 2); *pValue = v; return true; }
    case TWTY_UINT16: case TWTY_BOOL: { uint16_t v; std::memcpy(&v, p, 2); *pValue = v; return true; }
    case TWTY_INT32: case TWTY_UINT32: { int32_t v; std::memcpy(&v, p, 4); *pValue = v; return true; }
    case TWTY_FIX32: { TW_FIX32 f; std::memcpy(&f, p, 4); *pValue = f.Whole; return true; }
    default: return false;
    }
}

// A container the source returned, locked, with its size checked against
// what its header claims.
struct Container {
    // Owned by this object. ReadCap stores the handle before its checks, so the destructor also
    // releases it on the error returns. A copied Container would free the same handle twice.
    HGLOBAL h = nullptr;
    const uint8_t *p = nullptr;
    size_t size = 0;
    TW_UINT16 type = 0;
    ~Container() {
        if (h) {
            GlobalUnlock(h);
            GlobalFree(h);
        }
    }
    // the items of an array or enumeration, or null when they overrun the block
    const uint8_t *Items(TW_UINT16 *pItemType, uint32_t *pCount, uint32_t *pCurrent) const {
        // Meant for arrays and enumerations: a type other than TWON_ARRAY is read with the
        // enumeration's header, so callers deal with one-value and range containers first. On null
        // none of the three outputs is set; for an array the current index comes back as 0.
        size_t header;
        TW_UINT16 itemType;
        uint32_t count, current = 0;
        if (type == TWON_ARRAY) {
            header = offsetof(TW_ARRAY, ItemList);
            if (size < header) return nullptr;
            TW_ARRAY a;
            std::memcpy(&a, p, header);
            itemType = a.ItemType;
            count = a.NumItems;
        } else {
            header = offsetof(TW_ENUMERATION, ItemList);
            if (size < header) return nullptr;
            TW_ENUMERATION e;
            std::memcpy(&e, p, header);
            itemType = e.ItemType;
            count = e.NumItems;
            current = e.CurrentIndex;
        }
        const int isz = ItemSize(itemType);
        // The count comes from the source, so the product is formed in 64 bits, where it cannot
        // wrap: 0x40000000 items of 4 bytes would be 0 in 32 bits. The subtraction cannot go below
        // zero, as size was compared with header above.
        if (isz == 0 || uint64_t(count) * uint64_t(isz) > size - header) return nullptr;
        *pItemType = itemType;
        *pCount = count;
        *pCurrent = current;
        return p + header;
    }
};

int ReadCap(YorlTwainSession &s, TW_UINT16 cap, TW_UINT16 msg, Container &c) {
    // With a list at hand an unlisted capability is answered here without troubling the source.
    // Reading CAP_SUPPORTEDCAPS itself depends on the list being null at that moment, which
    // ReadSupportedCaps takes care of.
    if (s.pCaps) {
        bool known = false;
        for (int i = 0; i < s.nCaps && !known; ++i) known = s.pCaps[i] == cap;
        if (!known) return YX_ERR_TWAIN_BADCAP;
    }
    // TWON_DONTCARE16 leaves the kind of container to the source, so each caller has to handle the
    // forms that can come back.
    TW_CAPABILITY tc{cap, TWON_DONTCARE16, nullptr};
    if (CallSource(s, DG_CONTROL, DAT_CAPABILITY, msg, &tc) != TWRC_SUCCESS) return TakeStatus(s);
    c.h = tc.hContainer;
    c.type = tc.ConType;
    if (!c.h) return YX_ERR_TWAIN_BADVALUE;
    c.p = static_cast<const uint8_t *>(GlobalLock(c.h));
    c.size = GlobalSize(c.h);
    if (!c.p) return YX_ERR_TWAIN_BADVALUE;
    // After these checks the type is one of four, and one-value and range blocks are large enough
    // to be copied whole. Arrays and enumerations are measured later, in Items.
    if (c.type != TWON_ARRAY && c.type != TWON_ENUMERATION && c.type != TWON_ONEVALUE && c.type != TWON_RANGE)
        return YX_ERR_TWAIN_BADVALUE;
    if (c.type == TWON_ONEVALUE && c.size < sizeof(TW_ONEVALUE)) return YX_ERR_TWAIN_BADVALUE;
    if (c.type == TWON_RANGE && c.size < sizeof(TW_RANGE)) return YX_ERR_TWAIN_BADVALUE;
    return YX_OK;
}

// Every item of a list container, or the single item of a one-value one.
template <class T> int ReadList(YorlTwainSession &s, TW_UINT16 cap, T **ppList, int *pnCount) {
    // The two outputs are written on success alone, and the list then belongs to the caller, who
    // releases it with free. Values are narrowed to T, so the file formats end up as 16-bit
    // numbers.
    Container c;
    int st = ReadCap(s, cap, MSG_GET, c);
    if (st != YX_OK) return st;
    TW_UINT16 itemType;
    uint32_t count = 1, current;
    const uint8_t *items;
    if (c.type == TWON_ONEVALUE) {
        TW_ONEVALUE ov;
        std::memcpy(&ov, c.p, sizeof ov);
        itemType = ov.ItemType;
        items = c.p + offsetof(TW_ONEVALUE, Item);
    } else if (c.type == TWON_ARRAY || c.type == TWON_ENUMERATION) {
        items = c.Items(&itemType, &count, &current);
        if (!items) return YX_ERR_TWAIN_BADVALUE;
    } else {
        return YX_ERR_TWAIN_BADVALUE;
    }
    const int isz = ItemSize(itemType);
    if (isz == 0) return YX_ERR_TWAIN_BADVALUE;
    // calloc may return null for zero elements, which would pass for a lack of memory. Room for
    // one keeps an empty list apart from a failed one.
    T *list = static_cast<T *>(std::calloc(count ? count : 1, sizeof(T)));
    if (!list) return YX_ERR_NO_MEMORY;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t v = 0;
        ConvertItem(items + size_t(i) * isz, itemType, &v);
        list[i] = static_cast<T>(v);
    }
    *ppList = list;
    *pnCount = static_cast<int>(count);
    return YX_OK;
}

// Reduces whichever container the source sends to minimum, maximum, step, default and current
// value. An error can leave r partly overwritten, so it is usable after YX_OK alone.
int ReadRange(YorlTwainSession &s, TW_UINT16 cap, RangeCache &r) {
    Container c;
    int st = ReadCap(s, cap, MSG_GET, c);
    if (st != YX_OK) return st;
    if (c.type == TWON_ARRAY || c.type == TWON_ENUMERATION) {
        TW_UINT16 itemType;
        uint32_t count, current;
        const uint8_t *items = c.Items(&itemType, &count, &current);
        if (!items || count == 0) return YX_ERR_TWAIN_BADVALUE;
        const int isz = ItemSize(itemType);
        r.uItemType = itemType;
        ConvertItem(items, itemType, &r.nMin);
        ConvertItem(items + size_t(count - 1) * isz, itemType, &r.nMax);
        // one item: maximum = minimum and step 1 (no division by zero)
        r.nStep = count > 1 ? static_cast<int32_t>((int64_t(r.nMax) - r.nMin + 1) / int64_t(count - 1)) : 1;
        // Items 0, 100, 200, 300, 400 give (400 - 0 + 1) / 4 = 100. Five items between 0 and 2
        // give 3 / 4 = 0, and a descending list gives a negative number; both become 1.
        if (r.nStep < 1) r.nStep = 1;
        // The first item stands in for the default, and for the current value too if the source's
        // index lies outside the list.
        r.nCurrent = r.nDefault = r.nMin;
        if (current < count) ConvertItem(items + size_t(current) * isz, itemType, &r.nCurrent);
        return YX_OK;
    }
    if (c.type == TWON_ONEVALUE) {
        TW_ONEVALUE ov;
        std::memcpy(&ov, c.p, sizeof ov);
        int32_t v = 0;
        if (!ConvertItem(c.p + offsetof(TW_ONEVALUE, Item), ov.ItemType, &v)) return YX_ERR_TWAIN_BADVALUE;
        r.uItemType = ov.ItemType;
        // A single value says nothing of its limits, so a range symmetric about zero is assumed:
        // 50 gives -50 to 50. A value of 0 gives equal limits, which the scaling functions treat
        // separately.
        r.nMin = v <= 0 ? v : -v;
        r.nMax = v <= 0 ? -v : v;
        r.nStep = 1;
        r.nDefault = r.nCurrent = v;
        return YX_OK;
    }
    TW_RANGE rg;
    std::memcpy(&rg, c.p, sizeof rg);
    r.uItemType = rg.ItemType;
    // The range's five fields are 32 bits wide whatever the item type, and ConvertItem takes the
    // leading bytes it needs from each.
    const uint32_t *vals[5] = {&rg.MinValue, &rg.MaxValue, &rg.StepSize, &rg.DefaultValue, &rg.CurrentValue};
    int32_t *outs[5] = {&r.nMin, &r.nMax, &r.nStep, &r.nDefault, &r.nCurrent};
    for (int i = 0; i < 5; ++i) {
        uint8_t bytes[4];
        std::memcpy(bytes, vals[i], 4);
        if (!ConvertItem(bytes, rg.ItemType, outs[i])) return YX_ERR_TWAIN_BADVALUE;
    }
    return YX_OK;
}

// A value on -1000..1000 to the source's range, rounded to its step.
int SetScaled(YorlTwainSession &s, TW_UINT16 cap, RangeCache &r, int value) {
    // The range is read anew for each setting, so the scaling fits what the source reports now.
    // With limits -100 and 100 and step 10, the value 250 gives -100 + 1250 * 200 / 2000 = 25,
    // which the rounding below turns into 30.
    int st = ReadRange(s, cap, r);
    if (st != YX_OK) return st;
    int32_t v;
    if (r.nMin == r.nMax) {
        v = r.nMin;
    } else {
        v = r.nMin + MulDiv(value + 1000, r.nMax - r.nMin, 2000);
    }
    if (r.nStep > 1) {
        // Rounds to the nearest multiple of the step counted from zero, halves away from zero. The
        // negative branch works on the magnitude: -25 with step 10 gives (5 + 25) / 10 * 10 = 30,
        // hence -30.
        const uint32_t step = static_cast<uint32_t>(r.nStep);
        if (v >= 0) v = static_cast<int32_t>(((static_cast<uint32_t>(v) + step / 2) / step) * step);
        else v = -static_cast<int32_t>(((step / 2 - static_cast<uint32_t>(v)) / step) * step);
    }
    if (r.uItemType == TWTY_FIX32) return SetCapOne(s, cap, TWTY_FIX32, v);
    // Sources differ in the integer type they accept, so the types that can hold v are tried in
    // turn: 40000 skips INT16 and starts with UINT16, -5 skips UINT16. An unsupported capability
    // ends the attempts at once, since another type would not help.
    st = YX_ERR_TWAIN_BADVALUE;
    if (v >= -32768 && v <= 32767) {
        st = SetCapOne(s, cap, TWTY_INT16, v);
        if (st == YX_OK || st == YX_ERR_TWAIN_BADCAP) return st;
    }
    if (v >= 0 && v <= 65535) {
        st = SetCapOne(s, cap, TWTY_UINT16, v);
        if (st == YX_OK || st == YX_ERR_TWAIN_BADCAP) return st;
    }
    return SetCapOne(s, cap, TWTY_INT32, v);
}

int ScaleBack(const RangeCache &r, int32_t current) {
    // Equal limits would mean dividing by zero, so the source's value is passed on unscaled.
    // Otherwise this reverses SetScaled: 30 between -100 and 100 gives -1000 + 130 * 2000 / 200 =
    // 300, so the 250 that the step had rounded reads back as 300.
    if (r.nMin == r.nMax) return current;
    return -1000 + MulDiv(current - r.nMin, 2000, r.nMax - r.nMin);
}

// Expects v to be zero or more, which SetLayout and its callers see to. 2160 twips become Whole 1
// and Frac 720 * 65536 / 1440 = 32768, one and a half inches. The largest product, 1439 * 65536,
// still fits an int.
TW_FIX32 TwipsToInches(int v) {
    TW_FIX32 f;
    f.Whole = static_cast<TW_INT16>(v / kTwips);
    f.Frac = static_cast<TW_UINT16>((v % kTwips) * 65536 / kTwips);
    return f;
}

// Both directions cut off the remainder, so a length can come back one twip shorter: 1 twip
// becomes Frac 45, and 45 * 1440 / 65536 is 0.
int InchesToTwips(TW_FIX32 f) { return f.Whole * kTwips + (int(f.Frac) * kTwips) / 65536; }

int SetLayout(YorlTwainSession &s, const tagTWAINPROPERTIES &p) {
    // A frame reaching below 11 inches needs a longer sheet, so US legal is requested before the
    // frame: top 0 with height 20160, 14 inches, does so. Its result is ignored, and the layout
    // call decides. The sum is formed in 64 bits so that large values cannot overflow.
    if (int64_t(p.nFrameTop) + p.nFrameHeight > kLegalTwips) SetCapOne(s, ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWSS_USLEGAL);
    const int left = p.nFrameLeft < 0 ? 0 : p.nFrameLeft;
    const int top = p.nFrameTop < 0 ? 0 : p.nFrameTop;
    TW_IMAGELAYOUT l;
    // Fills the document, page and frame numbers with all ones, TWAIN's "don't care", so that the
    // frame is all this call sets.
    std::memset(&l, 0xFF, sizeof l);
    l.Frame.Left = TwipsToInches(left);
    l.Frame.Top = TwipsToInches(top);
    // The layout takes edges while the record holds sizes, so the clamped left and top are added.
    // Callers pass no negative width or height.
    l.Frame.Right = TwipsToInches(left + p.nFrameWidth);
    l.Frame.Bottom = TwipsToInches(top + p.nFrameHeight);
    if (CallSource(s, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &l) != TWRC_SUCCESS) return TakeStatus(s);
    return YX_OK;
}

bool IsBool(int v) { return v == 0 || v == 1; }

void FeederGroup(YorlTwainSession &s, tagTWAINPROPERTIES &p) {
    // Settings other than 0 and 1 are markers and are not sent. Duplex is tried independently of
    // the feeder, and a refused setting is replaced in the record, so the caller can see what did
    // not take effect.
    if (IsBool(p.nEnableDuplex) && SetCapOne(s, CAP_DUPLEXENABLED, TWTY_BOOL, p.nEnableDuplex) != YX_OK)
        p.nEnableDuplex = TWAIN_UNSUPPORTED;
    if (!IsBool(p.nEnableFeeder)) {
        p.nEnableFeeder = TWAIN_FEEDER_DEFAULT;
        return;
    }
    if (SetCapOne(s, CAP_FEEDERENABLED, TWTY_BOOL, p.nEnableFeeder) != YX_OK) p.nEnableFeeder = TWAIN_UNSUPPORTED;
    // Auto feed is tried only while nEnableFeeder still reads 1 after the feeder call above.
    if (p.nEnableFeeder == 1 && IsBool(p.nEnableAutoFeed) &&
        SetCapOne(s, CAP_AUTOFEED, TWTY_BOOL, p.nEnableAutoFeed) != YX_OK)
        p.nEnableAutoFeed = TWAIN_AUTOFEED_DEFAULT;
}

int SetResolution(YorlTwainSession &s, int res) {
    // The vertical resolution is tried once the horizontal one is accepted. If it then fails, the
    // source keeps the new horizontal value although an error is returned.
    int st = SetCapOne(s, ICAP_XRESOLUTION, TWTY_FIX32, res);
    if (st == YX_OK) st = SetCapOne(s, ICAP_YRESOLUTION, TWTY_FIX32, res);
    return st;
}

int SetPixelType(YorlTwainSession &s, int type) {
    if (type < 0 || type > 3) return YX_ERR_TWAIN_BADVALUE;
    return SetCapOne(s, ICAP_PIXELTYPE, TWTY_UINT16, type);
}

// Whether read-back touches a field: markers under "defaults only",
// other values under "non-defaults".
bool Wanted(UINT uFlags, bool bMarker) {
    return bMarker ? (uFlags & TWAIN_UPDATE_DEFAULTS_ONLY) != 0 : (uFlags & TWAIN_UPDATE_NON_DEFAULTS) != 0;
}

} // namespace

void DefaultProps(tagTWAINPROPERTIES *p) {
    // The values set here are the markers that NegotiateAcquire passes over, so a fresh record
    // leaves the choices to the source. nReserved is not touched.
    p->uStructSize = 220;
    std::memset(p->szAppAuthor, 0, sizeof p->szAppAuthor);
    std::memset(p->szAppFamily, 0, sizeof p->szAppFamily);
    std::memset(p->szAppName, 0, sizeof p->szAppName);
    std::memset(p->szSourceName, 0, sizeof p->szSourceName);
    p->nMaxPages = p->nPixelType = p->nBits = p->nRes = -1;
    p->nFrameLeft = p->nFrameTop = p->nFrameWidth = p->nFrameHeight = -1;
    p->nIntensity = TWAIN_DEFAULT_INTENSITY;
    p->nContrast = TWAIN_DEFAULT_CONTRAST;
    p->nOrientation = -1;
    p->nEnableFeeder = TWAIN_FEEDER_DEFAULT;
    p->nEnableAutoFeed = TWAIN_AUTOFEED_DEFAULT;
    p->nDuplex = TWAIN_DEFAULT;
    p->nEnableDuplex = TWAIN_DEFAULT;
}

int SetCapOne(YorlTwainSession &s, TW_UINT16 cap, TW_UINT16 itemType, int32_t value) {
    // GHND gives zeroed, movable memory. The container stays the application's for a set
    // operation, so this function frees it whatever the source answers.
    HGLOBAL h = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    if (!h) return YX_ERR_NO_MEMORY;
    auto *ov = static_cast<TW_ONEVALUE *>(GlobalLock(h));
    if (!ov) {
        GlobalFree(h);
        return YX_ERR_NO_MEMORY;
    }
    ov->ItemType = itemType;
    switch (itemType) {
    // A UINT16 must not carry sign bits into the upper half: -1 is stored as 65535. A FIX32 gets
    // the whole part and a fraction of 0, so 300 dpi is Whole 300, Frac 0.
    case TWTY_UINT16: ov->Item = static_cast<uint32_t>(value) & 0xFFFFu; break;
    case TWTY_FIX32: {
        TW_FIX32 f{static_cast<TW_INT16>(value), 0};
        std::memcpy(&ov->Item, &f, sizeof f);
        break;
    }
    default: ov->Item = static_cast<uint32_t>(value); break;
    }
    GlobalUnlock(h);
    TW_CAPABILITY c{cap, TWON_ONEVALUE, h};
    const TW_UINT16 rc = CallSource(s, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
    GlobalFree(h);
    // TWRC_CHECKSTATUS means that the source took the setting but chose a nearby value. This
    // counts as success; the value really in force is learned by reading it back.
    if (rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS) return YX_OK;
    return TakeStatus(s);
}

int GetCapCurrent(YorlTwainSession &s, TW_UINT16 cap, int32_t *pValue) {
    Container c;
    // Even for the current value a source may answer with any of the four containers, so each form
    // is unpacked in its own way.
    int st = ReadCap(s, cap, MSG_GETCURRENT, c);
    if (st != YX_OK) return st;
    if (c.type == TWON_ONEVALUE) {
        TW_ONEVALUE ov;
        std::memcpy(&ov, c.p, sizeof ov);
        return ConvertItem(c.p + offsetof(TW_ONEVALUE, Item), ov.ItemType, pValue) ? YX_OK : YX_ERR_TWAIN_BADVALUE;
    }
    if (c.type == TWON_RANGE) {
        TW_RANGE rg;
        std::memcpy(&rg, c.p, sizeof rg);
        uint8_t bytes[4];
        std::memcpy(bytes, &rg.CurrentValue, 4);
        return ConvertItem(bytes, rg.ItemType, pValue) ? YX_OK : YX_ERR_TWAIN_BADVALUE;
    }
    TW_UINT16 itemType;
    uint32_t count, current;
    const uint8_t *items = c.Items(&itemType, &count, &current);
    if (!items) return YX_ERR_TWAIN_BADVALUE;
    // An array has no current index, so its first item is taken. The check below also turns away
    // an empty list.
    const uint32_t index = c.type == TWON_ARRAY ? 0 : current;
    if (index >= count) return YX_ERR_TWAIN_BADVALUE;
    return ConvertItem(items + size_t(index) * ItemSize(itemType), itemType, pValue) ? YX_OK : YX_ERR_TWAIN_BADVALUE;
}

void ReadSupportedCaps(YorlTwainSession &s) {
    // The old list has to go first, because ReadCap would otherwise use it to judge the very query
    // that replaces it. If the read fails the list stays null, and capabilities are then put to
    // the source directly.
    std::free(s.pCaps);
    s.pCaps = nullptr;
    s.nCaps = 0;
    uint32_t *list = nullptr;
    int count = 0;
    if (ReadList(s, CAP_SUPPORTEDCAPS, &list, &count) == YX_OK) {
        s.pCaps = list;
        s.nCaps = count;
    }
}

int ReadFileFormats(YorlTwainSession &s) {
    std::free(s.pFormats);
    s.pFormats = nullptr;
    s.nFormats = 0;
    uint16_t *list = nullptr;
    int count = 0;
    // This query passes through the capability list, so if that is known and lacks
    // ICAP_IMAGEFILEFORMAT, the answer is YX_ERR_TWAIN_BADCAP without a call to the source.
    const int st = ReadList(s, ICAP_IMAGEFILEFORMAT, &list, &count);
    if (st == YX_OK) {
        s.pFormats = list;
        s.nFormats = count;
    }
    return st;
}

void NegotiateAcquire(YorlTwainSession &s, tagTWAINPROPERTIES &p) {
    // The settings before a scan are requests: apart from the transfer mechanism a refusal is not
    // reported, and the scan goes on with what the source has. NegotiateProps makes similar calls
    // but records the refusals.
    if (!(s.uFlags & TWAIN_SHOWSTATUS)) SetCapOne(s, CAP_INDICATORS, TWTY_BOOL, 0);
    FeederGroup(s, p);
    if (s.uFlags & TWAIN_NATIVEXFER) {
        SetCapOne(s, ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE);
    } else if (SetCapOne(s, ICAP_XFERMECH, TWTY_UINT16, (s.uFlags & kFileAcquire) ? TWSX_FILE : TWSX_MEMORY) !=
               YX_OK) {
        // If memory or file transfer is refused, the session changes to native transfer. The flag
        // is set along with the capability so that s.uFlags agrees with what the source was told.
        s.uFlags |= TWAIN_NATIVEXFER;
        SetCapOne(s, ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE);
    }
    if (p.nFrameWidth >= 0 && p.nFrameHeight >= 0) SetLayout(s, p);
    // Without a callback a single page is requested, whatever nMaxPages says. With one, a negative
    // nMaxPages leaves the source's own count in place.
    if (s.pfnCallback || s.pfnFile) {
        if (p.nMaxPages >= 0) SetCapOne(s, CAP_XFERCOUNT, TWTY_INT16, p.nMaxPages);
    } else {
        SetCapOne(s, CAP_XFERCOUNT, TWTY_INT16, 1);
    }
    if (p.nRes >= 0) SetResolution(s, p.nRes);
    // The pixel type goes before the bit depth, because in TWAIN the depths on offer belong to the
    // current pixel type.
    if (p.nPixelType >= 0) SetPixelType(s, p.nPixelType);
    if (p.nBits >= 0) SetCapOne(s, ICAP_BITDEPTH, TWTY_UINT16, p.nBits);
    if (p.nIntensity != TWAIN_DEFAULT_INTENSITY) SetScaled(s, ICAP_BRIGHTNESS, s.Brightness, p.nIntensity);
    if (p.nContrast != TWAIN_DEFAULT_CONTRAST) SetScaled(s, ICAP_CONTRAST, s.Contrast, p.nContrast);
    if (p.nOrientation != -1) SetCapOne(s, ICAP_ORIENTATION, TWTY_UINT16, p.nOrientation);
}

void NegotiateProps(YorlTwainSession &s, tagTWAINPROPERTIES &p) {
    // Settings the source refuses are put back to their markers in p, so afterwards the record
    // shows what was accepted.
    int32_t *frame[4] = {&p.nFrameLeft, &p.nFrameTop, &p.nFrameWidth, &p.nFrameHeight};
    for (int32_t *f : frame)
        if (*f < 0) *f = -1;
    // The frame stands or falls as a whole: a missing width or height, or a refused layout, resets
    // all four numbers. The short circuit keeps SetLayout from seeing a negative size.
    if (p.nFrameWidth < 0 || p.nFrameHeight < 0 || SetLayout(s, p) != YX_OK)
        for (int32_t *f : frame) *f = -1;
    if (p.nMaxPages < 0 || SetCapOne(s, CAP_XFERCOUNT, TWTY_INT16, p.nMaxPages) != YX_OK) p.nMaxPages = -1;
    if (p.nRes < 0 || SetResolution(s, p.nRes) != YX_OK) p.nRes = -1;
    if (p.nPixelType < 0 || SetPixelType(s, p.nPixelType) != YX_OK) p.nPixelType = -1;
    if (p.nBits < 0 || SetCapOne(s, ICAP_BITDEPTH, TWTY_UINT16, p.nBits) != YX_OK) p.nBits = -1;
    // Values outside the scale are not sent at all and turn into the default marker, as do refused
    // ones.
    if (p.nIntensity < -1000 || p.nIntensity > 1000 || SetScaled(s, ICAP_BRIGHTNESS, s.Brightness, p.nIntensity) != YX_OK)
        p.nIntensity = TWAIN_DEFAULT_INTENSITY;
    if (p.nContrast < -1000 || p.nContrast > 1000 || SetScaled(s, ICAP_CONTRAST, s.Contrast, p.nContrast) != YX_OK)
        p.nContrast = TWAIN_DEFAULT_CONTRAST;
    if (p.nOrientation < 0 || p.nOrientation > 3 ||
        SetCapOne(s, ICAP_ORIENTATION, TWTY_UINT16, p.nOrientation) != YX_OK)
        p.nOrientation = -1;
    FeederGroup(s, p);
}

void ReadBack(YorlTwainSession &s, tagTWAINPROPERTIES &p, UINT uFlags) {
    if (!(uFlags & TWAIN_UPDATE_ALL)) return;
    int32_t v;
    // The duplex ability is refreshed under any update flag. It is read first because the next
    // step relies on it.
    p.nDuplex = GetCapCurrent(s, CAP_DUPLEX, &v) == YX_OK ? v : TWAIN_UNSUPPORTED;
    if (Wanted(uFlags, p.nEnableDuplex == TWAIN_DEFAULT || p.nEnableDuplex == TWAIN_UNSUPPORTED)) {
        // A source that reports no duplex has it disabled, so the second query is spared.
        // Otherwise an unsupported capability sets the marker, while other errors leave the field
        // as it was.
        if (p.nDuplex == 0) {
            p.nEnableDuplex = 0;
        } else {
            const int st = GetCapCurrent(s, CAP_DUPLEXENABLED, &v);
            if (st == YX_OK) p.nEnableDuplex = v;
            else if (st == YX_ERR_TWAIN_BADCAP) p.nEnableDuplex = TWAIN_UNSUPPORTED;
        }
    }
    if (Wanted(uFlags, p.nEnableFeeder == TWAIN_FEEDER_DEFAULT)) {
        const int st = GetCapCurrent(s, CAP_FEEDERENABLED, &v);
        if (st == YX_OK) p.nEnableFeeder = v;
        else if (st == YX_ERR_TWAIN_BADCAP) p.nEnableFeeder = TWAIN_UNSUPPORTED;
    }
    // Has to follow the feeder's read-back, since it goes by the value just refreshed there.
    if (p.nEnableFeeder == 1 && Wanted(uFlags, p.nEnableAutoFeed == TWAIN_AUTOFEED_DEFAULT)) {
        const int st = GetCapCurrent(s, CAP_AUTOFEED, &v);
        if (st == YX_OK) p.nEnableAutoFeed = v;
        else if (st == YX_ERR_TWAIN_BADCAP) p.nEnableAutoFeed = TWAIN_UNSUPPORTED;
    }
    if (Wanted(uFlags, p.nMaxPages < 0) && GetCapCurrent(s, CAP_XFERCOUNT, &v) == YX_OK) p.nMaxPages = v;
    if (Wanted(uFlags, p.nRes < 0) && GetCapCurrent(s, ICAP_XRESOLUTION, &v) == YX_OK) p.nRes = v;
    if (Wanted(uFlags, p.nPixelType < 0) && GetCapCurrent(s, ICAP_PIXELTYPE, &v) == YX_OK && v >= 0 && v <= 3)
        p.nPixelType = v;
    if (Wanted(uFlags, p.nBits < 0) && GetCapCurrent(s, ICAP_BITDEPTH, &v) == YX_OK) p.nBits = v;
    int32_t *frame[4] = {&p.nFrameLeft, &p.nFrameTop, &p.nFrameWidth, &p.nFrameHeight};
    // The frame counts as unset when all four numbers are negative. A left of -1 beside a width of
    // 1000 is a frame that was set, and is read under the "non-defaults" flag.
    const bool allNegative = p.nFrameLeft < 0 && p.nFrameTop < 0 && p.nFrameWidth < 0 && p.nFrameHeight < 0;
    const bool readFrame = allNegative ? (uFlags & TWAIN_UPDATE_DEFAULTS_ONLY) != 0
                                       : (uFlags & TWAIN_UPDATE_NON_DEFAULTS) != 0;
    if (readFrame) {
        TW_IMAGELAYOUT l;
        std::memset(&l, 0xFF, sizeof l);
        if (CallSource(s, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &l) == TWRC_SUCCESS) {
            const int left = InchesToTwips(l.Frame.Left), top = InchesToTwips(l.Frame.Top);
            // The source reports edges, so width and height are differences. With the
            // "non-defaults" flag alone, a negative number in a partly set frame keeps its marker.
            const int got[4] = {left, top, InchesToTwips(l.Frame.Right) - left, InchesToTwips(l.Frame.Bottom) - top};
            for (int i = 0; i < 4; ++i)
                if (allNegative || *frame[i] >= 0 || (uFlags & TWAIN_UPDATE_DEFAULTS_ONLY)) *frame[i] = got[i];
        }
    }
    // ReadRange must succeed before ScaleBack, which needs the limits it stores in s.Brightness.
    // If either read fails the field keeps its value.
    if (Wanted(uFlags, p.nIntensity == TWAIN_DEFAULT_INTENSITY) && ReadRange(s, ICAP_BRIGHTNESS, s.Brightness) == YX_OK &&
        GetCapCurrent(s, ICAP_BRIGHTNESS, &v) == YX_OK)
        p.nIntensity = ScaleBack(s.Brightness, v);
    if (Wanted(uFlags, p.nContrast == TWAIN_DEFAULT_CONTRAST) && ReadRange(s, ICAP_CONTRAST, s.Contrast) == YX_OK &&
        GetCapCurrent(s, ICAP_CONTRAST, &v) == YX_OK)
        p.nContrast = ScaleBack(s.Contrast, v);
    if (Wanted(uFlags, p.nOrientation == -1) && GetCapCurrent(s, ICAP_ORIENTATION, &v) == YX_OK) p.nOrientation = v;
}

} // namespace yx::twain

using namespace yx::twain;

YX_API int Y_TwainGetProps(tagTWAINPROPERTIES *pProps) try {
    YorlTwainThreadData *t = ThreadRecord();
    // A null pointer copies nothing and still answers YX_OK.
    if (pProps) std::memcpy(pProps, &t->Props, sizeof *pProps);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_TwainSetProps(HWND hWnd, tagTWAINPROPERTIES *pProps, UINT uFlags) try {
    YorlTwainThreadData *t = ThreadRecord();
    if (!pProps) {
        // A null record resets the thread's properties without opening the source. The reserved
        // numbers are carried across the reset.
        int32_t reserved[3];
        std::memcpy(reserved, t->Props.nReserved, sizeof reserved);
        DefaultProps(&t->Props);
        std::memcpy(t->Props.nReserved, reserved, sizeof reserved);
        return YX_OK;
    }
    // These checks come before anything is stored or opened, so a rejected record leaves the
    // thread's properties as they were.
    auto scale = [](int v) { return v == 2000 || (v >= -1000 && v <= 1000); };
    if (!scale(pProps->nIntensity) || !scale(pProps->nContrast) ||
        !(pProps->nOrientation == -1 || (pProps->nOrientation >= 0 && pProps->nOrientation <= 3)))
        return YX_ERR_TWAIN_BADVALUE;
    // A quick update stores the record as given, without the source being asked whether it can
    // follow it.
    if (uFlags & TWAIN_QUICK_UPDATE) {
        std::memcpy(&t->Props, pProps, sizeof *pProps);
        return YX_OK;
    }
    YorlTwainSession &s = t->Session;
    BindSession(s, hWnd);
    // Points the session at the caller's record for the negotiation. Each return below sets it
    // back to the thread's record, since the caller's may not outlive this call.
    s.pProps = pProps;
    bool opened = false;
    int status = OpenManager(s, &opened);
    if (status != YX_OK) {
        s.pProps = &t->Props;
        return status;
    }
    status = OpenSource(s);
    if (status != YX_OK) {
        // The manager is closed again only if this call opened it; one that was already open stays
        // so.
        if (opened) CloseManager(s, false);
        s.pProps = &t->Props;
        return status;
    }
    // The list must belong to the source just opened, because ReadCap uses it to filter the
    // queries that follow.
    ReadSupportedCaps(s);
    NegotiateProps(s, *pProps);
    // Stored between negotiation and read-back on purpose: the thread keeps the accepted settings
    // and the markers, while the values read from the source reach the caller's record alone. The
    // source name filled in below is not stored either.
    std::memcpy(&t->Props, pProps, sizeof *pProps);
    ReadBack(s, *pProps, uFlags);
    if (!pProps->szSourceName[0]) CopyText(pProps->szSourceName, s.SourceId.ProductName, 33);
    s.pProps = &t->Props;
    if (!(uFlags & TWAIN_CACHE_SOURCE)) {
        // TWAIN requires the source to be closed before its manager. With TWAIN_CACHE_SOURCE both
        // stay open after this call.
        CloseSource(s);
        CloseManager(s, false);
    }
    return YX_OK;
} YX_CATCH(-1)
