/* yxmedia: plays, edits, records and saves video and sound media (AVI, WAV
 * and MPEG read through ffmpeg's libraries; AVI and WAV written through them,
 * MPEG through the toolkit's encoder). The caller keeps the media handle:
 * 116 bytes of its own that Y_MMInit prepares and the loads fill. Position
 * and playing follow the platform's virtual clock. */
#ifndef YX_MEDIA_H
#define YX_MEDIA_H

#include <yx/yxkernel.h>
#include <yx/yxplatform.h>

#include <stdint.h>

#define YX_MEDIA_HANDLE_SIZE 116
#define YX_MEDIA_OPTIONS_SIZE 316
#define YX_MEDIA_EDITINFO_SIZE 72

/* The handle as a type of its own (its fields are reached by offset). */
typedef struct tagMEDIAHANDLE {
    uint8_t bytes[YX_MEDIA_HANDLE_SIZE];
} tagMEDIAHANDLE;

/* Byte offsets of the handle's public fields (32-bit unless noted). */
#define YX_MMH_WIDTH 20
#define YX_MMH_HEIGHT 24
#define YX_MMH_OPENMODE 28  /* 1 opened for editing */
#define YX_MMH_LENGTH 32    /* frames of the active video (or of the sound) */
#define YX_MMH_FLAGS 36     /* bit 0: media allocated */
#define YX_MMH_EDITINFO 44  /* 72 bytes, the record below */
#define YX_MMH_FRAMERATE 64 /* whole frames a second of the active video */
#define YX_MMH_STREAMS 88
#define YX_MMH_NOTIFYWIN 96 /* pointer-sized */

/* The edit information at byte 44 of the handle (packed so that the
 * windows fall at 96 and 104 of the handle). */
#pragma pack(push, 4)
typedef struct tagEDITINFO {
    int32_t nActiveVideo;   /* 44 */
    int32_t nActiveAudio;   /* 48 */
    int32_t nTimeFormat;    /* 52 */
    int32_t nClipStart;     /* 56 */
    int32_t nClipEnd;       /* 60 */
    int32_t nFrameRate;     /* 64 */
    int32_t nSampleRate;    /* 68 */
    int32_t nChannels;      /* 72 */
    int32_t nBitsPerSample; /* 76 */
    int32_t nVolume;        /* 80 */
    int32_t nBalance;       /* 84 */
    int32_t nStreams;       /* 88 */
    int32_t bVisible;       /* 92 */
    HWND hNotifyWin;        /* 96 */
    HWND hParentWin;        /* 104 */
    int32_t nReserved;      /* 112 */
} tagEDITINFO;
#pragma pack(pop)

/* Compression options (316 bytes): quality 0-10000, the FILE_WAV_ format
 * of sound, and the MPEG fields (-1 for a default where a field allows it). */
typedef struct tagCOMPRESSIONOPTS {
    int32_t nSize;            /* 0: 316 */
    int32_t nQuality;         /* 4 */
    int32_t nKeyFrameEvery;   /* 8 */
    int32_t nAudioFormat;     /* 12 */
    int32_t nConstrained;     /* 16 */
    int32_t nFieldPictures;   /* 20 */
    int32_t nMpegFrameRate;   /* 24: -1, 1-5 */
    int32_t nFramesGOP;       /* 28 */
    int32_t nAspectRatio;     /* 32 */
    int32_t nProfile;         /* 36 */
    int32_t nLevel;           /* 40 */
    int32_t nChromaFormat;    /* 44 */
    int32_t nVideoFormat;     /* 48 */
    int32_t nIntraDcPrecision; /* 52 */
    int32_t nBitRate;         /* 56 */
    char szUserInfo[256];     /* 60 */
} tagCOMPRESSIONOPTS;

/* Events given to the callbacks. */
#define YX_MM_EVENT_PLAY 6   /* playing started */
#define YX_MM_EVENT_STOP 7   /* stopped, or the marked clip reached its end */
#define YX_MM_EVENT_PAUSE 8  /* paused */
#define YX_MM_EVENT_RESUME 9 /* playing resumed after a pause */

