// Message services over an association: command and data sets cut into
// P-DATA-TF values and put together again, and the messages dispatched.
#include "dicom_classes.h"
#include "net_classes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Command sets use this encoding in both directions, whatever transfer syntax their context agreed
// on: SendSet writes them with it and ReceiveData loads them with it. Only data sets go through
// EncodingOf.
constexpr uint16_t kImplicit = DS_LITTLE_ENDIAN | DS_IMPLICIT_VR;
constexpr uint16_t kExplicit = DS_LITTLE_ENDIAN | DS_EXPLICIT_VR;
// command fragments are small by nature; a peer cannot grow them further
constexpr uint32_t kCommandLimit = 64 * 1024;
// received data sets up to this size are collected in memory
constexpr uint64_t kMemoryCollect = 32u << 20;
// the largest memory block a connection keeps between data sets
constexpr uint32_t kMemoryKept = 1u << 20;

// Reads a big-endian length, the byte order of PDU headers: 00 00 00 66 gives 102. The casts come
// before the shifts because a byte of 0x80 or more, promoted to int, would not fit when shifted by
// 24.
uint32_t Get32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The encoding of data sets on a context of this transfer syntax: implicit
// VR little endian and explicit VR big endian name themselves, and every
// other syntax (the compressed ones and any we do not know) is explicit VR
// little endian, as the standard has it.
uint16_t EncodingOf(const char *ts) {
    // A missing name counts as implicit VR, the DICOM default. The whole string is compared and
    // not a prefix, so 1.2.840.10008.1.2.4.50 (JPEG baseline) falls through to kExplicit although
    // it begins like the implicit one.
    if (!ts || !strcmp(ts, "1.2.840.10008.1.2") || !strcmp(ts, "1.2.840.10008.1.20")) return kImplicit;
    if (!strcmp(ts, "1.2.840.10008.1.2.2")) return DS_BIG_ENDIAN | DS_EXPLICIT_VR;
    return kExplicit;
}

// A null text leaves the element out of the set altogether, which is how the Send methods treat
// their optional arguments. An empty string is still written, as a value of length 0.
void SetText(YDicomDS &ds, uint32_t tag, const char *text) {
    if (text) ds.FindSetValue(nullptr, tag, text, static_cast<uint32_t>(strlen(text)), VALUE_KIND_CHAR);
}
// The 1 counts values, not bytes.
void SetShort(YDicomDS &ds, uint32_t tag, uint16_t v) { ds.FindSetValue(nullptr, tag, &v, 1, VALUE_KIND_SHORT); }

// Returns 0 when the element is missing or holds no value, so a caller can't tell an absent field
// from one that was sent as 0.
uint16_t GetShort(YDicomDS &ds, uint32_t tag) {
    uint16_t v = 0;
    if (ds.FindGetValue(nullptr, tag, &v, 0, 1, VALUE_KIND_SHORT) != 1) v = 0;
    return v;
}

// A text of at most 64 characters, its padding dropped.
struct Text {
    // The extra byte is for the terminator; 64 characters is the DICOM limit for a UID, the
    // longest text read here.
    char s[65] = {};
    Text(YDicomDS &ds, uint32_t tag) {
        uint32_t n = ds.FindGetValue(nullptr, tag, s, 0, 64, VALUE_KIND_CHAR);
        // The count returned is clamped before it serves as an index, so the terminator lands
        // inside the buffer whatever FindGetValue reports.
        s[std::min<uint32_t>(n, 64)] = 0;
        size_t len = strlen(s);
        while (len && (s[len - 1] == ' ' || s[len - 1] == 0)) s[--len] = 0;
        size_t b = 0;
        while (s[b] == ' ') ++b;
        // The ranges overlap, hence memmove, and the + 1 takes the terminator along. "  AB " has
        // lost its trailing space by now; b is 2, and three bytes move to the front to give "AB".
        if (b) memmove(s, s + b, strlen(s + b) + 1);
    }
    // Lets a Text be passed where a handler takes a const char *. The pointer goes into the object
    // itself, so it is good only as long as that Text lives.
    operator const char *() const { return s; }
};

} // namespace

// Nothing is built up front: MakeMessageObjects creates the sets and files when the first message
// is sent or received.
void YDicomNet::InitMessages() {}

// Releases the sets, the collecting files and the staging file. The received sets are reset and
// deleted before the files, since a loaded set may still refer to the file it came from. The
// pointers and the stage name are cleared, so a second call finds nothing to do and a later
// message can create everything anew.
void YDicomNet::FreeMessages() {
    if (m_pRecvCS) m_pRecvCS->ResetDS();
    if (m_pRecvDS) m_pRecvDS->ResetDS();
    delete m_pSendCS;
    delete m_pRecvCS;
    delete m_pRecvDS;
    delete m_pCommandFile;
    delete m_pDataFile;
    m_pSendCS = m_pRecvCS = m_pRecvDS = nullptr;
    m_pCommandFile = m_pDataFile = nullptr;
    if (m_szStage[0]) DeleteFileA(m_szStage);
    m_szStage[0] = 0;
}

