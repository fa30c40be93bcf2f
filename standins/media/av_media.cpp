// Decoding and encoding of media through libavformat, libavcodec,
// libswscale and libswresample.
#include "av_media.h"

#include <yx/yxkernel.h>
#include <yx/yxmedia.h>

#include "safe_save.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace yxmm {

// ffmpeg's own messages stay off the caller's terminal: statuses say enough.
void Quiet() {
    // The level is global to the process. The static initialiser sets it once, also when several
    // threads arrive together.
    static const bool once = (av_log_set_level(AV_LOG_QUIET), true);
    (void)once;
}

// AVIO over the thread's kernel file calls, so that the save's temporary
// file takes the target's name only when the file is whole.
bool KFile::Open(const char *path) {
    // The hooks are fetched once and kept in the object, so the writes, seeks and close of this
    // file go through the set that opened it. Each call falls back to the system version where its
    // hook is null.
    Y_FilterIO(&open, &read, &write, &seek, &close, &user);
    const int flags = Y_O_WRONLY | Y_O_CREAT | Y_O_TRUNC | Y_O_BINARY, perm = Y_S_IREAD | Y_S_IWRITE;
    file = open ? open(path, flags, perm, user) : Y_OsOpen(path, flags, perm);
    return file != -1;
}
int KFile::Write(const void *p, uint32_t n) { return write ? write(file, p, n, user) : Y_OsWrite(file, p, n); }
int32_t KFile::Seek(int32_t off, int origin) { return seek ? seek(file, off, origin, user) : Y_OsSeek(file, off, origin); }
int KFile::Close() {
    if (file == -1) return 0;
    const int r = close ? close(file, user) : Y_OsClose(file);
    // Marked closed even when closing failed, so a second call returns 0. Encode relies on this:
    // it closes early to see the result, and the Writer's destructor closes again.
    file = -1;
    return r;
}
int KWrite(void *opaque, uint8_t *buf, int n) {
    // A partial write counts as an error, as libavformat expects the whole buffer to be taken.
    return static_cast<KFile *>(opaque)->Write(buf, uint32_t(n)) == n ? n : AVERROR(EIO);
}
int64_t KSeek(void *opaque, int64_t off, int whence) {
    // libavformat asks for the file's size this way, and -1 says that it is not known.
    if (whence == AVSEEK_SIZE) return -1;
    // The kernel's seek takes 32-bit offsets. A larger one is refused, where a cast would wrap to
    // a wrong place.
    if (off > INT32_MAX || off < INT32_MIN) return -1;
    // The force bit is libavformat's own and must be removed, since the file calls know just the
    // plain origins.
    const int32_t r = static_cast<KFile *>(opaque)->Seek(int32_t(off), whence & ~AVSEEK_FORCE);
    return r < 0 ? -1 : r;
}

namespace {

// Frames and samples held in memory are bounded, so that a file that
// claims huge sizes cannot exhaust it.
constexpr uint64_t kMaxBytes = uint64_t(1) << 30;
// Only the formats this library plays, read only from the file named (no
// other protocol, no playlist or concatenation that would open more).
constexpr const char *kFormats = "avi,wav,mpeg,mpegvideo,mpegts";

// A read position over bytes that belong to the caller, who must keep them until decoding ends.
// pos stays within size, which MemRead relies on when it subtracts the two.
struct MemReader {
    const uint8_t *data;
    size_t size, pos;
};
int MemRead(void *opaque, uint8_t *buf, int n) {
    auto *m = static_cast<MemReader *>(opaque);
    const size_t left = m->size - m->pos;
    // The end has to be reported as AVERROR_EOF, because libavformat does not take 0 bytes for it.
    if (left == 0) return AVERROR_EOF;
    const size_t k = std::min(left, size_t(n));
    std::memcpy(buf, m->data + m->pos, k);
    m->pos += k;
    return int(k);
}
int64_t MemSeek(void *opaque, int64_t off, int whence) {
    auto *m = static_cast<MemReader *>(opaque);
    // A question for the size, answered without moving the position.
    if (whence == AVSEEK_SIZE) return int64_t(m->size);
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = int64_t(m->pos); break;
    case SEEK_END: base = int64_t(m->size); break;
    default: return -1;
    }
    const int64_t at = base + off;
    // The position just after the last byte is allowed, and the next read there reports the end.
    if (at < 0 || at > int64_t(m->size)) return -1;
    m->pos = size_t(at);
    return at;
}

