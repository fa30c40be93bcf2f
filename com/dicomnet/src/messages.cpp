// The message services: association, release and abort PDUs, raw P-DATA,
// the C- and N-service requests and responses, and the request-attribute
// list of N-GET.
#include "dicomnet.h"

#include <new>

namespace yxdicomnet {

// The connection (and a data set) a send member names: a zero or dead
// connection, or a data set that is no live token, is status 9.
#define YX_SEND_NET()                                                                                                  \
    HDICOMNET net = NetOf(hNet);                                                                                       \
    if (!net) return Engine(DICOM_ERROR_PARAMETER, pRet)
// Token 0 is let through as "no data set": var then stays null and goes to the engine that way.
// The macro declares a variable and can return from the member, so it has to stand as a statement
// of its own in the member's body, where pRet is in scope.
#define YX_SEND_DS(var, token)                                                                                         \
    struct YDicomDS *var = nullptr;                                                                                    \
    if (!DataSetOf(token, &var)) return Engine(DICOM_ERROR_PARAMETER, pRet)

// The PDU comes from m_association, the control's own association, and not from one named by an
// argument. The caller therefore fills it first: CreateAssociate, the presentation contexts
// through hPDU, then this call.
HRESULT CYorlDICOMNet::SendAssociateRequest(LONG hNet, SHORT *pRet) {
    YX_SEND_NET();
    return Engine(Y_DicomSendAssociateRequest(net, m_association), pRet);
}

// Sends the same m_association as the request does, so a provider has to build its answer with
// CreateAssociate before this call. The association received from the peer is a different object
// and is not sent back by itself.
HRESULT CYorlDICOMNet::SendAssociateAccept(LONG hNet, SHORT *pRet) {
    YX_SEND_NET();
    return Engine(Y_DicomSendAssociateAccept(net, m_association), pRet);
}

// Result, source and reason go to the engine as they come. The connection is the one thing tested
// here, and m_association takes no part.
HRESULT CYorlDICOMNet::SendAssociateReject(LONG hNet, SHORT nResult, SHORT nSource, SHORT nReason, SHORT *pRet) {
    YX_SEND_NET();
    return Engine(Y_DicomSendAssociateReject(net, nResult, nSource, nReason), pRet);
}

// Sends a command set and a data set the caller has prepared, without building either. The command
// token is tested before the data token, and hDS may be 0 for a command that carries no data.
HRESULT CYorlDICOMNet::SendData(LONG hNet, SHORT nID, LONG hCS, LONG hDS, SHORT *pRet) {
    YX_SEND_NET();
    YX_SEND_DS(cs, hCS);
    YX_SEND_DS(ds, hDS);
    // The mask keeps the low byte of a signed SHORT, so a context identifier stays within 0 to
    // 255: 0x0103 goes out as 3 and -1 as 255. The service members below apply the same mask.
    return Engine(Y_DicomSendData(net, nID & 0xFF, cs, ds), pRet);
}

HRESULT CYorlDICOMNet::SendReleaseRequest(LONG hNet, SHORT *pRet) {
    YX_SEND_NET();
    return Engine(Y_DicomSendReleaseRequest(net), pRet);
}

HRESULT CYorlDICOMNet::SendReleaseResponse(LONG hNet, SHORT *pRet) {
    YX_SEND_NET();
    return Engine(Y_DicomSendReleaseResponse(net), pRet);
}

HRESULT CYorlDICOMNet::SendAbort(LONG hNet, SHORT nSource, SHORT nReason, SHORT *pRet) {
    YX_SEND_NET();
    return Engine(Y_DicomSendAbort(net, nSource, nReason), pRet);
}

// ---- the request attributes ----------------------------------------------------------

HRESULT CYorlDICOMNet::get_RequestAttributes(LONG lIndex, LONG *p) {
    // The bounds test comes before the null test, so a bad index reports status 9 even with a null
    // p. The third argument of Engine raises the error although EnableMethodErrors is off, and
    // pRet is null because a property has none.
    if (!m_hasAttributes || lIndex < 0 || static_cast<size_t>(lIndex) >= m_attributes.size())
        return Engine(DICOM_ERROR_PARAMETER, nullptr, true);
    if (!p) return E_POINTER;
    *p = static_cast<LONG>(m_attributes[static_cast<size_t>(lIndex)]);
    return S_OK;
}

HRESULT CYorlDICOMNet::put_RequestAttributes(LONG lIndex, LONG v) {
    if (!m_hasAttributes || lIndex < 0 || static_cast<size_t>(lIndex) >= m_attributes.size())
        return Engine(DICOM_ERROR_PARAMETER, nullptr, true);
    // Tags above 0x7FFFFFFF arrive as negative LONGs and keep their bits through the cast: -73728
    // is stored as 0xFFFEE000, and the getter hands -73728 back.
    m_attributes[static_cast<size_t>(lIndex)] = static_cast<uint32_t>(v);
    return S_OK;
}

HRESULT CYorlDICOMNet::get_RequestAttributeCount(LONG *p) {
    if (!p) return E_POINTER;
    *p = m_hasAttributes ? static_cast<LONG>(m_attributes.size()) : 0;
    return S_OK;
}

HRESULT CYorlDICOMNet::put_RequestAttributeCount(LONG n) {
    // A count of zero or below succeeds and leaves the list and its tags as they were, so it is no
    // way to empty the list.
    if (n <= 0) return S_OK;
    // The old list goes before the new count is judged, so after either memory failure below the
    // count reads 0 and the former tags are lost.
    m_attributes.clear();
    m_attributes.shrink_to_fit();
    m_hasAttributes = false;
    // the list is one element's value: no more tags than a value holds, and
    // no memory asked for a count past that
    if (static_cast<unsigned long>(n) > ELEMENT_VALUE_BYTES_MAX / sizeof(uint32_t))
        return Engine(DICOM_ERROR_MEMORY, nullptr, true);
    try {
        // The new tags are all 0 until put_RequestAttributes writes them, and SendNGetRequest
        // sends whatever is there.
        m_attributes.assign(static_cast<size_t>(n), 0u);
    } catch (const std::bad_alloc &) {
        return Engine(DICOM_ERROR_MEMORY, nullptr, true);
    }
    // Set last, after the allocation has succeeded, because the getters, the setter and
    // SendNGetRequest take this flag as leave to use the list.
    m_hasAttributes = true;
    return S_OK;
}

// Replaces the list with the tags given. A null pointer leaves the present list alone, while a
// count of 0 with a valid pointer gives an empty list that still counts as present.
void CYorlDICOMNet::TakeAttributes(const uint32_t *tags, uint16_t count) {
    if (!tags) return;
    try {
        // The copy is complete before the swap, so m_attributes is not left half filled if memory
        // runs out here.
        std::vector<uint32_t> fresh(tags, tags + count);
        m_attributes.swap(fresh);
        m_hasAttributes = true;
    } catch (const std::bad_alloc &) {
        // After a memory failure the list is emptied instead of keeping its former tags, which a
        // handler would otherwise read as those of the new request.
        m_attributes.clear();
        m_hasAttributes = false;
    }
}

// ---- C-services ------------------------------------------------------------------------

HRESULT CYorlDICOMNet::SendCStoreRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT priority,
                                         BSTR moveAE, SHORT moveMsg, LONG hDS, SHORT *pRet) {
    // Connection and data set are tested before the texts are converted, so a refused call returns
    // without doing that work.
    YX_SEND_NET();
    YX_SEND_DS(ds, hDS);
    // The converted texts are locals that live to the end of the member, beyond the engine call
    // that is given their p(). The other service members rely on the same scope.
    const Ansi c(cls), i(inst), m(moveAE);
    // The casts carry the 16 bits over unchanged: message number 65535 comes in as the SHORT -1
    // and leaves as 65535. moveAE and moveMsg tie the store to the C-MOVE that caused it.
    return Engine(Y_DicomSendCStoreRequest(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(), i.p(),
                                           static_cast<uint16_t>(priority), m.p(), static_cast<uint16_t>(moveMsg), ds),
                  pRet);
}

