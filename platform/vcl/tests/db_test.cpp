// Data sets over SQLite, fields, data sources and the field data link, with
// the sqlite3 program and python3's sqlite3 as the outside readers.
#include "vcl_testkit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <yx/vcl/db.h>
#include <yx/vcl/design.h>
#include <yx/vcl/formfile.h>

#include <cstdio>
#include <filesystem>

using namespace vcl;

namespace {

using vcltest::Have;
using vcltest::Shell;

// Gives each test a database path of its own, built from the process id and the test name, so test
// programs running side by side do not share a file. The path only names the file; the first Sql
// call makes the sqlite3 program create it.
class Db : public testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once and the test body does not run, so path_ is never used
    // while still unset.
    if (!Have("sqlite3")) GTEST_SKIP() << "the sqlite3 program is not installed";
    std::string dir = testing::TempDir() + "vcldb-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    path_ = dir + "/" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".db";
    // A file left by an earlier process with the same id would make "create table" fail. Removing
    // a file that does not exist is not an error.
    std::filesystem::remove(path_);
  }
  // The statement travels inside double quotes on a shell command line: single quotes pass through
  // as they are, but a double quote needs a backslash before it. A failed ASSERT_EQ leaves only
  // this helper, so the calling test marks itself failed yet carries on.
  void Sql(const std::string &sql) {
    int st = -1;
    std::string out = Shell("sqlite3 " + path_ + " \"" + sql + "\" 2>&1", &st);
    ASSERT_EQ(st, 0) << out;
  }
  std::string path_;
};

// One CSV record as sqlite3 -csv writes it; quoted marks a field written in quotes.
struct CsvField {
  std::string text;
  // Tells an empty text, which sqlite3 writes as "", from a NULL, which it writes as nothing
  // between the commas.
  bool quoted;
};
// Characters are appended to the last field of the last row, so rows starts with one row holding
// one empty field. The input 1,"a ""b""" followed by a newline gives one row: 1 unquoted, then a
// "b" quoted.
std::vector<std::vector<CsvField>> ParseCsv(const std::string &s) {
  std::vector<std::vector<CsvField>> rows(1);
  size_t i = 0;
  rows.back().push_back({});
  while (i < s.size()) {
    char c = s[i];
    // Taken afresh on each pass, because the push_back calls below can move the fields and leave
    // an older reference dangling.
    CsvField &f = rows.back().back();
    // A quote opens a quoted field only at the very start of the field; anywhere else it is kept
    // as an ordinary character. Inside the quotes, commas and line breaks are data.
    if (c == '"' && f.text.empty() && !f.quoted) {
      f.quoted = true;
      ++i;
      while (i < s.size()) {
        if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') {
          f.text += '"', i += 2;
        } else if (s[i] == '"') {
          ++i;
          break;
        } else {
          f.text += s[i++];
        }
      }
    } else if (c == ',') {
      rows.back().push_back({});
      ++i;
    } else if (c == '\r') {
      ++i;
    } else if (c == '\n') {
      // The new row gets its first field right away, so back().back() is valid on the next pass.
      rows.push_back({{}});
      ++i;
    } else {
      f.text += c;
      ++i;
    }
  }
  // The newline after the last record has started one more row with a single empty unquoted field,
  // which is not a record. Empty input ends up with no rows by the same test.
  if (rows.back().size() == 1 && rows.back()[0].text.empty() && !rows.back()[0].quoted) rows.pop_back();
  return rows;
}

