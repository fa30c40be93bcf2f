/*
 * Loads a whole SQLite table into memory, keeps a cursor and one edit buffer over it, and writes a
 * record back when it is posted. Fields hold no data; they read and write through their data set,
 * which uses the buffer while editing and the stored row otherwise. Changes travel outward as
 * events, from data set to data sources to links. Edits travel the other way: before a post, links
 * are asked to push pending input into the buffer. Fields exist only while the set is open, so
 * field links drop their pointers when it closes.
 */
#include <yx/vcl/db.h>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vcl {

const TEnumInfo FieldTypeInfo{"TFieldType",
                              {"ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat",
                               "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes",
                               "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle",
                               "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString", "ftLargeint", "ftADT",
                               "ftArray", "ftReference", "ftDataSet"}};
const TEnumInfo DataSetStateInfo{"TDataSetState", {"dsInactive", "dsBrowse", "dsEdit", "dsInsert", "dsSetKey", "dsCalcFields"}};

// Active is written through SetActiveProp, not SetActive, so that a data set still being loaded
// can put off opening until its other properties have arrived.
VCL_IMPLEMENT_CLASS(TField)
VCL_IMPLEMENT_CLASS(TBlobField)
VCL_IMPLEMENT_CLASS(TDataSet)
VCL_IMPLEMENT_CLASS(TDataLink)
VCL_IMPLEMENT_CLASS(TFieldDataLink)
VCL_IMPLEMENT_CLASS(TSQLiteDataSet, {
    BooleanProp<&TSQLiteDataSet::GetActive, &TSQLiteDataSet::SetActiveProp>("Active").Default(0),
    StringProp<&TSQLiteDataSet::DatabaseName, &TSQLiteDataSet::SetDatabaseName>("DatabaseName"),
    BooleanProp<&TSQLiteDataSet::ReadOnly, &TSQLiteDataSet::SetReadOnly>("ReadOnly").Default(0),
    StringProp<&TSQLiteDataSet::TableName, &TSQLiteDataSet::SetTableName>("TableName"),
    EventProp<&TSQLiteDataSet::AfterOpen>("AfterOpen"),
    EventProp<&TSQLiteDataSet::AfterPost>("AfterPost"),
    EventProp<&TSQLiteDataSet::AfterScroll>("AfterScroll"),
    EventProp<&TSQLiteDataSet::BeforePost>("BeforePost"),
    EventProp<&TSQLiteDataSet::OnNewRecord>("OnNewRecord"),
})
VCL_IMPLEMENT_CLASS(TDataSource, {
    BooleanProp<&TDataSource::AutoEdit, &TDataSource::SetAutoEdit>("AutoEdit").Default(1),
    ReferenceProp<&TDataSource::DataSet, &TDataSource::SetDataSet>("DataSet", &TDataSet::StaticClass),
    BooleanProp<&TDataSource::Enabled, &TDataSource::SetEnabled>("Enabled").Default(1),
    EventProp<&TDataSource::OnDataChange>("OnDataChange"),
    EventProp<&TDataSource::OnStateChange>("OnStateChange"),
    EventProp<&TDataSource::OnUpdateData>("OnUpdateData"),
})

static const TClassRegistration kDbClasses{&TSQLiteDataSet::StaticClass, &TDataSource::StaticClass};

/* ---- fields --------------------------------------------------------------- */

namespace {
// Shared null, returned by reference when there is no data set, row or column to read, so value
// lookups have something to refer to in each case.
const TFieldValue kNull{};

bool Editable(TDataSetState s) { return s == dsEdit || s == dsInsert; }

// Fifteen significant digits keep decimal input readable: 0.1 gives "0.1", where seventeen would
// give 0.10000000000000001.
std::string FloatText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}
}  // namespace

bool TField::CanModify() const { return !ReadOnly && dataset_ && dataset_->CanModify(); }

bool TField::IsBlob() const {
  switch (data_type_) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftTypedBinary:
      return true;
    default:
      return false;
  }
}

// The reference points into the edit buffer or the row list of the data set. It holds only until
// the record is posted, cancelled or deleted or the set is closed, so copy the value before doing
// any of these.
const TFieldValue &TField::Value() const { return dataset_ ? dataset_->CurrentValue(field_no_) : kNull; }

bool TField::IsNull() const { return Value().kind == TFieldValue::Null; }

