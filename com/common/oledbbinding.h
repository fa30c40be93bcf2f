// The OLE DB column binding both data-bound image controls share: the row
// set a DataSource's member gives, its column information, the image column
// matched by name, the stream accessor over that column, and the answer to
// row-position changes (save before, load after). The controls own the
// image transfer; this keeps the data-access state.
#ifndef YX_COM_OLEDBBINDING_H
#define YX_COM_OLEDBBINDING_H

#include <yx/yxoledb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace yx::com {

// What a control does on a row change: the two transfers give library
// statuses (1 success, -145 nothing to do); the reports fire the control's
// events and raise its errors.
class BoundTransfer {
public:
    virtual int SaveBoundImage() = 0;
    virtual int LoadBoundImage() = 0;
    virtual void ReportSaved(int status) = 0;
    virtual void ReportLoaded(int status) = 0;

protected:
    ~BoundTransfer() = default;
};

// The row buffer the stream accessor fills: status, length, the stream.
struct StreamRow {
    DBSTATUS status;
    DBLENGTHPART length;
    ISequentialStream *stream;
};
static_assert(sizeof(StreamRow) == 16 && offsetof(StreamRow, length) == 4 && offsetof(StreamRow, stream) == 8);

class OleDbBinding {
public:
    // listener and sink are the control's own DataSourceListener and
    // IRowPositionChange; they are not counted here
    OleDbBinding(DataSourceListener *listener, IUnknown *sink) : m_listener(listener), m_sink(sink) {}
    ~OleDbBinding() { Detach(); }
    OleDbBinding(const OleDbBinding &) = delete;
    OleDbBinding &operator=(const OleDbBinding &) = delete;

    // A new data source (counted; null detaches): the listener leaves the
    // previous one.
    void SetDataSource(DataSource *source);
    DataSource *Source() const { return m_source; }

    // The binding from scratch for the member and field; with load set, a
    // bound column's image is loaded at once. S_OK unbound or bound, S_FALSE
    // for a column of another type, else the failing call's HRESULT.
    HRESULT Rebuild(const std::u16string &member, const std::u16string &field, bool designMode, bool load,
                    BoundTransfer *transfer);

    // The accessor over the bound column's stream, and its release.
    HRESULT CreateStreamAccessor();
    void ReleaseStreamAccessor();
    // The row handle a transfer holds, released through the row set.
    void ReleaseRow();

    // The current row read through the stream accessor into Buffer(): 1,
    // or -7 (accessor or read), -145 (no current row), -10 (row deleted);
    // on failure the accessor and row are let go already.
    int OpenRow();
    // The stream's bytes (Buffer() read with status OK) in a zero-filled
    // moveable block: 1, -1 when the length passes limit (0: none, as the
    // file engine's PixelMemoryLimit gives it) or memory runs out, -7 when
    // the stream gives fewer bytes. The stream is released.
    int ReadCell(uint64_t limit, HGLOBAL *block, size_t *size);
    // The same into the caller's block, kept from one read to the next: it
    // is replaced only when the value does not fit (and kept on failure).
    int ReadCellInto(uint64_t limit, HGLOBAL *cache, size_t *size);
    // The accessor and the row handle let go.
    void CloseRow();
    // Whether the row set comes from the provider that takes no image above
    // kSmallBlobLimit bytes, by the whole provider file name: 1 with the
    // answer, -5 when the row set names no specification.
    int SmallBlobProvider(bool *limited);
    // A null cell given 24 zero bytes, so that it has a stream; the last
    // HRESULT. The stream accessor is gone afterwards.
    HRESULT WritePlaceholder();
    // The row set's changed rows sent to the data store.
    HRESULT SendPending();

    // The answer to the row position object.
    HRESULT RowPositionChanged(DBEVENTPHASE phase, BoundTransfer *transfer);

    // Everything let go: subscription, listener, interfaces, column list.
    void Detach();

    bool Bound() const { return m_cookie != 0; }
    bool HasBookmark() const { return m_bookmark; }
    DBORDINAL ColumnCount() const { return m_count; }
    const DBCOLUMNINFO *Columns() const { return m_info; }
    // the names offered for the field: column order, no bookmark, no unnamed
    // column; each with its position in the column list
    std::vector<std::pair<std::u16string, DBORDINAL>> FieldNames() const;

    IRowPosition *Position() const { return m_position; }
    IRowset *Rowset() const { return m_rowset; }
    HACCESSOR Accessor() const { return m_accessor; }
    HROW &Row() { return m_row; }
    StreamRow *Buffer() { return m_buffer; }
    DBORDINAL BoundColumn() const { return m_column; }

private:
    void Unsubscribe();
    void FreeColumns();

    DataSourceListener *m_listener;
    IUnknown *m_sink;
    DataSource *m_source = nullptr;
    IRowPosition *m_position = nullptr;
    IRowset *m_rowset = nullptr;
    DWORD m_cookie = 0;
    DBORDINAL m_count = 0;
    DBCOLUMNINFO *m_info = nullptr;
    OLECHAR *m_strings = nullptr;
    bool m_bookmark = false;
    DBORDINAL m_column = 0; // position in the column list
    HROW m_row = DB_NULL_HROW;
    HACCESSOR m_accessor = DB_NULL_HACCESSOR;
    DBBINDSTATUS m_bindStatus = DBBINDSTATUS_OK;
    StreamRow *m_buffer = nullptr;
    DBOBJECT *m_object = nullptr;
    DBBINDING m_binding{};
};

// The provider file whose rows take no image above kSmallBlobLimit bytes.
constexpr char16_t kSmallBlobProvider[] = u"MSJTOR35.DLL";
constexpr size_t kSmallBlobLimit = 0x10000;
// An image goes to the stream in pieces of at most this many bytes.
constexpr size_t kStreamPiece = 20480;
// All of n bytes written, each write going on where the previous one ended;
// false at a failing write or one that takes no bytes.
bool WriteAll(ISequentialStream *stream, const void *data, size_t n, size_t piece);

// The failure HRESULT a refused save hands the row position object.
constexpr HRESULT BoundFailure(int status) { return HRESULT(0x800A0000u | unsigned(20000 - status)); }

} // namespace yx::com

#endif
