// The file dialogs: the name, title and filter buffers made from the
// properties, the open dialog loading into the Raster (and its stamp into
// Thumbnail) with AUTOPROCESS, the save dialog over the save-format list,
// and the folder dialog.
#include "dialogs.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace yxcomdlg {

namespace {

constexpr LONG kDefaultBuffer = 26000;

// A text into a buffer of its size, cut to the size less one.
std::vector<char> Buffer(const std::string &text, size_t size) {
    std::vector<char> b(size, '\0');
    std::memcpy(b.data(), text.data(), std::min(text.size(), size - 1));
    return b;
}

// The filter's vertical bars as NULs: the system's double-NUL list, or none
// when the first description is empty.
std::vector<char> FilterList(BSTR filter) {
    std::vector<char> b = Buffer(yxctl::Ansi(filter), 4096);
    if (!b[0] || b[0] == '|') return {};
    for (char &c : b)
        if (c == '|') c = '\0';
    return b;
}

VARIANT_BOOL Bool(uint32_t v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }

} // namespace

// The buffer sizes the file dialogs use: 26000 when the property is below 1,
// the property then set to it.
static DWORD BufferSize(LONG &property) {
    if (property < 1) property = kDefaultBuffer;
    return static_cast<DWORD>(property);
}

// A Raster's bitmap for a dialog to load into: an empty Raster is given a
// 1 x 1 bitmap first. -2 when there is none.
int CYorlRasterDlg::LoadTarget(IYorlRaster *raster, Taken *t) {
    if (!raster) return -2;
    if (Take(raster, t)) return 1;
    SHORT s = 0;
    if (FAILED(raster->CreateBitmap(1.0f, 1.0f, 1, &s))) return -2;
    return Take(raster, t) ? 1 : -2;
}

// What both file dialogs store back from their buffers and OPENFILENAMEA.
void CYorlRasterDlg::StoreNames(std::vector<char> &name, std::vector<char> &title, const OPENFILENAMEA &ofn) {
    name.back() = '\0';
    title.back() = '\0';
    BSTR n = yxctl::Wide(name.data(), name.size()), t = yxctl::Wide(title.data(), title.size());
    SysFreeString(m_FileName);
    SysFreeString(m_FileTitle);
    m_FileName = n;
    m_FileTitle = t;
    m_FilterIndex = static_cast<LONG>(ofn.nFilterIndex);
    m_maxFileSize = static_cast<LONG>(ofn.nMaxFile);
    m_maxFileTitleSize = static_cast<LONG>(ofn.nMaxFileTitle);
}

HRESULT CYorlRasterDlg::FileOpen(LONG hWnd, SHORT *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    BeginShow();
    const bool autoProcess = (m_UIFlags & DLG_FO_AUTOPROCESS) != 0;
    Taken image, stamp;
    if (autoProcess) {
        const int st = LoadTarget(m_Raster, &image);
        if (st != 1) return Status(st, pRet);
    }
    if (!Take(m_Thumbnail, &stamp) && autoProcess && m_Thumbnail) {
        const int st = LoadTarget(m_Thumbnail, &stamp);
        if (st != 1) return Status(st, pRet);
    }
    _FILEOPENPARM parm{};
    parm.pBitmap = image.bitmap;
    parm.pThumbnail = stamp.bitmap;
    parm.nPageNumber = m_PageNumber;
    parm.nPasses = m_LoadPasses;
    parm.bLoadCompressed = m_LoadCompressed ? 1 : 0;
    parm.bLoadRotated = m_LoadRotated ? 1 : 0;
    parm.bPreviewEnabled = m_PreviewEnabled ? 1 : 0;
    // a name that cannot be opened starts the dialog with none
    std::string initial = yxctl::Ansi(m_FileName);
    if (!initial.empty()) {
        FILE *f = std::fopen(initial.c_str(), "rb");
        if (f)
            std::fclose(f);
        else
            initial.clear();
    }
    std::vector<char> name = Buffer(initial, BufferSize(m_maxFileSize));
    std::vector<char> title = Buffer(yxctl::Ansi(m_FileTitle), BufferSize(m_maxFileTitleSize));
    const std::vector<char> filter = FilterList(m_Filter);
    const std::string dir = yxctl::Ansi(m_InitialDir), caption = yxctl::Ansi(m_DialogTitle);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.data();
    ofn.nFilterIndex = static_cast<DWORD>(m_FilterIndex);
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = static_cast<DWORD>(name.size());
    ofn.lpstrFileTitle = title.data();
    ofn.nMaxFileTitle = static_cast<DWORD>(title.size());
    ofn.lpstrInitialDir = m_InitialDir ? dir.c_str() : nullptr;
    ofn.lpstrTitle = m_DialogTitle ? caption.c_str() : nullptr;
    ofn.Flags = static_cast<DWORD>(m_FileDlgFlags);
    ApplyDialogFont();
    const int status = Y_DlgFileOpen(Owner(hWnd), &ofn, &parm, static_cast<uint32_t>(m_UIFlags), Help(), nullptr);
    if (status != 1) return Status(status, pRet);
    if (autoProcess) {
        HRESULT hr = NotifyRaster(m_Raster, 258);
        if (SUCCEEDED(hr)) hr = NotifyRaster(m_Thumbnail, 258);
        if (FAILED(hr)) return hr;
    }
    StoreNames(name, title, ofn);
    m_PageNumber = parm.nPageNumber;
    m_LoadPasses = parm.nPasses;
    m_PreviewEnabled = Bool(parm.bPreviewEnabled);
    m_LoadRotated = Bool(parm.bLoadRotated);
    m_LoadCompressed = Bool(parm.bLoadCompressed);
    return S_OK;
}