// Creates whatever is missing and keeps what exists, so it is cheap to call before each message
// and can be retried after a failure that left some of the objects made. False means at least one
// is still missing.
bool YDicomNet::MakeMessageObjects() {
    // the values edited in command sets and in received data sets stay in
    // memory (a received set that grew large enough to go to a temporary
    // file gets a value file on disk too, see ReceiveData)
    for (YDicomDS **ds : {&m_pSendCS, &m_pRecvCS, &m_pRecvDS})
        if (!*ds) *ds = new (std::nothrow) YDicomDS(nullptr, true);
    if (!m_pCommandFile) m_pCommandFile = new (std::nothrow) YDicomFile;
    if (!m_pDataFile) m_pDataFile = new (std::nothrow) YDicomFile;
    return m_pSendCS && m_pRecvCS && m_pRecvDS && m_pCommandFile && m_pDataFile;
}

// The staging file of large outgoing sets, named on first need.
static bool StageName(const std::string &folder, char *pszStage) {
    // A name once made is used again for later sets, whose contents replace the earlier ones;
    // FreeMessages deletes the file and clears the name.
    if (pszStage[0]) return true;
    char dir[MAX_PATH];
    if (!folder.empty() && folder.size() < sizeof dir)
        strcpy(dir, folder.c_str());
    else if (!GetTempPathA(sizeof dir, dir))
        return false;
    // With 0 as the unique number, Windows picks a free name and creates an empty file under it,
    // which reserves the name. On failure the buffer is cleared so that the next call tries again.
    if (!GetTempFileNameA(dir, "DIC", 0, pszStage)) pszStage[0] = 0;
    return pszStage[0] != 0;
}

// Clears the message state when the connection has ended. It may be reached from inside a handler
// that Dispatch is still running; the sets passed to that handler must then outlive this call, so
// the release is left to the end of the outermost Dispatch.
void YDicomNet::Gone() {
    m_bClosing = 0;
    m_bRequestSeen = 0;
    // handlers still running keep what they were given until they return
    if (m_nDispatching) {
        // Picked up by the Depth destructor in Dispatch once the count of running dispatches is
        // back to 0.
        m_bFreeLater = 1;
        return;
    }
    DropReceived();
    FreeMessages();
}

// ---- sending ----------------------------------------------------------------

// The largest PDU the peer takes: the requester's maximum when we accepted,
// the acceptor's when we requested; 0 for no limit.
uint32_t YDicomNet::PeerMaximum() const {
    // Each side announces in its own associate PDU what it can receive, so the limit for sending
    // is found in the other side's PDU.
    const YDicomAssociate &theirs = m_bRequester ? m_AcceptAssociate : m_RequestAssociate;
    return theirs.IsMaxLength() ? theirs.GetMaxLength() : 0;
}

// 67108864 bytes, compared with the estimate in SendSet and not with the encoded size.
constexpr uint64_t kMemoryStage = 64u << 20;

