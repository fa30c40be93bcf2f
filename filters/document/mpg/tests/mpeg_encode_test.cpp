// MPEG encoder: streams that ffmpeg, mpeg2dec and our decoder read, headers
// through ffmpeg's tracer, reconstruction bit for bit against our decoder,
// rate control's start, parameter statuses and failures (the rate over a long
// sequence is mpeg_rate_test's).
#include "mpeg_encode_kit.h"

#include <memory>
#include <sstream>

using namespace mpegtest;

namespace {

// ---- reconstruction --------------------------------------------------------

struct ReconCase {
    // Names the output file and the test instance, so it must be unique and made of letters,
    // digits and underscores.
    const char *name;
    int format;
    // 1 is 4:2:0, 2 is 4:2:2 and 3 is 4:4:4, as in the stream's chroma_format.
    int chroma;
    int field;
    int w, h, frames;
};

class Reconstruction : public ::testing::TestWithParam<ReconCase> {};

// The encoder predicts from its own reconstruction, so any difference from what a decoder rebuilds
// would carry over from picture to picture. The hook in Encode hands out that reconstruction; here
// it is compared with our decoder over the coded size and with ffmpeg over the display size.
TEST_P(Reconstruction, OurDecoderMatchesBitForBitAndFfmpegWithin60dB) {
    const ReconCase &c = GetParam();
    Source src{TestFrames(c.w, c.h, c.frames)};
    _MPEGENCODEOPTION o = Defaults();
    o.nChromaFormat = c.chroma;
    o.nFieldPictures = c.field;
    // 4:2:2 at the default Main profile is refused with -365, and so is 4:4:4 at High, hence the
    // second step to profile 8 for chroma 3.
    if (c.chroma != 1) o.nProfile = 1, o.nLevel = 8; // High profile takes 4:2:2
    if (c.chroma == 3) o.nProfile = 8;               // no profile checks at all
    const std::string name = std::string(c.name) + (c.format == FILE_MPEG1 ? ".m1v" : ".m2v");
    Encoded r = Encode(name, c.format, o, src);
    ASSERT_EQ(r.status, YX_OK);
    // The map is keyed by display number, so a number reported twice or left out makes it too
    // small.
    ASSERT_EQ(static_cast<int>(r.recon.size()), c.frames);
    ExpectDecodesSilently(r.file, c.frames);
    const std::vector<Planes> ff = FfmpegFrames(r.file, c.w, c.h, c.chroma);
    ASSERT_EQ(static_cast<int>(ff.size()), c.frames);
    for (int n = 0; n < c.frames; ++n) {
        Planes d;
        ASSERT_TRUE(Decoded(r.file, n, d)) << n;
        const Planes &e = r.recon[n];
        for (int k = 0; k < 3; ++k) {
            // Must hold before the loop below, which indexes both planes by the size of one.
            ASSERT_EQ(d.p[k].size(), e.p[k].size());
            size_t bad = 0;
            // Counting the differences gives one message per plane instead of one per sample.
            for (size_t i = 0; i < d.p[k].size(); ++i) bad += d.p[k][i] != e.p[k][i];
            EXPECT_EQ(bad, 0u) << "frame " << n << " plane " << k;
            // ffmpeg's planes have the display size, the reconstruction has the coded one. For the
            // 200 x 120 case a luminance row is 208 samples long in e but 200 in ff, so the
            // strides differ and only the display area is compared.
            const int w = k ? ff[n].cw : c.w, h = k ? ff[n].ch : c.h, stride = k ? e.cw : e.w;
            // Not an exact match, since decoders may round the inverse transform differently; 60
            // dB leaves room for about one sample in 15 being off by one.
            EXPECT_GE(Psnr(e.p[k].data(), stride, ff[n].p[k].data(), w, w, h), 60.0) << "frame " << n << " plane " << k;
        }
    }
}

// With a reference frame every third frame, 10 and 7 frames end on a reference (1 + 3 * 3 and 1 +
// 3 * 2), while the 5 frames of the last case do not. That case also has a size that is no
// multiple of 16 in either direction.
const ReconCase kReconCases[] = {
    {"mpeg1", FILE_MPEG1, 1, 0, 352, 288, 10},  {"mpeg2", FILE_MPEG2, 1, 0, 352, 288, 10},
    {"c422", FILE_MPEG2, 2, 0, 176, 144, 7},    {"c444", FILE_MPEG2, 3, 0, 176, 144, 7},
    {"fields", FILE_MPEG2, 1, 1, 352, 288, 10}, {"odd", FILE_MPEG2, 1, 0, 200, 120, 5},
};
INSTANTIATE_TEST_SUITE_P(Streams, Reconstruction, ::testing::ValuesIn(kReconCases),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- headers -----------------------------------------------------------------

// ffmpeg's trace of every header field, in stream order (the copy of the
// sequence header that the tracer prints first as extradata left out).
std::vector<std::pair<std::string, long>> Trace(const std::string &file) {
    // The filter writes its trace to the log on stderr, which Shell collects together with stdout.
    // The stream is copied, not encoded again.
    const std::string out = Shell("ffmpeg -nostdin -hide_banner -c:v mpeg2video -i '" + file +
                                "' -c copy -bsf:v trace_headers -f null -");
    std::vector<std::pair<std::string, long>> fields;
    std::istringstream in(out);
    std::string line;
    bool packets = false;
    while (std::getline(in, line)) {
        const size_t at = line.find("[trace_headers");
        if (at == std::string::npos) continue;
        // Skips the closing bracket and the space after it, leaving the text of the trace line.
        const std::string rest = line.substr(line.find(']', at) + 2);
        if (rest.rfind("Packet:", 0) == 0) packets = true;
        if (!packets) continue;
        std::istringstream f(rest);
        std::string pos, name;
        f >> pos >> name;
        // A field line has a bit position, a name, the bits and the value, such as "8
        // horizontal_size_value 000101100000 = 352". The value follows the last equals sign.
        const size_t eq = rest.rfind("= ");
        // Headings such as the name of a header do not start with a bit position and are passed
        // over.
        if (eq == std::string::npos || pos.empty() || !std::isdigit(static_cast<unsigned char>(pos[0]))) continue;
        fields.emplace_back(name, std::atol(rest.c_str() + eq + 2));
    }
    return fields;
}

// Keeps stream order, so the result can be compared picture by picture with a list in coding
// order. A field that is absent gives an empty list.
std::vector<long> All(const std::vector<std::pair<std::string, long>> &t, const std::string &name) {
    std::vector<long> v;
    for (const auto &f : t)
        if (f.first == name) v.push_back(f.second);
    return v;
}
long First(const std::vector<std::pair<std::string, long>> &t, const std::string &name) {
    const std::vector<long> v = All(t, name);
    // -999 means the field is absent. The fields read through this are not negative, so it cannot
    // be mistaken for a value.
    return v.empty() ? -999 : v[0];
}

// Prints key=value lines for the first video stream, which the tests search for single entries.
std::string Probe(const std::string &file) {
    return Shell("ffprobe -v error -select_streams v:0 -show_streams '" + file + "'");
}

// Ten frames with the default group length of 12 make a single group, coded as display 0, 3, 1, 2,
// 6, 4, 5, 9, 7, 8. The lists below follow that order.
TEST(MpegEncodeHeaders, Mpeg1SequenceGroupsAndPicturesAsTraced) {
    Source src{TestFrames(352, 288, 10)};
    _MPEGENCODEOPTION o = Defaults();
    std::strcpy(o.szUserData, "Yorvex");
    Encoded r = Encode("headers.m1v", FILE_MPEG1, o, src);
    ASSERT_EQ(r.status, YX_OK);
    ExpectDecodesSilently(r.file, 10);
    const auto t = Trace(r.file);
    EXPECT_EQ(First(t, "horizontal_size_value"), 352);
    EXPECT_EQ(First(t, "vertical_size_value"), 288);
    EXPECT_EQ(First(t, "aspect_ratio_information"), 8);
    EXPECT_EQ(First(t, "frame_rate_code"), 5);
    // The header counts the rate in units of 400 bits a second, so 1,152,000 is written as 2880.
    EXPECT_EQ(First(t, "bit_rate_value"), 1152000 / 400);
    EXPECT_EQ(First(t, "vbv_buffer_size_value"), 20);
    // 396 macroblocks at 30 frames a second exceed 9,900 a second
    EXPECT_EQ(First(t, "constrained_parameters_flag"), 0);
    EXPECT_EQ(First(t, "load_intra_quantiser_matrix"), 0);
    // MPEG-1 has no extensions; one in this file would make it an MPEG-2 stream to a reader.
    EXPECT_EQ(All(t, "extension_start_code").size(), 0u);
    const std::vector<long> user = All(t, "user_data[0]");
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0], 'Y');
    EXPECT_EQ(First(t, "user_data[5]"), 'x');
    // The text has six characters, so index 6 must not exist: the terminator is not written.
    EXPECT_EQ(First(t, "user_data[6]"), -999);
    // Bit 12 is the marker bit between minutes and seconds, which is always set; the rest says
    // 0:00:00, picture 0.
    EXPECT_EQ(All(t, "time_code"), std::vector<long>{1 << 12});
    EXPECT_EQ(All(t, "closed_gop"), std::vector<long>{1});
    // The place of each picture in display order within its group, listed in coding order: the P
    // frame for display 3 comes before the B frames 1 and 2.
    EXPECT_EQ(All(t, "temporal_reference"), (std::vector<long>{0, 3, 1, 2, 6, 4, 5, 9, 7, 8}));
    EXPECT_EQ(All(t, "picture_coding_type"), (std::vector<long>{1, 2, 3, 3, 2, 3, 3, 2, 3, 3}));
    EXPECT_EQ(All(t, "forward_f_code"), (std::vector<long>{2, 1, 1, 2, 1, 1, 2, 1, 1}));
    // Written for B pictures alone, and there are six of them.
    EXPECT_EQ(All(t, "backward_f_code"), (std::vector<long>{1, 1, 1, 1, 1, 1}));
    // the first picture starts after 12 bytes of sequence header, 4 + 6 of
    // user data, 8 of group header and its own start code
    const long bits = (12 + 10 + 8 + 4) * 8;
    // The delay is in ticks of 90 kHz and shrinks by the time the bits sent so far take: 34 bytes
    // are 272 bits, 272 * 90000 / 1152000 = 21.25, and 22400 - 21.25 is cut to 22378.
    EXPECT_EQ(First(t, "vbv_delay"), static_cast<long>(std::trunc(22400 - bits * 90000.0 / 1152000)));
    const std::string p = Probe(r.file);
    EXPECT_NE(p.find("codec_name=mpeg1video"), std::string::npos) << p;
    EXPECT_NE(p.find("r_frame_rate=30/1"), std::string::npos) << p;
    const std::vector<uint8_t> b = ReadFile(r.file);
    ASSERT_GE(b.size(), 4u);
    // The sequence end code has to be the last four bytes.
    EXPECT_EQ(std::vector<uint8_t>(b.end() - 4, b.end()), (std::vector<uint8_t>{0, 0, 1, 0xB7}));
}