/* Time formats (Y_MMSetTimeFormat, Y_MMConvertTime). */
#define YX_MM_TIME_FRAMES 0
#define YX_MM_TIME_MS 1

/* Stream types, edit parts, devices, dialogs. */
#define YX_MM_STREAM_VIDEO 1
#define YX_MM_STREAM_AUDIO 2
#define YX_MM_STREAM_UNKNOWN 3
#define YX_MM_EDIT_VIDEO 1
#define YX_MM_EDIT_AUDIO 2
#define YX_MM_RECORD_TONE 0 /* a 1 kHz tone */
#define YX_MM_RECORD_LINE 1 /* the WAV file Y_MMTestSetLineInput names */
#define YX_MM_DLG_CONFIGURE 1
#define YX_MM_DLG_ABOUT 2
#define YX_MM_COMPRESSOR_VIDEO 0
#define YX_MM_COMPRESSOR_AUDIO 1
/* Y_MMIsOptionAvailable: what a compressor takes. */
#define YX_MM_OPTION_QUALITY 1
#define YX_MM_OPTION_KEYFRAMES 2
#define YX_MM_OPTION_CONFIGURE 3
#define YX_MM_OPTION_ABOUT 4

/* Sound formats: rate 11025 (1), 22050 (2), 44100 (4); mono or stereo;
 * 8 or 16 bits. */
#define FILE_WAV_1M08 1
#define FILE_WAV_1S08 2
#define FILE_WAV_1M16 4
#define FILE_WAV_1S16 8
#define FILE_WAV_2M08 16
#define FILE_WAV_2S08 32
#define FILE_WAV_2M16 64
#define FILE_WAV_2S16 128
#define FILE_WAV_4M08 256
#define FILE_WAV_4S08 512
#define FILE_WAV_4M16 1024
#define FILE_WAV_4S16 2048
#ifndef FILE_WAV
#define FILE_WAV 60
#endif

/* Statuses of this library (beside the kernel's -1 ... -13). */
#define YX_MM_ERR_NO_MEDIA (-250)          /* nothing loaded in the handle */
#define YX_MM_ERR_NO_VIDEO (-251)          /* the media holds no video stream */
#define YX_MM_ERR_NO_AUDIO (-252)          /* the media holds no sound stream */
#define YX_MM_ERR_STREAM (-253)            /* no such stream */
#define YX_MM_ERR_STREAM_TYPE (-254)       /* the stream is of the other kind */
#define YX_MM_ERR_FRAME (-255)             /* frame number outside the media */
#define YX_MM_ERR_CLIPBOARD (-256)         /* the clipboard holds no frames */
#define YX_MM_ERR_NOT_EDIT (-257)          /* the media is not opened for editing */
#define YX_MM_ERR_PLAYING (-258)           /* not while playing or recording */
#define YX_MM_ERR_FRAME_SIZE (-259)        /* a bitmap that cannot become a frame */
#define YX_MM_ERR_DECODER (-287)           /* no decoder for the stream's codec */
#define YX_MM_ERR_DECODE (-288)            /* the stream's data do not decode */
#define YX_MM_ERR_VIDEO_COMPRESSOR (-289)  /* unknown video compressor */
#define YX_MM_ERR_AUDIO_COMPRESSOR (-291)  /* unknown sound compressor */
#define YX_MM_ERR_AUDIO_FORMAT (-292)      /* unknown or unsuitable sound format */
#define YX_MM_ERR_ENCODE (-293)            /* the encoder refused the media */
#define YX_MM_ERR_FILE_TYPE (-294)         /* a type this library does not write */
#define YX_MM_ERR_EMPTY (-295)             /* no frames or samples to write */
#define YX_MM_ERR_RECORDING (-296)         /* a recording already runs */
#define YX_MM_ERR_NOT_RECORDING (-297)     /* no recording runs */
#define YX_MM_ERR_DEVICE (-298)            /* no such input device */
#define YX_MM_ERR_MPEG_ENCODER (-299)      /* the MPEG encoder (yxfmpg.so) is missing */
#define YX_MM_ERR_OPTIONS (-300)           /* a compression options record out of range */
#define YX_MM_ERR_RATE (-301)              /* frame rate outside 1 to 120 */
#define YX_MM_ERR_TOO_LARGE (-302)         /* the media would not fit in memory */
#define YX_MM_ERR_WINDOW (-303)            /* no playback window */
/* -360 to -381 come from the MPEG encoder: a stream parameter it refuses
 * (size -360/-361, bit rate -363, buffer -364, chroma -365, motion -373,
 * profile -375, level -376/-377/-378, B pictures -379, sample rate -381). */
