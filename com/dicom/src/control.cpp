// The DICOM data-set control's core: construction and destruction, the
// shared rules, the data set's life, the conformance test, the progress
// callbacks, persistence, browsing and the server's classes.
#include "dicom.h"

#include "convert.h"
#include "export_guard.h"

#include <cstring>

namespace yxdicom {

// The header's extern declaration gives this constant external linkage; without it a const at
// namespace scope would be private to this source.
const CLSID CLSID_YorlDICOMProp = {0xE99D8495, 0xECF7, 0x42D0, {0x85, 0x9C, 0x0B, 0x88, 0xA8, 0x4C, 0xE7, 0x81}};
const yxctl::ControlClass kControlClass{&CLSID_YorlDICOM, &IID_IYorlDICOM};

namespace {

// The constructor hands this to the YxComControl base, so all controls share the one record.
const YxComControl::Info kInfo = {&CLSID_YorlDICOM, &YxComCoClass_YorlDICOM, &IID_IYorlDICOM,
                                  &DIID__YorlDICOMEvents, u"YorlDICOM.YorlDICOMCtrl.121", yxctl::kMiscInvisible,
                                  32, 32};

// the persisted properties, in the order they are written
const yxctl::MapEntry kPropertyMap[] = {
    {u"EnableMethodErrors", 1, VT_BOOL},
    {u"EnableConformanceStatus", 2, VT_BOOL},
    {u"DSTempPath", 60, VT_BSTR},
    {u"EnableProgressEvent", 149, VT_BOOL},
    {u"IncludeVolatile", 157, VT_BOOL},
};

// VARIANT_TRUE is -1, so a caller's 1 becomes -1. Otherwise a bitwise Not in Basic would turn 1
// into -2, which still counts as true.
VARIANT_BOOL Norm(VARIANT_BOOL v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }

// These four ids match the VT_BOOL rows of kPropertyMap and the cases in GetDisplayString; a new
// boolean property has to be added in all three places.
bool BoolDispid(DISPID id) { return id == 1 || id == 2 || id == 149 || id == 157; }

// the engine's callback type around the exported function
uint32_t ConformanceThunk(DICOMELEMENT *element, uint16_t flags, void *user) {
    return static_cast<uint32_t>(ConformanceDSCallback(element, flags, user));
}

} // namespace

// The length comes from the BSTR itself, and null gives an empty string. Callers pass an empty
// name to the engine as a null pointer.
std::string Ansi(BSTR s) { return s ? YxComAnsi(s, SysStringLen(s)) : std::string(); }

BSTR Wide(const char *s) { return yxcom::AnsiBstr(s); }

// ---- the data set's tokens -------------------------------------------------------------

LONG DataSetLife::ElementToken(DICOMELEMENT *e) {
    if (!e || !ds) return 0;
    // The caller gets a token instead of the address. It is recorded here so that RevokeElements
    // can find it; 0 means there is none and is not recorded.
    const LONG t = YxComPointerToken(kTokenElement, e);
    if (t) tokens.push_back(t);
    return t;
}

DICOMELEMENT *DataSetLife::Element(LONG token) const {
    auto *e = static_cast<DICOMELEMENT *>(YxComPointerLookup(kTokenElement, token));
    // A token that still resolves is not enough, because its element may have been deleted since,
    // so the tree is asked too. The data set is tested first, as the engine needs it for the
    // question.
    return e && ds && Y_DicomExistsElement(ds, e) ? e : nullptr;
}

// The data set's own token survives this, because the data set may live on with new contents, as
// it does after ResetDS.
void DataSetLife::RevokeElements() {
    for (LONG t : tokens) YxComPointerRevoke(t);
    tokens.clear();
    if (moduleToken) YxComPointerRevoke(moduleToken);
    moduleToken = 0;
}

// The tokens go before the memory, so none of them can lead to a freed data set. The fields are
// cleared, which makes a second call do nothing.
void DataSetLife::End() {
    RevokeElements();
    if (dsToken) YxComPointerRevoke(dsToken);
    dsToken = 0;
    if (ds) Y_DicomFreeDS(ds);
    ds = nullptr;
}

// ---- construction ------------------------------------------------------------------

CYorlDICOM::CYorlDICOM(IUnknown *outer)
    : YxComControl(outer, kInfo), m_life(std::make_shared<DataSetLife>()),
      m_age(std::make_shared<SlotArray<VALUEAGE>>()), m_date(std::make_shared<SlotArray<VALUEDATE>>()),
      m_time(std::make_shared<SlotArray<VALUETIME>>()), m_dateTime(std::make_shared<SlotArray<VALUEDATETIME>>()) {
    // A list that could not be made stays null, and the code here tests m_list before it uses it.
    if (Y_CreateBitmapList(&m_list) != 1) m_list = nullptr;
    // Setting up a new control is not a change that a container would have to save.
    SetDirty(false);
}

CYorlDICOM::~CYorlDICOM() {
    // Items may still share the record, so dropping the control's pointer would not free the data
    // set. End frees it here, and the items then find Alive false.
    m_life->End();
    if (m_list) Y_DestroyBitmapList(m_list);
}

void *CYorlDICOM::QueryItf(const IID &iid) {
    // The cast picks the dispatch base of this multiply derived class; the bare object address
    // could carry another interface's table.
    if (iid == IID_IDispatch || iid == IID_IYorlDICOM) return static_cast<IYorlDICOM *>(this);
    return ControlQueryItf(iid);
}

HRESULT CreateControl(IUnknown *outer, const IID &iid, void **ppv) {
    return YxComCreate<CYorlDICOM>(outer, iid, ppv);
}

// ---- the shared rules ------------------------------------------------------------------

HRESULT CYorlDICOM::Engine(int code, SHORT *pRet) {
    // Takes the code when the caller has no result to fill, so the helper is given a valid address
    // either way.
    SHORT ignored = 0;
    const yxcom::MethodErrorSource src{m_enableErrors, &CLSID_YorlDICOM, &IID_IYorlDICOM};
    return yxcom::ReturnDicomError(src, yxcom::DicomForm::DataSet, code, pRet ? pRet : &ignored, false);
}

// The counterpart of Engine for the library's own status values, for example 0 where there is no
// data set and -13 while an engine call is on the stack.
HRESULT CYorlDICOM::Status(int status, SHORT *pRet, bool force) {
    SHORT ignored = 0;
    const yxcom::MethodErrorSource src{m_enableErrors, &CLSID_YorlDICOM, &IID_IYorlDICOM};
    return yxcom::ReturnMethodError(src, status, pRet ? pRet : &ignored, force);
}

HRESULT CYorlDICOM::Unbuilt(bool, SHORT *code) { return Status(-16, code); }

HRESULT CYorlDICOM::GetRefused() { return yxctl::RunTimeOnly(*this, kControlClass, yxctl::Member::Get); }

HRESULT CYorlDICOM::InterfaceSupportsErrorInfo(const IID &iid) { return iid == IID_IYorlDICOM ? S_OK : S_FALSE; }

HRESULT CYorlDICOM::PutFlag(VARIANT_BOOL &slot, VARIANT_BOOL v, DISPID id) {
    // Stored in normal form, so the getters return -1 or 0. The change is announced even when the
    // value is the same as before.
    slot = Norm(v);
    Changed(id);
    return S_OK;
}

// ---- flags -------------------------------------------------------------------------

#define YX_DICOM_FLAG(Name, field, id)                                                                                 \
    HRESULT CYorlDICOM::get_##Name(VARIANT_BOOL *p) {                                                                  \
        if (!p) return E_POINTER;                                                                                      \
        *p = field;                                                                                                    \
        return S_OK;                                                                                                   \
    }                                                                                                                  \
    HRESULT CYorlDICOM::put_##Name(VARIANT_BOOL v) { return PutFlag(field, v, id); }
