// The multimedia control: the media library's handle, options and playback
// window inside the control's window; playback, recording, frame and stream
// editing, saving and conversion, with the library's events passed on.
#include "video.h" // before the libraries' headers, whose constants are macros

#include <yx/yxfile.h>
#include <yx/yxmedia.h>

#include "ctlbrowse.h"
#include "ctlframe.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

// Handed to the media library with the control as user data.
YX_EXTERN_C YX_EXPORT int MMEventCallback(void *pMedia, int nEvent, void *pUser);
// The three callbacks are declared here and defined at the end, because their bodies call
// VideoCtrl members and so need the complete class, while the class itself already needs their
// addresses.
YX_EXTERN_C YX_EXPORT int MMCompCallback(char *pszName, void *pUser);
YX_EXTERN_C YX_EXPORT int StatusCallback(int nPercent, void *pUser);

namespace {

using yxctl::Ansi;
using yxctl::Member;
using yxctl::Out;
using yxctl::Wide;

// Given to m_errors and to the run-time check in get_Bitmap, so both refer to the same class and
// interface.
const yxctl::ControlClass kControlClass{&CLSID_YorlVid, &IID_IYorlVid};

const YxComControl::Info kInfo = {&CLSID_YorlVid, &YxComCoClass_YorlVid, &IID_IYorlVid, &DIID__DIYorlVid,
                                  u"YorlVid.YorlVidCtrl.121", yxctl::kMiscVisible, 160, 120};

// The properties that DoPropExchange hands over, each with its DISPID and variant type. The
// numbers must agree with those the setters notify, and the types with the accessors: a SHORT
// property is VT_I2, a LONG one VT_I4. What is absent here, such as volume, clip marks or
// MMAudioFormat, takes no part in that exchange and starts from the values set at construction.
const yxctl::MapEntry kPropertyMap[] = {
    {u"EnableMethodErrors", 6, VT_I4}, {u"EnableProgressEvent", 38, VT_I4}, {u"Appearance", -520, VT_I2},
    {u"ScaleMode", 1, VT_I2},          {u"ControlMode", 9, VT_I2},          {u"MMEditFlag", 20, VT_I2},
    {u"AutoResizeControl", 36, VT_I4}, {u"MousePointer", -521, VT_I4},      {u"MouseIcon", -522, VT_DISPATCH},
    {u"AspectRatio", 75, VT_I2},
    {u"FrameRate", 73, VT_I2},         {u"Profile", 76, VT_I2},             {u"Level", 77, VT_I2},
    {u"ChromaFormat", 78, VT_I2},      {u"VideoFormat", 79, VT_I2},         {u"IntraDcPrecision", 80, VT_I2},
    {u"BitRate", 81, VT_I4},           {u"Constrained", 71, VT_BOOL},       {u"FieldPic", 72, VT_BOOL},
    {u"FramesGOP", 74, VT_I2},         {u"UserInfo", 82, VT_BSTR},
};

// ---- browsing ----------------------------------------------------------------------

using yxctl::Choice;
using yxctl::Choices;
// Built on the first call and shared by all controls afterwards. The rows serve two purposes: they
// supply the texts for property browsing, and through Listed they decide which values the MPEG
// setters accept. Removing a row's entry therefore also makes the matching setter refuse that
// value.
const std::vector<Choices> &BrowseTable() {
    static const std::vector<Choices> t = {
        {1, yxctl::ScaleModeChoices()},
        {-521, yxctl::MousePointerChoices()},
        {-520, {{0, u"0 - Flat"}, {1, u"1 - 3D"}}},
        {6, yxctl::FlagChoices()},
        {36, yxctl::FlagChoices()},
        {38, yxctl::FlagChoices()},
        {9, {{0, u"Playback"}, {1, u"Edit"}}},
        {20, {{0, u"Audio/Video"}, {1, u"Video"}, {2, u"Audio"}}},
        {37,
         {{1, u"FILE_WAV_1M08"}, {2, u"FILE_WAV_1S08"}, {4, u"FILE_WAV_1M16"}, {8, u"FILE_WAV_1S16"},
          {16, u"FILE_WAV_2M08"}, {32, u"FILE_WAV_2S08"}, {64, u"FILE_WAV_2M16"}, {128, u"FILE_WAV_2S16"},
          {256, u"FILE_WAV_4M08"}, {512, u"FILE_WAV_4S08"}, {1024, u"FILE_WAV_4M16"}, {2048, u"FILE_WAV_4S16"}}},
        {67, {{0, u"Frames"}, {1, u"Millisecs"}}},
        {73, {{-1, u"Default"}, {1, u"23.976"}, {2, u"24"}, {3, u"25"}, {4, u"29.97"}, {5, u"30"}}},
        {75,
         {{1, u"Square"}, {2, u"4:3"}, {3, u"16:9"}, {4, u"2.11:1"}, {8, u"CCIR601 625 Line"},
          {9, u"CCIR601 525 Line"}}},
        {76, {{5, u"Simple"}, {4, u"Main"}, {3, u"SNR"}, {2, u"Spatial"}, {1, u"High"}}},
        {77, {{10, u"Low"}, {8, u"Main"}, {6, u"High 14440"}, {4, u"High"}}},
        {78, {{1, u"4:2:0"}, {2, u"4:2:2"}, {3, u"4:4:4"}}},
        {79, {{0, u"COMP"}, {1, u"PAL"}, {2, u"NTSC"}, {3, u"SECAM"}, {4, u"MAC"}, {5, u"Unspecified"}}},
        {80, {{0, u"8 bit"}, {1, u"9 bit"}, {2, u"10 bit"}, {3, u"11 bit"}}},
    };
    return t;
}
// Listed dereferences this result without a test, so an id may be passed there only if BrowseTable
// has a row for it; 73 and 75 to 80 do.
const Choices *ChoicesOf(DISPID id) { return yxctl::ChoicesIn(BrowseTable(), id); }
// A linear search through the few values of one row. For id 75 the value 8 is found, while 5 falls
// in the gap between 4 and 8 and gives false.
bool Listed(DISPID id, LONG v) {
    for (const Choice &c : ChoicesOf(id)->list)
        if (c.value == v) return true;
    return false;
}

// Accepts exactly one set bit from 1 to 2048, which matches the values of row 37. v & (v - 1)
// clears the lowest set bit: 64 & 63 is 0 and passes, 6 & 5 is 4 and fails. Zero would pass the
// mask test as well, hence the separate v > 0.
bool AudioFormat(SHORT v) { return v > 0 && v <= 2048 && (v & (v - 1)) == 0; }

// The library's event procedure type gives nothing back.
void EventProc(void *media, int event, void *user) { MMEventCallback(media, event, user); }

// Declared ahead of the class so that the global pointer below can name it.
class VideoCtrl;
// The control that reports save and conversion progress.
VideoCtrl *g_progressTarget = nullptr;

// ---- the control -------------------------------------------------------------------

class VideoCtrl final : public YxComControl, public YxComDispatchImpl<IYorlVid> {
public:
    static constexpr bool kAggregatable = false;
    // Prepares the media handle before anything can ask Loaded(), then lays this control's own
    // compression defaults over the library's.
    explicit VideoCtrl(IUnknown *outer) : YxComControl(outer, kInfo), m_errors(kControlClass, VARIANT_TRUE) {
        Y_MMInit(&m_media);
        // Has to come before the assignments, which replace only some fields; the ones not named
        // below, such as nQuality, keep what this call puts there.
        Y_MMGetDefaultCompressionOpts(&m_opts);
        m_opts.nAudioFormat = 1;
        m_opts.nConstrained = 1;
        m_opts.nFieldPictures = 0;
        // Most of these numbers are entries of BrowseTable: frame rate -1 is Default, aspect 8 is
        // CCIR601 625 Line, profile 4 and level 8 are both Main, chroma 1 is 4:2:0, video format 1
        // is PAL and DC precision 0 is 8 bit. The group length and the bit rate have no row there.
        m_opts.nMpegFrameRate = -1;
        m_opts.nFramesGOP = 12;
        m_opts.nAspectRatio = 8;
        m_opts.nProfile = 4;
        m_opts.nLevel = 8;
        m_opts.nChromaFormat = 1;
        m_opts.nVideoFormat = 1;
        m_opts.nIntraDcPrecision = 0;
        m_opts.nBitRate = 1152000;
        // Room for 256 RGBQUAD entries of 4 bytes, zeroed and therefore black. The block stays
        // locked until the destructor, so m_palette remains valid for the control's whole life; if
        // the allocation fails it is null, which the palette accessors and MMAddStream test for.
        m_paletteMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1024);
        m_palette = m_paletteMem ? static_cast<RGBQUAD *>(GlobalLock(m_paletteMem)) : nullptr;
    }
    YX_COM_IUNKNOWN

