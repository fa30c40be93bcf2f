/*
 * Follows the current row of an OLE DB data source and gives access to one binary or text column
 * of it as a stream. Rebuild fetches the row position and rowset, finds the column by name and
 * subscribes to row changes; RowPositionChanged then has the transfer object save before a move
 * and load after it. A read goes through OpenRow, then ReadCell or ReadCellInto, then CloseRow,
 * sharing the accessor, row handle and row buffer held in members. Accessor and row belong to the
 * rowset and are released before it.
 */
#include "oledbbinding.h"

#include <algorithm>
#include <cstring>

namespace yx::com {

void OleDbBinding::SetDataSource(DataSource *source) {
    // AddRef comes before the release, so handing in the source already held cannot destroy it.
    // The listener is taken off the old source here, while Rebuild puts it on the new one.
    if (source) source->AddRef();
    if (m_source) {
        m_source->removeDataSourceListener(m_listener);
        m_source->Release();
    }
    m_source = source;
}

void OleDbBinding::Unsubscribe() {
    // Needs the position object the cookie came from, so it must run before m_position is
    // released.
    if (m_cookie && m_position) {
        IConnectionPointContainer *cpc = nullptr;
        if (SUCCEEDED(m_position->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc))) &&
            cpc) {
            IConnectionPoint *cp = nullptr;
            if (SUCCEEDED(cpc->FindConnectionPoint(IID_IRowPositionChange, &cp)) && cp) {
                cp->Unadvise(m_cookie);
                cp->Release();
            }
            cpc->Release();
        }
    }
    m_cookie = 0;
}

void OleDbBinding::FreeColumns() {
    CoTaskMemFree(m_info);
    CoTaskMemFree(m_strings);
    m_info = nullptr;
    m_strings = nullptr;
    m_count = 0;
    m_bookmark = false;
}

HRESULT OleDbBinding::Rebuild(const std::u16string &member, const std::u16string &field, bool designMode, bool load,
                              BoundTransfer *transfer) {
    Unsubscribe();
    m_count = 0;
    m_column = 0;
    if (!m_source) return S_OK;
    ReleaseStreamAccessor();
    ReleaseRow();
    m_source->removeDataSourceListener(m_listener);
    if (m_rowset) m_rowset->Release();
    if (m_position) m_position->Release();
    m_rowset = nullptr;
    m_position = nullptr;
    m_source->addDataSourceListener(m_listener);

    BSTR name = SysAllocStringLen(member.data(), UINT(member.size()));
    if (!name && !member.empty()) return E_OUTOFMEMORY;
    IUnknown *u = nullptr;
    HRESULT hr = m_source->getDataMember(name, IID_IRowPosition, &u);
    SysFreeString(name);
    if (FAILED(hr)) return hr;
    if (!u) return E_FAIL;
    // The pointer already is the IRowPosition asked for, merely typed as IUnknown; going through
    // void keeps its value unchanged.
    m_position = static_cast<IRowPosition *>(static_cast<void *>(u));
    hr = m_position->GetRowset(IID_IRowset, reinterpret_cast<IUnknown **>(&m_rowset));
    if (FAILED(hr)) {
        m_rowset = nullptr;
        return hr;
    }
    if (!m_rowset) return E_FAIL;

    FreeColumns();
    IColumnsInfo *ci = nullptr;
    hr = m_rowset->QueryInterface(IID_IColumnsInfo, reinterpret_cast<void **>(&ci));
    if (FAILED(hr)) return hr;
    if (!ci) return E_FAIL;
    hr = ci->GetColumnInfo(&m_count, &m_info, &m_strings);
    ci->Release();
    if (FAILED(hr)) {
        m_info = nullptr;
        m_strings = nullptr;
        m_count = 0;
        return hr;
    }
    if (!m_info) m_count = 0;
    // OLE DB gives ordinal 0 to the bookmark column, which FieldNames leaves out.
    m_bookmark = m_count && m_info[0].iOrdinal == 0;

    // The columns are known by now, so FieldNames works without a field or in design mode; no
    // subscription is made.
    if (field.empty() || designMode) return S_OK;
    // the exact name: same characters, same case, same length
    DBORDINAL found = m_count;
    for (DBORDINAL i = 0; i < m_count && found == m_count; ++i)
        if (m_info[i].pwszName && field == m_info[i].pwszName) found = i;
    // m_count stands for not found. An unknown name is no error but leaves the binding without a
    // subscription, whereas a column of another type answers S_FALSE.
    if (found == m_count) return S_OK;
    DBTYPE type = m_info[found].wType;
    if (type != DBTYPE_BYTES && type != DBTYPE_STR && type != DBTYPE_WSTR) return S_FALSE;
    m_column = found;

    IConnectionPointContainer *cpc = nullptr;
    hr = m_position->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc));
    if (FAILED(hr) || !cpc) return FAILED(hr) ? hr : E_FAIL;
    IConnectionPoint *cp = nullptr;
    hr = cpc->FindConnectionPoint(IID_IRowPositionChange, &cp);
    cpc->Release();
    if (FAILED(hr) || !cp) return FAILED(hr) ? hr : E_FAIL;
    DWORD cookie = 0;
    hr = cp->Advise(m_sink, &cookie);
    cp->Release();
    if (FAILED(hr)) return hr;
    m_cookie = cookie;

    if (load && transfer) transfer->ReportLoaded(transfer->LoadBoundImage());
    return S_OK;
}

