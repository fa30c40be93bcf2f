// The data-bound image control both OLE DB controls are built from.
#include "oledbcontrol.h"

#include <yx/yxfile.h>

#include <algorithm>
#include <cstring>

namespace yx::com {
namespace {

// the persisted properties, in the order they are written
const yxctl::MapEntry kPropertyMap[] = {
    {u"DataMember", 2, VT_BSTR},          {u"DataField", 3, VT_BSTR},        {u"EnableMethodErrors", 5, VT_BOOL},
    {u"DataLoadBits", 10, VT_I2},         {u"DataSaveBits", 11, VT_I2},      {u"DataSaveFormat", 12, VT_I2},
    {u"DataSaveQuality", 13, VT_I2},      {u"EnableProgressEvent", 14, VT_BOOL},
};
// the framework version a stream of this control begins with, as 3.0
constexpr USHORT kVersionMajor = 3, kVersionMinor = 0;

// Any nonzero value becomes VARIANT_TRUE (-1), so a caller's 1 is stored as -1, the same value the
// predefined "True" entry carries.
VARIANT_BOOL Norm(VARIANT_BOOL v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }
// These are the two VT_BOOL entries of kPropertyMap. A new boolean property has to be added here
// and in OnGetDisplayString as well, or property browsers get no True/False list for it.
bool BoolDispid(DISPID id) { return id == 5 || id == 14; }

VARIANT Short(SHORT v) {
    VARIANT a;
    VariantInit(&a);
    a.vt = VT_I2;
    a.iVal = v;
    return a;
}

// The step through uint32_t zero-extends: the LONG -2 becomes 0xFFFFFFFE in a 64-bit handle, where
// a direct widening would fill the upper half with ones.
template <class T> T HandleOf(LONG v) {
    return reinterpret_cast<T>(static_cast<uintptr_t>(static_cast<uint32_t>(v)));
}
template <class T> LONG LongOf(T h) { return static_cast<LONG>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h))); }

} // namespace
} // namespace yx::com

// The file engine's row callbacks, with the control as user data.
YX_EXTERN_C YX_EXPORT int DBLoadCB(struct_file_information *, struct_YORL_Bitmap *bitmap, void *, uint32_t, int row,
                                   int lines, void *user) {
    // The engine hands back the pointer given to Y_LoadMemory. Without one there is nobody to
    // tell, and 1 reports success for the rows.
    return user ? static_cast<yx::com::OleDbImageControl *>(user)->LoadRows(bitmap, row, lines) : 1;
}
YX_EXTERN_C YX_EXPORT int DBSaveCB(struct_YORL_Bitmap *bitmap, void *buffer, uint32_t row, uint32_t lines, void *user) {
    return user ? static_cast<yx::com::OleDbImageControl *>(user)->SaveRows(bitmap, buffer, row, lines) : 1;
}

