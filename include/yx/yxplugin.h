/* Yorvex file format plug-ins: the records and entry points shared by the
 * file format engine (libyxfile.so) and every format plug-in (yxf<code>.so).
 * Records keep their documented field order; pointer and handle fields are
 * pointer-sized, records without pointers keep their exact byte size. */
#ifndef YX_PLUGIN_H
#define YX_PLUGIN_H

#include <yx/yxkernel.h>

/* ---- format numbers ---------------------------------------------------- */
#define FILE_PCX 1
#define FILE_GIF 2
#define FILE_TIF 3
#define FILE_TGA 4
#define FILE_CMP 5
#define FILE_BMP 6
#define FILE_JFIF 10
#define FILE_JTIF 11
#define FILE_OS2 14
#define FILE_WMF 15
#define FILE_EPS 16
#define FILE_TIFLZW 17
#define FILE_YORL 20
#define FILE_YORL1JFIF 21
#define FILE_YORL1JTIF 22
#define FILE_YORL2JFIF 23
#define FILE_YORL2JTIF 24
#define FILE_CCITT 25
#define FILE_YORL1BIT 26
#define FILE_CCITT_GROUP3_1DIM 27
#define FILE_CCITT_GROUP3_2DIM 28
#define FILE_CCITT_GROUP4 29
#define FILE_YORL1BITA 31
#define FILE_CALS 50
#define FILE_MAC 51
#define FILE_IMG 52
#define FILE_MSP 53
#define FILE_WPG 54
#define FILE_RAS 55
#define FILE_PCT 56
#define FILE_PCD 57
#define FILE_DXF 58
#define FILE_AVI 59
#define FILE_FLI 61
#define FILE_CGM 62
#define FILE_EPSTIFF 63
#define FILE_EPSWMF 64
#define FILE_FAX_G3_1D 66
#define FILE_FAX_G3_2D 67
#define FILE_FAX_G4 68
#define FILE_WFX_G3_1D 69
#define FILE_WFX_G4 70
#define FILE_ICA_G3_1D 71
#define FILE_ICA_G3_2D 72
#define FILE_ICA_G4 73
#define FILE_OS2_2 74
#define FILE_PNG 75
#define FILE_PSD 76
#define FILE_RAWICA_G3_1D 77
#define FILE_RAWICA_G3_2D 78
#define FILE_RAWICA_G4 79
#define FILE_FPX 80
#define FILE_FPX_SINGLE_COLOR 81
#define FILE_FPX_JPEG 82
#define FILE_FPX_JPEG_QFACTOR 83
#define FILE_BMP_RLE 84
#define FILE_TIF_CMYK 85
#define FILE_TIFLZW_CMYK 86
#define FILE_TIF_PACKBITS 87
#define FILE_TIF_PACKBITS_CMYK 88
#define FILE_DICOM_GRAY 89
#define FILE_DICOM_COLOR 90
#define FILE_WIN_ICO 91
#define FILE_WIN_CUR 92
#define FILE_TIF_YCC 93
#define FILE_TIFLZW_YCC 94
#define FILE_TIF_PACKBITS_YCC 95
#define FILE_EXIF 96
#define FILE_EXIF_YCC 97
#define FILE_EXIF_JPEG 98
#define FILE_AWD 99
#define FILE_EXIF_JPEG_411 101
#define FILE_PBM_ASCII 102
#define FILE_PBM_BINARY 103
#define FILE_PGM_ASCII 104
#define FILE_PGM_BINARY 105
#define FILE_PPM_ASCII 106
#define FILE_PPM_BINARY 107
#define FILE_CUT 108
#define FILE_XPM 109
#define FILE_XBM 110
#define FILE_IFF_ILBM 111
#define FILE_IFF_CAT 112
#define FILE_XWD 113
#define FILE_CLP 114
#define FILE_JBIG 115
#define FILE_EMF 116
#define FILE_ICA_IBM_MMR 117
#define FILE_RAWICA_IBM_MMR 118
#define FILE_ANI 119
#define FILE_LASERDATA 121
#define FILE_INTERGRAPH_RLE 122
#define FILE_INTERGRAPH_VECTOR 123
#define FILE_DWG 124
#define FILE_DICOM_RLE_GRAY 125
#define FILE_DICOM_RLE_COLOR 126
#define FILE_DICOM_JPEG_GRAY 127
#define FILE_DICOM_JPEG_COLOR 128
#define FILE_CALS4 129
#define FILE_CALS2 130
#define FILE_CALS3 131
#define FILE_XWD10 132
#define FILE_XWD11 133
#define FILE_FLC 134
#define FILE_KDC 135
#define FILE_DRW 136
#define FILE_PLT 137
#define FILE_TIF_CMP 138
#define FILE_TIF_JBIG 139
#define FILE_TIF_DXF 140
#define FILE_TIF_UNKNOWN 141
#define FILE_SGI 142
#define FILE_SGI_RLE 143
#define FILE_VECTOR_DUMP 144
#define FILE_DWF 145
#define FILE_RAS_PDF 146
#define FILE_RAS_PDF_G3_1D 147
#define FILE_RAS_PDF_G3_2D 148
#define FILE_RAS_PDF_G4 149
#define FILE_RAS_PDF_JPEG 150
#define FILE_RAS_PDF_JPEG_422 151
#define FILE_RAS_PDF_JPEG_411 152
#define FILE_RAW 153
#define FILE_RASTER_DUMP 154
#define FILE_ASCII_SMART 202
#define FILE_ASCII_STANDARD 203
#define FILE_ASCII_STANDARD_DOS 204
#define FILE_ASCII_STRIPPED 205
#define FILE_HTML_20 215
#define FILE_HTML_EDITOR_20 216
#define FILE_HTML_NETSCAPE_20 217
#define FILE_POSTSCRIPT 222
#define FILE_RTF 226
#define FILE_RTF_MAC 227
#define FILE_RTF_WORD_60 228
#define FILE_WORD_WINDOWS_2X 230
#define FILE_WORD_WINDOWS_60 231
#define FILE_WORD_OFFICE97 232
#define FILE_MPEG1 243
#define FILE_MPEG2 246

