/* Yorvex DICOM engine (yxdic.so): data sets as element trees over the tag,
 * UID and VR dictionaries, element values, and DICOM file reading. Records
 * and constants shared by the engine, its C interface and its callers. */
#ifndef YX_DIC_H
#define YX_DIC_H

#include <yx/yxkernel.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- engine status codes (0 success, small positive numbers errors) ---- */
#define DICOM_SUCCESS 0
#define DICOM_ERROR_MEMORY 2
#define DICOM_ERROR_OPEN 3
#define DICOM_ERROR_READ 4
#define DICOM_ERROR_WRITE 5
#define DICOM_ERROR_SEEK 6
#define DICOM_ERROR_END 7
#define DICOM_ERROR_FORMAT 8
#define DICOM_ERROR_PARAMETER 9
#define DICOM_ERROR_IMAGE 10
#define DICOM_ERROR_COMPRESSION 11
#define DICOM_ERROR_PHOTOMETRIC 12
#define DICOM_ERROR_CONVERSION 13
#define DICOM_ERROR_RANGE 14
#define DICOM_ERROR_BITSPERPIXEL 15
#define DICOM_ERROR_QFACTOR 16

/* ---- data-set flags word; also load and save flags ------------------- */
#define DS_METAHEADER_PRESENT 0x001
#define DS_METAHEADER_ABSENT 0x002
#define DS_LITTLE_ENDIAN 0x004
#define DS_BIG_ENDIAN 0x008
#define DS_IMPLICIT_VR 0x010
#define DS_EXPLICIT_VR 0x020
#define DS_GROUP_LENGTHS 0x040
#define DS_LENGTH_EXPLICIT 0x080
#define DS_EXCLUDE_METAHEADER_GROUP 0x100
#define DS_LOAD_CLOSE 0x200
#define DS_PREAMBLE_LENGTH 128

#define ELEMENT_LENGTH_MAX 0xFFFFFFFFu
#define ELEMENT_INDEX_MAX 0xFFFFFFFFu

#define DICOM_CLASS_UNKNOWN 0xFFFF

/* compression kinds of a transfer syntax; OTHER: a syntax the engine does
 * not list, whose frames are never taken as native */
#define DICOM_IMAGE_COMPRESSION_NONE 0
#define DICOM_IMAGE_COMPRESSION_RLE 1
#define DICOM_IMAGE_COMPRESSION_JPEG_LOSSLESS 2
#define DICOM_IMAGE_COMPRESSION_JPEG_LOSSY 3
#define DICOM_IMAGE_COMPRESSION_JPEGLS_LOSSLESS 4
#define DICOM_IMAGE_COMPRESSION_JPEGLS_NEAR_LOSSLESS 5
#define DICOM_IMAGE_COMPRESSION_OTHER 0xFF

/* ---- command sets ------------------------------------------------------ */
#define COMMAND_REQUEST 0x0000
#define COMMAND_RESPONSE 0x8000
#define COMMAND_C_STORE 0x0001
#define COMMAND_C_GET 0x0010
#define COMMAND_C_FIND 0x0020
#define COMMAND_C_MOVE 0x0021
#define COMMAND_C_ECHO 0x0030
#define COMMAND_N_EVENT_REPORT 0x0100
#define COMMAND_N_GET 0x0110
#define COMMAND_N_SET 0x0120
#define COMMAND_N_ACTION 0x0130
#define COMMAND_N_CREATE 0x0140
#define COMMAND_N_DELETE 0x0150
#define COMMAND_C_CANCEL 0x0FFF

/* ---- value representations: two letters, the first in the high byte --- */
#define VR_AE 0x4145
#define VR_AS 0x4153
#define VR_AT 0x4154
#define VR_CS 0x4353
#define VR_DA 0x4441
#define VR_DS 0x4453
#define VR_DT 0x4454
#define VR_FD 0x4644
#define VR_FL 0x464C
#define VR_IS 0x4953
#define VR_LO 0x4C4F
#define VR_LT 0x4C54
#define VR_OB 0x4F42
#define VR_OW 0x4F57
#define VR_PN 0x504E
#define VR_SH 0x5348
#define VR_SL 0x534C
#define VR_SQ 0x5351
#define VR_SS 0x5353
#define VR_ST 0x5354
#define VR_TM 0x544D
#define VR_UI 0x5549
#define VR_UL 0x554C
#define VR_UN 0x554E
#define VR_US 0x5553
#define VR_UT 0x5554
/* representations of later editions of the standard */
#define VR_OD 0x4F44
#define VR_OF 0x4F46
#define VR_OL 0x4F4C
#define VR_OV 0x4F56
#define VR_SV 0x5356
#define VR_UV 0x5556
#define VR_UC 0x5543
#define VR_UR 0x5552

