// The DICOM network control's core: construction and destruction, the shared
// rules, the process-wide start-up, the control's network object and the
// connections it accepts, their queries, persistence and browsing.
#include "dicomnet.h"

#include "convert.h"

#include <cstring>

namespace yxdicomnet {

const yxctl::ControlClass kControlClass{&CLSID_YorlDICOMNet, &IID_IYorlDICOMNet};

namespace {

const YxComControl::Info kInfo = {&CLSID_YorlDICOMNet, &YxComCoClass_YorlDICOMNet, &IID_IYorlDICOMNet,
                                  &DIID__YorlDICOMNetEvents, u"YorlDICOMNet.YorlDICOMNetCtrl.121",
                                  yxctl::kMiscInvisible, 32, 32};

// the persisted properties, in the order they are written
const yxctl::MapEntry kPropertyMap[] = {
    {u"EnableMethodErrors", 1, VT_BOOL},
    {u"NetworkTempPath", 67, VT_BSTR},
};

// The network layer is started once for the process; its result stays.
// Connections given up inside callbacks wait here until none runs.
struct Process {
    bool tried = false;
    uint16_t code = 0;
    int depth = 0;
    std::vector<HDICOMNET> spent;
    ~Process() {
        depth = 0;
        FreeSpentNets();
        if (tried && code == 0) Y_DicomShutDown();
    }
};
Process g_startUp;

} // namespace

Ansi::Ansi(BSTR b) : s(b ? YxComAnsi(b, SysStringLen(b)) : std::string()) {}

BSTR Wide(const char *s) { return yxcom::AnsiBstr(s); }

void EnterCallback(HDICOMNET busy, HDICOMNET alsoBusy) {
    FreeSpentNets(busy, alsoBusy);
    ++g_startUp.depth;
}

void LeaveCallback() { --g_startUp.depth; }

void FreeNet(HDICOMNET net) {
    if (g_startUp.depth > 0) {
        const DICOMNETCALLBACK silent{};
        Y_DicomSetCallback(net, &silent);
        g_startUp.spent.push_back(net);
    } else {
        Y_DicomFreeNet(net);
    }
}

void FreeSpentNets(HDICOMNET busy, HDICOMNET alsoBusy) {
    if (g_startUp.depth > 0 || g_startUp.spent.empty()) return;
    std::vector<HDICOMNET> keep, spent;
    spent.swap(g_startUp.spent);
    for (HDICOMNET n : spent)
        if (n == busy || n == alsoBusy)
            keep.push_back(n);
        else
            Y_DicomFreeNet(n);
    g_startUp.spent.swap(keep);
}

// ---- construction ------------------------------------------------------------------

CYorlDICOMNet::CYorlDICOMNet(IUnknown *outer) : YxComControl(outer, kInfo) {
    FillCallbacks(&m_table, false, this);
    FillCallbacks(&m_acceptedTable, true, this);
    SetDirty(false);
}

CYorlDICOMNet::~CYorlDICOMNet() {
    // nothing may call back into a control that is going
    const DICOMNETCALLBACK silent{};
    for (auto it = m_conns.rbegin(); it != m_conns.rend(); ++it) {
        Y_DicomSetCallback((*it)->net, &silent);
        for (auto &a : (*it)->associations) YxComPointerRevoke(a.second);
        YxComPointerRevoke((*it)->token);
        FreeNet((*it)->net);
    }
    m_conns.clear();
    if (m_associationToken) YxComPointerRevoke(m_associationToken);
    if (m_association) Y_DicomFreeAssociate(m_association);
}

void *CYorlDICOMNet::QueryItf(const IID &iid) {
    if (iid == IID_IDispatch || iid == IID_IYorlDICOMNet) return static_cast<IYorlDICOMNet *>(this);
    return ControlQueryItf(iid);
}

HRESULT CreateControl(IUnknown *outer, const IID &iid, void **ppv) {
    return YxComCreate<CYorlDICOMNet>(outer, iid, ppv);
}

// ---- the shared rules ------------------------------------------------------------------

HRESULT CYorlDICOMNet::Engine(int code, SHORT *pRet, bool force) {
    SHORT ignored = 0;
    const yxcom::MethodErrorSource src{m_enableErrors, &CLSID_YorlDICOMNet, &IID_IYorlDICOMNet};
    return yxcom::ReturnDicomError(src, yxcom::DicomForm::Network, code, pRet ? pRet : &ignored, force);
}

HRESULT CYorlDICOMNet::Status(int status, SHORT *pRet, bool force) {
    SHORT ignored = 0;
    const yxcom::MethodErrorSource src{m_enableErrors, &CLSID_YorlDICOMNet, &IID_IYorlDICOMNet};
    return yxcom::ReturnMethodError(src, status, pRet ? pRet : &ignored, force);
}

HRESULT CYorlDICOMNet::Unbuilt(bool, SHORT *code) { return Status(-16, code); }

HRESULT CYorlDICOMNet::InterfaceSupportsErrorInfo(const IID &iid) {
    return iid == IID_IYorlDICOMNet ? S_OK : S_FALSE;
}

HRESULT CYorlDICOMNet::get_EnableMethodErrors(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = m_enableErrors;
    return S_OK;
}

HRESULT CYorlDICOMNet::put_EnableMethodErrors(VARIANT_BOOL v) {
    m_enableErrors = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    PropertyChanged(1);
    return S_OK;
}

// ---- tokens ----------------------------------------------------------------------------

Conn *CYorlDICOMNet::ConnOf(LONG token) {
    if (!token) return nullptr;
    void *p = YxComPointerLookup(yxcom::kTokenDicomConnection, token);
    if (!p) return nullptr;
    for (auto &c : m_conns)
        if (c->token == token && c->net == p) return c.get();
    return nullptr;
}

HDICOMNET CYorlDICOMNet::NetOf(LONG token) {
    Conn *c = ConnOf(token);
    return c ? c->net : nullptr;
}

HDICOMASSOCIATE CYorlDICOMNet::AssociationOf(LONG token) {
    if (!token) return nullptr;
    void *p = YxComPointerLookup(yxcom::kTokenDicomAssociation, token);
    if (!p) return nullptr;
    if (token == m_associationToken && p == m_association) return m_association;
    for (auto &c : m_conns)
        for (auto &a : c->associations)
            if (a.second == token && a.first == p) return a.first;
    return nullptr;
}

bool CYorlDICOMNet::DataSetOf(LONG token, struct YDicomDS **out) {
    *out = nullptr;
    if (!token) return true;
    *out = static_cast<struct YDicomDS *>(YxComPointerLookup(yxcom::kTokenDicomDataSet, token));
    return *out != nullptr;
}

LONG CYorlDICOMNet::NetToken(HDICOMNET net) const {
    if (!net) return 0;
    for (auto &c : m_conns)
        if (c->net == net) return c->token;
    return 0;
}

LONG CYorlDICOMNet::AssociationToken(HDICOMNET net, HDICOMASSOCIATE a) {
    if (!a) return 0;
    if (a == m_association) return m_associationToken;
    for (auto &c : m_conns) {
        if (c->net != net) continue;
        for (auto &k : c->associations)
            if (k.first == a) return k.second;
        const LONG t = YxComPointerToken(yxcom::kTokenDicomAssociation, a);
        if (t) c->associations.emplace_back(a, t);
        return t;
    }
    return 0;
}

// ---- the network object and connections ------------------------------------------------

HDICOMNET CYorlDICOMNet::MakeNet(bool accepted) {
    const std::string folder = YxComAnsi(m_tempPath.c_str(), m_tempPath.size());
    HDICOMNET net = Y_DicomCreateNet(folder.empty() ? nullptr : folder.c_str());
    if (!net) return nullptr;
    Y_DicomSetCallback(net, accepted ? &m_acceptedTable : &m_table);
    auto c = std::make_unique<Conn>();
    c->net = net;
    c->own = !accepted;
    c->token = YxComPointerToken(yxcom::kTokenDicomConnection, net);
    if (accepted)
        m_conns.push_back(std::move(c));
    else
        m_conns.insert(m_conns.begin(), std::move(c));
    return net;
}

// Revokes the connection's tokens and frees it (later, when a callback of
// the engine is running).
void CYorlDICOMNet::Free(Conn *c) {
    for (auto &a : c->associations) YxComPointerRevoke(a.second);
    YxComPointerRevoke(c->token);
    HDICOMNET net = c->net;
    for (auto it = m_conns.begin(); it != m_conns.end(); ++it)
        if (it->get() == c) {
            m_conns.erase(it);
            break;
        }
    FreeNet(net);
}

HRESULT CYorlDICOMNet::StartUp(SHORT *pRet) {
    FreeSpentNets();
    if (!m_conns.empty() && m_conns.front()->own) return S_OK;
    if (!g_startUp.tried) {
        g_startUp.tried = true;
        g_startUp.code = Y_DicomStartUp();
    }
    if (g_startUp.code) return Engine(g_startUp.code, pRet);
    if (!MakeNet(false)) return Engine(DICOM_ERROR_MEMORY, pRet);
    return S_OK;
}

HRESULT CYorlDICOMNet::ShutDown() {
    FreeSpentNets();
    if (m_conns.empty() || !m_conns.front()->own) return S_OK;
    Conn *c = m_conns.front().get();
    if (Y_DicomIsConnected(c->net)) Y_DicomClose(c->net);
    Free(c);
    return S_OK;
}

HRESULT CYorlDICOMNet::get_NetworkTempPath(BSTR *p) {
    if (!p) return E_POINTER;
    *p = SysAllocStringLen(m_tempPath.data(), static_cast<UINT>(m_tempPath.size()));
    return *p ? S_OK : E_OUTOFMEMORY;
}

HRESULT CYorlDICOMNet::put_NetworkTempPath(BSTR v) {
    m_tempPath.assign(v ? v : u"", v ? SysStringLen(v) : 0);
    if (!m_conns.empty() && m_conns.front()->own) return Engine(DICOM_ERROR_PARAMETER, nullptr);
    SetModified();
    PropertyChanged(67);
    return S_OK;
}

HRESULT CYorlDICOMNet::get_hNet(LONG *p) {
    if (!p) return E_POINTER;
    *p = !m_conns.empty() && m_conns.front()->own ? m_conns.front()->token : 0;
    return S_OK;
}

HRESULT CYorlDICOMNet::Connect(BSTR host, LONG hostPort, BSTR peer, LONG peerPort, SHORT *pRet) {
    LONG own = 0;
    get_hNet(&own);
    if (!own) return Engine(DICOM_ERROR_NET_NOT_INITIALISED, pRet);
    const Ansi h(host), p(peer);
    return Engine(Y_DicomConnect(m_conns.front()->net, h.p(), static_cast<int>(hostPort), p.p(),
                                 static_cast<int>(peerPort)),
                  pRet);
}

HRESULT CYorlDICOMNet::Listen(BSTR host, LONG port, LONG peers, SHORT *pRet) {
    LONG own = 0;
    get_hNet(&own);
    if (!own) return Engine(DICOM_ERROR_NET_NOT_INITIALISED, pRet);
    const Ansi h(host);
    return Engine(Y_DicomListen(m_conns.front()->net, h.p(), static_cast<int>(port), static_cast<int>(peers)), pRet);
}

HRESULT CYorlDICOMNet::Accept(SHORT *pRet) {
    FreeSpentNets();
    LONG own = 0;
    get_hNet(&own);
    if (!own) return Engine(DICOM_ERROR_NET_NOT_INITIALISED, pRet);
    HDICOMNET server = m_conns.front()->net;
    HDICOMNET client = MakeNet(true);
    if (!client) return Engine(DICOM_ERROR_PARAMETER, pRet);
    const uint16_t code = Y_DicomAccept(server, client);
    if (code) Free(ConnOf(NetToken(client)));
    return Engine(code, pRet);
}

HRESULT CYorlDICOMNet::Close(LONG hNet) {
    FreeSpentNets();
    Conn *c = ConnOf(hNet);
    if (!c) return S_OK;
    Y_DicomClose(c->net);
    if (!c->own) Free(c);
    return S_OK;
}

void CYorlDICOMNet::Closed(HDICOMNET owner, uint16_t status, HDICOMNET closed) {
    const LONG ownerToken = NetToken(owner);
    const LONG peerToken = closed == owner ? ownerToken : NetToken(closed);
    // a client the script closed already has no token left to name
    if (ownerToken && (closed == owner || peerToken))
        _YorlDICOMNetEventsFire::NetClose(Sinks(), ownerToken, static_cast<SHORT>(status), peerToken);
    if (closed != owner)
        if (Conn *c = ConnOf(NetToken(closed)); c && !c->own) Free(c);
}

HRESULT CYorlDICOMNet::NetBool(LONG hNet, VARIANT_BOOL *pRet, int (*test)(HDICOMNET)) {
    HDICOMNET net = NetOf(hNet);
    if (!net) return Engine(DICOM_ERROR_PARAMETER, nullptr);
    if (!pRet) return E_POINTER;
    *pRet = test(net) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CYorlDICOMNet::IsActivated(LONG hNet, VARIANT_BOOL *pRet) { return NetBool(hNet, pRet, Y_DicomIsActivated); }
HRESULT CYorlDICOMNet::IsConnected(LONG hNet, VARIANT_BOOL *pRet) { return NetBool(hNet, pRet, Y_DicomIsConnected); }
HRESULT CYorlDICOMNet::IsAssociated(LONG hNet, VARIANT_BOOL *pRet) {
    return NetBool(hNet, pRet, Y_DicomIsAssociated);
}

HRESULT CYorlDICOMNet::GetSendQueueSize(LONG hNet, LONG *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    if (!hNet) return S_OK;
    HDICOMNET net = NetOf(hNet);
    if (!net) return Engine(DICOM_ERROR_PARAMETER, nullptr);
    *pRet = static_cast<LONG>(Y_DicomGetQueueSend(net));
    return S_OK;
}

HRESULT CYorlDICOMNet::GetServer(LONG hNet, LONG *phHost) {
    if (!phHost) return E_POINTER;
    *phHost = 0;
    HDICOMNET net = NetOf(hNet);
    if (!net) return Engine(DICOM_ERROR_PARAMETER, nullptr);
    *phHost = NetToken(Y_DicomGetServer(net));
    return S_OK;
}

HRESULT CYorlDICOMNet::GetClientCount(LONG hNet, LONG *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    if (!hNet) return S_OK;
    HDICOMNET net = NetOf(hNet);
    if (!net) return Engine(DICOM_ERROR_PARAMETER, nullptr);
    *pRet = static_cast<LONG>(Y_DicomGetClientCount(net));
    return S_OK;
}

HRESULT CYorlDICOMNet::GetClient(LONG hNet, LONG lIndex, LONG *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    if (!hNet) return S_OK;
    HDICOMNET net = NetOf(hNet);
    if (!net) return Engine(DICOM_ERROR_PARAMETER, nullptr);
    if (lIndex >= 0) *pRet = NetToken(Y_DicomGetClient(net, static_cast<uint32_t>(lIndex)));
    return S_OK;
}

HRESULT CYorlDICOMNet::Address(LONG hNet, bool peer, BSTR *text, LONG *port) {
    if (!hNet && text) return S_FALSE;
    HDICOMNET net = NetOf(hNet);
    if (!net) return Engine(DICOM_ERROR_PARAMETER, nullptr);
    char address[20] = {};
    uint16_t p = 0;
    const uint16_t code = peer ? Y_DicomGetPeerInfo(net, address, &p) : Y_DicomGetHostInfo(net, address, &p);
    if (code) return Engine(code, nullptr);
    address[sizeof address - 1] = 0;
    if (port) *port = p;
    if (text) {
        *text = Wide(address);
        if (!*text) return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CYorlDICOMNet::GetHostAddress(LONG hNet, BSTR *pRet) {
    if (!pRet) return E_POINTER;
    return Address(hNet, false, pRet, nullptr);
}
HRESULT CYorlDICOMNet::GetHostPort(LONG hNet, LONG *pRet) {
    if (!pRet) return E_POINTER;
    return Address(hNet, false, nullptr, pRet);
}
HRESULT CYorlDICOMNet::GetPeerAddress(LONG hNet, BSTR *pRet) {
    if (!pRet) return E_POINTER;
    return Address(hNet, true, pRet, nullptr);
}
HRESULT CYorlDICOMNet::GetPeerPort(LONG hNet, LONG *pRet) {
    if (!pRet) return E_POINTER;
    return Address(hNet, true, nullptr, pRet);
}

HRESULT CYorlDICOMNet::GetAssociate(LONG hNet, LONG *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    if (!hNet) return S_OK;
    HDICOMNET net = NetOf(hNet);
    if (!net) return Engine(DICOM_ERROR_PARAMETER, nullptr);
    *pRet = AssociationToken(net, Y_DicomGetAssociate(net));
    return S_OK;
}

HRESULT CYorlDICOMNet::ArraySize(VARIANT *pvMem, LONG *pRet) {
    if (!pRet) return E_POINTER;
    const ByteData d(pvMem);
    *pRet = d.ok() ? static_cast<LONG>(d.size()) : 0;
    return S_OK;
}

// ---- persistence, drawing and browsing ------------------------------------------------

void CYorlDICOMNet::DoPropExchange(YxPropExchange &px) {
    yxctl::ExchangeMap(static_cast<IYorlDICOMNet *>(this), kPropertyMap, px);
}

// The design-time frame: a black rectangle with the control's icon, two
// stations and the line between them.
void CYorlDICOMNet::OnDraw(HDC hdc, const RECT &bounds, const RECT &) {
    HGDIOBJ pen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Rectangle(hdc, bounds.left, bounds.top, bounds.right, bounds.bottom);
    HBRUSH b = CreateSolidBrush(RGB(0, 64, 128));
    const RECT a{bounds.left + 2, bounds.top + 4, bounds.left + 8, bounds.top + 10};
    const RECT c{bounds.left + 18, bounds.top + 4, bounds.left + 24, bounds.top + 10};
    FillRect(hdc, &a, b);
    FillRect(hdc, &c, b);
    MoveToEx(hdc, bounds.left + 8, bounds.top + 7, nullptr);
    LineTo(hdc, bounds.left + 18, bounds.top + 7);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    SelectObject(hdc, pen);
}

HRESULT CYorlDICOMNet::GetDisplayString(DISPID id, BSTR *p) {
    if (!p) return E_POINTER;
    *p = nullptr;
    if (id != 1) return S_FALSE;
    *p = SysAllocString(yxctl::BoolText(m_enableErrors));
    return *p ? S_OK : E_OUTOFMEMORY;
}

bool CYorlDICOMNet::OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *list) {
    if (id != 1) return false;
    list->push_back({u"False", 0});
    list->push_back({u"True", 1});
    return true;
}

HRESULT CYorlDICOMNet::GetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) {
    if (!out) return E_POINTER;
    if (id != 1 || cookie > 1) return S_FALSE;
    VariantInit(out);
    out->vt = VT_I4;
    out->lVal = static_cast<LONG>(cookie);
    return S_OK;
}

HRESULT CYorlDICOMNet::MapPropertyToPage(DISPID id, CLSID *p) {
    if (!p) return E_POINTER;
    if (id == 1 || id == 67) return E_INVALIDARG;
    return YxComControl::MapPropertyToPage(id, p);
}

} // namespace yxdicomnet
