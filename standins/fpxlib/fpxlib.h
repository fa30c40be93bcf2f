/* Stand-in for the outside FlashPix library: images inside a page storage of
 * a compound file, read at any size from their stored resolutions, with
 * their viewing parameters and summary information. Callers bind its entries
 * by ordinal (ordinals.txt beside this header maps them to the names below).
 * Every entry answers an error number, 0 for success. */
#ifndef YX_FPXLIB_H
#define YX_FPXLIB_H

#include <yx/yxplatform.h>

#include <stdint.h>

/* error numbers */
#define FPX_OK 0
#define FPX_ERR_WRITE 3       /* the storage did not take a write */
#define FPX_ERR_ARGUMENT 5    /* null pointer, size or value out of range */
#define FPX_ERR_MEMORY 7
#define FPX_ERR_NOT_OPEN 12   /* the library is not started */
#define FPX_ERR_READ_ONLY 13  /* a write to an image opened for reading */
#define FPX_ERR_FAILURE 19    /* missing, short or inconsistent data */
#define FPX_ERR_NOT_CREATED 31

/* colour codes of components */
#define FPX_RED 3
#define FPX_GREEN 4
#define FPX_BLUE 5
#define FPX_OPACITY 6
#define FPX_MONOCHROME 7

/* compressions of a created image */
#define FPX_NONE 0
#define FPX_SINGLE_COLOR 1
#define FPX_JPEG 2
#define FPX_JPEG_QUALITY 3

typedef struct FPXImage FPXImage;

typedef struct FpxColorSpec {
    uint32_t uColor; /* FPX_RED ... */
    uint32_t uType;  /* 0: unsigned byte */
} FpxColorSpec;

typedef struct FpxColorSpace {
    uint8_t bUncalibrated;
    uint16_t uComponents; /* 1 or 3 */
    FpxColorSpec Component[4];
} FpxColorSpace;

typedef struct FpxPlane {
    uint32_t uColor;
    uint32_t uType;
    uint32_t uSubsampleX, uSubsampleY; /* 1 */
    int32_t nColumnStride;
    int32_t nLineStride;
    uint8_t *pFirst;
} FpxPlane;

typedef struct FpxRowLayout {
    uint32_t uComponents;
    FpxPlane Plane[4];
} FpxRowLayout;

typedef struct FpxRect {
    float fLeft, fTop, fWidth, fHeight; /* units of the image height */
} FpxRect;

/* Strings of the summary information: bytes (UTF-8) with their length. */
typedef struct FpxText {
    uint32_t uLength;
    uint8_t *pBytes;
} FpxText;

/* The thumbnail: uLength counts the format word, the 8 bytes ahead of the
 * packed bitmap and the bitmap; pData points at those 8 bytes. */
typedef struct FpxThumbnail {
    uint32_t uLength;
    uint32_t uFormat;
    uint8_t *pData;
} FpxThumbnail;

/* Group 1, the summary information: each property's presence flag and
 * value. What a read answers stays the library's until the image closes or
 * the next read; a write copies. */
typedef struct FpxSummaryGroup {
    int32_t bTitle; FpxText Title;
    int32_t bSubject; FpxText Subject;
    int32_t bAuthor; FpxText Author;
    int32_t bKeywords; FpxText Keywords;
    int32_t bComments; FpxText Comments;
    int32_t bTemplate; FpxText Template;
    int32_t bLastAuthor; FpxText LastAuthor;
    int32_t bRevision; FpxText Revision;
    int32_t bEditTime; FILETIME EditTime;
    int32_t bLastPrinted; FILETIME LastPrinted;
    int32_t bCreated; FILETIME Created;
    int32_t bLastSaved; FILETIME LastSaved;
    int32_t bPageCount; int32_t nPageCount;
    int32_t bWordCount; int32_t nWordCount;
    int32_t bCharCount; int32_t nCharCount;
    int32_t bThumbnail; FpxThumbnail Thumbnail;
    int32_t bAppName; FpxText AppName;
    int32_t bSecurity; int32_t nSecurity;
} FpxSummaryGroup;

/* Values of the image information groups 2 to 10. Texts and arrays are a
 * count and a pointer; UTF-16 texts count characters (a stored terminating
 * zero included). */
