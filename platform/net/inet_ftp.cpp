// FTP over libcurl: the connection keeps its current folder itself, every
// name is resolved against it into an absolute path, and transfers and
// commands name that path in full (no CWD walking on shared connections).
#include "inet_internal.h"

#include "../com/comutil.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace yx::plat::inet {

namespace {

// Runs FTP transfers and commands over libcurl and turns directory listings into Win32 find data.
// Each call resolves its name against the folder stored in the connection, builds an easy handle
// with NewFtpEasy and hands it to Perform, which runs it and frees it. FtpLogin must come first,
// since it fills in the current folder and whether MLSD is offered. A search reads the whole
// listing into memory, parses it line by line and publishes the matches as a FindList, which
// InternetFindNextFileA then walks without the network.
constexpr size_t kReplyLineMax = 2048;    // longer reply lines are cut
// Lines past this count are dropped but still reported to libcurl as taken, so a talkative server
// does not make the call fail.
constexpr size_t kReplyLinesMax = 512;    // replies kept per call
constexpr size_t kListLineMax = 8192;     // a longer listing line fails the listing
constexpr size_t kListBytesMax = 64u << 20;

// The server's reply lines of one call, each cut to a bounded length.
struct Replies {
    std::vector<std::string> lines;
};

// Called by libcurl once for each reply line. It must return the full byte count even when the
// line is cut or dropped, because any other value makes libcurl abort the call.
size_t OnReplyLine(char *data, size_t size, size_t count, void *user) {
    auto *r = static_cast<Replies *>(user);
    size_t n = size * count;
    if (r->lines.size() < kReplyLinesMax) {
        size_t keep = n;
        while (keep > 0 && (data[keep - 1] == '\n' || data[keep - 1] == '\r')) --keep;
        r->lines.emplace_back(data, keep < kReplyLineMax ? keep : kReplyLineMax);
    }
    return n;
}

// A name goes into a command line on the control connection, where a line break would end the
// command and begin another. An empty name passes, so callers that need one also test its first
// character.
bool CleanName(const char *name) { return name && !strpbrk(name, "\r\n"); }

// The folder named, made absolute against the current one.
std::string Resolve(const Connection &c, const std::string &name) {
    // An absolute name is taken as it is. With the current folder "/pub", "a.txt" gives
    // "/pub/a.txt" and an empty name gives "/pub"; ".." parts are left in place.
    if (!name.empty() && name[0] == '/') return name;
    std::string base = c.cwd.empty() ? "/" : c.cwd;
    if (name.empty()) return base;
    if (base.back() != '/') base += '/';
    return base + name;
}

// ftp://host:port/%2F<path>: an absolute path with no CWD needed.
std::string PathUrl(const Connection &c, const std::string &absPath, bool folder) {
    // The leading slashes are dropped because "%2F" stands for the root: "/pub/a b" becomes
    // "/%2Fpub/a%20b" after the authority.
    std::string rest = absPath;
    while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    std::string url = "ftp://" + Authority(c) + "/%2F" + Escape(rest, true);
    // libcurl takes a URL ending in a slash as a folder to list, and one without as a file to
    // fetch. The root gives "/%2F/".
    if (folder && url.back() != '/') url += '/';
    return url;
}

// The folder quoted in a 257 reply ("" doubled inside the name).
bool ParsePwd(const std::vector<std::string> &lines, std::string *out) {
    // Searched from the end, since the login's own replies stand in the same list before the
    // answer to PWD.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::string &l = *it;
        if (l.compare(0, 4, "257 ") != 0) continue;
        size_t q = l.find('"');
        if (q == std::string::npos) continue;
        std::string path;
        for (size_t i = q + 1; i < l.size(); ++i) {
            if (l[i] == '"') {
                // Two quotes in a row are one quote in the name, and a single one ends it: 257
                // "/a""b" yields /a"b.
                if (i + 1 < l.size() && l[i + 1] == '"') {
                    path += '"';
                    ++i;
                    continue;
                }
                // The current folder must be absolute, as Resolve puts it in front of relative
                // names. The caller's string is left untouched on failure.
                if (path.empty() || path[0] != '/') return false;
                *out = path;
                return true;
            }
            path += l[i];
        }
    }
    return false;
}

