// OLE DB consumer interfaces and the data-binding DataSource, in their
// published method orders: only what the toolkit's data-bound controls call
// and its SQLite provider answers. C++ only.
//
// On this 64-bit platform the counts, lengths, ordinals and offsets of the
// structures are pointer-sized, as the published headers make them; the
// length part a provider writes into a consumer's row buffer is 32-bit
// (DBLENGTHPART), so a buffer of status, length and a pointer-sized value
// is 16 bytes with the value at 8.
#ifndef YX_OLEDB_H
#define YX_OLEDB_H

#ifndef __cplusplus
#error "<yx/yxoledb.h> is a C++ header"
#endif

#include <yx/yxcom.h>

#include <cstddef>

// Gives data-bound code and a row provider common types, handles and abstract interfaces to trade
// rows through. A consumer reads column descriptions from IColumnsInfo, lays out a row buffer as
// DBBINDING records and turns them into an accessor handle with IAccessor. It then fetches row
// handles from IRowset, has GetData fill the buffer through that accessor, and finally releases
// rows and accessor. IRowsetChange and IRowsetUpdate send edits back by the same handles, while
// IRowPosition and DataSource share the current row and the rowset.
typedef ULONG_PTR DBCOUNTITEM;
typedef LONG_PTR DBROWCOUNT;
typedef LONG_PTR DBROWOFFSET;
typedef ULONG_PTR DBLENGTH;
typedef ULONG_PTR DBORDINAL;
typedef ULONG_PTR DBBYTEOFFSET;
typedef ULONG DBLENGTHPART;
typedef ULONG DBREFCOUNT;
typedef ULONG_PTR HROW;
typedef ULONG_PTR HACCESSOR;
typedef ULONG_PTR HCHAPTER;
typedef DWORD DBROWSTATUS;
typedef DWORD DBROWOPTIONS;
typedef DWORD DBPENDINGSTATUS;
typedef DWORD DBPOSITIONFLAGS;
typedef DWORD DBREASON;
typedef DWORD DBEVENTPHASE;
typedef DWORD DBPROPID;
typedef DWORD DBPROPOPTIONS;
typedef DWORD DBPROPSTATUS;
typedef DWORD DBACCESSORFLAGS;
typedef DWORD DBBINDSTATUS;
typedef DWORD DBSTATUS;
typedef DWORD DBCOLUMNFLAGS;
typedef DWORD DBPART;
typedef DWORD DBMEMOWNER;
typedef DWORD DBPARAMIO;
typedef DWORD DBKIND;
typedef WORD DBTYPE;
typedef BSTR DataMember;

#define DB_NULL_HROW ((HROW)0)
#define DB_NULL_HACCESSOR ((HACCESSOR)0)
#define DB_NULL_HCHAPTER ((HCHAPTER)0)

// ---- results --------------------------------------------------------------------
#define DB_E_BADACCESSORHANDLE ((HRESULT)0x80040E00u)
#define DB_E_BADROWHANDLE ((HRESULT)0x80040E04u)
#define DB_E_BADBINDINFO ((HRESULT)0x80040E08u)
#define DB_E_ERRORSOCCURRED ((HRESULT)0x80040E21u)
#define DB_E_DELETEDROW ((HRESULT)0x80040E23u)
#define DB_E_BADACCESSORFLAGS ((HRESULT)0x80040E46u)
#define DB_E_CANCELED ((HRESULT)0x80040E4Eu)
// The severity bit is clear, so SUCCEEDED is true: a fetch loop must compare against this code or
// look at the row count, or it will not notice the end.
#define DB_S_ENDOFROWSET ((HRESULT)0x00040EC6u)
#define DB_S_ERRORSOCCURRED ((HRESULT)0x00040EDAu)

