// C++ side of the COM layer: the tables the IDL generator emits and the one
// Invoke that runs over them, the object base (counts, QueryInterface,
// aggregation), class factories, modules and connection points. Included by
// yxcom.h; not for C.
#ifndef YX_COMOBJ_H
#define YX_COMOBJ_H

#ifndef __cplusplus
#error "<yx/yxcomobj.h> is a C++ header; C reaches the objects through <yx/yxcom.h>"
#endif

#include <yx/yxcom.h>

#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

// ---- tables emitted by platform/com/idl/yxidl.py ---------------------------
// A trampoline calls the implementing member: args holds the declared
// parameters in declared order, already coerced (BYREF ones as VT_BYREF
// pointers), ret the return slot with its declared type.
typedef HRESULT (*YxComTrampoline)(void *self, VARIANT *args, VARIANT *ret);

struct YxComParam {
    const OLECHAR *name;
    VARTYPE vt;            // VT_BYREF for [out] and pointer arguments
    USHORT flags;          // PARAMFLAG_*
    const OLECHAR *defval; // text of the default value, or null
    const OLECHAR *utype;  // name of a user-defined type (enum, OLE_COLOR, interface), or null
    const IID *iid;        // an interface type: Invoke asks the argument for it; else null
};

enum : USHORT {
    YXCOM_MF_HIDDEN = 1,
    YXCOM_MF_RESTRICTED = 2,
    YXCOM_MF_VAR = 4,      // a dispinterface property (a VARDESC in the type library)
    YXCOM_MF_READONLY = 8, // a property without put
    YXCOM_MF_ALIAS = 16,   // an extra name only GetIDsOfNames knows
};

struct YxComMember {
    const OLECHAR *name;
    const OLECHAR *alias; // a second name at the same DISPID, or null
    DISPID id;
    USHORT invkind; // INVOKE_*
    USHORT flags;   // YXCOM_MF_*
    VARTYPE ret;    // VT_EMPTY for none
    const OLECHAR *rettype;
    USHORT nparams; // without a retval
    const YxComParam *params;
    const OLECHAR *help;
    YxComTrampoline call;
    USHORT vtslot; // dual interfaces: the vtable slot; 0 otherwise
};

struct YxComConst {
    const OLECHAR *name;
    LONG value;
};

struct YxComImplRef {
    SHORT type; // index into the library's types; -1 IDispatch
    SHORT flags; // IMPLTYPEFLAG_*
};

struct YxComTypeLibData;
struct YxComTypeData {
    TYPEKIND kind;
    const GUID *guid;
    const OLECHAR *name;
    const OLECHAR *help;
    USHORT flags; // TYPEFLAG_*
    USHORT nmembers;
    const YxComMember *members;
    USHORT nconsts;
    const YxComConst *consts;
    USHORT nimpl;
    const YxComImplRef *impl;
    const YxComTypeLibData *lib;
    USHORT index; // position in the library
    mutable std::atomic<void *> lookup{nullptr}; // built on first use by the runtime
};

struct YxComTypeLibData {
    const GUID *libid;
    const OLECHAR *name;
    const OLECHAR *help;
    USHORT major, minor;
    USHORT ntypes;
    const YxComTypeData *types;
};

// The generic dispatch over one table: named DISPID_PROPERTYPUT, reversed
// arguments coerced to their declared types, BYREF write-back, optional and
// default arguments, retval, and a failing member turned into
// DISP_E_EXCEPTION with EXCEPINFO from the thread's error information.
YXPLAT_API HRESULT YxComDispInvoke(const YxComTypeData *type, void *self, DISPID id, WORD wFlags, DISPPARAMS *dp,
                                   VARIANT *result, EXCEPINFO *excep, UINT *argErr);