// Converts by the kind of the stored value; the declared type matters only for integers in a
// boolean field, where 1 reads "True". Null and empty text both give an empty string, so use
// IsNull to tell them apart.
std::string TField::AsString() const {
  const TFieldValue &v = Value();
  switch (v.kind) {
    case TFieldValue::Null:
      return {};
    case TFieldValue::Int:
      if (data_type_ == ftBoolean) return v.i ? "True" : "False";
      return std::to_string(v.i);
    case TFieldValue::Float:
      return FloatText(v.f);
    case TFieldValue::Bytes:
      return v.bytes;
  }
  return {};
}

// Here the declared type picks the stored kind. Empty input makes a number or boolean field null,
// while a text field stores it as an empty string. A conversion that throws does so before
// SetValue, so the record is unchanged.
void TField::SetAsString(const std::string &s) {
  TFieldValue v;
  switch (data_type_) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      if (s.empty()) break;
      v.kind = TFieldValue::Int, v.i = StrToInt64(s);
      break;
    case ftFloat:
    case ftCurrency:
      if (s.empty()) break;
      v.kind = TFieldValue::Float, v.f = StrToFloat(s);
      break;
    case ftBoolean:
      if (s.empty()) break;
      if (!SameText(s, "True") && !SameText(s, "False"))
        throw EConvertError::CreateFmt("'%s' is not a valid boolean value", {s});
      v.kind = TFieldValue::Int, v.i = SameText(s, "True");
      break;
    default:
      v.kind = TFieldValue::Bytes, v.bytes = s;
  }
  SetValue(std::move(v));
}

// Null reads as 0, and a float is rounded with halves going away from zero, so 2.5 gives 3.
int64_t TField::AsLargeInt() const {
  const TFieldValue &v = Value();
  switch (v.kind) {
    case TFieldValue::Int:
      return v.i;
    case TFieldValue::Float:
      // Written as a negated less-than so that NaN fails too, since it compares false with
      // everything. The bound lies just under 2 to the 63rd, about 9.22e18, where int64_t ends.
      if (!(std::fabs(v.f) < 9.2e18)) throw EConvertError::CreateFmt("'%s' is not a valid integer value", {FloatText(v.f)});
      return std::llround(v.f);
    case TFieldValue::Bytes:
      return StrToInt64(v.bytes);
    default:
      return 0;
  }
}

int32_t TField::AsInteger() const {
  int64_t v = AsLargeInt();
  // Checked in 64 bits before narrowing, so 2147483648 throws instead of wrapping to a negative
  // number.
  if (v < INT32_MIN || v > INT32_MAX) throw ERangeError::CreateFmt("%d is not within the valid range", {v});
  return static_cast<int32_t>(v);
}

void TField::SetAsInteger(int32_t v) { SetAsLargeInt(v); }

// Stores the number in the kind that suits the field: 42 becomes 42.0 in a float field, the text
// "42" in a string or blob field, and an integer in the remaining types.
void TField::SetAsLargeInt(int64_t v) {
  TFieldValue x;
  if (data_type_ == ftFloat || data_type_ == ftCurrency)
    x.kind = TFieldValue::Float, x.f = static_cast<double>(v);
  else if (IsBlob() || data_type_ == ftString)
    x.kind = TFieldValue::Bytes, x.bytes = std::to_string(v);
  else
    x.kind = TFieldValue::Int, x.i = v;
  SetValue(std::move(x));
}

double TField::AsFloat() const {
  const TFieldValue &v = Value();
  switch (v.kind) {
    case TFieldValue::Int:
      return static_cast<double>(v.i);
    case TFieldValue::Float:
      return v.f;
    case TFieldValue::Bytes:
      return StrToFloat(v.bytes);
    default:
      return 0;
  }
}

void TField::SetAsFloat(double v) {
  TFieldValue x;
  if (data_type_ == ftString || IsBlob())
    x.kind = TFieldValue::Bytes, x.bytes = FloatText(v);
  else if (data_type_ == ftFloat || data_type_ == ftCurrency)
    x.kind = TFieldValue::Float, x.f = v;
  else
    x.kind = TFieldValue::Int, x.i = std::llround(v);
  SetValue(std::move(x));
}

bool TField::AsBoolean() const {
  const TFieldValue &v = Value();
  // Text is true only as "True" in any letter case or as exactly "1". Other text, "yes" for
  // example, reads as false and raises no error.
  if (v.kind == TFieldValue::Bytes) return SameText(v.bytes, "True") || v.bytes == "1";
  return v.kind == TFieldValue::Int ? v.i != 0 : v.kind == TFieldValue::Float ? v.f != 0 : false;
}

