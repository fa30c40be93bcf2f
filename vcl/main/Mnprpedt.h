/* The design-time editors of the packages: the effect and gradient style
 * editors that open the dialogs library's dialogs, and the value lists the
 * additional package gives its components. */
#pragma once

#include <yx/vcl/design.h>

#include <string>
#include <utility>
#include <vector>

namespace yorlvcl {

class YXVCL_API TPaintEffectPE : public vcl::TIntegerProperty {
 public:
  vcl::TPropertyAttributes GetAttributes() override { return vcl::paDialog | vcl::paRevertable; }
  void SetValue(const std::string &Value) override;
  void Edit() override;
};

class YXVCL_API TGradientStylePE : public vcl::TCardinalProperty {
 public:
  vcl::TPropertyAttributes GetAttributes() override { return vcl::paDialog | vcl::paRevertable; }
  void SetValue(const std::string &Value) override;
  void Edit() override;
};

/* A value list: each value with its display text. */
class YXVCL_API TValueListEditor : public vcl::TIntegerProperty {
 public:
  vcl::TPropertyAttributes GetAttributes() override { return vcl::paValueList | vcl::paRevertable; }
  void GetValues(const std::function<void(const std::string &)> &Proc) override;
  void SetValue(const std::string &Value) override;

 protected:
  virtual std::vector<std::pair<int, const char *>> Table() const = 0;
};
class YXVCL_API TCaptureHotKeyModifiersEditor : public TValueListEditor {
 protected:
  std::vector<std::pair<int, const char *>> Table() const override;
};
class YXVCL_API TSelectionStyleEditor : public TValueListEditor {
 protected:
  std::vector<std::pair<int, const char *>> Table() const override;
};
class YXVCL_API TAllowSelectionEditor : public TValueListEditor {
 protected:
  std::vector<std::pair<int, const char *>> Table() const override;
};
class YXVCL_API TScrollStyleEditor : public TValueListEditor {
 protected:
  std::vector<std::pair<int, const char *>> Table() const override;
};

/* The palette page and editors both builds register (the VCL 4 build's
 * whole registration); the VCL 5 build adds the categories. */
YXVCL_API void RegisterMainComponents();
YXVCL_API void RegisterMainCategories();

}  // namespace yorlvcl
