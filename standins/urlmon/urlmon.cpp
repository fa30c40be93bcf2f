// urlmon.dll: the library the image control loads for URL downloads. A name
// looked up in it is found in its dependency, the platform's URL moniker
// library (CreateURLMoniker, CreateBindCtx, RegisterBindStatusCallback,
// RevokeBindStatusCallback): a moniker whose BindToStorage gives a stream,
// fetches on a worker thread and hands each block to the bind status
// callback on the caller's thread, and stops on IBinding::Abort.
#include <yx/yxcomctl.h>

namespace {
// keeps the platform's monikers linked in
[[maybe_unused]] auto *const kMoniker = &CreateURLMoniker;
}  // namespace
