// A decoded frame as rows of blue, green, red: chroma brought to full
// resolution, then converted by the stream's colour matrix.
#pragma once

#include "mpg_decoder.h"

#include <yx/yxplugin.h>

namespace yx::mpg {

// Hands the rows of the frame to the callback (flags 3, 4 on the first row,
// 8 on the bitmap's last): 1, the callback's first other answer, or -1.
int DeliverFrame(const FrameView &v, struct_YORL_Bitmap *pBitmap, FILEREADCALLBACK pfn,
                 struct_file_information *pInfo, void *pUser);

} // namespace yx::mpg
