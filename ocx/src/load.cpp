// Loading: the shared preparation and end of every load, the row callback
// that collects pages, the page commit, Load, file information, the
// load-information protocol, resolutions, filters, the option properties,
// the bitmap data path and the image server's bitmap.
#include "ocx.h"

#include "fileio.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace yxocx {
namespace {


std::string Ansi(BSTR s) { return yxcom::AnsiText(s); }

bool Turned(int vp) { return yxcom::TurnedPerspective(vp); }

} // namespace

IoState::IoState() : db(std::make_unique<Dynaset>()) {
    for (int i = 0; i < 256; ++i)
        liPalette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
}
IoState::~IoState() = default;

// ---- shared steps ------------------------------------------------------------------------
void CYorlCtrl::PrepareLoad(_LOADFILEOPTION *opts, LONG firstPage, LONG pageLimit, bool withInfo) {
    EmptyBitmap();
    io.pagesDelivered = 0;
    io.pageLimit = pageLimit;
    io.loading = true;
    io.pagePending = false;
    io.animated = false;
    io.lastPercent = -1;
    io.pageLines = 0;
    SetLoading(true);
    if (m_loadTarget) Y_InitBitmap(m_loadTarget, 0, 0, 0);
    Y_GetDefaultLoadFileOption(opts);
    opts->PageNumber = firstPage;
    if (st.PaintWhileLoad) opts->Passes = Fx().progressivePasses;
    if (st.LoadUseViewPerspective) opts->Flags |= LOADFILEOPTION_KEEP_PERSPECTIVE;
    else opts->Flags &= ~LOADFILEOPTION_KEEP_PERSPECTIVE;
    Y_SetPCDResolution(io.pcdRes);
    Y_SetWMFResolution(st.WMFResolution);
    Y_SetPDFOptions(&m_pdf);
    Y_2DSetViewport(st.RasterizeViewportWidth, st.RasterizeViewportHeight);
    Y_2DSetViewMode(st.RasterizeViewMode);
    if (withInfo && !io.infoInstalled) {
        io.savedInfoUser = nullptr;
        io.savedInfoCallback = Y_SetLoadInfoCallback(LoadInfoCallback, this);
        io.infoInstalled = true;
    }
    if (io.loadIFD > 7) {
        opts->Flags |= LOADFILEOPTION_IFD;
        opts->IFD = static_cast<uint32_t>(io.loadIFD);
    }
}

void CYorlCtrl::PrepareInfo(_LOADFILEOPTION *opts, LONG page, bool withInfo) {
    Y_GetDefaultLoadFileOption(opts);
    opts->PageNumber = page;
    Y_SetPCDResolution(io.pcdRes);
    Y_SetWMFResolution(st.WMFResolution);
    Y_SetPDFOptions(&m_pdf);
    Y_2DSetViewport(st.RasterizeViewportWidth, st.RasterizeViewportHeight);
    Y_2DSetViewMode(st.RasterizeViewMode);
    for (auto &f : io.infoPCDRes) f = VARIANT_FALSE;
    std::memset(&io.info, 0, sizeof io.info);
    if (withInfo && !io.infoInstalled) {
        io.savedInfoCallback = Y_SetLoadInfoCallback(LoadInfoCallback, this);
        io.infoInstalled = true;
    }
    if (io.loadIFD > 7) {
        opts->Flags |= LOADFILEOPTION_IFD;
        opts->IFD = static_cast<uint32_t>(io.loadIFD);
    }
}

void CYorlCtrl::EndInfo() {
    if (!io.infoInstalled) return;
    // the engine keeps one user value per thread: put the earlier callback back with its own
    Y_SetLoadInfoCallback(io.savedInfoCallback, io.savedInfoUser);
    io.infoInstalled = false;
    io.savedInfoCallback = nullptr;
}

