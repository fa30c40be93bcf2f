/* Yorvex OCR documents (libyxocr.so): recognized pages over the recognition
 * engine (libyxocrengine.so), saved through the document converter
 * (libyxocrconv.so). Every function takes the address of the caller's
 * HOCRDOC variable and answers 1 for success or a negative status. */
#ifndef YX_OCR_H
#define YX_OCR_H

#include <yx/yxkernel.h>

/* Put this prefix on every new declaration here: unlike the MPEG and net headers, this one opens
   no extern "C" block, so C linkage has to come from the macro itself. */
#define YX_OCR_API YX_EXTERN_C YX_EXPORT

/* The record is named but not laid out, so callers can hold the pointer yet cannot size or read
   the record. Being a distinct pointer type, it also lets the compiler reject unrelated handles,
   which a plain void pointer would not. */
typedef struct _OCRDOC *HOCRDOC;

/* ---- statuses ------------------------------------------------------- */
#define ERROR_DOC_NOT_INITIALIZED (-180)
#define ERROR_DOC_HANDLE (-181)
#define ERROR_DOC_EMPTY (-182)
#define ERROR_DOC_INVALID_FONT (-183)
#define ERROR_DOC_INVALID_PAGE (-184)
#define ERROR_DOC_INVALID_RULE (-185)
#define ERROR_DOC_INVALID_ZONE (-186)
#define ERROR_DOC_TYPE_ZONE (-187)
#define ERROR_DOC_INVALID_COLUMN (-188)
#define ERROR_DOC_INVALID_LINE (-189)
#define ERROR_DOC_INVALID_WORD (-190)
/* Recognition statuses start at -192, leaving -191 without a name. The values are compiled into
   callers, so renumbering one breaks programs built earlier. */
#define ERROR_OCR_NOT_INITIALIZED (-192)
#define ERROR_OCR_MAX_REGIONS (-193)
#define ERROR_OCR_OPTION (-194)
#define ERROR_OCR_CONVERT_DIB (-195)
#define ERROR_OCR_CANCELED (-196)
#define ERROR_OCR_INVALID_OUTPUT (-197)
#define ERROR_OCR_BLOCKED (-198)
#define ERROR_OCR_RPCMEM (-199)
#define ERROR_OCR_FATAL (-200)
#define ERROR_OCR_BADTAG (-201)
#define ERROR_OCR_BADVAL (-202)
#define ERROR_OCR_BADTYPE (-203)
#define ERROR_OCR_NOFILE (-204)
#define ERROR_OCR_BADTOK (-205)
#define ERROR_OCR_BADFMT (-206)
#define ERROR_OCR_BADMATCH (-207)
#define ERROR_OCR_NOSUPPORT (-208)
#define ERROR_OCR_BADID (-209)
#define ERROR_OCR_NOLANG (-210)
#define ERROR_OCR_LANGOVFL (-211)
#define ERROR_OCR_NOISRC (-212)
#define ERROR_OCR_NOTIDL (-213)
#define ERROR_OCR_NOVER (-214)
#define ERROR_OCR_NODRAW (-215)
#define ERROR_OCR_MEMERR (-216)
#define ERROR_OCR_BADRGN (-217)
#define ERROR_OCR_NOICR (-218)
#define ERROR_OCR_NOACTV (-219)
#define ERROR_OCR_NOMORE (-220)
#define ERROR_OCR_NOTWAIT (-221)
#define ERROR_OCR_LEXOVFL (-222)
#define ERROR_OCR_PREPROC (-223)
#define ERROR_OCR_BADFILE (-224)
#define ERROR_OCR_BADSCAN (-225)
#define ERROR_OCR_NOIMG (-226)
/* The sequence jumps from -226 to -229, and later from -243 to -245, so a table indexed by status
   needs entries for the unnamed numbers. */
