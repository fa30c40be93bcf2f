// The multimedia control in the headless container, driven by name as a
// script drives it: registration and defaults, the property rules, media
// made by ffmpeg loaded and compared with ffprobe and ffmpeg's frames,
// editing and saving read back by ffprobe, the events of playback, the
// progress hand-over and the frames handed over from bitmaps.
#include "video.h" // before the libraries' headers, whose constants are macros

#include <gtest/gtest.h>

#include "command_line_util.h"
#include "control_module.h"
#include "handover.h"
#include "variants.h"
#include "yxcom_testing.h"
#include "yxcom_testkit.h"
#include "yxplat_testing.h"

#include <yx/yxcomctl.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxmedia.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every generated clip with a picture has this size and length. At the 10 frames a second given to
// ffmpeg, 12 frames last 1.2 seconds, which is also the duration of the sine track muxed into the
// clips with sound, so a change to kFrames needs that duration changed with it.
constexpr int kW = 64, kH = 48, kFrames = 12;

std::string Sh(const std::string &cmd) { return cltest::Sh(cmd); }
// Command output ends in a newline, which would break the string comparisons with numbers and
// codec names. Leading blanks and tabs stay.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}
// A file that can't be opened gives an empty vector instead of an error. Psnr then answers 0 for
// it, so a missing frame fails its comparison and is not taken for a match.
std::vector<uint8_t> ReadAll(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
bool Exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}
// Differing sizes and empty input score 0, so they fail the thresholds used here. Identical
// buffers would divide by zero and score 99 instead. For a 64x48 frame 99 means byte for byte: one
// byte of the 9216 off by 1 gives 10*log10(65025*9216), about 87.8.
double Psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i) se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    if (se == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * double(a.size()) / se);
}
// Asks for one entry of the first video stream as bare text. The count flag makes ffprobe decode
// the stream, which nb_read_frames needs; the other entries come without it. Commas that the csv
// writer leaves at the end are stripped, so the text can be compared with std::to_string directly.
std::string Probe(const std::string &file, const char *entry, bool count = false) {
    std::string s = Trim(Sh(std::string("ffprobe -v error -select_streams v:0 ") + (count ? "-count_frames " : "") +
                            "-show_entries stream=" + entry + " -of csv=p=0 '" + file + "'"));
    while (!s.empty() && s.back() == ',') s.pop_back();
    return s;
}

// The fixture makes the media once for the suite and gives each test two fresh hosts. The helpers
// hold gtest ASSERTs, which return from the helper alone, so tests wrap Create and Load in
// ASSERT_NO_FATAL_FAILURE to stop as well.
class VideoControl : public ControlModuleTest {
protected:
    VideoControl() : ControlModuleTest(YX_VIDEOCTL_SO) {}
    static std::string media_;

    // Builds the clips with ffmpeg in a new temporary directory, whose name mkdtemp writes into
    // tmpl in place. The commands go through a script file, where $F and $N stay unquoted so that
    // the shell splits them into separate arguments. With set -e the script ends at the first
    // command that fails, so the files after it don't exist.
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/yxvidctlXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        media_ = tmpl;
        const std::string v = "-f lavfi -i testsrc2=size=" + std::to_string(kW) + "x" + std::to_string(kH) + ":rate=10";
        const std::string a = " -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1.2 ";
        std::string sh = "set -e; cd " + media_ + "; F='ffmpeg -v error -y'; N='-frames:v " + std::to_string(kFrames) + "'; ";
        // Uncompressed bgr24 keeps the pixels exactly, which lets the tests on raw.avi and
        // raw_a.avi demand identical frames. The mjpeg and mpeg4 clips below are lossy.
        sh += "$F " + v + " $N -c:v rawvideo -pix_fmt bgr24 raw.avi; ";
        sh += "$F " + v + a + " $N -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le raw_a.avi; ";
        sh += "$F " + v + a + " $N -c:v mjpeg -q:v 2 -c:a pcm_s16le mjpeg_a.avi; ";
        sh += "$F " + v + " $N -c:v mpeg4 -q:v 2 mpeg4.avi; ";
        sh += "$F -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 -c:a pcm_s16le tone.wav\n";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the script before the next line runs it.
        std::ofstream(media_ + "/make.sh") << sh;
        Sh("sh " + media_ + "/make.sh 2>&1");
    }
    static void TearDownTestSuite() { Sh("rm -rf " + media_); }
    void SetUp() override {
        ControlModuleTest::SetUp();
        YxTestSetScreen(24, 640, 480, nullptr, 0);
    }
    // The hosts are members of this class and would otherwise outlive this call, so both controls
    // are destroyed here, ahead of the base class's own teardown.
    void TearDown() override {
        second.Destroy();
        host.Destroy();
        ControlModuleTest::TearDown();
    }
    static std::string File(const std::string &name) { return media_ + "/" + name; }
    // Decodes frame n, counted from 0, to packed BGR bytes without row padding, the layout Handed
    // produces. The comma inside eq() is escaped because ffmpeg would read a bare one as the start
    // of the next filter. The output path is shared by all calls, but the bytes are returned by
    // value, so two calls in one expression don't disturb each other.
    static std::vector<uint8_t> FfmpegFrame(const std::string &file, int n) {
        const std::string out = File("ff_frame.bgr");
        Sh("ffmpeg -v error -y -i '" + file + "' -vf 'select=eq(n\\," + std::to_string(n) +
           ")' -frames:v 1 -f rawvideo -pix_fmt bgr24 '" + out + "'");
        return ReadAll(out);
    }

    // The ambient user mode is set before the control is created, so the control finds it in place
    // from the start; false gives design time. A test with two live controls passes a different
    // cls for the second one, and from selects whether the control starts from saved bytes.
    void Create(YxComTestHost &h, const char *cls = "YxVidHost", bool userMode = true,
                YxComTestHost::Saved from = YxComTestHost::Saved::None) {
        h.SetAmbient(DISPID_AMBIENT_USERMODE, Bool(userMode));
        ASSERT_EQ(h.Create(u"YorlVid.YorlVidCtrl.121", cls, 200, 160, nullptr, from), S_OK);
    }
    // A method's pRet with errors off.
    SHORT Ret(YxComTestHost &h, const OLECHAR *name, std::initializer_list<VARIANT> args) {
        // The VARIANT starts out empty, so a method that answers S_OK without giving a VT_I2
        // result comes back as -1. That matches none of the statuses the tests expect and can't
        // pass for success.
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(h.Call(name, args, &r), S_OK) << std::hex << h.LastException().scode;
        return r.vt == VT_I2 ? r.iVal : SHORT(-1);
    }
    // Converts whatever type the property has to a LONG, so that shorts, longs and booleans can
    // share one table column: a true VT_BOOL becomes -1. The index list serves properties with a
    // parameter, such as MMStreamPalette.
    LONG Long(YxComTestHost &h, const OLECHAR *name, std::initializer_list<VARIANT> index = {}) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(h.Get(name, &r, index), S_OK);
        VariantChangeType(&r, &r, 0, VT_I4);
        return r.lVal;
    }
    // Unlike Long, this converts nothing. A property that isn't VT_R4 answers -1, so a changed
    // type fails the comparison.
    float Float(YxComTestHost &h, const OLECHAR *name) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(h.Get(name, &r), S_OK);
        return r.vt == VT_R4 ? r.fltVal : -1.0f;
    }
    // The order matters. Errors go off first, so that a failed load comes back in pRet. The mode
    // is set before MMLoad, because putting ControlMode closes media that is already loaded. Mode
    // 0 is playback and 1 is edit, and errors stay off for the rest of the test.
    void Load(YxComTestHost &h, const std::string &file, SHORT mode) {
        ASSERT_EQ(h.Put(u"EnableMethodErrors", I4(0)), S_OK);
        ASSERT_EQ(h.Put(u"ControlMode", I2(mode)), S_OK);
        ASSERT_EQ(Ret(h, u"MMLoad", {s.Str(file)}), 0);
    }
    // The pixels of the frame bitmap the control hands out, top row first.
    std::vector<uint8_t> Handed(YxComTestHost &h, LONG pos) {
        // MMGetBitmap makes the control fill its frame bitmap, and the Bitmap property then
        // carries it out as an integer. The view must stay in scope while the rows are read
        // through it. If the integer can't be opened the result is empty, which Psnr scores 0.
        EXPECT_EQ(Ret(h, u"MMGetBitmap", {I4(pos)}), 0);
        yxcom::HandOverView view;
        if (yxcom::OpenHandOver(Long(h, u"Bitmap"), &view) != 1) return {};
        struct_YORL_Bitmap *bm = view.Bitmap();
        // Rows are packed at three bytes a pixel, 192 bytes for a width of 64, with none of the
        // padding a DIB row may have. The buffer can therefore be compared directly with ffmpeg's
        // raw output.
        std::vector<uint8_t> out(size_t(bm->nWidth) * size_t(bm->nHeight) * 3);
        for (int y = 0; y < bm->nHeight; ++y)
            Y_GetBitmapRow(bm, out.data() + size_t(y) * size_t(bm->nWidth) * 3, y, uint32_t(bm->nWidth) * 3);
        return out;
    }

    // The second host serves the tests that need two controls at once, or a new control that reads
    // what the first one saved.
    YxComTestHost host, second;
    ScriptStrings s;
};
std::string VideoControl::media_;