// An easy handle for FTP with the connection's data-connection mode.
CURL *NewFtpEasy(Connection &c, const std::string &url, Replies *replies) {
    CURL *e = NewEasy(c, "ftp");
    if (!e) return nullptr;
    Curl().easy_setopt(e, CURLOPT_URL, url.c_str());
    // With no CWD sent, the folder a reused connection happens to be in does not matter, which is
    // why every URL carries the absolute path.
    Curl().easy_setopt(e, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    // Active mode is the default, as the flag asks for passive; "-" lets libcurl use the control
    // connection's own local address for the server to connect back to.
    if (!(c.flags & INTERNET_FLAG_PASSIVE)) {
        // active: the server connects back, within the connect time
        Curl().easy_setopt(e, CURLOPT_FTPPORT, "-");
        Curl().easy_setopt(e, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(c.connectMs));
    }
    if (replies) {
        Curl().easy_setopt(e, CURLOPT_HEADERFUNCTION, OnReplyLine);
        Curl().easy_setopt(e, CURLOPT_HEADERDATA, replies);
    }
    return e;
}

// Takes over the easy handle and frees it whether or not the transfer worked, so the caller must
// not touch it afterwards. The last error is set only on failure. The counter goes up once per
// call, not per FTP command.
bool Perform(Connection &c, CURL *e) {
    ++c.requests;
    CURLcode rc = Curl().easy_perform(e);
    Curl().easy_cleanup(e);
    if (rc != CURLE_OK) return Fail(ErrorFromCurl(rc));
    return true;
}

// Runs commands on the connection (a '*' before one ignores its failure).
bool RunCommands(Connection &c, const std::vector<std::string> &cmds, Replies *replies) {
    CURL *e = NewFtpEasy(c, "ftp://" + Authority(c) + "/", replies);
    if (!e) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    curl_slist *list = nullptr;
    for (const auto &cmd : cmds) {
        // A failed append returns null and leaves the old list alone, so the result goes into a
        // second variable first; overwriting the list would leak it.
        curl_slist *next = Curl().slist_append(list, cmd.c_str());
        if (!next) {
            Curl().slist_free_all(list);
            Curl().easy_cleanup(e);
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        list = next;
    }
    // No body means no transfer: the handle logs in if needed, sends the commands in order and
    // stops at the first refused one that has no '*'.
    Curl().easy_setopt(e, CURLOPT_NOBODY, 1L);
    Curl().easy_setopt(e, CURLOPT_QUOTE, list);
    bool ok = Perform(c, e);
    // libcurl keeps a pointer to the list without copying it, so the list can be freed only after
    // Perform is done.
    Curl().slist_free_all(list);
    return ok;
}

// The year starts at 1601 because FILETIME counts from there and SetTimes converts to an unsigned
// value. Second 60 is let through for leap seconds.
bool ValidDate(int y, int mo, int d, int h, int mi, int s) {
    return y >= 1601 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h <= 23 && mi >= 0 &&
           mi <= 59 && s >= 0 && s <= 60;
}

int64_t UnixTime(int y, int mo, int d, int h, int mi, int s) {
    return yx::com::DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

void SetTimes(WIN32_FIND_DATAA *fd, int64_t unixSecs) {
    // Moves the epoch from 1970 to 1601, which lies 11644473600 seconds earlier, and counts in
    // units of 100 ns. Unix time 0 becomes 116444736000000000.
    uint64_t ft = static_cast<uint64_t>(unixSecs + 11644473600LL) * 10000000ull;
    FILETIME t{static_cast<DWORD>(ft), static_cast<DWORD>(ft >> 32)};
    // A listing gives one time per entry, so all three fields get the same value.
    fd->ftCreationTime = fd->ftLastAccessTime = fd->ftLastWriteTime = t;
}

bool ParseSize(const std::string &s, uint64_t *out) {
    // The largest number of 19 digits still fits in 64 bits, while one of 20 digits may not, so
    // the length check makes an overflow test in the loop unnecessary.
    if (s.empty() || s.size() > 19) return false;
    uint64_t v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + static_cast<unsigned>(ch - '0');
    }
    *out = v;
    return true;
}

bool SetName(WIN32_FIND_DATAA *fd, const std::string &name) {
    // the find data holds MAX_PATH bytes with the terminator
    if (name.empty() || name.size() >= MAX_PATH || name == "." || name == "..") return false;
    // An entry is a single name inside the listed folder. A slash would make it a path, and a null
    // byte would cut it short in the C string.
    if (name.find('\0') != std::string::npos || name.find('/') != std::string::npos) return false;
    memcpy(fd->cFileName, name.c_str(), name.size() + 1);
    return true;
}

// Splits off up to count words and reports where the remaining text begins. Runs of spaces between
// words are skipped, but only one space after the last word, so a name that begins with spaces
// keeps the others. For "a  b c" and a count of 2, restAt is 5.
std::vector<std::string> Tokens(const std::string &line, size_t count, size_t *restAt) {
    std::vector<std::string> t;
    size_t i = 0;
    while (t.size() < count) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        size_t j = line.find(' ', i);
        if (j == std::string::npos) j = line.size();
        t.push_back(line.substr(i, j - i));
        i = j;
    }
    if (i < line.size()) ++i; // the one space before the rest
    *restAt = i;
    return t;
}

// Returns 1 to 12, or 0 for anything that is no English month abbreviation, so the result also
// serves as a test.
int MonthOf(const std::string &s) {
    static const char *names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};
    if (s.size() != 3) return 0;
    for (int i = 0; i < 12; ++i)
        if (strncasecmp(s.c_str(), names[i], 3) == 0) return i + 1;
    return 0;
}