// The decoding state of one stream. It has no destructor and is copied into a vector, so Decode
// must free the three contexts itself. The scaler and the resampler are created when the first
// frame arrives, because its format is not known earlier.
struct Decoder {
    int index = -1;
    AVCodecContext *ctx = nullptr;
    SwsContext *sws = nullptr;
    SwrContext *swr = nullptr;
    Stream *out = nullptr;
};

int TakeVideo(Decoder &d, AVFrame *f, uint64_t &bytes) {
    Stream &s = *d.out;
    // The first frame fixes the size of the stream, and later frames of another size are scaled to
    // it.
    if (s.width == 0) s.width = f->width, s.height = f->height;
    const size_t n = size_t(s.width) * size_t(s.height) * 3;
    bytes += n;
    // The total is shared by all streams of the file. Frames of 640 x 480 take 921600 bytes each,
    // so 1165 of them fit and the next is refused before its memory is allocated.
    if (bytes > kMaxBytes) return YX_MM_ERR_TOO_LARGE;
    // Returns the same scaler while the input's size and format stay the same, and replaces it
    // when they change.
    d.sws = sws_getCachedContext(d.sws, f->width, f->height, AVPixelFormat(f->format), s.width, s.height,
                                 AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!d.sws) return YX_MM_ERR_DECODE;
    auto px = std::make_shared<std::vector<uint8_t>>(n);
    uint8_t *dst[4] = {px->data(), nullptr, nullptr, nullptr};
    // Rows are stored without padding, so the stride is exactly three bytes a pixel.
    int stride[4] = {s.width * 3, 0, 0, 0};
    sws_scale(d.sws, f->data, f->linesize, 0, f->height, dst, stride);
    s.frames.push_back(px);
    return 1;
}

int TakeAudio(Decoder &d, AVFrame *f, uint64_t &bytes) {
    Stream &s = *d.out;
    if (s.sampleRate == 0) {
        s.sampleRate = f->sample_rate;
        // Sound with more than two channels is mixed down to two by the resampler set up below.
        s.channels = std::clamp(f->ch_layout.nb_channels, 1, 2);
        // Remembers the depth of the source for a later save. The samples themselves are kept as
        // 16 bits in either case.
        s.bits = av_get_bytes_per_sample(AVSampleFormat(f->format)) == 1 ? 8 : 16;
    }
    if (!d.swr) {
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, s.channels);
        if (swr_alloc_set_opts2(&d.swr, &outLayout, AV_SAMPLE_FMT_S16, s.sampleRate, &f->ch_layout,
                                AVSampleFormat(f->format), f->sample_rate, 0, nullptr) < 0 ||
            swr_init(d.swr) < 0)
            return YX_MM_ERR_DECODE;
    }
    // An upper bound in samples per channel. The buffer grows by this much, and is cut back below
    // to what the conversion gave. The limit is checked against the bound, before memory is taken.
    const int room = swr_get_out_samples(d.swr, f->nb_samples);
    if (room < 0) return YX_MM_ERR_DECODE;
    bytes += uint64_t(room) * uint64_t(s.channels) * 2;
    if (bytes > kMaxBytes) return YX_MM_ERR_TOO_LARGE;
    const size_t at = s.samples.size();
    s.samples.resize(at + size_t(room) * size_t(s.channels));
    uint8_t *dst = reinterpret_cast<uint8_t *>(s.samples.data() + at);
    const int got = swr_convert(d.swr, &dst, room, const_cast<const uint8_t **>(f->extended_data), f->nb_samples);
    if (got < 0) return YX_MM_ERR_DECODE;
    s.samples.resize(at + size_t(got) * size_t(s.channels));
    return 1;
}

int Drain(Decoder &d, AVFrame *f, uint64_t &bytes) {
    for (;;) {
        const int r = avcodec_receive_frame(d.ctx, f);
        // Wanting more input and being fully drained both end the loop as success, so the same
        // function serves after each packet and at the end of the file.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 1;
        if (r < 0) return YX_MM_ERR_DECODE;
        const int t = d.out->type == 1 ? TakeVideo(d, f, bytes) : TakeAudio(d, f, bytes);
        av_frame_unref(f);
        // The frame was released first, so a failure leaves nothing held in it.
        if (t != 1) return t;
    }
}

