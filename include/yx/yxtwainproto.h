/* The records, constants and entry point of the TWAIN source-manager
 * protocol, as 64-bit code lays them out (2-byte packing, 32-bit integers,
 * pointer-sized handles). Shared by the acquisition library and the source
 * manager it loads. */
#ifndef YX_TWAINPROTO_H
#define YX_TWAINPROTO_H

#include <stddef.h>
#include <stdint.h>

typedef int8_t TW_INT8;
typedef int16_t TW_INT16;
typedef int32_t TW_INT32;
typedef uint8_t TW_UINT8;
typedef uint16_t TW_UINT16;
typedef uint32_t TW_UINT32;
/* A 16-bit value, unlike the 32-bit BOOL of Windows; using the wider type in a record would shift
   each field after it. */
typedef uint16_t TW_BOOL;
typedef void *TW_HANDLE;
typedef void *TW_MEMREF;
/* 32 characters, a terminator and one byte that keeps the length even, so the 2-byte packing adds
   nothing after it. */
typedef char TW_STR32[34];
typedef char TW_STR255[256];

#pragma pack(push, 2)
/* The value is Whole + Frac / 65536, with Whole rounded down. 300.5 is Whole 300, Frac 32768, and
   -0.5 is Whole -1, Frac 32768. */
typedef struct { TW_INT16 Whole; TW_UINT16 Frac; } TW_FIX32;
typedef struct { TW_FIX32 Left, Top, Right, Bottom; } TW_FRAME;
typedef struct {
    TW_UINT16 MajorNum, MinorNum, Language, Country;
    TW_STR32 Info;
} TW_VERSION;
/* 4 + 42 + 4 + 4 + 3 x 34 = 156 bytes. SupportedGroups falls at offset 50, which is not a multiple
   of 4, so the default packing would move it and break the agreement with the source manager. */
typedef struct {
    TW_UINT32 Id;
    TW_VERSION Version;
    TW_UINT16 ProtocolMajor, ProtocolMinor;
    TW_UINT32 SupportedGroups;
    TW_STR32 Manufacturer, ProductFamily, ProductName;
} TW_IDENTITY;
/* ConType, one of the TWON_ codes, tells which container record the memory behind hContainer
   holds, so it has to be looked at before that memory is read. */
typedef struct { TW_UINT16 Cap, ConType; TW_HANDLE hContainer; } TW_CAPABILITY;
typedef struct { TW_UINT16 ItemType; TW_UINT32 Item; } TW_ONEVALUE;
/* ItemList is the first byte of NumItems packed items whose width follows from ItemType. The list
   begins at offset 6, so ten TWTY_UINT16 items need 6 + 10 x 2 = 26 bytes, not sizeof(TW_ARRAY). */
typedef struct { TW_UINT16 ItemType; TW_UINT32 NumItems; TW_UINT8 ItemList[1]; } TW_ARRAY;
/* CurrentIndex and DefaultIndex are zero-based positions in ItemList, not values. The list begins
   at offset 14 here, against 6 in TW_ARRAY. */
typedef struct {
    TW_UINT16 ItemType;
    TW_UINT32 NumItems, CurrentIndex, DefaultIndex;
    TW_UINT8 ItemList[1];
} TW_ENUMERATION;
typedef struct {
    TW_UINT16 ItemType;
    TW_UINT32 MinValue, MaxValue, StepSize, DefaultValue, CurrentValue;
} TW_RANGE;
typedef struct { TW_MEMREF pEvent; TW_UINT16 TWMessage; } TW_EVENT;
typedef struct { TW_BOOL ShowUI, ModalUI; TW_HANDLE hParent; } TW_USERINTERFACE;
/* A source that does not know how many images remain reports -1, which this unsigned field shows
   as 65535. */
typedef struct { TW_UINT16 Count; TW_UINT32 EOJ; } TW_PENDINGXFERS;
typedef struct {
    TW_FIX32 XResolution, YResolution;
    TW_INT32 ImageWidth, ImageLength;
    TW_INT16 SamplesPerPixel;
    TW_INT16 BitsPerSample[8];
    TW_INT16 BitsPerPixel;
    TW_BOOL Planar;
    TW_INT16 PixelType;
    TW_UINT16 Compression;
} TW_IMAGEINFO;
typedef struct { TW_UINT32 MinBufSize, MaxBufSize, Preferred; } TW_SETUPMEMXFER;
/* Flags says who owns the memory and whether TheMem is a pointer or a handle; TWMF_APPOWNS |
   TWMF_POINTER, 9, is a plain pointer to the application's memory. */
typedef struct { TW_UINT32 Flags, Length; TW_MEMREF TheMem; } TW_MEMORY;
typedef struct {
    TW_UINT16 Compression;
    TW_UINT32 BytesPerRow, Columns, Rows, XOffset, YOffset, BytesWritten;
    TW_MEMORY Memory;
} TW_IMAGEMEMXFER;
typedef struct { TW_UINT8 Index, Channel1, Channel2, Channel3; } TW_ELEMENT8;
typedef struct { TW_UINT16 NumColors, PaletteType; TW_ELEMENT8 Colors[256]; } TW_PALETTE8;
typedef struct { TW_STR255 FileName; TW_UINT16 Format; TW_INT16 VRefNum; } TW_SETUPFILEXFER;
typedef struct { TW_FRAME Frame; TW_UINT32 DocumentNumber, PageNumber, FrameNumber; } TW_IMAGELAYOUT;
typedef struct { TW_UINT16 ConditionCode, Reserved; } TW_STATUS;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TW_IDENTITY) == 156, "TW_IDENTITY");
static_assert(sizeof(TW_ONEVALUE) == 6, "TW_ONEVALUE");
static_assert(sizeof(TW_SETUPFILEXFER) == 260, "TW_SETUPFILEXFER");
#endif

