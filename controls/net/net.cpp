// The internet peer control: images, DIBs, bytes, sound and remote-display
// commands sent to every computer of a send list through the net library,
// the library's reports turned into events (held in a queue while the
// container has frozen them), and the packet object of typed parameters.
#include "net.h" // before the libraries' headers, whose constants are macros

#include <yx/yxfile.h>
#include <yx/yxnet.h>

#include "ctlframe.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

// Handed to the net library with the control as user data.
YX_EXTERN_C YX_EXPORT int InternetCallback(HINET hComputer, int nMessage, int nError, void *pBuffer, uint32_t uSize,
                                           void *pUser);
YX_EXTERN_C YX_EXPORT int InetCommandCallback(HINET hComputer, int nCommand, uint32_t uCommandId, int nError,
                                              uint32_t uParams, tagPARAMETER *pParams, uint32_t uExtraSize,
                                              void *pExtra, void *pUser);
YX_EXTERN_C YX_EXPORT int InetResponseCallback(HINET hComputer, int nCommand, uint32_t uCommandId, int nError,
                                               int nStatus, uint32_t uParams, tagPARAMETER *pParams,
                                               uint32_t uExtraSize, void *pExtra, void *pUser);

namespace {

using yxctl::Ansi;

const yxctl::ControlClass kControlClass{&CLSID_YorlNet, &IID_IYorlNet};
const yxctl::ControlClass kPacketClass{&CLSID_YxInetPacket, &IID_IYxInetPacket};

const YxComControl::Info kInfo = {&CLSID_YorlNet, &YxComCoClass_YorlNet, &IID_IYorlNet, &DIID__DIYorlNet,
                                  u"YorlNet.YorlNetCtrl.121", yxctl::kMiscInvisible, 32, 32};

const yxctl::MapEntry kPropertyMap[] = {{u"EnableMethodErrors", 9, VT_I4}};

// Answered only by packets of this library: the parameters are read from
// the object itself, never from an address a script hands over.
const IID kIID_OwnPacket = {0xA030A38D, 0x3106, 0x4093, {0xB9, 0x93, 0x63, 0x37, 0x11, 0x99, 0xB6, 0xA6}};

template <class T> HRESULT Out(T *p, T v) {
    if (!p) return E_POINTER;
    *p = v;
    return S_OK;
}

// A VARIANT through any chain of references to variants.
const VARIANT *Deref(const VARIANT *v) {
    for (int depth = 0; v && v->vt == (VT_VARIANT | VT_BYREF) && depth < 8; ++depth) v = v->pvarVal;
    return v;
}

// A one-dimensional array of one-byte elements, plain or by reference.
SAFEARRAY *ByteArrayOf(const VARIANT *v) {
    v = Deref(v);
    if (!v) return nullptr;
    const VARTYPE base = v->vt & VT_TYPEMASK;
    if (!(v->vt & VT_ARRAY) || (base != VT_UI1 && base != VT_I1)) return nullptr;
    SAFEARRAY *a = (v->vt & VT_BYREF) ? (v->pparray ? *v->pparray : nullptr) : v->parray;
    if (!a || a->cDims != 1 || a->cbElements != 1) return nullptr;
    return a;
}

// The bytes a client passes as data: an array's own bytes and count, or a
// text in the ANSI code page with its zero. Released when it goes.
class ClientBytes {
public:
    ClientBytes() = default;
    ClientBytes(const ClientBytes &) = delete;
    ClientBytes &operator=(const ClientBytes &) = delete;
    ~ClientBytes() {
        if (m_locked) SafeArrayUnaccessData(m_locked);
    }
    // 1, or -13 for anything else. An array's count replaces the size; a
    // text is sent with the size given, never beyond its own block.
    int Open(const VARIANT *v, LONG size) {
        if (SAFEARRAY *a = ByteArrayOf(v)) {
            void *p = nullptr;
            if (FAILED(SafeArrayAccessData(a, &p))) return -13;
            m_locked = a;
            m_data = static_cast<const uint8_t *>(p);
            m_size = a->rgsabound[0].cElements;
            return 1;
        }
        const VARIANT *d = Deref(v);
        if (!d || (d->vt != VT_BSTR && d->vt != (VT_BSTR | VT_BYREF))) return -13;
        const BSTR s = d->vt == VT_BSTR ? d->bstrVal : (d->pbstrVal ? *d->pbstrVal : nullptr);
        if (size < 0) return -13;
        m_text = Ansi(s);
        m_text.push_back('\0');
        m_data = reinterpret_cast<const uint8_t *>(m_text.data());
        m_size = std::min<uint32_t>(uint32_t(size), uint32_t(m_text.size()));
        return 1;
    }
    const uint8_t *Data() const { return m_data; }
    uint32_t Size() const { return m_size; }

private:
    SAFEARRAY *m_locked = nullptr;
    std::string m_text;
    const uint8_t *m_data = nullptr;
    uint32_t m_size = 0;
};

// Optional extra bytes: none when the size is 0, else from the variant.
int ExtraBytes(LONG size, const VARIANT *v, ClientBytes *out) {
    if (!size) return 1;
    return out->Open(v, size);
}

// A new one-byte-element array holding a copy of n bytes.
bool MakeBytes(const void *p, uint32_t n, VARIANT *out) {
    VariantInit(out);
    SAFEARRAY *a = SafeArrayCreateVector(VT_UI1, 0, n);
    if (!a) return false;
    if (n) {
        void *data = nullptr;
        if (FAILED(SafeArrayAccessData(a, &data))) {
            SafeArrayDestroy(a);
            return false;
        }
        std::memcpy(data, p, n);
        SafeArrayUnaccessData(a);
    }
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = a;
    return true;
}

// The received sound buffer, checked against its own size: the extra bytes,
// the header and the bytes recorded all lie inside it.
struct SoundView {
    uint16_t tag, channels, align, bits, extraSize;
    uint32_t rate, avg;
    const uint8_t *extra;
    const uint8_t *samples;
    uint32_t recorded;
};

uint16_t Rd16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Rd32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

bool ReadSound(const void *buffer, uint64_t size, SoundView *out) {
    const auto *p = static_cast<const uint8_t *>(buffer);
    if (!p || size < INET_WAVEFORMAT_SIZE) return false;
    out->tag = Rd16(p), out->channels = Rd16(p + 2), out->rate = Rd32(p + 4), out->avg = Rd32(p + 8);
    out->align = Rd16(p + 12), out->bits = Rd16(p + 14);
    const uint64_t extra = out->tag == 1 ? 0 : Rd16(p + 16);
    out->extraSize = uint16_t(extra);
    const uint64_t header = INET_WAVEFORMAT_SIZE + extra;
    if (header + sizeof(tagYXWAVEHDR) > size) return false;
    tagYXWAVEHDR h;
    std::memcpy(&h, p + header, sizeof h);
    const uint64_t samples = header + sizeof h;
    if (samples + uint64_t(h.dwBytesRecorded) > size) return false;
    out->extra = p + INET_WAVEFORMAT_SIZE;
    out->samples = p + samples;
    out->recorded = h.dwBytesRecorded;
    return true;
}

// A packed DIB's bits offset, checked against the block: the header, the
// colour table (biClrUsed entries when given) and the bits, in 64-bit sums.
// 0 when the block is too small or the header is not one we read.
uint64_t DibBitsOffset(const uint8_t *p, uint64_t blockSize) {
    if (blockSize < 40) return 0;
    const uint32_t headerSize = Rd32(p);
    if (headerSize < 40 || headerSize > 124 || headerSize > blockSize) return 0;
    const int64_t width = int32_t(Rd32(p + 4)), height = int32_t(Rd32(p + 8));
    const unsigned bits = Rd16(p + 14);
    const uint32_t compression = Rd32(p + 16), used = Rd32(p + 32);
    if (width <= 0 || height == 0) return 0;
    uint64_t table = 0;
    if (bits <= 8)
        table = uint64_t(used ? used : (1u << bits)) * 4;
    else if (compression == 3)
        table = headerSize == 40 ? 12 : 0;
    else
        table = uint64_t(used) * 4;
    const uint64_t offset = headerSize + table;
    const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
    const uint64_t rows = uint64_t(height < 0 ? -height : height);
    if (compression != 0 && compression != 3) return 0;
    if (offset + stride * rows > blockSize) return 0;
    return offset;
}

// ---- the packet ------------------------------------------------------------------

class Packet final : public YxComObjectRoot, public YxComDispatchImpl<IYxInetPacket> {
public:
    static constexpr bool kAggregatable = false;
    explicit Packet(IUnknown *outer) : YxComObjectRoot(outer), m_errors(kPacketClass, VARIANT_TRUE) {}
    YX_COM_IUNKNOWN

