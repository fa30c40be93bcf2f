// A string property of an OLE DB data source set through IDBProperties, for
// the tests that drive the SQLite provider.
#ifndef YX_OLEDB_PROPS_H
#define YX_OLEDB_PROPS_H

#include <yx/yxoledb.h>

#include <string>

inline HRESULT SetStringProperty(IUnknown *source, const GUID &set, DBPROPID id, const std::u16string &v) {
    IDBProperties *props = nullptr;
    HRESULT hr = source->QueryInterface(IID_IDBProperties, reinterpret_cast<void **>(&props));
    if (FAILED(hr)) return hr;
    DBPROP p{};
    p.dwPropertyID = id;
    p.vValue.vt = VT_BSTR;
    p.vValue.bstrVal = SysAllocStringLen(v.data(), UINT(v.size()));
    DBPROPSET s{&p, 1, set};
    hr = props->SetProperties(1, &s);
    VariantClear(&p.vValue);
    props->Release();
    return hr;
}

#endif