TEST_F(Db, TableMadeByTheCliReadsAsItsCsv) {
  // The values aim at the weak spots of a text comparison: a comma and quotes inside text, blobs
  // holding a comma or a quote, empty against NULL, and UTF-8. The id -9007199254740993 is -(2^53
  // + 1), which a double cannot hold, so a detour through floating point would show.
  Sql("create table t(id integer, name text, score real, data blob, flag boolean, img graphic, tb typedbinary, "
      "raw bytes); "
      "insert into t values(1,'plain',2.5,X'414243',1,X'01',X'02',X'03'),"
      "(2,'with, comma',-0.125,NULL,0,NULL,NULL,NULL),(3,'say \\\"hi\\\"',NULL,X'',NULL,NULL,NULL,NULL),"
      "(4,'',0.001,X'7E7E',1,NULL,NULL,NULL),(5,NULL,3.0,X'2C',0,NULL,NULL,NULL),"
      "(-9007199254740993,'caf\xc3\xa9',1e-300,X'22',1,NULL,NULL,NULL)");
  TSQLiteDataSet ds(nullptr);
  ds.SetDatabaseName(path_);
  ds.SetTableName("t");
  ds.Open();
  // the VCL's ordinals for the declared types
  std::vector<int> types;
  for (int i = 0; i < ds.FieldCount(); ++i) types.push_back(ds.Fields(i)->DataType());
  EXPECT_EQ(types, (std::vector<int>{ftInteger, ftString, ftFloat, ftBlob, ftBoolean, 17, 21, 12}));
  EXPECT_TRUE(ds.FieldByName("img")->IsBlob());
  EXPECT_NE(dynamic_cast<TBlobField *>(ds.FieldByName("tb")), nullptr);
  // Neither side sorts, so the comparison relies on both readers returning the rows in the same
  // order.
  auto csv = ParseCsv(Shell("sqlite3 -csv " + path_ + " 'select * from t'"));
  // Fatal on a mismatch, since the loop below indexes csv by the data set's row number.
  ASSERT_EQ(static_cast<int>(csv.size()), ds.RecordCount());
  int row = 0;
  for (ds.First(); !ds.Eof(); ds.Next(), ++row) {
    ASSERT_LT(row, static_cast<int>(csv.size()));
    for (int i = 0; i < ds.FieldCount(); ++i) {
      TField *f = ds.Fields(i);
      const CsvField &c = csv[row][static_cast<size_t>(i)];
      SCOPED_TRACE(f->FieldName() + " of row " + std::to_string(row));
      // An unquoted empty field may stand for NULL or for the zero-length blob of the third row,
      // so either is accepted.
      if (c.text.empty() && !c.quoted) {
        EXPECT_TRUE(f->IsNull() || f->Value().bytes.empty());
      } else if (f->DataType() == ftFloat) {
        // Compared as numbers because the two sides may spell the same double differently, as with
        // 1e-300.
        EXPECT_DOUBLE_EQ(f->AsFloat(), StrToFloat(c.text));
      } else if (f->DataType() == ftBoolean) {
        EXPECT_EQ(f->AsInteger(), StrToInt(c.text));
      } else {
        EXPECT_EQ(f->AsString(), c.text);
      }
    }
  }
  EXPECT_EQ(row, 6);
  // After the loop the data set is at Eof but still on its last record, the sixth one. Its id fits
  // 64 bits but not 32, hence the range error from AsInteger.
  EXPECT_EQ(ds.FieldByName("id")->AsLargeInt(), -9007199254740993);
  EXPECT_THROW(ds.FieldByName("id")->AsInteger(), ERangeError);
  EXPECT_THROW(ds.FieldByName("nosuch"), EDatabaseError);
  EXPECT_THROW(ds.FieldByName("name")->SetAsString("x"), EDatabaseError);  // not editing
  EXPECT_THROW(ds.SetTableName("u"), EDatabaseError);                      // open
}

// A control bound to a blob field, as the image control binds.
class TBoundImage : public TComponent {
 public:
  // The handlers capture this, so the object has to stay at one address; the tests create it with
  // new and leave it to its owner.
  explicit TBoundImage(TComponent *owner) : TComponent(owner) {
    link.Control = this;
    link.OnDataChange = [this](TObject *) {
      // With no field, or one that is not a blob, the cast gives null and the shown bytes are
      // emptied.
      auto *f = dynamic_cast<TBlobField *>(link.Field());
      shown = f ? f->Value().bytes : std::string();
      log.push_back("link.DataChange");
    };
    // Runs when the data set posts, not when the image changes: until then the new bytes live only
    // in image, and the field keeps its old value.
    link.OnUpdateData = [this](TObject *) {
      log.push_back("link.UpdateData");
      TStringStream s(image);
      static_cast<TBlobField *>(link.Field())->LoadFromStream(s);
    };
    link.OnEditingChange = [this](TObject *) { log.push_back(link.Editing() ? "link.Editing" : "link.NotEditing"); };
  }
  // Edit comes first because it may be refused, and then image stays as it was. Modified marks the
  // link as having something to deliver, which is what makes the post call OnUpdateData.
  void Change(const std::string &bytes) {
    if (!link.Edit()) return;
    image = bytes;
    link.Modified();
  }
  TFieldDataLink link;
  std::string image, shown;
  std::vector<std::string> log;
};