TEST(MpegEncodeHeaders, Mpeg2ExtensionsPerPictureTypeAndGroupsOfThree) {
    Source src{TestFrames(352, 288, 10)};
    _MPEGENCODEOPTION o = Defaults();
    o.nN = 3;
    Encoded r = Encode("headers.m2v", FILE_MPEG2, o, src);
    ASSERT_EQ(r.status, YX_OK);
    ExpectDecodesSilently(r.file, 10);
    const auto t = Trace(r.file);
    // Profile 4 in the upper four bits and level 8 in the lower ones, which makes 72.
    EXPECT_EQ(First(t, "profile_and_level_indication"), 4 * 16 + 8);
    EXPECT_EQ(First(t, "progressive_sequence"), 0);
    EXPECT_EQ(First(t, "chroma_format"), 1);
    EXPECT_EQ(First(t, "bit_rate_value"), 5000000 / 400);
    EXPECT_EQ(First(t, "vbv_buffer_size_value"), 112);
    EXPECT_EQ(First(t, "video_format"), 2);
    EXPECT_EQ(First(t, "colour_primaries"), 5);
    EXPECT_EQ(First(t, "transfer_characteristics"), 5);
    EXPECT_EQ(First(t, "matrix_coefficients"), 4);
    EXPECT_EQ(First(t, "display_horizontal_size"), 352);
    EXPECT_EQ(First(t, "display_vertical_size"), 288);
    // a group before every I frame, I at display 0, 3, 6, 9
    EXPECT_EQ(All(t, "closed_gop"), (std::vector<long>{1, 0, 0, 0}));
    // The time code is that of the first frame shown. The second group holds I3, B1 and B2 and
    // shows B1 first, so its picture number is 1; the next ones start at 4 and 7.
    EXPECT_EQ(All(t, "time_code"), (std::vector<long>{1 << 12, 1 << 12 | 1, 1 << 12 | 4, 1 << 12 | 7}));
    EXPECT_EQ(All(t, "picture_coding_type"), (std::vector<long>{1, 1, 3, 3, 1, 3, 3, 1, 3, 3}));
    EXPECT_EQ(All(t, "temporal_reference"), (std::vector<long>{0, 2, 0, 1, 2, 0, 1, 2, 0, 1}));
    // picture coding extensions: f_codes 15 for I, 1 for B (entries 1 and 2)
    EXPECT_EQ(All(t, "f_code[0][0]"), (std::vector<long>{15, 15, 1, 1, 15, 1, 1, 15, 1, 1}));
    EXPECT_EQ(All(t, "f_code[1][1]"), (std::vector<long>{15, 15, 1, 1, 15, 1, 1, 15, 1, 1}));
    EXPECT_EQ(All(t, "intra_vlc_format"), (std::vector<long>{1, 1, 0, 0, 1, 0, 0, 1, 0, 0}));
    // Parentheses on purpose: this is ten times 1, while braces would make the two values 10 and
    // 1.
    EXPECT_EQ(All(t, "q_scale_type"), std::vector<long>(10, 1));
    EXPECT_EQ(All(t, "picture_structure"), std::vector<long>(10, 3));
    EXPECT_EQ(All(t, "top_field_first"), std::vector<long>(10, 1));
    EXPECT_EQ(All(t, "frame_pred_frame_dct"), std::vector<long>(10, 0));
    EXPECT_EQ(All(t, "progressive_frame"), std::vector<long>(10, 0));
    const std::string p = Probe(r.file);
    EXPECT_NE(p.find("profile=Main"), std::string::npos) << p;
    EXPECT_NE(p.find("level=8"), std::string::npos) << p;
    EXPECT_NE(p.find("width=352"), std::string::npos) << p;
    EXPECT_NE(p.find("height=288"), std::string::npos) << p;
    EXPECT_NE(p.find("r_frame_rate=30/1"), std::string::npos) << p;
    // ffprobe's name for matrix_coefficients 4.
    EXPECT_NE(p.find("color_space=fcc"), std::string::npos) << p;
}