#define YX_MM_ERR_MPEG_FIRST (-381)
#define YX_MM_ERR_MPEG_LAST (-360)

typedef void (*YXMMEVENTPROC)(void *pMedia, int nEvent, void *pUser);
typedef int (*YXMMCOMPPROC)(char *pszName, void *pUser);

typedef int (*PFN_Y_MMInit)(void *pMedia);
typedef int (*PFN_Y_MMLoad)(const char *pszFile, void *pMedia, int nFlags);
typedef int (*PFN_Y_MMSetPlayExt)(void *pMedia, HWND hParent, int x, int y, int cx, int cy, DWORD dwStyle);
typedef int (*PFN_Y_MMGetInt)(void *pMedia, int *pnValue);
typedef int (*PFN_Y_MMSetInt)(void *pMedia, int nValue);
typedef int (*PFN_Y_MMGetRate)(void *pMedia, double *pdRate);
typedef int (*PFN_Y_MMSetRate)(void *pMedia, double dRate);
typedef int (*PFN_Y_MMConvertTime)(void *pMedia, int32_t *plTarget, int nTargetFormat, int32_t lSource,
                                   int nSourceFormat);
typedef int (*PFN_Y_MMSetEventCallback)(YXMMEVENTPROC pfn, void *pUser);
typedef int (*PFN_Y_MMHandle)(void *pMedia);
typedef int (*PFN_Y_MMPlay)(void *pMedia, const char *pszHow);
typedef int (*PFN_Y_MMMarkClip)(void *pMedia, int nFirst, int nEnd);

/* Every call gives 1 on success, a negative status otherwise; -13 for a
 * handle Y_MMInit did not prepare or a bad argument. */
YX_EXTERN_C YX_EXPORT int Y_MMInit(void *pMedia);
/* nMode 0 plays, 1 edits (frames and samples decoded into memory). -10 when
 * the file cannot be opened, -9 when it holds nothing this library decodes. */
YX_EXTERN_C YX_EXPORT int Y_MMLoad(const char *pszFile, void *pMedia, int nMode);
YX_EXTERN_C YX_EXPORT int Y_MMLoadMemory(const char *pBuffer, void *pMedia, int32_t lSize);
YX_EXTERN_C YX_EXPORT int Y_MMCreate(void *pMedia);
YX_EXTERN_C YX_EXPORT int Y_MMFree(void *pMedia);
/* Shows the video scaled into a child window of hParent at that client
 * rectangle (made on the first call, moved on later ones). */
YX_EXTERN_C YX_EXPORT int Y_MMSetPlayExt(void *pMedia, HWND hParent, int x, int y, int cx, int cy, DWORD dwStyle);
YX_EXTERN_C YX_EXPORT int Y_MMAdjustWin(void *pMedia, int x, int y, int cx, int cy);
YX_EXTERN_C YX_EXPORT int Y_MMSetParentWin(void *pMedia, HWND hParent);
YX_EXTERN_C YX_EXPORT int Y_MMSetMessageWin(void *pMedia, HWND hWnd);
YX_EXTERN_C YX_EXPORT int Y_MMSetWinVisible(void *pMedia, int bVisible);
/* Source (of the video) and destination (in the window) rectangles: left,
 * top, width, height in pixels. */