// Encodes one set in full, to memory or to the staging file, and then sends it as a run of
// P-DATA-TF PDUs with one fragment each. The total size must be known before the first PDU goes
// out, because the last fragment carries a mark. An error midway returns at once, with the earlier
// fragments already handed over.
int YDicomNet::SendSet(uint8_t nId, YDicomDS *pSet, bool bCommand) {
    if (!MakeMessageObjects()) return DICOM_ERROR_MEMORY;
    // The accepted contexts are looked up in the acceptor's PDU whichever side we are, since that
    // is where the results and the chosen transfer syntax stand.
    const YDicomAssociate::Context *c = m_AcceptAssociate.Find(nId);
    if (!c || c->nResult != PDU_ACCEPT_RESULT_SUCCESS) return DICOM_ERROR_PARAMETER;
    // A command set can do without a transfer syntax, but a data set has no defined encoding
    // unless one was agreed.
    if (!bCommand && c->transfers.empty()) return DICOM_ERROR_PARAMETER;
    uint16_t flags = bCommand ? kImplicit : EncodingOf(c->transfers[0].c_str());
    flags |= DS_METAHEADER_ABSENT | DS_GROUP_LENGTHS | DS_EXCLUDE_METAHEADER_GROUP;
    // sets of moderate size are staged in memory, larger ones in the staging
    // file, so that big objects never have to fit in memory twice
    uint64_t rough = 0;
    // A rough sum of 12 bytes of header and the value length for each element; an undefined length
    // adds only the header. The walk stops as soon as the limit is passed, so a huge set is not
    // traversed to the end just to learn that it is huge.
    for (DICOMELEMENT *e = pSet->GetFirstElement(nullptr, 0, 1); e && rough <= kMemoryStage;
         e = pSet->GetNextElement(e, 0, 1))
        rough += 12 + (e->nLength == ELEMENT_LENGTH_MAX ? 0 : e->nLength);
    const bool inMemory = rough <= kMemoryStage;
    YDicomFile stage;
    uint16_t rc;
    uint32_t size;
    if (inMemory) {
        // one block of about the set's size, so that the memory file does
        // not grow (and copy) at every write; what is written is what counts
        void *block = Y_OsAlloc(static_cast<uint32_t>(rough + rough / 8 + 4096));
        if (!block) return DICOM_ERROR_MEMORY;
        if (!stage.SetHandle(reinterpret_cast<intptr_t>(block),
                             DICOM_FILE_MEMORY | DICOM_FILE_READ | DICOM_FILE_WRITE | DICOM_FILE_OWNER)) {
            // The block was not taken over, so it has to be released here.
            Y_OsFree(block);
            return DICOM_ERROR_MEMORY;
        }
        if ((rc = pSet->SaveDS(&stage, flags, true))) return rc;
        // The position after saving is the encoded size; the block itself is larger. The seek back
        // that follows is needed because the pieces are read from the start.
        size = stage.Tell();
        if (!stage.Seek(0, 0)) return DICOM_ERROR_SEEK;
    } else {
        if (!StageName(m_Folder, m_szStage)) return DICOM_ERROR_OPEN;
        if ((rc = pSet->SaveDS(m_szStage, flags))) return rc;
        if (!stage.Open(m_szStage, DICOM_FILE_READ | DICOM_FILE_OWNER)) return DICOM_ERROR_OPEN;
        size = stage.GetSize();
    }
    uint32_t max = PeerMaximum();
    // The peer's maximum counts the bytes after the 6-byte PDU header, and 6 of those go to the
    // item length, context id and control byte. A maximum of 16384 thus leaves 16378 for data.
    // Maxima of 7 or less give fragments of one byte, so the loop below still advances. Without a
    // limit the whole set goes in one PDU.
    uint32_t fragment = max == 0 ? std::max<uint32_t>(size, 1) : (max > 7 ? max - 6 : 1);
    // each PDU is built in its queue node: header, then the set's bytes read into it
    struct Piece {
        YDicomFile *from;
        uint32_t n, done;
        uint8_t id, control;
        // Writes the 12 header bytes and reads the fragment in behind them. For n = 100 the PDU
        // length is 106, the item length 102 (id and control byte included) and the node 112
        // bytes. Each call reads on from where the last one stopped, so the pieces must be filled
        // in order.
        static bool Fill(uint8_t *p, void *user) {
            auto *c = static_cast<Piece *>(user);
            const uint32_t pdu = c->n + 6, item = c->n + 2;
            p[0] = PDU_DATA_TRANSFER;
            p[1] = 0;
            p[2] = uint8_t(pdu >> 24), p[3] = uint8_t(pdu >> 16), p[4] = uint8_t(pdu >> 8), p[5] = uint8_t(pdu);
            p[6] = uint8_t(item >> 24), p[7] = uint8_t(item >> 16), p[8] = uint8_t(item >> 8), p[9] = uint8_t(item);
            p[10] = c->id;
            p[11] = c->control;
            // An empty fragment needs no read; a failed read is reported to the sender by false.
            return !c->n || c->from->Read(p + 12, c->n) == 1;
        }
    } piece{&stage, 0, 0, nId, 0};
    // The body runs at least once, so an empty set still goes out as one empty fragment marked
    // last. With 40000 bytes and fragments of 16378, the pieces are 16378, 16378 and 7244.
    do {
        piece.n = std::min(fragment, size - piece.done);
        piece.done += piece.n;
        // Bit 0 tells a command from a data set and bit 1 marks the last fragment, so the final
        // piece of a command has 3 and that of a data set 2.
        piece.control = static_cast<uint8_t>((bCommand ? 1 : 0) | (piece.done == size ? 2 : 0));
        // The same Piece is changed for the next fragment, so this relies on SendFilled having run
        // Fill by the time it returns.
        if ((rc = static_cast<uint16_t>(SendFilled(piece.n + 12, Piece::Fill, &piece)))) return rc;
    } while (piece.done < size);
    return 0;
}

// Sends a command and, if there is one, its data set on the same context. The command is modified:
// element (0000,0800) is set from whether pDS is given, and nPresent is ignored when it is null.
int YDicomNet::SendMessage(uint8_t nId, YDicomDS *pCS, YDicomDS *pDS, uint16_t nPresent) {
    if (!pCS) return DICOM_ERROR_PARAMETER;
    // Must be set before the command is encoded, as the receiver decides from it whether to wait
    // for a data set.
    SetShort(*pCS, 0x00000800, pDS ? nPresent : COMMAND_DATASET_ABSENT);
    int rc = SendSet(nId, pCS, true);
    // If the command could not be sent the data set is held back, since it would arrive with no
    // command to belong to.
    if (rc || !pDS) return rc;
    return SendSet(nId, pDS, false);
}

int YDicomNet::SendData(uint8_t nId, YDicomDS *pCS, YDicomDS *pDS) {
    return SendMessage(nId, pCS, pDS, COMMAND_DATASET_PRESENT);
}

// The reused command set, from its template with only what is given.
YDicomDS *YDicomNet::Command(uint16_t nField) {
    // A null result makes the Send methods return DICOM_ERROR_MEMORY.
    if (!MakeMessageObjects()) return nullptr;
    m_pSendCS->InitCS(nField & ~COMMAND_RESPONSE, (nField & COMMAND_RESPONSE) ? 0 : 1);
    // template elements stay out unless a value is given for them
    for (DICOMELEMENT *e = m_pSendCS->GetFirstElement(nullptr, 1, 0); e;) {
        // The successor is fetched first, because e can't be used to move on once it has been
        // deleted.
        DICOMELEMENT *next = m_pSendCS->GetNextElement(e, 1, 0);
        if (e->nTag != 0x00000100) m_pSendCS->DeleteElement(e);
        e = next;
    }
    // Puts the field in if the template brought none; this is the one element each command starts
    // out with.
    if (!m_pSendCS->FindFirstElement(nullptr, 0x00000100, 1)) SetShort(*m_pSendCS, 0x00000100, nField);
    return m_pSendCS;
}

