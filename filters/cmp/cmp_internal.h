// Internals of the CMP/JPEG codec plug-in: the codec parameter record, the
// per-thread coder state and the seams between the stream syntax, the
// transforms and converters, and the entropy coders with their drivers.
#pragma once

#include <yx/yxplugin.h>

#include <cstddef>
#include <cstdint>

namespace yx::cmp {

// ---- statuses of the codec ------------------------------------------------------
enum : int {
    kCmpOk = 0,
    kErrNoMemory = -1,
    kErrWrite = -5,
    kErrRead = -7,
    kErrFormat = -9,
    kErrOpen = -10,
    kErrCreate = -14,
    kErrUnsupported = -16,
    kErrQuality = -21,
    kErrBusy = -31,
    kErrTableKind = -32,
    kErrDry = -34,
    kErrStoredQuality = -36,
    kErrExif = -37,
    kErrFormatNumber = -38,
    kErrColourKind = -40,
    kErrPixelDesc = -41,
    kErrImageSize = -44,
    kErrTileSize = -45,
    kErrWindow = -46,
    kErrFactors = -48,
    kErrQuantTable = -49,
    kErrDcTable = -50,
    kErrAcTable = -51,
    kErrShortSegment = -52,
    kErrNoSource = -53,
    kErrDcTables = -54,
    kErrAcTables = -55,
    kErrCrop = -56,
    kErrNoRows = -58,
    kErrRequestMode = -59,
    kErrCorrupt = -62,
};

// Every CMP byte in the scrambled range is stored xor this mask; readers and
// writers of the whole system take it from here.
constexpr uint8_t kCmpScrambleMask = 0x5A;

// Stream kinds.
enum : int32_t { kKindCmp = 0, kKindJpeg = 1, kKindJpegTiff = 2, kKindCmpTiff = 4 };

// Codec flags (field 7 of the parameter record).
enum : uint32_t {
    kFlagProgressive = 0x4,
    kFlagAdobe = 0x10,
    kFlagMultiScan = 0x20,
    kFlagTableSection = 0x40,
    kFlagStamp = 0x80,
    kFlagExif = 0x100,
    kFlagExifJpegStamp = 0x200,
    kFlagNoSegments = 0x400,
    kFlagLossless = 0x800,
    kFlagTiffCompression6 = 0x1000,
    kFlagLab = 0x2000,
    kFlagTiffFirstTile = 0x4000,
    kFlagRgb = 0x8000,
    kFlagSubIfds = 0x20000,
    kFlagTiffCmp = 0x40000,
    kFlagField1 = 0x80000,
    kFlagField2 = 0x100000,
    kFlagMotion = 0x200000,
    kFlagNoHuffman = 0x400000,
    kFlagJfif2 = 0x800000,
    kFlagRawForm20 = 0x1000000,
    kFlagRgbRows = 0x2000000, // the rows handed in (encoder) or wanted out (decoder) are R G B, not B G R
    kFlagTileFollowsSize = 0x4000000,
    kFlag16BitLossless = 0x8000000,
    kFlagAdobeYcck = 0x10000000, // the Adobe segment's transform is 2: Y Cb Cr K, else C M Y K
    kFlagT81Category16 = 0x20000000, // lossless category 16 without extra bits, as T.81, libjpeg and dcmtk
};

// Byte source and sink: a place for a buffer pointer, a stream position (-1
// for what follows), a count in/out and an end flag out; 0 or a status.
typedef int (*CmpByteProc)(uint8_t **ppBuffer, int32_t nPosition, int32_t *pnCount, int32_t *pbEnd);
// Application and comment segments: (code, length, pointer to the data pointer).
typedef int (*CmpSegmentProc)(int nCode, int32_t nLength, uint8_t **ppData);
// Stamp and Exif payloads of a save: (marker code, length out, buffer out).
typedef int (*CmpPayloadProc)(int nCode, int32_t *pnLength, uint8_t **ppData);

// The codec parameter record, in its documented field order.
struct CmpCodecParams {
    int32_t nWidth;                       // 1
    int32_t nHeight;                      // 2 rows coded
    int32_t nTileWidth, nTileLength;      // 3
    int32_t nRestartInterval;             // 4
    int32_t nStreamKind;                  // 5
    int32_t nSamplingRow;                 // 6
    uint32_t uFlags;                      // 7
    int32_t nHFactor[4];                  // 8
    int32_t nVFactor[4];                  // 9
    int32_t *pQuant[4];                   // 10 zig-zag order
    uint8_t *pDcTable[4];                 // 11
    uint8_t *pAcTable[4];
    uint32_t *pTileByteCounts;            // 12
    uint32_t *pTileOffsets;
    int32_t nTileCount;
    CmpByteProc pfnSource;                // 13
    CmpSegmentProc pfnSegment;            // 14
    int32_t nDensityUnit;                 // 15
    int32_t nXDensity, nYDensity;         // 16
    int32_t nJifLengthEntry, nJifPosition;
    int32_t nPixelDesc[8];                // 17
    int32_t nWindowColumns, nWindowRows;  // 18
    int32_t nMemoryBudget;
    int32_t nColourKind;                  // 19
    int32_t nQuality;                     // 20
    CmpByteProc pfnSink;                  // 21
    CmpPayloadProc pfnPayload;
    int32_t nOutputKind;                  // 22
    int32_t nCropLeft, nCropTop, nCropRight, nCropBottom;
    int32_t nComponents;
    int32_t bHold;                        // 23
    int32_t bOutputReady;
    int32_t bPassDecision;
    int32_t nSearchLimit;
    int32_t nViewPerspective;             // 24
    int32_t bLineHalved;                  // 25
    int32_t nPage;                        // 26
    void *pComments;                      // 27
    int32_t nIfdPosition;                 // 28
    int32_t nByteOrder;
    int32_t nPasses;                      // 29
    uint32_t uRowFlags;                   // 30
    int32_t bFirstOutput;
    int32_t nFullHeight;                  // 31
    void *pTags;                          // 32
    uint32_t uNextIfd;
    int32_t nTileOffsetsEntry, nTileByteCountsEntry;
    int32_t nBitsPerSample;               // 33
    int32_t nFieldSize, nFieldSizeLessPadding; // 34
    const uint8_t *pRawDescription;
    int32_t nFieldOrder;
    uint32_t uIfdOffset;
};

// One sampling configuration.
struct CmpSampling {
    int32_t h[4];
    int32_t v[4];
    int32_t nComponents;
    int32_t nMcuWidth, nMcuHeight;
};

// One colour kind: pixel description, components, output unit.
struct CmpColourKind {
    int32_t desc[8];
    int32_t nComponents;
    int32_t nUnit;
};

// Decoder lookup entries and the derived-table cache of one table kind.
struct CmpTableGroup {
    int32_t nCount;          // cached entries
    int32_t nSize;           // stored-table size of the kind (256, 33, 272)
    uint8_t *pCopy[4];       // private copies of stored tables
    void *pEncode[4];        // derived tables, mode 1
    void *pDecode[4];        // derived tables, mode 2
};

// Input side of the bit reader.
struct CmpBitInput {
    uint64_t uBits;          // next bits, left-aligned; positions below the loaded bits are 0
    const uint8_t *pCursor;
    const uint8_t *pStart;
    const uint8_t *pEnd;
    int32_t bEndOfInput;
    int32_t bMarker;
    int32_t nValid;          // loaded bits not yet used; negative once zero bits behind a marker or the end are used
};

// Output side: the window lent by the byte sink and the bit writer on it.
// The window runs from pStart to pEnd; pCursor is the next byte for headers
// and entropy-coded data alike. While bStaged is set, bytes go to a small
// stage of the thread state instead (the sink lent too little room for one
// block); the window pointers wait in the saved fields.
struct CmpBitOutput {
    uint64_t uBits;          // pending bits in the low nBits places
    int32_t nBits;           // 0..31 between puts
    uint8_t *pCursor;
    uint8_t *pStart;
    uint8_t *pEnd;
    int32_t nStreamPosition; // stream offset of pStart
    int32_t bStuffing;       // 0x00 after every 0xFF of entropy-coded data
    int32_t bStaged;
    uint8_t *pSavedCursor, *pSavedStart, *pSavedEnd;
    uint8_t aStage[2048];
};

// The buffered byte reader over the byte source.
struct CmpByteReader {
    int32_t nBlockOffset;    // stream offset of the buffered block
    uint8_t *pBlock;
    uint8_t *pCursor;
    int32_t nInBlock;
    int32_t nLeft;
    int32_t nWanted;         // piecewise requests
    int32_t nReadAhead;
};

// What the marker reader keeps between segments.
struct CmpMarkerState {
    int32_t bJfifSeen;
    int32_t bCallback;
    int32_t nRequests;
    uint8_t *pRequestCursor;
    int32_t nSegmentLeft;
    uint8_t aScratch[80];
    CmpCodecParams *pParams;
    int32_t nRequestMode;
    int32_t nTableSegments;
    int32_t nWang;
    int32_t nTablesGiven;    // table segments read before the stream (TIFF JPEGTables); taken by the next header read
    // frame
    int32_t nFrameComponents;
    int32_t aId[4];
    int32_t aQuantSel[4], aDcSel[4], aAcSel[4];
    int32_t nPrecision;
    // scan
    int32_t nScanComponents;
    int32_t aScanIndex[4];
    int32_t nSs, nSe, nAh, nAl;
};

// The buffer-compression record (the fields after the parameters come with
// the compress-buffer calls).
struct CmpCompressState {
    CmpCodecParams params;
    void *pBitmap;
    void *pfnCallback;
    void *pUserData;
    uint8_t *pOutput;
    int32_t nOutputSize;
    int32_t nBandRows;
    int32_t nRow;
    int32_t nKind;
    // rows gathered until the encoder's band is complete
    uint8_t *pRows;
    int32_t nBytesPerRow;
    int32_t nRowsOwed;            // rows of the image not yet given
    int32_t bHalved;
    int32_t aRect[4];             // the band the encoder wants
    int32_t nFilled;              // its rows gathered so far
    int32_t nNextRow;             // coded row the next given row becomes
    int32_t nCallbackResult;      // a callback's answer other than 1
    int32_t bActive;
};

// Decode driver state (phase, geometry, tiles, flags).
struct CmpDecodeState {
    int32_t nPhase;               // 0 idle, 2 decoding, 3 final display pass
    int32_t bEndOfImage;
    int32_t bNewScan;
    int32_t bFirstRow;
    int32_t nMcuCounter;
    int32_t nRestart;             // current restart interval
    int32_t aPredictor[4];
    int32_t nTilesLeft;
    int64_t nTileBytesLeft;
    int64_t nGapFreeRun;
    int32_t nTileIndex;
    int32_t nBitsPerPixel;        // output bits per pixel
    int32_t nMcusPerRow;
    int32_t nRowsPerBand;
    int32_t nBlocksPerMcu;
    int32_t aBlockComponent[64];  // component of each block of an MCU
    int32_t bPackedSamples;       // samples are 16-bit (packed transform)
    void (*pfnConvert)(uint8_t **ppRows, struct YorlCmpThreadData &t);
    int32_t bConverterPacked;
    int32_t bRgbRows;             // the converter writes R G B (asked with kFlagRgbRows)
    uint8_t *pScratch;            // one MCU of scratch rows
    int32_t nScratchStride;
    // progressive and lossless streams
    int32_t nEobRun;              // blocks of the scan still inside an EOB run
    int32_t nPassRow;             // next MCU row (lossless: image row) of the pass
    int32_t nMcuRows;
    int32_t bScanStopped;         // the scan ended before its last row
    int32_t bLastPassShown;       // the pass just ended was delivered
    uint32_t uPassFlags;          // row flags 0x1 and 0x2 of the pass under way
    int32_t bScanStart;           // before the first MCU of a scan: no restart point yet
    int32_t nLosslessInit;        // 2^(P-1)
    int32_t nIntervalCol;         // lossless: the sample that starts the restart interval
    int32_t nIntervalRow;
    int32_t *pLosslessRows;       // lossless: the row above, then one MCU row of rows
    int32_t nLosslessStride;      // values a row (padded width x components)
    int32_t nBandRow;             // first image row of the decoded MCU row, -1 none
    int32_t nStreamWidth;         // width of a TIFF strip's or tile's own stream (MCUs past the image edge included), 0 none
};

// Plan of the tile walk (layout selection and tile planning).
struct CmpPlan {
    int32_t nBitsOut;
    int32_t nTileW, nTileL;       // rounded to the MCU
    int32_t nImageW, nImageH;     // rounded to the tile
    int32_t nBandWidth;
    int32_t nBandLimit;
    int32_t nStepWidth, nWindowWidth, nWindowRows;
    int32_t nState;
    int32_t tile[4];              // left, top, right, bottom (inclusive)
    int32_t window[4];
    uint32_t *pTileOffsets, *pTileCounts;
    int32_t nTileCursor;
    int16_t *pCoefficients;       // whole-image blocks, 64-byte aligned
    void *pCoefficientMemory;     // the allocation behind them
    int32_t nBlockStride;
    uint8_t *pWork8000;
};

// One scan of an encode: components c[0..nComponents-1] (frame indices),
// spectral band Ss..Se, approximation bits Ah/Al, statistics pass wanted.
struct CmpScanEntry {
    int32_t c[4];
    int32_t nComponents;
    int32_t nSs, nSe, nAh, nAl;
    int32_t bStatistics;
};

// Encoder state (encode driver, sequential/lossless coders, marker writer,
// optimal tables; the progressive encoder shares it).
struct CmpEncodeState {
    int32_t aPredictor[4];        // DC predictors, or lossless Ra per component
    int32_t nRestart;             // interval in MCUs (lossless: whole rows)
    int32_t nRestartLeft;         // MCUs until the next marker
    int32_t nRestartNumber;       // 0..7
    int32_t nBlocksPerMcu;
    int32_t aBlockComponent[64];  // component of each block of an MCU
    int32_t bTwelve;              // 12-bit precision (sampling row 8's tables)
    int32_t nBitsPerPixel;        // of the rows handed in
    void (*pfnFetch)(const uint8_t *const *ppRows, int32_t *pSamples);
    void (*pfnFetch16)(const uint8_t *const *ppRows, int16_t *pSamples); // packed path only, null none
    int32_t bRgbRows;             // pfnFetch16 takes R G B rows (asked with kFlagRgbRows)
    uint8_t *pPadded;             // one MCU of padded rows
    int32_t nPaddedStride;
    int32_t nPredictor;           // lossless selection value 1..7 (default 1)
    int32_t bFirstRow;
    int32_t *pLosslessAbove;      // previous row's samples, width x components
    int32_t aQuantSlot[4], aDcSlot[4], aAcSlot[4]; // slots written per component
    int32_t nFrameComponents;
    int32_t nFieldSizePosition;   // stream offset of the AVI1 field sizes, -1 none
    int32_t nTileIndex;           // tile or strip being written
    int32_t nTileStart;           // its stream offset
    CmpScanEntry aScript[10];     // scan script (progressive)
    int32_t nScans, nScan;
    int32_t abStats[4];           // statistics tables the current scan fills
    int32_t bHeaderWritten;
    // progressive encoding
    int32_t nEobRun;              // blocks whose band ends in zeros, not yet written
    int32_t nCorrections;         // correction bits waiting with the EOB run
    int32_t nMcusPerRow, nMcuRows;
    int32_t nFillRow;             // next MCU row of the coefficient buffer to fill
};

// The per-thread coder state, in its documented order; its start is aligned
// to 32 bytes.
struct alignas(32) YorlCmpThreadData {
    // working areas of the transforms: one MCU of sample blocks (up to 64
    // blocks of 64 values, 32-bit or 16-bit as the variant writes them)
    alignas(32) int32_t aSamples[64 * 64];
    alignas(32) int32_t aWork[64];
    alignas(32) int16_t aBlocks[32][64];  // coefficient blocks
    void *pRaw;                           // the raw allocation
    CmpBitInput in;                       // bit reader and writer
    CmpBitOutput out;
    int32_t nVariant;                     // processor variant 0, 1, 2
    void *pWork[3];                       // released at end of operation
    CmpCompressState compress;
    // I/O of the frame
    int32_t nChunkSize;
    struct_YORL_Bitmap *pStampBitmap;
    YFILE hFile;
    uint8_t *pIoBuffer;
    int32_t nStreamPosition;
    int32_t nScrambleStart, nScrambleLength;
    const uint8_t *pSourceBlock;          // memory source of a buffer decode
    int32_t nSourceSize;
    // default tables of a CMP header and its scaled quantisation tables
    int32_t nDefaultRow;
    int32_t aCmpQuant[3][64];
    // marker reader
    CmpByteReader reader;
    CmpMarkerState marker;
    // colour and sampling selection
    int32_t nColourKind, nSamplingRow, nTableRow;
    int32_t nOutputUnit;
    int32_t nMcuW, nMcuH;
    int32_t nScanComponents;
    int32_t nOutputRowBytes;              // output bytes of one MCU width
    int32_t aBlocksPerComponent[4];
    CmpPlan plan;
    CmpTableGroup groups[3];              // quantisation, DC, AC
    void *apDerived[3][4];                // per component
    const uint32_t *apFast[3][4];         // decoder: the one-look-up tables behind apDerived (kinds 1, 2)
    int16_t *apBlock[32];
    CmpSampling sampling[14];
    CmpCodecParams params;                // the active record
    int32_t nMode;                        // 0 idle, 1 encoding, 2 decoding
    int32_t nMcuWidth, nMcuHeight;
    FLTSAVEPARAMS *pSaveRequest;
    int32_t aQuant[4][64];
    uint8_t aAc[4][272];
    uint8_t aDc[4][33];
    uint8_t aHistory[4][64];              // successive approximation, 0xFF unknown
    void *apStats[4];                     // optimal-table statistics
    uint8_t *pMemBuffer;                  // memory file of Exif payloads
    int32_t nMemCapacity, nMemSize, nMemPosition;
    uint8_t *pBufferOut;                  // buffer-save output
    int32_t nBufferOutSize, nBufferOutUsed;
    CmpDecodeState dec;
    CmpEncodeState enc;
};

// ---- thread state, processor variant (frame) --------------------------------------
// The calling thread's record, made on first use; null when it cannot be made
// (callers answer -1 then: a shared fallback record would mix the tables of
// two threads).
YorlCmpThreadData *CmpThread();
int CmpInitThreadData(YorlCmpThreadData *t);
// The processor variant of the process: 2 when the packed forms can run, else
// 0; YX_CMP_PORTABLE=1 in the environment forces 0.
int CmpDetectCpu();
void CmpEndOperation(YorlCmpThreadData &t);
// The zeroed whole-image coefficient buffer of progressive coding (replacing
// any earlier one); blocks start on cache lines, so one block is two lines.
int16_t *CmpAllocCoefficients(CmpPlan &pl, uint64_t nBlocks);
void CmpFreeCoefficients(CmpPlan &pl);

// Constant tables.
extern const uint8_t kZigZag[64];      // zig-zag position -> natural index
extern const uint8_t kNaturalToZigZag[64];
extern const CmpSampling kSamplingConfigs[14];
extern const CmpColourKind kColourKinds[10];
extern const uint8_t kStdQuantLuma[64];   // natural order
extern const uint8_t kStdQuantChroma[64];
extern const uint8_t kStdDcLuma[33], kStdDcChroma[33];
extern const uint8_t kStdAcLuma[272], kStdAcChroma[272];
extern const uint8_t kExtendedDc[33];
extern const uint8_t kAc12[272];
extern const uint8_t kStdHuffmanSegment[]; // DHT body of the four Annex K tables
extern const int32_t kStdHuffmanSegmentLength;
extern const int32_t kDither[8][8];
// Default table set of a sampling row: quant, DC, AC per component (null = none).
struct CmpDefaultSet {
    int32_t nComponents;
    const uint8_t *quant[4];
    const uint8_t *dc[4];
    const uint8_t *ac[4];
};
const CmpDefaultSet &CmpDefaultTables(int nRow);

// Initialises a parameter record for a sampling row.
void CmpInitParams(YorlCmpThreadData &t, CmpCodecParams &p, int nRow);
// MCU size of the record's sampling row: 0, -38 or -48.
int CmpMcuSize(const YorlCmpThreadData &t, const CmpCodecParams &p, int32_t *pW, int32_t *pH);

// ---- byte reader and marker reader ----------------------------------------------------
void CmpReaderReset(YorlCmpThreadData &t);
int32_t CmpReaderPosition(const YorlCmpThreadData &t);
int CmpReaderSeek(YorlCmpThreadData &t, int32_t nPos, int32_t nReadAhead);
int CmpReaderSkip(YorlCmpThreadData &t, int32_t n);
int CmpReaderRead(YorlCmpThreadData &t, void *pDst, int32_t n);
int CmpReaderRequest(YorlCmpThreadData &t, uint8_t **ppBuf, int32_t nPos, int32_t *pnCount, int32_t *pnMode);
// Fills the next block in sequence (bit reader chunks): 0, -34 at the end.
int CmpReaderNextBlock(YorlCmpThreadData &t);

int CmpReadJpegHeader(YorlCmpThreadData &t, CmpCodecParams &p);
int CmpReadTableSection(YorlCmpThreadData &t, CmpCodecParams &p);
int CmpReadHuffman(YorlCmpThreadData &t, int32_t n);
int CmpReadScan(YorlCmpThreadData &t, int32_t n);
int CmpReadRestart(YorlCmpThreadData &t, int32_t n);
int CmpReadExifInfo(const uint8_t *pBlock, int32_t nLength, int nWhat, CmpCodecParams &p);
void CmpBindTables(YorlCmpThreadData &t, CmpCodecParams &p);
// Header parse of the frame: dispatches on the stream kind.
int CmpParseHeader(YorlCmpThreadData &t, CmpCodecParams &p);

// ---- CMP stream header -------------------------------------------------------------
int CmpReadFileHeader(YorlCmpThreadData &t, CmpCodecParams &p);
int CmpReadHeaderStamp(YorlCmpThreadData &t, CmpCodecParams &p);
// Sampling row of a CMP colour byte (-9 for unknown layouts), and the layout
// and scaled default tables that row selects (quality already in the params).
int CmpColourByteRow(uint8_t c, int *pRow);
int CmpSetStreamLayout(YorlCmpThreadData &t, CmpCodecParams &p, int row);
// A raw frame (flag 0x200000): needs the raw description in the params.
int CmpReadRawHeader(YorlCmpThreadData &t, CmpCodecParams &p);
void CmpSetScrambleRange(YorlCmpThreadData &t, int32_t nStart, int32_t nLength);
void CmpUnscramble(const YorlCmpThreadData &t, uint8_t *p, int32_t nStreamOffset, int32_t n);
// Scales a base table (natural order) by a stored quality into zig-zag order.
int CmpScaleQuant(const uint8_t *pBase, int nQuality, int32_t *pOut);

// ---- layout and tile planning ---------------------------------------------------------
struct CmpLayoutArgs {
    int nDirection;          // 1 encode, 2 decode
    int32_t nColourKind;
    const int32_t *pDesc;
    int32_t nSamplingRow;
    const int32_t *pH, *pV;
    int32_t nBandLimit;
    int32_t nOutputKind;
    int32_t nComponents;
    uint32_t uFlags;
    int32_t nBitsPerSample;
};
int CmpSelectLayout(YorlCmpThreadData &t, CmpLayoutArgs &a);
int CmpSetLayout(YorlCmpThreadData &t, CmpLayoutArgs &a);
int CmpOutputBits(int nComponents, const int32_t *pDesc, int32_t nColourKind, int32_t nOutputKind);
struct CmpPlanArgs {
    int32_t W, H, TW, TL, Mw, Mh, C, R, B, bits;
};
int CmpPlanTiles(CmpPlan &plan, const CmpPlanArgs &a);
void CmpWindowFromTile(CmpPlan &plan, int32_t W, int32_t H);
int CmpNextTile(CmpPlan &plan, int32_t W, int32_t H, int32_t Mh);
int CmpTableSize(int nKind, const void *pTable, int32_t *pSize);
int CmpDistinctTables(int32_t *pnCount, int nKind, void *const *ppTables, int32_t *pSlots);
void CmpFreeTableGroups(YorlCmpThreadData &t);

// ---- transforms ---------------------------------------------------------------------
// Decoder table (mode 2): 64 multipliers M in natural order, then the packed
// forms' companion: 64 16-bit factors g and 64 shifts.
struct CmpDequantTable {
    int32_t M[64];
    alignas(32) int32_t g[64];
    alignas(32) int32_t shift[64];   // s = 4 + t
};
int CmpMakeQuantTable(int nMode, const int32_t *pStored, void **ppOut);
void CmpInverseDct(const int16_t *pCoef, int32_t *pOut, const CmpDequantTable *pTable);
void CmpInverseDct12(const int16_t *pCoef, int32_t *pOut, const CmpDequantTable *pTable);
// Packed form (16-bit samples out); null when the build has none.
extern void (*g_pfnInverseDctPacked)(const int16_t *pCoef, int16_t *pOut, const CmpDequantTable *pTable);
// The packed form for coefficients in natural order (sequential blocks decode
// straight into it).
extern void (*g_pfnInverseDctPackedNatural)(const int16_t *pCoef, int16_t *pOut, const CmpDequantTable *pTable);

// ---- output converters ---------------------------------------------------------------
typedef void (*CmpPutProc)(uint8_t **ppRows, YorlCmpThreadData &t);
// Chooses the converter for the thread's layout: its 'packed' flag says it
// reads 16-bit samples.
CmpPutProc CmpChooseConverter(YorlCmpThreadData &t, bool *pbPacked);
void CmpWidenSamples(YorlCmpThreadData &t, int nBlocks);
void CmpPutGray(uint8_t **r, YorlCmpThreadData &t);
void CmpPutGray12(uint8_t **r, YorlCmpThreadData &t);
void CmpPut444(uint8_t **r, YorlCmpThreadData &t);
void CmpPut422(uint8_t **r, YorlCmpThreadData &t);
void CmpPut420(uint8_t **r, YorlCmpThreadData &t);
void CmpPutCustomYcc(uint8_t **r, YorlCmpThreadData &t);
// Y Cb Cr whose three components share one set of factors (4:4:4 in MCUs of
// several blocks): true when the sampling row is of that kind.
bool CmpSameFactorsYcc(const YorlCmpThreadData &t);
void CmpPutSameFactorsYcc(uint8_t **r, YorlCmpThreadData &t);
void CmpPutSameFactorsYccPacked(uint8_t **r, YorlCmpThreadData &t);
void CmpPutCustomRgb(uint8_t **r, YorlCmpThreadData &t);
void CmpPutCustomYcck(uint8_t **r, YorlCmpThreadData &t);
void CmpPutCustomLab(uint8_t **r, YorlCmpThreadData &t);
void CmpPutNothing(uint8_t **r, YorlCmpThreadData &t);
extern CmpPutProc g_pfnPutGrayPacked, g_pfnPut444Packed, g_pfnPut422Packed, g_pfnPut420Packed;
// the same three colour converters writing R G B
extern CmpPutProc g_pfnPut444PackedRgb, g_pfnPut422PackedRgb, g_pfnPut420PackedRgb;
// Chroma tables: entry = blue/green (Cb) or green/red (Cr) terms.
struct CmpChromaTables {
    int16_t cb[1024][2], cr[1024][2];
};
extern const CmpChromaTables g_CmpChroma;

// ---- Huffman tables and the derived-table cache ------------------------------------------
int CmpBuildDerived(YorlCmpThreadData &t, int nMode, int nKind);
int CmpMakeHuffmanDecoder(const uint8_t *pTable, int nKind, uint32_t **ppOut);
// Behind the two-level lookup, the decoder's table holds tables indexed by
// the next kFastBits stream bits that resolve a code together with the bits
// that follow it in one read. DC: one table (kFastDc entries). AC: the
// sequential table, then the band table of progressive scans. An entry with
// kFastSlow set does not fit and is resolved through the two-level lookup.
constexpr int kFastBits = 10;
constexpr uint32_t kFastSlow = 0x80;
// DC entry: bits used (code and value) in bits 0-5, the difference in 16-31.
// Sequential AC entry: bits used in 0-5; in 8-12 the step of the position
// (run + 1; 16 for ZRL and the other zero-size symbols; 0 for EOB and for a
// pattern no code covers); the coefficient in 16-31.
// Band AC entry: bits used in 0-5, run in 8-11, size in 12-15; in 16-31 the
// coefficient (size > 0) or the bits read after an EOB-run code (size 0, run < 15).
// Sequential AC pair entry (64 bits, after the band table): bits used by
// both symbols in 0-5, kFastSlow as above, bits used by the first alone in
// 8-13, the first's step in 16-22 and the second's in 24-30 (kPairEnd for an
// end of block or a pattern no code covers; 0 for no second symbol), the
// first coefficient in 32-47 and the second in 48-63 (the first again when
// there is no second).
constexpr uint32_t kPairEnd = 64;
inline const uint64_t *CmpPairTable(const uint32_t *pFast) {
    return reinterpret_cast<const uint64_t *>(pFast + (2u << kFastBits));
}
const uint32_t *CmpFastTables(const uint32_t *pLookup, int nKind);
void CmpFreeDerivedCache(YorlCmpThreadData &t);

// ---- bit reader and sequential blocks ---------------------------------------------------------
int CmpStartScan(YorlCmpThreadData &t);
int CmpRestartReader(YorlCmpThreadData &t);
int CmpProcessMarker(YorlCmpThreadData &t);
int CmpRestartStep(YorlCmpThreadData &t, bool bFirstOfRow);
void CmpResetPredictors(YorlCmpThreadData &t);
// One block of a sequential scan for component c (its tables and predictor),
// its coefficients in zig-zag order or, with bNatural, in natural order.
int CmpDecodeBlock(YorlCmpThreadData &t, int c, int16_t *pBlock, bool bNatural);

// ---- progressive and lossless decoding -----------------------------------------------------
// Checks the current scan header of a progressive (or multi-scan sequential)
// stream and builds the Huffman tables it uses: 0, -62 for an impossible
// spectral band, approximation or component set, or a table error.
int CmpPrepareProgressiveScan(YorlCmpThreadData &t);
// Sets up the coefficient buffer; bands of every scan come from
// CmpProgressiveNextRows, which the decode driver calls instead of its own loop.
int CmpStartProgressive(YorlCmpThreadData &t);
int CmpProgressiveNextRows(YorlCmpThreadData &t, uint8_t **ppRows, int32_t *pRect);
// Lossless streams (sampling rows 9-12): checks the scan (predictor 1..7, no
// point transform), allocates the two row buffers, then delivers one image row
// per call.
//
// Restart intervals of lossless streams, shared by the encoder and the
// decoder (ITU-T T.81 Annex H): the encoder writes intervals of whole rows
// (the interval in MCUs is a multiple of the width). After every restart
// marker, as at the start of the scan, every component's next sample is
// predicted from 2^(P-1) and the rest of that row from the left neighbour
// (Ra); the row below starts from the sample above (Rb) and then uses the
// scan's predictor. A decoder meeting an interval that starts inside a row
// applies the same rule from that sample on.
// The decoder reads 16 additional bits after category 16, as ffmpeg reads and
// writes them (a difference of -32768 is 0x7FFF, +32768 is 0x8000).
int CmpStartLossless(YorlCmpThreadData &t);
int CmpLosslessNextRows(YorlCmpThreadData &t, uint8_t **ppRows, int32_t *pRect);
// Pieces of the sequential band that the progressive output pass shares:
// the inverse transform of one block into sample slot 'slot' of the MCU, and
// the conversion of the MCU at column x0 of the band whose first row is nTop
// into the caller's rows (cropped, through scratch rows where needed).
void CmpInverseBlock(YorlCmpThreadData &t, const int16_t *pCoef, int nComponent, int nSlot);
void CmpPutMcu(YorlCmpThreadData &t, uint8_t **ppRows, int32_t x0, int32_t nTop);
// Drops the rest of the bit buffer and the bytes up to the next marker.
int CmpSkipToMarker(YorlCmpThreadData &t);

// ---- decode driver --------------------------------------------------------------------
int CmpStartDecode(YorlCmpThreadData &t, CmpCodecParams &p);
// Rectangle: first column, first row, last column, last row.
int CmpDecodeNextRows(YorlCmpThreadData &t, uint8_t **ppRows, int32_t *pRect);

// ---- frame helpers shared with tests and the fuzz target ----------------------------------
// Makes the next stream opened on this thread read a memory block.
void CmpSetMemorySource(YorlCmpThreadData &t, const uint8_t *p, int32_t n);
// Opens a stream on the thread's file handle or memory source (the kind from
// its first two bytes) and closes it again.
int CmpOpenStreamOn(YorlCmpThreadData &t, CmpCodecParams &p);
void CmpCloseStream(YorlCmpThreadData &t);
// Mapping of a save's quality factor: 0, -21 or -38.
int CmpMapQuality(int nFormat, int nBits, int *pFactor, int *pRow, int *pHalved);

// ---- TIFF container, tags, comments, pages, Exif bodies and stamps --------------------
// Header parse of the TIFF-wrapped kinds (2 and 4): the page's directory
// through the byte reader, then the JPEG markers or the CMP page header.
int TifParseHeader(YorlCmpThreadData &t, CmpCodecParams &p);
// The stream header at the start of the next TIFF strip or tile (its own
// start of image, tables, frame and scan): tables it carries replace those
// in force, a frame other than the page's gives -9.
int CmpReadTileHeader(YorlCmpThreadData &t);
// The 14-byte CMP header at the start of a TIFF page's data; stream kind 4.
int CmpReadPageHeader(YorlCmpThreadData &t, CmpCodecParams &p);
// Pages of a TIFF file along its directory chain: the count or -9.
int TifCountPagesOfFile(YFILE hFile);

// ---- output window and bit writer (encoders, header writers) -------------------------------
// The current stream position of the output.
int32_t CmpOutPosition(YorlCmpThreadData &t);
// Takes the first window from the params' sink (also starts a scan's bits).
int CmpOutStart(YorlCmpThreadData &t);
// Hands the written bytes to the sink and takes the next window.
int CmpOutCommit(YorlCmpThreadData &t);
// Header bytes at the current position; a patch of bytes at an earlier
// stream offset (the current position is kept).
int CmpOutWrite(YorlCmpThreadData &t, const void *p, int32_t n);
int CmpOutWriteAt(YorlCmpThreadData &t, int32_t nOffset, const void *p, int32_t n);
// Room for n bytes of entropy-coded data at the cursor (n at most 1024):
// 0, or -34 when the sink lends nothing.
int CmpOutEnsure(YorlCmpThreadData &t, int32_t n);
// Pads the pending bits with 1-bits to a byte and writes them out.
int CmpBitFlush(YorlCmpThreadData &t);
// Pads, then writes the marker 0xFF code unstuffed (RSTn).
int CmpBitMarker(YorlCmpThreadData &t, int nCode);
// Hands back everything written (end of stream or before a reposition).
int CmpOutFinish(YorlCmpThreadData &t);
// Puts the low n bits of v (n 1..32; room ensured: 8 bytes a put).
inline void CmpPutBits(CmpBitOutput &o, uint32_t v, int n) {
    o.uBits = (o.uBits << n) | v;
    o.nBits += n;
    if (o.nBits < 32) return;
    o.nBits -= 32;
    const uint32_t w = static_cast<uint32_t>(o.uBits >> o.nBits);
    const uint32_t nw = ~w;
    if (((nw - 0x01010101u) & ~nw & 0x80808080u) == 0) { // no byte is 0xFF
        o.pCursor[0] = static_cast<uint8_t>(w >> 24);
        o.pCursor[1] = static_cast<uint8_t>(w >> 16);
        o.pCursor[2] = static_cast<uint8_t>(w >> 8);
        o.pCursor[3] = static_cast<uint8_t>(w);
        o.pCursor += 4;
        return;
    }
    for (int k = 24; k >= 0; k -= 8) {
        const uint8_t b = static_cast<uint8_t>(w >> k);
        *o.pCursor++ = b;
        if (b == 0xFF && o.bStuffing) *o.pCursor++ = 0;
    }
}
// Magnitude category (bit length) of |v|.
inline int CmpCategory(int32_t v) {
    const uint32_t a = static_cast<uint32_t>(v < 0 ? -v : v);
    return a ? 32 - __builtin_clz(a) : 0;
}

// ---- marker writer and CMP header writers ----------------------------------------------------
int CmpWriteJpegHeader(YorlCmpThreadData &t, CmpCodecParams &p);
int CmpWriteTableSection(YorlCmpThreadData &t, CmpCodecParams &p);
int CmpWriteAppSegment(YorlCmpThreadData &t, int nMarker);
int CmpWriteFrameHeader(YorlCmpThreadData &t);
// Tables and header of a scan; a DC refinement scan writes no tables.
int CmpWriteHuffmanTables(YorlCmpThreadData &t, const CmpScanEntry &s);
int CmpWriteScanHeader(YorlCmpThreadData &t, const CmpScanEntry &s);
int CmpWriteEndOfImage(YorlCmpThreadData &t);
int CmpWriteFileHeader(YorlCmpThreadData &t, CmpCodecParams &p);
int CmpWritePageHeader(YorlCmpThreadData &t, CmpCodecParams &p);
int CmpWriteRawHeader(YorlCmpThreadData &t, CmpCodecParams &p);
int CmpFinishStream(YorlCmpThreadData &t, CmpCodecParams &p);
// Payload provider of fltSave (stamp 224; Exif 225 through the Exif builder).
int CmpSavePayload(int nCode, int32_t *pnLength, uint8_t **ppData);
// The Exif body of a save (the Exif writer's; weak here: no body, no segment).
int CmpExifBody(YorlCmpThreadData &t, uint8_t **ppData, int32_t *pnLength);

// ---- forward transform and sample fetch ---------------------------------------------------
// 64 samples (row-major, int32, level-shifted and scaled) to 64 quantised
// coefficients in zig-zag order with the encoder table of CmpMakeQuantTable.
void CmpForwardDct(const int32_t *pSamples, int16_t *pCoef, const void *pTable, bool bTwelve);
// Packed form (same results); null when the build or processor has none.
extern void (*g_pfnForwardDctPacked)(const int32_t *pSamples, int16_t *pCoef, const void *pTable, bool bTwelve);
// Two 8-bit blocks at once (the same results as CmpForwardDct on each);
// null when the build has none. The encoder tables hold for it, at byte
// offset kQuantNatural16, the multipliers as 16-bit values in natural order.
extern void (*g_pfnForwardDctPair)(const int32_t *pA, const int32_t *pB, int16_t *pCoefA, int16_t *pCoefB,
                                   const void *pTableA, const void *pTableB);
constexpr size_t kQuantNatural16 = 64 * 4 + 32 + 64 * 2 + 32;
// The same with 16-bit samples.
extern void (*g_pfnForwardDctPair16)(const int16_t *pA, const int16_t *pB, int16_t *pCoefA, int16_t *pCoefB,
                                     const void *pTableA, const void *pTableB);
// A fetch writing 16-bit samples (the values of the plain fetch of its layout).
typedef void (*CmpFetch16Proc)(const uint8_t *const *ppRows, int16_t *pSamples);
// The one for 4:2:0 MCUs of B G R rows, and of R G B rows; null when the
// build or the start-up check has none.
CmpFetch16Proc CmpFetch420Bgr16();
CmpFetch16Proc CmpFetch420Rgb16();
// Whether an encode's MCUs go through the 16-bit fetch and the paired
// transform (the packed forms are on, 8-bit samples, blocks in pairs).
inline bool CmpFetch16Path(const YorlCmpThreadData &t) {
    return t.nVariant != 0 && g_pfnForwardDctPacked && t.enc.pfnFetch16 && g_pfnForwardDctPair16 && !t.enc.bTwelve &&
           !(t.enc.nBlocksPerMcu & 1);
}
typedef void (*CmpFetchProc)(const uint8_t *const *ppRows, int32_t *pSamples);
// The converter of a sampling row, colour kind and unit; null when none.
CmpFetchProc CmpChooseFetch(int nSamplingRow, int nColourKind, int nUnit);

// ---- encoders -----------------------------------------------------------------------------
// One block of zig-zag coefficients with a component's DC predictor and its
// encoder code tables (pairs of length, code per symbol). Room ensured.
void CmpEncodeBlock(CmpBitOutput &o, const int16_t *pCoef, int32_t *pPredictor, const int32_t *pDc,
                    const int32_t *pAc);
// One MCU row of pixels (pixel rows of the band from its first column).
int CmpEncodeSequentialBand(YorlCmpThreadData &t, uint8_t *const *ppRows, int32_t nPixels, int32_t nRows);
// One image row of a lossless scan (restart intervals: see the lossless
// decoding section). Differences are taken modulo 2^16; category 16 carries
// its 16 bits, as the decoder above reads them.
int CmpEncodeLosslessRow(YorlCmpThreadData &t, const uint8_t *pRow, int32_t nPixels);
// Takes one MCU of pixels (padded at the right and bottom edges) and leaves
// its quantised blocks in t.aBlocks (used by the progressive encoder too).
void CmpTransformMcu(YorlCmpThreadData &t, uint8_t *const *ppRows, int32_t x, int32_t nPixels, int32_t nRows);
// Restart count-down after an MCU: marker, next number, predictors reset.
int CmpRestartCountDown(YorlCmpThreadData &t);

// ---- optimal Huffman tables ---------------------------------------------------------------
// Statistics: four tables of 257 counts in t.apStats (DC luminance, DC
// chrominance, AC luminance, AC chrominance); component 0 counts as luminance.
inline uint32_t *CmpStats(YorlCmpThreadData &t, int nTable) { return static_cast<uint32_t *>(t.apStats[nTable]); }
void CmpStartStatistics(YorlCmpThreadData &t, const CmpScanEntry &s);
// A table in stored form (16 counts, symbols) from counts: codes of at most
// 16 bits, none all ones (length limiting of ITU-T T.81 Annex K.2).
void CmpOptimalTable(const uint32_t *pFreq, uint8_t *pTable);
// Builds the tables of a scan from its statistics into slots 0 and 1 of the
// DC and AC kinds and rebuilds the encoder's derived tables.
int CmpBuildScanTables(YorlCmpThreadData &t, const CmpScanEntry &s);

// ---- encode driver --------------------------------------------------------------------------
int CmpStartEncode(YorlCmpThreadData &t, CmpCodecParams &p);
// Rows of the rectangle asked for before (none on the first call, which
// passes an empty rectangle: first column 1, last column 0); answers the next
// rectangle, empty when the stream is complete. Row pointers address column
// 0 of the image.
int CmpEncodeNextRows(YorlCmpThreadData &t, uint8_t *const *ppRows, int32_t *pRect);

// Progressive encoding (scan scripts) plugs into the driver through these;
// the driver's own definitions are weak and answer -16 until it exists.
// Start: after the sequential set-up (tables, geometry): script, coefficient
// buffer. Band: one MCU row of rows while the image arrives (first pass).
// End: every remaining pass from the coefficient buffer, headers included;
// the driver then writes the end of the stream.
int CmpProgressiveStart(YorlCmpThreadData &t);
int CmpProgressiveBand(YorlCmpThreadData &t, uint8_t *const *ppRows, int32_t nPixels, int32_t nRows);
int CmpProgressiveEnd(YorlCmpThreadData &t);
// TIFF pages (stream kinds 2 and 4): the driver calls these (weak, -16 until
// the TIFF container exists) before the image data and after the last strip
// or tile, whose offsets and byte counts it has filled into the params' tile
// arrays.
int CmpTiffStartPage(YorlCmpThreadData &t, CmpCodecParams &p);
// fltSave of the TIFF forms: places the page in the (new or existing) file
// and hands back the open handle, t.nStreamPosition set to where the page's
// data goes (weak, -16 until the TIFF container exists).
int CmpTiffOpenPage(YorlCmpThreadData &t, FLTSAVEPARAMS *r, CmpCodecParams &p, YFILE *ph);
// Processor variant of a save from its save-option flags; pixel description
// of a save's depth.
int CmpSaveVariant(uint32_t uSaveOptionFlags);
void CmpDescribePixels(CmpCodecParams &p, int nBits);
int CmpTiffFinishPage(YorlCmpThreadData &t, CmpCodecParams &p);


} // namespace yx::cmp
