// Saving: the save options, Save with its page modes, the save at an offset
// of a file, stamps, page deletion, the save options' properties and the
// image server's bitmap.
#include "ocx.h"

#include "fileio.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace yxocx {
namespace {


std::string Ansi(BSTR s) { return yxcom::AnsiText(s); }
bool Turned(int vp) { return yxcom::TurnedPerspective(vp); }
bool KeepsPerspective(int format) { return yxcom::KeepsPerspective(format); }

} // namespace

void CYorlCtrl::PrepareSaveOptions(_SAVEFILEOPTION *opts, LONG page, SHORT modify, bool animated, int bits) {
    yxcom::SaveSettings s;
    s.page = page;
    s.passes = Fx().progressivePasses;
    s.interlaced = io.saveInterlaced != 0;
    s.lsb = io.saveLSB != 0;
    s.pad4 = io.savePad4 != 0;
    s.pageNumberTag = io.savePageNumberTag != 0;
    s.ifd = io.saveIFD;
    yxcom::BuildSaveOptions(opts, s, modify);
    uint32_t flags = opts->Flags;
    // the annotations waiting to go into the file, or none
    uint32_t annSize = 0;
    if (HGLOBAL ann = AnnTagBlock(&annSize)) {
        const void *p = GlobalLock(ann);
        Y_SetTag(32932, 1, annSize, p);
        GlobalUnlock(ann);
    } else {
        Y_SetTag(32932, 0, 0, nullptr); // type 0 takes the tag out
    }
    if (animated) {
        if (bits == m_anim.bits) {
            if (bits <= 8) {
                std::memcpy(opts->Palette, m_anim.palette, sizeof opts->Palette);
                flags |= 0x8;
            }
            flags |= 0x4;
            opts->BackgroundColor = static_cast<COLORREF>(m_anim.background);
        } else if (bits <= 8 && ((static_cast<uint32_t>(m_anim.background) >> 24) & 0xFF) == 1) {
            const uint32_t index = static_cast<uint32_t>(m_anim.background) & ((1u << std::max(bits, 1)) - 1) & 0xFF;
            const RGBQUAD q = m_anim.palette[index];
            opts->BackgroundColor = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
        opts->LogicalWidth = m_anim.width;
        opts->LogicalHeight = m_anim.height;
        if (Fx().loop) {
            flags |= 0x20;
            opts->LoopCount = 0; // for ever
        } else {
            flags &= ~0x20u;
        }
    } else {
        flags &= ~(0x4u | 0x8u | 0x20u);
        opts->LogicalWidth = opts->LogicalHeight = 0;
    }
    opts->Flags = flags;
    SHORT count = st.SaveResolutionCount;
    if (count < 0 || count > 29) count = 0;
    count = static_cast<SHORT>(std::min<size_t>(count, io.saveRes.size()));
    Y_SetSaveResolution(static_cast<uint32_t>(count), count ? io.saveRes.data() : nullptr);
}

int CYorlCtrl::SaveProgressCallback(struct_YORL_Bitmap *bitmap, void *buffer, uint32_t row, uint32_t rows, void *user) {
    auto *c = static_cast<CYorlCtrl *>(user);
    if (!c || !bitmap || !buffer) return 0;
    const uint64_t bytes = uint64_t(rows) * static_cast<uint32_t>(bitmap->nBytesPerLine);
    if (bytes > UINT32_MAX) return 0;
    const int got = Y_GetBitmapRow(bitmap, buffer, static_cast<int>(row), static_cast<uint32_t>(bytes));
    if (got < 0 || static_cast<uint64_t>(got) < bytes) return 0;
    c->io.saveRows += rows;
    const uint32_t h = bitmap->nHeight > 0 ? static_cast<uint32_t>(bitmap->nHeight) : 1;
    const int percent = static_cast<int>(std::min<uint64_t>(100, uint64_t(c->io.saveRows) * 100 / h));
    if (percent != c->io.saveLastPercent) {
        c->io.saveLastPercent = percent;
        if (!c->EventsFrozen()) _DYorlEventsFire::ProgressStatus(c->Events(), static_cast<SHORT>(percent));
    }
    return c->EnableProgress() ? 1 : -100;
}

int CYorlCtrl::ProgressSave(const char *name, int format, int bits, int quality, _SAVEFILEOPTION *opts) {
    struct_YORL_Bitmap copy{};
    struct_YORL_Bitmap *bmp = m_bitmap;
    int status = 1;
    if (Turned(bmp->nViewPerspective) && !KeepsPerspective(format)) {
        // a copy in the normal orientation: the control's own bitmap keeps its view
        status = Y_ChangeBitmapViewPerspective(&copy, bmp, 0);
        if (status != 1) return status;
        bmp = &copy;
    }
    if (format == FILE_MAC && (bmp->nWidth != 576 || bmp->nHeight != 720)) {
        if (bmp != &copy) {
            status = Y_CopyBitmap(&copy, bmp);
            if (status != 1) return status;
            bmp = &copy;
        }
        status = Y_SizeBitmap(&copy, 576, 720, 1);
        if (status != 1) {
            Y_FreeBitmap(&copy);
            return status;
        }
    }
    Y_AccessBitmap(bmp);
    if (io.offsetFile != -1) {
        status = Y_SaveFileOffset(io.offsetFile, io.offsetBegin, &io.fileSizeWritten, bmp, format, bits, quality, 2,
                                  nullptr, nullptr, opts);
    } else {
        const uint32_t palette = (bits == bmp->nBitsPerPixel || bits > 4) ? SAVE_OPTIMIZED_PALETTE : SAVE_FIXED_PALETTE;
        status = Y_SaveFile(name, bmp, format, bits, quality, palette, SaveProgressCallback, this, opts);
    }
    Y_ReleaseBitmap(bmp);
    if (bmp == &copy) Y_FreeBitmap(&copy);
    return status;
}

// ---- Save ---------------------------------------------------------------------------------------
HRESULT CYorlCtrl::Save(BSTR pszName, SHORT iFormat, SHORT iBitsPerPixel, SHORT iQuality, SHORT iModify,
                        SHORT *pResult) {
    int status = CheckBitmap(false);
    if (status == 1) {
        BeginProgress(nullptr, false);
        uint32_t count = 0;
        if (m_list) Y_GetBitmapListCount(m_list, &count);
        const bool multi = iFormat == FILE_GIF && count > 1;
        _SAVEFILEOPTION opts{};
        PrepareSaveOptions(&opts, st.SavePage, iModify, multi, iBitsPerPixel);
        io.saveRows = 0;
        io.saveLastPercent = -1;
        const std::string name = Ansi(pszName);
        if (multi) {
            if (!m_playing && Allocated()) Y_SetBitmapListItem(m_list, m_listIndex, m_bitmap);
            status = Y_SaveBitmapList(name.c_str(), m_list, iFormat, iBitsPerPixel, iQuality, &opts);
        } else if (EnableProgress()) {
            status = ProgressSave(name.c_str(), iFormat, iBitsPerPixel, iQuality, &opts);
        } else {
            status = Y_SaveBitmap(name.c_str(), m_bitmap, iFormat, iBitsPerPixel, iQuality, &opts);
        }
        status = EndProgress(status, false);
    }
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::SaveOffset(BSTR pszName, LONG iOffsetBegin, SHORT iFormat, SHORT iBitsPerPixel, SHORT iQuality,
                              SHORT iModify, SHORT *pResult) {
    if (iOffsetBegin < 0) return ReportStatus(-13, false, false, pResult);
    const std::string name = Ansi(pszName);
    // read-write, binary, not truncated: the bytes before the offset stay. The
    // file is created only when it is not there (the open maps create to
    // create-always, which would empty it).
    YFILE file = Y_RedirectedOpen(name.c_str(), Y_O_RDWR | Y_O_BINARY, 0x80);
    if (file == -1) file = Y_RedirectedOpen(name.c_str(), Y_O_RDWR | Y_O_CREAT | Y_O_BINARY, 0x80);
    if (file == -1) return ReportStatus(-10, false, false, pResult);
    int status = CheckBitmap(false);
    if (status == 1) {
        BeginProgress(nullptr, false);
        _SAVEFILEOPTION opts{};
        PrepareSaveOptions(&opts, st.SavePage, iModify, false, iBitsPerPixel);
        io.offsetFile = file;
        io.offsetBegin = iOffsetBegin;
        io.fileSizeWritten = 0;
        if (EnableProgress())
            status = ProgressSave(name.c_str(), iFormat, iBitsPerPixel, iQuality, &opts);
        else
            status = Y_SaveFileOffset(file, iOffsetBegin, &io.fileSizeWritten, m_bitmap, iFormat, iBitsPerPixel,
                                      iQuality, 2, nullptr, nullptr, &opts);
        status = EndProgress(status, false);
    }
    Y_RedirectedClose(file);
    io.offsetFile = -1;
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::SaveWithStamp(BSTR pszName, SHORT iFormat, SHORT iBitsPerPixel, SHORT iQuality, FLOAT fStampWidth,
                                 FLOAT fStampHeight, SHORT iStampBits, SHORT *pResult) {
    if (!yxcom::TakesStamp(iFormat)) return ReportStatus(-16, false, false, pResult);
    int status = CheckBitmap(false);
    if (status == 1) {
        _SAVEFILEOPTION opts{};
        yxcom::BuildStampOptions(&opts, ScaleToPixels(fStampWidth, true, false), ScaleToPixels(fStampHeight, true, true),
                                 iStampBits);
        BeginProgress(nullptr, false);
        io.saveRows = 0;
        io.saveLastPercent = -1;
        const std::string name = Ansi(pszName);
        if (EnableProgress())
            status = ProgressSave(name.c_str(), iFormat, iBitsPerPixel, iQuality, &opts);
        else
            status = Y_SaveBitmap(name.c_str(), m_bitmap, iFormat, iBitsPerPixel, iQuality, &opts);
        status = EndProgress(status, false);
    }
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::DeletePage(BSTR pszName, LONG lPage, SHORT *pResult) {
    _SAVEFILEOPTION opts{};
    PrepareSaveOptions(&opts, lPage, 2, false, 0);
    const std::string name = Ansi(pszName);
    return ReportStatus(Y_DeletePage(name.c_str(), lPage, 0, &opts), false, false, pResult);
}

// ---- the save options' properties -----------------------------------------------------------------
HRESULT CYorlCtrl::get_SavePage(LONG *p) {
    if (!p) return E_POINTER;
    *p = st.SavePage;
    return S_OK;
}
HRESULT CYorlCtrl::put_SavePage(LONG v) {
    st.SavePage = v;
    return S_OK;
}
#define YX_SAVE_BOOL(Name, slot)                                                                             \
    HRESULT CYorlCtrl::get_##Name(VARIANT_BOOL *p) {                                                        \
        if (!p) return E_POINTER;                                                                           \
        if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;                                              \
        *p = slot;                                                                                          \
        return S_OK;                                                                                        \
    }
YX_SAVE_BOOL(SaveInterlaced, io.saveInterlaced)
YX_SAVE_BOOL(SaveLSB, io.saveLSB)
YX_SAVE_BOOL(SavePad4, io.savePad4)
YX_SAVE_BOOL(SavePageNumberTag, io.savePageNumberTag)
#undef YX_SAVE_BOOL
HRESULT CYorlCtrl::put_SaveInterlaced(VARIANT_BOOL v) {
    io.saveInterlaced = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlCtrl::put_SaveLSB(VARIANT_BOOL v) {
    io.saveLSB = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::put_SavePad4(VARIANT_BOOL v) {
    io.savePad4 = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::put_SavePageNumberTag(VARIANT_BOOL v) {
    const VARIANT_BOOL b = v ? VARIANT_TRUE : VARIANT_FALSE;
    if (b != io.savePageNumberTag) SetModified();
    io.savePageNumberTag = b;
    return S_OK;
}
HRESULT CYorlCtrl::get_SaveIFD(LONG *p) {
    if (!p) return E_POINTER;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = io.saveIFD;
    return S_OK;
}
HRESULT CYorlCtrl::put_SaveIFD(LONG v) {
    io.saveIFD = v;
    return S_OK;
}
HRESULT CYorlCtrl::get_FileSizeWritten(LONG *p) {
    if (!p) return E_POINTER;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = io.fileSizeWritten;
    return S_OK;
}
HRESULT CYorlCtrl::get_SaveResolutionCount(SHORT *p) {
    if (!p) return E_POINTER;
    *p = st.SaveResolutionCount;
    return S_OK;
}
HRESULT CYorlCtrl::put_SaveResolutionCount(SHORT v) {
    if (v < 0) return InvalidValue();
    if (static_cast<size_t>(v) > io.saveRes.size()) io.saveRes.resize(static_cast<size_t>(v), DIMENSION{0, 0});
    st.SaveResolutionCount = v;
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::get_SaveResolutionWidth(SHORT i, FLOAT *p) {
    if (!p) return E_POINTER;
    if (i < 0 || i >= st.SaveResolutionCount || static_cast<size_t>(i) >= io.saveRes.size()) return InvalidIndex();
    *p = static_cast<FLOAT>(PixelsToScale(io.saveRes[i].nWidth, true, false));
    return S_OK;
}
HRESULT CYorlCtrl::put_SaveResolutionWidth(SHORT i, FLOAT v) {
    if (i < 0 || i >= st.SaveResolutionCount || static_cast<size_t>(i) >= io.saveRes.size()) return InvalidIndex();
    io.saveRes[i].nWidth = ScaleToPixels(v, true, false);
    return S_OK;
}
HRESULT CYorlCtrl::get_SaveResolutionHeight(SHORT i, FLOAT *p) {
    if (!p) return E_POINTER;
    if (i < 0 || i >= st.SaveResolutionCount || static_cast<size_t>(i) >= io.saveRes.size()) return InvalidIndex();
    *p = static_cast<FLOAT>(PixelsToScale(io.saveRes[i].nHeight, true, true));
    return S_OK;
}
HRESULT CYorlCtrl::put_SaveResolutionHeight(SHORT i, FLOAT v) {
    if (i < 0 || i >= st.SaveResolutionCount || static_cast<size_t>(i) >= io.saveRes.size()) return InvalidIndex();
    io.saveRes[i].nHeight = ScaleToPixels(v, true, true);
    return S_OK;
}

// ---- the image server ---------------------------------------------------------------------------
HRESULT CYorlCtrl::SetServerBitmap(LONG pServer, SHORT *pResult) {
    IUnknown *unk = pServer ? YxComTokenLookup(pServer) : nullptr;
    int status = unk ? CheckBitmap(false) : -13;
    if (status == 1) {
        _SAVEFILEOPTION opts{};
        PrepareSaveOptions(&opts, st.SavePage, 0, false, 24);
        status = yxcom::WriteServerBitmap(unk, m_bitmap, &opts);
    }
    if (unk) unk->Release();
    return ReportStatus(status, false, false, pResult);
}

} // namespace yxocx
