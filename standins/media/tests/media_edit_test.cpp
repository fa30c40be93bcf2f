// The media stand-in over ffmpeg's libraries: files that ffmpeg makes open
// with ffprobe's sizes, counts and rates and give ffmpeg's frames; what it
// saves, edits, converts and records is read back by ffprobe, soxi and sox.
#include <yx/yxkernel.h>
#include <yx/yxmedia.h>
#include <yx/yxplugin.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace media_av {

// At 10 frames a second the 12 frames last 1.2 seconds, which is also the length of the tone put
// beside them. A 24-bit frame is 64 x 48 x 3 = 9216 bytes.
constexpr int kW = 64, kH = 48, kFrames = 12;

// Runs a command through the shell and returns its standard output; a caller that wants the error
// output as well adds 2>&1. A non-zero exit status fails the test but does not end it, as the
// function has to return a value. In a pipeline that status is the last command's.
std::string Sh(const std::string &cmd) {
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << cmd;
    return out;
}

// Works on the end alone: the tools finish their output with a newline, which would spoil text
// comparisons and number lists.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// A file that cannot be opened gives an empty vector, which Psnr scores as 0.
std::vector<uint8_t> ReadAll(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The handle is a plain byte array, so the value is copied out and not read through a cast
// pointer, which would need alignment.
uint32_t U32(const uint8_t *h, size_t at) {
    uint32_t v;
    std::memcpy(&v, h + at, 4);
    return v;
}

// Peak signal-to-noise ratio in decibels over the bytes of two pictures. Different sizes or empty
// input give 0 and so miss the thresholds; equal bytes give 99, where the formula would divide by
// zero. For a 9216-byte frame a single byte off by one already gives about 87.8, so a limit of 99
// asks for identical pixels. A limit of 40 allows a mean squared error of about 6.5, and 30 one of
// about 65.
double Psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i) se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    if (se == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * double(a.size()) / se);
}

// The BGR pixels of a 24-bit bitmap, top row first.
std::vector<uint8_t> Pixels(struct_YORL_Bitmap *bm) {
    // The rows are packed without padding, the same layout as ffmpeg's rawvideo output in bgr24,
    // so the two vectors can be compared directly.
    std::vector<uint8_t> out(size_t(bm->nWidth) * size_t(bm->nHeight) * 3);
    for (int y = 0; y < bm->nHeight; ++y)
        Y_GetBitmapRow(bm, out.data() + size_t(y) * size_t(bm->nWidth) * 3, y, uint32_t(bm->nWidth) * 3);
    return out;
}

// One ffprobe entry of the first stream of a kind ("v" or "a").
std::string Probe(const std::string &file, const char *kind, const char *entry, bool count = false) {
    // The count option makes ffprobe decode the stream, which nb_read_frames needs. For raw.avi,
    // "width,height,nb_read_frames" gives "64,48,12". The fields come in ffprobe's order, whatever
    // order the caller names them in.
    std::string s = Trim(Sh(std::string("ffprobe -v error -select_streams ") + kind + ":0 " + (count ? "-count_frames " : "") +
                    "-show_entries stream=" + entry + " -of csv=p=0 '" + file + "'"));
    while (!s.empty() && s.back() == ',') s.pop_back(); // side data adds empty fields
    return s;
}

// Owns one media handle for a scope, so it is freed even when a failed ASSERT leaves the test
// early. Pass it by reference: a copy would run Y_MMFree a second time on the same handle bytes.
struct Handle {
    uint8_t h[YX_MEDIA_HANDLE_SIZE];
    // ASSERT macros return from the function and cannot be used in a constructor, hence EXPECT.
    Handle() { EXPECT_EQ(Y_MMInit(h), 1); }
    ~Handle() { Y_MMFree(h); }
    // Reads the handle's bytes at the moment of the call, so a test sees what the last media call
    // wrote there.
    uint32_t Field(size_t at) const { return U32(h, at); }
};

// Fixture whose sample files are made once for the suite and shared by the tests. The tests write
// their results into the same directory, so a new test needs output names that do not overwrite a
// sample or a file that another test expects to be absent.
class MediaAv : public testing::Test {
protected:
    static std::string dir_;

    static void SetUpTestSuite() {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/yxmediaavXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The test pattern changes from frame to frame, so a wrong frame number shows up as
        // different pixels. The source has no end of its own; the frame limit in $N stops it.
        const std::string v = "-f lavfi -i testsrc2=size=" + std::to_string(kW) + "x" + std::to_string(kH) +
                              ":rate=10";
        const std::string a = " -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1.2 ";
        // With set -e the script ends at the first failing command, so its exit status tells Sh
        // that a sample is missing. F and N are used unquoted so that the shell splits them into
        // separate arguments.
        std::string sh = "set -e; cd " + dir_ + "; F='ffmpeg -v error -y'; N='-frames:v " + std::to_string(kFrames) + "'; ";
        // Uncompressed BGR keeps the pixels exact, which lets tests compare frames from this file
        // byte for byte.
        sh += "$F " + v + " $N -c:v rawvideo -pix_fmt bgr24 raw.avi; ";
        sh += "$F " + v + a + " $N -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le raw_a.avi; ";
        sh += "$F " + v + " $N -c:v mjpeg -q:v 2 mjpeg.avi; ";
        // softened, for the MPEG encoder's 4:2:0 chroma at this small size
        sh += "$F " + v + " $N -vf gblur=sigma=3 -c:v rawvideo -pix_fmt bgr24 soft.avi; ";
        sh += "$F " + v + a + " $N -c:v mjpeg -q:v 2 -c:a pcm_s16le mjpeg_a.avi; ";
        sh += "$F " + v + " $N -c:v mpeg4 -q:v 2 mpeg4.avi; ";
        sh += "$F " + v + a + " $N -c:v mpeg4 -q:v 2 -c:a pcm_u8 mpeg4_a.avi; ";
        sh += "$F -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 -c:a pcm_s16le tone.wav; ";
        // 300 Hz is far from the 1000 Hz expected of the tone device, so a recording shows which
        // device it came from.
        sh += "$F -f lavfi -i sine=frequency=300:sample_rate=11025:duration=1 -c:a pcm_s16le line.wav; ";
        // Three special files: a RIFF start with nothing behind it, an AVI cut at 3000 bytes,
        // which is less than one 9216-byte frame, and the sound of raw_a.avi alone as the
        // reference length for SavesWav.
        sh += "printf 'RIFF\\x10\\x00\\x00\\x00AVI LIST' > bad.avi; head -c 3000 raw.avi > cut.avi; $F -i raw_a.avi -vn raw_a.wav\n";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the script before the shell reads it.
        std::ofstream(dir_ + "/make.sh") << sh;
        Sh("sh " + dir_ + "/make.sh 2>&1");
    }
    static void TearDownTestSuite() { Sh("rm -rf " + dir_); }
    void SetUp() override { YxTestSetScreen(24, 640, 480, nullptr, 0); }
    void TearDown() override {
        // The callbacks are given pointers to local objects of the test body, which are gone by
        // now. Clearing them keeps a later test from calling into dead memory.
        Y_MMSetEventCallback(nullptr, nullptr);
        Y_SetStatusCallBack(nullptr, nullptr);
    }