// Reads the registry text found in the test's directory. Looking keys up with at() makes a missing
// one throw, which fails the test at that point instead of comparing with an empty string.
TEST_F(VideoControl, RegistersAsAVisibleFamilyAControlWithItsDefaults) {
    std::ifstream f(dir + "/registry.reg");
    std::stringstream ss;
    ss << f.rdbuf();
    const YxComRegistryKeys keys = YxComParseRegistry(ss.str());
    EXPECT_EQ(keys.at("HKEY_CLASSES_ROOT\\YorlVid.YorlVidCtrl\\CurVer").at("@"), "\"YorlVid.YorlVidCtrl.121\"");
    EXPECT_TRUE(keys.count("HKEY_CLASSES_ROOT\\YorlVid.YorlVidCtrl.121\\Insertable"));
    // A GUID in braces has 38 characters, and the buffer holds one more for the terminator. The
    // copy below stops at 38, so the terminator doesn't end up inside the key.
    OLECHAR g[39];
    StringFromGUID2(CLSID_YorlVid, g, 39);
    const std::string key = "HKEY_CLASSES_ROOT\\CLSID\\" + std::string(g, g + 38);
    EXPECT_EQ(keys.at(key + "\\MiscStatus\\1").at("@"), "\"131473\"");
    EXPECT_EQ(keys.at(key + "\\InprocServer32").at("\"ThreadingModel\""), "\"Apartment\"");
    ASSERT_NO_FATAL_FAILURE(Create(host));
    // Read from a control that has had nothing put to it. Long turns booleans into -1 or 0, so
    // they stand beside plain numbers here.
    const struct {
        const OLECHAR *name;
        LONG value;
    } defaults[] = {{u"EnableMethodErrors", -1}, {u"AutoResizeControl", -1}, {u"EnableProgressEvent", 0},
                    {u"Appearance", 1},          {u"ScaleMode", 1},          {u"MousePointer", 0},
                    {u"ControlMode", 0},         {u"MMEditFlag", 0},         {u"MMVolume", 0},
                    {u"MMActiveVideo", -1},      {u"MMActiveAudio", -1},     {u"MMTimeFormat", 0},
                    {u"RefBitmapList", 0},       {u"MMAudioFormat", 1},      {u"MPEGConstrained", -1},
                    {u"MPEGFieldPic", 0},        {u"MPEGFrameRate", -1},     {u"MPEGFramesGOP", 12},
                    {u"MPEGAspectRatio", 8},     {u"MPEGProfileID", 4},      {u"MPEGLevelID", 8},
                    {u"MPEGChromaFormat", 1},    {u"MPEGVideoFormat", 1},    {u"MPEGIntraDcPrec", 0},
                    {u"MPEGBitRate", 1152000},   {u"VideoWidth", 0},         {u"MMIsPlaying", 0}};
    for (const auto &d : defaults) EXPECT_EQ(Long(host, d.name), d.value) << std::string(d.name, d.name + 12);
    EXPECT_FLOAT_EQ(Float(host, u"MMPlayRate"), 1.0f);
    // the three callbacks are exported by name; without user data the event one refuses
    auto event = reinterpret_cast<int (*)(void *, int, void *)>(dlsym(module, "MMEventCallback"));
    // The pointer is asserted before it is called, since dlsym answers null for a name that isn't
    // exported.
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event(nullptr, 6, nullptr), -13);
    EXPECT_NE(dlsym(module, "MMCompCallback"), nullptr);
    auto status = reinterpret_cast<int (*)(int, void *)>(dlsym(module, "StatusCallback"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status(50, nullptr), 1) << "no control has installed it";
}

// Forced checks raise with EnableMethodErrors off; unforced ones only with
// it on; a refused value keeps the property.
TEST_F(VideoControl, PropertyChecks) {
    ASSERT_NO_FATAL_FAILURE(Create(host));
    // Each row puts one value in two passes, with errors raised and with errors off. Rows run in
    // order on one control, so an accepted value stays as the starting point of later rows.
    // MousePointer 16 reads back as 99, so readBack can differ from the value put.
    const struct {
        const OLECHAR *name;
        VARIANT value;
        long status; // 0 accepted
        bool forced;
        LONG readBack; // when accepted
    } cases[] = {
        {u"ControlMode", I2(2), 20013, true, 0},       {u"ControlMode", I2(1), 0, false, 1},
        {u"MMEditFlag", I2(3), 20013, true, 0},        {u"MMEditFlag", I2(2), 0, false, 2},
        {u"MMAudioFormat", I2(3), 20013, true, 0},     {u"MMAudioFormat", I2(512), 0, false, 512},
        {u"MPEGLevelID", I2(7), 20013, false, 0},      {u"MPEGLevelID", I2(6), 0, false, 6},
        {u"MPEGFrameRate", I2(6), 20013, false, 0},    {u"MPEGFrameRate", I2(-1), 0, false, -1},
        {u"MPEGAspectRatio", I2(5), 20013, false, 0},  {u"MPEGAspectRatio", I2(9), 0, false, 9},
        {u"MPEGProfileID", I2(0), 20013, false, 0},    {u"MPEGChromaFormat", I2(4), 20013, false, 0},
        {u"MPEGVideoFormat", I2(6), 20013, false, 0},  {u"MPEGIntraDcPrec", I2(4), 20013, false, 0},
        {u"MPEGIntraDcPrec", I2(3), 0, false, 3},      {u"MousePointer", I4(100), 20013, false, 0},
        {u"MousePointer", I4(16), 0, false, 99},       {u"ScaleMode", I2(8), 20013, false, 0},
        {u"MMTimeFormat", I2(0), 20013, false, 0},     {u"MMTimeFormat", I2(1), 0, false, 1},
        {u"MMTimeFormat", I2(2), 20013, false, 0},     {u"Bitmap", I4(5), 20013, false, 0},
        {u"Bitmap", I4(0), 20001, false, 0},           {u"MMCompressionQuality", I2(20000), 20300, true, 0},
        {u"MMCompressionQuality", I2(9000), 0, false, 9000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) + " " +
                     std::to_string(c.value.vt == VT_I2 ? c.value.iVal : c.value.lVal));
        for (bool errors : {true, false}) {
            ASSERT_EQ(host.Put(u"EnableMethodErrors", I4(errors ? -1 : 0)), S_OK);
            // Bitmap is the one name in the table that begins with B. Its value isn't read before
            // or after, and just the outcome of the put is checked.
            const bool bitmap = c.name[0] == u'B';
            const LONG before = bitmap ? 0 : Long(host, c.name);
            const HRESULT hr = host.Put(c.name, c.value);
            // A refused value raises in both passes if the check is forced, and otherwise only
            // while errors are on. An unforced refusal with errors off answers S_OK, so the
            // read-back further down is what shows that nothing was stored.
            if (c.status && (errors || c.forced)) {
                EXPECT_EQ(hr, DISP_E_EXCEPTION);
                // A raised status is added to 0x800A0000. For example 20013 is 0x4E2D, which
                // arrives as 0x800A4E2D.
                EXPECT_EQ(uint32_t(host.LastException().scode), 0x800A0000u + uint32_t(c.status));
            } else {
                EXPECT_EQ(hr, S_OK);
            }
            // In the first row ControlMode 2 is refused and still reads 0 in both passes; the next
            // row puts 1 and reads 1. Because before is taken afresh in each pass, a refusal is
            // measured against what the property held just then.
            if (!bitmap) EXPECT_EQ(Long(host, c.name), c.status ? before : c.readBack);
        }
    }
    // the palette's index and its colour
    ASSERT_EQ(host.Put(u"EnableMethodErrors", I4(-1)), S_OK);
    // The last index is 255, so 256 is the first one refused. Errors were switched back on above
    // because the loop ends with them off.
    EXPECT_EQ(host.Put(u"MMStreamPalette", I4(0x00123456), {I2(256)}), DISP_E_EXCEPTION);
    EXPECT_EQ(uint32_t(host.LastException().scode), 0x800A0000u + 20013u);
    ASSERT_EQ(host.Put(u"MMStreamPalette", I4(0x00123456), {I2(255)}), S_OK);
    EXPECT_EQ(Long(host, u"MMStreamPalette", {I2(255)}), 0x00123456);
    // the text is cut to 255 characters
    ASSERT_EQ(host.Put(u"MPEGUserInfo", s.Str(std::string(300, 'u'))), S_OK);
    VARIANT info;
    VariantInit(&info);
    ASSERT_EQ(host.Get(u"MPEGUserInfo", &info), S_OK);
    EXPECT_EQ(BstrText(info), std::string(255, 'u'));
    VariantClear(&info);
}