// Codes the same four frames once as frame pictures and once as field pictures and compares how
// the headers of the two describe them.
TEST(MpegEncodeHeaders, FieldPicturesAndPFramesCarryTheirStructures) {
    Source src{TestFrames(352, 288, 4)};
    Encoded r = Encode("fieldhdr.m2v", FILE_MPEG2, Defaults(), src);
    _MPEGENCODEOPTION o = Defaults();
    o.nFieldPictures = 1;
    Encoded f = Encode("fieldhdr2.m2v", FILE_MPEG2, o, src);
    ASSERT_EQ(f.status, YX_OK);
    ExpectDecodesSilently(f.file, 4);
    const auto t = Trace(f.file);
    // I0 P3 B1 B2, each as two fields top first; the second field of I is P
    EXPECT_EQ(All(t, "picture_structure"), (std::vector<long>{1, 2, 1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(All(t, "picture_coding_type"), (std::vector<long>{1, 2, 2, 2, 3, 3, 3, 3}));
    EXPECT_EQ(All(t, "f_code[0][0]"), (std::vector<long>{15, 2, 2, 2, 1, 1, 1, 1}));
    EXPECT_EQ(All(t, "f_code[1][0]"), (std::vector<long>{15, 15, 15, 15, 1, 1, 1, 1}));
    // The flag has to be 0 in field pictures. That the top field comes first shows in
    // picture_structure instead.
    EXPECT_EQ(All(t, "top_field_first"), std::vector<long>(8, 0));
    const auto frame = Trace(r.file);
    EXPECT_EQ(All(frame, "f_code[0][1]"), (std::vector<long>{15, 2, 1, 1}));
}

// ---- the numbers of the parameters ------------------------------------------------

TEST(MpegEncodeParams, DefaultsOfBothFormats) {
    // The sample carries the size and depth only; the parameters are computed without any frame
    // being read.
    struct_YORL_Bitmap sample;
    Y_InitBitmap(&sample, 352, 288, 24);
    _MPEGENCODEOPTION o = Defaults();
    _MPEGENCODER e;
    std::memset(&e, 0, sizeof e);
    ASSERT_EQ(Y_EncodeSetParams(&e, &sample, &o, FILE_MPEG1), YX_OK);
    EXPECT_EQ(e.nFrameRateCode, 5);
    EXPECT_EQ(e.dFrameRate, 30.0);
    EXPECT_EQ(e.nAspectRatio, 8);
    EXPECT_EQ(e.nBitRate, 1152000);
    EXPECT_EQ(e.nVbvBufferSize, 20);
    EXPECT_EQ(e.nN, 12);
    EXPECT_EQ(e.nM, 3);
    EXPECT_EQ(e.nChromaFormat, 1);
    EXPECT_EQ(e.nProgressiveSequence, 1);
    EXPECT_EQ(e.nMatrixCoefficients, 5);
    EXPECT_EQ(e.nConstrainedParameters, 0); // 396 x 30 macroblocks a second
    // Both flags are MPEG-2 features and must be off, which a sum of 0 shows for values that are 0
    // or 1.
    EXPECT_EQ(e.aQScaleType[0] + e.aIntraVlcFormat[0], 0);
    EXPECT_EQ(e.aFramePredFrameDct[2], 1);
    // search windows within the f_codes: P 11 x 11, B 3 x 3 and 7 x 7
    EXPECT_EQ(e.pMotionData[0].nSearchWidthForward, 11);
    EXPECT_EQ(e.pMotionData[1].nSearchHeightBackward, 7);
    EXPECT_EQ(e.pMotionData[2].nSearchWidthBackward, 3);
    // Has to come before the record is cleared for the second format, as clearing would lose the
    // pointer to the motion data.
    Y_FreeEncodeParams(&e);

    std::memset(&e, 0, sizeof e);
    ASSERT_EQ(Y_EncodeSetParams(&e, &sample, &o, FILE_MPEG2), YX_OK);
    EXPECT_EQ(e.nProfile, 4);
    EXPECT_EQ(e.nLevel, 8);
    EXPECT_EQ(e.nChromaFormat, 1);
    EXPECT_EQ(e.nBitRate, 5000000);
    EXPECT_EQ(e.nVbvBufferSize, 112);
    EXPECT_EQ(e.nN, 15);
    EXPECT_EQ(e.nAspectRatio, 2);
    EXPECT_EQ(e.nVideoFormat, 2);
    EXPECT_EQ(e.nMatrixCoefficients, 4);
    EXPECT_EQ(e.nTopFieldFirst, 1);
    EXPECT_EQ(e.nProgressiveFrame, 0);
    EXPECT_EQ(e.nConstrainedParameters, 0);
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(e.aQScaleType[t], 1);
        EXPECT_EQ(e.aIntraVlcFormat[t], t == 0 ? 1 : 0);
        EXPECT_EQ(e.aFramePredFrameDct[t], 0);
    }
    Y_FreeEncodeParams(&e);

    // N and frame_rate_code are refused before any field is set
    const _MPEGENCODER zero{};
    // With M at its default of 3, N = 10 is no multiple and gives -578, as does N = 0. A frame
    // rate code of 0 is a wrong value and not a request for the default, which is -1.
    for (auto [n, frc, want] : {std::tuple{10, -1, -578}, {-1, 9, -13}, {0, -1, -578}, {-1, 0, -13}}) {
        o = Defaults();
        o.nN = n;
        o.nFrameRateCode = frc;
        std::memset(&e, 0, sizeof e);
        EXPECT_EQ(Y_EncodeSetParams(&e, &sample, &o, FILE_MPEG2), want);
        // Compares the whole record with a zero one, so a single member set before the refusal
        // would fail the test.
        EXPECT_EQ(std::memcmp(&e, &zero, sizeof e), 0);
    }
}

struct StatusCase {
    const char *what;
    int format, w, h;
    // Changes the options before Y_EncodeSetParams. The cases that use field below leave them
    // valid, since the record must pass the first check.
    std::function<void(_MPEGENCODEOPTION &)> option;
    std::function<void(_MPEGENCODER &)> field; // set on a checked record instead
    int want;
};

// Each row breaks one rule and names the status that has to come back. A row with field set first
// needs a valid record, then changes it and calls enc::CheckParameters directly; the others go
// through Y_EncodeSetParams.
TEST(MpegEncodeParams, EveryParameterStatus) {
    auto none = [](_MPEGENCODEOPTION &) {};
    const int M1 = FILE_MPEG1, M2 = FILE_MPEG2;
    // Some rows set several options so that the intended check is the one that answers. The Low
    // level row lowers the bit rate to 4,000,000, so that the default buffer is what gets refused.
    // The High-1440 row has an allowed size and rate code but 1440 * 1152 * 50 = 82,944,000
    // samples a second. The last two rows expect success, so that checks do not spread to profile
    // 8 or to MPEG-1.
    const StatusCase cases[] = {
        {"width a multiple of 4096", M2, 4096, 288, none, nullptr, -360},
        {"odd width", M2, 353, 288, none, nullptr, -360},
        {"MPEG-2 Main level 800 wide", M2, 800, 600, none, nullptr, -360},
        {"odd height 4:2:0", M1, 352, 287, none, nullptr, -361},
        {"field pictures, height not a multiple of 4", M2, 352, 286, [](auto &o) { o.nFieldPictures = 1; }, nullptr,
         -361},
        {"MPEG-2 aspect 5", M2, 352, 288, [](auto &o) { o.nAspectRatio = 5; }, nullptr, -362},
        {"MPEG-1 aspect 15", M1, 352, 288, [](auto &o) { o.nAspectRatio = 15; }, nullptr, -362},
        {"bit rate below 0", M2, 352, 288, [](auto &o) { o.nBitRate = -5; }, nullptr, -363},
        {"Main level bit rate", M2, 352, 288, [](auto &o) { o.nBitRate = 15000001; }, nullptr, -363},
        {"Low level buffer", M2, 352, 288, [](auto &o) { o.nLevel = 10, o.nBitRate = 4000000; }, nullptr, -364},
        {"chroma 4", M2, 352, 288, [](auto &o) { o.nChromaFormat = 4; }, nullptr, -365},
        {"4:2:2 at Main profile", M2, 352, 288, [](auto &o) { o.nChromaFormat = 2; }, nullptr, -365},
        {"4:4:4 at High profile", M2, 352, 288, [](auto &o) { o.nChromaFormat = 3, o.nProfile = 1; }, nullptr, -365},
        {"video format 5", M2, 352, 288, [](auto &o) { o.nVideoFormat = 5; }, nullptr, -366},
        {"colour primaries 3", M2, 352, 288, none, [](auto &e) { e.nColourPrimaries = 3; }, -367},
        {"transfer 8", M2, 352, 288, none, [](auto &e) { e.nTransferCharacteristics = 8; }, -368},
        {"matrix 0", M2, 352, 288, none, [](auto &e) { e.nMatrixCoefficients = 0; }, -369},
        {"display width", M2, 352, 288, none, [](auto &e) { e.nDisplayHorizontalSize = 16384; }, -370},
        {"display height", M2, 352, 288, none, [](auto &e) { e.nDisplayVerticalSize = -1; }, -371},
        {"dc precision 4", M2, 352, 288, [](auto &o) { o.nIntraDcPrecision = 4; }, nullptr, -372},
        {"dc precision 3 at Main", M2, 352, 288, [](auto &o) { o.nIntraDcPrecision = 3; }, nullptr, -372},
        {"f_code 10", M2, 352, 288, none, [](auto &e) { e.pMotionData[1].nBackwardHorFCode = 10; }, -373},
        {"MPEG-1 f_code 8", M1, 352, 288, none, [](auto &e) { e.pMotionData[0].nForwardVertFCode = 8; }, -373},
        {"Main level vertical f_code 6", M2, 352, 288, none, [](auto &e) { e.pMotionData[0].nForwardVertFCode = 6; },
         -373},
        {"search width 0", M2, 352, 288, none, [](auto &e) { e.pMotionData[2].nSearchHeightBackward = 0; }, -374},
        {"profile 16", M2, 352, 288, [](auto &o) { o.nProfile = 16; }, nullptr, -375},
        {"profile 6", M2, 352, 288, [](auto &o) { o.nProfile = 6; }, nullptr, -375},
        {"level 16", M2, 352, 288, [](auto &o) { o.nLevel = 16; }, nullptr, -376},
        {"level 5", M2, 352, 288, [](auto &o) { o.nLevel = 5; }, nullptr, -376},
        {"spatial profile", M2, 352, 288, [](auto &o) { o.nProfile = 2, o.nLevel = 6; }, nullptr, -377},
        {"High at Low level", M2, 352, 288, [](auto &o) { o.nProfile = 1, o.nLevel = 10; }, nullptr, -378},
        {"Simple profile", M2, 352, 288, [](auto &o) { o.nProfile = 5; }, nullptr, -379},
        {"repeat_first_field at 23.976", M2, 352, 288, [](auto &o) { o.nFrameRateCode = 1; },
         [](auto &e) { e.nRepeatFirstField = 1; }, -380},
        {"60 frames at Main level", M2, 352, 288, [](auto &o) { o.nFrameRateCode = 8; }, nullptr, -381},
        {"samples a second at High-1440", M2, 1440, 1152, [](auto &o) { o.nProfile = 1, o.nLevel = 6, o.nFrameRateCode = 6; },
         nullptr, -381},
        {"profile 8 skips the checks", M2, 800, 600, [](auto &o) { o.nProfile = 8, o.nChromaFormat = 3; }, nullptr,
         YX_OK},
        {"MPEG-1 800 x 600", M1, 800, 600, none, nullptr, YX_OK},
    };
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.what);
        struct_YORL_Bitmap sample;
        Y_InitBitmap(&sample, c.w, c.h, 24);
        _MPEGENCODEOPTION o = Defaults();
        c.option(o);
        _MPEGENCODER e;
        std::memset(&e, 0, sizeof e);
        // A row with nullptr here has an empty function, which tests as false.
        if (!c.field) {
            EXPECT_EQ(Y_EncodeSetParams(&e, &sample, &o, c.format), c.want);
            // A refused call must not leave motion data behind in the record.
            if (c.want != YX_OK) EXPECT_EQ(e.pMotionData, nullptr);
        } else {
            ASSERT_EQ(Y_EncodeSetParams(&e, &sample, &o, c.format), YX_OK);
            c.field(e);
            EXPECT_EQ(enc::CheckParameters(&e), c.want);
        }
        // Reached by refused records too, which must be fit to be freed.
        Y_FreeEncodeParams(&e);
    }
}