namespace yx::com {

// The two interface pointers go out before this object is fully built. That works because the
// binding's constructor does no more than store them.
OleDbImageControl::OleDbImageControl(IUnknown *outer, const YxComControl::Info &info, const yxctl::ControlClass &cls,
                                     int icon, const AnnEngine *ann)
    : YxComControl(outer, info), m_class(cls), m_icon(icon), m_ann(ann),
      m_binding(static_cast<DataSourceListener *>(this), static_cast<IRowPositionChange *>(this)) {
    SetDirty(false);
}

OleDbImageControl::~OleDbImageControl() {
    // Detached while the whole control still exists, since the source and the row position hold
    // pointers to its interfaces. Close and SetClientSite may have detached already, so Detach has
    // to bear repeated calls.
    m_binding.Detach();
    DestroyContainer();
    if (m_cell) GlobalFree(m_cell);
}

void OleDbImageControl::DestroyContainer() {
    // Flag 0 destroys the container itself. ANN_FLAG_NOTTHIS, used elsewhere, empties it and
    // leaves the handle usable.
    if (m_container && m_ann) m_ann->Destroy(m_container, 0);
    m_container = nullptr;
}

// Each interface has its own vtable pointer inside the object, so the cast has to name the exact
// interface before the pointer turns into void *. No reference is added here.
void *OleDbImageControl::OleDbQueryItf(const IID &iid) {
    if (iid == IID_IRowPositionChange) return static_cast<IRowPositionChange *>(this);
    if (iid == IID_DataSourceListener) return static_cast<DataSourceListener *>(this);
    if (iid == IID_IOleLink) return static_cast<IOleLink *>(this);
    return ControlQueryItf(iid);
}

HRESULT OleDbImageControl::Status(int status, bool force) {
    SHORT ignored = 0;
    // The source is built on each call, so a change of EnableMethodErrors counts from the next
    // status on. The short result is dropped because callers here use just the HRESULT.
    const yxcom::MethodErrorSource src{m_methodErrors, m_class.clsid, m_class.iid};
    return yxcom::ReturnMethodError(src, status, &ignored, force);
}

// ---- the frame's answers ---------------------------------------------------------------
HRESULT OleDbImageControl::GetSourceMoniker(IMoniker **ppmk) {
    // COM expects out pointers to be null when a method fails, so that a caller's cleanup does not
    // release garbage.
    if (ppmk) *ppmk = nullptr;
    return E_FAIL;
}

HRESULT OleDbImageControl::Close(DWORD option) {
    // the source and the row position hold the control's sinks: the
    // binding goes with the container's close, or neither side would go
    m_binding.Detach();
    return YxComControl::Close(option);
}

HRESULT OleDbImageControl::SetClientSite(IOleClientSite *site) {
    // A null site means the container is letting the control go. The binding is dropped here too,
    // for a container that does this without calling Close.
    if (!site) m_binding.Detach();
    return YxComControl::SetClientSite(site);
}

// The control has a fixed size: asking for the present extent succeeds, and any other size gives
// E_FAIL.
HRESULT OleDbImageControl::SetExtent(DWORD aspect, SIZEL *size) {
    if (!size) return E_INVALIDARG;
    SIZEL now{};
    HRESULT hr = YxComControl::GetExtent(aspect, &now);
    if (FAILED(hr)) return hr;
    return size->cx == now.cx && size->cy == now.cy ? S_OK : E_FAIL;
}

HRESULT OleDbImageControl::VersionAccepted(USHORT major, USHORT minor) const {
    // Major and minor are packed into one number for the comparison: 3.0 is 0x300, so 2.9 (0x209)
    // is accepted and 3.1 (0x301) is refused.
    return (uint32_t{major} << 8 | minor) > (uint32_t{kVersionMajor} << 8 | kVersionMinor) ? E_FAIL : S_OK;
}

HRESULT OleDbImageControl::Load(IStream *stm) {
    if (!stm) return E_POINTER;
    // the version is read ahead, then the stream goes back for the load
    LARGE_INTEGER zero{};
    // A seek by zero from the current position is how an IStream tells where it stands. The
    // control's data may begin in the middle of a container's stream, so going back to 0 would be
    // wrong.
    ULARGE_INTEGER start{};
    HRESULT hr = stm->Seek(zero, STREAM_SEEK_CUR, &start);
    if (FAILED(hr)) return hr;
    unsigned char head[8] = {};
    ULONG got = 0;
    hr = stm->Read(head, sizeof head, &got);
    LARGE_INTEGER back;
    back.QuadPart = static_cast<LONGLONG>(start.QuadPart);
    // The position is restored before the version is judged, so the caller finds the stream where
    // it was even when the load is refused.
    stm->Seek(back, STREAM_SEEK_SET, nullptr);
    // The header is the tag YXPS, then major and minor, each low byte first: 03 00 00 00 after the
    // tag is 3.0. A short read or another tag is not refused here but left to the base class's
    // load.
    if (SUCCEEDED(hr) && got == sizeof head && std::memcmp(head, "YXPS", 4) == 0 &&
        FAILED(VersionAccepted(USHORT(head[4] | head[5] << 8), USHORT(head[6] | head[7] << 8))))
        return E_FAIL;
    return YxComPersist::Load(stm);
}

HRESULT OleDbImageControl::Load(IPropertyBag *bag, IErrorLog *log) {
    if (!bag) return E_POINTER;
    VARIANT v;
    VariantInit(&v);
    // The type set before Read asks the bag to convert the value to it.
    v.vt = VT_I4;
    // A bag without _Version is no error: the check is skipped and the properties are read as
    // usual.
    if (SUCCEEDED(bag->Read(u"_Version", &v, log))) {
        VARIANT i;
        VariantInit(&i);
        // Covers a bag that answers with another type, such as a string. The original is cleared
        // afterwards because it may own memory.
        const bool ok = SUCCEEDED(VariantChangeType(&i, &v, 0, VT_I4));
        VariantClear(&v);
        // The major version is in the high word and the minor in the low word, so 3.0 is stored as
        // 0x00030000, or 196608.
        if (ok && FAILED(VersionAccepted(USHORT(uint32_t(i.lVal) >> 16), USHORT(i.lVal & 0xFFFF)))) return E_FAIL;
    }
    return YxComPersist::Load(bag, log);
}

void OleDbImageControl::DoPropExchange(YxPropExchange &px) {
    USHORT major = kVersionMajor, minor = kVersionMinor;
    // The version goes ahead of the properties, where Load looks for it. The data source itself is
    // not in the map, so it is not persisted here.
    px.Version(&major, &minor);
    yxctl::ExchangeMap(Self(), kPropertyMap, px);
}

void OleDbImageControl::OnDraw(HDC hdc, const RECT &bounds, const RECT &) {
    if (HICON icon = OleDbControlIcon(m_icon)) DrawIcon(hdc, bounds.left, bounds.top, icon);
}

bool OleDbImageControl::OnGetDisplayString(DISPID id, std::u16string *out) {
    if (id == 5) *out = yxctl::BoolText(m_methodErrors);
    else if (id == 14) *out = yxctl::BoolText(m_progress);
    else return false;
    return true;
}

bool OleDbImageControl::OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *list) {
    // The cookies are the values themselves, -1 and 0, and OnGetPredefinedValue gives them back as
    // they are. For the field names the cookie is the position in the column list.
    if (BoolDispid(id)) {
        list->push_back({u"True", DWORD(-1)});
        list->push_back({u"False", 0});
        return true;
    }
    if (id != 3 || !m_binding.Columns()) return false;
    for (auto &f : m_binding.FieldNames()) list->push_back({f.first, DWORD(f.second)});
    return true;
}

