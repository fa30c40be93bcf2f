// The record set over ODBC (no platform headers here: see dynaset.h).
#include "dynaset.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace yxcom {
namespace {

bool SameName(const std::string &a, const std::string &b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

SQLHSTMT H(void *p) { return static_cast<SQLHSTMT>(p); }

// Text of a column, read in pieces (null: *isNull).
bool ReadText(SQLHSTMT stmt, SQLUSMALLINT col, std::string *out, bool *isNull) {
    out->clear();
    *isNull = false;
    char buf[512];
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(stmt, col, SQL_C_CHAR, buf, sizeof buf, &ind);
        if (rc == SQL_NO_DATA) return true;
        if (!SQL_SUCCEEDED(rc)) return false;
        if (ind == SQL_NULL_DATA) {
            *isNull = true;
            return true;
        }
        // A cut piece fills the buffer with 511 characters and a terminating zero, and the zero
        // must not be appended. A text of 1200 characters takes three calls: ind is 1200, then
        // 689, then 178, and 511, 511 and 178 characters are added.
        const size_t got = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf)) ? sizeof buf - 1
                                                                                           : static_cast<size_t>(ind);
        out->append(buf, got);
        if (rc == SQL_SUCCESS) return true;
    }
}

// A statement, as opposed to a table name: what a record set would run as given.
bool IsStatement(const std::string &sql) {
    // Only the leading letters form the word, so "select*from t" counts as a statement, while a
    // table named Selection gives SELECTION and does not. An empty text is taken for a table name,
    // which TableQuery then refuses.
    size_t i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    if (i < sql.size() && (sql[i] == '{' || sql[i] == '(')) return true;
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    return word == "SELECT" || word == "CALL" || word == "WITH";
}

} // namespace

Dynaset::Dynaset() = default;
Dynaset::~Dynaset() { Close(); }

