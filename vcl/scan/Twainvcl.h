/* The TWAIN acquisition component: the acquisition values as properties,
 * given to the TWAIN library in one call when any of them changed, pages
 * scanned into a bitmap of its own with an event per page. */
#pragma once

#include <YErrCode.h>

#include <yx/vcl/classes.h>
#include <yx/vcl/sysutils.h>
#include <yx/yxkernel.h>
#include <yx/yxtwain.h>

#include <array>
#include <string>

namespace yorlvcl {

using vcl::Exception;
using vcl::TComponent;
using vcl::TObject;

// Raised by Check while method errors are on, and by GetTwainSourceList for a bad index in either
// case.
YXVCL_EXCEPTION(EYorlTwainError, Exception)

class YXVCL_API TYorlTwain : public TComponent {
  VCL_CLASS(TYorlTwain, TComponent)
  explicit TYorlTwain(TComponent *AOwner);
  ~TYorlTwain() override;

  int TwainAcquire();
  int TwainSelect();
  int TwainEnumSources();
  int TwainCloseSession();
  int TwainRealize();

  // The component owns the bitmap; a later scan that gets past TwainRealize frees its pixels, so
  // copy what must last.
  struct_YORL_Bitmap *GetBitmap() { return (bitmap_.uFlags & 1) ? &bitmap_ : nullptr; }
  std::string GetTwainSourceList(int Index);
  // Reads -1 until TwainEnumSources has got past its availability test, which makes every index
  // out of range.
  int TwainSourceCount() const { return source_count_; }
  bool GetIsTwainAvailable() const;
  std::string GetErrorMsg() const { return GetErrorStr(last_error_); }
  int LastError() const { return last_error_; }
  bool Realized() const { return realized_; }
  int ReadBack() const { return read_back_; }

  bool EnableMethodErrors() const { return method_errors_; }
  void SetEnableMethodErrors(bool v) { method_errors_ = v; }
  bool EnableTwainEvent() const { return event_; }
  void SetEnableTwainEvent(bool v) { event_ = v; }
  vcl::TNotifyEvent OnTwainPage;

// Builds a getter and setter over the field f##Name. Setters must go through Change, or a new
// value would not reach the library at the next scan.
#define YX_TWAIN_VALUE(Type, Name)        \
  Type Name() const { return f##Name; }   \
  void Set##Name(Type v) { Change(f##Name, v); }
  YX_TWAIN_VALUE(std::string, TwainAppAuthor)
  YX_TWAIN_VALUE(std::string, TwainAppFamily)
  YX_TWAIN_VALUE(std::string, TwainAppName)
  YX_TWAIN_VALUE(std::string, TwainSourceName)
  YX_TWAIN_VALUE(int, TwainBits)
  YX_TWAIN_VALUE(int, EnableTwainAutoFeed)
  YX_TWAIN_VALUE(int, EnableTwainFeeder)
  YX_TWAIN_VALUE(int, TwainFrameHeight)
  YX_TWAIN_VALUE(int, TwainFrameLeft)
  YX_TWAIN_VALUE(int, TwainFrameTop)
  YX_TWAIN_VALUE(int, TwainFrameWidth)
  YX_TWAIN_VALUE(int, TwainMaxPages)
  YX_TWAIN_VALUE(int, TwainPixelType)
  YX_TWAIN_VALUE(int, TwainRes)
  YX_TWAIN_VALUE(int, EnableTwainDuplex)
#undef YX_TWAIN_VALUE
  int TwainContrast() const { return fTwainContrast; }
  // Values from -1000 to 1000 are kept and others become 2000: -1000 stays, -1001 and 1500 are
  // both stored as 2000. Moving from 1500 to 1800 is therefore no change and causes no new push.
  void SetTwainContrast(int v) { Change(fTwainContrast, v < -1000 || v > 1000 ? 2000 : v); }
  int TwainIntensity() const { return fTwainIntensity; }
  void SetTwainIntensity(int v) { Change(fTwainIntensity, v < -1000 || v > 1000 ? 2000 : v); }

 private:
  template <class T>
  void Change(T &field, const T &v) {
    // Compares with the stored value, which may be one read back from the library. If 60 was asked
    // for and 50 came back, setting 60 again counts as a change.
    if (field == v) return;
    field = v;
    realized_ = false;
  }
  int Check(int Status, const char *Name);
  static int PageCallback(struct_YORL_Bitmap *Bitmap, void *User);
  static int SourceCallback(const char *Name, int Length, void *User);

  std::string fTwainAppAuthor, fTwainAppFamily, fTwainAppName;
  struct_YORL_Bitmap bitmap_{};
  int fTwainBits = -1, fTwainContrast = 2000, fEnableTwainAutoFeed = 2, fEnableTwainFeeder = 2;
  bool method_errors_ = true, event_ = false;
  // TwainAcquire passes flags_ to the library as it stands; no setter changes it.
  int last_error_ = 1, flags_ = 3;
  int fTwainFrameHeight = -1, fTwainFrameLeft = -1, fTwainFrameTop = -1, fTwainFrameWidth = -1;
  int fTwainIntensity = 2000, fTwainMaxPages = 0, fTwainPixelType = -1, fTwainRes = -1;
  int source_count_ = -1;
  // Only the first source_count_ entries are current; names from a longer earlier listing may
  // remain behind them.
  std::array<std::string, 16> sources_;
  std::string fTwainSourceName;
  // True while the fields match what the last successful TwainRealize read back; Change clears it.
  bool realized_ = false;
  // read_back_ holds nDuplex from the record, apart from the nEnableDuplex value that the property
  // carries both ways.
  int fEnableTwainDuplex = 2000, read_back_ = 0;
};

YXVCL_API void RegisterTwainvcl();

}  // namespace yorlvcl
