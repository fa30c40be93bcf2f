// Virtual printers: tests describe them; CreateDCA opens a DC on one.
#include "gdi.h"

namespace yx::plat {

HDC CreatePrinterDc(const char *driver, const char *device) {
    (void)driver;
    (void)device;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

} // namespace yx::plat