bool OleDbImageControl::OnGetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) {
    if (BoolDispid(id)) {
        out->vt = VT_I4;
        out->lVal = LONG(cookie);
        return true;
    }
    if (id != 3) return false;
    // The cookie is matched against the present column list, so one whose position is no longer
    // offered gives false.
    for (auto &f : m_binding.FieldNames())
        if (f.second == cookie) {
            out->vt = VT_BSTR;
            out->bstrVal = SysAllocStringLen(f.first.data(), UINT(f.first.size()));
            return out->bstrVal != nullptr;
        }
    return false;
}

// ---- the members ---------------------------------------------------------------------
HRESULT OleDbImageControl::GetText(const std::u16string &s, BSTR *p) {
    if (!p) return E_POINTER;
    *p = SysAllocStringLen(s.data(), UINT(s.size()));
    return *p ? S_OK : E_OUTOFMEMORY;
}

HRESULT OleDbImageControl::GetFlag(VARIANT_BOOL v, VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = v;
    return S_OK;
}

HRESULT OleDbImageControl::PutFlag(VARIANT_BOOL &slot, VARIANT_BOOL v, DISPID id) {
    yxctl::PutProperty(*this, slot, Norm(v), id);
    return S_OK;
}

HRESULT OleDbImageControl::GetShort(SHORT v, SHORT *p) {
    if (!p) return E_POINTER;
    *p = v;
    return S_OK;
}

