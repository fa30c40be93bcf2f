// The engine's network callbacks, one exported function per situation, each
// firing the control's event of the same row. Texts reach the event as new
// BSTRs, data sets as tokens; both end with the event.
#include "dicomnet.h"

#include "export_guard.h"

using yxdicomnet::CYorlDICOMNet;
using Fire = _YorlDICOMNetEventsFire;

namespace {

// One callback's span: the control kept alive and marked busy, and the
// texts and data-set tokens handed to its event, released when it returns.
class Scope {
public:
    Scope(void *user, HDICOMNET net, HDICOMNET closed = nullptr) : c(static_cast<CYorlDICOMNet *>(user)) {
        yxdicomnet::EnterCallback(net, closed);
        c->AddRef();
    }
    ~Scope() {
        for (LONG t : m_sets) YxComPointerRevoke(t);
        for (BSTR b : m_texts) SysFreeString(b);
        c->Release();
        yxdicomnet::LeaveCallback();
    }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
    LONG Net(HDICOMNET n) const { return c->NetToken(n); }
    LONG Set(struct YDicomDS *ds) {
        if (!ds) return 0;
        const LONG t = YxComPointerToken(yxcom::kTokenDicomDataSet, ds);
        if (t) m_sets.push_back(t);
        return t;
    }
    BSTR Text(const char *s) {
        BSTR b = yxdicomnet::Wide(s);
        if (b) m_texts.push_back(b);
        return b;
    }
    YxComConnectionPoint &Sinks() const { return c->Sinks(); }
    CYorlDICOMNet *c;

private:
    std::vector<LONG> m_sets;
    std::vector<BSTR> m_texts;
};

SHORT S(unsigned v) { return static_cast<SHORT>(static_cast<uint16_t>(v)); }

} // namespace