// The first half checks the texts a property browser shows, the second half a round trip through a
// saved stream. The second half relies on values put by the first.
TEST_F(VideoControl, BrowsingAndPersistence) {
    ASSERT_NO_FATAL_FAILURE(Create(host));
    IPerPropertyBrowsing *b = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void **>(&b)), S_OK);
    // Each value is put through the script name and its text fetched by DISPID, so a row also ties
    // the two together. The text describes the stored value: MousePointer is put as 16, stored as
    // 99 and shown as 99 - Custom.
    const struct {
        const OLECHAR *prop;
        DISPID id;
        VARIANT value;
        const char *text; // null: no display string
    } rows[] = {{u"ControlMode", 9, I2(1), "Edit"},        {u"MMEditFlag", 20, I2(0), "Audio/Video"},
                {u"MPEGLevelID", 77, I2(6), "High 14440"}, {u"MPEGAspectRatio", 75, I2(9), "CCIR601 525 Line"},
                {u"MMAudioFormat", 37, I2(2048), "FILE_WAV_4S16"},
                {u"MousePointer", -521, I4(16), "99 - Custom"}, {u"AutoResizeControl", 36, I4(-1), "True"},
                {u"ScaleMode", 1, I2(3), "3 - Pixel"},     {u"MPEGFrameRate", 73, I2(4), "29.97"}};
    for (const auto &r : rows) {
        ASSERT_EQ(host.Put(r.prop, r.value), S_OK);
        BSTR text = nullptr;
        ASSERT_EQ(b->GetDisplayString(r.id, &text), S_OK) << r.text;
        EXPECT_EQ(std::string(text, text + SysStringLen(text)), r.text);
        SysFreeString(text);
    }
    CALPOLESTR strings{};
    CADWORD cookies{};
    // The list has 17 entries, and their cookies are positions from 0 to 16, not property values.
    // GetPredefinedValue turns a cookie into the value, so the last one, 16, gives 99.
    ASSERT_EQ(b->GetPredefinedStrings(-521, &strings, &cookies), S_OK);
    ASSERT_EQ(strings.cElems, 17u);
    EXPECT_EQ(cookies.pElems[16], 16u) << "list positions";
    VARIANT v;
    ASSERT_EQ(b->GetPredefinedValue(-521, 16, &v), S_OK);
    EXPECT_EQ(v.lVal, 99);
    // The caller owns what GetPredefinedStrings returns: every string first, then the two arrays.
    // Freeing the string array earlier would lose the pointers to the strings.
    for (ULONG i = 0; i < strings.cElems; ++i) CoTaskMemFree(strings.pElems[i]);
    CoTaskMemFree(strings.pElems);
    CoTaskMemFree(cookies.pElems);
    // Drops the reference that QueryInterface added, before the host destroys the control below.
    b->Release();

    // persisted under the names given, and back
    ASSERT_EQ(host.Put(u"MPEGBitRate", I4(4000000)), S_OK);
    ASSERT_EQ(host.Put(u"MPEGUserInfo", s.Str("made here")), S_OK);
    ASSERT_EQ(host.Put(u"EnableProgressEvent", I4(-1)), S_OK);
    ASSERT_EQ(host.SaveStream(), S_OK);
    const std::string bytes = host.StreamBytes();
    // Some saved names differ from the script names: IntraDcPrecision stands for MPEGIntraDcPrec.
    // The bytes are searched for both the narrow and the UTF-16 spelling, so the test doesn't
    // depend on how the stream encodes names.
    for (const char *name : {"EnableProgressEvent", "AspectRatio", "FrameRate", "IntraDcPrecision", "FramesGOP", "UserInfo"}) {
        const std::u16string w(name, name + std::strlen(name));
        const bool narrow = bytes.find(name) != std::string::npos;
        const bool wide = bytes.find(std::string(reinterpret_cast<const char *>(w.data()), w.size() * 2)) != std::string::npos;
        EXPECT_TRUE(narrow || wide) << name;
    }
    // The bytes were copied into a local string, so they outlast the first control. That host is
    // gone before the second is created under the same class name.
    host.Destroy();
    second.SetStreamBytes(bytes);
    ASSERT_NO_FATAL_FAILURE(Create(second, "YxVidHost", true, YxComTestHost::Saved::Stream));
    EXPECT_EQ(Long(second, u"MPEGBitRate"), 4000000);
    // ControlMode 1 and MPEGAspectRatio 9 come from the rows of the display string table above;
    // changing those rows means changing these two lines.
    EXPECT_EQ(Long(second, u"ControlMode"), 1);
    EXPECT_EQ(Long(second, u"MPEGAspectRatio"), 9);
    EXPECT_EQ(Long(second, u"EnableProgressEvent"), -1);
    VARIANT info;
    VariantInit(&info);
    ASSERT_EQ(second.Get(u"MPEGUserInfo", &info), S_OK);
    EXPECT_EQ(BstrText(info), "made here");
    VariantClear(&info);
}

// The media's numbers equal ffprobe's and its frames ffmpeg's.
TEST_F(VideoControl, LoadsWhatFfprobeSees) {
    ASSERT_NO_FATAL_FAILURE(Create(host));
    // Both sides decode the same file, so loss in encoding doesn't count against the score. The
    // lossless clips must match exactly. For the others a floor of 40 allows a mean squared error
    // of about 6.5, since 65025 / 6.5 is about 10000, which leaves room for differences in
    // decoding and colour conversion.
    const struct {
        const char *file;
        double minPsnr;
        int streams;
    } files[] = {{"raw.avi", 99, 1}, {"raw_a.avi", 99, 2}, {"mjpeg_a.avi", 40, 2}, {"mpeg4.avi", 40, 1}};
    for (const auto &c : files) {
        SCOPED_TRACE(c.file);
        const std::string f = File(c.file);
        // The one control loads the files in turn, so the numbers read below must replace those of
        // the file before.
        ASSERT_NO_FATAL_FAILURE(Load(host, f, 0));
        EXPECT_EQ(std::to_string(Long(host, u"VideoWidth")), Probe(f, "width"));
        EXPECT_EQ(std::to_string(Long(host, u"VideoHeight")), Probe(f, "height"));
        EXPECT_EQ(std::to_string(Long(host, u"MMTotalFrames")), Probe(f, "nb_read_frames", true));
        // ffprobe writes the rate as a fraction, 10/1, while the property gives the whole number
        // 10.
        EXPECT_EQ(std::to_string(Long(host, u"MMFrameRate")) + "/1", Probe(f, "r_frame_rate"));
        EXPECT_EQ(Long(host, u"MMNumStreams"), c.streams);
        // The clip end equals the frame count, 12, while the frames themselves are numbered from 0
        // to 11.
        EXPECT_EQ(Long(host, u"MMClipEnd"), kFrames);
        EXPECT_GE(Psnr(Handed(host, 5), FfmpegFrame(f, 5)), c.minPsnr);
    }
    // sound alone: no video, so time in milliseconds
    ASSERT_NO_FATAL_FAILURE(Load(host, File("tone.wav"), 0));
    EXPECT_EQ(Long(host, u"VideoWidth"), 0);
    EXPECT_EQ(Long(host, u"MMTimeFormat"), 1);
    // a missing file reports, and the control is left without media
    EXPECT_EQ(Ret(host, u"MMLoad", {s.Str(File("none.avi"))}) > 20000, true);
    EXPECT_EQ(Long(host, u"MMTotalFrames"), 0);
    // Bitmap = 0 frees the frame bitmap
    ASSERT_NO_FATAL_FAILURE(Load(host, File("raw.avi"), 0));
    // The bitmap exists only after MMGetBitmap has filled it. While it does, putting 0 is
    // accepted; without one the same put is refused with 20001, as PropertyChecks shows.
    EXPECT_EQ(Ret(host, u"MMGetBitmap", {I4(1)}), 0);
    EXPECT_NE(Long(host, u"Bitmap"), 0);
    EXPECT_EQ(host.Put(u"Bitmap", I4(0)), S_OK);
    EXPECT_EQ(Long(host, u"Bitmap"), 0);
}