    uint32_t Count() const { return m_count; }
    const tagPARAMETER *Params() const { return m_params; }

    HRESULT get_ParamCount(LONG *p) override { return Out(p, LONG(m_count)); }
    HRESULT put_ParamCount(LONG v) override {
        if (!m_count) {
            if (v <= 0) return S_OK;
            m_mem = GlobalAlloc(GHND, size_t(v) * sizeof(tagPARAMETER));
            m_params = m_mem ? static_cast<tagPARAMETER *>(GlobalLock(m_mem)) : nullptr;
            if (!m_params) {
                Free();
                return m_errors.Return(-1);
            }
            m_count = uint32_t(v);
            return S_OK;
        }
        if (v != 0) return m_errors.Return(-13);
        Free();
        return S_OK;
    }
    HRESULT get_ParamValue(LONG i, VARIANT *out) override {
        if (!out) return E_POINTER;
        VariantInit(out);
        if (int s = Check(i); s != 1) return m_errors.Return(s);
        const tagPARAMETER &r = m_params[i];
        switch (r.uType) {
        case PARAM_TYPE_INT32: out->vt = VT_I4, out->lVal = r.u.nValue; break;
        case PARAM_TYPE_UINT32: out->vt = VT_UI4, out->ulVal = r.u.uValue; break;
        case PARAM_TYPE_CHAR: out->vt = VT_I1, out->cVal = char(int8_t(r.u.nValue)); break;
        case PARAM_TYPE_UCHAR: out->vt = VT_UI1, out->bVal = uint8_t(r.u.uValue); break;
        case PARAM_TYPE_STRING: {
            const char *t = static_cast<const char *>(r.u.pValue);
            const std::string s = t ? std::string(t, strnlen(t, r.uLength)) : std::string();
            out->vt = VT_BSTR;
            out->bstrVal = yxctl::Wide(s.c_str(), s.size() + 1);
            break;
        }
        case PARAM_TYPE_UINT16: out->vt = VT_UI2, out->uiVal = uint16_t(r.u.uValue); break;
        case PARAM_TYPE_INT16: out->vt = VT_I2, out->iVal = int16_t(r.u.nValue); break;
        case PARAM_TYPE_USTRING:
            if (!MakeBytes(r.u.pValue, r.u.pValue ? r.uLength : 0, out)) return m_errors.Return(-1);
            break;
        default: break; // PARAM_TYPE_LONG and unknown types: empty
        }
        return S_OK;
    }
    HRESULT put_ParamValue(LONG i, VARIANT v) override {
        if (int s = Check(i); s != 1) return m_errors.Return(s);
        tagPARAMETER &r = m_params[i];
        if (r.uType == PARAM_TYPE_STRING || r.uType == PARAM_TYPE_USTRING) return m_errors.Return(-13);
        tagPARAMETER n{};
        switch (v.vt) {
        case VT_I2: n.uType = PARAM_TYPE_INT16, n.uLength = 2, n.u.nValue = v.iVal; break;
        case VT_I4: case VT_INT: n.uType = PARAM_TYPE_INT32, n.uLength = 4, n.u.nValue = v.lVal; break;
        case VT_R4: case VT_R8: case VT_BOOL: case VT_DECIMAL: case VT_I8: case VT_UI8: {
            // the value's first 32 bits, as the value is stored
            uint32_t first = 0;
            const void *at = v.vt == VT_DECIMAL ? static_cast<const void *>(&v) : static_cast<const void *>(&v.llVal);
            std::memcpy(&first, at, 4);
            n.uType = PARAM_TYPE_INT32, n.uLength = 4, n.u.uValue = first;
            break;
        }
        case VT_BSTR: {
            if (!v.bstrVal) return m_errors.Return(-13);
            const std::string t = Ansi(v.bstrVal);
            void *copy = std::malloc(t.size() + 1);
            if (!copy) return m_errors.Return(-1);
            std::memcpy(copy, t.c_str(), t.size() + 1);
            n.uType = PARAM_TYPE_STRING, n.uLength = uint32_t(t.size() + 1), n.u.pValue = copy;
            break;
        }
        case VT_I1: n.uType = PARAM_TYPE_CHAR, n.uLength = 1, n.u.nValue = int8_t(v.cVal); break;
        case VT_UI1: n.uType = PARAM_TYPE_UCHAR, n.uLength = 1, n.u.uValue = v.bVal; break;
        case VT_UI2: n.uType = PARAM_TYPE_UINT16, n.uLength = 2, n.u.uValue = v.uiVal; break;
        case VT_UI4: case VT_UINT: n.uType = PARAM_TYPE_UINT32, n.uLength = 4, n.u.uValue = v.ulVal; break;
        default: {
            SAFEARRAY *a = (v.vt & VT_BYREF) ? nullptr : ByteArrayOf(&v);
            if (!a) return m_errors.Return(-13);
            void *data = nullptr;
            if (FAILED(SafeArrayAccessData(a, &data))) return m_errors.Return(-13);
            const uint32_t count = a->rgsabound[0].cElements;
            void *copy = std::malloc(count ? count : 1);
            if (copy && count) std::memcpy(copy, data, count);
            SafeArrayUnaccessData(a);
            if (!copy) return m_errors.Return(-1);
            n.uType = PARAM_TYPE_USTRING, n.uLength = count, n.u.pValue = copy;
            break;
        }
        }
        r = n;
        return S_OK;
    }
    HRESULT get_ParamType(LONG i, tagInetParamType *p) override {
        if (!p) return E_POINTER;
        if (int s = Check(i); s != 1) return m_errors.Return(s);
        *p = tagInetParamType(m_params[i].uType);
        return S_OK;
    }
    HRESULT put_ParamType(LONG i, tagInetParamType v) override {
        if (int s = Check(i); s != 1) return m_errors.Return(s);
        tagPARAMETER &r = m_params[i];
        const auto text = [](uint32_t t) { return t == PARAM_TYPE_STRING || t == PARAM_TYPE_USTRING; };
        if (text(r.uType) || text(uint32_t(v))) return m_errors.Return(-13);
        r.uType = uint32_t(v);
        return S_OK;
    }
    // A token for the parameters, never their address: a 64-bit address
    // does not fit a long, and the control reads packets of its own class only.
    HRESULT get_ParamData(LONG *p) override { return Out(p, m_params ? YxComTokenFor(Inner()) : LONG(0)); }
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override { return Out(p, m_errors.Enabled()); }
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override {
        m_errors.SetEnabled(v);
        return S_OK;
    }

protected:
    ~Packet() override { Free(); }
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYxInetPacket || iid == kIID_OwnPacket)
            return static_cast<IYxInetPacket *>(this);
        return nullptr;
    }

