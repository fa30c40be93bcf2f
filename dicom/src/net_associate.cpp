// Association contents and their A-ASSOCIATE-RQ / -AC PDUs.
#include "dicom_classes.h"
#include "net_classes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Reads at most nMax + 1 bytes, so an overlong text is recognised without finding its end. With
// nMax 16, a text of 16 characters passes and one of 17 fails; null fails too.
bool TextFits(const char *psz, size_t nMax) { return psz && strnlen(psz, nMax + 1) <= nMax; }

// The target must hold nMax + 1 bytes because of the closing zero. Longer text is cut without
// notice, so callers test it with TextFits first or pass text that Trimmed has already shortened.
void CopyText(char *pTarget, const char *psz, size_t nMax) {
    size_t n = strnlen(psz, nMax);
    memcpy(pTarget, psz, n);
    pTarget[n] = 0;
}

// Text of a PDU field: cut to nMax characters, spaces (and the zero bytes
// some peers pad with) removed at both ends.
std::string Trimmed(const uint8_t *p, size_t n, size_t nMax) {
    size_t b = 0, e = n;
    while (b < e && (p[b] == ' ' || p[b] == 0)) ++b;
    while (e > b && (p[e - 1] == ' ' || p[e - 1] == 0)) --e;
    std::string s(reinterpret_cast<const char *>(p + b), e - b);
    // Cutting after the padding is gone keeps leading spaces from using up the nMax characters.
    if (s.size() > nMax) s.resize(nMax);
    return s;
}

uint16_t Get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit a
// signed int. The bytes 00 00 40 00 give 16384.
uint32_t Get32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Writes big-endian fields at increasing offsets; with no buffer it only
// counts, so one walk both measures and writes.
struct Writer {
    // Null selects the counting pass. The writer has no size limit, so a real buffer must already
    // be large enough.
    uint8_t *p;
    // Advances in the same way in both passes, which makes the counted size equal to the written
    // size.
    uint32_t n = 0;
    void Byte(uint8_t v) {
        if (p) p[n] = v;
        ++n;
    }
    void U16(uint16_t v) {
        Byte(uint8_t(v >> 8));
        Byte(uint8_t(v));
    }
    void U32(uint32_t v) {
        U16(uint16_t(v >> 16));
        U16(uint16_t(v));
    }
    void Bytes(const void *s, size_t len) {
        // Empty data may come with a null pointer, which memcpy must not be given.
        if (p && len) memcpy(p + n, s, len);
        n += static_cast<uint32_t>(len);
    }
    void Text(const char *s) { Bytes(s, strlen(s)); }
    // Titles are fixed 16-byte fields without a length, hence the padding with spaces.
    void Title(const char *s) {
        size_t len = std::min<size_t>(strlen(s), 16);
        Bytes(s, len);
        for (size_t i = len; i < 16; ++i) Byte(' ');
    }
    // an item head whose 16-bit length is filled in by End
    uint32_t Begin(uint8_t type) {
        Byte(type);
        Byte(0);
        // An offset rather than a pointer, because there may be no buffer. Nested items each keep
        // their own offset and must be ended from the inside out.
        uint32_t at = n;
        U16(0);
        return at;
    }
    void End(uint32_t at) {
        if (!p) return;
        // The length field does not count itself, hence the 2. For the default application name,
        // the item starts at 74, its length field at 76 and its text ends at 99: 99 - 76 - 2 gives
        // the 21 characters.
        uint32_t len = n - at - 2;
        p[at] = uint8_t(len >> 8);
        p[at + 1] = uint8_t(len);
    }
    void TextItem(uint8_t type, const char *s) {
        uint32_t at = Begin(type);
        Text(s);
        End(at);
    }
};

} // namespace

YDicomAssociate::YDicomAssociate(int bRequest) { Reset(bRequest); }
YDicomAssociate::~YDicomAssociate() = default;

// A refused text leaves the old value untouched.
int YDicomAssociate::SetText(char *pTarget, const char *psz, size_t nMax) {
    if (!TextFits(psz, nMax)) return DICOM_ERROR_PARAMETER;
    CopyText(pTarget, psz, nMax);
    return 0;
}

