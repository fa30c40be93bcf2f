// The smallest OLE DB provider over SQLite: a data source opened on a
// database file whose data members are its tables, a row position object per
// member, and a rowset over the table in rowid order with by-value and stream
// accessors and deferred updates.
#include "oledbsqlite.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts the living Counted objects of every kind; DllCanUnloadNow keeps the module loaded while
// it is above zero.
std::atomic<LONG> g_objects{0};

// UTF-16 to UTF-8. The umlaut U+00E4 becomes C3 A4, and a code unit that is half of no pair is
// encoded by itself in three bytes.
std::string Narrow(const OLECHAR *s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = s[i];
        // A high unit followed by a low one makes one code point, and the low one is consumed with
        // it: D83D DE00 gives 1F600, written as F0 9F 98 80. The bounds test comes first, so the
        // last unit never looks past the end.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}
// The length comes from the string's own prefix, so embedded zeros are kept; a null string reads
// as empty.
std::string Narrow(BSTR b) { return b ? Narrow(b, SysStringLen(b)) : std::string(); }

// UTF-8 to UTF-16, used for the column names, table names and values handed to consumers. Bytes
// that cannot begin a character become U+FFFD one at a time, so the loop advances on every input.
std::u16string Widen(const std::string &s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = s[i];
        uint32_t c;
        size_t n;
        // The top bits of the first byte give the length of the sequence, and its low bits begin
        // the code point.
        if (b < 0x80) c = b, n = 1;
        else if ((b >> 5) == 6) c = b & 0x1F, n = 2;
        else if ((b >> 4) == 14) c = b & 0x0F, n = 3;
        else if ((b >> 3) == 30) c = b & 0x07, n = 4;
        else c = 0xFFFD, n = 1;
        // A sequence cut off by the end of the string becomes one U+FFFD and takes up the
        // remaining bytes, which keeps the next loop inside the string.
        if (i + n > s.size()) c = 0xFFFD, n = s.size() - i;
        // Each further byte adds six bits: E2 82 AC goes from 2 to 82 to 20AC.
        for (size_t k = 1; k < n && c != 0xFFFD; ++k) c = (c << 6) | (s[i + k] & 0x3F);
        i += n;
        if (c >= 0x10000) {
            // Code points above FFFF need two units: ten bits of the value less 10000 go into
            // each.
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

// Writes a name as an SQL identifier, doubling the quotes inside it. Table and column names cannot
// be bound as parameters, so the statements built in this provider pass them through here.
std::string Quote(const std::string &id) {
    std::string q = "\"";
    for (char c : id) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// A reference-counted object: the class answers the interfaces it lists.
template <class T>
class Counted {
public:
    // Construction and destruction keep the module's object count, so a class deriving from this
    // one needs nothing more for unloading.
    Counted() { ++g_objects; }
    virtual ~Counted() { --g_objects; }
    ULONG Add() { return ++m_refs; }
    ULONG Drop() {
        // The new count is copied first, since the object's members are gone once it deletes
        // itself.
        ULONG n = --m_refs;
        if (!n) delete this;
        return n;
    }

private:
    // Starts at 1, the creator's own reference. Code that makes an object therefore asks it for an
    // interface and then releases it: on success the consumer's reference remains, on failure the
    // object goes away.
    std::atomic<ULONG> m_refs{1};
};

// Each COM interface brings its own AddRef and Release; a single pair of overrides in the final
// class serves them all and leads to one counter.
#define YX_COUNTED_UNKNOWN                                                    \
    ULONG AddRef() override { return Add(); }                                 \
    ULONG Release() override { return Drop(); }

// What every object of one data source shares: the database and the settings.
struct Store {
    // Null until the data source path is set. Objects share the store through shared_ptr, so the
    // database closes when the last of them is gone.
    sqlite3 *db = nullptr;
    std::u16string path;
    std::u16string fileName = YX_OLEDBSQLITE_FILENAME;
    std::u16string table;
    // Keyed by table name. A counted entry would form a ring, because each position holds the
    // store in turn, and neither would ever be freed.
    std::map<std::string, IRowPosition *> positions; // not counted: each leaves on its way out
    ~Store() {
        // Closing needs the statements and blob handles to be finished. The open blobs belong to
        // streams, which hold their rowset and through it this store, so they are closed before
        // this runs.
        if (db) sqlite3_close(db);
    }
};

// The type follows from the column's declaration. SQLite lets a single cell hold another storage
// class, so Put compares the two again for the numeric bindings.
struct Column {
    std::string name;
    DBTYPE type;
};

class Rowset;

// The stream over one cell: reads give the value the row read returned;
// writes are gathered and become the cell's pending value.
class CellStream final : public ISequentialStream, Counted<CellStream> {
public:
    // Carries a copy of the value: for pending values, and for cells that are not stored as blobs.
    CellStream(Rowset *rs, size_t row, DBORDINAL col, std::vector<unsigned char> value);
    // over a blob of the table, read where it lies (the handle is the stream's)
    CellStream(Rowset *rs, size_t row, DBORDINAL col, sqlite3_blob *blob);
    ~CellStream() override;
    HRESULT QueryInterface(const IID &riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_ISequentialStream) return E_NOINTERFACE;
        *ppv = static_cast<ISequentialStream *>(this);
        Add();
        return S_OK;
    }
    YX_COUNTED_UNKNOWN
    HRESULT Read(void *pv, ULONG cb, ULONG *pcbRead) override {
        if (pcbRead) *pcbRead = 0;
        if (!pv && cb) return E_POINTER;
        // The two sources differ in where the size and the bytes come from; position and results
        // are handled alike.
        const size_t size = m_blob ? m_blobSize : m_value.size();
        // At or past the end nothing is copied, so the subtraction cannot go below zero.
        size_t n = m_pos < size ? std::min<size_t>(cb, size - m_pos) : 0;
        if (n && m_blob) {
            // SQLite invalidates an open blob when its row changes, so a read may fail midway; the
            // position then stays where it was.
            if (sqlite3_blob_read(m_blob, pv, int(n), int(m_pos)) != SQLITE_OK) return E_FAIL;
        } else if (n) {
            std::memcpy(pv, m_value.data() + m_pos, n);
        }
        m_pos += n;
        if (pcbRead) *pcbRead = ULONG(n);
        // S_FALSE tells of a short read. A 10 byte value read 8 at a time gives 8 with S_OK, then
        // 2 with S_FALSE.
        return n < cb ? S_FALSE : S_OK;
    }
    HRESULT Write(const void *pv, ULONG cb, ULONG *pcbWritten) override;

private:
    // A counted reference, taken in both constructors and dropped in the destructor, so the rowset
    // outlives its streams.
    Rowset *m_rs;
    size_t m_row;
    DBORDINAL m_col;
    std::vector<unsigned char> m_value;
    // Null when the stream carries its value in m_value. Otherwise it is owned here, and
    // m_blobSize is its size at opening.
    sqlite3_blob *m_blob = nullptr;
    size_t m_blobSize = 0;
    size_t m_pos = 0;
    bool m_written = false;
    // Everything written so far. It is apart from the value being read, so reading goes on with
    // the old content after a write.
    std::vector<unsigned char> m_gathered;
};

// The cell's pending value: null, or bytes with the storage class to write.
struct Pending {
    // When set, the other fields do not count.
    bool null = false;
    // The SQLite storage class, which also tells where the value is: integer for SQLITE_INTEGER,
    // real for SQLITE_FLOAT, bytes for text and blobs. ReadCell fills the same structure from the
    // table.
    int kind = SQLITE_BLOB;
    std::vector<unsigned char> bytes;
    sqlite3_int64 integer = 0;
    double real = 0;
};

class Session;

// The list of rowids is taken once at opening and fixes the rows and their order; cell values are
// fetched on each GetData. A row handle is the index in that list plus 1, which leaves 0 for the
// null handle. Rows added to the table later do not appear, and a row deleted meanwhile is
// reported when it is read.
class Rowset final : public IRowset,
                     public IColumnsInfo,
                     public IAccessor,
                     public IRowsetInfo,
                     public IRowsetUpdate,
                     Counted<Rowset> {
public:
    // Members are initialized in the order of their declaration, not of this list. The row counts
    // are sized from m_rowids, so that member must stay declared before m_refs.
    Rowset(std::shared_ptr<Store> store, std::string table, std::vector<Column> cols,
           std::vector<sqlite3_int64> rowids)
        : m_store(std::move(store)), m_table(std::move(table)), m_cols(std::move(cols)), m_rowids(std::move(rowids)),
          m_refs(m_rowids.size(), 0) {}

    static HRESULT Open(const std::shared_ptr<Store> &store, const std::string &table, Rowset **out) {
        *out = nullptr;
        sqlite3_stmt *st = nullptr;
        std::vector<Column> cols;
        if (sqlite3_prepare_v2(store->db, ("PRAGMA table_info(" + Quote(table) + ")").c_str(), -1, &st, nullptr) !=
            SQLITE_OK)
            return E_FAIL;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // SQLite's text pointers hold until the next step or the finalize, so both are copied
            // into the column at once.
            const char *n = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
            const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, 2));
            cols.push_back({n ? n : "", TypeOf(t ? t : "")});
        }
        sqlite3_finalize(st);
        if (cols.empty()) return E_FAIL;
        std::vector<sqlite3_int64> ids;
        // a table without rowids has no row order of its own to follow
        if (sqlite3_prepare_v2(store->db, ("SELECT rowid FROM " + Quote(table) + " ORDER BY rowid").c_str(), -1, &st,
                               nullptr) != SQLITE_OK)
            return E_FAIL;
        // Kept beyond the loop: an end other than SQLITE_DONE means an error partway, and a
        // shortened row list must not pass for the whole table.
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) return E_FAIL;
        *out = new Rowset(store, table, std::move(cols), std::move(ids));
        return S_OK;
    }

    // the type a declared type gives, by SQLite's own affinity rules
    static DBTYPE TypeOf(std::string t) {
        // The order of the tests matters, as in SQLite. VARCHAR(20) is text and an empty
        // declaration is bytes, while FLOATING POINT contains INT and so counts as an integer.
        // Declarations that match nothing, such as REAL or DATE, become R8.
        for (char &c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (t.find("INT") != std::string::npos) return DBTYPE_I8;
        if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos ||
            t.find("TEXT") != std::string::npos)
            return DBTYPE_STR;
        if (t.empty() || t.find("BLOB") != std::string::npos) return DBTYPE_BYTES;
        return DBTYPE_R8;
    }

    HRESULT QueryInterface(const IID &riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // With several base classes each interface has its own address within the object, so every
        // branch casts to the one asked for. IUnknown always comes from the IRowset base, as COM
        // compares that pointer to tell whether two objects are the same.
        if (riid == IID_IUnknown || riid == IID_IRowset) *ppv = static_cast<IRowset *>(this);
        else if (riid == IID_IColumnsInfo) *ppv = static_cast<IColumnsInfo *>(this);
        else if (riid == IID_IAccessor) *ppv = static_cast<IAccessor *>(this);
        else if (riid == IID_IRowsetInfo) *ppv = static_cast<IRowsetInfo *>(this);
        else if (riid == IID_IRowsetChange) *ppv = static_cast<IRowsetChange *>(this);
        else if (riid == IID_IRowsetUpdate) *ppv = static_cast<IRowsetUpdate *>(this);
        else return E_NOINTERFACE;
        Add();
        return S_OK;
    }
    YX_COUNTED_UNKNOWN

    // ---- IRowset
    HRESULT AddRefRows(DBCOUNTITEM cRows, const HROW rghRows[], DBREFCOUNT rgRefCounts[],
                       DBROWSTATUS rgRowStatus[]) override {
        // Both directions share EachRow; the last argument is the change to each row's count.
        return EachRow(cRows, rghRows, rgRefCounts, rgRowStatus, +1);
    }
    HRESULT ReleaseRows(DBCOUNTITEM cRows, const HROW rghRows[], DBROWOPTIONS *, DBREFCOUNT rgRefCounts[],
                        DBROWSTATUS rgRowStatus[]) override {
        return EachRow(cRows, rghRows, rgRefCounts, rgRowStatus, -1);
    }
    HRESULT GetNextRows(HCHAPTER, DBROWOFFSET lRowsOffset, DBROWCOUNT cRows, DBCOUNTITEM *pcRowsObtained,
                        HROW **prghRows) override {
        // Fetching moves a cursor forward. With 10 rows and the cursor at 7, asking for 5 gives
        // the handles 8, 9 and 10, the end-of-rowset status, and a cursor at 10.
        if (!pcRowsObtained || !prghRows) return E_INVALIDARG;
        *pcRowsObtained = 0;
        if (cRows < 0 || lRowsOffset < 0) return E_INVALIDARG; // forward-only
        size_t start = m_next + size_t(lRowsOffset);
        // A skip beyond the last row stops at the end, which also keeps the next subtraction from
        // wrapping.
        if (start > m_rowids.size()) start = m_rowids.size();
        size_t n = std::min<size_t>(size_t(cRows), m_rowids.size() - start);
        // A request for no rows succeeds and leaves the cursor alone, even with an offset.
        if (!cRows) return S_OK;
        if (n == 0) {
            m_next = start;
            return DB_S_ENDOFROWSET;
        }
        HROW *rows = *prghRows;
        // A null array asks for one to be allocated, which the caller frees with CoTaskMemFree;
        // otherwise the caller's own array is filled. A failed allocation returns before any count
        // or the cursor has changed.
        if (!rows) {
            rows = static_cast<HROW *>(CoTaskMemAlloc(n * sizeof(HROW)));
            if (!rows) return E_OUTOFMEMORY;
            *prghRows = rows;
        }
        for (size_t i = 0; i < n; ++i) {
            rows[i] = HROW(start + i + 1);
            // Each handle given out carries one reference, which the caller gives back through
            // ReleaseRows.
            ++m_refs[start + i];
        }
        m_next = start + n;
        *pcRowsObtained = n;
        return n < size_t(cRows) ? DB_S_ENDOFROWSET : S_OK;
    }
    HRESULT RestartPosition(HCHAPTER) override {
        // Only the cursor goes back; handles already given out stay valid, and fetching a row
        // again adds to its count.
        m_next = 0;
        return S_OK;
    }
    HRESULT GetData(HROW hRow, HACCESSOR hAccessor, void *pData) override {
        size_t row;
        if (!Live(hRow, &row)) return DB_E_BADROWHANDLE;
        auto acc = m_accessors.find(hAccessor);
        if (acc == m_accessors.end()) return DB_E_BADACCESSORHANDLE;
        // An accessor without bindings touches no buffer, so a null one is accepted for it.
        if (!pData && !acc->second.bindings.empty()) return E_INVALIDARG;
        bool deleted = false;
        // Indexed by ordinal, with 0 for the bookmark. When several bindings name one column, such
        // as its length and its value, the cell is read once and they all see the same state.
        std::vector<Pending> cells(m_cols.size() + 1);
        std::vector<bool> have(m_cols.size() + 1, false);
        size_t errors = 0;
        for (const DBBINDING &b : acc->second.bindings) {
            // a stream over a stored blob reads it where it lies
            if (!have[b.iOrdinal] && BlobStream(row, b, static_cast<unsigned char *>(pData), &deleted)) continue;
            // BlobStream also answers false for a row that is gone, so this is tested before
            // another read is tried.
            if (deleted) return DB_E_DELETEDROW;
            if (!have[b.iOrdinal]) {
                if (!ReadCell(row, b.iOrdinal, &cells[b.iOrdinal], &deleted)) return deleted ? DB_E_DELETEDROW : E_FAIL;
                have[b.iOrdinal] = true;
            }
            // A binding that cannot be filled puts its reason in its own status part and the
            // others go on. The result then tells whether some or all of them failed.
            if (!Put(row, b, cells[b.iOrdinal], static_cast<unsigned char *>(pData))) ++errors;
        }
        if (!errors) return S_OK;
        return errors == acc->second.bindings.size() ? DB_E_ERRORSOCCURRED : DB_S_ERRORSOCCURRED;
    }

    // ---- IColumnsInfo
    HRESULT GetColumnInfo(DBORDINAL *pcColumns, DBCOLUMNINFO **prgInfo, OLECHAR **ppStringsBuffer) override {
        if (!pcColumns || !prgInfo || !ppStringsBuffer) return E_INVALIDARG;
        *pcColumns = 0;
        *prgInfo = nullptr;
        *ppStringsBuffer = nullptr;
        // One more than the table's columns, for the bookmark at 0. The characters include a
        // terminator per name: id and name need 3 + 5 = 8.
        size_t n = m_cols.size() + 1, chars = 0;
        std::vector<std::u16string> names;
        for (const Column &c : m_cols) {
            names.push_back(Widen(c.name));
            chars += names.back().size() + 1;
        }
        auto *info = static_cast<DBCOLUMNINFO *>(CoTaskMemAlloc(n * sizeof(DBCOLUMNINFO)));
        auto *strings = static_cast<OLECHAR *>(CoTaskMemAlloc(chars * sizeof(OLECHAR)));
        // Freeing a null pointer does nothing, so one path serves whichever allocation failed.
        if (!info || !strings) {
            CoTaskMemFree(info);
            CoTaskMemFree(strings);
            return E_OUTOFMEMORY;
        }
        std::memset(info, 0, n * sizeof(DBCOLUMNINFO));
        // Column 0 is the bookmark. Its value is the rowid, so it is described as a fixed 8 byte
        // integer; it has no name and is not marked writable.
        info[0].iOrdinal = 0;
        info[0].dwFlags = DBCOLUMNFLAGS_ISBOOKMARK | DBCOLUMNFLAGS_ISFIXEDLENGTH;
        info[0].ulColumnSize = 8;
        info[0].wType = DBTYPE_I8;
        info[0].bPrecision = 19;
        info[0].columnid.eKind = DBKIND_GUID_PROPID;
        info[0].columnid.uName.ulPropid = 2; // the bookmark column's standard identifier
        OLECHAR *p = strings;
        for (size_t i = 0; i < m_cols.size(); ++i) {
            DBCOLUMNINFO &c = info[i + 1];
            std::memcpy(p, names[i].c_str(), (names[i].size() + 1) * sizeof(OLECHAR));
            // The names point into the one strings block, so the caller has to keep that block for
            // as long as it uses the column descriptions.
            c.pwszName = p;
            c.iOrdinal = i + 1;
            c.wType = m_cols[i].type;
            bool fixed = c.wType == DBTYPE_I8 || c.wType == DBTYPE_R8;
            c.dwFlags = DBCOLUMNFLAGS_WRITE | DBCOLUMNFLAGS_ISNULLABLE | DBCOLUMNFLAGS_MAYBENULL |
                        (fixed ? DBCOLUMNFLAGS_ISFIXEDLENGTH : DBCOLUMNFLAGS_ISLONG);
            // The size of text and bytes is not known in advance; all bits set stands for no
            // limit.
            c.ulColumnSize = fixed ? 8 : ~DBLENGTH(0);
            // Decimal digits: 19 for a 64-bit integer, 15 for a double. Text and bytes have no
            // precision and get 0xFF.
            c.bPrecision = c.wType == DBTYPE_I8 ? 19 : c.wType == DBTYPE_R8 ? 15 : 0xFF;
            c.bScale = 0xFF;
            c.columnid.eKind = DBKIND_NAME;
            c.columnid.uName.pwszName = p;
            p += names[i].size() + 1;
        }
        *pcColumns = n;
        *prgInfo = info;
        *ppStringsBuffer = strings;
        return S_OK;
    }
    // Finds columns by exact, case-sensitive name. Other kinds of identifier, the bookmark's among
    // them, are left as not found.
    HRESULT MapColumnIDs(DBORDINAL cColumnIDs, const DBID rgColumnIDs[], DBORDINAL rgColumns[]) override {
        if (cColumnIDs && (!rgColumnIDs || !rgColumns)) return E_INVALIDARG;
        size_t found = 0;
        for (DBORDINAL i = 0; i < cColumnIDs; ++i) {
            // Written first, so an entry that is skipped or unmatched holds the invalid ordinal.
            rgColumns[i] = ~DBORDINAL(0);
            const DBID &id = rgColumnIDs[i];
            if (id.eKind != DBKIND_NAME || !id.uName.pwszName) continue;
            const OLECHAR *w = id.uName.pwszName;
            size_t len = 0;
            while (w[len]) ++len;
            std::string name = Narrow(w, len);
            for (size_t c = 0; c < m_cols.size(); ++c)
                if (m_cols[c].name == name) {
                    rgColumns[i] = c + 1;
                    ++found;
                    break;
                }
        }
        // An empty request lands here too, with 0 found of 0 asked.
        if (found == cColumnIDs) return S_OK;
        return found ? DB_S_ERRORSOCCURRED : DB_E_ERRORSOCCURRED;
    }

    // ---- IAccessor
    HRESULT AddRefAccessor(HACCESSOR hAccessor, DBREFCOUNT *pcRefCount) override {
        auto it = m_accessors.find(hAccessor);
        if (it == m_accessors.end()) return DB_E_BADACCESSORHANDLE;
        ++it->second.refs;
        if (pcRefCount) *pcRefCount = it->second.refs;
        return S_OK;
    }
    HRESULT CreateAccessor(DBACCESSORFLAGS dwAccessorFlags, DBCOUNTITEM cBindings, const DBBINDING rgBindings[],
                           DBLENGTH, HACCESSOR *phAccessor, DBBINDSTATUS rgStatus[]) override {
        if (!phAccessor) return E_INVALIDARG;
        *phAccessor = DB_NULL_HACCESSOR;
        if (cBindings && !rgBindings) return E_INVALIDARG;
        if (dwAccessorFlags != DBACCESSOR_ROWDATA) return DB_E_BADACCESSORFLAGS;
        Accessor acc;
        bool bad = false;
        // All the bindings are examined before any refusal, so the caller receives a status for
        // each; a refused set uses up no handle.
        for (DBCOUNTITEM i = 0; i < cBindings; ++i) {
            const DBBINDING &b = rgBindings[i];
            DBBINDSTATUS s = BindStatus(b);
            if (rgStatus) rgStatus[i] = s;
            if (s != DBBINDSTATUS_OK) bad = true;
            acc.bindings.push_back(b);
            // The caller's object description may vanish after the call, so it is copied. The
            // pointers to the copies are set after the loop, because a growing vector moves its
            // elements.
            acc.objects.push_back(b.pObject ? *b.pObject : DBOBJECT{0, IID_IUnknown});
        }
        if (bad) return DB_E_ERRORSOCCURRED;
        // Handles count up from 1 and are not used again, so a released one stays unknown. 0
        // remains the null accessor.
        HACCESSOR h = ++m_lastAccessor;
        for (size_t i = 0; i < acc.bindings.size(); ++i)
            acc.bindings[i].pObject = acc.bindings[i].wType == DBTYPE_IUNKNOWN ? &acc.objects[i] : nullptr;
        auto &kept = m_accessors[h] = std::move(acc);
        // the vector moved with its elements: point the bindings at them again
        for (size_t i = 0; i < kept.bindings.size(); ++i)
            if (kept.bindings[i].pObject) kept.bindings[i].pObject = &kept.objects[i];
        *phAccessor = h;
        return S_OK;
    }
    HRESULT GetBindings(HACCESSOR hAccessor, DBACCESSORFLAGS *pdwAccessorFlags, DBCOUNTITEM *pcBindings,
                        DBBINDING **prgBindings) override {
        if (!pdwAccessorFlags || !pcBindings || !prgBindings) return E_INVALIDARG;
        *pcBindings = 0;
        *prgBindings = nullptr;
        auto it = m_accessors.find(hAccessor);
        if (it == m_accessors.end()) return DB_E_BADACCESSORHANDLE;
        size_t n = it->second.bindings.size();
        // the copies' object descriptions follow the bindings in the same block
        size_t bytes = n * (sizeof(DBBINDING) + sizeof(DBOBJECT));
        // One block holds n bindings and then n object descriptions, so the caller frees both with
        // a single call. An accessor without bindings still gets a block of one byte.
        auto *out = static_cast<DBBINDING *>(CoTaskMemAlloc(bytes ? bytes : 1));
        if (!out) return E_OUTOFMEMORY;
        auto *objs = reinterpret_cast<DBOBJECT *>(out + n);
        for (size_t i = 0; i < n; ++i) {
            out[i] = it->second.bindings[i];
            objs[i] = it->second.objects[i];
            // Each copy must point at the description in its own block; the accessor's may be
            // freed by ReleaseAccessor while the caller still holds the copy.
            if (out[i].pObject) out[i].pObject = &objs[i];
        }
        *pdwAccessorFlags = DBACCESSOR_ROWDATA;
        *pcBindings = n;
        *prgBindings = out;
        return S_OK;
    }
    HRESULT ReleaseAccessor(HACCESSOR hAccessor, DBREFCOUNT *pcRefCount) override {
        auto it = m_accessors.find(hAccessor);
        if (it == m_accessors.end()) return DB_E_BADACCESSORHANDLE;
        // Taken before the erase, after which the entry can no longer be read.
        DBREFCOUNT n = --it->second.refs;
        if (!n) m_accessors.erase(it);
        if (pcRefCount) *pcRefCount = n;
        return S_OK;
    }

    // ---- IRowsetInfo
    HRESULT GetProperties(const ULONG, const DBPROPIDSET *, ULONG *pcPropertySets,
                          DBPROPSET **prgPropertySets) override {
        // Succeeds with no property sets, whatever was asked.
        if (!pcPropertySets || !prgPropertySets) return E_INVALIDARG;
        *pcPropertySets = 0;
        *prgPropertySets = nullptr;
        return S_OK;
    }
    HRESULT GetReferencedRowset(DBORDINAL, const IID &, IUnknown **pp) override {
        if (pp) *pp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetSpecification(const IID &riid, IUnknown **ppSpecification) override;

    // ---- IRowsetChange / IRowsetUpdate (deferred: changes wait for Update)
    HRESULT DeleteRows(HCHAPTER, DBCOUNTITEM, const HROW *, DBROWSTATUS *) override { return E_NOTIMPL; }
    HRESULT InsertRow(HCHAPTER, HACCESSOR, void *, HROW *phRow) override {
        if (phRow) *phRow = DB_NULL_HROW;
        return E_NOTIMPL;
    }
    HRESULT SetData(HROW hRow, HACCESSOR hAccessor, void *pData) override {
        size_t row;
        if (!Live(hRow, &row)) return DB_E_BADROWHANDLE;
        auto acc = m_accessors.find(hAccessor);
        if (acc == m_accessors.end()) return DB_E_BADACCESSORHANDLE;
        if (!pData && !acc->second.bindings.empty()) return E_INVALIDARG;
        auto *base = static_cast<unsigned char *>(pData);
        // The cells are gathered here and handed to m_pending after the last binding has passed,
        // so a refused call leaves the earlier pending values untouched.
        std::vector<std::pair<DBORDINAL, Pending>> cells;
        for (const DBBINDING &b : acc->second.bindings) {
            if (b.iOrdinal == 0) return DB_E_ERRORSOCCURRED; // the bookmark is not written
            Pending p;
            DBSTATUS status = DBSTATUS_S_OK;
            // Parts are copied by memcpy because a consumer may place them at any offset, aligned
            // or not. Without a status part the value is taken as present.
            if (b.dwPart & DBPART_STATUS) std::memcpy(&status, base + b.obStatus, sizeof status);
            if (status == DBSTATUS_S_ISNULL) {
                p.null = true;
            } else if (status != DBSTATUS_S_OK || !(b.dwPart & DBPART_VALUE)) {
                return DB_E_ERRORSOCCURRED;
            } else if (b.wType == DBTYPE_I8) {
                p.kind = SQLITE_INTEGER;
                std::memcpy(&p.integer, base + b.obValue, 8);
            } else if (b.wType == DBTYPE_R8) {
                p.kind = SQLITE_FLOAT;
                std::memcpy(&p.real, base + b.obValue, 8);
            } else if (b.wType == DBTYPE_BYTES || b.wType == DBTYPE_STR) {
                // A bound length counts up to the size of the buffer: 5 given with room for 20
                // takes 5 bytes, 30 takes 20. Without one, text ends at its first zero or at the
                // buffer's end, and bytes fill the whole buffer.
                size_t len = b.cbMaxLen;
                if (b.dwPart & DBPART_LENGTH) {
                    DBLENGTHPART l;
                    std::memcpy(&l, base + b.obLength, sizeof l);
                    len = std::min<size_t>(l, b.cbMaxLen);
                } else if (b.wType == DBTYPE_STR) {
                    len = strnlen(reinterpret_cast<const char *>(base + b.obValue), b.cbMaxLen);
                }
                p.kind = b.wType == DBTYPE_STR ? SQLITE_TEXT : SQLITE_BLOB;
                p.bytes.assign(base + b.obValue, base + b.obValue + len);
            } else {
                return DB_E_ERRORSOCCURRED;
            }
            cells.emplace_back(b.iOrdinal, std::move(p));
        }
        // A cell set twice before Update keeps the later value; other pending cells of the row
        // stay.
        for (auto &c : cells) m_pending[row][c.first] = std::move(c.second);
        return S_OK;
    }
    HRESULT GetOriginalData(HROW, HACCESSOR, void *) override { return E_NOTIMPL; }
    HRESULT GetPendingRows(HCHAPTER, DBPENDINGSTATUS dwRowStatus, DBCOUNTITEM *pcPendingRows, HROW **prgPendingRows,
                           DBPENDINGSTATUS **prgPendingStatus) override {
        if (pcPendingRows) *pcPendingRows = 0;
        if (prgPendingRows) *prgPendingRows = nullptr;
        if (prgPendingStatus) *prgPendingStatus = nullptr;
        // Setting cells is the one kind of change this rowset takes, so a question about any other
        // status finds nothing.
        size_t n = (dwRowStatus & DBPENDINGSTATUS_CHANGED) ? m_pending.size() : 0;
        if (pcPendingRows) *pcPendingRows = n;
        if (!n) return S_FALSE;
        if (prgPendingRows) {
            auto *rows = static_cast<HROW *>(CoTaskMemAlloc(n * sizeof(HROW)));
            if (!rows) return E_OUTOFMEMORY;
            size_t i = 0;
            // the rows handed out are counted: the caller releases them
            for (auto &p : m_pending) {
                // Rows come out in ascending order, that of the map's keys.
                rows[i++] = HROW(p.first + 1);
                ++m_refs[p.first];
            }
            *prgPendingRows = rows;
        }
        if (prgPendingStatus) {
            auto *st = static_cast<DBPENDINGSTATUS *>(CoTaskMemAlloc(n * sizeof(DBPENDINGSTATUS)));
            if (!st) return E_OUTOFMEMORY;
            for (size_t i = 0; i < n; ++i) st[i] = DBPENDINGSTATUS_CHANGED;
            *prgPendingStatus = st;
        }
        return S_OK;
    }
    HRESULT GetRowStatus(HCHAPTER, DBCOUNTITEM cRows, const HROW rghRows[],
                         DBPENDINGSTATUS rgPendingStatus[]) override {
        if (cRows && (!rghRows || !rgPendingStatus)) return E_INVALIDARG;
        size_t bad = 0;
        for (DBCOUNTITEM i = 0; i < cRows; ++i) {
            size_t row;
            if (!Live(rghRows[i], &row)) {
                rgPendingStatus[i] = DBPENDINGSTATUS_INVALIDROW;
                ++bad;
            } else {
                // A row is in the map exactly when it has a cell waiting.
                rgPendingStatus[i] = m_pending.count(row) ? DBPENDINGSTATUS_CHANGED : DBPENDINGSTATUS_UNCHANGED;
            }
        }
        return !bad ? S_OK : bad == cRows ? DB_E_ERRORSOCCURRED : DB_S_ERRORSOCCURRED;
    }
    HRESULT Undo(HCHAPTER, DBCOUNTITEM cRows, const HROW rghRows[], DBCOUNTITEM *pcRowsUndone, HROW **prgRowsUndone,
                 DBROWSTATUS **prgRowStatus) override {
        // Undo and Update choose their rows and report them in the same way; the last argument
        // decides whether the values are written before they are dropped.
        return Transmit(cRows, rghRows, pcRowsUndone, prgRowsUndone, prgRowStatus, false);
    }
    HRESULT Update(HCHAPTER, DBCOUNTITEM cRows, const HROW rghRows[], DBCOUNTITEM *pcRows, HROW **prgRows,
                   DBROWSTATUS **prgRowStatus) override {
        return Transmit(cRows, rghRows, pcRows, prgRows, prgRowStatus, true);
    }

    // a stream's gathered bytes, as the cell's pending value
    void StreamWritten(size_t row, DBORDINAL col, const std::vector<unsigned char> &bytes) {
        Pending p;
        // The subtraction relies on BindStatus, which refuses a stream on the bookmark, so the
        // ordinal is at least 1. The column's declared type decides whether the bytes are stored
        // as text or as a blob.
        p.kind = m_cols[col - 1].type == DBTYPE_STR ? SQLITE_TEXT : SQLITE_BLOB;
        p.bytes = bytes;
        // Replaces what was pending for the cell, so GetData sees the stream's bytes before Update
        // writes them to the table.
        m_pending[row][col] = std::move(p);
    }

private:
    // The object pointers inside the bindings lead into the objects vector of the same accessor,
    // so a plain copy of this structure would still point at the original.
    struct Accessor {
        std::vector<DBBINDING> bindings;
        std::vector<DBOBJECT> objects;
        DBREFCOUNT refs = 1;
    };

    bool Live(HROW h, size_t *row) const {
        // The tests run in this order so that the index is known to be in range before the count
        // is read. A row nobody holds counts as unknown, even though it exists.
        if (h == DB_NULL_HROW || h > m_rowids.size() || !m_refs[h - 1]) return false;
        *row = h - 1;
        return true;
    }

    HRESULT EachRow(DBCOUNTITEM cRows, const HROW rghRows[], DBREFCOUNT rgRefCounts[], DBROWSTATUS rgRowStatus[],
                    int step) {
        if (cRows && !rghRows) return E_INVALIDARG;
        size_t bad = 0;
        for (DBCOUNTITEM i = 0; i < cRows; ++i) {
            size_t row;
            bool ok = Live(rghRows[i], &row);
            // The counts are unsigned, and adding -1 wraps to one less. Live has just shown the
            // count to be at least 1, so it cannot pass below zero; a handle listed twice with one
            // reference left fails the second time.
            if (ok) m_refs[row] += step;
            if (!ok) ++bad;
            if (rgRefCounts) rgRefCounts[i] = ok ? m_refs[row] : 0;
            if (rgRowStatus) rgRowStatus[i] = ok ? DBROWSTATUS_S_OK : DBROWSTATUS_E_INVALID;
        }
        return !bad ? S_OK : bad == cRows ? DB_E_ERRORSOCCURRED : DB_S_ERRORSOCCURRED;
    }

    DBBINDSTATUS BindStatus(const DBBINDING &b) const {
        // Comes first, since the column's type is looked up by this ordinal further down.
        if (b.iOrdinal > m_cols.size()) return DBBINDSTATUS_BADORDINAL;
        // At least one part must be bound, and none besides the three that Put can fill.
        if (!(b.dwPart & (DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS)) ||
            (b.dwPart & ~DBPARTS()))
            return DBBINDSTATUS_BADBINDINFO;
        // Values are copied into the consumer's own buffer, so bindings that want a pointer or
        // memory of the provider's are refused.
        if (b.dwMemOwner != DBMEMOWNER_CLIENTOWNED || (b.wType & DBTYPE_BYREF)) return DBBINDSTATUS_BADBINDINFO;
        DBTYPE col = b.iOrdinal ? m_cols[b.iOrdinal - 1].type : DBTYPE(DBTYPE_I8);
        switch (b.wType) {
        case DBTYPE_BYTES:
        case DBTYPE_STR:
            return DBBINDSTATUS_OK; // every value has bytes and a text form
        case DBTYPE_I8:
        case DBTYPE_R8:
            // Numbers are offered only in the column's declared type; any other form has to be
            // read as text or bytes.
            return col == b.wType ? DBBINDSTATUS_OK : DBBINDSTATUS_UNSUPPORTEDCONVERSION;
        case DBTYPE_IUNKNOWN:
            if (col != DBTYPE_BYTES && col != DBTYPE_STR) return DBBINDSTATUS_UNSUPPORTEDCONVERSION;
            // A binding without an object description is accepted and receives a stream.
            if (b.pObject && b.pObject->iid != IID_ISequentialStream && b.pObject->iid != IID_IUnknown)
                return DBBINDSTATUS_NOINTERFACE;
            return DBBINDSTATUS_OK;
        default:
            return DBBINDSTATUS_UNSUPPORTEDCONVERSION;
        }
    }
    static DBPART DBPARTS() { return DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS; }

    // A stream binding over a cell that holds a stored blob (no pending
    // value): the stream reads the table's blob itself, so the value is not
    // copied first. False (nothing written) for any other cell.
    bool BlobStream(size_t row, const DBBINDING &b, unsigned char *base, bool *deleted) {
        if (b.wType != DBTYPE_IUNKNOWN || !(b.dwPart & DBPART_VALUE) || b.iOrdinal == 0) return false;
        auto pr = m_pending.find(row);
        // A pending value takes precedence over the table's, so the caller goes through ReadCell,
        // which finds it.
        if (pr != m_pending.end() && pr->second.count(b.iOrdinal)) return false;
        sqlite3_stmt *st = nullptr;
        const std::string &col = m_cols[b.iOrdinal - 1].name;
        // Asks for the storage class of this one cell, as a column declared BLOB may also hold
        // text or numbers.
        std::string sql = "SELECT typeof(" + Quote(col) + ") FROM " + Quote(m_table) + " WHERE rowid = ?";
        if (sqlite3_prepare_v2(m_store->db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
        sqlite3_bind_int64(st, 1, m_rowids[row]);
        const int rc = sqlite3_step(st);
        // The text is read only when a row came back, and before the finalize that would end its
        // life. No row at all means that it was deleted after the rowset was opened.
        const bool blob = rc == SQLITE_ROW && std::strcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "blob") == 0;
        *deleted = rc == SQLITE_DONE;
        sqlite3_finalize(st);
        sqlite3_blob *h = nullptr;
        // The zero flag opens the blob for reading; writes go to the pending value. If it cannot
        // be opened, the caller falls back to copying the value.
        if (!blob || sqlite3_blob_open(m_store->db, "main", m_table.c_str(), col.c_str(), m_rowids[row], 0, &h) != SQLITE_OK) {
            if (h) sqlite3_blob_close(h);
            return false;
        }
        const int n = sqlite3_blob_bytes(h);
        // The stream begins with one reference, which passes to the consumer with the pointer
        // placed in the buffer; it must release it.
        ISequentialStream *s = new CellStream(this, row, b.iOrdinal, h);
        std::memcpy(base + b.obValue, &s, sizeof s);
        const DBLENGTHPART l = DBLENGTHPART(n);
        const DBSTATUS status = DBSTATUS_S_OK;
        if (b.dwPart & DBPART_LENGTH) std::memcpy(base + b.obLength, &l, sizeof l);
        if (b.dwPart & DBPART_STATUS) std::memcpy(base + b.obStatus, &status, sizeof status);
        return true;
    }

    // the cell as it is now: its pending value, else the table's
    bool ReadCell(size_t row, DBORDINAL col, Pending *out, bool *deleted) {
        *out = Pending();
        // The bookmark is the stored rowid and needs no query, so it can be read even when the row
        // has since been deleted.
        if (col == 0) {
            out->kind = SQLITE_INTEGER;
            out->integer = m_rowids[row];
            return true;
        }
        auto pr = m_pending.find(row);
        if (pr != m_pending.end()) {
            auto pc = pr->second.find(col);
            if (pc != pr->second.end()) {
                *out = pc->second;
                return true;
            }
        }
        sqlite3_stmt *st = nullptr;
        std::string sql = "SELECT " + Quote(m_cols[col - 1].name) + " FROM " + Quote(m_table) + " WHERE rowid = ?";
        if (sqlite3_prepare_v2(m_store->db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
        // A rowid names at most one row, so a single step is enough.
        sqlite3_bind_int64(st, 1, m_rowids[row]);
        int rc = sqlite3_step(st);
        bool ok = true;
        if (rc == SQLITE_ROW) {
            // The storage class is that of the value found, which may differ from the column's
            // declared type.
            out->kind = sqlite3_column_type(st, 0);
            switch (out->kind) {
            case SQLITE_NULL:
                out->null = true;
                break;
            case SQLITE_INTEGER:
                out->integer = sqlite3_column_int64(st, 0);
                break;
            case SQLITE_FLOAT:
                out->real = sqlite3_column_double(st, 0);
                break;
            default: {
                // The pointer is asked for before the byte count, the order in which SQLite gives
                // a count that matches the form returned.
                const void *p = out->kind == SQLITE_TEXT ? static_cast<const void *>(sqlite3_column_text(st, 0))
                                                         : sqlite3_column_blob(st, 0);
                int n = sqlite3_column_bytes(st, 0);
                // An empty blob comes back as a null pointer; it stays an empty value, told apart
                // from null by its kind.
                if (p && n > 0)
                    out->bytes.assign(static_cast<const unsigned char *>(p), static_cast<const unsigned char *>(p) + n);
            }
            }
        } else {
            // The statement ended without a row, or failed; the flag that is set with it tells a
            // deleted row from an error.
            ok = false;
            *deleted = rc == SQLITE_DONE;
        }
        sqlite3_finalize(st);
        return ok;
    }

    // one binding of a row read into the consumer's buffer: false when its
    // status is an error
    bool Put(size_t row, const DBBINDING &b, const Pending &cell, unsigned char *base) {
        DBSTATUS status = DBSTATUS_S_OK;
        size_t length = 0;
        // A null cell writes no value, so the buffer keeps its content and the consumer has to
        // look at the status.
        if (cell.null) {
            status = DBSTATUS_S_ISNULL;
        } else {
            // A copy, because GetData may use the same cell for further bindings.
            std::vector<unsigned char> bytes = cell.bytes;
            // A number bound as text or bytes is given in its decimal form, so 42 becomes two
            // characters.
            if (cell.kind == SQLITE_INTEGER && b.wType != DBTYPE_I8) {
                std::string t = std::to_string(cell.integer);
                bytes.assign(t.begin(), t.end());
            } else if (cell.kind == SQLITE_FLOAT && b.wType != DBTYPE_R8) {
                char t[32];
                // 17 significant digits are enough to get the same double back; 0.1 therefore
                // reads 0.10000000000000001. The longest result fits the 32 bytes.
                int n = std::snprintf(t, sizeof t, "%.17g", cell.real);
                bytes.assign(t, t + n);
            }
            switch (b.wType) {
            case DBTYPE_I8:
            case DBTYPE_R8:
                // The cell itself must hold the number that is bound: text stored in an integer
                // column gives this error instead of a conversion.
                if ((b.wType == DBTYPE_I8) != (cell.kind == SQLITE_INTEGER) ||
                    (b.wType == DBTYPE_R8 && cell.kind != SQLITE_FLOAT)) {
                    status = DBSTATUS_E_CANTCONVERTVALUE;
                    break;
                }
                length = 8;
                if (b.dwPart & DBPART_VALUE)
                    std::memcpy(base + b.obValue, b.wType == DBTYPE_I8 ? static_cast<const void *>(&cell.integer)
                                                                       : static_cast<const void *>(&cell.real),
                                8);
                break;
            case DBTYPE_BYTES:
            case DBTYPE_STR: {
                length = bytes.size();
                // Text keeps one byte for its terminator. With a buffer of 6, Hello! is stored as
                // Hello and a zero, the status says truncated, and the length still reports 6.
                size_t room = b.wType == DBTYPE_STR ? (b.cbMaxLen ? b.cbMaxLen - 1 : 0) : b.cbMaxLen;
                size_t n = std::min(length, room);
                if (b.dwPart & DBPART_VALUE) {
                    if (n) std::memcpy(base + b.obValue, bytes.data(), n);
                    if (b.wType == DBTYPE_STR && b.cbMaxLen) base[b.obValue + n] = 0;
                    // Truncation is reported when a value was bound; asking for the length alone
                    // is a plain success, which lets a consumer size its buffer first.
                    if (n < length) status = DBSTATUS_S_TRUNCATED;
                }
                break;
            }
            case DBTYPE_IUNKNOWN: {
                // Taken before the bytes are moved into the stream, after which the vector no
                // longer holds them.
                length = bytes.size();
                if (b.dwPart & DBPART_VALUE) {
                    ISequentialStream *s = new CellStream(this, row, b.iOrdinal, std::move(bytes));
                    std::memcpy(base + b.obValue, &s, sizeof s);
                }
                break;
            }
            }
        }
        // Lengths above this are reported as this figure.
        if (length > 0xFFFFFFFFu) length = 0xFFFFFFFFu;
        if (b.dwPart & DBPART_LENGTH) {
            DBLENGTHPART l = DBLENGTHPART(length);
            std::memcpy(base + b.obLength, &l, sizeof l);
        }
        if (b.dwPart & DBPART_STATUS) std::memcpy(base + b.obStatus, &status, sizeof status);
        return status == DBSTATUS_S_OK || status == DBSTATUS_S_ISNULL || status == DBSTATUS_S_TRUNCATED;
    }

    // Update writes the chosen pending rows in one transaction; Undo drops them
    HRESULT Transmit(DBCOUNTITEM cRows, const HROW rghRows[], DBCOUNTITEM *pcRows, HROW **prgRows,
                     DBROWSTATUS **prgRowStatus, bool write) {
        // The results are cleared before anything can fail, so the caller never finds old pointers
        // in them.
        if (pcRows) *pcRows = 0;
        if (prgRows) *prgRows = nullptr;
        if (prgRowStatus) *prgRowStatus = nullptr;
        if (cRows && !rghRows) return E_INVALIDARG;
        std::vector<size_t> rows;
        // A count of zero stands for all pending rows.
        if (!cRows) {
            for (auto &p : m_pending) rows.push_back(p.first);
        } else {
            for (DBCOUNTITEM i = 0; i < cRows; ++i) {
                size_t row;
                // One unknown handle refuses the whole call while nothing has been changed. Rows
                // without pending cells are passed over in silence.
                if (!Live(rghRows[i], &row)) return DB_E_ERRORSOCCURRED;
                if (m_pending.count(row)) rows.push_back(row);
            }
        }
        if (write && !rows.empty()) {
            sqlite3 *db = m_store->db;
            // Takes the write lock at once, so another writer is met here, after the busy timeout,
            // and not halfway through the updates.
            if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return E_FAIL;
            // Once false it is not set back, so a single failed cell takes the whole batch to the
            // rollback below.
            bool ok = true;
            for (size_t row : rows)
                for (auto &c : m_pending[row]) {
                    // Each cell is a statement of its own, as the storage class and the column
                    // vary. The ordinal is at least 1, because SetData refuses the bookmark and
                    // streams cannot be bound to it.
                    std::string sql = "UPDATE " + Quote(m_table) + " SET " + Quote(m_cols[c.first - 1].name) +
                                      " = ? WHERE rowid = ?";
                    sqlite3_stmt *st = nullptr;
                    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
                        ok = false;
                        break;
                    }
                    const Pending &p = c.second;
                    if (p.null) sqlite3_bind_null(st, 1);
                    else if (p.kind == SQLITE_INTEGER) sqlite3_bind_int64(st, 1, p.integer);
                    else if (p.kind == SQLITE_FLOAT) sqlite3_bind_double(st, 1, p.real);
                    else if (p.kind == SQLITE_TEXT)
                        sqlite3_bind_text64(st, 1, reinterpret_cast<const char *>(p.bytes.data()), p.bytes.size(),
                                            SQLITE_TRANSIENT, SQLITE_UTF8);
                    else
                        sqlite3_bind_blob64(st, 1, p.bytes.data(), p.bytes.size(), SQLITE_TRANSIENT);
                    sqlite3_bind_int64(st, 2, m_rowids[row]);
                    if (sqlite3_step(st) != SQLITE_DONE) ok = false;
                    sqlite3_finalize(st);
                    if (!ok) break;
                }
            // A commit may fail as well, and the transaction would then stay open without the
            // rollback.
            if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return E_FAIL; // the changes stay pending
            }
        }
        // For Undo this is the whole work. For Update it follows the commit, so changes are
        // forgotten once they are stored.
        for (size_t row : rows) m_pending.erase(row);
        if (pcRows) *pcRows = rows.size();
        // The rows are listed for a caller that passed a place for them; the handles and the
        // statuses below are separate blocks in the same order, both freed by the caller.
        if (!rows.empty() && prgRows) {
            auto *out = static_cast<HROW *>(CoTaskMemAlloc(rows.size() * sizeof(HROW)));
            if (!out) return E_OUTOFMEMORY;
            for (size_t i = 0; i < rows.size(); ++i) {
                out[i] = HROW(rows[i] + 1);
                ++m_refs[rows[i]]; // the caller releases the rows given back
            }
            *prgRows = out;
        }
        if (!rows.empty() && prgRowStatus) {
            auto *st = static_cast<DBROWSTATUS *>(CoTaskMemAlloc(rows.size() * sizeof(DBROWSTATUS)));
            if (!st) return E_OUTOFMEMORY;
            for (size_t i = 0; i < rows.size(); ++i) st[i] = DBROWSTATUS_S_OK;
            *prgRowStatus = st;
        }
        return S_OK;
    }

public:
    // Keeps the database open for as long as the rowset lives, even when the data source object
    // has been released.
    std::shared_ptr<Store> m_store;

private:
    std::string m_table;
    std::vector<Column> m_cols;
    // Fixed after construction; the position in this list is the row number used throughout the
    // class.
    std::vector<sqlite3_int64> m_rowids;
    // References held on each row, parallel to m_rowids. Zero makes the row's handle invalid until
    // it is fetched again.
    std::vector<ULONG> m_refs;
    // Index of the next row to fetch, from 0 up to the number of rows.
    size_t m_next = 0;
    std::map<HACCESSOR, Accessor> m_accessors;
    HACCESSOR m_lastAccessor = 0;
    // Row index, then column ordinal, then value. A row is entered together with its first cell
    // and removed as a whole, so the presence of a row means that something is waiting.
    std::map<size_t, std::map<DBORDINAL, Pending>> m_pending;
};

CellStream::CellStream(Rowset *rs, size_t row, DBORDINAL col, std::vector<unsigned char> value)
    : m_rs(rs), m_row(row), m_col(col), m_value(std::move(value)) {
    // Without this the consumer could release the rowset while it still holds the stream, and a
    // write would reach a rowset that is gone.
    m_rs->AddRef();
}
CellStream::CellStream(Rowset *rs, size_t row, DBORDINAL col, sqlite3_blob *blob)
    : m_rs(rs), m_row(row), m_col(col), m_blob(blob), m_blobSize(size_t(sqlite3_blob_bytes(blob))) {
    m_rs->AddRef();
}
CellStream::~CellStream() {
    // The blob goes first: releasing the rowset may drop the last hold on the store and close the
    // database, which must have no open blob by then.
    if (m_blob) sqlite3_blob_close(m_blob);
    m_rs->Release();
}
HRESULT CellStream::Write(const void *pv, ULONG cb, ULONG *pcbWritten) {
    if (pcbWritten) *pcbWritten = 0;
    if (!pv && cb) return E_POINTER;
    // the first write starts the value afresh: what is written replaces it
    if (!m_written) m_gathered.clear();
    // Set even when nothing is written, so a first write of 0 bytes gives the cell an empty value.
    m_written = true;
    const auto *p = static_cast<const unsigned char *>(pv);
    m_gathered.insert(m_gathered.end(), p, p + cb);
    // The complete value goes over each time: writing ab and then cd leaves first ab and then abcd
    // pending. There is no closing step, so the cell is up to date after every write.
    m_rs->StreamWritten(m_row, m_col, m_gathered);
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
}

class DataSourceObject;

// What a rowset's specification gives: the way back to its data source.
class Session final : public IGetDataSource, Counted<Session> {
public:
    // Holds the store and not the rowset, so a specification may outlive the rowset that gave it.
    explicit Session(std::shared_ptr<Store> store) : m_store(std::move(store)) {}
    HRESULT QueryInterface(const IID &riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IGetDataSource) return E_NOINTERFACE;
        *ppv = static_cast<IGetDataSource *>(this);
        Add();
        return S_OK;
    }
    YX_COUNTED_UNKNOWN
    HRESULT GetDataSource(const IID &riid, IUnknown **ppDataSource) override;

private:
    std::shared_ptr<Store> m_store;
};