TEST_F(VideoControl, NoMediaAndModeRules) {
    ASSERT_NO_FATAL_FAILURE(Create(host));
    ASSERT_EQ(host.Put(u"EnableMethodErrors", I4(0)), S_OK);
    // with no media these answer S_OK and leave pRet alone
    for (const OLECHAR *m : {u"MMPlay", u"MMStop", u"MMPause", u"MMResume", u"MMClose"})
        EXPECT_EQ(Ret(host, m, {}), 0);
    // The mode is checked before the media: the same call gets 20257 in playback mode and 0 in
    // edit mode, though nothing is loaded in either case.
    EXPECT_EQ(Ret(host, u"MMDeleteFrames", {I4(0), I4(1)}), 20257) << "playback mode";
    EXPECT_EQ(Ret(host, u"MMCreate", {}), 20257);
    ASSERT_EQ(host.Put(u"ControlMode", I2(1)), S_OK);
    EXPECT_EQ(Ret(host, u"MMDeleteFrames", {I4(0), I4(1)}), 0) << "edit mode, no media";
    EXPECT_EQ(Ret(host, u"MMInsertFrameFromBitmap", {I4(0), I4(0)}), 0);
    EXPECT_EQ(Ret(host, u"MMConvertTime", {I4(0), I2(0), I4(0), I4(1)}), 20000) << "status 0";
    // MMLoad("") loads nothing and still installs the callback
    EXPECT_EQ(Ret(host, u"MMLoad", {s.Str("")}), 0);

    // ControlMode closes loaded media; the numbers stay until the next load
    ASSERT_NO_FATAL_FAILURE(Load(host, File("raw.avi"), 0));
    // Putting the mode closes the file just loaded. The calls that follow act as if without media,
    // answering 0 and doing nothing, while the frame count and width still describe the closed
    // file.
    ASSERT_EQ(host.Put(u"ControlMode", I2(1)), S_OK);
    EXPECT_EQ(Ret(host, u"MMPlay", {}), 0);
    EXPECT_EQ(Long(host, u"MMIsPlaying"), 0) << "closed";
    EXPECT_EQ(Ret(host, u"MMGetBitmap", {I4(0)}), 0);
    EXPECT_EQ(Long(host, u"Bitmap"), 0) << "nothing to fill";
    EXPECT_EQ(Long(host, u"MMTotalFrames"), kFrames);
    EXPECT_EQ(Long(host, u"VideoWidth"), kW);

    // the source rectangle in pixels
    ASSERT_NO_FATAL_FAILURE(Load(host, File("raw.avi"), 0));
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    EXPECT_FLOAT_EQ(Float(host, u"MMSrcWidth"), float(kW));
    // Arguments are left, top, width and height. With ScaleMode 3 they are pixels, and 4 + 50 = 54
    // and 2 + 40 = 42 lie inside the 64x48 frame.
    EXPECT_EQ(Ret(host, u"MMSetSrcRect", {R4(4), R4(2), R4(50), R4(40)}), 0);
    EXPECT_FLOAT_EQ(Float(host, u"MMSrcLeft"), 4.0f);
    EXPECT_FLOAT_EQ(Float(host, u"MMSrcWidth"), 50.0f);
    EXPECT_FLOAT_EQ(Float(host, u"MMSrcHeight"), 40.0f);
    // Here 40 + 50 = 90 passes the width of 64, so the call is refused whole and the old left side
    // of 4 is kept.
    EXPECT_EQ(Ret(host, u"MMSetSrcRect", {R4(40), R4(0), R4(50), R4(40)}), 20011) << "beyond the frame";
    EXPECT_FLOAT_EQ(Float(host, u"MMSrcLeft"), 4.0f);
    // a put of one side goes through the library with the other three
    ASSERT_EQ(host.Put(u"MMSrcHeight", R4(30)), S_OK);
    EXPECT_FLOAT_EQ(Float(host, u"MMSrcHeight"), 30.0f);
    EXPECT_EQ(host.Put(u"MMSrcWidth", R4(500)), DISP_E_EXCEPTION) << "forced";
    EXPECT_FLOAT_EQ(Float(host, u"MMSrcWidth"), 50.0f);
    // edges past every frame, from a script's limits: refused as beyond the frame, nothing summed past INT_MAX
    for (float v : {1e38f, INFINITY, 3.4e38f, 2147483520.0f}) {
        // Converting 1e38 or infinity to int is undefined in C++, so such values must be refused
        // while they are still floats. 2147483520, the largest float below 2^31, does fit an int
        // but lies a mere 127 below its maximum.
        EXPECT_EQ(host.Put(u"MMSrcLeft", R4(v)), DISP_E_EXCEPTION) << v;
        EXPECT_EQ(host.Put(u"MMSrcTop", R4(v)), DISP_E_EXCEPTION) << v;
    }
    EXPECT_FLOAT_EQ(Float(host, u"MMSrcLeft"), 4.0f);
    // MMTimeFormat 0 is accepted with a video
    EXPECT_EQ(host.Put(u"MMTimeFormat", I2(0)), S_OK);
    // a copy in playback mode takes one frame
    EXPECT_EQ(Ret(host, u"MMCopyFramesToClipboard", {I4(3), I4(5)}), 0);
    EXPECT_EQ(Long(host, u"MMIsClipboardReady"), 1);
}

// MMModeChange 0, 2, 3, 1 for play, pause, resume and stop, to the control
// that plays only.
TEST_F(VideoControl, PlaybackEventsStayWithTheirControl) {
    ASSERT_NO_FATAL_FAILURE(Create(host));
    ASSERT_NO_FATAL_FAILURE(Create(second, "YxVidHost2"));
    ASSERT_NO_FATAL_FAILURE(Load(host, File("raw.avi"), 0));
    ASSERT_NO_FATAL_FAILURE(Load(second, File("raw.avi"), 0));
    // Each control's events go to a list of its own, so an event delivered to the wrong control
    // shows up in the other list.
    std::vector<SHORT> modes, others;
    host.OnEvent(u"MMModeChange", [&](YxComTestHost &, DISPID, VARIANT *a, UINT) { modes.push_back(a[0].iVal); });
    second.OnEvent(u"MMModeChange", [&](YxComTestHost &, DISPID, VARIANT *a, UINT) { others.push_back(a[0].iVal); });
    EXPECT_EQ(Ret(host, u"MMPlay", {}), 0);
    EXPECT_EQ(Long(host, u"MMIsPlaying"), -1);
    // The clip lasts 1200 milliseconds, so after 200 it is still playing and the pause falls in
    // the middle. The test clock moves only when told to, and the pump then lets the due messages
    // run.
    YxTestAdvanceClock(200);
    YxTestPump();
    EXPECT_EQ(Ret(host, u"MMPause", {}), 0);
    EXPECT_EQ(Ret(host, u"MMResume", {}), 0);
    EXPECT_EQ(Ret(host, u"MMStop", {}), 0);
    EXPECT_EQ(modes, (std::vector<SHORT>{0, 2, 3, 1}));
    EXPECT_TRUE(others.empty());
    EXPECT_EQ(Ret(second, u"MMPlay", {}), 0);
    // 3000 milliseconds pass the end of the clip without a call to MMStop, so the closing mode of
    // 1 comes from playback running out. The first control's list must still hold its four
    // entries.
    YxTestAdvanceClock(3000);
    YxTestPump();
    EXPECT_EQ(others, (std::vector<SHORT>{0, 1})) << "the end stops";
    EXPECT_EQ(modes.size(), 4u);
}

// Deleting frames 2-4 and saving rawvideo: three fewer, and frame 2 is the
// former frame 5.
TEST_F(VideoControl, EditsAndSavesWhatFfprobeReads) {
    ASSERT_NO_FATAL_FAILURE(Create(host));
    const std::string src = File("raw.avi");
    ASSERT_NO_FATAL_FAILURE(Load(host, src, 1));
    // The arguments are the first frame and a count, so 2 and 3 remove frames 2, 3 and 4. What was
    // frame 5 moves down to 2.
    EXPECT_EQ(Ret(host, u"MMDeleteFrames", {I4(2), I4(3)}), 0);
    EXPECT_EQ(Long(host, u"MMTotalFrames"), kFrames - 3);
    const std::string out = dir + "/cut.avi";
    // Saving uncompressed is what allows the exact frame comparison below; a lossy codec would
    // need a tolerance.
    EXPECT_EQ(Ret(host, u"MMSaveFile", {s.Str(out), I2(FILE_AVI), s.Str("rawvideo"), s.Str(""), s.Str("")}), 0);
    EXPECT_EQ(Probe(out, "nb_read_frames", true), std::to_string(kFrames - 3));
    EXPECT_EQ(Probe(out, "codec_name"), "rawvideo");
    EXPECT_EQ(Psnr(FfmpegFrame(out, 2), FfmpegFrame(src, 5)), 99);

    // MPEG needs edit mode: nothing written in playback mode
    ASSERT_NO_FATAL_FAILURE(Create(second, "YxVidHost2"));
    ASSERT_NO_FATAL_FAILURE(Load(second, src, 0));
    const std::string mpg = dir + "/play.mpg";
    EXPECT_EQ(Ret(second, u"MMSaveFile", {s.Str(mpg), I2(FILE_MPEG1), s.Str(""), s.Str(""), s.Str("")}), 20257);
    EXPECT_FALSE(Exists(mpg));

    // MPEG-2 with the control's MPEG properties
    ASSERT_EQ(host.Put(u"MPEGAspectRatio", I2(2)), S_OK);
    ASSERT_EQ(host.Put(u"MPEGChromaFormat", I2(2)), S_OK);
    ASSERT_EQ(host.Put(u"MPEGProfileID", I2(1)), S_OK);
    ASSERT_EQ(host.Put(u"MPEGBitRate", I4(4000000)), S_OK);
    ASSERT_EQ(host.Put(u"MPEGFramesGOP", I2(6)), S_OK);
    ASSERT_EQ(host.Put(u"MPEGUserInfo", s.Str("yorvex user data")), S_OK);
    const std::string m2 = dir + "/edit.m2v";
    EXPECT_EQ(Ret(host, u"MMSaveFile", {s.Str(m2), I2(FILE_MPEG2), s.Str(""), s.Str(""), s.Str("")}), 0);
    EXPECT_EQ(Probe(m2, "codec_name"), "mpeg2video");
    EXPECT_EQ(Probe(m2, "pix_fmt"), "yuv422p");
    EXPECT_EQ(Probe(m2, "display_aspect_ratio"), "4:3");
    // The user text is looked for in the raw bytes of the stream, where it must stand unaltered.
    const std::vector<uint8_t> bytes = ReadAll(m2);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("yorvex user data"), std::string::npos);
}

