// The upload object and its collections: the page's request body read once
// at page start, parsed in place into the form's fields, the page's file
// collection or files written into a folder.
#include "upload.h"

#include "multipart.h"
#include "pagehost.h"
#include "status.h"
#include "varenum.h"

#include <yx/yxcomobj.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// The host's scripting context: the host is outside this server, so its
// identifier is ours to know.
YX_EXTERN_C const GUID IID_IScriptingContext = {0xD97A6DA0, 0xA868, 0x11CF,
                                                {0x83, 0xAE, 0x00, 0xB0, 0xC9, 0x0C, 0x2B, 0xD8}};

namespace yxupload {
namespace {

// Answered by Form, Save and Upload while no page is started.
constexpr HRESULT kNotYet = static_cast<HRESULT>(0x8000000Au);
constexpr DISPID kInitId = 4; // IFile::Init in the type library

// The length comes from the BSTR's prefix and not from a terminator; null is treated as an empty
// string.
std::string Ansi(BSTR s) { return s ? YxComAnsi(s, SysStringLen(s)) : std::string(); }

// ANSI bytes as a BSTR (an empty one for none); null only without memory.
BSTR BstrOf(const char *s, size_t n) {
    if (!n) return SysAllocString(u"");
    const int len = static_cast<int>(n);
    // The first call only measures, because a multibyte text has fewer UTF-16 units than bytes.
    // The second fills a string of exactly that length.
    const int w = MultiByteToWideChar(CP_ACP, 0, s, len, nullptr, 0);
    BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(w > 0 ? w : 0));
    if (out && w > 0) MultiByteToWideChar(CP_ACP, 0, s, len, out, w);
    return out;
}

std::u16string Text(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

// The last error as an HRESULT, E_FAIL when the system gave none.
HRESULT LastError() {
    const DWORD e = GetLastError();
    return e ? HRESULT_FROM_WIN32(e) : E_FAIL;
}

bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// Writes size bytes to path through a temporary file beside it and a
// rename; overwrite false refuses an existing file (ERROR_FILE_EXISTS).
HRESULT WriteWhole(const std::string &path, const uint8_t *data, size_t size, bool overwrite) {
    if (path.empty()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    if (!overwrite && Exists(path)) {
        // The thread's last error is set as well, so it agrees with the HRESULT returned.
        SetLastError(ERROR_FILE_EXISTS);
        return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    }
    static std::atomic<unsigned> counter{0};
    // The process id and the counter keep concurrent writers apart: "/d/a.txt" may go through
    // "/d/a.txt.yxup12.1". Staying in the target's folder lets the final step be a rename on one
    // file system.
    const std::string tmp = path + ".yxup" + std::to_string(getpid()) + "." + std::to_string(++counter);
    // CREATE_NEW refuses a name already in use. Returning here without the delete below is
    // deliberate, since such a file would not be ours.
    HANDLE h = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    // Clears any stale code, so a short write that sets no error is reported as E_FAIL and not as
    // some earlier failure.
    SetLastError(0);
    DWORD written = 0;
    // WriteFile counts in 32 bits; a larger size would be cut by the cast, so it is refused before
    // anything is written.
    const bool wrote = size > 0xFFFFFFFFu ? false
                                           : WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr) &&
                                                 written == size;
    // a short write fails even when the system names no error
    HRESULT hr = wrote ? S_OK : LastError();
    // The handle is closed before the rename, and a failing close counts as a failed write unless
    // an earlier error is already held.
    if (!CloseHandle(h) && SUCCEEDED(hr)) hr = LastError();
    if (SUCCEEDED(hr)) {
        // without overwrite a file made meanwhile still wins
        if (!MoveFileExA(tmp.c_str(), path.c_str(), overwrite ? MOVEFILE_REPLACE_EXISTING : 0))
            hr = overwrite ? LastError() : HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    }
    // After a successful rename the temporary name is gone; on a failure the target is left as it
    // was and only the temporary file is removed.
    if (FAILED(hr)) DeleteFileA(tmp.c_str());
    return hr;
}

// ISupportErrorInfo for one interface.
class ErrorInfoFor : public ISupportErrorInfo {
public:
    explicit ErrorInfoFor(const IID &iid) : m_iid(iid) {}
    HRESULT InterfaceSupportsErrorInfo(const IID &riid) override { return riid == m_iid ? S_OK : S_FALSE; }

protected:
    // Protected and not virtual: objects are never deleted through this base.
    ~ErrorInfoFor() = default;

private:
    // A reference, so the IID passed in must outlive the object; the classes here pass the global
    // interface identifiers.
    const IID &m_iid;
};

// ---- File ------------------------------------------------------------------------------
class File final : public YxComDispatchImpl<IFile>, public YxComObjectRoot, public ErrorInfoFor {
public:
    static constexpr bool kAggregatable = false;
    // m_data must be a valid empty VARIANT from the start, because the destructor and Init both
    // clear it even when no data was ever set.
    explicit File(IUnknown *outer) : YxComObjectRoot(outer), ErrorInfoFor(IID_IFile) { VariantInit(&m_data); }
    ~File() override {
        SysFreeString(m_name);
        SysFreeString(m_fileName);
        VariantClear(&m_data);
    }
    YX_COM_IUNKNOWN

    HRESULT get_Name(BSTR *p) override { return Copy(m_name, p); }
    HRESULT get_Size(LONG *p) override { return p ? (*p = m_size, S_OK) : E_POINTER; }
    HRESULT get_Data(VARIANT *p) override {
        if (!p) return E_POINTER;
        VariantInit(p);
        // The copy duplicates the byte array, so a caller can change its own without touching
        // m_data. Before Init the answer is an empty VARIANT.
        return VariantCopy(p, &m_data);
    }
    HRESULT Init(BSTR name, BSTR file, LONG size, BYTE *data) override {
        if (size < 0) return E_INVALIDARG;
        if (size && !data) return E_POINTER;
        // a script's pointer reaches its one-value holder or the array it gave
        // in its place; size may not pass either
        size_t room = 0;
        if (InvokedBytes(kInitId, data, &room) && static_cast<size_t>(size) > room) return E_INVALIDARG;
        // All three new values are made before any old one is freed, so running out of memory
        // leaves the file's earlier name, file name and data intact.
        SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
        BSTR n = SysAllocStringLen(name, SysStringLen(name));
        BSTR f = SysAllocStringLen(file, SysStringLen(file));
        if (!sa || !n || !f) {
            if (sa) SafeArrayDestroy(sa);
            SysFreeString(n);
            SysFreeString(f);
            return E_OUTOFMEMORY;
        }
        // A size of 0 is valid and may come with a null pointer, so the copy is skipped then.
        if (size) std::memcpy(sa->pvData, data, static_cast<size_t>(size));
        SysFreeString(m_name);
        SysFreeString(m_fileName);
        VariantClear(&m_data);
        m_name = n;
        m_fileName = f;
        m_size = size;
        // From here m_data owns the array, and VariantClear frees it.
        m_data.vt = VT_ARRAY | VT_UI1;
        m_data.parray = sa;
        return S_OK;
    }
    HRESULT get_FileName(BSTR *p) override { return Copy(m_fileName, p); }
    HRESULT Save(BSTR name, VARIANT_BOOL overwrite) override {
        const uint8_t *bytes = m_data.vt == (VT_ARRAY | VT_UI1) && m_data.parray
                                   ? static_cast<const uint8_t *>(m_data.parray->pvData)
                                   : nullptr;
        // Only VARIANT_TRUE itself, which is -1, allows overwriting; a caller passing 1 is treated
        // as refusing it. Without a byte array the size is passed as 0, so the null pointer is not
        // read.
        return WriteWhole(Ansi(name), bytes, bytes ? static_cast<size_t>(m_size) : 0, overwrite == VARIANT_TRUE);
    }

    void *QueryItf(const IID &iid) override {
        // The cast to the interface is needed because the object has several bases at different
        // addresses, and a void pointer must hold the right one. IDispatch is answered by the
        // IFile side.
        if (iid == IID_IDispatch || iid == IID_IFile) return static_cast<IFile *>(this);
        if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo *>(this);
        return nullptr;
    }

private:
    static HRESULT Copy(BSTR s, BSTR *p) {
        if (!p) return E_POINTER;
        *p = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
        // A name never set comes back as a null BSTR with S_OK; null is an error only when there
        // was a string to copy.
        return s && !*p ? E_OUTOFMEMORY : S_OK;
    }
    BSTR m_name = nullptr, m_fileName = nullptr;
    LONG m_size = 0;
    VARIANT m_data;
};

// ---- FilesCollection --------------------------------------------------------------------
class FilesCollection final : public YxComDispatchImpl<IFilesCollection>,
                              public YxComObjectRoot,
                              public ErrorInfoFor {
public:
    static constexpr bool kAggregatable = false;
    explicit FilesCollection(IUnknown *outer) : YxComObjectRoot(outer), ErrorInfoFor(IID_IFilesCollection) {}
    ~FilesCollection() override {
        // Gives back the one reference per entry that Add took.
        for (auto &f : m_files) f.second->Release();
    }
    YX_COM_IUNKNOWN

    HRESULT Item(VARIANT index, IFile **pFile) override {
        if (!pFile) return E_POINTER;
        *pFile = nullptr;
        if (index.vt == VT_I4) {
            // Numbers are 1-based and follow the map's key order, not the order of posting: after
            // adding "b" and then "a", Item(1) is "a".
            if (index.lVal < 1 || static_cast<size_t>(index.lVal) > m_files.size()) return E_INVALIDARG;
            auto it = m_files.begin();
            std::advance(it, index.lVal - 1);
            *pFile = it->second;
        } else if (index.vt == VT_BSTR) {
            // Names match exactly here, case included, unlike the lookup in FormFields.
            auto it = m_files.find(Text(index.bstrVal));
            if (it == m_files.end()) return E_INVALIDARG;
            *pFile = it->second;
        } else {
            // An index of another type is no error: the caller gets S_OK and a null file.
            return S_OK;
        }
        (*pFile)->AddRef();
        return S_OK;
    }
    HRESULT get_Count(LONG *p) override { return p ? (*p = static_cast<LONG>(m_files.size()), S_OK) : E_POINTER; }
    HRESULT Add(IFile *file) override {
        if (!file) return S_OK;
        BSTR name = nullptr;
        const HRESULT hr = file->get_Name(&name);
        if (FAILED(hr)) return hr;
        std::u16string key = Text(name);
        SysFreeString(name);
        // The new reference is taken before the old entry is released, since both may be the same
        // object and releasing first could destroy it.
        file->AddRef();
        auto it = m_files.find(key);
        if (it != m_files.end()) {
            it->second->Release();
            // A second file under a name already held replaces the first, so two parts named
            // "photo" leave one entry.
            it->second = file;
        } else {
            try {
                m_files.emplace(std::move(key), file);
            } catch (const std::bad_alloc &) {
                // The map did not take the pointer, so the reference taken above is given back.
                file->Release();
                return E_OUTOFMEMORY;
            }
        }
        return S_OK;
    }
    HRESULT get_TotalBytes(LONG *p) override { return p ? (*p = m_total, S_OK) : E_POINTER; }
    HRESULT SetTotalBytes(LONG total) override {
        m_total = total;
        return S_OK;
    }
    HRESULT get__NewEnum(IUnknown **p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        std::vector<VARIANT> values(m_files.size());
        size_t i = 0;
        for (auto &f : m_files) {
            values[i].vt = VT_DISPATCH;
            // These pointers are borrowed without an AddRef, so the vector must not be passed
            // through VariantClear.
            values[i++].pdispVal = f.second;
        }
        IEnumVARIANT *e = nullptr;
        // the enumerator copies (and so holds) every file
        const HRESULT hr = yxcom::NewVariantEnum(values.data(), static_cast<ULONG>(values.size()), &e);
        *p = e;
        return hr;
    }

    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IFilesCollection) return static_cast<IFilesCollection *>(this);
        if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo *>(this);
        return nullptr;
    }

private:
    std::map<std::u16string, IFile *> m_files; // binary order of the UTF-16 units
    LONG m_total = 0;
};

