// A record set over the ODBC API that binds one long binary column: opened
// with a connect string and the caller's statement (or a table name, which
// becomes a query of the table's key and the column), moved on a scrollable
// cursor, its column read in chunks and written back by prepared statements
// on the row's key (identifiers quoted, values bound as parameters). Kept
// free of the platform's headers: ODBC's own types would clash with them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace yxcom {

// A database failure: the driver's diagnostics, or one of the record set's
// own codes (1022 a row that could not be fetched, 1000+ misuse).
struct DbError : std::runtime_error {
    DbError(int code, const std::string &text) : std::runtime_error(text), code(code) {}
    int code;
};

class Dynaset {
public:
    enum Options { kNone = 0, kReadOnly = 4, kAppendOnly = 8 };
    enum EditMode { kNoEdit = 0, kEdit = 1, kAddNew = 2 };
    Dynaset();
    ~Dynaset();
    Dynaset(const Dynaset &) = delete;
    Dynaset &operator=(const Dynaset &) = delete;

    // Connects, runs the statement and fetches the first row. Throws DbError.
    // SQL text that does not start with SELECT or CALL (or an ODBC escape)
    // names a table.
    void Open(const std::string &connect, const std::string &sql, const std::string &field, long options);
    void Close();
    bool IsOpen() const { return m_open; }

    // fetch types: 1 next, 2 first, 3 last, 4 prior, 6 relative
    void Move(long rows, int fetchType);
    void Requery();
    void AddNew();
    void Edit();
    void Delete();
    void Update();
    // Drops a pending Edit or AddNew; the current record is read again.
    void CancelUpdate();

    bool CanAppend() const { return m_open && m_canAppend; }
    bool CanUpdate() const { return m_open && m_canUpdate; }
    bool CanScroll() const { return m_open; }
    // a statement run with executeDirect (0x2000) cannot be run again
    bool CanRestart() const { return m_open && !(m_options & 0x2000); }
    bool IsBOF() const { return m_bof; }
    bool IsEOF() const { return m_eof; }
    bool IsDeleted() const { return m_deleted; }
    long RecordCount() const { return m_count; }
    long CurrentRecord() const { return m_pos; }
    int EditMode() const { return m_mode; }
    int LockingMode() const { return m_locking; }
    void SetLockingMode(int mode) { m_locking = mode; }

    // The bound column of the current row (or of the edit buffer).
    const std::vector<uint8_t> &Field() const { return m_field; }
    bool FieldNull() const { return m_null; }
    void SetField(std::vector<uint8_t> data) {
        m_field = std::move(data);
        m_null = false;
        m_dirty = true;
    }
    void SetFieldNull() {
        m_field.clear();
        m_null = true;
        m_dirty = true;
    }

    // Double-quotes (the driver's quote) around an identifier, doubled inside.
    std::string Quote(const std::string &name) const;

private:
    void Execute();
    void TableQuery();
    void FetchAt(long pos);
    void ReadRow();
    void Check(short rc, int type, void *handle, const char *what);
    void CheckFetch(short rc);
    std::string Diagnostics(int type, void *handle) const;
    void FreeStatement();
    void *m_env = nullptr, *m_dbc = nullptr, *m_stmt = nullptr;
    std::string m_connect, m_sql, m_fieldName, m_table, m_quote = "\"";
    std::vector<std::string> m_keys;  // key column names
    std::vector<int> m_keyColumns;    // their result column numbers
    std::vector<std::string> m_keyValues; // of the current row
    std::vector<bool> m_keyNull;
    int m_column = 0;                 // the bound column's number
    bool m_open = false, m_canAppend = false, m_canUpdate = false;
    bool m_bof = true, m_eof = true, m_deleted = false;
    long m_count = 0, m_pos = -1;
    int m_mode = kNoEdit, m_locking = 0;
    long m_options = 0;
    std::vector<uint8_t> m_field;
    bool m_null = true, m_dirty = false;
    bool m_stale = false; // a row was written since the statement ran
};

} // namespace yxcom