    // The library's events and enumerations, on the control's thread.
    void OnMediaEvent(int event) {
        // The table below is indexed by the distance from YX_MM_EVENT_PLAY, so it relies on the
        // four event numbers being consecutive in the order play, stop, pause, resume. Events
        // outside that range raise nothing.
        if (event >= YX_MM_EVENT_PLAY && event <= YX_MM_EVENT_RESUME) {
            static const SHORT kModes[] = {MODE_PLAY, MODE_STOP, MODE_PAUSE, MODE_RESUME};
            _DIYorlVidFire::MMModeChange(Events(), kModes[event - YX_MM_EVENT_PLAY]);
        }
    }
    // The string belongs to this method: the event only borrows it, and it is freed once the
    // handlers have returned. A null name is passed on as a null BSTR, which SysFreeString
    // accepts.
    void OnCompressor(const char *name) {
        BSTR text = name ? Wide(name) : nullptr;
        _DIYorlVidFire::MMCompressor(Events(), text);
        SysFreeString(text);
    }
    // The event is fired before m_progress is read. A handler that sets EnableProgressEvent to 0
    // therefore changes the answer of this very call from 1 to -100, and that answer goes back to
    // the library through StatusCallback.
    int OnProgress(int percent) {
        _DIYorlVidFire::ProgressStatus(Events(), SHORT(percent));
        return m_progress ? 1 : -100;
    }

    // ---- stock and scale ----
    // The edge is drawn by the paint handler around the library's window,
    // not left to a window style.
    HRESULT get_Appearance(SHORT *p) override { return m_look.GetAppearance(p); }
    HRESULT put_Appearance(SHORT v) override { return m_look.PutAppearance(*this, m_errors, v); }
    HRESULT get_MousePointer(LONG *p) override { return m_look.GetPointer(p); }
    HRESULT put_MousePointer(LONG v) override { return m_look.PutPointer(*this, m_errors, v); }
    HRESULT putref_MouseIcon(IDispatch *pic) override { return m_look.PutIcon(*this, pic); }
    HRESULT put_MouseIcon(IDispatch *pic) override { return m_look.PutIcon(*this, pic); }
    HRESULT get_MouseIcon(IDispatch **p) override { return m_look.GetIcon(p); }
    HRESULT get_ScaleMode(SHORT *p) override { return Out(p, m_scale.Mode()); }
    HRESULT put_ScaleMode(SHORT v) override {
        // The mode is given the present control size along with the new value. Any result but 1
        // becomes -13, and then nothing is marked or notified.
        if (m_scale.PutMode(v, ControlSize()) != 1) return m_errors.Return(-13);
        Changed(1);
        return S_OK;
    }
    HRESULT get_ScaleLeft(FLOAT *p) override { return Out(p, m_scale.Left()); }
    HRESULT put_ScaleLeft(FLOAT v) override { return PutUser(yxctl::ControlScale::kLeft, v, 2); }
    HRESULT get_ScaleTop(FLOAT *p) override { return Out(p, m_scale.Top()); }
    HRESULT put_ScaleTop(FLOAT v) override { return PutUser(yxctl::ControlScale::kTop, v, 3); }
    HRESULT get_ScaleWidth(FLOAT *p) override { return Out(p, m_scale.Width()); }
    HRESULT put_ScaleWidth(FLOAT v) override { return PutUser(yxctl::ControlScale::kWidth, v, 4); }
    HRESULT get_ScaleHeight(FLOAT *p) override { return Out(p, m_scale.Height()); }
    HRESULT put_ScaleHeight(FLOAT v) override { return PutUser(yxctl::ControlScale::kHeight, v, 5); }
    HRESULT get_EnableMethodErrors(LONG *p) override { return Out(p, LONG(m_errors.Enabled())); }
    HRESULT put_EnableMethodErrors(LONG v) override {
        // Any nonzero value counts as on, so 5 and -1 have the same effect.
        m_errors.SetEnabled(v ? VARIANT_TRUE : VARIANT_FALSE);
        Changed(6);
        return S_OK;
    }

