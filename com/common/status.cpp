// Method results and their texts, in the servers' form and the DICOM form.
#include "status.h"

#include <cstdio>
#include <iterator>

namespace yxcom {
namespace {

// Statuses are subtracted from this and DICOM codes added: status -5 and DICOM code 5 both give
// 20005.
constexpr long long kBase = 20000;

std::string Format(const char *text, long long number) {
    char buf[160];
    // snprintf cuts a text that would overrun the buffer and still terminates it.
    if (text) std::snprintf(buf, sizeof buf, "Yorl Error: %s", text);
    else std::snprintf(buf, sizeof buf, "Yorl Error: Internal Error %lld - call Yorl", number);
    return buf;
}

// The method number as the 16 bits pRet and the error code carry.
SHORT Low16(long long number) { return static_cast<SHORT>(static_cast<uint16_t>(number & 0xFFFF)); }

// pRet is written before the enable check, so a client that left errors off still gets the number.
// With errors on, 20005 (0x4E25) returns as 0x800A4E25.
HRESULT Report(const MethodErrorSource &source, long long number, const std::string &text, SHORT *pRet, bool force) {
    if (pRet) *pRet = Low16(number);
    if (!force && source.enableMethodErrors == VARIANT_FALSE) return S_OK;
    const HRESULT hr = static_cast<HRESULT>(0x800A0000u | static_cast<uint32_t>(number & 0xFFFF));
    const std::u16string description(text.begin(), text.end()); // the texts are ASCII
    const std::u16string progId = RegisteredProgID(source.clsid);
    return YxComRaiseFor(hr, source.iid, progId.c_str(), description.c_str());
}

} // namespace

std::u16string RegisteredProgID(const CLSID *clsid) {
    std::u16string out;
    LPOLESTR name = nullptr;
    if (clsid && SUCCEEDED(ProgIDFromCLSID(*clsid, &name)) && name) out = name;
    // Runs on every path: the name is ours to free after a successful lookup, and freeing null
    // does nothing.
    CoTaskMemFree(name);
    return out;
}

std::string MethodErrorText(int nStatus) {
    // 64-bit: a status near the 32-bit limits must not wrap into the table
    const long long number = kBase - nStatus;
    // The slot is simply -nStatus. A status of 2 gives -2, which is outside the table, and so the
    // internal-error text with 19998.
    const long long slot = number - kBase;
    const char *text = slot >= 0 && slot < static_cast<long long>(std::size(kStatusTexts)) ? kStatusTexts[slot] : nullptr;
    return Format(text, number);
}

HRESULT ReturnMethodError(const MethodErrorSource &source, int nStatus, SHORT *pRet, bool force) {
    // Only 1 is success. Status 0 is reported like a failure, with number 20000 and the text of
    // slot 0.
    if (nStatus == 1) {
        if (pRet) *pRet = 0;
        return S_OK;
    }
    return Report(source, kBase - nStatus, MethodErrorText(nStatus), pRet, force);
}

std::string DicomErrorText(DicomForm form, int nCode) {
    // The limit depends on the form although the table is shared: code 17 on a data set reads as
    // internal error 20017, while the network form looks up slot 17.
    const int last = form == DicomForm::DataSet ? 16 : 64;
    const char *text = nCode >= 2 && nCode <= last ? kDicomStatusTexts[nCode] : nullptr;
    return Format(text, kBase + nCode);
}

HRESULT ReturnDicomError(const MethodErrorSource &source, DicomForm form, int nCode, SHORT *pRet, bool force) {
    if (nCode == 0) return S_OK;
    return Report(source, kBase + nCode, DicomErrorText(form, nCode), pRet, force);
}

} // namespace yxcom
