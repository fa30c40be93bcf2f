/* A C client of the test server: registration in a temporary registry,
 * creation by ProgID, the dual interface through its C table, IDispatch by
 * name with EXCEPINFO, and an event sink written as a C table. */
#include "yxcomtest.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Loads the server library named by the first argument, registers it, drives its test object
   through C function tables and counts every check. main runs straight down, and the order
   matters: the registry directory is set before the server registers, the object exists before
   events are hooked up, and every reference is dropped before the library is closed. The Sink
   functions run while FireEvents is being called and leave their record in a Sink on main's stack,
   which main inspects afterwards. The exit code is 2 when the setup fails, 1 when a check or a
   needed step fails, and 0 otherwise. */
static int passed, failed;
/* A failed check only counts and prints; the run goes on. Pointers that later lines cannot do
   without, such as server and dual, therefore get their own test after the check. */
#define CHECK(c)                                                                                                 \
    do {                                                                                                         \
        if (c) {                                                                                                 \
            ++passed;                                                                                            \
        } else {                                                                                                 \
            ++failed;                                                                                            \
            printf("FAIL line %d: %s\n", __LINE__, #c);                                                          \
        }                                                                                                        \
    } while (0)

/* ---- a sink: the object is its table pointer and what it records ---- */
typedef struct Sink {
    /* Has to stay the first member: a Sink pointer is passed as an IDispatch pointer, and callers
       read the table from offset zero. */
    const IDispatchVtbl *lpVtbl;
    /* Only a count. The sink lives on the stack, so reaching zero frees nothing. */
    ULONG refs;
    int calls;
    DISPID ids[16];
} Sink;

/* A dispinterface uses the plain IDispatch table, so one pointer answers all three ids. The
   reference is counted here on behalf of the caller. */
static HRESULT SinkQI(IDispatch *This, const IID *riid, void **ppv) {
    if (IsEqualGUID(riid, &IID_IUnknown) || IsEqualGUID(riid, &IID_IDispatch) ||
        IsEqualGUID(riid, &DIID_IYxComTestEvents)) {
        *ppv = This;
        ((Sink *)This)->refs++;
        return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}
static ULONG SinkAddRef(IDispatch *This) { return ++((Sink *)This)->refs; }
static ULONG SinkRelease(IDispatch *This) { return --((Sink *)This)->refs; }
static HRESULT SinkCount(IDispatch *This, UINT *p) { return E_NOTIMPL; }
static HRESULT SinkInfo(IDispatch *This, UINT i, LCID l, ITypeInfo **p) { return E_NOTIMPL; }
static HRESULT SinkIds(IDispatch *This, const IID *r, LPOLESTR *n, UINT c, LCID l, DISPID *d) { return E_NOTIMPL; }
/* IDispatch passes arguments last to first, so with two arguments rgvarg[1] is the first one. For
   event 3 that is the key by reference, and the 7 written there travels back to the server. */
static HRESULT SinkInvoke(IDispatch *This, DISPID id, const IID *r, LCID l, WORD f, DISPPARAMS *dp, VARIANT *res,
                          EXCEPINFO *ei, UINT *ae) {
    Sink *s = (Sink *)This;
    /* Ids past the sixteenth are not stored, but calls still counts them. */
    if (s->calls < 16) s->ids[s->calls] = id;
    s->calls++;
    if (id == 3 && dp->cArgs == 2 && dp->rgvarg[1].vt == (VT_I2 | VT_BYREF)) *dp->rgvarg[1].piVal = 7;
    return S_OK;
}
static const IDispatchVtbl kSinkVtbl = {SinkQI, SinkAddRef, SinkRelease, SinkCount, SinkInfo, SinkIds, SinkInvoke};

static DISPID IdOf(IDispatch *d, const OLECHAR *name) {
    LPOLESTR n = (LPOLESTR)name;
    /* Preset so that a name that cannot be resolved ends as an id belonging to no member. */
    DISPID id = DISPID_UNKNOWN;
    d->lpVtbl->GetIDsOfNames(d, &IID_NULL, &n, 1, LOCALE_EN_US, &id);
    return id;
}

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    /* mkdtemp writes the final name over the six X characters, so this must be a writable array
       and not a pointer to a literal. */
    char dir[] = "/tmp/yxcomcXXXXXX";
    if (!mkdtemp(dir)) return 2;
    setenv("YX_REGISTRY_DIR", dir, 1);
    void *server = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    CHECK(server != NULL);
    if (!server) return 1;
    HRESULT (*reg)(void) = (HRESULT(*)(void))dlsym(server, "DllRegisterServer");
    CHECK(reg() == S_OK);
    CHECK(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED) == S_OK);

    CLSID clsid;
    CHECK(CLSIDFromProgID(u"YxCom.Test.1", &clsid) == S_OK);
    CHECK(IsEqualGUID(&clsid, &CLSID_YxComTest));
    IYxComTestDual *dual = NULL;
    CHECK(CoCreateInstance(&clsid, NULL, CLSCTX_INPROC_SERVER, &IID_IYxComTestDual, (void **)&dual) == S_OK);
    if (!dual) return 1;
    LONG counter = 0;
    CHECK(dual->lpVtbl->put_Counter(dual, 41) == S_OK);
    CHECK(dual->lpVtbl->get_Counter(dual, &counter) == S_OK && counter == 41);
    double v = 1.5, r = 0;
    /* Scale multiplies v in place and returns one more: 1.5 * 2 = 3, then 3 + 1 = 4. These values
       are exact in binary, so == is good enough. */
    CHECK(dual->lpVtbl->Scale(dual, 2.0, &v, &r) == S_OK && v == 3.0 && r == 4.0);

    IDispatch *d = NULL;
    CHECK(dual->lpVtbl->QueryInterface(dual, &IID_IDispatch, (void **)&d) == S_OK);
    /* a put by name with a value as text, then a get */
    VARIANT arg, res;
    VariantInit(&arg);
    VariantInit(&res);
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(u"123");
    /* A property put must name its value argument with DISPID_PROPERTYPUT; hence the one named
       argument in dp. */
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS dp = {&arg, &put, 1, 1};
    /* The lower-case name shows that lookup ignores case, and the text "123" has to be converted
       to the property's SHORT type. */
    CHECK(d->lpVtbl->Invoke(d, IdOf(d, u"shortvalue"), &IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, NULL, NULL, NULL) ==
          S_OK);
    VariantClear(&arg);
    DISPPARAMS none = {NULL, NULL, 0, 0};
    CHECK(d->lpVtbl->Invoke(d, IdOf(d, u"ShortValue"), &IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &res, NULL, NULL) ==
          S_OK);
    CHECK(res.vt == VT_I2 && res.iVal == 123);
    /* a raised error */
    VARIANT fa[2];
    VariantInit(&fa[0]);
    VariantInit(&fa[1]);
    /* Arguments are stored in reverse: fa[1] is the number, fa[0] the description. */
    fa[1].vt = VT_I4, fa[1].lVal = 380;
    fa[0].vt = VT_BSTR, fa[0].bstrVal = SysAllocString(u"from C");
    DISPPARAMS fdp = {fa, NULL, 2, 0};
    EXCEPINFO ei;
    /* Zeroed first, so the three frees below get null, which SysFreeString accepts, for strings
       that were not filled in. */
    memset(&ei, 0, sizeof ei);
    CHECK(d->lpVtbl->Invoke(d, IdOf(d, u"Fail"), &IID_NULL, 0, DISPATCH_METHOD, &fdp, NULL, &ei, NULL) ==
          DISP_E_EXCEPTION);
    CHECK(ei.scode == CTL_E_INVALIDPROPERTYVALUE);
    CHECK(ei.bstrDescription && SysStringLen(ei.bstrDescription) == 6 && ei.bstrDescription[0] == u'f');
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrHelpFile);
    VariantClear(&fa[0]);

    /* events into the C sink */
    IConnectionPointContainer *cpc = NULL;
    CHECK(d->lpVtbl->QueryInterface(d, &IID_IConnectionPointContainer, (void **)&cpc) == S_OK);
    IConnectionPoint *cp = NULL;
    CHECK(cpc->lpVtbl->FindConnectionPoint(cpc, &DIID_IYxComTestEvents, &cp) == S_OK);
    /* Starts with one reference, main's own. The count must be back at 1 after Unadvise. */
    Sink sink = {&kSinkVtbl, 1, 0, {0}};
    DWORD cookie = 0;
    CHECK(cp->lpVtbl->Advise(cp, (IUnknown *)&sink, &cookie) == S_OK);
    VARIANT count;
    VariantInit(&count);
    count.vt = VT_I4, count.lVal = 1;
    DISPPARAMS cdp = {&count, NULL, 1, 0};
    CHECK(d->lpVtbl->Invoke(d, IdOf(d, u"FireEvents"), &IID_NULL, 0, DISPATCH_METHOD, &cdp, NULL, NULL, NULL) == S_OK);
    CHECK(sink.calls == 4 && sink.ids[0] == 1 && sink.ids[1] == 2 && sink.ids[2] == 3 && sink.ids[3] == 4);
    LONG (*lastKey)(IUnknown *) = (LONG(*)(IUnknown *))dlsym(server, "YxComTestLastKey");
    /* The server started with key 65; 7 proves that the sink's change came back through the
       reference. */
    CHECK(lastKey((IUnknown *)d) == 7);
    CHECK(cp->lpVtbl->Unadvise(cp, cookie) == S_OK);
    CHECK(sink.refs == 1);
    cp->lpVtbl->Release(cp);
    cpc->lpVtbl->Release(cpc);
    d->lpVtbl->Release(d);
    /* cp, cpc and d are released first, so this is the last reference and the count must come out
       as 0. */
    CHECK(dual->lpVtbl->Release(dual) == 0);
    CoFreeUnusedLibraries();
    CHECK(YxComLiveObjects() == 0);
    HRESULT (*unreg)(void) = (HRESULT(*)(void))dlsym(server, "DllUnregisterServer");
    CHECK(unreg() == S_OK);
    CoUninitialize();
    /* Closed only now, because unreg and the object's tables point into this library. */
    dlclose(server);
    char cmd[64];
    snprintf(cmd, sizeof cmd, "rm -rf '%s'", dir);
    if (system(cmd) != 0) return 1;
    printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