bool AllDigits(const std::string &s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

bool ParseUnixList(const std::string &line, WIN32_FIND_DATAA *fd, int64_t nowUnix) {
    // strchr also finds the terminating null of its set, so a line starting with a null byte has
    // to be ruled out separately. Ten characters are the type and the nine permission letters.
    if (line.size() < 10 || !line[0] || !strchr("-dlbcps", line[0])) return false;
    // perms, links, owner, group, size, month, day, time or year; some
    // servers leave out the group: find the month and read around it
    size_t restAt = 0;
    std::vector<std::string> t = Tokens(line, 9, &restAt);
    // Zero can stand for "not found" because the search starts at word 3.
    size_t m = 0;
    for (size_t i = 3; i + 2 < t.size(); ++i)
        if (MonthOf(t[i]) && AllDigits(t[i + 1]) && AllDigits(t[i - 1])) {
            m = i;
            break;
        }
    if (!m) return false;
    // Split again now that the column count is known, so that restAt points at the name. In
    // "-rw-r--r-- 1 ftp ftp 1234 Dec 18 09:30 a b.txt" the month is word 5, eight words are taken
    // and "a b.txt" remains; without a group it is word 4.
    std::vector<std::string> u = Tokens(line, m + 3, &restAt);
    if (u.size() != m + 3 || restAt >= line.size()) return false;
    std::string name = line.substr(restAt);
    uint64_t size = 0;
    if (!ParseSize(u[m - 1], &size)) return false;
    int month = MonthOf(u[m]);
    int day = atoi(u[m + 1].c_str());
    const std::string &ty = u[m + 2];
    int year, hour = 0, minute = 0;
    time_t now = static_cast<time_t>(nowUnix);
    struct tm nowTm;
    gmtime_r(&now, &nowTm);
    if (ty.size() == 5 && ty[2] == ':' && AllDigits(ty.substr(0, 2)) && AllDigits(ty.substr(3))) {
        hour = atoi(ty.c_str());
        minute = atoi(ty.c_str() + 3);
        // no year: the latest that is not later than a day from now
        year = nowTm.tm_year + 1900;
        // With the clock at 5 January 2027, "Dec 18 09:30" would lie months ahead and so belongs
        // to 2026. The day of slack keeps a new file in the present year when the server's clock
        // or time zone runs ahead.
        if (ValidDate(year, month, day, hour, minute, 0) && UnixTime(year, month, day, hour, minute, 0) > nowUnix + 86400)
            --year;
    } else if (ty.size() == 4 && AllDigits(ty)) {
        year = atoi(ty.c_str());
    } else {
        return false;
    }
    if (!ValidDate(year, month, day, hour, minute, 0)) return false;
    if (line[0] == 'l') {
        // A link is listed as "name -> target", and only the part before the arrow names the
        // entry.
        size_t arrow = name.find(" -> ");
        if (arrow != std::string::npos) name.resize(arrow);
    }
    if (!SetName(fd, name)) return false;
    fd->dwFileAttributes = line[0] == 'd' ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // The size listed for a folder is that of the folder's own record, so it is reported as 0.
    fd->nFileSizeHigh = line[0] == 'd' ? 0 : static_cast<DWORD>(size >> 32);
    fd->nFileSizeLow = line[0] == 'd' ? 0 : static_cast<DWORD>(size);
    SetTimes(fd, UnixTime(year, month, day, hour, minute, 0));
    return true;
}

// 12-18-26  09:30AM       <DIR>          name
// 12-18-2026  09:30PM              1234 name
bool ParseDosList(const std::string &line, WIN32_FIND_DATAA *fd) {
    size_t restAt = 0;
    std::vector<std::string> t = Tokens(line, 3, &restAt);
    if (t.size() != 3 || restAt >= line.size()) return false;
    int mo, d, y, h, mi;
    char ampm[3] = {0};
    char tail;
    // The trailing %c must not match: a result of 3 proves that nothing follows the year.
    if (sscanf(t[0].c_str(), "%2d-%2d-%4d%c", &mo, &d, &y, &tail) != 3) return false;
    if (t[0].size() != 8 && t[0].size() != 10) return false;
    // Two-digit years turn at 70, so 26 means 2026, 69 means 2069 and 70 means 1970.
    if (t[0].size() == 8) y += y < 70 ? 2000 : 1900;
    if (sscanf(t[1].c_str(), "%2d:%2d%2[AaPp Mm]%c", &h, &mi, ampm, &tail) < 2) return false;
    // Without a marker the hour is taken as a 24-hour value, and ValidDate checks its range.
    if (ampm[0]) {
        if (h < 1 || h > 12) return false;
        bool pm = ampm[0] == 'P' || ampm[0] == 'p';
        // Twelve counts as zero before the half day is added: 12:30AM becomes 0:30, 12:30PM stays
        // 12:30 and 09:30PM becomes 21:30.
        h = h % 12 + (pm ? 12 : 0);
    }
    if (!ValidDate(y, mo, d, h, mi, 0)) return false;
    bool dir = t[2] == "<DIR>";
    uint64_t size = 0;
    if (!dir && !ParseSize(t[2], &size)) return false;
    // the name follows a column of spaces
    size_t nameAt = line.find_first_not_of(' ', restAt);
    if (nameAt == std::string::npos || !SetName(fd, line.substr(nameAt))) return false;
    fd->dwFileAttributes = dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    fd->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    fd->nFileSizeLow = static_cast<DWORD>(size);
    SetTimes(fd, UnixTime(y, mo, d, h, mi, 0));
    return true;
}

// A listing read into memory, its size and line length bounded.
struct Listing {
    std::string text;
    // Length of the line still open. It is kept between calls because libcurl cuts the data into
    // chunks without regard to line ends.
    size_t lineLen = 0;
    bool tooLong = false;
};

size_t OnListing(char *data, size_t size, size_t count, void *user) {
    auto *l = static_cast<Listing *>(user);
    size_t n = size * count;
    for (size_t i = 0; i < n; ++i) {
        if (data[i] == '\n') {
            l->lineLen = 0;
        } else if (++l->lineLen > kListLineMax) {
            l->tooLong = true;
            // Returning less than was offered makes libcurl stop the transfer with a write error;
            // tooLong tells ReadListing that the bound was the cause.
            return 0;
        }
    }
    // Checked before appending, so the text never grows past the limit.
    if (l->text.size() + n > kListBytesMax) {
        l->tooLong = true;
        return 0;
    }
    l->text.append(data, n);
    return n;
}

bool ReadListing(Connection &c, const std::string &dir, bool mlsd, Listing *out) {
    CURL *e = NewFtpEasy(c, PathUrl(c, dir, true), nullptr);
    if (!e) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    Curl().easy_setopt(e, CURLOPT_CUSTOMREQUEST, mlsd ? "MLSD" : "LIST");
    Curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, OnListing);
    Curl().easy_setopt(e, CURLOPT_WRITEDATA, out);
    bool ok = Perform(c, e);
    // Perform has already set the general error for a stopped write, so the more exact one must be
    // set after it.
    if (!ok && out->tooLong) SetLastError(ERROR_INTERNET_EXTENDED_ERROR);
    return ok;
}