// The engine's entries, under their own names (C calling convention, user data last).
YX_EXTERN_C {
YX_EXPORT void ConnectCallback(HDICOMNET, uint16_t, void *);
YX_EXPORT void AcceptCallback(HDICOMNET, uint16_t, void *);
YX_EXPORT void CloseCallback(HDICOMNET, uint16_t, HDICOMNET, void *);
YX_EXPORT void ReceiveCallback(HDICOMNET, uint16_t, uint8_t, const uint8_t *, uint32_t, void *);
YX_EXPORT void SendCallback(HDICOMNET, uint16_t, uint8_t, uint32_t, void *);
YX_EXPORT void AssociateRequestCallback(HDICOMNET, HDICOMASSOCIATE, void *);
YX_EXPORT void AssociateAcceptCallback(HDICOMNET, HDICOMASSOCIATE, void *);
YX_EXPORT void AssociateRejectCallback(HDICOMNET, uint8_t, uint8_t, uint8_t, void *);
YX_EXPORT void ReceiveDataCallback(HDICOMNET, uint8_t, struct YDicomDS *, struct YDicomDS *, void *);
YX_EXPORT void ReleaseRequestCallback(HDICOMNET, void *);
YX_EXPORT void ReleaseResponseCallback(HDICOMNET, void *);
YX_EXPORT void AbortCallback(HDICOMNET, uint8_t, uint8_t, void *);
YX_EXPORT void CStoreRequestCallback(HDICOMNET, uint8_t, uint16_t, const char *, const char *, uint16_t, const char *,
                                     uint16_t, struct YDicomDS *, void *);
YX_EXPORT void CStoreResponseCallback(HDICOMNET, uint8_t, uint16_t, const char *, const char *, uint16_t, void *);
YX_EXPORT void CFindRequestCallback(HDICOMNET, uint8_t, uint16_t, const char *, uint16_t, struct YDicomDS *, void *);
YX_EXPORT void CFindResponseCallback(HDICOMNET, uint8_t, uint16_t, const char *, uint16_t, struct YDicomDS *, void *);
YX_EXPORT void CGetRequestCallback(HDICOMNET, uint8_t, uint16_t, const char *, uint16_t, struct YDicomDS *, void *);
YX_EXPORT void CGetResponseCallback(HDICOMNET, uint8_t, uint16_t, const char *, uint16_t, uint16_t, uint16_t, uint16_t,
                                    uint16_t, struct YDicomDS *, void *);
YX_EXPORT void CMoveRequestCallback(HDICOMNET, uint8_t, uint16_t, const char *, uint16_t, const char *,
                                    struct YDicomDS *, void *);
YX_EXPORT void CMoveResponseCallback(HDICOMNET, uint8_t, uint16_t, const char *, uint16_t, uint16_t, uint16_t,
                                     uint16_t, uint16_t, struct YDicomDS *, void *);
YX_EXPORT void CCancelRequestCallback(HDICOMNET, uint8_t, uint16_t, void *);
YX_EXPORT void CEchoRequestCallback(HDICOMNET, uint8_t, uint16_t, const char *, void *);
YX_EXPORT void CEchoResponseCallback(HDICOMNET, uint8_t, uint16_t, const char *, uint16_t, void *);
YX_EXPORT void NReportRequestCallback(HDICOMNET, uint8_t, uint16_t, const char *, const char *, uint16_t,
                                      struct YDicomDS *, void *);
YX_EXPORT void NReportResponseCallback(HDICOMNET, uint8_t, uint16_t, const char *, const char *, uint16_t, uint16_t,
                                       struct YDicomDS *, void *);
YX_EXPORT void NGetRequestCallback(HDICOMNET, uint8_t, uint16_t, const char *, const char *, const uint32_t *,
                                   uint16_t, void *);
YX_EXPORT void NGetResponseCallback(HDICOMNET, uint8_t, uint16_t, const char *, const char *, uint16_t,
                                    struct YDicomDS *, void *);
YX_EXPORT void NSetRequestCallback(HDICOMNET, uint8_t, uint16_t, const char *, const char *, struct YDicomDS *, void *);
YX_EXPORT void NSetResponseCallback(HDICOMNET, uint8_t, uint16_t, const char *, const char *, uint16_t,
                                    struct YDicomDS *, void *);
YX_EXPORT void NActionRequestCallback(HDICOMNET, uint8_t, uint16_t, const char *, const char *, uint16_t,
                                      struct YDicomDS *, void *);
YX_EXPORT void NActionResponseCallback(HDICOMNET, uint8_t, uint16_t, const char *, const char *, uint16_t, uint16_t,
                                       struct YDicomDS *, void *);
YX_EXPORT void NCreateRequestCallback(HDICOMNET, uint8_t, uint16_t, const char *, const char *, struct YDicomDS *,
                                      void *);
YX_EXPORT void NCreateResponseCallback(HDICOMNET, uint8_t, uint16_t, const char *, const char *, uint16_t,
                                       struct YDicomDS *, void *);
YX_EXPORT void NDeleteRequestCallback(HDICOMNET, uint8_t, uint16_t, const char *, const char *, void *);
YX_EXPORT void NDeleteResponseCallback(HDICOMNET, uint8_t, uint16_t, const char *, const char *, uint16_t, void *);
YX_EXPORT void UnknownCallback(HDICOMNET, uint8_t, struct YDicomDS *, struct YDicomDS *, void *);
}

namespace yxdicomnet {

void FillCallbacks(DICOMNETCALLBACK *t, bool accepted, void *user) {
    *t = DICOMNETCALLBACK{};
    if (!accepted) {
        t->pfnConnect = ConnectCallback;
        t->pfnAccept = AcceptCallback;
    }
    t->pfnClose = CloseCallback;
    t->pfnReceive = ReceiveCallback;
    t->pfnSend = SendCallback;
    t->pfnReceiveAssociateRequest = AssociateRequestCallback;
    t->pfnReceiveAssociateAccept = AssociateAcceptCallback;
    t->pfnReceiveAssociateReject = AssociateRejectCallback;
    t->pfnReceiveData = ReceiveDataCallback;
    t->pfnReceiveReleaseRequest = ReleaseRequestCallback;
    t->pfnReceiveReleaseResponse = ReleaseResponseCallback;
    t->pfnReceiveAbort = AbortCallback;
    t->pfnReceiveCStoreRequest = CStoreRequestCallback;
    t->pfnReceiveCStoreResponse = CStoreResponseCallback;
    t->pfnReceiveCFindRequest = CFindRequestCallback;
    t->pfnReceiveCFindResponse = CFindResponseCallback;
    t->pfnReceiveCGetRequest = CGetRequestCallback;
    t->pfnReceiveCGetResponse = CGetResponseCallback;
    t->pfnReceiveCMoveRequest = CMoveRequestCallback;
    t->pfnReceiveCMoveResponse = CMoveResponseCallback;
    t->pfnReceiveCCancelRequest = CCancelRequestCallback;
    t->pfnReceiveCEchoRequest = CEchoRequestCallback;
    t->pfnReceiveCEchoResponse = CEchoResponseCallback;
    t->pfnReceiveNReportRequest = NReportRequestCallback;
    t->pfnReceiveNReportResponse = NReportResponseCallback;
    t->pfnReceiveNGetRequest = NGetRequestCallback;
    t->pfnReceiveNGetResponse = NGetResponseCallback;
    t->pfnReceiveNSetRequest = NSetRequestCallback;
    t->pfnReceiveNSetResponse = NSetResponseCallback;
    t->pfnReceiveNActionRequest = NActionRequestCallback;
    t->pfnReceiveNActionResponse = NActionResponseCallback;
    t->pfnReceiveNCreateRequest = NCreateRequestCallback;
    t->pfnReceiveNCreateResponse = NCreateResponseCallback;
    t->pfnReceiveNDeleteRequest = NDeleteRequestCallback;
    t->pfnReceiveNDeleteResponse = NDeleteResponseCallback;
    t->pfnReceiveUnknown = UnknownCallback;
    t->pUserData = user;
}

} // namespace yxdicomnet

