// The AVX2 set of the filter loops: built with -mavx2, used only where the
// processor has it.
#define YX_FILTER_BYTES 32
#define YX_FILTER_NS avx2
#include "filterloops_impl.h"
