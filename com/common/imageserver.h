// The exchange of a bitmap with the outside image server: its objects give
// an "Embed Source" storage whose stream "Contents" holds a magic, a version
// and a BMP file; and the thread's file calls redirected over such a stream.
#pragma once

#include <yx/yxcom.h>
#include <yx/yxcomctl.h> // IOleObject
#include <yx/yxfile.h>

#include <cstdint>

namespace yxcom {

// The head of the "Contents" stream.
constexpr uint32_t kServerMagic = 0x12345678u;
constexpr uint32_t kServerVersion = 100;

// Redirected file calls over an IStream, current per thread.
void SetCurrentStream(IStream *stream);
IStream *CurrentStream();
YFILE StreamOpen(const char *name, int flags, int permission, void *user);
int StreamRead(YFILE file, void *buffer, uint32_t count, void *user);
int StreamWrite(YFILE file, const void *buffer, uint32_t count, void *user);
int32_t StreamSeek(YFILE file, int32_t offset, int origin, void *user);
int StreamClose(YFILE file, void *user);

// The thread's file calls go to the stream while this lives.
class StreamRedirect {
public:
    explicit StreamRedirect(IStream *stream);
    ~StreamRedirect();
    StreamRedirect(const StreamRedirect &) = delete;
    StreamRedirect &operator=(const StreamRedirect &) = delete;
};

// The "Contents" stream a server object offers, held until this goes.
class ServerContents {
public:
    ServerContents() = default;
    ~ServerContents();
    ServerContents(const ServerContents &) = delete;
    ServerContents &operator=(const ServerContents &) = delete;
    // 1; -13 for an object of another class or without clipboard data; -2
    // when it gives no storage; -14 when the storage has no such stream.
    int Open(IUnknown *server);
    IStream *Stream() const { return m_stream; }

private:
    IOleObject *m_ole = nullptr;
    IDataObject *m_data = nullptr;
    STGMEDIUM m_medium{};
    IStream *m_stream = nullptr;
};

// The length of the image file after the stream's 8-byte head: 1, or -9
// for a stream without the magic or shorter than its head, -7 for an image
// longer than a file offset reaches. The stream is left at its start.
int ServerImageLength(IStream *stream, int32_t *length);

// The bitmap written to the server object as a BMP of 1, 4, 8 or 24 bits in
// a new "Embed Source" storage, which the object takes over. 1; -13 for an
// object of another class, without a data object or refusing the data; -1
// when no storage can be made; else the save's status.
int WriteServerBitmap(IUnknown *server, struct_YORL_Bitmap *bitmap, _SAVEFILEOPTION *opts);

} // namespace yxcom
