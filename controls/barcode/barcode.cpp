// The barcode control: bar codes read from and written into a bitmap by the
// barcode library, its option records exposed through small item objects,
// the bitmap of another object used by reference.
#include "barcode.h" // before the library's header, whose constants are macros

#include <yx/yxbarcode.h>

#include "ctlframe.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Read in two places: the control's MethodErrors member is built from it, and RunTime() passes it
// to the run-time check that the item, bitmap, flag and group getters make first.
const yxctl::ControlClass kControlClass{&CLSID_YorlBarCode, &IID_IYorlBarCode};

// The versioned program id and kMiscInvisible appear again in kControlRow further down, so a
// change to either belongs in both places.
const YxComControl::Info kInfo = {&CLSID_YorlBarCode, &YxComCoClass_YorlBarCode, &IID_IYorlBarCode,
                                  &DIID__IYorlBarCodeEvents, u"YorlBarCode.YorlBarCode.121",
                                  yxctl::kMiscInvisible, 32, 32};

// The properties that DoPropExchange carries, as name, dispatch id and type. The same five ids are
// spelled out as plain numbers in the display-string and predefined-value methods below, so
// renumbering one here means renumbering it there too.
const yxctl::MapEntry kPropertyMap[] = {
    {u"EnableMethodErrors", 4, VT_BOOL}, {u"EnableUseRegion", 5, VT_BOOL}, {u"Units", 17, VT_I2},
    {u"EnableUseColors", 22, VT_BOOL},   {u"EnableTransparent", 23, VT_BOOL},
};

// A record in locked, zero-filled global memory for its holder's life.
template <class T> class GlobalRecord {
public:
    // GHND memory is movable and zeroed, so it has no usable address until GlobalLock gives one;
    // the lock is held until the destructor to keep m_p fixed. If the allocation or the lock
    // fails, get() returns null and nothing is thrown.
    GlobalRecord() {
        m_mem = GlobalAlloc(GHND, sizeof(T));
        m_p = m_mem ? static_cast<T *>(GlobalLock(m_mem)) : nullptr;
    }
    // Undoes the constructor in reverse: unlock only if the lock succeeded, then free. With no
    // block there is nothing to undo.
    ~GlobalRecord() {
        if (!m_mem) return;
        if (m_p) GlobalUnlock(m_mem);
        GlobalFree(m_mem);
    }
    // A copy would hold the same handle, and the second destructor would unlock and free it again.
    GlobalRecord(const GlobalRecord &) = delete;
    GlobalRecord &operator=(const GlobalRecord &) = delete;
    T *get() const { return m_p; }

private:
    HGLOBAL m_mem = nullptr;
    T *m_p = nullptr;
};

// The common end of the simple getters: a null target gives E_POINTER, anything else is written
// and reported as S_OK. Both arguments must deduce the same T, which is why callers cast the value
// to the property's exact type.
template <class T> HRESULT Out(T *p, T v) {
    if (!p) return E_POINTER;
    *p = v;
    return S_OK;
}

// What every item shares: a reference on its control (so its record lives
// as long as the item), and the interface it answers.
template <class Itf, const IID *ItfIid> class Item : public YxComObjectRoot, public YxComDispatchImpl<Itf> {
public:
    static constexpr bool kAggregatable = false;
    // With control left null, as when a client creates the item by its own class id, the item
    // stands alone. The items accept that state: their getters give zero or a null string, and
    // their setters return S_OK and store nothing.
    explicit Item(IUnknown *outer, IUnknown *control = nullptr) : YxComObjectRoot(outer), m_control(control) {
        if (m_control) m_control->AddRef();
    }
    YX_COM_IUNKNOWN

protected:
    // The release may be the last one on the control, and then the control and its records go too.
    // A derived destructor has already run by this point, so nothing touches the record pointer
    // afterwards.
    ~Item() override {
        if (m_control) m_control->Release();
    }
    // IDispatch and the item's own interface share one pointer, since Itf derives from IDispatch.
    // A null answer means the interface is not one of the item's own.
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == *ItfIid) return static_cast<Itf *>(this);
        return nullptr;
    }

private:
    IUnknown *m_control;
};

// Creates an item tied to a control's record and returns it as the requested interface. The out
// pointer is cleared before anything can fail, so a caller never sees a stale value after an
// error.
template <class T, class Rec> HRESULT NewItem(IUnknown *control, Rec *record, const IID &iid, void **out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto *item = new (std::nothrow) T(nullptr, control, record);
    if (!item) return E_OUTOFMEMORY;
    const HRESULT hr = item->InnerQueryInterface(iid, out);
    // Drops the creator's reference. After a successful query the caller's reference keeps the
    // item alive; after a failed one this release destroys it, and its hold on the control goes
    // with it.
    item->InnerRelease();
    return hr;
}

// ---- the items -------------------------------------------------------------------