void TField::SetAsBoolean(bool v) {
  TFieldValue x;
  if (data_type_ == ftString)
    x.kind = TFieldValue::Bytes, x.bytes = v ? "True" : "False";
  else
    x.kind = TFieldValue::Int, x.i = v;
  SetValue(std::move(x));
}

void TField::Clear() { SetValue(TFieldValue{}); }

// The typed setters, Clear and LoadFromStream all end here, so the read-only check sits in one
// place. The data set then insists on edit or insert mode; writing to a field does not start an
// edit by itself.
void TField::SetValue(TFieldValue v) {
  if (!dataset_) throw EDatabaseError::CreateFmt("Field '%s' has no dataset", {field_name_});
  if (ReadOnly) throw EDatabaseError::CreateFmt("Field '%s' cannot be modified", {field_name_});
  dataset_->SetFieldValue(this, std::move(v));
}

// Takes the bytes from the current position to the end, so a stream that was just written must be
// rewound first. With size 100 and position 40 it reads 60 bytes; at the end it stores an empty
// value, not a null.
void TBlobField::LoadFromStream(TStream &Stream) {
  int64_t n = Stream.Size() - Stream.Position();
  if (n < 0) n = 0;
  if (n > 0x7FFFFFFF) throw EDatabaseError("Blob too large");
  TFieldValue v;
  v.kind = TFieldValue::Bytes;
  v.bytes.resize(static_cast<size_t>(n));
  Stream.ReadBuffer(v.bytes.data(), n);
  SetValue(std::move(v));
}

void TBlobField::SaveToStream(TStream &Stream) const {
  const std::string &b = Value().bytes;
  Stream.WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
}

/* ---- data sets ------------------------------------------------------------ */

TDataSet::TDataSet(TComponent *AOwner) : TComponent(AOwner) {}

// Runs after the derived destructor, when a virtual InternalClose can no longer reach the derived
// class, so the state is reset by hand. The source list is copied because SetDataSet takes each
// source out of sources_ during the loop.
TDataSet::~TDataSet() {
  // the sources let go first, while this object is whole
  for (TDataSource *s : std::vector<TDataSource *>(sources_)) s->SetDataSet(nullptr);
  if (state_ != dsInactive) {
    state_ = dsInactive;
    rows_.clear();
  }
  FreeFields();
}

void TDataSet::FreeFields() {
  for (TField *f : fields_) delete f;
  fields_.clear();
}

TField *TDataSet::Fields(int Index) const {
  if (Index < 0 || Index >= FieldCount()) throw ERangeError::CreateFmt("List index out of bounds (%d)", {Index});
  return fields_[static_cast<size_t>(Index)];
}

TField *TDataSet::FindField(const std::string &Name) const {
  for (TField *f : fields_)
    if (SameText(f->FieldName(), Name)) return f;
  return nullptr;
}

TField *TDataSet::FieldByName(const std::string &Name) const {
  TField *f = FindField(Name);
  if (!f) throw EDatabaseError::CreateFmt("Field '%s' not found", {Name});
  return f;
}

// The new state is stored before the event goes out, because listeners ask for the state instead
// of receiving it.
void TDataSet::SetState(TDataSetState s) {
  if (s == state_) return;
  state_ = s;
  DataEvent(deUpdateState, nullptr);
}

// Handlers may attach or detach sources while the event runs. The loop walks a copy, and the
// lookup in the live list skips a source that an earlier handler removed or destroyed.
void TDataSet::DataEvent(TDataEvent Event, TField *Info) {
  for (TDataSource *s : std::vector<TDataSource *>(sources_))
    if (std::find(sources_.begin(), sources_.end(), s) != sources_.end()) s->Event(Event, Info);
}