/* ---- the file information record (1132 bytes) -------------------------- */
#define FILEINFO_ANIMATION 0x20u
#define FILEINFO_COMPRESSED_ROWS 0x40u
#define FILEINFO_ROTATED 0x100u
#define FILEINFO_EXTRA_CHANNEL 0x800u
#define FILEINFO_FORMAT_PRESET 0x1000u
#define FILEINFO_COMPLETE 0x2000u
#define FILEINFO_SHORTCUT 0x4000u

/* Flag of Y_FileInfo: count the pages. */
#define FILEINFO_TOTALPAGES 1u

typedef struct struct_file_information {
    int32_t Format;
    char Name[16];
    int32_t Width;
    int32_t Height;
    int32_t BitsPerPixel;
    int32_t SizeDisk;
    int32_t SizeMem;
    char Compression[20];
    int32_t ViewPerspective;
    int32_t Order;
    int32_t PageNumber;
    int32_t TotalPages;
    int32_t XResolution;
    int32_t YResolution;
    uint32_t Flags;
    int32_t AnimationValue;
    int32_t AnimationWidth;
    int32_t AnimationHeight;
    /* the plug-ins' area: background colour and palette as the raster
     * plug-ins use it */
    COLORREF BackgroundColor;
    RGBQUAD Palette[256];
    uint32_t IFD;
} struct_file_information;

/* ---- load and save options ------------------------------------------- */
#define PROGRESSIVEPASSES_ONCE 0
#define PROGRESSIVEPASSES_WHEN_MEANINGFUL (-1)
#define PROGRESSIVEPASSES_ALWAYS (-2)

#define LOADFILEOPTION_KEEP_PERSPECTIVE 0x10u
#define LOADFILEOPTION_IFD 0x400u
#define LOADFILEOPTION_NO_NORMALISE 0x80000000u

typedef struct _LOADFILEOPTION {
    uint32_t uStructSize; /* 32 */
    int32_t XResolution;
    int32_t YResolution;
    uint32_t Flags;
    int32_t Passes;
    int32_t PageNumber;
    int32_t uPluginParam;
    uint32_t IFD;
} LOADFILEOPTION, _LOADFILEOPTION;

#define SAVEFILEOPTION_LSB 0x1u
#define SAVEFILEOPTION_INTERLACE 0x10u
#define SAVEFILEOPTION_STAMP 0x80u
#define SAVEFILEOPTION_FIXEDSTAMPPALETTE 0x100u
#define SAVEFILEOPTION_REPLACEPAGE 0x400u
#define SAVEFILEOPTION_INSERTPAGE 0x800u
#define SAVEFILEOPTION_DEFAULT 0x1000u
#define SAVEFILEOPTION_NOPAGENUMBER 0x8000u
#define SAVEFILEOPTION_IFD 0x20000u
#define SAVEFILEOPTION_PAD4 0x400000u

/* Packed (IFD sits at 1375): read fields by value, not through pointers. */
#pragma pack(push, 1)
typedef struct _SAVEFILEOPTION {
    uint32_t uStructSize; /* 1379 */
    uint8_t Reserved1[8];
    uint32_t Flags;
    int32_t Passes;
    int32_t PageNumber;
    /* plug-in options: logical screen, loop count, background, palette */
    int32_t LogicalWidth;
    int32_t LogicalHeight;
    int32_t LoopCount;
    COLORREF BackgroundColor;
    RGBQUAD Palette[256];
    int32_t StampWidth;
    int32_t StampHeight;
    int32_t StampBits;
    uint8_t Reserved4[299];
    uint32_t IFD;
} SAVEFILEOPTION, _SAVEFILEOPTION;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(struct_file_information) == 1132, "file information is 1132 bytes");
static_assert(sizeof(_LOADFILEOPTION) == 32, "load options are 32 bytes");
static_assert(sizeof(_SAVEFILEOPTION) == 1379, "save options are 1379 bytes");
static_assert(offsetof(_SAVEFILEOPTION, StampWidth) == 1064, "stamp fields at 1064");
static_assert(offsetof(_SAVEFILEOPTION, IFD) == 1375, "IFD at 1375");
static_assert(offsetof(struct_file_information, IFD) == 1128, "IFD at 1128");
#endif

/* ---- headerless data described by the caller --------------------------- */
#define LOADINFO_TOPLEFT 0x1u
#define LOADINFO_ORDERRGB 0x2u
#define LOADINFO_WHITEONBLACK 0x4u
#define LOADINFO_LSB 0x8u
#define LOADINFO_TOPLEFT90 0x10u
#define LOADINFO_TOPLEFT270 0x20u
#define LOADINFO_REVERSE 0x40u
#define LOADINFO_TOPLEFT180 0x80u
#define LOADINFO_BOTTOMLEFT90 0x100u
#define LOADINFO_BOTTOMLEFT180 0x200u
#define LOADINFO_BOTTOMLEFT270 0x400u
#define LOADINFO_PAD4 0x800u
#define LOADINFO_PALETTE 0x1000u

