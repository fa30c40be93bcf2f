// The TWAIN server's module: its class, entry points and registration.
#include "twain.h"

#include "server.h"

namespace {

// Holds the class's registration strings. The numbered program name belongs to this release, while
// the plain one stays the same across releases.
const yxcom::ClassRow kTwainRow = {"YorlRasterTwain",
                                   yxcom::ClassScript::Object,
                                   u"Yorl Raster Twain Object Library (12.1)",
                                   u"YorlRasterTwain.YorlRasterTwain.121",
                                   u"YorlRasterTwain.YorlRasterTwain",
                                   nullptr,
                                   u"Both",
                                   0,
                                   0,
                                   1,
                                   2};

// A row of null pointers ends the table, since no count is passed with it. Add a new class above
// that row.
const yxcom::ServerClass kClasses[] = {{&kTwainRow, &CLSID_YorlRasterTwain, yxtwaincom::CreateTwain},
                                       {nullptr, nullptr, nullptr}};
// TypeLibToo asks for the type library to be unregistered along with the classes.
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YxRASTERTWAINLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