// Clearing the lists frees the contexts and items, so pointers obtained from their getters are
// dead afterwards.
void YDicomAssociate::Reset(int bRequest) {
    m_Contexts.clear();
    m_UserItems.clear();
    m_bRequest = bRequest;
    m_nVersion = 1;
    m_szCalled[0] = m_szCalling[0] = 0;
    strcpy(m_szApplication, "1.2.840.10008.3.1.1.1");
    m_bMaxLength = 1;
    m_nMaxLength = 16384;
    m_bImplementClass = 0;
    m_szImplementClass[0] = 0;
    m_bAsync = 0;
    // One operation each way is what DICOM assumes when nothing is negotiated.
    m_nInvoked = m_nPerformed = 1;
    m_bImplementVersion = 0;
    m_szImplementVersion[0] = 0;
}

// Contexts 1, 3, 5 ... for the storage and meta classes; identifiers are
// single bytes, so the list stops at 255 rather than wrap into repeats.
int YDicomAssociate::Default() {
    Reset(m_bRequest);
    // Gathered once up front, since every context gets the same list.
    std::vector<const char *> transfers;
    for (DICOMUID *u = YDicomUID::GetFirst(); u; u = YDicomUID::GetNext(u))
        if (u->nType == DICOM_UID_TYPE_TRANSFER1) transfers.push_back(u->pszUID);
    // Wider than a byte on purpose: after 255 it becomes 257 and ends the loop, where a byte would
    // wrap to 1. The odd numbers up to 255 allow 128 contexts.
    unsigned id = 1;
    for (DICOMUID *u = YDicomUID::GetFirst(); u && id <= 255; u = YDicomUID::GetNext(u)) {
        if (u->nType != DICOM_UID_TYPE_CLASS && u->nType != DICOM_UID_TYPE_META_CLASS) continue;
        // Skipped entries use up no identifier, because id moves on only at the end of the body.
        if (!TextFits(u->pszUID, 64)) continue;
        int rc = AddPresentation(static_cast<uint8_t>(id), 0, u->pszUID);
        if (rc) return rc;
        for (const char *t : transfers)
            if ((rc = AddTransfer(static_cast<uint8_t>(id), t))) return rc;
        // The result can be ignored, as the context was added just above and is sure to be found.
        SetRoleSelect(static_cast<uint8_t>(id), 1, PDU_ROLE_SUPPORT, PDU_ROLE_SUPPORT);
        id += 2;
    }
    return 0;
}

// The list owns the context. Because it holds pointers, the address stays good while the list
// grows and ends with DelPresentation or Reset.
YDicomAssociate::Context *YDicomAssociate::Find(uint8_t nId) {
    for (auto &c : m_Contexts)
        if (c->nId == nId) return c.get();
    return nullptr;
}
const YDicomAssociate::Context *YDicomAssociate::Find(uint8_t nId) const {
    for (auto &c : m_Contexts)
        if (c->nId == nId) return c.get();
    return nullptr;
}

uint8_t YDicomAssociate::GetPresentation(uint32_t nIndex) const {
    return nIndex < m_Contexts.size() ? m_Contexts[nIndex]->nId : 0;
}

int YDicomAssociate::SetPresentation(uint32_t nIndex, uint8_t nId) {
    if (nIndex >= m_Contexts.size()) return DICOM_ERROR_PARAMETER;
    // Tested before the search for duplicates, which would otherwise find this same context and
    // refuse it.
    if (m_Contexts[nIndex]->nId == nId) return 0;
    if (Find(nId)) return DICOM_ERROR_PARAMETER;
    m_Contexts[nIndex]->nId = nId;
    return 0;
}

int YDicomAssociate::AddPresentation(uint8_t nId, uint8_t nResult, const char *pszAbstract) {
    // Identifiers are kept unique here and in SetPresentation; Find and the calls built on it rely
    // on that.
    if (!TextFits(pszAbstract, 64) || Find(nId)) return DICOM_ERROR_PARAMETER;
    try {
        auto c = std::make_unique<Context>();
        c->nId = nId;
        c->nResult = nResult;
        CopyText(c->szAbstract, pszAbstract, 64);
        // If the list cannot grow, c still owns the new context and frees it.
        m_Contexts.push_back(std::move(c));
    } catch (const std::bad_alloc &) {
        return DICOM_ERROR_MEMORY;
    }
    return 0;
}

