// YMMCapture: the capture library's window, driver, feed, record, format and
// mixer calls, and its callbacks turned into virtuals.
#include "bitmap_internal.h"

#include <yx/classlib/capture.h>

using namespace yx::classlib;

namespace {

constexpr int kCaptureNotLoaded = -1049;
constexpr int kNoCaptureWindow = -299;
constexpr int kNotConnected = -272;
constexpr int kAlreadyConnected = -277;
constexpr int kWindowMade = -1012;
constexpr int kNoFeed = -1017;

} // namespace

#define CAP_CALL(cell, ...) Recorded(CallCell(cell, kCaptureNotLoaded __VA_OPT__(, ) __VA_ARGS__))
#define CAP_READY()                       \
    if (int ready_ = Ready(); ready_ != 1) \
    return ready_
#define CAP_CHECK(ok) \
    if (!(ok)) return Recorded(kInvalidParameters)

// ---- life ----

YMMCapture::YMMCapture() { InitializeClass(); }

YMMCapture::YMMCapture(HWND hWndParent, int nDriver, char *pszName, unsigned long dwStyle, int x, int y, int cx,
                       int cy) {
    InitializeClass();
    if (!IsWindow(hWndParent)) {
        RecordError(kInvalidParameters);
        return;
    }
    if (CreateWin(hWndParent, pszName, dwStyle, x, y, cx, cy) == 1) Connect(nDriver);
}

YMMCapture *YMMCapture::Yorl_CreateYMMCapture() { return new (std::nothrow) YMMCapture; }

void YMMCapture::InitializeClass() {
    m_hWnd = nullptr;
    m_uMMCallbacks = 0;
    m_hRecord = nullptr;
    m_hFeed = nullptr;
    m_uConnected = 0;
}

YMMCapture::~YMMCapture() {
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWin();
    if (m_hFeed) StopFeedSound(0);
}

BOOL YMMCapture::IsValid() { return m_hWnd && IsWindow(m_hWnd) ? TRUE : FALSE; }
HWND YMMCapture::GetHwnd() { return m_hWnd; }
void *YMMCapture::GeRecordSoundHandle() { return m_hRecord; }
void *YMMCapture::GetFeedSoundHandle() { return m_hFeed; }

int YMMCapture::Ready() {
    if (!IsValid()) return Recorded(kNoCaptureWindow);
    if (!m_uConnected) return Recorded(kNotConnected);
    return 1;
}

// ---- window and driver ----

int YMMCapture::CreateWin(HWND hWndParent, char *pszName, unsigned long dwStyle, int x, int y, int cx, int cy) {
    if (IsValid()) return Recorded(kWindowMade);
    if (!IsWindow(hWndParent)) RecordError(kInvalidParameters);
    if (!_pY_CapCreateWin) {
        RecordError(kCaptureNotLoaded);
        return Recorded(kNoCaptureWindow);
    }
    m_hWnd = _pY_CapCreateWin(pszName, DWORD(dwStyle), x, y, cx, cy, hWndParent);
    return Recorded(m_hWnd ? 1 : kNoCaptureWindow);
}

int YMMCapture::DestroyWin() {
    if (!IsValid()) return Recorded(0);
    const BOOL done = DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    return Recorded(done ? 1 : 0);
}

int YMMCapture::Connect(int nDriver) {
    if (!IsValid()) return Recorded(kNoCaptureWindow);
    if (m_uConnected) return Recorded(kAlreadyConnected);
    const int r = CAP_CALL(_pY_CapConnect, m_hWnd, nDriver);
    m_uConnected = r == 1;
    return r;
}

int YMMCapture::Disconnect() {
    if (!IsValid()) return Recorded(kNoCaptureWindow);
    if (!m_uConnected) return Recorded(1);
    m_uConnected = 0;
    return CAP_CALL(_pY_CapDisconnect, m_hWnd);
}

int YMMCapture::EnumDrivers() {
    if (!IsValid()) return Recorded(kNoCaptureWindow);
    return CAP_CALL(_pY_CapEnumDrivers, reinterpret_cast<YXCAPENUMPROC>(&EnumDriverCS), static_cast<void *>(this));
}

int YMMCapture::IsOptionAvailable(unsigned int nOption) {
    if (!IsValid()) return Recorded(kNoCaptureWindow);
    if (!_pY_CapIsOptionAvailable) {
        RecordError(kCaptureNotLoaded);
        return 0;
    }
    RecordError(1);
    return _pY_CapIsOptionAvailable(m_hWnd, int(nOption));
}

int YMMCapture::EnableStatusCallback(unsigned int bEnable) {
    CAP_READY();
    return CAP_CALL(_pY_CapSetStatusCB, m_hWnd, bEnable ? reinterpret_cast<YXCAPSTATUSPROC>(&StatusCS) : nullptr,
                    static_cast<void *>(this));
}

