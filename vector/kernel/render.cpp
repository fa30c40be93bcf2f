// The GDI renderer: the paint methods of every type.
#include "veckernel_internal.h"

namespace yx::vec {

void RegisterPaintMethods(Methods *) {}

} // namespace yx::vec

using namespace yx::vec;

YX_API int Y_VecRenderDC(HDC, _VECTORHANDLE *pVector, int) { return pVector ? YX_OK : YX_ERR_PARAMETER; }
