// The OLE DB column binding both data-bound image controls share: the row
// set a DataSource's member gives, its column information, the image column
// matched by name, the stream accessor over that column, and the answer to
// row-position changes (save before, load after). The controls own the
// image transfer; this keeps the data-access state.
#ifndef YX_COM_OLEDBBINDING_H
#define YX_COM_OLEDBBINDING_H

#include <yx/yxoledb.h>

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

// The failure HRESULT a refused save hands the row position object.
constexpr HRESULT BoundFailure(int status) { return HRESULT(0x800A0000u | unsigned(20000 - status)); }

} // namespace yx::com

#endif