    static std::string File(const std::string &name) { return dir_ + "/" + name; }
    // ffmpeg's decode of frame n of a file, as BGR.
    static std::vector<uint8_t> FfmpegFrame(const std::string &file, int n) {
        // The same output file is overwritten on each call, so its bytes are read back before
        // returning. Frames count from 0, and the backslash keeps the comma inside eq(), since a
        // bare comma would separate two filters.
        const std::string out = File("ff_frame.bgr");
        Sh("ffmpeg -v error -y -i '" + file + "' -vf 'select=eq(n\\," + std::to_string(n) +
            ")' -frames:v 1 -f rawvideo -pix_fmt bgr24 '" + out + "'");
        return ReadAll(out);
    }
    static std::vector<uint8_t> Frame(Handle &m, int n) {
        struct_YORL_Bitmap bm{};
        EXPECT_EQ(Y_MMGetBitmap(m.h, &bm, n), 1);
        // The pixels are copied out before the bitmap is freed, so the result does not depend on
        // the handle or the bitmap.
        std::vector<uint8_t> px = Pixels(&bm);
        Y_FreeBitmap(&bm);
        return px;
    }
};
std::string MediaAv::dir_;

// Every file: size, frame count, rate and streams as ffprobe gives them, and
// frame 5 as ffmpeg decodes it (exact from rawvideo).
TEST_F(MediaAv, LoadsLikeFfprobe) {
    struct Case {
        const char *file;
        // 99 demands identical pixels, for rawvideo; 40 leaves room for two decoders of a lossy
        // codec to round differently.
        double minPsnr;
    };
    for (const Case &c : {Case{"raw.avi", 99}, Case{"raw_a.avi", 99}, Case{"mjpeg.avi", 40}, Case{"mjpeg_a.avi", 40},
                          Case{"mpeg4.avi", 40}, Case{"mpeg4_a.avi", 40}}) {
        SCOPED_TRACE(c.file);
        const std::string f = File(c.file);
        Handle m;
        ASSERT_EQ(Y_MMLoad(f.c_str(), m.h, 0), 1);
        // Builds the same text that ffprobe prints, "64,48,12", so one comparison covers all three
        // fields.
        EXPECT_EQ(std::to_string(m.Field(YX_MMH_WIDTH)) + "," + std::to_string(m.Field(YX_MMH_HEIGHT)) + "," +
                      std::to_string(m.Field(YX_MMH_LENGTH)),
                  Probe(f, "v", "width,height,nb_read_frames", true));
        const std::string rate = Probe(f, "v", "r_frame_rate");
        // The handle keeps the rate as a whole number, 10 here, while ffprobe prints the fraction
        // 10/1.
        EXPECT_EQ(std::to_string(m.Field(YX_MMH_FRAMERATE)) + "/1", rate);
        EXPECT_EQ(std::to_string(m.Field(YX_MMH_STREAMS)),
                  Trim(Sh("ffprobe -v error -show_entries format=nb_streams -of csv=p=0 '" + f + "'")));
        EXPECT_EQ(m.Field(YX_MMH_FLAGS) & 1, 1u);
        // The open mode repeats the last argument of Y_MMLoad: 0 for playback, 1 for editing.
        EXPECT_EQ(m.Field(YX_MMH_OPENMODE), 0u);
        // A frame in the middle checks positioning too: MPEG-4 predicts frames from earlier ones,
        // so the decoder may have to start before frame 5 to get it right.
        EXPECT_GE(Psnr(Frame(m, 5), FfmpegFrame(f, 5)), c.minPsnr);
    }
    // sound only: no video size, milliseconds as the time format, no frame
    Handle w;
    ASSERT_EQ(Y_MMLoad(File("tone.wav").c_str(), w.h, 1), 1);
    EXPECT_EQ(w.Field(YX_MMH_WIDTH), 0u);
    EXPECT_EQ(w.Field(YX_MMH_STREAMS), 1u);
    EXPECT_EQ(w.Field(YX_MMH_LENGTH), 25u) << "one second in 1/25 s frames";
    // Starts at a value that is no format, so a call that returns 1 without writing the result is
    // noticed.
    int format = -1;
    EXPECT_EQ(Y_MMGetTimeFormat(w.h, &format), 1);
    EXPECT_EQ(format, YX_MM_TIME_MS);
    unsigned type = 0;
    EXPECT_EQ(Y_MMGetStreamType(w.h, 0, &type), 1);
    EXPECT_EQ(type, unsigned(YX_MM_STREAM_AUDIO));
    struct_YORL_Bitmap bm{};
    EXPECT_EQ(Y_MMGetBitmap(w.h, &bm, 0), YX_MM_ERR_NO_VIDEO);
}

// A memory block loads as its file does; damaged input gives a status.
TEST_F(MediaAv, LoadsMemoryAndRefusesDamage) {
    const std::vector<uint8_t> bytes = ReadAll(File("raw_a.avi"));
    Handle m;
    // bytes is declared before m and so outlives it; the block stays valid for as long as the
    // handle is in use.
    ASSERT_EQ(Y_MMLoadMemory(reinterpret_cast<const char *>(bytes.data()), m.h, int32_t(bytes.size())), 1);
    EXPECT_EQ(m.Field(YX_MMH_WIDTH), uint32_t(kW));
    EXPECT_EQ(m.Field(YX_MMH_LENGTH), uint32_t(kFrames));
    EXPECT_EQ(m.Field(YX_MMH_STREAMS), 2u);
    EXPECT_EQ(Frame(m, 3), FfmpegFrame(File("raw_a.avi"), 3));
    EXPECT_EQ(Y_MMLoadMemory(nullptr, m.h, 10), YX_ERR_PARAMETER);
    Handle b;
    EXPECT_EQ(Y_MMLoad(File("bad.avi").c_str(), b.h, 0), YX_ERR_FORMAT);
    // A file that cannot be opened and a file whose content is not understood have different
    // statuses.
    EXPECT_EQ(Y_MMLoad(File("none.avi").c_str(), b.h, 0), YX_ERR_OPEN);
    const int cut = Y_MMLoad(File("cut.avi").c_str(), b.h, 0);
    // Either outcome is accepted for the cut file. If it loads, it must report fewer than the 12
    // frames, since the data ends inside the first one.
    EXPECT_TRUE(cut == 1 || cut < 0) << cut;
    if (cut == 1) EXPECT_LT(b.Field(YX_MMH_LENGTH), uint32_t(kFrames));
    EXPECT_EQ(Y_MMLoad(File("raw.avi").c_str(), b.h, 2), YX_ERR_PARAMETER) << "modes are 0 and 1";
    // a playlist or a concatenation script that ffmpeg would follow opens nothing else
    std::ofstream(File("list.ffconcat")) << "ffconcat version 1.0\nfile raw.avi\n";
    std::ofstream(File("list.m3u8")) << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.2,\nraw.avi\n#EXT-X-ENDLIST\n";
    // Both lists name raw.avi, which exists beside them, so the refusal comes from the format and
    // not from a missing target.
    EXPECT_EQ(Y_MMLoad(File("list.ffconcat").c_str(), b.h, 0), YX_ERR_FORMAT);
    EXPECT_EQ(Y_MMLoad(File("list.m3u8").c_str(), b.h, 0), YX_ERR_FORMAT);
}

