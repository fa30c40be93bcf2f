// The file-open dialog's working record, shared with its file-information
// and import-resolution sub-dialogs.
#ifndef YX_DIALOGS_FILEOPEN_H
#define YX_DIALOGS_FILEOPEN_H

#include "filecommon.h"

#include <yx/yxfile.h>

#include <string>
#include <vector>

namespace yxdlg {

struct OpenRecord {
    _FILEOPENPARM *parm = nullptr;
    uint32_t flags = 0;
    int result = YX_ERR_DLG_CANCELLED;
    YxCOMMDLGHELPCB help = nullptr;
    void *user = nullptr;
    std::string lastLoaded, lastDir;
    OPENFILENAMEA *request = nullptr;
    int pageShown = 1;
    bool ignorePage = false;
    bool stampShown = false, areaShown = false, previewShown = false, autoProcess = false;
    bool explorer = false, selectOnce = false;
    struct_YORL_Bitmap stamp{};
    // the loaded picture reduced to the size the preview paints it at, made
    // on the first paint after each load (painting a large picture scaled
    // on every paint would cost far more than loading it)
    struct_YORL_Bitmap shown{};
    unsigned loads = 0, shownLoad = 0;
    struct_file_information info{};
    int wmfRes = 0, savedWmf = 0;
    DIMENSION savedPcd{}, savedFpx{}, savedJbig{};
    char ext[4] = "";
    HWND hook = nullptr;
    std::vector<DIMENSION> resolutions; // the import-resolution dialog's list
};

// The name as it exists, or with "." and the default extension; empty when
// neither exists or the name is a directory.
YXDLG_SHARED std::string ExistingName(const OpenRecord &r, const std::string &name);
// Default load options with the record's page (and the rotated flag).
YXDLG_SHARED _LOADFILEOPTION LoadOptions(const OpenRecord &r, bool bRotated);
// The file information of the record's name (-10 for a directory or a file
// that does not exist with or without the default extension).
YXDLG_SHARED int ReadInfo(OpenRecord &r, struct_file_information *pInfo, std::string *pPath);

// The File Info button (file-information dialog).
YXDLG_SHARED void FileInfoButton(HWND hHook, OpenRecord &r);
// The import-resolution dialog; IDOK when a resolution was set.
YXDLG_SHARED INT_PTR ImportResolution(HWND hOwner, OpenRecord &r);
// The format's name as the file-information dialog shows it.
YXDLG_SHARED std::string FormatName(int nFormat);

} // namespace yxdlg

#endif
