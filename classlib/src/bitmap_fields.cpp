// YBitmapBase: the record's fields, the list lock, the file name and the
// rotation parameters. Getters record 1; setters write back to the list.
#include "bitmap_internal.h"

using namespace yx::classlib;

#include <cstring>
#include <utility>

namespace {

bool SwapsAxes(int nViewPerspective) {
    return nViewPerspective == 4 || nViewPerspective == 5 || nViewPerspective == 7 || nViewPerspective == 8;
}

} // namespace

UINT YBitmapBase::LockBitmapList(UINT bLock) {
    m_bListLock = bLock;
    RecordError(1);
    return 1;
}

UINT YBitmapBase::IsBitmapListLocked() {
    RecordError(1);
    return m_bListLock;
}

int YBitmapBase::GetWidth() {
    RecordError(1);
    return SwapsAxes(m_Bitmap.nViewPerspective) ? m_Bitmap.nHeight : m_Bitmap.nWidth;
}

int YBitmapBase::GetHeight() {
    RecordError(1);
    return SwapsAxes(m_Bitmap.nViewPerspective) ? m_Bitmap.nWidth : m_Bitmap.nHeight;
}

#define YX_GETTER(Type, Name, expr) \
    Type YBitmapBase::Name() {      \
        RecordError(1);             \
        return static_cast<Type>(expr);          \
    }
#define YX_FLAG(Name, bit) YX_GETTER(UINT, Name, (m_Bitmap.uFlags >> (bit)) & 1u)
#define YX_SETTER(Name, Type, field) \
    void YBitmapBase::Name(Type value) { \
        m_Bitmap.field = decltype(m_Bitmap.field)(value); \
        WriteBackToList();                 \
        RecordError(1);                    \
    }

YX_GETTER(int, GetBitsPerPixel, m_Bitmap.nBitsPerPixel)
YX_GETTER(int, GetBytesPerLine, m_Bitmap.nBytesPerLine)
YX_GETTER(int, GetColorOrder, m_Bitmap.nOrder)
YX_GETTER(unsigned long, GetMemSize, m_Bitmap.uDataSize)
YX_FLAG(IsAllocated, 0)
YX_FLAG(IsUsingConventionalMemory, 1)
YX_FLAG(IsUsingDiskMemory, 2)
YX_FLAG(IsProgressive, 3)
YX_FLAG(IsMemoryLocked, 4)
YX_FLAG(IsInterlaced, 5)
YX_FLAG(IsPlayBackWaitUserInput, 6)
YX_FLAG(IsPlayBackTransparencyEnabled, 7)
YX_FLAG(Is1BitCompressed, 8)
YX_FLAG(IsPixelsSigned, 9)

YX_GETTER(int, GetViewPerspective, m_Bitmap.nViewPerspective)
YX_SETTER(SetViewPerspective, int, nViewPerspective)
YX_GETTER(int, GetXResolution, m_Bitmap.nXResolution)
YX_SETTER(SetXResolution, int, nXResolution)
YX_GETTER(int, GetYResolution, m_Bitmap.nYResolution)
YX_SETTER(SetYResolution, int, nYResolution)
YX_GETTER(UINT, GetDitheringMethod, m_Bitmap.nDitheringMethod)
YX_SETTER(SetDitheringMethod, UINT, nDitheringMethod)
YX_GETTER(int, GetPlayBackLeft, m_Bitmap.nLeft)
YX_SETTER(SetPlayBackLeft, int, nLeft)
YX_GETTER(int, GetPlayBackTop, m_Bitmap.nTop)
YX_SETTER(SetPlayBackTop, int, nTop)
YX_GETTER(unsigned long, GetPlayBackDelay, m_Bitmap.nDelay)
YX_SETTER(SetPlayBackDelay, unsigned long, nDelay)
YX_GETTER(unsigned long, GetPlayBackBackGroundColor, m_Bitmap.crBackground)
YX_SETTER(SetPlayBackBackGroundColor, unsigned long, crBackground)
YX_GETTER(unsigned long, GetPlayBackTransparentColor, m_Bitmap.crTransparency)
YX_SETTER(SetPlayBackTransparentColor, unsigned long, crTransparency)
YX_GETTER(UINT, GetPlayBackDisposalMethod, m_Bitmap.nDisposalMethod)
YX_SETTER(SetPlayBackDisposalMethod, UINT, nDisposalMethod)

#undef YX_GETTER
#undef YX_FLAG
#undef YX_SETTER

UINT YBitmapBase::EnablePlayBackWaitUserInput(UINT bEnable) {
    const UINT previous = (m_Bitmap.uFlags & BITMAP_WAITUSERINPUT) ? 1 : 0;
    m_Bitmap.uFlags = (m_Bitmap.uFlags & ~BITMAP_WAITUSERINPUT) | ((bEnable & 1u) ? BITMAP_WAITUSERINPUT : 0u);
    RecordError(1);
    return previous;
}

UINT YBitmapBase::EnablePlayBackTransparency(UINT bEnable) {
    const UINT previous = (m_Bitmap.uFlags & BITMAP_TRANSPARENCY) ? 1 : 0;
    m_Bitmap.uFlags = (m_Bitmap.uFlags & ~BITMAP_TRANSPARENCY) | ((bEnable & 1u) ? BITMAP_TRANSPARENCY : 0u);
    return previous;
}

void YBitmapBase::SetFileName(const char *pszName) {
    if (!pszName) {
        RecordError(kInvalidParameters);
        return;
    }
    if (!*pszName) return;
    memset(m_szFileName, 0, sizeof m_szFileName);
    memcpy(m_szFileName, pszName, strnlen(pszName, sizeof m_szFileName - 1));
    RecordError(1);
}

UINT YBitmapBase::GetFileName(char *pszBuffer, UINT *puSize) {
    if (!puSize) {
        RecordError(kInvalidParameters);
        return 0;
    }
    const UINT needed = UINT(strlen(m_szFileName)) + 1;
    if (!pszBuffer) {
        *puSize = needed;
        return 0;
    }
    if (needed == 1 || *puSize == 0) return 0;
    const UINT m = needed < *puSize ? needed : *puSize;
    memset(pszBuffer, 0, m);
    memcpy(pszBuffer, m_szFileName, m - 1);
    RecordError(1);
    return m;
}

UINT YBitmapBase::EnableFileName(UINT bEnable) { return std::exchange(m_bFileName, bEnable); }
UINT YBitmapBase::IsFileNameEnabled() { return m_bFileName; }

void YBitmapBase::SetRotateParams(long lAngle, UINT uFlags, ANNPOINT *pCentre) {
    m_nRotateAngle = int32_t(lAngle);
    m_uRotateFlags = uFlags;
    if (pCentre) m_RotateCentre = *pCentre;
}

void YBitmapBase::GetRotateParams(long *plAngle, UINT *puFlags, ANNPOINT *pCentre) {
    if (plAngle) *plAngle = m_nRotateAngle;
    if (puFlags) *puFlags = m_uRotateFlags;
    if (pCentre) *pCentre = m_RotateCentre;
}
