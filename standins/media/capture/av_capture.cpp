// The capture drivers' sources (libavfilter) and work file (libavformat).
// The frames pass through 4:2:0 as ffmpeg's lavfi input gives them.
#include "av_capture.h"

#include "../av_media.h"
#include "safe_save.h"

#include <yx/yxkernel.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <cstdio>
#include <cstring>
#include <string>

namespace yxcap {
namespace {

// A source-only graph ending in a buffer sink.
bool Build(const std::string &desc, bool audio, AVFilterGraph *&graph, AVFilterContext *&sink) {
    yxmm::Quiet();
    // The graph owns the filters, sink included. After a failure it is left in place for the
    // caller to free, as both Open methods do.
    graph = avfilter_graph_alloc();
    if (!graph) return false;
    const AVFilter *f = avfilter_get_by_name(audio ? "abuffersink" : "buffersink");
    if (!f || avfilter_graph_create_filter(&sink, f, "out", nullptr, nullptr, graph) < 0) return false;
    // Describes the sink's open input. The parser links the unlabelled end of desc to the entry
    // named "out", so the name has to stay as it is.
    AVFilterInOut *in = avfilter_inout_alloc();
    if (!in) return false;
    // Must come from ffmpeg's allocator, because avfilter_inout_free releases the name too.
    in->name = av_strdup("out");
    in->filter_ctx = sink;
    in->pad_idx = 0;
    in->next = nullptr;
    AVFilterInOut *out = nullptr;
    const int r = avfilter_graph_parse_ptr(graph, desc.c_str(), &in, &out, nullptr);
    // Freed whether or not parsing worked: the parser updates both lists, and what remains in them
    // belongs to this function.
    avfilter_inout_free(&in);
    avfilter_inout_free(&out);
    // Configuring settles the formats between the filters and has to succeed before a frame can be
    // drawn from the sink.
    return r >= 0 && avfilter_graph_config(graph, nullptr) >= 0;
}

} // namespace

// Bytes of a 24-bit DIB row, rounded up to a multiple of four: 480 for width 160, 16 for width 5.
int Stride(int width) { return (width * 3 + 3) / 4 * 4; }

// Accepts just the formats that can be stored without an encoder. The block size must fit the
// other fields, 4 for 16-bit stereo, because AviWriter divides byte counts by it to get samples.
bool PlainPcm(const waveFormatData &f) {
    return f.wFormatTag == 1 && (f.nChannels == 1 || f.nChannels == 2) && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           f.nSamplesPerSec >= 1000 && f.nSamplesPerSec <= 192000 &&
           f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

VideoSource::~VideoSource() { Reset(); }

void VideoSource::Reset() {
    av_frame_free(&frame_);
    avfilter_graph_free(&graph_);
    width_ = height_ = 0;
}

bool VideoSource::Open(int width, int height, double fps) {
    // A source may be opened again: the former picture and graph go first.
    av_frame_free(&frame_);
    avfilter_graph_free(&graph_);
    // The bound is large enough for rates such as 30000/1001 to come out as exact fractions.
    const AVRational r = av_d2q(fps > 0 ? fps : 15.0, 1001000);
    char desc[160];
    std::snprintf(desc, sizeof desc, "testsrc2=s=%dx%d:r=%d/%d,format=yuv420p,format=bgr24", width, height, r.num, r.den);
    // Set before the graph is built, so that after a failed Open ToDib still gives a black picture
    // of the requested size.
    width_ = width, height_ = height;
    if (!Build(desc, false, graph_, sink_)) {
        avfilter_graph_free(&graph_);
        return false;
    }
    return true;
}

bool VideoSource::Next() {
    if (!graph_) return false;
    if (!frame_) frame_ = av_frame_alloc();
    if (!frame_) return false;
    // The sink moves a new reference into the frame, so the previous picture has to be released
    // first. That picture's data is not valid after this call unless someone else holds a
    // reference.
    av_frame_unref(frame_);
    // The size check protects ToDib, which copies by width_ and height_ rather than by the frame's
    // own size.
    return av_buffersink_get_frame(sink_, frame_) >= 0 && frame_->width == width_ && frame_->height == height_;
}

void VideoSource::ToDib(std::vector<uint8_t> &dib) const {
    const size_t stride = size_t(Stride(width_));
    dib.assign(stride * size_t(height_), 0);
    if (!frame_ || !frame_->data[0]) return;
    // The filter's rows run from the top and may have their own padding, so each row is copied
    // singly to its bottom-up place.
    for (int y = 0; y < height_; ++y)
        std::memcpy(&dib[size_t(height_ - 1 - y) * stride], frame_->data[0] + ptrdiff_t(y) * frame_->linesize[0],
                    size_t(width_) * 3);
}

bool VideoSource::Next(std::vector<uint8_t> &dib) {
    if (!Next()) return false;
    ToDib(dib);
    return true;
}

SoundSource::~SoundSource() { avfilter_graph_free(&graph_); }

bool SoundSource::Open(int rate, int channels, int bits) {
    avfilter_graph_free(&graph_);
    // Bytes left over from an earlier format would otherwise come out ahead of the new sound.
    held_.clear(), pos_ = 0;
    char desc[200];
    std::snprintf(desc, sizeof desc, "sine=frequency=440:sample_rate=%d,aformat=sample_fmts=%s:channel_layouts=%s", rate,
                  bits == 8 ? "u8" : "s16", channels == 2 ? "stereo" : "mono");
    if (!Build(desc, true, graph_, sink_)) {
        avfilter_graph_free(&graph_);
        return false;
    }
    return true;
}

// Fills out with exactly n bytes, whatever the size of the filter's frames; the rest of a frame
// waits in held_. If a frame has 2048 bytes and 1470 are asked for, 578 remain, and the next call
// starts with them. On failure out may be partly filled.
bool SoundSource::Read(uint8_t *out, size_t n) {
    if (!graph_) return false;
    AVFrame *f = nullptr;
    while (n) {
        if (pos_ == held_.size()) {
            if (!f && !(f = av_frame_alloc())) return false;
            av_frame_unref(f);
            if (av_buffersink_get_frame(sink_, f) < 0) {
                av_frame_free(&f);
                return false;
            }
            // Both requested formats are interleaved, so data[0] holds the samples of all
            // channels.
            const size_t bytes = size_t(f->nb_samples) * size_t(f->ch_layout.nb_channels) *
                                 size_t(av_get_bytes_per_sample(AVSampleFormat(f->format)));
            held_.assign(f->data[0], f->data[0] + bytes);
            pos_ = 0;
        }
        const size_t take = std::min(n, held_.size() - pos_);
        std::memcpy(out, held_.data() + pos_, take);
        out += take, n -= take, pos_ += take;
    }
    av_frame_free(&f);
    return true;
}

struct AviWriter::Impl {
    yx::SafeTarget target;
    yxmm::KFile file;
    AVFormatContext *oc = nullptr;
    AVIOContext *io = nullptr;
    AVCodecContext *venc = nullptr;
    AVStream *vs = nullptr, *as = nullptr;
    AVPacket *pkt = nullptr;
    int64_t samples = 0, frames = 0;
    int blockAlign = 1;
    bool open = false;
    ~Impl() {
        avcodec_free_context(&venc);
        av_packet_free(&pkt);
        if (io) {
            // The buffer is freed through the context, since libavformat may have replaced the one
            // that was passed in.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        // With custom I/O this leaves the AVIOContext alone, which is why it is released
        // separately above.
        if (oc) avformat_free_context(oc);
        file.Close();
    }
};

AviWriter::AviWriter() : p_(new Impl) {}
AviWriter::~AviWriter() {
    // A writer dropped without Close ends as a failed save: no trailer is written, and the target
    // is told of the error.
    if (p_->open) Close(YX_ERR_WRITE);
}

// Sets up both streams before touching the path, so a bad format leaves the file alone. Whatever
// an early return leaves behind is freed by Impl's destructor.
int AviWriter::Open(const char *path, int width, int height, double fps, const waveFormatData *audio) {
    yxmm::Quiet();
    Impl &w = *p_;
    if (avformat_alloc_output_context2(&w.oc, nullptr, "avi", nullptr) < 0 || !w.oc) return YX_ERR_NO_MEMORY;
    const AVCodec *raw = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    if (!raw || !(w.venc = avcodec_alloc_context3(raw)) || !(w.vs = avformat_new_stream(w.oc, nullptr)))
        return YX_ERR_NO_MEMORY;
    const AVRational r = av_d2q(fps > 0 ? fps : 15.0, 1001000);
    w.venc->width = width, w.venc->height = height;
    w.venc->pix_fmt = AV_PIX_FMT_BGR24;
    // One tick is one frame, so a frame's number serves as its timestamp.
    w.venc->time_base = AVRational{r.den, r.num};
    w.venc->framerate = r;
    if (avcodec_open2(w.venc, raw, nullptr) < 0 || avcodec_parameters_from_context(w.vs->codecpar, w.venc) < 0)
        return YX_ERR_PARAMETER;
    w.vs->time_base = w.venc->time_base;
    w.vs->avg_frame_rate = r;
    if (audio) {
        if (!PlainPcm(*audio)) return YX_ERR_PARAMETER;
        if (!(w.as = avformat_new_stream(w.oc, nullptr))) return YX_ERR_NO_MEMORY;
        // The samples are PCM already, so no encoder is opened and the stream's parameters are
        // filled in by hand.
        AVCodecParameters *c = w.as->codecpar;
        c->codec_type = AVMEDIA_TYPE_AUDIO;
        c->codec_id = audio->wBitsPerSample == 8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
        c->sample_rate = int(audio->nSamplesPerSec);
        av_channel_layout_default(&c->ch_layout, audio->nChannels);
        c->bits_per_coded_sample = audio->wBitsPerSample;
        c->block_align = audio->nBlockAlign;
        c->bit_rate = int64_t(audio->nSamplesPerSec) * audio->nBlockAlign * 8;
        // One tick is one sample, the unit in which PutAudio counts.
        w.as->time_base = AVRational{1, int(audio->nSamplesPerSec)};
        w.blockAlign = audio->nBlockAlign;
    }
    if (!(w.pkt = av_packet_alloc())) return YX_ERR_NO_MEMORY;
    w.target.Begin(path);
    // Set before the file is opened, so that Close reaches target.End and completes Begin even if
    // the opening fails.
    w.open = true;
    if (!w.file.Open(path)) return YX_ERR_OPEN;
    // later opens of the thread go where they would; the rename waits for Close
    w.target.Release();
    auto *buf = static_cast<uint8_t *>(av_malloc(1 << 16));
    if (!buf) return YX_ERR_NO_MEMORY;
    if (!(w.io = avio_alloc_context(buf, 1 << 16, 1, &w.file, nullptr, yxmm::KWrite, yxmm::KSeek))) {
        // Needed just here: once the context exists, the buffer is freed with it in Impl's
        // destructor.
        av_free(buf);
        return YX_ERR_NO_MEMORY;
    }
    // frames go straight to the file, not through the buffer
    w.io->direct = 1;
    w.oc->pb = w.io;
    w.oc->flags |= AVFMT_FLAG_CUSTOM_IO;
    return avformat_write_header(w.oc, nullptr) < 0 ? YX_ERR_WRITE : 1;
}

int AviWriter::PutVideo(const AVFrame *frame) {
    Impl &w = *p_;
    if (!w.open || !frame) return YX_ERR_PARAMETER;
    const int row = w.venc->width * 3;
    // The short way needs a reference-counted buffer, matching format and size, and rows without
    // padding. At width 160 that means a linesize of exactly 480; other frames go through the
    // encoder below.
    if (frame->buf[0] && frame->linesize[0] == row && frame->format == AV_PIX_FMT_BGR24 &&
        frame->width == w.venc->width && frame->height == w.venc->height) {
        // packed rows are the rawvideo packet itself: no copy
        av_packet_unref(w.pkt);
        // The packet's own reference keeps the pixels alive even when VideoSource::Next releases
        // its frame.
        if (!(w.pkt->buf = av_buffer_ref(frame->buf[0]))) return YX_ERR_NO_MEMORY;
        w.pkt->data = frame->data[0];
        w.pkt->size = row * frame->height;
        w.pkt->pts = w.pkt->dts = w.frames++;
        w.pkt->duration = 1;
        w.pkt->flags |= AV_PKT_FLAG_KEY;
        // Writing the header may have changed the stream's time base, so frame numbers are
        // converted to it.
        av_packet_rescale_ts(w.pkt, w.venc->time_base, w.vs->time_base);
        w.pkt->stream_index = w.vs->index;
        return av_interleaved_write_frame(w.oc, w.pkt) < 0 ? YX_ERR_WRITE : 1;
    }
    // The clone shares the pixels but has its own pts, so the caller's const frame stays
    // unchanged.
    AVFrame *f = av_frame_clone(frame);
    if (!f) return YX_ERR_NO_MEMORY;
    f->pts = w.frames++;
    const int sent = avcodec_send_frame(w.venc, f);
    av_frame_free(&f);
    if (sent < 0) return YX_ERR_WRITE;
    while (avcodec_receive_packet(w.venc, w.pkt) >= 0) {
        av_packet_rescale_ts(w.pkt, w.venc->time_base, w.vs->time_base);
        w.pkt->stream_index = w.vs->index;
        if (av_interleaved_write_frame(w.oc, w.pkt) < 0) return YX_ERR_WRITE;
    }
    return 1;
}

int AviWriter::PutAudio(const uint8_t *data, size_t bytes) {
    Impl &w = *p_;
    if (!w.open || !w.as) return YX_ERR_PARAMETER;
    if (!bytes) return 1;
    if (av_new_packet(w.pkt, int(bytes)) < 0) return YX_ERR_NO_MEMORY;
    std::memcpy(w.pkt->data, data, bytes);
    // Bytes to samples per channel: 4410 bytes of 16-bit mono are 2205. Callers should pass whole
    // blocks, as a remainder would add no time.
    const int64_t n = int64_t(bytes) / w.blockAlign;
    w.pkt->pts = w.pkt->dts = w.samples;
    w.pkt->duration = n;
    w.pkt->stream_index = w.as->index;
    w.pkt->flags |= AV_PKT_FLAG_KEY;
    w.samples += n;
    return av_interleaved_write_frame(w.oc, w.pkt) < 0 ? YX_ERR_WRITE : 1;
}

int AviWriter::Close(int status) {
    Impl &w = *p_;
    // A second Close, or one after an Open that failed before reaching the target, just hands the
    // status back.
    if (!w.open) return status;
    w.open = false;
    // The trailer completes the index and sizes, so it is written for a good save alone; io is
    // still null if opening the file failed.
    if (status == 1 && w.oc && w.io) {
        if (av_write_trailer(w.oc) < 0) status = YX_ERR_WRITE;
        avio_flush(w.io);
        // Write errors are kept in the context and may show up with the flush, so this test must
        // follow it.
        if (w.io->error < 0) status = YX_ERR_WRITE;
    }
    // The file is closed before the target is ended, and an earlier error is not replaced by one
    // from closing.
    if (w.file.Close() != 0 && status == 1) status = YX_ERR_WRITE;
    return w.target.End(status);
}

int WriteWav(const char *path, const waveFormatData &f, const std::vector<uint8_t> &data) {
    // The limit leaves room for the 36 header bytes and the pad byte within a signed 32-bit size.
    if (!path || !*path || data.size() > 0x7FFFFF00u) return YX_ERR_PARAMETER;
    std::vector<uint8_t> h;
    auto put = [&h](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) h.push_back(uint8_t(v >> (8 * i)));
    };
    auto cc = [&h](const char *s) { h.insert(h.end(), s, s + 4); };
    cc("RIFF");
    // RIFF chunks are padded to an even length. The pad counts in this size but not in the data
    // chunk's: 5 bytes of sound give 36 + 5 + 1 = 42 here and 5 there.
    put(uint32_t(36 + data.size() + (data.size() & 1)), 4);
    cc("WAVE");
    cc("fmt ");
    put(16, 4);
    put(f.wFormatTag, 2);
    put(f.nChannels, 2);
    put(f.nSamplesPerSec, 4);
    put(f.nAvgBytesPerSec, 4);
    put(f.nBlockAlign, 2);
    put(f.wBitsPerSample, 2);
    cc("data");
    put(uint32_t(data.size()), 4);
    yx::SafeTarget target;
    target.Begin(path);
    yxmm::KFile file;
    int status = 1;
    if (!file.Open(path)) {
        status = YX_ERR_OPEN;
    } else {
        const uint8_t pad = 0;
        if (file.Write(h.data(), uint32_t(h.size())) != int(h.size()) ||
            (!data.empty() && file.Write(data.data(), uint32_t(data.size())) != int(data.size())) ||
            ((data.size() & 1) && file.Write(&pad, 1) != 1))
            status = YX_ERR_WRITE;
        if (file.Close() != 0 && status == 1) status = YX_ERR_WRITE;
    }
    // Reached after a failed open as well, so each Begin has its End.
    return target.End(status);
}

int CopyWhole(const char *from, const char *to) {
    // The source is opened first, so a missing one leaves the destination untouched.
    FILE *in = std::fopen(from, "rb");
    if (!in) return YX_ERR_OPEN;
    yx::SafeTarget target;
    target.Begin(to);
    yxmm::KFile file;
    int status = file.Open(to) ? 1 : YX_ERR_OPEN;
    std::vector<uint8_t> buf(1 << 16);
    // Copies in blocks of 64 KB and stops at the first failed write. An empty source gives an
    // empty destination and status 1.
    for (size_t n; status == 1 && (n = std::fread(buf.data(), 1, buf.size(), in)) > 0;)
        if (file.Write(buf.data(), uint32_t(n)) != int(n)) status = YX_ERR_WRITE;
    // fread returns 0 both at the end and on an error; ferror tells them apart, so a half-read
    // source is not taken for a full copy.
    if (status == 1 && std::ferror(in)) status = YX_ERR_READ;
    std::fclose(in);
    if (file.Close() != 0 && status == 1) status = YX_ERR_WRITE;
    return target.End(status);
}

} // namespace yxcap