TEST(MpegEncodeParams, LargeMpeg1ClearsConstrainedParametersAndEncodes) {
    Source src{TestFrames(800, 600, 2)};
    _MPEGENCODEOPTION o = Defaults();
    // Asks for the flag although 800 x 600 is beyond what constrained parameters allow; the
    // encoder has to clear it and go on instead of refusing.
    o.nConstrainedParameters = 1;
    o.nFrameRateCode = 3;
    Encoded r = Encode("large.m1v", FILE_MPEG1, o, src);
    ASSERT_EQ(r.status, YX_OK);
    EXPECT_EQ(r.rec.nConstrainedParameters, 0);
    ExpectDecodesSilently(r.file, 2);
    EXPECT_EQ(First(Trace(r.file), "constrained_parameters_flag"), 0);
    // a small one at 25 frames a second keeps it
    Source small{TestFrames(176, 144, 2)};
    Encoded s = Encode("small.m1v", FILE_MPEG1, o, small);
    ASSERT_EQ(s.status, YX_OK);
    // 176 x 144 has 99 macroblocks, at 25 frames a second 2,475 of them, well below the limit of
    // 9,900.
    EXPECT_EQ(First(Trace(s.file), "constrained_parameters_flag"), 1);
}

// ---- frame plan and callbacks -----------------------------------------------------