YX_EXTERN_C YX_EXPORT int Y_MMSetSrcRect(void *pMedia, int x, int y, int cx, int cy);
YX_EXTERN_C YX_EXPORT int Y_MMSetDstRect(void *pMedia, int x, int y, int cx, int cy);
YX_EXTERN_C YX_EXPORT int Y_MMGetBalance(void *pMedia, int *pnBalance); /* -100 .. 100 */
YX_EXTERN_C YX_EXPORT int Y_MMGetVolume(void *pMedia, int *pnVolume);   /* 0 .. 100 */
YX_EXTERN_C YX_EXPORT int Y_MMGetRate(void *pMedia, double *pdRate);    /* 1.0 normal speed */
YX_EXTERN_C YX_EXPORT int Y_MMSetBalance(void *pMedia, int nBalance);
YX_EXTERN_C YX_EXPORT int Y_MMSetVolume(void *pMedia, int nVolume);
/* 0 .. 2; a rate of 0 holds the picture while playing. */
YX_EXTERN_C YX_EXPORT int Y_MMSetRate(void *pMedia, double dRate);
YX_EXTERN_C YX_EXPORT int Y_MMSetTimeFormat(void *pMedia, int nFormat);
YX_EXTERN_C YX_EXPORT int Y_MMGetTimeFormat(void *pMedia, int *pnFormat);
/* lSource in nSourceFormat into *plTarget in nTargetFormat. */
YX_EXTERN_C YX_EXPORT int Y_MMConvertTime(void *pMedia, int32_t *plTarget, int nTargetFormat, int32_t lSource,
                                          int nSourceFormat);
/* One callback for the process (null removes it); a handle's own one (152)
 * is called beside it. */
YX_EXTERN_C YX_EXPORT int Y_MMSetEventCallback(YXMMEVENTPROC pfn, void *pUser);
YX_EXTERN_C YX_EXPORT int Y_MMSetHandleEventCallback(void *pMedia, YXMMEVENTPROC pfn, void *pUser);
YX_EXTERN_C YX_EXPORT int Y_MMIsPlaying(void *pMedia);
/* Plays from the current frame to the end of the marked clip (the whole
 * media when none is marked); the text is not used. */
YX_EXTERN_C YX_EXPORT int Y_MMPlay(void *pMedia, const char *pszHow);
YX_EXTERN_C YX_EXPORT int Y_MMPause(void *pMedia);
YX_EXTERN_C YX_EXPORT int Y_MMResume(void *pMedia);
YX_EXTERN_C YX_EXPORT int Y_MMStop(void *pMedia);
/* Frames nFirst up to, not including, nEnd (clamped to the media). */
YX_EXTERN_C YX_EXPORT int Y_MMMarkClip(void *pMedia, int nFirst, int nEnd);
YX_EXTERN_C YX_EXPORT int Y_MMGetCurrentPos(void *pMedia, int32_t *plFrame);
YX_EXTERN_C YX_EXPORT int Y_MMSetCurrentPos(void *pMedia, int32_t lFrame);
/* Frame lPos of the active video as a new 24-bit bitmap (any image the
 * record held is freed first). */
YX_EXTERN_C YX_EXPORT int Y_MMGetBitmap(void *pMedia, struct_YORL_Bitmap *pBitmap, int32_t lPos);

/* Editing (media opened for editing). uParts: 1 video, 2 sound, 3 both. */
YX_EXTERN_C YX_EXPORT int Y_MMReplaceFrame(void *pMedia, int32_t lFrame, struct_YORL_Bitmap *pBitmap);
YX_EXTERN_C YX_EXPORT int Y_MMInsertFrame(void *pMedia, int32_t lFrame, struct_YORL_Bitmap *pBitmap);
YX_EXTERN_C YX_EXPORT int Y_MMDeleteFrames(void *pMedia, int32_t lFrame, int32_t lCount, uint32_t uParts);
/* Onto the platform clipboard in a format of this library's own. */
YX_EXTERN_C YX_EXPORT int Y_MMCopyFrames(void *pMedia, int32_t lFrame, int32_t lCount, uint32_t uParts);
YX_EXTERN_C YX_EXPORT int Y_MMPasteFrames(void *pMedia, int32_t lFrame, int32_t lCount, uint32_t uParts);
YX_EXTERN_C YX_EXPORT int Y_MMIsClipboardReady(void);
YX_EXTERN_C YX_EXPORT int Y_MMSetActive(void *pMedia, int nStream);
/* uType 1: pFormat is a BITMAPINFOHEADER (one colour entry after it), nRate
 * frames a second; 2: pFormat points to a FILE_WAV_ flag (int32). */
