// YBarCode: bar codes read from and written onto a bound bitmap object
// through the barcode library; the object owns the last read's items.
#include "bitmap_internal.h"

#include <yx/classlib/accessory.h>

#include <cstring>

using namespace yx::classlib;

namespace {

// Reads and writes bar codes on a bitmap that the object refers to but does not own. A caller
// binds the bitmap, sets the read options, and calls Read with a kind that agrees with them. The
// resulting array belongs to the object and serves the item and duplicate queries until the next
// accepted Read, Free or destruction. Library entries are called through pointers that may be
// null, and then a not-loaded code is recorded.
constexpr int kBarCodeNotLoaded = -1075;

// Runs once per object from either constructor; the destructor makes the matching exit call.
void Initialize() {
    if (_pY_BarCodeInit)
        _pY_BarCodeInit(0x1F);
    else
        YBase::RecordError(kBarCodeNotLoaded);
}

} // namespace

YBarCode::YBarCode() : m_pBitmap(nullptr), m_pBarCodeData(nullptr) {
    memset(&m_ReadOptions, 0, sizeof m_ReadOptions);
    Initialize();
}

YBarCode::YBarCode(YBitmapBase *pBitmap) : m_pBitmap(nullptr), m_pBarCodeData(nullptr) {
    memset(&m_ReadOptions, 0, sizeof m_ReadOptions);
    Initialize();
    SetBitmap(pBitmap);
}

YBarCode::~YBarCode() {
    // The items are released through the library, so this must come before its exit call.
    if (m_pBarCodeData) Free(m_pBarCodeData);
    if (_pY_BarCodeExit)
        _pY_BarCodeExit();
    else
        RecordError(kBarCodeNotLoaded);
}

YBarCode *YBarCode::Yorl_CreateYBarCode() { return new YBarCode; }

// Looks the pointer up among the live bitmap objects, so a bitmap deleted after binding is
// reported as invalid.
int YBarCode::IsValid() { return IsLiveBitmap(m_pBitmap); }

YBitmapBase *YBarCode::SetBitmap(YBitmapBase *pBitmap) {
    // Stored without a check; null unbinds, and Read and Write test the binding when they run.
    m_pBitmap = pBitmap;
    RecordError(1);
    return pBitmap;
}

int YBarCode::SetReadOptions(tagBarCodeReadOpt *pOptions) {
    if (!pOptions) return Recorded(kInvalidParameters);
    m_ReadOptions = *pOptions;
    return Recorded(1);
}

int YBarCode::GetReadOptions(tagBarCodeReadOpt *pOptions) {
    if (!pOptions) return Recorded(kInvalidParameters);
    *pOptions = m_ReadOptions;
    return Recorded(1);
}

int YBarCode::CheckBarCodeType(int nType) {
    const uint32_t types = m_ReadOptions.ulSearchType;
    int kind = YBARCODE_READ_NONE;
    // The order decides mixed masks: any of the low eight bits makes the search linear, so 0x03 is
    // linear even with CodeOne bits added. PDF417 must match exactly.
    if ((types & 0xFFu) || types == BARCODE_1D_READ_ANYTYPE)
        kind = YBARCODE_READ_LINEAR;
    else if ((types & (BARCODE_R_CODEONE_A_TO_H | BARCODE_R_CODEONE_T | BARCODE_R_CODEONE_S)) ||
             types == BARCODE_R_CODEONE_ANYTYPE)
        kind = YBARCODE_READ_CODEONE;
    else if (types == BARCODE_PDF417)
        kind = YBARCODE_READ_PDF417;
    return nType == kind ? 1 : 0;
}

// The library puts the total into the first item. With three codes found, item 0 holds 3 and the
// valid indexes are 0 to 2.
int YBarCode::ItemCount() { return m_pBarCodeData ? m_pBarCodeData[0].nTotalCount : 0; }

