// The VCL 5 build's entry for the designer: components, editors, categories.
#include "Mnprpedt.h"

extern "C" __attribute__((visibility("default"))) void YxVclRegisterPackage(void) {
  yorlvcl::RegisterMainComponents();
  yorlvcl::RegisterMainCategories();
}