typedef struct FpxWideText {
    uint32_t uLength;
    uint16_t *pChars;
} FpxWideText;
typedef struct FpxWideTextList {
    uint32_t uLength;
    FpxWideText *pItems;
} FpxWideTextList;
typedef struct FpxShortArray {
    uint32_t uLength;
    int16_t *pValues;
} FpxShortArray;
typedef struct FpxLongArray {
    uint32_t uLength;
    int32_t *pValues;
} FpxLongArray;
typedef struct FpxFloatArray {
    uint32_t uLength;
    float *pValues;
} FpxFloatArray;
typedef struct FpxSpatialFrequency {
    uint32_t uColumns, uRows;
    FpxWideTextList Names;
    FpxFloatArray Values;
} FpxSpatialFrequency;
typedef struct FpxConversionTable { /* the opto-electronic conversion factor */
    uint16_t uColumns, uRows;
    FpxWideTextList Names;
    FpxFloatArray Values;
} FpxConversionTable;
typedef struct FpxCfaPattern {
    uint16_t uColumns, uRows;
    FpxText Pattern;
} FpxCfaPattern;
typedef struct FpxScannedSize {
    float fWidth, fHeight;
    int32_t nUnit;
} FpxScannedSize;
typedef struct FpxDate8 { /* the bytes of an OLE date (days since 30 December 1899, a double) */
    uint32_t uLow, uHigh;
} FpxDate8;

/* Groups 2 to 10: each property's presence flag and value, as group 1. */
typedef struct FpxFileSourceGroup {
    int32_t bFileSource; int32_t nFileSource;
    int32_t bSceneType; int32_t nSceneType;
    int32_t bCreationPath; FpxLongArray CreationPath;
    int32_t bNameManRelease; FpxWideText NameManRelease;
    int32_t bUserDefinedId; FpxWideText UserDefinedId;
    int32_t bSharpness; float fSharpness;
} FpxFileSourceGroup;

typedef struct FpxIntellectualPropertyGroup {
    int32_t bCopyright; FpxWideText Copyright;
    int32_t bOriginalBroker; FpxWideText OriginalBroker;
    int32_t bDigitalBroker; FpxWideText DigitalBroker;
    int32_t bAuthorship; FpxWideText Authorship;
    int32_t bNotes; FpxWideText Notes;
} FpxIntellectualPropertyGroup;

typedef struct FpxContentDescriptionGroup {
    int32_t bTestTarget; int32_t nTestTarget;
    int32_t bGroupCaption; FpxWideText GroupCaption;
    int32_t bCaptionText; FpxWideText CaptionText;
    int32_t bPeople; FpxWideTextList People;
    int32_t bThings; FpxWideTextList Things;
    int32_t bDateOfOriginal; FILETIME DateOfOriginal;
    int32_t bEvents; FpxWideTextList Events;
    int32_t bPlaces; FpxWideTextList Places;
    int32_t bNotes; FpxWideText Notes;
} FpxContentDescriptionGroup;

typedef struct FpxCameraInfoGroup {
    int32_t bMake; FpxWideText Make;
    int32_t bModel; FpxWideText Model;
    int32_t bSerialNumber; FpxWideText SerialNumber;
} FpxCameraInfoGroup;

typedef struct FpxPerPictureGroup {
    int32_t bCaptureDate; FILETIME CaptureDate;
    int32_t bExposureTime; float fExposureTime;
    int32_t bFNumber; float fFNumber;
    int32_t bExposureProgram; int32_t nExposureProgram;
    int32_t bBrightness; FpxFloatArray Brightness;
    int32_t bExposureBias; float fExposureBias;
    int32_t bSubjectDistance; FpxFloatArray SubjectDistance;
    int32_t bMeteringMode; int32_t nMeteringMode;
    int32_t bSceneIlluminant; int32_t nSceneIlluminant;
    int32_t bFocalLength; float fFocalLength;
    int32_t bMaxAperture; float fMaxAperture;
    int32_t bFlash; int32_t nFlash;
    int32_t bFlashEnergy; float fFlashEnergy;
    int32_t bFlashReturn; int32_t nFlashReturn;
    int32_t bBackLight; int32_t nBackLight;
    int32_t bSubjectLocation; FpxFloatArray SubjectLocation;
    int32_t bExposureIndex; float fExposureIndex;
    int32_t bOpticalFilter; FpxLongArray OpticalFilter;
    int32_t bNotes; FpxWideText Notes;
} FpxPerPictureGroup;

typedef struct FpxDigitalCameraGroup {
    int32_t bSensingMethod; int32_t nSensingMethod;
    int32_t bFocalPlaneX; float fFocalPlaneX;
    int32_t bFocalPlaneY; float fFocalPlaneY;
    int32_t bFocalPlaneUnit; int32_t nFocalPlaneUnit;
    int32_t bSpatialFrequency; FpxSpatialFrequency SpatialFrequency;
    int32_t bCfaPattern; FpxCfaPattern CfaPattern;
    int32_t bSpectralSensitivity; FpxWideText SpectralSensitivity;
    int32_t bIsoSpeed; FpxShortArray IsoSpeed;
    int32_t bOecf; FpxConversionTable Oecf;
} FpxDigitalCameraGroup;

