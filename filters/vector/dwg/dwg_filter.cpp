// The DWG plug-in's entry points (format 124, load only).
#include "dwg_internal.h"

#include <cstring>

using namespace yx::vflt;
using namespace yx::dwg;

namespace {

int Signature(YFILE f) {
    char b[6];
    if (Y_RedirectedRead(f, b, 6) != 6) return YX_ERR_READ;
    for (const char *v : {"AC1012", "AC1013", "AC1014"})
        if (std::memcmp(b, v, 6) == 0) return YX_OK;
    return YX_ERR_FORMAT;
}

int Parse(YFILE f, _VECTORHANDLE *d, bool info) {
    State st;
    st.f = f;
    st.d = d;
    st.info = info;
    int s = ReadDwg(st);
    if (s == YX_OK && !info) s = BuildDwg(st);
    return s;
}

// As the plug-in answers a failed open: -1.
const Parser kPlugin{.nFormat = FILE_DWG, .style = {8, 400, 400, false}, .signature = Signature,
                     .prepare = SetAciPalette, .parse = Parse, .resetViewInInfo = true, .resetViewToRender = true,
                     .openFailure = YX_ERR_NO_MEMORY};

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) { return ParsedInfo(p, kPlugin); }

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) { return ParsedLoad(p, kPlugin); }

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *) { return YX_ERR_FORMAT; }
