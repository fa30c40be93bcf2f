// A stand-in for the outside image server, for the tests of the objects
// that exchange a bitmap with it.
#pragma once

#include <yx/yxcom.h>
#include <yx/yxcomctl.h>

#include <string>

namespace yxtest {

// The server's class, and an object that answers it (or another class given)
// and keeps the "Embed Source" storage a client gives it, handing it back on
// request.
inline const CLSID kServerClass = {0x9B23B920, 0x191D, 0x11D0, {0xA4, 0x48, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Starts with one reference owned by whoever created it and deletes itself on the last Release.
// Both interfaces share one counter and one storage, so what a client sets through IDataObject is
// what a later GetData gives back. The methods it does not need answer E_NOTIMPL.
class TestImageServer final : public IOleObject, public IDataObject {
public:
    explicit TestImageServer(const CLSID &cls) : m_class(cls) {}
    HRESULT QueryInterface(const IID &iid, void **pp) override {
        // Both bases contain an IUnknown, so the cast has to name one. Answering IUnknown always
        // through IOleObject keeps the object's identity the same, whichever interface is asked.
        if (iid == IID_IUnknown || iid == IID_IOleObject) *pp = static_cast<IOleObject *>(this);
        else if (iid == IID_IDataObject) *pp = static_cast<IDataObject *>(this);
        else return *pp = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG n = --m_refs;
        if (!n) delete this;
        return n;
    }
    // IOleObject
    HRESULT SetClientSite(IOleClientSite *) override { return E_NOTIMPL; }
    HRESULT GetClientSite(IOleClientSite **) override { return E_NOTIMPL; }
    HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT Close(DWORD) override { return S_OK; }
    HRESULT SetMoniker(DWORD, IMoniker *) override { return E_NOTIMPL; }
    HRESULT GetMoniker(DWORD, DWORD, IMoniker **) override { return E_NOTIMPL; }
    HRESULT InitFromData(IDataObject *, BOOL, DWORD) override { return E_NOTIMPL; }
    // Hands out the object itself and no snapshot, so a storage set later is visible through a
    // pointer obtained earlier. The added reference belongs to the caller.
    HRESULT GetClipboardData(DWORD, IDataObject **pp) override {
        *pp = static_cast<IDataObject *>(this);
        AddRef();
        return S_OK;
    }
    HRESULT DoVerb(LONG, MSG *, IOleClientSite *, LONG, HWND, const RECT *) override { return E_NOTIMPL; }
    HRESULT EnumVerbs(IEnumOLEVERB **) override { return E_NOTIMPL; }
    HRESULT Update() override { return S_OK; }
    HRESULT IsUpToDate() override { return S_OK; }
    HRESULT GetUserClassID(CLSID *p) override {
        *p = m_class;
        return S_OK;
    }
    HRESULT GetUserType(DWORD, LPOLESTR *) override { return E_NOTIMPL; }
    HRESULT SetExtent(DWORD, SIZEL *) override { return E_NOTIMPL; }
    HRESULT GetExtent(DWORD, SIZEL *) override { return E_NOTIMPL; }
    HRESULT Advise(IAdviseSink *, DWORD *) override { return E_NOTIMPL; }
    HRESULT Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT EnumAdvise(IEnumSTATDATA **) override { return E_NOTIMPL; }
    HRESULT GetMiscStatus(DWORD, DWORD *) override { return E_NOTIMPL; }
    HRESULT SetColorScheme(LOGPALETTE *) override { return E_NOTIMPL; }
    // IDataObject
    HRESULT GetData(FORMATETC *fe, STGMEDIUM *m) override {
        // The requested media are a bit mask and may name several kinds, so the storage bit is
        // tested and not compared for equality. Without a storage the format counts as not
        // available.
        if (!m_storage || fe->cfFormat != RegisterClipboardFormatA("Embed Source") || !(fe->tymed & TYMED_ISTORAGE))
            return DV_E_FORMATETC;
        *m = STGMEDIUM{};
        m->tymed = TYMED_ISTORAGE;
        m->pstg = m_storage;
        // The caller releases the medium when done. With no separate release object in the zeroed
        // structure, that drops a reference on the storage itself, which is the one added here.
        m_storage->AddRef();
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC *, STGMEDIUM *) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC *) override { return E_NOTIMPL; }
    HRESULT GetCanonicalFormatEtc(FORMATETC *, FORMATETC *) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC *fe, STGMEDIUM *m, BOOL release) override {
        // The storage is accepted only when ownership comes with it. After a refusal the medium
        // still belongs to the caller.
        if (fe->cfFormat != RegisterClipboardFormatA("Embed Source") || m->tymed != TYMED_ISTORAGE || !release)
            return DV_E_FORMATETC;
        if (m_storage) m_storage->Release();
        // No AddRef, because the caller's reference passes over with the medium. A client that
        // hands back a storage it got from GetData still holds its own reference, so releasing the
        // old one first does not destroy it.
        m_storage = m->pstg;
        return S_OK;
    }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC **) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override { return E_NOTIMPL; }
    HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT EnumDAdvise(IEnumSTATDATA **) override { return E_NOTIMPL; }