typedef struct _LOADINFOHEAD {
    int32_t Format;
    int32_t Width;
    int32_t Height;
    int32_t BitsPerPixel;
    int32_t XResolution;
    int32_t YResolution;
    int32_t Offset;
    uint32_t Flags;
} LOADINFOHEAD;

typedef struct _LOADINFO {
    int32_t Format;
    int32_t Width;
    int32_t Height;
    int32_t BitsPerPixel;
    int32_t XResolution;
    int32_t YResolution;
    int32_t Offset;
    uint32_t Flags;
    RGBQUAD rgbQuad[256];
} LOADINFO, _LOADINFO;

#ifdef __cplusplus
static_assert(sizeof(LOADINFOHEAD) == 32, "raw description is 32 bytes");
static_assert(sizeof(_LOADINFO) == 1056, "_LOADINFO is 1056 bytes");
#endif

/* ---- per-thread format options carried in the requests --------------- */
typedef struct PLTOPTIONS {
    uint32_t uStructSize; /* 68 */
    int32_t nPenWidth[8];
    COLORREF crPenColor[8];
} PLTOPTIONS;

typedef struct FILEPDFOPTIONS {
    uint32_t uStructSize; /* 28 */
    int32_t bUseLibFonts;
    int32_t nXResolution;
    int32_t nYResolution;
    int32_t nDisplayDepth;
    int32_t nTextAlpha;
    int32_t nGraphicsAlpha;
} FILEPDFOPTIONS;

#ifdef __cplusplus
static_assert(sizeof(PLTOPTIONS) == 68, "plotter options are 68 bytes");
static_assert(sizeof(FILEPDFOPTIONS) == 28, "PDF options are 28 bytes");
#endif

/* ---- callbacks --------------------------------------------------------- */
#define READ_FIRST_PASS 0x1u
#define READ_LAST_PASS 0x2u
#define READ_FIRST_ROW 0x4u
#define READ_LAST_ROW 0x8u
#define READ_COMPRESSED 0x10u
#define READ_TILE_ROWS 0x20u
#define READ_TILE_COLUMNS 0x40u

typedef int (*FILEREADCALLBACK)(struct_file_information *pFileInfo, struct_YORL_Bitmap *pBitmap, void *pRows,
                                uint32_t uFlags, int nRow, int nRows, void *pUserData);
typedef int (*FILESAVECALLBACK)(struct_YORL_Bitmap *pBitmap, void *pBuffer, uint32_t uRow, uint32_t uRows,
                                void *pUserData);
typedef int (*LOADINFOCALLBACK)(YFILE hFile, _LOADINFO *pInfo, void *pUserData);

/* What plug-ins call back into the engine with. */
typedef int (*FLTFILEINFOPROC)(const char *pszFile, struct_file_information *pFileInfo, uint32_t uFlags,
                               _LOADFILEOPTION *pLoadOptions);
typedef int (*FLTLOADINFOPROC)(YFILE hFile, _LOADINFO *pInfo);

/* Save-side row procedures. The state is the engine's; plug-ins pass it on. */
typedef int (*FLTSAVESTARTPROC)(struct_YORL_Bitmap *pSource, struct_YORL_Bitmap **ppFileRows, int nBitsPerPixel,
                                uint32_t *puFlags, uint8_t **ppRowBuffer, int nRows, FILESAVECALLBACK pfnCallback,
                                void *pUserData, void **ppState);
typedef int (*FLTSAVEROWSPROC)(struct_YORL_Bitmap *pSource, struct_YORL_Bitmap *pFileRows, uint8_t *pBuffer,
                               int nFirstRow, int nRows, uint32_t uFlags, FILESAVECALLBACK pfnCallback,
                               void *pUserData, void *pState);
typedef int (*FLTSAVEENDPROC)(struct_YORL_Bitmap *pSource, struct_YORL_Bitmap **ppFileRows, uint32_t *puFlags,
                              uint8_t **ppRowBuffer, void **ppState);

/* The state the row procedures hand back: the target palette begins 8 bytes
 * in, followed by its colour count; the rest is the engine's. */
typedef struct YorlSaveRowState {
    uint32_t uReserved[2];
    RGBQUAD Palette[256];
    uint32_t nColors;
} YorlSaveRowState;

/* Save flags: the caller's low byte, then what plug-ins and procedures set. */
#define SAVE_FIXED_PALETTE 0x1u
#define SAVE_OPTIMIZED_PALETTE 0x2u
#define SAVE_APPEND_PAGE 0x4u
#define SAVE_ROWS_DITHERED 0x200u
#define SAVE_ROWS_CONVERTED 0x400u
#define SAVE_GRAY_PALETTE 0x800u
#define SAVE_ORDER_BGR 0x1000u
#define SAVE_NO_SEGMENTS 0x2000u
#define SAVE_ORDER_GRAY 0x4000u
#define SAVE_KEEP_GRAY 0x8000u

/* ---- request records --------------------------------------------------- */
struct FLTLOADPARAMS;
struct FLTINFOPARAMS;

