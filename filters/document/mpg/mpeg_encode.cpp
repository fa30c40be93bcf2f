// The MPEG encoder's five exports: parameters and their checks, buffers, the
// output file, the frame plan of a sequence and the conversion of frames.
#include "mpeg_encode.h"

#include "safe_save.h"

#include "mpg_dsp.h"
#include "export_guard.h"

#include <yx/yxplugin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

using namespace yx::mpg;
using namespace yx::mpg::enc;

namespace {

// Returned by Y_EncodeSetParams when nN is neither -1 nor a positive multiple of 3.
constexpr int kErrN = -578;
constexpr int kOpenCreate = 0x8301, kShareNone = 0x80;

// Indexed by frame rate code. Entry 0 is a filler, because Y_EncodeSetParams rejects codes outside
// 1 to 8 before it looks here; the default code 5 gives 30.
const double kFrameRates[9] = {0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};

// Luminance weights by matrix_coefficients (red, green, blue).
void MatrixWeights(int nMatrix, double *kr, double *kg, double *kb) {
    // The three weights of a set add up to 1, so a grey pixel keeps its value as luminance and
    // gets neutral chrominance in ConvertFrame. Codes 2, 5 and 6, which BadColour also lets
    // through, take the default set.
    switch (nMatrix) {
    case 1: *kr = 0.2125, *kg = 0.7154, *kb = 0.0721; break;
    case 4: *kr = 0.30, *kg = 0.59, *kb = 0.11; break;
    case 7: *kr = 0.212, *kg = 0.701, *kb = 0.087; break;
    default: *kr = 0.299, *kg = 0.587, *kb = 0.114; break;
    }
}

// An option of -1 means "not given", so -1 itself can't be asked for as a value.
inline int Opt(int32_t v, int def) { return v == -1 ? def : v; }

// Shared by the three colour codes; 0 and 3 are refused, 1, 2 and 4 to 7 pass.
bool BadColour(int v) { return v < 1 || v > 7 || v == 3; }

// The output's temporary file: renamed over the target (keep) or removed.
// 1, or -5 when the rename fails.
int EndOutput(_MPEGENCODER *e, bool bKeep) {
    // Without a target this is a successful no-op, and pTarget is cleared after use, so repeated
    // calls do no harm. When the output is dropped, the status of End is ignored.
    auto *w = static_cast<Work *>(e->pWork);
    if (!w || !w->pTarget) return YX_OK;
    const int status = w->pTarget->End(bKeep ? YX_OK : YX_FAILURE);
    delete w->pTarget;
    w->pTarget = nullptr;
    return bKeep ? status : YX_OK;
}

// EndOutput goes first because it reaches the target through pWork, which is freed last. The
// pointers are cleared so that a second call is harmless, but on the first call they must already
// be null or hold heap blocks.
void FreeBuffers(_MPEGENCODER *e) {
    EndOutput(e, false);
    for (auto &frame : e->apFrame)
        for (auto &plane : frame) {
            std::free(plane);
            plane = nullptr;
        }
    std::free(e->pClip);
    e->pClip = nullptr;
    std::free(e->pMbInfo);
    e->pMbInfo = nullptr;
    std::free(e->pBlocks);
    e->pBlocks = nullptr;
    std::free(e->pWork);
    e->pWork = nullptr;
}

} // namespace