/* DG, DAT and MSG together name one operation, and pData must point to the record that DAT
   implies, which the compiler cannot check. After TWRC_FAILURE the reason is fetched by a further
   call with DAT_STATUS and MSG_GET. */
typedef TW_UINT16 (*DSMENTRYPROC)(TW_IDENTITY *pOrigin, TW_IDENTITY *pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                  TW_UINT16 MSG, TW_MEMREF pData);

#define DG_CONTROL 0x0001u
#define DG_IMAGE 0x0002u

#define DAT_CAPABILITY 0x0001
#define DAT_EVENT 0x0002
#define DAT_IDENTITY 0x0003
#define DAT_PARENT 0x0004
#define DAT_PENDINGXFERS 0x0005
#define DAT_SETUPMEMXFER 0x0006
#define DAT_SETUPFILEXFER 0x0007
#define DAT_STATUS 0x0008
#define DAT_USERINTERFACE 0x0009
#define DAT_IMAGEINFO 0x0101
#define DAT_IMAGELAYOUT 0x0102
#define DAT_IMAGEMEMXFER 0x0103
#define DAT_IMAGENATIVEXFER 0x0104
#define DAT_IMAGEFILEXFER 0x0105
#define DAT_PALETTE8 0x0109

#define MSG_GET 0x0001
#define MSG_GETCURRENT 0x0002
#define MSG_GETDEFAULT 0x0003
#define MSG_GETFIRST 0x0004
#define MSG_GETNEXT 0x0005
#define MSG_SET 0x0006
#define MSG_RESET 0x0007
#define MSG_XFERREADY 0x0101
#define MSG_CLOSEDSREQ 0x0102
#define MSG_OPENDSM 0x0301
#define MSG_CLOSEDSM 0x0302
#define MSG_OPENDS 0x0401
#define MSG_CLOSEDS 0x0402
#define MSG_USERSELECT 0x0403
#define MSG_DISABLEDS 0x0501
#define MSG_ENABLEDS 0x0502
#define MSG_PROCESSEVENT 0x0601
#define MSG_ENDXFER 0x0701
#define MSG_NULL 0x0000

#define TWRC_SUCCESS 0
#define TWRC_FAILURE 1
#define TWRC_CHECKSTATUS 2
#define TWRC_CANCEL 3
#define TWRC_DSEVENT 4
#define TWRC_NOTDSEVENT 5
#define TWRC_XFERDONE 6
#define TWRC_ENDOFLIST 7

#define TWCC_SUCCESS 0
#define TWCC_BUMMER 1
#define TWCC_LOWMEMORY 2
#define TWCC_NODS 3
#define TWCC_MAXCONNECTIONS 4
#define TWCC_OPERATIONERROR 5
#define TWCC_BADCAP 6
#define TWCC_BADPROTOCOL 9
#define TWCC_BADVALUE 10
#define TWCC_SEQERROR 11
#define TWCC_BADDEST 12
#define TWCC_CAPUNSUPPORTED 13
#define TWCC_PAPERJAM 20
#define TWCC_CHECKDEVICEONLINE 23

#define TWON_ARRAY 3
#define TWON_ENUMERATION 4
#define TWON_ONEVALUE 5
#define TWON_RANGE 6
#define TWON_DONTCARE16 0xFFFF

/* These are codes, not widths. In code order the items take 1, 2, 4, 1, 2, 4, 2 and 4 bytes. */
#define TWTY_INT8 0
#define TWTY_INT16 1
#define TWTY_INT32 2
#define TWTY_UINT8 3
#define TWTY_UINT16 4
#define TWTY_UINT32 5
#define TWTY_BOOL 6
#define TWTY_FIX32 7

#define CAP_XFERCOUNT 0x0001
#define ICAP_PIXELTYPE 0x0101
#define ICAP_XFERMECH 0x0103
#define CAP_FEEDERENABLED 0x1002
#define CAP_SUPPORTEDCAPS 0x1005
#define CAP_AUTOFEED 0x1007
#define CAP_INDICATORS 0x100B
#define CAP_DUPLEX 0x1012
#define CAP_DUPLEXENABLED 0x1013
#define ICAP_BRIGHTNESS 0x1101
#define ICAP_CONTRAST 0x1103
#define ICAP_IMAGEFILEFORMAT 0x110C
#define ICAP_ORIENTATION 0x1110
#define ICAP_XRESOLUTION 0x1118
#define ICAP_YRESOLUTION 0x1119
#define ICAP_PIXELFLAVOR 0x111F
#define ICAP_SUPPORTEDSIZES 0x1122
#define ICAP_BITDEPTH 0x112B

#define TWPT_BW 0
#define TWPT_GRAY 1
#define TWPT_RGB 2
#define TWPT_PALETTE 3
#define TWPF_CHOCOLATE 0
#define TWPF_VANILLA 1
#define TWPA_RGB 0
#define TWPA_GRAY 1
#define TWPA_CMY 2
#define TWSX_NATIVE 0
#define TWSX_FILE 1
#define TWSX_MEMORY 2
#define TWSS_USLEGAL 4
#define TWFF_TIFF 0
#define TWFF_BMP 2
#define TWMF_APPOWNS 0x0001
#define TWMF_POINTER 0x0008
#define TWLG_USA 13
#define TWCY_USA 1

#endif
