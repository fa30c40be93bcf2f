// The FTP server's class: one FTP connection of the internet helpers.
#pragma once

#include "yxcomftp.h"

#include <yx/yxcom.h>

namespace yxftp {

HRESULT CreateFTP(IUnknown *outer, const IID &iid, void **ppv);

} // namespace yxftp
