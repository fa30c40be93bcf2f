// The SQLite provider driven through the consumer interfaces, against what
// the sqlite3 shell says of the same database.
#include "oledbsqlite.h"
#include "pnm_oracle.h"
#include "tests/oledb_props.h"
#include "yxcom_testkit.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using pnm_oracle::Capture;
bool Shell(const std::string &c) { return pnm_oracle::Run(c); }

// Owns its BSTR and frees it at the end of the scope. The length goes in explicitly, so an empty
// string still makes a real zero-length BSTR. Pass b to calls and don't copy the object, since two
// owners would free one string twice.
struct Bstr {
    explicit Bstr(const std::u16string &s) : b(SysAllocStringLen(s.data(), UINT(s.size()))) {}
    ~Bstr() { SysFreeString(b); }
    BSTR b;
};

// Two upper-case digits for each byte, the form that sqlite's hex() and quote() print, so the
// results compare as text: 00 FF 10 gives "00FF10". The three chars of t are two digits and the
// terminator.
std::string Hex(const unsigned char *p, size_t n) {
    std::string s;
    char t[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(t, sizeof t, "%02X", p[i]);
        s += t;
    }
    return s;
}

// Widens char by char with no decoding, so it holds for ASCII only, which the temporary paths are.
std::u16string Wide(const std::string &s) { return std::u16string(s.begin(), s.end()); }