private:
    // -1 without parameters, -13 outside them.
    int Check(LONG i) const {
        if (!m_count) return -1;
        return i >= 0 && uint32_t(i) < m_count ? 1 : -13;
    }
    void Free() {
        for (uint32_t i = 0; i < m_count && m_params; ++i)
            if (m_params[i].uType == PARAM_TYPE_STRING || m_params[i].uType == PARAM_TYPE_USTRING)
                std::free(m_params[i].u.pValue);
        if (m_mem) {
            if (m_params) GlobalUnlock(m_mem);
            GlobalFree(m_mem);
        }
        m_mem = nullptr;
        m_params = nullptr;
        m_count = 0;
    }

    yxctl::MethodErrors m_errors;
    HGLOBAL m_mem = nullptr;
    tagPARAMETER *m_params = nullptr;
    uint32_t m_count = 0;
};

// Our own packet behind an interface pointer, AddRef'd; null for any other object.
Packet *OwnPacket(IYxInetPacket *p) {
    void *own = nullptr;
    if (!p || FAILED(p->QueryInterface(kIID_OwnPacket, &own)) || !own) return nullptr;
    return static_cast<Packet *>(static_cast<IYxInetPacket *>(own));
}

// ---- the control -----------------------------------------------------------------

// An event held while the container has frozen them.
struct Queued {
    HINET computer;
    int message;
    int error;
    HGLOBAL record = nullptr;   // a received image's record block
    std::vector<uint8_t> data;  // a copy of sound or user data
    uint32_t size;
};

class NetCtrl final : public YxComControl, public YxComDispatchImpl<IYorlNet> {
public:
    static constexpr bool kAggregatable = false;
    explicit NetCtrl(IUnknown *outer) : YxComControl(outer, kInfo), m_errors(kControlClass, VARIANT_TRUE) {
        VariantInit(&m_received);
        VariantInit(&m_soundExtra);
        VariantInit(&m_soundData);
        if (AmbientUserMode()) m_started = Y_InetStartUp() == 1;
    }
    YX_COM_IUNKNOWN

    // ---- connections ----
    HRESULT InetConnect(BSTR computer, SHORT port, SHORT *pRet) override {
        const std::string name = Ansi(computer);
        HINET h = 0;
        // an empty name, as a script passes none, is the library's null
        int s = Y_InetConnect(name.empty() ? nullptr : name.c_str(), uint16_t(port), &h, InternetCallback, this);
        if (s == 1) s = Y_InetAutoProcess(h, 1);
        return Result(s, pRet);
    }
    HRESULT InetServerClose(SHORT server, SHORT *pRet) override { return Result(Y_InetClose(HINET(server), 0), pRet); }
    HRESULT InetAcceptConnect(SHORT server, SHORT *piComputer, SHORT *pRet) override {
        HINET h = 0;
        int s = Y_InetAcceptConnect(HINET(server), &h, InternetCallback, this);
        if (s == 1) s = Y_InetAutoProcess(h, 1);
        if (s == 1 && !Add(m_connect, h, 13)) {
            Y_InetClose(h, 0);
            s = -1;
        }
        if (s == 1) {
            if (piComputer) *piComputer = SHORT(h);
            SetPacketCallbacks(h);
        }
        return Result(s, pRet);
    }
    HRESULT InetServerInit(SHORT *piServer, SHORT port, SHORT *pRet) override {
        HINET h = 0;
        // ports above 32767 arrive as negative shorts
        int s = Y_InetServerInit(uint16_t(port), &h, InternetCallback, this);
        if (s == 1) s = Y_InetAutoProcess(h, 1);
        if (s == 1) {
            SetPacketCallbacks(h);
            if (piServer) *piServer = SHORT(h);
        }
        return Result(s, pRet);
    }
    HRESULT InetDisconnect(SHORT computer, SHORT *pRet) override {
        const int s = Y_InetClose(HINET(computer), 1);
        if (s == 1) Remove(m_connect, HINET(computer), 13);
        return Result(s, pRet);
    }
    HRESULT InetGetHostName(SHORT computer, SHORT type, BSTR *name, SHORT *pRet) override {
        if (type != HOST_NAME_DESCRP && type != HOST_NAME_IP) return Result(-13, pRet);
        uint32_t length = 0;
        if (int s = Y_InetGetHostName(HINET(computer), nullptr, type, &length); s != 1) return Result(s, pRet);
        std::vector<char> buffer;
        try {
            buffer.assign(size_t(length) * 2 + 1, '\0');
        } catch (const std::bad_alloc &) {
            return Result(-1, pRet);
        }
        uint32_t got = uint32_t(buffer.size() - 1);
        if (int s = Y_InetGetHostName(HINET(computer), buffer.data(), type, &got); s != 1) return Result(s, pRet);
        if (!name) return E_POINTER;
        SysFreeString(*name);
        *name = yxctl::Wide(buffer.data(), std::min<size_t>(got, buffer.size() - 1));
        return Result(1, pRet);
    }
    HRESULT get_InetQueueSize(SHORT computer, LONG *p) override {
        uint32_t size = 0;
        if (int s = Y_InetGetQueueSize(HINET(computer), &size); s != 1) return m_errors.Return(s, nullptr, true);
        return Out(p, LONG(size));
    }
    HRESULT InetClearQueue(SHORT computer, SHORT *pRet) override { return Result(Y_InetClearQueue(HINET(computer)), pRet); }

