/* Peer-to-peer net library (yxnet.so): TCP peers over the platform's Windows
 * Sockets. Every socket notifies a hidden window of the thread that made the
 * connection or the server, so every callback runs on that thread while it
 * pumps messages. Every function answers 1 for success or a negative status.
 *
 * Handles: a computer (connection) or server number fits 16 bits and is
 * never 0; its high bits are a generation, so a closed number is refused
 * (-13) instead of reaching a later connection in the same slot.
 *
 * The wire: one framing, little-endian, written field by field (never a
 * pointer or a struct image):
 *
 *   offset size  field
 *        0    4  magic "YXNT"
 *        4    2  version (1)
 *        6    2  frame kind: 0 hello, 1 data, 2 command, 3 response
 *        8    2  data type (INETDATA_*; hello 0)
 *       10    2  flags (0)
 *       12    8  payload length in bytes
 *       20    -  payload
 *
 * Payloads:
 *   hello    the sender's own host name (bytes, no terminator, at most 255),
 *            sent by both ends when a connection is made; it becomes the
 *            peer's host description.
 *   data     INETDATA_IMAGE: an image file in the sender's format (as
 *            Y_SaveBitmapMemory writes it). INETDATA_MMEDIA: AVI or WAV bytes.
 *            INETDATA_USER1..4: the bytes as given.
 *            INETDATA_SOUND: u16 format tag, u16 channels, u32 samples a
 *            second, u32 average bytes a second, u16 block align, u16 bits a
 *            sample, u16 extra size, the extra bytes, u32 buffer length, u32
 *            bytes recorded (at most the buffer length), the buffer's bytes.
 *   command  u16 command, u32 command id, u32 parameter count, the
 *            parameters, u32 extra size, the extra bytes.
 *   response u16 command, u32 command id, i32 status, u32 parameter count,
 *            the parameters, u32 extra size, the extra bytes.
 *   parameter: u32 type, u32 length, then for PARAM_TYPE_STRING and
 *            PARAM_TYPE_USTRING the length's bytes (a text's length counts its
 *            terminating zero, which travels too), for the numeric types a u32
 *            holding the value (length as the type's natural size).
 *
 * Every length read from the wire is checked against the bytes of its frame
 * and the frame length against the connection's maximum (Y_InetSetMaxLength)
 * before anything is allocated; a frame that breaks these rules reports
 * INET_ERROR_PROTOCOL with the message it was carrying, and the connection is
 * closed (ICLOSE). */
#ifndef YX_NET_H
#define YX_NET_H

#include <yx/yxkernel.h>
#include <yx/yxwinsock.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* messages of the net callback */
#define ICONNECT 0
#define IDATA_READY 1
#define ICLOSE 2
#define ICONNECT_REQUEST 3
#define IDATA_SENT 4
#define IDATA_SENDING 5
#define IDATA_START 6
#define IDATA_RECEIVING 7
#define IIMAGE_RECEIVED 8
#define IMMEDIA_RECEIVED 9
#define ISOUND_RECEIVED 10
#define IUSER1_RECEIVED 11
#define IUSER2_RECEIVED 12
#define IUSER3_RECEIVED 13
#define IUSER4_RECEIVED 14

/* data types */
#define INETDATA_IMAGE 0
#define INETDATA_MMEDIA 1
#define INETDATA_SOUND 2
#define INETDATA_USER1 3
#define INETDATA_USER2 4
#define INETDATA_USER3 5
#define INETDATA_USER4 6
#define INETDATA_COMMAND 7
#define INETDATA_RESPONSE 8
#define INETDATA_LAST 9

/* remote-display commands */
#define INETCMD_LOAD 0
#define INETCMD_SAVE 1
#define INETCMD_CREATE_WIN 2
#define INETCMD_SIZE_WIN 3
#define INETCMD_CLOSE_WIN 4
#define INETCMD_SHOW_WIN 5
#define INETCMD_SET_RECT 6
#define INETCMD_SEND_ANN 7
#define INETCMD_ATTACH_BITMAP 8
#define INETCMD_FREE_BITMAP 9
#define INETCMD_GET_MAGGLASS_DATA 10
#define INETCMD_USER_REG 10000
#define INETCMD_USER_CUSTOM 20000

#define DISPLAY_RECT_SRC 0
#define DISPLAY_RECT_SRCCLIP 1
#define DISPLAY_RECT_DST 2
#define DISPLAY_RECT_DSTCLIP 3

/* Y_InetGetHostName kinds; 2 is the port as decimal text (the local port for
 * a server, the peer's for a connection) */
#define HOST_NAME_DESCRP 0
#define HOST_NAME_IP 1
#define HOST_NAME_PORT 2

