// Media held in memory as decoded frames and samples, read and written
// through ffmpeg's libraries; shared by the media and capture stand-ins.
#pragma once

#include <yx/yxkernel.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace yxmm {

// One frame: width x height BGR triples, top row first.
using Frame = std::shared_ptr<const std::vector<uint8_t>>;

struct Stream {
    int type = 1; // 1 video, 2 sound
    // video
    int width = 0, height = 0;
    int rateNum = 25, rateDen = 1; // frames a second
    std::vector<Frame> frames;
    // sound: interleaved 16-bit samples
    int sampleRate = 0, channels = 0, bits = 16;
    std::vector<int16_t> samples;

    double Fps() const { return rateDen > 0 && rateNum > 0 ? double(rateNum) / rateDen : 25.0; }
};

struct Content {
    std::vector<Stream> streams;
};

// Reads every stream that decodes; the data come from a file or a memory
// block (size > 0). Statuses as in yx/yxmedia.h.
int Decode(const char *path, const uint8_t *data, size_t size, Content &out);

// The FILE_WAV_ flag as rate, channels and bits; false for no such flag.
bool WavFormat(int flag, int &rate, int &channels, int &bits);
// A flag from its name ("FILE_WAV_1M16") or 0.
int WavFormatByName(const char *name);
const char *WavFormatName(int flag);

// Video and sound encoders that go into AVI, in enumeration order.
std::vector<std::string> VideoCompressors();
std::vector<std::string> AudioCompressors();

struct SaveRequest {
    const Stream *video = nullptr;
    const Stream *audio = nullptr;
    std::string videoCodec; // empty: uncompressed
    std::string audioCodec; // empty: PCM
    int audioFormat = 0;    // FILE_WAV_ flag; 0 keeps the sound's own
    int quality = -1;       // 0 .. 10000, -1 the encoder's default
    int keyEvery = 0;
    // progress 0-100; any answer but 1 stops with that answer
    int (*progress)(int percent, void *user) = nullptr;
    void *user = nullptr;
};
// Writes an AVI (wav false) or WAV file through the kernel's file calls.
int Encode(const char *path, bool wav, const SaveRequest &req);

// Samples converted to another rate and channel count (16-bit).
std::vector<int16_t> Resample(const std::vector<int16_t> &in, int inRate, int inChannels, int outRate,
                              int outChannels);
// A frame scaled to another size.
Frame Scale(const uint8_t *bgr, int w, int h, int stride, int outW, int outH);

// ffmpeg's own messages stay off the caller's terminal: statuses say enough.
void Quiet();

// A file written through the thread's kernel file calls (which a save's
// temporary-file helper maps); KWrite and KSeek are its AVIO callbacks.
struct KFile {
    YFILE file = -1;
    REDIRECTOPEN open = nullptr;
    REDIRECTREAD read = nullptr;
    REDIRECTWRITE write = nullptr;
    REDIRECTSEEK seek = nullptr;
    REDIRECTCLOSE close = nullptr;
    void *user = nullptr;
    bool Open(const char *path);
    int Write(const void *p, uint32_t n);
    int32_t Seek(int32_t off, int origin);
    int Close();
};
int KWrite(void *opaque, uint8_t *buf, int n);
int64_t KSeek(void *opaque, int64_t off, int whence);

} // namespace yxmm
