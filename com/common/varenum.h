// A collection's enumerator (IEnumVARIANT) over its own copies of the
// values, shared by every collection of the servers and controls.
#pragma once

#include <yx/yxcom.h>

namespace yxcom {

// Clones share the copies; the values' references are the enumerator's
// until it goes.
HRESULT NewVariantEnum(const VARIANT *values, ULONG count, IEnumVARIANT **out);

} // namespace yxcom