// The encoder's first pixel format among those it takes, preferring one
// that loses nothing of BGR.
AVPixelFormat PickPixel(const AVCodec *c) {
    if (!c->pix_fmts) return AV_PIX_FMT_BGR24; // rawvideo takes any
    // The order of this list decides, not the codec's own order. The full-range YUV format comes
    // before the limited one.
    for (AVPixelFormat want : {AV_PIX_FMT_BGR24, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P})
        for (const AVPixelFormat *p = c->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
            if (*p == want) return want;
    return c->pix_fmts[0];
}

AVSampleFormat PickSample(const AVCodec *c, int bits) {
    if (!c->sample_fmts) return bits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
    // Tries the sample format of the wanted depth, then 16 bits interleaved, 16 bits planar and
    // float planar. If the codec has none of them, its first format is used, and the resampler
    // converts to it.
    for (AVSampleFormat want : {bits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16,
                                AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_FLTP})
        for (const AVSampleFormat *p = c->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
            if (*p == want) return want;
    return c->sample_fmts[0];
}

// Owns everything a save creates, so EncodeInto can return at any step without cleaning up.
// Members not reached yet are null, which the free functions accept.
struct Writer {
    AVFormatContext *oc = nullptr;
    AVIOContext *io = nullptr;
    KFile file;
    AVCodecContext *venc = nullptr, *aenc = nullptr;
    AVStream *vs = nullptr, *as = nullptr;
    SwsContext *sws = nullptr;
    SwrContext *swr = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *pkt = nullptr;
    ~Writer() {
        avcodec_free_context(&venc);
        avcodec_free_context(&aenc);
        sws_freeContext(sws);
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&pkt);
        if (io) {
            // The buffer is freed through the context, as libavformat may have replaced the one it
            // was given. Freeing does not flush, so bytes still buffered after a failure are
            // dropped.
            av_free(io->buffer);
            avio_context_free(&io);
        }
        if (oc) avformat_free_context(oc);
        file.Close();
    }
};

// Sends one frame to the encoder and writes the packets it has ready, which may be none. A null
// frame ends the input and brings out the delayed packets. Returns 1 or an error status.
int Flush(Writer &w, AVCodecContext *enc, AVStream *st, AVFrame *in) {
    if (avcodec_send_frame(enc, in) < 0) return YX_MM_ERR_ENCODE;
    for (;;) {
        const int r = avcodec_receive_packet(enc, w.pkt);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 1;
        if (r < 0) return YX_MM_ERR_ENCODE;
        // Packets come in the encoder's time base, while the muxer may have chosen another for the
        // stream when the header was written.
        av_packet_rescale_ts(w.pkt, enc->time_base, st->time_base);
        w.pkt->stream_index = st->index;
        // Takes over the packet's data and leaves the packet blank, so the loop can use it again.
        if (av_interleaved_write_frame(w.oc, w.pkt) < 0) return YX_ERR_WRITE;
    }
}

int EncodeInto(Writer &w, const char *path, bool wav, const SaveRequest &req) {
    const Stream *v = wav ? nullptr : req.video;
    // Streams without content count as absent, so no empty stream gets into the file, and with
    // neither kind left the save is refused.
    const Stream *a = req.audio && !req.audio->samples.empty() ? req.audio : nullptr;
    if (v && v->frames.empty()) v = nullptr;
    if (!v && !a) return YX_MM_ERR_EMPTY;
    if (avformat_alloc_output_context2(&w.oc, nullptr, wav ? "wav" : "avi", nullptr) < 0 || !w.oc)
        return YX_ERR_NO_MEMORY;
    if (v) {
        const std::string name = req.videoCodec.empty() ? "rawvideo" : req.videoCodec;
        const AVCodec *c = avcodec_find_encoder_by_name(name.c_str());
        if (!c || c->type != AVMEDIA_TYPE_VIDEO) return YX_MM_ERR_VIDEO_COMPRESSOR;
        w.venc = avcodec_alloc_context3(c);
        w.vs = avformat_new_stream(w.oc, nullptr);
        if (!w.venc || !w.vs) return YX_ERR_NO_MEMORY;
        w.venc->width = v->width, w.venc->height = v->height;
        w.venc->pix_fmt = PickPixel(c);
        // The inverse of the frame rate: at 25 frames a second a tick is 1/25 s, and the frame's
        // index can serve as its time stamp.
        w.venc->time_base = AVRational{v->rateDen, v->rateNum};
        w.venc->framerate = AVRational{v->rateNum, v->rateDen};
        w.venc->gop_size = req.keyEvery > 0 ? req.keyEvery : 12;
        // A negative quality leaves the encoder's own setting, and raw video has nothing to set.
        if (req.quality >= 0 && c->id != AV_CODEC_ID_RAWVIDEO) {
            // 10000 best: a fixed quantiser from 2 (best) to 31
            const int q = 31 - (req.quality * 29 + 5000) / 10000;
            w.venc->flags |= AV_CODEC_FLAG_QSCALE;
            w.venc->global_quality = FF_QP2LAMBDA * std::clamp(q, 2, 31);
        }
        // Must be set before the encoder is opened, which is when it decides whether its headers
        // go into the extradata.
        if (w.oc->oformat->flags & AVFMT_GLOBALHEADER) w.venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(w.venc, c, nullptr) < 0) return YX_MM_ERR_ENCODE;
        // Copied after opening, because the extradata exists from then on.
        if (avcodec_parameters_from_context(w.vs->codecpar, w.venc) < 0) return YX_MM_ERR_ENCODE;
        w.vs->time_base = w.venc->time_base;
        w.vs->avg_frame_rate = w.venc->framerate;
    }
    int rate = a ? a->sampleRate : 0, channels = a ? a->channels : 0, bits = a ? a->bits : 16;
    if (a) {
        // A flag of 0 keeps the source's rate, channels and depth. Any other value must be one
        // that WavFormat knows, and it overwrites all three.
        if (req.audioFormat && !WavFormat(req.audioFormat, rate, channels, bits)) return YX_MM_ERR_AUDIO_FORMAT;
        std::string name = req.audioCodec;
        if (name.empty() || name == "pcm") name = bits == 8 ? "pcm_u8" : "pcm_s16le";
        const AVCodec *c = avcodec_find_encoder_by_name(name.c_str());
        if (!c || c->type != AVMEDIA_TYPE_AUDIO) return YX_MM_ERR_AUDIO_COMPRESSOR;
        // A wav file is limited to plain PCM of 8 or 16 bits, though the muxer could hold other
        // codecs.
        if (wav && c->id != AV_CODEC_ID_PCM_U8 && c->id != AV_CODEC_ID_PCM_S16LE) return YX_MM_ERR_AUDIO_COMPRESSOR;
        if (c->supported_samplerates) {
            bool found = false;
            // The list ends with 0, and a null list sets no limit. A rate the codec lacks is
            // refused and not quietly changed to a near one.
            for (const int *r = c->supported_samplerates; *r; ++r) found |= *r == rate;
            if (!found) return YX_MM_ERR_AUDIO_FORMAT;
        }
        w.aenc = avcodec_alloc_context3(c);
        w.as = avformat_new_stream(w.oc, nullptr);
        if (!w.aenc || !w.as) return YX_ERR_NO_MEMORY;
        w.aenc->sample_rate = rate;
        av_channel_layout_default(&w.aenc->ch_layout, channels);
        w.aenc->sample_fmt = PickSample(c, bits);
        // One tick is one sample, so a block's time stamp is the number of samples before it.
        w.aenc->time_base = AVRational{1, rate};
        // 64000 bits a second for each channel, so 128000 for stereo.
        if (c->id == AV_CODEC_ID_MP2) w.aenc->bit_rate = 64000 * channels;
        if (avcodec_open2(w.aenc, c, nullptr) < 0) return YX_MM_ERR_AUDIO_FORMAT;
        if (avcodec_parameters_from_context(w.as->codecpar, w.aenc) < 0) return YX_MM_ERR_ENCODE;
        w.as->time_base = w.aenc->time_base;
    }

    // Opened after both encoders have accepted their settings, so a refused codec or format
    // returns before the file is touched.
    if (!w.file.Open(path)) return YX_ERR_OPEN;
    auto *buf = static_cast<uint8_t *>(av_malloc(65536));
    if (!buf) return YX_ERR_NO_MEMORY;
    // From here the buffer belongs to the context and the Writer frees both. The 1 makes it a
    // writing context, so no read function is given.
    w.io = avio_alloc_context(buf, 65536, 1, &w.file, nullptr, KWrite, KSeek);
    if (!w.io) {
        av_free(buf);
        return YX_ERR_NO_MEMORY;
    }
    w.oc->pb = w.io;
    // Tells libavformat that the I/O context belongs to the caller, so that it does not close it.
    w.oc->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_write_header(w.oc, nullptr) < 0) return YX_ERR_WRITE;
    w.frame = av_frame_alloc();
    w.pkt = av_packet_alloc();
    if (!w.frame || !w.pkt) return YX_ERR_NO_MEMORY;

    // the sound in the output's layout and rate, as 16-bit interleaved
    std::vector<int16_t> pcm;
    if (a) pcm = Resample(a->samples, a->sampleRate, a->channels, rate, channels);
    const size_t frames = v ? v->frames.size() : 0;
    const size_t sampleCount = pcm.size() / size_t(std::max(channels, 1));
    // Coders with a fixed block size dictate the chunk. PCM reports 0 and gets 1024.
    const int chunk = w.aenc && w.aenc->frame_size > 0 ? w.aenc->frame_size : 1024;
    // One step for each picture and each block of sound, the last block rounded up: 25 frames with
    // 44100 samples in blocks of 1024 make 25 + 44 = 69.
    const size_t steps = frames + (sampleCount + size_t(chunk) - 1) / size_t(chunk);
    size_t done = 0, nextSample = 0;
    int lastPercent = -1;
    auto report = [&]() -> int {
        if (!req.progress || steps == 0) return 1;
        const int percent = int(done * 100 / steps);
        // The caller hears of a percentage once, however many steps fall into it. Any answer but 1
        // cancels the save with -100.
        if (percent == lastPercent) return 1;
        lastPercent = percent;
        const int r = req.progress(percent, req.user);
        return r == 1 ? 1 : -100;
    };
    // Writes whole blocks until the given sample is reached, so it may run past it by part of a
    // block. The next call goes on from nextSample. Without an audio encoder it does nothing.
    auto putAudioUpTo = [&](size_t until) -> int {
        while (w.aenc && nextSample < std::min(until, sampleCount)) {
            const int n = int(std::min<size_t>(size_t(chunk), sampleCount - nextSample));
            // The encoder may still hold the last buffer, so the frame lets go of it and gets a
            // new one.
            av_frame_unref(w.frame);
            w.frame->format = w.aenc->sample_fmt;
            // a short last block is padded with silence for coders of fixed blocks
            w.frame->nb_samples = w.aenc->frame_size > 0 ? chunk : n;
            w.frame->sample_rate = rate;
            av_channel_layout_copy(&w.frame->ch_layout, &w.aenc->ch_layout);
            if (av_frame_get_buffer(w.frame, 0) < 0) return YX_ERR_NO_MEMORY;
            if (!w.swr) {
                // Rate and layout are the same on both sides. Just the sample format changes, so a
                // block comes out as long as it went in.
                if (swr_alloc_set_opts2(&w.swr, &w.aenc->ch_layout, w.aenc->sample_fmt, rate, &w.aenc->ch_layout,
                                        AV_SAMPLE_FMT_S16, rate, 0, nullptr) < 0 ||
                    swr_init(w.swr) < 0)
                    return YX_MM_ERR_ENCODE;
            }
            // Zero-filled at the frame's full length and then partly overwritten by n samples, so
            // the rest is the silence.
            std::vector<int16_t> block(size_t(w.frame->nb_samples) * size_t(channels), 0);
            std::memcpy(block.data(), pcm.data() + nextSample * size_t(channels), size_t(n) * size_t(channels) * 2);
            const uint8_t *src = reinterpret_cast<const uint8_t *>(block.data());
            if (swr_convert(w.swr, w.frame->extended_data, w.frame->nb_samples, &src, w.frame->nb_samples) < 0)
                return YX_MM_ERR_ENCODE;
            w.frame->pts = int64_t(nextSample);
            const int r = Flush(w, w.aenc, w.as, w.frame);
            if (r != 1) return r;
            nextSample += size_t(n);
            ++done;
            if (report() != 1) return -100;
        }
        return 1;
    };

    for (size_t i = 0; i < frames; ++i) {
        av_frame_unref(w.frame);
        w.frame->format = w.venc->pix_fmt;
        w.frame->width = v->width, w.frame->height = v->height;
        if (av_frame_get_buffer(w.frame, 0) < 0) return YX_ERR_NO_MEMORY;
        // Input and output have the same size, so this converts just the pixel format, and the
        // context is reused for all frames.
        w.sws = sws_getCachedContext(w.sws, v->width, v->height, AV_PIX_FMT_BGR24, v->width, v->height,
                                     w.venc->pix_fmt, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                     nullptr, nullptr);
        if (!w.sws) return YX_MM_ERR_ENCODE;
        const uint8_t *src[4] = {v->frames[i]->data(), nullptr, nullptr, nullptr};
        const int stride[4] = {v->width * 3, 0, 0, 0};
        sws_scale(w.sws, src, stride, 0, v->height, w.frame->data, w.frame->linesize);
        w.frame->pts = int64_t(i);
        int r = Flush(w, w.venc, w.vs, w.frame);
        if (r != 1) return r;
        ++done;
        if (report() != 1) return -100;
        // the sound that belongs up to the end of this frame
        r = putAudioUpTo(size_t(double(i + 1) * rate / v->Fps() + 0.5));
        if (r != 1) return r;
    }
    // The sound that outlasts the pictures, or all of it when there is no video.
    int r = putAudioUpTo(sampleCount);
    if (r != 1) return r;
    // Encoders may keep frames back, so both are drained before the trailer closes the file.
    if (w.venc && (r = Flush(w, w.venc, w.vs, nullptr)) != 1) return r;
    if (w.aenc && (r = Flush(w, w.aenc, w.as, nullptr)) != 1) return r;
    if (av_write_trailer(w.oc) < 0) return YX_ERR_WRITE;
    avio_flush(w.io);
    // Failed writes are remembered in the context. The flush above pushes out the last buffered
    // bytes, so their failure is seen here as well.
    if (w.io->error < 0) return YX_ERR_WRITE;
    // Covers the case where rounding or an earlier report did not end at 100. Cancelling is still
    // possible here and makes the save fail.
    if (req.progress && lastPercent != 100 && req.progress(100, req.user) != 1) return -100;
    return 1;
}

} // namespace