HRESULT OleDbBinding::CreateStreamAccessor() {
    if (!m_rowset || !m_info || m_column >= m_count) return E_UNEXPECTED;
    if (!m_buffer) {
        m_buffer = static_cast<StreamRow *>(CoTaskMemAlloc(sizeof(StreamRow)));
        if (!m_buffer) return E_OUTOFMEMORY;
        std::memset(m_buffer, 0, sizeof(StreamRow));
    }
    if (!m_object) {
        m_object = static_cast<DBOBJECT *>(CoTaskMemAlloc(sizeof(DBOBJECT)));
        if (!m_object) return E_OUTOFMEMORY;
    }
    // The column is bound as DBTYPE_IUNKNOWN, with this object naming ISequentialStream, so
    // GetData hands back a stream and not the bytes. Length and status land beside it at their
    // offsets in StreamRow.
    m_object->dwFlags = 0;
    m_object->iid = IID_ISequentialStream;
    m_binding = DBBINDING{};
    m_binding.iOrdinal = m_info[m_column].iOrdinal;
    m_binding.obValue = offsetof(StreamRow, stream);
    m_binding.obLength = offsetof(StreamRow, length);
    m_binding.obStatus = offsetof(StreamRow, status);
    m_binding.pObject = m_object;
    m_binding.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
    m_binding.dwMemOwner = DBMEMOWNER_CLIENTOWNED;
    m_binding.cbMaxLen = sizeof(void *);
    m_binding.wType = DBTYPE_IUNKNOWN;

    IAccessor *acc = nullptr;
    HRESULT hr = m_rowset->QueryInterface(IID_IAccessor, reinterpret_cast<void **>(&acc));
    if (FAILED(hr)) return hr;
    if (!acc) return E_FAIL;
    if (m_accessor) acc->ReleaseAccessor(m_accessor, nullptr);
    m_accessor = DB_NULL_HACCESSOR;
    hr = acc->CreateAccessor(DBACCESSOR_ROWDATA, 1, &m_binding, sizeof(void *), &m_accessor, &m_bindStatus);
    if (FAILED(hr)) m_accessor = DB_NULL_HACCESSOR;
    acc->Release();
    return hr;
}

void OleDbBinding::ReleaseStreamAccessor() {
    if (m_accessor && m_rowset) {
        IAccessor *acc = nullptr;
        if (SUCCEEDED(m_rowset->QueryInterface(IID_IAccessor, reinterpret_cast<void **>(&acc))) && acc) {
            acc->ReleaseAccessor(m_accessor, nullptr);
            acc->Release();
        }
    }
    m_accessor = DB_NULL_HACCESSOR;
}

void OleDbBinding::ReleaseRow() {
    if (m_row && m_rowset) m_rowset->ReleaseRows(1, &m_row, nullptr, nullptr, nullptr);
    m_row = DB_NULL_HROW;
}

// On 1 the accessor and the row are held and the buffer is filled, and CloseRow must follow the
// read. The failure paths have already let accessor and row go.
int OleDbBinding::OpenRow() {
    if (FAILED(CreateStreamAccessor())) return -7;
    HROW row = DB_NULL_HROW;
    if (FAILED(m_position->GetRowPosition(nullptr, &row, nullptr)) || !row) {
        ReleaseStreamAccessor();
        return -145;
    }
    m_row = row;
    // A zeroed buffer makes the stream null when the provider stores none.
    std::memset(m_buffer, 0, sizeof(StreamRow));
    HRESULT hr = m_rowset->GetData(m_row, m_accessor, m_buffer);
    if (FAILED(hr)) {
        CloseRow();
        return hr == DB_E_DELETEDROW ? -10 : -7;
    }
    return 1;
}

int OleDbBinding::ReadCell(uint64_t limit, HGLOBAL *block, size_t *size) {
    *block = nullptr;
    // Starts from a null block, so ReadCellInto has to allocate one. On 1 the block is the
    // caller's to free.
    const int status = ReadCellInto(limit, block, size);
    if (status != 1 && *block) {
        GlobalFree(*block);
        *block = nullptr;
    }
    return status;
}