int YDicomAssociate::DelPresentation(uint8_t nId) {
    for (auto it = m_Contexts.begin(); it != m_Contexts.end(); ++it)
        if ((*it)->nId == nId) {
            m_Contexts.erase(it);
            // Leaves at once, because erase has invalidated the iterator.
            return 0;
        }
    return DICOM_ERROR_PARAMETER;
}

uint8_t YDicomAssociate::GetResult(uint8_t nId) const {
    const Context *c = Find(nId);
    return c ? c->nResult : 0;
}

int YDicomAssociate::SetResult(uint8_t nId, uint8_t nResult) {
    Context *c = Find(nId);
    if (!c) return DICOM_ERROR_PARAMETER;
    c->nResult = nResult;
    return 0;
}

const char *YDicomAssociate::GetAbstract(uint8_t nId) const {
    const Context *c = Find(nId);
    return c ? c->szAbstract : nullptr;
}

int YDicomAssociate::SetAbstract(uint8_t nId, const char *psz) {
    Context *c = Find(nId);
    if (!c || !TextFits(psz, 64)) return DICOM_ERROR_PARAMETER;
    CopyText(c->szAbstract, psz, 64);
    return 0;
}

uint8_t YDicomAssociate::FindAbstract(const char *psz) const {
    if (!psz) return 0;
    for (auto &c : m_Contexts)
        if (strcmp(c->szAbstract, psz) == 0) return c->nId;
    return 0;
}

uint32_t YDicomAssociate::GetTransferCount(uint8_t nId) const {
    const Context *c = Find(nId);
    return c ? static_cast<uint32_t>(c->transfers.size()) : 0;
}

const char *YDicomAssociate::GetTransfer(uint8_t nId, uint32_t nIndex) const {
    const Context *c = Find(nId);
    return c && nIndex < c->transfers.size() ? c->transfers[nIndex].c_str() : nullptr;
}

int YDicomAssociate::SetTransfer(uint8_t nId, uint32_t nIndex, const char *psz) {
    Context *c = Find(nId);
    if (!c || nIndex >= c->transfers.size() || !TextFits(psz, 64)) return DICOM_ERROR_PARAMETER;
    try {
        // A failed assignment leaves the old string in place.
        c->transfers[nIndex] = psz;
    } catch (const std::bad_alloc &) {
        return DICOM_ERROR_MEMORY;
    }
    return 0;
}

int YDicomAssociate::AddTransfer(uint8_t nId, const char *psz) {
    Context *c = Find(nId);
    if (!c || !TextFits(psz, 64)) return DICOM_ERROR_PARAMETER;
    try {
        c->transfers.emplace_back(psz);
    } catch (const std::bad_alloc &) {
        return DICOM_ERROR_MEMORY;
    }
    return 0;
}

int YDicomAssociate::DelTransfer(uint8_t nId, uint32_t nIndex) {
    Context *c = Find(nId);
    if (!c) return DICOM_ERROR_PARAMETER;
    // An index past the end is passed over and still returns 0.
    if (nIndex < c->transfers.size()) c->transfers.erase(c->transfers.begin() + nIndex);
    return 0;
}

int YDicomAssociate::IsRoleSelect(uint8_t nId) const {
    const Context *c = Find(nId);
    return c ? c->bRoleSelect : 0;
}
uint8_t YDicomAssociate::GetUserRole(uint8_t nId) const {
    const Context *c = Find(nId);
    return c ? c->nUserRole : 0;
}
uint8_t YDicomAssociate::GetProviderRole(uint8_t nId) const {
    const Context *c = Find(nId);
    return c ? c->nProviderRole : 0;
}

int YDicomAssociate::SetRoleSelect(uint8_t nId, int bPresent, uint8_t nUser, uint8_t nProvider) {
    Context *c = Find(nId);
    if (!c) return DICOM_ERROR_PARAMETER;
    c->bRoleSelect = bPresent ? 1 : 0;
    c->nUserRole = nUser;
    c->nProviderRole = nProvider;
    return 0;
}