HRESULT Rowset::GetSpecification(const IID &riid, IUnknown **ppSpecification) {
    if (!ppSpecification) return E_INVALIDARG;
    *ppSpecification = nullptr;
    Session *s = new Session(m_store);
    // On success the consumer holds the one reference left after the release; for an interface
    // that is not offered, the release deletes the new object.
    HRESULT hr = s->QueryInterface(riid, reinterpret_cast<void **>(ppSpecification));
    s->Release();
    return hr;
}

// The row position of one data member, with its IRowPositionChange
// connection point.
class RowPositionObject final : public IRowPosition,
                                public IConnectionPointContainer,
                                public IConnectionPoint,
                                Counted<RowPositionObject> {
public:
    // Takes over the caller's reference to the rowset without adding one, and enters itself in the
    // store so that later requests for this member find it.
    RowPositionObject(std::shared_ptr<Store> store, std::string member, Rowset *rowset)
        : m_store(std::move(store)), m_member(std::move(member)), m_rowset(rowset) {
        m_store->positions[m_member] = this;
    }
    ~RowPositionObject() override {
        for (auto &s : m_sinks) s.second->Release();
        // The held row goes back before the rowset is released, as the rowset keeps the row's
        // count. The store is a member and so still exists when the entry is erased.
        if (m_row) m_rowset->ReleaseRows(1, &m_row, nullptr, nullptr, nullptr);
        m_rowset->Release();
        m_store->positions.erase(m_member);
    }
    HRESULT QueryInterface(const IID &riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IRowPosition) *ppv = static_cast<IRowPosition *>(this);
        else if (riid == IID_IConnectionPointContainer) *ppv = static_cast<IConnectionPointContainer *>(this);
        else if (riid == IID_IConnectionPoint) *ppv = static_cast<IConnectionPoint *>(this);
        else return E_NOINTERFACE;
        Add();
        return S_OK;
    }
    YX_COUNTED_UNKNOWN

    // ---- IRowPosition
    HRESULT ClearRowPosition() override { return Move(DB_NULL_HROW, DBPOSITION_NOROW, DBREASON_ROWPOSITION_CLEARED); }
    HRESULT GetRowPosition(HCHAPTER *phChapter, HROW *phRow, DBPOSITIONFLAGS *pdwPositionFlags) override {
        if (!phRow) return E_INVALIDARG;
        if (phChapter) *phChapter = DB_NULL_HCHAPTER;
        *phRow = m_row;
        if (pdwPositionFlags) *pdwPositionFlags = m_flags;
        // the caller owns a reference to the row it is given
        if (m_row) m_rowset->AddRefRows(1, &m_row, nullptr, nullptr);
        return S_OK;
    }
    HRESULT GetRowset(const IID &riid, IUnknown **ppRowset) override {
        if (!ppRowset) return E_INVALIDARG;
        // Hands out the same rowset each time, so handles from one consumer are valid for the
        // others.
        return m_rowset->QueryInterface(riid, reinterpret_cast<void **>(ppRowset));
    }
    HRESULT Initialize(IUnknown *) override { return E_UNEXPECTED; } // made over its rowset already
    HRESULT SetRowPosition(HCHAPTER, HROW hRow, DBPOSITIONFLAGS dwPositionFlags) override {
        // Leaving every row is ClearRowPosition's task; a null handle is refused here.
        if (hRow == DB_NULL_HROW) return E_INVALIDARG;
        DBREFCOUNT n = 0;
        // the row must be one the rowset knows
        if (m_rowset->AddRefRows(1, &hRow, &n, nullptr) != S_OK) return DB_E_BADROWHANDLE;
        // The reference was taken only to test the handle and goes back at once; Move takes its
        // own. The test passes for a row that somebody still holds, so the caller must not release
        // the row before this call.
        m_rowset->ReleaseRows(1, &hRow, nullptr, nullptr, nullptr);
        return Move(hRow, dwPositionFlags, DBREASON_ROWPOSITION_CHANGED);
    }

    // ---- IConnectionPointContainer / IConnectionPoint
    HRESULT EnumConnectionPoints(IEnumConnectionPoints **ppEnum) override {
        if (ppEnum) *ppEnum = nullptr;
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(const IID &riid, IConnectionPoint **ppCP) override {
        if (!ppCP) return E_POINTER;
        *ppCP = nullptr;
        // There is one kind of event, and this object is its own connection point for it.
        if (riid != IID_IRowPositionChange) return CONNECT_E_NOCONNECTION;
        *ppCP = static_cast<IConnectionPoint *>(this);
        Add();
        return S_OK;
    }
    HRESULT GetConnectionInterface(IID *pIID) override {
        if (!pIID) return E_POINTER;
        *pIID = IID_IRowPositionChange;
        return S_OK;
    }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer **ppCPC) override {
        if (!ppCPC) return E_POINTER;
        *ppCPC = static_cast<IConnectionPointContainer *>(this);
        Add();
        return S_OK;
    }
    HRESULT Advise(IUnknown *pUnkSink, DWORD *pdwCookie) override {
        if (!pUnkSink || !pdwCookie) return E_POINTER;
        *pdwCookie = 0;
        IRowPositionChange *sink = nullptr;
        // The reference obtained by this query is the one kept in the list; Unadvise or the
        // destructor releases it.
        if (FAILED(pUnkSink->QueryInterface(IID_IRowPositionChange, reinterpret_cast<void **>(&sink))) || !sink)
            return CONNECT_E_CANNOTCONNECT;
        *pdwCookie = ++m_lastCookie;
        // Cookies count up from 1, so the 0 left by a failed call matches no connection.
        m_sinks.emplace_back(*pdwCookie, sink);
        return S_OK;
    }
    HRESULT Unadvise(DWORD dwCookie) override {
        for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it)
            if (it->first == dwCookie) {
                IRowPositionChange *s = it->second;
                // The entry leaves the list before the release, because releasing may run the
                // sink's own code, which can call back into this object. The pointer is copied
                // first, as the erase ends the iterator.
                m_sinks.erase(it);
                s->Release();
                return S_OK;
            }
        return CONNECT_E_NOCONNECTION;
    }
    HRESULT EnumConnections(IEnumConnections **ppEnum) override {
        if (ppEnum) *ppEnum = nullptr;
        return E_NOTIMPL;
    }