/* The page context of one file being described or loaded page by page. */
typedef struct FLTLOADCONTEXT {
    int (*pfnInfo)(struct FLTINFOPARAMS *pParams); /* engine */
    int32_t bFileWasOpen;                          /* engine */
    struct_file_information LastFileInfo;          /* engine */
    int32_t nPageLimit;                            /* plug-in: highest page, 0 unknown */
    int32_t nWantedPage;                           /* engine */
    void *pFilterData;                             /* plug-in: Y_OsAlloc'd or freed by fltFreeData */
    uint32_t uContextFlags;                        /* 1 count pages, 2 deep target */
    int32_t nSlot;                                 /* engine */
    uint8_t Reserved[8];
} FLTLOADCONTEXT;

#define LOADCONTEXT_COUNT_PAGES 1u
#define LOADCONTEXT_DEEP_TARGET 2u

typedef struct FLTINFOPARAMS {
    const char *pszFile;
    YFILE hFile;
    struct_file_information *pFileInfo;
    _LOADFILEOPTION LoadOptions;
    FLTLOADCONTEXT *pLoadContext;
    int32_t nPCDResolution;
    int32_t nWMFResolution;
    int32_t nLoadResWidth;
    int32_t nLoadResHeight;
    int32_t nViewportWidth;
    int32_t nViewportHeight;
    int32_t nViewMode;
    void *pVector;
    struct FLTLOADPARAMS *pLoadParams;
    int32_t nSourceKind; /* 0 ordinary, 1 vector, 2 document */
    void *pDocument;
    PLTOPTIONS PltOptions;
    FILEPDFOPTIONS PdfOptions;
} FLTINFOPARAMS;

typedef struct FLTLOADPARAMS {
    const char *pszFile;
    struct_YORL_Bitmap *pBitmap;
    FILEREADCALLBACK pfnReadCallback;
    void *pUserData;
    _LOADFILEOPTION LoadOptions;
    FLTFILEINFOPROC pfnFileInfo;
    FLTLOADINFOPROC pfnLoadInfo;
    int32_t nReadBufferSize;
    int32_t bInterlacedRows;
    int32_t bTile;
    int32_t nTileLeft;
    int32_t nTileTop;
    int32_t nTileWidth;
    int32_t nTileHeight;
    int32_t nImageWidth;
    int32_t nImageHeight;
    struct_file_information *pFileInfo;
    FLTLOADCONTEXT *pLoadContext;
    int32_t bGrayTarget;
    int32_t nGrayTargetBits;
    int32_t nWMFResolution;
    int32_t nViewportWidth;
    int32_t nViewportHeight;
    int32_t nViewMode;
    void *pVector;
    int32_t bRawInfo;
    LOADINFOHEAD RawInfo;
    int32_t nSourceKind;
    void *pDocument;
    int32_t bStreamed;
    PLTOPTIONS PltOptions;
    FILEPDFOPTIONS PdfOptions;
    RGBQUAD RawPalette[256];
    /* the target takes 24-bit rows R G B that the file gives B G R: a plug-in
     * may deliver them so, saying it in its row bitmap's order */
    int32_t bRgbTarget;
} FLTLOADPARAMS;

/* Staged comments lead the engine's thread record: 179 pointers, then 179
 * sizes, indexed by the CMNT_ numbers. */
#define CMNT_COUNT 179
typedef struct YorlCommentTable {
    void *pComments[CMNT_COUNT];
    uint32_t nCommentSizes[CMNT_COUNT];
} YorlCommentTable;

/* One staged TIFF tag (a list). */
typedef struct YorlTagNode {
    uint16_t uTag;
    uint16_t uType;
    uint32_t uCount;
    void *pData;
    struct YorlTagNode *pNext;
    struct YorlTagNode *pPrev;
} YorlTagNode;

/* Packed: read and write its fields directly, never through the address of
 * one (copy uFlags to a local for the row procedures). */
#pragma pack(push, 1)
typedef struct __attribute__((aligned(8))) FLTSAVEPARAMS {
    const char *pszFile;
    struct_YORL_Bitmap *pBitmap;
    int32_t nBitsPerPixel;
    int32_t nFormat;
    uint32_t uFlags;
    FILESAVECALLBACK pfnSaveCallback;
    void *pUserData;
    int32_t nQFactor;
    int32_t bTile;
    int32_t nTileColumn;
    int32_t nTileRow;
    _SAVEFILEOPTION SaveOptions;
    FLTFILEINFOPROC pfnFileInfo;
    FLTSAVESTARTPROC pfnStartRows;
    FLTSAVEENDPROC pfnEndRows;
    FLTSAVEROWSPROC pfnGetRows;
    FLTLOADINFOPROC pfnLoadInfo;
    YorlCommentTable *pThreadData; /* the caller's thread record; its comment table leads */
    struct_YORL_Bitmap *pStamp;
    YorlTagNode *pTags;
    int32_t nSaveResCount;
    void *pSaveResList;
    void *pVector;
    void *pPageRecord; /* two words: the plug-in's per-file data, the slot index */
    int32_t nSourceKind;
    void *pDocument;
} FLTSAVEPARAMS;
#pragma pack(pop)

/* Request of fltDeletePage (packed): the page is 1-based, -1 the last. */
#pragma pack(push, 1)
typedef struct __attribute__((aligned(8))) FLTDELETEPAGEPARAMS {
    const char *pszFile;
    int32_t nPage;
    uint32_t uFlags;
    _SAVEFILEOPTION SaveOptions;
} FLTDELETEPAGEPARAMS;
#pragma pack(pop)

/* The page record of a list save. */
typedef struct YorlPageRecord {
    void *pFilterData;
    intptr_t nSlot;
} YorlPageRecord;