uint32_t YDicomAssociate::GetLengthExtended(uint8_t nId) const {
    const Context *c = Find(nId);
    return c ? c->nExtendedLength : 0;
}
const uint8_t *YDicomAssociate::GetExtended(uint8_t nId) const {
    const Context *c = Find(nId);
    return c ? c->pExtended.get() : nullptr;
}

int YDicomAssociate::SetExtended(uint8_t nId, const void *pData, uint32_t nLength) {
    Context *c = Find(nId);
    if (!c || (!pData && nLength)) return DICOM_ERROR_PARAMETER;
    // The copy is completed before the context is changed, so a failed allocation keeps the old
    // data and length. With length 0 it stays null, which clears the data.
    std::unique_ptr<uint8_t[]> copy;
    if (nLength) {
        copy.reset(new (std::nothrow) uint8_t[nLength]);
        if (!copy) return DICOM_ERROR_MEMORY;
        memcpy(copy.get(), pData, nLength);
    }
    c->pExtended = std::move(copy);
    c->nExtendedLength = nLength;
    return 0;
}

int YDicomAssociate::SetMaxLength(int bPresent, uint32_t nLength) {
    // Applies to values set by the caller; SetBinary stores the peer's figure directly, 0
    // included.
    if (nLength < 8 || (nLength & 1)) return DICOM_ERROR_PARAMETER;
    m_bMaxLength = bPresent ? 1 : 0;
    m_nMaxLength = nLength;
    return 0;
}

int YDicomAssociate::SetImplementClass(int bPresent, const char *psz) {
    if (!TextFits(psz, 64)) return DICOM_ERROR_PARAMETER;
    m_bImplementClass = bPresent ? 1 : 0;
    CopyText(m_szImplementClass, psz, 64);
    return 0;
}

int YDicomAssociate::SetAsyncOperations(int bPresent, uint16_t nInvoked, uint16_t nPerformed) {
    m_bAsync = bPresent ? 1 : 0;
    m_nInvoked = nInvoked;
    m_nPerformed = nPerformed;
    return 0;
}

int YDicomAssociate::SetImplementVersion(int bPresent, const char *psz) {
    if (!TextFits(psz, 16)) return DICOM_ERROR_PARAMETER;
    m_bImplementVersion = bPresent ? 1 : 0;
    CopyText(m_szImplementVersion, psz, 16);
    return 0;
}

uint8_t YDicomAssociate::GetTypeUserInfo(uint32_t nIndex) const {
    return nIndex < m_UserItems.size() ? m_UserItems[nIndex]->nType : 0;
}
uint16_t YDicomAssociate::GetLengthUserInfo(uint32_t nIndex) const {
    return nIndex < m_UserItems.size() ? m_UserItems[nIndex]->nLength : 0;
}
const uint8_t *YDicomAssociate::GetDataUserInfo(uint32_t nIndex) const {
    return nIndex < m_UserItems.size() ? m_UserItems[nIndex]->pData.get() : nullptr;
}

int YDicomAssociate::SetUserInfo(uint32_t nIndex, uint8_t nType, const void *pData, uint32_t nLength) {
    uint16_t n = static_cast<uint16_t>(nLength);
    if (nIndex >= m_UserItems.size() || (!pData && n)) return DICOM_ERROR_PARAMETER;
    std::unique_ptr<uint8_t[]> copy;
    if (n) {
        copy.reset(new (std::nothrow) uint8_t[n]);
        if (!copy) return DICOM_ERROR_MEMORY;
        memcpy(copy.get(), pData, n);
    }
    // Nothing can fail from here on, so type, length and data always belong together.
    UserItem &u = *m_UserItems[nIndex];
    u.nType = nType;
    u.nLength = n;
    u.pData = std::move(copy);
    return 0;
}

