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

void TYORLImage::CreateDataLink() {
  data_link_ = new TFieldDataLink();
  data_link_->Control = this;
  data_link_->OnDataChange = [this](TObject *) { DataChange(this); };
  data_link_->OnUpdateData = [this](TObject *) { UpDateData(this); };
}

void TYORLImage::FreeDataLink() {
  if (!data_link_) return;
  data_link_->OnDataChange = nullptr;
  data_link_->OnUpdateData = nullptr;
  delete data_link_;
  data_link_ = nullptr;
}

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
  if (!(data_link_->DataSourceFixed && (ComponentState() & csLoading))) data_link_->SetDataSource(Value);
  last_error_ = 1;
  if (Value) {
    DataSaveBits = 24;
    DataSaveFormat = FILE_CMP;
    DataSaveQuality = -5;
    Value->FreeNotification(this);
  }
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

void TYORLImage::CheckFieldType(const std::string &Name) {
  if (Name.empty() || !data_link_) return;
  TDataSet *ds = data_link_->DataSet();
  if (!ds || !ds->Active()) return;
  const TFieldType t = ds->FieldByName(Name)->DataType();
  if (t != ftBlob && t != ftBytes && t != ftGraphic && t != ftTypedBinary)
    throw EInvalidFieldType("TYORLImage.DataField can only be connected to columns of type Blob");
}

void TYORLImage::DatalinkModified() {
  if (!data_link_ || !data_link_->Field() || !data_link_->Field()->IsBlob()) return;
  // entering the edit state shows the record again: the control's new
  // image is what the field is to receive, so that reading is skipped
  entering_edit_ = true;
  try {
    data_link_->Edit();
  } catch (...) {
    entering_edit_ = false;
    throw;
  }
  entering_edit_ = false;
  data_link_->Modified();
  data_modified_ = true;
}

void TYORLImage::DataChange(TObject *) {
  if (entering_edit_) return;
  TField *field = data_link_ ? data_link_->Field() : nullptr;
  if (!field || !field->IsBlob()) {
    last_error_ = 1;
    return;
  }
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
    if (!field->IsNull()) {
      const std::string bytes = field->Value().bytes;  // the stream's copy
      const BYTE *data = reinterpret_cast<const BYTE *>(bytes.data());
      uint64_t start = 0, length = bytes.size();
      yxcom::BoundMarker marker;
      // the record is looked for at the start only; its image offset is
      // added in 64 bits and a rest past the end is no bytes
      if (bytes.size() >= yxcom::kBoundMarkerSize && yxcom::ReadBoundMarker(data, &marker)) {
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
          if (status == 1) status = Y_InsertBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
          if (status == 1) {
            image_present_ = true;
            struct_file_information probed{};
            if (Y_FileInfoMemory(data + start, &probed, static_cast<uint32_t>(length), FILEINFO_TOTALPAGES,
                                 &options) == 1) {
              probed.TotalPages = 1;
              UpdateFileInfoProperties(&probed);
            }
          } else {
            Y_FreeBitmap(&bitmap_);
            InitializeImage();
            if (list_) Y_DestroyBitmapList(list_);
            list_ = nullptr;
          }
        }
      }
    }
  }
  data_modified_ = false;
  BitmapChanged();
  last_error_ = status;
  if (status != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nDataField: %s ", {CtlName(), status, GetErrorStr(status)});
}

void TYORLImage::UpDateData(TObject *) {
  TField *field = data_link_ ? data_link_->Field() : nullptr;
  if (!image_present_) {
    if (field) field->Clear();
    return;
  }
  if (!field || !field->IsBlob()) return;
  const bool progress = progress_event_;
  progress_event_ = false;
  _SAVEFILEOPTION options;
  SetupSave(&options, 0, false, DataSaveBits);
  HGLOBAL block = nullptr;
  uint32_t size = 0;
  const int status =
      Y_SaveBitmapMemory(&block, &bitmap_, DataSaveFormat, DataSaveBits, DataSaveQuality, &size, &options);
  last_error_ = status;
  progress_event_ = progress;
  if (status != 1) {
    if (block) GlobalFree(block);
    return;
  }
  data_modified_ = false;
  BYTE record[yxcom::kBoundMarkerSize];
  yxcom::WriteBoundMarker(record, yxcom::BoundMarker{yxcom::kBoundMarkerSize, size, 0, 0});
  const void *image = GlobalLock(block);
  TMemoryStream stream;
  const bool written = stream.Write(record, sizeof record) == static_cast<int64_t>(sizeof record) && image &&
                       stream.Write(image, size) == static_cast<int64_t>(size);
  if (image) GlobalUnlock(block);
  GlobalFree(block);
  if (!written) RaiseBitmapError("Database", -1);
  stream.Seek(0, soBeginning);
  static_cast<TBlobField *>(field)->LoadFromStream(stream);
}

int TYORLImage::GetMemoryInfo(HGLOBAL Memory, int Page, int Size) {
  _LOADFILEOPTION options;
  SetUpLoad(&options, Page);
  int status;
  {
    LoadEnvironmentScope env(*this);
    const void *data = Memory ? GlobalLock(Memory) : nullptr;
    if (!data) {
      status = -34;
    } else {
      const uint32_t room = static_cast<uint32_t>(GlobalSize(Memory));
      const uint32_t size = Size < 0 ? 0u : static_cast<uint32_t>(Size);
      struct_file_information info{};
      status = Y_FileInfoMemory(data, &info, size < room ? size : room, 0, &options);
      GlobalUnlock(Memory);
      if (status == 1) UpdateFileInfoProperties(&info);
    }
  }
  last_error_ = status;
  if (status != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nGetMemoryInfo: %s ",
                                     {CtlName(), status, GetErrorStr(status)});
  return status;
}

}  // namespace yorlvcl

namespace yorlvcl {

void TYORLImage::Notification(TComponent *AComponent, vcl::TOperation Operation) {
  TCustomPanel::Notification(AComponent, Operation);
  // a data source that goes leaves the link
  if (Operation == vcl::opRemove && data_link_ && AComponent == data_link_->DataSource())
    data_link_->SetDataSource(nullptr);
}

}  // namespace yorlvcl