HRESULT CYorlDICOMNet::SendCStoreResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT status,
                                          SHORT *pRet) {
    YX_SEND_NET();
    const Ansi c(cls), i(inst);
    // A status with its top bit set reaches this member as a negative SHORT: 0xA700 comes as
    // -22784, and the cast restores 0xA700.
    return Engine(Y_DicomSendCStoreResponse(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(), i.p(),
                                            static_cast<uint16_t>(status)),
                  pRet);
}

HRESULT CYorlDICOMNet::SendCFindRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, SHORT priority, LONG hDS,
                                        SHORT *pRet) {
    YX_SEND_NET();
    YX_SEND_DS(ds, hDS);
    const Ansi c(cls);
    return Engine(Y_DicomSendCFindRequest(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(),
                                          static_cast<uint16_t>(priority), ds),
                  pRet);
}

// One call sends one response. A search is answered by a call for each match with status 0xFF00
// and its identifier, then by a last call with the final status and hDS 0.
HRESULT CYorlDICOMNet::SendCFindResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, SHORT status, LONG hDS,
                                         SHORT *pRet) {
    YX_SEND_NET();
    YX_SEND_DS(ds, hDS);
    const Ansi c(cls);
    return Engine(Y_DicomSendCFindResponse(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(),
                                           static_cast<uint16_t>(status), ds),
                  pRet);
}