// Splits a single-bit flag into its format: bits 0 to 11 run through three rates, within each
// through 8 and 16 bits, and within those through mono and stereo. Flag 128 is bit 7: 22050 Hz,
// stereo, 16 bits. Combined or unknown flags return false and leave the outputs alone.
bool WavFormat(int flag, int &rate, int &channels, int &bits) {
    static const int kRates[3] = {11025, 22050, 44100};
    for (int i = 0; i < 12; ++i)
        if (flag == 1 << i) {
            rate = kRates[i / 4];
            channels = (i % 2) + 1;
            bits = (i % 4) < 2 ? 8 : 16;
            return true;
        }
    return false;
}

const char *WavFormatName(int flag) {
    // In the same order as the bits WavFormat reads, so both must change together.
    static const char *const kNames[12] = {"FILE_WAV_1M08", "FILE_WAV_1S08", "FILE_WAV_1M16", "FILE_WAV_1S16",
                                           "FILE_WAV_2M08", "FILE_WAV_2S08", "FILE_WAV_2M16", "FILE_WAV_2S16",
                                           "FILE_WAV_4M08", "FILE_WAV_4S08", "FILE_WAV_4M16", "FILE_WAV_4S16"};
    for (int i = 0; i < 12; ++i)
        if (flag == 1 << i) return kNames[i];
    return nullptr;
}

