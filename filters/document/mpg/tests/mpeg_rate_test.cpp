// The MPEG encoder's rate control over 300 frames: the bit rate it reaches
// and its quality beside ffmpeg's at the same rate. A long encode whose result
// does not depend on the build, so it runs in the optimised one only.
#include "mpeg_encode_kit.h"

using namespace mpegtest;

namespace {

TEST(MpegEncodeRate, ThreeHundredFramesNearTheRateAndFfmpegsQuality) {
    constexpr int kFrames = 300, kW = 352, kH = 288;
    Source src{TestFrames(kW, kH, kFrames)};
    _MPEGENCODEOPTION o = Defaults();
    o.nFrameRateCode = 3;
    Encoded r;
    r.keepSource = true;
    r = Encode("rate.m2v", FILE_MPEG2, o, src, 1, 1, r);
    ASSERT_EQ(r.status, YX_OK);
    ExpectDecodesSilently(r.file, kFrames);
    const double seconds = kFrames / 25.0;
    const double bits = 8.0 * static_cast<double>(ReadFile(r.file).size());
    const double rate = bits / seconds;
    EXPECT_NEAR(rate, 5000000.0, 500000.0);
    double sum = 0;
    for (int n = 0; n < kFrames; ++n) {
        const Planes &a = r.recon[n], &b = r.source[n];
        sum += Psnr(a.p[0].data(), a.w, b.p[0].data(), b.w, kW, kH);
    }
    const double ours = sum / kFrames;
    // ffmpeg on the same frames, from its own 4:2:0 conversion of them
    const std::string raw = Dir() + "/src_" + std::to_string(kW) + "x" + std::to_string(kH) + "_" +
                            std::to_string(kFrames) + ".rgb";
    const std::string ff = Dir() + "/rate_ffmpeg.m2v";
    const std::string in = "-f rawvideo -pix_fmt bgr24 -s " + std::to_string(kW) + "x" + std::to_string(kH) +
                           " -r 25 -i '" + raw + "'";
    Sh(Env() + "ffmpeg -nostdin -v error -y " + in + " -c:v mpeg2video -b:v 5M -g 15 -bf 2 '" + ff + "'");
    const std::string yuv = Dir() + "/rate_source.yuv";
    Sh(Env() + "ffmpeg -nostdin -v error -y " + in + " -f rawvideo -pix_fmt yuv420p '" + yuv + "'");
    const std::vector<Planes> decoded = FfmpegFrames(ff, kW, kH, 1);
    const std::vector<uint8_t> source = ReadFile(yuv);
    const size_t frame = static_cast<size_t>(kW) * kH * 3 / 2;
    ASSERT_EQ(decoded.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(source.size(), frame * kFrames);
    sum = 0;
    for (int n = 0; n < kFrames; ++n) sum += Psnr(decoded[n].p[0].data(), kW, source.data() + n * frame, kW, kW, kH);
    const double theirs = sum / kFrames;
    std::printf("rate %.0f bit/s (%.1f%% off 5 Mbit/s); luminance PSNR ours %.2f dB, ffmpeg %.2f dB\n", rate,
                100.0 * (rate - 5e6) / 5e6, ours, theirs);
    EXPECT_GE(ours, theirs - 2.0);
}

} // namespace