HRESULT OleDbImageControl::PutShort(SHORT &slot, SHORT v, DISPID id) {
    yxctl::PutProperty(*this, slot, v, id);
    return S_OK;
}

HRESULT OleDbImageControl::GetDataSource(IUnknown **pp) {
    if (!pp) return E_POINTER;
    *pp = m_binding.Source();
    // The caller gets a reference of its own. With no source set, the answer is null with S_OK.
    if (*pp) (*pp)->AddRef();
    return S_OK;
}

HRESULT OleDbImageControl::PutDataSource(IUnknown *p) {
    DataSource *source = nullptr;
    // An object that lacks the DataSource interface is treated like null: it detaches the present
    // source instead of failing the call.
    if (p && FAILED(p->QueryInterface(IID_DataSource, reinterpret_cast<void **>(&source)))) source = nullptr;
    m_binding.SetDataSource(source);
    // SetDataSource keeps its own reference, so the one from QueryInterface is given back.
    // Afterwards the pointer is compared with null and not used otherwise.
    if (source) source->Release();
    if (!source) {
        // The member and field name things inside the source that has gone, so a later source does
        // not inherit them.
        m_member.clear();
        m_field.clear();
    }
    Rebuild(true);
    return S_OK;
}

HRESULT OleDbImageControl::PutDataMember(BSTR v) {
    // The length comes from SysStringLen, so embedded zeros survive, and a null BSTR counts as an
    // empty name.
    m_member.assign(v ? v : u"", v ? SysStringLen(v) : 0);
    Rebuild(true);
    return S_OK;
}

HRESULT OleDbImageControl::PutDataField(BSTR v) {
    m_field.assign(v ? v : u"", v ? SysStringLen(v) : 0);
    if (v) Rebuild(true);
    return S_OK;
}