// Downloads go straight to the file descriptor: chunks are large already.
size_t OnFileWrite(char *data, size_t size, size_t count, void *user) {
    int fd = *static_cast<int *>(user);
    size_t n = size * count, done = 0;
    while (done < n) {
        // write may take fewer bytes than asked, for example on a nearly full disk, so the loop
        // goes on from where it stopped. An interrupted call is simply repeated.
        ssize_t w = write(fd, data + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return 0;
        done += static_cast<size_t>(w);
    }
    return n;
}

// A new file of our own beside the target (the process's umask applies).
int CreateBeside(const std::string &target, std::string *tmp) {
    static std::atomic<unsigned> seq{0};
    for (int i = 0; i < 100; ++i) {
        *tmp = target + ".part-" + std::to_string(getpid()) + "-" + std::to_string(seq++);
        int fd = open(tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

size_t OnFileRead(char *data, size_t size, size_t count, void *user) {
    size_t n = fread(data, 1, size * count, static_cast<FILE *>(user));
    // Zero bytes would mean the end of the file to libcurl, so a read error has to be reported as
    // an abort; otherwise a shortened file could pass for a whole one.
    if (n == 0 && ferror(static_cast<FILE *>(user))) return CURL_READFUNC_ABORT;
    return n;
}

bool TextMode(DWORD flags) { return (flags & 3) == FTP_TRANSFER_TYPE_ASCII; }

} // namespace

// The result of one search, complete before the handle exists. next is the index of the entry to
// hand out next, so each handle has its own position.
struct FindList : Object {
    FindList() : Object(Kind::Find) {}
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

bool ParseMlsdLine(const std::string &raw, WIN32_FIND_DATAA *fd) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.size() > kListLineMax) return false;
    // The first space ends the facts, and later ones belong to the name: "type=file;size=5; a
    // b.txt" gives the name "a b.txt".
    size_t sp = line.find(' ');
    if (sp == std::string::npos) return false;
    std::string facts = line.substr(0, sp), name = line.substr(sp + 1);
    // Facts are optional, so whatever the line does not tell must read as zero, the times
    // included.
    memset(fd, 0, sizeof *fd);
    std::string type;
    uint64_t size = 0;
    bool haveTime = false;
    int64_t when = 0;
    size_t i = 0;
    while (i < facts.size()) {
        size_t semi = facts.find(';', i);
        if (semi == std::string::npos) semi = facts.size();
        std::string fact = facts.substr(i, semi - i);
        i = semi + 1;
        size_t eq = fact.find('=');
        if (eq == std::string::npos) continue;
        std::string key = fact.substr(0, eq), value = fact.substr(eq + 1);
        // Fact names may come in any letter case, as may the value of "type", which is lowered
        // below. Facts not known here are skipped.
        for (char &ch : key) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        if (key == "type") {
            type = value;
            for (char &ch : type) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        } else if (key == "size" || key == "sizd") {
            if (!ParseSize(value, &size)) return false;
        } else if (key == "modify") {
            int y, mo, d, h, mi, s;
            // The first 14 digits are year to second, and a fraction after them is ignored:
            // "20261218093000.123" is 18 December 2026, 09:30:00 UTC.
            if (value.size() < 14 || !AllDigits(value.substr(0, 14)) ||
                sscanf(value.c_str(), "%4d%2d%2d%2d%2d%2d", &y, &mo, &d, &h, &mi, &s) != 6 ||
                !ValidDate(y, mo, d, h, mi, s))
                return false;
            when = UnixTime(y, mo, d, h, mi, s);
            haveTime = true;
        }
    }
    // These stand for the listed folder itself and its parent, which are no entries of it. The
    // caller drops a line when false comes back.
    if (type == "cdir" || type == "pdir") return false;
    if (!SetName(fd, name)) return false;
    bool dir = type == "dir";
    fd->dwFileAttributes = dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if (!dir) {
        fd->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        fd->nFileSizeLow = static_cast<DWORD>(size);
    }
    if (haveTime) SetTimes(fd, when);
    return true;
}

bool ParseListLine(const std::string &raw, WIN32_FIND_DATAA *fd, int64_t nowUnix) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.size() > kListLineMax) return false;
    memset(fd, 0, sizeof *fd);
    // A DOS-style line begins with its date, a Unix-style one with a type letter or a dash, so the
    // first character decides. Headings such as "total 12" fail in the Unix parser and are
    // dropped.
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') return ParseDosList(line, fd);
    return ParseUnixList(line, fd, nowUnix);
}