// Each line makes a getter and a setter. The number is the dispatch id sent with the change notice
// and must agree with kPropertyMap.
YX_DICOM_FLAG(EnableMethodErrors, m_enableErrors, 1)
YX_DICOM_FLAG(EnableConformanceStatus, m_enableConformance, 2)
YX_DICOM_FLAG(EnableProgressEvent, m_enableProgress, 149)
YX_DICOM_FLAG(IncludeVolatile, m_includeVolatile, 157)
#undef YX_DICOM_FLAG

// ---- the data set's life -----------------------------------------------------------

void CYorlDICOM::ForgetCursor() {
    // Both pointers lead into the data set's tree, so this has to run before anything frees or
    // rebuilds that tree.
    m_current = nullptr;
    m_module = nullptr;
    m_life->RevokeElements();
}

void CYorlDICOM::FreeDataSet(bool images) {
    ForgetCursor();
    // With no data set alive just the cursor is cleared; the bitmap and the list stay, whatever
    // images says.
    if (!m_life->Alive()) return;
    m_life->End();
    // items that outlive this data set keep the old record, which now says so
    m_life = std::make_shared<DataSetLife>();
    if (!images) return;
    m_bitmap.Clear();
    // Starting at 0 with the largest count takes in the whole list; the list itself is kept for
    // reuse.
    if (m_list) Y_DeleteBitmapListItems(m_list, 0, 0xFFFFFFFFu);
}