// Joins the handle's diagnostic records, numbered from 1, one to a line. CheckFetch searches this
// text for "State:" followed by a code, so the two must change together. A null handle gives an
// empty text.
std::string Dynaset::Diagnostics(int type, void *handle) const {
    std::string text;
    SQLCHAR state[6], msg[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    for (SQLSMALLINT i = 1; handle; ++i) {
        const SQLRETURN rc = SQLGetDiagRec(static_cast<SQLSMALLINT>(type), handle, i, state, &native, msg, sizeof msg, &len);
        if (!SQL_SUCCEEDED(rc)) break;
        text += "State:" + std::string(reinterpret_cast<char *>(state), 5) + ",Native:" + std::to_string(native) +
                ",Origin:" + std::string(reinterpret_cast<char *>(msg)) + "\n";
    }
    return text;
}

// SQL_SUCCESS_WITH_INFO passes, but SQL_NO_DATA counts as a failure. An UPDATE or DELETE for which
// the driver answers SQL_NO_DATA, because its WHERE matched no row, therefore throws. Must be
// called before the handle is used again, since the next ODBC call on it replaces its diagnostics.
void Dynaset::Check(short rc, int type, void *handle, const char *what) {
    if (SQL_SUCCEEDED(rc)) return;
    throw DbError(rc, std::string(what) + ": " + Diagnostics(type, handle));
}

void Dynaset::CheckFetch(short rc) {
    if (rc == SQL_SUCCESS_WITH_INFO) {
        // truncated data passes; a row in error does not
        const std::string text = Diagnostics(SQL_HANDLE_STMT, m_stmt);
        if (text.find("State:01004") == std::string::npos && text.find("State:01S01") != std::string::npos)
            throw DbError(1022, "The row could not be fetched: " + text);
        return;
    }
    if (rc == SQL_NO_DATA) return;
    Check(rc, SQL_HANDLE_STMT, m_stmt, "fetch");
}

// A quote character inside the name is doubled: with " as the quote, a"b becomes "a""b". ODBC
// drivers report a single blank when they have no identifier quoting, and the name is then used
// bare.
std::string Dynaset::Quote(const std::string &name) const {
    if (m_quote.empty() || m_quote == " ") return name;
    std::string out = m_quote;
    for (char c : name) {
        out += c;
        if (std::string(1, c) == m_quote) out += c;
    }
    return out + m_quote;
}

void Dynaset::FreeStatement() {
    if (m_stmt) SQLFreeHandle(SQL_HANDLE_STMT, H(m_stmt));
    m_stmt = nullptr;
}

// The order matters: ODBC wants the statement freed before the connection, the connection ended
// before its handle is freed, and the environment last. Handles are nulled, so a second call frees
// nothing twice. The connect string, the SQL text and the field name are kept.
void Dynaset::Close() {
    FreeStatement();
    if (m_dbc) {
        SQLDisconnect(static_cast<SQLHDBC>(m_dbc));
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
    if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    m_dbc = m_env = nullptr;
    m_open = m_canAppend = m_canUpdate = false;
    m_bof = m_eof = true;
    m_deleted = false;
    m_count = 0;
    m_pos = -1;
    m_mode = kNoEdit;
    m_field.clear();
    m_null = true;
    m_dirty = false;
    m_stale = false;
    m_keys.clear();
    m_keyColumns.clear();
}

// Connects, runs the query, works out which table and key the bound column belongs to, and stops
// on the first row. Each handle goes into its member as soon as it exists, so that Close can free
// it if a later step throws.
void Dynaset::Open(const std::string &connect, const std::string &sql, const std::string &field, long options) {
    Close();
    m_connect = connect, m_sql = sql, m_fieldName = field, m_options = options;
    SQLHENV env = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) throw DbError(-1, "no ODBC environment");
    m_env = env;
    // The ODBC version has to be set before a connection is allocated on the environment;
    // otherwise the driver manager refuses the allocation.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = nullptr;
    Check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env, "connection");
    m_dbc = dbc;
    SQLCHAR out[1024];
    SQLSMALLINT outLen = 0;
    try {
        Check(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(const_cast<char *>(connect.c_str())), SQL_NTS, out,
                               sizeof out, &outLen, SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, dbc, "connect");
        char quote[8] = {};
        SQLSMALLINT qlen = 0;
        // Needed before TableQuery, which quotes its identifiers with it.
        if (SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &qlen))) m_quote = quote;
        if (!IsStatement(sql)) TableQuery();
        Execute();
        // the table of the column and the key that finds a row of it again
        char name[256] = {};
        SQLSMALLINT nlen = 0;
        // The base table is the real one behind an alias. Drivers that do not report it are asked
        // for the plain table name. If that is empty too, m_table stays empty and neither append
        // nor update is allowed.
        if (!SQL_SUCCEEDED(SQLColAttribute(H(m_stmt), static_cast<SQLUSMALLINT>(m_column), SQL_DESC_BASE_TABLE_NAME, name,
                                           sizeof name, &nlen, nullptr)) ||
            !name[0])
            SQLColAttribute(H(m_stmt), static_cast<SQLUSMALLINT>(m_column), SQL_DESC_TABLE_NAME, name, sizeof name, &nlen,
                            nullptr);
        m_table = name;
        if (!m_table.empty()) {
            SQLHSTMT keys = nullptr;
            if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &keys))) {
                if (SQL_SUCCEEDED(SQLPrimaryKeys(keys, nullptr, 0, nullptr, 0,
                                                 reinterpret_cast<SQLCHAR *>(const_cast<char *>(m_table.c_str())), SQL_NTS)))
                    while (SQL_SUCCEEDED(SQLFetch(keys))) {
                        std::string k;
                        bool null = false;
                        // Column 4 of the SQLPrimaryKeys result is the key column's name.
                        if (ReadText(keys, 4, &k, &null) && !null) m_keys.push_back(k);
                    }
                SQLFreeHandle(SQL_HANDLE_STMT, keys);
            }
        }
        // the key columns among the statement's columns
        SQLSMALLINT cols = 0;
        SQLNumResultCols(H(m_stmt), &cols);
        // m_keyColumns runs parallel to m_keys and holds 1-based column numbers, with 0 for a key
        // column the statement does not return.
        for (const std::string &k : m_keys) {
            int found = 0;
            for (SQLSMALLINT c = 1; c <= cols && !found; ++c) {
                char cn[256] = {};
                SQLSMALLINT cl = 0;
                SQLColAttribute(H(m_stmt), static_cast<SQLUSMALLINT>(c), SQL_DESC_BASE_COLUMN_NAME, cn, sizeof cn, &cl, nullptr);
                if (!cn[0]) SQLColAttribute(H(m_stmt), static_cast<SQLUSMALLINT>(c), SQL_DESC_NAME, cn, sizeof cn, &cl, nullptr);
                if (SameName(cn, k)) found = c;
            }
            m_keyColumns.push_back(found);
        }
        // Editing and deleting address a row by its whole primary key, so they need a key with
        // every column found. Appending needs only the table, as the INSERT names just the bound
        // column.
        const bool keyed = !m_keys.empty() && std::find(m_keyColumns.begin(), m_keyColumns.end(), 0) == m_keyColumns.end();
        const bool readOnly = (options & kReadOnly) != 0;
        m_canAppend = !readOnly && !m_table.empty();
        m_canUpdate = !readOnly && !(options & kAppendOnly) && keyed;
        m_open = true;
        FetchAt(0);
    } catch (...) {
        Close();
        throw;
    }
}

