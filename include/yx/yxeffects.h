/* Yorvex special effects (libyxeffects.so): transitions that copy a picture
 * between device contexts step by step. Everything runs on the caller's
 * thread and reports progress to the thread's status callback (an answer
 * other than 1 stops the transition and becomes its result).
 * Ordinals: effects/ordinals.txt. */
#ifndef YX_EFFECTS_H
#define YX_EFFECTS_H

#include <yx/yxkernel.h>
#include <yx/yxplatform.h>
#include <stdint.h>

/* ---- effect codes (class = code / 1000) -------------------------------- */
#define EFX_EFFECT_NONE_CLASS 1000u
#define EFX_EFFECT_NONE 1000u
#define EFX_EFFECT_NO_PICTURE 1001u
#define EFX_EFFECT_WIPE_CLASS 2000u
#define EFX_EFFECT_WIPE_MAX 2554u
#define EFX_EFFECT_WIPE_RECTANGLE_CLASS 3000u
#define EFX_EFFECT_WIPE_CIRCLE_CLASS 4000u
#define EFX_EFFECT_PUSH_CLASS 5000u
#define EFX_EFFECT_PUSH_MAX 5263u
#define EFX_EFFECT_SLIDE_CLASS 6000u
#define EFX_EFFECT_SLIDE_MAX 6525u
#define EFX_EFFECT_ROLL_CLASS 7000u
#define EFX_EFFECT_ROLL_MAX 7263u
#define EFX_EFFECT_ROTATE_CLASS 8000u
#define EFX_EFFECT_ROTATE_MAX 8259u
#define EFX_EFFECT_ZOOM_CLASS 9000u
#define EFX_EFFECT_ZOOM_TO_C 9000u
#define EFX_EFFECT_ZOOM_FROM_C 9001u
#define EFX_EFFECT_DRIP_CLASS 10000u
#define EFX_EFFECT_DRIP_T_TO_B 10000u
#define EFX_EFFECT_DRIP_B_TO_T 10001u
#define EFX_EFFECT_DRIP_L_TO_R 10002u
#define EFX_EFFECT_DRIP_R_TO_L 10003u
#define EFX_EFFECT_BLIND_CLASS 11000u
#define EFX_EFFECT_RANDOM_CLASS 12000u
#define EFX_EFFECT_CHECKERBOARD_CLASS 13000u
#define EFX_EFFECT_BLOCKS_CLASS 14000u
#define EFX_EFFECT_CIRCLE_CLASS 15000u
#define EFX_EFFECT_CIRCLE_MAX 15035u
#define EFX_EFFECT_ELLIPSE_CLASS 16000u
#define EFX_EFFECT_ELLIPSE_MAX 16035u

/* Copies nWidth x nHeight from (nXSrc, nYSrc) of hdcSrc to (nXDest, nYDest)
 * of hdcDest through the transition uEffect (0: 1000), uGrain pixels a step,
 * uDelay ms after each step; pass nPass of uMaxPass (0: 1) paints one dither
 * level; fTransparency leaves out the source pixels of crTransparency; uROP
 * puts the source over a copy of the destination first. 1 done, -13 a bad
 * argument (a grain above 0x7FFFFFFF too), -1 no GDI object, else the status
 * callback's answer. */
YX_API int Y_EfxEffectBlt(HDC hdcDest, int nXDest, int nYDest, int nWidth, int nHeight, HDC hdcSrc, int nXSrc,
                          int nYSrc, uint32_t uEffect, uint32_t uGrain, uint32_t uDelay, int nPass, uint32_t uMaxPass,
                          BOOL fTransparency, COLORREF crTransparency, uint32_t uWandWidth, COLORREF crWand,
                          uint32_t uROP);

#endif