// ---- Form -------------------------------------------------------------------------------
class FormFields final : public YxComDispatchImpl<IForm>, public YxComObjectRoot, public ErrorInfoFor {
public:
    static constexpr bool kAggregatable = false;
    explicit FormFields(IUnknown *outer) : YxComObjectRoot(outer), ErrorInfoFor(IID_IForm) {}
    YX_COM_IUNKNOWN

    HRESULT get_Item(BSTR key, VARIANT *p) override {
        if (!p) return E_POINTER;
        VariantInit(p);
        const std::u16string k = Text(key);
        for (const Field &f : m_fields) {
            // Fields are tried in posting order and ASCII case is ignored. "Name" and "name" are
            // stored as two fields, because AddField compares exactly, but either key finds
            // whichever came first.
            if (!SameLetters(f.name, k)) continue;
            p->vt = VT_BSTR;
            p->bstrVal = SysAllocStringLen(f.value.data(), static_cast<UINT>(f.value.size()));
            // Keeps the caller from seeing a VT_BSTR without a string.
            if (!p->bstrVal) p->vt = VT_EMPTY;
            return p->bstrVal ? S_OK : E_OUTOFMEMORY;
        }
        // An unknown key is not an error; the VARIANT simply stays empty.
        return S_OK;
    }
    HRESULT get__NewEnum(IUnknown **p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        std::vector<VARIANT> names(m_fields.size());
        HRESULT hr = S_OK;
        for (size_t i = 0; i < m_fields.size(); ++i) {
            names[i].vt = VT_BSTR;
            names[i].bstrVal = SysAllocStringLen(m_fields[i].name.data(), static_cast<UINT>(m_fields[i].name.size()));
            // The loop goes on after a failure; a null BSTR can be cleared like the others, so the
            // cleanup below needs no special case.
            if (!names[i].bstrVal) hr = E_OUTOFMEMORY;
        }
        IEnumVARIANT *e = nullptr;
        if (SUCCEEDED(hr)) hr = yxcom::NewVariantEnum(names.data(), static_cast<ULONG>(names.size()), &e);
        // The strings were made for this vector alone, so they are freed whether or not the
        // enumerator was created.
        for (VARIANT &v : names) VariantClear(&v);
        *p = e;
        return hr;
    }
    HRESULT get_Count(INT *p) override { return p ? (*p = static_cast<INT>(m_fields.size()), S_OK) : E_POINTER; }
    HRESULT get_Key(BSTR key, VARIANT *p) override { return get_Item(key, p); }

    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IForm) return static_cast<IForm *>(this);
        if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo *>(this);
        return nullptr;
    }

    // A field as parsed: new names in order, repeated ones appended after ", ".
    void AddField(std::u16string name, const std::u16string &value) {
        // Posting a=1, b=2, a=3 leaves two fields: a with "1, 3", then b with "2".
        auto it = m_index.find(name);
        if (it != m_index.end()) {
            std::u16string &v = m_fields[it->second].value;
            v += u", ";
            v += value;
            return;
        }
        // The index entry is made first: size() is then the position the new field will take, and
        // name has not yet been moved from.
        m_index.emplace(name, m_fields.size());
        m_fields.push_back({std::move(name), value});
    }
    void Clear() {
        // Both go together, because m_index holds positions in m_fields.
        m_fields.clear();
        m_index.clear();
    }

