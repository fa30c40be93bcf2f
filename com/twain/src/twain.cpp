// The TWAIN object: one TWAIN properties record handed to the TWAIN library
// at the start of every operation, the installed sources as a list, pages
// delivered into a Raster one at a time, and the library's page, file and
// format callbacks as events whose handlers can stop the operation.
#include "twain.h"

#include "convert.h"
#include "handover.h"
#include "status.h"

#include <yx/yxcomobj.h>
#include <yx/yxtwain.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace yxtwaincom {
namespace {

// Going through uint32_t widens the value with zeros. On a 64-bit build -2 becomes 0xFFFFFFFE and
// not 0xFFFFFFFFFFFFFFFE.
template <class T> T HandleOf(LONG v) { return reinterpret_cast<T>(static_cast<uintptr_t>(static_cast<uint32_t>(v))); }

// The identity strings the texts fill hold 33 characters and their end.
constexpr size_t kTextMax = 33;

// Any nonzero value counts as true, so the 1 a C caller may pass works as well as a script's -1.
bool IsTrue(VARIANT_BOOL v) { return v != VARIANT_FALSE; }

// The three-state flags keep 1 for "on"; scripts say True (-1).
SHORT ShownFlag(int32_t v) { return static_cast<SHORT>(v == 1 ? -1 : v); }

// The property setters only change m_props or this object's own switches. The library sees the
// record when an operation passes it to Y_TwainSetProps. The library's C callbacks find their way
// back through the this pointer given with each call, and every operation that can trigger them
// runs under Operation.
class RasterTwain final : public YxComDispatchImpl<IYorlRasterTwain>,
                          public YxComObjectRoot,
                          public YxComPointContainer,
                          public ISupportErrorInfo {
public:
    static constexpr bool kAggregatable = false;

    explicit RasterTwain(IUnknown *outer) : YxComObjectRoot(outer), m_events(this, DIID__YorlRasterTwainEvents) {
        SetPoints({&m_events});
        // the library's defaults, which this record starts from
        Y_TwainSetProps(nullptr, nullptr, 0);
        // Has to follow the reset above, or the record would begin with whatever settings the
        // library last held.
        Y_TwainGetProps(&m_props);
    }
    // Event sinks are dropped first. The source names are raw BSTRs that the map does not free, so
    // they are released by hand.
    ~RasterTwain() override {
        m_events.UnadviseAll();
        ClearSources();
    }
    YX_COM_IUNKNOWN

    HRESULT InterfaceSupportsErrorInfo(const IID &iid) override {
        return iid == IID_IYorlRasterTwain ? S_OK : S_FALSE;
    }

    // ---- properties ------------------------------------------------------------------
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override {
        // Normalised on reading, unlike the event switches below: after a put of 5 this returns
        // -1, while EnableTwainEvent returns 5.
        return p ? (*p = IsTrue(m_methodErrors) ? VARIANT_TRUE : VARIANT_FALSE, S_OK) : E_POINTER;
    }
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override { return m_methodErrors = v, S_OK; }
    HRESULT get_EnableTwainEvent(VARIANT_BOOL *p) override { return Get(p, m_pageEvent); }
    // Used both as a switch and as a handler's answer. Scan reads it once to choose its mode, and
    // Page reads it again after each event, so a handler that sets it to False ends the scan.
    HRESULT put_EnableTwainEvent(VARIANT_BOOL v) override { return m_pageEvent = v, S_OK; }
    HRESULT get_EnableTwainFileEvent(VARIANT_BOOL *p) override { return Get(p, m_fileEvent); }
    // Works like the page switch: TwainAcquireFile reads it at the start, and File reads it again
    // after each event.
    HRESULT put_EnableTwainFileEvent(VARIANT_BOOL v) override { return m_fileEvent = v, S_OK; }
    HRESULT get_EnableTwainFileFormatEvent(VARIANT_BOOL *p) override { return Get(p, m_formatEvent); }
    HRESULT put_EnableTwainFileFormatEvent(VARIANT_BOOL v) override { return m_formatEvent = v, S_OK; }
    HRESULT get_TwainFileFormatStatus(TwainFileFormatStatusConstants *p) override {
        return Get(p, static_cast<TwainFileFormatStatusConstants>(m_formatStatus));
    }
    // This is the handler's reply to a format event. It is not reset between events, so a value
    // set once also answers the later ones.
    HRESULT put_TwainFileFormatStatus(TwainFileFormatStatusConstants v) override {
        return m_formatStatus = static_cast<int>(v), S_OK;
    }

    HRESULT get_TwainAppAuthor(BSTR *p) override { return GetText(m_props.szAppAuthor, p); }
    HRESULT put_TwainAppAuthor(BSTR v) override { return PutText(m_props.szAppAuthor, v); }
    HRESULT get_TwainAppFamily(BSTR *p) override { return GetText(m_props.szAppFamily, p); }
    HRESULT put_TwainAppFamily(BSTR v) override { return PutText(m_props.szAppFamily, v); }
    HRESULT get_TwainAppName(BSTR *p) override { return GetText(m_props.szAppName, p); }
    HRESULT put_TwainAppName(BSTR v) override { return PutText(m_props.szAppName, v); }
    HRESULT get_TwainSourceName(BSTR *p) override { return GetText(m_props.szSourceName, p); }
    HRESULT put_TwainSourceName(BSTR v) override { return PutText(m_props.szSourceName, v); }

    HRESULT get_TwainMaxPages(LONG *p) override { return Get(p, static_cast<LONG>(m_props.nMaxPages)); }
    HRESULT put_TwainMaxPages(LONG v) override { return m_props.nMaxPages = v, S_OK; }
    HRESULT get_TwainPixelType(TwainPixelTypeConstants *p) override {
        return Get(p, static_cast<TwainPixelTypeConstants>(m_props.nPixelType));
    }
    HRESULT put_TwainPixelType(TwainPixelTypeConstants v) override { return m_props.nPixelType = v, S_OK; }
    HRESULT get_TwainRes(SHORT *p) override { return Get(p, static_cast<SHORT>(m_props.nRes)); }
    HRESULT put_TwainRes(SHORT v) override { return m_props.nRes = v, S_OK; }
    HRESULT get_TwainFrameLeft(LONG *p) override { return Get(p, static_cast<LONG>(m_props.nFrameLeft)); }
    HRESULT put_TwainFrameLeft(LONG v) override { return m_props.nFrameLeft = v, S_OK; }
    HRESULT get_TwainFrameTop(LONG *p) override { return Get(p, static_cast<LONG>(m_props.nFrameTop)); }
    HRESULT put_TwainFrameTop(LONG v) override { return m_props.nFrameTop = v, S_OK; }
    HRESULT get_TwainFrameWidth(LONG *p) override { return Get(p, static_cast<LONG>(m_props.nFrameWidth)); }
    HRESULT put_TwainFrameWidth(LONG v) override { return m_props.nFrameWidth = v, S_OK; }
    HRESULT get_TwainFrameHeight(LONG *p) override { return Get(p, static_cast<LONG>(m_props.nFrameHeight)); }
    HRESULT put_TwainFrameHeight(LONG v) override { return m_props.nFrameHeight = v, S_OK; }
    HRESULT get_TwainBits(SHORT *p) override { return Get(p, static_cast<SHORT>(m_props.nBits)); }
    HRESULT put_TwainBits(SHORT v) override { return m_props.nBits = v, S_OK; }
    HRESULT get_TwainSourceCount(SHORT *p) override { return Get(p, static_cast<SHORT>(m_sources.size())); }
    HRESULT get_TwainFlags(TwainFlagsConstants *p) override { return Get(p, static_cast<TwainFlagsConstants>(m_flags)); }
    // Kept apart from m_props: the acquire calls get these flags as an argument, TwainRealize
    // takes a single bit from them, and ReadBack tests them.
    HRESULT put_TwainFlags(TwainFlagsConstants v) override { return m_flags = static_cast<UINT>(v), S_OK; }

    HRESULT get_TwainIntensity(SHORT *p) override { return Get(p, static_cast<SHORT>(m_props.nIntensity)); }
    HRESULT put_TwainIntensity(SHORT v) override { return PutScaled(&m_props.nIntensity, v); }
    HRESULT get_TwainContrast(SHORT *p) override { return Get(p, static_cast<SHORT>(m_props.nContrast)); }
    HRESULT put_TwainContrast(SHORT v) override { return PutScaled(&m_props.nContrast, v); }
    HRESULT get_EnableTwainFeeder(SHORT *p) override { return Get(p, ShownFlag(m_props.nEnableFeeder)); }
    HRESULT put_EnableTwainFeeder(SHORT v) override { return PutFlag(&m_props.nEnableFeeder, v, 2); }
    HRESULT get_EnableTwainAutoFeed(SHORT *p) override { return Get(p, ShownFlag(m_props.nEnableAutoFeed)); }
    HRESULT put_EnableTwainAutoFeed(SHORT v) override { return PutFlag(&m_props.nEnableAutoFeed, v, 2); }
    // Has no setter. The value changes only when the whole record is read from the library.
    HRESULT get_TwainDuplex(TwainDuplexConstants *p) override {
        return Get(p, static_cast<TwainDuplexConstants>(m_props.nDuplex));
    }
    HRESULT get_EnableTwainDuplex(SHORT *p) override { return Get(p, ShownFlag(m_props.nEnableDuplex)); }
    // The extra value accepted here is 2000, not the 2 of the two feeder flags, so a put of 2 is
    // refused with -13.
    HRESULT put_EnableTwainDuplex(SHORT v) override { return PutFlag(&m_props.nEnableDuplex, v, 2000); }

    // The caller gets a copy of its own, and the list keeps its string until ClearSources.
    HRESULT get_TwainSourceList(SHORT iIndex, BSTR *p) override {
        if (!p) return E_POINTER;
        const auto it = m_sources.find(iIndex);
        if (it != m_sources.end()) *p = SysAllocString(it->second);
        return S_OK;
    }

    // ---- methods ---------------------------------------------------------------------
    HRESULT TwainEnumSources(LONG hWnd, SHORT *pRet) override {
        return Operation(pRet, [&] {
            // The old list must go first because Source numbers each new entry by the current
            // size. Without this a second enumeration would add to the first.
            ClearSources();
            return Y_TwainEnumSources(HandleOf<HWND>(hWnd), TwainEnumSourceCB, this);
        });
    }
    HRESULT TwainSelect(LONG hWnd, SHORT *pRet) override {
        return Operation(pRet, [&] {
            int st = Y_TwainSetProps(HandleOf<HWND>(hWnd), &m_props, TWAIN_QUICK_UPDATE);
            if (st != 1) return st;
            st = Y_TwainSelect(HandleOf<HWND>(hWnd));
            if (st == 1) {
                tagTWAINPROPERTIES chosen;
                Y_TwainGetProps(&chosen);
                // Only the source name is taken over. Copying the whole record would replace
                // settings the script has made since with the library's.
                std::memcpy(m_props.szSourceName, chosen.szSourceName, sizeof m_props.szSourceName);
            }
            return st;
        });
    }
    HRESULT TwainRealize(LONG hWnd, SHORT *pRet) override {
        return Operation(pRet, [&] {
            // Sends the full update, where the other operations send the quick one. Of the
            // script's flags only TWAIN_CACHE_SOURCE is let through, so display or update flags in
            // m_flags have no effect here.
            return Y_TwainSetProps(HandleOf<HWND>(hWnd), &m_props, TWAIN_UPDATE_ALL | (m_flags & TWAIN_CACHE_SOURCE));
        });
    }
    HRESULT TwainCloseSession(LONG hWnd, SHORT *pRet) override {
        return Operation(pRet, [&] { return Y_TwainCloseSession(HandleOf<HWND>(hWnd)); });
    }
    // Does not go through Operation, so it also answers while another operation is running, and it
    // raises no method error.
    HRESULT IsTwainAvailable(LONG hWnd, VARIANT_BOOL *pVal) override {
        const bool available = Y_IsTwainAvailable(HandleOf<HWND>(hWnd)) != 0;
        if (pVal) *pVal = available ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // The reference from QueryInterface is held until the operation is over, which lets m_raster
    // borrow the pointer without counting it.
    HRESULT TwainAcquire(IDispatch *pRaster, LONG hWnd, SHORT *pRet) override {
        if (!pRaster) return Ret(-13, nullptr);
        IYorlRaster *raster = nullptr;
        const HRESULT hr = pRaster->QueryInterface(IID_IYorlRaster, reinterpret_cast<void **>(&raster));
        if (FAILED(hr)) return hr;
        if (!raster) return E_NOINTERFACE;
        const HRESULT out = Operation(pRet, [&] {
            // Set inside the operation on purpose. A nested call from a handler is turned away by
            // Operation before it gets here, so it cannot replace the Raster of the running scan.
            m_raster = raster;
            m_deliveryFailed = false;
            raster->put_BitmapList(0);
            int st = Y_TwainSetProps(HandleOf<HWND>(hWnd), &m_props, TWAIN_QUICK_UPDATE);
            if (st == 1) st = Scan(HandleOf<HWND>(hWnd));
            // Cleared before the reference is released. Page answers -13 from then on instead of
            // using a stale pointer.
            m_raster = nullptr;
            return st;
        });
        raster->Release();
        return out;
    }

    // The callbacks are chosen from the switches as they stand at the start. Turning an event on
    // from a handler therefore takes effect with the next call.
    HRESULT TwainAcquireFile(LONG hWnd, BSTR pszName, TwainFileFormatConstants lFormat, SHORT *pVal) override {
        const bool fileEvents = IsTrue(m_fileEvent);
        const bool formatEvents = IsTrue(m_formatEvent);
        return Operation(pVal, [&] {
            int st = Y_TwainSetProps(HandleOf<HWND>(hWnd), &m_props, TWAIN_QUICK_UPDATE);
            if (st != 1) return st;
            // Kept in a named local so that the text outlives the library call. A null name is
            // passed on as a null pointer, not as an empty string.
            const std::string name = pszName ? YxComAnsi(pszName, SysStringLen(pszName)) : std::string();
            st = Y_TwainAcquireFile(HandleOf<HWND>(hWnd), pszName ? name.c_str() : nullptr, static_cast<int>(lFormat),
                                    m_flags, fileEvents ? TwainFileCB : nullptr, this,
                                    formatEvents ? TwainFileFormatCB : nullptr, this);
            // File returns -100 when a handler has switched the file event off. That is a
            // requested stop, so the script sees success.
            if (st == -100) st = 1;
            ReadBack();
            return st;
        });
    }

    // ---- the library's callbacks -----------------------------------------------------
    int Page(struct_YORL_Bitmap *page) {
        if (!m_raster || !page) return -13;
        if (!DeliverPage(page)) {
            // Remembered here so that Scan can report -13 whatever status the library returns for
            // the stopped scan.
            m_deliveryFailed = true;
            return -13;
        }
        {
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            _YorlRasterTwainEventsFire::TwainPage(m_events);
        }
        // Read after the event, because the handler may just have changed it.
        return IsTrue(m_pageEvent) ? 1 : -100;
    }
    // Keys run 0, 1, 2 and so on in the order the library reports the sources, and
    // get_TwainSourceList looks them up by that number. The map takes over the string.
    int Source(const char *name) {
        BSTR s = yxcom::AnsiBstr(name);
        if (!s) return -1;
        const SHORT at = static_cast<SHORT>(m_sources.size());
        m_sources[at] = s;
        return 1;
    }
    int File(const char *name) {
        BSTR s = yxcom::AnsiBstr(name);
        {
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            _YorlRasterTwainEventsFire::TwainFile(m_events, s);
        }
        // The string is only lent to the handlers. It stays this object's and is freed once they
        // have returned.
        SysFreeString(s);
        return IsTrue(m_fileEvent) ? 1 : -100;
    }
    int Format(int format, int last) {
        {
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            _YorlRasterTwainEventsFire::TwainFileFormat(m_events, format, last ? VARIANT_TRUE : VARIANT_FALSE);
        }
        // Unlike the page and file callbacks, this hands back the format status itself, as the
        // handler or an earlier put left it.
        return m_formatStatus;
    }

protected:
    // The casts matter: each base has its own address inside the object, so a plain this would
    // give callers the wrong method table. IDispatch is served by the dual interface.
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlRasterTwain) return static_cast<IYorlRasterTwain *>(this);
        if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer *>(this);
        if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo *>(this);
        return nullptr;
    }

private:
    yxcom::MethodErrorSource ErrorSource() const {
        return {m_methodErrors, &CLSID_YorlRasterTwain, &IID_IYorlRasterTwain};
    }
    // The error source is built afresh for each status, so a change to EnableMethodErrors counts
    // from the next one.
    HRESULT Ret(int status, SHORT *pRet) { return yxcom::ReturnMethodError(ErrorSource(), status, pRet, false); }
    template <class T, class V> static HRESULT Get(T *p, V v) { return p ? (*p = static_cast<T>(v), S_OK) : E_POINTER; }

