// The file dialogs: the name, title and filter buffers made from the
// properties, the open dialog loading into the Raster (and its stamp into
// Thumbnail) with AUTOPROCESS, the save dialog over the save-format list,
// and the folder dialog.
#include "dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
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

// A path or name with a space in double quotes, so that the joined text
// still splits at its spaces.
std::string Quoted(const std::string &s) { return s.find(' ') == std::string::npos ? s : '"' + s + '"'; }

// The entry's short name (its long one when it has none), or the name as
// given when the file cannot be looked up.
std::string ShortName(const std::string &folder, const std::string &name) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "/" + name).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return name;
    FindClose(h);
    return fd.cAlternateFileName[0] ? fd.cAlternateFileName : fd.cFileName;
}

// The short form of a folder, without a trailing separator; empty when it
// is no folder.
std::string ShortFolder(const std::string &folder) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(folder.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return "";
    FindClose(h);
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return "";
    char buf[MAX_PATH];
    const DWORD n = GetShortPathNameA(folder.c_str(), buf, sizeof buf);
    std::string r = n && n < sizeof buf ? std::string(buf, n) : folder;
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

// A file directly in folder (a name with a separator is a path, no name).
bool IsFile(const std::string &folder, const std::string &name) {
    if (name.find('/') != std::string::npos) return false;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "/" + name).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The old form, "folder name name ...", read without guessing at spaces: the
// first folder prefix whose rest splits into files of that folder.
bool SplitOldForm(const std::string &text, std::string *folder, std::vector<std::string> *names) {
    for (size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1)) {
        const std::string dir = text.substr(0, at);
        if (ShortFolder(dir).empty()) continue;
        std::vector<std::string> found;
        std::string pending;
        size_t from = at + 1;
        while (from <= text.size()) {
            size_t end = text.find(' ', from);
            if (end == std::string::npos) end = text.size();
            pending += (pending.empty() ? "" : " ") + text.substr(from, end - from);
            if (!pending.empty() && IsFile(dir, pending)) {
                found.push_back(pending);
                pending.clear();
            }
            from = end + 1;
        }
        if (pending.empty() && !found.empty()) {
            *folder = dir;
            *names = std::move(found);
            return true;
        }
    }
    return false;
}

// The chosen files as one text: the folder, then each name, short forms
// joined by single spaces. The explorer form lists them NUL-separated; one
// file chosen leaves its full path.
std::string MultiSelection(const std::vector<char> &buffer, bool explorer) {
    const char *p = buffer.data(), *end = p + buffer.size();
    std::vector<std::string> parts;
    while (p < end && *p) {
        const char *nul = static_cast<const char *>(std::memchr(p, '\0', static_cast<size_t>(end - p)));
        if (!nul) break;
        parts.emplace_back(p, nul);
        if (!explorer) break;
        p = nul + 1;
    }
    if (parts.empty()) return "";
    std::string folder;
    std::vector<std::string> names;
    if (explorer && parts.size() > 1 && !ShortFolder(parts[0]).empty()) {
        folder = parts[0];
        names.assign(parts.begin() + 1, parts.end());
    } else if (explorer || !SplitOldForm(parts[0], &folder, &names)) {
        const std::string &path = parts[0];
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) return path;
        folder = slash == 0 ? "/" : path.substr(0, slash);
        names = {path.substr(slash + 1)};
    }
    const std::string shortFolder = ShortFolder(folder);
    std::string r = Quoted(shortFolder.empty() ? folder : shortFolder);
    for (const std::string &n : names) r += ' ' + Quoted(ShortName(folder, n));
    return r;
}

} // namespace

// The buffer sizes the file dialogs use: 26000 when the property is below 1,
// the property then set to it.
// A script may ask for any size; the buffer stops at what no list of
// chosen files reaches (16 MiB), so a page cannot size the allocation.
static DWORD BufferSize(LONG &property) {
    constexpr LONG kMostBuffer = 16 << 20;
    if (property < 1) property = kDefaultBuffer;
    return static_cast<DWORD>(std::min(property, kMostBuffer));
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
    if (m_FileDlgFlags & DLG_OFN_ALLOWMULTI) {
        const std::string joined = MultiSelection(name, (m_UIFlags & DLG_FO_95STYLE) != 0);
        std::fill(name.begin(), name.end(), '\0');
        std::memcpy(name.data(), joined.data(), std::min(joined.size(), name.size() - 1));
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