int CYorlCtrl::FinishLoad(int status) {
    io.loading = false;
    SetLoading(false);
    uint32_t count = 0;
    if (m_list) Y_GetBitmapListCount(m_list, &count);
    if (status != 1 && count >= 1 &&
        (io.pageLimit < 0 || io.pagesDelivered >= static_cast<uint32_t>(io.pageLimit)))
        status = 1;
    if (status == -29) status = 1;
    if (status == 1) status = CommitPage(m_loadTarget, true);
    // what the list did not take (a page started after the limit, or one a
    // failed load left half done) goes
    if (m_loadTarget && (m_loadTarget->uFlags & 1)) Y_FreeBitmap(m_loadTarget);
    if (m_loadTarget) Y_InitBitmap(m_loadTarget, 0, 0, 0);
    io.pagePending = false;
    EndInfo();
    if (status != 1) EmptyBitmap();
    return status;
}

int CYorlCtrl::LoadInfoCallback(YFILE, _LOADINFO *info, void *user) {
    auto *c = static_cast<CYorlCtrl *>(user);
    if (!c || !info) return -13;
    if (!c->EventsFrozen()) _DYorlEventsFire::LoadInfo(c->Events());
    if (c->io.liFormat == 0) return -9;
    info->Format = c->io.liFormat;
    info->Width = c->io.liWidth;
    info->Height = c->io.liHeight;
    info->BitsPerPixel = c->io.liBits;
    info->XResolution = c->io.liXRes;
    info->YResolution = c->io.liYRes;
    info->Offset = c->io.liOffset;
    info->Flags = static_cast<uint32_t>(c->io.liFlags);
    if (info->Flags & LOADINFO_PALETTE) std::memcpy(info->rgbQuad, c->io.liPalette, sizeof info->rgbQuad);
    return 1;
}

int CYorlCtrl::LoadRowCallback(struct_file_information *fi, struct_YORL_Bitmap *page, void *rows, uint32_t flags,
                               int row, int lines, void *user) {
    auto *c = static_cast<CYorlCtrl *>(user);
    if (!c || !fi || !page) return -13;
    IoState &io = c->io;
    const bool firstRow = (flags & READ_FIRST_ROW) != 0, firstPass = (flags & READ_FIRST_PASS) != 0;
    if (firstRow && firstPass) {
        io.animated = c->AnimatedLoad(*fi);
        if (io.pageLimit >= 0 && io.pagesDelivered >= static_cast<uint32_t>(io.pageLimit)) return -29;
        io.pagePending = true;
        ++io.pagesDelivered;
        io.info = *fi;
        c->NoteFileInformation(*fi);
        // the palette a LoadInfo handler described does not reach the page otherwise
        if (fi->Format == FILE_RAW && (io.liFlags & LOADINFO_PALETTE) && page->nBitsPerPixel <= 8)
            Y_PutBitmapColors(page, 0, 1 << page->nBitsPerPixel, io.liPalette);
        // the first page gives the animation its size, colours and loop
        c->BeginLoadedPage(*fi, *page);
        if (!c->EventsFrozen()) _DYorlEventsFire::FilePage(c->Events());
    }
    if (firstRow) {
        io.pageLines = 0;
        io.lastPercent = -1;
    }
    if (!io.animated && c->st.PaintWhileLoad && c->Window() && rows && lines) {
        HDC hdc = GetDC(c->Window());
        if (hdc) {
            // the view follows the page as it comes in
            if (firstRow && firstPass) {
                struct_YORL_Bitmap keep = *c->m_bitmap;
                *c->m_bitmap = *page;
                c->AutoRects(false, nullptr, true);
                *c->m_bitmap = keep;
            }
            const int f = c->FrameWidth();
            RECT dst = c->Rect(kDst), clip = c->Rect(kDstClip);
            OffsetRect(&dst, f, f);
            OffsetRect(&clip, f, f);
            RECT client{};
            GetClientRect(c->Window(), &client);
            IntersectRect(&clip, &clip, &client);
            RECT src = c->Rect(kSrc), srcClip = c->Rect(kSrcClip);
            Y_RectToBitmap(page, 0, &src);
            Y_RectToBitmap(page, 0, &srcClip);
            HPALETTE pal = Y_CreatePaintPalette(hdc, page);
            HPALETTE old = pal ? SelectPalette(hdc, pal, c->st.ForePalette ? FALSE : TRUE) : nullptr;
            if (pal) RealizePalette(hdc);
            Y_PaintDCBuffer(hdc, page, &src, &srcClip, &dst, &clip, static_cast<DWORD>(c->m_rop3), rows, row,
                            (flags & READ_COMPRESSED) ? -lines : lines);
            if (pal) {
                SelectPalette(hdc, old, TRUE);
                DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
            }
            ReleaseDC(c->Window(), hdc);
        }
    }
    if ((flags & READ_LAST_ROW) && (flags & READ_LAST_PASS)) {
        const int status = c->CommitPage(page, false);
        if (status != 1) return status;
        if (fi->Format == FILE_RAS_PDF && io.pageLimit >= 0 && io.pagesDelivered >= static_cast<uint32_t>(io.pageLimit)) {
            Y_InitBitmap(page, 0, 0, 0);
            return -29;
        }
    }
    if (c->EnableProgress()) {
        io.pageLines += static_cast<uint32_t>(std::max(lines, 0));
        const int h = page->nHeight > 0 ? page->nHeight : 1;
        const int percent = static_cast<int>(std::min<uint64_t>(100, uint64_t(io.pageLines) * 100 / uint32_t(h)));
        if (percent != io.lastPercent) {
            io.lastPercent = percent;
            if (!c->EventsFrozen()) _DYorlEventsFire::ProgressStatus(c->Events(), static_cast<SHORT>(percent));
        }
        if (!c->EnableProgress()) return -100;
    }
    return 1;
}