// Every video compressor the enumeration lists, with sound, into AVI:
// ffprobe finds the codec, size, count, rate and sound layout, and the
// frames decode close to the edited ones.
TEST_F(MediaAv, SavesEveryCompressorIntoAvi) {
    std::vector<std::string> video, audio;
    // A lambda without captures converts to the C callback pointer, so the vector travels through
    // the user argument. The same function collects compressor names and sound format names, and
    // returns 1 to get the next one.
    auto collect = [](char *name, void *user) -> int {
        static_cast<std::vector<std::string> *>(user)->push_back(name);
        return 1;
    };
    Y_MMEnumVideoCompressors(nullptr, collect, &video);
    Y_MMEnumAudioCompressors(nullptr, collect, &audio);
    ASSERT_GE(video.size(), 3u);
    EXPECT_EQ(video[0], "rawvideo");
    ASSERT_GE(audio.size(), 2u);
    Handle m;
    ASSERT_EQ(Y_MMLoad(File("raw_a.avi").c_str(), m.h, 1), 1);
    tagCOMPRESSIONOPTS o;
    ASSERT_EQ(Y_MMGetDefaultCompressionOpts(&o), 1);
    o.nQuality = 10000;
    // Taken before the saves, as the reference for what each compressor writes.
    const std::vector<uint8_t> five = Frame(m, 5);
    for (const std::string &c : video) {
        SCOPED_TRACE(c);
        const std::string out = File("out_" + c + ".avi");
        // The source sound is mono at 22050 Hz, so asking for FILE_WAV_2S16 also makes the save
        // turn one channel into two.
        ASSERT_EQ(Y_MMSaveFile(out.c_str(), m.h, FILE_AVI, c.c_str(), "pcm_s16le", "FILE_WAV_2S16", &o), 1);
        // ffprobe gives the entries in its own order
        EXPECT_EQ(Probe(out, "v", "codec_name,width,height,r_frame_rate,nb_read_frames", true),
                  c + "," + std::to_string(kW) + "," + std::to_string(kH) + ",10/1," + std::to_string(kFrames));
        EXPECT_EQ(Probe(out, "a", "codec_name,sample_rate,channels"), "pcm_s16le,22050,2");
        EXPECT_GE(Psnr(FfmpegFrame(out, 5), five), c == "rawvideo" ? 99 : 30);
    }
    // each sound compressor with each format it lists
    for (const std::string &c : audio) {
        std::vector<std::string> formats;
        ASSERT_EQ(Y_MMEnumAudioFormats(m.h, c.c_str(), collect, &formats), 1);
        ASSERT_FALSE(formats.empty()) << c;
        for (const std::string &f : formats) {
            SCOPED_TRACE(c + " " + f);
            const std::string out = File("snd_" + c + "_" + f + ".avi");
            ASSERT_EQ(Y_MMSaveFile(out.c_str(), m.h, FILE_AVI, nullptr, c.c_str(), f.c_str(), &o), 1);
            // "FILE_WAV_" is nine characters long, so index 9 is the rate digit and index 10 the
            // channel letter. FILE_WAV_2S16 gives '2' and 'S', that is 22050 Hz and two channels;
            // FILE_WAV_4M08 would give 44100 Hz and one.
            const int rate = f[9] == '1' ? 11025 : f[9] == '2' ? 22050 : 44100;
            EXPECT_EQ(Probe(out, "a", "codec_name,sample_rate,channels"),
                      c + "," + std::to_string(rate) + "," + (f[10] == 'S' ? "2" : "1"));
        }
    }
    EXPECT_EQ(Y_MMSaveFile(File("x.avi").c_str(), m.h, FILE_AVI, "nosuch", nullptr, nullptr, &o),
              YX_MM_ERR_VIDEO_COMPRESSOR);
    EXPECT_EQ(Y_MMSaveFile(File("x.avi").c_str(), m.h, FILE_AVI, nullptr, nullptr, "FILE_WAV_3M08", &o),
              YX_MM_ERR_AUDIO_FORMAT);
    // No save to this name succeeded, so a refused compressor or format must not leave a file
    // behind.
    EXPECT_FALSE(Exists(File("x.avi")));
}

// WAV in the asked format, as soxi reads it.
TEST_F(MediaAv, SavesWav) {
    Handle m;
    // Opened for playback: writing WAV works in this mode, while the MPEG save below answers
    // YX_MM_ERR_NOT_EDIT.
    ASSERT_EQ(Y_MMLoad(File("raw_a.avi").c_str(), m.h, 0), 1);
    struct Case {
        const char *format, *soxi;
    };
    for (const Case &c : {Case{"FILE_WAV_1M08", "11025 1 8"}, Case{"FILE_WAV_4S16", "44100 2 16"},
                          Case{"FILE_WAV_2M16", "22050 1 16"}}) {
        const std::string out = File(std::string(c.format) + ".wav");
        ASSERT_EQ(Y_MMSaveFile(out.c_str(), m.h, FILE_WAV, nullptr, nullptr, c.format, nullptr), 1);
        // The unquoted substitutions put three answers on one line, rate, channels and bits, as in
        // "11025 1 8".
        EXPECT_EQ(Trim(Sh("echo $(soxi -r '" + out + "') $(soxi -c '" + out + "') $(soxi -b '" + out + "')")), c.soxi);
        // The length must survive the change of rate. The tolerance of 0.002 seconds is about 22
        // samples at 11025 Hz.
        EXPECT_NEAR(std::stod(Sh("soxi -D '" + out + "'")), std::stod(Sh("soxi -D " + File("raw_a.wav"))), 0.002);
    }
    Handle v;
    ASSERT_EQ(Y_MMLoad(File("raw.avi").c_str(), v.h, 0), 1);
    EXPECT_EQ(Y_MMSaveFile(File("none.wav").c_str(), v.h, FILE_WAV, nullptr, nullptr, nullptr, nullptr),
              YX_MM_ERR_NO_AUDIO);
}