TEST(MpegEncodeSequence, ScalesRepeatSourceFramesAndTheFirstAnswerStops) {
    Source src{TestFrames(176, 144, 5)};
    // Two stream frames for one source frame, so the five frames become ten.
    Encoded r = Encode("scaled.m2v", FILE_MPEG2, Defaults(), src, 2, 1);
    ASSERT_EQ(r.status, YX_OK);
    ExpectDecodesSilently(r.file, 10);
    // Sorted in a copy, because the order in which the frames were asked for is checked below.
    std::vector<int> asked = src.asked;
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4}));
    // in coding order: display 0, 3, 1, 2, 6, 4, 5, 9, 7, 8, each halved
    EXPECT_EQ(src.asked, (std::vector<int>{0, 1, 0, 1, 3, 2, 2, 4, 3, 4}));

    for (int format : {FILE_MPEG1, FILE_MPEG2}) {
        Source stop{TestFrames(176, 144, 5)};
        // The answer 0 to the question for the count ends the sequence right after its headers,
        // before a frame is asked for.
        stop.answerAtCount = 0;
        Encoded h = Encode("headers_only.mpg", format, Defaults(), stop);
        EXPECT_EQ(h.status, 0);
        EXPECT_TRUE(stop.asked.empty());
        // the sequence header (and for MPEG-2 its two extensions), nothing else
        EXPECT_EQ(ReadFile(h.file).size(), format == FILE_MPEG1 ? 12u : 12u + 10u + 12u);
        // rate control started, at 30 frames a second by default
        EXPECT_EQ(h.rec.nRcR, format == FILE_MPEG1 ? 76800 : 333333);
    }
    // scales of 0 or below
    Encoded z = Encode("zero_scale.m2v", FILE_MPEG2, Defaults(), src, 0, 1);
    // The scales are set after the set-up steps, so it is Y_PutSeq that refuses them.
    EXPECT_EQ(z.status, YX_ERR_PARAMETER);
    z = Encode("zero_scale.m2v", FILE_MPEG2, Defaults(), src, 1, -1);
    EXPECT_EQ(z.status, YX_ERR_PARAMETER);
}

TEST(MpegEncodeSequence, RateControlStartsFromTheTestModelValues) {
    Source src{TestFrames(176, 144, 1)};
    // Stops after the headers, so the record still holds the starting values, with no picture
    // having changed them.
    src.answerAtCount = 0;
    _MPEGENCODEOPTION o = Defaults();
    o.nFrameRateCode = 3;
    Encoded r = Encode("rc.m1v", FILE_MPEG1, o, src);
    ASSERT_EQ(r.status, 0);
    // 2 * 1152000 / 25, the value the buffer terms below are derived from.
    EXPECT_EQ(r.rec.nRcR, 92160);
    EXPECT_EQ(r.rec.dXi, std::floor(160.0 * 1152000 / 115 + 0.5));
    EXPECT_EQ(r.rec.dXi, 1602783);
    EXPECT_EQ(r.rec.dXp, 601043);
    EXPECT_EQ(r.rec.dXb, 420730);
    EXPECT_EQ(r.rec.dD0i, 29729);
    EXPECT_EQ(r.rec.dD0p, 29729);
    EXPECT_EQ(r.rec.dD0b, 41621);
    EXPECT_EQ(r.rec.dAvgAct, 400.0);
    // frame 1500 at 25 frames a second: 0:01:00, picture 0
    EXPECT_EQ(enc::TimeCode(&r.rec, 1500), (0u << 19) | (1u << 13) | (1u << 12) | (0u << 6) | 0u);
    // 90,026 frames are one hour, one second and one picture.
    EXPECT_EQ(enc::TimeCode(&r.rec, 25 * 3600 + 26), (1u << 19) | (1u << 12) | (1u << 6) | 1u);
}

TEST(MpegEncodeSequence, CallbackAndProgressStopsEndTheSequence) {
    Source src{TestFrames(176, 144, 7)};
    // The coding order is 0, 3, 1, 2, 6, 4, so five frames are finished when the callback answers
    // 0.
    src.stopAt = 4; // display 4, the sixth coded frame
    Encoded r = Encode("stopped.m2v", FILE_MPEG2, Defaults(), src);
    // The callback's own answer comes back as the status.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(static_cast<int>(r.recon.size()), 5);
    ExpectDecodesSilently(r.file, 5);
    const std::vector<uint8_t> b = ReadFile(r.file);
    // A stopped sequence is still closed with the end code, so that what was written is a complete
    // stream.
    EXPECT_EQ(std::vector<uint8_t>(b.end() - 4, b.end()), (std::vector<uint8_t>{0, 0, 1, 0xB7}));

    // the status callback sees every frame and may stop the loop
    struct Progress {
        std::vector<int> seen;
        int stopAt;
    } progress{{}, 50};
    // Captures nothing, as it is passed as a plain function pointer; its state comes in through u.
    // 1 lets the encoder go on, 7 stops it.
    auto cb = [](int pct, void *u) {
        auto *p = static_cast<Progress *>(u);
        p->seen.push_back(pct);
        return pct >= p->stopAt ? 7 : 1;
    };
    Source all{TestFrames(176, 144, 7)};
    Y_SetStatusCallBack(cb, &progress);
    Encoded s = Encode("progress.m2v", FILE_MPEG2, Defaults(), all);
    // The callback is global and points to a local here, so it is taken out after each encode.
    Y_SetStatusCallBack(nullptr, nullptr);
    EXPECT_EQ(s.status, 7);
    // Finished frames * 100 / 7, rounded down: 57 is the first value of at least 50 and ends the
    // loop, and the 7 returned there becomes the status.
    EXPECT_EQ(progress.seen, (std::vector<int>{0, 14, 28, 42, 57}));
    // No percentage reaches 101, so this run goes to its end.
    progress = {{}, 101};
    Source again{TestFrames(176, 144, 7)};
    Y_SetStatusCallBack(cb, &progress);
    s = Encode("progress.m2v", FILE_MPEG2, Defaults(), again);
    Y_SetStatusCallBack(nullptr, nullptr);
    EXPECT_EQ(s.status, YX_OK);
    // The last report is 100 and not 600 / 7 = 85.
    EXPECT_EQ(progress.seen, (std::vector<int>{0, 14, 28, 42, 57, 71, 100}));
}

// ---- the coding's numbers --------------------------------------------------------