private:
    // ABOUTTODO to every sink (one that fails it refuses the move; those
    // told already hear FAILEDTODO), then the move, then DIDEVENT
    HRESULT Move(HROW hRow, DBPOSITIONFLAGS flags, DBREASON reason) {
        // A sink may connect or disconnect during an event, which would upset a loop over the list
        // itself. The counted copy keeps every sink alive until the move is over.
        std::vector<std::pair<DWORD, IRowPositionChange *>> sinks = m_sinks;
        for (auto &s : sinks) s.second->AddRef();
        HRESULT hr = S_OK;
        size_t told = 0;
        // When a sink refuses, told holds its index, which is also the number that agreed: if the
        // second of three refuses it is 1, and the first alone hears FAILEDTODO.
        for (; told < sinks.size(); ++told)
            if (FAILED(sinks[told].second->OnRowPositionChange(reason, DBEVENTPHASE_ABOUTTODO, FALSE))) {
                hr = DB_E_CANCELED;
                break;
            }
        if (hr == S_OK) {
            // The new row is counted before the old one is released. For a move to the same row,
            // the other order could drop its count to zero and make the handle invalid.
            if (hRow) m_rowset->AddRefRows(1, &hRow, nullptr, nullptr);
            if (m_row) m_rowset->ReleaseRows(1, &m_row, nullptr, nullptr, nullptr);
            m_row = hRow;
            // Without a row the flags are NOROW, whatever was passed.
            m_flags = hRow ? flags : DBPOSITIONFLAGS(DBPOSITION_NOROW);
            for (auto &s : sinks) s.second->OnRowPositionChange(reason, DBEVENTPHASE_DIDEVENT, TRUE);
        } else {
            for (size_t i = 0; i < told; ++i)
                sinks[i].second->OnRowPositionChange(reason, DBEVENTPHASE_FAILEDTODO, TRUE);
        }
        for (auto &s : sinks) s.second->Release();
        return hr;
    }

    std::shared_ptr<Store> m_store;
    std::string m_member;
    Rowset *m_rowset;
    // While it is not null, one reference on the row is held here; Move exchanges it and the
    // destructor gives it back.
    HROW m_row = DB_NULL_HROW;
    DBPOSITIONFLAGS m_flags = DBPOSITION_NOROW;
    std::vector<std::pair<DWORD, IRowPositionChange *>> m_sinks;
    DWORD m_lastCookie = 0;
};