#define ERROR_OCR_LMEMERR (-229)
#define ERROR_OCR_RESCHNG (-230)
#define ERROR_OCR_BADPLGN (-231)
#define ERROR_OCR_NOSINK (-232)
#define ERROR_OCR_NOSRC (-233)
#define ERROR_OCR_NOTOK (-234)
#define ERROR_OCR_IMBUFOVFL (-235)
#define ERROR_OCR_TMOUT (-236)
#define ERROR_OCR_BADVRS (-237)
#define ERROR_OCR_TAGNNW (-238)
#define ERROR_OCR_SRVCAN (-239)
#define ERROR_OCR_WRFAIL (-240)
#define ERROR_OCR_SCNCAN (-241)
#define ERROR_OCR_RGOCCLD (-242)
#define ERROR_OCR_NOTORNT (-243)
#define ERROR_OCR_BADUOR (-245)

/* ---- options of Y_SetOptionOCR / Y_GetOptionOCR ---------------------- */
#define OCROPT_LANGUAGE 0
#define OCROPT_LEXICON 1
#define OCROPT_TRAINING 2
#define OCROPT_PREPROCESSING_MODE 3
#define OCROPT_RECOGNITION_MODE 4
#define OCROPT_VERIFIER_MODE 5
#define OCROPT_VERIFIER_THRESHOLD 6
#define OCROPT_MIN_POINT_SIZE 7
#define OCROPT_MAX_POINT_SIZE 8
#define OCROPT_DOCUMENT_NAME 9
#define OCROPT_QUESTIONABLE 10
#define OCROPT_UNRECOGNIZED 11
#define OCROPT_LEFT_SINGLE_QUOTE 12
#define OCROPT_RIGHT_SINGLE_QUOTE 13
#define OCROPT_LEFT_DOUBLE_QUOTE 14
#define OCROPT_RIGHT_DOUBLE_QUOTE 15
#define OCROPT_DECIMAL 16
#define OCROPT_THOUSANDS 17
#define OCROPT_HEADER_FOOTER_PROCESS 18
#define OCROPT_SLOPPY_MANUAL 19
#define OCROPT_TEXT_ORIENT_LIMIT 20

/* Y_GetOptionOCR receives no buffer length, so this constant is the whole agreement on size.
   Raising it means rebuilding callers whose arrays were sized with the old value. */
#define DOCDEF_MAX_STRING 60
#define OCR_MAX_REGIONS 2000

#define OCRPP_NONE 0
/* The nonzero preprocessing values are distinct single bits, so a sum stays unambiguous: halftone
   removal, automatic segmentation and skew give 2 + 8 + 32768 = 32778. */
#define OCRPP_DOT_MATRIX 1
#define OCRPP_REMOVE_HALFTONES 2
#define OCRPP_AUTO_SEGMENTATION 8
#define OCRPP_FAX 1024
#define OCRPP_NEWS_PAPER 2048
#define OCRPP_ORIENTATION 16384
#define OCRPP_SKEW 32768
#define OCRPP_DOT_MATRIX_DETECT 131072
#define OCRPP_AUTO_SET_DEGRADE 524288
#define OCRPP_AUTO_FAX 1048576
#define OCRPP_LINE_ART 16777216
#define OCRPP_REVERSE_VIDEO 33554432
/* This is bit 30, the highest that keeps a 32-bit signed value positive; one bit further would be
   the sign bit of nValue. */
#define OCRPP_TEXT_ORIENTATION 1073741824

#define OCRREC_STANDARD 0
/* Recognition and verifier modes are plain numbers, not bits: 1 | 2 gives 3, which names no mode. */
#define OCRREC_DEGRADED 1
#define OCRREC_UNKNOWN 2
#define OCRVER_NONE 0
#define OCRVER_CHAR 1
#define OCRVER_WORD 2

#define OCRLNG_ENGLISH 1
#define OCRLNG_GERMAN 2
#define OCRLNG_FRENCH 4
#define OCRLNG_SPANISH 8
#define OCRLNG_ITALIAN 16
#define OCRLNG_DUTCH 32
#define OCRLNG_SWEDISH 64
#define OCRLNG_NORWEGIAN 128
#define OCRLNG_FINNISH 256
#define OCRLNG_DANISH 512
#define OCRLNG_PORTUGUESE 1024
#define OCRLNG_RUSSIAN 4096
/* The paired languages have bits of their own and are not the union of their members: English |
   German is 1 + 2 = 3, while this value is 8192. */
#define OCRLNG_ENGLISH_GERMAN 8192
#define OCRLNG_ENGLISH_FRENCH 16384