int CYorlDICOM::CreateDataSet() {
    // The old data set goes first, together with its images, so when creation fails the control
    // has none and DS() is null.
    FreeDataSet(true);
    const std::string folder = YxComAnsi(m_tempPath.c_str(), m_tempPath.size());
    m_life->ds = Y_DicomCreateDS(folder.empty() ? nullptr : folder.c_str());
    return m_life->ds ? 1 : 0;
}

HRESULT CYorlDICOM::get_DSTempPath(BSTR *p) {
    if (!p) return E_POINTER;
    *p = SysAllocStringLen(m_tempPath.data(), static_cast<UINT>(m_tempPath.size()));
    return *p ? S_OK : E_OUTOFMEMORY;
}

HRESULT CYorlDICOM::put_DSTempPath(BSTR v) {
    // At run time this call frees the data set, which must not happen under an engine call that is
    // still using it.
    if (Busy()) return Status(-13);
    m_tempPath.assign(v ? v : u"", v ? SysStringLen(v) : 0);
    HRESULT hr = S_OK;
    // In design mode the path is merely stored. At run time a new path also means a new, empty
    // data set, so elements and images loaded before are gone.
    if (AmbientUserMode() && CreateDataSet() != 1) hr = Status(0);
    (void)hr; // the put itself succeeds
    Changed(60);
    return S_OK;
}

HRESULT CYorlDICOM::get_Preamble(BSTR *p) {
    if (!p) return E_POINTER;
    *p = SysAllocStringLen(m_preamble.data(), static_cast<UINT>(m_preamble.size()));
    return *p ? S_OK : E_OUTOFMEMORY;
}

HRESULT CYorlDICOM::put_Preamble(BSTR v) {
    m_preamble.assign(v ? v : u"", v ? SysStringLen(v) : 0);
    // Clearing first keeps the tail of a longer earlier text from staying behind a shorter new
    // one.
    std::memset(m_preambleBytes, 0, sizeof m_preambleBytes);
    const std::string a = YxComAnsi(m_preamble.c_str(), m_preamble.size());
    // The copy stops at the size of the array, while m_preamble keeps the full text, so
    // get_Preamble can return more than goes into the data set.
    std::memcpy(m_preambleBytes, a.data(), std::min(a.size(), sizeof m_preambleBytes));
    Changed(62);
    return S_OK;
}

HRESULT CYorlDICOM::GetDSPreamble() {
    if (!DS()) return Status(0);
    // The extra byte stays zero and ends the text even when the preamble fills its whole length.
    // The text also ends at the first zero byte inside it.
    uint8_t buf[DS_PREAMBLE_LENGTH + 1] = {};
    Y_DicomGetPreamble(DS(), buf, DS_PREAMBLE_LENGTH);
    BSTR text = Wide(reinterpret_cast<const char *>(buf));
    if (!text) return Status(-1, nullptr, true);
    // Going through the setter keeps the text and the byte form in step and announces the change.
    put_Preamble(text);
    SysFreeString(text);
    return S_OK;
}

