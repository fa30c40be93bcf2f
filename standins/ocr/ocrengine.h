/* The recognition engine (libyxocrengine.so) over Tesseract and Leptonica.
 * Callers bind its entries by ordinal (ordinals.txt beside this header maps
 * them to the names below). Every entry takes the handle IcrOpen gave; a
 * failing entry answers a negative value and leaves its reason for
 * IcrLastError (ICR_ERR_ codes). Recognition runs on a thread of the
 * engine's own; callers poll IcrGetState. */
#ifndef YX_OCRENGINE_H
#define YX_OCRENGINE_H

#include <stdint.h>

#ifdef __cplusplus
#define ICR_API extern "C" __attribute__((visibility("default")))
#else
#define ICR_API __attribute__((visibility("default")))
#endif

/* The version text callers compare with IcrVersion's, character by character. */
#define ICR_VERSION_TEXT "Yorvex recognition engine 1.0 (Tesseract)"

/* Error codes of IcrLastError. */
enum {
    ICR_ERR_NONE = 0,
    ICR_ERR_FATAL = 667,
    ICR_ERR_BADTAG = 668,
    ICR_ERR_BADVAL = 669,
    ICR_ERR_BADTYPE = 670,
    ICR_ERR_NOFILE = 671,
    ICR_ERR_BADTOK = 672,
    ICR_ERR_BADFMT = 673,
    ICR_ERR_BADMATCH = 674,
    ICR_ERR_NOSUPPORT = 675,
    ICR_ERR_BADID = 676,
    ICR_ERR_NOLANG = 677,
    ICR_ERR_LANGOVFL = 678,
    ICR_ERR_NOISRC = 679,
    ICR_ERR_NOTIDL = 680,
    ICR_ERR_NOVER = 681,
    ICR_ERR_MEMERR = 683,
    ICR_ERR_BADRGN = 684,
    ICR_ERR_NOMORE = 687,
    ICR_ERR_NOTWAIT = 688,
    ICR_ERR_LEXOVFL = 689,
    ICR_ERR_PREPROC = 690,
    ICR_ERR_BADFILE = 691,
    ICR_ERR_NOIMG = 693,
    ICR_ERR_BADPLGN = 698,
    ICR_ERR_NOSINK = 699,
    ICR_ERR_NOSRC = 700,
    ICR_ERR_IMBUFOVFL = 702,
    ICR_ERR_SRVCAN = 706,
    ICR_ERR_WRFAIL = 707,
    ICR_ERR_RPCMEM = 1001
};

/* Token kinds of IcrMakeToken. */
enum {
    ICR_TOKEN_READFILE = 1,   /* an existing file to read */
    ICR_TOKEN_IMAGE = 2,      /* the image handed over in memory */
    ICR_TOKEN_WRITEFILE = 4,  /* a file to create or replace */
    ICR_TOKEN_TEXT = 5,       /* the recognized text, kept in memory */
    ICR_TOKEN_UPDATEFILE = 6  /* an existing file to replace */
};

/* States of IcrGetState (field 0). */
enum { ICR_STATE_IDLE = 0, ICR_STATE_DONE = 1, ICR_STATE_BUSY = 2, ICR_STATE_BLOCKED = 3 };
/* Reason of a block (field 1). */
enum { ICR_BLOCK_ERROR = 1, ICR_BLOCK_QUESTION = 2 };

/* Numeric settings (IcrSetValue / IcrGetValue). */
enum {
    ICR_SET_MIN_POINT = 1,
    ICR_SET_MAX_POINT = 2,
    ICR_SET_VERIFY = 7,          /* 0 off, else questions block the engine */
    ICR_SET_VERIFY_WORDS = 8,    /* 0 by character, 1 by word */
    ICR_SET_VERIFY_LIMIT = 9,    /* confidence (0-100) below which a question is asked */
    ICR_SET_RECOGNITION = 10,    /* 1 standard, 2 degraded, 3 unknown */
    ICR_SET_STRING_FIRST = 17,   /* 17-25: string settings */
    ICR_SET_STRING_LAST = 25,
    ICR_SET_COUNT = 64
};

/* String settings 17-25 as named by IcrSaveFormat's file. */
#define ICR_STRING_DOCUMENT_NAME 17

/* Verifier answers (IcrCommand). */
enum {
    ICR_CMD_ACCEPT_GROUP = 0,
    ICR_CMD_ACCEPT = 1,
    ICR_CMD_JOIN_RIGHT = 2,
    ICR_CMD_JOIN_LEFT = 3,
    ICR_CMD_MOVE_RIGHT = 4,
    ICR_CMD_MOVE_LEFT = 5,
    ICR_CMD_UNDO = 6,
    ICR_CMD_ACCEPT_LEXICON = 7,
    ICR_CMD_ACCEPT_NOTRAINING = 8
};

/* Mask bits of a questioned character, at bit 27 of its 32-bit value. */
#define ICR_CHAR_SHIFT 27
#define ICR_CHAR_WORD 1u
#define ICR_CHAR_QUESTIONABLE 2u
#define ICR_CHAR_GROUP 4u
#define ICR_CHAR_BEGIN 8u

/* Region types and attributes (IcrSetRegion). */
enum { ICR_RGN_ANY = 3011, ICR_RGN_IGNORE = 3012, ICR_RGN_TEXT = 3013, ICR_RGN_IMAGE = 3014,
       ICR_RGN_VRULE = 3015, ICR_RGN_HRULE = 3016 };
