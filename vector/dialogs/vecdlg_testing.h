// Test hooks of the vector dialogs; not part of their public header.
#ifndef YX_VECDLG_TESTING_H
#define YX_VECDLG_TESTING_H

#include <yx/yxvecdialogs.h>

#ifdef __cplusplus
extern "C" {
#endif
/* The library the raster page binds its file-open dialog from (a bare name
 * or a path; null: "yxdialogs"). */
YX_API void YxVecDlgTestSetDialogsLibrary(const char *pszName);
#ifdef __cplusplus
}
#endif

#endif