// ---- types, parts, statuses ---------------------------------------------------------
enum {
    DBTYPE_EMPTY = 0, DBTYPE_NULL = 1, DBTYPE_I2 = 2, DBTYPE_I4 = 3, DBTYPE_R8 = 5, DBTYPE_BSTR = 8,
    DBTYPE_IUNKNOWN = 13, DBTYPE_I8 = 20, DBTYPE_BYTES = 128, DBTYPE_STR = 129, DBTYPE_WSTR = 130,
    // A flag rather than a type: DBTYPE_WSTR | DBTYPE_BYREF is 0x4082, a pointer to the text in
    // the value part. Mask it off before switching on the type.
    DBTYPE_BYREF = 0x4000
};
enum { DBPART_INVALID = 0, DBPART_VALUE = 1, DBPART_LENGTH = 2, DBPART_STATUS = 4 };
enum { DBMEMOWNER_CLIENTOWNED = 0, DBMEMOWNER_PROVIDEROWNED = 1 };
enum { DBPARAMIO_NOTPARAM = 0 };
enum { DBACCESSOR_INVALID = 0, DBACCESSOR_PASSBYREF = 1, DBACCESSOR_ROWDATA = 2 };
enum {
    DBBINDSTATUS_OK = 0, DBBINDSTATUS_BADORDINAL = 1, DBBINDSTATUS_UNSUPPORTEDCONVERSION = 2,
    DBBINDSTATUS_BADBINDINFO = 3, DBBINDSTATUS_NOINTERFACE = 5
};
// Success and failure values are interleaved, so neither a nonzero test nor a range test finds
// errors: 3 (null) and 4 (truncated) are successes. Check the status before using the value, which
// means nothing for a null.
enum {
    DBSTATUS_S_OK = 0, DBSTATUS_E_BADACCESSOR = 1, DBSTATUS_E_CANTCONVERTVALUE = 2, DBSTATUS_S_ISNULL = 3,
    DBSTATUS_S_TRUNCATED = 4
};
enum {
    DBCOLUMNFLAGS_ISBOOKMARK = 0x1, DBCOLUMNFLAGS_WRITE = 0x4, DBCOLUMNFLAGS_ISFIXEDLENGTH = 0x10,
    DBCOLUMNFLAGS_ISNULLABLE = 0x20, DBCOLUMNFLAGS_MAYBENULL = 0x40, DBCOLUMNFLAGS_ISLONG = 0x80
};
// Picks the live members of DBID's two unions: the GUID kinds use guid, the PGUID kinds pguid, and
// the ending says pwszName or ulPropid. With DBKIND_NAME or DBKIND_PROPID uGuid means nothing;
// with DBKIND_GUID uName means nothing.
enum {
    DBKIND_GUID_NAME = 0, DBKIND_GUID_PROPID = 1, DBKIND_NAME = 2, DBKIND_PGUID_NAME = 3, DBKIND_PGUID_PROPID = 4,
    DBKIND_PROPID = 5, DBKIND_GUID = 6
};
enum { DBROWSTATUS_S_OK = 0, DBROWSTATUS_E_INVALID = 12 };
// One bit each, so GetPendingRows can take a filter: NEW | CHANGED | DELETED is 7.
enum {
    DBPENDINGSTATUS_NEW = 1, DBPENDINGSTATUS_CHANGED = 2, DBPENDINGSTATUS_DELETED = 4,
    DBPENDINGSTATUS_UNCHANGED = 8, DBPENDINGSTATUS_INVALIDROW = 16
};
// Plain values, not bits: 3 is EOF, not NOROW with BOF.
enum { DBPOSITION_OK = 0, DBPOSITION_NOROW = 1, DBPOSITION_BOF = 2, DBPOSITION_EOF = 3 };
enum {
    DBEVENTPHASE_OKTODO = 0, DBEVENTPHASE_ABOUTTODO = 1, DBEVENTPHASE_SYNCHAFTER = 2, DBEVENTPHASE_FAILEDTODO = 3,
    DBEVENTPHASE_DIDEVENT = 4
};
enum { DBREASON_ROWPOSITION_CHANGED = 15, DBREASON_ROWPOSITION_CHAPTERCHANGED = 16, DBREASON_ROWPOSITION_CLEARED = 17 };
enum { DBPROPOPTIONS_REQUIRED = 0, DBPROPOPTIONS_OPTIONAL = 1 };
enum { DBPROPSTATUS_OK = 0, DBPROPSTATUS_NOTSUPPORTED = 1, DBPROPSTATUS_BADVALUE = 2 };
// Property numbers count only within their set: this one goes with DBPROPSET_DBINIT, the next with
// DBPROPSET_DATASOURCEINFO.
#define DBPROP_INIT_DATASOURCE 0x3Bu
#define DBPROP_PROVIDERNAME 0x60u
#define DBPROP_PROVIDERFILENAME DBPROP_PROVIDERNAME