// Whether the innermost generic Invoke running on this thread is calling
// member id of self (the interface pointer Invoke was given): a member that
// takes a record through a pointer argument tells a script, which can pass
// one value only, from a vtable caller that passes the record.
YXPLAT_API bool YxComReachedByInvoke(const void *self, DISPID id);
// The bytes a pointer argument reaches when the innermost generic Invoke on
// this thread is calling member id of self: one value for a script's holder,
// the whole data of an array of the pointer's type that the script passed in
// its place (a pointer nobody passed: 0). False when no script call is running,
// so that a vtable caller's pointer stays its own to bound.
YXPLAT_API bool YxComInvokedBytes(const void *self, DISPID id, const void *arg, size_t *bytes);
// Names without regard to case, aliases too; names after the first are the
// member's parameter names, answered as their positions.
YXPLAT_API HRESULT YxComDispGetIDsOfNames(const YxComTypeData *type, LPOLESTR *names, UINT count, DISPID *ids);
YXPLAT_API HRESULT YxComGetTypeInfo(const YxComTypeData *type, ITypeInfo **pp);
YXPLAT_API HRESULT YxComCreateTypeLib(const YxComTypeLibData *lib, ITypeLib **pp);
// Sets the thread's error information and answers hr.
YXPLAT_API HRESULT YxComRaise(HRESULT hr, const OLECHAR *source, const OLECHAR *description);
// The same, naming the interface that raised it (null: none).
YXPLAT_API HRESULT YxComRaiseFor(HRESULT hr, const IID *iid, const OLECHAR *source, const OLECHAR *description);

// ---- modules ----------------------------------------------------------------
// Each server module (and the platform itself) has one; YX_COM_DEFINE_MODULE()
// defines it once per module.
struct YxComModule {
    std::atomic<LONG> count{0}; // live objects and locks
    HRESULT CanUnloadNow() const { return count.load() == 0 ? S_OK : S_FALSE; }
};
__attribute__((visibility("hidden"))) YxComModule &YxComThisModule();
#define YX_COM_DEFINE_MODULE()                                                                                   \
    __attribute__((visibility("hidden"))) YxComModule &YxComThisModule() {                                       \
        static YxComModule m;                                                                                    \
        return m;                                                                                                \
    }

YX_EXPORT void YxComObjectCountAdd(int delta);
// The last release of an object that may hold a token: false when a token
// lookup revived it meanwhile.
YX_EXPORT bool YxComTokenFinalRelease(IUnknown *identity, const std::atomic<ULONG> &refs);

// ---- the object base -------------------------------------------------------
// An object derives from YxComObjectRoot and its interfaces, answers QueryItf
// and puts YX_COM_IUNKNOWN in its body. Aggregated, its interfaces delegate to
// the outer unknown and Inner() is the non-delegating one.
class YxComObjectRoot {
public:
    explicit YxComObjectRoot(IUnknown *outer = nullptr) : m_inner(this), m_outer(outer ? outer : &m_inner) {
        YxComObjectCountAdd(1);
        ++YxComThisModule().count;
    }
    YxComObjectRoot(const YxComObjectRoot &) = delete;
    YxComObjectRoot &operator=(const YxComObjectRoot &) = delete;
    IUnknown *OuterUnknown() const { return m_outer; }
    IUnknown *Inner() { return &m_inner; }
    HRESULT InnerQueryInterface(const IID &iid, void **ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        void *p = iid == IID_IUnknown ? static_cast<IUnknown *>(&m_inner) : QueryItf(iid);
        if (!p) return E_NOINTERFACE;
        static_cast<IUnknown *>(p)->AddRef();
        *ppv = p;
        return S_OK;
    }
    ULONG InnerAddRef() { return ++m_refs; }
    ULONG InnerRelease() {
        const ULONG n = --m_refs;
        if (n == 0 && YxComTokenFinalRelease(&m_inner, m_refs)) delete this;
        return n;
    }

protected:
    // The interface pointer for iid (IUnknown is answered by the base), or null.
    virtual void *QueryItf(const IID &iid) = 0;
    virtual ~YxComObjectRoot() {
        --YxComThisModule().count;
        YxComObjectCountAdd(-1);
    }

private:
    struct InnerUnknown final : IUnknown {
        explicit InnerUnknown(YxComObjectRoot *o) : owner(o) {}
        HRESULT QueryInterface(const IID &iid, void **ppv) override { return owner->InnerQueryInterface(iid, ppv); }
        ULONG AddRef() override { return owner->InnerAddRef(); }
        ULONG Release() override { return owner->InnerRelease(); }
        YxComObjectRoot *owner;
    };
    InnerUnknown m_inner;
    IUnknown *m_outer;
    std::atomic<ULONG> m_refs{1}; // the creator's reference
};