// MPEG-1 and MPEG-2 through the toolkit's encoder with the options' fields,
// read back by ffprobe; playback mode writes nothing.
TEST_F(MediaAv, SavesMpegWithTheOptions) {
    Handle p;
    ASSERT_EQ(Y_MMLoad(File("raw.avi").c_str(), p.h, 0), 1);
    EXPECT_EQ(Y_MMSaveFile(File("p.mpg").c_str(), p.h, FILE_MPEG1, nullptr, nullptr, nullptr, nullptr),
              YX_MM_ERR_NOT_EDIT);
    EXPECT_FALSE(Exists(File("p.mpg")));

    Handle m;
    ASSERT_EQ(Y_MMLoad(File("soft.avi").c_str(), m.h, 1), 1);
    const std::vector<uint8_t> five = Frame(m, 5);
    struct Case {
        // The option values as MPEG codes them: rate 3 reads back as 25/1 and 5 as 30/1, profile 4
        // as Main and 1 as High, chroma 2 as yuv422p.
        int type, aspect, rate, profile, level, chroma;
        const char *probe; // codec, profile, aspect, pixel format, rate
    };
    // In MPEG-1 the aspect code describes the pixel, not the picture: 64 / 48 divided by 0.9157 is
    // about 1.456, which ffprobe prints as 712:489. In MPEG-2 it describes the display, so codes 2
    // and 3 read back as 4:3 and 16:9.
    for (const Case &c : {Case{FILE_MPEG1, 1, 3, 4, 8, 1, "mpeg1video,4:3,yuv420p,25/1"},
                          // CCIR 601 625-line pels (0.9157): ffprobe's display aspect of 64 x 48
                          Case{FILE_MPEG1, 8, 3, 4, 8, 1, "mpeg1video,712:489,yuv420p,25/1"},
                          Case{FILE_MPEG2, 2, 3, 4, 8, 1, "mpeg2video,Main,4:3,yuv420p,25/1"},
                          Case{FILE_MPEG2, 3, 5, 1, 6, 2, "mpeg2video,High,16:9,yuv422p,30/1"}}) {
        SCOPED_TRACE(c.probe);
        tagCOMPRESSIONOPTS o;
        Y_MMGetDefaultCompressionOpts(&o);
        // MPEG has no code for the source's 10 frames a second. The file is marked with the rate
        // asked for and still holds 12 frames, so none are repeated to keep the timing.
        o.nAspectRatio = c.aspect, o.nMpegFrameRate = c.rate, o.nProfile = c.profile, o.nLevel = c.level;
        o.nChromaFormat = c.chroma, o.nFramesGOP = 6, o.nBitRate = 4000000;
        std::snprintf(o.szUserInfo, sizeof o.szUserInfo, "Yorvex user data");
        const std::string out = File("m.mpg");
        ASSERT_EQ(Y_MMSaveFile(out.c_str(), m.h, c.type, nullptr, nullptr, nullptr, &o), 1);
        // MPEG-1 has no profile, so that field is asked for only with MPEG-2.
        const std::string entries = c.type == FILE_MPEG1 ? "codec_name,pix_fmt,display_aspect_ratio,r_frame_rate"
                                                         : "codec_name,profile,pix_fmt,display_aspect_ratio,r_frame_rate";
        std::string got = Probe(out, "v", entries.c_str());
        EXPECT_EQ(got, c.probe);
        if (c.type == FILE_MPEG2) EXPECT_EQ(Probe(out, "v", "level"), std::to_string(c.level));
        // Leaves one letter per frame with the separators removed, so the string's length is the
        // frame count and its letters are the picture types in order.
        const std::string types = Trim(Sh("ffprobe -v error -show_entries frame=pict_type -of csv=p=0 '" +
                                           out + "' | tr -d '\\n,'"));
        EXPECT_EQ(types.size(), size_t(kFrames));
        EXPECT_EQ(types[0], 'I');
        EXPECT_NE(types.find('P'), std::string::npos) << types;
        EXPECT_NE(types.find('B'), std::string::npos) << types;
        const std::vector<uint8_t> bytes = ReadAll(out);
        EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("Yorvex user data"), std::string::npos);
        // Frame 5 is counted in display order. B pictures are stored after the later picture they
        // refer to, so a wrong order on writing would show here.
        EXPECT_GE(Psnr(FfmpegFrame(out, 5), five), 30);
        // and it plays back as ffmpeg decodes it
        Handle back;
        ASSERT_EQ(Y_MMLoad(out.c_str(), back.h, 0), 1);
        EXPECT_EQ(back.Field(YX_MMH_LENGTH), uint32_t(kFrames));
        EXPECT_EQ(back.Field(YX_MMH_WIDTH), uint32_t(kW));
        // Here two decoders read the same stream, so the limit is stricter than the 30 against the
        // source, which includes the encoding loss.
        EXPECT_GE(Psnr(Frame(back, 5), FfmpegFrame(out, 5)), 40);
    }
    tagCOMPRESSIONOPTS bad;
    Y_MMGetDefaultCompressionOpts(&bad);
    // MPEG-2 level codes are 4, 6, 8 and 10, so 7 names no level. The check and the save must both
    // refuse it.
    bad.nLevel = 7;
    EXPECT_EQ(Y_MMCheckCompressionOpts(nullptr, &bad), YX_MM_ERR_OPTIONS);
    EXPECT_EQ(Y_MMSaveFile(File("bad.mpg").c_str(), m.h, FILE_MPEG2, nullptr, nullptr, nullptr, &bad), YX_MM_ERR_OPTIONS);
    Y_MMGetDefaultCompressionOpts(&bad);
    EXPECT_EQ(Y_MMCheckCompressionOpts(m.h, &bad), 1);
}