namespace {
// Short names for the command elements shared by many messages. It only refers to the command set,
// so it must not outlive it.
struct Fields {
    YDicomDS &cs;
    void Id(uint16_t v) { SetShort(cs, 0x00000110, v); }
    void Responded(uint16_t v) { SetShort(cs, 0x00000120, v); }
    void Status(uint16_t v) { SetShort(cs, 0x00000900, v); }
    void Priority(uint16_t v) { SetShort(cs, 0x00000700, v); }
    // Null arguments write nothing, so C-FIND, C-GET, C-MOVE and C-ECHO, which name no instance,
    // leave (0000,1000) out.
    void Affected(const char *cls, const char *inst = nullptr) {
        SetText(cs, 0x00000002, cls);
        SetText(cs, 0x00001000, inst);
    }
    // Used by the N-GET, N-SET, N-ACTION and N-DELETE requests, which address an object that
    // already exists. Their responses name it with Affected, and Dispatch reads the two pairs
    // accordingly.
    void Requested(const char *cls, const char *inst) {
        SetText(cs, 0x00000003, cls);
        SetText(cs, 0x00001001, inst);
    }
    void Counts(uint16_t r, uint16_t c, uint16_t f, uint16_t w) {
        SetShort(cs, 0x00001020, r);
        SetShort(cs, 0x00001021, c);
        SetShort(cs, 0x00001022, f);
        SetShort(cs, 0x00001023, w);
    }
};
} // namespace

// Opens each Send method: it declares cs and f in the method's own scope and returns from the
// method when no command set can be had. It is therefore usable once per scope and as a statement
// of its own.
#define YX_COMMAND(field)                                                                                              \
    YDicomDS *cs = Command(field);                                                                                     \
    if (!cs) return DICOM_ERROR_MEMORY;                                                                                \
    Fields f{*cs};

int YDicomNet::SendCStoreRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                 uint16_t nPriority, const char *pszMoveTitle, uint16_t nMoveMessage, YDicomDS *pDS) {
    YX_COMMAND(COMMAND_C_STORE);
    f.Id(nMessage);
    f.Priority(nPriority);
    // The move originator's message id is written even when it is 0, whereas the title below is
    // left out when null.
    SetShort(*cs, 0x00001031, nMoveMessage);
    SetText(*cs, 0x00001030, pszMoveTitle);
    f.Affected(pszClass, pszInstance);
    return SendMessage(nId, cs, pDS, COMMAND_DATASET_PRESENT);
}

int YDicomNet::SendCStoreResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                  uint16_t nStatus) {
    YX_COMMAND(COMMAND_C_STORE | COMMAND_RESPONSE);
    f.Responded(nMessage);
    f.Status(nStatus);
    f.Affected(pszClass, pszInstance);
    return SendMessage(nId, cs, nullptr, 0);
}

int YDicomNet::SendCFindRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nPriority,
                                YDicomDS *pDS) {
    YX_COMMAND(COMMAND_C_FIND);
    f.Id(nMessage);
    f.Priority(nPriority);
    f.Affected(pszClass);
    // The identifier value differs from the one used for other data sets, but ReceiveData tests
    // only for COMMAND_DATASET_ABSENT, so either one announces a set.
    return SendMessage(nId, cs, pDS, COMMAND_DATASET_IDENTIFIER);
}

int YDicomNet::SendCFindResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nStatus,
                                 YDicomDS *pDS) {
    YX_COMMAND(COMMAND_C_FIND | COMMAND_RESPONSE);
    f.Responded(nMessage);
    f.Status(nStatus);
    f.Affected(pszClass);
    // A null pDS turns this into a response without identifier, as for the final status of a
    // query; SendMessage then marks the data set absent.
    return SendMessage(nId, cs, pDS, COMMAND_DATASET_PRESENT);
}

int YDicomNet::SendCGetRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nPriority,
                               YDicomDS *pDS) {
    YX_COMMAND(COMMAND_C_GET);
    f.Id(nMessage);
    f.Priority(nPriority);
    f.Affected(pszClass);
    return SendMessage(nId, cs, pDS, COMMAND_DATASET_IDENTIFIER);
}

int YDicomNet::SendCGetResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nStatus,
                                uint16_t nRemaining, uint16_t nCompleted, uint16_t nFailed, uint16_t nWarning,
                                YDicomDS *pDS) {
    YX_COMMAND(COMMAND_C_GET | COMMAND_RESPONSE);
    f.Responded(nMessage);
    f.Status(nStatus);
    // The four counts are written as given, zeros included.
    f.Counts(nRemaining, nCompleted, nFailed, nWarning);
    f.Affected(pszClass);
    return SendMessage(nId, cs, pDS, COMMAND_DATASET_PRESENT);
}

int YDicomNet::SendCMoveRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nPriority,
                                const char *pszDestination, YDicomDS *pDS) {
    YX_COMMAND(COMMAND_C_MOVE);
    f.Id(nMessage);
    f.Priority(nPriority);
    f.Affected(pszClass);
    SetText(*cs, 0x00000600, pszDestination);
    return SendMessage(nId, cs, pDS, COMMAND_DATASET_IDENTIFIER);
}