int YMMCapture::EnableMMCallbacks(unsigned int bVideo, unsigned int bAudio) {
    CAP_READY();
    const int r = CAP_CALL(_pY_CapSetMMCallbacks, m_hWnd, bVideo ? reinterpret_cast<void *>(&VideoDataCS) : nullptr,
                           static_cast<void *>(this), bAudio ? reinterpret_cast<void *>(&AudioDataCS) : nullptr,
                           static_cast<void *>(this));
    if (r == 1) m_uMMCallbacks = 1;
    return r;
}

// ---- capture operations ----

int YMMCapture::SetWorkFile(char *pszFile, unsigned long ulSize) {
    CAP_READY();
    return CAP_CALL(_pY_CapSetWorkFile, m_hWnd, pszFile, int(ulSize));
}
int YMMCapture::CopyFileAs(char *pszFile) {
    CAP_READY();
    CAP_CHECK(pszFile);
    return CAP_CALL(_pY_CapCopyFileAs, m_hWnd, pszFile);
}
int YMMCapture::SaveFrame(char *pszFile, int nFormat, int nBitsPerPixel, int nQuality, unsigned int uFlags) {
    CAP_READY();
    CAP_CHECK(pszFile);
    return CAP_CALL(_pY_CapSaveFrame, m_hWnd, pszFile, nFormat, nBitsPerPixel, nQuality, int(uFlags));
}
int YMMCapture::SetOverlay(unsigned int bOverlay) {
    CAP_READY();
    return CAP_CALL(_pY_CapSetOverlay, m_hWnd, int(bOverlay));
}
int YMMCapture::SetVidOffset(int nX, int nY) {
    CAP_READY();
    return CAP_CALL(_pY_CapSetVidOffset, m_hWnd, nX, nY);
}
int YMMCapture::CopyToClipboard() {
    CAP_READY();
    return CAP_CALL(_pY_CapCopyToClipboard, m_hWnd);
}
int YMMCapture::SetOptions(tagCAPTUREOPTIONS *pOptions) {
    CAP_READY();
    CAP_CHECK(pOptions);
    return CAP_CALL(_pY_CapSetOptions, m_hWnd, pOptions);
}
int YMMCapture::GetOptions(tagCAPTUREOPTIONS *pOptions) {
    CAP_READY();
    CAP_CHECK(pOptions);
    return CAP_CALL(_pY_CapGetOptions, m_hWnd, pOptions);
}
int YMMCapture::GetStatus(tagCAPSTATUSINFO *pStatus) {
    CAP_READY();
    CAP_CHECK(pStatus);
    return CAP_CALL(_pY_CapGetStatus, m_hWnd, pStatus);
}
int YMMCapture::SetPreview(unsigned int uMode, float fRate, unsigned int uFlags) {
    CAP_READY();
    return CAP_CALL(_pY_CapSetPreview, m_hWnd, BOOL(uMode), fRate, int(uFlags));
}
int YMMCapture::StopCapture() {
    CAP_READY();
    return CAP_CALL(_pY_CapStopCapture, m_hWnd);
}
int YMMCapture::StartCapture() {
    CAP_READY();
    return CAP_CALL(_pY_CapStartCapture, m_hWnd);
}
int YMMCapture::DisplayDlg(unsigned int nDlg) {
    CAP_READY();
    CAP_CHECK(nDlg == 3 || nDlg == 5 || nDlg == 6 || nDlg == 7);
    return CAP_CALL(_pY_CapDisplayDlg, m_hWnd, int(nDlg));
}
int YMMCapture::SetVidFormat(BITMAPINFO *pFormat, unsigned int uSize) {
    CAP_READY();
    CAP_CHECK(pFormat);
    return CAP_CALL(_pY_CapSetVidFormat, m_hWnd, static_cast<const void *>(pFormat), uint32_t(uSize));
}
int YMMCapture::GetVidFormat(BITMAPINFO *pFormat, unsigned int *puSize) {
    CAP_READY();
    return CAP_CALL(_pY_CapGetVidFormat, m_hWnd, static_cast<void *>(pFormat), reinterpret_cast<uint32_t *>(puSize));
}
int YMMCapture::SetAudFormat(waveFormatData *pFormat, unsigned int uSize) {
    CAP_READY();
    CAP_CHECK(pFormat);
    return CAP_CALL(_pY_CapSetAudFormat, m_hWnd, pFormat, int(uSize));
}
int YMMCapture::GetAudFormat(waveFormatData *pFormat, unsigned int *puSize) {
    CAP_READY();
    return CAP_CALL(_pY_CapGetAudFormat, m_hWnd, pFormat, reinterpret_cast<uint32_t *>(puSize));
}
int YMMCapture::StartSingleFrame() {
    CAP_READY();
    return CAP_CALL(_pY_CapStartSingleFrame, m_hWnd);
}
int YMMCapture::SingleFrame() {
    CAP_READY();
    return CAP_CALL(_pY_CapSingleFrame, m_hWnd);
}
int YMMCapture::StopSingleFrame() {
    CAP_READY();
    return CAP_CALL(_pY_CapStopSingleFrame, m_hWnd);
}
int YMMCapture::GetFrame() {
    CAP_READY();
    return CAP_CALL(_pY_CapGetFrame, m_hWnd);
}