HRESULT CYorlDICOM::SetDSPreamble() {
    if (!DS()) return Status(0);
    // An empty text removes the preamble with a null pointer and length 0. Any other is sent at
    // full length, with zeros after its last character.
    if (m_preamble.empty())
        Y_DicomSetPreamble(DS(), nullptr, 0);
    else
        Y_DicomSetPreamble(DS(), m_preambleBytes, DS_PREAMBLE_LENGTH);
    return S_OK;
}

HRESULT CYorlDICOM::InitDS(LONG lClass, SHORT nFlags) {
    if (Busy()) return Status(-13);
    ForgetCursor();
    if (!DS()) return Status(0);
    Y_DicomInitDS(DS(), static_cast<uint16_t>(lClass), static_cast<uint16_t>(nFlags));
    return S_OK;
}

HRESULT CYorlDICOM::LoadDS(BSTR name, SHORT nFlags, SHORT *pRet) {
    if (Busy()) return Status(-13, pRet);
    ForgetCursor();
    if (!DS()) {
        // The setter is used here to create the data set, which also empties DSTempPath. In design
        // mode it creates nothing, so the pointer is tested again.
        put_DSTempPath(nullptr);
        if (!DS()) return Status(-1, pRet);
    }
    const std::string file = Ansi(name);
    return Engine(Y_DicomLoadDS(DS(), file.empty() ? nullptr : file.c_str(), static_cast<uint16_t>(nFlags)), pRet);
}

HRESULT CYorlDICOM::SaveDS(BSTR name, SHORT nFlags, SHORT *pRet) {
    if (!DS()) return Status(0, pRet);
    const std::string file = Ansi(name);
    return Engine(Y_DicomSaveDS(DS(), file.empty() ? nullptr : file.c_str(), static_cast<uint16_t>(nFlags)), pRet);
}

HRESULT CYorlDICOM::ResetDS() {
    if (Busy()) return Status(-13);
    // The data set keeps its handle and token through a reset, but its elements do not survive, so
    // the cursor and their tokens are given up first.
    ForgetCursor();
    if (!DS()) return Status(0);
    Y_DicomResetDS(DS());
    return S_OK;
}

HRESULT CYorlDICOM::GetInfoDS() {
    if (!DS()) return Status(0);
    uint16_t cls = 0, flags = 0;
    Y_DicomGetInfoDS(DS(), &cls, &flags);
    m_infoClass = cls;
    // Flags above 0x7FFF come out negative in the SHORT, whereas the class fits the LONG whole.
    m_infoFlags = static_cast<SHORT>(flags);
    return S_OK;
}

HRESULT CYorlDICOM::get_InfoClass(LONG *p) {
    if (!p) return E_POINTER;
    *p = m_infoClass;
    return S_OK;
}

HRESULT CYorlDICOM::get_InfoFlags(SHORT *p) {
    if (!p) return E_POINTER;
    *p = m_infoFlags;
    return S_OK;
}

// A token for the data set, never its address; revoked when it is freed.
HRESULT CYorlDICOM::get_hDicomDS(LONG *p) {
    if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;
    if (!p) return E_POINTER;
    // Made on the first request and then reused, until End revokes it and sets it back to 0.
    if (DS() && !m_life->dsToken) m_life->dsToken = YxComPointerToken(kTokenDataSet, DS());
    *p = DS() ? m_life->dsToken : 0;
    return S_OK;
}

HRESULT CYorlDICOM::put_hDicomDS(LONG v) {
    if (Busy()) return Status(-13);
    // The source is looked up before CreateDataSet, which would free the data set and revoke its
    // token if the control had been given its own.
    auto *src = static_cast<HDICOMDS>(YxComPointerLookup(kTokenDataSet, v));
    // the control's own data set copies onto itself as nothing
    if (src && src == DS()) return S_OK;
    // From here the old contents are gone: a value of 0 leaves a new empty data set, and an
    // unknown token leaves the same together with a parameter error.
    if (CreateDataSet() != 1) return Status(0);
    if (!v) return S_OK;
    if (!src) return Engine(DICOM_ERROR_PARAMETER, nullptr);
    Y_DicomResetDS(DS());
    return Engine(Y_DicomCopyDS(DS(), nullptr, src, nullptr), nullptr);
}