private:
    struct Field {
        std::u16string name, value;
    };
    // Folds only A to Z; other letters must match exactly.
    static bool SameLetters(const std::u16string &a, const std::u16string &b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char16_t x = a[i], y = b[i];
            if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
            if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
            if (x != y) return false;
        }
        return true;
    }
    std::vector<Field> m_fields;
    std::map<std::u16string, size_t> m_index; // exact names
};

template <class T> T *Make() {
    // The null argument means no outer object. Callers must handle a null result and give up their
    // own hold with InnerRelease.
    T *p = new (std::nothrow) T(nullptr);
    return p;
}

std::u16string Wide(const std::string &s) {
    // When memory runs out BstrOf answers null, which Text turns into an empty string, so that
    // failure is not reported here.
    BSTR b = BstrOf(s.data(), s.size());
    std::u16string out = Text(b);
    SysFreeString(b);
    return out;
}

// ---- YorlUpload -------------------------------------------------------------------------
class UploadPage final : public YxComDispatchImpl<IYorlUpload>,
                     public YxComObjectRoot,
                     public YxComPointContainer,
                     public YxComClassInfo,
                     public ErrorInfoFor {
public:
    static constexpr bool kAggregatable = false;
    // Construction succeeds even if the form object could not be made; Form checks m_form and
    // reports the lack of memory.
    explicit UploadPage(IUnknown *outer)
        : YxComObjectRoot(outer), YxComClassInfo(&YxComCoClass_YorlUpload), ErrorInfoFor(IID_IYorlUpload),
          m_form(Make<FormFields>()) {
        VariantInit(&m_body);
        SetPoints({});
    }
    ~UploadPage() override {
        ReleasePage();
        VariantClear(&m_body);
        // InnerRelease drops this object's own hold; a form or collection that a script still
        // references outlives the page object.
        if (m_form) m_form->InnerRelease();
        if (m_files) m_files->InnerRelease();
    }
    YX_COM_IUNKNOWN

    HRESULT OnStartPage(IUnknown *unk) override {
        if (!unk) return E_POINTER;
        IScriptingContext *context = nullptr;
        // Asked for before anything is released, so an argument without the scripting context
        // leaves the current page's objects in place.
        HRESULT hr = unk->QueryInterface(IID_IScriptingContext, reinterpret_cast<void **>(&context));
        if (FAILED(hr)) return hr;
        ReleasePage();
        IRequest *request = nullptr;
        IDispatch *others[4] = {};
        hr = context->get_Request(&request);
        if (SUCCEEDED(hr)) hr = context->get_Response(&others[0]);
        if (SUCCEEDED(hr)) hr = context->get_Server(&others[1]);
        if (SUCCEEDED(hr)) hr = context->get_Session(&others[2]);
        if (SUCCEEDED(hr)) hr = context->get_Application(&others[3]);
        context->Release();
        // Whatever was obtained is stored even when a later getter failed; the entries not reached
        // are null, and ReleasePage frees the rest.
        m_request = request;
        for (int i = 0; i < 4; ++i) m_page[i] = others[i];
        if (FAILED(hr)) {
            ReleasePage();
            return hr;
        }
        LONG total = 0;
        VARIANT count, body;
        VariantInit(&count);
        VariantInit(&body);
        // A context that answers success with a null request is still treated as a failure.
        hr = m_request ? m_request->get_TotalBytes(&total) : E_POINTER;
        if (SUCCEEDED(hr)) {
            count.vt = VT_I4;
            count.lVal = total;
            // The whole body is asked for in one read, with the request's own total as the count.
            hr = m_request->BinaryRead(&count, &body);
        }
        if (FAILED(hr)) {
            VariantClear(&body);
            ReleasePage();
            return hr;
        }
        VariantClear(&m_body);
        // A plain struct copy that hands the array over to m_body, so body must not be cleared
        // after this.
        m_body = body;
        FilesCollection *files = Make<FilesCollection>();
        if (!files) {
            ReleasePage();
            return E_OUTOFMEMORY;
        }
        // The old collection is let go only once its successor exists. Each started page gets a
        // new one, so files of an earlier page do not show up in it.
        if (m_files) m_files->InnerRelease();
        m_files = files;
        m_started = true;
        return S_OK;
    }
    HRESULT OnEndPage() override {
        // Only the page's objects are released here. The body, form and collection stay in memory,
        // but the cleared flag makes Form, Save and Upload refuse.
        m_started = false;
        ReleasePage();
        return S_OK;
    }
    HRESULT Form(IForm **ppForm) override {
        if (!m_started) return Fail(kNotYet);
        if (!ppForm) return E_POINTER;
        *ppForm = nullptr;
        if (!m_form) return Fail(E_OUTOFMEMORY);
        if (!m_formParsed) {
            // A parse that failed midway leaves fields behind; without this a retry would append
            // to them and turn "1" into "1, 1".
            m_form->Clear();
            const HRESULT hr = ParseForm();
            if (FAILED(hr)) return Fail(hr);
            m_formParsed = true;
        }
        *ppForm = m_form;
        // The caller gets its own reference beside the one this object keeps.
        m_form->AddRef();
        return S_OK;
    }
    HRESULT Save(BSTR folderArg) override {
        if (!m_started) return Fail(kNotYet);
        std::string folder = Ansi(folderArg);
        if (folder.empty()) return Fail(E_INVALIDARG);
        // One trailing separator is dropped because "/" is added back when the path is built. A
        // folder of "/" becomes empty and still yields "/x.jpg".
        if (folder.back() == '\\' || folder.back() == '/') folder.pop_back();
        size_t size = 0;
        const uint8_t *body = Body(&size);
        // Must come before the walk: an empty body has no delimiter line and PartWalker would
        // answer E_FAIL, whereas here there is simply nothing to save.
        if (!size) return S_OK;
        const HRESULT hr = PartWalker(body, size).Walk([&](const Part &part) -> HRESULT {
            if (!part.hasFileName) return S_OK;
            // Only the last component of the client's path is used, so "C:\x.jpg" lands as "x.jpg"
            // in the folder.
            const std::string base = BaseName(part.fileName);
            // a name that would leave the folder, or could not be one, is not written
            if (!WritableBaseName(base)) return S_OK;
            // An existing file is replaced, and of two parts with the same base name the later one
            // stays. A failure ends the walk, but files already written remain.
            return WriteWhole(folder + "/" + base, body + part.contentBegin, part.Size(), true);
        });
        return FAILED(hr) ? Fail(hr) : S_OK;
    }
    HRESULT Upload(IFilesCollection **pFiles) override {
        if (!m_started) return Fail(kNotYet);
        // pFiles may be null: the collection is then filled without being handed out. A repeated
        // call adds the same names again, which replaces entries and does not grow the count.
        if (pFiles) *pFiles = nullptr;
        if (!m_files) return Fail(E_OUTOFMEMORY);
        size_t size = 0;
        const uint8_t *body = Body(&size);
        if (size) {
            LONG total = 0;
            const HRESULT hr = PartWalker(body, size).Walk([&](const Part &part) -> HRESULT {
                if (!part.hasName) return S_OK;
                const std::string base = part.hasFileName ? BaseName(part.fileName) : std::string();
                // Empty for an ordinary field and for a file name ending in a separator; neither
                // makes a file.
                if (!base.empty()) {
                    // Init takes the size as a LONG, which cannot hold more than 0x7FFFFFFF.
                    if (part.Size() > 0x7FFFFFFFu) return E_OUTOFMEMORY;
                    File *file = Make<File>();
                    if (!file) return E_OUTOFMEMORY;
                    BSTR name = BstrOf(part.name.data(), part.name.size());
                    // The stored name gets a leading backslash: base "x.jpg" of 5 characters
                    // becomes "\x.jpg" of 6. The temporary string lives until the end of this
                    // statement, long enough for the copy.
                    BSTR fileName = BstrOf(("\\" + base).data(), base.size() + 1);
                    // The const is cast away only to fit the interface; Init reads the bytes and
                    // copies them.
                    HRESULT made = name && fileName ? file->Init(name, fileName, static_cast<LONG>(part.Size()),
                                                                 const_cast<BYTE *>(body + part.contentBegin))
                                                    : E_OUTOFMEMORY;
                    // Init keeps its own copies, so both strings are freed on success and failure
                    // alike; SysFreeString accepts null.
                    SysFreeString(name);
                    SysFreeString(fileName);
                    if (SUCCEEDED(made)) made = m_files->Add(file);
                    // Drops the reference from creation. After a successful Add the collection
                    // keeps the file alive; after a failure this destroys it.
                    file->InnerRelease();
                    if (FAILED(made)) return made;
                    // Counts file contents only, not field values: files of 100 and 50 bytes give
                    // 150.
                    total += static_cast<LONG>(part.Size());
                }
                m_files->SetTotalBytes(total);
                return S_OK;
            });
            if (FAILED(hr)) return Fail(hr);
        }
        if (pFiles) {
            *pFiles = m_files;
            m_files->AddRef();
        }
        return S_OK;
    }

    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlUpload) return static_cast<IYorlUpload *>(this);
        if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer *>(this);
        if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2 *>(this);
        if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo *>(this);
        return nullptr;
    }

