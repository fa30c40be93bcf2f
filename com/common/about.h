// The About box a control shows: its product line, the version and OK.
#pragma once

#include <yx/yxplatform.h>

namespace yxcom {

// Modal over owner, titled title; answers when the box closes.
void ShowAboutBox(HWND owner, const char *title, const char *product);

} // namespace yxcom