// The length is passed along, so a zero inside the text does not end the string.
BSTR AllocBstr(const std::u16string &s) { return SysAllocStringLen(s.data(), UINT(s.size())); }

// A front for the shared store, with no settings of its own. GetDataSource makes further objects
// over the same store, so a path or table set through one is seen by the others, while the
// listeners belong to each object alone.
class DataSourceObject final : public DataSource, public IDBProperties, Counted<DataSourceObject> {
public:
    explicit DataSourceObject(std::shared_ptr<Store> store) : m_store(std::move(store)) {}
    ~DataSourceObject() override {
        for (DataSourceListener *l : m_listeners) l->Release();
    }
    HRESULT QueryInterface(const IID &riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_DataSource) *ppv = static_cast<DataSource *>(this);
        else if (riid == IID_IDBProperties) *ppv = static_cast<IDBProperties *>(this);
        else return E_NOINTERFACE;
        Add();
        return S_OK;
    }
    YX_COUNTED_UNKNOWN

    // ---- DataSource
    HRESULT getDataMember(DataMember bstrDM, const IID &riid, IUnknown **ppunk) override {
        if (!ppunk) return E_POINTER;
        *ppunk = nullptr;
        // No database is open until the path property has been set.
        if (!m_store->db) return E_UNEXPECTED;
        std::string table = Narrow(bstrDM);
        // An empty member name stands for the default table setting. If that is empty too, the
        // lookup below refuses it.
        if (table.empty()) table = Narrow(m_store->table.data(), m_store->table.size());
        std::vector<std::string> tables = Tables();
        bool known = false;
        // The name must match a listed table exactly, so SQLite's own tables and views cannot be
        // reached as members.
        for (auto &t : tables) known = known || t == table;
        if (!known) return E_INVALIDARG;
        auto it = m_store->positions.find(table);
        IRowPosition *pos = nullptr;
        // While a position for the table is alive it is shared, so all consumers of the member
        // follow one current row. Once the last has released it, the next request opens the table
        // anew.
        if (it != m_store->positions.end()) {
            pos = it->second;
            pos->AddRef();
        } else {
            Rowset *rs = nullptr;
            HRESULT hr = Rowset::Open(m_store, table, &rs);
            if (FAILED(hr)) return hr;
            // The position takes over the reference that Open returned, so the rowset is not
            // released here.
            pos = new RowPositionObject(m_store, table, rs);
        }
        HRESULT hr = pos->QueryInterface(riid, reinterpret_cast<void **>(ppunk));
        pos->Release();
        return hr;
    }
    HRESULT getDataMemberName(LONG lIndex, DataMember *pbstrDM) override {
        if (!pbstrDM) return E_POINTER;
        *pbstrDM = nullptr;
        std::vector<std::string> t = Tables();
        // Indexes start at 0 and follow the list as it is read now; a table created or dropped
        // between two calls can shift them.
        if (lIndex < 0 || size_t(lIndex) >= t.size()) return E_INVALIDARG;
        *pbstrDM = AllocBstr(Widen(t[size_t(lIndex)]));
        return *pbstrDM ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT getDataMemberCount(LONG *plCount) override {
        if (!plCount) return E_POINTER;
        *plCount = LONG(Tables().size());
        return S_OK;
    }
    HRESULT addDataSourceListener(DataSourceListener *pDSL) override {
        if (!pDSL) return E_POINTER;
        // The reference is held until the listener is removed or this object ends. One added twice
        // is kept twice and has to be removed twice.
        pDSL->AddRef();
        m_listeners.push_back(pDSL);
        return S_OK;
    }
    HRESULT removeDataSourceListener(DataSourceListener *pDSL) override {
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
            if (*it == pDSL) {
                m_listeners.erase(it);
                pDSL->Release();
                return S_OK;
            }
        return E_INVALIDARG;
    }

    // ---- IDBProperties
    HRESULT GetProperties(ULONG cPropertyIDSets, const DBPROPIDSET rgPropertyIDSets[], ULONG *pcPropertySets,
                          DBPROPSET **prgPropertySets) override {
        if (!pcPropertySets || !prgPropertySets) return E_INVALIDARG;
        *pcPropertySets = 0;
        *prgPropertySets = nullptr;
        if (cPropertyIDSets && !rgPropertyIDSets) return E_INVALIDARG;
        struct Want {
            GUID set;
            std::vector<DBPROPID> ids;
        };
        std::vector<Want> wants;
        // A request without sets gets the three settings, each in its own property set.
        if (!cPropertyIDSets) {
            wants = {{DBPROPSET_DBINIT, {DBPROP_INIT_DATASOURCE}},
                     {DBPROPSET_DATASOURCEINFO, {DBPROP_PROVIDERFILENAME}},
                     {DBPROPSET_YXSQLITE, {YXPROP_SQLITE_DEFAULTTABLE}}};
        } else {
            for (ULONG i = 0; i < cPropertyIDSets; ++i) {
                const DBPROPIDSET &s = rgPropertyIDSets[i];
                if (s.cPropertyIDs && !s.rgPropertyIDs) return E_INVALIDARG;
                Want w{s.guidPropertySet, {}};
                // A set named without identifiers stands for all its properties. For a set that is
                // not known the list stays empty, and it is returned with no properties.
                if (!s.cPropertyIDs) {
                    if (s.guidPropertySet == DBPROPSET_DBINIT) w.ids = {DBPROP_INIT_DATASOURCE};
                    else if (s.guidPropertySet == DBPROPSET_DATASOURCEINFO) w.ids = {DBPROP_PROVIDERFILENAME};
                    else if (s.guidPropertySet == DBPROPSET_YXSQLITE) w.ids = {YXPROP_SQLITE_DEFAULTTABLE};
                }
                w.ids.insert(w.ids.end(), s.rgPropertyIDs, s.rgPropertyIDs + s.cPropertyIDs);
                wants.push_back(std::move(w));
            }
        }
        auto *sets = static_cast<DBPROPSET *>(CoTaskMemAlloc(wants.size() * sizeof(DBPROPSET)));
        if (!sets) return E_OUTOFMEMORY;
        size_t found = 0, asked = 0;
        for (size_t i = 0; i < wants.size(); ++i) {
            sets[i].guidPropertySet = wants[i].set;
            sets[i].cProperties = ULONG(wants[i].ids.size());
            sets[i].rgProperties = nullptr;
            if (wants[i].ids.empty()) continue;
            auto *props = static_cast<DBPROP *>(CoTaskMemAlloc(wants[i].ids.size() * sizeof(DBPROP)));
            if (!props) {
                // The earlier sets are complete at this point, so their strings are released with
                // them; the current one has no properties yet.
                for (size_t k = 0; k < i; ++k) FreeProps(sets[k]);
                CoTaskMemFree(sets);
                return E_OUTOFMEMORY;
            }
            sets[i].rgProperties = props;
            for (size_t k = 0; k < wants[i].ids.size(); ++k) {
                DBPROP &p = props[k];
                // Zeroed before use, so the status reads as success unless the property turns out
                // to be unsupported.
                std::memset(&p, 0, sizeof p);
                VariantInit(&p.vValue);
                p.dwPropertyID = wants[i].ids[k];
                const std::u16string *v = Value(wants[i].set, p.dwPropertyID);
                ++asked;
                if (v) {
                    p.vValue.vt = VT_BSTR;
                    p.vValue.bstrVal = AllocBstr(*v);
                    ++found;
                } else {
                    // The property still takes its place in the answer, with an empty value, so
                    // the answer lines up with the request.
                    p.dwStatus = DBPROPSTATUS_NOTSUPPORTED;
                }
            }
        }
        *pcPropertySets = ULONG(wants.size());
        *prgPropertySets = sets;
        // The sets have been handed over in every one of these cases, even when no property was
        // found, so the caller frees them either way.
        return found == asked ? S_OK : found ? DB_S_ERRORSOCCURRED : DB_E_ERRORSOCCURRED;
    }
    HRESULT GetPropertyInfo(ULONG, const DBPROPIDSET *, ULONG *pc, DBPROPINFOSET **prg, OLECHAR **ppDesc) override {
        if (pc) *pc = 0;
        if (prg) *prg = nullptr;
        if (ppDesc) *ppDesc = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetProperties(ULONG cPropertySets, DBPROPSET rgPropertySets[]) override {
        if (cPropertySets && !rgPropertySets) return E_INVALIDARG;
        size_t asked = 0, done = 0;
        for (ULONG i = 0; i < cPropertySets; ++i) {
            DBPROPSET &s = rgPropertySets[i];
            if (s.cProperties && !s.rgProperties) return E_INVALIDARG;
            for (ULONG k = 0; k < s.cProperties; ++k) {
                DBPROP &p = s.rgProperties[k];
                ++asked;
                // Each property is judged by itself: a failure is noted in its status and the
                // remaining ones are still set.
                std::u16string *slot = Slot(s.guidPropertySet, p.dwPropertyID);
                if (!slot) {
                    p.dwStatus = DBPROPSTATUS_NOTSUPPORTED;
                    continue;
                }
                if (p.vValue.vt != VT_BSTR) {
                    p.dwStatus = DBPROPSTATUS_BADVALUE;
                    continue;
                }
                // A null string has length 0 and sets the property to empty.
                std::u16string v(p.vValue.bstrVal ? p.vValue.bstrVal : u"", SysStringLen(p.vValue.bstrVal));
                // The address tells whether this is the path. The database is opened before the
                // new text is stored, so a failed opening leaves the setting as it was.
                if (slot == &m_store->path && !Open(v)) {
                    p.dwStatus = DBPROPSTATUS_BADVALUE;
                    continue;
                }
                *slot = v;
                p.dwStatus = DBPROPSTATUS_OK;
                ++done;
            }
        }
        return done == asked ? S_OK : done ? DB_S_ERRORSOCCURRED : DB_E_ERRORSOCCURRED;
    }

private:
    static void FreeProps(DBPROPSET &s) {
        // The values are cleared before the array that holds them; a set without an array is
        // passed over.
        for (ULONG k = 0; k < s.cProperties && s.rgProperties; ++k) VariantClear(&s.rgProperties[k].vValue);
        CoTaskMemFree(s.rgProperties);
    }
    // The one place that ties a property to its setting, for reading and writing alike. The result
    // points into the shared store, and null means that the property is not supported.
    std::u16string *Slot(const GUID &set, DBPROPID id) {
        if (set == DBPROPSET_DBINIT && id == DBPROP_INIT_DATASOURCE) return &m_store->path;
        if (set == DBPROPSET_DATASOURCEINFO && id == DBPROP_PROVIDERFILENAME) return &m_store->fileName;
        if (set == DBPROPSET_YXSQLITE && id == YXPROP_SQLITE_DEFAULTTABLE) return &m_store->table;
        return nullptr;
    }
    const std::u16string *Value(const GUID &set, DBPROPID id) { return Slot(set, id); }

    // the file is opened once; a data source with rowsets keeps its database
    bool Open(const std::u16string &path) {
        // A second path is refused, the same one included, and SetProperties reports it as a bad
        // value.
        if (m_store->db) return false;
        sqlite3 *db = nullptr;
        std::string p = Narrow(path.data(), path.size());
        // Without the create flag a missing file is an error and no empty database appears.
        if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite usually returns a handle even when opening fails, and it has to be closed;
            // closing null does nothing.
            sqlite3_close(db);
            return false;
        }
        // a file that is no database fails here rather than at the first read
        if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
        // A locked database is retried for up to two seconds before a statement fails as busy.
        sqlite3_busy_timeout(db, 2000);
        // Stored after both tests, so a handle in the store means a readable database.
        m_store->db = db;
        return true;
    }

    std::vector<std::string> Tables() const {
        std::vector<std::string> out;
        // Before a file is opened there are no members: the count is 0 and no name or table is
        // found.
        if (!m_store->db) return out;
        sqlite3_stmt *st = nullptr;
        // The underscore matches any character in LIKE, so it is escaped; otherwise a table called
        // sqliteXdata would be hidden along with SQLite's own.
        if (sqlite3_prepare_v2(m_store->db,
                               "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                               "ESCAPE '\\' ORDER BY rowid",
                               -1, &st, nullptr) != SQLITE_OK)
            return out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const char *n = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            out.emplace_back(n ? n : "");
        }
        sqlite3_finalize(st);
        return out;
    }

    std::shared_ptr<Store> m_store;
    // Counted references, released by the destructor when they were not removed before.
    std::vector<DataSourceListener *> m_listeners;
};

