// YBase: the error list, the status texts and the two switches.
//
// The list is a ring of m_uListDepth codes in moveable global memory. While
// it is not full its entries are at 0 to count - 1, newest last; once full
// the newest is at m_uLastErrorIndex and the oldest follows it. A success (1)
// is kept only as the newest entry: the next code takes its place. One mutex
// guards the list, its counters and the instance count, since the bitmap
// window's paint worker records while its window thread does.
#include "base_internal.h"
#include "binding.h"

#include <algorithm>
#include <cstring>
#include <utility>

int YBase::m_nInstanceCounter = 0;
HGLOBAL YBase::m_hErrorList = nullptr;
int *YBase::m_pnErrorList = nullptr;
UINT YBase::m_uListDepth = 0;
UINT YBase::m_uErrorsCount = 0;
UINT YBase::m_uLastErrorIndex = 0;
UINT YBase::m_bAutoErrorDisplay = 0;
char YBase::m_ErrorStr[515][256] = {
#include "status_texts.inc"
};

namespace yx::classlib {

std::mutex &ErrorListMutex() {
    static std::mutex mu;
    return mu;
}

} // namespace yx::classlib

using namespace yx::classlib;

namespace {

char g_successText[256] = "Operation Successful";
char g_unknownText[256] = "Not a Yorvex error code";

// Entry of m_ErrorStr for a code, or -1 when the code has none.
int TextEntry(int nCode) {
    if (nCode <= 0 && nCode >= -430) return -nCode;
    if (nCode <= -1000 && nCode >= -1083) return 431 + (-1000 - nCode);
    return -1;
}

// The n-th most recent code; the caller holds the mutex and a list exists.
int EntryLocked(UINT n) {
    if (n > YBase::m_uErrorsCount - 1) n = YBase::m_uErrorsCount - 1;
    const UINT newest = YBase::m_uLastErrorIndex;
    const UINT i = n <= newest ? newest - n : YBase::m_uErrorsCount - (n - newest);
    return YBase::m_pnErrorList[i];
}

// A full ring laid out oldest first, the newest at count - 1.
void UnrollLocked() {
    const UINT count = YBase::m_uErrorsCount;
    if (count != YBase::m_uListDepth || YBase::m_uLastErrorIndex == count - 1) return;
    int *e = YBase::m_pnErrorList;
    std::rotate(e, e + YBase::m_uLastErrorIndex + 1, e + count);
    YBase::m_uLastErrorIndex = count - 1;
}

} // namespace

YBase::YBase() {
    std::lock_guard<std::mutex> lock(ErrorListMutex());
    if (m_nInstanceCounter == 0 && !m_hErrorList) {
        m_hErrorList = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(int));
        m_pnErrorList = m_hErrorList ? static_cast<int *>(GlobalLock(m_hErrorList)) : nullptr;
        if (m_pnErrorList) {
            m_uListDepth = 1;
            m_uErrorsCount = 1;
            m_uLastErrorIndex = 0;
            m_pnErrorList[0] = 1;
        } else if (m_hErrorList) {
            GlobalFree(m_hErrorList);
            m_hErrorList = nullptr;
        }
    }
    ++m_nInstanceCounter;
    m_uCallBackEnabled = 0;
    m_uStatusCallBackEnabled = 0;
}

YBase::~YBase() {
    {
        std::lock_guard<std::mutex> lock(ErrorListMutex());
        if (--m_nInstanceCounter != 0) return;
    }
    UnloadLibraries(YL_ALL);
    std::lock_guard<std::mutex> lock(ErrorListMutex());
    if (m_nInstanceCounter != 0 || !m_hErrorList) return;
    GlobalUnlock(m_hErrorList);
    GlobalFree(m_hErrorList);
    m_hErrorList = nullptr;
    m_pnErrorList = nullptr;
}

int YBase::StatusCallBack(int) { return 1; }

UINT YBase::EnableCallBack(UINT uEnable) { return std::exchange(m_uCallBackEnabled, uEnable); }
UINT YBase::IsCallBackEnabled() { return m_uCallBackEnabled; }
UINT YBase::EnableStatusCallBack(UINT uEnable) { return std::exchange(m_uStatusCallBackEnabled, uEnable); }
UINT YBase::IsStatusCallBackEnabled() { return m_uStatusCallBackEnabled; }