// ---- sound output ----

int YMMCapture::StartFeedSound(char *pszDevice, unsigned int uDevice, waveFormatData *pFormat, unsigned int uBuffers,
                               unsigned int uFlags) {
    if (m_hFeed) StopFeedSound(0);
    return CAP_CALL(_pY_CapStartFeedSound, &m_hFeed, pszDevice, int(uDevice), pFormat, int(uBuffers), int(uFlags),
                    (uFlags & 2) ? &FeedSoundCS : nullptr, static_cast<void *>(this));
}
int YMMCapture::StopFeedSound(unsigned int uFlag) {
    if (!m_hFeed) return Recorded(1);
    void *h = m_hFeed;
    m_hFeed = nullptr; // cleared whatever the result
    return CAP_CALL(_pY_CapStopFeedSound, h, int(uFlag));
}
int YMMCapture::FeedSound(waveData *pData) {
    CAP_CHECK(pData);
    if (!m_hFeed) return Recorded(kNoFeed);
    return CAP_CALL(_pY_CapFeedSound, m_hFeed, pData);
}
int YMMCapture::FeedResetSound() {
    if (!m_hFeed) return Recorded(kNoFeed);
    return CAP_CALL(_pY_CapFeedResetSound, m_hFeed);
}
int YMMCapture::PauseFeedSound(unsigned int bPause) {
    if (!m_hFeed) return Recorded(kNoFeed);
    return CAP_CALL(_pY_CapPauseFeedSound, m_hFeed, int(bPause));
}

// ---- sound input ----

int YMMCapture::OpenRecord(unsigned int uDevice, waveFormatData *pFormat, unsigned int uBuffers, long lBufferSize) {
    if (m_hRecord) {
        CAP_CALL(_pY_CapCloseRecord, m_hRecord);
        m_hRecord = nullptr;
    }
    CAP_CHECK(pFormat);
    return CAP_CALL(_pY_CapOpenRecord, &m_hRecord, int(uDevice), pFormat, int(uBuffers), lBufferSize, &RecordCS,
                    static_cast<void *>(this));
}
int YMMCapture::StartRecord() { return CAP_CALL(_pY_CapStartRecord, m_hRecord); }
int YMMCapture::StopRecord() { return CAP_CALL(_pY_CapStopRecord, m_hRecord); }
int YMMCapture::CloseRecord() {
    if (!m_hRecord) return Recorded(kNoFeed);
    void *h = m_hRecord;
    m_hRecord = nullptr; // cleared whatever the result
    return CAP_CALL(_pY_CapCloseRecord, h);
}

// ---- formats and the mixer ----