int WavFormatByName(const char *name) {
    // Null and unknown names give 0, which is also the value that makes a save keep the source's
    // format.
    if (!name) return 0;
    for (int i = 0; i < 12; ++i)
        if (std::strcmp(name, WavFormatName(1 << i)) == 0) return 1 << i;
    return 0;
}

std::vector<std::string> VideoCompressors() {
    std::vector<std::string> out;
    for (const char *n : {"rawvideo", "mjpeg", "mpeg4", "msmpeg4v2", "huffyuv", "ffv1", "png"}) {
        const AVCodec *c = avcodec_find_encoder_by_name(n);
        // Listed if this libavcodec has the encoder and the avi muxer says it can store the codec.
        // The query may also return an error for "not known", hence the test for exactly 1.
        if (c && avformat_query_codec(av_guess_format("avi", nullptr, nullptr), c->id, FF_COMPLIANCE_NORMAL) == 1)
            out.push_back(n);
    }
    return out;
}

std::vector<std::string> AudioCompressors() {
    std::vector<std::string> out;
    for (const char *n : {"pcm_s16le", "pcm_u8", "adpcm_ms", "adpcm_ima_wav", "mp2"}) {
        const AVCodec *c = avcodec_find_encoder_by_name(n);
        if (c && avformat_query_codec(av_guess_format("avi", nullptr, nullptr), c->id, FF_COMPLIANCE_NORMAL) == 1)
            out.push_back(n);
    }
    return out;
}

