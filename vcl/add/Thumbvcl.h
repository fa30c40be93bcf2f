/* The thumbnail component: walks a folder through the thumbnail library
 * and hands each file's reduced image to one event. */
#pragma once

#include <YErrCode.h>

#include <yx/vcl/classes.h>
#include <yx/vcl/graphics.h>
#include <yx/vcl/sysutils.h>
#include <yx/yxkernel.h>
#include <yx/yxplugin.h>
#include <yx/yxthumbnail.h>

#include <string>

namespace yorlvcl {

using vcl::Exception;
using vcl::TObject;

YXVCL_EXCEPTION(EYORLThumbError, Exception)

inline constexpr char kThumbnailEventName[] = "TThumbnailEvent";
using TThumbnailEvent =
    vcl::TNamedEvent<void(TObject *, struct_YORL_Bitmap *, const std::string &, int, int), kThumbnailEventName>;

class YXVCL_API TYORLThumb : public vcl::TComponent {
  VCL_CLASS(TYORLThumb, vcl::TComponent)
  explicit TYORLThumb(TComponent *AOwner);
  ~TYORLThumb() override;

  int BrowseDir(const std::string &Path);
  int GetInfoFormat() const { return info_.Format; }
  int GetInfoWidth() const { return info_.Width; }
  int GetInfoHeight() const { return info_.Height; }
  int GetInfoBits() const { return info_.BitsPerPixel; }
  int GetInfoSizeDisk() const { return static_cast<int>(info_.SizeDisk); }
  int GetInfoSizeMem() const { return static_cast<int>(info_.SizeMem); }
  int GetInfoPage() const { return info_.PageNumber; }
  int GetInfoTotalPages() const { return info_.TotalPages; }
  int GetInfoXRes() const { return info_.XResolution; }
  int GetInfoYRes() const { return info_.YResolution; }
  std::string GetInfoCompression() const;
  std::string GetErrorMsg() const { return GetErrorStr(last_error_); }
  int SetThumbError(const std::string &Name, int Code);
  [[noreturn]] void RaiseThumbError(const std::string &Name, int Code);
  int LastError() const { return last_error_; }
  /* Set by a handler of ThumbnailEvent to go on with the walk; the
   * component clears it before each report. */
  bool ContinueBrowse = false;

#define YX_THUMB_VALUE(Type, Name, Default) \
  Type Name() const { return f##Name; }     \
  void Set##Name(Type v) { f##Name = v; }   \
  Type f##Name = Default;
  YX_THUMB_VALUE(bool, EnableMethodErrors, true)
  YX_THUMB_VALUE(bool, ExpandMultipage, false)
  YX_THUMB_VALUE(std::string, Filter, "*.*")
  YX_THUMB_VALUE(bool, ForceSize, true)
  YX_THUMB_VALUE(bool, IncludeSubDirectories, false)
  YX_THUMB_VALUE(bool, LoadStamp, true)
  YX_THUMB_VALUE(bool, MaintainAspect, true)
  YX_THUMB_VALUE(int, MaxSizeDisk, 0)
  YX_THUMB_VALUE(int, MaxSizeMem, 0)
  YX_THUMB_VALUE(bool, Resample, true)
  YX_THUMB_VALUE(bool, StopOnError, false)
  YX_THUMB_VALUE(vcl::TColor, ThumbnailBackgroundColor, 8421504)
  YX_THUMB_VALUE(int, ThumbnailBitsPerPixel, 24)
  YX_THUMB_VALUE(int, ThumbnailHeight, 80)
  YX_THUMB_VALUE(int, ThumbnailWidth, 80)
#undef YX_THUMB_VALUE
  TThumbnailEvent ThumbnailEvent;

 private:
  static int BrowseDirCallback(struct_YORL_Bitmap *Bitmap, char *FileName, struct_file_information *Info, int Status,
                               int Percent, void *User);
  void FreeOwn();
  void Raise(struct_YORL_Bitmap *Bitmap, const char *FileName, int Code, int Percent);

  struct_YORL_Bitmap *own_ = nullptr;
  struct_file_information info_{};
  uint16_t palette_flags_ = 5, dither_ = 1;
  int last_error_ = 0;
};

YXVCL_API void RegisterThumbvcl();

}  // namespace yorlvcl