// The query of a table: its key columns (so the rows can be written back)
// and the bound column, every identifier quoted.
void Dynaset::TableQuery() {
    std::string table = m_sql;
    while (!table.empty() && std::isspace(static_cast<unsigned char>(table.back()))) table.pop_back();
    table.erase(0, table.find_first_not_of(" \t\r\n"));
    if (table.empty()) throw DbError(1001, "No table or statement");
    std::vector<std::string> keys;
    SQLHSTMT st = nullptr;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(m_dbc), &st))) {
        if (SQL_SUCCEEDED(SQLPrimaryKeys(st, nullptr, 0, nullptr, 0,
                                         reinterpret_cast<SQLCHAR *>(const_cast<char *>(table.c_str())), SQL_NTS)))
            while (SQL_SUCCEEDED(SQLFetch(st))) {
                std::string k;
                bool null = false;
                // The bound column is left out here because it is added at the end of the list; a
                // key column of the same name would otherwise be selected twice.
                if (ReadText(st, 4, &k, &null) && !null && !SameName(k, m_fieldName)) keys.push_back(k);
            }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
    }
    // With key Id, field Photo and table Pics, and " as the quote, the text becomes SELECT "Id",
    // "Photo" FROM "Pics". If no key is found, only the bound column is selected.
    std::string sql = "SELECT ";
    for (const std::string &k : keys) sql += Quote(k) + ", ";
    m_sql = sql + Quote(m_fieldName) + " FROM " + Quote(table);
}

// Runs m_sql afresh, finds the bound column and counts the rows. The counting leaves the cursor
// behind the last row and the old row values in the members, so callers must follow with FetchAt.
void Dynaset::Execute() {
    m_stale = false;
    FreeStatement();
    SQLHSTMT stmt = nullptr;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(m_dbc), &stmt), SQL_HANDLE_DBC, m_dbc, "statement");
    // Stored before anything else can fail, so FreeStatement or Close frees it whichever check
    // throws.
    m_stmt = stmt;
    // a scrollable cursor for the moves
    SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0);
    Check(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(m_sql.c_str())), SQL_NTS), SQL_HANDLE_STMT,
          stmt, "statement");
    SQLSMALLINT cols = 0;
    SQLNumResultCols(stmt, &cols);
    m_column = 0;
    for (SQLSMALLINT c = 1; c <= cols && !m_column; ++c) {
        char cn[256] = {};
        SQLSMALLINT cl = 0;
        SQLColAttribute(stmt, static_cast<SQLUSMALLINT>(c), SQL_DESC_NAME, cn, sizeof cn, &cl, nullptr);
        // The first column with the name wins when the statement returns it more than once.
        if (SameName(cn, m_fieldName)) m_column = c;
    }
    if (!m_column) throw DbError(1001, "The statement has no column " + m_fieldName);
    // the number of rows, counted once over the cursor (drivers differ in
    // what they tell of it)
    m_count = 0;
    SQLRETURN rc = SQLFetchScroll(stmt, SQL_FETCH_FIRST, 0);
    for (; SQL_SUCCEEDED(rc); rc = SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0)) ++m_count;
    // The loop should end on SQL_NO_DATA. Another result means the count is incomplete, and
    // CheckFetch turns it into an error.
    if (rc != SQL_NO_DATA) CheckFetch(rc);
}