    // ---- media properties ----
    HRESULT get_VideoWidth(SHORT *p) override { return Out(p, m_width); }
    HRESULT get_VideoHeight(SHORT *p) override { return Out(p, m_height); }
    // Answers with the last rate the library accepted through this control, or 1.0 before that;
    // the library itself is not asked.
    HRESULT get_MMPlayRate(FLOAT *p) override { return Out(p, m_rate); }
    HRESULT put_MMPlayRate(FLOAT v) override {
        // In design mode nothing is done. S_FALSE is still a success code, so a container that
        // sets properties there sees no failure.
        if (!AmbientUserMode()) return S_FALSE;
        if (int s = Y_MMSetRate(&m_media, double(v)); s != 1) return Forced(s);
        m_rate = v;
        Changed(8);
        return S_OK;
    }
    HRESULT get_ControlMode(SHORT *p) override { return Out(p, m_mode); }
    HRESULT put_ControlMode(SHORT v) override {
        if (v != MODE_PLAYBACK && v != MODE_EDIT) return Forced(-13);
        // The mode is handed to Y_MMLoad when media is opened, so media that is already open
        // cannot follow the change and is released. It has to be loaded or created again, even if
        // the value written equals the old one.
        if (Loaded()) Y_MMFree(&m_media);
        m_mode = v;
        Changed(9);
        return S_OK;
    }
    HRESULT get_MMClipStart(LONG *p) override { return Out(p, m_clipStart); }
    HRESULT put_MMClipStart(LONG v) override {
        if (!AmbientUserMode()) return S_OK;
        // The library takes both marks together, so the new start is sent with the end already
        // held. put_MMClipEnd does the reverse.
        return Clip(v, m_clipEnd, m_clipStart, v, 11);
    }
    HRESULT get_MMClipEnd(LONG *p) override { return Out(p, m_clipEnd); }
    HRESULT put_MMClipEnd(LONG v) override {
        if (!AmbientUserMode()) return S_FALSE;
        return Clip(m_clipStart, v, m_clipEnd, v, 12);
    }
    // The answer is 0 with S_OK in design mode, with nothing loaded, or when the library cannot
    // tell; only a null pointer is an error. OnDraw builds on this when it reads the position and
    // writes it back.
    HRESULT get_MMCurrentPos(LONG *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        int32_t pos = 0;
        if (AmbientUserMode() && Loaded() && Y_MMGetCurrentPos(&m_media, &pos) == 1) *p = pos;
        return S_OK;
    }
    HRESULT put_MMCurrentPos(LONG v) override {
        if (!AmbientUserMode()) return S_FALSE;
        // Setting a position with nothing loaded is silently accepted and leaves no trace: the
        // value is not kept for the next load.
        if (!Loaded()) return S_OK;
        if (int s = Y_MMSetCurrentPos(&m_media, v); s != 1) return Forced(s);
        Changed(13);
        return S_OK;
    }
    HRESULT get_MMTotalFrames(LONG *p) override { return Out(p, m_total); }
    HRESULT get_MMFrameRate(SHORT *p) override { return Out(p, m_frameRate); }
    HRESULT get_MMVolume(SHORT *p) override { return Out(p, m_volume); }
    HRESULT put_MMVolume(SHORT v) override { return Level(Y_MMSetVolume, m_volume, v, 16); }
    HRESULT get_MMBalance(SHORT *p) override { return Out(p, m_balance); }
    HRESULT put_MMBalance(SHORT v) override { return Level(Y_MMSetBalance, m_balance, v, 17); }
    HRESULT get_MMActiveVideo(SHORT *p) override { return Out(p, m_activeVideo); }
    HRESULT put_MMActiveVideo(SHORT v) override { return Active(v, STREAM_VIDEO); }
    HRESULT get_MMActiveAudio(SHORT *p) override { return Out(p, m_activeAudio); }
    HRESULT put_MMActiveAudio(SHORT v) override { return Active(v, STREAM_AUDIO); }
    HRESULT get_MMEditFlag(SHORT *p) override { return Out(p, m_editFlag); }
    HRESULT put_MMEditFlag(SHORT v) override {
        // A range test is enough because the edit flags are the consecutive values 0 to 2, as
        // listed in row 20 of BrowseTable. Parts later turns the flag into the mask the frame
        // calls take.
        if (v < EDIT_BOTH || v > EDIT_AUDIO) return Forced(-13);
        m_editFlag = v;
        Changed(20);
        return S_OK;
    }
    HRESULT get_MMSrcLeft(FLOAT *p) override { return RectGet(m_src, 0, p); }
    // The second argument is the component's index in Rect4: 0 left, 1 top, 2 width, 3 height. The
    // source rectangle uses DISPIDs 21 to 24 in that order and the destination 25 to 28, and
    // SetRect relies on this numbering.
    HRESULT put_MMSrcLeft(FLOAT v) override { return RectPut(m_src, 0, v, Y_MMSetSrcRect, 21); }
    HRESULT get_MMSrcTop(FLOAT *p) override { return RectGet(m_src, 1, p); }
    HRESULT put_MMSrcTop(FLOAT v) override { return RectPut(m_src, 1, v, Y_MMSetSrcRect, 22); }
    HRESULT get_MMSrcWidth(FLOAT *p) override { return RectGet(m_src, 2, p); }
    HRESULT put_MMSrcWidth(FLOAT v) override { return RectPut(m_src, 2, v, Y_MMSetSrcRect, 23); }
    HRESULT get_MMSrcHeight(FLOAT *p) override { return RectGet(m_src, 3, p); }
    HRESULT put_MMSrcHeight(FLOAT v) override { return RectPut(m_src, 3, v, Y_MMSetSrcRect, 24); }
    HRESULT get_MMDstLeft(FLOAT *p) override { return RectGet(m_dst, 0, p); }
    HRESULT put_MMDstLeft(FLOAT v) override { return RectPut(m_dst, 0, v, Y_MMSetDstRect, 25); }
    HRESULT get_MMDstTop(FLOAT *p) override { return RectGet(m_dst, 1, p); }
    HRESULT put_MMDstTop(FLOAT v) override { return RectPut(m_dst, 1, v, Y_MMSetDstRect, 26); }
    HRESULT get_MMDstWidth(FLOAT *p) override { return RectGet(m_dst, 2, p); }
    HRESULT put_MMDstWidth(FLOAT v) override { return RectPut(m_dst, 2, v, Y_MMSetDstRect, 27); }
    HRESULT get_MMDstHeight(FLOAT *p) override { return RectGet(m_dst, 3, p); }
    HRESULT put_MMDstHeight(FLOAT v) override { return RectPut(m_dst, 3, v, Y_MMSetDstRect, 28); }
    HRESULT get_MMStreamWidth(SHORT *p) override { return Out(p, m_stream[0]); }
    // The five stream values are only stored here, without a check; MMAddStream reads them when it
    // builds the bitmap header for a new video stream, so they must be set before that call.
    HRESULT put_MMStreamWidth(SHORT v) override { return Plain(m_stream[0], v, 29); }
    HRESULT get_MMStreamHeight(SHORT *p) override { return Out(p, m_stream[1]); }
    HRESULT put_MMStreamHeight(SHORT v) override { return Plain(m_stream[1], v, 30); }
    HRESULT get_MMStreamBitsPerPixel(SHORT *p) override { return Out(p, m_stream[2]); }
    HRESULT put_MMStreamBitsPerPixel(SHORT v) override { return Plain(m_stream[2], v, 31); }
    HRESULT get_MMStreamClrsUsed(SHORT *p) override { return Out(p, m_stream[3]); }
    HRESULT put_MMStreamClrsUsed(SHORT v) override { return Plain(m_stream[3], v, 32); }
    HRESULT get_MMStreamClrsImportant(SHORT *p) override { return Out(p, m_stream[4]); }
    HRESULT put_MMStreamClrsImportant(SHORT v) override { return Plain(m_stream[4], v, 33); }
    HRESULT get_MMCompressionQuality(SHORT *p) override { return Out(p, SHORT(m_opts.nQuality)); }
    HRESULT put_MMCompressionQuality(SHORT v) override {
        // The new quality is tried on a copy, so a value the library refuses never reaches the
        // options used for saving.
        tagCOMPRESSIONOPTS copy = m_opts;
        copy.nQuality = v;
        if (int s = Y_MMCheckCompressionOpts(nullptr, &copy); s != 1) return Forced(s);
        m_opts.nQuality = v;
        Changed(34);
        return S_OK;
    }
    HRESULT get_MMIsPlaying(LONG *p) override {
        // The tests run from left to right, so the library is asked only in run mode and with
        // media loaded. True is reported as -1, the Automation form of a true value.
        return Out(p, LONG(AmbientUserMode() && Loaded() && Y_MMIsPlaying(&m_media) ? -1 : 0));
    }
    HRESULT get_AutoResizeControl(LONG *p) override { return Out(p, m_autoResize); }
    HRESULT put_AutoResizeControl(LONG v) override { return Plain(m_autoResize, v, 36); }
    HRESULT get_MMAudioFormat(SHORT *p) override { return Out(p, SHORT(m_opts.nAudioFormat)); }
    HRESULT put_MMAudioFormat(SHORT v) override {
        // Two checks in turn: the value must be a single listed format bit, and then the library
        // must accept it together with the other options, again on a copy.
        if (!AudioFormat(v)) return Forced(-13);
        tagCOMPRESSIONOPTS copy = m_opts;
        copy.nAudioFormat = v;
        if (int s = Y_MMCheckCompressionOpts(nullptr, &copy); s != 1) return Forced(s);
        m_opts.nAudioFormat = v; // neither marked nor notified
        return S_OK;
    }
    HRESULT get_EnableProgressEvent(LONG *p) override { return Out(p, m_progress); }
    HRESULT put_EnableProgressEvent(LONG v) override { return Plain(m_progress, v, 38); }
    HRESULT get_MMNumStreams(SHORT *p) override { return Out(p, m_streams); }
    HRESULT get_MMStreamPalette(SHORT i, OLE_COLOR *p) override {
        // The index must lie in 0 to 255, the size of the block allocated by the constructor; a
        // missing block is reported in the same way as a bad index.
        if (i < 0 || i > 255 || !m_palette) return m_errors.Return(-13);
        // RGBQUAD stores blue first while a COLORREF has red in its low byte, so the channels are
        // copied by name rather than as one number. Pure red reads back as 0x0000FF.
        return Out(p, OLE_COLOR(RGB(m_palette[i].rgbRed, m_palette[i].rgbGreen, m_palette[i].rgbBlue)));
    }
    HRESULT put_MMStreamPalette(SHORT i, OLE_COLOR v) override {
        if (i < 0 || i > 255 || !m_palette) return m_errors.Return(-13);
        // The colour is converted to a COLORREF before it is split into channels. What is kept is
        // therefore plain red, green and blue, and a later read returns that, which need not be
        // the number that was passed in.
        const COLORREF c = yxctl::Translate(v);
        m_palette[i].rgbRed = GetRValue(c);
        m_palette[i].rgbGreen = GetGValue(c);
        m_palette[i].rgbBlue = GetBValue(c);
        SetModified();
        return S_OK;
    }
    HRESULT get_MMIsClipboardReady(SHORT *p) override { return Out(p, SHORT(Y_MMIsClipboardReady())); }
    HRESULT get_MMTimeFormat(SHORT *p) override {
        int n = 0;
        // While media is loaded the library's own setting wins over the stored one. It is reduced
        // to two values: 1 stays 1, and any other number is reported as 0.
        if (Loaded() && Y_MMGetTimeFormat(&m_media, &n) == 1) return Out(p, SHORT(n == 1 ? 1 : 0));
        return Out(p, m_timeFormat);
    }
    HRESULT put_MMTimeFormat(SHORT v) override {
        if (!AmbientUserMode()) return S_FALSE;
        // Media without video has no frames to count, so with a width of 0 only milliseconds are
        // accepted. The same holds before anything is loaded, as m_width is 0 then too: asking for
        // frames at that point returns -13.
        if ((v != TIME_FRAME && v != TIME_MILLISEC) || (m_width == 0 && v != TIME_MILLISEC)) return m_errors.Return(-13);
        if (Loaded())
            if (int s = Y_MMSetTimeFormat(&m_media, v); s != 1) return Forced(s);
        m_timeFormat = v;
        Changed(67);
        return S_OK;
    }