/* parameter types */
#define PARAM_TYPE_INT32 0
#define PARAM_TYPE_UINT32 1
#define PARAM_TYPE_CHAR 2
#define PARAM_TYPE_UCHAR 3
#define PARAM_TYPE_STRING 4
#define PARAM_TYPE_LONG 5
#define PARAM_TYPE_UINT16 6
#define PARAM_TYPE_INT16 7
#define PARAM_TYPE_USTRING 8

/* statuses of our own beside 1, -1 (memory) and -13 (bad argument or handle) */
#define INET_ERROR_NOT_STARTED -270
#define INET_ERROR_SOCKET -271     /* a socket call failed (refused, reset, ...) */
#define INET_ERROR_PROTOCOL -272   /* the peer broke the framing; the connection is closed */
#define INET_ERROR_NOT_CONNECTED -273
#define INET_ERROR_TOO_LARGE -275  /* beyond the connection's maximum frame length */

#define INET_DEFAULT_MAX_LENGTH (256u * 1024u * 1024u)

typedef uint16_t HINET;
typedef void *HINETPACKET;

/* One typed parameter. The value holds the number itself for the numeric
 * types, else a pointer to the text (with its zero) or the bytes. */
typedef struct tagPARAMETER {
    uint32_t uType;
    uint32_t uLength;
    union {
        int32_t nValue;
        uint32_t uValue;
        void *pValue;
    } u;
} tagPARAMETER;

/* The wave header of a received or sent sound (fields of the system's own). */
typedef struct tagYXWAVEHDR {
    char *lpData;
    uint32_t dwBufferLength;
    uint32_t dwBytesRecorded;
    uintptr_t dwUser;
    uint32_t dwFlags;
    uint32_t dwLoops;
    struct tagYXWAVEHDR *lpNext;
    uintptr_t reserved;
} tagYXWAVEHDR;

/* The received sound buffer: the 18-byte wave format (fields as stored,
 * little-endian), its extra bytes unless the format tag is 1 (PCM), then a
 * tagYXWAVEHDR (read it with memcpy: it need not be aligned) whose lpData
 * points at the samples that follow it. */
#define INET_WAVEFORMAT_SIZE 18

/* Callbacks. The buffer and size by message: IIMAGE_RECEIVED a
 * struct_YORL_Bitmap that the library frees after the callback unless the
 * callee zeroed it (took the image); IMMEDIA_RECEIVED a media handle
 * (YX_MEDIA_HANDLE_SIZE bytes) freed the same way; ISOUND_RECEIVED the sound
 * buffer above; IUSERn_RECEIVED the bytes; IDATA_START the frame's length;
 * IDATA_RECEIVING and IDATA_SENDING the bytes so far; IDATA_SENT the frame's
 * length; IDATA_READY (automatic processing off) the bytes waiting. The
 * error is 1, or a negative status. The result is ignored. */
typedef int (*INETCALLBACK)(HINET hComputer, int nMessage, int nError, void *pBuffer, uint32_t uSize, void *pUser);
typedef int (*INETCOMMANDCALLBACK)(HINET hComputer, int nCommand, uint32_t uCommandId, int nError, uint32_t uParams,
                                   tagPARAMETER *pParams, uint32_t uExtraSize, void *pExtra, void *pUser);
typedef int (*INETRESPONSECALLBACK)(HINET hComputer, int nCommand, uint32_t uCommandId, int nError, int nStatus,
                                    uint32_t uParams, tagPARAMETER *pParams, uint32_t uExtraSize, void *pExtra,
                                    void *pUser);

/* ---- start, connections, servers ---------------------------------------- */
YX_API int Y_InetStartUp(void);                                           /* 115 */
YX_API int Y_InetShutDown(void);                                          /* 116 */
/* No computer name connects to loopback. ICONNECT reports the outcome. */
YX_API int Y_InetConnect(const char *pszComputer, int nPort, HINET *phComputer, INETCALLBACK pfn,
                         void *pUser);                                    /* 100 */
/* Port 0 takes a free port (HOST_NAME_PORT tells it). ICONNECT_REQUEST
 * reports a peer waiting, with the server's number. */
YX_API int Y_InetServerInit(int nPort, HINET *phServer, INETCALLBACK pfn, void *pUser); /* 102 */
YX_API int Y_InetAcceptConnect(HINET hServer, HINET *phComputer, INETCALLBACK pfn, void *pUser); /* 108 */
/* Flag 0 closes at once and reports nothing; another flag sends what is
 * queued, then closes and reports ICLOSE. */
YX_API int Y_InetClose(HINET hComputer, int nFlag);                       /* 101 */
/* Closes every connection and server that reports to pfn with pUser, as
 * Y_InetClose with the flag. */