// Moves to a 0-based position. Rows are 0 to m_count - 1, -1 stands before the first and m_count
// after the last; positions further out are pulled in to these two. An empty set has both m_bof
// and m_eof set and position -1. The edit mode is not touched, so callers reset it themselves.
void Dynaset::FetchAt(long pos) {
    if (m_stale) Execute();
    m_field.clear();
    m_null = true;
    m_dirty = false;
    m_keyValues.clear();
    m_keyNull.clear();
    if (m_count == 0) {
        m_bof = m_eof = true;
        m_pos = -1;
        return;
    }
    if (pos < 0) {
        m_bof = true, m_eof = false, m_pos = -1;
        return;
    }
    if (pos >= m_count) {
        m_eof = true, m_bof = false, m_pos = m_count;
        return;
    }
    // ODBC counts absolute rows from 1, so position 0 asks for row 1.
    const SQLRETURN rc = SQLFetchScroll(H(m_stmt), SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(pos + 1));
    CheckFetch(rc);
    m_bof = m_eof = false;
    m_pos = pos;
    // The cursor may have no such row although the count promised one; that is treated as the end
    // of the set.
    if (rc == SQL_NO_DATA) {
        m_eof = true;
        m_pos = m_count;
        return;
    }
    ReadRow();
}

// Loads the row under the cursor into m_field, m_keyValues and m_keyNull. The key values, held in
// the order of m_keys, are what Update and Delete later use to find the row again.
void Dynaset::ReadRow() {
    // columns in ascending order, as drivers want them
    std::vector<int> order(m_keyColumns.begin(), m_keyColumns.end());
    order.push_back(m_column);
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    m_keyValues.assign(m_keyColumns.size(), std::string());
    m_keyNull.assign(m_keyColumns.size(), true);
    for (int col : order) {
        if (col == m_column) {
            // the long binary value in chunks
            std::vector<uint8_t> buf(65536);
            for (;;) {
                SQLLEN ind = 0;
                const SQLRETURN rc = SQLGetData(H(m_stmt), static_cast<SQLUSMALLINT>(col), SQL_C_BINARY, buf.data(),
                                                static_cast<SQLLEN>(buf.size()), &ind);
                if (rc == SQL_NO_DATA) break;
                if (!SQL_SUCCEEDED(rc)) Check(rc, SQL_HANDLE_STMT, m_stmt, "column");
                // A null leaves m_null true. An empty but present value comes back with ind 0 and
                // clears m_null, so the two stay distinct even though m_field is empty in both.
                if (ind == SQL_NULL_DATA) break;
                m_null = false;
                // Binary pieces carry no terminating zero, so a cut piece fills the whole buffer.
                // A value of 100000 bytes arrives as 65536 and then 34464.
                const size_t got = (ind == SQL_NO_TOTAL || ind > static_cast<SQLLEN>(buf.size())) ? buf.size()
                                                                                                 : static_cast<size_t>(ind);
                m_field.insert(m_field.end(), buf.begin(), buf.begin() + static_cast<long>(got));
                if (rc == SQL_SUCCESS) break;
            }
        }
        for (size_t k = 0; k < m_keyColumns.size(); ++k)
            if (m_keyColumns[k] == col) {
                bool null = false;
                if (!ReadText(H(m_stmt), static_cast<SQLUSMALLINT>(col), &m_keyValues[k], &null))
                    Check(SQL_ERROR, SQL_HANDLE_STMT, m_stmt, "key");
                m_keyNull[k] = null;
            }
    }
}