void TDataSet::SetActive(bool v) {
  if (v == Active()) return;
  if (v) {
    BeforeOpen(this);
    std::vector<Column> cols;
    std::vector<Row> rows;
    // Columns and rows go into locals first, so an open that fails throws before the fields, rows
    // and state of this object are replaced.
    InternalOpen(cols, rows);
    FreeFields();
    for (size_t i = 0; i < cols.size(); ++i) {
      TField *f = (cols[i].type == ftBlob || cols[i].type == ftGraphic || cols[i].type == ftTypedBinary ||
                   cols[i].type == ftBytes || cols[i].type == ftMemo)
                      ? new TBlobField(nullptr)
                      : new TField(nullptr);
      f->dataset_ = this;
      f->field_name_ = cols[i].name;
      f->data_type_ = cols[i].type;
      // Field numbers start at 1 and columns at 0; CurrentValue and SetFieldValue subtract the 1
      // again.
      f->field_no_ = static_cast<int>(i) + 1;
      fields_.push_back(f);
    }
    rows_ = std::move(rows);
    cur_ = 0;
    bof_ = true;
    eof_ = rows_.empty();
    // Fields, rows and cursor must be in place by now, because this event makes field links look
    // up their fields by name and show the current record.
    SetState(dsBrowse);
    AfterOpen(this);
  } else {
    BeforeClose(this);
    // Closing does not post: an edit still pending at this point is dropped with the buffer.
    buffer_.clear();
    InternalClose();
    rows_.clear();
    // The event makes active field links clear their field pointers, so it has to come before
    // FreeFields; the other way round they would point at deleted objects.
    SetState(dsInactive);
    FreeFields();
    AfterClose(this);
  }
}

// Posts a pending edit, then clamps the target. Below 0 goes to the first record and sets bof_; at
// or past the count goes to the last and sets eof_, so with 5 records Scroll(5) lands on index 4.
// The scroll event needs a changed index, while BeforeScroll and AfterScroll also run without one.
void TDataSet::Scroll(int to) {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
  CheckBrowseMode();
  BeforeScroll(this);
  // Read only after CheckBrowseMode, since the post in it may have added a row.
  int n = RecordCount(), old = cur_;
  if (n == 0) {
    bof_ = eof_ = true;
  } else if (to < 0) {
    cur_ = 0, bof_ = true, eof_ = false;
  } else if (to >= n) {
    cur_ = n - 1, eof_ = true, bof_ = false;
  } else {
    cur_ = to, bof_ = false, eof_ = false;
  }
  if (cur_ != old) DataEvent(deDataSetScroll, nullptr);
  AfterScroll(this);
}

void TDataSet::First() {
  Scroll(-1);
  bof_ = true;
}

void TDataSet::Last() {
  Scroll(RecordCount());
  // RecordCount was taken before a pending insert was posted. With 5 rows and one insert waiting,
  // Scroll(5) then finds 6 rows, treats index 5 as an ordinary record and clears eof_, so it is
  // set again here.
  eof_ = true;
}

void TDataSet::Next() { Scroll(cur_ + 1); }

void TDataSet::Prior() { Scroll(cur_ - 1); }

// Returns the distance really moved, which the ends may shorten: from index 2 of 5 records,
// MoveBy(10) stops at index 4 and returns 2.
int TDataSet::MoveBy(int Distance) {
  int old = cur_;
  Scroll(cur_ + Distance);
  return cur_ - old;
}

// Settles unfinished work before the cursor moves or a new edit begins. If the database rejects
// the post, the exception also stops the caller, and the record stays in edit mode.
void TDataSet::CheckBrowseMode() {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
  DataEvent(deCheckBrowseMode, nullptr);
  if (Editable(state_)) Post();
}

void TDataSet::UpdateRecord() {
  if (!Editable(state_)) throw EDatabaseError("Dataset not in edit or insert mode");
  DataEvent(deUpdateRecord, nullptr);
}

void TDataSet::Edit() {
  if (Editable(state_)) return;
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  if (rows_.empty()) {
    Insert();
    return;
  }
  CheckBrowseMode();
  BeforeEdit(this);
  // The copy includes the rowid in the last slot, which the later UPDATE needs to find its row.
  buffer_ = rows_[static_cast<size_t>(cur_)];
  SetState(dsEdit);
  DataEvent(deRecordChange, nullptr);
  AfterEdit(this);
}

void TDataSet::Insert() {
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  CheckBrowseMode();
  BeforeInsert(this);
  // One slot more than there are fields; the last is for the rowid, which InternalPost fills in.
  buffer_.assign(fields_.size() + 1, TFieldValue{});
  cur_ = rows_.empty() ? 0 : cur_;
  SetState(dsInsert);
  // Runs in insert state, so a handler can set default values through the fields. The change event
  // follows it, so that controls show those defaults.
  OnNewRecord(this);
  DataEvent(deDataSetChange, nullptr);
  AfterInsert(this);
}

void TDataSet::Append() {
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  CheckBrowseMode();
  BeforeInsert(this);
  buffer_.assign(fields_.size() + 1, TFieldValue{});
  // One past the last row, which is where Post will insert. Reads go to the buffer meanwhile, and
  // Cancel brings the index back into range.
  cur_ = RecordCount();
  SetState(dsInsert);
  OnNewRecord(this);
  DataEvent(deDataSetChange, nullptr);
  AfterInsert(this);
}