#define YX_COM_IUNKNOWN                                                                                          \
    HRESULT QueryInterface(const IID &iid, void **ppv) override { return OuterUnknown()->QueryInterface(iid, ppv); }    \
    ULONG AddRef() override { return OuterUnknown()->AddRef(); }                                                        \
    ULONG Release() override { return OuterUnknown()->Release(); }

// Makes a T (constructed from outer and args) and answers iid of it; an outer
// unknown may ask only for IUnknown, and only of classes that allow it.
template <class T, class... A> HRESULT YxComCreate(IUnknown *outer, const IID &iid, void **ppv, A &&...args) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer && (!T::kAggregatable || iid != IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    T *p = new (std::nothrow) T(outer, std::forward<A>(args)...);
    if (!p) return E_OUTOFMEMORY;
    const HRESULT hr = p->InnerQueryInterface(iid, ppv);
    p->InnerRelease();
    return hr;
}

// IDispatch over the generated table of Itf.
template <class Itf> class YxComDispatchImpl : public Itf {
public:
    HRESULT GetTypeInfoCount(UINT *pctinfo) override {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT i, LCID, ITypeInfo **pp) override {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        return i ? DISP_E_BADINDEX : YxComGetTypeInfo(&Itf::TypeData, pp);
    }
    HRESULT GetIDsOfNames(const IID &, LPOLESTR *names, UINT count, LCID, DISPID *ids) override {
        return YxComDispGetIDsOfNames(&Itf::TypeData, names, count, ids);
    }
    HRESULT Invoke(DISPID id, const IID &riid, LCID, WORD wFlags, DISPPARAMS *dp, VARIANT *result, EXCEPINFO *ei,
                   UINT *argErr) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return YxComDispInvoke(&Itf::TypeData, static_cast<Itf *>(this), id, wFlags, dp, result, ei, argErr);
    }

protected:
    // member id of this interface is running under the generic Invoke
    bool ReachedByInvoke(DISPID id) const { return YxComReachedByInvoke(static_cast<const Itf *>(this), id); }
    bool InvokedBytes(DISPID id, const void *arg, size_t *bytes) const {
        return YxComInvokedBytes(static_cast<const Itf *>(this), id, arg, bytes);
    }
};

// ---- class factories -----------------------------------------------------------
struct YxComClassEntry {
    const CLSID *clsid;
    HRESULT (*create)(IUnknown *outer, const IID &iid, void **ppv);
};
// DllGetClassObject over a table ended by a null clsid.
YX_EXPORT HRESULT YxComGetClassObject(const YxComClassEntry *table, const CLSID &clsid, const IID &iid, void **ppv,
                                      YxComModule &module);
inline HRESULT YxComGetClassObject(const YxComClassEntry *table, const CLSID &clsid, const IID &iid, void **ppv) {
    return YxComGetClassObject(table, clsid, iid, ppv, YxComThisModule());
}

