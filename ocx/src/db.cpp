// The db members: one record set of an ODBC data source whose current
// record's image (with its annotations) the control shows and writes back.
#include "ocx.h"

#include <new>
#include <string>

namespace yxocx {
namespace {

std::string Ansi(BSTR s) {
    std::string out;
    for (size_t i = 0; s && s[i]; ++i) out += static_cast<char>(s[i] < 0x100 ? s[i] : '?');
    return out;
}

} // namespace

// Database failures end the call with the driver's text.
HRESULT CYorlCtrl::DbFailure(const DbError &e) {
    const std::string text = e.what();
    const std::u16string w(text.begin(), text.end());
    const HRESULT hr = e.code >= 1000 && e.code < 1100 ? YX_CTL_E(static_cast<unsigned>(e.code)) : E_FAIL;
    return ThrowError(hr, w.c_str());
}

int CYorlCtrl::LoadRecordImage() {
    int status = CheckBitmap(true);
    if (status != 1) {
        SHORT code = 0;
        ReportStatus(status, false, false, &code);
        return status;
    }
    EmptyBitmap();
    ANNHANDLE ann = nullptr;
    const Dynaset &db = *io.db;
    status = -1;
    if (!db.FieldNull() && !db.Field().empty())
        status = BoundBlobReader(db.Field().data(), db.Field().size(), io.dbLoadBits, &ann);
    if (status != 1) {
        // an empty record, or one that does not load, shows nothing
        EmptyBitmap();
        if (ann && EngineLoaded())
            if (auto destroy = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnDestroy")) destroy(ann, 0);
        ann = nullptr;
        status = 1;
    }
    ReplaceListView(false);
    if (AttachLoadedAnnotations(ann, false) != 1 && ann)
        if (auto destroy = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnDestroy")) destroy(ann, 0);
    SHORT code = 0;
    ReportStatus(status, false, false, &code);
    return status;
}

HRESULT CYorlCtrl::dbOpen(BSTR pszConnect, BSTR pszSQL, BSTR pszField, LONG iOptions, VARIANT_BOOL *pResult) {
    if (pResult) *pResult = VARIANT_FALSE;
    try {
        io.db->Open(Ansi(pszConnect), Ansi(pszSQL), Ansi(pszField), iOptions);
    } catch (const DbError &e) {
        return DbFailure(e);
    }
    if (pResult) *pResult = VARIANT_TRUE;
    LoadRecordImage();
    return S_OK;
}

HRESULT CYorlCtrl::dbClose() {
    if (io.db) io.db->Close();
    io.db.reset(new (std::nothrow) Dynaset);
    if (!io.db) {
        SHORT code = 0;
        return ReportStatus(-1, false, false, &code);
    }
    return S_OK;
}

template <class F> static HRESULT DbStep(CYorlCtrl *c, bool needOpen, bool load, F step) {
    if (!c->io.db || (needOpen && !c->io.db->IsOpen())) return S_OK;
    try {
        step(*c->io.db);
    } catch (const DbError &e) {
        return c->DbFailure(e);
    }
    if (load) c->LoadRecordImage();
    return S_OK;
}

HRESULT CYorlCtrl::dbAddNew() { return DbStep(this, false, true, [](Dynaset &d) { d.AddNew(); }); }
HRESULT CYorlCtrl::dbDelete() { return DbStep(this, false, true, [](Dynaset &d) { d.Delete(); }); }
HRESULT CYorlCtrl::dbEdit() {
    const bool again = io.db && io.db->EditMode() != 0;
    return DbStep(this, false, again, [](Dynaset &d) { d.Edit(); });
}
HRESULT CYorlCtrl::dbMove(LONG lRows) { return DbStep(this, true, true, [&](Dynaset &d) { d.Move(lRows, 6); }); }
HRESULT CYorlCtrl::dbMoveFirst() { return DbStep(this, true, true, [](Dynaset &d) { d.Move(1, 2); }); }
HRESULT CYorlCtrl::dbMoveLast() { return DbStep(this, true, true, [](Dynaset &d) { d.Move(1, 3); }); }
HRESULT CYorlCtrl::dbMoveNext() { return DbStep(this, true, true, [](Dynaset &d) { d.Move(1, 1); }); }
HRESULT CYorlCtrl::dbMovePrev() { return DbStep(this, true, true, [](Dynaset &d) { d.Move(1, 4); }); }

HRESULT CYorlCtrl::dbRequery(VARIANT_BOOL *pResult) {
    if (pResult) *pResult = VARIANT_FALSE;
    if (!io.db || !io.db->IsOpen()) return S_OK;
    const HRESULT hr = DbStep(this, true, true, [](Dynaset &d) { d.Requery(); });
    if (SUCCEEDED(hr) && pResult) *pResult = VARIANT_TRUE;
    return hr;
}

HRESULT CYorlCtrl::dbUpdate(SHORT iFormat, SHORT iBitsPerPixel, SHORT iQuality, SHORT *pResult) {
    if (pResult) *pResult = 0;
    if (!io.db || !io.db->IsOpen()) return S_OK;
    int status = 1;
    if (Allocated()) {
        status = CheckBitmap(false);
        if (status == 1) {
            HGLOBAL blob = nullptr;
            uint32_t size = 0;
            status = BoundBlobWriter(iFormat, iBitsPerPixel, iQuality, &blob, &size);
            if (status == 1) {
                const BYTE *p = static_cast<const BYTE *>(GlobalLock(blob));
                io.db->SetField(std::vector<uint8_t>(p, p + size));
                GlobalUnlock(blob);
                GlobalFree(blob);
            }
        }
    } else {
        io.db->SetFieldNull();
    }
    // the record is updated also when the image could not be written
    try {
        io.db->Update();
    } catch (const DbError &e) {
        return DbFailure(e);
    }
    return ReportStatus(status, false, false, pResult);
}

#define YX_DB_GET(Name, T, expr)                                                                             \
    HRESULT CYorlCtrl::get_##Name(T *p) {                                                                   \
        if (!p) return E_POINTER;                                                                           \
        if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;                                              \
        const Dynaset *d = io.db.get();                                                                     \
        const bool open = d && d->IsOpen();                                                                 \
        *p = open ? static_cast<T>(expr) : T(0);                                                            \
        return S_OK;                                                                                        \
    }
#define B(x) ((x) ? VARIANT_TRUE : VARIANT_FALSE)
YX_DB_GET(dbIsOpen, VARIANT_BOOL, VARIANT_TRUE)
YX_DB_GET(dbCanAppend, VARIANT_BOOL, B(d->CanAppend()))
YX_DB_GET(dbCanRestart, VARIANT_BOOL, B(d->CanRestart()))
YX_DB_GET(dbCanScroll, VARIANT_BOOL, B(d->CanScroll()))
YX_DB_GET(dbCanUpdate, VARIANT_BOOL, B(d->CanUpdate()))
YX_DB_GET(dbIsBOF, VARIANT_BOOL, B(d->IsBOF()))
YX_DB_GET(dbIsEOF, VARIANT_BOOL, B(d->IsEOF()))
YX_DB_GET(dbIsDeleted, VARIANT_BOOL, B(d->IsDeleted()))
YX_DB_GET(dbRecordCount, LONG, d->RecordCount())
YX_DB_GET(dbCurrentRecord, LONG, d->CurrentRecord())
YX_DB_GET(dbEditMode, SHORT, d->EditMode())
YX_DB_GET(dbLockingMode, SHORT, d->LockingMode())
#undef B
#undef YX_DB_GET

HRESULT CYorlCtrl::put_dbLockingMode(SHORT v) {
    if (io.db) io.db->SetLockingMode(v);
    return S_OK;
}
HRESULT CYorlCtrl::get_dbLoadBits(SHORT *p) {
    if (!p) return E_POINTER;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = io.dbLoadBits;
    return S_OK;
}
HRESULT CYorlCtrl::put_dbLoadBits(SHORT v) {
    io.dbLoadBits = v;
    return S_OK;
}

} // namespace yxocx
