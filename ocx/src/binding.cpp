// Data binding: the bound-object and cursor-notification objects the control
// offers its container, the column table of the bound cursor, and the image
// (with its annotations) read from and written to the bound column.
#include "ocx.h"
#include "bindif.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace yxocx {

// Connects the control to one column of a container's row cursor. SourceChanged gets a cursor from
// the client site and AttachCursor subscribes to it; from then on CursorNotify drives the traffic,
// with WriteBoundColumn and BoundAboutToDo ahead of a row change and LoadBoundColumn after it.
// FindBoundColumn rebuilds the column table that loading, writing and the DataField list share.
// The state lives in io: the cursor, its advise cookie, the busy and written flags and a BindState
// made on first use. The cursor must be let go before BindState is deleted, since its
// notifications arrive at an object inside it.
const IID IID_ICursor = {0x9F6AA700, 0xD188, 0x11CD, {0xAD, 0x48, 0x00, 0xAA, 0x00, 0x3C, 0x9C, 0xB6}};
const IID IID_ICursorMove = {0xACFF0690, 0xD188, 0x11CD, {0xAD, 0x48, 0x00, 0xAA, 0x00, 0x3C, 0x9C, 0xB6}};
const IID IID_ICursorUpdateARow = {0xD14216A0, 0xD188, 0x11CD, {0xAD, 0x48, 0x00, 0xAA, 0x00, 0x3C, 0x9C, 0xB6}};
const IID IID_IEntryID = {0xE4D19810, 0xD188, 0x11CD, {0xAD, 0x48, 0x00, 0xAA, 0x00, 0x3C, 0x9C, 0xB6}};
const IID IID_INotifyDBEvents = {0xDB526CC0, 0xD188, 0x11CD, {0xAD, 0x48, 0x00, 0xAA, 0x00, 0x3C, 0x9C, 0xB6}};
const IID IID_IBoundObject = {0x9BFBBC00, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IBoundObjectSite = {0x9BFBBC01, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const GUID kColumnInfoSet = {0xFE284700, 0xD188, 0x11CD, {0xAD, 0x48, 0x00, 0xAA, 0x00, 0x3C, 0x9C, 0xB6}};

// Both objects lend the control's references. They are members of BindState,
// which imageio.h names, so they cannot sit in an unnamed namespace.
class BoundObject final : public IBoundObject {
public:
    explicit BoundObject(CYorlCtrl *c) : m_c(c) {}
    // Identity and lifetime are the control's: a query here is answered by the control, and a
    // reference taken here keeps the control alive, not this member object.
    HRESULT QueryInterface(const IID &iid, void **pp) override { return static_cast<IOleObject *>(m_c)->QueryInterface(iid, pp); }
    ULONG AddRef() override { return static_cast<IOleObject *>(m_c)->AddRef(); }
    ULONG Release() override { return static_cast<IOleObject *>(m_c)->Release(); }
    HRESULT OnSourceChanged(DISPID dispid, BOOL bound, BOOL *own) override { return m_c->SourceChanged(dispid, bound, own); }
    // Dirtiness is kept for the whole control, so the dispid asked about makes no difference.
    HRESULT IsDirty(DISPID) override { return m_c->DataChangedFlag() ? S_OK : S_FALSE; }

private:
    CYorlCtrl *m_c;
};

// Turns three of the cursor's notifications into one step each, numbered for Run: SyncBefore (0)
// writes the image, AboutToDo (1) commits it, DidEvent (2) shows the new row. The other
// notifications are accepted without any work.
class CursorNotify final : public INotifyDBEvents {
public:
    explicit CursorNotify(CYorlCtrl *c) : m_c(c) {}
    HRESULT QueryInterface(const IID &iid, void **pp) override { return static_cast<IOleObject *>(m_c)->QueryInterface(iid, pp); }
    ULONG AddRef() override { return static_cast<IOleObject *>(m_c)->AddRef(); }
    ULONG Release() override { return static_cast<IOleObject *>(m_c)->Release(); }
    HRESULT OKToDo(DWORD, ULONG, CursorNotifyReason *) override { return S_OK; }
    HRESULT Cancelled(DWORD, ULONG, CursorNotifyReason *) override { return S_OK; }
    HRESULT SyncBefore(DWORD what, ULONG n, CursorNotifyReason *r) override { return Run(what, n, r, 0); }
    HRESULT AboutToDo(DWORD what, ULONG n, CursorNotifyReason *r) override { return Run(what, n, r, 1); }
    HRESULT FailedToDo(DWORD, ULONG, CursorNotifyReason *, HRESULT) override { return S_OK; }
    HRESULT SyncAfter(DWORD, ULONG, CursorNotifyReason *) override { return S_OK; }
    HRESULT DidEvent(DWORD what, ULONG n, CursorNotifyReason *r) override { return Run(what, n, r, 2); }

private:
    HRESULT Run(DWORD what, ULONG n, CursorNotifyReason *r, int which) {
        // one at a time, and only for changes of the current row
        if (m_c->io.bindBusy || !(what & (kEventRowChanged | kEventRowDataChanged))) return S_OK;
        // The work below calls out to the cursor, which may drop its references to the control.
        // This extra one keeps m_c valid until the busy flag is reset.
        IOleObject *keep = static_cast<IOleObject *>(m_c);
        keep->AddRef();
        // Updating or moving the cursor can raise notifications of its own. While the flag is set
        // they return S_OK at the top instead of starting a nested load or write.
        m_c->io.bindBusy = true;
        HRESULT hr = S_OK;
        if (which == 0) {
            // A failure is handed back to the cursor as the answer to the notification; a reload
            // in the last branch reports nothing.
            hr = m_c->WriteBoundColumn();
        } else if (which == 1) {
            hr = m_c->BoundAboutToDo();
        } else {
            bool skip = false, newRow = false;
            // One close or edit reason among several is enough to suppress the reload, and one
            // add-new reason makes it an empty row. With no reasons given, both flags stay false
            // and the current row is loaded.
            for (ULONG i = 0; r && i < n; ++i) {
                skip |= r[i].reason == kReasonClose || r[i].reason == kReasonEdit;
                newRow |= r[i].reason == kReasonAddNew;
            }
            if (!skip) m_c->LoadBoundColumn(newRow);
        }
        // The flag must be reset before the Release, which may destroy the control that holds it.
        // Only the local hr is used afterwards.
        m_c->io.bindBusy = false;
        keep->Release();
        return hr;
    }
    CYorlCtrl *m_c;
};

namespace {

// The identifier is a union: with kColGuidNumber it holds a number, and freeing that as a pointer
// would corrupt the heap. For the other kinds the table owns a task-allocator copy of the name.
// Clearing the vector keeps a second call from freeing it again.
void FreeColumnIds(std::vector<CursorColumnId> &ids) {
    for (CursorColumnId &id : ids)
        if (id.kind != kColGuidNumber) CoTaskMemFree(id.name);
    ids.clear();
}

} // namespace

// The part of the binding state that exists only once a container asks for a binding interface or
// a column is looked up. names and ids run in parallel: entry i of one describes the same column
// as entry i of the other, so they must grow and be cleared together.
struct BindState {
    BoundObject bound;
    CursorNotify notify;
    std::vector<std::u16string> names;
    std::vector<CursorColumnId> ids;
    explicit BindState(CYorlCtrl *c) : bound(c), notify(c) {}
    ~BindState() { FreeColumnIds(ids); }
};

// Returns a borrowed pointer without adding a reference, and null for other interfaces. Creating
// BindState here also serves AttachCursor, which calls this just to make sure that io.bind exists.
void *CYorlCtrl::BindingQueryItf(const IID &iid) {
    if (iid != IID_IBoundObject && iid != IID_INotifyDBEvents) return nullptr;
    if (!io.bind) io.bind = new BindState(this);
    // The inner casts select the interface's own vtable pointer before the type is lost to void.
    return iid == IID_IBoundObject ? static_cast<void *>(static_cast<IBoundObject *>(&io.bind->bound))
                                   : static_cast<void *>(static_cast<INotifyDBEvents *>(&io.bind->notify));
}

// The cursor's notifications hold the control: the cursor goes with the site
// that gave it, or the two would keep each other alive.
void CYorlCtrl::ReleaseCursor() {
    if (io.cursor) {
        // The cookie means something only while advised is set. The subscription is ended before
        // the cursor's reference is given up, because the connection point is reached through the
        // cursor.
        if (io.advised) {
            IConnectionPointContainer *cpc = nullptr;
            if (io.cursor->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc)) == S_OK) {
                IConnectionPoint *cp = nullptr;
                if (cpc->FindConnectionPoint(IID_INotifyDBEvents, &cp) == S_OK) {
                    cp->Unadvise(io.adviseCookie);
                    cp->Release();
                }
                cpc->Release();
            }
            io.advised = false;
        }
        io.cursor->Release();
        io.cursor = nullptr;
    }
}

