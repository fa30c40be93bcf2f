// Form text read into a form of the test components: a fault is an
// EReadError, never a crash; what reads, written and read again, writes the
// same text.
#include "../tests/testcomps.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

TESTCOMPS_IMPLEMENT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace vcl;
  static const TClass registered = testcomps::RegisterAll();
  (void)registered;
  std::string_view text(reinterpret_cast<const char *>(data), size);
  std::unique_ptr<TComponent> form;
  try {
    form.reset(TextToObject(text));
  } catch (const EReadError &) {
    return 0;
  }
  std::string once = ObjectToText(form.get());
  std::unique_ptr<TComponent> again(TextToObject(once));
  if (ObjectToText(again.get()) != once) std::abort();
  return 0;
}