// One found bar code: a copy of its result record, which the next Read frees.
class BarCodeDataItem final : public Item<IBARCODEDATA, &IID_IBARCODEDATA> {
public:
    explicit BarCodeDataItem(IUnknown *outer, IUnknown *control = nullptr, const BARCODEDATA *record = nullptr)
        : Item(outer, control) {
        if (!record) return;
        m_has = true;
        m_rec = *record;
        // The struct copy also brought the library's text pointer, which dangles once the result
        // array is freed. It is cleared here, and the text is kept in m_data instead.
        m_rec.pszBarCodeData = nullptr;
        if (record->pszBarCodeData) m_data.assign(record->pszBarCodeData, std::strlen(record->pszBarCodeData));
        // Remembers that the record had no text at all, which an empty m_data alone could not tell
        // apart from a text of length zero.
        m_null = !record->pszBarCodeData;
    }
    HRESULT get_Group(SHORT *p) override { return Out(p, SHORT(m_has ? m_rec.nGroup : 0)); }
    HRESULT get_Type(LONG *p) override { return Out(p, LONG(m_has ? m_rec.ulType : 0)); }
    HRESULT get_Units(SHORT *p) override { return Out(p, SHORT(m_has ? m_rec.nUnits : 0)); }
    HRESULT get_Top(LONG *p) override { return Out(p, LONG(m_has ? m_rec.rcBarCodeRect.top : 0)); }
    HRESULT get_Left(LONG *p) override { return Out(p, LONG(m_has ? m_rec.rcBarCodeRect.left : 0)); }
    HRESULT get_Width(LONG *p) override {
        // The subtraction is done in 64 bits because the edges may be far apart, and the absolute
        // value copes with a rectangle stored right to left: left 120 and right 20 give a width of
        // 100.
        return Out(p, m_has ? LONG(std::llabs(int64_t(m_rec.rcBarCodeRect.right) - m_rec.rcBarCodeRect.left)) : 0);
    }
    HRESULT get_Height(LONG *p) override {
        return Out(p, m_has ? LONG(std::llabs(int64_t(m_rec.rcBarCodeRect.bottom) - m_rec.rcBarCodeRect.top)) : 0);
    }
    // No record or no text is a success with a null string. Only a conversion that yields null
    // counts as a failure, and it is reported as out of memory.
    HRESULT get_Data(BSTR *p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        if (!m_has || m_null) return S_OK;
        *p = yxctl::Wide(m_data.c_str(), m_data.size());
        return *p ? S_OK : E_OUTOFMEMORY;
    }

private:
    bool m_has = false, m_null = true;
    BARCODEDATA m_rec{};
    std::string m_data;
};

// Edits the control's BARCODE1D record in place through m_r. Read and Write pass that same record
// to the library, so a change made here takes effect at the next call without being handed back to
// the control.
class LinearItem final : public Item<ILinearBar, &IID_ILinearBar> {
public:
    explicit LinearItem(IUnknown *outer, IUnknown *control = nullptr, BARCODE1D *r = nullptr) : Item(outer, control), m_r(r) {}
    HRESULT get_EnableWriteText(VARIANT_BOOL *p) override { return Out(p, Bool(m_r ? m_r->bOutShowText : 0)); }
    HRESULT put_EnableWriteText(VARIANT_BOOL v) override { return Set(m_r ? &m_r->bOutShowText : nullptr, v ? 1 : 0); }
    HRESULT get_EnableErrorCheck(VARIANT_BOOL *p) override { return Out(p, Bool(m_r ? m_r->bErrorCheck : 0)); }
    HRESULT put_EnableErrorCheck(VARIANT_BOOL v) override { return Set(m_r ? &m_r->bErrorCheck : nullptr, v ? 1 : 0); }
    HRESULT get_Granularity(SHORT *p) override { return Out(p, SHORT(m_r ? m_r->nGranularity : 0)); }
    HRESULT put_Granularity(SHORT v) override { return Set(m_r ? &m_r->nGranularity : nullptr, v); }
    HRESULT get_MinLength(SHORT *p) override { return Out(p, SHORT(m_r ? m_r->nMinLength : 0)); }
    HRESULT put_MinLength(SHORT v) override { return Set(m_r ? &m_r->nMinLength : nullptr, v); }
    HRESULT get_MaxLength(SHORT *p) override { return Out(p, SHORT(m_r ? m_r->nMaxLength : 0)); }
    HRESULT put_MaxLength(SHORT v) override { return Set(m_r ? &m_r->nMaxLength : nullptr, v); }
    HRESULT get_WhiteLines(SHORT *p) override { return Out(p, SHORT(m_r ? m_r->nWhiteLines : 0)); }
    HRESULT put_WhiteLines(SHORT v) override { return Set(m_r ? &m_r->nWhiteLines : nullptr, v); }
    HRESULT get_ReadDirection(SHORT *p) override { return Out(p, SHORT(m_r ? m_r->ulDirection : 0)); }
    // the new directions replace the old
    HRESULT put_ReadDirection(SHORT v) override {
        // The mask keeps the low four bits, so a put of 0x13 stores 3 and a put of 0 clears the
        // directions. The PDF item's direction differs: its bits accumulate.
        if (m_r) m_r->ulDirection = uint32_t(uint16_t(v)) & 15u;
        return S_OK;
    }

private:
    static VARIANT_BOOL Bool(int32_t v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }
    // A null slot means the item has no record; the put is then dropped and still reports success.
    static HRESULT Set(int32_t *slot, int32_t v) {
        if (slot) *slot = v;
        return S_OK;
    }
    BARCODE1D *m_r;
};