// The order matters: the cursor may hold the notify object inside io.bind, so it is unsubscribed
// before that memory is freed. Both pointers end up null, so a second call does nothing.
void CYorlCtrl::BindingShutdown() {
    ReleaseCursor();
    delete io.bind;
    io.bind = nullptr;
}

HRESULT CYorlCtrl::SetClientSite(IOleClientSite *site) {
    // A null site means the control is being detached. The cursor goes first, while the base class
    // still has the old site.
    if (!site) ReleaseCursor();
    return YxComControl::SetClientSite(site);
}

// Called through BoundObject when the container binds or unbinds a property. Whatever cursor was
// held is dropped first, so rebinding never leaves two subscriptions.
HRESULT CYorlCtrl::SourceChanged(DISPID dispid, BOOL bound, BOOL *own) {
    // Tells the container that the control moves the data itself, through the cursor.
    if (own) *own = TRUE;
    ReleaseCursor();
    if (!bound || dispid != kDispidDataSource) return S_OK;
    IOleClientSite *site = nullptr;
    GetClientSite(&site);
    if (!site) return S_OK;
    IBoundObjectSite *bos = nullptr;
    HRESULT hr = site->QueryInterface(IID_IBoundObjectSite, reinterpret_cast<void **>(&bos));
    site->Release();
    // A site that offers no bound-object interface is no error: the control just stays unbound.
    if (hr != S_OK || !bos) return S_OK;
    ICursor *cursor = nullptr;
    hr = bos->GetCursor(kDispidDataSource, &cursor, nullptr);
    bos->Release();
    // Success without a cursor also leaves the control unbound and reports S_OK; another result of
    // GetCursor is passed on to the container.
    if (hr != S_OK || !cursor) return hr == S_OK ? S_OK : hr;
    AttachCursor(cursor);
    return S_OK;
}