/* ---- recognition ------------------------------------------------------ */
#define OCRFLAG_NONE 0
#define OCRFLAG_CALLBACK_AUTO 1

#define OCRSTATUS_PREPROCESS 0
#define OCRSTATUS_RECOGNIZE 1
#define OCRSTATUS_QUESTION 2
#define OCRSTATUS_ERROR 3
#define OCRSTATUS_POSTPROCESS 4

/* Answers of a RECOGNIZECALLBACK. */
#define OCRCMD_ACCEPT_GROUP 0
/* These answers do not follow the 1-for-success convention of the exports: a callback that returns
   1 accepts the word, and one that returns 0 accepts the group. Stopping needs an explicit
   OCRCMD_CANCEL. */
#define OCRCMD_ACCEPT_WORD 1
#define OCRCMD_ACCEPT_WORD_LEXICON 2
#define OCRCMD_ACCEPT_WORD_NOTRAINING 3
#define OCRCMD_JOIN_LEFT 4
#define OCRCMD_JOIN_RIGHT 5
#define OCRCMD_MOVE_LEFT 6
#define OCRCMD_MOVE_RIGHT 7
#define OCRCMD_UNDO 8
#define OCRCMD_SKIP 9
#define OCRCMD_CANCEL 10

/* Mask bytes of a question's characters. */
#define OCRCHAR_CURRENT_WORD 1
/* Mask values combine as bits, so a questionable character in the current word carries 1 + 2 = 3. */
#define OCRCHAR_QUESTIONABLY 2
#define OCRCHAR_CURRENT_GROUP 4
#define OCRCHAR_BEGIN_GROUP 8
/* An unmarked character is 128, not 0. The mask arrives as plain char, and where that type is
   signed the byte reads as -128, so comparing it with 128 fails; convert to uint8_t first or test
   the bit with &. */
#define OCRCHAR_NONE 128

/* Verifier flags of a question. */
#define OCRVERIFY_ALWAYS 1
#define OCRVERIFY_BY_CHARACTER 2
#define OCRVERIFY_BY_WORD 4
#define OCRVERIFY_LEXICON 8
#define OCRVERIFY_TRAINING 0x10

/* Eleven 32-bit fields give 44 bytes without padding. There is no size field, so inserting or
   reordering members breaks callbacks already compiled against this layout. */
typedef struct RECOGNIZEDATA {
    int32_t nStatus;
    int32_t nPercent;
    /* Rectangles are kept as origin and extent, not as two corners: left 100 with width 40 ends
       before x = 140. */
    int32_t nWordLeft, nWordTop, nWordWidth, nWordHeight;
    int32_t nGroupLeft, nGroupTop, nGroupWidth, nGroupHeight;
    int32_t nVerifierFlags;
} RECOGNIZEDATA;

/* Called on the recognizing thread; pszText and pszMask hold up to 255
 * characters with the terminator, and the text may be replaced within
 * that size. Answers an OCRCMD_ value. */
typedef int (*RECOGNIZECALLBACK)(RECOGNIZEDATA *pData, struct_YORL_Bitmap *pBitmap, char *pszText,
                                 char *pszMask, void *pUserData);

/* ---- zones -------------------------------------------------------------- */
typedef struct OCRPOINT {
    /* Coordinates are 16-bit and stop at 32767, while the rectangles in RECOGNIZEDATA are 32-bit.
       Check the range before narrowing: 40000 would typically become -25536. */
    int16_t x, y;
} OCRPOINT;

/* Being zero, this type cannot be found with a bit test; compare for equality. */
#define OCRZONE_TYPE_ANY 0
#define OCRZONE_TYPE_IGNORE 1
#define OCRZONE_TYPE_TEXT 2
#define OCRZONE_TYPE_IMAGE 4
#define OCRZONE_TYPE_VERTICAL_RULE 8
#define OCRZONE_TYPE_HORIZONTAL_RULE 16
/* Subtypes start at bit 8, above the type bits, so both fit in one int: a text zone with the table
   subtype is 2 + 256 = 258, and masking with 255 gives back 2. */
#define OCRZONE_SUBTYPE_UNFLAVORED 0
#define OCRZONE_SUBTYPE_TABLE 256
#define OCRZONE_SUBTYPE_CELLTABLE 512
#define OCRZONE_SUBTYPE_CELL 1024
#define OCRZONE_SUBTYPE_HEADLINE 2048