// Deleting frames 2-4 leaves three fewer, frame 2 the former 5; inserts and
// replacements from bitmaps; copy and paste between two media.
TEST_F(MediaAv, EditsFrames) {
    Handle m;
    ASSERT_EQ(Y_MMLoad(File("raw.avi").c_str(), m.h, 1), 1);
    EXPECT_EQ(m.Field(YX_MMH_OPENMODE), 1u);
    // The arguments are the first frame and a count: 3 from frame 2 removes 2, 3 and 4 and leaves
    // 9.
    EXPECT_EQ(Y_MMDeleteFrames(m.h, 2, 3, YX_MM_EDIT_VIDEO), 1);
    EXPECT_EQ(m.Field(YX_MMH_LENGTH), uint32_t(kFrames - 3));
    const std::string out = File("deleted.avi");
    ASSERT_EQ(Y_MMSaveFile(out.c_str(), m.h, FILE_AVI, "rawvideo", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(Probe(out, "v", "nb_read_frames", true), std::to_string(kFrames - 3));
    // Saved as rawvideo, so the frame can be compared exactly with frame 5 of the source.
    EXPECT_EQ(FfmpegFrame(out, 2), FfmpegFrame(File("raw.avi"), 5));
    // Twelve frames from frame 1 run past the 9 that are left. The call is refused and not
    // shortened to what is there.
    EXPECT_EQ(Y_MMDeleteFrames(m.h, 1, kFrames, 1), YX_MM_ERR_FRAME);
    EXPECT_EQ(Y_MMDeleteFrames(m.h, 0, 1, 4), YX_ERR_PARAMETER);

    // frame 0 of another media goes in before frame 1 and over frame 3
    Handle other;
    ASSERT_EQ(Y_MMLoad(File("mjpeg.avi").c_str(), other.h, 0), 1);
    struct_YORL_Bitmap bm{};
    ASSERT_EQ(Y_MMGetBitmap(other.h, &bm, 7), 1);
    const std::vector<uint8_t> seven = Pixels(&bm);
    // The other media was opened with mode 0, so it can give frames but not take them.
    EXPECT_EQ(Y_MMReplaceFrame(other.h, 0, &bm), YX_MM_ERR_NOT_EDIT);
    EXPECT_EQ(Y_MMInsertFrame(m.h, 1, &bm), 1);
    // Nine frames and the inserted one make ten. The replacement that follows does not change the
    // count.
    EXPECT_EQ(m.Field(YX_MMH_LENGTH), uint32_t(kFrames - 2));
    EXPECT_EQ(Y_MMReplaceFrame(m.h, 3, &bm), 1);
    EXPECT_EQ(Frame(m, 1), seven);
    EXPECT_EQ(Frame(m, 3), seven);
    Y_FreeBitmap(&bm);
    EXPECT_EQ(Y_MMInsertFrame(m.h, 1, &bm), YX_ERR_PARAMETER) << "a freed bitmap";

    // copy two frames, paste them into the other media at 0
    const std::vector<uint8_t> four = Frame(m, 4);
    // The arguments are first frame, count and streams. 3 asks for picture and sound together and
    // is accepted although raw.avi has no sound.
    ASSERT_EQ(Y_MMCopyFrames(m.h, 4, 2, 3), 1);
    EXPECT_EQ(Y_MMIsClipboardReady(), 1);
    Handle b;
    ASSERT_EQ(Y_MMLoad(File("raw.avi").c_str(), b.h, 1), 1);
    ASSERT_EQ(Y_MMPasteFrames(b.h, 0, 2, 3), 1);
    EXPECT_EQ(b.Field(YX_MMH_LENGTH), uint32_t(kFrames + 2));
    EXPECT_EQ(Frame(b, 0), four);
    // The two pasted frames push the old frame 0 to position 2.
    EXPECT_EQ(Frame(b, 2), FfmpegFrame(File("raw.avi"), 0));
}

// Streams added, made active and deleted; sound from a file.
TEST_F(MediaAv, EditsStreams) {
    Handle m;
    ASSERT_EQ(Y_MMCreate(m.h), 1);
    EXPECT_EQ(m.Field(YX_MMH_FLAGS) & 1, 1u);
    EXPECT_EQ(m.Field(YX_MMH_STREAMS), 0u);
    // The header fills the first 40 bytes and the remaining 4 stay zero.
    uint8_t format[44] = {};
    BITMAPINFOHEADER bi{};
    bi.biSize = 40, bi.biWidth = 32, bi.biHeight = 16, bi.biPlanes = 1, bi.biBitCount = 24;
    std::memcpy(format, &bi, sizeof bi);
    ASSERT_EQ(Y_MMAddStream(m.h, YX_MM_STREAM_VIDEO, format, nullptr, 10, nullptr), 1);
    // For a sound stream the format pointer leads to a wave format code, not to a header. The code
    // already carries the sample rate, so the rate argument is 0.
    int32_t wav = FILE_WAV_1M16;
    ASSERT_EQ(Y_MMAddStream(m.h, YX_MM_STREAM_AUDIO, &wav, nullptr, 0, nullptr), 1);
    EXPECT_EQ(m.Field(YX_MMH_STREAMS), 2u);
    EXPECT_EQ(m.Field(YX_MMH_WIDTH), 32u);
    EXPECT_EQ(Y_MMAddStream(m.h, 4, format, nullptr, 10, nullptr), YX_ERR_PARAMETER);
    // three frames from a bitmap, then a second's sound
    struct_YORL_Bitmap bm{};
    // The bitmap is 20 x 10 and the stream 32 x 16; the saved file below has frames of the
    // stream's size.
    ASSERT_EQ(Y_CreateBitmap(&bm, ALLOC_MAPPED, 20, 10, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0), 1);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Y_MMInsertFrame(m.h, i, &bm), 1);
    Y_FreeBitmap(&bm);
    EXPECT_EQ(m.Field(YX_MMH_LENGTH), 3u);
    // Three frames at 10 a second take 0.3 seconds of the tone, the length measured below. The
    // 22050 Hz sound also has to become the stream's 11025 Hz.
    ASSERT_EQ(Y_MMAddSoundFile(File("tone.wav").c_str(), m.h, 0, 0, 3), 1);
    // source frames at the limit lie past the file's sound: none is added, nothing wraps
    EXPECT_EQ(Y_MMAddSoundFile(File("tone.wav").c_str(), m.h, 2147483647, 0, 3), 1);
    // and a frame past the end to put it at is refused, as the other edits refuse one
    EXPECT_EQ(Y_MMAddSoundFile(File("tone.wav").c_str(), m.h, 0, 4, 3), YX_MM_ERR_FRAME);
    EXPECT_EQ(Y_MMAddSoundFile(File("tone.wav").c_str(), m.h, 0, 2147483647, 1), YX_MM_ERR_FRAME);
    const std::string out = File("streams.avi");
    ASSERT_EQ(Y_MMSaveFile(out.c_str(), m.h, FILE_AVI, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(Probe(out, "v", "width,height,nb_read_frames", true), "32,16,3");
    EXPECT_EQ(Probe(out, "a", "sample_rate,channels"), "11025,1");
    // ffmpeg prints nothing when it succeeds at this log level, so the output is soxi's number
    // alone.
    EXPECT_NEAR(std::stod(Sh("ffmpeg -v error -y -i " + out + " -vn " + File("streams.wav") + " && soxi -D " +
                             File("streams.wav"))),
                0.3, 0.002);
    unsigned type = 0;
    EXPECT_EQ(Y_MMGetStreamType(m.h, 1, &type), 1);
    EXPECT_EQ(type, 2u);
    EXPECT_EQ(Y_MMGetStreamType(m.h, 2, &type), YX_MM_ERR_STREAM);
    // a second video stream, made active: the handle describes it
    bi.biWidth = 8, bi.biHeight = 4;
    std::memcpy(format, &bi, sizeof bi);
    ASSERT_EQ(Y_MMAddStream(m.h, YX_MM_STREAM_VIDEO, format, nullptr, 5, nullptr), 1);
    EXPECT_EQ(m.Field(YX_MMH_WIDTH), 32u) << "the first stays active";
    ASSERT_EQ(Y_MMSetActive(m.h, 2), 1);
    EXPECT_EQ(m.Field(YX_MMH_WIDTH), 8u);
    // The new stream has no frames yet, so the length falls to 0 although the first stream holds
    // three.
    EXPECT_EQ(m.Field(YX_MMH_LENGTH), 0u);
    EXPECT_EQ(m.Field(YX_MMH_FRAMERATE), 5u);
    EXPECT_EQ(Y_MMSetActive(m.h, 3), YX_MM_ERR_STREAM);
    // The higher index goes first, as deleting stream 0 moves the later ones down. Only the sound
    // stream remains, so the width returns to 0.
    ASSERT_EQ(Y_MMDeleteStream(m.h, 2), 1);
    EXPECT_EQ(Y_MMDeleteStream(m.h, 0), 1);
    EXPECT_EQ(m.Field(YX_MMH_STREAMS), 1u);
    EXPECT_EQ(m.Field(YX_MMH_WIDTH), 0u);
}

struct Log {
    std::vector<int> events;
};
// Shared by the handle callbacks and the general one; the user pointer decides which log the code
// goes to.
void OnMediaEvent(void *, int code, void *user) { static_cast<Log *>(user)->events.push_back(code); }

// Play, pause, resume and stop on the clock fire 6, 8, 9, 7 to the
// handle's own callback; two media keep their events apart.
TEST_F(MediaAv, EventsPerHandle) {
    Handle a, b;
    ASSERT_EQ(Y_MMLoad(File("raw.avi").c_str(), a.h, 0), 1);
    ASSERT_EQ(Y_MMLoad(File("raw.avi").c_str(), b.h, 0), 1);
    Log la, lb, all;
    ASSERT_EQ(Y_MMSetHandleEventCallback(a.h, OnMediaEvent, &la), 1);
    ASSERT_EQ(Y_MMSetHandleEventCallback(b.h, OnMediaEvent, &lb), 1);
    Y_MMSetEventCallback(OnMediaEvent, &all);
    ASSERT_EQ(Y_MMPlay(a.h, ""), 1);
    // 200 ms is well inside the 1.2 seconds of the file, so the media is still playing when it is
    // paused. The clock moves only by these calls, and the pump lets the due work run.
    YxTestAdvanceClock(200);
    YxTestPump();
    ASSERT_EQ(Y_MMPause(a.h), 1);
    ASSERT_EQ(Y_MMResume(a.h), 1);
    ASSERT_EQ(Y_MMStop(a.h), 1);
    EXPECT_EQ(la.events, (std::vector<int>{6, 8, 9, 7}));
    EXPECT_TRUE(lb.events.empty());
    ASSERT_EQ(Y_MMPlay(b.h, ""), 1);
    // Two seconds pass the end of the file, so the stop event comes without a call to Y_MMStop.
    YxTestAdvanceClock(2000);
    YxTestPump();
    EXPECT_EQ(lb.events, (std::vector<int>{6, 7})) << "the end stops";
    EXPECT_EQ(all.events, (std::vector<int>{6, 8, 9, 7, 6, 7}));
    // Resuming what is not paused succeeds and must not fire an event.
    EXPECT_EQ(Y_MMResume(b.h), 1) << "nothing paused";
    EXPECT_EQ(lb.events.size(), 2u);
}

// The sound of what plays reaches the null sink, scaled by the volume.
TEST_F(MediaAv, PlaysSoundIntoTheSink) {
    Handle m;
    ASSERT_EQ(Y_MMLoad(File("tone.wav").c_str(), m.h, 0), 1);
    int32_t n = 0;
    // Read once before playing, so that sound left from an earlier test is not counted with this
    // one's.
    Y_MMTestReadSoundOut(nullptr, 0, &n, 1);
    ASSERT_EQ(Y_MMSetVolume(m.h, 50), 1);
    ASSERT_EQ(Y_MMPlay(m.h, nullptr), 1);
    // 30 steps of 50 ms cover 1.5 seconds, more than the one-second tone, so playback ends by
    // itself.
    for (int i = 0; i < 30; ++i) {
        YxTestAdvanceClock(50);
        YxTestPump();
    }
    EXPECT_EQ(Y_MMIsPlaying(m.h), 0);
    // Larger than the expected 22050 samples, so surplus sound shows in the count instead of being
    // cut off by the buffer.
    std::vector<int16_t> out(40000);
    ASSERT_EQ(Y_MMTestReadSoundOut(out.data(), int32_t(out.size()), &n, 1), 1);
    EXPECT_NEAR(n, 22050, 10);
    int peak = 0;
    // Widened to int first, since the magnitude of -32768 does not fit in 16 bits.
    for (int i = 0; i < n; ++i) peak = std::max(peak, std::abs(int(out[size_t(i)])));
    // ffmpeg's sine source peaks at 1/8 of full scale
    EXPECT_NEAR(peak, 4096 / 2, 200);
}

struct Progress {
    std::vector<int> seen;
    // 101 lies above the highest percentage, so by default the callback never asks to stop.
    int stopAt = 101;
};
int OnProgress(int percent, void *user) {
    auto *p = static_cast<Progress *>(user);
    p->seen.push_back(percent);
    return percent >= p->stopAt ? 0 : 1;
}

// Saving reports rising percentages through the thread's status callback;
// an answer other than 1 stops it with -100 and leaves no file.
TEST_F(MediaAv, SaveProgressAndStop) {
    Handle m;
    ASSERT_EQ(Y_MMLoad(File("raw_a.avi").c_str(), m.h, 1), 1);
    Progress p;
    Y_SetStatusCallBack(OnProgress, &p);
    ASSERT_EQ(Y_MMSaveFile(File("prog.avi").c_str(), m.h, FILE_AVI, "mjpeg", nullptr, nullptr, nullptr), 1);
    ASSERT_GE(p.seen.size(), 5u);
    EXPECT_TRUE(std::is_sorted(p.seen.begin(), p.seen.end()));
    EXPECT_EQ(p.seen.back(), 100);
    Progress stop;
    stop.stopAt = 40;
    Y_SetStatusCallBack(OnProgress, &stop);
    EXPECT_EQ(Y_MMSaveFile(File("stopped.avi").c_str(), m.h, FILE_AVI, "mjpeg", nullptr, nullptr, nullptr), -100);
    EXPECT_FALSE(Exists(File("stopped.avi")));
    // With 12 frames a step is about 8 percent, so a save that stops at the first report of 40 or
    // more stays under 50. A higher last value would mean it went on after being told to stop.
    EXPECT_LE(stop.seen.back(), 50);
    // the MPEG encoder reports to the same callback
    Progress mpeg;
    mpeg.stopAt = 40;
    Y_SetStatusCallBack(OnProgress, &mpeg);
    // Without options the save uses its own, and the stop answer gives the same -100 as for AVI.
    EXPECT_EQ(Y_MMSaveFile(File("stopped.mpg").c_str(), m.h, FILE_MPEG2, nullptr, nullptr, nullptr, nullptr), -100);
    EXPECT_FALSE(Exists(File("stopped.mpg")));
    EXPECT_FALSE(mpeg.seen.empty());
}

// Two seconds of the tone device as soxi and sox see them; the line device
// records the named file.
TEST_F(MediaAv, RecordsTheTwoDevices) {
    {
        Handle m;
        const std::string out = File("rec.wav");
        ASSERT_EQ(Y_MMStartRecord(out.c_str(), m.h, YX_MM_RECORD_TONE, FILE_WAV_1M16), 1);
        // One recording runs at a time, so a second start is refused, even with the same handle
        // and file.
        EXPECT_EQ(Y_MMStartRecord(out.c_str(), m.h, 0, FILE_WAV_1M16), YX_MM_ERR_RECORDING);
        // The length follows the test clock and not real time: 2000 ms gives exactly the 2.00
        // seconds that soxi reports.
        YxTestAdvanceClock(2000);
        ASSERT_EQ(Y_MMStopRecord(), 1);
        EXPECT_EQ(Y_MMStopRecord(), YX_MM_ERR_NOT_RECORDING);
        EXPECT_EQ(Trim(Sh("echo $(soxi -r " + out + ") $(soxi -c " + out + ") $(soxi -b " + out + ") $(soxi -d " +
                           out + ")")),
                  "11025 1 16 00:00:02.00");
        // sox prints its statistics on the error output, hence the redirection; -n means that no
        // sound file is written.
        const std::string stat = Sh("sox " + out + " -n stat 2>&1");
        const size_t at = stat.find("Rough   frequency:");
        ASSERT_NE(at, std::string::npos) << stat;
        // 18 is the length of the label searched for, and stoi skips the blanks after it. sox only
        // estimates the frequency, so a margin is allowed.
        EXPECT_NEAR(std::stoi(stat.substr(at + 18)), 1000, 30);
        EXPECT_EQ(m.Field(YX_MMH_FLAGS) & 1, 1u) << "the handle holds the recording";
    }
    Handle m;
    const std::string out = File("rec8.wav");
    ASSERT_EQ(Y_MMStartRecord(out.c_str(), m.h, YX_MM_RECORD_TONE, FILE_WAV_4S08), 1);
    YxTestAdvanceClock(500);
    ASSERT_EQ(Y_MMStopRecord(), 1);
    EXPECT_EQ(Trim(Sh("echo $(soxi -r " + out + ") $(soxi -c " + out + ") $(soxi -b " + out + ")")), "44100 2 8");
    EXPECT_EQ(Y_MMStartRecord(out.c_str(), m.h, YX_MM_RECORD_TONE, 3), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_MMStartRecord(out.c_str(), m.h, 5, FILE_WAV_1M08), YX_MM_ERR_DEVICE);

    // The named file is what the line device hears. It is taken away again at the end so that it
    // does not reach later tests.
    Y_MMTestSetLineInput(File("line.wav").c_str());
    const std::string line = File("line_rec.wav");
    ASSERT_EQ(Y_MMStartRecord(line.c_str(), m.h, YX_MM_RECORD_LINE, FILE_WAV_1M16), 1);
    YxTestAdvanceClock(1000);
    ASSERT_EQ(Y_MMStopRecord(), 1);
    const std::string stat = Sh("sox " + line + " -n stat 2>&1");
    const size_t at = stat.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stoi(stat.substr(at + 18)), 300, 20);
    Y_MMTestSetLineInput(nullptr);
}

// Bitmap lists to video: copied (the list stays) or taken over.
TEST_F(MediaAv, ConvertsBitmapLists) {
    HBITMAPLIST list = nullptr;
    ASSERT_EQ(Y_CreateBitmapList(&list), 1);
    std::vector<std::vector<uint8_t>> want;
    for (int i = 0; i < 4; ++i) {
        struct_YORL_Bitmap bm{};
        ASSERT_EQ(Y_CreateBitmap(&bm, ALLOC_MAPPED, 16, 8, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0), 1);
        // Each bitmap is one flat grey, 0, 40, 80 and 120, so a frame in the wrong place is
        // noticed. A row is 16 x 3 = 48 bytes.
        std::vector<uint8_t> row(16 * 3, uint8_t(40 * i));
        for (int y = 0; y < 8; ++y) Y_PutBitmapRow(&bm, row.data(), y, 48);
        want.emplace_back(16 * 8 * 3, uint8_t(40 * i));
        ASSERT_EQ(Y_InsertBitmapListItem(list, uint32_t(i), &bm), 1);
    }
    Handle m;
    ASSERT_EQ(Y_MMConvertFromBitmapList(m.h, nullptr, 5, 0, list, nullptr, nullptr), 1);
    EXPECT_EQ(m.Field(YX_MMH_LENGTH), 4u);
    EXPECT_EQ(m.Field(YX_MMH_FRAMERATE), 5u);
    // Converted media is open for editing straight away, without a load in mode 1.
    EXPECT_EQ(m.Field(YX_MMH_OPENMODE), 1u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Frame(m, i), want[size_t(i)]);
    uint32_t count = 0;
    EXPECT_EQ(Y_GetBitmapListCount(list, &count), 1);
    EXPECT_EQ(count, 4u) << "copied";
    Handle t;
    // A rate of 0 is refused, and the list must come through this unharmed because the next call
    // hands it over.
    EXPECT_EQ(Y_MMConvertFromBitmapList(t.h, nullptr, 0, 0, list, nullptr, nullptr), YX_MM_ERR_RATE);
    // The media takes over the list here, so the test does not use or free it afterwards.
    ASSERT_EQ(Y_MMTakeBitmapList(t.h, nullptr, 5, 0, list, nullptr, nullptr), 1);
    EXPECT_EQ(t.Field(YX_MMH_LENGTH), 4u);
}

LRESULT CALLBACK PaintHostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// The window shows the source rectangle of the frame at the destination
// rectangle, pixel for pixel at 1:1; AdjustWin moves the window.
TEST_F(MediaAv, PaintsTheSourceRectangle) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PaintHostProc;
    wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x72000));
    wc.lpszClassName = "YxMediaPaintHost";
    RegisterClassA(&wc);
    // The host has room for both positions of the child window: the second reaches to x = 70 and y
    // = 50.
    HWND host = CreateWindowExA(0, "YxMediaPaintHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr,
                                wc.hInstance, nullptr);
    ASSERT_NE(host, nullptr);
    {
        // The inner scope frees the media, which plays in a child of the host, before the host
        // itself is destroyed.
        Handle m;
        ASSERT_EQ(Y_MMLoad(File("raw.avi").c_str(), m.h, 0), 1);
        ASSERT_EQ(Y_MMSetPlayExt(m.h, host, 0, 0, 30, 20, WS_CHILD | WS_VISIBLE), 1);
        // The source rectangle has the window's size of 30 x 20, so no scaling takes place and the
        // pixels can be compared exactly.
        ASSERT_EQ(Y_MMSetSrcRect(m.h, 12, 8, 30, 20), 1);
        ASSERT_EQ(Y_MMSetCurrentPos(m.h, 4), 1);
        // Painting happens when messages are handled, so the window is read only after the pump.
        YxTestPump();
        std::vector<uint8_t> shown(30 * 20 * 3);
        ASSERT_TRUE(YxTestReadWindowTree(host, 0, 0, 30, 20, shown.data()));
        const std::vector<uint8_t> frame = FfmpegFrame(File("raw.avi"), 4); // BGR
        std::vector<uint8_t> want;
        for (int y = 8; y < 28; ++y)
            for (int x = 12; x < 42; ++x) {
                // The first pixel wanted is at (8 x 64 + 12) x 3 = 1572 in the packed frame.
                const uint8_t *p = frame.data() + (size_t(y) * kW + size_t(x)) * 3;
                // The window is read back as red, green, blue while ffmpeg's frame is blue first,
                // so the order is turned round.
                want.insert(want.end(), {p[2], p[1], p[0]});
            }
        EXPECT_EQ(shown, want);
        ASSERT_EQ(Y_MMAdjustWin(m.h, 40, 30, 30, 20), 1);
        YxTestPump();
        std::vector<uint8_t> moved(30 * 20 * 3);
        ASSERT_TRUE(YxTestReadWindowTree(host, 40, 30, 30, 20, moved.data()));
        EXPECT_EQ(moved, want);
    }
    DestroyWindow(host);
    UnregisterClassA("YxMediaPaintHost", wc.hInstance);
}

