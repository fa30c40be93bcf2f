// Shared by every C library of the toolkit: no C++ exception leaves an export.
// An export's body is a function-try-block ending in the answer its library
// gives when the body throws (std::bad_alloc above all; -1, "no memory", for
// the status-returning libraries):
//
//   YX_API int Y_Name(...) try {
//       ...
//   } YX_CATCH(-1)
//
// scripts/export_guard.py adds the guard to new exports and checks that every
// exported Y_ symbol has one. A thread being cancelled keeps unwinding.
#pragma once

#include <cxxabi.h>

#define YX_CATCH(...)                                                                                                  \
    catch (abi::__forced_unwind &) {                                                                                   \
        throw;                                                                                                         \
    }                                                                                                                  \
    catch (...) {                                                                                                      \
        return __VA_ARGS__;                                                                                            \
    }