TEST(MpegEncodeCoding, BlackIntraFrameHasDcMinus112AndAnIdenticalPFrameIsSkipped) {
    Source src{{Flat(64, 48, 0, 0, 0), Flat(64, 48, 0, 0, 0)}};
    Encoded r;
    std::vector<std::string> seen;
    // Looks into the encoder's working data while they still describe the frame just coded. The
    // hook in Encode calls it once per frame.
    r.inspect = [&](const _MPEGENCODER *e, int display) {
        const auto *mb = static_cast<const enc::MbInfo *>(e->pMbInfo);
        const auto *blk = static_cast<const int16_t(*)[64]>(e->pBlocks);
        const int mbs = e->nMbWidth * e->nMbRowsPerPicture;
        if (display == 0) {
            int bad = 0;
            for (int k = 0; k < mbs; ++k) {
                bad += !(mb[k].type & enc::kIntra);
                for (int b = 0; b < 4; ++b) {
                    // Black is luminance 16. An intra block is coded around 128, so each sample is
                    // -112, the transform's first coefficient is 8 * -112 = -896, and the
                    // quantiser of 8 makes it -112. There are six blocks per macroblock at 4:2:0,
                    // of which the first four are luminance.
                    bad += blk[k * 6 + b][0] != -112;
                    for (int i = 1; i < 64; ++i) bad += blk[k * 6 + b][i] != 0;
                }
            }
            EXPECT_EQ(bad, 0);
        } else {
            for (int k = 0; k < mbs; ++k) {
                const int col = k % e->nMbWidth;
                // The first and last macroblock of a slice may not be skipped, and a slice is one
                // row here, so the outer columns have to be coded.
                const bool edge = col == 0 || col == e->nMbWidth - 1;
                SCOPED_TRACE(k);
                EXPECT_EQ(mb[k].skipped, !edge);
                if (edge) {
                    // Coded with the least possible: forward prediction, no coefficients and a
                    // zero vector. The OR below is 0 only if both parts of the vector are.
                    EXPECT_EQ(mb[k].type, enc::kForward);
                    EXPECT_EQ(mb[k].cbp, 0);
                    EXPECT_EQ(mb[k].mv[0][0][0] | mb[k].mv[0][0][1], 0);
                }
            }
        }
        // Proves that the checks above ran; without it a hook that is not called would pass
        // unnoticed.
        seen.push_back(std::to_string(display));
    };
    for (int format : {FILE_MPEG2, FILE_MPEG1}) {
        seen.clear();
        // Passing r in hands the inspect function on to the next encode, and the result brings it
        // back for the second format.
        r = Encode(format == FILE_MPEG1 ? "black.m1v" : "black.m2v", format, Defaults(), src, 1, 1, r);
        ASSERT_EQ(r.status, YX_OK);
        EXPECT_EQ(seen, (std::vector<std::string>{"0", "1"}));
        ExpectDecodesSilently(r.file, 2);
    }
}

// The bits a code writer puts out, as text.
std::string Bits(const std::function<void(_MPEGENCODER *)> &put) {
    // The code writers look up their codes in these tables, so they must exist before put runs.
    enc::BuildTables();
    _MPEGENCODER e;
    std::memset(&e, 0, sizeof e);
    enc::Work work{};
    e.pWork = &work;
    // Eight free bits mean that the pending byte is empty.
    e.nFreeBits = 8;
    put(&e);
    std::string s;
    for (int i = 0; i < work.outLen; ++i)
        for (int b = 7; b >= 0; --b) s += (work.out[i] >> b & 1) ? '1' : '0';
    // Bits that do not fill a byte wait at the low end of nPendingByte. After the code 100,
    // nFreeBits is 5 and the loop reads bits 2 to 0; with 8 free bits it adds nothing.
    for (int b = 8 - e.nFreeBits - 1; b >= 0; --b) s += (e.nPendingByte >> b & 1) ? '1' : '0';
    return s;
}

TEST(MpegEncodeCoding, VectorFoldingAndTheLargestMpeg1DcDifference) {
    for (int f = 1; f <= 4; ++f) {
        // Vectors lie in -range to range - 1, so a difference is folded modulo 2 * range. With f =
        // 1 the range is 16: 16 and -16 share a code, and so do -17 and 15.
        const int range = 16 << (f - 1);
        SCOPED_TRACE(f);
        EXPECT_EQ(Bits([&](auto *e) { enc::PutMotionDifference(e, range, f); }),
                  Bits([&](auto *e) { enc::PutMotionDifference(e, -range, f); }));
        EXPECT_EQ(Bits([&](auto *e) { enc::PutMotionDifference(e, -range - 1, f); }),
                  Bits([&](auto *e) { enc::PutMotionDifference(e, range - 1, f); }));
    }
    // motion_code -16 with f_code 1: 0000 0011 001 then the sign
    EXPECT_EQ(Bits([](auto *e) { enc::PutMotionDifference(e, 16, 1); }), "0000001100" "1");
    // size 8 of the luminance table, then 0 in 8 bits
    EXPECT_EQ(Bits([](auto *e) { enc::PutDcDifference(e, -255, 0); }), "1111110" "00000000");
    EXPECT_EQ(Bits([](auto *e) { enc::PutDcDifference(e, 255, 0); }), "1111110" "11111111");
    // Size 1 has the code 01 in the chrominance table, then -1 + 1 = 0 in one bit.
    EXPECT_EQ(Bits([](auto *e) { enc::PutDcDifference(e, -1, 1); }), "01" "0");
    // Size 0 is followed by no further bits.
    EXPECT_EQ(Bits([](auto *e) { enc::PutDcDifference(e, 0, 0); }), "100");
}

// ---- frame conversion -------------------------------------------------------------

TEST(MpegEncodeConversion, ColourMatricesAndEdgesExtendedToTheCodedSize) {
    // pure red: MPEG-1 uses weights 0.299/0.587/0.114 (matrix 5), MPEG-2 0.30/0.59/0.11 (matrix 4)
    struct Case {
        int format, chroma, y, cb, cr;
    };
    // Computes the expected values on its own for red 255 with green and blue 0. For matrix 4 the
    // luminance is 0.30 * 255 = 76.5, which gives 65.44 + 16.5, cut to 81. Adding the half before
    // cutting rounds to the nearest value.
    auto expect = [](double kr, double kb, int *y, int *cb, int *cr) {
        const double l = kr * 255;
        *y = static_cast<int>(std::trunc(219.0 / 256 * l + 16.5));
        *cb = static_cast<int>(std::trunc(224.0 / 256 * (0.5 / (1 - kb)) * (0 - l) + 128.5));
        *cr = static_cast<int>(std::trunc(224.0 / 256 * (0.5 / (1 - kr)) * (255 - l) + 128.5));
    };
    Case cases[2] = {{FILE_MPEG1, 1, 0, 0, 0}, {FILE_MPEG2, 3, 0, 0, 0}};
    expect(0.299, 0.114, &cases[0].y, &cases[0].cb, &cases[0].cr);
    expect(0.30, 0.11, &cases[1].y, &cases[1].cb, &cases[1].cr);
    // Fixed numbers as well, so that a slip in the formula above cannot agree with the same slip
    // in the encoder.
    EXPECT_EQ(cases[1].y, 81);
    EXPECT_EQ(cases[1].cb, 90);
    EXPECT_EQ(cases[1].cr, 240);
    for (const Case &c : cases) {
        // 40 x 24 is not a multiple of 16, so the planes contain extended edges.
        Source src{{Flat(40, 24, 0, 0, 255)}};
        _MPEGENCODEOPTION o = Defaults();
        o.nChromaFormat = c.chroma;
        // Skips the profile checks, which would refuse 4:4:4.
        o.nProfile = 8;
        Encoded r;
        r.keepSource = true;
        r = Encode("red.mpg", c.format, o, src, 1, 1, r);
        ASSERT_EQ(r.status, YX_OK);
        // The converted picture before coding; the reconstruction would add the loss of
        // quantisation.
        const Planes &q = r.source[0];
        // every sample of the coded planes, the repeated edges included
        for (int k = 0; k < 3; ++k) {
            const int want = k == 0 ? c.y : k == 1 ? c.cb : c.cr;
            size_t bad = 0;
            for (uint8_t v : q.p[k]) bad += v != want;
            EXPECT_EQ(bad, 0u) << "plane " << k;
        }
    }
    // a ramp: columns past the width repeat the last, rows past the height the last row
    Frame ramp{37 * 2, 21, std::vector<uint8_t>(37 * 2 * 21 * 3)};
    for (int y = 0; y < ramp.h; ++y)
        for (int x = 0; x < ramp.w; ++x)
            for (int c = 0; c < 3; ++c) ramp.bgr[(y * ramp.w + x) * 3 + c] = static_cast<uint8_t>(3 * x + 5 * y);
    Source src{{ramp}};
    _MPEGENCODEOPTION o = Defaults();
    o.nChromaFormat = 3;
    o.nProfile = 8;
    Encoded r;
    r.keepSource = true;
    r = Encode("ramp.m2v", FILE_MPEG2, o, src, 1, 1, r);
    ASSERT_EQ(r.status, YX_OK);
    const Planes &q = r.source[0];
    ASSERT_EQ(q.w, 80);
    ASSERT_EQ(q.h, 32);
    for (int k = 0; k < 3; ++k) {
        const uint8_t *p = q.p[k].data();
        for (int y = 0; y < q.h; ++y)
            for (int x = 0; x < q.w; ++x) {
                const int sy = std::min(y, ramp.h - 1), sx = std::min(x, ramp.w - 1);
                // Compares the plane with itself, so it proves the extension alone; the checks
                // after the loop tie the values to the source.
                ASSERT_EQ(p[y * q.w + x], p[sy * q.w + sx]) << k << " " << x << "," << y;
            }
        // gray: no colour difference
        if (k) EXPECT_EQ(p[5 * q.w + 7], 128);
    }
    EXPECT_EQ(q.p[0][0], 16);
    // The last source column and row: 3 * 73 + 5 * 20 = 319, which wraps to 63 in a byte, and 53.9
    // + 16.5 is cut to 70.
    EXPECT_EQ(q.p[0][q.w * 20 + 73], static_cast<int>(std::trunc(219.0 / 256 * ((3 * 73 + 100) % 256) + 16.5)));
}

