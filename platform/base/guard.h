// No allocation failure leaves a call of the C interface: a caller written in
// C cannot catch it. A call that builds objects is a function-try-block whose
// failure answer is the call's own, with ERROR_NOT_ENOUGH_MEMORY:
//
//   YXPLAT_API HWND CreateWindowExA(...) try {
//       ...
//   } YXPLAT_CATCH(nullptr)
//
// Other exceptions pass: a C++ window procedure may throw through a message
// call to its own message loop. A thread being cancelled keeps unwinding.
#pragma once

#include <yx/yxplatform.h>

#include <new>
#include <stdexcept>

#define YXPLAT_CATCH(...)                                                                                              \
    catch (const std::bad_alloc &) {                                                                                   \
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);                                                                         \
        return __VA_ARGS__;                                                                                            \
    }                                                                                                                  \
    catch (const std::length_error &) {                                                                                \
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);                                                                         \
        return __VA_ARGS__;                                                                                            \
    }