int YDicomNet::SendCMoveResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nStatus,
                                 uint16_t nRemaining, uint16_t nCompleted, uint16_t nFailed, uint16_t nWarning,
                                 YDicomDS *pDS) {
    YX_COMMAND(COMMAND_C_MOVE | COMMAND_RESPONSE);
    f.Responded(nMessage);
    f.Status(nStatus);
    f.Counts(nRemaining, nCompleted, nFailed, nWarning);
    f.Affected(pszClass);
    return SendMessage(nId, cs, pDS, COMMAND_DATASET_PRESENT);
}

int YDicomNet::SendCCancelRequest(uint8_t nId, uint16_t nMessage) {
    YX_COMMAND(COMMAND_C_CANCEL);
    // A cancel has no message id of its own: it names the request to be stopped in the field that
    // responses use, and Dispatch reads it from there.
    f.Responded(nMessage);
    return SendMessage(nId, cs, nullptr, 0);
}

int YDicomNet::SendCEchoRequest(uint8_t nId, uint16_t nMessage, const char *pszClass) {
    YX_COMMAND(COMMAND_C_ECHO);
    f.Id(nMessage);
    f.Affected(pszClass);
    return SendMessage(nId, cs, nullptr, 0);
}

int YDicomNet::SendCEchoResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nStatus) {
    YX_COMMAND(COMMAND_C_ECHO | COMMAND_RESPONSE);
    f.Responded(nMessage);
    f.Status(nStatus);
    f.Affected(pszClass);
    return SendMessage(nId, cs, nullptr, 0);
}

int YDicomNet::SendNReportRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                  uint16_t nEvent, YDicomDS *pDS) {
    YX_COMMAND(COMMAND_N_REPORT);
    f.Id(nMessage);
    SetShort(*cs, 0x00001002, nEvent);
    f.Affected(pszClass, pszInstance);
    return SendMessage(nId, cs, pDS, COMMAND_DATASET_PRESENT);
}

int YDicomNet::SendNReportResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                   uint16_t nStatus, uint16_t nEvent, YDicomDS *pDS) {
    YX_COMMAND(COMMAND_N_REPORT | COMMAND_RESPONSE);
    f.Responded(nMessage);
    f.Status(nStatus);
    SetShort(*cs, 0x00001002, nEvent);
    f.Affected(pszClass, pszInstance);
    return SendMessage(nId, cs, pDS, COMMAND_DATASET_PRESENT);
}

int YDicomNet::SendNGetRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                               const uint32_t *pAttributes, uint32_t nCount) {
    YX_COMMAND(COMMAND_N_GET);
    f.Id(nMessage);
    // nCount is the number of tags, not bytes. Without a list the element is left out, which in
    // DICOM asks for all attributes.
    if (pAttributes && nCount) cs->FindSetValue(nullptr, 0x00001005, pAttributes, nCount, VALUE_KIND_LONG);
    f.Requested(pszClass, pszInstance);
    return SendMessage(nId, cs, nullptr, 0);
}

int YDicomNet::SendNGetResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                uint16_t nStatus, YDicomDS *pDS) {
    YX_COMMAND(COMMAND_N_GET | COMMAND_RESPONSE);
    f.Responded(nMessage);
    f.Status(nStatus);
    f.Affected(pszClass, pszInstance);
    return SendMessage(nId, cs, pDS, COMMAND_DATASET_PRESENT);
}

int YDicomNet::SendNSetRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                               YDicomDS *pDS) {
    YX_COMMAND(COMMAND_N_SET);
    f.Id(nMessage);
    f.Requested(pszClass, pszInstance);
    return SendMessage(nId, cs, pDS, COMMAND_DATASET_PRESENT);
}

int YDicomNet::SendNSetResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                uint16_t nStatus, YDicomDS *pDS) {
    YX_COMMAND(COMMAND_N_SET | COMMAND_RESPONSE);
    f.Responded(nMessage);
    f.Status(nStatus);
    f.Affected(pszClass, pszInstance);
    return SendMessage(nId, cs, pDS, COMMAND_DATASET_PRESENT);
}

int YDicomNet::SendNActionRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                  uint16_t nAction, YDicomDS *pDS) {
    YX_COMMAND(COMMAND_N_ACTION);
    f.Id(nMessage);
    SetShort(*cs, 0x00001008, nAction);
    f.Requested(pszClass, pszInstance);
    return SendMessage(nId, cs, pDS, COMMAND_DATASET_PRESENT);
}

int YDicomNet::SendNActionResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                   uint16_t nStatus, uint16_t nAction, YDicomDS *pDS) {
    YX_COMMAND(COMMAND_N_ACTION | COMMAND_RESPONSE);
    f.Responded(nMessage);
    f.Status(nStatus);
    SetShort(*cs, 0x00001008, nAction);
    f.Affected(pszClass, pszInstance);
    return SendMessage(nId, cs, pDS, COMMAND_DATASET_PRESENT);
}

int YDicomNet::SendNCreateRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                  YDicomDS *pDS) {
    YX_COMMAND(COMMAND_N_CREATE);
    f.Id(nMessage);
    // A null pszInstance leaves the instance UID out, which in DICOM lets the performer assign one
    // and return it in the response.
    f.Affected(pszClass, pszInstance);
    return SendMessage(nId, cs, pDS, COMMAND_DATASET_PRESENT);
}