private:
    const uint8_t *Body(size_t *size) const {
        *size = 0;
        // Only a one-dimensional array of single bytes is accepted. Anything else gives null and
        // size 0, which the callers take as nothing posted.
        if (m_body.vt != (VT_ARRAY | VT_UI1) || !m_body.parray || m_body.parray->cDims != 1 ||
            m_body.parray->cbElements != 1)
            return nullptr;
        *size = m_body.parray->rgsabound[0].cElements;
        // The pointer is borrowed from m_body and holds only until that VARIANT is cleared, at the
        // next page start or on destruction.
        return static_cast<const uint8_t *>(m_body.parray->pvData);
    }
    HRESULT ParseForm() {
        size_t size = 0;
        const uint8_t *body = Body(&size);
        if (!size) return S_OK;
        return PartWalker(body, size).Walk([&](const Part &part) -> HRESULT {
            if (!part.hasName) return S_OK;
            try {
                std::u16string value =
                    part.hasFileName
                        ? Wide(part.fileName)
                        : Wide(std::string(reinterpret_cast<const char *>(body + part.contentBegin), part.Size()));
                m_form->AddField(Wide(part.name), value);
            } catch (const std::bad_alloc &) {
                // The exception becomes an HRESULT, which ends the walk and reaches Form as its
                // answer.
                return E_OUTOFMEMORY;
            }
            return S_OK;
        });
    }
    // The one error routine: the system's text for hr as the error information.
    HRESULT Fail(HRESULT hr) {
        char text[512];
        const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                       static_cast<DWORD>(hr), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
                                       sizeof text, nullptr);
        // Without a system text for the code, the bare HRESULT is returned and no error
        // information is raised.
        if (!n) return hr;
        const std::u16string description = Wide(std::string(text, n));
        const std::u16string source = yxcom::RegisteredProgID(&CLSID_YorlUpload);
        return YxComRaiseFor(hr, &IID_IYorlUpload, source.c_str(), description.c_str());
    }
    void ReleasePage() {
        // Each pointer is nulled after its release, so this may run repeatedly: after a failed
        // start, at page end and again in the destructor.
        if (m_request) m_request->Release();
        m_request = nullptr;
        for (IDispatch *&p : m_page) {
            if (p) p->Release();
            p = nullptr;
        }
    }

    VARIANT m_body;
    // Owned, made once in the constructor and null if that failed.
    FormFields *m_form;
    bool m_formParsed = false;
    FilesCollection *m_files = nullptr;
    IRequest *m_request = nullptr;
    IDispatch *m_page[4] = {}; // response, server, session, application
    // Set as the last step of a successful OnStartPage, once the body and collection are in place.
    bool m_started = false;
};

} // namespace

// The entry for CLSID_YorlUpload in the module's class table points here.
HRESULT CreateUpload(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<UploadPage>(outer, iid, ppv); }

} // namespace yxupload
