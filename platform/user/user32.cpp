// The system module behind LoadLibraryA("USER32"): callers that look a USER
// call up by name (to use it only when the system has it) find ours.
#include <yx/yxplatform.h>

#include <cstring>

namespace yx::plat {
namespace {

const char g_userMarker = 0;

struct Entry {
    const char *name;
    FARPROC proc;
};
#define YX_USER(n) {#n, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&n))}
const Entry kEntries[] = {YX_USER(RegisterClassExA), YX_USER(RegisterClassA), YX_USER(UnregisterClassA),
                          YX_USER(WaitMessage)};
#undef YX_USER

} // namespace

HMODULE UserModule() { return reinterpret_cast<HMODULE>(const_cast<char *>(&g_userMarker)); }

FARPROC UserModuleProc(const char *name) {
    for (const Entry &e : kEntries)
        if (std::strcmp(e.name, name) == 0) return e.proc;
    return nullptr;
}

} // namespace yx::plat