// ---- structures -------------------------------------------------------------------------
typedef struct tagDBOBJECT {
    DWORD dwFlags;
    IID iid;
} DBOBJECT;

typedef struct tagDBBINDEXT DBBINDEXT;
typedef struct tagDBBINDING {
    DBORDINAL iOrdinal;
    // Offsets run from the start of the row buffer. A second column after a 16-byte first one has
    // its status at 16, length at 20 and value at 24, for a cbRowSize of 32.
    DBBYTEOFFSET obValue;
    DBBYTEOFFSET obLength;
    DBBYTEOFFSET obStatus;
    ITypeInfo *pTypeInfo;
    DBOBJECT *pObject;
    DBBINDEXT *pBindExt;
    // DBPART_ bits; an offset above counts only if its part is named here.
    DBPART dwPart;
    // With client-owned memory the consumer frees what the provider allocated for a BYREF or BSTR
    // value; provider-owned memory must not be freed by it.
    DBMEMOWNER dwMemOwner;
    DBPARAMIO eParamIO;
    // Bytes, terminator included: ten characters of DBTYPE_WSTR need 22.
    DBLENGTH cbMaxLen;
    DWORD dwFlags;
    DBTYPE wType;
    BYTE bPrecision;
    BYTE bScale;
} DBBINDING;

typedef struct tagDBID {
    union {
        GUID guid;
        GUID *pguid;
    } uGuid;
    DBKIND eKind;
    union {
        LPOLESTR pwszName;
        ULONG ulPropid;
    } uName;
} DBID;

typedef struct tagDBCOLUMNINFO {
    // Points into the strings buffer GetColumnInfo returns, so it is not freed by itself and dies
    // with that buffer.
    LPOLESTR pwszName;
    ITypeInfo *pTypeInfo;
    DBORDINAL iOrdinal;
    DBCOLUMNFLAGS dwFlags;
    // Characters for string types, bytes for DBTYPE_BYTES; a buffer for a DBTYPE_WSTR column of 10
    // therefore needs (10 + 1) * 2 = 22 bytes.
    DBLENGTH ulColumnSize;
    DBTYPE wType;
    BYTE bPrecision;
    BYTE bScale;
    DBID columnid;
} DBCOLUMNINFO;

typedef struct tagDBPROP {
    DBPROPID dwPropertyID;
    DBPROPOPTIONS dwOptions;
    DBPROPSTATUS dwStatus;
    DBID colid;
    VARIANT vValue;
} DBPROP;

typedef struct tagDBPROPSET {
    DBPROP *rgProperties;
    ULONG cProperties;
    GUID guidPropertySet;
} DBPROPSET;

typedef struct tagDBPROPIDSET {
    DBPROPID *rgPropertyIDs;
    // 0 asks for every property of the set; rgPropertyIDs is then ignored.
    ULONG cPropertyIDs;
    GUID guidPropertySet;
} DBPROPIDSET;

typedef struct tagDBPROPINFOSET DBPROPINFOSET;

static_assert(sizeof(DBOBJECT) == 20);
static_assert(sizeof(DBBINDING) == 88 && offsetof(DBBINDING, dwPart) == 56 && offsetof(DBBINDING, cbMaxLen) == 72 &&
              offsetof(DBBINDING, wType) == 84);
static_assert(sizeof(DBID) == 32 && offsetof(DBID, eKind) == 16 && offsetof(DBID, uName) == 24);
static_assert(sizeof(DBCOLUMNINFO) == 80 && offsetof(DBCOLUMNINFO, ulColumnSize) == 32 &&
              offsetof(DBCOLUMNINFO, wType) == 40 && offsetof(DBCOLUMNINFO, columnid) == 48);