// Frames from another control's Bitmap; a forged integer is refused, not
// read as a record.
TEST_F(VideoControl, FramesFromBitmaps) {
    ASSERT_NO_FATAL_FAILURE(Create(host));
    ASSERT_NO_FATAL_FAILURE(Create(second, "YxVidHost2"));
    ASSERT_NO_FATAL_FAILURE(Load(second, File("mpeg4.avi"), 0));
    // A frame from the mpeg4 clip differs from those of raw.avi, so finding it in the first
    // control shows that it came across. The copy taken here is the reference for both comparisons
    // below.
    const std::vector<uint8_t> seven = Handed(second, 7);
    const LONG handed = Long(second, u"Bitmap");
    ASSERT_NE(handed, 0);
    ASSERT_NO_FATAL_FAILURE(Load(host, File("raw.avi"), 1));
    // Inserting at 1 adds a frame and moves the later ones up, making 13; replacing frame 0 leaves
    // the count alone. Both use the same integer, and the second control still owns its bitmap
    // afterwards.
    EXPECT_EQ(Ret(host, u"MMInsertFrameFromBitmap", {I4(1), I4(handed)}), 0);
    EXPECT_EQ(Long(host, u"MMTotalFrames"), kFrames + 1);
    EXPECT_EQ(Psnr(Handed(host, 1), seven), 99);
    EXPECT_EQ(Ret(host, u"MMReplaceFrameFromBitmap", {I4(0), I4(handed)}), 0);
    EXPECT_EQ(Psnr(Handed(host, 0), seven), 99);
    EXPECT_EQ(Long(second, u"Bitmap"), handed) << "the source keeps its bitmap";

    // a global block holding something that looks like a record
    HGLOBAL forged = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(struct_YORL_Bitmap));
    // The block is real memory with plausible sizes in it, but pData points at an address that
    // can't be read. Code that trusted the fields would crash on its first pixel, so getting a
    // status back shows that the record wasn't followed.
    ASSERT_NE(forged, nullptr);
    auto *rec = static_cast<struct_YORL_Bitmap *>(GlobalLock(forged));
    rec->nWidth = kW;
    rec->nHeight = kH;
    rec->nBitsPerPixel = 24;
    rec->uFlags = 1;
    rec->pData = reinterpret_cast<void *>(0x10);
    GlobalUnlock(forged);
    // Script integers are 32 bits wide, so the handle is narrowed to a LONG as a script would
    // carry it. The loop also tries a plain number that comes from no allocation.
    const LONG value = LONG(reinterpret_cast<intptr_t>(forged));
    for (LONG v : {value, LONG(12345)}) {
        EXPECT_EQ(Ret(host, u"MMInsertFrameFromBitmap", {I4(0), I4(v)}), 20013);
        EXPECT_EQ(Ret(host, u"MMReplaceFrameFromBitmap", {I4(0), I4(v)}), 20013);
    }
    // The block stays allocated until both methods have refused it, so the refusals aren't owed to
    // a stale handle. The frame count below confirms that nothing was inserted.
    GlobalFree(forged);
    EXPECT_EQ(Long(host, u"MMTotalFrames"), kFrames + 1);
    // from a file ImageMagick made
    const std::string png = dir + "/red.bmp";
    Sh("convert -size " + std::to_string(kW) + "x" + std::to_string(kH) + " xc:red -type TrueColor 'BMP3:" + png + "'");
    EXPECT_EQ(Ret(host, u"MMReplaceFrame", {I4(2), s.Str(png)}), 0);
    const std::vector<uint8_t> red = Handed(host, 2);
    ASSERT_EQ(red.size(), size_t(kW * kH * 3));
    // Pixels are in BGR order, so pure red has 0 in the first byte and 255 in the third.
    EXPECT_EQ(red[0], 0);
    EXPECT_EQ(red[2], 255);
    EXPECT_EQ(Ret(second, u"MMInsertFrame", {I4(0), s.Str(png)}), 20257) << "playback mode";
}

// ProgressStatus rises during a save; switching EnableProgressEvent off in
// the handler stops it with 20100 and leaves no file.
TEST_F(VideoControl, ProgressHandOver) {
    ASSERT_NO_FATAL_FAILURE(Create(host));
    ASSERT_NO_FATAL_FAILURE(Load(host, File("raw_a.avi"), 1));
    // The event is opt-in and off by default, so it is switched on before the save. It stays on,
    // and the second save further down starts from there.
    ASSERT_EQ(host.Put(u"EnableProgressEvent", I4(-1)), S_OK);
    std::vector<SHORT> seen;
    host.OnEvent(u"ProgressStatus", [&](YxComTestHost &, DISPID, VARIANT *a, UINT) { seen.push_back(a[0].iVal); });
    const std::string out = dir + "/full.avi";
    EXPECT_EQ(Ret(host, u"MMSaveFile", {s.Str(out), I2(FILE_AVI), s.Str("mjpeg"), s.Str("pcm_s16le"), s.Str("")}), 0);
    // Asserted, because back() on an empty vector is undefined. The values may repeat but not
    // fall, and the last must be 100.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_EQ(Probe(out, "codec_name"), "mjpeg");
    EXPECT_EQ(Y_GetStatusCallBack(nullptr), nullptr) << "the thread's callback is put back";

    host.OnEvent(u"ProgressStatus", [&](YxComTestHost &h, DISPID, VARIANT *a, UINT) {
        // Waits for a value above 0, so the switch falls inside a save that has already made
        // progress. The put comes from within the control's own event, so it must work while
        // MMSaveFile is still running.
        if (a[0].iVal > 0) EXPECT_EQ(h.Put(u"EnableProgressEvent", I4(0)), S_OK);
    });
    const std::string stopped = dir + "/stopped.avi";
    EXPECT_EQ(Ret(host, u"MMSaveFile", {s.Str(stopped), I2(FILE_AVI), s.Str("mjpeg"), s.Str(""), s.Str("")}), 20100);
    EXPECT_FALSE(Exists(stopped));
}

// Two seconds from the tone device in the options' format: soxi's numbers.
TEST_F(VideoControl, RecordsTheTone) {
    ASSERT_NO_FATAL_FAILURE(Create(host));
    ASSERT_EQ(host.Put(u"EnableMethodErrors", I4(0)), S_OK);
    // One row is mono with 16 bits and the other stereo with 8, so rate, channels and sample size
    // all change between the two recordings on the same control.
    const struct {
        SHORT format;
        const char *rate, *channels, *bits;
    } rows[] = {{FILE_WAV_1M16, "11025", "1", "16"}, {FILE_WAV_4S08, "44100", "2", "8"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.format);
        ASSERT_EQ(host.Put(u"MMAudioFormat", I2(r.format)), S_OK);
        const std::string out = dir + "/rec" + std::to_string(r.format) + ".wav";
        EXPECT_EQ(Ret(host, u"MMStartRecord", {s.Str(out), I2(RECORD_MIC)}), 0);
        // Time is moved by hand, so the length is exact and doesn't depend on how fast the test
        // runs. The pump comes before the stop, so that messages due in those two seconds are
        // handled while recording is still on.
        YxTestAdvanceClock(2000);
        YxTestPump();
        EXPECT_EQ(Ret(host, u"MMStopRecord", {}), 0);
        EXPECT_EQ(Trim(Sh("soxi -r '" + out + "'")), r.rate);
        EXPECT_EQ(Trim(Sh("soxi -c '" + out + "'")), r.channels);
        EXPECT_EQ(Trim(Sh("soxi -b '" + out + "'")), r.bits);
        EXPECT_EQ(Trim(Sh("soxi -d '" + out + "'")), "00:00:02.00");
    }
}

// At design time the run-time-only puts do nothing, and Bitmap cannot be read.
TEST_F(VideoControl, DesignMode) {
    // The last argument makes the ambient user mode false. Since the refused puts look like
    // success, each is followed by a read that must still give the default.
    ASSERT_NO_FATAL_FAILURE(Create(host, "YxVidHost", false));
    // S_FALSE from the put reaches a script as success
    EXPECT_EQ(host.Put(u"MMVolume", I2(40)), S_OK);
    EXPECT_EQ(Long(host, u"MMVolume"), 0);
    EXPECT_EQ(host.Put(u"MMPlayRate", R4(2)), S_OK);
    EXPECT_FLOAT_EQ(Float(host, u"MMPlayRate"), 1.0f);
    EXPECT_EQ(host.Put(u"MMClipStart", I4(3)), S_OK);
    EXPECT_EQ(Long(host, u"MMClipStart"), 0);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(host.Get(u"Bitmap", &v), DISP_E_EXCEPTION);
    // This error arrives as a complete HRESULT, not as 0x800A0000 plus a status like the control's
    // other errors.
    EXPECT_EQ(uint32_t(host.LastException().scode), 0x8000FEBFu);
    EXPECT_EQ(Long(host, u"MMCurrentPos"), 0);
}

// The compressors and formats come as MMCompressor events, to the end.
TEST_F(VideoControl, EnumeratesThroughEvents) {
    ASSERT_NO_FATAL_FAILURE(Create(host));
    std::vector<std::string> names;
    // The text is copied into a std::string inside the handler, so the list doesn't depend on the
    // event's arguments after the event returns.
    host.OnEvent(u"MMCompressor", [&](YxComTestHost &, DISPID, VARIANT *a, UINT) { names.push_back(BstrText(a[0])); });
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(host.Call(u"MMEnumVideoCompressors", {}, &r), S_OK);
    EXPECT_NE(std::find(names.begin(), names.end(), "mjpeg"), names.end());
    // Emptied so that the count below covers just the formats of pcm_u8 and not the compressors
    // listed before.
    names.clear();
    EXPECT_EQ(host.Call(u"MMEnumAudioFormats", {s.Str("pcm_u8")}, &r), S_OK);
    EXPECT_EQ(names.size(), 6u);
}

} // namespace