int YDicomNet::SendNCreateResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                   uint16_t nStatus, YDicomDS *pDS) {
    YX_COMMAND(COMMAND_N_CREATE | COMMAND_RESPONSE);
    f.Responded(nMessage);
    f.Status(nStatus);
    f.Affected(pszClass, pszInstance);
    return SendMessage(nId, cs, pDS, COMMAND_DATASET_PRESENT);
}

int YDicomNet::SendNDeleteRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance) {
    YX_COMMAND(COMMAND_N_DELETE);
    f.Id(nMessage);
    f.Requested(pszClass, pszInstance);
    return SendMessage(nId, cs, nullptr, 0);
}

int YDicomNet::SendNDeleteResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                   uint16_t nStatus) {
    YX_COMMAND(COMMAND_N_DELETE | COMMAND_RESPONSE);
    f.Responded(nMessage);
    f.Status(nStatus);
    f.Affected(pszClass, pszInstance);
    return SendMessage(nId, cs, nullptr, 0);
}

#undef YX_COMMAND

// ---- receiving --------------------------------------------------------------

void YDicomNet::DropReceived() {
    // Makes room for the next message. Each set lets go of its contents before its file is closed
    // or emptied, and each pointer is tested because a dispatch that ended the connection may have
    // freed them all.
    if (m_pRecvCS) m_pRecvCS->ResetDS();
    if (m_pCommandFile) m_pCommandFile->Close(1);
    // a data set of moderate size leaves its block for the next one, which
    // then lands without a new allocation
    if (m_pRecvDS) m_pRecvDS->EmptyDS();
    // When the file can't be kept for reuse, the set is reset fully and the file closed. A file on
    // disk left by Spill is replaced by one in memory, which the size test in ReceiveData depends
    // on.
    if (m_pDataFile && !m_pDataFile->Empty(kMemoryKept)) {
        if (m_pRecvDS) m_pRecvDS->ResetDS();
        m_pDataFile->Close(1);
        // the next data set starts in memory again
        if (!(m_pDataFile->GetFlags() & DICOM_FILE_MEMORY))
            m_pDataFile->Open(nullptr, DICOM_FILE_MEMORY | DICOM_FILE_READ | DICOM_FILE_WRITE | DICOM_FILE_OWNER);
    }
    m_bCommandKept = 0;
}

// Moves the data set collected so far from memory to a temporary file.
bool YDicomNet::Spill() {
    // The new file is filled completely before it takes the place of the old one, so a failure at
    // any point leaves m_pDataFile as the member and returns false.
    auto *disk = new (std::nothrow) YDicomFile;
    if (!disk || !disk->Open(m_Folder.empty() ? nullptr : m_Folder.c_str(),
                             DICOM_FILE_CREATE | DICOM_FILE_READ | DICOM_FILE_WRITE | DICOM_FILE_TEMPORARY |
                                 DICOM_FILE_OWNER | DICOM_FILE_DELETE)) {
        delete disk;
        return false;
    }
    uint8_t chunk[65536];
    const uint32_t size = m_pDataFile->GetSize();
    bool ok = m_pDataFile->Seek(0, 0) == 1;
    for (uint32_t at = 0; ok && at < size;) {
        // The last chunk is cut to what remains: 150000 bytes go as 65536, 65536 and 18928.
        const uint32_t n = std::min<uint32_t>(sizeof chunk, size - at);
        ok = m_pDataFile->Read(chunk, n) == 1 && disk->Write(chunk, n) == 1;
        at += n;
    }
    if (!ok) {
        disk->Close(1);
        delete disk;
        return false;
    }
    // the received set may still name the memory file as the one it was loaded from
    if (m_pRecvDS) m_pRecvDS->ResetDS();
    delete m_pDataFile;
    // The object behind m_pDataFile changes here, so a reference taken before the call no longer
    // holds.
    m_pDataFile = disk;
    return true;
}