/* VR restriction word: low byte how the maximum length applies, high byte the kind */
#define DICOM_VR_FIXED 0
#define DICOM_VR_MAXIMUM 1
#define DICOM_VR_MAXIMUM_GROUP 2
#define DICOM_VR_ANY 3
#define DICOM_VR_NOT_APPLICABLE 4
#define DICOM_VR_BINARY 0x100
#define DICOM_VR_STRING 0x200
#define DICOM_VR_TEXT 0x400

/* UID types */
#define DICOM_UID_TYPE_OTHER 0
#define DICOM_UID_TYPE_TRANSFER1 1
#define DICOM_UID_TYPE_TRANSFER2 2
#define DICOM_UID_TYPE_CLASS 3
#define DICOM_UID_TYPE_META_CLASS 4
#define DICOM_UID_TYPE_INSTANCE 5
#define DICOM_UID_TYPE_APPLICATION 6

/* value kinds of the typed accessors and of FindGetValue / FindSetValue */
#define VALUE_KIND_CHAR 0
#define VALUE_KIND_SHORT 1
#define VALUE_KIND_LONG 2
#define VALUE_KIND_FLOAT 3
#define VALUE_KIND_DOUBLE 4
#define VALUE_KIND_STRING 5
#define VALUE_KIND_AGE 6
#define VALUE_KIND_DATE 7
#define VALUE_KIND_TIME 8
#define VALUE_KIND_DATETIME 9

#define VALUE_AGE_DAYS 'D'
#define VALUE_AGE_WEEKS 'W'
#define VALUE_AGE_MONTHS 'M'
#define VALUE_AGE_YEARS 'Y'

/* YDicomFile open flags */
#define DICOM_FILE_CREATE 0x01
#define DICOM_FILE_READ 0x02
#define DICOM_FILE_WRITE 0x04
#define DICOM_FILE_TEMPORARY 0x08
#define DICOM_FILE_MEMORY 0x10
#define DICOM_FILE_REDIRECTED 0x20
#define DICOM_FILE_OWNER 0x40
#define DICOM_FILE_DELETE 0x80

/* debug callback code for an element that is not a node of the data set */
#define DICOM_DEBUG_FOREIGN_ELEMENT 256

/* ---- records ------------------------------------------------------------ */
typedef struct YDicomFile YDicomFile;

/* header of every engine record: element, dictionary row, IOD node */
typedef struct _DICOMLINK {
    struct _DICOMLINK *pParent;
    struct _DICOMLINK *pFirstChild;
    struct _DICOMLINK *pLastChild;
    struct _DICOMLINK *pPrev;
    struct _DICOMLINK *pNext;
} DICOMLINK;

typedef struct _DICOMELEMENT {
    DICOMLINK Link;
    uint32_t nTag;         /* group in the high half */
    uint16_t nVR;          /* 0: none known */
    uint32_t nLength;      /* ELEMENT_LENGTH_MAX: a node with children */
    uint32_t nValueCount;  /* 0xFFFFFFFF while not parsed */
    void *pValue;          /* parsed values, owned by the data set */
    uint32_t nKey;         /* items: link key; directory offsets: the key pointed at */
    int32_t nValuePosition; /* -1 while the element never held a value */
    YDicomFile *pValueFile;
} DICOMELEMENT, *pDICOMELEMENT;

typedef struct _DICOMTAG {
    DICOMLINK Link;
    uint32_t nCode;
    uint32_t nMask;
    char *pszName;
    uint16_t nVR;
    uint32_t nMinVM;
    uint32_t nMaxVM; /* 0xFFFFFFFF: n */
    uint32_t nDivideVM;
} DICOMTAG, *pDICOMTAG;

typedef struct _DICOMUID {
    DICOMLINK Link;
    char *pszUID;
    char *pszName;
    uint32_t nType;
} DICOMUID, *pDICOMUID;

typedef struct _DICOMVR {
    DICOMLINK Link;
    uint16_t nCode;
    char *pszName;
    uint32_t nLength;
    uint16_t nRestrict;
    uint16_t nUnitSize;
} DICOMVR, *pDICOMVR;

typedef struct _VALUEAGE {
    uint16_t nNumber;
    uint8_t nUnit;
} VALUEAGE;

typedef struct _VALUEDATE {
    uint16_t nYear;
    uint16_t nMonth;
    uint16_t nDay;
} VALUEDATE;

typedef struct _VALUETIME {
    uint16_t nHours;
    uint16_t nMinutes;
    uint16_t nSeconds;
    uint32_t nFractions;
} VALUETIME;

typedef struct _VALUEDATETIME {
    uint16_t nYear;
    uint16_t nMonth;
    uint16_t nDay;
    uint16_t nHours;
    uint16_t nMinutes;
    uint16_t nSeconds;
    uint32_t nFractions;
    int32_t nOffset; /* +0100 is 100 */
} VALUEDATETIME;

/* callbacks of the data set: element, 16-bit code, user data */
typedef uint32_t (*DICOMDSCALLBACK)(DICOMELEMENT *pElement, uint16_t nCode, void *pUserData);

#ifdef __cplusplus
}
#endif

#include <yx/yxdicnet.h>

#endif