int OleDbBinding::ReadCellInto(uint64_t limit, HGLOBAL *cache, size_t *size) {
    *size = 0;
    ISequentialStream *s = m_buffer->stream;
    // The reference moves from the buffer to s, which is released on each way out.
    m_buffer->stream = nullptr;
    // the provider's length sizes the block: it is held to the engine's limit
    uint64_t n = m_buffer->length;
    if ((limit && n > limit) || n > SIZE_MAX) {
        if (s) s->Release();
        return -1;
    }
    // An empty cell gets a block of 1 byte, since a moveable block of size 0 has no memory; *size
    // still says 0.
    const size_t need = n ? size_t(n) : 1;
    // A block that is large enough is used again, so *size and not GlobalSize tells how much of it
    // is valid. The old block is freed after the new one exists, which keeps it for the caller if
    // there is no memory.
    if (!*cache || GlobalSize(*cache) < need) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, need);
        if (!h) {
            if (s) s->Release();
            return -1;
        }
        if (*cache) GlobalFree(*cache);
        *cache = h;
    }
    if (n) {
        auto *p = static_cast<unsigned char *>(GlobalLock(*cache));
        size_t got = 0;
        bool ok = s != nullptr;
        // a stream may hand the bytes over in several reads
        while (ok && got < n) {
            ULONG want = ULONG(std::min<uint64_t>(n - got, 0x7FFFFFFF)), r = 0;
            // An end of stream before n bytes fails the read, so a shortened value is not passed
            // on as whole.
            if (FAILED(s->Read(p + got, want, &r)) || r == 0) ok = false;
            got += r;
        }
        GlobalUnlock(*cache);
        if (!ok) {
            if (s) s->Release();
            return -7;
        }
    }
    if (s) s->Release();
    *size = size_t(n);
    return 1;
}

void OleDbBinding::CloseRow() {
    ReleaseStreamAccessor();
    ReleaseRow();
}

int OleDbBinding::SmallBlobProvider(bool *limited) {
    *limited = false;
    IRowsetInfo *info = nullptr;
    // Without the means to ask, the provider counts as not limited; a failed GetSpecification is
    // what gives -5.
    if (FAILED(m_rowset->QueryInterface(IID_IRowsetInfo, reinterpret_cast<void **>(&info))) || !info) return 1;
    IUnknown *spec = nullptr;
    HRESULT hr = info->GetSpecification(IID_IGetDataSource, &spec);
    info->Release();
    if (FAILED(hr) || !spec) return -5;
    auto *gds = static_cast<IGetDataSource *>(static_cast<void *>(spec));
    IUnknown *u = nullptr;
    hr = gds->GetDataSource(IID_IDBProperties, &u);
    gds->Release();
    if (FAILED(hr) || !u) return 1;
    auto *props = static_cast<IDBProperties *>(static_cast<void *>(u));
    ULONG nsets = 0;
    DBPROPSET *sets = nullptr;
    hr = props->GetProperties(0, nullptr, &nsets, &sets);
    props->Release();
    if (FAILED(hr)) return 1;
    for (ULONG i = 0; i < nsets && sets; ++i) {
        // The loops run on after a match because the caller owns the result: the values are
        // cleared one by one, then the property arrays and last the sets are freed.
        for (ULONG k = 0; k < sets[i].cProperties && sets[i].rgProperties; ++k) {
            DBPROP &p = sets[i].rgProperties[k];
            // the whole name: an empty or shortened one is another provider
            if (p.dwPropertyID == DBPROP_PROVIDERFILENAME && p.vValue.vt == VT_BSTR && p.vValue.bstrVal &&
                std::u16string(p.vValue.bstrVal, SysStringLen(p.vValue.bstrVal)) == kSmallBlobProvider)
                *limited = true;
            VariantClear(&p.vValue);
        }
        CoTaskMemFree(sets[i].rgProperties);
    }
    CoTaskMemFree(sets);
    return 1;
}