TEST_F(Db, BlobPostedThroughTheLinkIsByteEqualOutside) {
  Sql("create table pics(id integer primary key, name text, picture blob); insert into pics(name) values('a'),('b')");
  TComponent form(nullptr);
  auto *ds = new TSQLiteDataSet(&form);
  ds->SetDatabaseName(path_);
  ds->SetTableName("pics");
  auto *src = new TDataSource(&form);
  src->SetDataSet(ds);
  auto *img = new TBoundImage(&form);
  img->link.SetDataSource(src);
  // Source and field name are set while the data set is closed; the field itself is found only at
  // Open, as the next checks show.
  img->link.SetFieldName("picture");
  ds->Open();
  ASSERT_NE(img->link.Field(), nullptr);
  EXPECT_EQ(img->link.Field()->DataType(), ftBlob);
  ds->Next();  // the second record
  std::string bytes = "DoDODOVA";
  // All 256 byte values, zero included, catch code that treats the blob as a C string or as text.
  // With the 8 bytes before and the 70000 after, the value is 70264 bytes long.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += std::string(70000, '\xA5');
  img->Change(bytes);
  EXPECT_EQ(ds->State(), dsEdit);
  ds->Post();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(img->shown, bytes);  // shown again after the post
  static const char hex[] = "0123456789ABCDEF";
  std::string want;
  // High half first and in capitals, as SQLite's hex() writes: the byte A5 gives "A5".
  for (unsigned char c : bytes) want += hex[c >> 4], want += hex[c & 15];
  std::string cli = Shell("sqlite3 " + path_ + " \"select hex(picture) from pics where name='b'\"");
  while (!cli.empty() && (cli.back() == '\n' || cli.back() == '\r')) cli.pop_back();
  EXPECT_EQ(cli, want);
  // Only the first record may still be NULL, so the post touched no other row.
  EXPECT_EQ(Shell("sqlite3 " + path_ + " \"select count(*) from pics where picture is null\""), "1\n");
  if (Have("python3")) {
    std::string py = Shell("python3 -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
                           "print(c.execute('select picture from pics where name=?', ('b',)).fetchone()[0].hex().upper())\" " +
                           path_);
    while (!py.empty() && py.back() == '\n') py.pop_back();
    EXPECT_EQ(py, want);
  }
  // a fixed link keeps its source
  img->link.DataSourceFixed = true;
  EXPECT_THROW(img->link.SetDataSource(nullptr), EDatabaseError);
  img->link.DataSourceFixed = false;
  // read back by a data set of its own
  TSQLiteDataSet again(nullptr);
  // A second data set has to fetch the value from the file, so a copy kept by the first one cannot
  // satisfy the check.
  again.SetDatabaseName(path_);
  again.SetTableName("pics");
  again.Open();
  again.Last();
  TMemoryStream m;
  static_cast<TBlobField *>(again.FieldByName("picture"))->SaveToStream(m);
  // The length is passed explicitly because the bytes contain zeros.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size())), bytes);
}