int YMMCapture::GetIDFromAud(waveFormatData *pFormat, unsigned int *puID) {
    CAP_CHECK(pFormat && puID);
    return CAP_CALL(_pY_CapGetIDFromAud, pFormat, reinterpret_cast<uint32_t *>(puID));
}
int YMMCapture::GetAudFromID(waveFormatData *pFormat, unsigned int uID) {
    CAP_CHECK(pFormat && uID);
    return CAP_CALL(_pY_CapGetAudFromID, pFormat, uint32_t(uID));
}
int YMMCapture::GetDefaultAudFormat(waveFormatData *pFormat, unsigned int *puSize, char *psz1, char *psz2) {
    return CAP_CALL(_pY_CapGetDefaultAudFormat, pFormat, reinterpret_cast<uint32_t *>(puSize), psz1, psz2);
}
int YMMCapture::ChooseAudFormat(HWND hWnd, waveFormatData *pFormat, unsigned int *puSize, char *psz1, char *psz2,
                                unsigned int uFlags) {
    CAP_CHECK(IsWindow(hWnd));
    return CAP_CALL(_pY_CapChooseAudFormat, hWnd, pFormat, reinterpret_cast<uint32_t *>(puSize), psz1, psz2,
                    uint32_t(uFlags));
}
int YMMCapture::EnumMixerLines(int nFlags) {
    if (_pY_CapEnumMixerLines)
        _pY_CapEnumMixerLines(nFlags, &EnumMixerLineCS, static_cast<void *>(this));
    else
        RecordError(kCaptureNotLoaded);
    return Recorded(1);
}
int YMMCapture::SetVolume(unsigned long ulLine, unsigned long ulControl, unsigned int uLeft, unsigned int uRight) {
    return CAP_CALL(_pY_CapSetVolume, uint32_t(ulLine), uint32_t(ulControl), uint32_t(uLeft), uint32_t(uRight));
}
int YMMCapture::GetVolume(unsigned long ulLine, unsigned long ulControl, unsigned int *puLeft, unsigned int *puRight) {
    CAP_CHECK(puLeft && puRight);
    return CAP_CALL(_pY_CapGetVolume, uint32_t(ulLine), uint32_t(ulControl), reinterpret_cast<uint32_t *>(puLeft),
                    reinterpret_cast<uint32_t *>(puRight));
}
int YMMCapture::SetMute(unsigned long ulLine, unsigned long ulControl, unsigned int bMute) {
    return CAP_CALL(_pY_CapSetMute, uint32_t(ulLine), uint32_t(ulControl), uint32_t(bMute));
}
int YMMCapture::GetMute(unsigned long ulLine, unsigned long ulControl, unsigned int *pbMute) {
    CAP_CHECK(pbMute);
    return CAP_CALL(_pY_CapGetMute, uint32_t(ulLine), uint32_t(ulControl), reinterpret_cast<uint32_t *>(pbMute));
}
int YMMCapture::SetSelect(unsigned long ulLine, unsigned long ulControl, unsigned int bSelect) {
    return CAP_CALL(_pY_CapSetSelect, uint32_t(ulLine), uint32_t(ulControl), uint32_t(bSelect));
}
int YMMCapture::GetSelect(unsigned long ulLine, unsigned long ulControl, unsigned int *pbSelect) {
    CAP_CHECK(pbSelect);
    return CAP_CALL(_pY_CapGetSelect, uint32_t(ulLine), uint32_t(ulControl), reinterpret_cast<uint32_t *>(pbSelect));
}
int YMMCapture::GetAudioPeak(waveFormatData *pFormat, waveData *pData, int *pnPeak) {
    CAP_CHECK(pFormat && pData && pnPeak);
    return CAP_CALL(_pY_CapGetAudioPeak, pFormat, pData, pnPeak);
}
int YMMCapture::GetMetrics(unsigned int uWhich, void *pOut) {
    CAP_CHECK(pOut);
    return CAP_CALL(_pY_CapGetMetrics, uint32_t(uWhich), pOut);
}

// ---- callbacks ----

int YMMCapture::EnumDriverCallBack(int, char *, char *) { return Recorded(1); }
int YMMCapture::VideoDataCallBack(videoData *) { return Recorded(1); }
int YMMCapture::AudioDataCallBack(waveData *) { return Recorded(1); }
int YMMCapture::FeedSoundCallBack(unsigned int) { return Recorded(1); }
int YMMCapture::RecordCallBack(waveData *) { return Recorded(1); }
void YMMCapture::EnumMixerLineCallBack(_MIXERLINEINFO *) { RecordError(1); }
int YMMCapture::StatusCallBack(char *) { return Recorded(1); }

int YMMCapture::EnumDriverCS(int nIndex, char *pszName, char *pszVersion, void *pUser) {
    auto *c = static_cast<YMMCapture *>(pUser);
    return c && c->IsCallBackEnabled() ? c->EnumDriverCallBack(nIndex, pszName, pszVersion) : 1;
}
int YMMCapture::VideoDataCS(videoData *pData, void *pUser) {
    auto *c = static_cast<YMMCapture *>(pUser);
    return c && c->m_uMMCallbacks ? c->VideoDataCallBack(pData) : 1;
}
int YMMCapture::AudioDataCS(waveData *pData, void *pUser) {
    auto *c = static_cast<YMMCapture *>(pUser);
    return c && c->m_uMMCallbacks ? c->AudioDataCallBack(pData) : 1;
}
int YMMCapture::FeedSoundCS(void *, unsigned int uMsg, void *pUser) {
    auto *c = static_cast<YMMCapture *>(pUser);
    return c && c->IsCallBackEnabled() ? c->FeedSoundCallBack(uMsg) : 1;
}
int YMMCapture::RecordCS(waveData *pData, void *pUser) {
    auto *c = static_cast<YMMCapture *>(pUser);
    return c && c->IsCallBackEnabled() ? c->RecordCallBack(pData) : 1;
}
void YMMCapture::EnumMixerLineCS(_MIXERLINEINFO *pLine, void *pUser) {
    auto *c = static_cast<YMMCapture *>(pUser);
    if (c && c->IsCallBackEnabled()) c->EnumMixerLineCallBack(pLine);
}
int YMMCapture::StatusCS(char *pszStatus, void *pUser) {
    auto *c = static_cast<YMMCapture *>(pUser);
    return c && c->IsCallBackEnabled() ? c->StatusCallBack(pszStatus) : 1;
}
