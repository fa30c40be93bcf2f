// The design-file plug-in's entry points (format 123, load only).
#include "dgn_internal.h"

using namespace yx::vflt;

namespace {

int Parse(YFILE f, _VECTORHANDLE *d, bool) { return yx::dgn::ReadDgn(f, d); }

const Parser kPlugin{.nFormat = FILE_INTERGRAPH_VECTOR, .style = {24, 400, 400, true}, .magic = "\x08\x09",
                     .magicLength = 2, .parse = Parse};

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) { return ParsedInfo(p, kPlugin); }

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) { return ParsedLoad(p, kPlugin); }

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (p->nSourceKind == 1 && !p->pVector) return YX_ERR_PARAMETER;
    return YX_ERR_FORMAT; // design files are read, never written
}
