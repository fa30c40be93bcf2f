#include "Thumbvcl.h"

#include <yx/vcl/design.h>
#include <yx/vcl/typinfo.h>

#include <cstdlib>
#include <cstring>

namespace yorlvcl {

using namespace vcl;

VCL_IMPLEMENT_CLASS(
    TYORLThumb,
    {BooleanProp<&TYORLThumb::EnableMethodErrors, &TYORLThumb::SetEnableMethodErrors>("EnableMethodErrors").Default(1),
     BooleanProp<&TYORLThumb::ExpandMultipage, &TYORLThumb::SetExpandMultipage>("ExpandMultipage").Default(0),
     StringProp<&TYORLThumb::Filter, &TYORLThumb::SetFilter>("Filter"),
     BooleanProp<&TYORLThumb::ForceSize, &TYORLThumb::SetForceSize>("ForceSize").Default(1),
     BooleanProp<&TYORLThumb::IncludeSubDirectories, &TYORLThumb::SetIncludeSubDirectories>("IncludeSubDirectories")
         .Default(0),
     BooleanProp<&TYORLThumb::LoadStamp, &TYORLThumb::SetLoadStamp>("LoadStamp").Default(1),
     BooleanProp<&TYORLThumb::MaintainAspect, &TYORLThumb::SetMaintainAspect>("MaintainAspect").Default(1),
     IntegerProp<&TYORLThumb::MaxSizeDisk, &TYORLThumb::SetMaxSizeDisk>("MaxSizeDisk").NoDefault(),
     IntegerProp<&TYORLThumb::MaxSizeMem, &TYORLThumb::SetMaxSizeMem>("MaxSizeMem").NoDefault(),
     BooleanProp<&TYORLThumb::Resample, &TYORLThumb::SetResample>("Resample").Default(1),
     BooleanProp<&TYORLThumb::StopOnError, &TYORLThumb::SetStopOnError>("StopOnError").Default(0),
     ColorProp<&TYORLThumb::ThumbnailBackgroundColor, &TYORLThumb::SetThumbnailBackgroundColor>(
         "ThumbnailBackgroundColor")
         .Default(8421504),
     IntegerProp<&TYORLThumb::ThumbnailBitsPerPixel, &TYORLThumb::SetThumbnailBitsPerPixel>("ThumbnailBitsPerPixel")
         .Default(24),
     IntegerProp<&TYORLThumb::ThumbnailHeight, &TYORLThumb::SetThumbnailHeight>("ThumbnailHeight").Default(80),
     IntegerProp<&TYORLThumb::ThumbnailWidth, &TYORLThumb::SetThumbnailWidth>("ThumbnailWidth").Default(80),
     EventProp<&TYORLThumb::ThumbnailEvent>("ThumbnailEvent")})

static TClassRegistration g_thumb_classes{&TYORLThumb::StaticClass};

TYORLThumb::TYORLThumb(TComponent *AOwner) : TComponent(AOwner) {
  own_ = static_cast<struct_YORL_Bitmap *>(std::calloc(1, sizeof(struct_YORL_Bitmap)));
}

TYORLThumb::~TYORLThumb() {
  FreeOwn();
  std::free(own_);
}

void TYORLThumb::FreeOwn() {
  if (!own_) return;
  if (own_->uFlags & 1) Y_FreeBitmap(own_);
  std::memset(own_, 0, sizeof *own_);
}

std::string TYORLThumb::GetInfoCompression() const {
  return std::string(info_.Compression, strnlen(info_.Compression, sizeof info_.Compression));
}

int TYORLThumb::SetThumbError(const std::string &Name, int Code) {
  last_error_ = Code;
  if (Code != 1 && fEnableMethodErrors) RaiseThumbError(Name, Code);
  return Code;
}
void TYORLThumb::RaiseThumbError(const std::string &Name, int Code) {
  last_error_ = Code;
  throw EYORLThumbError::CreateFmt("%s \nError code: %d\n%s: %s ", {this->Name(), Code, Name, GetErrorStr(Code)});
}

int TYORLThumb::BrowseDir(const std::string &Path) {
  ContinueBrowse = false;
  if (Path.empty()) return SetThumbError("BrowseDir", -13);
  if (fThumbnailWidth < 16 || fThumbnailWidth > 400 || fThumbnailHeight < 16 || fThumbnailHeight > 400)
    return SetThumbError("BrowseDir", -13);
  if (!own_) return SetThumbError("BrowseDir", -1);
  const ULONG flags = static_cast<ULONG>(palette_flags_) | (static_cast<ULONG>(dither_) << 16);
  const int s = Y_BrowseDir(Path.c_str(), fFilter.c_str(), fThumbnailWidth, fThumbnailHeight, fThumbnailBitsPerPixel,
                            flags, fMaintainAspect, fForceSize, static_cast<COLORREF>(ColorToRGB(fThumbnailBackgroundColor)),
                            fLoadStamp, fResample, fStopOnError, fIncludeSubDirectories, fExpandMultipage, fMaxSizeDisk,
                            fMaxSizeMem, &BrowseDirCallback, this);
  FreeOwn();
  return SetThumbError("BrowseDir", s);
}

void TYORLThumb::Raise(struct_YORL_Bitmap *Bitmap, const char *FileName, int Code, int Percent) {
  if (ThumbnailEvent.Assigned() && !Has(csDesigning))
    ThumbnailEvent(this, Bitmap, std::string(FileName ? FileName : ""), Code, Percent);
}

int TYORLThumb::BrowseDirCallback(struct_YORL_Bitmap *Bitmap, char *FileName, struct_file_information *Info, int Status,
                                  int Percent, void *User) {
  auto *self = static_cast<TYORLThumb *>(User);
  self->ContinueBrowse = false;
  if (Status == -100) return -100;
  if (Status == 1) {
    if (!self->own_) return -1;
    // the copy shown before goes first: a handler keeps a thumbnail by copying it
    self->FreeOwn();
    const int s = Bitmap ? Y_CopyBitmap(self->own_, Bitmap) : -13;
    if (s != 1) {
      self->info_ = struct_file_information{};
      self->Raise(nullptr, FileName, s, 0);
      return s;
    }
    if (Info) std::memcpy(&self->info_, Info, sizeof self->info_);
    self->Raise(self->own_, FileName, 0, 0);
  } else if (Status == 2) {
    self->Raise(nullptr, FileName, 2, Percent);
  } else {
    self->Raise(nullptr, FileName, Status, 0);
  }
  return self->ContinueBrowse ? 1 : -100;
}

void RegisterThumbvcl() { RegisterComponents("Yorvex", {TYORLThumb::StaticClass()}); }

}  // namespace yorlvcl
