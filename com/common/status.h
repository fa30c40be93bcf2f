// Method results: a library status becomes the number in a member's pRet,
// an error text from the servers' one table and, when the client asked for
// it (or the member forces it), the COM error with rich error information.
#pragma once

#include <yx/yxcom.h>

#include <string>

namespace yxcom {

// Slot i holds the text of status -i, or null.
extern const char *const kStatusTexts[692];
// Slot c holds the text of DICOM code c, or null.
extern const char *const kDicomStatusTexts[65];

// What the mapping reads of the object that reports.
struct MethodErrorSource {
    VARIANT_BOOL enableMethodErrors;
    const CLSID *clsid; // its registered ProgID names the error's source
    const IID *iid;     // the object's default interface
};

// "Yorl Error: <text>", or the internal-error form with 20000 - status.
std::string MethodErrorText(int nStatus);
// Status 1: pRet 0 and S_OK. Otherwise pRet 20000 - status (16 bits), and
// 0x800A0000 | that number with the error information when the object's
// EnableMethodErrors is True or force is set, else S_OK.
HRESULT ReturnMethodError(const MethodErrorSource &source, int nStatus, SHORT *pRet, bool force);

// The DICOM controls: 0 is success and leaves pRet; other codes give
// 20000 + code, with texts for codes 2-16 (data set) or 2-64 (network).
enum class DicomForm { DataSet, Network };
std::string DicomErrorText(DicomForm form, int nCode);
HRESULT ReturnDicomError(const MethodErrorSource &source, DicomForm form, int nCode, SHORT *pRet, bool force);

// The error information's source: the ProgID registered for the class
// (empty when none is).
std::u16string RegisteredProgID(const CLSID *clsid);

} // namespace yxcom
