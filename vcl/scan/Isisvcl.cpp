/*
 * Wraps the ISIS library calls in a component, with each status passing through Check, which
 * records it and may raise. Callers that have results to store do so before Check, because nothing
 * after it runs once it raises. Both acquire methods empty the component's one bitmap first; a
 * multi-page scan with events on refills it from PageCallback, page by page.
 */
#include "Isisvcl.h"

#include <yx/vcl/design.h>
#include <yx/vcl/forms.h>
#include <yx/vcl/typinfo.h>

#include <algorithm>
#include <cstring>

namespace yorlvcl {

using namespace vcl;

VCL_IMPLEMENT_CLASS(
    TYorlIsis,
    {BooleanProp<&TYorlIsis::EnableISISEvent, &TYorlIsis::SetEnableISISEvent>("EnableISISEvent").Default(0),
     BooleanProp<&TYorlIsis::EnableMethodErrors, &TYorlIsis::SetEnableMethodErrors>("EnableMethodErrors").Default(1),
     EventProp<&TYorlIsis::OnISISPage>("OnISISPage")})

static TClassRegistration g_isis_classes{&TYorlIsis::StaticClass};

namespace {
HWND AppWindow() { return Application ? Application->Handle() : nullptr; }
constexpr uint32_t kLongTags[] = {256, 257, 282, 283, 286, 287, 1283};
constexpr uint32_t kShortTags[] = {258, 259, 262, 275, 277, 284, 1281, 1282, 1284, 1293, 1295, 1300, 1404};
bool In(const uint32_t *b, const uint32_t *e, uint32_t t) { return std::find(b, e, t) != e; }
bool IsLong(uint32_t t) { return In(std::begin(kLongTags), std::end(kLongTags), t); }
bool IsShort(uint32_t t) { return In(std::begin(kShortTags), std::end(kShortTags), t); }
constexpr int kBadTag = -163;
}  // namespace

TYorlIsis::TYorlIsis(TComponent *AOwner) : TComponent(AOwner) {}

TYorlIsis::~TYorlIsis() {
  FreeImage();
  // Calls the library directly, since going through ISISUnloadDriver could raise from a
  // destructor. A driver this component did not load is left alone.
  if (loaded_ && Y_ISISUnloadDriver() == 1) loaded_ = false;
}

void TYorlIsis::FreeImage() {
  if (bitmap_.uFlags & 1) Y_FreeBitmap(&bitmap_);
  // Clears the flag bit as well, so a second call frees nothing and GetBitmap returns null.
  std::memset(&bitmap_, 0, sizeof bitmap_);
}

int TYorlIsis::Check(int Status, const char *Name) {
  // Stored before the raise, so a handler that catches the exception can still read LastError.
  last_error_ = Status;
  if (Status != 1 && method_errors_)
    throw EYorlIsisError::CreateFmt("%s\nError code: %d\n%s: %s",
                                    {this->Name(), Status, std::string(Name), GetErrorStr(Status)});
  return Status;
}

void TYorlIsis::SetBitmap(intptr_t Value) {
  // The held image goes whatever Value is: SetBitmap(5) drops it and then reports -13, while
  // SetBitmap(0) just clears and leaves the last status alone.
  FreeImage();
  if (Value != 0) Check(-13, "SetBitmap");
}

int TYorlIsis::ISISAcquire(uint32_t Flags) {
  FreeImage();
  return Check(Y_ISISAcquire(AppWindow(), &bitmap_, Flags), "ISISAcquire");
}

int TYorlIsis::ISISAcquireMulti(const std::string &FileName, uint32_t Flags, int Format, bool MultiPage) {
  FreeImage();
  // Settled once per scan: switching events on later has no effect on a running one, while
  // switching them off is seen by PageCallback.
  const bool events = event_ && OnISISPage.Assigned();
  const int s = Y_ISISAcquireMulti(AppWindow(), FileName.empty() ? nullptr : FileName.c_str(), Flags, Format,
                                   MultiPage ? -1 : 0, &discarded_, events ? &PageCallback : nullptr,
                                   events ? this : nullptr);
  return Check(s, "ISISAcquireMulti");
}

int TYorlIsis::PageCallback(struct_YORL_Bitmap *Bitmap, int Page, const char *File, void *User) {
  auto *self = static_cast<TYorlIsis *>(User);
  // the page held before goes first; a handler keeps a page by copying it
  self->FreeImage();
  if (Bitmap) {
    Y_CopyBitmapHandle(&self->bitmap_, Bitmap);
    // The struct now belongs to bitmap_; emptying the source leaves one holder, so the pixels are
    // not freed twice.
    std::memset(Bitmap, 0, sizeof *Bitmap);
  }
  self->OnISISPage(self, Page, std::string(File ? File : ""));
  // Read after the handler has run, so a handler that clears EnableISISEvent ends the scan at this
  // page with -100.
  return self->event_ ? 1 : -100;
}

int TYorlIsis::ISISGetTag(uint32_t Tag, int &Value) {
  int32_t v = Value;
  // Stands when the tag is in neither list: tag 300 gives -163 without a library call, and the
  // caller's Value stays as it was.
  int s = kBadTag;
  if (IsLong(Tag))
    s = Y_ISISGetTagLong(Tag, &v);
  else if (IsShort(Tag))
    s = Y_ISISGetTagShort(Tag, &v);
  if (s == 1) Value = v;
  return Check(s, "ISISGetTag");
}

int TYorlIsis::ISISSetTag(uint32_t Tag, int Value) {
  int s = kBadTag;
  if (IsLong(Tag))
    s = Y_ISISSetTagLong(Tag, Value);
  else if (IsShort(Tag))
    s = Y_ISISSetTagShort(Tag, Value);
  return Check(s, "ISISSetTag");
}

int TYorlIsis::ISISSelect() {
  char name[256] = "";
  std::memcpy(name, driver_.data(), std::min<size_t>(driver_.size(), 255));
  const int s = Y_ISISSelect(AppWindow(), name);
  // Terminates the buffer again after the library had it, so the assignment below cannot run past
  // its end. The name is taken over even when the selection fails.
  name[255] = '\0';
  driver_ = name;
  return Check(s, "ISISSelect");
}

int TYorlIsis::ISISLoadDriver() {
  const int s = Y_ISISLoadDriver(driver_.empty() ? nullptr : driver_.c_str());
  if (s == 1) loaded_ = true;
  return Check(s, "ISISLoadDriver");
}

int TYorlIsis::ISISUnloadDriver() {
  const int s = Y_ISISUnloadDriver();
  if (s == 1) loaded_ = false;
  return Check(s, "ISISUnloadDriver");
}

int TYorlIsis::ISISSetScanOptions() { return Check(Y_ISISSetScanOptions(AppWindow()), "ISISSetScanOptions"); }

void RegisterIsisvcl() { RegisterComponents("Yorvex", {TYorlIsis::StaticClass()}); }

}  // namespace yorlvcl
