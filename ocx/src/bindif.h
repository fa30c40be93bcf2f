// The container's data-binding interfaces the control speaks: the row
// cursor, its moving, row-update and entry-identifier interfaces, the cursor
// notifications, the bound object and its site. Slots are in the published
// order; only the records the control passes are described.
#pragma once

#include <yx/yxcom.h>

namespace yxocx {

// Column identifiers: a set (GUID) with a number or a name, or a name alone.
enum : DWORD { kColGuidName = 0, kColGuidNumber = 5, kColName = 2 };
struct CursorColumnId {
    GUID guid;
    DWORD kind;
    union {
        LONG number;
        LPOLESTR name;
    };
};

struct CursorColumnBinding {
    CursorColumnId column;
    ULONG dataOffset;     // of the value in a row
    ULONG maxLength;
    ULONG varLengthOffset; // 0xFFFFFFFF: none
    ULONG infoOffset;      // of the status (-1 for a null value)
    DWORD binding;
    DWORD dataType;
};

struct CursorFetchRows {
    ULONG rowsRequested;
    DWORD flags; // 1: the cursor allocates the buffers (task allocator)
    void *data;
    void *varData;
    ULONG varDataSize;
    ULONG rowsReturned;
};

struct CursorBindParams {
    ULONG maxLength;
    DWORD binding;
    DWORD dataType;
    void *data;
    ULONG varDataLength;
    DWORD info;
};

struct CursorNotifyReason {
    DWORD reason;
    VARIANT arg1;
    VARIANT arg2;
};

// A BLOB value in a fetched row: its size and the bytes (an entry
// identifier for a long value).
struct CursorBlob {
    ULONG size;
    BYTE *data;
};

// The one-byte bookmarks of the first, the current and the last row.
constexpr BYTE kBookmarkFirst = 1, kBookmarkCurrent = 2, kBookmarkLast = 3;
constexpr DWORD kTypeBlob = 65, kTypeWstr = 31, kTypeColumnId = 72;
constexpr DWORD kFetchCalleeAllocates = 1;
constexpr DWORD kEditNone = 1, kEditUpdate = 2, kEditAdd = 3;
constexpr DWORD kEventRowChanged = 1, kEventRowDataChanged = 2;
constexpr DWORD kReasonClose = 1, kReasonEdit = 3, kReasonAddNew = 20;
constexpr LONG kInfoNull = -1;
constexpr DISPID kDispidDataSource = 90;
constexpr HRESULT kErrColumnNotFound = static_cast<HRESULT>(0x80040E02u);
constexpr HRESULT kErrNoStream = static_cast<HRESULT>(0x80040E04u);
constexpr HRESULT kErrCannotWrite = static_cast<HRESULT>(0x80040E1Bu);

// The set of the column-information cursor's columns: number 2 the column's
// identifier, number 3 its name.
extern const GUID kColumnInfoSet;
constexpr LONG kInfoColumnId = 2, kInfoColumnName = 3;

extern const IID IID_ICursor, IID_ICursorMove, IID_ICursorUpdateARow, IID_IEntryID, IID_INotifyDBEvents,
    IID_IBoundObject, IID_IBoundObjectSite;

struct ICursor : IUnknown {
    virtual HRESULT GetColumnsCursor(const IID &riid, IUnknown **columns, ULONG *rows) = 0;
    virtual HRESULT SetBindings(ULONG count, CursorColumnBinding *bindings, ULONG rowLength, DWORD flags) = 0;
    virtual HRESULT GetBindings(ULONG *count, CursorColumnBinding **bindings, ULONG *rowLength) = 0;
    virtual HRESULT GetNextRows(LARGE_INTEGER skip, CursorFetchRows *fetch) = 0;
    virtual HRESULT Requery() = 0;

protected:
    ~ICursor() = default;
};

struct ICursorMove : ICursor {
    virtual HRESULT Move(ULONG bookmarkSize, void *bookmark, LARGE_INTEGER offset, CursorFetchRows *fetch) = 0;
    virtual HRESULT GetBookmark(CursorColumnId *type, ULONG maxSize, ULONG *size, void *bookmark) = 0;
    virtual HRESULT Clone(DWORD flags, const IID &riid, IUnknown **clone) = 0;

protected:
    ~ICursorMove() = default;
};

struct ICursorUpdateARow : IUnknown {
    virtual HRESULT BeginUpdate(DWORD action) = 0;
    virtual HRESULT SetColumn(CursorColumnId *column, CursorBindParams *params) = 0;
    virtual HRESULT GetColumn(CursorColumnId *column, CursorBindParams *params, ULONG *maxLength) = 0;
    virtual HRESULT GetEditMode(DWORD *mode) = 0;
    virtual HRESULT Update(CursorColumnId *bookmarkType, ULONG *bookmarkSize, void **bookmark) = 0;
    virtual HRESULT Cancel() = 0;
    virtual HRESULT Delete() = 0;

protected:
    ~ICursorUpdateARow() = default;
};

struct IEntryID : IUnknown {
    virtual HRESULT GetInterface(ULONG size, void *entryId, DWORD reserved, const IID &riid, IUnknown **object) = 0;

protected:
    ~IEntryID() = default;
};

struct INotifyDBEvents : IUnknown {
    virtual HRESULT OKToDo(DWORD what, ULONG count, CursorNotifyReason *reasons) = 0;
    virtual HRESULT Cancelled(DWORD what, ULONG count, CursorNotifyReason *reasons) = 0;
    virtual HRESULT SyncBefore(DWORD what, ULONG count, CursorNotifyReason *reasons) = 0;
    virtual HRESULT AboutToDo(DWORD what, ULONG count, CursorNotifyReason *reasons) = 0;
    virtual HRESULT FailedToDo(DWORD what, ULONG count, CursorNotifyReason *reasons, HRESULT error) = 0;
    virtual HRESULT SyncAfter(DWORD what, ULONG count, CursorNotifyReason *reasons) = 0;
    virtual HRESULT DidEvent(DWORD what, ULONG count, CursorNotifyReason *reasons) = 0;

protected:
    ~INotifyDBEvents() = default;
};

struct IBoundObject : IUnknown {
    virtual HRESULT OnSourceChanged(DISPID dispid, BOOL bound, BOOL *ownTransfer) = 0;
    virtual HRESULT IsDirty(DISPID dispid) = 0;

protected:
    ~IBoundObject() = default;
};

struct IBoundObjectSite : IUnknown {
    virtual HRESULT GetCursor(DISPID dispid, ICursor **cursor, void **columnId) = 0;

protected:
    ~IBoundObjectSite() = default;
};

} // namespace yxocx
