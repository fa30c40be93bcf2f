// The fetch behind data paths and URL bindings, on the caller's worker
// thread: a loopback http:// URL, or a file path or file: URL.
#pragma once

#include <yx/yxcomctl.h>

#include <atomic>
#include <functional>
#include <string>

namespace yx::com {

// The length of a body, told before its first part when the file or the
// answer gives it.
using FetchLength = std::function<void(uint64_t)>;

// Each part of the body goes to emit, which answers false to stop (E_ABORT).
// S_OK at the end; INET_E_RESOURCE_NOT_FOUND for a missing file or page,
// INET_E_DOWNLOAD_FAILURE for a transfer that broke off, E_ABORT when
// cancelled.
HRESULT FetchPath(std::string path, const std::atomic<bool> &cancel, const std::function<bool(std::string)> &emit,
                  const FetchLength &length = nullptr);

// A URL as a binding fetches it: http:// to a loopback host, paths and file:
// URLs as FetchPath does; https:// and ftp:// (and http:// elsewhere) through
// the platform's internet client.
HRESULT FetchUrl(std::string url, const std::atomic<bool> &cancel, const std::function<bool(std::string)> &emit,
                 const FetchLength &length = nullptr);
// The schemes FetchUrl reaches (a path counts as a file).
bool FetchableUrl(const std::string &url);

// The worker of a data path or a binding: the fetch (FetchUrl for a binding,
// FetchPath for a data path) with each part handed to post (bytes, flags,
// error) as its notification, the first with BSCF_FIRSTDATANOTIFICATION,
// then intermediate ones, and at the end an empty last one or the error;
// nothing more once cancelled. post answers false to stop.
void FetchParts(std::string url, bool binding, const std::atomic<bool> &cancel,
                const std::function<bool(std::string, DWORD, HRESULT)> &post, const FetchLength &length = nullptr);

} // namespace yx::com