HRESULT OleDbImageControl::GetDataDirty(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    HRESULT hr = RefuseGet();
    if (FAILED(hr)) return hr;
    *p = m_dirty ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT OleDbImageControl::PutDataDirty(VARIANT_BOOL v) {
    // This flag decides whether the next row change writes the image at all. SaveBoundImage clears
    // it on success, and so does a completed row move.
    m_dirty = v != VARIANT_FALSE;
    return S_OK;
}

HRESULT OleDbImageControl::GetAnnContainer(LONG *p) {
    if (!p) return E_POINTER;
    HRESULT hr = RefuseGet();
    if (FAILED(hr)) return hr;
    // A container without any item reads as 0, so a caller need not tell "no container" from
    // "empty container".
    ANNHANDLE first = nullptr;
    *p = m_ann && m_container && m_ann->GetItem(m_container, &first) == 1 && first ? LongOf(m_container) : 0;
    return S_OK;
}

// The caller keeps ownership of h: its annotations are copied into the control's own container,
// which is created on first use and emptied on later ones. Zero just empties it.
HRESULT OleDbImageControl::PutAnnContainer(LONG h) {
    if (!m_ann) return Status(-16, true);
    int status = 1;
    if (m_container)
        m_ann->Destroy(m_container, ANN_FLAG_NOTTHIS);
    else if (m_ann->Create(0, &m_container) != 1)
        m_container = nullptr;
    if (!h) return S_OK;
    if (!m_container) return Status(-16, true);
    ANNHANDLE copy = nullptr;
    // The container has been emptied by now, so when the copy fails the previous annotations are
    // gone.
    status = m_ann->Copy(HandleOf<ANNHANDLE>(h), &copy);
    if (status == 1) {
        m_ann->Destroy(m_container, ANN_FLAG_NOTTHIS);
        status = m_ann->Insert(m_container, copy, 1);
    }
    if (copy) m_ann->Destroy(copy, 0);
    return status == 1 ? S_OK : Status(status, true);
}

// ---- the binding ----------------------------------------------------------------------
void OleDbImageControl::Rebuild(bool load) {
    // The HRESULT is dropped, so the property setters and source notifications answer S_OK
    // whatever the binding finds.
    m_binding.Rebuild(m_member, m_field, !AmbientUserMode(), load, this);
}

// The source's notifications rebuild without loading an image, for whichever member they name.
// Setting a property, in contrast, loads at once.
HRESULT OleDbImageControl::dataMemberChanged(DataMember) {
    Rebuild(false);
    return S_OK;
}
HRESULT OleDbImageControl::dataMemberAdded(DataMember) {
    Rebuild(false);
    return S_OK;
}
HRESULT OleDbImageControl::dataMemberRemoved(DataMember) {
    Rebuild(false);
    return S_OK;
}

HRESULT OleDbImageControl::OnRowPositionChange(DBREASON, DBEVENTPHASE phase, BOOL) {
    // the move went ahead: the image a failed save guarded is gone
    if (phase == DBEVENTPHASE_DIDEVENT) m_dirty = false;
    // ReportLoaded reads this flag to tell a row change from a binding change, so it has to be set
    // around the whole call and cleared before returning.
    m_moving = true;
    const HRESULT hr = m_binding.RowPositionChanged(phase, this);
    m_moving = false;
    return hr;
}

void OleDbImageControl::ReportSaved(int status) {
    const bool ok = status == 1 || status == -145;
    // The event carries 0 for success, else 20000 minus the status: -5 gives 20005. BoundFailure
    // puts the same number into the low word of its HRESULT. The event fires before the error is
    // raised.
    FireEvent(2, {Short(ok ? 0 : SHORT(20000 - status))});
    if (!ok) Status(status, true);
}

void OleDbImageControl::ReportLoaded(int status) {
    // a row change's load answers as its save does; a binding change's
    // reports every status but success
    const bool ok = status == 1 || (m_moving && status == -145);
    FireEvent(1, {Short(ok ? 0 : SHORT(20000 - status))});
    if (!ok) Status(status, m_moving);
}

void OleDbImageControl::Progress(int done, int height) {
    // The height check also keeps a zero divisor away from MulDiv, which would answer -1.
    if (!m_progress || height <= 0) return;
    // The percentage is rounded, not cut off: 150 of 400 rows gives 38.
    FireEvent(3, {Short(SHORT(MulDiv(done, 100, height)))});
}

int OleDbImageControl::LoadRows(struct_YORL_Bitmap *bitmap, int row, int lines) {
    if (!m_progress) return 1;
    Progress(row + lines, bitmap ? bitmap->nHeight : 0);
    // The flag is read again because an event handler may have switched EnableProgressEvent off
    // meanwhile; the engine then gets -100 instead of 1.
    return m_progress ? 1 : -100;
}

int OleDbImageControl::SaveRows(struct_YORL_Bitmap *bitmap, void *buffer, uint32_t row, uint32_t lines) {
    if (!bitmap || !buffer) return 0;
    // the engine's work row holds the row's own bytes, not its padded line
    const auto bytes = uint32_t((uint64_t(uint32_t(bitmap->nWidth)) * uint32_t(bitmap->nBitsPerPixel) + 7) / 8);
    // Access and release have to pair up, so a short row ends the loop through status instead of
    // returning from inside it.
    Y_AccessBitmap(bitmap);
    int status = 1;
    // A count of zero is taken as one row. Rows lie back to back in the buffer: at 10 pixels of 1
    // bit each takes 2 bytes, so row i starts at 2 * i.
    for (uint32_t i = 0; i < std::max<uint32_t>(lines, 1) && status == 1; ++i) {
        auto *out = static_cast<BYTE *>(buffer) + size_t(i) * bytes;
        if (Y_GetBitmapRow(bitmap, out, int(row + i), bytes) < int(bytes)) status = 0;
    }
    Y_ReleaseBitmap(bitmap);
    if (status != 1) return status;
    // Saving reports progress through the same event as loading, after the rows are in the buffer.
    return LoadRows(bitmap, int(row), int(std::max<uint32_t>(lines, 1)));
}

// ---- the transfers ---------------------------------------------------------------------
int OleDbImageControl::LoadBoundImage() {
    int status = LoadTarget();
    if (status != 1) return status;
    status = m_binding.OpenRow();
    // OpenRow has already let the accessor and row go when it fails, so no CloseRow is needed
    // here. Later exits do need one.
    if (status != 1) return status;
    const DBSTATUS cell = m_binding.Buffer()->status;
    if (cell != DBSTATUS_S_OK) {
        if (m_binding.Buffer()->stream) m_binding.Buffer()->stream->Release();
        m_binding.Buffer()->stream = nullptr;
        m_binding.CloseRow();
        // A null cell gives -10, the same status OpenRow uses for a deleted row.
        return cell == DBSTATUS_S_ISNULL ? -10 : 1;
    }
    // The previous row's annotations go before the new value is read, so they cannot end up over
    // an image that has none.
    if (m_container && m_ann) m_ann->Destroy(m_container, ANN_FLAG_NOTTHIS);
    // the block is kept for the next row: a row change allocates nothing
    size_t size = 0;
    status = m_binding.ReadCellInto(yx::file::PixelMemoryLimit(), &m_cell, &size);
    if (status != 1) {
        m_binding.CloseRow();
        return status;
    }
    // The block may be larger than the value, since it is kept from earlier rows. Use size for the
    // length, not the size of the block.
    HGLOBAL block = m_cell;
    // The lock is held until both the image and the annotations have been read, because both are
    // decoded straight from this block.
    const BYTE *blob = static_cast<const BYTE *>(GlobalLock(block));
    yxcom::BoundParts parts;
    // An empty value counts as a read failure (-7) and is not handed to the splitter.
    status = size ? yxcom::SplitBoundBlob(blob, size, &parts) : -7;
    // A value without a marker is an image from first byte to last: 5000 unmarked bytes give
    // offset 0 and length 5000.
    if (status == 1 && !parts.marked) parts.imageOffset = 0, parts.imageLength = size;
    // GHND zero-fills the structure, so bit 0 of uFlags is clear unless the engine sets it. The
    // cleanup below relies on that to know whether there is a bitmap to free.
    HGLOBAL hLocal = status == 1 ? GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap)) : nullptr;
    auto *local = hLocal ? static_cast<struct_YORL_Bitmap *>(GlobalLock(hLocal)) : nullptr;
    if (status == 1 && !local) status = -1;
    if (status == 1) {
        _LOADFILEOPTION opts{};
        Y_GetDefaultLoadFileOption(&opts);
        status = Y_LoadMemory(blob + parts.imageOffset, local, m_loadBits, 1, 3, DBLoadCB, this,
                              uint32_t(parts.imageLength), &opts, nullptr);
        if (status != 1) Status(status, true);
    }
    if (status == 1 && (local->uFlags & 1)) {
        status = TakeLoaded(local);
        // The dimensions are read before the bitmap may be freed; the annotation rectangle needs
        // them afterwards.
        const int width = local->nWidth, height = local->nHeight;
        // If the bit is still set, the pixels were not taken over and are freed here.
        if (local->uFlags & 1) Y_FreeBitmap(local);
        if (status == 1 && parts.marked && parts.annLength && m_ann) {
            if (m_container)
                m_ann->Destroy(m_container, ANN_FLAG_NOTTHIS);
            else if (m_ann->Create(0, &m_container) != 1)
                m_container = nullptr;
            if (m_container) {
                // The container spans the image in pixels, from 0,0 to width,height.
                const ANNRECT rc{0, 0, double(width), double(height)};
                m_ann->SetRect(m_container, &rc);
                ANNHANDLE loaded = nullptr;
                // A failure with the annotations does not change the status: the image is already
                // in place and the load counts as done.
                if (m_ann->LoadMemory(blob + parts.annOffset, uint32_t(parts.annLength), &loaded, nullptr) == 1 &&
                    loaded) {
                    m_ann->Insert(m_container, loaded, 1);
                    m_ann->Destroy(loaded, 0);
                }
            }
        }
    } else if (local && (local->uFlags & 1)) {
        Y_FreeBitmap(local);
    }
    if (hLocal) {
        GlobalUnlock(hLocal);
        GlobalFree(hLocal);
    }
    // Only unlocked, not freed: m_cell serves the next row and goes in the destructor.
    GlobalUnlock(block);
    m_binding.CloseRow();
    return status;
}

