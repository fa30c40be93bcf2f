// The binary CGM plug-in's entry points (format 62).
#include "cgm_internal.h"

#include <flt_io.h>

#include <cstdio>

using namespace yx::flt;
using namespace yx::vflt;
using namespace yx::cgm;

namespace {

int Parse(YFILE f, _VECTORHANDLE *d, bool info) { return ReadCgm(f, d, info); }

const Parser kParser = [] {
    Parser pp;
    pp.nFormat = FILE_CGM;
    pp.style = RenderStyle{24, 400, 400, true};
    pp.parse = Parse;
    return pp;
}();

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) { return ParsedInfo(p, kParser); }

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) { return ParsedLoad(p, kParser); }

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    const int s = CheckSaveKind(p);
    return s != YX_OK ? s : WriteCgm(p->pszFile, static_cast<_VECTORHANDLE *>(p->pVector));
}