// A put of 0 clears the flags; any other adds its bits among mask.
void AddFlags(uint32_t *flags, uint32_t v, uint32_t mask) {
    // Traced with mask 15: flags 1 and a put of 4 give 5, a put of 16 then leaves 5 because that
    // bit is outside the mask, and a put of 0 gives 0. To swap one flag for another, a client must
    // put 0 first.
    if (!flags) return;
    *flags = v == 0 ? 0 : *flags | (v & mask);
}
// The only bits that a Justify put may add, for both the PDF and the CodeOne writer.
constexpr uint32_t kJustifyBits = 0xF000u;

class PdfReadItem final : public Item<IPDFRead, &IID_IPDFRead> {
public:
    explicit PdfReadItem(IUnknown *outer, IUnknown *control = nullptr, BARCODEREADPDF *r = nullptr) : Item(outer, control), m_r(r) {}
    HRESULT get_Direction(SHORT *p) override { return Out(p, SHORT(m_r ? m_r->ulDirection : 0)); }
    HRESULT put_Direction(SHORT v) override {
        // The cast through uint16_t keeps a negative SHORT from spreading its sign into the upper
        // half before the mask is applied.
        AddFlags(m_r ? &m_r->ulDirection : nullptr, uint32_t(uint16_t(v)), 15u);
        return S_OK;
    }

private:
    BARCODEREADPDF *m_r;
};

// Edits the control's BARCODEWRITEPDF record in place, for the next Write. The numeric properties
// go through Get and Put with a pointer to the field, so a further 16-bit field needs only one
// line for each direction.
class PdfWriteItem final : public Item<IPDFWrite, &IID_IPDFWrite> {
public:
    explicit PdfWriteItem(IUnknown *outer, IUnknown *control = nullptr, BARCODEWRITEPDF *r = nullptr) : Item(outer, control), m_r(r) {}
    HRESULT get_ECCPercent(LONG *p) override { return Get(&BARCODEWRITEPDF::nEccPercentage, p); }
    HRESULT put_ECCPercent(LONG v) override { return Put(&BARCODEWRITEPDF::nEccPercentage, v); }
    HRESULT get_ECCLevel(LONG *p) override { return Get(&BARCODEWRITEPDF::nEccLevel, p); }
    // the nine levels and the percentage choice; others are ignored
    HRESULT put_ECCLevel(LONG v) override {
        // A power of two has a single bit set, so v & (v - 1) is zero: 64 & 63 is 0 and passes, 96
        // & 95 is 64 and is refused. From 1 to 256 that makes nine values. The test v > 0 matters,
        // as zero would also pass the bit test.
        const bool level = v > 0 && v <= 256 && !(v & (v - 1));
        if (level || v == BARCODE_PDF417_ECCUSE_PERCENT) return Put(&BARCODEWRITEPDF::nEccLevel, v);
        return S_OK;
    }
    HRESULT get_AspectHeight(LONG *p) override { return Get(&BARCODEWRITEPDF::nAspectHeight, p); }
    HRESULT put_AspectHeight(LONG v) override { return Put(&BARCODEWRITEPDF::nAspectHeight, v); }
    HRESULT get_AspectWidth(LONG *p) override { return Get(&BARCODEWRITEPDF::nAspectWidth, p); }
    HRESULT put_AspectWidth(LONG v) override { return Put(&BARCODEWRITEPDF::nAspectWidth, v); }
    HRESULT get_ModuleAspectRatio(LONG *p) override { return Get(&BARCODEWRITEPDF::nModAspectRatio, p); }
    HRESULT put_ModuleAspectRatio(LONG v) override { return Put(&BARCODEWRITEPDF::nModAspectRatio, v); }
    HRESULT get_Columns(LONG *p) override { return Get(&BARCODEWRITEPDF::nColumns, p); }
    HRESULT put_Columns(LONG v) override { return Put(&BARCODEWRITEPDF::nColumns, v); }
    HRESULT get_Rows(LONG *p) override { return Get(&BARCODEWRITEPDF::nRows, p); }
    HRESULT put_Rows(LONG v) override { return Put(&BARCODEWRITEPDF::nRows, v); }
    HRESULT get_Module(LONG *p) override { return Get(&BARCODEWRITEPDF::nModule, p); }
    HRESULT put_Module(LONG v) override { return Put(&BARCODEWRITEPDF::nModule, v); }
    HRESULT get_Justify(LONG *p) override { return Out(p, LONG(m_r ? m_r->ulAlign : 0)); }
    HRESULT put_Justify(LONG v) override {
        AddFlags(m_r ? &m_r->ulAlign : nullptr, uint32_t(v), kJustifyBits);
        return S_OK;
    }

private:
    HRESULT Get(uint16_t BARCODEWRITEPDF::*f, LONG *p) { return Out(p, LONG(m_r ? m_r->*f : 0)); }
    // The fields are 16 bits wide, so only the low half of the LONG is kept: 70000 is stored, and
    // later read back, as 4464.
    HRESULT Put(uint16_t BARCODEWRITEPDF::*f, LONG v) {
        if (m_r) m_r->*f = uint16_t(v);
        return S_OK;
    }
    BARCODEWRITEPDF *m_r;
};

