// The fetch of data paths and URL bindings.
#include "fetch.h"

#include "http_reader.h"

#include <cctype>
#include <cstdio>

namespace yx::com {

HRESULT FetchPath(std::string path, const std::atomic<bool> &cancel, const std::function<bool(std::string)> &emit) {
    std::string lower = path.substr(0, 7);
    for (char &ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == "http://") {
        HttpReader http(cancel);
        return http.Get(path, [&](std::string part) { return !cancel && emit(std::move(part)); });
    }
    if (lower == "file://") path = path.substr(7);
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return INET_E_RESOURCE_NOT_FOUND;
    HRESULT hr = S_OK;
    char buf[65536];
    for (;;) {
        if (cancel) {
            hr = E_ABORT;
            break;
        }
        const size_t n = std::fread(buf, 1, sizeof buf, f);
        if (n && (cancel || !emit(std::string(buf, n)))) {
            hr = E_ABORT;
            break;
        }
        if (n < sizeof buf) {
            if (std::ferror(f)) hr = INET_E_DOWNLOAD_FAILURE;
            break;
        }
    }
    std::fclose(f);
    return hr;
}

} // namespace yx::com