HRESULT CYorlDICOMNet::SendCGetRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, SHORT priority, LONG hDS,
                                       SHORT *pRet) {
    YX_SEND_NET();
    YX_SEND_DS(ds, hDS);
    const Ansi c(cls);
    return Engine(Y_DicomSendCGetRequest(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(),
                                         static_cast<uint16_t>(priority), ds),
                  pRet);
}

// The counters follow the status in the fixed order remaining, completed, failed, warning. All are
// SHORTs, so a swapped pair would still compile and would send wrong numbers.
HRESULT CYorlDICOMNet::SendCGetResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, SHORT status, SHORT remaining,
                                        SHORT completed, SHORT failed, SHORT warning, LONG hDS, SHORT *pRet) {
    YX_SEND_NET();
    YX_SEND_DS(ds, hDS);
    const Ansi c(cls);
    return Engine(Y_DicomSendCGetResponse(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(),
                                          static_cast<uint16_t>(status), static_cast<uint16_t>(remaining),
                                          static_cast<uint16_t>(completed), static_cast<uint16_t>(failed),
                                          static_cast<uint16_t>(warning), ds),
                  pRet);
}

// moveAE is the title the peer is to send the files to. The peer resolves that title itself, which
// is why no address is passed.
HRESULT CYorlDICOMNet::SendCMoveRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, SHORT priority, BSTR moveAE,
                                        LONG hDS, SHORT *pRet) {
    YX_SEND_NET();
    YX_SEND_DS(ds, hDS);
    const Ansi c(cls), m(moveAE);
    return Engine(Y_DicomSendCMoveRequest(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(),
                                          static_cast<uint16_t>(priority), m.p(), ds),
                  pRet);
}

HRESULT CYorlDICOMNet::SendCMoveResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, SHORT status, SHORT remaining,
                                         SHORT completed, SHORT failed, SHORT warning, LONG hDS, SHORT *pRet) {
    YX_SEND_NET();
    YX_SEND_DS(ds, hDS);
    const Ansi c(cls);
    return Engine(Y_DicomSendCMoveResponse(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(),
                                           static_cast<uint16_t>(status), static_cast<uint16_t>(remaining),
                                           static_cast<uint16_t>(completed), static_cast<uint16_t>(failed),
                                           static_cast<uint16_t>(warning), ds),
                  pRet);
}

// msg is the number of the request to be cancelled and not a fresh one: cancelling request 78
// takes 78 here. No class and no data set go along.
HRESULT CYorlDICOMNet::SendCCancelRequest(LONG hNet, SHORT id, SHORT msg, SHORT *pRet) {
    YX_SEND_NET();
    return Engine(Y_DicomSendCCancelRequest(net, id & 0xFF, static_cast<uint16_t>(msg)), pRet);
}

HRESULT CYorlDICOMNet::SendCEchoRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, SHORT *pRet) {
    YX_SEND_NET();
    const Ansi c(cls);
    return Engine(Y_DicomSendCEchoRequest(net, id & 0xFF, static_cast<uint16_t>(msg), c.p()), pRet);
}

HRESULT CYorlDICOMNet::SendCEchoResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, SHORT status, SHORT *pRet) {
    YX_SEND_NET();
    const Ansi c(cls);
    return Engine(Y_DicomSendCEchoResponse(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(),
                                           static_cast<uint16_t>(status)),
                  pRet);
}

// ---- N-services ------------------------------------------------------------------------

HRESULT CYorlDICOMNet::SendNReportRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT event, LONG hDS,
                                          SHORT *pRet) {
    YX_SEND_NET();
    YX_SEND_DS(ds, hDS);
    const Ansi c(cls), i(inst);
    return Engine(Y_DicomSendNReportRequest(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(), i.p(),
                                            static_cast<uint16_t>(event), ds),
                  pRet);
}

// The status comes before the event type, as it comes before the action type in
// SendNActionResponse. Both are SHORTs, so the compiler would not notice them exchanged.
HRESULT CYorlDICOMNet::SendNReportResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT status,
                                           SHORT event, LONG hDS, SHORT *pRet) {
    YX_SEND_NET();
    YX_SEND_DS(ds, hDS);
    const Ansi c(cls), i(inst);
    return Engine(Y_DicomSendNReportResponse(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(), i.p(),
                                             static_cast<uint16_t>(status), static_cast<uint16_t>(event), ds),
                  pRet);
}