// Decodes every playable stream of a file, or of memory when data is not null, into out. Returns
// 1, or an error status with out left without streams, so a caller does not see partial content.
int Decode(const char *path, const uint8_t *data, size_t size, Content &out) {
    Quiet();
    out.streams.clear();
    AVFormatContext *fc = avformat_alloc_context();
    if (!fc) return YX_ERR_NO_MEMORY;
    MemReader mem{data, size, 0};
    AVIOContext *io = nullptr;
    if (data) {
        auto *buf = static_cast<uint8_t *>(av_malloc(65536));
        io = buf ? avio_alloc_context(buf, 65536, 0, &mem, MemRead, nullptr, MemSeek) : nullptr;
        if (!io) {
            // Freeing a null buffer is allowed, so this covers both a failed buffer and a failed
            // context.
            av_free(buf);
            avformat_free_context(fc);
            return YX_ERR_NO_MEMORY;
        }
        fc->pb = io;
        fc->flags |= AVFMT_FLAG_CUSTOM_IO;
    } else {
        struct stat st;
        // Just regular files are opened. A pipe or device could block or have no end.
        if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
            avformat_free_context(fc);
            return YX_ERR_OPEN;
        }
    }
    // Must run after the format context is closed, which may still use the I/O. The buffer is
    // taken from the context because libavformat may have replaced it.
    auto freeIo = [&]() {
        if (io) {
            av_free(io->buffer);
            avio_context_free(&io);
        }
    };
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "format_whitelist", kFormats, 0);
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    // The prefix makes libavformat take the rest as a file name, even if it contains a colon that
    // would look like a protocol.
    const std::string url = data ? std::string() : std::string("file:") + path;
    const int opened = avformat_open_input(&fc, data ? nullptr : url.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (opened < 0) {
        // avformat_open_input has already freed the format context on failure, so just the
        // caller's I/O is left.
        freeIo();
        return YX_ERR_FORMAT;
    }
    int status = avformat_find_stream_info(fc, nullptr) < 0 ? YX_ERR_FORMAT : 1;
    std::vector<Decoder> decs;
    out.streams.reserve(fc->nb_streams);
    // Lets the status tell a file whose streams have no working decoder from one with no sound or
    // video at all.
    bool undecodable = false;
    for (unsigned i = 0; status == 1 && i < fc->nb_streams; ++i) {
        AVStream *st = fc->streams[i];
        const AVMediaType t = st->codecpar->codec_type;
        if (t != AVMEDIA_TYPE_VIDEO && t != AVMEDIA_TYPE_AUDIO) continue;
        // A cover picture is marked as a video stream, but it is not a film.
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        const AVCodec *c = avcodec_find_decoder(st->codecpar->codec_id);
        if (!c) {
            undecodable = true;
            continue;
        }
        Decoder d;
        d.index = int(i);
        d.ctx = avcodec_alloc_context3(c);
        if (!d.ctx || avcodec_parameters_to_context(d.ctx, st->codecpar) < 0 || avcodec_open2(d.ctx, c, nullptr) < 0) {
            avcodec_free_context(&d.ctx);
            undecodable = true;
            continue;
        }
        Stream s;
        s.type = t == AVMEDIA_TYPE_VIDEO ? 1 : 2;
        if (s.type == 1) {
            const AVRational r = av_guess_frame_rate(fc, st, nullptr);
            // If the rate cannot be guessed, the stream keeps the one it was constructed with.
            if (r.num > 0 && r.den > 0) s.rateNum = r.num, s.rateDen = r.den;
        }
        out.streams.push_back(std::move(s));
        decs.push_back(d);
    }
    // Set after all streams are in place, since adding to the vector could move them and leave
    // these pointers dangling.
    for (size_t k = 0; k < decs.size(); ++k) decs[k].out = &out.streams[k];
    if (status == 1 && decs.empty()) status = undecodable ? YX_MM_ERR_DECODER : YX_ERR_FORMAT;
    AVPacket *pkt = av_packet_alloc();
    AVFrame *f = av_frame_alloc();
    uint64_t bytes = 0;
    if (!pkt || !f) status = YX_ERR_NO_MEMORY;
    while (status == 1) {
        const int r = av_read_frame(fc, pkt);
        // A read error ends the loop just as the end of the file does, so what was decoded from a
        // truncated file is kept.
        if (r < 0) break;
        for (Decoder &d : decs) {
            if (d.index != pkt->stream_index) continue;
            // a damaged packet is skipped, as players do
            if (avcodec_send_packet(d.ctx, pkt) >= 0) status = Drain(d, f, bytes);
        }
        av_packet_unref(pkt);
    }
    for (Decoder &d : decs) {
        // The null packet makes the decoder give up the frames it held back for reordering. It is
        // skipped after an error, but the contexts are freed in either case.
        if (status == 1 && avcodec_send_packet(d.ctx, nullptr) >= 0) status = Drain(d, f, bytes);
        avcodec_free_context(&d.ctx);
        sws_freeContext(d.sws);
        swr_free(&d.swr);
    }
    av_packet_free(&pkt);
    av_frame_free(&f);
    avformat_close_input(&fc);
    freeIo();
    if (status == 1) {
        // streams that gave nothing are dropped
        out.streams.erase(std::remove_if(out.streams.begin(), out.streams.end(),
                                         [](const Stream &s) { return s.type == 1 ? s.frames.empty() : s.samples.empty(); }),
                          out.streams.end());
        if (out.streams.empty()) status = YX_MM_ERR_DECODE;
    }
    if (status != 1) out.streams.clear();
    return status;
}