HRESULT Session::GetDataSource(const IID &riid, IUnknown **ppDataSource) {
    if (!ppDataSource) return E_INVALIDARG;
    *ppDataSource = nullptr;
    // a view of the same store: the same database and the same settings
    DataSourceObject *ds = new DataSourceObject(m_store);
    HRESULT hr = ds->QueryInterface(riid, reinterpret_cast<void **>(ppDataSource));
    ds->Release();
    return hr;
}

// The single factory is a static object, so its counts are fixed numbers and it is never deleted.
// It does not derive from Counted, and so does not keep the module loaded by merely existing.
class Factory final : public IClassFactory {
public:
    HRESULT QueryInterface(const IID &riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory *>(this);
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown *pUnkOuter, const IID &riid, void **ppvObject) override {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        if (pUnkOuter) return CLASS_E_NOAGGREGATION;
        // Every instance starts with a store of its own and so with its own database; sharing
        // comes about through GetDataSource.
        auto *ds = new DataSourceObject(std::make_shared<Store>());
        HRESULT hr = ds->QueryInterface(riid, ppvObject);
        ds->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        // A client may hold the module without holding any object; each lock needs its unlock for
        // the sum to return to zero.
        m_locks += lock ? 1 : -1;
        return S_OK;
    }
    std::atomic<LONG> m_locks{0};
};
Factory g_factory;