    // The "Contents" stream of the storage given, copied into a compound
    // file of its own (the storage layer copies no storages).
    std::string StorageBytes() {
        std::string contents;
        IStream *in = nullptr;
        // The result is an empty string both when no storage has been set and when it has no such
        // stream, so a caller cannot tell these cases apart.
        if (!m_storage || m_storage->OpenStream(u"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &in) != S_OK)
            return {};
        char buf[4096];
        ULONG got = 0;
        while (in->Read(buf, sizeof buf, &got) == S_OK && got) contents.append(buf, got);
        in->Release();
        ILockBytes *lb = nullptr;
        IStorage *copy = nullptr;
        IStream *out = nullptr;
        std::string file;
        // Each step needs the pointer made by the one before, so the chain stops at the first
        // failure and leaves the later pointers null. The releases further down test for that, and
        // the result is then empty.
        if (CreateILockBytesOnHGlobal(nullptr, TRUE, &lb) == S_OK &&
            StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &copy) == S_OK &&
            copy->CreateStream(u"Contents", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &out) == S_OK) {
            ULONG done = 0;
            out->Write(contents.data(), static_cast<ULONG>(contents.size()), &done);
            out->Release();
            // The stream is released and the storage committed before the memory is read, so that
            // the bytes taken below form a finished compound file.
            copy->Commit(0);
            HGLOBAL h = nullptr;
            GetHGlobalFromILockBytes(lb, &h);
            STATSTG st{};
            // The length comes from the byte array and not from the global block, whose allocation
            // may be larger than the file in it. The flag leaves out the name, so there is no
            // string to free.
            lb->Stat(&st, STATFLAG_NONAME);
            // The bytes are copied while lb is still alive: it was created to free its memory on
            // the last release, so h must be neither freed here nor used afterwards.
            file.assign(static_cast<const char *>(GlobalLock(h)), static_cast<size_t>(st.cbSize.QuadPart));
            GlobalUnlock(h);
        }
        if (copy) copy->Release();
        if (lb) lb->Release();
        return file;
    }
    // A storage whose "Contents" stream holds these bytes.
    void SetContents(const std::string &bytes) {
        ILockBytes *lb = nullptr;
        IStorage *stg = nullptr;
        IStream *s = nullptr;
        CreateILockBytesOnHGlobal(nullptr, TRUE, &lb);
        StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &stg);
        stg->CreateStream(u"Contents", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &s);
        ULONG done = 0;
        s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &done);
        // The stream was opened for exclusive use, so it has to be closed before StorageBytes or a
        // client can open it again.
        s->Release();
        // The storage keeps its own reference to the byte array, so the local one can go while the
        // memory lives on with the storage.
        lb->Release();
        if (m_storage) m_storage->Release();
        // The reference from creation is kept as the member's own; the previous storage was
        // released just before.
        m_storage = stg;
    }

private:
    // Private, so the object cannot be put on the stack or deleted directly; it has to be created
    // with new and given up through Release.
    ~TestImageServer() {
        if (m_storage) m_storage->Release();
    }
    CLSID m_class;
    ULONG m_refs = 1;
    // Null until SetData or SetContents provides one; while set, it stands for exactly one
    // reference owned by this object.
    IStorage *m_storage = nullptr;
};

} // namespace yxtest