// Changes nothing and returns the code of the first check that fails, so the order decides which
// error a caller sees. General ranges come first, then the limits of the MPEG-2 profile and level.
int yx::mpg::enc::CheckParameters(const _MPEGENCODER *e) {
    const bool m1 = e->bMpeg1 != 0;
    const int h = e->nHorizontalSize, v = e->nVerticalSize, cf = e->nChromaFormat;
    // MPEG-1 headers hold 12 bits of size, MPEG-2 ones 14 bits whose low 12 may not be zero, hence
    // no multiple of 4096. Chrominance of half width needs an even width.
    if (h < 1 || h > 16383 || h % 4096 == 0 || (m1 && h >= 4096) || (cf != 3 && (h & 1))) return -360;
    // A field has half the lines, and 4:2:0 halves them again for chrominance, so field pictures
    // need a multiple of 4: 1080 gives 540 and 270, while 1082 gives 541 and is refused.
    if (v < 1 || v > 16383 || v % 4096 == 0 || (m1 && v >= 4096) || (cf == 1 && (v & 1)) ||
        (e->bFieldPictures && (v & 1)) || (cf == 1 && e->bFieldPictures && (v & 3)))
        return -361;
    if (e->nAspectRatio < 1 || e->nAspectRatio > (m1 ? 14 : 4)) return -362;
    // 104857200 is 262143 times 400: the MPEG-1 header stores the rate in 18 bits, in units of 400
    // bits per second.
    if (e->nBitRate <= 0 || (m1 && e->nBitRate > 104857200)) return -363;
    if (e->nVbvBufferSize < 1 || e->nVbvBufferSize > 262143 || (m1 && e->nVbvBufferSize >= 1024)) return -364;
    if (cf < 1 || cf > 3) return -365;
    if (e->nVideoFormat < 0 || e->nVideoFormat > 4) return -366;
    if (BadColour(e->nColourPrimaries)) return -367;
    if (BadColour(e->nTransferCharacteristics)) return -368;
    if (BadColour(e->nMatrixCoefficients)) return -369;
    if (e->nDisplayHorizontalSize < 0 || e->nDisplayHorizontalSize > 16383) return -370;
    if (e->nDisplayVerticalSize < 0 || e->nDisplayVerticalSize > 16383) return -371;
    if (e->nIntraDcPrecision < 0 || e->nIntraDcPrecision > 3) return -372;
    const int fmax = m1 ? 7 : 9;
    // Entry 0 serves P pictures, which have no backward prediction, so its backward values go
    // unchecked. Entries 1 and 2 serve the two B pictures between references and need both
    // directions.
    for (int k = 0; k < 3; ++k) {
        const _MPEGMOTIONDATA &md = e->pMotionData[k];
        if (md.nForwardHorFCode < 1 || md.nForwardHorFCode > fmax || md.nForwardVertFCode < 1 ||
            md.nForwardVertFCode > fmax)
            return -373;
        if (md.nSearchWidthForward <= 0 || md.nSearchHeightForward <= 0) return -374;
        if (k == 0) continue;
        if (md.nBackwardHorFCode < 1 || md.nBackwardHorFCode > fmax || md.nBackwardVertFCode < 1 ||
            md.nBackwardVertFCode > fmax)
            return -373;
        if (md.nSearchWidthBackward <= 0 || md.nSearchHeightBackward <= 0) return -374;
    }
    if (e->nProfile < 0 || e->nProfile > 15) return -375;
    if (e->nLevel < 0 || e->nLevel > 15) return -376;
    // MPEG-1 has no profiles, and a profile of 8 or more also skips everything below: such a
    // stream is held to the general ranges alone.
    if (m1 || e->nProfile >= 8) return YX_OK;

    const int pr = e->nProfile, lv = e->nLevel;
    if (pr < 1 || pr > 5) return -375;
    if (pr == 2 || pr == 3) return -377;
    if (lv != 4 && lv != 6 && lv != 8 && lv != 10) return -376;
    // Profile 1 is High, 4 is Main and 5 is Simple; levels 4, 6, 8 and 10 are High, High 1440,
    // Main and Low. Simple at Main level is a defined pair but still gets -379, since that profile
    // has no B pictures and the frame plan here uses them.
    const bool defined = (pr == 1 && (lv == 4 || lv == 6 || lv == 8)) || (pr == 4) || (pr == 5 && lv == 8);
    if (!defined) return -378;
    if (pr == 5) return -379;
    // Main profile allows 4:2:0 alone, High allows 4:2:2 as well, and 4:4:4 fits neither.
    if ((pr != 1 && cf != 1) || (pr == 1 && cf == 3)) return -365;
    if (e->nRepeatFirstField &&
        (e->nFrameRateCode <= 2 || (e->nProgressiveSequence && e->nFrameRateCode <= 6)))
        return -380;
    if (pr != 1 && e->nIntraDcPrecision == 3) return -372;
    if ((lv == 8 || lv == 10) && e->nFrameRateCode > 5) return -381;
    // Column of the limit tables below, from High level down to Low.
    const int li = lv == 4 ? 0 : lv == 6 ? 1 : lv == 8 ? 2 : 3;
    static const int kHorF[4] = {9, 9, 8, 7}, kVertF[4] = {5, 5, 5, 4};
    static const int kWidth[4] = {1920, 1440, 720, 352}, kHeight[4] = {1152, 1152, 576, 288};
    static const double kRate[4] = {62668800, 47001600, 10368000, 3041280};
    static const int kBits[4] = {80000000, 60000000, 15000000, 4000000}, kVbv[4] = {597, 448, 112, 29};
    for (int k = 0; k < 3; ++k) {
        const _MPEGMOTIONDATA &md = e->pMotionData[k];
        if (md.nForwardHorFCode > kHorF[li] || md.nForwardVertFCode > kVertF[li]) return -373;
        if (k && (md.nBackwardHorFCode > kHorF[li] || md.nBackwardVertFCode > kVertF[li])) return -373;
    }
    if (h > kWidth[li]) return -360;
    if (v > kHeight[li]) return -361;
    // The limit is on luminance samples per second, so a size within bounds can still fail: 720 x
    // 576 at 25 is exactly the 10368000 of Main level, at 30 it is 12441600 and gives -381.
    if (static_cast<double>(h) * v * e->dFrameRate > kRate[li]) return -381;
    if (e->nBitRate > kBits[li]) return -363;
    if (e->nVbvBufferSize > kVbv[li]) return -364;
    return YX_OK;
}

