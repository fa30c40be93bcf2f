// The capture drivers' sources and the work file: libavfilter's testsrc2
// and sine sources, and an AVI written through libavformat.
#pragma once

#include <yx/yxcapture.h>

#include <cstdint>
#include <memory>
#include <vector>

struct AVFilterGraph;
struct AVFilterContext;
struct AVFrame;

namespace yxcap {

// Frames of testsrc2 at a size and rate, as BGR rows top first.
class VideoSource {
public:
    VideoSource() = default;
    ~VideoSource();
    VideoSource(const VideoSource &) = delete;
    VideoSource &operator=(const VideoSource &) = delete;
    bool Open(int width, int height, double fps);
    void Reset();
    // The next frame into a bottom-up DIB image (rows padded to 32 bits);
    // false when the source fails.
    bool Next(std::vector<uint8_t> &dib);
    // The next frame, kept as Last() only.
    bool Next();
    // The last frame as a DIB image.
    void ToDib(std::vector<uint8_t> &dib) const;
    // The frame last made, for the work file (null before the first).
    AVFrame *Last() const { return frame_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    AVFilterGraph *graph_ = nullptr;
    AVFilterContext *sink_ = nullptr;
    AVFrame *frame_ = nullptr;
    int width_ = 0, height_ = 0;
};

// The samples of sine in a PCM format (8-bit unsigned or 16-bit).
class SoundSource {
public:
    SoundSource() = default;
    ~SoundSource();
    SoundSource(const SoundSource &) = delete;
    SoundSource &operator=(const SoundSource &) = delete;
    bool Open(int rate, int channels, int bits);
    // Exactly n bytes (whole sample frames); false when the source fails.
    bool Read(uint8_t *out, size_t n);

private:
    AVFilterGraph *graph_ = nullptr;
    AVFilterContext *sink_ = nullptr;
    std::vector<uint8_t> held_;
    size_t pos_ = 0;
};

// Whether a format is PCM that the sources and files take.
bool PlainPcm(const waveFormatData &f);
int Stride(int width); // bytes of a 24-bit DIB row

// The AVI work file: rawvideo BGR frames and PCM sound.
class AviWriter {
public:
    AviWriter();
    ~AviWriter();
    AviWriter(const AviWriter &) = delete;
    AviWriter &operator=(const AviWriter &) = delete;
    // audio null: video only. 1 or a status.
    int Open(const char *path, int width, int height, double fps, const waveFormatData *audio);
    int PutVideo(const AVFrame *frame);
    int PutAudio(const uint8_t *data, size_t bytes);
    // Finishes the file; 1 or a status (the file is removed on failure).
    int Close(int status);

private:
    struct Impl;
    std::unique_ptr<Impl> p_;
};

// Copies a file whole (the copy through the temporary-file helper).
int CopyWhole(const char *from, const char *to);

// A WAV file of PCM data, written whole.
int WriteWav(const char *path, const waveFormatData &f, const std::vector<uint8_t> &data);

} // namespace yxcap
