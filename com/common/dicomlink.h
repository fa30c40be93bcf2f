// The token kinds of the DICOM engine's records that the DICOM controls hand
// out as longs, so that a script's integer names a record only when a
// control issued it: data sets, elements, the module view, dictionary rows,
// and the network control's connections and associations.
#pragma once

#include <yx/yxcom.h>

namespace yxcom {

enum : DWORD {
    kTokenDicomDataSet = 0x59444430,     // HDICOMDS (hDicomDS, SaveExtDS, InsertDS, SetCommandSet)
    kTokenDicomElement = 0x59444530,     // DICOMELEMENT of a data set (hElement)
    kTokenDicomModule = 0x59444D30,      // the module view of a data set (hModule)
    kTokenDicomRow = 0x59444930,         // a dictionary row (hIOD)
    kTokenDicomConnection = 0x59444E30,  // a network connection
    kTokenDicomAssociation = 0x59444130, // an association of a connection
};

} // namespace yxcom
