// The annotation server's module: its classes, entry points and registration.
#include "annotate.h"

#include "server.h"

namespace {

const yxcom::ClassRow kAnnotationRow = {"YorlRasterAnnotation", yxcom::ClassScript::Object,
                                        u"Yorl Raster Annotation Object Library (12.1)",
                                        u"YorlRasterAnnotation.YorlRasterAnnotation.121",
                                        u"YorlRasterAnnotation.YorlRasterAnnotation",
                                        nullptr,
                                        u"Both",
                                        0,
                                        0,
                                        1,
                                        2};

const yxcom::ClassRow kMenuRow = {"YorlRasterAnnMenu", yxcom::ClassScript::Object,
                                  u"YorlRasterAnnMenu Class",
                                  u"YorlRasterAnnMenu.YorlRasterAnnMenu.121",
                                  u"YorlRasterAnnMenu.YorlRasterAnnMenu",
                                  u"AnnMenu.AnnMenu",
                                  u"Both",
                                  0,
                                  0,
                                  -1,
                                  -1};

const yxcom::ClassRow kToolBarRow = {"YorlRasterAnnToolBar", yxcom::ClassScript::Object,
                                     u"YorlRasterAnnToolBar Class",
                                     u"YorlRasterAnnToolBar.YorlRasterAnnToolBar.121",
                                     u"YorlRasterAnnToolBar.YorlRasterAnnToolBar",
                                     u"AnnToolBar.AnnToolBar",
                                     u"Both",
                                     0,
                                     0,
                                     -1,
                                     -1};

const yxcom::ServerClass kClasses[] = {{&kAnnotationRow, &CLSID_YorlRasterAnnotation, yxann::CreateAnnotation},
                                       {&kMenuRow, &CLSID_YorlRasterAnnMenu, yxann::CreateAnnMenu},
                                       {&kToolBarRow, &CLSID_YorlRasterAnnToolBar, yxann::CreateAnnToolBar},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_yxcomannotateLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