// fetchType uses ODBC's numbers: 1 next, 2 first, 3 last, 4 prior, 6 relative by rows. A pending
// Edit or AddNew is dropped without being written.
void Dynaset::Move(long rows, int fetchType) {
    if (!m_open) return;
    m_mode = kNoEdit;
    const bool deleted = m_deleted;
    m_deleted = false;
    long to = m_pos;
    switch (fetchType) {
    case 2: to = 0; break;
    case 3: to = m_count - 1; break;
    case 1:
        if (m_eof) throw DbError(1002, "Attempt to move past the end of the record set");
        // After a delete the following row has slid into the deleted one's position, so next stays
        // where it is. With row 3 deleted, next goes to 3 and prior to 2.
        to = deleted ? m_pos : m_pos + 1;
        break;
    case 4:
        if (m_bof) throw DbError(1002, "Attempt to move before the start of the record set");
        to = m_pos - 1;
        break;
    // The same shift for forward steps: with row 3 deleted, +2 goes to 3 + 2 - 1 = 4, while -1
    // goes to 2 unchanged.
    case 6: to = m_pos + rows - (deleted && rows > 0 ? 1 : 0); break;
    default: throw DbError(1000, "Unknown move");
    }
    FetchAt(to);
}

void Dynaset::Requery() {
    if (!m_open) return;
    m_mode = kNoEdit;
    m_deleted = false;
    Execute();
    FetchAt(0);
}

// Only the field buffer is emptied. m_pos stays, so that CancelUpdate and Update can return to the
// record that was current before.
void Dynaset::AddNew() {
    if (!m_open || !m_canAppend) throw DbError(1003, "The record set cannot take new records");
    m_mode = kAddNew;
    m_field.clear();
    m_null = true;
    m_dirty = false;
}

void Dynaset::Edit() {
    if (!m_open || !m_canUpdate) throw DbError(1003, "The record set cannot be updated");
    if (m_bof || m_eof || m_deleted) throw DbError(1004, "No current record");
    // a second edit starts again from the record as stored
    if (m_mode != kNoEdit) FetchAt(m_pos);
    m_mode = kEdit;
    m_dirty = false;
}

void Dynaset::Delete() {
    if (!m_open || !m_canUpdate) throw DbError(1003, "The record set cannot be updated");
    if (m_bof || m_eof || m_deleted) throw DbError(1004, "No current record");
    // m_canUpdate guarantees at least one key column, so the WHERE clause is not left empty. For
    // keys A and B with B null it reads "A" = ? AND "B" IS NULL, since a comparison with null
    // matches no row in SQL.
    std::string sql = "DELETE FROM " + Quote(m_table) + " WHERE ";
    for (size_t k = 0; k < m_keys.size(); ++k)
        sql += (k ? " AND " : "") + Quote(m_keys[k]) + (m_keyNull[k] ? " IS NULL" : " = ?");
    SQLHSTMT st = nullptr;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(m_dbc), &st), SQL_HANDLE_DBC, m_dbc, "statement");
    // Sized once before binding: SQLBindParameter keeps the addresses of these lengths and of the
    // key texts until SQLExecute reads them, so neither may move in between.
    std::vector<SQLLEN> lens(m_keys.size());
    try {
        Check(SQLPrepare(st, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql.c_str())), SQL_NTS), SQL_HANDLE_STMT, st,
              "delete");
        SQLUSMALLINT n = 0;
        for (size_t k = 0; k < m_keys.size(); ++k) {
            if (m_keyNull[k]) continue;
            lens[k] = static_cast<SQLLEN>(m_keyValues[k].size());
            // Null keys have no marker in the text, so n numbers only the bound ones. The + 1
            // keeps the column size above 0 for an empty key.
            Check(SQLBindParameter(st, ++n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, m_keyValues[k].size() + 1, 0,
                                   const_cast<char *>(m_keyValues[k].c_str()), lens[k], &lens[k]),
                  SQL_HANDLE_STMT, st, "delete");
        }
        Check(SQLExecute(st), SQL_HANDLE_STMT, st, "delete");
    } catch (...) {
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        throw;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    m_mode = kNoEdit;
    const long pos = m_pos;
    // The static cursor would still show the deleted row, so the query is run again before the
    // position is read.
    Execute();
    FetchAt(pos);
    // the record is gone: no current record until the next move
    m_field.clear();
    m_null = true;
    m_deleted = true;
    // FetchAt sets the position to -1 when the set has become empty; the deleted row's position is
    // put back for the next move.
    m_pos = pos;
}

