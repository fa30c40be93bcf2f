// The video capture control: a capture window of the capture library inside
// the control's window, the driver's options, status and formats as
// properties, captures, frames, sound recorded and played, mixer lines, and
// the library's callbacks turned into events on the control's thread.
#include "capture.h" // before the libraries' headers, whose constants are macros

#include <yx/yxcapture.h>
#include <yx/yxfile.h>

#include "ctlbrowse.h"
#include "ctlframe.h"

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// Handed to the capture library with the control as user data.
YX_EXTERN_C YX_EXPORT int CapDriverCallback(int nIndex, char *pszName, char *pszVersion, void *pUser);
YX_EXTERN_C YX_EXPORT int CapStatusCallback(char *pszStatus, void *pUser);
YX_EXTERN_C YX_EXPORT int VideoCallback(videoData *p, void *pUser);
YX_EXTERN_C YX_EXPORT int AudioCaptureCallback(waveData *p, void *pUser);
YX_EXTERN_C YX_EXPORT int AudioRecordCallback(waveData *p, void *pUser);
YX_EXTERN_C YX_EXPORT int FeedSoundCallback(void *hSound, unsigned int uMsg, void *pUser);
YX_EXTERN_C YX_EXPORT void MixerLineCallback(_MIXERLINEINFO *p, void *pUser);

namespace {

using yxctl::Ansi;
using yxctl::Member;
using yxctl::Out;
using yxctl::Wide;

const yxctl::ControlClass kControlClass{&CLSID_YorlCap, &IID_IYorlCap};

const YxComControl::Info kInfo = {&CLSID_YorlCap, &YxComCoClass_YorlCap, &IID_IYorlCap, &DIID__DIYorlCap,
                                  u"YorlCap.YorlCapCtrl.121", yxctl::kMiscVisible, 160, 120};

// DoPropExchange hands over just these four, in this order. The driver's options are not saved
// with the control: CapConnect reads them from the driver again, and the sound slots start from
// the defaults in Slot.
const yxctl::MapEntry kPropertyMap[] = {
    {u"EnableMethodErrors", 16, VT_I4},
    {u"AutoResizeControl", 34, VT_I4},
    {u"Appearance", -520, VT_I2},
    {u"ScaleMode", 18, VT_I2},
};

constexpr const char *kHostClass = "ClsCapWin";
constexpr int kInset = 2;

// ---- browsing ----------------------------------------------------------------------

using yxctl::Choice;
using yxctl::Choices;
// Keyed by dispatch id and built on the first call. The three OnGet... overrides look their texts
// and values up here, so a property becomes browsable by adding a row. The rows of id 43 are the
// single-bit values that put_CapAudioFormat accepts, plus -1, which TakeFormat stores when the
// library has no flag for a format.
const std::vector<Choices> &BrowseTable() {
    static const std::vector<Choices> t = {
        {18, yxctl::ScaleModeChoices()},
        {-521, yxctl::MousePointerChoices()},
        {-520, {{0, u"0 - Flat"}, {1, u"1 - 3D"}}},
        {4, {{0, u"None"}, {1, u"Preview"}, {2, u"Overlay"}}},
        {43,
         {{1, u"FILE_WAV_1M08"}, {2, u"FILE_WAV_1S08"}, {4, u"FILE_WAV_1M16"}, {8, u"FILE_WAV_1S16"},
          {16, u"FILE_WAV_2M08"}, {32, u"FILE_WAV_2S08"}, {64, u"FILE_WAV_2M16"}, {128, u"FILE_WAV_2S16"},
          {256, u"FILE_WAV_4M08"}, {512, u"FILE_WAV_4S08"}, {1024, u"FILE_WAV_4M16"}, {2048, u"FILE_WAV_4S16"},
          {-1, u"FILE_WAV_OTHER"}}},
        {16, yxctl::FlagChoices()}, {34, yxctl::FlagChoices()}, {12, yxctl::FlagChoices()},
        {33, yxctl::FlagChoices()}, {36, yxctl::FlagChoices()}, {41, yxctl::FlagChoices()},
        {42, yxctl::FlagChoices()},
    };
    return t;
}

// One of the three sound format slots.
struct Slot {
    // The defaults agree with each other and with flag 1, FILE_WAV_1M08: one channel of 8 bits
    // gives a block of 1 * 8 / 8 = 1 byte, and 11025 samples a second of 1 byte give 11025 bytes a
    // second. Nothing recomputes the dependent fields when a single one is put.
    SHORT flag = 1, tag = 1, channels = 1;
    LONG rate = 11025, avg = 11025;
    SHORT align = 1, bits = 8;
    LONG extraSize = 0;
    VARIANT extra{};
    HGLOBAL block = nullptr; // the format last built from the slot
};

// A sound buffer on its way from the device thread to the control's.
struct AudioMessage {
    // The message owns the array in data. It has to be released through Free, since deleting it
    // does not clear the VARIANT.
    LONG flags = 0;
    VARIANT data{};
    LONG bytes = 0;
    SHORT index = 0;
};

class CaptureCtrl;
LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l);