    // ---- lists ----
    HRESULT get_SendList(SHORT i, SHORT *p) override {
        if (i < 0 || size_t(i) >= m_send.size()) return m_errors.Return(-13, nullptr, true);
        return Out(p, SHORT(m_send[size_t(i)]));
    }
    HRESULT put_SendList(SHORT i, SHORT v) override {
        if (i < 0 || size_t(i) > m_send.size()) return m_errors.Return(-13, nullptr, true);
        const size_t at = size_t(i);
        if (v) {
            if (at == m_send.size()) {
                try {
                    m_send.push_back(HINET(v));
                } catch (const std::bad_alloc &) {
                    return m_errors.Return(-1, nullptr, true);
                }
            } else {
                m_send[at] = HINET(v);
            }
        } else {
            if (m_send.empty()) return m_errors.Return(-13, nullptr, true);
            m_send.erase(m_send.begin() + long(std::min(at, m_send.size() - 1)));
        }
        Changed(8);
        return S_OK;
    }
    HRESULT get_SendListNum(SHORT *p) override { return Out(p, SHORT(m_send.size())); }
    HRESULT get_ConnectList(SHORT i, SHORT *p) override {
        if (i < 0 || size_t(i) >= m_connect.size()) return m_errors.Return(-13, nullptr, true);
        return Out(p, SHORT(m_connect[size_t(i)]));
    }
    HRESULT get_ConnectListNum(SHORT *p) override { return Out(p, SHORT(m_connect.size())); }
    HRESULT get_EnableMethodErrors(LONG *p) override { return Out(p, LONG(m_errors.Enabled())); }
    HRESULT put_EnableMethodErrors(LONG v) override {
        m_errors.SetEnabled(v ? VARIANT_TRUE : VARIANT_FALSE);
        Changed(9);
        return S_OK;
    }

