// Binding the control's DataSource to a container's row cursor: a cursor
// over an SQLite table with moves, edit modes and updates that sends the
// seven notifications with their reasons; the image and annotations read
// from a row and written back, checked with the sqlite3 shell, identify and
// Python's struct.
#include "ocx.h"
#include "bindif.h"

#include <gtest/gtest.h>
#include "yxcom_testing.h"
#include "yxplat_testing.h"
#include "variants.h"
#include "ocx_testkit.h"
#include "tests/bound_cases.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace bound_test {

using namespace yxocx;
using namespace ocx_testkit;

namespace {

// Largest difference between bytes at the same index. Unequal or empty inputs give 1000, above the
// 255 two bytes can differ by, so a missing image fails the tolerance check instead of passing as
// identical. The casts to unsigned char matter where char is signed: bytes 0xFA and 0x0A differ by
// 240, but read as signed they would give 16.
int MaxDiff(const std::string &a, const std::string &b) {
    if (a.size() != b.size() || a.empty()) return 1000;
    int d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::abs(int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i]))));
    return d;
}

// The count includes the terminator, so u"img" copies four units. The block is task memory because
// its ownership passes out through the fetched row.
OLECHAR *TaskString(const char16_t *s) {
    const size_t n = std::char_traits<char16_t>::length(s) + 1;
    auto *p = static_cast<OLECHAR *>(CoTaskMemAlloc(n * sizeof(OLECHAR)));
    std::memcpy(p, s, n * sizeof(OLECHAR));
    return p;
}

// The rows of table images (id, name, img) and the cursor's place in them.
struct Table {
    // Borrowed: the fixture opens and closes the connection.
    sqlite3 *db = nullptr;
    // Cached row ids in ascending order. The cursor's position is an index into this vector, so it
    // has to be reloaded after an insert; replacing a blob leaves it valid.
    std::vector<sqlite3_int64> ids;
    void Reload() {
        ids.clear();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT id FROM images ORDER BY id", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
    }
    // Sets *null both for a missing row and for an SQL NULL. A zero-length blob returns the same
    // empty string but leaves *null false. The bytes are copied before the statement is finalized,
    // since SQLite's pointer dies with it.
    std::string Blob(sqlite3_int64 id, bool *null) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT img FROM images WHERE id = ?", -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, id);
        std::string out;
        *null = true;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) {
            *null = false;
            out.assign(static_cast<const char *>(sqlite3_column_blob(st, 0)), static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        }
        sqlite3_finalize(st);
        return out;
    }
    // Writes straight to the table, past the cursor, so tests also use it to change a row without
    // the control being told. An empty string is stored as a zero-length blob, not as NULL.
    void Put(sqlite3_int64 id, const std::string &blob) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "UPDATE images SET img = ? WHERE id = ?", -1, &st, nullptr);
        sqlite3_bind_blob(st, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, id);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    // The id column is an INTEGER PRIMARY KEY and therefore the rowid, so the value returned is
    // the new row's id. It is not in ids until the next Reload.
    sqlite3_int64 Insert() {
        sqlite3_exec(db, "INSERT INTO images(name, img) VALUES ('new', NULL)", nullptr, nullptr, nullptr);
        return sqlite3_last_insert_rowid(db);
    }
};