YX_EXTERN_C YX_EXPORT int Y_MMAddStream(void *pMedia, unsigned uType, void *pFormat, const char *pszCompressor,
                                        int nRate, tagCOMPRESSIONOPTS *pOpts);
YX_EXTERN_C YX_EXPORT int Y_MMGetStreamType(void *pMedia, int nStream, unsigned *puType);
YX_EXTERN_C YX_EXPORT int Y_MMDeleteStream(void *pMedia, int nStream);
/* lCount frames' worth of sound from the file, from its frame lSrcFrame on,
 * into the active sound stream at lDstFrame. */
YX_EXTERN_C YX_EXPORT int Y_MMAddSoundFile(const char *pszFile, void *pMedia, int32_t lSrcFrame, int32_t lDstFrame,
                                           int32_t lCount);

/* Saving: FILE_AVI (compressor names as the enumerations give them; null
 * for uncompressed), FILE_WAV, FILE_MPEG1 and FILE_MPEG2 (editing only).
 * Progress goes to the calling thread's kernel status callback; an answer
 * other than 1 stops the save with -100. */
YX_EXTERN_C YX_EXPORT int Y_MMSaveFile(const char *pszFile, void *pMedia, int nType, const char *pszVideo,
                                       const char *pszAudio, const char *pszAudioFormat,
                                       tagCOMPRESSIONOPTS *pOpts);
/* The frames of a bitmap list as new editable video: copied (133) or taken
 * over, the list destroyed (154). pszFile and nReserved are not used. */
YX_EXTERN_C YX_EXPORT int Y_MMConvertFromBitmapList(void *pMedia, const char *pszFile, int nRate, int nReserved,
                                                    HBITMAPLIST hList, const char *pszVideo,
                                                    tagCOMPRESSIONOPTS *pOpts);
YX_EXTERN_C YX_EXPORT int Y_MMTakeBitmapList(void *pMedia, const char *pszFile, int nRate, int nReserved,
                                             HBITMAPLIST hList, const char *pszVideo, tagCOMPRESSIONOPTS *pOpts);

YX_EXTERN_C YX_EXPORT int Y_MMEnumVideoCompressors(void *pMedia, YXMMCOMPPROC pfn, void *pUser);
YX_EXTERN_C YX_EXPORT int Y_MMEnumAudioCompressors(void *pMedia, YXMMCOMPPROC pfn, void *pUser);
YX_EXTERN_C YX_EXPORT int Y_MMEnumAudioFormats(void *pMedia, const char *pszCompressor, YXMMCOMPPROC pfn,
                                               void *pUser);
YX_EXTERN_C YX_EXPORT int Y_MMIsOptionAvailable(const char *pszCompressor, int nType, int nOption);
YX_EXTERN_C YX_EXPORT int Y_MMDisplayDlg(HWND hWnd, const char *pszCompressor, int nType, int nDlg);
YX_EXTERN_C YX_EXPORT int Y_MMGetDefaultCompressionOpts(tagCOMPRESSIONOPTS *pOpts);
/* 1 when the record's fields are in range (the handle may be null). */
YX_EXTERN_C YX_EXPORT int Y_MMCheckCompressionOpts(void *pMedia, tagCOMPRESSIONOPTS *pOpts);

/* Recording one at a time, on the virtual clock, into a WAV file of the
 * FILE_WAV_ format; the handle then holds the recorded sound. */
YX_EXTERN_C YX_EXPORT int Y_MMStartRecord(const char *pszFile, void *pMedia, int nDevice, int nFormat);
YX_EXTERN_C YX_EXPORT int Y_MMStopRecord(void);

/* Test hooks: the WAV file device 1 records from; the sound played so far
 * (16-bit samples, interleaved) into pBuffer, the count given back. */
YX_EXTERN_C YX_EXPORT int Y_MMTestSetLineInput(const char *pszWavFile);
YX_EXTERN_C YX_EXPORT int Y_MMTestReadSoundOut(int16_t *pBuffer, int32_t nMax, int32_t *pnCount, int bClear);

#endif