int YDicomAssociate::AddUserInfo(uint8_t nType, const void *pData, uint32_t nLength) {
    uint16_t n = static_cast<uint16_t>(nLength);
    if (!pData && n) return DICOM_ERROR_PARAMETER;
    try {
        // An empty item goes in first so that SetUserInfo can fill it by index; if that fails, the
        // item is taken out again and the list is as before.
        m_UserItems.push_back(std::make_unique<UserItem>());
    } catch (const std::bad_alloc &) {
        return DICOM_ERROR_MEMORY;
    }
    int rc = SetUserInfo(static_cast<uint32_t>(m_UserItems.size() - 1), nType, pData, n);
    if (rc) m_UserItems.pop_back();
    return rc;
}

int YDicomAssociate::DelUserInfo(uint32_t nIndex) {
    if (nIndex >= m_UserItems.size()) return DICOM_ERROR_PARAMETER;
    m_UserItems.erase(m_UserItems.begin() + nIndex);
    return 0;
}

// ---- the PDU ------------------------------------------------------------

namespace {

// Runs once to count and once to write, so it must take the same path both times and not change
// the association. The part before the first item takes 74 bytes: 6 of head, 4 for version and
// reserve, two titles of 16 and 32 zeros.
void WritePdu(const YDicomAssociate &a, Writer &w) {
    w.Byte(a.m_bRequest ? PDU_ASSOCIATE_REQUEST : PDU_ASSOCIATE_ACCEPT);
    w.Byte(0);
    uint32_t lengthAt = w.n;
    w.U32(0);
    w.U16(a.m_nVersion);
    w.U16(0);
    w.Title(a.m_szCalled);
    w.Title(a.m_szCalling);
    for (int i = 0; i < 32; ++i) w.Byte(0);
    w.TextItem(0x10, a.m_szApplication);
    // Noted while the contexts are written, so the test below knows whether role or extended items
    // call for a user information item.
    bool anyRole = false, anyExtended = false;
    for (const auto &c : a.m_Contexts) {
        uint32_t at = w.Begin(a.m_bRequest ? 0x20 : 0x21);
        w.Byte(c->nId);
        w.Byte(0);
        w.Byte(c->nResult);
        w.Byte(0);
        // An accept names its contexts by identifier alone; the abstract syntax is sent only in a
        // request.
        if (a.m_bRequest) w.TextItem(0x30, c->szAbstract);
        for (const auto &t : c->transfers) w.TextItem(0x40, t.c_str());
        w.End(at);
        anyRole |= c->bRoleSelect != 0;
        anyExtended |= c->nExtendedLength != 0;
    }
    if (a.m_bMaxLength || a.m_bImplementClass || a.m_bAsync || anyRole || anyExtended || a.m_bImplementVersion ||
        !a.m_UserItems.empty()) {
        uint32_t at = w.Begin(0x50);
        if (a.m_bMaxLength) {
            uint32_t s = w.Begin(0x51);
            w.U32(a.m_nMaxLength);
            w.End(s);
        }
        if (a.m_bImplementClass) w.TextItem(0x52, a.m_szImplementClass);
        if (a.m_bAsync) {
            uint32_t s = w.Begin(0x53);
            w.U16(a.m_nInvoked);
            w.U16(a.m_nPerformed);
            w.End(s);
        }
        for (const auto &c : a.m_Contexts) {
            if (!c->bRoleSelect) continue;
            uint32_t s = w.Begin(0x54);
            // The UID has its own length because the two roles follow it. For 1.2.840.10008.1.1
            // that is 17, and the item length is 2 + 17 + 2 = 21.
            w.U16(static_cast<uint16_t>(strlen(c->szAbstract)));
            w.Text(c->szAbstract);
            w.Byte(c->nUserRole);
            w.Byte(c->nProviderRole);
            w.End(s);
        }
        for (const auto &c : a.m_Contexts) {
            if (!c->nExtendedLength) continue;
            uint32_t s = w.Begin(0x56);
            w.U16(static_cast<uint16_t>(strlen(c->szAbstract)));
            w.Text(c->szAbstract);
            // No length is written for the data; a reader takes what remains of the item after the
            // UID.
            w.Bytes(c->pExtended.get(), c->nExtendedLength);
            w.End(s);
        }
        if (a.m_bImplementVersion) w.TextItem(0x55, a.m_szImplementVersion);
        for (const auto &u : a.m_UserItems) {
            w.Byte(u->nType);
            w.Byte(0);
            w.U16(u->nLength);
            w.Bytes(u->pData.get(), u->nLength);
        }
        w.End(at);
    }
    if (w.p) {
        // The PDU length leaves out the type, the reserved byte and the length field itself, 6
        // bytes in all.
        uint32_t len = w.n - 6;
        w.p[lengthAt] = uint8_t(len >> 24);
        w.p[lengthAt + 1] = uint8_t(len >> 16);
        w.p[lengthAt + 2] = uint8_t(len >> 8);
        w.p[lengthAt + 3] = uint8_t(len);
    }
}

} // namespace