int OleDbImageControl::SaveBoundImage() {
    if (!m_dirty) return -145;
    yxcom::HandOverView view;
    struct_YORL_Bitmap *bitmap = nullptr;
    int status = SaveSource(&view, &bitmap);
    if (status != 1) return status;
    // a failed save leaves the flag, so the next row change tries again
    if (!bitmap || !(bitmap->uFlags & 1)) {
        // Without a bitmap there is nothing to write, so the flag is cleared and the row change
        // can go on.
        m_dirty = false;
        return 1;
    }
    bool limited = false;
    if (m_binding.SmallBlobProvider(&limited) != 1) return -5;
    status = m_binding.OpenRow();
    if (status == -145) return -145;
    if (status != 1) return -5;

    HGLOBAL image = nullptr;
    uint32_t imageSize = 0;
    _SAVEFILEOPTION opts{};
    Y_GetDefaultSaveFileOption(&opts);
    // The whole image is encoded in memory first, so its size is known and an encoding failure
    // shows before any byte of the cell is overwritten.
    status = Y_SaveFileMemory(&image, bitmap, m_saveFormat, m_saveBits, m_saveQuality, 0, DBSaveCB, this, &imageSize,
                              &opts);
    const auto dropStream = [&] {
        if (m_binding.Buffer()->stream) m_binding.Buffer()->stream->Release();
        // Setting the pointer to null makes a second call harmless, which the failure paths rely
        // on after the stream has already been dropped.
        m_binding.Buffer()->stream = nullptr;
    };
    // Exactly 65536 bytes still pass for the limited provider; 65537 are refused.
    if (status == 1 && limited && imageSize > kSmallBlobLimit) status = -5;
    if (status != 1) {
        dropStream();
        m_binding.CloseRow();
        if (image) GlobalFree(image);
        return -5;
    }
    // For failures once the image block exists, since it frees the block without a test. CloseRow
    // may run a second time through here.
    const auto fail = [&](int s) {
        dropStream();
        m_binding.CloseRow();
        GlobalFree(image);
        return s;
    };
    // A null cell has no stream to write to. The placeholder gives it one, but it also uses up the
    // accessor, so the row has to be closed before and opened again after.
    if (m_binding.Buffer()->status == DBSTATUS_S_ISNULL) {
        dropStream();
        m_binding.CloseRow();
        if (FAILED(m_binding.WritePlaceholder())) return fail(-5);
        status = m_binding.OpenRow();
        if (status != 1) return fail(status == -145 ? -145 : -5);
    }
    ISequentialStream *stream = m_binding.Buffer()->stream;
    if (!stream) return fail(-5);

    yxcom::BoundMarker marker;
    marker.imageOffset = 0;
    marker.imageLength = imageSize;
    HGLOBAL ann = nullptr;
    uint32_t annSize = 0;
    int result = 1;
    bool withAnn = false;
    if (m_container && m_ann) {
        // When the annotations cannot be encoded the image is still written alone, but the status
        // is returned and the dirty flag stays set.
        result = m_ann->SaveMemory(m_container, ANN_FMT_ENCODED, FALSE, &ann, &annSize);
        withAnn = result == 1;
        // The annotations follow the image directly: with 5000 image bytes and 300 annotation
        // bytes, the offset is 5000 and the marker record begins at 5300.
        if (withAnn) marker.annOffset = imageSize, marker.annLength = annSize;
    }
    const BYTE *p = static_cast<const BYTE *>(GlobalLock(image));
    // An image of 50000 bytes goes out as 20480, 20480 and 9040.
    bool ok = WriteAll(stream, p, imageSize, kStreamPiece);
    GlobalUnlock(image);
    if (ok && withAnn) {
        const BYTE *a = static_cast<const BYTE *>(GlobalLock(ann));
        // The annotations go in one piece. The minimum of 1 keeps the piece size from being zero.
        ok = WriteAll(stream, a, annSize, std::max<size_t>(annSize, 1));
        GlobalUnlock(ann);
        BYTE record[yxcom::kBoundMarkerSize];
        yxcom::WriteBoundMarker(record, marker);
        // The marker is written last and only with annotations. A value without them is just the
        // image file, which LoadBoundImage reads as unmarked.
        ok = ok && WriteAll(stream, record, sizeof record, sizeof record);
    }
    if (ann) GlobalFree(ann);
    if (!ok) return fail(-5);
    // The stream is released before the row set sends its changes, while the row handle is kept
    // until after that.
    dropStream();
    if (FAILED(m_binding.SendPending())) result = -5;
    m_binding.CloseRow();
    GlobalFree(image);
    if (result == 1) m_dirty = false;
    return result;
}

