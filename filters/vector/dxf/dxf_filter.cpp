// The DXF plug-in's entry points (format 58; the TIFF plug-in calls them
// for DXF pages too).
#include "dxf_internal.h"

using namespace yx::vflt;
using namespace yx::dxf;

namespace {

// The colour index palette and its white background.
int Prepare(_VECTORHANDLE *d) {
    const int s = SetAciPalette(d);
    return s == YX_OK ? Y_VecSetBackgroundColor(d, ColorOf(0)) : s;
}

// A failed open answers -1, as this plug-in has always answered.
const Parser kPlugin{.nFormat = FILE_DXF, .style = {8, 640, 480, false}, .signature = Signature, .prepare = Prepare,
                     .parse = ReadDxf, .resetViewInInfo = true, .resetViewToRender = true, .keepCompression = true,
                     .openFailure = YX_ERR_NO_MEMORY};
const Parser kVectorInfo = [] {
    Parser v = kPlugin;
    v.parse = ReadDxfHeaderInfo;
    return v;
}();

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    return ParsedInfo(p, p && p->nSourceKind == 1 ? kVectorInfo : kPlugin);
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) { return ParsedLoad(p, kPlugin); }

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    const int s = CheckSaveKind(p);
    return s == YX_OK ? WriteDxf(p->pszFile, static_cast<_VECTORHANDLE *>(p->pVector)) : s;
}
