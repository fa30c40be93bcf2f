/* Data-aware classes: data sets with their fields, a data set over an
 * SQLite table, data sources and the field data link of bound controls. */
#pragma once

#include <yx/vcl/classes.h>
#include <yx/vcl/typinfo.h>

namespace vcl {

class TDataSet;
class TDataSource;
class TDataLink;

YXVCL_EXCEPTION(EDatabaseError, Exception)

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields };

/* The VCL's field types, with its ordinals. */
enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime,
  ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
  ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet
};
static_assert(ftBytes == 12 && ftBlob == 15 && ftGraphic == 17 && ftTypedBinary == 21, "the VCL's ordinals");

enum TDataEvent {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord, deUpdateState,
  deCheckBrowseMode
};

class TField;
inline constexpr char kDataSetNotifyEventName[] = "TDataSetNotifyEvent";
using TDataSetNotifyEvent = TNamedEvent<void(TDataSet *), kDataSetNotifyEventName>;
inline constexpr char kDataChangeEventName[] = "TDataChangeEvent";
using TDataChangeEvent = TNamedEvent<void(TObject *, TField *), kDataChangeEventName>;

/* One value of a record: null, or an integer, a float, or bytes (texts and
 * blobs alike). */
struct TFieldValue {
  enum Kind : uint8_t { Null, Int, Float, Bytes } kind = Null;
  int64_t i = 0;
  double f = 0;
  std::string bytes;
  bool operator==(const TFieldValue &) const = default;
};

class YXVCL_API TField : public TComponent {
  VCL_CLASS(TField, TComponent)
  TField(TComponent *AOwner) : TComponent(AOwner) {}
  TDataSet *DataSet() const { return dataset_; }
  const std::string &FieldName() const { return field_name_; }
  TFieldType DataType() const { return data_type_; }
  int FieldNo() const { return field_no_; }  // from 1
  bool CanModify() const;
  bool IsBlob() const;
  bool IsNull() const;
  virtual std::string AsString() const;
  virtual void SetAsString(const std::string &v);
  int32_t AsInteger() const;
  void SetAsInteger(int32_t v);
  int64_t AsLargeInt() const;
  void SetAsLargeInt(int64_t v);
  /* Floats as text with 15 significant digits. */
  double AsFloat() const;
  void SetAsFloat(double v);
  bool AsBoolean() const;
  void SetAsBoolean(bool v);
  void Clear();
  bool ReadOnly = false;
  const TFieldValue &Value() const;
  /* EDatabaseError "Dataset not in edit or insert mode" outside those. */
  void SetValue(TFieldValue v);

 private:
  friend class TDataSet;
  TDataSet *dataset_ = nullptr;
  std::string field_name_;
  TFieldType data_type_ = ftUnknown;
  int field_no_ = 0;
};

/* A binary field (ftBlob, ftGraphic, ftTypedBinary, ftBytes, ftMemo). */
class YXVCL_API TBlobField : public TField {
  VCL_CLASS(TBlobField, TField)
  using TField::TField;
  int BlobSize() const { return static_cast<int>(Value().bytes.size()); }
  void LoadFromStream(TStream &Stream);
  void SaveToStream(TStream &Stream) const;
  TFieldType BlobType() const { return DataType(); }
};

/* A data set whose records live in memory, read and written by a
 * descendant (TSQLiteDataSet). States, moves and events as the VCL's. */
class YXVCL_API TDataSet : public TComponent {
  VCL_CLASS(TDataSet, TComponent)
  explicit TDataSet(TComponent *AOwner);
  ~TDataSet() override;
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool v);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return state_; }
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int Distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return rows_.empty(); }
  int RecordCount() const { return static_cast<int>(rows_.size()); }
  int RecNo() const { return rows_.empty() ? 0 : cur_ + 1; }
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  /* Posts a pending edit (what moving does). */
  void CheckBrowseMode();
  void UpdateRecord();
  bool CanModify() const { return Active() && !read_only_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField *Fields(int Index) const;
  TField *FindField(const std::string &Name) const;
  /* EDatabaseError "Field 'x' not found" when there is none. */
  TField *FieldByName(const std::string &Name) const;
  void DataEvent(TDataEvent Event, TField *Info);

  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert, BeforeEdit, AfterEdit,
      BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll, AfterScroll,
      OnNewRecord;

  // for TField
  const TFieldValue &CurrentValue(int FieldNo) const;
  void SetFieldValue(TField *Field, TFieldValue v);

 protected:
  struct Column {
    std::string name;
    TFieldType type;
  };
  using Row = std::vector<TFieldValue>;
  /* Descendants: the columns and rows of the data when it opens; a record
   * written or removed (Row's last value may be a key of their own). */
  virtual void InternalOpen(std::vector<Column> &Columns, std::vector<Row> &Rows) = 0;
  virtual void InternalClose() {}
  virtual void InternalPost(Row &Record, bool Inserted) = 0;
  virtual void InternalDelete(const Row &Record) = 0;
  bool read_only_ = false;

 private:
  friend class TDataSource;
  void SetState(TDataSetState s);
  void Scroll(int to);
  void FreeFields();
  TDataSetState state_ = dsInactive;
  std::vector<TField *> fields_;
  std::vector<Row> rows_;
  Row buffer_;  // the record being edited or inserted
  int cur_ = 0;
  bool bof_ = true, eof_ = true;
  std::vector<TDataSource *> sources_;
};