    // An operation of the library's: one at a time (the library keeps one
    // session per thread, and a handler may call back in), with the object
    // kept alive through its events.
    template <class F> HRESULT Operation(SHORT *pRet, F f) {
        // A second operation started from an event handler ends here with -16. The running one
        // keeps its state, since f is never called.
        if (m_busy) return Ret(-16, pRet);
        m_busy = true;
        AddRef();
        const int status = f();
        m_busy = false;
        // Ret still reads members, so it comes before Release. A handler may have dropped the last
        // outside reference, and the object can be gone after that line, which is why the result
        // is held in a local.
        const HRESULT hr = Ret(status, pRet);
        Release();
        return hr;
    }

    HRESULT GetText(const char *field, BSTR *p) {
        if (!p) return E_POINTER;
        *p = yxcom::AnsiBstr(field);
        return *p ? S_OK : E_OUTOFMEMORY;
    }
    // A null string leaves the old text in place. Otherwise the field is zeroed first, so its 36
    // bytes end in at least three zeros: a 40-byte name is kept as its first 33 bytes and stays
    // terminated.
    HRESULT PutText(char (&field)[36], BSTR v) {
        if (!v) return S_OK;
        const std::string text = YxComAnsi(v, SysStringLen(v));
        std::memset(field, 0, sizeof field);
        std::memcpy(field, text.data(), std::min(text.size(), kTextMax));
        return S_OK;
    }
    // Takes -1000 to 1000 and the separate value 2000. A put of 1001 gives -13 and leaves the slot
    // as it was.
    HRESULT PutScaled(int32_t *slot, SHORT v) {
        if (v != 2000 && (v < -1000 || v > 1000)) return Ret(-13, nullptr);
        *slot = v;
        return S_OK;
    }
    // 0, 1 and the default stored; -1 (True) stored as 1.
    HRESULT PutFlag(int32_t *slot, SHORT v, int deflt) {
        if (v == -1) v = 1;
        if (v != 0 && v != 1 && v != deflt) return Ret(-13, nullptr);
        *slot = v;
        return S_OK;
    }

