// The image-server exchange and the file calls over a stream.
#include "imageserver.h"

#include "fileio.h"

#include <algorithm>

namespace yxcom {
namespace {

// Borrowed, not AddRef'd: whoever sets it keeps the stream alive until it is set back to null.
// Being per thread, redirects on two threads do not see each other's stream.
thread_local IStream *t_stream = nullptr;

FORMATETC EmbedSource() {
    return FORMATETC{static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Embed Source")), nullptr, DVASPECT_CONTENT, -1,
                     TYMED_ISTORAGE};
}

// The object's IOleObject when it is of the server's class, else null.
IOleObject *ServerObject(IUnknown *server) {
    IOleObject *ole = nullptr;
    if (!server || server->QueryInterface(IID_IOleObject, reinterpret_cast<void **>(&ole)) != S_OK || !ole)
        return nullptr;
    CLSID cls{};
    // QueryInterface has added a reference by now, so the mismatch path drops it; on success that
    // reference passes to the caller.
    if (ole->GetUserClassID(&cls) != S_OK || cls != kImageServerClass) {
        ole->Release();
        return nullptr;
    }
    return ole;
}

} // namespace

void SetCurrentStream(IStream *stream) { t_stream = stream; }
IStream *CurrentStream() { return t_stream; }

// The name and flags are ignored, since the stream is already chosen. The handle 1 is a mere
// token: the other calls go by the thread's stream and not by the handle.
YFILE StreamOpen(const char *, int, int, void *) {
    if (!t_stream) return static_cast<YFILE>(-1);
    LARGE_INTEGER zero{};
    t_stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return static_cast<YFILE>(1);
}

int StreamRead(YFILE, void *buffer, uint32_t count, void *) {
    if (!t_stream) return -1;
    uint32_t total = 0;
    while (total < count) {
        // A short piece is taken as the end of the stream, so fewer bytes than asked is a normal
        // result. A count of 70000 goes as 32767, 32767 and 4466.
        const ULONG piece = std::min<uint32_t>(count - total, 32767);
        ULONG got = 0;
        if (FAILED(t_stream->Read(static_cast<BYTE *>(buffer) + total, piece, &got))) return -1;
        total += got;
        if (got < piece) break;
    }
    return static_cast<int>(total);
}

int StreamWrite(YFILE, const void *buffer, uint32_t count, void *) {
    ULONG done = 0;
    if (!t_stream || FAILED(t_stream->Write(buffer, count, &done))) return -1;
    return static_cast<int>(done);
}

int32_t StreamSeek(YFILE, int32_t offset, int origin, void *) {
    // Origins 0, 1 and 2 have the same values as STREAM_SEEK_SET, STREAM_SEEK_CUR and
    // STREAM_SEEK_END, so a checked origin can be cast straight through.
    if (!t_stream || origin < 0 || origin > 2) return -1;
    LARGE_INTEGER move;
    move.QuadPart = offset; // sign-extended
    ULARGE_INTEGER pos{};
    if (FAILED(t_stream->Seek(move, static_cast<DWORD>(origin), &pos))) return -1;
    return static_cast<int32_t>(static_cast<uint32_t>(pos.QuadPart));
}

int StreamClose(YFILE, void *) { return 0; }

StreamRedirect::StreamRedirect(IStream *stream) {
    SetCurrentStream(stream);
    Y_RedirectIO(StreamOpen, StreamRead, StreamWrite, StreamSeek, StreamClose, nullptr);
}
StreamRedirect::~StreamRedirect() {
    // The callbacks go first, then the stream they use. An earlier stream is not put back but
    // replaced by null, so two redirects must not be nested on one thread.
    Y_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    SetCurrentStream(nullptr);
}

ServerContents::~ServerContents() {
    // Released from the inside out: the stream lies in the medium's storage, which came from the
    // data object. A tymed of 0 means no medium was received.
    if (m_stream) m_stream->Release();
    if (m_medium.tymed) ReleaseStgMedium(&m_medium);
    if (m_data) m_data->Release();
    if (m_ole) m_ole->Release();
}

// A failed step leaves what was already acquired in the members for the destructor to release.
// Call it once per object, since a second call would overwrite held pointers.
int ServerContents::Open(IUnknown *server) {
    m_ole = ServerObject(server);
    if (!m_ole || m_ole->GetClipboardData(0, &m_data) != S_OK || !m_data) return -13;
    FORMATETC fe = EmbedSource();
    if (m_data->GetData(&fe, &m_medium) != S_OK || m_medium.tymed != TYMED_ISTORAGE || !m_medium.pstg) return -2;
    if (m_medium.pstg->OpenStream(u"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &m_stream) != S_OK)
        return -14;
    return 1;
}

int ServerImageLength(IStream *stream, int32_t *length) {
    *length = 0;
    LARGE_INTEGER zero{};
    uint32_t magic = 0;
    ULONG got = 0;
    STATSTG stat{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    const bool head = stream->Read(&magic, 4, &got) == S_OK && got == 4 && magic == kServerMagic;
    const bool sized = head && stream->Stat(&stat, STATFLAG_NONAME) == S_OK;
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    // The size is unsigned, so anything below 8 must go before the subtraction. A stream of 1078
    // bytes gives a length of 1070.
    if (!sized || stat.cbSize.QuadPart < 8) return -9;
    // the image must lie inside the stream
    if (stat.cbSize.QuadPart - 8 > static_cast<uint64_t>(INT32_MAX)) return -7;
    *length = static_cast<int32_t>(stat.cbSize.QuadPart - 8);
    return 1;
}

// The status gates the steps: once it leaves 1, the later ones are skipped and control falls to
// the releases at the end, which pass over null pointers.
int WriteServerBitmap(IUnknown *server, struct_YORL_Bitmap *bitmap, _SAVEFILEOPTION *opts) {
    IOleObject *ole = ServerObject(server);
    IDataObject *data = nullptr;
    ILockBytes *bytes = nullptr;
    IStorage *storage = nullptr;
    IStream *stream = nullptr;
    int status = ole ? 1 : -13;
    if (status == 1 && server->QueryInterface(IID_IDataObject, reinterpret_cast<void **>(&data)) != S_OK) status = -13;
    if (status == 1 && (CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes) != S_OK ||
                        StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                                                     &storage) != S_OK))
        status = -1;
    if (status == 1 &&
        storage->CreateStream(u"Contents", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stream) != S_OK)
        status = -1;
    if (status == 1) {
        StreamRedirect redirect(stream);
        const uint32_t head[2] = {kServerMagic, kServerVersion};
        ULONG done = 0;
        if (stream->Write(head, sizeof head, &done) != S_OK || done != sizeof head) status = -5;
        const int b = bitmap->nBitsPerPixel;
        // Rounded up to the next depth in the list: 2 gives 4, 5 gives 8 and 16 gives 24.
        const int depth = b == 1 ? 1 : b <= 4 ? 4 : b <= 8 ? 8 : 24;
        int32_t written = 0;
        // The BMP starts at offset 8, right behind the two 32-bit words of the head.
        if (status == 1)
            status = Y_SaveFileOffset(static_cast<YFILE>(1), 8, &written, bitmap, FILE_BMP, depth, 0, 0, nullptr,
                                      nullptr, opts);
    }
    // The stream was opened exclusively, so it must be closed before the object gets the storage
    // and can open the stream itself.
    if (stream) stream->Release();
    if (status == 1) {
        FORMATETC fe = EmbedSource();
        STGMEDIUM medium{};
        medium.tymed = TYMED_ISTORAGE;
        medium.pstg = storage;
        // the object takes the storage over
        if (data->SetData(&fe, &medium, TRUE) != S_OK) status = -13;
        else storage = nullptr;
    }
    if (storage) storage->Release();
    if (bytes) bytes->Release();
    if (data) data->Release();
    if (ole) ole->Release();
    return status;
}

} // namespace yxcom