// Takes over one reference of the cursor, listens to it and shows its row.
void CYorlCtrl::AttachCursor(ICursor *cursor) {
    // The caller must have released any earlier cursor, as both callers do; the pointer is
    // overwritten here without a Release.
    io.cursor = cursor;
    IConnectionPointContainer *cpc = nullptr;
    if (cursor->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc)) == S_OK) {
        IConnectionPoint *cp = nullptr;
        if (cpc->FindConnectionPoint(IID_INotifyDBEvents, &cp) == S_OK) {
            BindingQueryItf(IID_INotifyDBEvents);
            // Advise takes its references through CursorNotify, so they count on the control
            // itself. advised records the outcome, and ReleaseCursor unsubscribes only when it is
            // set.
            io.advised = cp->Advise(static_cast<INotifyDBEvents *>(&io.bind->notify), &io.adviseCookie) == S_OK;
            cp->Release();
        }
        cpc->Release();
    }
    // The row is shown even when the cursor has no connection point; such a cursor is read once
    // and sends no later updates.
    LoadBoundColumn(false);
}

// A control-array element made from a bound control's stored properties
// shares that control's cursor.
void CYorlCtrl::ShareCursorOf(CYorlCtrl *other) {
    // Sharing with itself must be refused: ReleaseCursor would clear the very pointer that is used
    // two lines further on.
    if (!other || other == this || !other->io.cursor) return;
    ReleaseCursor();
    // AttachCursor keeps the reference it is given, so one is added here and the other control's
    // own reference stays untouched.
    other->io.cursor->AddRef();
    AttachCursor(other->io.cursor);
}

