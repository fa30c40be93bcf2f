// Text, dates and files for the COM layer.
#include "comutil.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace yx::com {

std::string Utf8(const OLECHAR *w, size_t n) {
    std::string s;
    if (!w) return s;
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = w[i];
        // Joins a surrogate pair: D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = U+1F600. An
        // unpaired surrogate falls through to the three-byte form, which Utf16 turns back into the
        // same unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (w[++i] - 0xDC00);
        if (c < 0x80) {
            s.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            s.push_back(static_cast<char>(0xC0 | c >> 6));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            s.push_back(static_cast<char>(0xE0 | c >> 12));
            s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xF0 | c >> 18));
            s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return s;
}

// Does not check continuation bytes. A lead byte at the very end of the string stands for itself,
// so a final 0xE9 becomes U+00E9, and each pass moves on by at least one byte.
std::u16string Utf16(const std::string &s) {
    std::u16string w;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        uint32_t c = b;
        size_t len = 1;
        if (b >= 0xF0 && i + 3 < s.size() + 0) {
            c = (b & 0x07u) << 18 | (s[i + 1] & 0x3Fu) << 12 | (s[i + 2] & 0x3Fu) << 6 | (s[i + 3] & 0x3Fu);
            len = 4;
        } else if (b >= 0xE0 && i + 2 < s.size()) {
            c = (b & 0x0Fu) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu);
            len = 3;
        } else if (b >= 0xC0 && i + 1 < s.size()) {
            c = (b & 0x1Fu) << 6 | (s[i + 1] & 0x3Fu);
            len = 2;
        }
        i += len;
        PushUtf16(w, c);
    }
    return w;
}

// The length is passed explicitly, so embedded nulls survive. The caller frees the result with
// SysFreeString.
BSTR AllocBstr(const std::u16string &s) { return SysAllocStringLen(s.data(), static_cast<UINT>(s.size())); }
BSTR AllocBstr(const std::string &s) { return AllocBstr(Utf16(s)); }

std::u16string Lower(const OLECHAR *s) {
    std::u16string r;
    for (; s && *s; ++s) r.push_back(LowerChar(*s));
    return r;
}

// Days from 1 March of year 0 (proleptic Gregorian), the usual civil algorithm.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last: January 1970 is treated as month
    // 10 of 1969.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 to round down and keep
    // yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void CivilFromDays(int64_t z, int *y, int *m, int *d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out of the day count before dividing, so the last day of a leap year
    // does not spill into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months run from March = 0, so 10 and 11 are January and February, which belong to the
    // following calendar year.
    const unsigned mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = static_cast<int>(yy + (*m <= 2));
}
namespace {
const int64_t kEpoch = DaysFromCivil(1899, 12, 30);
} // namespace

bool DateFromParts(int y, int mo, int d, int h, int mi, int s, double *out) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 100 || y > 9999 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[mo - 1] + (mo == 2 && leap)) return false;
    const double days = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) - kEpoch);
    // The time is added away from zero: 06:00 on 29 December 1899 is day -1 and fraction 0.25,
    // stored as -1.25 and not -0.75.
    const double t = (h * 3600 + mi * 60 + s) / 86400.0;
    // before the epoch the fraction still runs forward in the day
    *out = days >= 0 ? days + t : days - t;
    return true;
}

bool PartsFromDate(double date, int *y, int *mo, int *d, int *h, int *mi, int *s) {
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(date > -657435.0 && date < 2958466.0)) return false;
    // Truncation undoes the signed form: -1.25 splits into day -1 and 0.25, which is 06:00.
    double whole = std::trunc(date);
    double frac = std::fabs(date - whole);
    long secs = std::lround(frac * 86400.0);
    if (secs >= 86400) {
        secs -= 86400;
        whole += date < 0 ? -1 : 1;
    }
    CivilFromDays(static_cast<int64_t>(whole) + kEpoch, y, mo, d);
    *h = static_cast<int>(secs / 3600);
    *mi = static_cast<int>(secs / 60 % 60);
    *s = static_cast<int>(secs % 60);
    return true;
}

bool SaveFileAtomic(const std::string &path, const std::string &bytes) {
    // The temporary file sits beside the target so the rename stays within one file system, and
    // the process id keeps two processes from sharing it.
    const std::string tmp = path + ".tmp" + std::to_string(getpid());
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // ok is tested last so that the flush and the close still run after a failed write; otherwise
    // the file would stay open.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(tmp.c_str(), path.c_str()) == 0) return true;
    // Reached on any failure after opening: the temporary file goes and the old target keeps its
    // contents.
    std::remove(tmp.c_str());
    return false;
}

std::string ModulePathOf(const void *address) {
    HMODULE m = YxModuleFromAddress(address);
    if (!m) return {};
    char buf[4096];
    const DWORD n = GetModuleFileNameA(m, buf, sizeof buf);
    // A result that fills the whole buffer means the path was cut off, so it is given up as ""
    // rather than returned in part.
    return n && n < sizeof buf ? std::string(buf, n) : std::string();
}

} // namespace yx::com

std::string YxComAnsi(const OLECHAR *text, size_t length) { return yx::com::Utf8(text, length); }