// Rectangles, time formats and conversions.
TEST_F(MediaAv, RectanglesAndTimes) {
    Handle m;
    EXPECT_EQ(Y_MMSetSrcRect(m.h, 0, 0, 10, 10), YX_MM_ERR_NO_MEDIA);
    ASSERT_EQ(Y_MMLoad(File("raw.avi").c_str(), m.h, 0), 1);
    EXPECT_EQ(Y_MMSetSrcRect(m.h, 10, 20, 50, 28), 1);
    EXPECT_EQ(Y_MMSetSrcRect(m.h, 10, 20, 60, 28), YX_ERR_RANGE);
    // edges a script gives (MMSrcLeft = 1e38 clamps to INT_MAX): refused, never summed past the limit
    EXPECT_EQ(Y_MMSetSrcRect(m.h, 0x7FFFFFFF, 0, 50, 28), YX_ERR_RANGE);
    EXPECT_EQ(Y_MMSetSrcRect(m.h, 0, 0x7FFFFFFF, 50, 28), YX_ERR_RANGE);
    EXPECT_EQ(Y_MMSetSrcRect(m.h, 1, 1, 0x7FFFFFFF, 0x7FFFFFFF), YX_ERR_RANGE);
    EXPECT_EQ(Y_MMSetDstRect(m.h, 0, 0, 0, 5), YX_ERR_PARAMETER);
    int32_t t = 0;
    // The arguments run target format, value, source format: frame 7 at 10 a second is 700 ms.
    EXPECT_EQ(Y_MMConvertTime(m.h, &t, YX_MM_TIME_MS, 7, YX_MM_TIME_FRAMES), 1);
    EXPECT_EQ(t, 700);
    // 750 ms is 7.5 frames and rounds down, to the frame showing at that time.
    EXPECT_EQ(Y_MMConvertTime(m.h, &t, YX_MM_TIME_FRAMES, 750, YX_MM_TIME_MS), 1);
    EXPECT_EQ(t, 7);
    EXPECT_EQ(Y_MMConvertTime(m.h, &t, 2, 1, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_MMSetTimeFormat(m.h, YX_MM_TIME_MS), 1);
    int f = -1;
    Y_MMGetTimeFormat(m.h, &f);
    EXPECT_EQ(f, YX_MM_TIME_MS);
    EXPECT_EQ(Y_MMIsOptionAvailable("mjpeg", YX_MM_COMPRESSOR_VIDEO, YX_MM_OPTION_QUALITY), 1);
    EXPECT_EQ(Y_MMIsOptionAvailable("rawvideo", YX_MM_COMPRESSOR_VIDEO, YX_MM_OPTION_QUALITY), 0);
    // A question about an unknown compressor is answered with 0, while asking for its dialog on
    // the next line is an error.
    EXPECT_EQ(Y_MMIsOptionAvailable("nosuch", YX_MM_COMPRESSOR_VIDEO, YX_MM_OPTION_ABOUT), 0);
    EXPECT_EQ(Y_MMDisplayDlg(nullptr, "nosuch", YX_MM_COMPRESSOR_VIDEO, YX_MM_DLG_ABOUT), YX_MM_ERR_VIDEO_COMPRESSOR);
    // the about and configure dialogs are the platform's message boxes
    YxTestUserLogClear();
    // The boxes wait for an answer and nobody is there to press a button, so both answers are
    // queued before the calls.
    YxTestQueueMessageBoxAnswer(IDOK);
    YxTestQueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(Y_MMDisplayDlg(nullptr, "mjpeg", YX_MM_COMPRESSOR_VIDEO, YX_MM_DLG_ABOUT), 1);
    EXPECT_EQ(Y_MMDisplayDlg(nullptr, "pcm_u8", YX_MM_COMPRESSOR_AUDIO, YX_MM_DLG_CONFIGURE), 1);
    EXPECT_EQ(Y_MMDisplayDlg(nullptr, "mjpeg", YX_MM_COMPRESSOR_VIDEO, 3), YX_ERR_PARAMETER);
    // Two boxes for three calls: the refused dialog kind must not show one.
    ASSERT_EQ(YxTestUserLogCount(), 2);
    YxTestUserLogEntry e;
    ASSERT_TRUE(YxTestUserLogGet(0, &e));
    EXPECT_EQ(e.nKind, YX_USERLOG_MESSAGEBOX);
    EXPECT_STREQ(e.szCaption, "About");
    EXPECT_NE(std::string(e.szText).find("mjpeg"), std::string::npos);
    ASSERT_TRUE(YxTestUserLogGet(1, &e));
    EXPECT_STREQ(e.szCaption, "Configure");
    YxTestUserLogClear();
}

} // namespace media_av