void TDataSet::Post() {
  if (!Editable(state_)) throw EDatabaseError("Dataset not in edit or insert mode");
  // Links move their input into the buffer before BeforePost, so its handler sees the final values
  // and can still throw to stop the post.
  DataEvent(deUpdateRecord, nullptr);
  BeforePost(this);
  bool inserted = state_ == dsInsert;
  // A failure throws while state, buffer and rows are still as they were, so the entry can be
  // corrected and posted again. For an insert this also puts the new rowid into buffer_, so the
  // row is copied only afterwards.
  InternalPost(buffer_, inserted);
  if (inserted) {
    int at = std::clamp(cur_, 0, RecordCount());
    rows_.insert(rows_.begin() + at, buffer_);
    cur_ = at;
  } else {
    rows_[static_cast<size_t>(cur_)] = buffer_;
  }
  buffer_.clear();
  bof_ = eof_ = false;
  SetState(dsBrowse);
  DataEvent(deDataSetChange, nullptr);
  AfterPost(this);
}

void TDataSet::Cancel() {
  if (!Editable(state_)) return;
  BeforeCancel(this);
  bool inserted = state_ == dsInsert;
  buffer_.clear();
  // After an Append to 5 rows cur_ is 5 and comes back to 4. The inner max keeps the upper bound
  // from becoming -1 in an empty table, since clamp needs its bounds in order.
  if (inserted) cur_ = std::clamp(cur_, 0, std::max(0, RecordCount() - 1));
  SetState(dsBrowse);
  DataEvent(deDataSetChange, nullptr);
  AfterCancel(this);
}

void TDataSet::Delete() {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
  // A new record that was not posted has no row to delete, so the insert is cancelled instead.
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (rows_.empty()) throw EDatabaseError("Cannot perform this operation on an empty dataset");
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  BeforeDelete(this);
  // The database comes first; if it throws, the row stays in memory too. After removing the last
  // of 3 rows, cur_ is 2 with a count of 2 and is moved back to 1.
  InternalDelete(rows_[static_cast<size_t>(cur_)]);
  rows_.erase(rows_.begin() + cur_);
  buffer_.clear();
  if (cur_ >= RecordCount()) cur_ = std::max(0, RecordCount() - 1);
  eof_ = bof_ = rows_.empty();
  SetState(dsBrowse);
  DataEvent(deDataSetChange, nullptr);
  AfterDelete(this);
}

// Field number 0 wraps to a huge index and so fails the size tests, which makes it read as null
// like a number past the end.
const TFieldValue &TDataSet::CurrentValue(int FieldNo) const {
  size_t i = static_cast<size_t>(FieldNo - 1);
  if (Editable(state_)) return i < buffer_.size() ? buffer_[i] : kNull;
  if (rows_.empty() || i >= rows_[static_cast<size_t>(cur_)].size()) return kNull;
  return rows_[static_cast<size_t>(cur_)][i];
}

void TDataSet::SetFieldValue(TField *Field, TFieldValue v) {
  if (!Editable(state_)) throw EDatabaseError("Dataset not in edit or insert mode");
  buffer_[static_cast<size_t>(Field->FieldNo() - 1)] = std::move(v);
  // Only the buffer has changed; the rows and the database follow at Post. Naming the field lets
  // links bound to other fields ignore the event.
  DataEvent(deFieldChange, Field);
}

/* ---- SQLite --------------------------------------------------------------- */