// Takes one whole P-DATA-TF PDU and adds its fragments to the command or data file. What is
// incomplete stays in those files until a later call brings the last fragment; then the set is
// loaded and, once the message is complete, dispatched.
void YDicomNet::ReceiveData(const uint8_t *pData, uint32_t nLength) {
    // Gives up the message being collected, including a command that waits for its data set,
    // before the error is reported.
    auto fail = [&](uint16_t status) {
        DropReceived();
        OnReceive(status, PDU_DATA_TRANSFER, pData, nLength);
    };
    if (!MakeMessageObjects()) return fail(DICOM_ERROR_MEMORY);
    // Skips the PDU type, the reserved byte and the 4-byte length.
    uint32_t at = 6;
    // The state is tested again on each turn because a handler run from Dispatch may have closed
    // the connection; m_pCommandFile is null once FreeMessages has run.
    while (m_hWnd && m_pCommandFile && !m_bClosing && nLength - at >= 4) {
        uint32_t item = Get32(pData + at);
        // The length covers the context id and the control byte, so a value below 2 can't hold
        // them.
        if (item < 2) break;
        // each value must fit in what is left of its PDU: a broken PDU ends the association
        if (item > nLength - at - 4) {
            fail(DICOM_ERROR_PDU_LENGTH);
            // OnReceive has run in between and may have closed the connection already.
            if (m_hWnd)
                EndByUs(DICOM_ERROR_PDU_LENGTH, PDU_ABORT, 0, PDU_ABORT_SOURCE_PROVIDER, PDU_ABORT_REASON_INVALID_PARAM);
            return;
        }
        const uint8_t id = pData[at + 4], control = pData[at + 5];
        const uint8_t *frag = pData + at + 6;
        const uint32_t n = item - 2;
        // In a PDU of 112 bytes with one item of 102, n is 100 and at moves from 6 to 112, which
        // ends the loop.
        at += 4 + item;
        const bool command = control & 1, last = control & 2;
        // both sets are collected in memory; a data set that grows large
        // moves to a temporary file, so big objects need not fit in memory
        if (!command && (m_pDataFile->GetFlags() & DICOM_FILE_MEMORY) &&
            uint64_t(m_pDataFile->GetSize()) + n > kMemoryCollect && !Spill())
            return fail(DICOM_ERROR_OPEN);
        // Bound after the possible Spill, which replaces the object that m_pDataFile points to.
        YDicomFile &file = command ? *m_pCommandFile : *m_pDataFile;
        if (!file.IsOpen() && !file.Open(nullptr, DICOM_FILE_MEMORY | DICOM_FILE_READ | DICOM_FILE_WRITE |
                                                      DICOM_FILE_OWNER))
            return fail(DICOM_ERROR_OPEN);
        // Summed in 64 bits, so a large fragment length can't wrap round and pass the limit.
        if (command && file.GetSize() + uint64_t(n) > kCommandLimit) return fail(DICOM_ERROR_PDU_LENGTH);
        // Each fragment goes to the end of the file, wherever the position was left. An empty one
        // writes nothing, yet if marked last it still completes the set.
        if (n && (file.Seek(static_cast<int32_t>(file.GetSize()), 0) != 1 || file.Write(frag, n) != 1))
            return fail(DICOM_ERROR_WRITE);
        if (!last) continue;
        const YDicomAssociate::Context *c = m_AcceptAssociate.Find(id);
        // Stays null if the context is unknown, refused or without a transfer syntax. That stops a
        // data set further down, but not a command, whose encoding is fixed.
        const char *ts = c && c->nResult == 0 && !c->transfers.empty() ? c->transfers[0].c_str() : nullptr;
        if (command) {
            file.Seek(0, 0);
            uint16_t rc = m_pRecvCS->LoadDS(&file, DS_METAHEADER_ABSENT | kImplicit, 0);
            if (rc) return fail(rc);
            // Preset so that a command lacking this element is taken as one without a data set and
            // is dispatched at once.
            uint16_t type = COMMAND_DATASET_ABSENT;
            m_pRecvCS->FindGetValue(nullptr, 0x00000800, &type, 0, 1, VALUE_KIND_SHORT);
            if (type == COMMAND_DATASET_ABSENT) {
                Dispatch(id, m_pRecvCS, nullptr);
                DropReceived();
            } else {
                // The command stays loaded in m_pRecvCS until the last fragment of its data set
                // arrives, perhaps several PDUs later.
                m_bCommandKept = 1;
            }
        } else {
            if (!ts) return fail(DICOM_ERROR_PDU_ID);
            // Has to come before LoadDS, so that a set read from a file on disk keeps its edited
            // values there too.
            m_pRecvDS->ValuesOnDisk(!(file.GetFlags() & DICOM_FILE_MEMORY),
                                    m_Folder.empty() ? nullptr : m_Folder.c_str());
            file.Seek(0, 0);
            uint16_t rc = m_pRecvDS->LoadDS(&file, static_cast<uint16_t>(DS_METAHEADER_ABSENT | EncodingOf(ts)), 0);
            if (rc) return fail(rc);
            // Data sets travel without a meta header. Transfer syntax and SOP class are filled in
            // from the context so that handlers find them in the set; c can't be null here, as ts
            // was taken from it.
            SetText(*m_pRecvDS, 0x00020010, ts);
            SetText(*m_pRecvDS, 0x00020002, c->szAbstract);
            Dispatch(id, m_pRecvCS, m_pRecvDS);
            DropReceived();
        }
    }
}