// In this registry script language, NoRemove keeps the CLSID key, which all components share, when
// the server is unregistered. ForceRemove clears the server's own key before it is written again.
const char kScript[] = "HKCR\n"
                       "{\n"
                       "  YxOleDbSqlite.DataSource = s 'Yorvex SQLite OLE DB provider'\n"
                       "  {\n"
                       "    CLSID = s '%CLSID%'\n"
                       "  }\n"
                       "  NoRemove CLSID\n"
                       "  {\n"
                       "    ForceRemove %CLSID% = s 'Yorvex SQLite OLE DB provider'\n"
                       "    {\n"
                       "      ProgID = s 'YxOleDbSqlite.DataSource'\n"
                       "      InprocServer32 = s '%MODULE%'\n"
                       "      {\n"
                       "        val ThreadingModel = s 'Both'\n"
                       "      }\n"
                       "    }\n"
                       "  }\n"
                       "}\n";
const YxComServerClass kClasses[] = {{&CLSID_YxOleDbSqlite, kScript, nullptr}, {nullptr, nullptr, nullptr}};
const YxComServer kServer = {nullptr, kClasses, nullptr, 0, nullptr};

} // namespace

YX_COM_DEFINE_REGISTRATION(kServer)

YX_EXTERN_C YX_EXPORT HRESULT DllGetClassObject(const CLSID &rclsid, const IID &riid, void **ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_YxOleDbSqlite) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}

YX_EXTERN_C YX_EXPORT HRESULT DllCanUnloadNow(void) {
    // Both counts must be zero: the code of living objects is in this module, and a lock asks for
    // it to stay although no object exists.
    return g_objects == 0 && g_factory.m_locks == 0 ? S_OK : S_FALSE;
}