HRESULT CYorlDICOMNet::SendNGetRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT *pRet) {
    YX_SEND_NET();
    const Ansi c(cls), i(inst);
    // This is the list RequestAttributes shows, and TakeAttributes overwrites it, so a control
    // that both asks and answers sets its tags again before sending. An absent or empty list goes
    // out as a null pointer with count 0, since data() of an empty vector need not be null.
    const bool any = m_hasAttributes && !m_attributes.empty();
    return Engine(Y_DicomSendNGetRequest(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(), i.p(),
                                         any ? m_attributes.data() : nullptr,
                                         any ? static_cast<int>(m_attributes.size()) : 0),
                  pRet);
}

HRESULT CYorlDICOMNet::SendNGetResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT status, LONG hDS,
                                        SHORT *pRet) {
    YX_SEND_NET();
    YX_SEND_DS(ds, hDS);
    const Ansi c(cls), i(inst);
    return Engine(Y_DicomSendNGetResponse(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(), i.p(),
                                          static_cast<uint16_t>(status), ds),
                  pRet);
}

// The new values travel in the data set. The tags in m_attributes belong to N-GET and are not sent
// here.
HRESULT CYorlDICOMNet::SendNSetRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, LONG hDS, SHORT *pRet) {
    YX_SEND_NET();
    YX_SEND_DS(ds, hDS);
    const Ansi c(cls), i(inst);
    return Engine(Y_DicomSendNSetRequest(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(), i.p(), ds), pRet);
}

HRESULT CYorlDICOMNet::SendNSetResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT status, LONG hDS,
                                        SHORT *pRet) {
    YX_SEND_NET();
    YX_SEND_DS(ds, hDS);
    const Ansi c(cls), i(inst);
    return Engine(Y_DicomSendNSetResponse(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(), i.p(),
                                          static_cast<uint16_t>(status), ds),
                  pRet);
}

HRESULT CYorlDICOMNet::SendNActionRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT action, LONG hDS,
                                          SHORT *pRet) {
    YX_SEND_NET();
    YX_SEND_DS(ds, hDS);
    const Ansi c(cls), i(inst);
    return Engine(Y_DicomSendNActionRequest(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(), i.p(),
                                            static_cast<uint16_t>(action), ds),
                  pRet);
}

HRESULT CYorlDICOMNet::SendNActionResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT status,
                                           SHORT action, LONG hDS, SHORT *pRet) {
    YX_SEND_NET();
    YX_SEND_DS(ds, hDS);
    const Ansi c(cls), i(inst);
    return Engine(Y_DicomSendNActionResponse(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(), i.p(),
                                             static_cast<uint16_t>(status), static_cast<uint16_t>(action), ds),
                  pRet);
}

HRESULT CYorlDICOMNet::SendNCreateRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, LONG hDS,
                                          SHORT *pRet) {
    YX_SEND_NET();
    YX_SEND_DS(ds, hDS);
    const Ansi c(cls), i(inst);
    return Engine(Y_DicomSendNCreateRequest(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(), i.p(), ds), pRet);
}

HRESULT CYorlDICOMNet::SendNCreateResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT status,
                                           LONG hDS, SHORT *pRet) {
    YX_SEND_NET();
    YX_SEND_DS(ds, hDS);
    const Ansi c(cls), i(inst);
    return Engine(Y_DicomSendNCreateResponse(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(), i.p(),
                                             static_cast<uint16_t>(status), ds),
                  pRet);
}

// A delete names its instance and nothing more, so neither this member nor its response has a data
// set token to check.
HRESULT CYorlDICOMNet::SendNDeleteRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT *pRet) {
    YX_SEND_NET();
    const Ansi c(cls), i(inst);
    return Engine(Y_DicomSendNDeleteRequest(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(), i.p()), pRet);
}

HRESULT CYorlDICOMNet::SendNDeleteResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT status,
                                           SHORT *pRet) {
    YX_SEND_NET();
    const Ansi c(cls), i(inst);
    return Engine(Y_DicomSendNDeleteResponse(net, id & 0xFF, static_cast<uint16_t>(msg), c.p(), i.p(),
                                             static_cast<uint16_t>(status)),
                  pRet);
}

#undef YX_SEND_NET
#undef YX_SEND_DS

} // namespace yxdicomnet