enum { ICR_ATTR_TYPE = 1, ICR_ATTR_FLAVOR = 2, ICR_ATTR_STACKING = 3, ICR_ATTR_LANGUAGE = 4,
       ICR_ATTR_LEXCLASS = 5, ICR_ATTR_USERLEX = 6, ICR_ATTR_LEXMODE = 7 };
#define ICR_MAX_REGIONS 2000

typedef struct IcrSetup {       /* IcrOpen: seven fields, kept as given */
    int32_t nField[7];
} IcrSetup;

typedef struct IcrImageInfo {   /* IcrSetImageInfo / IcrGetPageInfo */
    int32_t nWidth;
    int32_t nHeight;
    int32_t nBytesPerLine;
    int32_t nBitsPerPixel;
    int32_t nXResolution;       /* dots per inch */
    int32_t nYResolution;
    int32_t nInverted;          /* 1-bit: 0 means a set bit is black */
    int32_t nRowOrder;          /* 2 bottom-up rows (a DIB's), else top-down */
} IcrImageInfo;

typedef struct IcrState {       /* IcrGetState: thirteen fields */
    int32_t nState;
    int32_t nReason;
    int32_t nProgress;
    int32_t nOutputSize;        /* bytes of recognized text ready to read */
    int32_t nReserved[9];
} IcrState;

typedef struct IcrStringSetting {  /* IcrSetStrings / IcrGetStrings */
    int32_t nSetting;
    int32_t nReserved;
    int32_t nLength;            /* buffer bytes, terminator included */
    char *pBuffer;
} IcrStringSetting;

typedef struct IcrBoxes {       /* IcrGetQuestionBoxes, in pixels of the page */
    int32_t nWordLeft, nWordTop, nWordWidth, nWordHeight;
    int32_t nGroupLeft, nGroupTop, nGroupWidth, nGroupHeight;
} IcrBoxes;

typedef struct IcrCommandRecord {
    int32_t nCommand;
    int32_t nReserved;
} IcrCommandRecord;

typedef struct IcrAttribute {   /* IcrSetRegion: (attribute, value, 0, 0) */
    int32_t nAttribute;
    int32_t nValue;
    int32_t nReserved[2];
} IcrAttribute;

ICR_API const char *IcrVersion(void);
ICR_API int IcrOpen(const IcrSetup *pSetup);
ICR_API int IcrStart(int h);
ICR_API int IcrReset(int h, int nKind, const char *pszName);
ICR_API int IcrEnd(int h);
ICR_API int IcrClose(int h);
ICR_API int IcrLastError(int h);
ICR_API int IcrSetValue(int h, int nSetting, int nValue);
ICR_API int IcrGetValue(int h, int nSetting, int *pnValue);
ICR_API int IcrSetPreprocess(int h, int nMode);
ICR_API int IcrGetPreprocess(int h, int *pnMode);
ICR_API int IcrSetStrings(int h, int nCount, const IcrStringSetting *pSettings);
ICR_API int IcrGetStrings(int h, int nCount, IcrStringSetting *pSettings);
ICR_API int IcrLoadLanguage(int h, uint32_t uMask);
ICR_API int IcrUnloadLanguage(int h, uint32_t uMask);
ICR_API int IcrMakeToken(int h, int nKind, const char *pszName);
ICR_API int IcrFreeToken(int h, int nToken);
ICR_API int IcrLoadLexicon(int h, int nToken);
ICR_API int IcrUnloadLexicon(int h, int nLexicon);
ICR_API int IcrSaveTraining(int h, int nToken);
ICR_API int IcrLoadTraining(int h, int nToken);
ICR_API int IcrSaveFormat(int h, int nToken);
ICR_API int IcrSetSource(int h, int nSourceKind, int nToken, int nPercent);
ICR_API int IcrSetImageInfo(int h, const IcrImageInfo *pInfo);
ICR_API int IcrBeginImage(int h, int nPage, int nPages);
ICR_API int IcrWriteImage(int h, int nToken, const void *pData, int nSize);
ICR_API int IcrGetPageInfo(int h, IcrImageInfo *pInfo);
ICR_API int IcrMakePageToken(int h, int nLeft, int nTop, int nWidth, int nHeight, int nOutWidth,
                             int nOutHeight, int nFlags, const IcrImageInfo *pInfo);
ICR_API int IcrRead(int h, int nToken, void *pBuffer, int nSize);
ICR_API int IcrSetOutput(int h, int nToken);
ICR_API int IcrRecognize(int h);
ICR_API int IcrGetState(int h, IcrState *pState);
ICR_API int IcrStop(int h);
ICR_API int IcrProgress(int h);
ICR_API int IcrGetQuestion(int h, uint32_t *pChars, int nMax);
ICR_API int IcrGetQuestionBoxes(int h, IcrBoxes *pBoxes);
ICR_API int IcrPutAnswer(int h, const uint32_t *pChars, int nBytes);
ICR_API int IcrCommand(int h, const IcrCommandRecord *pCommand);
ICR_API int IcrMakeRegion(int h, int nLeft, int nTop, int nWidth, int nHeight);
ICR_API int IcrSetRegion(int h, int nIndex, int nCount, const IcrAttribute *pAttributes, int nRegion);
ICR_API int IcrFreeRegion(int h, int nRegion);
ICR_API int IcrEndDocument(int h, int nMagic);

#endif