namespace {

sqlite3 *Db(void *p) { return static_cast<sqlite3 *>(p); }

// Doubling an embedded quote keeps the name a single SQL identifier: a"b becomes "a""b".
std::string Quote(const std::string &name) {
  std::string q = "\"";
  for (char c : name) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

// Searches for parts of the declared type, so VARBINARY(20) gives ftBytes and BIGINT gives
// ftInteger. Order matters: TYPEDBINARY contains BINARY and must be tested first. A column without
// a declared type, where SQLite returns null, becomes ftString.
TFieldType TypeOf(const char *decl) {
  std::string d = UpperCase(decl ? decl : "");
  auto has = [&](const char *s) { return d.find(s) != std::string::npos; };
  if (has("TYPEDBINARY")) return ftTypedBinary;
  if (has("GRAPHIC")) return ftGraphic;
  if (has("BYTES") || has("BINARY")) return ftBytes;
  if (has("BOOL")) return ftBoolean;
  if (has("MEMO")) return ftMemo;
  if (has("BLOB") || d.empty()) return d.empty() ? ftString : ftBlob;
  if (has("INT")) return ftInteger;
  if (has("REAL") || has("FLOA") || has("DOUB") || has("NUMERIC") || has("DECIMAL")) return ftFloat;
  return ftString;
}

// Finalizes on each way out of scope, exceptions included. SQLite ignores a null statement, so a
// failed prepare needs no special case.
struct Stmt {
  sqlite3_stmt *s = nullptr;
  ~Stmt() { sqlite3_finalize(s); }
};

[[noreturn]] void Fail(sqlite3 *db, const char *what) {
  throw EDatabaseError::CreateFmt("%s: %s", {what, db ? sqlite3_errmsg(db) : "no database"});
}

}  // namespace

TSQLiteDataSet::TSQLiteDataSet(TComponent *AOwner) : TDataSet(AOwner) {}

TSQLiteDataSet::~TSQLiteDataSet() {
  if (db_) sqlite3_close(Db(db_));
  db_ = nullptr;
}

void TSQLiteDataSet::CheckInactive() {
  if (Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
}

void TSQLiteDataSet::SetDatabaseName(const std::string &v) {
  CheckInactive();
  database_ = v;
}

void TSQLiteDataSet::SetTableName(const std::string &v) {
  CheckInactive();
  table_ = v;
}

void TSQLiteDataSet::SetReadOnly(bool v) {
  CheckInactive();
  read_only_ = v;
}

void TSQLiteDataSet::SetActiveProp(bool v) {
  // a form opens it once everything is read
  if (Has(csLoading))
    open_when_loaded_ = v;
  else
    SetActive(v);
}

// The flag is cleared before opening, so an open that throws is not repeated by a later call.
void TSQLiteDataSet::Loaded() {
  TDataSet::Loaded();
  if (open_when_loaded_) {
    open_when_loaded_ = false;
    SetActive(true);
  }
}

// Reads the whole table. A table of 3 columns gives 4 result columns: n is 3, and index 3 holds
// the rowid by which updates and deletes find their row. The database file must already exist,
// because the open flags do not ask SQLite to create it.
void TSQLiteDataSet::InternalOpen(std::vector<Column> &Columns, std::vector<Row> &Rows) {
  if (table_.empty()) throw EDatabaseError::CreateFmt("%s: Missing TableName property", {Name()});
  sqlite3 *db = nullptr;
  int flags = read_only_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (sqlite3_open_v2(database_.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails, and the message belongs to it, so
    // the text is copied before the close.
    std::string msg = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    throw EDatabaseError::CreateFmt("Cannot open database %s: %s", {database_, msg});
  }
  db_ = db;
  try {
    Stmt st;
    std::string sql = "SELECT *, rowid FROM " + Quote(table_);
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st.s, nullptr) != SQLITE_OK) Fail(db, "Cannot open table");
    int n = sqlite3_column_count(st.s) - 1;
    for (int i = 0; i < n; ++i) Columns.push_back({sqlite3_column_name(st.s, i), TypeOf(sqlite3_column_decltype(st.s, i))});
    for (;;) {
      int rc = sqlite3_step(st.s);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Fail(db, "Cannot read table");
      Row r(static_cast<size_t>(n) + 1);
      for (int i = 0; i <= n; ++i) {
        TFieldValue &v = r[static_cast<size_t>(i)];
        switch (sqlite3_column_type(st.s, i)) {
          case SQLITE_INTEGER:
            v.kind = TFieldValue::Int, v.i = sqlite3_column_int64(st.s, i);
            break;
          case SQLITE_FLOAT:
            v.kind = TFieldValue::Float, v.f = sqlite3_column_double(st.s, i);
            break;
          case SQLITE_NULL:
            break;
          default: {
            const void *b = sqlite3_column_blob(st.s, i);
            int len = sqlite3_column_bytes(st.s, i);
            v.kind = TFieldValue::Bytes;
            // SQLite returns a null pointer for an empty blob. The kind is already Bytes, so an
            // empty value stays distinct from NULL.
            if (b && len > 0) v.bytes.assign(static_cast<const char *>(b), static_cast<size_t>(len));
          }
        }
      }
      Rows.push_back(std::move(r));
    }
  } catch (...) {
    // The statement was local to the try block and is finalized by now; sqlite3_close refuses a
    // connection that still has open statements.
    sqlite3_close(db);
    db_ = nullptr;
    throw;
  }
}

void TSQLiteDataSet::InternalClose() {
  if (db_) sqlite3_close(Db(db_));
  db_ = nullptr;
}

// Values are bound as parameters and only quoted names enter the SQL text. With fields a and b the
// update reads SET "a"=?,"b"=? WHERE rowid=?, so the rowid is parameter 3, that is n + 1.
void TSQLiteDataSet::InternalPost(Row &Record, bool Inserted) {
  sqlite3 *db = Db(db_);
  std::string sql;
  int n = FieldCount();
  if (Inserted) {
    sql = "INSERT INTO " + Quote(table_) + " (";
    for (int i = 0; i < n; ++i) sql += (i ? "," : "") + Quote(Fields(i)->FieldName());
    sql += ") VALUES (";
    for (int i = 0; i < n; ++i) sql += i ? ",?" : "?";
    sql += ")";
  } else {
    sql = "UPDATE " + Quote(table_) + " SET ";
    for (int i = 0; i < n; ++i) sql += (i ? "," : "") + Quote(Fields(i)->FieldName()) + "=?";
    sql += " WHERE rowid=?";
  }
  Stmt st;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st.s, nullptr) != SQLITE_OK) Fail(db, "Cannot post");
  for (int i = 0; i < n; ++i) {
    const TFieldValue &v = Record[static_cast<size_t>(i)];
    TFieldType t = Fields(i)->DataType();
    int rc;
    switch (v.kind) {
      case TFieldValue::Int:
        rc = sqlite3_bind_int64(st.s, i + 1, v.i);
        break;
      case TFieldValue::Float:
        rc = sqlite3_bind_double(st.s, i + 1, v.f);
        break;
      case TFieldValue::Bytes:
        // String and memo fields are bound as text and other bytes as blobs, because SQLite never
        // treats a text value and a blob as equal.
        rc = (t == ftString || t == ftMemo)
                 ? sqlite3_bind_text(st.s, i + 1, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT)
                 : sqlite3_bind_blob(st.s, i + 1, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
        break;
      default:
        rc = sqlite3_bind_null(st.s, i + 1);
    }
    if (rc != SQLITE_OK) Fail(db, "Cannot post");
  }
  if (!Inserted) sqlite3_bind_int64(st.s, n + 1, Record.back().i);
  if (sqlite3_step(st.s) != SQLITE_DONE) Fail(db, "Cannot post");
  if (Inserted) {
    // Post copies this record into the row list, so the new rowid lets it be edited or deleted
    // without reopening the table.
    Record.back().kind = TFieldValue::Int;
    Record.back().i = sqlite3_last_insert_rowid(db);
  }
}

