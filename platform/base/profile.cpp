// Profile strings (the "win.ini" of GetProfileStringA) over a file: the
// file "win.ini" in the folder that YX_PROFILE_DIR names (tests give a
// temporary one). Without the variable nothing is stored: reads answer
// their default and writes fail. Sections and keys match without regard to
// case; the file is read whole and written whole (through a temporary file
// renamed over it) on every call, under one process-wide lock.
#include <yx/yxplatform.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

namespace {

struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};

std::mutex &ProfileMutex() {
    static auto *m = new std::mutex;
    return *m;
}

std::string ProfilePath() {
    const char *dir = std::getenv("YX_PROFILE_DIR");
    if (!dir || !*dir) return {};
    return std::string(dir) + "/win.ini";
}

std::string Trim(const std::string &s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool Same(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

std::vector<Section> Load(const std::string &path) {
    std::vector<Section> out;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            const size_t end = line.find(']');
            out.push_back(Section{Trim(line.substr(1, end == std::string::npos ? std::string::npos : end - 1)), {}});
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || out.empty()) continue;
        out.back().keys.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
    return out;
}

bool Save(const std::string &path, const std::vector<Section> &sections) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::trunc);
        for (const Section &s : sections) {
            f << '[' << s.name << "]\n";
            for (const auto &[k, v] : s.keys) f << k << '=' << v << '\n';
        }
        if (!f.flush()) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Copies a list of strings, each ended by a null, the list by another, cut
// to the buffer as GetProfileString does; answers the characters copied
// less the final null.
DWORD CopyList(const std::vector<std::string> &items, char *out, DWORD size) {
    if (!out || size == 0) return 0;
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    DWORD at = 0;
    for (const std::string &s : items) {
        for (char c : s) {
            if (at + 2 >= size) {
                out[at] = 0, out[at + 1] = 0;
                return size - 2;
            }
            out[at++] = c;
        }
        out[at++] = 0;
    }
    if (at == 0) out[at++] = 0;
    out[at] = 0;
    return at;
}

} // namespace

// A section null lists the sections, a key null the keys of the section.
YXPLAT_API DWORD GetProfileStringA(LPCSTR pszApp, LPCSTR pszKey, LPCSTR pszDefault, char *pszOut, DWORD nSize) {
    if (!pszOut || nSize == 0) return 0;
    std::lock_guard<std::mutex> lock(ProfileMutex());
    const std::string path = ProfilePath();
    const std::vector<Section> sections = path.empty() ? std::vector<Section>{} : Load(path);
    if (!pszApp) {
        std::vector<std::string> names;
        for (const Section &s : sections) names.push_back(s.name);
        return CopyList(names, pszOut, nSize);
    }
    const Section *sec = nullptr;
    for (const Section &s : sections)
        if (Same(s.name, pszApp)) sec = &s;
    if (!pszKey) {
        std::vector<std::string> keys;
        if (sec)
            for (const auto &kv : sec->keys) keys.push_back(kv.first);
        return CopyList(keys, pszOut, nSize);
    }
    std::string value = pszDefault ? Trim(pszDefault) : std::string();
    if (sec)
        for (const auto &kv : sec->keys)
            if (Same(kv.first, pszKey)) value = kv.second;
    const size_t n = std::min<size_t>(value.size(), nSize - 1);
    std::memcpy(pszOut, value.data(), n);
    pszOut[n] = 0;
    return static_cast<DWORD>(n);
}

// A value null removes the key, a key null the section.
YXPLAT_API BOOL WriteProfileStringA(LPCSTR pszApp, LPCSTR pszKey, LPCSTR pszValue) {
    if (!pszApp || !*pszApp) return FALSE;
    std::lock_guard<std::mutex> lock(ProfileMutex());
    const std::string path = ProfilePath();
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::vector<Section> sections = Load(path);
    auto sec = std::find_if(sections.begin(), sections.end(), [&](const Section &s) { return Same(s.name, pszApp); });
    if (!pszKey) {
        if (sec != sections.end()) sections.erase(sec);
        return Save(path, sections) ? TRUE : FALSE;
    }
    if (std::strchr(pszKey, '=') || std::strchr(pszKey, '\n') || std::strchr(pszApp, ']') || std::strchr(pszApp, '\n') ||
        (pszValue && std::strchr(pszValue, '\n')))
        return FALSE;
    if (sec == sections.end()) {
        if (!pszValue) return TRUE;
        sections.push_back(Section{pszApp, {}});
        sec = sections.end() - 1;
    }
    auto key = std::find_if(sec->keys.begin(), sec->keys.end(), [&](const auto &kv) { return Same(kv.first, pszKey); });
    if (!pszValue) {
        if (key != sec->keys.end()) sec->keys.erase(key);
    } else if (key != sec->keys.end()) {
        key->second = pszValue;
    } else {
        sec->keys.emplace_back(pszKey, pszValue);
    }
    return Save(path, sections) ? TRUE : FALSE;
}