bool FtpLogin(Connection &c) {
    Replies r;
    // PWD must succeed, so a refused login fails here. The '*' lets a server that does not know
    // FEAT through, and it is then listed with LIST.
    if (!RunCommands(c, {"PWD", "*FEAT"}, &r)) return false;
    std::string cwd;
    c.cwd = ParsePwd(r.lines, &cwd) ? cwd : "/";
    // FEAT answers with its features one to a line: MLST implies MLSD
    bool mlst = false;
    for (const auto &l : r.lines) {
        size_t i = l.find_first_not_of(' ');
        // Feature lines are indented, while status lines such as "211-Features" start at the first
        // column, hence the test for i > 0.
        if (i != std::string::npos && i > 0 && (strncasecmp(l.c_str() + i, "MLST", 4) == 0 ||
                                                strncasecmp(l.c_str() + i, "MLSD", 4) == 0))
            mlst = true;
    }
    c.mlsd = mlst ? 1 : 0;
    return true;
}

} // namespace yx::plat::inet

using namespace yx::plat;
using namespace yx::plat::inet;

namespace {

// Returns null for a handle that cannot be used here, and the public calls pass that on as their
// failure. An HTTP connection has the right kind but the wrong service, so it needs this second
// check.
std::shared_ptr<Connection> FtpConnection(HINTERNET h) {
    auto c = Get<Connection>(h, Kind::Connection);
    if (c && c->service != INTERNET_SERVICE_FTP) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    return c;
}

} // namespace