HRESULT CYorlRasterDlg::FileSave(LONG hWnd, SHORT *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    BeginShow();
    Taken image;
    if ((m_UIFlags & DLG_FS_AUTOPROCESS) && !Take(m_Raster, &image)) return Status(-2, pRet);
    _FILESAVEPARM parm{};
    parm.pBitmap = image.bitmap;
    parm.nBitsPerPixel = m_SaveBitsPerPixel;
    parm.nFormat = m_SaveFormat;
    parm.nQFactor = m_SaveQFactor;
    parm.nMultipage = m_SaveMulti;
    parm.nPasses = m_SavePasses;
    parm.nStampBits = m_SaveStampBits;
    parm.nStampWidth = m_SaveStampWidth;
    parm.nStampHeight = m_SaveStampHeight;
    parm.nPageNumber = m_PageNumber;
    parm.nSubFormat = m_SubTypeIndex;
    std::vector<char> name = Buffer(yxctl::Ansi(m_FileName), BufferSize(m_maxFileSize));
    std::vector<char> title = Buffer(yxctl::Ansi(m_FileTitle), BufferSize(m_maxFileTitleSize));
    const std::string dir = yxctl::Ansi(m_InitialDir), caption = yxctl::Ansi(m_DialogTitle);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn.nFilterIndex = static_cast<DWORD>(m_FilterIndex);
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = static_cast<DWORD>(name.size());
    ofn.lpstrFileTitle = title.data();
    ofn.nMaxFileTitle = static_cast<DWORD>(title.size());
    ofn.lpstrInitialDir = m_InitialDir ? dir.c_str() : nullptr;
    ofn.lpstrTitle = m_DialogTitle ? caption.c_str() : nullptr;
    ofn.Flags = static_cast<DWORD>(m_FileDlgFlags);
    static_assert(sizeof(SaveFormatEntry) == sizeof(_FILESAVEFORMAT), "a list entry is the dialog's pair");
    ApplyDialogFont();
    const int status = Y_DlgFileSave(Owner(hWnd), &ofn, &parm, static_cast<uint32_t>(m_UIFlags),
                                     reinterpret_cast<const _FILESAVEFORMAT *>(m_saveFormats),
                                     m_saveFormats ? m_saveFormatCount : 0, Help(), nullptr);
    if (status != 1) return Status(status, pRet);
    StoreNames(name, title, ofn);
    m_SaveBitsPerPixel = static_cast<SHORT>(parm.nBitsPerPixel);
    m_SaveFormat = static_cast<SHORT>(parm.nFormat);
    m_SaveQFactor = static_cast<SHORT>(parm.nQFactor);
    m_SaveMulti = static_cast<SHORT>(parm.nMultipage);
    m_SaveProgressive = Bool(parm.bProgressive);
    m_SavePasses = static_cast<SHORT>(parm.nPasses);
    m_SaveWithStamp = Bool(parm.bSaveWithStamp);
    m_SaveStampBits = static_cast<SHORT>(parm.nStampBits);
    m_SaveStampWidth = static_cast<SHORT>(parm.nStampWidth);
    m_SaveStampHeight = static_cast<SHORT>(parm.nStampHeight);
    m_SaveInterlaced = Bool(parm.uFlag);
    m_PageNumber = parm.nPageNumber;
    m_SubTypeIndex = static_cast<SHORT>(parm.nSubFormat);
    return S_OK;
}

HRESULT CYorlRasterDlg::GetDirectory(LONG hWnd, SHORT *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    BeginShow();
    std::vector<char> dir = Buffer(yxctl::Ansi(m_Directory), 260);
    const std::vector<char> filter = FilterList(m_Filter);
    uint32_t index = static_cast<uint32_t>(m_FilterIndex);
    const std::string caption = yxctl::Ansi(m_DialogTitle);
    ApplyDialogFont();
    const int status = Y_DlgGetDirectory(Owner(hWnd), dir.data(), 260, filter.empty() ? nullptr : filter.data(), &index,
                                         m_DialogTitle ? caption.c_str() : nullptr,
                                         static_cast<uint32_t>(m_UIFlags), Help(), nullptr);
    if (status != 1) return Status(status, pRet);
    dir.back() = '\0';
    BSTR d = yxctl::Wide(dir.data(), dir.size());
    SysFreeString(m_Directory);
    m_Directory = d;
    m_FilterIndex = static_cast<LONG>(index);
    return S_OK;
}

} // namespace yxcomdlg
