// The tool bar's window class, registered at start-up.
#pragma once

#include <yx/yxplatform.h>

namespace yx::ann {

ATOM RegisterToolBarClass(HINSTANCE module);
void UnregisterToolBarClass(HINSTANCE module);

} // namespace yx::ann
