// The VCL 5 build's registration of the image list and screen capture
// components with the value lists of the main package's design unit.
#include "Imlstvcl.h"
#include "Mnprpedt.h"
#include "Scrvcl.h"
#include "Thumbvcl.h"

namespace yorlvcl {

static void RegisterAdditional() {
  using namespace vcl;
  RegisterComponents("Yorvex", {TYORLImgList::StaticClass()});
  RegisterPropertyEditor("Integer", TYORLImgList::StaticClass(), "SelectionStyle", EditorClass<TSelectionStyleEditor>());
  RegisterPropertyEditor("Integer", TYORLImgList::StaticClass(), "AllowSelection", EditorClass<TAllowSelectionEditor>());
  RegisterPropertyEditor("Integer", TYORLImgList::StaticClass(), "ScrollStyle", EditorClass<TScrollStyleEditor>());
  RegisterComponents("Yorvex", {TYORLScr::StaticClass()});
  RegisterPropertyEditor("Integer", TYORLScr::StaticClass(), "CaptureHotKeyModifiers",
                         EditorClass<TCaptureHotKeyModifiersEditor>());
}

}  // namespace yorlvcl

extern "C" __attribute__((visibility("default"))) void YxVclRegisterPackage(void) {
  yorlvcl::RegisterAdditional();
  yorlvcl::RegisterThumbvcl();
}
