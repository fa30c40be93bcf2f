// The additional package's entry for the designer.
#include "Imlstvcl.h"
#include "Scrvcl.h"
#include "Thumbvcl.h"

extern "C" __attribute__((visibility("default"))) void YxVclRegisterPackage(void) {
  yorlvcl::RegisterImlstvcl();
  yorlvcl::RegisterScrvcl();
  yorlvcl::RegisterThumbvcl();
}