// ---- the command line ---------------------------------------------------------------

#ifdef YXMPEGENC
TEST(MpegEncodeCommandLine, PnmFramesInStreamsOut) {
    // The frames, the streams and the error cases of the command line share this folder.
    const std::string d = Dir() + "/cli";
    Sh("mkdir -p '" + d + "'");
    Sh(Env() + "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=176x144:r=25 -frames:v 4 '" + d + "/f%02d.ppm'");
    const std::string frames = "'" + d + "/f01.ppm' '" + d + "/f02.ppm' '" + d + "/f03.ppm' '" + d + "/f04.ppm'";
    // With -q a successful run has to print nothing, and Shell would also show an exit status
    // other than 0.
    EXPECT_EQ(Shell(std::string(YXMPEGENC) + " -q -o '" + d + "/a.m1v' " + frames), "");
    ExpectDecodesSilently(d + "/a.m1v", 4);
    EXPECT_NE(Shell("ffprobe -v error -show_streams '" + d + "/a.m1v'").find("codec_name=mpeg1video"),
              std::string::npos);
    // Field pictures, 4:2:2 at High profile and two stream frames per source frame: the four files
    // become eight frames and sixteen pictures.
    EXPECT_EQ(Shell(std::string(YXMPEGENC) + " -q -f -c 2 -p 1 -S 2 -T 1 -N 6 -b 3000000 -r 3 -u note -o '" + d +
                    "/b.m2v' " + frames),
              "");
    ExpectDecodesSilently(d + "/b.m2v", 8);
    const auto t = Trace(d + "/b.m2v");
    EXPECT_EQ(First(t, "chroma_format"), 2);
    EXPECT_EQ(First(t, "frame_rate_code"), 3);
    EXPECT_EQ(First(t, "bit_rate_value"), 3000000 / 400);
    EXPECT_EQ(First(t, "user_data[3]"), 'e');
    EXPECT_EQ(All(t, "picture_structure").size(), 16u);
    // a refused parameter and a bad option
    EXPECT_NE(Shell(std::string(YXMPEGENC) + " -q -c 2 -o '" + d + "/c.m2v' " + frames).find("(-365)"),
              std::string::npos);
    EXPECT_NE(Shell(std::string(YXMPEGENC) + " -z").find("usage"), std::string::npos);

    // the defaults at PAL size: what failed in words, and the option that mends it
    Sh(Env() + "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=720x576:r=25 -frames:v 1 '" + d + "/pal.ppm'");
    const std::string pal = std::string(YXMPEGENC) + " -q -2 -b 6000000 -o '" + d + "/pal.m2v' '" + d + "/pal.ppm'";
    // 720 * 576 * 30 is 12,441,600 samples a second, above the Main level limit of 10,368,000.
    // That limit is exactly 25 frames a second at this size, which is why -r 3 helps.
    const std::string said = Shell(pal);
    for (const char *part : {"720 x 576 at 30 frames a second", "Main level", "-r 3", "(-381)"})
        EXPECT_NE(said.find(part), std::string::npos) << said;
    EXPECT_EQ(Shell(std::string(YXMPEGENC) + " -q -2 -b 6000000 -r 3 -o '" + d + "/pal.m2v' '" + d + "/pal.ppm'"), "");
    const std::string gop = Shell(std::string(YXMPEGENC) + " -q -N 10 -o '" + d + "/n.m2v' " + frames);
    EXPECT_NE(gop.find("multiple of 3"), std::string::npos) << gop;
    EXPECT_NE(gop.find("(-578)"), std::string::npos) << gop;
    // a frame that does not load: the stream written before stays
    const std::vector<uint8_t> before = ReadFile(d + "/a.m1v");
    // The missing file stands between good ones, so the run has frames to code before it fails.
    const std::string lost = Shell(std::string(YXMPEGENC) + " -q -o '" + d + "/a.m1v' " + frames + " '" + d +
                                   "/missing.ppm' " + frames);
    EXPECT_NE(lost.find("missing.ppm"), std::string::npos) << lost;
    EXPECT_EQ(ReadFile(d + "/a.m1v"), before);
}
#endif

// ---- failures ------------------------------------------------------------------------

int g_writes = 0, g_failAt = 0;
int FailingWrite(YFILE h, const void *p, uint32_t n, void *) {
    // Fails from write g_failAt onwards, so a later attempt cannot succeed either; the writes
    // before it reach the real file.
    if (++g_writes >= g_failAt) return -1;
    return Y_OsWrite(h, p, n);
}

// Files of the folder whose names start with the output's: a temporary file
// left behind would show here.
std::vector<std::string> Beside(const std::string &file) {
    const std::string out = Dir() + "/listing.txt";
    // ls -a lists hidden names too, and grep -F takes the output's name literally and finds it
    // anywhere in a line, so a temporary name with something put before or after it shows up as
    // well.
    std::system(("ls -a '" + Dir() + "' | grep -F \"$(basename '" + file + "')\" > '" + out + "'").c_str());
    std::vector<std::string> names;
    std::string line;
    for (char c : ReadFile(out)) {
        if (c != '\n') {
            line += c;
        } else {
            names.push_back(line);
            line.clear();
        }
    }
    return names;
}