/* Already-compressed data: the record behind a save-data handle. */
#pragma pack(push, 1)
typedef struct __attribute__((aligned(8))) YorlSaveData {
    const char *pszFile;
    int32_t nCompression;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nBitsPerPixel;
    int32_t nOrder;
    int32_t nViewPerspective;
    RGBQUAD *pPalette;
    int32_t nColors;
    int32_t nStripRows;
    _SAVEFILEOPTION SaveOptions;
    YorlCommentTable *pThreadData;
    YorlTagNode *pTags;
    int32_t nSlot;
    int32_t nXResolution;
    int32_t nYResolution;
    const void *pData;
    uint32_t uDataSize;
    /* the plug-in's own state */
    YFILE hFile;
    uint32_t uBytesWritten;
    uint32_t uDirectoryPos;
    uint8_t PluginState[64];
} YorlSaveData;
#pragma pack(pop)
typedef YorlSaveData *HSAVEDATA;

/* ---- entry points of a plug-in (bound by name) ------------------------- */
typedef int (*FLTINFOPROC)(FLTINFOPARAMS *pParams);
typedef int (*FLTLOADPROC)(FLTLOADPARAMS *pParams);
typedef int (*FLTSAVEPROC)(FLTSAVEPARAMS *pParams);
typedef int (*FLTREQUESTPROC)(void *pRequest);
typedef int (*FLTSAVEDATAPROC)(YorlSaveData *pRecord);
typedef int (*FLTFREEDATAPROC)(void *pFilterData, int nKind);

/* Memory and offset redirection records: the five callback slots and the
 * user-data slot hold the previous thread callbacks while a redirection is
 * active (exchanged by Y_FilterIO). Pointer fields are pointer-sized. */
#define MEMORY_FILE_HANDLE 5
typedef struct {
    void *pData;
    uint32_t uCapacity;
    uint32_t uLength;
    uint32_t uPosition;
    REDIRECTOPEN pfnOpen;
    REDIRECTREAD pfnRead;
    REDIRECTWRITE pfnWrite;
    REDIRECTSEEK pfnSeek;
    REDIRECTCLOSE pfnClose;
    void *pUserData;
    int32_t bOwnsBlock;
} REDIRECTMEMORY;

typedef struct {
    YFILE hFile;
    int32_t nStart;
    int32_t nPosition;
    int32_t nEnd;
    REDIRECTOPEN pfnOpen;
    REDIRECTREAD pfnRead;
    REDIRECTWRITE pfnWrite;
    REDIRECTSEEK pfnSeek;
    REDIRECTCLOSE pfnClose;
    void *pUserData;
} REDIRECTOFFSET;