// Straight after Reset this gives 111: 74 fixed bytes, 25 for the application item and 12 for user
// information holding the maximum length. The PDU length field then reads 105.
uint32_t YDicomAssociate::Measure() const {
    Writer w{nullptr};
    WritePdu(*this, w);
    return w.n;
}

// A buffer shorter than the PDU is refused rather than overrun; the length
// field always gives what was written.
int YDicomAssociate::GetBinary(uint8_t *pBuffer, uint32_t *pnLength) const {
    if (!pnLength) return DICOM_ERROR_PARAMETER;
    uint32_t need = Measure();
    // Without a buffer the call reports the size needed, so callers ask once, allocate, and call
    // again.
    if (!pBuffer) {
        *pnLength = need;
        return 0;
    }
    if (*pnLength < need) return DICOM_ERROR_PARAMETER;
    // Clears the whole stated capacity, not just the PDU, so *pnLength must not exceed the real
    // size of the buffer.
    memset(pBuffer, 0, *pnLength);
    Writer w{pBuffer};
    WritePdu(*this, w);
    *pnLength = w.n;
    return 0;
}

// Fills the association from a received PDU. The earlier contents go as soon as the minimum length
// is met, and an error further on leaves whatever was read until then, so do not use the object
// after a failure.
int YDicomAssociate::SetBinary(const uint8_t *p, uint32_t nLength) {
    if (!p) return DICOM_ERROR_PARAMETER;
    if (nLength <= 73) return DICOM_ERROR_PDU_LENGTH;
    Reset(1);
    // Absent sub-items must read as absent, so the flags are cleared after Reset; the values
    // behind them keep their defaults, such as 16384 for the maximum length.
    m_bMaxLength = m_bImplementClass = m_bAsync = m_bImplementVersion = 0;
    m_bRequest = p[0] == PDU_ASSOCIATE_REQUEST;
    m_nVersion = Get16(p + 6);
    CopyText(m_szCalled, Trimmed(p + 10, 16, 16).c_str(), 64);
    CopyText(m_szCalling, Trimmed(p + 26, 16, 16).c_str(), 64);
    // The first item follows the fixed part; a PDU of exactly 74 bytes has no items and is
    // accepted.
    uint32_t at = 74;
    while (at < nLength) {
        if (nLength - at < 4) return DICOM_ERROR_PDU_LENGTH;
        uint8_t type = p[at];
        uint32_t len = Get16(p + at + 2);
        // Written as a subtraction because at least 4 bytes are known to remain here, so it cannot
        // wrap. With 20 bytes left, a len of 16 is the largest allowed.
        if (len > nLength - at - 4) return DICOM_ERROR_PDU_LENGTH;
        const uint8_t *body = p + at + 4;
        switch (type) {
        case 0x10: {
            if (len > 64) return DICOM_ERROR_PDU_LENGTH;
            CopyText(m_szApplication, Trimmed(body, len, 64).c_str(), 64);
            break;
        }
        case 0x20:
        case 0x21: {
            if (len < 4) return DICOM_ERROR_PDU_LENGTH;
            uint8_t id = body[0];
            if (Find(id)) return DICOM_ERROR_PARAMETER;
            // The abstract syntax starts empty and is filled by a 0x30 sub-item; in an accept it
            // normally stays empty.
            int rc = AddPresentation(id, body[2], "");
            if (rc) return rc;
            Context *c = Find(id);
            // Identifier, result and two reserved bytes come before the sub-items.
            uint32_t s = 4;
            while (s < len) {
                if (len - s < 4) return DICOM_ERROR_PDU_LENGTH;
                uint8_t st = body[s];
                uint32_t sl = Get16(body + s + 2);
                if (sl > len - s - 4) return DICOM_ERROR_PDU_LENGTH;
                std::string uid = Trimmed(body + s + 4, sl, 64);
                if (st == 0x30) {
                    CopyText(c->szAbstract, uid.c_str(), 64);
                } else if (st == 0x40) {
                    try {
                        c->transfers.push_back(uid);
                    } catch (const std::bad_alloc &) {
                        return DICOM_ERROR_MEMORY;
                    }
                }
                // any other sub-item is passed over by its length
                s += 4 + sl;
            }
            break;
        }
        // Role and extended items are matched to contexts by abstract syntax, so they take effect
        // only for contexts that came earlier in the PDU.
        case 0x50: {
            uint32_t s = 0;
            while (s < len) {
                if (len - s < 4) return DICOM_ERROR_PDU_LENGTH;
                uint8_t st = body[s];
                uint32_t sl = Get16(body + s + 2);
                if (sl > len - s - 4) return DICOM_ERROR_PDU_LENGTH;
                const uint8_t *sb = body + s + 4;
                switch (st) {
                case 0x51:
                    if (sl < 4) return DICOM_ERROR_PDU_LENGTH;
                    m_bMaxLength = 1;
                    m_nMaxLength = Get32(sb);
                    break;
                case 0x52:
                    if (sl > 64) return DICOM_ERROR_PDU_LENGTH;
                    m_bImplementClass = 1;
                    CopyText(m_szImplementClass, Trimmed(sb, sl, 64).c_str(), 64);
                    break;
                case 0x53:
                    if (sl < 4) return DICOM_ERROR_PDU_LENGTH;
                    m_bAsync = 1;
                    m_nInvoked = Get16(sb);
                    m_nPerformed = Get16(sb + 2);
                    break;
                case 0x54: {
                    if (sl < 2) return DICOM_ERROR_PDU_LENGTH;
                    uint32_t ul = Get16(sb);
                    // Two length bytes, the UID and two roles must fill the item exactly: a UID of
                    // 17 needs an item length of 21.
                    if (ul > 64 || ul + 4 != sl) return DICOM_ERROR_PDU_LENGTH;
                    std::string uid = Trimmed(sb + 2, ul, 64);
                    // An empty UID is not looked up, since it would match the first context
                    // without an abstract syntax. A UID that matches none is passed over.
                    if (uint8_t id = uid.empty() ? 0 : FindAbstract(uid.c_str())) SetRoleSelect(id, 1, sb[2 + ul], sb[3 + ul]);
                    break;
                }
                case 0x55:
                    if (sl > 64) return DICOM_ERROR_PDU_LENGTH;
                    m_bImplementVersion = 1;
                    // Up to 64 bytes are accepted from the peer, but 16 characters are kept.
                    CopyText(m_szImplementVersion, Trimmed(sb, sl, 16).c_str(), 16);
                    break;
                case 0x56: {
                    if (sl < 2) return DICOM_ERROR_PDU_LENGTH;
                    uint32_t ul = Get16(sb);
                    if (ul > 64 || ul + 2 > sl) return DICOM_ERROR_PDU_LENGTH;
                    std::string uid = Trimmed(sb + 2, ul, 64);
                    if (uint8_t id = uid.empty() ? 0 : FindAbstract(uid.c_str())) {
                        // The data is the rest of the item: with an item length of 25 and a UID of
                        // 17, 6 bytes remain. If none remain, earlier data of that context is
                        // cleared.
                        int rc = SetExtended(id, sb + 2 + ul, sl - 2 - ul);
                        if (rc) return rc;
                    }
                    break;
                }
                // Unrecognised sub-items are kept as they came, so GetBinary can write them out
                // again.
                default: {
                    int rc = AddUserInfo(st, sb, sl);
                    if (rc) return rc;
                }
                }
                s += 4 + sl;
            }
            break;
        }
        // At this level an unknown item ends the reading, unlike the sub-items inside, which are
        // skipped or kept.
        default: return DICOM_ERROR_PDU_TYPE;
        }
        at += 4 + len;
    }
    return 0;
}