YXPLAT_API BOOL FtpPutFileA(HINTERNET hConnect, LPCSTR pszLocalFile, LPCSTR pszNewRemoteFile, DWORD dwFlags,
                            uintptr_t dwContext) {
    auto c = FtpConnection(hConnect);
    if (!c) return FALSE;
    if (!pszLocalFile || !CleanName(pszNewRemoteFile) || !*pszNewRemoteFile) return Fail(ERROR_INVALID_PARAMETER);
    FILE *f = fopen(pszLocalFile, "rb");
    if (!f) return Fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    struct stat st;
    // Opening a folder for reading can succeed, so the type is checked on the open file. The size
    // announced below also makes sense only for a regular file.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(f);
        return Fail(ERROR_ACCESS_DENIED);
    }
    CURL *e = NewFtpEasy(*c, PathUrl(*c, Resolve(*c, pszNewRemoteFile), false), nullptr);
    if (!e) {
        fclose(f);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    Curl().easy_setopt(e, CURLOPT_UPLOAD, 1L);
    Curl().easy_setopt(e, CURLOPT_READFUNCTION, OnFileRead);
    Curl().easy_setopt(e, CURLOPT_READDATA, f);
    Curl().easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
    if (TextMode(dwFlags)) Curl().easy_setopt(e, CURLOPT_TRANSFERTEXT, 1L);
    bool ok = Perform(*c, e);
    // libcurl reads from the file during Perform, so it is closed only after that, on success and
    // on failure alike.
    fclose(f);
    return ok;
}