static_assert(sizeof(DBPROP) == 72 && offsetof(DBPROP, colid) == 16 && offsetof(DBPROP, vValue) == 48);
// The GUID needs only 4-byte alignment, so it follows the count directly at 12 and ends at 28; 4
// bytes of tail padding make 32, the stride in an array of sets.
static_assert(sizeof(DBPROPSET) == 32 && offsetof(DBPROPSET, guidPropertySet) == 12);
static_assert(sizeof(DBPROPIDSET) == 32 && offsetof(DBPROPIDSET, guidPropertySet) == 12);

// ---- identifiers --------------------------------------------------------------------------
#define YX_OLEDB_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};
// Identifiers made with this differ only in their first 32 bits. The GUID macro supplies the
// semicolon, so the uses below have none.
#define YX_OLEDB_IID(name, l) YX_OLEDB_GUID(name, l, 0x2A1C, 0x11CE, 0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D)
YX_OLEDB_IID(IID_IRowsetChange, 0x0C733A05)
YX_OLEDB_IID(IID_IColumnsInfo, 0x0C733A11)
YX_OLEDB_IID(IID_ISequentialStream, 0x0C733A30)
YX_OLEDB_IID(IID_IRowsetInfo, 0x0C733A55)
YX_OLEDB_IID(IID_IRowsetUpdate, 0x0C733A6D)
YX_OLEDB_IID(IID_IGetDataSource, 0x0C733A75)
YX_OLEDB_IID(IID_IRowset, 0x0C733A7C)
YX_OLEDB_IID(IID_IDBProperties, 0x0C733A8A)
YX_OLEDB_IID(IID_IAccessor, 0x0C733A8C)
YX_OLEDB_IID(IID_IRowPosition, 0x0C733A94)
YX_OLEDB_GUID(IID_IRowPositionChange, 0x0997A571, 0x126E, 0x11D0, 0x9F, 0x8A, 0x00, 0xA0, 0xC9, 0xA0, 0x63, 0x1E)
YX_OLEDB_GUID(IID_DataSourceListener, 0x7C0FFAB2, 0xCD84, 0x11D0, 0x94, 0x9A, 0x00, 0xA0, 0xC9, 0x11, 0x10, 0xED)
YX_OLEDB_GUID(IID_DataSource, 0x7C0FFAB3, 0xCD84, 0x11D0, 0x94, 0x9A, 0x00, 0xA0, 0xC9, 0x11, 0x10, 0xED)
YX_OLEDB_GUID(DBPROPSET_DATASOURCEINFO, 0xC8B522BB, 0x5CF3, 0x11CE, 0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D)
YX_OLEDB_GUID(DBPROPSET_DBINIT, 0xC8B522BC, 0x5CF3, 0x11CE, 0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D)
#undef YX_OLEDB_IID

// ---- interfaces ---------------------------------------------------------------------------
struct ISequentialStream : IUnknown {
    // Declaration order fixes the vtable: after IUnknown's three slots (0 to 2) Read is slot 3 and
    // Write slot 4. Reordering or inserting methods, here or in the interfaces below, breaks
    // callers built against this order.
    virtual HRESULT Read(void *pv, ULONG cb, ULONG *pcbRead) = 0;
    virtual HRESULT Write(const void *pv, ULONG cb, ULONG *pcbWritten) = 0;

protected:
    // Protected and non-virtual: objects cannot be deleted through an interface pointer, only
    // released, and no destructor slots enter the vtable.
    ~ISequentialStream() = default;
};