void TSQLiteDataSet::InternalDelete(const Row &Record) {
  sqlite3 *db = Db(db_);
  Stmt st;
  std::string sql = "DELETE FROM " + Quote(table_) + " WHERE rowid=?";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st.s, nullptr) != SQLITE_OK) Fail(db, "Cannot delete");
  sqlite3_bind_int64(st.s, 1, Record.back().i);
  if (sqlite3_step(st.s) != SQLITE_DONE) Fail(db, "Cannot delete");
}

/* ---- data sources and links ------------------------------------------------ */

TDataSource::TDataSource(TComponent *AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  // nobody hears of a source that goes
  OnStateChange.Clear();
  OnDataChange.Clear();
  OnUpdateData.Clear();
  for (TDataLink *l : std::vector<TDataLink *>(links_)) l->SetDataSource(nullptr);
  SetDataSet(nullptr);
}

// Keeps the pointer here and the list in the data set in step. The free notification reports when
// the data set is destroyed, and Notification then lets go of it.
void TDataSource::SetDataSet(TDataSet *v) {
  if (v == dataset_) return;
  if (dataset_) {
    auto &s = dataset_->sources_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    dataset_->RemoveFreeNotification(this);
  }
  dataset_ = v;
  if (v) {
    v->sources_.push_back(this);
    v->FreeNotification(this);
  }
  Event(deUpdateState, nullptr);
}

void TDataSource::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Event(deUpdateState, nullptr);
}

void TDataSource::Edit() {
  if (auto_edit_ && State() == dsBrowse) dataset_->Edit();
}

void TDataSource::Notification(TComponent *AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == dataset_) SetDataSet(nullptr);
}

void TDataSource::Event(TDataEvent e, TField *f) {
  // State changes pass even when the source is disabled, because links work out from them whether
  // they are active; other events stop here.
  if (e != deUpdateState && !enabled_) return;
  for (TDataLink *l : std::vector<TDataLink *>(links_))
    if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->Event(e, f);
  switch (e) {
    case deUpdateState:
      OnStateChange(this);
      break;
    case deUpdateRecord:
      OnUpdateData(this);
      break;
    case deFieldChange:
      OnDataChange(this, f);
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      OnDataChange(this, nullptr);
      break;
    default:
      break;
  }
}