namespace {

// A bitmap into the new source frame: luminance and chrominance by the
// colour matrix, planes extended to the coded size, chrominance reduced.
int ConvertFrame(_MPEGENCODER *e, struct_YORL_Bitmap *bm, uint8_t *const dst[3]) {
    if (bm->nBitsPerPixel != 24 || bm->nOrder != 1) return YX_ERR_BPP;
    // A larger bitmap is accepted and its surplus columns and rows are ignored. The line length
    // check keeps the reads of 3 bytes per pixel inside the row buffer.
    if (bm->nWidth < e->nHorizontalSize || bm->nHeight < e->nVerticalSize || bm->nBytesPerLine < 3 * bm->nWidth)
        return YX_ERR_PARAMETER;
    const int W = e->nCodedWidth, H = e->nCodedHeight, cf = e->nChromaFormat;
    const size_t full = static_cast<size_t>(W) * H;
    uint8_t *row = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(bm->nBytesPerLine)));
    uint8_t *tmp[4] = {nullptr, nullptr, nullptr, nullptr};
    bool ok = row != nullptr;
    // The colour conversion writes chrominance at full size first. For 4:4:4 that goes straight to
    // the destination; otherwise tmp[0] and tmp[1] hold it, and 4:2:0 needs two more planes of
    // half width for the step between. After one failed allocation the rest are skipped and stay
    // null, which free accepts.
    if (cf != 3)
        for (int k = 0; k < 2; ++k) ok = ok && (tmp[k] = static_cast<uint8_t *>(std::malloc(full))) != nullptr;
    if (cf == 1)
        for (int k = 2; k < 4; ++k) ok = ok && (tmp[k] = static_cast<uint8_t *>(std::malloc(full / 2))) != nullptr;
    auto release = [&] {
        std::free(row);
        for (uint8_t *t : tmp) std::free(t);
    };
    if (!ok) {
        release();
        return YX_ERR_NO_MEMORY;
    }
    if (bm->nViewPerspective != 0) {
        const int r = Y_ChangeBitmapViewPerspective(bm, bm, 0);
        if (r != YX_OK) {
            release();
            return r;
        }
    }
    double kr, kg, kb;
    MatrixWeights(e->nMatrixCoefficients, &kr, &kg, &kb);
    // Scales to the video range: luminance 16 to 235, chrominance 16 to 240 around 128. The factor
    // 0.5 / (1 - weight) brings B - y and R - y to half the range either way. Pure blue gives
    // 111.56 + 128.5 = 240.06, stored as 240; yellow gives 16.94, stored as 16.
    const double sy = 219.0 / 256.0, sb = 224.0 / 256.0 * (0.5 / (1.0 - kb)), sr = 224.0 / 256.0 * (0.5 / (1.0 - kr));
    uint8_t *cb = cf == 3 ? dst[1] : tmp[0], *cr = cf == 3 ? dst[2] : tmp[1];
    const int w = e->nHorizontalSize, h = e->nVerticalSize;
    Y_AccessBitmap(bm);
    for (int j = 0; j < h; ++j) {
        const int r = Y_GetBitmapRow(bm, row, j, static_cast<uint32_t>(bm->nBytesPerLine));
        if (r < 1) {
            Y_ReleaseBitmap(bm);
            release();
            return r;
        }
        uint8_t *py = dst[0] + static_cast<ptrdiff_t>(j) * W, *pb = cb + static_cast<ptrdiff_t>(j) * W,
                *pr = cr + static_cast<ptrdiff_t>(j) * W;
        for (int i = 0; i < w; ++i) {
            const double B = row[3 * i], G = row[3 * i + 1], R = row[3 * i + 2];
            const double y = kr * R + kg * G + kb * B;
            // The extra 0.5 turns truncation into rounding, as the sums stay positive. White gives
            // 218.14 + 16.5 = 234.64, stored as 234; black gives 16.
            py[i] = static_cast<uint8_t>(std::trunc(sy * y + 16.5));
            pb[i] = static_cast<uint8_t>(std::trunc(sb * (B - y) + 128.5));
            pr[i] = static_cast<uint8_t>(std::trunc(sr * (R - y) + 128.5));
        }
    }
    Y_ReleaseBitmap(bm);
    // repeat the last sample of each row and the last row to the coded size
    for (uint8_t *p : {dst[0], cb, cr}) {
        // Rows are widened before the last one is copied down, so the copies include its padding.
        // This must precede the chrominance reduction, which works on the whole coded size. With
        // 1080 lines coded as 1088, row 1079 is repeated 8 times.
        for (int j = 0; j < h; ++j) {
            uint8_t *q = p + static_cast<ptrdiff_t>(j) * W;
            std::memset(q + w, q[w - 1], static_cast<size_t>(W - w));
        }
        for (int j = h; j < H; ++j)
            std::memcpy(p + static_cast<ptrdiff_t>(j) * W, p + static_cast<ptrdiff_t>(h - 1) * W, static_cast<size_t>(W));
    }
    if (cf == 2) {
        Reduce444To422(e, cb, dst[1], W, H);
        Reduce444To422(e, cr, dst[2], W, H);
    } else if (cf == 1) {
        // 4:2:0 takes two steps: the width is halved into tmp[2] and tmp[3], then the height into
        // the destination, hence W / 2 in the second pair of calls.
        Reduce444To422(e, cb, tmp[2], W, H);
        Reduce444To422(e, cr, tmp[3], W, H);
        Reduce422To420(e, tmp[2], dst[1], W / 2, H);
        Reduce422To420(e, tmp[3], dst[2], W / 2, H);
    }
    release();
    return YX_OK;
}