HRESULT OleDbBinding::SendPending() {
    IRowsetUpdate *up = nullptr;
    HRESULT hr = m_rowset->QueryInterface(IID_IRowsetUpdate, reinterpret_cast<void **>(&up));
    if (FAILED(hr) || !up) return FAILED(hr) ? hr : E_FAIL;
    DBCOUNTITEM n = 0;
    // Null arrays ask for the number of changed rows alone. Update with a count of 0 rows then
    // sends what is pending.
    hr = up->GetPendingRows(DB_NULL_HCHAPTER, DBPENDINGSTATUS_CHANGED, &n, nullptr, nullptr);
    if (SUCCEEDED(hr) && n) hr = up->Update(DB_NULL_HCHAPTER, 0, nullptr, nullptr, nullptr, nullptr);
    up->Release();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT OleDbBinding::WritePlaceholder() {
    DBBINDING b{};
    // The value alone is bound, at offset 0 of a 24-byte buffer. The new accessor takes the stream
    // accessor's place in m_accessor, so CloseRow releases it.
    b.iOrdinal = m_info[m_column].iOrdinal;
    b.dwPart = DBPART_VALUE;
    b.dwMemOwner = DBMEMOWNER_CLIENTOWNED;
    b.cbMaxLen = 24;
    b.wType = DBTYPE_BYTES;
    IAccessor *acc = nullptr;
    HRESULT hr = m_rowset->QueryInterface(IID_IAccessor, reinterpret_cast<void **>(&acc));
    if (FAILED(hr) || !acc) return FAILED(hr) ? hr : E_FAIL;
    if (m_accessor) acc->ReleaseAccessor(m_accessor, nullptr);
    m_accessor = DB_NULL_HACCESSOR;
    hr = acc->CreateAccessor(DBACCESSOR_ROWDATA, 1, &b, 24, &m_accessor, nullptr);
    acc->Release();
    if (FAILED(hr)) {
        m_accessor = DB_NULL_HACCESSOR;
        return hr;
    }
    HROW row = DB_NULL_HROW;
    hr = m_position->GetRowPosition(nullptr, &row, nullptr);
    if (FAILED(hr) || !row) {
        CloseRow();
        return FAILED(hr) ? hr : E_FAIL;
    }
    m_row = row;
    IRowsetChange *change = nullptr;
    hr = m_rowset->QueryInterface(IID_IRowsetChange, reinterpret_cast<void **>(&change));
    if (SUCCEEDED(hr) && change) {
        unsigned char zeros[24] = {};
        hr = change->SetData(m_row, m_accessor, zeros);
        change->Release();
        // The change is sent while the row handle is still held; CloseRow follows on success and
        // failure alike.
        if (SUCCEEDED(hr)) hr = SendPending();
    } else if (SUCCEEDED(hr)) {
        hr = E_FAIL;
    }
    CloseRow();
    return hr;
}

bool WriteAll(ISequentialStream *stream, const void *data, size_t n, size_t piece) {
    const auto *p = static_cast<const unsigned char *>(data);
    size_t done = 0;
    while (done < n) {
        // Ten bytes with a piece of 4 go as 4, 4 and 2. A piece of 0 ends as a failure, because
        // nothing gets written.
        ULONG want = ULONG(std::min(n - done, piece)), put = 0;
        if (FAILED(stream->Write(p + done, want, &put)) || put == 0) return false;
        done += std::min<size_t>(put, want);
    }
    return true;
}

HRESULT OleDbBinding::RowPositionChanged(DBEVENTPHASE phase, BoundTransfer *transfer) {
    ReleaseRow();
    if (!transfer) return S_OK;
    // Before the move the position still stands on the old row, so the image is saved there; after
    // it, the new row is loaded. -145, OpenRow's answer when there is no current row, counts as
    // success in both phases.
    if (phase == DBEVENTPHASE_ABOUTTODO) {
        int s = transfer->SaveBoundImage();
        transfer->ReportSaved(s);
        return s == 1 || s == -145 ? S_OK : BoundFailure(s);
    }
    if (phase == DBEVENTPHASE_DIDEVENT) {
        int s = transfer->LoadBoundImage();
        transfer->ReportLoaded(s);
        return s == 1 || s == -145 ? S_OK : BoundFailure(s);
    }
    return S_OK;
}

void OleDbBinding::Detach() {
    // The order matters: the subscription needs m_position, the accessor and row need m_rowset.
    // Pointers are nulled afterwards, so a second call finds nothing to release.
    Unsubscribe();
    ReleaseStreamAccessor();
    ReleaseRow();
    FreeColumns();
    if (m_rowset) m_rowset->Release();
    if (m_position) m_position->Release();
    m_rowset = nullptr;
    m_position = nullptr;
    SetDataSource(nullptr);
    CoTaskMemFree(m_buffer);
    CoTaskMemFree(m_object);
    m_buffer = nullptr;
    m_object = nullptr;
}

std::vector<std::pair<std::u16string, DBORDINAL>> OleDbBinding::FieldNames() const {
    std::vector<std::pair<std::u16string, DBORDINAL>> out;
    // The number paired with a name is the index in m_info, not the column's ordinal.
    for (DBORDINAL i = m_bookmark ? 1 : 0; i < m_count; ++i)
        if (m_info[i].pwszName) out.emplace_back(m_info[i].pwszName, i);
    return out;
}

} // namespace yx::com