// Downloads into a private file beside the target, renamed over it only
// when the whole file arrived.
YXPLAT_API BOOL FtpGetFileA(HINTERNET hConnect, LPCSTR pszRemoteFile, LPCSTR pszNewFile, BOOL fFailIfExists,
                            DWORD dwFlagsAndAttributes, DWORD dwFlags, uintptr_t dwContext) {
    auto c = FtpConnection(hConnect);
    if (!c) return FALSE;
    if (!CleanName(pszRemoteFile) || !*pszRemoteFile || !pszNewFile || !*pszNewFile)
        return Fail(ERROR_INVALID_PARAMETER);
    struct stat st;
    // An early answer that saves the download. It does not settle the matter, because the file may
    // still appear while the transfer runs.
    if (fFailIfExists && stat(pszNewFile, &st) == 0) return Fail(ERROR_FILE_EXISTS);
    std::string tmp;
    int fd = CreateBeside(pszNewFile, &tmp);
    if (fd < 0) return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    CURL *e = NewFtpEasy(*c, PathUrl(*c, Resolve(*c, pszRemoteFile), false), nullptr);
    if (!e) {
        close(fd);
        unlink(tmp.c_str());
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    Curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, OnFileWrite);
    Curl().easy_setopt(e, CURLOPT_WRITEDATA, &fd);
    if (TextMode(dwFlags)) Curl().easy_setopt(e, CURLOPT_TRANSFERTEXT, 1L);
    bool ok = Perform(*c, e);
    // Saved at once, so that the cleanup calls below cannot change what the caller sees; it is put
    // back if the download failed.
    DWORD err = GetLastError();
    // Some file systems report a failed write only on close, so the file counts as whole only if
    // this succeeds as well.
    bool written = close(fd) == 0;
    if (ok && !written) {
        ok = false;
        err = ERROR_WRITE_FAULT;
    }
    if (ok && fFailIfExists) {
        // never replace a file that appeared meanwhile
        if (link(tmp.c_str(), pszNewFile) != 0) {
            ok = false;
            err = errno == EEXIST ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED;
        }
        // link gives the data a second name and fails if the target exists, where rename would
        // replace it. The temporary name has to go in either case.
        unlink(tmp.c_str());
    } else if (ok && rename(tmp.c_str(), pszNewFile) != 0) {
        ok = false;
        err = ERROR_ACCESS_DENIED;
    }
    if (!ok) {
        // The target has not been touched at this point, so removing the partial file leaves
        // everything as it was before the call.
        unlink(tmp.c_str());
        SetLastError(err);
    }
    return ok;
}

YXPLAT_API BOOL FtpSetCurrentDirectoryA(HINTERNET hConnect, LPCSTR pszDirectory) {
    auto c = FtpConnection(hConnect);
    if (!c) return FALSE;
    if (!CleanName(pszDirectory) || !*pszDirectory) return Fail(ERROR_INVALID_PARAMETER);
    std::string target = Resolve(*c, pszDirectory);
    Replies r;
    // Both commands run in one call, so PWD answers for the folder CWD has just entered. If either
    // is refused, the stored folder stays as it was.
    if (!RunCommands(*c, {"CWD " + target, "PWD"}, &r)) return FALSE;
    std::string cwd;
    // The server's own spelling is preferred, since it may resolve ".." or links; the name as sent
    // serves when the reply cannot be read.
    c->cwd = ParsePwd(r.lines, &cwd) ? cwd : target;
    return TRUE;
}

