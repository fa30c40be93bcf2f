// The scanning package's entry for the designer: each unit registers itself.
#include "Isisvcl.h"
#include "Twainvcl.h"

extern "C" __attribute__((visibility("default"))) void YxVclRegisterPackage(void) {
  yorlvcl::RegisterTwainvcl();
  yorlvcl::RegisterIsisvcl();
}