    // ---- sending ----
    HRESULT InetSendBitmap(LONG hBitmap, SHORT format, SHORT bits, SHORT quality, SHORT *pRet) override {
        // only values the hand-over table knows: blocks and bare records it gave out
        yxcom::HandOverView view;
        if (yxcom::OpenHandOver(hBitmap, &view) != 1) return m_errors.Return(-13, pRet);
        return m_errors.Return(SendImage(view.Bitmap(), format, bits, quality), pRet);
    }
    HRESULT InetSendDIB(LONG hDib, SHORT format, SHORT bits, SHORT quality, SHORT *pRet) override {
        const HGLOBAL g = reinterpret_cast<HGLOBAL>(uintptr_t(uint32_t(hDib)));
        const auto *p = hDib ? static_cast<const uint8_t *>(GlobalLock(g)) : nullptr;
        if (!p) return m_errors.Return(-13, pRet);
        const uint64_t offset = DibBitsOffset(p, GlobalSize(g));
        int s = -13;
        if (offset) {
            struct_YORL_Bitmap b{};
            s = Y_ConvertFromDIB(&b, p, p + offset);
            if (s == 1) {
                s = SendImage(&b, format, bits, quality);
                Y_FreeBitmap(&b);
            }
        }
        GlobalUnlock(g);
        return m_errors.Return(s, pRet);
    }
    HRESULT InetSendData(VARIANT *data, LONG size, SHORT type, SHORT *pRet) override {
        ClientBytes bytes;
        if (int s = bytes.Open(data, size); s != 1) return m_errors.Return(s, pRet);
        return m_errors.Return(Each([&](HINET c) {
                                   uint32_t n = bytes.Size();
                                   return Y_InetSendData(c, bytes.Data(), &n, type);
                               }),
                               pRet);
    }
    HRESULT InetSendSound(SHORT tag, SHORT channels, LONG rate, LONG avg, SHORT align, SHORT bits, SHORT extraSize,
                          VARIANT *extra, VARIANT *samples, LONG, SHORT *pRet) override {
        const size_t extraBytes = size_t(uint16_t(extraSize));
        std::vector<uint8_t> format;
        try {
            format.assign(INET_WAVEFORMAT_SIZE + extraBytes, 0);
        } catch (const std::bad_alloc &) {
            return m_errors.Return(-1, pRet);
        }
        uint8_t *f = format.data();
        const auto w16 = [](uint8_t *p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); };
        const auto w32 = [&](uint8_t *p, uint32_t v) { w16(p, v), w16(p + 2, v >> 16); };
        w16(f, uint16_t(tag)), w16(f + 2, uint16_t(channels)), w32(f + 4, uint32_t(rate)), w32(f + 8, uint32_t(avg));
        w16(f + 12, uint16_t(align)), w16(f + 14, uint16_t(bits)), w16(f + 16, uint16_t(extraSize));
        ClientBytes ex;
        if (extraBytes && ex.Open(extra, LONG(extraBytes)) == 1)
            std::memcpy(f + INET_WAVEFORMAT_SIZE, ex.Data(), std::min<size_t>(extraBytes, ex.Size()));
        SAFEARRAY *a = ByteArrayOf(samples);
        ClientBytes wave;
        if (!a || wave.Open(samples, 0) != 1) return m_errors.Return(-13, pRet);
        tagYXWAVEHDR h{};
        h.lpData = reinterpret_cast<char *>(const_cast<uint8_t *>(wave.Data()));
        h.dwBufferLength = h.dwBytesRecorded = wave.Size();
        h.dwFlags = 1;
        for (HINET c : std::vector<HINET>(m_send)) {
            uint32_t n = 0;
            Y_InetSendSound(c, f, &h, &n);
        }
        return Result(1, pRet);
    }
    HRESULT InetGetData(VARIANT *out) override {
        if (!out) return E_POINTER;
        VariantInit(out);
        return VariantCopy(out, &m_received);
    }

    // ---- commands and responses ----
    HRESULT InetSendCmd(tagInetCmdType command, LONG id, IYxInetPacket *params, LONG extraSize, VARIANT *extra,
                        SHORT *pRet) override {
        return SendPacket(command, id, params, extraSize, extra, false, 0, pRet);
    }
    HRESULT InetSendRsp(tagInetCmdType command, LONG id, IYxInetPacket *params, LONG extraSize, VARIANT *extra,
                        SHORT status, SHORT *pRet) override {
        return SendPacket(command, id, params, extraSize, extra, true, status, pRet);
    }
    HRESULT InetSendLoadCmd(LONG id, BSTR file, SHORT bits, SHORT order, SHORT *pRet) override {
        const std::string f = Ansi(file);
        return Sent(Each([&](HINET c) { return Y_InetSendLoadCmd(c, uint32_t(id), file ? f.c_str() : nullptr, bits, order, 3); }), pRet);
    }
    HRESULT InetSendLoadRsp(LONG id, LONG bitmapId, LONG extraSize, VARIANT *extra, SHORT status, SHORT *pRet) override {
        ClientBytes ex;
        if (int s = ExtraBytes(extraSize, extra, &ex); s != 1) return Sent(s, pRet);
        return Sent(Each([&](HINET c) {
                        return Y_InetSendLoadRsp(c, uint32_t(id), uint32_t(bitmapId), ex.Size(), ex.Data(), status);
                    }),
                    pRet);
    }
    HRESULT InetSendSaveCmd(LONG id, LONG bitmapId, BSTR file, SHORT format, SHORT bits, SHORT quality,
                            VARIANT_BOOL multi, SHORT *pRet) override {
        const std::string f = Ansi(file);
        return Sent(Each([&](HINET c) {
                        return Y_InetSendSaveCmd(c, uint32_t(id), file ? f.c_str() : nullptr, uint32_t(bitmapId),
                                                 format, bits, quality, multi ? 4 : 0);
                    }),
                    pRet);
    }
    HRESULT InetSendCreateWinCmd(LONG id, BSTR className, BSTR windowName, LONG flags, LONG left, LONG top,
                                 LONG width, LONG height, LONG parent, SHORT *pRet) override {
        const std::string cls = Ansi(className), win = Ansi(windowName);
        return Sent(Each([&](HINET c) {
                        return Y_InetSendCreateWinCmd(c, uint32_t(id), className ? cls.c_str() : nullptr,
                                                      windowName ? win.c_str() : nullptr, uint32_t(flags), left, top,
                                                      width, height, uint32_t(parent));
                    }),
                    pRet);
    }
    HRESULT InetSendCreateWinRsp(LONG id, LONG windowId, LONG extraSize, VARIANT *extra, SHORT status,
                                 SHORT *pRet) override {
        ClientBytes ex;
        if (int s = ExtraBytes(extraSize, extra, &ex); s != 1) return Sent(s, pRet);
        return Sent(Each([&](HINET c) {
                        return Y_InetSendCreateWinRsp(c, uint32_t(id), uint32_t(windowId), ex.Size(), ex.Data(), status);
                    }),
                    pRet);
    }
    HRESULT InetSendAttachBitmapCmd(LONG id, LONG bitmapId, LONG windowId, SHORT *pRet) override {
        return Sent(Each([&](HINET c) { return Y_InetSendAttachBitmapCmd(c, uint32_t(id), uint32_t(bitmapId), uint32_t(windowId)); }), pRet);
    }
    HRESULT InetSendSizeWinCmd(LONG id, LONG windowId, LONG left, LONG top, LONG width, LONG height,
                               SHORT *pRet) override {
        return Sent(Each([&](HINET c) { return Y_InetSendSizeWinCmd(c, uint32_t(id), uint32_t(windowId), left, top, width, height); }), pRet);
    }
    HRESULT InetSendCloseWinCmd(LONG id, LONG windowId, SHORT *pRet) override {
        return Sent(Each([&](HINET c) { return Y_InetSendCloseWinCmd(c, uint32_t(id), uint32_t(windowId)); }), pRet);
    }
    HRESULT InetSendShowWinCmd(LONG id, LONG windowId, LONG show, SHORT *pRet) override {
        return Sent(Each([&](HINET c) { return Y_InetSendShowWinCmd(c, uint32_t(id), uint32_t(windowId), show); }), pRet);
    }
    HRESULT InetSendSetRectCmd(LONG id, LONG windowId, tagDisplayRectType type, LONG left, LONG top, LONG width,
                               LONG height, SHORT *pRet) override {
        return Sent(Each([&](HINET c) {
                        return Y_InetSendSetRectCmd(c, uint32_t(id), uint32_t(windowId), int(type), left, top, width,
                                                    height);
                    }),
                    pRet);
    }
    HRESULT InetSendFreeBitmapCmd(LONG id, LONG bitmapId, SHORT *pRet) override {
        return Sent(Each([&](HINET c) { return Y_InetSendFreeBitmapCmd(c, uint32_t(id), uint32_t(bitmapId)); }), pRet);
    }
    using StatusRsp = int (*)(HINET, uint32_t, uint32_t, const void *, int);
    HRESULT InetSendSaveRsp(LONG id, LONG n, VARIANT *x, SHORT st, SHORT *pRet) override { return Rsp(Y_InetSendSaveRsp, id, n, x, st, pRet); }
    HRESULT InetSendAttachBitmapRsp(LONG id, LONG n, VARIANT *x, SHORT st, SHORT *pRet) override { return Rsp(Y_InetSendAttachBitmapRsp, id, n, x, st, pRet); }
    HRESULT InetSendSizeWinRsp(LONG id, LONG n, VARIANT *x, SHORT st, SHORT *pRet) override { return Rsp(Y_InetSendSizeWinRsp, id, n, x, st, pRet); }
    HRESULT InetSendCloseWinRsp(LONG id, LONG n, VARIANT *x, SHORT st, SHORT *pRet) override { return Rsp(Y_InetSendCloseWinRsp, id, n, x, st, pRet); }
    HRESULT InetSendShowWinRsp(LONG id, LONG n, VARIANT *x, SHORT st, SHORT *pRet) override { return Rsp(Y_InetSendShowWinRsp, id, n, x, st, pRet); }
    HRESULT InetSendSetRectRsp(LONG id, LONG n, VARIANT *x, SHORT st, SHORT *pRet) override { return Rsp(Y_InetSendSetRectRsp, id, n, x, st, pRet); }
    HRESULT InetSendFreeBitmapRsp(LONG id, LONG n, VARIANT *x, SHORT st, SHORT *pRet) override { return Rsp(Y_InetSendFreeBitmapRsp, id, n, x, st, pRet); }

    HRESULT get_Dummy(IYxInetPacket **p) override {
        if (p) *p = nullptr;
        const std::u16string source = yxcom::RegisteredProgID(&CLSID_YorlNet);
        return YxComRaiseFor(yxctl::kDesignModeRefused, &IID_IYorlNet, source.c_str(), u"Unsupported Hidden Method");
    }

    // ---- the magnifier ----
    HRESULT InetSendGetMagGlassDataCmd(LONG id, LONG bitmapId, VARIANT mask, LONG first, LONG last,
                                       SHORT *pRet) override {
        ClientBytes m;
        if (int s = m.Open(&mask, 0); s != 1 || !ByteArrayOf(&mask)) return Sent(-13, pRet);
        return Sent(Each([&](HINET c) {
                        return Y_InetSendMagGlassCmd(c, uint32_t(id), uint32_t(bitmapId), m.Size(), m.Data(), first, last);
                    }),
                    pRet);
    }
    HRESULT InetSendGetMagGlassDataRsp(LONG id, VARIANT colors, VARIANT mask, LONG first, LONG last, LONG extraSize,
                                       VARIANT *extra, SHORT status, SHORT *pRet) override {
        ClientBytes c, m, ex;
        if (!ByteArrayOf(&colors) || !ByteArrayOf(&mask) || c.Open(&colors, 0) != 1 || m.Open(&mask, 0) != 1)
            return Sent(-13, pRet);
        if (int s = ExtraBytes(extraSize, extra, &ex); s != 1) return Sent(s, pRet);
        return Sent(Each([&](HINET h) {
                        return Y_InetSendMagGlassRsp(h, uint32_t(id), c.Size(), c.Data(), m.Size(), m.Data(), first,
                                                     last, ex.Size(), ex.Data(), status);
                    }),
                    pRet);
    }
    HRESULT InetGetMagGlassData(LONG hBitmap, VARIANT *colors, VARIANT mask, LONG first, LONG last,
                                SHORT *pRet) override {
        yxcom::HandOverView view;
        if (yxcom::OpenHandOver(hBitmap, &view) != 1) return m_errors.Return(-2, pRet);
        ClientBytes m;
        if (!ByteArrayOf(&mask) || m.Open(&mask, 0) != 1) return m_errors.Return(-13, pRet);
        uint32_t size = 0;
        if (int s = Y_InetMagGlassColors(view.Bitmap(), &size, nullptr, m.Data(), first, last); s != 1)
            return m_errors.Return(s, pRet);
        std::vector<uint8_t> buffer;
        try {
            buffer.assign(size, 0);
        } catch (const std::bad_alloc &) {
            return m_errors.Return(-1, pRet);
        }
        if (int s = Y_InetMagGlassColors(view.Bitmap(), &size, buffer.data(), m.Data(), first, last); s != 1)
            return m_errors.Return(s, pRet);
        if (!colors) return E_POINTER;
        VARIANT made;
        if (!MakeBytes(buffer.data(), uint32_t(buffer.size()), &made)) return m_errors.Return(-1, pRet);
        VARIANT *target = colors->vt == (VT_VARIANT | VT_BYREF) && colors->pvarVal ? colors->pvarVal : colors;
        VariantClear(target);
        *target = made;
        return m_errors.Return(1, pRet);
    }

    // ---- the net library's reports ----
    void OnNet(HINET c, int message, int error, void *buffer, uint32_t size) {
        if (EventsFrozen()) {
            Hold(c, message, error, buffer, size);
            return;
        }
        if (error != 1) {
            FireError(c, message, std::abs(error - 20000));
            return;
        }
        switch (message) {
        case ICONNECT:
            if (!Add(m_connect, c, 13)) return;
            _DIYorlNetFire::InetConnected(Events(), SHORT(c));
            SetPacketCallbacks(c);
            break;
        case ICLOSE:
            Remove(m_connect, c, 13);
            Remove(m_send, c, 0);
            _DIYorlNetFire::InetDisconnected(Events(), SHORT(c));
            break;
        case ICONNECT_REQUEST: _DIYorlNetFire::InetAccept(Events(), SHORT(c)); break;
        case IDATA_SENT: _DIYorlNetFire::InetDataSent(Events(), SHORT(c), LONG(size)); break;
        case IDATA_SENDING: _DIYorlNetFire::InetSending(Events(), SHORT(c), LONG(size)); break;
        case IDATA_START: _DIYorlNetFire::InetReceiveStart(Events(), SHORT(c), LONG(size)); break;
        case IDATA_RECEIVING: _DIYorlNetFire::InetReceiving(Events(), SHORT(c), LONG(size)); break;
        case IIMAGE_RECEIVED:
            if (HGLOBAL g = TakeImage(buffer, size)) FireImage(c, g);
            break;
        case ISOUND_RECEIVED: FireSound(c, buffer, size); break;
        case IUSER1_RECEIVED: case IUSER2_RECEIVED: case IUSER3_RECEIVED: case IUSER4_RECEIVED:
            FireData(c, message, buffer, size);
            break;
        default: break;
        }
    }
    void OnPacket(HINET c, int command, uint32_t id, int error, bool response, int status, uint32_t count,
                  const tagPARAMETER *params, uint32_t extraSize, const void *extra) {
        Packet *packet = new (std::nothrow) Packet(nullptr);
        if (!packet) return;
        IYxInetPacket *itf = nullptr;
        if (FAILED(packet->InnerQueryInterface(IID_IYxInetPacket, reinterpret_cast<void **>(&itf))) || !itf) {
            packet->InnerRelease();
            return;
        }
        packet->InnerRelease();
        if (FillPacket(itf, count, params)) {
            VARIANT extraValue;
            VariantInit(&extraValue);
            const bool extraMade = !extraSize || (extra && MakeBytes(extra, extraSize, &extraValue));
            if (extraMade) {
                if (extraSize) VariantCopy(&m_received, &extraValue);
                const SHORT err = SHORT(error == 1 ? 0 : std::abs(error - 2000));
                if (response)
                    _DIYorlNetFire::InetReceiveRsp(Events(), SHORT(c), SHORT(command), LONG(id), err, SHORT(status),
                                                   itf, LONG(extraSize), extraValue);
                else
                    _DIYorlNetFire::InetReceiveCmd(Events(), SHORT(c), SHORT(command), LONG(id), err, itf,
                                                   LONG(extraSize), extraValue);
                VariantClear(&m_received);
            }
            VariantClear(&extraValue);
        }
        itf->Release();
    }

    // Thawing fires at most one held event, whatever the count is now.
    HRESULT FreezeEvents(BOOL freeze) override {
        YxComControl::FreezeEvents(freeze);
        if (!freeze) ReplayOne();
        return S_OK;
    }