// Most setters follow one path: refuse while m_connected is false, hand the value to the driver,
// and store and notify it after the driver took it, so that the members mirror what the driver
// holds. Sound buffers arrive on device threads and cross to the control's thread as messages
// posted to m_host; m_lock guards the two containers that this and the feed sounds share. The
// windows are made on demand by Cap, so m_host and m_cap can be null.
class CaptureCtrl final : public YxComControl, public YxComDispatchImpl<IYorlCap> {
public:
    static constexpr bool kAggregatable = false;
    explicit CaptureCtrl(IUnknown *outer) : YxComControl(outer, kInfo), m_errors(kControlClass, VARIANT_TRUE) {
        // Has to come before anything that can start a callback or a feed sound, because those
        // paths enter the lock without a check.
        InitializeCriticalSection(&m_lock);
        char dir[MAX_PATH] = "";
        GetTempPathA(sizeof dir, dir);
        // The slash is added when the path is not empty and does not end in one: "/tmp" gives
        // "/tmp/capture.avi". If no temporary path is found, dir stays empty and the name is the
        // relative "capture.avi".
        m_workFile = std::string(dir) + (dir[0] && dir[std::strlen(dir) - 1] != '/' ? "/" : "") + "capture.avi";
        // 1024 bytes hold 256 RGBQUADs of 4 bytes. The block stays locked until the destructor,
        // which keeps m_palette valid all that time. It is zeroed, so the colours read as black
        // until RefillPalette runs, and a failed allocation leaves m_palette null, which its users
        // test.
        m_paletteMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1024);
        m_palette = m_paletteMem ? static_cast<RGBQUAD *>(GlobalLock(m_paletteMem)) : nullptr;
        for (Slot &s : m_slots) VariantInit(&s.extra);
        VariantInit(&m_lastAudio);
    }
    YX_COM_IUNKNOWN

    // ---- the library's callbacks ----
    void OnDriver(int index, const char *name) {
        // The string belongs to this method and is freed once the event has returned; a listener
        // that wants it longer needs its own copy.
        BSTR text = Wide(name);
        _DIYorlCapFire::CapDriver(Events(), SHORT(index), text);
        SysFreeString(text);
    }
    void OnStatus(const char *status) {
        BSTR text = Wide(status);
        _DIYorlCapFire::CapStatus(Events(), text);
        SysFreeString(text);
    }
    // The frame in a DIB of the current video format; never more of the
    // frame's bytes than that format's image holds.
    void OnVideo(const videoData *p) {
        // m_format is a plain byte array, so the header is copied out instead of being read
        // through a cast pointer.
        BITMAPINFOHEADER h;
        std::memcpy(&h, m_format, sizeof h);
        // Up to 8 bits a pixel the image is preceded by a colour table: 8 bits give 256 entries of
        // 4 bytes, 1024 in all. Deeper formats have none here, and the pixels follow the header at
        // once.
        const size_t table = h.biBitCount <= 8 ? (size_t(1) << h.biBitCount) * sizeof(RGBQUAD) : 0;
        // DIB rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
        // words, so 32 bytes a row. The height may be negative for a top-down image, hence the
        // absolute value, and the row is computed in 64 bits so that a large width does not
        // overflow.
        const size_t image = size_t((int64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4) * size_t(std::abs(h.biHeight));
        HGLOBAL g = GlobalAlloc(GHND, sizeof h + table + image);
        if (!g) return;
        auto *dib = static_cast<uint8_t *>(GlobalLock(g));
        std::memcpy(dib, &h, sizeof h);
        // The smaller of the two lengths is copied. A frame shorter than the image leaves the rest
        // zero, since GHND clears the block, and a longer one is cut to fit the allocation.
        if (p->lpData) std::memcpy(dib + sizeof h + table, p->lpData, std::min<size_t>(p->dwBytesUsed, image));
        GlobalUnlock(g);
        _DIYorlCapFire::CapVideoData(Events(), LONG(uint32_t(reinterpret_cast<uintptr_t>(g))), LONG(p->dwTimeCaptured));
        // The block lives for the length of the event, so a listener must copy the DIB before it
        // returns.
        GlobalFree(g);
    }
    // On a device thread: the peak, a copy of the buffer, posted.
    int OnAudio(const waveData *p, SHORT index) {
        // Index 0 is the sound of a video capture and 1 the recorder's, the same numbers as the
        // slots that describe their formats. The event passes the index on so that a listener can
        // tell them apart.
        const Slot &s = m_slots[index];
        int peak = 0;
        // The peak is computed for format tag 1, plain PCM, with the slot's values as the
        // description of the samples. For another tag, or when the library fails, it is stored as
        // 0.
        if (s.tag == 1) {
            waveFormatData f{};
            f.wFormatTag = 1;
            f.nChannels = uint16_t(s.channels);
            f.nSamplesPerSec = uint32_t(s.rate);
            f.nAvgBytesPerSec = uint32_t(s.avg);
            f.nBlockAlign = uint16_t(s.align);
            f.wBitsPerSample = uint16_t(s.bits);
            if (Y_CapGetAudioPeak(&f, p, &peak) != 1) peak = 0;
        }
        // Written here on a device thread and read by get_CapAudioPeak on the control's, which is
        // why the member is atomic.
        m_peak = SHORT(peak);
        const ULONG n = p->dwBytesRecorded;
        // The bytes are copied because the message is handled after this call has returned. A byte
        // SAFEARRAY can go out through CapAudioData as it is, without another conversion.
        SAFEARRAY *a = SafeArrayCreateVector(VT_UI1, 0, n);
        if (!a) return 0;
        void *data = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(a, &data))) {
            if (n) std::memcpy(data, p->lpData, n);
            SafeArrayUnaccessData(a);
        }
        auto *m = new (std::nothrow) AudioMessage;
        if (!m) {
            SafeArrayDestroy(a);
            return -1;
        }
        m->data.vt = VT_ARRAY | VT_UI1;
        m->data.parray = a;
        m->bytes = LONG(n);
        m->index = index;
        // Insertion and posting happen under one hold of the lock. The control's thread may pick
        // the message up at once, and OnAudioMessage must then find it in m_queued; posted before
        // it was inserted, it would be taken for a stranger and left alone.
        EnterCriticalSection(&m_lock);
        m_queued.insert(m);
        const bool posted = m_host && PostMessageA(m_host, WM_USER, 0, reinterpret_cast<LPARAM>(m));
        if (!posted) m_queued.erase(m);
        LeaveCriticalSection(&m_lock);
        // With no host window, or when posting fails, nobody else will see the message, so it is
        // freed here. The buffer is dropped, and the library still gets 1.
        if (!posted) Free(m);
        return 1;
    }
    void OnAudioMessage(AudioMessage *m) {
        EnterCriticalSection(&m_lock);
        // Erasing doubles as the ownership test. The pointer comes from a WM_USER message that any
        // sender could post, so it is not dereferenced unless it was in the set; a count of 1
        // makes this call its owner.
        const bool ours = m_queued.erase(m) != 0;
        LeaveCriticalSection(&m_lock);
        if (!ours) return;
        VariantClear(&m_lastAudio);
        // Kept before the event is fired, so that a handler which calls CapGetAudioData gets the
        // same buffer that it is being told about.
        VariantCopy(&m_lastAudio, &m->data);
        OutputDebugStringA("+ Fire_CapAudioData");
        _DIYorlCapFire::CapAudioData(Events(), &m->data, m->bytes, m->index);
        OutputDebugStringA("- Fire_CapAudioData");
        Free(m);
    }
    int OnFeed(void *h, unsigned msg) {
        const HRESULT hr = _DIYorlCapFire::CapFeedStatus(Events(), LONG(reinterpret_cast<intptr_t>(h)), SHORT(msg));
        // A handler that raises an exception turns into 0 for the library; any other result,
        // failures included, gives 1.
        return hr == DISP_E_EXCEPTION ? 0 : 1;
    }
    void OnMixerLine(const _MIXERLINEINFO *p) {
        // The name fields have fixed sizes and may be filled to the last byte, so the length is
        // bounded by strnlen and a terminated copy is made before widening. The sizes given below
        // must match the fields of the structure.
        auto t = [](const char *s, size_t n) { return Wide(std::string(s, strnlen(s, n)).c_str()); };
        BSTR dev = t(p->szDeviceName, 32), dst = t(p->szDstName, 64), dstT = t(p->szDstTargetName, 32),
             src = t(p->szSrcName, 64), srcT = t(p->szSrcTargetName, 32);
        _DIYorlCapFire::CapMixerLine(Events(), dev, p->lDeviceId, dst, p->lDstType, p->lDstId, dstT, p->lDstTargetType,
                                     p->lDstTargetId, src, p->lSrcType, p->lSrcId, srcT, p->lSrcTargetType,
                                     p->lSrcTargetId);
        for (BSTR b : {dev, dst, dstT, src, srcT}) SysFreeString(b);
    }
    // Mouse and keys of the capture window go out as this control's events.
    void OnHostInput(UINT m, WPARAM w, LPARAM l) { Input(m, w, l); }

    // ---- stock and scale ----
    HRESULT get_Appearance(SHORT *p) override { return m_look.GetAppearance(p); }
    HRESULT put_Appearance(SHORT v) override { return m_look.PutAppearance(*this, m_errors, v); }
    HRESULT get_MousePointer(LONG *p) override { return m_look.GetPointer(p); }
    HRESULT put_MousePointer(LONG v) override { return m_look.PutPointer(*this, m_errors, v); }
    HRESULT putref_MouseIcon(IDispatch *pic) override { return m_look.PutIcon(*this, pic); }
    HRESULT put_MouseIcon(IDispatch *pic) override { return m_look.PutIcon(*this, pic); }
    HRESULT get_MouseIcon(IDispatch **p) override { return m_look.GetIcon(p); }
    HRESULT get_ScaleMode(SHORT *p) override { return Out(p, m_scale.Mode()); }
    HRESULT put_ScaleMode(SHORT v) override {
        // PutMode gets the present size because the scale's width and height are derived from it.
        // A refused mode leaves by the error path before the control is marked as modified.
        if (m_scale.PutMode(v, ControlSize()) != 1) return m_errors.Return(-13);
        SetModified();
        for (DISPID id : {18, 21, 22}) PropertyChanged(id);
        return S_OK;
    }
    HRESULT get_ScaleWidth(FLOAT *p) override { return Out(p, m_scale.Width()); }
    HRESULT get_ScaleHeight(FLOAT *p) override { return Out(p, m_scale.Height()); }
    HRESULT get_EnableMethodErrors(LONG *p) override { return Out(p, LONG(m_errors.Enabled())); }
    HRESULT put_EnableMethodErrors(LONG v) override {
        // Any non-zero value counts as VARIANT_TRUE: putting 5 switches the errors on just as -1
        // does.
        m_errors.SetEnabled(v ? VARIANT_TRUE : VARIANT_FALSE);
        Changed(16);
        return S_OK;
    }

    // ---- capture options ----
    HRESULT get_CapPercentDrop(SHORT *p) override { return Out(p, m_percentDrop); }
    // The change is made in a copy of m_options and sent first; if the driver refuses it, both
    // m_options and the property keep their old values and the caller gets S_FALSE.
    HRESULT put_CapPercentDrop(SHORT v) override {
        if (!m_connected) return S_FALSE;
        if (v == m_percentDrop) return S_OK;
        tagCAPTUREOPTIONS o = m_options;
        // The cast through 16 bits keeps a negative SHORT from being sign-extended: -1 becomes
        // 65535, not 4294967295.
        o.wPercentDropForError = uint32_t(uint16_t(v));
        if (!SetOptions(o)) return S_FALSE;
        return Stored(m_percentDrop, v, 1);
    }
    HRESULT get_CapTimeLimit(SHORT *p) override { return Out(p, m_timeLimit); }
    HRESULT put_CapTimeLimit(SHORT v) override {
        if (!m_connected) return S_FALSE;
        // the driver's own limit may be held with its flag off: then the same
        // value still has to switch the limit on
        if (v == m_timeLimit && (m_options.fLimitEnabled != 0) == (v > 0)) return S_OK;
        tagCAPTUREOPTIONS o = m_options;
        // Zero or less switches the limit off and a positive value switches it on. If the driver
        // held 30 with its flag off, putting 30 passes the test above, because false differs from
        // 30 > 0, and sends the limit with its flag on.
        o.wTimeLimit = v;
        o.fLimitEnabled = v > 0;
        if (!SetOptions(o)) return S_FALSE;
        return Stored(m_timeLimit, v, 2);
    }
    HRESULT get_CapFramesPerSec(FLOAT *p) override { return Out(p, m_fps); }
    HRESULT put_CapFramesPerSec(FLOAT v) override {
        if (!m_connected || v == m_fps) return S_FALSE;
        tagCAPTUREOPTIONS o = m_options;
        o.fFramesPerSec = v;
        if (!SetOptions(o)) return Forced(0);
        return Stored(m_fps, v, 3);
    }
    HRESULT get_CapCaptureAudio(LONG *p) override { return Out(p, m_captureAudio); }
    HRESULT put_CapCaptureAudio(LONG v) override {
        if (!m_connected) return S_FALSE;
        if (v == m_captureAudio) return S_OK;
        tagCAPTUREOPTIONS o = m_options;
        o.fCaptureAudio = v;
        if (!SetOptions(o)) return Forced(0);
        return Stored(m_captureAudio, v, 12);
    }
    HRESULT get_CapAbortLeftMouse(LONG *p) override { return Out(p, m_abortLeft); }
    HRESULT put_CapAbortLeftMouse(LONG v) override { return Abort(v, m_abortLeft, &tagCAPTUREOPTIONS::fAbortLeftMouse, 41); }
    HRESULT get_CapAbortRightMouse(LONG *p) override { return Out(p, m_abortRight); }
    HRESULT put_CapAbortRightMouse(LONG v) override {
        return Abort(v, m_abortRight, &tagCAPTUREOPTIONS::fAbortRightMouse, 42);
    }
    HRESULT get_CapDisplayMode(SHORT *p) override { return Out(p, m_displayMode); }
    HRESULT put_CapDisplayMode(SHORT v) override {
        if (HRESULT hr = yxctl::RunTimeOnly(*this, kControlClass, Member::Put); FAILED(hr)) return hr;
        if (v < 0 || v > 2) return S_FALSE;
        int r = 1;
        if (v == 1) {
            r = Y_CapSetPreview(m_cap, TRUE, m_previewRate, 1);
        } else if (v == 0) {
            r = Y_CapSetPreview(m_cap, FALSE, m_previewRate, 1);
            // Mode 0 takes two calls, preview off and then overlay off. The second is made if the
            // first succeeded, so r holds the failure that stopped the sequence.
            if (r > 0) r = Y_CapSetOverlay(m_cap, FALSE);
        } else {
            r = Y_CapSetOverlay(m_cap, TRUE);
        }
        if (r <= 0) return Forced(0);
        m_displayMode = v; // neither marked nor notified
        return S_OK;
    }
    HRESULT get_CapPreviewRate(FLOAT *p) override { return Out(p, m_previewRate); }
    HRESULT put_CapPreviewRate(FLOAT v) override {
        if (!m_connected) return S_FALSE;
        if (v == m_previewRate) return S_OK;
        // A new rate is sent with the preview switched on. The remembered rate is also what
        // put_CapDisplayMode passes when it starts or stops the preview.
        if (Y_CapSetPreview(m_cap, TRUE, v, 1) <= 0) return Forced(0);
        return Stored(m_previewRate, v, 5);
    }
    // This getter and the next three read the snapshot in m_status and do not ask the driver. It
    // is refreshed by CapConnect and CapGetStatusInfo, so a script calls the latter before it
    // reads them during a capture.
    HRESULT get_CapInfoNumFrames(LONG *p) override { return Out(p, LONG(m_status.dwCurrentVideoFrame)); }
    HRESULT get_CapInfoWaveSamples(LONG *p) override { return Out(p, LONG(m_status.dwCurrentWaveSamples)); }
    HRESULT get_CapInfoTimeElapsed(LONG *p) override { return Out(p, LONG(m_status.dwCurrentTimeElapsedMS)); }
    HRESULT get_CapInfoFramesDropped(LONG *p) override { return Out(p, LONG(m_status.dwCurrentVideoFramesDropped)); }
    HRESULT get_CapInfoHPalette(SHORT i, OLE_COLOR *p) override {
        if (i < 0 || i > 255 || !m_palette) return Forced(-13);
        // RGBQUAD stores blue first while an OLE_COLOR has red in its low byte, so the parts are
        // regrouped by RGB: pure red comes out as 255.
        return Out(p, OLE_COLOR(RGB(m_palette[i].rgbRed, m_palette[i].rgbGreen, m_palette[i].rgbBlue)));
    }
    HRESULT get_CapWorkFile(BSTR *p) override {
        if (!p) return E_POINTER;
        *p = Wide(m_workFile.c_str());
        return *p ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put_CapWorkFile(BSTR v) override {
        if (!m_connected) return S_FALSE;
        // A null name is accepted and changes nothing.
        if (!v) return S_OK;
        const std::string name = Ansi(v);
        // Here the size argument is -1, and put_CapWorkFileSize passes a null name in turn, while
        // CapConnect sends both at once.
        if (Y_CapSetWorkFile(m_cap, name.c_str(), -1) <= 0) return Forced(0);
        m_workFile = name;
        Changed(11);
        return S_OK;
    }
    HRESULT get_CapWorkFileSize(LONG *p) override { return Out(p, m_workSize); }
    HRESULT put_CapWorkFileSize(LONG v) override {
        if (!m_connected) return S_FALSE;
        if (Y_CapSetWorkFile(m_cap, nullptr, v) <= 0) return Forced(0);
        return Stored(m_workSize, v, 13);
    }
    HRESULT get_CapVidFmtWidth(SHORT *p) override { return Out(p, m_fmtWidth); }
    // Width and height are just noted here; the driver learns of them in CapUpdateVidFormat, so
    // that both can be changed together. ReadFormat overwrites the noted values with the driver's,
    // which happens on connecting and after a driver dialog.
    HRESULT put_CapVidFmtWidth(SHORT v) override {
        if (!m_connected) return NotConnected();
        return Stored(m_fmtWidth, v, 14);
    }
    HRESULT get_CapVidFmtHeight(SHORT *p) override { return Out(p, m_fmtHeight); }
    HRESULT put_CapVidFmtHeight(SHORT v) override {
        if (!m_connected) return NotConnected();
        return Stored(m_fmtHeight, v, 15);
    }
    HRESULT get_EnableCaptureStatus(LONG *p) override { return Out(p, m_enableStatus); }
    HRESULT put_EnableCaptureStatus(LONG v) override {
        if (!m_connected) return S_FALSE;
        // The callback and its user pointer are set and removed as a pair. The library calls
        // StatusProc, which ends in OnStatus and the CapStatus event.
        Y_CapSetStatusCB(m_cap, v ? reinterpret_cast<YXCAPSTATUSPROC>(&StatusProc) : nullptr, v ? this : nullptr);
        return Stored(m_enableStatus, v, 33);
    }
    HRESULT get_AutoResizeControl(LONG *p) override { return Out(p, m_autoResize); }
    HRESULT put_AutoResizeControl(LONG v) override {
        m_autoResize = v; // neither marked nor notified
        // Without a connection there is no video size to take over yet; CapConnect then looks at
        // m_autoResize itself.
        if (v && m_connected) Resize();
        return S_OK;
    }
    HRESULT get_IsOptionAvailable(SHORT option, LONG *p) override {
        if (!m_connected) return Out(p, LONG(0));
        // The first four that pass are the driver dialogs that CapDisplayDialog accepts. Any other
        // number is reported as -13, but without a connection the answer is a plain 0 whatever the
        // option.
        if (option != 3 && option != 5 && option != 6 && option != 7 && option != 9 && option != 17) return Forced(-13);
        return Out(p, LONG(Y_CapIsOptionAvailable(m_cap, option) ? -1 : 0));
    }
    HRESULT get_EnableCaptureEvents(LONG *p) override { return Out(p, m_enableEvents); }
    HRESULT put_EnableCaptureEvents(LONG v) override {
        if (!m_connected) return S_FALSE;
        m_enableEvents = v;
        // Both callbacks carry this control as user data, so they have to be taken back before it
        // goes; the destructor does that first. Frames then arrive in OnVideo and sound in OnAudio
        // with index 0.
        if (v)
            Y_CapSetMMCallbacks(m_cap, reinterpret_cast<void *>(&VideoCallback), this,
                                reinterpret_cast<void *>(&AudioCaptureCallback), this);
        else
            Y_CapSetMMCallbacks(m_cap, nullptr, nullptr, nullptr, nullptr);
        Changed(36);
        return S_OK;
    }
    HRESULT get_VideoWidth(SHORT *p) override { return Out(p, m_videoWidth); }
    HRESULT get_VideoHeight(SHORT *p) override { return Out(p, m_videoHeight); }
    HRESULT get_CapAudioPeak(SHORT *p) override { return Out(p, SHORT(m_peak)); }

    // ---- the sound format slots ----
    HRESULT get_CapAudioFormat(SHORT i, SHORT *p) override {
        if (i < 0 || i > 2) return Forced(-13);
        return Out(p, m_slots[i].flag);
    }
    HRESULT put_CapAudioFormat(SHORT i, SHORT v) override {
        // A value with one bit set is required: 4 & 3 is 0 and passes, 6 & 5 is 4 and is refused.
        // The -1 that the getter may return for a format without a flag can therefore not be put
        // back.
        if (i < 0 || i > 2 || v <= 0 || v > 2048 || (v & (v - 1))) return Forced(-13);
        // Slot 0 describes the driver's own capture sound and needs a connection, because the
        // format is sent on at once. Slots 1 and 2 are merely stored, for CapOpenRecord and
        // CapStartFeedSound.
        if (i == 0 && !m_connected) return NotConnected();
        waveFormatData f{};
        if (int s = Y_CapGetAudFromID(&f, uint32_t(v)); s != 1) return Forced(s);
        if (i == 0)
            if (int s = Y_CapSetAudFormat(m_cap, &f, 18); s != 1) return Forced(s);
        // Reached after the library and, for slot 0, the driver have accepted the format, so a
        // failure leaves the slot as it was.
        Slot &s = m_slots[i];
        s.flag = v, s.tag = SHORT(f.wFormatTag), s.channels = SHORT(f.nChannels);
        s.rate = LONG(f.nSamplesPerSec), s.avg = LONG(f.nAvgBytesPerSec);
        s.align = SHORT(f.nBlockAlign), s.bits = SHORT(f.wBitsPerSample);
        // Extra bytes of an earlier format do not belong to the new one and would otherwise be
        // counted by BuildFormat.
        s.extraSize = 0;
        VariantClear(&s.extra);
        Changed(43);
        return S_OK;
    }
    HRESULT get_CapWaveFormatTag(SHORT i, SHORT *p) override { return SlotGet(i, &Slot::tag, p); }
    HRESULT put_CapWaveFormatTag(SHORT i, SHORT v) override { return SlotPut(i, &Slot::tag, v, 48); }
    HRESULT get_CapWaveChannels(SHORT i, SHORT *p) override { return SlotGet(i, &Slot::channels, p); }
    HRESULT put_CapWaveChannels(SHORT i, SHORT v) override { return SlotPut(i, &Slot::channels, v, 49); }
    HRESULT get_CapWaveSamplesPerSec(SHORT i, LONG *p) override { return SlotGet(i, &Slot::rate, p); }
    HRESULT put_CapWaveSamplesPerSec(SHORT i, LONG v) override { return SlotPut(i, &Slot::rate, v, 50); }
    HRESULT get_CapWaveAvgBytesPerSec(SHORT i, LONG *p) override { return SlotGet(i, &Slot::avg, p); }
    HRESULT put_CapWaveAvgBytesPerSec(SHORT i, LONG v) override { return SlotPut(i, &Slot::avg, v, 51); }
    HRESULT get_CapWaveBlockAlign(SHORT i, SHORT *p) override { return SlotGet(i, &Slot::align, p); }
    HRESULT put_CapWaveBlockAlign(SHORT i, SHORT v) override { return SlotPut(i, &Slot::align, v, 52); }
    HRESULT get_CapWaveBitsPerSample(SHORT i, SHORT *p) override { return SlotGet(i, &Slot::bits, p); }
    HRESULT put_CapWaveBitsPerSample(SHORT i, SHORT v) override { return SlotPut(i, &Slot::bits, v, 53); }
    HRESULT get_CapWaveExtraSize(SHORT i, LONG *p) override { return SlotGet(i, &Slot::extraSize, p); }
    HRESULT put_CapWaveExtraSize(SHORT i, LONG v) override { return SlotPut(i, &Slot::extraSize, v, 65); }
    HRESULT get_CapWaveExtraData(SHORT i, VARIANT *p) override {
        if (i < 0 || i > 2) return Forced(-13);
        if (!p) return E_POINTER;
        VariantInit(p);
        return VariantCopy(p, &m_slots[i].extra);
    }
    // Stores the bytes that follow the fixed part of a format. Their count is a property of its
    // own, CapWaveExtraSize, and is not set from the data: without it BuildFormat copies nothing.
    HRESULT put_CapWaveExtraData(SHORT i, VARIANT v) override {
        if (i < 0 || i > 2) return Forced(-13);
        const VARIANT *in = &v;
        while (in->vt == (VT_BYREF | VT_VARIANT) && in->pvarVal) in = in->pvarVal;
        // The by-reference bit is ignored in the type check, since VariantCopyInd below follows
        // the reference and makes a copy of the slot's own.
        const VARTYPE t = in->vt & ~VT_BYREF;
        if (t != VT_EMPTY && t != VT_BSTR && t != (VT_ARRAY | VT_UI1) && t != (VT_ARRAY | VT_I1)) return Forced(-13);
        VARIANT copy;
        VariantInit(&copy);
        // The copy is made before the old value is cleared, so a failed copy keeps the slot
        // intact. The plain assignment then moves ownership into the slot, which is why the local
        // variant is not cleared.
        if (HRESULT hr = VariantCopyInd(&copy, in); FAILED(hr)) return hr;
        VariantClear(&m_slots[i].extra);
        m_slots[i].extra = copy;
        Changed(64);
        return S_OK;
    }

    // ---- methods ----
    HRESULT CapConnect(SHORT driver, SHORT *pRet) override {
        // Cap creates the windows if they do not exist yet. When the connection fails, the method
        // leaves before it touches any of the members below.
        if (int s = Y_CapConnect(Cap(), driver); s != 1) return Status(s, pRet);
        m_connected = true;
        // The setters for the work file refuse to run without a connection, so this is where the
        // initial name and size reach the driver.
        Y_CapSetWorkFile(m_cap, m_workFile.c_str(), m_workSize);
        Y_CapGetStatus(m_cap, &m_status);
        Y_CapGetOptions(m_cap, &m_options);
        // The members are filled directly and not through their setters, which would send the same
        // values back to the driver. Listeners are told further down, when the whole set is in
        // place.
        m_videoWidth = SHORT(m_status.uiImageWidth), m_videoHeight = SHORT(m_status.uiImageHeight);
        m_percentDrop = SHORT(m_options.wPercentDropForError);
        m_captureAudio = m_options.fCaptureAudio;
        m_timeLimit = SHORT(m_options.wTimeLimit);
        m_abortLeft = m_options.fAbortLeftMouse, m_abortRight = m_options.fAbortRightMouse;
        m_fps = m_options.fFramesPerSec;
        ReadFormat();
        // The driver's sound format is overwritten with slot 0, so what a script put into the slot
        // beforehand takes effect here. The count starts at 18, the fixed part of the format: five
        // 16-bit and two 32-bit fields. The block still belongs to the slot and is unlocked, not
        // freed.
        if (HGLOBAL g = BuildFormat(0)) {
            Y_CapSetAudFormat(m_cap, static_cast<waveFormatData *>(GlobalLock(g)), 18 + int(m_slots[0].extraSize));
            GlobalUnlock(g);
        }
        SetModified();
        for (DISPID id : {6, 9, 7, 8, 1, 12, 2, 3, 37, 38}) PropertyChanged(id);
        // Has to follow the update of m_videoWidth and m_videoHeight, which give the new size.
        if (m_autoResize) Resize();
        RefillPalette();
        return Status(1, pRet);
    }
    HRESULT CapDisconnect(SHORT *pRet) override {
        if (!m_connected) return S_OK;
        const int s = Y_CapDisconnect(m_cap);
        // If the driver refuses to disconnect, the control goes on treating itself as connected.
        if (s == 1) m_connected = false;
        return Status(s, pRet);
    }
    HRESULT CapCopyWorkFileAs(BSTR name, SHORT *pRet) override {
        if (!m_connected) return S_FALSE;
        const std::string n = Ansi(name);
        return Status(Y_CapCopyFileAs(m_cap, n.c_str()), pRet);
    }
    HRESULT CapDisplayDialog(SHORT dialog, SHORT index, LONG flags, SHORT *pRet) override {
        if (dialog == 3 || dialog == 5 || dialog == 6 || dialog == 7) {
            if (!m_connected) return S_FALSE;
            Y_CapDisplayDlg(m_cap, dialog);
            // The user may have changed the video format in the dialog, so it is read back
            // whatever the dialog returned. The size properties are updated and notified if the
            // new format differs from them.
            ReadFormat();
            BITMAPINFOHEADER h;
            std::memcpy(&h, m_format, sizeof h);
            if (m_videoWidth != h.biWidth || m_videoHeight != h.biHeight) {
                m_videoWidth = SHORT(h.biWidth), m_videoHeight = SHORT(h.biHeight);
                SetModified();
                PropertyChanged(37);
                PropertyChanged(38);
            }
            RefillPalette();
            if (m_autoResize) Resize();
            return S_OK;
        }
        // What is left is 18, the choice of a sound format for one of the three slots; it works
        // without a connection.
        if (dialog != 18 || index < 0 || index > 2) return Status(-13, pRet);
        uint32_t size = 0;
        Y_CapGetMetrics(YX_CAP_METRIC_MAX_AUDIO_FORMAT, &size);
        // The block must hold the largest format the library knows and also the slot's own. If the
        // metric is 0 and the slot has 4 extra bytes, the size is 22; a negative extra size counts
        // as 0.
        size = std::max<uint32_t>(size, 18u + uint32_t(std::max<LONG>(0, m_slots[index].extraSize)));
        std::vector<uint8_t> block;
        try {
            // The size comes from the library and a script, so a failed allocation is turned into
            // a status; an exception must not leave a COM method.
            block.assign(size, 0);
        } catch (const std::bad_alloc &) {
            return Status(-1, pRet);
        }
        if (HGLOBAL g = BuildFormat(index)) {
            // The dialog is given the slot's present format to start from. Either block can be the
            // larger one, so the shorter length is copied and the rest stays zero.
            std::memcpy(block.data(), GlobalLock(g), std::min<size_t>(size, GlobalSize(g)));
            GlobalUnlock(g);
        }
        auto *f = reinterpret_cast<waveFormatData *>(block.data());
        const int s = Y_CapChooseAudFormat(Window() ? Window() : m_host, f, &size, nullptr, nullptr,
                                           uint32_t(flags) | 0x40);
        // Cancelling counts as success for the caller, but TakeFormat is skipped and the slot
        // keeps its format.
        if (s != 1 && s != YX_CAP_ERR_CANCELLED) return Status(s, pRet);
        if (s == 1) TakeFormat(index, block.data(), size);
        return Status(1, pRet);
    }
    HRESULT CapStartCapture(SHORT *pRet) override { return Connected(Y_CapStartCapture, pRet); }
    HRESULT CapStopCapture(SHORT *pRet) override { return Connected(Y_CapStopCapture, pRet); }
    HRESULT CapEnumDrivers(SHORT *) override {
        // The names do not come back through the argument, which is left unwritten: each driver
        // reported by the library goes out as a CapDriver event.
        Y_CapEnumDrivers(reinterpret_cast<YXCAPENUMPROC>(&CapDriverCallback), this);
        return S_OK;
    }
    HRESULT CapSingleFrameStart(SHORT *pRet) override { return Connected(Y_CapStartSingleFrame, pRet); }
    HRESULT CapSingleFrameGet(SHORT *pRet) override { return Connected(Y_CapSingleFrame, pRet); }
    HRESULT CapSingleFrameStop(SHORT *pRet) override { return Connected(Y_CapStopSingleFrame, pRet); }
    // Sends the noted width and height to the driver, keeping every other field of the current
    // format. The old format stays in m_format until the driver has agreed.
    HRESULT CapUpdateVidFormat(SHORT *pRet) override {
        if (!m_connected) return S_FALSE;
        BITMAPINFOHEADER h;
        std::memcpy(&h, m_format, sizeof h);
        h.biWidth = m_fmtWidth, h.biHeight = m_fmtHeight;
        // The image size has to match the new dimensions: 320 by 240 at 24 bits is 24 * 240 * 320
        // / 8 = 230400 bytes. The product is formed in 64 bits, as 32767 by 32767 at 32 bits would
        // overflow an int.
        h.biSizeImage = DWORD(int64_t(h.biBitCount) * m_fmtHeight * m_fmtWidth / 8);
        uint8_t next[44];
        // The header takes 40 of the 44 bytes. Starting from the old block carries the last 4 over
        // before the changed header is laid on top.
        std::memcpy(next, m_format, sizeof next);
        std::memcpy(next, &h, sizeof h);
        const int s = Y_CapSetVidFormat(m_cap, next, 44);
        if (s == 1) {
            std::memcpy(m_format, next, sizeof next);
            m_videoWidth = m_fmtWidth, m_videoHeight = m_fmtHeight;
            if (m_autoResize) Resize();
            SetModified();
            PropertyChanged(37);
            PropertyChanged(38);
        }
        return Status(s, pRet);
    }
    HRESULT CapGetStatusInfo(SHORT *pRet) override {
        if (!m_connected) return S_FALSE;
        const int s = Y_CapGetStatus(m_cap, &m_status);
        if (s == 1) {
            SetModified();
            for (DISPID id : {9, 7, 6, 8}) PropertyChanged(id);
        }
        return Status(s, pRet);
    }
    HRESULT CapSaveFrame(BSTR file, SHORT format, SHORT bits, SHORT quality, LONG multipage, SHORT *pRet) override {
        if (!m_connected) return NotConnected();
        const std::string name = Ansi(file);
        return Status(Y_CapSaveFrame(m_cap, file ? name.c_str() : nullptr, format, bits, quality, multipage), pRet);
    }
    HRESULT CapCopyFrameToClipboard(SHORT *pRet) override {
        if (!m_connected) return NotConnected();
        return Status(Y_CapCopyToClipboard(m_cap), pRet);
    }
    // Takes the current frame by way of a temporary file: the library saves it, it is loaded into
    // the record that m_frame owns, and that record's value is returned. Each call reuses the
    // record, so a value from an earlier call does not keep the earlier picture. In design mode
    // the answer is 0.
    HRESULT get_Bitmap(LONG *p) override {
        if (!p) return E_POINTER;
        if (!AmbientUserMode()) return Out(p, LONG(0));
        if (!m_connected) return NotConnected();
        if (!m_frame.Record()) return Forced(-1);
        m_frame.Clear();
        char dir[MAX_PATH] = "", file[MAX_PATH] = "";
        GetTempPathA(sizeof dir, dir);
        // With a unique number of 0 the function creates the file itself, so it exists from here
        // on and has to be deleted on every path.
        if (!GetTempFileNameA(dir, "Yx", 0, file)) return Forced(YX_ERR_OPEN);
        int s = Y_CapSaveFrame(m_cap, file, 6, 0, 2, 0);
        if (s == 1) s = Y_LoadBitmap(file, m_frame.Record(), 0, 1, nullptr, nullptr);
        // Deleted before the status is looked at, so that a failed save or load leaves no file
        // behind.
        DeleteFileA(file);
        if (s != 1) return Forced(s);
        return Out(p, m_frame.Get());
    }
    HRESULT CapOpenRecord(SHORT device, SHORT buffers, LONG size, SHORT *pRet) override {
        // One recorder at a time: a second open is refused until CapCloseRecord has cleared
        // m_record.
        if (m_record) return Status(-250, pRet);
        HGLOBAL g = BuildFormat(1);
        if (!g) return Status(-1, pRet);
        const int s = Y_CapOpenRecord(&m_record, device, static_cast<waveFormatData *>(GlobalLock(g)), buffers, size,
                                      &RecordProc, this);
        GlobalUnlock(g);
        // The other recorder methods and the destructor go by this pointer alone, so it must be
        // null unless the device is open.
        if (s != 1) m_record = nullptr;
        return Status(s, pRet);
    }
    HRESULT CapStartRecord(SHORT *pRet) override { return Record(Y_CapStartRecord, pRet); }
    HRESULT CapStopRecord(SHORT *pRet) override { return Record(Y_CapStopRecord, pRet); }
    HRESULT CapCloseRecord(SHORT *pRet) override {
        if (!m_record) return Status(-13, pRet);
        const int s = Y_CapCloseRecord(m_record);
        m_record = nullptr; // forgotten whatever the result
        return Status(s, pRet);
    }
    HRESULT CapStartFeedSound(BSTR file, SHORT device, SHORT buffers, SHORT flags, LONG *phSound, SHORT *pRet) override {
        HGLOBAL g = BuildFormat(2);
        if (!g) return Status(-1, pRet);
        const std::string name = Ansi(file);
        void *h = nullptr;
        const int s = Y_CapStartFeedSound(&h, file ? name.c_str() : nullptr, device,
                                          static_cast<waveFormatData *>(GlobalLock(g)), buffers, flags, &FeedProc, this);
        GlobalUnlock(g);
        if (s == 1) {
            // The handle given to the script is what the other feed methods expect back in hSound.
            // It is also kept in m_feeds, from which the destructor stops the sounds that the
            // script left running.
            if (phSound) *phSound = LONG(reinterpret_cast<intptr_t>(h));
            EnterCriticalSection(&m_lock);
            if (m_feeds.size() == m_feeds.capacity()) m_feeds.reserve(m_feeds.size() + 5);
            m_feeds.push_back(h);
            LeaveCriticalSection(&m_lock);
        }
        return Status(s, pRet);
    }
    HRESULT CapStopFeedSound(LONG hSound, LONG whenReady, SHORT *pRet) override {
        void *h = reinterpret_cast<void *>(intptr_t(hSound));
        // The library is called without holding m_lock; the lock covers just the change of the
        // list. If stopping fails, the handle stays in the list and the destructor tries again.
        const int s = Y_CapStopFeedSound(h, whenReady);
        if (s == 1) {
            EnterCriticalSection(&m_lock);
            m_feeds.erase(std::remove(m_feeds.begin(), m_feeds.end(), h), m_feeds.end());
            LeaveCriticalSection(&m_lock);
        }
        return Status(s, pRet);
    }
    HRESULT CapFeedResetSound(LONG hSound, SHORT *pRet) override {
        return Status(Y_CapFeedResetSound(reinterpret_cast<void *>(intptr_t(hSound))), pRet);
    }
    // Accepts a one-dimensional array, directly or behind references. The third argument is not
    // used: the length is taken from the array itself.
    HRESULT CapFeedSound(LONG hSound, VARIANT *data, LONG, SHORT *pRet) override {
        const VARIANT *in = data;
        while (in && in->vt == (VT_BYREF | VT_VARIANT)) in = in->pvarVal;
        if (!in || !(in->vt & VT_ARRAY)) return Status(-13, pRet);
        SAFEARRAY *a = (in->vt & VT_BYREF) ? (in->pparray ? *in->pparray : nullptr) : in->parray;
        if (!a || SafeArrayGetDim(a) != 1) return Status(-13, pRet);
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(a, 1, &lo);
        SafeArrayGetUBound(a, 1, &hi);
        void *bytes = nullptr;
        if (FAILED(SafeArrayAccessData(a, &bytes))) return Status(-13, pRet);
        waveData record{};
        record.lpData = static_cast<uint8_t *>(bytes);
        // Elements times element size: bounds 0 to 99 with 2-byte elements give 200 bytes. An
        // empty array has an upper bound one below the lower and gives 0.
        record.dwBufferLength = record.dwBytesRecorded = uint32_t(std::max<LONG>(0, hi - lo + 1)) * SafeArrayGetElemsize(a);
        record.dwFlags = 1;
        const int s = Y_CapFeedSound(reinterpret_cast<void *>(intptr_t(hSound)), &record);
        // The record points straight into the array, which is therefore locked for exactly the
        // length of the library call, and released whether or not that succeeded.
        SafeArrayUnaccessData(a);
        return Status(s, pRet);
    }
    HRESULT CapSetVolume(SHORT device, LONG line, LONG left, LONG right, SHORT *pRet) override {
        return Status(Y_CapSetVolume(uint32_t(device), uint32_t(line), uint32_t(left), uint32_t(right)), pRet);
    }
    HRESULT CapGetVolume(SHORT device, LONG line, LONG *left, LONG *right, SHORT *pRet) override {
        uint32_t l = 0, r = 0;
        const int s = Y_CapGetVolume(uint32_t(device), uint32_t(line), &l, &r);
        // The caller's variables are written on success alone, and either of them may be null.
        if (s == 1) {
            if (left) *left = LONG(l);
            if (right) *right = LONG(r);
        }
        return Status(s, pRet);
    }
    HRESULT CapSetMute(SHORT device, LONG line, LONG mute, SHORT *pRet) override {
        return Status(Y_CapSetMute(uint32_t(device), uint32_t(line), mute != 0), pRet);
    }
    HRESULT CapIsMuted(SHORT device, LONG line, LONG *mute, SHORT *pRet) override {
        return Flag(Y_CapGetMute, device, line, mute, pRet);
    }
    HRESULT CapSelect(SHORT device, LONG line, LONG select, SHORT *pRet) override {
        return Status(Y_CapSetSelect(uint32_t(device), uint32_t(line), select != 0), pRet);
    }
    HRESULT CapIsSelected(SHORT device, LONG line, LONG *select, SHORT *pRet) override {
        return Flag(Y_CapGetSelect, device, line, select, pRet);
    }
    HRESULT CapEnumMixerLines(SHORT type, SHORT *) override {
        Y_CapEnumMixerLines(type, &MixerLineCallback, this);
        return S_OK;
    }
    HRESULT CapGetDefaultAudFormat(SHORT index, SHORT *pRet) override {
        if (index < 0 || index > 2) return Status(-13, pRet);
        uint32_t size = 0;
        // Asked twice: first without a buffer to learn the size, then with one. The block is never
        // smaller than the 18 bytes of the fixed part, so the second call and TakeFormat have a
        // whole structure to work on.
        if (int s = Y_CapGetDefaultAudFormat(nullptr, &size, nullptr, nullptr); s != 1) return Status(s, pRet);
        std::vector<uint8_t> block;
        try {
            block.assign(std::max<uint32_t>(size, 18), 0);
        } catch (const std::bad_alloc &) {
            return Status(-1, pRet);
        }
        auto *f = reinterpret_cast<waveFormatData *>(block.data());
        if (int s = Y_CapGetDefaultAudFormat(f, &size, nullptr, nullptr); s != 1) return Status(s, pRet);
        TakeFormat(index, block.data(), std::min<size_t>(size, block.size()));
        return Status(1, pRet);
    }
    HRESULT CapGetAudioData(VARIANT *p) override {
        if (!p) return E_POINTER;
        VariantInit(p);
        // The last buffer delivered to the control's thread, from either sound source, or an empty
        // variant when there was none. The caller owns the copy.
        return VariantCopy(p, &m_lastAudio);
    }

    // ---- browsing ----
    bool OnGetDisplayString(DISPID id, std::u16string *out) override {
        // CapAudioFormat is indexed: its value has no single text
        return id != 43 && yxctl::ChoiceText(BrowseTable(), id, static_cast<IYorlCap *>(this), out);
    }
    bool OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *out) override {
        return yxctl::ChoiceStrings(BrowseTable(), id, out);
    }
    bool OnGetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) override {
        return yxctl::ChoiceValue(BrowseTable(), id, cookie, out);
    }

    // The host can be destroyed along with the window it sits in. Forgetting it here keeps OnAudio
    // from posting to it and the destructor from destroying it again, and lets Cap make a new one.
    void HostGone(HWND h) {
        if (h == m_host) m_host = nullptr;
    }