// The column-information cursor: one row per column (its identifier, its name).
class ColumnsCursor final : public ICursor {
public:
    HRESULT QueryInterface(const IID &iid, void **pp) override {
        if (iid != IID_IUnknown && iid != IID_ICursor) return *pp = nullptr, E_NOINTERFACE;
        *pp = static_cast<ICursor *>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    // The count starts at 1, so the reference made by new is the one handed to the caller of
    // RowCursor::GetColumnsCursor, without a further AddRef.
    ULONG Release() override {
        const ULONG n = --m_refs;
        if (!n) delete this;
        return n;
    }
    HRESULT GetColumnsCursor(const IID &, IUnknown **, ULONG *) override { return E_NOTIMPL; }
    // Has to come before GetNextRows, which takes the stride between rows from rowLength and the
    // place of each value from the bindings copied here.
    HRESULT SetBindings(ULONG count, CursorColumnBinding *b, ULONG rowLength, DWORD) override {
        m_bind.assign(b, b + count);
        m_rowLength = rowLength;
        return S_OK;
    }
    HRESULT GetBindings(ULONG *, CursorColumnBinding **, ULONG *) override { return E_NOTIMPL; }
    // Keeps no position: each call starts again at the first column and ignores the offset. A
    // request for 10 rows returns 3 with S_FALSE, a request for 3 returns 3 with S_OK.
    HRESULT GetNextRows(LARGE_INTEGER, CursorFetchRows *f) override {
        static const char16_t *const names[] = {u"id", u"name", u"img"};
        const ULONG n = std::min<ULONG>(f->rowsRequested, 3);
        // One block for the rows; each name in it is a task allocation of its own, so whoever
        // receives the rows has to free the names as well as the block.
        auto *rows = static_cast<BYTE *>(CoTaskMemAlloc(size_t(m_rowLength) * n));
        std::memset(rows, 0, size_t(m_rowLength) * n);
        for (ULONG i = 0; i < n; ++i) {
            BYTE *row = rows + size_t(i) * m_rowLength;
            for (const CursorColumnBinding &b : m_bind) {
                // The identifier column is filled with a whole CursorColumnId, any other binding
                // with a bare string pointer. Both go in by memcpy, because the offsets are the
                // caller's choice and need not be aligned.
                if (b.column.number == kInfoColumnId) {
                    CursorColumnId id{};
                    id.kind = kColName;
                    id.name = TaskString(names[i]);
                    std::memcpy(row + b.dataOffset, &id, sizeof id);
                } else {
                    OLECHAR *name = TaskString(names[i]);
                    std::memcpy(row + b.dataOffset, &name, sizeof name);
                }
                // No flag set: the value is present, unlike the kInfoNull a row without an image
                // reports.
                const LONG info = 0;
                std::memcpy(row + b.infoOffset, &info, sizeof info);
            }
        }
        f->data = rows;
        f->varData = nullptr;
        f->rowsReturned = n;
        return n < f->rowsRequested ? S_FALSE : S_OK;
    }
    HRESULT Requery() override { return S_OK; }

private:
    ULONG m_refs = 1, m_rowLength = 0;
    std::vector<CursorColumnBinding> m_bind;
};

class RowCursor;

// What the control was told, in order: the notification's name and reasons.
struct Told {
    // One entry per connected sink, not per notification: with two controls advised, a single Tell
    // adds two entries.
    std::string what;
    std::vector<DWORD> reasons;
    HRESULT answer;
};

// Plays the container's row set. The control reads through Move and GetInterface and writes
// through BeginUpdate, SetColumn and Update, while the test drives it with MoveTo and AddNew.
// Table and position are pointers shared with the fixture and with clones, so a move is seen by
// all of them; edit mode, pending bytes and counters belong to each object.
class RowCursor final : public ICursorMove, public ICursorUpdateARow, public IEntryID, public YxComPointContainer {
public:
    // Only the original registers its connection point, so the control has to advise on the
    // original to be reached by Tell.
    RowCursor(Table *t, size_t *pos, bool clone) : m_table(t), m_pos(pos), m_point(this, IID_INotifyDBEvents) {
        if (!clone) SetPoints({&m_point});
    }
    HRESULT QueryInterface(const IID &iid, void **pp) override {
        // IUnknown is answered through the same base as ICursorMove, because COM compares IUnknown
        // pointers for identity and the other bases sit at different addresses.
        if (iid == IID_IUnknown || iid == IID_ICursor || iid == IID_ICursorMove) *pp = static_cast<ICursorMove *>(this);
        else if (iid == IID_ICursorUpdateARow) *pp = static_cast<ICursorUpdateARow *>(this);
        else if (iid == IID_IEntryID) *pp = static_cast<IEntryID *>(this);
        else if (iid == IID_IConnectionPointContainer) *pp = static_cast<IConnectionPointContainer *>(this);
        else return *pp = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG n = --m_refs;
        if (!n) delete this;
        return n;
    }
    // ICursor, ICursorMove
    HRESULT GetColumnsCursor(const IID &, IUnknown **c, ULONG *rows) override {
        *c = static_cast<ICursor *>(new ColumnsCursor);
        *rows = 3;
        return S_OK;
    }
    // Accepts exactly one binding, column img as a blob. The offsets stored here decide where Move
    // places the value and its info word.
    HRESULT SetBindings(ULONG count, CursorColumnBinding *b, ULONG rowLength, DWORD) override {
        if (count != 1 || b->column.kind != kColName || std::u16string(b->column.name) != u"img" || b->dataType != kTypeBlob)
            return E_INVALIDARG;
        m_bind = *b;
        m_rowLength = rowLength;
        return S_OK;
    }
    HRESULT GetBindings(ULONG *, CursorColumnBinding **, ULONG *) override { return E_NOTIMPL; }
    HRESULT GetNextRows(LARGE_INTEGER, CursorFetchRows *) override { return E_NOTIMPL; }
    HRESULT Requery() override { return S_OK; }
    // Despite its name this fetches the current row and moves nothing: only the current bookmark
    // with offset 0 is accepted. The position changes in MoveTo and AddNew alone.
    HRESULT Move(ULONG size, void *bookmark, LARGE_INTEGER offset, CursorFetchRows *f) override {
        if (size != 1 || *static_cast<BYTE *>(bookmark) != kBookmarkCurrent || offset.QuadPart != 0) return E_INVALIDARG;
        // Also covers an empty table: no row is returned, and the data pointers are left
        // untouched.
        if (*m_pos >= m_table->ids.size()) return f->rowsReturned = 0, S_FALSE;
        // the value is the row's entry identifier: its id
        auto *row = static_cast<BYTE *>(CoTaskMemAlloc(m_rowLength));
        // The blob in the row points into this second block, which is returned as varData, so the
        // caller must keep it until the identifier has been used and then free both blocks.
        auto *entry = static_cast<sqlite3_int64 *>(CoTaskMemAlloc(sizeof(sqlite3_int64)));
        std::memset(row, 0, m_rowLength);
        *entry = m_table->ids[*m_pos];
        bool null = false;
        // Read only for the null flag; the image bytes themselves are fetched later through
        // GetInterface with the id.
        m_table->Blob(*entry, &null);
        CursorBlob value{sizeof *entry, reinterpret_cast<BYTE *>(entry)};
        const LONG info = null ? kInfoNull : 0;
        std::memcpy(row + m_bind.dataOffset, &value, sizeof value);
        std::memcpy(row + m_bind.infoOffset, &info, sizeof info);
        f->data = row;
        f->varData = entry;
        f->rowsReturned = 1;
        return S_OK;
    }
    HRESULT GetBookmark(CursorColumnId *, ULONG, ULONG *, void *) override { return E_NOTIMPL; }
    HRESULT Clone(DWORD, const IID &, IUnknown **c) override {
        *c = static_cast<ICursorMove *>(new RowCursor(m_table, m_pos, true));
        // Counted on the object that was cloned. The clone starts with one reference, which goes
        // to the caller.
        ++clones;
        return S_OK;
    }
    // ICursorUpdateARow
    HRESULT BeginUpdate(DWORD action) override {
        // The one supported action is 1. The edit mode then stays at kEditUpdate until Update or
        // Cancel sets it back.
        if (action != 1) return E_INVALIDARG;
        mode = kEditUpdate;
        return S_OK;
    }
    // Only stores the bytes in pending; the table is untouched until Update, so Cancel can still
    // drop them. With refuseSet the call fails before anything is stored, which is how a test
    // provokes a failed write.
    HRESULT SetColumn(CursorColumnId *column, CursorBindParams *p) override {
        if (refuseSet) return E_FAIL;
        if (column->kind != kColName || std::u16string(column->name) != u"img" || p->dataType != kTypeBlob)
            return E_INVALIDARG;
        const auto *v = static_cast<const CursorBlob *>(p->data);
        pending.assign(reinterpret_cast<const char *>(v->data), v->size);
        havePending = true;
        return S_OK;
    }
    HRESULT GetColumn(CursorColumnId *, CursorBindParams *, ULONG *) override { return E_NOTIMPL; }
    HRESULT GetEditMode(DWORD *m) override {
        *m = mode;
        return S_OK;
    }
    // Writes to the row at the current position, so the control has to save before the position
    // changes. The counter also rises when nothing was pending, so a test expecting 0 proves that
    // Update was not called at all.
    HRESULT Update(CursorColumnId *, ULONG *, void **) override {
        if (havePending && *m_pos < m_table->ids.size()) m_table->Put(m_table->ids[*m_pos], pending);
        havePending = false;
        mode = kEditNone;
        ++updates;
        return S_OK;
    }
    HRESULT Cancel() override {
        mode = kEditNone;
        havePending = false;
        return S_OK;
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    // IEntryID: the row's value as a stream
    HRESULT GetInterface(ULONG size, void *entry, DWORD, const IID &iid, IUnknown **obj) override {
        *obj = nullptr;
        // The entry must be the 8-byte id that Move handed out. It is copied out with memcpy, as
        // the caller's buffer may be unaligned.
        if (size != sizeof(sqlite3_int64) || iid != IID_IStream) return E_INVALIDARG;
        sqlite3_int64 id = 0;
        std::memcpy(&id, entry, sizeof id);
        bool null = false;
        const std::string blob = m_table->Blob(id, &null);
        // At least one byte is allocated: a movable block of size 0 is created discarded, and
        // GlobalLock would return null for it.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::max<size_t>(blob.size(), 1));
        std::memcpy(GlobalLock(h), blob.data(), blob.size());
        GlobalUnlock(h);
        IStream *s = nullptr;
        // TRUE hands the block to the stream, which frees it on its last release.
        if (CreateStreamOnHGlobal(h, TRUE, &s) != S_OK) return E_FAIL;
        ULARGE_INTEGER n;
        n.QuadPart = blob.size();
        // A stream on a global block takes its length from the block, which can be larger than
        // requested. Setting it makes the stream end where the blob ends: an empty value has a
        // 1-byte block but a 0-byte stream.
        s->SetSize(n);
        *obj = s;
        return S_OK;
    }

    // The container's side: each step goes through the seven notifications.
    HRESULT Tell(const char *what, DWORD event, std::vector<DWORD> reasons) {
        // Sends one notification to each connected sink and records the answers. Each reason gets
        // two empty arguments. Without a sink the result is S_OK and nothing is recorded.
        std::vector<CursorNotifyReason> r(reasons.size());
        for (size_t i = 0; i < r.size(); ++i) {
            r[i].reason = reasons[i];
            VariantInit(&r[i].arg1);
            VariantInit(&r[i].arg2);
        }
        HRESULT result = S_OK;
        IEnumConnections *e = nullptr;
        if (m_point.EnumConnections(&e) != S_OK) return E_FAIL;
        CONNECTDATA cd{};
        ULONG got = 0;
        while (e->Next(1, &cd, &got) == S_OK && got) {
            INotifyDBEvents *n = nullptr;
            // The enumerator hands out a counted pointer, so both that reference and the queried
            // one are released in each round; a leftover would keep the control alive after its
            // host closes.
            if (cd.pUnk->QueryInterface(IID_INotifyDBEvents, reinterpret_cast<void **>(&n)) == S_OK) {
                const std::string w = what;
                // Stays E_FAIL for a name that matches none below, so a misspelt notification
                // shows up as a failure.
                HRESULT hr = E_FAIL;
                const ULONG c = static_cast<ULONG>(r.size());
                if (w == "OKToDo") hr = n->OKToDo(event, c, r.data());
                else if (w == "Cancelled") hr = n->Cancelled(event, c, r.data());
                else if (w == "SyncBefore") hr = n->SyncBefore(event, c, r.data());
                else if (w == "AboutToDo") hr = n->AboutToDo(event, c, r.data());
                else if (w == "FailedToDo") hr = n->FailedToDo(event, c, r.data(), E_FAIL);
                else if (w == "SyncAfter") hr = n->SyncAfter(event, c, r.data());
                else if (w == "DidEvent") hr = n->DidEvent(event, c, r.data());
                told.push_back({w, reasons, hr});
                // A refusal does not stop the loop: the remaining sinks are still told, and the
                // last answer other than S_OK is returned.
                if (hr != S_OK) result = hr;
                n->Release();
            }
            cd.pUnk->Release();
        }
        e->Release();
        return result;
    }
    // A move to another row, as the container does it (answer of the save).
    HRESULT MoveTo(size_t pos, DWORD reason = 10) {
        // The answer to OKToDo is not looked at. SyncBefore is where the control writes its
        // change, while the position still names the row being left. If SyncBefore or AboutToDo
        // fails, FailedToDo is sent and the position stays, so the same move can be tried again.
        // The save's error is returned in preference to that of AboutToDo.
        Tell("OKToDo", kEventRowChanged, {reason});
        const HRESULT saved = Tell("SyncBefore", kEventRowChanged, {reason});
        const HRESULT about = Tell("AboutToDo", kEventRowChanged, {reason});
        if (saved != S_OK || about != S_OK) {
            Tell("FailedToDo", kEventRowChanged, {reason});
            return saved != S_OK ? saved : about;
        }
        *m_pos = pos;
        // The position is already the new one here, so a control that fetches the current row
        // during these two calls gets the row moved to.
        Tell("SyncAfter", kEventRowChanged, {reason});
        Tell("DidEvent", kEventRowChanged, {reason});
        return S_OK;
    }
    // Unlike MoveTo, this goes on after a failed save and only reports it in the return value.
    HRESULT AddNew() {
        Tell("OKToDo", kEventRowChanged, {kReasonAddNew});
        const HRESULT saved = Tell("SyncBefore", kEventRowChanged, {kReasonAddNew});
        Tell("AboutToDo", kEventRowChanged, {kReasonAddNew});
        m_table->Insert();
        // The reload has to precede the new position. SQLite gives the row the largest id plus
        // one, so it sorts last: with ids 1, 2, 3 the new id is 4 at index 3.
        m_table->Reload();
        *m_pos = m_table->ids.size() - 1;
        Tell("SyncAfter", kEventRowChanged, {kReasonAddNew});
        Tell("DidEvent", kEventRowChanged, {kReasonAddNew});
        return saved;
    }

    // Public so that a test can reset or inspect the state an edit left behind.
    DWORD mode = kEditNone;
    bool refuseSet = false, havePending = false;
    std::string pending;
    int clones = 0, updates = 0;
    std::vector<Told> told;

private:
    // Private, so the object cannot live on the stack or be deleted directly; Release is the only
    // way to end it.
    ~RowCursor() { m_point.UnadviseAll(); }
    Table *m_table;
    // Points to the fixture's pos, which therefore has to outlive the cursor and its clones.
    size_t *m_pos;
    YxComConnectionPoint m_point;
    CursorColumnBinding m_bind{};
    ULONG m_rowLength = 0;
    ULONG m_refs = 1;
};

// The container's binding site: the cursor for DataSource.
class BindingSite final : public IBoundObjectSite {
public:
    // Keeps the pointer without a reference of its own; the fixture's reference keeps the cursor
    // alive while controls ask for it.
    explicit BindingSite(ICursor *c) : m_cursor(c) {}
    HRESULT QueryInterface(const IID &iid, void **pp) override {
        if (iid != IID_IUnknown && iid != IID_IBoundObjectSite) return *pp = nullptr, E_NOINTERFACE;
        *pp = static_cast<IBoundObjectSite *>(this);
        AddRef();
        return S_OK;
    }
    // The count decides nothing about the lifetime: the fixture's unique_ptr owns the site, so
    // hosts have to be destroyed before it is reset.
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return --m_refs; } // lives on the test's stack
    // The control's way to the cursor, answered for DataSource alone. The reference added here
    // belongs to the caller.
    HRESULT GetCursor(DISPID dispid, ICursor **c, void **) override {
        if (dispid != kDispidDataSource) return E_INVALIDARG;
        *c = m_cursor;
        m_cursor->AddRef();
        return S_OK;
    }

private:
    ICursor *m_cursor;
    ULONG m_refs = 1;
};


// Gives each test its own directory, database, cursor and hosted control. The control is created
// unbound with the cursor on the first row; a test calls Bind when it wants the binding.
class Bound : public testing::Test {
protected:
    void SetUp() override {
        // A writable array, since mkdtemp replaces the X characters in place.
        char t[] = "/tmp/yxocxboundXXXXXX";
        dir = mkdtemp(t);
        std::system(("mkdir -p '" + dir + "/home' '" + dir + "/tmp'").c_str());
        g_env = "env HOME='" + dir + "/home' XDG_CONFIG_HOME='" + dir + "/home' TMPDIR='" + dir + "/tmp' ";
        // An ASSERT inside a helper only returns from that helper; this wrapper makes SetUp stop
        // as well.
        ASSERT_NO_FATAL_FAILURE(OpenControl(dir, &module));
        // Makes rows 1 to 3: a JPEG, its negative as PPM, and a NULL. The negative makes the two
        // images easy to tell apart. A width of 29 gives 87 bytes per 24-bit line, which a BMP has
        // to pad to 88, so a mistake in the padding would show.
        ASSERT_EQ(Shell("cd " + dir + " && convert -size 29x19 gradient:\"#ff2000-#0040ff\" -depth 8 a.ppm && "
                        "convert a.ppm -negate b.ppm && cjpeg -quality 95 -sample 1x1 a.ppm > a.jpg && "
                        "sqlite3 t.db \"CREATE TABLE images(id INTEGER PRIMARY KEY, name TEXT, img BLOB); "
                        "INSERT INTO images(name, img) VALUES (\\\"a\\\", readfile(\\\"a.jpg\\\")), "
                        "(\\\"b\\\", readfile(\\\"b.ppm\\\")), (\\\"c\\\", NULL);\""),
                  0);
        ASSERT_EQ(sqlite3_open((dir + "/t.db").c_str(), &table.db), SQLITE_OK);
        table.Reload();
        // The cursor is born with one reference, which the fixture holds until TearDown.
        cursor = new RowCursor(&table, &pos, false);
        site = std::make_unique<BindingSite>(static_cast<ICursorMove *>(cursor));
        host = std::make_unique<YxComTestHost>();
        // Set before Create, so the site already offers its binding interface when the control
        // starts up.
        host->SetSiteInterface(IID_IBoundObjectSite, site.get());
        ASSERT_EQ(host->Create(u"Yorl.YorlCtrl.121", "YorlBoundHost", 200, 150), S_OK);
        host->Put(u"EnableMethodErrors", Bool(false));
        // Written rows become 24-bit BMPs. That is lossless for these images, so tests can compare
        // pixels exactly and recognise a written row by its leading BM.
        host->Put(u"DataSaveFormat", I2(FILE_BMP));
        host->Put(u"DataSaveBits", I2(24));
    }
    void TearDown() override {
        // The order matters: the control holds the cursor and was given the site, so it goes
        // first; the cursor reads the database, so that is closed after it; the module with the
        // control's code is unloaded once the control is gone.
        if (host) host->Destroy();
        host.reset();
        cursor->Release();
        site.reset();
        sqlite3_close(table.db);
        FreeArgs();
        CloseControl(module);
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // Names the field first, then announces the source, as a container would. The control answers
    // by taking the cursor from the site and showing the current row, and it must claim the
    // binding through own.
    void Bind(const char *field = "img") {
        ASSERT_EQ(host->Put(u"DataField", Str(field)), S_OK);
        IBoundObject *bo = nullptr;
        ASSERT_EQ(host->Control()->QueryInterface(IID_IBoundObject, reinterpret_cast<void **>(&bo)), S_OK);
        BOOL own = FALSE;
        ASSERT_EQ(bo->OnSourceChanged(kDispidDataSource, TRUE, &own), S_OK);
        EXPECT_TRUE(own);
        bo->Release();
    }
    // The qualification is needed: inside the class the member hides the testkit function of the
    // same name.
    SHORT Code(const OLECHAR *name, std::initializer_list<VARIANT> args) { return ocx_testkit::Code(*host, name, args); }
    // The pixels the control shows now; an empty string means it shows no image.
    std::string Shown() { return ShownRgb(*host, dir); }
    // S_OK from IsDirty means there is a change to write; any other answer counts as none.
    bool Dirty() {
        IBoundObject *bo = nullptr;
        host->Control()->QueryInterface(IID_IBoundObject, reinterpret_cast<void **>(&bo));
        const bool d = bo->IsDirty(kDispidDataSource) == S_OK;
        bo->Release();
        return d;
    }
    std::string dir;
    void *module = nullptr;
    Table table;
    // Index into table.ids, not a row id: position 1 is the row with id 2.
    size_t pos = 0;
    RowCursor *cursor = nullptr;
    std::unique_ptr<BindingSite> site;
    std::unique_ptr<YxComTestHost> host;
};

TEST_F(Bound, RowsShowTheirImagesAndChangesAreWrittenBack) {
    Bind();
    // a plain JPEG (no marker) shows; loads from the binding are not changes
    const std::string a = Shown();
    // Two JPEG decoders may round differently, so up to 3 levels per sample are allowed. The PPM
    // rows below are compared exactly.
    EXPECT_LE(MaxDiff(Output("djpeg -pnm " + dir + "/a.jpg | convert - -depth 8 rgb:-"), a), 3);
    EXPECT_FALSE(Dirty());
    EXPECT_EQ(cursor->MoveTo(1), S_OK);
    EXPECT_EQ(Shown(), Rgb(dir + "/b.ppm"));
    EXPECT_EQ(cursor->updates, 0); // nothing changed, nothing written
    // a null value: no image
    EXPECT_EQ(cursor->MoveTo(2), S_OK);
    EXPECT_EQ(Shown(), "");
    // change the image of row b and move away: the row holds it, a BMP
    EXPECT_EQ(cursor->MoveTo(1), S_OK);
    // The same kind of replacement as a row's own image, but made through a member, so it does
    // count as a change.
    ASSERT_EQ(Code(u"Load", {Str(dir + "/a.ppm"), I2(0), I4(1), I4(1)}), 0);
    EXPECT_TRUE(Dirty());
    // Drops the records of the earlier moves, so the loop below sees this move alone.
    cursor->told.clear();
    EXPECT_EQ(cursor->MoveTo(0), S_OK);
    // The count covers the whole test, so 1 also shows that the moves before this one wrote
    // nothing.
    EXPECT_EQ(cursor->updates, 1);
    // the seven notifications reached the control in order, with the reason
    std::vector<std::string> names;
    for (const Told &t : cursor->told) {
        names.push_back(t.what);
        EXPECT_EQ(t.reasons, std::vector<DWORD>{10});
        EXPECT_EQ(t.answer, S_OK);
    }
    // Five of the seven: FailedToDo is sent only when a move is refused, and MoveTo never sends
    // Cancelled.
    EXPECT_EQ(names, (std::vector<std::string>{"OKToDo", "SyncBefore", "AboutToDo", "SyncAfter", "DidEvent"}));
    // Read by a separate process through its own connection, so the value must have reached the
    // database file. Id 2 is position 1, the row left by the move.
    ASSERT_EQ(Shell("cd " + dir + " && sqlite3 t.db \"SELECT writefile(\\\"b.bin\\\", img) FROM images WHERE id = 2\" >/dev/null"), 0);
    const std::string b = ReadFile(dir + "/b.bin");
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(b.find("DoDODOVA"), std::string::npos); // no annotations: the image alone
    EXPECT_EQ(Rgb("bmp:" + dir + "/b.bin"), Rgb(dir + "/a.ppm"));
    // a did-event for a close or an edit reloads nothing
    table.Put(table.ids[0], ReadFile(dir + "/b.ppm"));
    // The row now holds another image than the one on screen, so a reload would be visible. Close
    // and edit leave the old pixels; reason 10 brings the new ones.
    cursor->Tell("DidEvent", kEventRowChanged, {kReasonClose});
    cursor->Tell("DidEvent", kEventRowChanged, {kReasonEdit});
    EXPECT_EQ(Shown(), a);
    cursor->Tell("DidEvent", kEventRowChanged, {10});
    EXPECT_EQ(Shown(), Rgb(dir + "/b.ppm"));
    // a new row shows no image
    EXPECT_EQ(cursor->AddNew(), S_OK);
    EXPECT_EQ(Shown(), "");
}

TEST_F(Bound, AFailedWriteKeepsTheChange) {
    Bind();
    ASSERT_EQ(Code(u"Load", {Str(dir + "/b.ppm"), I2(0), I4(1), I4(1)}), 0);
    // SetColumn now fails, the control passes the error on from SyncBefore, and MoveTo returns it
    // with the position still at 0.
    cursor->refuseSet = true;
    EXPECT_EQ(cursor->MoveTo(1), E_FAIL);
    EXPECT_TRUE(Dirty()); // still to be written
    cursor->refuseSet = false;
    // The refused write may have left the mode that BeginUpdate set; the second attempt starts
    // from no edit.
    cursor->mode = kEditNone;
    EXPECT_EQ(cursor->MoveTo(1), S_OK);
    EXPECT_FALSE(Dirty());
    bool null = false;
    // The position never changed, so the retry writes to row 0, where a BMP now replaces the JPEG.
    const std::string stored = table.Blob(table.ids[0], &null);
    EXPECT_EQ(stored.substr(0, 2), "BM");
}

TEST_F(Bound, AFieldNamingNoColumn) {
    Bind("nothing");
    EXPECT_EQ(Shown(), "");
    // a property browser offers the cursor's columns
    IPerPropertyBrowsing *ppb = nullptr;
    ASSERT_EQ(host->Control()->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void **>(&ppb)), S_OK);
    CALPOLESTR names{};
    CADWORD cookies{};
    ASSERT_EQ(ppb->GetPredefinedStrings(91, &names, &cookies), S_OK);
    // The three rows of ColumnsCursor, in its order, so index 2 is img. The list is there although
    // the bound field matches none of them.
    ASSERT_EQ(names.cElems, 3u);
    EXPECT_EQ(std::u16string(names.pElems[2]), u"img");
    VARIANT v;
    VariantInit(&v);
    // The cookie delivered with a name is what turns the choice back into the property's value.
    ASSERT_EQ(ppb->GetPredefinedValue(91, cookies.pElems[2], &v), S_OK);
    EXPECT_EQ(std::u16string(v.bstrVal), u"img");
    VariantClear(&v);
    // The caller owns the result: each string first, then the two arrays.
    for (ULONG i = 0; i < names.cElems; ++i) CoTaskMemFree(names.pElems[i]);
    CoTaskMemFree(names.pElems);
    CoTaskMemFree(cookies.pElems);
    ppb->Release();
    ASSERT_EQ(Code(u"Load", {Str(dir + "/b.ppm"), I2(0), I4(1), I4(1)}), 0);
    // The loaded image has to be saved on leaving the row, but there is no column to take it, so
    // the move fails with the control's own error code.
    EXPECT_EQ(cursor->MoveTo(1), kErrColumnNotFound);
}

TEST_F(Bound, AnnotationsTravelWithTheImage) {
    // The annotation library is looked up in the directory of the control's library, found by
    // cutting the path at its last slash.
    void *engine = dlopen((std::string(YX_OCX_SO).substr(0, std::string(YX_OCX_SO).rfind('/')) + "/libyxannotate.so").c_str(),
                          RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(engine, nullptr);
    auto create = reinterpret_cast<int (*)(HWND, const ANNRECT *, int, ANNHANDLE *)>(dlsym(engine, "Y_AnnCreateContainer"));
    auto make = reinterpret_cast<int (*)(uint32_t, ANNHANDLE *)>(dlsym(engine, "Y_AnnCreate"));
    auto setRect = reinterpret_cast<int (*)(ANNHANDLE, const ANNRECT *)>(dlsym(engine, "Y_AnnSetRect"));
    auto insert = reinterpret_cast<int (*)(ANNHANDLE, ANNHANDLE, int)>(dlsym(engine, "Y_AnnInsert"));
    auto save = reinterpret_cast<int (*)(ANNHANDLE, uint32_t, int, HGLOBAL *, uint32_t *)>(dlsym(engine, "Y_AnnSaveMemory"));
    auto destroy = reinterpret_cast<int (*)(ANNHANDLE, uint32_t)>(dlsym(engine, "Y_AnnDestroy"));
    // Checked together before the first call, since dlsym returns null for a symbol it does not
    // find.
    ASSERT_TRUE(create && make && setRect && insert && save && destroy);
    ANNHANDLE container = nullptr, ellipse = nullptr;
    const ANNRECT all{0, 0, 29, 19}, box{2, 3, 20, 15};
    ASSERT_EQ(create(nullptr, &all, TRUE, &container), 1);
    ASSERT_EQ(make(ANN_OBJECT_ELLIPSE, &ellipse), 1);
    ASSERT_EQ(setRect(ellipse, &box), 1);
    ASSERT_EQ(insert(container, ellipse, FALSE), 1);
    HGLOBAL coded = nullptr;
    uint32_t codedSize = 0;
    ASSERT_EQ(save(container, 4, FALSE, &coded, &codedSize), 1);
    destroy(container, 0);
    const std::string image = ReadFile(dir + "/b.ppm");
    // Uses the reported size, because a global block can be larger than its contents. The bytes
    // are copied before the block is unlocked and freed.
    const std::string ann(static_cast<const char *>(GlobalLock(coded)), codedSize);
    GlobalUnlock(coded);
    GlobalFree(coded);
    // Four bytes, lowest first: 300 is 0x12C and gives 2C 01 00 00. The braces build a string that
    // keeps its zero bytes.
    auto le = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const uint32_t n = static_cast<uint32_t>(image.size());
    // Image, annotations, tag, then image offset, image length, annotation offset and annotation
    // length. A 1000-byte image with 200 bytes of annotations ends in 0, 1000, 1000, 200 and takes
    // 1224 bytes in all.
    table.Put(table.ids[1], image + ann + "DoDODOVA" + le(0) + le(n) + le(n) + le(codedSize));
    Bind();
    EXPECT_EQ(cursor->MoveTo(1), S_OK);
    EXPECT_EQ(Shown(), Rgb(dir + "/b.ppm"));
    // written back as image, the annotations read, the marker
    ASSERT_EQ(host->Put(u"DataChanged", Bool(true)), S_OK);
    EXPECT_EQ(cursor->MoveTo(0), S_OK);
    StoredRow stored;
    ASSERT_NO_FATAL_FAILURE(ReadStoredRow(dir, 2, &stored));
    auto &[tag, io, il, ao, al, total] = stored;
    EXPECT_STREQ(tag, "DoDODOVA");
    EXPECT_EQ(io, 0u);
    EXPECT_EQ(ao, il);
    EXPECT_GT(al, 0u);
    // The 24 bytes are the 8-character tag and four 4-byte numbers.
    EXPECT_EQ(total, il + al + 24);
    // Cuts the row at the recorded image length, so the image part has to be readable by itself.
    // ReadStoredRow left the row in out.bin.
    EXPECT_EQ(Output("head -c " + std::to_string(il) + " " + dir + "/out.bin | identify -format \"%w %h\" -"), "29 19");
    // read back, the row shows its image again and still carries the annotations
    EXPECT_EQ(cursor->MoveTo(1), S_OK);
    // This time the control reads a record it wrote itself, and the second write shows that the
    // annotations survived that round as well.
    EXPECT_EQ(Shown(), Rgb(dir + "/b.ppm"));
    ASSERT_EQ(host->Put(u"DataChanged", Bool(true)), S_OK);
    EXPECT_EQ(cursor->MoveTo(0), S_OK);
    bool null = false;
    EXPECT_NE(table.Blob(table.ids[1], &null).find("DoDODOVA"), std::string::npos);
    dlclose(engine);
}

// Every layout of the bound-image record, in the row between two others.
TEST_F(Bound, EveryLayoutOfTheRecord) {
    std::vector<bound_cases::Case> cases = bound_cases::Layouts(ReadFile(dir + "/b.ppm"));
    // Has to stay last: the loop below recognises this case by its index and compares it with its
    // own file.
    cases.push_back({"an image shorter than a record", bound_cases::TinyPbm(), 1});
    {
        // The inner block closes the stream, so the file is complete before it is converted for
        // the comparison.
        std::ofstream f(dir + "/tiny.pbm", std::ios::binary);
        f << bound_cases::TinyPbm();
    }
    Bind();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Replaces the blob while the control may still show this row from the previous case.
        // Nothing is dirty, so leaving the row does not write over it.
        table.Put(table.ids[1], cases[i].blob);
        EXPECT_EQ(cursor->MoveTo(0), S_OK);
        // Shows that an image is up before the row is entered, so an empty result afterwards comes
        // from this case and is not left over.
        EXPECT_NE(Shown(), "");
        EXPECT_EQ(cursor->MoveTo(1), S_OK);
        const std::string want = i + 1 == cases.size() ? Rgb(dir + "/tiny.pbm") : Rgb(dir + "/b.ppm");
        EXPECT_EQ(Shown(), cases[i].expect == 1 ? want : "");
    }
}

// A row's image fires Change like any new image, but as no change of the data.
TEST_F(Bound, ARowsImageFiresChangeWithDataChangedFalse) {
    std::vector<LONG> changed;
    host->OnEvent(u"Change", [&changed](YxComTestHost &h, DISPID, VARIANT *, UINT) {
        VARIANT r;
        VariantInit(&r);
        h.Get(u"DataChanged", &r);
        // A true VARIANT_BOOL is -1 and converts to the integer -1, which is why the last check
        // compares with VARIANT_TRUE and not with 1.
        VariantChangeType(&r, &r, 0, VT_I4);
        changed.push_back(r.lVal);
    });
    Bind();
    EXPECT_EQ(cursor->MoveTo(1), S_OK);
    // At least one for the row shown by Bind and one for the move, so the loop below cannot pass
    // on an empty list.
    ASSERT_GE(changed.size(), 2u);
    for (LONG c : changed) EXPECT_EQ(c, 0);
    // the same replacement made by a member is a change
    changed.clear();
    ASSERT_EQ(Code(u"Load", {Str(dir + "/a.ppm"), I2(0), I4(1), I4(1)}), 0);
    EXPECT_EQ(changed, std::vector<LONG>{VARIANT_TRUE});
}

// A control-array element made from a bound control's stored properties is
// bound to the same cursor: it shows the current row and follows the moves.
TEST_F(Bound, AControlArrayElementSharesTheCursor) {
    Bind();
    EXPECT_EQ(cursor->MoveTo(1), S_OK);
    ASSERT_EQ(host->SaveBag(), S_OK);
    auto element = std::make_unique<YxComTestHost>();
    for (const auto &item : host->Bag()) {
        VARIANT v;
        VariantInit(&v);
        // A deep copy: each bag owns its strings, and the first host can go or change without
        // affecting the element.
        VariantCopy(&v, &item.second);
        element->Bag().emplace_back(item.first, v);
    }
    // The element gets neither a binding site nor a call to OnSourceChanged; its binding can come
    // only from the stored properties.
    ASSERT_EQ(element->Create(u"Yorl.YorlCtrl.121", "YorlBoundHost", 200, 150, nullptr, YxComTestHost::Saved::Bag), S_OK);
    auto shownBy = [this](YxComTestHost &h) {
        const std::string out = dir + "/element.ppm";
        // Removes the file of the previous call, so a save that fails cannot be answered with an
        // old image.
        std::remove(out.c_str());
        VARIANT r;
        VariantInit(&r);
        if (h.Call(u"Save", {Str(out), I2(FILE_PPM_BINARY), I2(24), I2(0), I2(0)}, &r) != S_OK || r.iVal != 0)
            return std::string();
        return Rgb(out);
    };
    EXPECT_EQ(shownBy(*element), Rgb(dir + "/b.ppm")) << "the row the cursor stands on";
    EXPECT_EQ(cursor->MoveTo(0), S_OK);
    EXPECT_EQ(shownBy(*element), Shown());
    // Without this the comparison above would also hold if both controls showed nothing.
    EXPECT_FALSE(Shown().empty());
    // The element goes first, and the moves after it show that its end did not take the shared
    // cursor from the first control.
    element->Destroy();
    element.reset();
    // the first control keeps its binding
    EXPECT_EQ(cursor->MoveTo(1), S_OK);
    EXPECT_EQ(Shown(), Rgb(dir + "/b.ppm"));
}

// A bound control with a drop registration and a client DC out holds the
// cursor and is held by it and by the drop registration: closing the host
// ends all of that, and the control goes with its windows and its DC.
TEST_F(Bound, ClosingTheHostLetsABoundControlGo) {
    // Taken while the fixture's own control is alive, so the differences below are due to the
    // second control alone.
    YxLiveCounts before{};
    YxTestLiveCounts(&before);
    auto other = std::make_unique<YxComTestHost>();
    other->SetSiteInterface(IID_IBoundObjectSite, site.get());
    ASSERT_EQ(other->Create(u"Yorl.YorlCtrl.121", "YorlBoundHost", 120, 90), S_OK);
    ASSERT_EQ(other->Put(u"DataField", Str("img")), S_OK);
    IBoundObject *bo = nullptr;
    ASSERT_EQ(other->Control()->QueryInterface(IID_IBoundObject, reinterpret_cast<void **>(&bo)), S_OK);
    BOOL own = FALSE;
    ASSERT_EQ(bo->OnSourceChanged(kDispidDataSource, TRUE, &own), S_OK);
    // A reference kept here would hold the control beyond its host and spoil the counts.
    bo->Release();
    ASSERT_EQ(other->Put(u"OLEDropAllowed", Bool(true)), S_OK);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(other->Call(u"GetClientDC", {}, &r), S_OK);
    EXPECT_NE(r.lVal, 0);
    YxLiveCounts during{};
    YxTestLiveCounts(&during);
    // Proves that the counter reacts to a control at all; otherwise equal counts before and after
    // would mean little.
    EXPECT_GT(during.nWindows, before.nWindows);
    other->Destroy();
    other.reset();
    YxLiveCounts after{};
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nWindows, before.nWindows) << "the control window and the hidden window are gone";
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
    EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks) << "the control's own blocks went with it";
}

