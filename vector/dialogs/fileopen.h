// What the raster page needs of the imaging dialogs' extended file-open
// dialog, which it binds by name at run time from libyxdialogs.so.
#ifndef YX_VECDLG_FILEOPEN_H
#define YX_VECDLG_FILEOPEN_H

#include <yx/yxplatform.h>
#include <yx/yxplugin.h>

#define DLG_FO_AUTOPROCESS 1u
#define DLG_FO_PROGRESSIVE 2u
#define DLG_FO_LOADROTATED 8u
#define DLG_FO_LOADCOMPRESSED 16u
#define DLG_FO_FILEINFO 32u
#define DLG_FO_SHOWPREVIEW 64u
#define DLG_FO_SHOWSTAMP 128u
#define DLG_FO_95STYLE 256u
#define DLG_FO_RESDLG 1024u

#define YX_ERR_DLG_CANCELLED (-150)
#define YX_ERR_DLG_FAILURE (-151)

// The fields of the dialog's parameter record that the raster page touches,
// in their order at its start.
typedef struct _FILEOPENPARM {
    char szFileName[260];
    struct_YORL_Bitmap *pBitmap;
    struct_file_information *pFileInfo;
    int32_t nOptions[3]; // carried from one call to the next
} _FILEOPENPARM;

typedef int (*YDLGHELPCALLBACK)(int nDialog, void *pUserData);
typedef int (*YDLGFILEOPENPROC)(HWND hOwner, OPENFILENAMEA *pOfn, _FILEOPENPARM *pParm, uint32_t dwFlags,
                                YDLGHELPCALLBACK pfnHelp, void *pUserData);

#endif