void YBase::RecordError(int nCode) {
    {
        std::lock_guard<std::mutex> lock(ErrorListMutex());
        if (!m_pnErrorList) return;
        int &newest = m_pnErrorList[m_uLastErrorIndex];
        if (newest == 1) {
            if (nCode == 1) return;
            newest = nCode;
        } else {
            if (m_uErrorsCount < m_uListDepth) ++m_uErrorsCount;
            if (++m_uLastErrorIndex >= m_uErrorsCount) m_uLastErrorIndex = 0;
            m_pnErrorList[m_uLastErrorIndex] = nCode;
        }
        if (nCode == 1 || m_bAutoErrorDisplay != 1) return;
    }
    DisplayErrorFromList(nullptr, 0);
}

int YBase::GetErrorFromList(UINT n) {
    std::lock_guard<std::mutex> lock(ErrorListMutex());
    return m_pnErrorList ? EntryLocked(n) : 0;
}

UINT YBase::GetErrorsNumber() {
    std::lock_guard<std::mutex> lock(ErrorListMutex());
    if (!m_pnErrorList || (m_uErrorsCount == 1 && m_pnErrorList[m_uLastErrorIndex] == 1)) return 0;
    return m_uErrorsCount;
}

UINT YBase::GetErrorListDepth() {
    std::lock_guard<std::mutex> lock(ErrorListMutex());
    return m_pnErrorList ? m_uListDepth : 0;
}

UINT YBase::SetErrorListDepth(UINT uDepth) {
    std::lock_guard<std::mutex> lock(ErrorListMutex());
    if (!m_pnErrorList || uDepth == 0) return 0;
    if (uDepth == m_uListDepth) return uDepth;
    UnrollLocked();
    if (uDepth < m_uErrorsCount) {
        int *e = m_pnErrorList;
        std::copy(e + m_uErrorsCount - uDepth, e + m_uErrorsCount, e);
        m_uErrorsCount = uDepth;
        m_uLastErrorIndex = uDepth - 1;
    }
    GlobalUnlock(m_hErrorList);
    HGLOBAL h = GlobalReAlloc(m_hErrorList, size_t{uDepth} * sizeof(int), GMEM_MOVEABLE);
    if (h) m_hErrorList = h;
    m_pnErrorList = static_cast<int *>(GlobalLock(m_hErrorList));
    if (!h) return 0;
    return std::exchange(m_uListDepth, uDepth);
}

void YBase::ClearErrorList() {
    std::lock_guard<std::mutex> lock(ErrorListMutex());
    if (!m_pnErrorList) return;
    m_uErrorsCount = 1;
    m_uLastErrorIndex = 0;
    m_pnErrorList[0] = 1;
}

UINT YBase::EnableAutoErrorDisplay(UINT uEnable) { return std::exchange(m_bAutoErrorDisplay, uEnable); }
UINT YBase::IsAutoErrorDisplayEnabled() { return m_bAutoErrorDisplay; }

char *YBase::GetErrorString(int nCode) {
    if (nCode == 1) return g_successText;
    const int i = TextEntry(nCode);
    return i < 0 ? g_unknownText : m_ErrorStr[i];
}

int YBase::SetErrorString(int nCode, const char *pszText, char *pszOld, UINT uOldLength) {
    const int i = TextEntry(nCode);
    if (i < 0) return 0;
    char *entry = m_ErrorStr[i];
    if (pszOld) memcpy(pszOld, entry, std::min<size_t>(uOldLength, sizeof m_ErrorStr[i]));
    const size_t n = pszText ? strnlen(pszText, sizeof m_ErrorStr[i] - 1) : 0;
    memcpy(entry, pszText ? pszText : "", n);
    entry[n] = 0;
    return 1;
}

int YBase::VersionInfo(struct_version_information *pVersion) {
    const int status = _pY_VersionInfo ? _pY_VersionInfo(pVersion) : -1039;
    RecordError(status);
    return status;
}

YBase *YBase::Yorl_ObjectManager(tagYWRAPPEROBJECTTYPE, YBase *, YBase *(**)()) { return nullptr; }