    // ---- MPEG options ----
    HRESULT get_MPEGConstrained(VARIANT_BOOL *p) override { return Out(p, VARIANT_BOOL(m_opts.nConstrained ? -1 : 0)); }
    // A VARIANT_BOOL true is -1, but the option field holds 1 or 0, so the value is converted on
    // the way in and turned back by the getter. There is nothing to validate, hence the fixed
    // true.
    HRESULT put_MPEGConstrained(VARIANT_BOOL v) override { return Mpeg(m_opts.nConstrained, v ? 1 : 0, true, 71); }
    HRESULT get_MPEGFieldPic(VARIANT_BOOL *p) override { return Out(p, VARIANT_BOOL(m_opts.nFieldPictures ? -1 : 0)); }
    HRESULT put_MPEGFieldPic(VARIANT_BOOL v) override { return Mpeg(m_opts.nFieldPictures, v ? 1 : 0, true, 72); }
    HRESULT get_MPEGFrameRate(SHORT *p) override { return Out(p, SHORT(m_opts.nMpegFrameRate)); }
    // Listed is evaluated before Mpeg runs, and its result decides whether the value is stored.
    // Here -1 and 1 to 5 pass, while 0 is refused with -13.
    HRESULT put_MPEGFrameRate(SHORT v) override { return Mpeg(m_opts.nMpegFrameRate, v, Listed(73, v), 73); }
    HRESULT get_MPEGFramesGOP(SHORT *p) override { return Out(p, SHORT(m_opts.nFramesGOP)); }
    HRESULT put_MPEGFramesGOP(SHORT v) override {
        m_opts.nFramesGOP = v; // unchecked and not notified
        return S_OK;
    }
    HRESULT get_MPEGAspectRatio(SHORT *p) override { return Out(p, SHORT(m_opts.nAspectRatio)); }
    HRESULT put_MPEGAspectRatio(SHORT v) override { return Mpeg(m_opts.nAspectRatio, v, Listed(75, v), 75); }
    HRESULT get_MPEGProfileID(SHORT *p) override { return Out(p, SHORT(m_opts.nProfile)); }
    HRESULT put_MPEGProfileID(SHORT v) override { return Mpeg(m_opts.nProfile, v, Listed(76, v), 76); }
    HRESULT get_MPEGLevelID(SHORT *p) override { return Out(p, SHORT(m_opts.nLevel)); }
    HRESULT put_MPEGLevelID(SHORT v) override { return Mpeg(m_opts.nLevel, v, Listed(77, v), 77); }
    HRESULT get_MPEGChromaFormat(SHORT *p) override { return Out(p, SHORT(m_opts.nChromaFormat)); }
    HRESULT put_MPEGChromaFormat(SHORT v) override { return Mpeg(m_opts.nChromaFormat, v, Listed(78, v), 78); }
    HRESULT get_MPEGVideoFormat(SHORT *p) override { return Out(p, SHORT(m_opts.nVideoFormat)); }
    HRESULT put_MPEGVideoFormat(SHORT v) override { return Mpeg(m_opts.nVideoFormat, v, Listed(79, v), 79); }
    HRESULT get_MPEGIntraDcPrec(SHORT *p) override { return Out(p, SHORT(m_opts.nIntraDcPrecision)); }
    HRESULT put_MPEGIntraDcPrec(SHORT v) override { return Mpeg(m_opts.nIntraDcPrecision, v, Listed(80, v), 80); }
    HRESULT get_MPEGBitRate(LONG *p) override { return Out(p, LONG(m_opts.nBitRate)); }
    HRESULT put_MPEGBitRate(LONG v) override { return Mpeg(m_opts.nBitRate, v, true, 81); }
    HRESULT get_MPEGUserInfo(BSTR *p) override {
        // The BSTR returned is a new one that belongs to the caller, as COM requires of an out
        // string. A null result is taken to mean that the allocation failed.
        if (!p) return E_POINTER;
        *p = Wide(m_opts.szUserInfo, sizeof m_opts.szUserInfo);
        return *p ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put_MPEGUserInfo(BSTR v) override {
        // Cut to one byte less than the field, counted after the conversion to ANSI, so that a
        // terminating zero is left.
        const std::string text = Ansi(v).substr(0, sizeof m_opts.szUserInfo - 1);
        // Cleared first so that nothing of a longer earlier text survives: after "abcdef", storing
        // "abc" leaves only zeros behind the c.
        std::memset(m_opts.szUserInfo, 0, sizeof m_opts.szUserInfo);
        std::memcpy(m_opts.szUserInfo, text.data(), text.size());
        PropertyChanged(82);
        return S_OK;
    }
    HRESULT get_RefBitmapList(VARIANT_BOOL *p) override { return Out(p, m_refList); }
    // Any nonzero value becomes VARIANT_TRUE. The flag selects which of two library calls
    // MMConvertBitmapList makes.
    HRESULT put_RefBitmapList(VARIANT_BOOL v) override {
        return Plain(m_refList, VARIANT_BOOL(v ? VARIANT_TRUE : VARIANT_FALSE), 83);
    }
    HRESULT get_Bitmap(LONG *p) override {
        // A design-time read is stopped here with an error, before the held frame is looked at.
        if (HRESULT hr = yxctl::RunTimeOnly(*this, kControlClass, Member::Get); FAILED(hr)) return hr;
        return Out(p, m_frame.Get());
    }
    HRESULT put_Bitmap(LONG v) override {
        // The only value that can be assigned is 0, which drops the frame held from MMGetBitmap.
        // Another number gives -13, and 0 with no frame held gives -1.
        if (v != 0) return m_errors.Return(-13);
        if (!m_frame.HasImage()) return m_errors.Return(-1);
        m_frame.Clear();
        Changed(89);
        return S_OK;
    }

    // ---- methods ----
    HRESULT MMLoad(BSTR file, SHORT *pRet) override {
        // An empty name skips the loading part: what is open stays open, and only the notification
        // window and the event callback are set again.
        const std::string name = Ansi(file);
        if (!name.empty()) {
            Close();
            // The previous media has been closed by now, so after a failed load the control does
            // not return to it. The early return also skips the window and callback set-up.
            if (int s = Y_MMLoad(name.c_str(), &m_media, m_mode); s != 1) return Status(s, pRet);
            // The size must be read before SetUpWindow, which uses m_width and m_height both to
            // resize the control and to place the library's window.
            TakeSize();
            SetUpWindow(false);
        }
        // In playback mode the control's window handle is written straight into the media handle
        // at its notify offset. memcpy is used because the handle is a plain byte array, where a
        // typed store would depend on alignment.
        if (m_mode == MODE_PLAYBACK) {
            HWND own = Window();
            std::memcpy(m_media.bytes + YX_MMH_NOTIFYWIN, &own, sizeof own);
        }
        // The user pointer has to be the VideoCtrl pointer itself: MMEventCallback casts the void
        // pointer straight back to that type, and with several base classes a base pointer could
        // have a different address.
        return Status(Y_MMSetHandleEventCallback(&m_media, &EventProc, this), pRet);
    }
    HRESULT MMClose(SHORT *pRet) override {
        // With nothing loaded the method returns S_OK at once and leaves *pRet as it was; the
        // other methods that return S_OK for this case do the same.
        if (!Loaded()) return S_OK;
        Y_MMSetMessageWin(&m_media, nullptr);
        const int s = Y_MMFree(&m_media);
        // The cached values are reset only if the library really released the media. Close, which
        // prepares for new media, clears them whatever the result.
        if (s == 1) m_total = m_width = m_height = 0;
        return Status(s, pRet);
    }
    HRESULT MMPause(SHORT *pRet) override { return Playback(Y_MMPause, pRet); }
    HRESULT MMStop(SHORT *pRet) override { return Playback(Y_MMStop, pRet); }
    HRESULT MMResume(SHORT *pRet) override { return Playback(Y_MMResume, pRet); }
    HRESULT MMPlay(SHORT *pRet) override {
        if (!Loaded()) return S_OK;
        return Status(Y_MMPlay(&m_media, ""), pRet);
    }
    HRESULT MMGetStreamType(SHORT stream, SHORT *type, SHORT *pRet) override {
        // -257 is the status used throughout this class when a method needs edit mode and the
        // control is in another one.
        if (m_mode != MODE_EDIT) return Status(-257, pRet);
        unsigned t = 0;
        const int s = Y_MMGetStreamType(&m_media, stream, &t);
        // The caller's type is written only on success, and it may be a null pointer; the status
        // is reported either way.
        if (s == 1 && type) *type = SHORT(t);
        return Status(s, pRet);
    }
    // The names do not come back through the parameter. The library passes them to MMCompCallback,
    // which raises the MMCompressor event on the control given as user data.
    HRESULT MMEnumVideoCompressors(SHORT *) override {
        Y_MMEnumVideoCompressors(nullptr, &MMCompCallback, this);
        return S_OK;
    }
    HRESULT MMReplaceFrame(LONG frame, BSTR file, SHORT *pRet) override { return FromFile(frame, file, false, pRet); }
    HRESULT MMReplaceFrameFromBitmap(LONG frame, LONG bitmap, SHORT *pRet) override {
        return FromBitmap(frame, bitmap, false, pRet);
    }
    HRESULT MMInsertFrame(LONG frame, BSTR file, SHORT *pRet) override { return FromFile(frame, file, true, pRet); }
    HRESULT MMInsertFrameFromBitmap(LONG frame, LONG bitmap, SHORT *pRet) override {
        return FromBitmap(frame, bitmap, true, pRet);
    }
    HRESULT MMDeleteFrames(LONG frame, LONG count, SHORT *pRet) override {
        if (m_mode != MODE_EDIT) return Status(-257, pRet);
        if (!Loaded()) return S_OK;
        // Deleting changes the length, so the status goes through Lengthened, which rereads the
        // total before reporting. Parts tells the library whether video, audio or both are
        // affected.
        return Lengthened(Y_MMDeleteFrames(&m_media, frame, count, Parts()), pRet);
    }
    HRESULT MMCopyFramesToClipboard(LONG frame, LONG count, SHORT *pRet) override {
        if (!Loaded()) return S_OK;
        // Copying works outside edit mode too, but then the count is replaced by 1: asking for 10
        // frames in playback mode copies one.
        return Status(Y_MMCopyFrames(&m_media, frame, m_mode == MODE_EDIT ? count : 1, Parts()), pRet);
    }
    HRESULT MMPasteFrames(LONG frame, LONG count, SHORT *pRet) override {
        if (m_mode != MODE_EDIT) return Status(-257, pRet);
        if (!Loaded()) return S_OK;
        return Lengthened(Y_MMPasteFrames(&m_media, frame, count, Parts()), pRet);
    }
    // The library expects a different format block for each stream type: a bitmap header for
    // video, otherwise a pointer to the audio format number. Both are locals of this method, so
    // the block pointer is good only for the call below.
    HRESULT MMAddStream(SHORT type, BSTR video, SHORT fps, SHORT *pRet) override {
        if (m_mode != MODE_EDIT) return Status(-257, pRet);
        if (!Loaded()) return S_OK;
        // Laid out like a BITMAPINFO with one colour entry. The empty braces zero it, so header
        // fields that are not set below, such as the resolution, are 0.
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD entry;
        } format{};
        int32_t audio = m_opts.nAudioFormat;
        void *block = &audio;
        if (type == STREAM_VIDEO) {
            BITMAPINFOHEADER &h = format.header;
            h.biSize = sizeof h;
            h.biWidth = m_stream[0];
            h.biHeight = m_stream[1];
            h.biPlanes = 1;
            h.biBitCount = WORD(m_stream[2]);
            h.biCompression = BI_RGB;
            // Width times height times bits, divided by 8: 320 x 240 x 24 / 8 gives 230400. The
            // product is formed in 64 bits, because three SHORT values can exceed 32 bits before
            // the division, as 10000 x 10000 x 32 does.
            h.biSizeImage = DWORD(int64_t(m_stream[0]) * m_stream[1] * m_stream[2] / 8);
            h.biClrUsed = DWORD(m_stream[3]);
            h.biClrImportant = DWORD(m_stream[4]);
            if (m_palette) format.entry = m_palette[0];
            block = &format;
        }
        const std::string name = Ansi(video);
        // A null BSTR is passed as a null pointer rather than as an empty string, so the library
        // can tell the two apart; the other methods with string arguments keep the same
        // distinction. The ANSI copy is a named local because its buffer must live through the
        // call.
        const int s = Y_MMAddStream(&m_media, unsigned(type), block, video ? name.c_str() : nullptr, fps, &m_opts);
        if (s == 1) {
            TakeSize();
            Changed(7);
            PropertyChanged(10);
        }
        return Status(s, pRet);
    }
    HRESULT MMStartRecord(BSTR file, SHORT device, SHORT *pRet) override {
        const std::string name = Ansi(file);
        // Recording uses the format held in m_opts, so MMAudioFormat has to be set before this
        // call to have an effect on it.
        return Status(Y_MMStartRecord(file ? name.c_str() : nullptr, &m_media, device, m_opts.nAudioFormat), pRet);
    }
    HRESULT MMStopRecord(SHORT *pRet) override { return Status(Y_MMStopRecord(), pRet); }
    HRESULT MMSaveFile(BSTR file, SHORT type, BSTR video, BSTR audio, BSTR format, SHORT *pRet) override {
        if (!Loaded()) return S_OK;
        // The two MPEG types can be written only from edit mode; for the other types the mode does
        // not matter here.
        if ((type == FILE_MPEG1 || type == FILE_MPEG2) && m_mode != MODE_EDIT) return Status(-257, pRet);
        // The video, audio and format strings are passed on only for AVI and WAV files. For other
        // types the library gets null pointers, whatever the caller supplied.
        const bool named = type == FILE_AVI || type == FILE_WAV;
        const std::string name = Ansi(file), v = Ansi(video), a = Ansi(audio), f = Ansi(format);
        // Returns a pointer into one of the strings above, which therefore have to be named locals
        // that outlive the save call. The reference parameter matters as well: a copy would be
        // destroyed before its text was used.
        auto text = [named](BSTR b, const std::string &s) { return named && b ? s.c_str() : nullptr; };
        // Routes progress reports to this control until the method returns, so the previous
        // callback comes back on success and on failure alike.
        Progress hand(this);
        return Status(Y_MMSaveFile(file ? name.c_str() : nullptr, &m_media, type, text(video, v), text(audio, a),
                                   text(format, f), &m_opts),
                      pRet);
    }
    HRESULT MMConvertBitmapList(LONG list, BSTR video, SHORT fps, SHORT *pRet) override {
        if (m_mode != MODE_EDIT) return Status(-257, pRet);
        // The old media is released and the handle initialised afresh before the conversion fills
        // it, so after a failure the earlier media is gone.
        Close();
        Y_MMInit(&m_media);
        const std::string name = Ansi(video);
        // A LONG has 32 bits while a handle is as wide as a pointer, so the value is first widened
        // through intptr_t; a direct cast would mix sizes in a 64-bit build.
        const HBITMAPLIST handle = reinterpret_cast<HBITMAPLIST>(static_cast<intptr_t>(list));
        int s;
        {
            // The inner block ends the progress hand-over right after the conversion, so the
            // earlier status callback is back before the window is resized and notifications go
            // out.
            Progress hand(this);
            // The two library functions take the same arguments, so RefBitmapList only chooses
            // which one is called.
            s = (m_refList ? Y_MMTakeBitmapList : Y_MMConvertFromBitmapList)(&m_media, nullptr, fps, 0, handle,
                                                                             video ? name.c_str() : nullptr, &m_opts);
        }
        if (s == 1) {
            TakeSize();
            SetUpWindow(false);
        }
        return Status(s, pRet);
    }
    HRESULT MMSetSrcRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) override {
        return SetRect(l, t, w, h, Y_MMSetSrcRect, m_src, 21, pRet);
    }
    HRESULT MMSetDstRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) override {
        return SetRect(l, t, w, h, Y_MMSetDstRect, m_dst, 25, pRet);
    }
    HRESULT MMSaveFrame(BSTR file, SHORT format, SHORT bits, SHORT quality, LONG multipage, SHORT *pRet) override {
        if (!Loaded()) return S_OK;
        int32_t pos = 0;
        // The frame at the current position is the one saved. If the position cannot be read, pos
        // stays 0 and the frame at 0 is taken.
        Y_MMGetCurrentPos(&m_media, &pos);
        struct_YORL_Bitmap bmp{};
        int s = Y_MMGetBitmap(&m_media, &bmp, pos);
        if (s == 1) {
            // The conditional binds looser than ||, so the base value is 2 when bits is above 4 or
            // equals the frame's own depth, and 1 otherwise; multipage adds 4. For an 8-bit frame,
            // bits 1 gives 1, bits 24 gives 2, and bits 24 with multipage gives 6.
            const int flags = (bits > 4 || bits == int(bmp.nBitsPerPixel) ? 2 : 1) | (multipage ? 4 : 0);
            const std::string name = Ansi(file);
            s = Y_SaveFile(file ? name.c_str() : nullptr, &bmp, format, bits, quality, flags, nullptr, nullptr, nullptr);
        }
        // Reached whether or not the frame was fetched or saved. The record was zeroed at its
        // declaration, so it holds no stray pointers if the fetch failed early.
        Y_FreeBitmap(&bmp);
        return Status(s, pRet);
    }
    HRESULT MMCreate(SHORT *pRet) override {
        if (m_mode != MODE_EDIT) return Status(-257, pRet);
        Close();
        if (int s = Y_MMCreate(&m_media); s != 1) return Status(s, pRet);
        TakeSize();
        // Newly created media has no picture size to go by, so the window is sized from the
        // control instead.
        SetUpWindow(true);
        return Status(Y_MMSetHandleEventCallback(&m_media, &EventProc, this), pRet);
    }
    HRESULT MMDeleteStream(SHORT stream, SHORT *pRet) override {
        if (m_mode != MODE_EDIT) return Status(-257, pRet);
        if (!Loaded()) return S_OK;
        const int s = Y_MMDeleteStream(&m_media, stream);
        if (s == 1) {
            // Removing a stream can change or remove the picture, so the size is read again first.
            // Refresh then uses it to reset the rectangles, and a width of 0 skips the resize and
            // switches the time format to milliseconds.
            TakeSize();
            if (m_autoResize && m_width) Resize();
            Refresh();
        }
        return Status(s, pRet);
    }
    HRESULT MMConvertTime(LONG *target, SHORT targetFormat, LONG source, LONG format, SHORT *pRet) override {
        if (!Loaded()) return Status(0, pRet);
        // target is both input and output: its old value is handed to the library, and whatever
        // the library leaves there is written back, even if the status is not 1. A null target is
        // allowed.
        int32_t t = target ? *target : 0;
        const int s = Y_MMConvertTime(&m_media, &t, targetFormat, source, format);
        if (target) *target = t;
        return Status(s, pRet);
    }
    HRESULT IsOptionAvailable(BSTR compressor, SHORT type, SHORT option, LONG *pRet) override {
        const std::string name = Ansi(compressor);
        // Any status other than 1 reads as "not available" (0), so an error and an unsupported
        // option look the same to the caller.
        return Out(pRet, LONG(Y_MMIsOptionAvailable(compressor ? name.c_str() : nullptr, type, option) == 1 ? -1 : 0));
    }
    HRESULT MMDisplayDialog(LONG hwnd, BSTR compressor, SHORT type, SHORT dialog, SHORT *pRet) override {
        const std::string name = Ansi(compressor);
        // Window handles carry only 32 significant bits on 64-bit Windows, so a LONG can hold one;
        // the cast through intptr_t restores the pointer width.
        return Status(Y_MMDisplayDlg(reinterpret_cast<HWND>(static_cast<intptr_t>(hwnd)),
                                     compressor ? name.c_str() : nullptr, type, dialog),
                      pRet);
    }
    HRESULT MMEnumAudioCompressors(SHORT *) override {
        Y_MMEnumAudioCompressors(&m_media, &MMCompCallback, this);
        return S_OK;
    }
    HRESULT MMEnumAudioFormats(BSTR audio, SHORT *) override {
        const std::string name = Ansi(audio);
        Y_MMEnumAudioFormats(&m_media, audio ? name.c_str() : nullptr, &MMCompCallback, this);
        return S_OK;
    }
    HRESULT MMAddSoundFile(BSTR file, LONG src, LONG dst, LONG count, SHORT *pRet) override {
        const std::string name = Ansi(file);
        return Status(Y_MMAddSoundFile(file ? name.c_str() : nullptr, &m_media, src, dst, count), pRet);
    }
    HRESULT MMGetBitmap(LONG pos, SHORT *pRet) override {
        // With nothing loaded the status is 1 and the held frame is not touched.
        if (!Loaded()) return Status(1, pRet);
        if (!m_frame.Record()) return Status(-1, pRet);
        // The library fills the control's own record, which the Bitmap property then hands out;
        // the intended order is this call first, then a read of Bitmap.
        return Status(Y_MMGetBitmap(&m_media, m_frame.Record(), pos), pRet);
    }

    // ---- browsing ----
    bool OnGetDisplayString(DISPID id, std::u16string *out) override {
        // The three browsing methods read the table that the MPEG setters validate against, so for
        // those properties the values offered are the values accepted.
        return yxctl::ChoiceText(BrowseTable(), id, static_cast<IYorlVid *>(this), out);
    }
    bool OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *out) override {
        return yxctl::ChoiceStrings(BrowseTable(), id, out);
    }
    bool OnGetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) override {
        return yxctl::ChoiceValue(BrowseTable(), id, cookie, out);
    }