namespace {

// After a load the control takes the video's size and its sunken edge, the
// library's window shows the frame inside the edge, and a click comes out as
// the control's own events in ScaleMode units.
TEST_F(VideoControl, PlaybackWindowAndMouse) {
    ASSERT_NO_FATAL_FAILURE(Create(host));
    ASSERT_NO_FATAL_FAILURE(Load(host, File("raw.avi"), 0));
    // The edge takes up room on both sides, so the size the control asks for is the video plus
    // twice the edge: with an edge of 2 pixels, 68 by 52 for the 64x48 clip.
    const SIZE edge{GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE)};
    ASSERT_FALSE(host.PosRequests().empty());
    const RECT asked = host.PosRequests().back();
    EXPECT_EQ(asked.right - asked.left, kW + 2 * edge.cx);
    EXPECT_EQ(asked.bottom - asked.top, kH + 2 * edge.cy);
    HWND control = host.ControlWindow();
    ASSERT_NE(control, nullptr);
    HWND child = GetWindow(control, GW_CHILD);
    ASSERT_NE(child, nullptr) << "the library's window";
    RECT r{};
    GetWindowRect(child, &r);
    // The child's corner is converted to the control's client coordinates and found one edge in.
    // The sunken edge is therefore part of the control's client area and must be left free when
    // the child is placed.
    POINT at{r.left, r.top};
    ScreenToClient(control, &at);
    EXPECT_EQ(at.x, edge.cx);
    EXPECT_EQ(at.y, edge.cy);
    // Lets pending paint messages run; the pixels read below depend on the frame having been
    // drawn.
    YxTestPump();
    std::vector<BYTE> rgb(size_t(kW) * kH * 3);
    // The child's origin goes through screen coordinates to those of the host's window, which is
    // where the pixels are read from.
    POINT origin{0, 0};
    ClientToScreen(child, &origin);
    ScreenToClient(host.HostWindow(), &origin);
    ASSERT_TRUE(host.ReadPixels(origin.x, origin.y, kW, kH, rgb.data()));
    std::vector<uint8_t> bgr = FfmpegFrame(File("raw.avi"), 0);
    ASSERT_EQ(bgr.size(), rgb.size());
    // The window's pixels come as RGB and ffmpeg's frame as BGR, so the first and third bytes of
    // each pixel are swapped before the exact comparison.
    for (size_t i = 0; i < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
    EXPECT_EQ(Psnr(std::vector<uint8_t>(rgb.begin(), rgb.end()), bgr), 99);

    // In pixels the event's coordinates come out as the 5 and 7 that were sent; in another unit
    // they would be scaled.
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    std::vector<std::u16string> names;
    LONG x = -1, y = -1;
    host.OnEvent(u"MouseDown", [&](YxComTestHost &, DISPID, VARIANT *a, UINT) {
        names.push_back(u"MouseDown");
        x = a[2].lVal;
        y = a[3].lVal;
    });
    host.OnEvent(u"MouseUp", [&](YxComTestHost &, DISPID, VARIANT *, UINT) { names.push_back(u"MouseUp"); });
    host.OnEvent(u"OnClick", [&](YxComTestHost &, DISPID, VARIANT *, UINT) { names.push_back(u"OnClick"); });
    // The position is packed as x in the low word and y in the high word, in the control's client
    // coordinates. The button-up carries no MK_LBUTTON, since the button is no longer down.
    // OnClick must follow MouseUp.
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
    SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(5, 7));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"MouseDown", u"MouseUp", u"OnClick"}));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);
}

} // namespace

namespace {

// A stream of the other kind is refused (forced); the active video's
// numbers are taken again and notified.
TEST_F(VideoControl, ActiveStreams) {
    ASSERT_NO_FATAL_FAILURE(Create(host));
    ASSERT_NO_FATAL_FAILURE(Load(host, File("raw_a.avi"), 0));
    // In this clip stream 0 is the video and stream 1 the sound, so asking for 1 as the video is a
    // mismatch. It raises although Load has switched errors off, and the property keeps its -1.
    EXPECT_EQ(host.Put(u"MMActiveVideo", I2(1)), DISP_E_EXCEPTION);
    EXPECT_EQ(uint32_t(host.LastException().scode), 0x800A0000u + 20254u);
    EXPECT_EQ(Long(host, u"MMActiveVideo"), -1);
    EXPECT_EQ(host.Put(u"MMActiveAudio", I2(1)), S_OK);
    EXPECT_EQ(Long(host, u"MMActiveAudio"), 1);
    // Marks how many notifications there were already, so that the comparison covers just those
    // caused by the next put. It is a vector comparison, so their order counts as well.
    const size_t before = host.Changed().size();
    EXPECT_EQ(host.Put(u"MMActiveVideo", I2(0)), S_OK);
    EXPECT_EQ(Long(host, u"MMActiveVideo"), 0);
    const std::vector<DISPID> notified(host.Changed().begin() + long(before), host.Changed().end());
    EXPECT_EQ(notified, (std::vector<DISPID>{18, 15, 11, 12, 14, 62}));
    EXPECT_EQ(Long(host, u"MMTotalFrames"), kFrames);
}

} // namespace

namespace {

// A ten-frame animation's list: copied, or taken over with RefBitmapList;
// each frame as gifsicle wrote it out.
TEST_F(VideoControl, ConvertsBitmapLists) {
    const std::string gif = dir + "/anim.gif";
    // Each frame is one flat colour, which a GIF palette can hold without loss, so exact
    // comparison is fair. The colours differ from frame to frame: frame 0 is rgb(0,255,90) and
    // frame 9 is rgb(225,75,90). Explode then writes the frames out one by one as the reference.
    Sh("cd '" + dir + "' && for i in 0 1 2 3 4 5 6 7 8 9; do convert -size 32x24 xc:\"rgb($((i*25)),$((255-i*20)),90)\" f$i.gif; done"
       " && gifsicle --colors 256 f0.gif f1.gif f2.gif f3.gif f4.gif f5.gif f6.gif f7.gif f8.gif f9.gif > anim.gif"
       " && gifsicle --explode anim.gif -o part && for i in 0 1 2 3 4 5 6 7 8 9; do"
       " convert part.00$i -depth 8 rgb:part$i.rgb; done");
    ASSERT_NO_FATAL_FAILURE(Create(host));
    ASSERT_EQ(host.Put(u"EnableMethodErrors", I4(0)), S_OK);
    for (bool take : {false, true}) {
        SCOPED_TRACE(take ? "taken over" : "copied");
        HBITMAPLIST list = nullptr;
        // The list is loaded afresh in each pass, because by the end of a pass it has been
        // destroyed by the test or handed to the control.
        ASSERT_EQ(Y_LoadBitmapList(gif.c_str(), &list, 24, 1, nullptr, nullptr), 1);
        const intptr_t value = reinterpret_cast<intptr_t>(list);
        // A pointer is wider than a LONG on a 64-bit platform. The value must survive narrowing
        // and sign extension unchanged, or the control would receive a different handle from the
        // one loaded here.
        ASSERT_EQ(value, intptr_t(LONG(value))) << "a handle a script's long carries";
        // The refusal leaves the list untouched, since the same handle is converted successfully
        // three lines further on.
        EXPECT_EQ(Ret(host, u"MMConvertBitmapList", {I4(LONG(value)), s.Str(""), I2(5)}), 20257) << "playback mode";
        ASSERT_EQ(host.Put(u"ControlMode", I2(1)), S_OK);
        ASSERT_EQ(host.Put(u"RefBitmapList", Bool(take)), S_OK);
        EXPECT_EQ(Ret(host, u"MMConvertBitmapList", {I4(LONG(value)), s.Str(""), I2(5)}), 0);
        EXPECT_EQ(Long(host, u"MMTotalFrames"), 10);
        EXPECT_EQ(Long(host, u"VideoWidth"), 32);
        for (int n = 0; n < 10; ++n) {
            // The reference files are RGB, so red and blue change places before they are compared
            // with the BGR rows from Handed.
            std::vector<uint8_t> want = ReadAll(dir + "/part" + std::to_string(n) + ".rgb");
            for (size_t i = 0; i + 2 < want.size(); i += 3) std::swap(want[i], want[i + 2]);
            EXPECT_EQ(Psnr(Handed(host, n), want), 99) << n;
        }
        uint32_t count = 0;
        // With RefBitmapList off the control worked from a copy, so the caller's list must still
        // count 10 frames and is the caller's to destroy. When taken over it belongs to the
        // control, and destroying it here would free it twice.
        if (!take) {
            EXPECT_EQ(Y_GetBitmapListCount(list, &count), 1);
            EXPECT_EQ(count, 10u) << "the list is kept";
            Y_DestroyBitmapList(list);
        }
        // Closes the converted media and returns to playback mode, which the next pass needs for
        // its 20257 check.
        ASSERT_EQ(host.Put(u"ControlMode", I2(0)), S_OK);
    }
}

} // namespace

namespace videobyname {

// One row of a by-name table: what it does, the answer (pRet, a property's
// value, or the raised status) and what holds afterwards.
struct Step {
    // The text appears in the trace of a failed row. The call yields one number whatever kind of
    // member it uses, and then may be left empty when that number is all there is to check.
    const char *what;
    std::function<LONG()> call;
    LONG expected;
    std::function<void()> then;
};
// Rows run in order and share one control, so a row may build on those before it. A wrong answer
// is reported and the run goes on, which means that later rows can fail as a consequence of the
// first.
void RunSteps(const std::vector<Step> &steps) {
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.call(), s.expected);
        if (s.then) s.then();
    }
}
// For an out parameter: the VARIANT holds just the address, and the method writes through it. The
// SHORT must outlive the call.
VARIANT RefI2(SHORT *p) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2 | VT_BYREF;
    v.piVal = p;
    return v;
}