#define OCRLEX_NO_LEXICAL 0
#define OCRLEX_PREFERENCE 1
#define OCRLEX_ABSOLUTE 2

/* This numbering is separate from OCRZONE_TYPE_: 2 means a table here but text there, so convert
   between the two sets explicitly. */
#define DOCZONE_IMAGE 0
#define DOCZONE_TEXT 1
#define DOCZONE_TABLE 2

/* ---- save formats of Y_SaveDoc ------------------------------------------- */
#define FILE_AMI_PRO_20 200
/* Formats run without gaps from 200 to 240, so subtracting 200 gives a table index from 0 to 40. */
#define FILE_AMI_PRO_30 201
#define FILE_ASCII_SMART 202
#define FILE_ASCII_STANDARD 203
#define FILE_ASCII_STANDARD_DOS 204
#define FILE_ASCII_STRIPPED 205
#define FILE_DBASE_IV_10 206
#define FILE_DCA_RFT 207
#define FILE_DCA_RFT_DW_5 208
#define FILE_EXCEL_MAC 209
#define FILE_EXCEL_30 210
#define FILE_EXCEL_40 211
#define FILE_EXCEL_50 212
#define FILE_EXCEL_OFFICE97 213
#define FILE_FRAMEMAKER 214
#define FILE_HTML_20 215
#define FILE_HTML_EDITOR_20 216
#define FILE_HTML_NETSCAPE_20 217
#define FILE_INTERLEAF 218
#define FILE_LOTUS123 219
#define FILE_LOTUS_WORD_PRO 220
#define FILE_MULTIMATE_ADV_II 221
#define FILE_POSTSCRIPT 222
#define FILE_PROFESSIONAL_WRITE_20 223
#define FILE_PROFESSIONAL_WRITE_22 224
#define FILE_QUATTRA_PRO 225
#define FILE_RTF 226
#define FILE_RTF_MAC 227
#define FILE_RTF_WORD_60 228
#define FILE_WINDOWS_WRITE 229
#define FILE_WORD_WINDOWS_2X 230
#define FILE_WORD_WINDOWS_60 231
#define FILE_WORD_OFFICE97 232
#define FILE_WORDPERFECT_DOS_42 233
#define FILE_WORDPERFECT_WINDOWS 234
#define FILE_WORDPERFECT_WINDOWS_60 235
#define FILE_WORDPERFECT_WINDOWS_61 236
#define FILE_WORDPERFECT_WINDOWS_7X 237
#define FILE_WORDSTAR_WINDOWS_1X 238
#define FILE_WORKS 239
#define FILE_XDOC 240

/* ---- the interface -------------------------------------------------------- */
YX_OCR_API void Y_InitDoc(HOCRDOC *phDoc);
/* Like Y_InitDoc this returns nothing, so there is no status to test. */
YX_OCR_API void Y_FreeDoc(HOCRDOC *phDoc);
YX_OCR_API int Y_SetOptionOCR(HOCRDOC *phDoc, int nOption, int nValue, const char *pszValue);
/* pszValue: at least DOCDEF_MAX_STRING characters. */
YX_OCR_API int Y_GetOptionOCR(HOCRDOC *phDoc, int nOption, int *pnValue, char *pszValue);
/* The outline is an array of nPoints points, not a rectangle, and language and lexicon settings
   are passed for the individual zone. */
YX_OCR_API int Y_SetZoneOCR(HOCRDOC *phDoc, int nZone, int nType, const OCRPOINT *pPoints, int nPoints,
                            int nLanguage, int nLexiconClass, int nUserLexicon, int nLexiconMode, int nStacking);
/* The bitmap comes before the document here, and the path does in Y_SaveDoc, whereas the option
   and zone calls take the document first. */
YX_OCR_API int Y_RecognizeOCR(struct_YORL_Bitmap *pBitmap, HOCRDOC *phDoc, int nFlags,
                              RECOGNIZECALLBACK pfnCallback, void *pUserData);
YX_OCR_API int Y_SaveDoc(const char *pszFile, HOCRDOC *phDoc, int nFormat);
YX_OCR_API int Y_EditDoc(HOCRDOC *phDoc);

#endif