// The writer settings for CodeOne, edited in place in the control's record. Only Write passes this
// record to the library; Read does not use it.
class CodeOneItem final : public Item<ICODEONEWrite, &IID_ICODEONEWrite> {
public:
    explicit CodeOneItem(IUnknown *outer, IUnknown *control = nullptr, BARCODEWRITECODEONE *r = nullptr) : Item(outer, control), m_r(r) {}
    HRESULT get_ElementX(SHORT *p) override { return Out(p, SHORT(m_r ? m_r->nXModule : 0)); }
    HRESULT put_ElementX(SHORT v) override {
        if (m_r) m_r->nXModule = v;
        return S_OK;
    }
    HRESULT get_ElementY(SHORT *p) override { return Out(p, SHORT(m_r ? m_r->nYModule : 0)); }
    HRESULT put_ElementY(SHORT v) override {
        if (m_r) m_r->nYModule = v;
        return S_OK;
    }
    HRESULT get_Justify(LONG *p) override { return Out(p, LONG(m_r ? m_r->ulAlign : 0)); }
    HRESULT put_Justify(LONG v) override {
        AddFlags(m_r ? &m_r->ulAlign : nullptr, uint32_t(v), kJustifyBits);
        return S_OK;
    }

private:
    BARCODEWRITECODEONE *m_r;
};

// The class factory's way in: it supplies only the outer unknown, so the item's control and record
// keep their null defaults.
template <class T> HRESULT CreateItem(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<T>(outer, iid, ppv); }

// ---- the control ------------------------------------------------------------------

class BarCodeCtrl final : public YxComControl, public YxComDispatchImpl<IYorlBarCode> {
public:
    // The control works on m_bitmap, which points either at its own record or at one borrowed
    // through put_Bitmap. Read fills m_result, which the data items and duplicate methods then
    // look into; Write draws into the bitmap and tells a borrowed bitmap's owner. The option
    // records live inside the control and are changed through the items.
    static constexpr bool kAggregatable = false;
    explicit BarCodeCtrl(IUnknown *outer) : YxComControl(outer, kInfo), m_errors(kControlClass, VARIANT_TRUE) {
        // From here on m_bitmap is null only if the own record could not be allocated. That record
        // starts zeroed, so HasImage() is false until a bitmap is put.
        m_bitmap = m_own.get();
        Y_BarCodeInit(31);
        Y_BarCodeVersionInfo(&m_version);
    }
    YX_COM_IUNKNOWN

    // ---- items ----
    HRESULT get_BarCodeData(SHORT index, IBARCODEDATA **p) override {
        if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
        if (!p) return E_POINTER;
        *p = nullptr;
        // Before a successful Read there is no array to index, so the caller gets a null item and
        // S_OK, not an error.
        if (!m_result) return S_OK;
        // Total() is the count in the first result record, so with three codes found the valid
        // indexes are 0 to 2.
        if (index < 0 || index >= Total()) return m_errors.Return(87);
        return NewItem<BarCodeDataItem>(Self(), &m_result[index], IID_IBARCODEDATA, reinterpret_cast<void **>(p));
    }
    HRESULT get_CodeOneWrite(ICODEONEWrite **p) override {
        if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
        // The item gets a pointer to the live record, not a copy. Two items fetched from this
        // property therefore show and change the same settings.
        return NewItem<CodeOneItem>(Self(), m_codeOne.get(), IID_ICODEONEWrite, reinterpret_cast<void **>(p));
    }
    HRESULT get_Linear(ILinearBar **p) override {
        if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
        return NewItem<LinearItem>(Self(), m_linear.get(), IID_ILinearBar, reinterpret_cast<void **>(p));
    }
    HRESULT get_PDFRead(IPDFRead **p) override {
        if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
        return NewItem<PdfReadItem>(Self(), m_pdfRead.get(), IID_IPDFRead, reinterpret_cast<void **>(p));
    }
    HRESULT get_PDFWrite(IPDFWrite **p) override {
        if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
        return NewItem<PdfWriteItem>(Self(), m_pdfWrite.get(), IID_IPDFWrite, reinterpret_cast<void **>(p));
    }

    // ---- the bitmap ----
    HRESULT get_Bitmap(LONG *p) override {
        if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
        if (!p) return E_POINTER;
        *p = 0;
        // a block of the control's own on the borrowed bitmap: the owner's
        // block stays the owner's
        if (!m_borrowed || !Live() || !HasImage()) return S_OK;
        // The control passes itself as the block's owner argument, which Callback casts back to
        // BarCodeCtrl. If no block can be built, the caller gets 0 with S_OK.
        if (m_block.BuildHandOver(m_bitmap, &BarCodeCtrl::Callback, this, 0)) *p = m_block.Value();
        return S_OK;
    }
    HRESULT put_Bitmap(LONG v) override {
        if (!m_own.get()) return m_errors.Return(-1, nullptr, true);
        // Any image held from an earlier copy is released first, because a bare record is copied
        // into this same own record further down.
        if (m_own.get()->uFlags & 1) Y_FreeBitmap(m_own.get());
        // The earlier borrow ends before the new value is examined, so a refused value does not
        // leave the control attached to the previous owner's bitmap. A put of 0 stops after this
        // and serves as the way to clear the bitmap.
        Forget();
        SetModified();
        if (!v) return S_OK;
        yxcom::HandOverView view;
        // only values the hand-over table knows are read
        if (yxcom::OpenHandOver(v, &view) != 1) return m_errors.Return(-13);
        if (BITMAPHANDOVER *b = view.Block()) {
            // Nothing is copied for a hand-over block: the control works directly on the owner's
            // record. The raw value is kept next to the pointers so that Live() can open it again
            // before they are used.
            m_borrowed = true;
            m_borrowValue = v;
            m_borrowBlock = b;
            m_bitmap = view.Bitmap();
            m_ownerCallback = b->pfnCallback;
            m_owner = b->pOwner;
        } else if (view.Bitmap()->uFlags & 1) {
            // a bare record stays its giver's: the control takes a copy
            if (int s = Y_CopyBitmap(m_own.get(), view.Bitmap()); s != 1) return m_errors.Return(s, nullptr, true);
        }
        // Covers a bare record without an image, which neither branch above takes up, as well as a
        // block whose bitmap is empty.
        if (!HasImage()) return m_errors.Return(-2, nullptr, true);
        return S_OK;
    }