protected:
    // The order matters: first the sources that call in from outside are cut off, then the windows
    // go, then the memory, and the lock last, because the lists are still emptied under it.
    ~CaptureCtrl() override {
        if (m_cap) Y_CapSetMMCallbacks(m_cap, nullptr, nullptr, nullptr, nullptr);
        // the record's thread ends before the windows that its buffers are posted to
        if (m_record) Y_CapCloseRecord(m_record);
        if (m_cap) DestroyWindow(m_cap);
        if (m_host) {
            // Cleared first, so that HostProc no longer finds the control in the messages sent
            // while the window is being destroyed.
            SetWindowLongPtrA(m_host, GWLP_USERDATA, 0);
            DestroyWindow(m_host);
        }
        if (m_paletteMem) {
            GlobalUnlock(m_paletteMem);
            GlobalFree(m_paletteMem);
        }
        for (Slot &s : m_slots) {
            VariantClear(&s.extra);
            if (s.block) GlobalFree(s.block);
        }
        VariantClear(&m_lastAudio);
        std::vector<void *> feeds;
        // Both lists are swapped out under the lock and worked through after it is left, so the
        // library is not called with the lock held. The messages found here were posted but not
        // handled, and their WM_USER will not be processed any more.
        EnterCriticalSection(&m_lock);
        feeds.swap(m_feeds);
        std::set<AudioMessage *> queued;
        queued.swap(m_queued);
        LeaveCriticalSection(&m_lock);
        for (void *h : feeds) Y_CapStopFeedSound(h, 0);
        for (AudioMessage *m : queued) Free(m);
        DeleteCriticalSection(&m_lock);
    }
    void *QueryItf(const IID &iid) override {
        // The class has several bases, so the cast chooses the IYorlCap part, which also serves as
        // the IDispatch of the control.
        if (iid == IID_IDispatch || iid == IID_IYorlCap) return static_cast<IYorlCap *>(this);
        return ControlQueryItf(iid);
    }
    void DoPropExchange(YxPropExchange &px) override {
        yxctl::ExchangeMap(static_cast<IYorlCap *>(this), kPropertyMap, px);
    }
    void OnDraw(HDC hdc, const RECT &bounds, const RECT &) override {
        FillRect(hdc, &bounds, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        RECT r = bounds;
        // BF_ADJUST shrinks r to the area inside the edge, and the host is placed in what remains,
        // so the sunken border stays visible around the picture.
        if (m_look.Appearance() == 1) DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        // Drawing is also what brings the windows into being before a connection, and moves a host
        // made without a parent into the control's window.
        Cap();
        if (m_host && Window())
            SetWindowPos(m_host, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }
    bool OnWindowMessage(UINT m, WPARAM w, LPARAM l, LRESULT *r) override {
        if (m == WM_SETCURSOR) return m_look.SetCursorMessage(*this, l, r);
        if (m == WM_SIZE) {
            // Done before the event, so that a handler which reads ScaleWidth or ScaleHeight sees
            // the values of the new size.
            m_scale.Rederive(ControlSize());
            _DIYorlCapFire::OnSize(Events());
            return false;
        }
        Input(m, w, l);
        return false;
    }
    void OnSizeChanged() override { m_scale.Rederive(ControlSize()); }

private:
    // These three have the types the library asks for and pass on to the exported callbacks, which
    // turn the user pointer back into the control.
    static int StatusProc(char *text, void *user) { return CapStatusCallback(text, user); }
    static int RecordProc(waveData *p, void *user) { return AudioRecordCallback(p, user); }
    static int FeedProc(void *h, unsigned int msg, void *user) { return FeedSoundCallback(h, msg, user); }
    static void Free(AudioMessage *m) {
        VariantClear(&m->data);
        delete m;
    }
    void Changed(DISPID id) {
        SetModified();
        PropertyChanged(id);
    }
    template <class T> HRESULT Stored(T &slot, T v, DISPID id) {
        yxctl::PutProperty<T>(*this, slot, v, id);
        return S_OK;
    }
    // For properties, which have no pRet to carry a status; it differs from Status by the true in
    // the last argument.
    HRESULT Forced(int status) { return m_errors.Return(status, nullptr, true); }
    HRESULT Status(int status, SHORT *pRet) { return m_errors.Return(status, pRet); }
    // Raises an error with its own text instead of going through m_errors, so EnableMethodErrors
    // is not consulted. Other members answer a missing connection with S_FALSE and no text.
    HRESULT NotConnected() {
        const std::u16string source = yxcom::RegisteredProgID(&CLSID_YorlCap);
        return YxComRaiseFor(yxctl::kDesignModeRefused, &IID_IYorlCap, source.c_str(), u"Not Connected To Capture Device");
    }
    HRESULT Connected(int (*call)(HWND), SHORT *pRet) {
        if (!m_connected) return S_FALSE;
        return Status(call(m_cap), pRet);
    }
    HRESULT Record(int (*call)(void *), SHORT *pRet) {
        if (!m_record) return Status(-13, pRet);
        return Status(call(m_record), pRet);
    }
    HRESULT Flag(int (*call)(uint32_t, uint32_t, uint32_t *), SHORT device, LONG line, LONG *out, SHORT *pRet) {
        uint32_t b = 0;
        const int s = call(uint32_t(device), uint32_t(line), &b);
        // Scripts get the flag as -1 or 0, the automation form of a boolean. On failure the
        // variable keeps its value.
        if (s == 1 && out) *out = b ? -1 : 0;
        return Status(s, pRet);
    }
    bool SetOptions(const tagCAPTUREOPTIONS &o) {
        // The library takes a pointer to a non-const structure, so it works on a copy, and what it
        // leaves there becomes m_options.
        tagCAPTUREOPTIONS copy = o;
        if (Y_CapSetOptions(m_cap, &copy) <= 0) return false;
        m_options = copy;
        return true;
    }
    HRESULT Abort(LONG v, LONG &slot, int32_t tagCAPTUREOPTIONS::*field, DISPID id) {
        if (!m_connected) return S_FALSE;
        tagCAPTUREOPTIONS o = m_options;
        // The driver gets 0 or 1 while the property keeps the value as it was put: -1 is sent as 1
        // and still reads as -1. After a new CapConnect the property shows the driver's own
        // number.
        o.*field = v != 0;
        if (!SetOptions(o)) return S_FALSE;
        return Stored(slot, v, id);
    }
    template <class T> HRESULT SlotGet(SHORT i, T Slot::*field, T *p) {
        if (i < 0 || i > 2) return m_errors.Return(-13);
        return Out(p, m_slots[i].*field);
    }
    template <class T> HRESULT SlotPut(SHORT i, T Slot::*field, T v, DISPID id) {
        if (i < 0 || i > 2) return m_errors.Return(-13);
        // Stored without a check against the other fields and without telling the driver. The
        // value counts the next time BuildFormat assembles the slot: on connecting, opening a
        // recorder, starting a feed or showing the format dialog.
        m_slots[i].*field = v;
        Changed(id);
        return S_OK;
    }
    // The format of slot i in global memory (kept until the next one).
    HGLOBAL BuildFormat(int i) {
        Slot &s = m_slots[i];
        // cbSize has 16 bits, so the count is held to that range: 70000 becomes 65535 and -5
        // becomes 0.
        const size_t extra = size_t(std::max<LONG>(0, std::min<LONG>(s.extraSize, 0xFFFF)));
        HGLOBAL g = GlobalAlloc(GHND, sizeof(waveFormatData) + extra);
        if (!g) return nullptr;
        auto *p = static_cast<uint8_t *>(GlobalLock(g));
        waveFormatData f{};
        f.wFormatTag = uint16_t(s.tag), f.nChannels = uint16_t(s.channels);
        f.nSamplesPerSec = uint32_t(s.rate), f.nAvgBytesPerSec = uint32_t(s.avg);
        f.nBlockAlign = uint16_t(s.align), f.wBitsPerSample = uint16_t(s.bits), f.cbSize = uint16_t(extra);
        std::memcpy(p, &f, sizeof f);
        // Tag 1 is PCM, which has no extra bytes; for it the data is not looked at.
        if (s.tag != 1 && extra) {
            const VARIANT &v = s.extra;
            if ((v.vt == (VT_ARRAY | VT_UI1) || v.vt == (VT_ARRAY | VT_I1)) && v.parray) {
                void *data = nullptr;
                LONG lo = 0, hi = -1;
                SafeArrayGetLBound(v.parray, 1, &lo);
                SafeArrayGetUBound(v.parray, 1, &hi);
                if (SUCCEEDED(SafeArrayAccessData(v.parray, &data))) {
                    // The shorter of the declared size and the array decides: with a size of 10
                    // and an array of 4 bytes, 4 are copied and 6 stay zero; with a size of 4 and
                    // 10 bytes, the first 4 are taken.
                    std::memcpy(p + sizeof f, data, std::min<size_t>(extra, size_t(std::max<LONG>(0, hi - lo + 1))));
                    SafeArrayUnaccessData(v.parray);
                }
            } else if (v.vt == VT_BSTR && v.bstrVal) {
                const std::string t = Ansi(v.bstrVal);
                std::memcpy(p + sizeof f, t.data(), std::min(extra, t.size()));
            }
        }
        GlobalUnlock(g);
        // The old block is freed once the new one is complete, so a failed allocation above leaves
        // it in place. Callers lock and unlock the returned handle but must not free it; it is
        // valid until the same slot is built again.
        if (s.block) GlobalFree(s.block);
        s.block = g;
        return g;
    }
    // A format from the library into slot i.
    void TakeFormat(int i, const uint8_t *block, size_t size) {
        // A block too short for the fixed part is ignored and the slot stays unchanged.
        if (size < sizeof(waveFormatData)) return;
        waveFormatData f;
        std::memcpy(&f, block, sizeof f);
        Slot &s = m_slots[i];
        uint32_t flag = 0;
        Y_CapGetIDFromAud(&f, &flag);
        // flag starts at 0, so a format the library has no id for, or a failed lookup, ends up as
        // -1, the "FILE_WAV_OTHER" of the browse table.
        s.flag = flag >= 1 ? SHORT(flag) : SHORT(-1);
        s.tag = SHORT(f.wFormatTag), s.channels = SHORT(f.nChannels);
        s.rate = LONG(f.nSamplesPerSec), s.avg = LONG(f.nAvgBytesPerSec);
        s.align = SHORT(f.nBlockAlign), s.bits = SHORT(f.wBitsPerSample);
        VariantClear(&s.extra);
        s.extraSize = 0;
        if (f.wFormatTag != 1 && f.cbSize) {
            // The format's own count is not relied on beyond the block: with cbSize 32 in a block
            // of 40 bytes, 40 - 18 = 22 bytes are taken.
            const size_t n = std::min<size_t>(f.cbSize, size - sizeof f);
            s.extraSize = LONG(n);
            if (SAFEARRAY *a = SafeArrayCreateVector(VT_UI1, 0, ULONG(n))) {
                void *data = nullptr;
                if (SUCCEEDED(SafeArrayAccessData(a, &data))) {
                    std::memcpy(data, block + sizeof f, n);
                    SafeArrayUnaccessData(a);
                }
                // The array now belongs to the slot and is freed by the next VariantClear on it.
                s.extra.vt = VT_ARRAY | VT_UI1;
                s.extra.parray = a;
            }
        }
    }
    void ReadFormat() {
        uint32_t size = sizeof m_format;
        // Cleared first, so after a failed read the format is all zero and not that of an earlier
        // driver; OnVideo then computes an image of 0 bytes and copies no pixels.
        std::memset(m_format, 0, sizeof m_format);
        if (Y_CapGetVidFormat(m_cap, m_format, &size) == 1) {
            BITMAPINFOHEADER h;
            std::memcpy(&h, m_format, sizeof h);
            m_fmtWidth = SHORT(h.biWidth), m_fmtHeight = SHORT(h.biHeight);
        }
    }
    void RefillPalette() {
        // Without a palette in the last status the old colours stay. The same holds for the
        // entries past n: a palette of 16 colours replaces 0 to 15.
        if (!m_palette || !m_status.hPalCurrent) return;
        PALETTEENTRY pe[256] = {};
        const UINT n = GetPaletteEntries(m_status.hPalCurrent, 0, 256, pe);
        for (UINT i = 0; i < n && i < 256; ++i) {
            m_palette[i].rgbBlue = pe[i].peBlue;
            m_palette[i].rgbGreen = pe[i].peGreen;
            m_palette[i].rgbRed = pe[i].peRed;
            m_palette[i].rgbReserved = 0;
        }
    }
    void Resize() {
        RECT r{};
        // A width of 0 means that no video size is known yet. The top-left corner is kept and the
        // far edges move: a left of 10 and a video of 320 give a right of 330.
        if (!m_videoWidth || !GetRectInContainer(&r)) return;
        r.right = r.left + m_videoWidth;
        r.bottom = r.top + m_videoHeight;
        SetRectInContainer(&r);
    }
    // The capture window: the library's, inside the control's own child of
    // class "ClsCapWin" (a hidden window of its own while the control has none).
    HWND Cap() {
        HWND parent = Window();
        // The host may have been made before the control had a window. It is then moved in, and
        // its style changed from a hidden top-level window to a visible child.
        if (m_host && parent && GetParent(m_host) != parent) {
            SetParent(m_host, parent);
            SetWindowLongPtrA(m_host, GWL_STYLE, LONG_PTR(WS_CHILD | WS_VISIBLE));
        }
        if (!m_host) {
            // A function-local static, so the window class is registered once however many
            // controls are created.
            static ATOM atom = [] {
                WNDCLASSA wc{};
                wc.lpfnWndProc = HostProc;
                wc.hInstance = YxModuleFromAddress(reinterpret_cast<const void *>(&HostProc));
                wc.lpszClassName = kHostClass;
                return RegisterClassA(&wc);
            }();
            (void)atom;
            const SIZE s = ControlSize();
            m_host = CreateWindowExA(0, kHostClass, "", parent ? WS_CHILD | WS_VISIBLE : 0, 0, 0, s.cx, s.cy, parent,
                                     nullptr, YxModuleFromAddress(reinterpret_cast<const void *>(&HostProc)), nullptr);
            // Set after creation, so HostProc finds no control for the messages sent while the
            // window is being made and leaves them to the default handling.
            if (m_host) SetWindowLongPtrA(m_host, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        }
        if (!m_cap && m_host) {
            const SIZE s = ControlSize();
            m_cap = Y_CapCreateWin(nullptr, WS_CHILD | WS_VISIBLE, kInset, kInset, s.cx - kInset, s.cy - kInset, m_host);
        }
        return m_cap;
    }
    void Input(UINT m, WPARAM w, LPARAM l) { yxctl::FireMouseAndKeys<_DIYorlCapFire>(Events(), m_scale, m, w, l); }

    yxctl::MethodErrors m_errors;
    yxctl::ControlScale m_scale{1};
    CRITICAL_SECTION m_lock;
    HWND m_host = nullptr, m_cap = nullptr;
    bool m_connected = false;
    tagCAPSTATUSINFO m_status{};
    tagCAPTUREOPTIONS m_options{};
    uint8_t m_format[44] = {};
    HGLOBAL m_paletteMem = nullptr;
    RGBQUAD *m_palette = nullptr;
    // Slot 0 is the sound of video captures, 1 the recorder's and 2 that of fed sounds.
    Slot m_slots[3];
    std::string m_workFile;
    LONG m_workSize = 2097152;
    void *m_record = nullptr;
    std::vector<void *> m_feeds; // under m_lock
    std::set<AudioMessage *> m_queued; // posted, not yet handled; under m_lock
    std::atomic<SHORT> m_peak{0};
    VARIANT m_lastAudio{};
    yxctl::BitmapOwner m_frame;
    yxctl::StockLook m_look;
    LONG m_autoResize = -1, m_captureAudio = -1, m_abortLeft = 1, m_abortRight = 0;
    LONG m_enableStatus = 0, m_enableEvents = 0;
    SHORT m_percentDrop = 0, m_timeLimit = 0, m_displayMode = 0;
    FLOAT m_fps = 0, m_previewRate = 15.0f;
    SHORT m_fmtWidth = 0, m_fmtHeight = 0, m_videoWidth = 0, m_videoHeight = 0;
};

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto *c = reinterpret_cast<CaptureCtrl *>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (m == WM_USER) {
        // Without a control the message is swallowed but not freed: the pointer is then no longer
        // this window's to use, and the destructor releases what is left in m_queued.
        if (c) c->OnAudioMessage(reinterpret_cast<AudioMessage *>(l));
        return 0;
    }
    // The range runs from mouse moves to the right button's release and so includes the left
    // button. The input is reported as the control's and still goes on to the default handling.
    if (c && ((m >= WM_MOUSEMOVE && m <= WM_RBUTTONUP) || m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR))
        c->OnHostInput(m, w, l);
    if (m == WM_DESTROY && c) c->HostGone(h);
    return DefWindowProcA(h, m, w, l);
}

HRESULT CreateControl(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<CaptureCtrl>(outer, iid, ppv); }

const yxcom::ClassRow kControlRow = yxctl::FamilyAControl("YorlCap", u"Yorl Capture Control (12.1)",
                                                          u"YorlCap.YorlCapCtrl.121", u"YorlCap.YorlCapCtrl",
                                                          yxctl::kMiscVisible);

// The row of null pointers ends the table.
const yxcom::ServerClass kClasses[] = {{&kControlRow, &CLSID_YorlCap, CreateControl}, {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YorlCapLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)

int CapDriverCallback(int nIndex, char *pszName, char *, void *pUser) {
    if (pUser) static_cast<CaptureCtrl *>(pUser)->OnDriver(nIndex, pszName);
    return 1;
}
int CapStatusCallback(char *pszStatus, void *pUser) {
    if (pUser) static_cast<CaptureCtrl *>(pUser)->OnStatus(pszStatus);
    return 1;
}
int VideoCallback(videoData *p, void *pUser) {
    if (pUser && p) static_cast<CaptureCtrl *>(pUser)->OnVideo(p);
    return 1;
}
int AudioCaptureCallback(waveData *p, void *pUser) {
    // 1 is also the answer when there is no control or no buffer, so the library gets the same
    // result as for a buffer that was handled.
    return pUser && p ? static_cast<CaptureCtrl *>(pUser)->OnAudio(p, 0) : 1;
}
int AudioRecordCallback(waveData *p, void *pUser) {
    return pUser && p ? static_cast<CaptureCtrl *>(pUser)->OnAudio(p, 1) : 1;
}
int FeedSoundCallback(void *hSound, unsigned int uMsg, void *pUser) {
    return pUser ? static_cast<CaptureCtrl *>(pUser)->OnFeed(hSound, uMsg) : 1;
}
void MixerLineCallback(_MIXERLINEINFO *p, void *pUser) {
    if (pUser && p) static_cast<CaptureCtrl *>(pUser)->OnMixerLine(p);
}