protected:
    ~NetCtrl() override {
        if (m_started) {
            Y_InetCloseByCallback(InternetCallback, this, 0);
            Y_InetShutDown();
        }
        for (Queued &q : m_queue) Drop(q);
        VariantClear(&m_received);
        VariantClear(&m_soundExtra);
        VariantClear(&m_soundData);
    }
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlNet) return static_cast<IYorlNet *>(this);
        return ControlQueryItf(iid);
    }
    void DoPropExchange(YxPropExchange &px) override {
        yxctl::ExchangeMap(static_cast<IYorlNet *>(this), kPropertyMap, px);
    }
    bool OnGetDisplayString(DISPID id, std::u16string *out) override {
        if (id != 9) return false;
        *out = yxctl::BoolText(m_errors.Enabled());
        return true;
    }
    // At design time a framed rectangle; nothing at run time.
    void OnDraw(HDC hdc, const RECT &bounds, const RECT &) override {
        if (AmbientUserMode()) return;
        yxctl::DrawDesignFrame(hdc, bounds);
    }

private:
    HRESULT Result(int s, SHORT *pRet) { return s == 1 ? S_OK : m_errors.Return(s, pRet); }
    HRESULT Sent(int s, SHORT *pRet) { return m_errors.Return(s, pRet); }
    void Changed(DISPID id) {
        SetModified();
        PropertyChanged(id);
    }
    bool Add(std::vector<HINET> &list, HINET c, DISPID id) {
        for (HINET h : list)
            if (h == c) return true;
        try {
            list.push_back(c);
        } catch (const std::bad_alloc &) {
            return false;
        }
        if (id) Changed(id);
        return true;
    }
    void Remove(std::vector<HINET> &list, HINET c, DISPID id) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i] != c) continue;
            list.erase(list.begin() + long(i));
            if (id) Changed(id);
            return;
        }
    }
    void SetPacketCallbacks(HINET h) {
        Y_InetSetCommandCallback(h, InetCommandCallback, this);
        Y_InetSetResponseCallback(h, InetResponseCallback, this);
    }
    // Each computer of the send list in order: success when one accepted,
    // else the last one's status.
    template <class F> int Each(F call, int start = 2) {
        if (m_send.empty()) return -13;
        int status = start;
        for (HINET c : std::vector<HINET>(m_send)) {
            const int r = call(c);
            if (status != 1) status = r;
        }
        return status;
    }
    HRESULT Rsp(StatusRsp call, LONG id, LONG extraSize, VARIANT *extra, SHORT status, SHORT *pRet) {
        ClientBytes ex;
        if (int s = ExtraBytes(extraSize, extra, &ex); s != 1) return Sent(s, pRet);
        return Sent(Each([&](HINET c) { return call(c, uint32_t(id), ex.Size(), ex.Data(), status); }), pRet);
    }
    int SendImage(struct_YORL_Bitmap *b, SHORT format, SHORT bits, SHORT quality) {
        if (m_send.empty()) return -13;
        HGLOBAL mem = nullptr;
        uint32_t size = 0;
        const int s = Y_SaveBitmapMemory(&mem, b, format, bits, quality, &size, nullptr);
        if (s != 1) {
            if (mem) GlobalFree(mem);
            return s;
        }
        const void *p = GlobalLock(mem);
        const int r = p ? Each([&](HINET c) {
            uint32_t n = size;
            return Y_InetSendData(c, p, &n, INETDATA_IMAGE);
        })
                        : -1;
        if (p) GlobalUnlock(mem);
        GlobalFree(mem);
        return r;
    }
    HRESULT SendPacket(tagInetCmdType command, LONG id, IYxInetPacket *params, LONG extraSize, VARIANT *extra,
                       bool response, SHORT status, SHORT *pRet) {
        Packet *own = nullptr;
        if (params) {
            own = OwnPacket(params);
            if (!own) return Sent(-13, pRet);
        } else if (!response) {
            return Sent(-13, pRet);
        }
        ClientBytes ex;
        int s = ExtraBytes(extraSize, extra, &ex);
        HINETPACKET packet = nullptr;
        if (s == 1 && own)
            s = Y_InetCreatePacketFromParams(&packet, ex.Size(), ex.Data(), own->Count(), own->Params());
        if (own) own->Release();
        if (s != 1) return Sent(s, pRet);
        s = Each(
            [&](HINET c) {
                return response ? Y_InetSendRsp(c, command, uint32_t(id), packet, status)
                                : Y_InetSendCmd(c, command, uint32_t(id), packet);
            },
            response ? 1 : 2);
        if (packet) Y_InetFreePacket(packet);
        return Sent(s, pRet);
    }
    bool FillPacket(IYxInetPacket *itf, uint32_t count, const tagPARAMETER *params) {
        if (!count) return true;
        if (!params || FAILED(itf->put_ParamCount(LONG(count)))) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const tagPARAMETER &p = params[i];
            VARIANT v;
            VariantInit(&v);
            switch (p.uType) {
            case PARAM_TYPE_INT32: case PARAM_TYPE_LONG: v.vt = VT_I4, v.lVal = p.u.nValue; break;
            case PARAM_TYPE_UINT32: v.vt = VT_UI4, v.ulVal = p.u.uValue; break;
            case PARAM_TYPE_CHAR: v.vt = VT_I1, v.cVal = char(int8_t(p.u.nValue)); break;
            case PARAM_TYPE_UCHAR: v.vt = VT_UI1, v.bVal = uint8_t(p.u.uValue); break;
            case PARAM_TYPE_UINT16: v.vt = VT_UI2, v.uiVal = uint16_t(p.u.uValue); break;
            case PARAM_TYPE_INT16: v.vt = VT_I2, v.iVal = int16_t(p.u.nValue); break;
            case PARAM_TYPE_STRING: {
                const char *t = static_cast<const char *>(p.u.pValue);
                const std::string s = t ? std::string(t, strnlen(t, p.uLength)) : std::string();
                v.vt = VT_BSTR;
                v.bstrVal = yxctl::Wide(s.c_str(), s.size() + 1);
                break;
            }
            case PARAM_TYPE_USTRING:
                if (!MakeBytes(p.u.pValue, p.u.pValue ? p.uLength : 0, &v)) return false;
                break;
            default: continue;
            }
            itf->put_ParamValue(LONG(i), v);
            VariantClear(&v);
        }
        return true;
    }
    // The library's record moved into a block of the control's own (the
    // library's zeroed: the image is the control's now), known to the
    // hand-over table as a bare record.
    HGLOBAL TakeImage(void *buffer, uint32_t size) {
        if (!buffer || size < sizeof(struct_YORL_Bitmap)) return nullptr;
        HGLOBAL g = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
        void *p = g ? GlobalLock(g) : nullptr;
        if (!p) {
            if (g) GlobalFree(g);
            return nullptr;
        }
        std::memcpy(p, buffer, sizeof(struct_YORL_Bitmap));
        std::memset(buffer, 0, sizeof(struct_YORL_Bitmap));
        GlobalUnlock(g);
        YxHandOverRecord(g, YXHANDOVER_RECORD);
        return g;
    }
    static void FreeImage(HGLOBAL g) {
        YxHandOverForget(g);
        if (auto *b = static_cast<struct_YORL_Bitmap *>(GlobalLock(g))) {
            if (b->uFlags & 1) Y_FreeBitmap(b);
            GlobalUnlock(g);
        }
        GlobalFree(g);
    }
    void FireImage(HINET c, HGLOBAL g) {
        _DIYorlNetFire::InetReceiveBitmap(Events(), SHORT(c), LONG(uint32_t(reinterpret_cast<uintptr_t>(g))));
        FreeImage(g);
    }
    void FireError(HINET c, int message, int code) {
        _DIYorlNetFire::InetError(Events(), SHORT(c), SHORT(message), SHORT(code));
    }
    // A sound whose lengths leave its buffer fires no sound, only the error.
    void FireSound(HINET c, const void *buffer, uint32_t size) {
        SoundView s;
        if (!ReadSound(buffer, size, &s)) {
            FireError(c, ISOUND_RECEIVED, 20013);
            return;
        }
        if (!MakeBytes(s.extra, s.extraSize, &m_soundExtra)) return;
        if (!s.extraSize) VariantClear(&m_soundExtra);
        if (!MakeBytes(s.samples, s.recorded, &m_soundData)) {
            VariantClear(&m_soundExtra);
            return;
        }
        _DIYorlNetFire::InetReceiveSound(Events(), SHORT(c), SHORT(s.tag), SHORT(s.channels), LONG(s.rate),
                                         LONG(s.avg), SHORT(s.align), SHORT(s.bits), SHORT(s.extraSize), m_soundExtra,
                                         m_soundData, LONG(s.recorded));
        VariantClear(&m_soundExtra);
        VariantClear(&m_soundData);
    }
    void FireData(HINET c, int message, const void *buffer, uint32_t size) {
        VARIANT v;
        if (!MakeBytes(buffer, buffer ? size : 0, &v)) return;
        VariantCopy(&m_received, &v);
        _DIYorlNetFire::InetReceiveData(Events(), SHORT(c), v, LONG(size), SHORT(message - 8));
        VariantClear(&m_received);
        VariantClear(&v);
    }
    // ---- the freeze queue ----
    void Hold(HINET c, int message, int error, void *buffer, uint32_t size) {
        if (message > IUSER4_RECEIVED && error == 1) return;
        Queued q{c, message, 1, nullptr, {}, 0};
        if (error != 1) {
            q.error = std::abs(error - 20000);
        } else if (message == ICONNECT_REQUEST) {
            q.size = c;
        } else if (message >= IDATA_SENT && message <= IDATA_RECEIVING) {
            q.size = size;
        } else if (message == IIMAGE_RECEIVED) {
            q.record = TakeImage(buffer, size);
            if (!q.record) return;
        } else if (message == ISOUND_RECEIVED || message >= IUSER1_RECEIVED) {
            try {
                if (buffer && size) q.data.assign(static_cast<uint8_t *>(buffer), static_cast<uint8_t *>(buffer) + size);
            } catch (const std::bad_alloc &) {
                return;
            }
            q.size = size;
        } else if (message != ICONNECT && message != ICLOSE) {
            return;
        }
        try {
            m_queue.push_back(std::move(q));
        } catch (const std::bad_alloc &) {
            if (q.record) FreeImage(q.record);
        }
    }
    void Drop(Queued &q) {
        if (q.record) FreeImage(q.record);
        q.record = nullptr;
    }
    void ReplayOne() {
        if (m_queue.empty()) return;
        Queued q = std::move(m_queue.front());
        m_queue.pop_front();
        const SHORT c = SHORT(q.computer);
        if (q.error != 1) {
            FireError(q.computer, q.message, q.error);
        } else {
            switch (q.message) {
            case ICONNECT:
                if (Add(m_connect, q.computer, 13)) {
                    _DIYorlNetFire::InetConnected(Events(), c);
                    SetPacketCallbacks(q.computer);
                }
                break;
            case ICLOSE:
                _DIYorlNetFire::InetDisconnected(Events(), c);
                Remove(m_connect, q.computer, 13);
                Remove(m_send, q.computer, 0);
                break;
            case ICONNECT_REQUEST: _DIYorlNetFire::InetAccept(Events(), c); break;
            case IDATA_SENT: _DIYorlNetFire::InetDataSent(Events(), c, LONG(q.size)); break;
            case IDATA_SENDING: _DIYorlNetFire::InetSending(Events(), c, LONG(q.size)); break;
            case IDATA_START: _DIYorlNetFire::InetReceiveStart(Events(), c, LONG(q.size)); break;
            case IDATA_RECEIVING: _DIYorlNetFire::InetReceiving(Events(), c, LONG(q.size)); break;
            case IIMAGE_RECEIVED:
                FireImage(q.computer, q.record);
                q.record = nullptr;
                break;
            case ISOUND_RECEIVED: FireSound(q.computer, q.data.data(), uint32_t(q.data.size())); break;
            default: FireData(q.computer, q.message, q.data.data(), uint32_t(q.data.size())); break;
            }
        }
        Drop(q);
    }

    yxctl::MethodErrors m_errors;
    bool m_started = false;
    std::vector<HINET> m_send, m_connect;
    std::deque<Queued> m_queue;
    VARIANT m_received{}, m_soundExtra{}, m_soundData{};
};