    // ---- reading and writing ----
    HRESULT Read(LONG searchType, SHORT maxCount, LONG left, LONG top, LONG width, LONG height, SHORT *pRet) override {
        if (pRet) *pRet = 0;
        // Tested before the old results are freed, so a Read without a usable bitmap leaves the
        // previous results in place.
        if (!Usable()) return m_errors.Return(-2, pRet);
        // Turns position and size into edges: left 10 and width 100 give right 110. The sum is
        // made in 64 bits because overflow in a signed LONG addition is undefined.
        const RECT search{left, top, LONG(int64_t(left) + width), LONG(int64_t(top) + height)};
        // The array of the last Read goes here, and indexes into it lose their meaning. Data items
        // already handed out are unaffected, since they hold copies.
        Y_BarCodeFree(&m_result);
        m_result = nullptr;
        // EnableUseColors decides this bit at each Read, whatever ReadFlags held. The result is
        // stored back, so ReadFlags put as 0 with colours on reads back with BARCODE_USECOLORS set
        // after a Read.
        m_readFlags = m_useColors ? (m_readFlags | BARCODE_USECOLORS) : (m_readFlags & ~ULONG(BARCODE_USECOLORS));
        // With EnableUseRegion on, the library gets no rectangle, and the four position arguments
        // have no effect.
        const int s = Y_BarCodeRead(m_bitmap, m_useRegion ? nullptr : &search, ULONG(searchType), m_units,
                                    m_readFlags, maxCount, m_linear.get(), m_pdfRead.get(), &m_color, &m_result);
        if (s != 1) {
            // A failed Read may have left something in m_result. Freeing and clearing it makes
            // Total() return 0 and lets the duplicate methods take their no-result path.
            Y_BarCodeFree(&m_result);
            m_result = nullptr;
            return m_errors.Return(s, pRet);
        }
        return S_OK;
    }
    HRESULT Write(LONG type, BSTR data, LONG left, LONG top, LONG width, LONG height, SHORT *pRet) override {
        if (pRet) *pRet = 0;
        if (!Usable()) return m_errors.Return(-2, pRet);
        if (!data) return m_errors.Return(-416, pRet);
        // The library takes narrow text. This local string owns the buffer that m_write points to
        // during the call, so it must outlive Y_BarCodeWrite.
        std::string text = yxctl::Ansi(data);
        m_write.ulType = ULONG(type);
        m_write.nUnits = m_units;
        m_write.pszBarCodeData = text.data();
        m_write.rcBarCodeRect = RECT{left, top, LONG(int64_t(left) + width), LONG(int64_t(top) + height)};
        // As in Read, the properties override the matching bits in the stored flags. Here both the
        // colour and the transparency bits follow their properties and show up in WriteFlags
        // afterwards.
        m_writeFlags = m_useColors ? (m_writeFlags | BARCODE_USECOLORS) : (m_writeFlags & ~ULONG(BARCODE_USECOLORS));
        m_writeFlags = m_transparent ? (m_writeFlags | BARCODE_TRANSPARENT) : (m_writeFlags & ~ULONG(BARCODE_TRANSPARENT));
        // the narrow text's own length: a character may take more than one byte
        m_write.nSizeofBarCodeData = int32_t(text.size());
        const int s = Y_BarCodeWrite(m_bitmap, &m_write, &m_color, m_writeFlags, m_linear.get(), m_codeOne.get(),
                                     m_pdfWrite.get());
        // The text buffer dies with this method while m_write stays a member, so the pointer is
        // cleared before either way out.
        m_write.pszBarCodeData = nullptr;
        if (s != 1) return m_errors.Return(s, pRet);
        if (m_borrowed) {
            // The block is opened again after the library call, because the lines below write into
            // the owner's block and call the owner's function.
            if (!Live()) return m_errors.Return(-2, pRet);
            m_borrowBlock->uFlags = 7;
            // Tells the owner that its bitmap has changed, passing back the owner pointer taken
            // from the block in put_Bitmap. A block without a callback is simply not notified.
            if (m_ownerCallback) m_ownerCallback(RASTEREVENT_CHANGED, m_borrowBlock, m_owner);
        }
        return S_OK;
    }

