// The DRW plug-in's entry points (format 136).
#include "drw_internal.h"

using namespace yx::vflt;

namespace {

int Parse(YFILE f, _VECTORHANDLE *d, bool) { return yx::drw::ReadDrw(f, d); }

const Parser kPlugin{.nFormat = FILE_DRW, .style = {24, 400, 400, true}, .magic = "\x01\xFF", .magicLength = 2,
                     .parse = Parse};

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) { return ParsedInfo(p, kPlugin); }

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) { return ParsedLoad(p, kPlugin); }

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    const int s = CheckSaveKind(p);
    return s == YX_OK ? yx::drw::WriteDrw(p->pszFile, static_cast<_VECTORHANDLE *>(p->pVector)) : s;
}