/* ---- comments, tags, stamps, transforms, resolutions, buffer compression */
/* Comment numbers (indices of the 179-entry comment table). */
#define CMNT_SZARTIST 0
#define CMNT_SZCOPYRIGHT 1
#define CMNT_SZDATETIME 2
#define CMNT_SZDESC 3
#define CMNT_SZHOSTCOMP 4
#define CMNT_SZMAKE 5
#define CMNT_SZMODEL 6
#define CMNT_SZNAMEOFDOC 7
#define CMNT_SZNAMEOFPAGE 8
#define CMNT_SZSOFTWARE 9
#define CMNT_SZPATIENTNAME 10
#define CMNT_SZPATIENTID 11
#define CMNT_SZPATIENTBIRTHDATE 12
#define CMNT_SZPATIENTSEX 13
#define CMNT_SZSTUDYINSTANCE 14
#define CMNT_SZSTUDYDATE 15
#define CMNT_SZSTUDYTIME 16
#define CMNT_SZSTUDYREFERRINGPHYSICIAN 17
#define CMNT_SZSERIESMODALITY 18
#define CMNT_SZSERIESID 19
#define CMNT_SZSERIESNUMBER 20
#define CMNT_EXIFVERSION 21
#define CMNT_SZDATETIMEORIGINAL 22
#define CMNT_SZDATETIMEDIGITIZED 23
#define CMNT_SHUTTERSPEEDVALUE 24
#define CMNT_APERTURE 25
#define CMNT_BRIGHTNESS 26
#define CMNT_EXPOSUREBIAS 27
#define CMNT_MAXAPERTURE 28
#define CMNT_SUBJECTDISTANCE 29
#define CMNT_METERINGMODE 30
#define CMNT_LIGHTSOURCE 31
#define CMNT_FLASH 32
#define CMNT_FOCALLENGTH 33
#define CMNT_EXPOSURETIME 34
#define CMNT_FNUMBER 35
#define CMNT_MAKERNOTE 36
#define CMNT_USERCOMMENT 37
#define CMNT_SZSUBSECTIME 38
#define CMNT_SZSUBSECTIMEORIGINAL 39
#define CMNT_SZSUBSECTIMEDIGITIZED 40
#define CMNT_GPSVERSIONID 41
#define CMNT_GPSLATITUDEREF 42
#define CMNT_GPSLATITUDE 43
#define CMNT_GPSLONGITUDEREF 44
#define CMNT_GPSLONGITUDE 45
#define CMNT_GPSALTITUDEREF 46
#define CMNT_GPSALTITUDE 47
#define CMNT_GPSTIMESTAMP 48
#define CMNT_GPSSATELLITES 49
#define CMNT_GPSSTATUS 50
#define CMNT_GPSMEASUREMODE 51
#define CMNT_GPSDOP 52
#define CMNT_GPSSPEEDREF 53
#define CMNT_GPSSPEED 54
#define CMNT_GPSTRACKREF 55
#define CMNT_GPSTRACK 56
#define CMNT_GPSIMGDIRECTIONREF 57
#define CMNT_GPSIMGDIRECTION 58
#define CMNT_GPSMAPDATUM 59
#define CMNT_GPSDESTLATITUDEREF 60
#define CMNT_GPSDESTLATITUDE 61
#define CMNT_GPSDESTLONGITUDERE 62
#define CMNT_GPSDESTLONGITUDE 63
#define CMNT_GPSDESTBEARINGREF 64
#define CMNT_GPSDESTBEARING 65
#define CMNT_GPSDESTDISTANCEREF 66
#define CMNT_GPSDESTDISTANCE 67
#define CMNT_FPXTITLE 68
#define CMNT_FPXSUBJECT 69
#define CMNT_FPXAUTHOR 70
#define CMNT_FPXKEYWORDS 71
#define CMNT_FPXCOMMENTS 72
#define CMNT_FPXOLETEMPLATE 73
#define CMNT_FPXLASTAUTHOR 74
#define CMNT_FPXREVNUMBER 75
#define CMNT_FPXEDITTIME 76
#define CMNT_FPXLASTPRINTED 77
#define CMNT_FPXCREATEDTM 78
#define CMNT_FPXLASTSAVEDTM 79
#define CMNT_FPXPAGECOUNT 80
#define CMNT_FPXWORDCOUNT 81
#define CMNT_FPXCHARCOUNT 82
#define CMNT_FPXTHUMBNAIL 83
#define CMNT_FPXAPPNAME 84
#define CMNT_FPXSECURITY 85
#define CMNT_FPXFILESOURCE 86
#define CMNT_FPXSCENETYPE 87
#define CMNT_FPXCREATIONPATH 88
#define CMNT_FPXNAMEMANRELEASE 89
#define CMNT_FPXUSERDEFINEDID 90
#define CMNT_FPXORIGINALSHARPNESSAPPROXIMATION 91
#define CMNT_FPXCOPYRIGHT 92
#define CMNT_FPXLEGALBROKERFORORIGIMAGE 93
#define CMNT_FPXLEGALBROKERFORDIGITALIMAGE 94
#define CMNT_FPXAUTHORSHIP 95
#define CMNT_FPXINTELLECTUALPROPNOTES 96
#define CMNT_FPXTESTTARGETINTHEIMAGE 97
#define CMNT_FPXGROUPCAPTION 98
#define CMNT_FPXCAPTIONTEXT 99
#define CMNT_FPXPEOPLEINTHEIMAGE 100
#define CMNT_FPXTHINGSINIMAGE 101
#define CMNT_FPXDATEOFORIGINALIMAGE 102
#define CMNT_FPXEVENTSINTHEIMAGE 103
#define CMNT_FPXPLACESINTHE 104
#define CMNT_FPXCONTENTDESCRIPTIONNOTES 105
#define CMNT_FPXCAMERAMANUFACTURERNAME 106
#define CMNT_FPXCAMERAMODELNAME 107
#define CMNT_FPXCAMERASERIALNUMBER 108
#define CMNT_FPXCAPTUREDATE 109
#define CMNT_FPXEXPOSURETIME 110
#define CMNT_FPXFNUMBER 111
#define CMNT_FPXEXPOSUREPROGRAM 112
#define CMNT_FPXBRIGHTNESSVALUE 113
#define CMNT_FPXEXPOSUREBIASVALUE 114
#define CMNT_FPXSUBJECTDISTANCE 115
#define CMNT_FPXMETERINGMODE 116
#define CMNT_FPXSCENEILLUMINANT 117
#define CMNT_FPXFOCALLENGTH 118
#define CMNT_FPXMAXIMUMAPERATUREVALUE 119
#define CMNT_FPXFLASH 120
#define CMNT_FPXFLASHENERGY 121
#define CMNT_FPXFLASHRETURN 122
#define CMNT_FPXBACKLIGHT 123
#define CMNT_FPXSUBJECTLOCATION 124
#define CMNT_FPXEXPOSUREINDEX 125
#define CMNT_FPXSPECIALEFFECTSOPTICALFILTER 126
#define CMNT_FPXPERPICTURENOTES 127
#define CMNT_FPXSENSINGMETHOD 128
#define CMNT_FPXFOCALPLANEXRESOLUTION 129
#define CMNT_FPXFOCALPLANEYRESOLUTION 130
#define CMNT_FPXFOCALPLANERESOLUTIONUNIT 131
#define CMNT_FPXSPACIALFREQUENCY 132
#define CMNT_FPXCFAPATTERN 133
#define CMNT_FPXSPECTRALSENSITIVITY 134
#define CMNT_FPXISOSPEEDRATINGS 135
#define CMNT_FPXOECF 136
#define CMNT_FPXFILMBRAND 137
#define CMNT_FPXFILMCATEGORY 138
#define CMNT_FPXFILMSIZEX 139
#define CMNT_FPXFILMSIZEY 140
#define CMNT_FPXFILMSIZEUNIT 141
#define CMNT_FPXFILMROLLNUMBER 142
#define CMNT_FPXFILMFRAMENUMBER 143
#define CMNT_FPXORIGINALSCANNEDIMAGESIZE 144
#define CMNT_FPXORIGINALDOCUMENTSIZE 145
#define CMNT_FPXORIGINALMEDIUM 146
#define CMNT_FPXTYPEOFREFLECTIONORIGINAL 147
#define CMNT_FPXSCANNERMANUFACTURERNAME 148
#define CMNT_FPXSCANNERMODELNAME 149
#define CMNT_FPXSCANNERSERIALNUMBER 150
#define CMNT_FPXSCANSOFTWARE 151
#define CMNT_FPXSCANSOFTWAREREVISIONDATE 152
#define CMNT_FPXSERVICEBUREAUORGNAME 153
#define CMNT_FPXSCANOPERATORID 154
#define CMNT_FPXSCANDATE 155
#define CMNT_FPXLASTMODIFIEDDATE 156
#define CMNT_FPXSCANNERPIXELSIZE 157
#define CMNT_SUPPORTEDFLASHPIXVERSION 158
#define CMNT_COLORSPACE 159
#define CMNT_EXPOSUREPROGRAM 160
#define CMNT_SZSPECTRALSENSITIVITY 161
#define CMNT_ISOSPEEDRATINGS 162
#define CMNT_OPTOELECTRICCOEFFICIENT 163
#define CMNT_SZRELATEDSOUNDFILE 164
#define CMNT_FLASHENERGY 165
#define CMNT_SPATIALFREQUENCYRESPONSE 166
#define CMNT_FOCALPLANEXRESOLUTION 167
#define CMNT_FOCALPLANEYRESOLUTION 168
#define CMNT_SUBJECTLOCATION 169
#define CMNT_EXPOSUREINDEX 170
#define CMNT_SENSINGMETHOD 171
#define CMNT_FILESOURCE 172
#define CMNT_SCENETYPE 173
#define CMNT_CFAPATTERN 174
#define CMNT_SZTITLE 175
#define CMNT_SZDISCLAIMER 176
#define CMNT_SZWARNING 177
#define CMNT_LAST 178
#define CMNT_MISC 178