// ---- the icon ------------------------------------------------------------------------
HICON OleDbControlIcon(int id) {
    static HICON icons[2] = {};
    static int ids[2] = {};
    // Up to two icons are cached by id. A further id is still answered, but is built again on each
    // call.
    for (int i = 0; i < 2; ++i)
        if (icons[i] && ids[i] == id) return icons[i];
    // The address of this function finds the module that contains it, which need not be the
    // program's own executable.
    HINSTANCE self = YxModuleFromAddress(reinterpret_cast<const void *>(&OleDbControlIcon));
    // a monochrome icon: the AND rows (all opaque) over the XOR rows (set =
    // white): a drum of three discs
    uint8_t rows[64 * 4] = {};
    for (int y = 0; y < 32; ++y) {
        uint32_t xorRow = 0;
        // The drum fills rows 4 to 27 and columns 7 to 24. Rows 11 and 19 are cleared except at
        // the two edge pixels, which leaves three discs.
        if (y > 3 && y < 28) {
            for (int x = 7; x < 25; ++x) xorRow |= 1u << (31 - x);
            if (y == 11 || y == 19)
                for (int x = 8; x < 24; ++x) xorRow &= ~(1u << (31 - x));
        }
        // The leftmost pixel is the top bit of the first byte, so the high byte is stored first.
        // The offset of 32 rows skips the AND half, whose zeros make the icon opaque.
        for (int b = 0; b < 4; ++b) rows[(32 + y) * 4 + b] = uint8_t(xorRow >> (24 - 8 * b));
    }
    HBITMAP mask = CreateBitmap(32, 64, 1, 1, rows);
    // With no colour bitmap, Windows takes a mask of double height: the upper half is AND and the
    // lower half XOR.
    ICONINFO ii{TRUE, 0, 0, mask, nullptr};
    HICON h = mask && YxRegisterIconResource(self, MAKEINTRESOURCEA(id), &ii) ? LoadIconA(self, MAKEINTRESOURCEA(id))
                                                                             : nullptr;
    if (mask) DeleteObject(reinterpret_cast<HGDIOBJ>(mask));
    for (int i = 0; i < 2; ++i)
        if (!icons[i]) {
            // A null icon leaves the slot free, since a slot counts as used by its handle, so the
            // next call tries again.
            icons[i] = h;
            ids[i] = id;
            break;
        }
    return h;
}

} // namespace yx::com
