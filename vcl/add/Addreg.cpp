// The VCL 4 build's entry for the designer: each unit registers itself.
#include "Imlstvcl.h"
#include "Scrvcl.h"
#include "Thumbvcl.h"

extern "C" __attribute__((visibility("default"))) void YxVclRegisterPackage(void) {
  yorlvcl::RegisterImlstvcl();
  yorlvcl::RegisterThumbvcl();
  yorlvcl::RegisterScrvcl();
}