YX_API int Y_InetCloseByCallback(INETCALLBACK pfn, void *pUser, int nFlag); /* 118 */
YX_API int Y_InetAttachToSocket(HINET *phComputer, SOCKET s, INETCALLBACK pfn, void *pUser); /* 119 */
YX_API int Y_InetDetachFromSocket(HINET hComputer, SOCKET *ps);         /* 120 */
YX_API int Y_InetSetCallback(HINET hComputer, INETCALLBACK pfn, void *pUser); /* 145 */
YX_API int Y_InetGetCallback(HINET hComputer, INETCALLBACK *ppfn, void **ppUser); /* 146 */
YX_API int Y_InetSetCommandCallback(HINET hComputer, INETCOMMANDCALLBACK pfn, void *pUser); /* 137 */
YX_API int Y_InetSetResponseCallback(HINET hComputer, INETRESPONSECALLBACK pfn, void *pUser); /* 138 */
/* Without a buffer *puLength becomes the length needed (with the zero). */
YX_API int Y_InetGetHostName(HINET hComputer, char *pszBuffer, int nKind, uint32_t *puLength); /* 107 */
/* 1 parses frames as they arrive; 0 reports IDATA_READY and leaves the
 * bytes for Y_InetReadData. */
YX_API int Y_InetAutoProcess(HINET hComputer, int nFlag);                 /* 111 */
YX_API int Y_InetReadData(HINET hComputer, void *pBuffer, uint32_t *puSize); /* 104 */
/* The largest frame accepted from the peer (0 resets the default). */
YX_API int Y_InetSetMaxLength(HINET hComputer, uint64_t uMax);            /* 105 */
YX_API int Y_InetGetMaxLength(HINET hComputer, uint64_t *puMax);          /* 106 */
YX_API int Y_InetGetQueueSize(HINET hComputer, uint32_t *puSize);         /* 113 */
/* Drops the frames not begun; a frame half sent is finished. */
YX_API int Y_InetClearQueue(HINET hComputer);                             /* 114 */

/* ---- sending -------------------------------------------------------------- */
YX_API int Y_InetSendData(HINET hComputer, const void *pData, uint32_t *puSize, int nType); /* 103 */
YX_API int Y_InetSendBitmap(HINET hComputer, struct_YORL_Bitmap *pBitmap, int nFormat, int nBitsPerPixel,
                            int nQFactor, uint32_t *puSize);              /* 109 */
YX_API int Y_InetSendMMData(HINET hComputer, const void *pData, uint32_t *puSize); /* 110 */
/* Unframed bytes, for a peer that reads with Y_InetReadData. */
YX_API int Y_InetSendRawData(HINET hComputer, const void *pData, uint32_t *puSize); /* 112 */
/* pFormat: the 18-byte wave format followed by its extra bytes. */
YX_API int Y_InetSendSound(HINET hComputer, const void *pFormat, const tagYXWAVEHDR *pHeader,
                           uint32_t *puSize);                             /* 117 */

/* ---- packets and parameters --------------------------------------------- */
YX_API int Y_InetCreatePacket(HINETPACKET *phPacket, uint32_t uExtraSize, const void *pExtra,
                              uint32_t uReserved);                        /* 121 */
YX_API int Y_InetCreatePacketFromParams(HINETPACKET *phPacket, uint32_t uExtraSize, const void *pExtra,
                                        uint32_t uParams, const tagPARAMETER *pParams); /* 147 */
YX_API int Y_InetFreePacket(HINETPACKET hPacket);                         /* 122 */
/* Format letters: d int32, u uint32, c char, b unsigned char, l long,
 * w uint16, h int16 (each an int or unsigned argument), s a text (const
 * char *), p bytes (a uint32_t length, then a const void *). */
YX_API int Y_InetGetParameters(uint32_t *puParams, tagPARAMETER **ppParams, const char *pszFormat, ...); /* 148 */
YX_API int Y_InetCopyParameters(tagPARAMETER **ppCopy, uint32_t uParams, const tagPARAMETER *pParams); /* 149 */
YX_API int Y_InetFreeParameters(tagPARAMETER *pParams, uint32_t uParams); /* 150 */

/* ---- commands and responses -------------------------------------------- */
YX_API int Y_InetSendCmd(HINET hComputer, int nCommand, uint32_t uCommandId, HINETPACKET hPacket); /* 123 */
YX_API int Y_InetSendRsp(HINET hComputer, int nCommand, uint32_t uCommandId, HINETPACKET hPacket,
                         int nStatus);                                    /* 124 */
/* The typed commands send INETCMD_* with their arguments as parameters in
 * order (texts as PARAM_TYPE_STRING, a missing text as an empty one, the
 * rest PARAM_TYPE_INT32); the typed responses carry their ids as parameters
 * and the extra bytes as the packet's extra data. */
