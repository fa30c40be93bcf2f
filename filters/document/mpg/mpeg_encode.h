// The MPEG encoder's internals shared by its exports and its coding core.
#pragma once

#include <yx/yxmpeg.h>

#include <cstdint>

namespace yx {
class SafeTarget;
}

namespace yx::mpg::enc {

// macroblock type flags of the records
constexpr int kIntra = 1, kPattern = 2, kBackward = 4, kForward = 8, kQuant = 16;
// motion types: frame pictures 1 field, 2 frame; field pictures 1 field, 2 16 x 8
constexpr int kMcField = 1, kMcFrame = 2, kMc16x8 = 2;

struct MbInfo {
    int type;
    int motion;
    int dctType;
    int mv[2][2][2]; // [vector][forward, backward][horizontal, vertical], half samples
    int sel[2][2];   // field selects [vector][direction]
    int mquant;      // quantiser (2..62 linear, or a non-linear table value)
    int qcode;       // its quantiser_scale_code
    int cbp;
    bool skipped;
    double act;
    int var;
};

// Frame buffer roles in _MPEGENCODER::apFrame.
enum { kNewRef, kOldRef, kAuxRef, kNewSrc, kOldSrc, kAuxSrc, kPred };

constexpr int kWriteBuffer = 16384;

// What the writer and the coding keep beside the record.
struct Work {
    uint8_t out[kWriteBuffer];
    int outLen;
    // the output is written to a file beside its name, which it takes once
    // a stream is whole (null where the file is written in place)
    yx::SafeTarget *pTarget;
};

// Bit writer
void PutBits(_MPEGENCODER *e, uint32_t value, int n);
void AlignBits(_MPEGENCODER *e);
double BitCount(const _MPEGENCODER *e);
void FlushBits(_MPEGENCODER *e); // hands the gathered bytes to the file

// Headers
void PutSequenceHeader(_MPEGENCODER *e);
void PutSequenceExtension(_MPEGENCODER *e);
void PutSequenceDisplayExtension(_MPEGENCODER *e);
void PutUserData(_MPEGENCODER *e, const char *psz);
void PutGopHeader(_MPEGENCODER *e, int nFrame, bool bClosed);
void PutSequenceEnd(_MPEGENCODER *e);
uint32_t TimeCode(const _MPEGENCODER *e, int nFrame);

// Rate control
void RcInitSequence(_MPEGENCODER *e);
void RcInitGop(_MPEGENCODER *e, int np, int nb);

// Tables built once before first use.
void BuildTables();

// Codes one frame into the reconstructed frame of its kind (new reference
// for I and P, auxiliary for B): one frame picture or two field pictures.
void CodeFrame(_MPEGENCODER *e, const _MPEGMOTIONDATA *pMotion);

// Chroma reduction of a converted frame.
void Reduce444To422(const _MPEGENCODER *e, const uint8_t *src, uint8_t *dst, int w, int h);
void Reduce422To420(const _MPEGENCODER *e, const uint8_t *src, uint8_t *dst, int w, int h);

// Test hook of the calling thread: sees every frame after its coding
// (display number), its reconstruction and its converted source.
using ReconstructionHook = void (*)(void *pUser, const _MPEGENCODER *, int nDisplay, uint8_t *const recon[3],
                                    uint8_t *const source[3]);
void SetReconstructionHook(ReconstructionHook fn, void *pUser);
void CallReconstructionHook(const _MPEGENCODER *e, int nDisplay, uint8_t *const recon[3], uint8_t *const source[3]);

// Parameter checks of a filled record, in their order: 1 or the status.
int CheckParameters(const _MPEGENCODER *e);

// Single codes, for tests: a motion vector difference and an intra DC difference.
void PutMotionDifference(_MPEGENCODER *e, int dmv, int fcode);
void PutDcDifference(_MPEGENCODER *e, int diff, int cc);

} // namespace yx::mpg::enc