int CYorlCtrl::CommitPage(struct_YORL_Bitmap *page, bool final) {
    if (!io.pagePending) return 1;
    io.pagePending = false;
    if (!page || !(page->uFlags & 1)) return 1;
    // to the playback when the file plays as it loads, else to the end of the
    // list; the last page's commit leaves the repaint to the load's end
    return CommitLoadedPage(io.info, page, !final);
}

// ---- Load --------------------------------------------------------------------------------
HRESULT CYorlCtrl::Load(BSTR pszName, SHORT iBitsPerPixel, LONG lPage, LONG lPages, SHORT *pResult) {
    int status = LoadGuard();
    if (status == 1) {
        BeginProgress(nullptr, false);
        _LOADFILEOPTION opts{};
        PrepareLoad(&opts, lPage, lPages, true);
        const std::string name = Ansi(pszName);
        status = Y_LoadFile(name.c_str(), m_loadTarget, iBitsPerPixel, 4, LoadFlags(0x13), LoadRowCallback, this,
                            &opts, PreferredFormat());
        status = FinishLoad(status);
        status = EndProgress(status, false);
        if (!m_playing) ReplaceListView(false);
    }
    return ReportStatus(status, false, false, pResult);
}

int CYorlCtrl::DropLoad(const char *name) {
    _LOADFILEOPTION opts{};
    const VARIANT_BOOL progress = st.EnableProgressEvent;
    st.EnableProgressEvent = VARIANT_FALSE;
    BeginProgress(nullptr, false);
    PrepareLoad(&opts, 1, 1, true);
    int status = Y_LoadFile(name, m_loadTarget, 0, 4, 0x53, LoadRowCallback, this, &opts, PreferredFormat());
    status = FinishLoad(status);
    status = EndProgress(status, false);
    st.EnableProgressEvent = progress;
    if (!m_playing) ReplaceListView(false);
    return status;
}