typedef struct FpxFilmGroup {
    int32_t bBrand; FpxWideText Brand;
    int32_t bCategory; int32_t nCategory;
    int32_t bSize; float fSizeX; float fSizeY; int32_t nSizeUnit; /* one property */
    int32_t bRollNumber; int16_t nRollNumber;
    int32_t bFrameNumber; int16_t nFrameNumber;
} FpxFilmGroup;

typedef struct FpxDocumentScanGroup {
    int32_t bScannedSize; FpxScannedSize ScannedSize;
    int32_t bDocumentSize; FpxScannedSize DocumentSize;
    int32_t bMedium; int32_t nMedium;
    int32_t bReflection; int32_t nReflection;
} FpxDocumentScanGroup;

typedef struct FpxScanDeviceGroup {
    int32_t bMake; FpxWideText Make;
    int32_t bModel; FpxWideText Model;
    int32_t bSerialNumber; FpxWideText SerialNumber;
    int32_t bSoftware; FpxWideText Software;
    int32_t bSoftwareDate; FpxDate8 SoftwareDate;
    int32_t bServiceBureau; FpxWideText ServiceBureau;
    int32_t bOperatorId; FpxWideText OperatorId;
    int32_t bScanDate; FILETIME ScanDate;
    int32_t bLastModified; FILETIME LastModified;
    int32_t bPixelSize; float fPixelSize;
} FpxScanDeviceGroup;

#define FPXLIB_API YX_EXTERN_C YX_EXPORT

/* 2 */ FPXLIB_API int FPX_InitSystem(void);
/* 3 */ FPXLIB_API int FPX_ClearSystem(void);
/* 5 */ FPXLIB_API int FPX_InitToolkit(int32_t nReserved);
/* 7 */ FPXLIB_API int FPX_SetWarnings(int32_t bQuiet);
/* 10 */ FPXLIB_API int FPX_SetMemoryLimit(const uint32_t *puBytes);
/* 36: the image of a page storage; its full size, the size of its smallest
 * resolution and its colours. The storage stays the caller's and open until
 * the image closes. */
FPXLIB_API int FPX_OpenImageByStorage(IStorage *pStorage, int32_t nReserved, uint32_t *puWidth, uint32_t *puHeight,
                                      uint32_t *puMinWidth, uint32_t *puMinHeight, FpxColorSpace *pColors,
                                      FPXImage **ppImage);
/* 17: a new image in the page storage, written when it closes; its rows
 * come through FPX_WriteImageLine, top first. */
FPXLIB_API int FPX_CreateImageByStorage(IStorage *pStorage, int32_t nReserved, uint32_t uWidth, uint32_t uHeight,
                                        uint32_t uTileWidth, uint32_t uTileHeight, FpxColorSpace Colors,
                                        uint32_t Background0, uint32_t Background1, uint32_t Background2,
                                        uint32_t Background3, int32_t nCompression, FPXImage **ppImage);
/* 23: writes what changed into the storage and commits it; the image goes
 * whatever the answer. */
FPXLIB_API int FPX_CloseImage(FPXImage *pImage);
/* 20 */ FPXLIB_API int FPX_GetNumResolutions(FPXImage *pImage, uint32_t *puCount);
/* 126: the rectangle (units of the image height, after the geometric
 * viewing transform) resampled to uWidth x uRows pixels into the layout,
 * from the nearest stored resolution at or above that size. */
FPXLIB_API int FPX_ReadImageRectangle(FPXImage *pImage, float x0, float y0, float x1, float y1, uint32_t uWidth,
                                      uint32_t uRows, const FpxRowLayout *pLayout);
/* 33 */ FPXLIB_API int FPX_WriteImageLine(FPXImage *pImage, const FpxRowLayout *pLayout);
/* 31: the pixels x0..x1 - 1, y0..y1 - 1 of an opened image replaced by the
 * layout's rows (one line stride apart); every resolution is written anew,
 * uncompressed, when the image closes. */