YXPLAT_API BOOL FtpGetCurrentDirectoryA(HINTERNET hConnect, LPSTR pszCurrentDirectory, DWORD *pdwCurrentDirectory) {
    auto c = FtpConnection(hConnect);
    if (!c) return FALSE;
    if (!pszCurrentDirectory || !pdwCurrentDirectory) return Fail(ERROR_INVALID_PARAMETER);
    // As in InternetCanonicalizeUrlA, a buffer too small gets back the size with the terminator,
    // and success gives the length without it.
    if (*pdwCurrentDirectory < c->cwd.size() + 1) {
        *pdwCurrentDirectory = static_cast<DWORD>(c->cwd.size() + 1);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    memcpy(pszCurrentDirectory, c->cwd.c_str(), c->cwd.size() + 1);
    *pdwCurrentDirectory = static_cast<DWORD>(c->cwd.size());
    return TRUE;
}

namespace {

// Serves commands that take one path. The path is made absolute first, so the command does not
// depend on the server's current folder.
BOOL OneCommand(HINTERNET hConnect, const char *verb, LPCSTR name) {
    auto c = FtpConnection(hConnect);
    if (!c) return FALSE;
    if (!CleanName(name) || !*name) return Fail(ERROR_INVALID_PARAMETER);
    return RunCommands(*c, {std::string(verb) + " " + Resolve(*c, name)}, nullptr);
}

} // namespace

YXPLAT_API BOOL FtpRenameFileA(HINTERNET hConnect, LPCSTR pszExisting, LPCSTR pszNew) {
    auto c = FtpConnection(hConnect);
    if (!c) return FALSE;
    if (!CleanName(pszExisting) || !*pszExisting || !CleanName(pszNew) || !*pszNew)
        return Fail(ERROR_INVALID_PARAMETER);
    // RNTO must follow its RNFR directly on the same control connection, so both go into one call.
    // If the server refuses the first, the second is not sent.
    return RunCommands(*c, {"RNFR " + Resolve(*c, pszExisting), "RNTO " + Resolve(*c, pszNew)}, nullptr);
}

YXPLAT_API BOOL FtpDeleteFileA(HINTERNET hConnect, LPCSTR pszFileName) {
    return OneCommand(hConnect, "DELE", pszFileName);
}
YXPLAT_API BOOL FtpCreateDirectoryA(HINTERNET hConnect, LPCSTR pszDirectory) {
    return OneCommand(hConnect, "MKD", pszDirectory);
}
YXPLAT_API BOOL FtpRemoveDirectoryA(HINTERNET hConnect, LPCSTR pszDirectory) {
    return OneCommand(hConnect, "RMD", pszDirectory);
}

// Lists the folder of the pattern (the current one when it names none) and
// keeps the entries whose names match its last part ("*.*" is everything).
YXPLAT_API HINTERNET FtpFindFirstFileA(HINTERNET hConnect, LPCSTR pszSearchFile, WIN32_FIND_DATAA *pFindFileData,
                                       DWORD dwFlags, uintptr_t dwContext) {
    auto c = FtpConnection(hConnect);
    if (!c) return nullptr;
    if (pszSearchFile && !CleanName(pszSearchFile)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string pattern = pszSearchFile ? pszSearchFile : "";
    std::string dir, mask;
    size_t slash = pattern.rfind('/');
    if (slash == std::string::npos) {
        dir = c->cwd;
        mask = pattern;
    } else {
        dir = slash == 0 ? "/" : Resolve(*c, pattern.substr(0, slash));
        mask = pattern.substr(slash + 1);
    }
    // An empty mask comes from a null or empty pattern, or from one ending in a slash. "*.*" as a
    // plain mask would miss names without a dot.
    if (mask.empty() || mask == "*.*") mask = "*";

    Listing listing;
    bool mlsd = c->mlsd == 1;
    bool ok = ReadListing(*c, dir, mlsd, &listing);
    // A listing that broke the size bounds is not tried again with LIST, as the bounds hold there
    // too.
    if (!ok && mlsd && !listing.tooLong) {
        // offered but refused: list as older servers do from now on
        Listing plain;
        if (ReadListing(*c, dir, false, &plain)) {
            // MLSD is given up for this connection only once LIST has worked, so a passing network
            // failure does not turn it off.
            c->mlsd = 0;
            mlsd = false;
            listing = std::move(plain);
            ok = true;
        }
    }
    if (!ok) return nullptr;

    auto find = std::make_shared<FindList>();
    int64_t now = static_cast<int64_t>(time(nullptr));
    size_t i = 0;
    while (i < listing.text.size()) {
        size_t nl = listing.text.find('\n', i);
        if (nl == std::string::npos) nl = listing.text.size();
        std::string line = listing.text.substr(i, nl - i);
        i = nl + 1;
        WIN32_FIND_DATAA fd;
        bool parsed = mlsd ? ParseMlsdLine(line, &fd) : ParseListLine(line, &fd, now);
        // Lines that cannot be parsed are left out without failing the search. Matching is
        // case-sensitive, and with no flags '*' also matches names that begin with a dot.
        if (parsed && fnmatch(mask.c_str(), fd.cFileName, 0) == 0) find->entries.push_back(fd);
    }
    // No match is reported as a failure without a handle, so the caller has nothing to close.
    if (find->entries.empty()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return nullptr;
    }
    if (pFindFileData) *pFindFileData = find->entries[0];
    // Entry 0 goes out with this call, so the next one starts at 1, even if the caller passed no
    // buffer for it.
    find->next = 1;
    HINTERNET h = Publish(find);
    if (!h) SetLastError(ERROR_INTERNET_OUT_OF_HANDLES);
    return h;
}

YXPLAT_API BOOL InternetFindNextFileA(HINTERNET hFind, LPVOID pvFindData) {
    auto f = Get<FindList>(hFind, Kind::Find);
    if (!f) return FALSE;
    if (!pvFindData) return Fail(ERROR_INVALID_PARAMETER);
    // At the end the position stays where it is, so further calls keep giving the same error.
    if (f->next >= f->entries.size()) return Fail(ERROR_NO_MORE_FILES);
    *static_cast<WIN32_FIND_DATAA *>(pvFindData) = f->entries[f->next++];
    return TRUE;
}