/* Tag value types (TIFF field types); other types carry no value bytes. */
#define TAG_BYTE 1
#define TAG_ASCII 2
#define TAG_SHORT 3
#define TAG_LONG 4
#define TAG_RATIONAL 5
#define TAG_SBYTE 6
#define TAG_UNDEFINED 7
#define TAG_SSHORT 8
#define TAG_SLONG 9
#define TAG_SRATIONAL 10
#define TAG_FLOAT 11
#define TAG_DOUBLE 12

/* FlashPix property groups: a comment request names one of the comments
 * CMNT_FPXTITLE ... CMNT_FPXSCANNERPIXELSIZE or, with bit 0x8000, the groups
 * of its set bits (0xFFFF: all). */
#define FPXGROUP_SUMMARYINFO 0x8001
#define FPXGROUP_FILESOURCE 0x8002
#define FPXGROUP_INTELLECTUALPROPERTY 0x8004
#define FPXGROUP_CONTENTDESCRIPTION 0x8008
#define FPXGROUP_CAMERAINFO 0x8010
#define FPXGROUP_PERPICTURECAMERA 0x8020
#define FPXGROUP_DIGITALCAMERA 0x8040
#define FPXGROUP_FILMDESCRIPTION 0x8080
#define FPXGROUP_DOCUMENTSCAN 0x8100
#define FPXGROUP_SCANDEVICE 0x8200

/* One FlashPix property as a comment: the size of the whole record, its type
 * code, then the value (little-endian, packed). */
#pragma pack(push, 1)
typedef struct FPXPROPERTYRECORD {
    uint32_t uSize;
    uint32_t uType;
} FPXPROPERTYRECORD;
#pragma pack(pop)

/* The caller's comment list of the Ext comment calls. */
typedef struct _FILECOMMENTS {
    int32_t nCount;
    uint8_t **pComment;
    uint32_t *pSize;
} FILECOMMENTS, _FILECOMMENTS;

/* Viewing transforms of FlashPix pages, 27 floats: the geometric transform
 * (4 x 4 row by row, the translation in the fourth column), the colour
 * transform (3 x 3 row by row), the contrast and the filtering value. */
typedef struct _FILETRANSFORMS {
    float Geometric[16];
    float Color[9];
    float Contrast;
    float Filtering;
} FILETRANSFORMS, _FILETRANSFORMS;
/* Photo CD availability record, filled by the Photo CD plug-in: one flag a
 * resolution index (PCDRES_*), 1 when the file offers it. */
typedef struct pcdinfo {
    int32_t bAvailable[6];
} pcdinfo;

typedef struct DIMENSION {
    int32_t nWidth;
    int32_t nHeight;
} DIMENSION;

/* Photo CD resolution indices */
#define PCDRES_BASE_OVER_64 0
#define PCDRES_BASE_OVER_16 1
#define PCDRES_BASE_OVER_4 2
#define PCDRES_BASE 3
#define PCDRES_4BASE 4
#define PCDRES_16BASE 5

/* Compressed bytes of a buffer compression; an answer other than 1 stops it. */
typedef int (*COMPBUFFCALLBACK)(struct_YORL_Bitmap *pBitmap, void *pBuffer, uint32_t uBytes, void *pUserData);

/* Request records of the entries above: packed, fields in this order. */
#pragma pack(push, 1)
typedef struct __attribute__((aligned(8))) FLTCOMMENTPARAMS {
    const char *pszFile;
    int32_t nIndex;
    void *pBuffer; /* null: report the length only */
    int32_t nBufferSize;
    _LOADFILEOPTION LoadOptions;
    FLTFILEINFOPROC pfnFileInfo;
    FLTLOADINFOPROC pfnLoadInfo;
} FLTCOMMENTPARAMS;