protected:
    ~VideoCtrl() override {
        Y_MMSetEventCallback(nullptr, nullptr);
        if (Loaded()) Y_MMFree(&m_media);
        // The global is a raw pointer that outlives a finished save, so it must not keep pointing
        // at a destroyed control. It is cleared only if it is this one, because another control
        // may have taken it over since.
        if (g_progressTarget == this) g_progressTarget = nullptr;
        if (m_paletteMem) {
            // Undoes the constructor's steps in reverse: the block was kept locked, so it is
            // unlocked before it is freed.
            GlobalUnlock(m_paletteMem);
            GlobalFree(m_paletteMem);
        }
    }
    void *QueryItf(const IID &iid) override {
        // Both ids get the same IYorlVid pointer, since the dispatch side of this class is
        // implemented there; the other interfaces are left to the base.
        if (iid == IID_IDispatch || iid == IID_IYorlVid) return static_cast<IYorlVid *>(this);
        return ControlQueryItf(iid);
    }
    void DoPropExchange(YxPropExchange &px) override {
        yxctl::ExchangeMap(static_cast<IYorlVid *>(this), kPropertyMap, px);
    }
    // With media and a window, drawing only positions the library's window inside the edge; the
    // picture is the library's work. Otherwise the area is filled black. The sunken edge is drawn
    // afterwards, so that the fill does not cover it.
    void OnDraw(HDC hdc, const RECT &bounds, const RECT &) override {
        const SIZE e = Edge();
        if (Loaded() && Window()) {
            // The edge is taken off once for the position and twice for the extent: with an edge
            // of 2 pixels, bounds of 160 x 120 give a window of 156 x 116 at offset 2, 2.
            Y_MMAdjustWin(&m_media, bounds.left + e.cx, bounds.top + e.cy, bounds.right - bounds.left - 2 * e.cx,
                          bounds.bottom - bounds.top - 2 * e.cy);
        } else {
            FillRect(hdc, &bounds, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        if (m_look.Appearance() == 1) {
            RECT r = bounds;
            DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
            // the library seeks to where it stands, so the frame shown is current
            LONG pos = 0;
            if (Loaded() && get_MMCurrentPos(&pos) == S_OK) put_MMCurrentPos(pos);
        }
    }
    // Mouse and keys go out as this control's own events, positions in
    // ScaleMode units.
    bool OnWindowMessage(UINT m, WPARAM w, LPARAM l, LRESULT *r) override {
        // The only message whose result is decided here. The others are reported as events and
        // return false, which leaves their normal processing in place.
        if (m == WM_SETCURSOR) return m_look.SetCursorMessage(*this, l, r);
        if (m == WM_SIZE) {
            // The scale is brought up to date before the event, so that a handler reading
            // ScaleWidth or ScaleHeight already gets values for the new size.
            m_scale.Rederive(ControlSize());
            _DIYorlVidFire::OnSize(Events());
        } else {
            yxctl::FireMouseAndKeys<_DIYorlVidFire>(Events(), m_scale, m, w, l);
        }
        return false;
    }
    // Repeats the step from WM_SIZE, so the scale also follows size changes that are announced by
    // the base class rather than by a window message.
    void OnSizeChanged() override { m_scale.Rederive(ControlSize()); }

private:
    // Marks the control as modified and tells the container which property changed. Some setters
    // do only one half on purpose: Mpeg and put_MPEGUserInfo just notify, and put_MMStreamPalette
    // just marks.
    void Changed(DISPID id) {
        SetModified();
        PropertyChanged(id);
    }
    template <class T> HRESULT Plain(T &slot, T v, DISPID id) {
        yxctl::PutProperty<T>(*this, slot, v, id);
        return S_OK;
    }
    // Shared by the four scale setters; which selects the edge or extent, and the DISPIDs 2 to 5
    // follow the order left, top, width, height.
    HRESULT PutUser(yxctl::ControlScale::Part which, FLOAT v, DISPID id) {
        m_scale.PutUser(which, v);
        Changed(id);
        return S_OK;
    }
    // For property setters, which have no status parameter to fill: null takes its place, and the
    // last argument is true, unlike in Status.
    HRESULT Forced(int status) { return m_errors.Return(status, nullptr, true); }
    HRESULT Status(int status, SHORT *pRet) { return m_errors.Return(status, pRet); }
    // The loaded state is bit 0 of the flags word inside the media handle. Reading it there each
    // time means the control keeps no flag of its own that could disagree with the library.
    bool Loaded() const {
        uint32_t flags;
        std::memcpy(&flags, m_media.bytes + YX_MMH_FLAGS, sizeof flags);
        return flags & 1;
    }
    // Reads a 32-bit value at a byte offset in the handle. The copy avoids reading the byte array
    // through an int pointer, which alignment and aliasing rules would not allow in general.
    int32_t Field(int offset) const {
        int32_t v;
        std::memcpy(&v, m_media.bytes + offset, sizeof v);
        return v;
    }
    // Turns the edit flag into a bit mask, 1 for video and 2 for audio: the flags 0, 1 and 2
    // become 3, 1 and 2.
    uint32_t Parts() const { return m_editFlag == EDIT_VIDEO ? 1 : m_editFlag == EDIT_AUDIO ? 2 : 3; }
    // The thickness taken up by the border. It is zero unless Appearance is 1, the same condition
    // under which OnDraw paints the edge; the two must agree or the library's window would cover
    // the border.
    SIZE Edge() const {
        if (m_look.Appearance() != 1) return {0, 0};
        return {GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE)};
    }
    // Copies the picture size out of the handle. It must run after a call that changes the media
    // and before Resize, SetUpWindow or Refresh, which work from the cached copies.
    void TakeSize() {
        m_width = SHORT(Field(YX_MMH_WIDTH));
        m_height = SHORT(Field(YX_MMH_HEIGHT));
    }
    // Used before new media takes over the handle. Nothing happens if none is loaded, so the
    // callers need not test for it.
    void Close() {
        if (!Loaded()) return;
        Y_MMFree(&m_media);
        m_total = m_width = m_height = 0;
    }
    // The top left corner stays put and the extent becomes the picture plus an edge on both sides:
    // a 320 x 240 video with a 2 pixel edge needs 324 x 244. If the container gives no rectangle,
    // the size is left alone.
    void Resize() {
        const SIZE e = Edge();
        RECT r{};
        if (!GetRectInContainer(&r)) return;
        r.right = r.left + m_width + 2 * e.cx;
        r.bottom = r.top + m_height + 2 * e.cy;
        SetRectInContainer(&r);
    }
    // The library's window inside the control's, then the refresh.
    void SetUpWindow(bool fromControl) {
        // The control is fitted to the picture first, when auto-resize is on and there is a
        // picture. With fromControl the direction is reversed and the library's window takes the
        // control's inner size.
        if (!fromControl && m_autoResize && m_width) Resize();
        const SIZE e = Edge();
        int cx = m_width, cy = m_height;
        if (fromControl) {
            const SIZE s = ControlSize();
            cx = s.cx - 2 * e.cx;
            cy = s.cy - 2 * e.cy;
        }
        // Without a window there is nothing to place the playback in, but the cached values are
        // still refreshed below.
        if (HWND own = Window()) {
            Y_MMSetPlayExt(&m_media, own, e.cx, e.cy, cx, cy, 0x40000000);
            Y_MMSetMessageWin(&m_media, own);
        }
        Refresh();
    }
    // Reloads what the control caches about the media after it was opened, created or lost a
    // stream. TakeSize has to come first, because the rectangles and the time format are derived
    // from m_width and m_height.
    void Refresh() {
        m_clipStart = 0;
        // The clip is reset to the whole media, from 0 to its length; marks set for earlier media
        // would not fit.
        m_clipEnd = m_total = Field(YX_MMH_LENGTH);
        m_frameRate = SHORT(Field(YX_MMH_FRAMERATE));
        m_streams = SHORT(Field(YX_MMH_STREAMS));
        int v = 0;
        // If the library has no volume to report, the cached one stays as it was; the balance is
        // treated alike.
        if (Y_MMGetVolume(&m_media, &v) == 1) m_volume = SHORT(v);
        if (Y_MMGetBalance(&m_media, &v) == 1) m_balance = SHORT(v);
        // Source and destination both start as the full picture, meaning no cropping and no
        // scaling.
        m_src = m_dst = {0, 0, m_width, m_height};
        if (!m_width) m_timeFormat = TIME_MILLISEC;
        Y_MMSetWinVisible(&m_media, m_visible);
        SetModified();
        // Sent after all fields are set, so a container that reads a property back during a
        // notification finds the values consistent with each other.
        for (DISPID id : {7, 10, 11, 12, 14, 16, 17, 21, 22, 23, 24, 25, 26, 27, 28, 18, 19, 15, 62}) PropertyChanged(id);
    }
    // Common path of pause, stop and resume, which differ only in the library function passed in.
    HRESULT Playback(int (*call)(void *), SHORT *pRet) {
        if (!Loaded()) return S_OK;
        return Status(call(&m_media), pRet);
    }
    // slot is a reference to whichever mark is being changed and v its new value; the other mark
    // goes along unchanged. The member is written only after the library accepts the pair, so a
    // refused mark leaves the old one readable.
    HRESULT Clip(LONG first, LONG end, LONG &slot, LONG v, DISPID id) {
        if (int s = Y_MMMarkClip(&m_media, first, end); s != 1) return Forced(s);
        slot = v;
        Changed(id);
        return S_OK;
    }
    // Used for volume and balance. The cached value changes only when the library has accepted the
    // new one, and with nothing loaded the request is dropped with S_OK.
    HRESULT Level(int (*call)(void *, int), SHORT &slot, SHORT v, DISPID id) {
        if (!AmbientUserMode()) return S_FALSE;
        if (!Loaded()) return S_OK;
        if (int s = call(&m_media, v); s != 1) return Forced(s);
        slot = v;
        Changed(id);
        return S_OK;
    }
    HRESULT Active(SHORT n, unsigned kind) {
        if (!AmbientUserMode()) return S_FALSE;
        unsigned type = 0;
        if (int s = Y_MMGetStreamType(&m_media, n, &type); s != 1) return Forced(s);
        // The stream exists but is of the other kind, for example an audio stream number assigned
        // to MMActiveVideo. That gives -254 before anything is activated.
        if (type != kind) return Forced(-254);
        if (int s = Y_MMSetActive(&m_media, n); s != 1) return m_errors.Return(s);
        if (kind == STREAM_AUDIO) {
            m_activeAudio = n;
            Changed(19);
            return S_OK;
        }
        m_activeVideo = n;
        // Another video stream may differ in size, length and frame rate, so these are read again
        // and the clip is reset to the whole stream. An audio switch needs none of this and has
        // already returned.
        TakeSize();
        m_clipStart = 0;
        m_clipEnd = m_total = Field(YX_MMH_LENGTH);
        m_frameRate = SHORT(Field(YX_MMH_FRAMERATE));
        m_streams = SHORT(Field(YX_MMH_STREAMS));
        if (m_autoResize && m_width) Resize();
        SetModified();
        for (DISPID id : {18, 15, 11, 12, 14, 62}) PropertyChanged(id);
        return S_OK;
    }
    // The caller works out whether the value is allowed and passes the verdict as ok; a refused
    // value leaves the option untouched. The slot is a field of m_opts, so the change applies from
    // the next save or conversion.
    HRESULT Mpeg(int32_t &slot, int32_t v, bool ok, DISPID id) {
        if (!ok) return m_errors.Return(-13);
        slot = v; // notified, not marked
        PropertyChanged(id);
        return S_OK;
    }
    // The rectangles: [left, top, width, height] in pixels.
    using Rect4 = std::array<LONG, 4>;
    // Follows from the layout of Rect4: left and width have even indexes and belong to X, top and
    // height have odd ones and belong to Y.
    static yxcom::Axis AxisOf(int i) { return i % 2 ? yxcom::Axis::Y : yxcom::Axis::X; }
    HRESULT RectGet(const Rect4 &r, int i, FLOAT *p) {
        if (!AmbientUserMode()) return Out(p, 0.0f);
        // i >= 2 tells the scale that the number is an extent and not a position, as the two are
        // converted differently. In design mode the answer is simply 0.
        return Out(p, m_scale.PixelsToScale(r[size_t(i)], i >= 2, AxisOf(i)));
    }
    HRESULT RectPut(Rect4 &r, int i, FLOAT v, int (*call)(void *, int, int, int, int), DISPID id) {
        if (!Loaded()) return S_OK;
        // The library takes the rectangle as a whole, so one component is replaced in a copy and
        // all four are sent. The stored rectangle follows only if the call succeeds.
        Rect4 next = r;
        next[size_t(i)] = m_scale.ScaleToPixels(v, i >= 2, AxisOf(i));
        if (int s = call(&m_media, next[0], next[1], next[2], next[3]); s != 1) return Forced(s);
        r = next;
        Changed(id);
        return S_OK;
    }
    HRESULT SetRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, int (*call)(void *, int, int, int, int), Rect4 &r,
                    DISPID first, SHORT *pRet) {
        if (!Loaded()) return S_OK;
        // All four values are converted and sent in one call, so the library never sees a
        // half-changed rectangle, as it would if the four properties were set one after another.
        const Rect4 next{m_scale.ScaleToPixels(l, false, yxcom::Axis::X), m_scale.ScaleToPixels(t, false, yxcom::Axis::Y),
                         m_scale.ScaleToPixels(w, true, yxcom::Axis::X), m_scale.ScaleToPixels(h, true, yxcom::Axis::Y)};
        const int s = call(&m_media, next[0], next[1], next[2], next[3]);
        if (s == 1) {
            r = next;
            SetModified();
            // The DISPIDs of a rectangle are consecutive, so first is enough: 21 notifies 21 to
            // 24, and 25 notifies 25 to 28.
            for (DISPID id = first; id < first + 4; ++id) PropertyChanged(id);
        }
        return Status(s, pRet);
    }
    // For edits that change the number of frames. The total is read back from the handle rather
    // than calculated from the count, and only when the edit succeeded.
    HRESULT Lengthened(int s, SHORT *pRet) {
        if (s == 1) {
            m_total = Field(YX_MMH_LENGTH);
            Changed(14);
        }
        return Status(s, pRet);
    }
    HRESULT FromFile(LONG frame, BSTR file, bool insert, SHORT *pRet) {
        if (m_mode != MODE_EDIT) return Status(-257, pRet);
        if (!Loaded()) return S_OK;
        const std::string name = Ansi(file);
        struct_YORL_Bitmap bmp{};
        int s = Y_LoadBitmap(file ? name.c_str() : nullptr, &bmp, 0, 1, nullptr, nullptr);
        // Skipped if the file could not be loaded, in which case the loader's status is the one
        // reported.
        if (s == 1) s = (insert ? Y_MMInsertFrame : Y_MMReplaceFrame)(&m_media, frame, &bmp);
        // The bitmap belongs to this method and is freed on each path that loaded or tried to load
        // it.
        Y_FreeBitmap(&bmp);
        // Only an insertion alters the length; a replacement keeps it, so there the status is
        // reported directly.
        return insert ? Lengthened(s, pRet) : Status(s, pRet);
    }
    // Only values the hand-over table knows are read: a forged integer is
    // refused rather than locked and taken as a record.
    HRESULT FromBitmap(LONG frame, LONG bitmap, bool insert, SHORT *pRet) {
        if (m_mode != MODE_EDIT) return Status(-257, pRet);
        // A zero bitmap counts as nothing to do and returns S_OK, while a nonzero value that the
        // table does not know gives -13.
        if (!Loaded() || !bitmap) return S_OK;
        yxcom::HandOverView view;
        if (yxcom::OpenHandOver(bitmap, &view) != 1) return Status(-13, pRet);
        // The record is reached through view, which stays in scope until the library call has
        // finished.
        const int s = (insert ? Y_MMInsertFrame : Y_MMReplaceFrame)(&m_media, frame, view.Bitmap());
        return insert ? Lengthened(s, pRet) : Status(s, pRet);
    }
    // The thread's status callback while a save or conversion runs.
    class Progress {
    public:
        // The state of m_progress is fixed in m_on at the start, because an event handler may
        // change the property while the save runs and the destructor must still undo exactly what
        // was done here. With progress off, a callback set by someone else is left in place.
        explicit Progress(VideoCtrl *c) : m_on(c->m_progress != 0) {
            if (!m_on) return;
            m_saved = Y_GetStatusCallBack(&m_user);
            Y_SetStatusCallBack(&StatusCallback, c);
            g_progressTarget = c;
        }
        ~Progress() {
            // Puts back the earlier callback together with its user data, as the two belong to
            // each other.
            if (m_on) Y_SetStatusCallBack(m_saved, m_user);
        }
        // A copy would restore the saved callback a second time, possibly after another one had
        // been set.
        Progress(const Progress &) = delete;
        Progress &operator=(const Progress &) = delete;

    private:
        bool m_on;
        STATUSCALLBACK m_saved = nullptr;
        void *m_user = nullptr;
    };

    yxctl::MethodErrors m_errors;
    yxctl::ControlScale m_scale{1};
    // The library's handle, kept by value. Its bytes are read through Loaded and Field, and the
    // media in it is released by Close, MMClose, put_ControlMode or the destructor.
    tagMEDIAHANDLE m_media{};
    tagCOMPRESSIONOPTS m_opts{};
    HGLOBAL m_paletteMem = nullptr;
    // The locked address of m_paletteMem, not a separate allocation, so it is never freed on its
    // own.
    RGBQUAD *m_palette = nullptr;
    yxctl::BitmapOwner m_frame;
    yxctl::StockLook m_look;
    LONG m_autoResize = -1, m_progress = 0;
    SHORT m_mode = MODE_PLAYBACK, m_editFlag = EDIT_BOTH, m_timeFormat = TIME_FRAME;
    // Copies of fields in the media handle, narrowed to SHORT for the properties. They are only as
    // fresh as the last TakeSize, Refresh or Active.
    SHORT m_width = 0, m_height = 0, m_frameRate = 0, m_streams = 0;
    // An active stream of -1 means that none has been chosen through the properties yet; 0 would
    // be a real stream number.
    SHORT m_volume = 0, m_balance = 0, m_activeVideo = -1, m_activeAudio = -1;
    // In order: width, height, bits per pixel, colours used and important colours.
    SHORT m_stream[5] = {};
    FLOAT m_rate = 1.0f;
    LONG m_clipStart = 0, m_clipEnd = 0, m_total = 0;
    // Always in pixels. The properties convert on each read and write, so a change of ScaleMode
    // alters the numbers reported but not the rectangles.
    Rect4 m_src{}, m_dst{};
    VARIANT_BOOL m_refList = VARIANT_FALSE;
    int m_visible = 1;
};

