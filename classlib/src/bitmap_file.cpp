// YBitmapBase: the Load and Save shortcuts through the file companion, which
// takes the object's file name each time it is handed out.
#include "file_internal.h"

#include <string>

using namespace yx::classlib;

namespace {

YFile *FileOf(YBitmapBase *self) { return static_cast<YFile *>(self->File()); }

} // namespace

namespace {

// A load through the file companion; a resolution below 1 becomes 150.
template <class Call> int LoadThrough(YBitmapBase *self, struct_YORL_Bitmap &bitmap, Call call) {
    YFile *file = FileOf(self);
    if (!file) return Recorded(kClassNotReady);
    const int status = call(file);
    if (bitmap.nXResolution < 1) bitmap.nXResolution = 150;
    if (bitmap.nYResolution < 1) bitmap.nYResolution = 150;
    return status;
}

} // namespace

int YBitmapBase::Load(int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption, struct_file_information *pInfo) {
    return LoadThrough(this, m_Bitmap, [&](YFile *f) { return f->LoadBitmap(nBitsPerPixel, nOrder, pOption, pInfo); });
}

int YBitmapBase::Load(int nBitsPerPixel, int nOrder, int nPage, struct_file_information *pInfo) {
    return LoadThrough(this, m_Bitmap, [&](YFile *f) { return f->LoadBitmap(nBitsPerPixel, nOrder, nPage, pInfo); });
}

namespace {

// Stores the name for one load and puts the old one back unless it loaded.
template <class Call> int LoadNamed(YBitmapBase *self, char *pName, char *pszFile, Call call) {
    if (!pszFile) return Recorded(kInvalidParameters);
    const std::string kept = pName;
    self->SetFileName(pszFile);
    const int status = call();
    if (status != 1) {
        memcpy(pName, kept.c_str(), kept.size() + 1);
    }
    return status;
}

} // namespace

int YBitmapBase::Load(char *pszFile, int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption,
                      struct_file_information *pInfo) {
    return LoadNamed(this, m_szFileName, pszFile, [&] { return Load(nBitsPerPixel, nOrder, pOption, pInfo); });
}

int YBitmapBase::Load(char *pszFile, int nBitsPerPixel, int nOrder, int nPage, struct_file_information *pInfo) {
    return LoadNamed(this, m_szFileName, pszFile, [&] { return Load(nBitsPerPixel, nOrder, nPage, pInfo); });
}

int YBitmapBase::Save(char *pszFile, int nFormat, int nBitsPerPixel, int nQuality, UINT uFlags,
                      _SAVEFILEOPTION *pOption) {
    if (!pszFile) return Recorded(kInvalidParameters);
    SetFileName(pszFile);
    return Save(nFormat, nBitsPerPixel, nQuality, uFlags, pOption);
}

int YBitmapBase::Save(char *pszFile, int nFormat, int nBitsPerPixel, int nQuality, int nPage, UINT uFlags) {
    if (!pszFile) return Recorded(kInvalidParameters);
    SetFileName(pszFile);
    return Save(nFormat, nBitsPerPixel, nQuality, nPage, uFlags);
}

int YBitmapBase::Save(int nFormat, int nBitsPerPixel, int nQuality, UINT uFlags, _SAVEFILEOPTION *pOption) {
    YFile *file = FileOf(this);
    if (!file) return Recorded(kClassNotReady);
    return file->SaveBitmap(nFormat, nBitsPerPixel, nQuality, uFlags, pOption);
}

int YBitmapBase::Save(int nFormat, int nBitsPerPixel, int nQuality, int nPage, UINT uFlags) {
    YFile *file = FileOf(this);
    if (!file) return Recorded(kClassNotReady);
    return file->SaveBitmap(nFormat, nBitsPerPixel, nQuality, nPage, uFlags);
}