typedef struct __attribute__((aligned(8))) FLTSIZECOMMENTPARAMS {
    const char *pszFile;
    int32_t nIndex;
    uint32_t nSize; /* plug-in */
    _LOADFILEOPTION LoadOptions;
    FLTFILEINFOPROC pfnFileInfo;
    FLTLOADINFOPROC pfnLoadInfo;
} FLTSIZECOMMENTPARAMS;

typedef struct __attribute__((aligned(8))) FLTGETCOMMENTPARAMS {
    const char *pszFile;
    int32_t nIndex;
    YorlCommentTable *pCommentTable; /* filled by the plug-in */
    void *pBuffer;
    uint32_t nSize; /* in: buffer size; out: plug-in */
    _LOADFILEOPTION LoadOptions;
    FLTFILEINFOPROC pfnFileInfo;
    FLTLOADINFOPROC pfnLoadInfo;
} FLTGETCOMMENTPARAMS;

/* nIndex 0xFFFF: every comment of the table */
typedef struct __attribute__((aligned(8))) FLTSETCOMMENTPARAMS {
    const char *pszFile;
    int32_t nIndex;
    YorlCommentTable *pCommentTable;
    _SAVEFILEOPTION SaveOptions;
    FLTFILEINFOPROC pfnFileInfo;
    FLTLOADINFOPROC pfnLoadInfo;
    struct_file_information FileInfo;
} FLTSETCOMMENTPARAMS;

typedef struct __attribute__((aligned(8))) FLTGETTAGPARAMS {
    const char *pszFile;
    uint16_t uTag;
    uint16_t *pType;
    uint32_t *pCount;
    void *pData; /* null: type and count only */
    _LOADFILEOPTION LoadOptions;
} FLTGETTAGPARAMS;

typedef struct __attribute__((aligned(8))) FLTSETTAGPARAMS {
    const char *pszFile;
    _SAVEFILEOPTION SaveOptions;
    struct_file_information FileInfo;
    YorlTagNode *pTags;
} FLTSETTAGPARAMS;

typedef struct __attribute__((aligned(8))) FLTGETSTAMPPARAMS {
    const char *pszFile;
    struct_YORL_Bitmap *pBitmap;
    _LOADFILEOPTION LoadOptions;
    FLTFILEINFOPROC pfnFileInfo;
    FLTLOADINFOPROC pfnLoadInfo;
    int (*pfnLoadBitmap)(const char *pszFile, struct_YORL_Bitmap *pBitmap, int nBitsPerPixel, int nOrder,
                         _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo);
    struct_file_information FileInfo;
} FLTGETSTAMPPARAMS;

typedef struct __attribute__((aligned(8))) FLTSETSTAMPPARAMS {
    const char *pszFile;
    struct_YORL_Bitmap *pBitmap;
    _SAVEFILEOPTION SaveOptions;
    struct_file_information FileInfo;
} FLTSETSTAMPPARAMS;

typedef struct __attribute__((aligned(8))) FLTGETTRANSFORMSPARAMS {
    const char *pszFile;
    _FILETRANSFORMS *pTransforms;
    _LOADFILEOPTION LoadOptions;
} FLTGETTRANSFORMSPARAMS;

typedef struct __attribute__((aligned(8))) FLTSETTRANSFORMSPARAMS {
    const char *pszFile;
    _FILETRANSFORMS *pTransforms;
    uint32_t uFlags;
    _SAVEFILEOPTION SaveOptions;
} FLTSETTRANSFORMSPARAMS;

typedef struct __attribute__((aligned(8))) FLTENUMDIMENSIONSPARAMS {
    const char *pszFile;
    DIMENSION *pDimensions; /* null: count only */
    uint32_t *pCount;       /* in: capacity; out: entries */
    _LOADFILEOPTION LoadOptions;
} FLTENUMDIMENSIONSPARAMS;

typedef struct __attribute__((aligned(8))) FLTGETDIMENSIONPARAMS {
    int32_t *pWidth;
    int32_t *pHeight;
    int32_t nPCDResolution;
    int32_t nLoadResWidth;
    int32_t nLoadResHeight;
    _LOADFILEOPTION LoadOptions;
} FLTGETDIMENSIONPARAMS;

typedef struct __attribute__((aligned(8))) FLTGETRESPARAMS {
    const char *pszFile;
    pcdinfo *pPCDInfo;
    uint8_t Reserved[36];
    FLTFILEINFOPROC pfnFileInfo;
    FLTLOADINFOPROC pfnLoadInfo;
} FLTGETRESPARAMS;

/* Output kinds 0-6 select the formats 5, 10, 11, 21, 22, 23, 24. */
typedef struct __attribute__((aligned(8))) FLTSTARTCOMPRESSPARAMS {
    struct_YORL_Bitmap *pBitmap; /* describes the raw rows */
    COMPBUFFCALLBACK pfnCallback;
    uint32_t uInputBytes;
    uint32_t uOutputBytes;
    void *pOutputBuffer;
    int32_t nOutputKind;
    int32_t nQFactor;
    void *pUserData;
    _SAVEFILEOPTION SaveOptions;
    YorlCommentTable *pThreadData;
    YorlTagNode *pTags;
} FLTSTARTCOMPRESSPARAMS;

typedef struct __attribute__((aligned(8))) FLTCOMPRESSPARAMS {
    void *pInputBuffer;
} FLTCOMPRESSPARAMS;
#pragma pack(pop)

#define YX_FLT_ENTRY_COUNT 25

#endif