    // Refreshes the record only if the script's flags include one of the two update flags. The
    // whole record is then replaced, source name included. Without them the script's own settings
    // stay.
    void ReadBack() {
        if (m_flags & (TWAIN_UPDATE_DEFAULTS_ONLY | TWAIN_UPDATE_NON_DEFAULTS)) Y_TwainGetProps(&m_props);
    }
    void ClearSources() {
        for (auto &s : m_sources) SysFreeString(s.second);
        m_sources.clear();
    }

    // The pages of one acquisition into m_raster, with page events or the
    // one image delivered at the end.
    int Scan(HWND hWnd) {
        struct_YORL_Bitmap page{};
        int st;
        if (IsTrue(m_pageEvent)) {
            st = Y_TwainAcquireExt(hWnd, &page, m_flags, TwainCB, this);
            // -100 is the stop Page asks for after a handler has turned the event off, so it
            // counts as success.
            if (st == -100) st = 1;
        } else {
            st = Y_TwainAcquireExt(hWnd, &page, m_flags, nullptr, nullptr);
            if (st == 1 && !DeliverPage(&page)) m_deliveryFailed = true;
        }
        // The bitmap starts zeroed, so the flag is clear if the library never filled it. The test
        // keeps an empty bitmap from being freed.
        if (page.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&page);
        // a Raster that refused a page stopped the scan
        if (m_deliveryFailed) st = -13;
        ReadBack();
        return st;
    }

