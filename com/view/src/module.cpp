// The raster view server: its two class rows and the four entry points.
#include "view.h"

#include "server.h"

namespace {

// Describes the server as constant tables: each class row is paired with its CLSID and factory
// function, kServer joins them with the type library, and the closing macro builds the server from
// that description.
const yxcom::ClassRow kViewRow = {"YorlRasterView", yxcom::ClassScript::Control, u"Yorl Raster View Control (12.1)",
                                  u"YorlRasterView.YorlRasterView.121", u"YorlRasterView.YorlRasterView", nullptr,
                                  u"Both", 0, 131473, 1, 2};
const yxcom::ClassRow kSinkRow = {"IYorlRasterSink", yxcom::ClassScript::Object, u"Yorl RasterSink Class",
                                  u"YorlRasterSink.YorlRasterSink.121", u"IYorlRasterSink.IYorlRasterSink", nullptr,
                                  u"Both", 0, 0, -1, -1};
// The all-null row marks the end of the table, which kServer hands on without a count; new classes
// go before it.
const yxcom::ServerClass kClasses[] = {{&kViewRow, &CLSID_YorlRasterView, yxrasterview::CreateView},
                                       {&kSinkRow, &CLSID_IYorlRasterSink, yxrasterview::CreateSink},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YxRASTERVIEWLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