int YBarCode::Read(int nType, _tagBarCode1D *p1D, _tagBarCodeReadPDF *pPDF) {
    // Checked before the old array is freed, so a refused call keeps the previous results.
    if (!IsValid() || !CheckBarCodeType(nType)) return Recorded(kInvalidParameters);
    if (m_pBarCodeData) Free(m_pBarCodeData);
    m_pBarCodeData = nullptr;
    // A null rectangle stands for the whole bitmap.
    const RECT *search = m_ReadOptions.bWholeBitmap ? nullptr : &m_ReadOptions.rcSearch;
    const int status = CallCell(_pY_BarCodeRead, kBarCodeNotLoaded, m_pBitmap->GetHandle(), search,
                                m_ReadOptions.ulSearchType, m_ReadOptions.nUnits, m_ReadOptions.ulFlags,
                                m_ReadOptions.nMaxCount, nType == YBARCODE_READ_LINEAR ? p1D : nullptr,
                                nType == YBARCODE_READ_PDF417 ? pPDF : nullptr, &m_ReadOptions.Color,
                                &m_pBarCodeData);
    // Success returns the number of items, not the status 1.
    if (status == 1) return ItemCount();
    // a failed read hands out nothing the object would keep
    if (m_pBarCodeData && _pY_BarCodeFree) _pY_BarCodeFree(&m_pBarCodeData);
    m_pBarCodeData = nullptr;
    return Recorded(status);
}

int YBarCode::Write(_tagBarCodeData *pData, ULONG uFlags, _tagBarCodeColor *pColor, _tagBarCode1D *p1D,
                    _tagBarCodeWriteCodeOne *pCodeOne, _tagBarCodeWritePDF *pPDF) {
    if (!IsValid()) return Recorded(kInvalidParameters);
    return Recorded(CallCell(_pY_BarCodeWrite, kBarCodeNotLoaded, m_pBitmap->GetHandle(), pData, pColor,
                             uint32_t(uFlags), p1D, pCodeOne, pPDF));
}

int YBarCode::Free(_tagBarCodeData *pData) {
    if (!pData) return Recorded(kInvalidParameters);
    // the object's own array is forgotten as it goes
    if (pData == m_pBarCodeData) m_pBarCodeData = nullptr;
    if (_pY_BarCodeFree)
        _pY_BarCodeFree(&pData);
    else
        RecordError(kBarCodeNotLoaded);
    return Recorded(1);
}

_tagBarCodeData *YBarCode::GetBarCodeDataItem(int nIndex) {
    if (!m_pBarCodeData || nIndex < 0 || nIndex >= ItemCount()) {
        RecordError(0);
        return nullptr;
    }
    // Points into the object's array, so it becomes invalid with the next accepted Read or Free.
    return &m_pBarCodeData[nIndex];
}

int YBarCode::IsDuplicated(int nIndex) {
    // A bad index answers 0 without recording anything, the same answer as for an item that is not
    // duplicated.
    if (!m_pBarCodeData || nIndex < 0 || nIndex >= ItemCount()) return 0;
    if (!_pY_BarCodeIsDuplicated) {
        RecordError(kBarCodeNotLoaded);
        return 0;
    }
    return _pY_BarCodeIsDuplicated(&m_pBarCodeData[nIndex]);
}

int YBarCode::GetDuplicatedCount(int nIndex) {
    if (!m_pBarCodeData || nIndex < 0 || nIndex >= ItemCount()) return Recorded(kInvalidParameters);
    return Recorded(m_pBarCodeData[nIndex].nDuplicated);
}

int YBarCode::GetFirstDuplicated(int nIndex) {
    if (!m_pBarCodeData) return Recorded(kInvalidParameters);
    // Unlike IsDuplicated, which passes a single item, this hands over the start of the array and
    // leaves the index to the library.
    return Recorded(CallCell(_pY_BarCodeGetFirstDuplicated, kBarCodeNotLoaded, m_pBarCodeData, nIndex));
}

int YBarCode::GetNextDuplicated(int nIndex) {
    if (!m_pBarCodeData) return Recorded(kInvalidParameters);
    return Recorded(CallCell(_pY_BarCodeGetNextDuplicated, kBarCodeNotLoaded, m_pBarCodeData, nIndex));
}

int YBarCode::BarVersionInfo(_tagBarCodeVersion *pVersion) {
    if (!pVersion) return Recorded(kInvalidParameters);
    // The missing library is reported through the error list, while the return value is 0.
    if (!_pY_BarCodeVersionInfo) {
        RecordError(kBarCodeNotLoaded);
        return 0;
    }
    return Recorded(_pY_BarCodeVersionInfo(pVersion));
}
