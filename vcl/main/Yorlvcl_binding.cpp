// The image control bound to a database field: the field's bytes (a plain
// image file, or the bound-image record and then the image) read into the
// control, its image written back behind the record, and the file
// information of an image held in memory.
#include "Yorlvcl.h"
#include "Yorlvcl_loadenv.h"

#include <yx/vcl/db.h>

#include <cstring>

#include "boundimage.h"

namespace yorlvcl {

using namespace vcl;

// The handlers capture this, so the link must not outlive the control; the destructor calls
// FreeDataLink for that. OnDataChange brings a record's field into the control, OnUpdateData
// writes the image back to it.
void TYORLImage::CreateDataLink() {
  data_link_ = new TFieldDataLink();
  data_link_->Control = this;
  data_link_->OnDataChange = [this](TObject *) { DataChange(this); };
  data_link_->OnUpdateData = [this](TObject *) { UpDateData(this); };
}

// The handlers are taken off before the delete so that a link being torn down cannot call back
// into a control that is itself going. The pointer ends as null, which makes a second call
// harmless and sends the property accessors to NoDataLink.
void TYORLImage::FreeDataLink() {
  if (!data_link_) return;
  data_link_->OnDataChange = nullptr;
  data_link_->OnUpdateData = nullptr;
  delete data_link_;
  data_link_ = nullptr;
}

// Raises whatever EnableMethodErrors says. last_error_ is set to 0 here, while the accessors that
// succeed set it to 1; it can be written from const methods.
void TYORLImage::NoDataLink(const char *Name) const {
  last_error_ = 0;
  throw EYorlImageError::CreateFmt("%s \n%s: No DataLink.", {CtlName(), std::string(Name)});
}

std::string TYORLImage::GetDataField() const {
  if (!data_link_) NoDataLink("DataField");
  last_error_ = 1;
  return data_link_->FieldName();
}

void TYORLImage::SetDataField(const std::string &Value) {
  if (!data_link_) NoDataLink("DataField");
  // The type is checked before the name is handed over, so a refused column leaves the link on its
  // former field.
  CheckFieldType(Value);
  data_link_->SetFieldName(Value);
  last_error_ = 1;
}

TDataSource *TYORLImage::GetDataSource() const {
  if (!data_link_) NoDataLink("DataSource");
  last_error_ = 1;
  return data_link_->DataSource();
}

void TYORLImage::SetDataSource(TDataSource *Value) {
  if (!data_link_) NoDataLink("DataSource");
  // A link marked DataSourceFixed keeps its source while the form is loading; the call still ends
  // with last_error_ at 1.
  if (!(data_link_->DataSourceFixed && (ComponentState() & csLoading))) data_link_->SetDataSource(Value);
  last_error_ = 1;
  // Taking the source away leaves the save settings as they were and needs no free notification.
  if (!Value) return;
  // a form sets the source after the save settings it also holds: they stay
  if (!(ComponentState() & csLoading)) {
    DataSaveBits = 24;
    DataSaveFormat = FILE_CMP;
    DataSaveQuality = -5;
  }
  // Asks the source to report its own destruction. Notification relies on this to clear the link
  // when the source lives on another form or data module.
  Value->FreeNotification(this);
}

bool TYORLImage::GetReadOnly() const {
  if (!data_link_) NoDataLink("ReadOnly");
  last_error_ = 1;
  return data_link_->ReadOnly();
}

void TYORLImage::SetReadOnly(bool Value) {
  if (!data_link_) NoDataLink("ReadOnly");
  data_link_->SetReadOnly(Value);
  last_error_ = 1;
}

// Checks only what can be checked now: with no name, no data set or a closed one it returns
// quietly, so a name given before the data set opens is accepted. DataChange and UpDateData
// therefore test IsBlob again for themselves.
void TYORLImage::CheckFieldType(const std::string &Name) {
  if (Name.empty() || !data_link_) return;
  TDataSet *ds = data_link_->DataSet();
  if (!ds || !ds->Active()) return;
  const TFieldType t = ds->FieldByName(Name)->DataType();
  if (t != ftBlob && t != ftBytes && t != ftGraphic && t != ftTypedBinary)
    throw EInvalidFieldType("TYORLImage.DataField can only be connected to columns of type Blob");
}

// Called after the control's image changed. It puts the data set into the edit state and marks the
// field as modified; the bytes themselves are written later, when the link calls UpDateData.
// Without a blob field it does nothing, so image operations may call it on an unbound control.
void TYORLImage::DatalinkModified() {
  if (!data_link_ || !data_link_->Field() || !data_link_->Field()->IsBlob()) return;
  // entering the edit state shows the record again: the control's new
  // image is what the field is to receive, so that reading is skipped
  entering_edit_ = true;
  try {
    data_link_->Edit();
  } catch (...) {
    // The flag must fall on this road too: left at true it would make DataChange ignore each later
    // record.
    entering_edit_ = false;
    throw;
  }
  entering_edit_ = false;
  data_link_->Modified();
  data_modified_ = true;
}

// Reads the current record into the control. The old image goes first, then the field's bytes are
// split into record and image, decoded into bitmap_ and put into a new list. BitmapChanged runs on
// success, on failure and for a null field alike, so the display follows the record in each case.
void TYORLImage::DataChange(TObject *) {
  if (entering_edit_) return;
  TField *field = data_link_ ? data_link_->Field() : nullptr;
  if (!field || !field->IsBlob()) {
    last_error_ = 1;
    return;
  }
  // This runs before the null test below, so moving to a record whose field is null drops the
  // former image and still ends with status 1.
  PrepareNewBitmapList();
  int status = 1;
  {
    LoadRoad road(*this, true);
    _LOADFILEOPTION options;
    Y_GetDefaultLoadFileOption(&options);
    options.XResolution = options.YResolution = 0;
    options.PageNumber = 0;
    options.Flags = LoadUseViewPerspective ? 0x10 : 0;
    options.Passes = ProgressivePasses;
    // A null field is not an error: status stays 1 and no image is loaded.
    if (!field->IsNull()) {
      const std::string bytes = field->Value().bytes;  // the stream's copy
      const BYTE *data = reinterpret_cast<const BYTE *>(bytes.data());
      uint64_t start = 0, length = bytes.size();
      yxcom::BoundMarker marker;
      // the record is looked for at the start only; its image offset is
      // added in 64 bits and a rest past the end is no bytes
      if (bytes.size() >= yxcom::kBoundMarkerSize && yxcom::ReadBoundMarker(data, &marker)) {
        // With an imageOffset of 16 in a field of 1000 bytes, start is 16 and length 984. With an
        // offset of 2000, length is 0 and start is held at 1000, so data + start stays within the
        // buffer or one past its end.
        start = marker.imageOffset;
        length = start <= bytes.size() ? bytes.size() - start : 0;
        if (start > bytes.size()) start = bytes.size();
      }
      if (!bytes.empty() || length == 0) {
        struct_file_information info{};
        SetLoadFileInfo(&info);
        status = Y_LoadBitmapMemory(data + start, &bitmap_, DataLoadBits, ORDER_BGR, static_cast<uint32_t>(length),
                                    &options, &info);
        if (status == 1) {
          status = Y_CreateBitmapList(&list_);
          if (status != 1) list_ = nullptr;
          // Once inserted, the image data belong to the list and bitmap_ is a handle that refers
          // to them. Until then bitmap_ is the sole holder, which is why the failure branch frees
          // it by hand.
          if (status == 1) status = Y_InsertBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
          if (status == 1) {
            image_present_ = true;
            // A second look at the same bytes supplies the file information. Its failure is not
            // reported, because the image itself is already loaded. TotalPages is set to 1 since
            // one page was taken from the field.
            struct_file_information probed{};
            if (Y_FileInfoMemory(data + start, &probed, static_cast<uint32_t>(length), FILEINFO_TOTALPAGES,
                                 &options) == 1) {
              probed.TotalPages = 1;
              UpdateFileInfoProperties(&probed);
            }
          } else {
            // The order matters: the data are freed through the handle, the handle is reset, and
            // only then is the list destroyed, which does not hold this image.
            Y_FreeBitmap(&bitmap_);
            InitializeImage();
            if (list_) Y_DestroyBitmapList(list_);
            list_ = nullptr;
          }
        }
      }
    }
  }
  // What the control shows now came from the record, so there is nothing to write back.
  data_modified_ = false;
  BitmapChanged();
  last_error_ = status;
  // Raised last, after the control has settled on its new state, so a caller that catches the
  // error finds a consistent control.
  if (status != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nDataField: %s ", {CtlName(), status, GetErrorStr(status)});
}

// Writes the image to the field when the link asks for it. The image is saved into a global block,
// a record is put in front of it in a stream, and the field loads that stream. A control without
// an image clears the field instead.
void TYORLImage::UpDateData(TObject *) {
  TField *field = data_link_ ? data_link_->Field() : nullptr;
  if (!image_present_) {
    if (field) field->Clear();
    return;
  }
  if (!field || !field->IsBlob()) return;
  const bool progress = progress_event_;
  // The save should not reach the application's OnStatus, so the event is switched off for its
  // duration and the former value put back afterwards.
  progress_event_ = false;
  // A window level that is still waiting is applied first, so the handle being saved is in the
  // same state as one that has been painted.
  ApplyPendingWindowLevel();
  _SAVEFILEOPTION options;
  SetupSave(&options, 0, false, DataSaveBits);
  HGLOBAL block = nullptr;
  uint32_t size = 0;
  const int status =
      Y_SaveBitmapMemory(&block, &bitmap_, DataSaveFormat, DataSaveBits, DataSaveQuality, &size, &options);
  last_error_ = status;
  progress_event_ = progress;
  // A failed save leaves the field and data_modified_ alone; the caller learns of it from
  // last_error_ only.
  if (status != 1) {
    if (block) GlobalFree(block);
    return;
  }
  data_modified_ = false;
  BYTE record[yxcom::kBoundMarkerSize];
  // The record and the image go out back to back, so the image starts kBoundMarkerSize bytes into
  // the field. DataChange finds it again through the record's imageOffset.
  yxcom::WriteBoundMarker(record, yxcom::BoundMarker{yxcom::kBoundMarkerSize, size, 0, 0});
  const void *image = GlobalLock(block);
  TMemoryStream stream;
  // The tests run left to right: a block that cannot be locked gives a null image and stops before
  // the second write, and a short write counts as failure as well.
  const bool written = stream.Write(record, sizeof record) == static_cast<int64_t>(sizeof record) && image &&
                       stream.Write(image, size) == static_cast<int64_t>(size);
  if (image) GlobalUnlock(block);
  GlobalFree(block);
  // The block is already unlocked and freed here, so raising leaks nothing, and the field has not
  // been touched yet.
  if (!written) RaiseBitmapError("Database", -1);
  // The two writes left the position at the end of the stream; loading has to begin at the record.
  stream.Seek(0, soBeginning);
  static_cast<TBlobField *>(field)->LoadFromStream(stream);
}

// Fills the file information properties from an image in a global block without replacing the
// control's image. The block stays the caller's: it is locked for the query and unlocked again,
// not freed.
int TYORLImage::GetMemoryInfo(HGLOBAL Memory, int Page, int Size) {
  _LOADFILEOPTION options;
  SetUpLoad(&options, Page);
  int status;
  {
    LoadEnvironmentScope env(*this);
    const void *data = Memory ? GlobalLock(Memory) : nullptr;
    // A null handle and a block that cannot be locked give the same status, -34.
    if (!data) {
      status = -34;
    } else {
      const uint32_t room = static_cast<uint32_t>(GlobalSize(Memory));
      // The size passed on is the smaller of the caller's figure and the block's own. For a block
      // of 4096 bytes, 5000 becomes 4096, 1000 stays 1000 and -1 becomes 0, so the library is not
      // told of bytes beyond the block.
      const uint32_t size = Size < 0 ? 0u : static_cast<uint32_t>(Size);
      struct_file_information info{};
      status = Y_FileInfoMemory(data, &info, size < room ? size : room, 0, &options);
      GlobalUnlock(Memory);
      if (status == 1) UpdateFileInfoProperties(&info);
    }
  }
  // The environment scope has closed by now, so the load settings are restored before an exception
  // can leave the method.
  last_error_ = status;
  if (status != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nGetMemoryInfo: %s ",
                                     {CtlName(), status, GetErrorStr(status)});
  return status;
}

}  // namespace yorlvcl

namespace yorlvcl {

// The link would otherwise keep a pointer to a destroyed data source. Other components pass
// through to the inherited handling alone, and data_link_ is tested because notifications can also
// arrive when there is no link.
void TYORLImage::Notification(TComponent *AComponent, vcl::TOperation Operation) {
  TCustomPanel::Notification(AComponent, Operation);
  // a data source that goes leaves the link
  if (Operation == vcl::opRemove && data_link_ && AComponent == data_link_->DataSource())
    data_link_->SetDataSource(nullptr);
}

}  // namespace yorlvcl

// ---- the URL download ----

namespace yorlvcl {

namespace {
using CreateURLMonikerProc = HRESULT (*)(IMoniker *, LPCOLESTR, IMoniker **);
using RegisterBindStatusCallbackProc = HRESULT (*)(IBindCtx *, IBindStatusCallback *, IBindStatusCallback **, DWORD);
using CreateBindCtxProc = HRESULT (*)(DWORD, IBindCtx **);
constexpr ULONG kDownloadingData = 5, kEndDownloadData = 10;

// Makes the path fit for an error message. It works on UTF-16 units, so an accented letter becomes
// one question mark and a character stored as a surrogate pair becomes two.
std::string Narrow(const std::u16string &s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}
}  // namespace

HRESULT TBindStatusCallBack::QueryInterface(const IID &iid, void **ppv) {
  if (!ppv) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IBindStatusCallback) {
    *ppv = static_cast<IBindStatusCallback *>(this);
    // COM asks that a pointer handed out carries its own reference, which the caller releases.
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG TBindStatusCallBack::Release() {
  // The count is kept in a local because refs_ must not be read once the object has deleted
  // itself.
  const ULONG n = --refs_;
  if (!n) delete this;
  return n;
}

TBindStatusCallBack::~TBindStatusCallBack() {
  if (binding_) binding_->Release();
  if (stream_) stream_->Release();
  // Tested first because the control may already have started another download; that newer
  // callback must stay registered.
  if (control_ && control_->download_ == this) control_->download_ = nullptr;
}

HRESULT TBindStatusCallBack::OnStartBinding(DWORD, IBinding *pib) {
  // A binding from an earlier start is given back before the new one is stored. The callback then
  // holds its own reference, which StopDownLoading needs for its Abort.
  if (binding_) binding_->Release();
  binding_ = pib;
  if (binding_) binding_->AddRef();
  if (control_) control_->DownLoadingStarted();
  return S_OK;
}

// Turns the byte counts into a percentage for OnStatus: 300 of 1200 gives 25. The product is made
// in 64 bits, since 50,000,000 * 100 no longer fits in 32. An unknown total gives 0, and a status
// code that has no percentage leaves -1, for which no event is sent.
HRESULT TBindStatusCallBack::OnProgress(ULONG ulProgress, ULONG ulProgressMax, ULONG ulStatusCode, LPCOLESTR) {
  int percent = -1;
  if (ulStatusCode == kDownloadingData)
    percent = ulProgressMax ? static_cast<int>(uint64_t{ulProgress} * 100 / ulProgressMax) : 0;
  else if (ulStatusCode == kEndDownloadData)
    percent = 100;
  if (percent >= 0 && control_ && control_->OnStatus.Assigned() && control_->progress_event_ &&
      !control_->Designing())
    control_->OnStatus(control_, percent);
  return S_OK;
}

HRESULT TBindStatusCallBack::OnStopBinding(HRESULT, LPCOLESTR) {
  AddRef();  // the control may let this object go
  if (binding_) binding_->Release();
  // Cleared before the control is told, so a StopDownLoading made from its handlers finds no
  // binding to abort.
  binding_ = nullptr;
  if (control_) control_->DownLoadingFinished();
  if (stream_) stream_->Release();
  stream_ = nullptr;
  Release();
  return S_OK;
}

// Asks for an asynchronous binding with asynchronous storage, so the data arrive piece by piece
// through OnDataAvailable.
HRESULT TBindStatusCallBack::GetBindInfo(DWORD *grfBINDF, BINDINFO *) {
  if (grfBINDF) *grfBINDF = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE;
  return S_OK;
}

// Hands one arrived piece to the control. The stream is taken from the first call that brings one
// and kept with its own reference until OnStopBinding.
HRESULT TBindStatusCallBack::OnDataAvailable(DWORD, DWORD dwSize, FORMATETC *, STGMEDIUM *pstgmed) {
  std::vector<BYTE> buffer;
  try {
    // At least one byte is allocated, so the buffer has a real address even when dwSize is 0. An
    // allocation failure is answered as an HRESULT, because a C++ exception must not cross into
    // COM.
    buffer.resize(dwSize ? dwSize : 1);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  if (!stream_ && pstgmed && pstgmed->tymed == TYMED_ISTREAM && pstgmed->pstm) {
    stream_ = pstgmed->pstm;
    stream_->AddRef();
  }
  if (!stream_) return S_OK;
  ULONG got = 0;
  const HRESULT hr = stream_->Read(buffer.data(), dwSize, &got);
  if (FAILED(hr)) return hr;
  // A failing feed makes DownLoading call StopDownLoading, which lets go of this object; the extra
  // reference keeps it alive until the return.
  AddRef();
  if (control_ && got) control_->DownLoading(buffer.data(), got);
  Release();
  return S_OK;
}

// Starts loading an image from a URL and replaces the present image. The library is loaded at
// first use and then kept until the destructor, or until LoadURLFile finds an entry missing.
void TYORLImage::SetBitmapDataPath(const std::u16string &Value) {
  if (!urlmon_) urlmon_ = LoadLibraryA("urlmon.dll");
  if (!urlmon_) {
    last_error_ = 0;
    throw EYorlImageError("Unable to locate \"URLMON.DLL\".\rInternet feature disabled.");
  }
  // Two downloads would feed the same control, so a running one is ended before the list is
  // prepared for the new image.
  if (download_ && !download_finished_) StopDownLoading();
  PrepareNewBitmapList();
  if (status_set_) throw EYorlImageError::CreateFmt("%s: Can not be Interruptted", {CtlName()});
  data_path_ = Value;
  const int status = Value.empty() ? 0 : LoadURLFile(Value);
  // An empty path starts no download and ends here with status 0, as does a URL that no moniker
  // can be made for; in both cases no list is left behind.
  if (status != 1) DestroyBitmapList();
  SetBitmapError("BitmapDataPath", status);
}

std::string TYORLImage::BitmapDataPathText() const {
  VARIANT v{};
  v.vt = VT_BSTR;
  // The string is taken with its explicit length, and VariantClear below frees this BSTR.
  v.bstrVal = SysAllocStringLen(data_path_.data(), static_cast<UINT>(data_path_.size()));
  const Variant text(v);
  VariantClear(&v);
  return text.AsString();
}

void TYORLImage::SetBitmapDataPathText(const std::string &Value) {
  Variant text(Value);
  const BSTR b = text.Ptr()->bstrVal;
  // A null BSTR is a valid way to write the empty string, so it is turned into one here.
  SetBitmapDataPath(b ? std::u16string(b, SysStringLen(b)) : std::u16string());
}

// Resolves the entries, makes moniker, context and callback, and starts the binding. Each step
// runs only while status is still 1, and the releases at the end serve success and failure alike
// because the pointers start as null. A status of 1 means the binding was started, not that the
// image has arrived.
int TYORLImage::LoadURLFile(const std::u16string &URL) {
  if (!urlmon_) return last_error_ = -16;
  auto entry = [this](const char *name) { return reinterpret_cast<void *>(GetProcAddress(urlmon_, name)); };
  auto create_moniker = reinterpret_cast<CreateURLMonikerProc>(entry("CreateURLMoniker"));
  auto register_callback = reinterpret_cast<RegisterBindStatusCallbackProc>(entry("RegisterBindStatusCallback"));
  auto create_context = reinterpret_cast<CreateBindCtxProc>(entry("CreateBindCtx"));
  // Tested before any object is made, so only the library has to be given back. With urlmon_ null,
  // the next SetBitmapDataPath tries to load it again.
  if (!create_moniker || !register_callback || !create_context) {
    FreeLibrary(urlmon_);
    urlmon_ = nullptr;
    return last_error_ = -16;
  }
  IMoniker *moniker = nullptr;
  IBindCtx *context = nullptr;
  IBindStatusCallback *previous = nullptr;
  IStream *stream = nullptr;
  int status = 1;
  if (FAILED(create_moniker(nullptr, URL.c_str(), &moniker))) status = 0;
  if (status == 1 && FAILED(create_context(0, &context))) status = 0;
  TBindStatusCallBack *callback = nullptr;
  if (status == 1) {
    callback = new (std::nothrow) TBindStatusCallBack(this);
    if (!callback) status = -1;
    // Set before the binding begins, since notifications may come while BindToStorage is still
    // running and the control's methods look for the callback here.
    download_ = callback;
  }
  if (status == 1 && FAILED(register_callback(context, callback, &previous, 0))) status = 0;
  if (status == 1) {
    const HRESULT hr = moniker->BindToStorage(context, nullptr, IID_IStream, reinterpret_cast<void **>(&stream));
    status = SUCCEEDED(hr) ? 1 : -10;
  }
  if (moniker) moniker->Release();
  if (context) context->Release();  // it holds the callback while the binding needs it
  if (previous) previous->Release();
  if (stream) stream->Release();
  if (callback) callback->Release();  // the binding keeps its own reference
  // The comparison uses the pointer value only. It keeps download_ intact if it has come to name
  // something else in the meantime.
  if (status != 1 && download_ == callback) download_ = nullptr;
  return last_error_ = status;
}

void TYORLImage::DownLoadingStarted() {
  download_finished_ = false;
  // Method errors are off for the call so that StartFeedLoad answers with a status. The exception
  // is then built here, with the path in its text.
  ResetMethodErrors();
  const int status = StartFeedLoad(0, 0, -1);
  RestoreMethodErrors();
  if (status != 1) {
    last_error_ = status;
    throw EYorlImageError::CreateFmt("%s \nError code: %d\n%s: %s ",
                                     {CtlName(), status, Narrow(data_path_), GetErrorStr(status)});
  }
  if (!Designing()) OnReadyStateChanged(this, rsLoading);
}

void TYORLImage::DownLoading(const void *Data, uint32_t Size) {
  // Data that arrive after the feed has ended are dropped without an error.
  if (!feed_) return;
  ResetMethodErrors();
  const int status = FeedLoad(Data, static_cast<int>(Size));
  // Restored before StopDownLoading, because the saved value has a single slot and
  // DownLoadingFinished uses the same pair again.
  RestoreMethodErrors();
  if (status != 1) StopDownLoading();
}

// Ends the feed and cuts both directions: the callback forgets the control and the control forgets
// the callback. It is reached from OnStopBinding and from StopDownLoading, so each part tests
// whether there is something left to do.
void TYORLImage::DownLoadingFinished() {
  if (feed_) {
    ResetMethodErrors();
    StopFeedLoad();
    RestoreMethodErrors();
  }
  download_finished_ = true;
  if (download_) download_->Forget();
  download_ = nullptr;
  // A control being destroyed sends no event, as its owner's handlers may no longer expect one.
  if (!Designing() && !(control_state_ & ycsDestroying)) OnReadyStateChanged(this, rsComplete);
}

void TYORLImage::StopDownLoading() {
  TBindStatusCallBack *d = download_;
  if (d) {
    // Abort and DownLoadingFinished can release the callback and clear download_; the local
    // pointer with its own reference stays valid through both.
    d->AddRef();
    if (d->Binding()) d->Binding()->Abort();
  }
  // Abort may already have led to OnStopBinding, which finishes the download. The flag prevents a
  // second rsComplete event.
  if (!download_finished_) DownLoadingFinished();
  if (d) {
    d->Forget();
    d->Release();
  }
  // what had arrived goes with the download
  if (list_) Y_DestroyBitmapList(list_);
  // The list owned the partial image, so bitmap_ is reset straight after to keep it from referring
  // to freed data.
  list_ = nullptr;
  InitializeImage();
  image_present_ = false;
  RePrepareImage();
}

}  // namespace yorlvcl
