/* AVIFile (avifil32.so, a stand-in beside the plug-ins): video streams of
 * RIFF AVI files. Read only: the first stream of a type, its samples through
 * the file's index (idx1, or the OpenDML super index with its standard
 * indexes, RIFF AVIX extensions included), and frames as packed DIBs
 * (bottom-up, BI_RGB) for uncompressed 8/16/24/32-bit, RLE8, RLE4 and
 * motion-JPEG streams. */
#ifndef YX_AVIFILE_H
#define YX_AVIFILE_H

#include <yx/yxplatform.h>

#define mmioFOURCC(a, b, c, d) \
    ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))
#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')
#define OF_READ 0x0000
#define MAKE_AVIERR(e) ((HRESULT)(0x80044000u + (e)))
#define AVIERR_OK 0
#define AVIERR_UNSUPPORTED MAKE_AVIERR(101)
#define AVIERR_BADFORMAT MAKE_AVIERR(102)
#define AVIERR_MEMORY MAKE_AVIERR(103)
#define AVIERR_BADPARAM MAKE_AVIERR(106)
#define AVIERR_BADSIZE MAKE_AVIERR(107)
#define AVIERR_BADHANDLE MAKE_AVIERR(108)
#define AVIERR_FILEREAD MAKE_AVIERR(109)
#define AVIERR_FILEOPEN MAKE_AVIERR(111)
#define AVIERR_NODATA MAKE_AVIERR(115)
#define AVIERR_BUFFERTOOSMALL MAKE_AVIERR(116)
/* AVIStreamFindSample: direction, kind of sample, and what to answer. */
#define FIND_NEXT 0x0001L
#define FIND_PREV 0x0004L
#define FIND_FROM_START 0x0008L
#define FIND_KEY 0x0010L
#define FIND_ANY 0x0020L
#define FIND_FORMAT 0x0040L
#define FIND_POS 0x0000L
#define FIND_LENGTH 0x1000L
#define FIND_OFFSET 0x2000L
#define FIND_SIZE 0x3000L
#define AVISTREAMREAD_CONVENIENT (-1L)
typedef struct YxAVIStream *PAVISTREAM;
typedef struct YxGetFrame *PGETFRAME;
typedef BITMAPINFOHEADER *LPBITMAPINFOHEADER;
YXPLAT_API void AVIFileInit(void);
YXPLAT_API void AVIFileExit(void);
/* fccType streamtypeVIDEO, lParam the stream of that type (0 the first);
 * pclsidHandler is ignored. */
YXPLAT_API HRESULT AVIStreamOpenFromFileA(PAVISTREAM *ppavi, LPCSTR szFile, DWORD fccType, LONG lParam, UINT mode,
                                          CLSID *pclsidHandler);
YXPLAT_API ULONG AVIStreamRelease(PAVISTREAM pavi);
/* The stream's first sample and its sample count (the samples its index
 * holds); -1 for a bad stream. */
YXPLAT_API LONG AVIStreamStart(PAVISTREAM pavi);
YXPLAT_API LONG AVIStreamLength(PAVISTREAM pavi);
/* -1 when no sample of the kind lies in the direction. */
YXPLAT_API LONG AVIStreamFindSample(PAVISTREAM pavi, LONG lPos, LONG lFlags);
/* Milliseconds from the stream's start, rounded. */
YXPLAT_API LONG AVIStreamSampleToTime(PAVISTREAM pavi, LONG lSample);
/* lpFormat null: *lpcbFormat gets the size; else up to *lpcbFormat bytes
 * are copied and *lpcbFormat gets the count. Palette changes before lPos
 * are applied. */
YXPLAT_API HRESULT AVIStreamReadFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG *lpcbFormat);
/* One sample: lpBuffer null asks for its size only. */
YXPLAT_API HRESULT AVIStreamRead(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer,
                                 LONG *plBytes, LONG *plSamples);
/* lpbiWanted is ignored: frames come in the decoder's own format (the
 * stream's depth, 24 bits for motion JPEG). Null when the stream's
 * compression has no decoder here. */
YXPLAT_API PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM pavi, LPBITMAPINFOHEADER lpbiWanted);
/* A packed DIB in global memory owned by the decoder, valid until its next
 * call; null when the frame cannot be read or decoded. */
YXPLAT_API LPVOID AVIStreamGetFrame(PGETFRAME pg, LONG lPos);
YXPLAT_API HRESULT AVIStreamGetFrameClose(PGETFRAME pg);

#endif
