// Comments and tags: staged for the next write, read from and written to files.
#include "ocx.h"

#include "fileio.h"
#include "metadata.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace yxocx {
namespace {

std::string Ansi(BSTR s) { return yxcom::AnsiText(s); }

} // namespace

// ---- comments ------------------------------------------------------------------------------------
HRESULT CYorlCtrl::get_Comment(SHORT iIndex, VARIANT *p) {
    if (!p) return E_POINTER;
    VariantInit(p);
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    if (iIndex < 0 || iIndex > 178) return InvalidIndex();
    yxcom::StagedComment(iIndex, false, p);
    return S_OK;
}

HRESULT CYorlCtrl::put_Comment(SHORT iIndex, VARIANT v) {
    if (iIndex < 0 || iIndex > 178) return InvalidIndex();
    return yxcom::StageComment(iIndex, v) == 1 ? S_OK : InvalidValue();
}

HRESULT CYorlCtrl::ReadComment(BSTR pszFile, LONG lPage, SHORT iIndex, VARIANT *pResult) {
    if (!pResult) return E_POINTER;
    VariantInit(pResult);
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    _LOADFILEOPTION opts{};
    PrepareInfo(&opts, lPage, true);
    const std::string name = Ansi(pszFile);
    const int status = yxcom::ReadFileCommentValue(name.c_str(), iIndex, &opts, pResult);
    EndInfo();
    if (status == 1) return S_OK;
    SHORT code = 0;
    return ReportStatus(status, false, false, &code);
}

HRESULT CYorlCtrl::WriteComment(BSTR pszFile, LONG lPage, SHORT *pResult) {
    _SAVEFILEOPTION opts{};
    PrepareSaveOptions(&opts, lPage, 2, false, 0);
    const std::string name = Ansi(pszFile);
    return ReportStatus(Y_WriteFileComment(name.c_str(), &opts), false, false, pResult);
}

// ---- tags ---------------------------------------------------------------------------------------
HRESULT CYorlCtrl::SetTag(LONG lTag, SHORT iType, LONG lCount, VARIANT vData, SHORT *pResult) {
    if (iType == 0) {
        if (lTag != 0) {
            Y_SetTag(static_cast<uint16_t>(lTag), 0, 0, nullptr);
        } else {
            io.lastTag.Clear();
        }
        if (pResult) *pResult = 0;
        return S_OK;
    }
    return ReportStatus(yxcom::StageTag(lTag, iType, lCount, vData), false, false, pResult);
}

HRESULT CYorlCtrl::GetTagData(LONG lTag, VARIANT *pResult) {
    if (!pResult) return E_POINTER;
    VariantInit(pResult);
    if (lTag == 0) return VariantCopy(pResult, &io.lastTag.value);
    SHORT code = 0;
    const int status = yxcom::StagedTagValue(lTag, pResult);
    if (status != 1) return ReportStatus(status, false, false, &code);
    if (Container() == 2) yxcom::WidenForBasic(pResult);
    return S_OK;
}

HRESULT CYorlCtrl::GetTagCount(LONG lTag, LONG *pResult) {
    if (!pResult) return E_POINTER;
    *pResult = 0;
    if (lTag == 0) {
        *pResult = static_cast<LONG>(io.lastTag.count);
        return S_OK;
    }
    SHORT code = 0;
    const int status = yxcom::StagedTagCount(lTag, pResult);
    return status == 1 ? S_OK : ReportStatus(status, false, false, &code);
}

HRESULT CYorlCtrl::GetTagType(LONG lTag, SHORT *pResult) {
    if (!pResult) return E_POINTER;
    *pResult = 0;
    if (lTag == 0) {
        *pResult = static_cast<SHORT>(io.lastTag.type);
        return S_OK;
    }
    SHORT code = 0;
    const int status = yxcom::StagedTagType(lTag, pResult);
    return status == 1 ? S_OK : ReportStatus(status, false, false, &code);
}

HRESULT CYorlCtrl::WriteTag(BSTR pszFile, LONG lPage, SHORT *pResult) {
    _SAVEFILEOPTION opts{};
    PrepareSaveOptions(&opts, lPage, 2, false, 0);
    const std::string name = Ansi(pszFile);
    return ReportStatus(Y_WriteFileTag(name.c_str(), &opts), false, false, pResult);
}

HRESULT CYorlCtrl::ReadTag(BSTR pszFile, LONG lPage, LONG lTag, SHORT *pResult) {
    if (lTag < 1 || lTag > 65535) return ReportStatus(-140, false, false, pResult);
    _LOADFILEOPTION opts{};
    PrepareInfo(&opts, lPage, false);
    const std::string name = Ansi(pszFile);
    const int status = yxcom::ReadFileTagValue(name.c_str(), lTag, &opts, &io.lastTag);
    if (status == 1 && Container() == 2) yxcom::WidenForBasic(&io.lastTag.value);
    EndInfo();
    return ReportStatus(status, false, false, pResult);
}

} // namespace yxocx