    // The page goes into the Raster as its only item, through a recorded
    // block of this object's; what is left of it is freed.
    bool DeliverPage(struct_YORL_Bitmap *page) {
        IYorlRaster *r = m_raster;
        // The Raster is emptied before every page, which is what keeps the new one its only item.
        // If that fails, the page is left untouched and Scan frees its own.
        if (!r || FAILED(r->put_BitmapList(0))) return false;
        bool ok = false;
        {
            // The inner scope ends the block's life before the rest of the page is freed and
            // before the Raster is told of the change.
            yxcom::HandOverBlock block;
            SHORT ret = 0;
            if (block.BuildHandOver(page, nullptr, nullptr, 0)) {
                const HRESULT hr = r->InsertBitmapListItem(0, block.Value(), &ret);
                // Both answers count: the call can succeed as a COM call and still report a
                // failure in ret.
                ok = SUCCEEDED(hr) && ret == 0;
            }
        }
        if (page->uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(page);
        // The change is announced only after a successful insert, and a failed announcement makes
        // the whole delivery count as failed.
        return ok && SUCCEEDED(r->NotifyChange(3, 7, 0, 0));
    }

    YxComConnectionPoint m_events;
    // Held while an event fires. It is recursive, so an event raised on the same thread from
    // inside a handler does not deadlock.
    std::recursive_mutex m_lock;
    tagTWAINPROPERTIES m_props{};
    VARIANT_BOOL m_methodErrors = VARIANT_TRUE;
    VARIANT_BOOL m_pageEvent = VARIANT_FALSE;
    VARIANT_BOOL m_fileEvent = VARIANT_FALSE;
    VARIANT_BOOL m_formatEvent = VARIANT_FALSE;
    int m_formatStatus = TWAIN_FORMAT_SET;
    UINT m_flags = TWAIN_SHOWUI | TWAIN_SHOWSTATUS;
    // Owns its strings. Whatever removes an entry must free the BSTR too, as ClearSources does.
    std::map<SHORT, BSTR> m_sources;
    // Borrowed from TwainAcquire and not null only while its scan runs.
    IYorlRaster *m_raster = nullptr;
    // Reset at the start of each TwainAcquire, set by Page or Scan when the Raster does not take a
    // page.
    bool m_deliveryFailed = false;
    bool m_busy = false;
};

} // namespace

HRESULT CreateTwain(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<RasterTwain>(outer, iid, ppv); }

} // namespace yxtwaincom

using yxtwaincom::RasterTwain;

// The pointer was passed to the library as a RasterTwain, and it must be cast back to that same
// class. Going through one of its bases could give a wrong address.
int TwainCB(struct_YORL_Bitmap *pBitmap, void *pObject) {
    return pObject ? static_cast<RasterTwain *>(pObject)->Page(pBitmap) : -13;
}
int TwainEnumSourceCB(const char *pszName, int, void *pObject) {
    return pObject && pszName ? static_cast<RasterTwain *>(pObject)->Source(pszName) : -13;
}
int TwainFileCB(const char *pszFile, void *pObject) {
    return pObject && pszFile ? static_cast<RasterTwain *>(pObject)->File(pszFile) : -13;
}
int TwainFileFormatCB(int nFormat, int bLast, void *pObject) {
    // Without an object the answer is a format status and not -13, since that is the kind of value
    // this callback returns.
    return pObject ? static_cast<RasterTwain *>(pObject)->Format(nFormat, bLast) : TWAIN_FORMAT_ABORT;
}