// The members no other test calls, by name over media in edit mode: the
// user scale, balance, the destination rectangle, streams added, typed and
// deleted, frames pasted, sound laid in, a frame saved to a file that
// ImageMagick reads back as ffmpeg's frame, the compressor queries and the
// dialog, and the events of the window's keys and mouse.
TEST_F(VideoControl, MembersAnswerByName) {
    ASSERT_NO_FATAL_FAILURE(Create(host));
    ASSERT_EQ(host.Put(u"EnableMethodErrors", I4(0)), S_OK);
    // a put's raised status, or 0
    auto put = [&](const OLECHAR *name, VARIANT v) -> LONG {
        // Takes the base off a raised status, so 0x800A4E2D becomes 20013 and can share the
        // expected column with pRet values. With errors off an unforced refusal gives 0 here, so a
        // row has to read the property back to prove that its value was stored.
        const HRESULT hr = host.Put(name, v);
        if (hr == S_OK) return 0;
        return hr == DISP_E_EXCEPTION ? LONG(uint32_t(host.LastException().scode) - 0x800A0000u) : LONG(hr);
    };
    // Rounds to the nearest whole number, so the small errors of unit conversion in a float don't
    // fail an exact comparison.
    auto flt = [&](const OLECHAR *name) { return LONG(std::lround(Float(host, name))); };
    // Receives the stream types. The rows set it back to -1 before they ask again, so an answer
    // left from an earlier row can't be taken for a new one.
    SHORT type = -1;
    const std::string frame = dir + "/frame.bmp";
    std::vector<std::string> compressors;
    host.OnEvent(u"MMCompressor", [&](YxComTestHost &, DISPID, VARIANT *a, UINT) { compressors.push_back(BstrText(a[0])); });

    // These rows need a control in playback mode without media, so they run before the load. The
    // lambdas capture by reference and see the state at the time they run, not when the table is
    // built. Library errors appear in pRet as 20000 minus the library's code.
    const std::vector<Step> before = {
        // the user scale: each put stores its value and switches to user mode
        {"scale left", [&] { return put(u"ScaleLeft", R4(10)); }, 0, [&] { EXPECT_EQ(Long(host, u"ScaleMode"), 0); }},
        {"scale top", [&] { return put(u"ScaleTop", R4(20)); }, 0, {}},
        {"scale width", [&] { return put(u"ScaleWidth", R4(1000)); }, 0, {}},
        {"scale height", [&] { return put(u"ScaleHeight", R4(500)); }, 0,
         [&] {
             // Read after the last of the four puts, so that a put which disturbed the other three
             // values would show.
             EXPECT_EQ(flt(u"ScaleLeft"), 10);
             EXPECT_EQ(flt(u"ScaleTop"), 20);
             EXPECT_EQ(flt(u"ScaleWidth"), 1000);
             EXPECT_EQ(flt(u"ScaleHeight"), 500);
             const std::vector<DISPID> &c = host.Changed();
             for (DISPID id : {2, 3, 4, 5}) EXPECT_NE(std::find(c.begin(), c.end(), id), c.end()) << id;
         }},
        {"pixels again", [&] { return put(u"ScaleMode", I2(3)); }, 0, {}},
        // the mouse icon: a picture in, a picture of the same kind out
        {"mouse icon",
         [&] {
             // TRUE makes the picture object own the bitmap and delete it with itself, so the test
             // doesn't delete it.
             PICTDESC pd{};
             pd.cbSizeofstruct = sizeof pd;
             pd.picType = PICTYPE_BITMAP;
             pd.bmp.hbitmap = CreateBitmap(8, 8, 1, 32, nullptr);
             IDispatch *pic = nullptr;
             EXPECT_EQ(OleCreatePictureIndirect(&pd, IID_IPictureDisp, TRUE, reinterpret_cast<void **>(&pic)), S_OK);
             VARIANT v;
             VariantInit(&v);
             v.vt = VT_DISPATCH;
             v.pdispVal = pic;
             const LONG st = put(u"MouseIcon", v);
             // Gives up the test's own reference right after the put. The read that follows works
             // only if the control has kept one for itself.
             pic->Release();
             return st;
         },
         0,
         [&] {
             VARIANT got;
             VariantInit(&got);
             ASSERT_EQ(host.Get(u"MouseIcon", &got), S_OK);
             ASSERT_EQ(got.vt, VT_DISPATCH);
             ASSERT_NE(got.pdispVal, nullptr);
             VARIANT kind;
             VariantInit(&kind);
             YxComCallByName(got.pdispVal, u"Type", DISPATCH_PROPERTYGET, {}, &kind);
             EXPECT_EQ(kind.iVal, PICTYPE_BITMAP);
             // The property get handed over a reference to the picture, which VariantClear
             // releases.
             VariantClear(&got);
         }},
        // without media: the balance put answers S_OK and keeps the value
        {"balance without media", [&] { return put(u"MMBalance", I2(20)); }, 0,
         [&] { EXPECT_EQ(Long(host, u"MMBalance"), 0); }},
        {"dst rect without media", [&] { return LONG(Ret(host, u"MMSetDstRect", {R4(1), R4(1), R4(8), R4(8)})); }, 0,
         [&] { EXPECT_EQ(flt(u"MMDstWidth"), 0); }},
        // playback mode refuses the editing members
        {"stream type in playback mode", [&] { return LONG(Ret(host, u"MMGetStreamType", {I2(0), RefI2(&type)})); }, 20257, {}},
        {"add stream in playback mode", [&] { return LONG(Ret(host, u"MMAddStream", {I2(STREAM_VIDEO), s.Str(""), I2(10)})); },
         20257, {}},
        {"delete stream in playback mode", [&] { return LONG(Ret(host, u"MMDeleteStream", {I2(0)})); }, 20257, {}},
        {"paste in playback mode", [&] { return LONG(Ret(host, u"MMPasteFrames", {I4(0), I4(1)})); }, 20257, {}},
        // the next video stream's format is a plain store
        {"stream width", [&] { return put(u"MMStreamWidth", I2(32)); }, 0, {}},
        {"stream height", [&] { return put(u"MMStreamHeight", I2(24)); }, 0, {}},
        {"stream bits", [&] { return put(u"MMStreamBitsPerPixel", I2(24)); }, 0, {}},
        {"stream colours used", [&] { return put(u"MMStreamClrsUsed", I2(7)); }, 0, {}},
        {"stream colours important", [&] { return put(u"MMStreamClrsImportant", I2(5)); }, 0,
         [&] {
             // None of these numbers depends on loaded media. They stay with the control and give
             // the format of the video stream that a later row adds with MMAddStream.
             EXPECT_EQ(Long(host, u"MMStreamWidth"), 32);
             EXPECT_EQ(Long(host, u"MMStreamHeight"), 24);
             EXPECT_EQ(Long(host, u"MMStreamBitsPerPixel"), 24);
             EXPECT_EQ(Long(host, u"MMStreamClrsUsed"), 7);
             EXPECT_EQ(Long(host, u"MMStreamClrsImportant"), 5);
         }},
        // compressor queries and the dialog, shown as a message box
        {"about of an unknown compressor",
         [&] {
             VARIANT r;
             VariantInit(&r);
             EXPECT_EQ(host.Call(u"IsOptionAvailable", {s.Str("nosuch"), I2(COMPRESSOR_VIDEO), I2(4)}, &r), S_OK);
             return r.lVal;
         },
         0, {}},
        {"quality of mjpeg by call",
         [&] {
             VARIANT r;
             VariantInit(&r);
             EXPECT_EQ(host.Call(u"IsOptionAvailable", {s.Str("mjpeg"), I2(COMPRESSOR_VIDEO), I2(1)}, &r), S_OK);
             return r.lVal;
         },
         -1, {}},
        {"quality of rawvideo",
         [&] {
             VARIANT r;
             VariantInit(&r);
             EXPECT_EQ(host.Call(u"IsOptionAvailable", {s.Str("rawvideo"), I2(COMPRESSOR_VIDEO), I2(1)}, &r), S_OK);
             return r.lVal;
         },
         0, {}},
        {"about dialog",
         [&] {
             // The log is cleared so that the count of 1 belongs to this dialog. The answer is
             // queued before the call, since nobody is there to press OK once the message box is
             // up.
             YxTestUserLogClear();
             YxTestQueueMessageBoxAnswer(IDOK);
             return LONG(Ret(host, u"MMDisplayDialog", {I4(0), s.Str("mjpeg"), I2(COMPRESSOR_VIDEO), I2(MM_DLG_ABOUT)}));
         },
         0,
         [&] {
             ASSERT_EQ(YxTestUserLogCount(), 1);
             YxTestUserLogEntry e{};
             YxTestUserLogGet(0, &e);
             EXPECT_EQ(e.nKind, YX_USERLOG_MESSAGEBOX);
             EXPECT_STREQ(e.szCaption, "About");
             EXPECT_NE(std::string(e.szText).find("mjpeg"), std::string::npos);
         }},
        {"dialog of an unknown compressor",
         [&] { return LONG(Ret(host, u"MMDisplayDialog", {I4(0), s.Str("nosuch"), I2(COMPRESSOR_AUDIO), I2(MM_DLG_ABOUT)})); },
         20000 - YX_MM_ERR_AUDIO_COMPRESSOR, {}},
        {"audio compressors as events", [&] { return LONG(Ret(host, u"MMEnumAudioCompressors", {})); }, 0,
         [&] { EXPECT_NE(std::find(compressors.begin(), compressors.end(), "pcm_s16le"), compressors.end()); }},
        // sound from a file needs media
        {"sound without media", [&] { return LONG(Ret(host, u"MMAddSoundFile", {s.Str(File("tone.wav")), I4(0), I4(0), I4(3)})); },
         20000 - YX_MM_ERR_NO_MEDIA, {}},
    };
    // Must run before the load below, which switches to edit mode and supplies the media that
    // these rows expect to be absent.
    RunSteps(before);

    ASSERT_NO_FATAL_FAILURE(Load(host, File("raw.avi"), 1));
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    const std::vector<Step> loaded = {
        {"the frame at the current position to a file",
         [&] { return LONG(Ret(host, u"MMSaveFrame", {s.Str(frame), I2(FILE_BMP), I2(24), I2(0), I4(0)})); }, 0,
         [&] {
             // Two outside checks on the saved bitmap: ImageMagick reports its size, then unpacks
             // it to raw BGR, which must equal ffmpeg's frame 0 exactly.
             EXPECT_EQ(Trim(Sh("identify -format '%w %h' '" + frame + "'")), std::to_string(kW) + " " + std::to_string(kH));
             const std::string rgb = dir + "/frame.bgr";
             Sh("convert '" + frame + "' -depth 8 bgr:'" + rgb + "'");
             EXPECT_EQ(Psnr(ReadAll(rgb), FfmpegFrame(File("raw.avi"), 0)), 99);
         }},
        {"a frame to an unknown format",
         [&] { return LONG(Ret(host, u"MMSaveFrame", {s.Str(frame), I2(9999), I2(24), I2(0), I4(0)}) != 0); },
         1, {}},
        {"balance", [&] { return put(u"MMBalance", I2(-30)); }, 0, [&] { EXPECT_EQ(Long(host, u"MMBalance"), -30); }},
        {"balance out of range, forced", [&] { return put(u"MMBalance", I2(150)); }, 20013,
         [&] { EXPECT_EQ(Long(host, u"MMBalance"), -30); }},
        {"destination rectangle", [&] { return LONG(Ret(host, u"MMSetDstRect", {R4(2), R4(3), R4(40), R4(30)})); }, 0,
         [&] {
             EXPECT_EQ(flt(u"MMDstLeft"), 2);
             EXPECT_EQ(flt(u"MMDstTop"), 3);
             EXPECT_EQ(flt(u"MMDstWidth"), 40);
             EXPECT_EQ(flt(u"MMDstHeight"), 30);
         }},
        {"destination top alone", [&] { return put(u"MMDstTop", R4(5)); }, 0,
         [&] {
             // A put of one side keeps the others: the width is still the 40 given to MMSetDstRect
             // in the row before.
             EXPECT_EQ(flt(u"MMDstTop"), 5);
             EXPECT_EQ(flt(u"MMDstWidth"), 40);
         }},
        {"destination left alone", [&] { return put(u"MMDstLeft", R4(1)); }, 0, [&] { EXPECT_EQ(flt(u"MMDstLeft"), 1); }},
        {"destination width alone", [&] { return put(u"MMDstWidth", R4(20)); }, 0, [&] { EXPECT_EQ(flt(u"MMDstWidth"), 20); }},
        {"destination height alone", [&] { return put(u"MMDstHeight", R4(10)); }, 0, [&] { EXPECT_EQ(flt(u"MMDstHeight"), 10); }},
        {"source top", [&] { return LONG(Ret(host, u"MMSetSrcRect", {R4(0), R4(6), R4(32), R4(20)})); }, 0,
         [&] { EXPECT_EQ(flt(u"MMSrcTop"), 6); }},
        // streams
        {"type of stream 0", [&] { return LONG(Ret(host, u"MMGetStreamType", {I2(0), RefI2(&type)})); }, 0,
         [&] { EXPECT_EQ(type, STREAM_VIDEO); }},
        {"type of a missing stream", [&] { return LONG(Ret(host, u"MMGetStreamType", {I2(9), RefI2(&type)})); },
         20000 - YX_MM_ERR_STREAM, {}},
        {"a video stream of the stream format", [&] { return LONG(Ret(host, u"MMAddStream", {I2(STREAM_VIDEO), s.Str(""), I2(10)})); },
         0,
         [&] {
             // The new stream goes to the end of the list, at index 1. The sound stream added by
             // the next row gets index 2.
             type = -1;
             Ret(host, u"MMGetStreamType", {I2(1), RefI2(&type)});
             EXPECT_EQ(type, STREAM_VIDEO);
         }},
        {"a sound stream of the audio format", [&] { return LONG(Ret(host, u"MMAddStream", {I2(STREAM_AUDIO), s.Str(""), I2(0)})); },
         0,
         [&] {
             type = -1;
             Ret(host, u"MMGetStreamType", {I2(2), RefI2(&type)});
             EXPECT_EQ(type, STREAM_AUDIO);
         }},
        {"a stream at a rate of 0", [&] { return LONG(Ret(host, u"MMAddStream", {I2(STREAM_VIDEO), s.Str(""), I2(0)})); },
         20000 - YX_MM_ERR_RATE, {}},
        // the delete refreshes as a load does: three streams less one
        {"delete the added video", [&] { return LONG(Ret(host, u"MMDeleteStream", {I2(1)})); }, 0,
         [&] {
             // Removing stream 1 moves the sound down from 2 to 1, so indices noted before a
             // delete no longer hold. The width is still 64, that of the original stream, although
             // the deleted one was set up with 32.
             EXPECT_EQ(Long(host, u"MMNumStreams"), 2);
             type = -1;
             Ret(host, u"MMGetStreamType", {I2(1), RefI2(&type)});
             EXPECT_EQ(type, STREAM_AUDIO);
             EXPECT_EQ(Long(host, u"VideoWidth"), kW);
         }},
        {"delete a missing stream", [&] { return LONG(Ret(host, u"MMDeleteStream", {I2(7)})); }, 20000 - YX_MM_ERR_STREAM, {}},
        // frames through the clipboard, and sound laid in
        {"copy two frames", [&] { return LONG(Ret(host, u"MMCopyFramesToClipboard", {I4(0), I4(2)})); }, 0, {}},
        {"paste them at 1", [&] { return LONG(Ret(host, u"MMPasteFrames", {I4(1), I4(2)})); }, 0,
         [&] {
             // Two pasted frames bring 12 to 14. They were copied from position 0 and pasted at 1,
             // so frames 0 and 1 are now the same picture.
             EXPECT_EQ(Long(host, u"MMTotalFrames"), kFrames + 2);
             EXPECT_EQ(Psnr(Handed(host, 1), Handed(host, 0)), 99);
         }},
        {"sound from the tone", [&] { return LONG(Ret(host, u"MMAddSoundFile", {s.Str(File("tone.wav")), I4(0), I4(0), I4(3)})); },
         0, {}},
        {"sound of no frames", [&] { return LONG(Ret(host, u"MMAddSoundFile", {s.Str(File("tone.wav")), I4(0), I4(0), I4(0)})); },
         20013, {}},
        {"sound from a file without sound",
         [&] { return LONG(Ret(host, u"MMAddSoundFile", {s.Str(File("raw.avi")), I4(0), I4(0), I4(3)})); },
         20000 - YX_MM_ERR_NO_AUDIO, {}},
    };
    // The order of these rows is part of the test: the stream indices and the frame count expected
    // in one row follow from the rows above it.
    RunSteps(loaded);

    // the window's keys and mouse come out as the control's events, in
    // ScaleMode units, and a resize as OnSize
    HWND control = host.ControlWindow();
    ASSERT_NE(control, nullptr);
    // Keeps names and arguments together in order of arrival, so that the sequence and the values
    // can be checked separately.
    std::vector<std::pair<std::u16string, std::vector<LONG>>> heard;
    for (const char16_t *name : {u"OnSize", u"OnDblClick", u"KeyDown", u"KeyPress", u"KeyUp", u"MouseMove"})
        host.OnEvent(name, [&heard, name](YxComTestHost &, DISPID, VARIANT *a, UINT n) {
            // The handler captures the name by value because the loop variable has changed by the
            // time events arrive, while the list is captured by reference. Arguments of different
            // types are converted to LONG so that one vector can hold them.
            std::vector<LONG> args;
            for (UINT i = 0; i < n; ++i) {
                VARIANT v;
                VariantInit(&v);
                VariantChangeType(&v, &a[i], 0, VT_I4);
                args.push_back(v.lVal);
            }
            heard.emplace_back(name, args);
        });
    // The messages are sent straight to the control, one after another, so the expected sequence
    // below is simply the order of these lines. The resize comes last and is followed by a pump
    // before anything is compared.
    SendMessageA(control, WM_MOUSEMOVE, 0, MAKELPARAM(9, 4));
    SendMessageA(control, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(9, 4));
    SendMessageA(control, WM_KEYDOWN, 'A', 0);
    SendMessageA(control, WM_CHAR, 'a', 0);
    SendMessageA(control, WM_KEYUP, 'A', 0);
    SetWindowPos(control, nullptr, 0, 0, 90, 70, SWP_NOMOVE | SWP_NOZORDER);
    YxTestPump();
    std::vector<std::u16string> names;
    for (const auto &h : heard) names.push_back(h.first);
    // Asserted, because the lines below index into the list; with fewer than the six events they
    // would read past its end.
    ASSERT_EQ(names, (std::vector<std::u16string>{u"MouseMove", u"OnDblClick", u"KeyDown", u"KeyPress", u"KeyUp", u"OnSize"}));
    // The mouse position stands in the last two arguments, as the 9 and 4 that were sent, since
    // ScaleMode is still pixels. The first two are 0 because no button or shift key was down.
    EXPECT_EQ(heard[0].second, (std::vector<LONG>{0, 0, 9, 4}));
    EXPECT_EQ(heard[2].second, (std::vector<LONG>{'A', 0}));
    EXPECT_EQ(heard[3].second, (std::vector<LONG>{'a'}));
    EXPECT_EQ(heard[4].second, (std::vector<LONG>{'A', 0}));
}

} // namespace videobyname