/* A data set over a table of an SQLite database: the table's rows by rowid,
 * edits written back as UPDATE, INSERT and DELETE. Column types from their
 * declarations: INTEGER ftInteger, REAL/FLOAT/DOUBLE ftFloat, BLOB ftBlob,
 * GRAPHIC ftGraphic, TYPEDBINARY ftTypedBinary, BYTES/BINARY ftBytes,
 * BOOLEAN ftBoolean, MEMO ftMemo, others ftString. */
class YXVCL_API TSQLiteDataSet : public TDataSet {
  VCL_CLASS(TSQLiteDataSet, TDataSet)
  explicit TSQLiteDataSet(TComponent *AOwner);
  ~TSQLiteDataSet() override;
  std::string DatabaseName() const { return database_; }
  void SetDatabaseName(const std::string &v);
  std::string TableName() const { return table_; }
  void SetTableName(const std::string &v);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool v);
  bool GetActive() const { return Active(); }
  void SetActiveProp(bool v);
  void Loaded() override;

 protected:
  void InternalOpen(std::vector<Column> &Columns, std::vector<Row> &Rows) override;
  void InternalClose() override;
  void InternalPost(Row &Record, bool Inserted) override;
  void InternalDelete(const Row &Record) override;

 private:
  void CheckInactive();
  std::string database_, table_;
  void *db_ = nullptr;  // sqlite3
  bool open_when_loaded_ = false;
};

class YXVCL_API TDataSource : public TComponent {
  VCL_CLASS(TDataSource, TComponent)
  explicit TDataSource(TComponent *AOwner);
  ~TDataSource() override;
  TDataSet *DataSet() const { return dataset_; }
  void SetDataSet(TDataSet *v);
  bool AutoEdit() const { return auto_edit_; }
  void SetAutoEdit(bool v) { auto_edit_ = v; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  TDataSetState State() const { return dataset_ && enabled_ ? dataset_->State() : dsInactive; }
  /* Puts the data set into edit state when AutoEdit allows it. */
  void Edit();
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnStateChange, OnUpdateData;
  void Notification(TComponent *AComponent, TOperation Operation) override;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void Event(TDataEvent e, TField *f);
  TDataSet *dataset_ = nullptr;
  bool auto_edit_ = true, enabled_ = true;
  std::vector<TDataLink *> links_;
};

/* A control's tie to a data source. */
class YXVCL_API TDataLink : public TPersistent {
  VCL_CLASS(TDataLink, TPersistent)
  TDataLink();
  ~TDataLink() override;
  TDataSource *DataSource() const { return source_; }
  void SetDataSource(TDataSource *v);
  TDataSet *DataSet() const { return source_ ? source_->DataSet() : nullptr; }
  bool Active() const { return active_; }
  bool Editing() const { return editing_; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool v);
  /* A fixed link refuses a new data source (EDatabaseError). */
  bool DataSourceFixed = false;
  /* Asks the data source to edit; answers whether the link now edits. */
  virtual bool Edit();
  void UpdateRecord();

 protected:
  virtual void ActiveChanged() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField *) {}
  virtual void UpdateData() {}
  virtual void CheckBrowseMode() {}

 private:
  friend class TDataSource;
  void Event(TDataEvent e, TField *f);
  void Refresh();
  TDataSource *source_ = nullptr;
  bool active_ = false, editing_ = false, read_only_ = false, updating_ = false;
};

class YXVCL_API TFieldDataLink : public TDataLink {
  VCL_CLASS(TFieldDataLink, TDataLink)
  TFieldDataLink() = default;
  TComponent *Control = nullptr;
  const std::string &FieldName() const { return field_name_; }
  void SetFieldName(const std::string &v);
  TField *Field() const { return field_; }
  /* Editing, and the field can be changed. */
  bool Editing() const { return field_editing_; }
  bool CanModify() const;
  bool Edit() override;
  /* The control changed its value: it is written at the next post. */
  void Modified() { modified_ = true; }
  bool IsModified() const { return modified_; }
  /* Shows the field's value again (OnDataChange), forgetting a change. */
  void Reset();
  TNotifyEvent OnDataChange, OnEditingChange, OnUpdateData, OnActiveChange;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField *Field) override;
  void UpdateData() override;

 private:
  void UpdateField();
  std::string field_name_;
  TField *field_ = nullptr;
  bool modified_ = false, field_editing_ = false;
};

YXVCL_API extern const TEnumInfo FieldTypeInfo, DataSetStateInfo;

}  // namespace vcl
