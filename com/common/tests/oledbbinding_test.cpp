// The column binding of the data-bound image controls, over the SQLite
// provider: the column match, the stream accessor, and the answers to row
// moves, checked against what the sqlite3 shell holds.
#include "oledbbinding.h"
#include "oledbsqlite.h"
#include "pnm_oracle.h"
#include "tests/oledb_props.h"
#include "yxcom_testkit.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using yx::com::BoundTransfer;
using yx::com::OleDbBinding;

bool Shell(const std::string &c) { return pnm_oracle::Run(c); }

// Upper-case digits, two a byte, match what SQLite's hex() prints, so the strings compare
// directly: the bytes 10 and 11 give "0A0B".
std::string Hex(const std::vector<unsigned char> &v) {
    std::string s;
    char t[3];
    for (unsigned char c : v) {
        std::snprintf(t, sizeof t, "%02X", c);
        s += t;
    }
    return s;
}

// A control as far as the binding sees it: its listener and row-position
// sink, and transfers that read the bound cell through the stream accessor.
class Control final : public DataSourceListener, public IRowPositionChange, public BoundTransfer {
public:
    // The binding gets the control under both of its interfaces. It is the last member, so the
    // count and the log are set up before it is built.
    Control() : binding(this, static_cast<IRowPositionChange *>(this)) {}
    HRESULT QueryInterface(const IID &riid, void **ppv) override {
        *ppv = nullptr;
        // Both interface bases derive from IUnknown, so one of them has to stand for it. Taking
        // the row-position side each time keeps the object's identity the same for every caller.
        if (riid == IID_IUnknown || riid == IID_IRowPositionChange) *ppv = static_cast<IRowPositionChange *>(this);
        else if (riid == IID_DataSourceListener) *ppv = static_cast<DataSourceListener *>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // Nothing is deleted at zero: the control is a member of the fixture. The count serves
    // TearDown's check that all references came back.
    ULONG Release() override { return --refs; }
    HRESULT dataMemberChanged(DataMember) override { return S_OK; }
    HRESULT dataMemberAdded(DataMember) override { return S_OK; }
    HRESULT dataMemberRemoved(DataMember) override { return S_OK; }
    // The answer travels back to the row position, where a failure in the phase before the move
    // cancels it.
    HRESULT OnRowPositionChange(DBREASON, DBEVENTPHASE phase, BOOL) override {
        return binding.RowPositionChanged(phase, this);
    }

    // The test picks the outcome through saveStatus. Of the values used here, -145 and 1 let the
    // move go on, while -5 refuses it.
    int SaveBoundImage() override {
        log += "save;";
        return saveStatus;
    }
    // Reads the cell in the order accessor, row, data, stream, and lets go in the reverse sense:
    // the stream first, then the accessor and the row. The result is 1 for bytes read, -145 for no
    // current row, -10 for a null cell and -7 for a provider failure.
    int LoadBoundImage() override {
        log += "load;";
        loaded.clear();
        if (binding.CreateStreamAccessor() != S_OK) return -7;
        // A reference, so that GetRowPosition writes the handle into the binding itself and
        // ReleaseRow below can give it back.
        HROW &row = binding.Row();
        int status = 1;
        // A call that succeeds but yields a null handle also counts as having no row.
        if (binding.Position()->GetRowPosition(nullptr, &row, nullptr) != S_OK || !row) {
            status = -145;
        } else if (binding.Rowset()->GetData(row, binding.Accessor(), binding.Buffer()) != S_OK) {
            status = -7;
        } else if (binding.Buffer()->status == DBSTATUS_S_ISNULL) {
            // A null cell brings no stream, so this branch must not touch the buffer's stream
            // pointer.
            status = -10;
        } else {
            ISequentialStream *s = binding.Buffer()->stream;
            // The length bound beside the stream gives the size to read. An empty cell skips the
            // read, and a stream that ends before that length counts as a failure.
            loaded.resize(binding.Buffer()->length);
            ULONG got = 0;
            if (!loaded.empty() && (FAILED(s->Read(loaded.data(), ULONG(loaded.size()), &got)) || got != loaded.size()))
                status = -7;
            s->Release();
        }
        binding.ReleaseStreamAccessor();
        binding.ReleaseRow();
        return status;
    }
    void ReportSaved(int status) override { log += "saved " + std::to_string(status) + ";"; }
    void ReportLoaded(int status) override { log += "loaded " + std::to_string(status) + ";"; }

    ULONG refs = 1;
    // The default lets row moves through without any save having succeeded, so tests that only
    // load need not set it.
    int saveStatus = -145;
    std::string log;
    std::vector<unsigned char> loaded;
    OleDbBinding binding;
};

// Gives each test a fresh database file, a provider source opened on it and an unbound control.
// The three rows cover a short blob of 3 bytes, a null cell, and 5000 random bytes whose content
// has to be asked from the shell. A test must release its row handles, row set and row position
// itself, or the unload check in TearDown fails.
class OleDbBindingTest : public YxComKit {
protected:
    void SetUp() override {
        YxComKit::SetUp();
        char t[] = "/tmp/yxoledbbindXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        db = dir + "/t.db";
        ASSERT_TRUE(Shell("sqlite3 '" + db + "' \"CREATE TABLE pics(id INTEGER PRIMARY KEY, name TEXT, img BLOB, "
                          "n INTEGER, IMG2 BLOB); INSERT INTO pics VALUES (1, 'one', x'0A0B0C', 5, NULL), "
                          "(2, 'two', NULL, 6, NULL), (3, 'three', randomblob(5000), 7, NULL);\""));
        ASSERT_EQ(RegisterServer(YX_OLEDBSQLITE_SO), S_OK);
        // Kept so that TearDown can look up DllCanUnloadNow in the same module.
        module = Module(YX_OLEDBSQLITE_SO);
        ASSERT_EQ(CoCreateInstance(CLSID_YxOleDbSqlite, nullptr, CLSCTX_INPROC_SERVER, IID_DataSource,
                                   reinterpret_cast<void **>(&source)),
                  S_OK);
        ASSERT_EQ(SetStringProperty(source, DBPROPSET_DBINIT, DBPROP_INIT_DATASOURCE,
                                    std::u16string(db.begin(), db.end())),
                  S_OK);
    }
    void TearDown() override {
        // Detaching comes first, because a bound control is still held by the row position it
        // listens to. After it, the one reference left is the control's own.
        control.binding.Detach();
        EXPECT_EQ(control.refs, 1u);
        if (source) source->Release();
        auto can = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllCanUnloadNow"));
        ASSERT_NE(can, nullptr);
        // S_OK means that the provider counts no live objects, so a row set or accessor leaked by
        // the test or by the binding shows up here. The source has to be released before the
        // question is asked.
        EXPECT_EQ(can(), S_OK);
        YxComKit::TearDown();
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    // the member's own row position, as a bound form holds it
    IRowPosition *Form() {
        Bstr m;
        IUnknown *u = nullptr;
        EXPECT_EQ(source->getDataMember(m.b, IID_IRowPosition, &u), S_OK);
        // The pointer was asked for as IRowPosition and is merely typed as IUnknown, so the
        // address is kept as it is. The caller owns the reference.
        return static_cast<IRowPosition *>(static_cast<void *>(u));
    }
    // Fetches up to 8 rows from the start and cuts the list to the number obtained. The caller
    // must release both the handles and the row set.
    std::vector<HROW> Rows(IRowPosition *pos, IRowset **rs) {
        EXPECT_EQ(pos->GetRowset(IID_IRowset, reinterpret_cast<IUnknown **>(rs)), S_OK);
        std::vector<HROW> rows(8);
        // A non-null array pointer makes GetNextRows fill this array; with a null one the provider
        // would allocate its own.
        HROW *p = rows.data();
        DBCOUNTITEM n = 0;
        (*rs)->GetNextRows(0, 0, 8, &n, &p);
        rows.resize(n);
        return rows;
    }
    struct Bstr {
        BSTR b = SysAllocString(u"pics");
        ~Bstr() { SysFreeString(b); }
    };

    std::string dir, db;
    void *module = nullptr;
    DataSource *source = nullptr;
    Control control;
};

// Three outcomes are told apart: a match of usable type binds, a match on an integer column
// answers S_FALSE, and no match is S_OK without a binding. Case, a missing letter and a trailing
// space each spoil the match, and design mode leaves even "img" unbound.
TEST_F(OleDbBindingTest, TheFieldBindsOnlyAColumnOfThatExactNameAndAnImageType) {
    struct Case {
        const char16_t *field;
        bool design;
        HRESULT hr;
        bool bound;
    } cases[] = {
        {u"img", false, S_OK, true},   {u"name", false, S_OK, true},  {u"IMG", false, S_OK, false},
        {u"im", false, S_OK, false},   {u"img ", false, S_OK, false}, {u"n", false, S_FALSE, false},
        {u"id", false, S_FALSE, false}, {u"", false, S_OK, false},     {u"img", true, S_OK, false},
    };
    control.binding.SetDataSource(source);
    for (const Case &c : cases) {
        std::string what(c.field, c.field + std::char_traits<char16_t>::length(c.field));
        control.log.clear();
        // The same binding goes through all cases, so each Rebuild also has to undo the one
        // before: "IMG" must come out unbound right after "name" was bound.
        EXPECT_EQ(control.binding.Rebuild(u"pics", c.field, c.design, true, &control), c.hr) << what;
        EXPECT_EQ(control.binding.Bound(), c.bound) << what;
        // a bound column loads at once; the row set stands on no row yet
        EXPECT_EQ(control.log, c.bound ? "load;loaded -145;" : "") << what;
        // the column names stay for the property browser in every case
        ASSERT_EQ(control.binding.ColumnCount(), 6u) << what;
        // The table has five columns; the bookmark makes the sixth in the count above.
        EXPECT_TRUE(control.binding.HasBookmark());
    }
    std::string names;
    // The list leaves the bookmark out and keeps the table's order. SQLite numbers columns from 0
    // and the provider from 1, so "img", cid 2, is listed as "img:3".
    for (auto &n : control.binding.FieldNames())
        names += std::string(n.first.begin(), n.first.end()) + ":" + std::to_string(n.second) + "\n";
    EXPECT_EQ(names, pnm_oracle::Capture("sqlite3 '" + db + "' \"SELECT name || ':' || (cid + 1) FROM "
                                         "pragma_table_info('pics')\""));

    // An unknown member is an error, and the column list of the previous Rebuild must not survive
    // it. With no source at all, Rebuild succeeds and just stays unbound.
    EXPECT_EQ(control.binding.Rebuild(u"nothing", u"img", false, true, &control), E_INVALIDARG);
    EXPECT_FALSE(control.binding.Bound());
    EXPECT_EQ(control.binding.ColumnCount(), 0u);
    control.binding.SetDataSource(nullptr);
    EXPECT_EQ(control.binding.Rebuild(u"pics", u"img", false, true, &control), S_OK);
    EXPECT_FALSE(control.binding.Bound());
}

TEST_F(OleDbBindingTest, RowMovesSaveBeforeAndLoadAfterThroughTheStream) {
    IRowPosition *form = Form();
    IRowset *rs = nullptr;
    std::vector<HROW> rows = Rows(form, &rs);
    ASSERT_EQ(rows.size(), 3u);
    // The form stands on a row before the control binds, so the load made by Rebuild finds data,
    // where the test above got -145.
    ASSERT_EQ(form->SetRowPosition(0, rows[0], DBPOSITION_OK), S_OK);

    control.binding.SetDataSource(source);
    ASSERT_EQ(control.binding.Rebuild(u"pics", u"img", false, true, &control), S_OK);
    EXPECT_EQ(control.log, "load;loaded 1;");
    EXPECT_EQ(Hex(control.loaded), "0A0B0C");

    control.log.clear();
    ASSERT_EQ(form->SetRowPosition(0, rows[2], DBPOSITION_OK), S_OK);
    EXPECT_EQ(control.log, "save;saved -145;load;loaded 1;");
    // The shell ends its output with a newline, which is added to the expected side's counterpart
    // here.
    EXPECT_EQ(Hex(control.loaded) + "\n",
              pnm_oracle::Capture("sqlite3 '" + db + "' 'SELECT hex(img) FROM pics WHERE id = 3'"));

    control.log.clear();
    ASSERT_EQ(form->SetRowPosition(0, rows[1], DBPOSITION_OK), S_OK);
    EXPECT_EQ(control.log, "save;saved -145;load;loaded -10;");

    // a failing save refuses the move, and the row stays
    control.log.clear();
    control.saveStatus = -5;
    // The row position turns the listener's refusal into DB_E_CANCELED. The log ends after the
    // save, as no load may follow a cancelled move.
    EXPECT_EQ(form->SetRowPosition(0, rows[0], DBPOSITION_OK), DB_E_CANCELED);
    EXPECT_EQ(control.log, "save;saved -5;");
    HROW now = 0;
    ASSERT_EQ(form->GetRowPosition(nullptr, &now, nullptr), S_OK);
    EXPECT_EQ(now, rows[1]);
    // GetRowPosition hands out the row with a reference of its own, besides the one held in rows.
    rs->ReleaseRows(1, &now, nullptr, nullptr, nullptr);
    // Asked directly, the binding shows the code that the row position hid: 0x4E25 is 20005, which
    // is 20000 minus the status -5.
    EXPECT_EQ(control.binding.RowPositionChanged(DBEVENTPHASE_ABOUTTODO, &control), HRESULT(0x800A4E25u));
    control.saveStatus = 1;
    control.log.clear();
    ASSERT_EQ(form->SetRowPosition(0, rows[0], DBPOSITION_OK), S_OK);
    EXPECT_EQ(control.log, "save;saved 1;load;loaded 1;");
    // other phases are let through untouched
    control.log.clear();
    EXPECT_EQ(control.binding.RowPositionChanged(DBEVENTPHASE_OKTODO, &control), S_OK);
    EXPECT_EQ(control.log, "");

    // rebuilt without a field, the control no longer hears the moves
    ASSERT_EQ(control.binding.Rebuild(u"pics", u"", false, true, &control), S_OK);
    control.log.clear();
    ASSERT_EQ(form->SetRowPosition(0, rows[2], DBPOSITION_OK), S_OK);
    EXPECT_EQ(control.log, "");

    // The position drops its hold on the current row before the handles and the row set are
    // released.
    EXPECT_EQ(form->ClearRowPosition(), S_OK);
    rs->ReleaseRows(rows.size(), rows.data(), nullptr, nullptr, nullptr);
    rs->Release();
    form->Release();
}

// A stream that takes at most `take` bytes a write and records each write.
class Recorder final : public ISequentialStream {
public:
    HRESULT QueryInterface(const IID &, void **ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts will do, as the recorder lives on the test's stack and is never deleted.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Read(void *, ULONG, ULONG *) override { return E_NOTIMPL; }
    // Reports success even when it takes less than it was offered, so the writer has to go by
    // pcbWritten. The size recorded is the one offered, while bytes holds just what was taken.
    HRESULT Write(const void *pv, ULONG cb, ULONG *pcbWritten) override {
        ULONG n = std::min(cb, take);
        sizes.push_back(cb);
        bytes.insert(bytes.end(), static_cast<const unsigned char *>(pv), static_cast<const unsigned char *>(pv) + n);
        *pcbWritten = n;
        return S_OK;
    }
    ULONG take = ~0u;
    std::vector<ULONG> sizes;
    std::vector<unsigned char> bytes;
};

TEST_F(OleDbBindingTest, WritesGoInPiecesEachWhereTheLastEnded) {
    std::vector<unsigned char> data(50000);
    // i * 7 alone repeats every 256 bytes, and a piece of 20480 is 80 such rounds, so a piece sent
    // twice would look right. The added i >> 8 tells them apart: byte 0 is 0, byte 20480 is 80.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
    Recorder r;
    EXPECT_TRUE(yx::com::WriteAll(&r, data.data(), data.size(), yx::com::kStreamPiece));
    EXPECT_EQ(r.sizes, (std::vector<ULONG>{20480, 20480, 9040}));
    EXPECT_EQ(r.bytes, data);
    // a stream that takes part of each piece gets the rest next
    Recorder part;
    part.take = 30000;
    // Of the 40000 offered, 30000 are taken; the next write starts there and offers the remaining
    // 20000.
    EXPECT_TRUE(yx::com::WriteAll(&part, data.data(), data.size(), 40000));
    EXPECT_EQ(part.sizes, (std::vector<ULONG>{40000, 20000}));
    EXPECT_EQ(part.bytes, data);
    // one that takes nothing ends it
    Recorder none;
    none.take = 0;
    // A write that succeeds with zero bytes must end the loop after one try, or it would never
    // finish.
    EXPECT_FALSE(yx::com::WriteAll(&none, data.data(), data.size(), yx::com::kStreamPiece));
    EXPECT_EQ(none.sizes.size(), 1u);
}

TEST_F(OleDbBindingTest, TheCellReadsWithinTheLimitAndANullCellTakesThePlaceholder) {
    IRowPosition *form = Form();
    IRowset *rs = nullptr;
    std::vector<HROW> rows = Rows(form, &rs);
    control.binding.SetDataSource(source);
    ASSERT_EQ(control.binding.Rebuild(u"pics", u"img", false, false, &control), S_OK);
    OleDbBinding &b = control.binding;
    // The form has not been moved to a row yet.
    EXPECT_EQ(b.OpenRow(), -145);

    ASSERT_EQ(form->SetRowPosition(0, rows[2], DBPOSITION_OK), S_OK);
    HGLOBAL h = nullptr;
    size_t n = 0;
    // the limit as the file engine gives it: 0 lifts it
    for (uint64_t limit : {uint64_t{4999}, uint64_t{0}, uint64_t{5000}}) {
        ASSERT_EQ(b.OpenRow(), 1);
        ASSERT_EQ(b.Buffer()->status, DBSTATUS_S_OK);
        // The cell has 5000 bytes: a limit of 4999 refuses it, and one of exactly 5000 lets it
        // pass.
        EXPECT_EQ(b.ReadCell(limit, &h, &n), limit == 4999 ? -1 : 1) << limit;
        b.CloseRow();
        // The block from the unlimited read is freed and h cleared, so the check after the loop
        // proves that the last pass made its own. That block stays valid after CloseRow and
        // belongs to the caller.
        if (h && limit == 0) {
            EXPECT_EQ(n, 5000u);
            GlobalFree(h);
            h = nullptr;
        }
    }
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(n, 5000u);
    const auto *p = static_cast<const unsigned char *>(GlobalLock(h));
    EXPECT_EQ(Hex(std::vector<unsigned char>(p, p + n)) + "\n",
              pnm_oracle::Capture("sqlite3 '" + db + "' 'SELECT hex(img) FROM pics WHERE id = 3'"));
    GlobalUnlock(h);
    GlobalFree(h);

    // the null cell: no stream until 24 zero bytes give it one, then the image through it
    ASSERT_EQ(form->SetRowPosition(0, rows[1], DBPOSITION_OK), S_OK);
    // Opening succeeds on a null cell too; the buffer's status tells that there is no value.
    ASSERT_EQ(b.OpenRow(), 1);
    EXPECT_EQ(b.Buffer()->status, DBSTATUS_S_ISNULL);
    b.CloseRow();
    ASSERT_EQ(b.WritePlaceholder(), S_OK);
    // The placeholder write leaves no accessor behind, so the row has to be opened again to get a
    // stream.
    EXPECT_EQ(b.Accessor(), DB_NULL_HACCESSOR);
    EXPECT_EQ(pnm_oracle::Capture("sqlite3 '" + db + "' 'SELECT length(img), hex(img) = hex(zeroblob(24)) FROM pics "
                                  "WHERE id = 2'"),
              "24|1\n");
    ASSERT_EQ(b.OpenRow(), 1);
    ASSERT_EQ(b.Buffer()->status, DBSTATUS_S_OK);
    std::vector<unsigned char> data(50000, 0x5A);
    // Marked ends show that both the first and the last piece arrived, with the fill byte 5A
    // beside them.
    data[0] = 1;
    data.back() = 2;
    ISequentialStream *s = b.Buffer()->stream;
    EXPECT_TRUE(yx::com::WriteAll(s, data.data(), data.size(), yx::com::kStreamPiece));
    s->Release();
    // Cleared so that nothing later reaches the stream just released.
    b.Buffer()->stream = nullptr;
    // Sends the written bytes on to the row. The shell, a separate process, is asked after this
    // and after CloseRow.
    EXPECT_EQ(b.SendPending(), S_OK);
    b.CloseRow();
    EXPECT_EQ(pnm_oracle::Capture("sqlite3 '" + db + "' \"SELECT length(img), hex(substr(img, 1, 2)), "
                                  "hex(substr(img, -2)) FROM pics WHERE id = 2\""),
              "50000|015A|5A02\n");
    // nothing pending: nothing sent, no failure
    EXPECT_EQ(b.SendPending(), S_OK);

    // a row deleted behind the row set's back
    ASSERT_TRUE(Shell("sqlite3 '" + db + "' 'DELETE FROM pics WHERE id = 2'"));
    // The form still stands on the deleted row. The failed open cleans up after itself, leaving
    // neither accessor nor row, so no CloseRow follows.
    EXPECT_EQ(b.OpenRow(), -10);
    EXPECT_EQ(b.Accessor(), DB_NULL_HACCESSOR);
    EXPECT_EQ(b.Row(), DB_NULL_HROW);

    EXPECT_EQ(form->ClearRowPosition(), S_OK);
    rs->ReleaseRows(rows.size(), rows.data(), nullptr, nullptr, nullptr);
    rs->Release();
    form->Release();
}

// The return value is the status, and the answer comes through the argument. The comparison covers
// the whole name and its case: a missing extension, one letter more or lower case all give false.
TEST_F(OleDbBindingTest, TheSmallBlobProviderIsKnownByItsWholeFileName) {
    control.binding.SetDataSource(source);
    ASSERT_EQ(control.binding.Rebuild(u"pics", u"img", false, false, &control), S_OK);
    struct Case {
        const char16_t *file;
        bool limited;
    } cases[] = {{u"MSJTOR35.DLL", true}, {u"", false}, {u"MSJTOR35", false}, {u"MSJTOR35.DLLX", false},
                 {u"msjtor35.dll", false}};
    // Starts as true, so that the false expected for the provider's own file name must have been
    // written by the call.
    bool limited = true;
    EXPECT_EQ(control.binding.SmallBlobProvider(&limited), 1);
    EXPECT_FALSE(limited);
    for (const Case &c : cases) {
        std::u16string f(c.file);
        ASSERT_EQ(SetStringProperty(source, DBPROPSET_DATASOURCEINFO, DBPROP_PROVIDERFILENAME, f), S_OK);
        EXPECT_EQ(control.binding.SmallBlobProvider(&limited), 1);
        EXPECT_EQ(limited, c.limited) << std::string(f.begin(), f.end());
    }
}

} // namespace
