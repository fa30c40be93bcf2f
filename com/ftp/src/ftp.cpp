// The FTP object: a thin layer over the internet helpers' FTP calls, the
// directory listing turned into FtpBrowse events and a Raster's bitmap
// uploaded as a file.
#include "yxcomraster.h" // before the kernel headers, whose macros share its enumerators

#include "ftp.h"

#include "convert.h"
#include "handover.h"
#include "status.h"

#include <yx/yxcomobj.h>
#include <yx/yxinet.h>

#include <string>

namespace yxftp {
namespace {

// A null BSTR becomes an empty string. The length comes from SysStringLen, so zeros inside the
// text do not shorten the conversion, though a reader of c_str() stops at the first one.
std::string Ansi(BSTR s) { return s ? YxComAnsi(s, SysStringLen(s)) : std::string(); }

// A FILETIME as a DATE, in the time zone the server reported it in; 0 for
// times the calendar cannot hold.
DATE DateOf(uint32_t low, uint32_t high) {
    // The braces fill dwLowDateTime first and dwHighDateTime second, so the order of the arguments
    // matters.
    FILETIME ft{low, high};
    SYSTEMTIME st{};
    double date = 0;
    if (!FileTimeToSystemTime(&ft, &st) || !SystemTimeToVariantTime(&st, &date)) return 0;
    return date;
}

// Holds at most one connection in m_inet. InetFtpConnect sets it, Call and the longer members test
// it, and m_browsing keeps it open while a listing runs event handlers.
class RasterFTP final : public YxComDispatchImpl<IYorlRasterFTP>,
                        public YxComObjectRoot,
                        public YxComPointContainer,
                        public YxComClassInfo {
public:
    static constexpr bool kAggregatable = false;

    explicit RasterFTP(IUnknown *outer)
        : YxComObjectRoot(outer), YxComClassInfo(&YxComCoClass_YorlRasterFTP),
          m_events(this, DIID__YorlRasterFTPEvents) {
        SetPoints({&m_events});
    }
    // Sinks are detached before the connection closes. No listing can be running here, because
    // InetFtpBrowseDir holds a reference of its own.
    ~RasterFTP() override {
        m_events.UnadviseAll();
        if (m_inet) Y_InetFtpDisConnect(m_inet);
    }
    YX_COM_IUNKNOWN

    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override { return p ? (*p = m_methodErrors, S_OK) : E_POINTER; }
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override {
        m_methodErrors = v;
        return S_OK;
    }

    HRESULT InetFtpConnect(BSTR server, SHORT port, BSTR user, BSTR password, SHORT *pRet) override {
        // the listing still reads the connection a handler would close
        if (m_browsing) return Ret(-16, pRet);
        // The old connection goes before the new attempt, so a failed connect leaves the object
        // with none and later calls return -272.
        if (m_inet) {
            Y_InetFtpDisConnect(m_inet);
            m_inet = nullptr;
        }
        // For the port, 40000 arrives as -25536 and the cast to uint16_t makes it 40000 again.
        HGLOBAL h = nullptr;
        // a 16-bit port: ports above 32767 arrive negative
        const int status = Y_InetFtpConnect(Ansi(server).c_str(), static_cast<uint16_t>(port), Ansi(user).c_str(), Ansi(password).c_str(), &h);
        if (status == 1) m_inet = h;
        return Ret(status, pRet);
    }
    HRESULT InetFtpDisconnect(SHORT *pRet) override {
        // The missing connection is tested before the running listing, so -272 wins over -16.
        if (!m_inet) return Ret(-272, pRet);
        if (m_browsing) return Ret(-16, pRet);
        const int status = Y_InetFtpDisConnect(m_inet);
        // The handle is forgotten whatever status the helper gave, so a second disconnect returns
        // -272.
        m_inet = nullptr;
        return Ret(status, pRet);
    }
    HRESULT InetFtpBrowseDir(BSTR search, SHORT *pRet) override {
        if (!m_inet) return Ret(-272, pRet);
        // A handler that starts another listing from inside FtpBrowse gets -16 here.
        if (m_browsing) return Ret(-16, pRet);
        m_browsing = true;
        // a handler may drop the last outside reference: the object outlives the listing
        AddRef();
        // Entry is static, so this object travels as the user pointer and comes back with every
        // entry.
        const int status = Y_InetFtpBrowseDir(m_inet, Ansi(search).c_str(), &RasterFTP::Entry, this);
        m_browsing = false;
        // The result is made before Release because Ret reads members, and Release may destroy the
        // object. After it only the local hr is touched.
        const HRESULT hr = Ret(status, pRet);
        Release();
        return hr;
    }
    HRESULT InetFtpSendFile(BSTR local, BSTR remote, LONG sendAs, SHORT *pRet) override {
        // The Ansi temporaries live until the end of the full expression, so their c_str()
        // pointers stay valid through the helper's call.
        return Call(pRet, [&] { return Y_InetFtpSendFile(m_inet, Ansi(local).c_str(), Ansi(remote).c_str(), sendAs); });
    }
    HRESULT InetFtpChangeDir(BSTR dir, SHORT *pRet) override {
        return Call(pRet, [&] { return Y_InetFtpChangeDir(m_inet, Ansi(dir).c_str()); });
    }
    HRESULT InetFtpGetFile(BSTR remote, BSTR local, VARIANT_BOOL overwrite, LONG sendAs, SHORT *pRet) override {
        return Call(pRet, [&] {
            return Y_InetFtpGetFile(m_inet, Ansi(remote).c_str(), Ansi(local).c_str(), static_cast<SHORT>(overwrite),
                                    sendAs);
        });
    }
    HRESULT InetFtpRenameFile(BSTR from, BSTR to, SHORT *pRet) override {
        return Call(pRet, [&] { return Y_InetFtpRenameFile(m_inet, Ansi(from).c_str(), Ansi(to).c_str()); });
    }
    HRESULT InetFtpCreateDir(BSTR dir, SHORT *pRet) override {
        return Call(pRet, [&] { return Y_InetFtpCreateDir(m_inet, Ansi(dir).c_str()); });
    }
    HRESULT InetFtpSendBitmap(IDispatch *raster, SHORT format, SHORT bits, SHORT quality, BSTR remote, LONG sendAs,
                              SHORT *pRet) override {
        if (!m_inet) return Ret(-272, pRet);
        yxcom::HandOverView view;
        if (yxcom::OpenRasterBitmap<IYorlRaster>(raster, IID_IYorlRaster, &view) != 1) {
            // The status goes into a scratch value, so pRet is not written when the Raster's
            // bitmap cannot be opened. The last argument is true here, while Ret passes false.
            SHORT scratch = 0;
            return yxcom::ReturnMethodError(Source(), -2, &scratch, true);
        }
        return Ret(Y_InetFtpSendBitmap(m_inet, view.Bitmap(), format, bits, quality, nullptr, Ansi(remote).c_str(),
                                       sendAs),
                   pRet);
    }
    HRESULT InetFtpDeleteFile(BSTR remote, SHORT *pRet) override {
        return Call(pRet, [&] { return Y_InetFtpDeleteFile(m_inet, Ansi(remote).c_str()); });
    }
    HRESULT InetFtpDeleteDir(BSTR dir, SHORT *pRet) override {
        return Call(pRet, [&] { return Y_InetFtpDeleteDir(m_inet, Ansi(dir).c_str()); });
    }
    HRESULT InetFtpGetCurrentDir(BSTR *pRet) override {
        // Cleared first, so every failure below leaves the caller a null string. The return slot
        // holds the text, which is why the status goes to a scratch value.
        if (pRet) *pRet = nullptr;
        SHORT scratch = 0;
        if (!m_inet) return Ret(-272, &scratch);
        char dir[1000] = {};
        const int status = Y_InetFtpGetCurrentDir(m_inet, dir, sizeof dir);
        if (status == 1 && pRet) {
            // Ends the text even if the helper filled the whole buffer: at most 999 characters are
            // returned.
            dir[sizeof dir - 1] = '\0';
            *pRet = yxcom::AnsiBstr(dir);
        }
        return Ret(status, &scratch);
    }

    void *QueryItf(const IID &iid) override {
        // Each cast selects the base whose method table the caller expects; a plain this would
        // point at the wrong one for some of the interfaces.
        if (iid == IID_IDispatch || iid == IID_IYorlRasterFTP) return static_cast<IYorlRasterFTP *>(this);
        if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer *>(this);
        if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2 *>(this);
        return nullptr;
    }

private:
    yxcom::MethodErrorSource Source() const { return {m_methodErrors, &CLSID_YorlRasterFTP, &IID_IYorlRasterFTP}; }
    // A caller that passes no pRet still gets its status processed, through the scratch value.
    HRESULT Ret(int status, SHORT *pRet) {
        SHORT scratch = 0;
        return yxcom::ReturnMethodError(Source(), status, pRet ? pRet : &scratch, false);
    }
    // The lambda runs only with a connection, so the helpers called through here never see a null
    // m_inet.
    template <class F> HRESULT Call(SHORT *pRet, F f) { return Ret(m_inet ? f() : -272, pRet); }


    // One entry of the listing as FtpBrowse: 1 goes on, 2 when a sink said stop.
    static int Entry(const char *name, FTPFILEINFO *info, void *user) {
        auto *self = static_cast<RasterFTP *>(user);
        // The string belongs to this function and is freed after the event, so a sink that wants
        // to keep the name must copy it.
        BSTR file = yxcom::AnsiBstr(name);
        // Starts as true, so the listing goes on when no sink is attached or a sink leaves the
        // flag alone.
        VARIANT_BOOL go = VARIANT_TRUE;
        _YorlRasterFTPEventsFire::FtpBrowse(self->m_events, file, static_cast<LONG>(info->dwAttributes),
                                            DateOf(info->dwCreationTimeLow, info->dwCreationTimeHigh),
                                            DateOf(info->dwLastAccessTimeLow, info->dwLastAccessTimeHigh),
                                            DateOf(info->dwLastWriteTimeLow, info->dwLastWriteTimeHigh),
                                            static_cast<LONG>(info->dwFileSizeLow), &go);
        SysFreeString(file);
        // Only zero stops the listing; a sink that writes 1 instead of VARIANT_TRUE (-1) still
        // continues it.
        return go == VARIANT_FALSE ? 2 : 1;
    }

    YxComConnectionPoint m_events;
    VARIANT_BOOL m_methodErrors = 1;
    // Null means not connected. Owned here and closed by InetFtpConnect, InetFtpDisconnect or the
    // destructor.
    HGLOBAL m_inet = nullptr;
    // True while Y_InetFtpBrowseDir runs; connecting, disconnecting and a nested listing are
    // refused meanwhile.
    bool m_browsing = false;
};

} // namespace

HRESULT CreateFTP(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<RasterFTP>(outer, iid, ppv); }

} // namespace yxftp