    // ---- duplicates ----
    HRESULT GetDuplicatedCount(SHORT index, SHORT *pRet) override {
        if (pRet) *pRet = 0;
        if (!m_result) return S_OK;
        if (index < 0 || index >= Total()) return m_errors.Return(-13, pRet);
        const int n = m_result[index].nDuplicated;
        // A negative count in the record is reported as error -422 and not as a count; pRet keeps
        // the 0 set at the top.
        if (n < 0) return m_errors.Return(-422, pRet);
        if (pRet) *pRet = SHORT(n);
        return S_OK;
    }
    HRESULT GetFirstDuplicated(SHORT index, SHORT *pRet) override {
        return Duplicate(index, pRet, [this](int i) { return Y_BarCodeGetFirstDuplicated(m_result, i); });
    }
    HRESULT GetNextDuplicated(SHORT index, SHORT *pRet) override {
        return Duplicate(index, pRet, [this](int i) { return Y_BarCodeGetNextDuplicated(m_result, i); });
    }
    HRESULT IsDuplicated(SHORT index, SHORT *pRet) override {
        // Unlike the two calls above, this one takes the address of a single record, not the array
        // and an index. Duplicate() has already checked the index, so the address lies within the
        // results.
        return Duplicate(index, pRet, [this](int i) { return Y_BarCodeIsDuplicated(&m_result[i]); });
    }

    // ---- properties ----
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override { return Out(p, m_errors.Enabled()); }
    // Passes the value on as it comes, while the other Boolean properties go through Flag(), which
    // turns it into VARIANT_TRUE or VARIANT_FALSE.
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override {
        m_errors.SetEnabled(v);
        SetModified();
        return S_OK;
    }
    HRESULT get_EnableUseRegion(VARIANT_BOOL *p) override { return Out(p, m_useRegion); }
    HRESULT put_EnableUseRegion(VARIANT_BOOL v) override { return Flag(m_useRegion, v); }
    HRESULT get_EnableUseColors(VARIANT_BOOL *p) override { return Out(p, m_useColors); }
    HRESULT put_EnableUseColors(VARIANT_BOOL v) override { return Flag(m_useColors, v); }
    HRESULT get_EnableTransparent(VARIANT_BOOL *p) override { return Out(p, m_transparent); }
    HRESULT put_EnableTransparent(VARIANT_BOOL v) override { return Flag(m_transparent, v); }
    HRESULT get_ReadFlags(LONG *p) override {
        if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
        return Out(p, LONG(m_readFlags));
    }
    // The stored flags are not final: Read sets or clears the colour bit in them from
    // EnableUseColors.
    HRESULT put_ReadFlags(LONG v) override { return Store(m_readFlags, ULONG(v)); }
    HRESULT get_WriteFlags(LONG *p) override {
        if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
        return Out(p, LONG(m_writeFlags));
    }
    HRESULT put_WriteFlags(LONG v) override { return Store(m_writeFlags, ULONG(v)); }
    HRESULT get_WriteGroup(SHORT *p) override {
        if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
        return Out(p, SHORT(m_write.nGroup));
    }
    HRESULT put_WriteGroup(SHORT v) override { return Store(m_write.nGroup, int16_t(v)); }
    HRESULT get_TotalCount(SHORT *p) override { return Out(p, SHORT(Total())); }
    HRESULT get_Units(SHORT *p) override { return Out(p, m_units); }
    // only the three units; others leave it
    HRESULT put_Units(SHORT v) override { return v >= 0 && v <= 2 ? Store(m_units, v) : S_OK; }
    HRESULT get_BarColor(OLE_COLOR *p) override { return Out(p, OLE_COLOR(m_color.crBar)); }
    HRESULT put_BarColor(OLE_COLOR v) override { return Store(m_color.crBar, COLORREF(v)); }
    HRESULT get_SpaceColor(OLE_COLOR *p) override { return Out(p, OLE_COLOR(m_color.crSpace)); }
    HRESULT put_SpaceColor(OLE_COLOR v) override { return Store(m_color.crSpace, COLORREF(v)); }