// ---- file information ----------------------------------------------------------------------
HRESULT CYorlCtrl::GetFileInfo(BSTR pszName, LONG lPage, LONG uFlags, SHORT *pResult) {
    _LOADFILEOPTION opts{};
    PrepareInfo(&opts, lPage, true);
    if (io.preferredFormat != -1) {
        io.info.Format = io.preferredFormat;
        io.info.Flags |= FILEINFO_FORMAT_PRESET;
    }
    const std::string name = Ansi(pszName);
    int status = Y_FileInfo(name.c_str(), &io.info, static_cast<uint32_t>(uFlags), &opts);
    EndInfo();
    NoteFileInformation(status == 1 ? io.info : struct_file_information{});
    if (status == 1 && io.info.Format == FILE_PCD) {
        pcdinfo pcd{};
        if (Y_GetPCDResolution(name.c_str(), &pcd) == 1)
            for (int i = 0; i < 6; ++i) io.infoPCDRes[i] = pcd.bAvailable[i] ? VARIANT_TRUE : VARIANT_FALSE;
    }
    if (status != 1) std::memset(&io.info, 0, sizeof io.info);
    return ReportStatus(status, false, false, pResult);
}

#define YX_INFO_GET(Name, T, expr)                                                                           \
    HRESULT CYorlCtrl::get_##Name(T *p) {                                                                   \
        if (!p) return E_POINTER;                                                                           \
        if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;                                              \
        *p = static_cast<T>(expr);                                                                          \
        return S_OK;                                                                                        \
    }
YX_INFO_GET(InfoPage, LONG, io.info.PageNumber)
YX_INFO_GET(InfoTotalPages, LONG, io.info.TotalPages)
YX_INFO_GET(InfoSizeDisk, LONG, io.info.SizeDisk)
YX_INFO_GET(InfoSizeMem, LONG, io.info.SizeMem)
YX_INFO_GET(InfoXRes, LONG, io.info.XResolution)
YX_INFO_GET(InfoYRes, LONG, io.info.YResolution)
YX_INFO_GET(InfoIFD, LONG, io.info.IFD)
YX_INFO_GET(InfoFormat, SHORT, io.info.Format)
YX_INFO_GET(InfoBits, SHORT, io.info.BitsPerPixel)
YX_INFO_GET(InfoViewPerspective, SHORT, io.info.ViewPerspective)
YX_INFO_GET(InfoHasAlpha, VARIANT_BOOL, (io.info.Flags & FILEINFO_EXTRA_CHANNEL) ? VARIANT_TRUE : VARIANT_FALSE)
YX_INFO_GET(InfoWidth, FLOAT,
            PixelsToScale(Turned(io.info.ViewPerspective) ? io.info.Height : io.info.Width, true, false))
YX_INFO_GET(InfoHeight, FLOAT,
            PixelsToScale(Turned(io.info.ViewPerspective) ? io.info.Width : io.info.Height, true, true))
YX_INFO_GET(PCDRes, SHORT, io.pcdRes)
YX_INFO_GET(LoadResolutionCount, SHORT, io.loadResCount)
YX_INFO_GET(LoadInfoFormat, SHORT, io.liFormat)
YX_INFO_GET(LoadInfoBits, SHORT, io.liBits)
YX_INFO_GET(LoadInfoXRes, SHORT, io.liXRes)
YX_INFO_GET(LoadInfoYRes, SHORT, io.liYRes)
YX_INFO_GET(LoadInfoOffset, LONG, io.liOffset)
YX_INFO_GET(LoadInfoFlags, LONG, io.liFlags)
YX_INFO_GET(LoadInfoWidth, FLOAT, PixelsToScale(io.liWidth, true, false))
YX_INFO_GET(LoadInfoHeight, FLOAT, PixelsToScale(io.liHeight, true, true))
YX_INFO_GET(PreferredLoadFormat, SHORT, io.preferredFormat)
YX_INFO_GET(LoadIFD, LONG, io.loadIFD)
#undef YX_INFO_GET