// The column table from the cursor's column-information cursor, then the
// column named by DataField (without regard to case).
HRESULT CYorlCtrl::FindBoundColumn() {
    if (!io.cursor) return kErrColumnNotFound;
    if (!io.bind) io.bind = new BindState(this);
    BindState &b = *io.bind;
    b.names.clear();
    FreeColumnIds(b.ids);
    IUnknown *unk = nullptr;
    ULONG rows = 0;
    HRESULT hr = io.cursor->GetColumnsCursor(IID_ICursor, &unk, &rows);
    // A success code without an object becomes E_FAIL, so that the caller does not take the
    // missing table for a result.
    if (hr != S_OK || !unk) return hr == S_OK ? E_FAIL : hr;
    ICursor *columns = nullptr;
    hr = unk->QueryInterface(IID_ICursor, reinterpret_cast<void **>(&columns));
    unk->Release();
    if (hr != S_OK) return hr;
    // each row: the column's identifier, then a pointer to its name
    struct Row {
        CursorColumnId id;
        LONG idInfo;
        LPOLESTR name;
        LONG nameInfo;
    };
    // Two bindings lay each row out as the local Row: offsetof supplies the places for value and
    // status, so a change to Row carries over to the bindings. 0xFFFFFFFF says that there is no
    // separate length field.
    CursorColumnBinding bind[2] = {};
    bind[0].column.guid = kColumnInfoSet, bind[0].column.kind = kColGuidNumber, bind[0].column.number = kInfoColumnId;
    bind[0].dataOffset = offsetof(Row, id), bind[0].infoOffset = offsetof(Row, idInfo), bind[0].dataType = kTypeColumnId;
    bind[0].varLengthOffset = 0xFFFFFFFFu, bind[0].maxLength = sizeof(CursorColumnId);
    bind[1].column.guid = kColumnInfoSet, bind[1].column.kind = kColGuidNumber, bind[1].column.number = kInfoColumnName;
    bind[1].dataOffset = offsetof(Row, name), bind[1].infoOffset = offsetof(Row, nameInfo), bind[1].dataType = kTypeWstr;
    bind[1].varLengthOffset = 0xFFFFFFFFu;
    hr = columns->SetBindings(2, bind, sizeof(Row), 0);
    CursorFetchRows fetch{};
    if (hr == S_OK) {
        // With no row count reported, up to 1024 columns are asked for in the single fetch.
        fetch.rowsRequested = rows ? rows : 1024;
        fetch.flags = kFetchCalleeAllocates;
        LARGE_INTEGER skip{};
        hr = columns->GetNextRows(skip, &fetch);
        // Fewer rows than requested can come with a code other than S_OK. With 1024 requested and
        // 12 returned, the 12 are used; with none returned, the code stands.
        if (hr != S_OK && fetch.rowsReturned) hr = S_OK; // the end of the rows
    }
    if (hr == S_OK && fetch.data) {
        const Row *r = static_cast<const Row *>(fetch.data);
        for (ULONG i = 0; i < fetch.rowsReturned; ++i) {
            const CursorColumnId &id = r[i].id;
            // A column lacking an identifier or a name cannot be chosen by DataField or addressed
            // later, so it is left out of the table.
            if (r[i].idInfo == kInfoNull || r[i].nameInfo == kInfoNull || !r[i].name) continue;
            if (id.kind != kColGuidNumber && id.kind != kColGuidName && id.kind != kColName) continue;
            // The fetched rows are freed below while the table lives on, so a name in the
            // identifier needs a copy of its own. A numbered identifier is complete after the
            // plain assignment.
            CursorColumnId copy = id;
            if (id.kind != kColGuidNumber) {
                const size_t n = std::char_traits<char16_t>::length(id.name ? id.name : u"");
                // The extra element is the terminator: a name of 5 characters takes 6 elements, 12
                // bytes. If the allocation fails the column is skipped, before either vector has
                // grown.
                copy.name = static_cast<LPOLESTR>(CoTaskMemAlloc((n + 1) * sizeof(OLECHAR)));
                if (!copy.name) continue;
                std::memcpy(copy.name, id.name ? id.name : u"", (n + 1) * sizeof(OLECHAR));
            }
            b.ids.push_back(copy);
            b.names.emplace_back(r[i].name);
        }
    }
    // the fetched memory is the task allocator's
    if (fetch.data) {
        const Row *r = static_cast<const Row *>(fetch.data);
        for (ULONG i = 0; i < fetch.rowsReturned; ++i) {
            if (r[i].id.kind != kColGuidNumber) CoTaskMemFree(r[i].id.name);
            CoTaskMemFree(r[i].name);
        }
        CoTaskMemFree(fetch.data);
    }
    if (fetch.varData) CoTaskMemFree(fetch.varData);
    columns->Release();
    if (hr != S_OK) return hr;
    // An unset DataField counts as an empty string and matches just a column whose name is empty.
    const std::u16string field = m_dataField ? std::u16string(m_dataField) : std::u16string();
    // Folds only the letters A to Z, such as 65 to 97; accented and other letters must match
    // exactly.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (size_t i = 0; i < b.names.size(); ++i) {
        const std::u16string &n = b.names[i];
        // The lengths are compared first because std::equal takes the second range's length on
        // trust from the first.
        if (n.size() == field.size() && std::equal(n.begin(), n.end(), field.begin(), [&](char16_t x, char16_t y) {
                return lower(x) == lower(y);
            })) {
            io.boundColumn = static_cast<int>(i);
            return S_OK;
        }
    }
    return kErrColumnNotFound;
}

