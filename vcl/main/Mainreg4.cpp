// The VCL 4 build's entry for the designer: VCL 4 has no property categories.
#include "Mnprpedt.h"

extern "C" __attribute__((visibility("default"))) void YxVclRegisterPackage(void) { yorlvcl::RegisterMainComponents(); }