HRESULT CYorlCtrl::get_InfoCompress(BSTR *p) {
    if (!p) return E_POINTER;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    const char *c = io.info.Compression;
    const size_t n = strnlen(c, sizeof io.info.Compression);
    std::u16string w(c, c + n);
    *p = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    return S_OK;
}

HRESULT CYorlCtrl::get_InfoPCDRes(SHORT iIndex, VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    if (iIndex < 0 || iIndex > 5) {
        *p = VARIANT_FALSE;
        SHORT code = 0;
        return ReportStatus(-13, false, false, &code);
    }
    *p = io.infoPCDRes[iIndex];
    return S_OK;
}

HRESULT CYorlCtrl::put_PCDRes(SHORT v) {
    if (v < 0 || v > 5) {
        SHORT code = 0;
        return ReportStatus(-13, false, false, &code);
    }
    io.pcdRes = v;
    return S_OK;
}

HRESULT CYorlCtrl::get_LoadResolutionWidth(SHORT iIndex, FLOAT *p) {
    if (!p) return E_POINTER;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    if (iIndex < 0 || iIndex >= io.loadResCount) return InvalidValue();
    *p = static_cast<FLOAT>(PixelsToScale(io.loadRes[iIndex].nWidth, true, false));
    return S_OK;
}
HRESULT CYorlCtrl::get_LoadResolutionHeight(SHORT iIndex, FLOAT *p) {
    if (!p) return E_POINTER;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    if (iIndex < 0 || iIndex >= io.loadResCount) return InvalidValue();
    *p = static_cast<FLOAT>(PixelsToScale(io.loadRes[iIndex].nHeight, true, true));
    return S_OK;
}

// ---- the load-information values -------------------------------------------------------------
HRESULT CYorlCtrl::put_LoadInfoFormat(SHORT v) { io.liFormat = v; return S_OK; }
HRESULT CYorlCtrl::put_LoadInfoBits(SHORT v) { io.liBits = v; return S_OK; }
HRESULT CYorlCtrl::put_LoadInfoXRes(SHORT v) { io.liXRes = v; return S_OK; }
HRESULT CYorlCtrl::put_LoadInfoYRes(SHORT v) { io.liYRes = v; return S_OK; }
HRESULT CYorlCtrl::put_LoadInfoOffset(LONG v) { io.liOffset = v; return S_OK; }
HRESULT CYorlCtrl::put_LoadInfoFlags(LONG v) { io.liFlags = v; return S_OK; }
HRESULT CYorlCtrl::put_LoadInfoWidth(FLOAT v) { io.liWidth = ScaleToPixels(v, true, false); return S_OK; }
HRESULT CYorlCtrl::put_LoadInfoHeight(FLOAT v) { io.liHeight = ScaleToPixels(v, true, true); return S_OK; }