YX_API int Y_InetSendLoadCmd(HINET h, uint32_t uId, const char *pszFile, int nBitsPerPixel, int nOrder,
                             uint32_t uFlags);                            /* 126 */
YX_API int Y_InetSendLoadRsp(HINET h, uint32_t uId, uint32_t uBitmapId, uint32_t uExtraSize, const void *pExtra,
                             int nStatus);                                /* 127 */
YX_API int Y_InetSendSaveCmd(HINET h, uint32_t uId, const char *pszFile, uint32_t uBitmapId, int nFormat,
                             int nBitsPerPixel, int nQFactor, uint32_t uFlags); /* 130 */
YX_API int Y_InetSendSaveRsp(HINET h, uint32_t uId, uint32_t uExtraSize, const void *pExtra, int nStatus); /* 125 */
YX_API int Y_InetSendCreateWinCmd(HINET h, uint32_t uId, const char *pszClassName, const char *pszWindowName,
                                  uint32_t uFlags, int nLeft, int nTop, int nWidth, int nHeight,
                                  uint32_t uParentId);                    /* 131 */
YX_API int Y_InetSendCreateWinRsp(HINET h, uint32_t uId, uint32_t uWindowId, uint32_t uExtraSize,
                                  const void *pExtra, int nStatus);       /* 132 */
YX_API int Y_InetSendSizeWinCmd(HINET h, uint32_t uId, uint32_t uWindowId, int nLeft, int nTop, int nWidth,
                                int nHeight);                             /* 133 */
YX_API int Y_InetSendSizeWinRsp(HINET h, uint32_t uId, uint32_t uExtraSize, const void *pExtra, int nStatus); /* 134 */
YX_API int Y_InetSendAttachBitmapCmd(HINET h, uint32_t uId, uint32_t uBitmapId, uint32_t uWindowId); /* 135 */
YX_API int Y_InetSendAttachBitmapRsp(HINET h, uint32_t uId, uint32_t uExtraSize, const void *pExtra,
                                     int nStatus);                        /* 136 */
YX_API int Y_InetSendCloseWinCmd(HINET h, uint32_t uId, uint32_t uWindowId); /* 128 */
YX_API int Y_InetSendCloseWinRsp(HINET h, uint32_t uId, uint32_t uExtraSize, const void *pExtra, int nStatus); /* 129 */
YX_API int Y_InetSendFreeBitmapCmd(HINET h, uint32_t uId, uint32_t uBitmapId); /* 139 */
YX_API int Y_InetSendFreeBitmapRsp(HINET h, uint32_t uId, uint32_t uExtraSize, const void *pExtra,
                                   int nStatus);                          /* 140 */
YX_API int Y_InetSendShowWinCmd(HINET h, uint32_t uId, uint32_t uWindowId, int nCmdShow); /* 141 */
YX_API int Y_InetSendShowWinRsp(HINET h, uint32_t uId, uint32_t uExtraSize, const void *pExtra, int nStatus); /* 142 */
YX_API int Y_InetSendSetRectCmd(HINET h, uint32_t uId, uint32_t uWindowId, int nRectType, int nLeft, int nTop,
                                int nWidth, int nHeight);                 /* 143 */
YX_API int Y_InetSendSetRectRsp(HINET h, uint32_t uId, uint32_t uExtraSize, const void *pExtra, int nStatus); /* 144 */

/* ---- magnifier ------------------------------------------------------------ */
/* INETCMD_GET_MAGGLASS_DATA with the bitmap id, the mask bytes and the row
 * range as parameters. */
YX_API int Y_InetSendMagGlassCmd(HINET h, uint32_t uId, uint32_t uBitmapId, uint32_t uMaskSize, const void *pMask,
                                 int nMaskStart, int nMaskEnd);           /* 151 */
YX_API int Y_InetSendMagGlassRsp(HINET h, uint32_t uId, uint32_t uColorSize, const void *pColors,
                                 uint32_t uMaskSize, const void *pMask, int nMaskStart, int nMaskEnd,
                                 uint32_t uExtraSize, const void *pExtra, int nStatus); /* 152 */
/* The colour buffer of rows nMaskStart..nMaskEnd of the bitmap: for each
 * row, one bit a pixel in the mask ((width + 7) / 8 bytes a row, most
 * significant bit first), and a COLORREF (4 bytes) in the buffer for each
 * set bit, row by row. Without a buffer *puSize becomes the size needed;
 * with one, *puSize must be at least that. */
YX_API int Y_InetMagGlassColors(struct_YORL_Bitmap *pBitmap, uint32_t *puSize, void *pBuffer, const void *pMask,
                                int nMaskStart, int nMaskEnd);            /* 153 */

#ifdef __cplusplus
}
#endif

#endif
