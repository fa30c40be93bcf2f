// The SQLite OLE DB provider's own identifiers: its data-source class and
// the property set that chooses the table of the empty data member.
#ifndef YX_OLEDBSQLITE_H
#define YX_OLEDBSQLITE_H

#include <yx/yxoledb.h>

// {5E1B7A40-0B3C-4C62-9F11-7A2D3C8E0110}
YX_OLEDB_GUID(CLSID_YxOleDbSqlite, 0x5E1B7A40, 0x0B3C, 0x4C62, 0x9F, 0x11, 0x7A, 0x2D, 0x3C, 0x8E, 0x01, 0x10)
// {5E1B7A41-0B3C-4C62-9F11-7A2D3C8E0110}
YX_OLEDB_GUID(DBPROPSET_YXSQLITE, 0x5E1B7A41, 0x0B3C, 0x4C62, 0x9F, 0x11, 0x7A, 0x2D, 0x3C, 0x8E, 0x01, 0x10)
#define YX_OLEDBSQLITE_PROGID u"YxOleDbSqlite.DataSource"
// the table that the empty data member names (VT_BSTR)
#define YXPROP_SQLITE_DEFAULTTABLE 1u
// what DBPROP_PROVIDERFILENAME answers until it is set
#define YX_OLEDBSQLITE_FILENAME u"libyxoledbsqlite.so"

#endif