// ---- option properties ---------------------------------------------------------------------------
HRESULT CYorlCtrl::put_PreferredLoadFormat(SHORT v) {
    io.preferredFormat = v;
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::put_LoadIFD(LONG v) { io.loadIFD = v; return S_OK; }

YX_OCX_GET(VARIANT_BOOL, LoadUseViewPerspective, st.LoadUseViewPerspective)
YX_OCX_GET(VARIANT_BOOL, PaintWhileLoad, st.PaintWhileLoad)
YX_OCX_GET(VARIANT_BOOL, LoadCompressed, st.LoadCompressed)
YX_OCX_GET(LONG, WMFResolution, st.WMFResolution)
YX_OCX_GET(LONG, PDFXResolution, m_pdf.nXResolution)
YX_OCX_GET(LONG, PDFYResolution, m_pdf.nYResolution)
YX_OCX_GET(LONG, PDFDisplayDepth, m_pdf.nDisplayDepth)
YX_OCX_GET(LONG, PDFTextAlpha, m_pdf.nTextAlpha)
YX_OCX_GET(LONG, PDFGraphicsAlpha, m_pdf.nGraphicsAlpha)
YX_OCX_GET(VARIANT_BOOL, PDFUseLibFonts, m_pdf.bUseLibFonts ? VARIANT_TRUE : VARIANT_FALSE)
YX_OCX_GET(SHORT, RasterizeViewportWidth, st.RasterizeViewportWidth)
YX_OCX_GET(SHORT, RasterizeViewportHeight, st.RasterizeViewportHeight)
YX_OCX_GET(SHORT, RasterizeViewMode, st.RasterizeViewMode)
YX_OCX_GET(VARIANT_BOOL, OLEDropAllowed, st.OLEDropAllowed)
YX_OCX_GET(VARIANT_BOOL, OLEDropAutoLoad, st.OLEDropAutoLoad)

HRESULT CYorlCtrl::put_LoadUseViewPerspective(VARIANT_BOOL v) {
    st.LoadUseViewPerspective = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::put_PaintWhileLoad(VARIANT_BOOL v) {
    st.PaintWhileLoad = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::put_LoadCompressed(VARIANT_BOOL v) {
    const VARIANT_BOOL b = v ? VARIANT_TRUE : VARIANT_FALSE;
    if (b != st.LoadCompressed) SetModified();
    st.LoadCompressed = b;
    return S_OK;
}
HRESULT CYorlCtrl::put_WMFResolution(LONG v) {
    if (v < 0) return InvalidValue();
    st.WMFResolution = v;
    return S_OK;
}
HRESULT CYorlCtrl::put_PDFXResolution(LONG v) {
    if (v < 0) return InvalidValue();
    m_pdf.nXResolution = st.PDFXResolution = v;
    return S_OK;
}
HRESULT CYorlCtrl::put_PDFYResolution(LONG v) {
    if (v < 0) return InvalidValue();
    m_pdf.nYResolution = st.PDFYResolution = v;
    return S_OK;
}
HRESULT CYorlCtrl::put_PDFDisplayDepth(LONG v) {
    if (v != 1 && v != 4 && v != 8 && v != 24) return InvalidValue();
    m_pdf.nDisplayDepth = st.PDFDisplayDepth = v;
    return S_OK;
}
HRESULT CYorlCtrl::put_PDFTextAlpha(LONG v) {
    if (v != 1 && v != 2 && v != 4) return InvalidValue();
    m_pdf.nTextAlpha = st.PDFTextAlpha = v;
    return S_OK;
}
HRESULT CYorlCtrl::put_PDFGraphicsAlpha(LONG v) {
    if (v != 1 && v != 2 && v != 4) return InvalidValue();
    m_pdf.nGraphicsAlpha = st.PDFGraphicsAlpha = v;
    return S_OK;
}
HRESULT CYorlCtrl::put_PDFUseLibFonts(VARIANT_BOOL v) {
    m_pdf.bUseLibFonts = v != 0;
    st.PDFUseLibFonts = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlCtrl::put_RasterizeViewportWidth(SHORT v) {
    if (v < 0) return InvalidValue();
    st.RasterizeViewportWidth = v;
    return S_OK;
}
HRESULT CYorlCtrl::put_RasterizeViewportHeight(SHORT v) {
    if (v < 0) return InvalidValue();
    st.RasterizeViewportHeight = v;
    return S_OK;
}
HRESULT CYorlCtrl::put_RasterizeViewMode(SHORT v) {
    if (v < 0 || v > 3) return InvalidValue();
    st.RasterizeViewMode = v;
    return S_OK;
}
HRESULT CYorlCtrl::put_OLEDropAllowed(VARIANT_BOOL v) {
    st.OLEDropAllowed = v ? VARIANT_TRUE : VARIANT_FALSE;
    if (HWND w = Window()) {
        if (st.OLEDropAllowed && !io.dropRegistered) {
            io.dropRegistered = RegisterDragDrop(w, DropTarget()) == S_OK;
        } else if (!st.OLEDropAllowed && io.dropRegistered) {
            RevokeDragDrop(w);
            io.dropRegistered = false;
        }
    }
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::put_OLEDropAutoLoad(VARIANT_BOOL v) {
    st.OLEDropAutoLoad = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}

// ---- stamps, resolutions, filters ---------------------------------------------------------------
HRESULT CYorlCtrl::LoadStamp(BSTR pszName, SHORT *pResult) {
    int status = LoadGuard();
    if (status == 1) {
        EmptyBitmap();
        const std::string name = Ansi(pszName);
        status = Y_ReadFileStamp(name.c_str(), m_bitmap, nullptr);
        AfterNewBitmap(false);
    }
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::ReadLoadResolutions(BSTR pszFile, SHORT *pResult) {
    const std::string name = Ansi(pszFile);
    uint32_t count = 32;
    const int status = Y_ReadLoadResolutions(name.c_str(), io.loadRes, &count, nullptr);
    io.loadResCount = status == 1 ? static_cast<SHORT>(std::min<uint32_t>(count, 32)) : 0;
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::GetLoadResolution(SHORT iFormat, SHORT *pResult) {
    io.loadResCount = 1;
    const int status = Y_GetLoadResolution(iFormat, &io.loadRes[0].nWidth, &io.loadRes[0].nHeight, nullptr);
    if (status != 1) io.loadResCount = 0;
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::SetLoadResolution(SHORT iFormat, FLOAT fWidth, FLOAT fHeight, SHORT *pResult) {
    const int h = ScaleToPixels(fHeight, true, true);
    const int w = ScaleToPixels(fWidth, true, false);
    int status = Y_SetLoadResolution(iFormat, w, h);
    if (status == 1 && iFormat == FILE_PCD) {
        int rw = 0, rh = 0;
        Y_GetLoadResolution(iFormat, &rw, &rh, nullptr);
        io.pcdRes = static_cast<SHORT>(yxcom::PcdIndexOf(rw, rh));
    }
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::PreLoadFilters(SHORT iFixedFilters, SHORT iCachedFilters, BSTR pszFilters, SHORT *pResult) {
    const std::string list = Ansi(pszFilters);
    return ReportStatus(Y_PreLoadFilters(iFixedFilters, iCachedFilters, list.c_str()), false, false, pResult);
}

HRESULT CYorlCtrl::IgnoreFilters(BSTR pszFilters, SHORT *pResult) {
    const std::string list = Ansi(pszFilters);
    return ReportStatus(Y_IgnoreFilters(list.c_str()), false, false, pResult);
}

// ---- the bitmap data path -----------------------------------------------------------------------
HRESULT CYorlCtrl::get_BitmapDataPath(BSTR *p) {
    if (!p) return E_POINTER;
    const std::u16string &s = m_bitmapPath.Path();
    *p = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    return S_OK;
}

HRESULT CYorlCtrl::put_BitmapDataPath(BSTR v) {
    m_core.request &= ~0x20u;
    // the running download's feed ends before a new one starts
    StopRunningFeeds();
    m_bitmapPath.SetPath(v ? v : u"");
    if (!v || !v[0]) {
        EmptyBitmap();
        AfterNewBitmap(false);
    } else {
        m_bitmapPath.Open();
    }
    SetModified();
    return S_OK;
}

void CYorlCtrl::CloseBitmapDownload() {
    m_core.request &= ~0x20u;
    m_bitmapPath.Stop();
}

void CYorlCtrl::RequestDownloadClose() {
    // the download is closed outside its own notification
    if (HWND w = Window(); w && PostMessageA(w, WM_USER, 0, 0)) return;
    m_core.request |= 0x20;
}

// The two data paths of the control: the bitmap's and the annotations'.
void CYorlCtrl::OnDataAvailable(YxComDataPath *path, const BYTE *data, size_t size, DWORD flags) {
    if (path == &m_bitmapPath) BitmapPathData(data, size, flags);
    else if (path == &m_annPath) AnnPathData(data, size, flags);
}

void CYorlCtrl::OnDataPathError(YxComDataPath *path, HRESULT) {
    if (path == &m_bitmapPath) BitmapPathError();
    else if (path == &m_annPath) AnnPathError();
}

void CYorlCtrl::BitmapPathError() {
    int status = -7;
    if (io.pathFeed) {
        status = Y_StopFeedLoad(io.pathHandle);
        io.pathHandle = nullptr;
        io.pathFeed = false;
        status = FinishLoad(status == 1 ? -7 : status);
        if (!m_playing) ReplaceListView(false);
    }
    InternalSetReadyState(READYSTATE_COMPLETE);
    SHORT code = 0;
    ReportStatus(status, true, true, &code);
}

void CYorlCtrl::BitmapPathData(const BYTE *data, size_t size, DWORD flags) {
    const bool first = (flags & BSCF_FIRSTDATANOTIFICATION) != 0, last = (flags & BSCF_LASTDATANOTIFICATION) != 0;
    SHORT code = 0;
    auto end = [&](int status) {
        io.pathFeed = false;
        io.pathHandle = nullptr;
        status = FinishLoad(status);
        if (!m_playing) ReplaceListView(false);
        InternalSetReadyState(READYSTATE_COMPLETE);
        RequestDownloadClose();
        RefreshStep();
        ReportStatus(status, true, true, &code);
    };
    if (first) {
        StopRunningFeeds();
        EmptyBitmap();
        _LOADFILEOPTION opts{};
        PrepareLoad(&opts, 1, -1, false);
        io.pathFeed = true;
        int status = Y_StartFeedLoad(m_loadTarget, 0, 4, LoadFlags(0x13), LoadRowCallback, this, &io.pathHandle, &opts,
                                     nullptr);
        if (status != 1) {
            io.pathHandle = nullptr;
            end(status);
            return;
        }
        InternalSetReadyState(READYSTATE_LOADING);
    }
    // chunks of at most 2048 bytes, as the download hands them over
    for (size_t done = 0; io.pathFeed && done < size;) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(2048, size - done));
        const int status = Y_FeedLoad(io.pathHandle, data + done, n);
        done += n;
        if (status != 1) {
            const int stop = Y_StopFeedLoad(io.pathHandle);
            end(stop != 1 ? stop : status);
            return;
        }
    }
    if (last && io.pathFeed) end(Y_StopFeedLoad(io.pathHandle));
}

// ---- the image server ---------------------------------------------------------------------------
HRESULT CYorlCtrl::GetServerBitmap(LONG pServer, SHORT *pResult) {
    int status = 1;
    IUnknown *unk = pServer ? YxComTokenLookup(pServer) : nullptr;
    if (!unk) status = -13;
    else status = LoadGuard();
    yxcom::ServerContents contents;
    if (status == 1) status = contents.Open(unk);
    if (status == 1) {
        BeginProgress(nullptr, false);
        yxcom::StreamRedirect redirect(contents.Stream());
        _LOADFILEOPTION opts{};
        PrepareLoad(&opts, 1, 1, true);
        int32_t length = 0;
        status = yxcom::ServerImageLength(contents.Stream(), &length);
        if (status == 1)
            status = Y_LoadFileOffset(static_cast<YFILE>(1), 8, length, m_loadTarget, 0, 4, LoadFlags(0x13),
                                      LoadRowCallback, this, &opts, PreferredFormat());
        status = FinishLoad(status);
        status = EndProgress(status, false);
        if (!m_playing) ReplaceListView(false);
    }
    if (unk) unk->Release();
    return ReportStatus(status, false, false, pResult);
}

} // namespace yxocx