FPXLIB_API int FPX_WriteImageRectangle(FPXImage *pImage, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                                       const FpxRowLayout *pLayout);
/* 29 */ FPXLIB_API int FPX_SetJPEGQuality(FPXImage *pImage, int32_t nQuality);
/* 53 */ FPXLIB_API int FPX_GetImageResultAspectRatio(FPXImage *pImage, float *pRatio);
/* 47 */ FPXLIB_API int FPX_GetImageROI(FPXImage *pImage, FpxRect *pRect);
/* 51 / 50: 4 x 4 row by row, the translation in the fourth column */
FPXLIB_API int FPX_GetImageAffineMatrix(FPXImage *pImage, float *pMatrix);
FPXLIB_API int FPX_SetImageAffineMatrix(FPXImage *pImage, const float *pMatrix);
/* 55 / 54: 4 x 4 row by row */
FPXLIB_API int FPX_GetImageColorTwistMatrix(FPXImage *pImage, float *pMatrix);
FPXLIB_API int FPX_SetImageColorTwistMatrix(FPXImage *pImage, const float *pMatrix);
/* 57 / 56 */ FPXLIB_API int FPX_GetImageContrastAdjustment(FPXImage *pImage, float *pContrast);
FPXLIB_API int FPX_SetImageContrastAdjustment(FPXImage *pImage, const float *pContrast);
/* 49 */ FPXLIB_API int FPX_GetImageFilteringValue(FPXImage *pImage, float *pFiltering);
/* 59 / 58 */ FPXLIB_API int FPX_GetSummaryInformation(FPXImage *pImage, FpxSummaryGroup *pGroup);
FPXLIB_API int FPX_SetSummaryInformation(FPXImage *pImage, const FpxSummaryGroup *pGroup);

/* 61 / 60 ... 77 / 76: groups 2 to 10, read from and written into the
 * page's image information. A read's values stay the library's until the
 * image closes or that group is read again; a write copies, and what the
 * record marks absent is removed. */
FPXLIB_API int FPX_GetFileSourceGroup(FPXImage *pImage, FpxFileSourceGroup *pGroup);
FPXLIB_API int FPX_SetFileSourceGroup(FPXImage *pImage, const FpxFileSourceGroup *pGroup);
FPXLIB_API int FPX_GetIntellectualPropGroup(FPXImage *pImage, FpxIntellectualPropertyGroup *pGroup);
FPXLIB_API int FPX_SetIntellectualPropGroup(FPXImage *pImage, const FpxIntellectualPropertyGroup *pGroup);
FPXLIB_API int FPX_GetContentDescriptionGroup(FPXImage *pImage, FpxContentDescriptionGroup *pGroup);
FPXLIB_API int FPX_SetContentDescriptionGroup(FPXImage *pImage, const FpxContentDescriptionGroup *pGroup);
FPXLIB_API int FPX_GetCameraInformationGroup(FPXImage *pImage, FpxCameraInfoGroup *pGroup);
FPXLIB_API int FPX_SetCameraInformationGroup(FPXImage *pImage, const FpxCameraInfoGroup *pGroup);
FPXLIB_API int FPX_GetPerPictureGroup(FPXImage *pImage, FpxPerPictureGroup *pGroup);
FPXLIB_API int FPX_SetPerPictureGroup(FPXImage *pImage, const FpxPerPictureGroup *pGroup);
FPXLIB_API int FPX_GetDigitalCameraGroup(FPXImage *pImage, FpxDigitalCameraGroup *pGroup);
FPXLIB_API int FPX_SetDigitalCameraGroup(FPXImage *pImage, const FpxDigitalCameraGroup *pGroup);
FPXLIB_API int FPX_GetFilmDescriptionGroup(FPXImage *pImage, FpxFilmGroup *pGroup);
FPXLIB_API int FPX_SetFilmDescriptionGroup(FPXImage *pImage, const FpxFilmGroup *pGroup);
FPXLIB_API int FPX_GetOriginalDocScanGroup(FPXImage *pImage, FpxDocumentScanGroup *pGroup);
FPXLIB_API int FPX_SetOriginalDocScanGroup(FPXImage *pImage, const FpxDocumentScanGroup *pGroup);
FPXLIB_API int FPX_GetScanDevicePropGroup(FPXImage *pImage, FpxScanDeviceGroup *pGroup);
FPXLIB_API int FPX_SetScanDevicePropGroup(FPXImage *pImage, const FpxScanDeviceGroup *pGroup);
/* 140: room for n UTF-16 texts (cleared) in a list; the list's owner frees it
 * with FPX_FreeWideTextList (no ordinal). */
FPXLIB_API int FPX_AllocWideTextList(FpxWideTextList *pList, uint32_t n);
FPXLIB_API int FPX_FreeWideTextList(FpxWideTextList *pList);

/* Test hook (no ordinal): the viewing parameters a new or opened image
 * writes when it closes, as another writer would have stored them. */
FPXLIB_API int FPX_TestSetViewing(FPXImage *pImage, float fRatio, const FpxRect *pRect, float fFiltering);

#endif
