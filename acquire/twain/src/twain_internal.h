// The TWAIN library's per-thread record and the calls its parts share.
#ifndef YX_TWAIN_INTERNAL_H
#define YX_TWAIN_INTERNAL_H

#include <yx/yxtwain.h>
#include <yx/yxtwainproto.h>

namespace yx::twain {

// The library's own marker of a file acquisition among the flags.
constexpr UINT kFileAcquire = 256;
constexpr int kDefaultFormat = 99;

struct MemXferState {
    HGLOBAL hStrip;
    uint8_t *pStrip;
    uint32_t uStripSize;
    TW_IMAGEMEMXFER Xfer;
    uint8_t *pRow;
    int nPlane;
};

// What ReadRange last learned of one setting, in whole numbers. SetScaled and ScaleBack convert
// between this range and the scale of -1000 to 1000, and uItemType tells SetScaled whether to send
// a FIX32.
struct RangeCache {
    uint16_t uItemType;
    int32_t nMin, nMax, nStep, nDefault, nCurrent;
};

struct YorlTwainSession {
    HWND hWnd;
    struct_YORL_Bitmap *pBitmap;
    UINT uFlags;
    TWAINCALLBACK pfnCallback;
    void *pUserData;
    int nTransferred;
    DSMENTRYPROC pfnDSM;
    HMODULE hDSM;
    TW_IDENTITY AppId;
    TW_IDENTITY SourceId;
    TW_USERINTERFACE UI;
    TW_PENDINGXFERS Pending;
    TW_IMAGEINFO ImageInfo;
    // Points at the caller's record while Y_TwainSetProps negotiates, and back at the thread's own
    // Props when that call returns.
    tagTWAINPROPERTIES *pProps;
    MemXferState Mem;
    RangeCache Brightness;
    RangeCache Contrast;
    int nCaps;
    // Allocated with calloc and owned by the session. Null means the list is not known and ReadCap
    // asks the source about any capability; once a list is held, a capability missing from it is
    // refused without a call.
    uint32_t *pCaps;
    TW_SETUPFILEXFER FileXfer;
    char szBaseName[256];
    TWAINFILECALLBACK pfnFile;
    int nFormats;
    // Owned by the session like pCaps, and null with a count of 0 after a failed read.
    uint16_t *pFormats;
};

struct YorlTwainThreadData {
    HMODULE hModule;
    tagTWAINPROPERTIES Props;
    YorlTwainSession Session;
};

YorlTwainThreadData *ThreadRecord();

// Copies at most n characters of a text field and ends the copy there.
inline void CopyText(char *pDst, const char *pSrc, size_t n) {
    // pDst needs room for n + 1 bytes, because the terminator is written after the copied
    // characters. With n = 33 up to 34 bytes are written.
    size_t len = 0;
    while (len < n && pSrc[len]) ++len;
    for (size_t i = 0; i < len; ++i) pDst[i] = pSrc[i];
    pDst[len] = 0;
}

// ---- the source manager (twain_session.cpp) ----
TW_UINT16 CallSource(YorlTwainSession &s, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void *data);
TW_UINT16 CallManager(YorlTwainSession &s, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void *data);
int TakeStatus(YorlTwainSession &s);
int OpenManager(YorlTwainSession &s, bool *pbOpened);
int CloseManager(YorlTwainSession &s, bool bUnloadAlways);
int OpenSource(YorlTwainSession &s);
int CloseSource(YorlTwainSession &s);
void CloseSession(YorlTwainSession &s);
void BindSession(YorlTwainSession &s, HWND hWnd);

// ---- transfers (twain_xfer.cpp) ----
int NativeTransfer(YorlTwainSession &s);
int MemoryTransfer(YorlTwainSession &s);
int FileTransfer(YorlTwainSession &s);

// ---- properties and capabilities (twain_props.cpp) ----
void DefaultProps(tagTWAINPROPERTIES *p);
int SetCapOne(YorlTwainSession &s, TW_UINT16 cap, TW_UINT16 itemType, int32_t value);
int GetCapCurrent(YorlTwainSession &s, TW_UINT16 cap, int32_t *pValue);
void ReadSupportedCaps(YorlTwainSession &s);
int ReadFileFormats(YorlTwainSession &s);
void NegotiateAcquire(YorlTwainSession &s, tagTWAINPROPERTIES &p);
void NegotiateProps(YorlTwainSession &s, tagTWAINPROPERTIES &p);
void ReadBack(YorlTwainSession &s, tagTWAINPROPERTIES &p, UINT uFlags);

} // namespace yx::twain

#endif