// ---- connections and PDUs ----------------------------------------------------------------

void ConnectCallback(HDICOMNET net, uint16_t status, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetConnect(s.Sinks(), s.Net(net), S(status));
} YX_CATCH()

void AcceptCallback(HDICOMNET net, uint16_t status, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetAccept(s.Sinks(), S(status));
} YX_CATCH()

void CloseCallback(HDICOMNET net, uint16_t status, HDICOMNET closed, void *user) try {
    if (!user) return;
    Scope s(user, net, closed);
    s.c->Closed(net, status, closed);
} YX_CATCH()

void ReceiveCallback(HDICOMNET net, uint16_t status, uint8_t type, const uint8_t *data, uint32_t size,
                     void *user) try {
    if (!user) return;
    Scope s(user, net);
    VARIANT v;
    if (!yxdicomnet::MakeByteArray(data, data ? size : 0, &v)) return; // no memory: no event
    Fire::NetReceive(s.Sinks(), s.Net(net), S(status), S(type), v, static_cast<LONG>(size));
    VariantClear(&v);
} YX_CATCH()

void SendCallback(HDICOMNET net, uint16_t status, uint8_t type, uint32_t bytes, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetSend(s.Sinks(), s.Net(net), S(status), S(type), static_cast<LONG>(bytes));
} YX_CATCH()

void AssociateRequestCallback(HDICOMNET net, HDICOMASSOCIATE a, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveAssociateRequest(s.Sinks(), s.Net(net), s.c->AssociationToken(net, a));
} YX_CATCH()

void AssociateAcceptCallback(HDICOMNET net, HDICOMASSOCIATE a, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveAssociateAccept(s.Sinks(), s.Net(net), s.c->AssociationToken(net, a));
} YX_CATCH()

void AssociateRejectCallback(HDICOMNET net, uint8_t result, uint8_t source, uint8_t reason, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveAssociateReject(s.Sinks(), s.Net(net), S(result), S(source), S(reason));
} YX_CATCH()

void ReceiveDataCallback(HDICOMNET net, uint8_t id, struct YDicomDS *cs, struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveData(s.Sinks(), s.Net(net), S(id), s.Set(cs), s.Set(ds));
} YX_CATCH()

void ReleaseRequestCallback(HDICOMNET net, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveReleaseRequest(s.Sinks(), s.Net(net));
} YX_CATCH()

void ReleaseResponseCallback(HDICOMNET net, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveReleaseResponse(s.Sinks(), s.Net(net));
} YX_CATCH()

void AbortCallback(HDICOMNET net, uint8_t source, uint8_t reason, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveAbort(s.Sinks(), s.Net(net), S(source), S(reason));
} YX_CATCH()

// ---- C-services --------------------------------------------------------------------------

void CStoreRequestCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, const char *inst,
                           uint16_t priority, const char *moveAE, uint16_t moveMsg, struct YDicomDS *ds,
                           void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveCStoreRequest(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), s.Text(inst), S(priority),
                                  s.Text(moveAE), S(moveMsg), s.Set(ds));
} YX_CATCH()

void CStoreResponseCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, const char *inst,
                            uint16_t status, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveCStoreResponse(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), s.Text(inst), S(status));
} YX_CATCH()

void CFindRequestCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, uint16_t priority,
                          struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveCFindRequest(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), S(priority), s.Set(ds));
} YX_CATCH()

void CFindResponseCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, uint16_t status,
                           struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveCFindResponse(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), S(status), s.Set(ds));
} YX_CATCH()

void CGetRequestCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, uint16_t priority,
                         struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveCGetRequest(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), S(priority), s.Set(ds));
} YX_CATCH()

void CGetResponseCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, uint16_t status,
                          uint16_t remaining, uint16_t completed, uint16_t failed, uint16_t warning,
                          struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveCGetResponse(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), S(status), S(remaining),
                                 S(completed), S(failed), S(warning), s.Set(ds));
} YX_CATCH()

void CMoveRequestCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, uint16_t priority,
                          const char *moveAE, struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveCMoveRequest(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), S(priority), s.Text(moveAE),
                                 s.Set(ds));
} YX_CATCH()

void CMoveResponseCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, uint16_t status,
                           uint16_t remaining, uint16_t completed, uint16_t failed, uint16_t warning,
                           struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveCMoveResponse(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), S(status), S(remaining),
                                  S(completed), S(failed), S(warning), s.Set(ds));
} YX_CATCH()

void CCancelRequestCallback(HDICOMNET net, uint8_t id, uint16_t msg, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveCCancelRequest(s.Sinks(), s.Net(net), S(id), S(msg));
} YX_CATCH()

void CEchoRequestCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveCEchoRequest(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls));
} YX_CATCH()

void CEchoResponseCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, uint16_t status,
                           void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveCEchoResponse(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), S(status));
} YX_CATCH()

// ---- N-services --------------------------------------------------------------------------

void NReportRequestCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, const char *inst,
                            uint16_t event, struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveNReportRequest(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), s.Text(inst), S(event),
                                   s.Set(ds));
} YX_CATCH()

void NReportResponseCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, const char *inst,
                             uint16_t status, uint16_t event, struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveNReportResponse(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), s.Text(inst), S(status),
                                    S(event), s.Set(ds));
} YX_CATCH()

void NGetRequestCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, const char *inst,
                         const uint32_t *tags, uint16_t count, void *user) try {
    if (!user) return;
    Scope s(user, net);
    s.c->TakeAttributes(tags, count);
    Fire::NetReceiveNGetRequest(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), s.Text(inst));
} YX_CATCH()

void NGetResponseCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, const char *inst,
                          uint16_t status, struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveNGetResponse(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), s.Text(inst), S(status),
                                 s.Set(ds));
} YX_CATCH()

void NSetRequestCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, const char *inst,
                         struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveNSetRequest(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), s.Text(inst), s.Set(ds));
} YX_CATCH()

void NSetResponseCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, const char *inst,
                          uint16_t status, struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveNSetResponse(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), s.Text(inst), S(status),
                                 s.Set(ds));
} YX_CATCH()

void NActionRequestCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, const char *inst,
                            uint16_t action, struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveNActionRequest(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), s.Text(inst), S(action),
                                   s.Set(ds));
} YX_CATCH()

void NActionResponseCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, const char *inst,
                             uint16_t status, uint16_t action, struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveNActionResponse(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), s.Text(inst), S(status),
                                    S(action), s.Set(ds));
} YX_CATCH()

void NCreateRequestCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, const char *inst,
                            struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveNCreateRequest(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), s.Text(inst), s.Set(ds));
} YX_CATCH()

void NCreateResponseCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, const char *inst,
                             uint16_t status, struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveNCreateResponse(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), s.Text(inst), S(status),
                                    s.Set(ds));
} YX_CATCH()

void NDeleteRequestCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, const char *inst,
                            void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveNDeleteRequest(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), s.Text(inst));
} YX_CATCH()

void NDeleteResponseCallback(HDICOMNET net, uint8_t id, uint16_t msg, const char *cls, const char *inst,
                             uint16_t status, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveNDeleteResponse(s.Sinks(), s.Net(net), S(id), S(msg), s.Text(cls), s.Text(inst), S(status));
} YX_CATCH()

void UnknownCallback(HDICOMNET net, uint8_t id, struct YDicomDS *cs, struct YDicomDS *ds, void *user) try {
    if (!user) return;
    Scope s(user, net);
    Fire::NetReceiveUnknown(s.Sinks(), s.Net(net), S(id), s.Set(cs), s.Set(ds));
} YX_CATCH()
