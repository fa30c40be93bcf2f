// How each class of the servers registers: names, ProgIDs, threading model,
// the keys beyond its template, MiscStatus, toolbox bitmap and icon indexes.
// No class claims a component category: the servers' members write files
// and take integers as handles.
#include "server.h"

namespace yxcom {

// The values are matched to the fields by position, so swapping two neighbours of one type still
// compiles. A const at namespace scope is private to its file unless an earlier declaration says
// extern, so other files reach these rows only through such a declaration. kKeyControl asks for
// keys beyond the template; a row with 0 there asks for none.
const ClassRow kRasterRow = {"YorlRaster",       ClassScript::Object,
                             u"Yorl Raster Object Library (12.1)",
                             u"YorlRaster.YorlRaster.121",
                             u"YorlRaster.YorlRaster",
                             nullptr,
                             u"Both",
                             kKeyControl,
                             0,
                             1,
                             2};

// The indexes 3 and 4 follow the 1 and 2 of kRasterRow, so the two classes do not name the same
// numbers. The version stands only in the ProgID here, not in the description.
const ClassRow kRasterFactoryRow = {"YorlRasterFactory",       ClassScript::Object,
                                    u"Yorl Raster Factory Class",
                                    u"YorlRasterFactory.YorlRasterFactory.121",
                                    u"YorlRasterFactory.YorlRasterFactory",
                                    nullptr,
                                    u"Both",
                                    0,
                                    0,
                                    3,
                                    4};

// The versioned ProgID is the plain one with .121 added, and the description repeats it as 12.1: a
// version change has to touch both strings.
const ClassRow kRasterIORow = {"YorlRasterIO",       ClassScript::Object,
                               u"Yorl Raster IO Object (12.1)",
                               u"YorlRasterIO.YorlRasterIO.121",
                               u"YorlRasterIO.YorlRasterIO",
                               nullptr,
                               u"Both",
                               0,
                               0,
                               -1,
                               -1};

// Clients that create the object by the ProgID without a number are not tied to one version, so
// that string must stay the same when the numbered one moves on.
const ClassRow kRasterProcessRow = {"YorlRasterProcess",  ClassScript::Object,
                                    u"Yorl Raster Process Object Library (12.1)",
                                    u"YorlRasterProcess.YorlRasterProcess.121",
                                    u"YorlRasterProcess.YorlRasterProcess",
                                    nullptr,
                                    u"Both",
                                    0,
                                    0,
                                    -1,
                                    -1};

// The indexes are the same 1 and 2 as in kRasterRow, but no keys beyond the template are asked
// for.
const ClassRow kRasterODBCRow = {"YorlRasterODBC",     ClassScript::Object,
                                 u"Yorl Raster ODBC Object Library (12.1)",
                                 u"YorlRasterODBC.YorlRasterODBC.121",
                                 u"YorlRasterODBC.YorlRasterODBC",
                                 nullptr,
                                 u"Both",
                                 0,
                                 0,
                                 1,
                                 2};

// With the model Both, COM creates the object directly in the caller's apartment, single-threaded
// or multithreaded, so its code must stand calls from several threads.
const ClassRow kRasterFTPRow = {"YorlRasterFTP",     ClassScript::Object,
                                u"Yorl Raster FTP Object Library (12.1)",
                                u"YorlRasterFTP.YorlRasterFTP.121",
                                u"YorlRasterFTP.YorlRasterFTP",
                                nullptr,
                                u"Both",
                                0,
                                0,
                                -1,
                                -1};

// Differs from kRasterFTPRow only in its names, so a change of threading model or keys meant for
// both has to be made twice.
const ClassRow kRasterHTTPRow = {"YorlRasterHTTP",     ClassScript::Object,
                                 u"Yorl Raster HTTP Object Library (12.1)",
                                 u"YorlRasterHTTP.YorlRasterHTTP.121",
                                 u"YorlRasterHTTP.YorlRasterHTTP",
                                 nullptr,
                                 u"Both",
                                 0,
                                 0,
                                 -1,
                                 -1};

// The two ProgIDs spell the name in different case; registry keys are looked up without regard to
// case, so either spelling is found. With Apartment an instance lives in a single-threaded
// apartment, and a multithreaded caller reaches it through a proxy.
const ClassRow kNameValueItemRow = {"NAMEVALUEItem",     ClassScript::Object,
                                    u"Yorl NAMEVALUEItem Type",
                                    u"NAMEVALUEItem.NAMEVALUEItem.121",
                                    u"NameValueItem.NameValueItem",
                                    nullptr,
                                    u"Apartment",
                                    0,
                                    0,
                                    -1,
                                    -1};

// The ProgID is numbered .1, apart from the 121 of the other rows, so a change of that number does
// not reach this one.
const ClassRow kUploadRow = {"YorlUpload",     ClassScript::Object,
                             u"YorlUpload Class",
                             u"Yorl.Upload.1",
                             u"Yorl.Upload",
                             nullptr,
                             u"Apartment",
                             kKeyTypeLib,
                             0,
                             -1,
                             -1};

} // namespace yxcom
