// Registered clipboard formats: one number per name (names compare without
// case), from 0xC000 up, for the life of the process.
#include <yx/yxplatform.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_mu;
std::vector<std::string> g_names; // format 0xC000 + i

bool SameName(const std::string &a, const char *b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

constexpr UINT kFirst = 0xC000, kLast = 0xFFFF;

} // namespace

YXPLAT_API UINT RegisterClipboardFormatA(LPCSTR pszFormat) {
    if (!pszFormat || !*pszFormat || std::strlen(pszFormat) > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_mu);
    for (size_t i = 0; i < g_names.size(); ++i)
        if (SameName(g_names[i], pszFormat)) return kFirst + static_cast<UINT>(i);
    if (g_names.size() > kLast - kFirst) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    g_names.emplace_back(pszFormat);
    return kFirst + static_cast<UINT>(g_names.size() - 1);
}

YXPLAT_API int GetClipboardFormatNameA(UINT uFormat, LPSTR pszName, int nMaxCount) {
    if (!pszName || nMaxCount <= 0) return 0;
    std::lock_guard<std::mutex> lock(g_mu);
    if (uFormat < kFirst || uFormat - kFirst >= g_names.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string &s = g_names[uFormat - kFirst];
    const size_t n = std::min(s.size(), static_cast<size_t>(nMaxCount - 1));
    std::memcpy(pszName, s.data(), n);
    pszName[n] = 0;
    return static_cast<int>(n);
}
