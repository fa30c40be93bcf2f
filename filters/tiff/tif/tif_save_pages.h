// The page kinds fltSave hands on: fax-coded pages and the pages the sibling
// plug-ins write.
#pragma once

#include "tif_load.h" // SiblingSave: the sibling plug-ins write their own pages
#include "tif_save.h"

namespace yx::tif {

// Modified Huffman, group 3, group 4 and the 12622 variant (format 25, 27,
// 28, 29 or 131) of a 1-bit page.
int SaveFaxPage(FLTSAVEPARAMS *p, int nFormat);
// DXF pages: the DXF plug-in writes the drawing (-309 while it is not there).
int SaveDxfPage(FLTSAVEPARAMS *p);

} // namespace yx::tif