// ---- connection points ------------------------------------------------------------
// One outgoing interface of a container object. Its references are the
// container's; sinks are called synchronously in the order they connected,
// each held while it is called, so a sink may unadvise itself (or another)
// from inside an event.
class YX_EXPORT YxComConnectionPoint final : public IConnectionPoint {
public:
    YxComConnectionPoint(IConnectionPointContainer *container, const IID &iid) : m_container(container), m_iid(iid) {}
    ~YxComConnectionPoint();
    HRESULT QueryInterface(const IID &iid, void **ppv) override;
    ULONG AddRef() override { return m_container->AddRef(); }
    ULONG Release() override { return m_container->Release(); }
    HRESULT GetConnectionInterface(IID *pIID) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer **ppCPC) override;
    HRESULT Advise(IUnknown *pUnkSink, DWORD *pdwCookie) override;
    HRESULT Unadvise(DWORD dwCookie) override;
    HRESULT EnumConnections(IEnumConnections **ppEnum) override;

    const IID &Iid() const { return m_iid; }
    size_t Count();
    // IDispatch::Invoke(id, DISPATCH_METHOD) on every sink.
    HRESULT FireDispatch(DISPID id, DISPPARAMS *dp);
    // IPropertyNotifySink: OnRequestEdit answers S_FALSE when a sink refuses.
    HRESULT FireOnChanged(DISPID id);
    HRESULT FireOnRequestEdit(DISPID id);
    // Drops every sink (the container is going).
    void UnadviseAll();

private:
    template <class F> HRESULT ForEach(F f);
    IConnectionPointContainer *m_container;
    IID m_iid;
    std::mutex m_lock;
    std::vector<std::pair<DWORD, IUnknown *>> m_sinks;
    DWORD m_nextCookie = 1;
};

// IConnectionPointContainer over the object's points.
class YX_EXPORT YxComPointContainer : public IConnectionPointContainer {
public:
    HRESULT EnumConnectionPoints(IEnumConnectionPoints **ppEnum) override;
    HRESULT FindConnectionPoint(const IID &riid, IConnectionPoint **ppCP) override;

protected:
    void SetPoints(std::vector<YxComConnectionPoint *> points) { m_points = std::move(points); }
    ~YxComPointContainer() = default;

private:
    std::vector<YxComConnectionPoint *> m_points;
};

// IProvideClassInfo2 from a generated coclass.
class YX_EXPORT YxComClassInfo : public IProvideClassInfo2 {
public:
    explicit YxComClassInfo(const YxComTypeData *coclass) : m_coclass(coclass) {}
    HRESULT GetClassInfo(ITypeInfo **ppTI) override;
    HRESULT GetGUID(DWORD dwGuidKind, GUID *pGUID) override;

protected:
    ~YxComClassInfo() = default;

private:
    const YxComTypeData *m_coclass;
};

// Text for the system's ANSI code page (UTF-8 here), as strings go to C
// interfaces that take char.
YX_EXPORT std::string YxComAnsi(const OLECHAR *text, size_t length);

// ---- persistent property sets ----------------------------------------------------
// Named values in order, with the version of whoever stored them. The stream
// form: "YXPS", 16-bit major and minor, a 32-bit count, then per record a
// 32-bit name length in UTF-16 units, the name, a 16-bit VARTYPE and the
// value (BSTR as a 32-bit byte count and its bytes; a picture as VT_DISPATCH,
// a 32-bit byte count and what IPicture::SaveAsFile writes, none for an
// empty one), all little-endian.
struct YX_EXPORT YxPropSet {
    struct Item {
        std::u16string name;
        VARIANT value;
    };
    YxPropSet() = default;
    YxPropSet(const YxPropSet &) = delete;
    YxPropSet &operator=(const YxPropSet &) = delete;
    ~YxPropSet() { Clear(); }
    const VARIANT *Find(const OLECHAR *name) const; // without regard to case
    HRESULT Set(const OLECHAR *name, const VARIANT &v);
    void Clear();
    std::vector<Item> items;
    USHORT major = 0, minor = 0;

private:
    mutable size_t next = 0; // where Find looks first
};
// STG_E_INVALIDHEADER for another form, STG_E_READFAULT for a record cut
// short, DISP_E_BADVARTYPE for a type the form does not carry.
YX_EXPORT HRESULT YxPropSetRead(IStream *stm, YxPropSet &set);
YX_EXPORT HRESULT YxPropSetReadBytes(const void *data, size_t size, YxPropSet &set, size_t *used);
YX_EXPORT HRESULT YxPropSetWrite(IStream *stm, const YxPropSet &set);