HRESULT CYorlDICOM::SaveExtDS(LONG hDS, BSTR name, SHORT nFlags, SHORT *pRet) {
    // The token may name another control's data set; this control's own data set and cursor are
    // not touched.
    auto *ds = static_cast<HDICOMDS>(YxComPointerLookup(kTokenDataSet, hDS));
    if (!ds) return Status(-13, pRet);
    const std::string file = Ansi(name);
    return Engine(Y_DicomSaveDS(ds, file.empty() ? nullptr : file.c_str(), static_cast<uint16_t>(nFlags)), pRet);
}

HRESULT CYorlDICOM::InsertDS(LONG hDS, LONG hSrcElement, SHORT *pRet) {
    if (Busy()) return Status(-13, pRet);
    auto *src = static_cast<HDICOMDS>(YxComPointerLookup(kTokenDataSet, hDS));
    if (!DS() || !src) return Status(0, pRet);
    // Stays null for a token of 0, and the engine then gets no source element.
    DICOMELEMENT *from = nullptr;
    if (hSrcElement) {
        from = static_cast<DICOMELEMENT *>(YxComPointerLookup(kTokenElement, hSrcElement));
        // The lookup accepts an element of any data set, so the element must also be found in the
        // tree of the given source.
        if (!from || !Y_DicomExistsElement(src, from)) return Status(0, pRet);
    }
    return Engine(Y_DicomCopyDS(DS(), Current(), src, from), pRet);
}

// ---- the conformance test and progress ---------------------------------------------

HRESULT CYorlDICOM::ConformanceTestDS(VARIANT_BOOL *pRet) {
    if (Busy()) return Status(-13);
    if (!DS()) return Status(0);
    // Event handlers run inside the engine call below. Until this guard leaves scope, calls such
    // as ResetDS or LoadDS made from a handler are refused.
    InEngine busy(m_inEngine);
    // The pointer goes through void and is cast back to CYorlDICOM in the callback, so it must be
    // passed as exactly that type.
    m_lastConformance = Y_DicomConformanceDS(DS(), &ConformanceThunk, this);
    if (pRet) *pRet = m_lastConformance == 1 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

int CYorlDICOM::OnConformance(DICOMELEMENT *element, unsigned short flags) {
    // Set before the event, so the cursor already stands on the reported element when the handler
    // runs. After the test it stays on the last one reported.
    m_current = element;
    _YorlDICOMEventsFire::ConformanceStatus(Events(), static_cast<SHORT>(flags));
    // Read after the event, so a handler can change the answer to the engine by switching
    // EnableConformanceStatus off.
    return m_enableConformance ? 1 : 0;
}

int CYorlDICOM::OnProgress(const struct_YORL_Bitmap *bitmap, int row, int lines) {
    if (!m_enableProgress) return 1;
    const int height = bitmap ? bitmap->nHeight : 0;
    // MulDiv rounds to the nearest and does not overflow on the product: row 50 with 50 lines of
    // 200 gives 50, and 1 line of 3 gives 33. An unknown height counts as finished.
    const int percent = height > 0 ? MulDiv(row + lines, 100, height) : 100;
    _YorlDICOMEventsFire::ProgressStatus(Events(), static_cast<SHORT>(percent));
    // Events were on when this call began, so finding them off now means the handler switched them
    // off, and -100 goes back to the engine. Off from the start, the call returned 1 above.
    return m_enableProgress ? 1 : -100;
}

// ---- persistence, drawing and browsing ------------------------------------------------

void CYorlDICOM::DoPropExchange(YxPropExchange &px) {
    yxctl::ExchangeMap(static_cast<IYorlDICOM *>(this), kPropertyMap, px);
}

std::vector<CLSID> CYorlDICOM::PropertyPages() { return {CLSID_YorlDICOMProp}; }

// A frame with the control's icon: a small film of three frames.
void CYorlDICOM::OnDraw(HDC hdc, const RECT &bounds, const RECT &) {
    HGDIOBJ pen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Rectangle(hdc, bounds.left, bounds.top, bounds.right, bounds.bottom);
    for (int i = 0; i < 3; ++i) {
        HBRUSH b = CreateSolidBrush(RGB(40 + 60 * i, 40 + 60 * i, 40 + 60 * i));
        // The frames are 5 wide with a gap of 1, starting 2, 8 and 14 from the left edge, in grays
        // of 40, 100 and 160.
        RECT r{bounds.left + 2 + i * 6, bounds.top + 4, bounds.left + 7 + i * 6, bounds.top + 12};
        FillRect(hdc, &r, b);
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    }
    // The earlier pen goes back into the device context; the stock pen needs no deletion.
    SelectObject(hdc, pen);
}

HRESULT CYorlDICOM::GetDisplayString(DISPID id, BSTR *p) {
    if (!p) return E_POINTER;
    *p = nullptr;
    VARIANT_BOOL v;
    switch (id) {
    case 1: v = m_enableErrors; break;
    case 2: v = m_enableConformance; break;
    case 149: v = m_enableProgress; break;
    case 157: v = m_includeVolatile; break;
    // Properties other than the four flags get no text from here, and the result stays null.
    default: return S_FALSE;
    }
    *p = SysAllocString(yxctl::BoolText(v));
    return *p ? S_OK : E_OUTOFMEMORY;
}

HRESULT CYorlDICOM::GetPredefinedStrings(DISPID id, CALPOLESTR *strings, CADWORD *cookies) {
    return YxComControl::GetPredefinedStrings(id, strings, cookies);
}

bool CYorlDICOM::OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *list) {
    if (!BoolDispid(id)) return false;
    // The cookies 0 and 1 are what GetPredefinedValue accepts back and returns as the value.
    list->push_back({u"False", 0});
    list->push_back({u"True", 1});
    return true;
}