// Exchanges plane pointers, not samples. This works because Y_InitializeEncoder gives the same
// plane the same size in every frame.
void SwapFrames(_MPEGENCODER *e, int a, int b) {
    for (int c = 0; c < 3; ++c) std::swap(e->apFrame[a][c], e->apFrame[b][c]);
}

// Types count from 1 (I, P, B) while the per-type arrays count from 0. Must run before CodeFrame,
// so that the picture is coded with the values of its own type.
void TakePictureValues(_MPEGENCODER *e, int type) {
    const int t = type - 1;
    e->nPictureCodingType = type;
    e->nFramePredFrameDct = e->aFramePredFrameDct[t];
    e->nQScaleType = e->aQScaleType[t];
    e->nIntraVlcFormat = e->aIntraVlcFormat[t];
    e->nAlternateScan = e->aAlternateScan[t];
}

} // namespace

extern "C" {

// Fills the encoder from the options, checks the result and then settles values that depend on
// each other. The sample bitmap supplies width and height; its pixels aren't read. pMotionData
// must be null or a block from an earlier call, because it is reused when set.
YX_EXPORT int Y_EncodeSetParams(_MPEGENCODER *e, struct_YORL_Bitmap *pSample, _MPEGENCODEOPTION *o, int nFormat) try {
    if (!e || !pSample || !o) return YX_ERR_PARAMETER;
    if (o->nFrameRateCode != -1 && (o->nFrameRateCode < 1 || o->nFrameRateCode > 8)) return YX_ERR_PARAMETER;
    // References are 3 pictures apart (nM), so a group has to be a multiple of 3 long.
    if (o->nN != -1 && (o->nN <= 0 || o->nN % 3 != 0)) return kErrN;
    const bool m1 = nFormat == FILE_MPEG1;
    e->bMpeg1 = m1 ? 1 : 0;
    e->nHorizontalSize = pSample->nWidth;
    e->nVerticalSize = pSample->nHeight;
    e->nConstrainedParameters = Opt(o->nConstrainedParameters, m1 ? 1 : 0);
    e->bFieldPictures = Opt(o->nFieldPictures, 0) ? 1 : 0;
    e->nFrameRateCode = Opt(o->nFrameRateCode, 5);
    e->nN = Opt(o->nN, m1 ? 12 : 15);
    e->nM = 3;
    e->nAspectRatio = Opt(o->nAspectRatio, m1 ? 8 : 2);
    e->nProfile = Opt(o->nProfile, 4);
    e->nLevel = Opt(o->nLevel, 8);
    e->nChromaFormat = Opt(o->nChromaFormat, 1);
    e->nVideoFormat = Opt(o->nVideoFormat, m1 ? 1 : 2);
    e->nIntraDcPrecision = Opt(o->nIntraDcPrecision, 0);
    e->nBitRate = Opt(o->nBitRate, m1 ? 1152000 : 5000000);
    e->nVbvBufferSize = m1 ? 20 : 112;
    e->nColourPrimaries = 5;
    e->nTransferCharacteristics = 5;
    e->nMatrixCoefficients = m1 ? 5 : 4;
    e->nProgressiveSequence = m1 ? 1 : 0;
    e->nProgressiveFrame = e->nProgressiveSequence;
    e->nTopFieldFirst = m1 ? 0 : 1;
    e->nRepeatFirstField = 0;
    for (int t = 0; t < 3; ++t) {
        e->aFramePredFrameDct[t] = m1 ? 1 : 0;
        e->aConcealmentMotionVectors[t] = 0;
        e->aQScaleType[t] = m1 ? 0 : 1;
        e->aIntraVlcFormat[t] = (!m1 && t == 0) ? 1 : 0;
        e->aAlternateScan[t] = 0;
    }
    e->nDisplayHorizontalSize = pSample->nWidth;
    e->nDisplayVerticalSize = pSample->nHeight;
    e->bLoadIntraMatrix = e->bLoadNonIntraMatrix = 0;
    e->nTimeCodeStart = 0;
    e->nFirstFrame = 0;
    // the rate of the code the header carries (-1 carries 5)
    e->dFrameRate = kFrameRates[e->nFrameRateCode];
    if (!e->pMotionData) {
        e->pMotionData = static_cast<_MPEGMOTIONDATA *>(std::calloc(3, sizeof(_MPEGMOTIONDATA)));
        if (!e->pMotionData) return YX_ERR_NO_MEMORY;
    }
    // Search ranges follow the distance to the reference, as 4 x distance - 1: 11 for a P picture
    // 3 frames away, 7 for 2 frames, 3 for the neighbour. Entry 1 is the B picture next to the
    // past reference and entry 2 the one next to the coming reference, so their values mirror each
    // other.
    e->pMotionData[0] = _MPEGMOTIONDATA{2, 2, 11, 11, 0, 0, 0, 0};
    e->pMotionData[1] = _MPEGMOTIONDATA{1, 1, 3, 3, 1, 1, 7, 7};
    e->pMotionData[2] = _MPEGMOTIONDATA{1, 1, 7, 7, 1, 1, 3, 3};
    e->nRcR = 0;
    e->dXi = e->dXp = e->dXb = 0;
    e->dD0i = e->dD0p = e->dD0b = 0;

    const int status = CheckParameters(e);
    // Freeing the motion data also makes Y_PutSeq refuse this encoder until parameters are
    // accepted.
    if (status != YX_OK) {
        std::free(e->pMotionData);
        e->pMotionData = nullptr;
        return status;
    }
    if (m1) {
        // Breaking the constrained parameter limits is no error; it just clears the flag. 352 x
        // 288 is 22 x 18 = 396 macroblocks: at 25 frames that is 9900 and fits, at the default 30
        // it is 11880 and doesn't.
        const int mbs = ((e->nHorizontalSize + 15) / 16) * ((e->nVerticalSize + 15) / 16);
        bool over = e->nHorizontalSize > 768 || e->nVerticalSize > 576 || mbs > 396 || mbs * e->dFrameRate > 9900 ||
                    e->dFrameRate > 30;
        for (int k = 0; k < 3; ++k) {
            const _MPEGMOTIONDATA &md = e->pMotionData[k];
            over = over || md.nForwardHorFCode > 4 || md.nForwardVertFCode > 4 ||
                   (k && (md.nBackwardHorFCode > 4 || md.nBackwardVertFCode > 4));
        }
        if (over) e->nConstrainedParameters = 0;
        e->nProgressiveSequence = 1;
        e->nChromaFormat = 1;
        e->nIntraDcPrecision = 0;
        for (int t = 0; t < 3; ++t) e->aQScaleType[t] = e->aIntraVlcFormat[t] = e->aAlternateScan[t] = 0;
    } else {
        e->nConstrainedParameters = 0;
    }
    // Order matters: a progressive sequence forces progressive frames, and these in turn rule out
    // field pictures and force frame prediction with frame DCT. Repeating a field is kept for
    // progressive frames alone.
    if (e->nProgressiveSequence) e->nProgressiveFrame = 1;
    if (e->nProgressiveFrame) {
        e->bFieldPictures = 0;
        for (int t = 0; t < 3; ++t) e->aFramePredFrameDct[t] = 1;
    } else {
        e->nRepeatFirstField = 0;
    }
    if (e->nProgressiveSequence && !e->nRepeatFirstField) e->nTopFieldFirst = 0;
    for (int k = 0; k < 3; ++k) {
        _MPEGMOTIONDATA &md = e->pMotionData[k];
        // A search may not go further than its f_code can express: code 1 reaches 7 whole samples,
        // code 2 reaches 15.
        md.nSearchWidthForward = std::min(md.nSearchWidthForward, (4 << md.nForwardHorFCode) - 1);
        md.nSearchHeightForward = std::min(md.nSearchHeightForward, (4 << md.nForwardVertFCode) - 1);
        if (k == 0) continue;
        md.nSearchWidthBackward = std::min(md.nSearchWidthBackward, (4 << md.nBackwardHorFCode) - 1);
        md.nSearchHeightBackward = std::min(md.nSearchHeightBackward, (4 << md.nBackwardVertFCode) - 1);
    }
    return YX_OK;
} YX_CATCH(-1)

YX_EXPORT int Y_InitializeEncoder(_MPEGENCODER *e) try {
    if (!e || e->nHorizontalSize <= 0 || e->nVerticalSize <= 0) return YX_ERR_PARAMETER;
    // Lets go of an earlier run, including an output not yet finished. Since pWork is replaced
    // here, Y_InitBits has to come after this call, and Y_EncodeSetParams before it, as the sizes
    // below depend on its values.
    FreeBuffers(e);
    // These are the standard's default matrices. With the load flags at 0 a decoder assumes the
    // same ones.
    std::memcpy(e->aIntraMatrix, kDefaultIntra, 64);
    std::memset(e->aNonIntraMatrix, 16, 64);
    e->bLoadIntraMatrix = e->bLoadNonIntraMatrix = 0;
    BuildTables();
    e->nMbWidth = (e->nHorizontalSize + 15) / 16;
    // Interlaced pictures round up to 32 lines so that each field has whole macroblock rows: 240
    // lines become 256, while a progressive sequence keeps 240.
    e->nMbHeight = e->nProgressiveSequence ? (e->nVerticalSize + 15) / 16 : 2 * ((e->nVerticalSize + 31) / 32);
    e->nMbRowsPerPicture = e->bFieldPictures ? e->nMbHeight / 2 : e->nMbHeight;
    e->nCodedWidth = 16 * e->nMbWidth;
    e->nCodedHeight = 16 * e->nMbHeight;
    // With field pictures the stride skips the lines of the other field, and the picture height is
    // that of one field.
    e->nLineStride = e->bFieldPictures ? 2 * e->nCodedWidth : e->nCodedWidth;
    e->nPictureHeight = e->bFieldPictures ? e->nCodedHeight / 2 : e->nCodedHeight;
    e->nChromaWidth = e->nChromaFormat == 3 ? e->nCodedWidth : e->nCodedWidth / 2;
    e->nChromaHeight = e->nChromaFormat == 1 ? e->nCodedHeight / 2 : e->nCodedHeight;
    e->nChromaStride = e->bFieldPictures ? 2 * e->nChromaWidth : e->nChromaWidth;
    // Four luminance blocks plus 2, 4 or 8 of chrominance.
    e->nBlocksPerMb = e->nChromaFormat == 1 ? 6 : e->nChromaFormat == 2 ? 8 : 12;

    const size_t luma = static_cast<size_t>(e->nCodedWidth) * e->nCodedHeight;
    const size_t chroma = static_cast<size_t>(e->nChromaWidth) * e->nChromaHeight;
    // Sized for one picture, which is a single field when field pictures are on.
    const size_t mbs = static_cast<size_t>(e->nMbWidth) * e->nMbRowsPerPicture;
    bool ok = (e->pClip = static_cast<uint8_t *>(std::malloc(1024))) != nullptr;
    for (auto &frame : e->apFrame)
        for (int c = 0; c < 3 && ok; ++c) ok = (frame[c] = static_cast<uint8_t *>(std::calloc(c ? chroma : luma, 1)));
    ok = ok && (e->pMbInfo = std::calloc(mbs, sizeof(MbInfo)));
    ok = ok && (e->pBlocks = std::calloc(mbs * e->nBlocksPerMb, 64 * sizeof(int16_t)));
    ok = ok && (e->pWork = std::calloc(1, sizeof(Work)));
    if (!ok) {
        FreeBuffers(e);
        return YX_ERR_NO_MEMORY;
    }
    // Clamping table for values from -384 to 639, so a user adds 384 to the value: entry 384 holds
    // 0, and entry 639 and those after it hold 255.
    for (int i = 0; i < 1024; ++i) e->pClip[i] = static_cast<uint8_t>(std::clamp(i - 384, 0, 255));
    return YX_OK;
} YX_CATCH(-1)

YX_EXPORT int Y_InitBits(const char *pszFile, _MPEGENCODER *e) try {
    if (!e || !pszFile) return YX_ERR_PARAMETER;
    // An encoder can be given a new file: the old one is closed first, and its unfinished target
    // is then dropped.
    if (e->bFileOpen) Y_RedirectedClose(e->hFile);
    EndOutput(e, false);
    e->hFile = 0;
    e->bFileOpen = 0;
    // a stream that fails leaves the file that was there as it was
    auto *w = static_cast<Work *>(e->pWork);
    if (w) {
        // The open has to sit between Begin and Release. If the target object can't be allocated,
        // the open goes on without one, and EndOutput later has nothing to rename.
        w->pTarget = new (std::nothrow) yx::SafeTarget;
        if (w->pTarget) w->pTarget->Begin(pszFile);
    }
    const YFILE h = Y_RedirectedOpen(pszFile, kOpenCreate, kShareNone);
    if (w && w->pTarget) w->pTarget->Release();
    if (h < 0) {
        EndOutput(e, false);
        return -14;
    }
    e->hFile = h;
    e->bFileOpen = 1;
    // The bit writer starts with an empty byte, and output left in the work buffer from an earlier
    // stream is forgotten.
    e->nFreeBits = 8;
    e->nBytesWritten = 0;
    e->nPendingByte = 0;
    e->nWriteStatus = YX_OK;
    if (e->pWork) static_cast<Work *>(e->pWork)->outLen = 0;
    return YX_OK;
} YX_CATCH(-1)

namespace {

int PutSequence(_MPEGENCODER *e, _MPEGENCODEOPTION *o, MPEGFRAMECALLBACK pfnFrame, void *pUserData) {
    // Both are used as divisors below. No function here sets them, so the caller must do so before
    // Y_PutSeq.
    if (e->nScaleStream <= 0 || e->nScaleSource <= 0) return YX_ERR_PARAMETER;
    void *statusUser = nullptr;
    const STATUSCALLBACK pfnStatus = Y_GetStatusCallBack(&statusUser);
    RcInitSequence(e);
    e->dDecodingTime = 0;
    e->dNextRefDelay = 0;
    e->dPrevBits = 0;
    e->nWriteStatus = YX_OK;

    PutSequenceHeader(e);
    // MPEG-1 has no extensions; their presence is what tells a decoder that the stream is MPEG-2.
    if (!e->bMpeg1) {
        PutSequenceExtension(e);
        PutSequenceDisplayExtension(e);
    }
    if (o && o->szUserData[0]) {
        char text[256];
        // The copy is cut at 255 bytes and terminated, so an option text that fills its array
        // without a zero still ends.
        std::memcpy(text, o->szUserData, 255);
        text[255] = 0;
        PutUserData(e, text);
    }
    // A call with a null bitmap asks for the number of source frames. A callback that leaves count
    // alone gets one frame, and a negative count is treated as 0.
    int count = 1;
    int result = pfnFrame(nullptr, 0, pUserData, &count);
    if (result != YX_OK) {
        AlignBits(e);
        FlushBits(e);
        return result;
    }
    // Source frames become stream frames: with nScaleStream 30 and nScaleSource 25, 50 source
    // frames give 60. The product is 64-bit and the result is capped to fit an int.
    const int64_t n64 = static_cast<int64_t>(e->nScaleStream) * std::max(count, 0) / e->nScaleSource;
    const int n = static_cast<int>(std::min<int64_t>(n64, 0x7FFFFFFF));
    const int N = e->nN;
    for (int i = 0; i < n; ++i) {
        const int f0 = std::max(0, N * ((i + 2) / N) - 2);
        int f;
        const _MPEGMOTIONDATA *md;
        // References are coded at i = 0, 1, 4, 7 and so on, ahead of the B pictures shown before
        // them: the display order of the coded pictures is 0, 3, 1, 2, 6, 4, 5. The swaps turn the
        // last reference into the old one and free its predecessor's planes for the new.
        if (i == 0 || (i - 1) % 3 == 0) {
            SwapFrames(e, kNewRef, kOldRef);
            SwapFrames(e, kNewSrc, kOldSrc);
            // The last reference is pulled in when the sequence ends early: with 5 frames, i = 4
            // codes frame 4 and not 6.
            f = i == 0 ? 0 : std::min(i + 2, n - 1);
            md = &e->pMotionData[0];
            if (i == f0) {
                TakePictureValues(e, 1);
                // 15 is the f_code of a direction the picture doesn't use.
                e->nForwardHorFCode = e->nForwardVertFCode = e->nBackwardHorFCode = e->nBackwardVertFCode = 15;
                const bool first = f0 == 0;
                // Picture counts for rate control, capped by what is left. With N = 12 the first
                // group has 10 pictures: 1 I, 3 P, 6 B. A later full one has 12: 1 I, 3 P, 8 B.
                const int ng = std::min(first ? N - 2 : N, n - f0);
                const int np = first ? (ng + 4) / 3 - 1 : (ng + 2) / 3 - 1;
                const int nb = ng - np - 1;
                RcInitGop(e, np, nb);
                PutGopHeader(e, f0, first);
            } else {
                TakePictureValues(e, 2);
                e->nForwardHorFCode = md->nForwardHorFCode;
                e->nForwardVertFCode = md->nForwardVertFCode;
                e->nBackwardHorFCode = e->nBackwardVertFCode = 15;
            }
        } else {
            f = i - 1;
            md = &e->pMotionData[((i - 2) % 3) + 1];
            TakePictureValues(e, 3);
            e->nForwardHorFCode = md->nForwardHorFCode;
            e->nForwardVertFCode = md->nForwardVertFCode;
            e->nBackwardHorFCode = md->nBackwardHorFCode;
            e->nBackwardVertFCode = md->nBackwardVertFCode;
        }
        e->nTemporalReference = f - f0;
        const bool b = e->nPictureCodingType == 3;

        struct_YORL_Bitmap bm;
        std::memset(&bm, 0, sizeof bm);
        // Back from stream to source frames: at 30 to 25, frame 59 reads source frame 49.
        // nFirstFrame is added before scaling, so it counts stream frames.
        const int src = static_cast<int>((static_cast<int64_t>(f) + e->nFirstFrame) * e->nScaleSource / e->nScaleStream);
        result = pfnFrame(&bm, src, pUserData, nullptr);
        // Breaking out still writes the sequence end, so a stop by the callback leaves a complete,
        // shorter stream. The bitmap is then freed only if bit 0 of uFlags is set; after success
        // it is freed here in any case, so the callback gives it away.
        if (result != YX_OK) {
            if (bm.uFlags & 1) Y_FreeBitmap(&bm);
            break;
        }
        // B pictures go to the auxiliary frames, because both references are still needed for the
        // pictures that follow.
        const int conv = ConvertFrame(e, &bm, e->apFrame[b ? kAuxSrc : kNewSrc]);
        Y_FreeBitmap(&bm);
        if (conv != YX_OK) {
            AlignBits(e);
            FlushBits(e);
            return conv;
        }
        CodeFrame(e, md);
        CallReconstructionHook(e, f, e->apFrame[b ? kAuxRef : kNewRef], e->apFrame[b ? kAuxSrc : kNewSrc]);
        // Flushing after each frame brings a write failure to light at once, before more frames
        // are fetched and coded.
        FlushBits(e);
        if (e->nWriteStatus != YX_OK) return e->nWriteStatus;
        if (pfnStatus) {
            // Stays below 100 until the last picture, where it is exactly 100. Another result than
            // YX_OK from the status callback stops the stream in the same way as the frame
            // callback.
            const int pct = i == n - 1 ? 100 : static_cast<int>(100LL * i / n);
            result = pfnStatus(pct, statusUser);
            if (result != YX_OK) break;
        }
    }
    PutSequenceEnd(e);
    if (e->nWriteStatus != YX_OK) return e->nWriteStatus;
    return result;
}

} // namespace

YX_EXPORT int Y_PutSeq(_MPEGENCODER *e, _MPEGENCODEOPTION *o, MPEGFRAMECALLBACK pfnFrame, void *pUserData) try {
    // Y_EncodeSetParams, Y_InitializeEncoder and Y_InitBits must all have succeeded: they supply
    // pMotionData, pWork and the open file in that order.
    if (!e || !pfnFrame || !e->pWork || !e->pMotionData || !e->bFileOpen) return YX_ERR_PARAMETER;
    const int result = PutSequence(e, o, pfnFrame, pUserData);
    // the stream as asked (all frames, or the caller's stop) takes the
    // output's name; after a failure the file that was there stays
    if (result < 0) return result;
    FlushBits(e);
    if (e->nWriteStatus != YX_OK) return e->nWriteStatus;
    const int named = EndOutput(e, true);
    // A failed rename outranks the result of the sequence; otherwise the caller gets its own stop
    // code back.
    return named == YX_OK ? result : named;
} YX_CATCH(-1)

YX_EXPORT void Y_FreeEncodeParams(_MPEGENCODER *e) try {
    if (!e) return;
    std::free(e->pMotionData);
    e->pMotionData = nullptr;
    // Flush and close come before FreeBuffers, since the flush still needs the work area and the
    // file should be closed when its target is removed.
    if (e->bFileOpen) {
        FlushBits(e);
        Y_RedirectedClose(e->hFile);
    }
    e->hFile = 0;
    e->bFileOpen = 0;
    // an output no stream was finished into is removed (FreeBuffers)
    FreeBuffers(e);
} YX_CATCH()

} // extern "C"