HRESULT CreateControl(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<VideoCtrl>(outer, iid, ppv); }

const yxcom::ClassRow kControlRow = yxctl::FamilyAControl("YorlVid", u"Yorl Video Control (12.1)",
                                                          u"YorlVid.YorlVidCtrl.121", u"YorlVid.YorlVidCtrl",
                                                          yxctl::kMiscVisible);

// The row of null pointers marks the end of the table.
const yxcom::ServerClass kClasses[] = {{&kControlRow, &CLSID_YorlVid, CreateControl}, {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YorlVidLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)

int MMEventCallback(void *, int nEvent, void *pUser) {
    // Without a control there is nobody to tell, so -13 is returned; EventProc, which the control
    // registers, drops the result in either case.
    if (!pUser) return -13;
    static_cast<VideoCtrl *>(pUser)->OnMediaEvent(nEvent);
    return 1;
}

int MMCompCallback(char *pszName, void *pUser) {
    // The answer is 1 whatever happens, so neither a missing control nor an event handler can
    // influence it.
    if (pUser) static_cast<VideoCtrl *>(pUser)->OnCompressor(pszName);
    return 1;
}

int StatusCallback(int nPercent, void *) {
    // The user pointer is ignored in favour of g_progressTarget, which the control's destructor
    // clears. With no target the answer is 1, the same as from a control that has progress events
    // switched on.
    return g_progressTarget ? g_progressTarget->OnProgress(nPercent) : 1;
}