int Encode(const char *path, bool wav, const SaveRequest &req) {
    Quiet();
    yx::SafeTarget target;
    target.Begin(path);
    int status;
    {
        // The scope ends before target.End, so the file is closed and the encoders are gone when
        // the target is settled.
        Writer w;
        status = EncodeInto(w, path, wav, req);
        // The last bytes may fail as late as the close, so a failure there turns success into a
        // write error. An earlier error is kept, as it names the cause.
        if (w.file.Close() != 0 && status == 1) status = YX_ERR_WRITE;
    }
    return target.End(status);
}

std::vector<int16_t> Resample(const std::vector<int16_t> &in, int inRate, int inChannels, int outRate,
                              int outChannels) {
    // Nothing to convert: the caller gets a plain copy. Empty input or a source rate or channel
    // count that is not positive gives an empty result.
    if (inRate == outRate && inChannels == outChannels) return in;
    std::vector<int16_t> out;
    if (in.empty() || inRate <= 0 || inChannels <= 0) return out;
    SwrContext *swr = nullptr;
    AVChannelLayout il, ol;
    av_channel_layout_default(&il, inChannels);
    av_channel_layout_default(&ol, outChannels);
    if (swr_alloc_set_opts2(&swr, &ol, AV_SAMPLE_FMT_S16, outRate, &il, AV_SAMPLE_FMT_S16, inRate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
        return out;
    }
    const int n = int(in.size() / size_t(inChannels));
    // Room for the converted samples plus some spare for the tail fetched below.
    const int room = swr_get_out_samples(swr, n) + 64;
    out.resize(size_t(room) * size_t(outChannels));
    uint8_t *dst = reinterpret_cast<uint8_t *>(out.data());
    const uint8_t *src = reinterpret_cast<const uint8_t *>(in.data());
    int got = swr_convert(swr, &dst, room, &src, n);
    if (got < 0) got = 0;
    uint8_t *tail = dst + size_t(got) * size_t(outChannels) * 2;
    // A call with null input brings out the samples the resampler's filter still holds, without
    // which the end of the sound would be missing. They go right behind the first got samples, at
    // two bytes a sample and channel.
    const int more = swr_convert(swr, &tail, room - got, nullptr, 0);
    if (more > 0) got += more;
    out.resize(size_t(got) * size_t(outChannels));
    swr_free(&swr);
    return out;
}

// Returns a new picture with rows packed at three bytes a pixel, or null when no scaler can be
// made.
Frame Scale(const uint8_t *bgr, int w, int h, int stride, int outW, int outH) {
    auto px = std::make_shared<std::vector<uint8_t>>(size_t(outW) * size_t(outH) * 3);
    if (w == outW && h == outH) {
        // At equal size the rows are copied one by one to drop the source's padding: a width of 3
        // with a stride of 12 copies 9 bytes of each row.
        for (int y = 0; y < h; ++y) std::memcpy(px->data() + size_t(y) * size_t(w) * 3, bgr + size_t(y) * size_t(stride), size_t(w) * 3);
        return px;
    }
    SwsContext *s = sws_getContext(w, h, AV_PIX_FMT_BGR24, outW, outH, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr,
                                   nullptr);
    if (!s) return nullptr;
    const uint8_t *src[4] = {bgr, nullptr, nullptr, nullptr};
    const int ss[4] = {stride, 0, 0, 0};
    uint8_t *dst[4] = {px->data(), nullptr, nullptr, nullptr};
    const int ds[4] = {outW * 3, 0, 0, 0};
    sws_scale(s, src, ss, 0, h, dst, ds);
    sws_freeContext(s);
    return px;
}

} // namespace yxmm