    // The owner's side of the block the control gives out: 1 leaves an
    // empty 1 x 1 bitmap, 3 is acknowledged, others are refused.
    static int Callback(int code, BITMAPHANDOVER *block, void *owner) {
        if (code == BITMAPHANDOVER_TAKEN) {
            auto *self = static_cast<BarCodeCtrl *>(owner);
            if (!self || !self->m_bitmap) return -13;
            // The record is zeroed without a call to Y_FreeBitmap, so what it held is left to the
            // side that reported the take. The small bitmap created next gives m_bitmap a valid
            // record again.
            std::memset(self->m_bitmap, 0, sizeof *self->m_bitmap);
            return Y_CreateBitmap(self->m_bitmap, 1, 1, 1, 1, 0, nullptr, 2, nullptr, 0) == 1 ? 1 : -1;
        }
        (void)block;
        return code == RASTEREVENT_CHANGED ? 1 : -16;
    }

protected:
    ~BarCodeCtrl() override {
        // Frees the own record's image only; a borrowed bitmap belongs to its owner. The
        // GlobalRecord members are destroyed after this body, so m_own is still readable here.
        if (m_own.get() && (m_own.get()->uFlags & 1)) Y_FreeBitmap(m_own.get());
        // The results are released while the barcode library is still initialised, hence before
        // Y_BarCodeExit, which pairs with Y_BarCodeInit in the constructor.
        Y_BarCodeFree(&m_result);
        Y_BarCodeExit();
    }
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlBarCode) return static_cast<IYorlBarCode *>(this);
        return ControlQueryItf(iid);
    }
    void DoPropExchange(YxPropExchange &px) override { yxctl::ExchangeMap(static_cast<IYorlBarCode *>(this), kPropertyMap, px); }
    std::vector<CLSID> PropertyPages() override { return {CLSID_StockColorPage}; }
    HRESULT MapPropertyToPage(DISPID id, CLSID *p) override {
        if (!p) return E_POINTER;
        *p = IID_NULL;
        // These two ids are edited on the stock colour page, the same page that PropertyPages()
        // lists. Other ids get IID_NULL and the no-page code.
        if (id == 24 || id == 25) {
            *p = CLSID_StockColorPage;
            return S_OK;
        }
        return PERPROP_E_NOPAGEAVAILABLE;
    }
    bool OnGetDisplayString(DISPID id, std::u16string *out) override {
        switch (id) {
        case 4: *out = yxctl::BoolText(m_errors.Enabled()); return true;
        case 5: *out = yxctl::BoolText(m_useRegion); return true;
        case 22: *out = yxctl::BoolText(m_useColors); return true;
        case 23: *out = yxctl::BoolText(m_transparent); return true;
        case 17:
            // Guards the index into the three-entry text table; returning false supplies no text.
            if (m_units < 0 || m_units > 2) return false;
            *out = kUnitTexts[m_units];
            return true;
        default: return false;
        }
    }
    bool OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *out) override {
        switch (id) {
        case 4: case 5: case 22: case 23:
            out->push_back({u"False", 0});
            out->push_back({u"True", 1});
            return true;
        case 17:
            // The cookie is the unit value itself, which lets OnGetPredefinedValue return it
            // unchanged.
            for (DWORD i = 0; i < 3; ++i) out->push_back({kUnitTexts[i], i});
            return true;
        default: return false;
        }
    }
    bool OnGetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) override {
        if (id != 4 && id != 5 && id != 17 && id != 22 && id != 23) return false;
        VariantInit(out);
        out->vt = VT_I4;
        // For the Boolean ids the cookie is 0 or 1, but a VARIANT_BOOL true is -1, so cookie 1
        // becomes -1. For id 17 the cookie passes through, so 2 selects millimetres.
        out->lVal = LONG(id == 17 ? cookie : (cookie ? -1 : 0));
        return true;
    }
    // At design time a framed rectangle with the control's icon; nothing at run time.
    void OnDraw(HDC hdc, const RECT &bounds, const RECT &) override {
        if (AmbientUserMode()) return;
        yxctl::DrawDesignFrame(hdc, bounds);
        // the icon: a few bars
        HBRUSH b = CreateSolidBrush(RGB(0, 0, 0));
        for (int i = 0; i < 5; ++i) {
            // Even bars are one pixel wide and odd ones two: bar 0 covers x offsets 2 to 3 and bar
            // 1 offsets 6 to 8, right edge excluded. The height is 12 pixels.
            RECT r{bounds.left + 2 + i * 3 + (i & 1), bounds.top + 2, bounds.left + 3 + i * 3 + (i & 1) * 2, bounds.top + 14};
            FillRect(hdc, &r, b);
        }
        // The brush is created anew for each drawing, so leaving it undeleted would use up one GDI
        // object per repaint.
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    }

