/* The ISIS acquisition component: driver selection, loading and tags with a
 * check of the tag number, a page into a bitmap of its own, or many pages
 * into files with an event per page. */
#pragma once

#include <YErrCode.h>

#include <yx/vcl/classes.h>
#include <yx/vcl/sysutils.h>
#include <yx/yxisis.h>
#include <yx/yxkernel.h>

#include <cstdint>
#include <string>

namespace yorlvcl {

using vcl::Exception;
using vcl::TComponent;
using vcl::TObject;

// Raised by Check for a status other than 1 while EnableMethodErrors is on.
YXVCL_EXCEPTION(EYorlIsisError, Exception)

inline constexpr char kISISPageEventName[] = "TISISPageEvent";
using TISISPageEvent = vcl::TNamedEvent<void(TObject *, int, const std::string &), kISISPageEventName>;

// Methods that return int give the library's status, where 1 is success; with EnableMethodErrors
// on, other values raise instead of returning.
class YXVCL_API TYorlIsis : public TComponent {
  VCL_CLASS(TYorlIsis, TComponent)
  explicit TYorlIsis(TComponent *AOwner);
  ~TYorlIsis() override;

  int ISISAcquire(uint32_t Flags);
  int ISISAcquireMulti(const std::string &FileName, uint32_t Flags, int Format, bool MultiPage);
  // Value is written only on success, so a caller may preset a fallback.
  int ISISGetTag(uint32_t Tag, int &Value);
  int ISISSetTag(uint32_t Tag, int Value);
  int ISISSelect();
  int ISISLoadDriver();
  int ISISUnloadDriver();
  int ISISSetScanOptions();

  // Points into the component, which keeps ownership: the next acquisition, page event or
  // SetBitmap frees the pixels behind it.
  struct_YORL_Bitmap *GetBitmap() { return (bitmap_.uFlags & 1) ? &bitmap_ : nullptr; }
  void SetBitmap(intptr_t Value);
  bool GetIsISISAvailable() const { return Y_IsISISAvailable() != 0; }
  std::string GetErrorMsg() const { return GetErrorStr(last_error_); }
  int LastError() const { return last_error_; }
  const std::string &DriverName() const { return driver_; }
  bool DriverLoaded() const { return loaded_; }
  int PagesDiscarded() const { return discarded_; }

  bool EnableISISEvent() const { return event_; }
  // Clearing this inside an OnISISPage handler stops the running multi-page scan.
  void SetEnableISISEvent(bool v) { event_ = v; }
  bool EnableMethodErrors() const { return method_errors_; }
  void SetEnableMethodErrors(bool v) { method_errors_ = v; }
  TISISPageEvent OnISISPage;

 private:
  int Check(int Status, const char *Name);
  void FreeImage();
  static int PageCallback(struct_YORL_Bitmap *Bitmap, int Page, const char *File, void *User);

  // Bit 0 of uFlags tells whether an image is held; GetBitmap and FreeImage both rely on it.
  struct_YORL_Bitmap bitmap_{};
  std::string driver_;
  // True only between a successful load and a successful unload made through this component.
  bool loaded_ = false;
  int last_error_ = 1;
  bool event_ = false, method_errors_ = true;
  // Filled by the library through the pointer that ISISAcquireMulti hands over.
  int discarded_ = 0;
};

YXVCL_API void RegisterIsisvcl();

}  // namespace yorlvcl
