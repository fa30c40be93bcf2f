/* Yorvex MPEG-1 and MPEG-2 video encoder (libyxmpeg.so; the MPG plug-in
 * yxfmpg.so exports the same calls): describe the stream, prepare the
 * encoder, open the output, then hand over frames one by one through a
 * callback as 24-bit bitmaps. */
#ifndef YX_MPEG_H
#define YX_MPEG_H

#include <yx/yxkernel.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Frame source: fill pBitmap with source frame nFrame and answer 1; any other
 * answer stops the encoding. The first call passes a null bitmap and a count
 * cell (holding 1) that the callback sets to the number of source frames. */
typedef int (*MPEGFRAMECALLBACK)(struct_YORL_Bitmap *pBitmap, int nFrame, void *pUserData, int *pnFrameCount);

/* The caller's options; -1 in a number means its default. */
typedef struct _MPEGENCODEOPTION {
    int32_t nConstrainedParameters;
    int32_t nFieldPictures;
    int32_t nFrameRateCode;
    int32_t nN;
    int32_t nAspectRatio;
    int32_t nProfile;
    int32_t nLevel;
    int32_t nChromaFormat;
    int32_t nVideoFormat;
    int32_t nIntraDcPrecision;
    int32_t nBitRate;
    char szUserData[256]; /* written as user data when not empty */
} _MPEGENCODEOPTION;

/* One entry of the motion data: a picture position in a run of three frames
 * (0 P, 1 and 2 the first and second B). */
typedef struct _MPEGMOTIONDATA {
    int32_t nForwardHorFCode, nForwardVertFCode, nSearchWidthForward, nSearchHeightForward;
    int32_t nBackwardHorFCode, nBackwardVertFCode, nSearchWidthBackward, nSearchHeightBackward;
} _MPEGMOTIONDATA;

/* The encoder record: allocated zeroed by the caller, who sets only the two
 * frame-rate scales; everything else is filled by the exports. */
typedef struct _MPEGENCODER {
    /* bit writer */
    YFILE hFile;
    int32_t nFreeBits;
    int32_t nBytesWritten;
    int32_t nPendingByte;
    /* sequence */
    int32_t nHorizontalSize, nVerticalSize;
    int32_t nDisplayHorizontalSize, nDisplayVerticalSize;
    int32_t bMpeg1;
    int32_t nConstrainedParameters;
    int32_t bFieldPictures;
    int32_t nFrameRateCode;
    int32_t nN, nM;
    int32_t nAspectRatio;
    int32_t nProfile, nLevel;
    int32_t nChromaFormat;
    int32_t nVideoFormat;
    int32_t nIntraDcPrecision;
    int32_t nBitRate;
    int32_t nVbvBufferSize;
    /* current picture */
    int32_t nTemporalReference;
    int32_t nVbvDelay;
    int32_t nProgressiveSequence;
    int32_t nColourPrimaries, nTransferCharacteristics, nMatrixCoefficients;
    int32_t nTopFieldFirst, nProgressiveFrame, nRepeatFirstField;
    /* quantiser matrices (natural order) */
    int32_t bLoadIntraMatrix, bLoadNonIntraMatrix;
    uint8_t aIntraMatrix[64];
    uint8_t aNonIntraMatrix[64];
    /* per picture type I, P, B */
    int32_t aFramePredFrameDct[3];
    int32_t aConcealmentMotionVectors[3];
    int32_t aQScaleType[3];
    int32_t aIntraVlcFormat[3];
    int32_t aAlternateScan[3];
    /* current picture coding values */
    int32_t nFramePredFrameDct, nQScaleType, nIntraVlcFormat, nAlternateScan;
    int32_t nPictureCodingType, nPictureStructure;
    int32_t nForwardHorFCode, nForwardVertFCode, nBackwardHorFCode, nBackwardVertFCode;
    /* time-code start */
    int32_t nTimeCodeStart;
    int32_t nFirstFrame;
    double dFrameRate;
    /* frame-rate scales: S stream frames for T source frames */
    int32_t nScaleStream;
    int32_t nScaleSource;
    /* derived sizes */
    int32_t nMbWidth, nMbHeight, nMbRowsPerPicture;
    int32_t nCodedWidth, nLineStride, nCodedHeight, nPictureHeight;
    int32_t nChromaWidth, nChromaStride, nChromaHeight;
    int32_t nBlocksPerMb;
    /* coding state */
    int32_t aDcPredictor[3];
    /* rate control */
    int32_t nRcR; /* reaction parameter r */
    double dXi, dXp, dXb;
    double dD0i, dD0p, dD0b, dD;
    double dRemaining;  /* R */
    double dTarget;     /* T */
    double dStartBits;  /* S */
    int32_t nNp, nNb;
    double dQSum;
    double dAvgAct, dActSum;
    int32_t nPrevMquant;
    /* VBV bookkeeping */
    double dDecodingTime, dNextRefDelay, dPrevBits;
    int32_t nWriteStatus; /* -5 once a write failed */
    void *pBlocks;         /* coefficient blocks */
    void *pMbInfo;         /* macroblock records */
    _MPEGMOTIONDATA *pMotionData;
    uint8_t *apFrame[7][3]; /* new, old, aux reconstructed; new, old, aux source; prediction */
    uint8_t *pClip;         /* the sample clipping table */
    void *pWork;            /* the writer's buffer and scratch */
    int32_t bFileOpen;      /* hFile holds an open file */
} _MPEGENCODER;

YX_EXPORT int Y_EncodeSetParams(_MPEGENCODER *pEnc, struct_YORL_Bitmap *pSample, _MPEGENCODEOPTION *pOption,
                                int nFormat);
YX_EXPORT int Y_InitializeEncoder(_MPEGENCODER *pEnc);
YX_EXPORT int Y_InitBits(const char *pszFile, _MPEGENCODER *pEnc);
YX_EXPORT int Y_PutSeq(_MPEGENCODER *pEnc, _MPEGENCODEOPTION *pOption, MPEGFRAMECALLBACK pfnFrame, void *pUserData);
YX_EXPORT void Y_FreeEncodeParams(_MPEGENCODER *pEnc);

#ifdef __cplusplus
}
#endif

#endif