struct IRowset : IUnknown {
    virtual HRESULT AddRefRows(DBCOUNTITEM cRows, const HROW rghRows[], DBREFCOUNT rgRefCounts[],
                               DBROWSTATUS rgRowStatus[]) = 0;
    virtual HRESULT GetData(HROW hRow, HACCESSOR hAccessor, void *pData) = 0;
    // If *prghRows is null on entry the provider allocates the array, which the caller frees with
    // CoTaskMemFree; otherwise the caller's array must have room for the rows asked for.
    // DB_S_ENDOFROWSET may still come with rows, so process *pcRowsObtained of them before
    // stopping.
    virtual HRESULT GetNextRows(HCHAPTER hReserved, DBROWOFFSET lRowsOffset, DBROWCOUNT cRows,
                                DBCOUNTITEM *pcRowsObtained, HROW **prghRows) = 0;
    virtual HRESULT ReleaseRows(DBCOUNTITEM cRows, const HROW rghRows[], DBROWOPTIONS rgRowOptions[],
                                DBREFCOUNT rgRefCounts[], DBROWSTATUS rgRowStatus[]) = 0;
    virtual HRESULT RestartPosition(HCHAPTER hReserved) = 0;

protected:
    ~IRowset() = default;
};

struct IColumnsInfo : IUnknown {
    // Two allocations come back, the records and the strings; the caller frees both with
    // CoTaskMemFree, after the last use of any pwszName.
    virtual HRESULT GetColumnInfo(DBORDINAL *pcColumns, DBCOLUMNINFO **prgInfo, OLECHAR **ppStringsBuffer) = 0;
    virtual HRESULT MapColumnIDs(DBORDINAL cColumnIDs, const DBID rgColumnIDs[], DBORDINAL rgColumns[]) = 0;

protected:
    ~IColumnsInfo() = default;
};

struct IAccessor : IUnknown {
    virtual HRESULT AddRefAccessor(HACCESSOR hAccessor, DBREFCOUNT *pcRefCount) = 0;
    virtual HRESULT CreateAccessor(DBACCESSORFLAGS dwAccessorFlags, DBCOUNTITEM cBindings,
                                   const DBBINDING rgBindings[], DBLENGTH cbRowSize, HACCESSOR *phAccessor,
                                   DBBINDSTATUS rgStatus[]) = 0;
    virtual HRESULT GetBindings(HACCESSOR hAccessor, DBACCESSORFLAGS *pdwAccessorFlags, DBCOUNTITEM *pcBindings,
                                DBBINDING **prgBindings) = 0;
    virtual HRESULT ReleaseAccessor(HACCESSOR hAccessor, DBREFCOUNT *pcRefCount) = 0;

protected:
    ~IAccessor() = default;
};

struct IRowsetInfo : IUnknown {
    // The caller frees the result from the inside out: clear each vValue, free each rgProperties,
    // then the array of sets.
    virtual HRESULT GetProperties(const ULONG cPropertyIDSets, const DBPROPIDSET rgPropertyIDSets[],
                                  ULONG *pcPropertySets, DBPROPSET **prgPropertySets) = 0;
    virtual HRESULT GetReferencedRowset(DBORDINAL iOrdinal, const IID &riid, IUnknown **ppReferencedRowset) = 0;
    virtual HRESULT GetSpecification(const IID &riid, IUnknown **ppSpecification) = 0;

protected:
    ~IRowsetInfo() = default;
};

struct IGetDataSource : IUnknown {
    virtual HRESULT GetDataSource(const IID &riid, IUnknown **ppDataSource) = 0;

protected:
    ~IGetDataSource() = default;
};

struct IDBProperties : IUnknown {
    virtual HRESULT GetProperties(ULONG cPropertyIDSets, const DBPROPIDSET rgPropertyIDSets[], ULONG *pcPropertySets,
                                  DBPROPSET **prgPropertySets) = 0;
    virtual HRESULT GetPropertyInfo(ULONG cPropertyIDSets, const DBPROPIDSET rgPropertyIDSets[],
                                    ULONG *pcPropertyInfoSets, DBPROPINFOSET **prgPropertyInfoSets,
                                    OLECHAR **ppDescBuffer) = 0;
    virtual HRESULT SetProperties(ULONG cPropertySets, DBPROPSET rgPropertySets[]) = 0;

protected:
    ~IDBProperties() = default;
};

