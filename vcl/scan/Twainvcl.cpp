/*
 * Keeps the acquisition values as plain fields and hands them to the TWAIN library in one step,
 * TwainRealize, which TwainAcquire runs before it scans. A setter that changes a value clears
 * realized_, so the push happens again only when needed. Scans go into the component's one bitmap,
 * and source names are gathered by a callback into a fixed array. Statuses pass through Check,
 * which records them and may raise.
 */
#include "Twainvcl.h"

#include <yx/vcl/design.h>
#include <yx/vcl/forms.h>
#include <yx/vcl/typinfo.h>

#include <cstring>

namespace yorlvcl {

using namespace vcl;

// The defaults here must agree with the initialisers of method_errors_ and event_ in the header,
// because a form file omits a property that equals its default.
VCL_IMPLEMENT_CLASS(
    TYorlTwain,
    {BooleanProp<&TYorlTwain::EnableMethodErrors, &TYorlTwain::SetEnableMethodErrors>("EnableMethodErrors").Default(1),
     BooleanProp<&TYorlTwain::EnableTwainEvent, &TYorlTwain::SetEnableTwainEvent>("EnableTwainEvent").Default(0),
     EventProp<&TYorlTwain::OnTwainPage>("OnTwainPage")})

static TClassRegistration g_twain_classes{&TYorlTwain::StaticClass};

namespace {
HWND AppWindow() { return Application ? Application->Handle() : nullptr; }
// a text of the record: 35 characters at most, always terminated
void Put(char (&to)[36], const std::string &s) {
  std::memset(to, 0, sizeof to);
  // Copies at most 35 bytes, so the last of the 36 stays zero from the memset. A 40-character name
  // is cut to its first 35.
  std::memcpy(to, s.data(), std::min(s.size(), sizeof to - 1));
}
// The length is bounded by the field, so a text that fills all 36 bytes without a terminator is
// still read within it.
std::string Get(const char (&from)[36]) { return std::string(from, strnlen(from, sizeof from)); }
}  // namespace

TYorlTwain::TYorlTwain(TComponent *AOwner) : TComponent(AOwner) {}

TYorlTwain::~TYorlTwain() {
  if (bitmap_.uFlags & 1) Y_FreeBitmap(&bitmap_);
}

bool TYorlTwain::GetIsTwainAvailable() const { return Y_IsTwainAvailable(AppWindow()) != 0; }

int TYorlTwain::Check(int Status, const char *Name) {
  last_error_ = Status;
  if (Status != 1 && method_errors_)
    throw EYorlTwainError::CreateFmt("%s\nError code: %d\n%s: %s",
                                     {this->Name(), Status, std::string(Name), GetErrorStr(Status)});
  return Status;
}

int TYorlTwain::TwainRealize() {
  if (realized_) return 1;
  tagTWAINPROPERTIES p{};
  // Starts from the library's current record, so members that no property here covers go back with
  // the values they had.
  int s = Y_TwainGetProps(&p);
  if (s == 1) {
    Put(p.szAppAuthor, fTwainAppAuthor);
    Put(p.szAppFamily, fTwainAppFamily);
    Put(p.szAppName, fTwainAppName);
    Put(p.szSourceName, fTwainSourceName);
    p.nMaxPages = fTwainMaxPages;
    p.nPixelType = fTwainPixelType;
    p.nBits = fTwainBits;
    p.nRes = fTwainRes;
    p.nFrameLeft = fTwainFrameLeft;
    p.nFrameTop = fTwainFrameTop;
    p.nFrameWidth = fTwainFrameWidth;
    p.nFrameHeight = fTwainFrameHeight;
    p.nIntensity = fTwainIntensity;
    p.nContrast = fTwainContrast;
    p.nEnableFeeder = fEnableTwainFeeder;
    p.nEnableAutoFeed = fEnableTwainAutoFeed;
    p.nEnableDuplex = fEnableTwainDuplex;
    s = Y_TwainSetProps(AppWindow(), &p, 0x30);
  }
  if (s == 1) {
    // Takes back what the record holds after the call, so the properties show the values in force,
    // including names cut by Put. After a failure the fields keep what was asked for and realized_
    // stays false, so the next acquisition tries again.
    fTwainAppAuthor = Get(p.szAppAuthor);
    fTwainAppFamily = Get(p.szAppFamily);
    fTwainAppName = Get(p.szAppName);
    fTwainSourceName = Get(p.szSourceName);
    fTwainMaxPages = p.nMaxPages;
    fTwainPixelType = p.nPixelType;
    fTwainBits = p.nBits;
    fTwainRes = p.nRes;
    fTwainFrameLeft = p.nFrameLeft;
    fTwainFrameTop = p.nFrameTop;
    fTwainFrameWidth = p.nFrameWidth;
    fTwainFrameHeight = p.nFrameHeight;
    fTwainIntensity = p.nIntensity;
    fTwainContrast = p.nContrast;
    fEnableTwainFeeder = p.nEnableFeeder;
    fEnableTwainAutoFeed = p.nEnableAutoFeed;
    read_back_ = p.nDuplex;
    fEnableTwainDuplex = p.nEnableDuplex;
    realized_ = true;
  }
  return Check(s, "TwainRealize");
}

int TYorlTwain::TwainAcquire() {
  // Tested before anything is pushed or freed, so the previous image survives a missing manager.
  if (!GetIsTwainAvailable()) return Check(-82, "TwainAcquire");
  // raises by itself with method errors on; a failed push leaves the image
  if (TwainRealize() != 1) return last_error_;
  if (bitmap_.uFlags & 1) Y_FreeBitmap(&bitmap_);
  // The library gets an empty struct to fill, with no trace of the pixels just freed.
  std::memset(&bitmap_, 0, sizeof bitmap_);
  const bool events = event_ && OnTwainPage.Assigned();
  const int s = Y_TwainAcquireExt(AppWindow(), &bitmap_, static_cast<UINT>(flags_), events ? &PageCallback : nullptr,
                                  events ? this : nullptr);
  return Check(s, "TwainAcquire");
}

int TYorlTwain::PageCallback(struct_YORL_Bitmap *, void *User) {
  auto *self = static_cast<TYorlTwain *>(User);
  // The page is read through GetBitmap, as the scan was given bitmap_ itself; the parameter is not
  // needed. The event returns nothing, so the scan is told to go on with 1 each time.
  self->OnTwainPage(self);
  return 1;
}

int TYorlTwain::SourceCallback(const char *Name, int Length, void *User) {
  auto *self = static_cast<TYorlTwain *>(User);
  // The array is full at 16 names; returning 0 for the seventeenth keeps the index in range.
  if (self->source_count_ >= 16) return 0;
  self->sources_[static_cast<size_t>(self->source_count_++)] =
      Name ? std::string(Name, strnlen(Name, Length > 0 ? static_cast<size_t>(Length) : 0)) : std::string();
  return 1;
}

int TYorlTwain::TwainSelect() {
  if (!GetIsTwainAvailable()) return Check(-82, "TwainSelect");
  return Check(Y_TwainSelect(AppWindow()), "TwainSelect");
}

int TYorlTwain::TwainEnumSources() {
  if (!GetIsTwainAvailable()) return Check(-82, "TwainEnumSources");
  // SourceCallback appends at this index, so without the reset a second listing would follow the
  // first.
  source_count_ = 0;
  return Check(Y_TwainEnumSources(AppWindow(), &SourceCallback, this), "TwainEnumSources");
}

int TYorlTwain::TwainCloseSession() { return Check(Y_TwainCloseSession(AppWindow()), "TwainCloseSession"); }

std::string TYorlTwain::GetTwainSourceList(int Index) {
  if (Index < 0 || Index >= source_count_) {
    // Raises whatever EnableMethodErrors says, as a string result has no room for a status;
    // LastError then reads 0.
    last_error_ = 0;
    throw EYorlTwainError::CreateFmt("%s\nTwainSourceList: Index is out of range", {Name()});
  }
  return sources_[static_cast<size_t>(Index)];
}

void RegisterTwainvcl() { RegisterComponents("Yorvex", {TYorlTwain::StaticClass()}); }

}  // namespace yorlvcl
