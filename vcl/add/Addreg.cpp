// The additional package's entry for the designer.
#include "Imlstvcl.h"

extern "C" __attribute__((visibility("default"))) void YxVclRegisterPackage(void) { yorlvcl::RegisterImlstvcl(); }