struct IRowsetChange : IUnknown {
    virtual HRESULT DeleteRows(HCHAPTER hReserved, DBCOUNTITEM cRows, const HROW rghRows[],
                               DBROWSTATUS rgRowStatus[]) = 0;
    virtual HRESULT SetData(HROW hRow, HACCESSOR hAccessor, void *pData) = 0;
    virtual HRESULT InsertRow(HCHAPTER hReserved, HACCESSOR hAccessor, void *pData, HROW *phRow) = 0;

protected:
    ~IRowsetChange() = default;
};

// Derived from IRowsetChange, so its own methods start at slot 6. Changes made by SetData,
// InsertRow and DeleteRows can stay pending until Update sends them or Undo drops them.
struct IRowsetUpdate : IRowsetChange {
    virtual HRESULT GetOriginalData(HROW hRow, HACCESSOR hAccessor, void *pData) = 0;
    virtual HRESULT GetPendingRows(HCHAPTER hReserved, DBPENDINGSTATUS dwRowStatus, DBCOUNTITEM *pcPendingRows,
                                   HROW **prgPendingRows, DBPENDINGSTATUS **prgPendingStatus) = 0;
    virtual HRESULT GetRowStatus(HCHAPTER hReserved, DBCOUNTITEM cRows, const HROW rghRows[],
                                 DBPENDINGSTATUS rgPendingStatus[]) = 0;
    virtual HRESULT Undo(HCHAPTER hReserved, DBCOUNTITEM cRows, const HROW rghRows[], DBCOUNTITEM *pcRowsUndone,
                         HROW **prgRowsUndone, DBROWSTATUS **prgRowStatus) = 0;
    // As with Undo, cRows 0 means every row with pending changes.
    virtual HRESULT Update(HCHAPTER hReserved, DBCOUNTITEM cRows, const HROW rghRows[], DBCOUNTITEM *pcRows,
                           HROW **prgRows, DBROWSTATUS **prgRowStatus) = 0;

protected:
    ~IRowsetUpdate() = default;
};

struct IRowPosition : IUnknown {
    virtual HRESULT ClearRowPosition() = 0;
    virtual HRESULT GetRowPosition(HCHAPTER *phChapter, HROW *phRow, DBPOSITIONFLAGS *pdwPositionFlags) = 0;
    virtual HRESULT GetRowset(const IID &riid, IUnknown **ppRowset) = 0;
    virtual HRESULT Initialize(IUnknown *pRowset) = 0;
    virtual HRESULT SetRowPosition(HCHAPTER hChapter, HROW hRow, DBPOSITIONFLAGS dwPositionFlags) = 0;

protected:
    ~IRowPosition() = default;
};

struct IRowPositionChange : IUnknown {
    // One move is announced in phases; S_FALSE from an early phase vetoes it unless fCantDeny is
    // TRUE, and FAILEDTODO or DIDEVENT closes it.
    virtual HRESULT OnRowPositionChange(DBREASON eReason, DBEVENTPHASE ePhase, BOOL fCantDeny) = 0;

protected:
    ~IRowPositionChange() = default;
};

struct DataSourceListener : IUnknown {
    virtual HRESULT dataMemberChanged(DataMember bstrDM) = 0;
    virtual HRESULT dataMemberAdded(DataMember bstrDM) = 0;
    virtual HRESULT dataMemberRemoved(DataMember bstrDM) = 0;

protected:
    ~DataSourceListener() = default;
};

struct DataSource : IUnknown {
    // The object answered carries a reference the caller releases; riid says which interface
    // *ppunk really points to, despite its IUnknown type.
    virtual HRESULT getDataMember(DataMember bstrDM, const IID &riid, IUnknown **ppunk) = 0;
    virtual HRESULT getDataMemberName(LONG lIndex, DataMember *pbstrDM) = 0;
    virtual HRESULT getDataMemberCount(LONG *plCount) = 0;
    // Pair with removeDataSourceListener on the same pointer before the listener goes away.
    virtual HRESULT addDataSourceListener(DataSourceListener *pDSL) = 0;
    virtual HRESULT removeDataSourceListener(DataSourceListener *pDSL) = 0;

protected:
    ~DataSource() = default;
};

#endif