namespace {
// Only arrays of bytes are read; any other variant gives an empty string, which the tests treat as
// a failure. The element count equals the length because an element is one byte, and the copy is
// made while the array is locked.
std::string ArrayBytes(VARIANT &v) {
    std::string out;
    if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return out;
    void *p = nullptr;
    if (SafeArrayAccessData(v.parray, &p) == S_OK) {
        out.assign(static_cast<const char *>(p), v.parray->rgsabound[0].cElements);
        SafeArrayUnaccessData(v.parray);
    }
    return out;
}
} // namespace

// An ellipse drawn on the control's own container goes into the row after
// the image, before the marker, and comes back with the row.
TEST_F(Bound, AnnotationsOfTheControlsContainerAreWrittenAndRestored) {
    Bind();
    EXPECT_EQ(cursor->MoveTo(1), S_OK);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host->Get(u"AnnContainer", &r), S_OK);
    EXPECT_EQ(r.lVal, 0) << "a plain image brings no annotations";
    ASSERT_EQ(host->Call(u"AnnCreate", {I2(ANN_OBJECT_ELLIPSE), Bool(true), Bool(true)}, &r), S_OK);
    const LONG ellipse = r.lVal;
    ASSERT_NE(ellipse, 0);
    const struct {
        const OLECHAR *name;
        float v;
    } rect[] = {{u"AnnRectLeft", 2}, {u"AnnRectTop", 3}, {u"AnnRectWidth", 18}, {u"AnnRectHeight", 12}};
    // Each property is indexed by the annotation's handle. Left 2 with width 18 and top 3 with
    // height 12 reach 20 and 15, the same box as in AnnotationsTravelWithTheImage.
    for (const auto &e : rect) ASSERT_EQ(host->Put(e.name, R4(e.v), {I4(ellipse)}), S_OK);
    ASSERT_EQ(host->Get(u"AnnContainer", &r), S_OK);
    EXPECT_NE(r.lVal, 0);
    VARIANT coded;
    VariantInit(&coded);
    // Coded before the row is left, as the reference for both the stored bytes and the restored
    // container.
    ASSERT_EQ(host->Call(u"AnnSaveArray", {I2(ANN_FMT_ENCODED), Bool(false)}, &coded), S_OK);
    const std::string want = ArrayBytes(coded);
    VariantClear(&coded);
    ASSERT_FALSE(want.empty());

    ASSERT_EQ(host->Put(u"DataChanged", Bool(true)), S_OK);
    EXPECT_EQ(cursor->MoveTo(0), S_OK);
    StoredRow stored;
    ASSERT_NO_FATAL_FAILURE(ReadStoredRow(dir, 2, &stored));
    auto &[tag, io, il, ao, al, total] = stored;
    EXPECT_STREQ(tag, "DoDODOVA");
    EXPECT_EQ(io, 0u);
    EXPECT_EQ(ao, il);
    EXPECT_EQ(total, il + al + 24);
    EXPECT_EQ(Output("head -c " + std::to_string(il) + " " + dir + "/out.bin | identify -format \"%w %h\" -"), "29 19");
    const std::string blob = ReadFile(dir + "/out.bin");
    // Checked before the cut below, so offset and length are applied to a row of the recorded
    // size.
    ASSERT_EQ(blob.size(), total);
    EXPECT_EQ(blob.substr(ao, al), want) << "the container's annotations as the control codes them";

    // back on the row: the image and the same annotations
    EXPECT_EQ(cursor->MoveTo(1), S_OK);
    EXPECT_EQ(Shown(), Rgb(dir + "/b.ppm"));
    ASSERT_EQ(host->Get(u"AnnContainer", &r), S_OK);
    EXPECT_NE(r.lVal, 0);
    // The variant was cleared after its first use and is filled again, now from the container
    // rebuilt out of the row.
    ASSERT_EQ(host->Call(u"AnnSaveArray", {I2(ANN_FMT_ENCODED), Bool(false)}, &coded), S_OK);
    EXPECT_EQ(ArrayBytes(coded), want);
    VariantClear(&coded);
}

} // namespace
} // namespace bound_test