TDataLink::TDataLink() = default;

// Leaves the list directly, since SetDataSource would call Refresh and its virtual callbacks while
// the derived part is already gone.
TDataLink::~TDataLink() {
  if (source_) {
    auto &l = source_->links_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
}

void TDataLink::SetDataSource(TDataSource *v) {
  if (v == source_) return;
  if (DataSourceFixed) throw EDatabaseError("Operation not allowed in a DBCtrlGrid");
  if (source_) {
    auto &l = source_->links_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
  source_ = v;
  if (v) v->links_.push_back(this);
  Refresh();
}

void TDataLink::SetReadOnly(bool v) {
  if (v == read_only_) return;
  read_only_ = v;
  Refresh();
}

// Callbacks run only on a change. Going from dsBrowse to dsEdit leaves active_ alone and turns
// editing_ on, unless the link is read-only. Activity is settled first because editing depends on
// it.
void TDataLink::Refresh() {
  bool active = source_ && source_->State() != dsInactive;
  if (active != active_) {
    active_ = active;
    ActiveChanged();
  }
  TDataSetState s = source_ ? source_->State() : dsInactive;
  bool editing = active_ && Editable(s) && !read_only_;
  if (editing != editing_) {
    editing_ = editing;
    EditingChanged();
  }
}

// The answer arrives through the event chain: the data set changes state, the source passes
// deUpdateState on, and Refresh sets editing_ before the call to the source returns.
bool TDataLink::Edit() {
  if (!read_only_ && source_ && active_) source_->Edit();
  return editing_;
}

void TDataLink::UpdateRecord() {
  // Keeps a deUpdateRecord that arrives while UpdateData is running from starting it a second
  // time.
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

void TDataLink::Event(TDataEvent e, TField *f) {
  if (e == deUpdateState) {
    Refresh();
    return;
  }
  if (!active_) return;
  switch (e) {
    case deFieldChange:
      RecordChanged(f);
      break;
    case deRecordChange:
      RecordChanged(nullptr);
      break;
    case deDataSetChange:
      DataSetChanged();
      break;
    case deDataSetScroll:
      DataSetScrolled(0);
      break;
    case deLayoutChange:
      LayoutChanged();
      break;
    case deUpdateRecord:
      if (!updating_) UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    default:
      break;
  }
}

void TFieldDataLink::SetFieldName(const std::string &v) {
  if (v == field_name_) return;
  field_name_ = v;
  UpdateField();
}

// A closed data set or an empty name gives no field, which is allowed; a name that an open data
// set lacks is an error. field_ is set before the callbacks, as they read it.
void TFieldDataLink::UpdateField() {
  TField *f = nullptr;
  if (Active() && !field_name_.empty()) {
    f = DataSet()->FindField(field_name_);
    if (!f)
      throw EDatabaseError::CreateFmt("%s: Field '%s' not found", {Control ? Control->Name() : std::string(), field_name_});
  }
  if (f != field_) {
    field_ = f;
    EditingChanged();
    RecordChanged(nullptr);
  }
}

bool TFieldDataLink::CanModify() const {
  return !ReadOnly() && field_ && field_->CanModify();
}

bool TFieldDataLink::Edit() {
  if (CanModify()) TDataLink::Edit();
  return field_editing_;
}

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

void TFieldDataLink::ActiveChanged() {
  if (!Active()) {
    field_ = nullptr;
    modified_ = false;
  } else {
    UpdateField();
  }
  OnActiveChange(this);
}

// A link can be editing while its field is read-only, so the control is told only about the
// combined result.
void TFieldDataLink::EditingChanged() {
  bool e = TDataLink::Editing() && CanModify();
  if (e == field_editing_) return;
  field_editing_ = e;
  OnEditingChange(this);
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField *F) {
  if (F && F != field_) return;
  OnDataChange(this);
  // Cleared after the handler, because filling the control may itself mark the link as modified.
  modified_ = false;
}

// Untouched controls write nothing, so a post does not rewrite their fields. If the handler throws
// before the field takes the value, modified_ stays set and the input still counts as pending.
void TFieldDataLink::UpdateData() {
  if (!modified_) return;
  if (field_) OnUpdateData(this);
  modified_ = false;
}

}  // namespace vcl