// A stream that fails (a frame that cannot be had, a write that fails, a
// frame refused) leaves the file that was there whole, and nothing beside
// it; one that succeeds takes its place.
TEST(MpegEncodeFailures, AFailedStreamLeavesTheOldOutput) {
    Source first{TestFrames(176, 144, 12)};
    // A complete stream to be kept; the failing encodes below use the same name.
    const Encoded old = Encode("kept.m2v", FILE_MPEG2, Defaults(), first);
    ASSERT_EQ(old.status, YX_OK);
    const std::vector<uint8_t> before = ReadFile(old.file);
    ASSERT_GT(before.size(), 100u);

    Source bad{TestFrames(176, 144, 20)};
    // Display 9 is asked for after several frames have been coded, so the failure comes in the
    // middle of a stream.
    bad.failAt = 9;
    EXPECT_EQ(Encode("kept.m2v", FILE_MPEG2, Defaults(), bad).status, YX_ERR_READ);
    EXPECT_EQ(ReadFile(old.file), before);

    Source writes{TestFrames(176, 144, 20)};
    // The third write fails, with two successful ones before it.
    g_writes = 0, g_failAt = 3;
    Y_RedirectIO(nullptr, nullptr, FailingWrite, nullptr, nullptr, nullptr);
    const Encoded r = Encode("kept.m2v", FILE_MPEG2, Defaults(), writes);
    // Redirection is global; null pointers bring back the normal functions before anything else
    // uses files.
    Y_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.status, YX_ERR_WRITE);
    // the writes stopped at the failing one; the picture in progress finished
    EXPECT_EQ(g_writes, 3);
    // Shows that the encoder stopped early and did not code the remaining frames with nowhere to
    // put them.
    EXPECT_LT(writes.asked.size(), 20u);
    EXPECT_EQ(ReadFile(old.file), before);
    EXPECT_EQ(Beside(old.file), std::vector<std::string>{"kept.m2v"});

    Source good{TestFrames(176, 144, 6)};
    EXPECT_EQ(Encode("kept.m2v", FILE_MPEG2, Defaults(), good).status, YX_OK);
    // Six frames in place of twelve, so equal bytes would mean that the new stream did not arrive.
    EXPECT_NE(ReadFile(old.file), before);
    ExpectDecodesSilently(old.file, 6);
    EXPECT_EQ(Beside(old.file), std::vector<std::string>{"kept.m2v"});
}

TEST(MpegEncodeFailures, ConversionRefusalsFreeTheBitmap) {
    struct Case {
        int bpp, shrink, want;
    };
    // Two depths other than 24 bits, and a bitmap two pixels narrower than the stream's size,
    // which has too few samples for a row.
    for (const Case c : {Case{8, 0, YX_ERR_BPP}, Case{32, 0, YX_ERR_BPP}, Case{24, 2, YX_ERR_PARAMETER}}) {
        Source src{TestFrames(176, 144, 3)};
        src.bpp = c.bpp;
        src.shrink = c.shrink;
        const std::string f = Dir() + "/refused.m2v";
        // Three known bytes stand for an earlier output, to see whether the refusal touches it.
        WriteFile(f, {1, 2, 3});
        Encoded r = Encode("refused.m2v", FILE_MPEG2, Defaults(), src);
        EXPECT_EQ(r.status, c.want);
        // The first frame is refused, and no other may be asked for after it.
        EXPECT_EQ(src.asked.size(), 1u);
        EXPECT_EQ(ReadFile(f), (std::vector<uint8_t>{1, 2, 3}));
    }
    // a bitmap larger than the stream gives its top left corner
    Source big{TestFrames(176, 144, 2)};
    struct_YORL_Bitmap sample;
    // The stream is 160 x 128 while the source gives 176 x 144. Encode takes the size from the
    // first frame, so the steps are written out here.
    Y_InitBitmap(&sample, 160, 128, 24);
    _MPEGENCODER e;
    std::memset(&e, 0, sizeof e);
    _MPEGENCODEOPTION o = Defaults();
    const std::string f = Dir() + "/corner.m2v";
    ASSERT_EQ(Y_EncodeSetParams(&e, &sample, &o, FILE_MPEG2), YX_OK);
    ASSERT_EQ(Y_InitializeEncoder(&e), YX_OK);
    ASSERT_EQ(Y_InitBits(f.c_str(), &e), YX_OK);
    // The record was cleared, and scales of 0 would be refused by Y_PutSeq.
    e.nScaleStream = e.nScaleSource = 1;
    EXPECT_EQ(Y_PutSeq(&e, &o, SourceFrame, &big), YX_OK);
    Y_FreeEncodeParams(&e);
    ExpectDecodesSilently(f, 2);
    EXPECT_NE(Probe(f).find("width=160"), std::string::npos);
}

TEST(MpegEncodeFailures, FreeAfterEveryStepAndUnopenableFile) {
    struct_YORL_Bitmap sample;
    Y_InitBitmap(&sample, 176, 144, 24);
    _MPEGENCODEOPTION o = Defaults();
    const std::string f = Dir() + "/steps.m2v";
    // Stops after one, two or three of the set-up steps, so that freeing is tried with just the
    // motion data, with the buffers as well, and with an open file.
    for (int steps = 1; steps <= 3; ++steps) {
        _MPEGENCODER e;
        std::memset(&e, 0, sizeof e);
        ASSERT_EQ(Y_EncodeSetParams(&e, &sample, &o, FILE_MPEG2), YX_OK);
        if (steps >= 2) ASSERT_EQ(Y_InitializeEncoder(&e), YX_OK);
        if (steps >= 3) ASSERT_EQ(Y_InitBits(f.c_str(), &e), YX_OK);
        Y_FreeEncodeParams(&e);
        EXPECT_EQ(e.pMotionData, nullptr);
        EXPECT_EQ(e.pMbInfo, nullptr);
        EXPECT_EQ(e.hFile, 0);
        Y_FreeEncodeParams(&e); // twice is harmless
    }
    _MPEGENCODER e;
    std::memset(&e, 0, sizeof e);
    ASSERT_EQ(Y_EncodeSetParams(&e, &sample, &o, FILE_MPEG2), YX_OK);
    ASSERT_EQ(Y_InitializeEncoder(&e), YX_OK);
    // A folder that does not exist makes opening fail, while the record keeps what the earlier
    // steps set up.
    EXPECT_EQ(Y_InitBits((Dir() + "/no/such/folder/x.m2v").c_str(), &e), -14);
    // nothing open: the sequence is refused, not written
    e.nScaleStream = e.nScaleSource = 1;
    Source src{TestFrames(176, 144, 1)};
    // The scales are valid here, so the missing file is what is refused.
    EXPECT_EQ(Y_PutSeq(&e, &o, SourceFrame, &src), YX_ERR_PARAMETER);
    Y_FreeEncodeParams(&e);
    // A null record has to come back as a status instead of being written to.
    EXPECT_EQ(Y_EncodeSetParams(nullptr, &sample, &o, FILE_MPEG2), YX_ERR_PARAMETER);
}

} // namespace