HRESULT CreateControl(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<NetCtrl>(outer, iid, ppv); }
HRESULT CreatePacket(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<Packet>(outer, iid, ppv); }

const yxcom::ClassRow kControlRow = yxctl::FamilyAControl("YorlNet", u"Yorl Internet Control (12.1)",
                                                          u"YorlNet.YorlNetCtrl.121", u"YorlNet.YorlNetCtrl",
                                                          yxctl::kMiscInvisible);
const yxcom::ClassRow kPacketRow =
    yxctl::FamilyBItem("YxInetPacket", u"YxInetPacket Class", u"YxInetPacket.YxInetPacket.121",
                       u"YxInetPacket.YxInetPacket", u"Apartment", "VER_YXINETPACKET");

const yxcom::ServerClass kClasses[] = {{&kControlRow, &CLSID_YorlNet, CreateControl},
                                       {&kPacketRow, &CLSID_YxInetPacket, CreatePacket},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YorlNetLib, yxcom::Unregistration::TypeLibToo, &CLSID_YorlNet};

} // namespace

YXCOM_DEFINE_SERVER(kServer)

int InternetCallback(HINET hComputer, int nMessage, int nError, void *pBuffer, uint32_t uSize, void *pUser) {
    try {
        if (pUser) static_cast<NetCtrl *>(pUser)->OnNet(hComputer, nMessage, nError, pBuffer, uSize);
        return 1;
    } catch (...) {
        return 0;
    }
}
int InetCommandCallback(HINET hComputer, int nCommand, uint32_t uCommandId, int nError, uint32_t uParams,
                        tagPARAMETER *pParams, uint32_t uExtraSize, void *pExtra, void *pUser) {
    try {
        if (pUser)
            static_cast<NetCtrl *>(pUser)->OnPacket(hComputer, nCommand, uCommandId, nError, false, 0, uParams, pParams,
                                                    uExtraSize, pExtra);
        return 1;
    } catch (...) {
        return 0;
    }
}
int InetResponseCallback(HINET hComputer, int nCommand, uint32_t uCommandId, int nError, int nStatus,
                         uint32_t uParams, tagPARAMETER *pParams, uint32_t uExtraSize, void *pExtra, void *pUser) {
    try {
        if (pUser)
            static_cast<NetCtrl *>(pUser)->OnPacket(hComputer, nCommand, uCommandId, nError, true, nStatus, uParams,
                                                    pParams, uExtraSize, pExtra);
        return 1;
    } catch (...) {
        return 0;
    }
}
