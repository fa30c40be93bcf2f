// Arrows of every kind out of the platform layer, for the check's own test.
#include <yx/yxplatform.h>
#include <yx/yxkernel.h>
#include "../../kernel/src/k.h"
#include "beside.h"
#include <vector>
