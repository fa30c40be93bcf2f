// A library that names another library's interfaces as types: an argument
// of such a type reaches the member as that interface (asked of the object
// the script passed), anything else is a type mismatch, null stays null.
#include <yx/yxcom.h>

#include "yxcomimport.h"
#include "yxcomtest.h"
#include "com_test_support.h"

YX_COM_DEFINE_MODULE()

namespace {

// the test library's identifiers (its tables are not linked here)
const IID kTestDispatch = {0x8F01457C, 0x0029, 0x4AC3, {0x8F, 0x44, 0x8F, 0x41, 0xDB, 0xBE, 0x84, 0x68}};
const IID kTestDual = {0xFEFB189A, 0x6B2D, 0x46DC, {0x83, 0x47, 0xF5, 0x7F, 0x4B, 0x11, 0x85, 0xF4}};

class Importer final : public YxComObjectRoot, public YxComDispatchImpl<IYxComImport> {
public:
    static constexpr bool kAggregatable = false;
    explicit Importer(IUnknown *outer) : YxComObjectRoot(outer) {}
    ~Importer() override {
        if (m_peer) m_peer->Release();
    }
    YX_COM_IUNKNOWN
    HRESULT get_Peer(IYxComTest **p) override {
        *p = m_peer;
        if (m_peer) m_peer->AddRef();
        return S_OK;
    }
    HRESULT put_Peer(IYxComTest *p) override {
        if (p) p->AddRef();
        if (m_peer) m_peer->Release();
        m_peer = p;
        return S_OK;
    }
    // the dual interface's own table, reached without Invoke
    HRESULT Count(IYxComTestDual *dual, LONG *r) override {
        m_seen = dual;
        *r = -1;
        return dual ? dual->get_Counter(r) : S_OK;
    }
    HRESULT Same(IYxComTestDual *dual, IYxComTestDual **r) override {
        if (dual) dual->AddRef();
        *r = dual;
        return S_OK;
    }
    IYxComTest *m_peer = nullptr;
    void *m_seen = nullptr;

protected:
    void *QueryItf(const IID &iid) override {
        return iid == IID_IDispatch || iid == DIID_IYxComImport ? static_cast<IYxComImport *>(this) : nullptr;
    }
};

HRESULT Call(IDispatch *d, DISPID id, WORD flags, VARIANT arg, VARIANT *result, UINT *argErr) {
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS dp{&arg, flags == DISPATCH_PROPERTYPUT ? &put : nullptr, 1, flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    EXCEPINFO ei{};
    return d->Invoke(id, IID_NULL, 0, flags, &dp, result, &ei, argErr);
}

VARIANT Disp(IDispatch *p) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = p;
    return v;
}

class ImportedTypes : public RegisteredServer {};

TEST_F(ImportedTypes, ArgumentsAreAskedForTheirInterface) {
    IDispatch *test = nullptr;
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(u"YxCom.Test", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void **>(&test)), S_OK);
    void *dualWanted = nullptr;
    ASSERT_EQ(test->QueryInterface(kTestDual, &dualWanted), S_OK);
    IYxComTestDual *dual = static_cast<IYxComTestDual *>(dualWanted);
    ASSERT_EQ(dual->put_Counter(7), S_OK);

    IDispatch *imp = nullptr;
    ASSERT_EQ(YxComCreate<Importer>(nullptr, IID_IDispatch, reinterpret_cast<void **>(&imp)), S_OK);
    Importer *self = static_cast<Importer *>(static_cast<IYxComImport *>(imp));

    VARIANT r;
    VariantInit(&r);
    UINT argErr = 99;
    EXPECT_EQ(Call(imp, 2, DISPATCH_METHOD, Disp(test), &r, &argErr), S_OK);
    EXPECT_EQ(self->m_seen, dualWanted);
    EXPECT_EQ(r.vt, VT_I4);
    EXPECT_EQ(r.lVal, 7);

    // the result of an interface type is an IDispatch of that interface
    EXPECT_EQ(Call(imp, 3, DISPATCH_METHOD, Disp(test), &r, &argErr), S_OK);
    EXPECT_EQ(r.vt, VT_DISPATCH);
    EXPECT_EQ(static_cast<void *>(r.pdispVal), dualWanted);
    VariantClear(&r);

    // an object without the interface is refused, naming the argument
    EXPECT_EQ(Call(imp, 2, DISPATCH_METHOD, Disp(imp), &r, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"not an object");
    EXPECT_EQ(Call(imp, 2, DISPATCH_METHOD, text, &r, &argErr), DISP_E_TYPEMISMATCH);
    VariantClear(&text);
    // null stays null
    self->m_seen = &argErr;
    EXPECT_EQ(Call(imp, 2, DISPATCH_METHOD, Disp(nullptr), &r, &argErr), S_OK);
    EXPECT_EQ(self->m_seen, nullptr);

    // a property of an interface type: the dispatch interface asked for
    EXPECT_EQ(Call(imp, 1, DISPATCH_PROPERTYPUT, Disp(test), nullptr, &argErr), S_OK);
    void *itf = nullptr;
    ASSERT_EQ(test->QueryInterface(kTestDispatch, &itf), S_OK);
    EXPECT_EQ(static_cast<void *>(self->m_peer), itf);
    static_cast<IUnknown *>(itf)->Release();
    EXPECT_EQ(Call(imp, 1, DISPATCH_PROPERTYPUT, Disp(imp), nullptr, &argErr), DISP_E_TYPEMISMATCH);

    imp->Release();
    dual->Release();
    test->Release();
}

} // namespace