private:
    static constexpr const char16_t *kUnitTexts[3] = {u"0 - Scans/Pixels", u"1 - Inches", u"2 - MilliMeters"};

    // The control derives from more than one base, so the cast picks the IYorlBarCode path to
    // IUnknown. The items hold their reference through this pointer.
    IUnknown *Self() { return static_cast<IYorlBarCode *>(this); }
    HRESULT RunTime() { return yxctl::RunTimeOnly(*this, kControlClass, yxctl::Member::Get); }
    // The library stores the total in the result records, and the first one is read here. Without
    // results the total is 0, so an index check against it fails for any index.
    int Total() const { return m_result ? m_result[0].nTotalCount : 0; }
    bool HasImage() const { return m_bitmap && (m_bitmap->uFlags & 1); }
    // A borrowed block must still be a live hand-over value on the same
    // record: its owner may be gone.
    bool Live() const {
        if (!m_borrowed) return true;
        yxcom::HandOverView view;
        // Opening the value again is not enough, since it might by now stand for something else;
        // the block and the bitmap must also be the ones remembered in put_Bitmap. The stored
        // pointers are only compared here, not followed.
        return yxcom::OpenHandOver(m_borrowValue, &view) == 1 && view.Block() == m_borrowBlock &&
               view.Bitmap() == m_bitmap;
    }
    // Live() has to come first: HasImage() reads through m_bitmap, which may point at a record
    // whose owner is gone.
    bool Usable() const { return Live() && HasImage(); }
    // Ends a borrow on this side only: it neither frees the owner's bitmap nor calls its callback.
    // m_bitmap returns to the own record so that it does not keep pointing at foreign memory.
    void Forget() {
        m_borrowed = false;
        m_borrowValue = 0;
        m_borrowBlock = nullptr;
        m_ownerCallback = nullptr;
        m_owner = nullptr;
        m_bitmap = m_own.get();
    }
    // The frame shared by the three duplicate queries: no results give 0 with S_OK, a bad index
    // gives -13, a negative library answer is passed on as the error code, and anything else is
    // the return value.
    template <class F> HRESULT Duplicate(SHORT index, SHORT *pRet, F call) {
        if (pRet) *pRet = 0;
        if (!m_result) return S_OK;
        if (index < 0 || index >= Total()) return m_errors.Return(-13, pRet);
        const int r = call(index);
        if (r < 0) return m_errors.Return(r, pRet);
        if (pRet) *pRet = SHORT(r);
        return S_OK;
    }
    // Clients may pass any non-zero value for true. A put of 1 is stored as VARIANT_TRUE, which is
    // -1, so a later get returns the standard value.
    HRESULT Flag(VARIANT_BOOL &slot, VARIANT_BOOL v) { return Store(slot, VARIANT_BOOL(v ? VARIANT_TRUE : VARIANT_FALSE)); }
    template <class T> HRESULT Store(T &slot, T v) {
        slot = v;
        SetModified();
        return S_OK;
    }

    yxctl::MethodErrors m_errors;
    VARIANT_BOOL m_useRegion = VARIANT_FALSE, m_useColors = VARIANT_TRUE, m_transparent = VARIANT_FALSE;
    SHORT m_units = BARCODE_SCANLINES_PER_PIXELS;
    ULONG m_readFlags = 0, m_writeFlags = 0;
    BARCODECOLOR m_color{0, 0xFFFFFF};
    // Kept between calls for the sake of nGroup, which put_WriteGroup sets ahead of time. The
    // type, units, text, size and rectangle are filled in again by each Write.
    BARCODEDATA m_write{};
    // Array allocated by Y_BarCodeRead and released with Y_BarCodeFree; null means there are no
    // results, and the methods test for that before indexing.
    BARCODEDATA *m_result = nullptr;
    BARCODEVERSION m_version{};
    GlobalRecord<BARCODE1D> m_linear;
    GlobalRecord<BARCODEWRITECODEONE> m_codeOne;
    GlobalRecord<BARCODEREADPDF> m_pdfRead;
    GlobalRecord<BARCODEWRITEPDF> m_pdfWrite;
    GlobalRecord<struct_YORL_Bitmap> m_own;
    struct_YORL_Bitmap *m_bitmap = nullptr; // the own record or the borrowed one
    bool m_borrowed = false;
    LONG m_borrowValue = 0;
    BITMAPHANDOVER *m_borrowBlock = nullptr;
    BITMAPHANDOVERCALLBACK m_ownerCallback = nullptr;
    void *m_owner = nullptr;
    // Belongs to the control and backs the value that get_Bitmap returns, so that value depends on
    // the control staying alive.
    yxcom::HandOverBlock m_block;
};

HRESULT CreateControl(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<BarCodeCtrl>(outer, iid, ppv); }

const yxcom::ClassRow kControlRow =
    yxctl::FamilyBControl("YorlBarCode", u"Yorl BarCode Control (12.1)", u"YorlBarCode.YorlBarCode.121",
                          u"YorlBarCode.YorlBarCode", u"Apartment", yxctl::kMiscInvisible);
const yxcom::ClassRow kDataRow = yxctl::FamilyBItem("YorlBARCODEDATA", u"BARCODEDATA Class", u"BARCODEDATA.BARCODEDATA.121",
                                                    u"BARCODEDATA.BARCODEDATA", u"Apartment", "VER_DATA");
const yxcom::ClassRow kLinearRow = yxctl::FamilyBItem("LinearBar", u"LinearBar Class", u"LinearBar.LinearBar.121",
                                                      u"LinearBar.LinearBar", u"Apartment", "VER_LINEAR");
const yxcom::ClassRow kPdfReadRow = yxctl::FamilyBItem("PDFRead", u"PDFRead Class", u"PDFRead.PDFRead.121",
                                                       u"PDFRead.PDFRead", u"Apartment", "VER_PDFREAD");
const yxcom::ClassRow kPdfWriteRow = yxctl::FamilyBItem("PDFWrite", u"PDFWrite Class", u"PDFWrite.PDFWrite.121",
                                                        u"PDFWrite.PDFWrite", u"Apartment", "VER_PDFWRITE");
const yxcom::ClassRow kCodeOneRow =
    yxctl::FamilyBItem("CodeOneWrite", u"CODEONEWrite Class", u"CODEONEWrite.CODEONEWrite.121",
                       u"CODEONEWrite.CODEONEWrite", u"Apartment", "VER_CODEONE");

// Ties each registration row to its class id and creator. The items are listed too, so a client
// can create one directly, but it then has no control behind it. The row of nulls ends the table
// and must stay last.
const yxcom::ServerClass kClasses[] = {{&kControlRow, &CLSID_YorlBarCode, CreateControl},
                                       {&kDataRow, &CLSID_YorlBARCODEDATA, CreateItem<BarCodeDataItem>},
                                       {&kLinearRow, &CLSID_LinearBar, CreateItem<LinearItem>},
                                       {&kPdfReadRow, &CLSID_PDFRead, CreateItem<PdfReadItem>},
                                       {&kPdfWriteRow, &CLSID_PDFWrite, CreateItem<PdfWriteItem>},
                                       {&kCodeOneRow, &CLSID_CodeOneWrite, CreateItem<CodeOneItem>},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YxBARLib, yxcom::Unregistration::TypeLibToo,
                                   &CLSID_YorlBarCode};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