// A row-position sink that records the phases and can refuse ABOUTTODO.
class Sink final : public IRowPositionChange {
public:
    HRESULT QueryInterface(const IID &riid, void **ppv) override {
        *ppv = nullptr;
        // The out pointer is already null here, so a refused interface leaves the caller nothing
        // to release.
        if (riid != IID_IUnknown && riid != IID_IRowPositionChange) return E_NOINTERFACE;
        *ppv = static_cast<IRowPositionChange *>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // Counts but never deletes, because the sink lives on the test's stack. The count starts at 1
    // for the test itself, so a return to 1 shows that the connection point gave back what it
    // took.
    ULONG Release() override { return --refs; }
    HRESULT OnRowPositionChange(DBREASON, DBEVENTPHASE phase, BOOL) override {
        // Recorded before the answer is chosen, so a refused request is in the list too. Refusal
        // concerns ABOUTTODO alone; the other phases get S_OK whatever refuse says.
        phases.push_back(phase);
        return phase == DBEVENTPHASE_ABOUTTODO && refuse ? E_FAIL : S_OK;
    }
    ULONG refs = 1;
    bool refuse = false;
    std::vector<DBEVENTPHASE> phases;
};

// Gives each test its own temporary database and a data source already opened on it. Tests call
// Bind for a member's row position and rowset, and must give back the row handles, accessors and
// streams they take, because TearDown asks the library whether anything is still alive.
class OleDbSqlite : public YxComKit {
protected:
    void SetUp() override {
        YxComKit::SetUp();
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char t[] = "/tmp/yxoledbXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        db = dir + "/t.db";
        // The ids 3, 7, 9 and 12 have gaps, so a row's index can't pass for its rowid. Between
        // them the rows hold a short blob, nulls, a 70000-byte blob, and an empty text and blob
        // that must stay distinct from null. The junk file is there for the test of bad requests.
        ASSERT_TRUE(Shell("cd '" + dir + "' && head -c 70000 /dev/urandom > big.bin && printf 'not a database' > junk && "
                        "sqlite3 t.db \"CREATE TABLE pics(id INTEGER PRIMARY KEY, name TEXT, img BLOB, n INTEGER); "
                        "INSERT INTO pics VALUES (3, 'first', x'00FF10', 5), (7, NULL, NULL, NULL), "
                        "(9, 'big', readfile('big.bin'), -2), (12, '', x'', 0); "
                        "CREATE TABLE other(x REAL, y);\""));
        // Registration has to come before CoCreateInstance, which finds the library through the
        // class id.
        ASSERT_EQ(RegisterServer(YX_OLEDBSQLITE_SO), S_OK);
        Module(YX_OLEDBSQLITE_SO);
        ASSERT_EQ(CoCreateInstance(CLSID_YxOleDbSqlite, nullptr, CLSCTX_INPROC_SERVER, IID_DataSource,
                                   reinterpret_cast<void **>(&source)),
                  S_OK);
        // Setting this property is what opens the database: a missing file or one that is no
        // database fails right here. The file must therefore exist by now, and each source takes
        // it only once.
        ASSERT_EQ(SetString(DBPROPSET_DBINIT, DBPROP_INIT_DATASOURCE, Wide(db)), S_OK);
    }
    void TearDown() override {
        // All three pointers start null, so a test that stopped early releases only what it got.
        // They must go before DllCanUnloadNow is asked, or the fixture's own references would
        // count as live objects.
        if (rowset) rowset->Release();
        if (position) position->Release();
        if (source) source->Release();
        // every rowset, stream and row position went with its last reference
        if (void *m = Module(YX_OLEDBSQLITE_SO)) {
            auto can = reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllCanUnloadNow"));
            ASSERT_NE(can, nullptr);
            EXPECT_EQ(can(), S_OK);
        }
        YxComKit::TearDown();
        // Comes last, once the provider's objects are gone and nothing needs the database file.
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    // Acts on the fixture's source unless another is given in on, as when a second, unopened
    // source is tried.
    HRESULT SetString(const GUID &set, DBPROPID id, const std::u16string &v, IUnknown *on = nullptr) {
        return SetStringProperty(on ? on : static_cast<IUnknown *>(source), set, id, v);
    }

    // the member's row position and its rowset
    void Bind(const std::u16string &member) {
        // Fills position and rowset, which TearDown releases. Call it once in a test, since a
        // second call would overwrite both pointers without releasing them.
        Bstr m(member);
        IUnknown *u = nullptr;
        ASSERT_EQ(source->getDataMember(m.b, IID_IRowPosition, &u), S_OK);
        // getDataMember hands the requested interface back through an IUnknown pointer. It already
        // is the IRowPosition pointer, so the cast through void changes the type and leaves the
        // address alone.
        position = static_cast<IRowPosition *>(static_cast<void *>(u));
        ASSERT_EQ(position->GetRowset(IID_IRowset, reinterpret_cast<IUnknown **>(&rowset)), S_OK);
    }

    // Collects every row handle from the start of the rowset. Each handle carries a reference that
    // the caller must give back through Release.
    std::vector<HROW> AllRows() {
        std::vector<HROW> rows;
        rowset->RestartPosition(0);
        for (;;) {
            DBCOUNTITEM got = 0;
            HROW h[2];
            // A non-null pointer makes GetNextRows fill this array instead of allocating one, so
            // there is nothing to free afterwards.
            HROW *ph = h;
            HRESULT hr = rowset->GetNextRows(0, 0, 2, &got, &ph);
            EXPECT_TRUE(hr == S_OK || hr == DB_S_ENDOFROWSET);
            // Added before hr is looked at, because the call that reports the end can still bring
            // a row. With a batch of 2, three rows would come as 2 and then 1 with
            // DB_S_ENDOFROWSET.
            rows.insert(rows.end(), h, h + got);
            // Any result but S_OK ends the loop, so an error can't make it run forever.
            if (hr != S_OK) return rows;
        }
    }
    // S_OK requires that every handle was still held, so leave out a row that was released before.
    void Release(std::vector<HROW> rows) {
        EXPECT_EQ(rowset->ReleaseRows(rows.size(), rows.data(), nullptr, nullptr, nullptr), S_OK);
    }

    // the control's stream binding: status at 0, length at 4, the stream at 8
    HACCESSOR StreamAccessor(DBORDINAL ordinal, DBBINDSTATUS *status = nullptr) {
        IAccessor *acc = nullptr;
        EXPECT_EQ(rowset->QueryInterface(IID_IAccessor, reinterpret_cast<void **>(&acc)), S_OK);
        // A binding of type DBTYPE_IUNKNOWN names the wanted interface through pObject; here the
        // cell comes as an ISequentialStream.
        DBOBJECT obj{0, IID_ISequentialStream};
        DBBINDING b{};
        b.iOrdinal = ordinal;
        b.obStatus = 0;
        b.obLength = 4;
        b.obValue = 8;
        b.pObject = &obj;
        b.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
        b.cbMaxLen = sizeof(void *);
        b.wType = DBTYPE_IUNKNOWN;
        HACCESSOR h = 0;
        // 99 is a marker rather than an expected status, so a status that was never written can be
        // told apart.
        DBBINDSTATUS s = 99;
        HRESULT hr = acc->CreateAccessor(DBACCESSOR_ROWDATA, 1, &b, sizeof(void *), &h, &s);
        if (status) *status = s;
        else EXPECT_EQ(hr, S_OK);
        acc->Release();
        return h;
    }
    void ReleaseAccessor(HACCESSOR h) {
        IAccessor *acc = nullptr;
        ASSERT_EQ(rowset->QueryInterface(IID_IAccessor, reinterpret_cast<void **>(&acc)), S_OK);
        EXPECT_EQ(acc->ReleaseAccessor(h, nullptr), S_OK);
        acc->Release();
    }

    // Asks a separate sqlite3 process, which sees only what has reached the file and not what the
    // rowset keeps pending. The query sits in double quotes for the shell, so SQL literals in it
    // need single quotes. Each output row ends in a newline and its columns are parted by a bar,
    // which is why the expected strings look that way.
    std::string Sql(const std::string &q) { return Capture("sqlite3 '" + db + "' \"" + q + "\""); }

    std::string dir, db;
    DataSource *source = nullptr;
    IRowPosition *position = nullptr;
    IRowset *rowset = nullptr;
};

TEST_F(OleDbSqlite, ColumnsRowsTypesAndNullsAsSqlite3SeesThem) {
    Bind(u"pics");
    IColumnsInfo *ci = nullptr;
    ASSERT_EQ(rowset->QueryInterface(IID_IColumnsInfo, reinterpret_cast<void **>(&ci)), S_OK);
    DBORDINAL n = 0;
    DBCOLUMNINFO *info = nullptr;
    OLECHAR *strings = nullptr;
    ASSERT_EQ(ci->GetColumnInfo(&n, &info, &strings), S_OK);
    ci->Release();
    // the bookmark first, then the table's columns as PRAGMA table_info lists them
    ASSERT_EQ(n, 5u);
    EXPECT_EQ(info[0].iOrdinal, 0u);
    EXPECT_TRUE(info[0].dwFlags & DBCOLUMNFLAGS_ISBOOKMARK);
    EXPECT_EQ(info[0].pwszName, nullptr);
    std::string listed;
    // The declared types INTEGER, TEXT, BLOB and INTEGER in table order. Ordinal 0 is the
    // bookmark, so column i is checked against entry i - 1.
    const DBTYPE expected[] = {DBTYPE_I8, DBTYPE_STR, DBTYPE_BYTES, DBTYPE_I8};
    for (DBORDINAL i = 1; i < n; ++i) {
        std::u16string w(info[i].pwszName);
        listed += std::string(w.begin(), w.end()) + "\n";
        EXPECT_EQ(info[i].iOrdinal, i);
        EXPECT_EQ(info[i].wType, expected[i - 1]) << i;
        EXPECT_FALSE(info[i].dwFlags & DBCOLUMNFLAGS_ISBOOKMARK);
    }
    EXPECT_EQ(listed, Sql("SELECT name FROM pragma_table_info('pics')"));
    // The names in info point into the strings block, so both blocks are freed only after the
    // names have been read.
    CoTaskMemFree(info);
    CoTaskMemFree(strings);

    // every column by value, with room for the largest cell
    struct Cell {
        DBSTATUS status;
        DBLENGTHPART length;
        unsigned char value[70008];
    };
    std::vector<DBBINDING> binds(5);
    for (DBORDINAL c = 0; c < 5; ++c) {
        DBBINDING &b = binds[c];
        b.iOrdinal = c;
        // Column c owns the cell at index c. With 4-byte status and length a cell is 4 + 4 + 70008
        // = 70016 bytes, so the value of column 2 starts at 2 * 70016 + 8 = 140040.
        b.obStatus = c * sizeof(Cell) + offsetof(Cell, status);
        b.obLength = c * sizeof(Cell) + offsetof(Cell, length);
        b.obValue = c * sizeof(Cell) + offsetof(Cell, value);
        b.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
        b.cbMaxLen = sizeof(Cell::value);
        // Ordinals 0, 1 and 4 are the bookmark, id and n, all read as 64-bit integers; 2 is name
        // and 3 is img.
        b.wType = c == 0 || c == 1 || c == 4 ? DBTYPE_I8 : c == 2 ? DBTYPE_STR : DBTYPE_BYTES;
    }
    IAccessor *acc = nullptr;
    ASSERT_EQ(rowset->QueryInterface(IID_IAccessor, reinterpret_cast<void **>(&acc)), S_OK);
    HACCESSOR h = 0;
    ASSERT_EQ(acc->CreateAccessor(DBACCESSOR_ROWDATA, binds.size(), binds.data(), 5 * sizeof(Cell), &h, nullptr), S_OK);
    std::vector<HROW> rows = AllRows();
    ASSERT_EQ(rows.size(), 4u);
    std::vector<Cell> buf(5);
    std::string ours;
    for (HROW r : rows) {
        ASSERT_EQ(rowset->GetData(r, h, buf.data()), S_OK);
        for (int c = 0; c < 5; ++c) {
            const Cell &x = buf[c];
            if (c) ours += "|";
            // Checked first, since a null cell has no value or length to read.
            if (x.status == DBSTATUS_S_ISNULL) {
                ours += "NULL";
                continue;
            }
            ASSERT_EQ(x.status, DBSTATUS_S_OK);
            if (binds[c].wType == DBTYPE_I8) {
                int64_t v;
                std::memcpy(&v, x.value, 8);
                ours += std::to_string(v);
            } else if (c == 2) {
                // Built from the length, so an empty text gives '' and not NULL. The quotes are
                // added by hand with no escaping, which agrees with quote() as long as no name
                // contains a quote.
                ours += "'" + std::string(reinterpret_cast<const char *>(x.value), x.length) + "'";
            } else {
                ours += "X'" + Hex(x.value, x.length) + "'";
            }
        }
        ours += "\n";
    }
    // The first row reads 3|3|'first'|X'00FF10'|5 on both sides. Comparing column 0 with rowid
    // shows that the bookmark is the rowid, and ORDER BY pins the order in which the rowset gives
    // its rows.
    EXPECT_EQ(ours, Sql("SELECT rowid, quote(id), quote(name), quote(img), quote(n) FROM pics ORDER BY rowid"));
    Release(rows);
    EXPECT_EQ(acc->ReleaseAccessor(h, nullptr), S_OK);
    acc->Release();
}

TEST_F(OleDbSqlite, StreamWritesReplaceTheValueOnUpdate) {
    Bind(u"pics");
    HACCESSOR h = StreamAccessor(3);
    std::vector<HROW> rows = AllRows();
    ASSERT_EQ(rows.size(), 4u);
    struct {
        DBSTATUS status;
        DBLENGTHPART length;
        ISequentialStream *stream;
    } buf{};
    // The struct must match the offsets 0, 4 and 8 of StreamAccessor: 4 + 4 + 8 = 16. A wider
    // length or added padding would break the build here instead of putting the stream pointer in
    // the wrong place.
    static_assert(sizeof buf == 16);

    // the big row reads back whole, in pieces
    ASSERT_EQ(rowset->GetData(rows[2], h, &buf), S_OK);
    ASSERT_EQ(buf.status, DBSTATUS_S_OK);
    EXPECT_EQ(buf.length, 70000u);
    ASSERT_NE(buf.stream, nullptr);
    std::vector<unsigned char> got(70000 + 10);
    ULONG total = 0, n = 0;
    while (buf.stream->Read(got.data() + total, 20480, &n) == S_OK) total += n;
    // The read that ends the loop may still have delivered bytes. Three full reads make 61440, and
    // the short fourth one adds the last 8560 to reach 70000.
    total += n;
    EXPECT_EQ(total, 70000u);
    EXPECT_EQ(Hex(got.data(), total) + "\n", Sql("SELECT hex(img) FROM pics WHERE id = 9"));
    buf.stream->Release();

    // written in two pieces, kept pending until Update, then one value
    ASSERT_EQ(rowset->GetData(rows[0], h, &buf), S_OK);
    ASSERT_NE(buf.stream, nullptr);
    const unsigned char a[] = {1, 2, 3, 4, 5}, b[] = {0xAB, 0xCD};
    ULONG w = 0;
    EXPECT_EQ(buf.stream->Write(a, sizeof a, &w), S_OK);
    EXPECT_EQ(w, sizeof a);
    EXPECT_EQ(buf.stream->Write(b, sizeof b, &w), S_OK);
    buf.stream->Release();
    // The shell still sees the old bytes even though the stream is written and released: only
    // Update sends them to the file.
    EXPECT_EQ(Sql("SELECT hex(img) FROM pics WHERE id = 3"), "00FF10\n");
    IRowsetUpdate *up = nullptr;
    ASSERT_EQ(rowset->QueryInterface(IID_IRowsetUpdate, reinterpret_cast<void **>(&up)), S_OK);
    DBCOUNTITEM pending = 0;
    // Null row and status pointers ask for the count alone, so no row handles come back that would
    // need releasing.
    EXPECT_EQ(up->GetPendingRows(0, DBPENDINGSTATUS_CHANGED, &pending, nullptr, nullptr), S_OK);
    EXPECT_EQ(pending, 1u);
    // A row count of 0 with no handles means every pending row.
    EXPECT_EQ(up->Update(0, 0, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Sql("SELECT hex(img), typeof(img) FROM pics WHERE id = 3"), "0102030405ABCD|blob\n");
    EXPECT_EQ(up->GetPendingRows(0, DBPENDINGSTATUS_CHANGED, &pending, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(pending, 0u);

    // a null cell has no stream; 24 zero bytes set by value give it one
    buf = {};
    ASSERT_EQ(rowset->GetData(rows[1], h, &buf), S_OK);
    EXPECT_EQ(buf.status, DBSTATUS_S_ISNULL);
    EXPECT_EQ(buf.stream, nullptr);
    IAccessor *acc = nullptr;
    ASSERT_EQ(rowset->QueryInterface(IID_IAccessor, reinterpret_cast<void **>(&acc)), S_OK);
    DBBINDING v{};
    v.iOrdinal = 3;
    // Only the value is bound, so no length travels with it and cbMaxLen gives the size: all 24
    // bytes are stored, zeros included.
    v.dwPart = DBPART_VALUE;
    v.cbMaxLen = 24;
    v.wType = DBTYPE_BYTES;
    HACCESSOR hv = 0;
    ASSERT_EQ(acc->CreateAccessor(DBACCESSOR_ROWDATA, 1, &v, 24, &hv, nullptr), S_OK);
    unsigned char zeros[24] = {};
    EXPECT_EQ(up->SetData(rows[1], hv, zeros), S_OK);
    EXPECT_EQ(up->Update(0, 0, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Sql("SELECT length(img), hex(img) = hex(zeroblob(24)) FROM pics WHERE id = 7"), "24|1\n");
    // The same row handle now shows the new value, with no need to fetch the row again.
    ASSERT_EQ(rowset->GetData(rows[1], h, &buf), S_OK);
    EXPECT_EQ(buf.status, DBSTATUS_S_OK);
    EXPECT_EQ(buf.length, 24u);
    ASSERT_NE(buf.stream, nullptr);
    buf.stream->Release();
    // Undo drops what was set and not sent
    EXPECT_EQ(up->SetData(rows[3], hv, zeros), S_OK);
    EXPECT_EQ(up->Undo(0, 0, nullptr, nullptr, nullptr, nullptr), S_OK);
    // Run after Undo to show that nothing was left to send: row 12 keeps its empty blob, where a
    // surviving change would give length 24.
    EXPECT_EQ(up->Update(0, 0, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Sql("SELECT length(img) FROM pics WHERE id = 12"), "0\n");
    EXPECT_EQ(acc->ReleaseAccessor(hv, nullptr), S_OK);
    acc->Release();
    up->Release();
    Release(rows);
    ReleaseAccessor(h);
}

TEST_F(OleDbSqlite, RowPositionAsksThenTellsAndARefusalKeepsTheRow) {
    LONG count = 0;
    ASSERT_EQ(source->getDataMemberCount(&count), S_OK);
    ASSERT_EQ(count, 2);
    BSTR name = nullptr;
    // Member indexes start at 0, so 1 is the second table and 2 is already out of range.
    ASSERT_EQ(source->getDataMemberName(1, &name), S_OK);
    EXPECT_EQ(std::u16string(name, SysStringLen(name)), u"other");
    SysFreeString(name);
    EXPECT_EQ(source->getDataMemberName(2, &name), E_INVALIDARG);

    // the empty member is the table the property names, and one member has one row position
    ASSERT_EQ(SetString(DBPROPSET_YXSQLITE, YXPROP_SQLITE_DEFAULTTABLE, u"pics"), S_OK);
    Bind(u"");
    Bstr pics(u"pics");
    IUnknown *again = nullptr;
    ASSERT_EQ(source->getDataMember(pics.b, IID_IRowPosition, &again), S_OK);
    // Equal addresses show that the empty name and "pics" lead to one shared object. The second
    // call still added a reference, which is given back next.
    EXPECT_EQ(static_cast<void *>(again), static_cast<void *>(position));
    again->Release();

    // Started at 99 so that the checks below show both outputs were really written; a new row
    // position stands on no row.
    HROW row = 99;
    DBPOSITIONFLAGS flags = 99;
    ASSERT_EQ(position->GetRowPosition(nullptr, &row, &flags), S_OK);
    EXPECT_EQ(row, DB_NULL_HROW);
    EXPECT_EQ(flags, DBPOSITION_NOROW);

    IConnectionPointContainer *cpc = nullptr;
    ASSERT_EQ(position->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc)), S_OK);
    IConnectionPoint *cp = nullptr;
    ASSERT_EQ(cpc->FindConnectionPoint(IID_IRowPositionChange, &cp), S_OK);
    cpc->Release();
    Sink sink;
    DWORD cookie = 0;
    ASSERT_EQ(cp->Advise(&sink, &cookie), S_OK);

    std::vector<HROW> rows = AllRows();
    ASSERT_EQ(position->SetRowPosition(0, rows[1], DBPOSITION_OK), S_OK);
    // An accepted move asks first and reports afterwards, giving exactly these two phases in this
    // order.
    EXPECT_EQ(sink.phases, (std::vector<DBEVENTPHASE>{DBEVENTPHASE_ABOUTTODO, DBEVENTPHASE_DIDEVENT}));
    sink.phases.clear();
    sink.refuse = true;
    EXPECT_EQ(position->SetRowPosition(0, rows[2], DBPOSITION_OK), DB_E_CANCELED);
    // The list was cleared before the refused move, so the single entry shows that no DIDEVENT
    // follows a refusal. Clearing the position asks the sink in the same way and can be refused
    // too.
    EXPECT_EQ(sink.phases, (std::vector<DBEVENTPHASE>{DBEVENTPHASE_ABOUTTODO}));
    EXPECT_EQ(position->ClearRowPosition(), DB_E_CANCELED);
    // the row stays, and the caller gets its own reference to it
    ASSERT_EQ(position->GetRowPosition(nullptr, &row, &flags), S_OK);
    EXPECT_EQ(row, rows[1]);
    EXPECT_EQ(flags, DBPOSITION_OK);
    // Gives back the reference that GetRowPosition added; the one from AllRows is still held in
    // rows.
    EXPECT_EQ(rowset->ReleaseRows(1, &row, nullptr, nullptr, nullptr), S_OK);
    // The sink has to agree again before the position can be cleared, and the clear comes before
    // the rows are released for good.
    sink.refuse = false;
    EXPECT_EQ(position->ClearRowPosition(), S_OK);
    ASSERT_EQ(cp->Unadvise(cookie), S_OK);
    EXPECT_EQ(cp->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    cp->Release();
    // Back to the test's own reference, so Advise and Unadvise balance before the sink leaves the
    // stack.
    EXPECT_EQ(sink.refs, 1u);
    Release(rows);
    // a released handle is no row
    EXPECT_EQ(position->SetRowPosition(0, rows[0], DBPOSITION_OK), DB_E_BADROWHANDLE);
}

TEST_F(OleDbSqlite, SpecificationLeadsToTheDataSourcesProperties) {
    Bind(u"pics");
    // Walks from the rowset to its data source and on to the properties, releasing each interface
    // once the next is in hand. It reads everything afresh on each call, so the second call can
    // see a value set in between.
    auto providerFile = [&]() {
        IRowsetInfo *ri = nullptr;
        EXPECT_EQ(rowset->QueryInterface(IID_IRowsetInfo, reinterpret_cast<void **>(&ri)), S_OK);
        IGetDataSource *gds = nullptr;
        EXPECT_EQ(ri->GetSpecification(IID_IGetDataSource, reinterpret_cast<IUnknown **>(&gds)), S_OK);
        ri->Release();
        IDBProperties *props = nullptr;
        EXPECT_EQ(gds->GetDataSource(IID_IDBProperties, reinterpret_cast<IUnknown **>(&props)), S_OK);
        gds->Release();
        ULONG nsets = 0;
        DBPROPSET *sets = nullptr;
        // Asking with no property sets returns all of them, in memory that the caller must free.
        EXPECT_EQ(props->GetProperties(0, nullptr, &nsets, &sets), S_OK);
        props->Release();
        std::u16string file;
        for (ULONG i = 0; i < nsets; ++i) {
            for (ULONG k = 0; k < sets[i].cProperties; ++k) {
                DBPROP &p = sets[i].rgProperties[k];
                // Property ids are unique only within their set, so the set's GUID is compared
                // along with the id.
                if (sets[i].guidPropertySet == DBPROPSET_DATASOURCEINFO && p.dwPropertyID == DBPROP_PROVIDERFILENAME &&
                    p.vValue.vt == VT_BSTR)
                    file.assign(p.vValue.bstrVal, SysStringLen(p.vValue.bstrVal));
                VariantClear(&p.vValue);
            }
            // Freed from the inside out: the variants first, then the array that holds them, then
            // the sets that point to the arrays.
            CoTaskMemFree(sets[i].rgProperties);
        }
        CoTaskMemFree(sets);
        return file;
    };
    EXPECT_EQ(providerFile(), YX_OLEDBSQLITE_FILENAME);
    ASSERT_EQ(SetString(DBPROPSET_DATASOURCEINFO, DBPROP_PROVIDERFILENAME, u"MSJTOR35.DLL"), S_OK);
    // The value was set on the fixture's source and is read by way of the rowset, so both routes
    // must reach the same data source.
    EXPECT_EQ(providerFile(), u"MSJTOR35.DLL");

    // a property it does not have is said so, beside those it has
    IDBProperties *props = nullptr;
    ASSERT_EQ(source->QueryInterface(IID_IDBProperties, reinterpret_cast<void **>(&props)), S_OK);
    DBPROPID ids[] = {DBPROP_PROVIDERFILENAME, 0x1234};
    DBPROPIDSET want{ids, 2, DBPROPSET_DATASOURCEINFO};
    ULONG nsets = 0;
    DBPROPSET *sets = nullptr;
    // A partial result is a success code: both properties come back in the order asked, each with
    // its own status, and the memory still has to be freed.
    ASSERT_EQ(props->GetProperties(1, &want, &nsets, &sets), DB_S_ERRORSOCCURRED);
    ASSERT_EQ(nsets, 1u);
    ASSERT_EQ(sets[0].cProperties, 2u);
    EXPECT_EQ(sets[0].rgProperties[0].dwStatus, DBPROPSTATUS_OK);
    EXPECT_EQ(sets[0].rgProperties[1].dwStatus, DBPROPSTATUS_NOTSUPPORTED);
    for (ULONG k = 0; k < 2; ++k) VariantClear(&sets[0].rgProperties[k].vValue);
    CoTaskMemFree(sets[0].rgProperties);
    CoTaskMemFree(sets);
    props->Release();
}

TEST_F(OleDbSqlite, BadRequestsGiveTheirStatus) {
    // a second file, a file that is no database, a member that is no table
    EXPECT_EQ(SetString(DBPROPSET_DBINIT, DBPROP_INIT_DATASOURCE, Wide(db)), DB_E_ERRORSOCCURRED);
    DataSource *fresh = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_YxOleDbSqlite, nullptr, CLSCTX_INPROC_SERVER, IID_DataSource,
                               reinterpret_cast<void **>(&fresh)),
              S_OK);
    EXPECT_EQ(SetString(DBPROPSET_DBINIT, DBPROP_INIT_DATASOURCE, Wide(dir + "/junk"), fresh), DB_E_ERRORSOCCURRED);
    EXPECT_EQ(SetString(DBPROPSET_DBINIT, DBPROP_INIT_DATASOURCE, Wide(dir + "/none.db"), fresh), DB_E_ERRORSOCCURRED);
    Bstr pics(u"pics"), nothing(u"nothing");
    IUnknown *u = nullptr;
    // Both file names failed, so the fresh source has no database and any member is unexpected. On
    // the opened source an unknown name is an invalid argument instead.
    EXPECT_EQ(fresh->getDataMember(pics.b, IID_IRowPosition, &u), E_UNEXPECTED);
    fresh->Release();
    EXPECT_EQ(source->getDataMember(nothing.b, IID_IRowPosition, &u), E_INVALIDARG);
    EXPECT_EQ(u, nullptr);

    Bind(u"pics");
    struct Case {
        // The columns of pics run from 0 to 4, so ordinal 5 is the first past the end; 4 is the
        // integer n and 2 the text name. The first case expects status 99, the marker s starts
        // with, because bad flags are turned down without a status for the binding.
        const char *what;
        DBACCESSORFLAGS flags;
        DBORDINAL ordinal;
        DBTYPE type;
        HRESULT hr;
        DBBINDSTATUS status;
    } cases[] = {
        {"passed by reference", DBACCESSOR_PASSBYREF, 3, DBTYPE_BYTES, DB_E_BADACCESSORFLAGS, 99},
        {"past the last column", DBACCESSOR_ROWDATA, 5, DBTYPE_BYTES, DB_E_ERRORSOCCURRED, DBBINDSTATUS_BADORDINAL},
        {"a stream of an integer", DBACCESSOR_ROWDATA, 4, DBTYPE_IUNKNOWN, DB_E_ERRORSOCCURRED,
         DBBINDSTATUS_UNSUPPORTEDCONVERSION},
        {"an integer of a text", DBACCESSOR_ROWDATA, 2, DBTYPE_I8, DB_E_ERRORSOCCURRED,
         DBBINDSTATUS_UNSUPPORTEDCONVERSION},
    };
    IAccessor *acc = nullptr;
    ASSERT_EQ(rowset->QueryInterface(IID_IAccessor, reinterpret_cast<void **>(&acc)), S_OK);
    for (const Case &c : cases) {
        DBBINDING b{};
        b.iOrdinal = c.ordinal;
        b.dwPart = DBPART_VALUE;
        b.cbMaxLen = 8;
        b.wType = c.type;
        // Starts as a non-null value, so the check shows that a failed CreateAccessor resets the
        // handle.
        HACCESSOR h = 77;
        DBBINDSTATUS s = 99;
        EXPECT_EQ(acc->CreateAccessor(c.flags, 1, &b, 8, &h, &s), c.hr) << c.what;
        EXPECT_EQ(s, c.status) << c.what;
        EXPECT_EQ(h, DB_NULL_HACCESSOR) << c.what;
    }
    acc->Release();

    HACCESSOR h = StreamAccessor(3);
    unsigned char buf[16] = {};
    std::vector<HROW> rows = AllRows();
    // Each call has one bad handle and one good one, so the error can only come from the bad one.
    EXPECT_EQ(rowset->GetData(rows[0], h + 100, buf), DB_E_BADACCESSORHANDLE);
    EXPECT_EQ(rowset->GetData(HROW(1000), h, buf), DB_E_BADROWHANDLE);
    // a row deleted behind the rowset's back
    ASSERT_TRUE(Shell("sqlite3 '" + db + "' 'DELETE FROM pics WHERE id = 7'"));
    // The handle itself is still valid and only the row behind it is gone, so the answer differs
    // from that for a bad handle. It also shows that GetData looks at the database when it is
    // called.
    EXPECT_EQ(rowset->GetData(rows[1], h, buf), DB_E_DELETEDROW);
    HROW twice[] = {rows[0], rows[0]};
    DBROWSTATUS st[2];
    // The entries are handled in turn: the first gives up the only reference, so the same handle
    // is invalid by the second. One success and one failure make DB_S_ERRORSOCCURRED.
    EXPECT_EQ(rowset->ReleaseRows(2, twice, nullptr, nullptr, st), DB_S_ERRORSOCCURRED);
    EXPECT_EQ(st[0], DBROWSTATUS_S_OK);
    EXPECT_EQ(st[1], DBROWSTATUS_E_INVALID);
    EXPECT_EQ(rowset->GetData(rows[0], h, buf), DB_E_BADROWHANDLE);
    // rows[0] is left out because it is already released. The deleted row is included, since its
    // handle still holds a reference.
    Release({rows[1], rows[2], rows[3]});
    ReleaseAccessor(h);
}

} // namespace