TEST_F(Db, StatesAndDataChangeOrder) {
  Sql("create table t(id integer, name text, picture blob); insert into t values(1,'one',X'01'),(2,'two',X'02')");
  TComponent form(nullptr);
  auto *ds = new TSQLiteDataSet(&form);
  ds->SetDatabaseName(path_);
  ds->SetTableName("t");
  auto *src = new TDataSource(&form);
  auto *img = new TBoundImage(&form);
  // The data set and source handlers write into the control's own log, so the entries of all three
  // form one sequence and their relative order can be checked.
  std::vector<std::string> &log = img->log;
  // Evaluated inside the handlers, so an entry shows the state at the moment of the event, not
  // after the step.
  auto state = [&] { return std::string(DataSetStateInfo.Name(ds->State())); };
  ds->BeforeEdit = [&](TDataSet *) { log.push_back("BeforeEdit"); };
  ds->AfterEdit = [&](TDataSet *) { log.push_back("AfterEdit " + state()); };
  ds->BeforePost = [&](TDataSet *) { log.push_back("BeforePost"); };
  ds->AfterPost = [&](TDataSet *) { log.push_back("AfterPost " + state()); };
  ds->BeforeScroll = [&](TDataSet *) { log.push_back("BeforeScroll"); };
  ds->AfterScroll = [&](TDataSet *) { log.push_back("AfterScroll"); };
  ds->OnNewRecord = [&](TDataSet *d) {
    log.push_back("NewRecord " + state());
    // Setting a field here reports a change of that field alone, which is why "source.DataChange
    // id" precedes the "nil" entry in the insert step.
    d->FieldByName("id")->SetAsInteger(3);
  };
  ds->AfterOpen = [&](TDataSet *) { log.push_back("AfterOpen"); };
  src->OnStateChange = [&](TObject *) { log.push_back("source.StateChange " + state()); };
  // A null field means the whole record may have changed; a named one means just that field.
  src->OnDataChange = [&](TObject *, TField *f) { log.push_back("source.DataChange " + (f ? f->FieldName() : "nil")); };
  src->OnUpdateData = [&](TObject *) { log.push_back("source.UpdateData"); };
  src->SetDataSet(ds);
  img->link.SetDataSource(src);
  img->link.SetFieldName("picture");
  struct Step {
    const char *what;
    std::function<void()> run;
    std::vector<std::string> log;
    TDataSetState after;
  };
  // The steps build on each other: each starts in the state and on the record the one before left,
  // so they cannot be reordered or run singly. In the post step the link delivers its bytes before
  // BeforePost, and that delivery itself raises the two data changes for picture.
  const std::vector<Step> steps = {
      {"open", [&] { ds->Open(); },
       {"link.DataChange", "source.StateChange dsBrowse", "AfterOpen"}, dsBrowse},
      {"next", [&] { ds->Next(); },
       {"BeforeScroll", "link.DataChange", "source.DataChange nil", "AfterScroll"}, dsBrowse},
      {"next at the end", [&] { ds->Next(); }, {"BeforeScroll", "AfterScroll"}, dsBrowse},
      {"a control edits", [&] { img->Change("new"); },
       {"BeforeEdit", "link.Editing", "source.StateChange dsEdit", "link.DataChange", "source.DataChange nil",
        "AfterEdit dsEdit"},
       dsEdit},
      {"another field changes", [&] { ds->FieldByName("name")->SetAsString("TWO"); },
       {"source.DataChange name"}, dsEdit},
      {"post", [&] { ds->Post(); },
       {"link.UpdateData", "link.DataChange", "source.DataChange picture", "source.UpdateData", "BeforePost",
        "link.NotEditing", "source.StateChange dsBrowse", "link.DataChange", "source.DataChange nil", "AfterPost dsBrowse"},
       dsBrowse},
      {"insert", [&] { ds->Insert(); },
       {"link.Editing", "source.StateChange dsInsert", "NewRecord dsInsert", "source.DataChange id", "link.DataChange",
        "source.DataChange nil"},
       dsInsert},
      {"cancel", [&] { ds->Cancel(); },
       {"link.NotEditing", "source.StateChange dsBrowse", "link.DataChange", "source.DataChange nil"}, dsBrowse},
      {"first", [&] { ds->First(); },
       {"BeforeScroll", "link.DataChange", "source.DataChange nil", "AfterScroll"}, dsBrowse},
      {"close", [&] { ds->Close(); }, {"source.StateChange dsInactive"}, dsInactive},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    // Also drops what attaching the source and the link logged before the first step.
    log.clear();
    s.run();
    EXPECT_EQ(log, s.log);
    EXPECT_EQ(ds->State(), s.after);
  }
  // what was posted is in the table
  EXPECT_EQ(Shell("sqlite3 " + path_ + " \"select name, hex(picture) from t order by id\""), "one|01\nTWO|6E6577\n");
}

