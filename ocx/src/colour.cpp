// Colour members: paint palettes and settings, the bitmap and user palettes,
// colour resolution of the bitmap and of the list, planes, counting, pixels,
// hue-saturation-value, the remap tables and the colour set of the view.
#include "ocx.h"
#include "process_impl.h"

#include <yx/yximgproc.h>

#include <algorithm>
#include <cstring>

namespace yxocx {
namespace {

OLE_COLOR FromQuad(const RGBQUAD &q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }
// A COLORREF holds red in its low byte, an RGBQUAD starts with blue: 0x0000FF, pure red, becomes
// {0, 0, 255, 0}. The reserved byte is left at 0.
RGBQUAD ToQuad(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }
bool ByteIndex(SHORT i) { return i >= 0 && i <= 255; }

} // namespace

// ---- paint settings ----------------------------------------------------------------------------
HRESULT CYorlCtrl::PutPaintSetting(SHORT *slot, SHORT v, SHORT lo, SHORT hi) {
    if (v < lo || v > hi) return InvalidValue();
    // Putting the value already held neither repaints nor marks the control as modified.
    if (*slot == v) return S_OK;
    *slot = v;
    // 0x04 lacks the 0x02 bit, so a paint setting leaves DataChanged alone and fires no Change
    // event.
    MarkChanged(0x04, false);
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::get_PaintPalette(SHORT *p) {
    if (!p) return E_POINTER;
    *p = st.PaintPalette;
    return S_OK;
}
HRESULT CYorlCtrl::put_PaintPalette(SHORT v) { return PutPaintSetting(&st.PaintPalette, v, 0, 3); }
HRESULT CYorlCtrl::get_ForePalette(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.ForePalette;
    return S_OK;
}
// Any non-zero input is stored as VARIANT_TRUE, so 1 becomes -1. Unlike PutPaintSetting there is
// no test for an equal value: each put marks a change.
HRESULT CYorlCtrl::put_ForePalette(VARIANT_BOOL v) {
    st.ForePalette = v ? VARIANT_TRUE : VARIANT_FALSE;
    MarkChanged(0x04, false);
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::get_PaintContrast(SHORT *p) {
    if (!p) return E_POINTER;
    *p = st.PaintContrast;
    return S_OK;
}
HRESULT CYorlCtrl::put_PaintContrast(SHORT v) { return PutPaintSetting(&st.PaintContrast, v, -1000, 1000); }
HRESULT CYorlCtrl::get_PaintIntensity(SHORT *p) {
    if (!p) return E_POINTER;
    *p = st.PaintIntensity;
    return S_OK;
}
HRESULT CYorlCtrl::put_PaintIntensity(SHORT v) { return PutPaintSetting(&st.PaintIntensity, v, -1000, 1000); }

// ---- palettes ------------------------------------------------------------------------------------
HRESULT CYorlCtrl::get_BitmapPalette(SHORT iIndex, OLE_COLOR *p) {
    if (!p) return E_POINTER;
    *p = 0;
    SHORT code = 0;
    if (!Allocated()) return ReportStatus(-2, true, false, &code);
    RGBQUAD q{};
    // iIndex is not checked here; the toolkit's status decides, and *p stays 0 unless that status
    // is 1.
    const int status = Y_GetBitmapColors(m_bitmap, iIndex, 1, &q);
    if (status == 1) *p = FromQuad(q);
    return ReportStatus(status, false, false, &code);
}
HRESULT CYorlCtrl::put_BitmapPalette(SHORT iIndex, OLE_COLOR v) {
    SHORT code = 0;
    int status = CheckBitmap(false);
    if (status == 1) {
        const RGBQUAD q = ToQuad(Rgb(v));
        status = Y_PutBitmapColors(m_bitmap, iIndex, 1, &q);
        // 0x06 includes 0x02: the palette belongs to the picture, so changing an entry counts as
        // an edit and fires Change.
        MarkChanged(0x06, false);
    }
    return ReportStatus(status, false, false, &code);
}
HRESULT CYorlCtrl::get_UserPalette(SHORT iIndex, OLE_COLOR *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    SHORT code = 0;
    if (!ByteIndex(iIndex)) return ReportStatus(-13, false, false, &code);
    *p = FromQuad(m_proc.userPalette[iIndex]);
    return S_OK;
}
// Only fills the table. The image changes when ColorRes or ColorResList is later called with
// iPalette 16, which passes these entries on.
HRESULT CYorlCtrl::put_UserPalette(SHORT iIndex, OLE_COLOR v) {
    SHORT code = 0;
    if (!ByteIndex(iIndex)) return ReportStatus(-13, false, false, &code);
    m_proc.userPalette[iIndex] = ToQuad(Rgb(v));
    return S_OK;
}
HRESULT CYorlCtrl::GetPalette(OLE_HANDLE hDC, OLE_HANDLE *pResult) {
    if (!pResult) return E_POINTER;
    *pResult = 0;
    SHORT code = 0;
    if (!Allocated()) return ReportStatus(-2, true, false, &code);
    // RestorePaintSettings has to follow on every path; an early return added between the two
    // calls would skip it.
    ApplyPaintSettings();
    HPALETTE pal = Y_CreatePaintPalette(reinterpret_cast<HDC>(static_cast<uintptr_t>(static_cast<uint32_t>(hDC))),
                                        m_bitmap);
    RestorePaintSettings();
    *pResult = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(pal));
    return S_OK;
}

// ---- colour resolution ---------------------------------------------------------------------------
int CYorlCtrl::ColorResRows(struct_YORL_Bitmap *, uint8_t *, uint32_t rows, void *user) {
    // user is the control that ColorRes passed as its last argument; the callback gets at the
    // running counters through it.
    auto *c = static_cast<CYorlCtrl *>(user);
    ProcessState &ps = c->m_proc;
    ps.rows += static_cast<int>(rows);
    const int height = std::max(1, c->m_bitmap->nHeight);
    // MulDiv rounds to nearest: 10 rows of 400 give 2.5, reported as 3. The height was raised to
    // at least 1 so that the divisor is not zero.
    const int percent = MulDiv(ps.rows, 100, height);
    // An event goes out only when the whole percent moves. With 4000 rows coming singly, rows 1 to
    // 19 all give 0 and only the first fires; lastPercent starts at -1 so that this 0 counts as
    // new.
    if (percent == ps.lastPercent) return 1;
    ps.lastPercent = percent;
    if (!c->EventsFrozen()) _DYorlEventsFire::ProgressStatus(c->Events(), static_cast<SHORT>(percent));
    // Asked again after the event: if EnableProgress has become false by now, for instance through
    // the handler, the answer is -100, the code ColorResList keeps as cancelled.
    return c->EnableProgress() ? 1 : -100;
}

namespace {
// Palette goes into the low word, dither into the high word: palette 16 with dither 2 gives
// 0x00020010. The USHORT cast keeps a negative palette from spilling into the dither half; -1 adds
// only 0xFFFF.
uint32_t OptionWord(SHORT palette, SHORT dither) {
    return (static_cast<uint32_t>(static_cast<int>(dither)) << 16) + static_cast<USHORT>(palette);
}
} // namespace

HRESULT CYorlCtrl::ColorRes(SHORT iBitsPerPixel, SHORT iPalette, SHORT iDither, SHORT iColors, SHORT *pResult) {
    // A progress handler may call back into the control, so a second conversion is refused while
    // one is running.
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    int status = CheckBitmap(false);
    if (status == 1) {
        // Both counters must be reset before each run, since ColorResRows only adds to rows.
        m_proc.rows = 0, m_proc.lastPercent = -1;
        const bool rowsReported = EnableProgress();
        status = RunGuarded(nullptr, true, true, [&](struct_YORL_Bitmap *b) {
            // only the plain user-palette choice hands the user palette over
            return Y_ColorResBitmap(b, b, iBitsPerPixel, OptionWord(iPalette, iDither),
                                    iPalette == 16 ? m_proc.userPalette : nullptr, nullptr, iColors,
                                    rowsReported ? &CYorlCtrl::ColorResRows : nullptr, this);
        });
        MarkChanged(0x06, false);
    }
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::ColorResList(SHORT iBitsPerPixel, SHORT iPalette, SHORT iDither, SHORT iColors, SHORT *pResult) {
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    int status = CheckBitmap(false);
    if (status == 1) {
        // The engine converts the list, not the control's record, so changes still held in the
        // record have to reach the list first.
        Sync();
        m_proc.rows = 0, m_proc.lastPercent = -1;
        status = RunGuarded(&CYorlCtrl::ProgressCallback, false, false, [&](struct_YORL_Bitmap *) {
            return Y_ColorResBitmapList(m_list, iBitsPerPixel, OptionWord(iPalette, iDither),
                                        iPalette == 16 ? m_proc.userPalette : nullptr, nullptr, iColors);
        });
        if (status == 1) {
            ReReadBitmap();
            // The background is carried over as a colour, and the old palette must be read before
            // the code below overwrites it. A top byte of 1 marks a palette index: 0x01000005 at 8
            // bits selects palette[5]. The mask keeps the index inside the palette, so at 4 bits
            // 0x01000015 also gives 5.
            COLORREF back = static_cast<COLORREF>(m_anim.background);
            if (m_anim.bits >= 1 && m_anim.bits <= 8 && (back >> 24) == 1)
                back = FromQuad(m_anim.palette[(back & 0xFFFFFF) & ((1u << m_anim.bits) - 1)]);
            m_anim.background = static_cast<int>(Y_TranslateBitmapColor(m_bitmap, nullptr, back));
            m_anim.bits = m_bitmap->nBitsPerPixel;
            // Clears entries that a smaller new palette would leave behind, and the whole table
            // above 8 bits.
            std::memset(m_anim.palette, 0, sizeof m_anim.palette);
            if (m_anim.bits <= 8) Y_GetBitmapColors(m_bitmap, 0, 1 << m_anim.bits, m_anim.palette);
        }
        // no backup of a whole list is kept: a list cancelled half way is
        // reported as cancelled, not as converted
        const int ended = EndProgress(status, false);
        status = status == -100 ? -100 : ended;
        // Done after a failure or a cancel as well, when some items may already be converted.
        ReReadBitmap();
        MarkChanged(0x06, false);
    }
    return ReportStatus(status, false, false, pResult);
}

// ---- planes ---------------------------------------------------------------------------------------
HRESULT CYorlCtrl::ColorSeparate(LONG iFlags, SHORT *pResult) {
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    int status = CheckBitmap(false);
    if (status == 1) {
        // Old planes go before the new ones are made, and a failed run frees what it had produced,
        // so no run leaves planes of an earlier one behind.
        m_proc.FreePlanes();
        status = RunGuarded(&CYorlCtrl::ProgressCallback, true, true, [&](struct_YORL_Bitmap *b) {
            return Y_ColorSeparateBitmap(b, m_proc.plane, static_cast<uint32_t>(iFlags));
        });
        if (status != 1) m_proc.FreePlanes();
    }
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::ColorMerge(LONG iFlags, SHORT *pResult) {
    if (m_proc.running) return ReportStatus(-16, false, false, pResult);
    int status = 1;
    // Tested before EmptyBitmap, so a refusal with -2 leaves image and list as they were.
    if (m_getBitmapDCs) {
        status = -2;
    } else {
        // The merge fills an emptied record, and the old picture is gone even if it fails.
        // EmptyBitmap has also dropped the list, so AfterNewBitmap starts a new one-item list when
        // the merge delivered an image.
        EmptyBitmap();
        status = RunGuarded(&CYorlCtrl::ProgressCallback, false, false, [&](struct_YORL_Bitmap *b) {
            return Y_ColorMergeBitmap(b, m_proc.plane, static_cast<uint32_t>(iFlags));
        });
        status = EndProgress(status, false);
        AfterNewBitmap(false);
    }
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::get_ColorPlanes(SHORT iIndex, OLE_HANDLE *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    SHORT code = 0;
    if (iIndex < 0 || iIndex > 3) return ReportStatus(-13, false, false, &code);
    // The caller gets the global memory handle of the plane's record, not the locked pointer. A
    // plane without flag 1 gives 0 with S_OK.
    if (m_proc.plane[iIndex] && (m_proc.plane[iIndex]->uFlags & 1))
        *p = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(m_proc.planeMem[iIndex]));
    return S_OK;
}
HRESULT CYorlCtrl::put_ColorPlanes(SHORT iIndex, OLE_HANDLE v) {
    SHORT code = 0;
    if (iIndex < 0 || iIndex > 3 || !m_proc.plane[iIndex]) return ReportStatus(-13, false, false, &code);
    struct_YORL_Bitmap *plane = m_proc.plane[iIndex];
    yxcom::HandOverView view;
    struct_YORL_Bitmap *src = v ? LockHanded(v, &view) : nullptr;
    // the plane's own handle: it stays as it is
    if (src == plane) return S_OK;
    // Freed only after src has been resolved and compared with the plane; the other way round,
    // handing a plane its own handle would destroy it before the copy. The re-init leaves an empty
    // plane if v is 0 or the copy fails.
    Y_FreeBitmap(plane);
    Y_InitBitmap(plane, 0, 0, 0);
    if (!v) return S_OK;
    // only a block or record the toolkit handed out is taken for a bitmap
    const int status = src ? Y_CopyBitmap(plane, src) : -13;
    return ReportStatus(status, false, false, &code);
}

// ---- counting and pixels -------------------------------------------------------------------------
HRESULT CYorlCtrl::GetColorCount(LONG *pResult) {
    if (!pResult) return E_POINTER;
    *pResult = 0;
    uint32_t count = 0;
    SHORT code = 0;
    // Flags are 0 where the remaps pass 0x06, as counting changes nothing in the picture. The
    // result stays 0 unless code comes back as 0.
    const HRESULT hr = RunProcess(0, false, &code, [&](struct_YORL_Bitmap *b) { return Y_GetBitmapColorCount(b, &count); });
    if (code == 0) *pResult = static_cast<LONG>(count);
    return hr;
}

HRESULT CYorlCtrl::get_IsGrayscale(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    // No image is no error here: the property reads 0 with S_OK.
    if (CheckBitmap(false) == 1) *p = static_cast<SHORT>(Y_IsGrayScaleBitmap(m_bitmap));
    return S_OK;
}

HRESULT CYorlCtrl::get_Pixel(FLOAT x, FLOAT y, OLE_COLOR *p) {
    if (!p) return E_POINTER;
    // Scale units become pixels, and Y_PointToBitmap turns those into image coordinates. The
    // toolkit takes row before column, hence py before px. With no image the caller gets
    // 0x80000000, which cannot be mistaken for black.
    int px = ScaleToPixels(x, false, false), py = ScaleToPixels(y, false, true);
    *p = 0x80000000u;
    if (!Allocated()) return S_OK;
    Y_PointToBitmap(m_bitmap, 0, &px, &py);
    *p = Y_GetPixelColor(m_bitmap, py, px);
    return S_OK;
}
HRESULT CYorlCtrl::put_Pixel(FLOAT x, FLOAT y, OLE_COLOR v) {
    int px = ScaleToPixels(x, false, false), py = ScaleToPixels(y, false, true);
    SHORT code = 0;
    if (!Allocated()) return ReportStatus(-2, false, false, &code);
    Y_PointToBitmap(m_bitmap, 0, &px, &py);
    // a 16-bit gray level goes through as it is
    const uint32_t colour = (v & 0x04000000u) ? v : Rgb(v);
    Y_PutPixelColor(m_bitmap, py, px, colour);
    MarkChanged(0x02, false);
    return S_OK;
}

// ---- hue, saturation, value ----------------------------------------------------------------------
HRESULT CYorlCtrl::HSV_HfromRGB(OLE_COLOR cr, SHORT *pResult) {
    // Y_RGBtoHSV packs hue, saturation and value into bytes 0, 1 and 2, so 0x00FF8040 reads as hue
    // 64, saturation 128, value 255. Hue thus runs from 0 to 255, not in degrees.
    if (!pResult) return E_POINTER;
    *pResult = static_cast<SHORT>(Y_RGBtoHSV(Rgb(cr)) & 0xFF);
    return S_OK;
}
HRESULT CYorlCtrl::HSV_SfromRGB(OLE_COLOR cr, SHORT *pResult) {
    if (!pResult) return E_POINTER;
    *pResult = static_cast<SHORT>((Y_RGBtoHSV(Rgb(cr)) >> 8) & 0xFF);
    return S_OK;
}
HRESULT CYorlCtrl::HSV_VfromRGB(OLE_COLOR cr, SHORT *pResult) {
    if (!pResult) return E_POINTER;
    *pResult = static_cast<SHORT>((Y_RGBtoHSV(Rgb(cr)) >> 16) & 0xFF);
    return S_OK;
}
HRESULT CYorlCtrl::RGBfromHSV(SHORT nH, SHORT nS, SHORT nV, OLE_COLOR *pResult) {
    if (!pResult) return E_POINTER;
    *pResult = 0;
    SHORT code = 0;
    // Checked first, because a part above 255 would carry into the next byte. The packing mirrors
    // the readers above: 64 + 128 * 256 + 255 * 65536 = 0xFF8040.
    if (!ByteIndex(nH) || !ByteIndex(nS) || !ByteIndex(nV)) return ReportStatus(-13, false, false, &code);
    *pResult = Y_HSVtoRGB(static_cast<uint32_t>(nH) + static_cast<uint32_t>(nS) * 256 + static_cast<uint32_t>(nV) * 65536);
    return S_OK;
}

// ---- remap tables ---------------------------------------------------------------------------------
HRESULT CYorlCtrl::TableGet(uint8_t *table, SHORT iIndex, SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    SHORT code = 0;
    if (!ByteIndex(iIndex)) return ReportStatus(-13, false, false, &code);
    *p = table[iIndex];
    return S_OK;
}
// Keeps the low byte only: 300 is stored as 44, -1 as 255. Filling a table leaves the picture
// alone; RemapIntensity and RemapHue apply the tables.
HRESULT CYorlCtrl::TablePut(uint8_t *table, SHORT iIndex, SHORT v) {
    SHORT code = 0;
    if (!ByteIndex(iIndex)) return ReportStatus(-13, false, false, &code);
    table[iIndex] = static_cast<uint8_t>(v & 0xFF);
    return S_OK;
}
HRESULT CYorlCtrl::get_RemapTable(SHORT i, SHORT *p) { return TableGet(m_proc.remap, i, p); }
HRESULT CYorlCtrl::put_RemapTable(SHORT i, SHORT v) { return TablePut(m_proc.remap, i, v); }
HRESULT CYorlCtrl::get_MaskTable(SHORT i, SHORT *p) { return TableGet(m_proc.mask, i, p); }
HRESULT CYorlCtrl::put_MaskTable(SHORT i, SHORT v) { return TablePut(m_proc.mask, i, v); }
HRESULT CYorlCtrl::get_HTable(SHORT i, SHORT *p) { return TableGet(m_proc.hue, i, p); }
HRESULT CYorlCtrl::put_HTable(SHORT i, SHORT v) { return TablePut(m_proc.hue, i, v); }
HRESULT CYorlCtrl::get_STable(SHORT i, SHORT *p) { return TableGet(m_proc.saturation, i, p); }
HRESULT CYorlCtrl::put_STable(SHORT i, SHORT v) { return TablePut(m_proc.saturation, i, v); }
HRESULT CYorlCtrl::get_VTable(SHORT i, SHORT *p) { return TableGet(m_proc.value, i, p); }
HRESULT CYorlCtrl::put_VTable(SHORT i, SHORT v) { return TablePut(m_proc.value, i, v); }

HRESULT CYorlCtrl::RemapIntensity(SHORT iChannel, SHORT *pResult) {
    return RunProcess(0x06, true, pResult, [&](struct_YORL_Bitmap *b) {
        return Y_RemapBitmapIntensity(b, m_proc.remap, static_cast<uint32_t>(static_cast<int>(iChannel)));
    });
}

HRESULT CYorlCtrl::RemapHue(VARIANT_BOOL bUseMaskTable, VARIANT_BOOL bUseHTable, VARIANT_BOOL bUseSTable,
                            VARIANT_BOOL bUseVTable, SHORT *pResult) {
    // A table whose switch is off goes in as null; its contents are kept for a later call.
    return RunProcess(0x06, true, pResult, [&](struct_YORL_Bitmap *b) {
        return Y_RemapBitmapHue(b, bUseMaskTable ? m_proc.mask : nullptr, bUseHTable ? m_proc.hue : nullptr,
                                bUseSTable ? m_proc.saturation : nullptr, bUseVTable ? m_proc.value : nullptr);
    });
}

// ---- the colour set the container realises for the view -----------------------------------------
HRESULT CYorlCtrl::GetColorSet(DWORD, LONG, void *, DVTARGETDEVICE *, HDC, LOGPALETTE **ppColorSet) {
    if (!ppColorSet) return E_POINTER;
    *ppColorSet = nullptr;
    // With a null buffer GetPaletteEntries only returns the number of entries.
    const UINT n = m_core.palette ? GetPaletteEntries(m_core.palette, 0, 0, nullptr) : 256;
    // COM task memory, since the caller frees the set with CoTaskMemFree. The 8 bytes of
    // LOGPALETTE already include one entry, so 256 entries get 1032 bytes with room for one to
    // spare.
    auto *lp = static_cast<LOGPALETTE *>(CoTaskMemAlloc(n * 4 + 8));
    if (!lp) return S_FALSE;
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(n);
    if (m_core.palette) {
        GetPaletteEntries(m_core.palette, 0, n, lp->palPalEntry);
    } else {
        RGBQUAD fixed[256] = {};
        Y_GetFixedPalette(fixed, 8);
        // Copied field by field: RGBQUAD starts with blue, PALETTEENTRY with red.
        for (UINT i = 0; i < n; ++i)
            lp->palPalEntry[i] = PALETTEENTRY{fixed[i].rgbRed, fixed[i].rgbGreen, fixed[i].rgbBlue, 0};
    }
    *ppColorSet = lp;
    return S_OK;
}

} // namespace yxocx