HRESULT CYorlDICOM::GetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) {
    if (!out) return E_POINTER;
    if (!BoolDispid(id) || cookie > 1) return S_FALSE;
    VariantInit(out);
    out->vt = VT_I4;
    out->lVal = static_cast<LONG>(cookie);
    return S_OK;
}

HRESULT CYorlDICOM::MapPropertyToPage(DISPID id, CLSID *p) {
    if (!p) return E_POINTER;
    if (id == 3 || id == 16 || id == 29 || id == 42 || id == 61 || (id >= 65 && id <= 89) || id == 99 ||
        id == 116 || id == 117 || id == 149 || id == 152)
        return E_INVALIDARG;
    // Just the ids 1 and 2 lead to the property page; 149 and 157 are flags too but have none.
    if (id == 1 || id == 2) {
        *p = CLSID_YorlDICOMProp;
        return S_OK;
    }
    return E_INVALIDARG;
}

} // namespace yxdicom

using yxdicom::CYorlDICOM;

// The function try block keeps an exception from an event handler from unwinding through the
// engine that called.
int ConformanceDSCallback(DICOMELEMENT *element, unsigned short flags, void *user) try {
    if (!user) return 0;
    return static_cast<CYorlDICOM *>(user)->OnConformance(element, flags);
} YX_CATCH(0)

int LoadCallBack(struct_file_information *, struct_YORL_Bitmap *bitmap, void *, uint32_t, int row, int lines,
                 void *user) try {
    // Without a control nobody can object, so the answer is the 1 that OnProgress gives for going
    // on.
    if (!user) return 1;
    return static_cast<CYorlDICOM *>(user)->OnProgress(bitmap, row, lines);
} YX_CATCH(-100)

int SaveCallBack(struct_YORL_Bitmap *bitmap, void *, uint32_t row, uint32_t lines, void *user) try {
    // A count of 0 is passed on as 1, so the last row reaches the end: row 9 of 10 gives (9 + 1) *
    // 100 / 10 = 100 percent, where 0 would stop at 90.
    if (!user) return 1;
    // the engine hands over one row at a time with a count of 0
    return static_cast<CYorlDICOM *>(user)->OnProgress(bitmap, static_cast<int>(row),
                                                       lines ? static_cast<int>(lines) : 1);
} YX_CATCH(-100)