// Replaces the shown image with that of the current row, or with nothing for a new row, a null
// value or a column that is not found. ann is owned here until AttachLoadedAnnotations accepts it.
void CYorlCtrl::LoadBoundColumn(bool newRow) {
    if (!io.cursor) return;
    if (!newRow) {
        ICursorUpdateARow *upd = nullptr;
        if (io.cursor->QueryInterface(IID_ICursorUpdateARow, reinterpret_cast<void **>(&upd)) == S_OK) {
            DWORD mode = kEditNone;
            upd->GetEditMode(&mode);
            upd->Release();
            // an edit or an insertion is under way: the row's image stays
            if (mode != kEditNone) return;
        }
    }
    // The image about to be dropped must no longer count as edited, or WriteBoundColumn would
    // store the wrong picture in the row.
    m_dataChanged = VARIANT_FALSE;
    EmptyBitmap();
    ANNHANDLE ann = nullptr;
    int status = 1;
    if (!newRow && FindBoundColumn() == S_OK) {
        ICursorMove *move = nullptr;
        ICursor *clone = nullptr;
        if (io.cursor->QueryInterface(IID_ICursorMove, reinterpret_cast<void **>(&move)) == S_OK) {
            IUnknown *c = nullptr;
            // Bindings and moves on a clone leave the shared cursor's own bindings and position
            // alone. If cloning fails the original is used, with an added reference so that the
            // single Release of clone fits both cases.
            if (move->Clone(0, IID_ICursorMove, &c) == S_OK && c) {
                c->QueryInterface(IID_ICursor, reinterpret_cast<void **>(&clone));
                c->Release();
            }
            if (!clone) {
                clone = move;
                move->AddRef();
            }
            move->Release();
        }
        struct Row {
            CursorBlob value;
            LONG info;
        };
        CursorColumnBinding bind{};
        // This copies the identifier but not a name it may point to. The name belongs to the
        // table, which must not be rebuilt before SetBindings has used it.
        bind.column = io.bind->ids[static_cast<size_t>(io.boundColumn)];
        bind.dataOffset = offsetof(Row, value), bind.infoOffset = offsetof(Row, info), bind.dataType = kTypeBlob;
        bind.varLengthOffset = 0xFFFFFFFFu;
        CursorFetchRows fetch{};
        fetch.rowsRequested = 1;
        fetch.flags = kFetchCalleeAllocates;
        HRESULT hr = clone ? clone->SetBindings(1, &bind, sizeof(Row), 0) : E_NOINTERFACE;
        if (hr == S_OK) {
            // the current row: a move of 0 from it
            ICursorMove *cm = nullptr;
            if (clone->QueryInterface(IID_ICursorMove, reinterpret_cast<void **>(&cm)) == S_OK) {
                // The one-byte bookmark for the current row with an offset of 0 fetches that row
                // without stepping to another.
                BYTE current = kBookmarkCurrent;
                LARGE_INTEGER zero{};
                hr = cm->Move(1, &current, zero, &fetch);
                cm->Release();
            } else {
                hr = E_NOINTERFACE;
            }
        }
        status = hr == S_OK && fetch.rowsReturned == 1 ? 1 : -7;
        if (status == 1) {
            const Row *row = static_cast<const Row *>(fetch.data);
            // A null value leaves status at 1 and the bitmap empty: a row without an image is a
            // valid result.
            if (row->info != kInfoNull) {
                IEntryID *entry = nullptr;
                IUnknown *obj = nullptr;
                IStream *stream = nullptr;
                // The row holds an entry identifier rather than the image bytes. GetInterface
                // exchanges it for an object, which is then asked for its stream.
                if (clone->QueryInterface(IID_IEntryID, reinterpret_cast<void **>(&entry)) == S_OK &&
                    entry->GetInterface(row->value.size, row->value.data, 0, IID_IStream, &obj) == S_OK && obj)
                    obj->QueryInterface(IID_IStream, reinterpret_cast<void **>(&stream));
                if (stream) {
                    status = ReadBoundStream(stream, &ann);
                    stream->Release();
                } else {
                    status = -14;
                }
                if (obj) obj->Release();
                if (entry) entry->Release();
            }
        }
        // Freed only now, since row and the identifier passed to GetInterface lie in fetched
        // memory.
        if (fetch.data) CoTaskMemFree(fetch.data);
        if (fetch.varData) CoTaskMemFree(fetch.varData);
        if (clone) clone->Release();
        // A failed read may have left part of an image or some annotations behind; both are
        // discarded so that the row shows as empty.
        if (status != 1) {
            EmptyBitmap();
            if (ann)
                if (auto destroy = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnDestroy")) destroy(ann, 0);
            ann = nullptr;
        }
    }
    ReplaceListView(true);
    // A result of 1 means the annotations were taken over. Otherwise they still belong to this
    // function and are destroyed.
    if (AttachLoadedAnnotations(ann, true) != 1 && ann)
        if (auto destroy = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnDestroy")) destroy(ann, 0);
}

// The value's stream: its marker first, else last, else one image file.
int CYorlCtrl::ReadBoundStream(IStream *stream, ANNHANDLE *ann) {
    STATSTG stat{};
    if (stream->Stat(&stat, STATFLAG_NONAME) != S_OK) return -7;
    const uint64_t size = stat.cbSize.QuadPart;
    if (size > UINT32_MAX) return -7;
    SetCurrentStream(stream);
    // From here the engine's file calls go to the stream. The redirection has to be undone on the
    // way out, so nothing after this point returns early.
    Y_RedirectIO(StreamOpen, StreamRead, StreamWrite, StreamSeek, StreamClose, nullptr);
    BoundMarker m;
    int found = 0;
    BYTE head[kBoundMarkerSize], tail[kBoundMarkerSize];
    LARGE_INTEGER at{};
    ULONG got = 0, gotTail = 0;
    // A value shorter than one marker cannot contain one; found stays 0 and the whole stream is
    // read as an image file.
    if (size >= kBoundMarkerSize) {
        stream->Seek(at, STREAM_SEEK_SET, nullptr);
        const bool h = stream->Read(head, sizeof head, &got) == S_OK && got == sizeof head;
        // Seeking by minus the marker size from the end lands on the last kBoundMarkerSize bytes.
        at.QuadPart = -static_cast<LONGLONG>(kBoundMarkerSize);
        stream->Seek(at, STREAM_SEEK_END, nullptr);
        const bool t = stream->Read(tail, sizeof tail, &gotTail) == S_OK && gotTail == sizeof tail;
        if (h && t) found = yxcom::FindBoundMarkerAtEnds(head, tail, size, &m);
    }
    at.QuadPart = 0;
    stream->Seek(at, STREAM_SEEK_SET, nullptr);
    // A negative result from the marker search becomes the status, and neither branch below runs.
    int status = found < 0 ? found : 1;
    _LOADFILEOPTION opts{};
    if (found == 1) {
        // the image first; the annotations when it loaded or there was none
        if (m.imageLength) {
            PrepareLoad(&opts, 1, -1, true);
            status = Y_LoadFileOffset(static_cast<YFILE>(1), static_cast<int32_t>(m.imageOffset),
                                      static_cast<int32_t>(m.imageLength), m_loadTarget, st.DataLoadBits, 4, 0x53,
                                      LoadRowCallback, this, &opts, PreferredFormat());
            status = FinishLoad(status);
        }
        // status is still 1 when the value holds annotations but no image, so they load on their
        // own. If they fail to load, ann is null and the image's status stands.
        if (status == 1 && m.annLength && EngineLoaded())
            if (auto f = Ann<int (*)(YFILE, int32_t, int32_t, ANNHANDLE *, void *)>("Y_AnnLoadOffset"))
                if (f(static_cast<YFILE>(1), static_cast<int32_t>(m.annOffset), static_cast<int32_t>(m.annLength), ann,
                      nullptr) != 1)
                    *ann = nullptr;
    } else if (found == 0) {
        PrepareLoad(&opts, 1, -1, true);
        status = Y_LoadFile("BOUNDDATA", m_loadTarget, st.DataLoadBits, 4, 0x53, LoadRowCallback, this, &opts,
                            PreferredFormat());
        status = FinishLoad(status);
    }
    Y_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    SetCurrentStream(nullptr);
    return status;
}

// Stores the edited image in the current row's column but does not commit it; that is left to
// BoundAboutToDo, which finds io.written set.
HRESULT CYorlCtrl::WriteBoundColumn() {
    if (!m_dataChanged) return S_OK;
    HRESULT hr = FindBoundColumn();
    if (hr != S_OK) return hr;
    ICursorUpdateARow *upd = nullptr;
    hr = io.cursor->QueryInterface(IID_ICursorUpdateARow, reinterpret_cast<void **>(&upd));
    if (hr != S_OK) return hr;
    io.editMode = kEditNone;
    hr = upd->GetEditMode(&io.editMode);
    // An edit already under way is joined rather than begun again. io.editMode keeps the mode
    // found beforehand, which later tells BoundAboutToDo who started the edit.
    if (hr == S_OK && io.editMode == kEditNone) hr = upd->BeginUpdate(1);
    if (hr != S_OK) {
        upd->Release();
        return hr;
    }
    if (CheckBitmap(false) == 1) {
        HGLOBAL blob = nullptr;
        uint32_t size = 0;
        if (BoundBlobWriter(st.DataSaveFormat, st.DataSaveBits, st.DataSaveQuality, &blob, &size) != 1) {
            io.written = true;
            upd->Release();
            return kErrCannotWrite;
        }
        // SetColumn receives a pointer into the locked block, so unlocking and freeing wait until
        // it has returned.
        CursorBlob value{size, static_cast<BYTE *>(GlobalLock(blob))};
        CursorBindParams p{};
        p.maxLength = sizeof value;
        p.dataType = kTypeBlob;
        p.data = &value;
        hr = upd->SetColumn(&io.bind->ids[static_cast<size_t>(io.boundColumn)], &p);
        GlobalUnlock(blob);
        GlobalFree(blob);
        if (hr != S_OK) {
            // the edit stays: the image is still to be written
            upd->Release();
            return hr;
        }
    }
    // cleared only once the column holds the image
    m_dataChanged = VARIANT_FALSE;
    upd->Release();
    io.written = true;
    return S_OK;
}

// Second half of a write. written is reset at once, so one WriteBoundColumn leads to at most one
// Update.
HRESULT CYorlCtrl::BoundAboutToDo() {
    if (!io.written) return S_OK;
    io.written = false;
    HRESULT hr = FindBoundColumn();
    if (hr != S_OK) return hr;
    // Somebody else had opened the edit before the image was written, and committing it is left to
    // them. Only an edit begun by WriteBoundColumn is committed here.
    if (io.editMode != kEditNone) return S_OK;
    ICursorUpdateARow *upd = nullptr;
    hr = io.cursor->QueryInterface(IID_ICursorUpdateARow, reinterpret_cast<void **>(&upd));
    if (hr != S_OK) return hr;
    hr = upd->Update(nullptr, nullptr, nullptr);
    upd->Release();
    return hr;
}

bool CYorlCtrl::DataFieldNames(std::vector<YxComPredefined> *out) {
    if (!io.cursor) return false;
    FindBoundColumn(); // the table is rebuilt whether or not DataField names one
    if (!io.bind || io.bind->names.empty()) return false;
    // The cookie is the index into names, which DataFieldName uses to find the text again. It
    // holds only until the table is next rebuilt.
    for (size_t i = 0; i < io.bind->names.size(); ++i) out->push_back({io.bind->names[i], static_cast<DWORD>(i)});
    return true;
}

bool CYorlCtrl::DataFieldName(DWORD cookie, VARIANT *out) {
    if (!io.bind || cookie >= io.bind->names.size()) return false;
    VariantInit(out);
    out->vt = VT_BSTR;
    const std::u16string &n = io.bind->names[cookie];
    // Copies by length, and the string then belongs to the receiver of the VARIANT.
    out->bstrVal = SysAllocStringLen(n.data(), static_cast<UINT>(n.size()));
    return true;
}

// ---- the binding properties -------------------------------------------------------------------
HRESULT CYorlCtrl::get_DataSource(IUnknown **p) {
    if (!p) return E_POINTER;
    *p = nullptr;
    return S_OK;
}
HRESULT CYorlCtrl::put_DataSource(IUnknown *) {
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::get_DataField(BSTR *p) {
    if (!p) return E_POINTER;
    *p = SysAllocString(m_dataField ? m_dataField : u"");
    return S_OK;
}
// Only stores the name. The column is looked up at the next load, write or list request, so the
// shown image does not change here.
HRESULT CYorlCtrl::put_DataField(BSTR v) {
    SysFreeString(m_dataField);
    m_dataField = SysAllocString(v ? v : u"");
    SetModified();
    return S_OK;
}
// Makes a getter and setter over the persisted field of the same name. Values are stored
// unchecked: DataLoadBits is used by ReadBoundStream, the DataSave ones by WriteBoundColumn.
#define YX_BIND_SHORT(Name)                                                                                  \
    HRESULT CYorlCtrl::get_##Name(SHORT *p) {                                                               \
        if (!p) return E_POINTER;                                                                           \
        *p = st.Name;                                                                                       \
        return S_OK;                                                                                        \
    }                                                                                                       \
    HRESULT CYorlCtrl::put_##Name(SHORT v) {                                                                \
        st.Name = v;                                                                                        \
        SetModified();                                                                                      \
        return S_OK;                                                                                        \
    }
YX_BIND_SHORT(DataLoadBits)
YX_BIND_SHORT(DataSaveBits)
YX_BIND_SHORT(DataSaveFormat)
YX_BIND_SHORT(DataSaveQuality)
#undef YX_BIND_SHORT

} // namespace yxocx