// Reads the current position again, which replaces the edited or emptied field with the stored
// one.
void Dynaset::CancelUpdate() {
    if (m_mode == kNoEdit) return;
    m_mode = kNoEdit;
    FetchAt(m_pos);
}

// Writes the pending Edit or AddNew. If a database call fails, the exception leaves before m_mode
// is reset, so the edit is still pending and can be tried again or cancelled.
void Dynaset::Update() {
    if (!m_open) return;
    if (m_mode == kNoEdit) throw DbError(1005, "Update without Edit or AddNew");
    std::string sql;
    if (m_mode == kEdit) {
        sql = "UPDATE " + Quote(m_table) + " SET " + Quote(m_fieldName) + " = ? WHERE ";
        for (size_t k = 0; k < m_keys.size(); ++k)
            sql += (k ? " AND " : "") + Quote(m_keys[k]) + (m_keyNull[k] ? " IS NULL" : " = ?");
    } else {
        sql = "INSERT INTO " + Quote(m_table) + " (" + Quote(m_fieldName) + ") VALUES (?)";
    }
    // An Edit that changed nothing writes nothing. An AddNew without a value does go on, and
    // inserts a null.
    if (m_mode == kEdit && !m_dirty) {
        m_mode = kNoEdit;
        return;
    }
    SQLHSTMT st = nullptr;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(m_dbc), &st), SQL_HANDLE_DBC, m_dbc, "statement");
    std::vector<SQLLEN> lens(m_keys.size() + 1);
    static uint8_t empty = 0;
    try {
        Check(SQLPrepare(st, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql.c_str())), SQL_NTS), SQL_HANDLE_STMT, st,
              "update");
        // The length decides what is stored: SQL_NULL_DATA gives a null, 0 an empty value. For an
        // empty field the binding still gets a valid address and a column size of 1.
        lens[0] = m_null ? SQL_NULL_DATA : static_cast<SQLLEN>(m_field.size());
        Check(SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                               std::max<size_t>(m_field.size(), 1), 0, m_field.empty() ? &empty : m_field.data(),
                               static_cast<SQLLEN>(m_field.size()), &lens[0]),
              SQL_HANDLE_STMT, st, "update");
        SQLUSMALLINT n = 1;
        if (m_mode == kEdit)
            for (size_t k = 0; k < m_keys.size(); ++k) {
                if (m_keyNull[k]) continue;
                // Slot 0 and parameter 1 belong to the field, so key k uses lens[k + 1] and its
                // parameters start at 2.
                lens[k + 1] = static_cast<SQLLEN>(m_keyValues[k].size());
                Check(SQLBindParameter(st, ++n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, m_keyValues[k].size() + 1, 0,
                                       const_cast<char *>(m_keyValues[k].c_str()), lens[k + 1], &lens[k + 1]),
                      SQL_HANDLE_STMT, st, "update");
            }
        Check(SQLExecute(st), SQL_HANDLE_STMT, st, "update");
    } catch (...) {
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        throw;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    const bool added = m_mode == kAddNew;
    m_mode = kNoEdit;
    if (!added) {
        // the row as written stays the current record; the cursor, a
        // snapshot, is run again only when another row is wanted
        m_dirty = false;
        m_stale = true;
        return;
    }
    // The new row shows only after the query has run again. The position goes back to its value
    // before AddNew, not to the new row: in a set that was empty it is -1, and a move to the next
    // row then reaches row 0.
    const long pos = m_pos;
    Execute();
    FetchAt(pos);
}

} // namespace yxcom