// One exchange serves loading and saving: each call names a property, its
// type, where it lives and its default. Properties between BeginGroup and
// EndGroup load together: when one of them is missing or of a type that
// does not convert, the whole group takes its defaults.
class YX_EXPORT YxPropExchange {
public:
    YxPropExchange(YxPropSet *set, bool loading) : m_set(set), m_loading(loading) {}
    YxPropExchange(IPropertyBag *bag, IErrorLog *log, bool loading) : m_bag(bag), m_log(log), m_loading(loading) {}
    bool Loading() const { return m_loading; }
    // Saving: stamps the version; loading: answers the stored one (0.0 when absent).
    void Version(USHORT *major, USHORT *minor);
    // value points at the C++ type of vt (BSTR* for VT_BSTR); false when a load fell back to def.
    bool Prop(const OLECHAR *name, VARTYPE vt, void *value, const VARIANT *def);
    bool Bool(const OLECHAR *name, VARIANT_BOOL *v, bool def);
    bool Short(const OLECHAR *name, SHORT *v, SHORT def);
    bool Long(const OLECHAR *name, LONG *v, LONG def);
    bool Float(const OLECHAR *name, FLOAT *v, FLOAT def);
    bool Text(const OLECHAR *name, BSTR *v, const OLECHAR *def);
    // A picture (IPictureDisp, null for none): stored in its saved form;
    // loading replaces *pic (released) with the stored one or null.
    bool Picture(const OLECHAR *name, IDispatch **pic);
    void BeginGroup();
    void EndGroup();

private:
    struct Member {
        VARTYPE vt;
        void *value;
        VARIANT def;
    };
    YxPropSet *m_set = nullptr;
    IPropertyBag *m_bag = nullptr;
    IErrorLog *m_log = nullptr;
    bool m_loading;
    bool m_inGroup = false, m_groupFailed = false;
    std::vector<Member> m_group;
};

// IPersistStreamInit, IPersistStorage (stream "Contents") and
// IPersistPropertyBag over one DoPropExchange: the three hold the same
// names and values.
class YX_EXPORT YxComPersist : public IPersistStreamInit, public IPersistStorage, public IPersistPropertyBag {
public:
    explicit YxComPersist(const CLSID *clsid) : m_clsid(clsid) {}
    HRESULT GetClassID(CLSID *p) override;
    HRESULT IsDirty() override { return m_dirty ? S_OK : S_FALSE; }
    HRESULT Load(IStream *stm) override;
    HRESULT Save(IStream *stm, BOOL clearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER *size) override;
    HRESULT InitNew() override;
    HRESULT InitNew(IStorage *stg) override;
    HRESULT Load(IStorage *stg) override;
    HRESULT Save(IStorage *stg, BOOL sameAsLoad) override;
    HRESULT SaveCompleted(IStorage *) override { return S_OK; }
    HRESULT HandsOffStorage() override { return S_OK; }
    HRESULT Load(IPropertyBag *bag, IErrorLog *log) override;
    HRESULT Save(IPropertyBag *bag, BOOL clearDirty, BOOL saveAll) override;
    void SetDirty(bool d = true) { m_dirty = d; }

protected:
    virtual void DoPropExchange(YxPropExchange &px) = 0;
    ~YxComPersist() = default;

private:
    void Reset();
    HRESULT LoadSet(YxPropSet &set);
    void SaveSet(YxPropSet &set);
    const CLSID *m_clsid;
    bool m_dirty = false;
};

// A reference that releases itself.
template <class T> class YxComPtr {
public:
    YxComPtr() = default;
    explicit YxComPtr(T *p) : m_p(p) {}
    YxComPtr(const YxComPtr &) = delete;
    YxComPtr &operator=(const YxComPtr &) = delete;
    ~YxComPtr() { reset(); }
    void reset(T *p = nullptr) {
        if (m_p) m_p->Release();
        m_p = p;
    }
    T **operator&() {
        reset();
        return &m_p;
    }
    void **out() { return reinterpret_cast<void **>(operator&()); }
    T *operator->() const { return m_p; }
    T *get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T *m_p = nullptr;
};

#endif