// Reads the command's fields once, offers the message to OnReceiveData and then calls the handler
// for its kind. Fields the command lacks arrive as 0 or an empty string, and pDS is null when no
// data set came. The sets belong to the connection and are dropped after the return, so a handler
// must copy what it wants to keep.
void YDicomNet::Dispatch(uint8_t nId, YDicomDS *pCS, YDicomDS *pDS) {
    YDicomDS &cs = *pCS;
    const uint16_t field = GetShort(cs, 0x00000100);
    const uint16_t id = GetShort(cs, 0x00000110), responded = GetShort(cs, 0x00000120);
    const uint16_t status = GetShort(cs, 0x00000900), priority = GetShort(cs, 0x00000700);
    // These are copies on the stack, so the strings passed to the handlers don't depend on the
    // command set.
    const Text affected(cs, 0x00000002), requested(cs, 0x00000003);
    const Text instance(cs, 0x00001000), requestedInstance(cs, 0x00001001);
    const uint16_t event = GetShort(cs, 0x00001002), action = GetShort(cs, 0x00001008);
    const uint16_t remaining = GetShort(cs, 0x00001020), completed = GetShort(cs, 0x00001021);
    const uint16_t failed = GetShort(cs, 0x00001022), warning = GetShort(cs, 0x00001023);
    // a handler that closes the connection must not take the sets from under the others
    struct Depth {
        YDicomNet *net;
        explicit Depth(YDicomNet *n) : net(n) { ++net->m_nDispatching; }
        ~Depth() {
            // Dispatches may nest, and only the outermost one frees. If a handler at depth 2 ends
            // the connection, Gone sets the flag, the inner exit brings the count to 1 and the
            // outer one to 0, where the release is done.
            if (--net->m_nDispatching == 0 && net->m_bFreeLater) {
                net->m_bFreeLater = 0;
                net->DropReceived();
                net->FreeMessages();
            }
        }
    } depth(this);
    OnReceiveData(nId, pCS, pDS);
    // The general handler may have closed the connection; the specific one is then not called.
    if (!m_hWnd) return;
    switch (field) {
    case COMMAND_C_STORE:
        // The temporary Text lives until the call returns, so the move title is good for the
        // length of the handler.
        OnReceiveCStoreRequest(nId, id, affected, instance, priority, Text(cs, 0x00001030), GetShort(cs, 0x00001031),
                               pDS);
        break;
    case COMMAND_C_STORE | COMMAND_RESPONSE:
        OnReceiveCStoreResponse(nId, responded, affected, instance, status);
        break;
    case COMMAND_C_FIND: OnReceiveCFindRequest(nId, id, affected, priority, pDS); break;
    case COMMAND_C_FIND | COMMAND_RESPONSE: OnReceiveCFindResponse(nId, responded, affected, status, pDS); break;
    case COMMAND_C_GET: OnReceiveCGetRequest(nId, id, affected, priority, pDS); break;
    case COMMAND_C_GET | COMMAND_RESPONSE:
        OnReceiveCGetResponse(nId, responded, affected, status, remaining, completed, failed, warning, pDS);
        break;
    case COMMAND_C_MOVE: OnReceiveCMoveRequest(nId, id, affected, priority, Text(cs, 0x00000600), pDS); break;
    case COMMAND_C_MOVE | COMMAND_RESPONSE:
        OnReceiveCMoveResponse(nId, responded, affected, status, remaining, completed, failed, warning, pDS);
        break;
    case COMMAND_C_CANCEL: OnReceiveCCancelRequest(nId, responded); break;
    case COMMAND_C_ECHO: OnReceiveCEchoRequest(nId, id, affected); break;
    case COMMAND_C_ECHO | COMMAND_RESPONSE: OnReceiveCEchoResponse(nId, responded, affected, status); break;
    case COMMAND_N_REPORT: OnReceiveNReportRequest(nId, id, affected, instance, event, pDS); break;
    case COMMAND_N_REPORT | COMMAND_RESPONSE:
        OnReceiveNReportResponse(nId, responded, affected, instance, status, event, pDS);
        break;
    case COMMAND_N_GET: {
        // Called without a buffer first to learn the number of tags, then again below to fetch
        // them.
        uint32_t count = cs.FindGetValue(nullptr, 0x00001005, nullptr, 0, 0xFFFFFFFF, VALUE_KIND_LONG);
        std::unique_ptr<uint32_t[]> list(count ? new (std::nothrow) uint32_t[count] : nullptr);
        // If the list can't be allocated the handler is still called, with a null list and a count
        // of 0, just as for a request that named no attributes.
        if (count && !list) count = 0;
        if (count) count = cs.FindGetValue(nullptr, 0x00001005, list.get(), 0, count, VALUE_KIND_LONG);
        OnReceiveNGetRequest(nId, id, requested, requestedInstance, list.get(), count);
        break;
    }
    case COMMAND_N_GET | COMMAND_RESPONSE: OnReceiveNGetResponse(nId, responded, affected, instance, status, pDS); break;
    case COMMAND_N_SET: OnReceiveNSetRequest(nId, id, requested, requestedInstance, pDS); break;
    case COMMAND_N_SET | COMMAND_RESPONSE: OnReceiveNSetResponse(nId, responded, affected, instance, status, pDS); break;
    case COMMAND_N_ACTION: OnReceiveNActionRequest(nId, id, requested, requestedInstance, action, pDS); break;
    case COMMAND_N_ACTION | COMMAND_RESPONSE:
        OnReceiveNActionResponse(nId, responded, affected, instance, status, action, pDS);
        break;
    case COMMAND_N_CREATE: OnReceiveNCreateRequest(nId, id, affected, instance, pDS); break;
    case COMMAND_N_CREATE | COMMAND_RESPONSE:
        OnReceiveNCreateResponse(nId, responded, affected, instance, status, pDS);
        break;
    case COMMAND_N_DELETE: OnReceiveNDeleteRequest(nId, id, requested, requestedInstance); break;
    case COMMAND_N_DELETE | COMMAND_RESPONSE: OnReceiveNDeleteResponse(nId, responded, affected, instance, status); break;
    // Any field without a case above, a response to C-CANCEL for one, goes here with both sets.
    default: OnReceiveUnknown(nId, pCS, pDS); break;
    }
}