TEST_F(Db, EditsInsertsDeletesAndErrors) {
  Sql("create table t(id integer, name text)");
  TSQLiteDataSet ds(nullptr);
  ds.SetDatabaseName(path_);
  EXPECT_THROW(ds.Open(), EDatabaseError);  // no table name
  // The quote inside the name checks that a table name with one ends in an ordinary database
  // error, with the data set still closed.
  ds.SetTableName("no\"such");
  EXPECT_THROW(ds.Open(), EDatabaseError);
  EXPECT_FALSE(ds.Active());
  ds.SetTableName("t");
  ds.Open();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Bof() && ds.Eof());
  EXPECT_THROW(ds.Delete(), EDatabaseError);
  ds.Edit();  // an empty set inserts
  EXPECT_EQ(ds.State(), dsInsert);
  ds.FieldByName("id")->SetAsString("10");
  ds.FieldByName("name")->SetAsString("ten");
  // Append while inserting first posts the pending record (10, 'ten'), then starts another, so the
  // single Post below brings the count to 2.
  ds.Append();  // posts the first
  ds.FieldByName("id")->SetAsInteger(20);
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_THROW(ds.FieldByName("id")->SetAsInteger(1), EDatabaseError);
  ds.Edit();
  EXPECT_THROW(ds.FieldByName("id")->SetAsString("12x"), EConvertError);
  // The failed conversion left the data set in edit state, so the field can still be changed;
  // Clear makes the id NULL.
  ds.FieldByName("id")->Clear();
  ds.Next();  // posting on the move
  EXPECT_EQ(ds.State(), dsBrowse);
  ds.First();
  ds.Delete();
  // First and Delete removed the record with id 10. The remaining one has its cleared id and a
  // name that was never set; quote() prints NULL for both, where an empty text would print ''.
  EXPECT_EQ(Shell("sqlite3 " + path_ + " \"select quote(id), quote(name) from t\""), "NULL|NULL\n");
  ds.Close();
  ds.SetReadOnly(true);
  ds.Open();
  EXPECT_THROW(ds.Edit(), EDatabaseError);
  ds.Close();
  ds.SetDatabaseName(path_ + ".missing");
  // Turned off again so that the failure below comes from the missing database and not from
  // read-only mode.
  ds.SetReadOnly(false);
  EXPECT_THROW(ds.Open(), EDatabaseError);
}

TEST_F(Db, FormsOpenTheirDataSetsOnceLoaded) {
  Sql("create table t(id integer); insert into t values(5)");
  // Src names Table1 before that object appears, and Active precedes the database and table names,
  // so neither can take effect as its line is read. The text must also match the writer's own
  // layout and property order, as it is compared whole after the round trip.
  std::string text = "object Form1: TDesignRoot\n"
                     "  object Src: TDataSource\n"
                     "    DataSet = Table1\n"
                     "  end\n"
                     "  object Table1: TSQLiteDataSet\n"
                     "    Active = True\n"
                     "    DatabaseName = '" + path_ + "'\n"
                     "    TableName = 't'\n"
                     "  end\n"
                     "end\n";
  std::unique_ptr<TComponent> form(TextToObject(text));
  auto *t = static_cast<TSQLiteDataSet *>(form->FindComponent("Table1"));
  auto *s = static_cast<TDataSource *>(form->FindComponent("Src"));
  EXPECT_TRUE(t->Active());
  EXPECT_EQ(s->DataSet(), t);
  EXPECT_EQ(s->State(), dsBrowse);
  EXPECT_EQ(t->FieldByName("id")->AsInteger(), 5);
  EXPECT_EQ(ObjectToText(form.get()), text);
  // the source forgets a data set that goes
  delete t;
  // The deleted component also leaves its owner's list, so the form does not free it a second
  // time.
  EXPECT_EQ(s->DataSet(), nullptr);
}

}  // namespace
